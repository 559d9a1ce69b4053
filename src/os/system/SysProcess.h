// The running process: its identifier, the system's random bytes, the standard error stream as a
// last-resort channel, and ending at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os::sys {

/// The process identifier.
uint32_t ProcessId() noexcept;

/// Fills `buffer` with `count` bytes from the system's random source (suitable for keys and
/// identifiers); waits until the source is ready. Returns the errno value of a failure, 0 on
/// success.
int FillRandom(void* buffer, size_t count) noexcept;

/// Writes `count` bytes to the standard error stream with no buffering, formatting or
/// allocation (safe while the process is failing); a failure is ignored.
void WriteStandardError(const char* text, size_t count) noexcept;

/// Ends the process at once with `exitCode`: no exit handlers, no destructors, no flushing.
[[noreturn]] void ExitProcessNow(int exitCode) noexcept;

}  // namespace os::sys
