// The modal-dialog service of the component library.
#include "components/QCLDialog.h"

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "components/Bluring.h"
#include "core/QCLServices.h"
#include "profiler/ProfilerACe.h"
#include "project/InteractiveACe.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvApplicationContext.h"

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

vcl::IPtr<profiler::IQvProfiler> UserInteractionProfiler() {
  if (vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext())
    if (auto service = context->TryGetExtension<profiler::IQvProfilerACe>()) return service->GetUserInteractionProfiler();
  return nullptr;
}

void CheckCanShowWindow(vcl::StringView AWindowInfo) {
  if (vcl::IPtr<project::IQvInteractiveACe> interactive = InteractiveAddIn())
    interactive->CheckCanShowWindow(String(AWindowInfo), nullptr);
}

void CheckMainThread(vcl::StringView AWindowCaption) {
  if (!qrl::QRLSystem::IsMainThread())
    throw vcl::EInvalidOperation(u"Okno " + String(AWindowCaption) + u" lze zobrazit jen v hlavním vlákně procesu.");
}

vcl::TCustomForm* QCLDialog::GetParentForm(vcl::TControl* AControl) {
  VCL_ASSERT(AControl != nullptr);
  for (vcl::TControl* c = AControl; c != nullptr; c = c->Parent())
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(c)) return form;
  VCL_ASSERT_MSG(false, u"The control stands on no form");
  return nullptr;
}

Integer QCLDialog::ShowModal(vcl::TCustomForm* AForm, vcl::TControl* AParentControl) {
  return ShowModal(AForm, GetParentForm(AParentControl));
}

Integer QCLDialog::ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
  // The dialog's whole time on screen, refusals included, counts for the user-interaction area.
  const vcl::IPtr<profiler::IQvProfiler> profiler = UserInteractionProfiler();
  if (profiler) profiler->EnterProc(u"QCLDialog", u"QvShowModal", nullptr);
  vcl::TScopeExit exitProc([&] {
    if (profiler) profiler->ExitProc(u"QCLDialog", u"QvShowModal", nullptr);
  });
  VCL_ASSERT(AForm != nullptr);
  CheckMainThread(AForm->Caption());
  CheckCanShowWindow(AForm->Caption() + u" (" + AForm->ClassName() + u")");
  if (auto* flag = dynamic_cast<IQvShowWithoutPopupForm*>(AForm))
    flag->SetShowWithoutPopupForm(AParentForm == ShowWithoutPopupFormParent);
  if (auto* flag = dynamic_cast<IQvShowTopMostForm*>(AForm)) flag->SetShowTopMostForm(AParentForm == ShowTopMostFormParent);
  vcl::TCustomForm* parent = IsReservedParent(AParentForm) ? nullptr : AParentForm;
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
  vcl::TScopeExit restoreBorder([&] { AForm->SetBorderStyle(border); });
  if (border == vcl::bsSingle || border == vcl::bsToolWindow) AForm->SetBorderStyle(vcl::bsDialog);
  if (border == vcl::bsSizeToolWin) AForm->SetBorderStyle(vcl::bsSizeable);

  if (auto* dialog = dynamic_cast<IQvCutomModalDialog*>(AForm)) dialog->DialogLoadProperties();

  if (AForm->Position() == vcl::poDefaultPosOnly) AForm->SetPosition(vcl::poScreenCenter);
  if (AForm->Position() == vcl::poScreenCenter) {
    AForm->SetPosition(vcl::poDesigned);
    const vcl::TRect work = vcl::Screen()->WorkAreaRect();
    AForm->SetBounds(work.Left + (work.Width() - AForm->Width()) / 2, work.Top + (work.Height() - AForm->Height()) / 2,
                     AForm->Width(), AForm->Height());
  }

  const vcl::HWND parentHandle = parent ? parent->Handle() : 0;
  CFxShowWindows::ModalDialogHandler(parentHandle, true);
  vcl::TScopeExit resumeWaitWin([&] { CFxShowWindows::ModalDialogHandler(parentHandle, false); });

  // Without a process-wide context (before the module's start or after its end) there is no client
  // configuration to ask, so no veil.
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  const bool veiled = parent != nullptr && context && dynamic_cast<IQvWithoutModalVeil*>(AForm) == nullptr;
  if (veiled) TBluringForm::BlurDialog(parent, context);
  vcl::TScopeExit removeVeil([&] {
    if (veiled) TBluringForm::RemoveBlur(parent);
  });
  return AForm->ShowModal();
}

}  // namespace qcl
