// TFormatSettings: the number, currency, date and time conventions that every conversion reads.
//
// The process never consults the C library's locale. The global settings are a fixed table of the
// Windows Czech settings; the invariant settings are the class library's invariant culture.
#pragma once

#include <array>

#include "base/Types.h"

namespace vcl {

struct TFormatSettings {
  Byte CurrencyFormat = 0;
  Byte NegCurrFormat = 0;
  Char ThousandSeparator = u',';
  Char DecimalSeparator = u'.';
  Byte CurrencyDecimals = 2;
  Char DateSeparator = u'/';
  Char TimeSeparator = u':';
  Char ListSeparator = u',';
  String CurrencyString;
  String ShortDateFormat;
  String LongDateFormat;
  String TimeAMString;
  String TimePMString;
  String ShortTimeFormat;
  String LongTimeFormat;
  std::array<String, 12> ShortMonthNames;
  std::array<String, 12> LongMonthNames;
  std::array<String, 7> ShortDayNames;  ///< Sunday first, as the class library orders them
  std::array<String, 7> LongDayNames;
  Word TwoDigitYearCenturyWindow = 50;

  /// The Windows Czech settings (decimal ",", thousands U+00A0, "d.m.yyyy" style dates, Czech names).
  static TFormatSettings Czech();
  /// The class library's invariant settings (decimal ".", "MM/dd/yyyy", English names).
  static TFormatSettings Invariant();
};

/// The process-wide settings the conversions use when none are passed: the Czech table.
TFormatSettings& FormatSettings();

}  // namespace vcl
