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
#include <exception>
#include <utility>
#include <vector>

#include "base/DateUtils.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "core/CoreFunc.h"
#include "core/Params.h"
#include "data/QvExpat.h"
#include "data/XML.h"
#include "driver/BankAccount.h"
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

/// A value is quoted in a message up to this many characters.
constexpr size_t kQuotedValueLength = 40;

/// Lines are handed to the encoder in pieces of about this many characters (whole lines only).
constexpr size_t kEncodeChunk = 16 * 1024;

/// An account as the host wrote it, without diacritics, for splitting into its parts (an account
/// is short: the copy costs nothing).
vcl::String PlainAccount(vcl::StringView AAccount) {
  for (char16_t c : AAccount)
    if (c >= 0x80) return qrl::QRLEncoding::RemoveDiacritics(AAccount);
  return vcl::String(AAccount);
}

bool IsXmlSpace(char16_t AC) noexcept { return AC == u' ' || AC == u'\t' || AC == u'\r' || AC == u'\n'; }

}  // namespace

/// A payment order read in one pass over its bytes, without a tree: the name of the document
/// element, whether it has a child Rows, the ordering account and, for each payment (each element
/// among the children of the first Rows), the texts the payment file needs, all kept in one buffer.
///
/// The values are found as a document that drops its blank texts finds them: a value is the first
/// child node of its name (ASCII case ignored; a processing instruction of that target counts too,
/// its data being its text); an element's text is the text and CDATA among its own children, each
/// run of text that holds white space only left out.
class TQvPaymentOrder final : public data::TQvXMLParseHandler {
 public:
  /// The texts of a payment, in the order of kNames.
  enum TField : uint8_t {
    pfAmount,
    pfTargetBankAccount,
    pfTargetBankName,
    pfConstSymbolCode,
    pfVarSymbol,
    pfCurrencyCode,
    pfForeignIssue,
    pfSentDate,
    pfCompanyName,
    pfCompanyStreet,
    pfCompanyCity,
    pfCompanyCountry,
    pfCount
  };

  /// Reads ASize bytes at AData (null when ASize is 0). Bytes that are no XML document raise the
  /// platform's parse error (expat's reason, line and column); a failed load of the parser raises
  /// its error.
  void Parse(const uint8_t* AData, size_t ASize) {
    FText.reserve(ASize / 2 + 64);  // the texts are a part of the bytes: no growth for most orders
    data::TQvXMLParser parser(data::SharedExpatEntries(), *this, u"", data::TQvXMLParser::kAllEvents);
    if (!parser.ParseBytes(AData, ASize)) data::QRLCustomXmlFunc::RaiseParseError(parser);
  }

  /// The name of the document element.
  const vcl::String& RootName() const noexcept { return FRootName; }
  /// Whether the document element has a child Rows (with payments or without).
  bool HasRows() const noexcept { return FRowsFound; }
  /// The number of payments.
  size_t Count() const noexcept { return FRows.size(); }
  /// The ordering account's text; empty when there is none.
  vcl::StringView OrderingAccount() const noexcept { return View(FOrdering); }
  /// Whether payment ARow (from 0) has a node AField.
  bool Has(size_t ARow, TField AField) const noexcept { return (FRows[ARow].Found >> AField) & 1u; }
  /// The text of AField of payment ARow; empty when it has none.
  vcl::StringView Text(size_t ARow, TField AField) const noexcept { return View(FRows[ARow].Texts[AField]); }

 private:
  /// Where a text lies in FText.
  struct TSpan {
    uint32_t Start = 0;
    uint32_t Length = 0;
  };
  struct TRow {
    TSpan Texts[pfCount];
    uint32_t Found = 0;  // a bit per field, and kCompanyBit, once its first node was met
  };
  /// What an open element is to the order.
  enum TRole : uint8_t { rlOther, rlRoot, rlAccountHolder, rlRows, rlPayment, rlCompany, rlText };

  static constexpr uint32_t kCompanyBit = 1u << pfCount;
  static constexpr const char16_t* kNames[pfCount] = {
      u"Amount", u"TargetBankAccount", u"TargetBankName", u"ConstSymbolCode", u"VarSymbol", u"CurrencyCode",
      u"ForeignIssue", u"SentDate", u"Name", u"Street", u"City", u"Country"};

  vcl::StringView View(const TSpan& ASpan) const noexcept { return vcl::StringView(FText).substr(ASpan.Start, ASpan.Length); }

  void StartElement(const vcl::String& AName, const data::TQvXMLParsedAttribute*, size_t) override {
    EndRun();
    FRoles.push_back(Take(AName, true));
  }

  void EndElement() override {
    EndRun();
    if (FRoles.back() == rlText) EndText();
    FRoles.pop_back();
  }

  void CharacterData(const vcl::Char* AChars, size_t ACount) override {
    if (!FRoles.empty() && FRoles.back() == rlText) FText.append(AChars, ACount);
  }

  void Comment(const vcl::String&) override { EndRun(); }

  void ProcessingInstruction(const vcl::String& ATarget, const vcl::String& AData) override {
    EndRun();
    if (FRoles.empty() || Take(ATarget, false) != rlText) return;
    FText.append(AData);
    EndText();
  }

  void StartCData() override { EndRun(); }

  /// A CDATA section's text stays, blank or not.
  void EndCData() override { FRunStart = FText.size(); }

  void StartDoctype(const vcl::String&, const vcl::String*, const vcl::String*) override { EndRun(); }

  /// The role of a new child node named AName of the open element (AElement: an element, else a
  /// processing instruction), marking its name as met where only the first node of a name counts.
  /// A text it is the first node of starts here (FCapture).
  TRole Take(vcl::StringView AName, bool AElement) {
    if (FRoles.empty()) {
      FRootName = AName;
      return rlRoot;
    }
    switch (FRoles.back()) {
      case rlRoot:
        if (!FHolderFound && vcl::SameText(AName, u"BankAccount")) {
          FHolderFound = true;
          return rlAccountHolder;
        }
        if (!FRowsFound && vcl::SameText(AName, u"Rows")) {
          FRowsFound = true;
          return rlRows;
        }
        return rlOther;
      case rlAccountHolder:
        if (FOrderingFound || !vcl::SameText(AName, u"BankAccount")) return rlOther;
        FOrderingFound = true;
        return StartText(FOrdering);
      case rlRows:
        if (!AElement) return rlOther;
        FRows.emplace_back();
        return rlPayment;
      case rlPayment: {
        TRow& row = FRows.back();
        if (!(row.Found & kCompanyBit) && vcl::SameText(AName, u"TargetCompany")) {
          row.Found |= kCompanyBit;
          return rlCompany;
        }
        return TakeField(row, AName, pfAmount, pfCompanyName);
      }
      case rlCompany: return TakeField(FRows.back(), AName, pfCompanyName, pfCount);
      case rlOther:
      case rlText: return rlOther;
    }
    return rlOther;
  }

  /// The first node among the fields AFirst..ALast-1 whose name AName is.
  TRole TakeField(TRow& ARow, vcl::StringView AName, TField AFirst, TField ALast) {
    for (int f = AFirst; f < ALast; ++f) {
      if (!vcl::SameText(AName, kNames[f])) continue;
      if (ARow.Found & (1u << f)) return rlOther;
      ARow.Found |= 1u << f;
      return StartText(ARow.Texts[f]);
    }
    return rlOther;
  }

  TRole StartText(TSpan& ASpan) {
    FCapture = &ASpan;
    FCaptureStart = FRunStart = FText.size();
    return rlText;
  }

  /// A run of text ends (at any node but text): left out when it holds white space only.
  void EndRun() {
    if (FRoles.empty() || FRoles.back() != rlText) return;
    size_t i = FRunStart;
    while (i < FText.size() && IsXmlSpace(FText[i])) ++i;
    if (i == FText.size()) FText.resize(FRunStart);
    FRunStart = FText.size();
  }

  void EndText() {
    if (FText.size() > UINT32_MAX) throw vcl::EOutOfMemory(u"Out of memory");
    FCapture->Start = static_cast<uint32_t>(FCaptureStart);
    FCapture->Length = static_cast<uint32_t>(FText.size() - FCaptureStart);
    FRunStart = FText.size();
  }

  vcl::String FRootName;
  vcl::String FText;             // the texts of every payment, one after the other
  std::vector<TRow> FRows;
  std::vector<TRole> FRoles;     // of the open elements, the document element first
  TSpan FOrdering;
  TSpan* FCapture = nullptr;     // the text being read
  size_t FCaptureStart = 0;
  size_t FRunStart = 0;          // where the current run of text started
  bool FHolderFound = false;
  bool FOrderingFound = false;
  bool FRowsFound = false;
};

namespace {

/// Reads the payments of an order one by one into the payment file's form, with the accounts
/// split into their parts.
class TPaymentOrderReader {
 public:
  explicit TPaymentOrderReader(const TQvPaymentOrder& AOrder) : FOrder(AOrder) {
    const vcl::String account = PlainAccount(AOrder.OrderingAccount());
    FOrderingPrefix = GetBankAccountPart(account, 0);
    FOrderingNumber = GetBankAccountPart(account, 1);
  }

  /// Looks through every payment for an amount or a due date that is there but cannot be read
  /// (an amount that is no number or does not fit, a date that is not a valid "yyyymmdd"); a
  /// missing or blank element is no fault, it reads as 0. True with the payment's number (from 1),
  /// the element's name and its text for the first such value; False when every value reads.
  bool FindUnreadableValue(vcl::Integer& ARow, vcl::String& AElement, vcl::String& AText) const {
    for (size_t row = 0; row < FOrder.Count(); ++row) {
      const vcl::StringView amount = FOrder.Text(row, TQvPaymentOrder::pfAmount);
      const vcl::StringView date = FOrder.Text(row, TQvPaymentOrder::pfSentDate);
      vcl::TDateTime value = 0;
      const char16_t* element = nullptr;
      vcl::StringView text;
      if (FOrder.Has(row, TQvPaymentOrder::pfAmount) && !IsBlank(amount) && !IsReadableAmount(amount)) {
        element = u"Amount";
        text = amount;
      } else if (FOrder.Has(row, TQvPaymentOrder::pfSentDate) && !IsBlank(date) && !core::TryYYYYMMDDToDate(date, value)) {
        element = u"SentDate";
        text = date;
      }
      if (!element) continue;
      ARow = static_cast<vcl::Integer>(row + 1);
      AElement = element;
      AText = text;
      return true;
    }
    return false;
  }

  /// The values of payment ARow (from 0). The texts view the order (or the reader's own copies)
  /// until the next Read.
  void Read(size_t ARow, TQvVelloncourtPayment& P) {
    using O = TQvPaymentOrder;
    const auto text = [&](O::TField AField) { return FOrder.Text(ARow, AField); };
    P.Hundredths = CFxVelloncourtBankFiles::AmountToHundredths(
        FOrder.Has(ARow, O::pfAmount) ? core::StrToFloatDot(text(O::pfAmount)) : 0);
    P.TargetBankAccount = text(O::pfTargetBankAccount);
    P.TargetBankName = text(O::pfTargetBankName);
    P.ConstSymbolCode = text(O::pfConstSymbolCode);
    P.VarSymbol = text(O::pfVarSymbol);
    P.CurrencyCode = text(O::pfCurrencyCode);
    P.ForeignIssue = text(O::pfForeignIssue);
    P.SentDate = FOrder.Has(ARow, O::pfSentDate) ? core::YYYYMMDDToDate(text(O::pfSentDate)) : 0;
    P.CompanyName = text(O::pfCompanyName);
    P.CompanyStreet = text(O::pfCompanyStreet);
    P.CompanyCity = text(O::pfCompanyCity);
    P.CompanyCountry = text(O::pfCompanyCountry);
    P.OrderingPrefix = FOrderingPrefix;
    P.OrderingNumber = FOrderingNumber;
    const vcl::String account = PlainAccount(P.TargetBankAccount);
    FTargetPrefix = GetBankAccountPart(account, 0);
    FTargetNumber = GetBankAccountPart(account, 1);
    FTargetBankCode = GetBankAccountPart(account, 2);
    P.TargetPrefix = FTargetPrefix;
    P.TargetNumber = FTargetNumber;
    P.TargetBankCode = FTargetBankCode;
  }

 private:
  static bool IsBlank(vcl::StringView AText) { return vcl::Trim(AText).empty(); }

  /// The amount reads as a number whose hundredths fit the payment file.
  static bool IsReadableAmount(vcl::StringView AText) {
    vcl::Extended amount = 0;
    if (!core::TryStrToFloatDot(AText, amount)) return false;
    try {
      CFxVelloncourtBankFiles::AmountToHundredths(amount);
    } catch (const vcl::Exception&) {
      return false;
    }
    return true;
  }

  const TQvPaymentOrder& FOrder;
  vcl::String FOrderingPrefix;
  vcl::String FOrderingNumber;
  vcl::String FTargetPrefix;
  vcl::String FTargetNumber;
  vcl::String FTargetBankCode;
};

/// Converts the lines to the export encoding and hands the bytes to the writer, in pieces of about
/// kEncodeChunk characters: a huge line (one huge value) is never held whole.
class TEncodedOutput : public IQvPaymentLineSink {
 public:
  TEncodedOutput(TQvPaymentFileWriter& AWriter, core::TQvParameters& AParams) : FWriter(AWriter), FParams(AParams) {
    FText.reserve(2 * kEncodeChunk + 1024);
  }
  void Put(vcl::StringView AText) override {
    FText.append(AText);
    Flush(false);
  }
  /// Encodes the collected text when there is enough of it (or all with AForce), in pieces of
  /// kEncodeChunk characters, never cutting a surrogate pair, so its encoded copies stay as small
  /// as a piece.
  void Flush(bool AForce) {
    if (FText.empty() || (!AForce && FText.size() < kEncodeChunk)) return;
    for (size_t start = 0; start < FText.size();) {
      size_t end = std::min(FText.size(), start + kEncodeChunk);
      if (end < FText.size() && end - start > 1 && FText[end - 1] >= 0xD800 && FText[end - 1] <= 0xDBFF) --end;
      FUtf16.resize((end - start) * 2);
      for (size_t i = start; i < end; ++i) {
        FUtf16[2 * (i - start)] = static_cast<uint8_t>(FText[i] & 0xFF);
        FUtf16[2 * (i - start) + 1] = static_cast<uint8_t>(FText[i] >> 8);
      }
      const vcl::TBytes bytes = CFxHBDEncoding::PaymentOrderConvertCharSet(FUtf16, &FParams);
      FWriter.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      start = end;
    }
    FText.clear();
    if (FText.capacity() > 4 * kEncodeChunk) FText.shrink_to_fit();  // a huge line's buffer goes
  }

 private:
  TQvPaymentFileWriter& FWriter;
  core::TQvParameters& FParams;
  vcl::String FText;
  vcl::TBytes FUtf16;
};

}  // namespace

vcl::Integer TQvVelloncourtBankHBDriver::DoSendPaymentOrderData(const uint8_t* AData, size_t ASize) {
  TQvPaymentOrder order;
  ReadPaymentOrder([&] { order.Parse(AData, ASize); });
  return SendPayments(order);
}

vcl::Integer TQvVelloncourtBankHBDriver::DoSendPaymentOrder(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
  // A document handed over as a tree is read as its bytes: every order goes through one reader.
  vcl::TMemoryStream bytes;
  ADocument->SaveToStream(bytes, 65001);
  return DoSendPaymentOrderData(static_cast<const uint8_t*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
}

vcl::Integer TQvVelloncourtBankHBDriver::SendPayments(const TQvPaymentOrder& AOrder) {
  core::TQvParameters params;
  LoadProperties(params);
  const bool visual = RunVisual();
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
  TPaymentOrderReader reader(AOrder);
  // An order with a value that cannot be read is refused as a whole before anything is asked or
  // written: a payment of 0 or to the wrong day must never reach the bank.
  vcl::Integer badRow = 0;
  vcl::String badElement, badText;
  if (reader.FindUnreadableValue(badRow, badElement, badText)) {
    if (badText.size() > kQuotedValueLength) badText = badText.substr(0, kQuotedValueLength) + u"...";
    Report(params, visual, DriverName, vcl::Format(SValueCannotBeRead, {badRow, badText, badElement}),
           core::mdWarning, true, false);
    return 0;
  }

  vcl::String prefix = params.ParamAsString(u"FileNaming", u"0000");
  vcl::String kind;
  if (visual) {
    if (!QvInputDialog(nullptr, SExportCaption, SExportFileNaming, prefix)) return 0;
    if (!QvInputDialog(nullptr, SExportCaption, SExportKind, kind)) return 0;
  } else {
    if (HasExtraProperty(u"FileNaming")) prefix = ExtraProperty(u"FileNaming");
    kind = ExtraProperty(u"ForeignOrLocal", u"T");
  }
  prefix = vcl::Trim(prefix);
  const bool foreign = CFxVelloncourtBankFiles::IsForeignKind(kind);
  const vcl::String folder = CFxVelloncourtBankFiles::FolderWithDelimiter(params.ParamAsString(u"ExportPath", u""));
  const vcl::TDateTime today = vcl::Now();

  // The smallest number of the day whose name is free; publishing checks again and moves on.
  vcl::Integer number = 1;
  while (number <= CFxVelloncourtBankFiles::MaxFilesPerDay &&
         os::FileSys::FileExists(folder + CFxVelloncourtBankFiles::PaymentFileName(prefix, today, number)))
    ++number;
  vcl::String fileName =
      CFxVelloncourtBankFiles::PaymentFileName(prefix, today, std::min(number, CFxVelloncourtBankFiles::MaxFilesPerDay));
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

  // Temporary files of exports that were killed go first; those of running exports are held.
  TQvPaymentFileWriter::RemoveStaleFiles(folder);
  try {
    TQvPaymentFileWriter writer(folder);
    {
      TEncodedOutput out(writer, params);
      TQvVelloncourtPayment payment;
      for (size_t row = 0; row < AOrder.Count(); ++row) {
        reader.Read(row, payment);
        const auto line = static_cast<vcl::Integer>(row + 1);
        if (foreign)
          CFxVelloncourtBankFiles::AppendForeignLine(out, line, payment);
        else
          CFxVelloncourtBankFiles::AppendDomesticLine(out, line, payment);
      }
      out.Flush(true);
    }
    writer.Close();
    while (!writer.Publish(fileName)) {
      if (++number > CFxVelloncourtBankFiles::MaxFilesPerDay) return namesTaken();
      fileName = CFxVelloncourtBankFiles::PaymentFileName(prefix, today, number);
    }
  } catch (const std::exception& e) {
    // The writer is gone, and with it the temporary file, before the user is told.
    return cannotCreate(FailureReason(e));
  }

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
