// Files and folders: facts (existence, size, times, attributes), operations (create, delete,
// rename, copy), enumeration by mask, exclusive creation and whole-file writes that never leave a
// half-written file under the final name.
//
// Paths are texts with "/" as delimiter, handed to the system as UTF-8. A listed name that is not
// UTF-8 text keeps its stray bytes as unpaired units (vcl::SystemNameToString), so that it opens the
// file it names; vcl::HoldsKeptBytes tells such a name, which cannot be stored as text. A path that
// is empty or holds a null character names no file: queries answer "missing", operations raise
// vcl::EOSError (ENOENT or EINVAL). Operations raise vcl::EOSError with the system's error code and
// text; queries never raise.
//
// Attributes, in the class library's bit values: read-only when the owner may not write the entry,
// hidden when its name starts with ".", directory, symbolic link (a link whose target is missing;
// other links report their target's facts).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"

namespace os {

/// One entry found by FileSys::FindFiles, or the facts of one path.
struct FileInfo {
  vcl::String Name;            ///< name without folder
  int64_t Size = 0;            ///< bytes; 0 for a folder
  uint32_t Attr = 0;           ///< FileSys::fa... bits
  vcl::TDateTime Time = 0;     ///< last modification, local time, to the millisecond
  vcl::TDateTime TimeUTC = 0;  ///< last modification, UTC, to the millisecond
};

/// What names a file or folder whatever path leads to it (a link, another name): two paths reach
/// the same one exactly when their identities are equal.
struct FileId {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  auto operator<=>(const FileId&) const = default;
};

class FileSys {
 public:
  FileSys() = delete;

  static constexpr uint32_t faReadOnly = 0x00000001;
  static constexpr uint32_t faHidden = 0x00000002;
  static constexpr uint32_t faDirectory = 0x00000010;
  static constexpr uint32_t faSymLink = 0x00000400;
  /// GetAttributes of a path that does not exist.
  static constexpr uint32_t faInvalid = 0xFFFFFFFF;

  // --- facts -------------------------------------------------------------------------------

  /// True when `path` exists and is not a folder (links are followed).
  static bool FileExists(const vcl::String& APath);
  /// True when `path` exists and is a folder (links are followed).
  static bool DirectoryExists(const vcl::String& APath);
  /// The size in bytes of the file `path`; -1 when it does not exist or is a folder.
  static int64_t FileSize(const vcl::String& APath);
  /// The facts of `path` in `info` (Name is the last part of `path`); False, with `info` reset, when
  /// it does not exist.
  static bool GetFileInfo(const vcl::String& APath, FileInfo& AInfo);
  /// The identity of `path` (links are followed) in `id`; False, with `id` reset, when it does not
  /// exist.
  static bool GetFileId(const vcl::String& APath, FileId& AId);
  /// The attributes of `path`, or faInvalid when it does not exist.
  static uint32_t GetAttributes(const vcl::String& APath);

  // --- operations --------------------------------------------------------------------------

  /// Sets or clears read-only on `path`: set removes every write permission, clear gives the owner
  /// write permission back. Raises vcl::EOSError.
  static void SetReadOnly(const vcl::String& APath, bool AReadOnly);

  /// Creates the folder `path`; its parent must exist. Raises vcl::EOSError (EEXIST when anything
  /// of that name exists, ENOENT when the parent is missing).
  static void CreateDir(const vcl::String& APath);

  /// Creates the folder `path` with every missing parent; an existing folder is fine. Raises
  /// vcl::EOSError (ENOTDIR when a part of the path is a file).
  static void ForceDirectories(const vcl::String& APath);

  /// Deletes the file (or link) `path`; never a folder. Raises vcl::EOSError (ENOENT, EISDIR...).
  static void DeleteFile(const vcl::String& APath);

  /// Deletes the regular file `path` unless another open of it holds an advisory lock (flock) on
  /// it: True when deleted, False when it is held or is no regular file. The file is locked before
  /// it is deleted, and only when `path` still names the locked file, so a writer that locks its
  /// file never loses it. Raises vcl::EOSError (ENOENT when it is gone).
  static bool DeleteFileIfUnlocked(const vcl::String& APath);

  /// Removes the empty folder `path`. Raises vcl::EOSError (ENOTEMPTY when it holds anything).
  static void RemoveDir(const vcl::String& APath);

  /// Removes the folder `path` with everything in it. Links inside are removed, never followed;
  /// a link given as `path` is removed itself. With `ignoreErrors` every entry that can go goes
  /// and nothing raises; otherwise the first failure raises vcl::EOSError and the removal stops.
  static void RemoveDirRecursive(const vcl::String& APath, bool AIgnoreErrors);

  /// Removes everything inside the folder `path` and keeps the folder; errors as
  /// RemoveDirRecursive.
  static void EmptyDir(const vcl::String& APath, bool AIgnoreErrors);

  /// Renames (moves) `oldName` to `newName`. With `replace` an existing file `newName` is replaced
  /// in one step; without it an existing `newName` makes the rename fail with EEXIST and nothing
  /// changes (checked atomically, never by looking first). A file moved to another file system is
  /// copied and then deleted. Raises vcl::EOSError.
  static void RenameFile(const vcl::String& AOldName, const vcl::String& ANewName, bool AReplace);

  /// Writes the entries of the folder `path` to disk, so that a file just created, linked or renamed
  /// there survives a power loss under its name. A file system that cannot sync a folder (EINVAL,
  /// EROFS) is no failure. Raises vcl::EOSError.
  static void SyncDirectory(const vcl::String& APath);

  /// Copies the file `source` to `target`, with its permissions and modification time. The copy
  /// is written under a temporary name beside `target` and renamed into place, so `target` is
  /// never seen half-written. With `overwrite` False an existing `target` makes the copy fail
  /// with EEXIST. A pipe, socket or device at either name is refused at once with the text "Not a
  /// regular file" (code EINVAL) and left in place, as are links that lead round in a loop (ELOOP).
  /// Raises vcl::EOSError; on failure no temporary file is left.
  static void CopyFile(const vcl::String& ASource, const vcl::String& ATarget, bool AOverwrite);

  /// Creates the empty file `path` exclusively: True when this call created it, False when
  /// anything of that name already existed. Other failures raise vcl::EOSError.
  static bool CreateNewFile(const vcl::String& APath);

  /// The whole content of the file `path`. Raises vcl::EOSError.
  static std::string ReadFile(const vcl::String& APath);

  /// The whole content of `path` when it is a regular file (links are followed). Anything else, a
  /// FIFO, a device, a socket or a folder, is refused without waiting for a writer and without
  /// reading a byte: vcl::EOSError with code EINVAL and the text "Not a regular file". Other
  /// failures raise vcl::EOSError as ReadFile.
  static std::string ReadRegularFile(const vcl::String& APath);
  /// Raises as ReadRegularFile would for `path`, without reading a byte: a FIFO, a device, a
  /// socket or a folder is refused at once, whoever holds its other end.
  static void CheckRegularFile(const vcl::String& APath);
  /// ReadRegularFile in pieces: each piece read (up to 64 KiB) goes to `consume` as it comes, so
  /// the file is never held whole. Refused and failing as ReadRegularFile; an exception of
  /// `consume` ends the reading and goes on to the caller.
  static void ReadRegularFilePieces(const vcl::String& APath, const std::function<void(std::string_view)>& AConsume);

  /// Replaces the content of `path` with `bytes`: written and flushed to disk under a temporary
  /// name in the same folder, then renamed into place, so readers see either the old content or
  /// the new, never a part. An existing file keeps its permissions; a new one gets the usual ones.
  /// A symbolic link at `path` is followed: the file it leads to takes the content. A pipe,
  /// socket or device there is refused with "Not a regular file" (code EINVAL), links that lead
  /// round in a loop with ELOOP; either is left in place.
  /// Raises vcl::EOSError; on failure the old content stays and no temporary file is left.
  static void WriteFileAtomic(const vcl::String& APath, std::string_view ABytes);
  /// WriteFileAtomic of `size` bytes that `fill` writes in place: it gets the start of the file's
  /// memory (a shared mapping of the temporary file, or a buffer where the file system cannot take
  /// the blocks ahead) and must write every byte, so a large content is never held in a buffer of
  /// the caller's beside the file's pages. Room on the disk is taken before `fill` runs (ENOSPC
  /// then). An exception of `fill` goes on to the caller, leaving the old content and no
  /// temporary file.
  static void WriteFileAtomicInPlace(const vcl::String& APath, size_t ASize, const std::function<void(char*)>& AFill);
  /// WriteFileAtomic of what `produce` writes in pieces through the function it is given: each
  /// piece goes to the temporary file as it comes, so the content is never held whole. An
  /// exception of `produce` or of a write (ENOSPC...) goes on to the caller, leaving the old
  /// content and no temporary file.
  static void WriteFileAtomicPieces(const vcl::String& APath,
                                    const std::function<void(const std::function<void(std::string_view)>&)>& AProduce);

  // --- enumeration -------------------------------------------------------------------------

  /// The entries of `folder` whose names match `mask` by the rules of a directory search: "*"
  /// any run of characters, "?" any one character, case ignored, "*.*" and "*" every entry; "."
  /// and ".." are never listed. Sorted by name. A missing or unreadable folder gives no entries.
  static std::vector<FileInfo> FindFiles(const vcl::String& AFolder, const vcl::String& AMask);

  /// True when `name` matches the file mask `mask`: "*" any run of characters, "?" any one
  /// character, "[...]" one character of a set ("a-z" ranges, "!" first negates), case ignored.
  static bool MatchesMask(const vcl::String& AName, const vcl::String& AMask);
};

/// An exclusive advisory lock (flock) on the lock file `path`, held from construction until the
/// object goes. Code that reads, changes and writes a file whole takes it on a lock file beside that
/// file ("<file>.lock"), so that writers in several processes, or several objects of one process,
/// never lose each other's changes: the construction waits while another holds it. The lock file is
/// made when it is missing; with `removeWhenDone` it is deleted again as the lock is released
/// (a waiter that then finds its file gone or replaced locks the file the path names now), so that
/// nothing is left beside the file; every holder of one lock file must use this class. Raises
/// vcl::EOSError when the file cannot be made, opened or locked.
///
///   { os::TExclusiveFileLock lock(path + u".lock", true); ... read, change and write path ... }
class TExclusiveFileLock {
 public:
  TExclusiveFileLock(const vcl::String& APath, bool ARemoveWhenDone);
  /// Releases the lock (deleting the lock file first with `removeWhenDone`); never raises.
  ~TExclusiveFileLock();
  TExclusiveFileLock(const TExclusiveFileLock&) = delete;
  TExclusiveFileLock& operator=(const TExclusiveFileLock&) = delete;

 private:
  std::string FPath;  ///< the system's form of the path
  bool FRemoveWhenDone;
  int FFd = -1;
};

}  // namespace os
