// The module's raise entry. Every `throw` compiled into the module calls the run-time's raise
// function; the module defines it here, hidden, so that the definition binds only the module's own
// code. It lets the debug library look at the raise and then passes it on, unchanged, to the
// raise function that stands next in the loader's search order (the run-time's own, or a checker
// that wraps it).
#include <atomic>
#include <cstdlib>
#include <typeinfo>

#include "os/system/SysLibrary.h"

namespace project::debug_detail {
bool RaiseHookOn() noexcept;
void NoteRaise(void* AObject, std::type_info* AType, void* AAddress) noexcept;
bool RaiseEntryLinked() noexcept;
}  // namespace project::debug_detail

namespace {

using TRaiseEntry = void (*)(void*, std::type_info*, void (*)(void*));

std::atomic<TRaiseEntry> gNextRaise{nullptr};

}  // namespace

extern "C" __attribute__((visibility("hidden"), noreturn, noinline)) void __cxa_throw(void* AObject,
                                                                                  std::type_info* AType,
                                                                                  void (*ADestructor)(void*)) {
  if (project::debug_detail::RaiseHookOn())
    project::debug_detail::NoteRaise(AObject, AType, __builtin_return_address(0));
  TRaiseEntry next = gNextRaise.load(std::memory_order_acquire);
  if (!next) {
    next = reinterpret_cast<TRaiseEntry>(os::sys::NextSymbol("__cxa_throw"));
    if (!next || next == &__cxa_throw) next = reinterpret_cast<TRaiseEntry>(os::sys::GlobalSymbol("__cxa_throw"));
    // Without the run-time's raise nothing can be raised at all.
    if (!next || next == &__cxa_throw) std::abort();
    gNextRaise.store(next, std::memory_order_release);
  }
  next(AObject, AType, ADestructor);
  __builtin_unreachable();
}

// The debug library asks for this before it switches the hook on. Besides answering, the call ties
// this unit into every program that uses the hook: a static link would otherwise take the raise
// entry from a shared library that defines it too (an address checker's run-time) and leave the
// hook without raises.
bool project::debug_detail::RaiseEntryLinked() noexcept {
  void* volatile entry = reinterpret_cast<void*>(&__cxa_throw);
  return entry != nullptr;
}
