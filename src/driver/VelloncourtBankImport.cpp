// The statement import of the Velloncourt Bank driver: the chosen statement file ("*.TXT", code
// page 1250 unless the settings choose the import encoding; lines of 35 ";"-separated quoted
// fields) becomes one Row under Rows of the statement document for each transaction line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/ByteMasks.h"
#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/CoreFunc.h"
#include "core/Params.h"
#include "data/XML.h"
#include "driver/DriverDialogs.h"
#include "driver/DriverTexts.h"
#include "driver/HBDEncoding.h"
#include "driver/HBDMessages.h"
#include "driver/HBDProgram.h"
#include "driver/VelloncourtBank.h"
#include "driver/VelloncourtBankFiles.h"
#include "os/FileSys.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"

namespace hbd {

namespace {

/// The element names of a statement row, in the order they are written, with the index of the
/// field each comes from.
enum TStatementField { sfDocDate, sfCredit, sfAmount, sfCurrencyCode, sfOwnBankAccount, sfDescription,
                       sfExternalNumber, sfVarSymbol, sfSpecSymbol, sfConstSymbolCode, sfCount };
constexpr struct {
  const char16_t* Name;
  int Index;
} kRowFields[sfCount] = {
    {u"DocDate", 11},      {u"Credit", 6},         {u"Amount", 7},     {u"CurrencyCode", 23},
    {u"OwnBankAccount", 1}, {u"Description", 10}, {u"ExternalNumber", 19}, {u"VarSymbol", 8},
    {u"SpecSymbol", 12},   {u"ConstSymbolCode", 9},
};

/// The length of the own account in a row (CFxVelloncourtBankFiles::OwnBankAccount).
constexpr size_t kOwnAccountDigits = 20;

/// The text of one row element from the pieces of a transaction line: a view into the line for a
/// field taken as it is, else the converted text kept in AConverted (whose buffer is reused).
std::u16string_view StatementField(TStatementField AField, const TQvStatementPieces& APieces,
                                   vcl::String& AConverted) {
  const std::u16string_view field = CFxVelloncourtBankFiles::Unquote(APieces[kRowFields[AField].Index]);
  switch (AField) {
    case sfCredit: AConverted = CFxVelloncourtBankFiles::Credit(field); break;
    case sfAmount: AConverted = CFxVelloncourtBankFiles::Amount(field); break;
    case sfOwnBankAccount: AConverted = CFxVelloncourtBankFiles::OwnBankAccount(field); break;
    default: return field;
  }
  return AConverted;
}

/// A single-byte code page as a table: each byte's UTF-16 unit, already a blank where XML cannot
/// carry the character, and what the byte means to the splitting of a statement line. Exact is
/// False for a code page whose bytes do not each give one unit of their own (the table is then
/// not used).
struct TQvByteDecoder {
  enum TKind : uint8_t { bkPlain, bkQuote, bkSeparator, bkReplaced, bkLineEnd };
  char16_t Unit[256];
  TKind Kind[256];
  bool Exact = true;
  /// Whether the kinds are those of ASCII: CR and LF end a line, '"' and ';' quote and separate,
  /// the control characters but tab are replaced, every other byte is plain (ScanBlocks may be used).
  bool AsciiKinds = true;
  /// Whether every byte from the blank to 0x7F is its own unit (DecodeBytes may widen them).
  bool AsciiUnits = true;

  explicit TQvByteDecoder(const vcl::TEncoding& AEncoding) {
    vcl::String one;
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      AEncoding.GetString(std::string_view(&byte, 1), one);
      const char16_t c = one.size() == 1 ? one[0] : u'\0';
      if (one.size() != 1 || (c >= 0xD800 && c <= 0xDFFF)) Exact = false;
      // The rule of ReplaceNonXmlCharacters for a character on its own.
      const bool carried = c < 0x20 ? c == u'\t' || c == u'\n' || c == u'\r' : c != 0xFFFE && c != 0xFFFF;
      Unit[b] = carried ? c : u' ';
      Kind[b] = b == '\r' || b == '\n' ? bkLineEnd
                : !carried              ? bkReplaced
                : c == u'"'             ? bkQuote
                : c == u';'             ? bkSeparator
                                        : bkPlain;
      const TKind ascii = b == '\r' || b == '\n'   ? bkLineEnd
                          : b == '"'               ? bkQuote
                          : b == ';'               ? bkSeparator
                          : b < 0x20 && b != '\t' ? bkReplaced
                                                   : bkPlain;
      if (Kind[b] != ascii) AsciiKinds = false;
      if (b >= 0x20 && b <= 0x7F && Unit[b] != b) AsciiUnits = false;
    }
  }
};

/// The fields of a transaction line that its row is made of: those before this one.
constexpr size_t kRowFieldsEnd = [] {
  size_t end = CFxVelloncourtBankFiles::StatementTypeIndex + 1;
  for (const auto& f : kRowFields) end = std::max(end, static_cast<size_t>(f.Index) + 1);
  return end;
}();

/// The bytes AText[AFrom, ATo) decoded by ADecoder's table into AOut; answers the end of the units
/// written. Where the decoder has AsciiUnits, sixteen bytes are widened at once and only those
/// below the blank or above 0x7F looked up: the bytes of AText up to ALimit (at least ATo) may be
/// read, and up to 16 units after the end may be written.
char16_t* DecodeBytes(const unsigned char* AText, size_t AFrom, size_t ATo, size_t ALimit,
                      const TQvByteDecoder& ADecoder, char16_t* AOut) noexcept {
  size_t k = AFrom;
#if defined(__SSE2__)
  if (ADecoder.AsciiUnits) {
    const __m128i blank = _mm_set1_epi8(0x20);
    const __m128i zero = _mm_setzero_si128();
    while (k < ATo && ALimit - k >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AText + k));
      const size_t n = std::min<size_t>(ATo - k, 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + 8), _mm_unpackhi_epi8(v, zero));
      // As signed bytes, those below the blank and those above 0x7F are both less than it: the
      // table decodes them one by one.
      for (unsigned other = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, blank))) & ((1u << n) - 1);
           other != 0; other &= other - 1) {
        const unsigned i = static_cast<unsigned>(__builtin_ctz(other));
        AOut[i] = ADecoder.Unit[AText[k + i]];
      }
      AOut += n;
      k += n;
    }
  }
#endif
  for (; k < ATo; ++k) *AOut++ = ADecoder.Unit[AText[k]];
  return AOut;
}

/// Where a scan of a statement line stands: the fields found so far (their number, and the ends of
/// the first kKept of them), where the line and the next field start, whether a quote is open, and
/// the characters to be replaced met so far. A field starts after the one before it ends (after
/// its separator), the first where the line starts.
struct TQvLineScan {
  static constexpr size_t kKept = kRowFieldsEnd;
  size_t To[kKept];
  size_t Count = 0;
  size_t Line = 0;
  size_t Start = 0;
  size_t Replaced = 0;
  bool Quoted = false;

  void Field(size_t AEnd) noexcept {
    if (Count < kKept) To[Count] = AEnd;
    ++Count;
  }
  /// Where the field AField (one of those kept) starts, its quote included.
  size_t From(size_t AField) const noexcept { return AField == 0 ? Line : To[AField - 1] + 1; }
};

/// Whether a byte of this kind ends a field: a separator or a line end.
constexpr bool IsFieldEnd(TQvByteDecoder::TKind AKind) noexcept {
  return AKind == TQvByteDecoder::bkSeparator || AKind == TQvByteDecoder::bkLineEnd;
}

#if defined(__SSE2__)
/// The bits from AFrom (0 to 64) up.
constexpr uint64_t BitsFrom(size_t AFrom) noexcept { return AFrom < 64 ? ~uint64_t(0) << AFrom : 0; }

/// Scans the line from AAt on, 64 bytes at a time, for a decoder of AsciiKinds, as the byte-by-byte
/// scan of TQvStatementImport::AddLines would: stops at the line end (answered; AText[result] is CR or LF)
/// or where fewer than 64 bytes of AText are left (answered; the rest is for the byte-by-byte scan).
/// Within the 64 bytes the masks of the quotes and separators give the fields by the quoting rule
/// (CFxVelloncourtBankFiles::QuoteTurns): a field that starts with a quote runs to the first quote
/// after it that stands before a separator or the line end, any other to the next separator. The
/// bytes below the blank (the line end, tabs, characters to replace) are looked at one by one.
size_t ScanBlocks(const unsigned char* AText, size_t ASize, size_t AAt, TQvLineScan& AScan) noexcept {
  while (ASize - AAt >= 64) {
    const unsigned char* const block = AText + AAt;
    const vcl::TFieldMasks masks = vcl::FieldMasks(block, '"', ';');
    // The bytes below the blank in turn, up to the line end: a tab, or a character to replace.
    unsigned endAt = 64;
    for (uint64_t below = masks.BelowBlank; below != 0; below &= below - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(below));
      if (block[at] == '\r' || block[at] == '\n') {
        endAt = at;
        break;
      }
      if (block[at] != '\t') ++AScan.Replaced;
    }
    const uint64_t line = endAt == 64 ? ~uint64_t(0) : (uint64_t(1) << endAt) - 1;
    const uint64_t quotes = masks.Quotes & line;
    const uint64_t separators = masks.Separators & line;
    // The quotes that may close a quoted field: those before a separator or the line end (the
    // last byte's follower is the next block's first byte, or the end of the lines).
    uint64_t beforeEnd = separators >> 1;
    if (endAt < 64) {
      if (endAt > 0) beforeEnd |= uint64_t(1) << (endAt - 1);
    } else if (AAt + 64 == ASize || AText[AAt + 64] == ';' || AText[AAt + 64] == '\r' || AText[AAt + 64] == '\n') {
      beforeEnd |= uint64_t(1) << 63;
    }
    const uint64_t closing = quotes & beforeEnd;
    // Most lines quote every field and hold no other quote: the quotes taken in turns (a running
    // exclusive or of their bits) then open and close just where the rule does, and the fields end
    // at the separators outside them. That holds when every quote that so opens stands at a
    // field's start and every one that so closes stands before a separator or the line end.
    uint64_t inside = vcl::InsideQuotes(quotes);
    if (AScan.Quoted) inside = ~inside;
    const uint64_t starts = separators << 1 | (AScan.Start == AAt ? 1 : 0);
    if ((quotes & inside & ~starts) == 0 && (quotes & ~inside & ~closing) == 0) {
      AScan.Quoted ^= (__builtin_popcountll(quotes) & 1) != 0;
      uint64_t ends = separators & ~inside;
      for (; ends && AScan.Count < TQvLineScan::kKept; ends &= ends - 1) {
        const size_t at = AAt + static_cast<size_t>(__builtin_ctzll(ends));
        AScan.Field(at);
        AScan.Start = at + 1;
      }
      if (ends) {  // fields past the kept ones are only counted
        AScan.Count += static_cast<size_t>(__builtin_popcountll(ends));
        AScan.Start = AAt + static_cast<size_t>(63 - __builtin_clzll(ends)) + 1;
      }
    } else {  // the fields one after the other
      for (size_t at = 0;;) {  // the next byte of the block to look at
        if (AScan.Quoted) {
          const uint64_t close = closing & BitsFrom(at);
          if (close == 0) break;
          AScan.Quoted = false;
          at = static_cast<size_t>(__builtin_ctzll(close)) + 1;
        } else if (AScan.Start == AAt + at && at < endAt && (quotes >> at & 1) != 0) {
          AScan.Quoted = true;  // the field starts with a quote
          ++at;
          continue;
        }
        const uint64_t next = separators & BitsFrom(at);
        if (next == 0) break;
        at = static_cast<size_t>(__builtin_ctzll(next));
        AScan.Field(AAt + at);
        AScan.Start = AAt + ++at;
      }
    }
    AAt += endAt;
    if (endAt < 64) break;
  }
  return AAt;
}
#endif

/// A file read in pieces handed on as runs of whole lines: a line cut by the end of a piece waits
/// for the rest of it (a CR at the very end of a piece, for the LF that may follow).
class TQvLineRuns {
 public:
  /// Hands the whole lines the next piece completes to AConsume: the line the carry begins, then
  /// the rest in place (a run each).
  template <class Consume>
  void Feed(std::string_view APiece, Consume&& AConsume) {
    if (!APiece.empty() && !FCarry.empty() && FCarry.back() == '\r') {
      // The carried line ended with its CR: it is handed on at once (with the LF of a CR LF), so that
      // the carry never holds more than the line it begins.
      const size_t lf = APiece[0] == '\n' ? 1 : 0;
      FCarry.append(APiece.substr(0, lf));
      AConsume(std::string_view(FCarry));
      FCarry.clear();
      APiece.remove_prefix(lf);
    }
    const size_t limit = !APiece.empty() && APiece.back() == '\r' ? APiece.size() - 1 : APiece.size();
    size_t cut = limit == 0 ? std::string_view::npos : APiece.find_last_of("\r\n", limit - 1);
    if (cut == std::string_view::npos) {
      FCarry.append(APiece);
      return;
    }
    ++cut;
    size_t from = 0;
    if (!FCarry.empty()) {
      // Only the line the carry begins is completed in it; the rest is handed on where it stands.
      from = APiece.find_first_of("\r\n");  // before cut: there is a line end before it
      from += APiece[from] == '\r' && APiece[from + 1] == '\n' ? 2 : 1;
      FCarry.append(APiece.substr(0, from));
      AConsume(std::string_view(FCarry));
      FCarry.clear();
    }
    if (from < cut) AConsume(APiece.substr(from, cut - from));
    FCarry.append(APiece.substr(cut));
  }
  /// The bytes of the line begun and not yet handed on (held until its end comes), without a CR
  /// that waits for the LF that may follow.
  size_t Carried() const noexcept { return FCarry.size() - (!FCarry.empty() && FCarry.back() == '\r' ? 1 : 0); }
  /// Hands the rest to AConsume (nothing when there is none).
  template <class Consume>
  void Finish(Consume&& AConsume) {
    if (!FCarry.empty()) AConsume(std::string_view(FCarry));
    FCarry.clear();
  }

 private:
  std::string FCarry;
};

template <class TChar>
bool IsBlankLine(std::basic_string_view<TChar> ALine) {
  for (TChar c : ALine)
    if (static_cast<std::make_unsigned_t<TChar>>(c) > ' ') return false;
  return true;
}

/// Raises vcl::EReadError when a statement file of ASize bytes (or of at least ASize, while it is
/// read) is more than the driver reads.
void CheckStatementFileSize(vcl::Int64 ASize) {
  if (ASize > MaxDataSize)
    throw vcl::EReadError(vcl::Format(SStatementFileTooLarge, {vcl::IntToStr(ASize), vcl::IntToStr(MaxDataSize)}));
}

/// Raises vcl::EReadError naming the line ALineNumber when ALength, its characters (so far), is more
/// than a statement line may have.
void CheckLineLength(vcl::Integer ALineNumber, size_t ALength) {
  if (ALength > CFxVelloncourtBankFiles::MaxStatementLineLength)
    throw vcl::EReadError(vcl::Format(
        SStatementLineTooLong,
        {ALineNumber, static_cast<vcl::Integer>(CFxVelloncourtBankFiles::MaxStatementLineLength)}));
}

/// The name of the encoding AEncoding as the messages give it ("WINDOWS_1250").
vcl::String EncodingText(TQvHBDEncoding AEncoding) { return HBDEncodingName(AEncoding).substr(3); }

/// The byte order of UTF-16 that AStart, the first bytes of a statement file without a byte-order
/// mark, are written in: a statement is text of ASCII letters and digits mostly, and each of them is
/// its byte and a zero byte in UTF-16, which text in any other encoding almost never holds. Little
/// or big endian when three of four pairs of the first bytes (up to 1 KiB) are such, 0 otherwise.
enum TQvUnmarkedUtf16 { muNone, muLittleEndian, muBigEndian };
TQvUnmarkedUtf16 UnmarkedUtf16(std::string_view AStart) noexcept {
  const size_t pairs = std::min<size_t>(AStart.size(), 1024) / 2;
  if (pairs < 8) return muNone;
  size_t little = 0, big = 0;
  for (size_t i = 0; i < pairs; ++i) {
    const bool first = AStart[2 * i] != 0, second = AStart[2 * i + 1] != 0;
    little += first && !second ? 1 : 0;
    big += !first && second ? 1 : 0;
  }
  return 4 * little >= 3 * pairs ? muLittleEndian : 4 * big >= 3 * pairs ? muBigEndian : muNone;
}

/// Raises vcl::EReadError saying what the file is and which setting reads it when AStart, the
/// first bytes of a statement file, are of a Unicode encoding that AEncoding, the encoding in force,
/// does not read: a byte-order mark of another, or UTF-16 without its mark. A UTF-16 file would have
/// every line skipped and be taken for a statement without payments, a UTF-8 file would have its
/// letters read as pairs and triples of others.
void RefuseOtherUnicode(std::string_view AStart, TQvHBDEncoding AEncoding) {
  const auto starts = [AStart](std::string_view AMark) { return AStart.substr(0, AMark.size()) == AMark; };
  if (starts("\xFE\xFF")) throw vcl::EReadError(SStatementIsUtf16BigEndian);
  if (starts("\xFF\xFE")) {
    if (AEncoding != hbdUTF_16)
      throw vcl::EReadError(vcl::Format(SStatementIsUtf16, {EncodingText(AEncoding)}));
    return;
  }
  if (starts("\xEF\xBB\xBF")) {
    if (AEncoding != hbdUTF_8)
      throw vcl::EReadError(vcl::Format(SStatementIsUtf8Marked, {EncodingText(AEncoding)}));
    return;
  }
  switch (UnmarkedUtf16(AStart)) {
    case muLittleEndian:
      if (AEncoding != hbdUTF_16)
        throw vcl::EReadError(vcl::Format(SStatementIsUtf16Unmarked, {EncodingText(AEncoding)}));
      break;
    case muBigEndian: throw vcl::EReadError(SStatementIsUtf16BigEndianUnmarked);
    case muNone: break;
  }
}

/// The number of the line of ALines (lines that end with CR LF, CR or LF) that holds the byte AAt.
vcl::Integer LineOfByte(std::string_view ALines, size_t AAt) noexcept {
  vcl::Integer line = 1;
  for (size_t i = 0; i < AAt; ++i)
    if (ALines[i] == '\n' || (ALines[i] == '\r' && (i + 1 == ALines.size() || ALines[i + 1] != '\n'))) ++line;
  return line;
}

/// Raises vcl::EReadError naming the line and the byte when ABytes, a statement file read as UTF-8,
/// hold a byte that no UTF-8 text holds (its letters would become U+FFFD).
void RefuseNonUtf8(std::string_view ABytes) {
  const vcl::TUtf8Check check = vcl::CheckUtf8(ABytes);
  if (check.Invalid == ABytes.size()) return;
  const auto byte = static_cast<unsigned char>(ABytes[check.Invalid]);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const vcl::String text = {u'0', u'x', kHex[byte >> 4], kHex[byte & 15]};
  throw vcl::EReadError(vcl::Format(SStatementNotUtf8, {LineOfByte(ABytes, check.Invalid), text}));
}

/// Watches the bytes of a statement read in a single-byte encoding for a file that is UTF-8 after
/// all: every byte of it well-formed UTF-8, and some character written in more than one byte that a
/// statement in UTF-8 would hold: a letter of the Latin alphabets (U+00C0 to U+017F, every Czech
/// and Slovak letter among them) or a sign of general punctuation or currency (U+2000 to U+20BF:
/// dashes, quotes, the euro). A file in a single-byte code page is almost never that (a Czech letter
/// of code page 1250 is no well-formed UTF-8 sequence, alone or with the letters around it), so the
/// watch ends at its first such letter, mostly within the first lines, and a file of ASCII only is
/// read as it is. Capitals of code page 1250 before Š, Ť or Ž do make well-formed pairs ("VÝŠE",
/// "NÍŽE"), but of letters of other scripts, which alone do not make the file UTF-8.
class TQvUtf8Watch {
 public:
  /// The next run of whole lines of the file, its first line numbered AFirstLine.
  void Feed(std::string_view ALines, vcl::Integer AFirstLine) noexcept {
    if (!FPossible) return;
    const vcl::TUtf8Check check = vcl::CheckUtf8(ALines);
    if (check.Invalid < ALines.size()) {
      FPossible = false;
      return;
    }
    if (check.FirstMultibyte >= ALines.size()) return;
    if (FLine == 0) FLine = AFirstLine + LineOfByte(ALines, check.FirstMultibyte) - 1;
    if (!FStatementCharacter) FStatementCharacter = HoldsStatementCharacter(ALines.substr(check.FirstMultibyte));
  }
  /// Raises vcl::EReadError saying what the file is and which setting reads it when the file fed
  /// was UTF-8; AEncoding is the encoding in force.
  void Refuse(TQvHBDEncoding AEncoding) const {
    if (FPossible && FStatementCharacter)
      throw vcl::EReadError(vcl::Format(SStatementIsUtf8, {FLine, EncodingText(AEncoding)}));
  }

 private:
  /// Whether AText, well-formed UTF-8, holds a character of U+00C0 to U+017F (led by the byte C3, C4
  /// or C5) or of U+2000 to U+20BF (E2 followed by 80, 81 or 82).
  static bool HoldsStatementCharacter(std::string_view AText) noexcept {
    for (size_t i = AText.find_first_of("\xC3\xC4\xC5\xE2"); i != std::string_view::npos;
         i = AText.find_first_of("\xC3\xC4\xC5\xE2", i + 1)) {
      if (AText[i] != '\xE2') return true;
      if (i + 1 < AText.size() && static_cast<unsigned char>(AText[i + 1]) <= 0x82) return true;
    }
    return false;
  }

  bool FPossible = true;              // no byte so far that UTF-8 cannot hold
  vcl::Integer FLine = 0;             // the first line with a character of more than one byte
  bool FStatementCharacter = false;   // a character of more than one byte a statement would hold
};

}  // namespace

/// One statement file read into the statement document: its lines turned into rows, with the
/// account of what was skipped or mended kept for the log and the host.
class TQvStatementImport {
 public:
  /// The skipped lines a run keeps for the host, with their reasons; the log names every one.
  static constexpr vcl::Integer KeptSkippedLines = 5;

  TQvStatementImport(TQvVelloncourtBankHBDriver& ADriver, const vcl::String& AFileName)
      : FDriver(ADriver), FFileName(AFileName) {}

  /// Adds the non-blank line ALineNumber (its text in ALine, which may be changed) as a Row under
  /// ARows when it is a transaction line; otherwise counts and logs it as skipped. Characters an XML
  /// document cannot carry are replaced by blanks first, and the line is logged. Raises when a
  /// field cannot be converted.
  void AddLine(data::IQvXMLDOMDocument& ARows, vcl::Integer ALineNumber, vcl::String& ALine) {
    LogReplaced(ALineNumber, CFxVelloncourtBankFiles::ReplaceNonXmlCharacters(ALine));
    CFxVelloncourtBankFiles::SplitStatementLine(ALine, FPieces);
    const bool first = !FLineSeen;
    FLineSeen = true;
    if (FPieces.size() == static_cast<size_t>(CFxVelloncourtBankFiles::StatementFieldCount)) {
      ++FStatementLines;
    } else if (first) {
      // A statement opens with its header line (the statement's account, date and number), which
      // is no transaction and is not reported as a skipped line.
      FHeader = true;
      return;
    }
    if (!CFxVelloncourtBankFiles::IsTransactionLine(FPieces, FReason)) {
      FDriver.LogStatementLine(FFileName, ALineNumber, u"skipped: " + FReason);
      if (FSkipped++ < KeptSkippedLines) {
        if (!FSkippedLines.empty()) FSkippedLines += u"\r\n";
        FSkippedLines += vcl::Format(u"line %d: %s", {ALineNumber, FReason});
      }
      return;
    }
    // Convert first, so that a field that fails leaves no half-filled row behind. The texts are
    // views into ALine or fConverted: each is copied once, into the document.
    for (int f = 0; f < sfCount; ++f) {
      try {
        FValues[f] = StatementField(static_cast<TStatementField>(f), FPieces, FConverted[f]);
      } catch (const vcl::EConvertError&) {
        RefuseField(ALineNumber, static_cast<TStatementField>(f),
                    CFxVelloncourtBankFiles::Unquote(FPieces[kRowFields[f].Index]));
      }
    }
    AddRow(ARows);
  }

  /// Adds the lines of a file in a single-byte code page whose table ADecoder is Exact (AEncoding the
  /// code page itself), as AddLine would for each non-blank line decoded. ALines is the next run of
  /// whole lines of the file, in the order of the file (CR LF, CR or LF end a line; the run is the
  /// rest of the file or ends with a line end that is not the CR of a CR LF); the lines are numbered
  /// on from the run before. One pass over the bytes finds the lines and the fields of each; a
  /// transaction line has only the fields of its row decoded, by table; any other non-blank line is
  /// decoded whole for AddLine.
  void AddLines(data::IQvXMLDOMDocument& ARows, std::string_view ALines, const TQvByteDecoder& ADecoder,
                const vcl::TEncoding& AEncoding) {
    constexpr size_t kFields = CFxVelloncourtBankFiles::StatementFieldCount;
    static_assert(TQvLineScan::kKept <= kFields);
    const auto* const p = reinterpret_cast<const unsigned char*>(ALines.data());
    const size_t n = ALines.size();
    TQvLineScan scan;
    for (size_t first = 0; first < n;) {
      const vcl::Integer number = ++FLineNumber;
      scan.Count = 0;
      scan.Line = scan.Start = first;
      scan.Replaced = 0;
      scan.Quoted = false;
      size_t end = first;
#if defined(__SSE2__)
      if (ADecoder.AsciiKinds) end = ScanBlocks(p, n, end, scan);
#endif
      for (; end < n; ++end) {
        const TQvByteDecoder::TKind kind = ADecoder.Kind[p[end]];
        if (kind == TQvByteDecoder::bkPlain) continue;
        if (kind == TQvByteDecoder::bkLineEnd) break;
        if (kind == TQvByteDecoder::bkQuote) {
          if (CFxVelloncourtBankFiles::QuoteTurns(scan.Quoted, end == scan.Start,
                                                  end + 1 == n || IsFieldEnd(ADecoder.Kind[p[end + 1]])))
            scan.Quoted = !scan.Quoted;
        } else if (kind == TQvByteDecoder::bkReplaced) {
          ++scan.Replaced;
        } else if (!scan.Quoted) {  // a separator
          scan.Field(end);
          scan.Start = end + 1;
        }
      }
      const size_t lineStart = first;
      CheckLineLength(number, end - lineStart);
      first = end < n && p[end] == '\r' && end + 1 < n && p[end + 1] == '\n' ? end + 2 : end + 1;
      if (scan.Start < end) scan.Field(end);
      if (scan.Count == kFields && AddTransactionBytes(ARows, number, p, n, scan, ADecoder)) {
        ++FStatementLines;
        FLineSeen = true;
        continue;
      }
      const std::string_view text = ALines.substr(lineStart, end - lineStart);
      if (IsBlankLine(text)) continue;
      AEncoding.GetString(text, FLine);
      AddLine(ARows, number, FLine);
    }
  }

  /// The number the next line AddLines goes through gets.
  vcl::Integer NextLineNumber() const { return FLineNumber + 1; }
  /// The rows added.
  vcl::Integer RowCount() const { return FRows; }
  /// The non-blank lines skipped (the header line is none).
  vcl::Integer SkippedCount() const { return FSkipped; }
  /// The non-blank lines of the file, the header line included.
  vcl::Integer NonBlankLines() const { return FRows + FSkipped + (FHeader ? 1 : 0); }
  /// The lines of the statement's form (35 fields), transactions or not.
  vcl::Integer StatementLines() const { return FStatementLines; }
  /// The first KeptSkippedLines skipped lines, "line N: reason" each, separated by CR LF.
  const vcl::String& SkippedLines() const { return FSkippedLines; }

 private:
  /// The row of a line of 35 fields (AScan, bounds into AText of ASize bytes, quotes included, of the
  /// fields the row is made of) when it is a transaction line; False, having done nothing, when it
  /// is not.
  bool AddTransactionBytes(data::IQvXMLDOMDocument& ARows, vcl::Integer ALineNumber, const unsigned char* AText,
                           size_t ASize, const TQvLineScan& AScan, const TQvByteDecoder& ADecoder) {
    // The quotes go (Unquote): a field is read without its first and last character.
    const auto unquoted = [&AScan](size_t AField, size_t& AFrom, size_t& ATo) {
      AFrom = AScan.From(AField);
      ATo = AScan.To[AField];
      if (ATo - AFrom < 2) {
        ATo = AFrom;
      } else {
        ++AFrom;
        --ATo;
      }
    };
    size_t from, to;
    unquoted(CFxVelloncourtBankFiles::StatementTypeIndex, from, to);
    if (to - from != 1) return false;
    if (const char16_t t = ADecoder.Unit[AText[from]]; t < u'1' || t > u'6') return false;
    LogReplaced(ALineNumber, AScan.Replaced);
    // The bytes from the first of the row's fields to the end of the last (the fields between them
    // too, each byte decoded on its own) decoded at once into one buffer; the values view into it.
    // The own account comes after them, padded (OwnBankAccount) in place.
    size_t bounds[sfCount][2];
    size_t first = ASize, last = 0;
    for (int f = 0; f < sfCount; ++f) {
      unquoted(static_cast<size_t>(kRowFields[f].Index), bounds[f][0], bounds[f][1]);
      first = std::min(first, bounds[f][0]);
      last = std::max(last, bounds[f][1]);
    }
    const size_t units = last - first + kOwnAccountDigits;
    if (FDecoded.size() < units + 16) FDecoded.resize(units + units / 2 + 16);  // DecodeBytes writes ahead
    char16_t* const decoded = FDecoded.data();
    char16_t* out = DecodeBytes(AText, first, last, ASize, ADecoder, decoded);
    for (int f = 0; f < sfCount; ++f)
      FValues[f] = std::u16string_view(decoded + (bounds[f][0] - first), bounds[f][1] - bounds[f][0]);
    const std::u16string_view account(FValues[sfOwnBankAccount].data(),
                                      std::min(FValues[sfOwnBankAccount].size(), kOwnAccountDigits));
    out = std::fill_n(out, kOwnAccountDigits - account.size(), u'0');
    out = std::copy(account.begin(), account.end(), out);
    FValues[sfOwnBankAccount] = std::u16string_view(out - kOwnAccountDigits, kOwnAccountDigits);
    FValues[sfCredit] = CFxVelloncourtBankFiles::CreditCode(FValues[sfCredit]);
    try {
      FValues[sfAmount] = CFxVelloncourtBankFiles::FormatAmount(FValues[sfAmount], FAmount);
    } catch (const vcl::EConvertError&) {
      RefuseField(ALineNumber, sfAmount, FValues[sfAmount]);
    }
    AddRow(ARows);
    return true;
  }

  /// Raises vcl::EConvertError naming the line, the field (counted from 1) and its value AText,
  /// which cannot be converted to the element AField.
  [[noreturn]] static void RefuseField(vcl::Integer ALineNumber, TStatementField AField,
                                       std::u16string_view AText) {
    throw vcl::EConvertError(
        vcl::Format(SFieldCannotBeRead,
                    {ALineNumber, static_cast<vcl::Integer>(kRowFields[AField].Index + 1),
                     vcl::String(kRowFields[AField].Name), CFxVelloncourtBankFiles::QuotedValue(AText)}));
  }

  /// Logs that AReplaced characters of the line were replaced (nothing for none).
  void LogReplaced(vcl::Integer ALineNumber, size_t AReplaced) {
    if (AReplaced == 1)
      FDriver.LogStatementLine(FFileName, ALineNumber, u"has 1 character that XML cannot carry; it was replaced by a blank");
    else if (AReplaced > 1)
      FDriver.LogStatementLine(FFileName, ALineNumber,
                               vcl::Format(u"has %d characters that XML cannot carry; they were replaced by blanks",
                                           {static_cast<vcl::Integer>(AReplaced)}));
  }
  /// Adds the row of fValues under ARows.
  void AddRow(data::IQvXMLDOMDocument& ARows) {
    if (FRowName == nullptr) {
      // The names are checked and looked up once per import, not at every row.
      for (int f = 0; f < sfCount; ++f) FNames[f] = ARows.ElementName(kRowFields[f].Name);
      FRowName = ARows.ElementName(u"Row");
    }
    ARows.AddChildElementWithTexts(FRowName, FNames, FValues, sfCount);
    ++FRows;
  }

  TQvVelloncourtBankHBDriver& FDriver;
  const vcl::String FFileName;
  // The element names in the document's tree (IQvXMLDOMDocument::ElementName), from the first row on.
  const data::TQvDOMName* FRowName = nullptr;
  const data::TQvDOMName* FNames[sfCount] = {};
  vcl::String FConverted[sfCount];
  char16_t FAmount[CFxVelloncourtBankFiles::AmountUnits];  // the amount of a line read as bytes
  std::u16string_view FValues[sfCount];
  std::vector<char16_t> FDecoded;  // the decoded fields of a line read as bytes
  vcl::String FLine;               // a line read as bytes, decoded whole
  vcl::Integer FLineNumber = 0;    // the lines AddLines went through
  TQvStatementPieces FPieces;
  vcl::String FReason;
  vcl::Integer FRows = 0;
  vcl::Integer FSkipped = 0;
  vcl::Integer FStatementLines = 0;
  bool FLineSeen = false;  // a non-blank line came before
  bool FHeader = false;    // the first non-blank line was the statement's header
  vcl::String FSkippedLines;
};

vcl::String TQvVelloncourtBankHBDriver::GetStatementFileDescription(const vcl::String&, const os::FileInfo& AInfo) {
  return vcl::String(SFromDay) + u" " + core::CFxDate::DateToStr(AInfo.Time);
}

void TQvVelloncourtBankHBDriver::LogStatementLine(const vcl::String& AFileName, vcl::Integer ALineNumber,
                                                  vcl::StringView AText) {
  if (FLog == nullptr || !FLog->Active()) return;
  qrl::CFxLog::Log(FLog, qrl::llWarning,
                   vcl::Format(u"Statement %s: line %d %s", {AFileName, ALineNumber, vcl::String(AText)}));
}

vcl::String TQvVelloncourtBankHBDriver::LogFileName() const {
  if (FLog == nullptr || !FLog->Active() || !FLog->Targets().Contains(qrl::ltFile) ||
      FLog->Level() < qrl::logWarning)
    return vcl::String();
  return qrl::TQvLogSettings::LogFilePath();
}

bool TQvVelloncourtBankHBDriver::DoReceiveBankStatement(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
  vcl::IPtr<data::IQvXMLDOMDocument> cursor = ADocument->Clone();
  core::TQvParameters params;
  LoadProperties(params);
  const bool visual = RunVisual();
  if (visual && !CanRunVisually(params)) return false;
  const vcl::String command = params.ParamAsString(u"RunBeforeImport", u"");
  const vcl::String folder = CFxVelloncourtBankFiles::FolderWithDelimiter(params.ParamAsString(u"ImportPath", u""));
  const vcl::Integer limit = ProgramTimeLimit(params);
  if (const vcl::String failure = ProgramOutcomeMessage(u"RunBeforeImport", RunProgram(command, folder, u"", limit), limit);
      !failure.empty())
    Report(params, visual, DriverName, failure, core::mdWarning, true, true);

  if (folder.empty()) {
    Report(params, visual, SErrorCaption, SImportPathNotSet, core::mdError, true, false);
    return false;
  }
  if (!os::FileSys::DirectoryExists(folder)) {
    // A file in the folder's place is named as the user wrote it, not said to be missing.
    const vcl::String path = folder.substr(0, folder.size() - 1);
    const bool file = !path.empty() && os::FileSys::FileExists(path);
    Report(params, visual, SErrorCaption, vcl::Format(file ? SFolderIsNoFolder : SFolderMissing, {file ? path : folder}),
           core::mdError, true, false);
    return false;
  }

  vcl::String fileName;
  if (visual) {
    bool noFiles = false;
    fileName = ExecuteFileSelectionDialog(nullptr, SSelectStatement, folder, u"*.TXT", &GetStatementFileDescription,
                                          vcl::String(), &params, &noFiles);
    // Nothing to choose from: the user is told instead of seeing nothing happen, and no file is
    // chosen (the empty name is kept below, as after Storno).
    if (noFiles)
      Report(params, visual, DriverName, vcl::Format(SNoStatementFiles, {folder}), core::mdInformation, true, true);
  } else {
    fileName = ExtraProperty(u"ImportFile");
  }
  params.GetOrCreateParam(core::dtString, u"StatementFileName")->SetAsString(fileName);
  SaveProperties(params);
  if (vcl::Trim(fileName).empty()) return false;

  if (!os::FileSys::FileExists(fileName)) {
    // A name given with U+FFFD in it most likely lost bytes that are not UTF-8 text on its way as
    // text: the user learns why it cannot be read, not only that it is not there.
    const bool notUtf8 = fileName.find(u'\uFFFD') != vcl::String::npos;
    Report(params, visual, DriverName, vcl::Format(notUtf8 ? SFileNameNotUtf8 : SFileMissing, {fileName}),
           core::mdWarning, true, true);
    return false;
  }

  // The document the host has written into a file of its own never goes into the statement read:
  // it would replace the bank's file.
  if (os::FileId statement, document; os::FileSys::GetFileId(fileName, statement) &&
                                      os::FileSys::GetFileId(ExtraProperty(u"ReceivedDataFile"), document) &&
                                      statement == document) {
    Report(params, visual, DriverName, vcl::Format(SStatementIsTheDocumentFile, {fileName}), core::mdWarning,
           true, true);
    return false;
  }

  TQvStatementImport import(*this, fileName);
  try {
    // Only a regular file is read: a FIFO would wait for a writer for ever and a device such as
    // /dev/zero never ends.
    vcl::IPtr<data::IQvXMLDOMDocument> rows = cursor->Clone();
    rows->CreateChildElement(u"Rows");
    // A file larger than the driver reads is refused by its size before a byte is read.
    CheckStatementFileSize(os::FileSys::FileSize(fileName));
    // The rows go to the document as the file is read (and, where the host named the document's
    // file, straight into it).
    ReceiveRows(rows, [&] {
      const TQvHBDEncoding encoding = CFxHBDEncoding::BankStatementEncoding(&params, hbdWINDOWS_1250);
      const bool singleByte = encoding == hbdWINDOWS_1250;
      const vcl::TEncoding& cp1250 = vcl::TEncoding::Shared(HBDEncodingCodePage(hbdWINDOWS_1250));
      static const TQvByteDecoder decoder(cp1250);
      if (singleByte && decoder.Exact) {
        // A single-byte code page whose CR and LF are the ASCII bytes: the file is read in pieces and
        // its lines go to the document as they come, so the file is never held whole, nor a line
        // beyond the length a line may have.
        TQvLineRuns runs;
        TQvUtf8Watch utf8;
        const auto add = [&](std::string_view ALines) {
          utf8.Feed(ALines, import.NextLineNumber());
          import.AddLines(*rows, ALines, decoder, cp1250);
        };
        vcl::Int64 read = 0;
        os::FileSys::ReadRegularFilePieces(fileName, [&](std::string_view APiece) {
          if (read == 0) RefuseOtherUnicode(APiece, encoding);
          read += static_cast<vcl::Int64>(APiece.size());
          CheckStatementFileSize(read);  // a file that grew since
          runs.Feed(APiece, add);
          CheckLineLength(import.NextLineNumber(), runs.Carried());
        });
        runs.Finish(add);
        // The rows made so far go with the document, which is not kept.
        utf8.Refuse(encoding);
      } else {
        const std::string bytes = os::FileSys::ReadRegularFile(fileName);
        CheckStatementFileSize(static_cast<vcl::Int64>(bytes.size()));
        RefuseOtherUnicode(bytes, encoding);
        if (encoding == hbdUTF_8) {
          RefuseNonUtf8(bytes);
        } else if (encoding == hbdUTF_16) {
          // Every statement line has ASCII digits and quotes, a zero byte each in UTF-16: a file
          // without one is in another encoding, whose bytes would pair into letters of no line.
          std::string_view text = bytes;
          if (text.substr(0, 2) == "\xFF\xFE") text.remove_prefix(2);  // the mark alone is an empty file
          if (!text.empty() && text.find('\0') == std::string_view::npos)
            throw vcl::EReadError(SStatementNotUtf16);
        } else {
          TQvUtf8Watch utf8;
          utf8.Feed(bytes, 1);
          utf8.Refuse(encoding);
        }
        if (singleByte) {
          // The file is cut into lines first and each line decoded on its own, so the file is never
          // held twice.
          std::vector<std::string_view> lines;
          CFxVelloncourtBankFiles::SplitLines(bytes, lines);
          vcl::String line;
          for (size_t i = 0; i < lines.size(); ++i) {
            CheckLineLength(static_cast<vcl::Integer>(i + 1), lines[i].size());
            if (IsBlankLine(lines[i])) continue;
            cp1250.GetString(lines[i], line);
            import.AddLine(*rows, static_cast<vcl::Integer>(i + 1), line);
          }
        } else {
          const vcl::TBytes utf16 = CFxHBDEncoding::BankStatementConvertCharSet(vcl::TBytes(bytes.begin(), bytes.end()),
                                                                               &params, hbdWINDOWS_1250);
          vcl::String text(utf16.size() / 2, u'\0');
          for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(utf16[2 * i] | (utf16[2 * i + 1] << 8));
          std::u16string_view view(text);
          if (!view.empty() && view.front() == 0xFEFF) view.remove_prefix(1);  // the byte-order mark
          std::vector<std::u16string_view> lines;
          CFxVelloncourtBankFiles::SplitLines(view, lines);
          vcl::String line;
          for (size_t i = 0; i < lines.size(); ++i) {
            CheckLineLength(static_cast<vcl::Integer>(i + 1), lines[i].size());
            if (IsBlankLine(lines[i])) continue;
            line.assign(lines[i]);
            import.AddLine(*rows, static_cast<vcl::Integer>(i + 1), line);
          }
        }
      }
    });
  } catch (const std::exception& e) {
    Report(params, visual, DriverName, vcl::Format(SFileCannotBeRead, {fileName}) + u"\r\n" + FailureReason(e),
           core::mdWarning, true, true);
    vcl::Abort();
  }
  // A file with no line of a statement (empty, or not a statement at all) is no statement: the
  // host must not book it as a day without payments.
  if (import.StatementLines() == 0) {
    const vcl::Integer lines = import.NonBlankLines();
    Report(params, visual, DriverName,
           lines == 0   ? vcl::Format(SFileEmpty, {fileName})
           : lines == 1 ? vcl::Format(SNoStatementLineOfOne, {fileName})
                        : vcl::Format(SNoStatementLine, {fileName, lines}),
           core::mdWarning, true, true);
    return false;
  }
  // The skipped lines and their reasons are the host's account of the run (and the log's), not
  // repeated in the message.
  if (import.RowCount() == 0)
    Report(params, visual, DriverName,
           import.SkippedCount() == 1 ? vcl::Format(SNoPaymentOfOne, {fileName})
                                      : vcl::Format(SNoPayment, {fileName, import.SkippedCount()}),
           core::mdInformation, false, true);
  // What the host tells its user about the run, with or without dialogs: how many payments were
  // taken, which lines were not, and where the driver's log is.
  params.GetOrCreateParam(core::dtInteger, StatementRowCountName)->SetAsInteger(import.RowCount());
  params.GetOrCreateParam(core::dtInteger, StatementSkippedCountName)->SetAsInteger(import.SkippedCount());
  params.GetOrCreateParam(core::dtString, StatementSkippedLinesName)->SetAsString(import.SkippedLines());
  params.GetOrCreateParam(core::dtString, DriverLogFileName)->SetAsString(LogFileName());
  SaveProperties(params);
  return true;
}

}  // namespace hbd
