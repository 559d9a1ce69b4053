// Worker threads of a pool: shared queue, own queues with stealing, retirement after ThreadMaxAge.
#include "project/QvThreadPool.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Thread.h"
#include "base/Utf.h"
#include "os/Process.h"
#include "os/system/SysThread.h"
#include "project/ProjectTexts.h"
#include "project/QorvaSectionsACe.h"
#include "runtime/QRLTimers.h"
#include "runtime/QvApplicationContext.h"

namespace project {

struct TThreadPool::TWorker {
  std::thread Thread;
  std::deque<vcl::IPtr<IQvThreadPoolWorkItem>> Local;  // the owner takes the newest, thieves the oldest
  vcl::Cardinal LastTick = 0;                          // tick of the last completed item
  vcl::Integer Number = 0;
  bool Idle = false;
  bool Retired = false;
  bool Woken = false;  // a retired worker called back to work
};

namespace {

thread_local TThreadPool* tPool = nullptr;
thread_local void* tWorker = nullptr;

TThreadPool* gDefaultPool = nullptr;

vcl::Integer ProcessorCount() { return os::Process::UsableProcessorCount(); }

void NameThread(const vcl::String& AName) {
  // The system keeps the first 15 bytes.
  os::sys::SetCurrentThreadName(vcl::StringToUtf8(AName).c_str());
}

}  // namespace

TThreadPool::TThreadPool() : TThreadPool(TThreadPoolTimings{}) {}

TThreadPool::TThreadPool(TThreadPoolTimings ATimings) : FTimings(std::move(ATimings)) {
  const vcl::Integer cpus = ProcessorCount();
  FMaxWorkers = 2 * cpus;
  FMinWorkers = cpus > 7 ? cpus / 4 : 2;
}

TThreadPool::~TThreadPool() {
  std::vector<TWorker*> workers;
  {
    std::lock_guard l(FLock);
    FShutdown = true;
    FWork.notify_all();
    FWake.notify_all();
    FMonitorCv.notify_all();
  }
  if (FMonitor.joinable()) FMonitor.join();
  {
    std::lock_guard l(FLock);
    for (auto& w : FWorkers) workers.push_back(w.get());
    for (auto& w : FFinished) workers.push_back(w.get());
  }
  // No worker starts once the shutdown flag is set, and only this thread joins from now on.
  for (TWorker* w : workers)
    if (w->Thread.joinable()) w->Thread.join();
  std::lock_guard l(FLock);
  // Every worker has ended and taken itself off the list.
  FWorkers.clear();
  FFinished.clear();
  FShared.clear();
}

vcl::Cardinal TThreadPool::Now() const {
  return FTimings.Tick ? FTimings.Tick() : qrl::CFxPerformance::GetTickCount();
}

bool TThreadPool::SetMinWorkerThreads(vcl::Integer Value) {
  if (Value < 0) return false;
  FMinWorkers = Value;
  return true;
}

bool TThreadPool::SetMaxWorkerThreads(vcl::Integer Value) {
  if (Value <= 0) return false;
  FMaxWorkers = Value;
  return true;
}

bool TThreadPool::WorkerHasAged(vcl::Cardinal ALastTick, vcl::Cardinal ANow, vcl::Cardinal AMaxAgeSeconds) {
  const vcl::UInt64 span = qrl::CFxPerformance::Span(ALastTick, ANow);
  return span >= static_cast<vcl::UInt64>(AMaxAgeSeconds) * 1000u;
}

vcl::Cardinal TThreadPool::ReadThreadMaxAge() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  vcl::IPtr<IQvThreadPoolConfigACe> config;
  if (context) config = context->TryGetExtension<IQvThreadPoolConfigACe>();
  if (!config) throw qrl::EApplicationContext(SNoThreadPoolConfig);
  return config->GetThreadMaxAge();
}

bool TThreadPool::IsCurrentThreadWorker() const { return CurrentWorkerPool() == this; }

const TThreadPool* TThreadPool::CurrentWorkerPool() { return tWorker != nullptr ? tPool : nullptr; }

TThreadPool* TThreadPool::Default() { return gDefaultPool; }

void TThreadPool::Queue(const vcl::IPtr<IQvThreadPoolWorkItem>& AItem) {
  if (!AItem) return;
  std::lock_guard l(FLock);
  TWorker* own = tPool == this ? static_cast<TWorker*>(tWorker) : nullptr;
  // While shutting down only the pool's own workers may add work: they run it before they end.
  if (FShutdown && !own) throw vcl::EInvalidOperation(u"Thread pool is shutting down");
  if (own)
    own->Local.push_back(AItem);
  else
    FShared.push_back(AItem);
  ++FQueuedCount;
  if (FIdleCount < FQueuedCount) Grow();
  FWork.notify_one();
  if (!FMonitor.joinable() && !FShutdown) FMonitor = std::thread([this] { MonitorLoop(); });
}

void TThreadPool::SetIdle(TWorker* AWorker, bool AIdle) {
  if (AWorker->Idle == AIdle) return;
  AWorker->Idle = AIdle;
  if (AIdle)
    ++FIdleCount;
  else
    --FIdleCount;
}

void TThreadPool::Grow() {
  if (FShutdown) return;
  for (;;) {
    const vcl::Integer workers = FWorkerCount, maxWorkers = FMaxWorkers;
    // The lower bound never takes the pool past its upper bound.
    const vcl::Integer minWorkers = std::min<vcl::Integer>(FMinWorkers, maxWorkers);
    if (workers < minWorkers) {
      StartWorker();
      continue;
    }
    if (FIdleCount >= FQueuedCount) return;
    // A retired worker still counts as a worker, so it is called back even when the pool is at its
    // upper bound (otherwise the work would wait until the worker's own wait ran out).
    TWorker* retired = nullptr;
    for (auto& w : FWorkers)
      if (w->Retired && !w->Woken) {
        retired = w.get();
        break;
      }
    if (retired) {
      retired->Woken = true;
      retired->Retired = false;
      --FRetiredCount;
      SetIdle(retired, true);
      FWake.notify_all();
      continue;
    }
    if (workers >= maxWorkers) return;
    StartWorker();
  }
}

void TThreadPool::StartWorker() {
  auto worker = std::make_unique<TWorker>();
  TWorker* w = worker.get();
  w->Number = ++FWorkerNumber;
  FWorkers.push_back(std::move(worker));
  ++FWorkerCount;
  SetIdle(w, true);
  vcl::TScopeExit dropWorker([&] {
    SetIdle(w, false);
    --FWorkerCount;
    FWorkers.pop_back();
  });
  w->Thread = std::thread([this, w] { WorkerLoop(w); });
  dropWorker.Dismiss();
}

bool TThreadPool::TakeItem(TWorker* AWorker, vcl::IPtr<IQvThreadPoolWorkItem>& AItem) {
  if (!AWorker->Local.empty()) {
    AItem = std::move(AWorker->Local.back());
    AWorker->Local.pop_back();
  } else if (!FShared.empty()) {
    AItem = std::move(FShared.front());
    FShared.pop_front();
  } else {
    for (auto& other : FWorkers)
      if (other.get() != AWorker && !other->Local.empty()) {
        AItem = std::move(other->Local.front());
        other->Local.pop_front();
        break;
      }
    if (!AItem) return false;
  }
  --FQueuedCount;
  return true;
}

void TThreadPool::WorkerLoop(TWorker* AW) {
  tPool = this;
  tWorker = AW;
  NameThread(vcl::Format(u"Worker Thread - %s #%d ThreadPool - %p",
                         {vcl::String(u"TThreadPool.TQueueWorkerThread"), AW->Number, static_cast<void*>(this)}));
  std::unique_lock l(FLock);
  for (;;) {
    vcl::IPtr<IQvThreadPoolWorkItem> item;
    if (TakeItem(AW, item)) {
      SetIdle(AW, false);
      l.unlock();
      bool skip = false;
      try {
        skip = item->ShouldSkip();
      } catch (...) {
      }
      if (!skip) {
        try {
          item->Execute();
        } catch (...) {
          // An item's failure belongs to the item; the worker goes on.
        }
        AW->LastTick = Now();
      }
      item = nullptr;
      l.lock();
      continue;
    }
    if (FShutdown) {
      if (FQueuedCount == 0) break;
      continue;  // work added by the pool's own workers while shutting down still runs
    }
    SetIdle(AW, true);
    const bool signalled = FWork.wait_for(l, std::chrono::milliseconds(FTimings.IdleWaitMs),
                                          [&] { return FShutdown.load() || FQueuedCount > 0; });
    if (signalled) continue;
    // Timed out: retire when no work was done for ThreadMaxAge seconds.
    l.unlock();
    bool retire;
    try {
      retire = WorkerHasAged(AW->LastTick, Now(), ReadThreadMaxAge());
    } catch (...) {
      retire = true;  // without a configuration the worker does not linger
    }
    l.lock();
    if (!retire || FShutdown || FQueuedCount > 0) continue;
    SetIdle(AW, false);
    AW->Retired = true;
    ++FRetiredCount;
    vcl::Cardinal wait = FTimings.RetiredWaitMs;
    for (;;) {
      FWake.wait_for(l, std::chrono::milliseconds(wait), [&] { return AW->Woken || FShutdown.load(); });
      if (AW->Woken || FShutdown || AW->Local.empty() || wait >= FTimings.RetiredWaitMaxMs) break;
      wait = std::min(wait * 2, FTimings.RetiredWaitMaxMs);
    }
    if (AW->Woken) {  // the waker counted it idle again
      AW->Woken = false;
      continue;
    }
    AW->Retired = false;
    --FRetiredCount;
    if (FShutdown) continue;
    break;
  }
  // Ending: items left in the own queue go back to the shared queue.
  const bool handedBack = !AW->Local.empty();
  while (!AW->Local.empty()) {
    FShared.push_back(std::move(AW->Local.front()));
    AW->Local.pop_front();
  }
  SetIdle(AW, false);
  auto it = std::find_if(FWorkers.begin(), FWorkers.end(), [AW](const auto& AP) { return AP.get() == AW; });
  if (it != FWorkers.end()) {
    FFinished.push_back(std::move(*it));
    FWorkers.erase(it);
  }
  --FWorkerCount;
  if (handedBack) {
    Grow();
    FWork.notify_all();
  }
  FMonitorCv.notify_all();
  l.unlock();
  tPool = nullptr;
  tWorker = nullptr;
  vcl::RunThreadEndHooks();
}

void TThreadPool::ReapFinished() {
  std::vector<std::unique_ptr<TWorker>> finished;
  {
    std::lock_guard l(FLock);
    finished.swap(FFinished);
  }
  for (auto& w : finished)
    if (w->Thread.joinable()) w->Thread.join();
}

void TThreadPool::MonitorLoop() {
  NameThread(vcl::Format(u"Thread Pool Monitor Thread - %s ThreadPool - %p",
                         {vcl::String(u"TThreadPool"), static_cast<void*>(this)}));
  for (;;) {
    ReapFinished();
    std::unique_lock l(FLock);
    if (FShutdown) break;
    FMonitorCv.wait_for(l, std::chrono::milliseconds(1000),
                        [&] { return FShutdown.load() || !FFinished.empty(); });
    if (FShutdown) break;
    // Work waiting while nobody is idle: add workers within the bounds.
    if (FIdleCount < FQueuedCount) {
      try {
        Grow();
      } catch (...) {
      }
    }
  }
  vcl::RunThreadEndHooks();
}

void InitializeQvThreadPoolUnit() {
  if (!gDefaultPool) gDefaultPool = new TThreadPool();
}

void FinalizeQvThreadPoolUnit() {
  delete gDefaultPool;
  gDefaultPool = nullptr;
}

}  // namespace project
