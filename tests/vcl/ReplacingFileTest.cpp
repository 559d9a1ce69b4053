/*
 * Checks a file that is written under a temporary name and then takes its target's place, and a
 * rename that refuses a name in use. The order is Create, writing through Handle, an optional
 * Close, then Install; until Install the target keeps its old content. Results are 0 or an errno
 * value. The entry counts show whether a temporary was left behind.
 */
#include "vcl/ReplacingFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "TempDirFixture.h"

namespace {

class ReplacingFile : public vcltest::TempDirTest {
 protected:
  // A failed ASSERT leaves only this helper, not the calling test, which goes on after it.
  static void Write(const vcl::TReplacingFile& file, const std::string& text) {
    // A short write fails as well, since the count must equal the whole text.
    ASSERT_EQ(::write(file.Handle(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
};

TEST_F(ReplacingFile, TheTargetChangesOnlyWhenInstalled) {
  Put("t.txt", "old");
  vcl::TReplacingFile file;
  ASSERT_EQ(file.Create(Native("t.txt"), 0666), 0);
  // A hidden name in the target's folder.
  EXPECT_EQ(std::filesystem::path(file.TempName()).parent_path(), FDir);
  // rfind with position 0 tests for a prefix: the name is a dot, the target's name, another dot
  // and then more.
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
    vcl::TReplacingFile file;
    ASSERT_EQ(file.Create(Native("t.txt"), 0666), 0);
    Write(file, "half");
    // The target and the temporary, which goes when the object leaves this scope.
    EXPECT_EQ(EntryCount(), 2u);
  }
  EXPECT_EQ(Read("t.txt"), "old");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ReplacingFile, WithoutReplaceAnExistingTargetStaysAndTheTemporaryGoes) {
  Put("t.txt", "old");
  vcl::TReplacingFile file;
  ASSERT_EQ(file.Create(Native("t.txt"), 0666), 0);
  Write(file, "new");
  EXPECT_EQ(file.Install(false), EEXIST);
  EXPECT_EQ(Read("t.txt"), "old");
  // The object still exists here, so the refused Install itself has removed the temporary.
  EXPECT_EQ(EntryCount(), 1u);

  vcl::TReplacingFile fresh;
  ASSERT_EQ(fresh.Create(Native("u.txt"), 0666), 0);
  Write(fresh, "made");
  EXPECT_EQ(fresh.Install(false), 0);  // opened and not closed: Install closes it
  EXPECT_EQ(Read("u.txt"), "made");
}

TEST_F(ReplacingFile, FailuresAreErrnoValues) {
  vcl::TReplacingFile file;
  EXPECT_EQ(file.Create(Native("no/folder/t.txt"), 0666), ENOENT);
  EXPECT_EQ(file.Handle(), -1);
  EXPECT_EQ(file.Install(true), EBADF);  // nothing was created

  std::filesystem::create_directory(FDir / "dir");
  Put("dir/inside.txt", "x");
  vcl::TReplacingFile overFolder;
  ASSERT_EQ(overFolder.Create(Native("dir"), 0666), 0);
  // Only failure is required, not a particular errno value.
  EXPECT_NE(overFolder.Install(true), 0);  // a file cannot replace a folder that has entries
  EXPECT_TRUE(std::filesystem::is_directory(FDir / "dir"));
  // Just the folder: its inside.txt is not counted, and the temporary is gone.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ReplacingFile, RenameNoReplaceMovesOnlyToAFreeName) {
  Put("a.txt", "a");
  Put("b.txt", "b");
  EXPECT_EQ(vcl::RenameNoReplace(Native("a.txt"), Native("b.txt")), EEXIST);
  // The refused rename leaves the source where it was.
  EXPECT_EQ(Read("a.txt"), "a");
  EXPECT_EQ(vcl::RenameNoReplace(Native("a.txt"), Native("c.txt")), 0);
  EXPECT_EQ(Read("c.txt"), "a");
  EXPECT_FALSE(std::filesystem::exists(FDir / "a.txt"));
  EXPECT_EQ(vcl::RenameNoReplace(Native("missing"), Native("d.txt")), ENOENT);
}

}  // namespace
