// Date and time routines of the class-library substitute: TDateTime arithmetic, the format letter
// language, reading dates and times from text, the clock and local time against UTC.
//
// A TDateTime is a double: days since 1899-12-30 in the integer part, the time of day in the
// fraction. For a negative value the fraction is still the time of day, whatever the sign:
// -1.25 is 1899-12-29 06:00 and -0.5 is 1899-12-30 12:00. Every routine here that takes a value
// apart rounds it to the nearest millisecond first (halves to even), so 23:59:59.9996 reads as the
// next midnight; arithmetic on milliseconds is exact integer arithmetic.
//
// The current time comes from an injectable clock (SetNowProvider), so tests can fix "now"; the
// two-digit-year window and the "missing year" of date texts read it too.
//
//   vcl::TDateTime d = vcl::EncodeDate(2024, 2, 29) + vcl::EncodeTime(13, 5, 0, 0);
//   vcl::FormatDateTime(u"d. mmmm yyyy h:nn", d);   // "29. únor 2024 13:05" with the Czech table
//   vcl::StrToDate(u"1.2.24");                      // 2024-02-01 with the Czech table
#pragma once

#include <functional>

#include "base/FormatSettings.h"
#include "base/Types.h"

namespace vcl {

// ---------------------------------------------------------------------------------------------
// Constants

constexpr Word HoursPerDay = 24;
constexpr Word MinsPerHour = 60;
constexpr Word SecsPerMin = 60;
constexpr Word MSecsPerSec = 1000;
constexpr Word DaysPerWeek = 7;
constexpr Integer MinsPerDay = HoursPerDay * MinsPerHour;
constexpr Integer SecsPerDay = MinsPerDay * SecsPerMin;
constexpr Integer SecsPerHour = SecsPerMin * MinsPerHour;
constexpr Integer MSecsPerDay = SecsPerDay * MSecsPerSec;

/// Days from 0001-01-01 (exclusive) to 1899-12-30: the TDateTime of a time stamp's day 0.
constexpr Integer DateDelta = 693594;
/// 1970-01-01 as a TDateTime.
constexpr Integer UnixDateDelta = 25569;

constexpr double OneHour = 1.0 / HoursPerDay;
constexpr double OneMinute = 1.0 / MinsPerDay;
constexpr double OneSecond = 1.0 / SecsPerDay;
constexpr double OneMillisecond = 1.0 / MSecsPerDay;

/// 0001-01-01 00:00 and 9999-12-31 23:59:59.999.
constexpr double MinDateTime = -693593.0;
constexpr double MaxDateTime = 2958465.0 + 86399999.0 / MSecsPerDay;

constexpr double ApproxDaysPerMonth = 30.4375;
constexpr double ApproxDaysPerYear = 365.25;

/// Days of each month, [0] for common years and [1] for leap years.
extern const Word MonthDays[2][12];

// ---------------------------------------------------------------------------------------------
// Calendar

/// True for a Gregorian leap year (divisible by 4, centuries only when divisible by 400).
bool IsLeapYear(Word Year);
/// Days in month AMonth (1..12) of AYear; 0 for a month outside 1..12.
Word DaysInAMonth(Word AYear, Word AMonth);
/// Days in the month of AValue; 0 when AValue lies outside the years 1..9999.
Word DaysInMonth(TDateTime AValue);
/// 366 for a leap year, else 365.
Word DaysInAYear(Word AYear);

/// True when year 1..9999, month 1..12 and day 1..length of the month.
bool IsValidDate(Word AYear, Word AMonth, Word ADay);
/// True when hour < 24, minute < 60, second < 60 and millisecond < 1000.
bool IsValidTime(Word AHour, Word AMinute, Word ASecond, Word AMilliSecond);
/// IsValidDate and IsValidTime together.
bool IsValidDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                     Word AMilliSecond);

// ---------------------------------------------------------------------------------------------
// Encoding and decoding

/// The date as a whole TDateTime; False (Date untouched) when IsValidDate fails.
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
/// The date as a whole TDateTime. Raises EConvertError "Invalid argument to date encode" for an
/// invalid date.
TDateTime EncodeDate(Word Year, Word Month, Word Day);
/// The time of day as a fraction of a day; False (Time untouched) when IsValidTime fails.
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);
/// The time of day as a fraction of a day. Raises EConvertError "Invalid argument to time encode"
/// for an invalid time.
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
/// Date and time together; False (AValue untouched) for an invalid field.
bool TryEncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                       Word AMilliSecond, TDateTime& AValue);
/// Date and time together. Raises EConvertError "'%s' is not a valid date and time", the fields
/// shown as "y/m/d h:n:s.z" with the process-wide settings' separators.
TDateTime EncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                         Word AMilliSecond);

/// Year, month and day of DateTime (rounded to the millisecond). A value outside 0001-01-01 ..
/// 9999-12-31 gives 0, 0, 0; NaN reads as the null date.
void DecodeDate(TDateTime DateTime, Word& Year, Word& Month, Word& Day);
/// DecodeDate plus the day of the week (1 = Sunday); False, all zero, outside the years 1..9999.
bool DecodeDateFully(TDateTime DateTime, Word& Year, Word& Month, Word& Day, Word& DOW);
/// Hour, minute, second and millisecond of DateTime, rounded to the nearest millisecond (halves to
/// even). The fraction is read as the time of day also for negative values.
void DecodeTime(TDateTime DateTime, Word& Hour, Word& Min, Word& Sec, Word& MSec);
/// DecodeDate and DecodeTime together.
void DecodeDateTime(TDateTime AValue, Word& AYear, Word& AMonth, Word& ADay, Word& AHour,
                    Word& AMinute, Word& ASecond, Word& AMilliSecond);

// ---------------------------------------------------------------------------------------------
// Parts of a date

Word YearOf(TDateTime AValue);
Word MonthOf(TDateTime AValue);
Word DayOf(TDateTime AValue);
Word HourOf(TDateTime AValue);
Word MinuteOf(TDateTime AValue);
Word SecondOf(TDateTime AValue);
Word MilliSecondOf(TDateTime AValue);
/// Week of the year by ISO 8601 (weeks start on Monday, week 1 holds the first Thursday); a day
/// of an early-January week that began in December belongs to the last week of the old year.
Word WeekOf(TDateTime AValue);
/// WeekOf, with the year the week belongs to in AYear (may differ from YearOf near the new year).
Word WeekOfTheYear(TDateTime AValue, Word& AYear);
Word WeekOfTheYear(TDateTime AValue);
/// 1 = Sunday .. 7 = Saturday.
Word DayOfWeek(TDateTime DateTime);
/// 1 = Monday .. 7 = Sunday.
Word DayOfTheWeek(TDateTime AValue);
/// 1 for 1 January .. 365 or 366.
Word DayOfTheYear(TDateTime AValue);

/// The day of AValue at 00:00 (the integer part).
TDateTime DateOf(TDateTime AValue);
/// The time of day of AValue as a non-negative fraction (also for negative values).
TDateTime TimeOf(TDateTime AValue);
/// Same as DateOf.
TDateTime StartOfTheDay(TDateTime AValue);
/// The day of AValue at 23:59:59.999.
TDateTime EndOfTheDay(TDateTime AValue);
/// The first day of AValue's month at 00:00 / the last day at 23:59:59.999. Both raise
/// EConvertError "Invalid argument to date encode" for a value outside the years 1..9999, as do
/// the year forms below.
TDateTime StartOfTheMonth(TDateTime AValue);
TDateTime EndOfTheMonth(TDateTime AValue);
/// 1 January of AValue's year at 00:00 / 31 December at 23:59:59.999.
TDateTime StartOfTheYear(TDateTime AValue);
TDateTime EndOfTheYear(TDateTime AValue);

// ---------------------------------------------------------------------------------------------
// Arithmetic. Results keep AValue's time of day unless the step itself is smaller than a day.

/// AValue moved by NumberOfMonths months; the day is cut to the last day of a shorter month
/// (31 January + 1 month = 28 or 29 February). Raises EConvertError "Invalid argument to date
/// encode" when the result leaves the years 1..9999.
TDateTime IncMonth(TDateTime DateTime, Integer NumberOfMonths = 1);
/// IncMonth by 12 × ANumberOfYears (29 February + 1 year = 28 February).
TDateTime IncYear(TDateTime AValue, Integer ANumberOfYears = 1);
TDateTime IncWeek(TDateTime AValue, Integer ANumberOfWeeks = 1);
/// AValue moved by whole days; the time of day stays, also across the null date.
TDateTime IncDay(TDateTime AValue, Integer ANumberOfDays = 1);
/// Moves by exact milliseconds on the time line (AValue first rounded to the millisecond).
TDateTime IncHour(TDateTime AValue, Int64 ANumberOfHours = 1);
TDateTime IncMinute(TDateTime AValue, Int64 ANumberOfMinutes = 1);
TDateTime IncSecond(TDateTime AValue, Int64 ANumberOfSeconds = 1);
TDateTime IncMilliSecond(TDateTime AValue, Int64 ANumberOfMilliSeconds = 1);
/// The value as a moment on a continuous line of days, the day plus the time of day: before the null
/// date a value counts the day back and the time forward (-1.25 is 29.12.1899 6:00, -0.75 on the line).
double DateTimeToTimeLine(TDateTime AValue);
/// The value of a moment on that line (-0.75 gives -1.25).
TDateTime TimeLineToDateTime(double ALine);

// ---------------------------------------------------------------------------------------------
// Comparison. Values are compared as moments on the time line, so a negative value's time of day
// counts forwards from its day like any other.

/// True when A and B lie less than one millisecond apart.
bool SameDateTime(TDateTime A, TDateTime B);
/// True when A and B fall on the same day.
bool SameDate(TDateTime A, TDateTime B);
/// True when the times of day of A and B lie less than one millisecond apart.
bool SameTime(TDateTime A, TDateTime B);
/// 0 when A and B lie less than one millisecond apart, else -1 (A earlier) or 1.
Integer CompareDateTime(TDateTime A, TDateTime B);
/// 0 on the same day, else -1 (A's day earlier) or 1.
Integer CompareDate(TDateTime A, TDateTime B);
/// Compares the times of day only, with SameTime's tolerance.
Integer CompareTime(TDateTime A, TDateTime B);

/// Whole units between two moments, never negative (the order of the arguments does not matter).
/// The distance is counted in exact milliseconds; years and months are the day span divided by
/// ApproxDaysPerYear and ApproxDaysPerMonth, truncated.
Integer YearsBetween(TDateTime ANow, TDateTime AThen);
Integer MonthsBetween(TDateTime ANow, TDateTime AThen);
Integer WeeksBetween(TDateTime ANow, TDateTime AThen);
Integer DaysBetween(TDateTime ANow, TDateTime AThen);
Int64 HoursBetween(TDateTime ANow, TDateTime AThen);
Int64 MinutesBetween(TDateTime ANow, TDateTime AThen);
Int64 SecondsBetween(TDateTime ANow, TDateTime AThen);
Int64 MilliSecondsBetween(TDateTime ANow, TDateTime AThen);
/// The same distances with their fraction.
double YearSpan(TDateTime ANow, TDateTime AThen);
double MonthSpan(TDateTime ANow, TDateTime AThen);
double WeekSpan(TDateTime ANow, TDateTime AThen);
double DaySpan(TDateTime ANow, TDateTime AThen);
double HourSpan(TDateTime ANow, TDateTime AThen);
double MinuteSpan(TDateTime ANow, TDateTime AThen);
double SecondSpan(TDateTime ANow, TDateTime AThen);
double MilliSecondSpan(TDateTime ANow, TDateTime AThen);

// ---------------------------------------------------------------------------------------------
// The clock

/// Replaces the clock that Now reads; an empty function restores the system clock (local time).
/// Safe to call from any thread; meant for tests and start-up.
void SetNowProvider(std::function<TDateTime()> AProvider);
/// The current local date and time, from the installed clock.
TDateTime Now();
/// Today at 00:00.
TDateTime Date();
/// The current time of day.
TDateTime Time();
/// Same as Date.
TDateTime Today();
/// The year of Now.
Word CurrentYear();
/// A year typed with one or two digits (0..99) placed in the 100 years that start
/// AFormatSettings.TwoDigitYearCenturyWindow years before the current year (a window of 0: the
/// current century): with the window 50 in 2026, 21 gives 2021 and 80 gives 1980. Other values
/// come back unchanged.
Integer ExpandTwoDigitYear(Integer AYear, const TFormatSettings& AFormatSettings);

// ---------------------------------------------------------------------------------------------
// Formatting
//
// The letters of a format, case-insensitive (a run counts only repeats of the same character):
//   c        short date, then a space and the long time unless the time is exactly 00:00:00.000
//   d dd     day without / with a leading zero;  ddd dddd  short / long day name
//   ddddd    the short date format;  dddddd  the long date format
//   e ee eee the year of the era: two digits without / with a leading zero, then four digits
//   g gg     the era name (empty: the settings know only the common era, which has no name here)
//   m mm     month without / with a leading zero; mmm mmmm short / long month name;
//            right after an h or hh (other letters between end that) m and mm mean minutes
//   y yy     two-digit year;  yyy yyyy  four-digit year
//   h hh     hour, 12-hour when an am/pm, a/p or ampm follows before the next h
//   n nn     minute;  s ss  second;  z  millisecond;  zzz  millisecond with three digits
//   t tt     the short / long time format
//   am/pm a/p  the marker as written in the format;  ampm  TimeAMString / TimePMString
//   /  :     the date and time separators of the settings
//   '...' "..." literal text; any other character stands for itself
// Formats nest (c, ddddd, dddddd, t, tt) two levels deep; deeper references print nothing.

/// DateTime written by AFormat; an empty format means "c". NaN and the infinities, which stand for
/// no moment, give the empty text (so do DateToStr, TimeToStr and DateTimeToStr).
String FormatDateTime(StringView AFormat, TDateTime DateTime, const TFormatSettings& AFormatSettings);
String FormatDateTime(StringView AFormat, TDateTime DateTime);
/// The short date format.
String DateToStr(TDateTime DateTime, const TFormatSettings& AFormatSettings);
String DateToStr(TDateTime DateTime);
/// The long time format.
String TimeToStr(TDateTime DateTime, const TFormatSettings& AFormatSettings);
String TimeToStr(TDateTime DateTime);
/// The format "c": the short date, and the long time unless the time is 00:00:00.000.
String DateTimeToStr(TDateTime DateTime, const TFormatSettings& AFormatSettings);
String DateTimeToStr(TDateTime DateTime);

// ---------------------------------------------------------------------------------------------
// Reading
//
// A date is two or three numbers divided by the settings' DateSeparator (blanks around them are
// allowed), read in the order of ShortDateFormat's first d, m or y/e (month first when none).
// Two numbers take the current year. One separator may close the date ("1.2.2024."), but a
// separator after the second number promises a third ("1.2." is refused). A year written with one or two digits lies within the 100
// years that start TwoDigitYearCenturyWindow years before the current year (a window of 0: the
// current century). A short date format starting with "g" lets text before the first digit pass.
// A time is hour[:min[:sec[<DecimalSeparator>msec]]] with TimeSeparator, and the AM/PM strings of
// the settings or "AM"/"PM" (any case) before or after it. The whole text must be read; blanks at
// the end are allowed.

/// Parses S as a date; False (Value untouched) for text that is no valid date.
bool TryStrToDate(StringView S, TDateTime& Value, const TFormatSettings& AFormatSettings);
bool TryStrToDate(StringView S, TDateTime& Value);
/// Raises EConvertError "'%s' is not a valid date".
TDateTime StrToDate(StringView S, const TFormatSettings& AFormatSettings);
TDateTime StrToDate(StringView S);
/// Default for text that is no valid date.
TDateTime StrToDateDef(StringView S, TDateTime Default, const TFormatSettings& AFormatSettings);
TDateTime StrToDateDef(StringView S, TDateTime Default);

/// Parses S as a time of day; False (Value untouched) for text that is no valid time.
bool TryStrToTime(StringView S, TDateTime& Value, const TFormatSettings& AFormatSettings);
bool TryStrToTime(StringView S, TDateTime& Value);
/// Raises EConvertError "'%s' is not a valid time".
TDateTime StrToTime(StringView S, const TFormatSettings& AFormatSettings);
TDateTime StrToTime(StringView S);
TDateTime StrToTimeDef(StringView S, TDateTime Default, const TFormatSettings& AFormatSettings);
TDateTime StrToTimeDef(StringView S, TDateTime Default);

/// Parses a date, a date followed by a time, or a time alone (on day 0); False (Value untouched)
/// otherwise.
bool TryStrToDateTime(StringView S, TDateTime& Value, const TFormatSettings& AFormatSettings);
bool TryStrToDateTime(StringView S, TDateTime& Value);
/// Raises EConvertError "'%s' is not a valid date and time".
TDateTime StrToDateTime(StringView S, const TFormatSettings& AFormatSettings);
TDateTime StrToDateTime(StringView S);
TDateTime StrToDateTimeDef(StringView S, TDateTime Default, const TFormatSettings& AFormatSettings);
TDateTime StrToDateTimeDef(StringView S, TDateTime Default);

// ---------------------------------------------------------------------------------------------
// Local time and UTC
//
// The local zone is the C library's (the TZ variable and its time zone database). A program that
// changes TZ while running must call tzset() before the change is seen.

/// The local time zone.
class TTimeZone {
 public:
  /// The process's local zone.
  static const TTimeZone& Local();

  /// Local time minus UTC, in seconds, in force at the local moment ALocalTime. A local time that
  /// occurs twice (the hour after clocks go back) gives the standard-time offset, or the daylight
  /// one with ForceDaylight. A local time that never occurs (the hour skipped when clocks go
  /// forward) gives the offset in force before the change; it never raises.
  Int64 GetUtcOffset(TDateTime ALocalTime, bool ForceDaylight = false) const;
  /// ALocalTime as UTC: ALocalTime minus GetUtcOffset.
  TDateTime ToUniversalTime(TDateTime ALocalTime, bool ForceDaylight = false) const;
  /// AUtcTime as local time: AUtcTime plus the offset in force at that instant.
  TDateTime ToLocalTime(TDateTime AUtcTime) const;
};

/// Seconds since 1970-01-01 00:00 UTC, truncated toward zero. AValue is UTC unless AInputIsUTC is
/// false, when it is local time converted by TTimeZone::Local().ToUniversalTime first.
Int64 DateTimeToUnix(TDateTime AValue, bool AInputIsUTC = true);
/// The moment AValue seconds after 1970-01-01 00:00 UTC, as UTC, or as local time when AReturnUTC
/// is false.
TDateTime UnixToDateTime(Int64 AValue, bool AReturnUTC = true);

}  // namespace vcl
