// Multi-actions: one action that offers several sub-actions, its items. Each item is a caption
// (with a delimiter, a path of sub-menu captions ending in the item's caption) run by its index.
// The action's menu item becomes a sub-menu with one entry per item (a single item leaves it a
// plain entry that runs item 0), items may carry their own shortcuts, and the last entry, the
// item's caption with "...", opens the choice dialog over all items. A plain execution of the
// action (its shortcut, a plain control) runs item 0. Combo buttons show the same items in their
// drop-down (QCLComboButton.h).
//
//   auto* print = new qcl::TQvMultiAction(form);
//   print->SetCaption(u"Tisk");
//   print->Items()->Add(u"Sestava");
//   print->Items()->Add(u"Export\\PDF");        // with SubItemsDelimiter "\": sub-menu Export
//   print->SetSubItemsDelimiter(u"\\");
//   print->OnExecuteItem = {form, &TMyForm::PrintItem};   // (Sender, Index)
//   menu->Items()->Add(print->CreateMenuItem());
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/Classes.h"
#include "components/QCLAction.h"
#include "profiler/Profiler.h"

namespace qcl {

/// An item of a multi-action or a combo button was chosen.
using TComboButtonOnClickEvent = vcl::TMethod<void(vcl::TObject* Sender, vcl::Integer Index)>;
/// A drop-down is about to open.
using TComboButtonOnPopupEvent = vcl::TMethod<void(vcl::TObject* ASender)>;

/// Adds one entry per line of AItems under AParent, each owned by AOwner, in order. With a
/// non-empty ADelimiter a line is cut at any of its characters (leading ones skipped): every part
/// followed by more text names a sub-menu, found among the current parent's entries by caption or
/// made (owned by AOwner), and the last part is the entry's caption; without one the whole line is.
/// An entry gets Tag = its line's index and passes APrepare (when set) before it is added.
void AddItemEntries(vcl::TMenuItem* AParent, vcl::TComponent* AOwner, const vcl::TStrings& AItems,
                    vcl::StringView ADelimiter, const std::function<void(vcl::TMenuItem*)>& APrepare);

class TQCLMultiMenuControl;

class TQCLCustMultiAction : public TQCLAction {
  VCL_CLASS(TQCLCustMultiAction, TQCLAction)
 public:
  /// Shortcut texts per item index; GetShortCuts reads a line as a shortcut (0 for an empty or
  /// unknown text).
  class TQCLShortCutList : public vcl::TStringList {
   public:
    vcl::TShortCut GetShortCuts(vcl::Integer Index) const { return vcl::TextToShortCut(Get(Index)); }
  };

  explicit TQCLCustMultiAction(vcl::TComponent* AOwner = nullptr);
  ~TQCLCustMultiAction() override;

  /// The item captions (owned). Every change rebuilds the menu control's sub-menu and tells the
  /// linked controls (they take the items again).
  vcl::TStringList* Items() const noexcept { return FItems.get(); }
  void SetItems(const vcl::TStrings& AValue) { FItems->Assign(AValue); }
  /// Items get Ctrl+1, Ctrl+2 ... (up to the ninth) instead of item 0 getting the action's shortcut.
  bool ShortCutCtrlNumber() const noexcept { return FShortCutCtrlNumber; }
  void SetShortCutCtrlNumber(bool AValue);
  /// The characters that cut an item's caption into a path of sub-menus (any of them cuts).
  const vcl::String& SubItemsDelimiter() const noexcept { return FSubItemsDelimiter; }
  void SetSubItemsDelimiter(vcl::StringView AValue);
  /// A shortcut text per item index (owned); an entry that is not empty overrides the others.
  TQCLShortCutList* ExtendedShortCuts() const noexcept { return FExtendedShortCuts.get(); }
  void SetExtendedShortCuts(const vcl::TStrings& AValue) { FExtendedShortCuts->Assign(AValue); }
  /// Copied to combo buttons: a drop-down part even with one item, no bold first entry; also keeps
  /// item 0 out of ControlHint.
  bool ForcedMenu() const noexcept { return FForcedMenu; }
  void SetForcedMenu(bool AValue) noexcept { FForcedMenu = AValue; }
  /// The menu ends in the menu item's caption with "..." (Shift and the action's shortcut), which
  /// opens the choice dialog (True at first).
  bool EnableShiftModify() const noexcept { return FEnableShiftModify; }
  void SetEnableShiftModify(bool AValue);
  /// The item preselected in the choice dialog (0 at first).
  vcl::Integer ChoiceDefault() const noexcept { return FChoiceDefault; }
  void SetChoiceDefault(vcl::Integer AValue) noexcept { FChoiceDefault = AValue; }
  /// The menu control made by CreateMenuItem; null before and after Clean.
  TQCLMultiMenuControl* Control() const noexcept { return FControl; }
  /// The first line of Hint; with the application's shortcuts in hints, no shortcut and Default:
  /// "<hint> (Enter)"; then, unless ForcedMenu, " - " and item 0 without "&" (when both are not
  /// empty).
  vcl::String ControlHint() const;
  /// The index of the item whose execution began last (-1 before the first).
  vcl::Integer ExecuteItem_Index() const noexcept { return FExecuteItemIndex; }

  /// Runs item AIndex.
  TComboButtonOnClickEvent OnExecuteItem;
  /// Copied to combo buttons; runs before their drop-down opens.
  TComboButtonOnPopupEvent OnPopup;

  /// Makes the menu control of CreateMenuItem, owned by AOwner.
  virtual TQCLMultiMenuControl* CreateMenuControl(vcl::TComponent* AOwner);
  /// Runs item AIndex: OnExecuteItem(Self, AIndex), else OnExecute. Unless
  /// AWithoutActionListCheck, the action list and the application's OnActionExecute are asked
  /// first (as for any execution), and an item no handler ran is offered last to the active form's
  /// controls as targets (vcl::DispatchToActiveForm); the first that handles it ends the search.
  /// Counted as one level of TActionExecuteDeep.
  virtual void ExecuteItem(vcl::Integer AIndex, bool AWithoutActionListCheck);
  /// A new item owned by the action whose sub-menu shows the items (see the unit's comment); its
  /// own action carries caption, enabled state, hint and visibility.
  vcl::TMenuItem* CreateMenuItem() override;
  /// Forgets the menu control (the controller frees the menu item).
  void Clean() override;
  /// Also forgets the menu control when it goes with its menu item (a menu freed with its form).
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// With ClearShortCutWhenDisable and a menu control: the sub-menu gets the shortcut as it is now.
  void EnabledChanged() override;
  /// Runs the first item whose ExtendedShortCuts entry is AShortCut; False when the action is
  /// disabled or no entry has it.
  bool HandleExtendedShortCuts(vcl::TShortCut AShortCut, vcl::TShiftState AShiftState) override;
  /// The queued click of TQCLCustAction running item (the index given to StandardMultiClickEvent
  /// last; 0 for a click of the action's ToolControl).
  void StandardClickEvent(vcl::TObject* Sender) override;
  /// The counted execution; when nothing handled it and the action is enabled, item 0 runs and the
  /// answer is True.
  bool Execute() override;
  /// StandardClickEvent for item Index (dropped, with its index, while a click waits or runs).
  void StandardMultiClickEvent(vcl::TObject* Sender, vcl::Integer Index);
  /// A multi-action owned by AOwner that offers AMenu's entries as its items: an entry without
  /// children by its caption, every leaf below an entry with children by the captions along its path
  /// joined by "\" (then SubItemsDelimiter is "\"). The items follow the menu whenever it changes and
  /// whenever the action is prepared (a prepared action is active only while a menu is bound);
  /// running item i clicks its entry when that is enabled and still in the menu. Hint: the first
  /// entry's hint; OnPopup: the menu's. The menu's OnChange is taken over while bound; freeing the
  /// menu or the action unbinds both. Raises EAssertionFailed without AMenu.
  static TQCLCustMultiAction* CreatePopupMenuAction(vcl::TComponent* AOwner, vcl::StringView ACaption,
                                                    vcl::TPopupMenu* AMenu);

 private:
  void ItemsChange(vcl::TObject* Sender);
  /// The menu control rebuilds its sub-menu and every linked control takes the action again.
  void NotifyClients();

  std::unique_ptr<vcl::TStringList> FItems;
  std::unique_ptr<TQCLShortCutList> FExtendedShortCuts;
  bool FShortCutCtrlNumber = false;
  vcl::String FSubItemsDelimiter;
  bool FForcedMenu = false;
  bool FEnableShiftModify = true;
  vcl::Integer FChoiceDefault = 0;
  vcl::Integer FExecuteItemIndex = -1;
  vcl::Integer FDelayedIndex = 0;
  TQCLMultiMenuControl* FControl = nullptr;
};

class TQCLMultiAction : public TQCLCustMultiAction {
  VCL_CLASS(TQCLMultiAction, TQCLCustMultiAction)
 public:
  using TQCLCustMultiAction::TQCLCustMultiAction;
};

/// The hidden control behind a multi-action's menu item: it links to the action like a control,
/// hands caption, enabled state, hint and visibility on to the menu item's own action, and builds
/// the menu item's sub-menu from its Items. Never shown (0 x 0 at -1, -1).
class TQCLMultiMenuControl : public vcl::TControl {
  VCL_CLASS(TQCLMultiMenuControl, vcl::TControl)
 public:
  /// AOwner: the menu item whose sub-menu the control builds (another owner: no menu item).
  explicit TQCLMultiMenuControl(vcl::TComponent* AOwner = nullptr);

  /// The item captions (owned); every change rebuilds the sub-menu.
  vcl::TStringList* Items() const noexcept { return FItems.get(); }
  void SetItems(const vcl::TStrings& AValue) { FItems->Assign(AValue); }
  /// Runs the chosen item; replaces the control's plain click event.
  TComboButtonOnClickEvent OnClick;
  /// The shortcut of item 0 (and, with Shift, of the "..." entry).
  vcl::TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(vcl::TShortCut AValue) noexcept { FShortCut = AValue; }
  /// The menu item whose sub-menu the control builds; null when none.
  vcl::TMenuItem* MenuItem() const noexcept { return FMenuItem; }

  /// Rebuilds the menu item's sub-menu from Items (see the unit's comment).
  void ItemsChanged();
  /// The "..." entry: raises Exception "Choice is not a supported method in class
  /// TQCLMultiMenuControl." here.
  virtual void Choice();

 protected:
  vcl::TControlActionLinkClass GetActionLinkClass() override;
  /// The inherited handling, then the menu item's action takes caption, enabled state, hint and
  /// visibility; a TCustomAction gives check mark, help context, image and shortcut; a
  /// multi-action its Items and OnExecuteItem.
  void ActionChange(vcl::TObject* Sender, bool CheckDefaults) override;
  /// Runs item AIndex: OnClick when it is not the action's own item handler, else the
  /// multi-action's ExecuteItem.
  void ExecuteIndex(vcl::TObject* Sender, vcl::Integer AIndex);

 private:
  friend class TQCLMultiMenuActionLink;
  void ItemClick(vcl::TObject* Sender);
  void ItemsChange(vcl::TObject* Sender) { ItemsChanged(); }
  /// The menu item's action takes the control's caption, enabled state, hint and visibility.
  void CopyToItemAction();

  std::unique_ptr<vcl::TStringList> FItems;
  vcl::TShortCut FShortCut = 0;
  vcl::TMenuItem* FMenuItem = nullptr;
};

/// The platform's multi-action: the "..." entry opens the choice dialog over the items.
/// The platform's multi-action: Execute and ExecuteItem are profiled calls ("<action name>",
/// "Execute" / "ExecuteItem") of the action-list area ("ALA") of the profiler service that the
/// action's application context offers. The area's profiler is looked up on each call until one
/// is found, then kept; without one the calls run unprofiled.
class TQvMultiAction : public TQCLMultiAction {
  VCL_CLASS(TQvMultiAction, TQCLMultiAction)
 public:
  using TQCLMultiAction::TQCLMultiAction;
  TQCLMultiMenuControl* CreateMenuControl(vcl::TComponent* AOwner) override;
  bool Execute() override;
  void ExecuteItem(vcl::Integer AIndex, bool AWithoutActionListCheck) override;

 private:
  vcl::IPtr<profiler::IQvProfiler> Profiler();
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
};

/// The platform's menu control: Choice asks the choice dialog (the item captions, the action's
/// hint, ChoiceDefault preselected, the control's caption as the dialog's) and runs the chosen item.
class TQvMultiMenuControl : public TQCLMultiMenuControl {
  VCL_CLASS(TQvMultiMenuControl, TQCLMultiMenuControl)
 public:
  using TQCLMultiMenuControl::TQCLMultiMenuControl;
  void Choice() override;
};

}  // namespace qcl
