// Business structures: the fields and keys of one business class, registered under the platform's
// naming and typing rules, indexed by upper-cased name (and fields by code), handed out through
// views and cloned through filters; and the structure manager that keeps one structure per business
// class for the whole process.
//
//   vcl::IPtr<IQvStructureDefinition> def;
//   manager->GetStructure(clsid, IQvStructureDefinition::IID, def.put());   // created when absent
//   def->RegisterField(&field);                    // validated, completed with defaults, indexed
//   vcl::IPtr<IQvFieldsStructure> fields = def.As<IQvFieldsStructure>();
//   fields->Clone(&filter);                        // the manager's structure caches clones by filter
//
// A structure is filled by one thread before others read it; the manager is safe for any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/FormatSettings.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "business/BusinessFields.h"
#include "business/BusinessKeys.h"

namespace business {

/// A structure's kind and class.
struct IQvStructure : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{31D7AE8C-5738-4D5C-B3B0-2F27E3EDE573}");
  virtual bool GetCloned() = 0;
  /// The packed class identifier (empty for a structure of no class).
  virtual vcl::String GetClsid() = 0;

 protected:
  ~IQvStructure() = default;
};

/// The fields of a structure. Names are found ignoring case.
struct IQvFieldsStructure : virtual IQvStructure {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1BD330D3-B6ED-45EA-98FB-8C3FB8637A12}");
  /// True and ACode set when a field is named AName.
  virtual bool FindCode(const vcl::String& AName, vcl::Integer& ACode) = 0;
  /// True and ADesc pointing at the field's record (owned by the structure) when a field is named AName.
  virtual bool FindDescByName(const vcl::String& AName, PQvBusinessFieldDescRecord& ADesc) = 0;
  virtual vcl::Integer GetCount() = 0;
  /// The number of fields whose code lies in 800000..999999.
  virtual vcl::Integer GetExtraFldCount() = 0;
  /// The record at Indx; EListError outside 0..GetCount()-1.
  virtual PQvBusinessFieldDescRecord GetDesc(vcl::Integer Indx) = 0;
  /// Clears AList unless AAdditive, then appends every field name in order.
  virtual void FillNames(vcl::TStrings* AList, bool AAdditive) = 0;
  /// The fields that pass AFilter (null: every field), sharing this structure's records.
  virtual vcl::IPtr<IQvFieldsStructure> Clone(const TQvStructureCloneRecord* AFilter) = 0;
  /// A filter that filters nothing.
  virtual TQvStructureCloneRecord EmptyFilter() = 0;
  /// Copies of every field record in order.
  virtual TQvBusinessFieldDescArray CreateArray() = 0;
  /// False once a field was added through the clone services.
  virtual bool GetHasUniqueCodes() = 0;
  /// True when the structure has neither fields nor keys.
  virtual bool IsEmpty() = 0;

 protected:
  ~IQvFieldsStructure() = default;
};

/// The fields of a business object's structure, also by code.
struct IQvBOFieldsStructure : virtual IQvFieldsStructure {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{764A3B20-951D-45BF-9ACA-39C7F0D27B59}");
  /// By code; false for every code once codes are not unique.
  virtual bool FindDesc(vcl::Integer ACode, PQvBusinessFieldDescRecord& ADesc) = 0;
  virtual bool HasField(vcl::Integer ACode) = 0;
  virtual bool GetHasHistoryField() = 0;

 protected:
  ~IQvBOFieldsStructure() = default;
};

/// The keys of a structure. Names are found ignoring case.
struct IQvKeysStructure : virtual IQvStructure {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{607D521F-009F-4F11-88A7-A568C4C6459A}");
  virtual vcl::Integer GetCount() = 0;
  virtual void FillNames(vcl::TStrings* AList, bool AAdditive) = 0;
  virtual bool FindDesc(const vcl::String& AName, PQvBusinessKeyDescRecord& ADesc) = 0;
  /// Not supported: fails an assertion.
  virtual vcl::IPtr<IQvKeysStructure> Clone() = 0;
  virtual bool IndexOfName(const vcl::String& AName, vcl::Integer& AIndex) = 0;
  /// True when the structure has at least one key (the inverse of what the name says: the keys view
  /// has always answered so).
  virtual bool IsEmpty() = 0;
  /// The record at Indx; EListError outside 0..GetCount()-1.
  virtual PQvBusinessKeyDescRecord GetDesc(vcl::Integer Indx) = 0;

 protected:
  ~IQvKeysStructure() = default;
};

/// Registering fields and keys.
struct IQvStructureDefinition : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C690F76A-2C03-40B4-8C79-73D42DC369E1}");
  /// Validates and completes a copy of *ADesc and registers it. QvError 1544 (user prefix on a fixed
  /// field), 1526 (duplicate code), 1545 (duplicate name), 1532 (link without class).
  virtual void RegisterField(const TQvBusinessFieldDescRecord* ADesc) = 0;
  /// Removes the field of that code; nothing for an unknown code.
  virtual void UnregisterField(vcl::Integer ACode) = 0;
  /// Registers a copy of *ADesc. QvHiddenError 1525 (duplicate name), EQvInvalidKeyName (a name SQL
  /// cannot hold), EQvInvalidKeyStructure (kfNoSQLFragment with SQL or a map).
  virtual void RegisterKey(const TQvBusinessKeyDescRecord* ADesc) = 0;
  /// False for a name already registered; else as RegisterKey.
  virtual bool TryRegisterKey(const TQvBusinessKeyDescRecord* ADesc) = 0;
  /// Removes the key of that name; nothing for an unknown name.
  virtual void UnregisterKey(const vcl::String& AKeyName) = 0;

 protected:
  ~IQvStructureDefinition() = default;
};

/// Adding copies of other structures' fields (codes are then no longer unique).
struct IQvFieldsStructureCloneServices : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{06547D79-ED86-45D7-8641-0EF3521A942B}");
  virtual void AddFields(const vcl::IPtr<IQvFieldsStructure>& ASource) = 0;
  /// False (nothing added) when ASource has no field AName; ANewName renames the copy when not empty.
  virtual bool AddField(const vcl::IPtr<IQvFieldsStructure>& ASource, const vcl::String& AName,
                        const vcl::String& ANewName) = 0;
  virtual void AddFieldDesc(const TQvBusinessFieldDescRecord* ADesc, const vcl::String& ANewName) = 0;
  virtual void AddFieldArray(const TQvBusinessFieldDescArray& AArray) = 0;

 protected:
  ~IQvFieldsStructureCloneServices() = default;
};

/// Adding other structures' keys.
struct IQvKeysStructureCloneServices : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E8E508E8-E3D3-441A-AFBC-451B2310CE9E}");
  /// Every key of ASource, shared: a later change of a record shows in both structures, and the
  /// records stay while this structure lists them (a source that is not a structure of this unit
  /// gives copies).
  virtual void AddKeys(const vcl::IPtr<IQvKeysStructure>& ASource) = 0;
  virtual bool AddKey(const vcl::IPtr<IQvKeysStructure>& ASource, const vcl::String& AName) = 0;
  virtual void AddKeyDesc(const TQvBusinessKeyDescRecord* ADesc) = 0;

 protected:
  ~IQvKeysStructureCloneServices() = default;
};

/// The structure the manager keeps for a class.
struct IQvManagerStructure : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9C00DA11-8C39-49E5-B278-A7B4A3A02C92}");
  /// Drops every cached clone.
  virtual void ReleaseClonedStructures() = 0;
  /// Empties the structure.
  virtual void Clear() = 0;

 protected:
  ~IQvManagerStructure() = default;
};

/// One structure per business class for the whole process. Each operation hands out the structure
/// as the interface AIID, stored with a counted reference in *AObj (null when it lacks AIID).
struct IQvStructureManager : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4189C510-6BB7-49DF-8235-5F3567E7B6B6}");
  /// The structure of the class, created (empty) when absent.
  virtual void GetStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) = 0;
  virtual void GetStructure(const vcl::String& APackedClsid, const vcl::TGUID& AIID, void** AObj) = 0;
  /// True when the class has a structure; *AObj as above.
  virtual bool FindStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) = 0;
  virtual bool FindStructure(const vcl::String& APackedClsid, const vcl::TGUID& AIID, void** AObj) = 0;
  /// A new structure of no class, not kept.
  virtual void NewStructure(const vcl::TGUID& AIID, void** AObj) = 0;
  /// The one empty structure.
  virtual void NullStructure(const vcl::TGUID& AIID, void** AObj) = 0;

 protected:
  ~IQvStructureManager() = default;
};

struct IQvStructureManagerService : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{79BED8DB-14E4-4DA1-8CBD-976F7C3AE909}");
  /// Resets the class's structure and forgets it.
  virtual void RemoveStructure(const vcl::TGUID& ACLSID) = 0;
  /// Releases the class's cached clones and empties its structure, which stays kept.
  virtual void ResetStructure(const vcl::TGUID& ACLSID) = 0;

 protected:
  ~IQvStructureManagerService() = default;
};

/// The access entry to the process's one structure manager.
class StructureManager {
 public:
  StructureManager() = delete;
  using TProc = std::function<void(const vcl::IPtr<IQvStructureManager>&)>;
  /// Calls AProc with the global structure manager when one is registered; does nothing otherwise.
  /// Readers may run at the same time; Register waits for them.
  static void Read(const TProc& AProc);
  /// Calls AProc with the global structure manager, also when none is registered (AProc then gets
  /// null); no reader runs meanwhile. Read and Write called from inside a callback run at once,
  /// under the lock the outer call holds.
  static void Write(const TProc& AProc);
  /// Makes AManager the global structure manager (none removes it). The structure-manager unit
  /// registers its manager at load and removes it at unload.
  static void Register(vcl::IPtr<IQvStructureManager> AManager);
};

/// A structure fault of the registering code.
class EQvStructure : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvStructure"; }
};
class EQvInvalidKeyStructure : public EQvStructure {
 public:
  using EQvStructure::EQvStructure;
  vcl::String ClassName() const override { return u"EQvInvalidKeyStructure"; }
};
class EQvInvalidKeyName : public EQvStructure {
 public:
  using EQvStructure::EQvStructure;
  vcl::String ClassName() const override { return u"EQvInvalidKeyName"; }
};

class TQvManagerStructure;

/// A structure of fields and keys; every view but IQvManagerStructure. Reference-counted.
class TQvStructure : public vcl::TInterfacedObject,
                     public IQvBOFieldsStructure,
                     public IQvStructureDefinition,
                     public IQvFieldsStructureCloneServices,
                     public IQvKeysStructureCloneServices {
  VCL_CLASS(TQvStructure, vcl::TInterfacedObject)
  VCL_IINTERFACE_FORWARD(vcl::TInterfacedObject)
 public:
  TQvStructure();
  ~TQvStructure() override;

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;

  // IQvStructure
  bool GetCloned() override { return FCloned; }
  vcl::String GetClsid() override { return {}; }
  // IQvFieldsStructure
  bool FindCode(const vcl::String& AName, vcl::Integer& ACode) override;
  bool FindDescByName(const vcl::String& AName, PQvBusinessFieldDescRecord& ADesc) override;
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(FFieldDescriptors.size()); }
  vcl::Integer GetExtraFldCount() override { return FExtraFieldCount; }
  PQvBusinessFieldDescRecord GetDesc(vcl::Integer Indx) override;
  void FillNames(vcl::TStrings* AList, bool AAdditive) override;
  vcl::IPtr<IQvFieldsStructure> Clone(const TQvStructureCloneRecord* AFilter) override;
  TQvStructureCloneRecord EmptyFilter() override { return {}; }
  TQvBusinessFieldDescArray CreateArray() override;
  bool GetHasUniqueCodes() override { return FHasUniqueCodes; }
  bool IsEmpty() override { return FFieldDescriptors.empty() && FKeyDescriptors.empty(); }
  // IQvBOFieldsStructure
  bool FindDesc(vcl::Integer ACode, PQvBusinessFieldDescRecord& ADesc) override;
  bool HasField(vcl::Integer ACode) override;
  bool GetHasHistoryField() override { return FHasHistoryField; }
  // IQvStructureDefinition
  void RegisterField(const TQvBusinessFieldDescRecord* ADesc) override;
  void UnregisterField(vcl::Integer ACode) override;
  void RegisterKey(const TQvBusinessKeyDescRecord* ADesc) override;
  bool TryRegisterKey(const TQvBusinessKeyDescRecord* ADesc) override;
  void UnregisterKey(const vcl::String& AKeyName) override;
  // IQvFieldsStructureCloneServices
  void AddFields(const vcl::IPtr<IQvFieldsStructure>& ASource) override;
  bool AddField(const vcl::IPtr<IQvFieldsStructure>& ASource, const vcl::String& AName,
                const vcl::String& ANewName) override;
  void AddFieldDesc(const TQvBusinessFieldDescRecord* ADesc, const vcl::String& ANewName) override;
  void AddFieldArray(const TQvBusinessFieldDescArray& AArray) override;
  // IQvKeysStructureCloneServices
  void AddKeys(const vcl::IPtr<IQvKeysStructure>& ASource) override;
  bool AddKey(const vcl::IPtr<IQvKeysStructure>& ASource, const vcl::String& AName) override;
  void AddKeyDesc(const TQvBusinessKeyDescRecord* ADesc) override;

  /// Empties the structure: fields, keys, counts and flags as when it was made.
  virtual void Clear();

 protected:
  /// A new clone object for AFilter; AIsNew tells whether it still has to be filled.
  virtual vcl::IPtr<TQvStructure> CreateClone(const TQvStructureCloneRecord& AFilter, bool& AIsNew);
  /// Called after a clone was made or found.
  virtual void AfterClone(const vcl::IPtr<TQvStructure>& AClone, const TQvStructureCloneRecord& AFilter, bool AIsNew);
  /// The fixed-field naming rule: QvError 1544 for a fixed field named with a user prefix.
  virtual void ValidateFieldName(const TQvBusinessFieldDescRecord& ADesc);
  /// Registers a record by reference (its position is its index); the structure holds a share of it.
  void AddFieldRecord(std::shared_ptr<TQvBusinessFieldDescRecord> ADesc);
  /// Called after a field was added or taken away; nothing here.
  virtual void FieldsChanged() {}

 private:
  class TKeysView;
  void ValidateAndComplete(TQvBusinessFieldDescRecord& ADesc);
  /// Adds copies of ADescs through the clone services: every copy is validated, against the fields
  /// held and the others of the batch, before any is added, so a refused one adds none.
  void AddFieldCopies(const std::vector<std::pair<const TQvBusinessFieldDescRecord*, vcl::String>>& ADescs);
  void AddKeyCopy(const TQvBusinessKeyDescRecord& ADesc);
  void CheckKeyName(const vcl::String& AName);
  void RebuildFieldIndexes();
  /// Codes are not unique from now on: no lookup by code any more.
  void GiveUpUniqueCodes();
  void RebuildKeyIndex();

  // The records are shared with the clones made of this structure and with the structures that took
  // its keys (AddKeys): a record lives while any of them still lists it, so emptying or unregistering
  // here never leaves another structure pointing at a freed record.
  std::vector<std::shared_ptr<TQvBusinessFieldDescRecord>> FFieldDescriptors;
  vcl::Integer FExtraFieldCount = 0;
  std::map<vcl::Integer, vcl::Integer> FFieldCodes;
  std::map<vcl::String, vcl::Integer> FFieldNames;
  std::vector<std::shared_ptr<TQvBusinessKeyDescRecord>> FKeyDescriptors;
  std::map<vcl::String, vcl::Integer> FKeyNames;
  bool FCloned = false;
  bool FHasUniqueCodes = true;
  bool FHasHistoryField = false;
  vcl::TFormatSettings FSettings;
  std::unique_ptr<TKeysView> FKeysView;
};

/// A structure made outside the manager: no fixed-field naming rule.
class TQvNewStructure : public TQvStructure {
  VCL_CLASS(TQvNewStructure, TQvStructure)
 protected:
  void ValidateFieldName(const TQvBusinessFieldDescRecord&) override {}
};

/// The clone of a structure: its fields are the source's records; the source is kept alive.
class TQvClonedStructure : public TQvStructure {
  VCL_CLASS(TQvClonedStructure, TQvStructure)
 public:
  explicit TQvClonedStructure(vcl::IPtr<IQvStructure> ASource) : FSourceStructure(std::move(ASource)) {}
  bool GetCloned() override { return true; }
  vcl::String GetClsid() override { return FSourceStructure->GetClsid(); }
  /// Registers the source's record by reference.
  void AddShared(std::shared_ptr<TQvBusinessFieldDescRecord> ADesc) { AddFieldRecord(std::move(ADesc)); }

 private:
  vcl::IPtr<IQvStructure> FSourceStructure;
};

/// The structure the manager keeps for one business class; it caches its clones by filter.
class TQvManagerStructure : public TQvStructure, public IQvManagerStructure {
  VCL_CLASS(TQvManagerStructure, TQvStructure)
  VCL_INTERFACES(TQvStructure, IQvManagerStructure)
 public:
  explicit TQvManagerStructure(vcl::String AStructureClsid) : FStructureClsid(std::move(AStructureClsid)) {}
  ~TQvManagerStructure() override;
  bool GetCloned() override { return false; }
  vcl::String GetClsid() override { return FStructureClsid; }
  /// As for any structure; threads that read the filled structure may clone it at the same time.
  vcl::IPtr<IQvFieldsStructure> Clone(const TQvStructureCloneRecord* AFilter) override;
  void ReleaseClonedStructures() override;
  void Clear() override;
  /// How many clones are cached.
  size_t ClonedCount() const;

 protected:
  vcl::IPtr<TQvStructure> CreateClone(const TQvStructureCloneRecord& AFilter, bool& AIsNew) override;
  void AfterClone(const vcl::IPtr<TQvStructure>& AClone, const TQvStructureCloneRecord& AFilter, bool AIsNew) override;
  /// The kept clones list the fields as they were: they are dropped, and the next clone asked for
  /// lists the fields as they are now (clones handed out keep what they list).
  void FieldsChanged() override { ReleaseClonedStructures(); }

 private:
  /// The whole filter as it decides which fields a clone has: two filters share a clone only when
  /// they are equal.
  using TFilterKey = std::tuple<uint32_t, uint32_t, vcl::Integer, vcl::Integer>;
  static TFilterKey KeyOf(const TQvStructureCloneRecord& AFilter);
  std::map<TFilterKey, vcl::IPtr<TQvStructure>> FFldsClonedStructures;
  mutable std::mutex FClonesLock;  // guards FFldsClonedStructures
  vcl::String FStructureClsid;
};

/// The structure manager: one structure per business class, kept under a reader/writer lock.
class TQvStructureManager : public vcl::TInterfacedObject, public IQvStructureManager, public IQvStructureManagerService {
  VCL_CLASS(TQvStructureManager, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvStructureManager, IQvStructureManagerService)
 public:
  TQvStructureManager() = default;
  /// Resets every kept structure and the null structure (releasing their clones, which hold them)
  /// before the references go.
  ~TQvStructureManager() override;

  void GetStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) override;
  void GetStructure(const vcl::String& APackedClsid, const vcl::TGUID& AIID, void** AObj) override;
  bool FindStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) override;
  bool FindStructure(const vcl::String& APackedClsid, const vcl::TGUID& AIID, void** AObj) override;
  void NewStructure(const vcl::TGUID& AIID, void** AObj) override;
  void NullStructure(const vcl::TGUID& AIID, void** AObj) override;
  void RemoveStructure(const vcl::TGUID& ACLSID) override;
  void ResetStructure(const vcl::TGUID& ACLSID) override;

 protected:
  /// The structure made for a class not kept yet: a TQvManagerStructure of that class.
  virtual vcl::IPtr<vcl::IInterface> CreateStructure(const vcl::String& AClsid);

 private:
  static void Reset(const vcl::IPtr<vcl::IInterface>& AStructure);
  std::map<vcl::String, vcl::IPtr<vcl::IInterface>> FStructureList;
  vcl::IPtr<vcl::IInterface> FNullStructure;
  std::shared_mutex FMREW;
};

/// The unit's start-up: creates the one structure manager and registers it for StructureManager,
/// and installs the object layer's answers to the backend's entity queries (EntityModel).
void InitializeBusinessStructureUnit();
/// The unit's end: removes the entity queries' model, unregisters and releases the manager.
void FinalizeBusinessStructureUnit();

class CFxStructure {
 public:
  CFxStructure() = delete;

  /// AField's Clear.
  static void ClearFieldStructure(TQvBusinessFieldDescRecord& AField) { AField.Clear(); }
  /// AKey's Clear.
  static void ClearKeyStructure(TQvBusinessKeyDescRecord& AKey) { AKey.Clear(); }
  /// True when the whole of AName is a name that can stand in SQL as it is: a letter or underscore
  /// followed by letters, digits, underscores or dollar signs. A text of several lines is no name,
  /// whatever its lines are.
  static bool ValidateNameForSQL(const vcl::String& AName);
};

}  // namespace business
