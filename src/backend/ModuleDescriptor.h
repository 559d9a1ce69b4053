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

  const vcl::TGUID& GetBitmap(TQvBitmapKind AKind) const { return fBitmaps.at(AKind); }
  void SetBitmap(TQvBitmapKind AKind, const vcl::TGUID& AValue) { fBitmaps.at(AKind) = AValue; }

 protected:
  TQvBitmapIds fBitmaps{};

 public:
  static constexpr auto Fields = vcl::FieldList(
      TQvVersionStreamedDescriptor::Fields,
      vcl::Field(u"Bitmaps", &TQvCustomBitmapsDescriptor::fBitmaps).As<TPackedGuidList>());
};

/// Bitmaps with a caption, a description and a hint.
class TQvCustomBitmapsDetailedDescriptor
    : public TStreamFields<TQvCustomBitmapsDetailedDescriptor, TQvCustomBitmapsDescriptor> {
  VCL_CLASS(TQvCustomBitmapsDetailedDescriptor, TQvCustomBitmapsDescriptor)
 public:
  using TStreamFields::TStreamFields;

  const vcl::String& Caption() const noexcept { return fCaption; }
  void SetCaption(const vcl::String& AValue) { fCaption = AValue; }
  const vcl::String& Description() const noexcept { return fDescription; }
  void SetDescription(const vcl::String& AValue) { fDescription = AValue; }
  const vcl::String& Hint() const noexcept { return fHint; }
  void SetHint(const vcl::String& AValue) { fHint = AValue; }

 protected:
  vcl::String fCaption, fDescription, fHint;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TQvCustomBitmapsDescriptor::Fields,
                     vcl::Field(u"Caption", &TQvCustomBitmapsDetailedDescriptor::fCaption),
                     vcl::Field(u"Description", &TQvCustomBitmapsDetailedDescriptor::fDescription),
                     vcl::Field(u"Hint", &TQvCustomBitmapsDetailedDescriptor::fHint));
};

/// An application module, keyed by its name (letter case kept).
class TQvAppModulDescriptor : public TStreamFields<TQvAppModulDescriptor, TQvCustomBitmapsDetailedDescriptor> {
  VCL_CLASS(TQvAppModulDescriptor, TQvCustomBitmapsDetailedDescriptor)
 public:
  using TStreamFields::TStreamFields;

  bool Open(const vcl::String& AName, TQvTypeOpen TypeOpen);
  bool SupportsNonNativeClient() override;

  const vcl::String& Name() const noexcept { return fName; }
  const vcl::TGUID& ClassID() const noexcept { return fClassID; }
  void SetClassID(const vcl::TGUID& AValue) { fClassID = AValue; }
  const vcl::String& Autor() const noexcept { return fAutor; }
  void SetAutor(const vcl::String& AValue) { fAutor = AValue; }
  TQvServiceType ServiceType() const noexcept { return fServiceType; }
  void SetServiceType(TQvServiceType AValue) { fServiceType = AValue; }
  bool VisibleModule() const noexcept { return fVisibleModule; }
  void SetVisibleModule(bool AValue) { fVisibleModule = AValue; }
  const vcl::String& PreRequisite() const noexcept { return fPreRequisite; }
  void SetPreRequisite(const vcl::String& AValue) { fPreRequisite = AValue; }
  bool HasSetup() const noexcept { return fHasSetup; }
  void SetHasSetup(bool AValue) { fHasSetup = AValue; }
  const vcl::String& DefaultPage() const noexcept { return fDefaultPage; }
  void SetDefaultPage(const vcl::String& AValue) { fDefaultPage = AValue; }
  vcl::Integer DefaultPosition() const noexcept { return fDefaultPosition; }
  void SetDefaultPosition(vcl::Integer AValue) { fDefaultPosition = AValue; }
  const vcl::String& DefaultPath() const noexcept { return fDefaultPath; }
  void SetDefaultPath(const vcl::String& AValue) { fDefaultPath = AValue; }

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::String fName;
  vcl::TGUID fClassID{};
  vcl::String fAutor;
  TQvServiceType fServiceType = TQvServiceType::stStandard;
  bool fVisibleModule = false;
  vcl::String fPreRequisite;
  bool fHasSetup = false;
  vcl::String fDefaultPage;
  vcl::Integer fDefaultPosition = 0;
  vcl::String fDefaultPath;

 public:
  /// The class ID is written as its raw bytes, the service type as one byte.
  static constexpr auto Fields = vcl::FieldList(
      TQvCustomBitmapsDetailedDescriptor::Fields, vcl::Field(u"ClassID", &TQvAppModulDescriptor::fClassID),
      vcl::Field(u"Autor", &TQvAppModulDescriptor::fAutor),
      vcl::Field(u"VisibleModule", &TQvAppModulDescriptor::fVisibleModule),
      vcl::Field(u"ServiceType", &TQvAppModulDescriptor::fServiceType),
      vcl::Field(u"PreRequisite", &TQvAppModulDescriptor::fPreRequisite),
      vcl::Field(u"HasSetup", &TQvAppModulDescriptor::fHasSetup),
      vcl::Field(u"DefaultPage", &TQvAppModulDescriptor::fDefaultPage),
      vcl::Field(u"DefaultPosition", &TQvAppModulDescriptor::fDefaultPosition),
      vcl::Field(u"DefaultPath", &TQvAppModulDescriptor::fDefaultPath));
};

/// A site, keyed by the packed text of its class.
class TQvSiteDescriptor : public TStreamFields<TQvSiteDescriptor, TQvCustomBitmapsDetailedDescriptor> {
  VCL_CLASS(TQvSiteDescriptor, TQvCustomBitmapsDetailedDescriptor)
 public:
  using TStreamFields::TStreamFields;

  bool Open(const vcl::TGUID& AClassID, TQvTypeOpen TypeOpen);
  bool SupportsNonNativeClient() override;

  const vcl::TGUID& ClassID() const noexcept { return fClassID; }
  const vcl::String& DefaultPage() const noexcept { return fDefaultPage; }
  void SetDefaultPage(const vcl::String& AValue) { fDefaultPage = AValue; }
  bool Visible() const noexcept { return fVisible; }
  void SetVisible(bool AValue) { fVisible = AValue; }
  const vcl::String& Privileges() const noexcept { return FPrivileges; }
  void SetPrivileges(const vcl::String& AValue) { FPrivileges = AValue; }
  vcl::Integer DefaultPosition() const noexcept { return fDefaultPosition; }
  void SetDefaultPosition(vcl::Integer AValue) { fDefaultPosition = AValue; }
  const vcl::String& DefaultPath() const noexcept { return fDefaultPath; }
  void SetDefaultPath(const vcl::String& AValue) { fDefaultPath = AValue; }

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::TGUID fClassID{};
  vcl::String fDefaultPage;
  bool fVisible = false;
  vcl::String FPrivileges;
  vcl::Integer fDefaultPosition = 0;
  vcl::String fDefaultPath;

 public:
  static constexpr auto Fields = vcl::FieldList(
      TQvCustomBitmapsDetailedDescriptor::Fields, vcl::Field(u"Visible", &TQvSiteDescriptor::fVisible),
      vcl::Field(u"DefaultPage", &TQvSiteDescriptor::fDefaultPage),
      vcl::Field(u"Privileges", &TQvSiteDescriptor::FPrivileges),
      vcl::Field(u"DefaultPosition", &TQvSiteDescriptor::fDefaultPosition),
      vcl::Field(u"DefaultPath", &TQvSiteDescriptor::fDefaultPath));
};

/// The bytes of one image (an icon, or in data of version 1 possibly a bitmap).
class TQvBitmapDescriptor : public TStreamFields<TQvBitmapDescriptor, TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvBitmapDescriptor, TQvPersistCustomDescriptor)
 public:
  explicit TQvBitmapDescriptor(TAppContext AAppContext);
  ~TQvBitmapDescriptor() override;

  vcl::TMemoryStream& Data() noexcept { return *fData; }
  /// Fills AIcon (not null: assertion) from Data: converted from a bitmap when the data start with the
  /// bitmap signature, or are of version 1 without an icon header; loaded as an icon otherwise.
  void GetDataAsIcon(TIcon* AIcon);

 protected:
  vcl::Integer GetVersion() const override;
  vcl::String GetDescriptorKey() const override;

 private:
  std::unique_ptr<vcl::TMemoryStream> fData;

 public:
  /// The image's size and bytes.
  static constexpr auto Fields =
      vcl::FieldList(TQvPersistCustomDescriptor::Fields, vcl::Field(u"Data", &TQvBitmapDescriptor::fData));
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
  const vcl::String& Version() const noexcept { return fVersion; }
  void SetVersion(const vcl::String& AValue) { fVersion = AValue; }
  const vcl::String& System() const noexcept { return fSystem; }
  void SetSystem(const vcl::String& AValue) { fSystem = AValue; }
  const vcl::String& Localization() const noexcept { return fLocalization; }
  void SetLocalization(const vcl::String& AValue) { fLocalization = AValue; }
  const vcl::String& UserLang() const noexcept { return fUserLang; }
  void SetUserLang(const vcl::String& AValue) { fUserLang = AValue; }
  const vcl::String& DB() const noexcept { return fDB; }
  void SetDB(const vcl::String& AValue) { fDB = AValue; }
  vcl::Integer SystemID() const noexcept { return fSystemID; }
  void SetSystemID(vcl::Integer AValue) { fSystemID = AValue; }
  vcl::Integer Line() const noexcept { return fLine; }
  void SetLine(vcl::Integer AValue) { fLine = AValue; }
  vcl::TDateTime DateOfRelease() const noexcept { return fDateOfRelease; }
  void SetDateOfRelease(vcl::TDateTime AValue) { fDateOfRelease = AValue; }

 protected:
  vcl::Integer GetVersion() const override;
  vcl::String GetDescriptorKey() const override;
  /// Older versions read fewer fields; SystemID and Line go back to -1 and 0 first, the others keep
  /// what they held.
  void ReadFields(core::TQvReader& Reader) override;

 private:
  vcl::String fVersion, fSystem, fLocalization, fUserLang, fDB;
  vcl::Integer fSystemID = -1;
  vcl::Integer fLine = 0;
  vcl::TDateTime fDateOfRelease = 0;

 public:
  /// Stored layouts: version 1 the four texts; 2 adds DB; 3 has SystemID instead; 4 both; 5 Line;
  /// 6 the date of release.
  static constexpr auto Fields = vcl::FieldList(
      TQvVersionStreamedDescriptor::Fields, vcl::Field(u"Version", &TQvAboutRqDescriptor::fVersion),
      vcl::Field(u"System", &TQvAboutRqDescriptor::fSystem),
      vcl::Field(u"Localization", &TQvAboutRqDescriptor::fLocalization),
      vcl::Field(u"UserLang", &TQvAboutRqDescriptor::fUserLang),
      vcl::Field(u"DB", &TQvAboutRqDescriptor::fDB).When([](vcl::Integer v) { return v == 2 || v >= 4; }),
      vcl::Field(u"SystemID", &TQvAboutRqDescriptor::fSystemID).Since(3).InitialValue(-1),
      vcl::Field(u"Line", &TQvAboutRqDescriptor::fLine).Since(5),
      vcl::Field(u"DateOfRelease", &TQvAboutRqDescriptor::fDateOfRelease).Since(6).As<TStreamDate>());
};

// The class IDs of these descriptors are registered with those of the persistence descriptors by
// InitializeBackendPersistDescriptorUnit.

}  // namespace backend
