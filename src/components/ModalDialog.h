// The bases of the platform's modal dialogs. TQvCustomModalDialog keeps the dialog's working context
// and its stored properties: the size of a sizeable dialog ("FH", "FW") and the list
// "RollComboEdits", kept per user and company in the company cache of the context under
// "CustModalDlg\<Name>\", loaded once before the dialog is first shown and saved when it closes,
// only when they changed. Its frame controller keeps the frames docked in the dialog: it receives
// the dialog's context and application context, is made interactive when the dialog is shown, loads
// and saves the frames' settings in the same list and is disposed of with the dialog. TModalDialog adds the client panel, the bottom bar with OK, Storno and
// Nápověda, F1 help and the closing protocol: OK closes only when the focus can move to the OK
// button and Validate agrees; OKClosing and CancelClosing may still keep the dialog open.
//
//   class TMyDialog : public qcl::TModalDialog {
//    protected:
//     bool Validate() override { return !edName->Text().empty(); }
//   };
#pragma once

#include <memory>
#include <span>

#include "components/QCLComboBox.h"
#include "components/QCLControls.h"
#include "components/FrameIntf.h"
#include "components/QCLDialog.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "core/Qorva.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"

namespace qcl {

class TQvCustomModalDialog : public vcl::TForm, public IQvCutomModalDialog {
  VCL_CLASS(TQvCustomModalDialog, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TQvCustomModalDialog, vcl::TForm, {WM_QVREDRAW, &TQvCustomModalDialog::WMQvRedraw})
 public:
  /// A dialog of client size 331 x 162 at poScreenCenter, without a context; AfterCreate runs last.
  explicit TQvCustomModalDialog(vcl::TComponent* AOwner = nullptr);
  ~TQvCustomModalDialog() override;

  /// The dialog's own company-level clone of AContext (null clears it; core::CloneContextWithClass);
  /// the frame controller gets AContext itself; an assigned AContext also connects the dialog to its
  /// application context (ConnectToAppContext); then ContextInitialized.
  void InitContext(const vcl::IPtr<core::IQvContext>& AContext);
  vcl::IPtr<core::IQvContext> GetContext() const { return FContext; }
  /// Keeps AAppContext and hands it to the frame controller.
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);
  /// The application context: the connected one, else the context's (kept); raises QvError 1553
  /// "Aplikační kontext není k dispozici!" (esFatal) when there is none.
  virtual vcl::IPtr<qrl::IQvApplicationContext> GetAppContext();
  /// The object space of the dialog's context; EAssertionFailed without a context.
  vcl::IPtr<core::IQvObjectSpace> GetObjectSpace();
  /// The controller of the frames docked in the dialog (null only after destruction began).
  const vcl::IPtr<IQvFrameController>& FrameController() const noexcept { return FFrameController; }
  /// The form over which the dialog's message boxes appear while the dialog is not visible.
  vcl::TCustomForm* ParentForm() const noexcept { return FParentForm; }
  void SetParentForm(vcl::TCustomForm* AValue) noexcept { FParentForm = AValue; }

  /// When UsesProperties and not loaded yet: LoadProperties (once per dialog).
  void DialogLoadProperties() override;
  /// The platform's message box over MessageParentForm; the pressed button's modal result.
  vcl::Integer MessageDialog(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                             core::TMsgDlgButtons AButtons, vcl::Integer ADefault, core::TMsgDlgParams AParams,
                             bool AWithBeep);
  /// A message box with OK only over MessageParentForm.
  void ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType, bool AWithBeep);
  /// The dialog when it is visible, else ParentForm, else the hosting form of an owner that is a
  /// hosted form (IQvHostedForm, the outermost one); null otherwise.
  vcl::TCustomForm* MessageParentForm();

  /// "CustModalDlg\" + GetPropertiesName() + "\".
  virtual vcl::String GetPropertiesKey();
  /// The dialog's Name.
  virtual vcl::String GetPropertiesName();
  /// True for a sizeable border.
  virtual bool StoresFormSize();
  /// True: the dialog loads and saves its properties itself.
  virtual bool UsesProperties();
  /// Takes the stored list from the company cache (a failed read is an empty list), then
  /// LoadingProperties and PropertiesLoaded; a failure there shows "Nepodařilo se načíst parametry
  /// nastavení." (caption "Chyba"), except a backend transport error (backend::ETCPError, a lost
  /// connection among them), which passes to the caller. Nothing without a context.
  virtual void LoadProperties();
  /// Collects the list with SavingProperties and writes it to the company cache only when it
  /// differs from what was loaded; a failure shows "Nepodařilo se uložit parametry nastavení.",
  /// except a backend transport error, which passes to the caller. Nothing without a context.
  virtual void SaveProperties();
  /// "FH" and "FW" (when StoresFormSize; a size as large as the screen or larger is ignored), the
  /// code-list combo edits from "RollComboEdits", then the frames' settings from the whole list.
  virtual void LoadingProperties(core::TQvParameters& AParams);
  /// "FH" and "FW" (when StoresFormSize), the "RollComboEdits" list, then the frames' settings.
  virtual void SavingProperties(core::TQvParameters& AParams);

 protected:
  virtual void ContextInitialized() {}
  virtual void AfterCreate() {}
  virtual void PropertiesLoaded() {}
  /// Shown: DialogLoadProperties, then the frame controller becomes interactive and shows its frames.
  void DoShow() override;
  /// Saves the properties when UsesProperties; never refuses.
  bool CloseQuery() override;

 private:
  /// WM_QVREDRAW: the dialog and every window inside it are invalidated whole (frame, erased
  /// background) and painted before the message returns.
  void WMQvRedraw(vcl::TMessage& M);
  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  vcl::IPtr<core::IQvContext> FContext;
  vcl::IPtr<IQvFrameController> FFrameController;
  bool FPropertyLoaded = false;
  std::unique_ptr<core::TQvParameters> FLoadPars;
  vcl::TCustomForm* FParentForm = nullptr;
};

class TModalDialog : public TQvCustomModalDialog {
  VCL_CLASS(TModalDialog, TQvCustomModalDialog)
 public:
  /// Client size 320 x 308, bsDialog; pnClient (5 pixels of border), the 33 pixels high bottom bar
  /// with OK (default), Storno (cancel) and Nápověda, hidden while HelpContext is negative (-1 at
  /// first).
  explicit TModalDialog(vcl::TComponent* AOwner = nullptr);

  TQvPanel* pnClient = nullptr;
  TQvPanel* pnBottom = nullptr;
  TQvPanel* pnButtons = nullptr;
  TQvButton* btnOK = nullptr;
  TQvButton* btnCancel = nullptr;
  TQvButton* btnHelp = nullptr;

  vcl::Integer HelpContext() const noexcept { return FHelpContext; }
  /// The Help button shows exactly for a value of 0 or more; the buttons close up.
  void SetHelpContext(vcl::Integer AValue);
  /// Lays the buttons out again: the visible ones stand at the right edge.
  void ActualizeButtonsPanel();
  /// Hides Storno.
  void HideCancel();
  /// The help topic for a HelpContext of 0 or more (the host's help system; nothing here).
  void ShowHelp();

  /// Validate with any exception taken as False.
  bool DoValidate();

  /// Fills ACombo with AItems (a bound combo box also takes the values "0", "1", ... so that the
  /// field holds the item's index) and selects AItemIndex; a null combo box is left alone.
  virtual void FillComboBox(TQCLCustComboBox* ACombo, std::span<const vcl::String> AItems, vcl::Integer AItemIndex);

 protected:
  /// The base's CloseQuery (properties saved), then a close with modal result OK only when
  /// Validate agrees; an exception of Validate passes on.
  bool CloseQuery() override;
  /// OKClosing for modal result OK, CancelClosing otherwise; a True flag keeps the form open.
  void DoClose(vcl::TCloseAction& Action) override;
  void KeyUp(vcl::Word& Key, vcl::TShiftState Shift) override;
  virtual void CancelClosing(bool& AKeepOpen) { AKeepOpen = false; }
  virtual void OKClosing(bool& AKeepOpen) { AKeepOpen = false; }
  /// True: the dialog may close with OK.
  virtual bool Validate() { return true; }

 private:
  void btnOKClick(vcl::TObject* Sender);
  void btnHelpClick(vcl::TObject* Sender);
  vcl::Integer FHelpContext = 0;
};

}  // namespace qcl
