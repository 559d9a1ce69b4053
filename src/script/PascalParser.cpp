/*
 * Compiles PascalScript text into the statements, variables, types and routines of a TfsScript by
 * recursive descent. The text is tokenized whole, then units, declarations and the main block are
 * read in order. Items enter the current scope as they are met, so later text can refer to them.
 * Names become designators or, inside records and arrays, paths; expressions are collected as a
 * flat run of operands and operators that is made into a tree at the end. Errors travel as
 * TParseError up to the two public entry points, which translate them for their callers.
 */
#include "script/PascalParser.h"

#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "runtime/QvScriptingContext.h"
#include "script/PascalLexer.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptDesignators.h"
#include "script/ScriptExceptions.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptStatements.h"
#include "script/ScriptTypes.h"

namespace script {

namespace {

/// Nesting of statements and operands deeper than this is refused (the parser and the evaluator
/// recurse over it).
constexpr int kMaxDepth = 200;
/// Operators in one expression beyond this are refused (the tree is evaluated recursively).
constexpr int kMaxOperators = 1000;

// ParseArguments recognizes a parameter that packs its arguments by comparing type names with this
// text, so the places that produce the type must use the same constant.
const char16_t kArrayOfConst[] = u"array of const";

/// Values one structured variable may hold.
constexpr vcl::Int64 kMaxStructValues = vcl::Int64(1) << 20;

/// Values all the structured variables of a program may hold together.
constexpr vcl::Int64 kMaxDeclaredValues = vcl::Int64(1) << 22;

/// A type as the parser sees it: the value type and, for records and arrays, the structure.
struct TTypeInfo {
  // Records carry fvtArray here just as arrays do; Struct tells them apart. Struct is null for
  // plain types, for "array of const" and for the array types of native declarations.
  TfsTypeRec Rec;
  TfsStructType* Struct = nullptr;
};

/// A compile error at a token.
struct TParseError {
  vcl::String Message;
  vcl::Integer Line;
  vcl::Integer Col;
};

// A Char is held as a text of one character, so the two types mix in assignments, indexing and
// loop bounds.
bool IsTextType(TfsVarType AT) { return AT == fvtString || AT == fvtChar; }

/// Whether a value of type ASource may be stored in (or passed as) ATarget.
bool AssignCompatible(TfsVarType ATarget, TfsVarType ASource) {
  // A Variant or unknown type passes on either side because the real type is not known while
  // compiling. The other rules need not work both ways: an Int may go into a Float, a Float not
  // into an Int. Records and arrays are only matched as fvtArray here; StructFits compares their
  // structure.
  if (ATarget == fvtVariant || ASource == fvtVariant || ATarget == fvtUnknown || ASource == fvtUnknown) return true;
  switch (ATarget) {
    case fvtInt: case fvtInt64: return ASource == fvtInt || ASource == fvtInt64 || ASource == fvtEnum;
    case fvtFloat: return ASource == fvtInt || ASource == fvtInt64 || ASource == fvtFloat;
    case fvtString: case fvtChar: return IsTextType(ASource);
    case fvtBool: return ASource == fvtBool;
    case fvtEnum: return ASource == fvtEnum || ASource == fvtInt;
    // The class names are not compared, so an object of one class passes for another at this
    // point.
    case fvtClass: return ASource == fvtClass || ASource == fvtInt64;
    case fvtArray: return ASource == fvtArray;
    default: return true;
  }
}

// The units of one compile, by upper-case name: those being parsed (a unit met again among them
// uses itself) and those parsed already (met again, they are there: two units may use a third).
struct TUnitWork {
  std::set<vcl::String> InProgress;
  std::set<vcl::String> Loaded;
};

class TParser {
 public:
  // A used unit gets a parser of its own, with fresh tokens and counters but the same script.
  // AUnits is held by reference and shared by the nested parsers, so it must outlive them.
  TParser(TfsScript* AScript, const vcl::String& AUnit, TUnitWork& AUnits)
      : FMain(AScript), FScript(AScript), FUnit(AUnit), FUnits(AUnits) {}

  // Serves the main text and used units alike. The heading, the uses clause and the main block are
  // all optional, so a unit may hold declarations alone or close with "end.". The statements of a
  // used unit go into the same script, ahead of those of the program that uses it, because the
  // uses clause is parsed first.
  void ParseProgram(const vcl::String& AText) {
    Load(AText);
    if (IsKeyword(u"PROGRAM") || IsKeyword(u"UNIT")) {
      Next();
      ExpectIdent();
      Expect(u";");
    }
    if (IsKeyword(u"USES")) ParseUses();
    ParseDeclarations();
    if (IsKeyword(u"BEGIN")) {
      Next();
      ParseStatementList(FScript->Statement(), {u"END"});
      Expect(u"END");
      Expect(u".");
    } else if (IsKeyword(u"END")) {
      Next();
      Expect(u".");
    } else if (Cur().Kind != TTokenKind::End) {
      Fail(u"'BEGIN' expected");
    }
    if (Cur().Kind != TTokenKind::End) Fail(u"Unexpected text after the end of the program");
  }

  TfsMethodSyntax ParseMethodSyntax(const vcl::String& AText) {
    Load(AText);
    // Set before any type is read, so that ParseType sends "array of T" to ParseTypeRef and the
    // declaration adds no structured type to the script.
    FNoStructs = true;
    TfsMethodSyntax m;
    if (IsKeyword(u"FUNCTION")) m.IsFunc = true;
    else if (!IsKeyword(u"PROCEDURE") && !IsKeyword(u"CONSTRUCTOR")) Fail(u"'PROCEDURE' or 'FUNCTION' expected");
    bool isConstructor = IsKeyword(u"CONSTRUCTOR");
    Next();
    m.Name = ExpectIdent();
    if (IsSymbol(u"(")) ParseParams([&](TfsMethodSyntax::TParam AP) { m.Params.push_back(std::move(AP)); });
    if (m.IsFunc) {
      Expect(u":");
      m.Result = ParseTypeRef();
    } else if (isConstructor) {
      m.IsFunc = true;
      // A constructor's heading names no result type, yet it counts as a function, so code that
      // reads the syntax sees a routine that gives a value.
      m.Result = {fvtConstructor, u"Constructor"};
    }
    if (IsSymbol(u";")) Next();
    if (Cur().Kind != TTokenKind::End) Fail(u"Unexpected text after the declaration");
    return m;
  }

 private:
  // ---- tokens ----

  void Load(const vcl::String& AText) {
    try {
      FTokens = TPascalLexer::Tokenize(AText);
    } catch (const EScriptSyntaxError& e) {
      // Turned into the parser's own error type, so that a bad token and a bad construct reach the
      // entry points in the same form.
      throw TParseError{e.Message(), e.Line, e.Col};
    }
    FPos = 0;
  }
  // The token list ends with an End token, Next stops on it and Peek is clamped to it, so after
  // Load the current token can be read without a bounds check.
  const TToken& Cur() const { return FTokens[FPos]; }
  const TToken& Peek(size_t AN = 1) const { return FTokens[std::min(FPos + AN, FTokens.size() - 1)]; }
  void Next() {
    if (FPos + 1 < FTokens.size()) ++FPos;
  }
  vcl::String PosText(const TToken& AT) const {
    return vcl::IntToStr(AT.Line) + u":" + vcl::IntToStr(AT.Col);
  }
  vcl::String CurPos() const { return PosText(Cur()); }
  [[noreturn]] void Fail(const vcl::String& AMessage) const { throw TParseError{AMessage, Cur().Line, Cur().Col}; }
  // APos has the "line:col" form that PosText writes, which is also how expressions report a
  // position. A part that is not a number is replaced by that of the current token.
  [[noreturn]] void FailAt(const vcl::String& AMessage, const vcl::String& APos) const {
    auto colon = APos.find(u':');
    throw TParseError{AMessage, vcl::StrToIntDef(APos.substr(0, colon), Cur().Line),
                      vcl::StrToIntDef(APos.substr(colon + 1), Cur().Col)};
  }
  // Compares with the upper-cased name, so AWord must be given in upper case while the script may
  // use any letter case.
  bool IsKeyword(const char16_t* AWord) const { return Cur().Kind == TTokenKind::Ident && Cur().Upper == AWord; }
  bool IsSymbol(const char16_t* ASym) const { return Cur().Kind == TTokenKind::Symbol && Cur().Text == ASym; }
  static vcl::String ExpectedText(const char16_t* AWhat) {
    vcl::String text = u"'";
    text += AWhat;
    text += u"' expected";
    return text;
  }
  void Expect(const char16_t* AWhat) {
    bool ok = IsSymbol(AWhat) || IsKeyword(AWhat);
    if (!ok) Fail(ExpectedText(AWhat));
    Next();
  }
  vcl::String ExpectIdent() {
    if (Cur().Kind != TTokenKind::Ident || IsReserved(Cur().Upper)) Fail(u"Identifier expected");
    vcl::String name = Cur().Text;
    Next();
    return name;
  }
  /// A list of identifiers separated by commas, each with the token where it stands.
  std::vector<std::pair<vcl::String, TToken>> ExpectIdentList() {
    std::vector<std::pair<vcl::String, TToken>> names;
    for (;;) {
      // The token is copied before ExpectIdent moves on, so that a later complaint about one name
      // in the list points at that name.
      TToken at = Cur();
      names.push_back({ExpectIdent(), at});
      if (!IsSymbol(u",")) break;
      Next();
    }
    return names;
  }
  static bool IsReserved(const vcl::String& AUpper) {
    // Words missing here, such as RECORD, ON, BREAK or TRUE, are special only where the grammar
    // looks for them and pass as names elsewhere. The loops in ParseDeclarations go on while the
    // next word is not in this set, so a word that starts a section or a block has to be listed.
    static const std::set<vcl::String> kWords = {
        u"AND",   u"ARRAY",  u"BEGIN",  u"CASE",      u"CONST", u"DIV",     u"DO",        u"DOWNTO",
        u"ELSE",  u"END",    u"EXCEPT", u"FINALLY",   u"FOR",   u"FUNCTION", u"IF",       u"IN",
        u"IS",    u"MOD",    u"NOT",    u"OF",        u"OR",    u"PROCEDURE", u"PROGRAM", u"RAISE",  u"REPEAT",
        u"SET",   u"SHL",    u"SHR",    u"THEN",      u"TO",    u"TRY",     u"TYPE",      u"UNTIL",
        u"USES",  u"VAR",    u"WHILE",  u"WITH",      u"XOR"};
    return kWords.count(AUpper) != 0;
  }

  // Held as a local by the recursive parse methods, so leaving by a return or by an exception
  // gives the level back. Types, routines, statements, designators and expressions share one
  // count: "((1))" takes one level for the expression and three for its operands.
  struct TDepth {
    explicit TDepth(TParser& AParser) : p(AParser) {
      // The thread's stack may hold less than the limit (a script compiled from deep inside a run).
      if (++p.FDepth > kMaxDepth || qrl::StackLow()) p.Fail(u"Nesting too deep");
    }
    ~TDepth() { --p.FDepth; }
    TParser& p;
  };

  // ---- declarations ----

  void ParseUses() {
    Next();
    for (;;) {
      vcl::String name = ExpectIdent();
      const vcl::String upper = vcl::UpperCase(name);
      if (FUnits.InProgress.count(upper)) Fail(u"Unit '" + name + u"' uses itself");
      if (!FUnits.Loaded.count(upper)) {
        // A used unit is parsed inside this one: a chain of units the thread's stack cannot hold ends here.
        if (qrl::StackLow()) Fail(u"Nesting too deep");
        vcl::String text;
        if (!FMain->AskUnit(name, text) || text.empty()) Fail(u"Unit '" + name + u"' not found");
        // Entered before the nested parse: when used units A and B name each other, B's uses
        // clause finds A here and fails instead of recursing. After the parse the name moves to
        // Loaded, so a unit that two others use is parsed once.
        FUnits.InProgress.insert(upper);
        TParser unit(FMain, name, FUnits);
        unit.ParseProgram(text);
        FUnits.InProgress.erase(upper);
        FUnits.Loaded.insert(upper);
      }
      if (IsSymbol(u",")) {
        Next();
        continue;
      }
      Expect(u";");
      return;
    }
  }

  // Sections may come in any order and repeat. The first token that starts none of them is left
  // for the caller, which decides whether a BEGIN has to follow.
  void ParseDeclarations() {
    for (;;) {
      if (IsKeyword(u"VAR")) {
        Next();
        // A section needs at least one declaration and goes on while a plain name follows: "var a:
        // Integer; b: Char;" is one section with two declarations.
        do ParseVarDecl(); while (Cur().Kind == TTokenKind::Ident && !IsReserved(Cur().Upper));
      } else if (IsKeyword(u"CONST")) {
        Next();
        do ParseConstDecl(); while (Cur().Kind == TTokenKind::Ident && !IsReserved(Cur().Upper));
      } else if (IsKeyword(u"TYPE")) {
        Next();
        do ParseTypeDecl(); while (Cur().Kind == TTokenKind::Ident && !IsReserved(Cur().Upper));
      } else if (IsKeyword(u"PROCEDURE") || IsKeyword(u"FUNCTION")) {
        ParseRoutine();
      } else {
        return;
      }
    }
  }

  /// The value of a constant expression, evaluated while compiling; a failure is a compile error at
  /// AAt.
  static vcl::Variant ConstValue(TfsCustomExpression& AExpr, const TToken& AAt) {
    try {
      return AExpr.GetValue();
    } catch (const vcl::Exception& e) {
      vcl::String m = e.Message();
      // Only the part of the message before the first carriage return is kept. Without one, find
      // gives npos and substr keeps the whole message.
      throw TParseError{m.substr(0, m.find(u'\r')), AAt.Line, AAt.Col};
    }
  }

  void CheckNew(const vcl::String& AName, const TToken& AAt) {
    // Asks FindLocal and not Find, so a routine may declare a name that an outer scope already
    // has.
    if (FScript->FindLocal(AName)) throw TParseError{u"Identifier redeclared: '" + AName + u"'", AAt.Line, AAt.Col};
  }

  // The caller has to add the result to a scope or own it. A structured variable keeps its type in
  // RefItem, where StructOf-based code can reach it, and starts with the zero value that the type
  // supplies.
  TfsCustomVariable* NewVariable(const vcl::String& AName, const TfsTypeRec& AType, TfsStructType* AStruct = nullptr) {
    if (AStruct) {
      auto* sv = new TfsVariable(AName, fvtArray, AType.TypeName);
      sv->SetRefItem(AStruct);
      sv->Value() = AStruct->Zero();
      return sv;
    }
    TfsCustomVariable* v = AType.Typ == fvtString ? new TfsStringVariable(AName, AType.Typ, AType.TypeName)
                                                  : new TfsVariable(AName, AType.Typ, AType.TypeName);
    v->SetOnGetVarValue(FMain->OnGetVarValue);
    // A variable starts as the zero of its type.
    switch (AType.Typ) {
      case fvtInt: case fvtInt64: case fvtFloat: case fvtBool: case fvtString:
        v->SetValue(vcl::Unassigned());
        break;
      // The zero of a Char is one character with code 0, not an empty text, so the value keeps its
      // length of one.
      case fvtChar: v->SetValue(vcl::Variant(vcl::String(1, u'\0'))); break;
      case fvtEnum: v->SetValue(vcl::Variant(0)); break;
      default: break;
    }
    return v;
  }

  void ParseVarDecl() {
    std::vector<std::pair<vcl::String, TToken>> names = ExpectIdentList();
    Expect(u":");
    TTypeInfo info = ParseType();
    TfsTypeRec type = info.Rec;
    std::unique_ptr<TfsCustomExpression> init;
    TToken initAt = Cur();
    if (IsSymbol(u"=")) {
      if (info.Struct) Fail(u"Records and arrays take no initial value");
      Next();
      initAt = Cur();
      // The names are added only after the whole declaration has been read, so an initial value
      // cannot refer to the variable it belongs to.
      init = ParseExpression();
    }
    Expect(u";");
    for (auto& [name, at] : names) {
      CheckNew(name, at);
      // Each name counts in full and locals of routines count too. Four variables of 1048576
      // values reach the limit of 4194304 exactly and pass; one value more is refused.
      if (info.Struct && (FDeclaredValues += info.Struct->Size()) > kMaxDeclaredValues)
        throw TParseError{u"Variables too large", at.Line, at.Col};
      TfsCustomVariable* v = NewVariable(name, type, info.Struct);
      v->SetSourcePos(PosText(at));
      v->SetSourceUnit(FUnit);
      FScript->Add(name, v);
      if (init) {
        if (!AssignCompatible(type.Typ, init->Typ())) throw TParseError{u"Incompatible types", at.Line, at.Col};
        // Evaluated once for each name: "a, b: Integer = 2 + 3" computes 5 twice and stores it in
        // each variable.
        vcl::Variant value = ConstValue(*init, initAt);
        try {
          v->SetValue(value);
        } catch (const vcl::Exception& e) {
          throw TParseError{e.Message(), initAt.Line, initAt.Col};
        }
      }
    }
  }

  void ParseConstDecl() {
    TToken at = Cur();
    vcl::String name = ExpectIdent();
    TfsTypeRec type{fvtVariant, vcl::String()};
    bool typed = false;
    if (IsSymbol(u":")) {
      Next();
      TToken typeAt = Cur();
      TTypeInfo info = ParseType();
      if (info.Struct) throw TParseError{u"Records and arrays cannot be constants", typeAt.Line, typeAt.Col};
      type = info.Rec;
      typed = true;
    }
    Expect(u"=");
    TToken valueAt = Cur();
    std::unique_ptr<TfsCustomExpression> value = ParseExpression();
    Expect(u";");
    CheckNew(name, at);
    // Without a written type the constant takes that of its expression; with one, the value must
    // fit the written type.
    if (!typed) type = {value->Typ(), value->TypeName()};
    else if (!AssignCompatible(type.Typ, value->Typ())) throw TParseError{u"Incompatible types", at.Line, at.Col};
    vcl::Variant constant = ConstValue(*value, valueAt);
    // Held in a unique_ptr because SetValue may throw before the scope has received the variable.
    std::unique_ptr<TfsCustomVariable> v(NewVariable(name, type));
    try {
      v->SetValue(constant);
    } catch (const vcl::Exception& e) {
      throw TParseError{e.Message(), valueAt.Line, valueAt.Col};
    }
    // Only an untyped constant is read-only. A typed one stays assignable, like an initialized
    // variable.
    v->SetIsReadOnly(!typed);
    v->SetSourcePos(PosText(at));
    v->SetSourceUnit(FUnit);
    FScript->Add(name, v.release());
  }

  void ParseTypeDecl() {
    TToken at = Cur();
    vcl::String name = ExpectIdent();
    Expect(u"=");
    CheckNew(name, at);
    if (IsSymbol(u"(")) {
      Next();
      // DeclareEnum takes the elements as one comma-separated text, so "(Red, Green)" is collected
      // as "Red,Green". Each element is checked against the scope first, so that a clash is
      // reported at the element and not at the type.
      vcl::String names;
      for (;;) {
        TToken elemAt = Cur();
        vcl::String elem = ExpectIdent();
        CheckNew(elem, elemAt);
        if (!names.empty()) names += u",";
        names += elem;
        if (!IsSymbol(u",")) break;
        Next();
      }
      Expect(u")");
      Expect(u";");
      try {
        FScript->DeclareEnum(name, names);
      } catch (const vcl::Exception& e) {
        throw TParseError{e.Message(), at.Line, at.Col};
      }
      return;
    }
    if (IsKeyword(u"PACKED")) Next();
    if (IsKeyword(u"RECORD") || IsKeyword(u"ARRAY")) {
      // ParseType adds the structure to the scope under this name itself, so a record or array
      // with a structure needs no further declaration here.
      TTypeInfo st = ParseType(name);
      Expect(u";");
      if (!st.Struct) {
        // "array of const": a name for the parameter type of native routines.
        FScript->DeclareType(name, st.Rec.Typ)->SetTypeName(st.Rec.TypeName);
      }
      return;
    }
    TTypeInfo info = ParseType();
    TfsTypeRec t = info.Rec;
    Expect(u";");
    // An alias is an item of its own that points at the structure through RefItem, which is null
    // for plain types. ParseType follows that pointer, so both names lead to the very same
    // structure.
    TfsCustomVariable* alias = FScript->DeclareType(name, t.Typ);
    alias->SetTypeName(t.TypeName);
    alias->SetRefItem(info.Struct);
  }

  /// A record or array type made by the declaration; named AName, or an inner name when AName is empty.
  TfsStructType* NewStruct(const vcl::String& AName, TfsStructType::TKind AKind, const vcl::String& ADisplay) {
    // No identifier can contain "#", so a generated name such as "type#1" cannot clash with one
    // written in the script. Such inner types are reached by pointer, not by name.
    vcl::String name = AName.empty() ? u"type#" + vcl::IntToStr(++FTypeCount) : AName;
    auto* st = new TfsStructType(name, AName.empty() ? ADisplay : AName, AKind);
    st->SetSourceUnit(FUnit);
    FScript->Add(name, st);
    return st;
  }

  /// A record or array type from the current token (RECORD or ARRAY), named AName when not empty.
  TTypeInfo ParseType(const vcl::String& AName) {
    TDepth depth(*this);
    TToken at = Cur();
    TfsStructType* st = nullptr;
    if (IsKeyword(u"RECORD")) {
      Next();
      // The record enters the scope before its fields are read, so a field can mention it: "TNode
      // = record Sub: array of TNode; end" finds TNode while TNode is still being built.
      st = NewStruct(AName, TfsStructType::skRecord, u"record");
      while (!IsKeyword(u"END")) {
        if (IsKeyword(u"CASE")) Fail(u"Variant parts of records are not supported");
        std::vector<std::pair<vcl::String, TToken>> names = ExpectIdentList();
        Expect(u":");
        TToken typeAt = Cur();
        TTypeInfo t = ParseType();
        if (Holds(t.Struct, st)) throw TParseError{u"A record cannot hold itself", typeAt.Line, typeAt.Col};
        for (auto& [n, fieldAt] : names) {
          // Fields are added one at a time, so this also catches a name repeated within one list,
          // as in "x, x: Integer".
          if (st->FieldIndex(n) >= 0) throw TParseError{u"Duplicate field: '" + n + u"'", fieldAt.Line, fieldAt.Col};
          st->AddField({n, t.Rec, t.Struct});
        }
        // The semicolon after the last field may be left out before END.
        if (IsSymbol(u";")) Next();
        else if (!IsKeyword(u"END")) Fail(u"';' expected");
      }
      Next();
    } else {
      Next();  // ARRAY
      if (IsSymbol(u"[")) {
        Next();
        std::vector<std::pair<vcl::Integer, vcl::Integer>> dims;
        for (;;) {
          TToken boundAt = Cur();
          std::unique_ptr<TfsCustomExpression> lo = ParseOrdinal();
          Expect(u"..");
          std::unique_ptr<TfsCustomExpression> hi = ParseOrdinal();
          vcl::Variant lv = ConstValue(*lo, boundAt), hv = ConstValue(*hi, boundAt);
          // A null lower bound counts as 0 and a null upper bound as -1, so two null bounds form
          // the range 0..-1, which the next test refuses.
          vcl::Int64 low = vcl::VarIsNull(lv) ? 0 : lv.AsInt64(), high = vcl::VarIsNull(hv) ? -1 : hv.AsInt64();
          // Bounds must fit an Integer before the narrowing below. The difference is one less than
          // the number of elements, so 1..1048576, with a difference of 1048575, is the longest
          // range from 1.
          if (high < low || high - low >= kMaxStructValues || low < INT32_MIN || high > INT32_MAX)
            throw TParseError{u"Array bounds out of range", at.Line, at.Col};
          dims.push_back({static_cast<vcl::Integer>(low), static_cast<vcl::Integer>(high)});
          if (!IsSymbol(u",")) break;
          Next();
        }
        Expect(u"]");
        Expect(u"OF");
        TTypeInfo elem = ParseType();
        // Built from the last dimension outward: "array[1..2, 0..3] of Char" first makes an
        // array[0..3] of Char, then an array[1..2] of that. Only the outermost, at k == 0, gets
        // the declared name; the others get generated names.
        for (size_t k = dims.size(); k-- > 0;) {
          vcl::String display = u"array[" + vcl::IntToStr(dims[k].first) + u".." + vcl::IntToStr(dims[k].second) +
                                u"] of " + elem.Rec.TypeName;
          TfsStructType* a = NewStruct(k == 0 ? AName : vcl::String(), TfsStructType::skStaticArray, display);
          a->SetBounds(dims[k].first, dims[k].second);
          a->SetElement(elem.Rec, elem.Struct);
          elem = {{fvtArray, a->TypeName()}, a};
        }
        st = elem.Struct;
      } else {
        Expect(u"OF");
        if (IsKeyword(u"CONST")) {
          Next();
          // Returns without a structure, so it skips the size test below, which needs one.
          return {{fvtArray, kArrayOfConst}, nullptr};
        }
        TTypeInfo elem = ParseType();
        st = NewStruct(AName, TfsStructType::skDynArray, u"array of " + elem.Rec.TypeName);
        st->SetElement(elem.Rec, elem.Struct);
      }
    }
    // The test on each dimension does not limit their product: [0..1999, 0..1999] passes it twice
    // but has 4000000 elements, and is refused here.
    if (st->Size() > kMaxStructValues) throw TParseError{u"Array bounds out of range", at.Line, at.Col};
    return {{fvtArray, st->TypeName()}, st};
  }

  /// Whether a value of type AType holds a value of type ARecord in place (not through a dynamic array).
  static bool Holds(const TfsStructType* AType, const TfsStructType* ARecord) {
    // A type that contained itself in place would have no finite size. Inside a record TNode, a
    // field of type array[0..1] of TNode is found through the element type and refused, while
    // "array of TNode" ends the search here and is allowed.
    if (!AType || AType->Kind() == TfsStructType::skDynArray) return false;
    if (AType == ARecord) return true;
    if (AType->IsArray()) return Holds(AType->ElementStruct(), ARecord);
    for (const TfsStructType::TField& f : AType->Fields())
      if (Holds(f.Struct, ARecord)) return true;
    return false;
  }

  /// A type: a name, a record or array type, "set of" an ordinal range or type.
  TTypeInfo ParseType() {
    if (IsKeyword(u"PACKED")) Next();
    if (IsKeyword(u"RECORD") || IsKeyword(u"ARRAY")) {
      if (FNoStructs) {
        // A native routine's declaration: "array of T" is an array of Variants.
        TfsTypeRec r = ParseTypeRef();
        return {r, nullptr};
      }
      return ParseType(vcl::String());
    }
    if (Cur().Kind == TTokenKind::Ident && !IsReserved(Cur().Upper)) {
      // Structured types are looked up before ParseTypeRef, which returns only the type name and
      // kind and would lose the structure.
      TfsCustomVariable* item = FScript->Find(Cur().Text);
      auto* st = dynamic_cast<TfsStructType*>(item);
      // The exact class matters. A variable of a record type also keeps its structure in RefItem,
      // but it is of a derived class and must not pass for a type name.
      if (!st && item && typeid(*item) == typeid(TfsCustomVariable)) st = dynamic_cast<TfsStructType*>(item->RefItem());
      if (st) {
        Next();
        return {{fvtArray, st->TypeName()}, st};
      }
    }
    return {ParseTypeRef(), nullptr};
  }

  /// A type: a name, "set of" an ordinal range or type, "array of const" (for native routines).
  TfsTypeRec ParseTypeRef() {
    if (IsKeyword(u"SET")) {
      Next();
      Expect(u"OF");
      if (IsSymbol(u"(")) Fail(u"Type name expected");
      // The element type or range is only checked for form: elements are ordinals 0..31.
      if (Cur().Kind == TTokenKind::Ident && FScript->FindType(Cur().Text) != fvtUnknown && !IsSymbol(u"..") &&
          !(Peek().Kind == TTokenKind::Symbol && Peek().Text == u"..")) {
        Next();
      } else {
        // Both bounds are parsed and dropped, so "set of 0..7" gives the same type as a set of a
        // named type. A type name followed by ".." also comes here, since it then begins a range.
        ParseExpression();
        Expect(u"..");
        ParseExpression();
      }
      return {fvtEnum, u"set"};
    }
    if (IsKeyword(u"ARRAY")) {
      Next();
      if (IsSymbol(u"[")) Fail(u"Arrays with bounds are not parameters of native routines");
      Expect(u"OF");
      if (IsKeyword(u"CONST")) {
        Next();
        return {fvtArray, kArrayOfConst};
      }
      TfsTypeRec elem = ParseTypeRef();
      return {fvtArray, u"array of " + elem.TypeName};
    }
    TToken at = Cur();
    vcl::String name = ExpectIdent();
    TfsVarType t = FScript->FindType(name);
    if (t == fvtUnknown) throw TParseError{u"Unknown type: '" + name + u"'", at.Line, at.Col};
    if (TfsCustomVariable* item = FScript->Find(name)) {
      // For enumerations and classes the item's own type name is used, so an alias leads to the
      // type it stands for. Other types keep the name as the script wrote it.
      if (t == fvtEnum || t == fvtClass) return {t, item->TypeName()};
    }
    return {t, name};
  }

  // Calls AOnParam once for each name after its whole group has been read: "a, b: Integer = 1"
  // gives two parameters with the same type and default. Storing them is left to the callback,
  // which lets native declarations and script routines share this method. A group without a type
  // is Variant.
  template <class Fn>
  void ParseParams(Fn&& AOnParam) {
    Expect(u"(");
    if (IsSymbol(u")")) {
      Next();
      return;
    }
    bool sawOptional = false;
    for (;;) {
      bool isVar = false;
      if (IsKeyword(u"VAR") || IsKeyword(u"OUT")) {
        isVar = true;
        Next();
      } else if (IsKeyword(u"CONST")) {
        Next();
      }
      std::vector<vcl::String> names;
      for (auto& entry : ExpectIdentList()) names.push_back(std::move(entry.first));
      TfsTypeRec type{fvtVariant, u"Variant"};
      TfsStructType* st = nullptr;
      if (IsSymbol(u":")) {
        Next();
        // "array of T" written in the parameter list is an open array: any array of T, bounds from 0.
        bool open = IsKeyword(u"ARRAY") && Peek().Kind == TTokenKind::Ident && Peek().Upper == u"OF";
        TTypeInfo info = ParseType();
        type = info.Rec;
        st = info.Struct;
        // Only a structure created by this very parameter is marked. A named array type is shared
        // with its other uses and must not become open because of one routine.
        if (open && st) st->SetOpen(true);
      }
      bool optional = false;
      vcl::Variant def = vcl::Null();
      if (IsSymbol(u"=")) {
        if (st) Fail(u"Records and arrays take no default value");
        Next();
        TToken defAt = Cur();
        std::unique_ptr<TfsCustomExpression> e = ParseExpression();
        if (!AssignCompatible(type.Typ, e->Typ())) Fail(u"Incompatible types");
        def = ConstValue(*e, defAt);
        optional = true;
        // From here on each later parameter needs a default too. Arguments are matched by position
        // and ParseArguments fills in the missing ones at the end, so a required parameter after
        // an optional one could not be served.
        sawOptional = true;
      } else if (sawOptional) {
        Fail(u"Default value required");
      }
      for (const vcl::String& n : names) AOnParam(TfsMethodSyntax::TParam{n, type, isVar, optional, def, st});
      if (IsSymbol(u";")) {
        Next();
        continue;
      }
      Expect(u")");
      return;
    }
  }

  void ParseRoutine() {
    TDepth depth(*this);
    bool isFunc = IsKeyword(u"FUNCTION");
    Next();
    TToken at = Cur();
    vcl::String name = ExpectIdent();
    CheckNew(name, at);
    std::vector<TfsMethodSyntax::TParam> params;
    if (IsSymbol(u"(")) ParseParams([&](TfsMethodSyntax::TParam AP) { params.push_back(std::move(AP)); });
    TfsTypeRec result{fvtVariant, vcl::String()};
    TfsStructType* resultStruct = nullptr;
    if (isFunc) {
      Expect(u":");
      TTypeInfo info = ParseType();
      result = info.Rec;
      resultStruct = info.Struct;
    }
    Expect(u";");
    auto* proc = new TfsProcVariable(name, result.Typ, result.TypeName, FScript, isFunc);
    if (resultStruct) proc->RefItem()->SetRefItem(resultStruct);
    proc->SetSourcePos(PosText(at));
    proc->SetSourceUnit(FUnit);
    // Added to the outer scope before the body is parsed, so the body can call the routine itself.
    FScript->Add(name, proc);
    for (auto& p : params) {
      // Parameters belong to the routine's own scope, so that scope is searched. A parameter may
      // share its name with something outside the routine, but not with another parameter.
      if (proc->Prog()->FindLocal(p.Name)) throw TParseError{u"Identifier redeclared: '" + p.Name + u"'", at.Line, at.Col};
      auto* item = new TfsParamItem(p.Name, p.Type.Typ, p.Type.TypeName, p.IsOptional, p.IsVar);
      item->SetDefValue(p.DefValue);
      item->SetRefItem(p.Struct);
      proc->AddParam(item);
    }
    TfsScript* outer = FScript;
    // Until the restore at the end, declarations, statements and nested routines go into the
    // routine's scope. A parse error abandons the whole parser, so that path needs no restore.
    // Declarations come before statements, so no loop, with statement or except part of the outer
    // code is open at this point.
    FScript = proc->Prog();
    ParseDeclarations();
    TToken beginAt = Cur();
    Expect(u"BEGIN");
    // Structured locals and result start as the zero of their type on every call; open arrays
    // see their elements from 0.
    auto init = std::make_unique<TfsInitStmt>(FScript, FUnit, PosText(beginAt));
    for (vcl::Integer i = 0; i < FScript->Count(); ++i) {
      TfsCustomVariable* v = FScript->Items(i);
      // The exact class test keeps parameters out, since their values come from the caller and
      // must not be reset. Variables made for with statements appear only while the body is
      // parsed, after this loop, and get their values from the with statement itself.
      TfsStructType* st = typeid(*v) == typeid(TfsVariable) ? StructOf(v) : nullptr;
      if (st) init->AddZero(v, st);
      if (auto* param = dynamic_cast<TfsParamItem*>(v); param && StructOf(param) && StructOf(param)->IsOpen())
        init->AddZeroBased(param);
    }
    // Goes in ahead of the body so that it runs first on each call. A routine with nothing to
    // prepare gets no such statement.
    if (!init->Empty()) FScript->Statement()->Add(init.release());
    ParseStatementList(FScript->Statement(), {u"END"});
    Expect(u"END");
    Expect(u";");
    FScript = outer;
  }

  // ---- statements ----

  void ParseStatementList(TfsStatement* AInto, std::initializer_list<const char16_t*> AEnds) {
    // Stops in front of the end word without consuming it, so a caller with several possible end
    // words can see which one it was, as TRY does with EXCEPT and FINALLY. An empty list is
    // accepted, and the last statement needs no semicolon. If the text runs out, the first word of
    // AEnds is named as expected.
    for (;;) {
      bool atEnd = false;
      for (const char16_t* e : AEnds)
        if (IsKeyword(e)) atEnd = true;
      if (atEnd) return;
      if (Cur().Kind == TTokenKind::End) Fail(ExpectedText(*AEnds.begin()));
      ParseStatement(AInto);
      if (IsSymbol(u";")) {
        Next();
        continue;
      }
      for (const char16_t* e : AEnds)
        if (IsKeyword(e)) return;
      Fail(u"';' expected");
    }
  }

  // Creates a statement in the current scope, appends it to AInto and registers its position as a
  // code line. Appending happens at once, so the order of calls is the order of execution:
  // ParseWith relies on this to place its assignments before the body. Handlers, case branches and
  // the initialization of routines are created directly and register no line.
  template <class T, class... A>
  T* NewStmt(TfsStatement* AInto, const TToken& AAt, A&&... AArgs) {
    auto* s = new T(FScript, FUnit, PosText(AAt), std::forward<A>(AArgs)...);
    AInto->Add(s);
    FScript->AddCodeLine(FUnit, PosText(AAt));
    return s;
  }

  std::unique_ptr<TfsCustomExpression> ParseCondition() {
    TToken at = Cur();
    std::unique_ptr<TfsCustomExpression> e = ParseExpression();
    // A Variant or unknown type is let through because its value is known only at run time.
    if (e->Typ() != fvtBool && e->Typ() != fvtVariant && e->Typ() != fvtUnknown)
      throw TParseError{u"Boolean expression expected", at.Line, at.Col};
    return e;
  }

  void ParseStatement(TfsStatement* AInto) {
    TDepth depth(*this);
    TToken at = Cur();
    // None of these tokens is consumed. They belong to the list or compound statement around this
    // one, which checks them itself.
    if (IsSymbol(u";") || IsKeyword(u"END") || IsKeyword(u"UNTIL") || IsKeyword(u"EXCEPT") || IsKeyword(u"FINALLY") ||
        IsKeyword(u"ELSE"))
      return;  // the empty statement
    if (IsKeyword(u"BEGIN")) {
      Next();
      // A block creates no statement of its own: its contents go straight into AInto, so the body
      // of an IF or a loop holds them directly.
      ParseStatementList(AInto, {u"END"});
      Expect(u"END");
    } else if (IsKeyword(u"IF")) {
      Next();
      auto* s = NewStmt<TfsIfStmt>(AInto, at);
      s->SetCondition(ParseCondition().release());
      Expect(u"THEN");
      ParseStatement(s);
      // The statement just parsed has already taken any ELSE that follows it, so with nested IFs
      // an ELSE belongs to the nearest one.
      if (IsKeyword(u"ELSE")) {
        Next();
        ParseStatement(s->ElseStmt());
      }
    } else if (IsKeyword(u"WHILE")) {
      Next();
      auto* s = NewStmt<TfsWhileStmt>(AInto, at);
      s->SetCondition(ParseCondition().release());
      Expect(u"DO");
      ++FLoops;
      ParseStatement(s);
      --FLoops;
    } else if (IsKeyword(u"REPEAT")) {
      Next();
      auto* s = NewStmt<TfsRepeatStmt>(AInto, at);
      ++FLoops;
      ParseStatementList(s, {u"UNTIL"});
      --FLoops;
      Expect(u"UNTIL");
      s->SetCondition(ParseCondition().release(), false);
    } else if (IsKeyword(u"FOR")) {
      ParseFor(AInto, at);
    } else if (IsKeyword(u"CASE")) {
      ParseCase(AInto, at);
    } else if (IsKeyword(u"TRY")) {
      Next();
      auto* s = NewStmt<TfsTryStmt>(AInto, at);
      ParseStatementList(s, {u"EXCEPT", u"FINALLY"});
      s->SetIsExcept(IsKeyword(u"EXCEPT"));
      bool isExcept = IsKeyword(u"EXCEPT");
      Next();
      // Pushed only after the try part has been parsed, so a bare RAISE in the try part refers to
      // an outer except part, if there is one. FINALLY is not recorded and does not allow a bare
      // RAISE by itself.
      if (isExcept) FExceptParts.push_back(s);
      if (isExcept && IsKeyword(u"ON"))
        ParseHandlers(s);
      else
        ParseStatementList(s->ExceptStmt(), {u"END"});
      if (isExcept) FExceptParts.pop_back();
      Expect(u"END");
    } else if (IsKeyword(u"RAISE")) {
      Next();
      // Any token that can end a statement means that no object was given. The bare form is tied
      // to the innermost except part being parsed and is refused when there is none.
      if (IsSymbol(u";") || IsKeyword(u"END") || IsKeyword(u"ELSE") || IsKeyword(u"UNTIL") || IsKeyword(u"EXCEPT") ||
          IsKeyword(u"FINALLY") || Cur().Kind == TTokenKind::End) {
        if (FExceptParts.empty()) FailAt(u"RAISE outside an except part", PosText(at));
        NewStmt<TfsRaiseStmt>(AInto, at, FExceptParts.back());
      } else {
        TToken objectAt = Cur();
        std::unique_ptr<TfsCustomExpression> object = ParseExpression();
        bool ok = object->Typ() == fvtVariant || (object->Typ() == fvtClass && IsExceptionClass(FScript, object->TypeName()));
        if (!ok) throw TParseError{u"Exception object expected", objectAt.Line, objectAt.Col};
        NewStmt<TfsRaiseObjectStmt>(AInto, at)->SetObject(object.release());
      }
    } else if (IsKeyword(u"SETLENGTH") && !FScript->Find(u"SetLength")) {
      // Reached only while no item named SetLength can be found. A script or host that declares
      // one gets an ordinary call instead.
      ParseSetLength(AInto, at);
    } else if (IsKeyword(u"BREAK")) {
      Next();
      if (FLoops == 0) FailAt(u"BREAK outside a loop", PosText(at));
      NewStmt<TfsBreakStmt>(AInto, at);
    } else if (IsKeyword(u"CONTINUE")) {
      Next();
      if (FLoops == 0) FailAt(u"CONTINUE outside a loop", PosText(at));
      NewStmt<TfsContinueStmt>(AInto, at);
    } else if (IsKeyword(u"EXIT")) {
      Next();
      NewStmt<TfsExitStmt>(AInto, at);
    } else if (IsKeyword(u"WITH")) {
      ParseWith(AInto, at);
    } else {
      ParseSimpleStatement(AInto, at);
    }
  }

  /// "on [E:] EClass do statement; ... [else statements]" of an except part.
  void ParseHandlers(TfsTryStmt* ATry) {
    while (IsKeyword(u"ON")) {
      TToken at = Cur();
      Next();
      vcl::String varName;
      TToken varAt = Cur();
      // One token of lookahead tells "on E: EError do" from "on EError do", since both begin with
      // a name.
      if (Peek().Kind == TTokenKind::Symbol && Peek().Text == u":") {
        varName = ExpectIdent();
        Next();
      }
      TToken classAt = Cur();
      vcl::String className = ExpectIdent();
      TfsClassVariable* cls = FScript->FindClass(className);
      if (!cls || !IsExceptionClass(FScript, cls->TypeName()))
        throw TParseError{u"Exception class expected: '" + className + u"'", classAt.Line, classAt.Col};
      Expect(u"DO");
      TfsVariable* var = nullptr;
      if (!varName.empty()) {
        var = new TfsVariable(varName, fvtClass, cls->TypeName());
        var->SetSourcePos(PosText(varAt));
        var->SetSourceUnit(FUnit);
      }
      auto* h = new TfsOnHandler(FScript, FUnit, PosText(at), cls->TypeName(), var);
      ATry->Handlers()->Add(h);
      // The name is visible in its handler only.
      if (var) FScript->Add(varName, var);
      {
        // Takes the name out of the scope on an exception as well as on normal exit, so a later
        // handler of the same TRY can use the same variable name again.
        vcl::TScopeExit hide([&] {
          if (var) FScript->Remove(var);
        });
        ParseStatement(h);
      }
      if (IsSymbol(u";")) Next();
      else if (!IsKeyword(u"ELSE") && !IsKeyword(u"END")) Fail(u"';' expected");
    }
    if (IsKeyword(u"ELSE")) {
      Next();
      // "else end" leaves the list of statements empty, so this flag is what tells an empty ELSE
      // part from none at all.
      ATry->SetHasElse(true);
      ParseStatementList(ATry->ExceptStmt(), {u"END"});
    }
  }

  /// SetLength(array, length, ...) of a dynamic array, SetLength(text, length).
  void ParseSetLength(TfsStatement* AInto, const TToken& AAt) {
    Next();
    Expect(u"(");
    TToken targetAt = Cur();
    if (Cur().Kind != TTokenKind::Ident || IsReserved(Cur().Upper)) Fail(u"Variable required");
    std::unique_ptr<TfsDesignator> target = ParseDesignator();
    if (target->IsReadOnly()) throw TParseError{u"Variable required", targetAt.Line, targetAt.Col};
    TfsStructType* st = StructOfDesignator(target.get());
    // A target with a structure has to be a dynamic array; one without has to be a text. Records
    // and arrays with fixed bounds are refused.
    if (st ? st->Kind() != TfsStructType::skDynArray : !IsTextType(target->Typ()))
      throw TParseError{u"Dynamic array or text expected", targetAt.Line, targetAt.Col};
    std::vector<std::unique_ptr<TfsCustomExpression>> lengths;
    TfsStructType* level = st;
    while (IsSymbol(u",")) {
      Next();
      // Each length after the first goes one array level deeper. For an "array of array of
      // Integer" two lengths pass; the third fails because level is null after the inner array. A
      // text has no level, so it takes one length only. The first length needs no test here, since
      // the target has been checked above.
      if (lengths.size() > 0 && (!level || level->Kind() != TfsStructType::skDynArray)) Fail(u"Too many lengths");
      lengths.push_back(ParseOrdinal());
      level = level ? level->ElementStruct() : nullptr;
    }
    if (lengths.empty()) Fail(u"',' expected");
    Expect(u")");
    auto* s = NewStmt<TfsSetLengthStmt>(AInto, AAt);
    std::vector<TfsCustomExpression*> raw;
    // Ownership passes to the statement through plain pointers, so the release waits until
    // everything has been parsed and checked.
    for (auto& e : lengths) raw.push_back(e.release());
    s->SetParts(target.release(), std::move(raw), st);
  }

  /// The record or array type a designator arrives at; null for others.
  static TfsStructType* StructOfDesignator(TfsDesignator* AD) {
    // A path knows the type it ends at. Any other designator is judged by the item of its last
    // step, so a function that returns a record gives the type of that record.
    if (auto* path = dynamic_cast<TfsPathDesignator*>(AD)) return path->ResultStruct();
    if (AD->Count() == 0) return nullptr;
    return StructOf(AD->Step(AD->Count() - 1)->Ref());
  }

  /// The record or array type of an expression's value; null for others.
  static TfsStructType* StructOfExpression(TfsCustomExpression* AE) {
    // Only an expression whose root is a designator has a structure; one whose root is an operator
    // or a constant gives null.
    if (auto* node = dynamic_cast<TfsDesignatorNode*>(AE->Root())) return StructOfDesignator(node->Designator());
    return nullptr;
  }

  /// Whether AE may be stored in a place of ATarget's type and structure (AOpen: an open array parameter).
  static bool StructFits(TfsVarType ATargetTyp, TfsStructType* ATarget, TfsCustomExpression* AE) {
    TfsStructType* source = StructOfExpression(AE);
    if (!ATarget && !source) return true;
    if (ATargetTyp == fvtVariant || ATargetTyp == fvtUnknown || AE->Typ() == fvtVariant || AE->Typ() == fvtUnknown)
      return true;
    // A target known only as an array, such as a native routine's parameter, takes any array but
    // no record. When the target has a structure, StructAssignable decides, with looser matching
    // requested for open arrays.
    if (!ATarget) return source->IsArray() && ATargetTyp == fvtArray;
    return StructAssignable(ATarget, source, ATarget->IsOpen());
  }

  void ParseSimpleStatement(TfsStatement* AInto, const TToken& AAt) {
    if (Cur().Kind != TTokenKind::Ident || IsReserved(Cur().Upper)) Fail(u"Statement expected");
    std::unique_ptr<TfsDesignator> d = ParseDesignator();
    // Zero means no assignment, a blank means plain ":=", and the other characters are the
    // operator of a compound assignment.
    char op = 0;
    if (IsSymbol(u":=")) op = ' ';
    else if (IsSymbol(u"+=")) op = '+';
    else if (IsSymbol(u"-=")) op = '-';
    else if (IsSymbol(u"*=")) op = '*';
    else if (IsSymbol(u"/=")) op = '/';
    if (op) {
      TToken opAt = Cur();
      Next();
      if (d->IsReadOnly()) FailAt(u"Cannot assign to a read-only item", PosText(AAt));
      std::unique_ptr<TfsCustomExpression> e = ParseExpression();
      // Three conditions have to hold: matching types, matching structures, and no compound
      // operator on a record or array, since "+=" and the like have no meaning there.
      if (!AssignCompatible(d->Typ(), e->Typ()) || !StructFits(d->Typ(), StructOfDesignator(d.get()), e.get()) ||
          (op != ' ' && StructOfDesignator(d.get())))
        throw TParseError{u"Incompatible types", opAt.Line, opAt.Col};
      auto* s = NewStmt<TfsAssignmentStmt>(AInto, AAt, op);
      if (op == ' ') {
        // Must run while d and e are still held here. A blank answer means that nothing was
        // folded; otherwise the first character of the answer becomes the statement's operator, as
        // if the script had written the compound form.
        vcl::String folded = e->Optimize(d.get());
        if (folded != u" ") s->SetOp(static_cast<char>(folded[0]));
      }
      s->SetParts(d.release(), e.release());
      s->Optimize();
      return;
    }
    // A call: the last step must run code.
    TfsCustomVariable* last = d->Step(d->Count() - 1)->Ref();
    // A name chain alone is a statement only when it ends in a routine or method. A lone "x;" gets
    // the message that ":=" is expected, placed at the token after the chain.
    if (!dynamic_cast<TfsProcVariable*>(last) && !dynamic_cast<TfsMethodHelper*>(last))
      FailAt(u"':=' expected", CurPos());
    auto* s = NewStmt<TfsCallStmt>(AInto, AAt);
    s->SetDesignator(d.release());
  }

  void ParseFor(TfsStatement* AInto, const TToken& AAt) {
    Next();
    TToken varAt = Cur();
    vcl::String name = ExpectIdent();
    TfsCustomVariable* v = FScript->Find(name);
    if (!v) throw TParseError{u"Undeclared identifier: '" + name + u"'", varAt.Line, varAt.Col};
    // Enumeration values are integers; a Char counts through its character codes.
    const TfsVarType vt = v->Typ();
    // The loop statement receives the variable item itself, not a designator, so a record field,
    // array element or property cannot serve as the counter.
    if (!dynamic_cast<TfsVariable*>(v) || v->IsReadOnly() ||
        (vt != fvtInt && vt != fvtInt64 && vt != fvtVariant && vt != fvtEnum && vt != fvtChar))
      throw TParseError{u"Ordinal variable expected", varAt.Line, varAt.Col};
    Expect(u":=");
    std::unique_ptr<TfsCustomExpression> from = vt == fvtChar ? ParseCharBound() : ParseOrdinal();
    bool down = IsKeyword(u"DOWNTO");
    if (!down && !IsKeyword(u"TO")) Fail(u"'TO' expected");
    Next();
    std::unique_ptr<TfsCustomExpression> to = vt == fvtChar ? ParseCharBound() : ParseOrdinal();
    Expect(u"DO");
    auto* s = NewStmt<TfsForStmt>(AInto, AAt);
    s->SetParts(v, from.release(), to.release(), down);
    // Raised only around the body, so the count tells how many loops enclose the current
    // statement, which BREAK and CONTINUE check.
    ++FLoops;
    ParseStatement(s);
    --FLoops;
  }

  /// A bound of a loop over a Char: a character (a one-character text at run time).
  std::unique_ptr<TfsCustomExpression> ParseCharBound() {
    TToken at = Cur();
    std::unique_ptr<TfsCustomExpression> e = ParseExpression();
    TfsVarType t = e->Typ();
    // A String passes as well as a Char, because its length cannot be told from its type.
    if (!IsTextType(t) && t != fvtVariant && t != fvtUnknown) throw TParseError{u"Incompatible types", at.Line, at.Col};
    return e;
  }

  std::unique_ptr<TfsCustomExpression> ParseOrdinal() {
    TToken at = Cur();
    std::unique_ptr<TfsCustomExpression> e = ParseExpression();
    TfsVarType t = e->Typ();
    // The shared test for array bounds, indexes, lengths and integer loop bounds. Float, Boolean
    // and text values are refused; Variant and unknown types pass because only the run can tell
    // what they hold.
    if (t != fvtInt && t != fvtInt64 && t != fvtEnum && t != fvtVariant && t != fvtUnknown)
      throw TParseError{u"Ordinal expression expected", at.Line, at.Col};
    return e;
  }

  void ParseCase(TfsStatement* AInto, const TToken& AAt) {
    Next();
    std::unique_ptr<TfsCustomExpression> selector = ParseExpression();
    Expect(u"OF");
    auto* s = NewStmt<TfsCaseStmt>(AInto, AAt);
    s->SetCondition(selector.release());
    while (!IsKeyword(u"ELSE") && !IsKeyword(u"END")) {
      TToken labelAt = Cur();
      // The labels of a branch are collected as a set in which a range takes three items: low,
      // null, high. "1, 5..7:" is stored as 1, 5, null, 7. ParseOperand writes ranges inside
      // brackets in the same way, so both must keep this layout.
      auto set = std::make_unique<TfsSetExpression>();
      for (;;) {
        set->AddItem(ParseExpression().release());
        if (IsSymbol(u"..")) {
          Next();
          set->AddItem(nullptr);
          set->AddItem(ParseExpression().release());
        }
        if (!IsSymbol(u",")) break;
        Next();
      }
      Expect(u":");
      auto* branch = new TfsCaseSelector(FScript, FUnit, PosText(labelAt), set.release());
      s->Add(branch);
      ParseStatement(branch);
      if (IsSymbol(u";")) Next();
      else if (!IsKeyword(u"ELSE") && !IsKeyword(u"END")) Fail(u"';' expected");
    }
    if (IsKeyword(u"ELSE")) {
      Next();
      // ELSE of a CASE takes a whole list of statements up to END, unlike the branches, which take
      // one statement each.
      ParseStatementList(s->ElseStmt(), {u"END"});
    }
    Expect(u"END");
  }

  void ParseWith(TfsStatement* AInto, const TToken& AAt) {
    Next();
    // Counts the scopes opened here so that they can all be closed after the body. Each entry is
    // open as soon as it has been read, so in "with a, b do" the name b may already be a member of
    // a.
    size_t pushed = 0;
    for (;;) {
      TToken at = Cur();
      std::unique_ptr<TfsDesignator> d = ParseDesignator();
      TfsStructType* st = StructOfDesignator(d.get());
      if (st && !st->IsArray()) {
        // A record: the names of its fields inside reach the record in place, through the path.
        auto* path = dynamic_cast<TfsPathDesignator*>(d.get());
        if (!path || !path->Root()) {
          // A record that is no variable (a function's result, a field of one) is evaluated once,
          // as the statement starts, into a variable of its own; inside, its fields are read-only.
          TfsCustomVariable* copy =
              NewVariable(u"with " + vcl::IntToStr(FWithCount++), {fvtArray, d->TypeName()}, st);
          FScript->Add(copy->Name(), copy);
          AssignHeld(AInto, at, copy, ExpressionOf(std::move(d)));
          auto over = std::make_unique<TfsPathDesignator>(FScript, copy, PosText(at));
          over->SetIsReadOnly(true);
          over->Finalize();
          d = std::move(over);
          path = static_cast<TfsPathDesignator*>(d.get());
        }
        // Its indexes are evaluated once, as the with statement starts, into variables of their own.
        std::vector<TfsCustomVariable*> held;
        // The callback makes a variable for an index and returns an expression that reads it, and
        // the original indexes come back in the result. After "with a[i] do", changing i in the
        // body therefore does not move to another element. The loop below pairs indexes[k] with
        // held[k], so both lists must be in the same order.
        std::vector<TfsCustomExpression*> indexes = path->ReplaceIndexes([&] {
          auto* v = new TfsVariable(u"with " + vcl::IntToStr(FWithCount++), fvtVariant, u"Variant");
          FScript->Add(v->Name(), v);
          held.push_back(v);
          return ReadOf(v, at).release();
        });
        for (size_t k = 0; k < indexes.size(); ++k)
          AssignHeld(AInto, at, held[k], std::unique_ptr<TfsCustomExpression>(indexes[k]));
        // The script takes the path over, so the release on the next line gives up only this
        // side's ownership. FWith keeps a plain pointer, and names in the body start from copies
        // of that path.
        FScript->Add(u"with " + vcl::IntToStr(FWithCount++), d.get());
        FWith.push_back({nullptr, static_cast<TfsPathDesignator*>(d.release()), st});
        ++pushed;
        if (!IsSymbol(u",")) break;
        Next();
        continue;
      }
      if (d->Typ() != fvtClass || !FScript->FindClass(d->TypeName()))
        throw TParseError{u"Object expected", at.Line, at.Col};
      auto* holder = new TfsVariable(u"with " + vcl::IntToStr(FWithCount++), fvtClass, d->TypeName());
      FScript->Add(holder->Name(), holder);
      auto* s = NewStmt<TfsWithStmt>(AInto, at);
      // The holder receives the object when the statement runs. Member names in the body then
      // start from the holder, so the object's expression is not repeated at each use.
      s->SetParts(d.release(), holder);
      FWith.push_back({holder, nullptr, nullptr});
      ++pushed;
      if (!IsSymbol(u",")) break;
      Next();
    }
    Expect(u"DO");
    // The body is added to AInto itself, right after the statements that fill the holders, and not
    // to a node of its own.
    ParseStatement(AInto);
    // Removes just the entries added here, so that enclosing with statements stay open.
    FWith.resize(FWith.size() - pushed);
    (void)AAt;
  }

  // ---- designators ----

  /// A name chain: a variable, routine, class or member, with arguments, members and characters.
  std::unique_ptr<TfsDesignator> ParseDesignator() {
    TDepth depth(*this);
    std::vector<std::unique_ptr<TfsDesignatorItem>> steps;
    TToken at = Cur();
    vcl::String name = ExpectIdent();
    TfsCustomVariable* item = nullptr;
    // Searched from the innermost with statement outward and before the script's scope, so the
    // member of an inner object or record hides an equal name further out.
    for (auto it = FWith.rbegin(); it != FWith.rend() && !item; ++it) {
      if (it->Record) {
        vcl::Integer field = it->Struct->FieldIndex(name);
        if (field < 0) continue;
        // Extends a copy of the stored path, because the original has to stay as it is for the
        // next field name in the body.
        auto path = std::make_unique<TfsPathDesignator>(FScript, *it->Record, PosText(at));
        path->AddField(field);
        const TfsStructType::TField& f = it->Struct->Fields()[static_cast<size_t>(field)];
        path->SetResult(f.Type, f.Struct);
        std::unique_ptr<TfsDesignator> d = ParsePath(std::move(path));
        if (!d) {
          // An object in the record followed by a member: the path is the first step.
          steps.push_back(std::make_unique<TfsDesignatorItem>(std::move(FPathOut), PosText(at)));
          return ParseSteps(std::move(steps));
        }
        return d;
      }
      TfsClassVariable* cls = FScript->FindClass(it->Holder->TypeName());
      if (TfsCustomVariable* member = cls ? cls->Find(name) : nullptr) {
        // The object that the with statement implies becomes the first step and the member the
        // second, as if "holder.member" had been written.
        steps.push_back(std::make_unique<TfsDesignatorItem>(it->Holder, PosText(at)));
        item = member;
      }
    }
    if (!item) item = FScript->Find(name);
    if (!item) throw TParseError{u"Undeclared identifier: '" + name + u"'", at.Line, at.Col};
    // An enumeration type, its elements and its variables all have the type fvtEnum; only for the
    // type itself is the item's name also its type name. For a type TColor, the item TColor is
    // refused as a value while its element Red passes. Class names are not caught here, because a
    // constructor call or a cast begins with one.
    bool enumType = item->Typ() == fvtEnum && vcl::SameText(item->Name(), item->TypeName());
    if (enumType || typeid(*item) == typeid(TfsCustomVariable) || dynamic_cast<TfsStructType*>(item))
      throw TParseError{u"Type name used as a value: '" + name + u"'", at.Line, at.Col};
    steps.push_back(MakeStep(item, at));
    return ParseSteps(std::move(steps));
  }

  /// Whether the item keeps its value in its stored Variant (a structured path reaches into it).
  static bool IsStorage(TfsCustomVariable* AItem) {
    // Compares exact classes, so a class derived from either one does not count. ParseSteps then
    // reaches such an item through a designator instead of entering its storage directly.
    return typeid(*AItem) == typeid(TfsVariable) || typeid(*AItem) == typeid(TfsParamItem);
  }

  /// The steps of a record or array path after APath: indexes, fields, a text's character. Gives
  /// the finished path, or null when an object's member follows (the path is then in FPathOut).
  std::unique_ptr<TfsDesignator> ParsePath(std::unique_ptr<TfsPathDesignator> APath) {
    // cur and st follow the type downward as steps are added; a null st means that a value without
    // structure has been reached and no index or field can follow.
    TfsTypeRec cur{APath->Typ(), APath->TypeName()};
    TfsStructType* st = APath->ResultStruct();
    for (;;) {
      if (IsSymbol(u"[") && st && st->IsArray()) {
        Next();
        for (;;) {
          // "a[1, 2]" means the same as "a[1][2]": each index goes one array level down. For an
          // array[1..2, 0..3] of Char both indexes are taken, cur ends at Char and st is null, so
          // a third one after a comma is refused.
          APath->AddIndex(ParseOrdinal().release());
          cur = st->Element();
          st = st->ElementStruct();
          if (!IsSymbol(u",")) break;
          if (!st || !st->IsArray()) Fail(u"Too many indexes");
          Next();
        }
        Expect(u"]");
      } else if (IsSymbol(u".") && st && !st->IsArray()) {
        Next();
        TToken fieldAt = Cur();
        vcl::String name = ExpectIdent();
        vcl::Integer field = st->FieldIndex(name);
        if (field < 0) throw TParseError{u"Undeclared identifier: '" + name + u"'", fieldAt.Line, fieldAt.Col};
        const TfsStructType::TField& f = st->Fields()[static_cast<size_t>(field)];
        APath->AddField(field);
        cur = f.Type;
        st = f.Struct;
      } else if (IsSymbol(u"[") && !st && IsTextType(cur.Typ)) {
        Next();
        APath->AddChar(ParseOrdinal().release());
        Expect(u"]");
        cur = {fvtChar, u"Char"};
        break;
      } else {
        break;
      }
      APath->SetResult(cur, st);
    }
    // Needed in addition to the call in the loop, because the branch for a text's character breaks
    // out before reaching that one.
    APath->SetResult(cur, st);
    APath->Finalize();
    // Members of an object are looked up through its class, not through a structure, so the path
    // stops here and goes back to the caller as the first step of an ordinary designator.
    if (!st && cur.Typ == fvtClass && (IsSymbol(u".") || IsSymbol(u"["))) {
      FPathOut = std::move(APath);
      return nullptr;
    }
    return APath;
  }

  /// The rest of a name chain after its first step (ASteps).
  std::unique_ptr<TfsDesignator> ParseSteps(std::vector<std::unique_ptr<TfsDesignatorItem>> ASteps) {
    std::vector<std::unique_ptr<TfsDesignatorItem>>& steps = ASteps;
    for (;;) {
      TfsCustomVariable* cur = steps.back()->Ref();
      // A structured value continues as a path. A stored variable or parameter in first place is
      // the path's root itself, even with nothing after it, so it can be assigned whole. Anything
      // else, such as a function's result, is first built into a designator whose value the path
      // then enters, and only when "[" or "." follows.
      if (TfsStructType* st = StructOf(cur);
          st && (IsSymbol(u"[") || IsSymbol(u".") || (steps.size() == 1 && IsStorage(cur)))) {
        std::unique_ptr<TfsPathDesignator> path;
        TToken at = Cur();
        if (steps.size() == 1 && IsStorage(cur)) {
          path = std::make_unique<TfsPathDesignator>(FScript, cur, steps[0]->SourcePos());
        } else {
          path = std::make_unique<TfsPathDesignator>(FScript, BuildDesignator(steps), PosText(at));
          path->SetResult({cur->Typ(), cur->TypeName()}, st);
        }
        steps.clear();
        std::unique_ptr<TfsDesignator> d = ParsePath(std::move(path));
        if (d) return d;
        // The chain starts again with the path as its only step, and the loop goes on with the
        // object's members.
        steps.push_back(std::make_unique<TfsDesignatorItem>(std::move(FPathOut), PosText(at)));
        continue;
      }
      if (IsSymbol(u".")) {
        Next();
        TToken memberAt = Cur();
        vcl::String member = ExpectIdent();
        // Records have been handled above, so only an object can have members here. For other
        // types cls is null and the member is reported as undeclared.
        TfsClassVariable* cls = cur->Typ() == fvtClass || cur->Typ() == fvtConstructor ? FScript->FindClass(cur->TypeName()) : nullptr;
        TfsCustomVariable* m = cls ? cls->Find(member) : nullptr;
        if (!m) throw TParseError{u"Undeclared identifier: '" + member + u"'", memberAt.Line, memberAt.Col};
        steps.push_back(MakeStep(m, memberAt));
      } else if (TfsMethodHelper* def = IsSymbol(u"[") && cur->Typ() == fvtClass ? DefaultProperty(cur->TypeName()) : nullptr) {
        TToken idxAt = Cur();
        // Brackets straight after an object are read as if the name of its default property stood
        // before them.
        auto step = std::make_unique<TfsDesignatorItem>(def, PosText(idxAt));
        ParseArguments(def, step.get(), idxAt, true);
        steps.push_back(std::move(step));
      } else if (auto* elements = IsSymbol(u"[") && dynamic_cast<TfsPropertyHelper*>(cur)
                                      ? dynamic_cast<TfsArrayHelper*>(cur->RefItem())
                                      : nullptr) {
        // An element of a property of array type.
        TToken idxAt = Cur();
        auto step = std::make_unique<TfsDesignatorItem>(elements, PosText(idxAt));
        ParseArguments(elements, step.get(), idxAt, true);
        steps.push_back(std::move(step));
      } else if (IsSymbol(u"[") && (IsTextType(cur->Typ()) || cur->Typ() == fvtVariant)) {
        TToken idxAt = Cur();
        Next();
        // The helper is made for this step and handed over to it, unlike steps for declared items,
        // which refer to something the script already holds.
        auto step = std::make_unique<TfsDesignatorItem>(std::make_unique<TfsStringCharHelper>(), PosText(idxAt));
        std::unique_ptr<TfsCustomExpression> index = ParseOrdinal();
        step->AddArg(index.release());
        Expect(u"]");
        steps.push_back(std::move(step));
      } else {
        break;
      }
    }
    return BuildDesignator(steps);
  }

  /// The default property of the class AClassName or of its nearest ancestor that has one; null.
  TfsMethodHelper* DefaultProperty(const vcl::String& AClassName) {
    TfsClassVariable* cls = FScript->FindClass(AClassName);
    // The guard ends the search after 1000 classes, so a circular chain of ancestors cannot hang
    // the compile.
    for (int guard = 0; cls && guard < 1000; ++guard) {
      if (cls->DefProperty()) return cls->DefProperty();
      if (cls->Ancestor().empty()) break;
      cls = FScript->FindClass(cls->Ancestor());
    }
    return nullptr;
  }

  /// The designator of the steps (taken over).
  std::unique_ptr<TfsDesignator> BuildDesignator(std::vector<std::unique_ptr<TfsDesignatorItem>>& ASteps) {
    // The shape decides the class: plain variables and string characters are read directly.
    TfsCustomVariable* first = ASteps[0]->Ref();
    std::unique_ptr<TfsDesignator> d;
    if (ASteps.size() == 1 && (dynamic_cast<TfsVariable*>(first) || dynamic_cast<TfsParamItem*>(first)))
      d = std::make_unique<TfsVariableDesignator>(FScript);
    else if (ASteps.size() == 2 && dynamic_cast<TfsStringVariable*>(first) &&
             dynamic_cast<TfsStringCharHelper*>(ASteps[1]->Ref()))
      d = std::make_unique<TfsStringDesignator>(FScript);
    else
      d = std::make_unique<TfsDesignator>(FScript);
    // The steps pass to the designator and the vector is emptied, so a caller may fill it again,
    // as ParseSteps does when an object's member follows a path. Finalize comes last because it
    // needs the complete chain.
    for (auto& s : ASteps) d->AddStep(s.release());
    ASteps.clear();
    d->Finalize();
    return d;
  }

  std::unique_ptr<TfsDesignatorItem> MakeStep(TfsCustomVariable* AItem, const TToken& AAt) {
    auto step = std::make_unique<TfsDesignatorItem>(AItem, PosText(AAt));
    bool isRoutine = dynamic_cast<TfsProcVariable*>(AItem) || dynamic_cast<TfsMethodHelper*>(AItem);
    auto* method = dynamic_cast<TfsMethodHelper*>(AItem);
    if (method && method->IndexMethod()) {
      // An indexed property: its indexes in brackets.
      if (!IsSymbol(u"[")) Fail(u"'[' expected");
      ParseArguments(AItem, step.get(), AAt, true);
    } else if (isRoutine) {
      ParseArguments(AItem, step.get(), AAt);
    } else if (dynamic_cast<TfsClassVariable*>(AItem) && IsSymbol(u"(")) {
      // A class name followed by parentheses takes exactly one expression, the value to be seen as
      // that class. The name alone gets no argument.
      Next();
      step->AddArg(ParseExpression().release());
      Expect(u")");
    }
    return step;
  }

  /// The arguments of a routine in parentheses (none without them), or of an indexed property in
  /// brackets (ABrackets).
  void ParseArguments(TfsCustomVariable* ARoutine, TfsDesignatorItem* AStep, const TToken& AAt, bool ABrackets = false) {
    // Reads the arguments, fills in defaults, checks count and types, and hands AStep one argument
    // for each parameter. The step therefore ends up with exactly nParams arguments whether or not
    // some were left out.
    vcl::Integer nParams = ARoutine->Count();
    bool packLast = nParams > 0 && ARoutine->GetParam(nParams - 1)->TypeName() == kArrayOfConst;
    std::vector<std::unique_ptr<TfsCustomExpression>> args;
    std::vector<TToken> argAt;
    const char16_t* open = ABrackets ? u"[" : u"(";
    const char16_t* close = ABrackets ? u"]" : u")";
    if (IsSymbol(open)) {
      Next();
      if (!IsSymbol(close)) {
        for (;;) {
          argAt.push_back(Cur());
          args.push_back(ParseExpression());
          if (!IsSymbol(u",")) break;
          Next();
        }
      }
      Expect(close);
    }
    if (packLast) {
      // The arguments from the last parameter on travel as one array.
      auto set = std::make_unique<TfsSetExpression>();
      // Each pass moves the argument at the last parameter's position into the set. With two
      // parameters and the call F(s, 1, 2), it runs twice, leaving s in args and 1 and 2 in the
      // set. With no extra arguments the set stays empty.
      while (static_cast<vcl::Integer>(args.size()) >= nParams) {
        set->AddItem(args[static_cast<size_t>(nParams - 1)].release());
        args.erase(args.begin() + (nParams - 1));
        argAt.erase(argAt.begin() + (nParams - 1));
      }
      auto pack = std::make_unique<TfsCustomExpression>(FScript);
      pack->AddSet(set.release());
      pack->Finalize();
      // Fills the gap before the packed argument with defaults, so that the pack lands exactly at
      // the position of the last parameter.
      while (static_cast<vcl::Integer>(args.size()) < nParams - 1) {
        if (!ARoutine->GetParam(static_cast<vcl::Integer>(args.size()))->IsOptional())
          throw TParseError{u"Not enough actual parameters", AAt.Line, AAt.Col};
        args.push_back(ConstExpression(ARoutine->GetParam(static_cast<vcl::Integer>(args.size()))->DefValue()));
        argAt.push_back(AAt);
      }
      args.push_back(std::move(pack));
      argAt.push_back(AAt);
    }
    if (static_cast<vcl::Integer>(args.size()) > nParams) throw TParseError{u"Too many actual parameters", AAt.Line, AAt.Col};
    for (vcl::Integer k = static_cast<vcl::Integer>(args.size()); k < nParams; ++k) {
      TfsParamItem* p = ARoutine->GetParam(k);
      if (!p->IsOptional()) throw TParseError{u"Not enough actual parameters", AAt.Line, AAt.Col};
      args.push_back(ConstExpression(p->DefValue()));
      argAt.push_back(AAt);
    }
    for (vcl::Integer k = 0; k < nParams; ++k) {
      TfsParamItem* p = ARoutine->GetParam(k);
      TfsCustomExpression* a = args[static_cast<size_t>(k)].get();
      const TToken& where = argAt[static_cast<size_t>(k)];
      // A VAR parameter needs a place to write to: the argument has to be a designator that is not
      // read-only, so "x + 1" or a constant is refused.
      if (p->IsVarParam() && (a->IsReadOnly() || !dynamic_cast<TfsDesignatorNode*>(a->Root())))
        throw TParseError{u"Variable required", where.Line, where.Col};
      // The packed argument is exempt, because it is a set assembled above and not a value of the
      // declared array type.
      if (!(packLast && k == nParams - 1) &&
          (!AssignCompatible(p->Typ(), a->Typ()) || !StructFits(p->Typ(), StructOf(p), a)))
        throw TParseError{u"Incompatible types", where.Line, where.Col};
      AStep->AddArg(args[static_cast<size_t>(k)].release());
    }
  }

  /// A designator of the variable AVar, at AAt.
  std::unique_ptr<TfsVariableDesignator> DesignatorOf(TfsCustomVariable* AVar, const TToken& AAt) {
    auto d = std::make_unique<TfsVariableDesignator>(FScript);
    d->AddStep(new TfsDesignatorItem(AVar, PosText(AAt)));
    d->Finalize();
    return d;
  }

  /// An expression reading ADesignator, which it owns.
  std::unique_ptr<TfsCustomExpression> ExpressionOf(std::unique_ptr<TfsDesignator> ADesignator) {
    auto e = std::make_unique<TfsCustomExpression>(FScript);
    e->AddDesignator(ADesignator.release());
    e->Finalize();
    return e;
  }

  /// An expression reading the variable AVar.
  std::unique_ptr<TfsCustomExpression> ReadOf(TfsCustomVariable* AVar, const TToken& AAt) {
    return ExpressionOf(DesignatorOf(AVar, AAt));
  }

  /// Appends to AInto, at AAt, the statement assigning AValue to AVar: a variable the parser holds
  /// a value in (a with statement's record or index, evaluated once as the statement starts).
  void AssignHeld(TfsStatement* AInto, const TToken& AAt, TfsCustomVariable* AVar,
                  std::unique_ptr<TfsCustomExpression> AValue) {
    auto* s = NewStmt<TfsAssignmentStmt>(AInto, AAt);
    s->SetParts(DesignatorOf(AVar, AAt).release(), AValue.release());
    s->Optimize();
  }

  std::unique_ptr<TfsCustomExpression> ConstExpression(const vcl::Variant& AValue) {
    // Each use gets an expression of its own, because the step that receives it takes ownership.
    auto e = std::make_unique<TfsCustomExpression>(FScript);
    e->AddConst(AValue);
    e->Finalize();
    return e;
  }

  // ---- expressions ----

  std::unique_ptr<TfsCustomExpression> ParseExpression() {
    TDepth depth(*this);
    auto e = std::make_unique<TfsCustomExpression>(FScript);
    // Marks the start of the expression's tokens. Its source text is rebuilt from them with single
    // blanks and quotes around texts, so "a+1" is recorded as "a + 1".
    size_t first = FPos;
    int operators = 0;
    ParseOperands(e.get(), operators);
    vcl::String source;
    for (size_t i = first; i < FPos; ++i) {
      if (!source.empty()) source += u" ";
      source += FTokens[i].Kind == TTokenKind::Text ? u"'" + FTokens[i].Text + u"'" : FTokens[i].Text;
    }
    e->SetSource(source);
    // Parsing applies no precedence: operands and operators were added in the order written, and
    // Finalize arranges them. It returns an empty text on success and otherwise the position of
    // the fault.
    vcl::String bad = e->Finalize();
    if (!bad.empty()) FailAt(e->ErrorMessage(), bad);
    return e;
  }

  // Looks at the current token without consuming it; null ends the expression. The result points
  // into the static tables and so stays valid after Next, and word operators come back in upper
  // case however the script wrote them.
  const char16_t* BinaryOperator() const {
    static const char16_t* const kSymbols[] = {u"+", u"-", u"*", u"/", u"=", u"<>", u"<", u">", u"<=", u">="};
    static const char16_t* const kWords[] = {u"DIV", u"MOD", u"AND", u"OR", u"XOR", u"SHL", u"SHR", u"IN", u"IS"};
    if (Cur().Kind == TTokenKind::Symbol) {
      for (const char16_t* s : kSymbols)
        if (Cur().Text == s) return s;
    } else if (Cur().Kind == TTokenKind::Ident) {
      for (const char16_t* w : kWords)
        if (Cur().Upper == w) return w;
    }
    return nullptr;
  }

  void ParseOperands(TfsCustomExpression* AExpr, int& AOperators) {
    for (;;) {
      ParseOperand(AExpr, AOperators);
      const char16_t* op = BinaryOperator();
      if (!op) return;
      // The count runs through parentheses and unary operators of the same expression, while an
      // argument or index starts its own count in ParseExpression. The 1000th operator passes and
      // the next binary one fails.
      if (++AOperators > kMaxOperators) Fail(u"Expression too long");
      // Set while the operator is still the current token, so that a type error found later points
      // at the operator and not at its right operand.
      AExpr->SetCurrentPos(CurPos());
      AExpr->AddOperator(op);
      Next();
    }
  }

  void ParseOperand(TfsCustomExpression* AExpr, int& AOperators) {
    TDepth depth(*this);
    AExpr->SetCurrentPos(CurPos());
    // The reference stays valid because FTokens does not change after Load, and it goes on meaning
    // the operand's first token after Next has moved.
    const TToken& t = Cur();
    if (IsSymbol(u"-")) {
      Next();
      if (Cur().Kind == TTokenKind::Integer && Cur().LowestInt64Magnitude) {
        // -9223372036854775808: the lowest Int64, whose magnitude no Int64 holds.
        AExpr->AddConst(vcl::Variant(Cur().IntValue));
        Next();
        return;
      }
      // A separate operator name, since a plain "-" in the run would mean subtraction. It is added
      // before its operand, as the script writes it.
      AExpr->AddOperator(u"unminus");
      ++AOperators;
      ParseOperand(AExpr, AOperators);
    } else if (IsSymbol(u"+")) {
      Next();
      ParseOperand(AExpr, AOperators);
    } else if (IsKeyword(u"NOT")) {
      Next();
      AExpr->AddOperator(u"not");
      ++AOperators;
      ParseOperand(AExpr, AOperators);
    } else if (IsSymbol(u"(")) {
      Next();
      // Parentheses go into the same run as operators and the inner part is read by ParseOperands,
      // so the whole remains one expression and Finalize does the grouping.
      AExpr->AddOperator(u"(");
      ParseOperands(AExpr, AOperators);
      if (!IsSymbol(u")")) Fail(u"')' expected");
      AExpr->SetCurrentPos(CurPos());
      AExpr->AddOperator(u")");
      Next();
    } else if (t.Kind == TTokenKind::Integer) {
      // Without a minus directly before it the value 9223372036854775808 fits no Int64. IntValue
      // already holds the negative one, so it must not be used here.
      if (t.LowestInt64Magnitude) Fail(u"Integer constant too large");
      // Constants take the smaller type when they fit: 2147483647 becomes an Integer and
      // 2147483648 an Int64, and Typ of the expression follows from that.
      if (t.IntValue >= INT32_MIN && t.IntValue <= INT32_MAX)
        AExpr->AddConst(vcl::Variant(static_cast<vcl::Integer>(t.IntValue)));
      else
        AExpr->AddConst(vcl::Variant(t.IntValue));
      Next();
    } else if (t.Kind == TTokenKind::Float) {
      AExpr->AddConst(vcl::Variant(t.FloatValue));
      Next();
    } else if (t.Kind == TTokenKind::Text) {
      AExpr->AddConst(vcl::Variant(t.Text));
      Next();
    } else if (IsSymbol(u"[")) {
      Next();
      auto set = std::make_unique<TfsSetExpression>();
      if (!IsSymbol(u"]")) {
        for (;;) {
          set->AddItem(ParseExpression().release());
          if (IsSymbol(u"..")) {
            Next();
            set->AddItem(nullptr);
            set->AddItem(ParseExpression().release());
          }
          if (!IsSymbol(u",")) break;
          Next();
        }
      }
      Expect(u"]");
      AExpr->AddSet(set.release());
    } else if (IsKeyword(u"TRUE") || IsKeyword(u"FALSE")) {
      // A declared item named True or False comes first; the built-in constant is used only when
      // there is none.
      if (FScript->Find(t.Text)) {
        AExpr->AddDesignator(ParseDesignator().release());
      } else {
        AExpr->AddConst(vcl::Variant(IsKeyword(u"TRUE")));
        Next();
      }
    } else if (t.Kind == TTokenKind::Ident && !IsReserved(t.Upper)) {
      AExpr->AddDesignator(ParseDesignator().release());
    } else {
      Fail(u"Expression expected");
    }
  }

  TfsScript* FMain;
  // The scope now being filled: FMain itself at program level, or the inner script of the routine
  // whose declarations and body are being parsed.
  TfsScript* FScript;
  vcl::String FUnit;
  TUnitWork& FUnits;
  std::vector<TToken> FTokens;
  size_t FPos = 0;
  int FDepth = 0;
  int FLoops = 0;
  std::vector<TfsTryStmt*> FExceptParts;  // the try statements whose except part is being parsed
  // Only counts upward, so with statements that follow one another in the same scope get different
  // variable names, as nested ones do.
  int FWithCount = 0;
  /// The open with statements: an object's holder variable, or a record's path and type.
  struct TWith {
    TfsCustomVariable* Holder;
    TfsPathDesignator* Record;
    TfsStructType* Struct;
  };
  // Innermost last. Entries do not own what they point to; the script holds the holder variables
  // and paths.
  std::vector<TWith> FWith;
  std::unique_ptr<TfsPathDesignator> FPathOut;  // a path that an object's member follows (ParsePath)
  int FTypeCount = 0;
  vcl::Int64 FDeclaredValues = 0;
  // Set for native declarations, where a structured type written in the heading is reduced to a
  // type name and kind.
  bool FNoStructs = false;
};

}  // namespace

bool TfsPascalParser::Compile(TfsScript* AScript, const vcl::String& AText, const vcl::String& AUnitName) {
  // Lives for the whole compile, so that the parsers of all used units see the same record of
  // which units are open and which are done.
  TUnitWork units;
  TParser parser(AScript, AUnitName, units);
  try {
    parser.ParseProgram(AText);
    return true;
  } catch (const TParseError& e) {
    // A false result can leave a partly filled script behind, since items were added to it while
    // the text was being parsed.
    AScript->SetError(e.Message, vcl::IntToStr(e.Line) + u":" + vcl::IntToStr(e.Col), AUnitName);
  } catch (const vcl::Exception& e) {
    // A constant or default value whose evaluation failed (a division by zero, a bad conversion).
    AScript->SetError(e.Message(), vcl::String(), AUnitName);
  }
  return false;
}

// The script supplies the scope in which type names and default values are looked up. The message
// of the error includes the whole declaration, because a line and column alone would not tell
// which native routine was meant.
TfsMethodSyntax TfsPascalParser::ParseMethodSyntax(const vcl::String& ASyntax, TfsScript* AScript) {
  TUnitWork units;
  TParser parser(AScript, vcl::String(), units);
  try {
    return parser.ParseMethodSyntax(ASyntax);
  } catch (const TParseError& e) {
    throw vcl::EConvertError(e.Message + u" in declaration " + ASyntax);
  }
}

}  // namespace script
