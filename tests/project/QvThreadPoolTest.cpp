// Worker pools: bounds, where queued items go, failures of items, retirement and shutdown.
#include "project/QvThreadPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TaskDoubles.h"
#include "os/Process.h"
#include "runtime/QvApplicationContext.h"

namespace {

using projecttest::Gate;
using projecttest::TConfigDouble;
using projecttest::TTestTask;
using projecttest::WaitUntil;
using project::TThreadPool;
using project::TTaskStatus;

// Ties the item to the pool without queuing it; that happens in Start. Tests that need an item
// merely to complete pass a null body.
vcl::IPtr<TTestTask> NewTask(TThreadPool& APool, TTestTask::TBody ABody) {
  return vcl::IPtr<TTestTask>(vcl::New<TTestTask>(&APool, std::move(ABody)).get());
}

TEST(ThreadPoolBounds, DefaultsAndRefusedValues) {
  TThreadPool pool;
  const int cpus = os::Process::UsableProcessorCount();
  EXPECT_EQ(pool.GetMaxWorkerThreads(), 2 * cpus);
  // With 8 processors the bounds are 2 and 16, with 16 they are 4 and 32. Up to 7 processors the
  // lower bound is fixed at 2, as the division would give 1 or 0.
  EXPECT_EQ(pool.GetMinWorkerThreads(), cpus > 7 ? cpus / 4 : 2);
  EXPECT_EQ(pool.GetWorkerCount(), 0) << "creating a pool starts no thread";

  struct Case {
    bool isMin;
    int value;
    bool accepted;
    int minAfter, maxAfter;
  };
  // The rows run in order on one pool, so each expects the bounds that the row before it has left.
  // The calls to GetMinWorkerThreads in the table are evaluated before the first setter runs and
  // therefore give the default. A refused value changes neither bound.
  const Case cases[] = {
      {false, 3, true, pool.GetMinWorkerThreads(), 3},
      {false, 0, false, pool.GetMinWorkerThreads(), 3},
      {false, -1, false, pool.GetMinWorkerThreads(), 3},
      {true, 0, true, 0, 3},
      {true, -1, false, 0, 3},
      {true, 7, true, 7, 3},  // not compared with the upper bound
      {false, 1, true, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.isMin ? "min " : "max ") << c.value);
    EXPECT_EQ(c.isMin ? pool.SetMinWorkerThreads(c.value) : pool.SetMaxWorkerThreads(c.value), c.accepted);
    EXPECT_EQ(pool.GetMinWorkerThreads(), c.minAfter);
    EXPECT_EQ(pool.GetMaxWorkerThreads(), c.maxAfter);
  }
}

TEST(ThreadPoolRetirementRule, AgeIsMeasuredFromTheLastCompletedItem) {
  struct Case {
    vcl::Cardinal last, now, maxAge;
    bool aged;
  };
  // The age is the unsigned 32-bit difference, so a wrapped counter still works: from 0xFFFFFFF0
  // to 100000 it is 16 + 100000 = 100016 ms, and to 300000 it is 300016 ms, past the limit of
  // 300000. The limit itself needs more than 32 bits: 5000000 x 1000 cut to 32 bits would be
  // 705032704, and the worker would wrongly count as aged.
  const Case cases[] = {
      {1000000, 1000000 + 100000, 300, false},      // 100 s ago
      {1000000, 1000000 + 299999, 300, false},
      {1000000, 1000000 + 300000, 300, true},       // exactly ThreadMaxAge
      {1000000, 1000000 + 400000, 300, true},
      {0xFFFFFFF0u, 100000, 300, false},             // the counter wrapped: about 100 s
      {0xFFFFFFF0u, 300000, 300, true},
      {0, 50000, 300, false},                        // never completed an item, young machine
      {0, 0xFFFFFFFFu, 5000000, false},              // ThreadMaxAge x 1000 beyond 32 bits
      {5, 5, 0, true},                               // ThreadMaxAge 0 retires at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << " -> " << c.now << " / " << c.maxAge);
    EXPECT_EQ(TThreadPool::WorkerHasAged(c.last, c.now, c.maxAge), c.aged);
  }
}

TEST(ThreadPoolQueue, OneWorkerRunsItemsOneAfterAnother) {
  TThreadPool pool;
  ASSERT_TRUE(pool.SetMinWorkerThreads(1));
  // With a single worker the second item has nowhere to run while the first is held at the gate,
  // which makes the queue length and the order predictable.
  ASSERT_TRUE(pool.SetMaxWorkerThreads(1));
  Gate release;
  std::atomic<int> running{0};
  std::vector<int> order;
  std::mutex orderLock;
  auto first = NewTask(pool, [&](TTestTask&) {
    ++running;
    release.Pass();
    std::lock_guard l(orderLock);
    order.push_back(1);
  });
  auto second = NewTask(pool, [&](TTestTask&) {
    std::lock_guard l(orderLock);
    order.push_back(2);
  });
  first->Start();
  // Waits until the worker has really taken the first item. Otherwise that item could still be in
  // the queue and the count below might be 2.
  ASSERT_TRUE(WaitUntil([&] { return running == 1; }));
  second->Start();
  EXPECT_EQ(pool.GetQueuedRequestCount(), 1) << "the second item waits in the shared queue";
  EXPECT_EQ(pool.GetWorkerCount(), 1);
  EXPECT_EQ(second->GetStatus(), TTaskStatus::WaitingToRun);
  release.Open();
  // Waiting for the second item is enough, as the one worker must have finished the first before
  // taking it.
  ASSERT_TRUE(second->Wait(10000u));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(pool.GetWorkerCount(), 1);
}

TEST(ThreadPoolQueue, AWorkerTakesItsOwnNewestItemFirst) {
  TThreadPool pool;
  pool.SetMinWorkerThreads(1);
  pool.SetMaxWorkerThreads(1);
  std::vector<int> order;
  std::mutex orderLock;
  auto record = [&](int AN) {
    // The number is captured by value because the parameter is gone by the time the item runs; the
    // list and its lock are captured by reference.
    return [&, AN](TTestTask&) {
      std::lock_guard l(orderLock);
      order.push_back(AN);
    };
  };
  auto b = NewTask(pool, record(2));
  auto c = NewTask(pool, record(3));
  auto a = NewTask(pool, [&](TTestTask&) {
    b->Start();  // from a worker: into its own queue
    c->Start();
    // Recorded after both starts, yet still first: the only worker is busy with this item and can
    // take neither of the others until it returns.
    std::lock_guard l(orderLock);
    order.push_back(1);
  });
  a->Start();
  ASSERT_TRUE(b->Wait(10000u));
  ASSERT_TRUE(c->Wait(10000u));
  // Item 3 was queued last and runs before item 2, so a worker's own queue is emptied from its
  // newest end.
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST(ThreadPoolQueue, FailingAndSkippedItemsDoNotStopTheWorker) {
  TThreadPool pool;
  pool.SetMinWorkerThreads(1);
  pool.SetMaxWorkerThreads(1);
  Gate release;
  // Holds the only worker, so that the three items started after it are still queued when one of
  // them is cancelled.
  auto blocker = NewTask(pool, [&](TTestTask&) { release.Pass(); });
  auto failing = NewTask(pool, [](TTestTask&) { throw std::runtime_error("boom"); });
  failing->RaiseFromExecute = true;  // the item itself raises out of Execute as well
  std::atomic<bool> skippedRan{false};
  auto skipped = NewTask(pool, [&](TTestTask&) { skippedRan = true; });
  auto last = NewTask(pool, nullptr);
  blocker->Start();
  failing->Start();
  skipped->Start();
  // Cancelled after it was queued and before the worker could reach it. The worker still comes
  // across the item and has to pass over it without running its body.
  skipped->Cancel();
  last->Start();
  release.Open();
  ASSERT_TRUE(last->Wait(10000u));
  EXPECT_EQ(failing->GetStatus(), TTaskStatus::Exception);
  EXPECT_EQ(skipped->GetStatus(), TTaskStatus::Canceled);
  EXPECT_FALSE(skippedRan);
  EXPECT_EQ(last->GetStatus(), TTaskStatus::Completed);
  // The failure must not have cost the pool its worker, and the count must not have drifted
  // either.
  EXPECT_EQ(pool.GetWorkerCount(), 1);
  EXPECT_EQ(pool.GetQueuedRequestCount(), 0);
}

TEST(ThreadPoolQueue, ManyItemsRunOnAtMostTheUpperBoundOfWorkers) {
  TThreadPool pool;
  pool.SetMinWorkerThreads(0);
  pool.SetMaxWorkerThreads(3);
  std::atomic<int> done{0}, concurrent{0}, peak{0};
  std::vector<vcl::IPtr<TTestTask>> tasks;
  for (int i = 0; i < 200; ++i)
    tasks.push_back(NewTask(pool, [&](TTestTask&) {
      const int now = ++concurrent;
      // Raises the peak to this item's count without a lock. A failed exchange reloads seen: with
      // now at 3 and seen at 2, another thread may store 3 first, and the loop then ends because 3
      // > 3 is false.
      int seen = peak;
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      --concurrent;
      ++done;
    }));
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p)
    producers.emplace_back([&, p] {
      // Producer p starts items p, p + 4, p + 8 and so on, 50 each. Every item is thus started
      // exactly once, while the four threads compete for the pool.
      for (int i = p; i < 200; i += 4) tasks[i]->Start();
    });
  for (auto& t : producers) t.join();
  // With several workers no particular item is known to finish last, so the test waits for the
  // counter and not for a task.
  ASSERT_TRUE(WaitUntil([&] { return done == 200; }));
  EXPECT_LE(peak.load(), 3);
  EXPECT_LE(pool.GetWorkerCount(), 3);
}

TEST(ThreadPoolShutdown, DestroyRunsWhatIsQueuedAndWaitsForTheWorkers) {
  std::atomic<int> done{0};
  std::vector<vcl::IPtr<TTestTask>> tasks;
  {
    Gate release;  // outlives the pool, whose workers pass it
    TThreadPool pool;
    pool.SetMaxWorkerThreads(2);
    tasks.push_back(NewTask(pool, [&](TTestTask&) {
      release.Pass();
      ++done;
    }));
    for (int i = 0; i < 50; ++i) tasks.push_back(NewTask(pool, [&](TTestTask&) { ++done; }));
    for (auto& t : tasks) t->Start();
    // Opened right before the block ends, so the destructor of the pool usually still finds items
    // queued. It has to run them all before it returns.
    release.Open();
  }
  // One gated item and 50 plain ones.
  EXPECT_EQ(done, 51) << "nothing queued is lost";
  for (auto& t : tasks) EXPECT_EQ(t->GetStatus(), TTaskStatus::Completed);
}

TEST(ThreadPoolShutdown, APoolWithoutWorkersGoesAtOnce) {
  auto pool = std::make_unique<TThreadPool>();
  pool.reset();
  SUCCEED();
}

TEST(ThreadPoolShutdown, WorkAddedByAWorkerRunsBeforeThePoolGoes) {
  std::atomic<bool> childRan{false};
  Gate release;
  std::thread opener;
  vcl::IPtr<TTestTask> child;  // outlives the pool, whose workers use it
  {
    TThreadPool pool;
    pool.SetMaxWorkerThreads(1);
    child = NewTask(pool, [&](TTestTask&) { childRan = true; });
    auto parent = NewTask(pool, [&](TTestTask&) {
      // Holds back the start of the child until the opener thread runs, which may be while the
      // pool is already being destroyed. The pool must accept and run work that its own worker
      // adds at that point.
      release.Pass();
      child->Start();
    });
    parent->Start();
    // Opens the gate before or while the pool is destroyed; the child runs either way.
    opener = std::thread([&] { release.Open(); });
  }
  // The opener uses the gate, so it is joined before the gate goes out of scope.
  opener.join();
  EXPECT_TRUE(childRan);
}

// Retirement runs with short waits, a tick counter the test moves and a configuration double in a
// fresh process-wide context.
class ThreadPoolRetirement : public ::testing::Test {
 protected:
  // Atomic because the workers read it through Tick while the test moves it. It stands still
  // otherwise, so ages depend on the test and not on real time.
  std::atomic<vcl::Cardinal> FTick{1000000};
  vcl::IPtr<TConfigDouble> FConfig;

  void SetUp() override {
    // The context is torn down and built again, so the configuration double is registered in a
    // fresh one. TearDown repeats this so that the double does not reach later tests.
    qrl::FinalizeAppContextUnit();
    qrl::InitializeAppContextUnit();
    FConfig = vcl::IPtr<TConfigDouble>(vcl::New<TConfigDouble>().get());
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvThreadPoolConfigACe::IID, FConfig.As<vcl::IInterface>());
  }
  void TearDown() override {
    qrl::FinalizeAppContextUnit();
    qrl::InitializeAppContextUnit();
  }
  // Idle waits last 2 ms, so the age is looked at soon after the tick is moved. Tick refers to the
  // fixture, so a pool made with these timings must be gone before the fixture is.
  project::TThreadPoolTimings Timings(vcl::Cardinal ARetiredWait) {
    project::TThreadPoolTimings t;
    t.IdleWaitMs = 2;
    t.RetiredWaitMs = ARetiredWait;
    t.RetiredWaitMaxMs = ARetiredWait;
    t.Tick = [this] { return FTick.load(); };
    return t;
  }
};

TEST_F(ThreadPoolRetirement, AWorkerStaysUntilThreadMaxAgeHasPassedSinceItsLastItem) {
  // A retired wait of 600000 ms is ten minutes, so a retired worker does not end by itself while
  // the test is looking at it.
  TThreadPool pool(Timings(600000));
  pool.SetMinWorkerThreads(1);
  pool.SetMaxWorkerThreads(1);
  auto task = NewTask(pool, nullptr);
  task->Start();
  ASSERT_TRUE(task->Wait(10000u));
  // Idle again only after it has noted the tick of its completed item.
  ASSERT_TRUE(WaitUntil([&] { return pool.GetIdleWorkerCount() == 1; }));
  FTick += 100000;  // 100 s later
  // Taken after the tick was moved. One read may already have been under way at that moment, so
  // three more are awaited to be sure that the age was judged with the new tick.
  const int reads = FConfig->MaxAgeReads;
  ASSERT_TRUE(WaitUntil([&] { return FConfig->MaxAgeReads >= reads + 3; })) << "timed-out waits look at the age";
  EXPECT_EQ(pool.GetRetiredWorkerCount(), 0);
  EXPECT_EQ(pool.GetWorkerCount(), 1);

  FTick += 200000;  // 300 s after the last item
  ASSERT_TRUE(WaitUntil([&] { return pool.GetRetiredWorkerCount() == 1; }));
  EXPECT_EQ(pool.GetWorkerCount(), 1) << "a retired worker waits for the wake event";
  EXPECT_EQ(pool.GetIdleWorkerCount(), 0);

  // New work wakes the retired worker instead of starting another one.
  auto again = NewTask(pool, nullptr);
  again->Start();
  ASSERT_TRUE(again->Wait(10000u));
  EXPECT_EQ(pool.GetRetiredWorkerCount(), 0);
  EXPECT_EQ(pool.GetWorkerCount(), 1);
}

TEST_F(ThreadPoolRetirement, ARetiredWorkerEndsAndTheNextItemStartsANewOne) {
  // With a maximum age of 0 the first idle wait that times out retires the worker, and the retired
  // wait of 5 ms then lets it end, with no need to move the tick.
  FConfig->MaxAge = 0;
  TThreadPool pool(Timings(5));
  pool.SetMaxWorkerThreads(1);
  auto task = NewTask(pool, nullptr);
  task->Start();
  ASSERT_TRUE(task->Wait(10000u));
  ASSERT_TRUE(WaitUntil([&] { return pool.GetWorkerCount() == 0; }));
  // A worker that ends must also leave the retired count, or the pool would go on trying to wake a
  // thread that no longer exists.
  EXPECT_EQ(pool.GetRetiredWorkerCount(), 0);
  EXPECT_EQ(pool.GetIdleWorkerCount(), 0);
  auto next = NewTask(pool, nullptr);
  next->Start();
  ASSERT_TRUE(next->Wait(10000u));
}

TEST_F(ThreadPoolRetirement, WithoutAConfigurationWorkersRetireAndCountsStayRight) {
  // Discards the context in which SetUp registered the double, so the configuration can no longer
  // be found.
  qrl::FinalizeAppContextUnit();
  qrl::InitializeAppContextUnit();
  try {
    TThreadPool::ReadThreadMaxAge();
    FAIL();
  } catch (const qrl::EApplicationContext& e) {
    EXPECT_EQ(e.Message(), u"Aplikační kontext neimplementuje interface IQvThreadPoolConfigACe");
  }
  TThreadPool pool(Timings(5));
  pool.SetMaxWorkerThreads(2);
  auto task = NewTask(pool, nullptr);
  task->Start();
  ASSERT_TRUE(task->Wait(10000u));
  // The same read fails on the worker threads too. That must neither keep a worker alive for ever
  // nor let it leave without correcting the counts checked below.
  ASSERT_TRUE(WaitUntil([&] { return pool.GetWorkerCount() == 0; }));
  EXPECT_EQ(pool.GetIdleWorkerCount(), 0);
  EXPECT_EQ(pool.GetRetiredWorkerCount(), 0);
}

TEST_F(ThreadPoolRetirement, DestroyWakesRetiredWorkers) {
  // Sixteen ticks before the counter wraps. Set before the pool exists, so the completed item is
  // noted with this value.
  FTick = 0xFFFFFFF0u;
  auto pool = std::make_unique<TThreadPool>(Timings(600000));
  pool->SetMaxWorkerThreads(1);
  auto task = NewTask(*pool, nullptr);
  task->Start();
  ASSERT_TRUE(task->Wait(10000u));
  // The worker must have noted the old tick before it is moved. Had it noted 300000 instead, its
  // age would stay 0 and it would not retire.
  ASSERT_TRUE(WaitUntil([&] { return pool->GetIdleWorkerCount() == 1; }));
  FTick = 300000;  // wrapped, 300 s later
  ASSERT_TRUE(WaitUntil([&] { return pool->GetRetiredWorkerCount() == 1; }));
  pool.reset();  // must not wait out the retired worker's ten minutes
}

}  // namespace

namespace {

TEST(ThreadPoolUnit, TheDefaultPoolLivesWithTheUnitAndStartsNoThread) {
  project::InitializeQvThreadPoolUnit();
  TThreadPool* pool = TThreadPool::Default();
  ASSERT_NE(pool, nullptr);
  project::InitializeQvThreadPoolUnit();  // a second start keeps the pool
  EXPECT_EQ(TThreadPool::Default(), pool);
  EXPECT_EQ(pool->GetWorkerCount(), 0);
  project::FinalizeQvThreadPoolUnit();
  EXPECT_EQ(TThreadPool::Default(), nullptr);
  // Finalizing again without a pool must be harmless.
  project::FinalizeQvThreadPoolUnit();
}

}  // namespace
