// The platform's drop-down list: a combo box whose text is always one of its items, each item with
// a value of its own in a parallel list (a setting stores the value or the index, the user sees the
// text). The focused box selects with the keyboard (Up and Down, Home and End, Page Up and Page
// Down, the first letter of an item) and the mouse wheel. A click, F4 or Alt+Down drops the list of
// items down below the box: the keys then move in the list, Enter or a click on an item takes it,
// Escape or leaving the box closes the list without a change. OnChange follows every change the
// user makes, never one made in code.
//
//   auto* box = new qcl::TQvComboBox(form);
//   box->SetParent(form);
//   box->AddItem(u"Ponechat v původní složce", u"0");
//   box->SetItemIndex(0);
#pragma once

#include <vector>

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"
#include "vcl/Events.h"
#include "vcl/Messages.h"

namespace qcl {

class TQvComboBox : public vcl::TCustomControl {
  VCL_CLASS(TQvComboBox, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQvComboBox, vcl::TCustomControl, {vcl::WM_GETDLGCODE, &TQvComboBox::WMGetDlgCode})
 public:
  /// 145 x 21 pixels, a tab stop in the window colour, no items, no selection.
  explicit TQvComboBox(vcl::TComponent* AOwner = nullptr);

  /// Number of items.
  vcl::Integer ItemCount() const noexcept { return static_cast<vcl::Integer>(FItems.size()); }
  /// The text of item AIndex; raises EListError outside the list.
  vcl::String Item(vcl::Integer AIndex) const;
  /// The value of item AIndex; raises EListError outside the list.
  vcl::String Value(vcl::Integer AIndex) const;
  /// Appends an item with its value.
  void AddItem(vcl::StringView AText, vcl::StringView AValue = {});
  /// Removes every item; nothing stays selected.
  void ClearItems();
  /// The selected item, -1 for none.
  vcl::Integer ItemIndex() const noexcept { return FItemIndex; }
  /// Selects item AValue; an index outside the list (-1 too) selects nothing. No OnChange.
  void SetItemIndex(vcl::Integer AValue);
  /// The selected item's text, empty for none.
  vcl::String SelectedText() const;
  /// The selected item's value, empty for none.
  vcl::String SelectedValue() const;
  /// Selects the first item whose value is AValue (nothing when none has it). No OnChange.
  void SetSelectedValue(vcl::StringView AValue);

  /// Shows the list of items below the box (nothing without items or while it is shown).
  void DropDown();
  /// Hides the list; with AAccept its selected item becomes the box's (OnChange when it changed).
  void CloseUp(bool AAccept);
  /// Whether the list is shown.
  bool DroppedDown() const noexcept { return FDroppedDown; }

  /// After each change of the selection by the user.
  vcl::TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  bool DoMouseWheelDown(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  /// The arrow keys and letters stay with the control; Enter and Escape too while the list is shown.
  void WMGetDlgCode(vcl::TMessage& M);
  /// Selects AIndex (kept inside the list) as the user's choice: OnChange when it changed.
  void SelectByUser(vcl::Integer AIndex);
  struct TItem {
    vcl::String Text;
    vcl::String Value;
  };
  std::vector<TItem> FItems;
  vcl::Integer FItemIndex = -1;
  vcl::TCustomListBox* FList = nullptr;  // the drop-down list, made on first use
  bool FDroppedDown = false;
};

}  // namespace qcl
