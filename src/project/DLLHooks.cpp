// The hook libraries of a module.
#include "project/DLLHooks.h"

#include <mutex>

#include "os/Library.h"
#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QvApplicationContext.h"

namespace project {

namespace {
// Guards the gHooks pointer only, not the entries of the list behind it.
std::mutex gHooksLock;
vcl::IPtr<qrl::IQvStrings<vcl::NativeUInt>> gHooks;
}  // namespace

vcl::IPtr<qrl::IQvStrings<vcl::NativeUInt>> CFxDllHooks::HookLibraries() {
  std::lock_guard guard(gHooksLock);
  return gHooks;
}

void CFxDllHooks::FreeHookLibraries() {
  // The counted copy keeps the list alive if the unit drops its own reference during the loop. The
  // lock is already released here, so unload code that asks for HookLibraries does not block on
  // this non-recursive mutex.
  vcl::IPtr<qrl::IQvStrings<vcl::NativeUInt>> hooks = HookLibraries();
  if (!hooks) return;
  for (vcl::Integer i = 0; i < hooks->GetCount(); ++i) {
    const vcl::NativeUInt handle = hooks->GetDataValue(i);
    if (handle != 0) os::Library::FreeLibrary(reinterpret_cast<os::Library::THandle>(handle));
  }
  // Without this, a second call would free the same handles again.
  hooks->Clear();
}

void FinalizeApp() {
  CFxDllHooks::FreeHookLibraries();
  if (vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext())
    context.As<qrl::IQvDisposable>()->Dispose();
}

void InitializeDLLHooksUnit() {
  std::lock_guard guard(gHooksLock);
  // A repeated call keeps the existing list and its entries.
  if (!gHooks) gHooks = qrl::CFxCollectionsFactory<vcl::NativeUInt>::NewStrings();
}

void FinalizeDLLHooksUnit() {
  std::lock_guard guard(gHooksLock);
  gHooks = nullptr;
}

}  // namespace project
