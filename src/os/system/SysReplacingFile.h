// Writing a file by replacement: the new content goes to a fresh hidden temporary file beside the
// target, which is renamed into place only when it is complete, so that readers see the old file or
// the new one and never a half-written one. The one implementation behind the file seam's atomic
// writes and copies and the streams' SaveToFile.
//
//   os::sys::TReplacingFile file;
//   if (int err = file.Create(target, 0666)) ...;        // errno
//   write to file.Handle() ...
//   if (int err = file.Close(true)) ...;                 // synced and closed, or errno
//   if (int err = file.Install(true)) ...;               // renamed over the target, or errno
//
// Works at the level of the system calls: native (UTF-8) paths, descriptors and errno results, no
// exceptions and no class-library types, so that it can sit beneath both the class library and the
// operating-system seam.
#pragma once

#include <string>

namespace os::sys {

/// A temporary file beside a target that replaces the target when installed. Until Install
/// succeeds, destroying the object closes and removes the temporary file.
///
/// The temporary file is held under an exclusive advisory lock (flock) from its creation until it is
/// installed or removed, also after Close. A process killed while writing leaves its temporary file
/// behind unlocked: each Create first removes the temporary files of this kind in the target's folder
/// that no one holds, so the next write beside it takes the left-over away and a running one's stays.
/// Ctrl+C, SIGTERM or SIGHUP, where they end the process by default, remove the temporary files
/// being written first.
class TReplacingFile {
 public:
  TReplacingFile() = default;
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;
  /// Closes and removes the temporary file unless it was installed.
  ~TReplacingFile();

  /// Removes the unheld temporary files of killed writers from `Target`'s folder, then creates a
  /// new, empty temporary file with permission bits `Mode` (less the umask) beside `Target`, in the
  /// same folder so that the rename stays on one file system, and locks it. A `Target` that is a
  /// symbolic link is followed (FollowLinks): the file it leads to is the one replaced. Returns 0, or the errno
  /// value of the failure (EEXIST when no free name was found, ELOOP for links that lead round in a
  /// loop).
  int Create(const std::string& Target, unsigned Mode);
  /// The descriptor of the temporary file, open for reading and writing (so it can be mapped); -1
  /// before Create and after Close.
  int Handle() const noexcept { return FHandle; }
  /// The temporary file's name; empty before Create.
  const std::string& TempName() const noexcept { return FTempName; }
  /// Flushes the content to the disk first when `Sync`, then closes the descriptor (the lock stays
  /// held). Returns 0 or the errno value of the first failure; the descriptor is closed either way.
  int Close(bool Sync);
  /// Closes the temporary file if still open, then renames it to the target: over an existing
  /// target when `Replace`, otherwise only when no file of that name exists (EEXIST). Returns 0 or
  /// the errno value of the failure, after which the temporary file is gone. The lock goes either way.
  int Install(bool Replace);

  /// Whether `Name` (a file name without folder) has the form of this class's temporary files.
  static bool IsTempName(const std::string& Name);
  /// Removes the temporary files of this kind in `Folder` that no one holds; returns how many.
  /// Files that cannot be removed are left for the next time.
  static int RemoveStaleFiles(const std::string& Folder);

 private:
  void Unlock();
  std::string FTarget;
  std::string FTempName;
  int FHandle = -1;
  int FLock = -1;  // a second descriptor of the temporary file that holds its lock
  bool FInstalled = false;
  int FSlot = -1;  // where a signal that ends the process finds the temporary file to remove
};

/// Enlists `Path`, a temporary file being written, to be removed when SIGINT, SIGTERM or SIGHUP ends
/// the process (where the signal is left at its default action, which ends the process); returns
/// the slot to give DischargeTemporaryFile once the file is renamed or removed, or -1 when none is
/// free or the path is too long (the file is then left to the next clean-up, as after a kill).
/// TReplacingFile enlists its temporary files itself.
int EnlistTemporaryFile(const std::string& Path);
/// Takes the file of `Slot` off the list; sets `Slot` to -1. Nothing for -1.
void DischargeTemporaryFile(int& Slot);

/// Removes the regular file `path` only when no one holds an advisory lock on it: it is opened
/// (a symbolic link is not followed) and locked exclusively without waiting, and unlinked only
/// while the name still names the locked file. `removed` tells whether it was. Returns 0 (also
/// when it was held, is a link or is no regular file) or the errno value of the failure.
int RemoveFileIfUnlocked(const std::string& APath, bool& ARemoved);

/// `Path` with the symbolic links it names followed to where they lead (at most as many as the
/// system follows; a link to a link is followed on, a link to nothing gives the name it leads to):
/// a file behind a link is replaced there, its link staying a link. `Path` itself when it names no
/// link.
std::string FollowLinks(const std::string& Path);

/// Renames `From` to `To` only when no file is named `To`, atomically where the file system allows
/// (RENAME_NOREPLACE, else a hard link and an unlink; folders by a plain rename after a check).
/// Returns 0 or the errno value of the failure (EEXIST when `To` exists).
int RenameNoReplace(const std::string& From, const std::string& To);

}  // namespace os::sys
