// The Velloncourt Bank payment-file and statement-file formats.
#include "driver/VelloncourtBankFiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <type_traits>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Math.h"
#include "base/SysError.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/MixFunc.h"
#include "data/XMLChars.h"
#include "driver/DriverTexts.h"
#include "driver/HBDMessages.h"
#include "os/FileSys.h"
#include "os/system/SysFile.h"
#include "os/system/SysProcess.h"
#include "os/system/SysReplacingFile.h"
#include "runtime/QRLEncoding.h"

namespace hbd {

namespace {

/// Appends AValue in decimal, padded on the left with "0" to ADigits characters (a longer text
/// keeps its first ADigits characters, as the padding routine of the bank files does).
void AppendPadded(vcl::String& AOut, vcl::StringView AValue, size_t ADigits) {
  if (AValue.size() >= ADigits) {
    AOut.append(AValue.substr(0, ADigits));
  } else {
    AOut.append(ADigits - AValue.size(), u'0');
    AOut.append(AValue);
  }
}

vcl::String Padded(vcl::StringView AValue, size_t ADigits) {
  vcl::String s;
  AppendPadded(s, AValue, ADigits);
  return s;
}

void AppendTwoDigits(vcl::String& AOut, unsigned AValue) {
  AOut.push_back(static_cast<char16_t>(u'0' + (AValue / 10) % 10));
  AOut.push_back(static_cast<char16_t>(u'0' + AValue % 10));
}

/// The decimal text of AValue as IntToStr writes it, at the end of ABuffer: a view of it.
template <class TChar>
[[gnu::always_inline]] inline std::basic_string_view<TChar> DecimalDigits(vcl::Int64 AValue, TChar (&ABuffer)[20]) {
  // The magnitude as unsigned, so that the smallest value has one too.
  uint64_t magnitude = AValue < 0 ? 0 - static_cast<uint64_t>(AValue) : static_cast<uint64_t>(AValue);
  size_t start = sizeof ABuffer / sizeof ABuffer[0];
  // Two digits at a time, from a table of the pairs "00" to "99".
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  while (magnitude >= 100) {
    const size_t pair = static_cast<size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    ABuffer[--start] = static_cast<TChar>(kPairs[pair + 1]);
    ABuffer[--start] = static_cast<TChar>(kPairs[pair]);
  }
  if (magnitude >= 10) {
    const size_t pair = static_cast<size_t>(magnitude) * 2;
    ABuffer[--start] = static_cast<TChar>(kPairs[pair + 1]);
    ABuffer[--start] = static_cast<TChar>(kPairs[pair]);
  } else {
    ABuffer[--start] = static_cast<TChar>('0' + magnitude);
  }
  if (AValue < 0) ABuffer[--start] = '-';
  return std::basic_string_view<TChar>(ABuffer + start, sizeof ABuffer / sizeof ABuffer[0] - start);
}

/// "yyyymmdd" of ADate into AOut (a year of more than four digits keeps its first four).
template <class TChar>
void DateDigits(vcl::TDateTime ADate, TChar (&AOut)[8]) {
  // The lines of an order mostly share their date: the digits of the last one are kept.
  thread_local vcl::TDateTime lastDate = 0;
  thread_local TChar lastDigits[8] = {};
  thread_local bool known = false;
  if (known && ADate == lastDate) {
    std::copy_n(lastDigits, 8, AOut);
    return;
  }
  vcl::Word y = 0, m = 0, d = 0;
  vcl::DecodeDate(ADate, y, m, d);
  TChar year[5];
  size_t n = 0;
  for (unsigned v = y; n == 0 || v > 0; v /= 10) year[4 - n++] = static_cast<TChar>('0' + v % 10);
  for (size_t i = 0; i < 4; ++i) AOut[i] = n >= 4 ? year[5 - n + i] : (i < 4 - n ? TChar('0') : year[5 - 4 + i]);
  AOut[4] = static_cast<TChar>('0' + (m / 10) % 10);
  AOut[5] = static_cast<TChar>('0' + m % 10);
  AOut[6] = static_cast<TChar>('0' + (d / 10) % 10);
  AOut[7] = static_cast<TChar>('0' + d % 10);
  std::copy_n(AOut, 8, lastDigits);
  lastDate = ADate;
  known = true;
}

/// A field's text is written in pieces of about this many characters.
constexpr size_t kFieldPiece = 16 * 1024;

/// What a quoted field holds for the character AC: the quote, which would end the field early,
/// becomes an apostrophe; line breaks and tabs, which would break its line, become blanks; every
/// other character stays.
constexpr char16_t FieldCharacter(char16_t AC) noexcept {
  return AC == u'"' ? u'\'' : AC == u'\r' || AC == u'\n' || AC == u'\t' ? u' ' : AC;
}

/// Whether a quoted field changes the character AC (FieldCharacter).
constexpr bool FieldChanges(char16_t AC) noexcept { return FieldCharacter(AC) != AC; }

/// Every character a field changes lies below this one.
constexpr char16_t kFieldKeepsFrom = 0x23;
static_assert([] {
  for (char32_t c = kFieldKeepsFrom; c <= 0xFFFF; ++c)
    if (FieldChanges(static_cast<char16_t>(c))) return false;
  return true;
}());

/// Replaces in place what would end a quoted field early or break its line (FieldCharacter).
void CleanInPlace(char16_t* AText, size_t ACount) {
  for (size_t i = 0; i < ACount; ++i) AText[i] = FieldCharacter(AText[i]);
}

/// The end of the piece of AText that starts at AStart: about kFieldPiece characters on, moved back
/// to a character below U+0300. Such a character never belongs to the character before it (it is
/// no combining mark and no half of a surrogate pair), so the diacritics of each piece are
/// removed as those of the whole text would be. A run without one is taken whole.
size_t PieceEnd(vcl::StringView AText, size_t AStart) {
  if (AText.size() - AStart <= kFieldPiece) return AText.size();
  size_t end = AStart + kFieldPiece;
  while (end > AStart && AText[end] >= 0x300) --end;
  if (end > AStart) return end;
  end = AStart + kFieldPiece;
  while (end < AText.size() && AText[end] >= 0x300) ++end;
  return end;
}

/// Writes the fields of one line to a sink, gathered into pieces of up to kGathered characters
/// (a longer piece of a field goes on as it is): the sink is called a few times a line, not for
/// every quote and field. End hands on what is gathered.
class TLineWriter {
 public:
  TLineWriter(IQvPaymentLineSink& ASink, bool AFirst) : FSink(ASink), FFirst(AFirst) {}

  /// The line number, as the first field.
  void Number(vcl::Integer ALineNumber) {
    char digits[20];
    const std::string_view number = DecimalDigits(ALineNumber, digits);
    char padded[10];
    // Padded on the left with "0" to ten characters; a longer text keeps its first ten.
    const size_t zeros = number.size() < 10 ? 10 - number.size() : 0;
    std::fill(padded, padded + zeros, '0');
    std::copy_n(number.begin(), 10 - zeros, padded + zeros);
    PlainField(padded, 10);
  }
  /// A whole number as IntToStr writes it, as a field.
  void WholeNumber(vcl::Int64 AValue) {
    char digits[20];
    const std::string_view number = DecimalDigits(AValue, digits);
    PlainField(number.data(), number.size());
  }
  /// One quoted field, made safe (CleanField); AStrip drops its diacritics.
  [[gnu::always_inline]] void Field(vcl::StringView AText, bool AStrip = true) {
    // A field of ASCII that fits the gathered room and has nothing to change is copied there as
    // bytes.
    if (AText.size() + 3 <= kGathered) {
      if (AText.size() + 3 > kGathered - FUsed) Hand();
      char* out = FGathered + FUsed;
      if (!FFirst) *out++ = ',';
      *out++ = '"';
      const char16_t* at = AText.data();
      const char16_t* const end = at + AText.size();
      // Four characters at a time while they are ASCII from kFieldKeepsFrom on (a character
      // below it may be one to change: those go one by one). Four characters that pass are
      // written as their bytes; others leave the output as it is.
      const auto four = [](const char16_t* AFrom, char* ATo) {
        uint64_t units;
        std::memcpy(&units, AFrom, sizeof units);
        if ((units & 0xFF80FF80FF80FF80u) != 0 ||
            ((units - kFieldKeepsFrom * 0x0001000100010001u) & 0x8000800080008000u) != 0)
          return false;
        const uint32_t bytes = static_cast<uint32_t>((units & 0xFF) | ((units >> 8) & 0xFF00) |
                                                     ((units >> 16) & 0xFF0000) | ((units >> 24) & 0xFF000000));
        std::memcpy(ATo, &bytes, sizeof bytes);
        return true;
      };
      for (; end - at >= 4 && four(at, out); at += 4, out += 4) {
      }
      // The last one to three characters of a field of four or more: its last four once more
      // (those before them are written again as they are).
      if (at != end && end - at < 4 && AText.size() >= 4 && four(end - 4, out + (end - at) - 4)) {
        out += end - at;
        at = end;
      }
      char16_t special = 0;
      for (; at != end; ++at) {
        const char16_t c = *at;
        special |= static_cast<char16_t>((c >= 0x80) | FieldChanges(c));
        *out++ = static_cast<char>(c);
      }
      if (special == 0) {
        *out++ = '"';
        FUsed = static_cast<size_t>(out - FGathered);
        FFirst = false;
        return;
      }
    }
    FieldAsText(AText, AStrip);
  }

  /// Field of a text that is not copied as bytes: it goes as text, after the bytes gathered so
  /// far.
  [[gnu::noinline]] void FieldAsText(vcl::StringView AText, bool AStrip) {
    Hand();
    Put(FFirst ? vcl::StringView(u"\"") : vcl::StringView(u",\""));
    FFirst = false;
    for (size_t start = 0; start < AText.size();) {
      const size_t end = PieceEnd(AText, start);
      const vcl::StringView piece = AText.substr(start, end - start);
      bool plain = true, clean = true;
      for (char16_t c : piece) {
        if (c >= 0x80) {
          plain = false;
          break;
        }
        if (FieldChanges(c)) clean = false;
      }
      start = end;
      // A piece with nothing to change is written as it is.
      if (plain && clean) {
        Put(piece);
        continue;
      }
      if (AStrip && !plain)
        FPiece = qrl::QRLEncoding::RemoveDiacritics(piece);
      else
        FPiece.assign(piece);
      CleanInPlace(FPiece.data(), FPiece.size());
      Put(FPiece);
    }
    Put(u"\"");
    HandText();
  }
  /// The date as "yyyymmdd" (DateYYYYMMDD), as a field.
  void Date(vcl::TDateTime ADate) {
    char text[8];
    DateDigits(ADate, text);
    PlainField(text, 8);
  }
  void EmptyFields(int ACount) {
    if (ACount <= 0) return;
    if (FFirst) {
      PlainField("", 0);
      --ACount;
    }
    // Each of the others is `,""`, written in place.
    if (static_cast<size_t>(3 * ACount) > kGathered - FUsed) Hand();
    for (int i = 0; i < ACount; ++i, FUsed += 3) std::memcpy(FGathered + FUsed, ",\"\"", 3);
  }
  void End() {
    if (kGathered - FUsed < 2) Hand();
    FGathered[FUsed++] = '\r';
    FGathered[FUsed++] = '\n';
    Hand();
  }

 private:
  static constexpr size_t kGathered = 512;

  /// A field of ACount ASCII bytes at ABytes that have nothing to change (at most 20).
  void PlainField(const char* ABytes, size_t ACount) {
    if (ACount + 3 > kGathered - FUsed) Hand();
    char* out = FGathered + FUsed;
    if (!FFirst) *out++ = ',';
    *out++ = '"';
    std::memcpy(out, ABytes, ACount);
    out += ACount;
    *out++ = '"';
    FUsed = static_cast<size_t>(out - FGathered);
    FFirst = false;
  }

  /// Hands the bytes gathered on.
  void Hand() {
    if (FUsed > 0) FSink.PutAscii(std::string_view(FGathered, FUsed));
    FUsed = 0;
  }

  /// Hands the text gathered on.
  void HandText() {
    if (FTextUsed > 0) FSink.Put(vcl::StringView(FText, FTextUsed));
    FTextUsed = 0;
  }

  /// Gathers text of a field that is not copied as bytes.
  void Put(vcl::StringView AText) {
    if (AText.size() > kGathered - FTextUsed) {
      HandText();
      if (AText.size() > kGathered) {
        FSink.Put(AText);
        return;
      }
    }
    std::copy(AText.begin(), AText.end(), FText + FTextUsed);
    FTextUsed += AText.size();
  }

  IQvPaymentLineSink& FSink;
  bool FFirst;
  vcl::String FPiece;
  char FGathered[kGathered];  // bytes of ASCII
  size_t FUsed = 0;
  char16_t FText[kGathered];
  size_t FTextUsed = 0;
};

}  // namespace

void IQvPaymentLineSink::PutAscii(std::string_view ABytes) {
  char16_t wide[256];
  for (size_t start = 0; start < ABytes.size(); start += std::size(wide)) {
    const size_t count = std::min(std::size(wide), ABytes.size() - start);
    vcl::WidenAscii(reinterpret_cast<const uint8_t*>(ABytes.data()) + start, count, wide);
    Put(vcl::StringView(wide, count));
  }
}

namespace {

/// A sink that appends to a text.
class TStringSink : public IQvPaymentLineSink {
 public:
  explicit TStringSink(vcl::String& AText) : FText(AText) {}
  void Put(vcl::StringView AText) override { FText.append(AText); }

 private:
  vcl::String& FText;
};

}  // namespace

// ---- payment file ----

vcl::String CFxVelloncourtBankFiles::CleanField(vcl::StringView AText) {
  vcl::String s(AText);
  CleanInPlace(s.data(), s.size());
  return s;
}

void CFxVelloncourtBankFiles::AppendField(vcl::String& ALine, vcl::StringView AText) {
  if (!ALine.empty() && ALine.back() != u'\n') ALine.push_back(u',');
  ALine.push_back(u'"');
  const size_t start = ALine.size();
  ALine.append(AText);
  CleanInPlace(ALine.data() + start, ALine.size() - start);
  ALine.push_back(u'"');
}

vcl::Int64 CFxVelloncourtBankFiles::AmountToHundredths(vcl::Extended AAmount) {
  return vcl::Round(AAmount * 100);
}

vcl::String CFxVelloncourtBankFiles::DateYYYYMMDD(vcl::TDateTime ADate) {
  char16_t text[8];
  DateDigits(ADate, text);
  return vcl::String(text, 8);
}

void CFxVelloncourtBankFiles::AppendDomesticLine(IQvPaymentLineSink& ASink, vcl::Integer ALineNumber,
                                                 const TQvVelloncourtPayment& P) {
  TLineWriter line(ASink, true);
  line.Number(ALineNumber);                                // 1
  line.Field(P.OrderingNumber);                            // 2
  line.WholeNumber(P.Hundredths);                          // 3
  line.Field(P.TargetBankCode);                            // 4
  line.Field(P.ConstSymbolCode);                           // 5
  line.Field(P.VarSymbol);                                 // 6
  line.Field(P.TargetBankName);                            // 7
  line.Field(P.TargetPrefix);                              // 8
  line.Field(P.TargetNumber);                              // 9
  line.EmptyFields(5);                                     // 10-14
  line.Date(P.SentDate);                                   // 15
  line.End();
}

void CFxVelloncourtBankFiles::AppendDomesticLine(vcl::String& ALine, vcl::Integer ALineNumber,
                                                 const TQvVelloncourtPayment& APayment) {
  TStringSink sink(ALine);
  AppendDomesticLine(sink, ALineNumber, APayment);
}

void CFxVelloncourtBankFiles::AppendForeignLine(IQvPaymentLineSink& ASink, vcl::Integer ALineNumber,
                                                const TQvVelloncourtPayment& P) {
  TLineWriter line(ASink, true);
  line.Number(ALineNumber);                                             // 1
  line.Field(Padded(P.OrderingPrefix, 6) + Padded(P.OrderingNumber, 10));  // 2
  line.WholeNumber(P.Hundredths);                                          // 3
  line.Field(core::NumberToWords(P.Hundredths, 0), false);              // 4
  line.Field(P.CurrencyCode);                                           // 5
  line.Field(P.CompanyName);                                            // 6
  line.Field(P.CompanyStreet);                                          // 7
  line.Field(P.CompanyCity);                                            // 8
  line.Field(P.TargetBankAccount);                                      // 9
  line.Field(P.TargetBankName);                                         // 10
  line.EmptyFields(3);                                                  // 11-13
  line.Field(P.ForeignIssue);                                           // 14
  line.Field(P.ForeignIssue);                                           // 15
  line.EmptyFields(1);                                                  // 16
  line.Field(P.CompanyCountry);                                         // 17
  line.EmptyFields(5);                                                  // 18-22
  line.Date(P.SentDate);                                                // 23
  line.End();
}

void CFxVelloncourtBankFiles::AppendForeignLine(vcl::String& ALine, vcl::Integer ALineNumber,
                                                const TQvVelloncourtPayment& APayment) {
  TStringSink sink(ALine);
  AppendForeignLine(sink, ALineNumber, APayment);
}

bool CFxVelloncourtBankFiles::IsForeignKind(vcl::StringView AKind) { return vcl::AnsiUpperCase(AKind) == u"Z"; }

vcl::String CFxVelloncourtBankFiles::PaymentFileName(vcl::StringView APrefix, vcl::TDateTime ADate,
                                                     vcl::Integer ANumber) {
  vcl::Word y = 0, m = 0, d = 0;
  vcl::DecodeDate(ADate, y, m, d);
  vcl::String s(APrefix);
  AppendTwoDigits(s, m);
  AppendTwoDigits(s, d);
  AppendTwoDigits(s, static_cast<unsigned>(ANumber));
  s.append(u".EIB");
  return s;
}

vcl::String CFxVelloncourtBankFiles::PrefixRefusal(vcl::StringView APrefix) {
  if (IsSafeFilePrefix(APrefix)) return {};
  return vcl::Format(SFileNamingRefused, {vcl::String(APrefix)}) + u"\r\n" + SPrefixRefused + u"\r\n" +
         SPrefixStart;
}

vcl::String CFxVelloncourtBankFiles::FolderWithDelimiter(vcl::StringView AFolder) {
  vcl::String s = vcl::Trim(AFolder);
  if (!s.empty() && s.back() != u'/') s.push_back(u'/');
  return s;
}

// ---- statement file ----

void CFxVelloncourtBankFiles::SplitStatementLine(std::u16string_view ALine, TQvStatementPieces& APieces) {
  APieces.clear();
  if (ALine.empty()) return;
  bool quoted = false;
  size_t start = 0;
  const size_t n = ALine.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = ALine[i];
    if (c == u'"') {
      if (QuoteTurns(quoted, i == start, i + 1 == n || ALine[i + 1] == u';')) quoted = !quoted;
    } else if (c == u';' && !quoted) {
      APieces.push_back(ALine.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < ALine.size()) APieces.push_back(ALine.substr(start));
}

std::u16string_view CFxVelloncourtBankFiles::Unquote(std::u16string_view APiece) {
  if (APiece.size() < 2) return {};
  return APiece.substr(1, APiece.size() - 2);
}

vcl::String CFxVelloncourtBankFiles::OwnBankAccount(std::u16string_view AField) { return Padded(AField, 20); }

vcl::String CFxVelloncourtBankFiles::Credit(std::u16string_view AField) { return vcl::String(CreditCode(AField)); }

std::u16string_view CFxVelloncourtBankFiles::CreditCode(std::u16string_view AField) {
  return (AField == u"D" || AField == u"RD") ? u"N" : u"A";
}

vcl::String CFxVelloncourtBankFiles::Amount(std::u16string_view AField) {
  char16_t units[AmountUnits];
  return vcl::String(FormatAmount(AField, units));
}

std::u16string_view CFxVelloncourtBankFiles::FormatAmount(std::u16string_view AField, char16_t (&AOut)[AmountUnits]) {
  // Blanks before the number (an amount aligned to the right) are passed over with its sign and
  // leading zeros, as the integer reading passes over them.
  size_t i = 0;
  while (i < AField.size() &&
         (AField[i] == u'+' || AField[i] == u'-' || AField[i] == u'0' || AField[i] == u' '))
    ++i;
  const std::u16string_view digits(AField.data() + i, AField.size() - i);
  // The hundredths as a whole number of at most 63 bits: digits only (the first not 0), no more of
  // them than the largest such number has, and not above it where they are as many.
  constexpr std::u16string_view kLargest = u"9223372036854775807";
  bool digitsOnly = true;
  for (const char16_t c : digits) digitsOnly &= static_cast<unsigned>(c) - u'0' <= 9;
  if (!digitsOnly || digits.size() > kLargest.size() || (digits.size() == kLargest.size() && digits > kLargest))
    throw vcl::EConvertError(u"'" + vcl::String(digits) + u"' is not a valid integer value");
  // The whole units are the digits but the last two (0 when there are no more), the hundredths
  // those two: written after a point where they are not 00, without a 0 at the end.
  const size_t n = digits.size();
  char16_t* out = AOut;
  if (n > 2) {
    std::copy(digits.begin(), digits.end() - 2, out);
    out += n - 2;
  } else {
    *out++ = u'0';
  }
  const char16_t tens = n >= 2 ? digits[n - 2] : u'0';
  const char16_t ones = n >= 1 ? digits[n - 1] : u'0';
  if (tens != u'0' || ones != u'0') {
    *out++ = u'.';
    *out++ = tens;
    if (ones != u'0') *out++ = ones;
  }
  return std::u16string_view(AOut, static_cast<size_t>(out - AOut));
}

bool CFxVelloncourtBankFiles::IsTransactionLine(const TQvStatementPieces& APieces, vcl::String& AReason) {
  if (APieces.size() != static_cast<size_t>(StatementFieldCount)) {
    AReason = vcl::IntToStr(static_cast<vcl::Integer>(APieces.size())) +
              (APieces.size() == 1 ? u" field instead of 35" : u" fields instead of 35");
    return false;
  }
  const std::u16string_view type = Unquote(APieces[StatementTypeIndex]);
  if (type.size() != 1 || type[0] < u'1' || type[0] > u'6') {
    AReason = u"type \"" + QuotedValue(type) + u"\" is not a transaction (1 to 6)";
    return false;
  }
  return true;
}

vcl::String CFxVelloncourtBankFiles::QuotedValue(vcl::StringView AText) {
  if (AText.size() <= QuotedValueLength) return vcl::String(AText);
  size_t n = QuotedValueLength;
  if (AText[n - 1] >= 0xD800 && AText[n - 1] <= 0xDBFF && AText[n] >= 0xDC00 && AText[n] <= 0xDFFF) --n;
  return vcl::String(AText.substr(0, n)) + u"...";
}

size_t CFxVelloncourtBankFiles::ReplaceNonXmlCharacters(vcl::String& AText) {
  size_t replaced = 0;
  const size_t n = AText.size();
  // Most texts hold nothing to look at: the characters below U+0020 and from U+D800 up are found
  // first, in a scan the compiler can vectorise.
  size_t first = 0;
  while (first < n && AText[first] >= 0x20 && AText[first] < 0xD800) ++first;
  for (size_t i = first; i < n; ++i) {
    if (data::IsNonXmlUnit(AText, i)) {
      AText[i] = u' ';
      ++replaced;
    }
  }
  return replaced;
}

namespace {

template <class TChar>
void SplitLinesOf(std::basic_string_view<TChar> AText, std::vector<std::basic_string_view<TChar>>& ALines) {
  ALines.clear();
  size_t start = 0;
  const size_t n = AText.size();
  size_t i = 0;
  while (i < n) {
    // Most characters lie above CR: they are passed over in a tight loop.
    while (i < n && static_cast<std::make_unsigned_t<TChar>>(AText[i]) > '\r') ++i;
    if (i == n) break;
    const TChar c = AText[i];
    if (c == TChar('\r') || c == TChar('\n')) {
      ALines.push_back(AText.substr(start, i - start));
      i += (c == TChar('\r') && i + 1 < n && AText[i + 1] == TChar('\n')) ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) ALines.push_back(AText.substr(start));
}

}  // namespace

void CFxVelloncourtBankFiles::SplitLines(std::string_view ABytes, std::vector<std::string_view>& ALines) {
  SplitLinesOf(ABytes, ALines);
}

void CFxVelloncourtBankFiles::SplitLines(std::u16string_view AText, std::vector<std::u16string_view>& ALines) {
  SplitLinesOf(AText, ALines);
}

// ---- the payment file writer ----

namespace {

constexpr size_t kWriteBufferSize = 64 * 1024;
/// Bytes written that are started on their way to the device together.
constexpr int64_t kWriteBackStep = 1024 * 1024;

vcl::String RandomSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(os::sys::ProcessId())};
  const uint64_t value = random() ^ counter.fetch_add(1, std::memory_order_relaxed);
  vcl::String s;
  static constexpr char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t v = value;
  for (int i = 0; i < 10; ++i) {
    s.push_back(kDigits[v % 36]);
    v /= 36;
  }
  return s;
}

}  // namespace

TQvPaymentFileWriter::TQvPaymentFileWriter(const vcl::String& AFolder) : FFolder(AFolder) {
  // The file is created, then opened and locked. Between the two an export cleaning up may find it
  // unlocked and remove it: the open fails, or the lock is taken on a file that has no name any
  // more, so the name is checked against the locked file and another name is tried.
  for (int attempt = 0; !FStream; ++attempt) {
    if (attempt >= 100) throw vcl::EFCreateError(u"Cannot create a temporary file in \"" + FFolder + u"\"");
    vcl::String name = FFolder + TempPrefix + RandomSuffix() + TempSuffix;
    if (!os::FileSys::CreateNewFile(name)) continue;
    std::unique_ptr<vcl::TFileStream> stream;
    try {
      stream = std::make_unique<vcl::TFileStream>(name, vcl::fmOpenWrite | vcl::fmShareExclusive);
    } catch (const vcl::EFOpenError&) {
      // Removed or held by a clean-up, which then removes it; or it cannot be opened at all, and
      // then it goes here.
      try {
        os::FileSys::DeleteFileIfUnlocked(name);
      } catch (const vcl::Exception&) {
      }
      continue;
    }
    os::sys::FileStat held, named;
    const std::string path = vcl::StringToUtf8(name);
    if (os::sys::StatFile(stream->Handle(), held) != 0 || os::sys::StatPath(path.c_str(), named) != 0 ||
        held.Device != named.Device || held.Inode != named.Inode)
      continue;
    FTempName = std::move(name);
    FStream = std::move(stream);
    FSignalSlot = os::sys::EnlistTemporaryFile(path);
  }
  FBuffer.reserve(kWriteBufferSize);
}

TQvPaymentFileWriter::~TQvPaymentFileWriter() {
  // Removed while still locked, so no clean-up can take it for a stale file meanwhile.
  if (!FPublished && !FTempName.empty()) {
    try {
      os::FileSys::DeleteFile(FTempName);
    } catch (const vcl::Exception&) {
    }
  }
  os::sys::DischargeTemporaryFile(FSignalSlot);
  FStream.reset();
}

vcl::Integer TQvPaymentFileWriter::RemoveStaleFiles(const vcl::String& AFolder) {
  vcl::Integer removed = 0;
  const vcl::String folder = AFolder.empty() ? vcl::String(u"./") : AFolder;
  for (const os::FileInfo& info : os::FileSys::FindFiles(folder, vcl::String(TempPrefix) + u"*" + TempSuffix)) {
    if (info.Attr & os::FileSys::faDirectory) continue;
    try {
      if (os::FileSys::DeleteFileIfUnlocked(folder + info.Name)) ++removed;
    } catch (const vcl::Exception&) {
      // One that cannot be removed now is tried again by the next export.
    }
  }
  return removed;
}

void TQvPaymentFileWriter::WriteOut(std::string_view ABytes) {
  size_t done = 0;
  if (const int err = os::sys::WriteFile(FStream->Handle(), ABytes.data(), ABytes.size(), done); err != 0)
    throw vcl::EWriteError(SystemErrorReason(err, vcl::SysErrorMessage(err)));
  // The written bytes start on their way to the device a step at a time while the rest is made,
  // so that the sync at the close waits for little more than the last step.
  FWritten += static_cast<int64_t>(ABytes.size());
  if (FWritten - FWritingBack >= kWriteBackStep) {
    os::sys::StartWriteBack(FStream->Handle(), FWritingBack, FWritten - FWritingBack);
    FWritingBack = FWritten;
  }
}

void TQvPaymentFileWriter::Flush() {
  if (FBuffer.empty()) return;
  WriteOut(FBuffer);
  FBuffer.clear();
}

void TQvPaymentFileWriter::Write(std::string_view ABytes) {
  if (FClosed) throw vcl::EWriteError(u"The payment file is closed");
  if (FBuffer.size() + ABytes.size() > kWriteBufferSize) {
    Flush();
    if (ABytes.size() >= kWriteBufferSize) {
      WriteOut(ABytes);
      return;
    }
  }
  FBuffer.append(ABytes);
}

void TQvPaymentFileWriter::Close() {
  if (FClosed) return;
  Flush();
  if (const int err = os::sys::SyncFile(FStream->Handle()); err != 0 && err != EINVAL && err != EROFS)
    throw vcl::EWriteError(SystemErrorReason(err, vcl::SysErrorMessage(err)));
  FClosed = true;
}

bool TQvPaymentFileWriter::Publish(const vcl::String& AFileName) {
  Close();
  try {
    os::FileSys::RenameFile(FTempName, FFolder + AFileName, false);
  } catch (const vcl::EOSError& e) {
    if (e.ErrorCode == EEXIST) return false;
    throw;
  }
  FPublished = true;
  os::sys::DischargeTemporaryFile(FSignalSlot);
  FStream.reset();  // the lock goes with the temporary name
  // The new name is an entry of the folder: only a synced folder keeps it through a power loss.
  os::FileSys::SyncDirectory(FFolder.empty() ? vcl::String(u".") : FFolder);
  return true;
}

}  // namespace hbd
