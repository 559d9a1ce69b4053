// Interactivity, timer release and shut-down add-ins.
#include "project/InteractiveACe.h"

#include <algorithm>

#include "base/Format.h"
#include "project/ProjectTexts.h"

namespace project {

// ---- TQvInteractiveACe ----------------------------------------------------------------------------

void TQvInteractiveACe::DoInit() {
  qrl::TQvApplicationContextExtension::DoInit();
  FIsInteractive.store(true);
}

void TQvInteractiveACe::CheckCanShowWindow(const vcl::String& AWindowInfo,
                                           const vcl::IPtr<IQvCannotShowFormErrorMessage>& AForm) {
  if (FIsInteractive.load()) return;
  if (AForm) throw ECannotShowWindow(AForm->GetErrorMessage());
  throw ECannotShowWindow(vcl::Format(SWindowNotShownModal, {AWindowInfo}));
}

// ---- TQvFreeTimerLaterACe -------------------------------------------------------------------------

TQvFreeTimerLaterACe::~TQvFreeTimerLaterACe() { FreeTimers(); }

void TQvFreeTimerLaterACe::DoInit() {
  qrl::TQvApplicationContextExtension::DoInit();
  std::lock_guard guard(FTimersLock);
  FTimers = std::make_unique<std::vector<qrl::TQvTimer*>>();
}

void TQvFreeTimerLaterACe::DoDispose() {
  FreeTimers();
  qrl::TQvApplicationContextExtension::DoDispose();
}

void TQvFreeTimerLaterACe::Add(qrl::TQvTimer* ATimer) {
  if (!ATimer) throw ETimerNotAssigned(STimerNotAssigned);
  std::lock_guard guard(FTimersLock);
  if (FTimers) FTimers->push_back(ATimer);
}

void TQvFreeTimerLaterACe::FreeTimers() noexcept {
  std::unique_ptr<std::vector<qrl::TQvTimer*>> timers;
  {
    std::lock_guard guard(FTimersLock);
    timers = std::move(FTimers);
  }
  // Freed outside the lock: a timer waits for its thread, whose event may be handing over another.
  if (!timers) return;
  // A timer handed over twice is in the list twice but is freed once.
  std::sort(timers->begin(), timers->end());
  timers->erase(std::unique(timers->begin(), timers->end()), timers->end());
  for (qrl::TQvTimer* timer : *timers) delete timer;
}

}  // namespace project
