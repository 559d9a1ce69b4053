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

#include <vector>

#include "businessui/QvMultiGrid.h"
#include "businessui/QvRollComboEditPopup.h"
#include "components/QCLEdit.h"
#include "controls/VclDBGrids.h"
#include "dynsql/RollInterfaces.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace businessui {

/// How the editor offers values: plain, with an ellipsis button, a pick list or a lookup list.
enum TQvEditStyle { esSimple, esEllipsis, esPickList, esDataList };

class TQvInplaceEdit;
class TQvMultiGridCustomRollColumn;

/// The editor's pick list: a bordered top-level list under the editor that never takes the focus.
/// Typed characters select the first item beginning with what was typed (a pause of more than 2 s
/// starts anew; at most 32 characters); a release of the left button closes it, accepting inside.
class TQvPopupListbox : public vcl::TCustomListBox {
  VCL_CLASS(TQvPopupListbox, vcl::TCustomListBox)
 public:
  explicit TQvPopupListbox(TQvInplaceEdit* AEditor);
  /// What was typed to search (Backspace and Escape clear it).
  const String& SearchText() const noexcept { return FSearchText; }
  void KeyPress(vcl::Char& Key) override;
  /// Never: the editor keeps the focus while the list shows, also when an item is clicked.
  bool CanFocus() override { return false; }

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void WndProc(vcl::TMessage& Message) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;

 private:
  TQvInplaceEdit* FEditor;
  String FSearchText;
  vcl::Cardinal FSearchTickCount = 0;
};

/// The editor's lookup list: the records of a lookup field's lookup dataset, each with its key.
class TQvPopupDataList : public TQvPopupListbox {
  VCL_CLASS(TQvPopupDataList, TQvPopupListbox)
 public:
  using TQvPopupListbox::TQvPopupListbox;
  /// Lists the records of AField's lookup dataset (its result field's text, its lookup key fields'
  /// value) and selects the record of AField's current key.
  void Fill(vcl::TField* AField);
  /// Empties the list.
  void ClearKeys() { FKeys.Clear(Items()); }
  /// The key of the selected record; Null when none is selected.
  vcl::Variant KeyValue() const { return FKeys.KeyOf(ItemIndex()); }

 private:
  qvcl::TLookupListKeys FKeys;
};

class TQvInplaceEdit : public qcl::TQCLEdit {
  VCL_CLASS(TQvInplaceEdit, qcl::TQCLEdit)
  VCL_MESSAGE_HANDLERS(TQvInplaceEdit, qcl::TQCLEdit, {vcl::CM_CHILDKEY, &TQvInplaceEdit::CMChildKey},
                       {vcl::WM_GETDLGCODE, &TQvInplaceEdit::WMGetDlgCode},
                       {vcl::WM_KILLFOCUS, &TQvInplaceEdit::WMKillFocus},
                       {vcl::WM_SETFOCUS, &TQvInplaceEdit::WMSetFocus},
                       {vcl::WM_LBUTTONUP, &TQvInplaceEdit::WMLButtonUp},
                       {vcl::CM_CANCELMODE, &TQvInplaceEdit::CMCancelMode},
                       {vcl::CM_WANTSPECIALKEY, &TQvInplaceEdit::CMWantSpecialKey})
 public:
  /// Hidden, no tab stop, no border, style esSimple, no focus frame; the button takes the images
  /// 2 (normal), 0 (disabled), 4 (hot and pressed).
  explicit TQvInplaceEdit(vcl::TComponent* AOwner = nullptr);

  TQvMultiGrid* Grid() const noexcept { return FGrid; }
  void SetGrid(TQvMultiGrid* AGrid) noexcept { FGrid = AGrid; }
  /// The editor's area is repainted with erasing, and the same area of the grid beneath it without.
  void Invalidate() override;
  /// Focuses the editor's window when it is shown, then repaints the grid's rows.
  void SetFocus() override;
  TQvEditStyle EditStyle() const noexcept { return FEditStyle; }
  /// The button is visible for every style but esSimple.
  void SetEditStyle(TQvEditStyle AValue);
  /// Decimal places a float cell may hold (0: no check).
  vcl::Byte DecimalPlaces() const noexcept { return FDecimalPlaces; }
  void SetDecimalPlaces(vcl::Byte AValue) noexcept { FDecimalPlaces = AValue; }
  /// The text set without change handling or completion.
  void InitValue(const String& AValue);
  /// Removes the selection.
  void Deselect();
  /// Hides the window; when the editor had the focus, the grid takes it.
  void Hide();
  /// Places the editor at ALoc (grid client coordinates) with its contents read again; an empty
  /// rectangle hides it. It takes the focus when the grid has it. False when the column's handler
  /// run as the cell is read closed the form, with the grid and this editor.
  bool Move(const TRect& ALoc);
  /// Whether the window lies at ALoc.
  bool PosEqual(const TRect& ALoc) const;
  /// Whether the window shows.
  bool EditorVisible() const;
  /// Whether AText, the number to be written into the selected cell, lies within the bounds the
  /// grid's OnGetBoundaryValues gives it (see IsValidChar). True without bounds, for a blank text and
  /// for a text that is no number (the column refuses that one).
  bool TextWithinBounds(const String& AText);
  /// Style, read-only state, text (the grid's edit text), length limit and decimal places from the
  /// selected column. False as Move.
  bool UpdateContents();
  /// AColumn's field changed: while the editor shows AColumn's cell in edit mode it reads the cell
  /// again (UpdateContents), unless it holds typed text not yet written (that text is kept). False
  /// as Move.
  bool ColumnDataChanged(TQvMultiGridCustomColumn* AColumn);
  /// The text completion went through last (#1 after each move: the first change always counts).
  const String& LastText() const noexcept { return FLastText; }

  /// Drops the pick list down under the editor (above it when there is no room below): the
  /// column's pick list, DropDownRows high at most, the item equal to the cell's text selected.
  /// Nothing while a list shows or for a style without a list.
  void DropDown();
  /// Closes a dropped list; with AAccept the selected item becomes the cell's text and is written
  /// when the cell may change.
  void CloseUp(bool AAccept);
  /// Whether a list is dropped down.
  bool ListVisible() const noexcept { return FListVisible; }
  /// The pick list (made for esPickList); null before.
  TQvPopupListbox* PickListBox() const noexcept { return FPickList; }
  /// The lookup list (made for esDataList); null before.
  TQvPopupDataList* DataListBox() const noexcept { return FDataList; }
  /// A date column's calendar is open (the caret is hidden meanwhile).
  bool DatePopupVisible() const noexcept { return FDatePopupVisible; }
  void SetDatePopupVisible(bool AValue) noexcept { FDatePopupVisible = AValue; }
  /// True: the button's normal, disabled and hot colours become the transparent key colour
  /// $FF00FF (the date images are drawn on it); False: the colours the edit starts with (those of
  /// the style in force).
  void ResetColors(bool AUseTransparent);
  /// Whether the next release of the left button selects the whole text (the first click into
  /// the editor after it took the focus).
  bool IsFocusing() const noexcept { return FIsFocusing; }
  /// A caret of the editor's height, 2 pixels wide for a bold font, else 1, shown.
  void SetShowCaret();
  void SetHideCaret();

  // The suggestion drop-down of roll columns whose roll offers suggestions.
  /// A list style: its list; a roll column: the suggestions; otherwise the grid's ellipsis action.
  void PopupDropDown(bool ADisableEdit) override;
  /// A roll column: a visible drop-down without a pending search closes as usual; else it is
  /// hidden and, accepting a changed text the cell may take, the roll's first suggestion for the
  /// text is applied. Other columns: the list closes.
  void PopupCloseUp(bool AAccept) override;
  /// A search for suggestions waits for its timer.
  bool SuggestionPending() const;
  /// The suggestion drop-down; null while no roll column with suggestions was edited.
  TQvRollComboEditPopup* SuggestionPopup();

 protected:
  /// The focus coming to the editor makes the grid, not the editor, the form's focused control (the
  /// screen's active control, whose change it announces); when the form refuses that (a control
  /// that had the focus kept it), the editor does not handle the focus either.
  void WndProc(vcl::TMessage& Message) override;
  /// The editor's window clips its children (the button).
  void CreateParams(vcl::TCreateParams& Params) override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyUp(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void Change() override;
  void DblClick() override;
  bool EditCanModify() override;
  /// With DecimalPlaces above 0: the text with AKey in place of the selection must be a number with
  /// at most DecimalPlaces decimals that is within the grid's OnGetBoundaryValues when it is
  /// assigned, or may still come into them as digits follow (below positive bounds, above negative
  /// ones). An integer cell (DecimalPlaces 0) is held to those bounds too. Anything else: True.
  bool IsValidChar(vcl::Char AKey) override;
  /// The bounds of the selected cell's number from the grid's OnGetBoundaryValues and the decimal
  /// places they are compared at; False when nothing bounds it.
  bool CellBounds(vcl::Extended& ALow, vcl::Extended& AHigh, vcl::Integer& APlaces);
  /// The list's drop-down; on a roll column the suggestions close accepting first; else the grid's
  /// ellipsis action.
  void DoDefaultButtonClick() override;
  /// The suggestion drop-down for a roll column whose roll offers suggestions.
  qcl::TQCLPopupWindow* CreatePopup() override;
  bool PopupHasValue() override { return true; }
  /// The selected suggestion becomes the cell's value.
  void ApplyPopupValue() override;
  bool GetPopupVisible() override;
  /// Cut, paste, undo and clear need a cell that may change (the record goes into edit mode, so
  /// that what the message puts into the editor is written); else they end silently.
  void BeforePaste() override;
  void BeforeCut() override;
  void BeforeUndo() override;
  void BeforeClear() override;

 private:
  /// The text's rectangle: the client area 2 pixels in from the left and, from the right, the
  /// button's width + 1 while the button shows (else 2 pixels); the font's text height centred.
  void UpdateEditRect();
  void CMChildKey(vcl::TMessage& M);
  void CMWantSpecialKey(vcl::TMessage& M);
  /// The keys of the drop-downs (Enter and Escape on a dropped list, Alt+Down/Up/End); True when
  /// consumed. With a list dropped down the other keys go to the list.
  bool DropDownKeys(vcl::Word& Key, vcl::TShiftState Shift);
  void WMGetDlgCode(vcl::TMessage& M);
  void WMKillFocus(vcl::TMessage& M);
  void WMSetFocus(vcl::TMessage& M);
  /// The first release after the focus came selects all.
  void WMLButtonUp(vcl::TMessage& M);
  /// The edit's own cancel-mode handling, then the selected column's (a date column closes its calendar).
  void CMCancelMode(vcl::TMessage& M);
  /// The grid's KeyDown with the same shift state; the key is consumed.
  void SendToGrid(vcl::Word& Key, vcl::TShiftState Shift);
  /// Drops a character message of the editor still waiting in the queue.
  void RemovePendingChar();
  /// The decimal places of AField in AColumn: the field's Precision, unless the grid's
  /// OnGetCellDecimalPlaces decides; without that event a business-object dataset's current object
  /// answers through its field information for the column's field name, or an in-memory dataset's
  /// field-precision event when it answers True.
  vcl::Integer CellDecimalPlaces(TQvMultiGridCustomColumn* AColumn, vcl::TFloatField* AField);
  /// Re-inserts the thousand separators of a float (or grouped integer) cell.
  void RegroupNumber();
  /// The selected column when it is a roll column edited with the ellipsis style.
  TQvMultiGridCustomRollColumn* RollColumn() const;
  /// After a change of the text: prepares the suggestions and (re)starts their timer.
  void SuggestionStep();
  void StartChangeTimer();
  void StopChangeTimer();
  void ProcessChangeTimer(vcl::TObject* Sender);
  /// PopupCloseUp(true) for a key; false when the value it wrote closed the form, with this editor.
  bool TakeSuggestion();
  /// Writes the suggested record into the cell.
  void ApplySuggestion(const vcl::IPtr<dynsql::IQvWhispererItem>& AItem);
  void SetTextFromPopup(vcl::TObject* Sender, const String& AText);
  vcl::IPtr<business::IQvBusinessObject> GridDataObject() const;

  String FLastText = String(1, u'\x01');
  /// The column whose cell UpdateContents last showed (only compared, never reached through).
  const void* FContentsColumn = nullptr;
  TQvMultiGrid* FGrid = nullptr;
  vcl::Word FKey = 0;
  /// The key fields a lookup list writes for AColumn: its lookup field's key fields (one or more,
  /// ";"-separated) when all exist and may change (neither the column nor the grid read-only, the
  /// grid's link active and writable); else none.
  std::vector<vcl::TField*> LookupKeyFields(TQvMultiGridCustomColumn* AColumn) const;
  /// Writes AKey, chosen in the lookup list, into the selected column's key fields (an array of
  /// their values for several); the editor then shows the lookup field's new text.
  void AcceptLookupKey(const vcl::Variant& AKey);

  bool FBlock = false;
  TQvEditStyle FEditStyle = esSimple;
  vcl::Byte FDecimalPlaces = 0;
  bool FWasCtrlSpace = false;
  bool FFormatting = false;
  bool FIsFocusing = true;
  TQvPopupListbox* FPickList = nullptr;
  TQvPopupDataList* FDataList = nullptr;
  TQvPopupListbox* FActiveList = nullptr;
  bool FListVisible = false;
  bool FDatePopupVisible = false;
  vcl::TTimer* FChangeTimer = nullptr;
  TQvComponentProfiling FProfiling;
};

/// The editor under a custom style: the edit's colours, and no frame (the cell is the frame).
class TQvInplaceEditStyleHook : public qcl::TQCLCustEditStyleHook {
  VCL_CLASS(TQvInplaceEditStyleHook, qcl::TQCLCustEditStyleHook)
 public:
  using qcl::TQCLCustEditStyleHook::TQCLCustEditStyleHook;
  /// Paints nothing.
  void PaintNC(vcl::TCanvas& ACanvas) override {}
};

/// Registers the multi-grid's classes by name (forms that hold them can be read) and the editor's
/// style hook; Finalize takes them back. Counted: only the first start and the last end act.
void InitializeQvMultiGridUnit();
void FinalizeQvMultiGridUnit();

}  // namespace businessui
