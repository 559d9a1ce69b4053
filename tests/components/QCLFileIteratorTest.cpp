// The file iterator over a small folder tree: which names are reported with which options, the
// query event, cancelling, and the rules for running walks.
#include "components/QCLFileIterator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../base/TempDirFixture.h"
#include "base/Utf.h"

namespace {

using Names = std::vector<std::string>;

/// root/a.txt (3 bytes), root/.profile, root/sub/b.txt, root/.cache/hidden.txt
class FileIteratorTest : public vcltest::TempDirTest {
 protected:
  qcl::TQCLFileIterator files{nullptr};
  Names reported;
  std::vector<qcl::TQCLFileInfo> infos;
  std::vector<std::string> events;

  void SetUp() override {
    vcltest::TempDirTest::SetUp();
    std::filesystem::create_directories(FDir / "sub");
    std::filesystem::create_directories(FDir / ".cache");
    Put("a.txt", "abc");
    Put(".profile", "");
    Put("sub/b.txt", "b");
    Put(".cache/hidden.txt", "h");
    files.SetRootFolder(vcl::Utf8ToString(FDir.string()));
    files.OnAddFile = [this](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo& AInfo) {
      reported.push_back(Relative(AName));
      infos.push_back(AInfo);
    };
    files.OnActivate = vcl::TNotifyEvent(this, &FileIteratorTest::Activated);
    files.OnTerminate = vcl::TNotifyEvent(this, &FileIteratorTest::Terminated);
  }
  /// A reported name with the temporary folder written as "<root>".
  std::string Relative(const vcl::String& AName) const {
    std::string s = vcl::StringToUtf8(AName);
    const std::string root = FDir.string();
    if (s.starts_with(root)) s = "<root>" + s.substr(root.size());
    return s;
  }
  void Activated(vcl::TObject*) { events.push_back("activate"); }
  void Terminated(vcl::TObject*) {
    events.push_back(files.IsIdle() ? "terminate idle" : "terminate busy");
  }
};

struct OptionsRow {
  const char* name;
  qcl::TQCLFileIteratorOptions options;
  Names expected;
};

class FileIteratorOptions : public FileIteratorTest, public ::testing::WithParamInterface<OptionsRow> {};

TEST_P(FileIteratorOptions, ReportTheNamesTheOptionsAskFor) {
  files.SetOptions(GetParam().options);
  files.Iterate();
  EXPECT_EQ(reported, GetParam().expected);
  if (!(GetParam().options & qcl::fiDetails)) {
    for (const qcl::TQCLFileInfo& info : infos) EXPECT_EQ(info.Size | info.Time | info.Attr, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileIteratorOptions,
    ::testing::Values(OptionsRow{"Defaults", qcl::fiPath | qcl::fiDetails | qcl::fiRecurseFolders,
                                 {"<root>/.profile", "<root>/a.txt", "<root>/sub/b.txt"}},
                      OptionsRow{"PathOnly", qcl::fiPath, {"<root>/.profile", "<root>/a.txt"}},
                      OptionsRow{"Nothing", 0, {".profile", "a.txt"}},
                      OptionsRow{"RecurseBareNames", qcl::fiRecurseFolders, {".profile", "a.txt", "b.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileIteratorTest, DetailsCarryTheSizeAndAPackedTime) {
  files.SetOptions(qcl::fiDetails);
  files.Iterate();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1], "a.txt");
  EXPECT_EQ(infos[1].Size, 3);
  const uint32_t packed = static_cast<uint32_t>(infos[1].Time);
  EXPECT_GE((packed >> 25) + 1980, 2020u) << "year";
  EXPECT_GE((packed >> 21) & 0xF, 1u) << "month";
  EXPECT_LE((packed >> 21) & 0xF, 12u);
}

TEST_F(FileIteratorTest, ATrailingDelimiterChangesNothing) {
  files.SetRootFolder(vcl::Utf8ToString(FDir.string()) + u"/");
  files.Iterate();
  EXPECT_EQ(reported, (Names{"<root>/.profile", "<root>/a.txt", "<root>/sub/b.txt"}));
}

TEST_F(FileIteratorTest, QueryRejectsOneFileOnly) {
  files.OnAddFileQuery = [](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&, bool& ACanAdd) {
    if (AName.ends_with(u"a.txt")) ACanAdd = false;
  };
  files.Iterate();
  EXPECT_EQ(reported, (Names{"<root>/.profile", "<root>/sub/b.txt"}));
}

TEST_F(FileIteratorTest, WithoutFileHandlersNothingHappens) {
  files.OnAddFile = nullptr;
  files.Iterate();
  EXPECT_TRUE(events.empty());
}

TEST_F(FileIteratorTest, CancelInTheFirstFileStopsEveryLevelAndTerminatesOnce) {
  files.OnAddFile = [this](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
    reported.push_back(Relative(AName));
    files.Cancel();
  };
  files.Iterate();
  EXPECT_EQ(reported, Names{"<root>/.profile"});
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "terminate busy"}));
  EXPECT_TRUE(files.IsIdle());
}

TEST_F(FileIteratorTest, SettingsAndASecondWalkAreRefusedDuringAWalkAndAFailingHandlerEndsIt) {
  files.OnAddFile = [this](vcl::TObject*, const vcl::String&, const qcl::TQCLFileInfo&) {
    EXPECT_THROW(files.SetOptions(0), qcl::EQCLFileIteratorError);
    EXPECT_THROW(files.SetRootFolder(u"/tmp"), qcl::EQCLFileIteratorError);
    try {
      files.Iterate();
      ADD_FAILURE() << "a second walk started";
    } catch (const qcl::EQCLFileIteratorError& e) {
      EXPECT_EQ(vcl::StringToUtf8(e.Message()),
                "Vyhledávání souborů není v této chvíli dostupné, zkuste je spustit později.");
    }
    throw vcl::Exception(u"handler failed");
  };
  EXPECT_THROW(files.Iterate(), vcl::Exception);
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "terminate busy"}));
  EXPECT_EQ(files.Options(), qcl::fiPath | qcl::fiDetails | qcl::fiRecurseFolders) << "the value stayed";
  files.SetRootFolder(Path("missing"));
  files.OnAddFile = [this](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) {
    reported.push_back(Relative(AName));
  };
  files.Iterate();
  EXPECT_TRUE(reported.empty()) << "a folder that cannot be listed gives nothing";
}

}  // namespace
