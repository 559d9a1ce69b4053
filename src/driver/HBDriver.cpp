#include "driver/HBDriver.h"

#include <exception>
#include <functional>
#include <string_view>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Format.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "core/MixFunc.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "data/XML.h"
#include "driver/DriverTexts.h"
#include "driver/HBDEncoding.h"
#include "driver/HBDMessages.h"
#include "driver/QRLPCharBuffers.h"
#include "os/FileSys.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLStringList.h"

namespace hbd {

TQvCustomHBDriver* HBDriver = nullptr;

/// An operation that writes the blob back, for its length.
class TQvCustomHBDriver::TRun {
 public:
  explicit TRun(TQvCustomHBDriver& ADriver) : FDriver(ADriver) { FDriver.FRuns.push_back(&FChangedFrom); }
  ~TRun() { FDriver.FRuns.pop_back(); }
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

 private:
  TQvCustomHBDriver& FDriver;
  std::shared_ptr<vcl::TMemoryStream> FChangedFrom;
};

void TQvCustomHBDriver::TParametersDeleter::operator()(core::TQvParameters* AParams) const {
  delete AParams;
}

TQvCustomHBDriver::TQvCustomHBDriver()
    : FProperties(std::make_shared<vcl::TMemoryStream>()),
      FReceivedData(std::make_unique<vcl::TMemoryStream>()),
      FPaymentOrderSupportedUFs(std::make_unique<qrl::TQRLStringList>()) {
  DoInitPaymentOrderSupportedUFs(*FPaymentOrderSupportedUFs);
  FExtraParameters.reset(new core::TQvParameters());
}

TQvCustomHBDriver::~TQvCustomHBDriver() {
  FPaymentOrderSupportedUFs.reset();
  FReceivedData.reset();
  FProperties.reset();
  FExtraParameters.reset();
}

vcl::Integer TQvCustomHBDriver::GetDriverName(char16_t* ABuffer, vcl::Integer ABufferSize) {
  VCL_ASSERT_MSG(ABufferSize % 2 == 0, SBadBufferSize);
  const vcl::Integer chars = ABufferSize / 2;
  try {
    return QRLPCharStringBuff::CopyStringToBuffer(DoGetDriverName(), ABuffer, chars);
  } catch (...) {
    return 0;
  }
}

vcl::TGUID TQvCustomHBDriver::GetDriverID() { return DoGetDriverID(); }
vcl::Integer TQvCustomHBDriver::GetBankInfo() { return DoGetBankInfo(); }
vcl::Integer TQvCustomHBDriver::GetSupportedStructureID() { return DoGetSupportedStructureID(); }
vcl::Integer TQvCustomHBDriver::GetWhoIsWho() { return DoGetWhoIsWho(); }

vcl::Integer TQvCustomHBDriver::InitDriverProperties(const void* AData, vcl::Integer ASize) {
  // The host's blob: an operation going on (from whose callback the host calls) writes only its
  // own changes over it.
  NoteChangeByAnother(false);
  ++FHostWriting;
  vcl::TScopeExit written([this] { --FHostWriting; });
  DoInitDriverProperties(AData, ASize);
  return 1;
}

void TQvCustomHBDriver::NoteChangeByAnother(bool AExceptInnermost) {
  const size_t count = FRuns.size() - (AExceptInnermost && !FRuns.empty() ? 1 : 0);
  for (size_t i = 0; i < count; ++i)
    if (!*FRuns[i]) *FRuns[i] = FProperties;
}

vcl::Integer TQvCustomHBDriver::EditProperties(vcl::Integer) {
  const TRun run(*this);
  std::unique_ptr<IQvHBPropertiesDialog> dialog = DoCreatePropertiesDialog();
  if (!dialog) throw vcl::EInvalidOperation(SNoPropertiesDialog);
  core::TQvParameters params;
  LoadProperties(params);
  dialog->LoadingProperties(params);
  if (core::QCLDialog::ShowModal(dialog->Form(), nullptr) == core::mrOk) {
    // OK writes what the form shows; whatever else the blob holds stays as it was: the driver's own
    // entries, the layout a file selection keeps, a run's account, names the form does not know.
    core::TQvParameters saved;
    dialog->SavingProperties(saved);
    for (vcl::Integer i = 0; i < params.Count(); ++i)
      if (const core::TQvParameter* entry = params.GetParam(i); !saved.ParamExist(entry->Name()))
        saved.Add(entry->Clone());
    SaveProperties(saved);
  }
  return 1;
}

vcl::Integer TQvCustomHBDriver::GetPropertiesSize() {
  return static_cast<vcl::Integer>(FProperties->Size());
}

namespace {

vcl::Integer ReadFromStart(vcl::TMemoryStream& AStream, void* ABuffer, vcl::Integer ABufferSize) {
  if (ABufferSize <= 0 || ABuffer == nullptr) return 0;
  AStream.SetPosition(0);
  return AStream.Read(ABuffer, ABufferSize);
}

}  // namespace

vcl::Integer TQvCustomHBDriver::GetPropertiesData(void* ABuffer, vcl::Integer ABufferSize) {
  return ReadFromStart(*FProperties, ABuffer, ABufferSize);
}

vcl::Integer TQvCustomHBDriver::SendPaymentOrder(const void* AData, vcl::Integer ASize) {
  if (ASize > 0 && AData == nullptr) throw vcl::EArgumentNilException(SPaymentOrderDataMissing);
  const TRun run(*this);
  // An order of no bytes is told as what it is, not by the parser's reason of an empty buffer.
  if (ASize <= 0) {
    RecordFailure(SPaymentOrderEmpty);
    throw vcl::EReadError(SPaymentOrderEmpty);
  }
  return DoSendPaymentOrderData(static_cast<const uint8_t*>(AData), static_cast<size_t>(ASize));
}

vcl::Integer TQvCustomHBDriver::DoSendPaymentOrderData(const uint8_t* AData, size_t ASize) {
  // The order is parsed where the host holds it.
  TQvHostBytesStream order(AData, static_cast<vcl::Int64>(ASize));
  vcl::IPtr<data::IQvXMLDOMDocument> document = data::NewXMLDOMDocument();
  ReadPaymentOrder([&] { document->LoadFromStream(order, true); });
  return DoSendPaymentOrder(document);
}

void TQvCustomHBDriver::ReadPaymentOrder(const std::function<void()>& ARead) {
  try {
    ARead();
  } catch (const std::exception& e) {
    // The host learns why nothing was written: the parser's reason names the line and column.
    RecordFailure(SPaymentOrderNotRead + FailureReason(e));
    throw;
  }
}

namespace {

void CheckStatementSize(vcl::Int64 ASize) {
  if (ASize > MaxDataSize) throw vcl::EStreamError(SStatementTooLarge);
}

/// Why the statement document could not be written into the host's file: raised through the bank's
/// import (which must not take it for a failure of its own) up to ReceiveBankStatement.
struct TStatementNotWritten {
  vcl::String Reason;
};

/// The import found no statement: the file begun for it is dropped.
struct TNoStatement {};

/// A stream that hands each write on to AWrite as a piece, counting the bytes; it cannot be read. A
/// write that fails raises TStatementNotWritten.
class TPieceStream : public vcl::TStream {
 public:
  explicit TPieceStream(const std::function<void(std::string_view)>& AWrite) : FWrite(AWrite) {}
  vcl::Integer Read(void*, vcl::Integer) override { return 0; }
  vcl::Integer Write(const void* ABuffer, vcl::Integer ACount) override {
    if (ACount <= 0) return 0;
    try {
      CheckStatementSize(FWritten + ACount);
      FWrite(std::string_view(static_cast<const char*>(ABuffer), static_cast<size_t>(ACount)));
    } catch (const std::exception& e) {
      throw TStatementNotWritten{FailureReason(e)};
    }
    FWritten += ACount;
    return ACount;
  }
  /// Only where it stands: the end of what was written.
  vcl::Int64 Seek(vcl::Int64 AOffset, vcl::TSeekOrigin AOrigin) override {
    return AOffset == 0 && AOrigin != vcl::soBeginning ? FWritten : -1;
  }
  vcl::Int64 Written() const noexcept { return FWritten; }

 private:
  const std::function<void(std::string_view)>& FWrite;
  vcl::Int64 FWritten = 0;
};

/// The code page of the statement document the host asks for in the extra property
/// ReceivedDataEncoding: UTF-16LE (also when it is empty) or UTF-8, ASCII case ignored; 0 for any
/// other name.
vcl::Integer StatementCodePage(vcl::StringView AName) {
  if (AName.empty() || vcl::SameText(AName, u"UTF-16LE")) return 1200;
  return vcl::SameText(AName, u"UTF-8") ? 65001 : 0;
}

}  // namespace

vcl::Integer TQvCustomHBDriver::ReceiveBankStatement() {
  const TRun run(*this);
  // A receive called from within this one (from the message loop of its file selection) writes its
  // own document: where this one writes goes on once it is done.
  vcl::TStream* const outerStream = FStatementStream;
  const bool outerWritten = FStatementWritten;
  const vcl::Integer outerCodePage = FStatementCodePage;
  vcl::TScopeExit restore([&] {
    FStatementStream = outerStream;
    FStatementWritten = outerWritten;
    FStatementCodePage = outerCodePage;
  });
  FStatementStream = nullptr;
  FStatementWritten = false;
  // An encoding the document cannot be written in fails the receive before the statement is read.
  const vcl::String encoding = ExtraProperty(u"ReceivedDataEncoding");
  FStatementCodePage = StatementCodePage(encoding);
  if (FStatementCodePage == 0) {
    RecordFailure(SStatementNotSaved + vcl::Format(SStatementEncodingUnknown, {encoding}));
    return 0;
  }
  vcl::IPtr<data::IQvXMLDOMDocument> document = data::NewXMLDOMDocument();
  document->CreateEmpty(u"ZEFA-RQ-BankStatement", u"");
  // The document is written once, straight into a stream of its own, or into the file the host
  // named while the rows are read; the new statement replaces the previous one only once it is
  // complete.
  const vcl::String file = ExtraProperty(u"ReceivedDataFile");
  auto received = std::make_unique<vcl::TMemoryStream>();
  vcl::Int64 size = 0;
  vcl::String failure;
  if (file.empty()) {
    if (!DoReceiveBankStatement(document)) return 0;
    try {
      document->SaveToStream(*received, FStatementCodePage);
      size = received->Size();
      CheckStatementSize(size);
    } catch (const std::exception& e) {
      failure = FailureReason(e);
    }
  } else {
    // What the import raises passes on as it would without the file, which is removed; a failure
    // to write the file is the document's.
    std::exception_ptr importFailure;
    try {
      os::FileSys::WriteFileAtomicPieces(file, [&](const std::function<void(std::string_view)>& AWrite) {
        TPieceStream pieces(AWrite);
        FStatementStream = &pieces;
        FStatementWritten = false;
        vcl::TScopeExit done([&] { FStatementStream = nullptr; });
        bool found = false;
        try {
          found = DoReceiveBankStatement(document);
        } catch (const TStatementNotWritten&) {
          throw;
        } catch (...) {
          importFailure = std::current_exception();
          throw TNoStatement();
        }
        if (!found) throw TNoStatement();
        try {
          if (!FStatementWritten) document->SaveToStream(pieces, FStatementCodePage);
        } catch (const std::exception& e) {
          throw TStatementNotWritten{FailureReason(e)};
        }
        size = pieces.Written();
      });
    } catch (const TNoStatement&) {
      if (importFailure) std::rethrow_exception(importFailure);
      return 0;
    } catch (const TStatementNotWritten& e) {
      failure = e.Reason;
    } catch (const std::exception& e) {
      failure = FailureReason(e);
    }
  }
  document = nullptr;
  if (!failure.empty()) {
    // The memory of the half-written stream goes back before the message is recorded.
    received.reset();
    RecordFailure(SStatementNotSaved + failure);
    return 0;
  }
  FReceivedData.swap(received);
  return static_cast<vcl::Integer>(size);
}

void TQvCustomHBDriver::ReceiveRows(const vcl::IPtr<data::IQvXMLDOMDocument>& ARows,
                                    const std::function<void()>& AFill) {
  if (!FStatementStream) {
    AFill();
    return;
  }
  // The document is written once: a second call would begin a second one in the same file.
  if (FStatementWritten) throw vcl::EInvalidOperation(u"The statement's rows were written already");
  FStatementWritten = true;
  ARows->SaveToStreamFilling(*FStatementStream, FStatementCodePage, AFill);
}

void TQvCustomHBDriver::RecordFailure(vcl::StringView AText) {
  // A visual run tells it in a box as well, as the bank's own refusals are told: the user of a host
  // that reads no messages learns why nothing was made. Without a user interface it is only recorded.
  if (vcl::String reason; RunVisual() && core::UserInterfaceAvailable(reason)) {
    try {
      core::ShowMessageEx(DoGetDriverName(), AText, core::mdWarning, nullptr, false, 0);
    } catch (const std::exception&) {
      // The box could not be shown: the failure is recorded below all the same.
    }
  }
  core::TQvParameters params;
  LoadProperties(params);
  AddErrorMessage(&params, DoGetDriverName() + u": " + vcl::String(AText));
  SetResultState(&params, ResultStateFailed);
  SaveProperties(params);
}

vcl::Integer TQvCustomHBDriver::GetReceivedData(void* ABuffer, vcl::Integer ABufferSize) {
  return ReadFromStart(*FReceivedData, ABuffer, ABufferSize);
}

vcl::Integer TQvCustomHBDriver::SetExtraProperty(const char16_t* AName, const char16_t* AValue) {
  DoSetExtraProperty(QRLPCharStringBuff::GetStringFormBuffer(AName),
                     QRLPCharStringBuff::GetStringFormBuffer(AValue));
  return 1;
}

void TQvCustomHBDriver::LoadProperties(core::TQvParameters& AParams) {
  if (FProperties->Size() == 0) {
    AParams.Clear();
    return;
  }
  FProperties->SetPosition(0);
  AParams.LoadFromStream(*FProperties);
}

void TQvCustomHBDriver::SaveProperties(core::TQvParameters& AParams) {
  const core::TQvParameters* list = &AParams;
  core::TQvParameters merged;
  if (FHostWriting == 0 && !FRuns.empty()) {
    // The innermost operation writes: to the ones it runs within, that is another's change.
    NoteChangeByAnother(true);
    if (const std::shared_ptr<vcl::TMemoryStream> found = *FRuns.back(); found && MergeChanges(AParams, *found, merged))
      list = &merged;
  }
  // The list is written aside first, so that a failure leaves the blob as it was; then it takes
  // the old blob's place (no copy).
  auto written = std::make_shared<vcl::TMemoryStream>();
  list->SaveToStream(*written);
  FProperties = std::move(written);
}

bool TQvCustomHBDriver::MergeChanges(const core::TQvParameters& AParams, vcl::TMemoryStream& AFound,
                                     core::TQvParameters& AMerged) {
  core::TQvParameters was;
  try {
    LoadProperties(AMerged);
    AFound.SetPosition(0);
    if (AFound.Size() > 0) was.LoadFromStream(AFound);
  } catch (const std::exception&) {
    return false;  // bytes that are no parameter list cannot take the changes
  }
  for (vcl::Integer i = 0; i < AParams.Count(); ++i) {
    const core::TQvParameter* entry = AParams.GetParam(i);
    const core::TQvParameter* before = was.ParamByName(entry->Name());
    if (before && before->IsSame(entry, core::ckBasic)) continue;
    const vcl::Integer at = AMerged.IndexOfName(entry->Name());
    if (at >= 0) AMerged.Delete(at);
    const vcl::Integer added = AMerged.Add(entry->Clone());
    if (at >= 0) AMerged.MoveMember(added, at);
  }
  for (vcl::Integer i = 0; i < was.Count(); ++i)
    if (const vcl::String& name = was.GetParam(i)->Name(); !AParams.ParamExist(name)) AMerged.DeleteByName(name);
  return true;
}

bool TQvCustomHBDriver::RunVisual() { return ExtraProperty(u"RunVisual") == u"A"; }

void TQvCustomHBDriver::FileWriteString(int AHandle, vcl::StringView AString) {
  core::TQvParameters params;
  LoadProperties(params);
  CFxHBDriver::FileWriteString(AHandle, AString, &params);
}

vcl::String TQvCustomHBDriver::ExtraProperty(vcl::StringView AName, vcl::StringView ADefault) {
  return FExtraParameters->ParamAsString(AName, ADefault);
}

bool TQvCustomHBDriver::HasExtraProperty(vcl::StringView AName) { return FExtraParameters->ParamExist(AName); }

vcl::Integer TQvCustomHBDriver::DoGetSupportedStructureID() { return 1; }
vcl::Integer TQvCustomHBDriver::DoGetWhoIsWho() { return 37004; }

void TQvCustomHBDriver::DoInitDriverProperties(const void* AData, vcl::Integer ASize) {
  if (ASize > 0 && AData == nullptr) throw vcl::EArgumentNilException(SPropertiesDataMissing);
  // A new blob: an operation going on may hold the one it replaces.
  auto blob = std::make_shared<vcl::TMemoryStream>();
  if (ASize > 0) blob->WriteBuffer(AData, ASize);
  FProperties = std::move(blob);
}

void TQvCustomHBDriver::DoSetExtraProperty(const vcl::String& AName, const vcl::String& AValue) {
  // A later value of a name replaces the earlier one: the list holds one entry per name, so a
  // second receive reads the file it was given and repeated calls do not pile up entries.
  FExtraParameters->GetOrCreateParam(core::dtString, AName)->SetAsString(AValue);
}

void TQvCustomHBDriver::DoInitPaymentOrderSupportedUFs(qrl::TQRLStringList&) {}

void CFxHBDriver::FileWriteString(int AHandle, vcl::StringView AString, core::TQvParameters* AHBDParams) {
  const vcl::TBytes bytes = qrl::QRLEncoding::Convert(AString, 1200);
  if (AHBDParams == nullptr) return;
  const vcl::TBytes converted = CFxHBDEncoding::PaymentOrderConvertCharSet(bytes, AHBDParams);
  // Every byte must reach the file: a full disk or a closed handle raises EWriteError.
  vcl::THandleStream file(AHandle);
  file.WriteBuffer(converted.data(), static_cast<vcl::Int64>(converted.size()));
}

}  // namespace hbd
