// Threads as the system sees them: values under a key per thread and their destruction, thread
// identifiers and handles, names and the stack.
#include "os/system/SysThread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace os::sys;

// The key's destroy callback is a plain function pointer and cannot capture, so it reports through
// globals. They are atomic because it runs on the ending thread.
std::atomic<int> gDestroyed{0};
std::atomic<intptr_t> gDestroyedValue{0};

void CountDestroy(void* AValue) {
  gDestroyed.fetch_add(1);
  gDestroyedValue.store(reinterpret_cast<intptr_t>(AValue));
}

TEST(SysThread, EachThreadHasItsOwnValueDestroyedAsItEnds) {
  TThreadKey key;
  ASSERT_TRUE(CreateThreadKey(key, &CountDestroy));
  gDestroyed = 0;
  int mine = 1, theirs = 2;
  ASSERT_TRUE(SetThreadValue(key, &mine));

  std::thread([&] {
    EXPECT_EQ(GetThreadValue(key), nullptr) << "a new thread starts without a value";
    EXPECT_TRUE(SetThreadValue(key, &theirs));
    EXPECT_EQ(GetThreadValue(key), &theirs);
  }).join();
  // Joining waits until the thread has ended, its key destructors included, so the count is final
  // here.
  EXPECT_EQ(gDestroyed.load(), 1);
  EXPECT_EQ(gDestroyedValue.load(), reinterpret_cast<intptr_t>(&theirs));
  EXPECT_EQ(GetThreadValue(key), &mine) << "the other thread left this one's value alone";

  std::thread([] {}).join();
  EXPECT_EQ(gDestroyed.load(), 1) << "a thread without a value destroys nothing";
  // The value points to a local of this test, so it is cleared before the key goes.
  SetThreadValue(key, nullptr);
  DeleteThreadKey(key);
}

TEST(SysThread, IdentifiersTellThreadsApart) {
  // Holds because the test body runs on the main thread, whose kernel thread id on Linux equals
  // the process id.
  EXPECT_EQ(CurrentThreadId(), static_cast<uint32_t>(::getpid())) << "the main thread's id is the process's";
  EXPECT_EQ(CurrentThreadHandle(), static_cast<uintptr_t>(::pthread_self()));
  uint32_t otherId = 0;
  uintptr_t otherHandle = 0;
  std::thread([&] {
    otherId = CurrentThreadId();
    otherHandle = CurrentThreadHandle();
  }).join();
  EXPECT_NE(otherId, CurrentThreadId());
  EXPECT_NE(otherId, 0u);
  // The main thread is still running, so its handle cannot have been reused for the joined thread.
  EXPECT_NE(otherHandle, CurrentThreadHandle());
}

TEST(SysThread, NamesKeepTheirFirstFifteenBytes) {
  struct Row {
    std::string Given, Kept;
  };
  // Linux holds 16 bytes for a name with its closing zero. The 15-byte row is the longest that
  // fits whole; the last row is cut after "a-name-longer-t".
  const std::vector<Row> rows = {{"worker", "worker"},
                                 {"exactly15bytes!", "exactly15bytes!"},
                                 {"a-name-longer-than-fifteen", "a-name-longer-t"}};
  for (const Row& row : rows) {
    std::string kept;
    int rc = -1;
    // A thread of its own for each row keeps the test's main thread from being renamed.
    std::thread([&] {
      rc = SetCurrentThreadName(row.Given.c_str());
      char name[32] = {};
      ::pthread_getname_np(::pthread_self(), name, sizeof name);
      kept = name;
    }).join();
    EXPECT_EQ(rc, 0) << row.Given;
    EXPECT_EQ(kept, row.Kept);
  }
}

TEST(SysThread, TheStackTopLiesAboveTheCallersFrame) {
  const void* top = nullptr;
  int rc = -1;
  const char* local = nullptr;
  std::thread([&] {
    char here = 0;
    local = &here;
    // A failed ASSERT in the lambda leaves only the lambda, so rc is checked again after the join;
    // its start value of -1 would also show a call that never happened.
    rc = CurrentThreadStackTop(top);
    ASSERT_EQ(rc, 0);
    EXPECT_GT(static_cast<const char*>(top), &here);
    // The stack grows downwards, so the top is the higher address; the distance must stay under 64
    // << 20 = 67,108,864 bytes.
    EXPECT_LT(static_cast<const char*>(top) - &here, 64 << 20) << "within the thread's own stack";
  }).join();
  EXPECT_EQ(rc, 0);
}

TEST(SysThread, ExitEndsOnlyTheCallingThreadWithItsResult) {
  pthread_t thread;
  // Nothing is returned after the call: the 42 can reach pthread_join only as the thread's exit
  // result.
  auto body = [](void*) -> void* {
    ExitCurrentThread(reinterpret_cast<void*>(intptr_t{42}));
  };
  ASSERT_EQ(::pthread_create(&thread, nullptr, body, nullptr), 0);
  void* result = nullptr;
  ASSERT_EQ(::pthread_join(thread, &result), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(result), 42);
}

}  // namespace
