// The date and time scanner.
#include "runtime/QvDateTimeScanner.h"

#include <limits>

#include "base/DateUtils.h"
#include "runtime/QRLDateTime.h"

namespace qrl {

using vcl::Integer;
using vcl::String;
using vcl::StringView;

namespace {

// The kind of a picture letter, dttUnImportant for any other character.
TQvDTFormatToken KindOf(char16_t AC) {
  switch (AC) {
    case u'd': case u'D': return dttD;
    case u'm': case u'M': return dttM;
    case u'y': case u'Y': return dttY;
    case u'h': case u'H': return dttH;
    case u'n': case u'N': return dttN;
    case u's': case u'S': return dttS;
    default: return dttUnImportant;
  }
}

// The picture piece at APos: a run of one date or time letter (either case), else one character.
TQvDTFormatPiece PieceAt(StringView AText, std::size_t APos) {
  if (APos >= AText.size()) return {dttEof, 0};
  const TQvDTFormatToken kind = KindOf(AText[APos]);
  std::size_t end = APos + 1;
  if (kind != dttUnImportant)
    while (end < AText.size() && KindOf(AText[end]) == kind) ++end;
  return {kind, static_cast<Integer>(end - APos)};
}

bool IsDigit(char16_t AC) { return AC >= u'0' && AC <= u'9'; }

// A number read from the text: its value (-1 when none) and how many digits were typed.
struct Number {
  Integer Value = -1;
  Integer Digits = 0;
};

// Reads the typed text from a 0-based position that the reads move on.
class TextReader {
 public:
  TextReader(StringView AText, TQvDateTimeScannerOption AOption) : FText(AText), FOrder(AOption == dtsoOrder) {}

  bool AtEnd() const noexcept { return FPos >= FText.size(); }
  void Skip(Integer ACount) noexcept { FPos += static_cast<std::size_t>(ACount); }

  // The run of ASCII digits at the position (in the order mode after skipping what is no digit).
  // An empty run gives -1 and does not move; a run beyond the 32-bit range gives -1 and is passed.
  Number ReadNumber() {
    if (FOrder)
      while (FPos < FText.size() && !IsDigit(FText[FPos])) ++FPos;
    Number n;
    const std::size_t start = FPos;
    int64_t value = 0;
    bool overflow = false;
    while (FPos < FText.size() && IsDigit(FText[FPos])) {
      if (!overflow) {
        value = value * 10 + (FText[FPos] - u'0');
        overflow = value > std::numeric_limits<int32_t>::max();
      }
      ++FPos;
    }
    n.Digits = static_cast<Integer>(FPos - start);
    if (n.Digits > 0 && !overflow) n.Value = static_cast<Integer>(value);
    return n;
  }

  // The month whose short or long name of the settings the text holds (case-sensitive): in the
  // exact mode beginning at the position, in the order mode at or after it. Of the names found the
  // one that begins first wins, and of those the longest, so "červenec" is July although it begins
  // with June's "červen". The position moves behind the name; -1 when none is found.
  Integer ReadMonthName(const vcl::TFormatSettings& AFs) {
    Integer month = -1;
    std::size_t bestAt = StringView::npos, bestLength = 0;
    for (Integer m = 0; m < 12; ++m)
      for (const String* name : {&AFs.ShortMonthNames[m], &AFs.LongMonthNames[m]}) {
        if (name->empty()) continue;
        const std::size_t at = FOrder ? FText.find(*name, FPos)
                                      : (FText.substr(FPos).starts_with(*name) ? FPos : StringView::npos);
        if (at == StringView::npos) continue;
        if (at < bestAt || (at == bestAt && name->size() > bestLength)) {
          bestAt = at;
          bestLength = name->size();
          month = m + 1;
        }
      }
    if (month > 0) FPos = bestAt + bestLength;
    return month;
  }

 private:
  StringView FText;
  bool FOrder;
  std::size_t FPos = 0;
};

// Fits a part into a Word for the encoders; an impossible part (also one above 65535, which a cast
// would wrap) fails the encoding.
bool ToWord(Integer AValue, vcl::Word& AOut) {
  if (AValue < 0 || AValue > 0xFFFF) return false;
  AOut = static_cast<vcl::Word>(AValue);
  return true;
}

}  // namespace

// ---- TQvDTFormatTokenizer ---------------------------------------------------------------------------

TQvDTFormatTokenizer::TQvDTFormatTokenizer(StringView AFormat) : FText(AFormat) {}

TQvDTFormatToken TQvDTFormatTokenizer::Next(String& AValue) {
  const TQvDTFormatPiece piece = PieceAt(FText, FPos);
  AValue = FText.substr(FPos, static_cast<std::size_t>(piece.Length));
  FPos += static_cast<std::size_t>(piece.Length);
  return piece.Kind;
}

std::vector<TQvDTFormatPiece> TQvDTFormatTokenizer::Tokenize(StringView AFormat) {
  std::vector<TQvDTFormatPiece> pieces;
  for (std::size_t pos = 0;;) {
    const TQvDTFormatPiece piece = PieceAt(AFormat, pos);
    if (piece.Kind == dttEof) return pieces;
    pieces.push_back(piece);
    pos += static_cast<std::size_t>(piece.Length);
  }
}

// ---- TQvDateTimeScanner -----------------------------------------------------------------------------

TQvDateTimeScanner::TQvDateTimeScanner(StringView AFormat, TQvDateTimeScannerOption AOption)
    : FFormat(AFormat), FOption(AOption), FPieces(TQvDTFormatTokenizer::Tokenize(AFormat)) {}

bool TQvDateTimeScanner::Scan(StringView ADTString, vcl::TDateTime& ADateTime) const {
  return Scan(ADTString, ADateTime, CFxDateTime::Settings());
}

bool TQvDateTimeScanner::Scan(StringView ADTString, vcl::TDateTime& ADateTime,
                              const vcl::TFormatSettings& AFormatSettings) const {
  const bool exact = FOption == dtsoExact;
  TextReader text(ADTString, FOption);
  Integer year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
  for (const TQvDTFormatPiece& piece : FPieces) {
    if (text.AtEnd()) break;
    switch (piece.Kind) {
      case dttD:
        if (piece.Length <= 2)
          day = text.ReadNumber().Value;
        else if (exact)
          text.Skip(piece.Length);  // a day name ("ddd") takes its picture's width
        break;
      case dttM:
        if (piece.Length <= 2 ||
            (piece.Length == 3 && AFormatSettings.ShortMonthNames[0] == AFormatSettings.LongMonthNames[0]))
          month = text.ReadNumber().Value;
        else
          month = text.ReadMonthName(AFormatSettings);
        break;
      case dttY: {
        const Number n = text.ReadNumber();
        year = n.Digits <= 2 ? vcl::ExpandTwoDigitYear(n.Value, AFormatSettings) : n.Value;
        break;
      }
      case dttH: hour = text.ReadNumber().Value; break;
      case dttN: minute = text.ReadNumber().Value; break;
      case dttS: second = text.ReadNumber().Value; break;
      default:
        if (exact) text.Skip(1);
        break;
    }
  }
  if (second < 0) second = 0;
  const bool hasDate = year >= 0 && month >= 0 && day >= 0;
  const bool hasTime = hour >= 0 && minute >= 0;
  if (!hasDate && !hasTime) return true;
  vcl::Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  vcl::TDateTime date = 0, time = 0;
  if (hasDate && !(ToWord(year, y) && ToWord(month, mo) && ToWord(day, d) && vcl::TryEncodeDate(y, mo, d, date)))
    return false;
  if (hasTime && !(ToWord(hour, h) && ToWord(minute, mi) && ToWord(second, s) && vcl::TryEncodeTime(h, mi, s, 0, time)))
    return false;
  ADateTime = hasDate && hasTime ? vcl::EncodeDateTime(y, mo, d, h, mi, s, 0) : hasDate ? date : time;
  return true;
}

vcl::TDateTime TQvDateTimeScanner::ConvertDateTimeFormat(StringView ADTString, StringView AFormat,
                                                         TQvDateTimeScannerOption AOption) {
  vcl::TDateTime result = 0;  // the null date
  if (!TQvDateTimeScanner(AFormat, AOption).Scan(ADTString, result)) return 0;
  return result;
}

vcl::TDateTime TQvDateTimeScanner::ConvertDateTime(StringView ADTString, TQvDateTimeScannerOption AOption) {
  return ConvertDateTimeFormat(ADTString, DateTimePicture(), AOption);
}

String TQvDateTimeScanner::DateTimePicture() {
  const vcl::TFormatSettings& fs = CFxDateTime::Settings();
  String time = fs.ShortTimeFormat;
  for (char16_t& c : time)
    if (c == u'm' || c == u'M') c = u'n';
  return fs.ShortDateFormat + u" " + time;
}

}  // namespace qrl
