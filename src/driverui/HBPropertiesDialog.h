// The properties dialogs of the home-banking drivers. TQvCustomHBPropertiesDialog is the common form
// (pages for payment orders, statements and signatures; file encodings, the default statement file
// and what happens to a statement file after processing); TQvVelloncourtBankPropertiesDialog adds
// the Velloncourt Bank driver's folders, programs and file naming. Both keep nothing of their own:
// they are loaded from and saved into the driver's properties list (LoadingProperties,
// SavingProperties), and the driver shows them through CreateHBPropertiesDialog.
//
//   auto dialog = driverui::CreateHBPropertiesDialog(u"VelloncourtBank");   // null for another driver
//   dialog->LoadingProperties(params);
//   if (core::QCLDialog::ShowModal(dialog->Form(), nullptr) == core::mrOk) dialog->SavingProperties(params);
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "components/ModalDialog.h"
#include "components/QvComboBox.h"
#include "components/QvEdit.h"
#include "components/QvPageControl.h"
#include "driver/CryptoObjects.h"
#include "driver/HBDriver.h"

namespace driverui {

class TQvCustomHBPropertiesDialog : public qcl::TModalDialog {
  VCL_CLASS(TQvCustomHBPropertiesDialog, qcl::TModalDialog)
 public:
  /// The form with its controls (client area 385 x 388, hints shown); the encoding lists and the
  /// actions after processing are filled and the optional parts shown by FormCreate.
  explicit TQvCustomHBPropertiesDialog(vcl::TComponent* AOwner = nullptr);
  ~TQvCustomHBPropertiesDialog() override;

  /// Fills the lists and shows the parts that the Support... answers offer; the folder edits' pickers
  /// start in the current folder while the edit is empty. Descendants call it once after their own
  /// controls are made.
  virtual void FormCreate();

  /// Whether the file encodings can be chosen (False here).
  virtual bool SupportEncoding() { return false; }
  /// Whether a default statement file can be named (False here).
  virtual bool SupportDefaultImportFileName() { return false; }
  /// Whether payment orders can be signed (False here).
  virtual bool SupportExportSignature() { return false; }

  /// False: the dialog's only store is the driver's properties list.
  bool UsesProperties() override { return false; }
  /// The base's entries, then the encodings, the default statement file and the action after
  /// processing with its folder (defaults: first encoding, empty, keep the file, no folder). The
  /// two entries of the action are created in AParams when missing.
  void LoadingProperties(core::TQvParameters& AParams) override;
  /// The base's entries, then the Support... answers (SupportEncoding also on when it was loaded
  /// on), the encodings, the trimmed default file name, the action and its trimmed folder, each
  /// found or created with its data type.
  void SavingProperties(core::TQvParameters& AParams) override;
  /// The folder edit is writable only while the action moves the file to a folder.
  void UpdateMoveToDirectory();
  /// PropertiesLoaded as the modal-dialog base runs it after loading.
  void AfterLoading() { PropertiesLoaded(); }
  /// A label wider than the room before its control (a wider font than the designed one) moves the
  /// control to the right of it, 4 pixels apart; a control that would then pass the rightmost edge
  /// of its page's controls gives up width instead, so right edges stay aligned. Runs when the form
  /// shows.
  void KeepLabelsClearOfControls();

  qcl::TQvPageControl* pgcMain = nullptr;
  qcl::TQvTabSheet* tabExport = nullptr;
  qcl::TQvTabSheet* tabImport = nullptr;
  qcl::TQvTabSheet* tabSignature = nullptr;
  qcl::TQvPageControl* pgcSignature = nullptr;
  qcl::TQvTabSheet* tabExportSignature = nullptr;
  qcl::TQvLabel* lblExportEncoding = nullptr;
  qcl::TQvComboBox* cbExportEncoding = nullptr;
  qcl::TQvLabel* lblImportEncoding = nullptr;
  qcl::TQvComboBox* cbImportEncoding = nullptr;
  qcl::TQvLabel* lblDefaultImportFileName = nullptr;
  qcl::TQvEdit* edDefaultImportFileName = nullptr;
  qcl::TQvLabel* lblFileAfterProcess = nullptr;
  qcl::TQvComboBox* cbStatementFileAfterProcess = nullptr;
  qcl::TQvLabel* lblStatementFileMoveToDirectory = nullptr;
  qcl::TQvDirectoryEdit* edStatementFileMoveToDirectory = nullptr;
  qcl::TQvButton* btnDefault = nullptr;

 protected:
  void PropertiesLoaded() override;
  /// The base's check, then the default file name without an extension (a question) and the action
  /// "move" without a folder (a message); the failing control gets the focus.
  bool Validate() override;

  /// Each label with the control on its row, for KeepLabelsClearOfControls.
  virtual std::vector<std::pair<vcl::TControl*, vcl::TControl*>> LabelledControls();
  /// The rows of the statements page from top to bottom, each the controls standing on it; FormCreate
  /// moves the rows below a hidden one up into its place, so the page shows no blank band.
  virtual std::vector<std::vector<vcl::TControl*>> StatementPageRows();
  /// The form's height shrinks until the tallest page (of those with a tab) ends 8 pixels below its
  /// lowest control shown: the rows hidden leave no band at the bottom of the pages. FormCreate
  /// runs it once the rows stand.
  void FitHeightToPages();
  /// The layout's fixes above, then the first field of the page shown gets the focus (not the tabs).
  void DoShow() override;
  /// The first field of the active page gets the focus when the focus is on the tabs or nowhere.
  void FocusFirstFieldOfPage();
  /// Another page chosen (a click on its tab, Alt with its letter): its first field gets the focus.
  void pgcMainChange(vcl::TObject* Sender);

  /// A label at ALeft, ATop on AParent.
  qcl::TQvLabel* MakeLabel(vcl::TWinControl* AParent, vcl::StringView AName, vcl::StringView ACaption,
                      vcl::Integer ALeft, vcl::Integer ATop);
  /// Activates every page between AControl and the form, then focuses AControl.
  void ShowAndFocus(vcl::TWinControl* AControl);
  /// Every control takes its default (LoadingProperties of an empty list): "Výchozí" once the user
  /// said Yes to its question.
  virtual void LoadDefaults();

 private:
  void btnDefaultClick(vcl::TObject* Sender);
  void cbStatementFileAfterProcessChange(vcl::TObject* Sender);
  /// The current user's certificate stores while signatures are offered.
  vcl::IPtr<hbd::IQvCryptCertStores> FCertSystemStores;
  /// The loaded "SupportEncoding": the encodings were switched on (false for a list without it).
  bool FEncodingsSwitchedOn = false;
};

class TQvVelloncourtBankPropertiesDialog : public TQvCustomHBPropertiesDialog {
  VCL_CLASS(TQvVelloncourtBankPropertiesDialog, TQvCustomHBPropertiesDialog)
 public:
  /// The common form with the bank's controls (client area 389 x 336), created and captioned.
  explicit TQvVelloncourtBankPropertiesDialog(vcl::TComponent* AOwner = nullptr);

  /// The common entries, then the folders, programs, file naming ("0000") and TrimZeros (True); the
  /// time limit of the programs is kept as it was given (none: the programs' default).
  void LoadingProperties(core::TQvParameters& AParams) override;
  /// The common entries, then the folders, programs and file naming as typed, TrimZeros, and the
  /// programs' time limit as it was loaded, so that OK keeps a limit the form does not show.
  void SavingProperties(core::TQvParameters& AParams) override;
  void FormCreate() override;

 protected:
  /// The common pairs and the file naming's.
  std::vector<std::pair<vcl::TControl*, vcl::TControl*>> LabelledControls() override;
  /// The folder, the program and the trimming of zeros, then the common rows.
  std::vector<std::vector<vcl::TControl*>> StatementPageRows() override;
  /// The controls' defaults; the programs' time limit, which the form does not show, stays as loaded.
  void LoadDefaults() override;
  /// The common checks, then the file naming (trimmed) by the rule the driver names its payment
  /// files by: one it would refuse is told with the rule, and the field gets the focus.
  bool Validate() override;

 public:
  qcl::TQvLabel* lblExportPath = nullptr;
  qcl::TQvDirectoryEdit* edExportPath = nullptr;
  qcl::TQvLabel* lblRunAfterExport = nullptr;
  qcl::TQvEdit* edRunAfterExport = nullptr;
  qcl::TQvLabel* lblFileNaming = nullptr;
  qcl::TQvEdit* edFileNaming = nullptr;
  qcl::TQvLabel* lblImportPath = nullptr;
  qcl::TQvDirectoryEdit* edImportPath = nullptr;
  qcl::TQvLabel* lblRunBeforeImport = nullptr;
  qcl::TQvEdit* edRunBeforeImport = nullptr;
  qcl::TQvCheckBox* chkTrimZeros = nullptr;

 private:
  /// The loaded entry of the programs' time limit (null when there was none).
  std::unique_ptr<core::TQvParameter> FRunProgramTimeLimit;
};

/// The properties dialog of the driver named ADriverName ("VelloncourtBank"), as the driver base
/// shows it; null for a driver without one.
std::unique_ptr<hbd::IQvHBPropertiesDialog> CreateHBPropertiesDialog(vcl::StringView ADriverName);

}  // namespace driverui
