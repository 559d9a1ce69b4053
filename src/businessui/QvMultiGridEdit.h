// The multi-grid's in-place editor: one buttoned edit that the grid lays over the current cell
// (TQvMultiGrid::UpdateEdit). It takes its edit style, text, length limit and decimal places from
// the selected column, completes typed text from a lookup column's pick list, keeps a float
// column's decimal places and regroups its thousands, and passes the navigation keys on to the
// grid (Tab, the arrows up and down, the page keys, Escape on an unchanged text, Delete with Ctrl
// or Alt, Ctrl+C while rows are marked). The grid creates it on first need and keeps it.
//
// Key table of the editor (what the grid gets; see KeyDown and KeyPress in QvMultiGridEdit.cpp):
//   Tab (no Alt), Page Up/Down, Up, Down, A, F                  -> the grid
//   Escape                                                       -> consumed when the text changed,
//                                                                   else the grid
//   End / Home with goAlwaysShowEditor                           -> the grid with Ctrl, or at the
//                                                                   text's end / start
//   Insert, Delete with Alt while the cell may not change        -> consumed
//   Delete without shift while the cell may not change           -> consumed
//   Ctrl+C while the grid has marked rows                        -> the grid (copy the rows)
//   Enter (character)                                            -> toggles select-all
//   Escape (character)                                           -> the cell's value again, all selected
//
// Main thread only.
#pragma once

#include "businessui/QvMultiGrid.h"
#include "components/QCLEdit.h"

namespace businessui {

/// How the editor offers values: plain, with an ellipsis button, a pick list or a lookup list.
enum TQvEditStyle { esSimple, esEllipsis, esPickList, esDataList };

class TQvInplaceEdit : public qcl::TQCLEdit {
  VCL_CLASS(TQvInplaceEdit, qcl::TQCLEdit)
  VCL_MESSAGE_HANDLERS(TQvInplaceEdit, qcl::TQCLEdit, {vcl::CM_CHILDKEY, &TQvInplaceEdit::CMChildKey},
                       {vcl::WM_GETDLGCODE, &TQvInplaceEdit::WMGetDlgCode},
                       {vcl::WM_KILLFOCUS, &TQvInplaceEdit::WMKillFocus},
                       {vcl::WM_SETFOCUS, &TQvInplaceEdit::WMSetFocus})
 public:
  /// Hidden, no tab stop, no border, style esSimple, no focus frame; the button takes the images
  /// 2 (normal), 0 (disabled), 4 (hot and pressed).
  explicit TQvInplaceEdit(vcl::TComponent* AOwner = nullptr);

  TQvMultiGrid* Grid() const noexcept { return FGrid; }
  void SetGrid(TQvMultiGrid* AGrid) noexcept { FGrid = AGrid; }
  TQvEditStyle EditStyle() const noexcept { return FEditStyle; }
  /// The button is visible for every style but esSimple.
  void SetEditStyle(TQvEditStyle AValue);
  /// Decimal places a float cell may hold (0: no check).
  vcl::Byte DecimalPlaces() const noexcept { return fDecimalPlaces; }
  void SetDecimalPlaces(vcl::Byte AValue) noexcept { fDecimalPlaces = AValue; }
  /// The text set without change handling or completion.
  void InitValue(const String& AValue);
  /// Removes the selection.
  void Deselect();
  /// Hides the window; when the editor had the focus, the grid takes it.
  void Hide();
  /// Places the editor at ALoc (grid client coordinates) with its contents read again; an empty
  /// rectangle hides it. It takes the focus when the grid has it.
  void Move(const TRect& ALoc);
  /// Whether the window lies at ALoc.
  bool PosEqual(const TRect& ALoc) const;
  /// Whether the window shows.
  bool EditorVisible() const;
  /// Style, read-only state, text (the grid's edit text), length limit and decimal places from the
  /// selected column.
  void UpdateContents();
  /// The text completion went through last (#1 after each move: the first change always counts).
  const String& LastText() const noexcept { return FLastText; }

 protected:
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyUp(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void Change() override;
  void DblClick() override;
  bool EditCanModify() override;
  /// With DecimalPlaces above 0: the text with AKey in place of the selection must be a number with
  /// at most DecimalPlaces decimals; else True.
  bool IsValidChar(vcl::Char AKey) override;
  /// The grid's ellipsis action.
  void DoDefaultButtonClick() override;

 private:
  void CMChildKey(vcl::TMessage& M);
  void WMGetDlgCode(vcl::TMessage& M);
  void WMKillFocus(vcl::TMessage& M);
  void WMSetFocus(vcl::TMessage& M);
  /// The grid's KeyDown with the same shift state; the key is consumed.
  void SendToGrid(vcl::Word& Key, vcl::TShiftState Shift);
  /// Drops a character message of the editor still waiting in the queue.
  void RemovePendingChar();
  /// Re-inserts the thousand separators of a float (or grouped integer) cell.
  void RegroupNumber();

  String FLastText = String(1, u'\x01');
  TQvMultiGrid* FGrid = nullptr;
  vcl::Word FKey = 0;
  bool fBlock = false;
  TQvEditStyle FEditStyle = esSimple;
  vcl::Byte fDecimalPlaces = 0;
  bool fWasCtrlSpace = false;
  bool FFormatting = false;
  bool fIsFocusing = true;
};

}  // namespace businessui
