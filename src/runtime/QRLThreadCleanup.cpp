// The per-thread clean-up registry.
//
// Writers (unit initialisation and finalisation) replace the list under a lock; a run takes the
// list as it stands and walks its own snapshot, so a thread that ends while a unit loads or unloads
// never sees a half-changed list.
#include "runtime/QRLThreadCleanup.h"

#include "base/ModuleInit.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Thread.h"

namespace qrl {

namespace {

using List = std::vector<TFinalizeProc>;

struct Registry {
  std::mutex lock;
  std::shared_ptr<const List> list = std::make_shared<const List>();
};

// Never destroyed: threads may end after the static objects of the process are gone.
// A module that is unloaded frees it with its other process-lifetime objects.
Registry*& RegistryPtr() {
  static Registry* registry = nullptr;
  return registry;
}
void ReleaseRegistry() {
  delete RegistryPtr();
  RegistryPtr() = nullptr;
}
Registry& TheRegistry() {
  static Registry* registry = [] {
    RegistryPtr() = new Registry;
    vcl::AtModuleRelease(&ReleaseRegistry);
    return RegistryPtr();
  }();
  return *registry;
}

std::shared_ptr<const List> Snapshot() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.list;
}

}  // namespace

void RegisterFinalizeProc(TFinalizeProc AProc) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto next = std::make_shared<List>();
  next->reserve(r.list->size() + 1);
  next->push_back(AProc);
  next->insert(next->end(), r.list->begin(), r.list->end());
  r.list = std::move(next);
}

void UnregisterFinalizeProc(TFinalizeProc AProc) {
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = std::find(r.list->begin(), r.list->end(), AProc);
    if (it == r.list->end()) return;
    auto next = std::make_shared<List>(*r.list);
    next->erase(next->begin() + (it - r.list->begin()));
    r.list = std::move(next);
  }
  AProc();
}

void RunFinalizeProcs() {
  const std::shared_ptr<const List> list = Snapshot();
  for (TFinalizeProc proc : *list) {
    try {
      proc();
    } catch (...) {
      // A clean-up that fails must not keep the others from running.
    }
  }
}

namespace {
vcl::Integer gHookId = 0;  // the thread-end hook that runs the registry, 0 when none
}

void InitializeThreadCleanupUnit() {
  if (gHookId == 0) gHookId = vcl::AddThreadEndHook(RunFinalizeProcs);
}

void FinalizeThreadCleanupUnit() {
  if (gHookId != 0) vcl::RemoveThreadEndHook(gHookId);
  gHookId = 0;
  RunFinalizeProcs();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.list = std::make_shared<const List>();
}

}  // namespace qrl
