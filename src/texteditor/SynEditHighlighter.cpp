/*
 * Scans one line at a time into coloured tokens, first with rules shared by the languages, then
 * with those of SQL and of a Pascal-like script language. SetLine stores the line and calls Next,
 * which marks the token's start, lets the virtual ScanToken advance FRun and set the kind, and
 * takes the new FRun as the token's end. The language scanners handle an open comment and their
 * own lexemes first and leave the rest to the base scanner. FRange is the only scan state that
 * outlives a line, so lines must be scanned in order, or the range set by hand before SetLine.
 */
#include "texteditor/SynEditHighlighter.h"

#include "base/SysUtils.h"

namespace synedit {

// Digits count here although no identifier starts with one: ScanToken tests for a digit before it
// asks this function.
bool IsIdentChar(vcl::Char AChar) {
  if (AChar == u'_' || (AChar >= u'0' && AChar <= u'9') || (AChar >= u'A' && AChar <= u'Z') ||
      (AChar >= u'a' && AChar <= u'z'))
    return true;
  // Beyond ASCII: the letters of the Latin, Greek, Cyrillic and other scripts; the Latin-1 signs,
  // the general punctuation, symbols and arrows and the CJK and full-width punctuation are not.
  if (AChar < 0xC0 || AChar == 0xD7 || AChar == 0xF7) return false;
  if ((AChar >= 0x2000 && AChar <= 0x2BFF) || (AChar >= 0x3000 && AChar <= 0x303F) ||
      (AChar >= 0xFE30 && AChar <= 0xFE4F) || (AChar >= 0xFF00 && AChar <= 0xFF20))
    return false;
  return true;
}

namespace {
bool IsBlankChar(vcl::Char C) { return C == u' ' || C == u'\t'; }
bool IsDigit(vcl::Char C) { return C >= u'0' && C <= u'9'; }
bool IsHexDigit(vcl::Char C) { return IsDigit(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f'); }
}  // namespace

TSynCustomHighlighter::TSynCustomHighlighter(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner),
      FKey(std::make_unique<TSynHighlighterAttributes>(u"Key", vcl::clNavy, vcl::fsBold)),
      FComment(std::make_unique<TSynHighlighterAttributes>(u"Comment", vcl::clGreen, vcl::fsItalic)),
      FString(std::make_unique<TSynHighlighterAttributes>(u"String", vcl::clBlue)),
      FNumber(std::make_unique<TSynHighlighterAttributes>(u"Number", vcl::clMaroon)),
      FIdentifier(std::make_unique<TSynHighlighterAttributes>(u"Identifier", vcl::clWindowText)),
      FSymbol(std::make_unique<TSynHighlighterAttributes>(u"Symbol", vcl::clWindowText)),
      FSpace(std::make_unique<TSynHighlighterAttributes>(u"Space", vcl::clWindowText)) {}

TSynCustomHighlighter::~TSynCustomHighlighter() = default;

// Adds to the set without clearing it, and repeated words collapse. Words are stored in upper case
// because IsKeyword folds its argument the same way before the lookup, so a list may be written in
// either case.
void TSynCustomHighlighter::SetKeywords(std::initializer_list<const char16_t*> AWords) {
  for (const char16_t* w : AWords) FKeywords.insert(vcl::UpperCase(w));
}

bool TSynCustomHighlighter::IsKeyword(const String& AWord) const { return FKeywords.count(vcl::UpperCase(AWord)) != 0; }

// FRange is deliberately left alone: it still holds what the previous line ended in, and the first
// ScanToken call acts on it.
void TSynCustomHighlighter::SetLine(const String& ALine, Integer ALineNumber) {
  FLine = ALine;
  FLineNumber = ALineNumber;
  FRun = 0;
  FTokenPos = FTokenEnd = 0;
  Next();
}

// At the line's end the token becomes empty (start equals end), which is the state GetEol tests
// for. ScanToken is not called then, so it may read FLine[FRun] unchecked, and an empty line
// inside a block comment passes FRange on unchanged.
void TSynCustomHighlighter::Next() {
  FTokenPos = FRun;
  if (FRun >= static_cast<Integer>(FLine.size())) {
    FTokenEnd = FRun;
    FTokenKind = tkNull;
    return;
  }
  ScanToken();
  // Without this, a ScanToken that did not advance would keep a caller looping until GetEol
  // forever.
  if (FRun <= FTokenPos) FRun = FTokenPos + 1;  // every token takes at least one character
  FTokenEnd = FRun;
}

// Null once the line is used up (tkNull). The attributes belong to the highlighter and die with
// it.
TSynHighlighterAttributes* TSynCustomHighlighter::GetTokenAttribute() const {
  switch (FTokenKind) {
    case tkKey: return FKey.get();
    case tkComment: return FComment.get();
    case tkString: return FString.get();
    case tkNumber: return FNumber.get();
    case tkIdentifier: return FIdentifier.get();
    case tkSpace: return FSpace.get();
    case tkSymbol:
    case tkUnknown: return FSymbol.get();
    default: return nullptr;
  }
}

void TSynCustomHighlighter::ScanIdentifier() {
  while (FRun < static_cast<Integer>(FLine.size()) && IsIdentChar(FLine[FRun])) ++FRun;
  FTokenKind = IsKeyword(FLine.substr(FTokenPos, FRun - FTokenPos)) ? tkKey : tkIdentifier;
}

void TSynCustomHighlighter::ScanNumber() {
  const Integer n = static_cast<Integer>(FLine.size());
  while (FRun < n && IsDigit(FLine[FRun])) ++FRun;
  // The point is taken only with a digit after it: "3.14" is one number, while "1..5" gives the
  // number 1, two symbols and the number 5.
  if (FRun + 1 < n && FLine[FRun] == u'.' && IsDigit(FLine[FRun + 1])) {
    ++FRun;
    while (FRun < n && IsDigit(FLine[FRun])) ++FRun;
  }
  if (FRun < n && (FLine[FRun] == u'e' || FLine[FRun] == u'E')) {
    // Looks ahead with e and moves FRun only once a digit is found. "1e-5" is one number; "2e"
    // stays the number 2 followed by the identifier e.
    Integer e = FRun + 1;
    if (e < n && (FLine[e] == u'+' || FLine[e] == u'-')) ++e;
    if (e < n && IsDigit(FLine[e])) {
      FRun = e;
      while (FRun < n && IsDigit(FLine[FRun])) ++FRun;
    }
  }
  FTokenKind = tkNumber;
}

void TSynCustomHighlighter::ScanBlockComment(const String& AClose, Integer ARange) {
  const size_t end = FLine.find(AClose, FRun);
  if (end == String::npos) {
    FRun = static_cast<Integer>(FLine.size());
    FRange = ARange;
  } else {
    FRun = static_cast<Integer>(end + AClose.size());
    FRange = 0;
  }
  FTokenKind = tkComment;
}

void TSynCustomHighlighter::ScanQuoted(vcl::Char AQuote) {
  const Integer n = static_cast<Integer>(FLine.size());
  ++FRun;
  while (FRun < n) {
    if (FLine[FRun] == AQuote) {
      // A doubled quote is stepped over as a pair, so 'it''s' is one token of seven characters.
      // FRange is not touched, so the next line starts outside the string.
      if (FRun + 1 < n && FLine[FRun + 1] == AQuote) {
        FRun += 2;
        continue;
      }
      ++FRun;
      break;
    }
    ++FRun;
  }
  FTokenKind = tkString;
}

void TSynCustomHighlighter::ScanToken() {
  const vcl::Char c = FLine[FRun];
  if (IsBlankChar(c)) {
    while (FRun < static_cast<Integer>(FLine.size()) && IsBlankChar(FLine[FRun])) ++FRun;
    FTokenKind = tkSpace;
  } else if (IsDigit(c)) {
    ScanNumber();
  } else if (IsIdentChar(c)) {
    ScanIdentifier();
  } else {
    ++FRun;
    FTokenKind = tkSymbol;
  }
}

// ---- SQL ----

namespace {
// Must differ from 0, which means that no comment is open.
constexpr Integer kSqlBlockComment = 1;
}

TSynSQLSyn::TSynSQLSyn(vcl::TComponent* AOwner) : TSynCustomHighlighter(AOwner) {
  SetKeywords({u"ADD", u"ALL", u"ALTER", u"AND", u"ANY", u"AS", u"ASC", u"BETWEEN", u"BY", u"CASE", u"CAST",
               u"CHECK", u"COLUMN", u"COMMIT", u"CONSTRAINT", u"CREATE", u"CROSS", u"DEFAULT", u"DELETE", u"DESC",
               u"DISTINCT", u"DROP", u"ELSE", u"END", u"ESCAPE", u"EXISTS", u"FIRST", u"FOREIGN", u"FROM", u"FULL",
               u"GROUP", u"HAVING", u"IN", u"INDEX", u"INNER", u"INSERT", u"INTO", u"IS", u"JOIN", u"KEY", u"LEFT",
               u"LIKE", u"NOT", u"NULL", u"ON", u"OR", u"ORDER", u"OUTER", u"PRIMARY", u"PROCEDURE", u"REFERENCES",
               u"RIGHT", u"ROLLBACK", u"ROWS", u"SELECT", u"SET", u"SKIP", u"TABLE", u"THEN", u"TRIGGER", u"UNION",
               u"UNIQUE", u"UPDATE", u"VALUES", u"VIEW", u"WHEN", u"WHERE", u"WITH", u"COUNT", u"SUM", u"MIN",
               u"MAX", u"AVG", u"COALESCE", u"UPPER", u"LOWER", u"SUBSTRING", u"CONTAINING", u"STARTING"});
}

void TSynSQLSyn::ScanToken() {
  // Comes before the other tests, since quotes or dashes inside an open comment must not start
  // tokens of their own.
  if (FRange == kSqlBlockComment) {
    ScanBlockComment(u"*/", kSqlBlockComment);
    return;
  }
  const Integer n = static_cast<Integer>(FLine.size());
  const vcl::Char c = FLine[FRun];
  if (c == u'-' && FRun + 1 < n && FLine[FRun + 1] == u'-') {
    FRun = n;
    FTokenKind = tkComment;
  } else if (c == u'/' && FRun + 1 < n && FLine[FRun + 1] == u'*') {
    FRun += 2;
    ScanBlockComment(u"*/", kSqlBlockComment);
  } else if (c == u'\'' || c == u'"') {
    // Only the same quote closes the text, so an apostrophe within double quotes is plain content.
    ScanQuoted(c);
  } else {
    TSynCustomHighlighter::ScanToken();
  }
}

// ---- the script language ----

namespace {
// Two values, because each comment form ends only at its own mark: a } inside (* *) does not close
// it.
constexpr Integer kPasBraceComment = 1, kPasParenComment = 2;
}

TSynPasSyn::TSynPasSyn(vcl::TComponent* AOwner) : TSynCustomHighlighter(AOwner) {
  SetKeywords({u"and", u"array", u"as", u"begin", u"break", u"case", u"class", u"const", u"constructor",
               u"continue", u"destructor", u"div", u"do", u"downto", u"else", u"end", u"except", u"exit",
               u"finally", u"for", u"function", u"goto", u"if", u"implementation", u"in", u"inherited",
               u"interface", u"is", u"label", u"mod", u"nil", u"not", u"of", u"or", u"private", u"procedure",
               u"program", u"property", u"protected", u"public", u"published", u"raise", u"record", u"repeat",
               u"set", u"shl", u"shr", u"string", u"then", u"to", u"try", u"type", u"unit", u"until", u"uses",
               u"var", u"while", u"with", u"xor"});
}

void TSynPasSyn::ScanToken() {
  if (FRange == kPasBraceComment) {
    ScanBlockComment(u"}", kPasBraceComment);
    return;
  }
  if (FRange == kPasParenComment) {
    ScanBlockComment(u"*)", kPasParenComment);
    return;
  }
  const Integer n = static_cast<Integer>(FLine.size());
  const vcl::Char c = FLine[FRun];
  if (c == u'/' && FRun + 1 < n && FLine[FRun + 1] == u'/') {
    FRun = n;
    FTokenKind = tkComment;
  } else if (c == u'{') {
    ++FRun;
    ScanBlockComment(u"}", kPasBraceComment);
  } else if (c == u'(' && FRun + 1 < n && FLine[FRun + 1] == u'*') {
    FRun += 2;
    ScanBlockComment(u"*)", kPasParenComment);
  } else if (c == u'\'') {
    ScanQuoted(c);
  } else if (c == u'#') {
    // Stops at the next #, so #13#10 gives two string tokens; the $ is accepted for codes such as
    // #$0D.
    ++FRun;
    while (FRun < n && (IsDigit(FLine[FRun]) || FLine[FRun] == u'$' || IsHexDigit(FLine[FRun]))) ++FRun;
    FTokenKind = tkString;
  } else if (c == u'$') {
    ++FRun;
    while (FRun < n && IsHexDigit(FLine[FRun])) ++FRun;
    FTokenKind = tkNumber;
  } else {
    TSynCustomHighlighter::ScanToken();
  }
}

}  // namespace synedit
