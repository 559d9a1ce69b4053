// Registered classes and their members. A native class that scripts may use is one TfsClassVariable
// holding the class, the script name of its ancestor and its members; a member computes its value
// from the object it is applied to (the designator hands it the value of the step before it as
// ParentValue). Published properties of the reflection registry (base/Rtti.h) are read and written
// through their property information, so one declaration beside the class serves both the class's
// access by name and the scripts.
//
// Objects travel through scripts as their reference in an Int64 Variant, or in a reference-counted
// ARC Variant (runtime/VariantARC.h); 0 or Null is no object.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/Object.h"
#include "base/Rtti.h"
#include "script/PascalParser.h"
#include "script/Script.h"
#include "script/ScriptItems.h"

namespace script {

class TfsPropertyHelper;
class TfsCustomEvent;
class TfsEventHelper;

/// Makes the custom event of an event type for an object and a script procedure (ScriptEvents.h).
using TfsEventClass = std::function<std::unique_ptr<TfsCustomEvent>(vcl::TObject* AInstance, TfsProcVariable* AHandler)>;

/// Old-style property callbacks: the instance, its class and the property's upper-case name.
using TfsGetValueEvent = std::function<vcl::Variant(vcl::TObject* Instance, vcl::TClass ClassType,
                                                    const vcl::String& PropName)>;
using TfsSetValueEvent = std::function<void(vcl::TObject* Instance, vcl::TClass ClassType, const vcl::String& PropName,
                                            const vcl::Variant& Value)>;

/// Callables of the old-style property read callback (see OldCallMethodEvent).
template <class F>
concept OldGetValueEvent = std::is_invocable_r_v<vcl::Variant, F&, vcl::TObject*, vcl::TClass, const vcl::String&>;

using TfsGetValueNewEvent = std::function<vcl::Variant(vcl::TObject* Instance, vcl::TClass ClassType,
                                                       const vcl::String& PropName, TfsPropertyHelper* Caller)>;
using TfsSetValueNewEvent = std::function<void(vcl::TObject* Instance, vcl::TClass ClassType,
                                               const vcl::String& PropName, const vcl::Variant& Value,
                                               TfsPropertyHelper* Caller)>;

/// The object an Int64 reference or an ARC value stands for; null for Null, Empty and 0. An ARC
/// value whose instance was released raises EVariantARCInvalidUse (runtime/VariantARC.h).
vcl::TObject* ObjectOf(const vcl::Variant& AValue);
/// The reference of AObject as an Int64 Variant.
vcl::Variant ObjectRef(const vcl::TObject* AObject);

/// The base of members.
class TfsCustomHelper : public TfsCustomVariable {
 public:
  using TfsCustomVariable::TfsCustomVariable;
  /// "<parent item's name, or TypeName>.<Name> (<ASourcePos>)".
  vcl::String GetCallstackInfo(const vcl::String& ASourcePos) override;
  TfsCustomVariable* ParentRef() const { return FParentRef; }
  void SetParentRef(TfsCustomVariable* AValue) { FParentRef = AValue; }
  const vcl::Variant& ParentValue() const { return FParentValue; }
  void SetParentValue(const vcl::Variant& AValue) { FParentValue = AValue; }
  TfsScript* Prog() const { return FProgram; }
  void SetProg(TfsScript* AValue) { FProgram = AValue; }
  vcl::TClass ClassRef() const { return FClassRef; }
  void SetClassRef(vcl::TClass AValue) { FClassRef = AValue; }
  /// Whether a callback of the member runs: a call made meanwhile (the callback calling back into
  /// the script, which calls the member again) gives the parameters back as it found them.
  bool Calling() const { return FCalls > 0; }

 protected:
  /// The object ParentValue refers to (a plain reference or an ARC value); null for Null, Empty
  /// and 0. An ARC value whose instance may not be used any more raises EVariantARCInvalidUse, its
  /// message extended by "\r\nunit: <unit>, pos: <pos>, expression: <parent>.<member> (<type>)"
  /// from ParentRef's declaration.
  vcl::TObject* Instance();

  TfsCustomVariable* FParentRef = nullptr;
  vcl::Variant FParentValue;
  TfsScript* FProgram = nullptr;
  vcl::TClass FClassRef = nullptr;
  // The callbacks of the member running now (more than one when it is called again from one).
  int FCalls = 0;
};

/// A property: a published property of the object's class, or get/set callbacks.
class TfsPropertyHelper : public TfsCustomHelper {
 public:
  TfsPropertyHelper(const vcl::String& AName, TfsVarType ATyp, const vcl::String& ATypeName, bool AIsPublished)
      : TfsCustomHelper(AName, ATyp, ATypeName), FIsPublished(AIsPublished) {}
  /// The property of the parent object: the published property (Null without an object), else
  /// OnGetValue, else OnGetValueNew; Boolean members as Booleans.
  vcl::Variant GetValue() override;
  /// Writes the property of the parent object (the published property, else OnSetValue, else
  /// OnSetValueNew); raises vcl::Exception without an object and for a read-only property.
  void SetValue(const vcl::Variant& AValue) override;
  bool IsPublished() const { return FIsPublished; }
  /// Makes the property one of array type: its elements are read and written through an element
  /// accessor (RefItem, owned) of up to three indexes of the element type, and its stored value
  /// starts as a one-element array.
  void SetArrayElement(TfsVarType AElementType, const vcl::String& AElementTypeName);
  TfsGetValueEvent OnGetValue;
  TfsSetValueEvent OnSetValue;
  TfsGetValueNewEvent OnGetValueNew;
  TfsSetValueNewEvent OnSetValueNew;

 private:
  bool FIsPublished;
  std::unique_ptr<TfsCustomHelper> FElements;
};

/// A host routine's work on the values of its arguments (one per parameter, in order), without its
/// parameter items: a call evaluates the arguments into a buffer of its own and hands them over.
using TfsDirectCall = vcl::Variant (*)(const vcl::Variant* AArgs);

/// A method, a global function or an indexed property: parameters from a declaration text, a call
/// through OnCallNew.
class TfsMethodHelper : public TfsCustomHelper {
 public:
  /// Parses ASyntax ("function Name(a: Integer; var b: String = 'x'): Integer", "procedure Name",
  /// "constructor Create") with the types of AProgram. Raises vcl::Exception "<message> in
  /// declaration <ASyntax>" for a text that does not parse.
  TfsMethodHelper(const vcl::String& ASyntax, TfsScript* AProgram);
  /// The call. With OnCall (old style) the arguments go in the value array, the callback's result
  /// is the value, the var parameters take back their elements and the elements are Null again
  /// afterwards (also when the callback raises). With OnCallNew the calling thread's scripting
  /// context first records the parent item's type name (the member's own without a parent) as
  /// LastNewType. Without either callback, DirectCall on the parameters' values (CallDirect); without
  /// that either, the integer 0. An indexed property's callback hears its name with ".GET". The
  /// instance is that of Instance().
  vcl::Variant GetValue() override;
  /// DirectCall on AArgs (one value per parameter), a Boolean function's result made a Boolean as
  /// GetValue makes it.
  vcl::Variant CallDirect(const vcl::Variant* AArgs);
  /// An indexed property's write: the callback hears the name with ".SET" and AValue after the
  /// indexes (old style: as the last element of an array 0..count; new style: as the parameter after
  /// the indexes); ignored for other methods.
  void SetValue(const vcl::Variant& AValue) override;
  /// The argument at AIndex; during an indexed property's write, the value written at the index
  /// after the last parameter.
  vcl::Variant Params(vcl::Integer AIndex) const;
  /// Writes the argument at AIndex (what a var parameter gives back).
  void SetParams(vcl::Integer AIndex, const vcl::Variant& AValue);
  const vcl::String& Syntax() const { return FSyntax; }
  const vcl::String& Category() const { return FCategory; }
  void SetCategory(const vcl::String& AValue) { FCategory = AValue; }
  bool IndexMethod() const { return FIndexMethod; }
  void SetIndexMethod(bool AValue) { FIndexMethod = AValue; }
  /// Drops the reference-counted values left in the parameters after a call (each written to the
  /// log "ARCScripting", ScriptARC.h); failures are swallowed.
  void ClearARCVariables(const vcl::String& ASourcePos) override;
  TfsCallMethodEvent OnCall;
  TfsCallMethodNewEvent OnCallNew;
  /// The method answers the length of its one text argument and nothing else: a call on a text
  /// variable may read the length in place instead (the standard Length).
  bool TextLength = false;
  /// The routine's work on evaluated arguments (the standard routines have one and no callback): a
  /// designator calls it directly, without writing the parameters, when the routine has no callback.
  TfsDirectCall DirectCall = nullptr;

 private:
  TfsMethodHelper(const TfsMethodSyntax& AParsed, const vcl::String& ASyntax, TfsScript* AProgram);
  /// Makes the value a callback gave what the routine's type makes it: a Boolean function's result
  /// (other than Null and Empty) a Boolean, True for anything but 0.
  void Typed(vcl::Variant& AResult) const;
  /// The old-style call with the arguments in FVarArray (in an array of its own when called again
  /// while a callback runs, so that the running callback's array stays its own).
  vcl::Variant CallOld(const vcl::String& AName);
  vcl::Variant FVarArray;  // the old-style callbacks' arguments, 0..count-1, Null between calls
  vcl::String FSyntax;
  vcl::String FCategory;
  bool FIndexMethod = false;
  vcl::Variant FSetValue;
};

/// The character of a text at a 1-based index (its one parameter); writing replaces the character
/// in the item the text came from. An index outside the text raises ERangeError.
class TfsStringCharHelper : public TfsCustomHelper {
 public:
  TfsStringCharHelper();
  vcl::Variant GetValue() override;
  void SetValue(const vcl::Variant& AValue) override;
};

/// The element of an array, of the element type given at creation, at the indexes given as its
/// parameters. Reads and writes the array held by the item before it in place (ParentRef), else its
/// ParentValue; an array of 1, 2 or 3 dimensions is indexed by the first 1, 2 or 3 parameters, any
/// other reads as Null and is not written. An index outside the bounds, or fewer indexes than the
/// array has dimensions, raises EVariantBadIndexError. When the item before it is a property, a
/// write goes back through the property (which refuses it when read-only).
class TfsArrayHelper : public TfsCustomHelper {
 public:
  /// One index parameter.
  TfsArrayHelper(TfsVarType AElementType, const vcl::String& AElementTypeName);
  /// ADimCount index parameters of type Int64; -1: three, the first required and the other two
  /// optional.
  TfsArrayHelper(const vcl::String& AName, vcl::Integer ADimCount, TfsVarType AElementType,
                 const vcl::String& AElementTypeName);
  vcl::Variant GetValue() override;
  void SetValue(const vcl::Variant& AValue) override;
  /// The element at AIndex of AArray; writes AValue there, converted to the element type.
  vcl::Variant Get(const vcl::Variant& AArray, vcl::Integer AIndex) const;
  void Put(vcl::Variant& AArray, vcl::Integer AIndex, const vcl::Variant& AValue) const;

 private:
  /// The array indexed: the parent item's stored value, else ParentValue.
  vcl::Variant& Target();
  /// The indexes for AArray's dimensions; false for an array of another number of dimensions.
  bool Indexes(const vcl::Variant& AArray, std::vector<vcl::Integer>& AIndexes) const;
};

/// A component owned by a registered form, reached as a member of the form's class by the
/// component's name (Form1.Button1); its value is the component.
class TfsComponentHelper : public TfsCustomHelper {
 public:
  /// Named after the component, typed by its class name (fvtClass); read-only.
  explicit TfsComponentHelper(vcl::TComponent* AComponent);
  /// The component's reference.
  vcl::Variant GetValue() override;
  vcl::TComponent* Component() const { return FComponent; }

 private:
  vcl::TComponent* FComponent;
};

/// A registered class: its native class, its script ancestor and its members (owned).
class TfsClassVariable : public TfsCustomVariable {
 public:
  /// Name and type name from the class; type fvtClass; one optional Variant parameter (a type
  /// cast's argument).
  TfsClassVariable(vcl::TClass AClass, const vcl::String& AAncestor);
  ~TfsClassVariable() override;

  /// A method member from its declaration (a later member of the name replaces the earlier one).
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                             const vcl::String& ADescription = vcl::String());
  /// A class method: AddMethod with the member's Category "class"; scripts call it on the class
  /// (TMyClass.Method, the callback's object is null) or on an instance.
  TfsMethodHelper* AddClassMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                  const vcl::String& ADescription = vcl::String());
  /// A constructor member: "constructor Create(...)" becomes a function of the same parameters
  /// whose result type is Constructor.
  TfsMethodHelper* AddConstructor(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                  const vcl::String& ADescription = vcl::String());
  /// A property member read and written through callbacks (read-only without ASetEvent). An empty
  /// type name is an assertion failure; an unknown one gives fvtUnknown.
  TfsPropertyHelper* AddProperty(const vcl::String& AName, const vcl::String& ATyp, TfsGetValueNewEvent AGetEvent,
                                 TfsSetValueNewEvent ASetEvent = nullptr,
                                 const vcl::String& ADescription = vcl::String());
  /// An event member: scripts attach a procedure by assigning its name, detach it with 0. The
  /// native event property is AOriginalName when not empty, else AName; AEvent makes the custom
  /// events (ScriptEvents.h).
  TfsEventHelper* AddEvent(const vcl::String& AName, TfsEventClass AEvent, const vcl::String& AOriginalName = vcl::String(),
                           const vcl::String& ADescription = vcl::String());
  /// An indexed property: a method member "function AName(p0: T0; p1: T1...): ATyp" with the
  /// comma-separated parameter types AParams, read-only when AReadOnly. Scripts write obj.AName[i, j];
  /// ACallEvent hears the name with ".GET" for a read and ".SET" for a write, which gives the value
  /// as the parameter after the indexes (TfsMethodHelper::Params).
  TfsMethodHelper* AddIndexProperty(const vcl::String& AName, const vcl::String& AParams, const vcl::String& ATyp,
                                    TfsCallMethodNewEvent ACallEvent, bool AReadOnly = false,
                                    const vcl::String& ADescription = vcl::String());
  /// AddIndexProperty, and the property becomes the class's default: obj[i] stands for obj.AName[i].
  TfsMethodHelper* AddDefaultProperty(const vcl::String& AName, const vcl::String& AParams, const vcl::String& ATyp,
                                      TfsCallMethodNewEvent ACallEvent, bool AReadOnly = false,
                                      const vcl::String& ADescription = vcl::String());
  // The registrations with old-style callbacks (TfsCallMethodEvent, TfsGetValueEvent and
  // TfsSetValueEvent) do what their new-style twins do.
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, F ACallEvent, const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddMethod(ASyntax, TfsCallMethodNewEvent(), ADescription), TfsCallMethodEvent(std::move(ACallEvent)));
  }
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, F ACallEvent, TScriptingAttributeList AAttributes,
                             const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddMethod(ASyntax, TfsCallMethodNewEvent(), std::move(AAttributes), ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddClassMethod(const vcl::String& ASyntax, F ACallEvent,
                                  const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddClassMethod(ASyntax, TfsCallMethodNewEvent(), ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddClassMethod(const vcl::String& ASyntax, F ACallEvent, TScriptingAttributeList AAttributes,
                                  const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddClassMethod(ASyntax, TfsCallMethodNewEvent(), std::move(AAttributes), ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  /// The old-style default property behind the attribute gate; an empty type name is an assertion
  /// failure.
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddDefaultProperty(const vcl::String& AName, const vcl::String& AParams, const vcl::String& ATyp,
                                      F ACallEvent, bool AReadOnly, TScriptingAttributeList AAttributes,
                                      const vcl::String& ADescription = vcl::String()) {
    CheckTyped(AName, ATyp);
    return WithOldCall(
        AddDefaultProperty(AName, AParams, ATyp, TfsCallMethodNewEvent(), AReadOnly, std::move(AAttributes), ADescription),
        TfsCallMethodEvent(std::move(ACallEvent)));
  }
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddConstructor(const vcl::String& ASyntax, F ACallEvent,
                                  const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddConstructor(ASyntax, TfsCallMethodNewEvent(), ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddIndexProperty(const vcl::String& AName, const vcl::String& AParams, const vcl::String& ATyp,
                                    F ACallEvent, bool AReadOnly = false,
                                    const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddIndexProperty(AName, AParams, ATyp, TfsCallMethodNewEvent(), AReadOnly, ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  template <OldCallMethodEvent F>
  TfsMethodHelper* AddDefaultProperty(const vcl::String& AName, const vcl::String& AParams, const vcl::String& ATyp,
                                      F ACallEvent, bool AReadOnly = false,
                                      const vcl::String& ADescription = vcl::String()) {
    return WithOldCall(AddDefaultProperty(AName, AParams, ATyp, TfsCallMethodNewEvent(), AReadOnly, ADescription),
                       TfsCallMethodEvent(std::move(ACallEvent)));
  }
  /// A property read and written through old-style callbacks (read-only without ASetEvent).
  template <OldGetValueEvent G>
  TfsPropertyHelper* AddProperty(const vcl::String& AName, const vcl::String& ATyp, G AGetEvent,
                                 TfsSetValueEvent ASetEvent = nullptr, const vcl::String& ADescription = vcl::String()) {
    return WithOldAccess(AddProperty(AName, ATyp, TfsGetValueNewEvent(), TfsSetValueNewEvent(), ADescription),
                         TfsGetValueEvent(std::move(AGetEvent)), std::move(ASetEvent));
  }
  template <OldGetValueEvent G>
  TfsPropertyHelper* AddProperty(const vcl::String& AName, const vcl::String& ATyp, TScriptingAttributeList AAttributes,
                                 G AGetEvent, TfsSetValueEvent ASetEvent = nullptr,
                                 const vcl::String& ADescription = vcl::String()) {
    return WithOldAccess(
        AddProperty(AName, ATyp, std::move(AAttributes), TfsGetValueNewEvent(), TfsSetValueNewEvent(), ADescription),
        TfsGetValueEvent(std::move(AGetEvent)), std::move(ASetEvent));
  }
  /// Gives AProperty (when not null) the old-style callbacks, read-only without ASetEvent; AProperty.
  static TfsPropertyHelper* WithOldAccess(TfsPropertyHelper* AProperty, TfsGetValueEvent AGetEvent,
                                          TfsSetValueEvent ASetEvent);

  /// The default property; null when the class has none (its ancestors may).
  TfsMethodHelper* DefProperty() const { return FDefProperty; }
  /// Members for the published properties of the class itself (not its ancestors).
  void AddPublishedProperties();
  /// The first member of that name (ASCII case ignored), else the ancestors' through Prog; null.
  TfsCustomVariable* Find(const vcl::String& AName) const;
  /// AddMethod behind the script's attribute gate (TfsScript::AttributesAllowRegistration): null
  /// when refused (the attributes freed), else the member carrying them.
  TfsMethodHelper* AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                             TScriptingAttributeList AAttributes, const vcl::String& ADescription = vcl::String());
  /// AddClassMethod behind the attribute gate.
  TfsMethodHelper* AddClassMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                  TScriptingAttributeList AAttributes, const vcl::String& ADescription = vcl::String());
  /// AddDefaultProperty behind the attribute gate: null when refused, else the default property,
  /// carrying the attributes.
  TfsMethodHelper* AddDefaultProperty(const vcl::String& AName, const vcl::String& AParams, const vcl::String& ATyp,
                                      TfsCallMethodNewEvent ACallEvent, bool AReadOnly,
                                      TScriptingAttributeList AAttributes, const vcl::String& ADescription = vcl::String());
  /// AddConstructor behind the attribute gate.
  TfsMethodHelper* AddConstructor(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                  TScriptingAttributeList AAttributes, const vcl::String& ADescription = vcl::String());
  /// AddProperty behind the attribute gate.
  TfsPropertyHelper* AddProperty(const vcl::String& AName, const vcl::String& ATyp, TScriptingAttributeList AAttributes,
                                 TfsGetValueNewEvent AGetEvent, TfsSetValueNewEvent ASetEvent = nullptr,
                                 const vcl::String& ADescription = vcl::String());
  /// AddEvent behind the attribute gate.
  TfsEventHelper* AddEvent(const vcl::String& AName, TfsEventClass AEvent, TScriptingAttributeList AAttributes,
                           const vcl::String& AOriginalName = vcl::String(),
                           const vcl::String& ADescription = vcl::String());
  /// An event member whose custom events are made by the event class the script registered for
  /// the native event type AEventTypeName (TfsScript::AddEventClass). Raises vcl::Exception "No
  /// event class is registered for the event type <name>" when there is none.
  TfsEventHelper* AddEventOfType(const vcl::String& AName, const vcl::String& AEventTypeName,
                                 const vcl::String& AOriginalName = vcl::String(),
                                 const vcl::String& ADescription = vcl::String());
  /// A member for AComponent (TfsComponentHelper), found by the component's name.
  TfsComponentHelper* AddComponent(vcl::TComponent* AComponent);
  vcl::Integer MembersCount() const { return static_cast<vcl::Integer>(FMembers.size()); }
  TfsCustomVariable* Members(vcl::Integer AIndex) const { return FMembers[static_cast<size_t>(AIndex)]; }

  /// A type cast's argument when given, else a fresh instance when DoNewInstance, else Null; the
  /// cast argument is reset afterwards.
  vcl::Variant GetValue() override;
  const vcl::String& Ancestor() const { return FAncestor; }
  vcl::TClass ClassRef() const { return FClassRef; }
  TfsScript* Prog() const { return FProgram; }
  void SetProgram(TfsScript* AValue) { FProgram = AValue; }
  bool DoNewInstance = false;
  bool NewInstanceBeforeConstructor = true;

 private:
  void AddMember(TfsCustomVariable* AMember);
  /// Asserts that a property of AName has a type name (ATyp not empty).
  static void CheckTyped(const vcl::String& AName, const vcl::String& ATyp);
  vcl::String FAncestor;
  vcl::TClass FClassRef;
  std::vector<TfsCustomVariable*> FMembers;
  // Members replaced by later ones of their kind and name, kept while the class lives.
  std::vector<std::unique_ptr<TfsCustomVariable>> FReplaced;
  TfsScript* FProgram = nullptr;
  TfsMethodHelper* FDefProperty = nullptr;
};

}  // namespace script
