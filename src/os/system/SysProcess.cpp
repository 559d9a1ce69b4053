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

bool EnvironmentValue(const char* AName, std::string& AValue) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  const char* v = ::getenv(AName);
  if (v == nullptr) {
    AValue.clear();
    return false;
  }
  AValue = v;
  return true;
}

bool SetEnvironmentValue(const char* AName, const char* AValue) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  return ::setenv(AName, AValue, 1) == 0;
}

bool UnsetEnvironmentValue(const char* AName) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  return ::unsetenv(AName) == 0;
}

std::vector<std::string> EnvironmentBlock() {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  std::vector<std::string> block;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) block.emplace_back(*entry);
  return block;
}

uint32_t ProcessId() noexcept { return static_cast<uint32_t>(::getpid()); }

int FillRandom(void* ABuffer, size_t ACount) noexcept {
  auto* bytes = static_cast<unsigned char*>(ABuffer);
  size_t got = 0;
  while (got < ACount) {
    const ssize_t n = ::getrandom(bytes + got, ACount - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<size_t>(n);
  }
  return 0;
}

void WriteStandardError(const char* AText, size_t ACount) noexcept {
  while (ACount > 0) {
    const ssize_t n = ::write(STDERR_FILENO, AText, ACount);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    AText += n;
    ACount -= static_cast<size_t>(n);
  }
}

void ExitProcessNow(int AExitCode) noexcept { ::_exit(AExitCode); }

}  // namespace os::sys
