/*
 * Pins down the date-time functions with tables of inputs and expected results, from encoding
 * through arithmetic, formatting and reading to the clock and time zones. A value is a double: its
 * whole part counts days from 1899-12-30 and its fraction, whatever the sign, is the time of day,
 * so many rows lie on both sides of that date. Results are often compared as text through Iso, to
 * the millisecond, and as doubles where the exact form matters. Reading tests fix "now" and zone
 * tests set TZ, since both are process-wide state that affects the results.
 */
#include "base/DateUtils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "DateTestSupport.h"
#include "base/Exceptions.h"
#include "base/Utf.h"

using namespace vcl;

namespace {

// Gives UTF-8 text that can be compared with the plain char literals in the tables.
std::string U8(const String& AS) { return StringToUtf8(AS); }

// Exact text of an EConvertError raised by fn, or "<none>".
template <typename Fn>
std::string ConvertErrorOf(Fn AFn) {
  try {
    AFn();
  } catch (const EConvertError& e) {
    return U8(e.Message());
  }
  return "<none>";
}

using vcltest::DT;
using vcltest::FixedNow;
using vcltest::Iso;

// ---------------------------------------------------------------------------------------------
// Encoding and decoding

struct DateRow {
  // The serial is a whole number of days. 1900-01-01 is 2, and adding 31 days of January and 28 of
  // February gives 61 for 1900-03-01, because 1900 is no leap year.
  Word y, m, d;
  double serial;
};

TEST(DateUtils, EncodeDateGivesDaysSinceTheNullDateAndDecodesBack) {
  static const DateRow rows[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},     {1900, 1, 1, 2},        {1900, 3, 1, 61},
      {2000, 2, 29, 36585},    {2024, 2, 29, 45351},  {1970, 1, 1, 25569},    {1600, 2, 29, -109512},
      {1, 1, 1, -693593},      {9999, 12, 31, 2958465},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.serial);
    // Whole numbers of this size are exact in a double, so plain equality is right here.
    EXPECT_EQ(EncodeDate(r.y, r.m, r.d), r.serial);
    Word y, m, d;
    DecodeDate(r.serial, y, m, d);
    EXPECT_EQ(y, r.y);
    EXPECT_EQ(m, r.m);
    EXPECT_EQ(d, r.d);
  }
}

TEST(DateUtils, InvalidDatesAreRefused) {
  // The first three rows turn on the leap year rule (1900 and 2100 divide by 100 but not by 400);
  // the others step just outside the range of the year, the month or the day.
  static const Word rows[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {0, 1, 1},  {10000, 1, 1},
                                 {2024, 13, 1}, {2024, 0, 1},  {2024, 4, 31}, {2024, 1, 0}, {2024, 1, 32}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r[0]) + "-" + std::to_string(r[1]) + "-" + std::to_string(r[2]));
    // A value that no row would produce, to show that a refused date leaves the output as it was.
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(r[0], r[1], r[2], v));
    EXPECT_EQ(v, 123);
    EXPECT_FALSE(IsValidDate(r[0], r[1], r[2]));
    EXPECT_EQ(ConvertErrorOf([&] { EncodeDate(r[0], r[1], r[2]); }), "Invalid argument to date encode");
  }
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  // An impossible month has no days; the function answers 0 and does not raise.
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
  EXPECT_EQ(DaysInMonth(EncodeDate(2024, 4, 10)), 30);
  EXPECT_EQ(DaysInAYear(1900), 365);
}

TEST(DateUtils, EncodeTimeChecksEachField) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // Each row has one field a single step past its largest value and the others at zero, so every
  // check is met on its own.
  static const Word bad[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const auto& r : bad) {
    TDateTime v = 7;
    EXPECT_FALSE(TryEncodeTime(r[0], r[1], r[2], r[3], v));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(ConvertErrorOf([&] { EncodeTime(r[0], r[1], r[2], r[3]); }), "Invalid argument to time encode");
  }
  EXPECT_EQ(Iso(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), "9999-12-31 23:59:59.999");
  EXPECT_EQ(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), MaxDateTime);
  // The day is -1 and 06:00 is 0.25, which is taken away from a negative day: -1 - 0.25 = -1.25.
  // Plain addition would give -0.75, which reads as 18:00 of 1899-12-30.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(Iso(EncodeDateTime(1, 1, 1, 12, 0, 0, 0)), "0001-01-01 12:00:00.000");
  // The fields are shown with the process-wide (Czech) separators.
  EXPECT_EQ(ConvertErrorOf([] { EncodeDateTime(2024, 2, 30, 1, 2, 3, 4); }),
            "'2024.2.30 1:2:3,4' is not a valid date and time");
}

struct DateDecodeRow {
  double value;
  const char* iso;
};

TEST(DateUtils, DecodingRoundsToTheMillisecondAndReadsNegativeFractionsAsTime) {
  // Rounding has to come before the split into day and time. 45351.99999999999 is less than a
  // thousandth of a millisecond short of midnight, so it carries into the next day; splitting
  // first would leave 29 February with a time of 24:00.
  static const DateDecodeRow rows[] = {
      {0.0, "1899-12-30 00:00:00.000"},
      {0.5, "1899-12-30 12:00:00.000"},
      {-0.5, "1899-12-30 12:00:00.000"},  // day 0 either side of the null date
      {-1.25, "1899-12-29 06:00:00.000"},
      {-1.75, "1899-12-29 18:00:00.000"},
      {45351 + 86399999.0 / 86400000, "2024-02-29 23:59:59.999"},
      {45351 + 0.99999999999, "2024-03-01 00:00:00.000"},  // less than half a millisecond short
      {45351 + 1.4 / 86400000, "2024-02-29 00:00:00.001"},
      {45351 + 1.6 / 86400000, "2024-02-29 00:00:00.002"},
      {MaxDateTime, "9999-12-31 23:59:59.999"},
      {MinDateTime, "0001-01-01 00:00:00.000"},
      {MinDateTime - 1, "0000-00-00 00:00:00.000"},  // before year 1: no date
      {MaxDateTime + 1, "0000-00-00 23:59:59.999"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(Iso(r.value), r.iso);
  }
  Word y, m, d, dow;
  // A day outside the years 1 to 9999 is reported by the result and by a weekday of 0, not by an
  // exception.
  EXPECT_FALSE(DecodeDateFully(MinDateTime - 1, y, m, d, dow));
  EXPECT_EQ(dow, 0);
  EXPECT_TRUE(DecodeDateFully(45351, y, m, d, dow));
  EXPECT_EQ(dow, 5);  // Thursday
}

// ---------------------------------------------------------------------------------------------
// Parts of a date

struct PartsRow {
  // dayOfWeek counts from Sunday as 1 and dayOfTheWeek from Monday as 1, so Monday 2024-01-01 has
  // 2 and 1. weekYear is the year the ISO week belongs to, which can differ from y near New Year:
  // Friday 2027-01-01 still lies in week 53 of 2026.
  Word y, m, d;
  Word dayOfWeek, dayOfTheWeek, dayOfTheYear, week, weekYear;
};

TEST(DateUtils, WeekdaysDayOfYearAndIsoWeeks) {
  static const PartsRow rows[] = {
      {2024, 1, 1, 2, 1, 1, 1, 2024},     {2027, 1, 1, 6, 5, 1, 53, 2026},
      {2024, 12, 31, 3, 2, 366, 1, 2025}, {1899, 12, 30, 7, 6, 364, 52, 1899},
      {2020, 12, 31, 5, 4, 366, 53, 2020}, {2021, 1, 3, 1, 7, 3, 53, 2020},
      {1, 1, 1, 2, 1, 1, 1, 1},            {9999, 12, 31, 6, 5, 365, 52, 9999},
  };
  for (const auto& r : rows) {
    // 18:00 of the day; before the null date the time is counted away from zero.
    const TDateTime day = EncodeDate(r.y, r.m, r.d);
    // For 0001-01-01 the day is -693593, and 18:00 is -693593.75. Adding 0.75 would give
    // -693592.25, which is 06:00 of the following day.
    const TDateTime v = day >= 0 ? day + 0.75 : day - 0.75;
    SCOPED_TRACE(Iso(v));
    EXPECT_EQ(DayOfWeek(v), r.dayOfWeek);
    EXPECT_EQ(DayOfTheWeek(v), r.dayOfTheWeek);
    EXPECT_EQ(DayOfTheYear(v), r.dayOfTheYear);
    // Zero is no valid year, so the check below also shows that the call fills the output.
    Word weekYear = 0;
    EXPECT_EQ(WeekOfTheYear(v, weekYear), r.week);
    EXPECT_EQ(weekYear, r.weekYear);
    EXPECT_EQ(WeekOf(v), r.week);
  }
  const TDateTime v = DT(2024, 7, 15, 13, 5, 9, 7);
  EXPECT_EQ(YearOf(v), 2024);
  EXPECT_EQ(MonthOf(v), 7);
  EXPECT_EQ(DayOf(v), 15);
  EXPECT_EQ(HourOf(v), 13);
  EXPECT_EQ(MinuteOf(v), 5);
  EXPECT_EQ(SecondOf(v), 9);
  EXPECT_EQ(MilliSecondOf(v), 7);
}

TEST(DateUtils, StartAndEndOfPeriods) {
  const TDateTime v = DT(2024, 2, 14, 13, 30);
  EXPECT_EQ(DateOf(v), EncodeDate(2024, 2, 14));
  EXPECT_EQ(StartOfTheDay(v), EncodeDate(2024, 2, 14));
  // Compared with a tolerance, because the fraction left after taking off a day number above 45000
  // has lost some of its last bits.
  EXPECT_DOUBLE_EQ(TimeOf(v), EncodeTime(13, 30, 0, 0));
  EXPECT_EQ(Iso(EndOfTheDay(v)), "2024-02-14 23:59:59.999");
  EXPECT_EQ(Iso(StartOfTheMonth(v)), "2024-02-01 00:00:00.000");
  EXPECT_EQ(Iso(EndOfTheMonth(v)), "2024-02-29 23:59:59.999");
  EXPECT_EQ(Iso(StartOfTheYear(v)), "2024-01-01 00:00:00.000");
  EXPECT_EQ(Iso(EndOfTheYear(v)), "2024-12-31 23:59:59.999");
  // Before the null date the time of day is still the positive fraction.
  EXPECT_EQ(DateOf(-1.25), -1.0);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(Iso(EndOfTheDay(-1.25)), "1899-12-29 23:59:59.999");
  // Cutting the fraction off -0.5 can leave a negative zero, which compares equal to 0, so only
  // the sign bit shows the difference.
  EXPECT_FALSE(std::signbit(DateOf(-0.5)));
  // One day beyond either end has no year, month and day to build a period from, so these
  // functions raise the encoding error and do not return a made-up date.
  for (const TDateTime outside : {MinDateTime - 1, MaxDateTime + 1}) {
    EXPECT_EQ(ConvertErrorOf([=] { StartOfTheMonth(outside); }), "Invalid argument to date encode");
    EXPECT_EQ(ConvertErrorOf([=] { EndOfTheMonth(outside); }), "Invalid argument to date encode");
    EXPECT_EQ(ConvertErrorOf([=] { EndOfTheYear(outside); }), "Invalid argument to date encode");
  }
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

struct IncMonthRow {
  TDateTime from;
  Integer months;
  const char* iso;
};

TEST(DateUtils, IncMonthCutsTheDayToTheMonthAndKeepsTheTime) {
  // The month is moved first and the day is then cut to the length of the month reached: 31
  // January plus 1 gives 29 February in 2024 but 28 February in 2023. Steps may cross several
  // years, as 15 January 2024 minus 13 months does to reach December 2022.
  static const IncMonthRow rows[] = {
      {DT(2024, 1, 31), 1, "2024-02-29 00:00:00.000"},
      {DT(2023, 1, 31), 1, "2023-02-28 00:00:00.000"},
      {DT(2024, 3, 31), -1, "2024-02-29 00:00:00.000"},
      {DT(2024, 12, 15), 1, "2025-01-15 00:00:00.000"},
      {DT(2024, 1, 15), -1, "2023-12-15 00:00:00.000"},
      {DT(2024, 1, 15), -13, "2022-12-15 00:00:00.000"},
      {DT(2024, 1, 15), 25, "2026-02-15 00:00:00.000"},
      {DT(2024, 2, 29), 12, "2025-02-28 00:00:00.000"},
      {DT(2024, 5, 31, 13, 30, 15, 250), 0, "2024-05-31 13:30:15.250"},
      {DT(2024, 1, 31, 23, 59, 59, 999), 1, "2024-02-29 23:59:59.999"},
      {-1.25, 1, "1900-01-29 06:00:00.000"},
      // Before the null date the time is taken away from the day, also where the step lands.
      {-1.25, -1, "1899-11-29 06:00:00.000"},
      {-0.5, -1, "1899-11-30 12:00:00.000"},
      {EncodeDateTime(1899, 1, 31, 18, 0, 0, 0), 2, "1899-03-31 18:00:00.000"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Iso(r.from) + " + " + std::to_string(r.months));
    EXPECT_EQ(Iso(IncMonth(r.from, r.months)), r.iso);
  }
  // Compares the doubles themselves, since Iso would hide a difference smaller than half a
  // millisecond.
  EXPECT_EQ(IncMonth(DT(2024, 1, 31, 12), 1), DT(2024, 2, 29, 12));
  EXPECT_EQ(Iso(IncYear(DT(2024, 2, 29, 6), 1)), "2025-02-28 06:00:00.000");
  // Four years back is a leap year again, so the 29th is kept, unlike in the line above.
  EXPECT_EQ(Iso(IncYear(DT(2024, 2, 29), -4)), "2020-02-29 00:00:00.000");
  // The step would land in the year 10000, and the next line's in the year 0; both lie outside the
  // supported years.
  EXPECT_EQ(ConvertErrorOf([] { IncMonth(DT(9999, 12, 1), 1); }), "Invalid argument to date encode");
  EXPECT_EQ(ConvertErrorOf([] { IncMonth(DT(1, 1, 15), -1); }), "Invalid argument to date encode");
  EXPECT_EQ(ConvertErrorOf([] { IncYear(DT(2024, 1, 1), 100000); }), "Invalid argument to date encode");
}

TEST(DateUtils, StepsOfDaysAndTimeFollowTheTimeLineAcrossTheNullDate) {
  EXPECT_EQ(IncDay(DT(2024, 2, 28, 6), 1), DT(2024, 2, 29, 6));
  // Adding 2 to the double would give 0.75, which is 18:00; the step has to be made on the time
  // line and the result put back into the signed form.
  EXPECT_EQ(IncDay(-1.25, 2), 1.25);   // 1899-12-29 06:00 + 2 days = 1899-12-31 06:00
  EXPECT_EQ(IncDay(1.25, -2), -1.25);
  // -0.25 would read as the same moment, but the expected result is the positive form.
  EXPECT_EQ(IncDay(-1.25, 1), 0.25);
  EXPECT_EQ(IncWeek(DT(2024, 12, 30, 8), 1), DT(2025, 1, 6, 8));
  EXPECT_EQ(Iso(IncHour(-1.25, 24)), "1899-12-30 06:00:00.000");
  EXPECT_EQ(Iso(IncHour(0.25, -24)), "1899-12-29 06:00:00.000");
  // One minute before 0.0 belongs to the day before, so the result is near -1.999 and not a small
  // negative number, which would read as 00:01 of the null date.
  EXPECT_EQ(Iso(IncMinute(0.0, -1)), "1899-12-29 23:59:00.000");
  EXPECT_EQ(Iso(IncSecond(DT(2024, 12, 31, 23, 59, 59), 1)), "2025-01-01 00:00:00.000");
  EXPECT_EQ(Iso(IncMilliSecond(DT(2024, 12, 31, 23, 59, 59, 999))), "2025-01-01 00:00:00.000");
  EXPECT_EQ(Iso(IncMilliSecond(0.0, -1)), "1899-12-29 23:59:59.999");
  EXPECT_EQ(IncHour(DT(2024, 3, 1), 36), DT(2024, 3, 2, 12));
}

// ---------------------------------------------------------------------------------------------
// Comparison

struct BetweenRow {
  // ms is the exact distance and days the number of whole days in it; the expected seconds,
  // minutes and hours are worked out from ms.
  TDateTime a, b;
  Int64 ms;
  Integer days;
};

TEST(DateUtils, BetweenCountsExactMillisecondsWhateverTheOrder) {
  const TDateTime d = DT(2024, 1, 1);
  static const BetweenRow rows[] = {
      {d, d + 1, 86400000, 1},
      {d, DT(2024, 1, 1, 23, 59, 59, 999), 86399999, 0},
      {DT(2024, 2, 28, 12), DT(2024, 3, 1, 11, 59, 59, 999), 2 * 86400000 - 1, 1},
      {-1.25, -1.75, 43200000, 0},  // 06:00 and 18:00 of 1899-12-29
      {-1.25, 0.25, 86400000, 1},
      {d, d, 0, 0},
      {MinDateTime, MaxDateTime, Int64(2958465 + 693593) * 86400000 + 86399999, 2958465 + 693593},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Iso(r.a) + " / " + Iso(r.b));
    // The distance is measured on the time line and not by subtracting the doubles: from -1.25 to
    // 0.25 the numbers differ by 1.5, but the moments are 06:00 on two successive days, 86400000
    // ms apart.
    EXPECT_EQ(MilliSecondsBetween(r.a, r.b), r.ms);
    EXPECT_EQ(MilliSecondsBetween(r.b, r.a), r.ms);
    EXPECT_EQ(DaysBetween(r.a, r.b), r.days);
    EXPECT_EQ(DaysBetween(r.b, r.a), r.days);
    // Only completed units count, and integer division of the non-negative ms cuts in the same
    // way: 86399999 ms is 86399 seconds, 1439 minutes and 23 hours.
    EXPECT_EQ(SecondsBetween(r.a, r.b), r.ms / 1000);
    EXPECT_EQ(MinutesBetween(r.a, r.b), r.ms / 60000);
    EXPECT_EQ(HoursBetween(r.a, r.b), r.ms / 3600000);
    EXPECT_DOUBLE_EQ(DaySpan(r.a, r.b), r.ms / 86400000.0);
  }
  // Thirteen days and 23 hours hold one full week; the second is an hour short.
  EXPECT_EQ(WeeksBetween(DT(2024, 1, 1), DT(2024, 1, 14, 23)), 1);
  EXPECT_DOUBLE_EQ(HourSpan(DT(2024, 1, 1), DT(2024, 1, 1, 1, 30)), 1.5);
  // Months and years are approximate: the day span over 30.4375 and 365.25 days.
  EXPECT_EQ(MonthsBetween(DT(2024, 1, 1), DT(2024, 3, 1)), 1);  // 60 days
  // 61 / 30.4375 is just over 2, while the 60 days in the line above give about 1.97 and are cut
  // to 1.
  EXPECT_EQ(MonthsBetween(DT(2024, 1, 1), DT(2024, 3, 2)), 2);  // 61 days
  EXPECT_EQ(YearsBetween(DT(2024, 1, 1), DT(2025, 1, 1)), 1);   // 366 days
  // 365 / 365.25 is just under 1, so an ordinary calendar year does not count as a whole one,
  // whereas the leap year above does.
  EXPECT_EQ(YearsBetween(DT(2025, 1, 1), DT(2026, 1, 1)), 0);   // 365 days
}

TEST(DateUtils, ComparisonsAllowLessThanAMillisecond) {
  const TDateTime d = DT(2024, 5, 5, 10);
  EXPECT_EQ(CompareDateTime(d, d + 0.5 * OneMillisecond), 0);
  // The tolerance holds in both directions and still covers nine tenths of a millisecond; two
  // milliseconds, below, already count as different.
  EXPECT_TRUE(SameDateTime(d, d - 0.9 * OneMillisecond));
  EXPECT_EQ(CompareDateTime(d, d + 2 * OneMillisecond), -1);
  EXPECT_EQ(CompareDateTime(d + 2 * OneMillisecond, d), 1);
  EXPECT_FALSE(SameDateTime(d, d + 2 * OneMillisecond));
  // This fraction of a day is less than a hundredth of a millisecond.
  EXPECT_TRUE(SameDateTime(0.0, 0.0000000001));
  // Before the null date, 18:00 is later than 06:00 of the same day.
  EXPECT_EQ(CompareDateTime(-1.75, -1.25), 1);
  EXPECT_EQ(CompareDateTime(-1.25, -0.5), -1);
  // Both values are noon of day 0, though the doubles lie a whole unit apart.
  EXPECT_TRUE(SameDate(-0.5, 0.5));
  EXPECT_TRUE(SameDate(d, DT(2024, 5, 5, 23, 59)));
  EXPECT_EQ(CompareDate(d, DT(2024, 5, 5, 23, 59)), 0);
  EXPECT_EQ(CompareDate(d, DT(2024, 5, 6)), -1);
  EXPECT_EQ(CompareDate(DT(2024, 5, 6), d), 1);
  // Only the time of day is compared: 10:00 is later than 9:00 although its date is four years
  // earlier.
  EXPECT_EQ(CompareTime(DT(2020, 1, 1, 10), DT(2024, 1, 1, 9)), 1);
  EXPECT_TRUE(SameTime(-1.25, 0.25));
}

// ---------------------------------------------------------------------------------------------
// Formatting

struct FormatRow {
  const char* format;
  const char* expected;
};

TEST(DateUtils, FormatDateTimeLetterLanguageWithTheCzechTable) {
  const TFormatSettings cz = TFormatSettings::Czech();
  const TDateTime v = DT(2024, 2, 29, 13, 5, 9, 7);
  // An empty format works as "c", and a run of d longer than six counts as six. An m means minutes
  // once an hour came before it and no other field letter stands between: "hh mm" gives 13 05, "hh
  // d mm" gives 13 29 02. An unquoted am/pm marker turns every h into the 12-hour clock, even when
  // it follows the hour, so it must be known before the first hour is written.
  static const FormatRow rows[] = {
      {"", "29.02.2024 13:05:09"},
      {"c", "29.02.2024 13:05:09"},
      {"ddddd", "29.02.2024"},
      {"dddddd", "29. únor 2024"},
      {"d dd ddd dddd", "29 29 čt čtvrtek"},
      {"m mm mmm mmmm", "2 02 úno únor"},
      {"y yy yyy yyyy", "24 24 2024 2024"},
      {"h hh n nn s ss", "13 13 5 05 9 09"},
      {"z zz zzz", "7 7 007"},
      {"t | tt", "13:05 | 13:05:09"},
      {"d/m/yy", "29.2.24"},  // "/" prints the date separator
      {"hh:mm", "13:05"},     // m right after h is the minute
      {"hh mm", "13 05"},     // only letters end the hour's hold
      {"hh d mm", "13 29 02"},
      {"h'h' mm", "13h 05"},
      {"h:nn ampm", "1:05 odp."},
      {"h:nn am/pm", "1:05 pm"},
      {"h:nn AM/PM", "1:05 PM"},
      {"h:nn A/P", "1:05 P"},
      {"am/pm h", "pm 1"},
      {"h 'am/pm' mm", "13 am/pm 05"},  // a quoted marker does not switch to 12 hours
      {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
      {"'unterminated yyyy", "unterminated yyyy"},
      {"YYYY-MM-DD HH:NN:SS.ZZZ", "2024-02-29 13:05:09.007"},
      {"x q b", "x q b"},
      {"e ee eee", "24 24 2024"},
      {"gg", ""},
      {"dddddddd", "29. únor 2024"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.format);
    // The settings are passed in, so the Czech names and separators in the table do not depend on
    // the process-wide ones.
    EXPECT_EQ(U8(FormatDateTime(Utf8ToString(r.format), v, cz)), r.expected);
  }
}

struct FormatValueRow {
  TDateTime value;
  const char* format;
  const char* expected;
};

TEST(DateUtils, FormatDateTimeEdgeValuesWithTheInvariantTable) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  // "c" leaves the time out only at exact midnight: one millisecond past it still prints 00:00:00.
  // The last row is rounded to the millisecond first, becomes midnight of 1 March and so prints a
  // date alone. On the 12-hour clock both midnight and noon are shown as 12.
  static const FormatValueRow rows[] = {
      {0.0, "c", "12/30/1899"},
      {DT(2024, 12, 31, 0, 0, 0, 1), "c", "12/31/2024 00:00:00"},  // a millisecond is a time
      {DT(2005, 1, 3), "e ee", "5 05"},
      {DT(2024, 2, 29), "dddddd", "Thursday, 29 February 2024"},
      {DT(1999, 7, 4, 0, 0), "h:nn am/pm", "12:00 am"},
      {DT(1999, 7, 4, 12, 0), "h:nn a/p", "12:00 p"},
      {DT(1999, 7, 4, 23, 59, 59, 999), "hh:nn:ss.zzz ampm", "11:59:59.999 PM"},
      {DT(1999, 7, 4, 23, 59, 59, 999), "hh:nn:ss.zzz", "23:59:59.999"},
      {-1.25, "yyyy-mm-dd hh:nn", "1899-12-29 06:00"},
      {-0.5, "yyyy-mm-dd hh:nn", "1899-12-30 12:00"},
      {MaxDateTime, "c", "12/31/9999 23:59:59"},
      {MinDateTime, "dddd yyyy-mm-dd", "Monday 0001-01-01"},
      {DT(2024, 2, 29) + 0.99999999999, "c", "03/01/2024"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.format);
    EXPECT_EQ(U8(FormatDateTime(Utf8ToString(r.format), r.value, inv)), r.expected);
  }
}

// A value that is no number of days at all (NaN, an infinity) stands for no date: every text form
// is empty, as for a field without a value, rather than a date made up from it.
TEST(DateUtils, NonFiniteValuesFormatAsEmptyText) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(value);
    // The formats cover a date, a time and quoted text; even the literal "at" must not be printed.
    for (const char* format : {"c", "yyyy-mm-dd hh:nn:ss.zzz", "dddd", "'at' t"}) {
      SCOPED_TRACE(format);
      EXPECT_EQ(U8(FormatDateTime(Utf8ToString(format), value, inv)), "");
    }
    EXPECT_EQ(U8(DateToStr(value, inv)), "");
    EXPECT_EQ(U8(TimeToStr(value, inv)), "");
    EXPECT_EQ(U8(DateTimeToStr(value, inv)), "");
  }
}

TEST(DateUtils, FormatsThatReferToThemselvesStop) {
  TFormatSettings fs = TFormatSettings::Invariant();
  // ddddd stands for the short date format, which here contains ddddd again. The inner one yields
  // nothing, so only the brackets around it remain and the expansion ends.
  fs.ShortDateFormat = u"<ddddd>";
  fs.LongTimeFormat = u"[tt]";
  EXPECT_EQ(U8(FormatDateTime(u"ddddd", 1.5, fs)), "<>");
  EXPECT_EQ(U8(FormatDateTime(u"c", 1.5, fs)), "<> []");
  fs.DateSeparator = 0;  // no separator prints nothing
  // 1.5 is noon of 1899-12-31, hence day 31 and month 12 with nothing between them.
  EXPECT_EQ(U8(FormatDateTime(u"d/m", 1.5, fs)), "3112");
}

TEST(DateUtils, DateToStrTimeToStrAndDateTimeToStr) {
  const TDateTime v = DT(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(U8(DateToStr(v)), "05.03.2024");
  // The Czech long time writes the hour without a leading zero; the invariant one below pads it.
  EXPECT_EQ(U8(TimeToStr(v)), "7:08:09");
  EXPECT_EQ(U8(DateTimeToStr(v)), "05.03.2024 7:08:09");
  // At midnight the time is left out, also for 0.0 in the next line, which is a valid date and not
  // an empty value.
  EXPECT_EQ(U8(DateTimeToStr(DT(2024, 3, 5))), "05.03.2024");
  EXPECT_EQ(U8(DateTimeToStr(0.0)), "30.12.1899");
  const TFormatSettings inv = TFormatSettings::Invariant();
  EXPECT_EQ(U8(DateToStr(v, inv)), "03/05/2024");
  EXPECT_EQ(U8(TimeToStr(v, inv)), "07:08:09");
  EXPECT_EQ(U8(DateTimeToStr(v, inv)), "03/05/2024 07:08:09");
}

// ---------------------------------------------------------------------------------------------
// Reading

struct ParseRow {
  // The text to read and the result expected for it, written as Iso gives it.
  const char* text;
  const char* iso;  // nullptr: refused
};

// Fixture for the readers. Its member fixes "now" before the test body starts and gives the clock
// back when the fixture is destroyed; a missing year and the century of a two-digit one both
// depend on it.
class DateUtilsParse : public ::testing::Test {
 protected:
  // 2026-03-15 10:00: two-digit years fall into 1976..2075 with the window of 50.
  FixedNow FNow{EncodeDate(2026, 3, 15) + EncodeTime(10, 0, 0, 0)};

  // Takes the reader as a callable, so that dates, times and both together, with any settings, go
  // through the same checks.
  template <typename Try>
  void Check(const ParseRow& AR, Try ATryParse) {
    SCOPED_TRACE(std::string("\"") + AR.text + "\"");
    // No row expects this value, so finding it unchanged after a refusal shows that the reader
    // writes its output only on success.
    TDateTime v = -7;
    const bool ok = ATryParse(Utf8ToString(AR.text), v);
    if (AR.iso == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(v, -7);
    } else {
      // Leaves the helper on a refusal, since comparing the untouched starting value would only
      // add a second, misleading failure.
      ASSERT_TRUE(ok);
      EXPECT_EQ(Iso(v), AR.iso);
    }
  }
};

TEST_F(DateUtilsParse, DatesByTheShortDateOrderOfTheCzechTable) {
  // With 2026 as the current year and a window of 50 the earliest year is 1976. So 76 is read as
  // 1976, while 75 would be 1975, before the window, and becomes 2075. The whole text must be used
  // up: a time after the date or a stray letter makes the date reader refuse it.
  static const ParseRow rows[] = {
      {"29.02.2024", "2024-02-29 00:00:00.000"},
      {"1.2.2024", "2024-02-01 00:00:00.000"},
      {" 1. 2. 2024 ", "2024-02-01 00:00:00.000"},
      {"1.2", "2026-02-01 00:00:00.000"},  // no year: the current one
      {" 1 . 2 ", "2026-02-01 00:00:00.000"},
      {"1.2.2024.", "2024-02-01 00:00:00.000"},  // one separator may close the date
      {"1.2.", nullptr},                          // a separator promises a year
      {"1.2.2024..", nullptr},
      {"05.11.23", "2023-11-05 00:00:00.000"},
      {"05.11.76", "1976-11-05 00:00:00.000"},
      {"05.11.75", "2075-11-05 00:00:00.000"},
      {"5.11.0023", "0023-11-05 00:00:00.000"},  // four digits are taken as written
      {"31.12.9999", "9999-12-31 00:00:00.000"},
      {"29.02.2023", nullptr},
      {"31.04.2024", nullptr},
      {"1/2/2024", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"1.2.2024x", nullptr},
      {"1.2.2024 10:00", nullptr},
      {"12345.1.2024", nullptr},
      {"1.2.10000", nullptr},
      {".1.2024", nullptr},
      {"-1.2.2024", nullptr},
  };
  for (const auto& r : rows)
    Check(r, [](const String& AS, TDateTime& AV) { return TryStrToDate(AS, AV); });
}

TEST_F(DateUtilsParse, DateOrderAndWindowComeFromTheSettings) {
  TFormatSettings inv = TFormatSettings::Invariant();  // MM/dd/yyyy
  TFormatSettings ymd = TFormatSettings::Czech();
  // The order of the letters decides how the numbers are read, here year, month, day; with only
  // two numbers the year is dropped and the other two keep their order.
  ymd.ShortDateFormat = u"yyyy-MM-dd";
  ymd.DateSeparator = u'-';
  TFormatSettings window0 = TFormatSettings::Czech();
  // A window of 0 keeps two-digit years in the current century, so 99 is 2099 and 00 is 2000,
  // although both are far from 2026.
  window0.TwoDigitYearCenturyWindow = 0;
  TFormatSettings noLetters = TFormatSettings::Czech();
  noLetters.ShortDateFormat = u"..";
  TFormatSettings era = TFormatSettings::Czech();
  era.ShortDateFormat = u"gg d.M.yyyy";
  struct Row {
    // Points to one of the settings above, which live until the test ends.
    const TFormatSettings* fs;
    ParseRow row;
  };
  const Row rows[] = {
      {&inv, {"02/29/2024", "2024-02-29 00:00:00.000"}},
      {&inv, {"2/3", "2026-02-03 00:00:00.000"}},
      {&inv, {"29/02/2024", nullptr}},
      {&ymd, {"2024-02-29", "2024-02-29 00:00:00.000"}},
      {&ymd, {"24-2-29", "2024-02-29 00:00:00.000"}},
      {&ymd, {"2-28", "2026-02-28 00:00:00.000"}},  // no year: month, then day
      {&ymd, {"2-29", nullptr}},                    // 2026 is no leap year
      {&window0, {"05.11.99", "2099-11-05 00:00:00.000"}},
      {&window0, {"05.11.00", "2000-11-05 00:00:00.000"}},
      {&noLetters, {"1.2.2024", "2024-01-02 00:00:00.000"}},  // no d, m or y: month first
      {&era, {"n. l. 1.2.2024", "2024-02-01 00:00:00.000"}},
  };
  for (const auto& r : rows)
    Check(r.row, [&](const String& AS, TDateTime& AV) { return TryStrToDate(AS, AV, *r.fs); });
  TDateTime v;
  EXPECT_FALSE(TryStrToDate(u"n. l. 1.2.2024", v));  // leading text only passes with a "g" format
}

TEST_F(DateUtilsParse, Times) {
  // An AM or PM marker may stand before or after the time and in either case, in the Czech form or
  // the English one. It limits the hour to 1..12, so "0:30 PM" and "13:00 PM" are refused, and 12
  // AM is midnight while 12 PM is noon.
  static const ParseRow rows[] = {
      {"13:05", "1899-12-30 13:05:00.000"},
      {"13:05:09", "1899-12-30 13:05:09.000"},
      {"13:05:09,7", "1899-12-30 13:05:09.007"},  // the digits after the separator are milliseconds
      {" 7 : 08 ", "1899-12-30 07:08:00.000"},
      {"10", "1899-12-30 10:00:00.000"},
      {"23:59:59,999", "1899-12-30 23:59:59.999"},
      {"1:05 odp.", "1899-12-30 13:05:00.000"},
      {"ODP. 1:05", "1899-12-30 13:05:00.000"},
      {"1:05 dop.", "1899-12-30 01:05:00.000"},
      {"12:00 AM", "1899-12-30 00:00:00.000"},
      {"12:00 pm", "1899-12-30 12:00:00.000"},
      {"0:30 PM", nullptr},
      {"13:00 PM", nullptr},
      {"24:00", nullptr},
      {"10:60", nullptr},
      {"10:", nullptr},
      {"10:00:00,1000", nullptr},
      {"10.00", nullptr},
      {"10:00 x", nullptr},
      {"", nullptr},
  };
  for (const auto& r : rows)
    Check(r, [](const String& AS, TDateTime& AV) { return TryStrToTime(AS, AV); });
}

TEST_F(DateUtilsParse, DatesWithTimes) {
  // A time alone is accepted and falls on the null date. Before that date the two parts must be
  // joined as EncodeDateTime does: "29.12.1899 6:00" is -1 - 0.25 = -1.25. A date followed by
  // anything that is not a full valid time is refused as a whole, not read as the date alone.
  static const ParseRow rows[] = {
      {"29.02.2024 13:05:09", "2024-02-29 13:05:09.000"},
      {"29.02.2024", "2024-02-29 00:00:00.000"},
      {"29.2.2024 1:05 odp.", "2024-02-29 13:05:00.000"},
      {"29.2.2024 odp. 1:05", "2024-02-29 13:05:00.000"},
      {"28.2 8:30", "2026-02-28 08:30:00.000"},
      {"29.2 8:30", nullptr},  // no year: 2026, which has no 29 February
      {"28.2. 8:30", nullptr},  // 8 is read as the year, then ":30" is left over
      {"13:05", "1899-12-30 13:05:00.000"},
      {"1.1.0001 0:00", "0001-01-01 00:00:00.000"},
      {"1.1.0001 12:00", "0001-01-01 12:00:00.000"},  // before the null date the time counts down
      {"29.12.1899 6:00", "1899-12-29 06:00:00.000"},
      {"31.12.9999 23:59:59,999", "9999-12-31 23:59:59.999"},
      {"29.02.2024 garbage", nullptr},
      {"29.02.2024 13:05 garbage", nullptr},
      {"29.02.2024 25:00", nullptr},
      {"garbage", nullptr},
      {"", nullptr},
  };
  for (const auto& r : rows)
    Check(r, [](const String& AS, TDateTime& AV) { return TryStrToDateTime(AS, AV); });
}

TEST_F(DateUtilsParse, RaisingAndDefaultForms) {
  // The message quotes the whole input, and its wording tells which of the three readers refused
  // it.
  EXPECT_EQ(ConvertErrorOf([] { StrToDate(u"31.02.2024"); }), "'31.02.2024' is not a valid date");
  EXPECT_EQ(ConvertErrorOf([] { StrToTime(u"25:00"); }), "'25:00' is not a valid time");
  EXPECT_EQ(ConvertErrorOf([] { StrToDateTime(u"1.2.2024 x"); }), "'1.2.2024 x' is not a valid date and time");
  EXPECT_EQ(ConvertErrorOf([] { StrToDate(u""); }), "'' is not a valid date");
  EXPECT_EQ(StrToDate(u"1.2.2024"), EncodeDate(2024, 2, 1));
  EXPECT_EQ(StrToTime(u"6:00"), 0.25);
  EXPECT_EQ(StrToDateTime(u"1.2.2024 6:00"), EncodeDate(2024, 2, 1) + 0.25);
  // The invariant order puts the month first, so 02/01 is 1 February and not 2 January.
  EXPECT_EQ(StrToDate(u"02/01/2024", TFormatSettings::Invariant()), EncodeDate(2024, 2, 1));
  // The Def forms raise nothing; they return the given value when the text is refused and the date
  // read otherwise, as the last line shows.
  EXPECT_EQ(StrToDateDef(u"x", 5.0), 5.0);
  EXPECT_EQ(StrToTimeDef(u"x", 0.5), 0.5);
  EXPECT_EQ(StrToDateTimeDef(u"x", 7.0), 7.0);
  EXPECT_EQ(StrToDateDef(u"1.2.2024", 5.0), EncodeDate(2024, 2, 1));
}

TEST_F(DateUtilsParse, WrittenTextReadsBack) {
  const TFormatSettings fss[] = {TFormatSettings::Czech(), TFormatSettings::Invariant()};
  // These values have no milliseconds, because neither table writes them and such a value could
  // not be read back equal. The year 1 survives since it is written as 0001, and four digits are
  // not moved by the century window.
  const TDateTime values[] = {DT(2024, 2, 29, 13, 5, 9), DT(1, 1, 1), DT(9999, 12, 31, 23, 59, 59),
                              DT(1900, 2, 28, 0, 0, 1)};
  for (const auto& fs : fss)
    for (const TDateTime v : values) {
      const String text = DateTimeToStr(v, fs);
      SCOPED_TRACE(U8(text));
      EXPECT_EQ(StrToDateTime(text, fs), v);
      // DateToStr drops the time, so the date part alone is what must come back.
      EXPECT_EQ(StrToDate(DateToStr(v, fs), fs), DateOf(v));
    }
}

// ---------------------------------------------------------------------------------------------
// The clock

TEST(DateUtils, NowComesFromTheInstalledClock) {
  {
    // The block limits the fixed clock: at its end the system clock returns, which the second half
    // of the test relies on.
    FixedNow fixed(DT(2030, 6, 1, 18, 30));
    EXPECT_EQ(Now(), DT(2030, 6, 1, 18, 30));
    EXPECT_EQ(Date(), EncodeDate(2030, 6, 1));
    EXPECT_EQ(Today(), EncodeDate(2030, 6, 1));
    // Time gives the fraction only, so Iso shows it on the null date.
    EXPECT_EQ(Iso(Time()), "1899-12-30 18:30:00.000");
    EXPECT_EQ(CurrentYear(), 2030);
  }
  // The system clock again: local time now, to within a few seconds.
  const time_t t = ::time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  // tm counts years from 1900 and months from 0. A leap second can make tm_sec 60, which
  // EncodeDateTime would refuse, so it is cut to 59.
  const TDateTime expected = DT(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                local.tm_min, std::min(local.tm_sec, 59));
  // The clock is read twice, first for the expected value and then by Now, so a little time may
  // pass between the two.
  EXPECT_LT(SecondsBetween(Now(), expected), 5);
}

// ---------------------------------------------------------------------------------------------
// Local time and UTC

using DateUtilsZone = vcltest::ZoneTest;

// Offsets are in seconds to be taken from local time to get UTC, so zones east of Greenwich are
// positive: 3600 in a Central European winter.
struct ZoneRow {
  TDateTime local;
  Int64 offset;         // standard reading
  Int64 offsetDaylight; // with ForceDaylight
};

TEST_F(DateUtilsZone, OffsetsAroundTheChangesOfTheClock) {
  // Clocks go forward on 31 March 2024 at 02:00 and back on 27 October at 03:00. The two offsets
  // differ only for 02:30 in October, a time that occurs first with 7200 and then with 3600: the
  // standard reading takes the second, ForceDaylight the first.
  const ZoneRow rows[] = {
      {DT(2024, 1, 15, 12), 3600, 3600},
      {DT(2024, 7, 15, 12), 7200, 7200},
      {DT(2024, 3, 31, 1, 59, 59), 3600, 3600},
      {DT(2024, 3, 31, 2, 30), 3600, 3600},  // skipped hour: the offset before the change
      {DT(2024, 3, 31, 3, 0), 7200, 7200},
      {DT(2024, 10, 27, 1, 59), 7200, 7200},
      {DT(2024, 10, 27, 2, 30), 3600, 7200},  // the hour that occurs twice
      {DT(2024, 10, 27, 3, 0), 3600, 3600},
  };
  const TTimeZone& zone = TTimeZone::Local();
  for (const auto& r : rows) {
    SCOPED_TRACE(Iso(r.local));
    EXPECT_EQ(zone.GetUtcOffset(r.local), r.offset);
    EXPECT_EQ(zone.GetUtcOffset(r.local, true), r.offsetDaylight);
    // The conversion uses the standard reading, so the doubled 02:30 becomes 01:30 UTC and not
    // 00:30.
    EXPECT_EQ(zone.ToUniversalTime(r.local), IncSecond(r.local, -r.offset));
  }
  EXPECT_EQ(Iso(zone.ToLocalTime(DT(2024, 7, 15, 10))), "2024-07-15 12:00:00.000");
  EXPECT_EQ(Iso(zone.ToLocalTime(DT(2024, 3, 31, 0, 59, 59, 999))), "2024-03-31 01:59:59.999");
  // One millisecond after the moment in the line above, local time jumps from 01:59:59.999 to
  // 03:00.
  EXPECT_EQ(Iso(zone.ToLocalTime(DT(2024, 3, 31, 1))), "2024-03-31 03:00:00.000");
  EXPECT_EQ(Iso(zone.ToLocalTime(DT(2024, 10, 27, 0, 30))), "2024-10-27 02:30:00.000");
  // Two UTC times an hour apart give the same local time here, so going to local time and back
  // need not return the first one.
  EXPECT_EQ(Iso(zone.ToLocalTime(DT(2024, 10, 27, 1, 30))), "2024-10-27 02:30:00.000");
  // The skipped 02:30 is taken with the winter offset. Going back from 01:30 UTC would give 03:30,
  // so this does not round-trip either.
  EXPECT_EQ(Iso(zone.ToUniversalTime(DT(2024, 3, 31, 2, 30))), "2024-03-31 01:30:00.000");
  // The zone object obtained above is used again after TZ has changed and must answer by the new
  // rules, so it may not hold on to offsets found under the old ones.
  SetZone("UTC0");
  EXPECT_EQ(zone.GetUtcOffset(DT(2024, 7, 15, 12)), 0);
  SetZone("EST5EDT,M3.2.0,M11.1.0");
  // TZ strings count hours west of Greenwich, so the 5 in EST5 means an offset of -5 hours. In
  // July daylight time makes it -4, and noon becomes 16:00 UTC.
  EXPECT_EQ(zone.GetUtcOffset(DT(2024, 1, 15, 12)), -5 * 3600);
  EXPECT_EQ(Iso(zone.ToUniversalTime(DT(2024, 7, 15, 12))), "2024-07-15 16:00:00.000");
}

TEST_F(DateUtilsZone, UnixSeconds) {
  struct Row {
    TDateTime utc;
    Int64 seconds;
  };
  // 1970-01-01 is day 25569, so the null date is -25569 * 86400 = -2209161600 seconds. Times
  // before 1970 are negative, and the first and last years check that the count is not limited to
  // 32 bits.
  const Row rows[] = {
      {EncodeDate(1970, 1, 1), 0},
      {EncodeDate(1970, 1, 2), 86400},
      {DT(1969, 12, 31, 12), -43200},
      {DT(2024, 2, 29, 13, 5, 9), 1709211909},
      {EncodeDate(1899, 12, 30), -2209161600},
      {DT(1, 1, 1), -62135596800},
      {DT(9999, 12, 31, 23, 59, 59), 253402300799},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.seconds);
    EXPECT_EQ(DateTimeToUnix(r.utc), r.seconds);
    EXPECT_EQ(UnixToDateTime(r.seconds), r.utc);
  }
  EXPECT_EQ(DateTimeToUnix(DT(1970, 1, 1, 0, 0, 1, 500)), 1);     // cut toward zero
  // The moment is 1.5 seconds before 1970; cutting toward zero gives -1, where rounding down would
  // give -2.
  EXPECT_EQ(DateTimeToUnix(DT(1969, 12, 31, 23, 59, 58, 500)), -1);
  // Local time in summer is two hours ahead of UTC.
  EXPECT_EQ(DateTimeToUnix(DT(2024, 7, 15, 12), false), DateTimeToUnix(DT(2024, 7, 15, 10)));
  // The false makes the result local time, as it makes the argument local in the line above;
  // without it both functions work in UTC.
  EXPECT_EQ(Iso(UnixToDateTime(DateTimeToUnix(DT(2024, 7, 15, 10)), false)), "2024-07-15 12:00:00.000");
}

}  // namespace
