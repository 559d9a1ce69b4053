// Thread timers and tick counters.
//
// A timer is a worker thread that sleeps for an interval and then calls an event, over and over,
// until it is told to stop. It needs no message loop, so it works inside a library whose host owns
// the main thread. The period is the interval plus the time the event takes; a stop request is seen
// within 500 ms.
//
//   qrl::TQvTimer timer(u"Logs");
//   timer.SetInterval(10000);
//   timer.StartTimer(vcl::TNotifyEvent(this, &TOwner::Tick));
//   ...
//   timer.Dispose();          // no tick reaches the owner any more (waits for a running one)
//   timer.StopTimer(false);   // waits for the thread, at most WaitTimeout ms
//
// CFxPerformance reads the system's tick counters and tells whether a span has elapsed, taking the
// counter's wrap-around into account.
#pragma once

#include <atomic>
#include <memory>

#include "base/Events.h"
#include "base/Object.h"
#include "base/SyncObjs.h"
#include "base/Types.h"

namespace vcl {
class TThread;
}

namespace qrl {

/// The timer's loop, its interval and its locks; a descendant starts and stops the thread.
class TQvTimerAllPlatforms : public vcl::TObject {
  VCL_CLASS(TQvTimerAllPlatforms, vcl::TObject)
 public:
  /// A timer that is not started: interval 1000 ms, not terminated, thread ID 0.
  explicit TQvTimerAllPlatforms(const vcl::String& AName);
  /// Frees the locks. A descendant that runs a thread stops it and waits for it in its own
  /// destructor, so the locks outlive the thread.
  ~TQvTimerAllPlatforms() override;

  /// Stores the event, clears Terminated, starts the thread and marks the timer started. Raises
  /// EAssertionFailed when ATimerProc is nil or the timer is already started; failures of the
  /// thread's creation (EThread) pass to the caller and leave the timer not started.
  void StartTimer(const vcl::TNotifyEvent& ATimerProc);
  /// Nothing when not started. Sets Terminated; unless AFromOnTrimer, waits for the thread
  /// (StopThread) and then clears Started. From inside the event pass True: the thread then ends
  /// after the event returns, and Started stays set until a later StopTimer(False) or the
  /// destructor waits for it. A failed wait raises (see TQvTimer::StopThread) and leaves Started set.
  void StopTimer(bool AFromOnTrimer);
  /// Clears the event under the dispose lock: waits for a tick in progress, and no tick starts
  /// afterwards. Allowed in any state.
  void Dispose();

  vcl::Cardinal Interval() const { return FInterval.load(); }
  /// Stores the interval (milliseconds); a running thread takes it at the start of its next cycle.
  void SetInterval(vcl::Cardinal Value);
  bool Started() const { return FStarted.load(); }
  bool Terminated() const { return FTerminated.load(); }
  /// The timer thread's system identifier; 0 before the first start.
  vcl::Cardinal ThreadID() const { return FThreadID.load(); }
  const vcl::String& Name() const { return FName; }

 protected:
  /// Starts the thread that runs TimerLoop.
  virtual void StartThread() = 0;
  /// Waits for the thread to end and releases it.
  virtual void StopThread() = 0;
  /// The body of the timer thread: sleep in slices of at most 500 ms, then tick, until Terminated.
  /// An exception of the event is swallowed and the loop goes on; any other failure ends the loop.
  /// An event that ends the thread outright (the system's thread exit) ends it.
  void TimerLoop();
  /// One slice of a cycle's sleep (1 to 500 ms), on the timer thread; Terminated is looked at after
  /// each. A descendant may wait otherwise; a failure ends the loop.
  virtual void SleepSlice(vcl::Cardinal AMilliseconds);
  /// Called by Dispose, on its caller's thread, when a tick is running and Dispose is about to wait
  /// for it to end; nothing here.
  virtual void DisposeWaitsForTick() {}

  std::atomic<vcl::Cardinal> FThreadID{0};

 private:
  vcl::String FName;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<vcl::Cardinal> FInterval{1000};
  vcl::TNotifyEvent FOnTimer;
  vcl::TCriticalSection FTimerLock;    // guards the interval's writes and the cycle's read
  vcl::TCriticalSection FDisposeLock;  // held while the event runs and while Dispose clears it
  bool* FFreedByEvent = nullptr;       // set by the timer thread while the event runs
};

/// The timer over a thread of the class library.
class TQvTimer : public TQvTimerAllPlatforms {
  VCL_CLASS(TQvTimer, TQvTimerAllPlatforms)
 public:
  /// Inherited, WaitTimeout 2500 ms.
  explicit TQvTimer(const vcl::String& AName);
  /// Stops a started timer (a failure is swallowed) and then waits for its thread to end, however
  /// long the running event takes, before anything of the timer is freed. Freed by its own event,
  /// the timer leaves its thread to end when the event returns.
  ~TQvTimer() override;

  vcl::Integer WaitTimeout() const { return FWaitTimeout; }
  void SetWaitTimeout(vcl::Integer Value) { FWaitTimeout = Value; }

 protected:
  /// Starts the thread. Raises EThread "Thread creation error: <system text>" when the system
  /// refuses it.
  void StartThread() override;
  /// Waits up to WaitTimeout ms for the thread. When it has ended, releases it. Otherwise raises
  /// EAssertionFailed "Timer (<name>): TIMEOUT"; the thread is kept and waited for again by the
  /// next StopTimer(False) or by the destructor. Called from the timer's own thread it raises
  /// EThread "Thread cannot wait for itself".
  void StopThread() override;

 private:
  class TTimerThread;
  std::unique_ptr<TTimerThread> FThread;
  vcl::Integer FWaitTimeout = 2500;
};

/// The system's tick counters and elapsed-span tests.
class CFxPerformance {
 public:
  CFxPerformance() = delete;
  /// Milliseconds since system start, 32 bits (wraps after about 49.7 days).
  static vcl::Cardinal GetTickCount();
  static vcl::UInt64 GetTickCount64();
  /// True when less than AOf ms have passed since the 32-bit tick ATick. A current tick below
  /// ATick means the counter wrapped: the span is (0xFFFFFFFF - ATick) + now.
  static bool isLess(vcl::Cardinal ATick, vcl::Cardinal AOf);
  /// The same with the 64-bit counter.
  static bool isLess(vcl::UInt64 ATick, vcl::UInt64 AOf);
  /// True when the span from ATick to AEndTick (wrap as above, in 64 bits) is less than AOf.
  static bool isLess(vcl::UInt64 ATick, vcl::UInt64 AEndTick, vcl::UInt64 AOf);
  /// True when AInterval ms or more have passed since the 32-bit tick AStart (not isLess).
  static bool CheckInterval(vcl::Cardinal AStart, vcl::Cardinal AInterval);
  /// The 32-bit span from ATick to ANow, wrap-around taken into account.
  static vcl::Cardinal Span(vcl::Cardinal ATick, vcl::Cardinal ANow);
  /// The 64-bit span from ATick to ANow, wrap-around taken into account.
  static vcl::UInt64 Span(vcl::UInt64 ATick, vcl::UInt64 ANow);
};

}  // namespace qrl
