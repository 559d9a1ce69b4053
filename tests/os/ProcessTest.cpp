#include "os/Process.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "TempFolder.h"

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
  EXPECT_TRUE(os::Process::GetModuleFileName(nullptr).empty());
  EXPECT_TRUE(os::Process::GetModuleFileName(reinterpret_cast<const void*>(uintptr_t{16})).empty());
}

TEST(Process, UserAndHostNames) {
  EXPECT_FALSE(os::Process::GetHostName().empty());
  // A user known to the database wins over the environment.
  ostest::ScopedEnv user(u"USER", u"mv-impostor");
  const vcl::String name = os::Process::GetUserName();
  if (const passwd* entry = ::getpwuid(::getuid()))
    EXPECT_EQ(name, vcl::Utf8ToString(entry->pw_name));
  else
    EXPECT_EQ(name, u"mv-impostor");  // no entry: the environment's name
}

TEST(Process, MemoryFigures) {
  const uint64_t before = os::Process::WorkingSetSize();
  EXPECT_GT(before, 0u);
  EXPECT_GE(os::Process::PeakWorkingSetSize(), before);
  EXPECT_GT(os::Process::PrivateBytes(), 0u);
  // Touching 32 MiB raises the working set.
  std::vector<char> block(32u << 20, 1);
  EXPECT_GE(os::Process::WorkingSetSize(), before + (16u << 20));
  EXPECT_GE(os::Process::PeakWorkingSetSize(), os::Process::WorkingSetSize() - (1u << 20));
  EXPECT_EQ(block[block.size() - 1], 1);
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
