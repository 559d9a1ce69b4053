// Corrections of characters typed into numeric editors, and stripping a character from a number.
#include <gtest/gtest.h>

#include "base/Utf.h"
#include "components/NumEditFunc.h"

namespace {

using qcl::CFxNumEditKeyFunc;
using vcl::Char;

// A key's position in the row is the digit expected: é at index 0 gives 0, ě at index 2 gives 2, í
// at index 9 gives 9. Reordering the row therefore changes what is asserted.
TEST(NumEditKeyFunc, TheCzechTopRowGivesTheDigitsOfItsKeysAndNothingElseChanges) {
  const vcl::StringView row = u"é+ěščřžýáí";
  for (size_t i = 0; i < row.size(); ++i) {
    Char key = row[i];
    CFxNumEditKeyFunc::CorrectCzechCharAsNumber(key);
    EXPECT_EQ(key, static_cast<Char>(u'0' + i)) << i;
  }
  // Upper-case Ě must stay although lower-case ě turns into 2, and a digit already typed passes
  // through as it is.
  for (Char unchanged : {u'2', u'Ě', u'a', u'-', u',', u'\0'}) {
    Char key = unchanged;
    CFxNumEditKeyFunc::CorrectCzechCharAsNumber(key);
    EXPECT_EQ(key, unchanged) << static_cast<int>(unchanged);
  }
}

TEST(NumEditKeyFunc, ACommaOrPeriodBecomesTheDecimalSeparatorUnlessItSeparatesThousands) {
  struct Case {
    const char* what;
    Char thousand, decimal, typed, expected;
  };
  // The last row guards the width of the comparison. U+012C has the low byte 0x2C, which is a
  // comma, so comparing only eight bits would take the typed comma for the thousand separator and
  // keep it; comparing whole characters gives the period.
  const Case cases[] = {
      {"Czech: comma stays the decimal comma", u' ', u',', u',', u','},
      {"Czech: a period becomes the comma", u' ', u',', u'.', u','},
      {"Czech with a no-break space", u'\u00A0', u',', u'.', u','},
      {"English: a period stays", u',', u'.', u'.', u'.'},
      {"English: a comma is the thousand separator and stays", u',', u'.', u',', u','},
      {"German: a period is the thousand separator and stays", u'.', u',', u'.', u'.'},
      {"German: a comma stays the decimal comma", u'.', u',', u',', u','},
      {"a digit is no candidate", u' ', u',', u'5', u'5'},
      {"a character above the Latin-1 range is no candidate", u' ', u',', u'\u201A', u'\u201A'},
      {"a thousand separator whose low byte is a comma", u'\u012C', u'.', u',', u','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::TFormatSettings fs;
    fs.ThousandSeparator = c.thousand;
    fs.DecimalSeparator = c.decimal;
    Char key = c.typed;
    CFxNumEditKeyFunc::CorrectDecimalSeparator(key, fs);
    EXPECT_EQ(key, c.expected);
  }
}

// Empty input and input made only of the removed character both end as an empty string.
TEST(NumEditKeyFunc, RemoveCharsTakesEveryOccurrenceOut) {
  EXPECT_EQ(qcl::RemoveChars(u"1 234 567", u' '), u"1234567");
  EXPECT_EQ(qcl::RemoveChars(u"", u' '), u"");
  EXPECT_EQ(qcl::RemoveChars(u"   ", u' '), u"");
  EXPECT_EQ(qcl::RemoveChars(u"1,5", u' '), u"1,5");
}

}  // namespace
