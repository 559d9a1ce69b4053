// The table-driven tokenizer: a subclass fills a table of named patterns, one per token kind, and
// the base reads the text token by token with one regular-expression object (letter case ignored,
// anchored at the position), reports line and column, lets the caller push one token back and
// raises EQvTokenError with the kinds' names for unexpected or unknown tokens.
//
//   class TDateTokens : public TQvCustomTokenizer {
//    public:
//     explicit TDateTokens(const vcl::String& AText) : TQvCustomTokenizer(AText) {
//       fTokens = {{u"konec", u""}, {u"číslo", u"\\d+"}, {u"tečka", u"\\."}, {u"neznámý", u""}};
//     }
//   };
//
// Table convention: entry 0 is the end of the text and the last entry is the catch-all kind that a
// character no entry matches gives (its pattern is usually empty, which skips it). Line breaks are
// CR LF pairs: a lone LF starts no new line.
#pragma once

#include <vector>

#include "base/Exceptions.h"
#include "base/Types.h"
#include "runtime/QRLRegEx.h"

namespace dynsql {

/// An unexpected or unknown token; the message names the kinds, the value, the line and the column,
/// and quotes the whole text.
class EQvTokenError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvTokenError"; }
};

/// One entry of the table: the kind's display name and its pattern ("" = never matched).
struct TQvTokenRec {
  vcl::String Name;
  vcl::String RegEx;
};

class TQvCustomTokenizer {
 public:
  explicit TQvCustomTokenizer(const vcl::String& AText);
  virtual ~TQvCustomTokenizer() = default;
  TQvCustomTokenizer(const TQvCustomTokenizer&) = delete;
  TQvCustomTokenizer& operator=(const TQvCustomTokenizer&) = delete;

  /// The next token's kind (its index in the table) and text. Kinds that SkipToken passes over are
  /// read through. At the end of the text: kind 0 and ""; at a character no entry matches: the last
  /// kind and "", the position staying where it is. A pushed-back token comes again first. Raises
  /// what the regular-expression object raises for a pattern it cannot use.
  vcl::Integer Next(vcl::String& AValue);
  /// Next, and UnexpectedToken(AToken) when its kind is not AToken.
  void CheckNext(vcl::Integer AToken, vcl::String& AValue);
  /// The next Next returns the last token again. Pushing back twice without a Next between is an
  /// assertion failure.
  void PushLastTokenBack();
  /// EQvTokenError "Neznámý symbol "<value>" - řádek <l>, sloupec <c>" + CR LF CR LF + the text.
  [[noreturn]] void UnknownToken() const;
  /// EQvTokenError "Symbol "<kind>" s hodnotou "<value>" nebyl očekáván - řádek <l>, sloupec <c>."
  /// + CR LF CR LF + the text.
  [[noreturn]] void UnexpectedToken() const;
  /// EQvTokenError "Byl očekáván symbol "<expected>", ale byl vrácen symbol "<kind>" s hodnotou
  /// "<value>" - řádek <l>, sloupec <c>." + CR LF CR LF + the text.
  [[noreturn]] void UnexpectedToken(vcl::Integer AExpectedToken) const;

  /// 1 plus the CR LF pairs before the position.
  vcl::Integer Line() const;
  /// The distance from the last CR LF before the position (its LF) to the position; the position
  /// itself on the first line.
  vcl::Integer Column() const;
  const vcl::String& Text() const { return FText; }
  /// Where the last match began (0 when the last attempt matched nothing).
  vcl::Integer ActualOffset() const { return FRegEx.MatchedOffset(); }
  /// The text from the position on (from the pushed-back token's start while one is pending).
  vcl::String RemainingText() const;

 protected:
  /// Whether Next passes over tokens of AToken (blanks, comments); False here.
  virtual bool SkipToken(vcl::Integer AToken) const { return false; }
  /// The options of the regular expressions; {preCaseLess, preAnchored} here. Taken at the first Next.
  virtual qrl::TQvRegEx::TQvPerlRegExOption RegExOptions() const {
    return {qrl::TQvRegEx::preCaseLess, qrl::TQvRegEx::preAnchored};
  }

  std::vector<TQvTokenRec> FTokens;
  vcl::Integer FBracketLevel = 0;

 private:
  vcl::Integer MatchNextEntry(vcl::String& AValue);
  vcl::String KindName(vcl::Integer AToken) const;

  qrl::TQvRegEx FRegEx;
  vcl::String FText;
  vcl::Integer FLastToken = 0;
  vcl::String FLastValue;
  bool FReturnLastToken = false;
  bool FOptionsSet = false;
};

}  // namespace dynsql
