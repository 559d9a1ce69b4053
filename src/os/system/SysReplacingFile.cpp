// Writing a file by replacement: a temporary file beside the target, renamed into place.
#include "os/system/SysReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace os::sys {
namespace {

constexpr size_t kTempDigits = 20;  // 16 hexadecimal digits of the random number and 4 of the counter
constexpr char kTempSuffix[] = ".tmp";

// The folder of `path` with a trailing "/" ("./" for a bare name), and its last component in `name`.
std::string FolderOf(const std::string& APath, std::string* AName = nullptr) {
  std::string n = APath;
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  const size_t slash = n.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : n.substr(0, slash);
  if (slash != std::string::npos) n.erase(0, slash + 1);
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (AName) *AName = std::move(n);
  return folder;
}

// The same file: the descriptor's and the name's device and inode agree.
bool NamesFile(int AFd, const std::string& APath) {
  struct stat held{}, named{};
  return ::fstat(AFd, &held) == 0 && ::lstat(APath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int LockExclusiveNow(int AFd) {
  int rc;
  do {
    rc = ::flock(AFd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// A fresh hidden name beside `path`: "<folder>/.<name>.<random><counter>.tmp".
std::string TempNameBeside(const std::string& APath) {
  static std::atomic<uint32_t> counter{0};
  uint64_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
    random = static_cast<uint64_t>(::getpid()) << 32 ^
             static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%016llx%04x%s", static_cast<unsigned long long>(random),
                static_cast<unsigned>(counter.fetch_add(1) & 0xFFFF), kTempSuffix);
  std::string name;
  const std::string folder = FolderOf(APath, &name);
  return folder + "." + name + suffix;
}

// The temporary files being written, kept where a signal handler can read them without taking a
// lock: a slot is claimed (1), filled, then published (2); cleared in the reverse order.
struct TLiveSlot {
  std::atomic<int> State{0};
  char Path[PATH_MAX];
};
constexpr int kLiveSlots = 16;
TLiveSlot gLive[kLiveSlots];

// The signals that end a process by default (Ctrl+C, kill, a closed terminal) and the handler each
// had before ours, which is put back when this code is unloaded.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
bool gHandled[std::size(kEndingSignals)] = {};

// A signal that ends the process: the temporary files it is writing go first (they would lie in
// their folders until the next write there), then the signal ends it as it would have.
void OnEndingSignal(int ASignal) {
  for (TLiveSlot& slot : gLive)
    if (slot.State.load(std::memory_order_acquire) == 2) ::unlink(slot.Path);
  ::signal(ASignal, SIG_DFL);
  ::raise(ASignal);  // delivered as the handler returns
}

// Takes over only the signals left at their default action: one the host ignores or handles does
// not end the process here, and a writer may go on.
struct TEndingSignals {
  TEndingSignals() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction former{};
      if (::sigaction(kEndingSignals[i], nullptr, &former) != 0 || (former.sa_flags & SA_SIGINFO) != 0 ||
          former.sa_handler != SIG_DFL)
        continue;
      struct sigaction action{};
      action.sa_handler = &OnEndingSignal;
      sigemptyset(&action.sa_mask);
      gHandled[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
  }
  // This code may be unloaded while the process goes on: a handler still ours is put back.
  ~TEndingSignals() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction current{};
      if (gHandled[i] && ::sigaction(kEndingSignals[i], nullptr, &current) == 0 &&
          (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == &OnEndingSignal)
        ::signal(kEndingSignals[i], SIG_DFL);
    }
  }
};

}  // namespace

int EnlistTemporaryFile(const std::string& APath) {
  static std::once_flag once;
  std::call_once(once, [] { static TEndingSignals handlers; });
  if (APath.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kLiveSlots; ++i) {
    int expected = 0;
    if (!gLive[i].State.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
    std::memcpy(gLive[i].Path, APath.c_str(), APath.size() + 1);
    gLive[i].State.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void DischargeTemporaryFile(int& ASlot) {
  if (ASlot < 0) return;
  gLive[ASlot].State.store(0, std::memory_order_release);
  ASlot = -1;
}

TReplacingFile::~TReplacingFile() {
  Close(false);
  // Removed while still locked, so no clean-up can take it for a left-over meanwhile.
  if (!FInstalled && !FTempName.empty()) ::unlink(FTempName.c_str());
  DischargeTemporaryFile(FSlot);
  Unlock();
}

void TReplacingFile::Unlock() {
  if (FLock >= 0) ::close(FLock);
  FLock = -1;
}

bool TReplacingFile::IsTempName(const std::string& Name) {
  // "." + at least one unit of the target's name + "." + the digits + ".tmp"
  const size_t suffix = sizeof kTempSuffix - 1;
  if (Name.size() < 3 + kTempDigits + suffix || Name[0] != '.') return false;
  if (Name.compare(Name.size() - suffix, suffix, kTempSuffix) != 0) return false;
  const size_t digits = Name.size() - suffix - kTempDigits;
  if (Name[digits - 1] != '.') return false;
  for (size_t i = digits; i < digits + kTempDigits; ++i) {
    const char c = Name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

int TReplacingFile::RemoveStaleFiles(const std::string& Folder) {
  const std::string folder = Folder.empty() ? std::string("./") : Folder.back() == '/' ? Folder : Folder + "/";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir))
    if (IsTempName(entry->d_name)) stale.emplace_back(entry->d_name);
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : stale) {
    bool gone = false;
    if (RemoveFileIfUnlocked(folder + name, gone) == 0 && gone) ++removed;
  }
  return removed;
}

int TReplacingFile::Create(const std::string& Target, unsigned Mode) {
  FTarget = FollowLinks(Target);
  // Still a link after as many as the system follows: links that lead round in a loop, which name
  // no file to replace (the system's own open refuses them alike).
  struct stat end{};
  if (::lstat(FTarget.c_str(), &end) == 0 && S_ISLNK(end.st_mode)) return ELOOP;
  RemoveStaleFiles(FolderOf(FTarget));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempNameBeside(FTarget);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(Mode));
    if (fd < 0) {
      if (errno != EEXIST) return errno;
      continue;
    }
    // Another writer's clean-up may find the file before it is locked and remove it: then the name
    // no longer names the locked file, and another name is taken.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int err = lock < 0 ? errno : LockExclusiveNow(lock);
    if (err == 0 && NamesFile(lock, name)) {
      FHandle = fd;
      FLock = lock;
      FTempName = std::move(name);
      FSlot = EnlistTemporaryFile(FTempName);
      return 0;
    }
    if (lock >= 0) ::close(lock);
    ::close(fd);
    if (err != 0 && err != EWOULDBLOCK) {
      ::unlink(name.c_str());
      return err;
    }
  }
  return EEXIST;
}

int TReplacingFile::Close(bool Sync) {
  if (FHandle < 0) return 0;
  int err = 0;
  if (Sync && ::fsync(FHandle) != 0) err = errno;
  // Never retried: Linux has closed the descriptor even when close reports EINTR.
  if (::close(FHandle) != 0 && err == 0) err = errno;
  FHandle = -1;
  return err;
}

int TReplacingFile::Install(bool Replace) {
  if (FTempName.empty()) return EBADF;
  int err = Close(false);
  if (err == 0)
    err = Replace ? (::rename(FTempName.c_str(), FTarget.c_str()) == 0 ? 0 : errno)
                  : RenameNoReplace(FTempName, FTarget);
  DischargeTemporaryFile(FSlot);
  if (err == 0) {
    FInstalled = true;
    Unlock();
    return 0;
  }
  ::unlink(FTempName.c_str());
  FTempName.clear();
  Unlock();
  return err;
}

int RemoveFileIfUnlocked(const std::string& APath, bool& ARemoved) {
  ARemoved = false;
  const int fd = ::open(APath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? 0 : errno;  // a link: not a file of ours
  int err = 0;
  struct stat held{};
  if (::fstat(fd, &held) != 0) {
    err = errno;
  } else if (S_ISREG(held.st_mode)) {
    err = LockExclusiveNow(fd);
    if (err == EWOULDBLOCK) {
      err = 0;  // held by a live writer
    } else if (err == 0 && NamesFile(fd, APath)) {
      if (::unlink(APath.c_str()) == 0) ARemoved = true;
      else err = errno;
    }
  }
  ::close(fd);
  return err;
}

std::string FollowLinks(const std::string& APath) {
  std::string path = APath;
  std::vector<char> buffer(4096);
  for (int link = 0; link < 40; ++link) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<size_t>(n) >= buffer.size()) break;  // no link (or none readable)
    std::string target(buffer.data(), static_cast<size_t>(n));
    if (target.empty()) break;
    path = target.front() == '/' ? target : FolderOf(path) + target;
  }
  return path;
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
