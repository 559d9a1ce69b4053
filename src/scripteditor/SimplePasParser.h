// A simple parser of the script language's declarations: it walks a Pascal-like script (program or
// unit, uses clauses, var/const/type sections, classes with members and properties, nested routines
// with parameters and bodies) and calls one overridable rule per declaration it meets, with the lexer
// standing on the token the rule is about. Statements inside routine bodies are skipped, counting
// only the blocks (begin, case, try, asm) that end with "end".
//
//   class TCollector : public TSimplePasParser { void UsesItem() override { take(Lexer().Token()); } };
//   TCollector c;  c.Run(text);   // false after a syntax error (LastError tells it)
//   c.Run(u"unit.pas", nullptr);  // the file, its text in code page 1250
//
// A syntax error stops the walk; what the rules collected until then stays.
#pragma once

#include <memory>

#include "base/Events.h"
#include "base/Object.h"
#include "base/Streams.h"
#include "scripteditor/PasLexer.h"

namespace scriptedit {

/// The heading keyword a routine was declared with.
enum TRoutineKind { rkProcedure, rkFunction, rkConstructor, rkDestructor };

/// Visibility sections of a class.
enum TSDVisibility { viUnknown, viPrivate, viProtected, viPublic, viPublished, viAutomated };

using TPasParserMessageEvent = vcl::TMethod<void(vcl::TObject* Sender, const String& AMessage)>;

class TSimplePasParser : public vcl::TObject {
  VCL_CLASS(TSimplePasParser, vcl::TObject)
 public:
  TSimplePasParser() = default;
  ~TSimplePasParser() override;

  /// Parses AText (which must outlive the call). False when a syntax error stopped the walk.
  bool Run(StringView AText);
  /// Parses the UTF-16LE text of ASourceStream from its position to its end; without a stream, the
  /// file AUnitName, its text in the platform's default ANSI code page (1250). Raises EFOpenError for
  /// a file that cannot be opened.
  bool Run(const String& AUnitName, vcl::TStream* ASourceStream);
  /// The message of the last syntax error ("'X' expected found 'Y'"); empty after a clean run.
  const String& LastError() const noexcept { return FLastError; }
  /// Hears each syntax error's message.
  TPasParserMessageEvent OnMessage;

 protected:
  /// The lexer of the running parse (only valid inside the rules).
  TPasLexer& Lexer() { return *FLexer; }
  /// Whether a parse is running (the lexer exists).
  bool InsideRun() const noexcept { return FLexer != nullptr; }

  // ---- rules (the lexer stands on the token named) ----
  /// Every token the walk moves to.
  virtual void TokenAdvanced() {}
  /// Whether the implementation section is read (otherwise the walk stops there).
  virtual bool WantImplementation() { return true; }
  /// A used module: its name or a string constant.
  virtual void UsesItem() {}
  /// A routine heading's keyword; AClassMethod when "class" preceded it.
  virtual void RoutineHeading(TRoutineKind AKind, bool AClassMethod) {}
  /// The routine's name (the last part of a qualified name).
  virtual void RoutineName() {}
  /// A formal parameter's name; AFirstInGroup false for b in (a, b: T).
  virtual void FormalParamName(bool AFirstInGroup) {}
  /// After the parameter list.
  virtual void FormalParamsDone() {}
  /// The first token of a type reference (of a parameter, a result, a variable, a constant or a property).
  virtual void TypeName() {}
  /// After the heading; AHasBody tells whether a block follows.
  virtual void RoutineHeadingDone(bool AHasBody) {}
  /// The "end" that closes a routine's body.
  virtual void RoutineBodyEnd() {}
  /// A variable's name; AFirst false for further names of the same declaration.
  virtual void VarName(bool AFirst) {}
  virtual void VarDeclDone() {}
  virtual void ConstName() {}
  /// The first token of a constant's value.
  virtual void ConstValue() {}
  virtual void ConstDeclDone() {}
  virtual void TypeDeclName() {}
  /// The first token of the declared type ("(" for an enumeration, "class", a type name...).
  virtual void TypeKind() {}
  /// One value of an enumeration.
  virtual void EnumIdentifier() {}
  virtual void TypeDeclDone() {}
  /// The keyword "class" of a class type.
  virtual void ClassBodyStart() {}
  /// One name of the ancestor list.
  virtual void ClassAncestor() {}
  virtual void ClassVisibility(TSDVisibility AVisibility) {}
  /// A property's name.
  virtual void PropertyName() {}
  /// After each member of a class.
  virtual void ClassMemberDone() {}
  virtual void ClassBodyEnd() {}

 private:
  struct ESyntax {};
  void Next();
  [[noreturn]] void Expected(StringView AWhat);
  /// Ends the parse with the syntax error AMessage.
  [[noreturn]] void Fail(StringView AMessage);
  void Expect(StringView AUpper);
  bool IsIdent() const;
  void Goal();
  void UsesClause();
  bool DeclarationItem();
  void VarSection();
  void ConstSection();
  void TypeSection();
  void TypeReference();
  void SkipTo(std::initializer_list<StringView> AStops);
  void ClassBody();
  void Routine(bool AInClass, bool AClassMethod);
  void FormalParameters();
  void Block();
  void CompoundStatement();

  std::unique_ptr<TPasLexer> FLexer;
  String FLastError;
  bool FInInterface = false;
  // The routines with a body being read, each inside the one before.
  int FRoutineDepth = 0;
};

}  // namespace scriptedit
