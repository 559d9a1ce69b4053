// The payment-file export of the Velloncourt Bank driver: the host's payment order becomes a file
// "<prefix>MMDDNN.EIB" in the export folder, one quoted comma-separated line per payment.
//
// The file is written under a temporary name beside its final one and published only when complete,
// under a name no other file holds (taken and checked in one step), so a file of the day is never
// overwritten and nothing half-written is ever seen under a final name.
#include <algorithm>
#include <exception>
#include <utility>

#include "base/DateUtils.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "core/CoreFunc.h"
#include "core/Params.h"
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

/// The text of child AName of ACursor's node (empty when there is none): a view of the document
/// where the text is held in one piece, else of a copy kept in AStorage.
vcl::StringView ReadText(data::IQvXMLDOMDocument& ACursor, const vcl::String& AName, vcl::String& AStorage) {
  vcl::StringView view;
  if (ACursor.ReadElementView(AName, view)) return view;
  ACursor.ReadElement(AName, AStorage);
  return AStorage;
}

/// An account as the host wrote it, without diacritics, for splitting into its parts (an account
/// is short: the copy costs nothing).
vcl::String PlainAccount(vcl::StringView AAccount) {
  for (char16_t c : AAccount)
    if (c >= 0x80) return qrl::QRLEncoding::RemoveDiacritics(AAccount);
  return vcl::String(AAccount);
}

/// Reads the payments of a payment order: the ordering account once, then row by row.
class TPaymentOrderReader {
 public:
  explicit TPaymentOrderReader(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) : FRow(ADocument->Clone()) {
    vcl::IPtr<data::IQvXMLDOMDocument> root = ADocument->Clone();
    root->OpenRoot();
    if (root->OpenElement(vcl::String(u"BankAccount"))) {
      vcl::String storage;
      const vcl::String account = PlainAccount(ReadText(*root, u"BankAccount", storage));
      FOrderingPrefix = GetBankAccountPart(account, 0);
      FOrderingNumber = GetBankAccountPart(account, 1);
    } else {
      FOrderingPrefix = GetBankAccountPart(u"", 0);
      FOrderingNumber = GetBankAccountPart(u"", 1);
    }
  }

  /// The name of the document element.
  vcl::String RootName() {
    FRow->OpenRoot();
    return FRow->GetElementName();
  }
  /// Whether the document element has a child Rows (with payments or without).
  bool HasRows() {
    FRow->OpenRoot();
    return FRow->FindElement(u"Rows", false, 1);
  }

  /// Moves to the first payment: the first element among the children of Rows. False when none.
  bool First() {
    FRow->OpenRoot();
    if (!FRow->FindElement(u"Rows", false, 1) || !FRow->HasSubElements()) return false;
    FRow->OpenFirstChild();
    return SkipToElement();
  }
  /// Moves to the next payment; False after the last.
  bool Next() { return FRow->NextElement() && SkipToElement(); }

  /// Looks through every payment for an amount or a due date that is there but cannot be read
  /// (an amount that is no number or does not fit, a date that is not a valid "yyyymmdd"); a
  /// missing or blank element is no fault, it reads as 0. True with the payment's number (from 1),
  /// the element's name and its text for the first such value; False when every value reads. A
  /// walk over the payments starts again with First.
  bool FindUnreadableValue(vcl::Integer& ARow, vcl::String& AElement, vcl::String& AText) {
    vcl::Integer row = 0;
    for (bool more = First(); more; more = Next()) {
      ++row;
      vcl::String text;
      if (FRow->ReadElement(u"Amount", text) && !IsBlank(text) && !IsReadableAmount(text)) {
        ARow = row;
        AElement = u"Amount";
        AText = std::move(text);
        return true;
      }
      vcl::TDateTime date = 0;
      if (FRow->ReadElement(u"SentDate", text) && !IsBlank(text) && !core::TryYYYYMMDDToDate(text, date)) {
        ARow = row;
        AElement = u"SentDate";
        AText = std::move(text);
        return true;
      }
    }
    return false;
  }

  /// The values of the current payment. The texts view the document (or copies kept by the reader)
  /// until the next Read: a huge value is not copied.
  void Read(TQvVelloncourtPayment& P) {
    data::IQvXMLDOMDocument& row = *FRow;
    P.Hundredths = CFxVelloncourtBankFiles::AmountToHundredths(row.ReadAsFloat(u"Amount", 0));
    P.TargetBankAccount = ReadText(row, u"TargetBankAccount", FStorage[0]);
    P.TargetBankName = ReadText(row, u"TargetBankName", FStorage[1]);
    P.ConstSymbolCode = ReadText(row, u"ConstSymbolCode", FStorage[2]);
    P.VarSymbol = ReadText(row, u"VarSymbol", FStorage[3]);
    P.CurrencyCode = ReadText(row, u"CurrencyCode", FStorage[4]);
    P.ForeignIssue = ReadText(row, u"ForeignIssue", FStorage[5]);
    P.SentDate = row.ReadAsDateTime(u"SentDate", 0);
    FCompany = FRow->Clone();  // the company's texts view the document through this cursor's tree
    if (FCompany->OpenElement(vcl::String(u"TargetCompany"))) {
      P.CompanyName = ReadText(*FCompany, u"Name", FStorage[6]);
      P.CompanyStreet = ReadText(*FCompany, u"Street", FStorage[7]);
      P.CompanyCity = ReadText(*FCompany, u"City", FStorage[8]);
      P.CompanyCountry = ReadText(*FCompany, u"Country", FStorage[9]);
    } else {
      P.CompanyName = P.CompanyStreet = P.CompanyCity = P.CompanyCountry = {};
    }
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
  static bool IsBlank(const vcl::String& AText) { return vcl::Trim(AText).empty(); }

  /// The amount reads as a number whose hundredths fit the payment file.
  static bool IsReadableAmount(const vcl::String& AText) {
    vcl::Extended amount = 0;
    if (!core::TryStrToFloatDot(AText, amount)) return false;
    try {
      CFxVelloncourtBankFiles::AmountToHundredths(amount);
    } catch (const vcl::Exception&) {
      return false;
    }
    return true;
  }

  /// Comments, processing instructions and text between the payments are not payments.
  bool SkipToElement() {
    while (FRow->GetElementType() != data::xeSubElement)
      if (!FRow->NextElement()) return false;
    return true;
  }

  vcl::IPtr<data::IQvXMLDOMDocument> FRow;
  vcl::IPtr<data::IQvXMLDOMDocument> FCompany;
  vcl::String FOrderingPrefix;
  vcl::String FOrderingNumber;
  vcl::String FTargetPrefix;
  vcl::String FTargetNumber;
  vcl::String FTargetBankCode;
  vcl::String FStorage[10];  // texts held in several pieces by the document, joined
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

vcl::Integer TQvVelloncourtBankHBDriver::DoSendPaymentOrder(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
  core::TQvParameters params;
  LoadProperties(params);
  const bool visual = RunVisual();
  // A visual run that cannot show its dialogs stops here, before it asks, writes or runs anything,
  // and says why in the properties as a run without dialogs would.
  if (visual && !CanRunVisually(params)) return 0;

  // A document that is no payment order, or an order without payments, is refused before
  // anything is asked or written: an empty payment file must never reach the bank or the program
  // run after the export.
  TPaymentOrderReader reader(ADocument);
  if (!reader.First()) {
    Report(params, visual, DriverName,
           reader.HasRows() ? vcl::String(SNoPayments) : vcl::Format(SNotAPaymentOrder, {reader.RootName()}),
           core::mdWarning, true, false);
    return 0;
  }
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
      vcl::Integer line = 0;
      for (bool more = reader.First(); more; more = reader.Next()) {
        reader.Read(payment);
        ++line;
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
