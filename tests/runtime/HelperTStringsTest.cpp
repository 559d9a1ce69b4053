// Tests of the Integer-per-line helper (HelperTStrings).
#include "runtime/HelperTStrings.h"

#include <gtest/gtest.h>

#include "base/Classes.h"
#include "base/Exceptions.h"

namespace qrl {
namespace {

using vcl::Integer;

TEST(HelperTStringsTest, KeepsOneIntegerPerLine) {
  vcl::TStringList list;
  EXPECT_EQ(TStringsHelper::AddInteger(list, u"a", -5), 0);
  list.Add(u"plain");
  // Inserting at 1 pushes the plain line to index 2. The value is the largest a 32-bit Integer
  // holds.
  TStringsHelper::InsertInteger(list, 1, u"b", 2147483647);
  EXPECT_EQ(TStringsHelper::ToIntegerArray(list), (std::vector<Integer>{-5, 2147483647, 0}));
  EXPECT_EQ(TStringsHelper::IndexOfInteger(list, 2147483647), 1);
  // A line added without an integer reads as 0, so searching for 0 finds it.
  EXPECT_EQ(TStringsHelper::IndexOfInteger(list, 0), 2);
  EXPECT_EQ(TStringsHelper::IndexOfInteger(list, 9), -1);
  TStringsHelper::SetIntegers(list, 2, 9);
  EXPECT_EQ(TStringsHelper::Integers(list, 2), 9);
  list.Sort();
  EXPECT_EQ(TStringsHelper::Integers(list, 0), -5);  // values go with their lines
  // Three lines give the valid indexes 0 to 2.
  EXPECT_THROW(TStringsHelper::Integers(list, 3), vcl::EStringListError);
}

TEST(HelperTStringsTest, AddStringsNeedsArraysOfEqualLength) {
  vcl::TStringList list;
  try {
    // Two strings against one integer. The lengths have to be checked before anything is added,
    // since the list must still be empty after the exception.
    TStringsHelper::AddStrings(list, {u"a", u"b"}, {1});
    FAIL();
  } catch (const vcl::EArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.Message(), u"Length of Strings and Integers arrays must be equal");
  }
  EXPECT_EQ(list.Count(), 0);
  TStringsHelper::AddStrings(list, {u"a", u"b"}, {1, 2});
  EXPECT_EQ(TStringsHelper::ToIntegerArray(list), (std::vector<Integer>{1, 2}));
}

TEST(HelperTStringsTest, GetNameFromValue) {
  vcl::TStringList list;
  for (const char16_t* s : {u"novalue", u"x=1", u"y=1", u"z=10", u"w=A"}) list.Add(s);
  // Both x and y hold 1; the first line wins.
  EXPECT_EQ(TStringsHelper::GetNameFromValue(list, u"1"), u"x");
  EXPECT_EQ(TStringsHelper::GetNameFromValue(list, 10), u"z");
  EXPECT_EQ(TStringsHelper::GetNameFromValue(list, u"a"), u"");  // values compare with case
  // A line with no equals sign has no value at all, so neither an empty value nor, below, the
  // line's whole text matches it.
  EXPECT_EQ(TStringsHelper::GetNameFromValue(list, u""), u"");
  vcl::TStringList none;
  none.Add(u"abc");
  EXPECT_EQ(TStringsHelper::GetNameFromValue(none, u"abc"), u"");
}

}  // namespace
}  // namespace qrl
