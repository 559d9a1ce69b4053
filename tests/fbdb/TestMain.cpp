// What the test program adds to its ends: the engine's threads are stopped before the process
// ends, so that the leak checker sees a quiet process, and the leak checker is told what of the
// engine it cannot judge.
#include <gtest/gtest.h>

#include "fbdb/FbClient.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}

// The engine's plugins use thread-local storage and are unloaded by the engine itself; the leak
// checker then reads their stale dynamic thread-local blocks and fails. Those blocks are not scanned.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace {

class TEngineShutdown : public ::testing::Environment {
 public:
  void TearDown() override { fbdb::FinalizeFbClientUnit(); }
};

const ::testing::Environment* const gEngineShutdown = ::testing::AddGlobalTestEnvironment(new TEngineShutdown);

}  // namespace
