/*
 * Runs the pop-up list that offers completions in a script editor. ParseSS, AddReserved and
 * ReadFromScript put entities into the parser's tree; CorrrectCompletion filters that tree into
 * list rows, and DoCompletion hands the chosen row's entity to OnCompletion. The rows hold bare
 * pointers into the tree, so the list has to be emptied before entities are removed. Drawing is
 * split in two: LayoutRow works out the pieces of a row and their positions, and ListDrawItem
 * paints them and widens the form when a row needs more room.
 */
#include "scripteditor/CodeComplForm.h"

#include <algorithm>
#include <typeinfo>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "core/Params.h"
#include "script/ScriptClasses.h"
#include "script/ScriptEnums.h"
#include "script/ScriptEvents.h"
#include "script/ScriptItems.h"
#include "script/ScriptTypes.h"

namespace scriptedit {

namespace {

// One fill at a time in the whole process: a handler called during a fill must not start another.
bool gFilling = false;

// The answer to WM_MOUSEACTIVATE that lets a click through without activating the window.
constexpr vcl::LRESULT kMaNoActivate = 3;
// The window class keeps the screen under the pop-up while it shows.
constexpr vcl::Cardinal kCsSaveBits = 0x800;

struct TKindRow {
  const char16_t* Caption;
  vcl::TColor Color;
};

// One table gives both caption and colour, so that the two cannot drift apart; a kind without a
// row of its own shows as "unknown" in black.
TKindRow KindRow(TSDStatementType AKind) noexcept {
  using namespace vcl;
  switch (AKind) {
    case stFunction: return {u"function", clGreen};
    case stProcedure: return {u"procedure", clGreen};
    case stFormalParam: return {u"parameter", clBlue};
    case stVar: return {u"var", clBlue};
    case stType: return {u"type", clNavy};
    case stConst: return {u"const", clBlack};
    case stLocalVar: return {u"local var", clBlue};
    case stLocalType: return {u"loc type", clBlack};
    case stLocalConst: return {u"loc const", clBlack};
    case stClass: return {u"class", clMaroon};
    case stConstructor: return {u"constructor", clBlack};
    case stDestructor: return {u"destructor", clBlack};
    case stClassFunction: return {u"class func", clGreen};
    case stClassProcedure: return {u"class proc", clGreen};
    case stEvent: return {u"event", clAqua};
    case stProperty: return {u"property", clBlue};
    case stIndexProperty: return {u"index prop", clBlue};
    case stEnum: return {u"enum", clFuchsia};
    case stEnumSet: return {u"enum set", clFuchsia};
    case stEnumVar: return {u"enum var", clFuchsia};
    case stMethod: return {u"method", clGreen};
    case stReserved: return {u"reserved", clBlack};
    case stDataField: return {u"field", clBlack};
    case stDataClass: return {u"data class", clBlack};
    default: return {u"unknown", clBlack};
  }
}

}  // namespace

StringView KindCaption(TSDStatementType AKind) noexcept { return KindRow(AKind).Caption; }
vcl::TColor KindColor(TSDStatementType AKind) noexcept { return KindRow(AKind).Color; }

void TQvListBox::DestroyWnd() {
  FRestoreSelectedList.clear();
  // The selection is kept by the window that is about to go, so it is read before the inherited
  // call. It is saved only when the window is being recreated; on a final destroy the saved list
  // stays empty.
  if ((ControlState() & vcl::csRecreating) && MultiSelect())
    for (Integer i = 0; i < Count(); ++i)
      if (Selected(i)) FRestoreSelectedList.push_back(i);
  vcl::TCustomListBox::DestroyWnd();
}

void TQvListBox::CreateWnd() {
  vcl::TCustomListBox::CreateWnd();
  // The new window must exist before rows can be selected in it. Saved indexes past the present
  // end are dropped, as the list may have become shorter.
  for (Integer i : FRestoreSelectedList)
    if (i < Count()) SetSelected(i, true);
  FRestoreSelectedList.clear();
}

void TQvListBox::DrawItem(Integer AIndex, const vcl::TRect& ARect, bool ASelected) {
  // A handler replaces the standard drawing entirely, background included, which is why
  // ListDrawItem fills the row itself.
  if (OnDrawItem) OnDrawItem(this, AIndex, ARect, ASelected);
  else vcl::TCustomListBox::DrawItem(AIndex, ARect, ASelected);
}

const std::vector<String>& TQvCodeComplForm::ReservedWords() {
  // Built on the first call and shared by all forms from then on.
  static const std::vector<String> words = {
      u"and",  u"array",  u"begin", u"break",     u"case", u"const", u"continue", u"div",   u"do",   u"downto",
      u"else", u"end",    u"except", u"exit",     u"finally", u"for", u"function", u"if",   u"in",   u"is",
      u"mod",  u"not",    u"of",    u"on",        u"or",   u"procedure", u"repeat", u"set", u"shl",  u"shr",
      u"then", u"to",     u"type",  u"try",       u"until", u"uses", u"var",     u"while", u"with", u"xor",
      u"Result"};
  return words;
}

TQvCodeComplForm::TQvCodeComplForm(vcl::TComponent* AOwner)
    : vcl::TForm(AOwner), FSDPasPar(std::make_unique<TSDPasPar>()), FDataTree(std::make_unique<vcl::TStringList>()) {
  SetName(u"QvCodeComplForm");  // before anything makes the window, which takes the name
  SetBorderStyle(vcl::bsNone);
  SetColor(vcl::clBtnFace);
  SetBounds(0, 0, 566, 166);
  Constraints()->SetMinWidth(256);
  Constraints()->SetMinHeight(128);
  SetKeyPreview(true);
  // The form owns the list box and frees it, so FList is a plain pointer and is not deleted here.
  FList = new TQvListBox(this);
  FList->SetName(u"lbCompletion");
  FList->SetParent(this);
  FList->SetAlign(vcl::alClient);
  FList->SetBorderStyle(vcl::bsNone);
  FList->SetTabOrder(0);
  FList->OnDrawItem = TDrawItemEvent(this, &TQvCodeComplForm::ListDrawItem);
  FList->OnKeyDown = vcl::TKeyEvent(this, &TQvCodeComplForm::ListKeyDown);
  FList->OnDblClick = vcl::TNotifyEvent(this, &TQvCodeComplForm::ListDblClick);
  FList->OnMouseUp = vcl::TMouseEvent(this, &TQvCodeComplForm::ListMouseUp);
}

// The list's rows point into the parser's tree without owning anything; the list box (a component
// of the form) may already be gone here.
TQvCodeComplForm::~TQvCodeComplForm() = default;

void TQvCodeComplForm::CreateParams(vcl::TCreateParams& Params) {
  vcl::TForm::CreateParams(Params);
  // The style is replaced and not added to, so none of the inherited caption or frame bits remain:
  // a bare pop-up with a thin border. The class style below keeps its inherited bits.
  Params.Style = vcl::WS_POPUP | vcl::WS_BORDER | vcl::WS_CLIPCHILDREN;
  Params.ClassStyle |= kCsSaveBits;
}

void TQvCodeComplForm::DoShow() {
  FList->Font()->SetName(u"Arial");
  FList->Font()->SetSize(8);
  // The first row is chosen on every show, so that Enter straight after opening has a row to take.
  if (FList->Count() > 0) FList->SetItemIndex(0);
  vcl::TForm::DoShow();
}

// The list gets the click while the editor's window stays the active one.
void TQvCodeComplForm::WMMouseActivate(vcl::TMessage& M) { M.Result = kMaNoActivate; }

void TQvCodeComplForm::ParseSS(const vcl::TStrings* ASS, bool AAppend, StringView ANameStream,
                               bool AWithImplementation, bool AWithUses) {
  // A text without a name is filed under "-loc-", so a later nameless parse in append mode finds
  // and replaces its entities.
  const String module = ANameStream.empty() ? String(u"-loc-") : String(ANameStream);
  FList->Items()->Clear();  // the rows may point at entities about to go
  // Old entities go before the text is parsed again, so that the names of a module are not added a
  // second time. In append mode only those under the given name go, picked by unit when AWithUses
  // is set and by module otherwise.
  if (!AAppend) FSDPasPar->ClearEntitiesByModuleName(u"");
  else if (AWithUses) FSDPasPar->ClearEntitiesByUnitName(module);
  else FSDPasPar->ClearEntitiesByModuleName(module);
  FSDPasPar->Parse(ASS, module, AWithImplementation);
}

void TQvCodeComplForm::ClearEntities(StringView AModuleName) {
  FList->Items()->Clear();  // the rows may point at entities about to go
  FSDPasPar->ClearEntitiesByModuleName(AModuleName);
}

void TQvCodeComplForm::ClearEntitiesWithoutBasic() {
  // As in the other clearing methods, the rows go first because they may point at entities that
  // are removed next.
  FList->Items()->Clear();
  FSDPasPar->ClearEntitiesWithoutBasic();
}

// Puts one entity for each reserved word under the root. Nothing looks for words that are already
// there, so call it once for each cleared tree.
void TQvCodeComplForm::AddReserved() {
  for (const auto& word : ReservedWords()) {
    // The entity is handed to the tree through its parent argument; no other pointer to it is
    // kept.
    auto* e = new TSDParEntity(FSDPasPar->RootEntity());
    e->SetStatementKind(stReserved);
    e->SetNameEnt(word);
    // LayoutRow knows this name and shows no module for such rows.
    e->ModuleName = u"-reserved-";
  }
}

namespace {

// The entity of one script item under AParent; null for items that give none.
void AddScriptItem(TSDParEntity* AParent, script::TfsCustomVariable* AItem) {
  // Macros are left out of the completion list.
  if (!AItem || AItem->IsMacro()) return;
  auto make = [&](TSDStatementType AKind) {
    auto* e = new TSDParEntity(AParent);
    e->SetStatementKind(AKind);
    e->SetNameEnt(AItem->Name());
    e->TypeEnt = AItem->TypeName();
    // Marks the entity as coming from the script itself and not from a parsed text; LayoutRow
    // shows no module for it.
    e->ModuleName = u"-sys-";
    return e;
  };
  // The exact class is compared because every item derives from TfsCustomVariable: a dynamic_cast
  // would succeed for all of them and the branches below would never run.
  if (typeid(*AItem) == typeid(script::TfsCustomVariable)) {
    make(stType);  // a type name (TfsScript::AddType)
  } else if (auto* structure = dynamic_cast<script::TfsStructType*>(AItem)) {
    // A declared record or array type; one written in place has an inner name and shows its shape
    // as its type name, so no program names it.
    if (structure->TypeName() == structure->Name()) make(stType);
  } else if (auto* enumeration = dynamic_cast<script::TfsEnumVariable*>(AItem)) {
    // A set of its own elements or of an enumeration keeps the elements' names or the enumeration's.
    const bool set = dynamic_cast<script::TfsEnumSetVariable*>(AItem) ||
                     dynamic_cast<script::TfsEnumSetExVariable*>(AItem);
    // LayoutRow shows these names in the place where other rows show their arguments.
    make(set ? stEnumSet : stEnum)->EnumPar = enumeration->Names();
  } else if (auto* cls = dynamic_cast<script::TfsClassVariable*>(AItem)) {
    TSDParEntity* e = make(stClass);
    // A class is listed under its type name, which replaces the item name set by make, and its
    // ancestor takes the place of the type.
    e->SetNameEnt(cls->TypeName());
    e->TypeEnt = cls->Ancestor();
    // Members go through this same function with the class entity as parent, so they become its
    // children and not entries of the root.
    for (vcl::Integer i = 0; i < cls->MembersCount(); ++i) AddScriptItem(e, cls->Members(i));
  } else if (dynamic_cast<script::TfsPropertyHelper*>(AItem)) {
    make(stProperty);
  } else if (dynamic_cast<script::TfsEventHelper*>(AItem)) {
    make(stEvent);
  } else if (auto* method = dynamic_cast<script::TfsMethodHelper*>(AItem)) {
    TSDParEntity* e = make(stMethod);
    // The entity takes its kind and result from this syntax text, so Param has to be set before
    // the calls below.
    e->Param = method->Syntax();
    const String kind = e->ParamTypeMethod();
    const String upperSyntax = vcl::UpperCase(e->Param);
    const String result = vcl::UpperCase(vcl::Trim(e->ParamResultMethod()));
    auto retitle = [&](StringView AKeyword, StringView ASuffix) {
      // Constructors are declared as functions with the result type Constructor. "function
      // Create(AOwner: TComponent): Constructor" becomes "constructor Create(AOwner: TComponent)":
      // the 8 letters of "function" are replaced, then the suffix is cut. The search is
      // case-sensitive, and a part that is not found is left as it stands.
      if (size_t at = e->Param.find(u"function"); at != String::npos) e->Param.replace(at, 8, AKeyword);
      if (size_t at = e->Param.find(ASuffix); at != String::npos) e->Param.erase(at, ASuffix.size());
    };
    // A function whose syntax mentions either word anywhere is not taken as a plain function; its
    // result type then decides. When that is neither of the two, the entity stays stMethod.
    if (kind == u"function" && upperSyntax.find(u"CONSTRUCTOR") == String::npos &&
        upperSyntax.find(u"DESTRUCTOR") == String::npos) {
      e->SetStatementKind(stFunction);
    } else if (kind == u"procedure") {
      e->SetStatementKind(stProcedure);
    } else if (result == u"CONSTRUCTOR") {
      e->SetStatementKind(stConstructor);
      retitle(u"constructor", u": Constructor");
    } else if (result == u"DESTRUCTOR") {
      e->SetStatementKind(stDestructor);
      retitle(u"destructor", u": Destructor");
    }
    // Read after retitle, so a constructor or destructor gets its type from the rewritten text,
    // where the suffix has been cut.
    e->TypeEnt = e->ParamResultMethod();
  } else if (dynamic_cast<script::TfsVariable*>(AItem)) {
    make(AItem->Typ() == script::fvtEnum ? stEnumVar : stVar);
  }
}

}  // namespace

void TQvCodeComplForm::ReadFromScript(script::TfsScript* AfsScript) {
  // Goes from the script outwards through its parents, so names of enclosing scopes are offered
  // too and the innermost come first. Nothing is cleared here; the items join what the tree
  // already holds.
  for (script::TfsScript* s = AfsScript; s; s = s->Parent())
    for (vcl::Integer i = 0; i < s->Count(); ++i) AddScriptItem(FSDPasPar->RootEntity(), s->Items(i));
}

TSDParEntity* TQvCodeComplForm::FindEntityByName(TSDParEntity* AParent, StringView AName) const {
  return FSDPasPar->FindEntityByName(AParent, AName, 0);
}

String TQvCodeComplForm::FindProcOrFunc(TSDParEntity* AParent, StringView ANameEnt) const {
  auto* e = FindEntityByName(AParent, ANameEnt);
  // An unknown name and an entity of any other kind, methods and constructors included, both give
  // an empty text.
  return e && (e->StatementKind() == stFunction || e->StatementKind() == stProcedure) ? e->Arguments() : String();
}

String TQvCodeComplForm::LocParamForNameEnt(const TSDParEntity* AEnt) {
  if (!AEnt) return {};
  // Entities made from a script's methods carry their whole syntax in Param, from which the
  // parameters are taken; where Param is empty the Arguments are used.
  return AEnt->Param.empty() ? AEnt->Arguments() : AEnt->ParamFormalParMethod();
}

vcl::Variant TQvCodeComplForm::ReadSiteSetting(StringView AName, const vcl::Variant& ADefault) const {
  // Without a site context, a cache or the parameter itself the caller's default comes back, so
  // the form also works outside a site.
  if (!FSiteContext) return ADefault;
  auto cache = FSiteContext->GetCompanyCache();
  if (!cache) return ADefault;
  // The parameters are loaded anew on each call, so a changed setting counts from the next fill
  // on.
  core::TQvParameters params(u"");
  cache->LoadProperties(String(AName), &params);
  auto* p = params.ParamByName(AName);
  if (!p) return ADefault;
  // The setting keeps its stored type; any type not listed comes back as text, and the caller must
  // be ready for a failing conversion.
  switch (p->DataType()) {
    case core::dtInteger: return vcl::Variant(p->AsInteger());
    case core::dtBoolean: return vcl::Variant(p->AsBoolean());
    case core::dtFloat: return vcl::Variant(p->AsFloat());
    case core::dtDateTime: return vcl::Variant(p->AsDateTime());
    default: return vcl::Variant(p->AsString());
  }
}

bool TQvCodeComplForm::CorrrectCompletion(StringView AFilter, StringView AParentClass, StringView ANameStream,
                                          Integer ALine) {
  // A nested call changes nothing and returns false, which a caller cannot tell from a fill
  // without an exact match.
  if (gFilling) return false;
  gFilling = true;
  // The flag is cleared on every way out, exceptions included; left set, it would block all later
  // fills in the process.
  vcl::TScopeExit endFill([] { gFilling = false; });
  // Kept for LayoutRow, which marks the matching part of each name when the rows are drawn.
  FFilter = AFilter;
  // A stored text that reads as no Boolean (an empty one, say) counts as the default.
  bool filterEx = false;
  try {
    filterEx = ReadSiteSetting(u"FilterEx", vcl::Variant(false)).AsBoolean();
  } catch (const vcl::EVariantError&) {
  }
  // The search is tied to the start of a name unless FilterEx is on, so a missing or unreadable
  // setting means matching from the start.
  FFindFromBegin = !filterEx;
  // The parser fills a list of its own, so the visible rows stay as they were if it raises. Only
  // pointers to the entities are copied over, which leaves the tree as their owner.
  vcl::TStringList found;
  const bool exact = FSDPasPar->CorrrectCompletion(AFilter, AParentClass, u"", ANameStream, ALine, FFindFromBegin, &found);
  auto* items = FList->Items();
  items->BeginUpdate();
  {
    // Ends the update when this block closes, even after an exception, and before a row is
    // selected below.
    vcl::TScopeExit endUpdate([&] { items->EndUpdate(); });
    items->Clear();
    for (Integer i = 0; i < found.Count(); ++i) items->AddObject(found.Strings(i), found.Objects(i));
  }
  if (FList->Count() > 0) FList->SetItemIndex(0);
  return exact;
}

vcl::TPoint TQvCodeComplForm::PlaceOnScreen(vcl::TPoint APoint, Integer AScreenWidth, Integer AScreenHeight) {
  vcl::TPoint at = APoint;
  // The test assumes a list of 320 by 240 whatever the form's real size. On a screen of 1920 by
  // 1080 the point (1700, 900) fails both ways, as 2020 > 1920 and 1140 > 1080, and the list goes
  // to (1380, 644).
  if (APoint.X + 320 > AScreenWidth) at.X = APoint.X - 320;
  if (APoint.Y + 240 > AScreenHeight) at.Y = APoint.Y - 256;
  return at;
}

void TQvCodeComplForm::SetPosition(vcl::TControl* ASender, vcl::TPoint AValue) {
  if (!ASender) return;
  // Left and Top are measured in the parent's client area, so the parent has to convert them; a
  // sender without a parent converts them itself.
  vcl::TControl* base = ASender->Parent() ? static_cast<vcl::TControl*>(ASender->Parent()) : ASender;
  // The starting point is 18 pixels below the sender's top edge, and AValue is added to it as an
  // offset in screen pixels.
  vcl::TPoint p = base->ClientToScreen({ASender->Left(), ASender->Top() + 18});
  p.X += AValue.X;
  p.Y += AValue.Y;
  const auto at = PlaceOnScreen(p, vcl::Screen()->Width(), vcl::Screen()->Height());
  SetBounds(at.X, at.Y, Width(), Height());
}

void TQvCodeComplForm::ShowList() {
  if (Visible()) return;
  SetVisible(true);
  if (FList->Count() > 0 && FList->ItemIndex() < 0) FList->SetItemIndex(0);
}

void TQvCodeComplForm::HideList() {
  if (Visible()) SetVisible(false);
}

void TQvCodeComplForm::DoCompletion() {
  // The pop-up goes first, so the handler runs without it on the screen. The chosen row outlasts
  // the hiding and is read afterwards.
  HideList();
  const Integer index = FList->ItemIndex();
  // An empty list or one without a chosen row ends here: the pop-up closes and nothing is
  // inserted.
  if (index < 0 || index >= FList->Count() || !OnCompletion) return;
  // The entity still belongs to the tree, so the handler may use it only until entities are next
  // cleared.
  OnCompletion(this, static_cast<TSDParEntity*>(FList->Items()->Objects(index)), index);
}

void TQvCodeComplForm::ListKeyDown(vcl::TObject*, vcl::Word& Key, vcl::TShiftState) {
  if (Key == vcl::VK_TAB || Key == vcl::VK_RETURN) {
    DoCompletion();
    // Zero marks the key as used, so neither Enter nor Tab is processed any further.
    Key = 0;
  } else if (Key == vcl::VK_ESCAPE) {
    HideList();
    Key = 0;
  }
}

// A click picks a row and leaves the keyboard with the editor that owns the list: typing goes on in
// the text, and the list goes when the keyboard leaves the editor.
void TQvCodeComplForm::ListMouseUp(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, Integer, Integer) {
  auto* editor = dynamic_cast<vcl::TWinControl*>(Owner());
  // When the list is hidden, or the owner is not a control that can take the focus, the keyboard
  // stays where it is.
  if (Visible() && editor && editor->CanFocus()) (void)editor->TakeFocus();
}

void TQvCodeComplForm::ListDblClick(vcl::TObject*) {
  // A double click is first reported to OnKeyPress as a typed Enter, then completed like one.
  vcl::Char enter = u'\r';
  // The host's handler may close the form, and this list goes with it.
  if (OnKeyPress && !vcl::Survives(this, [&] { OnKeyPress(this, enter); })) return;
  DoCompletion();
}

// Works out the pieces of one row without painting. Widths come from AMeasure, so the method needs
// no canvas, and X counts from the row's left edge. The last part has an empty text and only tells
// where the row ends; an index out of range or a row without an entity gives no parts at all.
std::vector<TQvComplRowPart> TQvCodeComplForm::LayoutRow(
    Integer AIndex, bool ASelected, Integer ARowHeight,
    const std::function<Integer(StringView, vcl::Byte)>& AMeasure) const {
  std::vector<TQvComplRowPart> parts;
  if (AIndex < 0 || AIndex >= FList->Count()) return parts;
  auto* e = static_cast<const TSDParEntity*>(FList->Items()->Objects(AIndex));
  if (!e) return parts;
  const Integer h = ARowHeight;
  // The current row is black on the highlight throughout, its kind too; the others show their kind
  // in its own colour.
  const vcl::TColor kindColor = ASelected ? vcl::clBlack : KindColor(e->StatementKind());
  const vcl::TColor rowColor = ASelected ? vcl::clBlack : vcl::clWindowText;
  // The columns depend on the row height, which leaves room for the icon on the left: at a height
  // of 16 the kind starts at 24 and the owner at 84.
  Integer x = h + 8;
  parts.push_back({x, String(KindCaption(e->StatementKind())), kindColor, 0});
  x = h + 68;
  const String owner = e->ParentClass();
  if (!owner.empty()) parts.push_back({x, owner, rowColor, 0});
  // The gap of one space is added even without an owner, so such names start slightly right of the
  // owner column.
  x += AMeasure(owner, 0) + AMeasure(u" ", 0);
  const String& name = e->NameEnt();
  if (FFilter.empty()) {
    parts.push_back({x, name, rowColor, vcl::fsBold});
    x += AMeasure(name + u" ", vcl::fsBold);
  } else {
    // The match ignores case but the name keeps its own: filter "cap" in "GetCaption" is found at
    // 3 and splits the name into "Get", "Cap" in red and "tion".
    auto at = vcl::UpperCase(name).find(vcl::UpperCase(FFilter));
    // A name that does not contain the filter is marked from its start, over as many letters as
    // the filter has.
    if (at == String::npos) at = 0;
    const String before = name.substr(0, at);
    const String marked = name.substr(at, FFilter.size());
    // The test keeps substr from starting past the end of the name, which would raise an
    // exception; at most 255 characters are taken.
    const String rest = at + FFilter.size() < name.size() ? name.substr(at + FFilter.size(), 255) : String();
    if (!before.empty()) parts.push_back({x, before, rowColor, vcl::fsBold});
    x += AMeasure(before, vcl::fsBold) + 1;
    parts.push_back({x, marked, vcl::clRed, vcl::fsBold});
    x += AMeasure(marked, vcl::fsBold);
    if (!rest.empty()) parts.push_back({x, rest, rowColor, vcl::fsBold});
    x += AMeasure(rest + u" ", vcl::fsBold);
  }
  const String args = e->EnumPar.empty() ? e->Arguments() : e->EnumPar;
  if (!args.empty()) parts.push_back({x, args, rowColor, 0});
  x += AMeasure(args + u" ", 0);
  if (!e->ModuleName.empty() && e->ModuleName != u"-reserved-" && e->ModuleName != u"-sys-") {
    const String module = u" (" + e->ModuleName + u")";
    parts.push_back({x, module, vcl::clGray, vcl::fsItalic});
    x += AMeasure(module, vcl::fsItalic);
  }
  // The end is capped at 1000, so that one very long argument list cannot ask for an ever wider
  // form.
  parts.push_back({std::min<Integer>(x, 1000), String(), rowColor, 0});  // the row's end
  return parts;
}

void TQvCodeComplForm::ListDrawItem(vcl::TObject*, Integer Index, const vcl::TRect& Rect, bool Selected) {
  // With an empty tree there are no entities for the rows to point at, so nothing is read or
  // drawn.
  if (!FList->Visible() || FSDPasPar->RootEntity()->KindPars().empty()) return;
  vcl::TCanvas* c = FList->Canvas();
  c->Brush()->SetColor(Selected ? vcl::clHighlight : FList->Color());
  c->FillRect(Rect);
  const Integer h = Rect.Height();
  auto* e = static_cast<const TSDParEntity*>(FList->Items()->Objects(Index));
  if (e && e->Icon()) c->Draw(Rect.Left + 4, Rect.Top, e->Icon());
  auto measure = [c](StringView AS, vcl::Byte AStyle) {
    // The width depends on the style, so it is set on the canvas before measuring. LayoutRow thus
    // leaves the style of its last measurement behind, and the loop below sets it again for every
    // part.
    c->Font()->SetStyle(AStyle);
    return c->TextWidth(AS);
  };
  const auto parts = LayoutRow(Index, Selected, h, measure);
  for (const auto& part : parts) {
    if (part.Text.empty()) continue;
    c->Font()->SetStyle(part.Style);
    c->Font()->SetColor(part.Color);
    c->TextOut(Rect.Left + part.X, Rect.Top, part.Text);
  }
  c->Font()->SetStyle(0);
  // Without parts there is no end marker either, and back() must not be called on an empty vector.
  if (parts.empty()) return;
  const Integer x = parts.back().X;
  // The needed width only grows here: it is the widest row drawn so far and not that of the
  // present rows.
  if (x > FRequiredWidth) FRequiredWidth = x;
  // The row is drawn in the list's client area: the form widens by its frame (and a scroll bar) more.
  // Widened, it stays on the screen: it moves left as far as it would pass the right edge.
  if (FList->ClientWidth() < x) {
    const Integer screen = vcl::Screen()->Width();
    // With a row end at 600, a form 566 wide and a client area of 548, the form becomes 618 wide.
    // On a screen of 1920 its left edge may then be at most 1302, so a form at 1400 moves there.
    // Limiting the width to the screen also keeps the upper bound of clamp from falling below 0.
    const Integer width = std::min<Integer>(x + Width() - FList->ClientWidth(), screen);
    // The form is only ever widened, so drawing a shorter row does not make it jump back.
    if (width > Width()) SetBounds(std::clamp<Integer>(Left(), 0, screen - width), Top(), width, Height());
  }
}

}  // namespace scriptedit
