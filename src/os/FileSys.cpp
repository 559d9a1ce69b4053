// Files and folders.
#include "os/FileSys.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>

#include "base/Exceptions.h"
#include "base/IcuLibrary.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "os/Clock.h"
#include "os/MappedFile.h"
#include "os/OsError.h"
#include "os/system/SysFile.h"
#include "os/system/SysReplacingFile.h"

namespace os {
namespace {

// The system's form of a path; False for a path that names no file.
bool Native(const vcl::String& APath, std::string& AOut) {
  if (APath.empty() || APath.find(u'\0') != vcl::String::npos) return false;
  AOut = vcl::StringToSystemName(APath);
  return true;
}

// The system's form of a path for an operation; raises for a path that names no file.
std::string NativeOrRaise(const vcl::String& APath) {
  std::string out;
  if (!Native(APath, out)) RaiseOsError(APath.empty() ? ENOENT : EINVAL);
  return out;
}

class Fd {
 public:
  explicit Fd(int AFd = -1) : FFd(AFd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& AOther) noexcept : FFd(AOther.Release()) {}
  int Get() const { return FFd; }
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }
  int Close() {
    int rc = 0;
    if (FFd >= 0) rc = ::close(FFd);
    FFd = -1;
    return rc;
  }

 private:
  int FFd;
};

std::string BaseName(const std::string& APath) {
  std::string p = APath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

uint32_t Attributes(const std::string& AName, const struct stat& ASt, bool ADanglingLink) {
  uint32_t attr = 0;
  if (ADanglingLink) attr |= FileSys::faSymLink;
  if (S_ISDIR(ASt.st_mode)) attr |= FileSys::faDirectory;
  if ((ASt.st_mode & S_IWUSR) == 0) attr |= FileSys::faReadOnly;
  if (!AName.empty() && AName[0] == '.' && AName != "." && AName != "..") attr |= FileSys::faHidden;
  return attr;
}

// Facts of `path` (links followed; a dangling link reports itself).
bool Facts(const std::string& APath, const std::string& AName, FileInfo& AInfo) {
  AInfo = FileInfo();
  struct stat st{};
  bool dangling = false;
  if (::stat(APath.c_str(), &st) != 0) {
    if (::lstat(APath.c_str(), &st) != 0) return false;
    dangling = true;
  }
  AInfo.Name = vcl::SystemNameToString(AName);
  AInfo.Attr = Attributes(AName, st, dangling);
  AInfo.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  AInfo.TimeUTC = Clock::UnixToDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
  AInfo.Time = Clock::UnixToLocalDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
  return true;
}

void WriteAll(int AFd, const char* AData, size_t ASize) {
  while (ASize > 0) {
    const ssize_t n = ::write(AFd, AData, ASize);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOsError();
    }
    AData += n;
    ASize -= static_cast<size_t>(n);
  }
}

// A pipe, socket or device is no file to read whole, copy or replace.
[[noreturn]] void RaiseNotRegular() { throw vcl::EOSError(u"Not a regular file", EINVAL); }

// Opens a file for reading and tells its facts; raises for a folder. With `regularOnly` anything
// else that is no regular file is refused too, without waiting for a pipe's writer (the flag
// changes nothing for a regular file).
Fd OpenForReading(const std::string& APath, struct stat& ASt, bool ARegularOnly = false) {
  Fd in(::open(APath.c_str(), O_RDONLY | O_CLOEXEC | (ARegularOnly ? O_NONBLOCK | O_NOCTTY : 0)));
  if (in.Get() < 0) RaiseLastOsError();
  if (::fstat(in.Get(), &ASt) != 0) RaiseLastOsError();
  if (S_ISDIR(ASt.st_mode)) RaiseOsError(EISDIR);
  if (ARegularOnly && !S_ISREG(ASt.st_mode)) RaiseNotRegular();
  return in;
}

// Facts of what a replacing write would replace (links followed): False when nothing is there.
// A pipe, socket or device is refused, to be left in place; a folder is refused with EISDIR.
bool ReplaceableTarget(const std::string& ATarget, struct stat& ASt) {
  if (::stat(ATarget.c_str(), &ASt) != 0) return false;
  if (S_ISDIR(ASt.st_mode)) RaiseOsError(EISDIR);
  if (!S_ISREG(ASt.st_mode)) RaiseNotRegular();
  return true;
}

// Reads `fd` to its end, handing each chunk to `sink(data, size)`.
template <class Sink>
void ReadToEnd(int AFd, Sink&& ASink) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(AFd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOsError();
    }
    if (n == 0) break;
    ASink(buffer, static_cast<size_t>(n));
  }
}

void CopyFileNative(const std::string& ASource, const std::string& ATarget, bool AOverwrite) {
  struct stat st{};
  const Fd in = OpenForReading(ASource, st, true);
  if (!AOverwrite) {
    struct stat existing{};
    if (::lstat(ATarget.c_str(), &existing) == 0) RaiseOsError(EEXIST);
  }
  struct stat replaced{};
  (void)ReplaceableTarget(ATarget, replaced);
  os::sys::TReplacingFile out;
  if (const int err = out.Create(ATarget, 0600)) RaiseOsError(err);
  ReadToEnd(in.Get(), [&](const char* AData, size_t ASize) { WriteAll(out.Handle(), AData, ASize); });
  if (::fchmod(out.Handle(), st.st_mode & 07777) != 0) RaiseLastOsError();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.Handle(), times);
  if (const int err = out.Close(false)) RaiseOsError(err);
  if (const int err = out.Install(AOverwrite)) RaiseOsError(err);
}

// Removes what `dirFd` holds; the first errno value met, 0 when all went.
int RemoveContents(int ADirFd, bool AIgnoreErrors) {
  DIR* dir = ::fdopendir(ADirFd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(ADirFd);
    return err;
  }
  int first = 0;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    struct stat st{};
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      if (first == 0) first = errno;
      if (!AIgnoreErrors) break;
      continue;
    }
    int err = 0;
    if (S_ISDIR(st.st_mode)) {
      const int child = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0)
        err = errno;
      else
        err = RemoveContents(child, AIgnoreErrors);
      if ((err == 0 || AIgnoreErrors) && ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0 && err == 0)
        err = errno;
    } else if (::unlinkat(::dirfd(dir), name.c_str(), 0) != 0) {
      err = errno;
    }
    if (err != 0 && err != ENOENT) {
      if (first == 0) first = err;
      if (!AIgnoreErrors) break;
    }
  }
  ::closedir(dir);
  return first;
}

int RemoveTree(const std::string& APath, bool AKeepFolder, bool AIgnoreErrors) {
  // Without its trailing delimiters and "." entries: "link/" and "link/." name the folder behind a
  // link, and the link would be followed into a tree that is not this one.
  std::string path = APath;
  for (;;) {
    if (path.size() > 1 && path.back() == '/')
      path.pop_back();
    else if (path.size() > 2 && path.compare(path.size() - 2, 2, "/.") == 0)
      path.resize(path.size() - 2);
    else
      break;
  }
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (AKeepFolder) return ENOTDIR;
    if (S_ISLNK(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
    return ENOTDIR;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = RemoveContents(fd, AIgnoreErrors);
  if (!AKeepFolder && (err == 0 || AIgnoreErrors) && ::rmdir(path.c_str()) != 0 && err == 0) err = errno;
  return err;
}

char16_t Fold(char16_t AC) {
  if (AC < 0x80) return (AC >= u'A' && AC <= u'Z') ? static_cast<char16_t>(AC + 32) : AC;
  if (AC >= 0xD800 && AC <= 0xDFFF) return AC;
  const UChar32 folded = vcl::Icu().u_foldCase(AC, U_FOLD_CASE_DEFAULT);
  return folded <= 0xFFFF ? static_cast<char16_t>(folded) : AC;
}

// Matches one character at mask[p]; sets `len` to the mask characters used.
bool MatchOne(const vcl::String& AMask, size_t AP, char16_t AC, bool ASets, size_t& ALen) {
  const char16_t m = AMask[AP];
  if (m == u'?') {
    ALen = 1;
    return true;
  }
  if (ASets && m == u'[') {
    const size_t close = AMask.find(u']', AP + 2);  // "[]...]" takes "]" as a member
    if (close != vcl::String::npos) {
      size_t i = AP + 1;
      const bool negate = AMask[i] == u'!';
      if (negate) ++i;
      bool hit = false;
      const char16_t fc = Fold(AC);
      while (i < close) {
        char16_t lo = Fold(AMask[i]);
        char16_t hi = lo;
        if (i + 2 < close && AMask[i + 1] == u'-') {
          hi = Fold(AMask[i + 2]);
          i += 3;
        } else {
          ++i;
        }
        if (lo > hi) std::swap(lo, hi);
        if (fc >= lo && fc <= hi) hit = true;
      }
      ALen = close - AP + 1;
      return hit != negate;
    }
  }
  ALen = 1;
  return Fold(m) == Fold(AC);
}

bool Match(const vcl::String& AName, const vcl::String& AMask, bool ASets) {
  size_t s = 0, p = 0;
  size_t starP = vcl::String::npos, starS = 0;
  while (s < AName.size()) {
    size_t len = 0;
    if (p < AMask.size() && AMask[p] == u'*') {
      starP = ++p;
      starS = s;
      continue;
    }
    if (p < AMask.size() && MatchOne(AMask, p, AName[s], ASets, len)) {
      p += len;
      ++s;
      continue;
    }
    if (starP == vcl::String::npos) return false;
    p = starP;
    s = ++starS;
  }
  while (p < AMask.size() && AMask[p] == u'*') ++p;
  return p == AMask.size();
}

}  // namespace

bool FileSys::FileExists(const vcl::String& APath) {
  std::string n;
  struct stat st{};
  return Native(APath, n) && ::stat(n.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileSys::DirectoryExists(const vcl::String& APath) {
  std::string n;
  struct stat st{};
  return Native(APath, n) && ::stat(n.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSys::FileSize(const vcl::String& APath) {
  std::string n;
  struct stat st{};
  if (!Native(APath, n) || ::stat(n.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileSys::GetFileInfo(const vcl::String& APath, FileInfo& AInfo) {
  std::string n;
  if (!Native(APath, n)) {
    AInfo = FileInfo();
    return false;
  }
  return Facts(n, BaseName(n), AInfo);
}

bool FileSys::GetFileId(const vcl::String& APath, FileId& AId) {
  AId = FileId();
  std::string n;
  sys::FileStat st;
  if (!Native(APath, n) || sys::StatPath(n.c_str(), st) != 0) return false;
  AId = {st.Device, st.Inode};
  return true;
}

uint32_t FileSys::GetAttributes(const vcl::String& APath) {
  FileInfo info;
  return GetFileInfo(APath, info) ? info.Attr : faInvalid;
}

void FileSys::SetReadOnly(const vcl::String& APath, bool AReadOnly) {
  const std::string n = NativeOrRaise(APath);
  struct stat st{};
  if (::stat(n.c_str(), &st) != 0) RaiseLastOsError();
  const mode_t mode = AReadOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                               : (st.st_mode | S_IWUSR);
  if (::chmod(n.c_str(), mode & 07777) != 0) RaiseLastOsError();
}

void FileSys::CreateDir(const vcl::String& APath) {
  if (::mkdir(NativeOrRaise(APath).c_str(), 0777) != 0) RaiseLastOsError();
}

void FileSys::ForceDirectories(const vcl::String& APath) {
  std::string n = NativeOrRaise(APath);
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  struct stat st{};
  if (::stat(n.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) RaiseOsError(ENOTDIR);
    return;
  }
  size_t pos = n[0] == '/' ? 1 : 0;
  for (;;) {
    const size_t slash = n.find('/', pos);
    const std::string part = n.substr(0, slash);
    if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0777) != 0) {
      const int err = errno;
      if (err != EEXIST) RaiseOsError(err);
      if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) RaiseOsError(ENOTDIR);
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
}

void FileSys::DeleteFile(const vcl::String& APath) {
  if (::unlink(NativeOrRaise(APath).c_str()) != 0) RaiseLastOsError();
}

bool FileSys::DeleteFileIfUnlocked(const vcl::String& APath) {
  bool removed = false;
  if (const int err = sys::RemoveFileIfUnlocked(NativeOrRaise(APath), removed)) RaiseOsError(err);
  return removed;
}

void FileSys::RemoveDir(const vcl::String& APath) {
  if (::rmdir(NativeOrRaise(APath).c_str()) != 0) RaiseLastOsError();
}

void FileSys::RemoveDirRecursive(const vcl::String& APath, bool AIgnoreErrors) {
  std::string n;
  if (!Native(APath, n)) {
    if (!AIgnoreErrors) RaiseOsError(APath.empty() ? ENOENT : EINVAL);
    return;
  }
  const int err = RemoveTree(n, false, AIgnoreErrors);
  if (err != 0 && !AIgnoreErrors) RaiseOsError(err);
}

void FileSys::EmptyDir(const vcl::String& APath, bool AIgnoreErrors) {
  std::string n;
  if (!Native(APath, n)) {
    if (!AIgnoreErrors) RaiseOsError(APath.empty() ? ENOENT : EINVAL);
    return;
  }
  const int err = RemoveTree(n, true, AIgnoreErrors);
  if (err != 0 && !AIgnoreErrors) RaiseOsError(err);
}

void FileSys::RenameFile(const vcl::String& AOldName, const vcl::String& ANewName, bool AReplace) {
  const std::string from = NativeOrRaise(AOldName);
  const std::string to = NativeOrRaise(ANewName);
  const int err = AReplace ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno) : os::sys::RenameNoReplace(from, to);
  if (err == 0) return;
  struct stat st{};
  if (err == EXDEV && ::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    CopyFileNative(from, to, AReplace);
    if (::unlink(from.c_str()) != 0) RaiseLastOsError();
    return;
  }
  RaiseOsError(err);
}

void FileSys::SyncDirectory(const vcl::String& APath) {
  Fd dir(::open(NativeOrRaise(APath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) RaiseLastOsError();
  int rc;
  do {
    rc = ::fsync(dir.Get());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno != EINVAL && errno != EROFS) RaiseLastOsError();
}

void FileSys::CopyFile(const vcl::String& ASource, const vcl::String& ATarget, bool AOverwrite) {
  CopyFileNative(NativeOrRaise(ASource), NativeOrRaise(ATarget), AOverwrite);
}

bool FileSys::CreateNewFile(const vcl::String& APath) {
  const int fd = ::open(NativeOrRaise(APath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    RaiseLastOsError();
  }
  ::close(fd);
  return true;
}

TExclusiveFileLock::TExclusiveFileLock(const vcl::String& APath, bool ARemoveWhenDone)
    : FPath(NativeOrRaise(APath)), FRemoveWhenDone(ARemoveWhenDone) {
  for (;;) {
    int fd = -1;
    if (const int err = sys::OpenFile(FPath.c_str(), sys::ofReadWrite | sys::ofCreate, 0666, fd)) RaiseOsError(err);
    Fd lock(fd);
    if (const int err = sys::LockFile(lock.Get(), sys::TFileLock::Exclusive)) RaiseOsError(err);
    // The holder before may have deleted the file (or another made a new one) while this waited:
    // the lock counts only on the file the path names.
    sys::FileStat held, named;
    if (const int err = sys::StatFile(lock.Get(), held)) RaiseOsError(err);
    if (sys::StatPath(FPath.c_str(), named) == 0 && named.Device == held.Device && named.Inode == held.Inode) {
      FFd = lock.Release();
      return;
    }
  }
}

TExclusiveFileLock::~TExclusiveFileLock() {
  if (FRemoveWhenDone) sys::DeleteFile(FPath.c_str());  // while held: no other holder sees it go
  sys::CloseFile(FFd);  // closing releases the lock
}

std::string FileSys::ReadFile(const vcl::String& APath) {
  struct stat st{};
  const Fd in = OpenForReading(NativeOrRaise(APath), st);
  std::string bytes;
  ReadToEnd(in.Get(), [&](const char* AData, size_t ASize) { bytes.append(AData, ASize); });
  return bytes;
}

namespace {

// The file `path` opened for reading when it is a regular file (ReadRegularFile's rules).
Fd OpenRegularFile(const vcl::String& APath) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer; the flag changes nothing for a
  // regular file, and the kind is checked on the open file itself, so a swap after a look cannot
  // slip a FIFO or a device in.
  Fd in(::open(NativeOrRaise(APath).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // A socket (or a device without its device) is refused by the open itself: no file either.
  if (in.Get() < 0 && errno == ENXIO) RaiseNotRegular();
  if (in.Get() < 0) RaiseLastOsError();
  struct stat st{};
  if (::fstat(in.Get(), &st) != 0) RaiseLastOsError();
  if (!S_ISREG(st.st_mode)) RaiseNotRegular();
  return in;
}

}  // namespace

std::string FileSys::ReadRegularFile(const vcl::String& APath) {
  const Fd in = OpenRegularFile(APath);
  struct stat st{};
  std::string bytes;
  if (::fstat(in.Get(), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  ReadToEnd(in.Get(), [&](const char* AData, size_t ASize) { bytes.append(AData, ASize); });
  return bytes;
}

void FileSys::CheckRegularFile(const vcl::String& APath) { (void)OpenRegularFile(APath); }

namespace {

// The live mappings of TMappedFile, read by the handler of the system's bus error (which it raises
// for a byte read beyond the end of a file cut shorter): a slot is taken (Used), filled, then
// published by its Start; it is unpublished before its mapping goes.
struct TMappingSlot {
  std::atomic<bool> Used{false};
  std::atomic<uintptr_t> Start{0};
  std::atomic<size_t> Size{0};
  std::atomic<bool> Cut{false};
};
constexpr int kMappingSlots = 16;
TMappingSlot gMappings[kMappingSlots];
struct sigaction gFormerBusAction{};
uintptr_t gPageSize = 4096;

// A bus error at a byte of a live mapping: the pages from that one to the end of the mapping are
// replaced with zero pages and the mapping is marked cut; the read then goes on. Any other goes
// where it went before this handler came.
void OnBusError(int ASignal, siginfo_t* AInfo, void* AContext) {
  const auto address = reinterpret_cast<uintptr_t>(AInfo->si_addr);
  for (TMappingSlot& slot : gMappings) {
    const uintptr_t start = slot.Start.load(std::memory_order_acquire);
    const size_t size = slot.Size.load(std::memory_order_relaxed);
    if (start == 0 || address < start || address - start >= size) continue;
    const uintptr_t from = address & ~(gPageSize - 1);
    const uintptr_t end = (start + size + gPageSize - 1) & ~(gPageSize - 1);
    if (::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
               -1, 0) == MAP_FAILED)
      break;
    slot.Cut.store(true, std::memory_order_relaxed);
    return;
  }
  if ((gFormerBusAction.sa_flags & SA_SIGINFO) != 0 && gFormerBusAction.sa_sigaction != nullptr) {
    gFormerBusAction.sa_sigaction(ASignal, AInfo, AContext);
    return;
  }
  if ((gFormerBusAction.sa_flags & SA_SIGINFO) == 0 && gFormerBusAction.sa_handler != SIG_DFL &&
      gFormerBusAction.sa_handler != SIG_IGN) {
    gFormerBusAction.sa_handler(ASignal);
    return;
  }
  // The read faults again on return and ends the process as the system would have it.
  ::signal(ASignal, SIG_DFL);
}

void InstallBusErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const long page = ::sysconf(_SC_PAGESIZE); page > 0) gPageSize = static_cast<uintptr_t>(page);
    struct sigaction action{};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &gFormerBusAction) != 0) RaiseLastOsError();
  });
}

}  // namespace

TMappedFile::TMappedFile(const vcl::String& APath) {
  const Fd in = OpenRegularFile(APath);
  struct stat st{};
  if (::fstat(in.Get(), &st) != 0) RaiseLastOsError();
  if (st.st_size <= 0) return;
  if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<size_t>::max()) RaiseOsError(EFBIG);
  InstallBusErrorHandler();
  const auto size = static_cast<size_t>(st.st_size);
  int slot = 0;
  for (bool expected = false; slot < kMappingSlots; ++slot, expected = false)
    if (gMappings[slot].Used.compare_exchange_strong(expected, true)) break;
  if (slot == kMappingSlots) RaiseOsError(EMFILE);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in.Get(), 0);
  if (data == MAP_FAILED) {
    const int err = errno;
    gMappings[slot].Used.store(false);
    RaiseOsError(err);
  }
  TMappingSlot& entry = gMappings[slot];
  entry.Size.store(size, std::memory_order_relaxed);
  entry.Cut.store(false, std::memory_order_relaxed);
  entry.Start.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
  FData = static_cast<const uint8_t*>(data);
  FSize = size;
  FSlot = slot;
}

TMappedFile::~TMappedFile() {
  if (FSlot < 0) return;
  gMappings[FSlot].Start.store(0, std::memory_order_release);
  ::munmap(const_cast<uint8_t*>(FData), FSize);
  gMappings[FSlot].Used.store(false, std::memory_order_release);
}

bool TMappedFile::Cut() const noexcept {
  return FSlot >= 0 && gMappings[FSlot].Cut.load(std::memory_order_relaxed);
}

void FileSys::ReadRegularFilePieces(const vcl::String& APath, const std::function<void(std::string_view)>& AConsume) {
  const Fd in = OpenRegularFile(APath);
  ReadToEnd(in.Get(), [&](const char* AData, size_t ASize) { AConsume(std::string_view(AData, ASize)); });
}

namespace {

// Replaces the content of `target` with what `write` puts into the open temporary file beside it
// (WriteFileAtomic's rules).
template <class Write>
void ReplaceFileContent(const vcl::String& APath, Write&& AWrite) {
  const std::string target = NativeOrRaise(APath);
  struct stat existing{};
  const bool exists = ReplaceableTarget(target, existing);
  os::sys::TReplacingFile out;
  if (const int err = out.Create(target, 0666)) RaiseOsError(err);
  AWrite(out.Handle());
  if (exists && ::fchmod(out.Handle(), existing.st_mode & 07777) != 0) RaiseLastOsError();
  if (const int err = out.Close(true)) RaiseOsError(err);
  if (const int err = out.Install(true)) RaiseOsError(err);
}

}  // namespace

void FileSys::WriteFileAtomic(const vcl::String& APath, std::string_view ABytes) {
  ReplaceFileContent(APath, [&](int AFd) { WriteAll(AFd, ABytes.data(), ABytes.size()); });
}

void FileSys::WriteFileAtomicInPlace(const vcl::String& APath, size_t ASize, const std::function<void(char*)>& fill) {
  if (ASize > static_cast<size_t>(std::numeric_limits<off_t>::max())) RaiseOsError(EFBIG);
  ReplaceFileContent(APath, [&](int AFd) {
    if (ASize == 0) return;
    // The file's blocks are taken first, so that a full disk fails here instead of as a fault
    // while the mapping is written; a file system that cannot take them ahead is written through
    // a buffer.
    const int taken = ::fallocate(AFd, 0, 0, static_cast<off_t>(ASize)) == 0 ? 0 : errno;
    if (taken == 0) {
      void* const data = ::mmap(nullptr, ASize, PROT_READ | PROT_WRITE, MAP_SHARED, AFd, 0);
      if (data == MAP_FAILED) RaiseLastOsError();
      vcl::TScopeExit unmap([&] { ::munmap(data, ASize); });
      fill(static_cast<char*>(data));
    } else if (taken == EOPNOTSUPP || taken == ENOSYS) {
      const std::unique_ptr<char[]> buffer(new char[ASize]);
      fill(buffer.get());
      WriteAll(AFd, buffer.get(), ASize);
    } else {
      RaiseOsError(taken);
    }
  });
}

void FileSys::WriteFileAtomicPieces(const vcl::String& APath,
                                    const std::function<void(const std::function<void(std::string_view)>&)>& AProduce) {
  // The bytes written start on their way to the device a step at a time while the rest is made, so
  // that the flush at the end waits for little more than the last step. The device's blocks are
  // taken ahead of the writes, a quarter of what is written so far at a time (4 to 64 MiB), so that
  // a write only fills blocks that are the file's already; those left over beyond the end are given
  // back when the size is set at the end.
  constexpr int64_t kWriteBackStep = 1024 * 1024;
  constexpr int64_t kLeastReserve = 4 * 1024 * 1024, kMostReserve = 64 * 1024 * 1024;
  ReplaceFileContent(APath, [&](int AFd) {
    int64_t written = 0, writingBack = 0, reserved = 0;
    AProduce([&](std::string_view APiece) {
      const int64_t end = written + static_cast<int64_t>(APiece.size());
      if (end > reserved) {
        const int64_t more = std::max(std::clamp(written / 4, kLeastReserve, kMostReserve), end - reserved);
        sys::ReserveFileBlocks(AFd, reserved, more);
        reserved += more;
      }
      WriteAll(AFd, APiece.data(), APiece.size());
      written = end;
      if (written - writingBack >= kWriteBackStep) {
        sys::StartWriteBack(AFd, writingBack, written - writingBack);
        writingBack = written;
      }
    });
    if (reserved > written)
      if (const int err = sys::TruncateFile(AFd, written)) RaiseOsError(err);
  });
}

std::vector<FileInfo> FileSys::FindFiles(const vcl::String& AFolder, const vcl::String& AMask) {
  std::vector<FileInfo> found;
  std::string dirName;
  if (!Native(AFolder, dirName)) return found;
  const bool all = AMask == u"*" || AMask == u"*.*";
  DIR* dir = ::opendir(dirName.c_str());
  if (dir == nullptr) return found;
  if (dirName.back() != '/') dirName += '/';
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const vcl::String text = vcl::SystemNameToString(name);
    if (!all && !Match(text, AMask, false)) continue;
    FileInfo info;
    if (Facts(dirName + name, name, info)) found.push_back(std::move(info));
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const FileInfo& AA, const FileInfo& AB) { return AA.Name < AB.Name; });
  return found;
}

bool FileSys::MatchesMask(const vcl::String& AName, const vcl::String& AMask) { return Match(AName, AMask, true); }

}  // namespace os
