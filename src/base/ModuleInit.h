// The ordered list of unit initializations and finalizations of one module.
//
// A module does not rely on scattered static initializers. It keeps one table that names its units in
// the order they must start, each with its initialization and finalization procedure, and runs it when
// the module is loaded and unloaded:
//
//   static const vcl::TUnitEntry kUnits[] = {
//       {u"uQRLCodePage", &InitCodePage, nullptr},
//       {u"uQRLThreadCleanup", &InitCleanup, &FiniCleanup},
//       ...                                   // later units are appended in their start order
//   };
//   static vcl::TModuleUnits gUnits(kUnits);
//   gUnits.RunInitializations();   // on load
//   gUnits.RunFinalizations();     // on unload
//
// Each unit is initialized at most once and finalized at most once, and only after it was initialized;
// finalizations run in the reverse order of the initializations that succeeded.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/Types.h"

namespace vcl {

/// One unit of a module: its name (for messages) and its procedures; either procedure may be null.
struct TUnitEntry {
  const char16_t* Name;
  void (*Initialization)();
  void (*Finalization)();
};

class TModuleUnits {
 public:
  /// Takes a copy of the table; the order of `units` is the order of initialization.
  explicit TModuleUnits(std::span<const TUnitEntry> AUnits);
  TModuleUnits(const TModuleUnits&) = delete;
  TModuleUnits& operator=(const TModuleUnits&) = delete;
  /// Does not finalize: the module's unload calls RunFinalizations explicitly.
  ~TModuleUnits();

  /// Initializes, in table order, every unit not initialized yet. When an initialization raises, the
  /// units initialized before it are finalized in reverse order (their exceptions are dropped), the
  /// failing unit counts as not initialized (its finalization is not run; it cleans up after itself)
  /// and the exception passes to the caller. Calling it again after success does nothing, and so does a
  /// call made from inside a unit's own procedure.
  void RunInitializations();

  /// Finalizes the initialized units in reverse order, each once. A finalization that raises does not
  /// stop the others; after all have run, the first such exception passes to the caller. A call made
  /// from inside a unit's own procedure does nothing.
  void RunFinalizations();

  /// The number of units initialized and not yet finalized.
  size_t InitializedCount() const;

 private:
  /// Finalizes the units [0, FInitialized) backwards; returns the first exception, if any.
  std::exception_ptr FinalizeAll() noexcept;

  std::vector<TUnitEntry> FUnits;
  size_t FInitialized = 0;  // units [0, FInitialized) are initialized
  bool FRunning = false;    // a run is in progress on this object (re-entrant calls do nothing)
  mutable std::recursive_mutex FLock;
};

/// Objects made once and kept for the life of the process (caches, registries) cannot be freed by
/// static destruction, since threads may use them until the very end. When the code lives in a
/// module that is unloaded, they would stay behind as leaks; such an object registers its release
/// here, and the module's unload runs the releases as its last step (after its finalizations, when
/// none of its threads runs any more). Releases run in reverse order of registration, each once.
void AtModuleRelease(void (*AProc)());
/// Runs and forgets the registered releases. The module's unload calls it; nothing else should.
void RunModuleReleases() noexcept;

/// The one object of type T kept for the life of the process: made on first use, freed by the
/// module's release (see AtModuleRelease). Each user names a type of its own.
template <class T>
T& ModuleLifetime() {
  static T* const made = new T;
  static const bool willRelease = (AtModuleRelease([] { delete made; }), true);
  (void)willRelease;
  return *made;
}

/// A map of owned values shared by every thread; a value once kept stays where it is (callers hold
/// plain references to it) until the map goes.
template <class TMap>
class TKeptValues {
 public:
  using TKey = typename TMap::key_type;
  using TValue = typename TMap::mapped_type::element_type;

  /// The value kept under AKey; null when there is none yet.
  const TValue* Find(const TKey& AKey) const {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FValues.find(AKey);
    return it == FValues.end() ? nullptr : it->second.get();
  }
  /// Keeps AValue under AKey unless another thread kept one first; answers the one kept.
  const TValue& Keep(const TKey& AKey, std::unique_ptr<TValue> AValue) {
    std::lock_guard<std::mutex> guard(FLock);
    auto& slot = FValues[AKey];
    if (!slot) slot = std::move(AValue);
    return *slot;
  }

 private:
  mutable std::mutex FLock;
  TMap FValues;
};

}  // namespace vcl
