// The table-driven tokenizer.
#include "dynsql/CustomTokenizer.h"

#include <algorithm>

#include "base/Format.h"
#include "dynsql/DynSqlTexts.h"

namespace dynsql {

TQvCustomTokenizer::TQvCustomTokenizer(const vcl::String& AText) : FText(AText) {
  FRegEx.SetOptions({qrl::TQvRegEx::preCaseLess, qrl::TQvRegEx::preAnchored});
  FRegEx.SetSubject(AText);
}

vcl::Integer TQvCustomTokenizer::MatchNextEntry(vcl::String& AValue) {
  // The subclass's options are asked for here because a virtual call from the constructor would
  // reach only this class's RegExOptions.
  if (!FOptionsSet) {
    FRegEx.SetOptions(RegExOptions());
    FOptionsSet = true;
  }
  AValue.clear();
  // The first entry that matches wins, not the longest: with "a" listed before "ab", the text "ab"
  // gives "a". Subclasses must therefore list the more specific patterns first.
  for (size_t i = 0; i < FTokens.size(); ++i) {
    if (FTokens[i].RegEx.empty()) continue;
    FRegEx.SetRegEx(FTokens[i].RegEx);
    if (FRegEx.MatchAgain()) {
      AValue = FRegEx.MatchedExpression();
      return static_cast<vcl::Integer>(i);
    }
  }
  // Nothing matched, so the position decides: in a text of 2 characters, position 3 is the end
  // (kind 0) and position 2 gives the catch-all kind.
  if (FRegEx.Start() > static_cast<vcl::Integer>(FText.size())) return 0;
  return static_cast<vcl::Integer>(FTokens.size()) - 1;
}

vcl::Integer TQvCustomTokenizer::Next(vcl::String& AValue) {
  // A pushed-back token is served from the stored kind and value, so the expression's position
  // stays behind it.
  if (FReturnLastToken) {
    FReturnLastToken = false;
    AValue = FLastValue;
    return FLastToken;
  }
  vcl::Integer kind = 0;
  for (;;) {
    kind = MatchNextEntry(AValue);
    // A kind that matched nothing leaves the position where it is: passing over it would never end.
    if (AValue.empty() || !SkipToken(kind)) break;
  }
  FLastToken = kind;
  FLastValue = AValue;
  return kind;
}

// AValue already holds the offending token's text when the exception is raised.
void TQvCustomTokenizer::CheckNext(vcl::Integer AToken, vcl::String& AValue) {
  if (Next(AValue) != AToken) UnexpectedToken(AToken);
}

void TQvCustomTokenizer::PushLastTokenBack() {
  // Only one token is stored, so the pushing back is one token deep.
  VCL_ASSERT_MSG(!FReturnLastToken, u"A token is already pushed back");
  FReturnLastToken = true;
}

// A kind outside the table gives an empty name, so an error message can still be built.
vcl::String TQvCustomTokenizer::KindName(vcl::Integer AToken) const {
  return AToken >= 0 && AToken < static_cast<vcl::Integer>(FTokens.size()) ? FTokens[static_cast<size_t>(AToken)].Name
                                                                          : vcl::String();
}

void TQvCustomTokenizer::UnknownToken() const {
  throw EQvTokenError(vcl::Format(STokenUnknown, {FLastValue, Line(), Column(), FText}));
}

void TQvCustomTokenizer::UnexpectedToken() const {
  throw EQvTokenError(
      vcl::Format(STokenUnexpected, {KindName(FLastToken), FLastValue, Line(), Column(), FText}));
}

void TQvCustomTokenizer::UnexpectedToken(vcl::Integer AExpectedToken) const {
  throw EQvTokenError(vcl::Format(STokenOtherExpected, {KindName(AExpectedToken), KindName(FLastToken),
                                                        FLastValue, Line(), Column(), FText}));
}

vcl::Integer TQvCustomTokenizer::Line() const {
  const vcl::Integer start = FRegEx.Start();
  vcl::Integer line = 1;
  // In "a", CR, LF, "b" with the position at 4, the pair is found at i = 2 and the line is 2.
  for (vcl::Integer i = 1; i < start && i < static_cast<vcl::Integer>(FText.size()); ++i)
    if (FText[static_cast<size_t>(i - 1)] == u'\r' && FText[static_cast<size_t>(i)] == u'\n') ++line;
  return line;
}

vcl::Integer TQvCustomTokenizer::Column() const {
  const vcl::Integer start = FRegEx.Start();
  // Searches backwards for the nearest pair, with i standing on its LF: in the same text it stops
  // at i = 3 and returns 4 - 3 = 1.
  for (vcl::Integer i = start; i >= 2; --i)
    if (i <= static_cast<vcl::Integer>(FText.size()) && FText[static_cast<size_t>(i - 2)] == u'\r' &&
        FText[static_cast<size_t>(i - 1)] == u'\n')
      return start - i;
  return start;
}

vcl::String TQvCustomTokenizer::RemainingText() const {
  const vcl::Integer from = FReturnLastToken ? ActualOffset() : FRegEx.Start();
  // The start is capped at the text's length, so a position behind the last character gives an
  // empty string instead of an out-of-range exception.
  return from < 1 ? FText : FText.substr(std::min(static_cast<size_t>(from - 1), FText.size()));
}

}  // namespace dynsql
