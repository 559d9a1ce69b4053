#include "scripteditor/PasLexer.h"

#include <algorithm>
#include <iterator>

namespace scriptedit {

namespace {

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
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));

}  // namespace

bool IsPasKeyword(StringView AUpper) {
  return std::binary_search(std::begin(kKeywords), std::end(kKeywords), AUpper);
}

TPasLexer::TPasLexer(StringView AText) : fText(AText) { Next(); }

void TPasLexer::Advance() {
  if (fText[fPos] == u'\n') {
    ++fLine;
    fLineStart = static_cast<Integer>(fPos + 1);
  }
  ++fPos;
}

void TPasLexer::SkipBlanksAndComments() {
  const size_t n = fText.size();
  while (fPos < n) {
    const char16_t c = fText[fPos];
    if (c <= u' ') {
      Advance();
    } else if (c == u'{') {
      while (fPos < n && fText[fPos] != u'}') Advance();
      if (fPos < n) Advance();
    } else if (c == u'(' && fPos + 1 < n && fText[fPos + 1] == u'*') {
      Advance();
      Advance();
      while (fPos < n && !(fText[fPos] == u'*' && fPos + 1 < n && fText[fPos + 1] == u')')) Advance();
      if (fPos < n) { Advance(); Advance(); }
    } else if (c == u'/' && fPos + 1 < n && fText[fPos + 1] == u'/') {
      while (fPos < n && fText[fPos] != u'\n') Advance();
    } else {
      return;
    }
  }
}

void TPasLexer::Next() {
  SkipBlanksAndComments();
  const size_t n = fText.size();
  fStart = fPos;
  fColumn = static_cast<Integer>(fPos) - fLineStart;
  if (fPos >= n) {
    fKind = tkEof;
    fEnd = fPos;
    fUpper.clear();
    return;
  }
  const char16_t c = fText[fPos];
  if (IsNameStart(c)) {
    while (fPos < n && IsNameChar(fText[fPos])) ++fPos;
    fKind = tkIdentifier;
  } else if (IsDigit(c) || (c == u'$' && fPos + 1 < n)) {
    ++fPos;
    while (fPos < n && (IsNameChar(fText[fPos]) ||
                        (fText[fPos] == u'.' && fPos + 1 < n && IsDigit(fText[fPos + 1]))))
      ++fPos;
    fKind = tkNumber;
  } else if (c == u'\'' || c == u'"' || c == u'#') {
    // 'it''s', "text", #13#10 and their concatenations form one string token; a string never
    // runs past its line.
    while (fPos < n && (fText[fPos] == u'\'' || fText[fPos] == u'"' || fText[fPos] == u'#')) {
      const char16_t q = fText[fPos];
      ++fPos;
      if (q == u'#') {
        while (fPos < n && (IsNameChar(fText[fPos]) || fText[fPos] == u'$')) ++fPos;
        continue;
      }
      while (fPos < n && fText[fPos] != q && fText[fPos] != u'\n') ++fPos;
      if (fPos < n && fText[fPos] == q) ++fPos;
    }
    fKind = tkString;
  } else {
    ++fPos;
    if (fPos < n) {
      const char16_t d = fText[fPos];
      if ((c == u':' && d == u'=') || (c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') ||
          (c == u'.' && d == u'.'))
        ++fPos;
    }
    fKind = tkSymbol;
  }
  fEnd = fPos;
  fUpper.assign(fText.substr(fStart, fEnd - fStart));
  for (auto& ch : fUpper) ch = Up(ch);
  if (fKind == tkIdentifier && IsPasKeyword(fUpper)) fKind = tkKeyword;
}

}  // namespace scriptedit
