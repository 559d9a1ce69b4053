/*
 * Implements the repository descriptors for classes, their persistence SQL, persistence modules
 * and extra table fields. A GUID-keyed descriptor packs its GUID to text and hands it to the
 * versioned base class, adding only its key, version and language rule. The extra-fields
 * descriptor is identified by a connection and a table, so it builds its own key and has its own
 * Open and Delete. Action accessors of the SQL descriptor share local helpers that work on
 * parameter lists, and the static table look-ups open such a descriptor briefly and copy strings
 * out of it. The unit functions register the classes and later undo that in reverse.
 */
#include "backend/PersistDescriptor.h"

#include "backend/BackendTexts.h"
#include "backend/ModuleDescriptor.h"

#include <vector>

#include "base/Format.h"
#include "base/Rtti.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLString.h"

namespace backend {

namespace {

constexpr vcl::Integer kAppModulDescriptorID = 24;
constexpr vcl::Integer kSiteDescriptorID = 61;
constexpr vcl::Integer kClassDescriptorID = 80;
constexpr vcl::Integer kBitmapDescriptorID = 83;
constexpr vcl::Integer kAboutRqDescriptorID = 86;
constexpr vcl::Integer kPersistSQLClassDescriptorID = 77;
constexpr vcl::Integer kPersistModuleDescriptorID = 84;
constexpr vcl::Integer kBOExtraFieldsDescriptorID = 81;

constexpr vcl::Integer kErrNoClassAction = 2801;
constexpr vcl::Integer kErrNoObjectAction = 2802;

// Shared by the SQL descriptor and its iterator, so that the iterator lists exactly the place
// where the descriptors are kept.
const char16_t kPersistClassesKey[] = u"\\PERSISTENCE\\CLASSES";
// The %s takes the packed connection GUID. KeyOf fills it in and appends the table name.
const char16_t kExtraFieldsKey[] = u"\\PERSISTENCE\\CONNECTIONS\\%s\\EXTRAFIELDS";

// Actions are found by name, so the number becomes decimal text: action 3 is the entry "3".
vcl::String ActionName(vcl::Integer AID) { return vcl::IntToStr(AID); }

core::TQvParameter* FindAction(const core::TQvParameters& AList, vcl::Integer AID) {
  return AList.ParamByName(ActionName(AID));
}

vcl::String GetAction(const core::TQvParameters& AList, vcl::Integer AID, vcl::Integer AErrCode,
                      const char16_t* AFormat, const vcl::TGUID& AClass) {
  core::TQvParameter* action = FindAction(AList, AID);
  // A missing action is a fatal error rather than an empty text, so a caller never runs an empty
  // statement because of a wrong number. The class GUID and the action number go into the message.
  if (!action)
    throw core::QvError(AErrCode, vcl::Format(AFormat, {qrl::QRLGuid::Pack(AClass), AID}), core::esFatal);
  return action->AsString();
}

void SetAction(core::TQvParameters& AList, vcl::Integer AID, const vcl::String& AValue) {
  // Writing to an existing entry changes only its text and leaves the entry in place. An empty
  // text takes the other path and drops the entry, after which GetAction raises for that number.
  if (!AValue.empty()) {
    AList.GetOrCreateParam(core::dtString, ActionName(AID))->SetAsString(AValue);
    return;
  }
  const vcl::Integer index = AList.IndexOfName(ActionName(AID));
  // IndexOfName gives a negative index for an unknown name, so clearing an action that does not
  // exist does nothing.
  if (index >= 0) AList.Delete(index);  // frees the action with its name
}

vcl::String GetActionName(const core::TQvParameters& AList, vcl::Integer AID) {
  core::TQvParameter* action = FindAction(AList, AID);
  // The name lives in a child list of the action entry, which may have no such list. Both cases
  // give an empty name and no error, unlike GetAction.
  if (!action || !action->AsList()) return {};
  core::TQvParameter* name = action->AsList()->ParamByName(u"Name");
  return name ? name->AsString() : vcl::String();
}

void SetActionName(core::TQvParameters& AList, vcl::Integer AID, const vcl::String& AName) {
  // The entry is created before the name is looked at. Naming action 5 in an empty list therefore
  // leaves an entry "5", and GetAction then returns its text instead of raising.
  core::TQvParameter* action = AList.GetOrCreateParam(core::dtString, ActionName(AID));
  core::TQvParameters* members = action->AsList();
  if (!members) return;  // a value that cannot hold a name
  if (!AName.empty()) {
    members->GetOrCreateParam(core::dtString, u"Name")->SetAsString(AName);
    return;
  }
  const vcl::Integer index = members->IndexOfName(u"Name");
  if (index >= 0) members->Delete(index);
}

/// The drive of a path: "C:" or "\\server\share"; empty for none.
vcl::String DriveOf(const vcl::String& APath) {
  if (APath.size() >= 2 && APath[1] == u':') return APath.substr(0, 2);
  // For "\\srv\share\x" the search from index 2 finds the backslash at 5, the next one is at 11,
  // and the first 11 characters "\\srv\share" are the drive. With no backslash after the share,
  // the whole path counts as the drive.
  if (APath.size() >= 2 && APath[0] == u'\\' && APath[1] == u'\\') {
    size_t pos = APath.find(u'\\', 2);
    if (pos != vcl::String::npos) pos = APath.find(u'\\', pos + 1);
    return pos == vcl::String::npos ? APath : APath.substr(0, pos);
  }
  return {};
}

std::vector<vcl::String> FoldersOf(const vcl::String& AFolder) {
  std::vector<vcl::String> folders;
  size_t start = 0;
  while (start < AFolder.size()) {
    size_t end = AFolder.find(u'\\', start);
    if (end == vcl::String::npos) end = AFolder.size();
    // Empty pieces are skipped, so leading, trailing and doubled backslashes add no folder:
    // "\A\\B\" gives A and B.
    if (end > start) folders.push_back(AFolder.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

}  // namespace

vcl::PTypeInfo ComObjectRemoteTypeInfo() {
  // The static object is built on the first call and lives until the program ends, so the returned
  // pointer stays valid. The names stand in the order of the enumerator values 0 and 1.
  static const vcl::TTypeInfo info{vcl::tkEnumeration, u"TQvComObjectRemote", {u"corLocal", u"corRemoteSingle"}};
  return &info;
}

void TStreamForm<TQvComObjectRemote>::Write(core::TQvWriter& AWriter, TQvComObjectRemote AValue) {
  // The value is widened from its one-byte type to an Integer, the form that Read expects back.
  AWriter.WriteInteger(static_cast<vcl::Integer>(AValue));
}

void TStreamForm<TQvComObjectRemote>::Read(core::TQvReader& AReader, TQvComObjectRemote& AValue) {
  const vcl::Integer remote = AReader.ReadInteger();
  // Only the two known modes; anything else is a damaged stream, not a mode.
  if (remote != 0 && remote != 1) throw vcl::EReadError(u"Invalid property value");
  AValue = static_cast<TQvComObjectRemote>(remote);
}

vcl::String ExtractRelativePath(const vcl::String& ABase, const vcl::String& AFull) {
  const vcl::String baseDrive = DriveOf(ABase);
  const vcl::String fullDrive = DriveOf(AFull);
  // No chain of "..\" leads from one drive to another, so the full path is the only usable answer.
  // Two paths without a drive compare equal here and go on.
  if (!vcl::SameText(baseDrive, fullDrive)) return AFull;
  // Whatever follows the last backslash is taken as a file name. A base folder must therefore end
  // in a backslash, or its last folder is not counted.
  const size_t baseSlash = ABase.rfind(u'\\');
  const size_t fullSlash = AFull.rfind(u'\\');
  const vcl::String baseFolder =
      baseSlash == vcl::String::npos ? vcl::String() : ABase.substr(baseDrive.size(), baseSlash - baseDrive.size());
  const vcl::String fullFolder =
      fullSlash == vcl::String::npos ? vcl::String() : AFull.substr(fullDrive.size(), fullSlash - fullDrive.size());
  const vcl::String fileName = fullSlash == vcl::String::npos ? AFull.substr(fullDrive.size()) : AFull.substr(fullSlash + 1);
  const std::vector<vcl::String> base = FoldersOf(baseFolder);
  const std::vector<vcl::String> full = FoldersOf(fullFolder);
  // Counts the leading folders both paths share. For base "C:\App\Bin\main.exe" and full
  // "C:\App\Lib\x.dll" the lists are App, Bin and App, Lib, so common is 1. One "..\" leaves Bin,
  // "Lib\" goes down again, and the result is "..\Lib\x.dll". Files in the same folder give just
  // the file name.
  size_t common = 0;
  while (common < base.size() && common < full.size() && vcl::SameText(base[common], full[common])) ++common;
  vcl::String result;
  for (size_t i = common; i < base.size(); ++i) result += u"..\\";
  for (size_t i = common; i < full.size(); ++i) result += full[i] + u"\\";
  return result + fileName;
}

// ---- TQvPersistCustomDescriptor ----

vcl::TGUID TQvPersistCustomDescriptor::GuidID() const { return qrl::QRLGuid::Unpack(FID); }

// The base class identifies a descriptor by text, so the GUID is packed first. GuidID does the
// reverse on FID, and both must use the same packed form.
bool TQvPersistCustomDescriptor::Open(const vcl::TGUID& AID, TQvTypeOpen ATypeOpen) {
  return TQvVersionStreamedDescriptor::Open(qrl::QRLGuid::Pack(AID), ATypeOpen);
}

bool TQvPersistCustomDescriptor::Delete(const vcl::TGUID& AID) {
  return TQvVersionStreamedDescriptor::Delete(qrl::QRLGuid::Pack(AID));
}

bool TQvPersistCustomDescriptor::SupportsNonNativeClient() { return true; }

void TQvPersistCustomDescriptor::DoRefresh() {
  // The null GUID names no stored record, so there is nothing to read and the fields keep their
  // values.
  if (GuidID() != vcl::GUID_NULL) TQvVersionStreamedDescriptor::DoRefresh();
}

// ---- TQvClassDescriptor ----

vcl::String TQvClassDescriptor::GetDescriptorKey() const { return u"\\CLASSES_ROOT"; }

void TQvClassDescriptor::SetRelativePath(const vcl::String& ABase, const vcl::String& AFull) {
  FRelativePath = ExtractRelativePath(ABase, AFull);
}

// ---- TQvPersistSQLClassDescriptor ----

TQvPersistSQLClassDescriptor::TQvPersistSQLClassDescriptor(TAppContext AAppContext)
    : TStreamFields(std::move(AAppContext)),
      FClassActions(std::make_unique<core::TQvParameters>()),
      FObjectActions(std::make_unique<core::TQvParameters>()) {}

TQvPersistSQLClassDescriptor::~TQvPersistSQLClassDescriptor() = default;

// Must match the highest Since mark in Fields, which is 3 for TableName and TableConstraint. A new
// stored field needs a higher number in both places.
vcl::Integer TQvPersistSQLClassDescriptor::GetVersion() const { return 3; }
vcl::String TQvPersistSQLClassDescriptor::GetDescriptorKey() const { return kPersistClassesKey; }

vcl::String TQvPersistSQLClassDescriptor::GetCmdClassAction(vcl::Integer AID) const {
  // Class and object actions are separate lists with their own error codes, so the same number can
  // exist in both with different SQL. GuidID only serves the error message.
  return GetAction(*FClassActions, AID, kErrNoClassAction, SNoClassAction, GuidID());
}
vcl::String TQvPersistSQLClassDescriptor::GetCmdObjectAction(vcl::Integer AID) const {
  return GetAction(*FObjectActions, AID, kErrNoObjectAction, SNoObjectAction, GuidID());
}
void TQvPersistSQLClassDescriptor::SetCmdClassAction(vcl::Integer AID, const vcl::String& AValue) {
  SetAction(*FClassActions, AID, AValue);
}
void TQvPersistSQLClassDescriptor::SetCmdObjectAction(vcl::Integer AID, const vcl::String& AValue) {
  SetAction(*FObjectActions, AID, AValue);
}
vcl::String TQvPersistSQLClassDescriptor::GetCmdClassActionName(vcl::Integer AID) const {
  return GetActionName(*FClassActions, AID);
}
vcl::String TQvPersistSQLClassDescriptor::GetCmdObjectActionName(vcl::Integer AID) const {
  return GetActionName(*FObjectActions, AID);
}
void TQvPersistSQLClassDescriptor::SetCmdClassActionName(vcl::Integer AID, const vcl::String& AName) {
  SetActionName(*FClassActions, AID, AName);
}
void TQvPersistSQLClassDescriptor::SetCmdObjectActionName(vcl::Integer AID, const vcl::String& AName) {
  SetActionName(*FObjectActions, AID, AName);
}

// ---- TQvPersistModuleDescriptor ----

bool TQvPersistModuleDescriptor::SupportsNonNativeClient() { return false; }
vcl::String TQvPersistModuleDescriptor::GetDescriptorKey() const { return u"\\PERSISTENCE\\MODULES"; }

// ---- TQvBOExtraFieldsDescriptor ----

TQvBOExtraFieldsDescriptor::TQvBOExtraFieldsDescriptor(TAppContext AAppContext)
    : TStreamFields(std::move(AAppContext)), FBOExtraFields(std::make_unique<core::TQvParameters>()) {}

TQvBOExtraFieldsDescriptor::~TQvBOExtraFieldsDescriptor() = default;

// This text is not a complete key because the placeholder is still in it. Code that needs a real
// key has to call KeyOf.
vcl::String TQvBOExtraFieldsDescriptor::GetDescriptorKey() const { return kExtraFieldsKey; }
bool TQvBOExtraFieldsDescriptor::UseLocalStorage() { return false; }

vcl::String TQvBOExtraFieldsDescriptor::KeyOf(const vcl::TGUID& AConnectionID, const vcl::String& ATableName) {
  // The table name is appended after formatting, so a percent sign in it is not read as a
  // placeholder. Upper case makes "orders" and "ORDERS" share one key.
  return vcl::Format(kExtraFieldsKey, {qrl::QRLGuid::Pack(AConnectionID)}) + u"\\" + vcl::UpperCase(ATableName);
}

bool TQvBOExtraFieldsDescriptor::Open(const vcl::TGUID& AConnectionID, const vcl::String& ATableName,
                                      TQvTypeOpen ATypeOpen) {
  // Both members are set before OpenParams because DoRefresh decides by them whether to read. They
  // take the new values whatever OpenParams then returns.
  FConnectionID = AConnectionID;
  FTableName = vcl::UpperCase(ATableName);
  return OpenParams(ATypeOpen, TQvRootKey::ROOT, KeyOf(FConnectionID, FTableName));
}

bool TQvBOExtraFieldsDescriptor::Delete(const vcl::TGUID& AConnectionID, const vcl::String& ATableName) {
  // No table (or a path for one) would delete the extra fields of every table of the connection.
  if (!IsReposKeyName(ATableName)) return false;
  // Lives until the method returns, so it covers both the Repository call and the deletion.
  TQvDescriptorRepositoryUse use(*this);
  TQvRepository& repos = Repository();
  // KeyOf gives a path below ROOT, so the root is chosen explicitly and not taken from whatever
  // was used before. The descriptor's own connection and table members are not touched.
  repos.SetRootKey(TQvRootKey::ROOT);
  return repos.DeleteKey(KeyOf(AConnectionID, ATableName));
}

void TQvBOExtraFieldsDescriptor::DoRefresh() {
  if (FConnectionID != vcl::GUID_NULL && !qrl::QRLString::IsBlank(FTableName))
    TQvVersionStreamedDescriptor::DoRefresh();
}

vcl::String TQvBOExtraFieldsDescriptor::FieldsAssociatedBy(const vcl::String& ADelimiter) const {
  vcl::String result;
  // The delimiter goes in front of every name, the first included, so the result can follow a list
  // that already has an entry. With ",:" the fields A and B give ",:A,:B", and no fields give an
  // empty text.
  for (vcl::Integer i = 0; i < FBOExtraFields->Count(); ++i) result += ADelimiter + FBOExtraFields->GetParam(i)->Name();
  return result;
}

vcl::String TQvBOExtraFieldsDescriptor::FieldsForUpdate() const {
  vcl::String result;
  for (vcl::Integer i = 0; i < FBOExtraFields->Count(); ++i) {
    const vcl::String& name = FBOExtraFields->GetParam(i)->Name();
    // Each field is assigned from a parameter of the same name, so the caller must bind parameters
    // named exactly like the fields.
    result += u"," + name + u"=:" + name;
  }
  return result;
}

// ---- TQvPersistSQLClassIterator ----

TQvPersistSQLClassIterator::TQvPersistSQLClassIterator(TAppContext AAppContext)
    : TQvCustomDescriptorIterator(std::move(AAppContext), TQvPersistSQLClassDescriptor::StaticClass(),
                                  DescriptorFactory<TQvPersistSQLClassDescriptor>(), kPersistClassesKey) {}

void TQvPersistSQLClassIterator::LoadNames() {
  TQvRepository& repos = RootRepository();
  // When the key cannot be opened, FNames is left as it is.
  if (repos.OpenKey(kPersistClassesKey, false)) repos.GetKeyNames(*FNames);
}

bool TQvPersistSQLClassIterator::GetPersistTableAndConstraint(const TAppContext& AAppContext,
                                                              const vcl::TGUID& ACLSID, vcl::String& ATable,
                                                              vcl::String& AConstraint) {
  // Cleared before any test, so a false result leaves no old text behind when the caller reuses
  // its strings.
  ATable.clear();
  AConstraint.clear();
  // The null GUID names no class (a descriptor opened on it stays open without reading anything), and
  // it is what a malformed packed text unpacks to: no table rather than an empty one.
  if (ACLSID == vcl::GUID_NULL) return false;
  TQvPersistSQLClassDescriptor d(AAppContext);
  if (!d.Open(ACLSID, TQvTypeOpen::toReadOnly)) return false;
  // The strings are copied out because the descriptor is local and is gone when the method
  // returns.
  ATable = d.TableName();
  AConstraint = d.TableConstraint();
  return true;
}

bool TQvPersistSQLClassIterator::GetPersistTableAndConstraint(const TAppContext& AAppContext,
                                                              const vcl::String& ACLSID, vcl::String& ATable,
                                                              vcl::String& AConstraint) {
  // The text is unpacked before the GUID version clears the outputs. Malformed text arrives there
  // as the null GUID and gives false.
  return GetPersistTableAndConstraint(AAppContext, qrl::QRLGuid::Unpack(ACLSID), ATable, AConstraint);
}

bool TQvPersistSQLClassIterator::GetPersistTable(const TAppContext& AAppContext, const vcl::TGUID& ACLSID,
                                                 vcl::String& ATable) {
  vcl::String constraint;
  return GetPersistTableAndConstraint(AAppContext, ACLSID, ATable, constraint);
}

bool TQvPersistSQLClassIterator::GetPersistTable(const TAppContext& AAppContext, const vcl::String& ACLSID,
                                                 vcl::String& ATable) {
  return GetPersistTable(AAppContext, qrl::QRLGuid::Unpack(ACLSID), ATable);
}

vcl::String TQvPersistSQLClassIterator::GetTableNameForPersistCLSID(const TAppContext& AAppContext,
                                                                    const vcl::TGUID& ACLSID) {
  vcl::String table;
  // The result can be ignored because the look-up empties the table text itself when it fails.
  GetPersistTable(AAppContext, ACLSID, table);
  return table;
}

// ---- unit ----

void InitializeBackendPersistDescriptorUnit() {
  // The calls run in ascending order of class ID, and the finalization below runs through the same
  // classes backwards. A class added here needs its counterpart there.
  core::RegisterPersistentClass(kAppModulDescriptorID, TQvAppModulDescriptor::StaticClass());
  core::RegisterPersistentClass(kSiteDescriptorID, TQvSiteDescriptor::StaticClass());
  core::RegisterPersistentClass(kPersistSQLClassDescriptorID, TQvPersistSQLClassDescriptor::StaticClass());
  core::RegisterPersistentClass(kClassDescriptorID, TQvClassDescriptor::StaticClass());
  core::RegisterPersistentClass(kBOExtraFieldsDescriptorID, TQvBOExtraFieldsDescriptor::StaticClass());
  core::RegisterPersistentClass(kBitmapDescriptorID, TQvBitmapDescriptor::StaticClass());
  core::RegisterPersistentClass(kPersistModuleDescriptorID, TQvPersistModuleDescriptor::StaticClass());
  core::RegisterPersistentClass(kAboutRqDescriptorID, TQvAboutRqDescriptor::StaticClass());
  // Only this class has fields marked as published, so it alone is announced to the property
  // system.
  vcl::PublishFields<TQvClassDescriptor>(TQvClassDescriptor::Fields);
}

void FinalizeBackendPersistDescriptorUnit() {
  // Published last during initialization, so it is withdrawn first, before the class itself is
  // unregistered.
  vcl::UnregisterPublished(TQvClassDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvAboutRqDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvPersistModuleDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvBitmapDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvBOExtraFieldsDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvClassDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvPersistSQLClassDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvSiteDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvAppModulDescriptor::StaticClass());
}

}  // namespace backend
