// The thread-pool service: pools per context and type, counting and cancelling tasks, shutting down.
#include "project/ThreadPoolACe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TaskDoubles.h"
#include "base/Utf.h"
#include "os/Process.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"

namespace {

using project::IQvThreadPoolACe;
using project::ptExecuting;
using project::ptMain;
using project::TQvThreadPoolType;
using project::TTaskStatus;
using projecttest::Gate;
using projecttest::TConfigDouble;
using projecttest::TTestTask;
using projecttest::WaitUntil;

// Gives each test a fresh context holding a configuration double and the service under test. Tests
// change FConfig directly, and build their tasks through Task or Running so that a task's pool
// matches the context and type it reports.
class ThreadPoolService : public ::testing::Test {
 protected:
  vcl::IPtr<qrl::IQvApplicationContext> FContext = vcl::New<qrl::TQvApplicationContext>();
  vcl::IPtr<TConfigDouble> FConfig{vcl::New<TConfigDouble>().get()};
  vcl::IPtr<IQvThreadPoolACe> FService;

  void SetUp() override {
    auto internals = FContext.As<qrl::IQvApplicationContextInternals>();
    // The configuration is in place before the service is queried, since the service raises an
    // error on making a pool when the context lacks it.
    internals->RegisterExtension(project::IQvThreadPoolConfigACe::IID, FConfig.As<vcl::IInterface>());
    internals->RegisterExtension(IQvThreadPoolACe::IID, vcl::New<project::TQvThreadPoolACe>().As<vcl::IInterface>());
    FService = FContext->GetExtension<IQvThreadPoolACe>();
  }
  void TearDown() override {
    // The fixture drops its own reference first; disposing the context then shuts the service down
    // and ends the tasks still blocked in it.
    FService = nullptr;
    FContext.As<qrl::IQvDisposable>()->Dispose();
  }

  /// A task on the context's pool of its type.
  vcl::IPtr<TTestTask> Task(const vcl::String& AContext, const vcl::String& AId, TQvThreadPoolType AType,
                            TTestTask::TBody ABody) {
    // GetThreadPool is called here, so the pool is requested when the task is built and not when
    // it is started. The task is returned unstarted, for the test to pass to AddAndStart.
    return vcl::IPtr<TTestTask>(
        vcl::New<TTestTask>(FService->GetThreadPool(AContext, AType), std::move(ABody), AContext, AId, AType).get());
  }
  /// Runs until cancelled, then ends as canceled.
  vcl::IPtr<TTestTask> Running(const vcl::String& AContext, const vcl::String& AId,
                               TQvThreadPoolType AType = ptMain) {
    auto task = Task(AContext, AId, AType, [](TTestTask& AT) { AT.WaitForCancel(); });
    FService->AddAndStart(task);
    // Waiting for Running makes sure that a later cancel reaches the body and not a queued task.
    // It needs a free worker: with more blocked tasks than the pool has threads, this fails after
    // ten seconds. EXPECT is used because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(WaitUntil([&] { return task->GetStatus() == TTaskStatus::Running; }));
    return task;
  }
};

TEST_F(ThreadPoolService, PoolsAreMadeOncePerContextAndTypeWithConfiguredBounds) {
  FConfig->MainCount = 2;
  // Zero is accepted as the lower bound but refused as the upper one, so the two bounds of the
  // executing pool come from different sources. With 4 usable processors the expected maximum is 2
  // * 4 = 8.
  FConfig->ExecutingCount = 0;
  project::TThreadPool* main = FService->GetThreadPool(u"Import", ptMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(FService->GetThreadPool(u"Import", ptMain), main);
  EXPECT_NE(FService->GetThreadPool(u"import", ptMain), main) << "identifications are case-sensitive";
  EXPECT_EQ(main->GetMinWorkerThreads(), 2);
  EXPECT_EQ(main->GetMaxWorkerThreads(), 2);
  EXPECT_EQ(main->GetWorkerCount(), 0) << "no thread before the first task";

  project::TThreadPool* executing = FService->GetThreadPool(u"Import", ptExecuting);
  EXPECT_NE(executing, main);
  EXPECT_EQ(executing->GetMinWorkerThreads(), 0);
  EXPECT_EQ(executing->GetMaxWorkerThreads(), 2 * os::Process::UsableProcessorCount())
      << "a refused upper bound keeps the default";
}

TEST_F(ThreadPoolService, WithoutConfigurationThePoolIsKeptWithDefaultBounds) {
  vcl::IPtr<qrl::IQvApplicationContext> bare = vcl::New<qrl::TQvApplicationContext>();
  bare.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      IQvThreadPoolACe::IID, vcl::New<project::TQvThreadPoolACe>().As<vcl::IInterface>());
  // This reference keeps the service alive past the disposal below, so that its answer after
  // shutting down can be checked.
  auto lonely = bare->GetExtension<IQvThreadPoolACe>();
  try {
    lonely->GetThreadPool(u"A", ptMain);
    // Reached only if the call above did not raise; the missing configuration must be reported on
    // the first request.
    FAIL();
  } catch (const qrl::EApplicationContext& e) {
    EXPECT_EQ(e.Message(), u"Aplikační kontext neimplementuje interface IQvThreadPoolConfigACe");
  }
  // The same request now succeeds: the pool made by the failed call was kept, without configured
  // bounds.
  project::TThreadPool* pool = lonely->GetThreadPool(u"A", ptMain);
  ASSERT_NE(pool, nullptr);
  // A pool made directly supplies the default bounds, so the test does not depend on their values.
  project::TThreadPool fresh;
  EXPECT_EQ(pool->GetMaxWorkerThreads(), fresh.GetMaxWorkerThreads());
  EXPECT_EQ(pool->GetMinWorkerThreads(), fresh.GetMinWorkerThreads());
  bare.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(lonely->GetThreadPool(u"A", ptMain), nullptr) << "disposing the context shuts the service down";
}

TEST_F(ThreadPoolService, CountingSkipsCanceledAndFailedTasks) {
  // Three tasks will block in this pool at the same time, each holding a worker, so the bound must
  // be at least three.
  FConfig->MainCount = 4;
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"never used", u"", {}), 0);

  // A null body ends at once as Completed.
  auto completed = Task(u"A", u"load", ptMain, nullptr);
  FService->AddAndStart(completed);
  ASSERT_TRUE(completed->Wait(10000u));
  auto failed = Task(u"A", u"load", ptMain, [](TTestTask&) { throw std::runtime_error("x"); });
  FService->AddAndStart(failed);
  ASSERT_TRUE(failed->Wait(10000u));
  ASSERT_EQ(failed->GetStatus(), TTaskStatus::Exception);
  auto running = Running(u"A", u"load");
  auto other = Running(u"A", u"save");
  auto unnamed = Running(u"A", u"");

  // An empty set of types means no filter. For "load" three tasks were added, and the failed one
  // is left out, which gives 2; all of them are ptMain, so filtering by ptExecuting gives 0.
  struct Case {
    const char16_t* id;
    project::TQvThreadPoolTypes types;
    int expected;
  };
  const Case before[] = {
      {u"load", {}, 2},              // completed and running
      {u"load", {ptMain}, 2},
      {u"load", {ptExecuting}, 0},
      {u"save", {}, 1},
      {u"", {}, 1},                  // an empty identification matches only empty ones
      {u"LOAD", {}, 0},
  };
  for (const Case& c : before) {
    SCOPED_TRACE(vcl::StringToUtf8(c.id));
    EXPECT_EQ(FService->GetNotCanceledTasksCount(u"A", c.id, c.types), c.expected);
  }

  FService->ClearTasks(u"A", u"load", {});
  // ClearTasks only asks the body to stop; the status becomes Canceled when the worker has unwound
  // it, hence the wait before the check.
  ASSERT_TRUE(running->Wait(10000u));
  EXPECT_EQ(running->GetStatus(), TTaskStatus::Canceled);
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"A", u"load", {}), 1) << "the completed task still counts";
  EXPECT_EQ(other->GetStatus(), TTaskStatus::Running) << "other identifications are left alone";
  EXPECT_EQ(unnamed->GetStatus(), TTaskStatus::Running);

  FService->ClearTasks(u"A", u"", {});  // an empty identification clears every task of the context
  ASSERT_TRUE(other->Wait(10000u));
  ASSERT_TRUE(unnamed->Wait(10000u));
  // Cancel changes the status only of a task still waiting to run, so clearing the whole context
  // leaves this one Completed.
  EXPECT_EQ(completed->GetStatus(), TTaskStatus::Completed);
}

TEST_F(ThreadPoolService, ClearingFiltersByContextAndType) {
  FConfig->MainCount = 2;
  FConfig->ExecutingCount = 2;
  // The first two tasks differ only in type and the third only needs another context, so each
  // clearing below can be tied to one filter.
  auto aMain = Running(u"A", u"x", ptMain);
  auto aExec = Running(u"A", u"x", ptExecuting);
  auto bMain = Running(u"B", u"y", ptMain);

  FService->ClearTasks(u"A", u"x", {ptExecuting});
  ASSERT_TRUE(aExec->Wait(10000u));
  EXPECT_EQ(aMain->GetStatus(), TTaskStatus::Running);
  // An unknown context matches nothing, even with an empty identification that would match every
  // task inside a known one.
  FService->ClearTasks(u"missing", u"", {});
  EXPECT_EQ(bMain->GetStatus(), TTaskStatus::Running);

  // A blank context clears every context, whatever the task identification says.
  FService->ClearTasks(u"  \t", u"something else", {});
  ASSERT_TRUE(aMain->Wait(10000u));
  ASSERT_TRUE(bMain->Wait(10000u));
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"A", u"x", {}), 0);
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"B", u"y", {}), 0);
}

TEST_F(ThreadPoolService, RemovedTasksAreNoLongerSeen) {
  auto task = Running(u"A", u"x");
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"A", u"x", {}), 1);
  FService->Remove(task);
  FService->Remove(task);  // not there any more: nothing
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"A", u"x", {}), 0);
  FService->ClearTasks(u"A", u"", {});
  EXPECT_EQ(task->GetStatus(), TTaskStatus::Running) << "a removed task is not cancelled by the service";
  // The service no longer knows the task, so the test must cancel it; otherwise the body would
  // stay blocked in WaitForCancel and hold its worker.
  task->Cancel();
  ASSERT_TRUE(task->Wait(10000u));
}

TEST_F(ThreadPoolService, TasksWithoutTheTaskInterfacesAreRefused) {
  // Implements ITask but neither the task information nor the pool type. It counts its starts to
  // show that AddAndStart refuses it before starting it.
  class TBare : public vcl::TInterfacedObject, public project::ITask {
    VCL_CLASS(TBare, vcl::TInterfacedObject)
    VCL_INTERFACES(vcl::TInterfacedObject, project::IQvThreadPoolWorkItem, project::ITask)
   public:
    bool ShouldSkip() override { return false; }
    void Execute() override {}
    bool Wait(vcl::Cardinal) override { return true; }
    bool Wait(std::chrono::milliseconds) override { return true; }
    void Cancel() override {}
    void CheckCanceled() override {}
    vcl::IPtr<project::ITask> Start() override {
      ++starts;
      return this;
    }
    TTaskStatus GetStatus() override { return TTaskStatus::Created; }
    vcl::Integer GetId() override { return 0; }
    int starts = 0;
  };
  vcl::IPtr<TBare> bare(vcl::New<TBare>().get());
  EXPECT_THROW(FService->AddAndStart(bare.As<project::ITask>()), vcl::EIntfCastError);
  EXPECT_EQ(bare->starts, 0);
  EXPECT_THROW(FService->Remove(bare.As<project::ITask>()), vcl::EIntfCastError);
  EXPECT_THROW(FService->AddAndStart(nullptr), vcl::EArgumentNilException);
  EXPECT_THROW(FService->Remove(nullptr), vcl::EArgumentNilException);

  // A task without a pool type fails only where a type filter is given.
  class TNoType : public TTestTask {
   public:
    using TTestTask::TTestTask;
    // Hides the one interface although the class still inherits it, so a query for the pool type
    // fails while the rest of the task works as usual.
    vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
      if (AIid == project::IQvThreadPoolTaskType::IID) return vcl::E_NOINTERFACE;
      return TTestTask::QueryInterface(AIid, AObj);
    }
  };
  vcl::IPtr<TNoType> untyped(vcl::New<TNoType>(FService->GetThreadPool(u"A", ptMain), nullptr, u"A", u"").get());
  FService->AddAndStart(untyped.As<project::ITask>());
  ASSERT_TRUE(untyped->Wait(10000u));
  // The task has completed and so counts. No type is asked for here, while the same call with a
  // filter has to query the hidden interface and raises.
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"A", u"", {}), 1);
  EXPECT_THROW(FService->GetNotCanceledTasksCount(u"A", u"", {ptMain}), vcl::EIntfCastError);
}

TEST_F(ThreadPoolService, ShutDownCancelsTasksFreesPoolsAndThenDoesNothing) {
  FConfig->MainCount = 2;
  auto a = Running(u"A", u"x");
  auto b = Running(u"B", u"y", ptExecuting);
  // Not waited for, so it may be running or still queued when the service shuts down. Either way
  // it ends as Canceled: through WaitForCancel in the body, or through the exchange in Cancel.
  auto third = Task(u"A", u"z", ptMain, [](TTestTask& AT) { AT.WaitForCancel(); });
  FService->AddAndStart(third);
  // This pointer is good only until ShutDown, which frees the pool.
  project::TThreadPool* poolOfA = FService->GetThreadPool(u"A", ptMain);
  EXPECT_GT(poolOfA->GetWorkerCount(), 0);

  FService->ShutDown();  // returns only when every worker has ended
  // The statuses are read without a wait, because ShutDown has already waited for the workers.
  EXPECT_EQ(a->GetStatus(), TTaskStatus::Canceled);
  EXPECT_EQ(b->GetStatus(), TTaskStatus::Canceled);
  EXPECT_EQ(third->GetStatus(), TTaskStatus::Canceled);

  EXPECT_EQ(FService->GetThreadPool(u"A", ptMain), nullptr);
  // GetThreadPool now returns null, so the fixture's helpers are not used. Starts counts calls
  // even without a pool, so zero proves that Start was not called.
  auto late = vcl::IPtr<TTestTask>(vcl::New<TTestTask>(nullptr, nullptr, u"A", u"x").get());
  FService->AddAndStart(late);
  EXPECT_EQ(late->Starts(), 0) << "a task given after shut-down is not started";
  EXPECT_EQ(FService->GetNotCanceledTasksCount(u"A", u"x", {}), 0);
  FService->Remove(a);
  FService->ClearTasks(u"", u"", {});
  FService->ShutDown();  // a second time: nothing
}

TEST_F(ThreadPoolService, ATaskMayCallTheServiceWhileItsPoolIsFreed) {
  Gate release;
  std::atomic<bool> removed{false};
  // Declared before it is assigned because the remover's body captures it by reference and passes
  // it to Remove.
  vcl::IPtr<TTestTask> task;
  task = Task(u"A", u"x", ptMain, [&](TTestTask& AT) {
    AT.WaitForCancel();
  });
  auto remover = Task(u"A", u"r", ptMain, [&, this](TTestTask&) {
    release.Pass();
    FService->Remove(task);  // the service is shut down or not yet: it never blocks for good
    removed = true;
  });
  FConfig->MainCount = 2;
  FService->AddAndStart(task);
  FService->AddAndStart(remover);
  // The gate is opened from another thread while this one shuts down, so Remove may come before,
  // during or after the shut-down.
  std::thread opener([&] { release.Open(); });
  FService->ShutDown();
  // Joined before the gate leaves scope, since the thread uses it by reference.
  opener.join();
  // Both outcomes are valid: the remover ran to its end, or it was cancelled before it could
  // start.
  EXPECT_TRUE(removed || remover->GetStatus() == TTaskStatus::Canceled);
}

TEST_F(ThreadPoolService, ATaskMayShutTheServiceDown) {
  auto sibling = Running(u"A", u"x");
  // ShutDown runs here on a worker of the pool it is closing, so it cannot wait for that worker to
  // end.
  auto closer = Task(u"B", u"close", ptMain, [this](TTestTask&) { FService->ShutDown(); });
  FService->AddAndStart(closer);
  ASSERT_TRUE(closer->Wait(10000u));
  // The body never checks for cancellation, so it returns normally and ends as Completed although
  // the service was shut down.
  EXPECT_EQ(closer->GetStatus(), TTaskStatus::Completed);
  EXPECT_EQ(sibling->GetStatus(), TTaskStatus::Canceled) << "the other pool was freed after its task ended";
  EXPECT_EQ(FService->GetThreadPool(u"B", ptMain), nullptr);
}

// A task that shuts the service down and goes on working: its pool is freed once the task has
// returned, and the disposal of the context (the last step before the module is unloaded) waits for
// that, so that no thread of the pool is left running code that is about to go away.
TEST_F(ThreadPoolService, DisposalWaitsForAPoolShutDownFromItsOwnTask) {
  std::atomic<bool> returned{false};
  auto closer = Task(u"B", u"close", ptMain, [this, &returned](TTestTask&) {
    FService->ShutDown();
    // Keeps the worker busy well after ShutDown has returned, so a disposal that did not wait
    // would find returned still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    returned = true;
  });
  FService->AddAndStart(closer);
  ASSERT_TRUE(WaitUntil([&] { return closer->GetStatus() == TTaskStatus::Running; }));
  // A null pool shows that the service is shutting down, so the disposal below meets a pool that
  // its own task has closed.
  ASSERT_TRUE(WaitUntil([&] { return FService->GetThreadPool(u"B", ptMain) == nullptr; }));
  FService = nullptr;
  FContext.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_TRUE(returned) << "the context was disposed while the pool's worker still ran the task";
  closer = nullptr;
  // The context has been disposed, so a new one is set up for TearDown to work on.
  FContext = vcl::New<qrl::TQvApplicationContext>();
  SetUp();
}

}  // namespace

namespace {

/// A task whose Cancel calls the service back.
class TCancelHookTask : public TTestTask {
 public:
  using TTestTask::TTestTask;
  std::function<void()> OnCancel;
  // The base call comes first, so the task is already cancelled when the hook runs. The exchange
  // empties OnCancel before calling it: the hook shuts the service down, which may cancel this
  // task again, and that second call must not run the hook once more.
  void Cancel() override {
    TTestTask::Cancel();
    if (auto hook = std::exchange(OnCancel, nullptr)) hook();
  }
};

// A task's Cancel that shuts the service down, reached by a clearing of every context or by a shut
// down itself: the service goes on with no freed context, and every task ends.
TEST_F(ThreadPoolService, ATasksCancelMayShutTheServiceDown) {
  const std::pair<const char*, std::function<void(IQvThreadPoolACe&)>> cases[] = {
      {"ClearTasks", [](IQvThreadPoolACe& AService) { AService.ClearTasks(u"", u"", {}); }},
      {"ShutDown", [](IQvThreadPoolACe& AService) { AService.ShutDown(); }},
  };
  for (const auto& [name, clear] : cases) {
    SCOPED_TRACE(name);
    // Each case shuts the service down for good, so each starts with a new context; the last one
    // is left to the fixture's own TearDown.
    TearDown();
    FContext = vcl::New<qrl::TQvApplicationContext>();
    SetUp();
    // A task in a second context shows that the shut-down from inside Cancel also reaches the
    // contexts other than the one being cleared.
    auto other = Running(u"Z", u"x");
    vcl::IPtr<TCancelHookTask> task(vcl::New<TCancelHookTask>(FService->GetThreadPool(u"A", ptMain),
                                                               [](TTestTask& AT) { AT.WaitForCancel(); }, u"A",
                                                               u"x", ptMain)
                                        .get());
    task->OnCancel = [this] { FService->ShutDown(); };
    FService->AddAndStart(task.As<project::ITask>());
    ASSERT_TRUE(WaitUntil([&] { return task->GetStatus() == TTaskStatus::Running; }));
    clear(*FService);
    // No wait is needed in either case: with ClearTasks too, the hook's ShutDown has run on this
    // thread before the call returns.
    EXPECT_EQ(task->GetStatus(), TTaskStatus::Canceled);
    EXPECT_EQ(other->GetStatus(), TTaskStatus::Canceled);
    EXPECT_EQ(FService->GetThreadPool(u"A", ptMain), nullptr);
  }
}

}  // namespace
