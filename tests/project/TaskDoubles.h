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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// A one-shot gate: Open lets every Pass through.
class Gate {
 public:
  void Open() {
    std::lock_guard l(fLock);
    fOpen = true;
    fCv.notify_all();
  }
  void Pass() {
    std::unique_lock l(fLock);
    fCv.wait(l, [&] { return fOpen; });
  }

 private:
  std::mutex fLock;
  std::condition_variable fCv;
  bool fOpen = false;
};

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
  VCL_CLASS(TTestTask, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, project::IQvThreadPoolWorkItem, project::ITask,
                 project::IQvThreadPoolTaskInfo, project::IQvThreadPoolTaskType)
 public:
  using TBody = std::function<void(TTestTask&)>;
  TTestTask(project::TThreadPool* APool, TBody ABody, vcl::String AContext = u"ctx", vcl::String AId = u"",
            project::TQvThreadPoolType AType = project::ptMain)
      : fPool(APool), fBody(std::move(ABody)), fContext(std::move(AContext)), fId(std::move(AId)), fType(AType) {}

  bool ShouldSkip() override { return fCancel; }
  void Execute() override {
    auto expected = project::TTaskStatus::WaitingToRun;
    if (!fStatus.compare_exchange_strong(expected, project::TTaskStatus::Running)) return;
    auto result = project::TTaskStatus::Completed;
    try {
      if (fBody) fBody(*this);
    } catch (const ETaskCanceled&) {
      result = project::TTaskStatus::Canceled;
    } catch (...) {
      result = project::TTaskStatus::Exception;
    }
    SetStatus(result);
    RaiseIfAsked();
  }
  bool Wait(vcl::Cardinal ATimeoutMs) override { return Wait(std::chrono::milliseconds(ATimeoutMs)); }
  bool Wait(std::chrono::milliseconds ATimeout) override {
    std::unique_lock l(fLock);
    return fCv.wait_for(l, ATimeout, [&] { return Ended(); });
  }
  void Cancel() override {
    {
      std::lock_guard l(fLock);
      fCancel = true;
      fCv.notify_all();
    }
    auto expected = project::TTaskStatus::WaitingToRun;
    if (fStatus.compare_exchange_strong(expected, project::TTaskStatus::Canceled)) SetStatus(project::TTaskStatus::Canceled);
  }
  void CheckCanceled() override {
    if (fCancel) throw ETaskCanceled(u"canceled");
  }
  vcl::IPtr<project::ITask> Start() override {
    ++fStarts;
    fStatus = project::TTaskStatus::WaitingToRun;
    vcl::IPtr<project::ITask> self(this);
    if (fPool) fPool->Queue(self.As<project::IQvThreadPoolWorkItem>());
    return self;
  }
  project::TTaskStatus GetStatus() override { return fStatus; }
  vcl::Integer GetId() override { return 1; }

  vcl::String GetDescription() override { return u"test task"; }
  vcl::String GetContextIdentification() override { return fContext; }
  vcl::String GetTaskIdentification() override { return fId; }
  project::TQvThreadPoolType GetThreadPoolType() override { return fType; }

  /// Blocks the body until Cancel, then raises as CheckCanceled does.
  void WaitForCancel() {
    {
      std::unique_lock l(fLock);
      fCv.wait(l, [&] { return fCancel.load(); });
    }
    CheckCanceled();
  }
  bool Ended() const {
    auto s = fStatus.load();
    return s == project::TTaskStatus::Completed || s == project::TTaskStatus::Canceled ||
           s == project::TTaskStatus::Exception;
  }
  int Starts() const { return fStarts; }
  /// Makes Execute raise after the body (the pool must survive it).
  bool RaiseFromExecute = false;

 private:
  void SetStatus(project::TTaskStatus AStatus) {
    std::lock_guard l(fLock);
    fStatus = AStatus;
    fCv.notify_all();
  }
  void RaiseIfAsked() {
    if (RaiseFromExecute) throw std::runtime_error("item failed");
  }
  project::TThreadPool* fPool;
  TBody fBody;
  vcl::String fContext, fId;
  project::TQvThreadPoolType fType;
  std::atomic<project::TTaskStatus> fStatus{project::TTaskStatus::Created};
  std::atomic<bool> fCancel{false};
  std::atomic<int> fStarts{0};
  std::mutex fLock;
  std::condition_variable fCv;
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
