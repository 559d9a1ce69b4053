// The exception provider: switches the module's raise hook on and off, manages its notifiers and
// gives the call stack recorded when an exception was raised.
//
//   if (project::CFxExceptionProvider::Hook())
//     project::CFxExceptionProvider::AddNotifier(log->ExceptNotifier());
//   ...
//   vcl::String frames = project::CFxExceptionProvider::StackText(E);   // "" when not hooked
#pragma once

#include <exception>

#include "base/Types.h"
#include "project/QvDebugStack.h"

namespace project {

class CFxExceptionProvider {
 public:
  CFxExceptionProvider() = delete;

  /// Switches the raise hook on (True) or, when it is on already, only counts one more user
  /// (False). A hook switched on now also installs the stack text of raised exceptions.
  static bool Hook();
  /// False when the hook is off. Otherwise counts one user less and answers True; at zero the hook
  /// goes off and raised exceptions lose their stack text.
  static bool Unhook();
  static bool IsHooked();
  /// Registers or removes a method called for every raised exception; True when the list changed.
  /// RemoveNotifier returns once no other thread is in a notification any more, so the method's
  /// object may go then.
  static bool AddNotifier(const TQvExceptNotifyMethod& ANotifyMethod);
  static bool RemoveNotifier(const TQvExceptNotifyMethod& ANotifyMethod);

  /// The stack text of E: the frames recorded for the calling thread's last raise, one a line
  /// (without module names and offsets), when that raise was E; empty when the stack text is not
  /// installed or nothing was recorded for E.
  static vcl::String StackText(const std::exception& E);
};

}  // namespace project
