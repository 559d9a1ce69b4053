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

  const vcl::String& RollName() const noexcept { return FRollName; }
  void SetRollName(const vcl::String& AValue) { FRollName = AValue; }
  const vcl::String& RollUserName() const noexcept { return FRollUserName; }
  void SetRollUserName(const vcl::String& AValue) { FRollUserName = AValue; }
  const vcl::String& BOName() const noexcept { return FBOName; }
  void SetBOName(const vcl::String& AValue) { FBOName = AValue; }
  const vcl::String& BOUserName() const noexcept { return FBOUserName; }
  void SetBOUserName(const vcl::String& AValue) { FBOUserName = AValue; }
  const vcl::TGUID& BOCLSID() const noexcept { return FBOCLSID; }
  void SetBOCLSID(const vcl::TGUID& AValue) { FBOCLSID = AValue; }
  const vcl::String& SiteName() const noexcept { return FSiteName; }
  void SetSiteName(const vcl::String& AValue) { FSiteName = AValue; }
  const vcl::String& SiteUserName() const noexcept { return FSiteUserName; }
  void SetSiteUserName(const vcl::String& AValue) { FSiteUserName = AValue; }
  const vcl::String& SiteUserDescription() const noexcept { return FSiteUserDescription; }
  void SetSiteUserDescription(const vcl::String& AValue) { FSiteUserDescription = AValue; }
  const vcl::String& SiteDefaultPage() const noexcept { return FSiteDefaultPage; }
  void SetSiteDefaultPage(const vcl::String& AValue) { FSiteDefaultPage = AValue; }
  vcl::Integer SiteDefaultPosition() const noexcept { return FSiteDefaultPosition; }
  void SetSiteDefaultPosition(vcl::Integer AValue) { FSiteDefaultPosition = AValue; }
  const vcl::String& SiteDefaultPath() const noexcept { return FSiteDefaultPath; }
  void SetSiteDefaultPath(const vcl::String& AValue) { FSiteDefaultPath = AValue; }
  const vcl::TGUID& SiteCLSID() const noexcept { return FSiteCLSID; }
  void SetSiteCLSID(const vcl::TGUID& AValue) { FSiteCLSID = AValue; }
  const vcl::String& DynSQLName() const noexcept { return FDynSQLName; }
  void SetDynSQLName(const vcl::String& AValue) { FDynSQLName = AValue; }
  const vcl::TGUID& DynSQLID() const noexcept { return FDynSQLID; }
  void SetDynSQLID(const vcl::TGUID& AValue) { FDynSQLID = AValue; }
  const vcl::String& ProgPointName() const noexcept { return FProgPointName; }
  void SetProgPointName(const vcl::String& AValue) { FProgPointName = AValue; }
  const vcl::TGUID& ProgPointID() const noexcept { return FProgPointID; }
  void SetProgPointID(const vcl::TGUID& AValue) { FProgPointID = AValue; }
  bool System() const noexcept { return FSystem; }
  void SetSystem(bool AValue) { FSystem = AValue; }
  const vcl::TGUID& BitmapID() const noexcept { return FBitmapID; }
  void SetBitmapID(const vcl::TGUID& AValue) { FBitmapID = AValue; }
  bool HideSystemFields() const noexcept { return FHideSystemFields; }
  void SetHideSystemFields(bool AValue) { FHideSystemFields = AValue; }
  const vcl::String& BOWebAPICollectionName() const noexcept { return FBOWebAPICollectionName; }
  void SetBOWebAPICollectionName(const vcl::String& AValue) { FBOWebAPICollectionName = AValue; }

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

  vcl::String FRollName, FRollUserName, FBOName, FBOUserName;
  vcl::TGUID FBOCLSID{};
  vcl::String FSiteName, FSiteUserName, FSiteUserDescription, FSiteDefaultPage;
  vcl::Integer FSiteDefaultPosition = 0;
  vcl::TGUID FSiteCLSID{};
  vcl::String FDynSQLName;
  vcl::TGUID FDynSQLID{};
  vcl::String FProgPointName;
  vcl::TGUID FProgPointID{};
  bool FSystem = false;
  vcl::TGUID FBitmapID{};
  bool FHideSystemFields = false;
  vcl::String FSiteDefaultPath;
  vcl::String FBOWebAPICollectionName;

 public:
  using D = TQvDefRollDescriptor;
  static constexpr auto Fields = vcl::FieldList(
      backend::TQvPersistCustomDescriptor::Fields, vcl::Field(u"RollName", &D::FRollName),
      vcl::Field(u"RollUserName", &D::FRollUserName), vcl::Field(u"BOName", &D::FBOName),
      vcl::Field(u"BOUserName", &D::FBOUserName), vcl::Field(u"BOCLSIDPacked", &D::FBOCLSID).As<TPackedGuidText>(),
      vcl::Field(u"SiteName", &D::FSiteName), vcl::Field(u"SiteUserName", &D::FSiteUserName),
      vcl::Field(u"SiteUserDescription", &D::FSiteUserDescription),
      vcl::Field(u"SiteDefaultPage", &D::FSiteDefaultPage), vcl::Field(u"SiteDefaultPosition", &D::FSiteDefaultPosition),
      vcl::Field(u"SiteCLSIDPacked", &D::FSiteCLSID).As<TPackedGuidText>(),
      vcl::Field(u"DynSQLName", &D::FDynSQLName), vcl::Field(u"DynSQLIDPacked", &D::FDynSQLID).As<TPackedGuidText>(),
      vcl::Field(u"ProgPointName", &D::FProgPointName),
      vcl::Field(u"ProgPointIDPacked", &D::FProgPointID).As<TPackedGuidText>(), vcl::Field(u"System", &D::FSystem),
      vcl::Field(u"BitmapIDPacked", &D::FBitmapID).As<TPackedGuidText>(),
      vcl::Field(u"HideSystemFields", &D::FHideSystemFields).Since(2),
      vcl::Field(u"SiteDefaultPath", &D::FSiteDefaultPath).Since(3),
      vcl::Field(u"BOWebAPICollectionName", &D::FBOWebAPICollectionName).Since(4));
};

/// Registers the persistent class number; the finalization undoes it.
void InitializeDefRollObjUnit();
void FinalizeDefRollObjUnit();

}  // namespace businessui
