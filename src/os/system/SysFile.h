// Files at the level of the system's descriptors: open, read, write, position, size, sync, lock,
// facts of a path or an open file, rename and delete. The class library's file streams and the
// logs stand on these; everything above them uses the streams or os::FileSys.
//
// Every operation that can fail returns the errno value of the failure, 0 on success; an
// interrupted call (EINTR) is repeated, never reported. Paths are the system's bytes (UTF-8) as
// null-terminated texts. Descriptors are opened close-on-exec, so started programs inherit none.
//
//   int fd = -1;
//   if (int err = os::sys::OpenFile(path.c_str(), os::sys::ofRead, 0, fd)) return err;
//   size_t got = 0;
//   os::sys::ReadFile(fd, buffer, sizeof buffer, got);
//   os::sys::CloseFile(fd);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os::sys {

/// How OpenFile opens: one of ofRead, ofWrite, ofReadWrite, with any of the others added.
enum TOpenFlags : unsigned {
  ofRead = 0x01,
  ofWrite = 0x02,
  ofReadWrite = 0x03,
  ofCreate = 0x04,     ///< create the file when it is missing (with the given permissions)
  ofExclusive = 0x08,  ///< with ofCreate: fail with EEXIST when anything of that name exists
  ofAppend = 0x10,     ///< every write goes to the end of the file
  ofNoFollow = 0x20,   ///< fail with ELOOP when the last part of the path is a symbolic link
  ofNonBlock = 0x40,   ///< never wait: a pipe without a reader fails with ENXIO instead
};

/// Where SeekFile counts from.
enum class TSeekFrom { Begin, Current, End };

/// The kind of advisory lock TryLockFile takes (visible to other processes).
enum class TFileLock { Shared, Exclusive };

/// The facts of a file or folder.
struct FileStat {
  uint64_t Device = 0;       ///< the device holding it; with Inode it names the file
  uint64_t Inode = 0;
  uint32_t Permissions = 0;  ///< the permission bits (07777)
  bool IsDirectory = false;
  bool IsRegular = false;    ///< a plain file: no directory, pipe, socket or device
  int64_t Size = 0;          ///< bytes
};

/// Opens (or creates) `path` with `flags`; `permissions` (such as 0666, less the process's mask)
/// apply to a file made by ofCreate. The descriptor goes to `fd` (-1 on failure).
int OpenFile(const char* APath, unsigned AFlags, uint32_t APermissions, int& AFd);

/// Closes `fd`, never repeated: the descriptor is gone even when the close reports a failure.
int CloseFile(int AFd);

/// Reads at most `count` bytes into `buffer`; `got` is the number read, 0 at the end of the file.
int ReadFile(int AFd, void* ABuffer, size_t ACount, size_t& AGot);

/// Writes all `count` bytes of `buffer`, going on after partial writes; `done` is the number
/// written. A write that takes nothing ends the loop with EIO.
int WriteFile(int AFd, const void* ABuffer, size_t ACount, size_t& ADone);

/// Moves the position of `fd` to `offset` counted from `from`; `position` is the new position
/// (-1 on failure).
int SeekFile(int AFd, int64_t AOffset, TSeekFrom AFrom, int64_t& APosition);

/// Sets the size of the open file `fd` to `size` bytes, cutting or extending it with zeros.
int TruncateFile(int AFd, int64_t ASize);

/// Writes what the system holds of `fd` in its caches to the device.
int SyncFile(int AFd);

/// Starts writing ACount bytes of `fd` from AOffset out of the system's caches to the device, without
/// waiting for them (where the system offers it; elsewhere nothing is done). A later SyncFile still
/// waits for them and tells any failure.
void StartWriteBack(int AFd, int64_t AOffset, int64_t ACount);

/// Takes the device's blocks for ACount bytes of `fd` from AOffset on ahead of their writes, the
/// file's size unchanged (where the system offers it; elsewhere, or without room, nothing is done and
/// the writes take them as they come). Blocks taken beyond the end the file gets stay its own until
/// TruncateFile sets its size.
void ReserveFileBlocks(int AFd, int64_t AOffset, int64_t ACount);

/// Sets the permission bits (07777) of the open file `fd`.
int SetFilePermissions(int AFd, uint32_t APermissions);

/// Takes an advisory lock of `kind` on the open file `fd` without waiting: EWOULDBLOCK when
/// another open of the file holds a lock that conflicts.
int TryLockFile(int AFd, TFileLock AKind);

/// Takes an advisory lock of `kind` on the open file `fd`, waiting while another open of the file
/// holds a lock that conflicts. Closing `fd` releases it.
int LockFile(int AFd, TFileLock AKind);

/// The facts of `path` (links are followed) in `stat`.
int StatPath(const char* APath, FileStat& AStat);

/// The facts of the open file `fd` in `stat`.
int StatFile(int AFd, FileStat& AStat);

/// Deletes the file (or link) `path`.
int DeleteFile(const char* APath);

/// Renames `from` to `to`, replacing an existing file `to` in one step.
int RenameFile(const char* AFrom, const char* ATo);

/// True when the process may write to `path` (a file, or a folder: create entries in it).
bool IsWritable(const char* APath);

/// The current folder; empty when it cannot be read (for example when it has been removed).
std::string CurrentDirectory();

}  // namespace os::sys
