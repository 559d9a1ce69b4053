// The component library's message boxes.
#include "qcl/QCLMessageBox.h"

#include "qcl/QCLDialog.h"
#include "qcl/QCLMessageBoxForm.h"
#include "vcl/Format.h"
#include "vcl/ScopeGuard.h"

namespace qcl {

using vcl::Integer;

// Runs a message box as a modal form and returns its result. The simple call passes an empty
// additional text to the full one, which first checks that a window may be shown, then creates the
// form, shows it and frees it.
Integer QCLMessageBox::Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                            core::TMsgDlgButtons AButtons, Integer ADefault, core::TMsgDlgParams AParams, bool,
                            vcl::TCustomForm* AParentForm, Integer AHelpContext) {
  // The system has no sound of its own for a message box: the beep is left out.
  return ShowAdvanced(ACaption, AText, u"", AType, AButtons, ADefault, AParams, AParentForm, AHelpContext);
}

Integer QCLMessageBox::ShowAdvanced(vcl::StringView ACaption, vcl::StringView AText, vcl::StringView AAdvancedText,
                                    core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, Integer ADefault,
                                    core::TMsgDlgParams AParams, vcl::TCustomForm* AParentForm,
                                    Integer AHelpContext) {
  // Must come before the form is created. The texts are joined for the error report, such as
  // "Dotaz: Smazat záznam?" followed by a line break and the additional text.
  CheckCanShowWindow(vcl::Format(u"%0:s: %1:s\r\n%2:s", {vcl::String(ACaption), vcl::String(AText),
                                                          vcl::String(AAdvancedText)}));
  CheckMainThread(ACaption);
  auto* form = new TQCLMessageBoxForm(ACaption, AText, AAdvancedText, AType, AButtons, ADefault, AParams, AHelpContext);
  // Frees the form after the modal result has been taken, and also when ShowModal raises an
  // exception.
  vcl::TScopeExit freeForm([&] { form->Free(); });
  return QCLDialog::ShowModal(form, AParentForm);
}

}  // namespace qcl
