#include "os/Process.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

int LocalFunction() { return 7; }

TEST(Process, IdentifiersOfProcessAndThreads) {
  EXPECT_EQ(os::Process::GetCurrentProcessId(), static_cast<uint32_t>(::getpid()));
  // gtest runs the tests on the main thread.
  EXPECT_TRUE(os::Process::IsMainThread());
  EXPECT_EQ(os::Process::GetCurrentThreadId(), os::Process::GetCurrentProcessId());
  uint32_t other = 0;
  bool otherIsMain = true;
  std::thread([&] {
    other = os::Process::GetCurrentThreadId();
    otherIsMain = os::Process::IsMainThread();
  }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, os::Process::GetCurrentThreadId());
  EXPECT_FALSE(otherIsMain);
}

TEST(Process, FilesOfTheProgramAndOfModules) {
  const vcl::String exe = os::Process::GetExeName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(vcl::StringToUtf8(exe), std::filesystem::read_symlink("/proc/self/exe").string());
  // An address inside the program gives the program's file, whatever the current folder.
  EXPECT_EQ(os::Process::GetModuleFileName(reinterpret_cast<const void*>(&LocalFunction)), exe);
  // An address inside a shared library gives that library's resolved file.
  const vcl::String libc = os::Process::GetModuleFileName(reinterpret_cast<const void*>(&::getpid));
  ASSERT_FALSE(libc.empty());
  EXPECT_EQ(libc[0], u'/');
  EXPECT_NE(libc.find(u"libc"), vcl::String::npos) << vcl::StringToUtf8(libc);
  EXPECT_TRUE(std::filesystem::exists(vcl::StringToUtf8(libc)));
  // A library loaded at run time knows its own file from an address inside it.
  void* libm = ::dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(libm, nullptr);
  const vcl::String mathFile = os::Process::GetModuleFileName(::dlsym(libm, "cos"));
  EXPECT_EQ(vcl::StringToUtf8(mathFile), fs::canonical(vcl::StringToUtf8(mathFile)).string());
  EXPECT_NE(mathFile.find(u"libm"), vcl::String::npos) << vcl::StringToUtf8(mathFile);
  ::dlclose(libm);
  EXPECT_TRUE(os::Process::GetModuleFileName(nullptr).empty());
  EXPECT_TRUE(os::Process::GetModuleFileName(reinterpret_cast<const void*>(uintptr_t{16})).empty());
}

TEST(Process, UserAndHostNames) {
  EXPECT_FALSE(os::Process::GetHostName().empty());
  // A user known to the database wins over the environment.
  ostest::ScopedEnv user(u"USER", u"mv-impostor");
  const vcl::String name = os::Process::GetUserName();
  if (const passwd* entry = ::getpwuid(::getuid())) {
    EXPECT_EQ(name, vcl::Utf8ToString(entry->pw_name));
  } else {
    EXPECT_EQ(name, u"mv-impostor");  // no entry: the environment's name
  }
}

TEST(Process, MemoryFigures) {
  const uint64_t before = os::Process::WorkingSetSize();
  EXPECT_GT(before, 0u);
  EXPECT_GE(os::Process::PeakWorkingSetSize(), before);
  EXPECT_GT(os::Process::PrivateBytes(), 0u);
  // Touching 32 MiB raises the working set. The block is filled through a pointer the compiler
  // cannot see through, so an optimised build cannot leave the allocation out.
  std::vector<char> block(32u << 20);
  char* volatile bytes = block.data();
  std::memset(bytes, 1, block.size());
  EXPECT_GE(os::Process::WorkingSetSize(), before + (16u << 20));
  EXPECT_GE(os::Process::PeakWorkingSetSize(), os::Process::WorkingSetSize() - (1u << 20));
  EXPECT_EQ(block[block.size() - 1], 1);
}

TEST(Process, FiguresOfAProcessAndOfTheMachine) {
  // Burn a little processor time on a second thread, so both figures have something to show.
  std::atomic<bool> stop{false};
  std::thread spinner([&stop] {
    volatile uint64_t x = 0;
    while (!stop) x = x + 1;
  });
  uint64_t busy1 = 0, total1 = 0, busy2 = 0, total2 = 0;
  ASSERT_TRUE(os::Process::GetSystemProcessorTimes(busy1, total1));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  os::ProcessFigures own;
  ASSERT_TRUE(os::Process::GetProcessFigures(os::Process::GetCurrentProcessId(), own));
  stop = true;
  spinner.join();
  ASSERT_TRUE(os::Process::GetSystemProcessorTimes(busy2, total2));
  EXPECT_GE(own.ThreadCount, 2);
  EXPECT_GT(own.WorkingSetKiB, 0u);
  EXPECT_GE(own.PeakWorkingSetKiB, own.WorkingSetKiB);
  EXPECT_GT(own.ProcessorTimeMs, 0u);
  EXPECT_GT(busy2, busy1);
  EXPECT_GT(total2, total1);
  EXPECT_LE(busy2 - busy1, total2 - total1);

  os::ProcessFigures none;
  none.ThreadCount = 5;
  EXPECT_FALSE(os::Process::GetProcessFigures(0, none));
  EXPECT_FALSE(os::Process::GetProcessFigures(0x7FFFFFF0u, none));  // above any process id
  EXPECT_EQ(none.ThreadCount, 0);
  EXPECT_EQ(none.WorkingSetKiB, 0u);
}

TEST(Process, SystemNameAndVersion) {
  EXPECT_EQ(os::Process::SystemName(), u"Linux");
  utsname u{};
  ASSERT_EQ(::uname(&u), 0);
  EXPECT_EQ(os::Process::SystemRelease(), vcl::Utf8ToString(u.release));
  int32_t major = -1, minor = -1, patch = -1;
  os::Process::SystemVersion(major, minor, patch);
  EXPECT_GE(major, 3);
  EXPECT_GE(minor, 0);
  EXPECT_GE(patch, 0);
  EXPECT_GE(os::Process::ProcessorCount(), 1);
}

TEST(Process, SleepWaitsAtLeastTheTime) {
  const auto start = std::chrono::steady_clock::now();
  os::Process::Sleep(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
