// AnsiString conversions and the process default 8-bit code page.
#include "base/AnsiString.h"

#include <atomic>

#include "base/CodePages.h"

namespace vcl {

namespace {
std::atomic<uint16_t> gDefaultSystemCodePage{kSystemAnsiCodePage};
}

uint16_t DefaultSystemCodePage() { return gDefaultSystemCodePage.load(std::memory_order_relaxed); }

void SetMultiByteConversionCodePage(uint16_t codePage) {
  if (codePage != 0) gDefaultSystemCodePage.store(codePage, std::memory_order_relaxed);
}

uint16_t AnsiString::EffectiveCodePage() const { return codePage != 0 ? codePage : DefaultSystemCodePage(); }

AnsiString AnsiString::FromString(StringView text, uint16_t codePage) {
  AnsiString r;
  r.codePage = codePage;
  TEncoding::Shared(r.EffectiveCodePage()).GetBytes(text, r.bytes);
  return r;
}

String AnsiString::ToString() const { return TEncoding::Shared(EffectiveCodePage()).GetString(bytes); }

AnsiString StringToAnsiString(StringView text, uint16_t codePage) { return AnsiString::FromString(text, codePage); }

String AnsiStringToString(const AnsiString& value) { return value.ToString(); }

}  // namespace vcl
