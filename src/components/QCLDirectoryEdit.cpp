// An edit of a folder with the folder picker behind its button.
#include "components/QCLDirectoryEdit.h"

#include "components/ComponentsTexts.h"
#include "components/FolderDialog.h"
#include "ui/Forms.h"

namespace qcl {

bool TQCLDirectoryEdit::ExecuteFileDialog(vcl::String& Name) {
  if (!TQCLCustFileNameEdit::ExecuteFileDialog(Name)) return false;
  return SelectFolder(vcl::GetParentForm(this), SChooseFolderPrompt, Name);
}

}  // namespace qcl
