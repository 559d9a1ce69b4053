// The modal-dialog service of the component library.
#include "components/QCLDialog.h"

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Thread.h"
#include "components/Bluring.h"
#include "components/ComponentsTexts.h"
#include "components/QCLFunc.h"
#include "core/QCLServices.h"
#include "profiler/ProfilerACe.h"
#include "project/InteractiveACe.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvLogs.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

bool IsReservedParent(const vcl::TCustomForm* AParent) noexcept {
  return AParent == ShowWithoutPopupFormParent || AParent == ShowTopMostFormParent;
}

namespace {

vcl::IPtr<project::IQvInteractiveACe> InteractiveAddIn() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  vcl::IPtr<project::IQvInteractiveACe> interactive;
  if (context && vcl::Supports(context, interactive)) return interactive;
  return nullptr;
}

}  // namespace

bool ProcessIsInteractive() {
  vcl::IPtr<project::IQvInteractiveACe> interactive = InteractiveAddIn();
  return !interactive || interactive->GetIsInteractive();
}

void CheckCanShowWindow(vcl::StringView AWindowInfo) {
  if (vcl::IPtr<project::IQvInteractiveACe> interactive = InteractiveAddIn())
    interactive->CheckCanShowWindow(String(AWindowInfo), nullptr);
}

void CheckCanShowForm(vcl::TCustomForm* AForm) {
  vcl::IPtr<project::IQvInteractiveACe> interactive = InteractiveAddIn();
  if (!interactive) return;
  vcl::IPtr<project::IQvCannotShowFormErrorMessage> own(dynamic_cast<project::IQvCannotShowFormErrorMessage*>(AForm));
  interactive->CheckCanShowWindow(AForm->Caption() + u" (" + AForm->ClassName() + u")", own);
}

vcl::TCustomForm* QCLDialog::GetParentForm(vcl::TControl* AControl) {
  VCL_ASSERT(AControl != nullptr);
  for (vcl::TControl* c = AControl; c != nullptr; c = c->Parent())
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(c)) return form;
  VCL_ASSERT_MSG(false, u"The control stands on no form");
  return nullptr;
}

// Asked on every call: the context (and its service) may be replaced between two dialogs, and the
// service keeps its area profilers itself.
vcl::IPtr<profiler::IQvProfiler> UserInteractionProfiler() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  if (!context) return nullptr;
  vcl::IPtr<profiler::IQvProfilerACe> service = context->TryGetExtension<profiler::IQvProfilerACe>();
  return service ? service->GetUserInteractionProfiler() : nullptr;
}

Integer QCLDialog::ShowModal(vcl::TCustomForm* AForm, vcl::TControl* AParentControl) {
  return ShowModal(AForm, GetParentForm(AParentControl));
}

namespace {

constexpr vcl::StringView kClass = u"QCLDialog";
constexpr vcl::StringView kMethod = u"QvShowModal";
/// How long a dialog asked from another thread waits for the main thread to take it up (ms).
constexpr vcl::Cardinal kMainThreadWait = 5000;

/// The "ModalWindows" log while it is active, else null.
qrl::TQvCustomLog* ModalMonitor() {
  qrl::TQvCustomLog* log = qrl::ModalWindows;
  return log && log->Active() ? log : nullptr;
}

/// The window work of ShowModal, on the main thread: parent resolution, border, position, the
/// veil and the modal loop; everything changed on the form is restored on every way out.
/// ASuspendWaitWindow: the calling thread's wait window breaks here (the dialog was asked on the
/// main thread).
Integer ShowOnMainThread(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm, bool ASuspendWaitWindow) {
  // A form that cannot be made modal (shown already, disabled, modal already) is refused before
  // anything of it changes: the form's own ShowModal raises the class library's error for it at
  // once, while further down it would first be centred, redesigned and its parent veiled.
  if (AForm->Visible() || !AForm->Enabled() || AForm->Modal()) return AForm->ShowModal();
  if (auto* flag = dynamic_cast<IQvShowWithoutPopupForm*>(AForm))
    flag->SetShowWithoutPopupForm(AParentForm == ShowWithoutPopupFormParent);
  if (auto* flag = dynamic_cast<IQvShowTopMostForm*>(AForm)) flag->SetShowTopMostForm(AParentForm == ShowTopMostFormParent);
  vcl::TCustomForm* parent = IsReservedParent(AParentForm) ? nullptr : AParentForm;
  if (qrl::TQvCustomLog* monitor = ModalMonitor()) {
    monitor->WriteEventFmt(qrl::logInfo, u"FormClass: %s", {AForm->ClassName()});
    if (parent) monitor->WriteEventFmt(qrl::logInfo, u"ParentFormClass: %s", {parent->ClassName()});
  }
  VCL_ASSERT(parent != AForm);
  if (auto* hosted = dynamic_cast<IQvHostedForm*>(parent)) parent = hosted->GetHostForm(true);

  // An invisible parent that owns controls standing on a visible form: that form is the parent.
  if (parent != nullptr && !parent->Visible() && parent->ComponentCount() > 0) {
    for (vcl::Integer i = 0; i < parent->ComponentCount(); ++i)
      if (auto* control = dynamic_cast<vcl::TControl*>(parent->Components(i))) {
        vcl::TControl* top = control;
        while (top->Parent() != nullptr) top = top->Parent();
        if (auto* form = dynamic_cast<vcl::TCustomForm*>(top)) parent = form;
        break;
      }
  }

  const vcl::TFormBorderStyle border = AForm->BorderStyle();
  const vcl::TComponentWatch<vcl::TCustomForm> form(AForm);  // a handler may free it while it is modal
  vcl::TScopeExit restoreBorder([&] {
    if (form) AForm->SetBorderStyle(border);
  });
  if (border == vcl::bsSingle || border == vcl::bsToolWindow) AForm->SetBorderStyle(vcl::bsDialog);
  if (border == vcl::bsSizeToolWin) AForm->SetBorderStyle(vcl::bsSizeable);

  if (auto* dialog = dynamic_cast<IQvCutomModalDialog*>(AForm)) {
    dialog->DialogLoadProperties();
    // A control whose stored settings come back may run a handler that closes the dialog for
    // good: there is nothing left to show, and nothing of it is touched.
    if (!form) return vcl::mrCancel;
  }

  // Centred by hand on the work area of the monitor nearest the parent's top-left corner on the
  // screen (the form's own without a parent); a parent standing inside another form has its corner
  // where its container puts it.
  if (AForm->Position() == vcl::poDefaultPosOnly) AForm->SetPosition(vcl::poScreenCenter);
  if (AForm->Position() == vcl::poScreenCenter) {
    AForm->SetPosition(vcl::poDesigned);
    vcl::TCustomForm* anchor = parent ? parent : AForm;
    const vcl::TRect placed = anchor->Parent() ? QCLRect::AbsoluteBoundsRect(anchor) : anchor->BoundsRect();
    const vcl::TRect work = vcl::Screen()->MonitorFromPoint(vcl::TPoint{placed.Left, placed.Top}).WorkareaRect;
    AForm->SetBounds(work.Left + (work.Width() - AForm->Width()) / 2, work.Top + (work.Height() - AForm->Height()) / 2,
                     AForm->Width(), AForm->Height());
  }

  const vcl::HWND parentHandle = parent ? parent->Handle() : 0;
  if (parent)
    qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llDebug, u"PopupParent: %s, handle: %d",
                     {parent->ClassName(), static_cast<vcl::Int64>(parentHandle)});
  if (ASuspendWaitWindow) CFxShowWindows::ModalDialogHandler(parentHandle, true);
  vcl::TScopeExit resumeWaitWin([&] {
    if (ASuspendWaitWindow) CFxShowWindows::ModalDialogHandler(parentHandle, false);
  });
  qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llDebug, u"ShowModal: %s, handle: %d",
                   {AForm->ClassName(), static_cast<vcl::Int64>(AForm->Handle())});

  // Without a process-wide context (before the module's start or after its end) there is no client
  // configuration to ask, so no veil.
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  const bool veiled = parent != nullptr && context && dynamic_cast<IQvWithoutModalVeil*>(AForm) == nullptr;
  // The parent may go while the dialog is open (a form that asked to be released tells the user so
  // over itself); its veil went with it.
  const vcl::TComponentWatch<vcl::TCustomForm> veiledParent(veiled ? parent : nullptr);
  if (veiled) TBluringForm::BlurDialog(parent, context);
  vcl::TScopeExit removeVeil([&] {
    if (veiledParent) TBluringForm::RemoveBlur(parent);
  });
  return AForm->ShowModal();
}

}  // namespace

Integer QCLDialog::ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
  vcl::IPtr<profiler::IQvProfiler> profiler = UserInteractionProfiler();
  if (profiler) profiler->EnterProc(String(kClass), String(kMethod), nullptr);
  vcl::TScopeExit exitProfiler([&] {
    if (profiler) profiler->ExitProc(String(kClass), String(kMethod), nullptr);
  });
  const String method = String(kClass) + u"." + String(kMethod);
  qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llEnter, method);
  vcl::TScopeExit leaveLog([&] { qrl::CFxLog::Log(qrl::WindowsInfo, qrl::llLeave, method); });

  VCL_ASSERT(AForm != nullptr);
  CheckCanShowForm(AForm);

  qrl::TQvCustomLog* monitor = ModalMonitor();
  if (monitor) monitor->EnterSection(kMethod, qrl::logInfo);
  vcl::TScopeExit leaveSection([&] {
    if (monitor) monitor->LeaveSection(kMethod, qrl::logInfo);
  });

  if (vcl::IsMainThread()) return ShowOnMainThread(AForm, AParentForm, true);
  return AnswerOnMainThread(AForm->Caption(), [&] { return ShowOnMainThread(AForm, AParentForm, false); });
}

void RunWindowOnMainThread(vcl::StringView AWindowCaption, const std::function<void()>& AWindowWork) {
  if (vcl::IsMainThread()) {
    AWindowWork();
    return;
  }
  // Asked from another thread: that thread's own wait window breaks, and the windows are worked
  // on only by the main thread, which runs the window while this thread waits.
  qrl::QRLSystem::ODSD(u"Call function on main thread...");
  CFxShowWindows::ModalDialogHandler(0, true);
  vcl::TScopeExit resumeWaitWin([] { CFxShowWindows::ModalDialogHandler(0, false); });
  if (!vcl::Synchronize(AWindowWork, kMainThreadWait))
    throw vcl::EInvalidOperation(vcl::Format(SWindowMainThreadNotPumping, {String(AWindowCaption)}));
}

}  // namespace qcl
