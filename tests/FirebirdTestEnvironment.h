// The embedded Firebird engine's environment for a test program, the same for every program that
// opens a database: the engine keeps its lock files in a folder of the program's own (not in the
// folder a system server, running as another user, may have made its own), the engine's threads
// are stopped before the process ends (so that the leak checker sees a quiet process), and what of
// the engine the leak checker cannot judge is left out of its report.
//
// Include this header in exactly one source of the test program: it defines the leak checker's
// hooks and registers the environment with GoogleTest.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "TestTempFolder.h"
#include "base/Utf.h"
#include "firebird/FbClient.h"
#include "os/Environment.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}

// The engine's plugins use thread-local storage and are unloaded by the engine itself; the leak
// checker would then read their stale dynamic thread-local blocks and fail. Those blocks are not scanned.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace mirvanetest {

class TFirebirdEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    FLockFolder = std::make_unique<TempFolder>("fblock.");
    ASSERT_TRUE(os::Environment::Set(u"FIREBIRD_LOCK", vcl::Utf8ToString(FLockFolder->Path())));
  }
  void TearDown() override {
    fbdb::FinalizeFbClientUnit();
    FLockFolder.reset();
  }

 private:
  std::unique_ptr<TempFolder> FLockFolder;
};

inline const ::testing::Environment* const gFirebirdEngine =
    ::testing::AddGlobalTestEnvironment(new TFirebirdEngineEnvironment);

}  // namespace mirvanetest
