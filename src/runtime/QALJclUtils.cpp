// Adapter over the general utility routines.
#include "runtime/QALJclUtils.h"

#include <filesystem>

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "os/Environment.h"
#include "os/FileSys.h"
#include "os/Process.h"
#include "os/system/SysNet.h"

namespace qrl {

using vcl::String;
using vcl::StringView;

namespace {

// Collects file names by walking folders breadth-first, and answers small questions about the
// environment, the machine and plain texts. The list builder splits its path into a root and
// masks, then puts each entry found through the name test and the attribute test before adding it.
// Subfolders join a queue relative to the root, which yields both full and relative names. The
// functions share no state, and lookups that find nothing report it by an empty text or false.
bool AttributesPass(uint32_t AAsked, const os::FileInfo& AEntry, TJclAttributeMatch AMatch, const TFileMatchFunc& ACustom) {
  // The link bit is dropped so that a linked file compares like a plain one, under amExact too.
  // amCustom still receives the entry with its bits untouched.
  const uint32_t found = AEntry.Attr & ~os::FileSys::faSymLink;
  const bool isFolder = (found & os::FileSys::faDirectory) != 0;
  switch (AMatch) {
    case amAny:
      return !isFolder || (AAsked & os::FileSys::faDirectory) != 0;
    case amExact:
      return found == AAsked;
    case amSubSetOf:
      // With AAsked 0 this accepts just the files without any attribute bit, whereas amSuperSetOf
      // with 0 accepts every file and no folder.
      return (found & AAsked) == found && (!isFolder || (AAsked & os::FileSys::faDirectory) != 0);
    case amSuperSetOf:
      return (found & AAsked) == AAsked && (!isFolder || (AAsked & os::FileSys::faDirectory) != 0);
    case amCustom:
      return ACustom && ACustom(AAsked, AEntry);
  }
  return false;
}

bool IsLink(const String& APath) {
  std::error_code ec;
  // The overload with an error code does not throw on a failed lookup; such a path counts as no
  // link.
  return std::filesystem::is_symlink(vcl::StringToUtf8(APath), ec);
}

bool MatchesAny(const String& AName, const std::vector<String>& AMasks) {
  for (const String& mask : AMasks)
    if (os::FileSys::MatchesMask(AName, mask)) return true;
  return false;
}

}  // namespace

bool QALJclUtils::AdvBuildFileList(const String& Path, uint32_t Attr, vcl::TStrings* Files,
                                   TJclAttributeMatch AttributeMatch, TFileListOptions Options,
                                   const String& SubfoldersMask, const TFileMatchFunc& FileMatchFunc) {
  const size_t slash = Path.rfind(u'/');
  const String root = slash == String::npos ? String(u"./") : Path.substr(0, slash + 1);
  std::vector<String> masks;
  const String maskList = slash == String::npos ? Path : Path.substr(slash + 1);
  // For "a;b" start runs 0, 2, 4 and stops past size 3. An empty list makes one pass that adds no
  // mask, and the fallback "*" then applies.
  for (size_t start = 0; start <= maskList.size();) {
    size_t end = maskList.find(u';', start);
    if (end == String::npos) end = maskList.size();
    String mask = maskList.substr(start, end - start);
    while (!mask.empty() && mask.front() == u' ') mask.erase(0, 1);
    while (!mask.empty() && mask.back() == u' ') mask.pop_back();
    if (!mask.empty()) masks.push_back(mask);
    start = end + 1;
  }
  if (masks.empty()) masks.push_back(u"*");
  if (!os::FileSys::DirectoryExists(root)) return false;

  // Breadth-first over the folders, so a deep tree costs no stack.
  std::vector<String> pending{String()};
  // An index is used because push_back in the body may reallocate the vector; relative is a copy
  // for the same reason.
  for (size_t next = 0; next < pending.size(); ++next) {
    const String relative = pending[next];
    for (const os::FileInfo& entry : os::FileSys::FindFiles(root + relative, u"*")) {
      const bool isFolder = (entry.Attr & os::FileSys::faDirectory) != 0;
      // A null Files still walks the tree and calls the custom function, but collects nothing.
      if (MatchesAny(entry.Name, masks) && AttributesPass(Attr, entry, AttributeMatch, FileMatchFunc) && Files)
        Files->Add((Options & flFullNames) ? root + relative + entry.Name : relative + entry.Name);
      // Links to folders are not followed: a link cycle would never end.
      if (isFolder && (Options & flRecursive) && !IsLink(root + relative + entry.Name) &&
          (!(Options & flMaskedSubfolders) || os::FileSys::MatchesMask(entry.Name, SubfoldersMask)))
        pending.push_back(relative + entry.Name + u"/");
    }
  }
  return true;
}

bool QALJclUtils::GetEnvironmentVar(const String& Name, String& Value, bool Expand) {
  Value.clear();
  if (!os::Environment::Get(Name, Value)) return false;
  if (Expand) Value = os::Environment::Expand(Value);
  return true;
}

String QALJclUtils::GetLocalUserName() { return os::Process::GetUserName(); }

String QALJclUtils::GetLocalComputerName() { return os::Process::GetHostName(); }

String QALJclUtils::GetIPAddress(const String& HostName) {
  const String host = HostName.empty() ? os::Process::GetHostName() : HostName;
  // An embedded null character would end the name early at c_str and resolve a different, shorter
  // host.
  if (host.empty() || host.find(u'\0') != String::npos) return String();
  return vcl::Utf8ToString(os::sys::ResolveIPv4(vcl::StringToUtf8(host).c_str()));
}

String QALJclUtils::PathExtractFileDirFixed(const String& S) {
  const size_t slash = S.rfind(u'/');
  return slash == String::npos ? String() : S.substr(0, slash + 1);
}

String QALJclUtils::StrBefore(StringView SubStr, StringView S) {
  if (SubStr.empty() || SubStr.size() > S.size()) return String(S);
  const String hay = vcl::AnsiLowerCase(S);
  const size_t at = hay.find(vcl::AnsiLowerCase(SubStr));
  // The position found in the lowered copy cuts the original text, so lowering must keep the
  // length. "=" in "name=value" is found at 4, giving "name".
  return at == String::npos ? String(S) : String(S.substr(0, at));
}

vcl::Integer QALJclUtils::StrCompare(StringView S1, StringView S2, bool CaseSensitive) {
  // Length decides before content, so this is no alphabetical order: "b" against "aa" gives -1. It
  // also lets the loop below index both texts by one length.
  if (S1.size() != S2.size()) return static_cast<vcl::Integer>(S1.size()) - static_cast<vcl::Integer>(S2.size());
  const String a = CaseSensitive ? String(S1) : vcl::AnsiLowerCase(S1);
  const String b = CaseSensitive ? String(S2) : vcl::AnsiLowerCase(S2);
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<vcl::Integer>(a[i]) - static_cast<vcl::Integer>(b[i]);
  return 0;
}

String QALJclUtils::StrUpper(StringView S) { return vcl::AnsiUpperCase(S); }

}  // namespace qrl
