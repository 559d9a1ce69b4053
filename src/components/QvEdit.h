// The platform's one-line edits as the forms use them. TQvEdit is the component library's edit (a
// data-aware masked edit whose button stays hidden); TQvDirectoryEdit is its folder edit, whose
// button (or Alt+Down) opens the folder picker and takes the chosen folder as its text.
//
//   auto* edit = new qcl::TQvEdit(form);
//   edit->SetParent(form);
//   edit->SetText(u"0000");
#pragma once

#include "components/QCLDirectoryEdit.h"
#include "components/QCLEdit.h"

namespace qcl {

class TQvEdit : public TQCLEdit {
  VCL_CLASS(TQvEdit, TQCLEdit)
 public:
  using TQCLEdit::TQCLEdit;
};

class TQvDirectoryEdit : public TQCLDirectoryEdit {
  VCL_CLASS(TQvDirectoryEdit, TQCLDirectoryEdit)
 public:
  using TQCLDirectoryEdit::TQCLDirectoryEdit;
};

}  // namespace qcl
