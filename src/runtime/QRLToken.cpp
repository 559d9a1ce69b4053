// QRLToken: lists of tokens kept in one text.
#include "runtime/QRLToken.h"

#include <cstdint>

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

// Removes the separators leading s.
void EraseLeading(String& AS, StringView ASeparators) {
  size_t i = 0;
  while (i < AS.size() && IsSeparator(ASeparators, AS[i])) ++i;
  AS.erase(0, i);
}

}  // namespace

String QRLToken::GetToken(String& AStr, StringView ASeparators) {
  EraseLeading(AStr, ASeparators);
  const size_t p = AStr.find_first_of(ASeparators);
  if (p == String::npos || ASeparators.empty()) return std::exchange(AStr, String());
  String token = AStr.substr(0, p);
  AStr.erase(0, p);
  EraseLeading(AStr, ASeparators);
  return token;
}

bool QRLToken::GetToken(String& Str, StringView Separators, String& Token, bool IgnoreBlank) {
  if (IgnoreBlank) EraseLeading(Str, Separators);
  const size_t p = Separators.empty() ? String::npos : Str.find_first_of(Separators);
  if (p == String::npos) {
    const bool result = !Str.empty();
    Token = std::exchange(Str, String());
    return result;
  }
  Token = Str.substr(0, p);
  Str.erase(0, p);
  if (IgnoreBlank)
    EraseLeading(Str, Separators);
  else
    Str.erase(0, 1);
  return true;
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
  String rest(Str), token;
  const StringView separators(&Separator, 1);
  while (GetToken(rest, separators, token, IgnoreBlank)) List.Add(token);
}

void QRLToken::TokenToStringsX(StringView Str, StringView Separators, vcl::TStrings& List, bool AClear) {
  if (AClear) List.Clear();
  String rest(Str);
  for (;;) {
    const String token = GetToken(rest, Separators);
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
  String rest(AString);
  while (!QRLString::IsBlank(rest)) {
    const String token = GetToken(rest, u";,");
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
