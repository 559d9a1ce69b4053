/*
 * Carries a command's state to the controls that show it, and a request to run or update it to
 * whoever will handle it. A TCustomAction setter walks the client links, stores the value and then
 * calls Change. Execute and Update offer the action to its list, the application, its own handler
 * and the active form's controls, stopping at the first that handles it. Both paths run handlers
 * that may free the action, so a TComponentWatch is tested after such calls and before members are
 * touched again. Action and list hold plain pointers to each other, which SetActionList and the
 * two destructors keep in step.
 */
#include "ui/Actions.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"

namespace vcl {

namespace {

// The active form's controls as targets: the focused control, the form, then the form's visible
// controls depth first.
bool DispatchToControls(TWinControl* AParent, TBasicAction* AAction, bool AExecute) {
  // A hidden control is skipped together with everything inside it, and a container is asked
  // before its own children.
  for (Integer i = 0; i < AParent->ControlCount(); ++i) {
    TControl* c = AParent->Controls(i);
    if (!c->Visible()) continue;
    if (AExecute ? c->ExecuteAction(AAction) : c->UpdateAction(AAction)) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && DispatchToControls(w, AAction, AExecute)) return true;
  }
  return false;
}

}  // namespace

// The focused control counts only when it lies inside the active form. If it declines, the walk
// over the form's controls may ask it a second time.
bool DispatchToActiveForm(TBasicAction* AAction, bool AExecute) {
  TCustomForm* form = Screen()->ActiveCustomForm();
  if (!form) return false;
  auto handles = [&](TControl* AC) { return AExecute ? AC->ExecuteAction(AAction) : AC->UpdateAction(AAction); };
  TWinControl* active = Screen()->ActiveControl();
  if (active && form->ContainsControl(active) && handles(active)) return true;
  if (handles(form)) return true;
  return DispatchToControls(form, AAction, AExecute);
}

// ---- TContainedAction

TContainedAction::~TContainedAction() {
  // The list keeps plain pointers, so the action has to take itself out before it goes.
  if (FActionList) SetActionList(nullptr);
}

// Setting the list the action is already in changes nothing, so its position stays; joining
// another list puts it at the end.
void TContainedAction::SetActionList(TCustomActionList* AValue) {
  if (FActionList == AValue) return;
  if (FActionList) {
    auto& v = FActionList->FActions;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FActionList = AValue;
  if (FActionList) FActionList->FActions.push_back(this);
}

Integer TContainedAction::Index() const {
  if (!FActionList) return -1;
  const auto& v = FActionList->FActions;
  return static_cast<Integer>(std::find(v.begin(), v.end(), this) - v.begin());
}

TComponent* TContainedAction::GetParentComponent() const { return FActionList; }

// Each handler asked (the list's, the application's, the action's own) may close the form for
// good, with this action: the request then counts as handled and goes no further.
bool TContainedAction::Execute() {
  // In the tests below !self stands first, so nothing of a freed action is read and the answer is
  // then True.
  const TComponentWatch<TContainedAction> self(this);
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  if (!self || Application()->ActionEvent(this, false)) return true;
  if (!self || TBasicAction::Execute()) return true;
  return !self || DispatchToActiveForm(this, true);
}

bool TContainedAction::Update() {
  const TComponentWatch<TContainedAction> self(this);
  // A suspended list answers False here, so the update request still goes on to the application
  // and the rest of the chain.
  if (FActionList && FActionList->UpdateAction(this)) return true;
  if (!self || Application()->ActionEvent(this, true)) return true;
  if (!self || TBasicAction::Update()) return true;
  return !self || DispatchToActiveForm(this, false);
}

// ---- TCustomAction

namespace {
// Runs F on every client link of AAction that is a TActionLink. A client's change runs its
// control's handlers (an auto-sized button's OnResize), which may close the form for good, with
// other clients and the action: a link gone on the way (it leaves AClients with its control) is
// skipped, and the walk ends, answering false, when the action itself went.
template <class F>
bool ForLinks(TBasicAction* AAction, const std::vector<TBasicActionLink*>& AClients, F AF) {
  // The walk runs over a copy because clients may leave while it goes on. AClients is the action's
  // own member, so self has to be tested before AClients is searched.
  const TComponentWatch<TBasicAction> self(AAction);
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(AClients)) {
    if (!self) return false;
    if (std::find(AClients.begin(), AClients.end(), link) == AClients.end()) continue;
    if (auto* l = dynamic_cast<TActionLink*>(link)) AF(*l);
  }
  // Tested once more because the last link's handlers may also have freed the action.
  return static_cast<bool>(self);
}
}  // namespace

void TCustomAction::SetCaption(StringView AValue) {
  if (FCaption == AValue) return;
  // AValue is a view, and the handlers run by the links could change the text behind it; the copy
  // is what the links get and what is stored.
  const String v(AValue);
  // The links run while FCaption still holds the old value, which they need for their comparison.
  // The other setters keep the same order.
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetCaption(v); })) return;
  FCaption = v;
  Change();
}

void TCustomAction::SetChecked(bool AValue) {
  // While a change is under way a nested call on the same action returns at once, so a client that
  // reports its new state back does not start another round.
  if (FChecking) return;
  FChecking = true;
  TScopeExit done([&] { FChecking = false; });
  if (FChecked == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetChecked(AValue); })) return;
  FChecked = AValue;
  // With two actions in group 1 and the second one checked, checking the first unchecks the
  // second. The nested calls pass false and so start no group walk of their own. Group 0 means no
  // group.
  if (AValue && FGroupIndex > 0 && ActionList()) {
    for (Integer i = 0; i < ActionList()->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
    }
  }
  Change();
}

void TCustomAction::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetEnabled(AValue); })) return;
  FEnabled = AValue;
  Change();
}

void TCustomAction::SetGroupIndex(Integer AValue) {
  if (FGroupIndex == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetGroupIndex(AValue); })) return;
  FGroupIndex = AValue;
  // A checked action joining a group unchecks the others checked there.
  if (FChecked && FGroupIndex > 0 && ActionList()) {
    // The action that joins stays checked and the ones already in the group give way.
    for (Integer i = 0; i < ActionList()->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
    }
  }
  Change();
}

void TCustomAction::SetHelpContext(Integer AValue) {
  if (FHelpContext == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetHelpContext(AValue); })) return;
  FHelpContext = AValue;
  Change();
}

void TCustomAction::SetHint(StringView AValue) {
  if (FHint == AValue) return;
  const String v(AValue);
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetHint(v); })) return;
  FHint = v;
  Change();
}

void TCustomAction::SetImageIndex(Integer AValue) {
  if (FImageIndex == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetImageIndex(AValue); })) return;
  FImageIndex = AValue;
  Change();
}

void TCustomAction::SetShortCut(TShortCut AValue) {
  if (FShortCut == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetShortCut(AValue); })) return;
  FShortCut = AValue;
  Change();
}

void TCustomAction::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetVisible(AValue); })) return;
  FVisible = AValue;
  Change();
}

void TCustomAction::SetAutoCheck(bool AValue) {
  if (FAutoCheck == AValue) return;
  if (!ForLinks(this, FClients, [&](TActionLink& AL) { AL.SetAutoCheck(AValue); })) return;
  FAutoCheck = AValue;
  Change();
}

// HintStr is passed by reference, so a handler's changed text reaches the caller even when the
// answer is False.
bool TCustomAction::DoHint(String& HintStr) {
  bool result = true;
  if (OnHint) OnHint(HintStr, result);
  return result;
}

// Both suspended states count; an action without a list is not suspended.
bool TCustomAction::Suspended() const { return ActionList() && ActionList()->State() != asNormal; }

bool TCustomAction::Execute() {
  if (Suspended()) return false;
  // An update handler may close the form for good, with this action: nothing is executed then.
  const TComponentWatch<TCustomAction> self(this);
  // Update comes first so that its handlers can still change Enabled or Checked before they are
  // used below.
  Update();
  if (!self) return false;
  // An ungrouped action flips on each execution. A grouped one goes from unchecked to checked and
  // then stays, because leaving the group without a checked action is not what a repeated click
  // does.
  if (FEnabled && FAutoCheck && (!FChecked || FGroupIndex == 0)) {
    SetChecked(!FChecked);
    if (!self) return false;
  }
  // FEnabled is read again here, since the handlers run by SetChecked may have changed it.
  return FEnabled && TContainedAction::Execute();
}

// ---- TActionLink

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

// These answers rest on a dynamic_cast, which gives null for another kind of action and also for a
// link that has no action.
bool TActionLink::IsCaptionLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsGroupIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHelpContextLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHintLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsShortCutLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsVisibleLinked() { return CustomAction() != nullptr; }

// ---- TCustomActionList

TCustomActionList::~TCustomActionList() {
  while (!FActions.empty()) FActions.back()->SetActionList(nullptr);
}

// Both bounds are tested before the cast, since a negative index would turn into a huge unsigned
// one.
TContainedAction* TCustomActionList::Actions(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ActionCount())
    throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FActions[static_cast<size_t>(AIndex)];
}

// A handler has to set its Handled argument to stop the chain; if it leaves it alone, the next
// candidate is asked.
bool TCustomActionList::ExecuteAction(TBasicAction* AAction) {
  bool handled = false;
  if (FState == asNormal && OnExecute) OnExecute(AAction, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* AAction) {
  bool handled = false;
  if (FState == asNormal && OnUpdate) OnUpdate(AAction, handled);
  return handled;
}

// The notification moves from the old image list to the new one, so that Notification can clear
// FImages when the current one is freed.
void TCustomActionList::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

}  // namespace vcl
