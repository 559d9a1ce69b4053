/*
 * Checks the text, path, environment and network helpers of QALJclUtils against literal results.
 * The cases centre on what happens at the edges: text that isn't found, names without a folder,
 * and variables that refer to others or are not set.
 */
#include "qrl/QALJclUtils.h"

#include <gtest/gtest.h>

#include "os/TempFolder.h"
#include "vcl/Utf.h"

namespace {

using qrl::QALJclUtils;
using vcl::String;

// StrBefore gives the whole text back when the part sought is missing, empty or longer than the
// text.
TEST(QALJclUtils, TextRoutines) {
  static const struct {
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

  // The last argument says whether case counts, for accented letters too.
  EXPECT_EQ(QALJclUtils::StrCompare(u"Žluť", u"žLUŤ", false), 0);
  EXPECT_NE(QALJclUtils::StrCompare(u"Žluť", u"žLUŤ", true), 0);
  EXPECT_LT(QALJclUtils::StrCompare(u"ab", u"abc", false), 0);
  EXPECT_GT(QALJclUtils::StrCompare(u"b", u"A", false), 0);
  // The ß has no single capital letter and stays as it is.
  EXPECT_EQ(QALJclUtils::StrUpper(u"příliš ß"), u"PŘÍLIŠ ß");
}

TEST(QALJclUtils, FoldersEnvironmentAndNames) {
  EXPECT_EQ(QALJclUtils::PathExtractFileDirFixed(u"/a/b/f.txt"), u"/a/b/");
  EXPECT_EQ(QALJclUtils::PathExtractFileDirFixed(u"/f.txt"), u"/");
  EXPECT_EQ(QALJclUtils::PathExtractFileDirFixed(u"f.txt"), u"");

  ostest::ScopedEnv inner(u"MV_JCL_INNER", u"deep");
  ostest::ScopedEnv outer(u"MV_JCL_OUTER", u"%MV_JCL_INNER%/x");
  ostest::ScopedEnv unset(u"MV_JCL_UNSET", std::nullopt);
  String value = u"old";
  // The last argument chooses between the raw text and the text with its %NAME% references
  // replaced.
  EXPECT_TRUE(QALJclUtils::GetEnvironmentVar(u"MV_JCL_OUTER", value, false));
  EXPECT_EQ(value, u"%MV_JCL_INNER%/x");
  EXPECT_TRUE(QALJclUtils::GetEnvironmentVar(u"MV_JCL_OUTER", value, true));
  EXPECT_EQ(value, u"deep/x");
  EXPECT_FALSE(QALJclUtils::GetEnvironmentVar(u"MV_JCL_UNSET", value, true));
  // A failed read empties the variable: the earlier deep/x is gone.
  EXPECT_EQ(value, u"");

  EXPECT_FALSE(QALJclUtils::GetLocalComputerName().empty());
  EXPECT_EQ(QALJclUtils::GetIPAddress(u"localhost"), u"127.0.0.1");
}

}  // namespace
