// Actions of the class library: a command (caption, hint, shortcut, enabled and checked state, an
// execute handler) kept once and shown by any number of clients (buttons, check boxes, menu items)
// through action links. Linking gives the client the action's properties; a later change of one
// property reaches the clients whose property still equals the action's old value (a property the
// client set itself stays); executing a client executes its action. Action lists group actions and may take their
// execution and update.
//
//   auto* list = new vcl::TActionList(form);
//   auto* save = new vcl::TAction(form);
//   save->SetActionList(list);
//   save->SetCaption(u"Uložit");
//   save->OnExecute = {form, &TMyForm::SaveExecute};
//   button->SetAction(save);          // the button shows "Uložit"; a click executes the action
//   save->SetEnabled(false);          // the button is disabled with it
//
// Execution goes, in this order, to the action list (OnExecute), the application
// (OnActionExecute), the action's own OnExecute, and finally to the active form's controls as
// targets (the focused control, the form, then its visible controls). Main thread only.
#pragma once

#include <vector>

#include "base/BasicActions.h"
#include "base/Component.h"
#include "base/Events.h"
#include "base/Types.h"

namespace vcl {

/// A key with its modifiers: the virtual-key code in the low byte, scShift, scCtrl and scAlt above.
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;

class TCustomActionList;
class TCustomImageList;

/// Offers AAction to the active form's controls as targets, to execute it (AExecute) or to update
/// it: the focused control, the form, then the form's visible controls depth first. True as soon
/// as one of them handled it; False without an active form.
bool DispatchToActiveForm(TBasicAction* AAction, bool AExecute);

/// An action that can sit in an action list.
class TContainedAction : public TBasicAction {
  VCL_CLASS(TContainedAction, TBasicAction)
 public:
  explicit TContainedAction(TComponent* AOwner = nullptr) : TBasicAction(AOwner) {}
  /// Leaves its action list.
  ~TContainedAction() override;

  TCustomActionList* ActionList() const noexcept { return FActionList; }
  /// Leaves the old list (null: none) and is appended to AValue.
  void SetActionList(TCustomActionList* AValue);
  /// The position in the action list; -1 without one.
  Integer Index() const;
  const String& Category() const noexcept { return FCategory; }
  void SetCategory(StringView AValue) { FCategory = String(AValue); }

  /// The list's ExecuteAction, the application's OnActionExecute, the own OnExecute, then the
  /// active form's controls as targets: True as soon as one of them handled it.
  bool Execute() override;
  /// The list's UpdateAction, the application's OnActionUpdate, the own OnUpdate, then the
  /// active form's controls as targets: True as soon as one of them handled it.
  bool Update() override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return FActionList != nullptr; }

 private:
  friend class TCustomActionList;
  TCustomActionList* FActionList = nullptr;
  String FCategory;
};

/// What an action's OnHint may do: change the hint or refuse it.
using THintEvent = TMethod<void(String& HintStr, bool& CanShow)>;

/// The action with the properties that clients show. Each setter tells the client links first
/// (which compare the client with the old value), then stores the value and announces the change.
class TCustomAction : public TContainedAction {
  VCL_CLASS(TCustomAction, TContainedAction)
 public:
  explicit TCustomAction(TComponent* AOwner = nullptr) : TContainedAction(AOwner) {}

  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(StringView AValue);
  bool Checked() const noexcept { return FChecked; }
  /// Checking an action with a GroupIndex above 0 unchecks the others of its group in its list.
  void SetChecked(bool AValue);
  bool Enabled() const noexcept { return FEnabled; }
  virtual void SetEnabled(bool AValue);
  Integer GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(Integer AValue);
  /// A number for the program's own use (0 at first).
  NativeInt Tag() const noexcept { return FTag; }
  void SetTag(NativeInt AValue) noexcept { FTag = AValue; }
  Integer HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(Integer AValue);
  const String& Hint() const noexcept { return FHint; }
  void SetHint(StringView AValue);
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut AValue);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  /// Executing an enabled action toggles Checked (an action of a group only checks).
  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool AValue);

  /// OnHint may change or refuse the hint; True (show it) without OnHint.
  virtual bool DoHint(String& HintStr);
  /// Nothing while the action list is suspended. Otherwise Update, the automatic check, then the
  /// inherited execution when enabled; True when it ran and was handled.
  bool Execute() override;
  /// True while the action list is not in its normal state.
  bool Suspended() const;

  THintEvent OnHint;

 private:
  String FCaption;
  bool FChecked = false;
  bool FChecking = false;
  bool FEnabled = true;
  Integer FGroupIndex = 0;
  NativeInt FTag = 0;
  Integer FHelpContext = 0;
  String FHint;
  Integer FImageIndex = -1;
  TShortCut FShortCut = 0;
  bool FVisible = true;
  bool FAutoCheck = false;
};

/// The published action.
class TAction : public TCustomAction {
  VCL_CLASS(TAction, TCustomAction)
 public:
  explicit TAction(TComponent* AOwner = nullptr) : TCustomAction(AOwner) {}
};

/// The link of a client that shows an action's properties. Each IsXLinked says whether the
/// client's property still follows the action (here: whether the action is a TCustomAction at
/// all); each SetX gives the client the new value when linked (nothing here).
class TActionLink : public TBasicActionLink {
  VCL_CLASS(TActionLink, TBasicActionLink)
 public:
  using TBasicActionLink::TBasicActionLink;

  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsGroupIndexLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();
  virtual void SetAutoCheck(bool AValue) {}
  virtual void SetCaption(const String& AValue) {}
  virtual void SetChecked(bool AValue) {}
  virtual void SetEnabled(bool AValue) {}
  virtual void SetGroupIndex(Integer AValue) {}
  virtual void SetHelpContext(Integer AValue) {}
  virtual void SetHint(const String& AValue) {}
  virtual void SetImageIndex(Integer AValue) {}
  virtual void SetShortCut(TShortCut AValue) {}
  virtual void SetVisible(bool AValue) {}

 protected:
  /// The action as a TCustomAction; null for another kind.
  TCustomAction* CustomAction() const;
};

enum TActionListState { asNormal, asSuspended, asSuspendedEnabled };
using TActionEvent = TMethod<void(TBasicAction* Action, bool& Handled)>;

/// A list of actions (not owned: their owner frees them) with handlers that may take over their
/// execution and update, and the image list their image indexes refer to.
class TCustomActionList : public TComponent {
  VCL_CLASS(TCustomActionList, TComponent)
 public:
  explicit TCustomActionList(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  /// Every action leaves the list.
  ~TCustomActionList() override;

  Integer ActionCount() const noexcept { return static_cast<Integer>(FActions.size()); }
  /// The action at AIndex; raises EListError "List index out of bounds (<i>)" outside.
  TContainedAction* Actions(Integer AIndex) const;
  /// OnExecute of the list; True when it handled AAction. Nothing while suspended.
  virtual bool ExecuteAction(TBasicAction* AAction);
  /// OnUpdate of the list; True when it handled AAction. Nothing while suspended.
  virtual bool UpdateAction(TBasicAction* AAction);

  TActionListState State() const noexcept { return FState; }
  void SetState(TActionListState AValue) noexcept { FState = AValue; }
  TCustomImageList* Images() const noexcept { return FImages; }
  /// Held with a free notification: the list forgets an image list that goes.
  void SetImages(TCustomImageList* AValue);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TActionEvent OnExecute;
  TActionEvent OnUpdate;

 private:
  friend class TContainedAction;
  std::vector<TContainedAction*> FActions;
  TActionListState FState = asNormal;
  TCustomImageList* FImages = nullptr;
};

class TActionList : public TCustomActionList {
  VCL_CLASS(TActionList, TCustomActionList)
 public:
  explicit TActionList(TComponent* AOwner = nullptr) : TCustomActionList(AOwner) {}
};

}  // namespace vcl
