// Temporary files and file utilities.
#include "core/FileUtils.h"

#include <vector>

#include "base/Format.h"
#include "base/SysUtils.h"
#include "core/CFxString.h"
#include "core/CoreTexts.h"
#include "os/FileSys.h"
#include "os/Paths.h"
#include "runtime/QRLFile.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLSystem.h"

namespace core {

using vcl::String;
using vcl::StringView;

namespace {

// Hands out temporary files as reference-counted objects and wraps common file and folder
// operations. The CFxTempFile factories work out a base folder, a sub-folder path and a bare name
// and pass them to Make; the resulting TQvTempFile joins them in GetFullName and uses them again
// in its destructor to delete the file and prune folders. The split matters because only folders
// named in the sub-folder part are removed, never the base. CFxFile and CFxDirectory mostly
// forward to os::FileSys.
constexpr vcl::Integer kMaxAttempts = 100;
constexpr vcl::Char kFileDelim = os::Paths::PathDelim;

[[noreturn]] void RaiseAttemptsExhausted() {
  throw EQvTempFile(vcl::Format(STempFileNotCreated, {STempFileAttemptsExhausted}));
}

[[noreturn]] void RaiseExists(const String& AFullName) {
  throw EQvTempFile(vcl::Format(STempFileNamedNotCreated, {AFullName, STempFileExists}));
}

// Folder part with its trailing "/" (empty when there is none) and name part of a path.
String FolderPart(const String& APath) {
  const size_t slash = APath.rfind(kFileDelim);
  // The slash stays on the folder part so that it can serve directly as a base folder:
  // "/tmp/a.txt" gives "/tmp/" here and "a.txt" in NamePart.
  return slash == String::npos ? String() : APath.substr(0, slash + 1);
}

String NamePart(const String& APath) {
  const size_t slash = APath.rfind(kFileDelim);
  return slash == String::npos ? APath : APath.substr(slash + 1);
}

// Position of the dot that starts the extension of the name part; npos when there is none.
size_t ExtensionDot(const String& APath) {
  const size_t dot = APath.rfind(u'.');
  const size_t slash = APath.rfind(kFileDelim);
  // A dot before the last slash belongs to a folder name: in "/a.b/c" the dot is at 2 and the
  // slash at 4, so there is no extension.
  if (dot == String::npos || (slash != String::npos && dot < slash)) return String::npos;
  return dot;
}

String ChangeFileExt(const String& APath, const String& AExt) {
  const size_t dot = ExtensionDot(APath);
  // The cut takes the old dot away, so AExt must bring its own; an empty AExt just strips the
  // extension.
  return (dot == String::npos ? APath : APath.substr(0, dot)) + AExt;
}

// A relative folder path that stays below the folder it is put into: empty, "." and ".." parts
// are dropped; ends with "/" unless empty.
String ContainedFolder(const String& AFolder) {
  String result;
  size_t start = 0;
  while (start < AFolder.size()) {
    size_t end = AFolder.find(kFileDelim, start);
    if (end == String::npos) end = AFolder.size();
    const StringView part = StringView(AFolder).substr(start, end - start);
    // Parts are dropped, not resolved: "/../a//b/" gives "a/b/", and "a/../b" gives "a/b/" as
    // well.
    if (!part.empty() && part != u"." && part != u"..") {
      result += part;
      result += kFileDelim;
    }
    start = end + 1;
  }
  return result;
}

vcl::IPtr<IQvTempFile> Make(const String& ABase, const String& ASub, const String& AName) {
  return vcl::IPtr<IQvTempFile>(vcl::New<TQvTempFile>(ABase, ASub, AName));
}

}  // namespace

// ---- TQvTempFile ----

TQvTempFile::TQvTempFile(String ABaseDir, String ASubDir, String AFileName)
    : FBaseDir(std::move(ABaseDir)), FSubDir(std::move(ASubDir)), FFileName(std::move(AFileName)),
      FMaxAttempts(kMaxAttempts) {}

TQvTempFile::~TQvTempFile() {
  try {
    const String fullName = GetFullName();
    // The file may never have been made, since only New hands out one that already exists. Errors
    // are ignored so that the folders below are still tried.
    if (os::FileSys::FileExists(fullName)) CFxFile::Delete(fullName, true);
    String sub = FSubDir;
    for (;;) {
      while (!sub.empty() && sub.back() == kFileDelim) sub.pop_back();
      // Ends the walk once no sub-folder is left; with an empty FSubDir it ends at once, so the
      // base folder is never passed to RemoveDir.
      if (vcl::Trim(sub).empty()) break;
      try {
        os::FileSys::RemoveDir(FBaseDir + sub);
      } catch (const vcl::EOSError&) {
        // A folder that stays keeps its parents from being empty, so going further up is
        // pointless.
        break;  // not empty, or not ours to remove
      }
      const size_t slash = sub.rfind(kFileDelim);
      // Steps to the parent: "G/a/b/" is tried as "G/a/b", then "G/a", then "G", after which no
      // slash remains and sub becomes empty.
      sub = slash == String::npos ? String() : sub.substr(0, slash);
    }
  } catch (...) {
    // Destruction never raises.
  }
}

String TQvTempFile::GetFullName() { return JoinPath({FBaseDir, FSubDir, FFileName}); }

// ---- CFxTempFile ----

vcl::IPtr<IQvTempFile> CFxTempFile::New() {
  for (vcl::Integer attempt = 0; attempt < kMaxAttempts; ++attempt) {
    String name;
    if (CreateTempFile(name)) return Make(FolderPart(name), String(), NamePart(name));
  }
  RaiseAttemptsExhausted();
}

vcl::IPtr<IQvTempFile> CFxTempFile::NewWithExt(const String& AExt) {
  String ext = AExt;
  if (!ext.empty() && ext[0] != u'.') ext.insert(0, 1, u'.');
  for (vcl::Integer attempt = 0; attempt < kMaxAttempts; ++attempt) {
    String created;
    if (!CreateTempFile(created)) continue;
    const String candidate = ChangeFileExt(created, ext);
    // Only the unique stem of the created file is wanted. It must go before the test below,
    // because an extension equal to the generated one makes candidate the same name as created,
    // and each attempt would then find it taken.
    if (os::FileSys::FileExists(created)) CFxFile::Delete(created, true);
    if (!qrl::QRLFile::Exists(candidate)) return Make(FolderPart(candidate), String(), NamePart(candidate));
  }
  RaiseAttemptsExhausted();
}

vcl::IPtr<IQvTempFile> CFxTempFile::NewWithFileName(const String& AFileName, bool ACanOverwrite) {
  String base, sub, name;
  if (!FolderPart(AFileName).empty()) {
    // Sub stays empty here, so the destructor deletes only the file and leaves the caller's folder
    // alone.
    base = FolderPart(AFileName);
    name = NamePart(AFileName);
  } else {
    base = qrl::QRLSystem::GetTempDir();
    sub = qrl::QRLGuid::CreateNewPacked();
    CFxDirectory::Create(base + sub);
    name = AFileName;
  }
  const String fullName = JoinPath({base, sub, name});
  // Checked before Make, because an object made for this name would delete the existing file on
  // destruction.
  if (!ACanOverwrite && qrl::QRLFile::Exists(fullName)) RaiseExists(fullName);
  return Make(base, sub, name);
}

vcl::IPtr<IQvTempFile> CFxTempFile::NewWithFileNameWithSubdir(const String& AFileName, bool ACreateSubdir,
                                                              bool ACanOverwrite) {
  const String base = qrl::QRLSystem::GetTempDir();
  const String relative = ACreateSubdir ? ContainedFolder(FolderPart(AFileName)) : String();
  // The GUID folder is the first level of sub, so the destructor's walk reaches it last. For
  // "../x/r.txt" with ACreateSubdir, relative is "x/" and the name "r.txt".
  const String sub = JoinPath({qrl::QRLGuid::CreateNewPacked(), relative});
  CFxDirectory::Create(base + sub);
  const String name = NamePart(AFileName);
  const String fullName = JoinPath({base, sub, name});
  if (!ACanOverwrite && qrl::QRLFile::Exists(fullName)) RaiseExists(fullName);
  return Make(base, sub, name);
}

// ---- CFxFile ----

void CFxFile::Copy(const String& ASourceFile, const String& ATargetFile, bool ACanOverwrite) {
  os::FileSys::CopyFile(ASourceFile, ATargetFile, ACanOverwrite);
}

void CFxFile::Delete(const String& AFileName, bool AIgnoreError) {
  try {
    os::FileSys::DeleteFile(AFileName);
  } catch (const vcl::EOSError&) {
    if (!AIgnoreError) throw;
  }
}

void CFxFile::Rename(const String& AOldName, const String& ANewName) {
  os::FileSys::RenameFile(AOldName, ANewName, false);
}

void CFxFile::Move(const String& ASrcFileName, const String& ADestFileName) {
  // The last argument is what sets this apart from Rename: true replaces an existing target, false
  // refuses it.
  os::FileSys::RenameFile(ASrcFileName, ADestFileName, true);
}

// Only the last extension goes: "a/report.tar.gz" gives "report.tar", and ".profile" gives an
// empty string.
String CFxFile::ExtractFileNameWithoutExt(const String& AFileName) { return ChangeFileExt(NamePart(AFileName), String()); }

String CFxFile::ReplaceNotAllowedChars(const String& AFileName, const String& AReplacement) {
  String result = AFileName;
  // Each character gets its own pass over the whole text, so a replacement containing a later
  // character is expanded again: with "-?" the text "a:b" becomes "a-?b" and then "a--?b".
  for (vcl::Char c : StringView(u"\\/:*?\"<>|")) {
    String next;
    next.reserve(result.size());
    for (vcl::Char r : result) {
      if (r == c)
        next += AReplacement;
      else
        next += r;
    }
    result = std::move(next);
  }
  return result;
}

// ---- CFxDirectory ----

void CFxDirectory::Create(const String& APath) { os::FileSys::ForceDirectories(APath); }

void CFxDirectory::Delete(const String& APath, bool AIgnoreError) {
  os::FileSys::RemoveDirRecursive(APath, AIgnoreError);
}

void CFxDirectory::Empty(const String& APath, bool AIgnoreError) { os::FileSys::EmptyDir(APath, AIgnoreError); }

}  // namespace core
