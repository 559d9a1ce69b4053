// The platform's one-line edit as the dialogs use it: the class library's masked edit (caret,
// selection, clipboard, MaxLength, PasswordChar; entering it selects its whole text). Enter and
// Escape are left to the form (its default and cancel buttons).
//
//   auto* edit = new qcl::TQvEdit(form);
//   edit->SetParent(form);
//   edit->SetText(u"0000");
#pragma once

#include "vcl/Mask.h"

namespace qcl {

class TQvEdit : public vcl::TCustomMaskEdit {
  VCL_CLASS(TQvEdit, vcl::TCustomMaskEdit)
 public:
  explicit TQvEdit(vcl::TComponent* AOwner = nullptr) : vcl::TCustomMaskEdit(AOwner) {}
};

}  // namespace qcl
