// The component library's message boxes: the platform's message-box form (QCLMessageBoxForm.h)
// shown through the modal-dialog service. Every message of the driver's visual runs arrives here
// through the user-interface seam (core::QCLMessageBox and the general message functions).
//
//   if (qcl::QCLMessageBox::Show(u"Dotaz", u"Smazat záznam?", core::mdConfirm, core::mdbYesNo, 0, 0, false,
//                                nullptr, 0) == vcl::mrYes) ...
#pragma once

#include <initializer_list>
#include <memory>

#include "base/Format.h"
#include "core/QCLServices.h"
#include "project/GUIServicesACe.h"
#include "ui/Graphics.h"

namespace qcl {

class QCLMessageBox {
 public:
  QCLMessageBox() = delete;
  /// Shows a message box and returns the pressed button's modal result. Raises
  /// project::ECannotShowWindow, naming the caption and text, in a process that is not interactive
  /// (before any window exists or anything sounds). ADefault counts from 1 (0: the first button of
  /// a Yes/No set, no default button otherwise). Every type but mdConfirm beeps (MessageBeep with
  /// the type's sound); a confirmation only when AWithBeep asks for it. May be called from any
  /// thread: the check and the beep happen on the caller's, the form is made, shown and freed on
  /// the windows' thread while the caller waits (RunWindowOnMainThread).
  static vcl::Integer Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                           core::TMsgDlgButtons AButtons, vcl::Integer ADefault, core::TMsgDlgParams AParams,
                           bool AWithBeep, vcl::TCustomForm* AParentForm, vcl::Integer AHelpContext);
  /// Show with the form shown by AParentForm's ShowModalOnMe (null: over no form).
  static vcl::Integer Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                           core::TMsgDlgButtons AButtons, vcl::Integer ADefault, core::TMsgDlgParams AParams,
                           const vcl::IPtr<project::IQvParentForm>& AParentForm, bool AWithBeep,
                           vcl::Integer AHelpContext);
  /// Show with AText formatted from AArgs first.
  static vcl::Integer ShowFmt(vcl::StringView ACaption, vcl::StringView AText,
                              std::initializer_list<vcl::TVarRec> AArgs, core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, vcl::Integer ADefault,
                              core::TMsgDlgParams AParams, bool AWithBeep, vcl::TCustomForm* AParentForm,
                              vcl::Integer AHelpContext);
  /// Show with OK only, default 0 and no parameters.
  static vcl::Integer ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                  bool AWithBeep, vcl::TCustomForm* AParentForm, vcl::Integer AHelpContext);
  static vcl::Integer ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                  const vcl::IPtr<project::IQvParentForm>& AParentForm, bool AWithBeep,
                                  vcl::Integer AHelpContext);
  /// ShowMessage captioned with the application's title, mdInformation, without a beep, help 0.
  static vcl::Integer ShowSimpleMessage(vcl::StringView AText, vcl::TCustomForm* AParentForm);
  /// The picture of AType as the box shows it (32 x 32, clFuchsia around it); the caller owns it.
  static std::unique_ptr<vcl::TBitmap> CreateIcon(core::TMsgDlgType AType);

  /// Show with the additional text behind the box's "Více" button.
  static vcl::Integer ShowAdvanced(vcl::StringView ACaption, vcl::StringView AText, vcl::StringView AAdvancedText,
                                   core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, vcl::Integer ADefault,
                                   core::TMsgDlgParams AParams, vcl::TCustomForm* AParentForm,
                                   vcl::Integer AHelpContext);
};

}  // namespace qcl
