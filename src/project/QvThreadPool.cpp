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
#include "project/QorvaSectionsACe.h"
#include "runtime/QRLTimers.h"
#include "runtime/QvApplicationContext.h"
#include "os/system/SysThread.h"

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

TThreadPool::TThreadPool(TThreadPoolTimings ATimings) : fTimings(std::move(ATimings)) {
  const vcl::Integer cpus = ProcessorCount();
  fMaxWorkers = 2 * cpus;
  fMinWorkers = cpus > 7 ? cpus / 4 : 2;
}

TThreadPool::~TThreadPool() {
  std::vector<TWorker*> workers;
  {
    std::lock_guard l(fLock);
    fShutdown = true;
    fWork.notify_all();
    fWake.notify_all();
    fMonitorCv.notify_all();
  }
  if (fMonitor.joinable()) fMonitor.join();
  {
    std::lock_guard l(fLock);
    for (auto& w : fWorkers) workers.push_back(w.get());
    for (auto& w : fFinished) workers.push_back(w.get());
  }
  // No worker starts once the shutdown flag is set, and only this thread joins from now on.
  for (TWorker* w : workers)
    if (w->Thread.joinable()) w->Thread.join();
  std::lock_guard l(fLock);
  // Every worker has ended and taken itself off the list.
  fWorkers.clear();
  fFinished.clear();
  fShared.clear();
}

vcl::Cardinal TThreadPool::Now() const {
  return fTimings.Tick ? fTimings.Tick() : qrl::CFxPerformance::GetTickCount();
}

bool TThreadPool::SetMinWorkerThreads(vcl::Integer Value) {
  if (Value < 0) return false;
  fMinWorkers = Value;
  return true;
}

bool TThreadPool::SetMaxWorkerThreads(vcl::Integer Value) {
  if (Value <= 0) return false;
  fMaxWorkers = Value;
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
  if (!config)
    throw qrl::EApplicationContext(u"Aplikační kontext neimplementuje interface IQvThreadPoolConfigACe");
  return config->GetThreadMaxAge();
}

bool TThreadPool::IsCurrentThreadWorker() const { return tPool == this && tWorker != nullptr; }

TThreadPool* TThreadPool::Default() { return gDefaultPool; }

void TThreadPool::Queue(const vcl::IPtr<IQvThreadPoolWorkItem>& AItem) {
  if (!AItem) return;
  std::lock_guard l(fLock);
  TWorker* own = tPool == this ? static_cast<TWorker*>(tWorker) : nullptr;
  // While shutting down only the pool's own workers may add work: they run it before they end.
  if (fShutdown && !own) throw vcl::EInvalidOperation(u"Thread pool is shutting down");
  if (own)
    own->Local.push_back(AItem);
  else
    fShared.push_back(AItem);
  ++fQueuedCount;
  if (fIdleCount < fQueuedCount) Grow();
  fWork.notify_one();
  if (!fMonitor.joinable() && !fShutdown) fMonitor = std::thread([this] { MonitorLoop(); });
}

void TThreadPool::SetIdle(TWorker* AWorker, bool AIdle) {
  if (AWorker->Idle == AIdle) return;
  AWorker->Idle = AIdle;
  if (AIdle)
    ++fIdleCount;
  else
    --fIdleCount;
}

void TThreadPool::Grow() {
  if (fShutdown) return;
  for (;;) {
    const vcl::Integer workers = fWorkerCount, maxWorkers = fMaxWorkers;
    // The lower bound never takes the pool past its upper bound.
    const vcl::Integer minWorkers = std::min<vcl::Integer>(fMinWorkers, maxWorkers);
    if (workers < minWorkers) {
      StartWorker();
      continue;
    }
    if (fIdleCount >= fQueuedCount) return;
    // A retired worker still counts as a worker, so it is called back even when the pool is at its
    // upper bound (otherwise the work would wait until the worker's own wait ran out).
    TWorker* retired = nullptr;
    for (auto& w : fWorkers)
      if (w->Retired && !w->Woken) {
        retired = w.get();
        break;
      }
    if (retired) {
      retired->Woken = true;
      retired->Retired = false;
      --fRetiredCount;
      SetIdle(retired, true);
      fWake.notify_all();
      continue;
    }
    if (workers >= maxWorkers) return;
    StartWorker();
  }
}

void TThreadPool::StartWorker() {
  auto worker = std::make_unique<TWorker>();
  TWorker* w = worker.get();
  w->Number = ++fWorkerNumber;
  fWorkers.push_back(std::move(worker));
  ++fWorkerCount;
  SetIdle(w, true);
  vcl::TScopeExit dropWorker([&] {
    SetIdle(w, false);
    --fWorkerCount;
    fWorkers.pop_back();
  });
  w->Thread = std::thread([this, w] { WorkerLoop(w); });
  dropWorker.Dismiss();
}

bool TThreadPool::TakeItem(TWorker* AWorker, vcl::IPtr<IQvThreadPoolWorkItem>& AItem) {
  if (!AWorker->Local.empty()) {
    AItem = std::move(AWorker->Local.back());
    AWorker->Local.pop_back();
  } else if (!fShared.empty()) {
    AItem = std::move(fShared.front());
    fShared.pop_front();
  } else {
    for (auto& other : fWorkers)
      if (other.get() != AWorker && !other->Local.empty()) {
        AItem = std::move(other->Local.front());
        other->Local.pop_front();
        break;
      }
    if (!AItem) return false;
  }
  --fQueuedCount;
  return true;
}

void TThreadPool::WorkerLoop(TWorker* w) {
  tPool = this;
  tWorker = w;
  NameThread(vcl::Format(u"Worker Thread - %s #%d ThreadPool - %p",
                         {vcl::String(u"TThreadPool.TQueueWorkerThread"), w->Number, static_cast<void*>(this)}));
  std::unique_lock l(fLock);
  for (;;) {
    vcl::IPtr<IQvThreadPoolWorkItem> item;
    if (TakeItem(w, item)) {
      SetIdle(w, false);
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
        w->LastTick = Now();
      }
      item = nullptr;
      l.lock();
      continue;
    }
    if (fShutdown) {
      if (fQueuedCount == 0) break;
      continue;  // work added by the pool's own workers while shutting down still runs
    }
    SetIdle(w, true);
    const bool signalled = fWork.wait_for(l, std::chrono::milliseconds(fTimings.IdleWaitMs),
                                          [&] { return fShutdown.load() || fQueuedCount > 0; });
    if (signalled) continue;
    // Timed out: retire when no work was done for ThreadMaxAge seconds.
    l.unlock();
    bool retire;
    try {
      retire = WorkerHasAged(w->LastTick, Now(), ReadThreadMaxAge());
    } catch (...) {
      retire = true;  // without a configuration the worker does not linger
    }
    l.lock();
    if (!retire || fShutdown || fQueuedCount > 0) continue;
    SetIdle(w, false);
    w->Retired = true;
    ++fRetiredCount;
    vcl::Cardinal wait = fTimings.RetiredWaitMs;
    for (;;) {
      fWake.wait_for(l, std::chrono::milliseconds(wait), [&] { return w->Woken || fShutdown.load(); });
      if (w->Woken || fShutdown || w->Local.empty() || wait >= fTimings.RetiredWaitMaxMs) break;
      wait = std::min(wait * 2, fTimings.RetiredWaitMaxMs);
    }
    if (w->Woken) {  // the waker counted it idle again
      w->Woken = false;
      continue;
    }
    w->Retired = false;
    --fRetiredCount;
    if (fShutdown) continue;
    break;
  }
  // Ending: items left in the own queue go back to the shared queue.
  const bool handedBack = !w->Local.empty();
  while (!w->Local.empty()) {
    fShared.push_back(std::move(w->Local.front()));
    w->Local.pop_front();
  }
  SetIdle(w, false);
  auto it = std::find_if(fWorkers.begin(), fWorkers.end(), [w](const auto& p) { return p.get() == w; });
  if (it != fWorkers.end()) {
    fFinished.push_back(std::move(*it));
    fWorkers.erase(it);
  }
  --fWorkerCount;
  if (handedBack) {
    Grow();
    fWork.notify_all();
  }
  fMonitorCv.notify_all();
  l.unlock();
  tPool = nullptr;
  tWorker = nullptr;
  vcl::RunThreadEndHooks();
}

void TThreadPool::ReapFinished() {
  std::vector<std::unique_ptr<TWorker>> finished;
  {
    std::lock_guard l(fLock);
    finished.swap(fFinished);
  }
  for (auto& w : finished)
    if (w->Thread.joinable()) w->Thread.join();
}

void TThreadPool::MonitorLoop() {
  NameThread(vcl::Format(u"Thread Pool Monitor Thread - %s ThreadPool - %p",
                         {vcl::String(u"TThreadPool"), static_cast<void*>(this)}));
  for (;;) {
    ReapFinished();
    std::unique_lock l(fLock);
    if (fShutdown) break;
    fMonitorCv.wait_for(l, std::chrono::milliseconds(1000),
                        [&] { return fShutdown.load() || !fFinished.empty(); });
    if (fShutdown) break;
    // Work waiting while nobody is idle: add workers within the bounds.
    if (fIdleCount < fQueuedCount) {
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
