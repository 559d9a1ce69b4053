// Core-library text helpers.
#include "core/CFxString.h"

#include "os/Paths.h"
#include "qrl/QRLFile.h"
#include "vcl/SysUtils.h"

namespace core {

using vcl::String;
using vcl::StringView;

namespace {

constexpr vcl::Char kDelim = os::Paths::PathDelim;

bool Blank(StringView s) {
  for (vcl::Char c : s)
    if (c > u' ') return false;
  return true;
}

}  // namespace

// ---- Folders ----

String AddBackslash(StringView APath) {
  String result(APath);
  if (result.empty() || result.back() != kDelim) result += kDelim;
  return result;
}

String IncludeBackslash(StringView APath) { return AddBackslash(APath); }

String ExcludeBackslash(StringView APath) {
  if (!APath.empty() && APath.back() == kDelim) APath.remove_suffix(1);
  return String(APath);
}

String NormalizeFolder(StringView AFolder) {
  String folder = vcl::Trim(AFolder);
  return folder.empty() ? folder : AddBackslash(folder);
}

String JoinPath(std::span<const String> AParts) {
  String result;
  bool first = true;
  for (const String& part : AParts) {
    if (Blank(part)) continue;
    if (!first) result = AddBackslash(result);
    result += part;
    first = false;
  }
  return result;
}

String JoinPath(std::initializer_list<String> AParts) {
  return JoinPath(std::span<const String>(AParts.begin(), AParts.size()));
}

bool CreateTempFile(String& AFileName) { return qrl::QRLTempFunc::CreateTempFile(AFileName); }

}  // namespace core
