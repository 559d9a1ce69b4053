// Module, site, bitmap and product descriptors: the application's modules (agendas that can be
// opened), its sites (the containers business objects are shown in), the bitmaps they use and the
// product information of the installation. All live in the local storage under ROOT:
//
//   \APP_MODULES\<name>   TQvAppModulDescriptor   class ID 24, version 1, language copies
//   \SITES\<packed id>    TQvSiteDescriptor       class ID 61, version 1, language copies
//   \BITMAPS\<packed id>  TQvBitmapDescriptor     class ID 83, version 2, language copies
//   ABOUTRQ               TQvAboutRqDescriptor    class ID 86, version 6 (directly below the top)
//
//   TQvAppModulDescriptor m(appContext);
//   if (m.Open(u"Faktury", TQvTypeOpen::toReadOnly)) show(m.Caption(), m.GetBitmap(bkLarge));
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "backend/DescriptorGraphics.h"
#include "backend/PersistDescriptor.h"
#include "base/Streams.h"

namespace backend {

enum TQvBitmapKind : uint8_t { bkLarge = 0, bkSmall = 1 };
using TQvBitmapIds = std::array<vcl::TGUID, 2>;

/// The stream form of the bitmap identifiers: a list of their packed texts; entries beyond the second
/// are skipped when read.
struct TPackedGuidList {};
template <>
struct TStreamForm<TPackedGuidList> {
  static void Write(core::TQvWriter& AWriter, const TQvBitmapIds& AValue);
  static void Read(core::TQvReader& AReader, TQvBitmapIds& AValue);
};

enum class TQvServiceType : uint8_t { stStandard = 0, stResident = 1, stUnloadAfterExecute = 2 };

/// The stream form of a service type: one raw byte; a value outside the three known ones is a
/// damaged stream (EReadError "Invalid property value").
template <>
struct TStreamForm<TQvServiceType> {
  static void Write(core::TQvWriter& AWriter, TQvServiceType AValue);
  static void Read(core::TQvReader& AReader, TQvServiceType& AValue);
};

/// The stream form of an image's bytes: their size (Integer), then the bytes; read from the start of
/// the stream, which is rewound. A size beyond the 32-bit signed range raises ERangeError; a negative
/// size, or more bytes than remain, is a read error.
template <>
struct TStreamForm<std::unique_ptr<vcl::TMemoryStream>> {
  static void Write(core::TQvWriter& AWriter, const std::unique_ptr<vcl::TMemoryStream>& AValue);
  static void Read(core::TQvReader& AReader, std::unique_ptr<vcl::TMemoryStream>& AValue);
};

/// A descriptor with a large and a small bitmap (the identifiers of TQvBitmapDescriptors).
class TQvCustomBitmapsDescriptor : public TStreamFields<TQvCustomBitmapsDescriptor, TQvVersionStreamedDescriptor> {
  VCL_CLASS(TQvCustomBitmapsDescriptor, TQvVersionStreamedDescriptor)
 public:
  using TStreamFields::TStreamFields;

  const vcl::TGUID& GetBitmap(TQvBitmapKind AKind) const { return FBitmaps.at(AKind); }
  void SetBitmap(TQvBitmapKind AKind, const vcl::TGUID& AValue) { FBitmaps.at(AKind) = AValue; }

 protected:
  TQvBitmapIds FBitmaps{};

 public:
  static constexpr auto Fields = vcl::FieldList(
      TQvVersionStreamedDescriptor::Fields,
      vcl::Field(u"Bitmaps", &TQvCustomBitmapsDescriptor::FBitmaps).As<TPackedGuidList>());
};

/// Bitmaps with a caption, a description and a hint.
class TQvCustomBitmapsDetailedDescriptor
    : public TStreamFields<TQvCustomBitmapsDetailedDescriptor, TQvCustomBitmapsDescriptor> {
  VCL_CLASS(TQvCustomBitmapsDetailedDescriptor, TQvCustomBitmapsDescriptor)
 public:
  using TStreamFields::TStreamFields;

  const vcl::String& Caption() const noexcept { return FCaption; }
  void SetCaption(const vcl::String& AValue) { FCaption = AValue; }
  const vcl::String& Description() const noexcept { return FDescription; }
  void SetDescription(const vcl::String& AValue) { FDescription = AValue; }
  const vcl::String& Hint() const noexcept { return FHint; }
  void SetHint(const vcl::String& AValue) { FHint = AValue; }

 protected:
  vcl::String FCaption, FDescription, FHint;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TQvCustomBitmapsDescriptor::Fields,
                     vcl::Field(u"Caption", &TQvCustomBitmapsDetailedDescriptor::FCaption),
                     vcl::Field(u"Description", &TQvCustomBitmapsDetailedDescriptor::FDescription),
                     vcl::Field(u"Hint", &TQvCustomBitmapsDetailedDescriptor::FHint));
};

/// An application module, keyed by its name (letter case kept).
class TQvAppModulDescriptor : public TStreamFields<TQvAppModulDescriptor, TQvCustomBitmapsDetailedDescriptor> {
  VCL_CLASS(TQvAppModulDescriptor, TQvCustomBitmapsDetailedDescriptor)
 public:
  using TStreamFields::TStreamFields;

  bool Open(const vcl::String& AName, TQvTypeOpen TypeOpen);
  bool SupportsNonNativeClient() override;

  const vcl::String& Name() const noexcept { return FName; }
  const vcl::TGUID& ClassID() const noexcept { return FClassID; }
  void SetClassID(const vcl::TGUID& AValue) { FClassID = AValue; }
  const vcl::String& Autor() const noexcept { return FAutor; }
  void SetAutor(const vcl::String& AValue) { FAutor = AValue; }
  TQvServiceType ServiceType() const noexcept { return FServiceType; }
  void SetServiceType(TQvServiceType AValue) { FServiceType = AValue; }
  bool VisibleModule() const noexcept { return FVisibleModule; }
  void SetVisibleModule(bool AValue) { FVisibleModule = AValue; }
  const vcl::String& PreRequisite() const noexcept { return FPreRequisite; }
  void SetPreRequisite(const vcl::String& AValue) { FPreRequisite = AValue; }
  bool HasSetup() const noexcept { return FHasSetup; }
  void SetHasSetup(bool AValue) { FHasSetup = AValue; }
  const vcl::String& DefaultPage() const noexcept { return FDefaultPage; }
  void SetDefaultPage(const vcl::String& AValue) { FDefaultPage = AValue; }
  vcl::Integer DefaultPosition() const noexcept { return FDefaultPosition; }
  void SetDefaultPosition(vcl::Integer AValue) { FDefaultPosition = AValue; }
  const vcl::String& DefaultPath() const noexcept { return FDefaultPath; }
  void SetDefaultPath(const vcl::String& AValue) { FDefaultPath = AValue; }

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::String FName;
  vcl::TGUID FClassID{};
  vcl::String FAutor;
  TQvServiceType FServiceType = TQvServiceType::stStandard;
  bool FVisibleModule = false;
  vcl::String FPreRequisite;
  bool FHasSetup = false;
  vcl::String FDefaultPage;
  vcl::Integer FDefaultPosition = 0;
  vcl::String FDefaultPath;

 public:
  /// The class ID is written as its raw bytes, the service type as one byte.
  static constexpr auto Fields = vcl::FieldList(
      TQvCustomBitmapsDetailedDescriptor::Fields, vcl::Field(u"ClassID", &TQvAppModulDescriptor::FClassID),
      vcl::Field(u"Autor", &TQvAppModulDescriptor::FAutor),
      vcl::Field(u"VisibleModule", &TQvAppModulDescriptor::FVisibleModule),
      vcl::Field(u"ServiceType", &TQvAppModulDescriptor::FServiceType),
      vcl::Field(u"PreRequisite", &TQvAppModulDescriptor::FPreRequisite),
      vcl::Field(u"HasSetup", &TQvAppModulDescriptor::FHasSetup),
      vcl::Field(u"DefaultPage", &TQvAppModulDescriptor::FDefaultPage),
      vcl::Field(u"DefaultPosition", &TQvAppModulDescriptor::FDefaultPosition),
      vcl::Field(u"DefaultPath", &TQvAppModulDescriptor::FDefaultPath));
};

/// A site, keyed by the packed text of its class.
class TQvSiteDescriptor : public TStreamFields<TQvSiteDescriptor, TQvCustomBitmapsDetailedDescriptor> {
  VCL_CLASS(TQvSiteDescriptor, TQvCustomBitmapsDetailedDescriptor)
 public:
  using TStreamFields::TStreamFields;

  bool Open(const vcl::TGUID& AClassID, TQvTypeOpen TypeOpen);
  bool SupportsNonNativeClient() override;

  const vcl::TGUID& ClassID() const noexcept { return FClassID; }
  const vcl::String& DefaultPage() const noexcept { return FDefaultPage; }
  void SetDefaultPage(const vcl::String& AValue) { FDefaultPage = AValue; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  const vcl::String& Privileges() const noexcept { return FPrivileges; }
  void SetPrivileges(const vcl::String& AValue) { FPrivileges = AValue; }
  vcl::Integer DefaultPosition() const noexcept { return FDefaultPosition; }
  void SetDefaultPosition(vcl::Integer AValue) { FDefaultPosition = AValue; }
  const vcl::String& DefaultPath() const noexcept { return FDefaultPath; }
  void SetDefaultPath(const vcl::String& AValue) { FDefaultPath = AValue; }

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::TGUID FClassID{};
  vcl::String FDefaultPage;
  bool FVisible = false;
  vcl::String FPrivileges;
  vcl::Integer FDefaultPosition = 0;
  vcl::String FDefaultPath;

 public:
  static constexpr auto Fields = vcl::FieldList(
      TQvCustomBitmapsDetailedDescriptor::Fields, vcl::Field(u"Visible", &TQvSiteDescriptor::FVisible),
      vcl::Field(u"DefaultPage", &TQvSiteDescriptor::FDefaultPage),
      vcl::Field(u"Privileges", &TQvSiteDescriptor::FPrivileges),
      vcl::Field(u"DefaultPosition", &TQvSiteDescriptor::FDefaultPosition),
      vcl::Field(u"DefaultPath", &TQvSiteDescriptor::FDefaultPath));
};

/// The bytes of one image (an icon, or in data of version 1 possibly a bitmap).
class TQvBitmapDescriptor : public TStreamFields<TQvBitmapDescriptor, TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvBitmapDescriptor, TQvPersistCustomDescriptor)
 public:
  explicit TQvBitmapDescriptor(TAppContext AAppContext);
  ~TQvBitmapDescriptor() override;

  vcl::TMemoryStream& Data() noexcept { return *FData; }
  /// Fills AIcon (not null: assertion) from Data: converted from a bitmap when the data start with the
  /// bitmap signature, or are of version 1 without an icon header; loaded as an icon otherwise.
  void GetDataAsIcon(TIcon* AIcon);

 protected:
  vcl::Integer GetVersion() const override;
  vcl::String GetDescriptorKey() const override;

 private:
  std::unique_ptr<vcl::TMemoryStream> FData;

 public:
  /// The image's size and bytes.
  static constexpr auto Fields =
      vcl::FieldList(TQvPersistCustomDescriptor::Fields, vcl::Field(u"Data", &TQvBitmapDescriptor::FData));
};

/// The product information of the installation.
class TQvAboutRqDescriptor : public TStreamFields<TQvAboutRqDescriptor, TQvVersionStreamedDescriptor> {
  VCL_CLASS(TQvAboutRqDescriptor, TQvVersionStreamedDescriptor)
 public:
  using TStreamFields::TStreamFields;

  bool Open(TQvTypeOpen ATypeOpen);
  bool Delete();
  bool SupportsNonNativeClient() override;

  /// The product's version text (the stream's own version stays 6).
  const vcl::String& Version() const noexcept { return FVersion; }
  void SetVersion(const vcl::String& AValue) { FVersion = AValue; }
  const vcl::String& System() const noexcept { return FSystem; }
  void SetSystem(const vcl::String& AValue) { FSystem = AValue; }
  const vcl::String& Localization() const noexcept { return FLocalization; }
  void SetLocalization(const vcl::String& AValue) { FLocalization = AValue; }
  const vcl::String& UserLang() const noexcept { return FUserLang; }
  void SetUserLang(const vcl::String& AValue) { FUserLang = AValue; }
  const vcl::String& DB() const noexcept { return FDB; }
  void SetDB(const vcl::String& AValue) { FDB = AValue; }
  vcl::Integer SystemID() const noexcept { return FSystemID; }
  void SetSystemID(vcl::Integer AValue) { FSystemID = AValue; }
  vcl::Integer Line() const noexcept { return FLine; }
  void SetLine(vcl::Integer AValue) { FLine = AValue; }
  vcl::TDateTime DateOfRelease() const noexcept { return FDateOfRelease; }
  void SetDateOfRelease(vcl::TDateTime AValue) { FDateOfRelease = AValue; }

 protected:
  vcl::Integer GetVersion() const override;
  vcl::String GetDescriptorKey() const override;
  /// Older versions read fewer fields; SystemID and Line go back to -1 and 0 first, the others keep
  /// what they held.
  void ReadFields(core::TQvReader& Reader) override;

 private:
  vcl::String FVersion, FSystem, FLocalization, FUserLang, FDB;
  vcl::Integer FSystemID = -1;
  vcl::Integer FLine = 0;
  vcl::TDateTime FDateOfRelease = 0;

 public:
  /// Stored layouts: version 1 the four texts; 2 adds DB; 3 has SystemID instead; 4 both; 5 Line;
  /// 6 the date of release.
  static constexpr auto Fields = vcl::FieldList(
      TQvVersionStreamedDescriptor::Fields, vcl::Field(u"Version", &TQvAboutRqDescriptor::FVersion),
      vcl::Field(u"System", &TQvAboutRqDescriptor::FSystem),
      vcl::Field(u"Localization", &TQvAboutRqDescriptor::FLocalization),
      vcl::Field(u"UserLang", &TQvAboutRqDescriptor::FUserLang),
      vcl::Field(u"DB", &TQvAboutRqDescriptor::FDB).When([](vcl::Integer AV) { return AV == 2 || AV >= 4; }),
      vcl::Field(u"SystemID", &TQvAboutRqDescriptor::FSystemID).Since(3).InitialValue(-1),
      vcl::Field(u"Line", &TQvAboutRqDescriptor::FLine).Since(5),
      vcl::Field(u"DateOfRelease", &TQvAboutRqDescriptor::FDateOfRelease).Since(6).As<TStreamDate>());
};

// The class IDs of these descriptors are registered with those of the persistence descriptors by
// InitializeBackendPersistDescriptorUnit.

}  // namespace backend
