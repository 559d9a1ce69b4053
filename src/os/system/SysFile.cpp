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

void FillStat(const struct stat& ASt, FileStat& AOut) {
  AOut.Device = static_cast<uint64_t>(ASt.st_dev);
  AOut.Inode = static_cast<uint64_t>(ASt.st_ino);
  // Drops the file type bits kept in the same field: 0100644 becomes 0644.
  AOut.Permissions = static_cast<uint32_t>(ASt.st_mode & 07777);
  AOut.IsDirectory = S_ISDIR(ASt.st_mode);
  AOut.IsRegular = S_ISREG(ASt.st_mode);
  AOut.Size = static_cast<int64_t>(ASt.st_size);
}

}  // namespace

int OpenFile(const char* APath, unsigned AFlags, uint32_t APermissions, int& AFd) {
  int native = O_CLOEXEC;
  // ofReadWrite is ofRead and ofWrite together, so it also serves as the mask for the access mode.
  // Flags that name neither, such as ofCreate alone, end in EINVAL before the file system is
  // touched.
  switch (AFlags & ofReadWrite) {
    case ofRead: native |= O_RDONLY; break;
    case ofWrite: native |= O_WRONLY; break;
    case ofReadWrite: native |= O_RDWR; break;
    default: AFd = -1; return EINVAL;
  }
  if (AFlags & ofCreate) native |= O_CREAT;
  if (AFlags & ofExclusive) native |= O_EXCL;
  if (AFlags & ofAppend) native |= O_APPEND;
  if (AFlags & ofNoFollow) native |= O_NOFOLLOW;
  if (AFlags & ofNonBlock) native |= O_NONBLOCK;
  do {
    AFd = ::open(APath, native, static_cast<mode_t>(APermissions));
  } while (AFd < 0 && errno == EINTR);
  return AFd < 0 ? errno : 0;
}

// Linux has closed the descriptor even when close reports EINTR, so a repeat could close a
// descriptor another thread has just opened.
int CloseFile(int AFd) { return ::close(AFd) == 0 ? 0 : errno; }

int ReadFile(int AFd, void* ABuffer, size_t ACount, size_t& AGot) {
  AGot = 0;
  // Only an interrupted read is repeated. A short read is returned as it is, so a caller that
  // needs all ACount bytes must loop until AGot is 0.
  for (;;) {
    const ssize_t n = ::read(AFd, ABuffer, ACount);
    if (n >= 0) {
      AGot = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int WriteFile(int AFd, const void* ABuffer, size_t ACount, size_t& ADone) {
  const auto* p = static_cast<const char*>(ABuffer);
  ADone = 0;
  while (ADone < ACount) {
    // Continues where the last write stopped: if 4 of 10 bytes were taken, the next call offers 6
    // from p + 4. ADone stays right on failure too, telling how much reached the file.
    const ssize_t n = ::write(AFd, p + ADone, ACount - ADone);
    if (n > 0) {
      ADone += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 sets no errno, and repeating it could loop forever, so it becomes
      // EIO.
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

int SeekFile(int AFd, int64_t AOffset, TSeekFrom AFrom, int64_t& APosition) {
  int whence = SEEK_SET;
  switch (AFrom) {
    case TSeekFrom::Begin: whence = SEEK_SET; break;
    case TSeekFrom::Current: whence = SEEK_CUR; break;
    case TSeekFrom::End: whence = SEEK_END; break;
  }
  const off_t at = ::lseek(AFd, static_cast<off_t>(AOffset), whence);
  // On failure lseek returns -1, which is passed on as the position.
  APosition = static_cast<int64_t>(at);
  return at < 0 ? errno : 0;
}

int TruncateFile(int AFd, int64_t ASize) {
  int rc;
  do {
    rc = ::ftruncate(AFd, static_cast<off_t>(ASize));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

int SyncFile(int AFd) {
  int rc;
  do {
    rc = ::fsync(AFd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

void StartWriteBack(int AFd, int64_t AOffset, int64_t ACount) {
#ifdef __linux__
  // Only a hint: what fails here fails again, and is told, at the file's sync.
  (void)::sync_file_range(AFd, static_cast<off_t>(AOffset), static_cast<off_t>(ACount), SYNC_FILE_RANGE_WRITE);
#else
  (void)AFd;
  (void)AOffset;
  (void)ACount;
#endif
}

void ReserveFileBlocks(int AFd, int64_t AOffset, int64_t ACount) {
#ifdef __linux__
  // Only a hint: where the blocks cannot be taken, the writes take them (or fail) as they would have.
  (void)::fallocate(AFd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(AOffset), static_cast<off_t>(ACount));
#else
  (void)AFd;
  (void)AOffset;
  (void)ACount;
#endif
}

int SetFilePermissions(int AFd, uint32_t APermissions) {
  return ::fchmod(AFd, static_cast<mode_t>(APermissions & 07777)) == 0 ? 0 : errno;
}

namespace {

// The lock belongs to the open file, not to the process: two separate opens conflict even within
// one process, while duplicates of one descriptor share a single lock. A signal during a waiting
// call only starts the wait again.
int Flock(int AFd, int AOperation) {
  int rc;
  do {
    rc = ::flock(AFd, AOperation);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

}  // namespace

int TryLockFile(int AFd, TFileLock AKind) {
  // With LOCK_NB a conflict comes back at once as EWOULDBLOCK, which Flock does not repeat.
  return Flock(AFd, (AKind == TFileLock::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
}

int LockFile(int AFd, TFileLock AKind) { return Flock(AFd, AKind == TFileLock::Shared ? LOCK_SH : LOCK_EX); }

int StatPath(const char* APath, FileStat& AStat) {
  struct stat st {};
  // On failure AStat keeps its earlier contents, so the result must be checked before the facts
  // are used.
  if (::stat(APath, &st) != 0) return errno;
  FillStat(st, AStat);
  return 0;
}

int StatFile(int AFd, FileStat& AStat) {
  struct stat st {};
  if (::fstat(AFd, &st) != 0) return errno;
  FillStat(st, AStat);
  return 0;
}

int DeleteFile(const char* APath) { return ::unlink(APath) == 0 ? 0 : errno; }

int RenameFile(const char* AFrom, const char* ATo) { return ::rename(AFrom, ATo) == 0 ? 0 : errno; }

// access tests the real user and group ids, not the effective ones, and the answer holds only for
// that moment; a later open can still fail.
bool IsWritable(const char* APath) { return ::access(APath, W_OK) == 0; }

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the path did not fit, so the buffer doubles from 4096 to 8192 and so on; any
    // other error gives the empty text.
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace os::sys
