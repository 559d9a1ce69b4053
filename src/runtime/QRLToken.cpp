// QRLToken: lists of tokens kept in one text.
#include "runtime/QRLToken.h"

#include <cstdint>
#include <utility>

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "runtime/QRLString.h"

namespace qrl {

using vcl::Integer;
using vcl::String;
using vcl::StringView;

namespace {

inline bool IsSeparator(StringView ASeparators, vcl::Char AC) noexcept {
  return ASeparators.find(AC) != StringView::npos;
}

// The tokens are cut off a text by moving a position through it: cutting each off the front of the
// text itself would copy the rest every time, which takes time growing with the square of the
// tokens.

// Moves APos over the separators standing there.
void SkipSeparators(StringView AStr, size_t& APos, StringView ASeparators) {
  while (APos < AStr.size() && IsSeparator(ASeparators, AStr[APos])) ++APos;
}

// GetToken(AStr, ASeparators) over AStr from APos, which it moves.
StringView CutToken(StringView AStr, size_t& APos, StringView ASeparators) {
  SkipSeparators(AStr, APos, ASeparators);
  const size_t p = ASeparators.empty() ? StringView::npos : AStr.find_first_of(ASeparators, APos);
  if (p == StringView::npos) return AStr.substr(std::exchange(APos, AStr.size()));
  const StringView token = AStr.substr(APos, p - APos);
  APos = p;
  SkipSeparators(AStr, APos, ASeparators);
  return token;
}

// GetToken(Str, Separators, Token, IgnoreBlank) over AStr from APos, which it moves.
bool CutToken(StringView AStr, size_t& APos, StringView ASeparators, StringView& AToken, bool AIgnoreBlank) {
  if (AIgnoreBlank) SkipSeparators(AStr, APos, ASeparators);
  const size_t p = ASeparators.empty() ? StringView::npos : AStr.find_first_of(ASeparators, APos);
  if (p == StringView::npos) {
    const bool result = APos < AStr.size();
    AToken = AStr.substr(std::exchange(APos, AStr.size()));
    return result;
  }
  AToken = AStr.substr(APos, p - APos);
  APos = p;
  if (AIgnoreBlank)
    SkipSeparators(AStr, APos, ASeparators);
  else
    ++APos;
  return true;
}

}  // namespace

String QRLToken::GetToken(String& AStr, StringView ASeparators) {
  size_t pos = 0;
  String token(CutToken(AStr, pos, ASeparators));
  AStr.erase(0, pos);
  return token;
}

bool QRLToken::GetToken(String& Str, StringView Separators, String& Token, bool IgnoreBlank) {
  size_t pos = 0;
  StringView token;
  const bool result = CutToken(Str, pos, Separators, token, IgnoreBlank);
  Token = String(token);  // before the erase: the token views Str
  Str.erase(0, pos);
  return result;
}

String QRLToken::GetTokenR(String& Str, StringView Separators) {
  size_t n = Str.size();
  while (n > 0 && IsSeparator(Separators, Str[n - 1])) --n;
  Str.resize(n);
  const size_t p = Separators.empty() ? String::npos : Str.find_last_of(Separators);
  if (p == String::npos) return std::exchange(Str, String());
  String token = Str.substr(p + 1);
  n = p;
  while (n > 0 && IsSeparator(Separators, Str[n - 1])) --n;
  Str.resize(n);
  return token;
}

void QRLToken::TokenToStrings(StringView Str, vcl::Char Separator, vcl::TStrings& List, bool IgnoreBlank) {
  List.Clear();
  const String text(Str);  // Str may view a line of List
  const StringView separators(&Separator, 1);
  size_t pos = 0;
  StringView token;
  while (CutToken(text, pos, separators, token, IgnoreBlank)) List.Add(token);
}

void QRLToken::TokenToStringsX(StringView Str, StringView Separators, vcl::TStrings& List, bool AClear) {
  const String text(Str);  // Str may view a line of List
  if (AClear) List.Clear();
  size_t pos = 0;
  for (;;) {
    const StringView token = CutToken(text, pos, Separators);
    if (token.empty()) break;
    List.Add(token);
  }
}

String QRLToken::TokenFromStrings(vcl::Char Separator, const vcl::TStrings& List) {
  return TokenFromStringsX(StringView(&Separator, 1), List);
}

String QRLToken::TokenFromStringsX(StringView Separator, const vcl::TStrings& List) {
  String r;
  const Integer n = List.Count();
  for (Integer i = 0; i < n; ++i) {
    if (!r.empty()) r.append(Separator);
    r.append(List.Strings(i));
  }
  return r;
}

String QRLToken::CompactTokenedString(StringView AString) {
  // The counts ride in the object slots of a sorted, case-blind list that ignores duplicates.
  vcl::TStringList tokens(vcl::dupIgnore, true, false);
  const StringView text(AString);
  size_t pos = 0;
  while (!QRLString::IsBlank(text.substr(pos))) {
    const String token(CutToken(text, pos, u";,"));
    const Integer i = tokens.IndexOf(token);
    if (i >= 0) {
      const auto count = reinterpret_cast<intptr_t>(tokens.Objects(i));
      tokens.SetObjects(i, reinterpret_cast<vcl::TObject*>(count + 1));
    } else {
      tokens.AddObject(token, reinterpret_cast<vcl::TObject*>(intptr_t{1}));
    }
  }
  String r;
  for (Integer i = 0; i < tokens.Count(); ++i) {
    if (i > 0) r.append(u"; ");
    r.append(tokens.Strings(i));
    const auto count = reinterpret_cast<intptr_t>(tokens.Objects(i));
    if (count > 1) r.append(u"(").append(vcl::IntToStr(static_cast<vcl::Int64>(count))).append(u")");
  }
  return r;
}

}  // namespace qrl
