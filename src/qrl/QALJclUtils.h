// QALJclUtils: the thin adapter over the helper routines the platform took from a general
// utility pack: environment variables, the user's and the machine's names, a host's address,
// the folder of a file name and three plain text routines.
//
//   QALJclUtils::StrBefore(u"=", u"name=value");      // "name"
//   QALJclUtils::StrCompare(u"abc", u"ABC", false);   // 0
//
// Nothing here keeps state; every routine may be called from any thread.
#pragma once

#include "vcl/Types.h"

namespace qrl {

class QALJclUtils {
 public:
  QALJclUtils() = delete;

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
