// Action-list controllers: turn the actions of one action list into user interface: a column or
// row of buttons, check boxes, combo buttons and separators in a control box, menu items under one
// menu item, and the existing controls that actions name as their tool control. Everything is
// rebuilt from scratch whenever the action list, the control box or the menu item changes, or when
// a host calls RefreshActions (the controller does not watch the list's contents); a refresh that
// finds the same actions shown as the last one, with the same settings that the generated controls
// are made from, keeps the controls and items it made then.
//
//   auto* controller = new qcl::TQvActionListController(form);
//   controller->SetControlBox(box);          // a TQCLControlBox
//   controller->SetMenuItem(pageMenuItem);
//   controller->SetActionList(actions);     // builds the controls and items
//
// Main thread only.
#pragma once

#include <algorithm>

#include <vector>

#include "base/ComponentWatch.h"
#include "components/ControlBox.h"
#include "components/QCLAction.h"
#include "components/QCLMultiAction.h"

namespace vcl {
class TActionList;
}

namespace qcl {

class TQCLCustActionListController : public vcl::TComponent {
  VCL_CLASS(TQCLCustActionListController, vcl::TComponent)
 public:
  explicit TQCLCustActionListController(vcl::TComponent* AOwner = nullptr);
  /// Frees the controls and items it made; tool controls are left disabled without an action.
  ~TQCLCustActionListController() override;

  /// The source of the actions (forgotten when it is freed); a change rebuilds everything.
  vcl::TCustomActionList* ActionList() const noexcept { return FActionList; }
  void SetActionList(vcl::TCustomActionList* AValue);
  /// The box that receives the generated controls (forgotten when it is freed); it gets
  /// ControlsDistance as its layout distance.
  TQCLCustControlBox* ControlBox() const noexcept { return FControlBox; }
  void SetControlBox(TQCLCustControlBox* AValue);
  /// The menu item that receives the generated menu items (forgotten when it is freed).
  vcl::TMenuItem* MenuItem() const noexcept { return FMenuItem; }
  void SetMenuItem(vcl::TMenuItem* AValue);
  /// The control box is collapsed to width 0 (its width kept aside and given back when switched
  /// off) and not widened for its controls.
  bool HiddenControlBox() const noexcept { return FHiddenControlBox; }
  void SetHiddenControlBox(bool AValue);
  /// Sizes of generated controls in pixels at 96 pixels per inch: buttons' height (25),
  /// separators' height (2), the left edge of buttons and separators (10), the layout distance of
  /// the boxes (8). Heights are kept within 0..kMaxMetric and the edge within -kMaxMetric..kMaxMetric
  /// (a window's extent): the box's layout adds them to other edges.
  static constexpr vcl::Integer kMaxMetric = 32767;
  vcl::Integer ButtonHeight() const noexcept { return FButtonHeight; }
  void SetButtonHeight(vcl::Integer AValue) noexcept {
    FButtonHeight = std::clamp<vcl::Integer>(AValue, 0, kMaxMetric);
    FBuilt.clear();
  }
  vcl::Integer SeparatorHeight() const noexcept { return FSeparatorHeight; }
  void SetSeparatorHeight(vcl::Integer AValue) noexcept {
    FSeparatorHeight = std::clamp<vcl::Integer>(AValue, 0, kMaxMetric);
    FBuilt.clear();
  }
  vcl::Integer MarginWidth() const noexcept { return FMarginWidth; }
  void SetMarginWidth(vcl::Integer AValue) noexcept {
    FMarginWidth = std::clamp<vcl::Integer>(AValue, -kMaxMetric, kMaxMetric);
    FBuilt.clear();
  }
  vcl::Integer ControlsDistance() const noexcept { return FControlsDistance; }
  void SetControlsDistance(vcl::Integer AValue) noexcept {
    FControlsDistance = AValue;
    FBuilt.clear();
  }
  /// Asked for every action whether it is shown (Sender: the controller; Active starts True).
  TQCLPrepareActionEvent OnPrepare;

  /// Rebuilds the generated controls, menu items and tool controls from the action list (see the
  /// unit's comment). A call while a rebuild runs is ignored; an exception of a handler leaves the
  /// controller ready for the next call and the box's alignment enabled.
  void RefreshActions();

  /// The controls, menu items and tool controls of the last rebuild, in the order made.
  const std::vector<vcl::TControl*>& GeneratedControls() const noexcept { return FControls; }
  const std::vector<vcl::TMenuItem*>& GeneratedMenuItems() const noexcept { return FMenuItems; }
  const std::vector<vcl::TControl*>& ToolControls() const noexcept { return FToolControls; }
  /// The box of the controls of KeepApart actions (inside the control box); null when none.
  TQCLCustControlBox* KeepApartBox() const noexcept { return FKeepApartBox; }

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 protected:
  /// Whether AAction is shown: OnPrepare decides (True without one).
  virtual bool PrepareAction(vcl::TContainedAction* AAction);
  /// The control for AAction (owned by the action; freed by the controller); null here.
  virtual vcl::TControl* CreateControl(vcl::TContainedAction* AAction) { return nullptr; }
  /// AControl of AAction was placed in its box; nothing here.
  virtual void ControlAdded(vcl::TContainedAction* AAction, vcl::TControl* AControl) {}
  /// A refresh kept the controls of the last build (GeneratedControls), which may have changed
  /// through their actions since; nothing here.
  virtual void ControlsKept() {}
  /// The menu item for AAction; null here.
  virtual vcl::TMenuItem* CreateActionMenuItem(vcl::TContainedAction* AAction) { return nullptr; }
  /// The existing control AAction drives; null here.
  virtual vcl::TControl* GetToolControl(vcl::TContainedAction* AAction) { return nullptr; }
  /// A new box for the controls of KeepApart actions, owned by AOwner. Raises EAbstractError here.
  virtual TQCLCustControlBox* CreateControlBox(vcl::TComponent* AOwner);

 private:
  /// Clean on every action, frees what was made, leaves tool controls disabled (unless the
  /// controller is going away) and frees the keep-apart box.
  void ClearGenerated();
  void FreeControls();
  void FreeMenuItems();
  /// AControl's position puts it after the box's other controls (by the box's direction).
  static void PlaceAtEnd(vcl::TControl* AControl, TQCLCustControlBox* ABox);
  /// Makes the controls, menu item and tool control of each action of AShown, in order.
  void Build(const std::vector<vcl::TContainedAction*>& AShown);

  /// What the generated user interface of one shown action is made from: a later refresh that finds
  /// the same for every shown action, in the same order, keeps what the last one made.
  struct TBuiltAction {
    vcl::TContainedAction* Action = nullptr;
    vcl::String Name, ShortCaption, ControlHint;
    vcl::TControl* Tool = nullptr;
    TComboButtonOnPopupEvent OnPopup;
    bool ShowControl = false, ShowMenuItem = false, KeepApart = false, Default = false, Cancel = false,
         ForcedMenu = false;
    bool operator==(const TBuiltAction&) const = default;
  };
  static TBuiltAction Describe(vcl::TContainedAction* AAction, vcl::TControl* ATool);

  vcl::TCustomActionList* FActionList = nullptr;
  TQCLCustControlBox* FControlBox = nullptr;
  vcl::TMenuItem* FMenuItem = nullptr;
  // Besides the free notifications: a form frees a component untold once the last watcher outside
  // the form has let it go, so a list or box of the same owner made after this controller may be
  // gone when its destructor runs. These watches tell it.
  vcl::TComponentWatch<vcl::TCustomActionList> FActionListAlive;
  vcl::TComponentWatch<TQCLCustControlBox> FControlBoxAlive;
  vcl::TComponentWatch<vcl::TMenuItem> FMenuItemAlive;
  bool FHiddenControlBox = false;
  vcl::Integer FSavedBoxWidth = 0;
  vcl::Integer FButtonHeight = 25;
  vcl::Integer FSeparatorHeight = 2;
  vcl::Integer FMarginWidth = 10;
  vcl::Integer FControlsDistance = 8;
  bool FRunning = false;
  std::vector<vcl::TControl*> FControls;
  std::vector<vcl::TMenuItem*> FMenuItems;
  std::vector<vcl::TControl*> FToolControls;
  TQCLCustControlBox* FKeepApartBox = nullptr;
  /// The shown actions of the last rebuild; empty when nothing was built or something made then
  /// is gone or out of date.
  std::vector<TBuiltAction> FBuilt;
  TQCLCustControlBox::TLayoutDirection FBuiltDirection = TQCLCustControlBox::ldVertical;
};

/// The component library's controller: a button for a TQCLAction, a check box for a check action,
/// a separator panel for a separator action, a combo button for a multi-action, each only for an
/// action with ShowControl; menu items for actions with ShowMenuItem; the action's ToolControl.
/// Only the component library's actions are shown, those hidden by their OnPrepare too when their
/// Category is "*". A box that is not hidden is widened to its buttons' and check boxes' widths.
class TQCLActionListController : public TQCLCustActionListController {
  VCL_CLASS(TQCLActionListController, TQCLCustActionListController)
 public:
  using TQCLCustActionListController::TQCLCustActionListController;

 protected:
  bool PrepareAction(vcl::TContainedAction* AAction) override;
  vcl::TControl* CreateControl(vcl::TContainedAction* AAction) override;
  void ControlAdded(vcl::TContainedAction* AAction, vcl::TControl* AControl) override;
  /// The box is widened again for the kept buttons and check boxes (a caption may have grown).
  void ControlsKept() override;
  vcl::TMenuItem* CreateActionMenuItem(vcl::TContainedAction* AAction) override;
  vcl::TControl* GetToolControl(vcl::TContainedAction* AAction) override;
  TQCLCustControlBox* CreateControlBox(vcl::TComponent* AOwner) override;
  /// The classes of the generated controls, each made with AOwner as its owner.
  virtual vcl::TControl* CreateButton(vcl::TComponent* AOwner);
  virtual vcl::TControl* CreateCheckBox(vcl::TComponent* AOwner);
  virtual vcl::TControl* CreateSeparator(vcl::TComponent* AOwner);
  virtual vcl::TControl* CreateComboButton(vcl::TComponent* AOwner);

 private:
  /// Widens the control box (unless hidden) to AControl's optimal width, a button's or a check
  /// box's, with the box's border and the scaled layout distance on both sides.
  void WidenBoxFor(vcl::TControl* AControl);
};

/// The platform's controller: the platform-level control classes (TQvButton, TQvCheckBox,
/// TQvPanel, TQvComboButton, TQvControlBox).
class TQvActionListController : public TQCLActionListController {
  VCL_CLASS(TQvActionListController, TQCLActionListController)
 public:
  using TQCLActionListController::TQCLActionListController;

 protected:
  TQCLCustControlBox* CreateControlBox(vcl::TComponent* AOwner) override;
  vcl::TControl* CreateButton(vcl::TComponent* AOwner) override;
  vcl::TControl* CreateCheckBox(vcl::TComponent* AOwner) override;
  vcl::TControl* CreateSeparator(vcl::TComponent* AOwner) override;
  vcl::TControl* CreateComboButton(vcl::TComponent* AOwner) override;
};

}  // namespace qcl
