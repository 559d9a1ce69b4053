// The text of a multi-choice code-list edit.
#include "businessui/QALStrings.h"

#include <vector>

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "runtime/QRLRegEx.h"

namespace businessui {

namespace {

// One token: blanks, then either a plain run up to the next comma or apostrophe, or an
// apostrophe-quoted text with doubled inner apostrophes; then blanks and at most one comma. A plain
// run never starts with a comma, so an empty item between two commas is passed over. Inside the
// apostrophes each character is either no apostrophe or a doubled one, so that a long text whose
// apostrophe is never closed fails at once instead of trying every way to split it.
constexpr char16_t kTokenPattern[] = u"\\s*((?:[^',][^,']*|'(?:[^']|'')*'))\\s*,?";

bool OnlySeparatorsLeft(vcl::StringView AText) {
  for (vcl::Char c : AText)
    if (c != u',' && c != u'\'' && c > u' ') return false;
  return true;
}

}  // namespace

vcl::String QALToken::GetTokenFromMultiChoiceText(vcl::String& AText, qrl::TQvRegEx& ARegEx) {
  ARegEx.SetRegEx(kTokenPattern);
  ARegEx.SetSubject(AText);
  if (!ARegEx.Match()) return {};
  // The rest starts behind the match, wherever the match began.
  const vcl::Integer end = ARegEx.MatchedOffset() + ARegEx.MatchedLength() - 1;
  const vcl::String token = ARegEx.GetSubExpressions(1);
  AText.erase(0, static_cast<size_t>(end) <= AText.size() ? static_cast<size_t>(end) : AText.size());
  if (OnlySeparatorsLeft(AText)) AText.clear();
  if (!token.empty() && token.front() == u'\'') return vcl::AnsiDequotedStr(token, u'\'');
  return vcl::Trim(token);
}

vcl::String QALToken::CompactTokenedMultiChoiceString(vcl::StringView AString) {
  vcl::TStringList tokens(vcl::dupIgnore, true, false);
  std::vector<vcl::Integer> counts;  // beside the lines of tokens, index for index
  auto count = [&](const vcl::String& AToken) {
    vcl::Integer index = 0;
    if (tokens.Find(AToken, index)) {
      ++counts[static_cast<size_t>(index)];
      return;
    }
    index = tokens.Add(AToken);
    counts.insert(counts.begin() + index, 1);
  };
  qrl::TQvRegEx regEx;
  vcl::String rest(AString);
  while (!vcl::Trim(rest).empty()) {
    const vcl::String before = rest;
    const vcl::String token = GetTokenFromMultiChoiceText(rest, regEx);
    if (rest == before) {
      // Nothing could be taken: the rest counts as it stands.
      count(vcl::Trim(rest));
      break;
    }
    if (!token.empty()) count(token);
  }
  vcl::String result;
  for (vcl::Integer i = 0; i < tokens.Count(); ++i) {
    if (i > 0) result += u"; ";
    result += tokens.Strings(i);
    if (counts[static_cast<size_t>(i)] > 1) result += u"(" + vcl::IntToStr(counts[static_cast<size_t>(i)]) + u")";
  }
  return result;
}

}  // namespace businessui
