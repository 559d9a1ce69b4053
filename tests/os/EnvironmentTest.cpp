/*
 * Checks how os::Environment reads, sets, removes and lists variables, and how it replaces %NAME%
 * references in a text. The tests work on the real environment of their process, and ScopedEnv
 * gives a variable a starting value, or none with nullopt. Expansion reads those variables, so its
 * guards have to stand before the table is run.
 */
#include "os/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TempFolder.h"

namespace {

using ostest::ScopedEnv;

TEST(Environment, SetGetUnsetAndEmptyValues) {
  ScopedEnv guard(u"MV_OS_TEST_A", std::nullopt);
  // Filled beforehand to show that a failed Get clears the output instead of leaving the old text.
  vcl::String value = u"stale";
  EXPECT_FALSE(os::Environment::Get(u"MV_OS_TEST_A", value));
  EXPECT_TRUE(value.empty());
  EXPECT_FALSE(os::Environment::IsSet(u"MV_OS_TEST_A"));

  ASSERT_TRUE(os::Environment::Set(u"MV_OS_TEST_A", u"Příliš žluťoučký"));
  EXPECT_EQ(os::Environment::Get(u"MV_OS_TEST_A"), u"Příliš žluťoučký");

  // Set to the empty text: set, but empty.
  ASSERT_TRUE(os::Environment::Set(u"MV_OS_TEST_A", u""));
  EXPECT_TRUE(os::Environment::IsSet(u"MV_OS_TEST_A"));
  EXPECT_TRUE(os::Environment::Get(u"MV_OS_TEST_A", value));
  EXPECT_TRUE(value.empty());

  EXPECT_TRUE(os::Environment::Unset(u"MV_OS_TEST_A"));
  EXPECT_FALSE(os::Environment::IsSet(u"MV_OS_TEST_A"));
  EXPECT_TRUE(os::Environment::Unset(u"MV_OS_TEST_A"));  // already gone is fine
}

TEST(Environment, InvalidNamesAndValuesChangeNothing) {
  // The explicit length keeps the part after the zero; otherwise the text would end at "A".
  const vcl::String nul(u"A\0B", 3);
  struct Row {
    vcl::String name;
    vcl::String value;
  } rows[] = {{u"", u"x"}, {u"A=B", u"x"}, {nul, u"x"}, {u"MV_OS_TEST_NUL", nul}};
  for (const Row& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.name));
    EXPECT_FALSE(os::Environment::Set(row.name, row.value));
    // In the last row only the value is refused, so this shows that no part of it was stored under
    // the valid name.
    EXPECT_FALSE(os::Environment::IsSet(row.name));
  }
  EXPECT_FALSE(os::Environment::Unset(u"A=B"));
  // Names are exact: the lower-case twin of a variable is another variable.
  ScopedEnv upper(u"MV_OS_TEST_CASE", u"upper");
  EXPECT_FALSE(os::Environment::IsSet(u"mv_os_test_case"));
}

TEST(Environment, BlockHoldsEveryVariable) {
  ScopedEnv a(u"MV_OS_TEST_BLOCK", u"one=two");
  const std::vector<vcl::String> block = os::Environment::Block();
  EXPECT_NE(std::find(block.begin(), block.end(), vcl::String(u"MV_OS_TEST_BLOCK=one=two")), block.end());
  ScopedEnv gone(u"MV_OS_TEST_BLOCK", std::nullopt);
  const std::vector<vcl::String> after = os::Environment::Block();
  // The "=" in the prefix keeps longer names that begin alike out of the count.
  EXPECT_EQ(std::count_if(after.begin(), after.end(),
                          [](const vcl::String& AE) { return AE.rfind(u"MV_OS_TEST_BLOCK=", 0) == 0; }),
            0);
}

TEST(Environment, ExpandFollowsTheWindowsRules) {
  ScopedEnv net(u"MV_NET", u"PC7");
  ScopedEnv dir(u"MV_DIR", u"/srv/data");
  ScopedEnv empty(u"MV_EMPTY", u"");
  ScopedEnv self(u"MV_SELF", u"%MV_NET%");
  ScopedEnv missing(u"MV_MISSING", std::nullopt);
  static const struct {
    const char16_t* text;
    const char16_t* expected;
  } rows[] = {
      {u"", u""},
      {u"plain text", u"plain text"},
      {u"%MV_NET%", u"PC7"},
      {u"%MV_DIR%/in/%MV_NET%.txt", u"/srv/data/in/PC7.txt"},
      {u"%MV_NET%%MV_NET%", u"PC7PC7"},
      {u"[%MV_EMPTY%]", u"[]"},
      // Unknown names stay as written, both percent signs included, and the scan goes on after.
      {u"%MV_MISSING%", u"%MV_MISSING%"},
      {u"%MV_MISSING%%MV_NET%", u"%MV_MISSING%PC7"},
      {u"%MV_MISSING%MV_NET%", u"%MV_MISSING%MV_NET%"},
      // "%%" names nothing; a lone "%" stays.
      {u"100%%", u"100%%"},
      {u"50% of %MV_NET%", u"50% of %MV_NET%"},
      {u"%MV_NET% is 50%", u"PC7 is 50%"},
      {u"%", u"%"},
      {u"%MV_NET", u"%MV_NET"},
      // Names with "=" are never variables; values are not expanded again.
      {u"%A=B%", u"%A=B%"},
      {u"%MV_SELF%", u"%MV_NET%"},
      // Names are exact.
      {u"%mv_net%", u"%mv_net%"},
  };
  // An unknown name uses up its closing percent sign. In "%MV_MISSING%MV_NET%" the scan therefore
  // goes on at "MV_NET%", whose single sign has no partner. Likewise "50% of %MV_NET%" takes " of
  // " for a name, and nothing is left to open MV_NET.
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.text));
    EXPECT_EQ(os::Environment::Expand(row.text), row.expected);
  }
}

}  // namespace
