// The root of actions and of their links: a command with an execute and an update handler that any
// number of clients reach through their links, and that may act on a target its client hands it
// (a data link's dataset, a control). The visual layer builds its actions, action lists and their
// clients on it (ui/Actions.h); the datasets offer their data source as a target.
#pragma once

#include <vector>

#include "base/Component.h"
#include "base/Events.h"
#include "base/Types.h"

namespace vcl {

class TBasicActionLink;

/// The root of actions: an execute and an update handler and the links of its clients.
class TBasicAction : public TComponent {
  VCL_CLASS(TBasicAction, TComponent)
 public:
  explicit TBasicAction(TComponent* AOwner = nullptr);
  /// Every client link forgets the action first.
  ~TBasicAction() override;

  /// Runs OnExecute; True when one is assigned.
  virtual bool Execute();
  /// Runs OnUpdate; True when one is assigned.
  virtual bool Update();
  /// Whether the action can act on ATarget (a control found as the target of an execution); no here.
  virtual bool HandlesTarget(TObject* ATarget) { return false; }
  /// Acts on ATarget; nothing here.
  virtual void ExecuteTarget(TObject* ATarget) {}
  /// Updates itself from ATarget; nothing here.
  virtual void UpdateTarget(TObject* ATarget) {}

  /// The component that executes the action now (set by the link for the time of Execute).
  TComponent* ActionComponent() const noexcept { return FActionComponent; }
  void SetActionComponent(TComponent* AValue) noexcept { FActionComponent = AValue; }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;
  /// Runs after every change of the action's properties.
  TNotifyEvent OnChange;
  /// Sets OnExecute and hands it to the clients whose click handler follows the action.
  void SetOnExecute(const TNotifyEvent& AValue);

  Integer ClientCount() const noexcept { return static_cast<Integer>(FClients.size()); }
  TBasicActionLink* Clients(Integer AIndex) const { return FClients.at(static_cast<size_t>(AIndex)); }

 protected:
  friend class TBasicActionLink;
  /// The action changed (after its clients took the new value through their links): OnChange.
  virtual void Change();
  void RegisterChanges(TBasicActionLink* ALink);
  void UnRegisterChanges(TBasicActionLink* ALink) noexcept;

  std::vector<TBasicActionLink*> FClients;  // not owned

 private:
  TComponent* FActionComponent = nullptr;
};

/// The link between one client and its action. The client owns its link.
class TBasicActionLink : public TObject {
  VCL_CLASS(TBasicActionLink, TObject)
 public:
  explicit TBasicActionLink(TObject* AClient) {}
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;
  /// Leaves the action.
  ~TBasicActionLink() override;

  TBasicAction* Action() const noexcept { return FAction; }
  /// Leaves the old action and joins AValue (null: none).
  virtual void SetAction(TBasicAction* AValue);
  /// Executes the action with AComponent as its ActionComponent for the time of the call; False
  /// without an action.
  virtual bool Execute(TComponent* AComponent = nullptr);
  /// Updates the action; False without an action.
  virtual bool Update();
  /// Whether the client's click handler follows the action's OnExecute.
  virtual bool IsOnExecuteLinked() { return true; }
  /// The action's OnExecute changed; the client takes it when linked. Nothing here.
  virtual void SetOnExecute(const TNotifyEvent& AValue) {}

  /// Runs when the client is to take all of the action's properties again (Change), with the
  /// action as Sender.
  TNotifyEvent OnChange;
  /// Gives the client all of the action's properties again (OnChange).
  virtual void Change() {
    if (OnChange) OnChange(FAction);
  }

 protected:
  friend class TBasicAction;

 private:
  TBasicAction* FAction = nullptr;
};

}  // namespace vcl
