// The file-selection dialog: the files of one folder in a data grid over an in-memory dataset with
// the columns "Název souboru" (field "FileName") and, when the caller describes its files, "Popis"
// ("Description"), sorted by file name without regard to letter case, with the navigator below;
// one of them is picked with OK, Enter or a double click. The driver lets the user choose the
// statement file with it in visual runs. Its placement and column widths can be kept in a
// parameter list of the caller ("FileSelDialogForm").
//
//   std::vector<qcl::TQvFileSelectionRow> rows = {{u"a.TXT", u"Ze dne: 07.03.2024"}};
//   vcl::Integer chosen = qcl::ExecuteFileSelection(nullptr, u"Vyberte prosím soubor výpisu", folder, rows,
//                                                   true, u"");          // index into rows, -1: none
#pragma once

#include <vector>

#include "core/Params.h"
#include "qcl/MemorySelectionDialog.h"

namespace qcl {

/// One listed file.
struct TQvFileSelectionRow {
  vcl::String FileName;
  vcl::String Description;
};

/// The dialog: a sizeable memory selection dialog whose dataset has the persistent fields
/// "FileName" and "Description" (wide text of 100 characters), open from construction; it keeps no
/// properties of its own.
class TQvFileSelectionDialog : public TQvMemorySelectionDialog {
  VCL_CLASS(TQvFileSelectionDialog, TQvMemorySelectionDialog)
 public:
  explicit TQvFileSelectionDialog(vcl::TComponent* AOwner = nullptr);
  /// The dataset closes as it goes with the form's other components.
  ~TQvFileSelectionDialog() override;

  vcl::TWideStringField* dtMainFileName = nullptr;
  vcl::TWideStringField* dtMainDescription = nullptr;
  /// The caller's list that keeps the dialog's layout (not owned; null: none). With a list the
  /// dialog reads its layout when shown and writes it with SaveLayout.
  core::TQvParameters* fParamsEx = nullptr;

  /// False: the caller keeps what the dialog remembers.
  bool UsesProperties() override { return false; }
  /// Empties the list and fills it with ARows (file names without folder), sorted by file name
  /// (letter case ignored); the first row becomes current.
  void SetRows(const std::vector<TQvFileSelectionRow>& ARows);
  /// Shows or hides the "Popis" column.
  void SetShowDescription(bool AValue);
  /// Writes the layout into fParamsEx: the list "FileSelDialogForm" with "Top", "Left", "Width",
  /// "Height", "State" (0) and "GridColumns", every column's width each followed by ";" (a hidden
  /// column's remembered width).
  void SaveLayout();

 protected:
  /// Shown: with fParamsEx the layout is read (sizeable border; missing values keep the form's own;
  /// the form kept on the work area; the i-th number of "GridColumns" becomes the i-th column's
  /// width, a part that is no number raises EConvertError). Without the list, or while it keeps
  /// no widths, the last column takes the rest of the list's width (100 pixels when the others
  /// leave it less).
  void DoShow() override;

 private:
  void FitLastColumn();
};

/// Shows AItems (sorted by file name, letter case ignored; the description column only with
/// AHasDescriptions) captioned ACaption, with the row named ADefaultFile (exactly) current, else
/// the first, through QCLDialog::ShowModal over AParentForm. Returns the index into AItems of the
/// chosen file, -1 on cancel or when AItems is empty (the dialog is then not shown). AFolder is for
/// the caller's messages only. With AParams the dialog opens with the layout kept there and keeps
/// its layout there when it closes, however it closes.
vcl::Integer ExecuteFileSelection(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AFolder,
                                  const std::vector<TQvFileSelectionRow>& AItems, bool AHasDescriptions,
                                  vcl::StringView ADefaultFile, core::TQvParameters* AParams = nullptr);

}  // namespace qcl
