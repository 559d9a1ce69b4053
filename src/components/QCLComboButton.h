// Combo buttons: a push button with a drop-down part at its right edge. A click on the main part
// runs item 0 of its list, a click on the drop-down part (or Alt+Down) opens a popup menu with all
// items (sub-menus by SubItemsDelimiter), and choosing an entry runs that item. Linked to a
// multi-action (QCLMultiAction.h) it takes the action's items, delimiter, handlers and hint.
//
//   auto* button = new qcl::TQvComboButton(form);
//   button->SetAction(printAction);                       // a TQvMultiAction
//   button->OnClick = {printAction, &qcl::TQCLCustMultiAction::StandardMultiClickEvent};
//
// Main thread only.
#pragma once

#include <memory>

#include "components/QCLButtonStyleHook.h"
#include "components/QCLControls.h"
#include "components/QCLMultiAction.h"
#include "components/QCLPopupMenu.h"

namespace qcl {

class TQCLCustComboButton : public TQCLCustButton {
  VCL_CLASS(TQCLCustComboButton, TQCLCustButton)
  VCL_MESSAGE_HANDLERS(TQCLCustComboButton, TQCLCustButton, {vcl::CM_MOUSEENTER, &TQCLCustComboButton::CMMouseEnter},
                       {vcl::CM_MOUSELEAVE, &TQCLCustComboButton::CMMouseLeave})
 public:
  /// Which part of the button the mouse is over.
  enum TMouseButtonPart { mbpMain, mbpPopup };

  /// A tab stop with a drop-down part 20 pixels wide and its own popup menu.
  explicit TQCLCustComboButton(vcl::TComponent* AOwner = nullptr);

  /// The entry captions (owned); every change rebuilds the popup menu.
  vcl::TStringList* Items() const noexcept { return FItems.get(); }
  void SetItems(const vcl::TStrings& AValue) { FItems->Assign(AValue); }
  /// Runs item Index; replaces the button's plain click event.
  TComboButtonOnClickEvent OnClick;
  /// The drop-down part exists even with one item; the main part has no look of its own then.
  bool ForcedMenu() const noexcept { return FForcedMenu; }
  void SetForcedMenu(bool AValue);
  /// Every click opens the popup menu (when there is a drop-down part).
  bool PopupOnly() const noexcept { return FPopupOnly; }
  void SetPopupOnly(bool AValue) noexcept { FPopupOnly = AValue; }
  /// Path delimiter characters of the items; a change rebuilds the popup menu.
  const vcl::String& SubItemsDelimiter() const noexcept { return FSubItemsDelimiter; }
  void SetSubItemsDelimiter(vcl::StringView AValue);
  /// Runs before the popup menu opens.
  TComboButtonOnPopupEvent OnPopup;
  /// OnPopup runs, but no menu opens.
  bool DoNotPopupMenu() const noexcept { return FDoNotPopupMenu; }
  void SetDoNotPopupMenu(bool AValue) noexcept { FDoNotPopupMenu = AValue; }
  /// The width of the drop-down part in pixels, kept within 0 .. 32767 (a window's extent);
  /// setting it repaints.
  vcl::Integer PopupWidth() const noexcept { return FPopupWidth; }
  void SetPopupWidth(vcl::Integer AValue);
  /// Whether the button has a drop-down part: more than one item, or ForcedMenu.
  bool HasDropDown() const;
  /// The popup menu of the items (owned by the button).
  TQCLPopupMenu* DropDownMenu() const noexcept { return FPopupMenu; }
  /// The part the mouse was over last.
  TMouseButtonPart MousePart() const noexcept { return FMousePart; }
  /// Whether the mouse is over the button.
  bool MouseInside() const noexcept { return FMouseInside; }

  /// The button's look through the active style's push-button elements (the system look's or a
  /// custom style's), each part in its own state. The main part (the whole button without a
  /// drop-down part): disabled; pressed while the button is held down with the mouse over the main
  /// part; hot with the mouse over it; defaulted while the button answers Enter (focused, or the
  /// default button with the focus on no other push button); else normal. Its caption, centred on
  /// one line (cut with an ellipsis), keeps clear of the drop-down part. The drop-down part of an
  /// enabled button without ForcedMenu is a second element in the same states for itself (pressed
  /// and hot with the mouse over the drop-down part), with a separating line in the caption's colour
  /// under a custom style; every drop-down part shows the downward arrow. A focused button has a
  /// focus frame inside the main part's face (round the whole face with ForcedMenu), and one inside
  /// the drop-down part's when that has its own element.
  void PaintFace(vcl::TCanvas& ACanvas);

  /// A drop-down part: PopupWidth more than a plain button's.
  vcl::Integer GetOptimalWidth() override;
  /// PopupOnly or the mouse over the drop-down part (with one) now: DropDown; otherwise
  /// OnClick(Self, 0), also after the mouse left the button over the drop-down part (a key's
  /// click). Neither the action nor ModalResult runs here.
  void Click() override;
  /// A linked TQCLAction updates first and a disabled one opens nothing; an enabled button shows
  /// the menu (unless ForcedMenu, its first entry is the default one): OnPopup, then (unless
  /// DoNotPopupMenu) the menu just below the button. Returns when the menu closed.
  void DropDown();
  /// Runs item Index: with an action linked, OnClick(Self, Index) when it is set (also when it is
  /// the multi-action's OnExecuteItem that ActionChange took over), else the link executes the
  /// action; without an action, OnClick(Self, Index) when set.
  virtual void ItemClick(vcl::TObject* Sender, vcl::Integer Index);
  /// Finishes a popup entry before it is added: a linked multi-action's extended shortcut of the
  /// entry's item.
  virtual void PrepareMenuItem(vcl::TMenuItem* Item);

 protected:
  /// A drop-down part: PopupWidth less than a plain button's.
  vcl::Integer GetCaptionRight() const override;
  /// A TCustomAction gives caption, enabled state, hint and visibility; a multi-action also its
  /// items, delimiter, item handler, popup handler and ControlHint as the hint.
  void ActionChange(vcl::TObject* Sender, bool CheckDefaults) override;
  /// PaintFace while the style services are on; otherwise the plain 3-D faces.
  void Paint() override;
  void MouseMove(vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  /// Alt+Down (Alt alone as modifier) drops the menu down.
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void CMMouseEnter(vcl::TMessage& M);
  void CMMouseLeave(vcl::TMessage& M);

 private:
  void RebuildMenu();
  void ItemsChange(vcl::TObject*) { RebuildMenu(); }
  void EntryClick(vcl::TObject* Sender);
  void TrackPart(vcl::Integer X);

  std::unique_ptr<vcl::TStringList> FItems;
  TQCLPopupMenu* FPopupMenu = nullptr;
  bool FForcedMenu = false;
  bool FPopupOnly = false;
  vcl::String FSubItemsDelimiter;
  bool FDoNotPopupMenu = false;
  vcl::Integer FPopupWidth = 20;
  TMouseButtonPart FMousePart = mbpMain;
  bool FMouseInside = false;
};

class TQCLComboButton : public TQCLCustComboButton {
  VCL_CLASS(TQCLComboButton, TQCLCustComboButton)
 public:
  using TQCLCustComboButton::TQCLCustComboButton;
};

/// The platform's combo button: an entry of a linked TQvMultiAction runs through the action's
/// ExecuteItem (counted) unless OnClick is a handler of its own.
class TQvComboButton : public TQCLComboButton {
  VCL_CLASS(TQvComboButton, TQCLComboButton)
 public:
  using TQCLComboButton::TQCLComboButton;
  void ItemClick(vcl::TObject* Sender, vcl::Integer Index) override;

 protected:
  /// The component library's link (components/QCLAction.h): hints show the action's shortcut.
  vcl::TControlActionLinkClass GetActionLinkClass() override;
};

/// The combo button under a custom style: a button with a drop-down part of its own (not a forced
/// menu) paints its own face in the style (TQCLCustComboButton::PaintFace, each part in its
/// state); another one takes the push button's look. Then, for a button with more than one item, the drop-down arrow (a downward
/// triangle 7, 5, 3 and 1 pixels wide) in the caption's colour, centred in the drop-down part.
class TQCLCustComboButtonStyleHook : public TQCLButtonStyleHook {
  VCL_CLASS(TQCLCustComboButtonStyleHook, TQCLButtonStyleHook)
 public:
  using TQCLButtonStyleHook::TQCLButtonStyleHook;
  void Paint(vcl::TCanvas& ACanvas) override;
};

}  // namespace qcl
