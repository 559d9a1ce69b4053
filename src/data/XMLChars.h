// The characters an XML 1.0 document can carry. Not every UTF-16 unit stands for one: the controls
// below U+0020 other than tab, line feed and carriage return (NUL among them), U+FFFE, U+FFFF and a
// surrogate without its partner cannot appear in a document, not even as character references, and
// a reader refuses a document that holds one.
#pragma once

#include <cstddef>
#include <string_view>

namespace data {

/// Whether the unit AText[AIndex] is one an XML 1.0 document cannot carry: a control other than
/// tab, line feed and carriage return, U+FFFE, U+FFFF, or a surrogate whose partner does not stand
/// beside it (a high one before a low one).
inline bool IsNonXmlUnit(std::u16string_view AText, size_t AIndex) noexcept {
  const char16_t c = AText[AIndex];
  if (c < 0x20) return c != u'\t' && c != u'\n' && c != u'\r';
  if (c < 0xD800) return false;
  if (c <= 0xDBFF) return !(AIndex + 1 < AText.size() && AText[AIndex + 1] >= 0xDC00 && AText[AIndex + 1] <= 0xDFFF);
  if (c <= 0xDFFF) return !(AIndex > 0 && AText[AIndex - 1] >= 0xD800 && AText[AIndex - 1] <= 0xDBFF);
  return c >= 0xFFFE;
}

}  // namespace data
