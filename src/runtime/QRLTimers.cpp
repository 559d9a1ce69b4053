// Thread timers and tick counters.
#include "runtime/QRLTimers.h"

#include <cxxabi.h>

#include <mutex>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Thread.h"
#include "runtime/QRLSystem.h"

namespace qrl {

// ---- TQvTimerAllPlatforms ------------------------------------------------------------------------

TQvTimerAllPlatforms::TQvTimerAllPlatforms(const vcl::String& AName) : FName(AName) {}

TQvTimerAllPlatforms::~TQvTimerAllPlatforms() {
  // Freed by its own event, on the timer thread: the loop that called the event holds the dispose
  // lock and must not touch this timer again once the event returns.
  if (bool* freed = FFreedByEvent) {
    *freed = true;
    FDisposeLock.Leave();
  }
}

void TQvTimerAllPlatforms::StartTimer(const vcl::TNotifyEvent& ATimerProc) {
  VCL_ASSERT(static_cast<bool>(ATimerProc));
  VCL_ASSERT(!Started());
  {
    std::lock_guard lock(FDisposeLock);
    FOnTimer = ATimerProc;
  }
  FTerminated.store(false);
  // Marked started before the thread runs, so that a stop asked for by the very first tick counts.
  FStarted.store(true);
  vcl::TScopeExit notStarted([&] { FStarted.store(false); });
  StartThread();
  notStarted.Dismiss();
}

void TQvTimerAllPlatforms::StopTimer(bool AFromOnTrimer) {
  if (!Started()) return;
  FTerminated.store(true);
  if (AFromOnTrimer) return;
  StopThread();
  FStarted.store(false);
}

void TQvTimerAllPlatforms::Dispose() {
  std::unique_lock lock(FDisposeLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    DisposeWaitsForTick();
    lock.lock();
  }
  FOnTimer = nullptr;
}

void TQvTimerAllPlatforms::SetInterval(vcl::Cardinal Value) {
  if (Value == FInterval.load()) return;
  std::lock_guard lock(FTimerLock);
  FInterval.store(Value);
}

void TQvTimerAllPlatforms::SleepSlice(vcl::Cardinal AMilliseconds) { vcl::Sleep(AMilliseconds); }

void TQvTimerAllPlatforms::TimerLoop() {
  try {
    while (!Terminated()) {
      vcl::Cardinal remaining;
      {
        std::lock_guard lock(FTimerLock);
        remaining = FInterval.load();
      }
      while (!Terminated()) {
        if (remaining < 500) {
          if (remaining > 0) SleepSlice(remaining);
          break;
        }
        SleepSlice(500);
        remaining -= 500;
      }
      if (Terminated()) break;
      bool freed = false;
      std::unique_lock lock(FDisposeLock);
      // Cleared below on every way out but the one where the event freed the timer, and this
      // pointer with it (which the compiler cannot see).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
      FFreedByEvent = &freed;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
      try {
        if (FOnTimer) FOnTimer(this);
      } catch (abi::__forced_unwind&) {
        // The event ended the thread outright (the system's thread exit): let it end.
        if (freed)
          (void)lock.release();
        else
          FFreedByEvent = nullptr;
        throw;
      } catch (...) {
        // A failing tick does not end the timer.
      }
      if (freed) {  // the event freed the timer, and its destructor gave the lock back
        (void)lock.release();
        return;
      }
      FFreedByEvent = nullptr;
    }
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    // Anything else ends the loop quietly.
  }
}

// ---- TQvTimer ------------------------------------------------------------------------------------

class TQvTimer::TTimerThread : public vcl::TThread {
 public:
  explicit TTimerThread(TQvTimer* AOwner) : FOwner(AOwner) {}
  ~TTimerThread() override {
    // The loop watches the owner's Terminated flag, which the owner has set; wait here, while this
    // object is whole.
    try {
      WaitFor();
    } catch (...) {
      // Destroyed on its own thread: the thread is ending anyway.
    }
  }

  /// Lets the loop begin. The starter calls it last: from the first tick on, the timer may be gone.
  void Go() {
    FGo.store(true);
    FGo.notify_all();
  }

 protected:
  // The thread-end hooks (the per-thread clean-up procedures among them) run after this.
  void Execute() override {
    FGo.wait(false);
    FOwner->TimerLoop();
  }

 private:
  TQvTimer* FOwner;
  std::atomic<bool> FGo{false};
};

TQvTimer::TQvTimer(const vcl::String& AName) : TQvTimerAllPlatforms(AName) {}

TQvTimer::~TQvTimer() {
  if (FThread && FThread->ThreadID() == vcl::CurrentThreadId()) {
    // Freed by its own event: the thread cannot wait for itself. It ends when the event returns
    // (the loop sees that its timer is gone) and then frees itself.
    StopTimer(true);
    FThread->SetFreeOnTerminate(true);
    (void)FThread.release();
    return;
  }
  if (Started()) {
    try {
      StopTimer(false);
    } catch (...) {
      // A timed-out stop is finished below.
    }
  }
  if (FThread) {
    // Terminated is set by every stop; the thread sees it within one sleep slice after the running
    // event returns. The thread is joined here, before the locks of the base class go.
    try {
      FThread.reset();
    } catch (...) {
    }
  }
}

void TQvTimer::StartThread() {
  FThread.reset();  // a thread of an earlier run that has ended
  // Kept before it runs: the first tick may already ask to stop the timer.
  FThread = std::make_unique<TTimerThread>(this);
  vcl::TScopeExit dropThread([&] { FThread.reset(); });
  FThread->Start();
  dropThread.Dismiss();
  FThreadID.store(FThread->ThreadID());
  FThread->Go();  // nothing of the timer is touched after this
}

void TQvTimer::StopThread() {
  if (!FThread) return;
  const vcl::TWaitResult result =
      FThread->WaitFor(FWaitTimeout < 0 ? vcl::Cardinal(0) : static_cast<vcl::Cardinal>(FWaitTimeout));
  switch (result) {
    case vcl::wrSignaled:
      FThread.reset();
      return;
    case vcl::wrTimeout:
      vcl::AssertFailed(vcl::Format(u"Timer (%s): TIMEOUT", {Name()}), __FILE__, __LINE__);
    case vcl::wrAbandoned:
      vcl::AssertFailed(vcl::Format(u"Timer (%s): ABANDONED", {Name()}), __FILE__, __LINE__);
    default:
      vcl::AssertFailed(u"Timer: " + Name(), __FILE__, __LINE__);
  }
}

// ---- CFxPerformance ------------------------------------------------------------------------------

vcl::Cardinal CFxPerformance::GetTickCount() { return QRLSystem::GetTickCount(); }

vcl::UInt64 CFxPerformance::GetTickCount64() { return QRLSystem::GetTickCount64(); }

vcl::Cardinal CFxPerformance::Span(vcl::Cardinal ATick, vcl::Cardinal ANow) {
  if (ANow >= ATick) return ANow - ATick;
  return (vcl::Cardinal(0xFFFFFFFFu) - ATick) + ANow;
}

vcl::UInt64 CFxPerformance::Span(vcl::UInt64 ATick, vcl::UInt64 ANow) {
  if (ANow >= ATick) return ANow - ATick;
  return (~vcl::UInt64(0) - ATick) + ANow;
}

bool CFxPerformance::isLess(vcl::Cardinal ATick, vcl::Cardinal AOf) { return Span(ATick, GetTickCount()) < AOf; }

bool CFxPerformance::isLess(vcl::UInt64 ATick, vcl::UInt64 AOf) { return Span(ATick, GetTickCount64()) < AOf; }

bool CFxPerformance::isLess(vcl::UInt64 ATick, vcl::UInt64 AEndTick, vcl::UInt64 AOf) {
  return Span(ATick, AEndTick) < AOf;
}

bool CFxPerformance::CheckInterval(vcl::Cardinal AStart, vcl::Cardinal AInterval) {
  return !isLess(AStart, AInterval);
}

}  // namespace qrl
