// The running process.
#include "os/system/SysProcess.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace os::sys {

namespace {
std::mutex& EnvironmentLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

bool EnvironmentValue(const char* name, std::string& value) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  const char* v = ::getenv(name);
  if (v == nullptr) {
    value.clear();
    return false;
  }
  value = v;
  return true;
}

bool SetEnvironmentValue(const char* name, const char* value) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  return ::setenv(name, value, 1) == 0;
}

bool UnsetEnvironmentValue(const char* name) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  return ::unsetenv(name) == 0;
}

std::vector<std::string> EnvironmentBlock() {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  std::vector<std::string> block;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) block.emplace_back(*entry);
  return block;
}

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
