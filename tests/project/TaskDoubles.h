// Doubles for the thread-pool tests: a task bound to a pool, a thread-pool configuration whose values
// the test sets, and a wait for a condition with a generous deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "project/QorvaSectionsACe.h"
#include "project/QvThreadPool.h"
#include "project/ThreadPoolACe.h"
#include "runtime/QvApplicationContext.h"

namespace projecttest {

/// Polls APredicate until it holds; false after ten seconds (a failure, never a normal outcome).
inline bool WaitUntil(const std::function<bool()>& APredicate) {
  // The steady clock does not jump when the system time is changed, so the limit stays at ten real
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The predicate is tested before the clock, so a condition that already holds returns true
  // without a sleep, even on a very slow machine.
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// A one-shot gate: Open lets every Pass through.
class Gate {
 public:
  // FOpen stays true once set, so a thread that reaches Pass after Open does not wait. Setting it
  // under FLock keeps a thread that is between its test and its sleep from missing the
  // notification.
  void Open() {
    std::lock_guard l(FLock);
    FOpen = true;
    FCv.notify_all();
  }
  void Pass() {
    std::unique_lock l(FLock);
    FCv.wait(l, [&] { return FOpen; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FCv;
  bool FOpen = false;
};

// Thrown by CheckCanceled to unwind a body. Execute catches it ahead of the general handler, so
// the task ends as Canceled and not as Exception.
class ETaskCanceled : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"ETaskCanceled"; }
};

/// A task running ABody on APool. ABody may call CheckCanceled or WaitForCancel.
class TTestTask : public vcl::TInterfacedObject,
                  public project::ITask,
                  public project::IQvThreadPoolTaskInfo,
                  public project::IQvThreadPoolTaskType {
  // The status goes from Created to WaitingToRun in Start, to Running in Execute, and then to
  // Completed, Canceled or Exception. A task cancelled while it waits goes straight to Canceled. A
  // running body is only asked to stop: it must call CheckCanceled or WaitForCancel to end as
  // Canceled.
  VCL_CLASS(TTestTask, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, project::IQvThreadPoolWorkItem, project::ITask,
                 project::IQvThreadPoolTaskInfo, project::IQvThreadPoolTaskType)
 public:
  using TBody = std::function<void(TTestTask&)>;
  TTestTask(project::TThreadPool* APool, TBody ABody, vcl::String AContext = u"ctx", vcl::String AId = u"",
            project::TQvThreadPoolType AType = project::ptMain)
      : FPool(APool), FBody(std::move(ABody)), FContext(std::move(AContext)), FId(std::move(AId)), FType(AType) {}

  bool ShouldSkip() override { return FCancel; }
  void Execute() override {
    auto expected = project::TTaskStatus::WaitingToRun;
    // Execute and Cancel compete for a waiting task through the same exchange. If Cancel took it
    // first, this one fails and the body does not run.
    if (!FStatus.compare_exchange_strong(expected, project::TTaskStatus::Running)) return;
    auto result = project::TTaskStatus::Completed;
    try {
      if (FBody) FBody(*this);
    } catch (const ETaskCanceled&) {
      result = project::TTaskStatus::Canceled;
    } catch (...) {
      result = project::TTaskStatus::Exception;
    }
    // The final status is published before the optional raise, which lies outside the try block.
    // Waiters therefore see the task ended even when Execute throws.
    SetStatus(result);
    RaiseIfAsked();
  }
  bool Wait(vcl::Cardinal ATimeoutMs) override { return Wait(std::chrono::milliseconds(ATimeoutMs)); }
  bool Wait(std::chrono::milliseconds ATimeout) override {
    std::unique_lock l(FLock);
    return FCv.wait_for(l, ATimeout, [&] { return Ended(); });
  }
  void Cancel() override {
    {
      std::lock_guard l(FLock);
      // The flag is atomic but still set under FLock: otherwise WaitForCancel could test it, miss
      // the notification and sleep on.
      FCancel = true;
      FCv.notify_all();
    }
    auto expected = project::TTaskStatus::WaitingToRun;
    // The exchange has already stored Canceled; SetStatus repeats it to wake callers of Wait. When
    // the body is running or has ended the exchange fails, so a Completed task keeps its status.
    if (FStatus.compare_exchange_strong(expected, project::TTaskStatus::Canceled)) SetStatus(project::TTaskStatus::Canceled);
  }
  void CheckCanceled() override {
    if (FCancel) throw ETaskCanceled(u"canceled");
  }
  vcl::IPtr<project::ITask> Start() override {
    ++FStarts;
    // Set before Queue, because a worker may call Execute at once and its exchange needs
    // WaitingToRun.
    FStatus = project::TTaskStatus::WaitingToRun;
    vcl::IPtr<project::ITask> self(this);
    if (FPool) FPool->Queue(self.As<project::IQvThreadPoolWorkItem>());
    return self;
  }
  project::TTaskStatus GetStatus() override { return FStatus; }
  vcl::Integer GetId() override { return 1; }

  vcl::String GetDescription() override { return u"test task"; }
  vcl::String GetContextIdentification() override { return FContext; }
  vcl::String GetTaskIdentification() override { return FId; }
  project::TQvThreadPoolType GetThreadPoolType() override { return FType; }

  /// Blocks the body until Cancel, then raises as CheckCanceled does.
  void WaitForCancel() {
    {
      std::unique_lock l(FLock);
      FCv.wait(l, [&] { return FCancel.load(); });
    }
    CheckCanceled();
  }
  bool Ended() const {
    // One load serves the three comparisons, so they judge the same status while another thread
    // changes it.
    auto s = FStatus.load();
    return s == project::TTaskStatus::Completed || s == project::TTaskStatus::Canceled ||
           s == project::TTaskStatus::Exception;
  }
  int Starts() const { return FStarts; }
  /// Makes Execute raise after the body (the pool must survive it).
  bool RaiseFromExecute = false;

 private:
  void SetStatus(project::TTaskStatus AStatus) {
    std::lock_guard l(FLock);
    FStatus = AStatus;
    FCv.notify_all();
  }
  void RaiseIfAsked() {
    if (RaiseFromExecute) throw std::runtime_error("item failed");
  }
  // Not owned. It may be null, and Start then counts the call but queues nothing.
  project::TThreadPool* FPool;
  TBody FBody;
  vcl::String FContext, FId;
  project::TQvThreadPoolType FType;
  std::atomic<project::TTaskStatus> FStatus{project::TTaskStatus::Created};
  std::atomic<bool> FCancel{false};
  std::atomic<int> FStarts{0};
  std::mutex FLock;
  std::condition_variable FCv;
};

/// The thread-pool section with values the test sets; counts the reads of ThreadMaxAge.
class TConfigDouble : public qrl::TQvApplicationContextExtension, public project::IQvThreadPoolConfigACe {
  VCL_CLASS(TConfigDouble, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, project::IQvThreadPoolConfigACe)
 public:
  vcl::Cardinal GetThreadMaxAge() override {
    ++MaxAgeReads;
    return MaxAge;
  }
  vcl::Integer GetThreadExecutingCount() override { return ExecutingCount; }
  vcl::Integer GetThreadMainCount() override { return MainCount; }

  std::atomic<vcl::Cardinal> MaxAge{300};
  std::atomic<int> MaxAgeReads{0};
  vcl::Integer MainCount = 1, ExecutingCount = 1;
};

}  // namespace projecttest
