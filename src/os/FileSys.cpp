// Files and folders.
#include "os/FileSys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "base/Exceptions.h"
#include "base/IcuLibrary.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "os/Clock.h"
#include "os/OsError.h"
#include "os/system/SysReplacingFile.h"

namespace os {
namespace {

// The system's form of a path; False for a path that names no file.
bool Native(const vcl::String& path, std::string& out) {
  if (path.empty() || path.find(u'\0') != vcl::String::npos) return false;
  out = vcl::StringToUtf8(path);
  return true;
}

// The system's form of a path for an operation; raises for a path that names no file.
std::string NativeOrRaise(const vcl::String& path) {
  std::string out;
  if (!Native(path, out)) RaiseOsError(path.empty() ? ENOENT : EINVAL);
  return out;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : FFd(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : FFd(other.Release()) {}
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

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

uint32_t Attributes(const std::string& name, const struct stat& st, bool danglingLink) {
  uint32_t attr = 0;
  if (danglingLink) attr |= FileSys::faSymLink;
  if (S_ISDIR(st.st_mode)) attr |= FileSys::faDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attr |= FileSys::faReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= FileSys::faHidden;
  return attr;
}

// Facts of `path` (links followed; a dangling link reports itself).
bool Facts(const std::string& path, const std::string& name, FileInfo& info) {
  info = FileInfo();
  struct stat st{};
  bool dangling = false;
  if (::stat(path.c_str(), &st) != 0) {
    if (::lstat(path.c_str(), &st) != 0) return false;
    dangling = true;
  }
  info.Name = vcl::Utf8ToString(name);
  info.Attr = Attributes(name, st, dangling);
  info.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  info.TimeUTC = Clock::UnixToDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
  info.Time = Clock::UnixToLocalDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
  return true;
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOsError();
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Opens a file for reading and tells its facts; raises for a folder.
Fd OpenForReading(const std::string& path, struct stat& st) {
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) RaiseLastOsError();
  if (::fstat(in.Get(), &st) != 0) RaiseLastOsError();
  if (S_ISDIR(st.st_mode)) RaiseOsError(EISDIR);
  return in;
}

// Reads `fd` to its end, handing each chunk to `sink(data, size)`.
template <class Sink>
void ReadToEnd(int fd, Sink&& sink) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOsError();
    }
    if (n == 0) break;
    sink(buffer, static_cast<size_t>(n));
  }
}

void CopyFileNative(const std::string& source, const std::string& target, bool overwrite) {
  struct stat st{};
  const Fd in = OpenForReading(source, st);
  if (!overwrite) {
    struct stat existing{};
    if (::lstat(target.c_str(), &existing) == 0) RaiseOsError(EEXIST);
  }
  os::sys::TReplacingFile out;
  if (const int err = out.Create(target, 0600)) RaiseOsError(err);
  ReadToEnd(in.Get(), [&](const char* data, size_t size) { WriteAll(out.Handle(), data, size); });
  if (::fchmod(out.Handle(), st.st_mode & 07777) != 0) RaiseLastOsError();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.Handle(), times);
  if (const int err = out.Close(false)) RaiseOsError(err);
  if (const int err = out.Install(overwrite)) RaiseOsError(err);
}

// Removes what `dirFd` holds; the first errno value met, 0 when all went.
int RemoveContents(int dirFd, bool ignoreErrors) {
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(dirFd);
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
      if (!ignoreErrors) break;
      continue;
    }
    int err = 0;
    if (S_ISDIR(st.st_mode)) {
      const int child = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0)
        err = errno;
      else
        err = RemoveContents(child, ignoreErrors);
      if ((err == 0 || ignoreErrors) && ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0 && err == 0)
        err = errno;
    } else if (::unlinkat(::dirfd(dir), name.c_str(), 0) != 0) {
      err = errno;
    }
    if (err != 0 && err != ENOENT) {
      if (first == 0) first = err;
      if (!ignoreErrors) break;
    }
  }
  ::closedir(dir);
  return first;
}

int RemoveTree(const std::string& path, bool keepFolder, bool ignoreErrors) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (keepFolder) return ENOTDIR;
    if (S_ISLNK(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
    return ENOTDIR;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = RemoveContents(fd, ignoreErrors);
  if (!keepFolder && (err == 0 || ignoreErrors) && ::rmdir(path.c_str()) != 0 && err == 0) err = errno;
  return err;
}

char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const UChar32 folded = vcl::Icu().u_foldCase(c, U_FOLD_CASE_DEFAULT);
  return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
}

// Matches one character at mask[p]; sets `len` to the mask characters used.
bool MatchOne(const vcl::String& mask, size_t p, char16_t c, bool sets, size_t& len) {
  const char16_t m = mask[p];
  if (m == u'?') {
    len = 1;
    return true;
  }
  if (sets && m == u'[') {
    const size_t close = mask.find(u']', p + 2);  // "[]...]" takes "]" as a member
    if (close != vcl::String::npos) {
      size_t i = p + 1;
      const bool negate = mask[i] == u'!';
      if (negate) ++i;
      bool hit = false;
      const char16_t fc = Fold(c);
      while (i < close) {
        char16_t lo = Fold(mask[i]);
        char16_t hi = lo;
        if (i + 2 < close && mask[i + 1] == u'-') {
          hi = Fold(mask[i + 2]);
          i += 3;
        } else {
          ++i;
        }
        if (lo > hi) std::swap(lo, hi);
        if (fc >= lo && fc <= hi) hit = true;
      }
      len = close - p + 1;
      return hit != negate;
    }
  }
  len = 1;
  return Fold(m) == Fold(c);
}

bool Match(const vcl::String& name, const vcl::String& mask, bool sets) {
  size_t s = 0, p = 0;
  size_t starP = vcl::String::npos, starS = 0;
  while (s < name.size()) {
    size_t len = 0;
    if (p < mask.size() && mask[p] == u'*') {
      starP = ++p;
      starS = s;
      continue;
    }
    if (p < mask.size() && MatchOne(mask, p, name[s], sets, len)) {
      p += len;
      ++s;
      continue;
    }
    if (starP == vcl::String::npos) return false;
    p = starP;
    s = ++starS;
  }
  while (p < mask.size() && mask[p] == u'*') ++p;
  return p == mask.size();
}

}  // namespace

bool FileSys::FileExists(const vcl::String& path) {
  std::string n;
  struct stat st{};
  return Native(path, n) && ::stat(n.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileSys::DirectoryExists(const vcl::String& path) {
  std::string n;
  struct stat st{};
  return Native(path, n) && ::stat(n.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSys::FileSize(const vcl::String& path) {
  std::string n;
  struct stat st{};
  if (!Native(path, n) || ::stat(n.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileSys::GetFileInfo(const vcl::String& path, FileInfo& info) {
  std::string n;
  if (!Native(path, n)) {
    info = FileInfo();
    return false;
  }
  return Facts(n, BaseName(n), info);
}

uint32_t FileSys::GetAttributes(const vcl::String& path) {
  FileInfo info;
  return GetFileInfo(path, info) ? info.Attr : faInvalid;
}

void FileSys::SetReadOnly(const vcl::String& path, bool readOnly) {
  const std::string n = NativeOrRaise(path);
  struct stat st{};
  if (::stat(n.c_str(), &st) != 0) RaiseLastOsError();
  const mode_t mode = readOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                               : (st.st_mode | S_IWUSR);
  if (::chmod(n.c_str(), mode & 07777) != 0) RaiseLastOsError();
}

void FileSys::CreateDir(const vcl::String& path) {
  if (::mkdir(NativeOrRaise(path).c_str(), 0777) != 0) RaiseLastOsError();
}

void FileSys::ForceDirectories(const vcl::String& path) {
  std::string n = NativeOrRaise(path);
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

void FileSys::DeleteFile(const vcl::String& path) {
  if (::unlink(NativeOrRaise(path).c_str()) != 0) RaiseLastOsError();
}

bool FileSys::DeleteFileIfUnlocked(const vcl::String& path) {
  bool removed = false;
  if (const int err = sys::RemoveFileIfUnlocked(NativeOrRaise(path), removed)) RaiseOsError(err);
  return removed;
}

void FileSys::RemoveDir(const vcl::String& path) {
  if (::rmdir(NativeOrRaise(path).c_str()) != 0) RaiseLastOsError();
}

void FileSys::RemoveDirRecursive(const vcl::String& path, bool ignoreErrors) {
  std::string n;
  if (!Native(path, n)) {
    if (!ignoreErrors) RaiseOsError(path.empty() ? ENOENT : EINVAL);
    return;
  }
  const int err = RemoveTree(n, false, ignoreErrors);
  if (err != 0 && !ignoreErrors) RaiseOsError(err);
}

void FileSys::EmptyDir(const vcl::String& path, bool ignoreErrors) {
  std::string n;
  if (!Native(path, n)) {
    if (!ignoreErrors) RaiseOsError(path.empty() ? ENOENT : EINVAL);
    return;
  }
  const int err = RemoveTree(n, true, ignoreErrors);
  if (err != 0 && !ignoreErrors) RaiseOsError(err);
}

void FileSys::RenameFile(const vcl::String& oldName, const vcl::String& newName, bool replace) {
  const std::string from = NativeOrRaise(oldName);
  const std::string to = NativeOrRaise(newName);
  const int err = replace ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno) : os::sys::RenameNoReplace(from, to);
  if (err == 0) return;
  struct stat st{};
  if (err == EXDEV && ::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    CopyFileNative(from, to, replace);
    if (::unlink(from.c_str()) != 0) RaiseLastOsError();
    return;
  }
  RaiseOsError(err);
}

void FileSys::SyncDirectory(const vcl::String& path) {
  Fd dir(::open(NativeOrRaise(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) RaiseLastOsError();
  int rc;
  do {
    rc = ::fsync(dir.Get());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno != EINVAL && errno != EROFS) RaiseLastOsError();
}

void FileSys::CopyFile(const vcl::String& source, const vcl::String& target, bool overwrite) {
  CopyFileNative(NativeOrRaise(source), NativeOrRaise(target), overwrite);
}

bool FileSys::CreateNewFile(const vcl::String& path) {
  const int fd = ::open(NativeOrRaise(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    RaiseLastOsError();
  }
  ::close(fd);
  return true;
}

std::string FileSys::ReadFile(const vcl::String& path) {
  struct stat st{};
  const Fd in = OpenForReading(NativeOrRaise(path), st);
  std::string bytes;
  ReadToEnd(in.Get(), [&](const char* data, size_t size) { bytes.append(data, size); });
  return bytes;
}

namespace {

// The file `path` opened for reading when it is a regular file (ReadRegularFile's rules).
Fd OpenRegularFile(const vcl::String& path) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer; the flag changes nothing for a
  // regular file, and the kind is checked on the open file itself, so a swap after a look cannot
  // slip a FIFO or a device in.
  Fd in(::open(NativeOrRaise(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.Get() < 0) RaiseLastOsError();
  struct stat st{};
  if (::fstat(in.Get(), &st) != 0) RaiseLastOsError();
  if (!S_ISREG(st.st_mode)) throw vcl::EOSError(u"Not a regular file", EINVAL);
  return in;
}

}  // namespace

std::string FileSys::ReadRegularFile(const vcl::String& path) {
  const Fd in = OpenRegularFile(path);
  struct stat st{};
  std::string bytes;
  if (::fstat(in.Get(), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  ReadToEnd(in.Get(), [&](const char* data, size_t size) { bytes.append(data, size); });
  return bytes;
}

void FileSys::CheckRegularFile(const vcl::String& path) { (void)OpenRegularFile(path); }

void FileSys::ReadRegularFilePieces(const vcl::String& path, const std::function<void(std::string_view)>& consume) {
  const Fd in = OpenRegularFile(path);
  ReadToEnd(in.Get(), [&](const char* data, size_t size) { consume(std::string_view(data, size)); });
}

namespace {

// Replaces the content of `target` with what `write` puts into the open temporary file beside it
// (WriteFileAtomic's rules).
template <class Write>
void ReplaceFileContent(const vcl::String& path, Write&& write) {
  const std::string target = NativeOrRaise(path);
  struct stat existing{};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) RaiseOsError(EISDIR);
  os::sys::TReplacingFile out;
  if (const int err = out.Create(target, 0666)) RaiseOsError(err);
  write(out.Handle());
  if (exists && ::fchmod(out.Handle(), existing.st_mode & 07777) != 0) RaiseLastOsError();
  if (const int err = out.Close(true)) RaiseOsError(err);
  if (const int err = out.Install(true)) RaiseOsError(err);
}

}  // namespace

void FileSys::WriteFileAtomic(const vcl::String& path, std::string_view bytes) {
  ReplaceFileContent(path, [&](int fd) { WriteAll(fd, bytes.data(), bytes.size()); });
}

void FileSys::WriteFileAtomicInPlace(const vcl::String& path, size_t size, const std::function<void(char*)>& fill) {
  if (size > static_cast<size_t>(std::numeric_limits<off_t>::max())) RaiseOsError(EFBIG);
  ReplaceFileContent(path, [&](int fd) {
    if (size == 0) return;
    // The file's blocks are taken first, so that a full disk fails here instead of as a fault
    // while the mapping is written; a file system that cannot take them ahead is written through
    // a buffer.
    const int taken = ::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0 ? 0 : errno;
    if (taken == 0) {
      void* const data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (data == MAP_FAILED) RaiseLastOsError();
      vcl::TScopeExit unmap([&] { ::munmap(data, size); });
      fill(static_cast<char*>(data));
    } else if (taken == EOPNOTSUPP || taken == ENOSYS) {
      const std::unique_ptr<char[]> buffer(new char[size]);
      fill(buffer.get());
      WriteAll(fd, buffer.get(), size);
    } else {
      RaiseOsError(taken);
    }
  });
}

std::vector<FileInfo> FileSys::FindFiles(const vcl::String& folder, const vcl::String& mask) {
  std::vector<FileInfo> found;
  std::string dirName;
  if (!Native(folder, dirName)) return found;
  const bool all = mask == u"*" || mask == u"*.*";
  DIR* dir = ::opendir(dirName.c_str());
  if (dir == nullptr) return found;
  if (dirName.back() != '/') dirName += '/';
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const vcl::String text = vcl::Utf8ToString(name);
    if (!all && !Match(text, mask, false)) continue;
    FileInfo info;
    if (Facts(dirName + name, name, info)) found.push_back(std::move(info));
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const FileInfo& a, const FileInfo& b) { return a.Name < b.Name; });
  return found;
}

bool FileSys::MatchesMask(const vcl::String& name, const vcl::String& mask) { return Match(name, mask, true); }

}  // namespace os
