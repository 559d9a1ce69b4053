/*
 * Checks a writer that puts its text into a hidden temporary file beside the target and moves it
 * to the target's name only at Install. The tests drive Create, a plain write to the handle, an
 * optional Close and then Install, and read the folder back between the steps. Counting the
 * folder's entries is how they notice a temporary file that was left behind or removed too early.
 * Further cases cover a writer process that ended without clean-up, targets that may not be
 * replaced, and the errno values returned on failure.
 */
#include "os/system/SysReplacingFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "SysTestFolder.h"

namespace {

// Each test gets its own fixture object and so its own folder; the helpers only pass their calls
// on to it.
class ReplacingFile : public ::testing::Test {
 protected:
  std::string Native(const std::string& AName) const { return FFolder.Native(AName); }
  std::string Read(const std::string& AName) const { return FFolder.Read(AName); }
  void Put(const std::string& AName, const std::string& AText) const { FFolder.Put(AName, AText); }
  size_t EntryCount() const { return FFolder.EntryCount(); }

  systest::TestFolder FFolder;
  // Initialized from FFolder, so it must stay declared after it.
  std::filesystem::path FDir{FFolder.Path()};
  // The assertion returns from this helper only: after a short or failed write the test is marked
  // as failed but goes on.
  static void Write(const os::sys::TReplacingFile& AFile, const std::string& AText) {
    ASSERT_EQ(::write(AFile.Handle(), AText.data(), AText.size()), static_cast<ssize_t>(AText.size()));
  }
};

TEST_F(ReplacingFile, TheTargetChangesOnlyWhenInstalled) {
  Put("t.txt", "old");
  os::sys::TReplacingFile file;
  ASSERT_EQ(file.Create(Native("t.txt"), 0666), 0);
  // A hidden name in the target's folder.
  EXPECT_EQ(std::filesystem::path(file.TempName()).parent_path(), FDir);
  // A result of 0 from rfind with start 0 means that the name begins with the prefix; a match
  // further on is not looked for.
  EXPECT_EQ(std::filesystem::path(file.TempName()).filename().string().rfind(".t.txt.", 0), 0u);
  Write(file, "new");
  EXPECT_EQ(Read("t.txt"), "old");
  ASSERT_EQ(file.Close(true), 0);
  EXPECT_EQ(file.Handle(), -1);
  EXPECT_EQ(Read("t.txt"), "old");
  ASSERT_EQ(file.Install(true), 0);
  EXPECT_EQ(Read("t.txt"), "new");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ReplacingFile, AnAbandonedFileLeavesNothingBehind) {
  Put("t.txt", "old");
  {
    os::sys::TReplacingFile file;
    ASSERT_EQ(file.Create(Native("t.txt"), 0666), 0);
    Write(file, "half");
    // The target and the temporary file, the latter still there until the end of this block
    // destroys the writer.
    EXPECT_EQ(EntryCount(), 2u);
  }
  EXPECT_EQ(Read("t.txt"), "old");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ReplacingFile, AKilledWritersFileGoesWithTheNextWriteAndALiveOnesStays) {
  Put("t.txt", "old");
  // A writer killed in the middle: the process ends without any clean-up of its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Allocated and never deleted, so no destructor can remove the file. The child leaves through
    // _exit with 1 for a failed Create, 2 for a short write and 0 for the state that the parent
    // needs.
    auto* file = new os::sys::TReplacingFile;
    if (file->Create(Native("t.txt"), 0666) != 0) ::_exit(1);
    const std::string half(100000, 'x');
    ::_exit(::write(file->Handle(), half.data(), half.size()) == static_cast<ssize_t>(half.size()) ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(EntryCount(), 2u) << "the killed writer's temporary file is left";
  // Files that only look alike are no one's temporary files and stay.
  const std::string alike[] = {".t.txt.tmp", "t.txt.0123456789abcdef0123.tmp", ".t.txt.0123456789abcdef012.tmp",
                               ".t.txt.0123456789ABCDEF0123.tmp", ".t.txt.0123456789abcdef0123.tmp~"};
  // Each name misses the temporary pattern in one way: no digits, no leading dot, 19 digits
  // instead of 20, capital hex letters, or a character after the ending.
  for (const std::string& name : alike) Put(name, "keep");

  os::sys::TReplacingFile live;
  // Another target on purpose: creating a file for u.txt also removes the left-over of t.txt, so
  // the clean-up is not tied to the name being written.
  ASSERT_EQ(live.Create(Native("u.txt"), 0666), 0);
  EXPECT_EQ(EntryCount(), 1u + std::size(alike) + 1u) << "the left-over went, the live writer's file is there";
  ASSERT_EQ(live.Close(true), 0);  // closed but not installed: still held

  os::sys::TReplacingFile next;
  ASSERT_EQ(next.Create(Native("t.txt"), 0666), 0);
  EXPECT_TRUE(std::filesystem::exists(live.TempName())) << "a running writer's file stays";
  Write(next, "new");
  ASSERT_EQ(next.Install(true), 0);
  ASSERT_EQ(live.Install(true), 0);
  EXPECT_EQ(Read("t.txt"), "new");
  // Nothing was written to this writer, so it installs an empty file.
  EXPECT_EQ(Read("u.txt"), "");
  for (const std::string& name : alike) EXPECT_EQ(Read(name), "keep") << name;
  EXPECT_EQ(EntryCount(), 2u + std::size(alike));
}

TEST_F(ReplacingFile, WithoutReplaceAnExistingTargetStaysAndTheTemporaryGoes) {
  Put("t.txt", "old");
  os::sys::TReplacingFile file;
  ASSERT_EQ(file.Create(Native("t.txt"), 0666), 0);
  Write(file, "new");
  EXPECT_EQ(file.Install(false), EEXIST);
  EXPECT_EQ(Read("t.txt"), "old");
  // The failed Install has removed the temporary file although the writer object still exists.
  EXPECT_EQ(EntryCount(), 1u);

  os::sys::TReplacingFile fresh;
  ASSERT_EQ(fresh.Create(Native("u.txt"), 0666), 0);
  Write(fresh, "made");
  EXPECT_EQ(fresh.Install(false), 0);  // opened and not closed: Install closes it
  EXPECT_EQ(Read("u.txt"), "made");
}

TEST_F(ReplacingFile, FailuresAreErrnoValues) {
  os::sys::TReplacingFile file;
  EXPECT_EQ(file.Create(Native("no/folder/t.txt"), 0666), ENOENT);
  EXPECT_EQ(file.Handle(), -1);
  EXPECT_EQ(file.Install(true), EBADF);  // nothing was created

  std::filesystem::create_directory(FDir / "dir");
  Put("dir/inside.txt", "x");
  os::sys::TReplacingFile overFolder;
  // Create does not object to a folder as the target; the failure shows only at Install.
  ASSERT_EQ(overFolder.Create(Native("dir"), 0666), 0);
  EXPECT_NE(overFolder.Install(true), 0);  // a file cannot replace a folder that has entries
  EXPECT_TRUE(std::filesystem::is_directory(FDir / "dir"));
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ReplacingFile, RenameNoReplaceMovesOnlyToAFreeName) {
  Put("a.txt", "a");
  Put("b.txt", "b");
  // A refused move must leave its source in place, which the next move to c.txt relies on.
  EXPECT_EQ(os::sys::RenameNoReplace(Native("a.txt"), Native("b.txt")), EEXIST);
  EXPECT_EQ(Read("a.txt"), "a");
  EXPECT_EQ(os::sys::RenameNoReplace(Native("a.txt"), Native("c.txt")), 0);
  EXPECT_EQ(Read("c.txt"), "a");
  EXPECT_FALSE(std::filesystem::exists(FDir / "a.txt"));
  EXPECT_EQ(os::sys::RenameNoReplace(Native("missing"), Native("d.txt")), ENOENT);
}

}  // namespace
