/*
 * Turns descriptor fields into stream data and back, and maps each kind of descriptor to its
 * storage key. The TStreamForm specialisations handle the bitmap identifiers, the service type and
 * the image bytes, and each Read consumes exactly what its Write produces, in the same order. The
 * module and site Open methods remember their identity, build a key from it and hand over to
 * OpenParams. An image's bytes stay in a memory stream until GetDataAsIcon turns them into an
 * icon.
 */
#include "backend/ModuleDescriptor.h"

#include <cstring>
#include <limits>
#include <vector>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "runtime/QRLGuid.h"

namespace backend {

// ---- stream forms ----

void TStreamForm<TPackedGuidList>::Write(core::TQvWriter& AWriter, const TQvBitmapIds& AValue) {
  AWriter.WriteListBegin();
  for (const vcl::TGUID& id : AValue) AWriter.WriteString(qrl::QRLGuid::Pack(id));
  AWriter.WriteListEnd();
}

void TStreamForm<TPackedGuidList>::Read(core::TQvReader& AReader, TQvBitmapIds& AValue) {
  AReader.ReadListBegin();
  size_t slot = 0;
  // Surplus entries still have to be read, or the end of the list would never be reached. A list
  // with a single entry sets slot 0 and leaves slot 1 as the caller passed it.
  while (!AReader.EndOfList()) {
    const vcl::String packed = AReader.ReadString();
    if (slot < AValue.size()) AValue[slot] = qrl::QRLGuid::Unpack(packed);  // two slots, the rest skipped
    ++slot;
  }
  AReader.ReadListEnd();
}

void TStreamForm<TQvServiceType>::Write(core::TQvWriter& AWriter, TQvServiceType AValue) {
  const uint8_t serviceType = static_cast<uint8_t>(AValue);
  AWriter.Write(&serviceType, 1);
}

void TStreamForm<TQvServiceType>::Read(core::TQvReader& AReader, TQvServiceType& AValue) {
  uint8_t serviceType = 0;
  AReader.Read(&serviceType, 1);
  // Tested before the cast, so a byte such as 3 raises and AValue keeps its former value.
  if (serviceType > static_cast<uint8_t>(TQvServiceType::stUnloadAfterExecute))
    throw vcl::EReadError(u"Invalid property value");
  AValue = static_cast<TQvServiceType>(serviceType);
}

void TStreamForm<std::unique_ptr<vcl::TMemoryStream>>::Write(core::TQvWriter& AWriter,
                                                              const std::unique_ptr<vcl::TMemoryStream>& AValue) {
  const vcl::Int64 size = AValue->Size();
  if (size > std::numeric_limits<vcl::Integer>::max()) throw vcl::ERangeError(u"Range check error");
  AWriter.WriteInteger(static_cast<vcl::Integer>(size));
  if (size > 0) AWriter.Write(AValue->Memory(), size);
}

void TStreamForm<std::unique_ptr<vcl::TMemoryStream>>::Read(core::TQvReader& AReader,
                                                             std::unique_ptr<vcl::TMemoryStream>& AValue) {
  // AValue must already hold a stream; it is emptied first, so a read that fails further on leaves
  // no old image behind.
  AValue->Clear();
  const vcl::Integer size = AReader.ReadInteger();
  // Has to come before the allocation: a size of -1 cast to size_t would ask for an enormous
  // buffer.
  AReader.CheckCount(size, 1);  // a negative size, or more bytes than remain, is a read error
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) {
    AReader.Read(bytes.data(), size);
    AValue->WriteBuffer(bytes.data(), size);
  }
  AValue->SetPosition(0);
}

// ---- TQvAppModulDescriptor ----

bool TQvAppModulDescriptor::Open(const vcl::String& AName, TQvTypeOpen TypeOpen) {
  // The name is not among the streamed Fields, so it is kept here, and it stays set even when
  // OpenParams returns false.
  FName = AName;
  return OpenParams(TypeOpen, TQvRootKey::ROOT, vcl::Format(u"\\APP_MODULES\\%s", {AName}));
}

bool TQvAppModulDescriptor::SupportsNonNativeClient() { return true; }
vcl::String TQvAppModulDescriptor::GetDescriptorKey() const { return u"\\APP_MODULES"; }

// ---- TQvSiteDescriptor ----

bool TQvSiteDescriptor::Open(const vcl::TGUID& AClassID, TQvTypeOpen TypeOpen) {
  FClassID = AClassID;
  return OpenParams(TypeOpen, TQvRootKey::ROOT, vcl::Format(u"\\SITES\\%s", {qrl::QRLGuid::Pack(AClassID)}));
}

bool TQvSiteDescriptor::SupportsNonNativeClient() { return true; }
vcl::String TQvSiteDescriptor::GetDescriptorKey() const { return u"\\SITES"; }

// ---- TQvBitmapDescriptor ----

TQvBitmapDescriptor::TQvBitmapDescriptor(TAppContext AAppContext)
    : TStreamFields(std::move(AAppContext)), FData(std::make_unique<vcl::TMemoryStream>()) {}

TQvBitmapDescriptor::~TQvBitmapDescriptor() = default;

vcl::Integer TQvBitmapDescriptor::GetVersion() const { return 2; }
vcl::String TQvBitmapDescriptor::GetDescriptorKey() const { return u"\\BITMAPS"; }

void TQvBitmapDescriptor::GetDataAsIcon(TIcon* AIcon) {
  VCL_ASSERT(AIcon);
  // Data() hands out this same stream, so its position may be anywhere by now.
  FData->SetPosition(0);
  // Version 1 data with neither signature is taken as a bitmap; the same bytes under version 2 go
  // to the icon loader.
  if ((ReadVersion() == 1 && !QCLGraphic::IsItIco(*FData)) || QCLGraphic::IsItBmp(*FData)) {
    TQvBitmap bitmap;
    bitmap.LoadFromStream(*FData);
    bitmap.ConvertBitmapToIcon(*AIcon);
  } else {
    AIcon->LoadFromStream(*FData);
  }
}

// ---- TQvAboutRqDescriptor ----

bool TQvAboutRqDescriptor::Open(TQvTypeOpen ATypeOpen) { return TQvVersionStreamedDescriptor::Open(u"", ATypeOpen); }
bool TQvAboutRqDescriptor::Delete() { return DeleteKey(DescriptorKey()); }
bool TQvAboutRqDescriptor::SupportsNonNativeClient() { return false; }
vcl::Integer TQvAboutRqDescriptor::GetVersion() const { return 6; }
vcl::String TQvAboutRqDescriptor::GetDescriptorKey() const { return u"ABOUTRQ\\"; }

void TQvAboutRqDescriptor::ReadFields(core::TQvReader& Reader) {
  // Must precede the inherited read, which then overwrites what the stream holds: version 3
  // supplies SystemID but leaves Line at 0.
  FSystemID = -1;
  FLine = 0;
  TStreamFields::ReadFields(Reader);
}

}  // namespace backend
