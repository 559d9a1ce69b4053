/*
 * Pins the rounding, calendar and date-text functions of core by inputs with exact results. Dates
 * are often compared as texts, through Iso or, where the time of day does not matter, through Day,
 * so a failure shows a readable date. Tests of two-digit years hold a FixedNow, which must live
 * through their checks. Some functions exist both as a CFxDate method and as a plain function of
 * core, and the tests show where the two agree and where they differ on null or bad input.
 */
#include "core/CoreFunc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/DateTestSupport.h"
#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Utf.h"

using namespace vcl;
using namespace core;

namespace {

std::string CoreFuncU8(const String& AS) { return StringToUtf8(AS); }

using vcltest::DT;
using vcltest::FixedNow;
using vcltest::Iso;

// The first ten characters are the date, so a wrong time of day passes unseen; checks that care
// about the time use Iso.
std::string Day(TDateTime AV) { return Iso(AV).substr(0, 10); }

// ---------------------------------------------------------------------------------------------
// Numbers

TEST(CFxFloat, ComparisonFormsAgree) {
  // The digit in each name is the number of decimals compared: 1.004 is 1.00 at two places, but
  // stays 1.004 at three.
  EXPECT_TRUE(CFxFloat::Equal2(1.004, 1.0));
  EXPECT_FALSE(CFxFloat::Equal3(1.004, 1.0));
  EXPECT_TRUE(CFxFloat::GreaterThan3(1.004, 1.0));
  EXPECT_TRUE(CFxFloat::LessOrEqual2(1.004, 1.0));
  EXPECT_TRUE(CFxFloat::GreaterOrEqual4(1.00004, 1.0));
  EXPECT_TRUE(CFxFloat::LessThan5(0.99999, 1.0));
  EXPECT_TRUE(CFxFloat::IsZero6(0.0000004));
  // The double nearest to 1.005 lies slightly below it, yet it must round to 1.01 and so come out
  // above 1.00.
  EXPECT_EQ(CFxFloat::Compare2(1.004, 1.005), -1);
  EXPECT_EQ(CFxFloat::Max2(1.001, 1.004), 1.004);
  EXPECT_EQ(CFxFloat::Min3(1.001, 1.004), 1.001);
  EXPECT_TRUE(CFxFloat::Between2(1, 1.5, 2));
  EXPECT_EQ(CFxFloat::DivideDef2(1, 0, 5), 5);
  EXPECT_DOUBLE_EQ(CFxFloat::DivideDef2(1, 3, 5), 0.33);
  EXPECT_DOUBLE_EQ(CFxFloat::RoundArithmetic(2.675, 2), 2.68);
  EXPECT_DOUBLE_EQ(CFxFloat::RoundUp(2.671, 2), 2.68);
  EXPECT_DOUBLE_EQ(CFxFloat::RoundDown(2.679, 2), 2.67);
  EXPECT_EQ(CFxFloat::DecimalPlacesCount(2.5), 1);
  EXPECT_EQ(CoreFuncU8(CFxFloat::FloatToStr(2.5, u".")), "2.5");
  // 2.25 is an exact tie and goes away from zero; printf would round it to the even digit and give
  // 2.2.
  EXPECT_EQ(CoreFuncU8(CFxFloat::Format(u"%.1f", {2.25}, u".")), "2.3");
}

TEST(CFxFloat, DotTexts) {
  EXPECT_EQ(CoreFuncU8(FloatToStrDot(1234.5)), "1234.5");
  EXPECT_EQ(CoreFuncU8(FloatToStrDot(-0.25)), "-0.25");
  // StrToFloatDot answers 0 for text that is no number, so the rows for abc and 0 differ only in
  // what TryStrToFloatDot returns. Blanks around a number are accepted, inside it they are not.
  struct Row {
    const char16_t* text;
    double value;
    bool number;  // TryStrToFloatDot reads it
  } rows[] = {{u"", 0, false},       {u"   ", 0, false},  {u"abc", 0, false},    {u"1.5", 1.5, true},
              {u"1,5", 1.5, true},  // the locale's separator when the dot fails
              {u"-2.25", -2.25, true}, {u"1e3", 1000, true}, {u"1.5.5", 0, false}, {u"1 000", 0, false},
              {u" 7 ", 7, true},     {u"0", 0, true},      {u"12a4", 0, false}};
  for (const Row& r : rows) {
    EXPECT_EQ(StrToFloatDot(r.text), r.value) << CoreFuncU8(r.text);
    vcl::Extended value = -1;
    EXPECT_EQ(TryStrToFloatDot(r.text, value), r.number) << CoreFuncU8(r.text);
    EXPECT_EQ(value, r.number ? r.value : -1) << CoreFuncU8(r.text);
  }
}

TEST(CFxFloat, RoundingBySettings) {
  // Kinds 0 to 3 stand for two to five places. Each of these four inputs has a 5 just behind the
  // last kept place, so it also shows that halves go up.
  EXPECT_DOUBLE_EQ(RoundBySetting(1.005, 0), 1.01);
  EXPECT_DOUBLE_EQ(RoundBySetting(1.0005, 1), 1.001);
  EXPECT_DOUBLE_EQ(RoundBySetting(1.00005, 2), 1.0001);
  EXPECT_DOUBLE_EQ(RoundBySetting(1.000005, 3), 1.00001);
  EXPECT_DOUBLE_EQ(RoundBySetting(1.0005, 7), 1.0005);  // any other kind: five places
  EXPECT_DOUBLE_EQ(RoundBySetting(1.000005, -1), 1.00001);

  for (double x : {1.23456, -7.5, 0.0, 1e10}) {
    EXPECT_EQ(RoundByPacked(x, 0), x);
    EXPECT_EQ(RoundByPacked(x, static_cast<Integer>(0xFE000100u)), x);  // type 0: no rounding
  }
  // The lowest byte is the kind of rounding, the bits above it the step and the highest byte a
  // signed power of ten. 0x00000502 is kind 2, step 5, power 0: 7.3 / 5 = 1.46 goes up to 2,
  // giving 10.
  EXPECT_DOUBLE_EQ(RoundByPacked(7.3, 0x00000502), 10);                     // up to steps of 5
  // 0xFF reads as -1, so the step is 0.5: 7.3 / 0.5 = 14.6 goes to 15, giving 7.5. The cast is
  // needed because the constant exceeds the largest Integer.
  EXPECT_DOUBLE_EQ(RoundByPacked(7.3, static_cast<Integer>(0xFF000501u)), 7.5);  // 5 × 10^-1
  EXPECT_DOUBLE_EQ(RoundByPacked(1234, 0x02000101), 1200);                  // 1 × 10^2
  EXPECT_DOUBLE_EQ(StepFromPacked(5, -1), 0.5);
  EXPECT_DOUBLE_EQ(StepFromPacked(-3, 2), -300);
  EXPECT_DOUBLE_EQ(RoundByStep(7.3, qrl::ctDown, 0.5), 7.0);
}

// ---------------------------------------------------------------------------------------------
// Periods

TEST(CFxDate, QuarterAndHalfYearOfAMonth) {
  // Months outside the year do not raise: 0 and 13 both land in quarter 4, so 13 does not wrap
  // round to quarter 1.
  const Word quarters[] = {4, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4};  // months 0..13
  for (Word m = 0; m <= 13; ++m) EXPECT_EQ(CFxDate::QuarterForMonth(m), quarters[m]) << m;
  EXPECT_EQ(CFxDate::HalfYearForMonth(6), 1);
  EXPECT_EQ(CFxDate::HalfYearForMonth(7), 2);
  EXPECT_EQ(CFxDate::HalfYearForMonth(0), 1);
}

TEST(CFxDate, BoundsOfMonthsQuartersAndHalfYears) {
  EXPECT_EQ(Day(CFxDate::EndOfMonth(2024, 2)), "2024-02-29");
  EXPECT_EQ(Day(CFxDate::EndOfMonth(2023, 2)), "2023-02-28");
  EXPECT_EQ(Day(CFxDate::EndOfMonth(9999, 12)), "9999-12-31");
  EXPECT_EQ(Day(CFxDate::StartOfMonth(DT(2025, 11, 15, 13))), "2025-11-01");
  // The end is midnight at the start of the last day, so a moment later on that day compares as
  // greater.
  EXPECT_EQ(Iso(CFxDate::EndOfMonth(DT(2025, 11, 15, 13))), "2025-11-30 00:00:00.000");
  EXPECT_EQ(Day(CFxDate::StartOfQuarter(DT(2025, 11, 15))), "2025-10-01");
  EXPECT_EQ(Day(CFxDate::EndOfQuarter(DT(2025, 11, 15))), "2025-12-31");
  EXPECT_EQ(Day(CFxDate::EndOfQuarter(DT(2025, 2, 1))), "2025-03-31");
  EXPECT_EQ(Day(CFxDate::StartOfHalfYear(DT(2025, 7, 15))), "2025-07-01");
  EXPECT_EQ(Day(CFxDate::EndOfHalfYear(DT(2025, 6, 30))), "2025-06-30");
  EXPECT_THROW(CFxDate::StartOfMonth(2025, 13), EConvertError);
  EXPECT_THROW(CFxDate::EndOfMonth(2025, 0), EConvertError);
}

TEST(CFxDate, CountOfCalendarMonthsCountsOnlyWholeMonths) {
  // The first month counts only from its first day and the last only up to its last day. From 2
  // January to 31 March leaves February and March, so 2; 1 to 30 January holds no whole month, so
  // 0. Reversed bounds give 0, not a negative count.
  struct Row {
    TDateTime from, to;
    Integer count;
  } rows[] = {
      {DT(2025, 1, 1), DT(2025, 3, 31), 3},
      {DT(2025, 1, 2), DT(2025, 3, 31), 2},
      {DT(2025, 1, 1), DT(2025, 3, 30), 2},
      {DT(2025, 1, 1), DT(2025, 1, 30), 0},
      {DT(2024, 12, 1), DT(2025, 2, 28), 3},
      {DT(2025, 3, 1), DT(2025, 1, 1), 0},
      {DT(9999, 11, 1), DT(9999, 12, 31), 2},
  };
  for (const Row& r : rows) EXPECT_EQ(CFxDate::CountOfCalendarMonths(r.from, r.to), r.count) << Day(r.from) << ".." << Day(r.to);
}

TEST(CFxDate, DateIsInPreviousMonths) {
  EXPECT_TRUE(CFxDate::DateIsInPreviousMonths(DT(2025, 1, 31), DT(2025, 2, 1)));
  EXPECT_TRUE(CFxDate::DateIsInPreviousMonths(DT(2024, 12, 5), DT(2025, 1, 1)));
  EXPECT_FALSE(CFxDate::DateIsInPreviousMonths(DT(2025, 2, 1), DT(2025, 2, 28)));
  EXPECT_FALSE(CFxDate::DateIsInPreviousMonths(DT(2025, 3, 1), DT(2025, 2, 28)));
}

// Each line is from|to as yyyymmdd, so sorting the texts also sorts by date.
struct IntervalsRow {
  std::vector<String> lines;
  TqvIntervalsStates expected;
};

TEST(CFxDate, CheckIntervalsState) {
  const auto C = IntervalsStateBit(tistContinuous), D = IntervalsStateBit(tistDiscontinuous),
             O = IntervalsStateBit(tistOverlapped), R = IntervalsStateBit(tistReverted);
  // Intervals are continuous when the next starts the day after the previous one ends: 1 February
  // after 31 January is, 3 February leaves a gap. A reverted interval yields R alone, even where a
  // gap precedes it. The nested one ends on 15 January, so 1 February counts as a gap although 31
  // January was already covered.
  const IntervalsRow rows[] = {
      {{u"20250101|20250131", u"20250201|20250228"}, C},
      {{u"20250201|20250228", u"20250101|20250131"}, C},  // sorted first
      {{u"20250101|20250131", u"20250203|20250228"}, D},
      {{u"20250101|20250131", u"20250115|20250228"}, O},
      {{u"20250131|20250101"}, R},
      // The running end is the last interval's own end, so a nested one makes the next look apart.
      {{u"20250101|20250131", u"20250110|20250115", u"20250201|20250228"}, O | D},
      {{u"20250101|20250131", u"20250115|20250228", u"20250401|20250430"}, O | D},
      {{u"20250101|20250131", u"20250301|20250201"}, R},
      {{}, 0},
  };
  for (const IntervalsRow& r : rows) {
    // The check sorts the vector it is given, so each row passes a copy.
    std::vector<String> lines = r.lines;
    EXPECT_EQ(CFxDate::CheckIntervalsState(lines), r.expected) << (lines.empty() ? "" : CoreFuncU8(lines[0]));
  }
  std::vector<String> sorted = {u"20250201|20250228", u"20250101|20250131"};
  CFxDate::CheckIntervalsState(sorted);
  EXPECT_EQ(CoreFuncU8(sorted[0]), "20250101|20250131");
  std::vector<String> bad = {u"20251301|20251331"};
  EXPECT_THROW(CFxDate::CheckIntervalsState(bad), EConvertError);
}

// ---------------------------------------------------------------------------------------------
// Values, two-digit years, weeks

TEST(CFxDate, EncodeDateTakesTheNearestYearOfATwoDigitEnding) {
  // The century depends on today, so the clock is fixed. From 2026, 76 is 50 years away both as
  // 1976 and as 2076, and the later wins; 77 is 49 back but 51 ahead, so it becomes 1977. From 100
  // on the year is taken as written.
  FixedNow now(DT(2026, 6, 1));
  struct Row {
    Word year;
    const char* expected;
  } rows[] = {{5, "2005-01-02"}, {50, "2050-01-02"}, {76, "2076-01-02"}, {77, "1977-01-02"},
              {26, "2026-01-02"}, {99, "1999-01-02"}, {0, "2000-01-02"}, {100, "0100-01-02"},
              {1899, "1899-01-02"}};
  for (const Row& r : rows) {
    EXPECT_EQ(Day(CFxDate::EncodeDate(r.year, 1, 2)), r.expected) << r.year;
    EXPECT_EQ(Day(EncodeDateShortYear(r.year, 1, 2)), r.expected) << r.year;
  }
  EXPECT_THROW(CFxDate::EncodeDate(2025, 2, 29), EConvertError);
}

TEST(CFxDate, DecodeAndNullDate) {
  const TDateTime d = DT(2025, 7, 14);
  EXPECT_EQ(CFxDate::GetYear(d), 2025);
  EXPECT_EQ(CFxDate::GetMonth(d), 7);
  EXPECT_EQ(CFxDate::GetDay(d), 14);
  EXPECT_EQ(CFxDate::DecodeDate(d, 3), 0);
  EXPECT_EQ(DecodeDatePart(d, -1), 0);
  EXPECT_EQ(YearOfDate(d), 2025);
  EXPECT_EQ(MonthOfDate(d), 7);
  EXPECT_EQ(DayOfDate(d), 14);
  EXPECT_EQ(CFxDate::DayOfTheWeek(d), 1);  // a Monday
  EXPECT_TRUE(CFxDate::IsNullDate(0));
  EXPECT_TRUE(CFxDate::IsNullDate(OneMillisecond / 2));
  EXPECT_FALSE(CFxDate::IsNullDate(OneMillisecond * 2));
  EXPECT_TRUE(CFxDate::Equal(d, d + OneMillisecond / 2));
  EXPECT_EQ(CFxDate::CompareDateTime(d, d + 1), -1);
}

TEST(CFxDate, WeekNumberAndBeginOfWeek) {
  // Weeks start on Monday. In 2026 the first of January is a Thursday and its week is week 1; in
  // 2027 it is a Friday, and the days before the first Monday get 53.
  struct Row {
    TDateTime date;
    Integer week;
  } rows[] = {
      {DT(2027, 1, 1), 53},   // a Friday: before the first Monday
      {DT(2027, 1, 3), 53},
      {DT(2027, 1, 4), 1},    // Monday
      {DT(2024, 12, 31), 53}, // never folded into the next year
      {DT(2024, 1, 1), 1},    // a Monday
      {DT(2024, 1, 7), 1},
      {DT(2024, 1, 8), 2},
      {DT(2026, 1, 1), 1},    // a Thursday: counted in week 1
      {DT(2026, 1, 5), 2},
      {DT(2025, 12, 29), 53},
  };
  for (const Row& r : rows) EXPECT_EQ(CFxDate::WeekNumber(r.date), r.week) << Day(r.date);

  EXPECT_EQ(Day(CFxDate::BeginOfWeekDate(2024, 1)), "2024-01-01");
  EXPECT_EQ(Day(CFxDate::BeginOfWeekDate(2025, 1)), "2024-12-30");  // 1 January a Wednesday
  // A Thursday is treated differently here than by WeekNumber, which puts 5 January 2026 in week
  // 2, so the two are not inverses of each other in such a year.
  EXPECT_EQ(Day(CFxDate::BeginOfWeekDate(2026, 1)), "2026-01-05");  // a Thursday: the next Monday
  EXPECT_EQ(Day(CFxDate::BeginOfWeekDate(2027, 2)), "2027-01-11");

  // Values no caller means, answered without wrapping or undefined conversions.
  EXPECT_THROW(CFxDate::WeekNumber(std::numeric_limits<double>::quiet_NaN()), vcl::EConvertError);
  EXPECT_THROW(CFxDate::WeekNumber(1e300), vcl::EConvertError);
  EXPECT_DOUBLE_EQ(CFxDate::BeginOfWeekDate(2024, INT32_MIN),
                   CFxDate::BeginOfWeekDate(2024, 1) + 7.0 * (static_cast<double>(INT32_MIN) - 1));
}

// The anonymous Gregorian computation of Easter, as a reference independent of the one tested.
TDateTime ReferenceEaster(Integer AY) {
  // Here a is the year's place in the 19-year lunar cycle, h leads to the full moon and l to the
  // following Sunday. For 2025, a = 11, h = 23, l = 6 and m = 0; h + l + 114 = 143 gives month 143
  // / 31 = 4 and day 143 % 31 + 1 = 20.
  const Integer a = AY % 19, b = AY / 100, c = AY % 100, d = b / 4, e = b % 4, f = (b + 8) / 25;
  const Integer g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
  const Integer l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
  const Integer month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return vcl::EncodeDate(Word(AY), Word(month), Word(day));
}

TEST(CFxDate, EasterDateMatchesTheGregorianEasterFrom1900To2099) {
  for (Integer y = 1900; y <= 2099; ++y) EXPECT_EQ(Day(CFxDate::EasterDate(Word(y))), Day(ReferenceEaster(y))) << y;
  EXPECT_EQ(Day(CFxDate::EasterDate(2024)), "2024-03-31");
  EXPECT_EQ(Day(CFxDate::EasterDate(2025)), "2025-04-20");
  // In 1954 and 1981 the plain Gauss formula comes out a week late, on 25 and 26 April, and needs
  // its exceptions.
  EXPECT_EQ(Day(CFxDate::EasterDate(1954)), "1954-04-18");
  EXPECT_EQ(Day(CFxDate::EasterDate(1981)), "1981-04-19");
}

struct HolidayRow {
  TDateTime date;
  bool czech, slovak;
};

TEST(CFxDate, PublicHolidaysOfTheCzechAndSlovakTables) {
  // Rows cover dates where the tables agree and where they differ: 6 July is Czech only, 1
  // November Slovak only.
  const HolidayRow rows[] = {
      {DT(2025, 1, 1), true, true},    {DT(2025, 1, 6), false, true},
      {DT(2015, 4, 3), false, true},   // Good Friday before 2016
      {DT(2016, 3, 25), true, true},   // Good Friday 2016
      {DT(2025, 4, 18), true, true},   {DT(2025, 4, 21), true, true},  // Easter Monday
      {DT(2025, 4, 20), false, false}, // Easter Sunday itself
      {DT(2025, 5, 1), true, true},    {DT(2025, 5, 8), true, true},
      {DT(2025, 7, 5), true, true},    {DT(2025, 7, 6), true, false},
      {DT(2025, 8, 29), false, true},  {DT(2025, 9, 1), false, true},
      {DT(2025, 9, 15), false, true},  {DT(2025, 9, 28), true, false},
      {DT(2025, 10, 28), true, false}, {DT(2025, 11, 1), false, true},
      {DT(2025, 11, 17), true, true},  {DT(2025, 12, 24), true, true},
      {DT(2025, 12, 25), true, true},  {DT(2025, 12, 26), true, true},
      {DT(2025, 12, 27), false, false}, {DT(2025, 3, 3), false, false},
      {DT(2025, 12, 25, 12), false, false},  // a time of day is never a holiday
  };
  for (const HolidayRow& r : rows) {
    EXPECT_EQ(CFxDate::DateIsHoliday(r.date, qrl::CFxLocalization::lkCzech), r.czech) << Iso(r.date);
    EXPECT_EQ(CFxDate::DateIsHoliday(r.date, qrl::CFxLocalization::lkSwitzer), r.czech) << Iso(r.date);
    EXPECT_EQ(CFxDate::DateIsHoliday(r.date, qrl::CFxLocalization::lkSlovak), r.slovak) << Iso(r.date);
    EXPECT_EQ(CFxDate::DateIsHoliday(r.date), r.slovak) << Iso(r.date);  // the build's table
  }
  EXPECT_THROW(CFxDate::DateIsHoliday(DT(2025, 1, 1), static_cast<qrl::CFxLocalization::TKind>(7)),
               EAssertionFailed);
}

TEST(CFxDate, AddHoursToTheWholeMinute) {
  const TDateTime d = DT(2025, 3, 1);
  EXPECT_EQ(Iso(CFxDate::AddHours(d, 25.5)), "2025-03-02 01:30:00.000");
  // Minutes are cut, not rounded: 0.999 hours are 59.94 minutes and give 59. Yet 2.3 hours must
  // give 18 minutes past two, although 2.3 is stored slightly too small and a bare cut of the
  // fraction could give 17.
  EXPECT_EQ(Iso(CFxDate::AddHours(d, 0.999)), "2025-03-01 00:59:00.000");
  EXPECT_EQ(Iso(CFxDate::AddHours(d, 2.3)), "2025-03-01 02:18:00.000");
  EXPECT_EQ(Iso(CFxDate::AddHours(d, 0)), "2025-03-01 00:00:00.000");
  // Far beyond 65 536 days the day count does not wrap.
  EXPECT_EQ(CFxDate::AddHours(0, 24.0 * 70000), 70000);
  EXPECT_THROW(CFxDate::AddHours(d, -1), EConvertError);
  // Before the null date the hours still move forward in time.
  const TDateTime early = vcl::EncodeDate(1899, 12, 28);
  // Before day 0 the time fraction of a TDateTime counts away from zero: 28 December 1899 06:00 is
  // -2.25. Plain addition of 6.5 / 24 to -2 would give about -1.73, which reads as 29 December
  // 17:30.
  EXPECT_EQ(Iso(CFxDate::AddHours(early, 6.5)), "1899-12-28 06:30:00.000");
  EXPECT_EQ(Iso(CFxDate::AddHours(early, 30)), "1899-12-29 06:00:00.000");
  EXPECT_EQ(Iso(CFxDate::AddHours(early, 54)), "1899-12-30 06:00:00.000");
  EXPECT_EQ(Iso(CFxDate::AddHours(vcl::EncodeDateTime(1899, 12, 28, 12, 0, 0, 0), 6)), "1899-12-28 18:00:00.000");
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST(CFxDate, WordFormsOfCounts) {
  // CZ has one form for 1, another for 2 to 4 and a third for the rest, including 0 and 22. EN
  // returns the same Czech words, but 5 already takes the second form. Codes are case-sensitive,
  // and cz gives an empty text.
  struct Row {
    Word n;
    const char16_t* code;
    const char *day, *month, *year;
  } rows[] = {
      {1, u"CZ", "den", "měsíc", "rok"},   {2, u"CZ", "dny", "měsíce", "roky"},
      {3, u"CZ", "dny", "měsíce", "roky"}, {4, u"CZ", "dny", "měsíce", "roky"},
      {5, u"CZ", "dnů", "měsíců", "let"},  {0, u"CZ", "dnů", "měsíců", "let"},
      {22, u"CZ", "dnů", "měsíců", "let"}, {1, u"EN", "den", "měsíc", "rok"},
      {5, u"EN", "dny", "měsíce", "roky"}, {1, u"cz", "", "", ""},
      {1, u"SK", "", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(CoreFuncU8(r.code) + " " + std::to_string(r.n));
    EXPECT_EQ(CoreFuncU8(CFxDate::DayDescription(r.n, r.code)), r.day);
    EXPECT_EQ(CoreFuncU8(CFxDate::MonthDescription(r.n, r.code)), r.month);
    EXPECT_EQ(CoreFuncU8(CFxDate::YearDescription(r.n, r.code)), r.year);
  }
}

TEST(CFxDate, DateTexts) {
  const TDateTime d = DT(2025, 3, 7, 9, 5);
  EXPECT_EQ(CoreFuncU8(CFxDate::ShortDateStr(d)), "07.03.2025");
  EXPECT_EQ(CoreFuncU8(CFxDate::ShortDateStr(0)), "");
  EXPECT_EQ(CoreFuncU8(CFxDate::LongDateStr(d)), "7. březen 2025");
  EXPECT_EQ(CoreFuncU8(CFxDate::LongDateStr(0)), "");
  EXPECT_EQ(CoreFuncU8(CFxDate::ShortDateTimeFormat()), "dd/MM/yyyy h:mm");  // the platform's form
  EXPECT_EQ(CoreFuncU8(CFxDate::ShortDateTimeStr(d)), "07.03.2025 9:05");
  EXPECT_EQ(CoreFuncU8(CFxDate::DateToStr(d)), "07.03.2025");
  // The third argument replaces the / of the format; of a longer text only the first character
  // counts, as /x shows.
  EXPECT_EQ(CoreFuncU8(CFxDate::DateToStr(d, u"yyyy/mm/dd", u"-")), "2025-03-07");
  EXPECT_EQ(CoreFuncU8(CFxDate::DateToStr(d, u"d/m/yyyy", u"/x")), "7/3/2025");
  EXPECT_EQ(CoreFuncU8(CFxDate::DateToYYYYMMDD(d)), "20250307");
  // The method writes the null date as a day, 30 December 1899, while the plain function below
  // returns an empty text.
  EXPECT_EQ(CoreFuncU8(CFxDate::DateToYYYYMMDD(0)), "18991230");
  EXPECT_EQ(CoreFuncU8(DateToYYYYMMDD(d)), "20250307");
  EXPECT_EQ(CoreFuncU8(DateToYYYYMMDD(0)), "");
}

TEST(CFxDate, YYYYMMDDToDateRaisesButTheGlobalFormNeverDoes) {
  EXPECT_EQ(Day(CFxDate::YYYYMMDDToDate(u"20250307")), "2025-03-07");
  EXPECT_THROW(CFxDate::YYYYMMDDToDate(u"20251332"), EConvertError);
  EXPECT_THROW(CFxDate::YYYYMMDDToDate(u"2025"), EConvertError);
  EXPECT_THROW(CFxDate::YYYYMMDDToDate(u"2025ab07"), EConvertError);
  const char16_t* nulls[] = {u"2025013", u"202501311", u"20251332", u"2025ab07", u""};
  for (const char16_t* t : nulls) {
    EXPECT_EQ(YYYYMMDDToDate(t), 0) << CoreFuncU8(t);
    vcl::TDateTime date = -1;
    EXPECT_FALSE(TryYYYYMMDDToDate(t, date)) << CoreFuncU8(t);
    EXPECT_EQ(date, -1) << CoreFuncU8(t);
  }
  vcl::TDateTime date = -1;
  // YYYYMMDDToDate returns 0 for this day and for bad text alike; only the Try form tells them
  // apart.
  ASSERT_TRUE(TryYYYYMMDDToDate(u"18991230", date));  // the day that is also the null date
  EXPECT_EQ(date, 0);
  EXPECT_EQ(Day(YYYYMMDDToDate(u"20250131")), "2025-01-31");
  EXPECT_EQ(Day(YYYYMMDDToDate(u"00500131")), "0050-01-31");  // years as written
}

TEST(CFxDate, DateToDayAndHours) {
  // The words DAYS and TIME are replaced in either case, and each unit text follows after a blank
  // unless it is empty. 2.25 is two days and a quarter of 24 hours, so 06:00. NULL in the format
  // turns a zero value into an empty text; a format without these words is an ordinary date
  // format.
  struct Row {
    const char16_t* format;
    TDateTime date;
    const char16_t *dayText, *hourText;
    const char* expected;
  } rows[] = {
      {u"DAYS TIME", 2.25, u"dny", u"hod.", "2 dny 06:00 hod."},
      {u"days time", 2.25, u"dny", u"hod.", "2 dny 06:00 hod."},
      {u"DAYS", 3.5, u"dny", u"hod.", "3 dny"},
      {u"TIME", 3.5, u"", u"hod.", "12:00 hod."},
      {u"TIME", 3.5, u"", u"", "12:00"},
      {u"NULL DAYS", 0, u"dny", u"", ""},
      {u"DAYS", 0, u"dny", u"", "0 dny"},
      {u"dd.mm.yyyy", DT(2025, 3, 7), u"", u"", "07.03.2025"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CoreFuncU8(CFxDate::DateToDayAndHours(r.format, r.date, r.dayText, r.hourText)), r.expected)
        << CoreFuncU8(r.format);
  // A day count no integer holds is refused as the class library's Trunc refuses it.
  EXPECT_EQ(CoreFuncU8(CFxDate::DateToDayAndHours(u"DAYS", 1e15, u"", u"")), "1000000000000000");
  // None of these has a whole part that 64 bits could hold, whereas 1e15 above exceeds only 32
  // bits and is written out.
  for (const double none : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(CFxDate::DateToDayAndHours(u"DAYS TIME", none, u"dny", u"hod."), vcl::EInvalidOp) << none;
}

// ---------------------------------------------------------------------------------------------
// Parsing

TEST(CFxDate, ParsingByTheShortDateFormat) {
  FixedNow now(DT(2026, 3, 15, 10));
  TDateTime d = -1;
  EXPECT_TRUE(CFxDate::TryStrToDate(u"05.11.2023", d));
  EXPECT_EQ(Day(d), "2023-11-05");
  EXPECT_TRUE(CFxDate::TryStrToDate(u"5.11.23", d));
  EXPECT_EQ(Day(d), "2023-11-05");
  EXPECT_TRUE(CFxDate::TryStrToDate(u"", d));
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(CFxDate::TryStrToDate(u"31.11.2023", d));
  EXPECT_TRUE(CFxDate::TryStrToDateTime(u"05.11.2023", d));
  EXPECT_EQ(Day(d), "2023-11-05");
  // A date with a time of day keeps the time; a time that is no time refuses the text.
  struct DateTimeRow {
    const char16_t* text;
    // -1 can mark a refusal because no row expects midnight of 29 December 1899, whose value it
    // is. The row at 6:00 that day is -1.25, since the time adds to the size of a negative date.
    TDateTime expected;  // -1: refused
  } dateTimes[] = {
      {u"05.11.2023 10:20", DT(2023, 11, 5, 10, 20)},
      {u"5.1.2023 1:00", DT(2023, 1, 5, 1, 0)},
      {u"31.12.9999 23:59:59", DT(9999, 12, 31, 23, 59, 59)},
      {u"5.11.23  7:05", DT(2023, 11, 5, 7, 5)},
      {u"29.12.1899 6:00", -1.25},  // before the null date the time still runs forward
      {u"05.11.2023 25:00", -1},
      {u"05.11.2023 10:61", -1},
      {u"31.11.2023 10:00", -1},
  };
  for (const DateTimeRow& r : dateTimes) {
    d = -1;
    EXPECT_EQ(CFxDate::TryStrToDateTime(r.text, d), r.expected != -1) << CoreFuncU8(r.text);
    if (r.expected != -1) EXPECT_EQ(d, r.expected) << CoreFuncU8(r.text);
  }
  EXPECT_EQ(CFxDate::StrToDateTime(u"1.2.2024 13:30"), DT(2024, 2, 1, 13, 30));
  EXPECT_EQ(Day(CFxDate::StrToDate(u"1.2.2024")), "2024-02-01");
  try {
    CFxDate::StrToDateTime(u"nic");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(CoreFuncU8(e.Message()), "'nic' is not a valid date");
  }
  EXPECT_THROW(CFxDate::StrToDate(u"32.1.2024"), EConvertError);
  EXPECT_EQ(Day(CFxDate::StrToDateEx(u"2024-02-01", u"yyyy/mm/dd", u"-")), "2024-02-01");
  // With - as the separator, dots are refused rather than taken as equivalent.
  EXPECT_THROW(CFxDate::StrToDateEx(u"2024.02.01", u"yyyy/mm/dd", u"-"), EConvertError);
}

}  // namespace
