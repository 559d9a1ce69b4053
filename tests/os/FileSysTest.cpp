#include "os/FileSys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "TempFolder.h"
#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "os/Clock.h"

namespace fs = std::filesystem;

namespace {

using os::FileSys;

class FileSysTest : public ::testing::Test {
 protected:
  void Put(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(T.Native(relative)).parent_path());
    std::ofstream(T.Native(relative), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& relative) {
    std::ifstream in(T.Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, to see that no temporary file was left behind.
  std::vector<std::string> Names(const std::string& relative = "") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(T.Native(relative))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  template <typename F>
  int ErrnoOf(F&& f) {
    try {
      f();
    } catch (const vcl::EOSError& e) {
      EXPECT_FALSE(e.Message().empty());
      return e.ErrorCode;
    }
    return 0;
  }

  ostest::TempFolder T;
};

TEST_F(FileSysTest, FactsOfFilesFoldersAndMissingNames) {
  Put("a.txt", "hello");
  Put("dir/inner.txt", "");
  fs::create_symlink(T.Native("a.txt"), T.Native("link"));
  fs::create_symlink(T.Native("gone"), T.Native("dangling"));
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
    EXPECT_EQ(FileSys::FileExists(T / row.name), row.file && std::string(row.name) != "dangling");
    EXPECT_EQ(FileSys::DirectoryExists(T / row.name), row.folder);
    EXPECT_EQ(FileSys::FileSize(T / row.name), row.size);
    EXPECT_EQ(FileSys::GetAttributes(T / row.name), row.attr);
  }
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
  ASSERT_EQ(::utimensat(AT_FDCWD, T.Native("f").c_str(), times, 0), 0);
  os::FileInfo info;
  ASSERT_TRUE(FileSys::GetFileInfo(T / "f", info));
  EXPECT_EQ(info.Name, u"f");
  EXPECT_EQ(info.Size, 1);
  EXPECT_NEAR(info.TimeUTC, vcl::EncodeDateTime(2024, 7, 1, 10, 30, 15, 250), 1e-9);
  EXPECT_NEAR(info.Time, vcl::EncodeDateTime(2024, 7, 1, 12, 30, 15, 250), 1e-9);
  EXPECT_FALSE(FileSys::GetFileInfo(T / "missing", info));
  EXPECT_EQ(info.Name, u"");
}

TEST_F(FileSysTest, HiddenAndReadOnlyAttributes) {
  Put(".hidden", "");
  Put("visible", "");
  EXPECT_EQ(FileSys::GetAttributes(T / ".hidden"), FileSys::faHidden);
  EXPECT_EQ(FileSys::GetAttributes(T / "visible"), 0u);
  FileSys::SetReadOnly(T / "visible", true);
  EXPECT_EQ(FileSys::GetAttributes(T / "visible"), FileSys::faReadOnly);
  EXPECT_EQ(fs::status(T.Native("visible")).permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  FileSys::SetReadOnly(T / "visible", false);
  EXPECT_EQ(FileSys::GetAttributes(T / "visible"), 0u);
  EXPECT_EQ(ErrnoOf([&] { FileSys::SetReadOnly(T / "missing", true); }), ENOENT);
}

TEST_F(FileSysTest, CreatingFolders) {
  FileSys::CreateDir(T / "one");
  EXPECT_TRUE(fs::is_directory(T.Native("one")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateDir(T / "one"); }), EEXIST);
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateDir(T / "no/parent"); }), ENOENT);

  FileSys::ForceDirectories(T / "a/b//c/");
  EXPECT_TRUE(fs::is_directory(T.Native("a/b/c")));
  FileSys::ForceDirectories(T / "a/b/c");  // existing is fine
  Put("file", "");
  EXPECT_EQ(ErrnoOf([&] { FileSys::ForceDirectories(T / "file"); }), ENOTDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ForceDirectories(T / "file/sub"); }), ENOTDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ForceDirectories(u""); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateDir(vcl::String(u"x\0y", 3)); }), EINVAL);
}

TEST_F(FileSysTest, DeletingFilesAndFolders) {
  Put("f", "x");
  Put("full/f", "x");
  FileSys::CreateDir(T / "empty");
  FileSys::DeleteFile(T / "f");
  EXPECT_FALSE(fs::exists(T.Native("f")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::DeleteFile(T / "f"); }), ENOENT);
  EXPECT_NE(ErrnoOf([&] { FileSys::DeleteFile(T / "empty"); }), 0);  // never a folder
  EXPECT_EQ(ErrnoOf([&] { FileSys::RemoveDir(T / "full"); }), ENOTEMPTY);
  FileSys::RemoveDir(T / "empty");
  EXPECT_FALSE(fs::exists(T.Native("empty")));
}

TEST_F(FileSysTest, RecursiveRemovalNeverFollowsLinks) {
  Put("keep/precious.txt", "mine");
  Put("tree/a/b/c.txt", "1");
  Put("tree/.hidden", "2");
  fs::create_directory_symlink(T.Native("keep"), T.Native("tree/a/link-to-keep"));
  fs::create_symlink(T.Native("keep/precious.txt"), T.Native("tree/file-link"));
  FileSys::SetReadOnly(T / "tree/a/b/c.txt", true);  // read-only files go too

  FileSys::RemoveDirRecursive(T / "tree", false);
  EXPECT_FALSE(fs::exists(T.Native("tree")));
  EXPECT_EQ(Get("keep/precious.txt"), "mine");

  // A link given as the folder is removed itself.
  fs::create_directory_symlink(T.Native("keep"), T.Native("alias"));
  FileSys::RemoveDirRecursive(T / "alias", false);
  EXPECT_FALSE(fs::exists(fs::symlink_status(T.Native("alias"))));
  EXPECT_EQ(Get("keep/precious.txt"), "mine");

  EXPECT_EQ(ErrnoOf([&] { FileSys::RemoveDirRecursive(T / "missing", false); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::RemoveDirRecursive(T / "keep/precious.txt", false); }), ENOTDIR);
  FileSys::RemoveDirRecursive(T / "missing", true);  // silent
  FileSys::RemoveDirRecursive(u"", true);
}

TEST_F(FileSysTest, EmptyDirKeepsTheFolder) {
  Put("box/a", "1");
  Put("box/sub/b", "2");
  Put("box/.c", "3");
  FileSys::EmptyDir(T / "box", false);
  EXPECT_TRUE(fs::is_directory(T.Native("box")));
  EXPECT_TRUE(fs::is_empty(T.Native("box")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::EmptyDir(T / "box/none", false); }), ENOENT);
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
    Put("src", "new");
    fs::remove(T.Native("dst"));
    if (row.targetExists) Put("dst", "old");
    EXPECT_EQ(ErrnoOf([&] { FileSys::RenameFile(T / "src", T / "dst", row.replace); }), row.err);
    EXPECT_EQ(Get("dst"), row.finalTarget);
    EXPECT_EQ(fs::exists(T.Native("src")), row.err != 0);
  }
  EXPECT_EQ(ErrnoOf([&] { FileSys::RenameFile(T / "none", T / "x", false); }), ENOENT);
  // Folders move too.
  Put("d1/f", "in folder");
  FileSys::RenameFile(T / "d1", T / "d2", false);
  EXPECT_EQ(Get("d2/f"), "in folder");
}

TEST_F(FileSysTest, CopyKeepsContentModeAndTimeAndNeverLeavesParts) {
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Put("src.bin", big);
  ::chmod(T.Native("src.bin").c_str(), 0640);
  const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ::utimensat(AT_FDCWD, T.Native("src.bin").c_str(), times, 0);

  FileSys::CopyFile(T / "src.bin", T / "copy.bin", false);
  EXPECT_EQ(Get("copy.bin"), big);
  EXPECT_EQ(fs::status(T.Native("copy.bin")).permissions() & fs::perms::all, fs::perms(0640));
  os::FileInfo a, b;
  ASSERT_TRUE(FileSys::GetFileInfo(T / "src.bin", a));
  ASSERT_TRUE(FileSys::GetFileInfo(T / "copy.bin", b));
  EXPECT_DOUBLE_EQ(a.TimeUTC, b.TimeUTC);

  Put("other", "other");
  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(T / "other", T / "copy.bin", false); }), EEXIST);
  EXPECT_EQ(Get("copy.bin"), big);
  FileSys::CopyFile(T / "other", T / "copy.bin", true);
  EXPECT_EQ(Get("copy.bin"), "other");

  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(T / "missing", T / "x", true); }), ENOENT);
  FileSys::CreateDir(T / "folder");
  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(T / "folder", T / "x", true); }), EISDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::CopyFile(T / "other", T / "no/such/dir/x", true); }), ENOENT);
  EXPECT_EQ(Names(), (std::vector<std::string>{"copy.bin", "folder", "other", "src.bin"}));
}

TEST_F(FileSysTest, ExclusiveCreation) {
  EXPECT_TRUE(FileSys::CreateNewFile(T / "once"));
  EXPECT_EQ(FileSys::FileSize(T / "once"), 0);
  Put("once", "kept");
  EXPECT_FALSE(FileSys::CreateNewFile(T / "once"));
  EXPECT_EQ(Get("once"), "kept");  // never truncated
  FileSys::CreateDir(T / "dir");
  EXPECT_FALSE(FileSys::CreateNewFile(T / "dir"));
  fs::create_symlink(T.Native("elsewhere"), T.Native("trap"));
  EXPECT_FALSE(FileSys::CreateNewFile(T / "trap"));  // a link is never followed to create
  EXPECT_FALSE(fs::exists(T.Native("elsewhere")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::CreateNewFile(T / "no/dir/x"); }), ENOENT);
}

TEST_F(FileSysTest, WholeFileReadAndAtomicWrite) {
  FileSys::WriteFileAtomic(T / "data", std::string("a\0b", 3));
  EXPECT_EQ(FileSys::ReadFile(T / "data"), std::string("a\0b", 3));
  ::chmod(T.Native("data").c_str(), 0604);
  FileSys::WriteFileAtomic(T / "data", "second");
  EXPECT_EQ(Get("data"), "second");
  EXPECT_EQ(fs::status(T.Native("data")).permissions() & fs::perms::all, fs::perms(0604));
  FileSys::WriteFileAtomic(T / "data", "");
  EXPECT_EQ(FileSys::ReadFile(T / "data"), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"data"});

  FileSys::CreateDir(T / "dir");
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomic(T / "dir", "x"); }), EISDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomic(T / "none/x", "x"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ReadFile(T / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ReadFile(T / "dir"); }), EISDIR);
  EXPECT_TRUE(fs::is_empty(T.Native("dir")));
}

TEST_F(FileSysTest, AtomicWriteInPlace) {
  // The content is written where the file's pages are: several pages, a single byte, nothing.
  std::string large(3 * 1024 * 1024 + 5, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  for (const std::string& content : {large, std::string("x"), std::string()}) {
    FileSys::WriteFileAtomicInPlace(T / "data", content.size(), [&](char* AData) {
      std::copy(content.begin(), content.end(), AData);
    });
    EXPECT_EQ(FileSys::ReadFile(T / "data"), content);
  }
  ::chmod(T.Native("data").c_str(), 0604);
  FileSys::WriteFileAtomicInPlace(T / "data", 4, [](char* AData) { std::copy_n("four", 4, AData); });
  EXPECT_EQ(Get("data"), "four");
  EXPECT_EQ(fs::status(T.Native("data")).permissions() & fs::perms::all, fs::perms(0604));

  // A filler that gives up leaves the old content and no temporary file behind.
  EXPECT_THROW(FileSys::WriteFileAtomicInPlace(T / "data", 1 << 20,
                                               [](char*) { throw std::runtime_error("nothing to give"); }),
               std::runtime_error);
  EXPECT_EQ(Get("data"), "four");
  EXPECT_EQ(Names(), std::vector<std::string>{"data"});
  FileSys::CreateDir(T / "dir");
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomicInPlace(T / "dir", 1, [](char*) {}); }), EISDIR);
  EXPECT_EQ(ErrnoOf([&] { FileSys::WriteFileAtomicInPlace(T / "none/x", 1, [](char*) {}); }), ENOENT);
}

TEST_F(FileSysTest, ReadRegularFileRefusesEverythingElse) {
  // Read whole, and in pieces (a file of several pieces, joined again).
  const auto pieces = [](const vcl::String& path) {
    std::string all;
    FileSys::ReadRegularFilePieces(path, [&](std::string_view piece) {
      EXPECT_FALSE(piece.empty());
      all.append(piece);
    });
    return all;
  };
  std::string big(200000, 'b');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  Put("data", "abc");
  Put("big", big);
  fs::create_symlink(T.Native("data"), T.Native("link"));
  EXPECT_EQ(FileSys::ReadRegularFile(T / "data"), "abc");
  EXPECT_EQ(FileSys::ReadRegularFile(T / "link"), "abc");  // a link to a regular file is read
  EXPECT_EQ(pieces(T / "link"), "abc");
  EXPECT_EQ(pieces(T / "big"), big);
  ASSERT_EQ(::mkfifo(T.Native("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", T.Native("zero"));
  FileSys::CreateDir(T / "dir");
  for (const char* name : {"fifo", "zero", "dir"}) {  // returns at once, reads nothing
    EXPECT_EQ(ErrnoOf([&] { FileSys::ReadRegularFile(T / name); }), EINVAL) << name;
    EXPECT_EQ(ErrnoOf([&] { pieces(T / name); }), EINVAL) << name;
    EXPECT_EQ(ErrnoOf([&] { FileSys::CheckRegularFile(T / name); }), EINVAL) << name;
  }
  EXPECT_NO_THROW(FileSys::CheckRegularFile(T / "link"));
  EXPECT_EQ(ErrnoOf([&] { FileSys::CheckRegularFile(T / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::ReadRegularFile(T / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { pieces(T / "missing"); }), ENOENT);
}

TEST_F(FileSysTest, SyncDirectoryTakesOnlyAFolder) {
  Put("file", "x");
  FileSys::SyncDirectory(T / "");
  EXPECT_EQ(ErrnoOf([&] { FileSys::SyncDirectory(T / "missing"); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { FileSys::SyncDirectory(T / "file"); }), ENOTDIR);
}

TEST_F(FileSysTest, DeleteFileIfUnlockedSparesAHeldFile) {
  Put("free", "x");
  Put("held", "x");
  const int holder = ::open(T.Native("held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(FileSys::DeleteFileIfUnlocked(T / "free"));
  EXPECT_FALSE(FileSys::DeleteFileIfUnlocked(T / "held"));
  EXPECT_TRUE(fs::exists(T.Native("held")));
  ::close(holder);  // as when the holder is killed: the kernel drops the lock
  EXPECT_TRUE(FileSys::DeleteFileIfUnlocked(T / "held"));

  Put("target", "x");
  fs::create_symlink(T.Native("target"), T.Native("link"));
  ASSERT_EQ(::mkfifo(T.Native("fifo").c_str(), 0600), 0);
  FileSys::CreateDir(T / "dir");
  for (const char* name : {"link", "fifo", "dir"}) {
    EXPECT_FALSE(FileSys::DeleteFileIfUnlocked(T / name)) << name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(T.Native(name)))) << name;
  }
  EXPECT_TRUE(fs::exists(T.Native("target")));
  EXPECT_EQ(ErrnoOf([&] { FileSys::DeleteFileIfUnlocked(T / "missing"); }), ENOENT);
}

TEST_F(FileSysTest, FindFilesByMask) {
  for (const char* name : {"b.TXT", "a.txt", "c.txt.bak", "noext", ".hidden.txt", "žluť.txt", "x.t"})
    Put(name, "12");
  FileSys::CreateDir(T / "sub.txt");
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
    for (const os::FileInfo& info : FileSys::FindFiles(vcl::Utf8ToString(T.Path()), row.mask)) names.push_back(info.Name);
    EXPECT_EQ(names, row.names);
  }
  const auto found = FileSys::FindFiles(vcl::Utf8ToString(T.Path() + "/"), u"sub.txt");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Attr, FileSys::faDirectory);
  EXPECT_EQ(FileSys::FindFiles(vcl::Utf8ToString(T.Path()), u"a.txt").at(0).Size, 2);
  EXPECT_TRUE(FileSys::FindFiles(T / "missing", u"*").empty());
  EXPECT_TRUE(FileSys::FindFiles(u"", u"*").empty());
}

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
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.name) + " / " + vcl::StringToUtf8(row.mask));
    EXPECT_EQ(FileSys::MatchesMask(row.name, row.mask), row.match);
  }
}

}  // namespace
