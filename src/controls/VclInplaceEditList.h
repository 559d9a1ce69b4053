// The in-place editor of grid cells that carry a button: an ellipsis button that fires an event,
// or a drop-down button that opens a pick list of values under (or above) the cell. The grid tells
// the editor per cell which edit style applies (CellEditorStyle). The list is a borderless
// top-level list box with type-ahead search.
//
//   editor->OnGetPickListitems = {&filler, &TFiller::Fill};   // the values of a cell
//
// Main thread only.
#pragma once

#include "controls/VclGrids.h"
#include "ui/StdCtrls.h"

namespace qvcl {

class TQVclInplaceEditList;

using TOnGetPickListItems = vcl::TMethod<void(Integer ACol, Integer ARow, vcl::TStrings* Items)>;

/// The drop-down list: a top-level list box that searches its items as characters are typed.
class TPopupListbox : public vcl::TCustomListBox {
  VCL_CLASS(TPopupListbox, vcl::TCustomListBox)
 public:
  explicit TPopupListbox(TQVclInplaceEditList* AEditor);
  TQVclInplaceEditList* Editor() const noexcept { return FEditor; }
  const String& SearchText() const noexcept { return FSearchText; }
  /// Handles a typed character as the list does (type-ahead); for the editor that forwards keys.
  void TypeAhead(vcl::Char& Key) { KeyPress(Key); }
  /// Makes each row as tall as a line of the list's font (11 pixels at least), so that a capital's
  /// accent and a descender show whole.
  void FitRowsToFont();

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void KeyPress(vcl::Char& Key) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;

 private:
  TQVclInplaceEditList* FEditor;
  String FSearchText;
  vcl::Cardinal FSearchTickCount = 0;
};

class TQVclInplaceEditList : public TQVclInplaceEdit {
  VCL_CLASS(TQVclInplaceEditList, TQVclInplaceEdit)
 public:
  explicit TQVclInplaceEditList(vcl::TComponent* AOwner = nullptr);
  ~TQVclInplaceEditList() override;

  vcl::TCustomListBox* ActiveList() const noexcept { return FActiveList; }
  void SetActiveList(vcl::TCustomListBox* AValue) noexcept { FActiveList = AValue; }
  Integer ButtonWidth() const noexcept { return FButtonWidth; }
  void SetButtonWidth(Integer AValue);
  Integer DropDownRows() const noexcept { return FDropDownRows; }
  void SetDropDownRows(Integer AValue) noexcept { FDropDownRows = AValue; }
  TEditStyle EditStyle() const noexcept { return FEditStyle; }
  bool ListVisible() const noexcept { return FListVisible; }
  /// The pick list (made on first use).
  TPopupListbox* PickList();
  bool PickListLoaded() const noexcept { return FPickListLoaded; }
  void SetPickListLoaded(bool AValue) noexcept { FPickListLoaded = AValue; }
  bool Pressed() const noexcept { return FPressed; }
  /// The button's rectangle (client coordinates).
  TRect ButtonRect();
  /// Puts back the text the cell had and hands it to the grid.
  void RestoreContents();

  void RefillEditorContents() override;
  void AdjustFormattingRect() override;
  /// Opens the active list under the editor (above it when there is no room below).
  virtual void DropDown();
  /// Closes the list; with AAccept a chosen value other than the text becomes the text.
  virtual void CloseUp(bool AAccept);
  /// Fills the pick list for the cell once (again while it stays empty). False when the handler
  /// closed the form for good, with this editor, which then must touch nothing of itself.
  virtual bool LoadPickListItems();
  /// Alt+Up/Down toggles the list; Enter or Escape close it; consumed keys become 0.
  virtual void HandleDropDownKeys(vcl::Word& Key, vcl::TShiftState Shift);
  virtual void FireEditButtonClick();

  TOnGetPickListItems OnGetPickListitems;
  vcl::TNotifyEvent OnEditButtonClick;

  void WndProc(vcl::TMessage& Message) override;

 protected:
  /// Hides the visible list without activating anything and marks it closed.
  void HideList();
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;

 private:
  bool HasButton() const noexcept { return FEditStyle != esSimple; }
  /// Cuts a list taller than the screen's room above and below the editor (whose top is at
  /// AEditorTop on the screen) to the larger room.
  void FitListToScreen(Integer AEditorTop);
  void TrackButton(Integer X, Integer Y);
  void EndButtonTracking();

  vcl::TCustomListBox* FActiveList = nullptr;
  Integer FButtonWidth = vcl::GetSystemMetrics(vcl::SM_CXVSCROLL);
  TPopupListbox* FPickList = nullptr;  // owned by the editor
  TEditStyle FEditStyle = esSimple;
  Integer FDropDownRows = 7;
  bool FListVisible = false;
  bool FTracking = false;
  bool FPressed = false;
  bool FPickListLoaded = false;
  String FTextBeforeEditing;
};

}  // namespace qvcl
