// The running process: its identifier, random bytes, the standard error channel, ending at once.
#include "os/system/SysProcess.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace os::sys;

TEST(SysProcess, ProcessIdIsTheSystems) { EXPECT_EQ(ProcessId(), static_cast<uint32_t>(::getpid())); }

TEST(SysProcess, RandomBytesFillTheWholeBufferAndDiffer) {
  // Large enough to need more than one read of the source.
  std::string a(1 << 20, '\0'), b(1 << 20, '\0');
  ASSERT_EQ(FillRandom(a.data(), a.size()), 0);
  ASSERT_EQ(FillRandom(b.data(), b.size()), 0);
  EXPECT_NE(a, b);
  EXPECT_NE(a.substr(a.size() - 64), std::string(64, '\0')) << "the end of the buffer is filled too";
  EXPECT_EQ(FillRandom(nullptr, 0), 0);
}

TEST(SysProcess, WritesToTheStandardErrorStream) {
  ::testing::internal::CaptureStderr();
  WriteStandardError("last words\nand more", 10);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "last words");
}

TEST(SysProcess, ExitEndsAtOnceWithTheCode) {
  const auto exitWithHandler = [] {
    std::atexit([] { std::_Exit(99); });  // must not run
    ExitProcessNow(7);
  };
  EXPECT_EXIT(exitWithHandler(), ::testing::ExitedWithCode(7), "");
}

}  // namespace
