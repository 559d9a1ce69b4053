/*
 * Checks path arithmetic, file queries, mask matching, special folders and temporary files. The
 * pure path functions run through tables of literal rows, and a trace or message names the row
 * that failed. Tests that touch the disk work inside a TempFolder, and ScopedEnv points HOME,
 * TMPDIR and the XDG variables at known places, so the results do not depend on the user's own
 * folders.
 */
#include "runtime/QRLFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "base/Utf.h"
#include "os/FileSys.h"
#include "os/Paths.h"
#include "os/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using ostest::ScopedEnv;
using ostest::TempFolder;
using qrl::QRLFile;
using qrl::QRLTempFunc;
using vcl::String;

// Test messages are narrow streams that cannot print UTF-16 text, hence the conversion.
std::string QRLFileU8(const String& AS) { return vcl::StringToUtf8(AS); }

// The parent folders come first because ofstream does not create them. Binary mode keeps the byte
// count exact, and the temporary stream is closed at the end of its statement, so the file is
// complete on return.
void Put(const std::string& APath, const std::string& ABytes) {
  fs::create_directories(fs::path(APath).parent_path());
  std::ofstream(APath, std::ios::binary) << ABytes;
}

TEST(QRLFile, GetFullPathPutsRelativePathsBelowTheBase) {
  const String cwd = os::Paths::CurrentDir();
  // The path is joined to the base first and the dots are resolved afterwards: "../a.txt" below
  // "/base/dir" gives "/base/a.txt". A ".." at the root is dropped, a trailing slash is kept, and
  // an absolute path ignores the base. When both are empty the result is empty, not the current
  // folder.
  static const struct {
    const char16_t *path, *base, *expected;
  } rows[] = {
      {u"sub/a.txt", u"/base", u"/base/sub/a.txt"},
      {u"sub/a.txt", u"/base/", u"/base/sub/a.txt"},
      {u"/x/a.txt", u"/base", u"/x/a.txt"},
      {u"../a.txt", u"/base/dir", u"/base/a.txt"},
      {u"./a/./b/../c", u"/base", u"/base/a/c"},
      {u"/a/../../b", u"", u"/b"},
      {u"dir/", u"/base", u"/base/dir/"},
      {u"//x///y", u"", u"/x/y"},
      {u"", u"/base", u"/base/"},
      {u"", u"", u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(QRLFileU8(row.path) + " | " + QRLFileU8(row.base));
    EXPECT_EQ(QRLFile::GetFullPath(row.path, row.base), row.expected);
  }
  // An empty or relative base is itself taken from the current folder, which is known only at run
  // time and so cannot stand in the table.
  EXPECT_EQ(QRLFile::GetFullPath(u"a.txt", u""), cwd + u"/a.txt");
  EXPECT_EQ(QRLFile::GetFullPath(u"a.txt", u"rel"), cwd + u"/rel/a.txt");
}

TEST(QRLFile, SplitAndTrimWithEllipsis) {
  static const struct {
    const char16_t *path, *drive, *folder, *file;
  } parts[] = {
      {u"/dir/sub/f.txt", u"/", u"dir/sub/", u"f.txt"},
      {u"  /f.txt ", u"/", u"", u"f.txt"},
      {u"f.txt", u"", u"", u"f.txt"},
      {u"dir/f.txt", u"", u"dir/", u"f.txt"},
      {u"/dir/", u"/", u"dir/", u""},
      {u"", u"", u"", u""},
  };
  for (const auto& row : parts) {
    SCOPED_TRACE(QRLFileU8(row.path));
    // The outputs start as "x" so that a part left unassigned shows up even where an empty one is
    // expected.
    String drive = u"x", folder = u"x", file = u"x";
    QRLFile::SplitPathToParts(row.path, drive, folder, file);
    EXPECT_EQ(drive, row.drive);
    EXPECT_EQ(folder, row.folder);
    EXPECT_EQ(file, row.file);
  }
  // The drive, the ellipsis and the file name take 1 + 3 + 8 = 12 characters and are kept whatever
  // the count. The folder gets the rest: 17 leaves 5, "dir/s", and 20 leaves all 8. A count of 11
  // therefore still yields 12 characters. Taking 12 from INT32_MIN in 32 bits would overflow,
  // which is what that row guards.
  static const struct {
    int count;
    const char16_t* expected;
  } trims[] = {
      {11, u"/...file.txt"},  // no folder character fits
      {0, u"/...file.txt"},
      {17, u"/dir/s...file.txt"},
      {20, u"/dir/sub/...file.txt"},  // the ellipsis stands even when all fits
      {99, u"/dir/sub/...file.txt"},
      {-1, u"/...file.txt"},  // counts below 0, to the type's lower end, keep no folder character
      {INT32_MIN, u"/...file.txt"},
      {INT32_MAX, u"/dir/sub/...file.txt"},
  };
  for (const auto& row : trims) {
    SCOPED_TRACE(row.count);
    EXPECT_EQ(QRLFile::TrimPathWithEllipsis(u"/dir/sub/file.txt", row.count), row.expected);
  }
}

TEST(QRLFile, ExistsAndFileSize) {
  TempFolder t;
  // b.txt is written before a.txt, so the wildcard check below cannot pass by order of creation.
  Put(t.Native("b.txt"), "12345");
  Put(t.Native("a.txt"), "12");
  Put(t.Native("dir/x.dat"), "");
  EXPECT_TRUE(QRLFile::Exists(t / "b.txt"));
  EXPECT_FALSE(QRLFile::Exists(t / "dir"));
  EXPECT_FALSE(QRLFile::Exists(t / "missing"));
  EXPECT_EQ(QRLFile::FileSize(t / "b.txt"), 5);
  EXPECT_EQ(QRLFile::FileSize(t / "dir/x.dat"), 0);
  EXPECT_EQ(QRLFile::FileSize(t / "dir"), 0);  // an entry of any kind counts
  // -1 marks a missing entry and stays distinct from the 0 of an empty file.
  EXPECT_EQ(QRLFile::FileSize(t / "missing"), -1);
  EXPECT_EQ(QRLFile::FileSize(t / "*.txt"), 2);  // the first match by name is a.txt
  // "?" stands for any one character, the dot included.
  EXPECT_EQ(QRLFile::FileSize(t / "b?txt"), 5);
  EXPECT_EQ(QRLFile::FileSize(t / "*.none"), -1);
  // A missing folder counts as no match and raises nothing.
  EXPECT_EQ(QRLFile::FileSize(t / "nofolder/*.txt"), -1);
}

TEST(QRLFile, ExtractFileNameFromWindowsPathKeepsWindowsRules) {
  // The colon ends the drive just as a backslash ends a folder, so "C:file.txt" gives "file.txt".
  // A path that ends in a delimiter has an empty file name.
  static const struct {
    const char16_t *path, *expected;
  } rows[] = {
      {u"C:file.txt", u"file.txt"},
      {u"C:\\dir\\sub\\f.txt", u"f.txt"},
      {u"\\\\srv\\share\\f.txt", u"f.txt"},
      {u"dir/f.txt", u"dir/f.txt"},  // "/" is not a Windows delimiter here
      {u"f.txt", u"f.txt"},
      {u"C:\\dir\\", u""},
      {u"", u""},
  };
  for (const auto& row : rows) EXPECT_EQ(QRLFile::ExtractFileNameFromWindowsPath(row.path), row.expected) << QRLFileU8(row.path);
}

TEST(QRLFile, SpecialFoldersMapToTheUsersFolders) {
  // Config and cache have no value here and fall back to their defaults below HOME, while the data
  // folder is taken from its variable as it stands.
  ScopedEnv home(u"HOME", u"/home/jana");
  ScopedEnv config(u"XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv data(u"XDG_DATA_HOME", u"/data");
  ScopedEnv cache(u"XDG_CACHE_HOME", std::nullopt);
  static const struct {
    int folder;
    const char16_t* expected;
  } rows[] = {
      {QRLFile::CSIDL_APPDATA, u"/home/jana/.config"},
      {QRLFile::CSIDL_LOCAL_APPDATA, u"/data"},
      {QRLFile::CSIDL_INTERNET_CACHE, u"/home/jana/.cache"},
      {QRLFile::CSIDL_PERSONAL, u"/home/jana"},
      {QRLFile::CSIDL_PROFILE, u"/home/jana"},
      {QRLFile::CSIDL_DESKTOP, u"/home/jana/Desktop"},
      {QRLFile::CSIDL_PRINTERS, u""},
      {QRLFile::CSIDL_DRIVES, u""},
  };
  for (const auto& row : rows) EXPECT_EQ(QRLFile::GetSpecialFolderLocation(row.folder), row.expected) << row.folder;
  // Printers and drives are known ids without a folder and give an empty text; an id outside the
  // mapping raises the exception instead.
  for (int unknown : {-1, 9999, 0x0024}) {
    try {
      QRLFile::GetSpecialFolderLocation(unknown);
      ADD_FAILURE() << unknown;
    } catch (const qrl::EQRLFile& e) {
      EXPECT_EQ(e.Message(), u"Chyba při volání winapi funkce SHGetSpecialFolderLocation");
    }
  }
}

TEST(QRLFile, ZefaLocalAppDataDirIsCreated) {
  TempFolder t;
  // Neither "share" nor "deeper" exists yet, so the whole chain of folders has to be created.
  ScopedEnv data(u"XDG_DATA_HOME", t / "share/deeper");
  const String dir = QRLFile::GetZefaLocalAppDataDir();
  EXPECT_EQ(dir, t / "share/deeper/Zefa Software/");
  EXPECT_TRUE(os::FileSys::DirectoryExists(dir));
  EXPECT_EQ(QRLFile::GetZefaLocalAppDataDir(), dir);  // an existing folder is fine
}

TEST(QRLFile, MatchesMasks) {
  // Masks are split at ";" and trimmed of spaces and tabs, and one match is enough. Case is
  // ignored, but the mask must cover the whole name: "*.eib" does not accept "data.eib.bak". Empty
  // masks match nothing.
  static const struct {
    const char16_t *subject, *masks;
    bool expected;
  } rows[] = {
      {u"report.xml", u" *.txt ; *.XML", true},
      {u"report.xml", u"\t*.xml\t", true},
      {u"a.txt", u";;", false},
      {u"a.txt", u"", false},
      {u"a.txt", u"b.txt;a.???", true},
      {u"a.txt", u"[abc].txt", true},
      {u"d.txt", u"[a-c].txt", false},
      {u"Data.EIB", u"*.eib", true},
      {u"data.eib.bak", u"*.eib", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(QRLFileU8(row.subject) + " | " + QRLFileU8(row.masks));
    EXPECT_EQ(QRLFile::MatchesMasks(row.subject, row.masks), row.expected);
  }
}

TEST(QRLFile, PathRelativePathTo) {
  // The shared leading folders are dropped and each remaining folder of the base adds one "..":
  // "/x/f.txt" seen from "/a/b" shares nothing and becomes "../../x/f.txt". Dots are resolved
  // before comparing. An empty result means that one of the two paths was not absolute.
  static const struct {
    const char16_t *abs, *base, *expected;
  } rows[] = {
      {u"/a/b/f.txt", u"/a/b", u"./f.txt"},
      {u"/a/b/sub/f.txt", u"/a/b/", u"./sub/f.txt"},
      {u"/a/c/f.txt", u"/a/b", u"../c/f.txt"},
      {u"/x/f.txt", u"/a/b", u"../../x/f.txt"},
      {u"/a", u"/a/b/c", u"../.."},
      {u"/a/b", u"/a/b", u"."},
      {u"/a/./b/../f.txt", u"/a", u"./f.txt"},
      {u"/A/f.txt", u"/a", u"../A/f.txt"},  // names compare case-sensitively
      {u"rel/f.txt", u"/a", u""},
      {u"/a/f.txt", u"rel", u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(QRLFileU8(row.abs) + " | " + QRLFileU8(row.base));
    EXPECT_EQ(QRLFile::PathRelativePathTo(row.abs, row.base), row.expected);
  }
}

TEST(QRLTempFunc, TemporaryFilesAreEmptyAndUniquelyNamed) {
  TempFolder t;
  String first, second;
  ASSERT_TRUE(QRLTempFunc::CreateTempFileEx(vcl::Utf8ToString(t.Path()), first));
  // The folder is given once without and once with its closing slash; both must join to a single
  // separator.
  ASSERT_TRUE(QRLTempFunc::CreateTempFileEx(vcl::Utf8ToString(t.Path() + "/"), second));
  EXPECT_NE(first, second);
  for (const String& name : {first, second}) {
    SCOPED_TRACE(QRLFileU8(name));
    const String prefix = vcl::Utf8ToString(t.Path() + "/");
    // Must hold before the next line, as substr throws when the name is shorter than the prefix.
    ASSERT_EQ(name.substr(0, prefix.size()), prefix);
    const String file = name.substr(prefix.size());
    // "File_" takes 5 characters, the middle part 32 and "_~QVT" 5, so the ending starts at 37 and
    // the total is 42.
    EXPECT_EQ(file.size(), 42u);
    EXPECT_EQ(file.substr(0, 5), u"File_");
    EXPECT_EQ(file.substr(37), u"_~QVT");
    for (char16_t c : file.substr(5, 32))
      EXPECT_TRUE(c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << QRLFileU8(file);
    EXPECT_EQ(os::FileSys::FileSize(name), 0);
  }
  String missing;
  EXPECT_FALSE(QRLTempFunc::CreateTempFileEx(t / "no/such/folder", missing));
  EXPECT_FALSE(missing.empty());  // the name that was tried
}

TEST(QRLTempFunc, TemporaryFileAndFolderInTheSystemsTemporaryFolder) {
  TempFolder t;
  ScopedEnv tmp(u"TMPDIR", t / "");
  String file;
  ASSERT_TRUE(QRLTempFunc::CreateTempFile(file));
  EXPECT_EQ(file.substr(0, t.Path().size() + 1), t / "");
  EXPECT_TRUE(os::FileSys::FileExists(file));

  String dir = u"unchanged";
  ASSERT_TRUE(QRLTempFunc::CreateTempDir(dir));
  // The folder name adds 26 characters after the slash; its length is checked, not its text.
  EXPECT_EQ(dir.size(), t.Path().size() + 1 + 26);
  EXPECT_TRUE(os::FileSys::DirectoryExists(dir));

  ScopedEnv gone(u"TMPDIR", t / "missing");
  dir = u"unchanged";
  EXPECT_FALSE(QRLTempFunc::CreateTempDir(dir));
  // On failure the folder's output stays as it was, unlike CreateTempFileEx, which hands back the
  // name it tried.
  EXPECT_EQ(dir, u"unchanged");
  EXPECT_FALSE(QRLTempFunc::CreateTempFile(file));
}

}  // namespace
