/*
 * Runs os::FileSys, os::TMappedFile and os::TExclusiveFileLock on real files, folders, links,
 * pipes and sockets in a temporary folder. Files are mostly prepared and inspected through the
 * standard library and system calls, so that the tested code does not have to vouch for itself.
 * Failures are compared by their system error code, and listings of the folder show that a refused
 * or abandoned write left nothing behind.
 */
#include "os/FileSys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "os/Clock.h"
#include "os/MappedFile.h"

namespace fs = std::filesystem;

namespace {

using os::FileSys;

// The test framework builds a new fixture object for each test, so FT and its files are not shared
// between tests. FT / name gives the path as the string type the tested calls take, FT.Native the
// one for the standard library and the system.
class FileSysTest : public ::testing::Test {
 protected:
  // Makes missing parent folders and replaces any old content. The stream is a temporary that
  // closes at the end of its statement, so the bytes are in the file on return.
  void Put(const std::string& ARelative, const std::string& ABytes) {
    fs::create_directories(fs::path(FT.Native(ARelative)).parent_path());
    std::ofstream(FT.Native(ARelative), std::ios::binary) << ABytes;
  }
  // A file that cannot be opened reads as empty text, so an empty result alone does not prove that
  // the file exists.
  std::string Get(const std::string& ARelative) {
    std::ifstream in(FT.Native(ARelative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, to see that no temporary file was left behind.
  std::vector<std::string> Names(const std::string& ARelative = "") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FT.Native(ARelative))) names.push_back(e.path().filename().string());
    // A directory is listed in no defined order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives the error code of the EOSError that AF raises, or 0 when it raises nothing, so success
  // and failure fit in one table column. An exception of another type passes through and fails the
  // test.
  template <typename F>
  int ErrnoOf(F&& AF) {
    try {
      AF();
    } catch (const vcl::EOSError& e) {
      EXPECT_FALSE(e.Message().empty());
      return e.ErrorCode;
    }
    return 0;
  }

  ostest::TempFolder FT;
};

TEST_F(FileSysTest, FactsOfFilesFoldersAndMissingNames) {
  Put("a.txt", "hello");
  Put("dir/inner.txt", "");
  fs::create_symlink(FT.Native("a.txt"), FT.Native("link"));
  fs::create_symlink(FT.Native("gone"), FT.Native("dangling"));
  static const struct {
    const char* name;
    bool file, folder;
    int64_t size;
    uint32_t attr;
  } rows[] = {
      {"a.txt", true, false, 5, 0},
      {"dir", false, true, -1, FileSys::faDirectory},
      {"dir/inner.txt", true, false, 0, 0},
      {"link", true, false, 5, 0},  // links report their target
      {"dangling", true, false, -1, FileSys::faSymLink},
      {"missing", false, false, -1, FileSys::faInvalid},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The dangling link departs from its row: it does not count as an existing file, yet its
    // attribute is faSymLink and not faInvalid, which tells it from a missing name.
    EXPECT_EQ(FileSys::FileExists(FT / row.name), row.file && std::string(row.name) != "dangling");
    EXPECT_EQ(FileSys::DirectoryExists(FT / row.name), row.folder);
    EXPECT_EQ(FileSys::FileSize(FT / row.name), row.size);
    EXPECT_EQ(FileSys::GetAttributes(FT / row.name), row.attr);
  }
  // The second name is six characters long, with a zero after "/tmp". Cut at the zero it would
  // name an existing folder, so the answers below show that the whole text is looked at.
  for (const vcl::String& bad : {vcl::String(), vcl::String(u"/tmp\0x", 6)}) {
    EXPECT_FALSE(FileSys::FileExists(bad));
    EXPECT_FALSE(FileSys::DirectoryExists(bad));
    EXPECT_EQ(FileSys::FileSize(bad), -1);
    EXPECT_EQ(FileSys::GetAttributes(bad), FileSys::faInvalid);
  }
}

TEST_F(FileSysTest, ModificationTimeInUtcAndLocalTime) {
  ostest::ScopedEnv tz(u"TZ", u"CET-1CEST,M3.5.0,M10.5.0/3");
  Put("f", "x");
  // 2024-07-01 10:30:15.250 UTC
  const timespec times[2] = {{1719829815, 250000000}, {1719829815, 250000000}};
  // Sets access and modification time alike; the quarter second shows that fractions survive the
  // conversion.
  ASSERT_EQ(::utimensat(AT_FDCWD, FT.Native("f").c_str(), times, 0), 0);
  os::FileInfo info;
  ASSERT_TRUE(FileSys::GetFileInfo(FT / "f", info));
  EXPECT_EQ(info.Name, u"f");
  EXPECT_EQ(info.Size, 1);
  EXPECT_NEAR(info.TimeUTC, vcl::EncodeDateTime(2024, 7, 1, 10, 30, 15, 250), 1e-9);
  // The zone is two hours ahead of UTC on this date, so 10:30 becomes 12:30.
  EXPECT_NEAR(info.Time, vcl::EncodeDateTime(2024, 7, 1, 12, 30, 15, 250), 1e-9);
  EXPECT_FALSE(FileSys::GetFileInfo(FT / "missing", info));
  // The failed call has cleared the record, which still held "f" from the call before.
  EXPECT_EQ(info.Name, u"");
}

TEST_F(FileSysTest, HiddenAndReadOnlyAttributes) {
  Put(".hidden", "");
  Put("visible", "");
  EXPECT_EQ(FileSys::GetAttributes(FT / ".hidden"), FileSys::faHidden);
  EXPECT_EQ(FileSys::GetAttributes(FT / "visible"), 0u);
  FileSys::SetReadOnly(FT / "visible", true);
  EXPECT_EQ(FileSys::GetAttributes(FT / "visible"), FileSys::faReadOnly);
  // Read-only means that owner, group and others have all lost their write bit. It is checked in
  // the mode itself, besides what GetAttributes says.
  EXPECT_EQ(fs::status(FT.Native("visible")).permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  FileSys::SetReadOnly(FT / "visible", false);
  EXPECT_EQ(FileSys::GetAttributes(FT / "visible"), 0u);
  EXPECT_EQ(ErrnoOf([&] { FileSys::SetReadOnly(FT / "missing", true); }), ENOENT);
}

TEST_F(FileSysTest, CreatingFolders) {
  // CreateDir makes a single level and raises when the folder exists or its parent is missing.
  // ForceDirectories below makes all missing levels and accepts a folder that is already there.
  FileSys::CreateDir(FT / "one");
  EXPECT_TRUE(fs::is_directory(FT.Native("one")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateDir(FT / "one"); }), EEXIST);
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateDir(FT / "no/parent"); }), ENOENT);

  // Doubled and trailing slashes add no level of their own.
  FileSys::ForceDirectories(FT / "a/b//c/");
  EXPECT_TRUE(fs::is_directory(FT.Native("a/b/c")));
  FileSys::ForceDirectories(FT / "a/b/c");  // existing is fine
  Put("file", "");
  // A file in the way is an error both as the last part of the path and in the middle of it; it is
  // not taken for an existing folder.
  EXPECT_EQ(ErrnoOf([&] { FileSys::ForceDirectories(FT / "file"); }), ENOTDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ForceDirectories(FT / "file/sub"); }), ENOTDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ForceDirectories(u""); }), ENOENT);
  // A name with a zero inside is refused as a whole, instead of creating a folder called "x".
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateDir(vcl::String(u"x\0y", 3)); }), EINVAL);
}

TEST_F(FileSysTest, DeletingFilesAndFolders) {
  Put("f", "x");
  Put("full/f", "x");
  FileSys::CreateDir(FT / "empty");
  FileSys::DeleteFile(FT / "f");
  EXPECT_FALSE(fs::exists(FT.Native("f")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::DeleteFile(FT / "f"); }), ENOENT);
  // Systems differ in the error they give for unlinking a folder, so any error will do here.
  EXPECT_NE(ErrnoOf([&] { FileSys::DeleteFile(FT / "empty"); }), 0);  // never a folder
  EXPECT_EQ(ErrnoOf([&] { FileSys::RemoveDir(FT / "full"); }), ENOTEMPTY);
  FileSys::RemoveDir(FT / "empty");
  EXPECT_FALSE(fs::exists(FT.Native("empty")));
}

TEST_F(FileSysTest, RecursiveRemovalNeverFollowsLinks) {
  Put("keep/precious.txt", "mine");
  Put("tree/a/b/c.txt", "1");
  Put("tree/.hidden", "2");
  // Two links lead out of the tree, one to a folder and one to a file. Removal has to delete the
  // links themselves; following either would destroy the file in "keep".
  fs::create_directory_symlink(FT.Native("keep"), FT.Native("tree/a/link-to-keep"));
  fs::create_symlink(FT.Native("keep/precious.txt"), FT.Native("tree/file-link"));
  // Unlinking needs write permission on the folder, not on the file, so a read-only file does not
  // stop the removal.
  FileSys::SetReadOnly(FT / "tree/a/b/c.txt", true);  // read-only files go too

  FileSys::RemoveDirRecursive(FT / "tree", false);
  EXPECT_FALSE(fs::exists(FT.Native("tree")));
  EXPECT_EQ(Get("keep/precious.txt"), "mine");

  // A link given as the folder is removed itself.
  fs::create_directory_symlink(FT.Native("keep"), FT.Native("alias"));
  FileSys::RemoveDirRecursive(FT / "alias", false);
  // symlink_status looks at the link itself. A plain exists would follow it and could report a
  // link left behind as gone if its target had vanished.
  EXPECT_FALSE(fs::exists(fs::symlink_status(FT.Native("alias"))));
  EXPECT_EQ(Get("keep/precious.txt"), "mine");

  EXPECT_EQ(ErrnoOf([&] { FileSys::RemoveDirRecursive(FT / "missing", false); }), ENOENT);
  // The path of a file is refused, so this call cannot be used to delete single files.
  EXPECT_EQ(ErrnoOf([&] { FileSys::RemoveDirRecursive(FT / "keep/precious.txt", false); }), ENOTDIR);
  // With true as the second argument a missing folder, or an empty name, is passed over without an
  // error.
  FileSys::RemoveDirRecursive(FT / "missing", true);  // silent
  FileSys::RemoveDirRecursive(u"", true);
}

TEST_F(FileSysTest, EmptyDirKeepsTheFolder) {
  Put("box/a", "1");
  Put("box/sub/b", "2");
  Put("box/.c", "3");
  // The folder holds a file, a filled subfolder and a dot file; all three have to go while "box"
  // itself stays.
  FileSys::EmptyDir(FT / "box", false);
  EXPECT_TRUE(fs::is_directory(FT.Native("box")));
  EXPECT_TRUE(fs::is_empty(FT.Native("box")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::EmptyDir(FT / "box/none", false); }), ENOENT);
}

TEST_F(FileSysTest, RenameWithAndWithoutReplace) {
  static const struct {
    bool targetExists;
    bool replace;
    int err;
    const char* finalTarget;
  } rows[] = {
      {false, false, 0, "new"},
      {false, true, 0, "new"},
      {true, true, 0, "new"},
      {true, false, EEXIST, "old"},  // refused, both files untouched
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.targetExists) + std::to_string(row.replace));
    // Each row starts afresh: the source is written again and the target of the row before
    // removed, as a refused rename leaves both files in place.
    Put("src", "new");
    fs::remove(FT.Native("dst"));
    if (row.targetExists) Put("dst", "old");
    EXPECT_EQ(ErrnoOf([&] { FileSys::RenameFile(FT / "src", FT / "dst", row.replace); }), row.err);
    EXPECT_EQ(Get("dst"), row.finalTarget);
    // The source is gone after a successful rename and still there after a refused one.
    EXPECT_EQ(fs::exists(FT.Native("src")), row.err != 0);
  }
  EXPECT_EQ(ErrnoOf([&] { FileSys::RenameFile(FT / "none", FT / "x", false); }), ENOENT);
  // Folders move too.
  Put("d1/f", "in folder");
  // A folder moves under its new name together with what it holds.
  FileSys::RenameFile(FT / "d1", FT / "d2", false);
  EXPECT_EQ(Get("d2/f"), "in folder");
}

TEST_F(FileSysTest, CopyKeepsContentModeAndTimeAndNeverLeavesParts) {
  std::string big(200000, 'x');
  // As 7 is odd, i * 7 passes through all 256 byte values before it repeats. The content thus
  // holds zeros and line ends, which a copy made as text would damage.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Put("src.bin", big);
  ::chmod(FT.Native("src.bin").c_str(), 0640);
  // A time years back, so that a copy stamped with the current time would not pass the comparison
  // below.
  const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ::utimensat(AT_FDCWD, FT.Native("src.bin").c_str(), times, 0);

  FileSys::CopyFile(FT / "src.bin", FT / "copy.bin", false);
  EXPECT_EQ(Get("copy.bin"), big);
  EXPECT_EQ(fs::status(FT.Native("copy.bin")).permissions() & fs::perms::all, fs::perms(0640));
  os::FileInfo a, b;
  ASSERT_TRUE(FileSys::GetFileInfo(FT / "src.bin", a));
  ASSERT_TRUE(FileSys::GetFileInfo(FT / "copy.bin", b));
  EXPECT_DOUBLE_EQ(a.TimeUTC, b.TimeUTC);

  Put("other", "other");
  // Without leave to replace, the existing target is refused and, as the next line shows, keeps
  // its content.
  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(FT / "other", FT / "copy.bin", false); }), EEXIST);
  EXPECT_EQ(Get("copy.bin"), big);
  FileSys::CopyFile(FT / "other", FT / "copy.bin", true);
  EXPECT_EQ(Get("copy.bin"), "other");

  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(FT / "missing", FT / "x", true); }), ENOENT);
  FileSys::CreateDir(FT / "folder");
  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(FT / "folder", FT / "x", true); }), EISDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(FT / "other", FT / "no/such/dir/x", true); }), ENOENT);
  // The failed copies left neither a target "x" nor a temporary file, and the missing folders were
  // not created.
  EXPECT_EQ(Names(), (std::vector<std::string>{"copy.bin", "folder", "other", "src.bin"}));
}

TEST_F(FileSysTest, CopyAndAtomicWriteRefuseWhatIsNoFileToReplace) {
  // A pipe, socket or device is no file to copy or replace: refused at once, without waiting for
  // a pipe's other end or reading a device that never ends. Links that lead round in a loop name
  // no file either. Each is left as it was, with nothing written beside it.
  Put("plain", "plain");
  ASSERT_EQ(::mkfifo(FT.Native("fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sockPath = FT.Native("sock");
  // The address holds the path in an array of fixed size. The path has to be shorter than the
  // array, both for the copy below and to keep a final zero, which the {} above provides.
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), address.sun_path);
  // Binding creates the name in the folder. Closing the socket does not remove it, so a socket
  // file stays behind for the checks.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  fs::create_symlink("/dev/zero", FT.Native("zero"));
  // The two links name each other, so following either one never arrives at a file.
  fs::create_symlink("loop2", FT.Native("loop1"));
  fs::create_symlink("loop1", FT.Native("loop2"));
  // Compares the message and not the code, because a pipe is refused with EINVAL, which can stand
  // for many other failures too.
  const auto textOf = [](const auto& AStep) -> std::string {
    try {
      AStep();
    } catch (const vcl::EOSError& e) {
      return vcl::StringToUtf8(e.Message());
    }
    return "no error";
  };
  const std::string notAFile = "Not a regular file", loop = "Too many levels of symbolic links";
  const std::vector<std::string> before = Names();
  // What a copy reads from.
  for (const char* name : {"fifo", "zero", "loop1"})
    EXPECT_EQ(textOf([&] { FileSys::CopyFile(FT / name, FT / "copy", true); }), name[0] == 'l' ? loop : notAFile)
        << name;
  // What a copy or an atomic write replaces (never a device here: one would be replaced for real).
  for (const char* name : {"fifo", "sock", "loop1", "loop2"}) {
    // Of these names only the two loops begin with "l"; the pipe and the socket get the other
    // message.
    const std::string expected = name[0] == 'l' ? loop : notAFile;
    EXPECT_EQ(textOf([&] { FileSys::CopyFile(FT / "plain", FT / name, true); }), expected) << name;
    EXPECT_EQ(textOf([&] { FileSys::WriteFileAtomic(FT / name, "x"); }), expected) << name;
    // The producer writes nothing, so the refusal cannot depend on a first piece arriving.
    EXPECT_EQ(textOf([&] { FileSys::WriteFileAtomicPieces(FT / name, [](const auto&) {}); }), expected) << name;
    EXPECT_EQ(textOf([&] { FileSys::WriteFileAtomicInPlace(FT / name, 1, [](char* AData) { *AData = 'x'; }); }),
              expected)
        << name;
  }
  // Neither a file "copy" nor a temporary one has been added by the refused calls.
  EXPECT_EQ(Names(), before);
  // The type is read without following links, to show that the name itself was not replaced by a
  // regular file.
  EXPECT_EQ(fs::symlink_status(FT.Native("fifo")).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(FT.Native("sock")).type(), fs::file_type::socket);
  for (const char* name : {"zero", "loop1", "loop2"}) EXPECT_TRUE(fs::is_symlink(FT.Native(name))) << name;
}

TEST_F(FileSysTest, ExclusiveCreation) {
  // True means that this call made the file, false that the name was already taken. Other
  // failures, such as a missing parent folder, raise.
  EXPECT_TRUE(FileSys::CreateNewFile(FT / "once"));
  EXPECT_EQ(FileSys::FileSize(FT / "once"), 0);
  // Gives the file some content, so that a second creation that emptied it would be noticed.
  Put("once", "kept");
  EXPECT_FALSE(FileSys::CreateNewFile(FT / "once"));
  EXPECT_EQ(Get("once"), "kept");  // never truncated
  FileSys::CreateDir(FT / "dir");
  // A folder takes the name just as a file does, which is reported as false and not as an error.
  EXPECT_FALSE(FileSys::CreateNewFile(FT / "dir"));
  // The target does not exist, so following the link would create "elsewhere".
  fs::create_symlink(FT.Native("elsewhere"), FT.Native("trap"));
  EXPECT_FALSE(FileSys::CreateNewFile(FT / "trap"));  // a link is never followed to create
  EXPECT_FALSE(fs::exists(FT.Native("elsewhere")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateNewFile(FT / "no/dir/x"); }), ENOENT);
}

TEST_F(FileSysTest, WholeFileReadAndAtomicWrite) {
  // The content has a zero in the middle; its length, not the zero, has to decide how much is
  // written and read back.
  FileSys::WriteFileAtomic(FT / "data", std::string("a\0b", 3));
  EXPECT_EQ(FileSys::ReadFile(FT / "data"), std::string("a\0b", 3));
  ::chmod(FT.Native("data").c_str(), 0604);
  FileSys::WriteFileAtomic(FT / "data", "second");
  EXPECT_EQ(Get("data"), "second");
  // Mode 0604 is unusual enough not to come from the defaults for new files, so it shows that the
  // mode of the replaced file is carried over.
  EXPECT_EQ(fs::status(FT.Native("data")).permissions() & fs::perms::all, fs::perms(0604));
  FileSys::WriteFileAtomic(FT / "data", "");
  EXPECT_EQ(FileSys::ReadFile(FT / "data"), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"data"});

  FileSys::CreateDir(FT / "dir");
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomic(FT / "dir", "x"); }), EISDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomic(FT / "none/x", "x"); }), ENOENT);
  // A pipe and links that lead round in a loop name no file to replace: refused and left as they are.
  ASSERT_EQ(::mkfifo(FT.Native("fifo").c_str(), 0600), 0);
  fs::create_symlink(FT.Native("loop2"), FT.Native("loop1"));
  fs::create_symlink(FT.Native("loop1"), FT.Native("loop2"));
  // The pipe gives EINVAL for being the wrong kind of file, the loop ELOOP because it cannot be
  // resolved at all.
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomic(FT / "fifo", "x"); }), EINVAL);
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomic(FT / "loop1", "x"); }), ELOOP);
  EXPECT_TRUE(fs::is_fifo(FT.Native("fifo")));
  EXPECT_TRUE(fs::is_symlink(FT.Native("loop1")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"data", "dir", "fifo", "loop1", "loop2"}));
  EXPECT_EQ(ErrnoOf([&] { FileSys::ReadFile(FT / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ReadFile(FT / "dir"); }), EISDIR);
  // The refused write to "dir" did not leave a temporary file inside it either.
  EXPECT_TRUE(fs::is_empty(FT.Native("dir")));
}

TEST_F(FileSysTest, AtomicWriteInPlace) {
  // The content is written where the file's pages are: several pages, a single byte, nothing.
  std::string large(3 * 1024 * 1024 + 5, '\0');
  // The second term shifts the pattern by one at each 4096 bytes. Without it all such blocks would
  // be alike, as 4096 * 7 is a multiple of 256, and swapped or repeated pages would go unseen.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  // The contents go from large to empty, so that bytes left over from the longer file before would
  // show up.
  for (const std::string& content : {large, std::string("x"), std::string()}) {
    // The size is given first, and the filler then writes exactly that many bytes at AData. For
    // the empty content it writes nothing and does not touch the pointer.
    FileSys::WriteFileAtomicInPlace(FT / "data", content.size(), [&](char* AData) {
      std::copy(content.begin(), content.end(), AData);
    });
    EXPECT_EQ(FileSys::ReadFile(FT / "data"), content);
  }
  ::chmod(FT.Native("data").c_str(), 0604);
  FileSys::WriteFileAtomicInPlace(FT / "data", 4, [](char* AData) { std::copy_n("four", 4, AData); });
  EXPECT_EQ(Get("data"), "four");
  EXPECT_EQ(fs::status(FT.Native("data")).permissions() & fs::perms::all, fs::perms(0604));

  // A filler that gives up leaves the old content and no temporary file behind.
  EXPECT_THROW(FileSys::WriteFileAtomicInPlace(FT / "data", 1 << 20,
                                               [](char*) { throw std::runtime_error("nothing to give"); }),
               std::runtime_error);
  // The filler had asked for 1 MiB; the four old bytes show that the unfinished file did not take
  // the place of the old one.
  EXPECT_EQ(Get("data"), "four");
  EXPECT_EQ(Names(), std::vector<std::string>{"data"});
  FileSys::CreateDir(FT / "dir");
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomicInPlace(FT / "dir", 1, [](char*) {}); }), EISDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomicInPlace(FT / "none/x", 1, [](char*) {}); }), ENOENT);
}

TEST_F(FileSysTest, AtomicWriteInPieces) {
  // Pieces of every size (none, one byte, several pages) make the file they add up to.
  std::string large(3 * 1024 * 1024 + 5, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  // A producer that hands the large content to the writer it is given, used here both for a write
  // that succeeds and for ones that fail.
  const auto inPieces = [&](const std::function<void(std::string_view)>& AWrite) {
    // An empty piece is allowed and adds nothing to the file.
    AWrite({});
    // The pieces grow as 1, 4, 13, 40 and so on, starting at 0, 1, 5 and 18. The offset moves on
    // by the old step before the step grows, and substr shortens the last piece to what is left.
    for (size_t at = 0, step = 1; at < large.size(); at += step, step = step * 3 + 1)
      AWrite(std::string_view(large).substr(at, step));
  };
  FileSys::WriteFileAtomicPieces(FT / "data", inPieces);
  EXPECT_EQ(FileSys::ReadFile(FT / "data"), large);
  // The blocks of the device taken ahead of the writes are given back beyond the end: the file
  // keeps no more of them than its size needs (and what the file system adds).
  struct stat written{};
  ASSERT_EQ(::stat(FT.Native("data").c_str(), &written), 0);
  // st_blocks counts units of 512 bytes whatever the block size of the file system. The spare 256
  // KiB leave room for its own bookkeeping but not for a large reserve kept beyond the end.
  EXPECT_LT(static_cast<int64_t>(written.st_blocks) * 512, static_cast<int64_t>(large.size()) + 256 * 1024);
  ::chmod(FT.Native("data").c_str(), 0604);
  // A producer that never calls the writer makes an empty file; it does not leave the old content
  // standing.
  FileSys::WriteFileAtomicPieces(FT / "data", [](const std::function<void(std::string_view)>&) {});
  EXPECT_EQ(Get("data"), "");
  EXPECT_EQ(fs::status(FT.Native("data")).permissions() & fs::perms::all, fs::perms(0604));
  FileSys::WriteFileAtomicPieces(FT / "data", [](const auto& AWrite) {
    AWrite("fo");
    AWrite("ur");
  });
  EXPECT_EQ(Get("data"), "four");

  // A producer that gives up after pieces were written leaves the old content and no temporary
  // file behind.
  EXPECT_THROW(FileSys::WriteFileAtomicPieces(FT / "data",
                                              [&](const std::function<void(std::string_view)>& AWrite) {
                                                // All pieces are handed over before the exception,
                                                // so even a complete new content is dropped when the
                                                // producer fails.
                                                inPieces(AWrite);
                                                throw std::runtime_error("the rest is missing");
                                              }),
               std::runtime_error);
  EXPECT_EQ(Get("data"), "four");
  EXPECT_EQ(Names(), std::vector<std::string>{"data"});
  FileSys::CreateDir(FT / "dir");
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomicPieces(FT / "dir", inPieces); }), EISDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomicPieces(FT / "none/x", inPieces); }), ENOENT);
  EXPECT_EQ(Names(), (std::vector<std::string>{"data", "dir"}));
}

TEST_F(FileSysTest, ReadRegularFileRefusesEverythingElse) {
  // Read whole, and in pieces (a file of several pieces, joined again).
  const auto pieces = [](const vcl::String& APath) {
    std::string all;
    FileSys::ReadRegularFilePieces(APath, [&](std::string_view APiece) {
      // The callback is not to be called with an empty piece, so a reader need not provide for
      // one.
      EXPECT_FALSE(APiece.empty());
      all.append(APiece);
    });
    return all;
  };
  std::string big(200000, 'b');
  // This pattern repeats after 182 bytes (7 * 26), which is no power of two. Neighbouring pieces
  // of the usual sizes therefore differ, and joining them in the wrong order would show.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  Put("data", "abc");
  Put("big", big);
  fs::create_symlink(FT.Native("data"), FT.Native("link"));
  EXPECT_EQ(FileSys::ReadRegularFile(FT / "data"), "abc");
  EXPECT_EQ(FileSys::ReadRegularFile(FT / "link"), "abc");  // a link to a regular file is read
  EXPECT_EQ(pieces(FT / "link"), "abc");
  EXPECT_EQ(pieces(FT / "big"), big);
  // Mapped: the same bytes; an empty file maps nothing.
  const auto mapped = [](const vcl::String& APath) {
    // The mapping ends with this function, so the bytes are copied into the returned string while
    // it still stands.
    const os::TMappedFile file(APath);
    EXPECT_FALSE(file.Cut());
    // An empty file has no address to read from: Data() is null, as checked below, and must not be
    // handed to the string.
    return file.Size() == 0 ? std::string()
                            : std::string(reinterpret_cast<const char*>(file.Data()), file.Size());
  };
  Put("empty", "");
  EXPECT_EQ(mapped(FT / "link"), "abc");
  EXPECT_EQ(mapped(FT / "big"), big);
  EXPECT_EQ(mapped(FT / "empty"), "");
  EXPECT_EQ(os::TMappedFile(FT / "empty").Data(), nullptr);
  ASSERT_EQ(::mkfifo(FT.Native("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", FT.Native("zero"));
  FileSys::CreateDir(FT / "dir");
  // All four ways in refuse with the same EINVAL, a folder included, where ReadFile gives EISDIR.
  // Waiting for a writer on the pipe or reading the endless device would hang the test.
  for (const char* name : {"fifo", "zero", "dir"}) {  // returns at once, reads nothing
    EXPECT_EQ(ErrnoOf([&] { FileSys::ReadRegularFile(FT / name); }), EINVAL) << name;
    EXPECT_EQ(ErrnoOf([&] { pieces(FT / name); }), EINVAL) << name;
    EXPECT_EQ(ErrnoOf([&] { FileSys::CheckRegularFile(FT / name); }), EINVAL) << name;
    EXPECT_EQ(ErrnoOf([&] { mapped(FT / name); }), EINVAL) << name;
  }
  EXPECT_NO_THROW(FileSys::CheckRegularFile(FT / "link"));
  EXPECT_EQ(ErrnoOf([&] { FileSys::CheckRegularFile(FT / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ReadRegularFile(FT / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { pieces(FT / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { mapped(FT / "missing"); }), ENOENT);
}

TEST_F(FileSysTest, MappedFileCutShorterReadsZerosInsteadOfFailing) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Three full pages and a part of a fourth, so that after the cut to one page there are several
  // lost pages to read from.
  const std::string bytes(3 * page + 100, 'x');
  Put("order", bytes);
  const os::TMappedFile file(FT / "order");
  ASSERT_EQ(file.Size(), bytes.size());
  // volatile forces each access below to be a real read of memory. Otherwise the compiler could
  // reuse a value or drop a read, and the fault would not happen.
  const volatile uint8_t* data = file.Data();
  EXPECT_EQ(data[0], 'x');
  ASSERT_EQ(::truncate(FT.Native("order").c_str(), static_cast<off_t>(page)), 0);
  // The cut is noticed only when a lost page is touched, not when the file shrinks, so Cut() is
  // still false here. A caller has to ask after reading, not before.
  EXPECT_FALSE(file.Cut());
  EXPECT_EQ(data[page - 1], 'x');  // still inside the file
  // Beyond the new end the system raises a bus error, which would end the process: zeros instead.
  EXPECT_EQ(data[2 * page + 5], 0);
  EXPECT_TRUE(file.Cut());
  // The first fault was in the third page; these reads go to the fourth and the second, to show
  // that the rest of the lost range gives zeros as well.
  EXPECT_EQ(data[bytes.size() - 1], 0);
  EXPECT_EQ(data[page + 1], 0);
  // A mapping made after the cut is whole and its own.
  const os::TMappedFile after(FT / "order");
  // The size is taken when the mapping is made, so this one ends at the new end and is not marked
  // by what happened to the older mapping.
  EXPECT_EQ(after.Size(), page);
  EXPECT_FALSE(after.Cut());
  EXPECT_EQ(after.Data()[page - 1], 'x');
}

TEST_F(FileSysTest, MappedFileLeavesOtherBusErrorsFatal) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  Put("mapped", std::string(page, 'm'));
  Put("other", std::string(2 * page, 'o'));
  const os::TMappedFile file(FT / "mapped");  // the handler of bus errors is in place
  // The statement runs in a child process that has to die. It maps a file without TMappedFile,
  // empties the file and reads its second page, which raises a bus error outside the mappings the
  // handler looks after. If the preparation fails, the child leaves with 0, which counts as not
  // having died and so fails the test.
  EXPECT_DEATH(
      {
        const int fd = ::open(FT.Native("other").c_str(), O_RDONLY);
        void* raw = ::mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE, fd, 0);
        if (fd < 0 || raw == MAP_FAILED || ::truncate(FT.Native("other").c_str(), 0) != 0) ::_exit(0);
        std::printf("%d\n", static_cast<const volatile char*>(raw)[page]);
      },
      "");
  // The death was the child's alone; the mapping in this process still reads as before.
  EXPECT_EQ(file.Data()[0], 'm');
}

TEST_F(FileSysTest, SyncDirectoryTakesOnlyAFolder) {
  Put("file", "x");
  // The empty name stands for the temporary folder itself.
  FileSys::SyncDirectory(FT / "");
  EXPECT_EQ(ErrnoOf([&] { FileSys::SyncDirectory(FT / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::SyncDirectory(FT / "file"); }), ENOTDIR);
}

TEST_F(FileSysTest, DeleteFileIfUnlockedSparesAHeldFile) {
  Put("free", "x");
  Put("held", "x");
  const int holder = ::open(FT.Native("held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A lock made by flock belongs to the opening of the file, not to the process. Another opening
  // in this same process therefore meets it as a stranger's would, and no second process is
  // needed.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(FileSys::DeleteFileIfUnlocked(FT / "free"));
  EXPECT_FALSE(FileSys::DeleteFileIfUnlocked(FT / "held"));
  EXPECT_TRUE(fs::exists(FT.Native("held")));
  ::close(holder);  // as when the holder is killed: the kernel drops the lock
  EXPECT_TRUE(FileSys::DeleteFileIfUnlocked(FT / "held"));

  Put("target", "x");
  fs::create_symlink(FT.Native("target"), FT.Native("link"));
  ASSERT_EQ(::mkfifo(FT.Native("fifo").c_str(), 0600), 0);
  FileSys::CreateDir(FT / "dir");
  // What is no regular file is spared with false, not with an error; a link is not followed
  // either, so its target survives.
  for (const char* name : {"link", "fifo", "dir"}) {
    EXPECT_FALSE(FileSys::DeleteFileIfUnlocked(FT / name)) << name;
    // Looks at the name without following it, so the link is checked and not the file it points
    // to.
    EXPECT_TRUE(fs::exists(fs::symlink_status(FT.Native(name)))) << name;
  }
  EXPECT_TRUE(fs::exists(FT.Native("target")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::DeleteFileIfUnlocked(FT / "missing"); }), ENOENT);
}

// Writers that read, add one and write a count whole, each under the lock: none loses another's
// addition, also when the lock file is deleted by every holder and made again by the next (a waiter
// woken on a deleted file locks the new one), and nothing is left beside the count then.
TEST_F(FileSysTest, AnExclusiveLockKeepsEveryWritersChange) {
  for (const bool removeWhenDone : {true, false}) {
    SCOPED_TRACE(removeWhenDone);
    Put("count", "0");
    // Six writers of forty rounds each have to bring the count to 240; one lost addition makes it
    // less.
    constexpr int kWriters = 6, kRounds = 40;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.emplace_back([&] {
        for (int r = 0; r < kRounds; ++r) {
          // The lock is held until the end of the round, so reading, yielding and writing all
          // happen under it.
          const os::TExclusiveFileLock lock(FT / "count.lock", removeWhenDone);
          const int count = std::stoi(FileSys::ReadFile(FT / "count"));
          // Invites another writer in between reading and writing. Without the lock two writers
          // could read the same count, say 7, and both write 8.
          std::this_thread::yield();
          FileSys::WriteFileAtomic(FT / "count", std::to_string(count + 1));
        }
      });
    // The threads refer to variables of this function, so they have to end before the loop body
    // does.
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(Get("count"), std::to_string(kWriters * kRounds));
    EXPECT_EQ(fs::exists(FT.Native("count.lock")), !removeWhenDone);
    fs::remove(FT.Native("count.lock"));
  }
  // The lock file is created when needed, its folder is not.
  EXPECT_EQ(ErrnoOf([&] { os::TExclusiveFileLock(FT / "missing/x.lock", true); }), ENOENT);
}

TEST_F(FileSysTest, FindFilesByMask) {
  for (const char* name : {"b.TXT", "a.txt", "c.txt.bak", "noext", ".hidden.txt", "žluť.txt", "x.t"})
    Put(name, "12");
  FileSys::CreateDir(FT / "sub.txt");
  // Case is ignored, beyond the ASCII letters too. A mask of "*.*" also finds names without a dot,
  // as in Windows, while "*.txt" has to match to the end and so leaves out "c.txt.bak". Dot files
  // and folders are found like other names.
  static const struct {
    const char16_t* mask;
    std::vector<vcl::String> names;
  } rows[] = {
      {u"*.txt", {u".hidden.txt", u"a.txt", u"b.TXT", u"sub.txt", u"žluť.txt"}},
      {u"*.TXT", {u".hidden.txt", u"a.txt", u"b.TXT", u"sub.txt", u"žluť.txt"}},
      {u"?.txt", {u"a.txt", u"b.TXT"}},
      {u"Ž*", {u"žluť.txt"}},
      {u"*.*", {u".hidden.txt", u"a.txt", u"b.TXT", u"c.txt.bak", u"noext", u"sub.txt", u"x.t", u"žluť.txt"}},
      {u"*", {u".hidden.txt", u"a.txt", u"b.TXT", u"c.txt.bak", u"noext", u"sub.txt", u"x.t", u"žluť.txt"}},
      {u"noext", {u"noext"}},
      {u"[ab].txt", {}},  // no sets in a directory search
      {u"*.csv", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.mask));
    std::vector<vcl::String> names;
    for (const os::FileInfo& info : FileSys::FindFiles(vcl::Utf8ToString(FT.Path()), row.mask)) names.push_back(info.Name);
    // The order counts as well: results are expected sorted by name, not in the order in which the
    // folder lists them.
    EXPECT_EQ(names, row.names);
  }
  // A folder given with a trailing slash is searched just as without one.
  const auto found = FileSys::FindFiles(vcl::Utf8ToString(FT.Path() + "/"), u"sub.txt");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Attr, FileSys::faDirectory);
  EXPECT_EQ(FileSys::FindFiles(vcl::Utf8ToString(FT.Path()), u"a.txt").at(0).Size, 2);
  // A folder that is missing or has no name gives an empty list, not an error.
  EXPECT_TRUE(FileSys::FindFiles(FT / "missing", u"*").empty());
  EXPECT_TRUE(FileSys::FindFiles(u"", u"*").empty());
}

// Here sets in brackets do count, unlike in FindFiles. "!" turns a set round, and a "]" directly
// after the opening bracket is a member of the set.
TEST(FileSysMask, MatchesMask) {
  static const struct {
    const char16_t* name;
    const char16_t* mask;
    bool match;
  } rows[] = {
      {u"report.xml", u"*.XML", true},
      {u"report.xml", u"*.txt", false},
      {u"report.xml", u"r?port.*", true},
      {u"report.xml", u"r??port.*", false},
      {u"", u"*", true},
      {u"", u"?", false},
      {u"abc", u"a*b*c*", true},
      {u"abxbcd", u"a*b?d", true},
      {u"abcbd", u"a*b?d", false},
      {u"aXc", u"a[x-z]c", true},
      {u"abc", u"a[!x-z]c", true},
      {u"axc", u"a[!x-z]c", false},
      {u"a]c", u"a[]]c", true},
      {u"a[c", u"a[c", true},  // an unclosed set is a plain "["
      {u"ČERVEN.txt", u"červen.*", true},
      {u"x.txt", u"*.txt*", true},
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*a*a*a*c", false},
  };
  // A star may have to be tried again: in "abxbcd" the first "b" fails for "a*b?d", because "b"
  // stands where "d" is wanted, and the match succeeds once the star takes "bx". In the last row
  // nine stars meet a long run of "a" without a "c"; trying all ways to share the letters among
  // them would take far too long.
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.name) + " / " + vcl::StringToUtf8(row.mask));
    EXPECT_EQ(FileSys::MatchesMask(row.name, row.mask), row.match);
  }
}

}  // namespace
