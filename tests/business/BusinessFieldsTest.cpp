// Field description records, number display formats and the structure toolkit.
#include "business/BusinessFields.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "business/BusinessKeys.h"
#include "business/BusinessStructure.h"
#include "runtime/QRLFormatSettings.h"

namespace {

using namespace business;

// The first five members follow the argument order of NumberDisplayFormat, and the rows fill them
// by position, so both must keep this order. A thousands of u'\0' asks for no grouping.
struct FormatRow {
  vcl::Integer size, maxDecimals, minDecimals;
  bool upToNine;
  vcl::Char thousands;
  const char16_t* format;
};

class NumberFormat : public ::testing::TestWithParam<FormatRow> {};

TEST_P(NumberFormat, IsBuiltFromSizeAndDecimals) {
  const FormatRow& r = GetParam();
  EXPECT_EQ(NumberDisplayFormat(r.size, r.maxDecimals, r.minDecimals, r.upToNine, r.thousands), r.format);
}

// The whole part gets size minus maxDecimals digits, the last of them a 0: size 10 with 2 decimals
// leaves 8, seven # and a 0. It never drops below one digit, as sizes 1 and -1 show. Decimals up
// to minDecimals are 0 and the rest #. With upToNine the decimals are filled to nine, 00 and seven
// #, but ten are not cut back. A separator appears as a comma before the point, whatever the
// character itself is.
INSTANTIATE_TEST_SUITE_P(Rows, NumberFormat,
                         ::testing::Values(FormatRow{10, 0, 0, false, u'\0', u"#########0"},
                                           FormatRow{1, 2, 2, false, u'\0', u"0.00"},
                                           FormatRow{10, 2, 2, false, u' ', u"#######0,.00"},
                                           FormatRow{10, 4, 2, true, u'\0', u"#####0.00#######"},
                                           FormatRow{10, 4, 2, false, u'\0', u"#####0.00##"},
                                           FormatRow{12, 10, 0, true, u'\0', u"#0.##########"},
                                           FormatRow{-1, 0, 0, false, u'\0', u"0"}));

TEST(NumberFormat, UsesThePlatformsThousandSeparatorAndRefusesFewerMaxThanMinDecimals) {
  // The short call takes its separator from the platform, so the expected text is chosen by the
  // same setting and the test holds with or without grouping.
  const bool grouped = qrl::QRLFormatSettings::New().ThousandSeparator != u'\0';
  EXPECT_EQ(NumberDisplayFormat(10, 2), grouped ? u"#######0,.00" : u"#######0.00");
  // At most 1 decimal but at least 2 cannot both hold, so the call throws instead of choosing one.
  EXPECT_THROW(NumberDisplayFormat(10, 1, 2, false), vcl::EAssertionFailed);
}

// The texts of field and key descriptions are cut to their longest; a character of two code units
// (a surrogate pair, such as an emoji) that the cut would halve is left out whole, so that no half
// of it remains to be shown or stored.
TEST(DescriptionTexts, ACutNeverHalvesACharacterOfTwoUnits) {
  const vcl::String emoji = u"\U0001F600";
  // Set passes a text through a fresh record and returns what was kept, so one loop can check
  // setters of two record types. Most counts UTF-16 code units.
  struct TRow {
    const char* Name;
    size_t Most;
    std::function<vcl::String(const vcl::String&)> Set;
  } rows[] = {
      {"field label", 100, [](const vcl::String& AText) { TQvBusinessFieldDescRecord f; f.SetDisplayLabel(AText); return f.DisplayLabel(); }},
      {"field hint", 100, [](const vcl::String& AText) { TQvBusinessFieldDescRecord f; f.SetDisplayHint(AText); return f.DisplayHint(); }},
      {"field format", 100, [](const vcl::String& AText) { TQvBusinessFieldDescRecord f; f.SetDisplayFormat(AText); return f.DisplayFormat(); }},
      {"key name", 30, [](const vcl::String& AText) { TQvBusinessKeyDescRecord k; k.SetName(AText); return k.Name(); }},
      {"key caption", 30, [](const vcl::String& AText) { TQvBusinessKeyDescRecord k; k.SetDisplayName(AText); return k.DisplayName(); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // One unit short of the limit: for 100 this is 99 letters, so an emoji after it would take
    // units 100 and 101 and straddle the cut.
    const vcl::String head(row.Most - 1, u'a');
    EXPECT_EQ(row.Set(head + emoji + u"b"), head);             // the pair would be halved: left out
    // With a limit of 100 this is 98 letters and a pair, exactly 100 units, so just the b is lost.
    EXPECT_EQ(row.Set(head.substr(1) + emoji + u"b"), head.substr(1) + emoji);  // it fits whole
    EXPECT_EQ(row.Set(head + u"b" + emoji), head + u"b");      // cut before it
    // These bytes are U+FFFD in UTF-8, the replacement character; finding them would mean that
    // half a pair had reached the conversion.
    EXPECT_EQ(vcl::StringToUtf8(row.Set(head + emoji)).find("\xEF\xBF\xBD"), std::string::npos);
  }
}

TEST(FieldDescRecord, NewRecordDefaultsAndCutTexts) {
  TQvBusinessFieldDescRecord f;
  EXPECT_EQ(f.Size, -1);
  EXPECT_EQ(f.DisplayWidth, 1);
  EXPECT_EQ(f.DisplayFormat(), u"<Default>");
  EXPECT_EQ(f.DataType, core::dtUnknown);
  EXPECT_EQ(f.Alignment, faDefault);
  EXPECT_EQ(f.CLSID, vcl::TGUID{});
  // This letter is one UTF-16 unit but two bytes in UTF-8, so a length of 100 shows that the limit
  // counts units, not bytes.
  f.SetDisplayLabel(vcl::String(150, u'ž'));
  EXPECT_EQ(f.DisplayLabel().size(), 100u);
  f.SetDisplayHint(vcl::String(101, u'h'));
  EXPECT_EQ(f.DisplayHint().size(), 100u);
  // Name and Kind are filled first, as the checks after ClearFieldStructure would otherwise pass
  // on a record it had not touched. The label still holds its cut text from above.
  f.Name = u"Amount";
  f.Kind = {fkPersistent, fkAPIPersistent};
  CFxStructure::ClearFieldStructure(f);
  EXPECT_EQ(f.Name, u"");
  EXPECT_TRUE(f.Kind.IsEmpty());
  EXPECT_EQ(f.DisplayLabel(), u"");
  // Clearing brings back the marker text of a new record, not an empty format.
  EXPECT_EQ(f.DisplayFormat(), u"<Default>");
}

TEST(FieldDescRecord, DefaultDisplayFormatFollowsTheDataType) {
  vcl::TFormatSettings settings = qrl::QRLFormatSettings::New();
  settings.ThousandSeparator = u'\0';
  settings.ShortDateFormat = u"d.M.yyyy";
  TQvBusinessFieldDescRecord f;
  f.Size = 10;
  f.Precision = 2;
  // Both expected texts use the platform's thousand separator, not the one in settings. Where the
  // platform groups digits, the rows thus expect the null separator above to leave number formats
  // unchanged.
  const vcl::String integer = NumberDisplayFormat(10, 0);
  const vcl::String money = NumberDisplayFormat(10, 2);
  // An integer type ignores the Precision of 2. The enumeration kind shortens the format of dtWord
  // to a single 0 but leaves dtBCD as it is. A date with time gets the plain date format, and
  // dtString and dtInt64 get none.
  struct {
    core::TQvDataType type;
    TQvBusinessFieldKinds kind;
    vcl::String format;
  } rows[] = {{core::dtInteger, {}, integer},     {core::dtWord, {fkEnumeration}, u"0"},
              {core::dtSmallint, {}, integer},    {core::dtFloat, {}, money},
              {core::dtCurrency, {}, money},      {core::dtBCD, {fkEnumeration}, money},
              {core::dtDate, {}, u"d.M.yyyy"},    {core::dtDateTime, {}, u"d.M.yyyy"},
              {core::dtString, {}, u""},          {core::dtInt64, {}, u""}};
  // The record is shared by the rows, so the empty text expected for dtString also shows that the
  // date format left by the row before is overwritten.
  for (const auto& row : rows) {
    f.DataType = row.type;
    f.Kind = row.kind;
    f.InitDefaultDisplayFormat(settings);
    EXPECT_EQ(f.DisplayFormat(), row.format) << int(row.type);
  }
}

TEST(FieldRoutines, FixedCodesAlignmentAndCloneFilter) {
  // 799999 is the last fixed code; the two checks pin both sides of the limit.
  EXPECT_TRUE(IsFixedFieldCode(799999));
  EXPECT_FALSE(IsFixedFieldCode(800000));
  EXPECT_EQ(FieldAlignmentToAlignment(faDefault), taLeftJustify);
  EXPECT_EQ(FieldAlignmentToAlignment(faLeftJustify), taLeftJustify);
  EXPECT_EQ(FieldAlignmentToAlignment(faRightJustify), taRightJustify);
  EXPECT_EQ(FieldAlignmentToAlignment(faCenter), taCenter);
  TQvStructureCloneRecord filter;
  // Kinds and code range are set away from their defaults so that the comparison after Clear would
  // notice one left behind.
  filter.IncludedKinds = {fkHistory};
  filter.ExcludedKinds = {fkOwner};
  filter.FldCodes.FromCode = 5;
  filter.FldCodes.ToCode = 9;
  filter.Clear();
  EXPECT_EQ(filter, TQvStructureCloneRecord());
}

// A name starts with a letter or an underscore; digits and $ are accepted further on, as in _a1$,
// but not in front.
TEST(StructureToolkit, NamesForSQL) {
  EXPECT_TRUE(CFxStructure::ValidateNameForSQL(u"_a1$"));
  EXPECT_TRUE(CFxStructure::ValidateNameForSQL(u"Amount"));
  EXPECT_FALSE(CFxStructure::ValidateNameForSQL(u"1abc"));
  EXPECT_FALSE(CFxStructure::ValidateNameForSQL(u"a-b"));
  EXPECT_FALSE(CFxStructure::ValidateNameForSQL(u""));
  EXPECT_FALSE(CFxStructure::ValidateNameForSQL(u"$a"));
  // The whole text is the name: a valid line among others, or beside a line break, is no name.
  for (const char16_t* text : {u"1bad\nGood", u"Good\n; DROP TABLE X", u"Good\n", u"\nGood", u"Go od"})
    EXPECT_FALSE(CFxStructure::ValidateNameForSQL(text)) << vcl::StringToUtf8(text);
  TQvBusinessKeyDescRecord key;
  // The ID key gives the record a name, expression and SQL, so that clearing has something to
  // reset.
  key.InitializeIDKey();
  CFxStructure::ClearKeyStructure(key);
  EXPECT_EQ(key, TQvBusinessKeyDescRecord());
}

}  // namespace
