// Test doubles of the business layer's surroundings, shared by the tests of every layer that works
// with business objects: the host's business object and moniker, and the host's object creation with
// a repository in memory, registered in the process-wide application context.
//
//   auto object = vcl::New<business::test::TBusinessObjectDouble>();
//   object->OID = u"1000000001";
//   object->ChangedCodes = {5};                            // IsFieldChange({5}) answers true
//   auto moniker = business::test::TBusinessMonikerDouble::Of(object);
//
//   business::test::THostDouble host;                       // a fresh global context with both
//   host.Factory->Objects[clsid] = [] { return vcl::IPtr<vcl::IInterface>(...); };
//   backend::TQvRepository repos(qrl::GetGlobalAppContext(), true);   // over host.Store
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <vector>

#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "backend/iComStorage.h"
#include "base/Interface.h"
#include "base/SysUtils.h"
#include "business/BusinessObjects.h"
#include "business/BusinessStructure.h"
#include "business/KeysDefinition.h"
#include "business/ObjectSpaces.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvApplicationContext.h"

namespace business::test {

/// A business object of the host: identifier, state, version, display name and changed fields are
/// plain members; every other operation raises ENotImplemented. Derive to give more behaviour.
class TBusinessObjectDouble : public vcl::TInterfacedObject, public IQvBusinessObject {
  VCL_CLASS(TBusinessObjectDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBusinessObject, backend::IEntity)
 public:
  // Empty until the test sets it; TBusinessMonikerDouble::GetOID passes it on unchanged.
  vcl::String OID;
  // A set of bits, tested and combined through ObjectState(...). Here it is plain data; in
  // TBusinessDataDouble the calls New, MarkForDelete and SetFieldValues add bits and Save removes
  // some.
  TQvBusinessObjectStates State = 0;
  vcl::Integer Version = 0;
  vcl::String DisplayName;
  /// The fields reported as changed since loading, by code and by name.
  std::set<vcl::Integer> ChangedCodes;
  // Independent of ChangedCodes: a field noted by code is not found by name. A test whose code
  // asks both ways has to fill both sets.
  std::set<vcl::String> ChangedNames;
  /// What SupportsEntityQuery answers.
  bool EntityQuery = true;

  bool SupportsEntityQuery() override { return EntityQuery; }
  TQvBusinessObjectStates GetState() override { return State; }
  vcl::String GetOID() override { return OID; }
  vcl::Integer GetVersion() override { return Version; }
  vcl::String GetDisplayName() override { return DisplayName; }
  // The raising bodies below have no return statement and rely on NotImplemented not coming back.
  // They turn an unexpected call into a failed test; a derived double overrides what it wants to
  // allow, as TBusinessDataDouble does for Save, Delete and others.
  vcl::String GetDisplayTypeName() override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetDisplayNameForSort() override { qrl::QRLSystem::NotImplemented(); }
  bool GetValidated() override { qrl::QRLSystem::NotImplemented(); }
  bool GetSoftValidated() override { qrl::QRLSystem::NotImplemented(); }
  bool GetIsCorrected() override { qrl::QRLSystem::NotImplemented(); }
  // The four public overloads pass on to the private IsChanged overloads, which the argument type
  // selects. The answer comes from the two sets alone, not from the osUpdated bit in State.
  bool IsFieldChange(vcl::Integer ACode) override { return IsChanged(ACode); }
  bool IsFieldChange(const vcl::String& AFieldName) override { return IsChanged(AFieldName); }
  bool IsFieldChange(const std::vector<vcl::Integer>& ACodes) override { return IsChanged(ACodes); }
  bool IsFieldChange(const std::vector<vcl::String>& AFieldNames) override { return IsChanged(AFieldNames); }
  void GetValidateErrors(vcl::TStrings* AStrings) override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetValidateTextErrors() override { qrl::QRLSystem::NotImplemented(); }
  qrl::CoreTypes::TVec<TValidationRec> GetValidations() override { qrl::QRLSystem::NotImplemented(); }
  void ClearValidateErrors() override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetErrorMsg(vcl::String& ErrorFld) override { qrl::QRLSystem::NotImplemented(); }
  bool GetExplicitTransaction() override { qrl::QRLSystem::NotImplemented(); }
  void SetExplicitTransaction(bool Value) override { qrl::QRLSystem::NotImplemented(); }
  void New() override { qrl::QRLSystem::NotImplemented(); }
  void NewWithoutIdentity() override { qrl::QRLSystem::NotImplemented(); }
  void Save() override { qrl::QRLSystem::NotImplemented(); }
  void Delete() override { qrl::QRLSystem::NotImplemented(); }
  void MarkForDelete() override { qrl::QRLSystem::NotImplemented(); }
  void Refresh() override { qrl::QRLSystem::NotImplemented(); }
  void Load(const vcl::String& AOID, const core::TQvParameters* AData) override { qrl::QRLSystem::NotImplemented(); }
  bool Test(const vcl::String& AOID) override { qrl::QRLSystem::NotImplemented(); }
  void BeginUpdate() override { qrl::QRLSystem::NotImplemented(); }
  void EndUpdate(bool ACallSetUpdateOnFinalEnd) override { qrl::QRLSystem::NotImplemented(); }
  bool Validate() override { qrl::QRLSystem::NotImplemented(); }
  bool Validate(bool AValidateAll) override { qrl::QRLSystem::NotImplemented(); }
  bool SoftValidate() override { qrl::QRLSystem::NotImplemented(); }
  void Correct() override { qrl::QRLSystem::NotImplemented(); }
  bool SoftDelete() override { qrl::QRLSystem::NotImplemented(); }
  bool CanDelete() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMoniker> CreateMoniker() override { qrl::QRLSystem::NotImplemented(); }
  void PopulateKeys(vcl::TStrings* AKeys, const vcl::IPtr<IQvKeysDefinition>& ADefinition) override { qrl::QRLSystem::NotImplemented(); }
  void BindToMaster(qrl::TQvCOMObject* AObject) override { qrl::QRLSystem::NotImplemented(); }
  void UnbindFromMaster(qrl::TQvCOMObject* AObject) override { qrl::QRLSystem::NotImplemented(); }
  void Assign(const vcl::IPtr<IQvBusinessObject>& ASource) override { qrl::QRLSystem::NotImplemented(); }
  void FakeAssign(const vcl::IPtr<IQvBusinessObject>& ASource) override { qrl::QRLSystem::NotImplemented(); }
  void Prefill() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessObject> Clone() override { qrl::QRLSystem::NotImplemented(); }
  vcl::TGUID GetSecurityID() override { qrl::QRLSystem::NotImplemented(); }
  vcl::TGUID GetDefaultDynSourceID() override { qrl::QRLSystem::NotImplemented(); }
  bool CanModifyField(vcl::Integer AFieldCode) override { qrl::QRLSystem::NotImplemented(); }
  bool CanModifyField(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  bool CanUpdateField(vcl::Integer AFieldCode) override { qrl::QRLSystem::NotImplemented(); }
  bool CanUpdateField(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  void BeginModifyFields() override { qrl::QRLSystem::NotImplemented(); }
  void EndModifyFields() override { qrl::QRLSystem::NotImplemented(); }
  void DwarfSave(vcl::Integer ADwarfCode) override { qrl::QRLSystem::NotImplemented(); }
  void Invalidate() override { qrl::QRLSystem::NotImplemented(); }
  bool NeedSave() override { qrl::QRLSystem::NotImplemented(); }
  bool NeedValidate() override { qrl::QRLSystem::NotImplemented(); }
  void SetUserFieldByName(const vcl::String& AName, core::TQvParameter* AValue) override { qrl::QRLSystem::NotImplemented(); }
  void GetUserFieldByName(const vcl::String& AName, core::TQvParameter* AValue) override { qrl::QRLSystem::NotImplemented(); }
  bool CanGetUserDefinedFields() override { qrl::QRLSystem::NotImplemented(); }
  vcl::String UserDataTableName() override { qrl::QRLSystem::NotImplemented(); }
  vcl::String HistoryDataTableName() override { qrl::QRLSystem::NotImplemented(); }
  bool DifferentFromOriginal(vcl::Integer AFieldCode) override { qrl::QRLSystem::NotImplemented(); }
  bool DifferentFromOriginal(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  bool CanAssignRow() override { qrl::QRLSystem::NotImplemented(); }
  void GetOriginalValue(const vcl::String& AFieldName, vcl::String& AResult) override { qrl::QRLSystem::NotImplemented(); }
  void GetOriginalValue(const vcl::String& AFieldName, double& AResult) override { qrl::QRLSystem::NotImplemented(); }
  void GetOriginalValue(const vcl::String& AFieldName, vcl::Integer& AResult) override { qrl::QRLSystem::NotImplemented(); }
  void GetOriginalValue(const vcl::String& AFieldName, bool& AResult) override { qrl::QRLSystem::NotImplemented(); }
  void GetOriginalDateTimeValue(const vcl::String& AFieldName, vcl::TDateTime& AResult) override { qrl::QRLSystem::NotImplemented(); }
  void GetOriginalValues(vcl::TStrings* AFields, core::TQvParameters* AValues) override { qrl::QRLSystem::NotImplemented(); }
  void CopyFieldValueFrom(const vcl::IPtr<IQvBusinessObject>& ASource, const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  void CopyFieldValuesFrom(const vcl::IPtr<IQvBusinessObject>& ASource, const vcl::TStrings* AFieldNames, bool AOnlyModifiable) override { qrl::QRLSystem::NotImplemented(); }
  void CopyFieldValuesFrom(const vcl::IPtr<IQvBusinessObject>& ASource, const vcl::String& AFieldNames, bool AOnlyModifiable) override { qrl::QRLSystem::NotImplemented(); }
  void CopyUserFieldValuesFrom(const vcl::IPtr<IQvBusinessObject>& ASource, bool AOnlyReplicateable, bool AOnlyImportable) override { qrl::QRLSystem::NotImplemented(); }
  bool IsSameUserFieldValues(const vcl::IPtr<IQvBusinessObject>& ACompare) override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetFieldValueAsString(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer GetFieldValueAsInteger(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  double GetFieldValueAsFloat(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  vcl::TDateTime GetFieldValueAsDateTime(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  vcl::TDateTime GetFieldValueAsDateTime(vcl::Integer AFieldCode) override { qrl::QRLSystem::NotImplemented(); }
  bool GetFieldValueAsBoolean(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  vcl::TBytes GetFieldValueAsBytes(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValueAsString(const vcl::String& AFieldName, const vcl::String& AValue) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValueAsInteger(const vcl::String& AFieldName, vcl::Integer AValue) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValueAsFloat(const vcl::String& AFieldName, double AValue) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValueAsDateTime(const vcl::String& AFieldName, vcl::TDateTime AValue) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValueAsBoolean(const vcl::String& AFieldName, bool AValue) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValueAsBytes(const vcl::String& AFieldName, const vcl::TBytes& AValue) override { qrl::QRLSystem::NotImplemented(); }
  bool HasField(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  bool UsingField(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  void MarkAsInvalid(const vcl::String& AMsg) override { qrl::QRLSystem::NotImplemented(); }
  bool SupportsHidden() override { qrl::QRLSystem::NotImplemented(); }

 private:
  bool IsChanged(vcl::Integer ACode) const { return ChangedCodes.count(ACode) != 0; }
  bool IsChanged(const vcl::String& AName) const { return ChangedNames.count(AName) != 0; }
  /// True when any of the fields changed.
  template <class T>
  bool IsChanged(const std::vector<T>& AFields) const {
    // Each element goes to the single-value overload, and the first hit ends the search. With
    // ChangedCodes {5}, the list {3, 5} misses on 3 and answers true on 5; {3, 4} answers false,
    // and so does an empty list.
    for (const T& f : AFields)
      if (IsChanged(f)) return true;
    return false;
  }
};

/// A moniker of the host over an optional business object: null without one; bound while Binded.
class TBusinessMonikerDouble : public vcl::TInterfacedObject, public IQvBusinessMoniker {
  VCL_CLASS(TBusinessMonikerDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBusinessMoniker)
 public:
  // Public, so a test can exchange or clear it at any time; the answers about identity, name,
  // state and binding follow at once, as they are worked out from it on each call.
  vcl::IPtr<IQvBusinessObject> Object;
  // Not derived from the object: Of leaves it all zero, so a test that depends on the class sets
  // it after creating the moniker.
  vcl::TGUID CLSID{};
  // Holds half of the condition only: GetBinded needs an object as well, so this can be true on a
  // null moniker that reports itself unbound.
  bool Binded = true;
  vcl::String Name;
  /// How many times the object was asked for.
  int ObjectRequests = 0;

  /// A bound moniker of AObject.
  static vcl::IPtr<TBusinessMonikerDouble> Of(const vcl::IPtr<IQvBusinessObject>& AObject) {
    // The new moniker starts with no class, an empty Name and no requests counted. A null AObject
    // is accepted and gives a null moniker.
    auto m = vcl::New<TBusinessMonikerDouble>();
    m->Object = AObject;
    return m;
  }

  // Connected from the start; ConnectToObjectSpace ignores the space it is given, so no test has
  // to supply one.
  bool GetConnected() override { return true; }
  void ConnectToObjectSpace(const vcl::IPtr<vcl::IInterface>&) override {}
  bool GetBinded() override { return Object != nullptr && Binded; }
  // Without an object the answer is a string of ten zeros, not an empty string, so a caller that
  // tests for an empty identifier does not recognise a null moniker by it.
  vcl::String GetOID() override { return Object ? Object->GetOID() : vcl::String(u"0000000000"); }
  vcl::IPtr<IQvBusinessObject> GetBusinessObject() override {
    // Counts calls from outside only, as the other methods read Object directly. A call that gets
    // null is counted, and the object is handed out even after Unbind, without binding the moniker
    // again.
    ++ObjectRequests;
    return Object;
  }
  vcl::TGUID GetCLSID() override { return CLSID; }
  // Looks at the object and not at Binded. After Unbind a moniker with an object is therefore
  // neither null nor bound, a state that tests can tell apart from a moniker without one.
  bool GetIsNull() override { return Object == nullptr; }
  vcl::String GetDisplayName() override { return Object ? Object->GetDisplayName() : vcl::String(); }
  // The name and the state are read from the object without raising ObjectRequests; a null moniker
  // gives an empty name and no state bits.
  TQvBusinessObjectStates GetState() override { return Object ? Object->GetState() : 0; }
  vcl::String GetName() override { return Name; }
  void SetName(const vcl::String& AValue) override { Name = AValue; }
  // Keeps Object, so the identifier, name and state remain available. Setting Binded back to true
  // restores the binding.
  void Unbind() override { Binded = false; }
  void Save() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<backend::IEntityValues> GetEntityValues() override { qrl::QRLSystem::NotImplemented(); }
  void SetEntityValues(const vcl::IPtr<backend::IEntityValues>&) override { qrl::QRLSystem::NotImplemented(); }
  // Being loaded and being bound are the same thing here, so Unbind also makes this false.
  bool IsLoaded() override { return GetBinded(); }
};

/// The host's object creation: the storages of the repository over one memory store, and any other
/// class through the makers of Objects. A class without a maker gives null. Asked lists every request.
class TObjectFactoryDouble : public vcl::TInterfacedObject, public backend::BackendServiceFactory {
  VCL_CLASS(TObjectFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::BackendServiceFactory)
 public:
  explicit TObjectFactoryDouble(std::shared_ptr<backend::test::TMemoryStore> AStore) : Store(std::move(AStore)) {}

  // Shared ownership: every storage made by CreateObject gets this same store, and a test may keep
  // it to inspect the data after the storages are gone.
  std::shared_ptr<backend::test::TMemoryStore> Store;
  // The maker runs on every request, so it decides whether callers get a new object each time or a
  // common one. The two storage classes are handled before this map, so a maker registered for
  // them is not called.
  std::map<vcl::TGUID, std::function<vcl::IPtr<vcl::IInterface>()>> Objects;
  // In order of the calls and with repeats. StorageRequests counts from this list, so clearing it
  // also restarts that count.
  std::vector<vcl::TGUID> Asked;

  vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) override {
    // Noted before the lookup, so that requests answered with null, or whose maker throws, are
    // listed too.
    Asked.push_back(ACLSID);
    // Both the local and the shared class get a new storage object over the common Store, so the
    // test sees a single repository whichever of them is asked for.
    if (ACLSID == backend::CLSID_LocalComStorage || ACLSID == backend::CLSID_SharedComStorage)
      return vcl::IPtr<backend::IQvComStorage>(vcl::New<backend::test::TComStorageDouble>(Store));
    const auto it = Objects.find(ACLSID);
    // Null stands for a class nobody registered. An entry present in the map must hold a callable
    // maker: calling an empty std::function throws std::bad_function_call.
    return it == Objects.end() ? nullptr : it->second();
  }

  /// How many times a storage of the repository was asked for.
  size_t StorageRequests() const {
    size_t n = 0;
    // The comparison binds more tightly than +=, so each entry adds 1 or 0. For requests of the
    // local class, some other class and the shared class the result is 2.
    for (const vcl::TGUID& g : Asked) n += g == backend::CLSID_LocalComStorage || g == backend::CLSID_SharedComStorage;
    return n;
  }
};

/// An object space of the host: template objects and loadable objects from maps, every load noted;
/// every other operation raises ENotImplemented. A class without a template object raises the
/// host's error; an object not in Objects loads as null.
class TObjectSpaceDouble : public vcl::TInterfacedObject, public IQvObjectSpace {
  VCL_CLASS(TObjectSpaceDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvObjectSpace, IQvObjectSpaceCommonServices)
 public:
  // One call of Load as the caller made it. Loaded fills it by position, so the order of the
  // members must match the braces there.
  struct TLoad {
    vcl::TGUID CLSID;
    vcl::String OID;
    bool Test;
  };
  // The same object is returned on every request for its class, so changes made to it by one
  // caller are seen by the next.
  std::map<vcl::TGUID, vcl::IPtr<IQvBusinessObject>> Dummies;
  // Keyed by class and identifier together: one OID under two classes means two separate entries.
  // Load hands out the stored object itself, so repeated loads give the same instance.
  std::map<std::pair<vcl::TGUID, vcl::String>, vcl::IPtr<IQvBusinessObject>> Objects;
  // Includes the loads that found nothing, in the order of the calls.
  std::vector<TLoad> Loads;
  /// What GetAppContext answers; unset, it raises ENotImplemented.
  vcl::IPtr<qrl::IQvApplicationContext> AppContext;

  bool GetInTransaction() override { qrl::QRLSystem::NotImplemented(); }
  // Raises even for classes listed in Dummies or Objects; those maps serve GetDummyObject and Load
  // alone.
  vcl::IPtr<IQvBusinessObject> CreateObject(const vcl::TGUID& ACLSID) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessObject> CreateObject(const vcl::String& APackedClsid) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessClass> CreateClassObject(const vcl::TGUID& AClsid) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<backend::IConnectionItem> GetConnection() override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetConnectionName() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessClass> GetBusinessClass(const vcl::TGUID& ACLSID) override { qrl::QRLSystem::NotImplemented(); }
  void StartTransaction(backend::TQvTransactionType ATransactionType) override { qrl::QRLSystem::NotImplemented(); }
  void Commit() override { qrl::QRLSystem::NotImplemented(); }
  void RollBack() override { qrl::QRLSystem::NotImplemented(); }
  void Open(const vcl::TGUID& AConnection, const vcl::String& APassphrase, bool AIsSupporting) override { qrl::QRLSystem::NotImplemented(); }
  void OpenInServiceMode(const vcl::TGUID& AConnection) override { qrl::QRLSystem::NotImplemented(); }
  void UseCache(TQvObjecSpaceCachingTypes ACachingTypes, const qrl::CoreTypes::TProcRef<>& AProc) override { qrl::QRLSystem::NotImplemented(); }
  bool UseCache(TQvObjecSpaceCachingTypes ACachingTypes, const qrl::CoreTypes::TFuncRef<bool>& AProc) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvObjectSpaceCache> GetCache() override { qrl::QRLSystem::NotImplemented(); }
  void DeprecatedStartBussinesObjectLoadDataCaching() override { qrl::QRLSystem::NotImplemented(); }
  void DeprecatedStopBussinesObjectLoadDataCaching() override { qrl::QRLSystem::NotImplemented(); }
  void SuspendQueryCaching() override { qrl::QRLSystem::NotImplemented(); }
  void ResumeQueryCaching() override { qrl::QRLSystem::NotImplemented(); }
  bool GetQueryCaching() override { qrl::QRLSystem::NotImplemented(); }
  bool GetQueryCachingSuspended() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<qrl::IQvManagedCache<vcl::String, backend::TActionResult>> GetQueryCache() override { qrl::QRLSystem::NotImplemented(); }
  bool GetBussinesObjectLoadDataCaching() override { qrl::QRLSystem::NotImplemented(); }
  bool GetBussinesObjectCaching() override { qrl::QRLSystem::NotImplemented(); }
  bool TableExists(const vcl::String& AName) override { qrl::QRLSystem::NotImplemented(); }
  bool TableColumnExists(const vcl::String& ATableName, const vcl::String& ATableColumnName) override { qrl::QRLSystem::NotImplemented(); }
  bool ProcedureExists(const vcl::String& AName) override { qrl::QRLSystem::NotImplemented(); }
  bool TriggerExists(const vcl::String& AName) override { qrl::QRLSystem::NotImplemented(); }
  void GetTables(vcl::TStrings* AList) override { qrl::QRLSystem::NotImplemented(); }
  void GetProcedures(vcl::TStrings* AList) override { qrl::QRLSystem::NotImplemented(); }
  void GetTriggers(vcl::TStrings* AList) override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetPrimaryKey(const vcl::String& ATableName) override { qrl::QRLSystem::NotImplemented(); }
  void ClearDummyBusinessObject(const vcl::TGUID& AClsid) override { qrl::QRLSystem::NotImplemented(); }
  void ClearDummyBusinessObject(const vcl::String& APackedClsid) override { qrl::QRLSystem::NotImplemented(); }
  // Only the overload by identifier is backed by Dummies; the one taking a packed class string
  // raises.
  vcl::IPtr<IQvBusinessObject> GetDummyObject(const vcl::TGUID& AClsid) override { return Dummy(AClsid); }
  vcl::IPtr<IQvBusinessObject> GetDummyObject(const vcl::String& APackedClsid) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessObjectHasScriptCache> GetHasScriptCache(const vcl::TGUID& ACLSID) override { qrl::QRLSystem::NotImplemented(); }
  void ClearHasScriptCache() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override {
    // Raises here rather than returning null, so a test that forgot to set the context fails at
    // the call and not later on a null pointer.
    if (!AppContext) qrl::QRLSystem::NotImplemented();
    return AppContext;
  }
  // The caching argument is dropped. ACallTest is just recorded in Loads; the object's own Test is
  // not called.
  vcl::IPtr<IQvBusinessObject> Load(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool ACallTest, TQvSupportsBOCaching ASupportsBOCaching) override { return Loaded(ACLSID, AOID, ACallTest); }
  vcl::IPtr<IQvBusinessObject> LoadWhenExists(const vcl::TGUID& ACLSID, const vcl::String& AOID) override { qrl::QRLSystem::NotImplemented(); }
  bool LoadWhenExists(const vcl::TGUID& ACLSID, const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AResult) override { qrl::QRLSystem::NotImplemented(); }
  bool LoadWhenExists(const vcl::TGUID& ACLSID, const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AResult, vcl::String& AErrorTxt) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMoniker> GetBusinessMoniker(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool AUseCompanyCache) override { qrl::QRLSystem::NotImplemented(); }

 private:
  vcl::IPtr<IQvBusinessObject> Dummy(const vcl::TGUID& AClsid) {
    // Uses find and not the index operator, which would insert an empty entry and make the class
    // look known on the next call.
    const auto it = Dummies.find(AClsid);
    // An unregistered class is an error, unlike an unknown object in Loaded, which is a plain
    // null.
    if (it == Dummies.end()) throw vcl::Exception(u"Neznámá třída");
    return it->second;
  }
  vcl::IPtr<IQvBusinessObject> Loaded(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool ATest) {
    // Written before the lookup so that a load answered with null leaves its trace as well.
    Loads.push_back({ACLSID, AOID, ATest});
    const auto it = Objects.find({ACLSID, AOID});
    return it == Objects.end() ? nullptr : it->second;
  }
};

/// A persistence action of the host: the input row as filled, the result rows given in Rows (read
/// one by one by ReadLine), every execution noted.
class TPersistActionDouble : public vcl::TInterfacedObject, public IQvPersistAction {
  VCL_CLASS(TPersistActionDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvPersistAction, IQvCustomPersistAction)
 public:
  // One buffer for the whole life of the action. Execute neither reads nor clears it, so after
  // several executions it holds what the caller last left there.
  backend::TQvInputRowBuffer Input;
  // The action owns the rows, and GetReadBuffer lends out a plain pointer. Replacing a row during
  // reading can leave the caller with a pointer to a destroyed buffer.
  std::vector<std::shared_ptr<backend::TQvInputRowBuffer>> Rows;
  // One entry per Execute holding its ACanCache argument, so the size is the number of executions,
  // failed ones included.
  std::vector<bool> Executions;
  // Index of the row being read; -1 means before the first row. Execute does not reset it, so a
  // test that reads the rows again after another execution sets it back to -1 itself.
  int Current = -1;
  /// Raised by Execute (after noting the execution) when set: the backend's failure.
  std::optional<vcl::Exception> ExecuteError;

  // Points at the member, so the caller must not free it or keep it longer than the action.
  backend::TQvInputRowBuffer* GetInputParams() override { return &Input; }
  // Does nothing, like Close, so the test can still examine Input, Executions and the read
  // position after the code under test has finished with the action.
  void ReleaseAction() override {}
  bool ReadLine(core::TQvParameters*) override { qrl::QRLSystem::NotImplemented(); }
  // Moves first and then checks. With two rows the calls leave Current at 0, 1 and 2 and answer
  // true, true, false; with no rows the first call already answers false.
  bool ReadLine() override { return ++Current < static_cast<int>(Rows.size()); }
  backend::TQvCustomRowBuffer* GetReadBuffer() override {
    // Null before the first ReadLine and after the last row, as Current is then -1 or at least the
    // number of rows. The check against 0 must come before the cast, which would turn -1 into a
    // huge index.
    return Current >= 0 && Current < static_cast<int>(Rows.size()) ? Rows[static_cast<size_t>(Current)].get() : nullptr;
  }
  // The number of prepared rows, whether or not Execute was called and however many were read.
  vcl::Integer GetRowsAffected() override { return static_cast<vcl::Integer>(Rows.size()); }
  void Execute(bool ACanCache) override {
    Executions.push_back(ACanCache);
    // Throws a copy and keeps the original, so every further Execute fails in the same way until
    // the test resets the member. The rows and the read position are not touched.
    if (ExecuteError) throw *ExecuteError;
  }
  void ExecuteSQL(const vcl::String&, bool) override { qrl::QRLSystem::NotImplemented(); }
  void Prepare(backend::TQvRowBufferStructure*) override { qrl::QRLSystem::NotImplemented(); }
  void Close() override {}
};

/// The host's class object of a persistence class: hands out one action, noting what was asked.
class TPersistClassDouble : public vcl::TInterfacedObject, public IQvPersistClassObject {
  VCL_CLASS(TPersistClassDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvPersistClassObject)
 public:
  // Created together with the class object, so a test can fill Rows or ExecuteError before the
  // code under test asks for the action. Every request gets this one, whose input, executions and
  // read position therefore carry over from one use to the next.
  vcl::IPtr<TPersistActionDouble> Action = vcl::New<TPersistActionDouble>();
  // The action code and flag of each request, in order. They have no influence on the action
  // handed out, so a test that cares about them checks them here.
  std::vector<std::pair<vcl::Integer, bool>> Asked;
  vcl::IPtr<vcl::IInterface> GetPersistAction(vcl::Integer AAction, bool AFlag) override {
    Asked.emplace_back(AAction, AFlag);
    return vcl::IPtr<IQvPersistAction>(Action);
  }
};

/// An object space with the host's persistence service: every persistence class is Class.
class TPersistingSpaceDouble : public TObjectSpaceDouble, public IQvPersistenceService {
  VCL_CLASS(TPersistingSpaceDouble, TObjectSpaceDouble)
  VCL_INTERFACES(TObjectSpaceDouble, IQvPersistenceService)
 public:
  // Stands for all persistence classes at once: requests for different classes end in the same
  // action and the same rows.
  vcl::IPtr<TPersistClassDouble> Class = vcl::New<TPersistClassDouble>();
  // The only place where the requested persistence class is kept, as the answer does not depend on
  // it.
  std::vector<vcl::TGUID> Asked;
  vcl::IPtr<IQvPersistClassObject> GetPersistClassObject(const vcl::TGUID& APersistClsid) override {
    Asked.push_back(APersistClsid);
    return vcl::IPtr<IQvPersistClassObject>(Class);
  }
};

/// The fields of a business class as a plain list, found by name ignoring case and by position;
/// every other operation raises ENotImplemented.
class TFieldsStructureDouble : public vcl::TInterfacedObject, public IQvBOFieldsStructure {
  VCL_CLASS(TFieldsStructureDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOFieldsStructure, IQvFieldsStructure, IQvStructure)
 public:
  explicit TFieldsStructureDouble(std::vector<TQvBusinessFieldDescRecord> AFields) : Fields(std::move(AFields)) {}
  // FindDescByName and GetDesc give out pointers into this vector. Adding or removing elements may
  // move the records, so the list should stay as it is while such a pointer is in use.
  std::vector<TQvBusinessFieldDescRecord> Fields;

  bool FindDescByName(const vcl::String& AName, PQvBusinessFieldDescRecord& ADesc) override {
    // Iterates by reference because the address of the element is handed out; a copy would be gone
    // after the loop. If two fields have the same name apart from case, the first one wins.
    for (TQvBusinessFieldDescRecord& f : Fields)
      if (vcl::AnsiSameText(f.Name, AName)) {
        ADesc = &f;
        return true;
      }
    // ADesc is left as it was when nothing is found, so the caller must go by the result and not
    // by the pointer.
    return false;
  }
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(Fields.size()); }
  // Positions run from 0 to GetCount() - 1. The at call throws std::out_of_range for others; a
  // negative index is caught too, as the cast makes it a very large number.
  PQvBusinessFieldDescRecord GetDesc(vcl::Integer Indx) override { return &Fields.at(static_cast<size_t>(Indx)); }
  bool GetCloned() override { return false; }
  vcl::String GetClsid() override { return {}; }
  bool FindCode(const vcl::String&, vcl::Integer&) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer GetExtraFldCount() override { qrl::QRLSystem::NotImplemented(); }
  void FillNames(vcl::TStrings*, bool) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvFieldsStructure> Clone(const TQvStructureCloneRecord*) override { qrl::QRLSystem::NotImplemented(); }
  TQvStructureCloneRecord EmptyFilter() override { return {}; }
  TQvBusinessFieldDescArray CreateArray() override { return Fields; }
  // A fixed answer, not worked out from Fields; whoever fills the list gives each field its own
  // code.
  bool GetHasUniqueCodes() override { return true; }
  bool IsEmpty() override { return Fields.empty(); }
  bool FindDesc(vcl::Integer, PQvBusinessFieldDescRecord&) override { qrl::QRLSystem::NotImplemented(); }
  bool HasField(vcl::Integer) override { qrl::QRLSystem::NotImplemented(); }
  bool GetHasHistoryField() override { return false; }
};

/// A structure manager over given structures by class; only GetStructure by identifier works.
class TStructureManagerDouble : public vcl::TInterfacedObject, public IQvStructureManager {
  VCL_CLASS(TStructureManagerDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvStructureManager)
 public:
  // Held as plain interfaces, so a test may also put in a structure of its own. An entry must not
  // be null, because GetStructure calls it without checking.
  std::map<vcl::TGUID, vcl::IPtr<vcl::IInterface>> Structures;

  void Add(const vcl::TGUID& AClsid, std::vector<TQvBusinessFieldDescRecord> AFields) {
    // Assigning through the index replaces an earlier structure of the same class; the fields of
    // two calls are not merged.
    Structures[AClsid] = vcl::IPtr<IQvBOFieldsStructure>(vcl::New<TFieldsStructureDouble>(std::move(AFields)));
  }
  void GetStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) override {
    *AObj = nullptr;
    // The result was cleared beforehand, so an unknown class leaves the caller with null and no
    // exception.
    const auto it = Structures.find(ACLSID);
    // The caller chooses the interface by AIID. As usual in COM, the reference that QueryInterface
    // stores in *AObj belongs to the caller, who has to release it.
    if (it != Structures.end()) it->second->QueryInterface(AIID, AObj);
  }
  void GetStructure(const vcl::String&, const vcl::TGUID&, void**) override { qrl::QRLSystem::NotImplemented(); }
  bool FindStructure(const vcl::TGUID&, const vcl::TGUID&, void**) override { qrl::QRLSystem::NotImplemented(); }
  bool FindStructure(const vcl::String&, const vcl::TGUID&, void**) override { qrl::QRLSystem::NotImplemented(); }
  void NewStructure(const vcl::TGUID&, void**) override { qrl::QRLSystem::NotImplemented(); }
  void NullStructure(const vcl::TGUID&, void**) override { qrl::QRLSystem::NotImplemented(); }
};

/// A template object that is also the host's key source: it hands out a keys structure of the keys
/// named, from Keys (a name not there raises), and notes the names asked for.
class TKeySourceDouble : public TBusinessObjectDouble, public IQvKeysStructureSource {
  VCL_CLASS(TKeySourceDouble, TBusinessObjectDouble)
  VCL_INTERFACES(TBusinessObjectDouble, IQvKeysStructureSource)
 public:
  // The keys the object can offer. The order has no effect on the structure built, which follows
  // the requested names; among keys with the same name the first is used.
  std::vector<TQvBusinessKeyDescRecord> Keys;
  // One inner list per completed call, with the names spelled as the caller passed them and not as
  // in Keys.
  std::vector<std::vector<vcl::String>> Asked;

  vcl::IPtr<IQvKeysStructure> GetKeysStructure(const vcl::TStrings* AKeyNames) override {
    std::vector<vcl::String> names;
    vcl::IPtr<TQvStructure> structure = vcl::New<TQvNewStructure>();
    // Follows the order of the request, and a name given twice is added twice. AKeyNames must not
    // be null; an empty list gives a structure without keys and an empty entry in Asked.
    for (vcl::Integer i = 0; i < AKeyNames->Count(); ++i) {
      // Stored before the search because the comparison below reads the wanted name from
      // names.back().
      names.push_back(AKeyNames->Strings(i));
      // The comparison ignores case, so a request for "code" finds a key named "CODE".
      const auto it = std::find_if(Keys.begin(), Keys.end(),
                                   [&](const TQvBusinessKeyDescRecord& AK) { return vcl::SameText(AK.FName, names.back()); });
      // Leaves the method before the names reach Asked, so a call with an unknown name is not
      // recorded, even if its earlier names were found.
      if (it == Keys.end()) throw vcl::Exception(u"Neznámý klíč " + names.back());
      structure->AddKeyDesc(&*it);
    }
    Asked.push_back(names);
    vcl::IPtr<IQvKeysStructure> keys;
    // Asks the finished structure for its keys interface; the static_cast settles through which of
    // its bases the question is put. If the interface were not supported, keys would stay null and
    // the caller would get null.
    vcl::Supports<IQvKeysStructure>(static_cast<IQvStructure*>(structure.get()), keys);
    return keys;
  }
};

/// The local storages' source without a pool: every repository asks the object creation anew.
class TNoPoolSourceDouble : public vcl::TInterfacedObject, public backend::LocalStorageSource {
  VCL_CLASS(TNoPoolSourceDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::LocalStorageSource)
 public:
  vcl::IPtr<backend::LocalStoragePool> GetLocalStoragePool() override { return nullptr; }
};

/// A fresh process-wide application context for one test, with the object creation above
/// registered; the context is disposed of again at the end.
class THostDouble {
 public:
  THostDouble() {
    // Drops a context left behind by an earlier test, so that its registrations cannot be found in
    // this one. Finalizing has to come before the new initialization, and both before the two
    // registrations, which need the new context.
    qrl::FinalizeAppContextUnit();
    qrl::InitializeAppContextUnit();
    // Factory and its Store already exist here, because default member initializers run before the
    // constructor body, even though the members are declared further down.
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        backend::BackendServiceFactory::IID, Factory);
    // With a source that has no pool, requests for local storage go on to Factory, where they get
    // the memory store and are counted by StorageRequests.
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        backend::LocalStorageSource::IID, vcl::New<TNoPoolSourceDouble>());
  }
  // The body runs before the members are destroyed, so Factory and Store are still alive while the
  // context is taken down. The context that existed before the test is not restored, and two hosts
  // must not overlap: creating the second would dispose of the first one's context.
  ~THostDouble() { qrl::FinalizeAppContextUnit(); }
  // Copying is ruled out because the context is process-wide: the destructor of a copy would
  // finalize it while the original host is still in use.
  THostDouble(const THostDouble&) = delete;
  THostDouble& operator=(const THostDouble&) = delete;

  // Must stay declared before Factory, whose initializer passes this pointer on; members are
  // initialized in the order of declaration, so the other way round Factory would read Store
  // before it exists.
  std::shared_ptr<backend::test::TMemoryStore> Store = std::make_shared<backend::test::TMemoryStore>();
  // The test reaches the object creation through this member, to add makers to Objects or read
  // Asked, both before and after the code under test has run.
  vcl::IPtr<TObjectFactoryDouble> Factory = vcl::New<TObjectFactoryDouble>(Store);
};

}  // namespace business::test
