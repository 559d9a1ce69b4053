/*
 * Translates a one-function program into PascalScript text in two stages. The lexer first cuts the
 * whole text into tokens; the translator then walks them by recursive descent and builds the
 * output strings directly, without a syntax tree. Both stages hold the chosen syntax and branch on
 * it, mostly between Basic and the two C-like ones. Either stage reports a fault by throwing it
 * with its position, and the public entry point turns that into a message and a false result.
 */
#include "script/ScriptSyntaxes.h"

#include <vector>

#include "base/SysUtils.h"
#include "runtime/QvScriptingContext.h"

namespace script {

namespace {

enum class TSyntax { Cpp, Basic, JS };

/// Brackets and unary operators nested deeper than this are refused (the translation recurses).
constexpr int kMaxSyntaxDepth = 200;

// Newline is produced for Basic alone, where line breaks separate statements. End closes the list
// and is what a fresh token starts as.
enum class TKind { Ident, Number, Text, Symbol, Newline, End };

// The position is where the token starts, counted from 1, and it is what a fault reports.
struct TTok {
  TKind Kind = TKind::End;
  vcl::String Text;  ///< the name, the symbol, the number in PascalScript form, or the text's value
  vcl::Integer Line = 1;
  vcl::Integer Col = 1;
};

// Internal to this translation unit: thrown by the lexer and the translator and caught in
// Translate.
struct TFault {
  vcl::String Message;
  vcl::Integer Line;
  vcl::Integer Col;
};

// Only ASCII letters count, so an accented letter outside a string or comment ends up in Symbol
// and is refused there.
bool IsSyntaxIdentStart(char16_t AC) { return (AC >= u'a' && AC <= u'z') || (AC >= u'A' && AC <= u'Z') || AC == u'_'; }
bool IsSyntaxDigit(char16_t AC) { return AC >= u'0' && AC <= u'9'; }
bool IsHexDigit(char16_t AC) { return IsSyntaxDigit(AC) || (AC >= u'a' && AC <= u'f') || (AC >= u'A' && AC <= u'F'); }

// Keeps a reference to the text, which must outlive it, and is meant for one call of Tokens, as
// the position is not reset.
class TLexer {
 public:
  TLexer(TSyntax ASyntax, const vcl::String& AText) : FSyntax(ASyntax), FText(AText) {}

  // The first character after the blanks decides the kind of token. Keywords get no kind of their
  // own: return, And or Mod come out as names, and the translator tells them apart. The list
  // always ends with an End token, on which the translator relies.
  std::vector<TTok> Tokens() {
    std::vector<TTok> out;
    for (;;) {
      SkipBlanks(out);
      TTok t;
      t.Line = FLine;
      t.Col = Col();
      if (FPos >= FText.size()) {
        out.push_back(t);
        return out;
      }
      char16_t c = FText[FPos];
      if (IsSyntaxIdentStart(c)) {
        size_t start = FPos;
        while (FPos < FText.size() && (IsSyntaxIdentStart(FText[FPos]) || IsSyntaxDigit(FText[FPos]))) ++FPos;
        t.Kind = TKind::Ident;
        t.Text = FText.substr(start, FPos - start);
      } else if (IsSyntaxDigit(c)) {
        t.Kind = TKind::Number;
        t.Text = Number(t);
      } else if (c == u'"' || (c == u'\'' && FSyntax != TSyntax::Basic)) {
        // An apostrophe never gets here in Basic, since SkipBlanks has already passed it as the
        // start of a comment.
        t.Kind = TKind::Text;
        t.Text = FSyntax == TSyntax::Basic ? BasicText(t) : CText(t, c);
      } else {
        t.Kind = TKind::Symbol;
        t.Text = Symbol(t);
      }
      out.push_back(std::move(t));
    }
  }

 private:
  // Counts UTF-16 units from 1, so a tab is one column.
  vcl::Integer Col() const { return static_cast<vcl::Integer>(FPos - FLineStart) + 1; }
  [[noreturn]] void Fail(const vcl::String& AMessage, const TTok& AAt) const { throw TFault{AMessage, AAt.Line, AAt.Col}; }

  // Call it after FPos has passed the line break, because the new line is taken to start at FPos.
  void NewLine() {
    ++FLine;
    FLineStart = FPos;
  }

  void SkipBlanks(std::vector<TTok>& AOut) {
    while (FPos < FText.size()) {
      char16_t c = FText[FPos];
      if (c == u'\n' || c == u'\r') {
        // A run of line breaks, with blank or comment lines between them, yields one Newline
        // token, placed at the first break.
        if (FSyntax == TSyntax::Basic && (AOut.empty() || AOut.back().Kind != TKind::Newline)) {
          TTok t;
          t.Kind = TKind::Newline;
          t.Line = FLine;
          t.Col = Col();
          AOut.push_back(t);
        }
        // Takes \r\n as one line break, so that line numbers do not count it twice.
        if (c == u'\r' && FPos + 1 < FText.size() && FText[FPos + 1] == u'\n') ++FPos;
        ++FPos;
        NewLine();
      } else if (c == u' ' || c == u'\t' || c == u'\f' || c == u'\v') {
        ++FPos;
      } else if (FSyntax == TSyntax::Basic && c == u'\'') {
        while (FPos < FText.size() && FText[FPos] != u'\n' && FText[FPos] != u'\r') ++FPos;
      } else if (FSyntax != TSyntax::Basic && c == u'/' && FPos + 1 < FText.size() && FText[FPos + 1] == u'/') {
        while (FPos < FText.size() && FText[FPos] != u'\n' && FText[FPos] != u'\r') ++FPos;
      } else if (FSyntax != TSyntax::Basic && c == u'/' && FPos + 1 < FText.size() && FText[FPos + 1] == u'*') {
        // Remembered so that an unterminated comment is reported where it opens and not at the end
        // of the text.
        TTok at;
        at.Line = FLine;
        at.Col = Col();
        FPos += 2;
        for (;;) {
          if (FPos >= FText.size()) Fail(u"Unterminated comment", at);
          if (FText[FPos] == u'*' && FPos + 1 < FText.size() && FText[FPos + 1] == u'/') {
            FPos += 2;
            break;
          }
          if (FText[FPos] == u'\n') {
            ++FPos;
            NewLine();
          } else {
            ++FPos;
          }
        }
      } else {
        return;
      }
    }
  }

  vcl::String Number(const TTok& AAt) {
    size_t start = FPos;
    if (FSyntax != TSyntax::Basic && FText[FPos] == u'0' && FPos + 1 < FText.size() &&
        (FText[FPos + 1] == u'x' || FText[FPos + 1] == u'X')) {
      FPos += 2;
      size_t digits = FPos;
      while (FPos < FText.size() && IsHexDigit(FText[FPos])) ++FPos;
      if (FPos == digits) Fail(u"Invalid number", AAt);
      // PascalScript writes hexadecimal with a dollar sign, so 0x1F becomes $1F.
      return u"$" + FText.substr(digits, FPos - digits);
    }
    while (FPos < FText.size() && IsSyntaxDigit(FText[FPos])) ++FPos;
    // The dot belongs to the number only when a digit follows; otherwise it is left to become a
    // symbol.
    if (FPos + 1 < FText.size() && FText[FPos] == u'.' && IsSyntaxDigit(FText[FPos + 1])) {
      ++FPos;
      while (FPos < FText.size() && IsSyntaxDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
      size_t e = FPos + 1;
      if (e < FText.size() && (FText[e] == u'+' || FText[e] == u'-')) ++e;
      // The exponent is taken only if it has a digit, as in 2.5e-3. For 1e the position stays
      // before the e, and the check below refuses the number.
      if (e < FText.size() && IsSyntaxDigit(FText[e])) {
        FPos = e;
        while (FPos < FText.size() && IsSyntaxDigit(FText[FPos])) ++FPos;
      }
    }
    // Refuses 12abc as a whole instead of splitting it into a number and a name.
    if (FPos < FText.size() && IsSyntaxIdentStart(FText[FPos])) Fail(u"Invalid number", AAt);
    return FText.substr(start, FPos - start);
  }

  // Returns the decoded value, not the source form. Only the quote that opened the text closes it,
  // so "it's" needs no escape.
  vcl::String CText(const TTok& AAt, char16_t AQuote) {
    vcl::String value;
    ++FPos;
    for (;;) {
      if (FPos >= FText.size() || FText[FPos] == u'\n' || FText[FPos] == u'\r') Fail(u"Unterminated string", AAt);
      char16_t c = FText[FPos++];
      if (c == AQuote) return value;
      if (c != u'\\') {
        value += c;
        continue;
      }
      if (FPos >= FText.size()) Fail(u"Unterminated string", AAt);
      switch (char16_t e = FText[FPos++]) {
        case u'n': value += u'\n'; break;
        case u'r': value += u'\r'; break;
        case u't': value += u'\t'; break;
        case u'0': value += u'\0'; break;
        case u'\\': case u'\'': case u'"': value += e; break;
        // A backslash before a line break also lands here, so a text cannot be continued on the
        // next line.
        default: Fail(u"Unknown escape sequence", AAt);
      }
    }
  }

  // A doubled quote stands for one, so "a""b" has the value a"b. A backslash is an ordinary
  // character here.
  vcl::String BasicText(const TTok& AAt) {
    vcl::String value;
    ++FPos;
    for (;;) {
      if (FPos >= FText.size() || FText[FPos] == u'\n' || FText[FPos] == u'\r') Fail(u"Unterminated string", AAt);
      char16_t c = FText[FPos++];
      if (c != u'"') {
        value += c;
      } else if (FPos < FText.size() && FText[FPos] == u'"') {
        value += c;
        ++FPos;
      } else {
        return value;
      }
    }
  }

  vcl::String Symbol(const TTok& AAt) {
    // The first entry that fits wins, so longer symbols must stand before their own beginnings:
    // with = = ahead of = = =, the longer one would never be found. A single = is absent, which
    // makes an assignment fail as an unexpected character.
    static const char16_t* const kCLike[] = {u"===", u"!==", u"&&", u"||", u"==", u"!=", u"<=", u">=", u"<<", u">>",
                                             u"+",   u"-",   u"*",  u"/",  u"%",  u"<",  u">",  u"!",  u"~",  u"&",
                                             u"|",   u"^",   u"(",  u")",  u"[",  u"]",  u"{",  u"}",  u",",  u".",
                                             u";",   u"?",   u":"};
    static const char16_t* const kBasic[] = {u"<>", u"<=", u">=", u"+", u"-", u"*", u"/", u"\\", u"^", u"&",
                                             u"=",  u"<",  u">",  u"(", u")", u",", u"."};
    auto match = [&](const char16_t* const* AFirst, const char16_t* const* ALast) -> vcl::String {
      for (auto it = AFirst; it != ALast; ++it) {
        vcl::StringView s(*it);
        // Near the end of the text compare sees only what is left, so a longer symbol simply does
        // not match.
        if (FText.compare(FPos, s.size(), s) == 0) {
          FPos += s.size();
          return vcl::String(s);
        }
      }
      return vcl::String();
    };
    vcl::String s = FSyntax == TSyntax::Basic ? match(std::begin(kBasic), std::end(kBasic))
                                              : match(std::begin(kCLike), std::end(kCLike));
    if (s.empty()) Fail(u"Unexpected character", AAt);
    return s;
  }

  TSyntax FSyntax;
  const vcl::String& FText;
  size_t FPos = 0;
  size_t FLineStart = 0;
  vcl::Integer FLine = 1;
};

/// A binary operator: its binding (higher binds tighter) and its PascalScript form.
struct TBinary {
  const char16_t* Text;
  int Binding;
  // Several operators may share one form, such as & and && both becoming and. Their different
  // priorities survive in the brackets that Expression writes.
  const char16_t* Pascal;
};

// C's priorities; JScript shares them.
const TBinary kCLikeBinary[] = {
    {u"*", 10, u"*"},    {u"/", 10, u"/"},    {u"%", 10, u"mod"}, {u"+", 9, u"+"},     {u"-", 9, u"-"},
    {u"<<", 8, u"shl"},  {u">>", 8, u"shr"},  {u"<", 7, u"<"},    {u"<=", 7, u"<="},   {u">", 7, u">"},
    {u">=", 7, u">="},   {u"==", 6, u"="},    {u"!=", 6, u"<>"},  {u"===", 6, u"="},   {u"!==", 6, u"<>"},
    {u"&", 5, u"and"},   {u"^", 4, u"xor"},   {u"|", 3, u"or"},   {u"&&", 2, u"and"},  {u"||", 1, u"or"},
};
// Basic's priorities (keywords compared without case).
const TBinary kBasicBinary[] = {
    {u"*", 10, u"*"},   {u"/", 10, u"/"},   {u"\\", 9, u"div"}, {u"MOD", 8, u"mod"}, {u"+", 7, u"+"},
    {u"-", 7, u"-"},    {u"&", 6, u"+"},    {u"=", 5, u"="},    {u"<>", 5, u"<>"},   {u"<", 5, u"<"},
    {u"<=", 5, u"<="},  {u">", 5, u">"},    {u">=", 5, u">="},  {u"AND", 3, u"and"}, {u"OR", 2, u"or"},
    {u"XOR", 1, u"xor"},
};

// Each parsing method starts at the current token, consumes what it recognises and returns its
// PascalScript text, leaving the token after it as the current one.
class TTranslator {
 public:
  TTranslator(TSyntax ASyntax, std::vector<TTok> ATokens) : FSyntax(ASyntax), FTokens(std::move(ATokens)) {}

  /// The PascalScript program of the one-function program.
  vcl::String Program() {
    vcl::String name;
    if (FSyntax == TSyntax::Cpp) {
      // Any name is accepted as the result type and then dropped, as the PascalScript function is
      // always declared Variant.
      ExpectIdent(u"a result type");
      name = ExpectIdent(u"the function's name");
      Expect(u"(");
      Expect(u")");
      Expect(u"{");
      ExpectWord(u"return");
    } else if (FSyntax == TSyntax::JS) {
      ExpectWord(u"function");
      name = ExpectIdent(u"the function's name");
      Expect(u"(");
      Expect(u")");
      Expect(u"{");
      ExpectWord(u"return");
    } else {
      SkipNewlines();
      ExpectWord(u"function");
      name = ExpectIdent(u"the function's name");
      // The empty brackets after the name are optional in Basic only.
      if (IsSymbol(u"(")) {
        Next();
        Expect(u")");
      }
      ExpectNewline();
      ExpectWord(u"return");
    }
    // Copied before parsing moves on, since its line decides how many line breaks are written in
    // front of the expression.
    const TTok exprAt = Cur();
    // The lowest binding in the tables is 1, so 0 lets every operator in.
    vcl::String expr = Expression(0, 0);
    if (FSyntax == TSyntax::Cpp) {
      Expect(u";");
      Expect(u"}");
      // The main block: empty.
      Expect(u"{");
      Expect(u"}");
    } else if (FSyntax == TSyntax::JS) {
      if (IsSymbol(u";")) Next();
      Expect(u"}");
    } else {
      ExpectNewline();
      ExpectWord(u"end");
      ExpectWord(u"function");
      SkipNewlines();
    }
    // Whatever follows the function is refused, so a second function or statement cannot be
    // silently ignored.
    if (Cur().Kind != TKind::End) Fail(OnlyOneFunction());
    vcl::String pascal = u"function " + name + u": Variant; begin";
    for (vcl::Integer line = 1; line < exprAt.Line; ++line) pascal += u"\n";
    return pascal + u" Result := " + expr + u" end; begin end.";
  }

 private:
  const TTok& Cur() const { return FTokens[FPos]; }
  void Next() {
    // Never moves beyond the End token, so Cur stays valid however often this is called.
    if (FPos + 1 < FTokens.size()) ++FPos;
  }
  // Reports the current token, so it has to be called before moving past the offending one.
  [[noreturn]] void Fail(const vcl::String& AMessage) const { throw TFault{AMessage, Cur().Line, Cur().Col}; }
  vcl::String OnlyOneFunction() const {
    return u"Only a function returning one expression can be compiled in this syntax";
  }
  bool IsSymbol(const char16_t* ASym) const { return Cur().Kind == TKind::Symbol && Cur().Text == ASym; }
  bool IsWord(const char16_t* AWord) const {
    if (Cur().Kind != TKind::Ident) return false;
    // Basic ignores the case of its words; in the C-like syntaxes Return is not return.
    return FSyntax == TSyntax::Basic ? vcl::SameText(Cur().Text, AWord) : Cur().Text == AWord;
  }
  void Expect(const char16_t* ASym) {
    if (!IsSymbol(ASym)) Fail(u"'" + vcl::String(ASym) + u"' expected. " + OnlyOneFunction());
    Next();
  }
  void ExpectWord(const char16_t* AWord) {
    if (!IsWord(AWord)) Fail(u"'" + vcl::String(AWord) + u"' expected. " + OnlyOneFunction());
    Next();
  }
  vcl::String ExpectIdent(const char16_t* AWhat) {
    if (Cur().Kind != TKind::Ident) Fail(vcl::String(AWhat) + u" expected. " + OnlyOneFunction());
    vcl::String s = Cur().Text;
    Next();
    return s;
  }
  void ExpectNewline() {
    if (Cur().Kind != TKind::Newline) Fail(u"Line break expected. " + OnlyOneFunction());
    SkipNewlines();
  }
  void SkipNewlines() {
    while (Cur().Kind == TKind::Newline) Next();
  }

  // Counts nesting for as long as the object lives. Expression and Unary each create one, so a
  // bracket costs two levels and a unary sign one. StackLow can refuse earlier than the count
  // does.
  struct TDepth {
    explicit TDepth(TTranslator& AOwner) : t(AOwner) {
      if (++t.FDepth > kMaxSyntaxDepth || qrl::StackLow()) t.Fail(u"Nesting too deep");
    }
    ~TDepth() { --t.FDepth; }
    TTranslator& t;
  };

  /// The binary operator at the current token; null when there is none.
  const TBinary* Binary() const {
    // The kind is checked as well as the text, because a string literal whose value is + would
    // otherwise pass for an operator.
    if (Cur().Kind != TKind::Symbol && !(FSyntax == TSyntax::Basic && Cur().Kind == TKind::Ident)) return nullptr;
    if (FSyntax == TSyntax::Basic) {
      for (const TBinary& b : kBasicBinary)
        if (vcl::SameText(Cur().Text, b.Text)) return &b;
      return nullptr;
    }
    for (const TBinary& b : kCLikeBinary)
      if (Cur().Kind == TKind::Symbol && Cur().Text == b.Text) {
        // The lexer reads these two as single symbols for both C-like syntaxes. In C++Script they
        // are no operators: the expression ends before them and the caller reports the fault.
        if (FSyntax == TSyntax::Cpp && (b.Text == vcl::StringView(u"===") || b.Text == vcl::StringView(u"!==")))
          return nullptr;
        return &b;
      }
    return nullptr;
  }

  /// Operators binding tighter than AMinBinding, left to right, each pair bracketed.
  vcl::String Expression(int AMinBinding, int ADepth) {
    TDepth depth(*this);
    vcl::String left = Unary(ADepth);
    for (;;) {
      // These operators are known to the lexer but missing from the tables; without the two checks
      // they would only cause a vague complaint about the next expected symbol.
      if (FSyntax == TSyntax::Basic && IsSymbol(u"^")) Fail(u"The operator ^ is not supported");
      if (FSyntax != TSyntax::Basic && IsSymbol(u"?")) Fail(u"The operator ?: is not supported");
      const TBinary* op = Binary();
      // Stopping at an equal binding groups to the left: a - b - c becomes ((a - b) - c).
      if (!op || op->Binding <= AMinBinding) return left;
      Next();
      // The right side takes only tighter operators. In 1 + 2 * 3 it is parsed with 9, takes the *
      // of 10, and the result is (1 + (2 * 3)).
      vcl::String right = Expression(op->Binding, ADepth + 1);
      left = u"(" + left + u" " + op->Pascal + u" " + right + u")";
    }
  }

  // Prefix operators apply before any binary one, so -a * b becomes ((-a) * b). A unary plus
  // leaves no trace in the output.
  vcl::String Unary(int ADepth) {
    TDepth depth(*this);
    if (IsSymbol(u"-")) {
      Next();
      return u"(-" + Unary(ADepth + 1) + u")";
    }
    if (IsSymbol(u"+")) {
      Next();
      return Unary(ADepth + 1);
    }
    if ((FSyntax != TSyntax::Basic && (IsSymbol(u"!") || IsSymbol(u"~"))) || (FSyntax == TSyntax::Basic && IsWord(u"not"))) {
      Next();
      // Basic's Not takes a comparison; C's ! one operand.
      vcl::String operand = FSyntax == TSyntax::Basic ? Expression(4, ADepth + 1) : Unary(ADepth + 1);
      // In Basic, Not a = b And c becomes ((not (a = b)) and c), as 4 lets in comparisons but not
      // And. In the C-like syntaxes !a == b becomes ((not a) = b).
      return u"(not " + operand + u")";
    }
    return Postfix(ADepth);
  }

  // Members, calls and indexes may follow one another in any number, as in a.b(1)[2], and are
  // copied in order. Basic writes its indexes with round brackets, so they take the call branch.
  vcl::String Postfix(int ADepth) {
    vcl::String s = Primary(ADepth);
    for (;;) {
      if (IsSymbol(u".")) {
        Next();
        s += u"." + ExpectIdent(u"A member name");
      } else if (IsSymbol(u"(")) {
        s += u"(" + Arguments(u")", ADepth) + u")";
      } else if (FSyntax != TSyntax::Basic && IsSymbol(u"[")) {
        s += u"[" + Arguments(u"]", ADepth) + u"]";
      } else {
        return s;
      }
    }
  }

  // Called with the opening bracket still current. An empty list is accepted, but after a comma
  // another expression must follow.
  vcl::String Arguments(const char16_t* AClose, int ADepth) {
    Next();
    vcl::String args;
    if (IsSymbol(AClose)) {
      Next();
      return args;
    }
    for (;;) {
      args += Expression(0, ADepth + 1);
      if (IsSymbol(u",")) {
        Next();
        args += u", ";
        continue;
      }
      if (!IsSymbol(AClose)) Fail(u"'" + vcl::String(AClose) + u"' expected");
      Next();
      return args;
    }
  }

  vcl::String Primary(int ADepth) {
    const TTok& t = Cur();
    switch (t.Kind) {
      case TKind::Number: {
        vcl::String s = t.Text;
        Next();
        return s;
      }
      case TKind::Text: {
        vcl::String s = PascalText(t.Text);
        Next();
        return s;
      }
      case TKind::Ident: {
        vcl::String s = t.Text;
        // In Basic True is recognised in any case. The words And, Or, Xor and Mod are names to the
        // lexer, so they are refused here where an operand is due.
        if (IsWord(u"true")) s = u"True";
        else if (IsWord(u"false")) s = u"False";
        else if (FSyntax == TSyntax::Basic && Binary()) Fail(u"Expression expected");
        Next();
        return s;
      }
      case TKind::Symbol:
        if (t.Text == u"(") {
          Next();
          vcl::String inner = Expression(0, ADepth + 1);
          if (!IsSymbol(u")")) Fail(u"')' expected");
          Next();
          return u"(" + inner + u")";
        }
        [[fallthrough]];
      default:
        // Newline and End arrive here too, so a Basic expression cannot go on after an operator at
        // the end of a line.
        Fail(u"Expression expected");
    }
  }

  /// AValue as a PascalScript text: quoted pieces with '' for a quote, #n for control characters.
  static vcl::String PascalText(const vcl::String& AValue) {
    // The loop below would write nothing at all for an empty text.
    if (AValue.empty()) return u"''";
    vcl::String s;
    bool open = false;
    for (char16_t c : AValue) {
      // Control characters stand outside the quotes: a, line feed, b becomes 'a'#10'b'. The flag
      // tells whether a quoted piece is open and must be closed first.
      if (c < 32) {
        if (open) s += u'\'';
        open = false;
        s += u"#" + vcl::IntToStr(static_cast<vcl::Integer>(c));
      } else {
        if (!open) s += u'\'';
        open = true;
        s += c;
        if (c == u'\'') s += c;
      }
    }
    if (open) s += u'\'';
    return s;
  }

  TSyntax FSyntax;
  std::vector<TTok> FTokens;
  size_t FPos = 0;
  int FDepth = 0;
};

// Leaves ASyntax unset when the name is unknown, so callers must look at the result first.
bool SyntaxOf(const vcl::String& AName, TSyntax& ASyntax) {
  if (vcl::SameText(AName, u"C++Script")) ASyntax = TSyntax::Cpp;
  else if (vcl::SameText(AName, u"BasicScript")) ASyntax = TSyntax::Basic;
  else if (vcl::SameText(AName, u"JScript")) ASyntax = TSyntax::JS;
  else return false;
  return true;
}

}  // namespace

bool TfsOtherSyntaxes::IsKnown(const vcl::String& ASyntax) {
  TSyntax s;
  return SyntaxOf(ASyntax, s);
}

bool TfsOtherSyntaxes::Translate(const vcl::String& ASyntax, const vcl::String& AText, vcl::String& APascal,
                                 vcl::String& AError, vcl::String& APos) {
  TSyntax syntax;
  if (!SyntaxOf(ASyntax, syntax)) {
    AError = u"Unsupported syntax: " + ASyntax;
    // An unknown syntax has no place in the text to point to.
    APos.clear();
    return false;
  }
  try {
    // The whole text is cut into tokens before translation starts, so a bad character near the end
    // is reported ahead of a structural fault near the beginning.
    TTranslator t(syntax, TLexer(syntax, AText).Tokens());
    APascal = t.Program();
    return true;
  } catch (const TFault& f) {
    // APascal is still untouched at this point, as it is assigned only after Program has returned.
    AError = ASyntax + u": " + f.Message;
    APos = vcl::IntToStr(f.Line) + u":" + vcl::IntToStr(f.Col);
    return false;
  }
}

}  // namespace script
