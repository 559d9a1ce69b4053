// The platform's date and time toolkit: date texts read by an explicit format, ISO 8601 and JSON
// dates, duration texts, month steps that keep the day of a template, local time against UTC, and
// the class library's conversions bound to the platform format settings.
//
// Every operation reads the calling thread's copy of the platform format settings
// (QRLFormatSettings::New), taken on the first use on that thread; the unit's clean-up procedure
// (ClearThreadCache, registered by InitializeDateTimeUnit) drops it, so a later use takes a fresh copy.
//
//   TDateTime d;
//   qrl::CFxDateTime::TryStrToDateFmt(u"DD.MM.YYYY", u"05.11.2023", d);   // 2023-11-05
//   qrl::CFxDateTime::FormatDurationInS(3725.5, 2, true);                  // "01:02:05,50"
#pragma once

#include "base/FormatSettings.h"
#include "base/Types.h"

namespace qrl {

class CFxDateTime {
 public:
  CFxDateTime() = delete;

  /// The calling thread's copy of the platform format settings (taken on first use).
  static const vcl::TFormatSettings& Settings();
  /// Drops the calling thread's copy; the next operation on the thread takes a fresh one. Harmless
  /// on a thread without a copy. This is the unit's per-thread clean-up procedure.
  static void ClearThreadCache();

  /// The default date format by the date order of the short date format: "DD.MM.YYYY" (day first),
  /// "MM.DD.YYYY" (month first) or "YYYY.MM.DD" (year first), "." standing for the date separator.
  static vcl::String DefDateFormat();
  /// An edit mask by date order: "!99/99/9999;1;" (day or month first) or "!9999/99/99;1;" (year
  /// first), followed by BlanksChar.
  static vcl::String DefDateMask(vcl::Char BlanksChar);
  /// True when the date decodes to year 1..9999, month 1..12 and a day within that month.
  static bool ValidDate(vcl::TDateTime ADate);

  /// StrToDateFmt with the short date format of the settings.
  static vcl::TDateTime StrToDateFmt(vcl::StringView S);
  /// TryStrToDateFmt; raises EConvertError "'<S>' is not a valid date and time" on failure.
  static vcl::TDateTime StrToDateFmt(vcl::StringView DateFormat, vcl::StringView S);
  /// TryStrToDateFmt; on failure the whole-day part of Default (truncated toward zero). Never raises.
  static vcl::TDateTime StrToDateFmtDef(vcl::StringView DateFormat, vcl::StringView S,
                                        vcl::TDateTime Default);
  /// Reads S by DateFormat: first position by position under the format's D, M, MMM and Y runs
  /// (a two-digit year lies in the 100 years that begin 60 years before the current year), then,
  /// when that gives no valid date, as two or three numbers divided by the date separator in the
  /// format's date order (two numbers take the current year). An empty S gives True and the null
  /// date. False (ADate untouched) for anything else; never raises.
  static bool TryStrToDateFmt(vcl::StringView DateFormat, vcl::StringView S, vcl::TDateTime& ADate);

  /// True when the text has at least 8 characters, starts with a digit and ISO8601ToDateTime reads
  /// it without an exception.
  static bool IsISO8601DateTime(vcl::StringView AISO8601Date);
  /// Reads "yyyy-mm-dd" or "yyyymmdd", optionally followed by "T" and "hh:mm:ss.zzz" or
  /// "hhmmss.zzz" (trailing pieces may be missing and count 0; a fraction is read as a decimal
  /// fraction of a second, ".5" being 500 ms) and a zone "Z", "+hh:mm", "-hhmm". A value with a
  /// zone is converted to local time; without one it is local time already. Raises EConvertError
  /// for a piece that is no number and for an invalid date or time.
  static vcl::TDateTime ISO8601ToDateTime(vcl::StringView AISO8601Date);
  /// The value converted to UTC as "yyyy-mm-ddThh:mm:ss.zzzZ" (":" printing the time separator).
  /// Raises EConvertError "Invalid argument to date encode" for NaN and the infinities.
  static vcl::String DateTimeToISO8601(vcl::TDateTime ADateTime);
  /// Reads "/Date(<milliseconds since 1970-01-01 UTC>)/" (blanks around allowed) into local time.
  /// A text without that frame gives 0; a frame around text that is no number, or a number that
  /// is no moment of the years 1..9999, raises EConvertError "'<text>' is not a valid date and time".
  static vcl::TDateTime JsonDateToDateTime(vcl::StringView AJsonDate);
  /// "/Date(<milliseconds since 1970-01-01 UTC>)/" of the local value ADateTime, the milliseconds
  /// rounded to a whole number and written in plain digits ("/Date(-86400000)/"). Raises
  /// EConvertError for a value outside the years 1..9999.
  static vcl::String DateTimeToJsonDate(vcl::TDateTime ADateTime);

  /// A duration as "h:mm:ss" or, with APrecision (clamped to 0..4) above 0, "h:mm:ss,ff" with
  /// APrecision fraction digits; hours are not wrapped at 24 and have two digits at least with
  /// ADoubleDigitHour. Whole seconds round halves to even without fraction digits and are cut
  /// with them; fraction digits that round up to a whole second carry into the seconds (5.999 at
  /// two places is "0:00:06,00"). A negative duration gets "-" and single-digit hours. Separators are the settings'
  /// time and decimal separators. Raises EInvalidOp for an infinite or NaN duration and for one
  /// beyond the 64-bit range of seconds.
  static vcl::String FormatDurationInS(double ADurationInS, vcl::Integer APrecision,
                                       bool ADoubleDigitHour);
  /// FormatDurationInS of a duration given in days.
  static vcl::String FormatDurationInDateTime(double ADurationInDatetime, vcl::Integer APrecision);
  /// The value in the short date format, a space, and the long time format.
  static vcl::String ToStr(vcl::TDateTime ADateTime);

  /// The class library's IncMonth: the day is cut to the last day of a shorter month. Raises
  /// EConvertError when the result leaves the years 1..9999.
  static vcl::TDateTime IncMonth(vcl::TDateTime ADateTime, vcl::Integer ANumberOfMonths);
  /// IncMonth, after which a day cut short by an earlier step is restored toward the template's
  /// day as far as the new month allows (the time of day stays). Stepping 31 December by two
  /// months each time gives the last day of February, then 30 April, 30 June, 31 August.
  static vcl::TDateTime IncMonthWithCorrectLastDay(vcl::TDateTime ADateTime,
                                                   vcl::Integer ANumberOfMonths,
                                                   vcl::TDateTime ATemplateDateTime);
  /// The first date of the series AStartDate, +N months, +2N months, ... (days restored as in
  /// IncMonthWithCorrectLastDay) that lies strictly after AActualDate (0: now). AStartDate itself
  /// when it is already later. Raises EArgumentOutOfRangeException for N <= 0 when a step is
  /// needed (the series would never pass AActualDate).
  static vcl::TDateTime FindNextDate(vcl::TDateTime AStartDate, vcl::Integer ANumberOfMonths,
                                     vcl::TDateTime AActualDate);

  /// Local time to UTC by the local zone's offset at that moment; 0 stays 0.
  static vcl::TDateTime DateTimeLocal2UTC(vcl::TDateTime ALocalDateTime);
  /// UTC to local time; 0 stays 0.
  static vcl::TDateTime DateTimeUTC2Local(vcl::TDateTime AnUTCDateTime);

  /// The class library's conversions with the settings.
  static vcl::String DateTimeToStr(vcl::TDateTime DateTime);
  static vcl::String FormatDateTime(vcl::StringView Format, vcl::TDateTime DateTime);
  /// Raises EConvertError "'<S>' is not a valid date and time".
  static vcl::TDateTime StrToDateTime(vcl::StringView S);
  static vcl::TDateTime StrToDateTimeDef(vcl::StringView S, vcl::TDateTime Default);
  static bool TryStrToDateTime(vcl::StringView S, vcl::TDateTime& Value);

  /// The century window of two-digit years, in years before the current year.
  static constexpr vcl::Integer CenturyWindow = 60;
};

/// Load-time work of this unit: registers ClearThreadCache with the per-thread clean-up registry.
void InitializeDateTimeUnit();
/// Unload-time work: unregisters it (running it once for the finalising thread).
void FinalizeDateTimeUnit();

}  // namespace qrl
