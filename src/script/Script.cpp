#include "script/Script.h"

#include <algorithm>
#include <typeinfo>

#include "qrl/QvScriptingContext.h"
#include "script/PascalParser.h"
#include "script/ScriptClasses.h"
#include "script/ScriptStatements.h"
#include "vcl/Format.h"
#include "vcl/ScopeGuard.h"
#include "vcl/SysUtils.h"

namespace script {

namespace {
const char kRTTITag = 1;
}
const void* const RTTIAddedBy = &kRTTITag;

TfsScript::TfsScript(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner),
      FLines(std::make_unique<vcl::TStringList>()),
      FCallStack(std::make_unique<vcl::TStringList>()),
      FStatement(std::make_unique<TfsStatement>(this, vcl::String(), vcl::String())) {}

TfsScript::~TfsScript() {
  FStatement.reset();
  FreeWhere([](TfsCustomVariable*) { return true; });
}

// ---- items ----

void TfsScript::AddEntry(const vcl::String& AName, TfsCustomVariable* AItem, bool AOwned) {
  vcl::String upper = vcl::UpperCase(AName);
  FItems.push_back({upper, AItem, AOwned});
  FIndex[upper] = AItem;
}

void TfsScript::Add(const vcl::String& AName, TfsCustomVariable* AItem) {
  AItem->SetAddedBy(FAddedBy);
  AddEntry(AName, AItem, true);
}

void TfsScript::Reindex(const vcl::String& AUpper) {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->Upper == AUpper) {
      FIndex[AUpper] = it->Item;
      return;
    }
  FIndex.erase(AUpper);
}

void TfsScript::Remove(TfsCustomVariable* AItem) {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->Item == AItem) {
      vcl::String upper = it->Upper;
      FItems.erase(std::next(it).base());
      Reindex(upper);
      for (auto c = FClassByNative.begin(); c != FClassByNative.end();)
        c = c->second == AItem ? FClassByNative.erase(c) : std::next(c);
      return;
    }
}

void TfsScript::FreeWhere(const std::function<bool(TfsCustomVariable*)>& APred) {
  std::vector<TfsCustomVariable*> doomed;
  std::vector<TEntry> kept;
  for (TEntry& e : FItems) {
    if (APred(e.Item)) {
      if (e.Owned) doomed.push_back(e.Item);
    } else {
      kept.push_back(std::move(e));
    }
  }
  FItems = std::move(kept);
  FIndex.clear();
  for (const TEntry& e : FItems) FIndex[e.Upper] = e.Item;
  for (auto c = FClassByNative.begin(); c != FClassByNative.end();)
    c = std::find(doomed.begin(), doomed.end(), c->second) != doomed.end() ? FClassByNative.erase(c) : std::next(c);
  // Later items may refer to earlier ones (a routine's local program to the types before it).
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
}

void TfsScript::RemoveItems(const void* AOwner) {
  FreeWhere([AOwner](TfsCustomVariable* v) { return v->AddedBy() == AOwner; });
}

TfsCustomVariable* TfsScript::FindLocal(const vcl::String& AName) const {
  auto it = FIndex.find(vcl::UpperCase(AName));
  return it == FIndex.end() ? nullptr : it->second;
}

TfsCustomVariable* TfsScript::Find(const vcl::String& AName) const {
  vcl::String upper = vcl::UpperCase(AName);
  for (const TfsScript* s = this; s; s = s->FParent) {
    auto it = s->FIndex.find(upper);
    if (it != s->FIndex.end()) return it->second;
  }
  return nullptr;
}

TfsClassVariable* TfsScript::FindClass(const vcl::String& AName) const {
  vcl::String upper = vcl::UpperCase(AName);
  for (const TfsScript* s = this; s; s = s->FParent) {
    auto it = s->FIndex.find(upper);
    if (it != s->FIndex.end())
      if (auto* cls = dynamic_cast<TfsClassVariable*>(it->second)) return cls;
  }
  return nullptr;
}

TfsClassVariable* TfsScript::FindAliasClass(const vcl::String& AName) const {
  vcl::String upper = vcl::UpperCase(AName);
  for (const TfsScript* s = this; s; s = s->FParent) {
    auto it = s->FClassByNative.find(upper);
    if (it != s->FClassByNative.end()) return it->second;
  }
  return nullptr;
}

TfsVarType TfsScript::FindType(const vcl::String& ATypeName) const {
  TfsVarType t = BuiltinType(ATypeName);
  if (t != fvtUnknown) return t;
  if (TfsCustomVariable* item = Find(ATypeName)) {
    // Only type items name types: classes, enumerations (the item named as its type) and aliases.
    if (dynamic_cast<TfsClassVariable*>(item)) return fvtClass;
    if (typeid(*item) == typeid(TfsCustomVariable)) return item->Typ();
    if (item->Typ() == fvtEnum && vcl::SameText(item->Name(), item->TypeName())) return fvtEnum;
  }
  return fvtUnknown;
}

void TfsScript::Clear() {
  FStatement = std::make_unique<TfsStatement>(this, vcl::String(), vcl::String());
  FreeWhere([](TfsCustomVariable* v) { return v->AddedBy() != RTTIAddedBy; });
  FErrorMsg.clear();
  FErrorPos.clear();
  FErrorUnit.clear();
  FCodeLines.clear();
}

void TfsScript::ClearRTTI() { FreeWhere([](TfsCustomVariable* v) { return v->AddedBy() == RTTIAddedBy; }); }

// ---- registration ----

namespace {
vcl::String Fill(const char16_t* AFormat, std::initializer_list<vcl::String> AArgs) {
  vcl::String s = AFormat;
  for (const vcl::String& a : AArgs) {
    auto p = s.find(u"%s");
    if (p == vcl::String::npos) break;
    s.replace(p, 2, a);
  }
  return s;
}
}  // namespace

TfsCustomVariable* TfsScript::AddVariable(const vcl::String& AName, const vcl::String& ATyp, const vcl::Variant& AValue,
                                          const vcl::String& ADescription) {
  if (Find(AName)) throw ERegistrationDuplicityError(Fill(u"Globální proměnná %s je již zaregistrovaná.", {AName}));
  VCL_ASSERT_MSG(!ATyp.empty(), Fill(u"Proměnná \"%s\" nemá definovaný typ.", {AName}));
  TfsVarType t = FindType(ATyp);
  std::unique_ptr<TfsCustomVariable> v(t == fvtString ? new TfsStringVariable(AName, t, ATyp)
                                                      : new TfsVariable(AName, t, ATyp));
  v->SetValue(AValue);
  v->SetDescription(ADescription);
  v->SetOnGetVarValue(OnGetVarValue);
  if (t == fvtUnknown) AddUnRegisteredType(AName, ATyp);
  Add(AName, v.get());
  return v.release();
}

TfsCustomVariable* TfsScript::AddConst(const vcl::String& AName, const vcl::String& ATyp, const vcl::Variant& AValue,
                                       const vcl::String& ADescription) {
  if (Find(AName)) throw ERegistrationDuplicityConstantError(Fill(u"Konstanta %s je již zaregistrovaná.", {AName}));
  VCL_ASSERT_MSG(!ATyp.empty(), Fill(u"Konstanta \"%s\" nemá definovaný typ.", {AName}));
  TfsVarType t = FindType(ATyp);
  auto v = std::make_unique<TfsVariable>(AName, t, ATyp);
  v->SetValue(AValue);
  v->SetIsReadOnly(true);
  v->SetDescription(ADescription);
  if (t == fvtUnknown) AddUnRegisteredType(AName, ATyp);
  Add(AName, v.get());
  return v.release();
}

TfsCustomVariable* TfsScript::AddObject(const vcl::String& AName, vcl::TObject* AObject, const vcl::String& ADescription) {
  vcl::String type = AObject ? AObject->ClassName() : vcl::String(u"TObject");
  if (AObject)
    if (TfsClassVariable* cls = FindAliasClass(type)) type = cls->TypeName();
  return AddVariable(AName, type, ObjectRef(AObject), ADescription);
}

void TfsScript::AddEnum(const vcl::String& ATyp, const vcl::String& ANames, const vcl::String& ADescription) {
  if (Find(ATyp)) throw ERegistrationDuplicityError(Fill(u"Výčtový typ %s je již zaregistrovaný.", {ATyp}));
  auto* type = new TfsVariable(ATyp, fvtEnum, ATyp);
  type->SetDescription(ADescription);
  Add(ATyp, type);
  vcl::Integer i = 0;
  size_t p = 0;
  while (p <= ANames.size()) {
    size_t q = ANames.find(u',', p);
    if (q == vcl::String::npos) q = ANames.size();
    vcl::String name = vcl::Trim(ANames.substr(p, q - p));
    p = q + 1;
    if (name.empty()) continue;
    if (Find(name))
      throw ERegistrationDuplicityError(
          Fill(u"Identifikátor %s je již zaregistrovaný a do výčtového typu %s jej již nelze přidat.", {name, ATyp}));
    auto* v = new TfsVariable(name, fvtEnum, ATyp);
    v->Value() = vcl::Variant(i++);
    v->SetIsReadOnly(true);
    Add(name, v);
  }
}

void TfsScript::AddType(const vcl::String& ATypeName, TfsVarType ATyp) {
  if (Find(ATypeName)) return;
  Add(ATypeName, new TfsCustomVariable(ATypeName, ATyp, ATypeName));
}

TfsMethodHelper* TfsScript::AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                      const vcl::String& ACategory, const vcl::String& ADescription) {
  auto m = std::make_unique<TfsMethodHelper>(ASyntax, this);
  m->OnCallNew = std::move(ACallEvent);
  m->SetCategory(ACategory);
  m->SetDescription(ADescription.empty() ? m->Name() : ADescription);
  TfsMethodHelper* p = m.release();
  Add(p->Name(), p);
  return p;
}

TfsClassVariable* TfsScript::AddClass(vcl::TClass AClass, const vcl::String& AAncestor, const vcl::String& ADescription,
                                      bool ANewInstanceBeforeConstructor) {
  vcl::String name = AClass->ClassName();
  if (Find(name))
    throw ERegistrationDuplicityError(Fill(u"Skriptingová třída %s(%s) je již zaregistrovaná.", {name, AAncestor}));
  if (vcl::SameText(name, AAncestor))
    throw ERegistrationDuplicityError(Fill(u"Skriptingová třída %s je definovaná jako potomek sám sebe.", {name}));
  VCL_ASSERT_MSG(AAncestor.empty() || Find(AAncestor), u"Unknown ancestor class " + AAncestor);
  auto* cls = new TfsClassVariable(AClass, AAncestor);
  cls->SetProgram(this);
  cls->SetDescription(ADescription);
  cls->NewInstanceBeforeConstructor = ANewInstanceBeforeConstructor;
  Add(name, cls);
  FClassByNative[vcl::UpperCase(name)] = cls;
  cls->AddPublishedProperties();
  return cls;
}

TfsClassVariable* TfsScript::AddClass(vcl::TClass AClass, const vcl::String& ATypeName, const vcl::String& AAncestor,
                                      const vcl::String& ADescription, bool ANewInstanceBeforeConstructor) {
  vcl::String name = AClass->ClassName();
  if (vcl::SameText(name, AAncestor))
    throw ERegistrationDuplicityError(Fill(u"Skriptingová třída %s je definovaná jako potomek sám sebe.", {name}));
  if (Find(ATypeName))
    throw ERegistrationDuplicityError(Fill(u"Skriptingová třída %s(%s) je již zaregistrovaná.", {ATypeName, AAncestor}));
  if (FClassByNative.count(vcl::UpperCase(name)))
    throw ERegistrationDuplicityError(Fill(
        u"Nativní třída %s je již ve skriptingu zaregistrovaná a pod skriptingovým názvem %s(%s) ji nelze znovu přidat.",
        {name, ATypeName, AAncestor}));
  VCL_ASSERT_MSG(AAncestor.empty() || Find(AAncestor), u"Unknown ancestor class " + AAncestor);
  auto* cls = new TfsClassVariable(AClass, AAncestor);
  cls->SetTypeName(ATypeName);
  cls->SetProgram(this);
  cls->SetDescription(ADescription);
  cls->NewInstanceBeforeConstructor = ANewInstanceBeforeConstructor;
  Add(ATypeName, cls);
  FClassByNative[vcl::UpperCase(name)] = cls;
  cls->AddPublishedProperties();
  return cls;
}

void TfsScript::ConnectNativeToScriptingClass(vcl::TClass AClass, TfsClassVariable* AClassVariable) {
  vcl::String upper = vcl::UpperCase(AClass->ClassName());
  if (FClassByNative.count(upper))
    throw ERegistrationDuplicityError(Fill(u"Nativní třída %s je již ve skriptingu zaregistrovaná.", {AClass->ClassName()}));
  FClassByNative[upper] = AClassVariable;
}

void TfsScript::AddUnRegisteredType(const vcl::String& AKey, const vcl::String& ATypeName) {
  fUnRegisteredTypes.emplace_back(AKey, ATypeName);
}

void TfsScript::CheckUnRegisteredTypes() {
  if (fUnRegisteredTypes.empty()) return;
  vcl::String lines;
  auto collect = [&](const vcl::String& key, const vcl::String& type, const char16_t* why) {
    if (!lines.empty()) lines += u"\r\n";
    lines += key + u" [type=" + type + u"] " + why;
  };
  for (const auto& [key, type] : fUnRegisteredTypes) {
    TfsCustomVariable* t = Find(type);
    if (!t) {
      collect(key, type, u" - chybí registrace typu");
      continue;
    }
    TfsVarType typ = dynamic_cast<TfsClassVariable*>(t) ? fvtClass : t->Typ();
    if (typ == fvtUnknown) {
      collect(key, type, u"  - typ je zaregistrován, ale nemá správně nastavené vlastnosti");
      continue;
    }
    TfsCustomVariable* item = nullptr;
    auto dot = key.find(u'.');
    if (dot != vcl::String::npos) {
      if (auto* cls = dynamic_cast<TfsClassVariable*>(Find(key.substr(0, dot)))) item = cls->Find(key.substr(dot + 1));
    } else {
      item = Find(key);
    }
    if (item)
      item->SetTyp(typ);
    else
      collect(key, type, u"  - typ je zaregistrován, ale nepodařilo se zpětně dohledat položku");
  }
  if (!lines.empty()) throw ETypeRegistrationError(u"Selhala registrace těchto položek skriptování:\r\n " + lines);
}

// ---- compiling and running ----

void TfsScript::SetError(const vcl::String& AMsg, const vcl::String& APos, const vcl::String& AUnit) {
  FErrorMsg = AMsg;
  FErrorPos = APos;
  FErrorUnit = AUnit;
}

bool TfsScript::Compile() {
  FErrorMsg.clear();
  FErrorPos.clear();
  FErrorUnit.clear();
  if (vcl::UpperCase(FSyntaxType) != u"PASCALSCRIPT") {
    SetError(u"Unsupported syntax: " + FSyntaxType, vcl::String(), FScriptID);
    return false;
  }
  size_t itemsBefore = FItems.size();
  vcl::Integer statementsBefore = FStatement->Count();
  bool ok = TfsPascalParser::Compile(this, FLines->Text(), FScriptID);
  if (!ok || !FErrorMsg.empty()) {
    // Nothing of a program that failed to compile stays.
    while (FStatement->Count() > statementsBefore) {
      TfsItemList* last = FStatement->GetItem(FStatement->Count() - 1);
      FStatement->Remove(last);
      delete last;
    }
    std::vector<TfsCustomVariable*> added;
    for (size_t i = itemsBefore; i < FItems.size(); ++i) added.push_back(FItems[i].Item);
    FreeWhere([&](TfsCustomVariable* v) { return std::find(added.begin(), added.end(), v) != added.end(); });
    if (FErrorMsg.empty()) FErrorMsg = u"Compile error";
    return false;
  }
  FErrorPos.clear();
  return true;
}

bool TfsScript::Run() {
  bool ok = Compile();
  if (ok) Execute();
  return ok;
}

void TfsScript::Execute() {
  ExitCalled = false;
  Terminated = false;
  IsRunning = true;
  MainProg = true;
  vcl::TScopeExit cleanUp([this] {
    ExitCalled = false;
    Terminated = false;
    IsRunning = false;
  });
  qrl::TScriptingContext* sc = ScriptingContext();
  vcl::TScopeExit popFrame([sc] { sc->PopFrame(); });
  sc->PushFrame(FScriptID, vcl::String(), ClassName() + u".Execute");
  FStatement->Execute();
}

void TfsScript::Terminate() {
  ExitCalled = true;
  Terminated = true;
  for (const TEntry& e : FItems)
    if (auto* proc = dynamic_cast<TfsProcVariable*>(e.Item)) proc->Prog()->Terminate();
}

vcl::Variant TfsScript::Evaluate(const vcl::String& AExpression) {
  FEvaluteRiseError = false;
  vcl::Variant result = vcl::Null();
  TfsScript child;
  child.SetParent(ProgRunning ? ProgRunning : this);
  child.OnGetVarValue = OnGetVarValue;
  child.SetSyntaxType(FSyntaxType);
  TfsScript* withRunLine = this;
  while (withRunLine && !withRunLine->OnRunLine) withRunLine = withRunLine->FParent;
  TfsRunLineEvent savedRunLine;
  if (withRunLine) savedRunLine = std::move(withRunLine->OnRunLine), withRunLine->OnRunLine = nullptr;
  vcl::TScopeExit restore([&] {
    if (withRunLine) withRunLine->OnRunLine = std::move(savedRunLine);
  });
  if (vcl::UpperCase(FSyntaxType) != u"PASCALSCRIPT") return result;
  child.Lines()->SetText(u"function fsEvaluateFUNC: Variant; begin Result := " + AExpression + u" end; begin end.");
  if (child.Compile()) {
    if (TfsCustomVariable* f = child.FindLocal(u"fsEvaluateFUNC")) result = f->GetValue();
  } else {
    result = vcl::Variant(child.ErrorMsg());
    FEvaluteRiseError = true;
  }
  return result;
}

vcl::Variant TfsScript::Modify(const vcl::String& AExpression, const vcl::String& AValue) {
  vcl::Variant result = vcl::Null();
  TfsScript child;
  child.SetParent(ProgRunning ? ProgRunning : this);
  child.OnGetVarValue = OnGetVarValue;
  child.SetSyntaxType(FSyntaxType);
  TfsScript* withRunLine = this;
  while (withRunLine && !withRunLine->OnRunLine) withRunLine = withRunLine->FParent;
  TfsScript* withError = this;
  while (withError && !withError->OnError) withError = withError->FParent;
  TfsRunLineEvent savedRunLine;
  TfsErrorEvent savedError;
  if (withRunLine) savedRunLine = std::move(withRunLine->OnRunLine), withRunLine->OnRunLine = nullptr;
  if (withError) savedError = std::move(withError->OnError), withError->OnError = nullptr;
  vcl::TScopeExit restore([&] {
    if (withRunLine) withRunLine->OnRunLine = std::move(savedRunLine);
    if (withError) withError->OnError = std::move(savedError);
  });
  if (vcl::UpperCase(FSyntaxType) != u"PASCALSCRIPT") return result;
  child.Lines()->SetText(u"function __modify__: Variant; begin " + AExpression + u" := " + AValue +
                         u"; Result := " + AExpression + u"; end; begin end.");
  if (child.Compile()) {
    if (TfsCustomVariable* f = child.FindLocal(u"__modify__")) result = f->GetValue();
  } else {
    result = vcl::Variant(child.ErrorMsg());
  }
  return result;
}

namespace {
void SaveProcLocals(TfsProcVariable* AProc, TQvTempVariables& AList) {
  TfsScript* prog = AProc->Prog();
  for (vcl::Integer i = 0; i < prog->Count(); ++i) {
    TfsCustomVariable* v = prog->Items(i);
    if (dynamic_cast<TfsVariable*>(v) || dynamic_cast<TfsParamItem*>(v)) AList.Add(v->Name(), v->GetValue());
  }
}
void RestoreProcLocals(TfsProcVariable* AProc, const TQvTempVariables& AList) {
  TfsScript* prog = AProc->Prog();
  for (vcl::Integer i = 0; i < prog->Count(); ++i) {
    TfsCustomVariable* v = prog->Items(i);
    if (!dynamic_cast<TfsVariable*>(v) && !dynamic_cast<TfsParamItem*>(v)) continue;
    vcl::Integer k = AList.IndexOfVarName(v->Name());
    if (k < 0) continue;
    if (auto* s = dynamic_cast<TfsStringVariable*>(v))
      s->SetValue(AList.Items(k).Value);
    else
      v->Value() = AList.Items(k).Value;
  }
}
}  // namespace

void SaveLocals(TfsProcVariable* AProc, TQvTempVariables& AList) { SaveProcLocals(AProc, AList); }
void RestoreLocals(TfsProcVariable* AProc, const TQvTempVariables& AList) { RestoreProcLocals(AProc, AList); }

vcl::Variant TfsScript::CallFunction2(TfsProcVariable* AFunc, const vcl::Variant& AParams) {
  if (!AFunc) return vcl::Null();
  TQvTempVariables saved;
  bool wasExecuting = AFunc->Executing();
  if (wasExecuting) SaveProcLocals(AFunc, saved);
  if (vcl::VarIsArray(AParams)) {
    vcl::Integer hi = vcl::VarArrayHighBound(AParams, 1);
    for (vcl::Integer i = 0; i <= hi && i < AFunc->Count(); ++i)
      AFunc->GetParam(i)->SetValue(vcl::VarArrayGet(AParams, {i}));
  }
  if (AFunc->SourceUnit().empty()) AFunc->SetSourceUnit(FScriptID);
  vcl::Variant result = AFunc->GetValue();
  if (wasExecuting) RestoreProcLocals(AFunc, saved);
  return result;
}

vcl::Variant TfsScript::CallFunction(const vcl::String& AName, const vcl::Variant& AParams, bool AGlobal) {
  TfsCustomVariable* item = AGlobal ? Find(AName) : FindLocal(AName);
  return CallFunction2(dynamic_cast<TfsProcVariable*>(item), AParams);
}

vcl::Variant TfsScript::CallFunction1(const vcl::String& AName, vcl::Variant& AParams, bool AGlobal) {
  auto* proc = dynamic_cast<TfsProcVariable*>(AGlobal ? Find(AName) : FindLocal(AName));
  if (!proc) return vcl::Null();
  vcl::Variant result = CallFunction2(proc, AParams);
  if (vcl::VarIsArray(AParams)) {
    vcl::Integer hi = vcl::VarArrayHighBound(AParams, 1);
    for (vcl::Integer i = 0; i <= hi && i < proc->Count(); ++i)
      vcl::VarArrayPut(AParams, proc->GetParam(i)->GetValue(), {i});
  }
  return result;
}

vcl::Variant TfsScript::GetVariables(const vcl::String& AName) {
  TfsCustomVariable* v = Find(AName);
  return v ? v->GetValue() : vcl::Null();
}

void TfsScript::SetVariables(const vcl::String& AName, const vcl::Variant& AValue) {
  if (TfsCustomVariable* v = Find(AName))
    v->SetValue(AValue);
  else
    AddVariable(AName, u"Variant", AValue);
}

void TfsScript::SetCreateExceptionBeforeNextStatementExecute(const vcl::String& AMessage) {
  FPendingException = true;
  FPendingMessage = AMessage;
}

void TfsScript::CheckPendingException() {
  if (!FPendingException) return;
  FPendingException = false;
  throw vcl::Exception(FPendingMessage);
}

// ---- call stack ----

TfsScript* TfsScript::FindChainWith(bool (*AHas)(const TfsScript*)) const {
  for (const TfsScript* s = this; s; s = s->FParent)
    if (AHas(s)) return const_cast<TfsScript*>(s);
  return nullptr;
}

namespace {
bool HasCallStackChange(const TfsScript* s) { return static_cast<bool>(s->OnCallStackChange); }
}  // namespace

void TfsScript::CallStackPush(const vcl::String& AText, const vcl::String& APos) {
  TfsScript* s = FindChainWith(HasCallStackChange);
  if (!s) return;
  s->FCallStack->Add(AText + u"\t" + APos);
  s->OnCallStackChange(this, s->FCallStack->Text());
}

void TfsScript::CallStackPop() {
  TfsScript* s = FindChainWith(HasCallStackChange);
  if (!s || s->FCallStack->Count() == 0) return;
  s->FCallStack->Delete(s->FCallStack->Count() - 1);
  s->OnCallStackChange(this, s->FCallStack->Text());
}

void TfsScript::CallStackSetPosition(const vcl::String& APos) {
  TfsScript* s = FindChainWith(HasCallStackChange);
  if (!s || s->FCallStack->Count() == 0) return;
  vcl::Integer last = s->FCallStack->Count() - 1;
  vcl::String line = s->FCallStack->Strings(last);
  auto tab = line.find(u'\t');
  if (tab == vcl::String::npos) return;
  s->FCallStack->SetStrings(last, line.substr(0, tab + 1) + APos);
  s->OnCallStackChange(this, s->FCallStack->Text());
}

vcl::String TfsScript::GetCallStackText() const {
  TfsScript* s = FindChainWith(HasCallStackChange);
  return s ? s->FCallStack->Text() : vcl::String();
}

// ---- events ----

void TfsScript::DoRunLine(const vcl::String& AUnitName, const vcl::String& ASourcePos) {
  for (TfsScript* s = this; s; s = s->FParent)
    if (s->OnRunLine) {
      s->OnRunLine(this, AUnitName, ASourcePos);
      return;
    }
}

void TfsScript::DoError(const vcl::String& AUnitName, const vcl::String& ASourcePos, const vcl::String& AErrorMessage) {
  for (TfsScript* s = this; s; s = s->FParent)
    if (s->OnError) {
      s->OnError(this, AUnitName, ASourcePos, AErrorMessage);
      return;
    }
}

void TfsScript::AddCodeLine(const vcl::String& AUnitName, const vcl::String& APos) {
  auto colon = APos.find(u':');
  vcl::Integer line = vcl::StrToIntDef(APos.substr(0, colon), -1);
  if (line < 0) return;
  auto& lines = FCodeLines[AUnitName];
  if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

bool TfsScript::IsExecutableLine(vcl::Integer ALine, const vcl::String& AUnitName) const {
  auto it = FCodeLines.find(AUnitName);
  return it != FCodeLines.end() && std::find(it->second.begin(), it->second.end(), ALine) != it->second.end();
}

qrl::TScriptingContext* TfsScript::ScriptingContext() const {
  for (const TfsScript* s = this; s; s = s->FParent)
    if (s->FScriptingContext) return s->FScriptingContext;
  return qrl::CurrentScriptingContext();
}

}  // namespace script
