/*
 * Reads Pascal-like source by recursive descent and reports what it meets by calling virtual rules
 * that a subclass overrides. The stream overload of Run decodes the input and passes it to the
 * text overload, which creates the lexer, lets Goal dispatch section by section and destroys the
 * lexer again, so rules can use it only in between. The grammar methods share that lexer and hand
 * over by position: a method leaves it on the first token it has not consumed, and its caller goes
 * on from there. A syntax error unwinds the whole descent as an empty exception, with its text
 * kept in FLastError.
 */
#include "scripteditor/SimplePasParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/QRLStream.h"

namespace scriptedit {

TSimplePasParser::~TSimplePasParser() = default;

bool TSimplePasParser::Run(const String& AUnitName, vcl::TStream* ASourceStream) {
  // The platform's default ANSI code page, in which script files are stored.
  constexpr vcl::Integer kScriptFileCodePage = 1250;
  if (!ASourceStream) {
    String text;
    {  // the file is closed before the text is parsed
      qrl::TQvFileStream file(AUnitName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
      text = qrl::QRLStream::ReadString(&file, kScriptFileCodePage);
    }
    return Run(text);
  }
  // A last odd byte is half a character: it is left in the stream where its size is known.
  const vcl::Int64 left = vcl::StreamRemaining(*ASourceStream);
  // With 7 bytes left, 6 are read and give 3 characters. A negative count means the size is
  // unknown; the stream is then read to its end, and the halving below drops an odd byte.
  const vcl::TBytes bytes = vcl::ReadStreamUpTo(*ASourceStream, left >= 0 ? left - left % 2 : INT64_MAX);
  String text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return Run(text);
}

bool TSimplePasParser::Run(StringView AText) {
  FLastError.clear();
  FInInterface = false;
  // A syntax error unwinds past the decrement in Routine, so the depth left by a failed run has to
  // be cleared here.
  FRoutineDepth = 0;
  FLexer = std::make_unique<TPasLexer>(AText);
  bool ok = true;
  try {
    // Next announces only tokens it moves to, so the first token, on which the new lexer already
    // stands, is announced here.
    TokenAdvanced();
    Goal();
  } catch (const ESyntax&) {
    ok = false;
    // The lexer still exists while the handler runs; it is released only afterwards.
    if (OnMessage) OnMessage(this, FLastError);
  }
  FLexer.reset();
  return ok;
}

// The walk advances only through here, so that TokenAdvanced hears every token; calling the
// lexer's own Next from a grammar method would hide one from the subclass.
void TSimplePasParser::Next() {
  FLexer->Next();
  TokenAdvanced();
}

// A missing semicolon at the end of the text gives "';' expected found 'end of text'".
void TSimplePasParser::Expected(StringView AWhat) {
  String found = FLexer->Kind() == tkEof ? String(u"end of text") : String(FLexer->Token());
  Fail(u"'" + String(AWhat) + u"' expected found '" + found + u"'");
}

void TSimplePasParser::Fail(StringView AMessage) {
  FLastError = AMessage;
  throw ESyntax{};
}

void TSimplePasParser::Expect(StringView AUpper) {
  if (!FLexer->Is(AUpper)) Expected(AUpper);
  Next();
}

bool TSimplePasParser::IsIdent() const { return FLexer->Kind() == tkIdentifier; }

void TSimplePasParser::Goal() {
  auto& lx = *FLexer;
  if (lx.Is(u"PROGRAM") || lx.Is(u"UNIT") || lx.Is(u"LIBRARY")) {
    SkipTo({u";"});
    Next();
  }
  while (lx.Kind() != tkEof) {
    if (lx.Is(u"USES")) {
      UsesClause();
    } else if (lx.Is(u"INTERFACE")) {
      FInInterface = true;
      Next();
    } else if (lx.Is(u"IMPLEMENTATION")) {
      // Stopping here still counts as success: Run returns true and the rest of the text stays
      // unchecked.
      if (!WantImplementation()) return;
      FInInterface = false;
      Next();
    } else if (lx.Is(u"BEGIN") || lx.Is(u"INITIALIZATION")) {
      CompoundStatement();
      if (lx.Kind() != tkEof) Next();
    } else if (!DeclarationItem()) {
      // At the top level an unknown token is stepped over, not refused; this also takes the dot
      // after the final "end".
      Next();
    }
  }
}

// For "uses A.B in 'b.pas', C;" UsesItem is called on A and on C; the rest of the dotted name and
// the file after "in" are passed without a rule.
void TSimplePasParser::UsesClause() {
  Next();
  for (;;) {
    if (!IsIdent() && FLexer->Kind() != tkString) Expected(u"identifier");
    UsesItem();
    Next();
    while (FLexer->Is(u".")) {  // a dotted unit name: only its first part names the module
      Next();
      Next();
    }
    if (FLexer->Is(u"IN")) {
      Next();
      Next();
    }
    if (!FLexer->Is(u",")) break;
    Next();
  }
  Expect(u";");
}

// Returns false without moving the lexer, which leaves the decision to the caller: Goal skips the
// token, Block treats it as an error.
bool TSimplePasParser::DeclarationItem() {
  auto& lx = *FLexer;
  if (lx.Is(u"VAR")) {
    VarSection();
  } else if (lx.Is(u"CONST")) {
    ConstSection();
  } else if (lx.Is(u"TYPE")) {
    TypeSection();
  } else if (lx.Is(u"PROCEDURE") || lx.Is(u"FUNCTION") || lx.Is(u"CONSTRUCTOR") || lx.Is(u"DESTRUCTOR")) {
    Routine(false, false);
  } else if (lx.Is(u"CLASS")) {
    Next();
    Routine(false, true);
  } else if (lx.Is(u"USES")) {
    UsesClause();
  } else {
    return false;
  }
  return true;
}

// For "a, b: Integer = 5;" the calls are VarName(true) on a, VarName(false) on b, TypeName on
// Integer, then VarDeclDone. By then the semicolon has been consumed, so VarDeclDone finds the
// lexer on the token after the declaration.
void TSimplePasParser::VarSection() {
  Next();
  while (IsIdent()) {
    VarName(true);
    Next();
    while (FLexer->Is(u",")) {
      Next();
      if (!IsIdent()) Expected(u"identifier");
      VarName(false);
      Next();
    }
    Expect(u":");
    TypeReference();
    if (FLexer->Is(u"=")) SkipTo({u";"});
    Expect(u";");
    VarDeclDone();
  }
}

void TSimplePasParser::ConstSection() {
  Next();
  while (IsIdent()) {
    ConstName();
    Next();
    if (FLexer->Is(u":")) {
      Next();
      TypeReference();
    }
    Expect(u"=");
    ConstValue();
    SkipTo({u";"});
    Expect(u";");
    ConstDeclDone();
  }
}

void TSimplePasParser::TypeSection() {
  auto& lx = *FLexer;
  Next();
  while (IsIdent()) {
    TypeDeclName();
    Next();
    Expect(u"=");
    // "type" and "packed" are passed first, so TypeKind hears the token that tells the kind of
    // type.
    if (lx.Is(u"TYPE")) Next();
    if (lx.Is(u"PACKED")) Next();
    TypeKind();
    if (lx.Is(u"(")) {
      Next();
      while (IsIdent()) {
        EnumIdentifier();
        Next();
        if (lx.Is(u"=")) SkipTo({u",", u")"});
        if (!lx.Is(u",")) break;
        Next();
      }
      Expect(u")");
    } else if (lx.Is(u"CLASS") || lx.Is(u"INTERFACE")) {
      Next();
      if (lx.Is(u"OF")) {
        // "class of TFoo" and the forward declaration "class;" have no body, so no class rule is
        // called for them.
        SkipTo({u";"});
      } else if (!lx.Is(u";")) {
        ClassBody();
      }
    } else if (lx.Is(u"PROCEDURE") || lx.Is(u"FUNCTION")) {
      // Semicolons between the parameters of a procedural type lie inside brackets, where SkipTo
      // does not stop, so this reaches the one that ends the declaration.
      SkipTo({u";"});
    } else {
      TypeReference();
    }
    Expect(u";");
    TypeDeclDone();
  }
}

void TSimplePasParser::TypeReference() {
  auto& lx = *FLexer;
  if (lx.Kind() == tkEof) Expected(u"type");
  TypeName();
  if (lx.Is(u"RECORD")) {
    // Passing "record" first keeps it out of SkipTo's depth count, so that the record's own "end"
    // is met at depth 0 and stops the skip.
    Next();
    SkipTo({u"END"});
    Next();
    return;
  }
  // The words are property specifiers: in "Count: Integer read FCount" the type ends at "read".
  // The closing bracket ends the type of a last parameter.
  SkipTo({u";", u")", u"=", u"READ", u"WRITE", u"DEFAULT", u"STORED", u"INDEX"});
}

// Moves to the first of AStops outside brackets and record/class blocks (or to the end of the text,
// which is an error).
void TSimplePasParser::SkipTo(std::initializer_list<StringView> AStops) {
  auto& lx = *FLexer;
  int depth = 0;
  for (;;) {
    if (lx.Kind() == tkEof) Expected(*AStops.begin());
    // Stops are tested before the depth changes, so a closing bracket or "end" can itself be a
    // stop at depth 0. A string constant is never one, whatever its text.
    if (depth == 0 && lx.Kind() != tkString) {
      for (auto s : AStops)
        if (lx.UpperToken() == s) return;
    }
    if (lx.Kind() == tkSymbol && (lx.Is(u"(") || lx.Is(u"["))) ++depth;
    else if (lx.Kind() == tkSymbol && (lx.Is(u")") || lx.Is(u"]")) && depth > 0) --depth;
    else if (lx.Is(u"RECORD") || lx.Is(u"CASE") || lx.Is(u"BEGIN") || lx.Is(u"TRY")) ++depth;
    else if (lx.Is(u"END") && depth > 0) --depth;
    Next();
  }
}

void TSimplePasParser::ClassBody() {
  auto& lx = *FLexer;
  // The lexer has already moved past the "class" or "interface" keyword when this rule is called.
  ClassBodyStart();
  if (lx.Is(u"(")) {
    Next();
    while (IsIdent()) {
      ClassAncestor();
      Next();
      while (lx.Is(u".")) {
        Next();
        Next();
      }
      if (!lx.Is(u",")) break;
      Next();
    }
    Expect(u")");
    if (lx.Is(u";")) {  // class(TBase); declares no members
      ClassBodyEnd();
      return;
    }
  }
  bool classMember = false;
  while (!lx.Is(u"END")) {
    if (lx.Kind() == tkEof) Expected(u"end");
    const String& u = lx.UpperToken();
    if (u == u"PRIVATE") ClassVisibility(viPrivate), Next();
    else if (u == u"PROTECTED") ClassVisibility(viProtected), Next();
    else if (u == u"PUBLIC") ClassVisibility(viPublic), Next();
    else if (u == u"PUBLISHED") ClassVisibility(viPublished), Next();
    else if (u == u"AUTOMATED") ClassVisibility(viAutomated), Next();
    else if (u == u"STRICT") Next();
    else if (u == u"CLASS") {
      classMember = true;
      Next();
      // Skips the reset at the foot of the loop, so the flag lasts for exactly the next member, as
      // in "class function Make".
      continue;
    } else if (u == u"PROCEDURE" || u == u"FUNCTION" || u == u"CONSTRUCTOR" || u == u"DESTRUCTOR") {
      Routine(true, classMember);
      ClassMemberDone();
    } else if (u == u"PROPERTY") {
      Next();
      if (!IsIdent()) Expected(u"identifier");
      PropertyName();
      Next();
      if (lx.Is(u"[")) SkipTo({u"]"}), Next();
      if (lx.Is(u":")) {
        Next();
        TypeReference();
      }
      SkipTo({u";"});
      Next();
      // A "default" after the property's semicolon still belongs to it, so it is passed before the
      // member is reported as done.
      if (lx.Is(u"DEFAULT")) SkipTo({u";"}), Next();
      ClassMemberDone();
    } else if (u == u"VAR" || u == u"CONST" || u == u"TYPE") {
      Next();
    } else if (IsIdent()) {  // fields
      // Fields have no rule of their own; a subclass sees them only through TokenAdvanced.
      SkipTo({u";"});
      Next();
    } else {
      Next();
    }
    classMember = false;
  }
  ClassBodyEnd();
  Next();
}

void TSimplePasParser::Routine(bool AInClass, bool AClassMethod) {
  auto& lx = *FLexer;
  const String& u = lx.UpperToken();
  const TRoutineKind kind = u == u"FUNCTION"      ? rkFunction
                            : u == u"CONSTRUCTOR" ? rkConstructor
                            : u == u"DESTRUCTOR"  ? rkDestructor
                                                  : rkProcedure;
  if (!(u == u"FUNCTION" || u == u"PROCEDURE" || u == u"CONSTRUCTOR" || u == u"DESTRUCTOR")) Expected(u"procedure");
  RoutineHeading(kind, AClassMethod);
  Next();
  if (!IsIdent()) Expected(u"identifier");
  // A qualified name (TFoo.Bar): the rule hears its last part.
  for (;;) {
    // Looks one token ahead on a copy of the lexer, so TokenAdvanced hears nothing of it. For
    // TFoo.Bar the probe finds the dot, the walk moves on to Bar, and RoutineName is called there.
    TPasLexer probe = lx;
    probe.Next();
    if (!probe.Is(u".")) break;
    Next();
    Next();
    if (!IsIdent()) Expected(u"identifier");
  }
  RoutineName();
  Next();
  if (lx.Is(u"(")) FormalParameters();
  if (lx.Is(u":")) {
    Next();
    TypeReference();
  }
  bool external = false;
  // Each turn takes a semicolon and then one directive, as in "procedure P; stdcall; forward;".
  // The first token that is no directive ends the loop and is left for the body or the next
  // declaration.
  while (lx.Is(u";")) {
    Next();
    static constexpr StringView kDirectives[] = {u"FORWARD",  u"EXTERNAL", u"VIRTUAL",  u"OVERRIDE", u"ABSTRACT",
                                                 u"OVERLOAD", u"STDCALL",  u"REGISTER", u"CDECL",    u"DYNAMIC",
                                                 u"REINTRODUCE", u"INLINE", u"STATIC",  u"SAFECALL", u"PASCAL"};
    bool directive = false;
    for (auto d : kDirectives) directive = directive || lx.UpperToken() == d;
    if (!directive || lx.Kind() != tkIdentifier) break;
    if (lx.Is(u"FORWARD") || lx.Is(u"EXTERNAL")) external = true;
    SkipTo({u";"});
  }
  // Headings in a class or an interface section, and those marked forward or external, stand
  // alone; reading a block after them would swallow the next declaration.
  const bool body = !AInClass && !FInInterface && !external;
  RoutineHeadingDone(body);
  if (!body) return;
  // A routine's block holds further routines, read by this rule again: a text nested deeper than
  // any script could be is refused before the nesting uses up the stack.
  constexpr int kMaxRoutineDepth = 200;
  // 200 bodies may be open at once; the 201st ends the parse, after its RoutineHeadingDone(true)
  // has been called.
  if (FRoutineDepth >= kMaxRoutineDepth) Fail(u"Nesting too deep");
  ++FRoutineDepth;
  Block();
  --FRoutineDepth;
}

// For "(var A, B: Integer; C: String = 'x')" FormalParamName gets true for A, false for B and true
// for C. The modifier and the default value reach no rule but TokenAdvanced, and "()" goes
// straight to FormalParamsDone.
void TSimplePasParser::FormalParameters() {
  auto& lx = *FLexer;
  Next();
  while (!lx.Is(u")")) {
    if (lx.Is(u"VAR") || lx.Is(u"CONST") || lx.UpperToken() == u"OUT") Next();
    if (!IsIdent()) Expected(u"identifier");
    FormalParamName(true);
    Next();
    while (lx.Is(u",")) {
      Next();
      if (!IsIdent()) Expected(u"identifier");
      FormalParamName(false);
      Next();
    }
    if (lx.Is(u":")) {
      Next();
      TypeReference();
    }
    if (lx.Is(u"=")) SkipTo({u";", u")"});
    if (lx.Is(u";")) Next();
    else if (!lx.Is(u")")) Expected(u")");
  }
  Next();
  FormalParamsDone();
}

void TSimplePasParser::Block() {
  auto& lx = *FLexer;
  while (!lx.Is(u"BEGIN")) {
    if (lx.Kind() == tkEof) Expected(u"begin");
    if (!DeclarationItem()) Expected(u"begin");
  }
  CompoundStatement();
  // Called before the lexer moves, so the rule can still read the position of the closing "end".
  RoutineBodyEnd();
  Next();
  if (lx.Is(u";")) Next();
}

// From "begin" (or "initialization") to the "end" that closes it; the lexer stays on that end.
void TSimplePasParser::CompoundStatement() {
  auto& lx = *FLexer;
  int depth = 0;
  for (;;) {
    if (lx.Kind() == tkEof) Expected(u"end");
    // Callers enter on "begin" or "initialization", so the depth is 1 before any "end" is counted.
    // "begin begin end; end" runs 1, 2, 1, 0 and returns on the second "end".
    if (lx.Is(u"BEGIN") || lx.Is(u"CASE") || lx.Is(u"TRY") || lx.Is(u"ASM") || lx.Is(u"INITIALIZATION")) {
      ++depth;
    } else if (lx.Is(u"END")) {
      if (--depth == 0) return;
    }
    Next();
  }
}

}  // namespace scriptedit
