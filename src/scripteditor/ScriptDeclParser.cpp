#include "scripteditor/ScriptDeclParser.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "base/SysUtils.h"

namespace scriptedit {

using vcl::SameText;
using vcl::UpperCase;

namespace {

String TwoDigits(Integer AValue) {
  String s = vcl::IntToStr(AValue);
  return s.size() < 2 ? u"0" + s : s;
}

std::vector<String> SplitDots(StringView AText) {
  std::vector<String> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = AText.find(u'.', start);
    parts.emplace_back(AText.substr(start, dot == StringView::npos ? StringView::npos : dot - start));
    if (dot == StringView::npos) return parts;
    start = dot + 1;
  }
}

bool IsClassKind(const TSDParEntity* AEntity) { return AEntity && AEntity->StatementKind() == stClass; }

// Depth-first over every entity below ARoot, in order; stops when AVisit returns true.
template <typename F>
TSDParEntity* WalkBelow(const TSDParEntity* ARoot, F&& AVisit) {
  std::vector<std::pair<const TSDParEntity*, size_t>> stack{{ARoot, 0}};
  while (!stack.empty()) {
    auto& [node, index] = stack.back();
    if (index >= node->KindPars().size()) {
      stack.pop_back();
      continue;
    }
    TSDParEntity* child = node->KindPars()[index++];
    if (AVisit(child)) return child;
    if (!child->KindPars().empty()) stack.emplace_back(child, 0);
  }
  return nullptr;
}

}  // namespace

bool IsRoutineKind(TSDStatementType AKind) noexcept {
  return AKind == stFunction || AKind == stProcedure || AKind == stClassFunction || AKind == stClassProcedure;
}

// ---- TSDParEntity ----

TSDParEntity::TSDParEntity(TSDParEntity* AParent) {
  if (AParent) AParent->AddChild(this);
}

TSDParEntity::~TSDParEntity() {
  if (fParent) fParent->RemoveChild(this);
  for (auto it = fKindPars.rbegin(); it != fKindPars.rend(); ++it) {
    (*it)->fParent = nullptr;  // the list goes as a whole
    delete *it;
  }
}

void TSDParEntity::TreeChanged() noexcept {
  auto* root = this;
  while (root->fParent) root = root->fParent;
  ++root->fTreeVersion;
}

void TSDParEntity::AddChild(TSDParEntity* AChild) {
  TreeChanged();
  AChild->fParent = this;
  fKindPars.push_back(AChild);
  fChildByName.emplace(AChild->fNameEnt, AChild);
}

void TSDParEntity::RemoveChild(TSDParEntity* AChild) {
  TreeChanged();
  auto it = std::find(fKindPars.begin(), fKindPars.end(), AChild);
  if (it != fKindPars.end()) fKindPars.erase(it);
  AChild->fParent = nullptr;
  auto named = fChildByName.find(AChild->fNameEnt);
  if (named != fChildByName.end() && named->second == AChild) {
    fChildByName.erase(named);
    for (auto* other : fKindPars)
      if (other->fNameEnt == AChild->fNameEnt) {
        fChildByName.emplace(other->fNameEnt, other);
        break;
      }
  }
}

void TSDParEntity::SetParent(TSDParEntity* AValue) {
  if (AValue == fParent) return;
  if (fParent) fParent->RemoveChild(this);
  if (AValue) AValue->AddChild(this);
}

void TSDParEntity::SetNameEnt(StringView AValue) {
  String name = fStatementKind == stRoot ? String(u"ROOT") : String(AValue);
  if (name == fNameEnt) return;
  if (!fParent) {
    fNameEnt = std::move(name);
    return;
  }
  auto& index = fParent->fChildByName;
  auto old = index.find(fNameEnt);
  if (old != index.end() && old->second == this) {
    index.erase(old);
    for (auto* other : fParent->fKindPars)
      if (other != this && other->fNameEnt == fNameEnt) {
        index.emplace(other->fNameEnt, other);
        break;
      }
  }
  fNameEnt = std::move(name);
  index.emplace(fNameEnt, this);
  TreeChanged();
}

void TSDParEntity::SetIcon(const vcl::TGraphic* AValue) {
  if (!AValue) {
    fIcon.reset();
    return;
  }
  if (!fIcon) fIcon = std::make_unique<vcl::TIcon>();
  fIcon->Assign(*AValue);
}

Integer TSDParEntity::Level() const noexcept {
  Integer n = 0;
  for (auto* p = fParent; p; p = p->fParent) ++n;
  return n;
}

String TSDParEntity::FullPath() const {
  if (!fParent) return fNameEnt;
  String path = fNameEnt;
  for (auto* p = fParent; p && p->fParent; p = p->fParent) path = p->fNameEnt + u"." + path;
  return path;
}

String TSDParEntity::NameWithParent() const {
  return IsClassKind(fParent) ? fParent->fNameEnt + u"." + fNameEnt : fNameEnt;
}

String TSDParEntity::ParentClass() const { return IsClassKind(fParent) ? fParent->fNameEnt : String(); }

bool TSDParEntity::IsLocalParam() const noexcept { return fParent && IsRoutineKind(fParent->fStatementKind); }

bool TSDParEntity::IsLocalParamAtLine(Integer ALine, StringView AModuleName) const {
  return IsLocalParam() && ModuleName == AModuleName && ALine >= fParent->StartLineNumber &&
         (fParent->EndLineNumber == 0 || ALine < fParent->EndLineNumber);
}

String TSDParEntity::Arguments() const {
  String result;
  const auto k = fStatementKind;
  if (IsRoutineKind(k) || k == stConstructor || k == stDestructor) {
    String list;
    for (auto* c : fKindPars) {
      if (c->fStatementKind != stFormalParam) continue;
      if (!list.empty()) list += u"; ";
      list += c->fNameEnt + u": " + c->TypeEnt;
    }
    if (!list.empty()) result = u"(" + list + u")";
  }
  switch (k) {
    case stFunction: case stProcedure: case stFormalParam: case stVar: case stType: case stConst:
    case stLocalVar: case stLocalType: case stLocalConst: case stClassFunction: case stProperty:
    case stIndexProperty: case stEnumVar: case stEnumSetVar: case stMethod: {
      String formal = ParamFormalParMethod();
      if (!formal.empty()) {
        result = u"(" + formal + u")";
        String res = ParamResultMethod();
        if (!res.empty()) result += u": " + res;
      } else if (!TypeEnt.empty()) {
        result += u": " + TypeEnt;
      }
      break;
    }
    default:
      break;
  }
  return result;
}

String TSDParEntity::ParamTypeMethod() const {
  auto blank = Param.find(u' ');
  return blank == String::npos ? String() : Param.substr(0, blank);
}

String TSDParEntity::ParamFormalParMethod() const {
  auto open = Param.find(u'(');
  auto close = Param.find(u')');
  if (open == String::npos || close == String::npos || close < open) return {};
  return Param.substr(open + 1, close - open - 1);
}

String TSDParEntity::ParamResultMethod() const {
  if (!SameText(ParamTypeMethod(), u"function")) return {};
  if (Param.find(u'(') != String::npos) {
    auto at = Param.find(u"):");
    return at == String::npos ? String() : vcl::Trim(StringView(Param).substr(at + 2));
  }
  auto colon = Param.find(u':');
  return colon == String::npos ? String() : vcl::Trim(StringView(Param).substr(colon + 1));
}

bool TSDParEntity::IsCorrectParentClass(StringView AClass, StringView AIdentifier, Integer& ALevel) const {
  ALevel = 0;
  if (!fParent) return false;
  if (IsClassKind(fParent)) {
    const String chain = UpperCase(AClass);
    const String key = UpperCase(fParent->fNameEnt) + u";";
    for (size_t at = chain.find(key); at != String::npos; at = chain.find(key, at + 1)) {
      if (at >= 2 && chain[at - 2] >= u'0' && chain[at - 2] <= u'9' && chain[at - 1] >= u'0' &&
          chain[at - 1] <= u'9') {
        ALevel = (chain[at - 2] - u'0') * 10 + (chain[at - 1] - u'0');
        return true;
      }
    }
    return false;
  }
  ALevel = 1;
  return SameText(fParent->FullPath(), AIdentifier);
}

// ---- TSDPasPar ----

TSDPasPar::TSDPasPar() : fRootEntity(std::make_unique<TSDParEntity>()) {
  fRootEntity->fStatementKind = stRoot;
  fRootEntity->SetNameEnt(u"ROOT");
  fActiveEntity = fRootEntity.get();
}

TSDPasPar::~TSDPasPar() = default;

bool TSDPasPar::Parse(const vcl::TStrings* AStrings, StringView AModuleName, bool AWithImplementation) {
  fWithImplementation = AWithImplementation;
  ParseStrings(AStrings, AModuleName);
  LoadUsedModules();
  return true;
}

void TSDPasPar::ParseStrings(const vcl::TStrings* AStrings, StringView AModuleName) {
  if (!AStrings) throw std::invalid_argument("ScriptDeclParser: ParseStrings needs a string list");
  const String text = AStrings->Text();
  fActiveEntity = fRootEntity.get();
  fModuleName = AModuleName;
  fMethodLevel = 0;
  fWorkList.clear();
  fTypeEntity = nullptr;
  fVisibility = viUnknown;
  Run(text);
  fActiveEntity = fRootEntity.get();
  fWorkList.clear();
  fLastParamRec = {};
}

void TSDPasPar::LoadUsedModules() {
  if (!OnGetUsesStreamEvent) return;
  std::vector<String> used;
  for (auto* c : fRootEntity->KindPars())
    if (c->StatementKind() == stUses) used.push_back(c->NameEnt());
  for (const auto& name : used) {
    if (IsModuleLoaded(name)) continue;
    vcl::TStringList lines;
    OnGetUsesStreamEvent(name, &lines);
    if (lines.Count() > 1) ParseStrings(&lines, name);
  }
}

bool TSDPasPar::IsModuleLoaded(StringView AModuleName) const {
  for (auto* c : fRootEntity->KindPars())
    if (c->ModuleName == AModuleName) return true;
  return false;
}

TSDParEntity* TSDPasPar::CreateNewEntity(TSDParEntity* AParent, TSDStatementType AStatementKind, StringView AName) {
  TSDParEntity* parent = AParent ? AParent : fRootEntity.get();
  auto found = parent->fChildByName.find(String(AName));
  if (found != parent->fChildByName.end()) return found->second;
  auto* e = new TSDParEntity();
  e->fStatementKind = AStatementKind;
  e->fNameEnt = AName;
  if (InsideRun()) {
    e->StartLineNumber = Lexer().LineNumber();
    e->TokenPos = Lexer().TokenColumn();
  }
  e->ModuleName = fModuleName;
  parent->AddChild(e);
  return e;
}

void TSDPasPar::FreeRootChildren(bool (*AMatch)(const TSDParEntity*, const void*), const void* AContext) {
  auto& root = *fRootEntity;
  std::vector<TSDParEntity*> keep, drop;
  for (auto* c : root.fKindPars) (AMatch(c, AContext) ? drop : keep).push_back(c);
  if (drop.empty()) return;
  root.fKindPars = std::move(keep);
  root.fChildByName.clear();
  for (auto* c : root.fKindPars) root.fChildByName.emplace(c->fNameEnt, c);
  for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
    (*it)->fParent = nullptr;
    delete *it;
  }
  fActiveEntity = fRootEntity.get();
  fLastParamRec = {};
}

void TSDPasPar::ClearEntitiesByModuleName(StringView AModuleName) {
  FreeRootChildren(
      [](const TSDParEntity* e, const void* m) {
        auto name = *static_cast<const StringView*>(m);
        return name.empty() || e->ModuleName == name;
      },
      &AModuleName);
}

void TSDPasPar::ClearEntitiesByUnitName(StringView AUnitName) {
  if (!AUnitName.empty()) {
    std::vector<String> used;
    for (auto* c : fRootEntity->KindPars())
      if (c->StatementKind() == stUses && c->ModuleName == AUnitName) used.push_back(c->NameEnt());
    for (const auto& u : used)
      if (!u.empty()) ClearEntitiesByModuleName(u);
  }
  ClearEntitiesByModuleName(AUnitName);
}

void TSDPasPar::ClearEntitiesWithoutBasic() {
  FreeRootChildren(
      [](const TSDParEntity* e, const void*) { return e->ModuleName != u"-sys-" && e->ModuleName != u"-reserved-"; },
      nullptr);
}

void TSDPasPar::ClearReserved() {
  FreeRootChildren([](const TSDParEntity* e, const void*) { return e->StatementKind() == stReserved; }, nullptr);
}

TSDParEntity* TSDPasPar::FindEntityByName(TSDParEntity* AParent, StringView AName, Integer ALine) const {
  if (AName.empty()) return nullptr;
  const TSDParEntity* parent = AParent ? AParent : fRootEntity.get();
  const String upper = UpperCase(AName);
  for (auto* c : parent->KindPars()) {
    if (UpperCase(c->NameEnt()) == upper) return c;
    if ((c->StatementKind() == stFunction || c->StatementKind() == stProcedure) && ALine >= c->StartLineNumber &&
        (c->EndLineNumber == 0 || ALine <= c->EndLineNumber)) {
      if (auto* inner = FindEntityByName(c, AName, ALine)) return inner;
    }
  }
  return nullptr;
}

bool TSDPasPar::IsTypeOf(StringView AName, StringView ATypeName) const {
  String name(AName);
  for (int guard = 0; guard < 32; ++guard) {  // a type defined through itself must not loop
    if (SameText(name, ATypeName)) return true;
    auto* e = FindEntityByName(nullptr, name, -1);
    if (!e) return false;
    if (e->TypeEnt.empty() || SameText(e->TypeEnt, ATypeName)) return SameText(e->TypeEnt, ATypeName);
    name = e->TypeEnt;
  }
  return false;
}

TSDParEntity* TSDPasPar::FindDeep(StringView AUpperName, bool (*AAccept)(const TSDParEntity*, const void*),
                                  const void* AContext) const {
  if (AUpperName.empty()) return nullptr;
  return WalkBelow(fRootEntity.get(), [&](const TSDParEntity* e) {
    return e->NameEnt().size() == AUpperName.size() && UpperCase(e->NameEnt()) == AUpperName &&
           (!AAccept || AAccept(e, AContext));
  });
}

void TSDPasPar::ResolveIdentifierType(StringView AIdentifier, Integer ALine, StringView AModuleName, String& AChain,
                                      String& ATypeName) const {
  AChain.clear();
  ATypeName.clear();
  if (AIdentifier.empty()) return;
  const String module = AModuleName.empty() ? String(u"-loc-") : String(AModuleName);
  TSDParEntity* found = nullptr;
  const auto dot = AIdentifier.rfind(u'.');
  if (dot == StringView::npos) {
    const String upper = UpperCase(AIdentifier);
    struct Ctx { Integer Line; const String* Module; } ctx{ALine, &module};
    found = FindDeep(
        upper,
        [](const TSDParEntity* e, const void* c) {
          auto* x = static_cast<const Ctx*>(c);
          return e->IsLocalParamAtLine(x->Line, *x->Module);
        },
        &ctx);
    if (!found) found = FindDeep(upper, [](const TSDParEntity* e, const void*) { return !e->IsLocalParam(); }, nullptr);
  } else {
    String prefixChain, prefixType;
    ResolveIdentifierType(AIdentifier.substr(0, dot), ALine, u"-loc-", prefixChain, prefixType);
    if (prefixType.empty()) return;
    const String member = UpperCase(AIdentifier.substr(dot + 1, 255));
    struct Ctx { const TSDPasPar* Self; const String* Type; } ctx{this, &prefixType};
    found = FindDeep(
        member,
        [](const TSDParEntity* e, const void* c) {
          auto* x = static_cast<const Ctx*>(c);
          return e->Parent() && (SameText(e->Parent()->NameEnt(), *x->Type) ||
                                 x->Self->IsTypeOf(*x->Type, e->Parent()->NameEnt()));
        },
        &ctx);
  }
  if (!found) return;
  Integer counter;
  if (found->StatementKind() == stClass) {
    AChain = u"00" + found->NameEnt() + u";01" + found->TypeEnt;
    counter = 2;
    ATypeName = found->NameEnt();
  } else {
    AChain = u"00" + found->TypeEnt;
    counter = 1;
    ATypeName = found->TypeEnt;
  }
  String follow = UpperCase(found->TypeEnt);
  while (counter <= 19) {
    auto* next = FindDeep(follow, nullptr, nullptr);
    if (!next) break;
    AChain += u";" + TwoDigits(counter) + next->TypeEnt;
    ++counter;
    follow = UpperCase(next->TypeEnt);
  }
}

String TSDPasPar::GetParameters(StringView AFullName, Integer ALine) {
  if (AFullName.empty()) return {};
  const String upper = UpperCase(AFullName);
  if (fLastParamRec.Valid && fLastParamRec.TreeVersion == fRootEntity->fTreeVersion &&
      fLastParamRec.LastY == ALine && fLastParamRec.LastFullname == upper)
    return fLastParamRec.LastResultParams;
  TSDParEntity* chosen = nullptr;
  const auto dot = AFullName.rfind(u'.');
  if (dot == StringView::npos) {
    chosen = FindEntityByName(nullptr, AFullName, ALine);
  } else {
    String chain, type;
    ResolveIdentifierType(AFullName.substr(0, dot), ALine, u"-loc-", chain, type);
    const String member = UpperCase(AFullName.substr(dot + 1));
    size_t best = String::npos;
    WalkBelow(fRootEntity.get(), [&](TSDParEntity* e) {
      if (!e->Parent() || UpperCase(e->NameEnt()) != member) return false;
      const auto at = chain.find(e->Parent()->NameEnt());
      if (at != String::npos && at < 254 && (best == String::npos || at < best)) {
        best = at;
        chosen = e;
      }
      return false;
    });
  }
  String result;
  if (chosen) result = chosen->Param.empty() ? chosen->Arguments() : chosen->ParamFormalParMethod();
  if (!fLastParamRec.Valid || fLastParamRec.TreeVersion != fRootEntity->fTreeVersion) {
    fLastParamRec = {};  // a kept completion of another tree must not answer either
    fLastParamRec.TreeVersion = fRootEntity->fTreeVersion;
    fLastParamRec.Valid = true;
    fLastResultList.clear();
    fLastParamRec.Line = -2;  // no completion kept
  }
  fLastParamRec.LastFullname = upper;
  fLastParamRec.LastY = ALine;
  fLastParamRec.LastResultParams = result;
  return result;
}

bool TSDPasPar::CorrrectCompletion(StringView AFilter, StringView AIdentifier, StringView AType,
                                   StringView AModuleName, Integer ALine, bool AFindAtBegin,
                                   vcl::TStrings* AResultList) {
  if (!AResultList) throw std::invalid_argument("ScriptDeclParser: CorrrectCompletion needs a string list");
  auto& last = fLastParamRec;
  AResultList->BeginUpdate();
  AResultList->Clear();
  if (last.Valid && last.TreeVersion == fRootEntity->fTreeVersion && last.Line != -2 && last.Filter == AFilter && last.Identifier == AIdentifier && last.LastType == AType &&
      last.ModuleName == AModuleName && last.Line == ALine && last.FindAtBegin == AFindAtBegin) {
    for (auto& [text, entity] : fLastResultList) AResultList->AddObject(text, entity);
    AResultList->EndUpdate();
    return last.LastResult;
  }
  String chain, typeName;
  ResolveIdentifierType(AIdentifier, ALine, AModuleName, chain, typeName);
  const String filter = UpperCase(AFilter);
  bool exact = false;
  std::vector<std::pair<String, TSDParEntity*>> rows;
  std::unordered_set<String> seen;
  auto visit = [&](TSDParEntity* e) {
    const String& name = e->NameEnt();
    if (!filter.empty()) {
      if (AFindAtBegin) {
        if (name.size() < filter.size() || UpperCase(StringView(name).substr(0, filter.size())) != filter) return false;
      } else if (UpperCase(name).find(filter) == String::npos) {
        return false;
      }
    }
    Integer level = 0;
    const bool local = e->IsLocalParamAtLine(ALine, AModuleName);
    if (!AIdentifier.empty()) {
      if (!e->IsCorrectParentClass(chain, AIdentifier, level)) return false;
    } else if (!e->IsFirstLevel() && !local) {
      return false;
    }
    if (e->StatementKind() == stUses) return false;
    String text = local ? String(u" ") : String();
    if (!chain.empty()) text += TwoDigits(level);
    text += name;
    if (seen.insert(UpperCase(text)).second) rows.emplace_back(std::move(text), e);
    if (SameText(name, AFilter)) exact = true;
    return false;
  };
  if (AIdentifier.empty() && AFindAtBegin) {
    for (auto* e : Candidates(filter, ALine)) visit(e);
  } else {
    WalkBelow(fRootEntity.get(), visit);
  }
  auto levelOf = [](const String& s) {
    return s.size() >= 2 && s[0] >= u'0' && s[0] <= u'9' && s[1] >= u'0' && s[1] <= u'9'
               ? (s[0] - u'0') * 10 + (s[1] - u'0')
               : -1;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    const int la = levelOf(a.first), lb = levelOf(b.first);
    return la >= 0 && lb >= 0 && la < lb;
  });
  for (auto& [text, entity] : rows) AResultList->AddObject(text, entity);
  AResultList->EndUpdate();
  last.Filter = AFilter;
  last.Identifier = AIdentifier;
  last.LastType = AType;
  last.ModuleName = AModuleName;
  last.Line = ALine;
  last.FindAtBegin = AFindAtBegin;
  last.LastResult = exact;
  if (!last.Valid || last.TreeVersion != fRootEntity->fTreeVersion) {
    last.LastFullname.clear();  // a kept parameter answer of another tree must not answer either
    last.LastY = -1;
  }
  last.Valid = true;
  last.TreeVersion = fRootEntity->fTreeVersion;
  fLastResultList = std::move(rows);
  return exact;
}

void TSDPasPar::UpdateIndex() {
  if (fIndex.TreeVersion == fRootEntity->fTreeVersion) return;
  fIndex = {};
  std::uint32_t order = 0;
  TSDParEntity* root = fRootEntity.get();
  WalkBelow(root, [&](TSDParEntity* e) {
    e->fWalkOrder = order++;
    if (e->Parent() == root) fIndex.FirstLevel.emplace_back(UpperCase(e->NameEnt()), e);
    if (IsRoutineKind(e->StatementKind()) && !e->KindPars().empty())
      (e->EndLineNumber > 0 ? fIndex.Routines : fIndex.OpenRoutines).push_back(e);
    return false;
  });
  std::stable_sort(fIndex.FirstLevel.begin(), fIndex.FirstLevel.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(fIndex.Routines.begin(), fIndex.Routines.end(),
                   [](auto* a, auto* b) { return a->StartLineNumber < b->StartLineNumber; });
  fIndex.TreeVersion = fRootEntity->fTreeVersion;
}

std::vector<TSDParEntity*> TSDPasPar::Candidates(const String& AUpperFilter, Integer ALine) {
  UpdateIndex();
  std::vector<TSDParEntity*> found;
  auto& first = fIndex.FirstLevel;
  for (auto it = std::lower_bound(first.begin(), first.end(), AUpperFilter,
                                  [](const auto& a, const String& f) { return a.first < f; });
       it != first.end() && it->first.compare(0, AUpperFilter.size(), AUpperFilter) == 0; ++it)
    found.push_back(it->second);
  auto addChildren = [&](TSDParEntity* ARoutine) {
    for (auto* c : ARoutine->KindPars()) found.push_back(c);
  };
  // Bodies nest or follow each other, so every body holding ALine encloses the one that starts last
  // at or above ALine: that routine and the routines around it are all there is to look at.
  auto& routines = fIndex.Routines;
  auto after = std::upper_bound(routines.begin(), routines.end(), ALine,
                                [](Integer line, auto* r) { return line < r->StartLineNumber; });
  if (after != routines.begin()) {
    for (TSDParEntity* r = *(after - 1); r && IsRoutineKind(r->StatementKind()); r = r->Parent())
      if (ALine >= r->StartLineNumber && (r->EndLineNumber == 0 || ALine < r->EndLineNumber)) addChildren(r);
  }
  for (auto* r : fIndex.OpenRoutines)
    if (ALine >= r->StartLineNumber) addChildren(r);
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->fWalkOrder < b->fWalkOrder; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

String TSDPasPar::CorrectTextForNameFull(StringView AText) const {
  auto parts = SplitDots(AText);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto* e = FindDeep(UpperCase(parts[i]), [](const TSDParEntity* x, const void*) { return !IsClassKind(x); },
                       nullptr);
    if (e && !e->TypeEnt.empty()) parts[i] = e->TypeEnt;
  }
  String result;
  for (size_t i = 0; i < parts.size(); ++i) result += (i ? u"." : u"") + parts[i];
  return result;
}

TSDParEntity* TSDPasPar::CreateNewEntityByHeadFunc(StringView AModuleName, StringView AFuncStr) {
  const String text = vcl::Trim(AFuncStr);
  enum Kind { kKeyword, kTypeWord, kChar, kName };
  struct Tok { Kind K; size_t Pos, Len; String TypeText; };
  std::vector<Tok> toks;
  static constexpr StringView kSingles = u"(),:;<>";
  auto startsWith = [&](size_t at, StringView word) {
    return text.size() - at >= word.size() && UpperCase(StringView(text).substr(at, word.size())) == word;
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u' ') { ++i; continue; }
    if (startsWith(i, u"PROCEDURE ") || startsWith(i, u"FUNCTION ")) {
      size_t len = text[i] == u'P' || text[i] == u'p' ? 10 : 9;
      toks.push_back({kKeyword, i, len, {}});
      i += len;
      continue;
    }
    bool typed = false;
    static constexpr std::pair<StringView, StringView> kTypes[] = {
        {u"NUMERIC", u"Numeric"}, {u"VARIABLE", u"Variable"}, {u"STRING", u"String"}, {u"BOOLEAN", u"Boolean"}};
    for (auto [word, shown] : kTypes) {
      const size_t end = i + word.size();
      if (startsWith(i, word) && (end == text.size() || text[end] == u' ' || kSingles.find(text[end]) != StringView::npos)) {
        toks.push_back({kTypeWord, i, word.size(), String(shown)});
        i = end;
        typed = true;
        break;
      }
    }
    if (typed) continue;
    if (kSingles.find(text[i]) != StringView::npos) {
      toks.push_back({kChar, i, 1, {}});
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] != u' ' && kSingles.find(text[j]) == StringView::npos) ++j;
    toks.push_back({kName, i, j - i, {}});
    i = j;
  }
  if (toks.empty() || toks[0].K != kName) return nullptr;
  auto* e = new TSDParEntity(fRootEntity.get());
  e->SetStatementKind(stFunction);
  e->SetNameEnt(StringView(text).substr(toks[0].Pos, toks[0].Len));
  e->ModuleName = AModuleName;
  size_t t = 1;
  if (t < toks.size() && toks[t].K == kChar && text[toks[t].Pos] == u'(') {
    size_t close = t;
    while (close < toks.size() && !(toks[close].K == kChar && text[toks[close].Pos] == u')')) ++close;
    const size_t endPos = close < toks.size() ? toks[close].Pos + 1 : text.size();
    e->Param = text.substr(toks[t].Pos, endPos - toks[t].Pos);
    t = close + 1;
  }
  if (t < toks.size() && toks[t].K == kChar && text[toks[t].Pos] == u':') {
    e->TypeEnt = t + 1 < toks.size() && toks[t + 1].K == kTypeWord ? toks[t + 1].TypeText : String(u"TRUE");
  }
  return e;
}

// ---- collecting declarations ----

void TSDPasPar::UsesItem() {
  String name(Lexer().Token());
  if (Lexer().Kind() == tkString && name.size() >= 2) name = name.substr(1, name.size() - 2);
  CreateNewEntity(fActiveEntity, stUses, name);
}

void TSDPasPar::RoutineHeading(TRoutineKind AKind, bool AClassMethod) {
  fPendingKind = AKind;
  fPendingClassMethod = AClassMethod;
}

void TSDPasPar::RoutineName() {
  TSDParEntity* parent = fActiveEntity;
  TSDStatementType kind;
  if (IsClassKind(parent)) {
    if (fPendingClassMethod && (fPendingKind == rkFunction || fPendingKind == rkProcedure))
      kind = fPendingKind == rkFunction ? stClassFunction : stClassProcedure;
    else
      kind = fPendingKind == rkFunction      ? stFunction
             : fPendingKind == rkProcedure   ? stProcedure
             : fPendingKind == rkConstructor ? stConstructor
                                             : stDestructor;
  } else {
    while (parent != fRootEntity.get() && !IsRoutineKind(parent->StatementKind())) parent = parent->Parent();
    kind = fPendingKind == rkFunction ? stFunction : stProcedure;
    if (fPendingKind == rkConstructor) kind = stConstructor;
    if (fPendingKind == rkDestructor) kind = stDestructor;
  }
  fActiveEntity = CreateNewEntity(parent, kind, Lexer().Token());
  ++fMethodLevel;
  fWorkList.clear();
}

void TSDPasPar::FormalParamName(bool AFirstInGroup) {
  if (AFirstInGroup) fWorkList.clear();
  fWorkList.push_back(CreateNewEntity(fActiveEntity, stFormalParam, Lexer().Token()));
}

void TSDPasPar::FormalParamsDone() { fWorkList.clear(); }

void TSDPasPar::TypeName() {
  const String type(Lexer().Token());
  if (fWorkList.empty()) {
    if (fActiveEntity != fRootEntity.get()) fActiveEntity->TypeEnt = type;
  } else {
    for (auto* e : fWorkList) e->TypeEnt = type;
  }
  fWorkList.clear();
}

void TSDPasPar::RoutineHeadingDone(bool AHasBody) {
  fWorkList.clear();
  if (AHasBody) return;
  // A heading without a block (a class member, a forward or interface declaration).
  if (fActiveEntity->Parent()) fActiveEntity = fActiveEntity->Parent();
  if (fMethodLevel > 0) --fMethodLevel;
}

void TSDPasPar::RoutineBodyEnd() {
  fActiveEntity->EndLineNumber = Lexer().LineNumber();
  if (fActiveEntity->Parent() && fMethodLevel > 0) {
    fActiveEntity = fActiveEntity->Parent();
    --fMethodLevel;
  }
}

void TSDPasPar::VarName(bool AFirst) {
  if (AFirst) fWorkList.clear();
  const bool atRoot = fActiveEntity == fRootEntity.get();
  fWorkList.push_back(CreateNewEntity(fActiveEntity, atRoot ? stVar : stLocalVar, Lexer().Token()));
}

void TSDPasPar::VarDeclDone() { fWorkList.clear(); }

void TSDPasPar::ConstName() {
  const bool atRoot = fActiveEntity == fRootEntity.get();
  fWorkList.assign(1, CreateNewEntity(fActiveEntity, atRoot ? stConst : stLocalConst, Lexer().Token()));
  fTypeEntity = fWorkList.front();
}

void TSDPasPar::ConstValue() {
  if (fTypeEntity) fTypeEntity->ValueEnt = Lexer().Token();
}

void TSDPasPar::ConstDeclDone() {
  fWorkList.clear();
  fTypeEntity = nullptr;
}

void TSDPasPar::TypeDeclName() {
  fNameInTypeDecl = Lexer().Token();
  const bool atRoot = fActiveEntity == fRootEntity.get();
  fTypeEntity = CreateNewEntity(fActiveEntity, atRoot ? stType : stLocalType, fNameInTypeDecl);
}

void TSDPasPar::TypeKind() {
  if (fTypeEntity) fTypeEntity->TypeEnt = Lexer().Token();
}

void TSDPasPar::EnumIdentifier() {
  if (!fTypeEntity) return;
  auto& t = fTypeEntity->TypeEnt;
  if (t.empty() || t.back() != u'(') t += u", ";
  t += Lexer().Token();
}

void TSDPasPar::TypeDeclDone() {
  fTypeEntity = nullptr;
  fWorkList.clear();
}

void TSDPasPar::ClassBodyStart() {
  if (fTypeEntity) {
    fTypeEntity->SetStatementKind(stClass);
    fTypeEntity->TypeEnt.clear();
  } else {
    fTypeEntity = CreateNewEntity(fActiveEntity, stClass, fNameInTypeDecl);
  }
  fActiveEntity = fTypeEntity;
}

void TSDPasPar::ClassAncestor() {
  auto& t = fActiveEntity->TypeEnt;
  if (!t.empty()) t += u",";
  t += Lexer().Token();
}

void TSDPasPar::ClassVisibility(TSDVisibility AVisibility) { fVisibility = AVisibility; }

void TSDPasPar::PropertyName() {
  fWorkList.assign(1, CreateNewEntity(fActiveEntity, stProperty, Lexer().Token()));
}

void TSDPasPar::ClassMemberDone() {
  fWorkList.clear();
  if (fTypeEntity) fActiveEntity = fTypeEntity;
}

void TSDPasPar::ClassBodyEnd() {
  if (fActiveEntity->Parent()) fActiveEntity = fActiveEntity->Parent();
  fVisibility = viUnknown;
}

}  // namespace scriptedit
