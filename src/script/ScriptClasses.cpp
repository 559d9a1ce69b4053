#include "script/ScriptClasses.h"

#include "script/PascalParser.h"
#include "script/ScriptDesignators.h"
#include "script/ScriptEvents.h"
#include "vcl/Exceptions.h"
#include "vcl/ScopeGuard.h"
#include "vcl/SysUtils.h"

namespace script {

vcl::TObject* ObjectOf(const vcl::Variant& AValue) {
  if (!IsObjectReference(AValue)) return nullptr;
  return reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(AValue.AsInt64()));
}

vcl::Variant ObjectRef(const vcl::TObject* AObject) {
  return vcl::Variant(static_cast<vcl::Int64>(reinterpret_cast<intptr_t>(AObject)));
}

// ---- TfsCustomHelper ----

vcl::String TfsCustomHelper::GetCallstackInfo(const vcl::String& ASourcePos) {
  return (FParentRef ? FParentRef->Name() : FTypeName) + u"." + FName + u" (" + ASourcePos + u")";
}

// ---- TfsPropertyHelper ----

vcl::Variant TfsPropertyHelper::GetValue() {
  vcl::Variant result = vcl::Null();
  vcl::TObject* instance = ObjectOf(FParentValue);
  if (FIsPublished && instance) {
    if (vcl::GetPropInfo(instance, FName)) result = vcl::GetPropValue(*instance, FName, false);
  } else if (OnGetValueNew) {
    result = OnGetValueNew(instance, FClassRef, FUppercaseName, this);
  }
  if (FTyp == fvtBool && !vcl::VarIsNull(result)) result = vcl::Variant(!(result == vcl::Variant(0)));
  return result;
}

void TfsPropertyHelper::SetValue(const vcl::Variant& AValue) {
  vcl::TObject* instance = ObjectOf(FParentValue);
  if (!instance) throw vcl::Exception(u"Cannot set property " + FName + u" of a nil object");
  if (FIsReadOnly) throw vcl::Exception(u"Property " + FName + u" is read-only");
  if (FIsPublished) {
    vcl::PPropInfo prop = vcl::GetPropInfo(instance, FName);
    // A set written as its elements takes their bits.
    if (prop && prop->PropType && prop->PropType->Kind == vcl::tkSet && vcl::VarIsArray(AValue))
      vcl::SetPropValue(*instance, FName, vcl::Variant(static_cast<vcl::Int64>(static_cast<vcl::Cardinal>(SetToMask(AValue)))));
    else
      vcl::SetPropValue(*instance, FName, AValue);
  }
  else if (OnSetValueNew)
    OnSetValueNew(instance, FClassRef, FUppercaseName, AValue, this);
}

// ---- TfsMethodHelper ----

namespace {
TfsMethodSyntax ParseOrRaise(const vcl::String& ASyntax, TfsScript* AProgram) {
  return TfsPascalParser::ParseMethodSyntax(ASyntax, AProgram);
}
}  // namespace

TfsMethodHelper::TfsMethodHelper(const vcl::String& ASyntax, TfsScript* AProgram)
    : TfsMethodHelper(ParseOrRaise(ASyntax, AProgram), ASyntax, AProgram) {}

TfsMethodHelper::TfsMethodHelper(const TfsMethodSyntax& AParsed, const vcl::String& ASyntax, TfsScript* AProgram)
    : TfsCustomHelper(AParsed.Name, AParsed.IsFunc ? AParsed.Result.Typ : fvtVariant,
                      AParsed.IsFunc ? AParsed.Result.TypeName : vcl::String()),
      FSyntax(ASyntax) {
  FProgram = AProgram;
  FIsReadOnly = true;
  for (const auto& p : AParsed.Params) {
    auto* item = new TfsParamItem(p.Name, p.Type.Typ, p.Type.TypeName, p.IsOptional, p.IsVar);
    item->SetDefValue(p.DefValue);
    Add(item);
  }
}

vcl::Variant TfsMethodHelper::GetValue() {
  if (!OnCallNew) return vcl::Null();
  vcl::TObject* instance = ObjectOf(FParentValue);
  vcl::Variant r = FIndexMethod ? OnCallNew(instance, FClassRef, FUppercaseName + u".GET", this)
                                : OnCallNew(instance, FClassRef, FUppercaseName, this);
  if (FTyp == fvtBool && !vcl::VarIsNull(r) && !vcl::VarIsEmpty(r)) r = vcl::Variant(!(r == vcl::Variant(0)));
  return r;
}

void TfsMethodHelper::SetValue(const vcl::Variant& AValue) {
  if (!FIndexMethod || !OnCallNew) return;
  if (FIsReadOnly) throw vcl::Exception(u"Property " + FName + u" is read-only");
  FSetValue = AValue;
  vcl::TScopeExit reset([this] { FSetValue = vcl::Null(); });
  OnCallNew(ObjectOf(FParentValue), FClassRef, FUppercaseName + u".SET", this);
}

vcl::Variant TfsMethodHelper::Params(vcl::Integer AIndex) const {
  if (FIndexMethod && AIndex == Count()) return FSetValue;
  return GetParam(AIndex)->GetValue();
}

void TfsMethodHelper::SetParams(vcl::Integer AIndex, const vcl::Variant& AValue) { GetParam(AIndex)->SetValue(AValue); }

// ---- TfsStringCharHelper ----

TfsStringCharHelper::TfsStringCharHelper() : TfsCustomHelper(u"[]", fvtChar, u"Char") {
  Add(new TfsParamItem(u"Index", fvtInt, u"Integer", false, false));
}

vcl::Variant TfsStringCharHelper::GetValue() {
  vcl::String s = vcl::VarToStr(FParentValue);
  vcl::Int64 i = GetParam(0)->GetValue().AsInt64();
  if (i < 1 || i > static_cast<vcl::Int64>(s.size())) throw vcl::ERangeError(u"Range check error");
  return vcl::Variant(vcl::String(1, s[static_cast<size_t>(i - 1)]));
}

void TfsStringCharHelper::SetValue(const vcl::Variant& AValue) {
  vcl::String s = vcl::VarToStr(FParentValue);
  vcl::Int64 i = GetParam(0)->GetValue().AsInt64();
  vcl::String v = vcl::VarToStr(AValue);
  if (i < 1 || i > static_cast<vcl::Int64>(s.size()) || v.empty()) throw vcl::ERangeError(u"Range check error");
  s[static_cast<size_t>(i - 1)] = v[0];
  if (FParentRef) FParentRef->SetValue(vcl::Variant(s));
}

// ---- TfsArrayHelper ----

TfsArrayHelper::TfsArrayHelper(TfsVarType AElementType, const vcl::String& AElementTypeName)
    : TfsCustomHelper(u"[]", AElementType, AElementTypeName) {
  Add(new TfsParamItem(u"Index", fvtInt64, u"Int64", false, false));
}

vcl::Variant TfsArrayHelper::Get(const vcl::Variant& AArray, vcl::Integer AIndex) const {
  return vcl::VarArrayGet(AArray, {AIndex});
}

void TfsArrayHelper::Put(vcl::Variant& AArray, vcl::Integer AIndex, const vcl::Variant& AValue) const {
  vcl::VarArrayPut(AArray, CoerceToType(FTyp, AValue), {AIndex});
}

vcl::Variant TfsArrayHelper::GetValue() {
  vcl::Integer i = GetParam(0)->GetValue().AsInteger();
  return Get(FParentRef ? FParentRef->Value() : FParentValue, i);
}

void TfsArrayHelper::SetValue(const vcl::Variant& AValue) {
  vcl::Integer i = GetParam(0)->GetValue().AsInteger();
  if (FParentRef)
    Put(FParentRef->Value(), i, AValue);
  else
    Put(FParentValue, i, AValue);
}

// ---- TfsComponentHelper ----

TfsComponentHelper::TfsComponentHelper(vcl::TComponent* AComponent)
    : TfsCustomHelper(AComponent->Name(), fvtClass, AComponent->ClassName()), FComponent(AComponent) {
  FIsReadOnly = true;
}

vcl::Variant TfsComponentHelper::GetValue() { return ObjectRef(FComponent); }

// ---- TfsClassVariable ----

TfsClassVariable::TfsClassVariable(vcl::TClass AClass, const vcl::String& AAncestor)
    : TfsCustomVariable(AClass->ClassName(), fvtClass, AClass->ClassName()), FAncestor(AAncestor), FClassRef(AClass) {
  Add(new TfsParamItem(vcl::String(), fvtVariant, vcl::String(), true, false));
}

TfsClassVariable::~TfsClassVariable() {
  for (TfsCustomVariable* m : FMembers) delete m;
}

void TfsClassVariable::AddMember(TfsCustomVariable* AMember) {
  // A later member of the same kind and name replaces the earlier one.
  auto kindOf = [](TfsCustomVariable* m) {
    if (dynamic_cast<TfsPropertyHelper*>(m)) return 1;
    if (dynamic_cast<TfsMethodHelper*>(m)) return 2;
    if (dynamic_cast<TfsEventHelper*>(m)) return 3;
    return 0;
  };
  int kind = kindOf(AMember);
  for (auto it = FMembers.begin(); it != FMembers.end(); ++it) {
    bool sameKind = kind != 0 && kindOf(*it) == kind;
    if (sameKind && vcl::SameText((*it)->Name(), AMember->Name())) {
      if (*it == FDefProperty) FDefProperty = nullptr;
      delete *it;
      FMembers.erase(it);
      break;
    }
  }
  FMembers.push_back(AMember);
}

TfsMethodHelper* TfsClassVariable::AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                             const vcl::String& ADescription) {
  auto* m = new TfsMethodHelper(ASyntax, FProgram);
  m->OnCallNew = std::move(ACallEvent);
  m->SetClassRef(FClassRef);
  m->SetDescription(ADescription);
  AddMember(m);
  return m;
}

TfsMethodHelper* TfsClassVariable::AddConstructor(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                                  const vcl::String& ADescription) {
  auto blank = ASyntax.find(u' ');
  vcl::String rest = blank == vcl::String::npos ? vcl::String() : ASyntax.substr(blank + 1);
  return AddMethod(u"function " + rest + u": Constructor", std::move(ACallEvent), ADescription);
}

TfsMethodHelper* TfsClassVariable::AddIndexProperty(const vcl::String& AName, const vcl::String& AParams,
                                                     const vcl::String& ATyp, TfsCallMethodNewEvent ACallEvent,
                                                     bool AReadOnly, const vcl::String& ADescription) {
  vcl::String list;
  vcl::Integer k = 0;
  vcl::String rest = AParams;
  while (!vcl::Trim(rest).empty()) {
    auto comma = rest.find(u',');
    vcl::String type = vcl::Trim(rest.substr(0, comma));
    rest = comma == vcl::String::npos ? vcl::String() : rest.substr(comma + 1);
    list += u"p" + vcl::IntToStr(k++) + u": " + type + u"; ";
  }
  if (!list.empty()) list.resize(list.size() - 2);
  TfsMethodHelper* m = AddMethod(u"function " + AName + u"(" + list + u"): " + ATyp, std::move(ACallEvent), ADescription);
  m->SetIsReadOnly(AReadOnly);
  m->SetIndexMethod(true);
  return m;
}

TfsMethodHelper* TfsClassVariable::AddDefaultProperty(const vcl::String& AName, const vcl::String& AParams,
                                                       const vcl::String& ATyp, TfsCallMethodNewEvent ACallEvent,
                                                       bool AReadOnly, const vcl::String& ADescription) {
  FDefProperty = AddIndexProperty(AName, AParams, ATyp, std::move(ACallEvent), AReadOnly, ADescription);
  return FDefProperty;
}

TfsPropertyHelper* TfsClassVariable::AddProperty(const vcl::String& AName, const vcl::String& ATyp,
                                                 TfsGetValueNewEvent AGetEvent, TfsSetValueNewEvent ASetEvent,
                                                 const vcl::String& ADescription) {
  VCL_ASSERT_MSG(!ATyp.empty(), u"Proměnná \"" + AName + u"\" nemá definovaný typ.");
  TfsVarType t = FProgram ? FProgram->FindType(ATyp) : BuiltinType(ATyp);
  auto* p = new TfsPropertyHelper(AName, t, ATyp, false);
  if (t == fvtUnknown && FProgram) FProgram->AddUnRegisteredType(FTypeName + u"." + AName, ATyp);
  p->OnGetValueNew = std::move(AGetEvent);
  p->OnSetValueNew = std::move(ASetEvent);
  p->SetIsReadOnly(!p->OnSetValueNew);
  p->SetClassRef(FClassRef);
  p->SetDescription(ADescription);
  AddMember(p);
  return p;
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

TfsMethodHelper* TfsClassVariable::AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                             TScriptingAttributeList AAttributes, const vcl::String& ADescription) {
  if (!Allowed(FProgram, AAttributes)) return nullptr;
  TfsMethodHelper* m = AddMethod(ASyntax, std::move(ACallEvent), ADescription);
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
      if (AProp->PropType == TypeInfoBoolean()) return {fvtBool, u"Boolean"};
      return {fvtEnum, AProp->PropType->Name};
    case tkClass: return {fvtClass, AProp->PropType->ClassType ? AProp->PropType->ClassType->ClassName() : u"TObject"};
    // A set is typed by its set type's name, so that the set operators and `in` apply to it.
    case tkSet: return {fvtEnum, AProp->PropType->Name};
    default: return {fvtVariant, u"Variant"};
  }
}
}  // namespace

void TfsClassVariable::AddPublishedProperties() {
  for (vcl::PPropInfo prop : vcl::GetPropList(FClassRef)) {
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

TfsCustomVariable* TfsClassVariable::Find(const vcl::String& AName) const {
  for (const TfsClassVariable* c = this; c;) {
    for (TfsCustomVariable* m : c->FMembers)
      if (vcl::SameText(m->Name(), AName)) return m;
    if (c->FAncestor.empty() || !c->FProgram) break;
    TfsClassVariable* next = c->FProgram->FindClass(c->FAncestor);
    if (next == c) break;
    c = next;
  }
  return nullptr;
}

vcl::Variant TfsClassVariable::GetValue() {
  TfsParamItem* cast = GetParam(0);
  vcl::Variant result = vcl::Null();
  if (!vcl::VarIsNull(cast->Value()))
    result = cast->Value();
  else if (DoNewInstance && FClassRef->Factory)
    result = ObjectRef(FClassRef->Factory());
  cast->Value() = vcl::Null();
  return result;
}

}  // namespace script
