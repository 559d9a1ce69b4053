// Pools of worker threads for asynchronous tasks, and the task interface the platform describes a
// unit of work by.
//
//   project::TThreadPool pool;                 // no thread yet
//   pool.SetMinWorkerThreads(1);
//   pool.SetMaxWorkerThreads(4);
//   pool.Queue(item);                          // the first item starts a worker and the monitor
//
// An idle worker retires once it has done no work for ThreadMaxAge seconds of the section
// "AsynchronousTaskProcessing" (IQvThreadPoolConfigACe of the global application context, read at
// each timed-out wait, so a reloaded configuration counts from the next wait on). A retired worker
// is woken again by new work or ends after a while. Destroying a pool wakes every worker, lets each
// finish the item it runs and the queued ones, and waits for all its threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Interface.h"
#include "base/Types.h"

namespace project {

/// What a pool runs.
struct IQvThreadPoolWorkItem : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4C2A9C4E-2E8B-4F4B-9A1F-3B5E7A3C9D10}");
  /// True once the item is not to run any more (its control flag was raised, e.g. by a cancel).
  virtual bool ShouldSkip() = 0;
  /// Runs the item on a worker.
  virtual void Execute() = 0;

 protected:
  ~IQvThreadPoolWorkItem() = default;
};

/// Status values of a task.
enum class TTaskStatus : uint8_t {
  Created = 0,
  WaitingToRun = 1,
  Running = 2,
  Completed = 3,
  WaitingForChildren = 4,
  Canceled = 5,
  Exception = 6,
};

/// A unit of asynchronous work. Start of a task bound to a pool queues it there.
struct ITask : IQvThreadPoolWorkItem {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8F1F8E39-4A0B-4E5C-8E3D-6C1B2B7E9A21}");
  /// Waits up to ATimeoutMs ms (0xFFFFFFFF: for ever) for the task to end; true when it has ended.
  virtual bool Wait(vcl::Cardinal ATimeoutMs = 0xFFFFFFFF) = 0;
  virtual bool Wait(std::chrono::milliseconds ATimeout) = 0;
  /// Asks the task to end: a waiting task will not run, a running one sees CheckCanceled raise.
  virtual void Cancel() = 0;
  /// Raises when the task was asked to cancel.
  virtual void CheckCanceled() = 0;
  virtual vcl::IPtr<ITask> Start() = 0;
  virtual TTaskStatus GetStatus() = 0;
  virtual vcl::Integer GetId() = 0;

 protected:
  ~ITask() = default;
};

/// Waits and clock of a pool. The defaults are the pool's rules; tests shorten them.
struct TThreadPoolTimings {
  /// How long an idle worker waits for work before it looks at its age.
  vcl::Cardinal IdleWaitMs = 40000;
  /// A retired worker's first wait for new work; doubled while its own queue holds items.
  vcl::Cardinal RetiredWaitMs = 5000;
  vcl::Cardinal RetiredWaitMaxMs = 300000;
  /// The 32-bit millisecond tick counter; the system's when empty.
  std::function<vcl::Cardinal()> Tick;
};

class TThreadPool {
 public:
  /// An empty pool with the default bounds; no thread is started.
  TThreadPool();
  explicit TThreadPool(TThreadPoolTimings ATimings);
  /// Shuts the pool down: wakes all workers, waits for each of them and for the monitor thread.
  /// Items still queued run before their worker ends. Must not be called from a worker of the pool.
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  /// Accepted (true) when Value >= 0; the upper bound is not looked at.
  bool SetMinWorkerThreads(vcl::Integer Value);
  /// Accepted (true) when Value > 0; the lower bound is not looked at.
  bool SetMaxWorkerThreads(vcl::Integer Value);
  vcl::Integer GetMinWorkerThreads() const { return FMinWorkers.load(); }
  vcl::Integer GetMaxWorkerThreads() const { return FMaxWorkers.load(); }

  /// Queues an item: into the caller's own queue when the caller is a worker of this pool, else into
  /// the shared queue; starts or wakes a worker as needed. Raises EInvalidOperation once the pool is
  /// shutting down. A null item is ignored.
  void Queue(const vcl::IPtr<IQvThreadPoolWorkItem>& AItem);

  /// Live worker threads (retired ones included), idle ones, retired ones, items queued.
  vcl::Integer GetWorkerCount() const { return FWorkerCount.load(); }
  vcl::Integer GetIdleWorkerCount() const { return FIdleCount.load(); }
  vcl::Integer GetRetiredWorkerCount() const { return FRetiredCount.load(); }
  vcl::Integer GetQueuedRequestCount() const { return FQueuedCount.load(); }

  /// The retirement rule: true when ThreadMaxAge seconds or more have passed from the tick of the
  /// worker's last completed item to ANow (the 32-bit counter may have wrapped between them).
  static bool WorkerHasAged(vcl::Cardinal ALastTick, vcl::Cardinal ANow, vcl::Cardinal AMaxAgeSeconds);
  /// ThreadMaxAge of the global application context's thread-pool configuration; raises
  /// EApplicationContext "Aplikační kontext neimplementuje interface IQvThreadPoolConfigACe" when the
  /// context has none.
  static vcl::Cardinal ReadThreadMaxAge();

  /// True on the threads of this pool's workers.
  bool IsCurrentThreadWorker() const;
  /// The pool whose worker the calling thread is, null on any other thread. Never reads the pool,
  /// so it may be compared with one that is gone.
  static const TThreadPool* CurrentWorkerPool();

  /// The module's default pool, made by InitializeQvThreadPoolUnit (null outside the unit's life).
  static TThreadPool* Default();

 private:
  struct TWorker;
  void Grow();                 // under fLock
  void StartWorker();          // under fLock
  void WorkerLoop(TWorker* AWorker);
  void MonitorLoop();
  bool TakeItem(TWorker* AWorker, vcl::IPtr<IQvThreadPoolWorkItem>& AItem);  // under fLock
  void SetIdle(TWorker* AWorker, bool AIdle);                                   // under fLock
  void ReapFinished();
  vcl::Cardinal Now() const;

  TThreadPoolTimings FTimings;
  mutable std::mutex FLock;         // the shared queue's lock: guards the queues and the worker list
  std::condition_variable FWork;    // idle workers wait here
  std::condition_variable FWake;    // the wake event of retired workers
  std::condition_variable FMonitorCv;
  std::deque<vcl::IPtr<IQvThreadPoolWorkItem>> FShared;
  std::vector<std::unique_ptr<TWorker>> FWorkers;
  std::vector<std::unique_ptr<TWorker>> FFinished;  // ended workers whose threads are not joined yet
  std::atomic<vcl::Integer> FMinWorkers, FMaxWorkers;
  std::atomic<vcl::Integer> FWorkerCount{0}, FIdleCount{0}, FRetiredCount{0}, FQueuedCount{0};
  std::atomic<bool> FShutdown{false};
  vcl::Integer FWorkerNumber = 0;
  std::thread FMonitor;
};

/// Load-time work: makes the module's default pool (it starts no thread).
void InitializeQvThreadPoolUnit();
/// Unload-time work: frees the default pool.
void FinalizeQvThreadPoolUnit();

}  // namespace project
