// The fixed tables of format settings: Windows Czech and the invariant culture.
#include "base/FormatSettings.h"

namespace vcl {

// Builds the two fixed tables of conventions and holds the one the process shares. Czech and
// Invariant each fill a fresh struct and return it by value, so changing a result alters neither
// the table nor anyone else's copy. FormatSettings instead hands out a reference to one static
// object, started from the Czech table, so a change made through it is seen by everyone who reads
// it.
TFormatSettings TFormatSettings::Czech() {
  TFormatSettings fs;
  fs.CurrencyFormat = 3;   // "1 Kč"
  fs.NegCurrFormat = 8;    // "-1 Kč"
  // The no-break space is a different character from the ordinary U+0020, so text grouped with
  // plain spaces does not contain this separator.
  fs.ThousandSeparator = u'\u00A0';
  fs.DecimalSeparator = u',';
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u':';
  fs.ListSeparator = u';';
  fs.CurrencyString = u"Kč";
  fs.ShortDateFormat = u"dd.MM.yyyy";
  fs.LongDateFormat = u"d. MMMM yyyy";
  fs.TimeAMString = u"dop.";
  fs.TimePMString = u"odp.";
  fs.ShortTimeFormat = u"h:mm";
  fs.LongTimeFormat = u"h:mm:ss";
  // Month m stands at index m - 1, so June is "čvn" at index 5 and July "čvc" at index 6.
  fs.ShortMonthNames = {u"led", u"úno", u"bře", u"dub", u"kvě", u"čvn",
                        u"čvc", u"srp", u"zář", u"říj", u"lis", u"pro"};
  fs.LongMonthNames = {u"leden", u"únor",  u"březen", u"duben",  u"květen",   u"červen",
                       u"červenec", u"srpen", u"září", u"říjen", u"listopad", u"prosinec"};
  fs.ShortDayNames = {u"ne", u"po", u"út", u"st", u"čt", u"pá", u"so"};
  fs.LongDayNames = {u"neděle", u"pondělí", u"úterý", u"středa", u"čtvrtek", u"pátek", u"sobota"};
  fs.TwoDigitYearCenturyWindow = 50;
  return fs;
}

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings fs;
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 0;
  fs.ThousandSeparator = u',';
  fs.DecimalSeparator = u'.';
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = u'/';
  fs.TimeSeparator = u':';
  fs.ListSeparator = u',';
  // U+00A4 is the generic currency sign, which names no particular currency.
  fs.CurrencyString = u"\u00A4";
  fs.ShortDateFormat = u"MM/dd/yyyy";
  fs.LongDateFormat = u"dddd, dd MMMMM yyyy";
  fs.TimeAMString = u"AM";
  fs.TimePMString = u"PM";
  fs.ShortTimeFormat = u"HH:mm";
  fs.LongTimeFormat = u"HH:mm:ss";
  fs.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  fs.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                       u"July",    u"August",   u"September", u"October", u"November", u"December"};
  fs.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  fs.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  fs.TwoDigitYearCenturyWindow = 50;
  return fs;
}

TFormatSettings& FormatSettings() {
  // Built on the first call; the language makes that initialization happen once even when threads
  // race for it, but it does not guard later writes.
  static TFormatSettings settings = TFormatSettings::Czech();
  return settings;
}

}  // namespace vcl
