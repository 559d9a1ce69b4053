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

/// Whether AName may stand as an element or attribute name: a letter, "_" or ":" first (or any
/// character above U+007F), then also digits, "." and "-"; characters above U+007F are left to the
/// reader's tables, save those no document can carry at all.
inline bool IsXmlName(std::u16string_view AName) noexcept {
  if (AName.empty()) return false;
  for (size_t i = 0; i < AName.size(); ++i) {
    const char16_t c = AName[i];
    if (c >= 0x80) {
      if (IsNonXmlUnit(AName, i)) return false;
      continue;
    }
    const bool start = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':';
    const bool more = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
    if (!start && !(i > 0 && more)) return false;
  }
  return true;
}

}  // namespace data
