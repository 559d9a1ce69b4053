// The business-object layer as the module declares it for the hosting application: business objects,
// the monikers that stand for them, lists of monikers, data rows, JSON Web Token settings, the load
// cache and the script cache. The host implements every interface here except the list of monikers;
// the module's collections, packages, caches and evaluators call the host only through them.
//
//   vcl::IPtr<IQvListOfMonikers> list = TQvListOfMonikers::New();
//   list->Add(moniker);                                  // the list keeps the moniker alive
//   if (!moniker->GetIsNull()) moniker->GetBusinessObject()->GetOID();
//
// Identifiers and operation order are part of the contract with the host.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/DbTypes.h"
#include "base/Classes.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "business/BusinessFields.h"
#include "core/Params.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QALJwt.h"
#include "runtime/QRLFunctional.h"
#include "runtime/QvList.h"

namespace qrl {
class TQvCOMObject;
}

namespace business {

struct IQvBusinessMoniker;
struct IQvKeysDefinition;
struct IQvObjectSpace;
struct IQvFieldsStructure;
struct TValidationRec;

enum TQvBusinessObjectState : uint8_t { osNew, osUpdated, osInvalid, osDeleted, osMarkForDelete };
/// A set of object states: bit n stands for the state of ordinal n.
using TQvBusinessObjectStates = uint8_t;
constexpr TQvBusinessObjectStates ObjectState(TQvBusinessObjectState AState) {
  return static_cast<TQvBusinessObjectStates>(1u << AState);
}

enum TQvJWTSettingArea : uint8_t { jtsaAPILogin, jtsaExternalAPILogin };

/// A business object of the host.
struct IQvBusinessObject : backend::IEntity {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CA2D6CE2-A9E3-11D1-950D-0000E8D78F59}");
  /// The set of the object's states.
  virtual TQvBusinessObjectStates GetState() = 0;
  /// The object's current identifier.
  virtual vcl::String GetOID() = 0;
  virtual vcl::Integer GetVersion() = 0;
  virtual vcl::String GetDisplayName() = 0;
  virtual vcl::String GetDisplayTypeName() = 0;
  virtual vcl::String GetDisplayNameForSort() = 0;
  virtual bool GetValidated() = 0;
  virtual bool GetSoftValidated() = 0;
  virtual bool GetIsCorrected() = 0;
  /// Whether the fields were changed since the object was loaded.
  virtual bool IsFieldChange(vcl::Integer ACode) = 0;
  virtual bool IsFieldChange(const vcl::String& AFieldName) = 0;
  virtual bool IsFieldChange(const std::vector<vcl::Integer>& ACodes) = 0;
  virtual bool IsFieldChange(const std::vector<vcl::String>& AFieldNames) = 0;
  virtual void GetValidateErrors(vcl::TStrings* AStrings) = 0;
  virtual vcl::String GetValidateTextErrors() = 0;
  virtual qrl::CoreTypes::TVec<TValidationRec> GetValidations() = 0;
  virtual void ClearValidateErrors() = 0;
  virtual vcl::String GetErrorMsg(vcl::String& ErrorFld) = 0;
  virtual bool GetExplicitTransaction() = 0;
  virtual void SetExplicitTransaction(bool Value) = 0;
  virtual void New() = 0;
  virtual void NewWithoutIdentity() = 0;
  virtual void Save() = 0;
  virtual void Delete() = 0;
  virtual void MarkForDelete() = 0;
  virtual void Refresh() = 0;
  virtual void Load(const vcl::String& AOID, const core::TQvParameters* AData) = 0;
  virtual bool Test(const vcl::String& AOID) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate(bool ACallSetUpdateOnFinalEnd) = 0;
  virtual bool Validate() = 0;
  virtual bool Validate(bool AValidateAll) = 0;
  virtual bool SoftValidate() = 0;
  virtual void Correct() = 0;
  virtual bool SoftDelete() = 0;
  virtual bool CanDelete() = 0;
  virtual vcl::IPtr<IQvBusinessMoniker> CreateMoniker() = 0;
  virtual void PopulateKeys(vcl::TStrings* AKeys, const vcl::IPtr<IQvKeysDefinition>& ADefinition) = 0;
  virtual void BindToMaster(qrl::TQvCOMObject* AObject) = 0;
  virtual void UnbindFromMaster(qrl::TQvCOMObject* AObject) = 0;
  virtual void Assign(const vcl::IPtr<IQvBusinessObject>& ASource) = 0;
  virtual void FakeAssign(const vcl::IPtr<IQvBusinessObject>& ASource) = 0;
  virtual void Prefill() = 0;
  virtual vcl::IPtr<IQvBusinessObject> Clone() = 0;
  virtual vcl::TGUID GetSecurityID() = 0;
  virtual vcl::TGUID GetDefaultDynSourceID() = 0;
  virtual bool CanModifyField(vcl::Integer AFieldCode) = 0;
  virtual bool CanModifyField(const vcl::String& AFieldName) = 0;
  virtual bool CanUpdateField(vcl::Integer AFieldCode) = 0;
  virtual bool CanUpdateField(const vcl::String& AFieldName) = 0;
  virtual void BeginModifyFields() = 0;
  virtual void EndModifyFields() = 0;
  virtual void DwarfSave(vcl::Integer ADwarfCode) = 0;
  virtual void Invalidate() = 0;
  virtual bool NeedSave() = 0;
  virtual bool NeedValidate() = 0;
  virtual void SetUserFieldByName(const vcl::String& AName, core::TQvParameter* AValue) = 0;
  virtual void GetUserFieldByName(const vcl::String& AName, core::TQvParameter* AValue) = 0;
  virtual bool CanGetUserDefinedFields() = 0;
  virtual vcl::String UserDataTableName() = 0;
  virtual vcl::String HistoryDataTableName() = 0;
  virtual bool DifferentFromOriginal(vcl::Integer AFieldCode) = 0;
  virtual bool DifferentFromOriginal(const vcl::String& AFieldName) = 0;
  virtual bool CanAssignRow() = 0;
  virtual void GetOriginalValue(const vcl::String& AFieldName, vcl::String& AResult) = 0;
  virtual void GetOriginalValue(const vcl::String& AFieldName, double& AResult) = 0;
  virtual void GetOriginalValue(const vcl::String& AFieldName, vcl::Integer& AResult) = 0;
  virtual void GetOriginalValue(const vcl::String& AFieldName, bool& AResult) = 0;
  /// The date-time form: a TDateTime is a double, so this overload has its own name.
  virtual void GetOriginalDateTimeValue(const vcl::String& AFieldName, vcl::TDateTime& AResult) = 0;
  virtual void GetOriginalValues(vcl::TStrings* AFields, core::TQvParameters* AValues) = 0;
  virtual void CopyFieldValueFrom(const vcl::IPtr<IQvBusinessObject>& ASource, const vcl::String& AFieldName) = 0;
  virtual void CopyFieldValuesFrom(const vcl::IPtr<IQvBusinessObject>& ASource, const vcl::TStrings* AFieldNames,
                                   bool AOnlyModifiable) = 0;
  virtual void CopyFieldValuesFrom(const vcl::IPtr<IQvBusinessObject>& ASource, const vcl::String& AFieldNames,
                                   bool AOnlyModifiable) = 0;
  virtual void CopyUserFieldValuesFrom(const vcl::IPtr<IQvBusinessObject>& ASource, bool AOnlyReplicateable,
                                       bool AOnlyImportable) = 0;
  virtual bool IsSameUserFieldValues(const vcl::IPtr<IQvBusinessObject>& ACompare) = 0;
  virtual vcl::String GetFieldValueAsString(const vcl::String& AFieldName) = 0;
  virtual vcl::Integer GetFieldValueAsInteger(const vcl::String& AFieldName) = 0;
  virtual double GetFieldValueAsFloat(const vcl::String& AFieldName) = 0;
  virtual vcl::TDateTime GetFieldValueAsDateTime(const vcl::String& AFieldName) = 0;
  virtual vcl::TDateTime GetFieldValueAsDateTime(vcl::Integer AFieldCode) = 0;
  virtual bool GetFieldValueAsBoolean(const vcl::String& AFieldName) = 0;
  virtual vcl::TBytes GetFieldValueAsBytes(const vcl::String& AFieldName) = 0;
  virtual void SetFieldValueAsString(const vcl::String& AFieldName, const vcl::String& AValue) = 0;
  virtual void SetFieldValueAsInteger(const vcl::String& AFieldName, vcl::Integer AValue) = 0;
  virtual void SetFieldValueAsFloat(const vcl::String& AFieldName, double AValue) = 0;
  virtual void SetFieldValueAsDateTime(const vcl::String& AFieldName, vcl::TDateTime AValue) = 0;
  virtual void SetFieldValueAsBoolean(const vcl::String& AFieldName, bool AValue) = 0;
  virtual void SetFieldValueAsBytes(const vcl::String& AFieldName, const vcl::TBytes& AValue) = 0;
  virtual bool HasField(const vcl::String& AFieldName) = 0;
  virtual bool UsingField(const vcl::String& AFieldName) = 0;
  virtual void MarkAsInvalid(const vcl::String& AMsg) = 0;
  virtual bool SupportsHidden() = 0;

 protected:
  ~IQvBusinessObject() = default;
};

/// Stands for one business object, loaded or not.
struct IQvBusinessMoniker : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C8AE0621-B1B5-11D1-950D-0000E8D78F59}");
  virtual bool GetConnected() = 0;
  virtual void ConnectToObjectSpace(const vcl::IPtr<vcl::IInterface>& AObjectSpace) = 0;
  /// True when an object is bound (loaded).
  virtual bool GetBinded() = 0;
  virtual vcl::String GetOID() = 0;
  /// The object, loaded when needed.
  virtual vcl::IPtr<IQvBusinessObject> GetBusinessObject() = 0;
  virtual vcl::TGUID GetCLSID() = 0;
  /// True when the moniker refers to no object.
  virtual bool GetIsNull() = 0;
  virtual vcl::String GetDisplayName() = 0;
  virtual TQvBusinessObjectStates GetState() = 0;
  virtual vcl::String GetName() = 0;
  virtual void SetName(const vcl::String& AValue) = 0;
  virtual void Unbind() = 0;
  virtual void Save() = 0;
  virtual vcl::IPtr<backend::IEntityValues> GetEntityValues() = 0;
  virtual void SetEntityValues(const vcl::IPtr<backend::IEntityValues>& AValues) = 0;
  virtual bool IsLoaded() = 0;

 protected:
  ~IQvBusinessMoniker() = default;
};

/// A list of monikers: counted references in insertion order.
struct IQvListOfMonikers : virtual qrl::IQvList<vcl::IPtr<IQvBusinessMoniker>> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{192FE827-0F19-4608-8D9F-DB3D9043F26F}");

 protected:
  ~IQvListOfMonikers() = default;
};

/// A row of a document that has no position of its own.
struct IQvNotPositionedDataRow : virtual IQvBusinessObject {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{EEA9B7A0-4C8F-11D2-9912-00E0ED0111A9}");
  /// The header object that owns the row.
  virtual vcl::IPtr<IQvBusinessMoniker> GetHeader() = 0;

 protected:
  ~IQvNotPositionedDataRow() = default;
};

/// A positioned row of a document.
struct IQvDataRow : virtual IQvNotPositionedDataRow {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{36982361-40EE-11D2-9706-00A0245A4537}");
  virtual vcl::Integer GetPosition() = 0;
  virtual vcl::Integer GetPositionInterval() = 0;
  virtual void SetPosition(vcl::Integer AValue) = 0;
  virtual vcl::Integer GetHighestPosition() = 0;
  virtual qrl::CoreTypes::TFuncRef<vcl::IPtr<IQvBusinessMoniker>, bool> DecisionIgnoreRowPositionFunc() = 0;

 protected:
  ~IQvDataRow() = default;
};

/// The settings of JSON Web Tokens for one area of the API.
struct IQvJWTSetting : virtual IQvBusinessObject {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{64DFF110-79BE-4A1B-8443-DD69BF575DB3}");
  virtual TQvJWTSettingArea GetArea() = 0;
  virtual bool GetAllowAccessToken() = 0;
  virtual vcl::String GetPrivateKey() = 0;
  virtual vcl::String GetPrivateKeyDecrypted() = 0;
  virtual vcl::Integer GetAccessExpiration() = 0;
  virtual vcl::String GetIssuer() = 0;
  virtual bool GetAllowRefreshToken() = 0;
  virtual vcl::Integer GetRefreshExpiration() = 0;
  virtual vcl::String GetPublicKey() = 0;
  virtual vcl::String GetAudience() = 0;
  virtual qrl::TQALJWTAlgorithmId GetAlgoritm() = 0;
  virtual void SetArea(TQvJWTSettingArea AValue) = 0;
  virtual void SetAllowAccessToken(bool AValue) = 0;
  virtual void SetPrivateKey(const vcl::String& AValue) = 0;
  virtual void SetPrivateKeyDecrypted(const vcl::String& AValue) = 0;
  virtual void SetAccessExpiration(vcl::Integer AValue) = 0;
  virtual void SetIssuer(const vcl::String& AValue) = 0;
  virtual void SetAllowRefreshToken(bool AValue) = 0;
  virtual void SetRefreshExpiration(vcl::Integer AValue) = 0;
  virtual void SetPublicKey(const vcl::String& AValue) = 0;
  virtual void SetAudience(const vcl::String& AValue) = 0;
  virtual void SetAlgoritm(qrl::TQALJWTAlgorithmId AValue) = 0;

 protected:
  ~IQvJWTSetting() = default;
};

/// The host's script cache of a business class; its operations belong to the host.
struct IQvBusinessObjectHasScriptCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2B403BE7-EF25-4ADF-807C-C2B17AC4E538}");

 protected:
  ~IQvBusinessObjectHasScriptCache() = default;
};

/// Business objects loaded once per evaluation.
struct IQvBusinessObjectLoadCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A17342DB-042D-4207-B7A4-26280F211150}");
  /// The object of the class and identifier, or null.
  virtual vcl::IPtr<IQvBusinessObject> LoadBusinessObject(const vcl::TGUID& ACLSID, const vcl::String& AOID,
                                                          bool ATest) = 0;
  /// Forgets every object held.
  virtual void ClearLoadedBusinessObjects() = 0;

 protected:
  ~IQvBusinessObjectLoadCache() = default;
};

using TQvMonikerList = qrl::TQvList<vcl::IPtr<IQvBusinessMoniker>>;

/// The module's list of monikers: the platform's list of counted moniker references.
class TQvListOfMonikers : public TQvMonikerList, public virtual IQvListOfMonikers {
  VCL_CLASS(TQvListOfMonikers, TQvMonikerList)
  VCL_INTERFACES(TQvMonikerList, IQvListOfMonikers)
 public:
  /// A new empty list; the caller's reference owns it.
  static vcl::IPtr<IQvListOfMonikers> New();
};

}  // namespace business
