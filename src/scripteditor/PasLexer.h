// The token reader of the script language's declaration parser: splits a Pascal-like script text
// into identifiers, keywords, numbers, strings and symbols, skipping blanks and the three comment
// forms ({ }, (* *) and //). Each token knows its text, its line (from 1) and its column (from 0).
//
//   TPasLexer lex(u"var a: Integer;");
//   while (lex.Kind() != tkEof) { use(lex.Token(), lex.LineNumber()); lex.Next(); }
#pragma once

#include "base/Types.h"

namespace scriptedit {

using vcl::Integer;
using vcl::String;
using vcl::StringView;

enum TPasTokenKind { tkEof, tkIdentifier, tkKeyword, tkNumber, tkString, tkSymbol };

class TPasLexer {
 public:
  /// Reads from AText (kept by reference: it must outlive the lexer) and stands on the first token.
  explicit TPasLexer(StringView AText);

  /// Moves to the next token; at the end it stays on tkEof.
  void Next();
  TPasTokenKind Kind() const noexcept { return FKind; }
  /// The token's text as written (a string token with its quotes).
  StringView Token() const noexcept { return FText.substr(FStart, FEnd - FStart); }
  /// The token upper-cased (ASCII), the form keywords and symbols are compared in.
  const String& UpperToken() const noexcept { return FUpper; }
  /// Whether the token is the keyword or symbol AUpper (given upper-cased).
  bool Is(StringView AUpper) const noexcept { return FKind != tkEof && FUpper == AUpper; }
  /// The token's line, from 1.
  Integer LineNumber() const noexcept { return FLine; }
  /// The token's column, from 0.
  Integer TokenColumn() const noexcept { return FColumn; }
  /// The token's offset in the text: a different value for every token.
  Integer TokenPos() const noexcept { return static_cast<Integer>(FStart); }

 private:
  void SkipBlanksAndComments();
  void Advance();  // one character, counting lines

  StringView FText;
  size_t FPos = 0, FStart = 0, FEnd = 0;
  Integer FLine = 1, FLineStart = 0, FColumn = 0;
  TPasTokenKind FKind = tkEof;
  String FUpper;
};

/// Whether AUpper (upper-cased) is a reserved word of the script language.
bool IsPasKeyword(StringView AUpper);

}  // namespace scriptedit
