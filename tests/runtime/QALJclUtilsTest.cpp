/*
 * Checks the string, path, environment, host name and file search helpers of QALJclUtils. The text
 * and path checks compare results directly, while the environment checks run against variables set
 * for one scope. The file search runs over a small real folder tree, built anew in a temporary
 * folder, with one table row for each combination of mask, attribute rule and options.
 */
#include "runtime/QALJclUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "base/Utf.h"
#include "os/TempFolder.h"

namespace {

using qrl::QALJclUtils;
using vcl::String;

TEST(QALJclUtils, TextRoutines) {
  static const struct {
    // Text before the first occurrence of sub. When sub is empty or not found, the whole text
    // comes back, so callers can't tell the two cases apart from the result.
    const char16_t *sub, *text, *before;
  } befores[] = {
      {u"=", u"name=value;x", u"name"},
      {u"VAL", u"name=value", u"name="},  // found ignoring case
      {u"#", u"name=value", u"name=value"},
      {u"", u"abc", u"abc"},
      {u"abcd", u"abc", u"abc"},
      {u"Č", u"xčy", u"x"},
  };
  for (const auto& row : befores)
    EXPECT_EQ(QALJclUtils::StrBefore(row.sub, row.text), row.before) << vcl::StringToUtf8(row.text);

  EXPECT_EQ(QALJclUtils::StrCompare(u"Žluť", u"žLUŤ", false), 0);
  EXPECT_NE(QALJclUtils::StrCompare(u"Žluť", u"žLUŤ", true), 0);
  EXPECT_LT(QALJclUtils::StrCompare(u"ab", u"abc", false), 0);
  EXPECT_GT(QALJclUtils::StrCompare(u"b", u"A", false), 0);
  // Upper-casing maps one character to one character, so ß stays as it is instead of growing to
  // SS.
  EXPECT_EQ(QALJclUtils::StrUpper(u"příliš ß"), u"PŘÍLIŠ ß");
}

TEST(QALJclUtils, FoldersEnvironmentAndNames) {
  EXPECT_EQ(QALJclUtils::PathExtractFileDirFixed(u"/a/b/f.txt"), u"/a/b/");
  EXPECT_EQ(QALJclUtils::PathExtractFileDirFixed(u"/f.txt"), u"/");
  EXPECT_EQ(QALJclUtils::PathExtractFileDirFixed(u"f.txt"), u"");

  ostest::ScopedEnv inner(u"MV_JCL_INNER", u"deep");
  ostest::ScopedEnv outer(u"MV_JCL_OUTER", u"%MV_JCL_INNER%/x");
  ostest::ScopedEnv unset(u"MV_JCL_UNSET", std::nullopt);
  // The old value shows that a failed lookup clears the output: the unset variable below leaves it
  // empty, not "deep/x".
  String value = u"old";
  EXPECT_TRUE(QALJclUtils::GetEnvironmentVar(u"MV_JCL_OUTER", value, false));
  EXPECT_EQ(value, u"%MV_JCL_INNER%/x");
  EXPECT_TRUE(QALJclUtils::GetEnvironmentVar(u"MV_JCL_OUTER", value, true));
  EXPECT_EQ(value, u"deep/x");
  EXPECT_FALSE(QALJclUtils::GetEnvironmentVar(u"MV_JCL_UNSET", value, true));
  EXPECT_EQ(value, u"");

  EXPECT_FALSE(QALJclUtils::GetLocalComputerName().empty());
  EXPECT_EQ(QALJclUtils::GetIPAddress(u"localhost"), u"127.0.0.1");
}

TEST(QALJclUtils, AdvBuildFileList) {
  ostest::TempFolder dir;
  for (const char* name : {"a.txt", "B.TXT", "c.csv", ".hidden.txt", "sub/d.txt", "sub/deep/e.txt", "skip/f.txt"}) {
    const std::string path = dir.Native(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
  }
  ::symlink(dir.Path().c_str(), dir.Native("sub/loop").c_str());  // a cycle must not be followed
  using os::FileSys;
  static const struct {
    const char* path;
    // Compared with each entry's attributes as the match rule says. With 0, amSuperSetOf lets the
    // hidden file through, since every set contains the empty one, while amExact and amSubSetOf
    // drop it.
    uint32_t attr;
    qrl::TJclAttributeMatch match;
    qrl::TFileListOptions options;
    // Limits which subfolders are entered, at each level: "s?b" admits sub but neither skip nor
    // sub/deep, so e.txt is missing from that row.
    const char16_t* subMask;
    const char* expected;
  } cases[] = {
      {"*.txt", 0, qrl::amSuperSetOf, 0, u"", ".hidden.txt|B.TXT|a.txt"},
      {"*.txt", FileSys::faHidden, qrl::amSuperSetOf, 0, u"", ".hidden.txt"},
      {"*.txt", 0, qrl::amExact, 0, u"", "B.TXT|a.txt"},
      {"*.txt;*.csv", 0, qrl::amSubSetOf, 0, u"", "B.TXT|a.txt|c.csv"},
      {"*", FileSys::faDirectory, qrl::amAny, 0, u"", ".hidden.txt|B.TXT|a.txt|c.csv|skip|sub"},
      {"*.txt", 0, qrl::amExact, qrl::flRecursive, u"", "B.TXT|a.txt|skip/f.txt|sub/d.txt|sub/deep/e.txt"},
      {"*.txt", 0, qrl::amExact, qrl::flRecursive | qrl::flMaskedSubfolders, u"s?b", "B.TXT|a.txt|sub/d.txt"},
  };
  for (const auto& row : cases) {
    vcl::TStringList found;
    ASSERT_TRUE(QALJclUtils::AdvBuildFileList(dir / row.path, row.attr, &found, row.match, row.options, row.subMask))
        << row.path;
    std::vector<std::string> names;
    for (vcl::Integer i = 0; i < found.Count(); ++i) names.push_back(vcl::StringToUtf8(found.Get(i)));
    // Sorting makes the comparison independent of the order of the search. It goes by byte value:
    // the dot first, then capitals, then small letters.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : "|") + name;
    EXPECT_EQ(joined, row.expected) << row.path << " options " << int(row.options);
  }

  vcl::TStringList full;
  ASSERT_TRUE(QALJclUtils::AdvBuildFileList(dir / "c.*", 0, &full, qrl::amAny, qrl::flFullNames));
  ASSERT_EQ(full.Count(), 1);
  EXPECT_EQ(full.Get(0), dir / "c.csv");

  vcl::TStringList custom;
  // With amCustom the callback alone picks the entries; "*" would otherwise bring in the text
  // files and folders too.
  QALJclUtils::AdvBuildFileList(dir / "*", 0, &custom, qrl::amCustom, 0, u"",
                                [](uint32_t, const os::FileInfo& AE) { return AE.Name.ends_with(u".csv"); });
  ASSERT_EQ(custom.Count(), 1);
  EXPECT_EQ(custom.Get(0), u"c.csv");

  vcl::TStringList none;
  EXPECT_FALSE(QALJclUtils::AdvBuildFileList(dir / "missing/*.txt", 0, &none));
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace
