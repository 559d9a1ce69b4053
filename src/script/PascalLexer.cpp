#include "script/PascalLexer.h"

#include <cmath>

namespace script {

namespace {

bool IsIdentStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHex(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

class TScanner {
 public:
  explicit TScanner(const vcl::String& AText) : s(AText) {}

  std::vector<TToken> Run() {
    std::vector<TToken> out;
    for (;;) {
      SkipBlanks();
      TToken t;
      t.Line = line;
      t.Col = col;
      if (i >= s.size()) {
        out.push_back(t);
        return out;
      }
      char16_t c = s[i];
      if (IsIdentStart(c)) {
        size_t b = i;
        while (i < s.size() && (IsIdentStart(s[i]) || IsDigit(s[i]))) Advance();
        t.Kind = TTokenKind::Ident;
        t.Text = s.substr(b, i - b);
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
    if (s[i] == u'\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
    ++i;
  }

  void SkipBlanks() {
    for (;;) {
      while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) Advance();
      if (i >= s.size()) return;
      vcl::Integer l = line, c = col;
      if (s[i] == u'{') {
        while (i < s.size() && s[i] != u'}') Advance();
        if (i >= s.size()) Fail(u"Unterminated comment", l, c);
        Advance();
      } else if (s[i] == u'(' && i + 1 < s.size() && s[i + 1] == u'*') {
        Advance();
        Advance();
        while (i < s.size() && !(s[i] == u'*' && i + 1 < s.size() && s[i + 1] == u')')) Advance();
        if (i >= s.size()) Fail(u"Unterminated comment", l, c);
        Advance();
        Advance();
      } else if (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
        while (i < s.size() && s[i] != u'\n') Advance();
      } else {
        return;
      }
    }
  }

  void Number(TToken& t) {
    size_t b = i;
    if (s[i] == u'$') {
      Advance();
      vcl::UInt64 v = 0;
      if (i >= s.size() || !IsHex(s[i])) Fail(u"Invalid number", t.Line, t.Col);
      while (i < s.size() && IsHex(s[i])) {
        char16_t c = Upper(s[i]);
        unsigned d = IsDigit(c) ? unsigned(c - u'0') : unsigned(c - u'A' + 10);
        if (v > (~vcl::UInt64(0) >> 4)) Fail(u"Integer constant too large", t.Line, t.Col);
        v = v * 16 + d;
        Advance();
      }
      t.Kind = TTokenKind::Integer;
      t.IntValue = static_cast<vcl::Int64>(v);
      t.Text = s.substr(b, i - b);
      return;
    }
    while (i < s.size() && IsDigit(s[i])) Advance();
    bool isFloat = false;
    // "1..5" is a range, not the real 1.
    if (i + 1 < s.size() && s[i] == u'.' && IsDigit(s[i + 1])) {
      isFloat = true;
      Advance();
      while (i < s.size() && IsDigit(s[i])) Advance();
    }
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
      size_t save = i;
      vcl::Integer sl = line, sc = col;
      Advance();
      if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) Advance();
      if (i < s.size() && IsDigit(s[i])) {
        isFloat = true;
        while (i < s.size() && IsDigit(s[i])) Advance();
      } else {
        i = save;
        line = sl;
        col = sc;
      }
    }
    t.Text = s.substr(b, i - b);
    std::string ascii(t.Text.begin(), t.Text.end());
    if (isFloat) {
      t.Kind = TTokenKind::Float;
      t.FloatValue = std::strtod(ascii.c_str(), nullptr);
      if (!std::isfinite(t.FloatValue)) Fail(u"Invalid number", t.Line, t.Col);
    } else {
      t.Kind = TTokenKind::Integer;
      errno = 0;
      unsigned long long v = std::strtoull(ascii.c_str(), nullptr, 10);
      if (errno != 0 || v > static_cast<unsigned long long>(INT64_MAX)) Fail(u"Integer constant too large", t.Line, t.Col);
      t.IntValue = static_cast<vcl::Int64>(v);
    }
  }

  void Text(TToken& t) {
    t.Kind = TTokenKind::Text;
    while (i < s.size() && (s[i] == u'\'' || s[i] == u'#')) {
      if (s[i] == u'\'') {
        Advance();
        for (;;) {
          if (i >= s.size() || s[i] == u'\n') Fail(u"Unterminated string", t.Line, t.Col);
          if (s[i] == u'\'') {
            if (i + 1 < s.size() && s[i + 1] == u'\'') {
              t.Text += u'\'';
              Advance();
              Advance();
              continue;
            }
            Advance();
            break;
          }
          t.Text += s[i];
          Advance();
        }
      } else {
        Advance();
        vcl::UInt64 code = 0;
        if (i < s.size() && s[i] == u'$') {
          Advance();
          if (i >= s.size() || !IsHex(s[i])) Fail(u"Invalid character code", t.Line, t.Col);
          while (i < s.size() && IsHex(s[i])) {
            char16_t c = Upper(s[i]);
            code = code * 16 + (IsDigit(c) ? unsigned(c - u'0') : unsigned(c - u'A' + 10));
            if (code > 0xFFFF) Fail(u"Invalid character code", t.Line, t.Col);
            Advance();
          }
        } else {
          if (i >= s.size() || !IsDigit(s[i])) Fail(u"Invalid character code", t.Line, t.Col);
          while (i < s.size() && IsDigit(s[i])) {
            code = code * 10 + unsigned(s[i] - u'0');
            if (code > 0xFFFF) Fail(u"Invalid character code", t.Line, t.Col);
            Advance();
          }
        }
        t.Text += static_cast<char16_t>(code);
      }
    }
  }

  void Symbol(TToken& t) {
    static const char16_t* const kTwo[] = {u":=", u"<=", u">=", u"<>", u"..", u"+=", u"-=", u"*=", u"/="};
    t.Kind = TTokenKind::Symbol;
    if (i + 1 < s.size()) {
      vcl::String two = s.substr(i, 2);
      for (const char16_t* k : kTwo)
        if (two == k) {
          t.Text = t.Upper = two;
          Advance();
          Advance();
          return;
        }
    }
    static const vcl::String kOne = u"+-*/=<>()[],;:.@^";
    if (kOne.find(s[i]) == vcl::String::npos) Fail(u"Invalid character", t.Line, t.Col);
    t.Text = t.Upper = vcl::String(1, s[i]);
    Advance();
  }

  const vcl::String& s;
  size_t i = 0;
  vcl::Integer line = 1;
  vcl::Integer col = 1;
};

}  // namespace

std::vector<TToken> TPascalLexer::Tokenize(const vcl::String& AText) { return TScanner(AText).Run(); }

}  // namespace script
