// The component library's actions. TQCLCustAction adds to the class library's action what the
// action-list controllers, multi-actions and combo buttons need: whether the action gets a control
// and a menu item, an existing control it drives (ToolControl), a short caption for buttons, a
// per-action prepare event, a shortcut withdrawn while the action is disabled, and a click
// handler (StandardClickEvent) that runs the action from the message queue once however often it
// is clicked meanwhile. TQCLAction adds the default and cancel roles and counts the nesting of
// executions per thread (TActionExecuteDeep). TQCLActionLink shows an action's shortcut in the
// hint of its control, Enter for a default action without one.
//
//   auto* save = new qcl::TQCLAction(form);
//   save->SetCaption(u"Uložit");
//   save->OnExecute = {form, &TMyForm::Save};
//   auto* button = new qcl::TQvButton(form);
//   button->SetAction(save);
//   button->OnClick = {save, &qcl::TQCLCustAction::StandardClickEvent};  // two fast clicks: one save
//
// Actions live on the main thread.
#pragma once

#include "runtime/QvApplicationContext.h"
#include "ui/Actions.h"
#include "ui/Controls.h"
#include "ui/Menus.h"

namespace qcl {

/// Asks whether Action is shown now (Active starts True).
using TQCLPrepareActionEvent =
    vcl::TMethod<void(vcl::TObject* Sender, vcl::TContainedAction* Action, bool& Active)>;

class TQCLCustAction : public vcl::TCustomAction, public qrl::IQvAppContext {
  VCL_CLASS(TQCLCustAction, vcl::TCustomAction)
 public:
  /// ShowControl and ShowMenuItem on, ClearShortCutWhenDisable off.
  explicit TQCLCustAction(vcl::TComponent* AOwner = nullptr) : vcl::TCustomAction(AOwner) {}

  /// The action-list controller makes a menu item for the action (True at first).
  bool ShowMenuItem() const noexcept { return FShowMenuItem; }
  void SetShowMenuItem(bool AValue) noexcept { FShowMenuItem = AValue; }
  /// The action-list controller makes a control for the action (True at first).
  bool ShowControl() const noexcept { return FShowControl; }
  void SetShowControl(bool AValue) noexcept { FShowControl = AValue; }
  /// An existing control the action drives (null: none); forgotten when it is freed.
  vcl::TControl* ToolControl() const noexcept { return FToolControl; }
  void SetToolControl(vcl::TControl* AValue);
  /// Its control goes into a box of its own at the end, its menu item after a separator.
  bool KeepApart() const noexcept { return FKeepApart; }
  void SetKeepApart(bool AValue) noexcept { FKeepApart = AValue; }
  /// The caption of a generated button or check box when not empty.
  const vcl::String& ShortCaption() const noexcept { return FShortCaption; }
  void SetShortCaption(vcl::StringView AValue) { FShortCaption = vcl::String(AValue); }
  /// A plain value kept for hosting applications.
  const vcl::String& ScriptPackageName() const noexcept { return FScriptPackageName; }
  void SetScriptPackageName(vcl::StringView AValue) { FScriptPackageName = vcl::String(AValue); }

  /// While on, disabling the action withdraws its shortcut (kept aside) and enabling it gives the
  /// shortcut back. Switching it off gives a withdrawn shortcut back at once.
  bool ClearShortCutWhenDisable() const noexcept { return FClearShortCutWhenDisable; }
  void SetClearShortCutWhenDisable(bool AValue);
  /// The shortcut withdrawn while disabled; 0 for none.
  vcl::TShortCut SavedShortCut() const noexcept { return FSavedShortCut; }

  /// The inherited setter, then the shortcut withdrawal (see ClearShortCutWhenDisable) and
  /// EnabledChanged, unless nothing changed and there is no shortcut to withdraw.
  void SetEnabled(bool AValue) override;

  /// Called at the end of every Enabled change that did something; nothing here.
  virtual void EnabledChanged() {}
  /// Called by the action-list controller before it frees the controls and items it made;
  /// nothing here.
  virtual void Clean() {}
  /// A new menu item for the action, owned by the action. Raises EAbstractError here: every
  /// concrete action makes its own.
  virtual vcl::TMenuItem* CreateMenuItem();
  /// Whether the action handles AShortCut beyond its own ShortCut; False here.
  virtual bool HandleExtendedShortCuts(vcl::TShortCut AShortCut, vcl::TShiftState AShiftState) { return false; }
  /// The click handler of generated controls and menu items: queues the execution (one at a
  /// time; clicks while one is queued or running are dropped) and runs Execute from the message
  /// queue. Exceptions of Execute pass on after the queue entry is stopped.
  virtual void StandardClickEvent(vcl::TObject* Sender);

  /// Whether the caption belongs in a form file: not empty and not the name in any case.
  bool IsCaptionStored() const;

  /// Asks whether the action is shown now (the action-list controller).
  TQCLPrepareActionEvent OnPrepare;

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  // IInterface: the action's lifetime is its owner's; the interface counts nothing.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  /// The owner's context when the owner lives in one, else the process-wide context.
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override;

 private:
  bool FShowMenuItem = true;
  bool FShowControl = true;
  vcl::TControl* FToolControl = nullptr;
  bool FKeepApart = false;
  vcl::String FShortCaption;
  vcl::String FScriptPackageName;
  bool FClearShortCutWhenDisable = false;
  vcl::TShortCut FSavedShortCut = 0;
};

class TQCLAction : public TQCLCustAction {
  VCL_CLASS(TQCLAction, TQCLCustAction)
 public:
  explicit TQCLAction(vcl::TComponent* AOwner = nullptr) : TQCLCustAction(AOwner) {}

  /// Copied to generated buttons; a default action without a shortcut shows Enter in hints.
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool AValue) noexcept { FDefault = AValue; }
  /// Copied to generated buttons.
  bool Cancel() const noexcept { return FCancel; }
  void SetCancel(bool AValue) noexcept { FCancel = AValue; }
  /// A plain value kept for hosting applications.
  const vcl::String& TextTag() const noexcept { return FTextTag; }
  void SetTextTag(vcl::StringView AValue) { FTextTag = vcl::String(AValue); }

  /// A new item owned by the action, showing it, with StandardClickEvent as its click handler.
  vcl::TMenuItem* CreateMenuItem() override;
  /// The inherited execution counted as one level of TActionExecuteDeep (also when it raises).
  bool Execute() override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  vcl::String FTextTag;
};

/// The nesting depth of action executions on the calling thread (0 at first).
class TActionExecuteDeep {
 public:
  TActionExecuteDeep() = delete;
  static void BeginExecute() noexcept;
  static void EndExecute() noexcept;
  /// True inside an outermost execution: the calling thread's depth is exactly 1.
  static bool IsRootExecute() noexcept;
  static vcl::Integer Depth() noexcept;
};

/// The link of the platform's buttons to their actions.
class TQCLActionLink : public vcl::TControlActionLink {
  VCL_CLASS(TQCLActionLink, vcl::TControlActionLink)
 public:
  using vcl::TControlActionLink::TControlActionLink;
  static vcl::TControlActionLink* Create(vcl::TControl* AClient) { return new TQCLActionLink(AClient); }
  /// Always True. Only for a TQCLAction: its shortcut (Enter for a default action without one)
  /// follows the hint as "<hint> (<shortcut>)" when the action's DoHint allows it, the
  /// application shows shortcuts in hints and the hint is not empty. Other actions' hints stay.
  bool DoShowHint(vcl::String& HintStr) override;
};

}  // namespace qcl
