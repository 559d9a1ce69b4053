// Files at the level of the system's descriptors.
#include "os/system/SysFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace os::sys {

namespace {

static_assert(sizeof(off_t) == 8, "large files need a 64-bit off_t");

void FillStat(const struct stat& st, FileStat& out) {
  out.Device = static_cast<uint64_t>(st.st_dev);
  out.Inode = static_cast<uint64_t>(st.st_ino);
  out.Permissions = static_cast<uint32_t>(st.st_mode & 07777);
  out.IsDirectory = S_ISDIR(st.st_mode);
  out.Size = static_cast<int64_t>(st.st_size);
}

}  // namespace

int OpenFile(const char* path, unsigned flags, uint32_t permissions, int& fd) {
  int native = O_CLOEXEC;
  switch (flags & ofReadWrite) {
    case ofRead: native |= O_RDONLY; break;
    case ofWrite: native |= O_WRONLY; break;
    case ofReadWrite: native |= O_RDWR; break;
    default: fd = -1; return EINVAL;
  }
  if (flags & ofCreate) native |= O_CREAT;
  if (flags & ofExclusive) native |= O_EXCL;
  if (flags & ofAppend) native |= O_APPEND;
  do {
    fd = ::open(path, native, static_cast<mode_t>(permissions));
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

// Linux has closed the descriptor even when close reports EINTR, so a repeat could close a
// descriptor another thread has just opened.
int CloseFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int ReadFile(int fd, void* buffer, size_t count, size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int WriteFile(int fd, const void* buffer, size_t count, size_t& done) {
  const auto* p = static_cast<const char*>(buffer);
  done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, p + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

int SeekFile(int fd, int64_t offset, TSeekFrom from, int64_t& position) {
  int whence = SEEK_SET;
  switch (from) {
    case TSeekFrom::Begin: whence = SEEK_SET; break;
    case TSeekFrom::Current: whence = SEEK_CUR; break;
    case TSeekFrom::End: whence = SEEK_END; break;
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  position = static_cast<int64_t>(at);
  return at < 0 ? errno : 0;
}

int TruncateFile(int fd, int64_t size) {
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

int SyncFile(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

int SetFilePermissions(int fd, uint32_t permissions) {
  return ::fchmod(fd, static_cast<mode_t>(permissions & 07777)) == 0 ? 0 : errno;
}

int TryLockFile(int fd, TFileLock kind) {
  const int operation = (kind == TFileLock::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

int StatPath(const char* path, FileStat& stat) {
  struct stat st {};
  if (::stat(path, &st) != 0) return errno;
  FillStat(st, stat);
  return 0;
}

int StatFile(int fd, FileStat& stat) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  FillStat(st, stat);
  return 0;
}

int DeleteFile(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

int RenameFile(const char* from, const char* to) { return ::rename(from, to) == 0 ? 0 : errno; }

bool IsWritable(const char* path) { return ::access(path, W_OK) == 0; }

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace os::sys
