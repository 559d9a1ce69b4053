// The declaration tree behind the script editor's code completion and parameter hints. TSDPasPar
// parses a script (and, through OnGetUsesStreamEvent, the modules it uses) into a tree of
// TSDParEntity: routines with their parameters and locals, variables, constants, types, classes
// with ancestors and members, used modules. It answers which names fit at a position (with a
// qualifier, the members of its class and ancestors), what type an identifier has and what
// parameters a routine takes.
//
//   TSDPasPar par;
//   par.Parse(lines, u"-loc-", true);
//   vcl::TStringList found;
//   par.CorrrectCompletion(u"Ab", u"", u"", u"-loc-", 12, true, &found);
//
// Entities that come from no script text carry the module names "-sys-", "-reserved-", "-loc-",
// "-func-" or "-data-".
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/Classes.h"
#include "scripteditor/SimplePasParser.h"
#include "ui/Graphics.h"

namespace scriptedit {

enum TSDStatementType {
  stRoot, stUses, stFunction, stProcedure, stFormalParam, stVar, stType, stConst, stLocalVar, stLocalType,
  stLocalConst, stClass, stConstructor, stDestructor, stClassFunction, stClassProcedure, stEvent, stProperty,
  stIndexProperty, stEnum, stEnumSet, stEnumVar, stEnumSetVar, stMethod, stReserved, stUnknown, stDataField,
  stDataClass
};

/// Whether AKind is one of the routine kinds (function, procedure, class function, class procedure).
bool IsRoutineKind(TSDStatementType AKind) noexcept;

class TSDParEntity : public vcl::TObject {
  VCL_CLASS(TSDParEntity, vcl::TObject)
 public:
  /// A new entity, appended to AParent's children when AParent is given.
  explicit TSDParEntity(TSDParEntity* AParent = nullptr);
  /// Leaves the parent's children and frees its own (the last first).
  ~TSDParEntity() override;

  TSDParEntity* Parent() const noexcept { return FParent; }
  /// Leaves the old parent's children and is appended to AValue's.
  void SetParent(TSDParEntity* AValue);
  TSDStatementType StatementKind() const noexcept { return FStatementKind; }
  void SetStatementKind(TSDStatementType AValue) noexcept { FStatementKind = AValue; }
  const String& NameEnt() const noexcept { return FNameEnt; }
  /// The root is always named "ROOT"; any other entity takes AValue.
  void SetNameEnt(StringView AValue);
  /// Type name, result type, ancestor list of a class or enumeration text.
  String TypeEnt;
  /// The first token of a constant's value.
  String ValueEnt;
  /// Line of the declaration, from 1.
  Integer StartLineNumber = 0;
  /// Line of the "end" closing a routine's body; 0 while unknown.
  Integer EndLineNumber = 0;
  /// Column of the declaration, from 0.
  Integer TokenPos = 0;
  /// The module (script or used unit) the entity comes from.
  String ModuleName;
  /// Enumeration text, filled by callers.
  String EnumPar;
  /// A routine's declaration text: keyword, name, parameters in brackets and ": result".
  String Param;
  /// The children, in declaration order.
  const std::vector<TSDParEntity*>& KindPars() const noexcept { return FKindPars; }
  /// The picture of the completion list, or null.
  vcl::TIcon* Icon() const noexcept { return FIcon.get(); }
  /// Keeps a copy of AValue; null frees it.
  void SetIcon(const vcl::TGraphic* AValue);
  /// The text completion inserts; NameEnt when none was set.
  String ResultText() const { return FResultText.empty() ? FNameEnt : FResultText; }
  void SetResultText(StringView AValue) { FResultText = AValue; }

  /// Number of ancestors (1 for a child of the root).
  Integer Level() const noexcept;
  bool IsFirstLevel() const noexcept { return Level() == 1; }
  /// Names from below the root down to this entity joined with "." ("ROOT" for the root).
  String FullPath() const;
  /// NameEnt, prefixed by the parent's name and "." when the parent is a class.
  String NameWithParent() const;
  /// The parent's name when the parent is a class, else empty.
  String ParentClass() const;
  /// The parent is a routine.
  bool IsLocalParam() const noexcept;
  /// The parent is a routine of module AModuleName whose lines (start on, below its end or open) hold ALine.
  bool IsLocalParamAtLine(Integer ALine, StringView AModuleName) const;
  /// The parameter list in brackets and ": type" (see the header comment of the unit's tests for cases).
  String Arguments() const;
  /// Param's text before its first blank.
  String ParamTypeMethod() const;
  /// Param's text between its first "(" and first ")".
  String ParamFormalParMethod() const;
  /// A function's result type read from Param; empty for other kinds.
  String ParamResultMethod() const;
  /// Whether this entity is a member of a class in the chain text AClass ("00TFoo;01TBar;...") or,
  /// outside classes, whether its parent's path is AIdentifier; ALevel is the distance found.
  bool IsCorrectParentClass(StringView AClass, StringView AIdentifier, Integer& ALevel) const;

 private:
  friend class TSDPasPar;
  TSDParEntity* FParent = nullptr;
  TSDStatementType FStatementKind = stUnknown;
  String FNameEnt;
  std::vector<TSDParEntity*> FKindPars;
  // The first child of each exact name, for CreateNewEntity.
  std::unordered_map<String, TSDParEntity*> FChildByName;
  // Counts the changes of the tree below this root (children added, removed or renamed); the
  // parser's kept answers are valid only for the count they were made at.
  std::uint64_t FTreeVersion = 0;
  // Position in a depth-first walk of the tree, set when the parser builds its completion index.
  std::uint32_t FWalkOrder = 0;
  void TreeChanged() noexcept;
  void AddChild(TSDParEntity* AChild);
  void RemoveChild(TSDParEntity* AChild);
  std::unique_ptr<vcl::TIcon> FIcon;
  String FResultText;
};

/// Fills AStream with the lines of the module AModuleName.
using TSDGetUsesStreamEvent = vcl::TMethod<void(const String& AModuleName, vcl::TStrings* AStream)>;

/// The arguments and answers of the last completion and parameter queries.
struct TSDLastParamRec {
  String Filter, Identifier, LastType, ModuleName;
  Integer Line = -1;
  bool FindAtBegin = false;
  bool LastResult = false;
  bool Valid = false;
  std::uint64_t TreeVersion = 0;
  String LastFullname;
  Integer LastY = -1;
  String LastResultParams;
};

class TSDPasPar : public TSimplePasParser {
  VCL_CLASS(TSDPasPar, TSimplePasParser)
 public:
  TSDPasPar();
  ~TSDPasPar() override;

  TSDParEntity* RootEntity() const noexcept { return FRootEntity.get(); }
  TSDGetUsesStreamEvent OnGetUsesStreamEvent;

  /// Parses AStrings as module AModuleName (the implementation section only when
  /// AWithImplementation), then loads the modules it uses. Always true: a syntax error keeps what
  /// was collected before it.
  bool Parse(const vcl::TStrings* AStrings, StringView AModuleName, bool AWithImplementation);
  /// Parses AStrings as module AModuleName into the tree. AStrings must be given.
  void ParseStrings(const vcl::TStrings* AStrings, StringView AModuleName);
  /// Asks OnGetUsesStreamEvent for each used module of the root not loaded yet and parses those
  /// with more than one line.
  void LoadUsedModules();
  bool IsModuleLoaded(StringView AModuleName) const;
  /// Under AParent (the root when null), the child named exactly AName, or a new one of AStatementKind
  /// at the lexer's position in the current module.
  TSDParEntity* CreateNewEntity(TSDParEntity* AParent, TSDStatementType AStatementKind, StringView AName);
  /// Frees the root's children of module AModuleName (all of them for an empty name).
  void ClearEntitiesByModuleName(StringView AModuleName);
  /// Frees the modules AUnitName uses, then AUnitName's own entities.
  void ClearEntitiesByUnitName(StringView AUnitName);
  /// Frees the root's children of every module except "-sys-" and "-reserved-".
  void ClearEntitiesWithoutBasic();
  /// Frees the root's children of kind stReserved.
  void ClearReserved();
  /// The first child of AParent (the root when null) named AName in any case, searching on the way
  /// inside the functions and procedures whose lines hold ALine; null for an empty name.
  TSDParEntity* FindEntityByName(TSDParEntity* AParent, StringView AName, Integer ALine) const;
  /// Whether AName is ATypeName or reaches it through the types of root-level entities.
  bool IsTypeOf(StringView AName, StringView ATypeName) const;
  /// The class chain ("00TFoo;01TBar") and type name of AIdentifier (may be dotted) at ALine.
  void ResolveIdentifierType(StringView AIdentifier, Integer ALine, StringView AModuleName, String& AChain,
                             String& ATypeName) const;
  /// The parameter text of the routine AFullName (may be dotted) at ALine.
  String GetParameters(StringView AFullName, Integer ALine);
  /// Fills AResultList with the entities that fit AFilter after the qualifier AIdentifier (empty:
  /// none) at ALine of module AModuleName; each row's object is its entity. True when a name equals
  /// AFilter. AResultList must be given.
  bool CorrrectCompletion(StringView AFilter, StringView AIdentifier, StringView AType, StringView AModuleName,
                          Integer ALine, bool AFindAtBegin, vcl::TStrings* AResultList);
  /// AText with every dotted part but the last replaced by the type of the entity it names.
  String CorrectTextForNameFull(StringView AText) const;
  /// Makes a root function from a head such as "Round(X: Numeric): Numeric"; null when the text
  /// does not start with a name.
  TSDParEntity* CreateNewEntityByHeadFunc(StringView AModuleName, StringView AFuncStr);

 protected:
  bool WantImplementation() override { return FWithImplementation; }
  void UsesItem() override;
  void RoutineHeading(TRoutineKind AKind, bool AClassMethod) override;
  void RoutineName() override;
  void FormalParamName(bool AFirstInGroup) override;
  void FormalParamsDone() override;
  void TypeName() override;
  void RoutineHeadingDone(bool AHasBody) override;
  void RoutineBodyEnd() override;
  void VarName(bool AFirst) override;
  void VarDeclDone() override;
  void ConstName() override;
  void ConstValue() override;
  void ConstDeclDone() override;
  void TypeDeclName() override;
  void TypeKind() override;
  void EnumIdentifier() override;
  void TypeDeclDone() override;
  void ClassBodyStart() override;
  void ClassAncestor() override;
  void ClassVisibility(TSDVisibility AVisibility) override;
  void PropertyName() override;
  void ClassMemberDone() override;
  void ClassBodyEnd() override;

 private:
  TSDParEntity* FindDeep(StringView AUpperName, bool (*AAccept)(const TSDParEntity*, const void*),
                         const void* AContext) const;
  void FreeRootChildren(bool (*AMatch)(const TSDParEntity*, const void*), const void* AContext);

  std::vector<TSDParEntity*> FWorkList;
  std::unique_ptr<TSDParEntity> FRootEntity;
  TSDParEntity* FActiveEntity = nullptr;
  TSDParEntity* FTypeEntity = nullptr;
  Integer FMethodLevel = 0;
  String FModuleName;
  String FNameInTypeDecl;
  TSDVisibility FVisibility = viUnknown;
  bool FWithImplementation = true;
  TRoutineKind FPendingKind = rkProcedure;
  bool FPendingClassMethod = false;
  TSDLastParamRec FLastParamRec;
  std::vector<std::pair<String, TSDParEntity*>> FLastResultList;
  // Expires when the parser goes: the host asked for a used unit's text may free the parser's owner.
  std::shared_ptr<char> FAlive = std::make_shared<char>();
  // What completion without a qualifier needs, so that a query costs the names it finds rather than
  // the size of the tree: the first-level entities by upper-cased name, the routines with a body by
  // their first line, and the routines whose body was not seen. Rebuilt when the tree changed.
  struct TCompletionIndex {
    std::uint64_t TreeVersion = ~std::uint64_t{0};
    std::vector<std::pair<String, TSDParEntity*>> FirstLevel;
    std::vector<TSDParEntity*> Routines;
    std::vector<TSDParEntity*> OpenRoutines;
  };
  TCompletionIndex FIndex;
  void UpdateIndex();
  /// The first-level entities whose names begin with AUpperFilter and the locals at ALine, in the
  /// order of a depth-first walk.
  std::vector<TSDParEntity*> Candidates(const String& AUpperFilter, Integer ALine);
};

}  // namespace scriptedit
