// QRLToken: lists of tokens kept in one text, separated by one or several separator characters.
//
// There is no quoting and no escape: a separator character always separates. The runs-of-separators
// forms (GetToken with two arguments, GetTokenR, TokenToStringsX) never give an empty token; the
// Boolean GetToken keeps empty tokens unless told to ignore blanks.
//
//   vcl::String s = u"  a b";
//   QRLToken::GetToken(s, u" ");                 // "a", s = "b"
//   QRLToken::CompactTokenedString(u"b;a,b");    // "a; b(2)"
//
// No state; every operation may be called from any thread.
#pragma once

#include "base/Types.h"

namespace vcl {
class TStrings;
}

namespace qrl {

class QRLToken {
 public:
  QRLToken() = delete;

  /// Cuts the first token off AStr: leading separators are skipped, the token runs to the next
  /// separator, and the separators after it are removed from AStr too. Empty only when nothing but
  /// separators was left (AStr is then empty).
  static vcl::String GetToken(vcl::String& AStr, vcl::StringView ASeparators);
  /// Cuts the next token into Token. With IgnoreBlank leading separators are skipped first and all
  /// separators after the token are removed; without it exactly one separator is removed, so empty
  /// tokens are kept. Returns False only when there was nothing left to cut (Token is then empty).
  static bool GetToken(vcl::String& Str, vcl::StringView Separators, vcl::String& Token, bool IgnoreBlank);
  /// Cuts the last token off Str (the mirror of the first GetToken).
  static vcl::String GetTokenR(vcl::String& Str, vcl::StringView Separators);
  /// Clears List and adds every token cut by the Boolean GetToken with Separator.
  static void TokenToStrings(vcl::StringView Str, vcl::Char Separator, vcl::TStrings& List, bool IgnoreBlank);
  /// Clears List when AClear, then adds every token cut by the first GetToken with Separators.
  static void TokenToStringsX(vcl::StringView Str, vcl::StringView Separators, vcl::TStrings& List,
                              bool AClear = true);
  /// The items of List joined by Separator; empty leading items leave no trace ('', 'a' gives 'a'),
  /// an empty item after a non-empty one does ('a', '', 'b' gives 'a;;b').
  static vcl::String TokenFromStrings(vcl::Char Separator, const vcl::TStrings& List);
  static vcl::String TokenFromStringsX(vcl::StringView Separator, const vcl::TStrings& List);
  /// The distinct tokens of AString (separators ";" and ","; case ignored; the first spelling kept)
  /// in sorted order, each followed by "(count)" when it occurs more than once, joined by "; ".
  /// Tokens are not trimmed.
  static vcl::String CompactTokenedString(vcl::StringView AString);
};

}  // namespace qrl
