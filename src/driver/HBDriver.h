// The home-banking driver base: the state a driver keeps between the host's calls (the properties
// blob, the bytes of the last received statement, the extra properties) and the operations behind
// the module's thirteen exports. A bank driver derives from TQvCustomHBDriver and implements the
// abstract Do... operations; the module keeps its one driver object in the global HBDriver, which
// the bank driver's unit initialization sets and its finalization frees.
//
//   class TQvMyBankHBDriver : public hbd::TQvCustomHBDriver {
//    protected:
//     vcl::String DoGetDriverName() override { return u"MyBank"; }
//     ...
//   };
//   hbd::HBDriver = new TQvMyBankHBDriver;   // unit initialization
//
// The public operations below may raise; the exports (src/module/Exports.cpp) catch everything
// and turn it into their zero result, so no exception crosses the module boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Streams.h"
#include "base/Types.h"

namespace vcl {
class TCustomForm;
}  // namespace vcl
namespace qrl {
class TQRLStringList;
}  // namespace qrl
namespace core {
class TQvParameters;
}  // namespace core
namespace data {
struct IQvXMLDOMDocument;
}  // namespace data

namespace hbd {

/// The most bytes the driver takes in or hands out as one whole: a payment order the host hands
/// over, a statement file it reads, the statement document it hands back. The exports count bytes
/// in 32 bits.
inline constexpr vcl::Int64 MaxDataSize = INT32_MAX;

/// The driver's properties dialog as the driver sees it: a form shown modally through the UI seam
/// (core::QCLDialog), filled from a parameter list before it is shown and saved into one after it
/// was closed with OK. The driver owns the dialog it creates and frees it after the call.
/// A stream that reads the host's bytes where they are, without a copy (a payment order, a
/// properties blob). The bytes must outlive the stream; writing is refused.
class TQvHostBytesStream : public vcl::TCustomMemoryStream {
 public:
  TQvHostBytesStream(const void* AData, vcl::Int64 ASize) { SetPointer(const_cast<void*>(AData), ASize); }
};

class IQvHBPropertiesDialog {
 public:
  virtual ~IQvHBPropertiesDialog() = default;
  /// The form handed to the modal-dialog service (may be null while no form library is present:
  /// the service then still decides, and without a UI backend it fails).
  virtual vcl::TCustomForm* Form() = 0;
  /// Sets the controls from AParams (missing entries give the defaults).
  virtual void LoadingProperties(core::TQvParameters& AParams) = 0;
  /// Stores the controls into AParams.
  virtual void SavingProperties(core::TQvParameters& AParams) = 0;
};

/// The driver base. Not reference-counted; the module's one instance lives in HBDriver. Calls come
/// from one host thread at a time; nothing here locks.
class TQvCustomHBDriver {
 public:
  /// Creates the empty blob, the empty received data, the supported-UF list (handed to
  /// DoInitPaymentOrderSupportedUFs) and an empty extra-property list.
  TQvCustomHBDriver();
  virtual ~TQvCustomHBDriver();
  TQvCustomHBDriver(const TQvCustomHBDriver&) = delete;
  TQvCustomHBDriver& operator=(const TQvCustomHBDriver&) = delete;

  // --- The operations behind the exports -----------------------------------------------------

  /// Copies the driver's name (without a terminating zero) into ABuffer of ABufferSize bytes and
  /// returns the number of characters copied. An odd size raises EAssertionFailed
  /// "Špatná velikost bufferu."; a buffer too small for the name (or a negative size) gives 0.
  vcl::Integer GetDriverName(char16_t* ABuffer, vcl::Integer ABufferSize);
  /// The driver's identifier.
  vcl::TGUID GetDriverID();
  /// The bank's ordinal in the bank table.
  vcl::Integer GetBankInfo();
  /// The identifier of the payment-order structure the driver reads.
  vcl::Integer GetSupportedStructureID();
  /// Replaces the properties blob with ASize bytes at AData (size <= 0 leaves it empty); the bank
  /// driver then adds its own entries. Returns 1. Bytes that are not a parameter stream raise after
  /// the blob was replaced.
  vcl::Integer InitDriverProperties(const void* AData, vcl::Integer ASize);
  /// Shows the properties dialog modally (whatever RunVisual says); on OK the dialog's settings
  /// replace those of the blob, and every entry the dialog does not save stays as it was. Returns
  /// 1 also when the dialog was cancelled. Without a user interface it raises and the blob keeps
  /// its settings (a driver may add why to its messages there).
  vcl::Integer EditProperties(vcl::Integer AParam);
  /// The size of the properties blob in bytes.
  vcl::Integer GetPropertiesSize();
  /// Copies at most ABufferSize bytes of the blob, from its start, into ABuffer; returns the count
  /// copied (0 for a negative size). The blob is not consumed.
  vcl::Integer GetPropertiesData(void* ABuffer, vcl::Integer ABufferSize);
  /// Hands ASize bytes at AData, the payment order, to DoSendPaymentOrderData (by default parsed
  /// as an XML document, white space skipped, for DoSendPaymentOrder) and returns its result.
  /// Bytes that do not parse raise, after "<driver>: Platební příkaz nelze přečíst." and the
  /// parser's reason (with its line and column) were added to ErrorMessage_NV with Result_State "N".
  vcl::Integer SendPaymentOrder(const void* AData, vcl::Integer ASize);
  /// Fills a new statement document (root "ZEFA-RQ-BankStatement") through DoReceiveBankStatement.
  /// On success keeps the document as UTF-16LE bytes (with a byte-order mark), or as UTF-8 (without
  /// one) when the extra property ReceivedDataEncoding is "UTF-8", and returns their count; another
  /// name than these two (ASCII case ignored) adds "<driver>: Dokument výpisu nelze uložit." and why
  /// to ErrorMessage_NV with Result_State "N" before the statement is read. Otherwise returns 0
  /// and keeps the previous statement's bytes. A document that cannot be kept (memory exhausted,
  /// beyond 2 GiB) adds "<driver>: Dokument výpisu nelze uložit." and the reason to ErrorMessage_NV
  /// with Result_State "N". When the extra property ReceivedDataFile names a file, the document is
  /// written into it in pieces as it is produced, its rows as they are read (ReceiveRows; under a
  /// temporary name, flushed and renamed into place, replacing a file of that name) and not kept:
  /// GetReceivedData then has nothing to copy. A file that cannot be written fails as above and
  /// leaves no part of the document behind; a receive that finds no statement or fails leaves the
  /// file as it was.
  vcl::Integer ReceiveBankStatement();
  /// Copies at most ABufferSize bytes of the last statement document into ABuffer; as
  /// GetPropertiesData.
  vcl::Integer GetReceivedData(void* ABuffer, vcl::Integer ABufferSize);
  /// The host-facing "who is who" number.
  vcl::Integer GetWhoIsWho();
  /// Sets the extra property AName = AValue (zero-terminated UTF-16; null reads as empty); names
  /// are compared ignoring ASCII case. Returns 1. A later value of a name replaces the earlier one.
  vcl::Integer SetExtraProperty(const char16_t* AName, const char16_t* AValue);

  // --- What bank drivers use -----------------------------------------------------------------

  /// Reads the blob into AParams; an empty blob clears AParams. Raises the stream error of the
  /// parameter reader for bytes that are not a parameter stream.
  void LoadProperties(core::TQvParameters& AParams);
  /// Replaces the blob with AParams in the persistent stream form. Within an operation that writes
  /// the blob back (an export, a receive, the properties dialog's OK) while the blob was changed
  /// by another meanwhile (the host, from a callback or by another call), only what AParams change
  /// against the blob the operation found is written over the blob as it stands.
  void SaveProperties(core::TQvParameters& AParams);
  /// True when the extra property "RunVisual" is exactly "A": dialogs and message boxes may be
  /// shown. Otherwise inputs come from the extra properties and results go into the blob.
  bool RunVisual();
  /// Writes AString to the open file AHandle in the export encoding of the current blob.
  void FileWriteString(int AHandle, vcl::StringView AString);
  /// The extra properties set by the host (first entry of a name wins on lookup).
  core::TQvParameters& ExtraParameters() { return *FExtraParameters; }
  /// The value of the extra property AName (ASCII case ignored; the first entry of the name), or
  /// ADefault when there is none.
  vcl::String ExtraProperty(vcl::StringView AName, vcl::StringView ADefault = {});
  /// True when an extra property of that name was set.
  bool HasExtraProperty(vcl::StringView AName);

  /// The raw blob and the last statement's bytes (for tests and diagnostics). Each statement received
  /// comes in a stream of its own: the one answered here is replaced by the next statement.
  vcl::TMemoryStream& PropertiesStream() { return *FProperties; }
  vcl::TMemoryStream& ReceivedDataStream() { return *FReceivedData; }

 protected:
  // Slot order of the original's virtual table.
  virtual vcl::String DoGetDriverName() = 0;
  virtual vcl::TGUID DoGetDriverID() = 0;
  virtual vcl::Integer DoGetBankInfo() = 0;
  /// 1.
  virtual vcl::Integer DoGetSupportedStructureID();
  /// 1 when a payment file was written, 0 when nothing was written (cancel, no file).
  virtual vcl::Integer DoSendPaymentOrder(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) = 0;
  /// The payment order's ASize bytes at AData (null when ASize is 0), where the host holds them:
  /// parsed into a document through ReadPaymentOrder and handed to DoSendPaymentOrder. A driver
  /// that reads the order in one pass of its own overrides this and parses through
  /// ReadPaymentOrder too.
  virtual vcl::Integer DoSendPaymentOrderData(const uint8_t* AData, size_t ASize);
  /// Runs ARead, the parse of the payment order. When it raises, "<driver>: Platební příkaz nelze
  /// přečíst." and the reason are added to ErrorMessage_NV with Result_State "N" and the exception
  /// passes on.
  void ReadPaymentOrder(const std::function<void()>& ARead);
  /// Fills ADocument (its cursor on the root); True when a statement was read.
  virtual bool DoReceiveBankStatement(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) = 0;
  /// Runs AFill, which adds the statement's rows (AddChildElementWithTexts) to the cursor element of
  /// ARows, the last change DoReceiveBankStatement makes to the document. When the host named the
  /// file of the document (ReceivedDataFile), the document is written into it meanwhile, each row as
  /// it is added, and not held (data::IQvXMLDOMDocument::SaveToStreamFilling); otherwise the rows are
  /// kept in the document as it is saved afterwards. What AFill raises passes on.
  void ReceiveRows(const vcl::IPtr<data::IQvXMLDOMDocument>& ARows, const std::function<void()>& AFill);
  /// A new properties dialog, owned by the caller.
  virtual std::unique_ptr<IQvHBPropertiesDialog> DoCreatePropertiesDialog() = 0;
  /// 37004.
  virtual vcl::Integer DoGetWhoIsWho();
  /// Replaces the blob with ASize bytes at AData (nothing for ASize <= 0).
  virtual void DoInitDriverProperties(const void* AData, vcl::Integer ASize);
  /// Sets the string entry AName of the extra properties to AValue, making it when the name is new.
  virtual void DoSetExtraProperty(const vcl::String& AName, const vcl::String& AValue);
  /// Does nothing.
  virtual void DoInitPaymentOrderSupportedUFs(qrl::TQRLStringList& AList);

 private:
  /// Adds "<driver>: " + AText to ErrorMessage_NV of the blob, with Result_State "N"; a visual run
  /// shows AText in a message box first.
  void RecordFailure(vcl::StringView AText);
  /// Notes, for each operation going on (all but the innermost with AExceptInnermost), that the
  /// blob is changed by another now, unless that was noted already.
  void NoteChangeByAnother(bool AExceptInnermost);
  /// Into AMerged: the blob as it stands with what AParams change against AFound, the blob an
  /// operation found (entries set, added or dropped); the rest as the other left it. False when
  /// either blob is no parameter list.
  bool MergeChanges(const core::TQvParameters& AParams, vcl::TMemoryStream& AFound, core::TQvParameters& AMerged);

  // The blob; an operation going on may hold the one it found.
  std::shared_ptr<vcl::TMemoryStream> FProperties;
  // The operations going on that write the blob back, the innermost last: each with the blob as it
  // stood before another first changed it meanwhile (null while nobody did).
  class TRun;
  std::vector<std::shared_ptr<vcl::TMemoryStream>*> FRuns;
  // InitDriverProperties is writing the host's blob.
  vcl::Integer FHostWriting = 0;
  std::unique_ptr<vcl::TMemoryStream> FReceivedData;
  // While ReceiveBankStatement writes into the host's file: its stream, and whether ReceiveRows
  // wrote the document into it.
  vcl::TStream* FStatementStream = nullptr;
  bool FStatementWritten = false;
  // The code page of the statement document being made (ReceivedDataEncoding).
  vcl::Integer FStatementCodePage = 1200;
  std::unique_ptr<qrl::TQRLStringList> FPaymentOrderSupportedUFs;
  struct TParametersDeleter {
    void operator()(core::TQvParameters* AParams) const;
  };
  std::unique_ptr<core::TQvParameters, TParametersDeleter> FExtraParameters;
};

/// File writing of the home-banking drivers.
class CFxHBDriver {
 public:
  CFxHBDriver() = delete;
  /// Converts AString from UTF-16 to the payment-order encoding that AHBDParams select and writes
  /// all of it to the open file descriptor AHandle. Nothing is written when AHBDParams is null.
  /// Raises EWriteError when the file takes fewer bytes than given (a full disk, a closed handle).
  static void FileWriteString(int AHandle, vcl::StringView AString, core::TQvParameters* AHBDParams);
};

/// The module's one driver object; null before the bank driver's unit initialization and after its
/// finalization (the exports then answer 0).
extern TQvCustomHBDriver* HBDriver;

}  // namespace hbd
