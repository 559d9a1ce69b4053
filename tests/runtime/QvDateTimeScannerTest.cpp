#include "runtime/QvDateTimeScanner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/DateTestSupport.h"
#include "base/DateUtils.h"
#include "base/Utf.h"

using namespace vcl;
using qrl::TQvDateTimeScanner;
using vcltest::DT;
using vcltest::Iso;

namespace {

constexpr TDateTime kUntouched = -700000;  // a value no scan produces, to see whether one was written

struct ScanRow {
  const char16_t* picture;
  qrl::TQvDateTimeScannerOption mode;
  const char16_t* text;
  bool ok;
  const char* expected;  // Iso of the written value; nullptr: nothing written
};

void PrintTo(const ScanRow& ARow, std::ostream* AOs) {
  *AOs << StringToUtf8(ARow.picture) << (ARow.mode == qrl::dtsoExact ? " exact " : " order ") << '"'
      << StringToUtf8(ARow.text) << '"';
}

class ScanTable : public ::testing::TestWithParam<ScanRow> {};

TEST_P(ScanTable, ReadsTheTextAgainstThePicture) {
  const ScanRow& row = GetParam();
  // Two-digit years depend on the current year: fix it.
  vcltest::FixedNow now(DT(2026, 6, 15, 12));
  const TQvDateTimeScanner scanner(row.picture, row.mode);
  TDateTime value = kUntouched;
  const bool ok = scanner.Scan(row.text, value);
  SCOPED_TRACE(StringToUtf8(row.picture) + " / \"" + StringToUtf8(row.text) + "\"");
  EXPECT_EQ(ok, row.ok);
  if (row.expected == nullptr) {
    EXPECT_EQ(value, kUntouched) << Iso(value);
  } else {
    EXPECT_EQ(Iso(value), row.expected);
  }
  // A scanner is not used up by a scan: the same text gives the same answer again.
  TDateTime again = kUntouched;
  EXPECT_EQ(scanner.Scan(row.text, again), ok);
  EXPECT_EQ(again, value);
}

using qrl::dtsoExact;
using qrl::dtsoOrder;

INSTANTIATE_TEST_SUITE_P(
    Scanner, ScanTable,
    ::testing::Values(
        // exact mode: every picture separator skips one character, whatever it is
        ScanRow{u"d.M.yyyy", dtsoExact, u"5.3.2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoExact, u"05.03.2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoExact, u"5/3/2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoExact, u"5. 3. 2021", true, nullptr},  // the blank is no digit
        ScanRow{u"DD.MM.YYYY", dtsoExact, u"05.03.2021", true, "2021-03-05 00:00:00.000"},
        // order mode: only the order of the numbers counts
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5. 3. 2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5/3/2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5 3 2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"  5 -- 3 xx 2021 ", true, "2021-03-05 00:00:00.000"},
        // two-digit years lie in the settings' window (50 years back from 2026), never in the first century
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.21", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.80", true, "1980-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.76", true, "1976-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.75", true, "2075-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.00", true, "2000-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.0021", true, "0021-03-05 00:00:00.000"},  // four digits: as typed
        // impossible dates and times are refused, the value kept
        ScanRow{u"d.M.yyyy", dtsoOrder, u"31.4.2021", false, nullptr},
        ScanRow{u"d.M.yyyy", dtsoExact, u"31.4.2021", false, nullptr},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"31.4.", true, nullptr},  // no year: no date, nothing made up
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.13.2021", false, nullptr},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.0000", false, nullptr},
        ScanRow{u"d.M.yyyy", dtsoOrder, u"70000.3.2021", false, nullptr},  // not wrapped into 4464
        ScanRow{u"d.M.yyyy", dtsoOrder, u"5.3.99999999999", true, nullptr},  // beyond 32 bits: no year
        ScanRow{u"H:nn", dtsoOrder, u"24:00", false, nullptr},
        ScanRow{u"H:nn", dtsoOrder, u"8:60", false, nullptr},
        ScanRow{u"H:nn:ss", dtsoOrder, u"8:30:60", false, nullptr},
        // dates with times: an incomplete time is dropped
        ScanRow{u"d.M.yyyy H:nn", dtsoOrder, u"5.3.2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy H:nn", dtsoOrder, u"5.3.2021 8", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d.M.yyyy H:nn", dtsoOrder, u"5.3.2021 8:30", true, "2021-03-05 08:30:00.000"},
        ScanRow{u"d.M.yyyy H:nn:ss", dtsoExact, u"5.3.2021 8:30:15", true, "2021-03-05 08:30:15.000"},
        ScanRow{u"d.M.yyyy H:nn", dtsoOrder, u"5.3.2021 24:00", false, nullptr},
        ScanRow{u"H:nn", dtsoOrder, u"8:30", true, "1899-12-30 08:30:00.000"},
        ScanRow{u"H:nn", dtsoExact, u"08:30", true, "1899-12-30 08:30:00.000"},
        // digits are not bounded by the picture: without separators the whole run is the day
        ScanRow{u"ddmmyyyy", dtsoOrder, u"05032021", true, nullptr},
        // nothing typed
        ScanRow{u"d.M.yyyy", dtsoOrder, u"", true, nullptr},
        ScanRow{u"d.M.yyyy", dtsoExact, u"abc", true, nullptr},
        // Czech month names, case as the settings spell them; a long name that begins with another
        // month's name is that month ("červenec" is July, not June's "červen")
        ScanRow{u"d. mmmm yyyy", dtsoExact, u"5. březen 2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d. mmmm yyyy", dtsoExact, u"5. bře 2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"d. mmmm yyyy", dtsoExact, u"5. červenec 2021", true, "2021-07-05 00:00:00.000"},
        ScanRow{u"d. mmmm yyyy", dtsoExact, u"5. červen 2021", true, "2021-06-05 00:00:00.000"},
        ScanRow{u"d. mmmm yyyy", dtsoExact, u"5. Březen 2021", true, nullptr},
        ScanRow{u"d mmm yyyy", dtsoExact, u"5 čvc 2021", true, "2021-07-05 00:00:00.000"},
        // in the order mode the name typed first counts, not the first month of the year named somewhere
        ScanRow{u"d. mmmm yyyy", dtsoOrder, u"5 prosinec, ne listopad, 2021", true, "2021-12-05 00:00:00.000"},
        ScanRow{u"d. mmmm yyyy", dtsoOrder, u"5 -- listopad 2021", true, "2021-11-05 00:00:00.000"},
        // a day name in the picture takes its width in the exact mode and nothing in the order mode
        ScanRow{u"ddd d.M.yyyy", dtsoExact, u"pá  5.3.2021", true, "2021-03-05 00:00:00.000"},
        ScanRow{u"ddd d.M.yyyy", dtsoOrder, u"pá 5.3.2021", true, "2021-03-05 00:00:00.000"}));

TEST(DateTimeScanner, ConvertGivesTheNullDateForWhatItCannotRead) {
  vcltest::FixedNow now(DT(2026, 6, 15, 12));
  EXPECT_EQ(Iso(TQvDateTimeScanner::ConvertDateTimeFormat(u"5 3 2021", u"d.M.yyyy", qrl::dtsoOrder)),
            "2021-03-05 00:00:00.000");
  EXPECT_EQ(TQvDateTimeScanner::ConvertDateTimeFormat(u"31.4.2021", u"d.M.yyyy", qrl::dtsoOrder), 0);
  EXPECT_EQ(TQvDateTimeScanner::ConvertDateTimeFormat(u"", u"d.M.yyyy", qrl::dtsoOrder), 0);
  EXPECT_EQ(TQvDateTimeScanner::ConvertDateTimeFormat(u"5. 3. 2021", u"d.M.yyyy", qrl::dtsoExact), 0);
}

TEST(DateTimeScanner, DateTimePictureReadsMinutesAsMinutes) {
  vcltest::FixedNow now(DT(2026, 6, 15, 12));
  // The platform's short date and short time ("h:mm" whose "mm" would be a month).
  const String picture = TQvDateTimeScanner::DateTimePicture();
  EXPECT_EQ(StringToUtf8(picture), "dd/MM/yyyy h:nn");
  EXPECT_EQ(Iso(TQvDateTimeScanner::ConvertDateTime(u"5.3.21 8:07", qrl::dtsoOrder)), "2021-03-05 08:07:00.000");
  EXPECT_EQ(Iso(TQvDateTimeScanner::ConvertDateTime(u"05.03.2021", qrl::dtsoOrder)), "2021-03-05 00:00:00.000");
}

TEST(DateTimeScanner, CenturyWindowComesFromTheSettings) {
  vcltest::FixedNow now(DT(2026, 6, 15, 12));
  TFormatSettings fs = TFormatSettings::Czech();
  const TQvDateTimeScanner scanner(u"d.M.yy", qrl::dtsoOrder);
  TDateTime value = 0;
  fs.TwoDigitYearCenturyWindow = 0;  // the current century
  ASSERT_TRUE(scanner.Scan(u"1.1.80", value, fs));
  EXPECT_EQ(Iso(value), "2080-01-01 00:00:00.000");
  fs.TwoDigitYearCenturyWindow = 10;  // 2016 .. 2115
  ASSERT_TRUE(scanner.Scan(u"1.1.15", value, fs));
  EXPECT_EQ(Iso(value), "2115-01-01 00:00:00.000");
  ASSERT_TRUE(scanner.Scan(u"1.1.16", value, fs));
  EXPECT_EQ(Iso(value), "2016-01-01 00:00:00.000");
}

TEST(DateTimeScanner, TokenizerReadsRunsOfOneLetter) {
  qrl::TQvDTFormatTokenizer tok(u"DD.mm.yyyy H:nn't'");
  const std::pair<qrl::TQvDTFormatToken, const char16_t*> expected[] = {
      {qrl::dttD, u"DD"}, {qrl::dttUnImportant, u"."}, {qrl::dttM, u"mm"}, {qrl::dttUnImportant, u"."},
      {qrl::dttY, u"yyyy"}, {qrl::dttUnImportant, u" "}, {qrl::dttH, u"H"}, {qrl::dttUnImportant, u":"},
      {qrl::dttN, u"nn"}, {qrl::dttUnImportant, u"'"}, {qrl::dttUnImportant, u"t"}, {qrl::dttUnImportant, u"'"},
      {qrl::dttEof, u""}, {qrl::dttEof, u""}};
  for (const auto& [kind, text] : expected) {
    String value = u"?";
    EXPECT_EQ(tok.Next(value), kind) << StringToUtf8(text);
    EXPECT_EQ(value, text);
  }
  EXPECT_EQ(TQvDateTimeScanner(u"dd.MM.yyyy", qrl::dtsoOrder).Pieces().size(), 5u);
}

}  // namespace
