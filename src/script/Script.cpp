#include "script/Script.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "base/Format.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/ThreadLocal.h"
#include "runtime/QALCrypt.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvScriptingACe.h"
#include "runtime/QvScriptingContext.h"
#include "runtime/VariantARC.h"
#include "script/PascalParser.h"
#include "script/ScriptARC.h"
#include "script/ScriptClasses.h"
#include "script/ScriptEnums.h"
#include "script/ScriptEvents.h"
#include "script/ScriptStatements.h"
#include "script/ScriptSyntaxes.h"
#include "script/ScriptTexts.h"
#include "ui/Forms.h"

namespace script {

namespace {
const char kRTTITag = 1;

// The runs of script code on this thread (TfsRunFrame), and what the scripts freed under them left
// for them: freed when the outermost run ends.
struct TRunStack {
  struct TRun {
    TfsScript* Owner;
    bool Gone;
  };
  std::vector<TRun> Runs;  // outermost first
  size_t GoneRuns = 0;     // runs whose script was freed
  std::vector<const TfsScript*> Gone;
  std::vector<std::unique_ptr<TfsStatement>> Statements;
  std::vector<TfsCustomVariable*> Items;  // freed last-first
};
// Behind a thread key: a thread_local stack would keep the module loaded once a script ran.
vcl::TThreadLocal<TRunStack> tRunStacks;
/// This thread's runs, made on its first run.
TRunStack& Runs() { return tRunStacks.Get(); }

void FreeLeftovers(TRunStack& ARuns) noexcept {
  // The statements first: they point at the items. Freeing may free scripts (a routine's local
  // program), which no run walks any more.
  auto statements = std::move(ARuns.Statements);
  auto items = std::move(ARuns.Items);
  gScriptsGone.fetch_sub(static_cast<std::uint32_t>(ARuns.Gone.size()), std::memory_order_relaxed);
  ARuns.Gone.clear();
  statements.clear();
  for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
}

// Calls an observer of the host (OnRunLine, OnCallStackChange, OnError). When it freed a script whose
// run is on the stack, the runs unwind up to the outermost such one, also when it raised: nothing may
// report to the freed script, and none of its code (a finally part) may run.
template <class F>
void Heard(F AHandler) {
  try {
    AHandler();
  } catch (...) {
    CheckRunAbandoned();
    throw;
  }
  CheckRunAbandoned();
}
}  // namespace

std::atomic<std::uint32_t> gScriptRunsGone{0};

void CheckRunAbandonedOnThread() {
  if (const TRunStack* runs = tRunStacks.Find(); runs && runs->GoneRuns > 0) throw TfsRunAbandoned{};
}
const void* const RTTIAddedBy = &kRTTITag;

TfsRunFrame::TfsRunFrame(TfsScript* AOwner) {
  TRunStack& runs = Runs();
  FIndex = runs.Runs.size();
  runs.Runs.push_back({AOwner, false});
}

TfsRunFrame::~TfsRunFrame() {
  TRunStack& runs = Runs();
  VCL_ASSERT(runs.Runs.size() == FIndex + 1);
  if (runs.Runs.back().Gone) {
    --runs.GoneRuns;
    gScriptRunsGone.fetch_sub(1, std::memory_order_relaxed);
  }
  runs.Runs.pop_back();
  if (runs.Runs.empty() && (!runs.Gone.empty() || !runs.Items.empty() || !runs.Statements.empty()))
    FreeLeftovers(runs);
}

bool TfsRunFrame::Gone() const { return Runs().Runs[FIndex].Gone; }

bool TfsRunFrame::EndsAbandonment() const {
  if (!Gone()) return false;
  for (size_t i = 0; i < FIndex; ++i)
    if (Runs().Runs[i].Gone) return false;
  return true;
}

std::atomic<std::uint32_t> gScriptsGone{0};

bool ScriptGoneOnThread(const TfsScript* AScript) {
  const TRunStack* runs = tRunStacks.Find();
  return AScript && runs && std::find(runs->Gone.begin(), runs->Gone.end(), AScript) != runs->Gone.end();
}

TfsScript::TfsScript(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner),
      FLines(std::make_unique<vcl::TStringList>()),
      FCallStack(std::make_unique<vcl::TStringList>()),
      FStatement(std::make_unique<TfsStatement>(this, vcl::String(), vcl::String())) {
  // A script freed under a run may have stood at this address.
  if (TRunStack* runs = tRunStacks.Find(); runs && !runs->Gone.empty())
    gScriptsGone.fetch_sub(static_cast<std::uint32_t>(std::erase(runs->Gone, this)), std::memory_order_relaxed);
}

TfsScript::~TfsScript() {
  // A script under this one asks its chain again.
  gScriptObserverGeneration.fetch_add(1, std::memory_order_relaxed);
  if (TRunStack* runs = tRunStacks.Find(); runs && !runs->Runs.empty() && Running()) {
    // Freed by a handler while a run walks it (its own OnRunLine, say): the runs keep its
    // statements and items until the outermost one ends, and its own runs stop.
    runs->Gone.push_back(this);
    gScriptsGone.fetch_add(1, std::memory_order_relaxed);
    runs->Statements.push_back(std::move(FStatement));
    FreeWhere([](TfsCustomVariable*) { return true; }, &runs->Items);
    for (auto& run : runs->Runs)
      if (run.Owner == this && !run.Gone) {
        run.Gone = true;
        ++runs->GoneRuns;
        gScriptRunsGone.fetch_add(1, std::memory_order_relaxed);
      }
  } else {
    FStatement.reset();
    FreeWhere([](TfsCustomVariable*) { return true; });
  }
  if (FParent) std::erase(FParent->FChildren, this);
  for (TfsScript* child : FChildren) {
    child->FParent = nullptr;
    child->CompiledItemsGone();
  }
}

void TfsScript::SetParent(TfsScript* AValue) {
  // Names are looked up the chain of parents, which must end.
  for (const TfsScript* s = AValue; s; s = s->FParent)
    if (s == this) throw vcl::EInvalidOperation(SScriptParentLoop);
  if (AValue == FParent) return;
  // The parent learns from its children that a run walks its items (Running): taken from under it,
  // a running script would leave it free to clear them, or to be freed, under the run.
  if (Running()) throw vcl::EInvalidOperation(SScriptMovedWhileRunning);
  if (FParent) std::erase(FParent->FChildren, this);
  // Code compiled under the old parent names its items, which nothing here keeps alive any more.
  if (FParent) CompiledItemsGone();
  FParent = AValue;
  if (FParent) FParent->FChildren.push_back(this);
  gScriptObserverGeneration.fetch_add(1, std::memory_order_relaxed);
}

TfsScript* TfsScript::OwningProgram() {
  TfsScript* s = this;
  while (s->FLocalProgram && s->FParent) s = s->FParent;
  return s;
}

bool TfsScript::Running() const {
  // A compile counts as a run: the compiler fills in items and statements it holds.
  if (FExecuteDepth > 0 || FCompiling > 0) return true;
  for (const TEntry& e : FItems)
    if (auto* proc = dynamic_cast<TfsProcVariable*>(e.Item); proc && proc->Executing()) return true;
  return std::any_of(FChildren.begin(), FChildren.end(),
                     [](const TfsScript* AChild) { return AChild->Running(); });
}

void TfsScript::CheckNotRunning() const {
  if (Running()) throw vcl::EInvalidOperation(SScriptClearedWhileRunning);
}

void TfsScript::CompiledItemsGone() {
  if (FStatement->Count() > 0 || FCompiling > 0) FCompiledItemsGone = true;
  for (TfsScript* child : FChildren) child->CompiledItemsGone();
}

void TfsScript::CheckCompiledItems() const {
  if (FCompiledItemsGone) throw vcl::EInvalidOperation(SScriptItemsGone);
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
      ForgetNativeClasses(std::span<TfsCustomVariable* const>(&AItem, 1));
      return;
    }
}

void TfsScript::ForgetNativeClasses(std::span<TfsCustomVariable* const> AItems) {
  // A native class may be connected to a class item in any script of the tree (a program to its
  // host's class): every one forgets the items that go.
  TfsScript* root = this;
  while (root->FParent) root = root->FParent;
  std::vector<TfsScript*> scripts{root};
  for (size_t k = 0; k < scripts.size(); ++k) {
    TfsScript* s = scripts[k];
    scripts.insert(scripts.end(), s->FChildren.begin(), s->FChildren.end());
    for (auto c = s->FClassByNative.begin(); c != s->FClassByNative.end();)
      c = std::find(AItems.begin(), AItems.end(), c->second) != AItems.end() ? s->FClassByNative.erase(c)
                                                                             : std::next(c);
  }
}

bool TfsScript::FreeWhere(const std::function<bool(TfsCustomVariable*)>& APred,
                          std::vector<TfsCustomVariable*>* AKeep) {
  std::vector<TfsCustomVariable*> doomed;
  // An item added under several names is freed once.
  std::unordered_set<TfsCustomVariable*> seen;
  std::vector<TEntry> kept;
  for (TEntry& e : FItems) {
    if (APred(e.Item)) {
      if (e.Owned && seen.insert(e.Item).second) doomed.push_back(e.Item);
    } else {
      kept.push_back(std::move(e));
    }
  }
  FItems = std::move(kept);
  FIndex.clear();
  for (const TEntry& e : FItems) FIndex[e.Upper] = e.Item;
  if (!doomed.empty()) ForgetNativeClasses(doomed);
  if (!doomed.empty()) TfsEventHelper::HandlersGone(doomed);
  if (AKeep) {
    AKeep->insert(AKeep->end(), doomed.begin(), doomed.end());
    return !doomed.empty();
  }
  // Later items may refer to earlier ones (a routine's local program to the types before it).
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
  return !doomed.empty();
}

void TfsScript::RemoveItems(const void* AOwner) {
  CheckNotRunning();
  if (FreeWhere([AOwner](TfsCustomVariable* AV) { return AV->AddedBy() == AOwner; })) CompiledItemsGone();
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
  CheckNotRunning();
  FStatement->Clear();
  FCompiledItemsGone = false;
  FCodeLines.clear();
  if (FreeWhere([](TfsCustomVariable* AV) { return AV->AddedBy() != RTTIAddedBy; })) CompiledItemsGone();
  FErrorMsg.clear();
  FErrorPos.clear();
  FErrorUnit.clear();
}

void TfsScript::ClearItems(const void* AOwner) {
  CheckNotRunning();
  // The statements go first: they point at the items.
  FStatement->Clear();
  FCompiledItemsGone = false;
  FCodeLines.clear();
  RemoveItems(AOwner);
}

void TfsScript::ClearRTTI() {
  CheckNotRunning();
  if (FreeWhere([](TfsCustomVariable* AV) { return AV->AddedBy() == RTTIAddedBy; })) CompiledItemsGone();
}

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
  if (Find(AName)) throw ERegistrationDuplicityError(Fill(SGlobalVariableRegistered, {AName}));
  VCL_ASSERT_MSG(!ATyp.empty(), Fill(SVariableWithoutType, {AName}));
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
  if (Find(AName)) throw ERegistrationDuplicityConstantError(Fill(SConstantRegistered, {AName}));
  VCL_ASSERT_MSG(!ATyp.empty(), Fill(SConstantWithoutType, {AName}));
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

namespace {
/// Adds the read-only constants 0, 1, ... of type ATyp for the names, a comma list (commas and
/// blanks separate them); a name that exists (in AScript alone when ALocal, else up its chain too)
/// raises ADuplicate filled with the name and ATyp (the names before it stay).
void AddEnumValues(TfsScript* AScript, const vcl::String& ATyp, const vcl::String& ANames,
                   const char16_t* ADuplicate, bool ALocal = false) {
  vcl::TStringList names;
  names.SetCommaText(ANames);
  vcl::Integer i = 0;
  for (vcl::Integer k = 0; k < names.Count(); ++k) {
    const vcl::String name = names.Strings(k);
    if (name.empty()) continue;
    if (ALocal ? AScript->FindLocal(name) : AScript->Find(name))
      throw ERegistrationDuplicityError(Fill(ADuplicate, {name, ATyp}));
    auto* v = new TfsVariable(name, fvtEnum, ATyp);
    v->Value() = vcl::Variant(i++);
    v->SetIsReadOnly(true);
    AScript->Add(name, v);
  }
}
}  // namespace

void TfsScript::AddEnum(const vcl::String& ATyp, const vcl::String& ANames, const vcl::String& ADescription) {
  if (Find(ATyp)) throw ERegistrationDuplicityError(Fill(SEnumTypeRegistered, {ATyp}));
  AddEnumItems(ATyp, ANames, ADescription, false);
}

void TfsScript::DeclareEnum(const vcl::String& ATyp, const vcl::String& ANames) {
  if (FindLocal(ATyp)) throw ERegistrationDuplicityError(Fill(SEnumTypeRegistered, {ATyp}));
  AddEnumItems(ATyp, ANames, vcl::String(), true);
}

void TfsScript::AddEnumItems(const vcl::String& ATyp, const vcl::String& ANames,
                             const vcl::String& ADescription, bool ALocal) {
  auto* info = new TfsEnumVariable(ATyp, ANames);
  info->SetDescription(ADescription);
  Add(ATyp, info);
  // The type's name finds this item, the one the parser and FindType read.
  auto* type = new TfsVariable(ATyp, fvtEnum, ATyp);
  type->SetDescription(ADescription);
  Add(ATyp, type);
  AddEnumValues(this, ATyp, ANames, SEnumValueRegistered, ALocal);
}

void TfsScript::AddEnumType(const vcl::TTypeInfo* ATypeInfo, const vcl::String& ADescription,
                            const std::vector<vcl::String>& ANames) {
  VCL_ASSERT_MSG(ATypeInfo && ATypeInfo->Kind == vcl::tkEnumeration, u"AddEnumType needs an enumeration");
  const std::vector<vcl::String>& values = ATypeInfo->EnumNames;
  VCL_ASSERT_MSG(values.size() > 1, u"Enumeration " + ATypeInfo->Name + u" has fewer than two values");
  VCL_ASSERT_MSG(ANames.size() == values.size(),
                 u"Enumeration " + ATypeInfo->Name + u" needs one description per value");
  vcl::String names, description = ADescription + u"\r\n";
  for (size_t v = 0; v < values.size(); ++v) {
    if (v) names += u", ";
    names += values[v];
    description += values[v] + u" - " + ANames[v] + u"(" + vcl::IntToStr(static_cast<vcl::Integer>(v)) + u")\r\n";
  }
  AddEnum(ATypeInfo->Name, names, description);
}

void TfsScript::AddEnumSet(const vcl::String& ATyp, const vcl::String& ANames, const vcl::String& ADescription) {
  AddEnumSet(ATyp, ANames, TScriptingAttributeList(), ADescription);
}

void TfsScript::AddEnumSet(const vcl::String& ATyp, const vcl::String& ANames, TScriptingAttributeList AAttributes,
                           const vcl::String& ADescription) {
  if (!AttributesAllowRegistration(AAttributes)) return;
  if (Find(ATyp)) throw ERegistrationDuplicityError(Fill(SSetTypeRegistered, {ATyp}));
  auto* info = new TfsEnumSetVariable(ATyp, ANames);
  info->SetDescription(ADescription);
  info->AddAttributes(std::move(AAttributes));
  Add(ATyp, info);
  auto* type = new TfsVariable(ATyp, fvtEnum, ATyp);
  type->SetDescription(ADescription);
  Add(ATyp, type);
  AddEnumValues(this, ATyp, ANames, SSetValueRegistered);
}

void TfsScript::AddEnumSetEx(const vcl::String& ATyp, const vcl::String& AEnumName, const vcl::String& ADescription) {
  if (Find(ATyp)) throw ERegistrationDuplicityError(Fill(SSetTypeRegistered, {ATyp}));
  auto* info = new TfsEnumSetExVariable(ATyp, AEnumName);
  info->SetDescription(ADescription);
  Add(ATyp, info);
}

void TfsScript::AddType(const vcl::String& ATypeName, TfsVarType ATyp) {
  if (!Find(ATypeName)) DeclareType(ATypeName, ATyp);
}

TfsCustomVariable* TfsScript::DeclareType(const vcl::String& ATypeName, TfsVarType ATyp) {
  auto* type = new TfsCustomVariable(ATypeName, ATyp, ATypeName);
  Add(ATypeName, type);
  return type;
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
  if (Find(name)) throw ERegistrationDuplicityError(Fill(SScriptClassRegistered, {name, AAncestor}));
  if (vcl::SameText(name, AAncestor))
    throw ERegistrationDuplicityError(Fill(SScriptClassOwnAncestor, {name}));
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
    throw ERegistrationDuplicityError(Fill(SScriptClassOwnAncestor, {name}));
  if (Find(ATypeName))
    throw ERegistrationDuplicityError(Fill(SScriptClassRegistered, {ATypeName, AAncestor}));
  if (FClassByNative.count(vcl::UpperCase(name)))
    throw ERegistrationDuplicityError(Fill(SNativeClassRegisteredAs, {name, ATypeName, AAncestor}));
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
    throw ERegistrationDuplicityError(Fill(SNativeClassRegistered, {AClass->ClassName()}));
  FClassByNative[upper] = AClassVariable;
}

void TfsScript::AddUnRegisteredType(const vcl::String& AKey, const vcl::String& ATypeName) {
  FUnRegisteredTypes.emplace_back(AKey, ATypeName);
}

void TfsScript::CheckUnRegisteredTypes() {
  if (FUnRegisteredTypes.empty()) return;
  vcl::String lines;
  auto collect = [&](const vcl::String& AKey, const vcl::String& AType, const char16_t* AWhy) {
    if (!lines.empty()) lines += u"\r\n";
    lines += AKey + u" [type=" + AType + u"] " + AWhy;
  };
  for (const auto& [key, type] : FUnRegisteredTypes) {
    TfsCustomVariable* t = Find(type);
    if (!t) {
      collect(key, type, STypeNotRegistered);
      continue;
    }
    TfsVarType typ = dynamic_cast<TfsClassVariable*>(t) ? fvtClass : t->Typ();
    if (typ == fvtUnknown) {
      collect(key, type, STypeWithoutProperties);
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
      collect(key, type, STypeItemNotFound);
  }
  if (!lines.empty()) throw ETypeRegistrationError(STypeRegistrationFailed + lines);
}

// ---- registration with attributes, event classes, forms ----

bool TfsScript::AttributesAllowRegistration(const TScriptingAttributeList& AAttributes) {
  if (AAttributes.empty()) return true;
  qrl::IQvQorvaScriptingACe* service = GetScriptingACe();
  if (!service) return true;
  for (const auto& a : AAttributes) {
    if (dynamic_cast<const TDeprecatedSA*>(a.get()) && service->GetHideDeprecated()) return false;
    if (dynamic_cast<const TMalfunctionSA*>(a.get()) && service->GetHideMalfunction()) return false;
    if (dynamic_cast<const TExperimentalSA*>(a.get()) && service->GetHideExperimental()) return false;
  }
  return true;
}

TfsCustomVariable* TfsScript::AddConst(const vcl::String& AName, const vcl::String& ATyp, const vcl::Variant& AValue,
                                       TScriptingAttributeList AAttributes, const vcl::String& ADescription) {
  if (!AttributesAllowRegistration(AAttributes)) return nullptr;
  TfsCustomVariable* v = AddConst(AName, ATyp, AValue, ADescription);
  v->AddAttributes(std::move(AAttributes));
  return v;
}

TfsMethodHelper* TfsScript::AddMethod(const vcl::String& ASyntax, TfsCallMethodNewEvent ACallEvent,
                                      TScriptingAttributeList AAttributes, const vcl::String& ACategory,
                                      const vcl::String& ADescription) {
  if (!AttributesAllowRegistration(AAttributes)) return nullptr;
  TfsMethodHelper* m = AddMethod(ASyntax, std::move(ACallEvent), ACategory, ADescription);
  m->AddAttributes(std::move(AAttributes));
  return m;
}

TfsClassVariable* TfsScript::Placeholder(bool ANewInstanceBeforeConstructor) {
  auto cls = std::make_unique<TfsClassVariable>(vcl::TObject::StaticClass(), vcl::String());
  cls->SetProgram(this);
  cls->NewInstanceBeforeConstructor = ANewInstanceBeforeConstructor;
  FUnregisteredClasses.push_back(std::move(cls));
  return FUnregisteredClasses.back().get();
}

TfsClassVariable* TfsScript::AddClass(vcl::TClass AClass, const vcl::String& AAncestor,
                                      TScriptingAttributeList AAttributes, const vcl::String& ADescription,
                                      bool ANewInstanceBeforeConstructor) {
  if (!AttributesAllowRegistration(AAttributes)) return Placeholder(ANewInstanceBeforeConstructor);
  TfsClassVariable* cls = AddClass(AClass, AAncestor, ADescription, ANewInstanceBeforeConstructor);
  cls->AddAttributes(std::move(AAttributes));
  return cls;
}

TfsClassVariable* TfsScript::AddClass(vcl::TClass AClass, const vcl::String& ATypeName, const vcl::String& AAncestor,
                                      TScriptingAttributeList AAttributes, const vcl::String& ADescription,
                                      bool ANewInstanceBeforeConstructor) {
  if (vcl::SameText(AClass->ClassName(), AAncestor))
    throw ERegistrationDuplicityError(Fill(SScriptClassOwnAncestor, {AClass->ClassName()}));
  if (!AttributesAllowRegistration(AAttributes)) return Placeholder(true);
  TfsClassVariable* cls = AddClass(AClass, ATypeName, AAncestor, ADescription, ANewInstanceBeforeConstructor);
  cls->AddAttributes(std::move(AAttributes));
  return cls;
}

void TfsScript::AddEventClass(const vcl::String& AClassName, const vcl::String& ATypeName, TfsEventClass AEventClass) {
  for (const TEventClassEntry& e : FEventClasses)
    VCL_ASSERT_MSG(!vcl::SameText(e.TypeName, ATypeName),
                   Fill(SScriptClassRegisteredSpaced, {AClassName, ATypeName}));
  VCL_ASSERT_MSG(static_cast<bool>(AEventClass), u"No event class given for " + ATypeName);
  FEventClasses.push_back({AClassName, ATypeName, std::move(AEventClass)});
}

TfsEventClass TfsScript::FindEventClass(const vcl::String& ATypeName) const {
  for (const TfsScript* s = this; s; s = s->FParent)
    for (const TEventClassEntry& e : s->FEventClasses)
      if (vcl::SameText(e.TypeName, ATypeName)) return e.Make;
  return TfsEventClass();
}

void TfsScript::AddComponent(vcl::TComponent* AForm, const vcl::String& ADescription) {
  VCL_ASSERT_MSG(AForm != nullptr, u"AddComponent needs a component");
  TfsClassVariable* cls = FindClass(AForm->ClassName());
  if (!cls) {
    vcl::String ancestor;
    if (AForm->InheritsFrom(vcl::TCustomForm::StaticClass()))
      ancestor = u"TForm";
    else if (AForm->InheritsFrom(vcl::TFrame::StaticClass()))
      ancestor = u"TFrame";
    else
      return;
    cls = AddClass(AForm->ClassType(), ancestor, vcl::String(), true);
  }
  for (vcl::Integer i = 0; i < AForm->ComponentCount(); ++i) {
    vcl::TComponent* c = AForm->Components(i);
    // The notifiers of script events live among a component's children; they are no members.
    if (!c->Name().empty() && !dynamic_cast<TQvFsObServerDestroyNotify*>(c)) cls->AddComponent(c);
  }
  AddObject(AForm->Name(), AForm, ADescription);
}

// ---- the application context and the scripting service ----

void TfsScript::ConnectToAppContext(qrl::IQvApplicationContext* AAppContext) { FAppContext = AAppContext; }

qrl::IQvApplicationContext* TfsScript::FindAppContext() const {
  for (const TfsScript* s = this; s; s = s->FParent)
    if (s->FAppContext) return s->FAppContext.get();
  return nullptr;
}

qrl::IQvQorvaScriptingACe* TfsScript::GetScriptingACe() {
  if (!FScriptingACe)
    if (qrl::IQvApplicationContext* context = FindAppContext())
      FScriptingACe = context->GetExtension<qrl::IQvQorvaScriptingACe>();
  return FScriptingACe.get();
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
  vcl::String text = FLines->Text();
  if (vcl::UpperCase(FSyntaxType) != u"PASCALSCRIPT") {
    // The other syntaxes compile through their PascalScript translation.
    vcl::String error, pos;
    if (!TfsOtherSyntaxes::Translate(FSyntaxType, vcl::String(text), text, error, pos)) {
      SetError(error, pos, FScriptID);
      return false;
    }
  }
  size_t itemsBefore = FItems.size();
  vcl::Integer statementsBefore = FStatement->Count();
  auto codeLinesBefore = FCodeLines;
  // A constant's value may call a routine of the host, which may free this script: the compile then
  // ends there, touching nothing more.
  TfsRunFrame run(this);
  ++FCompiling;
  vcl::TScopeExit compiled([this, &run] {
    if (!run.Gone()) --FCompiling;
  });
  bool ok = false;
  run.Guarded([&] { ok = TfsPascalParser::Compile(this, text, FScriptID); });
  if (run.Gone()) return false;
  if (!ok || !FErrorMsg.empty()) {
    // Nothing of a program that failed to compile stays, its executable lines neither.
    FCodeLines = std::move(codeLinesBefore);
    while (FStatement->Count() > statementsBefore) {
      TfsItemList* last = FStatement->GetItem(FStatement->Count() - 1);
      FStatement->Remove(last);
      delete last;
    }
    std::vector<TfsCustomVariable*> added;
    for (size_t i = itemsBefore; i < FItems.size(); ++i) added.push_back(FItems[i].Item);
    FreeWhere([&](TfsCustomVariable* AV) { return std::find(added.begin(), added.end(), AV) != added.end(); });
    if (FErrorMsg.empty()) FErrorMsg = u"Compile error";
    return false;
  }
  FErrorPos.clear();
  return true;
}

// ---- code ----
//
// The code of a program is its checked text together with the texts of the units it uses, so that
// loading it needs no unit handler and builds exactly the program that was checked. Layout (integers
// little-endian): the signature "MVSCRIPT", the format version (4 bytes), the payload's length (4)
// and its CRC-32 (4), then the payload: the syntax, the text, the number of units (4) and each
// unit's name and text. A text is its number of UTF-16 code units (4) followed by the code units.

namespace {

constexpr char kCodeSignature[8] = {'M', 'V', 'S', 'C', 'R', 'I', 'P', 'T'};
constexpr uint32_t kCodeVersion = 1;
constexpr size_t kCodeHeader = sizeof(kCodeSignature) + 12;
/// Units in one program's code beyond this are refused as damage.
constexpr uint32_t kMaxCodeUnits = 4096;

void PutU32(std::string& AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}

void PutText(std::string& AOut, const vcl::String& AText) {
  PutU32(AOut, static_cast<uint32_t>(AText.size()));
  for (char16_t c : AText) {
    AOut.push_back(static_cast<char>(c & 0xFF));
    AOut.push_back(static_cast<char>(c >> 8));
  }
}

/// Reads the payload with every length checked against what is left; Fail names the damage.
class TCodeReader {
 public:
  TCodeReader(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  bool U32(uint32_t& AValue) {
    if (FSize - FPos < 4) return false;
    AValue = 0;
    for (int i = 0; i < 4; ++i) AValue |= static_cast<uint32_t>(FData[FPos + static_cast<size_t>(i)]) << (8 * i);
    FPos += 4;
    return true;
  }
  bool Text(vcl::String& AText) {
    uint32_t n = 0;
    if (!U32(n) || (FSize - FPos) / 2 < n) return false;
    AText.resize(n);
    for (uint32_t i = 0; i < n; ++i, FPos += 2)
      AText[i] = static_cast<char16_t>(FData[FPos] | (static_cast<unsigned>(FData[FPos + 1]) << 8));
    return true;
  }
  bool AtEnd() const { return FPos == FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

using TUnitTexts = std::vector<std::pair<vcl::String, vcl::String>>;

void WriteCode(vcl::TStream& AStream, const vcl::String& ASyntax, const vcl::String& AText, const TUnitTexts& AUnits) {
  std::string payload;
  PutText(payload, ASyntax);
  PutText(payload, AText);
  PutU32(payload, static_cast<uint32_t>(AUnits.size()));
  for (const auto& [name, text] : AUnits) {
    PutText(payload, name);
    PutText(payload, text);
  }
  std::string out(kCodeSignature, sizeof(kCodeSignature));
  PutU32(out, kCodeVersion);
  PutU32(out, static_cast<uint32_t>(payload.size()));
  PutU32(out, qrl::QALCRC32::CalcBytes(payload.data(), payload.size()));
  out += payload;
  AStream.WriteBuffer(out.data(), static_cast<vcl::Int64>(out.size()));
}

/// Decodes code; an empty result when it is whole, else the reason it is refused.
vcl::String ReadCode(const std::string& ABytes, vcl::String& ASyntax, vcl::String& AText, TUnitTexts& AUnits) {
  const auto* data = reinterpret_cast<const uint8_t*>(ABytes.data());
  if (ABytes.size() < sizeof(kCodeSignature) || ABytes.compare(0, sizeof(kCodeSignature), kCodeSignature, sizeof(kCodeSignature)) != 0)
    return u"not script code";
  if (ABytes.size() < kCodeHeader) return u"truncated header";
  TCodeReader header(data + sizeof(kCodeSignature), 12);
  uint32_t version = 0, length = 0, crc = 0;
  header.U32(version);
  header.U32(length);
  header.U32(crc);
  if (version != kCodeVersion) return u"format version " + vcl::IntToStr(static_cast<vcl::Int64>(version)) + u" is not supported";
  if (length != ABytes.size() - kCodeHeader) return u"length does not match (truncated or extended)";
  if (qrl::QALCRC32::CalcBytes(data + kCodeHeader, length) != crc) return u"checksum does not match";
  TCodeReader r(data + kCodeHeader, length);
  uint32_t units = 0;
  if (!r.Text(ASyntax) || !r.Text(AText) || !r.U32(units)) return u"damaged program";
  if (units > kMaxCodeUnits) return u"damaged unit list";
  for (uint32_t i = 0; i < units; ++i) {
    vcl::String name, text;
    if (!r.Text(name) || !r.Text(text)) return u"damaged unit list";
    AUnits.emplace_back(std::move(name), std::move(text));
  }
  if (!r.AtEnd()) return u"unexpected data after the program";
  return vcl::String();
}

}  // namespace

namespace {
/// Runs ACompile, a compile step of AScript, as a run of it: a handler that the compile calls (the
/// unit handler, a routine a constant calls) may free the script, and the step then ends there: false.
template <class F>
bool CompileAsRun(TfsScript* AScript, F ACompile) {
  TfsRunFrame run(AScript);
  bool ok = false;
  run.Guarded([&] { ok = ACompile(); });
  return ok && !run.Gone();
}
}  // namespace

bool TfsScript::CompileWithUnits(TUnitTexts* AUnits) {
  TUnitTexts* outer = std::exchange(FUnitsHeard, AUnits);
  vcl::TScopeExit restore([&] {
    if (!ScriptGone(this)) FUnitsHeard = outer;
  });
  return Compile();
}

bool TfsScript::AskUnit(const vcl::String& AName, vcl::String& AText) {
  if (FUnitsGiven) {
    for (const auto& [name, text] : *FUnitsGiven)
      if (vcl::SameText(name, AName)) {
        AText = text;
        break;
      }
    return true;
  }
  TfsScript* asked = this;
  while (asked && !asked->OnGetUnit) asked = asked->FParent;
  if (!asked) return false;
  TfsGetUnitEvent handler = asked->OnGetUnit;
  handler(this, AName, AText);
  // The handler may have freed this script: its compile ends here.
  CheckRunAbandoned();
  if (FUnitsHeard && !AText.empty() &&
      std::none_of(FUnitsHeard->begin(), FUnitsHeard->end(),
                   [&](const auto& AUnit) { return vcl::SameText(AUnit.first, AName); }))
    FUnitsHeard->emplace_back(AName, AText);
  return true;
}

bool TfsScript::Compile(vcl::TStream& AILCode) {
  return CompileAsRun(this, [&] {
    TUnitTexts units;
    const bool ok = CompileWithUnits(&units);
    WriteCode(AILCode, FSyntaxType, FLines->Text(), units);
    return ok;
  });
}

bool TfsScript::GetILCode(vcl::TStream& AStream) {
  return CompileAsRun(this, [&] { return CheckIntoCode(AStream); });
}

bool TfsScript::CheckIntoCode(vcl::TStream& AStream) {
  // Checked in a scratch program under this script: the names it sees are the same, and nothing of
  // it stays here.
  TfsScript scratch;
  scratch.FLocalProgram = true;
  scratch.SetParent(this);
  scratch.SetScriptID(FScriptID);
  scratch.SetSyntaxType(FSyntaxType);
  scratch.OnGetVarValue = OnGetVarValue;
  scratch.Lines()->SetText(FLines->Text());
  scratch.OnGetUnit = OnGetUnit;
  TUnitTexts units;
  bool ok = scratch.CompileWithUnits(&units);
  SetError(scratch.ErrorMsg(), scratch.ErrorPos(), scratch.ErrorUnit());
  if (!ok) return false;
  WriteCode(AStream, FSyntaxType, FLines->Text(), units);
  FErrorPos.clear();
  return true;
}

bool TfsScript::SetILCode(vcl::TStream& AStream) {
  std::string bytes;
  constexpr size_t kChunk = 1 << 16;
  for (;;) {
    size_t at = bytes.size();
    bytes.resize(at + kChunk);
    vcl::Integer n = AStream.Read(bytes.data() + at, static_cast<vcl::Integer>(kChunk));
    bytes.resize(at + static_cast<size_t>(std::max<vcl::Integer>(n, 0)));
    if (n <= 0) break;
  }
  vcl::String syntax, text;
  TUnitTexts units;
  vcl::String fault = ReadCode(bytes, syntax, text, units);
  if (!fault.empty()) {
    SetError(u"Invalid script code: " + fault, vcl::String(), FScriptID);
    return false;
  }
  FSyntaxType = syntax;
  FLines->SetText(text);
  return CompileAsRun(this, [&] {
    const TUnitTexts* outer = std::exchange(FUnitsGiven, &units);
    vcl::TScopeExit restore([&] {
      if (!ScriptGone(this)) FUnitsGiven = outer;
    });
    return Compile();
  });
}

bool TfsScript::Run() {
  bool ok = Compile();
  if (ok) Execute();
  return ok;
}

void TfsScript::Execute() {
  CheckCompiledItems();
  TfsRunFrame run(this);
  // A run started again while a terminated one runs runs whole, and the outer one still stops.
  const bool terminatedBefore = FExecuteDepth > 0 && Terminated;
  ExitCalled = false;
  Terminated = false;
  IsRunning = true;
  MainProg = true;
  ++FExecuteDepth;
  vcl::TScopeExit cleanUp([this, terminatedBefore, &run] {
    if (run.Gone()) return;
    if (qrl::ARCVariantsEnabled) {
      LogARC([] { return vcl::String(u"clear script execute"); });
      ClearLocalARCVariables(this);
    }
    // A run started again while one runs (from a routine of the host) that was terminated stops
    // the outer run too, which the flags are shared with.
    const bool stopOuter = --FExecuteDepth > 0 && (Terminated || terminatedBefore);
    ExitCalled = stopOuter;
    Terminated = stopOuter;
    IsRunning = FExecuteDepth > 0;
  });
  qrl::TScriptingContext* sc = ScriptingContext();
  vcl::TScopeExit popFrame([sc] { sc->PopFrame(); });
  sc->PushFrame(FScriptID, vcl::String(), ClassName() + u".Execute");
  // Freed by a handler, the script's run ends here, unless a run further out walks freed code too.
  run.Guarded([this] { FStatement->Execute(); });
}

void TfsScript::Terminate() {
  ExitCalled = true;
  Terminated = true;
  for (const TEntry& e : FItems)
    if (auto* proc = dynamic_cast<TfsProcVariable*>(e.Item)) proc->Prog()->Terminate();
}

template <class F>
vcl::Variant TfsScript::InChildScript(bool AQuietErrors, F ARun) {
  // The program evaluated; a routine of the host that the expression calls may free it (a run of
  // its code, so that what it leaves stays until the child and the clean-ups below are done).
  TfsScript* evaluated = OwningProgram();
  TfsRunFrame run(evaluated);
  TfsScript child;
  child.FLocalProgram = true;
  child.SetParent(ProgRunning ? ProgRunning : this);
  child.OnGetVarValue = OnGetVarValue;
  child.SetSyntaxType(FSyntaxType);
  // The program's requested exception waits for its own next statement (CheckPendingException).
  ++evaluated->FEvaluating;
  vcl::TScopeExit endEvaluation([evaluated] {
    if (!ScriptGone(evaluated)) --evaluated->FEvaluating;
  });
  // The child's lines and calls are not the program's: no observer up the chain hears of them (a
  // call-stack watcher that evaluates would otherwise hear its own evaluation's call, and evaluate
  // again). Every one is put aside, not only the first: with that one gone, the next above heard.
  std::vector<std::pair<TfsScript*, TfsRunLineEvent>> runLines;
  std::vector<std::pair<TfsScript*, TfsCallStackChangeEvent>> callStacks;
  std::vector<std::pair<TfsScript*, TfsErrorEvent>> errors;
  vcl::TScopeExit restore([&] {
    for (auto& [script, handler] : runLines)
      if (!ScriptGone(script)) script->OnRunLine = std::move(handler);
    for (auto& [script, handler] : callStacks)
      if (!ScriptGone(script)) script->OnCallStackChange = std::move(handler);
    for (auto& [script, handler] : errors)
      if (!ScriptGone(script)) script->OnError = std::move(handler);
  });
  for (TfsScript* s = child.FParent; s; s = s->FParent) {
    if (s->OnRunLine) runLines.emplace_back(s, std::move(s->OnRunLine)), s->OnRunLine = nullptr;
    if (s->OnCallStackChange)
      callStacks.emplace_back(s, std::move(s->OnCallStackChange)), s->OnCallStackChange = nullptr;
    if (AQuietErrors && s->OnError) errors.emplace_back(s, std::move(s->OnError)), s->OnError = nullptr;
  }
  // The program freed meanwhile, the evaluation ends here, unless a run further out walks freed
  // code too.
  return run.Guarded([&] { return ARun(child); });
}

namespace {

/// The routine AName of an Evaluate or Modify child when the child holds nothing but it and its body
/// is AAssignments assignments: the text it was given was one expression (and one value), not
/// statements or declarations that ride along. Null otherwise.
TfsCustomVariable* WrapperRoutine(TfsScript& AChild, const char16_t* AName, vcl::Integer AAssignments) {
  auto* routine = dynamic_cast<TfsProcVariable*>(AChild.FindLocal(AName));
  if (!routine || AChild.Count() != 1 || AChild.Statement()->Count() != 0) return nullptr;
  TfsStatement* body = routine->Prog()->Statement();
  if (body->Count() != AAssignments) return nullptr;
  for (vcl::Integer i = 0; i < body->Count(); ++i)
    if (!dynamic_cast<TfsAssignmentStmt*>(body->GetItem(i))) return nullptr;
  return routine;
}

}  // namespace

vcl::Variant TfsScript::Evaluate(const vcl::String& AExpression) {
  FEvaluteRiseError = false;
  return InChildScript(false, [&](TfsScript& AChild) {
    vcl::Variant result = vcl::Null();
    const vcl::String syntax = vcl::UpperCase(FSyntaxType);
    if (syntax == u"PASCALSCRIPT")
      AChild.Lines()->SetText(u"function fsEvaluateFUNC: Variant; begin Result := " + AExpression +
                              u" end; begin end.");
    else if (syntax == u"C++SCRIPT")
      AChild.Lines()->SetText(u"Variant fsEvaluateFUNC() { return " + AExpression + u"; } {}");
    else if (syntax == u"BASICSCRIPT")
      AChild.Lines()->SetText(u"function fsEvaluateFUNC\r\nreturn " + AExpression + u"\r\nend function");
    else if (syntax == u"JSCRIPT")
      AChild.Lines()->SetText(u"function fsEvaluateFUNC() { return (" + AExpression + u"); }");
    else
      return result;
    if (!AChild.Compile()) {
      result = vcl::Variant(AChild.ErrorMsg());
      FEvaluteRiseError = true;
    } else if (TfsCustomVariable* f = WrapperRoutine(AChild, u"fsEvaluateFUNC", 1)) {
      result = f->GetValue();
    } else {
      result = vcl::Variant(vcl::String(SNotOneExpression));
      FEvaluteRiseError = true;
    }
    return result;
  });
}

vcl::Variant TfsScript::Modify(const vcl::String& AExpression, const vcl::String& AValue) {
  return InChildScript(true, [&](TfsScript& AChild) {
    vcl::Variant result = vcl::Null();
    if (vcl::UpperCase(FSyntaxType) != u"PASCALSCRIPT") return result;
    AChild.Lines()->SetText(u"function __modify__: Variant; begin " + AExpression + u" := " + AValue +
                            u"; Result := " + AExpression + u"; end; begin end.");
    if (!AChild.Compile())
      result = vcl::Variant(AChild.ErrorMsg());
    else if (TfsCustomVariable* f = WrapperRoutine(AChild, u"__modify__", 2))
      result = f->GetValue();
    else
      result = vcl::Variant(vcl::String(SNotOneExpression));
    return result;
  });
}

vcl::Variant TfsScript::CallFunction2(TfsProcVariable* AFunc, const vcl::Variant& AParams) {
  return CallRoutine(AFunc, AParams, nullptr);
}

vcl::Variant TfsScript::CallRoutine(TfsProcVariable* AFunc, const vcl::Variant& AParams, vcl::Variant* AParamsBack) {
  if (!AFunc) return vcl::Null();
  // Declared first, so that what a script freed meanwhile stays until the clean-ups below ran.
  TfsRunFrame run(AFunc->Prog()->OwningProgram());
  bool wasExecuting = AFunc->Executing();
  const size_t saved = wasExecuting ? AFunc->SaveLocals() : 0;
  // A routine called while it runs gets the running call's locals back however this call ends.
  vcl::TScopeExit restore([&] {
    if (wasExecuting) AFunc->RestoreLocals(saved);
  });
  if (vcl::VarIsArray(AParams)) {
    vcl::Integer hi = vcl::VarArrayHighBound(AParams, 1);
    for (vcl::Integer i = 0; i <= hi && i < AFunc->Count(); ++i)
      AFunc->GetParam(i)->SetValue(vcl::VarArrayGet(AParams, {i}));
  }
  if (AFunc->SourceUnit().empty()) AFunc->SetSourceUnit(FScriptID);
  vcl::TScopeExit clearARC([AFunc] {
    if (qrl::ARCVariantsEnabled) AFunc->ClearARCVariables(AFunc->SourcePos());
  });
  // The parameters go back also when the routine raises: it gave its var parameters their values,
  // as a script caller sees. They are read before the locals are put back: they are among them.
  vcl::TScopeExit paramsBack([&] {
    if (!AParamsBack || !vcl::VarIsArray(*AParamsBack)) return;
    vcl::Integer hi = vcl::VarArrayHighBound(*AParamsBack, 1);
    for (vcl::Integer i = 0; i <= hi && i < AFunc->Count(); ++i)
      vcl::VarArrayPut(*AParamsBack, AFunc->GetParam(i)->GetValue(), {i});
  });
  // The routine's program freed by a handler, the call ends here, unless a run further out walks
  // freed code too.
  return run.Guarded([AFunc] { return AFunc->GetValue(); });
}

vcl::Variant TfsScript::CallFunction(const vcl::String& AName, const vcl::Variant& AParams, bool AGlobal) {
  TfsCustomVariable* item = AGlobal ? Find(AName) : FindLocal(AName);
  return CallFunction2(dynamic_cast<TfsProcVariable*>(item), AParams);
}

vcl::Variant TfsScript::CallFunction1(const vcl::String& AName, vcl::Variant& AParams, bool AGlobal) {
  auto* proc = dynamic_cast<TfsProcVariable*>(AGlobal ? Find(AName) : FindLocal(AName));
  if (!proc) return vcl::Null();
  return CallRoutine(proc, vcl::Variant(AParams), &AParams);
}

vcl::Variant TfsScript::GetVariables(const vcl::String& AName) {
  TfsCustomVariable* v = Find(AName);
  if (!v) return vcl::Null();
  // Reading a routine calls it, as the host's call does: a call that runs already keeps its
  // locals, and a routine that frees its program ends the read there.
  if (auto* proc = dynamic_cast<TfsProcVariable*>(v)) return CallRoutine(proc, vcl::Variant(), nullptr);
  return v->GetValue();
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
  // The local programs of the routines ask again (FPendingAbove).
  gScriptObserverGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::atomic<std::uint32_t> gScriptObserverGeneration{1};

bool TfsScript::RefreshObserved() {
  FObserverGeneration = gScriptObserverGeneration.load(std::memory_order_relaxed);
  FObserved = false;
  for (const TfsScript* s = this; s; s = s->FParent)
    if (s->OnRunLine || s->OnCallStackChange) {
      FObserved = true;
      break;
    }
  FPendingAbove = false;
  for (const TfsScript* s = this; s->FLocalProgram && s->FParent && !FPendingAbove; s = s->FParent)
    FPendingAbove = s->FParent->FPendingException;
  return FObserved;
}

void TfsScript::CheckPendingException() {
  TfsScript* s = this;
  while (!s->FPendingException && s->FLocalProgram && s->FParent) s = s->FParent;
  // An evaluation (Evaluate, Modify), also of the program's routines, leaves it to the program.
  if (!s->FPendingException || s->FEvaluating > 0) return;
  s->FPendingException = false;
  gScriptObserverGeneration.fetch_add(1, std::memory_order_relaxed);
  throw vcl::Exception(s->FPendingMessage);
}

// ---- call stack ----

void TfsScript::NotifyCallStack(TfsScript* AKeeper) {
  // A copy is called, as the handler may clear or replace itself.
  const TfsCallStackChangeEvent handler = AKeeper->OnCallStackChange;
  Heard([&] { handler(this, AKeeper->FCallStack->Text()); });
}

TfsScript* TfsScript::CallStackKeeper() const {
  for (const TfsScript* s = this; s; s = s->FParent)
    if (s->OnCallStackChange) return const_cast<TfsScript*>(s);
  return nullptr;
}

TfsScript* TfsScript::CallStackPush(const vcl::String& ARoutine, const vcl::String& AUnit,
                                    const vcl::String& APos) {
  TfsScript* s = CallStackKeeper();
  if (!s) return nullptr;
  s->FCallStack->Add(ARoutine + u" " + AUnit + u"\t" + APos);
  // An observer that raises stops the call before it starts: its line goes again.
  vcl::TScopeExit takeBack([s] {
    if (!ScriptGone(s)) s->FCallStack->Delete(s->FCallStack->Count() - 1);
  });
  NotifyCallStack(s);
  takeBack.Dismiss();
  return s;
}

void TfsScript::CallStackPop() { CallStackPop(CallStackKeeper()); }

void TfsScript::CallStackPop(TfsScript* AKeeper) {
  if (!AKeeper || ScriptGone(AKeeper) || AKeeper->FCallStack->Count() == 0) return;
  AKeeper->FCallStack->Delete(AKeeper->FCallStack->Count() - 1);
  if (AKeeper->OnCallStackChange) NotifyCallStack(AKeeper);
}

void TfsScript::CallStackSetPosition(const vcl::String& APos) {
  TfsScript* s = CallStackKeeper();
  if (!s || s->FCallStack->Count() == 0) return;
  vcl::Integer last = s->FCallStack->Count() - 1;
  vcl::String line = s->FCallStack->Strings(last);
  auto tab = line.find(u'\t');
  if (tab == vcl::String::npos) return;
  s->FCallStack->SetStrings(last, line.substr(0, tab + 1) + APos);
  NotifyCallStack(s);
}

vcl::String TfsScript::GetCallStackText() const {
  TfsScript* s = CallStackKeeper();
  return s ? s->FCallStack->Text() : vcl::String();
}

// ---- events ----

void TfsScript::DoRunLine(const vcl::String& AUnitName, const vcl::String& ASourcePos) {
  for (TfsScript* s = this; s; s = s->FParent)
    if (s->OnRunLine) {
      const TfsRunLineEvent handler = s->OnRunLine;  // the handler may clear or replace itself
      Heard([&] { handler(this, AUnitName, ASourcePos); });
      return;
    }
}

void TfsScript::DoError(const vcl::String& AUnitName, const vcl::String& ASourcePos, const vcl::String& AErrorMessage) {
  for (TfsScript* s = this; s; s = s->FParent)
    if (s->OnError) {
      const TfsErrorEvent handler = s->OnError;  // the handler may clear or replace itself
      Heard([&] { handler(this, AUnitName, ASourcePos, AErrorMessage); });
      return;
    }
}

void TfsScript::AddCodeLine(const vcl::String& AUnitName, const vcl::String& APos) {
  auto colon = APos.find(u':');
  vcl::Integer line = vcl::StrToIntDef(APos.substr(0, colon), -1);
  if (line < 0) return;
  FCodeLines[vcl::UpperCase(AUnitName)].insert(line);
}

bool TfsScript::IsExecutableLine(vcl::Integer ALine, const vcl::String& AUnitName) const {
  auto it = FCodeLines.find(vcl::UpperCase(AUnitName));
  return it != FCodeLines.end() && it->second.count(ALine) != 0;
}

void InitializeScriptUnit() { vcl::RegisterClass(TfsScript::StaticClass()); }

void FinalizeScriptUnit() { vcl::UnRegisterClass(TfsScript::StaticClass()); }

qrl::TScriptingContext* TfsScript::ScriptingContext() const {
  for (const TfsScript* s = this; s; s = s->FParent)
    if (s->FScriptingContext) return s->FScriptingContext;
  return qrl::CurrentScriptingContext();
}

}  // namespace script
