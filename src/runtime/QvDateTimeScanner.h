// The date and time scanner: reads a date and time that a user typed against a format picture such
// as "d.M.yyyy H:nn" and turns it into a TDateTime. Two modes make it lenient in different ways:
//
// - exact (dtsoExact): the text follows the picture position by position; each separator of the
//   picture skips one character of the text, whatever it is ("5.3.2021" and "5/3/2021" alike);
// - order (dtsoOrder): only the order of the numbers matters; anything between them is skipped
//   ("5. 3. 2021", "5 3 2021").
//
// The picture is read into its pieces once, when the scanner is made; a scanner then serves any
// number of scans (a grid showing many date cells keeps one). Month names and the century window
// of two-digit years come from the platform format settings (QRLFormatSettings).
//
//   qrl::TQvDateTimeScanner s(u"d.M.yyyy", qrl::dtsoOrder);
//   vcl::TDateTime d = 0;
//   s.Scan(u"5 3 2021", d);                                      // 2021-03-05
//   qrl::TQvDateTimeScanner::ConvertDateTime(u"5.3.21 8:30", qrl::dtsoOrder);  // 2021-03-05 08:30
//
// A scanner is immutable after construction; one may be shared by threads.
#pragma once

#include <vector>

#include "base/FormatSettings.h"
#include "base/Types.h"

namespace qrl {

/// The kinds of pieces of a format picture.
enum TQvDTFormatToken { dttEof, dttD, dttM, dttY, dttH, dttN, dttS, dttUnImportant };

/// One piece of a picture: its kind and how many characters of the picture it took (a run of
/// equal letters is one piece: "yyyy" is one dttY of length 4).
struct TQvDTFormatPiece {
  TQvDTFormatToken Kind = dttEof;
  vcl::Integer Length = 0;
};

/// Reads a format picture piece by piece. The letters d, m, y, h, n and s in either case are the
/// date and time parts (a run of one letter is one piece); every other character is one
/// dttUnImportant piece; the end of the picture is dttEof (again on every later call).
class TQvDTFormatTokenizer {
 public:
  explicit TQvDTFormatTokenizer(vcl::StringView AFormat);
  /// The next piece; AValue is the text of the picture it took ("" at the end).
  TQvDTFormatToken Next(vcl::String& AValue);
  /// All pieces of the picture in order, without the final dttEof.
  static std::vector<TQvDTFormatPiece> Tokenize(vcl::StringView AFormat);

 private:
  vcl::String FText;
  std::size_t FPos = 0;
};

enum TQvDateTimeScannerOption { dtsoExact, dtsoOrder };

class TQvDateTimeScanner {
 public:
  /// A scanner for the picture AFormat in the mode AOption; the picture is read here, once.
  TQvDateTimeScanner(vcl::StringView AFormat, TQvDateTimeScannerOption AOption);

  /// Reads ADTString against the picture with the calling thread's platform format settings.
  /// A complete date (day, month and year read) gives the date, with the time when hour, minute
  /// and second are all read too (a missing second counts as 0; an incomplete time is dropped); a
  /// complete time without a date gives the time on day 0. Such a result is written to ADateTime;
  /// when neither a date nor a time is complete ADateTime keeps its value and the result is True.
  /// False (ADateTime kept) when the parts do not make a valid date or time: 31 April, month 13,
  /// hour 24, minute 60, year 0. A year typed with one or two digits lies in the settings'
  /// century window ("21" is 2021, not the year 21). Never raises.
  bool Scan(vcl::StringView ADTString, vcl::TDateTime& ADateTime) const;
  /// Scan with the given settings (month names, century window).
  bool Scan(vcl::StringView ADTString, vcl::TDateTime& ADateTime, const vcl::TFormatSettings& AFormatSettings) const;

  const vcl::String& Format() const noexcept { return FFormat; }
  TQvDateTimeScannerOption Option() const noexcept { return FOption; }
  /// The pieces of the picture, read once by the constructor.
  const std::vector<TQvDTFormatPiece>& Pieces() const noexcept { return FPieces; }

  /// The value of ADTString read against AFormat in the mode AOption; the null date (0) when the
  /// text gives neither a complete date nor a complete time, or an invalid one.
  static vcl::TDateTime ConvertDateTimeFormat(vcl::StringView ADTString, vcl::StringView AFormat,
                                              TQvDateTimeScannerOption AOption);
  /// ConvertDateTimeFormat against DateTimePicture().
  static vcl::TDateTime ConvertDateTime(vcl::StringView ADTString, TQvDateTimeScannerOption AOption);
  /// The picture of a date with a time: the platform's short date format, a space, and the short
  /// time format with every "m" or "M" made "n" (so that minutes read as minutes).
  static vcl::String DateTimePicture();

 private:
  vcl::String FFormat;
  TQvDateTimeScannerOption FOption;
  std::vector<TQvDTFormatPiece> FPieces;
};

}  // namespace qrl
