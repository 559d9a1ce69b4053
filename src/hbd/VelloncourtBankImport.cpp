// The statement import of the Velloncourt Bank driver: the chosen statement file ("*.TXT", code
// page 1250 unless the settings choose the import encoding; lines of 35 ";"-separated quoted
// fields) becomes one Row under Rows of the statement document for each transaction line.
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/CoreFunc.h"
#include "core/Params.h"
#include "data/XML.h"
#include "hbd/DriverDialogs.h"
#include "hbd/HBDEncoding.h"
#include "hbd/HBDMessages.h"
#include "hbd/HBDProgram.h"
#include "hbd/VelloncourtBank.h"
#include "hbd/VelloncourtBankFiles.h"
#include "os/FileSys.h"
#include "qrl/QvLog.h"
#include "qrl/QvLogs.h"
#include "vcl/CodePages.h"
#include "vcl/Exceptions.h"
#include "vcl/Format.h"
#include "vcl/SysUtils.h"

namespace hbd {

namespace {

constexpr const char16_t* SErrorCaption = u"CHYBA";
constexpr const char16_t* SFolderMissing = u"Adresář %s neexistuje, proto nelze v operaci pokračovat.";
constexpr const char16_t* SSelectStatement = u"Vyberte prosím soubor výpisu";
constexpr const char16_t* SFileMissing = u"Soubor %s\r\nneexistuje.";
constexpr const char16_t* SFileCannotBeRead = u"Soubor %s\r\nnelze načíst.";
constexpr const char16_t* SFromDay = u"Ze dne:";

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

template <class TChar>
bool IsBlankLine(std::basic_string_view<TChar> ALine) {
  for (TChar c : ALine)
    if (static_cast<std::make_unsigned_t<TChar>>(c) > ' ') return false;
  return true;
}

}  // namespace

/// One statement file read into the statement document: its lines turned into rows, with the
/// account of what was skipped or mended kept for the log and the host.
class TQvStatementImport {
 public:
  /// The skipped lines a run keeps for the host, with their reasons; the log names every one.
  static constexpr vcl::Integer KeptSkippedLines = 5;

  TQvStatementImport(TQvVelloncourtBankHBDriver& ADriver, const vcl::String& AFileName)
      : fDriver(ADriver), fFileName(AFileName) {
    for (int f = 0; f < sfCount; ++f) fNames[f] = kRowFields[f].Name;
  }

  /// Adds the non-blank line ALineNumber (its text in ALine, which may be changed) as a Row under
  /// ARows when it is a transaction line; otherwise counts and logs it as skipped. Characters an XML
  /// document cannot carry are replaced by blanks first, and the line is logged. Raises when a
  /// field cannot be converted.
  void AddLine(data::IQvXMLDOMDocument& ARows, vcl::Integer ALineNumber, vcl::String& ALine) {
    if (const size_t replaced = CFxVelloncourtBankFiles::ReplaceNonXmlCharacters(ALine); replaced == 1)
      fDriver.LogStatementLine(fFileName, ALineNumber, u"has 1 character that XML cannot carry; it was replaced by a blank");
    else if (replaced > 1)
      fDriver.LogStatementLine(fFileName, ALineNumber,
                               vcl::Format(u"has %d characters that XML cannot carry; they were replaced by blanks",
                                           {static_cast<vcl::Integer>(replaced)}));
    CFxVelloncourtBankFiles::SplitStatementLine(ALine, fPieces);
    if (!CFxVelloncourtBankFiles::IsTransactionLine(fPieces, fReason)) {
      fDriver.LogStatementLine(fFileName, ALineNumber, u"skipped: " + fReason);
      if (fSkipped++ < KeptSkippedLines) {
        if (!fSkippedLines.empty()) fSkippedLines += u"\r\n";
        fSkippedLines += vcl::Format(u"line %d: %s", {ALineNumber, fReason});
      }
      return;
    }
    // Convert first, so that a field that fails leaves no half-filled row behind. The texts are
    // views into ALine or fConverted: each is copied once, into the document.
    for (int f = 0; f < sfCount; ++f)
      fValues[f] = StatementField(static_cast<TStatementField>(f), fPieces, fConverted[f]);
    ARows.CreateChildElement(fRowName);
    for (int f = 0; f < sfCount; ++f) ARows.AddChildElementWithText(fNames[f], fValues[f]);
    ARows.OpenParent();
    ++fRows;
  }

  /// The rows added.
  vcl::Integer RowCount() const { return fRows; }
  /// The non-blank lines skipped.
  vcl::Integer SkippedCount() const { return fSkipped; }
  /// The first KeptSkippedLines skipped lines, "line N: reason" each, separated by CR LF.
  const vcl::String& SkippedLines() const { return fSkippedLines; }

 private:
  TQvVelloncourtBankHBDriver& fDriver;
  const vcl::String fFileName;
  const vcl::String fRowName{u"Row"};
  vcl::String fNames[sfCount];
  vcl::String fConverted[sfCount];
  std::u16string_view fValues[sfCount];
  TQvStatementPieces fPieces;
  vcl::String fReason;
  vcl::Integer fRows = 0;
  vcl::Integer fSkipped = 0;
  vcl::String fSkippedLines;
};

vcl::String TQvVelloncourtBankHBDriver::GetStatementFileDescription(const vcl::String&, const os::FileInfo& AInfo) {
  return vcl::String(SFromDay) + u" " + core::CFxDate::DateToStr(AInfo.Time);
}

void TQvVelloncourtBankHBDriver::LogStatementLine(const vcl::String& AFileName, vcl::Integer ALineNumber,
                                                  vcl::StringView AText) {
  if (fLog == nullptr || !fLog->Active()) return;
  qrl::CFxLog::Log(fLog, qrl::llWarning,
                   vcl::Format(u"Statement %s: line %d %s", {AFileName, ALineNumber, vcl::String(AText)}));
}

vcl::String TQvVelloncourtBankHBDriver::LogFileName() const {
  if (fLog == nullptr || !fLog->Active() || !fLog->Targets().Contains(qrl::ltFile) ||
      fLog->Level() < qrl::logWarning)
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
  RunProgram(command, folder, u"");

  if (folder.empty() || !os::FileSys::DirectoryExists(folder)) {
    Report(params, visual, SErrorCaption, vcl::Format(SFolderMissing, {folder}), core::mdError, true, false);
    return false;
  }

  vcl::String fileName;
  if (visual)
    fileName = ExecuteFileSelectionDialog(nullptr, SSelectStatement, folder, u"*.TXT", &GetStatementFileDescription,
                                          vcl::String(), &params);
  else
    fileName = ExtraProperty(u"ImportFile");
  params.GetOrCreateParam(core::dtString, u"StatementFileName")->SetAsString(fileName);
  SaveProperties(params);
  if (vcl::Trim(fileName).empty()) return false;

  if (!os::FileSys::FileExists(fileName)) {
    Report(params, visual, DriverName, vcl::Format(SFileMissing, {fileName}), core::mdWarning, true, true);
    return false;
  }

  TQvStatementImport import(*this, fileName);
  try {
    // Only a regular file is read: a FIFO would wait for a writer for ever and a device such as
    // /dev/zero never ends.
    const std::string bytes = os::FileSys::ReadRegularFile(fileName);
    vcl::IPtr<data::IQvXMLDOMDocument> rows = cursor->Clone();
    rows->CreateChildElement(u"Rows");
    if (CFxHBDEncoding::BankStatementEncoding(&params, hbdWINDOWS_1250) == hbdWINDOWS_1250) {
      // A single-byte code page whose CR and LF are the ASCII bytes: the file is cut into lines
      // first and each line decoded on its own, so the file is never held twice.
      const vcl::TEncoding& cp1250 = vcl::TEncoding::Shared(HBDEncodingCodePage(hbdWINDOWS_1250));
      std::vector<std::string_view> lines;
      CFxVelloncourtBankFiles::SplitLines(bytes, lines);
      vcl::String line;
      for (size_t i = 0; i < lines.size(); ++i) {
        if (IsBlankLine(lines[i])) continue;
        cp1250.GetString(lines[i], line);
        import.AddLine(*rows, static_cast<vcl::Integer>(i + 1), line);
      }
    } else {
      const vcl::TBytes utf16 =
          CFxHBDEncoding::BankStatementConvertCharSet(vcl::TBytes(bytes.begin(), bytes.end()), &params, hbdWINDOWS_1250);
      vcl::String text(utf16.size() / 2, u'\0');
      for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(utf16[2 * i] | (utf16[2 * i + 1] << 8));
      std::u16string_view view(text);
      if (!view.empty() && view.front() == 0xFEFF) view.remove_prefix(1);  // the byte-order mark
      std::vector<std::u16string_view> lines;
      CFxVelloncourtBankFiles::SplitLines(view, lines);
      vcl::String line;
      for (size_t i = 0; i < lines.size(); ++i) {
        if (IsBlankLine(lines[i])) continue;
        line.assign(lines[i]);
        import.AddLine(*rows, static_cast<vcl::Integer>(i + 1), line);
      }
    }
  } catch (const std::exception& e) {
    Report(params, visual, DriverName, vcl::Format(SFileCannotBeRead, {fileName}) + u"\r\n" + FailureReason(e),
           core::mdWarning, true, true);
    throw vcl::EAbort(u"Operation aborted");
  }
  if (!visual) {
    // What the host tells its user about the run: how many payments were taken, which lines were
    // not, and where the driver's log is.
    params.GetOrCreateParam(core::dtInteger, StatementRowCountName)->SetAsInteger(import.RowCount());
    params.GetOrCreateParam(core::dtInteger, StatementSkippedCountName)->SetAsInteger(import.SkippedCount());
    params.GetOrCreateParam(core::dtString, StatementSkippedLinesName)->SetAsString(import.SkippedLines());
    params.GetOrCreateParam(core::dtString, DriverLogFileName)->SetAsString(LogFileName());
    SaveProperties(params);
  }
  return true;
}

}  // namespace hbd
