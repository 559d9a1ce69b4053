// AnsiString conversions and the process default 8-bit code page.
#include "base/AnsiString.h"

#include <atomic>

#include "base/CodePages.h"

namespace vcl {

namespace {
// Converts between UTF-16 text and tagged bytes through the shared encoding of the effective code
// page. The process default lives in one atomic, read whenever a string carries page 0.
std::atomic<uint16_t> gDefaultSystemCodePage{kSystemAnsiCodePage};
}

uint16_t DefaultSystemCodePage() { return gDefaultSystemCodePage.load(std::memory_order_relaxed); }

void SetMultiByteConversionCodePage(uint16_t ACodePage) {
  if (ACodePage != 0) gDefaultSystemCodePage.store(ACodePage, std::memory_order_relaxed);
}

uint16_t AnsiString::EffectiveCodePage() const { return codePage != 0 ? codePage : DefaultSystemCodePage(); }

AnsiString AnsiString::FromString(StringView AText, uint16_t ACodePage) {
  AnsiString r;
  // The tag is stored as given, so a string tagged 0 is later read in the default of that moment,
  // even if the default has changed since its bytes were made.
  r.codePage = ACodePage;
  TEncoding::Shared(r.EffectiveCodePage()).GetBytes(AText, r.bytes);
  return r;
}

String AnsiString::ToString() const { return TEncoding::Shared(EffectiveCodePage()).GetString(bytes); }

AnsiString StringToAnsiString(StringView AText, uint16_t ACodePage) { return AnsiString::FromString(AText, ACodePage); }

String AnsiStringToString(const AnsiString& AValue) { return AValue.ToString(); }

}  // namespace vcl
