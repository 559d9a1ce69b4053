// The payment-file export of the Velloncourt Bank driver: the host's payment order becomes a file
// "<prefix>MMDDNN.EIB" in the export folder, one quoted comma-separated line per payment.
//
// The order is read in one pass over its bytes into a table of the payments' texts (no tree), and
// checked whole before anything is asked or written.
//
// The file is written under a temporary name beside its final one and published only when complete,
// under a name no other file holds (taken and checked in one step), so a file of the day is never
// overwritten and nothing half-written is ever seen under a final name.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/DateUtils.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/CoreFunc.h"
#include "core/MixFunc.h"
#include "core/Params.h"
#include "data/QvExpat.h"
#include "data/QvNodePool.h"
#include "data/QvPlainXml.h"
#include "data/XML.h"
#include "driver/BankAccount.h"
#include "driver/Consts.h"
#include "driver/DriverDialogs.h"
#include "driver/DriverTexts.h"
#include "driver/HBDEncoding.h"
#include "driver/HBDMessages.h"
#include "driver/HBDProgram.h"
#include "driver/VelloncourtBank.h"
#include "driver/VelloncourtBankFiles.h"
#include "os/FileSys.h"
#include "runtime/QRLEncoding.h"

namespace hbd {

namespace {

/// The payment file's amount field holds at most this many digits of hundredths.
constexpr int kAmountDigits = 15;
constexpr vcl::Int64 kMostHundredths = 999'999'999'999'999;

/// Lines are handed to the encoder in pieces of at most this many characters.
constexpr size_t kEncodeChunk = 16 * 1024;

/// The prefix, number and bank code of an account as the host wrote it, read without diacritics.
void SplitAccount(vcl::StringView AAccount, vcl::String& APrefix, vcl::String& ANumber,
                  vcl::String& ABankCode) {
  for (char16_t c : AAccount)
    if (c >= 0x80)
      return GetBankAccountParts(qrl::QRLEncoding::RemoveDiacritics(AAccount), APrefix, ANumber, ABankCode);
  GetBankAccountParts(AAccount, APrefix, ANumber, ABankCode);
}

bool IsXmlSpace(char16_t AC) noexcept { return AC == u' ' || AC == u'\t' || AC == u'\r' || AC == u'\n'; }

/// AName (in units or in bytes of ASCII) is the name ALetters (ASCII letters only, in lower case),
/// ASCII case ignored: vcl::SameText, inline.
bool SameName(vcl::StringView AName, std::string_view ALetters) noexcept {
  if (AName.size() != ALetters.size()) return false;
  for (size_t i = 0; i < AName.size(); ++i)
    if ((AName[i] | 0x20) != ALetters[i]) return false;
  return true;
}

/// SameName of bytes, eight or four at a time.
[[gnu::always_inline]] inline bool SameName(std::string_view AName, std::string_view ALetters) noexcept {
  const size_t n = AName.size();
  if (n != ALetters.size()) return false;
  const auto differ = [&](size_t AAt, auto AUnits) {
    decltype(AUnits) name, letters;
    std::memcpy(&name, AName.data() + AAt, sizeof name);
    std::memcpy(&letters, ALetters.data() + AAt, sizeof letters);
    return (name | static_cast<decltype(AUnits)>(0x2020202020202020u)) != letters;
  };
  if (n >= 8) {
    // Groups of eight, the last one ending at the name's end.
    for (size_t i = 0; i + 8 < n; i += 8)
      if (differ(i, uint64_t())) return false;
    return !differ(n - 8, uint64_t());
  }
  if (n >= 4) return !differ(0, uint32_t()) && !differ(n - 4, uint32_t());
  for (size_t i = 0; i < n; ++i)
    if ((AName[i] | 0x20) != ALetters[i]) return false;
  return true;
}

/// AA (units, or bytes of ASCII) and AB hold the same characters; compared here rather than by a
/// call (the texts are short).
template <class TChar>
bool SameUnits(std::basic_string_view<TChar> AA, vcl::StringView AB) noexcept {
  if (AA.size() != AB.size()) return false;
  for (size_t i = 0; i < AA.size(); ++i)
    if (static_cast<std::make_unsigned_t<TChar>>(AA[i]) != AB[i]) return false;
  return true;
}

bool IsBlank(vcl::StringView AText) noexcept {
  for (char16_t c : AText)
    if (c > u' ') return false;
  return true;
}

/// The hundredths of an amount written as plain digits with at most two decimals ("1234",
/// "1234.5", "1234.56"; at most 12 digits before the point, so that the number reading would give
/// the same hundredths, far from any rounding): True with AHundredths set; False for any other
/// text, which the number reading then reads. AText: units, or bytes of ASCII.
template <class TChar>
bool ReadPlainAmount(std::basic_string_view<TChar> AText, vcl::Int64& AHundredths) noexcept {
  constexpr size_t npos = std::basic_string_view<TChar>::npos;
  const size_t dot = AText.find(TChar('.'));
  const size_t whole = dot == npos ? AText.size() : dot;
  const size_t decimals = dot == npos ? 0 : AText.size() - dot - 1;
  if (whole == 0 || (dot != npos && decimals == 0) || decimals > 2 || whole > 12) return false;
  vcl::Int64 value = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (i == dot) continue;
    const auto c = static_cast<std::make_unsigned_t<TChar>>(AText[i]);
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  for (size_t i = decimals; i < 2; ++i) value *= 10;
  AHundredths = value;
  return true;
}

/// The hundredths of an amount the number reading takes, when it is written as decimal digits
/// (blanks around them, a "+" before them, one "." or "," among them and an exponent after them
/// allowed; hundredths below 10^18): rounded from the digits as written, halves to even, so that a
/// half of a hundredth goes to the even one whatever binary fraction the number reads as (1.015,
/// 1015e-3 and 0.1015E1 give 102, 0.545 gives 54). False for any other text, which the number
/// reading rounds.
bool ReadDecimalAmount(vcl::StringView AText, vcl::Int64& AHundredths) noexcept {
  constexpr vcl::Int64 kMostHundredths = 1'000'000'000'000'000'000;  // 10^18: one more still fits 64 bits
  constexpr vcl::Int64 kMostExponent = 100'000;                      // beyond it the value is 0 or too large
  size_t i = 0, end = AText.size();
  while (i < end && AText[i] <= u' ') ++i;
  while (end > i && AText[end - 1] <= u' ') --end;
  if (i < end && AText[i] == u'+') ++i;
  // The digits of the number, where its point stands among them, and the exponent.
  const size_t first = i;
  size_t digits = 0, separator = 0;
  bool separated = false;
  for (; i < end && AText[i] != u'e' && AText[i] != u'E'; ++i) {
    const char16_t c = AText[i];
    if (c == u'.' || c == u',') {
      if (separated) return false;
      separated = true;
      separator = digits;
    } else if (c < u'0' || c > u'9') {
      return false;
    } else {
      ++digits;
    }
  }
  if (digits == 0) return false;
  vcl::Int64 exponent = 0;
  if (i < end) {
    ++i;  // the "e"
    bool negative = false;
    if (i < end && (AText[i] == u'+' || AText[i] == u'-')) negative = AText[i++] == u'-';
    if (i == end) return false;
    for (; i < end; ++i) {
      if (AText[i] < u'0' || AText[i] > u'9') return false;
      exponent = std::min(exponent * 10 + (AText[i] - u'0'), kMostExponent);
    }
    if (negative) exponent = -exponent;
  }
  // The digits up to the hundredths make the value, the next one rounds it, and any after it that
  // is not 0 makes a half more than a half.
  const vcl::Int64 hundredths = static_cast<vcl::Int64>(separated ? separator : digits) + exponent + 2;
  vcl::Int64 value = 0;
  int roundingDigit = 0;
  bool beyond = false;
  vcl::Int64 at = 0;  // the digit's place among the digits
  for (size_t k = first; k < end && AText[k] != u'e' && AText[k] != u'E'; ++k) {
    const char16_t c = AText[k];
    if (c < u'0' || c > u'9') continue;
    const int digit = c - u'0';
    if (at < hundredths) {
      if (value >= kMostHundredths / 10) return false;
      value = value * 10 + digit;
    } else if (at == hundredths) {
      roundingDigit = digit;
    } else if (digit != 0) {
      beyond = true;
    }
    ++at;
  }
  // Places up to the hundredths that no digit fills are zeros.
  for (; at < hundredths; ++at) {
    if (value >= kMostHundredths / 10) return false;
    value *= 10;
  }
  if (roundingDigit > 5 || (roundingDigit == 5 && (beyond || value % 2 != 0))) ++value;
  AHundredths = value;
  return true;
}

/// The amount in hundredths: True with AHundredths set for a number whose hundredths fit the
/// payment file, and with 0 for a blank text (no value); False for any other text.
bool ReadAmount(vcl::StringView AText, vcl::Int64& AHundredths) {
  if (ReadPlainAmount(AText, AHundredths)) return true;
  vcl::Extended amount = 0;
  if (IsBlank(AText)) {
    AHundredths = 0;
    return true;
  }
  if (!core::TryStrToFloatDot(AText, amount)) return false;
  // A number written in decimal digits is rounded from them, not from its nearest binary fraction.
  if (ReadDecimalAmount(AText, AHundredths)) return true;
  try {
    AHundredths = CFxVelloncourtBankFiles::AmountToHundredths(amount);
  } catch (const vcl::Exception&) {
    return false;
  }
  return true;
}

/// Whether the amount's text AText is a number above zero, though it may round to no hundredth.
bool IsAboveZero(vcl::StringView AText) {
  vcl::Extended amount = 0;
  return core::TryStrToFloatDot(AText, amount) && amount > 0;
}

/// The text of an account that claims to be an IBAN: two letters of a listed country and two digits.
bool LooksLikeIBAN(vcl::StringView AText) noexcept {
  char16_t first[4];
  size_t n = 0;
  for (size_t i = 0; i < AText.size() && n < 4; ++i)
    if (AText[i] != u' ') first[n++] = AText[i];
  return n == 4 && first[2] >= u'0' && first[2] <= u'9' && first[3] >= u'0' && first[3] <= u'9' &&
         IBANCountryIndex(vcl::StringView(first, 2)) != 0;
}

/// The due date: True with ADate set for a valid "yyyymmdd", and with what a blank text reads as;
/// False for any other text.
bool ReadDate(vcl::StringView AText, vcl::TDateTime& ADate) {
  if (IsBlank(AText)) {
    ADate = core::YYYYMMDDToDate(AText);
    return true;
  }
  return core::TryYYYYMMDDToDate(AText, ADate);
}

}  // namespace

/// A payment order read in one pass over its bytes, without a tree: the name of the document
/// element, whether it has a child Rows, the ordering account and, for each payment (each element
/// among the children of the first Rows), its amount, its due date and the texts the payment file
/// needs, kept one payment after the other in one buffer.
///
/// The values are found as a document that drops its blank texts finds them: a value is the first
/// child node of its name (ASCII case ignored; a processing instruction of that target counts too,
/// its data being its text); an element's text is the text and CDATA among its own children, each
/// run of text that holds white space only left out. A missing amount or due date reads as 0.
class TQvPaymentOrder final : public data::TQvXMLParseHandler {
 public:
  /// The values of a payment, in the order of kNames.
  enum TField : uint8_t {
    pfAmount,
    pfSentDate,
    pfTargetBankAccount,
    pfTargetBankName,
    pfConstSymbolCode,
    pfVarSymbol,
    pfCurrencyCode,
    pfForeignIssue,
    pfCompanyName,
    pfCompanyStreet,
    pfCompanyCity,
    pfCompanyCountry,
    pfCount
  };
  /// The payment's own values (pfAmount..pfCompanyName-1) and those of its TargetCompany.
  static constexpr TField kFirstCompanyField = pfCompanyName;

  /// One payment as the cursor gives it: the texts view the order's buffer.
  struct TPayment {
    vcl::Int64 Hundredths = 0;
    vcl::TDateTime SentDate = 0;
    vcl::StringView Texts[pfCount];  // empty for the amount and the date, and for what is missing
  };

  /// Takes the payments while the order is read, each as its element ends.
  class ISink {
   public:
    /// The payment AP, the AOrder.Count()-th; its texts are valid during the call. Must not raise.
    virtual void Payment(const TQvPaymentOrder& AOrder, const TPayment& AP) = 0;

   protected:
    ~ISink() = default;
  };

  /// Hands the payments to ASink (null: none) as they are read, and keeps none of them, when the
  /// ordering account is known when the first payment ends (its element ended before); otherwise
  /// every payment is kept for the cursor and none goes to ASink. Set before reading.
  void StreamTo(ISink* ASink) noexcept { FSink = ASink; }
  /// Whether the payments went to the sink as they were read (and none is kept).
  bool Streamed() const noexcept { return FStreaming == stStreamed; }

  /// Reads ASize bytes at AData (null when ASize is 0). Bytes that are no XML document raise the
  /// platform's parse error (expat's reason, line and column); a failed load of the parser raises
  /// its error.
  void Parse(const uint8_t* AData, size_t ASize) {
    Reserve(ASize);
    data::TQvXMLParser parser(data::SharedExpatEntries(), *this, u"", data::TQvXMLParser::kAllEvents);
    if (!parser.ParseBytes(AData, ASize)) data::QRLCustomXmlFunc::RaiseParseError(parser);
  }
  /// Reads the bytes when they are a plain XML document (data::ReadPlainXml), without expat; False
  /// otherwise, when this order may hold a part of them and is dropped for a fresh one's Parse.
  bool ReadPlain(const uint8_t* AData, size_t ASize) {
    Reserve(ASize);
    return data::ReadPlainXml(AData, ASize, *this);
  }

  /// The name of the document element.
  const vcl::String& RootName() const noexcept { return FRootName; }
  /// Whether the document element has a child Rows (with payments or without).
  bool HasRows() const noexcept { return FRowsFound; }
  /// The number of payments.
  size_t Count() const noexcept { return FCount; }
  /// The ordering account's text; empty when there is none.
  vcl::StringView OrderingAccount() const noexcept { return FOrdering; }

  /// The first amount or due date that is there but cannot be read (an amount that is no number
  /// or does not fit, a date that is not a valid "yyyymmdd"; the amount first within a payment):
  /// True with the payment's number (from 1), the element's name and its text; False when every
  /// value reads. A missing or blank element is no fault.
  bool FindUnreadableValue(vcl::Integer& ARow, vcl::String& AElement, vcl::String& AText) const {
    if (FBadRow == 0) return false;
    ARow = static_cast<vcl::Integer>(FBadRow);
    AElement = FBadField == pfAmount ? u"Amount" : u"SentDate";
    AText = FBadText;
    return true;
  }

  /// The first payment that cannot be paid in a foreign (AForeign) or a domestic line: its amount
  /// missing or blank, not above zero once rounded to hundredths, or wider than the payment file's
  /// field; its payee's account missing or blank, in a domestic line one that is no domestic
  /// account (IsDomesticAccount), in a foreign line one that claims to be an IBAN and whose check
  /// digits fail (the foreign line holds the account as the host wrote it). Within a payment the
  /// amount comes first. True with the message naming the payment's number and the value.
  bool FindUnpayable(bool AForeign, vcl::String& AMessage) const {
    if (FUnpayable[AForeign].empty()) return false;
    AMessage = FUnpayable[AForeign];
    return true;
  }

  /// Walks the payments in their order.
  class TCursor {
   public:
    explicit TCursor(const TQvPaymentOrder& AOrder) : FText(AOrder.FText), FPosition(0) {}
    /// Reads from the first payment in the buffer again.
    void Restart() noexcept { FPosition = 0; }
    /// Fills AP with the next payment (after the last one: nothing is left to read). Its texts
    /// view the order's buffer.
    void Next(TPayment& AP) {
      const char16_t* p = FText.data() + FPosition;
      const uint16_t found = p[0];
      std::memcpy(&AP.Hundredths, p + 1, sizeof AP.Hundredths);
      std::memcpy(&AP.SentDate, p + 5, sizeof AP.SentDate);
      p += kHeaderUnits;
      for (vcl::StringView& t : AP.Texts) t = {};
      // One text for each bit of found (the lowest bit cleared in turn: no call to count them).
      for (uint32_t bits = found; bits != 0; bits &= bits - 1) {
        uint32_t length = 0;
        std::memcpy(&length, p + 1, sizeof length);
        AP.Texts[static_cast<TField>(p[0])] = vcl::StringView(p + kFieldUnits, length);
        p += kFieldUnits + length;
      }
      FPosition = static_cast<size_t>(p - FText.data());
    }

   private:
    const vcl::String& FText;
    size_t FPosition;
  };

 private:
  /// A payment in the buffer: the bits of the texts it holds, its amount in hundredths (four
  /// units), its due date (four units); then each text it holds, in the order they came: its
  /// field, its length (two units) and its units. Every text is a copy made as the reader hands
  /// it over: nothing kept refers to the order's bytes, which may change once they are read (a
  /// mapped file rewritten or cut by another program), so the lines hold what was read and checked.
  static constexpr size_t kHeaderUnits = 9;
  static constexpr size_t kFieldUnits = 3;
  /// An amount or a due date of at most this many characters is read from its bytes.
  static constexpr size_t kReadUnits = 64;
  /// The bit of FMet that marks the payment's TargetCompany as met (the bits below it, one per
  /// field, mark the values met; the header's first unit has those of the texts it holds).
  static constexpr uint32_t kCompanyBit = 1u << pfCount;
  /// The names of the values, in lower case (matched with ASCII case ignored).
  static constexpr std::string_view kNames[pfCount] = {
      "amount",    "sentdate",     "targetbankaccount", "targetbankname", "constsymbolcode",
      "varsymbol", "currencycode", "foreignissue",      "name",           "street",
      "city",      "country"};

  void Reserve(size_t ASize) {
    FText.reserve(ASize / 2 + 64);  // the texts are a part of the bytes: no growth for most orders
    // Payments handed to a sink leave one payment at a time in the buffer: its first pages only
    // are ever touched.
    if (FSink != nullptr) return;
    // Filled from the start: a large order's texts go into a few huge pages, not a page per 4 KiB.
    data::TQvLargeBlocks::AdviseHugePages(FText.data(), FText.capacity() * sizeof(char16_t));
  }

  static constexpr std::string_view kBankAccountName = "bankaccount";
  static constexpr std::string_view kRowsName = "rows";
  static constexpr std::string_view kTargetCompanyName = "targetcompany";

  /// What an open element is to the order.
  enum TRole : uint8_t { rlOther, rlRoot, rlAccountHolder, rlRows, rlPayment, rlCompany, rlText };

  void StartElement(const vcl::String& AName, const data::TQvXMLParsedAttribute*, size_t) override {
    EndRun();
    FRoles.push_back(Take(vcl::StringView(AName), true));
  }

  void StartPlainElement(const uint8_t* AName, size_t ALength) override {
    EndRun();
    FRoles.push_back(Take(std::string_view(reinterpret_cast<const char*>(AName), ALength), true));
  }

  /// A value that is one plain text is taken in one step (its text left out when blank, as the
  /// end of its run would leave it); any other element as its start, its text and its end.
  void PlainLeaf(const uint8_t* AName, size_t ALength, const uint8_t* AChars, size_t ACount) override {
    EndRun();
    const TRole role = Take(std::string_view(reinterpret_cast<const char*>(AName), ALength), true);
    if (role != rlText) {
      FRoles.push_back(role);
      if (ACount > 0) PlainCharacterData(AChars, ACount);
      EndElement();
      return;
    }
    size_t i = 0;
    while (i < ACount && IsXmlSpace(AChars[i])) ++i;
    if (i < ACount) TakePlain(AChars, ACount);
    EndText();
  }

  void EndElement() override {
    EndRun();
    const TRole role = FRoles.back();
    if (role == rlText) EndText();
    FRoles.pop_back();
    if (role == rlAccountHolder) {
      FHolderEnded = true;
    } else if (role == rlPayment) {
      CheckPayment();
      if (FSink != nullptr) EndPayment();
    }
  }

  /// The payment's faults so far, and the missing amount or account: the first that cannot be paid
  /// in either kind of line is kept.
  void CheckPayment() {
    constexpr uint32_t kNeeded = (1u << pfAmount) | (1u << pfTargetBankAccount);
    if ((FMet & kNeeded) == kNeeded && !FFaulty) return;
    const auto row = static_cast<vcl::Integer>(FCount);
    if (!(FMet & (1u << pfAmount))) FAmountFault = vcl::Format(SAmountMissing, {row});
    if (!(FMet & (1u << pfTargetBankAccount))) FAccountFault[0] = FAccountFault[1] = vcl::Format(SPayeeAccountMissing, {row});
    for (int foreign = 0; foreign < 2; ++foreign) {
      const vcl::String& fault = FAmountFault.empty() ? FAccountFault[foreign] : FAmountFault;
      if (FUnpayable[foreign].empty() && !fault.empty()) FUnpayable[foreign] = fault;
    }
    FAmountFault.clear();
    FAccountFault[0].clear();
    FAccountFault[1].clear();
    FFaulty = false;
  }

  /// An amount that reads (AText, AHundredths) and cannot be paid is the payment's fault.
  void CheckAmount(vcl::StringView AText, vcl::Int64 AHundredths) {
    const auto row = static_cast<vcl::Integer>(FCount);
    if (IsBlank(AText))
      FAmountFault = vcl::Format(SAmountMissing, {row});
    else if (AHundredths == 0 && IsAboveZero(AText))
      FAmountFault = vcl::Format(SAmountRoundsToZero, {row, CFxVelloncourtBankFiles::QuotedValue(AText)});
    else if (AHundredths <= 0)
      FAmountFault = vcl::Format(SAmountNotPositive, {row, CFxVelloncourtBankFiles::QuotedValue(AText)});
    else if (AHundredths > kMostHundredths)
      FAmountFault =
          vcl::Format(SAmountTooWide, {row, CFxVelloncourtBankFiles::QuotedValue(AText), kAmountDigits});
    FFaulty = FFaulty || !FAmountFault.empty();
  }

  /// A payee's account that no line of a kind can hold is the payment's fault for that kind.
  void CheckPayeeAccount(vcl::StringView AAccount) {
    // A domestic account is fine in a foreign line too (none starts as an IBAN but a valid one).
    if (IsDomesticAccount(AAccount)) return;
    FFaulty = true;
    const auto row = static_cast<vcl::Integer>(FCount);
    if (IsBlank(AAccount)) {
      FAccountFault[0] = FAccountFault[1] = vcl::Format(SPayeeAccountMissing, {row});
      return;
    }
    FAccountFault[0] =
        vcl::Format(SPayeeAccountNotDomestic, {row, CFxVelloncourtBankFiles::QuotedValue(AAccount)});
    if (LooksLikeIBAN(AAccount) && !IsIBAN(AAccount))
      FAccountFault[1] =
          vcl::Format(SPayeeAccountBadIBAN, {row, CFxVelloncourtBankFiles::QuotedValue(AAccount)});
  }

  /// A payment is complete: handed to the sink and dropped when the order streams.
  void EndPayment() {
    if (FStreaming == stUndecided) FStreaming = FHolderEnded ? stStreamed : stKept;
    if (FStreaming != stStreamed) return;
    if (!FStreamCursor) FStreamCursor.emplace(*this);
    FStreamCursor->Restart();
    FStreamCursor->Next(FStreamed);
    FSink->Payment(*this, FStreamed);
    FText.clear();
  }

  void CharacterData(const vcl::Char* AChars, size_t ACount) override {
    if (FRoles.empty() || FRoles.back() != rlText) return;
    TakeView();
    FTarget->append(AChars, ACount);
  }

  /// A short amount or due date that is all of its value so far is kept as its bytes until its
  /// value ends, where it is read from them (within the reader's event, or the few that follow);
  /// any other text is copied as units at once. The bytes are those the reader checked (its copy,
  /// valid during the event), never read again from the order.
  void PlainCharacterData(const uint8_t* AChars, size_t ACount) override {
    if (FRoles.empty() || FRoles.back() != rlText) return;
    TakePlain(AChars, ACount);
    // Kept beyond the event (a PlainLeaf reads its value within it): as a copy.
    if (FView == AChars) {
      std::memcpy(FViewBytes, AChars, FViewCount);
      FView = FViewBytes;
    }
  }

  /// PlainCharacterData of a value's text.
  void TakePlain(const uint8_t* AChars, size_t ACount) {
    if ((FField == pfAmount || FField == pfSentDate) && FTarget == &FText && FView == nullptr &&
        FText.size() == FTextStart && ACount <= kReadUnits) {
      FView = AChars;
      FViewCount = ACount;
      FViewEnded = false;
      return;
    }
    TakeView();
    vcl::String& text = *FTarget;
    const size_t at = text.size();
    text.resize(at + ACount);
    vcl::WidenAscii(AChars, ACount, text.data() + at);
  }

  void Comment(const vcl::String&) override { EndRun(); }

  void ProcessingInstruction(const vcl::String& ATarget, const vcl::String& AData) override {
    EndRun();
    if (FRoles.empty() || Take(vcl::StringView(ATarget), false) != rlText) return;
    FTarget->append(AData);
    EndText();
  }

  void StartCData() override { EndRun(); }

  /// A CDATA section's text stays, blank or not.
  void EndCData() override {
    if (FTarget) FRunStart = FTarget->size();
  }

  void StartDoctype(const vcl::String&, const vcl::String*, const vcl::String*) override { EndRun(); }

  /// The role of a new child node named AName of the open element (AElement: an element, else a
  /// processing instruction), marking its name as met where only the first node of a name counts.
  /// A value it is the first node of starts here.
  template <class TChar>
  TRole Take(std::basic_string_view<TChar> AName, bool AElement) {
    if (FRoles.empty()) {
      FRootName.assign(AName.begin(), AName.end());
      return rlRoot;
    }
    switch (FRoles.back()) {
      case rlRoot:
        if (!FHolderFound && SameName(AName, kBankAccountName)) {
          FHolderFound = true;
          return rlAccountHolder;
        }
        if (!FRowsFound && SameName(AName, kRowsName)) {
          FRowsFound = true;
          return rlRows;
        }
        return rlOther;
      case rlAccountHolder:
        if (FOrderingFound || !SameName(AName, kBankAccountName)) return rlOther;
        FOrderingFound = true;
        FTarget = &FOrdering;
        FTextStart = FRunStart = 0;
        return rlText;
      case rlRows:
        if (!AElement) return rlOther;
        StartPayment();
        return rlPayment;
      case rlPayment:
        if (!(FMet & kCompanyBit) && SameName(AName, kTargetCompanyName)) {
          FMet |= kCompanyBit;
          return rlCompany;
        }
        return TakeField(AName, pfAmount, kFirstCompanyField);
      case rlCompany: return TakeField(AName, kFirstCompanyField, pfCount);
      case rlOther:
      case rlText: return rlOther;
    }
    return rlOther;
  }

  /// The first node among the values AFirst..ALast-1 whose name AName is: its text starts.
  template <class TChar>
  TRole TakeField(std::basic_string_view<TChar> AName, TField AFirst, TField ALast) {
    for (int f = AFirst; f < ALast; ++f) {
      if (!SameName(AName, kNames[f])) continue;
      if (FMet & (1u << f)) return rlOther;
      FMet |= 1u << f;
      FField = static_cast<TField>(f);
      FTarget = &FText;
      // An amount or a due date is read where its text ends and leaves no record.
      if (FField != pfAmount && FField != pfSentDate) FText.append(kFieldUnits, u'\0');
      FTextStart = FRunStart = FText.size();
      return rlText;
    }
    return rlOther;
  }

  void StartPayment() {
    ++FCount;
    FMet = 0;
    FPayment = FText.size();
    FText.append(kHeaderUnits, u'\0');
  }

  /// The value's text kept as bytes so far becomes units, as more text of the value comes.
  void TakeView() {
    if (FView == nullptr) return;
    const size_t start = FText.size();
    FText.resize(start + FViewCount);
    vcl::WidenAscii(FView, FViewCount, FText.data() + start);
    FRunStart = FViewEnded ? FText.size() : start;
    FView = nullptr;
  }

  /// A run of text ends (at any node but text): left out when it holds white space only.
  void EndRun() {
    if (FRoles.empty() || FRoles.back() != rlText) return;
    if (FView != nullptr && !FViewEnded) {
      size_t i = 0;
      while (i < FViewCount && IsXmlSpace(FView[i])) ++i;
      if (i == FViewCount)
        FView = nullptr;
      else
        FViewEnded = true;
      return;
    }
    vcl::String& text = *FTarget;
    size_t i = FRunStart;
    while (i < text.size() && IsXmlSpace(text[i])) ++i;
    if (i == text.size()) text.resize(FRunStart);
    FRunStart = text.size();
  }

  /// The value's text is complete: a text is recorded in its payment, an amount or a date read.
  void EndText() {
    vcl::String& text = *FTarget;
    FTarget = nullptr;
    if (&text == &FOrdering) return;
    vcl::StringView value = vcl::StringView(text).substr(FTextStart);
    char16_t* header = text.data() + FPayment;
    if (FField == pfAmount || FField == pfSentDate) {
      if (FView != nullptr && ReadViewedValue(header)) return;
      char16_t units[kReadUnits];
      if (FView != nullptr) {
        std::copy_n(FView, FViewCount, units);
        value = vcl::StringView(units, FViewCount);
        FView = nullptr;
      }
      bool readable;
      if (FField == pfAmount) {
        vcl::Int64 hundredths = 0;
        readable = ReadAmount(value, hundredths);
        if (readable) CheckAmount(value, hundredths);
        std::memcpy(header + 1, &hundredths, sizeof hundredths);
      } else {
        // An order's payments mostly share their due date: its text is read once while it repeats.
        if (!FDateRead || !SameUnits(value, FDateText)) {
          FDateText.assign(value);
          FDateReadable = ReadDate(value, FDate);
          FDateRead = true;
        }
        readable = FDateReadable;
        const vcl::TDateTime date = FDateReadable ? FDate : 0;
        std::memcpy(header + 5, &date, sizeof date);
      }
      // The first payment with a fault is named, and within it the amount before the date.
      if (!readable &&
          (FBadRow == 0 || (FBadRow == FCount && FField == pfAmount && FBadField == pfSentDate))) {
        FBadRow = FCount;
        FBadField = FField;
        FBadText = value;
      }
      if (text.size() != FTextStart) text.resize(FTextStart);
      return;
    }
    if (FField == pfTargetBankAccount) CheckPayeeAccount(value);
    const size_t length = value.size();
    if (length > UINT32_MAX) throw vcl::EOutOfMemory(u"Out of memory");
    char16_t* field = text.data() + FTextStart - kFieldUnits;
    field[0] = static_cast<char16_t>(FField);
    const auto units = static_cast<uint32_t>(length);
    std::memcpy(field + 1, &units, sizeof units);
    header[0] = static_cast<char16_t>(header[0] | (1u << FField));
  }

  /// The amount or due date whose text is kept as bytes (an amount of plain digits, the due date
  /// read last) read from them into the payment's AHeader: True; False (nothing done) for any
  /// other, which is read as units.
  bool ReadViewedValue(char16_t* AHeader) noexcept {
    const std::string_view bytes(reinterpret_cast<const char*>(FView), FViewCount);
    if (FField == pfAmount) {
      vcl::Int64 hundredths = 0;
      // Nothing but a zero amount is unpayable here; that one is read as units, where it is told.
      if (!ReadPlainAmount(bytes, hundredths) || hundredths == 0) return false;
      std::memcpy(AHeader + 1, &hundredths, sizeof hundredths);
    } else {
      if (!FDateRead || !SameUnits(bytes, FDateText)) return false;
      // The same text read as before: a fault is named at its first payment already.
      if (!FDateReadable && FBadRow == 0) return false;
      const vcl::TDateTime date = FDateReadable ? FDate : 0;
      std::memcpy(AHeader + 5, &date, sizeof date);
    }
    FView = nullptr;
    return true;
  }

  /// Whether the payments go to the sink: not known before the first payment ends.
  enum TStreaming : uint8_t { stUndecided, stStreamed, stKept };

  vcl::String FRootName;
  vcl::String FOrdering;
  vcl::String FText;               // the payments, one after the other
  std::vector<TRole> FRoles;       // of the open elements, the document element first
  size_t FCount = 0;               // payments begun
  size_t FPayment = 0;             // where the header of the current payment is
  uint32_t FMet = 0;               // the values of the current payment met so far, and kCompanyBit
  vcl::String* FTarget = nullptr;  // where the value being read goes (FText or FOrdering)
  TField FField = pfAmount;        // which value of the payment it is
  size_t FTextStart = 0;           // where its text starts
  size_t FRunStart = 0;            // where the current run of text started
  const uint8_t* FView = nullptr;  // the value's text as bytes (the reader's or FViewBytes), or null
  uint8_t FViewBytes[kReadUnits];  // the bytes kept beyond the reader's event
  size_t FViewCount = 0;
  bool FViewEnded = false;  // the run of text of the kept bytes has ended
  bool FHolderFound = false;
  bool FOrderingFound = false;
  bool FRowsFound = false;
  bool FHolderEnded = false;  // the element of the ordering account has ended
  ISink* FSink = nullptr;
  TStreaming FStreaming = stUndecided;
  std::optional<TCursor> FStreamCursor;  // reads the payment handed to the sink
  TPayment FStreamed;
  vcl::String FDateText;  // the due date read last, its value and whether it read
  vcl::TDateTime FDate = 0;
  bool FDateReadable = false;
  bool FDateRead = false;
  size_t FBadRow = 0;  // the first payment with a value that cannot be read (from 1), 0: none
  TField FBadField = pfAmount;
  vcl::String FBadText;
  vcl::String FUnpayable[2];     // the first payment that cannot be paid in a domestic, a foreign line
  vcl::String FAmountFault;      // the current payment's amount that cannot be paid, or empty
  vcl::String FAccountFault[2];  // its payee's account no domestic, no foreign line can hold, or empty
  bool FFaulty = false;          // the current payment has a fault so far
};

/// The values of an order's payments in the payment file's form, with the accounts split into
/// their parts.
class TQvPaymentValues {
 public:
  explicit TQvPaymentValues(const TQvPaymentOrder& AOrder) {
    vcl::String bankCode;
    SplitAccount(AOrder.OrderingAccount(), FOrderingPrefix, FOrderingNumber, bankCode);
  }

  /// The values of the payment AP. The texts view AP's (or this object's own copies) until the
  /// next Take.
  void Take(const TQvPaymentOrder::TPayment& AP, TQvVelloncourtPayment& P) {
    using O = TQvPaymentOrder;
    const vcl::StringView* t = AP.Texts;
    P.Hundredths = AP.Hundredths;
    P.SentDate = AP.SentDate;
    P.TargetBankAccount = t[O::pfTargetBankAccount];
    P.TargetBankName = t[O::pfTargetBankName];
    P.ConstSymbolCode = t[O::pfConstSymbolCode];
    P.VarSymbol = t[O::pfVarSymbol];
    P.CurrencyCode = t[O::pfCurrencyCode];
    P.ForeignIssue = t[O::pfForeignIssue];
    P.CompanyName = t[O::pfCompanyName];
    P.CompanyStreet = t[O::pfCompanyStreet];
    P.CompanyCity = t[O::pfCompanyCity];
    P.CompanyCountry = t[O::pfCompanyCountry];
    P.OrderingPrefix = FOrderingPrefix;
    P.OrderingNumber = FOrderingNumber;
    SplitAccount(P.TargetBankAccount, FTargetPrefix, FTargetNumber, FTargetBankCode);
    P.TargetPrefix = FTargetPrefix;
    P.TargetNumber = FTargetNumber;
    P.TargetBankCode = FTargetBankCode;
  }

 private:
  vcl::String FOrderingPrefix;
  vcl::String FOrderingNumber;
  vcl::String FTargetPrefix;
  vcl::String FTargetNumber;
  vcl::String FTargetBankCode;
};

/// Converts the lines to the export encoding (CFxHBDEncoding::PaymentOrderEncoding of the settings)
/// as they come, in pieces of at most kEncodeChunk characters (never cutting a surrogate pair), and
/// hands the bytes to the writer about kWriteChunk at a time: a huge line (one huge value) is never
/// held whole. Raises as PaymentOrderEncoding, and as the platform's encodings for one they cannot
/// make.
class TQvEncodedPaymentOutput : public IQvPaymentLineSink {
 public:
  TQvEncodedPaymentOutput(TQvPaymentFileWriter& AWriter, const core::TQvParameters& AParams) : FWriter(AWriter) {
    // The encoding is made once; UTF-16 is written as the lines are.
    if (const TQvHBDEncoding target = CFxHBDEncoding::PaymentOrderEncoding(&AParams); target != hbdUTF_16)
      FEncoding = qrl::QRLEncoding::NewEncoding(HBDEncodingCodePage(target));
    FBytes.reserve(kWriteChunk + 4 * kEncodeChunk);
    // An encoding that writes each ASCII character as its own byte has runs of them copied.
    if (FEncoding) {
      vcl::String ascii(128, u'\0');
      for (size_t i = 0; i < ascii.size(); ++i) ascii[i] = static_cast<char16_t>(i);
      std::string bytes;
      FEncoding->GetBytes(ascii, bytes);
      FAsciiAsBytes = bytes.size() == ascii.size();
      for (size_t i = 0; FAsciiAsBytes && i < bytes.size(); ++i) FAsciiAsBytes = bytes[i] == static_cast<char>(i);
    }
  }
  void Put(vcl::StringView AText) override {
    for (size_t start = 0; start < AText.size();) {
      size_t end = std::min(AText.size(), start + kEncodeChunk);
      if (end < AText.size() && end - start > 1 && AText[end - 1] >= 0xD800 && AText[end - 1] <= 0xDBFF) --end;
      const vcl::StringView piece = AText.substr(start, end - start);
      if (FAsciiAsBytes) {
        PutRuns(piece);
      } else if (FEncoding) {
        FEncoding->GetBytes(piece, FBytes);
      } else {
        const size_t at = FBytes.size();
        FBytes.resize(at + 2 * piece.size());
        for (size_t i = 0; i < piece.size(); ++i) {
          FBytes[at + 2 * i] = static_cast<char>(piece[i] & 0xFF);
          FBytes[at + 2 * i + 1] = static_cast<char>(piece[i] >> 8);
        }
      }
      if (FBytes.size() >= kWriteChunk) Flush();
      start = end;
    }
  }
  /// APiece encoded: its runs of ASCII copied (sixteen characters at a time where it can, a loop
  /// the compiler makes vector code of), the runs between them by the encoding.
  void PutRuns(vcl::StringView APiece) {
    const char16_t* const text = APiece.data();
    const size_t count = APiece.size();
    for (size_t i = 0; i < count;) {
      const size_t at = FBytes.size();
      FBytes.resize(at + (count - i));  // room for the rest as single bytes
      char* const out = FBytes.data() + at;
      size_t n = 0;
      while (count - i >= 16) {
        char16_t any = 0;
        for (size_t k = 0; k < 16; ++k) any |= text[i + k];
        if (any >= 0x80) break;
        for (size_t k = 0; k < 16; ++k) out[n + k] = static_cast<char>(text[i + k]);
        i += 16;
        n += 16;
      }
      while (i < count && text[i] < 0x80) out[n++] = static_cast<char>(text[i++]);
      FBytes.resize(at + n);
      size_t end = i;
      while (end < count && text[end] >= 0x80) ++end;
      if (end > i) FEncoding->GetBytes(APiece.substr(i, end - i), FBytes);
      i = end;
    }
  }

  void PutAscii(std::string_view ABytes) override {
    if (FAsciiAsBytes) {
      FBytes.append(ABytes);
    } else if (!FEncoding) {
      const size_t at = FBytes.size();
      FBytes.resize(at + 2 * ABytes.size());
      for (size_t i = 0; i < ABytes.size(); ++i) {
        FBytes[at + 2 * i] = ABytes[i];
        FBytes[at + 2 * i + 1] = 0;
      }
    } else {
      IQvPaymentLineSink::PutAscii(ABytes);
      return;
    }
    if (FBytes.size() >= kWriteChunk) Flush();
  }

  /// Hands the bytes gathered so far to the writer.
  void Flush() {
    if (FBytes.empty()) return;
    FWriter.Write(FBytes);
    FBytes.clear();
  }

 private:
  static constexpr size_t kWriteChunk = 64 * 1024;

  TQvPaymentFileWriter& FWriter;
  std::unique_ptr<vcl::TEncoding> FEncoding;  // null: UTF-16LE
  bool FAsciiAsBytes = false;
  std::string FBytes;
};

/// Where the payment file of an export goes and of which kind it is.
struct TQvPaymentFilePlan {
  vcl::String Prefix;
  bool Foreign = false;
  vcl::String Folder;  // ends with the delimiter, or is empty
  vcl::TDateTime Today = 0;
  vcl::Integer Number = 1;  // of the file of the day, MaxFilesPerDay + 1 when all names are taken
  vcl::String FileName;
};

namespace {

/// Appends the payment file's line ALineNumber for AP.
void AppendPaymentLine(IQvPaymentLineSink& AOut, bool AForeign, vcl::Integer ALineNumber,
                       const TQvVelloncourtPayment& AP) {
  if (AForeign)
    CFxVelloncourtBankFiles::AppendForeignLine(AOut, ALineNumber, AP);
  else
    CFxVelloncourtBankFiles::AppendDomesticLine(AOut, ALineNumber, AP);
}

}  // namespace

/// The payment file of a run whose file is known before its order is read, its lines written as
/// the payments are read. A failure to write is kept (the rest of the order is still read, for its
/// checks) and told after the order's checks, as when the file is written after the read.
class TQvStreamedExport final : public TQvPaymentOrder::ISink {
 public:
  /// Creates the temporary file; raises as TQvPaymentFileWriter and TQvEncodedPaymentOutput.
  TQvStreamedExport(TQvPaymentFilePlan APlan, const core::TQvParameters& AParams)
      : Plan(std::move(APlan)), Writer(Plan.Folder), FOut(Writer, AParams) {}

  void Payment(const TQvPaymentOrder& AOrder, const TQvPaymentOrder::TPayment& AP) override {
    if (Failed) return;
    try {
      if (!FValues) FValues.emplace(AOrder);
      FValues->Take(AP, FPayment);
      AppendPaymentLine(FOut, Plan.Foreign, static_cast<vcl::Integer>(AOrder.Count()), FPayment);
    } catch (const std::exception& e) {
      Failed = true;
      Failure = FailureReason(e);
    }
  }

  /// Hands the last bytes to the writer; raises as its Write.
  void Finish() { FOut.Flush(); }

  TQvPaymentFilePlan Plan;
  TQvPaymentFileWriter Writer;
  bool Failed = false;  // a line could not be written: why
  vcl::String Failure;

 private:
  TQvEncodedPaymentOutput FOut;
  std::optional<TQvPaymentValues> FValues;  // made at the first payment, the ordering account known
  TQvVelloncourtPayment FPayment;
};

vcl::Integer TQvVelloncourtBankHBDriver::DoSendPaymentOrderData(const uint8_t* AData, size_t ASize) {
  core::TQvParameters params;
  LoadProperties(params);
  const bool visual = RunVisual();
  // A run without dialogs knows its file before the order is read: the lines are written as the
  // payments are read, and nothing is kept of them. A file whose name is refused or that cannot
  // be made yet leaves the order to be written after the read, where the failure is told.
  std::unique_ptr<TQvStreamedExport> streamed;
  if (!visual) {
    TQvPaymentFilePlan plan;
    PlanPaymentFile(params, false, plan);
    if (CFxVelloncourtBankFiles::CheckFilePrefix(plan.Prefix) == CFxVelloncourtBankFiles::TPrefixFault::None &&
        plan.Number <= CFxVelloncourtBankFiles::MaxFilesPerDay) {
      // Temporary files of exports that were killed go before this one makes its own, also when
      // it is killed or refuses its order in turn; those of running exports are held.
      TQvPaymentFileWriter::RemoveStaleFiles(plan.Folder);
      try {
        streamed = std::make_unique<TQvStreamedExport>(std::move(plan), params);
      } catch (const std::exception&) {
        streamed.reset();
      }
    }
  }
  auto order = std::make_unique<TQvPaymentOrder>();
  order->StreamTo(streamed.get());
  ReadPaymentOrder([&] {
    // Most orders are plain XML, read without expat; any other is read by expat from the start,
    // its payments kept (the lines written so far go with the temporary file).
    if (order->ReadPlain(AData, ASize)) return;
    order = std::make_unique<TQvPaymentOrder>();
    order->Parse(AData, ASize);
  });
  if (!order->Streamed()) streamed.reset();
  return SendPayments(*order, params, visual, std::move(streamed));
}

vcl::Integer TQvVelloncourtBankHBDriver::DoSendPaymentOrder(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
  // A document handed over as a tree is read as its bytes: every order goes through one reader.
  vcl::TMemoryStream bytes;
  ADocument->SaveToStream(bytes, 65001);
  return DoSendPaymentOrderData(static_cast<const uint8_t*>(bytes.Memory()),
                                static_cast<size_t>(bytes.Size()));
}

bool TQvVelloncourtBankHBDriver::PlanPaymentFile(core::TQvParameters& AParams, bool AVisual,
                                                 TQvPaymentFilePlan& APlan) {
  vcl::String prefix = AParams.ParamAsString(u"FileNaming", u"0000");
  vcl::String kind;
  if (AVisual) {
    // A prefix the file's name cannot start with is told at once, and asked for again.
    for (;;) {
      if (!QvInputDialog(nullptr, SExportCaption, SExportFileNaming, prefix)) return false;
      const vcl::String refusal = CFxVelloncourtBankFiles::PrefixRefusal(vcl::Trim(prefix));
      if (refusal.empty()) break;
      core::ShowMessageEx(DriverName, refusal, core::mdWarning, nullptr, false, 0);
    }
    if (!QvInputDialog(nullptr, SExportCaption, SExportKind, kind)) return false;
  } else {
    if (HasExtraProperty(u"FileNaming")) prefix = ExtraProperty(u"FileNaming");
    kind = ExtraProperty(u"ForeignOrLocal", u"T");
  }
  APlan.Prefix = vcl::Trim(prefix);
  APlan.Foreign = CFxVelloncourtBankFiles::IsForeignKind(kind);
  APlan.Folder = CFxVelloncourtBankFiles::FolderWithDelimiter(AParams.ParamAsString(u"ExportPath", u""));
  APlan.Today = vcl::Now();
  // The smallest number of the day whose name is free; publishing checks again and moves on.
  APlan.Number = 1;
  while (APlan.Number <= CFxVelloncourtBankFiles::MaxFilesPerDay &&
         os::FileSys::FileExists(APlan.Folder + CFxVelloncourtBankFiles::PaymentFileName(APlan.Prefix, APlan.Today,
                                                                                         APlan.Number)))
    ++APlan.Number;
  APlan.FileName = CFxVelloncourtBankFiles::PaymentFileName(
      APlan.Prefix, APlan.Today, std::min(APlan.Number, CFxVelloncourtBankFiles::MaxFilesPerDay));
  return true;
}

vcl::Integer TQvVelloncourtBankHBDriver::SendPayments(const TQvPaymentOrder& AOrder, core::TQvParameters& AParams,
                                                      bool AVisual, std::unique_ptr<TQvStreamedExport> AStreamed) {
  core::TQvParameters& params = AParams;
  const bool visual = AVisual;
  // A visual run that cannot show its dialogs stops here, before it asks, writes or runs anything,
  // and says why in the properties as a run without dialogs would.
  if (visual && !CanRunVisually(params)) return 0;

  // A document that is no payment order, or an order without payments, is refused before
  // anything is asked or written: an empty payment file must never reach the bank or the program
  // run after the export.
  if (AOrder.Count() == 0) {
    Report(params, visual, DriverName,
           AOrder.HasRows() ? vcl::String(SNoPayments) : vcl::Format(SNotAPaymentOrder, {AOrder.RootName()}),
           core::mdWarning, true, false);
    return 0;
  }
  // An order with a value that cannot be read is refused as a whole before anything is asked or
  // written: a payment of 0 or to the wrong day must never reach the bank.
  vcl::Integer badRow = 0;
  vcl::String badElement, badText;
  if (AOrder.FindUnreadableValue(badRow, badElement, badText)) {
    Report(
        params, visual, DriverName,
        vcl::Format(SValueCannotBeRead, {badRow, CFxVelloncourtBankFiles::QuotedValue(badText), badElement}),
        core::mdWarning, true, false);
    return 0;
  }
  // Lines of both kinds carry the ordering account's prefix and number: one given that is no
  // account of the domestic form (nor the IBAN of one) would reach the bank as a wrong payer.
  if (const vcl::StringView ordering = AOrder.OrderingAccount(); !IsBlank(ordering) && !IsDomesticAccount(ordering)) {
    AStreamed.reset();  // the lines written while the order was read go first
    Report(params, visual, DriverName,
           vcl::Format(SOrderingAccountNotDomestic, {CFxVelloncourtBankFiles::QuotedValue(ordering)}),
           core::mdWarning, true, false);
    return 0;
  }

  TQvPaymentFilePlan plan;
  if (AStreamed)
    plan = AStreamed->Plan;
  else if (!PlanPaymentFile(params, visual, plan))
    return 0;
  // A payment that cannot be paid in the chosen kind of line refuses the order before anything is
  // written (the lines written while the order was read go with the temporary file).
  if (vcl::String unpayable; AOrder.FindUnpayable(plan.Foreign, unpayable)) {
    AStreamed.reset();
    Report(params, visual, DriverName, unpayable, core::mdWarning, true, false);
    return 0;
  }
  const vcl::String& prefix = plan.Prefix;
  const vcl::String& folder = plan.Folder;
  const vcl::TDateTime today = plan.Today;
  vcl::Integer& number = plan.Number;
  vcl::String& fileName = plan.FileName;
  // Every failure tells the user the file it was about and why.
  const auto cannotCreate = [&](vcl::StringView AReason) -> vcl::Integer {
    Report(params, visual, DriverName,
           vcl::Format(SFileCannotBeCreated, {folder + fileName}) + u"\r\n" + vcl::String(AReason), core::mdWarning,
           true, false);
    return 0;
  };
  const auto namesTaken = [&]() -> vcl::Integer {
    Report(params, visual, DriverName,
           vcl::Format(SAllNamesTaken, {CFxVelloncourtBankFiles::MaxFilesPerDay,
                                        folder + CFxVelloncourtBankFiles::PaymentFileName(prefix, today, 1),
                                        folder + CFxVelloncourtBankFiles::PaymentFileName(
                                                     prefix, today, CFxVelloncourtBankFiles::MaxFilesPerDay)}),
           core::mdWarning, true, false);
    return 0;
  };
  switch (CFxVelloncourtBankFiles::CheckFilePrefix(prefix)) {
    case CFxVelloncourtBankFiles::TPrefixFault::Character: return cannotCreate(SPrefixRefused);
    case CFxVelloncourtBankFiles::TPrefixFault::Start: return cannotCreate(SPrefixStart);
    case CFxVelloncourtBankFiles::TPrefixFault::None: break;
  }
  if (number > CFxVelloncourtBankFiles::MaxFilesPerDay) return namesTaken();

  try {
    std::optional<TQvPaymentFileWriter> ownWriter;
    TQvPaymentFileWriter* writer = nullptr;
    if (AStreamed) {
      if (AStreamed->Failed) {
        const vcl::String failure = AStreamed->Failure;
        AStreamed.reset();  // the temporary file goes before the user is told
        return cannotCreate(failure);
      }
      AStreamed->Finish();
      writer = &AStreamed->Writer;
    } else {
      TQvPaymentFileWriter::RemoveStaleFiles(folder);
      writer = &ownWriter.emplace(folder);
      TQvPaymentOrder::TCursor cursor(AOrder);
      TQvPaymentOrder::TPayment read;
      TQvPaymentValues values(AOrder);
      TQvEncodedPaymentOutput out(*writer, params);
      TQvVelloncourtPayment payment;
      for (size_t row = 0; row < AOrder.Count(); ++row) {
        cursor.Next(read);
        values.Take(read, payment);
        AppendPaymentLine(out, plan.Foreign, static_cast<vcl::Integer>(row + 1), payment);
      }
      out.Flush();
    }
    writer->Close();
    while (!writer->Publish(fileName)) {
      if (++number > CFxVelloncourtBankFiles::MaxFilesPerDay) {
        AStreamed.reset();
        return namesTaken();
      }
      fileName = CFxVelloncourtBankFiles::PaymentFileName(prefix, today, number);
    }
  } catch (const std::exception& e) {
    // The writer is gone, and with it the temporary file, before the user is told.
    AStreamed.reset();
    return cannotCreate(FailureReason(e));
  }
  AStreamed.reset();

  const vcl::String text = vcl::String(SPaymentFileCreated) + u"\r\n\r\n" + SPaymentFile + u"\r\n" + vcl::Trim(folder) +
                           vcl::Trim(fileName) + u"\r\n";
  // The file is written: a message box that could not be shown does not undo the run. The user
  // learns of the file from the properties, as in a run without dialogs.
  const auto tell = [&](vcl::StringView AText, core::TMsgDlgType AType, bool AFailed, bool ANamed) {
    try {
      Report(params, visual, DriverName, AText, AType, AFailed, ANamed);
    } catch (const std::exception&) {
      Report(params, false, DriverName, AText, AType, AFailed, ANamed);
    }
  };
  tell(text, core::mdInformation, false, false);
  // How the program run after the export went is told beside the file's name; the file stays.
  const vcl::Integer limit = ProgramTimeLimit(params);
  const TQvProgramOutcome outcome = RunProgram(params.ParamAsString(u"RunAfterExport", u""), folder, fileName, limit);
  if (const vcl::String failure = ProgramOutcomeMessage(u"RunAfterExport", outcome, limit); !failure.empty())
    tell(failure, core::mdWarning, true, true);
  return 1;
}

}  // namespace hbd
