// The file iterator over a small folder tree: which names are reported with which options, the
// query event, cancelling (also from another thread), and the rules for running walks.
#include "components/QCLFileIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/time.h>
#include <ctime>

#include "../base/TempDirFixture.h"
#include "base/Utf.h"
#include "os/FileSys.h"

namespace {

using Names = std::vector<std::string>;

/// root/a.txt (3 bytes), root/.profile, root/sub/b.txt, root/.cache/hidden.txt
class FileIteratorTest : public vcltest::TempDirTest {
 protected:
  qcl::TQCLFileIterator FFiles{nullptr};
  Names FReported;
  std::vector<qcl::TQCLFileInfo> FInfos;
  std::vector<std::string> FEvents;

  void SetUp() override {
    vcltest::TempDirTest::SetUp();
    std::filesystem::create_directories(FDir / "sub");
    std::filesystem::create_directories(FDir / ".cache");
    Put("a.txt", "abc");
    Put(".profile", "");
    Put("sub/b.txt", "b");
    Put(".cache/hidden.txt", "h");
    FFiles.SetRootFolder(vcl::Utf8ToString(FDir.string()));
    FFiles.OnAddFile = [this](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo& AInfo) {
      FReported.push_back(Relative(AName));
      FInfos.push_back(AInfo);
    };
    FFiles.OnActivate = vcl::TNotifyEvent(this, &FileIteratorTest::Activated);
    FFiles.OnTerminate = vcl::TNotifyEvent(this, &FileIteratorTest::Terminated);
  }
  /// A reported name with the temporary folder written as "<root>".
  std::string Relative(const vcl::String& AName) const {
    std::string s = vcl::StringToUtf8(AName);
    const std::string root = FDir.string();
    if (s.starts_with(root)) s = "<root>" + s.substr(root.size());
    return s;
  }
  void Activated(vcl::TObject*) { FEvents.push_back("activate"); }
  void Terminated(vcl::TObject*) {
    FEvents.push_back(FFiles.IsIdle() ? "terminate idle" : "terminate busy");
  }
};

struct OptionsRow {
  const char* name;
  qcl::TQCLFileIteratorOptions options;
  Names expected;
};

class FileIteratorOptions : public FileIteratorTest, public ::testing::WithParamInterface<OptionsRow> {};

TEST_P(FileIteratorOptions, ReportTheNamesTheOptionsAskFor) {
  FFiles.SetOptions(GetParam().options);
  FFiles.Iterate();
  EXPECT_EQ(FReported, GetParam().expected);
  if (!(GetParam().options & qcl::fiDetails)) {
    for (const qcl::TQCLFileInfo& info : FInfos) EXPECT_EQ(info.Size | info.Time | info.Attr, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileIteratorOptions,
    ::testing::Values(OptionsRow{"Defaults", qcl::fiPath | qcl::fiDetails | qcl::fiRecurseFolders,
                                 {"<root>/.profile", "<root>/a.txt", "<root>/sub/b.txt"}},
                      OptionsRow{"PathOnly", qcl::fiPath, {"<root>/.profile", "<root>/a.txt"}},
                      OptionsRow{"Nothing", 0, {".profile", "a.txt"}},
                      OptionsRow{"RecurseBareNames", qcl::fiRecurseFolders, {".profile", "a.txt", "b.txt"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST_F(FileIteratorTest, DetailsCarryTheSizeAndAPackedTime) {
  FFiles.SetOptions(qcl::fiDetails);
  FFiles.Iterate();
  ASSERT_EQ(FReported.size(), 2u);
  EXPECT_EQ(FReported[1], "a.txt");
  EXPECT_EQ(FInfos[1].Size, 3);
  const uint32_t packed = static_cast<uint32_t>(FInfos[1].Time);
  EXPECT_GE((packed >> 25) + 1980, 2020u) << "year";
  EXPECT_GE((packed >> 21) & 0xF, 1u) << "month";
  EXPECT_LE((packed >> 21) & 0xF, 12u);
}

// The packed time has seven bits for the years from 1980: a file dated outside 1980 to 2107 (a
// clock set wrong, a file unpacked from an archive) reports no time, as the class library packs
// such a date, instead of a year wrapped into the range.
TEST_F(FileIteratorTest, AFileTimeOutsideThePackedYearsReportsNoTime) {
  struct TRow {
    int Year;
    uint32_t PackedYear;  // 0 with a zero time
    bool Zero;
  };
  const TRow rows[] = {{1979, 0, true}, {1980, 0, false}, {2107, 127, false}, {2108, 0, true}, {2200, 0, true}};
  FFiles.SetOptions(qcl::fiDetails);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Year);
    std::tm noon{};
    noon.tm_year = row.Year - 1900;
    noon.tm_mon = 5;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    const timeval times[2] = {{timegm(&noon), 0}, {timegm(&noon), 0}};
    ASSERT_EQ(utimes((FDir / "a.txt").c_str(), times), 0);
    FReported.clear();
    FInfos.clear();
    FFiles.Iterate();
    ASSERT_EQ(FReported.size(), 2u);
    ASSERT_EQ(FReported[1], "a.txt");
    const uint32_t packed = static_cast<uint32_t>(FInfos[1].Time);
    if (row.Zero) {
      EXPECT_EQ(packed, 0u);
    } else {
      EXPECT_EQ(packed >> 25, row.PackedYear);
      EXPECT_EQ((packed >> 21) & 0xF, 6u) << "month";
      EXPECT_EQ((packed >> 16) & 0x1F, 15u) << "day";
    }
  }
}

TEST_F(FileIteratorTest, ATrailingDelimiterChangesNothing) {
  FFiles.SetRootFolder(vcl::Utf8ToString(FDir.string()) + u"/");
  FFiles.Iterate();
  EXPECT_EQ(FReported, (Names{"<root>/.profile", "<root>/a.txt", "<root>/sub/b.txt"}));
}

TEST_F(FileIteratorTest, QueryRejectsOneFileOnly) {
  FFiles.OnAddFileQuery = [](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&, bool& ACanAdd) {
    if (AName.ends_with(u"a.txt")) ACanAdd = false;
  };
  FFiles.Iterate();
  EXPECT_EQ(FReported, (Names{"<root>/.profile", "<root>/sub/b.txt"}));
}

TEST_F(FileIteratorTest, WithoutFileHandlersNothingHappens) {
  FFiles.OnAddFile = nullptr;
  FFiles.Iterate();
  EXPECT_TRUE(FEvents.empty());
}

TEST_F(FileIteratorTest, CancelInTheFirstFileStopsEveryLevelAndTerminatesOnce) {
  FFiles.OnAddFile = [this](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
    FReported.push_back(Relative(AName));
    FFiles.Cancel();
  };
  FFiles.Iterate();
  EXPECT_EQ(FReported, Names{"<root>/.profile"});
  EXPECT_EQ(FEvents, (std::vector<std::string>{"activate", "terminate busy"}));
  EXPECT_TRUE(FFiles.IsIdle());
}

// Cancel from another thread - a worker that gives up on the search - reaches the walk at one of its
// next entries: the walk ends, terminates once and is idle again.
TEST_F(FileIteratorTest, CancelFromAnotherThreadEndsTheWalk) {
  for (int i = 0; i < 200; ++i) Put("many" + std::to_string(i) + ".txt", "");
  std::mutex lock;
  std::condition_variable changed;
  bool walking = false, asked = false;
  std::thread canceller([&] {
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return walking; });
      asked = true;
    }
    changed.notify_all();
    FFiles.Cancel();  // while the walk goes on
  });
  FFiles.OnAddFile = [&](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
    FReported.push_back(Relative(AName));
    if (FReported.size() != 1) return;
    // The first file holds the walk until the other thread is about to cancel.
    std::unique_lock<std::mutex> hold(lock);
    walking = true;
    changed.notify_all();
    changed.wait(hold, [&] { return asked; });
  };
  FFiles.Iterate();
  canceller.join();
  EXPECT_EQ(FEvents, (std::vector<std::string>{"activate", "terminate busy"}));
  EXPECT_TRUE(FFiles.IsIdle());
  FFiles.Cancel();  // idle: nothing
  EXPECT_TRUE(FFiles.IsIdle());
}

// A handler that frees the iterator - its dialog closed while the walk runs - ends the walk there:
// nothing more is reported and the freed iterator is not touched, from any level of the walk.
TEST_F(FileIteratorTest, AHandlerThatFreesTheIteratorEndsTheWalk) {
  for (const bool query : {true, false}) {
    SCOPED_TRACE(query ? "the query handler" : "the file handler");
    auto* files = new qcl::TQCLFileIterator(nullptr);
    files->SetRootFolder(vcl::Utf8ToString((FDir / "sub").string()));
    if (!query) std::filesystem::remove(FDir / "sub" / "b.txt");
    std::filesystem::create_directories(FDir / "sub" / "deeper");
    Put("sub/deeper/c.txt", "c");
    Put("sub/z.txt", "z");
    Names reported;
    const auto report = [&](const vcl::String& AName) {
      reported.push_back(Relative(AName));
      files->Free();
    };
    if (query)
      files->OnAddFileQuery = [&](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&, bool&) {
        report(AName);
      };
    else
      files->OnAddFile = [&](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) { report(AName); };
    files->Iterate();
    EXPECT_EQ(reported, Names{query ? "<root>/sub/b.txt" : "<root>/sub/deeper/c.txt"});
  }
}

// A handler may hand the rest of the walk to another handler, or to none, as it runs: it finishes
// its own call with what it holds, and the next file goes to the handler set then.
TEST_F(FileIteratorTest, AHandlerThatReplacesItselfFinishesItsCallAndTheNextFileGoesToTheNewOne) {
  for (const bool query : {true, false}) {
    SCOPED_TRACE(query ? "the query handler" : "the file handler");
    FReported.clear();
    Names seen;
    const std::string mark(64, '*');  // more than a handler keeps in place: held apart from it
    const auto rest = [&seen](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
      seen.push_back("rest " + vcl::StringToUtf8(AName));
    };
    if (query) {
      FFiles.OnAddFile = nullptr;
      FFiles.OnAddFileQuery = [this, &seen, mark](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&,
                                                  bool& ACanAdd) {
        FFiles.OnAddFileQuery = nullptr;
        ACanAdd = false;
        seen.push_back(mark.substr(0, 1) + " " + vcl::StringToUtf8(AName));
      };
      FFiles.OnAddFile = rest;
    } else {
      FFiles.OnAddFile = [this, &seen, mark, rest](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
        FFiles.OnAddFile = rest;
        seen.push_back(mark.substr(0, 1) + " " + vcl::StringToUtf8(AName));
      };
    }
    FFiles.SetOptions(0);
    FFiles.Iterate();
    EXPECT_EQ(seen, (Names{"* .profile", "rest a.txt"}));
  }
}

TEST_F(FileIteratorTest, SettingsAndASecondWalkAreRefusedDuringAWalkAndAFailingHandlerEndsIt) {
  FFiles.OnAddFile = [this](vcl::TObject*, const vcl::String&, const qcl::TQCLFileInfo&) {
    EXPECT_THROW(FFiles.SetOptions(0), qcl::EQCLFileIteratorError);
    EXPECT_THROW(FFiles.SetRootFolder(u"/tmp"), qcl::EQCLFileIteratorError);
    try {
      FFiles.Iterate();
      ADD_FAILURE() << "a second walk started";
    } catch (const qcl::EQCLFileIteratorError& e) {
      EXPECT_EQ(vcl::StringToUtf8(e.Message()),
                "Vyhledávání souborů není v této chvíli dostupné, zkuste je spustit později.");
    }
    throw vcl::Exception(u"handler failed");
  };
  EXPECT_THROW(FFiles.Iterate(), vcl::Exception);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"activate", "terminate busy"}));
  EXPECT_EQ(FFiles.Options(), qcl::fiPath | qcl::fiDetails | qcl::fiRecurseFolders) << "the value stayed";
  FFiles.SetRootFolder(Path("missing"));
  FFiles.OnAddFile = [this](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
    FReported.push_back(Relative(AName));
  };
  FFiles.Iterate();
  EXPECT_TRUE(FReported.empty()) << "a folder that cannot be listed gives nothing";
}

// Names written in another code page are not UTF-8 text: each is reported under a name of its own
// that opens it, and a folder named so is walked.
TEST_F(FileIteratorTest, NamesThatAreNotUtf8TextLeadToTheirFiles) {
  Put("\xFE.txt", "1");
  Put("\xFF.txt", "22");
  std::filesystem::create_directories(FDir / "\xE9t\xE9");
  Put("\xE9t\xE9/c.txt", "333");
  std::vector<vcl::String> names;
  FFiles.OnAddFile = [&names](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
    names.push_back(AName);
  };
  FFiles.Iterate();
  std::vector<std::pair<std::string, int64_t>> found;
  for (const vcl::String& name : names)
    found.emplace_back(Relative(name), os::FileSys::FileSize(name));
  std::sort(found.begin(), found.end());  // the walk reports in the folders' own order
  EXPECT_EQ(found, (std::vector<std::pair<std::string, int64_t>>{{"<root>/.profile", 0},
                                                                 {"<root>/a.txt", 3},
                                                                 {"<root>/sub/b.txt", 1},
                                                                 {"<root>/\uFFFD.txt", 1},
                                                                 {"<root>/\uFFFD.txt", 2},
                                                                 {"<root>/\uFFFDt\uFFFD/c.txt", 3}}));
}

// Links to folders: a folder reached through a link is searched like any folder, but every real
// folder once in a walk, so that a link back up the tree neither repeats files nor loops. A handler
// that stops a runaway walk keeps a failing case finite.
struct LinksRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link path, target (both under the root
                                                           // unless the target starts with "/")
  Names expected;
};

class FileIteratorLinks : public FileIteratorTest, public ::testing::WithParamInterface<LinksRow> {};

TEST_P(FileIteratorLinks, EveryRealFolderIsSearchedOnce) {
  const std::filesystem::path outside = FDir.parent_path() / (FDir.filename().string() + "-outside");
  std::filesystem::create_directories(outside);
  struct TRemove {
    std::filesystem::path Folder;
    ~TRemove() {
      std::error_code ignored;
      std::filesystem::remove_all(Folder, ignored);
    }
  } removeOutside{outside};
  std::ofstream(outside / "x.txt") << "x";
  for (const auto& [link, target] : GetParam().links)
    std::filesystem::create_directory_symlink(target.starts_with("/") ? outside : FDir / target, FDir / link);
  FFiles.OnAddFile = [this](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
    FReported.push_back(Relative(AName));
    if (FReported.size() > 100) FFiles.Cancel();
  };
  FFiles.Iterate();
  EXPECT_EQ(FReported, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileIteratorLinks,
                         ::testing::Values(LinksRow{"LinkToTheParent",
                                                    {{"sub/up", "."}},
                                                    {"<root>/.profile", "<root>/a.txt", "<root>/sub/b.txt"}},
                                           LinksRow{"TwoLinksToTheRoot",
                                                    {{"sub/up", "."}, {"sub/zup", "."}},
                                                    {"<root>/.profile", "<root>/a.txt", "<root>/sub/b.txt"}},
                                           LinksRow{"LinkToAFolderOutside",
                                                    {{"sub/out", "/"}},
                                                    {"<root>/.profile", "<root>/a.txt", "<root>/sub/b.txt",
                                                     "<root>/sub/out/x.txt"}},
                                           LinksRow{
                                               "FirstNameInOrderWins",
                                               {{"alias", "sub"}, {"zlink", "sub"}},
                                               {"<root>/.profile", "<root>/a.txt", "<root>/alias/b.txt"}}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
