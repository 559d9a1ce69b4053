// The data navigator: a bar of buttons that moves through a data set and edits it. The move buttons
// (first, prior, next, last, up, down, find) come first, the action buttons (insert, append,
// delete and nine buttons for the application's own actions) 35 pixels after them; action buttons
// that do not fit move into the "Více" button's menu. The buttons' enabled states follow the data
// set: its position, whether it can be modified, the navigator's ReadOnly. An attached data grid
// serves the find and delete buttons.
//
//   auto* nav = new qcl::TQvDBNavigator(form);
//   nav->SetParent(panel);
//   nav->SetVisibleButtons(qcl::NavButtons({qcl::qvnbFirst, qcl::qvnbPrior, qcl::qvnbNext, qcl::qvnbLast}));
//   nav->SetDataSource(&source);
//
// Main thread only.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "components/DataLinkControl.h"
#include "components/DataSetLinks.h"
#include "components/QCLControls.h"
#include "components/QCLPopupMenu.h"
#include "components/QvControlsIntf.h"
#include "controls/VCLSpeedButton.h"
#include "datasets/DBLinks.h"

namespace cmpl {
struct IQvMoveRecord;
}

namespace qcl {

class TQCLDBGrid;
class TQvCustomDBNavigator;

/// The buttons, in this order: seven move buttons, then twelve action buttons.
enum TQvNavigateBtn : vcl::Byte {
  qvnbFirst, qvnbPrior, qvnbNext, qvnbLast, qvnbUp, qvnbDown, qvnbFind, qvnbInsert, qvnbAppend, qvnbDelete,
  qvnbUser1, qvnbUser2, qvnbUser3, qvnbUser4, qvnbUser5, qvnbUser6, qvnbUser7, qvnbUser8, qvnbUser9
};
constexpr int kNavButtonCount = 19;
/// A set of buttons, one bit per button.
using TQvButtonSet = vcl::Cardinal;
constexpr TQvButtonSet NavButton(TQvNavigateBtn AButton) { return TQvButtonSet(1) << AButton; }
inline TQvButtonSet NavButtons(std::initializer_list<TQvNavigateBtn> AButtons) {
  TQvButtonSet set = 0;
  for (TQvNavigateBtn b : AButtons) set |= NavButton(b);
  return set;
}
/// First to Delete: the ten buttons that are not the application's.
constexpr TQvButtonSet kDefaultNavButtons = (TQvButtonSet(1) << (qvnbDelete + 1)) - 1;
/// Whether the button is a move button (drawn flat, placed first).
constexpr bool IsMoveButton(TQvNavigateBtn AButton) { return AButton <= qvnbFind; }

enum TQvNavButtonCaptionType { qvnbtText, qvnbtGlypth };
/// Button styles (bits): repeat while held, focus rectangle.
using TQvNavButtonStyle = vcl::Byte;
constexpr TQvNavButtonStyle nsAllowTimer = 1, nsFocusRect = 2;

using EQvNavClick = vcl::TMethod<void(vcl::TObject* Sender, TQvNavigateBtn Button)>;
using EQvNavClickAllow = vcl::TMethod<void(vcl::TObject* Sender, TQvNavigateBtn Button, bool& Allow)>;
using EQvChangeEnabled = vcl::TNotifyEvent;

/// One button of the navigator.
class TQvNavButton : public qvcl::TVCLSpeedButton {
  VCL_CLASS(TQvNavButton, qvcl::TVCLSpeedButton)
 public:
  explicit TQvNavButton(vcl::TComponent* AOwner = nullptr);
  ~TQvNavButton() override;

  /// Which button of the navigator this is.
  TQvNavigateBtn Index() const noexcept { return FIndex; }
  void SetIndex(TQvNavigateBtn AValue) noexcept { FIndex = AValue; }
  /// nsAllowTimer: the button repeats its click while held.
  TQvNavButtonStyle NavStyle() const noexcept { return FNavStyle; }
  void SetNavStyle(TQvNavButtonStyle AValue) noexcept { FNavStyle = AValue; }
  /// Fires OnEnabledChange when the value changes.
  void SetEnabled(bool AValue) override;
  /// The width the caption needs: its text width ("&" removed) plus twice the width of "W", plus
  /// the drop-down mark's width for a marked button.
  vcl::Integer GetOptimalWidth();
  /// The button is marked as the drop-down button (it shows the mark and opens its menu).
  bool DropDown() const noexcept { return FDropDown; }
  void SetDropDown(bool AValue);
  /// Whether the repeat timer runs now.
  bool Repeating() const noexcept { return FRepeatTimer != 0; }

  /// Runs when the enabled state changed (the bound menu item follows it).
  vcl::TNotifyEvent OnEnabledChange;

  static constexpr vcl::Integer kDropDownMarkWidth = 12;

 protected:
  void Paint() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;

 private:
  void StopRepeat() noexcept;
  void RepeatTick();
  TQvCustomDBNavigator* Navigator() const;

  TQvNavigateBtn FIndex = qvnbFirst;
  TQvNavButtonStyle FNavStyle = 0;
  vcl::Cardinal FRepeatTimer = 0;
  bool FRepeatFast = false;
  bool FDropDown = false;
};

/// The navigator's link: data-set, editing and active changes go to the navigator.
class TQvNavDataLink : public TQvDataLink {
  VCL_CLASS(TQvNavDataLink, TQvDataLink)
 public:
  explicit TQvNavDataLink(TQvCustomDBNavigator* ANavigator);
  TQvCustomDBNavigator* Navigator() const noexcept { return FNavigator; }

 private:
  void DataSetChangedHeard(vcl::TObject*);
  void EditingChangedHeard(vcl::TObject*);
  void ActiveChangedHeard(vcl::TObject*);
  TQvCustomDBNavigator* FNavigator;
};

/// An entry of the "Více" menu standing for an action button that did not fit.
class TQvNavMenuItem {
 public:
  /// An entry with the button's caption, its index as Tag and its enabled state, bound to it.
  explicit TQvNavMenuItem(TQvNavButton* AButton);
  ~TQvNavMenuItem();
  TQvNavMenuItem(const TQvNavMenuItem&) = delete;
  TQvNavMenuItem& operator=(const TQvNavMenuItem&) = delete;

  const vcl::String& Caption() const noexcept { return FCaption; }
  vcl::NativeInt Tag() const noexcept { return FTag; }
  bool Enabled() const noexcept { return FEnabled; }
  TQvNavButton* NavButton() const noexcept { return FNavButton; }
  /// Clicks the bound button.
  void Click();
  /// Follows ANavButton's enabled state from now on.
  void BindNavButton(TQvNavButton* ANavButton);
  /// Stops following the button.
  void UnbindNavButton();
  /// Drops the button without touching it (it is gone or going).
  void ForgetNavButton() noexcept;

 private:
  void ButtonEnabledChanged(vcl::TObject* Sender);
  vcl::String FCaption;
  vcl::NativeInt FTag = 0;
  bool FEnabled = true;
  TQvNavButton* FNavButton = nullptr;
};

/// A grid of a later layer that a navigator is tied to (the multi-grid): the find and delete
/// buttons run its commands, and Up and Down move its marked records.
class IQvNavigatorGrid {
 public:
  virtual ~IQvNavigatorGrid() = default;
  /// The grid as a component: the navigator lets the grid go when the component goes.
  virtual vcl::TComponent* NavigatorGridComponent() = 0;
  /// Opens the grid's find dialog.
  virtual void FindValueInGrid() = 0;
  /// Deletes the current or the marked records, asking the user itself.
  virtual void DoDelete() = 0;
  /// The bookmarks of the marked records; empty when none is marked.
  virtual std::vector<vcl::TBookmark> MarkedRows() = 0;
  /// Marks exactly ARows (the marks change once for the whole list).
  virtual void MarkRows(const std::vector<vcl::TBookmark>& ARows) = 0;
};

/// The navigator.
class TQvCustomDBNavigator : public TQCLCustPanel, public IQvDataLinkControl {
  VCL_CLASS(TQvCustomDBNavigator, TQCLCustPanel)
  VCL_MESSAGE_HANDLERS(TQvCustomDBNavigator, TQCLCustPanel, {vcl::WM_SIZE, &TQvCustomDBNavigator::WMSize},
                       {vcl::WM_SETFOCUS, &TQvCustomDBNavigator::WMFocus},
                       {vcl::WM_KILLFOCUS, &TQvCustomDBNavigator::WMFocus},
                       {vcl::WM_GETDLGCODE, &TQvCustomDBNavigator::WMGetDlgCode},
                       {vcl::CM_ENABLEDCHANGED, &TQvCustomDBNavigator::CMEnabledChanged},
                       {WM_QV_STYLESWITCHED, &TQvCustomDBNavigator::WMStylesSwitched},
                       {WM_QVSETREADONLY, &TQvCustomDBNavigator::WMSetReadOnly})
 public:
  /// 241 x 25 pixels with its 19 buttons and the hidden "Více" button; the buttons First to Delete
  /// visible; move buttons with glyphs 24 pixels wide, action buttons with text.
  explicit TQvCustomDBNavigator(vcl::TComponent* AOwner = nullptr);
  ~TQvCustomDBNavigator() override;

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  /// True.
  bool IsDataLinkActive() override { return true; }
  bool GetDataLinkEnabled() override { return FDataLink->GetEnabled(); }
  void SetDataLinkEnabled(bool Value) override { FDataLink->SetEnabled(Value); }

  vcl::TDataSource* DataSource() const { return FDataLink->DataSource(); }
  /// Follows AValue (null: none); the buttons' states follow at once.
  void SetDataSource(vcl::TDataSource* AValue);
  TQvNavDataLink* DataLink() const noexcept { return FDataLink.get(); }

  TQvButtonSet VisibleButtons() const noexcept { return FVisibleButtons; }
  /// Shows exactly these buttons and lays the bar out again.
  void SetVisibleButtons(TQvButtonSet AValue);
  TQvNavButtonCaptionType BtnCaptionType() const noexcept { return FBtnCaptionType; }
  void SetBtnCaptionType(TQvNavButtonCaptionType AValue);
  TQvNavButtonCaptionType BtnMoveCaptionType() const noexcept { return FBtnMoveCaptionType; }
  void SetBtnMoveCaptionType(TQvNavButtonCaptionType AValue);
  /// 50; kept for the stored form, the layout does not use it.
  vcl::Integer BtnWidth() const noexcept { return FBtnWidth; }
  void SetBtnWidth(vcl::Integer AValue) noexcept { FBtnWidth = AValue; }
  vcl::Integer BtnMoveWidth() const noexcept { return FBtnMoveWidth; }
  void SetBtnMoveWidth(vcl::Integer AValue);
  bool ConfirmDelete() const noexcept { return FConfirmDelete; }
  void SetConfirmDelete(bool AValue) noexcept { FConfirmDelete = AValue; }
  /// "Vymazat řádek?" until set.
  const vcl::String& ConfirmText() const noexcept { return FConfirmText; }
  void SetConfirmText(vcl::StringView AValue) { FConfirmText = vcl::String(AValue); }
  bool ReadOnly() const noexcept { return FReadOnly; }
  /// Up, Down, Insert, Append and Delete stay disabled while read-only.
  void SetReadOnly(bool AValue);
  /// The attached data grid (null: none), whose find and delete the buttons use. Attaching one
  /// lets an attached multi-grid go.
  TQCLDBGrid* QvDBGrid() const noexcept { return FQvDBGrid; }
  void SetQvDBGrid(TQCLDBGrid* AValue);
  /// The attached multi-grid (null: none), whose find and delete the buttons use and whose marked
  /// records Up and Down move. The navigator owns AValue; attaching one lets an attached data grid
  /// go, and the navigator lets it go when its grid component is freed.
  IQvNavigatorGrid* QvMultiGrid() const noexcept { return FQvMultiGrid.get(); }
  void SetQvMultiGrid(std::unique_ptr<IQvNavigatorGrid> AValue);

  /// The caption of a button ("První", "Předchozí", ... "User9" until set).
  const vcl::String& ButtonCaption(TQvNavigateBtn AButton) const noexcept { return FCaptions[AButton]; }
  void SetButtonCaption(TQvNavigateBtn AButton, vcl::StringView AValue);
  /// The hint of a button ("Hledat (Ctrl+F)", ... until set).
  const vcl::String& ButtonHint(TQvNavigateBtn AButton) const noexcept { return FHints[AButton]; }
  void SetButtonHint(TQvNavigateBtn AButton, vcl::StringView AValue);
  /// The default caption and hint of a button.
  static vcl::String DefaultCaption(TQvNavigateBtn AButton);
  static vcl::String DefaultHint(TQvNavigateBtn AButton);
  /// A user button (qvnbUser1 ... qvnbUser9) that the navigator enables whenever its state is set.
  bool AllwaysEnabledUser(TQvNavigateBtn AButton) const noexcept;
  void SetAllwaysEnabledUser(TQvNavigateBtn AButton, bool AValue);

  /// The button of that kind.
  TQvNavButton* GetButton(TQvNavigateBtn AIndex) const noexcept { return FButtons[AIndex]; }
  /// The "Více" button.
  TQvNavButton* DropDownButton() const noexcept { return FDropDownButton; }
  /// The entries of the "Více" menu, rebuilt by each layout that overflows.
  const std::vector<std::unique_ptr<TQvNavMenuItem>>& DropDownMenu() const noexcept { return FDropDownMenu; }
  /// The popup menu the "Více" button shows under itself: one item per entry, made afresh with the
  /// entries' captions and enabled states each time it opens. Owned by the navigator.
  TQCLPopupMenu* DropDownPopup() const noexcept { return FDropDownPopup; }
  /// The keyboard's button.
  TQvNavigateBtn FocusedButton() const noexcept { return FFocusedButton; }

  /// What a click of the button does: OnBeforeClick; with an open data set BeforeAction (which may
  /// stop everything here), the button's action, then OnClick. Without an open data set only
  /// OnBeforeClick and OnClick.
  virtual void BtnClick(TQvNavigateBtn AIndex);
  /// Places the buttons (see the unit's note). Nothing before the window exists.
  void LayoutButtons();
  /// The last step of building the navigator from stored properties: the buttons are laid out,
  /// their states follow the data set again, and every one of the 19 buttons takes the navigator's
  /// font (ParentFont), whatever font was given to a single button before.
  void Loaded();

  EQvNavClick OnClick;
  EQvNavClick OnBeforeClick;
  EQvNavClickAllow BeforeAction;
  EQvChangeEnabled OnChangeEnabled;
  /// When set, Up and Down call these instead of moving the record.
  vcl::TNotifyEvent OnMoveUp;
  vcl::TNotifyEvent OnMoveDown;

  // The link's notifications.
  void DataChanged();
  void EditingChanged();
  void ActiveChanged();

 protected:
  /// Whether a record may be added or deleted here: not read-only, enabled, over an open dataset
  /// that can be modified.
  bool CanAdd();
  void CreateWnd() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// The confirmation of a delete without attached grid; OK answers True. A descendant may ask
  /// otherwise.
  virtual bool ConfirmDeleteQuestion();

 private:
  /// ConfirmDeleteQuestion, answered True only while this navigator is still there.
  bool ConfirmedWhileHere();
  friend class TQvNavButton;
  void CreateButtons();
  void ApplyTexts();
  void ButtonClicked(vcl::TObject* Sender);
  void DropDownClicked(vcl::TObject* Sender);
  void DropDownItemClicked(vcl::TObject* Sender);
  /// A press on AButton: it becomes the keyboard's button, and the navigator takes the focus. False
  /// when a handler of the focus change closed the form for good, with the navigator.
  bool ButtonMouseDown(TQvNavButton* AButton);
  bool CanClick();
  void MoveRecord(bool ADown);
  void MoveMarkedRows(cmpl::IQvMoveRecord& AMove, bool ADown);
  void DropMultiGrid() noexcept;
  void SetFocusedButton(TQvNavigateBtn AValue);
  void WMSize(vcl::TMessage& M);
  void WMFocus(vcl::TMessage& M);
  void WMGetDlgCode(vcl::TMessage& M);
  void CMEnabledChanged(vcl::TMessage& M);
  /// The styles were switched: the default panel colour under a style, else the button face strictly.
  void WMStylesSwitched(vcl::TMessage& M);
  /// A form switched read-only switches the navigator's ReadOnly (and nothing else of it).
  void WMSetReadOnly(vcl::TMessage& M);

  std::array<vcl::String, kNavButtonCount> FCaptions;
  std::array<vcl::String, kNavButtonCount> FHints;
  std::array<bool, 9> FAllwaysEnabledUser{};
  bool FReadOnly = false;
  std::unique_ptr<TQvNavDataLink> FDataLink;
  TQvButtonSet FVisibleButtons = kDefaultNavButtons;
  TQvNavButtonCaptionType FBtnCaptionType = qvnbtText;
  TQvNavButtonCaptionType FBtnMoveCaptionType = qvnbtGlypth;
  vcl::Integer FBtnWidth = 50;
  vcl::Integer FBtnMoveWidth = 24;
  vcl::String FConfirmText;
  vcl::TPoint FMinBtnSize{25, 18};
  TQvNavigateBtn FFocusedButton = qvnbFirst;
  bool FConfirmDelete = true;
  TQCLDBGrid* FQvDBGrid = nullptr;
  std::unique_ptr<IQvNavigatorGrid> FQvMultiGrid;
  std::array<TQvNavButton*, kNavButtonCount> FButtons{};
  TQvNavButton* FDropDownButton = nullptr;
  std::vector<std::unique_ptr<TQvNavMenuItem>> FDropDownMenu;
  TQCLPopupMenu* FDropDownPopup = nullptr;
  bool FLayingOut = false;
};

class TQvDBNavigator : public TQvCustomDBNavigator {
  VCL_CLASS(TQvDBNavigator, TQvCustomDBNavigator)
 public:
  explicit TQvDBNavigator(vcl::TComponent* AOwner = nullptr) : TQvCustomDBNavigator(AOwner) {}
};

}  // namespace qcl
