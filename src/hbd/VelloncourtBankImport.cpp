// The statement import of the Velloncourt Bank driver: the chosen statement file ("*.TXT", code
// page 1250, lines of 35 ";"-separated quoted fields) becomes one Row under Rows of the statement
// document for each transaction line.
#include <cstdint>
#include <vector>

#include "core/CoreFunc.h"
#include "core/Params.h"
#include "data/XML.h"
#include "hbd/DriverDialogs.h"
#include "hbd/HBDProgram.h"
#include "hbd/VelloncourtBank.h"
#include "hbd/VelloncourtBankFiles.h"
#include "os/FileSys.h"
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

/// AValue := the converted text of one row element from the pieces of a transaction line (the
/// buffer of AValue is reused).
void StatementField(TStatementField AField, const TQvStatementPieces& APieces, vcl::String& AValue) {
  const std::u16string_view field = CFxVelloncourtBankFiles::Unquote(APieces[kRowFields[AField].Index]);
  switch (AField) {
    case sfCredit: AValue = CFxVelloncourtBankFiles::Credit(field); break;
    case sfAmount: AValue = CFxVelloncourtBankFiles::Amount(field); break;
    case sfOwnBankAccount: AValue = CFxVelloncourtBankFiles::OwnBankAccount(field); break;
    default: AValue.assign(field); break;
  }
}

}  // namespace

vcl::String TQvVelloncourtBankHBDriver::GetStatementFileDescription(const vcl::String&, const os::FileInfo& AInfo) {
  return vcl::String(SFromDay) + u" " + core::CFxDate::DateToStr(AInfo.Time);
}

void TQvVelloncourtBankHBDriver::LogSkippedLine(const vcl::String& AFileName, vcl::Integer ALineNumber,
                                                vcl::StringView AReason) {
  if (fLog == nullptr || !fLog->Active()) return;
  qrl::CFxLog::Log(fLog, qrl::llWarning,
                   vcl::Format(u"Statement %s: line %d skipped: %s", {AFileName, ALineNumber, vcl::String(AReason)}));
}

bool TQvVelloncourtBankHBDriver::DoReceiveBankStatement(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
  vcl::IPtr<data::IQvXMLDOMDocument> cursor = ADocument->Clone();
  core::TQvParameters params;
  LoadProperties(params);
  const bool visual = RunVisual();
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

  try {
    // Code page 1250 has one byte per character and CR and LF are the same bytes, so the file is
    // cut into lines first and each line decoded on its own; the file is never held twice.
    const std::string bytes = os::FileSys::ReadFile(fileName);
    const vcl::TEncoding& cp1250 = vcl::TEncoding::Shared(1250);
    vcl::IPtr<data::IQvXMLDOMDocument> rows = cursor->Clone();
    rows->CreateChildElement(u"Rows");
    std::vector<std::string_view> lines;
    CFxVelloncourtBankFiles::SplitLines(bytes, lines);
    TQvStatementPieces pieces;
    vcl::String reason;
    vcl::String line;
    const vcl::String rowName(u"Row");
    vcl::String names[sfCount];
    for (int f = 0; f < sfCount; ++f) names[f] = kRowFields[f].Name;
    vcl::String values[sfCount];
    for (size_t i = 0; i < lines.size(); ++i) {
      bool blank = true;
      for (char c : lines[i])
        if (static_cast<unsigned char>(c) > ' ') {
          blank = false;
          break;
        }
      if (blank) continue;
      cp1250.GetString(lines[i], line);
      CFxVelloncourtBankFiles::SplitStatementLine(line, pieces);
      if (!CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason)) {
        LogSkippedLine(fileName, static_cast<vcl::Integer>(i + 1), reason);
        continue;
      }
      // Convert first, so that a field that fails leaves no half-filled row behind.
      for (int f = 0; f < sfCount; ++f) StatementField(static_cast<TStatementField>(f), pieces, values[f]);
      rows->CreateChildElement(rowName);
      for (int f = 0; f < sfCount; ++f) rows->AddChildElementWithText(names[f], values[f]);
      rows->OpenParent();
    }
  } catch (const std::exception&) {
    Report(params, visual, DriverName, vcl::Format(SFileCannotBeRead, {fileName}), core::mdWarning, true, true);
    throw vcl::EAbort(u"Operation aborted");
  }
  return true;
}

}  // namespace hbd
