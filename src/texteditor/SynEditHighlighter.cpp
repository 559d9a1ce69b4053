#include "texteditor/SynEditHighlighter.h"

#include "base/SysUtils.h"

namespace synedit {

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
      fKey(std::make_unique<TSynHighlighterAttributes>(u"Key", vcl::clNavy, vcl::fsBold)),
      fComment(std::make_unique<TSynHighlighterAttributes>(u"Comment", vcl::clGreen, vcl::fsItalic)),
      fString(std::make_unique<TSynHighlighterAttributes>(u"String", vcl::clBlue)),
      fNumber(std::make_unique<TSynHighlighterAttributes>(u"Number", vcl::clMaroon)),
      fIdentifier(std::make_unique<TSynHighlighterAttributes>(u"Identifier", vcl::clWindowText)),
      fSymbol(std::make_unique<TSynHighlighterAttributes>(u"Symbol", vcl::clWindowText)),
      fSpace(std::make_unique<TSynHighlighterAttributes>(u"Space", vcl::clWindowText)) {}

TSynCustomHighlighter::~TSynCustomHighlighter() = default;

void TSynCustomHighlighter::SetKeywords(std::initializer_list<const char16_t*> AWords) {
  for (const char16_t* w : AWords) fKeywords.insert(vcl::UpperCase(w));
}

bool TSynCustomHighlighter::IsKeyword(const String& AWord) const { return fKeywords.count(vcl::UpperCase(AWord)) != 0; }

void TSynCustomHighlighter::SetLine(const String& ALine, Integer ALineNumber) {
  fLine = ALine;
  fLineNumber = ALineNumber;
  fRun = 0;
  fTokenPos = fTokenEnd = 0;
  Next();
}

void TSynCustomHighlighter::Next() {
  fTokenPos = fRun;
  if (fRun >= static_cast<Integer>(fLine.size())) {
    fTokenEnd = fRun;
    fTokenKind = tkNull;
    return;
  }
  ScanToken();
  if (fRun <= fTokenPos) fRun = fTokenPos + 1;  // every token takes at least one character
  fTokenEnd = fRun;
}

TSynHighlighterAttributes* TSynCustomHighlighter::GetTokenAttribute() const {
  switch (fTokenKind) {
    case tkKey: return fKey.get();
    case tkComment: return fComment.get();
    case tkString: return fString.get();
    case tkNumber: return fNumber.get();
    case tkIdentifier: return fIdentifier.get();
    case tkSpace: return fSpace.get();
    case tkSymbol:
    case tkUnknown: return fSymbol.get();
    default: return nullptr;
  }
}

void TSynCustomHighlighter::ScanIdentifier() {
  while (fRun < static_cast<Integer>(fLine.size()) && IsIdentChar(fLine[fRun])) ++fRun;
  fTokenKind = IsKeyword(fLine.substr(fTokenPos, fRun - fTokenPos)) ? tkKey : tkIdentifier;
}

void TSynCustomHighlighter::ScanNumber() {
  const Integer n = static_cast<Integer>(fLine.size());
  while (fRun < n && IsDigit(fLine[fRun])) ++fRun;
  if (fRun + 1 < n && fLine[fRun] == u'.' && IsDigit(fLine[fRun + 1])) {
    ++fRun;
    while (fRun < n && IsDigit(fLine[fRun])) ++fRun;
  }
  if (fRun < n && (fLine[fRun] == u'e' || fLine[fRun] == u'E')) {
    Integer e = fRun + 1;
    if (e < n && (fLine[e] == u'+' || fLine[e] == u'-')) ++e;
    if (e < n && IsDigit(fLine[e])) {
      fRun = e;
      while (fRun < n && IsDigit(fLine[fRun])) ++fRun;
    }
  }
  fTokenKind = tkNumber;
}

void TSynCustomHighlighter::ScanBlockComment(const String& AClose, Integer ARange) {
  const size_t end = fLine.find(AClose, fRun);
  if (end == String::npos) {
    fRun = static_cast<Integer>(fLine.size());
    fRange = ARange;
  } else {
    fRun = static_cast<Integer>(end + AClose.size());
    fRange = 0;
  }
  fTokenKind = tkComment;
}

void TSynCustomHighlighter::ScanQuoted(vcl::Char AQuote) {
  const Integer n = static_cast<Integer>(fLine.size());
  ++fRun;
  while (fRun < n) {
    if (fLine[fRun] == AQuote) {
      if (fRun + 1 < n && fLine[fRun + 1] == AQuote) {
        fRun += 2;
        continue;
      }
      ++fRun;
      break;
    }
    ++fRun;
  }
  fTokenKind = tkString;
}

void TSynCustomHighlighter::ScanToken() {
  const vcl::Char c = fLine[fRun];
  if (IsBlankChar(c)) {
    while (fRun < static_cast<Integer>(fLine.size()) && IsBlankChar(fLine[fRun])) ++fRun;
    fTokenKind = tkSpace;
  } else if (IsDigit(c)) {
    ScanNumber();
  } else if (IsIdentChar(c)) {
    ScanIdentifier();
  } else {
    ++fRun;
    fTokenKind = tkSymbol;
  }
}

// ---- SQL ----

namespace {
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
  if (fRange == kSqlBlockComment) {
    ScanBlockComment(u"*/", kSqlBlockComment);
    return;
  }
  const Integer n = static_cast<Integer>(fLine.size());
  const vcl::Char c = fLine[fRun];
  if (c == u'-' && fRun + 1 < n && fLine[fRun + 1] == u'-') {
    fRun = n;
    fTokenKind = tkComment;
  } else if (c == u'/' && fRun + 1 < n && fLine[fRun + 1] == u'*') {
    fRun += 2;
    ScanBlockComment(u"*/", kSqlBlockComment);
  } else if (c == u'\'' || c == u'"') {
    ScanQuoted(c);
  } else {
    TSynCustomHighlighter::ScanToken();
  }
}

// ---- the script language ----

namespace {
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
  if (fRange == kPasBraceComment) {
    ScanBlockComment(u"}", kPasBraceComment);
    return;
  }
  if (fRange == kPasParenComment) {
    ScanBlockComment(u"*)", kPasParenComment);
    return;
  }
  const Integer n = static_cast<Integer>(fLine.size());
  const vcl::Char c = fLine[fRun];
  if (c == u'/' && fRun + 1 < n && fLine[fRun + 1] == u'/') {
    fRun = n;
    fTokenKind = tkComment;
  } else if (c == u'{') {
    ++fRun;
    ScanBlockComment(u"}", kPasBraceComment);
  } else if (c == u'(' && fRun + 1 < n && fLine[fRun + 1] == u'*') {
    fRun += 2;
    ScanBlockComment(u"*)", kPasParenComment);
  } else if (c == u'\'') {
    ScanQuoted(c);
  } else if (c == u'#') {
    ++fRun;
    while (fRun < n && (IsDigit(fLine[fRun]) || fLine[fRun] == u'$' || IsHexDigit(fLine[fRun]))) ++fRun;
    fTokenKind = tkString;
  } else if (c == u'$') {
    ++fRun;
    while (fRun < n && IsHexDigit(fLine[fRun])) ++fRun;
    fTokenKind = tkNumber;
  } else {
    TSynCustomHighlighter::ScanToken();
  }
}

}  // namespace synedit
