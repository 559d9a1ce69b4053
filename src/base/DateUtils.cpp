// Date and time routines: calendar arithmetic, the format letter language, date and time texts,
// the injectable clock and local time against UTC.
#include "base/DateUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "base/Exceptions.h"
#include "base/IcuLibrary.h"
#include "os/system/SysTime.h"

namespace vcl {

// The first index is 1 for a leap year, the second is the month minus 1; DaysInAMonth checks the
// month before it looks here.
const Word MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

namespace {

constexpr Int64 kMsPerDay = MSecsPerDay;
// Milliseconds from 1899-12-30 to 1970-01-01, the distance between this unit's linear time and
// Unix time.
constexpr Int64 kUnixEpochMs = Int64(UnixDateDelta) * kMsPerDay;
// Days of 0001-01-01 and 9999-12-31 relative to 1899-12-30.
constexpr Int64 kMinDay = -693593;
constexpr Int64 kMaxDay = 2958465;
// Values are clamped to this many days before being rounded to milliseconds, so the product fits
// an Int64 comfortably; such values decode as no date anyway.
constexpr double kDayLimit = 1e11;

// A date and a time of day as one value: before the null date the whole part counts days back and
// the fraction is still the time of that day, so the time is taken away (-1.25 is 29.12.1899 6:00).
TDateTime ComposeDateTime(TDateTime ADate, TDateTime ATime) { return ADate < 0 ? ADate - ATime : ADate + ATime; }

// Division rounded toward minus infinity, where C++ rounds toward zero: -1 by 7 gives -1, not 0.
// Days and years before their starting point then fall into the right period with a remainder that
// is not negative for a positive AB.
Int64 FloorDiv(Int64 AA, Int64 AB) {
  Int64 q = AA / AB;
  if ((AA % AB != 0) && ((AA < 0) != (AB < 0))) --q;
  return q;
}

// A value taken apart: the day (toward zero, as the integer part) and the time of day in
// milliseconds, which is the fraction whatever the sign of the value.
struct TDayStamp {
  // For -1.25 Day is -1 and Time is 21600000 (6:00). Day 0 covers both signs: -0.25 and 0.25 give
  // the same stamp.
  Int64 Day;
  Int64 Time;
};

// Rounds to whole milliseconds before splitting, so from the null date on a time a hair before
// midnight carries into the next day instead of showing 24:00 or a lost millisecond. NaN reads as
// the null date, and the clamp keeps infinities and huge values within what llrint can return.
TDayStamp ToDayStamp(TDateTime AValue) {
  if (std::isnan(AValue)) AValue = 0;
  AValue = std::clamp(AValue, -kDayLimit, kDayLimit);
  // llrint rounds to nearest with halves to even under the default rounding mode.
  const Int64 ms = std::llrint(AValue * static_cast<double>(kMsPerDay));
  // Both parts come from the same rounded count. The sign is dropped from the time because the
  // fraction counts forward within the day even in negative values.
  return {ms / kMsPerDay, (ms < 0 ? -ms : ms) % kMsPerDay};
}

// The inverse of ToDayStamp: day -1 with 21600000 ms gives -86400000 - 21600000, which is -1.25.
// ATime must lie within one day.
TDateTime FromDayStamp(Int64 ADay, Int64 ATime) {
  Int64 t = ADay * kMsPerDay;
  t = t >= 0 ? t + ATime : t - ATime;
  return static_cast<double>(t) / static_cast<double>(kMsPerDay);
}

// Milliseconds on the time line: monotone in the moment the value stands for.
Int64 ToLinear(TDateTime AValue) {
  // -1.25 becomes -86400000 + 21600000 = -64800000, later than -1.0 at -86400000, although it is
  // the smaller double. Differences and steps are therefore taken on this scale.
  const TDayStamp s = ToDayStamp(AValue);
  return s.Day * kMsPerDay + s.Time;
}

TDateTime FromLinear(Int64 ALinear) {
  // The floor keeps the time of day between 0 and a day less one millisecond: -64800000 gives day
  // -1 and 21600000 ms, hence -1.25 again.
  const Int64 day = FloorDiv(ALinear, kMsPerDay);
  return FromDayStamp(day, ALinear - day * kMsPerDay);
}

// Days since 1899-12-30 of a Gregorian date (proleptic, any year).
Int64 DaysFromCivil(Int64 AY, Int64 AM, Int64 AD) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last, where it shifts no other month.
  AY -= AM <= 2;
  // The Gregorian calendar repeats every 400 years, or 146097 days; the rest of the sum works
  // inside one such era.
  const Int64 era = FloorDiv(AY, 400);
  const Int64 yoe = AY - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: April is month
  // 1 and gives 155 / 5 = 31.
  const Int64 doy = (153 * (AM + (AM > 2 ? -3 : 9)) + 2) / 5 + AD - 1;
  const Int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01; UnixDateDelta then moves the
  // origin to 1899-12-30.
  return era * 146097 + doe - 719468 + UnixDateDelta;
}

// Undoes DaysFromCivil with the same March-based years and 400-year eras. It does no range check;
// DecodeDay does that before narrowing the results to Word.
void CivilFromDays(Int64 ADays, Int64& AY, Int64& AM, Int64& AD) {
  const Int64 z = ADays - UnixDateDelta + 719468;
  const Int64 era = FloorDiv(z, 146097);
  const Int64 doe = z - era * 146097;
  // The corrections take out the leap days so that a division by 365 gives the year. On the era's
  // last day, 146096, it is (146096 - 100 + 4 - 1) / 365 = 399; without them it would come out as
  // 400.
  const Int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Finds the March-based month from the day of the year: day 31 gives 157 / 153 = 1, April, and
  // the next line makes it the 1st.
  const Int64 mp = (5 * doy + 2) / 153;
  AD = doy - (153 * mp + 2) / 5 + 1;
  // Back to January-based months: 0 to 9 are March to December, 10 and 11 are January and February
  // of the following calendar year, which is why AY gains one below.
  AM = mp < 10 ? mp + 3 : mp - 9;
  AY = yoe + era * 400 + (AM <= 2);
}

// Outside the years 1 to 9999 all three parts are set to 0 and the result is false. Many callers
// ignore the result and go by the zero year or month instead, so the zeros must stay.
bool DecodeDay(Int64 ADay, Word& AYear, Word& AMonth, Word& ADayOfMonth) {
  if (ADay < kMinDay || ADay > kMaxDay) {
    AYear = AMonth = ADayOfMonth = 0;
    return false;
  }
  Int64 y, m, d;
  CivilFromDays(ADay, y, m, d);
  AYear = static_cast<Word>(y);
  AMonth = static_cast<Word>(m);
  ADayOfMonth = static_cast<Word>(d);
  return true;
}

// Expects a time of day as ToDayStamp gives it, from 0 to 86399999, so the hour needs no remainder
// and cannot pass 23.
void DecodeMs(Int64 ATime, Word& AHour, Word& AMinute, Word& ASecond, Word& AMs) {
  AHour = static_cast<Word>(ATime / 3600000);
  AMinute = static_cast<Word>(ATime / 60000 % 60);
  ASecond = static_cast<Word>(ATime / 1000 % 60);
  AMs = static_cast<Word>(ATime % 1000);
}

// 1 = Sunday .. 7 = Saturday; 0001-01-01 (time-stamp day 1) was a Monday.
Word DayOfWeekOfDay(Int64 ADay) {
  // Adding DateDelta makes 0001-01-01 day 1, and 1 % 7 + 1 is 2, Monday. The second remainder is
  // for days before the calendar, which DayOfWeek passes on unchecked and which would make t % 7
  // negative.
  const Int64 t = ADay + DateDelta;
  return static_cast<Word>(((t % 7) + 7) % 7 + 1);
}

[[noreturn]] void RaiseConvert(String AMessage) { throw EConvertError(std::move(AMessage)); }

String Quoted(StringView AS, const char16_t* ATail) {
  String m = u"'";
  m.append(AS);
  m += u"'";
  m += ATail;
  return m;
}

}  // namespace

double DateTimeToTimeLine(TDateTime AValue) {
  const double whole = std::trunc(AValue);
  return whole + std::fabs(AValue - whole);
}

// Reverses DateTimeToTimeLine: -0.75 has floor -1 and fraction 0.25 and gives -1.25. Values
// between -1 and 0 don't keep their sign on the round trip: -0.25 comes back as 0.25, which is the
// same moment.
TDateTime TimeLineToDateTime(double ALine) {
  const double day = std::floor(ALine);
  const double fraction = ALine - day;
  return day >= 0 ? day + fraction : day - fraction;
}

// ---------------------------------------------------------------------------------------------
// Calendar

bool IsLeapYear(Word Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

Word DaysInAMonth(Word AYear, Word AMonth) {
  // The result 0 keeps the table index in range and also makes IsValidDate and DaysInMonth work
  // for a month that doesn't exist.
  if (AMonth < 1 || AMonth > 12) return 0;
  return MonthDays[IsLeapYear(AYear) ? 1 : 0][AMonth - 1];
}

Word DaysInMonth(TDateTime AValue) {
  Word y, m, d;
  // A value outside the calendar decodes to month 0, so the result is 0 rather than an error.
  DecodeDate(AValue, y, m, d);
  return DaysInAMonth(y, m);
}

Word DaysInAYear(Word AYear) { return IsLeapYear(AYear) ? 366 : 365; }

bool IsValidDate(Word AYear, Word AMonth, Word ADay) {
  return AYear >= 1 && AYear <= 9999 && AMonth >= 1 && AMonth <= 12 && ADay >= 1 &&
         ADay <= DaysInAMonth(AYear, AMonth);
}

bool IsValidTime(Word AHour, Word AMinute, Word ASecond, Word AMilliSecond) {
  // The limits themselves are excluded, so 24:00 and a leap second's :60 are refused.
  return AHour < HoursPerDay && AMinute < MinsPerHour && ASecond < SecsPerMin &&
         AMilliSecond < MSecsPerSec;
}

bool IsValidDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                     Word AMilliSecond) {
  return IsValidDate(AYear, AMonth, ADay) && IsValidTime(AHour, AMinute, ASecond, AMilliSecond);
}

// ---------------------------------------------------------------------------------------------
// Encoding and decoding

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  // Date is left untouched on failure, as with the other Try functions here.
  if (!IsValidDate(Year, Month, Day)) return false;
  Date = static_cast<double>(DaysFromCivil(Year, Month, Day));
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime result;
  if (!TryEncodeDate(Year, Month, Day, result)) RaiseConvert(u"Invalid argument to date encode");
  return result;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (!IsValidTime(Hour, Min, Sec, MSec)) return false;
  // The sum is at most 86399999, so a time from here stays below one whole day.
  const Int64 ms = Int64(Hour) * 3600000 + Int64(Min) * 60000 + Int64(Sec) * 1000 + MSec;
  Time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime result;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, result)) RaiseConvert(u"Invalid argument to time encode");
  return result;
}

bool TryEncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                       Word AMilliSecond, TDateTime& AValue) {
  TDateTime date, time;
  // Both parts are encoded into locals first; AValue changes when both are valid and not
  // otherwise.
  if (!TryEncodeDate(AYear, AMonth, ADay, date) ||
      !TryEncodeTime(AHour, AMinute, ASecond, AMilliSecond, time))
    return false;
  AValue = ComposeDateTime(date, time);
  return true;
}

TDateTime EncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMinute, Word ASecond,
                         Word AMilliSecond) {
  TDateTime result;
  if (!TryEncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond, result)) {
    // The message shows the arguments as they came, unpadded and in year, month, day order, since
    // they cannot be formatted as a date: with the separators '.', ':' and ',' it reads '2023.2.30
    // 0:0:0,0'.
    const TFormatSettings& fs = FormatSettings();
    auto num = [](Word AW) {
      const std::string s = std::to_string(AW);
      return String(s.begin(), s.end());
    };
    const String text = num(AYear) + fs.DateSeparator + num(AMonth) + fs.DateSeparator + num(ADay) +
                        u' ' + num(AHour) + fs.TimeSeparator + num(AMinute) + fs.TimeSeparator +
                        num(ASecond) + fs.DecimalSeparator + num(AMilliSecond);
    RaiseConvert(Quoted(text, u" is not a valid date and time"));
  }
  return result;
}

void DecodeDate(TDateTime DateTime, Word& Year, Word& Month, Word& Day) {
  // The result of DecodeDay is dropped: a value outside the calendar shows as year, month and day
  // 0.
  DecodeDay(ToDayStamp(DateTime).Day, Year, Month, Day);
}

bool DecodeDateFully(TDateTime DateTime, Word& Year, Word& Month, Word& Day, Word& DOW) {
  const Int64 day = ToDayStamp(DateTime).Day;
  const bool ok = DecodeDay(day, Year, Month, Day);
  // The weekday formula works for any day, so it is held back here to give 0 when there is no
  // date.
  DOW = ok ? DayOfWeekOfDay(day) : 0;
  return ok;
}

void DecodeTime(TDateTime DateTime, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  DecodeMs(ToDayStamp(DateTime).Time, Hour, Min, Sec, MSec);
}

void DecodeDateTime(TDateTime AValue, Word& AYear, Word& AMonth, Word& ADay, Word& AHour,
                    Word& AMinute, Word& ASecond, Word& AMilliSecond) {
  // Date and time come from one stamp, so a value that rounds up to midnight gets the new day
  // together with 0:00.
  const TDayStamp s = ToDayStamp(AValue);
  DecodeDay(s.Day, AYear, AMonth, ADay);
  DecodeMs(s.Time, AHour, AMinute, ASecond, AMilliSecond);
}

// ---------------------------------------------------------------------------------------------
// Parts of a date

Word YearOf(TDateTime AValue) {
  // Year 0 stands for a value outside the calendar; EndOfTheYear tests for it and StartOfTheYear
  // lets EncodeDate refuse it.
  Word y, m, d;
  DecodeDate(AValue, y, m, d);
  return y;
}

Word MonthOf(TDateTime AValue) {
  Word y, m, d;
  DecodeDate(AValue, y, m, d);
  return m;
}

Word DayOf(TDateTime AValue) {
  Word y, m, d;
  DecodeDate(AValue, y, m, d);
  return d;
}

// This and the three functions below read the time already rounded to milliseconds, so they agree
// with DecodeTime.
Word HourOf(TDateTime AValue) { return static_cast<Word>(ToDayStamp(AValue).Time / 3600000); }
Word MinuteOf(TDateTime AValue) { return static_cast<Word>(ToDayStamp(AValue).Time / 60000 % 60); }
Word SecondOf(TDateTime AValue) { return static_cast<Word>(ToDayStamp(AValue).Time / 1000 % 60); }
Word MilliSecondOf(TDateTime AValue) { return static_cast<Word>(ToDayStamp(AValue).Time % 1000); }

// Numbers weeks as ISO 8601 does: they start on Monday, and the first and last days of January and
// December may belong to a neighbouring year, which AYear tells. Friday 2021-01-01 is in week 53
// of 2020. Both results are 0 outside the calendar.
Word WeekOfTheYear(TDateTime AValue, Word& AYear) {
  const Int64 day = ToDayStamp(AValue).Day;
  if (day < kMinDay || day > kMaxDay) {
    AYear = 0;
    return 0;
  }
  // The week belongs to the year of its Thursday.
  const Int64 monday1 = (DayOfWeekOfDay(day) + 5) % 7 + 1;  // 1 = Monday
  // Thursday of the same Monday-based week: for a Friday, number 5, that is the day before.
  const Int64 thursday = day - monday1 + 4;
  Int64 y, m, d;
  CivilFromDays(thursday, y, m, d);
  AYear = static_cast<Word>(y);
  // Counts whole weeks from 1 January of the Thursday's year: 2020-12-31 is 365 days in, and 365 /
  // 7 + 1 is 53.
  return static_cast<Word>((thursday - DaysFromCivil(y, 1, 1)) / 7 + 1);
}

Word WeekOfTheYear(TDateTime AValue) {
  Word year;
  return WeekOfTheYear(AValue, year);
}

Word WeekOf(TDateTime AValue) { return WeekOfTheYear(AValue); }

// No range check: a day outside the calendar still gets a weekday here, while DecodeDateFully
// reports 0 for it.
Word DayOfWeek(TDateTime DateTime) { return DayOfWeekOfDay(ToDayStamp(DateTime).Day); }

// Turns the Sunday-first number into a Monday-first one: Sunday 1 becomes 6 % 7 + 1 = 7 and Monday
// 2 becomes 1.
Word DayOfTheWeek(TDateTime AValue) { return (DayOfWeek(AValue) + 5) % 7 + 1; }

Word DayOfTheYear(TDateTime AValue) {
  const Int64 day = ToDayStamp(AValue).Day;
  Word y, m, d;
  if (!DecodeDay(day, y, m, d)) return 0;
  // 1 January is day 1, hence the added one; outside the calendar the result is 0.
  return static_cast<Word>(day - DaysFromCivil(y, 1, 1) + 1);
}

// Adding 0.0 turns the negative zero that trunc gives for values between -1 and 0 into a plain
// zero.
TDateTime DateOf(TDateTime AValue) { return std::trunc(AValue) + 0.0; }

// The raw fraction, not rounded to milliseconds; its sign is dropped so that -1.25 gives 0.25,
// 6:00.
TDateTime TimeOf(TDateTime AValue) { return std::fabs(AValue - std::trunc(AValue)); }

TDateTime StartOfTheDay(TDateTime AValue) { return DateOf(AValue); }

// The last moment of a day is 23:59:59.999, the finest step the stamps know.
TDateTime EndOfTheDay(TDateTime AValue) { return FromDayStamp(ToDayStamp(AValue).Day, kMsPerDay - 1); }

TDateTime StartOfTheMonth(TDateTime AValue) {
  Word y, m, d;
  DecodeDate(AValue, y, m, d);
  // A value outside the calendar arrives as year 0, and EncodeDate raises EConvertError for it.
  return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime AValue) {
  Word y, m, d;
  DecodeDate(AValue, y, m, d);
  // DaysFromCivil and FromDayStamp accept any numbers, so a value without a date has to be stopped
  // here or it would turn into a made-up one.
  if (y == 0) RaiseConvert(u"Invalid argument to date encode");
  return FromDayStamp(DaysFromCivil(y, m, DaysInAMonth(y, m)), kMsPerDay - 1);
}

TDateTime StartOfTheYear(TDateTime AValue) { return EncodeDate(YearOf(AValue), 1, 1); }

TDateTime EndOfTheYear(TDateTime AValue) {
  const Word y = YearOf(AValue);
  // The same guard as in EndOfTheMonth, since no checked encoding follows.
  if (y == 0) RaiseConvert(u"Invalid argument to date encode");
  return FromDayStamp(DaysFromCivil(y, 12, 31), kMsPerDay - 1);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

TDateTime IncMonth(TDateTime DateTime, Integer NumberOfMonths) {
  const TDayStamp s = ToDayStamp(DateTime);
  Word y, m, d;
  if (!DecodeDay(s.Day, y, m, d)) RaiseConvert(u"Invalid argument to date encode");
  // Months counted from year 0: exact for any step, no wrap-around of the year.
  const Int64 months = Int64(y) * 12 + (m - 1) + NumberOfMonths;
  // 31.1.2024 plus 1 makes 2024 * 12 + 0 + 1 = 24289 months, so year 2024 and a remainder of 1,
  // February. The floor keeps the remainder from 0 to 11 even when the sum is negative.
  const Int64 newYear = FloorDiv(months, 12);
  const Int64 newMonth = months - newYear * 12 + 1;
  // This must come before the casts to Word, where a year out of range could wrap into a valid
  // one.
  if (newYear < 1 || newYear > 9999) RaiseConvert(u"Invalid argument to date encode");
  const Word days = DaysInAMonth(static_cast<Word>(newYear), static_cast<Word>(newMonth));
  // The shorter of the old day and the month's length. Without it EncodeDate would refuse 31
  // February and its like.
  const TDateTime date = EncodeDate(static_cast<Word>(newYear), static_cast<Word>(newMonth), std::min(d, days));
  // The time of day goes with the new day, before the null date too.
  return ComposeDateTime(date, static_cast<double>(s.Time) / static_cast<double>(kMsPerDay));
}

TDateTime IncYear(TDateTime AValue, Integer ANumberOfYears) {
  // The product is taken in 64 bits. 200000 months is over 16000 years, so a clamped step still
  // leaves the calendar from any start and IncMonth raises as it should; 29 February plus one year
  // gives 28 February.
  return IncMonth(AValue, static_cast<Integer>(std::clamp<Int64>(Int64(ANumberOfYears) * 12,
                                                                 -200000, 200000)));
}

TDateTime IncWeek(TDateTime AValue, Integer ANumberOfWeeks) {
  // The factor 7.0 makes the product a double, so a large week count cannot overflow Integer.
  return TimeLineToDateTime(DateTimeToTimeLine(AValue) + 7.0 * ANumberOfWeeks);
}

TDateTime IncDay(TDateTime AValue, Integer ANumberOfDays) {
  // The step is taken on the time line so that the time of day survives the null date: -1.25 plus
  // 2 goes -0.75, 1.25 and stays 6:00, where plain addition would give 0.75, 18:00.
  return TimeLineToDateTime(DateTimeToTimeLine(AValue) + ANumberOfDays);
}

TDateTime IncMilliSecond(TDateTime AValue, Int64 ANumberOfMilliSeconds) {
  // Steps beyond the calendar's range are cut so the arithmetic cannot overflow.
  const Int64 limit = Int64(4e15);
  // ToLinear stays below about 8.64E18 in size, so adding 4E15 still fits an Int64.
  const Int64 step = std::clamp(ANumberOfMilliSeconds, -limit, limit);
  return FromLinear(ToLinear(AValue) + step);
}

TDateTime IncSecond(TDateTime AValue, Int64 ANumberOfSeconds) {
  const Int64 limit = Int64(4e12);
  // Clamping before multiplying is what prevents the overflow. Here and in the two functions below
  // the limit times its factor is at most 4E15, so IncMilliSecond does not cut the step again.
  return IncMilliSecond(AValue, std::clamp(ANumberOfSeconds, -limit, limit) * 1000);
}

TDateTime IncMinute(TDateTime AValue, Int64 ANumberOfMinutes) {
  const Int64 limit = Int64(4e10);
  return IncMilliSecond(AValue, std::clamp(ANumberOfMinutes, -limit, limit) * 60000);
}

TDateTime IncHour(TDateTime AValue, Int64 ANumberOfHours) {
  const Int64 limit = Int64(1e9);
  return IncMilliSecond(AValue, std::clamp(ANumberOfHours, -limit, limit) * 3600000);
}

// ---------------------------------------------------------------------------------------------
// Comparison

bool SameDateTime(TDateTime A, TDateTime B) { return CompareDateTime(A, B) == 0; }

// Compares the unrounded day parts, so from the null date on, a value just under midnight counts
// as the old day here even where DecodeDate rounds it to the new one.
bool SameDate(TDateTime A, TDateTime B) { return std::trunc(A) == std::trunc(B); }

bool SameTime(TDateTime A, TDateTime B) { return CompareTime(A, B) == 0; }

// Values less than a millisecond apart count as equal, which absorbs the rounding of doubles. This
// equality isn't transitive: 0, 0.6 and 1.2 ms are equal pairwise in sequence, but the first and
// last are not, so it is no strict order for sorting.
Integer CompareDateTime(TDateTime A, TDateTime B) {
  const double a = DateTimeToTimeLine(A), b = DateTimeToTimeLine(B);
  if (std::fabs(a - b) < OneMillisecond) return 0;
  return a < b ? -1 : 1;
}

Integer CompareDate(TDateTime A, TDateTime B) {
  const double a = std::trunc(A), b = std::trunc(B);
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

Integer CompareTime(TDateTime A, TDateTime B) {
  // Days are left out entirely: 23:59 on one day is later than 0:01 on the next.
  const double a = TimeOf(A), b = TimeOf(B);
  if (std::fabs(a - b) < OneMillisecond) return 0;
  return a < b ? -1 : 1;
}

// The distance in either order of the arguments, after rounding both to milliseconds. Working on
// linear time keeps it right across the null date.
Int64 MilliSecondsBetween(TDateTime ANow, TDateTime AThen) {
  const Int64 d = ToLinear(ANow) - ToLinear(AThen);
  return d < 0 ? -d : d;
}

// Whole units with the rest cut off: 1999 ms is 1 second.
Int64 SecondsBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 1000; }
Int64 MinutesBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 60000; }
Int64 HoursBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 3600000; }

Integer DaysBetween(TDateTime ANow, TDateTime AThen) {
  // Counts full 24-hour spans, not midnights passed: from 23:00 to 1:00 the next day is 0 days.
  return static_cast<Integer>(MilliSecondsBetween(ANow, AThen) / kMsPerDay);
}

Integer WeeksBetween(TDateTime ANow, TDateTime AThen) { return DaysBetween(ANow, AThen) / 7; }

Integer MonthsBetween(TDateTime ANow, TDateTime AThen) {
  // Goes by a fixed month length, not by the calendar, so the result can differ from counting with
  // IncMonth; YearsBetween does the same with a fixed year length.
  return static_cast<Integer>(std::trunc(MonthSpan(ANow, AThen)));
}

Integer YearsBetween(TDateTime ANow, TDateTime AThen) {
  return static_cast<Integer>(std::trunc(YearSpan(ANow, AThen)));
}

// The base of the span functions below, which divide it without cutting the fraction. Like
// MilliSecondsBetween it isn't negative, whichever moment comes first.
double MilliSecondSpan(TDateTime ANow, TDateTime AThen) {
  return static_cast<double>(MilliSecondsBetween(ANow, AThen));
}
double SecondSpan(TDateTime ANow, TDateTime AThen) { return MilliSecondSpan(ANow, AThen) / 1000.0; }
double MinuteSpan(TDateTime ANow, TDateTime AThen) { return MilliSecondSpan(ANow, AThen) / 60000.0; }
double HourSpan(TDateTime ANow, TDateTime AThen) { return MilliSecondSpan(ANow, AThen) / 3600000.0; }
double DaySpan(TDateTime ANow, TDateTime AThen) {
  return MilliSecondSpan(ANow, AThen) / static_cast<double>(kMsPerDay);
}
double WeekSpan(TDateTime ANow, TDateTime AThen) { return DaySpan(ANow, AThen) / 7.0; }
double MonthSpan(TDateTime ANow, TDateTime AThen) { return DaySpan(ANow, AThen) / ApproxDaysPerMonth; }
double YearSpan(TDateTime ANow, TDateTime AThen) { return DaySpan(ANow, AThen) / ApproxDaysPerYear; }

// ---------------------------------------------------------------------------------------------
// The clock

namespace {

// Created on first use, so Now and SetNowProvider also work when called from the constructors of
// other static objects.
std::mutex& NowMutex() {
  static std::mutex m;
  return m;
}

// An empty function here means the system clock. Access it with NowMutex held.
std::function<TDateTime()>& NowProvider() {
  static std::function<TDateTime()> provider;
  return provider;
}

TDateTime SystemNow() {
  const os::sys::UnixTime now = os::sys::RealTimeNow();
  os::sys::LocalTime local;
  // A time that cannot be converted to local time gives 0, the null date.
  if (!os::sys::ToLocalTime(now.Seconds, local)) return 0;
  const Word sec = static_cast<Word>(std::min(local.Second, 59));  // a leap second reads as :59
  // A plain sum is enough for dates from 1899-12-30 on; earlier ones would need ComposeDateTime.
  return EncodeDate(static_cast<Word>(local.Year), static_cast<Word>(local.Month), static_cast<Word>(local.Day)) +
         EncodeTime(static_cast<Word>(local.Hour), static_cast<Word>(local.Minute), sec,
                    static_cast<Word>(now.Nanoseconds / 1000000));
}

}  // namespace

// Replaces the clock behind Now, and so behind Date, Time, CurrentYear and the year expansion. An
// empty function brings the system clock back.
void SetNowProvider(std::function<TDateTime()> AProvider) {
  std::lock_guard<std::mutex> lock(NowMutex());
  NowProvider() = std::move(AProvider);
}

TDateTime Now() {
  std::function<TDateTime()> provider;
  {
    std::lock_guard<std::mutex> lock(NowMutex());
    // The provider is copied under the lock and called after it is released. A provider may thus
    // call SetNowProvider itself without a deadlock, and one replaced meanwhile on another thread
    // stays alive until its call ends.
    provider = NowProvider();
  }
  return provider ? provider() : SystemNow();
}

// Date and Time read the clock separately, so code that needs a matching pair should split one
// result of Now.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }
TDateTime Today() { return Date(); }
Word CurrentYear() { return YearOf(Now()); }

// Puts a year from 0 to 99 into the hundred years that start window years before the current one.
// With window 50 in 2024 the base is 1974: 80 becomes 1980, while 24 first becomes 1924, lies
// before the base and moves to 2024. Other years pass unchanged.
Integer ExpandTwoDigitYear(Integer AYear, const TFormatSettings& AFormatSettings) {
  if (AYear < 0 || AYear > 99) return AYear;
  const Integer window = AFormatSettings.TwoDigitYearCenturyWindow;
  const Integer base = CurrentYear() - window;
  Integer year = AYear + base / 100 * 100;
  // With a window of 0 there is no shift, and the year stays in the current century.
  if (window > 0 && year < base) year += 100;
  return year;
}

// ---------------------------------------------------------------------------------------------
// Formatting

namespace {

// Tells whether AAscii stands at APos, ignoring the case of a to z; a text that ends too early is
// no match.
bool StartsWithNoCase(StringView AText, std::size_t APos, const char* AAscii) {
  for (std::size_t i = 0; AAscii[i] != 0; ++i) {
    if (APos + i >= AText.size()) return false;
    Char c = AText[APos + i];
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
    Char a = static_cast<Char>(AAscii[i]);
    if (a >= u'a' && a <= u'z') a = static_cast<Char>(a - 32);
    if (c != a) return false;
  }
  return true;
}

// Takes the value apart once, in the constructor, and then lets Append turn format letters into
// text in FOut. The settings are held by reference and must outlive the writer.
class DateTimeWriter {
 public:
  DateTimeWriter(TDateTime AValue, const TFormatSettings& AFs) : FSettings(AFs) {
    const TDayStamp s = ToDayStamp(AValue);
    DecodeDay(s.Day, FYear, FMonth, FDay);
    DecodeMs(s.Time, FHour, FMin, FSec, FMSec);
    // 0 marks a value without a date; the day names are then left out, since their index is
    // FDayOfWeek - 1.
    FDayOfWeek = (s.Day >= kMinDay && s.Day <= kMaxDay) ? DayOfWeekOfDay(s.Day) : 0;
  }

  String Take() { return std::move(FOut); }

  // Reads the format from left to right: a run of one letter is a token and its length picks the
  // layout. Tokens that stand for a format of the settings call Append again. The caller's format
  // runs at level 0 and those formats at level 1; one level further nothing is written.
  void Append(StringView AFormat) {
    if (FLevel >= 2) return;  // a format that refers to itself prints nothing further down
    ++FLevel;
    Char lastToken = u' ';
    // Local to this call, so a 12-hour marker in the outer format has no effect on a nested one.
    bool use12Hour = false;
    std::size_t i = 0;
    while (i < AFormat.size()) {
      const Char starter = AFormat[i++];
      Char token = starter;
      if (token >= u'a' && token <= u'z') token = static_cast<Char>(token - 32);
      if (token >= u'A' && token <= u'Z') {
        // M right after an hour means minutes: in "d.m.yyyy h:m" the first m is the month and the
        // second the minute. Separators and quoted text are no letters and leave lastToken alone,
        // so they don't break the link.
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      // Consumes the rest of the run and returns its full length; i already stands behind the
      // first character. The match is by exact case, so "Dd" is two tokens.
      auto runLength = [&]() {
        std::size_t count = 1;
        while (i < AFormat.size() && AFormat[i] == starter) {
          ++i;
          ++count;
        }
        return count;
      };
      switch (token) {
        case u'Y': {
          // One or two letters give two digits, three or more give four: 2005 is 05 or 2005.
          const std::size_t count = runLength();
          if (count <= 2)
            Number(FYear % 100, 2);
          else
            Number(FYear, 4);
          break;
        }
        case u'G':
          runLength();  // the common era has no name in these settings
          break;
        case u'E': {
          // Differs from Y in the single letter, which drops the leading zero: 2005 is 5, 05 or
          // 2005.
          const std::size_t count = runLength();
          if (count == 1)
            Number(FYear % 100, 1);
          else if (count == 2)
            Number(FYear % 100, 2);
          else
            Number(FYear, 4);
          break;
        }
        case u'M': {
          // Up to two letters give the number, three the short name, more the long name. Without a
          // date the number is 0 and the name is left out, which also keeps the index in range.
          const std::size_t count = runLength();
          if (count <= 2)
            Number(FMonth, static_cast<int>(count));
          else if (FMonth >= 1 && FMonth <= 12)
            FOut += count == 3 ? FSettings.ShortMonthNames[FMonth - 1] : FSettings.LongMonthNames[FMonth - 1];
          break;
        }
        case u'D': {
          // One or two letters are the day number, three and four the weekday's name, five the
          // short date format and more the long one.
          const std::size_t count = runLength();
          if (count <= 2)
            Number(FDay, static_cast<int>(count));
          else if (count <= 4) {
            if (FDayOfWeek >= 1)
              FOut += count == 3 ? FSettings.ShortDayNames[FDayOfWeek - 1]
                                 : FSettings.LongDayNames[FDayOfWeek - 1];
          } else if (count == 5)
            Append(FSettings.ShortDateFormat);
          else
            Append(FSettings.LongDateFormat);
          break;
        }
        case u'H': {
          const std::size_t count = runLength();
          // A 12-hour marker decides only when it comes before the next hour.
          bool quoted = false;
          // Looks ahead for a marker because the hour is written before it: "h:nn am/pm" must
          // already know at h. The search skips quoted text and ends at the next hour letter or at
          // the first unquoted A, marker or not. A marker met earlier in this format stays in
          // force.
          for (std::size_t p = i; p < AFormat.size(); ++p) {
            const Char c = AFormat[p];
            if (c == u'\'' || c == u'"') {
              quoted = !quoted;
            } else if (!quoted && (c == u'A' || c == u'a')) {
              if (StartsWithNoCase(AFormat, p, "AM/PM") || StartsWithNoCase(AFormat, p, "A/P") ||
                  StartsWithNoCase(AFormat, p, "AMPM"))
                use12Hour = true;
              break;
            } else if (!quoted && (c == u'H' || c == u'h')) {
              break;
            }
          }
          Word h = FHour;
          if (use12Hour) {
            // Midnight and noon both read as 12: hour 0 becomes 12, 12 stays and 13 becomes 1.
            if (h == 0)
              h = 12;
            else if (h > 12)
              h = static_cast<Word>(h - 12);
          }
          // Longer runs count as two digits; N and S below follow the same rule.
          Number(h, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case u'N': {
          const std::size_t count = runLength();
          Number(FMin, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case u'S': {
          const std::size_t count = runLength();
          Number(FSec, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case u'T': {
          const std::size_t count = runLength();
          Append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat);
          break;
        }
        case u'Z': {
          const std::size_t count = runLength();
          // One or two letters write the number unpadded, three or more pad it to three digits: 7
          // ms is 7 or 007.
          Number(FMSec, count < 3 ? 1 : 3);
          break;
        }
        case u'A': {
          // i has already moved past the A, so the marker starts one back.
          const std::size_t p = i - 1;
          if (StartsWithNoCase(AFormat, p, "AM/PM")) {
            // The letters are copied from the format itself, which keeps their case: "am/pm"
            // writes am or pm, and "AM/PM" writes AM or PM.
            FOut += AFormat.substr(FHour >= 12 ? p + 3 : p, 2);
            i = p + 5;
            use12Hour = true;
          } else if (StartsWithNoCase(AFormat, p, "A/P")) {
            FOut += AFormat.substr(FHour >= 12 ? p + 2 : p, 1);
            i = p + 3;
            use12Hour = true;
          } else if (StartsWithNoCase(AFormat, p, "AMPM")) {
            // This spelling takes its texts from the settings, unlike the two above.
            FOut += FHour < 12 ? FSettings.TimeAMString : FSettings.TimePMString;
            i = p + 4;
            use12Hour = true;
          } else {
            // An A that starts no marker is ordinary text.
            FOut += starter;
          }
          break;
        }
        case u'C': {
          runLength();
          Append(FSettings.ShortDateFormat);
          // The time is left out at exact midnight, judged after rounding to milliseconds.
          if (FHour != 0 || FMin != 0 || FSec != 0 || FMSec != 0) {
            FOut += u' ';
            Append(FSettings.LongTimeFormat);
          }
          break;
        }
        case u'/':
          // A zero separator means none and must not end up in the text as a character.
          if (FSettings.DateSeparator != 0) FOut += FSettings.DateSeparator;
          break;
        case u':':
          if (FSettings.TimeSeparator != 0) FOut += FSettings.TimeSeparator;
          break;
        case u'\'':
        case u'"': {
          const std::size_t start = i;
          while (i < AFormat.size() && AFormat[i] != starter) ++i;
          // Copied as it stands up to the same kind of quote, or to the end of the format when
          // none follows. The other kind may appear inside; a doubled quote merely closes one text
          // and opens the next.
          FOut += AFormat.substr(start, i - start);
          if (i < AFormat.size()) ++i;
          break;
        }
        default:
          // Writes the character in its original case, not the upper-cased token.
          FOut += starter;
      }
    }
    --FLevel;
  }

 private:
  // Pads with zeros on the left to ADigits; a longer number is written in full.
  void Number(unsigned AValue, int ADigits) {
    const std::string s = std::to_string(AValue);
    for (int k = static_cast<int>(s.size()); k < ADigits; ++k) FOut += u'0';
    FOut.append(s.begin(), s.end());
  }

  const TFormatSettings& FSettings;
  Word FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0, FMSec = 0, FDayOfWeek = 0;
  int FLevel = 0;
  String FOut;
};

}  // namespace

String FormatDateTime(StringView AFormat, TDateTime DateTime, const TFormatSettings& AFormatSettings) {
  // NaN or an infinity is no moment at all: no text rather than a date made up from it.
  if (!std::isfinite(DateTime)) return String();
  DateTimeWriter writer(DateTime, AFormatSettings);
  // An empty format counts as "C": the short date, then the long time unless it is midnight.
  writer.Append(AFormat.empty() ? StringView(u"C") : AFormat);
  return writer.Take();
}

String FormatDateTime(StringView AFormat, TDateTime DateTime) {
  return FormatDateTime(AFormat, DateTime, FormatSettings());
}

String DateToStr(TDateTime DateTime, const TFormatSettings& AFormatSettings) {
  return FormatDateTime(AFormatSettings.ShortDateFormat, DateTime, AFormatSettings);
}
String DateToStr(TDateTime DateTime) { return DateToStr(DateTime, FormatSettings()); }

String TimeToStr(TDateTime DateTime, const TFormatSettings& AFormatSettings) {
  return FormatDateTime(AFormatSettings.LongTimeFormat, DateTime, AFormatSettings);
}
String TimeToStr(TDateTime DateTime) { return TimeToStr(DateTime, FormatSettings()); }

String DateTimeToStr(TDateTime DateTime, const TFormatSettings& AFormatSettings) {
  return FormatDateTime(StringView(), DateTime, AFormatSettings);
}
String DateTimeToStr(TDateTime DateTime) { return DateTimeToStr(DateTime, FormatSettings()); }

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The first of the letters E, Y, M and D in the format decides, so "dd.mm.yyyy" is DMY. A format
// with none of them reads as MDY.
DateOrder GetDateOrder(StringView AFormat) {
  for (const Char c : AFormat) {
    // Clearing this bit turns a to z into capitals, so both cases reach the same label.
    switch (c & 0xFFDF) {
      case u'E':
      case u'Y':
        return DateOrder::YMD;
      case u'M':
        return DateOrder::MDY;
      case u'D':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

// Equal texts under Unicode's default case folding. ASCII texts are compared here; others by the
// Unicode library (ELibraryNotLoaded when it cannot be loaded).
bool SameFolded(StringView AA, StringView AB) {
  const auto ascii = [](StringView AS) { return std::all_of(AS.begin(), AS.end(), [](Char AC) { return AC < 0x80; }); };
  if (ascii(AA) && ascii(AB)) {
    // Folding ASCII letters keeps the length, so different lengths can be refused at once; this
    // doesn't hold for the Unicode comparison below.
    if (AA.size() != AB.size()) return false;
    for (size_t i = 0; i < AA.size(); ++i) {
      const Char x = AA[i] >= u'A' && AA[i] <= u'Z' ? static_cast<Char>(AA[i] + 32) : AA[i];
      const Char y = AB[i] >= u'A' && AB[i] <= u'Z' ? static_cast<Char>(AB[i] + 32) : AB[i];
      if (x != y) return false;
    }
    return true;
  }
  UErrorCode error = U_ZERO_ERROR;
  const int32_t cmp = Icu().u_strCaseCompare(AA.data(), static_cast<int32_t>(AA.size()), AB.data(),
                                             static_cast<int32_t>(AB.size()), U_FOLD_CASE_DEFAULT, &error);
  // An error from the library counts as not equal.
  return U_SUCCESS(error) && cmp == 0;
}

// A cursor over the text being read; Pos is 0-based.
struct Scanner {
  // A view of the caller's text, which must live as long as the scanner.
  StringView S;
  std::size_t Pos = 0;

  bool AtEnd() const { return Pos >= S.size(); }

  void Blanks() {
    while (Pos < S.size() && S[Pos] == u' ') ++Pos;
  }

  void ToNumber() {
    while (Pos < S.size() && !(S[Pos] >= u'0' && S[Pos] <= u'9')) ++Pos;
  }

  // Digits after blanks, at most four (reading stops once the value reaches 1000).
  bool Number(Word& AValue, int& ADigits) {
    Blanks();
    std::size_t p = Pos;
    unsigned n = 0;
    // The check on n comes before the digit is added, so n is at most 9999 and fits a Word. In
    // "20240115" reading stops after 2024 and leaves the rest for the next call.
    while (p < S.size() && S[p] >= u'0' && S[p] <= u'9' && n < 1000) {
      n = n * 10 + (S[p] - u'0');
      ++p;
    }
    if (p == Pos) return false;
    // The count of digits matters to ScanDate, which tells the year 05 from 2005 by it.
    ADigits = static_cast<int>(p - Pos);
    AValue = static_cast<Word>(n);
    Pos = p;
    return true;
  }

  bool Char1(Char AC) {
    // The blanks stay consumed even when the character doesn't match.
    Blanks();
    if (Pos < S.size() && S[Pos] == AC) {
      ++Pos;
      return true;
    }
    return false;
  }

  // The symbol after blanks, ignoring case.
  bool Symbol(StringView ASymbol) {
    // An empty symbol would match everywhere, and ScanTime would take a missing AM text for a
    // marker.
    if (ASymbol.empty()) return false;
    Blanks();
    // Pos does not pass the end of S, so this difference cannot wrap.
    if (S.size() - Pos < ASymbol.size()) return false;
    const StringView here = S.substr(Pos, ASymbol.size());
    if (!SameFolded(here, ASymbol)) return false;
    Pos += ASymbol.size();
    return true;
  }
};

// Reads two or three numbers with the date separator between them and assigns them by the order in
// ShortDateFormat. It stops after the date and any blanks, so TryStrToDateTime can go on with the
// time from there.
bool ScanDate(Scanner& ASc, TDateTime& AValue, const TFormatSettings& AFs) {
  const DateOrder order = GetDateOrder(AFs.ShortDateFormat);
  // With a format that starts with g, whatever stands before the first digit is skipped.
  if (!AFs.ShortDateFormat.empty() && AFs.ShortDateFormat[0] == u'g') ASc.ToNumber();
  Word n1, n2, n3;
  int l1, l2, l3;
  if (!(ASc.Number(n1, l1) && ASc.Char1(AFs.DateSeparator) && ASc.Number(n2, l2))) return false;
  int year, month, day;
  if (ASc.Char1(AFs.DateSeparator)) {
    if (!ASc.Number(n3, l3)) return false;
    int yearDigits;
    switch (order) {
      case DateOrder::MDY:
        year = n3, yearDigits = l3, month = n1, day = n2;
        break;
      case DateOrder::DMY:
        year = n3, yearDigits = l3, month = n2, day = n1;
        break;
      default:
        year = n1, yearDigits = l1, month = n2, day = n3;
        break;
    }
    // Decided by the digits typed, not by the value: 5 and 05 are expanded, while 005 stays the
    // year 5.
    if (yearDigits <= 2) year = ExpandTwoDigitYear(year, AFs);
  } else {
    // Two numbers are a day in the current year. Without a DMY order they read as month and day,
    // also for formats that put the year first.
    year = CurrentYear();
    if (order == DateOrder::DMY)
      day = n1, month = n2;
    else
      month = n1, day = n2;
  }
  // One more separator may follow a full date, as in "24.12.2024."; it is optional, so the result
  // is ignored.
  ASc.Char1(AFs.DateSeparator);
  ASc.Blanks();
  // Keeps the cast to Word from wrapping; the calendar's own limits are left to TryEncodeDate.
  if (year < 0 || year > 0xFFFF) return false;
  return TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), AValue);
}

// Reads an hour with optional minutes, seconds and milliseconds, and an AM or PM marker before or
// after them. "14" alone is 14:00. What follows is left to the caller, who checks for the end of
// the text.
bool ScanTime(Scanner& ASc, TDateTime& AValue, const TFormatSettings& AFs) {
  int baseHour = -1;
  // The settings' own text is tried first, then the English one, so "AM" and "PM" work with any
  // settings.
  if (ASc.Symbol(AFs.TimeAMString) || ASc.Symbol(u"AM"))
    baseHour = 0;
  else if (ASc.Symbol(AFs.TimePMString) || ASc.Symbol(u"PM"))
    baseHour = 12;
  Word hour, minute = 0, second = 0, msec = 0;
  int digits;
  if (!ASc.Number(hour, digits)) return false;
  if (ASc.Char1(AFs.TimeSeparator)) {
    if (!ASc.Number(minute, digits)) return false;
    if (ASc.Char1(AFs.TimeSeparator)) {
      if (!ASc.Number(second, digits)) return false;
      // The digits are a count of milliseconds, not a decimal fraction: 5 after the separator is 5
      // ms, not 500.
      if (ASc.Char1(AFs.DecimalSeparator) && !ASc.Number(msec, digits)) return false;
    }
  }
  // A marker in front rules out one behind; a second one stays unread and makes the caller refuse
  // the text.
  if (baseHour < 0) {
    if (ASc.Symbol(AFs.TimeAMString) || ASc.Symbol(u"AM"))
      baseHour = 0;
    else if (ASc.Symbol(AFs.TimePMString) || ASc.Symbol(u"PM"))
      baseHour = 12;
  }
  if (baseHour >= 0) {
    // With a marker the hour must be 1 to 12. 12 becomes 0 before the half day is added: 12 AM is
    // 0, 12 PM is 12 and 1 PM is 13.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour = static_cast<Word>(hour + baseHour);
  }
  ASc.Blanks();
  return TryEncodeTime(hour, minute, second, msec, AValue);
}

}  // namespace

bool TryStrToDate(StringView S, TDateTime& Value, const TFormatSettings& AFormatSettings) {
  Scanner sc{S};
  TDateTime result;
  // The whole text must be used up. Value is written after that check, so a failure leaves it as
  // it was.
  if (!ScanDate(sc, result, AFormatSettings) || !sc.AtEnd()) return false;
  Value = result;
  return true;
}
bool TryStrToDate(StringView S, TDateTime& Value) { return TryStrToDate(S, Value, FormatSettings()); }

TDateTime StrToDate(StringView S, const TFormatSettings& AFormatSettings) {
  TDateTime result;
  if (!TryStrToDate(S, result, AFormatSettings)) RaiseConvert(Quoted(S, u" is not a valid date"));
  return result;
}
TDateTime StrToDate(StringView S) { return StrToDate(S, FormatSettings()); }

TDateTime StrToDateDef(StringView S, TDateTime Default, const TFormatSettings& AFormatSettings) {
  TDateTime result = Default;
  // The result can be ignored because a failed reading leaves Default in place; the time and
  // date-time versions rely on this too.
  TryStrToDate(S, result, AFormatSettings);
  return result;
}
TDateTime StrToDateDef(StringView S, TDateTime Default) { return StrToDateDef(S, Default, FormatSettings()); }

bool TryStrToTime(StringView S, TDateTime& Value, const TFormatSettings& AFormatSettings) {
  Scanner sc{S};
  TDateTime result;
  if (!ScanTime(sc, result, AFormatSettings) || !sc.AtEnd()) return false;
  Value = result;
  return true;
}
bool TryStrToTime(StringView S, TDateTime& Value) { return TryStrToTime(S, Value, FormatSettings()); }

TDateTime StrToTime(StringView S, const TFormatSettings& AFormatSettings) {
  TDateTime result;
  if (!TryStrToTime(S, result, AFormatSettings)) RaiseConvert(Quoted(S, u" is not a valid time"));
  return result;
}
TDateTime StrToTime(StringView S) { return StrToTime(S, FormatSettings()); }

TDateTime StrToTimeDef(StringView S, TDateTime Default, const TFormatSettings& AFormatSettings) {
  TDateTime result = Default;
  TryStrToTime(S, result, AFormatSettings);
  return result;
}
TDateTime StrToTimeDef(StringView S, TDateTime Default) { return StrToTimeDef(S, Default, FormatSettings()); }

bool TryStrToDateTime(StringView S, TDateTime& Value, const TFormatSettings& AFormatSettings) {
  Scanner sc{S};
  TDateTime date;
  // A text that doesn't begin with a valid date is read again from its start as a time, so "14:30"
  // works. The result then has day 0.
  if (!ScanDate(sc, date, AFormatSettings)) return TryStrToTime(S, Value, AFormatSettings);
  // A date alone means midnight; ScanDate has already taken any blanks after it.
  if (sc.AtEnd()) {
    Value = date;
    return true;
  }
  TDateTime time;
  if (!ScanTime(sc, time, AFormatSettings) || !sc.AtEnd()) return false;
  Value = ComposeDateTime(date, time);
  return true;
}
bool TryStrToDateTime(StringView S, TDateTime& Value) {
  return TryStrToDateTime(S, Value, FormatSettings());
}

TDateTime StrToDateTime(StringView S, const TFormatSettings& AFormatSettings) {
  TDateTime result;
  if (!TryStrToDateTime(S, result, AFormatSettings))
    RaiseConvert(Quoted(S, u" is not a valid date and time"));
  return result;
}
TDateTime StrToDateTime(StringView S) { return StrToDateTime(S, FormatSettings()); }

TDateTime StrToDateTimeDef(StringView S, TDateTime Default, const TFormatSettings& AFormatSettings) {
  TDateTime result = Default;
  TryStrToDateTime(S, result, AFormatSettings);
  return result;
}
TDateTime StrToDateTimeDef(StringView S, TDateTime Default) {
  return StrToDateTimeDef(S, Default, FormatSettings());
}

// ---------------------------------------------------------------------------------------------
// Local time and UTC

namespace {

// Local time minus UTC in seconds at the UTC instant `seconds` after 1970; isDst tells whether
// daylight time is in force then.
Int64 OffsetAt(Int64 ASeconds, bool* AIsDst = nullptr) {
  os::sys::LocalTime local;
  os::sys::ToLocalTime(ASeconds, local);  // a moment it cannot take apart reads as UTC
  if (AIsDst) *AIsDst = local.IsDaylightTime;
  return local.UtcOffsetSeconds;
}

// The floor puts a moment 1 ms before 1970 into second -1, not 0.
Int64 UnixSecondsOf(Int64 ALinear) { return FloorDiv(ALinear - kUnixEpochMs, 1000); }

}  // namespace

const TTimeZone& TTimeZone::Local() {
  static const TTimeZone zone;
  return zone;
}

// Finds the offset of a wall-clock reading by trying the offsets in force a day before, at and a
// day after it. An offset fits when the instant it leads to really has it. An hour repeated at the
// end of daylight time has two fits, and ForceDaylight picks between them. An hour skipped at its
// start has none and takes the offset from the day before.
Int64 TTimeZone::GetUtcOffset(TDateTime ALocalTime, bool ForceDaylight) const {
  // The local reading is treated as if it were UTC, which is off by no more than the offset; the
  // day on either side makes up for that.
  const Int64 localSeconds = UnixSecondsOf(ToLinear(ALocalTime));
  // The offsets in force around that wall-clock reading; the first is the one before any change.
  const Int64 candidates[3] = {OffsetAt(localSeconds - 86400), OffsetAt(localSeconds),
                               OffsetAt(localSeconds + 86400)};
  Int64 chosen = candidates[0];
  bool found = false;
  for (const Int64 offset : candidates) {
    bool isDst = false;
    if (OffsetAt(localSeconds - offset, &isDst) != offset) continue;  // this reading never has it
    // The first fit is kept in case no candidate has the requested daylight state, which is the
    // usual outcome with ForceDaylight in winter.
    if (!found) {
      chosen = offset;
      found = true;
    }
    if (isDst == ForceDaylight) {
      chosen = offset;
      break;
    }
  }
  return chosen;
}

TDateTime TTimeZone::ToUniversalTime(TDateTime ALocalTime, bool ForceDaylight) const {
  return FromLinear(ToLinear(ALocalTime) - GetUtcOffset(ALocalTime, ForceDaylight) * 1000);
}

TDateTime TTimeZone::ToLocalTime(TDateTime AUtcTime) const {
  const Int64 linear = ToLinear(AUtcTime);
  // No search is needed in this direction, as one UTC instant has one offset.
  return FromLinear(linear + OffsetAt(UnixSecondsOf(linear)) * 1000);
}

Int64 DateTimeToUnix(TDateTime AValue, bool AInputIsUTC) {
  const TDateTime utc = AInputIsUTC ? AValue : TTimeZone::Local().ToUniversalTime(AValue);
  // Cuts toward zero, unlike UnixSecondsOf: 1.5 seconds before 1970 gives -1, not -2.
  return (ToLinear(utc) - kUnixEpochMs) / 1000;
}

TDateTime UnixToDateTime(Int64 AValue, bool AReturnUTC) {
  const Int64 limit = Int64(1e13);  // far beyond the calendar; keeps the arithmetic in range
  // The clamp comes before the multiplication, so the product is at most 1E16 in size.
  const TDateTime utc = FromLinear(kUnixEpochMs + std::clamp(AValue, -limit, limit) * 1000);
  return AReturnUTC ? utc : TTimeZone::Local().ToLocalTime(utc);
}

}  // namespace vcl
