// The roll descriptor: a roll defined by data instead of code - which business-object class it lists,
// which site shows it, its names and picture - kept in the repository under "\DEFROLLS\<packed id>"
// (persistent class 82, version 4). Storing a definition also stores its companions: the dynamic SQL
// that reads its records (dataset "MAIN" over DefRollData with the conditions and keys every roll
// needs), its program point and the relation between the two; deleting it removes them again.
//
//   TQvDefRollDescriptor roll(appContext);
//   roll.Open(rollId, backend::TQvTypeOpen::toWriteOnly);
//   roll.SetBOCLSID(clsid);  roll.SetDynSQLID(sqlId);  roll.SetProgPointID(pointId);
//   roll.Flush();                       // the descriptor, then SQL, program point and relation
//
// Stream (after the version): RollName, RollUserName, BOName, BOUserName, BOCLSID, SiteName,
// SiteUserName, SiteUserDescription, SiteDefaultPage, SiteDefaultPosition, SiteCLSID, DynSQLName,
// DynSQLID, ProgPointName, ProgPointID, System, BitmapID (every version), HideSystemFields (2+),
// SiteDefaultPath (3+), BOWebAPICollectionName (4+); GUIDs as packed texts. A stored version
// that lacks a value leaves it at its initial state.
#pragma once

#include "backend/FieldForms.h"
#include "backend/PersistDescriptor.h"
#include "base/Guid.h"

namespace businessui {

/// The persistent class number of the roll descriptor.
inline constexpr vcl::Integer kDefRollDescriptorID = 82;

/// The stream form of a GUID kept as its packed text (26 characters; the null GUID too).
struct TPackedGuidText {};

}  // namespace businessui

template <>
struct backend::TStreamForm<businessui::TPackedGuidText> {
  static void Write(core::TQvWriter& AWriter, const vcl::TGUID& AValue);
  static void Read(core::TQvReader& AReader, vcl::TGUID& AValue);
};

namespace businessui {

class TQvDefRollDescriptor
    : public backend::TStreamFields<TQvDefRollDescriptor, backend::TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvDefRollDescriptor, backend::TQvPersistCustomDescriptor)
 public:
  using TStreamFields::TStreamFields;

  const vcl::String& RollName() const noexcept { return fRollName; }
  void SetRollName(const vcl::String& AValue) { fRollName = AValue; }
  const vcl::String& RollUserName() const noexcept { return fRollUserName; }
  void SetRollUserName(const vcl::String& AValue) { fRollUserName = AValue; }
  const vcl::String& BOName() const noexcept { return fBOName; }
  void SetBOName(const vcl::String& AValue) { fBOName = AValue; }
  const vcl::String& BOUserName() const noexcept { return fBOUserName; }
  void SetBOUserName(const vcl::String& AValue) { fBOUserName = AValue; }
  const vcl::TGUID& BOCLSID() const noexcept { return fBOCLSID; }
  void SetBOCLSID(const vcl::TGUID& AValue) { fBOCLSID = AValue; }
  const vcl::String& SiteName() const noexcept { return fSiteName; }
  void SetSiteName(const vcl::String& AValue) { fSiteName = AValue; }
  const vcl::String& SiteUserName() const noexcept { return fSiteUserName; }
  void SetSiteUserName(const vcl::String& AValue) { fSiteUserName = AValue; }
  const vcl::String& SiteUserDescription() const noexcept { return fSiteUserDescription; }
  void SetSiteUserDescription(const vcl::String& AValue) { fSiteUserDescription = AValue; }
  const vcl::String& SiteDefaultPage() const noexcept { return fSiteDefaultPage; }
  void SetSiteDefaultPage(const vcl::String& AValue) { fSiteDefaultPage = AValue; }
  vcl::Integer SiteDefaultPosition() const noexcept { return fSiteDefaultPosition; }
  void SetSiteDefaultPosition(vcl::Integer AValue) { fSiteDefaultPosition = AValue; }
  const vcl::String& SiteDefaultPath() const noexcept { return fSiteDefaultPath; }
  void SetSiteDefaultPath(const vcl::String& AValue) { fSiteDefaultPath = AValue; }
  const vcl::TGUID& SiteCLSID() const noexcept { return fSiteCLSID; }
  void SetSiteCLSID(const vcl::TGUID& AValue) { fSiteCLSID = AValue; }
  const vcl::String& DynSQLName() const noexcept { return fDynSQLName; }
  void SetDynSQLName(const vcl::String& AValue) { fDynSQLName = AValue; }
  const vcl::TGUID& DynSQLID() const noexcept { return fDynSQLID; }
  void SetDynSQLID(const vcl::TGUID& AValue) { fDynSQLID = AValue; }
  const vcl::String& ProgPointName() const noexcept { return fProgPointName; }
  void SetProgPointName(const vcl::String& AValue) { fProgPointName = AValue; }
  const vcl::TGUID& ProgPointID() const noexcept { return fProgPointID; }
  void SetProgPointID(const vcl::TGUID& AValue) { fProgPointID = AValue; }
  bool System() const noexcept { return fSystem; }
  void SetSystem(bool AValue) { fSystem = AValue; }
  const vcl::TGUID& BitmapID() const noexcept { return fBitmapID; }
  void SetBitmapID(const vcl::TGUID& AValue) { fBitmapID = AValue; }
  bool HideSystemFields() const noexcept { return fHideSystemFields; }
  void SetHideSystemFields(bool AValue) { fHideSystemFields = AValue; }
  const vcl::String& BOWebAPICollectionName() const noexcept { return fBOWebAPICollectionName; }
  void SetBOWebAPICollectionName(const vcl::String& AValue) { fBOWebAPICollectionName = AValue; }

  /// The GUIDs as their packed texts (26 characters).
  vcl::String BOCLSIDPacked() const;
  vcl::String SiteCLSIDPacked() const;
  vcl::String DynSQLIDPacked() const;
  vcl::String ProgPointIDPacked() const;
  vcl::String BitmapIDPacked() const;

  /// Writes the descriptor under its key, then its companions: with a dynamic-SQL identifier the SQL
  /// (its name and system flag; dataset "MAIN", the conditions ID, Code, Name, Hidden and CLSID and
  /// the keys Code and Name, each only when missing); with a program-point identifier the program
  /// point; with both the relation of the SQL to the program point. A failure after the descriptor
  /// was written leaves it stored without (all) its companions and reaches the caller.
  void Flush() override;
  /// Removes the relation, the program point and the SQL (those that are set), then the descriptor;
  /// the result of removing the descriptor.
  bool Delete();

 protected:
  vcl::Integer GetVersion() const override { return 4; }
  vcl::String GetDescriptorKey() const override { return u"\\DEFROLLS"; }
  /// Every value back to its initial state but SiteDefaultPage and SiteDefaultPosition.
  void ClearData() override;

 private:
  void FlushDynamicSQL();

  vcl::String fRollName, fRollUserName, fBOName, fBOUserName;
  vcl::TGUID fBOCLSID{};
  vcl::String fSiteName, fSiteUserName, fSiteUserDescription, fSiteDefaultPage;
  vcl::Integer fSiteDefaultPosition = 0;
  vcl::TGUID fSiteCLSID{};
  vcl::String fDynSQLName;
  vcl::TGUID fDynSQLID{};
  vcl::String fProgPointName;
  vcl::TGUID fProgPointID{};
  bool fSystem = false;
  vcl::TGUID fBitmapID{};
  bool fHideSystemFields = false;
  vcl::String fSiteDefaultPath;
  vcl::String fBOWebAPICollectionName;

 public:
  using D = TQvDefRollDescriptor;
  static constexpr auto Fields = vcl::FieldList(
      backend::TQvPersistCustomDescriptor::Fields, vcl::Field(u"RollName", &D::fRollName),
      vcl::Field(u"RollUserName", &D::fRollUserName), vcl::Field(u"BOName", &D::fBOName),
      vcl::Field(u"BOUserName", &D::fBOUserName), vcl::Field(u"BOCLSIDPacked", &D::fBOCLSID).As<TPackedGuidText>(),
      vcl::Field(u"SiteName", &D::fSiteName), vcl::Field(u"SiteUserName", &D::fSiteUserName),
      vcl::Field(u"SiteUserDescription", &D::fSiteUserDescription),
      vcl::Field(u"SiteDefaultPage", &D::fSiteDefaultPage), vcl::Field(u"SiteDefaultPosition", &D::fSiteDefaultPosition),
      vcl::Field(u"SiteCLSIDPacked", &D::fSiteCLSID).As<TPackedGuidText>(),
      vcl::Field(u"DynSQLName", &D::fDynSQLName), vcl::Field(u"DynSQLIDPacked", &D::fDynSQLID).As<TPackedGuidText>(),
      vcl::Field(u"ProgPointName", &D::fProgPointName),
      vcl::Field(u"ProgPointIDPacked", &D::fProgPointID).As<TPackedGuidText>(), vcl::Field(u"System", &D::fSystem),
      vcl::Field(u"BitmapIDPacked", &D::fBitmapID).As<TPackedGuidText>(),
      vcl::Field(u"HideSystemFields", &D::fHideSystemFields).Since(2),
      vcl::Field(u"SiteDefaultPath", &D::fSiteDefaultPath).Since(3),
      vcl::Field(u"BOWebAPICollectionName", &D::fBOWebAPICollectionName).Since(4));
};

/// Registers the persistent class number; the finalization undoes it.
void InitializeDefRollObjUnit();
void FinalizeDefRollObjUnit();

}  // namespace businessui
