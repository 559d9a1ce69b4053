// What a debugging aid asks of the system: the frames of the calling thread's stack.
#include "os/system/SysDebug.h"

#include <execinfo.h>

#include <gtest/gtest.h>

namespace {

constexpr int kCapacity = 64;
void* gSeam[kCapacity];
void* gDirect[kCapacity];
int gSeamCount = 0;
int gDirectCount = 0;

__attribute__((noinline)) void Capture() {
  gSeamCount = os::sys::CaptureFrames(gSeam, kCapacity);
  gDirectCount = ::backtrace(gDirect, kCapacity);
  asm volatile("" ::: "memory");  // keeps the calls calls
}

TEST(SysDebug, CapturesTheFramesTheCallerWouldSee) {
  Capture();
  ASSERT_GE(gDirectCount, 3);
  ASSERT_LT(gDirectCount, kCapacity);
  // Inlined, CaptureFrames adds no frame of its own: the same frames as the system's call made in
  // the same function, except the return addresses inside that function.
  ASSERT_EQ(gSeamCount, gDirectCount);
  for (int i = 2; i < gDirectCount; ++i) EXPECT_EQ(gSeam[i], gDirect[i]) << "frame " << i;
}

TEST(SysDebug, CapturesNoMoreThanAsked) {
  void* frames[2] = {nullptr, nullptr};
  EXPECT_EQ(os::sys::CaptureFrames(frames, 1), 1);
  EXPECT_EQ(frames[1], nullptr);
}

}  // namespace
