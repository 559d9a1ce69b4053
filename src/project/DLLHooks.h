// The hook libraries of a module and the last step of its application before the project goes:
// FinalizeApp frees the hook libraries, then disposes of the process-wide application context.
#pragma once

#include "base/Types.h"
#include "runtime/QvStrings.h"

namespace project {

class CFxDllHooks {
 public:
  CFxDllHooks() = delete;
  /// The list of hook libraries: name and library handle; null outside the unit's life.
  static vcl::IPtr<qrl::IQvStrings<vcl::NativeUInt>> HookLibraries();
  /// Frees every listed library whose handle is not 0, in list order, then empties the list.
  /// Nothing when there is no list.
  static void FreeHookLibraries();
};

/// CFxDllHooks::FreeHookLibraries, then Dispose of the process-wide application context when it
/// exists.
void FinalizeApp();

/// Load-time work: makes the empty hook-library list.
void InitializeDLLHooksUnit();
/// Unload-time work: drops the list.
void FinalizeDLLHooksUnit();

}  // namespace project
