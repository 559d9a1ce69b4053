// Key description records and the comparison of key values by key data type, also by parameter
// data type; the list of key descriptions.
#include "business/BusinessKeys.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/Exceptions.h"
#include "business/BusinessKeysTyped.h"
#include "business/KeyDescriptions.h"

namespace {

using namespace business;

// Reduces a comparison result to -1, 0 or 1, since the tests rely on its sign and not its size: 7
// gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
int SignOf(vcl::Integer AR) { return (AR > 0) - (AR < 0); }

// One pair of texts with two expected signs, because the two comparisons differ on empty texts and
// on the unknown type.
struct KeyRow {
  TQvKeyDataType type;
  const char16_t* a;
  const char16_t* b;
  int compare;        // sign of CfxBusinessKey::Compare
  int emptyLast;      // sign of CompareTakeIntoAccountKeyType
};

class KeyCompare : public ::testing::TestWithParam<KeyRow> {};

// The two functions take the key type at opposite ends of their argument lists, first in Compare
// and last in the other.
TEST_P(KeyCompare, ByKeyDataType) {
  const KeyRow& row = GetParam();
  EXPECT_EQ(SignOf(CfxBusinessKey::Compare(row.type, row.a, row.b)), row.compare);
  EXPECT_EQ(SignOf(CfxBusinessKey::CompareTakeIntoAccountKeyType(row.a, row.b, row.type)), row.emptyLast);
}

// With ktInteger, an empty text against 5 gives -1 from Compare, which reads it as 0, but 1 from
// the other function, which puts empty last. With ktString empty comes first in both. The float
// text x reads as 0 and so lies above -1. The date text 45000,5 is half a day after 45000. Compare
// returns -1 for ktUnknown even on two equal texts, so its result must not be used to sort such
// keys or to test them for equality.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeyCompare,
    ::testing::Values(
        // Numbers, not texts; an unconvertible or empty text counts as 0, but sorts last when empty.
        KeyRow{ktInteger, u"9", u"10", -1, -1}, KeyRow{ktInteger, u"abc", u"0", 0, 0},
        KeyRow{ktInteger, u"", u"5", -1, 1}, KeyRow{ktInteger, u"5", u"", 1, -1}, KeyRow{ktInteger, u"", u"", 0, 0},
        KeyRow{ktInteger, u"-3", u"-20", 1, 1},
        // Floats and dates in the platform's format (decimal comma).
        KeyRow{ktFloat, u"1,5", u"1,25", 1, 1}, KeyRow{ktFloat, u"", u"", 0, 0}, KeyRow{ktFloat, u"x", u"-1", 1, 1},
        KeyRow{ktDateTime, u"45000,5", u"45000", 1, 1}, KeyRow{ktDateTime, u"", u"1", -1, 1},
        // Currency keys order as numbers, empty last.
        KeyRow{ktCurrency, u"10", u"9,99", 1, 1}, KeyRow{ktCurrency, u"", u"1", -1, 1},
        // Czech collation ignoring case: "ch" after "h", accents after the plain letter.
        KeyRow{ktString, u"chata", u"hrad", 1, 1}, KeyRow{ktString, u"ABC", u"abc", 0, 0},
        KeyRow{ktString, u"", u"a", -1, -1}, KeyRow{ktString, u"čaj", u"dům", -1, -1},
        KeyRow{ktString, u"a-b", u"ab", -1, -1},
        // ASCII case ignored, otherwise ordinal: "ch" before "h".
        KeyRow{ktASCIIString, u"chata", u"hrad", -1, -1}, KeyRow{ktASCIIString, u"ABC", u"abc", 0, 0},
        // No ordering for an unknown type; compared as text when the key type is taken into account.
        KeyRow{ktUnknown, u"a", u"a", -1, 0}, KeyRow{ktUnknown, u"chata", u"hrad", -1, 1}));

// Here the type is a parameter data type, which also covers booleans, GUIDs and 64-bit numbers
// that have no key type of their own.
struct TypedRow {
  core::TQvDataType type;
  const char16_t* a;
  const char16_t* b;
  int sign;
};

class KeyCompareTyped : public ::testing::TestWithParam<TypedRow> {};

TEST_P(KeyCompareTyped, ByParameterDataType) {
  const TypedRow& row = GetParam();
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::Compare(row.type, row.a, row.b)), row.sign);
}

// Among booleans a true text sorts before a false one: ano against N gives -1, and ES, which does
// not count as true, against + gives 1. An empty text equals 0, so both are false. GUID texts
// ignore case. The pair 10 and 9 would come out the other way round as text, and 9000000000 does
// not fit in 32 bits, so a narrower conversion would spoil that row.
INSTANTIATE_TEST_SUITE_P(Rows, KeyCompareTyped,
                         ::testing::Values(TypedRow{core::dtBoolean, u"ano", u"N", -1},
                                           TypedRow{core::dtBoolean, u"0", u"", 0},
                                           TypedRow{core::dtBoolean, u"yes", u"TRUE", 0},
                                           TypedRow{core::dtBoolean, u"ES", u"+", 1},
                                           TypedRow{core::dtBoolean, u"t", u"a", 0},
                                           TypedRow{core::dtGuid, u"{A}", u"{a}", 0},
                                           TypedRow{core::dtString, u"chata", u"hrad", 1},
                                           TypedRow{core::dtInteger, u"", u"5", 1},
                                           TypedRow{core::dtWord, u"10", u"9", 1},
                                           TypedRow{core::dtBCD, u"1,5", u"2", -1},
                                           // 64-bit keys order as numbers, empty last.
                                           TypedRow{core::dtInt64, u"10", u"9", 1},
                                           TypedRow{core::dtInt64, u"9000000000", u"-9000000000", 1},
                                           TypedRow{core::dtAutoInc, u"100", u"99", 1},
                                           TypedRow{core::dtInt64, u"", u"1", 1},
                                           TypedRow{core::dtInt64, u"x", u"0", 0}));

// The two mappings are not inverses. Several data types share a key type, so dtSmallint goes to
// ktInteger and comes back as dtInteger, and dtTime comes back as dtDateTime.
TEST(KeyDataTypes, MapBothWays) {
  using T = CfxBusinessKeyTyped;
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtString), ktString);
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtSmallint), ktInteger);
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtWord), ktInteger);
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtBCD), ktFloat);
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtCurrency), ktCurrency);
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtTime), ktDateTime);
  // The 64-bit types have no key type, yet CfxBusinessKeyTyped::Compare orders them as numbers; it
  // cannot get that order from this mapping alone.
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtInt64), ktUnknown);
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtAutoInc), ktUnknown);
  EXPECT_EQ(T::KeyDataTypeFromDataType(core::dtBoolean), ktUnknown);
  EXPECT_EQ(T::DataTypeFromKeyDataType(ktASCIIString), core::dtString);
  EXPECT_EQ(T::DataTypeFromKeyDataType(ktInteger), core::dtInteger);
  EXPECT_EQ(T::DataTypeFromKeyDataType(ktCurrency), core::dtCurrency);
  EXPECT_EQ(T::DataTypeFromKeyDataType(ktDateTime), core::dtDateTime);
  EXPECT_EQ(T::DataTypeFromKeyDataType(ktUnknown), core::dtUnknown);
}

TEST(KeyCompareTyped, ParameterAgainstText) {
  // A missing parameter is accepted and sorts before the text.
  EXPECT_EQ(CfxBusinessKeyTyped::CompareParameterWithString(nullptr, u"x"), -1);
  // The caller owns the created parameter, hence the unique_ptr.
  std::unique_ptr<core::TQvParameter> p(core::TQvParameter::CreateFromDataType(core::dtInteger, u"N"));
  p->SetAsString(u"12");
  // As texts 12 would come before 9; the integer type of the parameter makes it greater.
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::CompareParameterWithString(p.get(), u"9")), 1);
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::CompareParameterWithString(p.get(), u"12")), 0);
  // A date parameter reads as its date text; it compares by date with date texts and numbers.
  std::unique_ptr<core::TQvParameter> due(core::TQvParameter::CreateFromDataType(core::dtDate, u"D"));
  due->SetAsDateTime(46007);  // 16.12.2025
  // As text 16.12.2025 would follow 1.1.2026, because 6 sorts after the point. By date it comes
  // first.
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::CompareParameterWithString(due.get(), u"1.1.2026")), -1);
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::CompareParameterWithString(due.get(), u"18.6.2020")), 1);
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::CompareParameterWithString(due.get(), u"16.12.2025")), 0);
  // The number is noon of the same day, so the time fraction of the text counts even against a
  // pure date.
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::CompareParameterWithString(due.get(), u"46007,5")), -1);
  EXPECT_EQ(SignOf(CfxBusinessKeyTyped::CompareParameterWithString(due.get(), u"")), -1);  // empty last
}

TEST(KeyDescRecord, ClearedRecordAndTheIDKey) {
  TQvBusinessKeyDescRecord key;
  EXPECT_EQ(key.FCheckClearKeyStructure, 2147483647);
  EXPECT_EQ(key.DataType, ktUnknown);
  // Forty characters go in and the first thirty stay; the cut is silent.
  key.SetName(u"0123456789012345678901234567890123456789");
  EXPECT_EQ(key.Name(), u"012345678901234567890123456789");
  key.SetDisplayName(u"Číslo dokladu podle řady a období účetnictví");
  EXPECT_EQ(key.DisplayName().size(), 30u);
  // The field code and the flags are set, besides the two texts, so that the comparison after
  // Clear covers more than the names.
  key.InitializeExpressionFieldCode(7);
  key.Flags = KeyFlag(kfUnique) | KeyFlag(kfIndexed);
  key.Clear();
  EXPECT_EQ(key, TQvBusinessKeyDescRecord());

  key.InitializeIDKey();
  EXPECT_EQ(key.Name(), u"ID");
  EXPECT_EQ(key.DisplayName(), u"Interní identifikátor");
  EXPECT_EQ(key.Expression(), u"ID");
  // The SQL form carries the alias A, while the expression above is the bare column name.
  EXPECT_EQ(key.SQL(), u"A.ID");
  EXPECT_EQ(key.DataType, ktString);
  // The flags are compared as a whole, so the ID key is internal and neither unique nor indexed.
  EXPECT_EQ(key.Flags, KeyFlag(kfInternal));
  EXPECT_EQ(key.Map, 0);
  EXPECT_EQ(key.FExpressionFieldCode, 0);
}

// Add returns the index of the new item, counted from 0, and the searches return the same indexes.
TEST(KeyDescriptions, OwnCopiesAndFindByNameOrExpressionIgnoringCase) {
  TQvBusinessKeyDescRecord id;
  id.InitializeIDKey();
  TQvBusinessKeyDescRecord name;
  name.SetName(u"Název");
  name.SetExpression(u"Upper(Name)");
  TQvKeyDescriptions keys;
  EXPECT_EQ(keys.Add(id), 0);
  EXPECT_EQ(keys.Add(name), 1);
  // Changing the source record after Add must not reach the list, which holds its own copy.
  name.SetName(u"changed");
  EXPECT_EQ(keys.GetItem(1).Name(), u"Název");
  // Ignoring case has to cover accented letters too, so folding ASCII alone would fail here.
  EXPECT_EQ(keys.IndexOfName(u"NÁZEV"), 1);
  EXPECT_EQ(keys.IndexOfName(u"id"), 0);
  EXPECT_EQ(keys.IndexOfName(u"none"), -1);
  EXPECT_EQ(keys.IndexOfExpression(u"upper(name)"), 1);
  // The whole expression must match; Name is merely a part of Upper(Name) and is not found.
  EXPECT_EQ(keys.IndexOfExpression(u"Name"), -1);
  // With two items the valid indexes are 0 and 1. A failed search returns -1, so its result must
  // be checked before it is passed to GetItem, which throws.
  EXPECT_THROW(keys.GetItem(2), vcl::EListError);
  EXPECT_THROW(keys.GetItem(-1), vcl::EListError);

  TQvKeyDescriptions copy;
  // The target already holds an item, so a count of 2 after Assign, not 3, shows that the old
  // content is replaced.
  copy.Add(name);
  copy.Assign(&keys);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(0), id);
  // Assigning null empties the list instead of failing.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
  // An Assign that cleared the target before reading the source would leave nothing here, as both
  // are the same list.
  keys.Assign(&keys);
  EXPECT_EQ(keys.Count(), 2);
}

}  // namespace
