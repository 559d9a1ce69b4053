#include "script/ScriptItems.h"

#include <algorithm>
#include <typeinfo>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/VariantInPlace.h"
#include "runtime/QvScriptingContext.h"
#include "runtime/VariantARC.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptStatements.h"

namespace script {

// ---- TfsItemList ----

TfsItemList::~TfsItemList() { TfsItemList::Clear(); }

void TfsItemList::Clear() {
  std::vector<TfsItemList*> items;
  items.swap(FItems);
  for (TfsItemList* item : items) delete item;
}

vcl::String TfsItemList::GetCallstackInfo(const vcl::String&) { return vcl::String(); }

void TfsItemList::Add(TfsItemList* AItem) { FItems.push_back(AItem); }

void TfsItemList::Remove(TfsItemList* AItem) {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  if (it != FItems.end()) FItems.erase(it);
}

// ---- TfsCustomVariable ----

TfsCustomVariable::TfsCustomVariable(const vcl::String& AName, TfsVarType ATyp, const vcl::String& ATypeName)
    : FName(AName), FTyp(ATyp), FTypeName(ATypeName), FUppercaseName(vcl::UpperCase(AName)), FValue(vcl::Null()) {}

vcl::Variant TfsCustomVariable::GetValue() { return FValue; }

void TfsCustomVariable::SetValue(const vcl::Variant& AValue) {
  if (!FIsReadOnly) FValue = AValue;
}

vcl::Variant TfsCustomVariable::GetValuePointer() {
  return vcl::Variant(static_cast<vcl::Int64>(reinterpret_cast<intptr_t>(&FValue)));
}

TfsParamItem* TfsCustomVariable::GetParam(vcl::Integer AIndex) const {
  return static_cast<TfsParamItem*>(FItems.at(static_cast<size_t>(AIndex)));
}

vcl::Integer TfsCustomVariable::GetNumberOfRequiredParams() const {
  vcl::Integer n = 0;
  for (vcl::Integer i = 0; i < Count(); ++i)
    if (!GetParam(i)->IsOptional()) ++n;
  return n;
}

vcl::String TfsCustomVariable::GetFullTypeName() const {
  switch (FTyp) {
    case fvtInt: return u"Integer";
    case fvtBool: return u"Boolean";
    case fvtFloat: return u"Extended";
    case fvtChar: return u"Char";
    case fvtString: return u"String";
    case fvtClass: case fvtEnum: return FTypeName;
    case fvtArray: return u"Array";
    case fvtInt64: return u"Int64";
    default: return u"Variant";
  }
}

vcl::String TfsCustomVariable::GetAliasName(TfsScript* AScript) {
  if (FTyp == fvtClass && AScript) {
    if (vcl::TObject* obj = ObjectOf(GetValue()))
      if (TfsClassVariable* cls = AScript->FindAliasClass(obj->ClassName())) return cls->TypeName();
  }
  return FTypeName;
}

void TfsCustomVariable::AddAttributes(std::vector<std::unique_ptr<TScriptingAttribute>> AAttributes) {
  for (auto& a : AAttributes) FAttributeList.push_back(std::move(a));
}

TScriptingAttribute* TfsCustomVariable::GetAttribute(vcl::Integer AIndex) const {
  if (AIndex < 0 || AIndex >= AttributeCount())
    throw vcl::EArgumentOutOfRangeException(u"Argument out of range");
  return FAttributeList[static_cast<size_t>(AIndex)].get();
}

// ---- TfsVariable ----

vcl::Variant TfsVariable::GetValue() {
  if (FOnGetVarValue) {
    vcl::Variant r = FOnGetVarValue(FName, FTyp, FValue);
    CheckRunAbandoned();  // the host's hook may have freed the running script
    if (!vcl::VarIsNull(r)) return r;
  }
  return FValue;
}

vcl::Variant CoerceToType(TfsVarType ATyp, const vcl::Variant& AValue) {
  switch (ATyp) {
    case fvtInt:
      // An object's reference-counted value stays the object's: as a bare number it would be let go.
      if (AValue.VarType() == vcl::varInteger || AValue.VarType() == vcl::varInt64 || qrl::VarIsARC(AValue))
        return AValue;
      return vcl::Variant(AValue.AsInteger());
    case fvtBool: return vcl::Variant(AValue.AsBoolean());
    case fvtFloat: return vcl::Variant(AValue.AsDouble());
    case fvtString: return vcl::Variant(AValue.AsString());
    case fvtInt64:
      if (AValue.VarType() == vcl::varInt64 || qrl::VarIsARC(AValue)) return AValue;
      return vcl::Variant(AValue.AsInt64());
    default: return AValue;
  }
}

void TfsVariable::SetValue(const vcl::Variant& AValue) {
  if (FIsReadOnly) return;
  if (FTyp == fvtInt && (AValue.VarType() == vcl::varInteger || AValue.VarType() == vcl::varInt64))
    FValue = AValue;
  else
    FValue = CoerceToType(FTyp, AValue);
}

// ---- TfsStringVariable ----

vcl::Variant TfsStringVariable::GetValue() {
  if (FOnGetVarValue) {
    vcl::Variant old = FStr;
    vcl::Variant r = FOnGetVarValue(FName, FTyp, old);
    CheckRunAbandoned();
    if (!vcl::VarIsNull(r)) return r;
  }
  return vcl::Variant(FStr);
}

void TfsStringVariable::SetValue(const vcl::Variant& AValue) {
  if (vcl::VarIsStr(AValue) && AValue.VarType() != vcl::varString)
    FStr = AValue.AsString();
  else
    FStr = vcl::VarToStr(AValue);
}

vcl::Variant TfsStringVariable::GetValuePointer() {
  return vcl::Variant(static_cast<vcl::Int64>(reinterpret_cast<intptr_t>(FStr.data())));
}

// ---- TfsParamItem ----

TfsParamItem::TfsParamItem(const vcl::String& AName, TfsVarType ATyp, const vcl::String& ATypeName, bool AIsOptional,
                           bool AIsVarParam)
    : TfsCustomVariable(AName, ATyp, ATypeName), FDefValue(vcl::Null()), FIsOptional(AIsOptional),
      FIsVarParam(AIsVarParam) {}

// ---- TfsProcVariable ----

TfsProcVariable::TfsProcVariable(const vcl::String& AName, TfsVarType ATyp, const vcl::String& ATypeName,
                                 TfsScript* AParent, bool AIsFunc)
    : TfsCustomVariable(AName, ATyp, ATypeName), FIsFunc(AIsFunc), FProgram(std::make_unique<TfsScript>()) {
  FIsReadOnly = true;
  FProgram->FLocalProgram = true;
  FProgram->SetParent(AParent);
  if (AIsFunc) {
    TfsCustomVariable* result = ATyp == fvtString ? new TfsStringVariable(u"Result", ATyp, ATypeName)
                                                  : new TfsVariable(u"Result", ATyp, ATypeName);
    FProgram->Add(u"Result", result);
    FRefItem = result;
  }
}

TfsProcVariable::~TfsProcVariable() {
  for (TfsItemList* p : FItems) FProgram->Remove(static_cast<TfsCustomVariable*>(p));
  FProgram.reset();
}

void TfsProcVariable::AddParam(TfsParamItem* AParam) {
  Add(AParam);
  FProgram->AddEntry(AParam->Name(), AParam, false);
}

vcl::Variant TfsProcVariable::GetValuePointer() { return vcl::Variant(FName); }

const std::vector<TfsProcVariable::TLocal>& TfsProcVariable::Locals() {
  if (FLocalsOf != FProgram->Count()) {
    FLocals.clear();
    for (vcl::Integer i = 0; i < FProgram->Count(); ++i) {
      TfsCustomVariable* v = FProgram->Items(i);
      auto* param = dynamic_cast<TfsParamItem*>(v);
      if (param || dynamic_cast<TfsVariable*>(v))
        FLocals.push_back({v, param != nullptr, param && param->IsVarParam(), dynamic_cast<TfsStringVariable*>(v) != nullptr});
    }
    FLocalsOf = FProgram->Count();
  }
  return FLocals;
}

vcl::String TfsProcVariable::GetCallstackInfo(const vcl::String& ASourcePos) {
  return FName + u" (" + ASourcePos + u")";
}


size_t TfsProcVariable::SaveLocals() {
  const size_t mark = FSaved.size();
  // A text variable holds its text apart and a hook answers for its variable: those are read by
  // GetValue; any other local is its stored value.
  for (const TLocal& v : Locals()) {
    if (v.Text || v.Item->OnGetVarValue())
      FSaved.push_back(v.Item->GetValue());
    else
      FSaved.push_back(v.Item->Value());
  }
  return mark;
}

void TfsProcVariable::RestoreLocals(size_t AMark) {
  const std::vector<TLocal>& locals = Locals();
  for (size_t k = 0; k < locals.size() && AMark + k < FSaved.size(); ++k) {
    vcl::Variant& saved = FSaved[AMark + k];
    if (locals[k].Text)
      locals[k].Item->SetValue(saved);
    else
      locals[k].Item->Value() = std::move(saved);
  }
  FSaved.resize(std::min(AMark, FSaved.size()));
}

void TfsProcVariable::Run() {
  FProgram->CheckCompiledItems();
  bool wasExecuting = FExecuting;
  FExecuting = true;
  TfsScript* prog = FProgram.get();
  if (FIsFunc) {
    // Result starts as Unassigned given to its type; for an Integer that is 0, written in place.
    if (FRefItem->Typ() == fvtInt && typeid(*FRefItem) == typeid(TfsVariable) && !FRefItem->IsReadOnly())
      vcl::VarSetInteger(FRefItem->Value(), 0);
    else
      FRefItem->SetValue(vcl::Unassigned());
  }
  // One walk up the chain finds the main program and the scripting context (ScriptingContext's rule).
  TfsScript* main = nullptr;
  qrl::TScriptingContext* sc = nullptr;
  for (TfsScript* s = prog; s; s = s->Parent()) {
    if (!main && s->MainProg) main = s;
    if (!sc) sc = s->FScriptingContext;
  }
  TfsScript* savedRunning = main ? main->ProgRunning : nullptr;
  if (main) main->ProgRunning = prog;
  // A call into a running routine whose run was terminated (a watch the host evaluates, a call from
  // native code after the request) runs, and the outer calls still stop when it ends.
  const bool terminatedBefore = wasExecuting && prog->Terminated;
  prog->ExitCalled = false;
  prog->Terminated = false;
  prog->IsRunning = true;
  if (!sc) sc = prog->ScriptingContext();
  bool unwound = false;
  // The script whose call stack holds this call's line; null when none was pushed.
  TfsScript* stackKeeper = nullptr;
  auto restore = [&] {
    // A run terminated meanwhile stops the outer calls of a recursion too: they share the local
    // program, whose flags an inner call would otherwise clear under them.
    const bool stopOuter = wasExecuting && (prog->Terminated || terminatedBefore);
    prog->ExitCalled = stopOuter;
    prog->Terminated = stopOuter;
    prog->IsRunning = wasExecuting;
    if (main && !ScriptGone(main)) main->ProgRunning = savedRunning;
    FExecuting = wasExecuting;
  };
  auto unwind = [&] {
    unwound = true;
    sc->PopFrame();
    if (!stackKeeper) return restore();
    // The observer told that the call ends may raise: the call's state goes back all the same.
    vcl::TScopeExit restoreAfter([&] { restore(); });
    prog->CallStackPop(stackKeeper);
  };
  // A scope guard would ask for the exceptions in flight twice per call; the two ends are written out.
  try {
    if (FFrameKey == 0) FFrameKey = qrl::TScriptingContext::NewFrameKey();
    sc->PushFrameKeyed(FFrameKey, FSourceUnit, FSourcePos, FName);
    // After the frame, so that an observer raising as the call starts finds the frames whole.
    // Without an observer up the chain no script keeps a call stack (Observed, a kept answer).
    if (prog->Observed()) stackKeeper = prog->CallStackPush(FName, FSourceUnit, FSourcePos);
    prog->Statement()->Execute();
    unwind();
  } catch (...) {
    if (!unwound) {
      try {
        unwind();
      } catch (...) {
        // The failure of the body goes on; the unwinding's own is dropped.
      }
    }
    throw;
  }
}

vcl::Variant TfsProcVariable::GetValue() {
  Run();
  // Result is read before the caller puts back a running call's locals (Result among them).
  return FIsFunc ? FRefItem->GetValue() : vcl::Null();
}

bool TfsProcVariable::GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) {
  Run();
  if (FIsFunc && typeid(*FRefItem) == typeid(TfsVariable) && ReadIntegerVariable(FRefItem, AInt)) return true;
  return IntOrOther(FIsFunc ? FRefItem->GetValue() : vcl::Null(), AInt, AOther);
}

// ---- TfsPointerVariable ----

vcl::Variant TfsPointerVariable::GetValue() {
  if (!FProg) return vcl::Null();
  TfsCustomVariable* item = FProg->Find(vcl::VarToStr(FValue));
  return item ? item->GetValuePointer() : vcl::Null();
}

// ---- type names ----

TfsVarType BuiltinType(const vcl::String& ATypeName) {
  static const std::pair<const char16_t*, TfsVarType> kTypes[] = {
      {u"INTEGER", fvtInt},    {u"BYTE", fvtInt},        {u"WORD", fvtInt},       {u"CARDINAL", fvtInt},
      {u"LONGINT", fvtInt},    {u"SHORTINT", fvtInt},    {u"SMALLINT", fvtInt},   {u"LONGWORD", fvtInt},
      {u"INT64", fvtInt64},    {u"BOOLEAN", fvtBool},    {u"REAL", fvtFloat},     {u"DOUBLE", fvtFloat},
      {u"EXTENDED", fvtFloat}, {u"SINGLE", fvtFloat},    {u"CURRENCY", fvtFloat}, {u"TDATETIME", fvtFloat},
      {u"CHAR", fvtChar},      {u"WIDECHAR", fvtChar},   {u"STRING", fvtString},  {u"ANSISTRING", fvtString},
      {u"WIDESTRING", fvtString}, {u"UNICODESTRING", fvtString}, {u"VARIANT", fvtVariant},
      {u"CONSTRUCTOR", fvtConstructor}, {u"ARRAY", fvtArray}};
  vcl::String upper = vcl::UpperCase(ATypeName);
  for (const auto& [name, typ] : kTypes)
    if (upper == name) return typ;
  return fvtUnknown;
}

}  // namespace script
