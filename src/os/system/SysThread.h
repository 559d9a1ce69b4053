// Threads as the system sees them: per-thread keys, identifiers, names, the stack, ending.
//
// The key operations and the thread handle are inline: per-thread values are read on hot paths
// (format settings, log state), where a call into another unit would cost more than the read.
//
//   os::sys::TThreadKey key;
//   if (os::sys::CreateThreadKey(key, &Destroy)) os::sys::SetThreadValue(key, value);
#pragma once

#include <pthread.h>

#include <cstdint>

namespace os::sys {

/// A key under which every thread keeps a value of its own.
using TThreadKey = pthread_key_t;

/// Makes a key; `destroy` (may be null) is called with a thread's value, when not null, as that
/// thread ends. False when the system has no key left.
inline bool CreateThreadKey(TThreadKey& AKey, void (*ADestroy)(void*)) noexcept {
  return ::pthread_key_create(&AKey, ADestroy) == 0;
}

/// Deletes the key; the values of threads are not destroyed.
inline void DeleteThreadKey(TThreadKey AKey) noexcept { ::pthread_key_delete(AKey); }

/// The calling thread's value under `key`, null when it has none.
inline void* GetThreadValue(TThreadKey AKey) noexcept { return ::pthread_getspecific(AKey); }

/// Sets the calling thread's value under `key`; False when the system cannot store it.
inline bool SetThreadValue(TThreadKey AKey, const void* AValue) noexcept {
  return ::pthread_setspecific(AKey, AValue) == 0;
}

/// The calling thread's system-wide identifier (the kernel's thread id).
uint32_t CurrentThreadId() noexcept;

/// The calling thread's handle within the process (what the thread library names it by).
inline uintptr_t CurrentThreadHandle() noexcept { return static_cast<uintptr_t>(::pthread_self()); }

/// Names the calling thread for debuggers and the process list; the system keeps the first 15
/// bytes. Returns the errno value of a failure, 0 on success.
int SetCurrentThreadName(const char* AName) noexcept;

/// The upper end (the highest address, where the stack starts) of the calling thread's stack in
/// `top`. Returns the errno value of a failure, 0 on success.
int CurrentThreadStackTop(const void*& ATop) noexcept;
/// The extent of the calling thread's stack: its lowest address in `low`, its upper end (where it
/// starts) in `high`. Returns the errno value of a failure, 0 on success.
int CurrentThreadStack(const void*& ALow, const void*& AHigh) noexcept;

/// Ends the calling thread with `result` as its exit value; the thread's keys are cleaned up.
[[noreturn]] void ExitCurrentThread(void* AResult);

}  // namespace os::sys
