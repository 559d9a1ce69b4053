/*
 * Splits PascalScript source into tokens in one forward pass. Tokenize puts a scanner over the
 * caller's text, and its loop skips blanks and comments, notes the position, and lets the next
 * character choose how a name, number, text or symbol is read. Those readers share the read index,
 * line and column and move forward through one stepping method, which keeps the three in step. A
 * malformed piece throws, so the caller gets either the whole token list or none.
 */
#include "script/PascalLexer.h"

#include <cmath>

namespace script {

namespace {

bool IsIdentStart(char16_t AC) { return (AC >= u'a' && AC <= u'z') || (AC >= u'A' && AC <= u'Z') || AC == u'_'; }
bool IsDigit(char16_t AC) { return AC >= u'0' && AC <= u'9'; }
bool IsHex(char16_t AC) { return IsDigit(AC) || (AC >= u'a' && AC <= u'f') || (AC >= u'A' && AC <= u'F'); }
char16_t Upper(char16_t AC) { return AC >= u'a' && AC <= u'z' ? static_cast<char16_t>(AC - 32) : AC; }

class TScanner {
 public:
  explicit TScanner(const vcl::String& AText) : FS(AText) {}

  std::vector<TToken> Run() {
    std::vector<TToken> out;
    for (;;) {
      SkipBlanks();
      TToken t;
      t.Line = FLine;
      t.Col = FCol;
      // At the end of the text t still has its default kind, End, so the closing token carries the
      // position just past the last character.
      if (FI >= FS.size()) {
        out.push_back(t);
        return out;
      }
      char16_t c = FS[FI];
      if (IsIdentStart(c)) {
        size_t b = FI;
        while (FI < FS.size() && (IsIdentStart(FS[FI]) || IsDigit(FS[FI]))) Advance();
        t.Kind = TTokenKind::Ident;
        t.Text = FS.substr(b, FI - b);
        for (char16_t ch : t.Text) t.Upper += Upper(ch);
      } else if (IsDigit(c) || c == u'$') {
        Number(t);
      } else if (c == u'\'' || c == u'#') {
        Text(t);
      } else {
        Symbol(t);
      }
      out.push_back(std::move(t));
    }
  }

 private:
  [[noreturn]] void Fail(const char16_t* AMessage, vcl::Integer ALine, vcl::Integer ACol) {
    throw EScriptSyntaxError(AMessage, ALine, ACol);
  }

  void Advance() {
    // Callers test FI against the size first. Only a line feed ends a line, so the CR of a CR LF
    // pair still counts as a column.
    if (FS[FI] == u'\n') {
      ++FLine;
      FCol = 1;
    } else {
      ++FCol;
    }
    ++FI;
  }

  void SkipBlanks() {
    for (;;) {
      while (FI < FS.size() && (FS[FI] == u' ' || FS[FI] == u'\t' || FS[FI] == u'\r' || FS[FI] == u'\n')) Advance();
      if (FI >= FS.size()) return;
      // Kept so that an unterminated comment is reported where it opens, not at the end of the
      // text.
      vcl::Integer l = FLine, c = FCol;
      if (FS[FI] == u'{') {
        while (FI < FS.size() && FS[FI] != u'}') Advance();
        if (FI >= FS.size()) Fail(u"Unterminated comment", l, c);
        Advance();
      } else if (FS[FI] == u'(' && FI + 1 < FS.size() && FS[FI + 1] == u'*') {
        // Both opening characters are consumed before the search, so the star in "(*)" cannot also
        // close the comment.
        Advance();
        Advance();
        while (FI < FS.size() && !(FS[FI] == u'*' && FI + 1 < FS.size() && FS[FI + 1] == u')')) Advance();
        if (FI >= FS.size()) Fail(u"Unterminated comment", l, c);
        Advance();
        Advance();
      } else if (FS[FI] == u'/' && FI + 1 < FS.size() && FS[FI + 1] == u'/') {
        while (FI < FS.size() && FS[FI] != u'\n') Advance();
      } else {
        return;
      }
    }
  }

  void Number(TToken& AT) {
    size_t b = FI;
    if (FS[FI] == u'$') {
      Advance();
      vcl::UInt64 v = 0;
      if (FI >= FS.size() || !IsHex(FS[FI])) Fail(u"Invalid number", AT.Line, AT.Col);
      while (FI < FS.size() && IsHex(FS[FI])) {
        char16_t c = Upper(FS[FI]);
        unsigned d = IsDigit(c) ? unsigned(c - u'0') : unsigned(c - u'A' + 10);
        // Tested before the shift: four more bits fit only while the top four are clear.
        // $FFFFFFFFFFFFFFFF therefore passes and becomes -1 in the cast below.
        if (v > (~vcl::UInt64(0) >> 4)) Fail(u"Integer constant too large", AT.Line, AT.Col);
        v = v * 16 + d;
        Advance();
      }
      AT.Kind = TTokenKind::Integer;
      AT.IntValue = static_cast<vcl::Int64>(v);
      AT.Text = FS.substr(b, FI - b);
      return;
    }
    while (FI < FS.size() && IsDigit(FS[FI])) Advance();
    bool isFloat = false;
    // "1..5" is a range, not the real 1.
    if (FI + 1 < FS.size() && FS[FI] == u'.' && IsDigit(FS[FI + 1])) {
      isFloat = true;
      Advance();
      while (FI < FS.size() && IsDigit(FS[FI])) Advance();
    }
    if (FI < FS.size() && (FS[FI] == u'e' || FS[FI] == u'E')) {
      // An exponent needs a digit after its optional sign. Without one the scanner goes back, so
      // "1else" gives the number 1 and then the name "else".
      size_t save = FI;
      vcl::Integer sl = FLine, sc = FCol;
      Advance();
      if (FI < FS.size() && (FS[FI] == u'+' || FS[FI] == u'-')) Advance();
      if (FI < FS.size() && IsDigit(FS[FI])) {
        isFloat = true;
        while (FI < FS.size() && IsDigit(FS[FI])) Advance();
      } else {
        FI = save;
        FLine = sl;
        FCol = sc;
      }
    }
    AT.Text = FS.substr(b, FI - b);
    // Only digits, a point, an exponent letter and a sign can be here, so narrowing loses nothing.
    std::string ascii(AT.Text.begin(), AT.Text.end());
    if (isFloat) {
      AT.Kind = TTokenKind::Float;
      AT.FloatValue = std::strtod(ascii.c_str(), nullptr);
      // A literal such as 1e999 overflows to infinity and is refused here.
      if (!std::isfinite(AT.FloatValue)) Fail(u"Invalid number", AT.Line, AT.Col);
    } else {
      AT.Kind = TTokenKind::Integer;
      errno = 0;
      unsigned long long v = std::strtoull(ascii.c_str(), nullptr, 10);
      // This is 2^63. The scanner does not know whether a minus came before, so it lets this one
      // value through with a flag and leaves the decision to the parser.
      constexpr unsigned long long lowestMagnitude = static_cast<unsigned long long>(INT64_MAX) + 1;
      if (errno != 0 || v > lowestMagnitude) Fail(u"Integer constant too large", AT.Line, AT.Col);
      AT.LowestInt64Magnitude = v == lowestMagnitude;
      AT.IntValue = AT.LowestInt64Magnitude ? INT64_MIN : static_cast<vcl::Int64>(v);
    }
  }

  // Joins adjacent pieces into one value: 'a'#66'c' gives aBc, and a doubled quote inside quotes
  // gives one quote. A blank between pieces ends the token.
  void Text(TToken& AT) {
    AT.Kind = TTokenKind::Text;
    while (FI < FS.size() && (FS[FI] == u'\'' || FS[FI] == u'#')) {
      if (FS[FI] == u'\'') {
        Advance();
        for (;;) {
          if (FI >= FS.size() || FS[FI] == u'\n') Fail(u"Unterminated string", AT.Line, AT.Col);
          if (FS[FI] == u'\'') {
            if (FI + 1 < FS.size() && FS[FI + 1] == u'\'') {
              AT.Text += u'\'';
              Advance();
              Advance();
              continue;
            }
            Advance();
            break;
          }
          AT.Text += FS[FI];
          Advance();
        }
      } else {
        Advance();
        vcl::UInt64 code = 0;
        if (FI < FS.size() && FS[FI] == u'$') {
          Advance();
          if (FI >= FS.size() || !IsHex(FS[FI])) Fail(u"Invalid character code", AT.Line, AT.Col);
          while (FI < FS.size() && IsHex(FS[FI])) {
            char16_t c = Upper(FS[FI]);
            code = code * 16 + (IsDigit(c) ? unsigned(c - u'0') : unsigned(c - u'A' + 10));
            // Testing after each digit keeps code small however long the digits run, and ensures
            // that it fits one char16_t.
            if (code > 0xFFFF) Fail(u"Invalid character code", AT.Line, AT.Col);
            Advance();
          }
        } else {
          if (FI >= FS.size() || !IsDigit(FS[FI])) Fail(u"Invalid character code", AT.Line, AT.Col);
          while (FI < FS.size() && IsDigit(FS[FI])) {
            code = code * 10 + unsigned(FS[FI] - u'0');
            if (code > 0xFFFF) Fail(u"Invalid character code", AT.Line, AT.Col);
            Advance();
          }
        }
        AT.Text += static_cast<char16_t>(code);
      }
    }
  }

  void Symbol(TToken& AT) {
    // Tried before the single characters; otherwise ":=" would come out as ":" and "=".
    static const char16_t* const kTwo[] = {u":=", u"<=", u">=", u"<>", u"..", u"+=", u"-=", u"*=", u"/="};
    AT.Kind = TTokenKind::Symbol;
    if (FI + 1 < FS.size()) {
      vcl::String two = FS.substr(FI, 2);
      for (const char16_t* k : kTwo)
        if (two == k) {
          AT.Text = AT.Upper = two;
          Advance();
          Advance();
          return;
        }
    }
    static const vcl::String kOne = u"+-*/=<>()[],;:.@^";
    if (kOne.find(FS[FI]) == vcl::String::npos) Fail(u"Invalid character", AT.Line, AT.Col);
    AT.Text = AT.Upper = vcl::String(1, FS[FI]);
    Advance();
  }

  // Refers to the caller's string, which must outlive the scanner.
  const vcl::String& FS;
  size_t FI = 0;
  vcl::Integer FLine = 1;
  vcl::Integer FCol = 1;
};

}  // namespace

std::vector<TToken> TPascalLexer::Tokenize(const vcl::String& AText) { return TScanner(AText).Run(); }

}  // namespace script
