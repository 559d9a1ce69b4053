/*
 * Converts menu shortcuts between key codes and text, and keeps a tree of menu items that can take
 * their properties from an action. Both directions of the shortcut conversion draw on the same key
 * names, so text produced here can be parsed back. An item holds plain pointers to its children,
 * frees them when it is destroyed, and keeps parent pointer and child list in step. Assigning an
 * action creates a link object, copies the action's properties into the item and asks to be told
 * when the action is destroyed, which drops the link.
 */
#include "vcl/Menus.h"

#include <algorithm>

#include "vcl/Exceptions.h"
#include "vcl/Messages.h"
#include "vcl/StrUtils.h"
#include "vcl/SysUtils.h"
#include "vcl/WindowSystem.h"

namespace vcl {

namespace {

struct TKeyName {
  Word Key;
  const char16_t* Name;
};

// These names are both displayed and parsed, so changing one also changes which shortcut text is
// accepted.
constexpr TKeyName kKeyNames[] = {
    {0x08, u"BkSp"}, {0x09, u"Tab"},   {0x0D, u"Enter"}, {0x1B, u"Esc"},  {0x20, u"Space"},
    {0x21, u"PgUp"}, {0x22, u"PgDn"},  {0x23, u"End"},   {0x24, u"Home"}, {0x25, u"Left"},
    {0x26, u"Up"},   {0x27, u"Right"}, {0x28, u"Down"},  {0x2D, u"Ins"},  {0x2E, u"Del"},
};

constexpr const char16_t* kShift = u"Shift+";
constexpr const char16_t* kCtrl = u"Ctrl+";
constexpr const char16_t* kAlt = u"Alt+";

String KeyName(Word AKey) {
  if ((AKey >= u'A' && AKey <= u'Z') || (AKey >= u'0' && AKey <= u'9')) return String(1, static_cast<Char>(AKey));
  // 0x70 gives F1, 0x74 gives F5 (0x74 - 0x70 + 1) and 0x87 gives F24.
  if (AKey >= 0x70 && AKey <= 0x87) return u"F" + IntToStr(static_cast<Integer>(AKey - 0x70 + 1));
  for (const TKeyName& k : kKeyNames)
    if (k.Key == AKey) return k.Name;
  return {};
}

bool StartsWithText(StringView AText, StringView APrefix) {
  return AText.size() >= APrefix.size() && SameText(AText.substr(0, APrefix.size()), APrefix);
}

}  // namespace

TShortCut ShortCut(Word AKey, Word AShift) {
  // The low byte holds the key and the modifiers are added as flags, so a wider key code yields 0,
  // the value for no shortcut.
  if (AKey & 0xFF00) return 0;
  TShortCut result = AKey;
  if (AShift & ssShift) result |= scShift;
  if (AShift & ssCtrl) result |= scCtrl;
  if (AShift & ssAlt) result |= scAlt;
  return result;
}

// Modifiers come out in the fixed order Shift, Ctrl, Alt. A key without a name gives an empty
// string, even when modifiers are set.
String ShortCutToText(TShortCut AShortCut) {
  const String name = KeyName(static_cast<Word>(AShortCut & 0xFF));
  if (name.empty()) return {};
  String result;
  if (AShortCut & scShift) result += kShift;
  if (AShortCut & scCtrl) result += kCtrl;
  if (AShortCut & scAlt) result += kAlt;
  return result + name;
}

// Accepts the modifiers in any order and ignores case; 0 means the text names no known key. For
// "ctrl+s" the prefix is stripped and the remaining "s" matches key 0x53.
TShortCut TextToShortCut(StringView AText) {
  TShortCut shift = 0;
  for (;;) {
    if (StartsWithText(AText, kShift)) {
      shift |= scShift;
      // The counts removed here and below are the lengths of the matching prefix constants and
      // must change with them.
      AText.remove_prefix(6);
    } else if (StartsWithText(AText, kCtrl)) {
      shift |= scCtrl;
      AText.remove_prefix(5);
    } else if (StartsWithText(AText, kAlt)) {
      shift |= scAlt;
      AText.remove_prefix(4);
    } else {
      break;
    }
  }
  if (AText.empty()) return 0;
  // Reverse lookup by asking KeyName for each code, so no second table has to be kept in step.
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

// A property counts as linked while the item still has the action's value. The base test must come
// first, because AsCustom gives null for an action of another class and the comparison
// dereferences it.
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
bool TMenuActionLink::IsOnExecuteLinked() { return Action() && FClient->OnClick == Action()->OnExecute; }
// Forwards a change only while item and action agree, so a caption set on the item itself
// survives. The comparison uses the action's current caption, so this has to run before the action
// stores the new one. The setters below work alike.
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
  if (FParent) FParent->Remove(this);
  while (!FItems.empty()) {
    TMenuItem* child = FItems.back();
    // Unlinking first clears the child's parent, so its destructor leaves this list alone.
    Remove(child);
    child->Free();
  }
  FActionLink.reset();
}

TMenuItem* TMenuItem::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FItems[static_cast<size_t>(AIndex)];
}

void TMenuItem::Add(TMenuItem* AItem) { Insert(Count(), AItem); }

void TMenuItem::Insert(Integer AIndex, TMenuItem* AItem) {
  if (!AItem) return;
  // Walking up from this item rejects the item itself and its ancestors, which would otherwise
  // form a cycle.
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == AItem) throw EInvalidOperation(u"Menu inserted twice");
  // An item has one parent at most, so inserting moves it. Removal precedes the clamp because it
  // may shrink this very list: moving the first of 3 items to index 3 leaves 2, and the index
  // becomes 2.
  if (AItem->FParent) AItem->FParent->Remove(AItem);
  AIndex = std::clamp<Integer>(AIndex, 0, Count());
  FItems.insert(FItems.begin() + AIndex, AItem);
  AItem->FParent = this;
}

// Only unlinks the item, without freeing it; one that is not a direct child is ignored.
void TMenuItem::Remove(TMenuItem* AItem) {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  if (it == FItems.end()) return;
  FItems.erase(it);
  AItem->FParent = nullptr;
}

Integer TMenuItem::IndexOf(const TMenuItem* AItem) const {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

// Null drops the link but leaves the values already copied from the action in place.
void TMenuItem::SetAction(TBasicAction* AValue) {
  if (!AValue) {
    if (FActionLink && FActionLink->Action()) FActionLink->Action()->RemoveFreeNotification(this);
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink = std::make_unique<TMenuActionLink>(this);
  // The old action must be released before the link is pointed at the new one, since the link is
  // the way to reach it.
  if (FActionLink->Action() && FActionLink->Action() != AValue) FActionLink->Action()->RemoveFreeNotification(this);
  FActionLink->SetAction(AValue);
  FActionLink->OnChange = TNotifyEvent(this, &TMenuItem::DoActionChange);
  ActionChange(AValue, false);
  AValue->FreeNotification(this);
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  TBasicAction* action = Action();
  // A handler of the item's own takes precedence over the action. If OnClick merely equals the
  // action's OnExecute, the click goes through the link instead.
  if (OnClick && action && !(OnClick == action->OnExecute))
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Drops the link when its action is being destroyed, so that no pointer to it remains.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
}

// With CheckDefaults, only properties still at their default are filled: a caption "Open" stays
// while an empty hint is taken over. Without it, all are overwritten, including values set on the
// item itself.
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
  if (FActionLink && Sender == FActionLink->Action()) ActionChange(Sender, false);
}

}  // namespace vcl
