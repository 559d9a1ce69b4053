#include "backend/ModuleDescriptor.h"

#include <cstring>
#include <limits>
#include <vector>

#include "qrl/QRLGuid.h"
#include "vcl/Exceptions.h"
#include "vcl/Format.h"

namespace backend {

namespace {

/// The stream's date value: the date tag, then the 8-byte floating-point date.
void WriteDate(core::TQvWriter& Writer, vcl::TDateTime AValue) {
  Writer.WriteValue(vcl::TValueType::vaDate);
  const double value = AValue;
  Writer.Write(&value, sizeof value);
}

vcl::TDateTime ReadDate(core::TQvReader& Reader) {
  Reader.CheckValue(vcl::TValueType::vaDate);
  double value = 0;
  Reader.Read(&value, sizeof value);
  return value;
}

}  // namespace

// ---- TQvCustomBitmapsDescriptor ----

void TQvCustomBitmapsDescriptor::ClearData() { fBitmaps.fill(vcl::GUID_NULL); }

void TQvCustomBitmapsDescriptor::ReadData(core::TQvReader& Reader) {
  TQvVersionStreamedDescriptor::ReadData(Reader);
  Reader.ReadListBegin();
  size_t slot = 0;
  while (!Reader.EndOfList()) {
    const vcl::String packed = Reader.ReadString();
    if (slot < fBitmaps.size()) fBitmaps[slot] = qrl::QRLGuid::Unpack(packed);  // two slots, the rest skipped
    ++slot;
  }
  Reader.ReadListEnd();
}

void TQvCustomBitmapsDescriptor::WriteData(core::TQvWriter& Writer) const {
  TQvVersionStreamedDescriptor::WriteData(Writer);
  Writer.WriteListBegin();
  for (const vcl::TGUID& id : fBitmaps) Writer.WriteString(qrl::QRLGuid::Pack(id));
  Writer.WriteListEnd();
}

// ---- TQvCustomBitmapsDetailedDescriptor ----

void TQvCustomBitmapsDetailedDescriptor::ClearData() {
  TQvCustomBitmapsDescriptor::ClearData();
  fCaption.clear();
  fDescription.clear();
  fHint.clear();
}

void TQvCustomBitmapsDetailedDescriptor::ReadData(core::TQvReader& Reader) {
  TQvCustomBitmapsDescriptor::ReadData(Reader);
  fCaption = Reader.ReadString();
  fDescription = Reader.ReadString();
  fHint = Reader.ReadString();
}

void TQvCustomBitmapsDetailedDescriptor::WriteData(core::TQvWriter& Writer) const {
  TQvCustomBitmapsDescriptor::WriteData(Writer);
  Writer.WriteString(fCaption);
  Writer.WriteString(fDescription);
  Writer.WriteString(fHint);
}

// ---- TQvAppModulDescriptor ----

bool TQvAppModulDescriptor::Open(const vcl::String& AName, TQvTypeOpen TypeOpen) {
  fName = AName;
  return OpenParams(TypeOpen, TQvRootKey::ROOT, vcl::Format(u"\\APP_MODULES\\%s", {AName}));
}

bool TQvAppModulDescriptor::SupportsNonNativeClient() { return true; }
vcl::String TQvAppModulDescriptor::GetDescriptorKey() const { return u"\\APP_MODULES"; }

void TQvAppModulDescriptor::ClearData() {
  TQvCustomBitmapsDetailedDescriptor::ClearData();
  fClassID = vcl::GUID_NULL;
  fAutor.clear();
  fServiceType = TQvServiceType::stStandard;
  fVisibleModule = false;
  fPreRequisite.clear();
  fHasSetup = false;
  fDefaultPage.clear();
  fDefaultPosition = 0;
  fDefaultPath.clear();
}

void TQvAppModulDescriptor::ReadData(core::TQvReader& Reader) {
  TQvCustomBitmapsDetailedDescriptor::ReadData(Reader);
  vcl::TGUID classID{};
  Reader.Read(&classID, sizeof classID);
  fClassID = classID;
  fAutor = Reader.ReadString();
  fVisibleModule = Reader.ReadBoolean();
  uint8_t serviceType = 0;
  Reader.Read(&serviceType, 1);
  if (serviceType > static_cast<uint8_t>(TQvServiceType::stUnloadAfterExecute))
    throw vcl::EReadError(u"Invalid property value");
  fServiceType = static_cast<TQvServiceType>(serviceType);
  fPreRequisite = Reader.ReadString();
  fHasSetup = Reader.ReadBoolean();
  fDefaultPage = Reader.ReadString();
  fDefaultPosition = Reader.ReadInteger();
  fDefaultPath = Reader.ReadString();
}

void TQvAppModulDescriptor::WriteData(core::TQvWriter& Writer) const {
  TQvCustomBitmapsDetailedDescriptor::WriteData(Writer);
  Writer.Write(&fClassID, sizeof fClassID);
  Writer.WriteString(fAutor);
  Writer.WriteBoolean(fVisibleModule);
  const uint8_t serviceType = static_cast<uint8_t>(fServiceType);
  Writer.Write(&serviceType, 1);
  Writer.WriteString(fPreRequisite);
  Writer.WriteBoolean(fHasSetup);
  Writer.WriteString(fDefaultPage);
  Writer.WriteInteger(fDefaultPosition);
  Writer.WriteString(fDefaultPath);
}

// ---- TQvSiteDescriptor ----

bool TQvSiteDescriptor::Open(const vcl::TGUID& AClassID, TQvTypeOpen TypeOpen) {
  fClassID = AClassID;
  return OpenParams(TypeOpen, TQvRootKey::ROOT, vcl::Format(u"\\SITES\\%s", {qrl::QRLGuid::Pack(AClassID)}));
}

bool TQvSiteDescriptor::SupportsNonNativeClient() { return true; }
vcl::String TQvSiteDescriptor::GetDescriptorKey() const { return u"\\SITES"; }

void TQvSiteDescriptor::ClearData() {
  TQvCustomBitmapsDetailedDescriptor::ClearData();
  fDefaultPage.clear();
  fVisible = false;
  FPrivileges.clear();
  fDefaultPosition = 0;
  fDefaultPath.clear();
}

void TQvSiteDescriptor::ReadData(core::TQvReader& Reader) {
  TQvCustomBitmapsDetailedDescriptor::ReadData(Reader);
  fVisible = Reader.ReadBoolean();
  fDefaultPage = Reader.ReadString();
  FPrivileges = Reader.ReadString();
  fDefaultPosition = Reader.ReadInteger();
  fDefaultPath = Reader.ReadString();
}

void TQvSiteDescriptor::WriteData(core::TQvWriter& Writer) const {
  TQvCustomBitmapsDetailedDescriptor::WriteData(Writer);
  Writer.WriteBoolean(fVisible);
  Writer.WriteString(fDefaultPage);
  Writer.WriteString(FPrivileges);
  Writer.WriteInteger(fDefaultPosition);
  Writer.WriteString(fDefaultPath);
}

// ---- TQvBitmapDescriptor ----

TQvBitmapDescriptor::TQvBitmapDescriptor(TAppContext AAppContext)
    : TQvPersistCustomDescriptor(std::move(AAppContext)), fData(std::make_unique<vcl::TMemoryStream>()) {}

TQvBitmapDescriptor::~TQvBitmapDescriptor() = default;

vcl::Integer TQvBitmapDescriptor::GetVersion() const { return 2; }
vcl::String TQvBitmapDescriptor::GetDescriptorKey() const { return u"\\BITMAPS"; }
void TQvBitmapDescriptor::ClearData() { fData->Clear(); }

void TQvBitmapDescriptor::ReadData(core::TQvReader& Reader) {
  TQvPersistCustomDescriptor::ReadData(Reader);
  fData->Clear();
  const vcl::Integer size = Reader.ReadInteger();
  Reader.CheckCount(size, 1);  // a negative size, or more bytes than remain, is a read error
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) {
    Reader.Read(bytes.data(), size);
    fData->WriteBuffer(bytes.data(), size);
  }
  fData->SetPosition(0);
}

void TQvBitmapDescriptor::WriteData(core::TQvWriter& Writer) const {
  const vcl::Int64 size = fData->Size();
  if (size > std::numeric_limits<vcl::Integer>::max()) throw vcl::ERangeError(u"Range check error");
  TQvPersistCustomDescriptor::WriteData(Writer);
  Writer.WriteInteger(static_cast<vcl::Integer>(size));
  if (size > 0) Writer.Write(fData->Memory(), size);
}

void TQvBitmapDescriptor::GetDataAsIcon(TIcon* AIcon) {
  VCL_ASSERT(AIcon);
  fData->SetPosition(0);
  if ((ReadVersion() == 1 && !QCLGraphic::IsItIco(*fData)) || QCLGraphic::IsItBmp(*fData)) {
    TQvBitmap bitmap;
    bitmap.LoadFromStream(*fData);
    bitmap.ConvertBitmapToIcon(*AIcon);
  } else {
    AIcon->LoadFromStream(*fData);
  }
}

// ---- TQvAboutRqDescriptor ----

bool TQvAboutRqDescriptor::Open(TQvTypeOpen ATypeOpen) { return TQvVersionStreamedDescriptor::Open(u"", ATypeOpen); }
bool TQvAboutRqDescriptor::Delete() { return TQvVersionStreamedDescriptor::Delete(u""); }
bool TQvAboutRqDescriptor::SupportsNonNativeClient() { return false; }
vcl::Integer TQvAboutRqDescriptor::GetVersion() const { return 6; }
vcl::String TQvAboutRqDescriptor::GetDescriptorKey() const { return u"ABOUTRQ\\"; }

void TQvAboutRqDescriptor::ClearData() {
  fVersion.clear();
  fSystem.clear();
  fLocalization.clear();
  fUserLang.clear();
  fDB.clear();
  fSystemID = -1;
  fLine = 0;
  fDateOfRelease = 0;
}

void TQvAboutRqDescriptor::ReadData(core::TQvReader& Reader) {
  TQvVersionStreamedDescriptor::ReadData(Reader);
  fSystemID = -1;
  fLine = 0;
  fVersion = Reader.ReadString();
  fSystem = Reader.ReadString();
  fLocalization = Reader.ReadString();
  fUserLang = Reader.ReadString();
  const vcl::Integer version = ReadVersion();
  if (version == 2) fDB = Reader.ReadString();
  if (version == 3) fSystemID = Reader.ReadInteger();
  if (version >= 4) {
    fDB = Reader.ReadString();
    fSystemID = Reader.ReadInteger();
  }
  if (version >= 5) fLine = Reader.ReadInteger();
  if (version >= 6) fDateOfRelease = ReadDate(Reader);
}

void TQvAboutRqDescriptor::WriteData(core::TQvWriter& Writer) const {
  TQvVersionStreamedDescriptor::WriteData(Writer);
  Writer.WriteString(fVersion);
  Writer.WriteString(fSystem);
  Writer.WriteString(fLocalization);
  Writer.WriteString(fUserLang);
  Writer.WriteString(fDB);
  Writer.WriteInteger(fSystemID);
  Writer.WriteInteger(fLine);
  WriteDate(Writer, fDateOfRelease);
}

}  // namespace backend
