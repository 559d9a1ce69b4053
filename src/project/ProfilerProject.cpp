// The profiler's project extension.
#include "project/ProfilerProject.h"

#include <atomic>

#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerDataStore.h"
#include "runtime/QRLCommandLine.h"

namespace project {

namespace {
std::atomic<TQvProfilerProject::TAreasHook> gAreasHook{nullptr};
}

void TQvProfilerProject::SetAreasHook(TAreasHook AHook) noexcept { gAreasHook = AHook; }

void TQvProfilerProject::DoRegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                               const TContextPtr& ATopAppContext) {
  TQvProjectExtension::DoRegisterAplicationContextExtensions(AProject, ATopAppContext);
  ATopAppContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, vcl::New<profiler::TQvProfilerACe>().As<vcl::IInterface>());
  if (const TAreasHook hook = gAreasHook) hook(ATopAppContext.As<profiler::IQvProfilerACe>(), ATopAppContext);
}

void TQvProfilerProject::DoInitializeAplicationContextExtensions(const TProjectPtr& AProject,
                                                                 const TContextPtr& ATopAppContext) {
  AProject->Log(qrl::llEnter, u"DoInitializeAplicationContextExtensions_DataStore");
  TQvProjectExtension::DoInitializeAplicationContextExtensions(AProject, ATopAppContext);
  auto ace = ATopAppContext.As<profiler::IQvProfilerACe>();
  AProject->Log(qrl::llEnter, u"InitStore");
  auto store = vcl::New<profiler::TQvProfilerDataStore>();
  store->Init();
  fProfilerDataStore = store;
  ace.As<profiler::IQvProfilerACeController>()->SetDataStore(fProfilerDataStore);
  if (qrl::HasCmdLineSwitch(u"ProfilingAutoStart")) ace.As<profiler::IQvProfilingHandler>()->Start();
  AProject->Log(qrl::llLeave, u"");
  AProject->Log(qrl::llLeave, u"");
}

void TQvProfilerProject::DoDispose() {
  if (auto store = std::move(fProfilerDataStore)) store.As<qrl::IQvDisposable>()->Dispose();
  TQvProjectExtension::DoDispose();
}

}  // namespace project
