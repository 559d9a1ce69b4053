// The platform's save and open dialogs and folder picker. They behave like the platform's modal dialogs:
// refused in a process that may not show windows (before anything is made), refused on any thread
// but the windows' one, owned by the given parent window, and, through ExecuteDialog and
// SelectDirectoryDialog, shown with the veil over the parent form.
//
// The save dialog is a form of the platform (TQvSaveDialogForm): the folder shown, its sub-folders
// and the files that match the chosen file type, the file name, the list of file types from the
// filter string ("description|mask|description|mask", masks separated by ";"), Uložit and Storno.
// A name without an extension gets the chosen type's extension (DefaultExt for a type of any
// extension); a folder of the name that does not exist is refused with a message; with
// ofOverwritePrompt an existing file is replaced only when the user confirms it. The open dialog is
// the same form with Otevřít: with ofFileMustExist a name of no existing file is refused with a
// message.
//
//   vcl::String file = u"vypis.xml";
//   if (qcl::TQCLSaveDialog::ExecuteSimpleDialog(qcl::fdfXML, folder, u"xml", u"Uložit výpis", file, form))
//     Save(file);
#pragma once

#include <functional>
#include <vector>

#include "components/FileDialogFilters.h"
#include "components/QCLControls.h"
#include "components/QCLDialog.h"
#include "components/QCLSystemDialogs.h"
#include "components/QvComboBox.h"
#include "components/QvEdit.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace profiler {
struct IQvProfiler;
}  // namespace profiler

namespace qcl {

/// Options of the file dialogs, the class library's bits.
enum TOpenOption : vcl::Cardinal {
  ofReadOnly = 1u << 0, ofOverwritePrompt = 1u << 1, ofHideReadOnly = 1u << 2, ofNoChangeDir = 1u << 3,
  ofShowHelp = 1u << 4, ofNoValidate = 1u << 5, ofAllowMultiSelect = 1u << 6, ofExtensionDifferent = 1u << 7,
  ofPathMustExist = 1u << 8, ofFileMustExist = 1u << 9, ofCreatePrompt = 1u << 10, ofShareAware = 1u << 11,
  ofNoReadOnlyReturn = 1u << 12, ofNoTestFileCreate = 1u << 13, ofNoNetworkButton = 1u << 14,
  ofNoLongNames = 1u << 15, ofOldStyleDialog = 1u << 16, ofNoDereferenceLinks = 1u << 17,
  ofEnableIncludeNotify = 1u << 18, ofEnableSizing = 1u << 19, ofDontAddToRecent = 1u << 20,
  ofForceShowHidden = 1u << 21
};
/// A set of TOpenOption bits.
using TOpenOptions = vcl::Cardinal;

/// The form of the save dialog.
class TQvSaveDialogForm : public vcl::TForm, public IQvWithoutModalVeil {
  VCL_CLASS(TQvSaveDialogForm, vcl::TForm)
 public:
  /// Client area 480 x 330 with the designed controls; sizeable with ofEnableSizing.
  explicit TQvSaveDialogForm(vcl::TComponent* AOwner = nullptr);

  /// Fills the types from AFilter and selects AFilterIndex (from 1; outside: the first).
  void SetFilter(const vcl::String& AFilter, vcl::Integer AFilterIndex);
  /// Shows AFolder (one that does not exist: its nearest existing parent; empty: the working
  /// folder) with its sub-folders and the files of the chosen type.
  void SetFolder(const vcl::String& AFolder);
  const vcl::String& Folder() const noexcept { return FFolder; }
  /// The file type chosen, from 1 (0 without types).
  vcl::Integer FilterIndex() const { return cbTypes->ItemIndex() + 1; }
  /// Checks the typed name as OK does: a folder (or "..") is opened and False answered; a name
  /// that can be taken makes FileName the full path and answers True. Messages tell the user why
  /// a name is refused.
  bool TryAccept();
  /// The accepted file's full path.
  const vcl::String& FileName() const noexcept { return FFileName; }

  TQvLabel* lblFolder = nullptr;
  vcl::TListBox* lbEntries = nullptr;
  TQvLabel* lblName = nullptr;
  TQvEdit* edName = nullptr;
  TQvLabel* lblType = nullptr;
  TQvComboBox* cbTypes = nullptr;
  TQvPanel* pnBottom = nullptr;
  TQvButton* btnOK = nullptr;
  TQvButton* btnCancel = nullptr;

  TOpenOptions Options = 0;
  vcl::String DefaultExt;

 private:
  struct TType {
    vcl::String Description;
    vcl::String Masks;
  };
  void FillEntries();
  void OpenEntry(vcl::Integer AIndex);
  void lbEntriesClick(vcl::TObject* Sender);
  void lbEntriesDblClick(vcl::TObject* Sender);
  void cbTypesChange(vcl::TObject* Sender);
  void btnOKClick(vcl::TObject* Sender);
  /// The extension the chosen type gives to a name without one ("" when it allows any).
  vcl::String TypeExtension() const;

  std::vector<TType> FTypes;
  vcl::String FFolder;
  vcl::String FFileName;
};

/// The platform's save dialog.
class TQCLSaveDialog : public vcl::TComponent {
  VCL_CLASS(TQCLSaveDialog, vcl::TComponent)
 public:
  explicit TQCLSaveDialog(vcl::TComponent* AOwner = nullptr);
  ~TQCLSaveDialog() override;

  vcl::String DefaultExt;
  /// "description|mask|..." pairs.
  vcl::String Filter;
  /// The chosen type, from 1; set on confirmation.
  vcl::Integer FilterIndex = 1;
  vcl::String InitialDir;
  /// The dialog's caption; "Uložit jako" when empty.
  vcl::String Title;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
  /// The file proposed (a name, or a path whose folder is shown first); the chosen path on
  /// confirmation.
  vcl::String FileName;

  /// The form whose window owns the dialog; null: none.
  vcl::TCustomForm* ModalParentForm() const noexcept { return FModalParentForm; }
  void SetModalParentForm(vcl::TCustomForm* AValue);
  /// The owner window given to the last Execute; 0: none.
  vcl::HWND ParentWnd() const noexcept { return FParentWnd; }

  /// Tells the user-interaction profiler ("QCLSaveDialog", "Execute"), checks that a window may be
  /// shown (ECannotShowWindow naming the class otherwise), then Execute with ModalParentForm's
  /// window (0 without one). True on confirmation.
  bool Execute();
  /// The interactivity check, then the dialog owned by AParentWnd (a form's window; 0: none). True
  /// on confirmation, with FileName and FilterIndex set; False on cancel, both unchanged. Any
  /// thread may ask: after the check the dialog runs on the main thread while the caller waits
  /// (RunWindowOnMainThread, whose error a caller gets when the main thread does not take the call
  /// up).
  virtual bool Execute(vcl::HWND AParentWnd);
  /// ModalParentForm := AParentForm, then Execute().
  bool Execute(vcl::TCustomForm* AParentForm);

  /// A save dialog owned by AParentForm (none for null or a reserved parent value) with the given
  /// settings, the parent veiled while it is open; on confirmation True with AFileName and
  /// AFilterIndex set, otherwise False with both unchanged. The dialog is freed and the veil
  /// removed also when something fails. Asked from another thread, the dialog runs on the main
  /// thread while the caller waits (RunWindowOnMainThread) and the choice reaches the caller.
  static bool ExecuteDialog(const vcl::String& AFilter, const vcl::String& ADefaultExt, const vcl::String& AInitialDir,
                            const vcl::String& ATitle, TOpenOptions AOptions, vcl::Integer& AFilterIndex,
                            vcl::String& AFileName, vcl::TCustomForm* AParentForm);
  /// ExecuteDialog with ofOverwritePrompt, ofHideReadOnly and ofEnableSizing.
  static bool ExecuteSimpleDialog(const vcl::String& AFilter, const vcl::String& ADefaultExt,
                                  const vcl::String& AInitialDir, const vcl::String& ATitle, vcl::Integer& AFilterIndex,
                                  vcl::String& AFileName, vcl::TCustomForm* AParentForm);
  /// The same with the filter of AFilter's kind (the folder comes before the extension here).
  static bool ExecuteSimpleDialog(TQCLFileDialogFilterKind AFilter, const vcl::String& AInitialDir,
                                  const vcl::String& ADefaultExt, const vcl::String& ATitle,
                                  vcl::Integer& AFilterIndex, vcl::String& AFileName, vcl::TCustomForm* AParentForm);
  /// The same with filter index 1, not returned.
  static bool ExecuteSimpleDialog(TQCLFileDialogFilterKind AFilter, const vcl::String& AInitialDir,
                                  const vcl::String& ADefaultExt, const vcl::String& ATitle, vcl::String& AFileName,
                                  vcl::TCustomForm* AParentForm);

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  /// Runs after the dialog's form is made, before it is shown (tests and callers that preset it).
  std::function<void(TQvSaveDialogForm&)> OnShowForm;

 protected:
  /// Shows AForm modally, owned by the window of ADialogData.
  virtual vcl::Integer TaskModalDialog(TQvSaveDialogForm& AForm, TQvDialogData& ADialogData);
  /// The caption when Title is empty ("Uložit jako") and the confirming button's ("&Uložit").
  virtual vcl::String DefaultTitle() const;
  virtual vcl::String ConfirmCaption() const;
  /// ExecuteDialog on a dialog that AMake makes for its owner (freed afterwards).
  static bool ExecuteDialogOf(TQCLSaveDialog* (*AMake)(vcl::TComponent* AOwner), const vcl::String& AFilter,
                              const vcl::String& ADefaultExt, const vcl::String& AInitialDir, const vcl::String& ATitle,
                              TOpenOptions AOptions, vcl::Integer& AFilterIndex, vcl::String& AFileName,
                              vcl::TCustomForm* AParentForm);

 private:
  vcl::TCustomForm* FModalParentForm = nullptr;
  vcl::HWND FParentWnd = 0;
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
  bool FProfilerFetched = false;
};

/// The platform's open dialog: the save dialog's form with "Otevřít", which by default takes only a
/// file that exists.
class TQCLOpenDialog : public TQCLSaveDialog {
  VCL_CLASS(TQCLOpenDialog, TQCLSaveDialog)
 public:
  /// Options ofHideReadOnly, ofPathMustExist, ofFileMustExist and ofEnableSizing.
  explicit TQCLOpenDialog(vcl::TComponent* AOwner = nullptr);
  /// An open dialog owned by AParentForm with the given settings, as TQCLSaveDialog::ExecuteDialog.
  static bool ExecuteDialog(const vcl::String& AFilter, const vcl::String& ADefaultExt, const vcl::String& AInitialDir,
                            const vcl::String& ATitle, TOpenOptions AOptions, vcl::Integer& AFilterIndex,
                            vcl::String& AFileName, vcl::TCustomForm* AParentForm);

 protected:
  vcl::String DefaultTitle() const override;
  vcl::String ConfirmCaption() const override;
};

/// Lets the user choose a folder starting at ADirectory, the parent form veiled while it is open;
/// True with the chosen folder in ADirectory on confirmation, False (unchanged) on cancel.
bool SelectDirectoryDialog(vcl::StringView ACaption, vcl::String& ADirectory, vcl::TCustomForm* AParentForm);

}  // namespace qcl
