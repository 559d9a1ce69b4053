/*
 * Builds menu trees, pops them up as top-level windows in a modal message loop, and runs a menu
 * bar that drops the same trees. Items report changes up to the root item, whose menu passes them
 * to OnChange, the open levels or the bar. Popup fills a shared loop state that TPopupMenuLoop
 * steps through message by message, and clicks the chosen item only after the windows are closed.
 * The bar's TrackMenu alternates between its own message filter and Drop, which runs a nested
 * Popup. Handlers may free menus, items or the bar at many points, so watches, shared flags and
 * free notifications are checked after them.
 */
#include "ui/Menus.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/StrUtils.h"
#include "base/SysUtils.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/ImgList.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"
#include "ui/WindowSystem.h"

namespace vcl {

namespace {

struct TKeyName {
  Word Key;
  const char16_t* Name;
};

// Key codes whose names are neither a single character nor an F-key. KeyName writes these names
// and TextToShortCut reads them back, so changing one also changes which texts are understood.
constexpr TKeyName kKeyNames[] = {
    {0x08, u"BkSp"}, {0x09, u"Tab"},   {0x0D, u"Enter"}, {0x1B, u"Esc"},  {0x20, u"Space"},
    {0x21, u"PgUp"}, {0x22, u"PgDn"},  {0x23, u"End"},   {0x24, u"Home"}, {0x25, u"Left"},
    {0x26, u"Up"},   {0x27, u"Right"}, {0x28, u"Down"},  {0x2D, u"Ins"},  {0x2E, u"Del"},
};

constexpr const char16_t* kShift = u"Shift+";
constexpr const char16_t* kCtrl = u"Ctrl+";
constexpr const char16_t* kAlt = u"Alt+";

String KeyName(Word AKey) {
  // The codes of letters and digits equal their characters, so 0x41 gives "A" without a table
  // entry.
  if ((AKey >= u'A' && AKey <= u'Z') || (AKey >= u'0' && AKey <= u'9')) return String(1, static_cast<Char>(AKey));
  // F1 to F24: for example 0x74 - 0x70 + 1 = 5 gives "F5", and the last code, 0x87, gives "F24".
  if (AKey >= 0x70 && AKey <= 0x87) return u"F" + IntToStr(static_cast<Integer>(AKey - 0x70 + 1));
  for (const TKeyName& k : kKeyNames)
    if (k.Key == AKey) return k.Name;
  // An empty name marks a key that cannot be shown as text; ShortCutToText and TextToShortCut both
  // test for it.
  return {};
}

}  // namespace

TShortCut ShortCut(Word AKey, Word AShift) {
  // The key must fit in the low byte, since ShortCutToText takes only that byte for the key; 0
  // stands for no shortcut.
  if (AKey & 0xFF00) return 0;
  TShortCut result = AKey;
  if (AShift & ssShift) result |= scShift;
  if (AShift & ssCtrl) result |= scCtrl;
  if (AShift & ssAlt) result |= scAlt;
  return result;
}

String ShortCutToText(TShortCut AShortCut) {
  const String name = KeyName(static_cast<Word>(AShortCut & 0xFF));
  // Without a key name the modifiers alone are not shown, so the result is empty rather than
  // something like "Ctrl+".
  if (name.empty()) return {};
  String result;
  if (AShortCut & scShift) result += kShift;
  if (AShortCut & scCtrl) result += kCtrl;
  if (AShortCut & scAlt) result += kAlt;
  return result + name;
}

// Strips modifier prefixes in whatever order they come, then looks for a key whose name equals the
// rest, ignoring case. "ctrl+shift+f5" loses 5 and then 6 characters, and "f5" matches key 0x74.
// Text that names no known key gives 0.
TShortCut TextToShortCut(StringView AText) {
  TShortCut shift = 0;
  for (;;) {
    if (StartsText(kShift, AText)) {
      shift |= scShift;
      // The count is the length of the prefix "Shift+"; the two branches below do the same with 5
      // and 4. Each must be kept in step with its constant.
      AText.remove_prefix(6);
    } else if (StartsText(kCtrl, AText)) {
      shift |= scCtrl;
      AText.remove_prefix(5);
    } else if (StartsText(kAlt, AText)) {
      shift |= scAlt;
      AText.remove_prefix(4);
    } else {
      break;
    }
  }
  // Only modifiers, or nothing at all, is not a shortcut.
  if (AText.empty()) return 0;
  // Asks KeyName for each code instead of keeping a reverse table, so both directions agree. Codes
  // without a name are skipped.
  for (Word key = 0x08; key <= 0xFF; ++key) {
    const String name = KeyName(key);
    if (!name.empty() && SameText(name, AText)) return static_cast<TShortCut>(key | shift);
  }
  return 0;
}

// ---- TMenuActionLink

namespace {
TCustomAction* AsCustom(TBasicAction* A) { return dynamic_cast<TCustomAction*>(A); }
}  // namespace

// An item's property counts as linked while it still equals the action's value. One that was set
// differently on the item is left alone by the setters below. The base check comes first, so the
// action is only read once that has passed; the other checks follow the same pattern.
bool TMenuActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && FClient->Caption() == AsCustom(Action())->Caption();
}
bool TMenuActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && FClient->Checked() == AsCustom(Action())->Checked();
}
bool TMenuActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && FClient->Enabled() == AsCustom(Action())->Enabled();
}
bool TMenuActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && FClient->Hint() == AsCustom(Action())->Hint();
}
bool TMenuActionLink::IsShortCutLinked() {
  return TActionLink::IsShortCutLinked() && FClient->ShortCut() == AsCustom(Action())->ShortCut();
}
bool TMenuActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && FClient->Visible() == AsCustom(Action())->Visible();
}
// Does not ask the base class, so the test for an action has to stand here, before its OnExecute
// is read.
bool TMenuActionLink::IsOnExecuteLinked() { return Action() && FClient->OnClick == Action()->OnExecute; }
void TMenuActionLink::SetCaption(const String& AValue) {
  if (IsCaptionLinked()) FClient->SetCaption(AValue);
}
void TMenuActionLink::SetChecked(bool AValue) {
  if (IsCheckedLinked()) FClient->SetChecked(AValue);
}
void TMenuActionLink::SetEnabled(bool AValue) {
  if (IsEnabledLinked()) FClient->SetEnabled(AValue);
}
void TMenuActionLink::SetHint(const String& AValue) {
  if (IsHintLinked()) FClient->SetHint(AValue);
}
void TMenuActionLink::SetShortCut(TShortCut AValue) {
  if (IsShortCutLinked()) FClient->SetShortCut(AValue);
}
void TMenuActionLink::SetVisible(bool AValue) {
  if (IsVisibleLinked()) FClient->SetVisible(AValue);
}
void TMenuActionLink::SetOnExecute(const TNotifyEvent& AValue) {
  if (IsOnExecuteLinked()) FClient->OnClick = AValue;
}

// ---- TMenuItem

TMenuItem::~TMenuItem() {
  // Leaves the parent first, while this item is still intact, so the parent's list holds no dead
  // pointer and an open menu showing the item can end.
  if (FParent) FParent->Remove(this);
  while (!FItems.empty()) {
    TMenuItem* child = FItems.back();
    FItems.pop_back();
    // With the parent cleared, the child's own destructor does not call Remove on this
    // half-destroyed item. The child was already taken off the list, so the loop moves on.
    child->FParent = nullptr;
    child->Free();
  }
  FActionLink.reset();
}

namespace {
/// Stores AValue into AField and reports a look change of AItem when it differs.
template <class T, class V>
bool Assign(T& AField, V&& AValue) {
  // The result tells the caller whether anything changed; the setters call Changed only then, so
  // setting the same value again triggers no repaint or event.
  if (AField == AValue) return false;
  AField = std::forward<V>(AValue);
  return true;
}
}  // namespace

void TMenuItem::SetCaption(StringView AValue) {
  if (FCaption == AValue) return;
  FCaption = String(AValue);
  Changed(false);
}
void TMenuItem::SetChecked(bool AValue) {
  if (Assign(FChecked, AValue)) Changed(false);
}
void TMenuItem::SetEnabled(bool AValue) {
  if (Assign(FEnabled, AValue)) Changed(false);
}
void TMenuItem::SetVisible(bool AValue) {
  // Visibility alters which entries exist, so it is reported as a rebuild, as are breaks,
  // insertions, removals and moves. Other properties are reported as a change of look only.
  if (Assign(FVisible, AValue)) Changed(true);
}
void TMenuItem::SetHint(StringView AValue) {
  if (FHint == AValue) return;
  FHint = String(AValue);
  Changed(false);
}
void TMenuItem::SetShortCut(TShortCut AValue) {
  if (Assign(FShortCut, AValue)) Changed(false);
}
void TMenuItem::SetGroupIndex(Integer AValue) {
  if (Assign(FGroupIndex, AValue)) Changed(false);
}
void TMenuItem::SetRadioItem(bool AValue) {
  if (Assign(FRadioItem, AValue)) Changed(false);
}
void TMenuItem::SetBreak(TMenuBreak AValue) {
  if (Assign(FBreak, AValue)) Changed(true);
}
void TMenuItem::SetDefault(bool AValue) {
  if (!Assign(FDefault, AValue)) return;
  // One default entry per level.
  if (AValue && FParent)
    for (TMenuItem* sibling : FParent->FItems)
      if (sibling != this && sibling->FDefault) {
        // Written straight to the field and reported for the sibling itself. SetDefault(false)
        // would come to the same, as it only searches the siblings when switching on.
        sibling->FDefault = false;
        sibling->Changed(false);
      }
  Changed(false);
}
void TMenuItem::SetImageIndex(Integer AValue) {
  if (Assign(FImageIndex, AValue)) Changed(false);
}

TMenu* TMenuItem::GetParentMenu() const noexcept {
  // Only a menu's root item has FMenu set, so the search climbs to the top. An item in a tree that
  // belongs to no menu gives null.
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  return root->FMenu;
}

void TMenuItem::SetSubMenuImages(TCustomImageList* AValue) {
  if (FSubMenuImages == AValue) return;
  // The free notification lets Notification clear the pointer when the list is destroyed, so it
  // has to move from the old list to the new one together with the field.
  if (FSubMenuImages) FSubMenuImages->RemoveFreeNotification(this);
  FSubMenuImages = AValue;
  if (AValue) AValue->FreeNotification(this);
  Changed(false);
}

TCustomImageList* TMenuItem::GetImageList() const noexcept {
  // Starts at the parent because SubMenuImages serve an item's children, not the item itself. The
  // nearest ancestor with a list wins, and the menu's own Images come last.
  for (const TMenuItem* p = FParent; p; p = p->FParent)
    if (p->FSubMenuImages) return p->FSubMenuImages;
  const TMenu* menu = GetParentMenu();
  return menu ? menu->Images() : nullptr;
}

void TMenuItem::Changed(bool ARebuild) {
  // A menu that is being destroyed is no longer told. A detached item has no menu, so its changes
  // go nowhere.
  if (TMenu* menu = GetParentMenu(); menu && !(menu->ComponentState() & csDestroying)) menu->MenuChanged(this, ARebuild);
}

TMenuItem* TMenuItem::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FItems[static_cast<size_t>(AIndex)];
}

void TMenuItem::Add(TMenuItem* AItem) { Insert(Count(), AItem); }

void TMenuItem::Insert(Integer AIndex, TMenuItem* AItem) {
  // A null item is ignored. Otherwise this item takes the new one over: it is freed with its
  // parent unless it is removed first.
  if (!AItem) return;
  // Walks from here up to the root, so neither this item nor one of its ancestors can become its
  // own descendant. Such a cycle would make GetParentMenu climb forever.
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == AItem) throw EInvalidOperation(u"Menu inserted twice");
  if (AItem->FParent) AItem->FParent->Remove(AItem);
  // Clamped only after the removal above, which may have shortened this very list. With three
  // children, moving the first to index 3 leaves two, so the index becomes 2 and the item ends up
  // last.
  AIndex = std::clamp<Integer>(AIndex, 0, Count());
  FItems.insert(FItems.begin() + AIndex, AItem);
  AItem->FParent = this;
  Changed(true);
}

void TMenuItem::Remove(TMenuItem* AItem) {
  // An item that is not a child here changes nothing and raises no event.
  if (!EraseLast(FItems, AItem)) return;
  // Cleared before Changed runs, because CheckShownEntries recognises a removed entry by its
  // parent no longer matching. The item itself is not freed; the caller holds it from here on.
  AItem->FParent = nullptr;
  Changed(true);
}

void TMenuItem::Clear() {
  while (!FItems.empty()) FItems.back()->Free();
}

Integer TMenuItem::IndexOf(const TMenuItem* AItem) const {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

Integer TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(Integer AValue) {
  if (!FParent) return;
  std::vector<TMenuItem*>& siblings = FParent->FItems;
  const Integer from = FParent->IndexOf(this);
  // The target is the position after the move. With A B C D, moving A to 2 first leaves B C D and
  // then gives B C A D. A value outside the list goes to the nearest end.
  const Integer to = std::clamp<Integer>(AValue, 0, static_cast<Integer>(siblings.size()) - 1);
  if (from == to) return;
  siblings.erase(siblings.begin() + from);
  siblings.insert(siblings.begin() + to, this);
  FParent->Changed(true);
}

namespace {
/// ACaption without its "&" marks ("&&" stays one "&").
String WithoutHotkey(StringView ACaption) {
  String out;
  for (size_t i = 0; i < ACaption.size(); ++i) {
    // Skipping the mark and then copying whatever follows handles both cases: "&Save" gives "Save"
    // and "A && B" gives "A & B". A mark at the very end has nothing after it and is kept.
    if (ACaption[i] == u'&' && i + 1 < ACaption.size()) ++i;
    out += ACaption[i];
  }
  return out;
}
}  // namespace

TMenuItem* TMenuItem::Find(StringView ACaption) const {
  // Compares captions without marks and without regard to case, so "E&xit" is found as "exit".
  // Only direct children are searched, unlike FindByName, which goes down the whole tree.
  const String wanted = WithoutHotkey(ACaption);
  for (TMenuItem* item : FItems)
    if (SameText(WithoutHotkey(item->FCaption), wanted)) return item;
  return nullptr;
}

// Connects the item to an action or, with null, cuts it loose. Cutting the link leaves the values
// already copied from the action on the item.
void TMenuItem::SetAction(TBasicAction* AValue) {
  if (!AValue) {
    if (FActionLink && FActionLink->Action()) FActionLink->Action()->RemoveFreeNotification(this);
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink = std::make_unique<TMenuActionLink>(this);
  // The notification on the old action has to be withdrawn here, while the link still leads to it.
  if (FActionLink->Action() && FActionLink->Action() != AValue) FActionLink->Action()->RemoveFreeNotification(this);
  FActionLink->SetAction(AValue);
  FActionLink->OnChange = TNotifyEvent(this, &TMenuItem::DoActionChange);
  // With CheckDefaults false the action's caption, state, shortcut and OnExecute replace what the
  // item had, if it is a TCustomAction. Other kinds of action copy nothing but are still executed
  // through the link.
  ActionChange(AValue, false);
  AValue->FreeNotification(this);
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  TBasicAction* action = Action();
  // An item with an AutoCheck action leaves the toggling to the action's execution.
  auto* custom = dynamic_cast<TCustomAction*>(action);
  // The toggle comes before the handlers, so they see the new Checked state.
  if (FAutoCheck && !(custom && custom->AutoCheck())) SetChecked(!FChecked);
  // A handler of the item's own takes precedence over the action. When OnClick is merely the
  // action's OnExecute, as ActionChange copied it, the click goes through the link so that the
  // action itself is executed. An item without an action just calls OnClick. Nothing of the item
  // is touched after the call, because the handler may free it.
  if (OnClick && action && !(OnClick == action->OnExecute))
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The action or image list is about to go, so the references to it are dropped here. Later
  // clicks and lookups then see null.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
  if (Operation == opRemove && AComponent == FSubMenuImages) FSubMenuImages = nullptr;
}

// Copies the action's values to the item. With CheckDefaults true, only properties still at their
// default are filled: an item with its own caption keeps it, one with an empty caption takes the
// action's.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  if (!CheckDefaults || FCaption.empty()) SetCaption(a->Caption());
  if (!CheckDefaults || !FChecked) SetChecked(a->Checked());
  if (!CheckDefaults || FEnabled) SetEnabled(a->Enabled());
  if (!CheckDefaults || FHint.empty()) SetHint(a->Hint());
  if (!CheckDefaults || FShortCut == 0) SetShortCut(a->ShortCut());
  if (!CheckDefaults || FVisible) SetVisible(a->Visible());
  if (!CheckDefaults || !OnClick) OnClick = a->OnExecute;
}

void TMenuItem::DoActionChange(TObject* Sender) {
  // A notice from an action that is not the current one is ignored.
  if (FActionLink && Sender == FActionLink->Action()) ActionChange(Sender, false);
}

// ---- TPopupMenuWindow

/// One open level of a popup menu: a bordered top-level window that never takes the focus or the
/// activation and paints its entries through the menu.
class TPopupMenuWindow : public TCustomControl {
  VCL_CLASS(TPopupMenuWindow, TCustomControl)
 public:
  // Has no owner, so whoever removes its level frees it: CloseAbove or the menu's destructor. It
  // starts hidden because Open still has to measure the entries with its font before placing it.
  // ALevel stays right for the window's life, since levels are only added and removed at the end.
  TPopupMenuWindow(TPopupMenu* AMenu, Integer ALevel) : TCustomControl(nullptr), FMenu(AMenu), FLevel(ALevel) {
    SetVisible(false);
    SetName(u"PopupMenuLevel" + IntToStr(ALevel));
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    // The menu paints its own frame, the same on every window system.
    Params.Style = WS_POPUP;
    Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  }
  void WndProc(TMessage& Message) override {
    // Swallowed so that the focus stays with the control that had it when the menu opened; the
    // loop reads the keys from the queue itself.
    if (Message.Msg == WM_SETFOCUS) return;
    if (Message.Msg == WM_MOUSEACTIVATE) {
      Message.Result = 3;  // no activation
      return;
    }
    TCustomControl::WndProc(Message);
  }
  void Paint() override { FMenu->PaintLevel(FLevel, *Canvas()); }

 private:
  TPopupMenu* FMenu;
  Integer FLevel;
};

// ---- TPopupMenu

String StripAmpersands(StringView ACaption, Integer& AAccel) {
  // Works like WithoutHotkey, but also reports where the underlined letter lands in the result.
  // "Save && E&xit" gives "Save & Exit" with AAccel 8; without a marked letter AAccel is -1.
  String out;
  AAccel = -1;
  for (size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == u'&' && i + 1 < ACaption.size()) {
      ++i;
      // Only the first marked letter counts, and "&&" is not a mark. The position is taken before
      // the letter is appended, so it is that letter's index in the stripped text.
      if (ACaption[i] != u'&' && AAccel < 0) AAccel = static_cast<Integer>(out.size());
    }
    out += ACaption[i];
  }
  return out;
}

namespace {

Char UpperChar(Char C) {
  // Uppercases through the string function so that letters outside ASCII match too. Only the first
  // character of the result is used.
  const String s = AnsiUpperCase(String(1, C));
  return s.empty() ? C : s[0];
}

constexpr Integer kBorder = TPopupMenu::kFrameWidth;
// Open uses these widths to size the window and PaintLevel uses the arrow column to place the
// shortcut text, so both must read the same constants.
constexpr Integer kShortCutGap = 24;
constexpr Integer kArrowColumn = 18;
constexpr Integer kSubMenuOverlap = 3;
constexpr Integer kEntryImageMargin = 2;    // above and below an entry's own image
constexpr Integer kGlyphColumnPadding = 3;  // either side of the images in the glyph column

}  // namespace

// State of one run of the menu loop. It lives outside the menu behind a shared pointer: Popup
// keeps its own reference, so it can still read Done and Menu after a handler has freed the menu.
struct TPopupMenu::TLoop {
  struct TEntry {
    TMenuItem* Item;
    // In client coordinates of the level's window; HitTest and OpenSelected convert to and from
    // the screen.
    TRect R;
  };
  struct TLevel {
    TMenuItem* Parent = nullptr;
    TMenuItem* ParentsParent = nullptr;  ///< Parent's own parent as the level opened
    TPopupMenuWindow* Window = nullptr;
    Integer CaptionLeft = TPopupMenu::kCheckColumn;  ///< the captions' start in an entry
    std::vector<TEntry> Entries;
    // Index into Entries, which is not the index in the parent item, as hidden items and surplus
    // lines are left out; -1 means nothing is selected.
    Integer Selected = -1;
  };
  std::vector<TLevel> Levels;
  bool Done = false;
  TPopupMenu::TLoopEnd End = TPopupMenu::leOther;
  TMenuItem* Chosen = nullptr;
  TPopupMenu* Menu = nullptr;  ///< null once the menu was freed inside its own loop
};

TMenuItem* TMenuItem::FindByName(StringView AName) const {
  // Depth-first: a child's own name is tried before its descendants, and those before the next
  // sibling.
  for (TMenuItem* item : FItems) {
    if (SameText(item->Name(), AName)) return item;
    if (TMenuItem* found = item->FindByName(AName)) return found;
  }
  return nullptr;
}

// ---- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
  // Cuts the root off first, so the items being freed find no menu to report to while the menu is
  // going away.
  FItems->FMenu = nullptr;
  FItems->Free();
}

void TMenu::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (AValue) AValue->FreeNotification(this);
  MenuChanged(nullptr, false);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TMenu::MenuChanged(TMenuItem* ASource, bool ARebuild) {
  // The derived menus call this first and then refresh what they show, so the event fires before
  // the open levels or the bar are updated.
  if (OnChange) OnChange(this, ASource, ARebuild);
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
  if (FLoop) {
    // Freed by a handler inside its own loop: the loop ends without touching the menu again.
    FLoop->Done = true;
    // Tells the Popup call still on the stack that the menu is gone. Its exit code then returns at
    // once, without closing levels or reading the chosen item.
    FLoop->Menu = nullptr;
    FLoop->Chosen = nullptr;
    // The capture is only given back if the first window still holds it, so one taken over by
    // another window stays in place.
    if (!FLoop->Levels.empty() && FLoop->Levels[0].Window->HandleAllocated() &&
        GetCapture() == FLoop->Levels[0].Window->Handle())
      ReleaseCapture();
    // The windows have no owner and paint through this menu, so they must go now; Popup will not
    // free them once Menu is null.
    for (auto& level : FLoop->Levels) level.Window->Free();
    FLoop->Levels.clear();
    FLoop.reset();
  }
}

void TPopupMenu::SetPopupComponent(TComponent* AValue) {
  if (FPopupComponent == AValue) return;
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
  // An item freed between the end of the loop and its click is forgotten here, so Popup finds null
  // and clicks nothing.
  if (Operation == opRemove && AComponent == FPendingClick) FPendingClick = nullptr;
}

void TPopupMenu::MenuChanged(TMenuItem* ASource, bool ARebuild) {
  TMenu::MenuChanged(ASource, ARebuild);
  // Only a structural change can remove an entry that is on show, so changes of look skip the
  // check.
  if (ARebuild) CheckShownEntries();
}

// Ends an open menu when an item it shows has left its place in the tree. New items alone do not
// end it, nor do they appear in the levels already open.
void TPopupMenu::CheckShownEntries() noexcept {
  if (!FLoop) return;
  // A removed item has no parent any more; it is still there (freeing one removes it first).
  const bool gone = std::ranges::any_of(FLoop->Levels, [](const TLoop::TLevel& ALevel) {
    // Compares today's parents with those noted when the level opened. The first half catches a
    // sub-menu whose opening item was moved or removed, the second an entry that was.
    return (ALevel.Parent && ALevel.Parent->Parent() != ALevel.ParentsParent) ||
           std::ranges::any_of(ALevel.Entries, [&](const TLoop::TEntry& AEntry) { return AEntry.Item->Parent() != ALevel.Parent; });
  });
  if (!gone) return;
  for (TLoop::TLevel& level : FLoop->Levels) {
    // Drops the item pointers but keeps the windows in Levels. They paint as empty frames until
    // Popup's exit code closes them in the usual way.
    level.Entries.clear();
    level.Selected = -1;
    level.Parent = level.ParentsParent = nullptr;
    if (level.Window) level.Window->Invalidate();
  }
  FLoop->Chosen = nullptr;
  FLoop->End = leOther;
  FLoop->Done = true;
}

void TPopupMenu::DoPopup(TObject* Sender) {
  // Popup calls this before it looks at the items, so the handler can still fill or change the
  // menu.
  if (OnPopup) OnPopup(Sender);
}
// Hook for filling a sub-menu just before its level is built. An override may even free the menu;
// Open checks for that afterwards.
void TPopupMenu::SubMenuOpening(TMenuItem*) {}
String TPopupMenu::EntryCaption(TMenuItem* AItem) { return AItem->Caption(); }
bool TPopupMenu::EntryIsRadio(TMenuItem* AItem) { return AItem->RadioItem(); }
Integer TPopupMenu::SubMenuOverlap(bool) { return kSubMenuOverlap; }

// Hook that runs after the windows are closed but before the chosen item is clicked; an override
// can take that click over with TakePendingClick.
void TPopupMenu::MenuLoopEnded() {}

void TPopupMenu::NothingToShow() {}

// The item whose children form the first level. The bar's drop-down returns an entry of the main
// menu here instead of its own root.
TMenuItem* TPopupMenu::ShownItems() { return Items(); }

// A press outside every menu window cancels the menu.
bool TPopupMenu::MouseOutside(TPoint, bool APress) { return APress; }

void TPopupMenu::CloseMenu() noexcept {
  // Only raises the flag; the windows close once the loop in Popup tests it again, after the
  // current message.
  if (FLoop) FLoop->Done = true;
}

// The accessors below check their level against this count, so they can also be called while no
// menu is open and then give null, -1 or an empty rectangle.
Integer TPopupMenu::OpenLevels() const noexcept { return FLoop ? static_cast<Integer>(FLoop->Levels.size()) : 0; }

TWinControl* TPopupMenu::LevelWindow(Integer ALevel) const noexcept {
  return ALevel >= 0 && ALevel < OpenLevels() ? FLoop->Levels[static_cast<size_t>(ALevel)].Window : nullptr;
}

Integer TPopupMenu::SelectedIndex(Integer ALevel) const noexcept {
  return ALevel >= 0 && ALevel < OpenLevels() ? FLoop->Levels[static_cast<size_t>(ALevel)].Selected : -1;
}

TMenuItem* TPopupMenu::EntryItem(Integer ALevel, Integer AIndex) const noexcept {
  if (ALevel < 0 || ALevel >= OpenLevels()) return nullptr;
  const auto& e = FLoop->Levels[static_cast<size_t>(ALevel)].Entries;
  return AIndex >= 0 && AIndex < static_cast<Integer>(e.size()) ? e[static_cast<size_t>(AIndex)].Item : nullptr;
}

TRect TPopupMenu::EntryRect(Integer ALevel, Integer AIndex) const noexcept {
  if (ALevel < 0 || ALevel >= OpenLevels()) return {};
  const auto& e = FLoop->Levels[static_cast<size_t>(ALevel)].Entries;
  return AIndex >= 0 && AIndex < static_cast<Integer>(e.size()) ? e[static_cast<size_t>(AIndex)].R : TRect{};
}

namespace {

bool HasVisibleChild(const TMenuItem* AItem) {
  // Decides whether an entry opens a sub-menu. One whose children are all hidden behaves like a
  // plain entry and can be chosen.
  for (Integer i = 0; i < AItem->Count(); ++i)
    if (AItem->Items(i)->Visible()) return true;
  return false;
}

bool Selectable(const TMenuItem* AItem) { return !AItem->IsLine() && AItem->Enabled(); }

}  // namespace

// The menu loop's steps. They live in a helper with access to the menu, so the header shows only
// the loop's state.
class TPopupMenuLoop {
 public:
  using TLoop = TPopupMenu::TLoop;

  // Binds to the loop state rather than reaching it through the menu each time. Popup's own
  // reference keeps that state alive, so FL may be read after the menu is freed, while FM may not;
  // FL.Menu tells which case holds.
  explicit TPopupMenuLoop(TPopupMenu* AMenu) : FM(AMenu), FL(*AMenu->FLoop) {}

  /// Opens a level for AParent's visible children beside AAnchor (screen rectangle of the entry
  /// that opens it; for the first level an empty rectangle at the popup point).
  bool Open(TMenuItem* AParent, const TRect& AAnchor, bool AFirstLevel) {
    if (!AFirstLevel) {
      // The filling click may also build the menu anew: the item it fills, or entries of the
      // levels already open, may go with the old items. The menu then ends as cancelled, without
      // touching them again.
      std::vector<std::unique_ptr<TComponentWatch<TMenuItem>>> shown;
      // The opening item and all entries on show are watched one by one, since the hook below may
      // free some of them and leave the others.
      shown.push_back(std::make_unique<TComponentWatch<TMenuItem>>(AParent));
      for (const auto& l : FL.Levels)
        for (const auto& e : l.Entries) shown.push_back(std::make_unique<TComponentWatch<TMenuItem>>(e.Item));
      FM->SubMenuOpening(AParent);
      if (!FL.Menu) return false;  // the click freed the menu, its items and its loop's windows
      if (std::ranges::any_of(shown, [](const auto& AWatch) { return !*AWatch; })) {
        // Ends the whole loop instead of just refusing the sub-menu, because the open levels may
        // hold pointers to freed items.
        EndWith(TPopupMenu::leOther);
        return false;
      }
    }
    // Filled as a local and added to Levels only when the window is measured and placed, so a
    // return before that leaves the open levels as they were.
    TLoop::TLevel level;
    level.Parent = AParent;
    level.ParentsParent = AParent->Parent();
    // Lines that separate nothing are not shown: none before the first entry, none after the
    // last, one of several in a row.
    for (Integer i = 0; i < AParent->Count(); ++i) {
      TMenuItem* item = AParent->Items(i);
      if (!item->Visible()) continue;
      // With line, A, line, line, B, line as children, the first line is dropped as nothing
      // precedes it and the fourth item as a repeat; the last line is removed after the loop. What
      // remains is A, line, B.
      if (item->IsLine() && (level.Entries.empty() || level.Entries.back().Item->IsLine())) continue;
      level.Entries.push_back({item, {}});
    }
    while (!level.Entries.empty() && level.Entries.back().Item->IsLine()) level.Entries.pop_back();
    // Nothing to show, for instance when only lines were visible. No window has been created yet,
    // so there is nothing to undo.
    if (level.Entries.empty()) return false;
    // The new level's index equals the present number of levels, as the level is pushed at the
    // end.
    auto* window = new TPopupMenuWindow(FM, static_cast<Integer>(FL.Levels.size()));
    level.Window = window;
    TCanvas* canvas = window->Canvas();
    canvas->Font()->Assign(*window->Font());
    Integer captionW = 0, shortcutW = 0;
    const Byte plain = canvas->Font()->Style();
    for (auto& e : level.Entries) {
      Integer accel = -1;
      // The default entry shows in bold: measured so.
      canvas->Font()->SetStyle(e.Item->Default() ? static_cast<Byte>(plain | fsBold) : plain);
      // Measured without the marks, since they are not drawn. The caption comes from EntryCaption
      // here, in PaintLevel and in Accelerator, so an override affects all three alike.
      captionW = std::max(captionW, canvas->TextWidth(StripAmpersands(FM->EntryCaption(e.Item), accel)));
      // Measured in the entry's own style, because the shortcut of a default entry is painted in
      // bold as well.
      if (e.Item->ShortCut()) shortcutW = std::max(shortcutW, canvas->TextWidth(ShortCutToText(e.Item->ShortCut())));
    }
    canvas->Font()->SetStyle(plain);
    level.CaptionLeft = FM->GlyphColumnWidth(AParent);
    // One width for every column. With captions starting at 20, the widest caption 80 and the
    // widest shortcut 40, this is 20 + 80 + 24 + 40 + 18 = 182 plus the extra width; without
    // shortcuts the gap goes too, leaving 118.
    const Integer innerW = level.CaptionLeft + captionW + (shortcutW ? kShortCutGap + shortcutW : 0) +
                           kArrowColumn + FM->EntryExtraWidth();
    // Placed and broken into columns on the work area of the monitor that holds the popup point
    // (the opening entry's corner for a sub-menu). Entries one under the other; one that would
    // pass the work area's height starts a new column (so the menu fits between the task bars as
    // well).
    const TRect work = Screen()->MonitorFromPoint(AAnchor.TopLeft()).WorkareaRect;
    const Integer screenH = work.Height();
    Integer x = kBorder, y = kBorder, bottom = kBorder;
    for (auto& e : level.Entries) {
      const Integer h = e.Item->IsLine() ? TPopupMenu::kSeparatorHeight : FM->EntryHeight(e.Item);
      // The first test keeps an entry taller than the work area in its column instead of leaving
      // an empty one before it. With a border of 3, entries 20 high and a height of 600, the 29th
      // starts at 563 and fits; the next, at 583, would need 606 and opens a new column.
      if (y > kBorder && y + h + kBorder > screenH) {
        x += innerW;
        y = kBorder;
      }
      e.R = {x, y, x + innerW, y + h};
      y += h;
      // The last column may be shorter than the others, so the window's height comes from the
      // lowest entry of all.
      bottom = std::max(bottom, y);
    }
    // The frame is painted inside the client area: kBorder is the frame with its padding.
    const Integer w = x + innerW + kBorder, h = bottom + kBorder;
    Integer left, top;
    if (AFirstLevel) {
      left = AAnchor.Left;
      top = AAnchor.Top;
      // Flipping puts the window on the other side of the popup point, so its right or bottom edge
      // touches the point.
      if (left + w > work.Right) left -= w;  // flip left
      if (top + h > work.Bottom) top -= h;   // flip up
    } else {
      // The anchor reaches to the outer edge of the opening entry's border, so this lets the
      // windows overlap slightly. Raising the top by the border brings the first entry level with
      // the one that opened it.
      left = AAnchor.Right - FM->SubMenuOverlap(false);
      top = AAnchor.Top - kBorder;
      // A sub-menu without room on the right goes to the left of its parent; one that is too tall
      // is pushed up rather than flipped.
      if (left + w > work.Right) left = AAnchor.Left - w + FM->SubMenuOverlap(true);
      if (top + h > work.Bottom) top = work.Bottom - h;
    }
    // The outer max wins when the window is larger than the work area: with an area from 0 to 1000
    // and a width of 1200, min gives -200 and max brings it back to 0, so the left edge stays
    // visible.
    left = std::max(work.Left, std::min(left, work.Right - w));
    top = std::max(work.Top, std::min(top, work.Bottom - h));
    // Added before the window is shown, because painting looks the level up by its index. Adding
    // may move the vector's contents, so references to levels taken before this call no longer
    // hold.
    FL.Levels.push_back(std::move(level));
    window->SetBounds(left, top, w, h);
    window->SetVisible(true);
    ShowWindow(window->Handle(), true);
    return true;
  }

  /// Closes the levels above ALevel.
  void CloseAbove(Integer ALevel) {
    // Passing -1 closes every level, which is how Popup cleans up.
    while (static_cast<Integer>(FL.Levels.size()) > ALevel + 1) {
      TPopupMenuWindow* w = FL.Levels.back().Window;
      // Taken off the list before the window is freed, so the accessors and the painting cannot
      // reach a window that is going away.
      FL.Levels.pop_back();
      if (w) w->Free();
    }
  }

  void Select(Integer ALevel, Integer AIndex) {
    auto& level = FL.Levels[static_cast<size_t>(ALevel)];
    // Mouse moves call this for each message; the test avoids a repaint while the pointer stays on
    // the same entry.
    if (level.Selected == AIndex) return;
    level.Selected = AIndex;
    level.Window->Invalidate();
  }

  /// The next selectable entry after (ADir 1) or before (ADir -1) the selection, round the end.
  void Step(Integer ADir) {
    auto& level = FL.Levels.back();
    const Integer n = static_cast<Integer>(level.Entries.size());
    Integer i = level.Selected;
    // At most one full round, so a level with nothing selectable leaves the selection unchanged
    // instead of looping forever.
    for (Integer k = 0; k < n; ++k) {
      // Without a selection it starts at the first entry going down and at the last going up.
      // Adding n keeps the sum from going negative: with five entries, up from 0 gives (0 - 1 + 5)
      // % 5 = 4, and down from 4 gives 0.
      i = i < 0 ? (ADir > 0 ? 0 : n - 1) : (i + ADir + n) % n;
      if (Selectable(level.Entries[static_cast<size_t>(i)].Item)) {
        Select(static_cast<Integer>(FL.Levels.size()) - 1, i);
        return;
      }
    }
  }

  /// Opens the sub-menu of the selected entry of ALevel; with ASelectFirst its first entry is selected.
  bool OpenSelected(Integer ALevel, bool ASelectFirst) {
    auto& level = FL.Levels[static_cast<size_t>(ALevel)];
    if (level.Selected < 0) return false;
    const auto& e = level.Entries[static_cast<size_t>(level.Selected)];
    if (!e.Item->Enabled() || !HasVisibleChild(e.Item)) return false;
    // Closes any deeper levels first, so the new one becomes the direct successor of ALevel.
    // Removing at the end leaves the references to this level valid.
    CloseAbove(ALevel);
    const TPoint tl = level.Window->ClientToScreen({e.R.Left, e.R.Top});
    const TPoint br = level.Window->ClientToScreen({e.R.Right, e.R.Bottom});
    // Copied out because Open may run handlers and add to Levels, after which neither the level
    // nor the entry reference can be used.
    TMenuItem* item = e.Item;
    // The anchor is the entry's rectangle on the screen, widened by the border on both sides so
    // that Open can place the sub-menu against the outer edge on either side.
    if (!Open(item, {tl.X - kBorder, tl.Y, br.X + kBorder, br.Y}, false)) return false;
    // Acts on the deepest level, which is now the one just opened.
    if (ASelectFirst) Step(1);
    return true;
  }

  /// Chooses the selected entry of the deepest level: opens its sub-menu or ends the loop with it.
  void Choose(Integer ALevel) {
    auto& level = FL.Levels[static_cast<size_t>(ALevel)];
    if (level.Selected < 0) return;
    TMenuItem* item = level.Entries[static_cast<size_t>(level.Selected)].Item;
    if (!Selectable(item)) return;
    if (HasVisibleChild(item)) {
      OpenSelected(ALevel, true);
      return;
    }
    // Only recorded here; Popup clicks the item after the windows are closed.
    FL.Chosen = item;
    FL.End = TPopupMenu::leChosen;
    FL.Done = true;
  }

  /// Ends the loop without a choice, for AEnd.
  void EndWith(TPopupMenu::TLoopEnd AEnd) {
    FL.End = AEnd;
    FL.Done = true;
  }

  void Key(Word AKey) {
    const Integer deepest = static_cast<Integer>(FL.Levels.size()) - 1;
    switch (AKey) {
      case VK_DOWN: Step(1); break;
      case VK_UP: Step(-1); break;
      case VK_RETURN:
      case VK_SPACE: Choose(deepest); break;
      case VK_ESCAPE:
        // Escape goes back one level at a time and ends the menu only from the first.
        if (deepest == 0) EndWith(TPopupMenu::leEscape);
        else CloseAbove(deepest - 1);
        break;
      case VK_LEFT:
        // In a menu with several columns the arrow moves between them first. Only from the
        // leftmost does it close the sub-menu or, in a bar's drop-down, pass on to the
        // neighbouring entry.
        if (Column(-1)) break;
        if (deepest > 0) CloseAbove(deepest - 1);
        else if (FM->EndsSideways()) EndWith(TPopupMenu::leLeft);
        break;
      case VK_RIGHT:
        // Opened, or its filling click freed the menu or the items shown.
        if (OpenSelected(deepest, true) || !FL.Menu || FL.Done) break;
        if (!Column(1) && FM->EndsSideways()) EndWith(TPopupMenu::leRight);
        break;
      default: break;
    }
  }

  /// Moves the selection of the deepest level to the selectable entry of the next column left
  /// (ADir -1) or right (1) at the selected entry's height; False when there is none.
  bool Column(Integer ADir) {
    auto& level = FL.Levels.back();
    if (level.Selected < 0) return false;
    const TRect cur = level.Entries[static_cast<size_t>(level.Selected)].R;
    // The columns touch, so a point just past the side edge lies in the next column. Its height is
    // the top of the selected entry, which picks the entry beside it even if the rows do not line
    // up.
    const TPoint probe{ADir < 0 ? cur.Left - 1 : cur.Right + 1, cur.Top};
    for (size_t i = 0; i < level.Entries.size(); ++i) {
      const TRect& r = level.Entries[i].R;
      if (r.Left <= probe.X && probe.X < r.Right && r.Top <= probe.Y && probe.Y < r.Bottom) {
        // A line or disabled entry at that spot counts as no neighbour; the search does not go on
        // to other rows.
        if (!Selectable(level.Entries[i].Item)) return false;
        Select(static_cast<Integer>(FL.Levels.size()) - 1, static_cast<Integer>(i));
        return true;
      }
    }
    return false;
  }

  /// An accelerator letter: the only entry with it is chosen; several are selected in turn.
  void Accelerator(vcl::Char C) {
    const Integer deepest = static_cast<Integer>(FL.Levels.size()) - 1;
    auto& level = FL.Levels.back();
    const vcl::Char want = UpperChar(C);
    std::vector<Integer> hits;
    for (size_t i = 0; i < level.Entries.size(); ++i) {
      TMenuItem* item = level.Entries[i].Item;
      if (!Selectable(item)) continue;
      Integer accel = -1;
      const String text = StripAmpersands(FM->EntryCaption(item), accel);
      // The hits are gathered in ascending order, which the upper_bound below relies on.
      if (accel >= 0 && UpperChar(text[static_cast<size_t>(accel)]) == want) hits.push_back(static_cast<Integer>(i));
    }
    if (hits.empty()) return;
    if (hits.size() == 1) {
      Select(deepest, hits[0]);
      Choose(deepest);
      return;
    }
    // Finds the first hit after the selection and wraps at the end. With hits at 1, 4 and 6, a
    // selection of 4 moves to 6, and 6 moves to 1; with nothing selected it starts at 1.
    auto next = std::upper_bound(hits.begin(), hits.end(), level.Selected);
    Select(deepest, next == hits.end() ? hits[0] : *next);
  }

  /// The level and entry under the screen point; level -1 when outside every menu window.
  std::pair<Integer, Integer> HitTest(TPoint AScreen) {
    // Searches from the deepest level, because a sub-menu overlaps its parent and has to win in
    // the shared strip.
    for (Integer lv = static_cast<Integer>(FL.Levels.size()) - 1; lv >= 0; --lv) {
      auto& level = FL.Levels[static_cast<size_t>(lv)];
      const TRect b = level.Window->BoundsRect();
      if (!b.Contains(AScreen)) continue;
      const TPoint p = level.Window->ScreenToClient(AScreen);
      for (size_t i = 0; i < level.Entries.size(); ++i)
        if (level.Entries[i].R.Contains(p)) return {lv, static_cast<Integer>(i)};
      // Inside the window but on its border or beside the entries; still a hit on the menu, so a
      // press there does not cancel it.
      return {lv, -1};
    }
    return {-1, -1};
  }

  void Mouse(const TMsg& AMsg) {
    // The position is relative to the window that got the message and can be negative while the
    // mouse is captured, so both halves are read as signed before conversion to the screen.
    const TPoint screen = ClientToScreen(AMsg.hwnd, {SignedLo(static_cast<NativeUInt>(AMsg.lParam)),
                                                     SignedHi(static_cast<NativeUInt>(AMsg.lParam))});
    const auto [lv, index] = HitTest(screen);
    const Cardinal m = AMsg.message;
    const bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
                       m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
    const bool release = m == WM_LBUTTONUP || m == WM_RBUTTONUP;
    if (lv < 0) {
      // Asked for moves as well as presses, since the bar's drop-down ends its loop when the
      // pointer merely reaches another entry of the bar.
      if (FM->MouseOutside(screen, press)) EndWith(TPopupMenu::leOutside);
      return;
    }
    if (m == WM_MOUSEMOVE || press) {
      if (index < 0) return;
      Select(lv, index);
      TMenuItem* item = FL.Levels[static_cast<size_t>(lv)].Entries[static_cast<size_t>(index)].Item;
      // The sub-menu of this entry is already open. It is kept, so moving within the opening entry
      // does not close and rebuild it.
      const bool opensThis = static_cast<Integer>(FL.Levels.size()) > lv + 1 && FL.Levels[static_cast<size_t>(lv) + 1].Parent == item;
      if (!opensThis) {
        CloseAbove(lv);
        // Opened without a selection, as the pointer is still on the parent entry. Nothing is
        // touched afterwards, because the filling hook may have freed the menu.
        if (Selectable(item) && HasVisibleChild(item)) OpenSelected(lv, false);
      }
      return;
    }
    if (release && index >= 0) {
      Select(lv, index);
      TMenuItem* item = FL.Levels[static_cast<size_t>(lv)].Entries[static_cast<size_t>(index)].Item;
      // A release is enough to choose; the press need not have been on the same entry. An entry
      // with a sub-menu ignores it, since moving onto it or pressing it has already opened the
      // sub-menu.
      if (Selectable(item) && !HasVisibleChild(item)) {
        FL.Chosen = item;
        FL.End = TPopupMenu::leChosen;
        FL.Done = true;
      }
    }
  }

  /// The loop's own handling of a queued message; False: dispatch it as usual.
  bool Filter(const TMsg& AMsg) {
    const Cardinal m = AMsg.message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      Key(static_cast<Word>(AMsg.wParam));
      return true;
    }
    if (m == WM_CHAR || m == WM_SYSCHAR) {
      Accelerator(static_cast<vcl::Char>(AMsg.wParam));
      return true;
    }
    // Remaining key messages, such as releases, are swallowed so that the focused control does not
    // see half of a key stroke.
    if (m >= WM_KEYFIRST && m <= WM_KEYLAST) return true;
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
      Mouse(AMsg);
      return true;
    }
    // Swallowed too, so controls below do not react to the pointer leaving while the menu is open.
    if (m == WM_MOUSELEAVE) return true;
    return false;
  }

 private:
  TPopupMenu* FM;
  TLoop& FL;
};

void TPopupMenu::PaintLevel(Integer ALevel, TCanvas& C) {
  // Painting may be asked for when the loop state or the level is already gone.
  if (ALevel < 0 || ALevel >= OpenLevels()) return;
  const auto& level = FLoop->Levels[static_cast<size_t>(ALevel)];
  const TRect client = level.Window->ClientRect();
  C.Brush()->SetStyle(bsSolid);
  C.Brush()->SetColor(clMenu);
  C.FillRect(client);
  C.Pen()->SetColor(clBtnShadow);
  C.Polyline({{0, 0}, {client.Right - 1, 0}, {client.Right - 1, client.Bottom - 1}, {0, client.Bottom - 1}, {0, 0}});
  const Integer textH = C.TextHeight(u"Wg");
  // The style is changed for each entry and put back after it, so a bold default entry does not
  // affect the next one.
  const Byte plainStyle = C.Font()->Style();
  for (size_t i = 0; i < level.Entries.size(); ++i) {
    const auto& e = level.Entries[i];
    const TRect r = e.R;
    if (e.Item->IsLine()) {
      // An etched line: dark at y, light just below. For an entry from 40 to 46, y is 42 and the
      // light stroke runs at 43.
      const Integer y = (r.Top + r.Bottom) / 2 - 1;
      C.Pen()->SetColor(clBtnShadow);
      C.MoveTo(r.Left + 1, y);
      C.LineTo(r.Right - 1, y);
      C.Pen()->SetColor(clBtnHighlight);
      C.MoveTo(r.Left + 1, y + 1);
      C.LineTo(r.Right - 1, y + 1);
      continue;
    }
    const bool selected = static_cast<Integer>(i) == level.Selected;
    const bool enabled = e.Item->Enabled();
    if (selected) {
      C.Brush()->SetColor(clHighlight);
      C.FillRect(r);
    }
    // Disabled comes before selected, so a disabled entry under the pointer gets the highlight
    // background but keeps its grey text.
    const TColor ink = !enabled ? clGrayText : selected ? clHighlightText : clMenuText;
    // Marks are filled with the ink; the text goes over the entry's background.
    C.Font()->SetColor(ink);
    C.Pen()->SetColor(ink);
    C.Brush()->SetColor(ink);
    C.Brush()->SetStyle(bsSolid);
    PaintEntryMarks(C, e.Item, r, selected);
    C.Font()->SetStyle(e.Item->Default() ? static_cast<Byte>(plainStyle | fsBold) : plainStyle);
    // A clear brush keeps the text from painting its own background over the highlight.
    C.Brush()->SetStyle(bsClear);
    Integer accel = -1;
    const String text = StripAmpersands(EntryCaption(e.Item), accel);
    const Integer tx = r.Left + level.CaptionLeft, ty = r.Top + (r.Height() - textH) / 2;
    C.TextOut(tx, ty, text);
    if (accel >= 0) {
      // The underline starts after the width of the text before the letter. For "Exit" with the
      // mark at 1 that is the width of "E", and the stroke is as long as the "x".
      const Integer ux = tx + C.TextWidth(StringView(text).substr(0, static_cast<size_t>(accel)));
      const Integer uw = C.TextWidth(StringView(text).substr(static_cast<size_t>(accel), 1));
      C.MoveTo(ux, ty + textH - 1);
      C.LineTo(ux + uw, ty + textH - 1);
    }
    if (e.Item->ShortCut()) {
      const String sc = ShortCutToText(e.Item->ShortCut());
      // Right-aligned against the arrow column, for which Open reserved the room.
      C.TextOut(r.Right - kArrowColumn - C.TextWidth(sc), ty, sc);
    }
    C.Font()->SetStyle(plainStyle);
    C.Brush()->SetStyle(bsSolid);
  }
}

TCustomImageList* TPopupMenu::EntryImages(const TMenuItem* AItem) noexcept {
  // A negative index means the entry has no image; the result can also be null because no list is
  // set anywhere above the item.
  return AItem->ImageIndex() >= 0 ? AItem->GetImageList() : nullptr;
}

Integer TPopupMenu::WidestEntryImage(const TMenuItem* AParent) noexcept {
  Integer width = 0;
  for (Integer i = 0; AParent && i < AParent->Count(); ++i) {
    const TMenuItem* item = AParent->Items(i);
    // Only entries that can show an image count, so hidden items do not widen the glyph column.
    if (!item->Visible() || item->IsLine()) continue;
    if (const TCustomImageList* images = EntryImages(item)) width = std::max(width, images->Width());
  }
  return width;
}

void TPopupMenu::PaintEntryImage(TCanvas& C, const TMenuItem* AItem, const TCustomImageList& AImages, Integer ALeft,
                                 const TRect& R) {
  const Integer y = R.Top + (R.Height() - AImages.Height()) / 2;
  AImages.Draw(&C, ALeft, y, AItem->ImageIndex(), AItem->Enabled());
  if (!AItem->Checked()) return;
  // A checked entry with an image gets a frame two pixels outside it. The brush is cleared so the
  // rectangle does not fill over the image, then restored for the marks drawn next.
  const TBrushStyle brush = C.Brush()->Style();
  C.Brush()->SetStyle(bsClear);
  C.Rectangle(ALeft - 2, y - 2, ALeft + AImages.Width() + 2, y + AImages.Height() + 2);
  C.Brush()->SetStyle(brush);
}

Integer TPopupMenu::EntryHeight(TMenuItem* AItem) {
  const TCustomImageList* images = EntryImages(AItem);
  // An image 24 pixels high needs 24 + 2 * 2 = 28, and the entry grows only if that exceeds the
  // normal height.
  return std::max(kItemHeight, images ? images->Height() + 2 * kEntryImageMargin : 0);
}

Integer TPopupMenu::GlyphColumnWidth(TMenuItem* AParent) {
  const Integer widest = WidestEntryImage(AParent);
  // With a widest image of 32 the column needs 32 + 2 * 3 = 38. Open takes the captions' start
  // from this and PaintEntryMarks centres images in it, so both must get the same value for a
  // level.
  return std::max(kCheckColumn, widest ? widest + 2 * kGlyphColumnPadding : 0);
}

// Draws the glyph at the left and the sub-menu arrow at the right. PaintLevel has already set pen
// and brush to the text colour, so the marks follow the enabled and selected state.
void TPopupMenu::PaintEntryMarks(TCanvas& C, TMenuItem* AItem, const TRect& R, bool) {
  const Integer midY = (R.Top + R.Bottom) / 2;
  if (const TCustomImageList* images = EntryImages(AItem)) {
    // The image stands in for the check mark, centred in the level's glyph column.
    PaintEntryImage(C, AItem, *images, R.Left + (GlyphColumnWidth(AItem->Parent()) - images->Width()) / 2, R);
  } else if (AItem->Checked()) {
    const Integer cx = R.Left + kCheckColumn / 2;
    if (EntryIsRadio(AItem)) {
      C.Ellipse(cx - 3, midY - 3, cx + 4, midY + 4);
    } else {
      // The tick is drawn twice, one pixel apart, to make it two pixels thick.
      for (Integer d = 0; d < 2; ++d) {
        C.MoveTo(cx - 4, midY - 1 + d);
        C.LineTo(cx - 1, midY + 2 + d);
        C.LineTo(cx + 5, midY - 4 + d);
      }
    }
  }
  if (HasVisibleChild(AItem)) {
    const Integer ax = R.Right - kArrowColumn / 2 - 2;
    C.Polygon({{ax, midY - 4}, {ax + 4, midY}, {ax, midY + 4}});
  }
}

// Hands the chosen item to the caller and withdraws this menu's notification. Popup then finds no
// pending item and does not click; the caller has to guard the pointer itself.
TMenuItem* TPopupMenu::TakePendingClick() noexcept {
  TMenuItem* item = FPendingClick;
  FPendingClick = nullptr;
  if (item) item->RemoveFreeNotification(this);
  return item;
}

// Runs the whole menu and returns only when it has closed. The order is OnPopup, the loop, closing
// the windows, MenuLoopEnded and last the click of the chosen item.
void TPopupMenu::Popup(Integer X, Integer Y) {
  if (FLoop) return;
  // Reset before anything else, so LoopEnd does not report the previous run when nothing gets
  // shown.
  FLoopEnd = leOther;
  FPopupPoint = {X, Y};
  // OnPopup, a sub-menu's filling click and OnExitMenu may close the form for good, with this menu:
  // nothing of it is touched after that.
  const TComponentWatch<TPopupMenu> self(this);
  DoPopup(this);
  if (!self) return;
  TMenuItem* shown = ShownItems();
  // Tested again because handlers have run since the first test.
  if (FLoop) return;
  if (!shown || !HasVisibleChild(shown)) {
    NothingToShow();
    return;
  }
  // The local reference keeps the state alive when the menu's destructor drops its own.
  auto loopState = std::make_shared<TLoop>();
  loopState->Menu = this;
  FLoop = loopState;
  TMenuItem* chosen = nullptr;
  {
    // Runs on every way out of the block: a failed Open, a normal end or an exception. It copies
    // the result before the state is dropped, and after it the menu can be popped up again, even
    // from the chosen item's click.
    TScopeExit end([this, &chosen, loopState] {
      if (!loopState->Menu) return;  // the menu is gone, and its windows with it
      chosen = loopState->Chosen;
      FLoopEnd = loopState->End;
      if (!loopState->Levels.empty() && loopState->Levels[0].Window->HandleAllocated() &&
          GetCapture() == loopState->Levels[0].Window->Handle())
        ReleaseCapture();
      TPopupMenuLoop(this).CloseAbove(-1);
      FLoop.reset();
    });
    TPopupMenuLoop loop(this);
    // The scope exit still cleans up, but MenuLoopEnded and the click are skipped since nothing
    // was shown.
    if (!loop.Open(shown, {X, Y, X, Y}, true)) return;
    if (OpensAtFirstEntry()) loop.Step(1);
    // The first window holds the mouse: presses anywhere reach the loop, which cancels on a press
    // outside every menu window.
    SetCapture(loopState->Levels[0].Window->Handle());
    while (!loopState->Done) {
      TMsg msg;
      if (PeekMessage(msg, true)) {
        try {
          // Messages the loop does not want, such as paint requests, go to their windows as usual,
          // so the rest of the program keeps drawing while the menu is open.
          if (!loop.Filter(msg)) DispatchMessage(msg);
        } catch (...) {
          // A failing handler is reported and the menu stays open; letting the exception pass
          // would end the loop.
          Application()->HandleException(Application());
        }
        continue;
      }
      IWindowSystem* ws = WindowSystem();
      // The window system is asked for more only once the queue is empty.
      if (ws == nullptr || !ws->ProcessEvents(true)) break;  // nothing can arrive any more
    }
  }
  if (!loopState->Menu) return;
  // The chosen item may go away in the handlers that run before its click.
  FPendingClick = chosen;
  // From here until the click, Notification clears FPendingClick if the item is freed.
  if (chosen) chosen->FreeNotification(this);
  MenuLoopEnded();
  if (!self) return;
  TMenuItem* click = FPendingClick;
  // Cleared and unhooked before the click, because the handler may free the menu or pop it up
  // again; after Click nothing of the menu is used.
  FPendingClick = nullptr;
  if (click) {
    click->RemoveFreeNotification(this);
    click->Click();
  }
}


// ---- TMenu's shortcuts and the main menu

namespace {
/// The first entry below AParent (depth-first) with AShortCut, visible and enabled with its parents.
TMenuItem* FindShortCutEntry(const TMenuItem* AParent, TShortCut AShortCut) {
  for (Integer i = 0; i < AParent->Count(); ++i) {
    TMenuItem* item = AParent->Items(i);
    // Skipping the item also skips everything below it, so a shortcut inside a disabled or hidden
    // sub-menu does not fire.
    if (!item->Visible() || !item->Enabled() || item->IsLine()) continue;
    if (item->ShortCut() == AShortCut) return item;
    if (TMenuItem* found = FindShortCutEntry(item, AShortCut)) return found;
  }
  return nullptr;
}
}  // namespace

bool TMenu::IsShortCut(TShortCut AShortCut) {
  // Items without a shortcut hold 0, so a search for 0 would click the first of them.
  if (AShortCut == 0) return false;
  // Searches the items as they stand; neither OnPopup nor the sub-menu hook runs for a shortcut.
  TMenuItem* item = FindShortCutEntry(FItems, AShortCut);
  if (!item) return false;
  item->Click();
  return true;
}

TMainMenu::~TMainMenu() {
  if (TMenuBar* bar = FBar) {
    FBar = nullptr;
    // Both directions of the link are cut before the bar refreshes, so it lays itself out as empty
    // instead of reading the items of a dying menu.
    bar->FMenu = nullptr;
    bar->MenuChanged();
  }
}

void TMainMenu::MenuChanged(TMenuItem* ASource, bool ARebuild) {
  TMenu::MenuChanged(ASource, ARebuild);
  if (!FBar) return;
  // The open drop-down shows this menu's items.
  if (TPopupMenu* dropDown = FBar->DropDown(); dropDown && ARebuild) dropDown->CheckShownEntries();
  // Runs for changes of look as well, since a new caption can alter the entry widths and with them
  // the bar's rows.
  FBar->MenuChanged();
}

// ---- the menu bar

/// The drop-down of a menu bar's entry: a popup menu showing that entry's children, whose loop ends
/// sideways (to the neighbouring entry) and when the mouse moves to another entry of the bar. The
/// chosen item goes back to the bar, which clicks it after leaving its menu mode.
class TMenuBarDropDown : public TPopupMenu {
  VCL_CLASS(TMenuBarDropDown, TPopupMenu)
 public:
  // Has no owner; the bar keeps it in FDropDown and reuses it for each entry it drops.
  explicit TMenuBarDropDown(TMenuBar* ABar) : TPopupMenu(nullptr), FBar(ABar) {}

  // Drop sets these three before each Popup: what to show, whether to select the first entry, and
  // no switch yet.
  TMenuItem* Shown = nullptr;
  bool SelectFirst = false;
  Integer SwitchTo = -1;  ///< the bar's entry the mouse went to; -1: none

 protected:
  TMenuItem* ShownItems() override { return Shown; }
  bool EndsSideways() override { return true; }
  bool OpensAtFirstEntry() override { return SelectFirst; }
  bool MouseOutside(TPoint AScreen, bool APress) override {
    const Integer i = FBar->HandleAllocated() ? FBar->EntryAt(FBar->ScreenToClient(AScreen)) : -1;
    // Being over another entry is enough, pressed or not, so the drop-down follows the pointer
    // along the bar. The open entry itself does not count, or the menu would close as soon as the
    // pointer rested on it.
    if (i >= 0 && i != FBar->Selected()) {
      SwitchTo = i;
      return true;
    }
    return APress;  // a press on the open entry closes it as well as one elsewhere
  }
  void MenuLoopEnded() override {
    // Takes the click away from Popup, which would run it while the bar is still in its menu mode.
    // The bar registers for the notification so that it forgets the item if that is freed first.
    if (TMenuItem* chosen = TakePendingClick()) {
      FBar->FClickAfter = chosen;
      chosen->FreeNotification(FBar);
    }
  }

 private:
  TMenuBar* FBar;
};

TMenuBar::TMenuBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetName(u"MenuBar");
  SetColor(clMenuBar);
  SetTabStop(false);
  // Starts with no height; MenuChanged gives the bar room once a menu has entries.
  SetBounds(0, 0, 100, 0);
  // A flag shared with the running loops. They hold copies and can tell after a handler whether
  // the bar still exists, without touching the bar.
  FAlive = std::make_shared<bool>(true);
}

TMenuBar::~TMenuBar() {
  *FAlive = false;
  if (FMenu) FMenu->FBar = nullptr;
  // Without this the item would later notify a bar that is gone.
  if (FClickAfter) FClickAfter->RemoveFreeNotification(this);
}

TPopupMenu* TMenuBar::DropDown() const noexcept { return FDropDown.get(); }

void TMenuBar::SetMenu(TMainMenu* AValue) {
  if (FMenu == AValue) return;
  // The old menu must stop pointing here first, or its changes would still reach this bar.
  if (FMenu) FMenu->FBar = nullptr;
  FMenu = AValue;
  if (AValue) {
    // A menu shows in one bar at a time.
    if (TMenuBar* other = AValue->FBar) {
      other->FMenu = nullptr;
      other->MenuChanged();
    }
    AValue->FBar = this;
  }
  // True forces the parent's frame to be recalculated, even if the new menu is as empty or full as
  // the old one.
  MenuChanged(true);
}

void TMenuBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FClickAfter) FClickAfter = nullptr;
}

// Refreshes the bar after a change to its menu. The parent window's frame is updated only when the
// menu was set or it turned from empty to filled or back.
void TMenuBar::MenuChanged(bool AMenuSet) {
  const bool empty = !FMenu || FMenu->Items()->Count() == 0;
  if (AMenuSet || empty != FMenuEmpty) {
    FMenuEmpty = empty;
    if (TWinControl* parent = Parent(); parent && parent->HandleAllocated() && !parent->Destroying())
      FrameChanged(parent->Handle());
  }
  // Must come before EntryCount and NeededHeight below, which then lay out afresh; the cached
  // entries may point to items that were removed.
  FLayoutValid = false;
  FHot = -1;
  if (FSelected >= EntryCount()) FSelected = -1;
  if (NeededHeight() != Height()) {
    // With a parent, the parent's alignment decides the new height and moves the neighbours;
    // alone, the bar sets its height itself.
    if (TWinControl* parent = Parent()) parent->Realign();
    else SetHeight(NeededHeight());
  }
  Invalidate();
}

void TMenuBar::Resize() {
  // A new width can move entries to other rows.
  FLayoutValid = false;
  // OnResize may close the form for good, with this bar.
  if (!Survives(this, [this] { TCustomControl::Resize(); })) return;
  Invalidate();
}

void TMenuBar::Layout() {
  FEntries.clear();
  // Set even when there is no menu, so an empty bar is not laid out again on each query.
  FLayoutValid = true;
  if (!FMenu) return;
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(*Font());
  const Integer width = Width();
  Integer x = 0, row = 0;
  TMenuItem* root = FMenu->Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->Visible()) continue;
    Integer accel = -1;
    const Integer w = canvas->TextWidth(StripAmpersands(item->Caption(), accel)) + 2 * kItemPadding;
    // An entry that does not fit the width, or one with a break, starts a new row.
    if (x > 0 && (x + w > width || item->Break() != mbNone)) {
      // With a width of 200 and entries of 90, 80 and 70, the first two end at 170; the third
      // would reach 240 and starts row 1 at 0. The test for x > 0 lets an entry wider than the bar
      // have a row to itself without an empty one before it.
      x = 0;
      ++row;
    }
    FEntries.push_back({item, {x, row * kRowHeight, x + w, (row + 1) * kRowHeight}});
    x += w;
  }
}

const std::vector<TMenuBar::TEntry>& TMenuBar::Entries() {
  // Laid out on demand, so several changes in a row cost one layout. The reference is good only
  // until the menu changes again.
  if (!FLayoutValid) Layout();
  return FEntries;
}

Integer TMenuBar::NeededHeight() {
  const auto& e = Entries();
  // The last entry lies in the lowest row, so its bottom is the height of all rows.
  return e.empty() ? 0 : e.back().R.Bottom;
}

Integer TMenuBar::EntryCount() { return static_cast<Integer>(Entries().size()); }

TMenuItem* TMenuBar::EntryItem(Integer AIndex) {
  const auto& e = Entries();
  return AIndex >= 0 && AIndex < static_cast<Integer>(e.size()) ? e[static_cast<size_t>(AIndex)].Item : nullptr;
}

TRect TMenuBar::EntryRect(Integer AIndex) {
  const auto& e = Entries();
  return AIndex >= 0 && AIndex < static_cast<Integer>(e.size()) ? e[static_cast<size_t>(AIndex)].R : TRect{};
}

Integer TMenuBar::EntryAt(TPoint AClient) {
  const auto& e = Entries();
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].R.Contains(AClient)) return static_cast<Integer>(i);
  return -1;
}

void TMenuBar::SetSelected(Integer AIndex) {
  if (FSelected == AIndex) return;
  FSelected = AIndex;
  Invalidate();
}

void TMenuBar::SetHot(Integer AIndex) {
  if (FHot == AIndex) return;
  FHot = AIndex;
  Invalidate();
}

Integer TMenuBar::Neighbour(Integer AFrom, Integer ADir) {
  const Integer n = EntryCount();
  // Wraps at both ends: with three entries, right from 2 gives (2 + 1 + 3) % 3 = 0. No selection
  // counts as entry 0, so left from there gives 2. Disabled entries are not skipped.
  return n == 0 ? -1 : ((AFrom < 0 ? 0 : AFrom) + ADir + n) % n;
}

void TMenuBar::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style &= ~WS_TABSTOP;
}

void TMenuBar::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS) return;  // the bar never takes the focus
  TCustomControl::WndProc(Message);
}

void TMenuBar::Paint() {
  TCanvas& C = *Canvas();
  const TRect client = ClientRect();
  C.Brush()->SetStyle(bsSolid);
  C.Brush()->SetColor(Color());
  C.FillRect(client);
  C.Font()->Assign(*Font());
  const Integer textH = C.TextHeight(u"Wg");
  const auto& entries = Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const TEntry& e = entries[i];
    const bool selected = static_cast<Integer>(i) == FSelected;
    // The selection outranks the hover look, so an entry is drawn in one of the two ways only.
    const bool hot = !selected && static_cast<Integer>(i) == FHot;
    const bool enabled = e.Item->Enabled();
    if (selected) {
      C.Brush()->SetColor(clHighlight);
      C.FillRect(e.R);
    } else if (hot && enabled) {
      // A raised edge under the mouse.
      C.Pen()->SetColor(clBtnHighlight);
      C.Polyline({{e.R.Left, e.R.Bottom - 1}, {e.R.Left, e.R.Top}, {e.R.Right - 1, e.R.Top}});
      C.Pen()->SetColor(clBtnShadow);
      C.Polyline({{e.R.Right - 1, e.R.Top}, {e.R.Right - 1, e.R.Bottom - 1}, {e.R.Left, e.R.Bottom - 1}});
    }
    const TColor ink = !enabled ? clGrayText : selected ? clHighlightText : clMenuText;
    C.Font()->SetColor(ink);
    C.Brush()->SetStyle(bsClear);
    Integer accel = -1;
    const String text = StripAmpersands(e.Item->Caption(), accel);
    const Integer tx = e.R.Left + kItemPadding, ty = e.R.Top + (e.R.Height() - textH) / 2;
    C.TextOut(tx, ty, text);
    if (accel >= 0) {
      const Integer ux = tx + C.TextWidth(StringView(text).substr(0, static_cast<size_t>(accel)));
      const Integer uw = C.TextWidth(StringView(text).substr(static_cast<size_t>(accel), 1));
      C.Pen()->SetColor(ink);
      C.MoveTo(ux, ty + textH - 1);
      C.LineTo(ux + uw, ty + textH - 1);
    }
    C.Brush()->SetStyle(bsSolid);
  }
}

void TMenuBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown, OnMouseUp and OnMouseMove may close the form for good, with this bar.
  if (!Survives(this, [&] { TCustomControl::MouseDown(Button, Shift, X, Y); })) return;
  // While the loop runs, Filter deals with the mouse; a second TrackMenu must not start from here.
  if (Button != mbLeft || FInLoop) return;
  const Integer i = EntryAt({X, Y});
  if (i < 0) return;
  TMenuItem* item = EntryItem(i);
  if (HasVisibleChild(item)) {
    // Marks the menu as opened by mouse: the drop-down then opens without a selected entry, and
    // moving along the bar drops the others.
    FMouseMode = true;
    TrackMenu(i, true);
  } else if (item->Enabled()) {
    // An entry without children is only remembered here; MouseUp clicks it if the release is over
    // the same entry.
    FPressed = i;
    SetSelected(i);
  }
}

void TMenuBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Taken into a local and reset before the handlers run, so a press is used once, even if a
  // handler leads to another mouse event.
  const Integer pressed = FPressed;
  FPressed = -1;
  if (pressed >= 0) SetSelected(-1);
  if (!Survives(this, [&] { TCustomControl::MouseUp(Button, Shift, X, Y); })) return;
  // An entry without children is clicked by a release over the entry that was pressed.
  if (Button == mbLeft && pressed >= 0 && EntryAt({X, Y}) == pressed)
    if (TMenuItem* item = EntryItem(pressed); item && item->Enabled()) item->Click();
}

void TMenuBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (!Survives(this, [&] { TCustomControl::MouseMove(Shift, X, Y); })) return;
  if (!FInLoop) SetHot(EntryAt({X, Y}));
}

void TMenuBar::CMMouseLeave(TMessage& M) {
  SetHot(-1);
  Inherited<TCustomControl>(M);
}

// Finds the first enabled entry with this letter. In the loop it is only selected and Filter
// decides what follows; outside the loop its menu is tracked or the item is clicked at once.
bool TMenuBar::Accelerator(Char AChar) {
  const String want = AnsiUpperCase(String(1, AChar));
  const auto& entries = Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    TMenuItem* item = entries[i].Item;
    if (!item->Enabled()) continue;
    Integer accel = -1;
    const String text = StripAmpersands(item->Caption(), accel);
    if (accel < 0 || AnsiUpperCase(text.substr(static_cast<size_t>(accel), 1)) != want) continue;
    if (FInLoop) {
      SetSelected(static_cast<Integer>(i));
      return true;
    }
    if (HasVisibleChild(item)) {
      // Opened from the keyboard, so Drop selects the drop-down's first entry.
      FMouseMode = false;
      TrackMenu(static_cast<Integer>(i), true);
    } else {
      item->Click();
    }
    return true;
  }
  return false;
}

// Shows the drop-down of the selected entry and translates how its loop ended into the next step
// for TrackMenu: nxBar waits on the bar, nxDrop opens the entry now selected, nxLeave ends the
// menu mode.
TMenuBar::TNext TMenuBar::Drop() {
  TMenuItem* item = EntryItem(FSelected);
  if (!item || !item->Enabled() || !HasVisibleChild(item)) return nxBar;
  if (!FDropDown) FDropDown = std::make_unique<TMenuBarDropDown>(this);
  TMenuBarDropDown& d = *FDropDown;
  d.Shown = item;
  d.SwitchTo = -1;
  d.SelectFirst = !FMouseMode;
  // Remembered so that moving on with the arrows from an entry that has no drop-down opens the
  // next one again.
  FDropMode = true;
  const TRect r = EntryRect(FSelected);
  const TPoint at = ClientToScreen({r.Left, r.Bottom});
  // A copy, since the handlers run inside Popup may free the bar and its member with it.
  const std::shared_ptr<bool> alive = FAlive;
  d.Popup(at.X, at.Y);
  if (!*alive) return nxLeave;
  switch (d.LoopEnd()) {
    case TPopupMenu::leEscape:
      // Back on the bar with the entry still selected; the pointer or an arrow no longer opens
      // drop-downs by itself.
      FMouseMode = false;
      FDropMode = false;
      return nxBar;
    case TPopupMenu::leLeft:
    case TPopupMenu::leRight:
      FMouseMode = false;
      // The drop-down ended at its side edge, so the entry next to it opens, wrapping round the
      // bar.
      SetSelected(Neighbour(FSelected, d.LoopEnd() == TPopupMenu::leLeft ? -1 : 1));
      return nxDrop;
    case TPopupMenu::leOutside:
      // The pointer went to another entry, which is dropped in turn. A press anywhere else leaves
      // the menu mode.
      if (d.SwitchTo >= 0) {
        SetSelected(d.SwitchTo);
        return nxDrop;
      }
      return nxLeave;
    default: return nxLeave;  // chosen (clicked after the mode), closed or nothing left to arrive
  }
}

// Handles a message while the bar waits without an open drop-down. Leaving ANext as it is keeps
// the bar waiting; the result False sends the message to its window.
bool TMenuBar::Filter(const TMsg& AMsg, TNext& ANext) {
  const Cardinal m = AMsg.message;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    switch (static_cast<Word>(AMsg.wParam)) {
      case VK_LEFT:
      case VK_RIGHT:
        SetSelected(Neighbour(FSelected, AMsg.wParam == VK_LEFT ? -1 : 1));
        // Moved on from a drop-down to an entry without one: the next entry drops again.
        if (FDropMode) ANext = nxDrop;
        break;
      case VK_UP:
      case VK_DOWN: ANext = nxDrop; break;
      case VK_RETURN:
        if (TMenuItem* item = EntryItem(FSelected); item && item->Enabled()) {
          if (HasVisibleChild(item)) {
            ANext = nxDrop;
          } else {
            // The click is put off until TrackMenu has left the menu mode. The notification clears
            // the pointer should the item be freed before that.
            FClickAfter = item;
            item->FreeNotification(this);
            ANext = nxLeave;
          }
        }
        break;
      case VK_ESCAPE:
      case VK_F10:
      case VK_MENU: ANext = nxLeave; break;
      default: break;
    }
    // Any key press switches to keyboard use, so a pointer resting on the bar no longer changes
    // the selection.
    FMouseMode = false;
    return true;
  }
  if (m == WM_CHAR || m == WM_SYSCHAR) {
    if (Accelerator(static_cast<Char>(AMsg.wParam))) {
      // In the loop Accelerator has just selected the matching entry, so the selection is the one
      // to open or click.
      TMenuItem* item = EntryItem(FSelected);
      if (HasVisibleChild(item)) {
        ANext = nxDrop;
      } else {
        FClickAfter = item;
        item->FreeNotification(this);
        ANext = nxLeave;
      }
    }
    FMouseMode = false;
    return true;
  }
  if (m >= WM_KEYFIRST && m <= WM_KEYLAST) return true;
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
    const bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
                       m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
    const TPoint screen = vcl::ClientToScreen(AMsg.hwnd, {SignedLo(static_cast<NativeUInt>(AMsg.lParam)),
                                                          SignedHi(static_cast<NativeUInt>(AMsg.lParam))});
    // The message may belong to any window, so the position goes by way of the screen to the bar's
    // own coordinates.
    const Integer i = EntryAt(ScreenToClient(screen));
    if (press) {
      if (i < 0) {
        ANext = nxLeave;  // a press elsewhere leaves the menu mode and is swallowed
        return true;
      }
      FMouseMode = true;
      SetSelected(i);
      TMenuItem* item = EntryItem(i);
      if (HasVisibleChild(item)) {
        ANext = nxDrop;
      } else if (item->Enabled() && m == WM_LBUTTONDOWN) {
        FClickAfter = item;
        item->FreeNotification(this);
        ANext = nxLeave;
      }
    } else if (m == WM_MOUSEMOVE && FMouseMode && i >= 0 && i != FSelected) {
      // Moving along the bar changes the selection only in mouse mode. An entry without children
      // is just selected, and the loop goes on waiting.
      SetSelected(i);
      if (HasVisibleChild(EntryItem(i))) ANext = nxDrop;
    }
    return true;
  }
  return false;
}

// The bar's menu mode: a loop that alternates between waiting on the bar and running drop-downs
// until a step asks to leave. It does nothing when already running or when there are no entries.
void TMenuBar::TrackMenu(Integer AIndex, bool ADrop) {
  if (FInLoop || EntryCount() == 0) return;
  // An index outside the bar starts at the first entry.
  if (AIndex < 0 || AIndex >= EntryCount()) AIndex = 0;
  const std::shared_ptr<bool> alive = FAlive;
  TMenuItem* click = nullptr;
  {
    FInLoop = true;
    SetHot(-1);
    SetSelected(AIndex);
    // Runs on every way out, exceptions included. It does nothing if the bar is gone; otherwise it
    // resets the mode and takes the pending click into a local, which outlives the bar.
    TScopeExit leave([this, alive, &click] {
      if (!*alive) return;
      FInLoop = false;
      FMouseMode = false;
      FDropMode = false;
      SetSelected(-1);
      click = FClickAfter;
      FClickAfter = nullptr;
      if (click) click->RemoveFreeNotification(this);
    });
    TNext next = ADrop ? nxDrop : nxBar;
    // The flag is tested before each step, because a dispatched message or a drop-down may have
    // freed the bar.
    while (next != nxLeave && *alive) {
      if (next == nxDrop) {
        next = Drop();
        continue;
      }
      TMsg msg;
      if (PeekMessage(msg, true)) {
        try {
          // Filter may change next; when it does not, the loop keeps waiting for messages.
          if (!Filter(msg, next)) DispatchMessage(msg);
        } catch (...) {
          Application()->HandleException(Application());
        }
        continue;
      }
      IWindowSystem* ws = WindowSystem();
      if (ws == nullptr || !ws->ProcessEvents(true)) break;  // nothing can arrive any more
    }
  }
  // The chosen entry is clicked once the bar left its menu mode; the bar may be gone after it.
  if (click) click->Click();
}

}  // namespace vcl
