// The module's entry for a call of a pure virtual function (an object used while it is being made
// or destroyed). The module defines it, hidden, so that the slots of its abstract classes' virtual
// tables (some thousands) point into the module itself: the loader then fixes them up as plain
// relative addresses instead of looking each one up by name in the C++ run-time. It reports as the
// run-time's own entry does, and terminates.
#include <exception>

#include "os/system/SysProcess.h"

extern "C" __attribute__((visibility("hidden"), noreturn)) void __cxa_pure_virtual() {
  static const char kMessage[] = "pure virtual method called\n";
  os::sys::WriteStandardError(kMessage, sizeof kMessage - 1);
  std::terminate();
}
