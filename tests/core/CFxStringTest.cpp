#include "core/CFxString.h"

#include <gtest/gtest.h>

#include "os/FileSys.h"
#include "os/TempFolder.h"
#include "vcl/Utf.h"

namespace {

using vcl::String;

TEST(CFxStringFolders, BackslashRoutinesUseThePathDelimiter) {
  static const struct {
    const char16_t *path, *added, *excluded, *normalized;
  } rows[] = {
      {u"/data", u"/data/", u"/data", u"/data/"},
      {u"/data/", u"/data/", u"/data", u"/data/"},
      {u"", u"/", u"", u""},
      {u"  /data  ", u"  /data  /", u"  /data  ", u"/data/"},
      {u" \t ", u" \t /", u" \t ", u""},
      {u"/", u"/", u"", u"/"},
      {u"C:\\dir\\", u"C:\\dir\\/", u"C:\\dir\\", u"C:\\dir\\/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.path));
    EXPECT_EQ(core::AddBackslash(row.path), row.added);
    EXPECT_EQ(core::IncludeBackslash(row.path), row.added);
    EXPECT_EQ(core::ExcludeBackslash(row.path), row.excluded);
    EXPECT_EQ(core::NormalizeFolder(row.path), row.normalized);
  }
}

TEST(CFxStringFolders, JoinPathSkipsBlankParts) {
  EXPECT_EQ(core::JoinPath({u"/base", u"", u"dir/", u"file"}), u"/base/dir/file");
  EXPECT_EQ(core::JoinPath({u"", u"  ", u"dir", u"file"}), u"dir/file");
  EXPECT_EQ(core::JoinPath({u"/", u"file"}), u"/file");
  EXPECT_EQ(core::JoinPath({u"a", u"/b"}), u"a//b");  // parts are joined, not resolved
  EXPECT_EQ(core::JoinPath({}), u"");
  const String parts[] = {u"x", u"y"};
  EXPECT_EQ(core::JoinPath(parts), u"x/y");
}

TEST(CFxStringFolders, CreateTempFileMakesAnEmptyFile) {
  ostest::TempFolder t;
  ostest::ScopedEnv env(u"TMPDIR", t / "");
  String name;
  ASSERT_TRUE(core::CreateTempFile(name));
  EXPECT_EQ(name.substr(0, t.Path().size() + 1), t / "");
  EXPECT_EQ(os::FileSys::FileSize(name), 0);
}

}  // namespace
