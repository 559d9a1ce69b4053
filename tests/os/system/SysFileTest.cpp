// Files at the level of descriptors: how they are opened, read and written, positioned, locked and
// described, and the error numbers of failures.
#include "os/system/SysFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "os/system/SysTestFolder.h"

namespace {

using namespace os::sys;

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// descriptor is opened on it.
void WriteText(const std::string& APath, const std::string& AText) { std::ofstream(APath, std::ios::binary) << AText; }

// Opens the file anew, so it neither depends on nor moves the position of a descriptor under test.
std::string ReadText(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens and keeps the descriptor until the end of the scope.
struct OpenFd {
  // Stays negative when nothing is open. A test that closes the descriptor itself must set this
  // back to -1, or the destructor would close that number again.
  int Fd = -1;
  int Error = 0;
  OpenFd(const std::string& APath, unsigned AFlags, uint32_t APermissions = 0666) {
    // The result is the error number, zero for success; the descriptor comes back through the last
    // argument.
    Error = OpenFile(APath.c_str(), AFlags, APermissions, Fd);
  }
  ~OpenFd() {
    if (Fd >= 0) CloseFile(Fd);
  }
};

struct OpenCase {
  const char* Name;
  // Whether the file is put in place before the open.
  bool Exists;
  unsigned Flags;
  int Error;
};

class SysFileOpen : public ::testing::TestWithParam<OpenCase> {};

// Each case gets a fresh folder, so a file created by one cannot turn another's missing file into
// an existing one. A descriptor must be given exactly when there is no error.
TEST_P(SysFileOpen, AnswersWithTheErrorNumber) {
  const OpenCase& c = GetParam();
  systest::TestFolder folder;
  const std::string path = folder / "file";
  if (c.Exists) WriteText(path, "old");
  OpenFd file(path, c.Flags);
  EXPECT_EQ(file.Error, c.Error);
  EXPECT_EQ(file.Fd >= 0, c.Error == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SysFileOpen,
    ::testing::Values(OpenCase{"ReadMissing", false, ofRead, ENOENT},
                      OpenCase{"ReadExisting", true, ofRead, 0},
                      OpenCase{"WriteMissing", false, ofWrite, ENOENT},
                      OpenCase{"CreateMissing", false, ofWrite | ofCreate, 0},
                      OpenCase{"CreateExisting", true, ofReadWrite | ofCreate, 0},
                      OpenCase{"ExclusiveMissing", false, ofWrite | ofCreate | ofExclusive, 0},
                      OpenCase{"ExclusiveExisting", true, ofWrite | ofCreate | ofExclusive, EEXIST},
                      OpenCase{"NoAccessMode", true, ofCreate, EINVAL}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.Name); });

TEST(SysFile, DescriptorsAreNotInheritedByStartedPrograms) {
  systest::TestFolder folder;
  OpenFd file(folder / "file", ofWrite | ofCreate);
  ASSERT_EQ(file.Error, 0);
  // The flag is expected although the open did not ask for it.
  EXPECT_NE(::fcntl(file.Fd, F_GETFD) & FD_CLOEXEC, 0);
}

TEST(SysFile, NoFollowRefusesALinkAndNonBlockAPipeWithoutReader) {
  systest::TestFolder folder;
  WriteText(folder / "target", "old");
  ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "link").c_str()), 0);
  // These unnamed objects close their descriptors at the end of each statement, so nothing stays
  // open from one check to the next.
  EXPECT_EQ(OpenFd(folder / "link", ofWrite | ofAppend).Error, 0);  // followed without the flag
  EXPECT_EQ(OpenFd(folder / "link", ofWrite | ofAppend | ofNoFollow).Error, ELOOP);
  EXPECT_EQ(OpenFd(folder / "target", ofWrite | ofNoFollow | ofNonBlock).Error, 0);
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  // Without ofNonBlock, opening a pipe for writing would wait for a reader and the test would
  // hang.
  EXPECT_EQ(OpenFd(folder / "pipe", ofWrite | ofNonBlock).Error, ENXIO);
}

TEST(SysFile, CreatesWithThePermissionsGivenLessTheMask) {
  systest::TestFolder folder;
  // The mask belongs to the whole process, so it is put back before any check can leave the test.
  // With it, 0664 less 022 gives 0644.
  const mode_t old = ::umask(022);
  OpenFd file(folder / "file", ofWrite | ofCreate, 0664);
  ::umask(old);
  ASSERT_EQ(file.Error, 0);
  FileStat st;
  ASSERT_EQ(StatFile(file.Fd, st), 0);
  EXPECT_EQ(st.Permissions, 0644u);
  EXPECT_FALSE(st.IsDirectory);
}

TEST(SysFile, ReadsWritesSeeksAndTruncates) {
  systest::TestFolder folder;
  const std::string path = folder / "file";
  OpenFd file(path, ofReadWrite | ofCreate);
  ASSERT_EQ(file.Error, 0);
  size_t done = 0;
  ASSERT_EQ(WriteFile(file.Fd, "abcdef", 6, done), 0);
  EXPECT_EQ(done, 6u);

  int64_t position = -1;
  // Two bytes before the end of six is position 4, from where "ef" is left to read.
  ASSERT_EQ(SeekFile(file.Fd, -2, TSeekFrom::End, position), 0);
  EXPECT_EQ(position, 4);
  char buffer[8] = {};
  size_t got = 0;
  // Asks for eight bytes and gets two: a short read is a success, and the count tells how much of
  // the buffer is valid.
  ASSERT_EQ(ReadFile(file.Fd, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "ef");
  ASSERT_EQ(ReadFile(file.Fd, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u) << "the end of the file reads nothing";

  ASSERT_EQ(SeekFile(file.Fd, 1, TSeekFrom::Begin, position), 0);
  // Counts from the position set just before: 1 + 2 = 3.
  ASSERT_EQ(SeekFile(file.Fd, 2, TSeekFrom::Current, position), 0);
  EXPECT_EQ(position, 3);
  // 3 - 10 would lie before the start of the file, so the call fails and sets the position to -1.
  EXPECT_EQ(SeekFile(file.Fd, -10, TSeekFrom::Current, position), EINVAL);
  EXPECT_EQ(position, -1);

  // Grows the file from six bytes to eight; the two new ones read as zeros, which is why the
  // expected string is given its length.
  ASSERT_EQ(TruncateFile(file.Fd, 8), 0);
  ASSERT_EQ(SyncFile(file.Fd), 0);
  EXPECT_EQ(ReadText(path), std::string("abcdef\0\0", 8)) << "a file grows with zeros";
  ASSERT_EQ(TruncateFile(file.Fd, 2), 0);
  FileStat st;
  ASSERT_EQ(StatPath(path.c_str(), st), 0);
  EXPECT_EQ(st.Size, 2);
}

TEST(SysFile, AppendWritesAtTheEndWhereverThePositionIs) {
  systest::TestFolder folder;
  const std::string path = folder / "log";
  WriteText(path, "one\n");
  OpenFd file(path, ofWrite | ofAppend);
  ASSERT_EQ(file.Error, 0);
  int64_t position = -1;
  // Moves to the start on purpose: a write that obeyed the position would overwrite "one".
  ASSERT_EQ(SeekFile(file.Fd, 0, TSeekFrom::Begin, position), 0);
  size_t done = 0;
  ASSERT_EQ(WriteFile(file.Fd, "two\n", 4, done), 0);
  EXPECT_EQ(ReadText(path), "one\ntwo\n");
}

TEST(SysFile, LocksConflictBetweenTwoOpensOfOneFile) {
  systest::TestFolder folder;
  const std::string path = folder / "file";
  WriteText(path, "x");
  // The two opens hold their locks separately, so they can conflict even within one process.
  OpenFd first(path, ofRead), second(path, ofRead);
  ASSERT_EQ(first.Error, 0);
  ASSERT_EQ(second.Error, 0);
  ASSERT_EQ(TryLockFile(first.Fd, TFileLock::Shared), 0);
  EXPECT_EQ(TryLockFile(second.Fd, TFileLock::Shared), 0) << "readers share";
  // The first descriptor's shared lock is still held, so the second cannot become exclusive, and
  // the call must return at once.
  EXPECT_EQ(TryLockFile(second.Fd, TFileLock::Exclusive), EWOULDBLOCK) << "never waits";
  CloseFile(first.Fd);
  // Keeps the destructor from closing a number that may by then belong to another file.
  first.Fd = -1;
  EXPECT_EQ(TryLockFile(second.Fd, TFileLock::Exclusive), 0) << "the lock goes with the descriptor";
}

TEST(SysFile, StatNamesTheSameFileByPathAndByDescriptor) {
  systest::TestFolder folder;
  const std::string path = folder / "file";
  WriteText(path, "12345");
  // A hard link gives one file two names, so device and inode must agree whichever name is used.
  ASSERT_EQ(::link(path.c_str(), (folder / "other").c_str()), 0);
  OpenFd file(folder / "other", ofRead);
  FileStat byPath, byFd, dir;
  ASSERT_EQ(StatPath(path.c_str(), byPath), 0);
  ASSERT_EQ(StatFile(file.Fd, byFd), 0);
  EXPECT_EQ(byPath.Device, byFd.Device);
  EXPECT_EQ(byPath.Inode, byFd.Inode);
  EXPECT_EQ(byFd.Size, 5);
  ASSERT_EQ(StatPath(folder.Path().c_str(), dir), 0);
  EXPECT_TRUE(dir.IsDirectory);
  EXPECT_NE(dir.Inode, byPath.Inode);
  // A missing path is reported through the result, like other failures.
  EXPECT_EQ(StatPath((folder / "missing").c_str(), dir), ENOENT);
}

TEST(SysFile, SetsPermissionsOfAnOpenFile) {
  systest::TestFolder folder;
  OpenFd file(folder / "file", ofWrite | ofCreate);
  ASSERT_EQ(SetFilePermissions(file.Fd, 0600), 0);
  FileStat st;
  ASSERT_EQ(StatFile(file.Fd, st), 0);
  EXPECT_EQ(st.Permissions, 0600u);
}

TEST(SysFile, RenamesReplacingAndDeletes) {
  systest::TestFolder folder;
  const std::string a = folder / "a", b = folder / "b";
  WriteText(a, "new");
  WriteText(b, "old");
  // Renaming replaces an existing target. The source name is then gone, so the same call fails the
  // second time.
  ASSERT_EQ(RenameFile(a.c_str(), b.c_str()), 0);
  EXPECT_EQ(ReadText(b), "new");
  EXPECT_EQ(RenameFile(a.c_str(), b.c_str()), ENOENT);
  // Only files can be deleted this way; a folder is refused with its own error.
  EXPECT_EQ(DeleteFile(folder.Path().c_str()), EISDIR);
  ASSERT_EQ(DeleteFile(b.c_str()), 0);
  EXPECT_EQ(DeleteFile(b.c_str()), ENOENT);
}

TEST(SysFile, ReportsABadDescriptor) {
  char buffer[4];
  // Starts at 99 so that the zero checked below must have been set by the failing read.
  size_t count = 99;
  int64_t position = 0;
  FileStat st;
  EXPECT_EQ(ReadFile(-1, buffer, sizeof buffer, count), EBADF);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(WriteFile(-1, "x", 1, count), EBADF);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(SeekFile(-1, 0, TSeekFrom::Begin, position), EBADF);
  EXPECT_EQ(StatFile(-1, st), EBADF);
  EXPECT_EQ(CloseFile(-1), EBADF);
}

TEST(SysFile, TellsWhetherAFolderIsWritable) {
  systest::TestFolder folder;
  EXPECT_TRUE(IsWritable(folder.Path().c_str()));
  EXPECT_FALSE(IsWritable((folder / "missing").c_str()));
  // Takes the write permission away; it is given back at the end so that the folder can be
  // removed.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0500), 0);
  if (::geteuid() != 0) {  // the superuser writes anywhere
    EXPECT_FALSE(IsWritable(folder.Path().c_str()));
  }
  ::chmod(folder.Path().c_str(), 0700);
}

TEST(SysFile, CurrentDirectoryFollowsTheProcess) {
  // The current folder is shared by the whole process, so it is remembered here and restored at
  // the end for the tests that follow.
  const std::string before = CurrentDirectory();
  ASSERT_FALSE(before.empty());
  {
    systest::TestFolder folder;
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    char real[4096];
    // The temporary path may lead through links, while the system reports the current folder with
    // links resolved, so the resolved form is compared.
    ASSERT_NE(::realpath(folder.Path().c_str(), real), nullptr);
    EXPECT_EQ(CurrentDirectory(), real);
    // The folder is empty, so it can be removed even while it is the current one.
    ASSERT_EQ(::rmdir(folder.Path().c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), "") << "a removed current folder cannot be read";
  }
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

}  // namespace
