// The thread-pool service: the add-in through which the platform starts asynchronous tasks and finds
// them again. Tasks belong to a context identification (a text of the caller's) and a pool type; per
// context the service keeps the tasks in the order added and one pool per type, sized from the
// section "AsynchronousTaskProcessing".
//
//   auto service = ctx->GetExtension<project::IQvThreadPoolACe>();
//   project::TThreadPool* pool = service->GetThreadPool(u"Import", project::ptMain);
//   service->AddAndStart(task);                          // recorded under the task's context
//   service->GetNotCanceledTasksCount(u"Import", u"", {});
//   service->ShutDown();                                 // cancels the tasks, frees the pools
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "project/AppContextExt.h"
#include "project/QvThreadPool.h"
#include "runtime/GenericsCollections.h"

namespace project {

enum TQvThreadPoolType : uint8_t { ptMain, ptExecuting };

/// A set of pool types. Where a set filters, the empty set lets every type pass.
class TQvThreadPoolTypes {
 public:
  constexpr TQvThreadPoolTypes() = default;
  constexpr TQvThreadPoolTypes(std::initializer_list<TQvThreadPoolType> ATypes) {
    for (TQvThreadPoolType t : ATypes) FBits |= static_cast<uint8_t>(1u << t);
  }
  constexpr bool Contains(TQvThreadPoolType AType) const { return (FBits >> AType) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }

 private:
  uint8_t FBits = 0;
};

/// What the service needs to know of a task: where it belongs and what it is called.
struct IQvThreadPoolTaskInfo : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8D303FD9-B0C9-4376-9887-B419E1431DAD}");
  /// A description of the task for people; the service does not use it.
  virtual vcl::String GetDescription() = 0;
  virtual vcl::String GetContextIdentification() = 0;
  /// The task's own identification; several tasks may share one.
  virtual vcl::String GetTaskIdentification() = 0;

 protected:
  ~IQvThreadPoolTaskInfo() = default;
};

struct IQvThreadPoolTaskType : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C206BB18-5414-42EF-AD8C-5EEEF979272E}");
  virtual TQvThreadPoolType GetThreadPoolType() = 0;

 protected:
  ~IQvThreadPoolTaskType() = default;
};

/// The service. Any thread may call it; after ShutDown every operation does nothing and returns 0 or
/// null. Tasks must offer IQvThreadPoolTaskInfo (and IQvThreadPoolTaskType where a type filter is
/// given), otherwise the call raises EIntfCastError.
struct IQvThreadPoolACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DE418562-5833-4D35-A470-36ED3A2D42D2}");
  /// Records the task under its context identification and starts it. A null task raises
  /// EArgumentNilException here and in Remove.
  virtual void AddAndStart(const vcl::IPtr<ITask>& ATask) = 0;
  /// Takes the task off its context's list (nothing when it is not there).
  virtual void Remove(const vcl::IPtr<ITask>& ATask) = 0;
  /// Tasks of the context of the given types (all for an empty set) whose identification equals
  /// ATaskIdentification exactly and that are neither canceled nor failed.
  virtual vcl::Integer GetNotCanceledTasksCount(const vcl::String& AContextIdentification,
                                                const vcl::String& ATaskIdentification,
                                                TQvThreadPoolTypes ATypes) = 0;
  /// Asks waiting and running tasks to cancel: those of the context (of every context when
  /// AContextIdentification is blank, then regardless of ATaskdentification), of the given types,
  /// with the given identification (any when it is empty). Tasks stay on the lists.
  virtual void ClearTasks(const vcl::String& AContextIdentification, const vcl::String& ATaskdentification,
                          TQvThreadPoolTypes ATypes) = 0;
  /// The context's pool of the type, made on first demand with both bounds from the configuration.
  /// Raises EApplicationContext when the service's context has no IQvThreadPoolConfigACe (the new pool
  /// is kept with its default bounds).
  virtual TThreadPool* GetThreadPool(const vcl::String& AContextIdentification, TQvThreadPoolType AType) = 0;
  /// Cancels every task, then frees every pool (waiting for their workers). Once only.
  virtual void ShutDown() = 0;

 protected:
  ~IQvThreadPoolACe() = default;
};

class TQvThreadPoolACe : public TQvACeWithLogSupport, public IQvThreadPoolACe {
  VCL_CLASS(TQvThreadPoolACe, TQvACeWithLogSupport)
  VCL_INTERFACES(TQvACeWithLogSupport, IQvThreadPoolACe)
 public:
  struct TQvThreadData {
    vcl::IPtr<qrl::IQvList<vcl::IPtr<ITask>>> Tasks;
    std::map<TQvThreadPoolType, std::unique_ptr<TThreadPool>> ThreadPool;
  };

  ~TQvThreadPoolACe() override;

  void AddAndStart(const vcl::IPtr<ITask>& ATask) override;
  void Remove(const vcl::IPtr<ITask>& ATask) override;
  vcl::Integer GetNotCanceledTasksCount(const vcl::String& AContextIdentification,
                                        const vcl::String& ATaskIdentification, TQvThreadPoolTypes ATypes) override;
  void ClearTasks(const vcl::String& AContextIdentification, const vcl::String& ATaskdentification,
                  TQvThreadPoolTypes ATypes) override;
  TThreadPool* GetThreadPool(const vcl::String& AContextIdentification, TQvThreadPoolType AType) override;
  void ShutDown() override;

 protected:
  void DoInit() override;
  void DoDispose() override;

 private:
  TQvThreadData& EnsureContext(const vcl::String& AContextIdentification);  // inside the monitor
  /// Cancels the waiting or running tasks of ATasks that pass ATypes and ATaskIdentification (every
  /// identification when it is empty).
  void CancelTasks(const std::vector<vcl::IPtr<ITask>>& ATasks, const vcl::String& ATaskIdentification,
                   TQvThreadPoolTypes ATypes);
  static bool PassesTypes(const vcl::IPtr<ITask>& ATask, TQvThreadPoolTypes ATypes);
  /// Waits for the pools that tasks of their own shut down to be freed (see ShutDown); one whose
  /// worker is the calling thread cannot be waited for and is left to free itself.
  void WaitForFreeing();

  /// A pool shut down from one of its own tasks, freed by a thread of its own.
  struct TFreeing {
    std::thread Thread;
    const TThreadPool* Pool;
  };

  std::recursive_mutex FMonitor;
  std::unique_ptr<std::map<vcl::String, TQvThreadData>> FThreadData;  // null: shut down
  std::vector<TFreeing> FFreeing;  // inside the monitor
};

}  // namespace project
