// The profiler service: the application-context add-in through which every profiled call passes.
// It hands out one area profiler per functional area, stamps each event with the calling thread and
// the performance counter and writes it into the data store, counts nested Start/Stop, keeps the
// optional list of profiled threads and the area helpers.
//
//   auto ace = context->GetExtension<IQvProfilerACe>();
//   auto bo = ace->GetBOProfiler();                 // cached; a dummy while no data store is set
//   bo->EnterProc(u"TQvThing", u"Save", nullptr);   // recorded only while profiling runs
//
// Threads: EnterProc/ExitProc take no service lock. The disabled path is one atomic load; the
// enabled path records under a shared lock of the data-store reference and reads an immutable
// snapshot of the allowed threads. The Stop that turns profiling off waits for the records in
// flight, so after it returns nothing is written and the store may be exported, taken away or
// disposed while other threads still call the profilers: their events are dropped.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "profiler/Profiler.h"
#include "base/Component.h"
#include "runtime/QvApplicationContext.h"

namespace profiler {

// The areas of the service: getter, area code.
#define MIRVANE_PROFILER_AREAS(X)                                                                     \
  X(BO, u"BO") X(PSA, u"PA") X(SCR, u"SCR") X(TCP, u"TCP") X(Roll, u"ROL") X(PCH, u"PCH") X(SRV, u"SRV") \
  X(ALA, u"ALA") X(SITE, u"SITE") X(SG, u"SG") X(E, u"E") X(UF, u"UF") X(StoreClosing, u"STCL")         \
  X(RestoreConnection, u"RC") X(UpdateConnection, u"UC") X(Frame, u"FR") X(Shell, u"SH") X(CRP, u"CRP")  \
  X(SCM, u"SCM") X(UserInteraction, u"UI") X(AutoServerTask, u"AST") X(ServiceManager, u"SM")            \
  X(CPNT, u"CPNT") X(DataSet, u"DT") X(DataProtection, u"DP") X(DynamicSQL, u"DSQL") X(Cache, u"CH")      \
  X(WebAPI, u"WA") X(Backend, u"BND")

/// The service's area getters. Each answers the area's profiler, created on first request and kept.
struct IQvProfilerACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = IID_IQvProfilerACe;
#define MIRVANE_PROFILER_GETTER(Name, Code) virtual vcl::IPtr<IQvProfiler> Get##Name##Profiler() = 0;
  MIRVANE_PROFILER_AREAS(MIRVANE_PROFILER_GETTER)
#undef MIRVANE_PROFILER_GETTER

 protected:
  ~IQvProfilerACe() = default;
};

/// The profiler of an area while the service has no data store: records nothing, never enabled.
class TQvDummyProfiler : public vcl::TInterfacedObject, public IQvProfiler {
  VCL_CLASS(TQvDummyProfiler, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfiler)
 public:
  explicit TQvDummyProfiler(vcl::String AArea) : FArea(std::move(AArea)) {}
  void EnterProc(const vcl::String&, const vcl::String&, const vcl::IPtr<IQvMethodData>&) override {}
  void EnterProc(const vcl::String&, int32_t, const vcl::IPtr<IQvMethodData>&) override {}
  void ExitProc(const vcl::String&, const vcl::String&, const vcl::IPtr<IQvMethodData>&) override {}
  void ExitProc(const vcl::String&, int32_t, const vcl::IPtr<IQvMethodData>&) override {}
  bool GetEnabled() override { return false; }
  vcl::String GetArea() override { return FArea; }
  vcl::IPtr<IQvMethodData> NewMethodData(std::span<const vcl::String>, std::span<const vcl::TVarRec>) override {
    return nullptr;
  }
  vcl::IPtr<IQvProfilerOwner> GetOwner() override { return nullptr; }

 private:
  const vcl::String FArea;
};

class TQvProfilerACe : public qrl::TQvApplicationContextExtension,
                       public IQvProfilerOwner,
                       public IQvExportStatistics,
                       public IQvProfilingHandler,
                       public IQvProfilerACeController,
                       public IQvProfilerACe {
  VCL_CLASS(TQvProfilerACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IQvProfilerOwner, IQvExportStatistics, IQvProfilingHandler,
                 IQvProfilerACeController, IQvProfilerACe)
 public:
  TQvProfilerACe();
  ~TQvProfilerACe() override;

#define MIRVANE_PROFILER_GETTER(Name, Code) vcl::IPtr<IQvProfiler> Get##Name##Profiler() override;
  MIRVANE_PROFILER_AREAS(MIRVANE_PROFILER_GETTER)
#undef MIRVANE_PROFILER_GETTER

  vcl::IPtr<IQvProfilerDataStore> GetDataStore() override;
  /// Also publishes the profilers of "E" and "SCR" as the process-wide references.
  void SetDataStore(const vcl::IPtr<IQvProfilerDataStore>& ADataStore) override;
  bool GetEnabled() override { return FEnabled.load(std::memory_order_relaxed) > 0; }
  void RegisterArea(const vcl::IPtr<IQvProfilerArea>& AInstance) override;
  vcl::IPtr<IQvProfilerArea> FindArea(const vcl::String& AArea) override;
  int64_t GetFrequency() override { return FFrequency; }
  void SetFrequency(int64_t AValue) override { FFrequency = AValue; }
  int64_t GetPerformanceCounter() override;
  const std::atomic<int32_t>* GetEnabledCounter() override { return &FEnabled; }
  void EnterProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                 const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) override;
  void ExitProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) override;

  void Start() override;
  /// The Stop that turns profiling off returns only after every record in flight is written.
  void Stop() override;
  void AddEnabledThread(uint32_t AThreadId) override;
  void PrepareOutput(const vcl::IPtr<IQvProfilerOutput>& AOutput) override;
  /// Makes the window through the hooks on the first call (under the lock), then shows it. An
  /// error of the hooks passes on; the window is then made again on the next call.
  void ShowControlForm() override;
  /// The window made by ShowControlForm; null before. The service frees it when disposed.
  vcl::TComponent* ControlForm() const noexcept { return FControlForm; }

  /// Passes the export to the data store (which empties itself); threads that record meanwhile
  /// wait for it, so a run may be exported while profiling goes on. Raises EAssertionFailed
  /// "ADestination instance is required." for null; without a data store only End is given.
  void Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy AGroupBy) override;

  /// The allowed threads (empty: all).
  std::vector<uint32_t> EnabledThreads();

 protected:
  void DoInit() override;
  void DoDispose() override;

 private:
  class TLockGuard;
  vcl::IPtr<IQvProfiler> Profiler(vcl::IPtr<IQvProfiler>& AField, const vcl::Char* AArea);
  vcl::IPtr<IQvProfiler> CreateProfiler(const vcl::String& AArea);
  bool IsThreadProfiled();
  void Record(bool AEnter, const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
              const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr);

#define MIRVANE_PROFILER_FIELD(Name, Code) vcl::IPtr<IQvProfiler> f##Name##Profiler;
  MIRVANE_PROFILER_AREAS(MIRVANE_PROFILER_FIELD)
#undef MIRVANE_PROFILER_FIELD
  vcl::IPtr<IQvProfilerDataStore> FDataStore;
  std::shared_mutex FDataStoreLock;  // guards fDataStore against recording threads
  std::mutex FExportGate;            // held by an export; records wait at it while one is pending
  std::atomic<bool> FExportPending{false};
  std::atomic<int32_t> FEnabled{0};
  std::shared_ptr<const std::vector<uint32_t>> FEnableThreads;  // replaced whole, read atomically
  std::atomic<int64_t> FFrequency{0};
  std::vector<vcl::IPtr<IQvProfilerArea>> FAreaHelpers;
  vcl::TComponent* FControlForm = nullptr;
};

/// How the profiler window is made and shown: the library that holds the window sets these, so
/// the service needs no window of its own.
struct TQvProfilerControlFormHooks {
  /// Makes the window connected to AAppContext (the service's context) and initialised.
  vcl::TComponent* (*Create)(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) = nullptr;
  /// Shows the window made by Create, non-modal.
  void (*Show)(vcl::TComponent* AForm) = nullptr;
};
/// Sets the hooks (empty ones: ShowControlForm shows nothing). Main thread.
void SetProfilerControlFormHooks(const TQvProfilerControlFormHooks& AHooks) noexcept;

/// The process-wide profilers of the areas "E" and "SCR", set while a profiler service has a data
/// store, null otherwise. Safe from any thread.
vcl::IPtr<IQvProfiler> ProcessEProfiler();
vcl::IPtr<IQvProfiler> ProcessSCRProfiler();
/// Sets both references (the service does); null clears them.
void SetProcessProfilers(vcl::IPtr<IQvProfiler> AEProfiler, vcl::IPtr<IQvProfiler> ASCRProfiler);

}  // namespace profiler
