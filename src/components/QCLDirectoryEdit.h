// An edit of a folder: the file-name edit whose dialog is the folder picker, captioned
// "Zvolte příslušný adresář:" and shown over the edit's form.
//
//   auto* edit = new qcl::TQCLDirectoryEdit(form);
//   edit->SetParent(form);
//   edit->SetInitialDir(u"/home/user");   // where an empty edit starts the picker
//
// Main thread only.
#pragma once

#include "components/QCLFilenameEdit.h"

namespace qcl {

/// Options of the class library's folder selection; stored with the edit, not used by the picker.
enum TSelectDirOpt : vcl::Byte { sdAllowCreate = 1, sdPerformCreate = 2, sdPrompt = 4 };
using TSelectDirOpts = vcl::Byte;

class TQCLDirectoryEdit : public TQCLCustFileNameEdit {
  VCL_CLASS(TQCLDirectoryEdit, TQCLCustFileNameEdit)
 public:
  using TQCLCustFileNameEdit::TQCLCustFileNameEdit;

  TSelectDirOpts DialogOptions() const noexcept { return FDialogOptions; }
  void SetDialogOptions(TSelectDirOpts AValue) noexcept { FDialogOptions = AValue; }

 protected:
  /// The folder picker starting at Name; True with the chosen folder in Name when the user
  /// confirms. Raises as the modal-dialog service does when no dialog can be shown.
  bool ExecuteFileDialog(vcl::String& Name) override;

 private:
  TSelectDirOpts FDialogOptions = 0;
};

}  // namespace qcl
