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

#include <functional>
#include <vector>

#include "components/MemorySelectionDialog.h"
#include "components/QCLFileIterator.h"
#include "core/Params.h"

namespace qcl {

/// One listed file.
struct TQvFileSelectionRow {
  vcl::String FileName;
  vcl::String Description;
};

/// The description of one listed file, from its full name and facts.
using TQvGetFileDescriptionRoutine =
    std::function<vcl::String(const vcl::String& AFileName, const TQCLFileInfo& AFileInfo)>;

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
  core::TQvParameters* FParamsEx = nullptr;
  /// Lists the folder for ExecuteFileSelectionDialog: names with their folder and details, no
  /// sub-folders.
  TQCLFileIterator* FileIterator = nullptr;
  /// The masks a listed file must match, separated by ";".
  vcl::String FFileMask;
  /// The caller's description routine (empty: none).
  TQvGetFileDescriptionRoutine FGetDescriptionRountine;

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
  /// The walk begins: the list is emptied.
  void FileIteratorActivate(vcl::TObject* Sender);
  /// Whether the file matches one of the masks: its name in upper case (a "." added when the
  /// whole path has none, so "*.*" also takes files without extension) against each mask in upper
  /// case, until one matches or no mask is left.
  void FileIteratorAddFileQuery(vcl::TObject* Sender, const vcl::String& FileName, const TQCLFileInfo& FileInfo,
                                bool& CanAdd);
  /// Appends the file's name without folder, and its description when there is a routine.
  void FileIteratorAddFile(vcl::TObject* Sender, const vcl::String& FileName, const TQCLFileInfo& FileInfo);
};

/// Shows AItems (sorted by file name, letter case ignored; the description column only with
/// AHasDescriptions) captioned ACaption, with the row named ADefaultFile (exactly) current, else
/// the first, through QCLDialog::ShowModal over AParentForm. Returns the index into AItems of the
/// chosen file, -1 on cancel or when AItems is empty (the dialog is then not shown). AFolder is for
/// the caller's messages only. With AParams the dialog opens with the layout kept there and keeps
/// its layout there when it closes, however it closes. Any thread may ask: the dialog is made,
/// filled, shown and freed on the main thread while the caller waits (RunWindowOnMainThread, whose
/// error a caller gets when the main thread does not take the call up).
vcl::Integer ExecuteFileSelection(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AFolder,
                                  const std::vector<TQvFileSelectionRow>& AItems, bool AHasDescriptions,
                                  vcl::StringView ADefaultFile, core::TQvParameters* AParams = nullptr);

/// Lists the files of AFolder (not its sub-folders) whose names match AMask (masks separated by
/// ";", letter case ignored) in the dialog captioned ACaption, with the description column filled
/// by ADescriptionRoutine (hidden without one), sorted by name without regard to case, the file
/// named ADefaultFile (exactly) current, else the first; shows it through QCLDialog::ShowModal over
/// AParentForm. Returns AFolder normalised to end with "/" followed by the chosen name; empty when
/// the user cancelled or the list was empty. A folder that does not exist gives an empty list.
/// With AParams the layout is kept there as ExecuteFileSelection keeps it. Any thread may ask, as
/// for ExecuteFileSelection: the folder is listed (ADescriptionRoutine called) on the main thread.
vcl::String ExecuteFileSelectionDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption,
                                       vcl::StringView AFolder, vcl::StringView AMask,
                                       const TQvGetFileDescriptionRoutine& ADescriptionRoutine,
                                       vcl::StringView ADefaultFile, core::TQvParameters* AParams);

}  // namespace qcl
