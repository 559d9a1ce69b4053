// The running process.
#include "os/Process.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Utf.h"
#include "os/Environment.h"

namespace os {
namespace {

// Answers questions about the running process, its user, its modules, the processors and the
// system by asking the C library or reading text files under /proc. ReadLink and StatusBytes do
// the raw reading behind the program's file name and the memory figures. Results are fetched anew
// on each call; the one thing remembered is the last module name resolved, which a mutex guards.
// Failures come back as empty text, zero or false, and counts of processors fall back to at least
// 1.
std::string ReadLink(const char* APath) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink(APath, buffer.data(), buffer.size());
    if (n < 0) return std::string();
    // readlink cuts a long target without an error and adds no terminating zero. A result that
    // fills the buffer may therefore be cut, and only a shorter one is accepted.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    // Ends the doubling: from 4096 bytes the buffer grows to 2 MiB at the most, then the answer is
    // empty.
    if (buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

// A "Key:   123 kB" line of a status file, in bytes; 0 when missing.
uint64_t StatusBytes(const char* AKey, const char* AFile = "/proc/self/status") {
  FILE* f = std::fopen(AFile, "re");
  if (f == nullptr) return 0;
  const size_t keyLen = std::strlen(AKey);
  char line[256];
  uint64_t result = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // The colon must follow at once, so a key that is merely the start of a longer one does not
    // match.
    if (std::strncmp(line, AKey, keyLen) == 0 && line[keyLen] == ':') {
      // strtoull skips the blanks and stops before " kB": "123 kB" gives 123 * 1024 = 125952.
      result = std::strtoull(line + keyLen + 1, nullptr, 10) * 1024;
      break;
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

uint32_t Process::GetCurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

uint32_t Process::GetCurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

bool Process::IsMainThread() { return ::gettid() == ::getpid(); }

vcl::String Process::GetUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 with a null result means that the user has no entry. The strings of the entry
  // lie in buffer, which must live until the name is converted.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0')
    return vcl::Utf8ToString(found->pw_name);
  vcl::String name = Environment::Get(u"USER");
  if (name.empty()) name = Environment::Get(u"LOGNAME");
  return name;
}

vcl::String Process::GetHostName() {
  char buffer[HOST_NAME_MAX + 1];
  if (::gethostname(buffer, sizeof buffer) != 0) return vcl::String();
  // A name that was cut to fit may come without its terminating zero.
  buffer[HOST_NAME_MAX] = '\0';
  return vcl::Utf8ToString(buffer);
}

vcl::String Process::GetExeName() { return vcl::SystemNameToString(ReadLink("/proc/self/exe")); }

vcl::String Process::GetModuleFileName(const void* AAddress) {
  if (AAddress == nullptr) return vcl::String();
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(AAddress, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr)
    return vcl::String();
  // The host program's entry carries no name.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return GetExeName();
  // A loaded module keeps the name it was loaded by: the last one resolved is kept (a module asks
  // for its own name several times while it starts).
  static std::mutex lock;
  // The three statics belong together and are touched only under the lock. The name is compared as
  // well as the address, because a module loaded after another was unloaded can get the same
  // link_map address.
  static link_map* lastMap = nullptr;
  static std::string lastName;
  static vcl::String lastResolved;
  {
    std::lock_guard guard(lock);
    if (lastMap == map && lastName == map->l_name) return lastResolved;
  }
  // The path is resolved outside the lock, so slow file access does not hold up other threads. Two
  // threads may both resolve, and the later one's answer stays in the cache. When realpath fails,
  // the name used for loading is returned.
  char resolved[PATH_MAX];
  vcl::String result = vcl::SystemNameToString(::realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name);
  std::lock_guard guard(lock);
  lastMap = map;
  lastName = map->l_name;
  lastResolved = result;
  return result;
}

int32_t Process::ProcessorCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int32_t>(n);
}

int32_t Process::UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 stands for the calling thread, so it is that thread's mask which is counted. On
  // failure the number of online processors serves instead.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return ProcessorCount();
}

uint64_t Process::WorkingSetSize() { return StatusBytes("VmRSS"); }

uint64_t Process::PeakWorkingSetSize() { return StatusBytes("VmHWM"); }

uint64_t Process::PrivateBytes() { return StatusBytes("VmData"); }

bool Process::GetProcessFigures(uint32_t APid, ProcessFigures& AFigures) {
  // Cleared before any check, and filled only after the last one that can fail, so a false return
  // leaves zeros.
  AFigures = ProcessFigures();
  if (APid == 0) return false;
  const std::string base = "/proc/" + std::to_string(APid);
  FILE* f = std::fopen((base + "/stat").c_str(), "re");
  if (f == nullptr) return false;
  char line[1024];
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!got) return false;
  // The command name is in parentheses and may hold anything; the fields follow the last ")".
  const char* p = std::strrchr(line, ')');
  if (p == nullptr) return false;
  // Fields from the state on: 3 state ... 14 utime, 15 stime, ... 20 num_threads.
  unsigned long long utime = 0, stime = 0;
  long threads = 0;
  // Starting after the name, the format skips field 3 and the ten fields 4 to 13, stores 14 and
  // 15, skips 16 to 19 and stores 20. Skipped fields do not count in the result, hence 3.
  if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %*d %*d %*d %*d %ld", &utime,
                  &stime, &threads) != 3)
    return false;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  // Multiplying first keeps the fractions of a second: at 100 ticks a second, 150 + 55 ticks give
  // 2050 ms.
  AFigures.ProcessorTimeMs = ticks > 0 ? (utime + stime) * 1000 / static_cast<unsigned long long>(ticks) : 0;
  AFigures.ThreadCount = static_cast<int32_t>(threads);
  const std::string status = base + "/status";
  // This is a second file, read later: if the process ends in between, the memory figures are 0
  // and the call still returns true.
  AFigures.WorkingSetKiB = StatusBytes("VmRSS", status.c_str()) / 1024;
  AFigures.PeakWorkingSetKiB = StatusBytes("VmHWM", status.c_str()) / 1024;
  return true;
}

bool Process::GetSystemProcessorTimes(uint64_t& ABusy, uint64_t& ATotal) {
  ABusy = ATotal = 0;
  FILE* f = std::fopen("/proc/stat", "re");
  if (f == nullptr) return false;
  char line[512];
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  // The blank after "cpu" tells the line of totals from those of single processors, such as
  // "cpu0".
  if (!got || std::strncmp(line, "cpu ", 4) != 0) return false;
  // user nice system idle iowait irq softirq steal
  unsigned long long v[8] = {};
  // Four fields are enough; those a shorter line lacks stay 0 from the initialization.
  if (std::sscanf(line + 4, "%llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                  &v[6], &v[7]) < 4)
    return false;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return false;
  // Waiting for input or output counts as idle. With 1000 ticks in all, 800 of them idle or
  // waiting, and 100 ticks a second, busy is 2000 ms and total 10000 ms.
  const unsigned long long idle = v[3] + v[4];
  unsigned long long all = 0;
  for (unsigned long long x : v) all += x;
  ABusy = (all - idle) * 1000 / static_cast<unsigned long long>(ticks);
  ATotal = all * 1000 / static_cast<unsigned long long>(ticks);
  return true;
}

vcl::String Process::SystemName() {
  utsname u{};
  if (::uname(&u) != 0) return vcl::String();
  return vcl::Utf8ToString(u.sysname);
}

vcl::String Process::SystemRelease() {
  utsname u{};
  if (::uname(&u) != 0) return vcl::String();
  return vcl::Utf8ToString(u.release);
}

void Process::SystemVersion(int32_t& AMajor, int32_t& AMinor, int32_t& APatch) {
  AMajor = AMinor = APatch = 0;
  utsname u{};
  if (::uname(&u) != 0) return;
  int32_t* parts[] = {&AMajor, &AMinor, &APatch};
  const char* p = u.release;
  // Each number must be followed by a dot for the next to be read: "6.1.0-18-amd64" gives 6, 1, 0,
  // and "6.8-rc1" gives 6, 8 and leaves the patch at 0.
  for (int32_t* part : parts) {
    if (*p < '0' || *p > '9') break;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
      // Once the value reaches the int32_t limit, further digits are consumed but not added, so
      // the 64-bit value cannot overflow; the result is then capped.
      if (value < INT32_MAX) value = value * 10 + (*p - '0');
      ++p;
    }
    *part = static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
    if (*p != '.') break;
    ++p;
  }
}

void Process::Sleep(uint32_t AMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds)); }

// The setting holds for the whole process, so it changes how writes of all its threads fail.
void Process::FailWritesPastTheFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace os
