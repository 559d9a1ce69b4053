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
#include "vcl/Streams.h"

namespace backend {

enum TQvBitmapKind : uint8_t { bkLarge = 0, bkSmall = 1 };
using TQvBitmapIds = std::array<vcl::TGUID, 2>;

/// A descriptor with a large and a small bitmap (the identifiers of TQvBitmapDescriptors).
class TQvCustomBitmapsDescriptor : public TQvVersionStreamedDescriptor {
  VCL_CLASS(TQvCustomBitmapsDescriptor, TQvVersionStreamedDescriptor)
 public:
  using TQvVersionStreamedDescriptor::TQvVersionStreamedDescriptor;

  const vcl::TGUID& GetBitmap(TQvBitmapKind AKind) const { return fBitmaps.at(AKind); }
  void SetBitmap(TQvBitmapKind AKind, const vcl::TGUID& AValue) { fBitmaps.at(AKind) = AValue; }

  /// The list of packed bitmap identifiers; entries beyond the second are skipped.
  void ReadData(core::TQvReader& Reader) override;
  void WriteData(core::TQvWriter& Writer) const override;

 protected:
  void ClearData() override;

  TQvBitmapIds fBitmaps{};
};

/// Bitmaps with a caption, a description and a hint.
class TQvCustomBitmapsDetailedDescriptor : public TQvCustomBitmapsDescriptor {
  VCL_CLASS(TQvCustomBitmapsDetailedDescriptor, TQvCustomBitmapsDescriptor)
 public:
  using TQvCustomBitmapsDescriptor::TQvCustomBitmapsDescriptor;

  const vcl::String& Caption() const noexcept { return fCaption; }
  void SetCaption(const vcl::String& AValue) { fCaption = AValue; }
  const vcl::String& Description() const noexcept { return fDescription; }
  void SetDescription(const vcl::String& AValue) { fDescription = AValue; }
  const vcl::String& Hint() const noexcept { return fHint; }
  void SetHint(const vcl::String& AValue) { fHint = AValue; }

  void ReadData(core::TQvReader& Reader) override;
  void WriteData(core::TQvWriter& Writer) const override;

 protected:
  void ClearData() override;

  vcl::String fCaption, fDescription, fHint;
};

enum class TQvServiceType : uint8_t { stStandard = 0, stResident = 1, stUnloadAfterExecute = 2 };

/// An application module, keyed by its name (letter case kept).
class TQvAppModulDescriptor : public TQvCustomBitmapsDetailedDescriptor {
  VCL_CLASS(TQvAppModulDescriptor, TQvCustomBitmapsDetailedDescriptor)
 public:
  using TQvCustomBitmapsDetailedDescriptor::TQvCustomBitmapsDetailedDescriptor;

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

  /// A service type outside the three known ones is a damaged stream.
  void ReadData(core::TQvReader& Reader) override;
  void WriteData(core::TQvWriter& Writer) const override;

 protected:
  vcl::String GetDescriptorKey() const override;
  void ClearData() override;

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
};

/// A site, keyed by the packed text of its class.
class TQvSiteDescriptor : public TQvCustomBitmapsDetailedDescriptor {
  VCL_CLASS(TQvSiteDescriptor, TQvCustomBitmapsDetailedDescriptor)
 public:
  using TQvCustomBitmapsDetailedDescriptor::TQvCustomBitmapsDetailedDescriptor;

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

  void ReadData(core::TQvReader& Reader) override;
  void WriteData(core::TQvWriter& Writer) const override;

 protected:
  vcl::String GetDescriptorKey() const override;
  void ClearData() override;

 private:
  vcl::TGUID fClassID{};
  vcl::String fDefaultPage;
  bool fVisible = false;
  vcl::String FPrivileges;
  vcl::Integer fDefaultPosition = 0;
  vcl::String fDefaultPath;
};

/// The bytes of one image (an icon, or in data of version 1 possibly a bitmap).
class TQvBitmapDescriptor : public TQvPersistCustomDescriptor {
  VCL_CLASS(TQvBitmapDescriptor, TQvPersistCustomDescriptor)
 public:
  explicit TQvBitmapDescriptor(TAppContext AAppContext);
  ~TQvBitmapDescriptor() override;

  vcl::TMemoryStream& Data() noexcept { return *fData; }
  /// Fills AIcon (not null: assertion) from Data: converted from a bitmap when the data start with the
  /// bitmap signature, or are of version 1 without an icon header; loaded as an icon otherwise.
  void GetDataAsIcon(TIcon* AIcon);

  /// The size (Integer) and the bytes. A size beyond the 32-bit signed range raises ERangeError before
  /// anything is written.
  void ReadData(core::TQvReader& Reader) override;
  void WriteData(core::TQvWriter& Writer) const override;

 protected:
  vcl::Integer GetVersion() const override;
  vcl::String GetDescriptorKey() const override;
  void ClearData() override;

 private:
  std::unique_ptr<vcl::TMemoryStream> fData;
};

/// The product information of the installation.
class TQvAboutRqDescriptor : public TQvVersionStreamedDescriptor {
  VCL_CLASS(TQvAboutRqDescriptor, TQvVersionStreamedDescriptor)
 public:
  using TQvVersionStreamedDescriptor::TQvVersionStreamedDescriptor;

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

  /// Older versions read fewer fields (see the stored layouts in the unit).
  void ReadData(core::TQvReader& Reader) override;
  void WriteData(core::TQvWriter& Writer) const override;

 protected:
  vcl::Integer GetVersion() const override;
  vcl::String GetDescriptorKey() const override;
  void ClearData() override;

 private:
  vcl::String fVersion, fSystem, fLocalization, fUserLang, fDB;
  vcl::Integer fSystemID = -1;
  vcl::Integer fLine = 0;
  vcl::TDateTime fDateOfRelease = 0;
};

// The class IDs of these descriptors are registered with those of the persistence descriptors by
// InitializeBackendPersistDescriptorUnit.

}  // namespace backend
