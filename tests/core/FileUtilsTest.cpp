/*
 * Runs the temporary-file, file and folder routines against the real file system. The first
 * fixture points TMPDIR at a folder of its own, so counting the entries there shows whether a
 * temporary file object took away all it had made once its last reference went. The second works
 * in another throwaway folder and turns raised system errors into errno values, so that success
 * and each kind of failure can be compared as numbers.
 */
#include "core/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/Utf.h"
#include "os/FileSys.h"
#include "os/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using core::CFxDirectory;
using core::CFxFile;
using core::CFxTempFile;
using core::IQvTempFile;
using vcl::String;

std::string FileUtilsU8(const String& AS) { return vcl::StringToUtf8(AS); }

// Binary mode leaves the bytes as they are. A file that cannot be opened reads as an empty string,
// so a comparison with non-empty text also proves that the file exists.
std::string Read(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test runs with its own temporary folder as the system's temporary folder.
class TempFileTest : public ::testing::Test {
 protected:
  size_t EntryCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(FT.Path()), fs::directory_iterator()));
  }
  String Temp() const { return FT / ""; }

  // Must stay declared before FEnv, whose initializer uses it. Members are destroyed in reverse
  // order, so the folder still exists while FEnv is torn down.
  ostest::TempFolder FT;
  ostest::ScopedEnv FEnv{u"TMPDIR", FT / ""};
};

TEST_F(TempFileTest, NewCreatesAnEmptyFileThatGoesWithTheLastReference) {
  String name;
  {
    vcl::IPtr<IQvTempFile> tmp = CFxTempFile::New();
    name = tmp->GetFullName();
    EXPECT_EQ(name.substr(0, Temp().size()), Temp());
    EXPECT_EQ(name.size(), Temp().size() + 42);
    EXPECT_EQ(os::FileSys::FileSize(name), 0);
    // Two references now share one object. Releasing tmp must leave the file alone; it goes when
    // copy ends with the block.
    vcl::IPtr<IQvTempFile> copy = tmp;
    tmp = nullptr;
    EXPECT_TRUE(os::FileSys::FileExists(name));  // a reference remains
  }
  EXPECT_FALSE(os::FileSys::FileExists(name));
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(TempFileTest, NewWithExtNamesAFileThatDoesNotExistYet) {
  // The extension may come with or without its dot; both spellings end in the same ".txt".
  for (const char16_t* ext : {u"txt", u".txt"}) {
    SCOPED_TRACE(FileUtilsU8(ext));
    vcl::IPtr<IQvTempFile> tmp = CFxTempFile::NewWithExt(ext);
    const String name = tmp->GetFullName();
    EXPECT_EQ(name.substr(name.size() - 4), u".txt");
    EXPECT_FALSE(os::FileSys::FileExists(name));
    EXPECT_EQ(EntryCount(), 0u);  // the file made on the way is gone
    // The object only reserves a name here, and the caller creates the file. Releasing the object
    // still deletes whatever stands under that name.
    std::ofstream(FileUtilsU8(name)) << "export";
    tmp = nullptr;
    EXPECT_FALSE(os::FileSys::FileExists(name));
  }
  // With an empty extension the name keeps its own ending and no dot is added after it.
  vcl::IPtr<IQvTempFile> bare = CFxTempFile::NewWithExt(u"");
  EXPECT_EQ(bare->GetFullName().substr(bare->GetFullName().size() - 5), u"_~QVT");
}

TEST_F(TempFileTest, AFailingTemporaryFolderRaisesAfterTheAttempts) {
  // Nothing creates this folder, so every attempt to make a file in it fails until the attempts
  // run out.
  ostest::ScopedEnv gone(u"TMPDIR", FT / "missing");
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and the braced list could not be deduced.
  for (auto make : {+[] { CFxTempFile::New(); }, +[] { CFxTempFile::NewWithExt(u"txt"); }}) {
    try {
      make();
      ADD_FAILURE() << "no error";
    } catch (const core::EQvTempFile& e) {
      EXPECT_EQ(e.Message(),
                u"Nepodařilo se vytvořit dočasný soubor:\r\nByl dosažen maximální počet pokusů o vytvoření dočasného souboru");
    }
  }
}

TEST_F(TempFileTest, NewWithFileNamePutsABareNameIntoItsOwnFolder) {
  String name;
  {
    vcl::IPtr<IQvTempFile> tmp = CFxTempFile::NewWithFileName(u"report.csv", false);
    name = tmp->GetFullName();
    // The parts are the temporary folder, 26 characters for the generated folder, one delimiter
    // and the 10 characters of "report.csv".
    ASSERT_EQ(name.size(), Temp().size() + 26 + 1 + 10) << FileUtilsU8(name);
    EXPECT_EQ(name.substr(Temp().size() + 26), u"/report.csv");
    // The folder is made at once but the file is left to the caller, who can therefore open it for
    // writing straight away.
    EXPECT_TRUE(os::FileSys::DirectoryExists(name.substr(0, Temp().size() + 26)));
    EXPECT_FALSE(os::FileSys::FileExists(name));
    std::ofstream(FileUtilsU8(name)) << "data";
  }
  EXPECT_EQ(EntryCount(), 0u);  // file and folder are gone
}

TEST_F(TempFileTest, NewWithFileNameOfAnExistingFile) {
  const std::string existing = FT.Native("keep.txt");
  std::ofstream(existing) << "precious";
  try {
    // The last argument says whether an existing file may be taken over. With false the call
    // raises, and the read below shows that the failure path does not delete a file the object
    // never owned.
    CFxTempFile::NewWithFileName(FT / "keep.txt", false);
    FAIL() << "no error";
  } catch (const core::EQvTempFile& e) {
    EXPECT_EQ(e.Message(), u"Nepodařilo se vytvořit dočasný soubor " + (FT / "keep.txt") + u":\r\nSoubor již existuje");
  }
  EXPECT_EQ(Read(existing), "precious");
  {
    vcl::IPtr<IQvTempFile> tmp = CFxTempFile::NewWithFileName(FT / "keep.txt", true);
    // A name that already has a folder is used as given, with no generated folder in between.
    EXPECT_EQ(tmp->GetFullName(), FT / "keep.txt");
  }
  EXPECT_FALSE(fs::exists(existing));  // overwritable files go with the object
}

TEST_F(TempFileTest, NewWithFileNameWithSubdirMakesAndRemovesEveryLevel) {
  {
    // The second argument keeps the subfolders of the name. With false, as in the block further
    // down, only "file.txt" is left under the generated folder.
    vcl::IPtr<IQvTempFile> tmp = CFxTempFile::NewWithFileNameWithSubdir(u"one/two/file.txt", true, false);
    const String name = tmp->GetFullName();
    EXPECT_EQ(name.substr(Temp().size() + 26), u"/one/two/file.txt") << FileUtilsU8(name);
    // Cutting the 9 characters of "/file.txt" leaves the deepest folder. It has to exist by now,
    // because opening a stream for writing creates no folders.
    EXPECT_TRUE(os::FileSys::DirectoryExists(name.substr(0, name.size() - 9)));
    std::ofstream(FileUtilsU8(name)) << "x";
  }
  EXPECT_EQ(EntryCount(), 0u);
  {
    vcl::IPtr<IQvTempFile> flat = CFxTempFile::NewWithFileNameWithSubdir(u"one/two/file.txt", false, false);
    EXPECT_EQ(flat->GetFullName().substr(Temp().size() + 26), u"/file.txt");
  }
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(TempFileTest, SubdirNeverClimbsOutOfTheTemporaryFolder) {
  {
    // The "." and ".." parts are dropped rather than resolved: "y/.." would normally cancel out
    // and give "/x/f.txt", but here "y" stays and the result is "/x/y/f.txt".
    vcl::IPtr<IQvTempFile> tmp = CFxTempFile::NewWithFileNameWithSubdir(u"/../../x/./y/../f.txt", true, false);
    const String name = tmp->GetFullName();
    EXPECT_EQ(name.substr(0, Temp().size()), Temp());
    EXPECT_EQ(name.substr(Temp().size() + 26), u"/x/y/f.txt") << FileUtilsU8(name);
  }
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(TempFileTest, AFolderThatIsNotEmptyStopsTheRemoval) {
  String folder;
  {
    vcl::IPtr<IQvTempFile> tmp = CFxTempFile::NewWithFileNameWithSubdir(u"a/b/f.txt", true, false);
    const String name = tmp->GetFullName();
    folder = name.substr(0, Temp().size() + 26);
    // The removal works upwards from the deepest folder. "a/b" is empty and goes, "a" still holds
    // other.txt and stops it, so "a" and the generated folder above it stay. The file f.txt itself
    // is never written, which does not hinder the removal.
    std::ofstream(FileUtilsU8(folder + u"/a/other.txt")) << "stays";
  }
  EXPECT_FALSE(os::FileSys::DirectoryExists(folder + u"/a/b"));
  EXPECT_TRUE(os::FileSys::FileExists(folder + u"/a/other.txt"));
  EXPECT_TRUE(os::FileSys::DirectoryExists(folder));
}

class FileUtilsTest : public ::testing::Test {
 protected:
  // Runs the call and returns the code of the EOSError it raises, or 0 if it raises nothing;
  // exceptions of other types pass through and fail the test. On the way it checks that the
  // message is the system's own text for that code.
  template <typename F>
  int ErrnoOf(F&& AF) {
    try {
      AF();
    } catch (const vcl::EOSError& e) {
      EXPECT_EQ(e.Message(), vcl::Utf8ToString(std::strerror(e.ErrorCode)));
      return e.ErrorCode;
    }
    return 0;
  }
  ostest::TempFolder FT;
};

TEST_F(FileUtilsTest, CopyDeleteRenameReportTheSystemsErrors) {
  std::ofstream(FT.Native("a.txt")) << "A";
  std::ofstream(FT.Native("b.txt")) << "B";
  // The last argument of Copy allows overwriting. Without it an existing target is an error and
  // keeps its content.
  EXPECT_EQ(ErrnoOf([&] { CFxFile::Copy(FT / "a.txt", FT / "b.txt", false); }), EEXIST);
  EXPECT_EQ(Read(FT.Native("b.txt")), "B");
  CFxFile::Copy(FT / "a.txt", FT / "b.txt", true);
  EXPECT_EQ(Read(FT.Native("b.txt")), "A");
  EXPECT_EQ(ErrnoOf([&] { CFxFile::Copy(FT / "none", FT / "c.txt", true); }), ENOENT);

  // Rename refuses an existing target, where the POSIX rename() would silently replace it. The
  // source survives the refusal, and the next line needs it.
  EXPECT_EQ(ErrnoOf([&] { CFxFile::Rename(FT / "a.txt", FT / "b.txt"); }), EEXIST);
  CFxFile::Rename(FT / "a.txt", FT / "c.txt");
  EXPECT_EQ(Read(FT.Native("c.txt")), "A");

  // The second argument of Delete decides whether a missing file is an error or is passed over.
  EXPECT_EQ(ErrnoOf([&] { CFxFile::Delete(FT / "none", false); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { CFxFile::Delete(FT / "none", true); }), 0);
  CFxFile::Delete(FT / "c.txt", false);
  EXPECT_FALSE(fs::exists(FT.Native("c.txt")));
}

TEST_F(FileUtilsTest, MoveReplacesAReadOnlyTarget) {
  std::ofstream(FT.Native("new.txt")) << "new";
  std::ofstream(FT.Native("old.txt")) << "old";
  ::chmod(FT.Native("old.txt").c_str(), 0444);
  // Unlike Rename, Move replaces an existing target, here even one without write permission.
  CFxFile::Move(FT / "new.txt", FT / "old.txt");
  EXPECT_EQ(Read(FT.Native("old.txt")), "new");
  EXPECT_FALSE(fs::exists(FT.Native("new.txt")));
  // A failing move keeps the old target.
  EXPECT_EQ(ErrnoOf([&] { CFxFile::Move(FT / "none.txt", FT / "old.txt"); }), ENOENT);
  EXPECT_EQ(Read(FT.Native("old.txt")), "new");
}

TEST_F(FileUtilsTest, NameHelpers) {
  // Only the last extension is cut off, and a dot in a folder name, as in "/data.d/readme", does
  // not count as one.
  EXPECT_EQ(CFxFile::ExtractFileNameWithoutExt(u"/data/archive.tar.gz"), u"archive.tar");
  EXPECT_EQ(CFxFile::ExtractFileNameWithoutExt(u"/data.d/readme"), u"readme");
  EXPECT_EQ(CFxFile::ExtractFileNameWithoutExt(u"a.txt"), u"a");
  EXPECT_EQ(CFxFile::ReplaceNotAllowedChars(u"Výpis: 2024?.txt", u"_"), u"Výpis_ 2024_.txt");
  // An empty replacement simply removes the characters, here all nine that the routine refuses.
  EXPECT_EQ(CFxFile::ReplaceNotAllowedChars(u"a\\b/c:d*e?f\"g<h>i|j", u""), u"abcdefghij");
  // Replacements are themselves replaced by the later characters of the list.
  EXPECT_EQ(CFxFile::ReplaceNotAllowedChars(u"a\\b", u"|"), u"a|b");
  EXPECT_EQ(CFxFile::ReplaceNotAllowedChars(u"a|b", u"\\"), u"a\\b");
  EXPECT_EQ(CFxFile::ReplaceNotAllowedChars(u"a\\b", u"?"), u"a?b");
}

TEST_F(FileUtilsTest, FoldersAreCreatedEmptiedAndDeleted) {
  CFxDirectory::Create(FT / "x/y/z");
  // Creating a folder that already exists is no error, so callers need not check first.
  CFxDirectory::Create(FT / "x/y/z");
  std::ofstream(FT.Native("x/f.txt")) << "f";
  std::ofstream(FT.Native("x/y/z/g.txt")) << "g";
  // Empty takes away nested files and folders but keeps the folder itself; Delete, further down,
  // takes the folder too.
  CFxDirectory::Empty(FT / "x", false);
  EXPECT_TRUE(fs::is_directory(FT.Native("x")));
  EXPECT_TRUE(fs::is_empty(FT.Native("x")));

  CFxDirectory::Create(FT / "x/y");
  std::ofstream(FT.Native("x/y/g.txt")) << "g";
  CFxDirectory::Delete(FT / "x", false);
  EXPECT_FALSE(fs::exists(FT.Native("x")));

  EXPECT_EQ(ErrnoOf([&] { CFxDirectory::Delete(FT / "x", false); }), ENOENT);
  EXPECT_EQ(ErrnoOf([&] { CFxDirectory::Delete(FT / "x", true); }), 0);
  std::ofstream(FT.Native("file")) << "";
  // A regular file stands where a parent folder is needed, so the system reports ENOTDIR.
  EXPECT_EQ(ErrnoOf([&] { CFxDirectory::Create(FT / "file/sub"); }), ENOTDIR);
}

// A link to a folder elsewhere is not followed: deleting it takes the link away and emptying it is
// refused, whether the name ends with a path delimiter or not, and the folder it names keeps its
// files. (With the delimiter the folder behind the link was emptied, then "Not a directory" raised.)
TEST_F(FileUtilsTest, ALinkToAFolderIsNotFollowedWithOrWithoutTheTrailingDelimiter) {
  const struct {
    const char* What;
    bool Delete;       // else Empty
    const char* Name;  // the link's name as given
    int Error;         // what the call raises
  } cases[] = {
      {"delete", true, "link", 0},       {"delete, trailing delimiter", true, "link/", 0},
      {"delete, the link's own folder entry", true, "link/./", 0},
      {"empty", false, "link", ENOTDIR}, {"empty, trailing delimiter", false, "link/", ENOTDIR},
      {"empty, the link's own folder entry", false, "link/.", ENOTDIR},
  };
  CFxDirectory::Create(FT / "elsewhere");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::ofstream(FT.Native("elsewhere/keep.txt")) << "keep";
    // The Delete cases take the link away, so the next case has to make it again; the Empty cases
    // leave it in place.
    if (!fs::is_symlink(FT.Native("link"))) fs::create_directory_symlink(FT.Native("elsewhere"), FT.Native("link"));
    EXPECT_EQ(ErrnoOf([&] {
                if (c.Delete)
                  CFxDirectory::Delete(FT / c.Name, false);
                else
                  CFxDirectory::Empty(FT / c.Name, false);
              }),
              c.Error);
    EXPECT_EQ(Read(FT.Native("elsewhere/keep.txt")), "keep");
    // The link is gone after Delete and still there after a refused Empty.
    EXPECT_EQ(fs::is_symlink(FT.Native("link")), !c.Delete);
  }
}

}  // namespace
