// An edit of a path with a selection dialog behind its button.
#include "components/QCLFilenameEdit.h"

#include "base/ComponentWatch.h"
#include "runtime/QRLFile.h"

namespace qcl {

TQCLCustFileNameEdit::TQCLCustFileNameEdit(vcl::TComponent* AOwner) : TQCLCustButtonedEdit(AOwner) {
  Button()->SetVisible(true);
  Button()->SetEnabled(true);
  InitButtonColors();
}

void TQCLCustFileNameEdit::SetButtonImages(vcl::TCustomImageList* AImages) {
  TQCLCustButtonedEdit::SetButtonImages(AImages);
  Button()->SetImageIndex(32);
  Button()->SetDisabledImageIndex(30);
  Button()->SetHotImageIndex(34);
  Button()->SetPressedImageIndex(32);
}

void TQCLCustFileNameEdit::InitButtonColors() {
  TQCLCustButtonedEdit::InitButtonColors();
  if (CustomStyleInForce()) {
    FEditButtonNormalColor = NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow);
    FEditButtonDisabledColor = NamedStyleColor(u"acl_EditBackDisabled", vcl::clBtnFace);
    FEditButtonHotColor = NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow);
    FEditButtonFocusedColor = NamedStyleColor(u"acl_EditBackFocused", vcl::clWindow);
  }
}

void TQCLCustFileNameEdit::PopupDropDown(bool ADisableEdit) {
  TQCLCustButtonedEdit::PopupDropDown(ADisableEdit);
  // An edit bound to a field that cannot change is read-only too (its button is disabled then).
  if (!ReadOnly() && !vcl::TCustomMaskEdit::ReadOnly() && Enabled() && !GetPopupVisible()) RunFileDialog();
}

void TQCLCustFileNameEdit::RunFileDialog() {
  vcl::String name = Text();
  if (name.empty()) name = FInitialDir;
  if (name.empty()) name = qrl::QRLFile::GetSpecialFolderLocation(qrl::QRLFile::CSIDL_PERSONAL);
  bool action = true;
  // The dialog's events and the text's change may close the form for good: the edit goes with it
  // and nothing of it may be touched afterwards.
  const vcl::TComponentWatch<TQCLCustFileNameEdit> self(this);
  if (OnBeforeDialog) OnBeforeDialog(this, name, action);
  if (!self || !action) return;
  if (!ExecuteFileDialog(name) || !self) return;
  if (OnAfterDialog) OnAfterDialog(this, name, action);
  if (!self || !action) return;
  // A record that cannot be edited (a data source without AutoEdit, a read-only data set) could not
  // take the choice: the edit keeps its text rather than show a value the record never gets.
  if (IsDataLinkActive() && !DataLink()->Edit()) return;
  SetText(name);
  if (self) SetModified(true);
}

}  // namespace qcl
