// The module's debug library: call stacks as lists of frames, their text, the hook on the module's
// exception raising with the call stack recorded per thread at each raise, and the call-stack
// provider of the platform.
//
// Raising: every `throw` compiled into the module goes through the run-time's raise entry; this
// unit defines that entry for the module (hidden, so nothing outside the module is touched) and
// passes each raise on unchanged. While the hook is on, a raise first records the raising thread's
// call stack and then calls the registered notifiers on that thread. A raise made while a notifier
// of the same thread runs is neither recorded nor notified (a log that fails inside a notifier must
// not recurse). Exceptions of notifiers are dropped: they never replace the exception being raised.
// A rethrow (`throw;`, std::rethrow_exception) is not a new raise.
//
// Frames are read with backtrace(); names come from the loader's symbol tables (dladdr), so a
// function that is not exported shows as "?". One frame a line:
//   [00007F3A5C2B14D0] module.so Namespace::Function(int) + $1C
// with the module name and the offset from the start of the function as optional parts; a frame
// without a known function gives its offset from the start of its module instead.
//
// Another thread's registers cannot be read here: a list is made only for the calling thread.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "base/Events.h"
#include "base/Types.h"

namespace project {

/// The notifier of raised exceptions: the exception (null when the raised object is not a
/// std::exception), the address of the raise, and whether the operating system raised it (never
/// here: faults stay signals).
using TQvExceptNotifyMethod = vcl::TMethod<void(const std::exception* ExceptObj, void* ExceptAddr, bool OSException)>;

/// Which optional parts a frame line carries.
struct TQvStackTextOptions {
  bool ModuleName = false;
  bool AddressOffset = false;
};

/// The text of one frame (without line break).
vcl::String FormatStackFrame(const void* AAddress, TQvStackTextOptions AOptions);
/// The frames, one a line, each followed by CR LF.
vcl::String FormatStackFrames(const std::vector<void*>& AFrames, TQvStackTextOptions AOptions);

/// A call stack as a list of return addresses, innermost first.
class TQvJclStackInfoList {
 public:
  /// Captures the stack of the thread AThreadHandle (a pthread_t), which must be the calling one.
  /// AIgnoreLevels frames are dropped from the top (-1: none); when AFirstCaller is given the list
  /// starts at the first frame with that address (from the top when there is none). ABaseOfStack and
  /// ATopOfStack bound the stack (kept for the reader); ARaw and ADelayedTrace change nothing here.
  TQvJclStackInfoList(bool ARaw, vcl::Integer AIgnoreLevels, const void* AFirstCaller, bool ADelayedTrace,
                      const void* ABaseOfStack, const void* ATopOfStack, vcl::NativeUInt AThreadHandle);

  /// A new list for the thread, or null when its registers cannot be read (any thread other than
  /// the calling one).
  static std::unique_ptr<TQvJclStackInfoList> NewStack(vcl::NativeUInt AThreadHandle);

  const std::vector<void*>& Frames() const { return FFrames; }
  vcl::NativeUInt ThreadHandle() const { return FThreadHandle; }
  const void* TopOfStack() const { return FTopOfStack; }
  /// FormatStackFrames of the list.
  vcl::String Text(TQvStackTextOptions AOptions) const { return FormatStackFrames(FFrames, AOptions); }

 private:
  vcl::NativeUInt FThreadHandle;
  const void* FTopOfStack;
  std::vector<void*> FFrames;
};

/// The top of the thread's stack (its highest address). Raises EOSError for a thread whose stack
/// cannot be queried (any other than the calling one).
const void* GetThreadStackTop(vcl::NativeUInt AThreadHandle);

/// The call-stack provider: the frames of the thread with module names and offsets, each followed
/// by CR LF; "no callstack returned" when no list can be made; "Exception when try to get callstack
/// <class>: <message>" when a platform exception was raised on the way.
vcl::String GetThreadCallStackText(vcl::NativeUInt AThreadHandle);

// ---- the raise hook ----

/// Switches the hook on, or adds one to its nesting count. True only when it was switched on now.
bool DebugHookExceptions();
/// Takes one from the nesting count and switches the hook off at zero. False when it was off.
bool DebugUnhookExceptions();
/// The nesting count.
vcl::Integer DebugHookCount();
/// Adds or removes a notifier; each returns whether the list changed (a notifier stands once).
/// A removal returns once no other thread still runs a notification that may call the notifier
/// (waiting 5 seconds at most), so its object may be freed next.
bool DebugAddNotifier(const TQvExceptNotifyMethod& ANotifier);
bool DebugRemoveNotifier(const TQvExceptNotifyMethod& ANotifier);
/// The frames recorded for the calling thread's last raise while hooked, from the raising function
/// outwards, when AExceptObj is null or is that raise's exception; empty otherwise.
std::vector<void*> DebugLastRaiseFrames(const std::exception* AExceptObj = nullptr);
/// Forgets the calling thread's recorded raise.
void DebugClearThreadStacks();

/// Load-time work: installs GetThreadCallStackText as the platform's call-stack provider and the
/// per-thread clean-up of the recorded raises. Needs the thread clean-up unit.
void InitializeDebugStackUnit();
/// Unload-time work: undoes both.
void FinalizeDebugStackUnit();

}  // namespace project
