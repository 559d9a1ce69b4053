// The core library's numbers and dates.
//
// CFxFloat offers the platform's comparison, rounding and conversion of amounts and quantities
// (qrl::QRLFloat) under the core library's names, with global routines for dot-separated number
// texts and for rounding by the process-wide rounding settings.
//
// CFxDate gives the bounds of months, quarters and half-years, counts and comparisons of dates,
// the null date, Czech word forms for counts of days, months and years, week numbers, Easter and
// the public holidays, the compact "yyyymmdd" text and the state of a list of date intervals; with
// the unit's global date routines. Several operations compare dates exactly and expect whole days.
//
// Texts read the calling thread's platform format settings.
//
//   core::CFxFloat::Equal2(1.004, 1.0);                      // true
//   core::RoundBySetting(1.005, 0);                          // 1.01
//   core::CFxDate::EndOfMonth(2024, 2);                      // 29 February 2024
//   core::CFxDate::EasterDate(2025);                         // 20 April 2025
//   core::CFxDate::DayDescription(3, u"CZ");                 // "dny"
#pragma once

#include <vector>

#include "base/Types.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLFloat.h"

namespace core {

// ---------------------------------------------------------------------------------------------
// Numbers

/// The core library's names for qrl::QRLFloat; see there for the tolerance, the rounding types,
/// the conversions and what each raises.
class CFxFloat {
 public:
  CFxFloat() = delete;

  /// 0 when equal at APrecision places, else -1 when AFloat1 < AFloat2, else 1.
  static vcl::Integer Compare(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision) {
    return qrl::QRLFloat::Compare(AFloat1, AFloat2, APrecision);
  }
  static bool Equal(vcl::Extended A, vcl::Extended B, vcl::Integer P) { return Compare(A, B, P) == 0; }
  static bool GreaterOrEqual(vcl::Extended A, vcl::Extended B, vcl::Integer P) { return Compare(A, B, P) >= 0; }
  static bool GreaterThan(vcl::Extended A, vcl::Extended B, vcl::Integer P) { return Compare(A, B, P) > 0; }
  static bool LessOrEqual(vcl::Extended A, vcl::Extended B, vcl::Integer P) { return Compare(A, B, P) <= 0; }
  static bool LessThan(vcl::Extended A, vcl::Extended B, vcl::Integer P) { return Compare(A, B, P) < 0; }
  /// Equal(AValue, 0, APrecision).
  static bool IsZero(vcl::Extended AValue, vcl::Integer P) { return Equal(AValue, 0, P); }
  /// AFloat1 when greater at APrecision, else AFloat2.
  static vcl::Extended Max(vcl::Extended A, vcl::Extended B, vcl::Integer P) { return qrl::QRLFloat::Max(A, B, P); }
  /// AFloat1 when less at APrecision, else AFloat2.
  static vcl::Extended Min(vcl::Extended A, vcl::Extended B, vcl::Integer P) { return qrl::QRLFloat::Min(A, B, P); }
  /// ALow <= AValue <= AHigh at APrecision; EAssertionFailed when ALow is above AHigh.
  static bool Between(vcl::Extended L, vcl::Extended V, vcl::Extended H, vcl::Integer P) {
    return qrl::QRLFloat::Between(L, V, H, P);
  }
  /// ADefault when ADivisor is zero at APrecision, else the quotient rounded to APrecision.
  static vcl::Extended DivideDef(vcl::Extended A, vcl::Extended B, vcl::Extended D, vcl::Integer P) {
    return qrl::QRLFloat::DivideDef(A, B, D, P);
  }

  QRL_FLOAT_FIXED_FORMS_2_TO_6

  static vcl::Extended Round(vcl::Extended AValue, qrl::TQvRoundTypes AType, vcl::Integer APrecision) {
    return qrl::QRLFloat::Round(AValue, AType, APrecision);
  }
  static vcl::Extended RoundArithmetic(vcl::Extended AValue, vcl::Integer P) { return Round(AValue, qrl::ctArithmetic, P); }
  static vcl::Extended RoundUp(vcl::Extended AValue, vcl::Integer P) { return Round(AValue, qrl::ctUp, P); }
  static vcl::Extended RoundDown(vcl::Extended AValue, vcl::Integer P) { return Round(AValue, qrl::ctDown, P); }
  static vcl::Extended RoundByValue(vcl::Extended AValue, qrl::TQvRoundTypes AType, vcl::Extended AFactor) {
    return qrl::QRLFloat::RoundByValue(AValue, AType, AFactor);
  }
  static vcl::Integer DecimalPlacesCount(vcl::Extended AFloat) { return qrl::QRLFloat::DecimalPlacesCount(AFloat); }

  static vcl::String FloatToStr(vcl::Extended AValue, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::FloatToStr(AValue, ADecimalSeparator);
  }
  static vcl::String FloatToStrF(vcl::Extended AValue, vcl::TFloatFormat AFormat, vcl::Integer APrecision,
                                 vcl::Integer ADigits, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::FloatToStrF(AValue, AFormat, APrecision, ADigits, ADecimalSeparator);
  }
  static vcl::String FormatFloat(vcl::StringView AFormat, vcl::Extended AValue, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::FormatFloat(AFormat, AValue, ADecimalSeparator);
  }
  static bool TryStrToFloat(vcl::StringView AStr, vcl::Extended& AValue, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::TryStrToFloat(AStr, AValue, ADecimalSeparator);
  }
  static vcl::Extended StrToFloat(vcl::StringView AStr, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::StrToFloat(AStr, ADecimalSeparator);
  }
  static vcl::Extended StrToFloatDef(vcl::StringView AStr, vcl::Extended ADefault, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::StrToFloatDef(AStr, ADefault, ADecimalSeparator);
  }
  static bool TextToFloat(const vcl::Char* ABuffer, vcl::Extended& AValue, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::TextToFloat(ABuffer, AValue, ADecimalSeparator);
  }
  static bool TextToFloat(const vcl::Char* ABuffer, vcl::Currency& AValue, vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::TextToFloat(ABuffer, AValue, ADecimalSeparator);
  }
  static vcl::String Format(vcl::StringView AFormat, std::initializer_list<vcl::TVarRec> AArgs,
                            vcl::StringView ADecimalSeparator) {
    return qrl::QRLFloat::Format(AFormat, AArgs, ADecimalSeparator);
  }
};

/// The value's text with "." as the decimal separator.
vcl::String FloatToStrDot(vcl::Extended AValue);
/// 0 for a blank text; else the text read with "." as the decimal separator, or failing that with
/// the locale's; 0 when neither reads it. Never raises.
vcl::Extended StrToFloatDot(vcl::StringView AText);
/// The reading of StrToFloatDot that tells a number from other text: True with AValue set when the
/// text (not blank) reads with "." as the decimal separator, or failing that with the locale's;
/// False, AValue untouched, for a blank text and any text neither reads. Never raises.
bool TryStrToFloatDot(vcl::StringView AText, vcl::Extended& AValue);
/// AValue rounded by the process-wide rounding setting of kind AKind: arithmetically to 2, 3 or 4
/// places for the kinds 0, 1 and 2, to 5 places for any other kind.
vcl::Extended RoundBySetting(vcl::Extended AValue, vcl::Integer AKind);
/// AValue rounded by a packed rounding setting: bits 0-7 the rounding type (0: AValue unchanged),
/// bits 8-23 the step's signed mantissa, bits 24-31 its signed decimal exponent.
vcl::Extended RoundByPacked(vcl::Extended AValue, vcl::Integer ASetting);
/// AMantissa × 10^AExponent.
vcl::Extended StepFromPacked(vcl::SmallInt AMantissa, vcl::ShortInt AExponent);
/// qrl::QRLFloat::RoundByValue.
vcl::Extended RoundByStep(vcl::Extended AValue, qrl::TQvRoundTypes AType, vcl::Extended AStep);

// ---------------------------------------------------------------------------------------------
// Dates

/// How a list of date intervals joins.
enum TQvIntervalsState : vcl::Byte {
  tistContinuous = 0,
  tistDiscontinuous = 1,
  tistOverlapped = 2,
  tistNone = 3,
  tistReverted = 4,
};

/// A set of TQvIntervalsState: bit (1 << state) for each member; 0 is the empty set.
using TqvIntervalsStates = vcl::Byte;

/// The set bit of one state.
constexpr TqvIntervalsStates IntervalsStateBit(TQvIntervalsState AState) {
  return static_cast<TqvIntervalsStates>(1u << AState);
}

class CFxDate {
 public:
  CFxDate() = delete;

  // ---- Periods

  /// 1 for months 1-3, 2 for 4-6, 3 for 7-9, 4 for any other value (invalid months included).
  static vcl::Word QuarterForMonth(vcl::Word AMonth);
  /// 2 for a month above 6, else 1.
  static vcl::Word HalfYearForMonth(vcl::Word AMonth);
  /// The first day of the month. Raises EConvertError for an invalid year or month.
  static vcl::TDateTime StartOfMonth(vcl::Word AYear, vcl::Word AMonth);
  static vcl::TDateTime StartOfMonth(vcl::TDateTime ADate);
  /// The last day of the month (00:00). Raises EConvertError for an invalid year or month.
  static vcl::TDateTime EndOfMonth(vcl::Word AYear, vcl::Word AMonth);
  static vcl::TDateTime EndOfMonth(vcl::TDateTime ADate);
  /// First and last day of ADate's quarter and half-year.
  static vcl::TDateTime StartOfQuarter(vcl::TDateTime ADate);
  static vcl::TDateTime EndOfQuarter(vcl::TDateTime ADate);
  static vcl::TDateTime StartOfHalfYear(vcl::TDateTime ADate);
  static vcl::TDateTime EndOfHalfYear(vcl::TDateTime ADate);
  /// The number of whole calendar months lying entirely within ADateFrom..ADateTo (1 January to
  /// 31 March gives 3, 2 January to 31 March 2, 1 January to 30 March 2); 0 for a reversed range.
  static vcl::Integer CountOfCalendarMonths(vcl::TDateTime ADateFrom, vcl::TDateTime ADateTo);
  /// True when AFirstDate lies in an earlier month than ASecondDate.
  static bool DateIsInPreviousMonths(vcl::TDateTime AFirstDate, vcl::TDateTime ASecondDate);
  /// Sorts AIntervals ("yyyymmdd|yyyymmdd" lines, both days inclusive) in place and tells how
  /// they join: only tistContinuous when each interval begins the day after the previous one
  /// ends; otherwise the problems met (tistDiscontinuous, tistOverlapped, tistReverted for a last
  /// day before the first). The empty list gives the empty set. Raises EConvertError for a day
  /// that is no valid date.
  static TqvIntervalsStates CheckIntervalsState(std::vector<vcl::String>& AIntervals);

  // ---- Values and comparison

  /// The platform's null date (0), which stands for a missing date.
  static vcl::TDateTime NullDate() { return 0; }
  /// True when AValue lies within one millisecond of the null date.
  static bool IsNullDate(vcl::TDateTime AValue);
  /// 0 when the values lie within one millisecond of each other, else -1 or 1.
  static vcl::Integer CompareDateTime(vcl::TDateTime ADateTime1, vcl::TDateTime ADateTime2);
  /// CompareDateTime = 0.
  static bool Equal(vcl::TDateTime ADateTime1, vcl::TDateTime ADateTime2);
  /// The date; a year below 100 is the year of that ending nearest to the current year (the later
  /// on a tie: 76 in 2026 is 2076). Raises EConvertError for an invalid date.
  static vcl::TDateTime EncodeDate(vcl::Word AYear, vcl::Word AMonth, vcl::Word ADay);
  /// The year for 0, the month for 1, the day for 2, 0 for any other value.
  static vcl::Integer DecodeDate(vcl::TDateTime ADate, vcl::Integer WhatToReturn);
  static vcl::Integer GetYear(vcl::TDateTime ADate);
  static vcl::Integer GetMonth(vcl::TDateTime ADate);
  static vcl::Integer GetDay(vcl::TDateTime ADate);
  /// 1 for Monday .. 7 for Sunday.
  static vcl::Integer DayOfTheWeek(vcl::TDateTime ADate);
  /// The week of the year: week 1 holds 1 January when that is a Monday to Thursday; otherwise
  /// the days before the first Monday are week 53. Never folded into the next year (31 December
  /// may be week 53 where the next year's week 1 has begun). Expects a whole date.
  static vcl::Integer WeekNumber(vcl::TDateTime ADate);
  /// The Monday that begins week AWeekNr of AYear: week 1 begins on the first Monday when
  /// 1 January is a Thursday to Sunday, else on the Monday on or before 1 January.
  static vcl::TDateTime BeginOfWeekDate(vcl::Integer AYear, vcl::Integer AWeekNr);
  /// Easter Sunday of AYear; right for the Gregorian years 1900-2099 only.
  static vcl::TDateTime EasterDate(vcl::Word AYear);
  /// True when ADate equals exactly one of the public holidays of its year in the table of the
  /// localization the platform is built for (a date with a time of day never does).
  static bool DateIsHoliday(vcl::TDateTime ADate);
  /// The same with the table of ALocalization: the Slovak table for lkSlovak, the Czech one for
  /// lkCzech and lkSwitzer (Good Friday is a Czech holiday from 2016 on). Raises EAssertionFailed
  /// with CFxLocalization::UnknownLocalizationText for any other value.
  static bool DateIsHoliday(vcl::TDateTime ADate, qrl::CFxLocalization::TKind ALocalization);
  /// ADate moved by AHours (>= 0) hours, to the whole minute (seconds are dropped). Raises
  /// EConvertError for a negative or non-finite AHours.
  static vcl::TDateTime AddHours(vcl::TDateTime ADate, double AHours);

  // ---- Texts

  /// For "CZ": "den" for 1, "dny" for 2-4, "dnů" otherwise (0 included); for "EN": "den" for 1,
  /// "dny" otherwise; any other code (compared exactly, "cz" included) gives an empty text.
  static vcl::String DayDescription(vcl::Word ADayNum, vcl::StringView ALocalization);
  /// The same rule with "měsíc", "měsíce", "měsíců".
  static vcl::String MonthDescription(vcl::Word AMonthNum, vcl::StringView ALocalization);
  /// The same rule with "rok", "roky", "let".
  static vcl::String YearDescription(vcl::Word AYearNum, vcl::StringView ALocalization);
  /// Empty for the null date (exact), else the date in the short date format.
  static vcl::String ShortDateStr(vcl::TDateTime ADate);
  /// Empty for the null date (exact), else the date in the long date format.
  static vcl::String LongDateStr(vcl::TDateTime ADate);
  /// The short date format, a space and the short time format.
  static vcl::String ShortDateTimeFormat();
  /// ADate formatted with ShortDateTimeFormat.
  static vcl::String ShortDateTimeStr(vcl::TDateTime ADate);
  /// ADate in the short date format; a non-empty AShortDateFormat replaces the format and the
  /// first character of a non-empty ADateSeparator the date separator.
  static vcl::String DateToStr(vcl::TDateTime ADate, vcl::StringView AShortDateFormat = {},
                               vcl::StringView ADateSeparator = {});
  /// Eight digits yyyymmdd, also for the null date ("18991230").
  static vcl::String DateToYYYYMMDD(vcl::TDateTime ADate);
  /// The date of characters 1-4, 5-6 and 7-8 (a year below 100 by EncodeDate's rule). Raises
  /// EConvertError for a text that gives no valid date.
  static vcl::TDateTime YYYYMMDDToDate(vcl::StringView AYYYYMMDD);
  /// A text of days and hours by AFormat (ASCII case ignored): "NULL" makes the null date an
  /// empty text, "DAYS" asks for the whole days followed by ADayText, "TIME" for the short time
  /// (hour of two digits at least) followed by AHourText; a format with neither is a plain
  /// FormatDateTime format. 2.25 with "DAYS TIME", "dny", "hod." gives "2 dny 06:00 hod.".
  static vcl::String DateToDayAndHours(vcl::StringView AFormat, vcl::TDateTime ADate,
                                       vcl::StringView ADayText, vcl::StringView AHourText);

  // ---- Parsing

  /// Reads AStrDate by the short date format (see qrl::CFxDateTime::TryStrToDateFmt); False on
  /// any failure. An empty text gives True and the null date.
  static bool TryStrToDate(vcl::StringView AStrDate, vcl::TDateTime& ADate);
  /// The same with the short date format, a space and the short time format as the format; a last
  /// word with the time separator is read as the time of day ("5.11.2023 10:20").
  static bool TryStrToDateTime(vcl::StringView AStrDate, vcl::TDateTime& ADate);
  /// The Try forms; raise EConvertError "'<text>' is not a valid date" on failure.
  static vcl::TDateTime StrToDate(vcl::StringView AStrDate);
  static vcl::TDateTime StrToDateTime(vcl::StringView AStrDate);
  /// The class library's date reading with the short date format and separator replaced as in
  /// DateToStr. Raises EConvertError for invalid text.
  static vcl::TDateTime StrToDateEx(vcl::StringView AStr, vcl::StringView AShortDateFormat,
                                    vcl::StringView ADateSeparator);
};

// ---- Global date routines

/// The year, month or day of ADate.
vcl::Word YearOfDate(vcl::TDateTime ADate);
vcl::Word MonthOfDate(vcl::TDateTime ADate);
vcl::Word DayOfDate(vcl::TDateTime ADate);
/// Year for 0, month for 1, day for 2, else 0.
vcl::Word DecodeDatePart(vcl::TDateTime ADate, vcl::Integer AKind);
/// CFxDate::EncodeDate: the two-digit year rule, then the date. Raises EConvertError.
vcl::TDateTime EncodeDateShortYear(vcl::Word AYear, vcl::Word AMonth, vcl::Word ADay);
/// Empty for the date value 0 (exact), else eight digits yyyymmdd.
vcl::String DateToYYYYMMDD(vcl::TDateTime ADate);
/// The date of an 8-character text yyyymmdd (years as written); the null date for any other
/// length or any text that gives no valid date. Never raises.
vcl::TDateTime YYYYMMDDToDate(vcl::StringView AText);
/// The reading of YYYYMMDDToDate that tells a date from other text: True with ADate set for an
/// 8-character text yyyymmdd that gives a valid date; False, ADate untouched, otherwise. Never
/// raises.
bool TryYYYYMMDDToDate(vcl::StringView AText, vcl::TDateTime& ADate);

}  // namespace core
