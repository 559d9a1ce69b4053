// Running backend commands from the client side.
#include "backend/Svc.h"

#include "backend/ServiceFactory.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/ThreadLocal.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QRLThreadCleanup.h"

namespace backend {

namespace {

// The calling thread's backend profiler and service cache, and the application context they came
// from; set once per context, cleared by the thread's clean-up. Behind thread keys, not C++
// thread_local, which would keep the module from unloading.
struct TThreadVariables {
  vcl::IPtr<profiler::IQvProfiler> Profiler;
  vcl::IPtr<IBackendServiceCache> ServiceCache;
  // Held, so that another context made at the same address is never taken for this one.
  Run::TAppContext AppContext;
};
vcl::TThreadLocal<TThreadVariables> tThreadVariables;

void ClearThreadVariables() { tThreadVariables.Reset(); }

/// The thread's variables for AAppContext: those of another context are dropped, so that a command
/// runs through the cache, services and profiler of its own context.
TThreadVariables& ThreadVariables(const Run::TAppContext& AAppContext) {
  TThreadVariables& variables = tThreadVariables.Get();
  if (variables.AppContext.get() != AAppContext.get()) {
    variables.Profiler = nullptr;
    variables.ServiceCache = nullptr;
    variables.AppContext = AAppContext;
  }
  return variables;
}

vcl::IPtr<profiler::IQvProfiler> ThreadProfiler(const Run::TAppContext& AAppContext) {
  vcl::IPtr<profiler::IQvProfiler>& threadProfiler = ThreadVariables(AAppContext).Profiler;
  if (!threadProfiler) {
    vcl::IPtr<profiler::IQvProfilerACe> ace;
    if (vcl::Supports<profiler::IQvProfilerACe>(AAppContext, ace)) threadProfiler = ace->GetBackendProfiler();
  }
  return threadProfiler;
}

vcl::IPtr<IService> NewService(const Run::TAppContext& AAppContext) {
  vcl::IPtr<BackendServiceFactory> factory = AAppContext.As<BackendServiceFactory>();
  vcl::IPtr<vcl::IInterface> obj = factory->CreateObject(CLSID_BackendService);
  if (!obj) throw vcl::EIntfCastError(u"The backend service factory created no service.");
  return obj.As<IService>();
}

}  // namespace

void Run::Resolve(const TObjectSpace& AObjectSpace, TAppContext& AAppContext, TConnection& AConnection) {
  if (!AObjectSpace) throw vcl::EIntfCastError(u"Interface not supported");
  vcl::IPtr<IQvObjectSpaceBackend> space = AObjectSpace.As<IQvObjectSpaceBackend>();
  AAppContext = space->GetAppContext();
  vcl::IPtr<IConnectionItem> connection = space->GetConnection();
  if (!connection) throw vcl::EIntfCastError(u"Interface not supported");
  AConnection = TConnection::Create(false, connection->GetSessionConnectionItem());
}

vcl::IPtr<IMsg> Run::Cmd(const TObjectSpace& AObjectSpace, const vcl::IPtr<ICmd>& ACmd) {
  TAppContext ctx;
  TConnection con;
  Resolve(AObjectSpace, ctx, con);
  return Cmd(ctx, con, ACmd);
}

vcl::IPtr<IMsg> Run::Cmd(const TAppContext& AAppContext, const TConnection& AConnection,
                         const vcl::IPtr<ICmd>& ACmd) {
  if (!ACmd) return nullptr;
  if (!AAppContext) throw vcl::EIntfCastError(u"Interface not supported");
  vcl::IPtr<IBackendServiceCache>& threadCache = ThreadVariables(AAppContext).ServiceCache;
  if (!threadCache) {
    vcl::IPtr<IBackendServiceCache> cache = AAppContext.As<BackendServiceCache>()->GetThreadCache();
    if (!cache) throw vcl::EIntfCastError(u"The backend service cache provider answered no cache.");
    threadCache = cache;
  }
  vcl::IPtr<IBackendServiceCache> cache = threadCache;
  vcl::IPtr<IService> service = cache->Get();
  vcl::TScopeExit giveBack([&] { cache->Put(service); });  // whatever way the command ends
  if (!service) service = NewService(AAppContext);
  const vcl::String name = ACmd->GetClassName();
  vcl::IPtr<profiler::IQvProfiler> profiler = ThreadProfiler(AAppContext);
  if (!profiler) return service->Execute(ACmd, AConnection);
  profiler->EnterProc(u"Run", name, nullptr);
  vcl::TScopeExit exitProc([&] { profiler->ExitProc(u"Run", name, nullptr); });  // the service's failure is reported
  return service->Execute(ACmd, AConnection);
}

std::vector<vcl::IPtr<IMsg>> Run::BatchItems(const vcl::IPtr<IMsg>& AMsg, size_t ACount) {
  vcl::IPtr<IBatchMsg> batch;
  if (!vcl::Supports<IBatchMsg>(AMsg, batch)) throw vcl::EIntfCastError(u"Interface not supported");
  TVec<vcl::IPtr<IMsg>> items = batch->Items();
  if (static_cast<size_t>(items.Count()) < ACount)
    throw vcl::EInvalidOperation(u"The batch answer holds fewer messages than it had commands.");
  return std::vector<vcl::IPtr<IMsg>>(items.begin(), items.end());
}

void InitializeBackendSvcUnit() { qrl::RegisterFinalizeProc(ClearThreadVariables); }

void FinalizeBackendSvcUnit() { qrl::UnregisterFinalizeProc(ClearThreadVariables); }

}  // namespace backend
