// What the test program adds to its start and end: the embedded engine's lock folder, the engine's
// threads stopped before the process ends (so that the leak checker sees a quiet process), and what
// of the engine the leak checker cannot judge.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/Utf.h"
#include "firebird/FbClient.h"
#include "os/Environment.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}

// The engine's plugins use thread-local storage and are unloaded by the engine itself; the leak
// checker then reads their stale dynamic thread-local blocks and fails. Those blocks are not scanned.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace {

/// The embedded engine keeps its lock files in a folder of this program's own, not in the folder a
/// system server (running as another user) may have made its own; the engine is stopped at the end.
class TEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fblock.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fLockDir = pattern;
    ASSERT_TRUE(os::Environment::Set(u"FIREBIRD_LOCK", vcl::Utf8ToString(fLockDir.string())));
  }
  void TearDown() override {
    fbdb::FinalizeFbClientUnit();
    std::error_code ignored;
    std::filesystem::remove_all(fLockDir, ignored);
  }

 private:
  std::filesystem::path fLockDir;
};

const ::testing::Environment* const gEngine = ::testing::AddGlobalTestEnvironment(new TEngineEnvironment);

}  // namespace
