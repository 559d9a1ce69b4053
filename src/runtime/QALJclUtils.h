// QALJclUtils: the thin adapter over the helper routines the platform took from a general
// utility pack: environment variables, the user's and the machine's names, a host's address,
// the folder of a file name, file lists built by masks and three plain text routines.
//
//   QALJclUtils::StrBefore(u"=", u"name=value");      // "name"
//   QALJclUtils::StrCompare(u"abc", u"ABC", false);   // 0
//
// Nothing here keeps state; every routine may be called from any thread.
#pragma once

#include <functional>

#include "base/Types.h"
#include "os/FileSys.h"

namespace vcl {
class TStrings;
}

namespace qrl {

/// How AdvBuildFileList compares an entry's attributes with the asked ones.
enum TJclAttributeMatch { amAny, amExact, amSubSetOf, amSuperSetOf, amCustom };

/// Options of AdvBuildFileList (bits of TFileListOptions).
enum TFileListOption : uint8_t { flFullNames = 1, flRecursive = 2, flMaskedSubfolders = 4 };
using TFileListOptions = uint8_t;

/// Decides for amCustom whether an entry is listed: the asked attributes and the entry found.
using TFileMatchFunc = std::function<bool(uint32_t Attr, const os::FileInfo& Entry)>;

class QALJclUtils {
 public:
  QALJclUtils() = delete;

  /// Adds to `Files` the entries found by `Path`: a folder followed by one or more masks separated
  /// by ";" ("/data/in/*.txt;*.csv"; a bare folder with a trailing "/" means every entry). An entry
  /// is listed when its name matches a mask and its attributes (os::FileSys::fa... bits) pass
  /// `AttributeMatch` against `Attr`: amAny always, amExact equal, amSubSetOf only bits of `Attr`,
  /// amSuperSetOf every bit of `Attr`, amCustom as `FileMatchFunc` says. Folders are listed only
  /// when `Attr` holds faDirectory (or amCustom accepts them); "." and ".." never.
  /// flRecursive descends into the subfolders (with flMaskedSubfolders only those whose names
  /// match `SubfoldersMask`); flFullNames lists full names, otherwise names relative to the folder
  /// of `Path`. False, with nothing added, when the folder does not exist.
  static bool AdvBuildFileList(const vcl::String& Path, uint32_t Attr, vcl::TStrings* Files,
                               TJclAttributeMatch AttributeMatch = amSuperSetOf, TFileListOptions Options = 0,
                               const vcl::String& SubfoldersMask = vcl::String(),
                               const TFileMatchFunc& FileMatchFunc = nullptr);

  /// The value of the environment variable `Name` in `Value` (cleared first), with its "%NAME%"
  /// references expanded when `Expand`. False, with `Value` empty, when the variable is not set.
  static bool GetEnvironmentVar(const vcl::String& Name, vcl::String& Value, bool Expand);

  /// The name of the user the process runs as; empty when unknown.
  static vcl::String GetLocalUserName();

  /// The machine's name; empty when unknown.
  static vcl::String GetLocalComputerName();

  /// The first IPv4 address of `HostName` in dotted form ("127.0.0.1"); an empty name asks for this
  /// machine's own name. Empty when the name cannot be resolved.
  static vcl::String GetIPAddress(const vcl::String& HostName);

  /// The folder part of a file name with its trailing "/" ("/a/b/f.txt" gives "/a/b/", "/f" gives
  /// "/"); empty for a name without a folder.
  static vcl::String PathExtractFileDirFixed(const vcl::String& S);

  /// The text of `S` before the first occurrence of `SubStr`, found ignoring case; the whole of `S`
  /// when `SubStr` does not occur (or is empty).
  static vcl::String StrBefore(vcl::StringView SubStr, vcl::StringView S);

  /// 0 when the texts are equal (ignoring case unless `CaseSensitive`); otherwise the difference of
  /// the lengths when they differ, else the difference of the first differing characters (compared
  /// in lower case when case is ignored).
  static vcl::Integer StrCompare(vcl::StringView S1, vcl::StringView S2, bool CaseSensitive);

  /// The upper case of each character (the length stays).
  static vcl::String StrUpper(vcl::StringView S);
};

}  // namespace qrl
