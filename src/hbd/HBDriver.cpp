/*
 * Implements the common part of a bank driver: the host's calls are passed on to Do-methods,
 * several of which have their default here. Data cross the boundary through plain buffers.
 * Properties given to InitDriverProperties are kept as raw bytes in a memory stream, and the host
 * gets them back by asking for their size and then for the data. Received data are read the same
 * way from a second stream, and texts are converted by QRLPCharStringBuff.
 */
#include "hbd/HBDriver.h"

#include "hbd/QRLPCharBuffers.h"
#include "qrl/QRLStringList.h"
#include "vcl/Exceptions.h"

namespace hbd {

// Null at the start, so code that uses it has to allow for no driver being set.
TQvCustomHBDriver* HBDriver = nullptr;

namespace {

[[noreturn]] void NotYetAvailable(const char16_t* AWhat) {
  throw vcl::Exception(vcl::String(AWhat) + u" není zatím k dispozici.");
}

}  // namespace

void TQvCustomHBDriver::TParametersDeleter::operator()(core::TQvParameters* AParams) const {
  // The parameter tree arrives with the parameter library; until then no list is ever created.
  (void)AParams;
}

TQvCustomHBDriver::TQvCustomHBDriver()
    : fProperties(std::make_unique<vcl::TMemoryStream>()),
      fReceivedData(std::make_unique<vcl::TMemoryStream>()),
      fPaymentOrderSupportedUFs(std::make_unique<qrl::TQRLStringList>()) {
  DoInitPaymentOrderSupportedUFs(*fPaymentOrderSupportedUFs);
}

// The explicit resets fix the order of release whatever the order in which the members are
// declared; the extra parameters go last.
TQvCustomHBDriver::~TQvCustomHBDriver() {
  fPaymentOrderSupportedUFs.reset();
  fReceivedData.reset();
  fProperties.reset();
  fExtraParameters.reset();
}

// ABufferSize is in bytes, while the copy counts UTF-16 units: 64 bytes hold 32 units. An
// exception from getting or copying the name becomes 0 and does not reach the host; the check for
// an even size stands outside the try and is not covered by that.
vcl::Integer TQvCustomHBDriver::GetDriverName(char16_t* ABuffer, vcl::Integer ABufferSize) {
  VCL_ASSERT_MSG(ABufferSize % 2 == 0, u"Špatná velikost bufferu.");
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

// The answer is 1 whenever it returns; refused data show as an exception from
// DoInitDriverProperties, never as another number.
vcl::Integer TQvCustomHBDriver::InitDriverProperties(const void* AData, vcl::Integer ASize) {
  DoInitDriverProperties(AData, ASize);
  return 1;
}

vcl::Integer TQvCustomHBDriver::EditProperties(vcl::Integer) { NotYetAvailable(u"Dialog vlastností"); }

// In bytes: the buffer size GetPropertiesData needs to hand over everything in one call.
vcl::Integer TQvCustomHBDriver::GetPropertiesSize() {
  return static_cast<vcl::Integer>(fProperties->Size());
}

namespace {

// Rewinds before each read, so repeated calls give the same bytes, and a buffer that is too small
// gets the beginning again, not the next part. A null buffer or a size of zero or less gives 0 and
// leaves the stream's position alone.
vcl::Integer ReadFromStart(vcl::TMemoryStream& AStream, void* ABuffer, vcl::Integer ABufferSize) {
  if (ABufferSize <= 0 || ABuffer == nullptr) return 0;
  AStream.SetPosition(0);
  return AStream.Read(ABuffer, ABufferSize);
}

}  // namespace

vcl::Integer TQvCustomHBDriver::GetPropertiesData(void* ABuffer, vcl::Integer ABufferSize) {
  return ReadFromStart(*fProperties, ABuffer, ABufferSize);
}

vcl::Integer TQvCustomHBDriver::SendPaymentOrder(const void*, vcl::Integer) {
  NotYetAvailable(u"Dokument XML");
}

vcl::Integer TQvCustomHBDriver::ReceiveBankStatement() { NotYetAvailable(u"Dokument XML"); }

vcl::Integer TQvCustomHBDriver::GetReceivedData(void* ABuffer, vcl::Integer ABufferSize) {
  return ReadFromStart(*fReceivedData, ABuffer, ABufferSize);
}

vcl::Integer TQvCustomHBDriver::SetExtraProperty(const char16_t* AName, const char16_t* AValue) {
  DoSetExtraProperty(QRLPCharStringBuff::GetStringFormBuffer(AName),
                     QRLPCharStringBuff::GetStringFormBuffer(AValue));
  return 1;
}

void TQvCustomHBDriver::LoadProperties(core::TQvParameters&) { NotYetAvailable(u"Seznam parametrů"); }
void TQvCustomHBDriver::SaveProperties(core::TQvParameters&) { NotYetAvailable(u"Seznam parametrů"); }
// Only the exact text "A" counts; a lower-case "a" or an empty value means a run without dialogs.
bool TQvCustomHBDriver::RunVisual() { return ExtraProperty(u"RunVisual") == u"A"; }
void TQvCustomHBDriver::FileWriteString(int, vcl::StringView) { NotYetAvailable(u"Seznam parametrů"); }
// The name plays no part here: the caller gets its own default back, which agrees with
// HasExtraProperty answering false.
vcl::String TQvCustomHBDriver::ExtraProperty(vcl::StringView, vcl::StringView ADefault) {
  return vcl::String(ADefault);
}
bool TQvCustomHBDriver::HasExtraProperty(vcl::StringView) { return false; }

vcl::Integer TQvCustomHBDriver::DoGetSupportedStructureID() { return 1; }
vcl::Integer TQvCustomHBDriver::DoGetWhoIsWho() { return 37004; }

// The check comes before the stream is touched, so refused data leave the earlier properties as
// they were. A null pointer is accepted when ASize is zero or less, and the properties then end up
// empty.
void TQvCustomHBDriver::DoInitDriverProperties(const void* AData, vcl::Integer ASize) {
  if (ASize > 0 && AData == nullptr)
    throw vcl::EArgumentNilException(u"Data vlastností nejsou zadána.");
  // Emptied first, or a shorter block would keep the tail of the earlier one: 4 bytes after 10
  // must leave a size of 4.
  fProperties->SetSize(0);
  if (ASize > 0) fProperties->WriteBuffer(AData, ASize);
}

void TQvCustomHBDriver::DoSetExtraProperty(const vcl::String&, const vcl::String&) {
  NotYetAvailable(u"Seznam parametrů");
}

void TQvCustomHBDriver::DoInitPaymentOrderSupportedUFs(qrl::TQRLStringList&) {}

void CFxHBDriver::FileWriteString(int, vcl::StringView, core::TQvParameters*) {
  NotYetAvailable(u"Kódování platebních příkazů");
}

}  // namespace hbd
