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

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/Classes.h"
#include "base/Component.h"
#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "script/ScriptItems.h"

namespace qrl {
class TScriptingContext;
struct IQvApplicationContext;
struct IQvQorvaScriptingACe;
}
namespace vcl {
class TStream;
struct TTypeInfo;
}

namespace script {

class TfsStatement;
class TfsClassVariable;
class TfsMethodHelper;
class TfsCustomEvent;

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

/// Counts the changes of every script's statement observers (TfsObserverEvent) and parents: a script
/// asks its chain again only when the count moved since it last asked (TfsScript::Observed).
extern std::atomic<std::uint32_t> gScriptObserverGeneration;

/// An event the statements of a script and of every script under it report to (OnRunLine,
/// OnCallStackChange): a std::function whose every assignment counts in gScriptObserverGeneration.
template <class Signature>
class TfsObserverEvent : public std::function<Signature> {
 public:
  TfsObserverEvent() = default;
  TfsObserverEvent(std::function<Signature> AValue) : std::function<Signature>(std::move(AValue)) {}
  TfsObserverEvent(const TfsObserverEvent&) = default;
  TfsObserverEvent(TfsObserverEvent&&) noexcept = default;
  TfsObserverEvent& operator=(const TfsObserverEvent& AValue) { return Set(AValue); }
  TfsObserverEvent& operator=(TfsObserverEvent&& AValue) noexcept { return Set(std::move(AValue)); }
  TfsObserverEvent& operator=(std::function<Signature> AValue) { return Set(std::move(AValue)); }

 private:
  TfsObserverEvent& Set(std::function<Signature> AValue) {
    std::function<Signature>::operator=(std::move(AValue));
    gScriptObserverGeneration.fetch_add(1, std::memory_order_relaxed);
    return *this;
  }
};

using TfsRunLineEvent = TfsObserverEvent<void(TfsScript* Sender, const vcl::String& UnitName, const vcl::String& SourcePos)>;
using TfsErrorEvent = std::function<void(TfsScript* Sender, const vcl::String& UnitName, const vcl::String& SourcePos,
                                         const vcl::String& ErrorMessage)>;
using TfsGetUnitEvent = std::function<void(TfsScript* Sender, const vcl::String& UnitName, vcl::String& UnitText)>;
using TfsCallStackChangeEvent = TfsObserverEvent<void(TfsScript* Sender, const vcl::String& CallStackText)>;
/// A new-style method callback: the instance (null for a global function), its class, the member's
/// upper-case name and the calling member, which gives the arguments through Params.
using TfsCallMethodNewEvent = std::function<vcl::Variant(vcl::TObject* Instance, vcl::TClass ClassType,
                                                         const vcl::String& MethodName, TfsMethodHelper* Caller)>;

/// An old-style method callback: the instance (null for a global function or a Null parent value),
/// its class, the member's upper-case name and the arguments as a Variant array 0..count-1 (an
/// indexed property's write: with the value after the indexes); what it leaves in the elements of
/// var parameters goes back to them.
using TfsCallMethodEvent = std::function<vcl::Variant(vcl::TObject* Instance, vcl::TClass ClassType,
                                                      const vcl::String& MethodName, vcl::Variant& Params)>;
/// Callables of the old-style method callback, told apart from the new style (and from nullptr,
/// which stands for "no callback") by what they can be called with.
template <class F>
concept OldCallMethodEvent =
    std::is_invocable_r_v<vcl::Variant, F&, vcl::TObject*, vcl::TClass, const vcl::String&, vcl::Variant&>;
/// Gives AMethod (when not null) the old-style callback; AMethod.
TfsMethodHelper* WithOldCall(TfsMethodHelper* AMethod, TfsCallMethodEvent ACallEvent);

/// Makes the custom event of an event type for an object and a script procedure (ScriptEvents.h).
using TfsEventClass = std::function<std::unique_ptr<TfsCustomEvent>(vcl::TObject* AInstance, TfsProcVariable* AHandler)>;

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
  /// Frees every item added by AOwner; refused while the script runs (see Clear).
  ///
  /// Compiled code names items by reference: after this script freed items (RemoveItems,
  /// ClearRTTI, Clear, or its destruction), the code compiled before in it and in the scripts under
  /// it may name freed ones, so Execute and the calls of its routines raise vcl::EInvalidOperation
  /// "Skript je nutné znovu přeložit: položky, které používá, byly uvolněny." until the program is
  /// cleared (Clear) and compiled again.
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

  /// Walks the items of a script in list order: MoveNext steps to the next item (False past the
  /// last one), GetCurrent gives it. Items added or removed meanwhile are seen by position.
  class TfsScriptEnumerator {
   public:
    explicit TfsScriptEnumerator(const TfsScript* AScript) : FScript(AScript) {}
    bool MoveNext() { return ++FIndex < FScript->Count(); }
    TfsCustomVariable* GetCurrent() const { return FScript->Items(FIndex); }

   private:
    const TfsScript* FScript;
    vcl::Integer FIndex = -1;
  };
  /// An enumerator before the first item.
  TfsScriptEnumerator GetEnumerator() const { return TfsScriptEnumerator(this); }

  /// Frees the program: the items other than the built-in ones, the statements, the error texts
  /// and the executable-line records.
  ///
  /// The clearing operations (Clear, ClearRTTI, ClearItems, RemoveItems) free what a run walks, so
  /// while the script runs (Running) they raise vcl::EInvalidOperation and free nothing.
  void Clear();
  /// Frees the items tagged as built-in (the others stay).
  void ClearRTTI();
  /// Frees the main block's statements, the executable-line records and every item added by
  /// AOwner (RemoveItems): a compiled program may refer to any of those items, so it goes with them.
  void ClearItems(const void* AOwner);
  /// Whether a run walks this script's statements or items now: it executes, one of its routines
  /// runs (called by a program, by the host or by an event), or a script under it runs (a program,
  /// a routine's local program, an evaluation).
  bool Running() const;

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
  /// Declarations of a program (the parser): a type name or an enumeration as AddType and AddEnum
  /// make them, but they hide the parents' items of their names as every declaration does.
  /// DeclareType adds the type item and gives it; DeclareEnum raises as AddEnum for a name this
  /// script has (its parents' names are no conflict).
  TfsCustomVariable* DeclareType(const vcl::String& ATypeName, TfsVarType ATyp);
  void DeclareEnum(const vcl::String& ATyp, const vcl::String& ANames);
  /// A function or procedure from its declaration ("function Name(a: Integer; var b: String = 'x'):
  /// Boolean"), called through ACallEvent. A later function of a name hides an earlier one. Raises
  /// EParserError-like vcl::Exception for a declaration that does not parse.
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                             const vcl::String& ACategory = vcl::String(),
                             const vcl::String& ADescription = vcl::String());
  /// AddMethod with an old-style callback (TfsCallMethodEvent).
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, F ACallEvent, const vcl::String& ACategory = vcl::String(),
                             const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddMethod(ASyntax, TfsCallMethodNewEvent(), ACategory, ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  /// The class AClass under its own name with the script ancestor AAncestor (empty: none), its
  /// published properties (base/Rtti.h) entered as members. Raises ERegistrationDuplicityError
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

  // ---- registration with attributes, enumerations and sets, event classes, forms ----
  /// Whether items carrying AAttributes may be registered: always without a scripting service
  /// (GetScriptingACe); otherwise not when one of them is a deprecated, malfunction or experimental
  /// warning whose kind the service hides.
  bool AttributesAllowRegistration(const TScriptingAttributeList& AAttributes);
  /// AddConst behind the attribute gate: null (the attributes freed) when the gate refuses, else the
  /// constant carrying the attributes.
  TfsCustomVariable* AddConst(const vcl::String& AName, const vcl::String& ATyp, const vcl::Variant& AValue,
                              TScriptingAttributeList AAttributes, const vcl::String& ADescription = vcl::String());
  /// AddMethod behind the attribute gate: null when refused, else the function with the attributes.
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                             TScriptingAttributeList AAttributes, const vcl::String& ACategory = vcl::String(),
                             const vcl::String& ADescription = vcl::String());
  /// AddMethod with an old-style callback behind the attribute gate.
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, F ACallEvent, TScriptingAttributeList AAttributes,
                             const vcl::String& ACategory = vcl::String(),
                             const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddMethod(ASyntax, TfsCallMethodNewEvent(), std::move(AAttributes), ACategory, ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  /// AddClass behind the attribute gate. Refused: a placeholder class (kept by the script, in
  /// neither its items nor its native-class list) to which members can be added without effect.
  TfsClassVariable* AddClass(vcl::TClass AClass, const vcl::String& AAncestor, TScriptingAttributeList AAttributes,
                             const vcl::String& ADescription = vcl::String(), bool ANewInstanceBeforeConstructor = true);
  /// AddClass under a script type name behind the gate; the self-ancestor check comes first, a
  /// refused class gives a placeholder as above.
  TfsClassVariable* AddClass(vcl::TClass AClass, const vcl::String& ATypeName, const vcl::String& AAncestor,
                             TScriptingAttributeList AAttributes, const vcl::String& ADescription,
                             bool ANewInstanceBeforeConstructor);
  /// The enumeration of ATypeInfo (its value names) as AddEnum does it. The description is
  /// ADescription and one line per value: "<name> - <ANames[v]>(<v>)". More than one value and one
  /// entry of ANames per value are assertions.
  void AddEnumType(const vcl::TTypeInfo* ATypeInfo, const vcl::String& ADescription,
                   const std::vector<vcl::String>& ANames);
  /// A set type ATyp whose elements are the comma-separated names, registered as read-only
  /// constants 0, 1, ... of type ATyp. Raises ERegistrationDuplicityError "Množina %s je již
  /// zaregistrovaná." for a type that exists and "Identifikátor %s je již zaregistrovaný a do množiny
  /// %s jej již nelze přidat." for an element name that exists (the names before it stay).
  void AddEnumSet(const vcl::String& ATyp, const vcl::String& ANames, const vcl::String& ADescription = vcl::String());
  /// AddEnumSet behind the attribute gate (the set type item carries the attributes).
  void AddEnumSet(const vcl::String& ATyp, const vcl::String& ANames, TScriptingAttributeList AAttributes,
                  const vcl::String& ADescription = vcl::String());
  /// A set type ATyp of the enumeration AEnumName (registered before), whose values are its
  /// elements; no element items are made. Raises ERegistrationDuplicityError "Množina %s je již
  /// zaregistrovaná." for a type that exists.
  void AddEnumSetEx(const vcl::String& ATyp, const vcl::String& AEnumName, const vcl::String& ADescription = vcl::String());
  /// Registers the custom events of the native event type ATypeName (e.g. "TNotifyEvent"), made by
  /// AEventClass; AClassName names the event class in messages. A type registered already here is
  /// an assertion "Skriptingová třída %s (%s) je již zaregistrovaná.".
  void AddEventClass(const vcl::String& AClassName, const vcl::String& ATypeName, TfsEventClass AEventClass);
  /// Registers an event class that describes itself: E::StaticClass()->ClassName(), E::TypeName()
  /// and E::Class().
  template <class E>
  void AddEventClass() {
    AddEventClass(E::StaticClass()->ClassName(), E::TypeName(), E::Class());
  }
  /// The event class registered for the native event type here, else up the parent chain; empty
  /// when none.
  TfsEventClass FindEventClass(const vcl::String& ATypeName) const;
  /// Makes AForm reachable by its name with its components as members: a form (TCustomForm) or a
  /// frame whose class is not registered is registered first (ancestor "TForm" or "TFrame", which
  /// must be registered); a component of another unregistered class registers nothing. Then each
  /// component AForm owns becomes a member of the class and AForm a global variable.
  void AddComponent(vcl::TComponent* AForm, const vcl::String& ADescription = vcl::String());
  /// The same as AddComponent.
  void AddForm(vcl::TComponent* AForm, const vcl::String& ADescription = vcl::String()) {
    AddComponent(AForm, ADescription);
  }

  // ---- the application context and the scripting service ----
  /// Connects the script to an application context (kept).
  void ConnectToAppContext(qrl::IQvApplicationContext* AAppContext);
  /// The context of this script or, up the parent chain, of the nearest one that has one; null.
  qrl::IQvApplicationContext* FindAppContext() const;
  /// The scripting service of FindAppContext (found once and kept); null without a context.
  /// Raises the context's error when the context lacks the service.
  qrl::IQvQorvaScriptingACe* GetScriptingACe();

  // ---- code ----
  /// Compiles as Compile and writes the program's code to AILCode whether or not it compiled.
  bool Compile(vcl::TStream& AILCode);
  /// Checks Lines as Compile does, without building the program here, and writes its code to
  /// AStream when it compiles. The code holds the syntax, the text and every unit the program uses,
  /// in a framed, checksummed form. On failure the error texts are set and nothing is written.
  bool GetILCode(vcl::TStream& AStream);
  /// Reads code written by GetILCode from AStream (to its end) and compiles the program it holds,
  /// Lines and SyntaxType taking its text and syntax; used units come from the code, not OnGetUnit.
  /// Code that is damaged, truncated or not script code is refused with ErrorMsg "Invalid script
  /// code: <reason>" and nothing is built.
  bool SetILCode(vcl::TStream& AStream);
  /// The text of the unit AName that the program being compiled uses: from the code while SetILCode
  /// compiles, else from the nearest OnGetUnit up the chain (called on a copy, so that the handler
  /// may replace or drop itself while it answers). False when nobody was there to ask.
  bool AskUnit(const vcl::String& AName, vcl::String& AText);

  // ---- compiling and running ----
  /// Compiles Lines in SyntaxType; True when no error was found. On failure ErrorMsg, ErrorPos
  /// ("line:column") and ErrorUnit say what and where; nothing of the failed program stays.
  /// C++Script, BasicScript and JScript compile only the one-function programs of Evaluate
  /// (ScriptSyntaxes.h); any other syntax name is "Unsupported syntax: <name>".
  bool Compile();
  /// Compile, then Execute when it succeeded; the result is that of Compile.
  bool Run();
  /// Runs the main block under a frame of the thread's scripting context. Raises the run's error
  /// (after OnError) and EScriptingStackOverflow when the thread's frames are exhausted.
  void Execute();
  /// Stops the run at its next statement (this script and every routine's local program). Called
  /// on the thread that runs the script: from a handler, OnRunLine or a window of that thread.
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
  /// As CallFunction, writing the parameters back into AParams afterwards (var parameters), also when
  /// the routine raises.
  vcl::Variant CallFunction1(const vcl::String& AName, vcl::Variant& AParams, bool AGlobal = false);
  /// As CallFunction for a routine already found; Null for a null routine.
  vcl::Variant CallFunction2(TfsProcVariable* AFunc, const vcl::Variant& AParams);
  /// The value of the item AName (through the parents); Null when none.
  vcl::Variant GetVariables(const vcl::String& AName);
  /// Assigns the item AName; registers a global Variant variable when there is none.
  void SetVariables(const vcl::String& AName, const vcl::Variant& AValue);
  /// Makes the next statement raise an Exception with AMessage (catchable by the script): the next
  /// one of this program's code, also when that is in one of its routines.
  void SetCreateExceptionBeforeNextStatementExecute(const vcl::String& AMessage);
  /// Raises the requested exception once (requested of this script or, for a routine's local
  /// program, of the program up to OwningProgram), unless that program is being evaluated (Evaluate,
  /// Modify): the request waits for its own code. Called by every statement before it runs.
  void CheckPendingException();
  /// Whether a statement of this script has anything to do as it starts: an exception was requested
  /// (CheckPendingException), or somebody observes (Observed).
  bool StatementWatched() { return Observed() || FPendingException || FPendingAbove; }
  /// Whether some script up the chain (this one included) has OnRunLine or OnCallStackChange.
  /// While nobody observes, one compare of the observer count: the chain is walked again only after
  /// an observer, a parent or an exception request of some script changed.
  bool Observed() {
    return FObserverGeneration == gScriptObserverGeneration.load(std::memory_order_relaxed) ? FObserved
                                                                                              : RefreshObserved();
  }

  // ---- call stack (kept by the first script up the chain that has OnCallStackChange) ----
  /// Pushes the line "<ARoutine> <AUnit>\t<APos>" (made only when some script keeps the stack); the
  /// script that keeps it, null when none does. The call's end gives that one to CallStackPop. When
  /// the observer raises, the line goes again and the exception passes on.
  TfsScript* CallStackPush(const vcl::String& ARoutine, const vcl::String& AUnit, const vcl::String& APos);
  void CallStackPop();
  /// Takes the last line off the stack AKeeper keeps (a CallStackPush's answer), telling its
  /// OnCallStackChange when it still has one: a line leaves the stack it went on, also when the
  /// observer was cleared or another was set meanwhile. Nothing for null.
  void CallStackPop(TfsScript* AKeeper);
  void CallStackSetPosition(const vcl::String& APos);
  vcl::String GetCallStackText() const;

  // ---- events and dispatch up the parent chain ----
  void DoRunLine(const vcl::String& AUnitName, const vcl::String& ASourcePos);
  void DoError(const vcl::String& AUnitName, const vcl::String& ASourcePos, const vcl::String& AErrorMessage);
  /// Records a statement line of AUnit ("line:column" positions); unit names compare without case.
  void AddCodeLine(const vcl::String& AUnitName, const vcl::String& APos);
  /// True when a statement starts on line ALine of AUnit (its name compared without case).
  bool IsExecutableLine(vcl::Integer ALine, const vcl::String& AUnitName = vcl::String()) const;

  // ---- properties ----
  TfsScript* Parent() const { return FParent; }
  /// The program this script's code belongs to: the script itself, or, for a routine's local
  /// program or the short-lived child of Evaluate and Modify, the first script up the chain that
  /// is neither. Custom events of script procedures are filed by it (ScriptEvents.h).
  TfsScript* OwningProgram();
  /// Hangs the script under AValue (null: none). The parent lists the scripts under it (Running asks
  /// them), so the scripts of one tree are used by one thread at a time. A script that is destroyed
  /// leaves its parent, and the scripts under it are left without one. Code compiled under another
  /// parent no longer runs (see RemoveItems): it names that parent's items. Refused with
  /// EInvalidOperation while the script runs (Running), as the clearings are.
  void SetParent(TfsScript* AValue);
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
  friend class TfsClassVariable;
  void AddEntry(const vcl::String& AName, TfsCustomVariable* AItem, bool AOwned);
  void Reindex(const vcl::String& AUpper);
  /// Frees the items APred selects; whether it freed any. With AKeep they are taken out and handed
  /// over there instead (in the order they would be freed last-first), still whole.
  bool FreeWhere(const std::function<bool(TfsCustomVariable*)>& APred,
                 std::vector<TfsCustomVariable*>* AKeep = nullptr);
  /// The native classes connected to AItems (ConnectNativeToScriptingClass, AddClass) in any
  /// script of this one's tree are forgotten: the items leave or go.
  void ForgetNativeClasses(std::span<TfsCustomVariable* const> AItems);
  /// Items this script held were freed: the code compiled in it and in the scripts under it may
  /// name them, so it must not run any more.
  void CompiledItemsGone();
  /// Raises EInvalidOperation when the compiled code may name freed items (CompiledItemsGone).
  void CheckCompiledItems() const;
  /// The first script up the chain (this one included) that keeps the call stack; null.
  TfsScript* CallStackKeeper() const;
  /// Tells AKeeper's OnCallStackChange the call stack AKeeper keeps, this script as the sender.
  void NotifyCallStack(TfsScript* AKeeper);
  /// Raises EInvalidOperation while the script runs: a clearing operation would free what the run
  /// walks.
  void CheckNotRunning() const;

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
  // The scripts whose parent this one is (Running asks them).
  std::vector<TfsScript*> FChildren;
  // Execute calls in progress (a handler may call Execute again while one runs).
  vcl::Integer FExecuteDepth = 0;
  // Compile calls in progress: a constant's value may call a routine of the host meanwhile.
  vcl::Integer FCompiling = 0;
  // The compiled code may name items freed since it was compiled: it must not run.
  bool FCompiledItemsGone = false;
  // A routine's local program or an evaluation's child (OwningProgram steps over it).
  bool FLocalProgram = false;
  // Evaluate and Modify calls in progress on this program (CheckPendingException waits).
  vcl::Integer FEvaluating = 0;
  bool FEvaluteRiseError = false;
  bool FPendingException = false;
  // Observed's answer for the chain, valid while the observer count is FObserverGeneration.
  bool FObserved = false;
  // A script this one's code belongs to (up to OwningProgram) has an exception requested; valid as
  // FObserved is.
  bool FPendingAbove = false;
  std::uint32_t FObserverGeneration = 0;
  bool RefreshObserved();
  vcl::String FPendingMessage;
  std::unordered_map<vcl::String, std::set<vcl::Integer>> FCodeLines;  // by upper-case unit name
  qrl::TScriptingContext* FScriptingContext = nullptr;
  std::vector<std::pair<vcl::String, vcl::String>> FUnRegisteredTypes;
  struct TEventClassEntry {
    vcl::String ClassName;
    vcl::String TypeName;
    TfsEventClass Make;
  };
  std::vector<TEventClassEntry> FEventClasses;
  std::vector<std::unique_ptr<TfsClassVariable>> FUnregisteredClasses;
  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  vcl::IPtr<qrl::IQvQorvaScriptingACe> FScriptingACe;
  using TUnitTexts = std::vector<std::pair<vcl::String, vcl::String>>;
  /// Compile, recording in AUnits the text of every unit the program uses.
  bool CompileWithUnits(TUnitTexts* AUnits);
  /// GetILCode's work: the text checked in a scratch program under this one, its code written.
  bool CheckIntoCode(vcl::TStream& AStream);
  // While Compile(AILCode) runs: the units given so far; while SetILCode compiles: the units the
  // code holds, the only ones there are.
  TUnitTexts* FUnitsHeard = nullptr;
  const TUnitTexts* FUnitsGiven = nullptr;
  /// The items of an enumeration (AddEnum, DeclareEnum); its names checked here alone when ALocal.
  void AddEnumItems(const vcl::String& ATyp, const vcl::String& ANames, const vcl::String& ADescription,
                    bool ALocal);
  /// Runs ARun (TfsScript& -> Variant) with a short-lived child script under the running program (or
  /// this script) for Evaluate and Modify: the owning program counts as evaluated meanwhile, and no
  /// OnRunLine or OnCallStackChange up the chain (and no OnError, when AQuietErrors) hears of it.
  template <class F>
  vcl::Variant InChildScript(bool AQuietErrors, F ARun);
  /// CallFunction2, writing the parameters' values after the call into AParamsBack when given.
  vcl::Variant CallRoutine(TfsProcVariable* AFunc, const vcl::Variant& AParams, vcl::Variant* AParamsBack);
  TfsClassVariable* Placeholder(bool ANewInstanceBeforeConstructor);
};

/// Raised after a handler returned that freed a script whose run is on the thread's stack: the runs
/// unwind up to the outermost one of a freed script, which ends there. No vcl::Exception, so that
/// neither script code (except, finally) nor an error handler runs on the way.
struct TfsRunAbandoned {};

/// One run of a script's code on the calling thread: an Execute, a call of one of its routines by the
/// host or an event (CallFunction), an evaluation (Evaluate, Modify); a routine called by the code of
/// a run is part of it. While runs are on the thread's stack, a script that a
/// handler frees (its own OnRunLine, say, or the owner it belongs to) leaves its statements and
/// items, which the runs walk, until the outermost run ends; its own runs stop at once (see
/// TfsRunAbandoned) without touching it again, and the scripts under it keep running.
class TfsRunFrame {
 public:
  /// A run of the code of AOwner (a program, the program a routine belongs to).
  explicit TfsRunFrame(TfsScript* AOwner);
  ~TfsRunFrame();
  TfsRunFrame(const TfsRunFrame&) = delete;
  TfsRunFrame& operator=(const TfsRunFrame&) = delete;
  /// Whether the script of this run was freed meanwhile: nothing may touch it any more.
  bool Gone() const;
  /// Whether a TfsRunAbandoned ends at this run: its script was freed and no run further out
  /// belongs to a freed script. Such a run returns to its caller as if it had ended.
  bool EndsAbandonment() const;
  /// Runs AStep, a step of this run. When its script was freed under it and the abandonment ends
  /// here (EndsAbandonment), the run returns to its caller as if it had ended: nothing, or Null.
  template <class F>
  auto Guarded(F AStep) -> decltype(AStep()) {
    try {
      return AStep();
    } catch (const TfsRunAbandoned&) {
      if (!EndsAbandonment()) throw;
      if constexpr (std::is_void_v<decltype(AStep())>)
        return;
      else
        return vcl::Null();
    }
  }

 private:
  size_t FIndex;
};

/// The scripts freed under runs that have not ended yet, on every thread: while there are none,
/// ScriptGone asks nothing more.
extern std::atomic<std::uint32_t> gScriptsGone;
bool ScriptGoneOnThread(const TfsScript* AScript);
/// Whether AScript was freed while a run was on the thread's stack (the run has not ended yet).
inline bool ScriptGone(const TfsScript* AScript) {
  return gScriptsGone.load(std::memory_order_relaxed) != 0 && ScriptGoneOnThread(AScript);
}

/// The runs whose script was freed and that have not ended yet, on every thread: while none is,
/// CheckRunAbandoned asks nothing more.
extern std::atomic<std::uint32_t> gScriptRunsGone;
/// Raises TfsRunAbandoned when the calling thread has a run whose script was freed: after a callback
/// of the host returned (an observer, a routine, a property), whose code freed the running script.
void CheckRunAbandonedOnThread();
inline void CheckRunAbandoned() {
  if (gScriptRunsGone.load(std::memory_order_relaxed) != 0) CheckRunAbandonedOnThread();
}

/// Load-time work of the script unit: enters TfsScript in the class registry, so that streaming
/// finds it by name. Unload-time work: takes it out again.
void InitializeScriptUnit();
void FinalizeScriptUnit();

}  // namespace script
