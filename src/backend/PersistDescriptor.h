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

  TQvComObjectRemote Remote() const noexcept { return fRemote; }
  void SetRemote(TQvComObjectRemote AValue) noexcept { fRemote = AValue; }
  const vcl::String& Description() const noexcept { return fDescription; }
  void SetDescription(const vcl::String& AValue) { fDescription = AValue; }
  const vcl::String& Name() const noexcept { return fName; }
  void SetName(const vcl::String& AValue) { fName = AValue; }
  const vcl::String& RelativePath() const noexcept { return fRelativePath; }
  void SetRelativePathValue(const vcl::String& AValue) { fRelativePath = AValue; }
  /// RelativePath := AFull relative to the folder of the file name ABase (folders compared ignoring
  /// letter case; AFull unchanged when the drives differ).
  void SetRelativePath(const vcl::String& ABase, const vcl::String& AFull);

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  TQvComObjectRemote fRemote = TQvComObjectRemote::corLocal;
  vcl::String fDescription;
  vcl::String fName;
  vcl::String fRelativePath;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TQvPersistCustomDescriptor::Fields,
                     vcl::Field(u"Remote", &TQvClassDescriptor::fRemote).Published(ComObjectRemoteTypeInfo),
                     vcl::Field(u"Description", &TQvClassDescriptor::fDescription).Published(),
                     vcl::Field(u"Name", &TQvClassDescriptor::fName).Published(),
                     vcl::Field(u"RelativePath", &TQvClassDescriptor::fRelativePath).Published());
};

/// The SQL that persists the objects of one class: five statements and the class and object actions
/// (one dtString entry per action number, named with its decimal text, holding the SQL text, with an
/// optional child "Name").
class TQvPersistSQLClassDescriptor : public TStreamFields<TQvPersistSQLClassDescriptor, TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvPersistSQLClassDescriptor, TQvPersistCustomDescriptor)
 public:
  explicit TQvPersistSQLClassDescriptor(TAppContext AAppContext);
  ~TQvPersistSQLClassDescriptor() override;

  const vcl::String& CmdUpdate() const noexcept { return fCmdUpdate; }
  void SetCmdUpdate(const vcl::String& AValue) { fCmdUpdate = AValue; }
  const vcl::String& CmdSelect() const noexcept { return fCmdSelect; }
  void SetCmdSelect(const vcl::String& AValue) { fCmdSelect = AValue; }
  const vcl::String& CmdInsert() const noexcept { return fCmdInsert; }
  void SetCmdInsert(const vcl::String& AValue) { fCmdInsert = AValue; }
  const vcl::String& CmdDelete() const noexcept { return fCmdDelete; }
  void SetCmdDelete(const vcl::String& AValue) { fCmdDelete = AValue; }
  const vcl::String& CmdAllIDs() const noexcept { return fCmdAllIDs; }
  void SetCmdAllIDs(const vcl::String& AValue) { fCmdAllIDs = AValue; }
  const vcl::String& Name() const noexcept { return fName; }
  void SetName(const vcl::String& AValue) { fName = AValue; }
  const vcl::String& TableName() const noexcept { return fTableName; }
  void SetTableName(const vcl::String& AValue) { fTableName = AValue; }
  const vcl::String& TableConstraint() const noexcept { return fTableConstraint; }
  void SetTableConstraint(const vcl::String& AValue) { fTableConstraint = AValue; }
  core::TQvParameters& ClassActions() noexcept { return *fClassActions; }
  core::TQvParameters& ObjectActions() noexcept { return *fObjectActions; }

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
  vcl::String fCmdUpdate, fCmdSelect, fCmdInsert, fCmdDelete, fCmdAllIDs;
  std::unique_ptr<core::TQvParameters> fClassActions;
  std::unique_ptr<core::TQvParameters> fObjectActions;
  vcl::String fName;
  vcl::String fTableName;
  vcl::String fTableConstraint;

 public:
  /// Versions 1 and 2 leave the fields they lack (Name; TableName, TableConstraint) as they were.
  static constexpr auto Fields = vcl::FieldList(
      TQvPersistCustomDescriptor::Fields, vcl::Field(u"CmdUpdate", &TQvPersistSQLClassDescriptor::fCmdUpdate),
      vcl::Field(u"CmdSelect", &TQvPersistSQLClassDescriptor::fCmdSelect),
      vcl::Field(u"CmdInsert", &TQvPersistSQLClassDescriptor::fCmdInsert),
      vcl::Field(u"CmdDelete", &TQvPersistSQLClassDescriptor::fCmdDelete),
      vcl::Field(u"CmdAllIDs", &TQvPersistSQLClassDescriptor::fCmdAllIDs),
      vcl::Field(u"ClassActions", &TQvPersistSQLClassDescriptor::fClassActions),
      vcl::Field(u"ObjectActions", &TQvPersistSQLClassDescriptor::fObjectActions),
      vcl::Field(u"Name", &TQvPersistSQLClassDescriptor::fName).Since(2),
      vcl::Field(u"TableName", &TQvPersistSQLClassDescriptor::fTableName).Since(3),
      vcl::Field(u"TableConstraint", &TQvPersistSQLClassDescriptor::fTableConstraint).Since(3));
};

/// A persistence module: its code and name.
class TQvPersistModuleDescriptor : public TStreamFields<TQvPersistModuleDescriptor, TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvPersistModuleDescriptor, TQvPersistCustomDescriptor)
 public:
  using TStreamFields::TStreamFields;

  vcl::Integer Code() const noexcept { return fCode; }
  void SetCode(vcl::Integer AValue) noexcept { fCode = AValue; }
  const vcl::String& Name() const noexcept { return fName; }
  void SetName(const vcl::String& AValue) { fName = AValue; }
  /// No language copies.
  bool SupportsNonNativeClient() override;

 protected:
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::Integer fCode = 0;
  vcl::String fName;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TQvPersistCustomDescriptor::Fields, vcl::Field(u"Code", &TQvPersistModuleDescriptor::fCode),
                     vcl::Field(u"Name", &TQvPersistModuleDescriptor::fName));
};

/// The extra fields of one table of one database connection, one parameter per field named like the
/// field. Kept in the shared storage.
class TQvBOExtraFieldsDescriptor : public TStreamFields<TQvBOExtraFieldsDescriptor, TQvVersionStreamedDescriptor> {
  VCL_CLASS(TQvBOExtraFieldsDescriptor, TQvVersionStreamedDescriptor)
 public:
  explicit TQvBOExtraFieldsDescriptor(TAppContext AAppContext);
  ~TQvBOExtraFieldsDescriptor() override;

  const vcl::TGUID& ConnectionID() const noexcept { return fConnectionID; }
  /// Upper case.
  const vcl::String& TableName() const noexcept { return fTableName; }
  core::TQvParameters& BOExtraFields() noexcept { return *fBOExtraFields; }
  const core::TQvParameters& BOExtraFields() const noexcept { return *fBOExtraFields; }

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
  vcl::TGUID fConnectionID{};
  vcl::String fTableName;
  std::unique_ptr<core::TQvParameters> fBOExtraFields;

 public:
  static constexpr auto Fields = vcl::FieldList(
      TQvVersionStreamedDescriptor::Fields, vcl::Field(u"BOExtraFields", &TQvBOExtraFieldsDescriptor::fBOExtraFields));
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
