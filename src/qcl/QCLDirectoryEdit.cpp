// An edit of a folder with the folder picker behind its button.
#include "qcl/QCLDirectoryEdit.h"

#include "qcl/FolderDialog.h"
#include "vcl/Forms.h"

namespace qcl {

bool TQCLDirectoryEdit::ExecuteFileDialog(vcl::String& Name) {
  if (!TQCLCustFileNameEdit::ExecuteFileDialog(Name)) return false;
  return SelectFolder(vcl::GetParentForm(this), u"Zvolte příslušný adresář:", Name);
}

}  // namespace qcl
