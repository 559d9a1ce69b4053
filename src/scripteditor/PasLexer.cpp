/*
 * Cuts script text into tokens one at a time and reports no errors: an unclosed comment ends with
 * the text, an unclosed string with its line. Next skips what lies between tokens, notes where the
 * token starts, picks its kind from the first character and then upper-cases it for comparison.
 * Only the skipping goes through Advance, which counts lines; the token branches move FPos
 * directly, because no token contains a line break.
 */
#include "scripteditor/PasLexer.h"

#include <algorithm>
#include <iterator>

namespace scriptedit {

namespace {

// Code units from 0xC0 up all count as letters, surrogate halves included; Up folds only a to z
// and leaves them as written.
bool IsNameStart(char16_t C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_' || C >= 0xC0; }
bool IsNameChar(char16_t C) { return IsNameStart(C) || (C >= u'0' && C <= u'9'); }
bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
char16_t Up(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; }

// Sorted for the binary search.
constexpr std::u16string_view kKeywords[] = {
    u"AND", u"ARRAY", u"AS", u"ASM", u"BEGIN", u"CASE",
    u"CLASS", u"CONST", u"CONSTRUCTOR", u"DESTRUCTOR", u"DIV", u"DO",
    u"DOWNTO", u"ELSE", u"END", u"EXCEPT", u"EXPORTS", u"FINALIZATION",
    u"FINALLY", u"FOR", u"FUNCTION", u"GOTO", u"IF", u"IMPLEMENTATION",
    u"IN", u"INHERITED", u"INITIALIZATION", u"INTERFACE", u"IS", u"LABEL",
    u"LIBRARY", u"MOD", u"NIL", u"NOT", u"OF", u"OR",
    u"PACKED", u"PROCEDURE", u"PROGRAM", u"PROPERTY", u"RAISE", u"RECORD",
    u"REPEAT", u"SET", u"SHL", u"SHR", u"THEN", u"TO",
    u"TRY", u"TYPE", u"UNIT", u"UNTIL", u"USES", u"VAR",
    u"WHILE", u"WITH",
};
// The search in IsPasKeyword would miss words in an unsorted table, so a misplaced entry stops the
// build here.
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));

}  // namespace

bool IsPasKeyword(StringView AUpper) {
  return std::binary_search(std::begin(kKeywords), std::end(kKeywords), AUpper);
}

TPasLexer::TPasLexer(StringView AText) : FText(AText) { Next(); }

void TPasLexer::Advance() {
  if (FText[FPos] == u'\n') {
    ++FLine;
    // The offset just after the break; Next subtracts it from FPos to get a column from 0.
    FLineStart = static_cast<Integer>(FPos + 1);
  }
  ++FPos;
}

void TPasLexer::SkipBlanksAndComments() {
  const size_t n = FText.size();
  while (FPos < n) {
    const char16_t c = FText[FPos];
    if (c <= u' ') {
      Advance();
    } else if (c == u'{') {
      while (FPos < n && FText[FPos] != u'}') Advance();
      if (FPos < n) Advance();
    } else if (c == u'(' && FPos + 1 < n && FText[FPos + 1] == u'*') {
      // Both opening characters go first, so the star in "(*)" cannot also begin the closing "*)".
      Advance();
      Advance();
      while (FPos < n && !(FText[FPos] == u'*' && FPos + 1 < n && FText[FPos + 1] == u')')) Advance();
      if (FPos < n) { Advance(); Advance(); }
    } else if (c == u'/' && FPos + 1 < n && FText[FPos + 1] == u'/') {
      while (FPos < n && FText[FPos] != u'\n') Advance();
    } else {
      return;
    }
  }
}

void TPasLexer::Next() {
  SkipBlanksAndComments();
  const size_t n = FText.size();
  FStart = FPos;
  FColumn = static_cast<Integer>(FPos) - FLineStart;
  if (FPos >= n) {
    FKind = tkEof;
    FEnd = FPos;
    FUpper.clear();
    return;
  }
  const char16_t c = FText[FPos];
  if (IsNameStart(c)) {
    while (FPos < n && IsNameChar(FText[FPos])) ++FPos;
    FKind = tkIdentifier;
  } else if (IsDigit(c) || (c == u'$' && FPos + 1 < n)) {
    ++FPos;
    // A point belongs to the number only before a digit: "1.5" is one token, "1..5" gives "1",
    // ".." and "5".
    while (FPos < n && (IsNameChar(FText[FPos]) ||
                        (FText[FPos] == u'.' && FPos + 1 < n && IsDigit(FText[FPos + 1]))))
      ++FPos;
    FKind = tkNumber;
  } else if (c == u'\'' || c == u'"' || c == u'#') {
    // 'it''s', "text", #13#10 and their concatenations form one string token; a string never
    // runs past its line.
    while (FPos < n && (FText[FPos] == u'\'' || FText[FPos] == u'"' || FText[FPos] == u'#')) {
      const char16_t q = FText[FPos];
      ++FPos;
      if (q == u'#') {
        while (FPos < n && (IsNameChar(FText[FPos]) || FText[FPos] == u'$')) ++FPos;
        continue;
      }
      while (FPos < n && FText[FPos] != q && FText[FPos] != u'\n') ++FPos;
      // A doubled quote needs no case of its own: 'it''s' is read as 'it' and 's', which the outer
      // loop joins.
      if (FPos < n && FText[FPos] == q) ++FPos;
    }
    FKind = tkString;
  } else {
    ++FPos;
    if (FPos < n) {
      const char16_t d = FText[FPos];
      if ((c == u':' && d == u'=') || (c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') ||
          (c == u'.' && d == u'.'))
        ++FPos;
    }
    FKind = tkSymbol;
  }
  FEnd = FPos;
  FUpper.assign(FText.substr(FStart, FEnd - FStart));
  for (auto& ch : FUpper) ch = Up(ch);
  if (FKind == tkIdentifier && IsPasKeyword(FUpper)) FKind = tkKeyword;
}

}  // namespace scriptedit
