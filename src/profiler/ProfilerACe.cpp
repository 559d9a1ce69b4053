// The profiler service.
#include "profiler/ProfilerACe.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/ScopeGuard.h"
#include "os/Clock.h"
#include "os/Process.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerTexts.h"

namespace profiler {

namespace {

std::mutex gProcessProfilersLock;
// Plain pointers holding one reference each: no static destructor runs after the module's unload.
IQvProfiler* gEProfiler = nullptr;
IQvProfiler* gSCRProfiler = nullptr;

vcl::IPtr<IQvProfiler> ReadProcessProfiler(IQvProfiler* const& AProfiler) {
  std::lock_guard<std::mutex> guard(gProcessProfilersLock);
  return vcl::IPtr<IQvProfiler>(AProfiler);
}

// The calling thread's identifier, asked of the system once per thread.
uint32_t CurrentThreadId() {
  thread_local const uint32_t id = os::Process::GetCurrentThreadId();
  return id;
}

// Set while this thread exports the data store (and holds its lock exclusively): what the export
// itself would record is dropped, and the store is read without waiting for the lock it holds.
thread_local bool tExporting = false;

}  // namespace

vcl::IPtr<IQvProfiler> ProcessEProfiler() { return ReadProcessProfiler(gEProfiler); }
vcl::IPtr<IQvProfiler> ProcessSCRProfiler() { return ReadProcessProfiler(gSCRProfiler); }

void SetProcessProfilers(vcl::IPtr<IQvProfiler> AEProfiler, vcl::IPtr<IQvProfiler> ASCRProfiler) {
  IQvProfiler *oldE, *oldSCR;
  {
    std::lock_guard<std::mutex> guard(gProcessProfilersLock);
    oldE = std::exchange(gEProfiler, AEProfiler.detach());
    oldSCR = std::exchange(gSCRProfiler, ASCRProfiler.detach());
  }
  // Released outside the lock: a profiler's destructor may ask for the references.
  vcl::IPtr<IQvProfiler>::Adopt(oldSCR);
  vcl::IPtr<IQvProfiler>::Adopt(oldE);
}

/// The service lock (re-entrant) for one scope.
class TQvProfilerACe::TLockGuard {
 public:
  explicit TLockGuard(TQvProfilerACe& AOwner) : FOwner(AOwner) { FOwner.Lock(); }
  ~TLockGuard() { FOwner.Unlock(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TQvProfilerACe& FOwner;
};

TQvProfilerACe::TQvProfilerACe() : FEnableThreads(std::make_shared<const std::vector<uint32_t>>()) {}

TQvProfilerACe::~TQvProfilerACe() = default;

void TQvProfilerACe::DoInit() {
  qrl::TQvApplicationContextExtension::DoInit();
  FFrequency = os::Clock::QueryPerformanceFrequency();
}

void TQvProfilerACe::DoDispose() {
  SetProcessProfilers(nullptr, nullptr);
  {
    TLockGuard lock(*this);
    FAreaHelpers.clear();
    if (FControlForm) std::exchange(FControlForm, nullptr)->Free();
#define MIRVANE_PROFILER_RELEASE(Name, Code) f##Name##Profiler = nullptr;
    MIRVANE_PROFILER_AREAS(MIRVANE_PROFILER_RELEASE)
#undef MIRVANE_PROFILER_RELEASE
  }
  {
    std::unique_lock<std::shared_mutex> store(FDataStoreLock);
    FDataStore = nullptr;
  }
  qrl::TQvApplicationContextExtension::DoDispose();
}

vcl::IPtr<IQvProfiler> TQvProfilerACe::CreateProfiler(const vcl::String& AArea) {
  if (GetDataStore()) return vcl::New<TQvProfiler>(AArea, vcl::IPtr<IQvProfilerACeController>(this));
  return vcl::New<TQvDummyProfiler>(AArea);
}

vcl::IPtr<IQvProfiler> TQvProfilerACe::Profiler(vcl::IPtr<IQvProfiler>& AField, const vcl::Char* AArea) {
  TLockGuard lock(*this);
  if (!AField) AField = CreateProfiler(AArea);
  return AField;
}

#define MIRVANE_PROFILER_GETTER(Name, Code) \
  vcl::IPtr<IQvProfiler> TQvProfilerACe::Get##Name##Profiler() { return Profiler(f##Name##Profiler, Code); }
MIRVANE_PROFILER_AREAS(MIRVANE_PROFILER_GETTER)
#undef MIRVANE_PROFILER_GETTER

vcl::IPtr<IQvProfilerDataStore> TQvProfilerACe::GetDataStore() {
  if (tExporting) return FDataStore;
  std::shared_lock<std::shared_mutex> store(FDataStoreLock);
  return FDataStore;
}

void TQvProfilerACe::SetDataStore(const vcl::IPtr<IQvProfilerDataStore>& ADataStore) {
  TLockGuard lock(*this);
  VCL_ASSERT(!GetEnabled());
  {
    std::unique_lock<std::shared_mutex> store(FDataStoreLock);
    FDataStore = ADataStore;
  }
  SetProcessProfilers(GetEProfiler(), GetSCRProfiler());
}

void TQvProfilerACe::RegisterArea(const vcl::IPtr<IQvProfilerArea>& AInstance) {
  VCL_ASSERT_MSG(AInstance, u"Area helper instance was not specified.");
  TLockGuard lock(*this);
  const vcl::String area = AInstance->GetArea();
  VCL_ASSERT(std::none_of(FAreaHelpers.begin(), FAreaHelpers.end(), [&](auto& AH) { return AH->GetArea() == area; }));
  FAreaHelpers.push_back(AInstance);
}

vcl::IPtr<IQvProfilerArea> TQvProfilerACe::FindArea(const vcl::String& AArea) {
  TLockGuard lock(*this);
  vcl::IPtr<IQvProfilerArea> helper;
  for (auto& h : FAreaHelpers)
    if (h->GetArea() == AArea) {
      helper = h;
      break;
    }
  if (!helper) {
    helper = vcl::New<TQvProfilerArea>(AArea, AArea);
    RegisterArea(helper);
  }
  helper->Initialize();
  return helper;
}

int64_t TQvProfilerACe::GetPerformanceCounter() { return os::Clock::QueryPerformanceCounter(); }

bool TQvProfilerACe::IsThreadProfiled() {
  if (FEnabled.load(std::memory_order_acquire) <= 0) return false;
  auto threads = std::atomic_load(&FEnableThreads);
  return threads->empty() || std::find(threads->begin(), threads->end(), CurrentThreadId()) != threads->end();
}

void TQvProfilerACe::Record(bool AEnter, const vcl::String& AArea, const vcl::String& AClass,
                            const vcl::String& AMethod, const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) {
  // Checked under the store lock: Stop waits for the records in flight (see Stop), so none is
  // written after Stop returns.
  if (tExporting) return;
  // An export waits for the store: new records wait at the gate instead of keeping it waiting.
  if (FExportPending.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> gate(FExportGate);
  }
  std::shared_lock<std::shared_mutex> store(FDataStoreLock);
  if (!IsThreadProfiled() || !FDataStore) return;
  const int64_t counter = APerfCntr == -1 ? GetPerformanceCounter() : APerfCntr;
  const uint32_t thread = CurrentThreadId();
  const uint32_t id = FDataStore->GetMethodID(AArea, AClass, AMethod, thread);
  if (AEnter)
    FDataStore->EnterProc(id, thread, counter, AMD);
  else
    FDataStore->ExitProc(id, thread, counter, AMD);
}

void TQvProfilerACe::EnterProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                               const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) {
  // The disabled path: one load, nothing else.
  if (FEnabled.load(std::memory_order_relaxed) <= 0) return;
  Record(true, AArea, AClass, AMethod, AMD, APerfCntr);
}

void TQvProfilerACe::ExitProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                              const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) {
  if (FEnabled.load(std::memory_order_relaxed) <= 0) return;
  Record(false, AArea, AClass, AMethod, AMD, APerfCntr);
}

void TQvProfilerACe::Start() {
  TLockGuard lock(*this);
  auto store = GetDataStore();
  VCL_ASSERT(store);
  store.As<IQvProfilerDataStoreInternals>()->Open();
  FEnabled.fetch_add(1, std::memory_order_release);
}

void TQvProfilerACe::Stop() {
  TLockGuard lock(*this);
  VCL_ASSERT_MSG(FEnabled.load() >= 1, SStartStopNesting);
  if (FEnabled.fetch_sub(1, std::memory_order_release) != 1) return;
  // Profiling is off: wait for the records that passed the check before, so that an export right
  // after Stop never meets a writer.
  { std::unique_lock<std::shared_mutex> barrier(FDataStoreLock); }
  std::atomic_store(&FEnableThreads, std::make_shared<const std::vector<uint32_t>>());
}

void TQvProfilerACe::AddEnabledThread(uint32_t AThreadId) {
  TLockGuard lock(*this);
  VCL_ASSERT_MSG(!GetEnabled(), SThreadsOnlyWhenStopped);
  auto threads = std::atomic_load(&FEnableThreads);
  if (std::find(threads->begin(), threads->end(), AThreadId) != threads->end()) return;
  auto grown = std::make_shared<std::vector<uint32_t>>(*threads);
  grown->push_back(AThreadId);
  std::atomic_store(&FEnableThreads, std::shared_ptr<const std::vector<uint32_t>>(std::move(grown)));
}

std::vector<uint32_t> TQvProfilerACe::EnabledThreads() { return *std::atomic_load(&FEnableThreads); }

namespace {
TQvProfilerControlFormHooks gControlFormHooks;
}  // namespace

void SetProfilerControlFormHooks(const TQvProfilerControlFormHooks& AHooks) noexcept { gControlFormHooks = AHooks; }

void TQvProfilerACe::ShowControlForm() {
  vcl::TComponent* form = nullptr;
  {
    TLockGuard lock(*this);
    if (!FControlForm && gControlFormHooks.Create) FControlForm = gControlFormHooks.Create(GetAppContext());
    form = FControlForm;
  }
  if (form && gControlFormHooks.Show) gControlFormHooks.Show(form);
}

void TQvProfilerACe::PrepareOutput(const vcl::IPtr<IQvProfilerOutput>& AOutput) {
  AOutput->Init(FFrequency);
  if (vcl::IPtr<qrl::IQvAppContext2> connect; vcl::Supports(AOutput, connect)) connect->ConnectToAppContext(GetAppContext());
}

void TQvProfilerACe::Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy AGroupBy) {
  VCL_ASSERT_MSG(ADestination, u"ADestination instance is required.");
  // The replay reads the event stream and the method table that recording threads write, and
  // empties both: threads that still record wait until it is done.
  std::lock_guard<std::mutex> gate(FExportGate);
  FExportPending.store(true, std::memory_order_release);
  vcl::TScopeExit done([this] { FExportPending.store(false, std::memory_order_release); });
  std::unique_lock<std::shared_mutex> store(FDataStoreLock);
  tExporting = true;
  vcl::TScopeExit exported([] { tExporting = false; });
  if (FDataStore) {
    FDataStore.As<IQvExportStatistics>()->Export(ADestination, AGroupBy);
  } else {
    ADestination.As<IQvProfilerOutputExport>()->End();
  }
}

}  // namespace profiler
