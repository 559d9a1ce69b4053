// QRLFile and QRLTempFunc: path arithmetic, file queries, the user's folders, file masks and
// uniquely named temporary files and folders.
//
// Paths use "/"; a folder that the platform writes with a trailing delimiter gets a trailing "/".
// ExtractFileNameFromWindowsPath alone reads Windows paths ("\" and ":"), because it exists to read
// names that come from Windows. The folders of the Windows shell map to the user's XDG folders:
// the roaming application data to the configuration folder, the local application data to the data
// folder.
//
//   QRLFile::GetFullPath(u"sub/a.txt", u"/base");        // "/base/sub/a.txt"
//   QRLFile::MatchesMasks(u"report.xml", u" *.txt ; *.XML");  // true
//   vcl::String name;
//   if (QRLTempFunc::CreateTempFile(name)) ...          // "/tmp/File_<GUID in hex>_~QVT", empty
//
// Nothing here keeps state; every operation may be called from any thread.
#pragma once

#include "base/Exceptions.h"
#include "base/Types.h"

namespace qrl {

/// Raised when a special folder cannot be resolved.
class EQRLFile : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"EQRLFile"; }
};

class QRLFile {
 public:
  QRLFile() = delete;

  /// Numbers of the shell folders that GetSpecialFolderLocation knows.
  static constexpr vcl::Integer CSIDL_DESKTOP = 0x0000;
  static constexpr vcl::Integer CSIDL_CONTROLS = 0x0003;
  static constexpr vcl::Integer CSIDL_PRINTERS = 0x0004;
  static constexpr vcl::Integer CSIDL_PERSONAL = 0x0005;
  static constexpr vcl::Integer CSIDL_BITBUCKET = 0x000A;
  static constexpr vcl::Integer CSIDL_DRIVES = 0x0011;
  static constexpr vcl::Integer CSIDL_NETWORK = 0x0012;
  static constexpr vcl::Integer CSIDL_APPDATA = 0x001A;
  static constexpr vcl::Integer CSIDL_LOCAL_APPDATA = 0x001C;
  static constexpr vcl::Integer CSIDL_INTERNET_CACHE = 0x0020;
  static constexpr vcl::Integer CSIDL_PROFILE = 0x0028;

  /// `Path` made absolute against the folder `BasePath`: a relative `Path` is put below
  /// `BasePath` (when that is not empty), then the result is expanded against the current folder
  /// and its "." and ".." parts resolved (without looking at the disk). An absolute `Path` stands
  /// as it is. Empty for an empty `Path` and an empty `BasePath`.
  static vcl::String GetFullPath(const vcl::String& Path, const vcl::String& BasePath);

  /// Splits a path (trimmed of blanks) into the root ("/" for an absolute path, else empty), the
  /// folder part with its trailing "/" and the file name: "/dir/sub/f.txt" gives "/", "dir/sub/",
  /// "f.txt"; "f.txt" gives "", "", "f.txt".
  static void SplitPathToParts(const vcl::String& AFullPath, vcl::String& ADrive, vcl::String& APath,
                               vcl::String& AFile);

  /// The root, the first max(0, ACount - length of root - length of file - 3) characters of the
  /// folder part, "..." and the file name (parts of SplitPathToParts). The ellipsis always stands,
  /// even when the whole path would fit.
  static vcl::String TrimPathWithEllipsis(const vcl::String& APath, vcl::Integer ACount);

  /// True when `AName` exists and is not a folder.
  static bool Exists(const vcl::String& AName);

  /// The size of the file `AName`; with "*" or "?" in the name part, of the first entry (by name)
  /// of its folder that matches. A folder counts with size 0. -1 when nothing is found.
  static vcl::Int64 FileSize(const vcl::String& AName);

  /// Closes a file handle (descriptor); a handle that is not open is ignored.
  static void FileClose(vcl::NativeUInt Handle);

  /// The text after the last "\" or ":" of a Windows path; the whole text when it has neither.
  static vcl::String ExtractFileNameFromWindowsPath(const vcl::String& FileName);

  /// The path (without a trailing "/") of a shell folder given by its number: the desktop, the
  /// documents and the profile are the home folder (the desktop its "Desktop" sub-folder), the
  /// roaming application data the configuration folder, the local application data the data folder,
  /// the internet cache the cache folder. Folders without a path (printers, control panel, recycle
  /// bin, drives, network) give the empty text. Any other number, or a folder that cannot be
  /// found because the home folder is unknown, raises EQRLFile
  /// "Chyba při volání winapi funkce SHGetSpecialFolderLocation".
  static vcl::String GetSpecialFolderLocation(vcl::Integer AFolderType);

  /// The local application-data folder + "Zefa Software/", created with its missing parents when
  /// it does not exist (a failure to create it is not reported here; writing into it will fail).
  /// Raises EQRLFile as GetSpecialFolderLocation when the data folder is unknown.
  static vcl::String GetZefaLocalAppDataDir();

  /// True when `ASubject` matches one of the ";"-separated masks of `AMasks`. Each mask is trimmed
  /// of blanks and tabs; empty masks are skipped. Masks know "*", "?" and "[...]" sets and ignore
  /// case.
  static bool MatchesMasks(const vcl::String& ASubject, const vcl::String& AMasks);

  /// The path of the file `AbsPath` relative to the folder `BasePath` ("./sub/f.txt",
  /// "../other/f.txt"); both are taken apart lexically, "." and ".." resolved. Empty when either is
  /// not an absolute path. Names compare case-sensitively, as this system's file names do.
  static vcl::String PathRelativePathTo(const vcl::String& AbsPath, const vcl::String& BasePath);
};

class QRLTempFunc {
 public:
  QRLTempFunc() = delete;

  /// Creates an empty file of a new unique name in the folder `Path`: "File_%8x%4x%4x%16x_~QVT"
  /// filled with a new GUID's D1, D2, D3 and D4 (read as one little-endian number), upper-case
  /// hexadecimal padded with blanks - 42 characters. The file is created exclusively, so an
  /// existing file is never taken over. True on success with `Filename` set to the full name; False
  /// when the file cannot be created (`Filename` then holds the name tried). Raises only when the
  /// GUID generator fails (vcl::EOSError).
  static bool CreateTempFileEx(const vcl::String& Path, vcl::String& Filename);

  /// CreateTempFileEx in the system's temporary folder.
  static bool CreateTempFile(vcl::String& Filename);

  /// Creates a folder named by a new packed GUID (26 characters) in the system's temporary folder.
  /// True with `Path` set to the new folder (without a trailing "/"); False, with `Path`
  /// unchanged, when the temporary folder does not exist or the folder cannot be made.
  static bool CreateTempDir(vcl::String& Path);
};

}  // namespace qrl
