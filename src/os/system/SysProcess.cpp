// The running process.
#include "os/system/SysProcess.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace os::sys {

uint32_t ProcessId() noexcept { return static_cast<uint32_t>(::getpid()); }

int FillRandom(void* buffer, size_t count) noexcept {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::getrandom(bytes + got, count - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<size_t>(n);
  }
  return 0;
}

void WriteStandardError(const char* text, size_t count) noexcept {
  while (count > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    count -= static_cast<size_t>(n);
  }
}

void ExitProcessNow(int exitCode) noexcept { ::_exit(exitCode); }

}  // namespace os::sys
