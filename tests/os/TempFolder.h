// Test helpers of the operating-system seam: a private temporary folder removed afterwards, and
// environment variables overridden for one scope.
#pragma once

#include <optional>
#include <string>

#include "TestTempFolder.h"
#include "base/Utf.h"
#include "os/Environment.h"

namespace ostest {

/// The tests' temporary folder, with names inside it also as UTF-16.
class TempFolder : public mirvanetest::TempFolder {
 public:
  TempFolder() : mirvanetest::TempFolder("mv-os-test-") {}
  /// A name inside the folder, as UTF-16.
  vcl::String operator/(const std::string& relative) const { return vcl::Utf8ToString(Native(relative)); }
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
