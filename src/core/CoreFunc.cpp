// The core library's date helpers.
#include "core/CoreFunc.h"

#include <algorithm>
#include <cmath>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Math.h"
#include "base/SysUtils.h"
#include "core/CoreTexts.h"
#include "runtime/QRLDateTime.h"

namespace core {

using qrl::CFxDateTime;
using vcl::Integer;
using vcl::Int64;
using vcl::String;
using vcl::StringView;
using vcl::TDateTime;
using vcl::Word;

namespace {

// Covers the three Czech count forms: 1 takes AOne, 2 to 4 take AFew, and 0 or 5 and up take
// AMany. English has two forms, so AFew also serves 0 and 5 there. The code is compared as it
// stands, so "cz" or another text gives an empty string.
String CountDescription(Word ANum, StringView ALocalization, const String& AOne, const String& AFew,
                        const String& AMany) {
  if (ALocalization == u"CZ") {
    if (ANum == 1) return AOne;
    if (ANum >= 2 && ANum <= 4) return AFew;
    return AMany;
  }
  if (ALocalization == u"EN") return ANum == 1 ? AOne : AFew;
  return String();
}

Word ToWord(Integer AValue) {
  // A value outside 0..65535 names no date part; EncodeDate refuses 0xFFFF as a month.
  return (AValue < 0 || AValue > 0xFFFF) ? Word(0xFFFF) : static_cast<Word>(AValue);
}

String UpperAscii(StringView AS) {
  String r(AS);
  for (vcl::Char& c : r)
    if (c >= u'a' && c <= u'z') c = vcl::Char(c - 32);
  return r;
}

struct TMonthDay {
  Word Month, Day;
};

// Only the holidays with a fixed date stand here; DateIsHoliday works out the Easter days itself.
// The table also serves lkSwitzer.
constexpr TMonthDay CzechFixedHolidays[] = {{1, 1},  {5, 1},   {5, 8},   {7, 5},   {7, 6},
                                            {9, 28}, {10, 28}, {11, 17}, {12, 24}, {12, 25},
                                            {12, 26}};
constexpr TMonthDay SlovakFixedHolidays[] = {{1, 1},  {1, 6},   {5, 1},   {5, 8},   {7, 5},
                                             {8, 29}, {9, 1},   {9, 15},  {11, 1},  {11, 17},
                                             {12, 24}, {12, 25}, {12, 26}};

}  // namespace

// ---- Numbers

namespace {

// The process-wide rounding settings of the kinds 0 to 3 (packed: type, mantissa, exponent).
constexpr vcl::Integer RoundSettings[4] = {
    static_cast<vcl::Integer>(0xFE000101u), static_cast<vcl::Integer>(0xFD000101u),
    static_cast<vcl::Integer>(0xFC000101u), static_cast<vcl::Integer>(0xFB000101u)};

}  // namespace

String FloatToStrDot(vcl::Extended AValue) { return CFxFloat::FloatToStr(AValue, u"."); }

vcl::Extended StrToFloatDot(StringView AText) {
  vcl::Extended value = 0;
  // An unreadable or blank text gives 0, just as "0" does; a caller that must tell them apart
  // needs TryStrToFloatDot.
  return TryStrToFloatDot(AText, value) ? value : 0;
}

bool TryStrToFloatDot(StringView AText, vcl::Extended& AValue) {
  if (vcl::Trim(AText).empty()) return false;
  vcl::Extended value = 0;
  if (CFxFloat::TryStrToFloat(AText, value, u".")) {
    AValue = value;
    return true;
  }
  // A text that does not read with "." gets a second reading by QRLFloat::StrToFloat, whose vcl
  // exception is turned into False here; AValue is only written when that call returns.
  try {
    AValue = qrl::QRLFloat::StrToFloat(AText);
    return true;
  } catch (const vcl::Exception&) {
    return false;
  }
}

vcl::Extended RoundBySetting(vcl::Extended AValue, Integer AKind) {
  // Kinds outside 0 to 3 also take the last setting, so no index leaves the table.
  return RoundByPacked(AValue, RoundSettings[AKind >= 0 && AKind <= 2 ? AKind : 3]);
}

vcl::Extended RoundByPacked(vcl::Extended AValue, Integer ASetting) {
  // The unsigned copy makes the shift by 24 bring in zeros; the casts below then restore the
  // signs. 0xFE000101 splits into type 1, mantissa 1 and exponent 0xFE = -2, a step of 1 * 10^-2 =
  // 0.01.
  const auto bits = static_cast<vcl::Cardinal>(ASetting);
  const auto type = static_cast<qrl::TQvRoundTypes>(bits & 0xFF);
  if (type == qrl::ctNone) return AValue;
  return qrl::QRLFloat::RoundByValue(
      AValue, type,
      StepFromPacked(static_cast<vcl::SmallInt>((bits >> 8) & 0xFFFF), static_cast<vcl::ShortInt>(bits >> 24)));
}

vcl::Extended StepFromPacked(vcl::SmallInt AMantissa, vcl::ShortInt AExponent) {
  return AMantissa * qrl::QRLFloat::IntPower(10, AExponent);
}

vcl::Extended RoundByStep(vcl::Extended AValue, qrl::TQvRoundTypes AType, vcl::Extended AStep) {
  return qrl::QRLFloat::RoundByValue(AValue, AType, AStep);
}

// ---- Periods

Word CFxDate::QuarterForMonth(Word AMonth) {
  if (AMonth >= 1 && AMonth <= 3) return 1;
  if (AMonth >= 4 && AMonth <= 6) return 2;
  if (AMonth >= 7 && AMonth <= 9) return 3;
  // Reached for 10 to 12, and also for 0 or 13 and up, as the month is not checked.
  return 4;
}

Word CFxDate::HalfYearForMonth(Word AMonth) { return AMonth > 6 ? 2 : 1; }

TDateTime CFxDate::StartOfMonth(Word AYear, Word AMonth) { return vcl::EncodeDate(AYear, AMonth, 1); }

TDateTime CFxDate::StartOfMonth(TDateTime ADate) {
  Word y, m, d;
  vcl::DecodeDate(ADate, y, m, d);
  return StartOfMonth(y, m);
}

TDateTime CFxDate::EndOfMonth(Word AYear, Word AMonth) {
  // The last day itself rather than the next month's first day less one: 9999-12 has no next.
  return vcl::EncodeDate(AYear, AMonth, vcl::DaysInAMonth(AYear, AMonth));
}

TDateTime CFxDate::EndOfMonth(TDateTime ADate) {
  Word y, m, d;
  vcl::DecodeDate(ADate, y, m, d);
  return EndOfMonth(y, m);
}

TDateTime CFxDate::StartOfQuarter(TDateTime ADate) {
  const Word q = QuarterForMonth(vcl::MonthOf(ADate));
  // Quarter q starts in month 3 * q - 2: May is in quarter 2, which starts in month 4.
  return StartOfMonth(vcl::YearOf(ADate), Word(3 * q - 2));
}

TDateTime CFxDate::EndOfQuarter(TDateTime ADate) {
  const Word q = QuarterForMonth(vcl::MonthOf(ADate));
  return EndOfMonth(vcl::YearOf(ADate), Word(3 * q));
}

TDateTime CFxDate::StartOfHalfYear(TDateTime ADate) {
  const Word h = HalfYearForMonth(vcl::MonthOf(ADate));
  return StartOfMonth(vcl::YearOf(ADate), Word(6 * h - 5));
}

TDateTime CFxDate::EndOfHalfYear(TDateTime ADate) {
  const Word h = HalfYearForMonth(vcl::MonthOf(ADate));
  return EndOfMonth(vcl::YearOf(ADate), Word(6 * h));
}

// Counts the whole calendar months between the two dates, both ends included. 15 January to 31
// March 2024 gives 2: January is incomplete, while February and March end on or before ADateTo.
// Dates in the wrong order give 0.
Integer CFxDate::CountOfCalendarMonths(TDateTime ADateFrom, TDateTime ADateTo) {
  Word y, m, d;
  vcl::DecodeDate(ADateFrom, y, m, d);
  Integer year = y, month = m;
  if (ADateFrom > vcl::EncodeDate(y, m, 1)) {
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  Integer count = 0;
  // The year bound ends the loop before EncodeDate would be asked for year 10000, which it
  // refuses.
  while (year <= 9999) {
    const TDateTime last = vcl::EncodeDate(Word(year), Word(month), vcl::DaysInAMonth(Word(year), Word(month)));
    if (ADateTo < last) break;
    ++count;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return count;
}

bool CFxDate::DateIsInPreviousMonths(TDateTime AFirstDate, TDateTime ASecondDate) {
  return vcl::CompareDateTime(EndOfMonth(AFirstDate), StartOfMonth(ASecondDate)) < 0;
}

// Sorts the caller's list in place, then walks it once and compares each start with the end before
// it. For lines of the form "yyyymmdd|yyyymmdd" text order is the order of the start dates.
// "20240101|20240131" followed by "20240201|20240229" stays continuous; a second start of 20240131
// sets tistOverlapped, one of 20240203 sets tistDiscontinuous.
TqvIntervalsStates CFxDate::CheckIntervalsState(std::vector<String>& AIntervals) {
  std::sort(AIntervals.begin(), AIntervals.end(),
            [](const String& AA, const String& AB) { return vcl::AnsiCompareText(AA, AB) < 0; });
  constexpr TqvIntervalsStates problems = IntervalsStateBit(tistContinuous) |
                                          IntervalsStateBit(tistDiscontinuous) |
                                          IntervalsStateBit(tistOverlapped) |
                                          IntervalsStateBit(tistReverted);
  TqvIntervalsStates state = 0;
  TDateTime lastEnd = 0;
  for (size_t i = 0; i < AIntervals.size(); ++i) {
    const String& line = AIntervals[i];
    TDateTime first = -1, last = -1;
    const size_t bar = line.find(u'|');
    if (bar != String::npos) {
      // Inside the class this name is the member YYYYMMDDToDate, which raises on text that is not
      // a number; the global routine would return the null date.
      first = YYYYMMDDToDate(StringView(line).substr(0, bar));
      last = YYYYMMDDToDate(StringView(line).substr(bar + 1, 8));
    }
    if (first > last) {
      state |= IntervalsStateBit(tistReverted);
      state &= ~IntervalsStateBit(tistContinuous);
    } else if (i == 0) {
      state = IntervalsStateBit(tistContinuous);
    } else if (first == lastEnd + 1) {
      // Continuity is not restored once another state is set: a list that fits again after a gap
      // still reports the gap.
      if ((state & problems) == 0) state |= IntervalsStateBit(tistContinuous);
    } else {
      state |= first < lastEnd + 1 ? IntervalsStateBit(tistOverlapped)
                                   : IntervalsStateBit(tistDiscontinuous);
      state &= ~IntervalsStateBit(tistContinuous);
    }
    lastEnd = std::max(first, last);
  }
  return state;
}

// ---- Values and comparison

bool CFxDate::IsNullDate(TDateTime AValue) { return vcl::SameDateTime(AValue, NullDate()); }

Integer CFxDate::CompareDateTime(TDateTime ADateTime1, TDateTime ADateTime2) {
  return vcl::CompareDateTime(ADateTime1, ADateTime2);
}

bool CFxDate::Equal(TDateTime ADateTime1, TDateTime ADateTime2) {
  return CompareDateTime(ADateTime1, ADateTime2) == 0;
}

TDateTime CFxDate::EncodeDate(Word AYear, Word AMonth, Word ADay) {
  return EncodeDateShortYear(AYear, AMonth, ADay);
}

Integer CFxDate::DecodeDate(TDateTime ADate, Integer WhatToReturn) {
  return DecodeDatePart(ADate, WhatToReturn);
}

Integer CFxDate::GetYear(TDateTime ADate) { return DecodeDate(ADate, 0); }
Integer CFxDate::GetMonth(TDateTime ADate) { return DecodeDate(ADate, 1); }
Integer CFxDate::GetDay(TDateTime ADate) { return DecodeDate(ADate, 2); }

Integer CFxDate::DayOfTheWeek(TDateTime ADate) { return vcl::DayOfTheWeek(ADate); }

Integer CFxDate::WeekNumber(TDateTime ADate) {
  // Not a number is no date (the year's look-up would take it for 30 December 1899).
  if (std::isnan(ADate)) throw vcl::EConvertError(u"Invalid argument to date encode");
  const TDateTime jan1 = vcl::EncodeDate(vcl::YearOf(ADate), 1, 1);
  const Integer c = DayOfTheWeek(jan1);
  // The day 8 - c days after 1 January is the first Monday after it, so w is 0 on 1 January and
  // grows by 1 each Monday. In 2024, 1 January is a Monday (c = 1); 10 January gives ceil((9 - 7 +
  // 1) / 7) = 1 and, with c at most 4, week 2.
  const Integer w = static_cast<Integer>(std::ceil((ADate - (8 - c) - jan1 + 1) / 7.0));
  if (c <= 4) return w + 1;
  return w == 0 ? 53 : w;
}

TDateTime CFxDate::BeginOfWeekDate(Integer AYear, Integer AWeekNr) {
  const TDateTime jan1 = vcl::EncodeDate(ToWord(AYear), 1, 1);
  const Integer c = DayOfTheWeek(jan1);
  const TDateTime firstMonday = c < 4 ? jan1 - c + 1 : jan1 - c + 8;
  // AWeekNr is not limited to the weeks of the year: 0 gives the Monday seven days before that of
  // week 1.
  return firstMonday + 7.0 * (static_cast<double>(AWeekNr) - 1);  // no wrap at the Integer's ends
}

// Gauss's Easter rule; the constants 24 and 5 belong to the years 1900 to 2099. c + d counts the
// days from 22 March, and e is the same day as a date in April. For 2024, a = 10, c = 4, d = 5 and
// e = 0, so 22 + 9 gives 31 March.
TDateTime CFxDate::EasterDate(Word AYear) {
  const Integer year = AYear;
  const Integer a = year % 19;
  const Integer c = (19 * a + 24) % 30;
  const Integer d = (2 * (year % 4) + 4 * (year % 7) + 6 * c + 5) % 7;
  const Integer e = c + d - 9;
  // The two exceptions of the rule pull the date a week back. 1954 has a = 16, c = 28, d = 6 and e
  // = 25 and gets 18 April; 1981 has e = 26 and gets 19 April.
  if (e == 25 && c == 28 && d == 6 && a > 10) return vcl::EncodeDate(AYear, 4, 18);
  if (e > 25) return vcl::EncodeDate(AYear, 4, Word(e - 7));
  if (e > 0) return vcl::EncodeDate(AYear, 4, Word(e));
  return vcl::EncodeDate(AYear, 3, Word(c + d + 22));
}

bool CFxDate::DateIsHoliday(TDateTime ADate) {
  return DateIsHoliday(ADate, qrl::CFxLocalization::Localization);
}

bool CFxDate::DateIsHoliday(TDateTime ADate, qrl::CFxLocalization::TKind ALocalization) {
  bool slovak = false;
  switch (ALocalization) {
    case qrl::CFxLocalization::lkCzech:
    case qrl::CFxLocalization::lkSwitzer: slovak = false; break;
    case qrl::CFxLocalization::lkSlovak: slovak = true; break;
    default: VCL_ASSERT_MSG(false, qrl::CFxLocalization::UnknownLocalizationText());
  }
  if (!CFxDateTime::ValidDate(ADate)) return false;
  Word y, m, d;
  vcl::DecodeDate(ADate, y, m, d);
  if (ADate != vcl::EncodeDate(y, m, d)) return false;  // a time of day: no holiday
  const TDateTime easter = EasterDate(y);
  // Easter moves, so the Monday and the Friday are counted from Easter Sunday: for 31 March 2024
  // they are 1 April and 29 March. Outside the Slovak localization the Friday counts only from
  // 2016.
  if (ADate == easter + 1) return true;
  if (ADate == easter - 2 && (slovak || y >= 2016)) return true;
  if (slovak) {
    for (const TMonthDay& h : SlovakFixedHolidays)
      if (h.Month == m && h.Day == d) return true;
  } else {
    for (const TMonthDay& h : CzechFixedHolidays)
      if (h.Month == m && h.Day == d) return true;
  }
  return false;
}

TDateTime CFxDate::AddHours(TDateTime ADate, double AHours) {
  // The negated comparison also catches a value that is not a number, for which the comparison is
  // false.
  if (!(AHours >= 0) || !std::isfinite(AHours))
    throw vcl::EConvertError(u"Invalid argument to time encode");
  const double h = std::floor(AHours);
  // Whole days are split off because EncodeTime takes the hours of one day only: 50.5 hours become
  // 2 days, 2 hours and 30 minutes. Parts of a minute are dropped.
  const double days = std::floor(h / 24);
  const Integer hours = static_cast<Integer>(h - days * 24);
  // A hair of tolerance keeps 2.3 hours at 2:18 although 0.3 × 60 is 17.999... in binary.
  Integer minutes = static_cast<Integer>(std::trunc((AHours - 24 * days - hours) * 60 + 1e-9));
  // The tolerance can lift a value just under the hour to 60, which EncodeTime refuses.
  if (minutes > 59) minutes = 59;
  // Before the null date the fraction is the time of a day counted backwards: the sum would move
  // the value back in time, so the minutes are added on the time line instead.
  if (ADate < 0 && days < 1e9)
    return vcl::IncMinute(ADate, static_cast<vcl::Int64>(days) * 1440 + hours * 60 + minutes);
  return ADate + days + vcl::EncodeTime(Word(hours), Word(minutes), 0, 0);
}

// ---- Texts

String CFxDate::DayDescription(Word ADayNum, StringView ALocalization) {
  return CountDescription(ADayNum, ALocalization, SDay1, SDay2, SDay5);
}

String CFxDate::MonthDescription(Word AMonthNum, StringView ALocalization) {
  return CountDescription(AMonthNum, ALocalization, SMonth1, SMonth2, SMonth5);
}

String CFxDate::YearDescription(Word AYearNum, StringView ALocalization) {
  return CountDescription(AYearNum, ALocalization, SYear1, SYear2, SYear5);
}

String CFxDate::ShortDateStr(TDateTime ADate) {
  // The null date is shown as an empty text; ShortDateTimeStr has no such test and formats it like
  // any other value.
  if (ADate == NullDate()) return String();
  return CFxDateTime::FormatDateTime(u"ddddd", ADate);
}

String CFxDate::LongDateStr(TDateTime ADate) {
  if (ADate == NullDate()) return String();
  return CFxDateTime::FormatDateTime(u"dddddd", ADate);
}

String CFxDate::ShortDateTimeFormat() {
  const vcl::TFormatSettings& fs = CFxDateTime::Settings();
  return fs.ShortDateFormat + u" " + fs.ShortTimeFormat;
}

String CFxDate::ShortDateTimeStr(TDateTime ADate) {
  return CFxDateTime::FormatDateTime(ShortDateTimeFormat(), ADate);
}

String CFxDate::DateToStr(TDateTime ADate, StringView AShortDateFormat, StringView ADateSeparator) {
  // The changes are made on a copy, so the shared settings stay as they are. Empty arguments keep
  // the shared value, and only the first character of the separator is used.
  vcl::TFormatSettings fs = CFxDateTime::Settings();
  if (!AShortDateFormat.empty()) fs.ShortDateFormat = String(AShortDateFormat);
  if (!ADateSeparator.empty()) fs.DateSeparator = ADateSeparator[0];
  return vcl::DateToStr(ADate, fs);
}

String CFxDate::DateToYYYYMMDD(TDateTime ADate) { return CFxDateTime::FormatDateTime(u"YYYYMMDD", ADate); }

TDateTime CFxDate::YYYYMMDDToDate(StringView AYYYYMMDD) {
  // Copy takes the text apart by position: characters after the eighth are ignored, and a text so
  // short that a part is empty raises in StrToInt. A year below 100 passes through the completion
  // in EncodeDate.
  return EncodeDate(ToWord(vcl::StrToInt(vcl::Copy(AYYYYMMDD, 1, 4))),
                    ToWord(vcl::StrToInt(vcl::Copy(AYYYYMMDD, 5, 2))),
                    ToWord(vcl::StrToInt(vcl::Copy(AYYYYMMDD, 7, 2))));
}

// AFormat is searched for the words NULL, DAYS and TIME in either case. With "days time", the
// value 2.5 and the texts "d" and "h", the result is "2 d 12:00 h" where the settings write that
// time as 12:00.
String CFxDate::DateToDayAndHours(StringView AFormat, TDateTime ADate, StringView ADayText,
                                  StringView AHourText) {
  const String f = UpperAscii(AFormat);
  if (f.find(u"NULL") != String::npos && ADate == NullDate()) return String();
  const bool wantDays = f.find(u"DAYS") != String::npos;
  const bool wantTime = f.find(u"TIME") != String::npos;
  if (!wantDays && !wantTime) return CFxDateTime::FormatDateTime(f, ADate);

  String days, time;
  if (wantDays) days = vcl::IntToStr(vcl::Trunc(ADate));  // raises for a count no integer holds
  if (wantTime) time = CFxDateTime::FormatDateTime(u"T", ADate);
  String result = days;
  if (!ADayText.empty()) result.append(u" ").append(ADayText);
  if (!time.empty()) {
    if (time.size() >= 2 && time[1] == u':') time.insert(time.begin(), u'0');
    result.append(u" ").append(time);
    if (!AHourText.empty()) result.append(u" ").append(AHourText);
  }
  // When only the time is wanted and ADayText is empty, the text starts with a joining blank,
  // which is cut here.
  size_t b = 0, e = result.size();
  while (b < e && result[b] == u' ') ++b;
  while (e > b && result[e - 1] == u' ') --e;
  return result.substr(b, e - b);
}

// ---- Parsing

bool CFxDate::TryStrToDate(StringView AStrDate, TDateTime& ADate) {
  try {
    return CFxDateTime::TryStrToDateFmt(CFxDateTime::Settings().ShortDateFormat, AStrDate, ADate);
  } catch (...) {
    return false;
  }
}

bool CFxDate::TryStrToDateTime(StringView AStrDate, TDateTime& ADate) {
  try {
    // The date reader reads no time of day: a last word with the time separator is read as the
    // time and added to the date before it, which would otherwise be refused or lose its time.
    const vcl::TFormatSettings& fs = CFxDateTime::Settings();
    // Blanks at the end are left out first, or the last blank would have no word after it and the
    // time would not be found.
    size_t end = AStrDate.size();
    while (end > 0 && AStrDate[end - 1] == u' ') --end;
    const size_t blank = AStrDate.find_last_of(u' ', end == 0 ? 0 : end - 1);
    if (blank != StringView::npos && blank + 1 < end &&
        AStrDate.substr(blank + 1, end - blank - 1).find(fs.TimeSeparator) != StringView::npos) {
      TDateTime day = 0, time = 0;
      if (!CFxDateTime::TryStrToDateFmt(fs.ShortDateFormat, AStrDate.substr(0, blank), day) ||
          !vcl::TryStrToTime(AStrDate.substr(blank + 1, end - blank - 1), time, fs))
        return false;
      // Before the null date the fraction counts the time of day forward from the day's start.
      ADate = day < 0 ? day - time : day + time;
      return true;
    }
    return CFxDateTime::TryStrToDateFmt(ShortDateTimeFormat(), AStrDate, ADate);
  } catch (...) {
    return false;
  }
}

TDateTime CFxDate::StrToDate(StringView AStrDate) {
  TDateTime result;
  if (!TryStrToDate(AStrDate, result))
    throw vcl::EConvertError(u"'" + String(AStrDate) + u"' is not a valid date");
  return result;
}

TDateTime CFxDate::StrToDateTime(StringView AStrDate) {
  TDateTime result;
  if (!TryStrToDateTime(AStrDate, result))
    throw vcl::EConvertError(u"'" + String(AStrDate) + u"' is not a valid date");
  return result;
}

TDateTime CFxDate::StrToDateEx(StringView AStr, StringView AShortDateFormat, StringView ADateSeparator) {
  vcl::TFormatSettings fs = CFxDateTime::Settings();
  if (!AShortDateFormat.empty()) fs.ShortDateFormat = String(AShortDateFormat);
  if (!ADateSeparator.empty()) fs.DateSeparator = ADateSeparator[0];
  return vcl::StrToDate(AStr, fs);
}

// ---- Global date routines

Word YearOfDate(TDateTime ADate) { return vcl::YearOf(ADate); }
Word MonthOfDate(TDateTime ADate) { return vcl::MonthOf(ADate); }
Word DayOfDate(TDateTime ADate) { return vcl::DayOf(ADate); }

Word DecodeDatePart(TDateTime ADate, Integer AKind) {
  Word y, m, d;
  vcl::DecodeDate(ADate, y, m, d);
  switch (AKind) {
    case 0: return y;
    case 1: return m;
    case 2: return d;
    default: return 0;
  }
}

// Of the three centuries tried, the year nearest to the current one wins, and <= lets the later
// one win a tie. In 2024, 74 could be 1974 or 2074, both 50 years away, and becomes 2074; 75
// becomes 1975.
TDateTime EncodeDateShortYear(Word AYear, Word AMonth, Word ADay) {
  if (AYear < 100) {
    const Integer current = vcl::CurrentYear();
    const Integer a = AYear + 100 * (current / 100);
    Integer best = a - 100;
    for (Integer candidate : {a, a + 100})
      if (std::abs(candidate - current) <= std::abs(best - current)) best = candidate;
    AYear = ToWord(best);
  }
  return vcl::EncodeDate(AYear, AMonth, ADay);
}

String DateToYYYYMMDD(TDateTime ADate) {
  // 0 is written as an empty text here, while the member of the same name formats it as a date.
  if (ADate == 0) return String();
  return CFxDateTime::FormatDateTime(u"yyyymmdd", ADate);
}

TDateTime YYYYMMDDToDate(StringView AText) {
  TDateTime result = CFxDate::NullDate();
  // A failed reading gives the null date, so bad text and a real null date look the same;
  // TryYYYYMMDDToDate tells them apart.
  return TryYYYYMMDDToDate(AText, result) ? result : CFxDate::NullDate();
}

bool TryYYYYMMDDToDate(StringView AText, TDateTime& ADate) {
  if (AText.size() != 8) return false;
  Integer y, m, d;
  TDateTime result;
  // The year is taken as written, without the completion of EncodeDateShortYear. ADate changes
  // only after the parts and the date as a whole were accepted, so "20240230" leaves it as it was.
  if (!vcl::TryStrToInt(AText.substr(0, 4), y) || !vcl::TryStrToInt(AText.substr(4, 2), m) ||
      !vcl::TryStrToInt(AText.substr(6, 2), d) ||
      !vcl::TryEncodeDate(ToWord(y), ToWord(m), ToWord(d), result))
    return false;
  ADate = result;
  return true;
}

}  // namespace core
