// Test helpers of the operating-system seam: a private temporary folder removed afterwards, and
// environment variables overridden for one scope.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/Utf.h"
#include "os/Environment.h"

namespace ostest {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/mv-os-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) FPath = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // Give write permission back to anything a test made read-only before removing it.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  /// The folder, without a trailing "/".
  const std::string& Path() const { return FPath; }
  /// A name inside the folder, as UTF-16.
  vcl::String operator/(const std::string& relative) const { return vcl::Utf8ToString(FPath + "/" + relative); }
  std::string Native(const std::string& relative) const { return FPath + "/" + relative; }

 private:
  std::string FPath;
};

/// Sets (or, with std::nullopt, removes) an environment variable and restores it at the end.
class ScopedEnv {
 public:
  ScopedEnv(const vcl::String& name, std::optional<vcl::String> value) : FName(name) {
    vcl::String old;
    if (os::Environment::Get(name, old)) FOld = old;
    if (value)
      os::Environment::Set(name, *value);
    else
      os::Environment::Unset(name);
  }
  ~ScopedEnv() {
    if (FOld)
      os::Environment::Set(FName, *FOld);
    else
      os::Environment::Unset(FName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  vcl::String FName;
  std::optional<vcl::String> FOld;
};

}  // namespace ostest
