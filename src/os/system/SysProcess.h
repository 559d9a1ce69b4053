// The running process: its identifier, its environment, the system's random bytes, the standard
// error stream as a last-resort channel, and ending at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os::sys {

/// The process identifier.
uint32_t ProcessId() noexcept;

/// The environment: every operation takes one process-wide lock, so threads that go through
/// these functions never see the environment half-changed. Names are matched exactly.
/// True when the variable `name` is set (its value may be empty), its value stored in `value`;
/// False, with `value` cleared, when it is not set.
bool EnvironmentValue(const char* AName, std::string& AValue);
/// Sets `name` to `value`, replacing an earlier value; False when the system refuses.
bool SetEnvironmentValue(const char* AName, const char* AValue);
/// Removes `name`; False when the system refuses.
bool UnsetEnvironmentValue(const char* AName);
/// Every variable as "NAME=VALUE", in the order the process holds them.
std::vector<std::string> EnvironmentBlock();

/// Fills `buffer` with `count` bytes from the system's random source (suitable for keys and
/// identifiers); waits until the source is ready. Returns the errno value of a failure, 0 on
/// success.
int FillRandom(void* ABuffer, size_t ACount) noexcept;

/// Writes `count` bytes to the standard error stream with no buffering, formatting or
/// allocation (safe while the process is failing); a failure is ignored.
void WriteStandardError(const char* AText, size_t ACount) noexcept;

/// Ends the process at once with `exitCode`: no exit handlers, no destructors, no flushing.
[[noreturn]] void ExitProcessNow(int AExitCode) noexcept;

/// Starts the program `AFile` (searched along this process's PATH, "/bin:/usr/bin" without one,
/// when it holds no "/"; a file that is no program is refused, never run by a shell) with the
/// arguments `AArgv` and the environment `AEnv` (null-terminated arrays), tied to this process:
/// the system kills it (SIGKILL) as soon as this process ends, however it ends, killed outright
/// included. It leads a process group of its own, keeps this process's standard input, output and
/// error and no other descriptor, and starts with every signal at its default and none blocked.
/// The system ties a program to the thread that started it: the process's first thread starts
/// them itself, any other thread has them started by one thread of this layer that lives as long
/// as the process (or until this code is unloaded, which ends that thread and with it the
/// programs it started). Returns 0 with the program's process id in `APid`
/// once it runs, or the errno value of the failure (ENOENT, EACCES, ...).
int SpawnTied(const char* AFile, char* const* AArgv, char* const* AEnv, int32_t& APid) noexcept;

}  // namespace os::sys
