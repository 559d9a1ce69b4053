// Persistence and class descriptors: what the repository keeps per business class (its registration
// and the SQL that persists its objects), per persistence module, and per connection and table (the
// table's extra fields).
//
//   TQvPersistSQLClassDescriptor d(appContext);
//   if (d.Open(clsid, TQvTypeOpen::toReadOnly)) run(d.CmdSelect(), d.GetCmdClassAction(3));
//   vcl::String table = TQvPersistSQLClassIterator::GetTableNameForPersistCLSID(appContext, clsid);
//
// Keys (under ROOT; <id> is the packed GUID text):
//   \CLASSES_ROOT\<id>                                 TQvClassDescriptor            class ID 80, version 1
//   \PERSISTENCE\CLASSES\<id>                          TQvPersistSQLClassDescriptor  class ID 77, version 3
//   \PERSISTENCE\MODULES\<id>                          TQvPersistModuleDescriptor    class ID 84, version 1
//   \PERSISTENCE\CONNECTIONS\<id>\EXTRAFIELDS\<TABLE>  TQvBOExtraFieldsDescriptor    class ID 81, version 1
// The first two are read from their language copy for a foreign-language client; the extra fields live
// in the shared storage, the others in the local one.
#pragma once

#include <cstdint>
#include <memory>

#include "backend/Descriptor.h"
#include "backend/DescriptorIterator.h"
#include "base/Guid.h"

namespace backend {

/// A descriptor identified by a GUID; its key name is the packed GUID text.
class TQvPersistCustomDescriptor : public TQvVersionStreamedDescriptor {
  VCL_CLASS(TQvPersistCustomDescriptor, TQvVersionStreamedDescriptor)
 public:
  using TQvVersionStreamedDescriptor::TQvVersionStreamedDescriptor;

  /// The unpacked identifier (the null GUID while not open).
  vcl::TGUID GuidID() const;
  bool Open(const vcl::TGUID& AID, TQvTypeOpen ATypeOpen);
  bool Delete(const vcl::TGUID& AID);
  using TQvVersionStreamedDescriptor::Delete;
  using TQvVersionStreamedDescriptor::Open;

  /// True: read from the language copy for a foreign-language client.
  bool SupportsNonNativeClient() override;

 protected:
  /// Reads only when the identifier is not the null GUID.
  void DoRefresh() override;
};

enum class TQvComObjectRemote : uint8_t { corLocal = 0, corRemoteSingle = 1 };
/// The type information of TQvComObjectRemote (its published form).
vcl::PTypeInfo ComObjectRemoteTypeInfo();

/// The stream form of the remote mode: Integer; only the two known modes read (EReadError "Invalid
/// property value" otherwise).
template <>
struct TStreamForm<TQvComObjectRemote> {
  static void Write(core::TQvWriter& AWriter, TQvComObjectRemote AValue);
  static void Read(core::TQvReader& AReader, TQvComObjectRemote& AValue);
};

/// The registration of a business class; its fields are published.
class TQvClassDescriptor : public TStreamFields<TQvClassDescriptor, TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvClassDescriptor, TQvPersistCustomDescriptor)
 public:
  using TStreamFields::TStreamFields;

  TQvComObjectRemote Remote() const noexcept { return FRemote; }
  void SetRemote(TQvComObjectRemote AValue) noexcept { FRemote = AValue; }
  const vcl::String& Description() const noexcept { return FDescription; }
  void SetDescription(const vcl::String& AValue) { FDescription = AValue; }
  const vcl::String& Name() const noexcept { return FName; }
  void SetName(const vcl::String& AValue) { FName = AValue; }
  const vcl::String& RelativePath() const noexcept { return FRelativePath; }
  void SetRelativePathValue(const vcl::String& AValue) { FRelativePath = AValue; }
  /// RelativePath := AFull relative to the folder of the file name ABase (folders compared ignoring
  /// letter case; AFull unchanged when the drives differ).
  void SetRelativePath(const vcl::String& ABase, const vcl::String& AFull);

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  TQvComObjectRemote FRemote = TQvComObjectRemote::corLocal;
  vcl::String FDescription;
  vcl::String FName;
  vcl::String FRelativePath;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TQvPersistCustomDescriptor::Fields,
                     vcl::Field(u"Remote", &TQvClassDescriptor::FRemote).Published(ComObjectRemoteTypeInfo),
                     vcl::Field(u"Description", &TQvClassDescriptor::FDescription).Published(),
                     vcl::Field(u"Name", &TQvClassDescriptor::FName).Published(),
                     vcl::Field(u"RelativePath", &TQvClassDescriptor::FRelativePath).Published());
};

/// The SQL that persists the objects of one class: five statements and the class and object actions
/// (one dtString entry per action number, named with its decimal text, holding the SQL text, with an
/// optional child "Name").
class TQvPersistSQLClassDescriptor : public TStreamFields<TQvPersistSQLClassDescriptor, TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvPersistSQLClassDescriptor, TQvPersistCustomDescriptor)
 public:
  explicit TQvPersistSQLClassDescriptor(TAppContext AAppContext);
  ~TQvPersistSQLClassDescriptor() override;

  const vcl::String& CmdUpdate() const noexcept { return FCmdUpdate; }
  void SetCmdUpdate(const vcl::String& AValue) { FCmdUpdate = AValue; }
  const vcl::String& CmdSelect() const noexcept { return FCmdSelect; }
  void SetCmdSelect(const vcl::String& AValue) { FCmdSelect = AValue; }
  const vcl::String& CmdInsert() const noexcept { return FCmdInsert; }
  void SetCmdInsert(const vcl::String& AValue) { FCmdInsert = AValue; }
  const vcl::String& CmdDelete() const noexcept { return FCmdDelete; }
  void SetCmdDelete(const vcl::String& AValue) { FCmdDelete = AValue; }
  const vcl::String& CmdAllIDs() const noexcept { return FCmdAllIDs; }
  void SetCmdAllIDs(const vcl::String& AValue) { FCmdAllIDs = AValue; }
  const vcl::String& Name() const noexcept { return FName; }
  void SetName(const vcl::String& AValue) { FName = AValue; }
  const vcl::String& TableName() const noexcept { return FTableName; }
  void SetTableName(const vcl::String& AValue) { FTableName = AValue; }
  const vcl::String& TableConstraint() const noexcept { return FTableConstraint; }
  void SetTableConstraint(const vcl::String& AValue) { FTableConstraint = AValue; }
  core::TQvParameters& ClassActions() noexcept { return *FClassActions; }
  core::TQvParameters& ObjectActions() noexcept { return *FObjectActions; }

  /// The SQL text of an action; QvError 2801 "Neexistující akce třídy <id> (<n>)" (2802 "... akce
  /// objektu ...") when there is no such action.
  vcl::String GetCmdClassAction(vcl::Integer AID) const;
  vcl::String GetCmdObjectAction(vcl::Integer AID) const;
  /// Sets the SQL text, creating the action; an empty text removes the action with its name.
  void SetCmdClassAction(vcl::Integer AID, const vcl::String& AValue);
  void SetCmdObjectAction(vcl::Integer AID, const vcl::String& AValue);
  /// The action's name; empty when the action or its name is missing.
  vcl::String GetCmdClassActionName(vcl::Integer AID) const;
  vcl::String GetCmdObjectActionName(vcl::Integer AID) const;
  /// Sets the action's name, creating the action (with an empty text) when missing; an empty name
  /// removes the name.
  void SetCmdClassActionName(vcl::Integer AID, const vcl::String& AName);
  void SetCmdObjectActionName(vcl::Integer AID, const vcl::String& AName);

 protected:
  vcl::Integer GetVersion() const override;
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::String FCmdUpdate, FCmdSelect, FCmdInsert, FCmdDelete, FCmdAllIDs;
  std::unique_ptr<core::TQvParameters> FClassActions;
  std::unique_ptr<core::TQvParameters> FObjectActions;
  vcl::String FName;
  vcl::String FTableName;
  vcl::String FTableConstraint;

 public:
  /// Versions 1 and 2 leave the fields they lack (Name; TableName, TableConstraint) as they were.
  static constexpr auto Fields = vcl::FieldList(
      TQvPersistCustomDescriptor::Fields, vcl::Field(u"CmdUpdate", &TQvPersistSQLClassDescriptor::FCmdUpdate),
      vcl::Field(u"CmdSelect", &TQvPersistSQLClassDescriptor::FCmdSelect),
      vcl::Field(u"CmdInsert", &TQvPersistSQLClassDescriptor::FCmdInsert),
      vcl::Field(u"CmdDelete", &TQvPersistSQLClassDescriptor::FCmdDelete),
      vcl::Field(u"CmdAllIDs", &TQvPersistSQLClassDescriptor::FCmdAllIDs),
      vcl::Field(u"ClassActions", &TQvPersistSQLClassDescriptor::FClassActions),
      vcl::Field(u"ObjectActions", &TQvPersistSQLClassDescriptor::FObjectActions),
      vcl::Field(u"Name", &TQvPersistSQLClassDescriptor::FName).Since(2),
      vcl::Field(u"TableName", &TQvPersistSQLClassDescriptor::FTableName).Since(3),
      vcl::Field(u"TableConstraint", &TQvPersistSQLClassDescriptor::FTableConstraint).Since(3));
};

/// A persistence module: its code and name.
class TQvPersistModuleDescriptor : public TStreamFields<TQvPersistModuleDescriptor, TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvPersistModuleDescriptor, TQvPersistCustomDescriptor)
 public:
  using TStreamFields::TStreamFields;

  vcl::Integer Code() const noexcept { return FCode; }
  void SetCode(vcl::Integer AValue) noexcept { FCode = AValue; }
  const vcl::String& Name() const noexcept { return FName; }
  void SetName(const vcl::String& AValue) { FName = AValue; }
  /// No language copies.
  bool SupportsNonNativeClient() override;

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::Integer FCode = 0;
  vcl::String FName;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TQvPersistCustomDescriptor::Fields, vcl::Field(u"Code", &TQvPersistModuleDescriptor::FCode),
                     vcl::Field(u"Name", &TQvPersistModuleDescriptor::FName));
};

/// The extra fields of one table of one database connection, one parameter per field named like the
/// field. Kept in the shared storage.
class TQvBOExtraFieldsDescriptor : public TStreamFields<TQvBOExtraFieldsDescriptor, TQvVersionStreamedDescriptor> {
  VCL_CLASS(TQvBOExtraFieldsDescriptor, TQvVersionStreamedDescriptor)
 public:
  explicit TQvBOExtraFieldsDescriptor(TAppContext AAppContext);
  ~TQvBOExtraFieldsDescriptor() override;

  const vcl::TGUID& ConnectionID() const noexcept { return FConnectionID; }
  /// Upper case.
  const vcl::String& TableName() const noexcept { return FTableName; }
  core::TQvParameters& BOExtraFields() noexcept { return *FBOExtraFields; }
  const core::TQvParameters& BOExtraFields() const noexcept { return *FBOExtraFields; }

  /// "\PERSISTENCE\CONNECTIONS\<packed AConnectionID>\EXTRAFIELDS\<ATABLENAME>".
  static vcl::String KeyOf(const vcl::TGUID& AConnectionID, const vcl::String& ATableName);
  bool Open(const vcl::TGUID& AConnectionID, const vcl::String& ATableName, TQvTypeOpen ATypeOpen);
  bool Delete(const vcl::TGUID& AConnectionID, const vcl::String& ATableName);

  /// ADelimiter before each field name: (",") of A, B gives ",A,B".
  vcl::String FieldsAssociatedBy(const vcl::String& ADelimiter) const;
  /// ",A=:A,B=:B" for the fields A, B.
  vcl::String FieldsForUpdate() const;

 protected:
  /// The key with the connection placeholder left in; Open and Delete build the full key.
  vcl::String GetDescriptorKey() const override;
  bool UseLocalStorage() override;
  /// Reads only when the connection is not the null GUID and the table name is not blank.
  void DoRefresh() override;

 private:
  vcl::TGUID FConnectionID{};
  vcl::String FTableName;
  std::unique_ptr<core::TQvParameters> FBOExtraFields;

 public:
  static constexpr auto Fields = vcl::FieldList(
      TQvVersionStreamedDescriptor::Fields, vcl::Field(u"BOExtraFields", &TQvBOExtraFieldsDescriptor::FBOExtraFields));
};

/// The persistence classes stored under "\PERSISTENCE\CLASSES", and the look-ups of a class's table.
class TQvPersistSQLClassIterator : public TQvCustomDescriptorIterator {
  VCL_CLASS(TQvPersistSQLClassIterator, TQvCustomDescriptorIterator)
 public:
  explicit TQvPersistSQLClassIterator(TAppContext AAppContext);


 protected:
  /// The sub-key names of "\PERSISTENCE\CLASSES" (none when it does not exist; it is not created).
  void LoadNames() override;

 public:

  /// The table and constraint of a persistence class; false (both empty) when it has no descriptor.
  /// The null GUID (also what a malformed packed text unpacks to) answers false.
  static bool GetPersistTableAndConstraint(const TAppContext& AAppContext, const vcl::TGUID& ACLSID,
                                           vcl::String& ATable, vcl::String& AConstraint);
  static bool GetPersistTableAndConstraint(const TAppContext& AAppContext, const vcl::String& ACLSID,
                                           vcl::String& ATable, vcl::String& AConstraint);
  static bool GetPersistTable(const TAppContext& AAppContext, const vcl::TGUID& ACLSID, vcl::String& ATable);
  static bool GetPersistTable(const TAppContext& AAppContext, const vcl::String& ACLSID, vcl::String& ATable);
  /// The table name; empty when the class has no descriptor.
  static vcl::String GetTableNameForPersistCLSID(const TAppContext& AAppContext, const vcl::TGUID& ACLSID);
};

/// AFull relative to the folder of the file name ABase ("\"-separated paths, folders compared ignoring
/// the case of ASCII letters); AFull unchanged when the drives differ.
vcl::String ExtractRelativePath(const vcl::String& ABase, const vcl::String& AFull);

/// Registers the class IDs of the persistence descriptors and of the module, site, bitmap and product
/// descriptors (backend/ModuleDescriptor.h), in the order 24, 61, 77, 80, 81, 83, 84, 86, and publishes
/// TQvClassDescriptor's properties. Runs after the descriptor unit and the parameter unit.
void InitializeBackendPersistDescriptorUnit();
void FinalizeBackendPersistDescriptorUnit();

}  // namespace backend
