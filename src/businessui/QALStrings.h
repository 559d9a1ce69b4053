// The text of a multi-choice code-list edit: several chosen codes in one line, separated by
// commas; a code that holds a comma or an apostrophe is written in apostrophes with its inner
// apostrophes doubled. QALToken takes such a text apart and compacts it for a short display.
//
//   vcl::String rest = u"'a,b', c";
//   qrl::TQvRegEx re;
//   businessui::QALToken::GetTokenFromMultiChoiceText(rest, re);   // "a,b"; rest is " c"
//   businessui::QALToken::CompactTokenedMultiChoiceString(u"0100, 0300, 0100");   // "0100(2); 0300"
//
// Stateless; the regular-expression object belongs to the caller's thread.
#pragma once

#include "runtime/QRLToken.h"
#include "base/Types.h"

namespace qrl {
class TQvRegEx;
}

namespace businessui {

class QALToken : public qrl::QRLToken {
 public:
  QALToken() = delete;

  /// Takes the first token off AText. ARegEx is given the pattern and AText as its subject (it may be
  /// reused between calls). Without a match the result is empty and AText stays as it is. With one,
  /// AText loses the match (the token, the blanks around it and one comma) and becomes empty when
  /// only blanks, commas and apostrophes are left. The result is the token without the blanks around
  /// it; a token in apostrophes loses them and its doubled inner apostrophes become single (blanks
  /// inside the apostrophes are kept).
  static vcl::String GetTokenFromMultiChoiceText(vcl::String& AText, qrl::TQvRegEx& ARegEx);

  /// The distinct tokens of AString in sorted order (letter case ignored), each followed by "(n)"
  /// when it occurs n > 1 times, joined by "; ". Empty for an empty or blank text. A rest from which
  /// no token can be taken (a lone apostrophe, for instance) is counted as one token of its own,
  /// trimmed, so nothing typed is lost and the loop always ends.
  static vcl::String CompactTokenedMultiChoiceString(vcl::StringView AString);
};

}  // namespace businessui
