// The user interface on real windows.
#include "components/WindowedUI.h"

#include "components/QCLDialog.h"
#include "components/QCLMessageBox.h"
#include "runtime/QRLSystem.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {

const char16_t kNotInteractive[] = u"Proces není interaktivní: okna nelze zobrazit.";
const char16_t kNotMainThread[] = u"Okna lze zobrazit jen v hlavním vlákně procesu.";

}  // namespace

Integer TQvWindowedUIBackend::ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
  return QCLDialog::ShowModal(AForm, AParentForm);
}

Integer TQvWindowedUIBackend::ShowMessageBox(const core::TQvMessageBoxRequest& ARequest) {
  return QCLMessageBox::Show(ARequest.Caption, ARequest.Text, ARequest.Type, ARequest.Buttons, ARequest.Default,
                             ARequest.Params, ARequest.WithBeep, ARequest.ParentForm, ARequest.HelpContext);
}

String TQvWindowedUIBackend::ApplicationTitle() { return vcl::Application()->Title(); }

bool CanOpenWindows(String& AReason) {
  // The windows belong to the main thread: a toolkit started on another one would not work.
  if (!qrl::QRLSystem::IsMainThread()) {
    AReason = kNotMainThread;
    return false;
  }
  if (!ProcessIsInteractive()) {
    AReason = kNotInteractive;
    return false;
  }
  return true;
}

bool TQvWindowedUIBackend::CanShowDialogs(String& AReason) {
  if (!CanOpenWindows(AReason)) return false;
  if (vcl::WindowSystem() == nullptr) {
    AReason = u"Okna nelze zobrazit: není k dispozici žádný okenní systém.";
    return false;
  }
  return true;
}

}  // namespace qcl
