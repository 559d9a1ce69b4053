// Threads as the system sees them.
#include "os/system/SysThread.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace os::sys {

// Serves the calling thread only; pthread failures come back as return values, not through errno.
uint32_t CurrentThreadId() noexcept { return static_cast<uint32_t>(::gettid()); }

int SetCurrentThreadName(const char* AName) noexcept {
  char shortName[16] = {};
  // Cut to 15 bytes because pthread_setname_np refuses longer names with ERANGE; the zeroed last
  // byte stays as terminator.
  std::memcpy(shortName, AName, std::min<size_t>(std::strlen(AName), sizeof shortName - 1));
  return ::pthread_setname_np(::pthread_self(), shortName);
}

int CurrentThreadStackTop(const void*& ATop) noexcept {
  const void* low = nullptr;
  return CurrentThreadStack(low, ATop);
}

int CurrentThreadStack(const void*& ALow, const void*& AHigh) noexcept {
  ALow = AHigh = nullptr;
  pthread_attr_t attr;
  int rc = ::pthread_getattr_np(::pthread_self(), &attr);
  if (rc != 0) return rc;
  void* base = nullptr;
  size_t size = 0;
  // The result is checked only after the attributes are destroyed, so a failure here does not leak
  // them.
  rc = ::pthread_attr_getstack(&attr, &base, &size);
  ::pthread_attr_destroy(&attr);
  if (rc != 0) return rc;
  ALow = base;
  // One past the stack's last byte: base 0x1000 with size 0x2000 gives 0x3000.
  AHigh = static_cast<const char*>(base) + size;
  return 0;
}

void ExitCurrentThread(void* AResult) { ::pthread_exit(AResult); }

}  // namespace os::sys
