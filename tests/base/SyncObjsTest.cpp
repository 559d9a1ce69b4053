/*
 * Exercises the locks, scope guards, events and sleep of base/SyncObjs.h with real threads. Each
 * test builds its own objects, takes a lock or sets an event on the test thread, and probes from a
 * second thread where ownership matters, because a thread that already holds a lock gets in again.
 * Blocking is shown by a flag that stays false during a short pause and turns true after the
 * release. Such a pause can miss a fault on a slow machine but cannot report a false one. Some
 * faults would show as a hang rather than a failed check.
 */
#include "base/SyncObjs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/Exceptions.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 59.9 ms counts as 59 and a check for at least 60 needs the full
// time.
long long MillisSince(Clock::time_point AStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - AStart).count();
}

// Runs `f` on another thread and returns its result.
template <class F>
auto OnOtherThread(F AF) {
  // std::launch::async forces a real second thread; a deferred call would run on the caller, which
  // may hold the lock. get() waits for the result and rethrows the callable's exception here, so
  // EXPECT_THROW can see it.
  return std::async(std::launch::async, AF).get();
}

TEST(CriticalSection, ReentrantForItsHolderClosedToOthers) {
  vcl::TCriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());  // the holder enters again
  cs.Acquire();
  EXPECT_FALSE(OnOtherThread([&] { return cs.TryEnter(); }));
  // Three entries are held by now, through Enter, TryEnter and Acquire. Release and Leave each
  // undo one, leaving 1.
  cs.Release();
  cs.Leave();
  EXPECT_FALSE(OnOtherThread([&] { return cs.TryEnter(); }));  // still held once
  cs.Leave();
  EXPECT_TRUE(OnOtherThread([&] {
    const bool got = cs.TryEnter();
    // The thread that got in must also leave, as the hold belongs to it and it is about to end.
    if (got) cs.Leave();
    return got;
  }));
}

TEST(CriticalSection, ExcludesConcurrentUpdates) {
  vcl::TCriticalSection cs;
  // A plain long, so only the lock prevents lost updates: 3 threads of 20000 rounds must give
  // exactly 60000.
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      cs.Enter();
      ++counter;
      cs.Leave();
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

TEST(MultiReadExclusiveWrite, ReadersShareWritersExclude) {
  vcl::TMultiReadExclusiveWriteSynchronizer sync;
  sync.BeginRead();
  // Another reader gets in at once.
  EXPECT_TRUE(OnOtherThread([&] {
    sync.BeginRead();
    sync.EndRead();
    return true;
  }));
  // A writer waits until the reader leaves.
  std::atomic<bool> wrote{false};
  std::thread writer([&] {
    sync.BeginWrite();
    wrote = true;
    sync.EndWrite();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(wrote.load());
  sync.EndRead();
  writer.join();
  EXPECT_TRUE(wrote.load());
}

TEST(MultiReadExclusiveWrite, WriterReentersWriteAndRead) {
  vcl::TMultiReadExclusiveWriteSynchronizer sync;
  EXPECT_TRUE(sync.BeginWrite());
  EXPECT_TRUE(sync.BeginWrite());
  sync.BeginRead();
  sync.EndRead();
  // Takes the write depth from 2 to 1, so the lock stays exclusive.
  sync.EndWrite();
  // Still the writer: another thread's reader must wait.
  std::atomic<bool> read{false};
  std::thread reader([&] {
    sync.BeginRead();
    read = true;
    sync.EndRead();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(read.load());
  sync.EndWrite();
  reader.join();
  EXPECT_TRUE(read.load());
}

TEST(MultiReadExclusiveWrite, NestedReadDoesNotWaitForAWaitingWriter) {
  vcl::TMultiReadExclusiveWriteSynchronizer sync;
  sync.BeginRead();
  std::thread writer([&] {
    sync.BeginWrite();
    sync.EndWrite();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the writer is waiting now
  // The writer waits for the outer read to end. If this nested read queued behind the writer, each
  // would wait for the other.
  sync.BeginRead();                                             // must not dead-lock
  sync.EndRead();
  sync.EndRead();
  writer.join();
}

TEST(MultiReadExclusiveWrite, TwoPromotingReadersBothGetThrough) {
  vcl::TMultiReadExclusiveWriteSynchronizer sync;
  std::atomic<int> inside{0};
  std::atomic<int> ready{0};
  std::atomic<int> unchanged{0};
  int shared = 0;
  auto promote = [&] {
    sync.BeginRead();
    // Both threads hold a read lock before either asks to write, so neither could proceed if
    // promotion simply waited for all other readers to leave.
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    // BeginWrite returns true when no other thread wrote before the lock was granted. One promoter
    // gets true and the other false, hence the expected 1.
    if (sync.BeginWrite()) ++unchanged;
    EXPECT_EQ(++inside, 1);
    ++shared;
    --inside;
    sync.EndWrite();
    sync.EndRead();
  };
  std::thread a(promote), b(promote);
  a.join();
  b.join();
  EXPECT_EQ(shared, 2);
  EXPECT_EQ(unchanged.load(), 1);  // the second learns that the first wrote meanwhile
}

TEST(MultiReadExclusiveWrite, UnbalancedEndsRaise) {
  vcl::TMultiReadExclusiveWriteSynchronizer sync;
  EXPECT_THROW(sync.EndRead(), vcl::EInvalidOperation);
  EXPECT_THROW(sync.EndWrite(), vcl::EInvalidOperation);
  sync.BeginWrite();
  // Write ownership belongs to a thread, so the other thread's call raises. It must also leave
  // this thread's hold intact, or the EndWrite below would raise too.
  EXPECT_THROW(OnOtherThread([&] { sync.EndWrite(); }), vcl::EInvalidOperation);
  sync.EndWrite();
}

// The guards give the lock back however the scope ends.
TEST(LockGuards, ReleaseWhenTheScopeFails) {
  vcl::TCriticalSection cs;
  vcl::TMultiReadExclusiveWriteSynchronizer sync;
  // std::lock_guard needs lock() and unlock() on the guarded type. The exception is caught inside
  // the lambda so that unwinding runs the guard's destructor before the lock is probed.
  auto fail = [](auto& AGuarded) {
    try {
      std::lock_guard guard(AGuarded);
      throw std::runtime_error("body");
    } catch (const std::runtime_error&) {
    }
  };
  fail(cs);
  EXPECT_TRUE(OnOtherThread([&] {
    const bool got = cs.TryEnter();
    if (got) cs.Leave();
    return got;
  }));
  EXPECT_THROW(
      {
        vcl::TWriteLock writing(sync);
        throw std::runtime_error("body");
      },
      std::runtime_error);
  EXPECT_THROW(
      {
        vcl::TReadLock reading(sync);
        throw std::runtime_error("body");
      },
      std::runtime_error);
  // Neither lock is held any more: another thread writes at once, and this one holds nothing.
  EXPECT_TRUE(OnOtherThread([&] {
    // Would block forever if either guard above had kept its hold.
    vcl::TWriteLock writing(sync);
    return true;
  }));
  EXPECT_THROW(sync.EndRead(), vcl::EInvalidOperation);
  EXPECT_THROW(sync.EndWrite(), vcl::EInvalidOperation);
}

TEST(LockGuards, WriteLockExcludesReadersForItsScope) {
  vcl::TMultiReadExclusiveWriteSynchronizer sync;
  std::atomic<bool> read{false};
  // Declared outside the block because the join must come after the write guard is gone; joining
  // inside would wait for a reader that cannot enter.
  std::thread reader;
  {
    vcl::TWriteLock writing(sync);
    reader = std::thread([&] {
      vcl::TReadLock reading(sync);
      read = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(read.load());
  }
  reader.join();
  EXPECT_TRUE(read.load());
}

// One combination of event flags with the results expected from two zero waits made before any
// SetEvent. With {false, true} the first wait takes the initial signal and the second times out.
struct EventRow {
  bool manualReset;
  bool initial;
  vcl::TWaitResult first, second;  // two tests without waiting
};

class Events : public ::testing::TestWithParam<EventRow> {};

TEST_P(Events, ResetBehaviour) {
  const EventRow& row = GetParam();
  vcl::TEvent e(row.manualReset, row.initial);
  EXPECT_EQ(e.WaitFor(0), row.first);
  EXPECT_EQ(e.WaitFor(0), row.second);
  e.SetEvent();
  EXPECT_EQ(e.WaitFor(0), vcl::wrSignaled);
  EXPECT_EQ(e.WaitFor(0), row.manualReset ? vcl::wrSignaled : vcl::wrTimeout);
  // The event is set again so that the timeout below proves ResetEvent worked; an automatic event
  // had already been emptied by the waits above.
  e.SetEvent();
  e.ResetEvent();
  EXPECT_EQ(e.WaitFor(0), vcl::wrTimeout);
}

INSTANTIATE_TEST_SUITE_P(Cases, Events,
                         ::testing::Values(EventRow{true, false, vcl::wrTimeout, vcl::wrTimeout},
                                           EventRow{true, true, vcl::wrSignaled, vcl::wrSignaled},
                                           EventRow{false, false, vcl::wrTimeout, vcl::wrTimeout},
                                           EventRow{false, true, vcl::wrSignaled, vcl::wrTimeout}));

TEST(Event, TimedWaitTimesOutAfterTheTime) {
  vcl::TSimpleEvent e;
  const auto start = Clock::now();
  EXPECT_EQ(e.WaitFor(60), vcl::wrTimeout);
  EXPECT_GE(MillisSince(start), 60);
}

TEST(Event, SignalFromAnotherThreadWakesTheWaiter) {
  vcl::TEvent e(false, false);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely after the wait began
    e.SetEvent();
  });
  // The result holds even if the setter runs first, since the event keeps its signal until a wait
  // takes it.
  EXPECT_EQ(e.WaitFor(vcl::INFINITE), vcl::wrSignaled);
  setter.join();
}

// Each signal of an automatic event lets one waiter through: the first waiter released is seen
// through, the other still waits (and is let through by the second signal only).
TEST(Event, AutomaticEventReleasesOneWaiterPerSignal) {
  vcl::TEvent e(false, false);
  std::atomic<int> released{0};
  auto wait = [&] {
    if (e.WaitFor(vcl::INFINITE) == vcl::wrSignaled) ++released;
  };
  std::thread a(wait), b(wait);
  e.SetEvent();
  while (released.load() == 0) std::this_thread::yield();
  EXPECT_EQ(released.load(), 1);
  EXPECT_EQ(e.WaitFor(0), vcl::wrTimeout) << "the signal was taken";
  // Sent only after the first signal was taken. Setting an event that is already set adds nothing,
  // so two calls in a row could release just one waiter and leave a join hanging.
  e.SetEvent();
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 2);
}

TEST(Sleep, WaitsAtLeastTheTime) {
  const auto start = Clock::now();
  vcl::Sleep(25);
  EXPECT_GE(MillisSince(start), 25);
  // A zero time only has to return; no duration is checked.
  vcl::Sleep(0);
}

}  // namespace
