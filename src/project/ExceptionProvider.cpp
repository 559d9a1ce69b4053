// The exception provider over the module's debug library.
#include "project/ExceptionProvider.h"

#include <atomic>

namespace project {

namespace {

// Whether raised exceptions carry their stack text.
std::atomic<bool> gStackTextInstalled{false};

}  // namespace

bool CFxExceptionProvider::Hook() {
  const bool hooked = DebugHookExceptions();
  if (hooked) gStackTextInstalled.store(true);
  return hooked;
}

bool CFxExceptionProvider::Unhook() {
  if (!DebugUnhookExceptions()) return false;
  // The stack text stays while another user keeps the hook on.
  if (DebugHookCount() == 0) gStackTextInstalled.store(false);
  return true;
}

bool CFxExceptionProvider::IsHooked() { return DebugHookCount() > 0; }

bool CFxExceptionProvider::AddNotifier(const TQvExceptNotifyMethod& ANotifyMethod) {
  return DebugAddNotifier(ANotifyMethod);
}

bool CFxExceptionProvider::RemoveNotifier(const TQvExceptNotifyMethod& ANotifyMethod) {
  return DebugRemoveNotifier(ANotifyMethod);
}

vcl::String CFxExceptionProvider::StackText(const std::exception& E) {
  if (!gStackTextInstalled.load()) return vcl::String();
  return FormatStackFrames(DebugLastRaiseFrames(&E), TQvStackTextOptions{});
}

}  // namespace project
