// The anchored regular expression over the 16-bit engine.
#include "dynsql/AnchoredRegEx.h"

#include "base/Format.h"
#include "base/SysUtils.h"
#include "runtime/QALpcre.h"
#include "runtime/QRLRegEx.h"
#include "runtime/RuntimeTexts.h"

namespace dynsql {

TQvAnchoredRegEx::TQvAnchoredRegEx(const vcl::String& APattern) : FPattern(APattern) {
  if (vcl::Trim(APattern).empty()) throw qrl::EQvRegex(qrl::SRegexMissing);
  // Without the start-up optimisations: they look ahead in the text for a character the match needs,
  // which on a long text costs far more than the anchored attempt itself.
  FCompiled.Compile(APattern,
                    qrl::pcre2::PCRE2_UTF | qrl::pcre2::PCRE2_CASELESS | qrl::pcre2::PCRE2_ANCHORED |
                        qrl::pcre2::PCRE2_UCP | qrl::pcre2::PCRE2_NO_START_OPTIMIZE,
                    true);
}

bool IsValidUtf16(vcl::StringView AText) {
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c > 0xDBFF || i + 1 == AText.size() || AText[i + 1] < 0xDC00 || AText[i + 1] > 0xDFFF) return false;
    ++i;
  }
  return true;
}

bool TQvAnchoredRegEx::MatchAt(const vcl::String& AText, vcl::Integer APos, vcl::Integer& AEnd, bool AChecked) {
  if (APos < 1 || static_cast<size_t>(APos) > AText.size()) return false;
  using namespace qrl::pcre2;
  const int rc = FCompiled.Match(AText, static_cast<size_t>(APos) - 1,
                                 PCRE2_NOTEMPTY | (AChecked ? PCRE2_NO_UTF_CHECK : 0));
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw qrl::EQvRegex(vcl::Format(qrl::SRegexFailed, {qrl::PCREErrorMessage(rc)}));
  AEnd = static_cast<vcl::Integer>(FCompiled.OVector()[1]) + 1;
  return true;
}

}  // namespace dynsql
