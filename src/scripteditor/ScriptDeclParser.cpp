/*
 * Builds a tree of the declarations found in script text and answers code completion and parameter
 * queries from it. The collecting methods, from UsesItem on, read the lexer's current token and
 * hang entities below FActiveEntity; FWorkList holds the names still waiting for their type.
 * Parsing adds to the tree, so modules gather below one root until a Clear method drops them. The
 * queries turn a dotted name into a class chain such as "00TFoo;01TBase;02" and match members
 * against it. The root's FTreeVersion rises when entities are added, removed or renamed, and by it
 * the sorted index and the last answers are recognised as stale.
 */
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

// Parts may be empty: "A..B" gives "A", "" and "B". A text without a point comes back as the only
// part.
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
  // The explicit stack holds each open node with the index of its next child, so a deep tree uses
  // no call stack.
  std::vector<std::pair<const TSDParEntity*, size_t>> stack{{ARoot, 0}};
  while (!stack.empty()) {
    auto& [node, index] = stack.back();
    if (index >= node->KindPars().size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before the child is pushed: emplace_back may move the stack's storage,
    // after which node and index must not be touched.
    TSDParEntity* child = node->KindPars()[index++];
    if (AVisit(child)) return child;
    if (!child->KindPars().empty()) stack.emplace_back(child, 0);
  }
  return nullptr;
}

}  // namespace

// Constructors and destructors do not count, so entities declared below them are not taken for
// locals by IsLocalParam.
bool IsRoutineKind(TSDStatementType AKind) noexcept {
  return AKind == stFunction || AKind == stProcedure || AKind == stClassFunction || AKind == stClassProcedure;
}

// ---- TSDParEntity ----

TSDParEntity::TSDParEntity(TSDParEntity* AParent) {
  if (AParent) AParent->AddChild(this);
}

// Leaves the parent's list first, then deletes the children last to first. Each child's FParent is
// cleared beforehand, or its own destructor would call RemoveChild and change the list being
// walked.
TSDParEntity::~TSDParEntity() {
  if (FParent) FParent->RemoveChild(this);
  for (auto it = FKindPars.rbegin(); it != FKindPars.rend(); ++it) {
    (*it)->FParent = nullptr;  // the list goes as a whole
    delete *it;
  }
}

// Only the topmost entity's counter is raised, so a change at any depth shows in one number.
// RemoveChild calls this on the parent, which is still attached to the tree at that point.
void TSDParEntity::TreeChanged() noexcept {
  auto* root = this;
  while (root->FParent) root = root->FParent;
  ++root->FTreeVersion;
}

// The child must have no parent yet; SetParent detaches it first. Among children of equal name,
// emplace leaves the one already indexed in place, so name lookups keep finding that one.
void TSDParEntity::AddChild(TSDParEntity* AChild) {
  TreeChanged();
  AChild->FParent = this;
  FKindPars.push_back(AChild);
  FChildByName.emplace(AChild->FNameEnt, AChild);
}

void TSDParEntity::RemoveChild(TSDParEntity* AChild) {
  TreeChanged();
  auto it = std::find(FKindPars.begin(), FKindPars.end(), AChild);
  if (it != FKindPars.end()) FKindPars.erase(it);
  AChild->FParent = nullptr;
  auto named = FChildByName.find(AChild->FNameEnt);
  // If the removed child was the indexed one, the first remaining sibling of the same name takes
  // its place; otherwise CreateNewEntity would miss that sibling and make a duplicate.
  if (named != FChildByName.end() && named->second == AChild) {
    FChildByName.erase(named);
    for (auto* other : FKindPars)
      if (other->FNameEnt == AChild->FNameEnt) {
        FChildByName.emplace(other->FNameEnt, other);
        break;
      }
  }
}

void TSDParEntity::SetParent(TSDParEntity* AValue) {
  if (AValue == FParent) return;
  if (FParent) FParent->RemoveChild(this);
  if (AValue) AValue->AddChild(this);
}

// Renames the entity and keeps the parent's name index in step, so FNameEnt of an attached entity
// must not be changed directly. A root is named ROOT whatever is passed.
void TSDParEntity::SetNameEnt(StringView AValue) {
  String name = FStatementKind == stRoot ? String(u"ROOT") : String(AValue);
  if (name == FNameEnt) return;
  if (!FParent) {
    FNameEnt = std::move(name);
    return;
  }
  auto& index = FParent->FChildByName;
  auto old = index.find(FNameEnt);
  if (old != index.end() && old->second == this) {
    index.erase(old);
    for (auto* other : FParent->FKindPars)
      if (other != this && other->FNameEnt == FNameEnt) {
        index.emplace(other->FNameEnt, other);
        break;
      }
  }
  FNameEnt = std::move(name);
  // Does nothing when a sibling already holds the new name in the index; that sibling stays the
  // one found.
  index.emplace(FNameEnt, this);
  TreeChanged();
}

void TSDParEntity::SetIcon(const vcl::TGraphic* AValue) {
  if (!AValue) {
    FIcon.reset();
    return;
  }
  if (!FIcon) FIcon = std::make_unique<vcl::TIcon>();
  FIcon->Assign(*AValue);
}

Integer TSDParEntity::Level() const noexcept {
  Integer n = 0;
  for (auto* p = FParent; p; p = p->FParent) ++n;
  return n;
}

String TSDParEntity::FullPath() const {
  if (!FParent) return FNameEnt;
  String path = FNameEnt;
  // Stops before the root, whose name is left out: method Bar of class TFoo gives "TFoo.Bar". The
  // root itself gives its own name.
  for (auto* p = FParent; p && p->FParent; p = p->FParent) path = p->FNameEnt + u"." + path;
  return path;
}

String TSDParEntity::NameWithParent() const {
  return IsClassKind(FParent) ? FParent->FNameEnt + u"." + FNameEnt : FNameEnt;
}

String TSDParEntity::ParentClass() const { return IsClassKind(FParent) ? FParent->FNameEnt : String(); }

bool TSDParEntity::IsLocalParam() const noexcept { return FParent && IsRoutineKind(FParent->FStatementKind); }

// The range includes the heading's line and excludes the end line: a routine from 10 to 20 covers
// 10 to 19. An end of 0 means no end was recorded, and the range stays open.
bool TSDParEntity::IsLocalParamAtLine(Integer ALine, StringView AModuleName) const {
  return IsLocalParam() && ModuleName == AModuleName && ALine >= FParent->StartLineNumber &&
         (FParent->EndLineNumber == 0 || ALine < FParent->EndLineNumber);
}

// Builds the signature from the formal parameter children, as in "(A: Integer; B: String):
// Boolean". A parameter list found in Param takes precedence over the children, and the result
// type then comes from Param as well.
String TSDParEntity::Arguments() const {
  String result;
  const auto k = FStatementKind;
  if (IsRoutineKind(k) || k == stConstructor || k == stDestructor) {
    String list;
    for (auto* c : FKindPars) {
      if (c->FStatementKind != stFormalParam) continue;
      if (!list.empty()) list += u"; ";
      list += c->FNameEnt + u": " + c->TypeEnt;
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

// Takes the text between the first "(" and the first ")", so "function (A: Integer): Boolean"
// gives "A: Integer". Empty when either is missing or they stand in the wrong order.
String TSDParEntity::ParamFormalParMethod() const {
  auto open = Param.find(u'(');
  auto close = Param.find(u')');
  if (open == String::npos || close == String::npos || close < open) return {};
  return Param.substr(open + 1, close - open - 1);
}

String TSDParEntity::ParamResultMethod() const {
  if (!SameText(ParamTypeMethod(), u"function")) return {};
  // With a parameter list, the result follows "):", because the first colon belongs to a
  // parameter. Without one, the first colon introduces the result.
  if (Param.find(u'(') != String::npos) {
    auto at = Param.find(u"):");
    return at == String::npos ? String() : vcl::Trim(StringView(Param).substr(at + 2));
  }
  auto colon = Param.find(u':');
  return colon == String::npos ? String() : vcl::Trim(StringView(Param).substr(colon + 1));
}

// Tells whether this entity is a member of a class in the chain AClass, as ResolveIdentifierType
// builds it, and sets ALevel to that class's distance: a member of TBase in "00TFoo;01TBase;02"
// gets 1. Below a parent that is not a class, the parent's full path must equal AIdentifier
// instead, and the level is 1.
bool TSDParEntity::IsCorrectParentClass(StringView AClass, StringView AIdentifier, Integer& ALevel) const {
  ALevel = 0;
  if (!FParent) return false;
  if (IsClassKind(FParent)) {
    const String chain = UpperCase(AClass);
    const String key = UpperCase(FParent->FNameEnt) + u";";
    for (size_t at = chain.find(key); at != String::npos; at = chain.find(key, at + 1)) {
      // The two characters before the name must be its level digits; this rejects a match in the
      // middle of a longer name, such as "BASE;" inside "01TBASE;".
      if (at >= 2 && chain[at - 2] >= u'0' && chain[at - 2] <= u'9' && chain[at - 1] >= u'0' &&
          chain[at - 1] <= u'9') {
        ALevel = (chain[at - 2] - u'0') * 10 + (chain[at - 1] - u'0');
        return true;
      }
    }
    return false;
  }
  ALevel = 1;
  return SameText(FParent->FullPath(), AIdentifier);
}

// ---- TSDPasPar ----

TSDPasPar::TSDPasPar() : FRootEntity(std::make_unique<TSDParEntity>()) {
  // The kind is set before the name because SetNameEnt and the path methods treat the root by its
  // kind or missing parent.
  FRootEntity->FStatementKind = stRoot;
  FRootEntity->SetNameEnt(u"ROOT");
  FActiveEntity = FRootEntity.get();
}

TSDPasPar::~TSDPasPar() = default;

bool TSDPasPar::Parse(const vcl::TStrings* AStrings, StringView AModuleName, bool AWithImplementation) {
  FWithImplementation = AWithImplementation;
  ParseStrings(AStrings, AModuleName);
  LoadUsedModules();
  return true;
}

// Resets the state of a run but keeps the entities already in the tree, so several modules can be
// parsed one after another. New entities get AModuleName as their module. A null list throws
// before anything is changed.
void TSDPasPar::ParseStrings(const vcl::TStrings* AStrings, StringView AModuleName) {
  if (!AStrings) throw std::invalid_argument("ScriptDeclParser: ParseStrings needs a string list");
  const String text = AStrings->Text();
  FActiveEntity = FRootEntity.get();
  FModuleName = AModuleName;
  FMethodLevel = 0;
  FWorkList.clear();
  FTypeEntity = nullptr;
  FVisibility = viUnknown;
  Run(text);
  FActiveEntity = FRootEntity.get();
  FWorkList.clear();
  FLastParamRec = {};
}

void TSDPasPar::LoadUsedModules() {
  if (!OnGetUsesStreamEvent) return;
  std::vector<String> used;
  // The names are copied first, since ParseStrings adds children to the root and would upset a
  // walk over them. For the same reason, units named by the modules loaded here are not followed
  // in this call.
  for (auto* c : FRootEntity->KindPars())
    if (c->StatementKind() == stUses) used.push_back(c->NameEnt());
  const std::weak_ptr<char> alive = FAlive;
  for (const auto& name : used) {
    if (IsModuleLoaded(name)) continue;
    vcl::TStringList lines;
    OnGetUsesStreamEvent(name, &lines);
    if (alive.expired()) return;  // the host freed the parser with its form
    // A list of one line or none is not parsed, so the module leaves no entities and
    // IsModuleLoaded stays false for it.
    if (lines.Count() > 1) ParseStrings(&lines, name);
  }
}

bool TSDPasPar::IsModuleLoaded(StringView AModuleName) const {
  for (auto* c : FRootEntity->KindPars())
    if (c->ModuleName == AModuleName) return true;
  return false;
}

// Returns the parent's existing child of that name unchanged, whatever its kind, so a repeated
// declaration keeps its first kind and start line. Callers must not assume that the result is new
// or has AStatementKind.
TSDParEntity* TSDPasPar::CreateNewEntity(TSDParEntity* AParent, TSDStatementType AStatementKind, StringView AName) {
  TSDParEntity* parent = AParent ? AParent : FRootEntity.get();
  auto found = parent->FChildByName.find(String(AName));
  if (found != parent->FChildByName.end()) return found->second;
  auto* e = new TSDParEntity();
  e->FStatementKind = AStatementKind;
  e->FNameEnt = AName;
  if (InsideRun()) {
    e->StartLineNumber = Lexer().LineNumber();
    // TokenPos takes the column within the line, not the lexer's offset of the same name.
    e->TokenPos = Lexer().TokenColumn();
  }
  e->ModuleName = FModuleName;
  // Added only once its name is set, because AddChild indexes the child under the name it has at
  // that moment.
  parent->AddChild(e);
  return e;
}

// Deletes the first-level entities AMatch accepts, each with everything below it. If none match,
// nothing changes and the kept answers stay valid.
void TSDPasPar::FreeRootChildren(bool (*AMatch)(const TSDParEntity*, const void*), const void* AContext) {
  auto& root = *FRootEntity;
  // Sorting into two lists completes every AMatch call before the first entity is deleted and
  // keeps the order of those that stay.
  std::vector<TSDParEntity*> keep, drop;
  for (auto* c : root.FKindPars) (AMatch(c, AContext) ? drop : keep).push_back(c);
  if (drop.empty()) return;
  // The entities go: what the queries keep of the tree (the completion index, the last answers)
  // is made again.
  root.TreeChanged();
  root.FKindPars = std::move(keep);
  root.FChildByName.clear();
  for (auto* c : root.FKindPars) root.FChildByName.emplace(c->FNameEnt, c);
  for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
    (*it)->FParent = nullptr;
    delete *it;
  }
  // The active entity and the kept completion rows may point into what was just deleted.
  FActiveEntity = FRootEntity.get();
  FLastParamRec = {};
}

// An empty name matches every entity and so empties the tree.
void TSDPasPar::ClearEntitiesByModuleName(StringView AModuleName) {
  FreeRootChildren(
      [](const TSDParEntity* AE, const void* AM) {
        auto name = *static_cast<const StringView*>(AM);
        return name.empty() || AE->ModuleName == name;
      },
      &AModuleName);
}

void TSDPasPar::ClearEntitiesByUnitName(StringView AUnitName) {
  if (!AUnitName.empty()) {
    // The used names are copied because clearing a module deletes entities, possibly the uses
    // entries themselves. Empty names are skipped, as an empty name would clear everything.
    std::vector<String> used;
    for (auto* c : FRootEntity->KindPars())
      if (c->StatementKind() == stUses && c->ModuleName == AUnitName) used.push_back(c->NameEnt());
    for (const auto& u : used)
      if (!u.empty()) ClearEntitiesByModuleName(u);
  }
  ClearEntitiesByModuleName(AUnitName);
}

void TSDPasPar::ClearEntitiesWithoutBasic() {
  FreeRootChildren(
      [](const TSDParEntity* AE, const void*) { return AE->ModuleName != u"-sys-" && AE->ModuleName != u"-reserved-"; },
      nullptr);
}

void TSDPasPar::ClearReserved() {
  FreeRootChildren([](const TSDParEntity* AE, const void*) { return AE->StatementKind() == stReserved; }, nullptr);
}

// Looks through the children in order and descends into functions and procedures whose lines
// include ALine, both ends counted. A local of an earlier routine is therefore found before a
// later sibling of the same name.
TSDParEntity* TSDPasPar::FindEntityByName(TSDParEntity* AParent, StringView AName, Integer ALine) const {
  if (AName.empty()) return nullptr;
  const TSDParEntity* parent = AParent ? AParent : FRootEntity.get();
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
    // Line -1 lies before every line the lexer reports, so the lookup does not enter such
    // routines.
    auto* e = FindEntityByName(nullptr, name, -1);
    if (!e) return false;
    if (e->TypeEnt.empty() || SameText(e->TypeEnt, ATypeName)) return SameText(e->TypeEnt, ATypeName);
    name = e->TypeEnt;
  }
  return false;
}

// Returns the first match in walk order, at any depth. AUpperName must already be upper-cased;
// comparing lengths first spares most names the conversion. An empty name finds nothing, which
// also ends the chain loop in ResolveIdentifierType.
TSDParEntity* TSDPasPar::FindDeep(StringView AUpperName, bool (*AAccept)(const TSDParEntity*, const void*),
                                  const void* AContext) const {
  if (AUpperName.empty()) return nullptr;
  return WalkBelow(FRootEntity.get(), [&](const TSDParEntity* AE) {
    return AE->NameEnt().size() == AUpperName.size() && UpperCase(AE->NameEnt()) == AUpperName &&
           (!AAccept || AAccept(AE, AContext));
  });
}

void TSDPasPar::ResolveIdentifierType(StringView AIdentifier, Integer ALine, StringView AModuleName, String& AChain,
                                      String& ATypeName) const {
  AChain.clear();
  ATypeName.clear();
  if (AIdentifier.empty()) return;
  // The first name is looked up as seen at the line (a dotted one in the edited module), each
  // further one as a member of the type of the name before it, left to right: however many names a
  // line chains, the walk goes no deeper.
  const size_t first = AIdentifier.find(u'.');
  const String module = first == StringView::npos && !AModuleName.empty() ? String(AModuleName) : String(u"-loc-");
  const String upper = UpperCase(AIdentifier.substr(0, first));
  struct Ctx { Integer Line; const String* Module; } ctx{ALine, &module};
  // Parameters and locals visible at the line come first, so they hide a global of the same name;
  // only then are entities that are not local considered.
  TSDParEntity* found = FindDeep(
      upper,
      [](const TSDParEntity* AE, const void* AC) {
        auto* x = static_cast<const Ctx*>(AC);
        return AE->IsLocalParamAtLine(x->Line, *x->Module);
      },
      &ctx);
  if (!found) found = FindDeep(upper, [](const TSDParEntity* AE, const void*) { return !AE->IsLocalParam(); }, nullptr);
  for (size_t dot = first; found && dot != StringView::npos;) {
    // A class name stands for itself, any other entity for its declared type. The next name must
    // then belong to that type or to one that IsTypeOf reaches from it.
    const String prefixType = found->StatementKind() == stClass ? found->NameEnt() : found->TypeEnt;
    if (prefixType.empty()) return;
    const size_t next = AIdentifier.find(u'.', dot + 1);
    const size_t length = (next == StringView::npos ? AIdentifier.size() : next) - dot - 1;
    const String member = UpperCase(AIdentifier.substr(dot + 1, std::min<size_t>(length, 255)));
    struct MemberCtx { const TSDPasPar* Self; const String* Type; } memberCtx{this, &prefixType};
    found = FindDeep(
        member,
        [](const TSDParEntity* AE, const void* AC) {
          auto* x = static_cast<const MemberCtx*>(AC);
          return AE->Parent() && (SameText(AE->Parent()->NameEnt(), *x->Type) ||
                                 x->Self->IsTypeOf(*x->Type, AE->Parent()->NameEnt()));
        },
        &memberCtx);
    dot = next;
  }
  if (!found) return;
  // Writes the chain from the type upwards. For a variable of type TFoo, where TFoo descends from
  // TBase and TBase names no ancestor, it becomes "00TFoo;01TBase;02". The last step adds only
  // "02", and its semicolon is what lets IsCorrectParentClass find "TBASE;".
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
  // The bound ends types that refer to each other in a circle and keeps the level within two
  // digits.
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
  // The kept answer counts only for the same name, line and tree version.
  if (FLastParamRec.Valid && FLastParamRec.TreeVersion == FRootEntity->FTreeVersion &&
      FLastParamRec.LastY == ALine && FLastParamRec.LastFullname == upper)
    return FLastParamRec.LastResultParams;
  TSDParEntity* chosen = nullptr;
  const auto dot = AFullName.rfind(u'.');
  if (dot == StringView::npos) {
    chosen = FindEntityByName(nullptr, AFullName, ALine);
  } else {
    String chain, type;
    ResolveIdentifierType(AFullName.substr(0, dot), ALine, u"-loc-", chain, type);
    const String member = UpperCase(AFullName.substr(dot + 1));
    // Several classes may have the member; the one named earliest in the chain wins, being nearest
    // to the type. In "00TFoo;01TBase;02", TFoo stands at 2 and TBase at 9, so TFoo's own member
    // is chosen. The visitor returns false throughout so that the walk sees all of them.
    size_t best = String::npos;
    WalkBelow(FRootEntity.get(), [&](TSDParEntity* AE) {
      if (!AE->Parent() || UpperCase(AE->NameEnt()) != member) return false;
      const auto at = chain.find(AE->Parent()->NameEnt());
      if (at != String::npos && at < 254 && (best == String::npos || at < best)) {
        best = at;
        chosen = AE;
      }
      return false;
    });
  }
  String result;
  if (chosen) result = chosen->Param.empty() ? chosen->Arguments() : chosen->ParamFormalParMethod();
  // Completion and parameter answers share one record and one tree version. Before the new version
  // is stamped, the completion half has to be voided, or it would pass for current.
  if (!FLastParamRec.Valid || FLastParamRec.TreeVersion != FRootEntity->FTreeVersion) {
    FLastParamRec = {};  // a kept completion of another tree must not answer either
    FLastParamRec.TreeVersion = FRootEntity->FTreeVersion;
    FLastParamRec.Valid = true;
    FLastResultList.clear();
    FLastParamRec.Line = -2;  // no completion kept
  }
  FLastParamRec.LastFullname = upper;
  FLastParamRec.LastY = ALine;
  FLastParamRec.LastResultParams = result;
  return result;
}

// Fills AResultList with the matching declarations and returns whether one of them equals AFilter
// apart from case. With AIdentifier set it lists members of that identifier's type, otherwise
// first-level names and the locals visible at ALine. The list is cleared first; repeating the last
// query copies the kept rows.
bool TSDPasPar::CorrrectCompletion(StringView AFilter, StringView AIdentifier, StringView AType,
                                   StringView AModuleName, Integer ALine, bool AFindAtBegin,
                                   vcl::TStrings* AResultList) {
  if (!AResultList) throw std::invalid_argument("ScriptDeclParser: CorrrectCompletion needs a string list");
  auto& last = FLastParamRec;
  AResultList->BeginUpdate();
  AResultList->Clear();
  if (last.Valid && last.TreeVersion == FRootEntity->FTreeVersion && last.Line != -2 && last.Filter == AFilter && last.Identifier == AIdentifier && last.LastType == AType &&
      last.ModuleName == AModuleName && last.Line == ALine && last.FindAtBegin == AFindAtBegin) {
    for (auto& [text, entity] : FLastResultList) AResultList->AddObject(text, entity);
    AResultList->EndUpdate();
    return last.LastResult;
  }
  String chain, typeName;
  ResolveIdentifierType(AIdentifier, ALine, AModuleName, chain, typeName);
  const String filter = UpperCase(AFilter);
  bool exact = false;
  std::vector<std::pair<String, TSDParEntity*>> rows;
  std::unordered_set<String> seen;
  auto visit = [&](TSDParEntity* AE) {
    const String& name = AE->NameEnt();
    if (!filter.empty()) {
      // The filter must begin the name when AFindAtBegin is set, and may stand anywhere in it
      // otherwise. An empty filter accepts every name.
      if (AFindAtBegin) {
        if (name.size() < filter.size() || UpperCase(StringView(name).substr(0, filter.size())) != filter) return false;
      } else if (UpperCase(name).find(filter) == String::npos) {
        return false;
      }
    }
    Integer level = 0;
    const bool local = AE->IsLocalParamAtLine(ALine, AModuleName);
    if (!AIdentifier.empty()) {
      if (!AE->IsCorrectParentClass(chain, AIdentifier, level)) return false;
    } else if (!AE->IsFirstLevel() && !local) {
      return false;
    }
    if (AE->StatementKind() == stUses) return false;
    // The row text carries its origin: a leading blank marks a local, and two digits give the
    // class level, as in "01Create" for a method of the direct ancestor.
    String text = local ? String(u" ") : String();
    if (!chain.empty()) text += TwoDigits(level);
    text += name;
    // Rows differing only in case are listed once, the first in walk order staying. Since the
    // level is part of the text, an overridden method still appears once for each class.
    if (seen.insert(UpperCase(text)).second) rows.emplace_back(std::move(text), AE);
    if (SameText(name, AFilter)) exact = true;
    return false;
  };
  // The usual case, completing the start of a plain name, uses the index instead of walking the
  // whole tree. Candidates may return too much, so visit tests each one again.
  if (AIdentifier.empty() && AFindAtBegin) {
    for (auto* e : Candidates(filter, ALine)) visit(e);
  } else {
    WalkBelow(FRootEntity.get(), visit);
  }
  auto levelOf = [](const String& AS) {
    return AS.size() >= 2 && AS[0] >= u'0' && AS[0] <= u'9' && AS[1] >= u'0' && AS[1] <= u'9'
               ? (AS[0] - u'0') * 10 + (AS[1] - u'0')
               : -1;
  };
  // Nearer classes come first; the stable sort keeps walk order within a level.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& AA, const auto& AB) {
    const int la = levelOf(AA.first), lb = levelOf(AB.first);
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
  if (!last.Valid || last.TreeVersion != FRootEntity->FTreeVersion) {
    last.LastFullname.clear();  // a kept parameter answer of another tree must not answer either
    last.LastY = -1;
  }
  last.Valid = true;
  last.TreeVersion = FRootEntity->FTreeVersion;
  FLastResultList = std::move(rows);
  return exact;
}

// Rebuilds the index only when the tree version has changed. It numbers entities in walk order,
// lists first-level names for prefix search and separates routines with a known end from those
// without one.
void TSDPasPar::UpdateIndex() {
  if (FIndex.TreeVersion == FRootEntity->FTreeVersion) return;
  FIndex = {};
  std::uint32_t order = 0;
  TSDParEntity* root = FRootEntity.get();
  WalkBelow(root, [&](TSDParEntity* AE) {
    AE->FWalkOrder = order++;
    if (AE->Parent() == root) FIndex.FirstLevel.emplace_back(UpperCase(AE->NameEnt()), AE);
    // Routines without children are left out, as they have no locals to offer.
    if (IsRoutineKind(AE->StatementKind()) && !AE->KindPars().empty())
      (AE->EndLineNumber > 0 ? FIndex.Routines : FIndex.OpenRoutines).push_back(AE);
    return false;
  });
  std::stable_sort(FIndex.FirstLevel.begin(), FIndex.FirstLevel.end(),
                   [](const auto& AA, const auto& AB) { return AA.first < AB.first; });
  std::stable_sort(FIndex.Routines.begin(), FIndex.Routines.end(),
                   [](auto* AA, auto* AB) { return AA->StartLineNumber < AB->StartLineNumber; });
  FIndex.TreeVersion = FRootEntity->FTreeVersion;
}

// Collects a superset of what the filter can match at ALine, in walk order and without duplicates:
// first-level names with the prefix, plus the children of routines around the line.
std::vector<TSDParEntity*> TSDPasPar::Candidates(const String& AUpperFilter, Integer ALine) {
  UpdateIndex();
  std::vector<TSDParEntity*> found;
  auto& first = FIndex.FirstLevel;
  // Names sharing a prefix are neighbours in sorted order, so the loop starts at the first and
  // ends at the first that differs. An empty filter takes them all.
  for (auto it = std::lower_bound(first.begin(), first.end(), AUpperFilter,
                                  [](const auto& AA, const String& AF) { return AA.first < AF; });
       it != first.end() && it->first.compare(0, AUpperFilter.size(), AUpperFilter) == 0; ++it)
    found.push_back(it->second);
  auto addChildren = [&](TSDParEntity* ARoutine) {
    for (auto* c : ARoutine->KindPars()) found.push_back(c);
  };
  // Bodies nest or follow each other, so every body holding ALine encloses the one that starts last
  // at or above ALine: that routine and the routines around it are all there is to look at.
  auto& routines = FIndex.Routines;
  auto after = std::upper_bound(routines.begin(), routines.end(), ALine,
                                [](Integer ALine, auto* AR) { return ALine < AR->StartLineNumber; });
  if (after != routines.begin()) {
    for (TSDParEntity* r = *(after - 1); r && IsRoutineKind(r->StatementKind()); r = r->Parent())
      if (ALine >= r->StartLineNumber && (r->EndLineNumber == 0 || ALine < r->EndLineNumber)) addChildren(r);
  }
  for (auto* r : FIndex.OpenRoutines)
    if (ALine >= r->StartLineNumber) addChildren(r);
  // A routine without an end can be reached both by climbing and through OpenRoutines. Sorting by
  // walk order puts its repeated children side by side, as unique requires.
  std::sort(found.begin(), found.end(), [](auto* AA, auto* AB) { return AA->FWalkOrder < AB->FWalkOrder; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

String TSDPasPar::CorrectTextForNameFull(StringView AText) const {
  auto parts = SplitDots(AText);
  // Each name but the last is replaced by its declared type: "Edit.Font.Size" with Edit of type
  // TEdit and Font of type TFont gives "TEdit.TFont.Size". Class names and unknown names stay as
  // they are.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto* e = FindDeep(UpperCase(parts[i]), [](const TSDParEntity* AX, const void*) { return !IsClassKind(AX); },
                       nullptr);
    if (e && !e->TypeEnt.empty()) parts[i] = e->TypeEnt;
  }
  String result;
  for (size_t i = 0; i < parts.size(); ++i) result += (i ? u"." : u"") + parts[i];
  return result;
}

// Makes a first-level function from a heading: "Power(X: Numeric; Y: Numeric): Numeric" gives the
// name Power, Param "(X: Numeric; Y: Numeric)" and TypeEnt "Numeric". Returns null unless the
// heading starts with a name; a leading FUNCTION, PROCEDURE or type word does not count as one.
TSDParEntity* TSDPasPar::CreateNewEntityByHeadFunc(StringView AModuleName, StringView AFuncStr) {
  const String text = vcl::Trim(AFuncStr);
  enum Kind { kKeyword, kTypeWord, kChar, kName };
  struct Tok { Kind K; size_t Pos, Len; String TypeText; };
  std::vector<Tok> toks;
  static constexpr StringView kSingles = u"(),:;<>";
  auto startsWith = [&](size_t AAt, StringView AWord) {
    return text.size() - AAt >= AWord.size() && UpperCase(StringView(text).substr(AAt, AWord.size())) == AWord;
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
      // The word must end here, so STRINGLIST is read as a name and not as STRING with a rest.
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
  // Attached directly and not through CreateNewEntity, so a second heading with the same name
  // becomes an entity of its own. The tree owns the result.
  auto* e = new TSDParEntity(FRootEntity.get());
  e->SetStatementKind(stFunction);
  e->SetNameEnt(StringView(text).substr(toks[0].Pos, toks[0].Len));
  e->ModuleName = AModuleName;
  size_t t = 1;
  if (t < toks.size() && toks[t].K == kChar && text[toks[t].Pos] == u'(') {
    // Without a closing bracket Param takes the rest of the text, and t ends up past the last
    // token, so no result type is looked for.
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
  CreateNewEntity(FActiveEntity, stUses, name);
}

// Remembers the heading's kind until RoutineName, since the keyword is read before the name.
void TSDPasPar::RoutineHeading(TRoutineKind AKind, bool AClassMethod) {
  FPendingKind = AKind;
  FPendingClassMethod = AClassMethod;
}

// Makes the routine the active entity, so that its parameters, result type and locals attach to
// it. Each call raises FMethodLevel, which RoutineHeadingDone or RoutineBodyEnd lowers again.
void TSDPasPar::RoutineName() {
  TSDParEntity* parent = FActiveEntity;
  TSDStatementType kind;
  if (IsClassKind(parent)) {
    if (FPendingClassMethod && (FPendingKind == rkFunction || FPendingKind == rkProcedure))
      kind = FPendingKind == rkFunction ? stClassFunction : stClassProcedure;
    else
      kind = FPendingKind == rkFunction      ? stFunction
             : FPendingKind == rkProcedure   ? stProcedure
             : FPendingKind == rkConstructor ? stConstructor
                                             : stDestructor;
  } else {
    while (parent != FRootEntity.get() && !IsRoutineKind(parent->StatementKind())) parent = parent->Parent();
    kind = FPendingKind == rkFunction ? stFunction : stProcedure;
    if (FPendingKind == rkConstructor) kind = stConstructor;
    if (FPendingKind == rkDestructor) kind = stDestructor;
  }
  FActiveEntity = CreateNewEntity(parent, kind, Lexer().Token());
  ++FMethodLevel;
  FWorkList.clear();
}

// Names of one group wait in FWorkList for their common type: in "A, B: Integer" both get Integer
// from a single TypeName call.
void TSDPasPar::FormalParamName(bool AFirstInGroup) {
  if (AFirstInGroup) FWorkList.clear();
  FWorkList.push_back(CreateNewEntity(FActiveEntity, stFormalParam, Lexer().Token()));
}

void TSDPasPar::FormalParamsDone() { FWorkList.clear(); }

// With names waiting, the token is their type; with none, it is the active entity's own, such as a
// function's result. The list is therefore emptied afterwards: in "function F(A: Integer):
// Boolean", Boolean must go to F and not to A.
void TSDPasPar::TypeName() {
  const String type(Lexer().Token());
  if (FWorkList.empty()) {
    if (FActiveEntity != FRootEntity.get()) FActiveEntity->TypeEnt = type;
  } else {
    for (auto* e : FWorkList) e->TypeEnt = type;
  }
  FWorkList.clear();
}

void TSDPasPar::RoutineHeadingDone(bool AHasBody) {
  FWorkList.clear();
  if (AHasBody) return;
  // A heading without a block (a class member, a forward or interface declaration).
  if (FActiveEntity->Parent()) FActiveEntity = FActiveEntity->Parent();
  if (FMethodLevel > 0) --FMethodLevel;
}

// Records the end line that the line-based lookups rely on, then returns to the enclosing entity.
// At level 0 the active entity stays where it is.
void TSDPasPar::RoutineBodyEnd() {
  FActiveEntity->EndLineNumber = Lexer().LineNumber();
  if (FActiveEntity->Parent() && FMethodLevel > 0) {
    FActiveEntity = FActiveEntity->Parent();
    --FMethodLevel;
  }
}

void TSDPasPar::VarName(bool AFirst) {
  if (AFirst) FWorkList.clear();
  const bool atRoot = FActiveEntity == FRootEntity.get();
  FWorkList.push_back(CreateNewEntity(FActiveEntity, atRoot ? stVar : stLocalVar, Lexer().Token()));
}

void TSDPasPar::VarDeclDone() { FWorkList.clear(); }

void TSDPasPar::ConstName() {
  const bool atRoot = FActiveEntity == FRootEntity.get();
  FWorkList.assign(1, CreateNewEntity(FActiveEntity, atRoot ? stConst : stLocalConst, Lexer().Token()));
  // Kept beside the work list because TypeName empties that list: in "const N: Integer = 5" the
  // value still has to reach N after the type was read.
  FTypeEntity = FWorkList.front();
}

void TSDPasPar::ConstValue() {
  if (FTypeEntity) FTypeEntity->ValueEnt = Lexer().Token();
}

void TSDPasPar::ConstDeclDone() {
  FWorkList.clear();
  FTypeEntity = nullptr;
}

void TSDPasPar::TypeDeclName() {
  FNameInTypeDecl = Lexer().Token();
  const bool atRoot = FActiveEntity == FRootEntity.get();
  FTypeEntity = CreateNewEntity(FActiveEntity, atRoot ? stType : stLocalType, FNameInTypeDecl);
}

void TSDPasPar::TypeKind() {
  if (FTypeEntity) FTypeEntity->TypeEnt = Lexer().Token();
}

// Appends to the text TypeKind stored. Starting from "(", the names Red and Green give "(Red" and
// then "(Red, Green".
void TSDPasPar::EnumIdentifier() {
  if (!FTypeEntity) return;
  auto& t = FTypeEntity->TypeEnt;
  if (t.empty() || t.back() != u'(') t += u", ";
  t += Lexer().Token();
}

void TSDPasPar::TypeDeclDone() {
  FTypeEntity = nullptr;
  FWorkList.clear();
}

// Turns the type entity made by TypeDeclName into a class and makes it active, so members become
// its children. TypeEnt is emptied because ClassAncestor fills it from here on, and the queries
// read it as the ancestor.
void TSDPasPar::ClassBodyStart() {
  if (FTypeEntity) {
    FTypeEntity->SetStatementKind(stClass);
    FTypeEntity->TypeEnt.clear();
  } else {
    FTypeEntity = CreateNewEntity(FActiveEntity, stClass, FNameInTypeDecl);
  }
  FActiveEntity = FTypeEntity;
}

void TSDPasPar::ClassAncestor() {
  auto& t = FActiveEntity->TypeEnt;
  if (!t.empty()) t += u",";
  t += Lexer().Token();
}

void TSDPasPar::ClassVisibility(TSDVisibility AVisibility) { FVisibility = AVisibility; }

void TSDPasPar::PropertyName() {
  // The property waits alone in the work list, so the next TypeName gives it its type and leaves
  // the class's TypeEnt untouched.
  FWorkList.assign(1, CreateNewEntity(FActiveEntity, stProperty, Lexer().Token()));
}

// FTypeEntity stays on the class while its body is read, so the active entity can be brought back
// to it after any member.
void TSDPasPar::ClassMemberDone() {
  FWorkList.clear();
  if (FTypeEntity) FActiveEntity = FTypeEntity;
}

// Must find the class itself active, because it goes up exactly one level. FTypeEntity is left for
// TypeDeclDone to clear.
void TSDPasPar::ClassBodyEnd() {
  if (FActiveEntity->Parent()) FActiveEntity = FActiveEntity->Parent();
  FVisibility = viUnknown;
}

}  // namespace scriptedit
