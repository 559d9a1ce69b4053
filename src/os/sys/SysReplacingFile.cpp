// Writing a file by replacement: a temporary file beside the target, renamed into place.
#include "os/sys/SysReplacingFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace os::sys {
namespace {

// A fresh hidden name beside `path`: "<folder>/.<name>.<random><counter>.tmp".
std::string TempNameBeside(const std::string& path) {
  // Shared by all threads of the process, so two names made at the same moment still differ in
  // their last four hex digits even if the random parts were equal; it repeats only after 65536
  // names.
  static std::atomic<uint32_t> counter{0};
  uint64_t random = 0;
  // GRND_NONBLOCK makes the call fail rather than wait while the system's random pool is not
  // ready; the process id in the upper half, mixed with the clock, then serves. A clash does no
  // harm, because Create opens with O_EXCL and tries another name.
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
    random = static_cast<uint64_t>(::getpid()) << 32 ^
             static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%016llx%04x.tmp", static_cast<unsigned long long>(random),
                static_cast<unsigned>(counter.fetch_add(1) & 0xFFFF));
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash);
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // An empty folder means the target lies in the root: "/b" gives "/", while a bare "b" gives
  // "./".
  if (folder.empty() || folder.back() != '/') folder += '/';
  // The same folder matters: rename works only within one file system.
  return folder + "." + name + suffix;
}

}  // namespace

TReplacingFile::~TReplacingFile() {
  Close(false);
  if (!FInstalled && !FTempName.empty()) ::unlink(FTempName.c_str());
}

int TReplacingFile::Create(const std::string& Target, unsigned Mode) {
  FTarget = Target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempNameBeside(Target);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(Mode));
    if (fd >= 0) {
      FHandle = fd;
      FTempName = std::move(name);
      return 0;
    }
    // Only a taken name is worth another attempt; a missing folder or a refused permission would
    // fail the same way again.
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TReplacingFile::Close(bool Sync) {
  if (FHandle < 0) return 0;
  int err = 0;
  // The first failure wins: a close error is reported only when the sync succeeded.
  if (Sync && ::fsync(FHandle) != 0) err = errno;
  // Never retried: Linux has closed the descriptor even when close reports EINTR.
  if (::close(FHandle) != 0 && err == 0) err = errno;
  FHandle = -1;
  return err;
}

int TReplacingFile::Install(bool Replace) {
  if (FTempName.empty()) return EBADF;
  // Does not sync. A caller that needs the data on the device first calls Close(true), after which
  // this call finds no handle and returns 0.
  int err = Close(false);
  if (err == 0)
    err = Replace ? (::rename(FTempName.c_str(), FTarget.c_str()) == 0 ? 0 : errno)
                  : RenameNoReplace(FTempName, FTarget);
  if (err == 0) {
    FInstalled = true;
    return 0;
  }
  ::unlink(FTempName.c_str());
  // With the name cleared, a further Install returns EBADF and the destructor has nothing to
  // delete.
  FTempName.clear();
  return err;
}

int RenameNoReplace(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // File systems without the flag: a hard link fails atomically when the target exists.
  if (::link(From.c_str(), To.c_str()) == 0) {
    ::unlink(From.c_str());
    return 0;
  }
  const int linkErr = errno;
  if (linkErr == EEXIST) return EEXIST;
  struct stat st{};
  if (::lstat(From.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // Folders cannot be linked; this last check is not atomic.
    if (::lstat(To.c_str(), &st) == 0) return EEXIST;
    return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
  }
  return linkErr;
}

}  // namespace os::sys
