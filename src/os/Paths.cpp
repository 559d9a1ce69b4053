// The system's folders.
#include "os/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "os/Environment.h"

namespace os {
namespace {

// The value of an environment variable when it holds an absolute path, without trailing "/"
// (the root stays "/"); empty otherwise.
vcl::String AbsoluteFromEnv(const char16_t* AName) {
  vcl::String value = Environment::Get(AName);
  if (value.empty() || value[0] != u'/') return vcl::String();
  while (value.size() > 1 && value.back() == u'/') value.pop_back();
  return value;
}

// An absolute value of the variable wins; otherwise ARelative is appended to HomeDir(). With
// HOME=/home/u/ and XDG_CACHE_HOME unset, CacheHome() gives /home/u/.cache. The result is empty
// when no home is found either, and the folder need not exist.
vcl::String Under(const char16_t* AVariable, const char16_t* ARelative) {
  vcl::String folder = AbsoluteFromEnv(AVariable);
  if (!folder.empty()) return folder;
  vcl::String home = Paths::HomeDir();
  if (home.empty()) return vcl::String();
  // Only the root comes back from HomeDir() ending in "/"; adding another would give "//.config".
  if (home != u"/") home += u'/';
  return home + ARelative;
}

}  // namespace

vcl::String Paths::TempDir() {
  vcl::String folder = AbsoluteFromEnv(u"TMPDIR");
  if (folder.empty()) folder = u"/tmp";
  // TMPDIR=/var/tmp// ends as /var/tmp/, while the root keeps its single "/".
  if (folder.back() != u'/') folder += u'/';
  return folder;
}

vcl::String Paths::HomeDir() {
  vcl::String home = AbsoluteFromEnv(u"HOME");
  if (!home.empty()) return home;
  // The strings of the entry live in this buffer, so it must outlast the copy into home.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives a return of 0 with found left null, so both are tested.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return vcl::String();
  home = vcl::Utf8ToString(found->pw_dir);
  while (home.size() > 1 && home.back() == u'/') home.pop_back();
  return home;
}

vcl::String Paths::ConfigHome() { return Under(u"XDG_CONFIG_HOME", u".config"); }

vcl::String Paths::DataHome() { return Under(u"XDG_DATA_HOME", u".local/share"); }

vcl::String Paths::CacheHome() { return Under(u"XDG_CACHE_HOME", u".cache"); }

vcl::String Paths::CurrentDir() {
  std::vector<char> buffer(512);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      vcl::String dir = vcl::SystemNameToString(buffer.data());
      // A removed current folder is reported as "(unreachable)..." by some kernels.
      if (dir.empty() || dir[0] != u'/') return vcl::String();
      return dir;
    }
    // ERANGE means the path did not fit: the buffer doubles from 512 bytes, and the last try has 2
    // MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return vcl::String();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace os
