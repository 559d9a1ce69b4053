/*
 * Connects commands to their clients: an action lists its links without owning them, and a link
 * points back to its action. SetAction keeps both sides in step, and the destructor of either side
 * undoes the connection. Running a link lends its component to the action for the length of the
 * call.
 */
#include "base/BasicActions.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"

namespace vcl {

// ---- TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
  while (!FClients.empty()) FClients.back()->SetAction(nullptr);
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::SetOnExecute(const TNotifyEvent& AValue) {
  if (OnExecute == AValue) return;
  // The loop walks a copy because a link may join or leave while it takes the handler. OnExecute
  // still holds the old handler until the loop is done.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(FClients)) link->SetOnExecute(AValue);
  OnExecute = AValue;
  Change();
}

void TBasicAction::Change() {
  if (OnChange) OnChange(this);
}

void TBasicAction::RegisterChanges(TBasicActionLink* ALink) {
  // A link already listed is not added again.
  if (std::find(FClients.begin(), FClients.end(), ALink) == FClients.end()) FClients.push_back(ALink);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* ALink) noexcept {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), ALink), FClients.end());
}

// ---- TBasicActionLink

TBasicActionLink::~TBasicActionLink() {
  if (FAction) FAction->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* AValue) {
  if (FAction == AValue) return;
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = AValue;
  if (FAction) FAction->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (!FAction) return false;
  FAction->SetActionComponent(AComponent);
  TBasicAction* action = FAction;
  // OnExecute may close the form for good, with the action, the client and this link: the reset
  // touches neither the link nor a freed action, and leaves an action another client runs now.
  const TComponentWatch<TBasicAction> alive(action);
  TScopeExit reset([&] {
    if (alive && action->ActionComponent() == AComponent) action->SetActionComponent(nullptr);
  });
  return action->Execute();
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

}  // namespace vcl
