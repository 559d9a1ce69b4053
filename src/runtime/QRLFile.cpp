// Paths, file queries, folders, masks and temporary files.
#include "runtime/QRLFile.h"

#include <vector>

#include "base/Guid.h"
#include "base/SysUtils.h"
#include "os/FileSys.h"
#include "os/Paths.h"
#include "os/system/SysFile.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLSystem.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

using vcl::Integer;
using vcl::String;
using vcl::StringView;

namespace {

// Path arithmetic works on text alone: a path is cut into parts, "." and ".." are resolved, and
// the parts are joined again, so GetFullPath and PathRelativePathTo share Components and Join.
// SplitPathToParts supplies the pieces that TrimPathWithEllipsis shortens, and
// GetSpecialFolderLocation supplies the parent of GetZefaLocalAppDataDir. Queries and creation go
// to the os layer. Temporary names come from new GUIDs, and the exclusive creation of the file
// decides whether a name is taken.
constexpr char16_t kDelim = os::Paths::PathDelim;

// The parts of a path between delimiters, with "." and empty parts dropped and ".." taking the
// previous part away (never above the root).
std::vector<String> Components(StringView APath) {
  std::vector<String> parts;
  size_t start = 0;
  // The bound includes size() so that the part after the last delimiter is visited too; an empty
  // path yields one empty part, which is dropped. "/a/../b/" gives just "b".
  while (start <= APath.size()) {
    size_t end = APath.find(kDelim, start);
    if (end == StringView::npos) end = APath.size();
    StringView part = APath.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// The result has no delimiter at either end, so callers add the root themselves. AFrom at or past
// the end gives the empty text.
String Join(const std::vector<String>& AParts, size_t AFrom = 0) {
  String result;
  for (size_t i = AFrom; i < AParts.size(); ++i) {
    if (i > AFrom) result += kDelim;
    result += AParts[i];
  }
  return result;
}

bool HasWildcards(StringView AName) { return AName.find_first_of(u"*?") != StringView::npos; }

// The text of a number in upper-case hexadecimal, right-aligned with blanks to `width`.
String HexBlankPadded(uint64_t AValue, size_t AWidth) {
  // One digit is the minimum here, so no leading zeros appear and the blanks do the padding: 0x1F
  // at width 4 becomes two blanks and "1F".
  String digits = vcl::IntToHex(static_cast<vcl::UInt64>(AValue), 1);
  if (digits.size() < AWidth) digits.insert(0, AWidth - digits.size(), u' ');
  return digits;
}

String TempFileName(const vcl::TGUID& AG) {
  uint64_t d4 = 0;
  // Byte 0 lands in the lowest eight bits. The cast must come before the shift, because shifts
  // reach 56 bits and an int is too narrow for them.
  for (int i = 0; i < 8; ++i) d4 |= static_cast<uint64_t>(AG.D4[i]) << (8 * i);
  return u"File_" + HexBlankPadded(AG.D1, 8) + HexBlankPadded(AG.D2, 4) + HexBlankPadded(AG.D3, 4) +
         HexBlankPadded(d4, 16) + u"_~QVT";
}

// An empty folder returns the name unchanged, which keeps it relative instead of moving it to the
// root.
String Combine(const String& AFolder, const String& AName) {
  if (AFolder.empty()) return AName;
  if (AFolder.back() == kDelim) return AFolder + AName;
  return AFolder + kDelim + AName;
}

}  // namespace

// ---- QRLFile ----

String QRLFile::GetFullPath(const String& Path, const String& BasePath) {
  String result = Path;
  // An empty Path also goes below BasePath, so "" against "/base" gives "/base/" with the
  // delimiter kept.
  if (!BasePath.empty() && (Path.empty() || Path[0] != kDelim)) result = Combine(BasePath, Path);
  if (result.empty()) return result;
  // BasePath may itself be relative, hence this second step against the current folder. When that
  // folder is unknown, the root stands in.
  if (result[0] != kDelim) {
    String current = os::Paths::CurrentDir();
    result = Combine(current.empty() ? String(1, kDelim) : current, result);
  }
  // Components loses a trailing delimiter, so it is noted first and put back later. The size test
  // there keeps the root from becoming "//".
  const bool trailing = result.back() == kDelim;
  String expanded = kDelim + Join(Components(result));
  if (trailing && expanded.size() > 1) expanded += kDelim;
  return expanded;
}

void QRLFile::SplitPathToParts(const String& AFullPath, String& ADrive, String& APath, String& AFile) {
  // The outputs are cleared before the path is read, so AFullPath must not be the same object as
  // any of them.
  ADrive.clear();
  APath.clear();
  AFile.clear();
  String t = vcl::Trim(AFullPath);
  if (!t.empty() && t[0] == kDelim) {
    ADrive = String(1, kDelim);
    t.erase(0, 1);
  }
  const size_t last = t.rfind(kDelim);
  if (last != String::npos) {
    AFile = t.substr(last + 1);
    t.resize(last + 1);
  } else {
    AFile = t;
    t.clear();
  }
  APath = t;
}

String QRLFile::TrimPathWithEllipsis(const String& APath, Integer ACount) {
  String drive, folder, file;
  SplitPathToParts(APath, drive, folder, file);
  // Counted in 64 bits: a count near the Integer's lower end must not wrap around.
  const vcl::Int64 keep = std::max<vcl::Int64>(
      0, vcl::Int64{ACount} - static_cast<vcl::Int64>(drive.size()) - static_cast<vcl::Int64>(file.size()) - 3);
  // For "/dir/sub/f.txt" and a count of 12, keep is 12 - 1 - 5 - 3 = 3, giving "/dir...f.txt". The
  // root and file name are never cut, so a small count can still give a longer result.
  return drive + folder.substr(0, std::min<size_t>(folder.size(), static_cast<size_t>(keep))) + u"..." + file;
}

bool QRLFile::Exists(const String& AName) { return os::FileSys::FileExists(AName); }

vcl::Int64 QRLFile::FileSize(const String& AName) {
  const size_t slash = AName.rfind(kDelim);
  const String name = slash == String::npos ? AName : AName.substr(slash + 1);
  // Only the name part is searched for wildcards; a "*" in the folder part is taken literally.
  if (!HasWildcards(name)) {
    os::FileInfo info;
    return os::FileSys::GetFileInfo(AName, info) ? info.Size : -1;
  }
  const String folder = slash == String::npos ? String(u".") : AName.substr(0, slash + 1);
  std::vector<os::FileInfo> found = os::FileSys::FindFiles(folder, name);
  return found.empty() ? -1 : found.front().Size;
}

void QRLFile::FileClose(vcl::NativeUInt Handle) {
  // A handle of -1 held in the unsigned type is far above INT32_MAX and is skipped here; the test
  // also keeps the cast to int from changing the value.
  if (Handle <= static_cast<vcl::NativeUInt>(INT32_MAX)) os::sys::CloseFile(static_cast<int>(Handle));
}

String QRLFile::ExtractFileNameFromWindowsPath(const String& FileName) {
  // "C:f.txt" gives "f.txt", and a path ending in "\" gives the empty text. A "/" does not
  // separate here.
  const size_t last = FileName.find_last_of(u"\\:");
  return last == String::npos ? FileName : FileName.substr(last + 1);
}

String QRLFile::GetSpecialFolderLocation(Integer AFolderType) {
  String folder;
  switch (AFolderType) {
    case CSIDL_CONTROLS:
    case CSIDL_PRINTERS:
    case CSIDL_BITBUCKET:
    case CSIDL_DRIVES:
    case CSIDL_NETWORK:
      // Returns directly, because an empty folder after the switch means failure and raises.
      return String();
    case CSIDL_DESKTOP:
      folder = os::Paths::HomeDir();
      // Without this test an unknown home folder would become the relative path "Desktop" and slip
      // past the check for an empty folder below.
      if (!folder.empty()) folder = Combine(folder, u"Desktop");
      break;
    case CSIDL_PERSONAL:
    case CSIDL_PROFILE:
      folder = os::Paths::HomeDir();
      break;
    case CSIDL_APPDATA:
      folder = os::Paths::ConfigHome();
      break;
    case CSIDL_LOCAL_APPDATA:
      folder = os::Paths::DataHome();
      break;
    case CSIDL_INTERNET_CACHE:
      folder = os::Paths::CacheHome();
      break;
    default:
      break;
  }
  if (folder.empty()) throw EQRLFile(SSpecialFolderError);
  return folder;
}

String QRLFile::GetZefaLocalAppDataDir() {
  const String folder = Combine(GetSpecialFolderLocation(CSIDL_LOCAL_APPDATA), u"Zefa Software") + kDelim;
  if (!os::FileSys::DirectoryExists(folder)) {
    // Only EOSError is swallowed; any other exception reaches the caller.
    try {
      os::FileSys::ForceDirectories(folder);
    } catch (const vcl::EOSError&) {
      // Reported by whoever writes into it.
    }
  }
  return folder;
}

bool QRLFile::MatchesMasks(const String& ASubject, const String& AMasks) {
  size_t start = 0;
  // Masks are tried from left to right and the first match ends the search. An empty AMasks is one
  // empty mask, so the result is false.
  while (start <= AMasks.size()) {
    size_t end = AMasks.find(u';', start);
    if (end == String::npos) end = AMasks.size();
    StringView mask = StringView(AMasks).substr(start, end - start);
    while (!mask.empty() && (mask.front() == u' ' || mask.front() == u'\t')) mask.remove_prefix(1);
    while (!mask.empty() && (mask.back() == u' ' || mask.back() == u'\t')) mask.remove_suffix(1);
    if (!mask.empty() && os::FileSys::MatchesMask(ASubject, String(mask))) return true;
    start = end + 1;
  }
  return false;
}

String QRLFile::PathRelativePathTo(const String& AbsPath, const String& BasePath) {
  if (AbsPath.empty() || BasePath.empty() || AbsPath[0] != kDelim || BasePath[0] != kDelim) return String();
  const std::vector<String> to = Components(AbsPath);
  const std::vector<String> from = Components(BasePath);
  size_t common = 0;
  while (common < to.size() && common < from.size() && to[common] == from[common]) ++common;
  String result;
  // Each base folder below the common part costs one "..": "/a/b/f.txt" against "/a/c" shares "a",
  // climbs once and gives "../b/f.txt".
  for (size_t i = common; i < from.size(); ++i) {
    if (!result.empty()) result += kDelim;
    result += u"..";
  }
  // Nothing to climb means the base contains the target, or equals it, in which case "." is the
  // whole result.
  if (result.empty()) result = u".";
  if (common < to.size()) result += kDelim + Join(to, common);
  return result;
}

// ---- QRLTempFunc ----

bool QRLTempFunc::CreateTempFileEx(const String& Path, String& Filename) {
  for (;;) {
    // The name is made outside the try block, so a failing GUID generator raises to the caller. A
    // false result from CreateNewFile starts another round with a new GUID, while an exception
    // ends the loop.
    Filename = Combine(Path, TempFileName(QRLGuid::CreateNew()));
    try {
      if (os::FileSys::CreateNewFile(Filename)) return true;
    } catch (const vcl::Exception&) {
      return false;
    }
  }
}

bool QRLTempFunc::CreateTempFile(String& Filename) { return CreateTempFileEx(QRLSystem::GetTempDir(), Filename); }

bool QRLTempFunc::CreateTempDir(String& Path) {
  const String temp = QRLSystem::GetTempDir();
  if (!os::FileSys::DirectoryExists(temp)) return false;
  // No delimiter is inserted, so this relies on the temporary folder's path ending with one.
  const String folder = temp + QRLGuid::CreateNewPacked();
  try {
    os::FileSys::CreateDir(folder);
  } catch (const vcl::Exception&) {
    return false;
  }
  Path = folder;
  return true;
}

}  // namespace qrl
