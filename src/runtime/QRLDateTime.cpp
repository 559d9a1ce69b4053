// The platform's date and time toolkit.
#include "runtime/QRLDateTime.h"

#include <cmath>
#include <optional>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/SysUtils.h"
#include "base/ThreadLocal.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLThreadCleanup.h"

namespace qrl {

using vcl::Char;
using vcl::Integer;
using vcl::Int64;
using vcl::String;
using vcl::StringView;
using vcl::TDateTime;
using vcl::Word;

namespace {

// Empty until Settings() first needs it on a thread, and emptied again by ClearThreadCache.
vcl::TThreadLocal<std::optional<vcl::TFormatSettings>> gSettings;  // per thread

// A date value of the years 1..9999: its day lies in the calendar, whatever its time of day (before
// the null date the time is taken from the day, so 1.1.0001 12:00 is -693593.5).
bool InCalendar(TDateTime AValue) { return AValue > vcl::MinDateTime - 1 && AValue <= vcl::MaxDateTime; }

enum class TDateOrder { doMDY, doDMY, doYMD };

// The first day, month or year letter decides, and "e" counts as a year. Other characters are
// passed over; a format without such a letter is taken as day, month, year.
TDateOrder GetDateOrder(StringView AFormat) {
  for (Char c : AFormat) {
    switch (c) {
      case u'D': case u'd': return TDateOrder::doDMY;
      case u'E': case u'e': case u'Y': case u'y': return TDateOrder::doYMD;
      case u'M': case u'm': return TDateOrder::doMDY;
      default: break;
    }
  }
  return TDateOrder::doDMY;
}

Char UpCaseAscii(Char AC) { return (AC >= u'a' && AC <= u'z') ? Char(AC - 32) : AC; }

// Changes ASCII letters one for one, so the result keeps its length. ReadField depends on that,
// because it uses positions in the upper-cased format as positions in the text.
String UpperAscii(StringView AS) {
  String r(AS);
  for (Char& c : r) c = UpCaseAscii(c);
  return r;
}

// -1 means the current year; a year below 100 lies in the 100 years that begin CenturyWindow
// years before the current year.
Integer ExpandYear(Integer AYear) {
  const Integer current = vcl::CurrentYear();
  if (AYear == -1) return current;
  if (AYear >= 100) return AYear;
  const Integer base = current - CFxDateTime::CenturyWindow;
  // The short year is put into the century of base and moved on by 100 when it falls before base.
  // With the current year 2024 and a window of 50, base is 1974: 80 gives 1980, while 30 gives
  // 1930 and then 2030.
  AYear += (base / 100) * 100;
  if (AYear < base) AYear += 100;
  return AYear;
}

bool ValidYMD(Integer AY, Integer AM, Integer AD) {
  // The order of the tests matters: year and month are known to be in range before they are cast
  // to Word and passed to DaysInAMonth.
  return AY >= 1 && AY <= 9999 && AM >= 1 && AM <= 12 && AD >= 1 &&
         AD <= vcl::DaysInAMonth(static_cast<Word>(AY), static_cast<Word>(AM));
}

// The text of S under the run of AFieldChar that starts at the first occurrence of ARun in the
// upper-cased format, blanks left out. nullopt when the format has no such run or S is longer than
// the format.
std::optional<String> ReadField(StringView AUpperFormat, StringView S, StringView ARun,
                                Char AFieldChar) {
  // Format and text are matched column by column. Under "DD.MM.YYYY" the text "05.03.2024" has
  // "03" in the M columns. Longer text cannot line up with the format and is refused.
  if (S.size() > AUpperFormat.size()) return std::nullopt;
  const size_t at = AUpperFormat.find(ARun);
  if (at == StringView::npos) return std::nullopt;
  String text;
  for (size_t i = at; i < AUpperFormat.size() && i < S.size() && AUpperFormat[i] == AFieldChar; ++i)
    if (S[i] != u' ') text.push_back(S[i]);
  return text;
}

// Three cases are kept apart: AInitial when the format has no such field or the text is too long,
// AEmpty when the columns are blank or beyond the text, and -1 when they hold no number.
Integer ReadNumericField(StringView AUpperFormat, StringView S, Char AFieldChar, Integer AInitial,
                         Integer AEmpty) {
  const Char run[1] = {AFieldChar};
  const std::optional<String> text = ReadField(AUpperFormat, S, StringView(run, 1), AFieldChar);
  if (!text) return AInitial;
  if (text->empty()) return AEmpty;
  return vcl::StrToIntDef(*text, -1);
}

// The month whose long name begins with AText (ignoring case by the locale); -1 when none does.
Integer MonthByName(StringView AText, const vcl::TFormatSettings& AFs) {
  for (Integer i = 0; i < 12; ++i) {
    const String& name = AFs.LongMonthNames[i];
    if (name.empty()) continue;
    // The name is cut to the length of AText, so an abbreviation matches and the earliest month
    // wins: with English names "Ma" is March, 3. Empty text would match the first named month, so
    // the caller must deal with it beforehand.
    if (vcl::AnsiSameText(AText, StringView(name).substr(0, AText.size()))) return i + 1;
  }
  return -1;
}

// The free scan of a date: numbers divided by the date separator, in the format's date order.
class TDateScanner {
 public:
  TDateScanner(StringView S, Char ASeparator) : FS(S), FSep(ASeparator) {}

  void SkipSpaces() {
    while (FPos < FS.size() && FS[FPos] == u' ') ++FPos;
  }
  bool ReadNumber(Integer& AValue) {
    SkipSpaces();
    const size_t start = FPos;
    AValue = 0;
    // Stops once the value has reached 1000, which rules out overflow. Of "20245" it reads 2024
    // and leaves the 5, on which the scan then fails.
    while (FPos < FS.size() && FS[FPos] >= u'0' && FS[FPos] <= u'9' && AValue < 1000) {
      AValue = AValue * 10 + (FS[FPos] - u'0');
      ++FPos;
    }
    return FPos > start;
  }
  bool ReadSeparator() {
    const size_t saved = FPos;
    SkipSpaces();
    if (FPos < FS.size() && FS[FPos] == FSep) {
      ++FPos;
      return true;
    }
    // A failed attempt also gives back the blanks it skipped, so the position is as before the
    // call.
    FPos = saved;
    return false;
  }
  void SkipToDigit() {
    while (FPos < FS.size() && !(FS[FPos] >= u'0' && FS[FPos] <= u'9')) ++FPos;
  }
  bool AtEnd() const { return FPos >= FS.size(); }

 private:
  StringView FS;
  Char FSep;
  size_t FPos = 0;
};

// AY, AM and AD may be overwritten even when the result is false, so they count after success
// alone.
bool ScanDate(StringView S, TDateOrder AOrder, const vcl::TFormatSettings& AFs, Integer& AY,
              Integer& AM, Integer& AD) {
  TDateScanner scan(S, AFs.DateSeparator);
  // A short format that begins with "g" puts text before the first number; that text is skipped.
  if (!AFs.ShortDateFormat.empty() && (AFs.ShortDateFormat[0] == u'g' || AFs.ShortDateFormat[0] == u'G'))
    scan.SkipToDigit();
  Integer n1, n2, n3;
  if (!scan.ReadNumber(n1) || !scan.ReadSeparator() || !scan.ReadNumber(n2)) return false;
  // A second separator must be followed by a third number. Without one, the date is made of two
  // numbers and takes the current year.
  if (scan.ReadSeparator()) {
    if (!scan.ReadNumber(n3)) return false;
    switch (AOrder) {
      case TDateOrder::doMDY: AM = n1; AD = n2; AY = n3; break;
      case TDateOrder::doDMY: AD = n1; AM = n2; AY = n3; break;
      case TDateOrder::doYMD: AY = n1; AM = n2; AD = n3; break;
    }
    AY = ExpandYear(AY);
  } else {
    AY = vcl::CurrentYear();
    if (AOrder == TDateOrder::doDMY) {
      AD = n1;
      AM = n2;
    } else {
      // Both remaining orders put the month before the day, so with "-" as the separator "3-15" is
      // 15 March.
      AM = n1;
      AD = n2;
    }
  }
  // One more separator may follow the last number, as in "1.3.2024."; after it blanks are
  // accepted, and anything else fails AtEnd.
  scan.ReadSeparator();
  scan.SkipSpaces();
  return ValidYMD(AY, AM, AD) && scan.AtEnd();
}

// A piece of an ISO 8601 text: characters AIndex.. (1-based) of ACount; 0 when it lies beyond the
// end; else read by StrToInt (which raises EConvertError for a piece that is no number).
Integer IsoPiece(StringView S, Integer AIndex, Integer ACount) {
  // A missing piece reads as 0. That is a valid time part, so "T10" means 10:00, but as a month or
  // day it is refused by EncodeDate.
  if (AIndex > static_cast<Integer>(S.size())) return 0;
  return vcl::StrToInt(vcl::Copy(S, AIndex, ACount));
}

// The fraction of a second: up to three digits from AIndex, read as a decimal fraction.
Integer IsoMilliseconds(StringView S, Integer AIndex) {
  if (AIndex > static_cast<Integer>(S.size())) return 0;
  String digits = vcl::Copy(S, AIndex, 3);
  Integer value = 0;
  for (Char c : digits) {
    if (c < u'0' || c > u'9') throw vcl::EConvertError(u"'" + digits + u"' is not a valid integer value");
    value = value * 10 + (c - u'0');
  }
  // Fewer than three digits are scaled up, because they are a fraction: "5" is 500 ms and "05" is
  // 50 ms.
  for (size_t i = digits.size(); i < 3; ++i) value *= 10;
  return value;
}

Word ToWord(Integer AValue) {
  // A value outside 0..65535 cannot name a date or time part; EncodeDate/EncodeTime refuse it.
  return (AValue < 0 || AValue > 0xFFFF) ? Word(0xFFFF) : static_cast<Word>(AValue);
}

String PadInt(Int64 AValue, Integer AMinDigits) {
  String s = vcl::IntToStr(AValue);
  while (static_cast<Integer>(s.size()) < AMinDigits) s.insert(s.begin(), u'0');
  return s;
}

}  // namespace

// The reference points into this thread's cache and becomes invalid with ClearThreadCache, so it
// should not be stored. Until then the thread keeps the settings made at its first call, even if
// their source has changed.
const vcl::TFormatSettings& CFxDateTime::Settings() {
  std::optional<vcl::TFormatSettings>& settings = gSettings.Get();
  if (!settings) settings = QRLFormatSettings::New();
  return *settings;
}

void CFxDateTime::ClearThreadCache() { gSettings.Reset(); }

String CFxDateTime::DefDateFormat() {
  const vcl::TFormatSettings& fs = Settings();
  const String sep(1, fs.DateSeparator);
  switch (GetDateOrder(fs.ShortDateFormat)) {
    case TDateOrder::doMDY: return u"MM" + sep + u"DD" + sep + u"YYYY";
    case TDateOrder::doYMD: return u"YYYY" + sep + u"MM" + sep + u"DD";
    default: return u"DD" + sep + u"MM" + sep + u"YYYY";
  }
}

String CFxDateTime::DefDateMask(Char BlanksChar) {
  const String mask = GetDateOrder(Settings().ShortDateFormat) == TDateOrder::doYMD
                          ? String(u"!9999/99/99;1;")
                          : String(u"!99/99/9999;1;");
  // The character for blanks becomes the third part of the mask: with "_" the result is
  // "!99/99/9999;1;_".
  return mask + BlanksChar;
}

bool CFxDateTime::ValidDate(TDateTime ADate) {
  // NaN and the infinities have no day, so they are answered before DecodeDate splits the value.
  if (!std::isfinite(ADate)) return false;
  Word y, m, d;
  vcl::DecodeDate(ADate, y, m, d);
  return vcl::IsValidDate(y, m, d);
}

TDateTime CFxDateTime::StrToDateFmt(StringView S) {
  return StrToDateFmt(Settings().ShortDateFormat, S);
}

TDateTime CFxDateTime::StrToDateFmt(StringView DateFormat, StringView S) {
  TDateTime result;
  if (!TryStrToDateFmt(DateFormat, S, result))
    throw vcl::EConvertError(u"'" + String(S) + u"' is not a valid date and time");
  return result;
}

TDateTime CFxDateTime::StrToDateFmtDef(StringView DateFormat, StringView S, TDateTime Default) {
  TDateTime result;
  // Empty text counts as read and gives 0 here, not Default.
  if (TryStrToDateFmt(DateFormat, S, result)) return result;
  // The time of day is cut off, so that the default is a plain date like a parsed one.
  return std::trunc(Default);
}

bool CFxDateTime::TryStrToDateFmt(StringView DateFormat, StringView S, TDateTime& ADate) {
  if (S.empty()) {
    ADate = 0;
    return true;
  }
  const vcl::TFormatSettings& fs = Settings();
  const String upper = UpperAscii(DateFormat);

  Integer month = 0;
  // "MMM" is looked for before "M", because a search for "M" would find the same run and read the
  // name as a number. An unknown or blank name gives -1, which fails ValidYMD and leads to the
  // free scan.
  if (std::optional<String> name = ReadField(upper, S, u"MMM", u'M'))
    month = name->empty() ? -1 : MonthByName(*name, fs);
  // A blank month column means the current month. When the format has no month, or the text is
  // longer than the format, month stays 0 and the free scan has to decide.
  if (month == 0) month = ReadNumericField(upper, S, u'M', 0, vcl::MonthOf(vcl::Now()));
  // A format without a day means the first of the month, whereas a blank day column gives -1 and
  // is not accepted.
  Integer day = ReadNumericField(upper, S, u'D', 1, -1);
  // A year missing from the format and a blank year column both end as the current year, the
  // latter through the -1 that ExpandYear replaces.
  Integer year = ReadNumericField(upper, S, u'Y', vcl::CurrentYear(), -1);
  year = ExpandYear(year);

  // Reading by columns comes first, and the free scan replaces all three values if they form no
  // date. With "." as the separator, "5.3.2024" under "dd.mm.yyyy" has "5." in the day columns,
  // which is no number, so the scan reads it as 5 March 2024.
  if (!ValidYMD(year, month, day) &&
      !ScanDate(S, GetDateOrder(DateFormat), fs, year, month, day))
    return false;
  return vcl::TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month),
                            static_cast<Word>(day), ADate);
}

bool CFxDateTime::IsISO8601DateTime(StringView AISO8601Date) {
  // Eight characters are the shortest full date, "yyyymmdd". This cheap test spares most other
  // text the cost of an exception.
  if (AISO8601Date.size() < 8 || AISO8601Date[0] < u'0' || AISO8601Date[0] > u'9') return false;
  try {
    // The parser itself is the test, so this function accepts no text that ISO8601ToDateTime would
    // refuse.
    ISO8601ToDateTime(AISO8601Date);
    return true;
  } catch (...) {
    return false;
  }
}

TDateTime CFxDateTime::ISO8601ToDateTime(StringView AISO8601Date) {
  StringView datePart = AISO8601Date;
  StringView timePart = u"00:00:00.000";
  // Cutting at "T" first keeps the dashes of the date out of the search for a zone offset below.
  // Text without "T" is midnight, with no zone.
  const size_t t = AISO8601Date.find(u'T');
  if (t != StringView::npos) {
    datePart = AISO8601Date.substr(0, t);
    timePart = AISO8601Date.substr(t + 1);
  }

  bool withZone = false;
  Integer offsetSign = 0;
  StringView offset;
  if (size_t z = timePart.find(u'Z'); z != StringView::npos) {
    timePart = timePart.substr(0, z);
    withZone = true;
  } else {
    size_t at = timePart.find(u'+');
    // The sign is the reverse of the written one, since the offset has to be taken off to reach
    // UTC: 12:00+02:00 is 10:00 UTC, and 12:00-02:00 is 14:00 UTC.
    offsetSign = -1;
    if (at == StringView::npos) {
      at = timePart.find(u'-');
      offsetSign = 1;
    }
    if (at != StringView::npos) {
      offset = timePart.substr(at + 1);
      timePart = timePart.substr(0, at);
      withZone = true;
    } else {
      // Neither sign was found, so the text has no zone and its value is returned without any
      // shift.
      offsetSign = 0;
    }
  }

  const Integer year = IsoPiece(datePart, 1, 4);
  Integer month, day;
  // A dash marks the long form. In "2024-03-05" the month starts at 6 and the day at 9; in
  // "20240305" they start at 5 and 7.
  if (datePart.find(u'-') != StringView::npos) {
    month = IsoPiece(datePart, 6, 2);
    day = IsoPiece(datePart, 9, 2);
  } else {
    month = IsoPiece(datePart, 5, 2);
    day = IsoPiece(datePart, 7, 2);
  }

  const Integer hours = IsoPiece(timePart, 1, 2);
  Integer minutes, seconds, millis;
  // The same choice for the time: "10:20:30.5" has its fraction at 10, "102030.5" at 8. The
  // character before the fraction is not examined, so a comma serves as well as a point.
  if (timePart.find(u':') != StringView::npos) {
    minutes = IsoPiece(timePart, 4, 2);
    seconds = IsoPiece(timePart, 7, 2);
    millis = IsoMilliseconds(timePart, 10);
  } else {
    minutes = IsoPiece(timePart, 3, 2);
    seconds = IsoPiece(timePart, 5, 2);
    millis = IsoMilliseconds(timePart, 8);
  }

  const TDateTime date = vcl::EncodeDate(ToWord(year), ToWord(month), ToWord(day));
  const TDateTime time = vcl::EncodeTime(ToWord(hours), ToWord(minutes), ToWord(seconds), ToWord(millis));
  // Before 30.12.1899 the whole part counts days back while the fraction still counts the time
  // forward. 29.12.1899 is -1, and 06:00 on that day is -1.25, so the time is subtracted.
  TDateTime result = date < 0 ? date - time : date + time;

  if (offsetSign != 0) {
    const Integer offHours = IsoPiece(offset, 1, 2);
    // "+05:30" has its minutes at 4 and "+0530" at 3; "+05" has none and gives 0.
    const Integer offMinutes =
        offset.find(u':') != StringView::npos ? IsoPiece(offset, 4, 2) : IsoPiece(offset, 3, 2);
    const Int64 offsetMs = (Int64(offHours) * 60 + offMinutes) * 60000;
    // This brings the value to UTC and must come before the conversion to local time below. For
    // "+05:30" the shift is (5 * 60 + 30) * 60000 = 19800000 ms back.
    result = vcl::IncMilliSecond(result, offsetSign * offsetMs);
  }
  if (withZone) result = DateTimeUTC2Local(result);
  return result;
}

String CFxDateTime::DateTimeToISO8601(TDateTime ADateTime) {
  // A value outside the years 1..9999, here or in UTC, has no text of its own: it would be
  // written as the year 0000, which no reader takes back.
  if (!InCalendar(ADateTime)) throw vcl::EConvertError(u"Invalid argument to date encode");
  const TDateTime utc = DateTimeLocal2UTC(ADateTime);
  if (!InCalendar(utc)) throw vcl::EConvertError(u"Invalid argument to date encode");
  const vcl::TFormatSettings& fs = Settings();
  // "T" and "Z" are joined on outside the format strings, because FormatDateTime would read them
  // as format letters.
  return vcl::FormatDateTime(u"yyyy-mm-dd", utc, fs) + u"T" +
         vcl::FormatDateTime(u"hh:mm:ss.zzz", utc, fs) + u"Z";
}

TDateTime CFxDateTime::JsonDateToDateTime(StringView AJsonDate) {
  size_t b = 0, e = AJsonDate.size();
  while (b < e && AJsonDate[b] <= u' ') ++b;
  while (e > b && AJsonDate[e - 1] <= u' ') --e;
  const StringView text = AJsonDate.substr(b, e - b);
  constexpr StringView head = u"/Date(";
  constexpr StringView tail = u")/";
  // The length is tested first, so that head and tail cannot overlap. Text of another shape gives
  // 0, while a bad number within the right shape raises.
  if (text.size() < head.size() + tail.size() || text.substr(0, head.size()) != head ||
      text.substr(text.size() - tail.size()) != tail)
    return 0;
  // The number counts milliseconds from 1.1.1970 UTC: 86400000 is one day, giving 25569 + 1 =
  // 25570, which is 2.1.1970.
  const StringView number = text.substr(head.size(), text.size() - head.size() - tail.size());
  // Days on the continuous time line; before 30.12.1899 a date value counts the day back and the
  // time of day forward, so the line is turned into such a value.
  const double line = vcl::StrToFloat(number) / vcl::MSecsPerDay + vcl::UnixDateDelta;
  // A number that is no moment of the years 1..9999 (1e300, INF, NAN) is refused, never handed on
  // as a date that prints "00.00.0000".
  if (line >= vcl::MinDateTime && line <= vcl::MaxDateTime) {
    const TDateTime local = DateTimeUTC2Local(vcl::TimeLineToDateTime(line));
    // Tested again because the step from UTC to local time can carry a value at either end out of
    // the calendar.
    if (InCalendar(local)) return local;
  }
  throw vcl::EConvertError(u"'" + String(text) + u"' is not a valid date and time");
}

String CFxDateTime::DateTimeToJsonDate(TDateTime ADateTime) {
  if (!InCalendar(ADateTime)) throw vcl::EConvertError(u"Invalid argument to date encode");
  // Whole milliseconds in plain digits: the binary form of a date leaves a trace of a millisecond
  // (2.99988 for 3), which a decimal text would carry, with the locale's decimal comma, into a
  // form other readers take as whole milliseconds.
  const double line = vcl::DateTimeToTimeLine(DateTimeLocal2UTC(ADateTime));
  // Reverses the sum in JsonDateToDateTime: noon UTC on 1.1.1970 is 25569.5 on the line, and 0.5
  // days are 43200000 ms.
  const double ms = std::round((line - vcl::UnixDateDelta) * vcl::MSecsPerDay);
  return u"/Date(" + vcl::IntToStr(static_cast<Int64>(ms)) + u")/";
}

String CFxDateTime::FormatDurationInS(double ADurationInS, Integer APrecision,
                                      bool ADoubleDigitHour) {
  if (std::isnan(ADurationInS)) throw vcl::EInvalidOp(u"Invalid floating point operation");
  // The sign is set in front and the rest formatted as a positive duration, so the divisions below
  // see no negative value. The hours are not padded then: -90 seconds gives "-0:01:30" with ":" as
  // the separator.
  if (ADurationInS < 0) return String(u"-").append(FormatDurationInS(-ADurationInS, APrecision, false));
  // Int64 ends at about 9.22e18, and casting a larger double is undefined. Written as a negated
  // "<", the test also stops infinity.
  if (!(ADurationInS < 9.2e18)) throw vcl::EInvalidOp(u"Invalid floating point operation");

  const Integer places = APrecision < 0 ? 0 : (APrecision > 4 ? 4 : APrecision);
  // With decimal places the whole seconds are cut, because the fraction is rounded separately
  // below. Without them the value itself is rounded, by default with halves going to the even
  // number: 2.5 gives 2 and 3.5 gives 4.
  Int64 whole = static_cast<Int64>(APrecision > 0 ? std::trunc(ADurationInS)
                                                  : std::nearbyint(ADurationInS));
  Int64 fractionDigits = 0;
  if (places > 0) {
    const double fraction = ADurationInS - std::trunc(ADurationInS);
    Int64 scale = 1;
    for (Integer i = 0; i < places; ++i) scale *= 10;
    fractionDigits = static_cast<Int64>(std::nearbyint(fraction * static_cast<double>(scale)));
    if (fractionDigits >= scale) {  // 5.999 at two places is 6,00, not 5,100
      fractionDigits -= scale;
      // The carry is made before hours and minutes are split off, so 59.999 at two places becomes
      // one full minute.
      ++whole;
    }
  }

  const vcl::TFormatSettings& fs = Settings();
  const Int64 hours = whole / 3600;
  // For 3725 seconds this gives 1 hour, 125 / 60 = 2 minutes and 5 seconds, written "1:02:05" with
  // ":" as the separator.
  const Int64 minutes = (whole % 3600) / 60;
  const Int64 seconds = whole % 60;
  String result = PadInt(hours, ADoubleDigitHour ? 2 : 1) + fs.TimeSeparator + PadInt(minutes, 2) +
                  fs.TimeSeparator + PadInt(seconds, 2);
  // The padding keeps leading zeros of the fraction: 0.05 at two places is the number 5 and must
  // be written "05".
  if (places > 0) result += fs.DecimalSeparator + PadInt(fractionDigits, places);
  return result;
}

String CFxDateTime::FormatDurationInDateTime(double ADurationInDatetime, Integer APrecision) {
  return FormatDurationInS(ADurationInDatetime * vcl::SecsPerDay, APrecision, false);
}

String CFxDateTime::ToStr(TDateTime ADateTime) {
  const vcl::TFormatSettings& fs = Settings();
  return vcl::FormatDateTime(fs.ShortDateFormat + u" " + fs.LongTimeFormat, ADateTime, fs);
}

TDateTime CFxDateTime::IncMonth(TDateTime ADateTime, Integer ANumberOfMonths) {
  return vcl::IncMonth(ADateTime, ANumberOfMonths);
}

TDateTime CFxDateTime::IncMonthWithCorrectLastDay(TDateTime ADateTime, Integer ANumberOfMonths,
                                                  TDateTime ATemplateDateTime) {
  TDateTime result = vcl::IncMonth(ADateTime, ANumberOfMonths);
  Word y, m, d;
  vcl::DecodeDate(result, y, m, d);
  const Word templateDay = vcl::DayOf(ATemplateDateTime);
  const Word lastDay = vcl::DaysInAMonth(y, m);
  // IncMonth shortens a day the month does not have, and this restores it where there is room.
  // With a template of 31, 29.2.2024 plus one month is 29.3.; 29 is below both 31 and the last day
  // 31, so two days are added. The day is not moved back.
  if (d < templateDay && d < lastDay)
    result = vcl::IncDay(result, (templateDay < lastDay ? templateDay : lastDay) - d);
  return result;
}

TDateTime CFxDateTime::FindNextDate(TDateTime AStartDate, Integer ANumberOfMonths,
                                    TDateTime AActualDate) {
  // 0 stands for the present moment.
  if (AActualDate == 0) AActualDate = vcl::Now();
  // Compared as moments: before 30.12.1899 a later time of a day is a smaller value.
  const double actual = vcl::DateTimeToTimeLine(AActualDate);
  TDateTime current = AStartDate;
  // A step of 0 or less would not get past AActualDate, and the loop would not end. It is refused
  // just when the loop would run; a start date already later is returned whatever the step.
  if (vcl::DateTimeToTimeLine(current) <= actual && ANumberOfMonths <= 0)
    throw vcl::EArgumentOutOfRangeException(u"FindNextDate needs a positive month step");
  // An equal moment is stepped over too, so the result is later than AActualDate. AStartDate
  // serves as the template in each step, which stops the day from sticking at a short month's end:
  // from 31.1.2024 by one month, past 15.3.2024, the steps are 29.2. and 31.3.
  while (vcl::DateTimeToTimeLine(current) <= actual)
    current = IncMonthWithCorrectLastDay(current, ANumberOfMonths, AStartDate);
  return current;
}

TDateTime CFxDateTime::DateTimeLocal2UTC(TDateTime ALocalDateTime) {
  // 0 is treated as "no date" and stays 0 in both directions, so an empty value does not turn into
  // a time of day.
  if (ALocalDateTime == 0) return 0;
  const Int64 offset = vcl::TTimeZone::Local().GetUtcOffset(ALocalDateTime, false);
  // The offset is in seconds and is taken off: at 3600, local 12:00 becomes 11:00 UTC.
  return vcl::IncMilliSecond(ALocalDateTime, -offset * 1000);
}

TDateTime CFxDateTime::DateTimeUTC2Local(TDateTime AnUTCDateTime) {
  if (AnUTCDateTime == 0) return 0;
  return vcl::TTimeZone::Local().ToLocalTime(AnUTCDateTime);
}

// This and the wrappers below pass the thread's cached settings, so reading and writing on one
// thread follow the same separators and formats.
String CFxDateTime::DateTimeToStr(TDateTime DateTime) { return vcl::DateTimeToStr(DateTime, Settings()); }

String CFxDateTime::FormatDateTime(StringView Format, TDateTime DateTime) {
  return vcl::FormatDateTime(Format, DateTime, Settings());
}

TDateTime CFxDateTime::StrToDateTime(StringView S) { return vcl::StrToDateTime(S, Settings()); }

TDateTime CFxDateTime::StrToDateTimeDef(StringView S, TDateTime Default) {
  return vcl::StrToDateTimeDef(S, Default, Settings());
}

bool CFxDateTime::TryStrToDateTime(StringView S, TDateTime& Value) {
  return vcl::TryStrToDateTime(S, Value, Settings());
}

// FinalizeDateTimeUnit removes this same procedure, so the two calls belong together as a pair.
void InitializeDateTimeUnit() { RegisterFinalizeProc(CFxDateTime::ClearThreadCache); }

void FinalizeDateTimeUnit() { UnregisterFinalizeProc(CFxDateTime::ClearThreadCache); }

}  // namespace qrl
