#include "runtime/QRLDateTime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "base/DateTestSupport.h"
#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "base/Utf.h"

using namespace vcl;
using qrl::CFxDateTime;

namespace {

std::string U8(const String& AS) { return StringToUtf8(AS); }

using vcltest::DT;
using vcltest::FixedNow;
using vcltest::Iso;
// Central European zone rules for the tests that cross between local time and UTC.
using CentralEuropeanZone = vcltest::ZoneTest;

// ---------------------------------------------------------------------------------------------
// Reading a date by an explicit format

struct FmtRow {
  const char16_t* format;
  const char16_t* text;
  bool ok;
  const char* expected;  // "yyyy-mm-dd" of the result when ok
};

TEST(CFxDateTime, TryStrToDateFmtReadsByPositionThenScansFreely) {
  FixedNow now(DT(2026, 3, 15, 10));  // 2026: two-digit years fall into 1966..2065
  const FmtRow rows[] = {
      {u"DD.MM.YYYY", u"05.11.2023", true, "2023-11-05"},
      {u"DD.MM.YYYY", u"5.11.2023", true, "2023-11-05"},   // positional fails, scanned day first
      {u"DD.MM.YY", u"05.11.23", true, "2023-11-05"},
      {u"DD.MM.YY", u"05.11.70", true, "1970-11-05"},
      {u"DD.MM.YY", u"05.11.65", true, "2065-11-05"},
      {u"DD.MM.YY", u"05.11.66", true, "1966-11-05"},
      {u"DD.MM.YYYY", u"1.2", true, "2026-02-01"},          // two numbers: the current year
      {u"MM/DD/YYYY", u"1.2", true, "2026-01-02"},          // month first for the scan too
      {u"YYYY-MM-DD", u"2024.2.29", true, "2024-02-29"},
      {u"YYYYMMDD", u"20240229", true, "2024-02-29"},
      {u"DD.MM.YYYY", u"  .11.2023", false, ""},            // blank day, and no scan
      {u"DD.MM.YYYY", u"05.  .2023", true, "2023-03-05"},   // blank month: the current one
      {u"DD.MM.YYYY", u"05.11.    ", true, "2026-11-05"},   // blank year: the current one
      {u"DD.MMM.YYYY", u"05.lis.2023", true, "2023-11-05"}, // month by name, locale case
      {u"DD.MMM.YYYY", u"05.LIS.2023", true, "2023-11-05"},
      {u"DD.MMM.YYYY", u"05.xyz.2023", false, ""},
      {u"DD.MM.YYYY", u"31.02.2023", false, ""},
      {u"DD.MM.YYYY", u"05.11.2023x", false, ""},          // longer than the format, scan fails
      {u"DD.MM.YYYY", u"05.11.2023.", true, "2023-11-05"},  // one closing separator is allowed
      {u"DD.MM.YYYY", u"ab.cd.efgh", false, ""},
      {u"DD.MM.YYYY", u"1.2.3.4", false, ""},
  };
  for (const FmtRow& r : rows) {
    SCOPED_TRACE(U8(r.format) + " / " + U8(r.text));
    TDateTime d = -7;
    const bool ok = CFxDateTime::TryStrToDateFmt(r.format, r.text, d);
    EXPECT_EQ(ok, r.ok);
    if (r.ok && ok) {
      EXPECT_EQ(Iso(d).substr(0, 10), r.expected);
    }
    if (!r.ok) {
      EXPECT_EQ(d, -7);
    }
  }
}

TEST(CFxDateTime, EmptyTextIsTheNullDate) {
  TDateTime d = 5;
  EXPECT_TRUE(CFxDateTime::TryStrToDateFmt(u"DD.MM.YYYY", u"", d));
  EXPECT_EQ(d, 0);
}

TEST(CFxDateTime, StrToDateFmtRaisesAndDefCutsTheDefaultToItsDay) {
  FixedNow now(DT(2026, 3, 15, 10));
  EXPECT_EQ(Iso(CFxDateTime::StrToDateFmt(u"DD.MM.YYYY", u"05.11.2023")).substr(0, 10), "2023-11-05");
  try {
    CFxDateTime::StrToDateFmt(u"DD.MM.YYYY", u"xx");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(U8(e.Message()), "'xx' is not a valid date and time");
  }
  EXPECT_EQ(CFxDateTime::StrToDateFmtDef(u"DD.MM.YYYY", u"xx", 45000.75), 45000);
  EXPECT_EQ(CFxDateTime::StrToDateFmtDef(u"DD.MM.YYYY", u"xx", -2.5), -2);  // toward zero
}

TEST(CFxDateTime, DefaultFormatAndMaskFollowTheDateOrder) {
  EXPECT_EQ(U8(CFxDateTime::DefDateFormat()), "DD.MM.YYYY");
  EXPECT_EQ(U8(CFxDateTime::DefDateMask(u'_')), "!99/99/9999;1;_");
}

TEST(CFxDateTime, ValidDate) {
  EXPECT_TRUE(CFxDateTime::ValidDate(DT(2024, 2, 29)));
  EXPECT_TRUE(CFxDateTime::ValidDate(0));
  EXPECT_FALSE(CFxDateTime::ValidDate(MaxDateTime + 2));
  EXPECT_FALSE(CFxDateTime::ValidDate(std::numeric_limits<double>::quiet_NaN()));
}

// ---------------------------------------------------------------------------------------------
// ISO 8601

struct IsoRow {
  const char16_t* text;
  const char* expected;  // local time
};

TEST_F(CentralEuropeanZone, ISO8601ToDateTimeReadsDatesTimesAndZones) {
  const IsoRow rows[] = {
      {u"20240131", "2024-01-31 00:00:00.000"},
      {u"2024-01-31", "2024-01-31 00:00:00.000"},
      {u"2024-01-31T10:20:30.123", "2024-01-31 10:20:30.123"},   // no zone: local already
      {u"2024-01-31T10:20:30Z", "2024-01-31 11:20:30.000"},
      {u"2024-01-31T11:20:30+01:00", "2024-01-31 11:20:30.000"},
      {u"2024-01-31T11:20:30+0100", "2024-01-31 11:20:30.000"},
      {u"2024-01-31T05:20:30-05:00", "2024-01-31 11:20:30.000"},
      {u"2024-07-01T10:00:00Z", "2024-07-01 12:00:00.000"},       // daylight time
      {u"2024-01-31T23:30:00-01:00", "2024-02-01 01:30:00.000"},  // crosses midnight
      {u"20240131T102030", "2024-01-31 10:20:30.000"},
      {u"2024-01-31T10:20", "2024-01-31 10:20:00.000"},           // missing pieces count 0
      {u"2024-01-31T10:20:30.5", "2024-01-31 10:20:30.500"},      // a fraction, not 5 ms
      {u"2024-01-31T10:20:30.05", "2024-01-31 10:20:30.050"},
      {u"2024-01-31T10:20:30.123456Z", "2024-01-31 11:20:30.123"},
  };
  for (const IsoRow& r : rows) {
    SCOPED_TRACE(U8(r.text));
    EXPECT_EQ(Iso(CFxDateTime::ISO8601ToDateTime(r.text)), r.expected);
    EXPECT_TRUE(CFxDateTime::IsISO8601DateTime(r.text));
  }
}

TEST(CFxDateTime, BadISO8601TextsRaiseAndAreNotRecognised) {
  const char16_t* bad[] = {u"2024-1-1", u"2024-13-01", u"2024-02-30", u"2024-01-31T25:00:00",
                           u"2024-01-31T10:20:30.5x", u"abcd-ef-gh", u"2024-01-31T1a:00"};
  for (const char16_t* text : bad) {
    SCOPED_TRACE(U8(text));
    EXPECT_THROW(CFxDateTime::ISO8601ToDateTime(text), EConvertError);
    EXPECT_FALSE(CFxDateTime::IsISO8601DateTime(text));
  }
  EXPECT_FALSE(CFxDateTime::IsISO8601DateTime(u"2024011"));    // shorter than 8
  EXPECT_FALSE(CFxDateTime::IsISO8601DateTime(u"x20240131"));  // no leading digit
}

TEST_F(CentralEuropeanZone, DateTimeToISO8601WritesUtc) {
  EXPECT_EQ(U8(CFxDateTime::DateTimeToISO8601(DT(2024, 3, 1, 13, 5, 9, 7))), "2024-03-01T12:05:09.007Z");
  EXPECT_EQ(U8(CFxDateTime::DateTimeToISO8601(DT(2024, 7, 1, 1, 0))), "2024-06-30T23:00:00.000Z");
  const TDateTime v = DT(2024, 10, 27, 12, 34, 56, 789);
  EXPECT_EQ(CFxDateTime::ISO8601ToDateTime(CFxDateTime::DateTimeToISO8601(v)), v);
  // No moment, no text that a reader would take for one.
  for (const double none : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e300, -1e300, MaxDateTime + 1,
                            MinDateTime - 1, DT(1, 1, 1, 0, 30)})  // the last is in the year 0 in UTC
    EXPECT_THROW(CFxDateTime::DateTimeToISO8601(none), EConvertError) << none;
  EXPECT_EQ(U8(CFxDateTime::DateTimeToISO8601(DT(9999, 12, 31, 23, 59, 59, 999))), "9999-12-31T22:59:59.999Z");
  EXPECT_EQ(U8(CFxDateTime::DateTimeToISO8601(DT(1, 1, 1, 1, 0))), "0001-01-01T00:00:00.000Z");
}

TEST_F(CentralEuropeanZone, NullDateStaysNullBothWays) {
  EXPECT_EQ(CFxDateTime::DateTimeLocal2UTC(0), 0);
  EXPECT_EQ(CFxDateTime::DateTimeUTC2Local(0), 0);
  EXPECT_EQ(Iso(CFxDateTime::DateTimeLocal2UTC(DT(2024, 1, 1, 12))), "2024-01-01 11:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::DateTimeUTC2Local(DT(2024, 7, 1, 12))), "2024-07-01 14:00:00.000");
}

// ---------------------------------------------------------------------------------------------
// Durations

struct DurationRow {
  double seconds;
  Integer precision;
  bool doubleDigitHour;
  const char* expected;
};

TEST(CFxDateTime, FormatDurationInS) {
  const DurationRow rows[] = {
      {3725.5, 0, false, "1:02:06"},     // rounds to the even 3726
      {3724.5, 0, false, "1:02:04"},     // and 3724.5 to 3724
      {3725.5, 2, false, "1:02:05,50"},  // cut, with the fraction
      {3725.5, 2, true, "01:02:05,50"},
      {-61, 0, true, "-0:01:01"},        // no double-digit hour when negative
      {0, 0, false, "0:00:00"},
      {90000, 0, false, "25:00:00"},     // hours are not wrapped
      {1.23456, 9, false, "0:00:01,2346"},  // precision clamped to 4
      {1.5, -3, false, "0:00:02"},
      {5.999, 2, false, "0:00:06,00"},   // a fraction that rounds up carries into the seconds
      {59.9999, 3, false, "0:01:00,000"},
  };
  for (const DurationRow& r : rows) {
    SCOPED_TRACE(r.expected);
    EXPECT_EQ(U8(CFxDateTime::FormatDurationInS(r.seconds, r.precision, r.doubleDigitHour)), r.expected);
  }
  EXPECT_EQ(U8(CFxDateTime::FormatDurationInDateTime(1.5, 0)), "36:00:00");
  EXPECT_THROW(CFxDateTime::FormatDurationInS(std::numeric_limits<double>::infinity(), 0, false), EInvalidOp);
  EXPECT_THROW(CFxDateTime::FormatDurationInS(std::numeric_limits<double>::quiet_NaN(), 0, false), EInvalidOp);
}

// ---------------------------------------------------------------------------------------------
// Month steps

TEST(CFxDateTime, IncMonthWithCorrectLastDayRestoresTheTemplateDay) {
  const TDateTime start = DT(2023, 12, 31, 8, 30);
  const char* expected[] = {"2024-02-29 08:30:00.000", "2024-04-30 08:30:00.000",
                            "2024-06-30 08:30:00.000", "2024-08-31 08:30:00.000"};
  TDateTime current = start;
  for (const char* e : expected) {
    current = CFxDateTime::IncMonthWithCorrectLastDay(current, 2, start);
    EXPECT_EQ(Iso(current), e);
  }
  // The plain step keeps the cut day.
  EXPECT_EQ(Iso(CFxDateTime::IncMonth(DT(2024, 2, 29), 2)), "2024-04-29 00:00:00.000");
  // A series before the null date keeps its time of day.
  const TDateTime early = vcl::EncodeDateTime(1899, 8, 31, 8, 30, 0, 0);
  EXPECT_EQ(Iso(CFxDateTime::IncMonthWithCorrectLastDay(early, 1, early)), "1899-09-30 08:30:00.000");
  EXPECT_EQ(Iso(CFxDateTime::IncMonth(early, 2)), "1899-10-31 08:30:00.000");
}

TEST(CFxDateTime, FindNextDate) {
  EXPECT_EQ(Iso(CFxDateTime::FindNextDate(DT(2024, 1, 31), 1, DT(2024, 3, 15))), "2024-03-31 00:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::FindNextDate(DT(2024, 1, 31), 1, DT(2024, 3, 31))), "2024-04-30 00:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::FindNextDate(DT(2024, 1, 31), 1, DT(2023, 1, 1))), "2024-01-31 00:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::FindNextDate(DT(2024, 1, 31), 0, DT(2023, 1, 1))), "2024-01-31 00:00:00.000");
  {
    FixedNow now(DT(2026, 3, 15, 10));
    EXPECT_EQ(Iso(CFxDateTime::FindNextDate(DT(2025, 1, 15), 3, 0)), "2026-04-15 00:00:00.000");
  }
  // Before 30.12.1899 a later time of the same day is later too.
  EXPECT_EQ(Iso(CFxDateTime::FindNextDate(DT(1899, 11, 29, 6), 1, DT(1899, 11, 29, 12))), "1899-12-29 06:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::FindNextDate(DT(1899, 11, 29, 12), 1, DT(1899, 11, 29, 6))), "1899-11-29 12:00:00.000");
  EXPECT_THROW(CFxDateTime::FindNextDate(DT(2024, 1, 31), 0, DT(2024, 3, 15)), EArgumentOutOfRangeException);
  EXPECT_THROW(CFxDateTime::FindNextDate(DT(2024, 1, 31), -1, DT(2024, 3, 15)), EArgumentOutOfRangeException);
}

// ---------------------------------------------------------------------------------------------
// The class library's conversions with the settings

TEST(CFxDateTime, ConversionsUseTheSettings) {
  const TDateTime v = DT(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(U8(CFxDateTime::ToStr(v)), "05.03.2024 14:07:09");
  EXPECT_EQ(U8(CFxDateTime::DateTimeToStr(v)), "05.03.2024 14:07:09");
  EXPECT_EQ(U8(CFxDateTime::DateTimeToStr(DT(2024, 3, 5))), "05.03.2024");
  EXPECT_EQ(U8(CFxDateTime::FormatDateTime(u"yyyy/mm", v)), "2024.03");
  EXPECT_EQ(CFxDateTime::StrToDateTime(u"05.03.2024 14:07:09"), v);
  EXPECT_THROW(CFxDateTime::StrToDateTime(u"x"), EConvertError);
  EXPECT_EQ(CFxDateTime::StrToDateTimeDef(u"x", 7), 7);
  TDateTime out;
  EXPECT_FALSE(CFxDateTime::TryStrToDateTime(u"32.01.2024", out));
}

TEST(CFxDateTime, ReadsThePlatformSettingsOnEveryThread) {
  String here, other;
  here = CFxDateTime::Settings().ShortDateFormat;
  std::thread([&] {
    other = CFxDateTime::Settings().ShortDateFormat;
    CFxDateTime::ClearThreadCache();
  }).join();
  EXPECT_EQ(U8(here), "dd/MM/yyyy");  // the corrected short date, "." as the separator
  EXPECT_EQ(U8(other), "dd/MM/yyyy");
  EXPECT_EQ(CFxDateTime::Settings().DateSeparator, u'.');
  CFxDateTime::ClearThreadCache();
  EXPECT_EQ(CFxDateTime::Settings().DateSeparator, u'.');  // a fresh copy after the clean-up
}

// ---------------------------------------------------------------------------------------------
// JSON dates

TEST_F(CentralEuropeanZone, JsonDates) {
  EXPECT_EQ(Iso(CFxDateTime::JsonDateToDateTime(u"/Date(0)/")), "1970-01-01 01:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::JsonDateToDateTime(u"  /Date(86400000)/ \t")), "1970-01-02 01:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::JsonDateToDateTime(u"/Date(1719828000000)/")), "2024-07-01 12:00:00.000");
  EXPECT_EQ(Iso(CFxDateTime::JsonDateToDateTime(u"/Date(-86400000)/")), "1969-12-31 01:00:00.000");
  EXPECT_EQ(CFxDateTime::JsonDateToDateTime(u"/date(0)/"), 0);  // the frame is case-sensitive
  EXPECT_EQ(CFxDateTime::JsonDateToDateTime(u"Date(0)"), 0);
  EXPECT_EQ(CFxDateTime::JsonDateToDateTime(u""), 0);
  EXPECT_THROW(CFxDateTime::JsonDateToDateTime(u"/Date(1719828000000+0200)/"), EConvertError);
  EXPECT_THROW(CFxDateTime::JsonDateToDateTime(u"/Date()/"), EConvertError);

  EXPECT_EQ(U8(CFxDateTime::DateTimeToJsonDate(DT(1970, 1, 2, 1))), "/Date(86400000)/");
  EXPECT_EQ(U8(CFxDateTime::DateTimeToJsonDate(DT(2024, 7, 1, 12))), "/Date(1719828000000)/");
  const TDateTime v = DT(2024, 3, 5, 14, 7, 9, 123);
  EXPECT_EQ(Iso(CFxDateTime::JsonDateToDateTime(CFxDateTime::DateTimeToJsonDate(v))), Iso(v));
}

// A JSON date carries whole milliseconds in plain digits, whatever trace of a millisecond the
// binary form of a date leaves and whatever decimal separator the locale has.
TEST_F(CentralEuropeanZone, JsonDatesAreWholeMilliseconds) {
  static const struct {
    TDateTime local;
    const char* json;
  } rows[] = {
      {DT(1970, 1, 1, 1, 0, 0, 3), "/Date(3)/"},
      {DT(1970, 1, 2, 11, 0, 0, 7), "/Date(122400007)/"},
      {DT(1970, 1, 1, 1, 0, 1, 1), "/Date(1001)/"},
      {DT(1960, 5, 3, 14, 5, 9, 7), "/Date(-304944890993)/"},
      {DT(1, 1, 1, 12), "/Date(-62135557200000)/"},
      // Before 30.12.1899 the value counts the day back and the time forward.
      {DT(1899, 12, 29, 6), "/Date(-2209230000000)/"},
      {DT(1899, 12, 30, 6, 30), "/Date(-2209141800000)/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Iso(row.local));
    EXPECT_EQ(U8(CFxDateTime::DateTimeToJsonDate(row.local)), row.json);
    EXPECT_EQ(U8(CFxDateTime::DateTimeToJsonDate(CFxDateTime::JsonDateToDateTime(vcl::Utf8ToString(row.json)))),
              row.json);
  }
  // Every millisecond of a second, and of a day long ago, comes back as written.
  for (vcl::Int64 ms : {vcl::Int64(0), vcl::Int64(-1000), vcl::Int64(-315619200000)})
    for (vcl::Int64 i = 0; i < 1000; ++i) {
      const String json = u"/Date(" + vcl::IntToStr(ms + i) + u")/";
      ASSERT_EQ(CFxDateTime::DateTimeToJsonDate(CFxDateTime::JsonDateToDateTime(json)), json);
    }
}

// A number that is no moment of the years 1..9999 is refused both ways instead of becoming a
// date that prints "00.00.0000".
TEST_F(CentralEuropeanZone, JsonDatesOutsideTheCalendarRaise) {
  for (const char16_t* text : {u"/Date(1e300)/", u"/Date(-1e300)/", u"/Date(99999999999999999999999)/",
                               u"/Date(INF)/", u"/Date(NAN)/", u"/Date(253402300800000)/",
                               u"/Date(253402300799999)/"}) {  // the last UTC millisecond: 10000 here
    try {
      CFxDateTime::JsonDateToDateTime(text);
      ADD_FAILURE() << U8(text);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"'" + String(text) + u"' is not a valid date and time");
    }
  }
  EXPECT_EQ(Iso(CFxDateTime::JsonDateToDateTime(u"/Date(253402297199999)/")), "9999-12-31 23:59:59.999");
  EXPECT_THROW(CFxDateTime::DateTimeToJsonDate(1e15), EConvertError);
  EXPECT_THROW(CFxDateTime::DateTimeToJsonDate(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

}  // namespace
