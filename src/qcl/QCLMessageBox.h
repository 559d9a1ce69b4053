// The component library's message boxes: the platform's message-box form (QCLMessageBoxForm.h)
// shown through the modal-dialog service. Every message of the driver's visual runs arrives here
// through the user-interface seam (core::QCLMessageBox and the general message functions).
//
//   if (qcl::QCLMessageBox::Show(u"Dotaz", u"Smazat záznam?", core::mdConfirm, core::mdbYesNo, 0, 0, false,
//                                nullptr, 0) == vcl::mrYes) ...
#pragma once

#include "core/QCLServices.h"

namespace qcl {

class QCLMessageBox {
 public:
  QCLMessageBox() = delete;
  /// Shows a message box and returns the pressed button's modal result. Raises
  /// project::ECannotShowWindow, naming the caption and text, in a process that is not interactive
  /// (before any window exists). ADefault counts from 1 (0: the first button of a Yes/No set, no
  /// default button otherwise).
  static vcl::Integer Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                           core::TMsgDlgButtons AButtons, vcl::Integer ADefault, core::TMsgDlgParams AParams,
                           bool AWithBeep, vcl::TCustomForm* AParentForm, vcl::Integer AHelpContext);
  /// Show with the additional text behind the box's "Více" button.
  static vcl::Integer ShowAdvanced(vcl::StringView ACaption, vcl::StringView AText, vcl::StringView AAdvancedText,
                                   core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, vcl::Integer ADefault,
                                   core::TMsgDlgParams AParams, vcl::TCustomForm* AParentForm,
                                   vcl::Integer AHelpContext);
};

}  // namespace qcl
