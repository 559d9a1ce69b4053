// The thread-pool service: tasks per context identification, pools per context and type.
#include "project/ThreadPoolACe.h"

#include <thread>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "project/ProjectTexts.h"
#include "project/QorvaSectionsACe.h"
#include "runtime/GenericsCollectionsFactory.h"

namespace project {

namespace {

vcl::String ContextOf(const vcl::IPtr<ITask>& ATask) {
  if (!ATask) throw vcl::EArgumentNilException(u"ATask");
  return ATask.As<IQvThreadPoolTaskInfo>()->GetContextIdentification();
}

bool IsBlankText(const vcl::String& AText) {
  for (char16_t c : AText)
    if (c > u' ') return false;
  return true;
}

}  // namespace

TQvThreadPoolACe::~TQvThreadPoolACe() {
  // Normally shut down by Dispose; a service released without it still frees its pools.
  try {
    ShutDown();
  } catch (...) {
  }
  WaitForFreeing();
}

void TQvThreadPoolACe::DoInit() {
  TQvACeWithLogSupport::DoInit();
  std::lock_guard l(FMonitor);
  FThreadData = std::make_unique<std::map<vcl::String, TQvThreadData>>();
}

void TQvThreadPoolACe::DoDispose() {
  ShutDown();
  // Disposal comes before the module goes: no pool may still be running its code afterwards.
  WaitForFreeing();
  TQvACeWithLogSupport::DoDispose();
}

void TQvThreadPoolACe::WaitForFreeing() {
  std::vector<TFreeing> freeing;
  {
    std::lock_guard l(FMonitor);
    freeing.swap(FFreeing);
  }
  for (TFreeing& f : freeing) {
    if (f.Pool == TThreadPool::CurrentWorkerPool())
      f.Thread.detach();  // it waits for this very thread to return from its task
    else if (f.Thread.joinable())
      f.Thread.join();
  }
}

TQvThreadPoolACe::TQvThreadData& TQvThreadPoolACe::EnsureContext(const vcl::String& AContextIdentification) {
  auto it = FThreadData->find(AContextIdentification);
  if (it == FThreadData->end()) {
    TQvThreadData data;
    data.Tasks = qrl::CFxCollectionsFactory<vcl::IPtr<ITask>>::NewList();
    it = FThreadData->emplace(AContextIdentification, std::move(data)).first;
  }
  return it->second;
}

bool TQvThreadPoolACe::PassesTypes(const vcl::IPtr<ITask>& ATask, TQvThreadPoolTypes ATypes) {
  return ATypes.Empty() || ATypes.Contains(ATask.As<IQvThreadPoolTaskType>()->GetThreadPoolType());
}

void TQvThreadPoolACe::AddAndStart(const vcl::IPtr<ITask>& ATask) {
  std::lock_guard l(FMonitor);
  if (!FThreadData) return;
  const vcl::String context = ContextOf(ATask);
  EnsureContext(context).Tasks->Add(ATask);
  ATask->Start();
}

void TQvThreadPoolACe::Remove(const vcl::IPtr<ITask>& ATask) {
  std::lock_guard l(FMonitor);
  if (!FThreadData) return;
  auto it = FThreadData->find(ContextOf(ATask));
  if (it != FThreadData->end()) it->second.Tasks->Remove(ATask);
}

vcl::Integer TQvThreadPoolACe::GetNotCanceledTasksCount(const vcl::String& AContextIdentification,
                                                        const vcl::String& ATaskIdentification,
                                                        TQvThreadPoolTypes ATypes) {
  std::lock_guard l(FMonitor);
  if (!FThreadData) return 0;
  auto it = FThreadData->find(AContextIdentification);
  if (it == FThreadData->end()) return 0;
  vcl::Integer count = 0;
  for (const vcl::IPtr<ITask>& task : it->second.Tasks->ToArray()) {
    if (!PassesTypes(task, ATypes)) continue;
    if (task.As<IQvThreadPoolTaskInfo>()->GetTaskIdentification() != ATaskIdentification) continue;
    const TTaskStatus status = task->GetStatus();
    if (status != TTaskStatus::Canceled && status != TTaskStatus::Exception) ++count;
  }
  return count;
}

void TQvThreadPoolACe::CancelTasks(const std::vector<vcl::IPtr<ITask>>& ATasks, const vcl::String& ATaskIdentification,
                                   TQvThreadPoolTypes ATypes) {
  for (const vcl::IPtr<ITask>& task : ATasks) {
    if (!PassesTypes(task, ATypes)) continue;
    if (!ATaskIdentification.empty() &&
        task.As<IQvThreadPoolTaskInfo>()->GetTaskIdentification() != ATaskIdentification)
      continue;
    const TTaskStatus status = task->GetStatus();
    if (status == TTaskStatus::WaitingToRun || status == TTaskStatus::Running) task->Cancel();
  }
}

void TQvThreadPoolACe::ClearTasks(const vcl::String& AContextIdentification, const vcl::String& ATaskdentification,
                                  TQvThreadPoolTypes ATypes) {
  std::lock_guard l(FMonitor);
  if (!FThreadData) return;
  // The tasks are taken first: a task's Cancel may call the service again, even shut it down and
  // so free the contexts.
  std::vector<vcl::IPtr<ITask>> tasks;
  if (IsBlankText(AContextIdentification)) {
    for (auto& [context, data] : *FThreadData)
      for (const vcl::IPtr<ITask>& task : data.Tasks->ToArray()) tasks.push_back(task);
    CancelTasks(tasks, vcl::String(), ATypes);
    return;
  }
  auto it = FThreadData->find(AContextIdentification);
  if (it == FThreadData->end()) return;
  for (const vcl::IPtr<ITask>& task : it->second.Tasks->ToArray()) tasks.push_back(task);
  CancelTasks(tasks, ATaskdentification, ATypes);
}

TThreadPool* TQvThreadPoolACe::GetThreadPool(const vcl::String& AContextIdentification, TQvThreadPoolType AType) {
  // The configuration is looked up before the monitor is entered: the context's own lock is held
  // while it disposes of this service (which enters the monitor), so it is never taken inside.
  vcl::IPtr<IQvThreadPoolConfigACe> config;
  if (vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext())
    config = context->TryGetExtension<IQvThreadPoolConfigACe>();
  std::lock_guard l(FMonitor);
  if (!FThreadData) return nullptr;
  TQvThreadData& data = EnsureContext(AContextIdentification);
  auto found = data.ThreadPool.find(AType);
  if (found != data.ThreadPool.end()) return found->second.get();
  TThreadPool* pool = (data.ThreadPool[AType] = std::make_unique<TThreadPool>()).get();
  if (!config) throw qrl::EApplicationContext(SNoThreadPoolConfig);
  const vcl::Integer count = AType == ptMain ? config->GetThreadMainCount() : config->GetThreadExecutingCount();
  // A bound the pool refuses leaves its default in place.
  pool->SetMinWorkerThreads(count);
  pool->SetMaxWorkerThreads(count);
  return pool;
}

void TQvThreadPoolACe::ShutDown() {
  std::vector<std::unique_ptr<TThreadPool>> pools;
  {
    std::lock_guard l(FMonitor);
    if (!FThreadData) return;
    ClearTasks(vcl::String(), vcl::String(), {});
    if (!FThreadData) return;  // a task's Cancel shut the service down already
    for (auto& [context, data] : *FThreadData)
      for (TQvThreadPoolType type : {ptMain, ptExecuting}) {
        auto it = data.ThreadPool.find(type);
        if (it == data.ThreadPool.end()) continue;
        pools.push_back(std::move(it->second));
        data.ThreadPool.erase(it);
      }
    FThreadData.reset();
  }
  // Outside the monitor: the pools wait for their workers, whose tasks may call the service.
  for (auto& pool : pools) {
    try {
      if (pool->IsCurrentThreadWorker()) {
        // Shut down from a task of this very pool: the worker cannot wait for itself, so another
        // thread frees the pool once the worker has returned from the task and ended; disposal
        // waits for that thread.
        TThreadPool* p = pool.release();
        std::lock_guard l(FMonitor);
        FFreeing.push_back({std::thread([p] { delete p; }), p});
        continue;
      }
      pool.reset();
    } catch (...) {
    }
  }
}

}  // namespace project
