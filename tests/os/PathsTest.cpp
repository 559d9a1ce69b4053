/*
 * Checks how the standard folders are derived from environment variables, the user database and
 * the working directory. The table tests set the variables for each row and then query os::Paths,
 * so the results must follow the environment as it is at the time of the call. Unset, empty and
 * relative values lead to the defaults.
 */
#include "os/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "TempFolder.h"

namespace {

using ostest::ScopedEnv;
using Opt = std::optional<vcl::String>;

TEST(Paths, TempDirAlwaysEndsWithOneDelimiter) {
  static const struct {
    // nullopt stands for an unset variable and an empty string for one that is set but empty; both
    // must give /tmp/.
    Opt tmpdir;
    const char16_t* expected;
  } rows[] = {
      {std::nullopt, u"/tmp/"},
      {Opt(u""), u"/tmp/"},
      {Opt(u"relative/tmp"), u"/tmp/"},  // only an absolute path is taken
      {Opt(u"/var/tmp"), u"/var/tmp/"},
      {Opt(u"/var/tmp/"), u"/var/tmp/"},
      {Opt(u"/var/tmp//"), u"/var/tmp/"},
      {Opt(u"/"), u"/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tmpdir ? vcl::StringToUtf8(*row.tmpdir) : "(unset)");
    ScopedEnv env(u"TMPDIR", row.tmpdir);
    EXPECT_EQ(os::Paths::TempDir(), row.expected);
  }
}

TEST(Paths, PerUserFoldersFollowTheXdgRules) {
  static const struct {
    // Trailing delimiters are dropped, so /cfg/ becomes /cfg, but a home of / stays whole and
    // gives /.config, not //.config.
    Opt home, config, data, cache;
    const char16_t *expectHome, *expectConfig, *expectData, *expectCache;
  } rows[] = {
      {Opt(u"/home/jana"), std::nullopt, std::nullopt, std::nullopt, u"/home/jana", u"/home/jana/.config",
       u"/home/jana/.local/share", u"/home/jana/.cache"},
      {Opt(u"/home/jana/"), Opt(u""), Opt(u""), Opt(u""), u"/home/jana", u"/home/jana/.config",
       u"/home/jana/.local/share", u"/home/jana/.cache"},
      {Opt(u"/home/jana"), Opt(u"/cfg/"), Opt(u"/data"), Opt(u"/cache"), u"/home/jana", u"/cfg", u"/data",
       u"/cache"},
      // Relative XDG paths are ignored.
      {Opt(u"/home/jana"), Opt(u"cfg"), Opt(u"./data"), Opt(u"cache"), u"/home/jana", u"/home/jana/.config",
       u"/home/jana/.local/share", u"/home/jana/.cache"},
      {Opt(u"/"), std::nullopt, std::nullopt, std::nullopt, u"/", u"/.config", u"/.local/share", u"/.cache"},
  };
  for (const auto& row : rows) {
    // Each row must give a home, because it is dereferenced here without a check.
    SCOPED_TRACE(vcl::StringToUtf8(*row.home));
    ScopedEnv home(u"HOME", row.home);
    ScopedEnv config(u"XDG_CONFIG_HOME", row.config);
    ScopedEnv data(u"XDG_DATA_HOME", row.data);
    ScopedEnv cache(u"XDG_CACHE_HOME", row.cache);
    EXPECT_EQ(os::Paths::HomeDir(), row.expectHome);
    EXPECT_EQ(os::Paths::ConfigHome(), row.expectConfig);
    EXPECT_EQ(os::Paths::DataHome(), row.expectData);
    EXPECT_EQ(os::Paths::CacheHome(), row.expectCache);
  }
}

TEST(Paths, HomeFallsBackToTheUserDatabase) {
  ScopedEnv home(u"HOME", std::nullopt);
  // With HOME unset this is the fallback value, kept to compare with the result for a relative
  // HOME below.
  const vcl::String fromDatabase = os::Paths::HomeDir();
  // Whatever the database says, it is absolute and without a trailing delimiter (or unknown).
  if (!fromDatabase.empty()) {
    EXPECT_EQ(fromDatabase[0], u'/');
    EXPECT_TRUE(fromDatabase == u"/" || fromDatabase.back() != u'/');
  }
  ScopedEnv relative(u"HOME", u"not/absolute");
  EXPECT_EQ(os::Paths::HomeDir(), fromDatabase);
}

TEST(Paths, CurrentDirFollowsChdir) {
  ostest::TempFolder folder;
  const vcl::String before = os::Paths::CurrentDir();
  // An empty result would leave no folder to return to at the end.
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
  EXPECT_EQ(os::Paths::CurrentDir(), vcl::Utf8ToString(folder.Path()));
  // The working directory belongs to the whole process, so it is put back for the tests that run
  // later.
  ASSERT_EQ(::chdir(vcl::StringToUtf8(before).c_str()), 0);
}

}  // namespace
