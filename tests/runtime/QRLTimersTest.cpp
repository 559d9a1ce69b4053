#include "runtime/QRLTimers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Thread.h"
#include "runtime/QRLSystem.h"

namespace {

using namespace std::chrono;
using qrl::CFxPerformance;
using qrl::TQvTimer;

// An owner whose tick counts, waits at a gate (held until Release) and optionally raises.
struct TOwner : vcl::TObject {
  std::atomic<int> ticks{0};
  std::atomic<bool> raise{false};
  std::atomic<bool> stopFromTick{false};
  std::atomic<bool> inTick{false};
  bool held = false;
  std::mutex lock;
  std::condition_variable released;
  void Tick(vcl::TObject* Sender) {
    inTick = true;
    ++ticks;
    {
      std::unique_lock guard(lock);
      released.wait(guard, [&] { return !held; });
    }
    if (stopFromTick) static_cast<TQvTimer*>(Sender)->StopTimer(true);
    inTick = false;
    if (raise) throw std::runtime_error("tick failed");
  }
  void Hold() {
    std::lock_guard guard(lock);
    held = true;
  }
  void Release() {
    {
      std::lock_guard guard(lock);
      held = false;
    }
    released.notify_all();
  }
  vcl::TNotifyEvent Event() { return vcl::TNotifyEvent(this, &TOwner::Tick); }
};

// Waits until ADone; the limit only keeps a timer that never gets there from holding the test.
template <class F>
bool WaitUntil(F ADone, int AMs = 60000) {
  const auto end = steady_clock::now() + milliseconds(AMs);
  while (!ADone()) {
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// A timer whose sleeps stop at a gate the test opens: every slice it asks for is noted, then held
// until let by (Pass, Open). With RealSleep the gate stands open and each slice is slept for real.
class TGatedTimer : public TQvTimer {
 public:
  explicit TGatedTimer(bool ARealSleep = false) : TQvTimer(u"Gated"), FRealSleep(ARealSleep) {}
  // The thread ends while the gate is still here.
  ~TGatedTimer() override {
    Open();
    while (Started()) {
      try {
        StopTimer(false);
      } catch (const vcl::EAssertionFailed&) {
        // a tick still held by its owner: wait again
      }
    }
  }
  void Open() {
    std::lock_guard guard(FLock);
    FOpen = true;
    FChanged.notify_all();
  }
  void Pass(int AN) {
    std::lock_guard guard(FLock);
    FPasses += AN;
    FChanged.notify_all();
  }
  // Waits until the timer has asked for AN slices; the limit only guards against a hang.
  bool WaitSlices(size_t AN) {
    std::unique_lock guard(FLock);
    return FChanged.wait_for(guard, minutes(1), [&] { return FSlices.size() >= AN; });
  }
  std::vector<vcl::Cardinal> Slices() {
    std::lock_guard guard(FLock);
    return FSlices;
  }
  // Run by Dispose when it is about to wait for the tick under way.
  std::function<void()> OnDisposeWaits;

 protected:
  void SleepSlice(vcl::Cardinal AMilliseconds) override {
    {
      std::unique_lock guard(FLock);
      FSlices.push_back(AMilliseconds);
      FChanged.notify_all();
      FChanged.wait(guard, [&] { return FRealSleep || FOpen || FPasses > 0; });
      if (!FRealSleep && !FOpen) --FPasses;
    }
    if (FRealSleep) TQvTimer::SleepSlice(AMilliseconds);
  }
  void DisposeWaitsForTick() override {
    if (OnDisposeWaits) OnDisposeWaits();
  }

 private:
  const bool FRealSleep;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<vcl::Cardinal> FSlices;
  bool FOpen = false;
  int FPasses = 0;
};

TEST(Timers, TicksUntilStoppedAndSurvivesFailingEvents) {
  TOwner owner;
  owner.raise = true;
  TQvTimer timer(u"T");
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_EQ(timer.WaitTimeout(), 2500);
  timer.SetInterval(0);
  timer.StartTimer(owner.Event());
  EXPECT_TRUE(timer.Started());
  EXPECT_NE(timer.ThreadID(), 0u);
  ASSERT_TRUE(WaitUntil([&] { return owner.ticks >= 5; }));
  timer.StopTimer(false);  // waits for the thread: no tick can follow
  EXPECT_FALSE(timer.Started());
  EXPECT_TRUE(timer.Terminated());
  const int after = owner.ticks;

  // A stopped timer starts again.
  owner.raise = false;
  timer.StartTimer(owner.Event());
  ASSERT_TRUE(WaitUntil([&] { return owner.ticks > after; }));
}

// A stop is seen while the timer sleeps its interval (an hour here), not at its end: the stop's wait
// (a minute) would run out first and raise.
TEST(Timers, StopIsSeenWhileTheTimerSleeps) {
  TOwner owner;
  TGatedTimer timer(true);
  timer.SetInterval(3600000);
  timer.SetWaitTimeout(60000);
  timer.StartTimer(owner.Event());
  ASSERT_TRUE(timer.WaitSlices(1));  // into its sleep
  EXPECT_NO_THROW(timer.StopTimer(false));
  EXPECT_FALSE(timer.Started());
  EXPECT_EQ(owner.ticks, 0);
  for (const vcl::Cardinal slice : timer.Slices()) EXPECT_EQ(slice, 500u);
}

// A new interval is taken when the next cycle starts; the cycle under way sleeps the interval it read.
TEST(Timers, IntervalChangeIsTakenAtTheNextCycle) {
  TOwner owner;
  TGatedTimer timer;
  timer.SetInterval(300);
  timer.StartTimer(owner.Event());
  ASSERT_TRUE(timer.WaitSlices(1));  // the cycle has read its 300 ms and sleeps them at the gate
  timer.SetInterval(0);
  EXPECT_EQ(owner.ticks, 0);
  timer.Pass(1);  // the 300 ms are over
  ASSERT_TRUE(WaitUntil([&] { return owner.ticks >= 10; }));
  EXPECT_EQ(timer.Slices(), std::vector<vcl::Cardinal>{300}) << "the later cycles do not sleep";
}

TEST(Timers, StartNeedsAnEventAndAStoppedTimer) {
  TOwner owner;
  TQvTimer timer(u"T");
  EXPECT_THROW(timer.StartTimer(vcl::TNotifyEvent()), vcl::EAssertionFailed);
  timer.StartTimer(owner.Event());
  EXPECT_THROW(timer.StartTimer(owner.Event()), vcl::EAssertionFailed);
  timer.StopTimer(false);
  timer.StopTimer(false);  // not started: nothing
}

TEST(Timers, StopFromTheEventLeavesTheTimerStartedUntilWaitedFor) {
  TOwner owner;
  owner.stopFromTick = true;
  TQvTimer timer(u"T");
  timer.SetInterval(0);
  timer.StartTimer(owner.Event());
  ASSERT_TRUE(WaitUntil([&] { return timer.Terminated(); }));
  EXPECT_TRUE(timer.Started());
  timer.StopTimer(false);  // waits for the thread, which ended after that one tick
  EXPECT_FALSE(timer.Started());
  EXPECT_EQ(owner.ticks, 1);
}

// Dispose waits for the tick under way (held at its owner's gate until Dispose is about to wait for
// it) and no later cycle ticks.
TEST(Timers, DisposeWaitsForTheRunningTickAndStopsFurtherTicks) {
  TOwner owner;
  owner.Hold();
  TGatedTimer timer;
  vcl::TScopeExit letGo([&] { owner.Release(); });  // a failing test leaves no tick held
  timer.Open();
  timer.SetInterval(1);
  timer.OnDisposeWaits = [&] { owner.Release(); };
  timer.StartTimer(owner.Event());
  ASSERT_TRUE(WaitUntil([&] { return owner.inTick.load(); }));
  timer.Dispose();
  ASSERT_FALSE(owner.inTick) << "Dispose returned while the tick ran";
  const int ticks = owner.ticks;
  // Two more slices asked for: a whole cycle went by after the dispose.
  ASSERT_TRUE(timer.WaitSlices(timer.Slices().size() + 2));
  EXPECT_EQ(owner.ticks, ticks);
  timer.StopTimer(false);
}

// A stop that times out raises; the timer keeps its thread and joins it before its locks go.
TEST(Timers, TimedOutStopRaisesAndTheTimerStillOutlivesItsThread) {
  auto owner = std::make_unique<TOwner>();
  owner->Hold();  // the tick runs until the stop has timed out
  auto timer = std::make_unique<TQvTimer>(u"Slow");
  vcl::TScopeExit letGo([&] { owner->Release(); });  // a failing test leaves no tick held
  timer->SetWaitTimeout(50);
  timer->SetInterval(0);
  timer->StartTimer(owner->Event());
  ASSERT_TRUE(WaitUntil([&] { return owner->inTick.load(); }));
  try {
    timer->StopTimer(false);
    FAIL() << "no time-out";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().substr(0, 21), u"Timer (Slow): TIMEOUT");
  }
  EXPECT_TRUE(timer->Started());
  EXPECT_TRUE(owner->inTick);
  owner->Release();
  timer.reset();  // waits for the thread, which may still be in the event
  EXPECT_FALSE(owner->inTick);
  EXPECT_EQ(owner->ticks, 1);
}

TEST(Timers, StopFromInsideTheEventWithWaitingFails) {
  struct TSelfStopper : vcl::TObject {
    TQvTimer* timer = nullptr;
    std::atomic<int> failures{0};
    void Tick(vcl::TObject*) {
      try {
        timer->StopTimer(false);
      } catch (const vcl::EThread&) {
        ++failures;
        timer->StopTimer(true);
      }
    }
  } owner;
  TQvTimer timer(u"T");
  owner.timer = &timer;
  timer.SetInterval(0);
  timer.StartTimer(vcl::TNotifyEvent(&owner, &TSelfStopper::Tick));
  ASSERT_TRUE(WaitUntil([&] { return owner.failures > 0; }));
}

// An owner that frees its timer from the timer's own event: the thread ends after the event
// without touching the freed timer, and the thread's end hooks still run.
TEST(Timers, AnEventThatFreesItsTimerEndsTheThreadWithoutTouchingTheTimer) {
  struct TSelfFreeing : vcl::TObject {
    TQvTimer* timer = nullptr;
    std::atomic<vcl::TThreadID> thread{0};
    std::atomic<int> ticks{0};
    std::atomic<bool> threadEnded{false};
    void Tick(vcl::TObject*) {
      ++ticks;
      thread = vcl::CurrentThreadId();
      delete timer;
      timer = nullptr;
    }
  } owner;
  const vcl::Integer hook = vcl::AddThreadEndHook([&owner] {
    if (owner.thread.load() == vcl::CurrentThreadId()) owner.threadEnded = true;
  });
  vcl::TScopeExit removeHook([hook] { vcl::RemoveThreadEndHook(hook); });
  owner.timer = new TQvTimer(u"T");
  owner.timer->SetInterval(0);
  owner.timer->StartTimer(vcl::TNotifyEvent(&owner, &TSelfFreeing::Tick));
  ASSERT_TRUE(WaitUntil([&] { return owner.threadEnded.load(); }));
  EXPECT_EQ(owner.ticks, 1);
}

// An event that ends the timer thread outright: the thread ends (no further tick), the process
// goes on, and the timer stops and starts again.
TEST(Timers, AnEventThatEndsItsThreadOutrightEndsTheTimerThread) {
  struct TExiting : vcl::TObject {
    std::atomic<int> ticks{0};
    void Tick(vcl::TObject*) {
      if (++ticks == 1) qrl::QRLSystem::ExitThread(0);
    }
  } owner;
  TQvTimer timer(u"T");
  timer.SetInterval(0);
  timer.StartTimer(vcl::TNotifyEvent(&owner, &TExiting::Tick));
  ASSERT_TRUE(WaitUntil([&] { return owner.ticks >= 1; }));
  timer.StopTimer(false);  // the thread has ended: nothing to wait for
  EXPECT_EQ(owner.ticks, 1);
  timer.StartTimer(vcl::TNotifyEvent(&owner, &TExiting::Tick));
  ASSERT_TRUE(WaitUntil([&] { return owner.ticks >= 3; }));
  timer.StopTimer(false);
}

TEST(Performance, SpansAcrossTheWrap) {
  struct Row {
    vcl::UInt64 tick, end, of;
    bool less;
  };
  const vcl::UInt64 t = 1'000'000;
  const Row rows[] = {
      {t, t + 99, 100, true},
      {t, t + 100, 100, false},
      {t, t + 5, 10, true},
      {~vcl::UInt64(0) - 3, 2, 6, true},   // wrapped: span 5
      {~vcl::UInt64(0) - 3, 2, 5, false},
  };
  for (const Row& row : rows) EXPECT_EQ(CFxPerformance::isLess(row.tick, row.end, row.of), row.less) << row.end;
  EXPECT_EQ(CFxPerformance::Span(vcl::Cardinal(4294967290u), vcl::Cardinal(5)), 10u);
  EXPECT_EQ(CFxPerformance::Span(vcl::Cardinal(7), vcl::Cardinal(9)), 2u);

  const vcl::UInt64 now64 = CFxPerformance::GetTickCount64();
  EXPECT_TRUE(CFxPerformance::isLess(now64, vcl::UInt64(60000)));
  EXPECT_FALSE(CFxPerformance::isLess(now64 - 5000, vcl::UInt64(100)));
  const vcl::Cardinal now32 = CFxPerformance::GetTickCount();
  EXPECT_TRUE(CFxPerformance::isLess(now32, vcl::Cardinal(60000)));
  EXPECT_TRUE(CFxPerformance::CheckInterval(now32 - 5000, 100));
  EXPECT_FALSE(CFxPerformance::CheckInterval(now32, 60000));
}

}  // namespace
