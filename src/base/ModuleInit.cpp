// The ordered list of unit initializations and finalizations of one module.
#include "base/ModuleInit.h"

#include <exception>
#include <mutex>
#include <vector>

#include "base/ScopeGuard.h"

namespace vcl {

TModuleUnits::TModuleUnits(std::span<const TUnitEntry> AUnits) : FUnits(AUnits.begin(), AUnits.end()) {}

TModuleUnits::~TModuleUnits() = default;

void TModuleUnits::RunInitializations() {
  std::lock_guard lock(FLock);
  if (FRunning) return;
  FRunning = true;
  TScopeExit running([this] { FRunning = false; });
  while (FInitialized < FUnits.size()) {
    const TUnitEntry& unit = FUnits[FInitialized];
    // On failure what the earlier units set up goes away again; their own failures are dropped.
    TScopeExit finalizeEarlier([this] { FinalizeAll(); });
    if (unit.Initialization) unit.Initialization();
    finalizeEarlier.Dismiss();
    ++FInitialized;
  }
}

void TModuleUnits::RunFinalizations() {
  std::lock_guard lock(FLock);
  if (FRunning) return;
  FRunning = true;
  TScopeExit running([this] { FRunning = false; });
  if (std::exception_ptr first = FinalizeAll()) std::rethrow_exception(first);
}

size_t TModuleUnits::InitializedCount() const {
  std::lock_guard lock(FLock);
  return FInitialized;
}

std::exception_ptr TModuleUnits::FinalizeAll() noexcept {
  std::exception_ptr first;
  while (FInitialized > 0) {
    // Count the unit as finalized before running it, so that it is never finalized twice.
    const TUnitEntry& unit = FUnits[--FInitialized];
    try {
      if (unit.Finalization) unit.Finalization();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  return first;
}

namespace {
std::mutex& ReleaseLock() {
  static std::mutex lock;
  return lock;
}
std::vector<void (*)()>& Releases() {
  static std::vector<void (*)()> releases;
  return releases;
}
}  // namespace

void AtModuleRelease(void (*AProc)()) {
  std::lock_guard guard(ReleaseLock());
  Releases().push_back(AProc);
}

void RunModuleReleases() noexcept {
  std::vector<void (*)()> releases;
  {
    std::lock_guard guard(ReleaseLock());
    releases.swap(Releases());
  }
  for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
}

}  // namespace vcl
