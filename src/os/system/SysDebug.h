// What a debugging aid asks of the system: the return addresses on the calling thread's stack,
// and whether a debugger is attached.
//
//   void* frames[64];
//   int count = os::sys::CaptureFrames(frames, 64);   // frames[0] lies in the caller
#pragma once

#include <execinfo.h>

namespace os::sys {

/// Stores at most `capacity` return addresses of the calling thread's stack, innermost first, in
/// `frames` and returns their number. Always inlined, so the first address lies in the caller's
/// own function, exactly as if the caller had walked the stack itself.
[[gnu::always_inline]] inline int CaptureFrames(void** AFrames, int ACapacity) noexcept {
  return ::backtrace(AFrames, ACapacity);
}

/// True when a debugger (any tracer) is attached to the process.
bool DebuggerAttached() noexcept;

}  // namespace os::sys
