// An edit of a path whose button (visible from the start) opens a selection dialog. The edit brings
// the starting value (its text, else InitialDir, else the user's documents folder) and two events
// around the dialog; descendants supply the dialog itself (ExecuteFileDialog).
//
//   edit->OnBeforeDialog = qcl::TQCLFileEditDialogEvent(this, &TMyForm::BeforeDialog);  // may veto
//
// Main thread only.
#pragma once

#include "components/QCLEdit.h"

namespace qcl {

/// Around the dialog: Name is the starting value (before) or the choice (after); Action False vetoes.
using TQCLFileEditDialogEvent = vcl::TMethod<void(vcl::TObject* Sender, vcl::String& Name, bool& Action)>;

class TQCLCustFileNameEdit : public TQCLCustButtonedEdit {
  VCL_CLASS(TQCLCustFileNameEdit, TQCLCustButtonedEdit)
 public:
  /// The buttoned edit with its button visible and enabled.
  explicit TQCLCustFileNameEdit(vcl::TComponent* AOwner = nullptr);

  /// The starting value while the edit is empty.
  const vcl::String& InitialDir() const noexcept { return FInitialDir; }
  void SetInitialDir(vcl::StringView AValue) { FInitialDir = vcl::String(AValue); }
  /// The inherited popup, then, for a writable enabled edit without a visible popup, the dialog:
  /// the button's default click therefore opens it. Raises the runtime library's error when the
  /// documents folder is needed and cannot be found (the dialog does not open then).
  void PopupDropDown(bool ADisableEdit) override;

  TQCLFileEditDialogEvent OnBeforeDialog;
  TQCLFileEditDialogEvent OnAfterDialog;

 protected:
  /// Lets the user choose starting from Name: True with the choice in Name, False when cancelled.
  /// Here True with Name unchanged.
  virtual bool ExecuteFileDialog(vcl::String& Name) {
    (void)Name;
    return true;
  }
  /// The inherited indexes, then normal 32, disabled 30, hot 34, pressed 32.
  void SetButtonImages(vcl::TCustomImageList* AImages) override;
  /// As the buttoned edit's; under a custom style the focused background is "acl_EditBackFocused".
  void InitButtonColors() override;

 private:
  void RunFileDialog();
  vcl::String FInitialDir;
};

}  // namespace qcl
