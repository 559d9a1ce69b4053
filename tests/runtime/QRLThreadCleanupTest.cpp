#include "runtime/QRLThreadCleanup.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/Thread.h"

namespace {

// Other units may have procedures registered too; these tests look only at their own.
std::mutex gLock;
std::string gCalls;
void Log(char AC) {
  std::lock_guard<std::mutex> g(gLock);
  gCalls.push_back(AC);
}
std::string TakeCalls() {
  std::lock_guard<std::mutex> g(gLock);
  std::string r;
  r.swap(gCalls);
  return r;
}

void ProcA() { Log('A'); }
void ProcB() { Log('B'); }
void ProcRaises() {
  Log('X');
  throw std::runtime_error("clean-up failed");
}

class ThreadCleanup : public ::testing::Test {
 protected:
  void SetUp() override { TakeCalls(); }
};

TEST_F(ThreadCleanup, RunsNewestFirstAndSwallowsFailures) {
  qrl::RegisterFinalizeProc(ProcA);
  qrl::RegisterFinalizeProc(ProcRaises);
  qrl::RegisterFinalizeProc(ProcB);
  EXPECT_NO_THROW(qrl::RunFinalizeProcs());
  EXPECT_EQ(TakeCalls(), "BXA");
  qrl::RunFinalizeProcs();  // the list is left as it was
  EXPECT_EQ(TakeCalls(), "BXA");

  qrl::UnregisterFinalizeProc(ProcB);
  EXPECT_EQ(TakeCalls(), "B");  // called once on unregistering
  EXPECT_THROW(qrl::UnregisterFinalizeProc(ProcRaises), std::runtime_error);
  EXPECT_EQ(TakeCalls(), "X");
  qrl::RunFinalizeProcs();
  EXPECT_EQ(TakeCalls(), "A");  // neither runs any more
  qrl::UnregisterFinalizeProc(ProcA);
  EXPECT_EQ(TakeCalls(), "A");
  qrl::UnregisterFinalizeProc(ProcA);  // not registered: nothing
  qrl::RunFinalizeProcs();
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ThreadCleanup, AProcedureRegisteredTwiceRunsTwiceAndLeavesOneAtATime) {
  qrl::RegisterFinalizeProc(ProcA);
  qrl::RegisterFinalizeProc(ProcA);
  qrl::RunFinalizeProcs();
  EXPECT_EQ(TakeCalls(), "AA");
  qrl::UnregisterFinalizeProc(ProcA);
  qrl::RunFinalizeProcs();
  EXPECT_EQ(TakeCalls(), "AA");  // one from unregistering, one still registered
  qrl::UnregisterFinalizeProc(ProcA);
  TakeCalls();
}

thread_local std::vector<int>* tCache = nullptr;
std::atomic<int> gFreed{0};
void FreeCache() {
  if (!tCache) return;
  delete tCache;
  tCache = nullptr;
  ++gFreed;
}

TEST_F(ThreadCleanup, FreesTheStateOfTheThreadThatRunsIt) {
  qrl::RegisterFinalizeProc(FreeCache);
  gFreed = 0;
  tCache = new std::vector<int>(3);
  std::thread t([] {
    tCache = new std::vector<int>(5);
    qrl::RunFinalizeProcs();
    EXPECT_EQ(tCache, nullptr);
  });
  t.join();
  EXPECT_EQ(gFreed, 1);
  EXPECT_NE(tCache, nullptr);  // this thread's cache is untouched
  qrl::UnregisterFinalizeProc(FreeCache);
  EXPECT_EQ(tCache, nullptr);
  EXPECT_EQ(gFreed, 2);
}

class TQuickThread : public vcl::TThread {
 public:
  ~TQuickThread() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override { tCache = new std::vector<int>(1); }
};

class TIdleThread : public vcl::TThread {
 public:
  ~TIdleThread() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override {}
};

// Every platform thread runs the registry as its last action, once the unit is initialised.
TEST_F(ThreadCleanup, EveryPlatformThreadRunsItAtItsEnd) {
  qrl::InitializeThreadCleanupUnit();
  qrl::RegisterFinalizeProc(FreeCache);
  gFreed = 0;
  {
    TQuickThread t;
    t.Start();
    t.WaitFor();
  }
  EXPECT_EQ(gFreed, 1);
  qrl::UnregisterFinalizeProc(FreeCache);
  qrl::RegisterFinalizeProc(ProcA);
  qrl::FinalizeThreadCleanupUnit();  // runs the list once here, then empties it and unhooks
  EXPECT_EQ(TakeCalls(), "A");
  qrl::RunFinalizeProcs();
  EXPECT_EQ(TakeCalls(), "");  // emptied
  qrl::RegisterFinalizeProc(ProcB);
  {
    TIdleThread t;
    t.Start();
    t.WaitFor();
  }
  EXPECT_EQ(TakeCalls(), "");  // no longer hooked to the end of threads
  qrl::UnregisterFinalizeProc(ProcB);
  TakeCalls();
  qrl::InitializeThreadCleanupUnit();
}

// Runs on ending threads while units register and unregister: every run sees a whole list.
TEST_F(ThreadCleanup, RunsWhileTheListChanges) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> runners;
  for (int i = 0; i < 4; ++i)
    runners.emplace_back([&] {
      while (!stop) qrl::RunFinalizeProcs();
    });
  for (int i = 0; i < 500; ++i) {
    qrl::RegisterFinalizeProc(ProcA);
    qrl::RegisterFinalizeProc(ProcB);
    qrl::UnregisterFinalizeProc(ProcA);
    qrl::UnregisterFinalizeProc(ProcB);
  }
  stop = true;
  for (auto& t : runners) t.join();
  TakeCalls();
  qrl::RunFinalizeProcs();
  EXPECT_EQ(TakeCalls(), "");
}

}  // namespace
