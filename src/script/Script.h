// The script object: one program with its named items, the statement tree of its main block, its
// source text and syntax, and the events through which the host follows its execution.
//
// Scripts form a tree through Parent: a name a script does not hold is looked up in its parent, so a
// host builds one script with its registered classes, functions and constants and hangs the user's
// programs under it. A routine declared in a script has a local script of its own whose parent is
// the declaring script; Evaluate and Modify build short-lived child scripts.
//
//   TfsScript host;                                  // registrations
//   host.AddMethod(u"function Twice(i: Integer): Integer", twice);
//   TfsScript prog(nullptr);
//   prog.SetParent(&host);
//   prog.Lines()->SetText(u"begin x := Twice(21) end.");
//   if (!prog.Run()) report(prog.ErrorUnit(), prog.ErrorPos(), prog.ErrorMsg());
//
// A run-time error is reported once to the nearest OnError (with the position of the innermost
// statement that failed) and then raised to the caller of Execute. Every routine call pushes a frame
// on the calling thread's scripting context, whose depth limit stops endless recursion with
// EScriptingStackOverflow; Terminate stops a run at its next statement.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "script/ScriptItems.h"
#include "vcl/Classes.h"
#include "vcl/Component.h"
#include "vcl/Exceptions.h"
#include "vcl/Object.h"

namespace qrl {
class TScriptingContext;
}

namespace script {

class TfsStatement;
class TfsClassVariable;
class TfsMethodHelper;

/// The registration of an item clashes with one that exists.
class ERegistrationDuplicityError : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"ERegistrationDuplicityError"; }
};
VCL_DECLARE_EXCEPTION(ERegistrationDuplicityConstantError, ERegistrationDuplicityError);
/// Items registered with types the script never learnt (CheckUnRegisteredTypes).
class ETypeRegistrationError : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"ETypeRegistrationError"; }
};

using TfsRunLineEvent = std::function<void(TfsScript* Sender, const vcl::String& UnitName, const vcl::String& SourcePos)>;
using TfsErrorEvent = std::function<void(TfsScript* Sender, const vcl::String& UnitName, const vcl::String& SourcePos,
                                         const vcl::String& ErrorMessage)>;
using TfsGetUnitEvent = std::function<void(TfsScript* Sender, const vcl::String& UnitName, vcl::String& UnitText)>;
using TfsCallStackChangeEvent = std::function<void(TfsScript* Sender, const vcl::String& CallStackText)>;
/// A new-style method callback: the instance (null for a global function), its class, the member's
/// upper-case name and the calling member, which gives the arguments through Params.
using TfsCallMethodNewEvent = std::function<vcl::Variant(vcl::TObject* Instance, vcl::TClass ClassType,
                                                         const vcl::String& MethodName, TfsMethodHelper* Caller)>;

/// The owner tag of the items that the built-in registrations add: Clear keeps them, ClearRTTI not.
extern const void* const RTTIAddedBy;

class TfsScript : public vcl::TComponent {
  VCL_CLASS(TfsScript, vcl::TComponent)
 public:
  /// An empty PascalScript program owned by AOwner.
  explicit TfsScript(vcl::TComponent* AOwner = nullptr);
  ~TfsScript() override;

  // ---- items ----
  /// Adds AItem under AName, taking it over; stamps it with AddedBy. Equal names (ASCII case
  /// ignored) may repeat: the newest is found first.
  void Add(const vcl::String& AName, TfsCustomVariable* AItem);
  /// Takes AItem out of the list without freeing it; an earlier item of its name becomes visible.
  void Remove(TfsCustomVariable* AItem);
  /// Frees every item added by AOwner.
  void RemoveItems(const void* AOwner);
  /// The newest item of that name in this script, else in the parent chain; null when none.
  TfsCustomVariable* Find(const vcl::String& AName) const;
  /// The newest item of that name in this script only; null when none.
  TfsCustomVariable* FindLocal(const vcl::String& AName) const;
  /// The class item registered under that script type name here or up the chain; null when none.
  TfsClassVariable* FindClass(const vcl::String& AName) const;
  /// The class item registered for objects of the native class named AName; null when none.
  TfsClassVariable* FindAliasClass(const vcl::String& AName) const;
  /// The value type of a type name: built-in names, then the script's class, enumeration and type
  /// items; fvtUnknown when none matches.
  TfsVarType FindType(const vcl::String& ATypeName) const;
  /// The number of items of this script and the item at AIndex (in the order they were added).
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FItems.size()); }
  TfsCustomVariable* Items(vcl::Integer AIndex) const { return FItems[static_cast<size_t>(AIndex)].Item; }

  /// Frees the program: the items other than the built-in ones, the statements, the error texts
  /// and the executable-line records.
  void Clear();
  /// Frees the items tagged as built-in too.
  void ClearRTTI();
  /// Frees every item added by AOwner (RemoveItems).
  void ClearItems(const void* AOwner) { RemoveItems(AOwner); }

  // ---- registration ----
  /// A global variable. Raises ERegistrationDuplicityError "Globální proměnná %s je již
  /// zaregistrovaná." for a name that exists; asserts a non-empty type.
  TfsCustomVariable* AddVariable(const vcl::String& AName, const vcl::String& ATyp, const vcl::Variant& AValue,
                                 const vcl::String& ADescription = vcl::String());
  /// A read-only constant. Raises ERegistrationDuplicityConstantError "Konstanta %s je již
  /// zaregistrovaná." for a name that exists.
  TfsCustomVariable* AddConst(const vcl::String& AName, const vcl::String& ATyp, const vcl::Variant& AValue,
                              const vcl::String& ADescription = vcl::String());
  /// A global variable holding AObject (a reference as Int64) typed by its class name.
  TfsCustomVariable* AddObject(const vcl::String& AName, vcl::TObject* AObject,
                               const vcl::String& ADescription = vcl::String());
  /// An enumeration type named ATyp with the comma-separated names as read-only constants 0, 1, ...
  /// Raises ERegistrationDuplicityError for a type or name that exists (names before it stay).
  void AddEnum(const vcl::String& ATyp, const vcl::String& ANames, const vcl::String& ADescription = vcl::String());
  /// A type name standing for ATyp; nothing when the name exists.
  void AddType(const vcl::String& ATypeName, TfsVarType ATyp);
  /// A function or procedure from its declaration ("function Name(a: Integer; var b: String = 'x'):
  /// Boolean"), called through ACallEvent. A later function of a name hides an earlier one. Raises
  /// EParserError-like vcl::Exception for a declaration that does not parse.
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                             const vcl::String& ACategory = vcl::String(),
                             const vcl::String& ADescription = vcl::String());
  /// The class AClass under its own name with the script ancestor AAncestor (empty: none), its
  /// published properties (vcl/Rtti.h) entered as members. Raises ERegistrationDuplicityError
  /// "Skriptingová třída %s(%s) je již zaregistrovaná." when the name exists and "Skriptingová třída
  /// %s je definovaná jako potomek sám sebe." when the class names itself as ancestor; an ancestor
  /// that is not registered is an assertion failure.
  TfsClassVariable* AddClass(vcl::TClass AClass, const vcl::String& AAncestor,
                             const vcl::String& ADescription = vcl::String(), bool ANewInstanceBeforeConstructor = true);
  /// The class AClass under the script type name ATypeName (its own name stays the native one).
  /// Raises as AddClass, the duplicate message naming ATypeName, and "Nativní třída %s je již ve
  /// skriptingu zaregistrovaná a pod skriptingovým názvem %s(%s) ji nelze znovu přidat." when the
  /// native class is registered already.
  TfsClassVariable* AddClass(vcl::TClass AClass, const vcl::String& ATypeName, const vcl::String& AAncestor,
                             const vcl::String& ADescription, bool ANewInstanceBeforeConstructor);
  /// Objects of AClass count as instances of the registered script class AClassVariable. Raises
  /// ERegistrationDuplicityError "Nativní třída %s je již ve skriptingu zaregistrovaná." when AClass
  /// is registered already.
  void ConnectNativeToScriptingClass(vcl::TClass AClass, TfsClassVariable* AClassVariable);
  /// Records an item registered with a type name the script does not know yet: AKey is the item's
  /// name, or a class name and a member name joined by a dot.
  void AddUnRegisteredType(const vcl::String& AKey, const vcl::String& ATypeName);
  /// Gives every recorded item the type its type name has now. Raises ETypeRegistrationError
  /// "Selhala registrace těchto položek skriptování:" with one line per item whose type is still
  /// unknown, badly registered, or whose item is gone. The records stay.
  void CheckUnRegisteredTypes();

  // ---- compiling and running ----
  /// Compiles Lines in SyntaxType; True when no error was found. On failure ErrorMsg, ErrorPos
  /// ("line:column") and ErrorUnit say what and where; nothing of the failed program stays.
  bool Compile();
  /// Compile, then Execute when it succeeded; the result is that of Compile.
  bool Run();
  /// Runs the main block under a frame of the thread's scripting context. Raises the run's error
  /// (after OnError) and EScriptingStackOverflow when the thread's frames are exhausted.
  void Execute();
  /// Stops the run at its next statement (this script and every routine's local program).
  void Terminate();
  /// The value of an expression text evaluated in this script (or in the running routine); a
  /// compile error gives its message as a string and sets EvaluteRiseError.
  vcl::Variant Evaluate(const vcl::String& AExpression);
  /// Assigns AValue (an expression text) to AExpression and returns the new value; a compile error
  /// gives its message.
  vcl::Variant Modify(const vcl::String& AExpression, const vcl::String& AValue);
  /// Calls the script routine AName (looked up through the parents when AGlobal) with the elements of
  /// AParams (a Variant array) as its arguments; Null when there is no such routine.
  vcl::Variant CallFunction(const vcl::String& AName, const vcl::Variant& AParams, bool AGlobal = false);
  /// As CallFunction, writing the parameters back into AParams afterwards (var parameters).
  vcl::Variant CallFunction1(const vcl::String& AName, vcl::Variant& AParams, bool AGlobal = false);
  /// As CallFunction for a routine already found; Null for a null routine.
  vcl::Variant CallFunction2(TfsProcVariable* AFunc, const vcl::Variant& AParams);
  /// The value of the item AName (through the parents); Null when none.
  vcl::Variant GetVariables(const vcl::String& AName);
  /// Assigns the item AName; registers a global Variant variable when there is none.
  void SetVariables(const vcl::String& AName, const vcl::Variant& AValue);
  /// Makes the next statement raise an Exception with AMessage (catchable by the script).
  void SetCreateExceptionBeforeNextStatementExecute(const vcl::String& AMessage);
  /// Raises the requested exception once; called by every statement before it runs.
  void CheckPendingException();

  // ---- call stack (kept by the first script up the chain that has OnCallStackChange) ----
  void CallStackPush(const vcl::String& AText, const vcl::String& APos);
  void CallStackPop();
  void CallStackSetPosition(const vcl::String& APos);
  vcl::String GetCallStackText() const;

  // ---- events and dispatch up the parent chain ----
  void DoRunLine(const vcl::String& AUnitName, const vcl::String& ASourcePos);
  void DoError(const vcl::String& AUnitName, const vcl::String& ASourcePos, const vcl::String& AErrorMessage);
  /// Records a statement line of AUnit ("line:column" positions).
  void AddCodeLine(const vcl::String& AUnitName, const vcl::String& APos);
  /// True when a statement starts on line ALine of AUnit.
  bool IsExecutableLine(vcl::Integer ALine, const vcl::String& AUnitName = vcl::String()) const;

  // ---- properties ----
  TfsScript* Parent() const { return FParent; }
  void SetParent(TfsScript* AValue) { FParent = AValue; }
  vcl::TStringList* Lines() { return FLines.get(); }
  const vcl::String& SyntaxType() const { return FSyntaxType; }
  void SetSyntaxType(const vcl::String& AValue) { FSyntaxType = AValue; }
  const vcl::String& ErrorMsg() const { return FErrorMsg; }
  const vcl::String& ErrorPos() const { return FErrorPos; }
  const vcl::String& ErrorUnit() const { return FErrorUnit; }
  /// Sets the compile error (used by the parser).
  void SetError(const vcl::String& AMsg, const vcl::String& APos, const vcl::String& AUnit);
  const vcl::String& ScriptID() const { return FScriptID; }
  void SetScriptID(const vcl::String& AValue) { FScriptID = AValue; }
  TfsStatement* Statement() const { return FStatement.get(); }
  const void* AddedBy() const { return FAddedBy; }
  void SetAddedBy(const void* AValue) { FAddedBy = AValue; }
  bool EvaluteRiseError() const { return FEvaluteRiseError; }

  bool BreakCalled = false;
  bool ContinueCalled = false;
  bool ExitCalled = false;
  bool Terminated = false;
  bool IsRunning = false;
  bool MainProg = false;
  TfsScript* ProgRunning = nullptr;

  TfsRunLineEvent OnRunLine;
  TfsErrorEvent OnError;
  TfsGetUnitEvent OnGetUnit;
  TfsCallStackChangeEvent OnCallStackChange;
  TfsGetVariableValueEvent OnGetVarValue;
  vcl::TStringList* CallStack() { return FCallStack.get(); }

  /// The scripting context of the calling thread (qrl::CurrentScriptingContext), or the one a host
  /// or test set with SetScriptingContext on this script or a parent.
  qrl::TScriptingContext* ScriptingContext() const;
  void SetScriptingContext(qrl::TScriptingContext* AValue) { FScriptingContext = AValue; }

 private:
  struct TEntry {
    vcl::String Upper;
    TfsCustomVariable* Item;
    bool Owned;
  };
  friend class TfsProcVariable;
  void AddEntry(const vcl::String& AName, TfsCustomVariable* AItem, bool AOwned);
  void Reindex(const vcl::String& AUpper);
  void FreeWhere(const std::function<bool(TfsCustomVariable*)>& APred);
  TfsScript* FindChainWith(bool (*AHas)(const TfsScript*)) const;

  const void* FAddedBy = nullptr;
  std::vector<TEntry> FItems;
  std::unordered_map<vcl::String, TfsCustomVariable*> FIndex;
  std::unordered_map<vcl::String, TfsClassVariable*> FClassByNative;
  std::unique_ptr<vcl::TStringList> FLines;
  std::unique_ptr<vcl::TStringList> FCallStack;
  std::unique_ptr<TfsStatement> FStatement;
  vcl::String FSyntaxType = u"PascalScript";
  vcl::String FErrorMsg, FErrorPos, FErrorUnit;
  vcl::String FScriptID;
  TfsScript* FParent = nullptr;
  bool FEvaluteRiseError = false;
  bool FPendingException = false;
  vcl::String FPendingMessage;
  std::unordered_map<vcl::String, std::vector<vcl::Integer>> FCodeLines;
  qrl::TScriptingContext* FScriptingContext = nullptr;
  std::vector<std::pair<vcl::String, vcl::String>> fUnRegisteredTypes;
};

/// Appends the values of AProc's local variables and parameters to AList (in list order).
void SaveLocals(TfsProcVariable* AProc, TQvTempVariables& AList);
/// Gives each local variable and parameter of AProc the value saved under its exact name; items
/// without one keep theirs.
void RestoreLocals(TfsProcVariable* AProc, const TQvTempVariables& AList);

}  // namespace script
