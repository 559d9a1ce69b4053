// The user interface on real windows.
#include "components/WindowedUI.h"

#include <algorithm>

#include "components/ComponentsTexts.h"
#include "components/DPIScaling.h"
#include "components/QCLDialog.h"
#include "components/QCLMessageBox.h"
#include "components/WaitWinBoards.h"
#include "runtime/QRLSystem.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/WindowHandles.h"
#include "ui/WindowSystem.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {


}  // namespace

Integer TQvWindowedUIBackend::ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
  return QCLDialog::ShowModal(AForm, AParentForm);
}

Integer TQvWindowedUIBackend::ShowMessageBox(const core::TQvMessageBoxRequest& ARequest) {
  return QCLMessageBox::Show(ARequest.Caption, ARequest.Text, ARequest.Type, ARequest.Buttons, ARequest.Default,
                             ARequest.Params, ARequest.WithBeep, ARequest.ParentForm, ARequest.HelpContext);
}

String TQvWindowedUIBackend::ApplicationTitle() { return vcl::Application()->Title(); }

// AReason is written only when the answer is false; on true it keeps what the caller had in it.
bool CanOpenWindows(String& AReason) {
  // The windows belong to the main thread: a toolkit started on another one would not work.
  if (!qrl::QRLSystem::IsMainThread()) {
    AReason = SWindowsNotOnMainThread;
    return false;
  }
  if (!ProcessIsInteractive()) {
    AReason = SProcessNotInteractive;
    return false;
  }
  return true;
}

bool TQvWindowedUIBackend::CanShowDialogs(String& AReason) {
  if (!CanOpenWindows(AReason)) return false;
  // Asked last, so that a wrong thread or a process that is not interactive is reported first,
  // even when no window system exists either.
  if (vcl::WindowSystem() == nullptr) {
    AReason = SNoWindowSystem;
    return false;
  }
  return true;
}

TQvWindowedUIBackend::TQvWindowedUIBackend() { vcl::SetDefaultFontHeight(CFxDPIScaling::FontHeight()); }

TQvWindowedUIBackend::~TQvWindowedUIBackend() {
  // The timers' callbacks hold this object, so none may outlive it. DisarmWaitTimer is not used
  // here, since it erases from the map being walked.
  for (const auto& [manager, timer] : FWaitTimers) vcl::KillTimerProc(timer);
}

void TQvWindowedUIBackend::ResetCursor() {
  if (qrl::QRLSystem::IsMainThread()) vcl::Screen()->SetCursor(vcl::crDefault);
}

void TQvWindowedUIBackend::ShowWaitCursor() {
  if (qrl::QRLSystem::IsMainThread()) vcl::Screen()->SetCursor(vcl::crHourGlass);
}

void TQvWindowedUIBackend::ProcessFormsPaintMessages() {
  if (!qrl::QRLSystem::IsMainThread()) return;
  vcl::TScreen& screen = *vcl::Screen();
  // A form may go while another repaints: the count is read again every round.
  for (vcl::Integer i = 0; i < screen.CustomFormCount(); ++i) {
    vcl::TCustomForm* form = screen.CustomForms(i);
    if (!form->HandleAllocated() || !form->Visible()) continue;
    vcl::IPtr<IQvWaitWinProcessMessages> pumping;
    if (vcl::Supports(dynamic_cast<vcl::IInterface*>(form), pumping)) pumping->ProcessPaintMessages();
  }
}

void TQvWindowedUIBackend::ArmWaitTimer(core::TQvWaitWinManager& AManager, vcl::Integer AMilliseconds) {
  // A manager has one timer at most: arming again drops the old one and starts the full delay
  // anew.
  DisarmWaitTimer(AManager);
  // The visual layer's timers run on the windows' thread; elsewhere nothing fires (as before).
  if (!qrl::QRLSystem::IsMainThread()) return;
  core::TQvWaitWinManager* manager = &AManager;
  // The delay is raised to at least 1 before the cast to an unsigned type: 0 gives 1, and -5 gives
  // 1 instead of a huge number.
  FWaitTimers[manager] = vcl::SetTimerProc(static_cast<vcl::Cardinal>(std::max<vcl::Integer>(AMilliseconds, 1)), [this, manager] {
    DisarmWaitTimer(*manager);  // once
    // The entry is out of the map already, so a timer that TimerFired arms anew for this manager
    // is kept.
    manager->TimerFired();
  });
}

// Does nothing for a manager without a timer. The key is the manager's address, which the callback
// also uses, so a manager must be disarmed before it is destroyed.
void TQvWindowedUIBackend::DisarmWaitTimer(core::TQvWaitWinManager& AManager) {
  const auto it = FWaitTimers.find(&AManager);
  if (it == FWaitTimers.end()) return;
  vcl::KillTimerProc(it->second);
  FWaitTimers.erase(it);
}

}  // namespace qcl
