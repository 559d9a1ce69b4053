// The file-selection dialog: the files of one folder in a list with the columns "Název souboru" and
// (when the caller describes its files) "Popis", sorted by name without regard to letter case, one
// of them picked with OK, Enter or a double click. The driver lets the user choose the statement
// file with it in visual runs.
//
// The list is a small two-column list of its own (title row, full-row selection, a vertical scroll
// bar; Up, Down, Page Up, Page Down, Home, End and the wheel move the selection).
//
//   std::vector<qcl::TQvFileSelectionRow> rows = {{u"a.TXT", u"Ze dne: 07.03.2024"}};
//   vcl::Integer chosen = qcl::ExecuteFileSelection(nullptr, u"Vyberte prosím soubor výpisu", folder, rows,
//                                                   true, u"");          // index into rows, -1: none
#pragma once

#include <vector>

#include "core/Params.h"
#include "qcl/ModalDialog.h"

namespace qcl {

/// One listed file.
struct TQvFileSelectionRow {
  vcl::String FileName;
  vcl::String Description;
};

/// The list of the file-selection dialog.
class TQvFileList : public vcl::TCustomControl {
  VCL_CLASS(TQvFileList, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQvFileList, vcl::TCustomControl, {vcl::WM_GETDLGCODE, &TQvFileList::WMGetDlgCode},
                       {vcl::WM_VSCROLL, &TQvFileList::WMVScroll}, {vcl::WM_SETFOCUS, &TQvFileList::WMFocus},
                       {vcl::WM_KILLFOCUS, &TQvFileList::WMFocus}, {vcl::WM_SIZE, &TQvFileList::WMSize})
 public:
  explicit TQvFileList(vcl::TComponent* AOwner = nullptr);

  /// The rows in display order; setting them selects the first and scrolls to the top.
  const std::vector<TQvFileSelectionRow>& Rows() const noexcept { return FRows; }
  void SetRows(std::vector<TQvFileSelectionRow> ARows);
  /// The selected row; -1 when the list is empty. Setting it (cut to the rows) scrolls it into view.
  vcl::Integer Row() const noexcept { return FRow; }
  void SetRow(vcl::Integer AValue);
  /// The second column is shown.
  bool ShowDescription() const noexcept { return FShowDescription; }
  void SetShowDescription(bool AValue);
  /// The first column's width (the second takes the rest).
  vcl::Integer NameColumnWidth() const noexcept { return FNameWidth; }
  void SetNameColumnWidth(vcl::Integer AValue);
  /// The first row shown.
  vcl::Integer TopRow() const noexcept { return FTopRow; }
  /// Rows that fit below the title row.
  vcl::Integer VisibleRows();
  /// The row at client Y; -1 above the rows or below the last.
  vcl::Integer RowAt(vcl::Integer Y);

  static constexpr vcl::Integer kTitleHeight = 20, kRowHeight = 18;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  bool DoMouseWheelDown(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState Shift, vcl::TPoint MousePos) override;

 private:
  void WMGetDlgCode(vcl::TMessage& M);
  void WMVScroll(vcl::TMessage& M);
  void WMFocus(vcl::TMessage& M);
  void WMSize(vcl::TMessage& M);
  void SetTopRow(vcl::Integer AValue);
  void UpdateScrollBar();

  std::vector<TQvFileSelectionRow> FRows;
  vcl::Integer FRow = -1;
  vcl::Integer FTopRow = 0;
  bool FShowDescription = true;
  vcl::Integer FNameWidth = 180;
};

/// The dialog: a modal dialog of client area 440 x 255, sizeable, the list filling its client
/// panel 5 pixels inside; it keeps no properties of its own.
class TQvFileSelectionDialog : public TModalDialog {
  VCL_CLASS(TQvFileSelectionDialog, TModalDialog)
 public:
  explicit TQvFileSelectionDialog(vcl::TComponent* AOwner = nullptr);

  TQvFileList* grdList = nullptr;
  /// The caller's list that keeps the dialog's layout (not owned; null: none). With a list the
  /// dialog reads its layout when shown and writes it with SaveLayout.
  core::TQvParameters* fParamsEx = nullptr;

  /// False: the caller keeps what the dialog remembers.
  bool UsesProperties() override { return false; }
  /// Writes the layout into fParamsEx: the list "FileSelDialogForm" with "Top", "Left", "Width",
  /// "Height", "State" (0) and "GridColumns", the columns' widths each followed by ";".
  void SaveLayout();

 protected:
  /// Shown: with fParamsEx the layout is read (sizeable border; missing values keep the form's own;
  /// the form kept on the work area; "GridColumns" sets the name column's width, a part that is no
  /// number raises EConvertError).
  void DoShow() override;

 private:
  /// A double click confirms like OK while OK is enabled.
  void grdListDblClick(vcl::TObject* Sender);
};

/// Shows AItems (sorted by file name, letter case ignored; the description column only with
/// AHasDescriptions) captioned ACaption, with the row named ADefaultFile (exactly) selected, else
/// the first, through QCLDialog::ShowModal over AParentForm. Returns the index into AItems of the
/// chosen file, -1 on cancel or when AItems is empty (the dialog is then not shown). AFolder is for
/// the caller's messages only. With AParams the dialog opens with the layout kept there and keeps
/// its layout there when it closes, however it closes.
vcl::Integer ExecuteFileSelection(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AFolder,
                                  const std::vector<TQvFileSelectionRow>& AItems, bool AHasDescriptions,
                                  vcl::StringView ADefaultFile, core::TQvParameters* AParams = nullptr);

}  // namespace qcl
