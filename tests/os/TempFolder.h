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
  vcl::String operator/(const std::string& ARelative) const { return vcl::Utf8ToString(Native(ARelative)); }
};

/// Sets (or, with std::nullopt, removes) an environment variable and restores it at the end.
class ScopedEnv {
 public:
  ScopedEnv(const vcl::String& AName, std::optional<vcl::String> AValue) : FName(AName) {
    vcl::String old;
    if (os::Environment::Get(AName, old)) FOld = old;
    if (AValue)
      os::Environment::Set(AName, *AValue);
    else
      os::Environment::Unset(AName);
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
