// The Velloncourt Bank driver: the one driver object of the module. It turns the host's payment
// order into the bank's payment file (".EIB") in the export folder and the bank's statement file
// ("*.TXT") from the import folder into the statement document, asking the user in dialogs in
// visual runs (extra property RunVisual "A") and taking its inputs from the extra properties
// otherwise (FileNaming, ForeignOrLocal, ImportFile), with the results left in the properties blob
// (ErrorMessage_NV, Result_State, StatementFileName).
//
// The unit's initialization creates the driver into hbd::HBDriver and its finalization frees it:
//
//   hbd::InitializeVelloncourtBankUnit();      // HBDriver := new TQvVelloncourtBankHBDriver
//   hbd::HBDriver->SetExtraProperty(u"ImportFile", u"/srv/bank/in/20240307.TXT");
//   vcl::Integer size = hbd::HBDriver->ReceiveBankStatement();
//   hbd::FinalizeVelloncourtBankUnit();
#pragma once

#include "base/Types.h"
#include "core/QCLServices.h"
#include "driver/HBDriver.h"

namespace qrl {
class TQvCustomLog;
}  // namespace qrl
namespace os {
struct FileInfo;
}  // namespace os

namespace hbd {

class TQvPaymentOrder;
class TQvStatementImport;
class TQvStreamedExport;
struct TQvPaymentFilePlan;

/// The driver of Velloncourt Bank.
class TQvVelloncourtBankHBDriver : public TQvCustomHBDriver {
 public:
  /// The driver's name, also the caption of its message boxes: "VelloncourtBank".
  static constexpr const char16_t* DriverName = u"VelloncourtBank";

  TQvVelloncourtBankHBDriver() = default;

  /// The log that receives the statement lines the import skips, each with its line number and
  /// the reason; null writes nothing. The log is not owned.
  void SetLog(qrl::TQvCustomLog* ALog) { FLog = ALog; }
  qrl::TQvCustomLog* Log() const { return FLog; }

  /// The text of a statement file in the file-selection dialog: "Ze dne: " and the date of the
  /// file's time stamp in the platform's short date format.
  static vcl::String GetStatementFileDescription(const vcl::String& AFileName, const os::FileInfo& AInfo);

 protected:
  /// "VelloncourtBank".
  vcl::String DoGetDriverName() override;
  /// {AA4E306B-BA32-49C9-A5F0-AD53626A2511}.
  vcl::TGUID DoGetDriverID() override;
  /// 6, the bank's ordinal (hbbVelloncourt_CZ).
  vcl::Integer DoGetBankInfo() override;
  /// Reads the payment order in one pass over its bytes (no tree is built), then writes the payment
  /// file of its rows and publishes it under the next free name of the day; 1 when the file was
  /// published, 0 when the user cancelled or the file could not be made (the message then says
  /// so). Bytes that do not parse raise as the base says; an error while the lines are built
  /// raises and leaves no file.
  vcl::Integer DoSendPaymentOrderData(const uint8_t* AData, size_t ASize) override;
  /// The same for an order handed over as a document: its bytes (UTF-8) are read as above.
  vcl::Integer DoSendPaymentOrder(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override;
  /// Reads the chosen statement file into ADocument (one Row under Rows for each transaction line),
  /// decoded from code page 1250, or from ImportEncoding when SupportEncoding is True. Characters
  /// the document cannot carry become blanks (the log names the line). A run without dialogs leaves
  /// the counts of rows and skipped lines, the first skipped lines and the log's file in the blob.
  /// False when the folder or the file is missing or no file was chosen. A file that cannot be read
  /// or decoded raises vcl::EAbort after the message.
  bool DoReceiveBankStatement(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override;
  /// The driver's properties dialog. When the user interface cannot show it, its reason is left in
  /// the blob as in a run without dialogs (ErrorMessage_NV, Result_State "N"; the settings as they
  /// were) and core::EQvNoUserInterface is raised.
  std::unique_ptr<IQvHBPropertiesDialog> DoCreatePropertiesDialog() override;
  /// The base's replacement of the blob, then SupportNonVisualExecution (Integer) := 11.
  void DoInitDriverProperties(const void* AData, vcl::Integer ASize) override;

 private:
  /// Tells the user AText: a message box captioned ACaption of type AType in visual runs. In every
  /// run (a visual one once the box was shown) AText (after the driver's name and ": " with ANamed)
  /// is added to ErrorMessage_NV, with Result_State "N" when AFailed, and AParams are saved into the
  /// blob: the host can tell its user too what a visual run showed.
  void Report(core::TQvParameters& AParams, bool AVisual, vcl::StringView ACaption, vcl::StringView AText,
              core::TMsgDlgType AType, bool AFailed, bool ANamed);
  /// The one rule of the visual road, asked before anything is asked, written or run: True when the
  /// user interface can show dialogs (core::UserInterfaceAvailable); otherwise its reason is
  /// reported as in a run without dialogs (named, Result_State "N") and False returned.
  bool CanRunVisually(core::TQvParameters& AParams);
  /// The payment file's name and kind: asked in visual runs (False when the user cancels), else
  /// taken from the properties; the folder, and the smallest number of the day whose name is free.
  bool PlanPaymentFile(core::TQvParameters& AParams, bool AVisual, TQvPaymentFilePlan& APlan);
  /// The export of a payment order that was read: refuses an order without payments or with a
  /// value that cannot be read, asks or takes the file's name and kind, writes and publishes the
  /// file and runs the program after the export. AStreamed (null: none) holds the lines already
  /// written while the order was read, and its file's plan.
  vcl::Integer SendPayments(const TQvPaymentOrder& AOrder, core::TQvParameters& AParams, bool AVisual,
                            std::unique_ptr<TQvStreamedExport> AStreamed);
  /// Writes what befell the statement line ALineNumber of AFileName ("skipped: <reason>", ...) to
  /// the driver's log at warning level.
  void LogStatementLine(const vcl::String& AFileName, vcl::Integer ALineNumber, vcl::StringView AText);
  /// The file the driver's log writes its warnings to; empty when it writes none there.
  vcl::String LogFileName() const;

  friend class TQvStatementImport;

  qrl::TQvCustomLog* FLog = nullptr;
};

/// Unit initialization: creates the driver's log "VelloncourtBank" (when the logs are up) and the
/// driver object into HBDriver.
void InitializeVelloncourtBankUnit();
/// Unit finalization: frees the driver object (HBDriver := null), then its log.
void FinalizeVelloncourtBankUnit();

}  // namespace hbd
