// Window-level services of the platform's forms and dialogs.
#include "components/ShowWindows.h"

#include "base/ScopeGuard.h"
#include "core/QCLServices.h"
#include "runtime/QvLogs.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::String;

namespace {

/// WS_EX_NOACTIVATE of the window styles: a window that clicks do not activate.
constexpr vcl::Cardinal kExNoActivate = 0x08000000;

// HandleAllocated is asked before Handle, because in the VCL reading Handle creates a window that
// does not exist yet. A null form, one without a window and a hidden one all give 0, so callers
// need no checks of their own.
vcl::HWND VisibleHandle(vcl::TCustomForm* AForm) {
  if (AForm == nullptr || !AForm->HandleAllocated()) return 0;
  const vcl::HWND h = AForm->Handle();
  return vcl::IsWindowVisible(h) ? h : 0;
}

}  // namespace

vcl::HWND CFxShowWindows::ActiveFormHandle() {
  qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llEnter, u"CFxShowWindows.ActiveFormHandle");
  vcl::TScopeExit leave([] { qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llLeave, u"CFxShowWindows.ActiveFormHandle"); });
  vcl::TScreen* screen = vcl::Screen();
  vcl::HWND h = VisibleHandle(screen->ActiveCustomForm());
  qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llDebug, u"%s - GetActiveWindow - %d",
                   {String(u"ActiveFormHandle"), static_cast<vcl::Int64>(h)});
  // The h == 0 test skips the loop when the active form already answered and ends it at the first
  // visible form. With the active form hidden, CustomForms(0) hidden and CustomForms(1) visible,
  // it stops after i = 1.
  for (vcl::Integer i = 0; h == 0 && i < screen->CustomFormCount(); ++i) {
    h = VisibleHandle(screen->CustomForms(i));
    if (h != 0)
      qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llDebug, u"%s - GetLastActivePopup - %d",
                       {String(u"ActiveFormHandle"), static_cast<vcl::Int64>(h)});
  }
  return h;
}

vcl::TCustomForm* CFxShowWindows::ActiveForm() {
  // A handle whose control is not a form gives null as well, through the cast.
  return dynamic_cast<vcl::TCustomForm*>(vcl::FindControl(ActiveFormHandle()));
}

vcl::HWND CFxShowWindows::ActiveWindowHandle() { return ActiveFormHandle(); }

void CFxShowWindows::CreateModalFormParams(vcl::TCustomForm*, vcl::TCreateParams&) {}

void CFxShowWindows::CreateModalFormParamsWithoutPopupForm(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams) {
  // The flag interface is no base of TCustomForm, so the cast looks it up on the object itself; a
  // form without it, or a null one, leaves AParams as it was.
  if (auto* flag = dynamic_cast<IQvShowWithoutPopupForm*>(AForm); flag && flag->GetShowWithoutPopupForm())
    AParams.WndParent = 0;
}

void CFxShowWindows::CreateModalFormTopMostForm(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams) {
  if (auto* flag = dynamic_cast<IQvShowTopMostForm*>(AForm); flag && flag->GetShowTopMostForm()) {
    AParams.WndParent = 0;
    AParams.ExStyle |= vcl::WS_EX_TOPMOST;
  }
}

void CFxShowWindows::CreatePopupFormParams(vcl::TCustomForm*, vcl::TCreateParams& AParams) {
  AParams.ExStyle = (AParams.ExStyle | vcl::WS_EX_APPWINDOW) & ~vcl::WS_EX_TOOLWINDOW;
  AParams.WndParent = 0;
}

void CFxShowWindows::CreateRuntimePopupFormParams(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams) {
  CreatePopupFormParams(AForm, AParams);
}

void CFxShowWindows::SetWindowText(vcl::HWND AWnd, vcl::StringView AText) { vcl::SetWindowText(AWnd, AText); }

void CFxShowWindows::CreateTestingPopupFormParams(vcl::TCustomForm*, vcl::TCreateParams& AParams) {
  // WndParent stays untouched here. Run after CreatePopupFormParams, this wins; run before it,
  // WS_EX_APPWINDOW would be set again.
  AParams.ExStyle = (AParams.ExStyle & ~vcl::WS_EX_APPWINDOW) | kExNoActivate;
}

// Calls come in pairs around the modal window, true before and false after, so that each Break
// meets its UnBreak.
void CFxShowWindows::ModalDialogHandler(vcl::HWND, bool ABefore) {
  if (ABefore)
    core::WaitWinManager().Break();
  else
    core::WaitWinManager().UnBreak();
}

void CFxShowWindows::MessageBoxHandler(vcl::HWND APopupWnd, bool ABefore) { ModalDialogHandler(APopupWnd, ABefore); }

}  // namespace qcl
