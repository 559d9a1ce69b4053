/*
 * Gives a script its access to host objects: class items hold the members a host registers, and a
 * member reads, writes or calls on the object that its parent value refers to. Registration builds
 * a member, ties it to the class and passes it to AddMember, which fills the list that Find
 * searches along the ancestor chain. At run time the indexes and arguments are placed in the
 * member's own parameter items first, then GetValue or SetValue picks the callback or published
 * property to use. Array and string elements work alike, but on the parent's value instead of an
 * object.
 */
#include "script/ScriptClasses.h"

#include <typeinfo>
#include <utility>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "runtime/QvScriptingContext.h"
#include "runtime/VariantARC.h"
#include "script/PascalParser.h"
#include "script/ScriptDesignators.h"
#include "script/ScriptEvents.h"
#include "script/ScriptTexts.h"
#include "script/ScriptTypes.h"

namespace script {

// A value that is no object reference gives nullptr, so callers cannot tell it from a nil object.
// The address travels as an integer inside the Variant.
vcl::TObject* ObjectOf(const vcl::Variant& AValue) {
  if (!IsObjectReference(AValue)) return nullptr;
  // An ARC value's conversion checks that its instance may still be used.
  return reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(AValue.AsInt64()));
}

// The Variant holds only the address: nil becomes 0, ownership stays where it was, and the const
// of the pointer is lost when ObjectOf reads it back.
vcl::Variant ObjectRef(const vcl::TObject* AObject) {
  return vcl::Variant(static_cast<vcl::Int64>(reinterpret_cast<intptr_t>(AObject)));
}

// ---- TfsCustomHelper ----

vcl::String TfsCustomHelper::GetCallstackInfo(const vcl::String& ASourcePos) {
  // Uses the name of the item before the dot, or the type name when there is none, giving for
  // example "List.Add (12:5)".
  return (FParentRef ? FParentRef->Name() : FTypeName) + u"." + FName + u" (" + ASourcePos + u")";
}

// Adds the place in the script to the error raised for an ARC value that may no longer be used.
// The exception is caught by reference and rethrown with a bare throw, so its type is kept and
// handlers further out see the extended message.
vcl::TObject* TfsCustomHelper::Instance() {
  try {
    return ObjectOf(FParentValue);
  } catch (qrl::EVariantARCInvalidUse& e) {
    vcl::String unit, pos, name, type;
    if (FParentRef) {
      unit = FParentRef->SourceUnit();
      pos = FParentRef->SourcePos();
      name = FParentRef->Name();
      type = FParentRef->TypeName();
    }
    e.SetMessage(vcl::Format(u"%0:s\r\nunit: %1:s, pos: %2:s, expression: %3:s.%4:s (%5:s)",
                             {e.Message(), unit, pos, name, FName, type}));
    throw;
  }
}

// ---- TfsPropertyHelper ----

vcl::Variant TfsPropertyHelper::GetValue() {
  // Null stays the result when no getter applies, when a published property has no instance and no
  // host getter, or when the class has no such published property.
  vcl::Variant result = vcl::Null();
  vcl::TObject* instance = Instance();
  if (FIsPublished && instance) {
    if (vcl::GetPropInfo(instance, FName)) result = vcl::GetPropValue(*instance, FName, false);
  } else if (OnGetValue) {
    // Host getters are called for a nil object too, unlike SetValue, so they have to cope with a
    // null instance. The older form wins when both are set.
    result = OnGetValue(instance, FClassRef, FUppercaseName);
  } else if (OnGetValueNew) {
    result = OnGetValueNew(instance, FClassRef, FUppercaseName, this);
  }
  // The host's getter may have freed the running script.
  CheckRunAbandoned();
  // Any non-zero number counts as True: -1 compares unequal to 0 and becomes True. Null is left
  // alone so that a missing value does not turn into False.
  if (FTyp == fvtBool && !vcl::VarIsNull(result)) result = vcl::Variant(!(result == vcl::Variant(0)));
  return result;
}

void TfsPropertyHelper::SetValue(const vcl::Variant& AValue) {
  vcl::TObject* instance = Instance();
  // The nil test comes before the read-only test, so a nil object is what gets reported when both
  // apply.
  if (!instance) throw vcl::Exception(u"Cannot set property " + FName + u" of a nil object");
  if (FIsReadOnly) throw vcl::Exception(u"Property " + FName + u" is read-only");
  if (FIsPublished) {
    // The cast through Cardinal keeps the mask unsigned when it is widened: a set with only bit 31
    // gives 2147483648, not a negative number.
    vcl::PPropInfo prop = vcl::GetPropInfo(instance, FName);
    // A set written as its elements takes their bits.
    if (prop && prop->PropType && prop->PropType->Kind == vcl::tkSet && vcl::VarIsArray(AValue))
      vcl::SetPropValue(*instance, FName, vcl::Variant(static_cast<vcl::Int64>(static_cast<vcl::Cardinal>(SetToMask(AValue)))));
    else
      vcl::SetPropValue(*instance, FName, AValue);
  }
  else if (OnSetValue)
    OnSetValue(instance, FClassRef, FUppercaseName, AValue);
  else if (OnSetValueNew)
    OnSetValueNew(instance, FClassRef, FUppercaseName, AValue, this);
  // The object's setter, or the host's, may have freed the running script.
  CheckRunAbandoned();
}

// Makes the property indexable. The dimension count -1 asks for a helper with one required and two
// optional indexes, as the real number of dimensions is known only from the array read later.
// FRefItem merely points at the helper that FElements owns, and the one-element array in FValue
// gives the property a value of array kind.
void TfsPropertyHelper::SetArrayElement(TfsVarType AElementType, const vcl::String& AElementTypeName) {
  FElements = std::make_unique<TfsArrayHelper>(vcl::String(), -1, AElementType, AElementTypeName);
  FRefItem = FElements.get();
  FValue = vcl::VarArrayCreate({0, 0}, vcl::varVariant);
}

// ---- TfsMethodHelper ----

namespace {
/// A Variant array 0..ACount-1 whose elements are Null.
vcl::Variant NullArray(vcl::Integer ACount) {
  // ACount must be at least 1 for these bounds to be valid; callers with no parameters use an
  // empty Variant instead.
  vcl::Variant a = vcl::VarArrayCreate({0, ACount - 1}, vcl::varVariant);
  for (vcl::Integer k = 0; k < ACount; ++k) vcl::VarArrayPut(a, vcl::Null(), {k});
  return a;
}
}  // namespace

namespace {
TfsMethodSyntax ParseOrRaise(const vcl::String& ASyntax, TfsScript* AProgram) {
  return TfsPascalParser::ParseMethodSyntax(ASyntax, AProgram);
}
}  // namespace

// The syntax is parsed before delegating, because the base class needs the name and result type in
// its initialiser. A syntax error therefore raises before any part of the helper exists.
TfsMethodHelper::TfsMethodHelper(const vcl::String& ASyntax, TfsScript* AProgram)
    : TfsMethodHelper(ParseOrRaise(ASyntax, AProgram), ASyntax, AProgram) {}

// A procedure has no result type and is entered as a Variant with an empty type name. Parameter
// items are added in declaration order, and that order is the index used by GetParam, Params and
// the argument arrays.
TfsMethodHelper::TfsMethodHelper(const TfsMethodSyntax& AParsed, const vcl::String& ASyntax, TfsScript* AProgram)
    : TfsCustomHelper(AParsed.Name, AParsed.IsFunc ? AParsed.Result.Typ : fvtVariant,
                      AParsed.IsFunc ? AParsed.Result.TypeName : vcl::String()),
      FSyntax(ASyntax) {
  FProgram = AProgram;
  // AddIndexProperty overrides this for index properties that can be written.
  FIsReadOnly = true;
  for (const auto& p : AParsed.Params) {
    auto* item = new TfsParamItem(p.Name, p.Type.Typ, p.Type.TypeName, p.IsOptional, p.IsVar);
    item->SetDefValue(p.DefValue);
    Add(item);
  }
  if (Count() > 0) FVarArray = NullArray(Count());
}

// Passes a null method through, so it can wrap the registration overloads that return nullptr when
// the attributes are refused. OnCall takes precedence over OnCallNew in GetValue and SetValue.
TfsMethodHelper* WithOldCall(TfsMethodHelper* AMethod, TfsCallMethodEvent ACallEvent) {
  if (AMethod) AMethod->OnCall = std::move(ACallEvent);
  return AMethod;
}

// Calls the older callback form, which receives its arguments as one Variant array, and copies
// changed var parameters back afterwards. GetValue must have raised FCalls already, since the
// choice of array depends on it.
vcl::Variant TfsMethodHelper::CallOld(const vcl::String& AName) {
  vcl::Integer n = Count();
  vcl::Variant own;
  // FCalls is 1 for the outermost call, which uses the shared FVarArray. A call nested inside the
  // callback gets its own array; otherwise it would overwrite the arguments the outer callback is
  // still using.
  vcl::Variant& args = FCalls > 1 ? own : FVarArray;
  if (FCalls > 1 && n > 0) own = NullArray(n);
  for (vcl::Integer k = 0; k < n; ++k) vcl::VarArrayPut(args, GetParam(k)->GetValue(), {k});
  // The array is Null again after the call, whatever the callback did with it.
  vcl::TScopeExit reset([&args, n] { args = n > 0 ? NullArray(n) : vcl::Variant(); });
  vcl::Variant r = OnCall(Instance(), FClassRef, AName, args);
  CheckRunAbandoned();  // the host's routine may have freed the running script
  // The callback may have replaced the array with something else, so values are copied back only
  // if it still has one dimension with the expected bounds, for example 0 to 1 for two parameters.
  bool fits = n > 0 && vcl::VarIsArray(args) && vcl::VarArrayDimCount(args) == 1 &&
              vcl::VarArrayLowBound(args, 1) == 0 && vcl::VarArrayHighBound(args, 1) == n - 1;
  if (fits)
    for (vcl::Integer k = 0; k < n; ++k)
      if (GetParam(k)->IsVarParam()) GetParam(k)->SetValue(vcl::VarArrayGet(args, {k}));
  return r;
}

// Tries OnCall, then OnCallNew, then DirectCall. FCalls counts the calls in progress, and the
// scope guard lowers it on exceptions as well, so a failed call does not make the next one look
// nested.
vcl::Variant TfsMethodHelper::GetValue() {
  // An index property has one callback for both directions, told apart by the name: reading ITEMS
  // passes ITEMS.GET, writing passes ITEMS.SET.
  const vcl::String name = FIndexMethod ? FUppercaseName + u".GET" : FUppercaseName;
  vcl::Variant r;
  ++FCalls;
  vcl::TScopeExit called([this] { --FCalls; });
  if (OnCall) {
    r = CallOld(name);
  } else if (OnCallNew) {
    vcl::TObject* instance = Instance();
    // What the callback wraps into an ARC value is recorded with the type the script knows it by.
    if (FProgram) FProgram->ScriptingContext()->FLastNewType = FParentRef ? FParentRef->TypeName() : FTypeName;
    r = OnCallNew(instance, FClassRef, name, this);
    CheckRunAbandoned();
  } else if (DirectCall) {
    // Values are copied in parameter order, so the callee gets a plain array. With no parameters
    // the pointer may be null and must not be read.
    std::vector<vcl::Variant> args;
    args.reserve(static_cast<size_t>(Count()));
    for (vcl::Integer k = 0; k < Count(); ++k) args.push_back(GetParam(k)->Value());
    // Returns at once because CallDirect has already applied Typed to the result.
    return CallDirect(args.data());
  } else {
    // A method without any callback yields 0 instead of raising an error.
    return vcl::Variant(0);
  }
  Typed(r);
  return r;
}

// AArgs must hold the arguments in parameter order, as GetValue prepares them. The parameter items
// are not read here and FCalls is not changed.
vcl::Variant TfsMethodHelper::CallDirect(const vcl::Variant* AArgs) {
  vcl::Variant r = DirectCall(AArgs);
  CheckRunAbandoned();
  Typed(r);
  return r;
}

// Brings a Boolean function's result to True or False, so a callback returning 5 gives True. Null
// and Unassigned pass unchanged, so a callback that set no result is not reported as False.
void TfsMethodHelper::Typed(vcl::Variant& AResult) const {
  if (FTyp == fvtBool && !vcl::VarIsNull(AResult) && !vcl::VarIsEmpty(AResult))
    AResult = vcl::Variant(!(AResult == vcl::Variant(0)));
}

// Only an index property with a callback can be assigned to. For any other method the assignment
// is ignored without an error, and this is decided before the read-only test.
void TfsMethodHelper::SetValue(const vcl::Variant& AValue) {
  if (!FIndexMethod || (!OnCall && !OnCallNew)) return;
  if (FIsReadOnly) throw vcl::Exception(u"Property " + FName + u" is read-only");
  ++FCalls;
  vcl::TScopeExit called([this] { --FCalls; });
  if (OnCall) {
    // The assigned value follows the indexes as the last element: Items[2] := 'x' passes an array
    // of 2 and 'x'. The array is local to this call, so nested calls cannot disturb it and nothing
    // needs resetting.
    vcl::Integer n = Count();
    vcl::Variant args = NullArray(n + 1);
    for (vcl::Integer k = 0; k < n; ++k) vcl::VarArrayPut(args, GetParam(k)->GetValue(), {k});
    vcl::VarArrayPut(args, AValue, {n});
    OnCall(Instance(), FClassRef, FUppercaseName + u".SET", args);
    CheckRunAbandoned();
    return;
  }
  // The newer callback reads the assigned value from FSetValue through Params. The previous value
  // is kept and put back on every exit, so a setter that triggers another assignment to the same
  // property still sees its own value afterwards.
  vcl::Variant outer = std::exchange(FSetValue, AValue);
  vcl::TScopeExit reset([&] { FSetValue = std::move(outer); });
  OnCallNew(Instance(), FClassRef, FUppercaseName + u".SET", this);
  CheckRunAbandoned();
}

// The index just past the last parameter stands for the assigned value: with one index, Params(0)
// is the index and Params(1) the value being set.
vcl::Variant TfsMethodHelper::Params(vcl::Integer AIndex) const {
  if (FIndexMethod && AIndex == Count()) return FSetValue;
  return GetParam(AIndex)->GetValue();
}

// A newer callback receives the helper itself, so it changes var parameters directly here, without
// the copying back that CallOld does.
void TfsMethodHelper::SetParams(vcl::Integer AIndex, const vcl::Variant& AValue) { GetParam(AIndex)->SetValue(AValue); }

// ---- TfsStringCharHelper ----

TfsStringCharHelper::TfsStringCharHelper() : TfsCustomHelper(u"[]", fvtChar, u"Char") {
  Add(new TfsParamItem(u"Index", fvtInt, u"Integer", false, false));
}

// Indexes start at 1: for "abc", 1 gives "a" and 3 gives "c", while 0 and 4 raise the range error.
vcl::Variant TfsStringCharHelper::GetValue() {
  vcl::String s = vcl::VarToStr(FParentValue);
  vcl::Int64 i = GetParam(0)->GetValue().AsInt64();
  if (i < 1 || i > static_cast<vcl::Int64>(s.size())) throw vcl::ERangeError(u"Range check error");
  return vcl::Variant(vcl::String(1, s[static_cast<size_t>(i - 1)]));
}

// Works on a copy of the string and writes the whole string back through the parent item; without
// a parent item the change reaches nothing.
void TfsStringCharHelper::SetValue(const vcl::Variant& AValue) {
  vcl::String s = vcl::VarToStr(FParentValue);
  vcl::Int64 i = GetParam(0)->GetValue().AsInt64();
  vcl::String v = vcl::VarToStr(AValue);
  // An empty value is refused because v[0] is needed below. Of a longer value only the first
  // character is used.
  if (i < 1 || i > static_cast<vcl::Int64>(s.size()) || v.empty()) throw vcl::ERangeError(u"Range check error");
  s[static_cast<size_t>(i - 1)] = v[0];
  if (FParentRef) FParentRef->SetValue(vcl::Variant(s));
}

// ---- TfsArrayHelper ----

TfsArrayHelper::TfsArrayHelper(TfsVarType AElementType, const vcl::String& AElementTypeName)
    : TfsArrayHelper(u"[]", 1, AElementType, AElementTypeName) {}

// A negative ADimCount means the number of dimensions is unknown: three parameters are made
// (Index, Index2, Index3), the last two optional. Otherwise exactly ADimCount required ones are
// made.
TfsArrayHelper::TfsArrayHelper(const vcl::String& AName, vcl::Integer ADimCount, TfsVarType AElementType,
                               const vcl::String& AElementTypeName)
    : TfsCustomHelper(AName, AElementType, AElementTypeName) {
  vcl::Integer n = ADimCount < 0 ? 3 : ADimCount;
  for (vcl::Integer k = 0; k < n; ++k)
    Add(new TfsParamItem(k == 0 ? vcl::String(u"Index") : u"Index" + vcl::IntToStr(k + 1), fvtInt64, u"Int64",
                         ADimCount < 0 && k > 0, false));
}

// The parent's value is returned by reference, so that storing an element changes the variable
// itself and not a copy. FParentValue serves only when no parent item exists.
vcl::Variant& TfsArrayHelper::Target() { return FParentRef ? FParentRef->Value() : FParentValue; }

// The array, not the parameter list, decides how many indexes are read: a one-dimensional array
// ignores a second index. False is returned for more than three dimensions, which makes GetValue
// give Null and SetValue do nothing. A value that is no array is treated as having one dimension.
bool TfsArrayHelper::Indexes(const vcl::Variant& AArray, std::vector<vcl::Integer>& AIndexes) const {
  vcl::Integer dims = vcl::VarIsArray(AArray) ? vcl::VarArrayDimCount(AArray) : 1;
  if (dims < 1 || dims > 3) return false;
  for (vcl::Integer k = 0; k < dims; ++k) {
    vcl::Variant index = k < Count() ? GetParam(k)->GetValue() : vcl::Variant();
    // An omitted index, or one with no value, is reported as out of bounds here, before any
    // conversion to a number.
    if (vcl::VarIsNull(index) || vcl::VarIsEmpty(index))
      throw vcl::EVariantBadIndexError(u"Variant or safe array index out of bounds");
    AIndexes.push_back(index.AsInteger());
  }
  return true;
}

vcl::Variant TfsArrayHelper::Get(const vcl::Variant& AArray, vcl::Integer AIndex) const {
  return vcl::VarArrayGet(AArray, {AIndex});
}

// Takes its index directly instead of from the parameter items and serves one dimension only, but
// converts to the element type just as SetValue does.
void TfsArrayHelper::Put(vcl::Variant& AArray, vcl::Integer AIndex, const vcl::Variant& AValue) const {
  vcl::VarArrayPut(AArray, CoerceToType(FTyp, AValue), {AIndex});
}

vcl::Variant TfsArrayHelper::GetValue() {
  const vcl::Variant& a = Target();
  std::vector<vcl::Integer> at;
  if (!Indexes(a, at)) return vcl::Null();
  // Indexes has returned between one and three entries, so the default branch means three.
  switch (at.size()) {
    case 1: return vcl::VarArrayGet(a, {at[0]});
    case 2: return vcl::VarArrayGet(a, {at[0], at[1]});
    default: return vcl::VarArrayGet(a, {at[0], at[1], at[2]});
  }
}

void TfsArrayHelper::SetValue(const vcl::Variant& AValue) {
  vcl::Variant& a = Target();
  std::vector<vcl::Integer> at;
  if (!Indexes(a, at)) return;
  // Converting before the store keeps elements in the declared type, and a failed conversion
  // leaves the array unchanged.
  vcl::Variant v = CoerceToType(FTyp, AValue);
  switch (at.size()) {
    case 1: vcl::VarArrayPut(a, v, {at[0]}); break;
    case 2: vcl::VarArrayPut(a, v, {at[0], at[1]}); break;
    default: vcl::VarArrayPut(a, v, {at[0], at[1], at[2]}); break;
  }
  // A property's array is a copy of the object's: the changed array goes back through the property.
  if (auto* prop = dynamic_cast<TfsPropertyHelper*>(FParentRef)) prop->SetValue(a);
}

// ---- TfsComponentHelper ----

TfsComponentHelper::TfsComponentHelper(vcl::TComponent* AComponent)
    : TfsCustomHelper(AComponent->Name(), fvtClass, AComponent->ClassName()), FComponent(AComponent) {
  // Name and class name were read from the component at creation, so it must not be null, and
  // renaming it later does not rename this item.
  FIsReadOnly = true;
}

vcl::Variant TfsComponentHelper::GetValue() { return ObjectRef(FComponent); }

// ---- TfsClassVariable ----

TfsClassVariable::TfsClassVariable(vcl::TClass AClass, const vcl::String& AAncestor)
    : TfsCustomVariable(AClass->ClassName(), fvtClass, AClass->ClassName()), FAncestor(AAncestor), FClassRef(AClass) {
  // The single unnamed, optional parameter takes the operand of a type cast such as TFoo(x);
  // GetValue looks there first.
  Add(new TfsParamItem(vcl::String(), fvtVariant, vcl::String(), true, false));
}

// Members replaced in AddMember have left this list, so they are not deleted by this loop.
TfsClassVariable::~TfsClassVariable() {
  for (TfsCustomVariable* m : FMembers) delete m;
}

void TfsClassVariable::AddMember(TfsCustomVariable* AMember) {
  // A later member of the same kind and name replaces the earlier one.
  auto kindOf = [](TfsCustomVariable* AM) {
    if (dynamic_cast<TfsPropertyHelper*>(AM)) return 1;
    if (dynamic_cast<TfsMethodHelper*>(AM)) return 2;
    if (dynamic_cast<TfsEventHelper*>(AM)) return 3;
    // Other members, such as components, have kind 0 and never replace anything, so a second one
    // of the same name is appended behind the first.
    return 0;
  };
  int kind = kindOf(AMember);
  for (auto it = FMembers.begin(); it != FMembers.end(); ++it) {
    bool sameKind = kind != 0 && kindOf(*it) == kind;
    if (sameKind && vcl::SameText((*it)->Name(), AMember->Name())) {
      // The default property must not keep pointing at a replaced member; AddDefaultProperty sets
      // the pointer again once the new member is in.
      if (*it == FDefProperty) FDefProperty = nullptr;
      // Compiled code names the member, and a run may be calling it (its own callback registers
      // the new one): it is kept until the class goes, and the code compiled before runs no more.
      if (auto* event = dynamic_cast<TfsEventHelper*>(*it)) event->ClearAllCustomEvents();
      // The pointer is handed over before erase, which invalidates the iterator. The loop then
      // stops, since at most one member can match.
      FReplaced.emplace_back(*it);
      FMembers.erase(it);
      if (FProgram) FProgram->CompiledItemsGone();
      break;
    }
  }
  // A replacement goes to the end of the list and does not take the old place. This matters to
  // Find, which returns the first name match whatever its kind.
  FMembers.push_back(AMember);
}

TfsMethodHelper* TfsClassVariable::AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                             const vcl::String& ADescription) {
  // The syntax is parsed here, so a faulty one raises before the class has been changed.
  auto* m = new TfsMethodHelper(ASyntax, FProgram);
  m->OnCallNew = std::move(ACallEvent);
  m->SetClassRef(FClassRef);
  m->SetDescription(ADescription);
  AddMember(m);
  return m;
}

TfsMethodHelper* TfsClassVariable::AddClassMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                                  const vcl::String& ADescription) {
  TfsMethodHelper* m = AddMethod(ASyntax, std::move(ACallEvent), ADescription);
  m->SetCategory(u"class");
  return m;
}

TfsMethodHelper* TfsClassVariable::AddConstructor(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                                  const vcl::String& ADescription) {
  // Drops the leading word and declares the rest as a function with the result type Constructor:
  // "constructor Create(A: Integer)" becomes "function Create(A: Integer): Constructor".
  auto blank = ASyntax.find(u' ');
  vcl::String rest = blank == vcl::String::npos ? vcl::String() : ASyntax.substr(blank + 1);
  return AddMethod(u"function " + rest + u": Constructor", std::move(ACallEvent), ADescription);
}

TfsMethodHelper* TfsClassVariable::AddIndexProperty(const vcl::String& AName, const vcl::String& AParams,
                                                     const vcl::String& ATyp, TfsCallMethodNewEvent ACallEvent,
                                                     bool AReadOnly, const vcl::String& ADescription) {
  // Turns a bare list of types into a parameter list with generated names: "Integer, String"
  // becomes "p0: Integer; p1: String", so the property can be registered as a function.
  vcl::String list;
  vcl::Integer k = 0;
  vcl::String rest = AParams;
  while (!vcl::Trim(rest).empty()) {
    auto comma = rest.find(u',');
    // Without a comma the length is npos and the whole remainder is taken as the last type.
    vcl::String type = vcl::Trim(rest.substr(0, comma));
    rest = comma == vcl::String::npos ? vcl::String() : rest.substr(comma + 1);
    list += u"p" + vcl::IntToStr(k++) + u": " + type + u"; ";
  }
  // Removes the "; " left after the last parameter.
  if (!list.empty()) list.resize(list.size() - 2);
  TfsMethodHelper* m = AddMethod(u"function " + AName + u"(" + list + u"): " + ATyp, std::move(ACallEvent), ADescription);
  m->SetIsReadOnly(AReadOnly);
  // From here on GetValue and SetValue add .GET and .SET to the name passed to the callback.
  m->SetIndexMethod(true);
  return m;
}

TfsMethodHelper* TfsClassVariable::AddDefaultProperty(const vcl::String& AName, const vcl::String& AParams,
                                                       const vcl::String& ATyp, TfsCallMethodNewEvent ACallEvent,
                                                       bool AReadOnly, const vcl::String& ADescription) {
  // A class has one default property, so the latest registration wins; the earlier one remains an
  // ordinary index property.
  FDefProperty = AddIndexProperty(AName, AParams, ATyp, std::move(ACallEvent), AReadOnly, ADescription);
  return FDefProperty;
}

void TfsClassVariable::CheckTyped(const vcl::String& AName, const vcl::String& ATyp) {
  VCL_ASSERT_MSG(!ATyp.empty(), vcl::Format(SVariableWithoutType, {AName}));
}

TfsPropertyHelper* TfsClassVariable::AddProperty(const vcl::String& AName, const vcl::String& ATyp,
                                                 TfsGetValueNewEvent AGetEvent, TfsSetValueNewEvent ASetEvent,
                                                 const vcl::String& ADescription) {
  CheckTyped(AName, ATyp);
  // Without a script only built-in type names can be resolved.
  TfsVarType t = FProgram ? FProgram->FindType(ATyp) : BuiltinType(ATyp);
  // An array type: a declared one gives its element type; a type name registered as an array gives
  // the type its item names (Variant when it names itself).
  TfsCustomVariable* typeItem = FProgram ? FProgram->Find(ATyp) : nullptr;
  // ATyp may name the structure type directly, or a plain item that refers to one. The typeid test
  // accepts exactly TfsCustomVariable, so items of derived classes are not followed.
  TfsStructType* st = dynamic_cast<TfsStructType*>(typeItem);
  if (!st && typeItem && typeid(*typeItem) == typeid(TfsCustomVariable))
    st = dynamic_cast<TfsStructType*>(typeItem->RefItem());
  if (st && st->IsArray()) t = fvtArray;
  auto* p = new TfsPropertyHelper(AName, t, ATyp, false);
  if (st && st->IsArray()) {
    p->SetArrayElement(st->Element().Typ, st->Element().TypeName);
  } else if (t == fvtArray) {
    vcl::String element = typeItem ? typeItem->TypeName() : vcl::String();
    if (element.empty() || vcl::SameText(element, ATyp)) {
      p->SetArrayElement(fvtVariant, u"Variant");
    } else {
      // FProgram cannot be null here: a non-empty element name comes from typeItem, which was
      // found through it. An element type the script does not know is taken for a class.
      TfsVarType et = FProgram->FindType(element);
      p->SetArrayElement(et == fvtUnknown ? fvtClass : et, element);
    }
  }
  // An unknown type does not stop the registration; it is recorded under "class.property" and the
  // property is still added.
  if (t == fvtUnknown && FProgram) FProgram->AddUnRegisteredType(FTypeName + u"." + AName, ATyp);
  p->OnGetValueNew = std::move(AGetEvent);
  p->OnSetValueNew = std::move(ASetEvent);
  // Tests the stored setter, as the argument has been moved from. A property without a setter is
  // read-only.
  p->SetIsReadOnly(!p->OnSetValueNew);
  p->SetClassRef(FClassRef);
  p->SetDescription(ADescription);
  AddMember(p);
  return p;
}

// Switches a property to the older accessors, which GetValue and SetValue try before the newer
// ones. Writability is decided anew from the older setter alone, and a null property passes
// through.
TfsPropertyHelper* TfsClassVariable::WithOldAccess(TfsPropertyHelper* AProperty, TfsGetValueEvent AGetEvent,
                                                  TfsSetValueEvent ASetEvent) {
  if (!AProperty) return nullptr;
  AProperty->OnGetValue = std::move(AGetEvent);
  AProperty->OnSetValue = std::move(ASetEvent);
  AProperty->SetIsReadOnly(!AProperty->OnSetValue);
  return AProperty;
}

TfsEventHelper* TfsClassVariable::AddEvent(const vcl::String& AName, TfsEventClass AEvent,
                                           const vcl::String& AOriginalName, const vcl::String& ADescription) {
  auto* e = new TfsEventHelper(AName, AOriginalName, std::move(AEvent));
  e->SetClassRef(FClassRef);
  e->SetDescription(ADescription);
  AddMember(e);
  return e;
}

namespace {
/// Whether the class's script lets members with AAttributes be registered (always without one).
bool Allowed(TfsScript* AProgram, const TScriptingAttributeList& AAttributes) {
  return !AProgram || AProgram->AttributesAllowRegistration(AAttributes);
}
}  // namespace

// The overloads with attributes ask the script first and return nullptr when refused, leaving the
// class unchanged, so callers must expect null. The list is moved into the member only after the
// check has read it.
TfsMethodHelper* TfsClassVariable::AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                             TScriptingAttributeList AAttributes, const vcl::String& ADescription) {
  if (!Allowed(FProgram, AAttributes)) return nullptr;
  TfsMethodHelper* m = AddMethod(ASyntax, std::move(ACallEvent), ADescription);
  m->AddAttributes(std::move(AAttributes));
  return m;
}

TfsMethodHelper* TfsClassVariable::AddClassMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                                  TScriptingAttributeList AAttributes,
                                                  const vcl::String& ADescription) {
  if (!Allowed(FProgram, AAttributes)) return nullptr;
  TfsMethodHelper* m = AddClassMethod(ASyntax, std::move(ACallEvent), ADescription);
  m->AddAttributes(std::move(AAttributes));
  return m;
}

TfsMethodHelper* TfsClassVariable::AddDefaultProperty(const vcl::String& AName, const vcl::String& AParams,
                                                      const vcl::String& ATyp, TfsCallMethodNewEvent ACallEvent,
                                                      bool AReadOnly, TScriptingAttributeList AAttributes,
                                                      const vcl::String& ADescription) {
  // A refusal here also leaves the current default property in place.
  if (!Allowed(FProgram, AAttributes)) return nullptr;
  TfsMethodHelper* m = AddDefaultProperty(AName, AParams, ATyp, std::move(ACallEvent), AReadOnly, ADescription);
  m->AddAttributes(std::move(AAttributes));
  return m;
}

TfsMethodHelper* TfsClassVariable::AddConstructor(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                                  TScriptingAttributeList AAttributes,
                                                  const vcl::String& ADescription) {
  if (!Allowed(FProgram, AAttributes)) return nullptr;
  TfsMethodHelper* m = AddConstructor(ASyntax, std::move(ACallEvent), ADescription);
  m->AddAttributes(std::move(AAttributes));
  return m;
}

TfsPropertyHelper* TfsClassVariable::AddProperty(const vcl::String& AName, const vcl::String& ATyp,
                                                 TScriptingAttributeList AAttributes, TfsGetValueNewEvent AGetEvent,
                                                 TfsSetValueNewEvent ASetEvent, const vcl::String& ADescription) {
  if (!Allowed(FProgram, AAttributes)) return nullptr;
  TfsPropertyHelper* p = AddProperty(AName, ATyp, std::move(AGetEvent), std::move(ASetEvent), ADescription);
  p->AddAttributes(std::move(AAttributes));
  return p;
}

TfsEventHelper* TfsClassVariable::AddEvent(const vcl::String& AName, TfsEventClass AEvent,
                                           TScriptingAttributeList AAttributes, const vcl::String& AOriginalName,
                                           const vcl::String& ADescription) {
  if (!Allowed(FProgram, AAttributes)) return nullptr;
  TfsEventHelper* e = AddEvent(AName, std::move(AEvent), AOriginalName, ADescription);
  e->AddAttributes(std::move(AAttributes));
  return e;
}

TfsEventHelper* TfsClassVariable::AddEventOfType(const vcl::String& AName, const vcl::String& AEventTypeName,
                                                 const vcl::String& AOriginalName, const vcl::String& ADescription) {
  // The event type must be registered before this call. Without a script no factory can be found,
  // so the call raises.
  TfsEventClass make = FProgram ? FProgram->FindEventClass(AEventTypeName) : TfsEventClass();
  if (!make) throw vcl::Exception(u"No event class is registered for the event type " + AEventTypeName);
  return AddEvent(AName, std::move(make), AOriginalName, ADescription);
}

TfsComponentHelper* TfsClassVariable::AddComponent(vcl::TComponent* AComponent) {
  auto* c = new TfsComponentHelper(AComponent);
  c->SetClassRef(FClassRef);
  AddMember(c);
  return c;
}

namespace {
TfsTypeRec TypeOfProp(vcl::PPropInfo AProp) {
  using namespace vcl;
  switch (AProp->PropType->Kind) {
    case tkInteger: return {fvtInt, u"Integer"};
    case tkInt64: return {fvtInt64, u"Int64"};
    case tkFloat: return {fvtFloat, u"Double"};
    case tkChar: case tkWChar: return {fvtChar, u"Char"};
    case tkString: case tkLString: case tkWString: case tkUString: return {fvtString, u"String"};
    case tkEnumeration:
      // Boolean is an enumeration in the type information and is recognised by the identity of its
      // record; other enumerations keep their own type name.
      if (AProp->PropType == TypeInfoBoolean()) return {fvtBool, u"Boolean"};
      return {fvtEnum, AProp->PropType->Name};
    // Falls back to TObject when the type information carries no class reference.
    case tkClass: return {fvtClass, AProp->PropType->ClassType ? AProp->PropType->ClassType->ClassName() : u"TObject"};
    // A set is typed by its set type's name, so that the set operators and `in` apply to it.
    case tkSet: return {fvtEnum, AProp->PropType->Name};
    default: return {fvtVariant, u"Variant"};
  }
}
}  // namespace

// Registers an ancestor's class first if its properties should stay with it: an inherited property
// is skipped only when the parent class is already known to the script, and is otherwise added
// here so that it stays reachable. Comparing the property records tells an inherited property from
// one this class declares again.
void TfsClassVariable::AddPublishedProperties() {
  for (vcl::PPropInfo prop : vcl::GetPropList(FClassRef)) {
    // Method-typed properties are events, which are registered through AddEvent.
    if (prop->PropType->Kind == vcl::tkMethod) continue;
    // Only the class's own properties: an ancestor's are found through the ancestor's class item.
    if (FClassRef->Parent && vcl::GetPropInfo(FClassRef->Parent, prop->Name) == prop && FProgram &&
        FProgram->FindAliasClass(FClassRef->Parent->ClassName()))
      continue;
    TfsTypeRec t = TypeOfProp(prop);
    auto* p = new TfsPropertyHelper(prop->Name, t.Typ, t.TypeName, true);
    p->SetIsReadOnly(!prop->IsWritable());
    p->SetClassRef(FClassRef);
    AddMember(p);
  }
}

// Searches this class and then its ancestors by name, ignoring case, so a class's own member hides
// an inherited one. The search ends when no ancestor is named or registered, or when there is no
// script to look it up in.
TfsCustomVariable* TfsClassVariable::Find(const vcl::String& AName) const {
  for (const TfsClassVariable* c = this; c;) {
    for (TfsCustomVariable* m : c->FMembers)
      if (vcl::SameText(m->Name(), AName)) return m;
    if (c->FAncestor.empty() || !c->FProgram) break;
    TfsClassVariable* next = c->FProgram->FindClass(c->FAncestor);
    // A class that names itself as its ancestor would otherwise be searched for ever.
    if (next == c) break;
    c = next;
  }
  return nullptr;
}

// Yields the cast operand if there is one, otherwise a new object when DoNewInstance is set and
// the class has a factory, otherwise Null.
vcl::Variant TfsClassVariable::GetValue() {
  TfsParamItem* cast = GetParam(0);
  vcl::Variant result = vcl::Null();
  if (!vcl::VarIsNull(cast->Value()))
    result = cast->Value();
  else if (DoNewInstance && FClassRef->Factory)
    result = ObjectRef(FClassRef->Factory());
  // Clears the operand once it is used; otherwise the next mention of the class without an operand
  // would return the old object again.
  cast->Value() = vcl::Null();
  return result;
}

}  // namespace script
