// The anchored regular expression over the 16-bit engine.
#include "dynsql/AnchoredRegEx.h"

#include "qrl/QALpcre.h"
#include "qrl/QRLRegEx.h"
#include "vcl/Format.h"
#include "vcl/SysUtils.h"

namespace dynsql {

namespace {

using namespace qrl::pcre2;

// The same bounds as the platform's regular-expression object.
constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kDepthLimit = 10000000;

const uint16_t* Units(const vcl::String& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

}  // namespace

TQvAnchoredRegEx::TQvAnchoredRegEx(const vcl::String& APattern) : fPattern(APattern) {
  if (vcl::Trim(APattern).empty()) throw qrl::EQvRegex(u"Není zadaný regulární výraz");
  const qrl::TPCREEntries& api = qrl::PCREEntries();
  qrl::pcre2_compile_context_16* cc = api.compile_context_create(nullptr);
  if (!cc) throw vcl::EOutOfMemory(u"Out of memory");
  api.set_newline(cc, PCRE2_NEWLINE_ANY);
  // Without the start-up optimisations: they look ahead in the text for a character the match needs,
  // which on a long text costs far more than the anchored attempt itself.
  int error = 0;
  size_t offset = 0;
  fCode = api.compile(Units(APattern), APattern.size(),
                      PCRE2_UTF | PCRE2_CASELESS | PCRE2_ANCHORED | PCRE2_UCP |
                          PCRE2_NO_START_OPTIMIZE,
                      &error,
                      &offset, cc);
  api.compile_context_free(cc);
  if (!fCode)
    throw qrl::EPCREError(vcl::Format(u"Error in regular expression at offset %d: %s",
                                      {static_cast<vcl::Int64>(offset), qrl::PCREErrorMessage(error)}));
  fData = api.match_data_create_from_pattern(fCode, nullptr);
  fContext = api.match_context_create(nullptr);
  if (!fData || !fContext) {
    Free();
    throw vcl::EOutOfMemory(u"Out of memory");
  }
  api.set_match_limit(fContext, kMatchLimit);
  api.set_depth_limit(fContext, kDepthLimit);
}

TQvAnchoredRegEx::~TQvAnchoredRegEx() { Free(); }

void TQvAnchoredRegEx::Free() noexcept {
  // A library unloaded under a live expression leaves its memory behind: it can only be dropped.
  if (qrl::PCRELibraryLoaded()) {
    const qrl::TPCREEntries& api = qrl::PCREEntries();
    if (fContext) api.match_context_free(fContext);
    if (fData) api.match_data_free(fData);
    if (fCode) api.code_free(fCode);
  }
  fCode = nullptr;
  fData = nullptr;
  fContext = nullptr;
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
  const qrl::TPCREEntries& api = qrl::PCREEntries();
  const int rc = api.match(fCode, Units(AText), AText.size(), static_cast<size_t>(APos) - 1,
                           PCRE2_NOTEMPTY | (AChecked ? PCRE2_NO_UTF_CHECK : 0), fData, fContext);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0)
    throw qrl::EQvRegex(
        vcl::Format(u"Chyba při provádění regulárního výrazu (%s)", {qrl::PCREErrorMessage(rc)}));
  const size_t* ov = api.get_ovector_pointer(fData);
  AEnd = static_cast<vcl::Integer>(ov[1]) + 1;
  return true;
}

}  // namespace dynsql
