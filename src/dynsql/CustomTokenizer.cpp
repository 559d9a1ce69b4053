// The table-driven tokenizer.
#include "dynsql/CustomTokenizer.h"

#include <algorithm>

#include "base/Format.h"

namespace dynsql {

TQvCustomTokenizer::TQvCustomTokenizer(const vcl::String& AText) : fText(AText) {
  fRegEx.SetOptions({qrl::TQvRegEx::preCaseLess, qrl::TQvRegEx::preAnchored});
  fRegEx.SetSubject(AText);
}

vcl::Integer TQvCustomTokenizer::MatchNextEntry(vcl::String& AValue) {
  if (!fOptionsSet) {
    fRegEx.SetOptions(RegExOptions());
    fOptionsSet = true;
  }
  AValue.clear();
  for (size_t i = 0; i < fTokens.size(); ++i) {
    if (fTokens[i].RegEx.empty()) continue;
    fRegEx.SetRegEx(fTokens[i].RegEx);
    if (fRegEx.MatchAgain()) {
      AValue = fRegEx.MatchedExpression();
      return static_cast<vcl::Integer>(i);
    }
  }
  if (fRegEx.Start() > static_cast<vcl::Integer>(fText.size())) return 0;
  return static_cast<vcl::Integer>(fTokens.size()) - 1;
}

vcl::Integer TQvCustomTokenizer::Next(vcl::String& AValue) {
  if (fReturnLastToken) {
    fReturnLastToken = false;
    AValue = fLastValue;
    return fLastToken;
  }
  vcl::Integer kind = 0;
  for (;;) {
    kind = MatchNextEntry(AValue);
    // A kind that matched nothing leaves the position where it is: passing over it would never end.
    if (AValue.empty() || !SkipToken(kind)) break;
  }
  fLastToken = kind;
  fLastValue = AValue;
  return kind;
}

void TQvCustomTokenizer::CheckNext(vcl::Integer AToken, vcl::String& AValue) {
  if (Next(AValue) != AToken) UnexpectedToken(AToken);
}

void TQvCustomTokenizer::PushLastTokenBack() {
  VCL_ASSERT_MSG(!fReturnLastToken, u"A token is already pushed back");
  fReturnLastToken = true;
}

vcl::String TQvCustomTokenizer::KindName(vcl::Integer AToken) const {
  return AToken >= 0 && AToken < static_cast<vcl::Integer>(fTokens.size()) ? fTokens[static_cast<size_t>(AToken)].Name
                                                                          : vcl::String();
}

void TQvCustomTokenizer::UnknownToken() const {
  throw EQvTokenError(vcl::Format(u"Neznámý symbol \"%s\" - řádek %d, sloupec %d\r\n\r\n%s",
                                  {fLastValue, Line(), Column(), fText}));
}

void TQvCustomTokenizer::UnexpectedToken() const {
  throw EQvTokenError(vcl::Format(u"Symbol \"%s\" s hodnotou \"%s\" nebyl očekáván - řádek %d, sloupec %d.\r\n\r\n%s",
                                  {KindName(fLastToken), fLastValue, Line(), Column(), fText}));
}

void TQvCustomTokenizer::UnexpectedToken(vcl::Integer AExpectedToken) const {
  throw EQvTokenError(vcl::Format(
      u"Byl očekáván symbol \"%s\", ale byl vrácen symbol \"%s\" s hodnotou \"%s\" - řádek %d, sloupec %d.\r\n\r\n%s",
      {KindName(AExpectedToken), KindName(fLastToken), fLastValue, Line(), Column(), fText}));
}

vcl::Integer TQvCustomTokenizer::Line() const {
  const vcl::Integer start = fRegEx.Start();
  vcl::Integer line = 1;
  for (vcl::Integer i = 1; i < start && i < static_cast<vcl::Integer>(fText.size()); ++i)
    if (fText[static_cast<size_t>(i - 1)] == u'\r' && fText[static_cast<size_t>(i)] == u'\n') ++line;
  return line;
}

vcl::Integer TQvCustomTokenizer::Column() const {
  const vcl::Integer start = fRegEx.Start();
  for (vcl::Integer i = start; i >= 2; --i)
    if (i <= static_cast<vcl::Integer>(fText.size()) && fText[static_cast<size_t>(i - 2)] == u'\r' &&
        fText[static_cast<size_t>(i - 1)] == u'\n')
      return start - i;
  return start;
}

vcl::String TQvCustomTokenizer::RemainingText() const {
  const vcl::Integer from = fReturnLastToken ? ActualOffset() : fRegEx.Start();
  return from < 1 ? fText : fText.substr(std::min(static_cast<size_t>(from - 1), fText.size()));
}

}  // namespace dynsql
