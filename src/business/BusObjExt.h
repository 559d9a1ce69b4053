// Extensions of business objects: small objects that add a stored field to an object (audit fields,
// a hash), describe computed fields (unit quantities), copy related data when one object is
// assigned from another, or validate fields. Business classes plug them in through CFxBOExt:
//
//   factory = CFxBOExt::CreatedAt(kCreatedAtCode);       // once per business class
//   factory->RegisterStructure(classId);                  // the field joins the class's structure
//   factory->InitObject(object);                          // per object: the extension is added to it
//   CFxBOExt::AddFieldInfo(object, CFxBOExt::UnitQuantityField(object, u"Q", u"UnitRate", u"Quantity"));
//
// The business object belongs to the host: it keeps its extensions, answers QueryInterface for
// them and calls them (Initialize after adding, InitNewIdentity for a new identity, AfterConnect
// after connecting to an object space, BeforeSaveBlock before saving, the field operations when its
// fields are read, written, resolved or validated). An extension refers to its object without
// counting it: the object owns the extension.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "base/Interface.h"
#include "business/BusinessFields.h"
#include "business/BusinessObjects.h"
#include "business/FieldAccess.h"
#include "business/MonikerFactory.h"
#include "core/Params.h"

namespace business {

// ---- the extensions' interfaces ----

/// An extension that stores or resolves a field of its object.
struct IQvBOStructureExtension : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{41A68085-493E-4DCB-80BA-5D29050A5BA1}");
  virtual void Initialize() = 0;
  virtual void InitNewIdentity() = 0;
  virtual void AfterConnect() = 0;
  virtual void BeforeSaveBlock() = 0;
  /// For its own field: sets AValue false (the host's date validation is skipped) and answers true.
  virtual bool AllowDateValidate(vcl::Integer ACode, bool& AValue) = 0;
  /// For its own field: puts the value into AValue and answers true.
  virtual bool GetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) = 0;
  /// For its own field: takes the value from AValue and answers true.
  virtual bool SetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) = 0;
  virtual bool HasField(vcl::Integer ACode) = 0;
  virtual vcl::IPtr<IQvBusinessMoniker> ResolveReference(vcl::Integer ACode) = 0;
  virtual bool GetFieldRollInfo(vcl::Integer ACode, vcl::TGUID& ARollClassID, vcl::Integer& ARollMask) = 0;

 protected:
  ~IQvBOStructureExtension() = default;
};

struct IQvBOValidationExtension : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9F0B2B7E-14F5-44E1-9619-F23DEB72013F}");
  virtual bool Validate() = 0;
  /// False only when a validation message was recorded for the field.
  virtual bool FieldValidate(vcl::Integer ACode) = 0;

 protected:
  ~IQvBOValidationExtension() = default;
};

/// Made once per business class: registers its field and extends every new object.
struct IQvBOFactoryExtension : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E69FF5D7-4099-4328-930F-7C4EC10375FC}");
  /// Adds a new extension to the object (not counted by the caller: the object keeps it).
  virtual void InitObject(vcl::IInterface* AObj) = 0;
  virtual void RegisterStructure(const vcl::TGUID& AClassID) = 0;

 protected:
  ~IQvBOFactoryExtension() = default;
};

/// A function of the host that copies related data when an object is assigned from another.
struct IQvBOAssignFunc : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6895D413-1981-482A-B539-E261346EFF88}");
  virtual void GetID(vcl::TGUID& AID) = 0;
  virtual bool GetActive() = 0;
  virtual void AssignFrom(const vcl::IPtr<IQvBusinessObject>& ASource) = 0;
  virtual void SetSourceFunc(const vcl::IPtr<IQvBOAssignFunc>& AFunc) = 0;
  virtual void SaveRelatedObjects() = 0;

 protected:
  ~IQvBOAssignFunc() = default;
};

struct IQvBOAssignExtension : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0EC2BEB3-1493-428F-8ABC-FA19829B53C3}");
  virtual void AddAssignFunc(const vcl::IPtr<IQvBOAssignFunc>& AAssignFunc) = 0;
  virtual void Assign(const vcl::IPtr<IQvBusinessObject>& ASource) = 0;
  virtual void SaveRelatedObjectsFromAssign() = 0;
  virtual vcl::IPtr<IQvBOAssignFunc> GetAssignFunc(vcl::Integer AIndex) = 0;
  virtual vcl::Integer GetCount() = 0;
  virtual vcl::IPtr<IQvBOAssignFunc> FindAssignFunc(const vcl::TGUID& AID) = 0;

 protected:
  ~IQvBOAssignExtension() = default;
};

struct IQvCreatedAt : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7CEB91D9-80B6-4D9B-8CEC-B9D443F432BE}");
  virtual vcl::TDateTime GetValue() = 0;
  virtual void SetValue(vcl::TDateTime AValue) = 0;

 protected:
  ~IQvCreatedAt() = default;
};

/// The description of a computed field.
struct IQvFieldInfo : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3D002346-B077-4BB1-BB41-63C7FFC91269}");
  virtual vcl::Integer GetCode() = 0;
  virtual vcl::String GetName() = 0;
  virtual vcl::String GetDisplayLabel() = 0;
  virtual vcl::Integer GetSize() = 0;
  virtual vcl::Integer GetPrecision() = 0;
  virtual vcl::Integer GetDisplayPrecision() = 0;
  virtual vcl::String GetDisplayFormat() = 0;
  virtual bool Validate() = 0;

 protected:
  ~IQvFieldInfo() = default;
};

struct IQvFieldInfoExtension : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{05697D2C-FC0F-4816-A91F-278193DD3DD1}");
  virtual void AddField(const vcl::IPtr<IQvFieldInfo>& AField) = 0;
  /// The field info of that name; null when there is none.
  virtual vcl::IPtr<IQvFieldInfo> FindField(const vcl::String& AName) = 0;
  /// As FindField; a missing one is an assertion failure.
  virtual vcl::IPtr<IQvFieldInfo> GetField(const vcl::String& AName) = 0;

 protected:
  ~IQvFieldInfoExtension() = default;
};

struct IQvUnitQuantityFieldInfo : IQvFieldInfo {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{37285565-0477-4499-AAD2-FF47DC650B63}");
  /// Whether the object's current quantity fits AIndivisibleQuantity at its current unit rate.
  virtual bool TestForIndivisibleQuantity(double AIndivisibleQuantity) = 0;

 protected:
  ~IQvUnitQuantityFieldInfo() = default;
};

// ---- what the extensions need of the host's business object ----

struct IQvBusinessObjectExtensionInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BF7A4E3E-D470-4501-9D44-DDA2CC00CB1F}");
  /// A moniker owned and cached by the object.
  virtual vcl::IPtr<IQvBusinessMoniker> CreateOwnedCachedMoniker(vcl::Integer AMonID, const vcl::TGUID& ACLSID,
                                                                  const vcl::String& AName) = 0;
  /// Marks the object changed.
  virtual void SetUpdated() = 0;

 protected:
  ~IQvBusinessObjectExtensionInternals() = default;
};

struct IQvBOExtensionLookup : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{91C37461-6F65-421F-8A7B-D35C22B799B6}");
  /// The object's extension that implements AIID, when it has one.
  virtual bool FindExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) = 0;

 protected:
  ~IQvBOExtensionLookup() = default;
};

struct IQvBOExtensionRegistration : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4CBBA8EB-74AC-447B-8F9D-CD58A874AC03}");
  /// The object keeps the extension and answers QueryInterface for its interfaces.
  virtual void AddExtension(const vcl::IPtr<vcl::IInterface>& AExtension) = 0;

 protected:
  ~IQvBOExtensionRegistration() = default;
};

struct IQvSaveTimestamp : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BB1D4AA0-547A-11D5-A0BB-001060902721}");
  /// The date-time a save stamps.
  virtual vcl::TDateTime GetSaveTimestamp() = 0;

 protected:
  ~IQvSaveTimestamp() = default;
};

struct IQvHashDataSource : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F88E73CC-8621-4496-9AA7-D03B831C4645}");
  /// The stream whose whole content is hashed; it stays the object's.
  virtual vcl::TStream* GetHashData() = 0;

 protected:
  ~IQvHashDataSource() = default;
};


// ---- field extensions ----

/// The base of the field extensions: acts for its own field code only; every operation does
/// nothing and answers false here.
class TQvFieldExtension : public vcl::TInterfacedObject, public IQvBOStructureExtension {
  VCL_CLASS(TQvFieldExtension, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOStructureExtension)
 public:
  /// AObj is the business object (not counted; must not be null: assertion).
  TQvFieldExtension(vcl::IInterface* AObj, vcl::Integer AFieldCode);

  void Initialize() override {}
  void InitNewIdentity() override {}
  void AfterConnect() override {}
  void BeforeSaveBlock() override {}
  bool AllowDateValidate(vcl::Integer, bool&) override { return false; }
  bool GetFieldValue(vcl::Integer, core::TQvParameter*) override { return false; }
  bool SetFieldValue(vcl::Integer, core::TQvParameter*) override { return false; }
  bool HasField(vcl::Integer ACode) override { return ACode == FFieldCode; }
  vcl::IPtr<IQvBusinessMoniker> ResolveReference(vcl::Integer) override { return nullptr; }
  bool GetFieldRollInfo(vcl::Integer, vcl::TGUID&, vcl::Integer&) override { return false; }

  vcl::Integer FieldCode() const noexcept { return FFieldCode; }

 protected:
  /// The object as one of its interfaces; null when it has not that one.
  template <class I>
  vcl::IPtr<I> ObjAs() const {
    vcl::IPtr<I> result;
    vcl::Supports<I>(FObj, result);
    return result;
  }
  /// The object's state set (none when it is no business object).
  TQvBusinessObjectStates ObjState() const;
  void MarkUpdated() const;

  vcl::IInterface* FObj;
  vcl::Integer FFieldCode;
};
/// Makes an extension of one class for an object and a field code.
using TQvFieldExtensionClass = vcl::IPtr<TQvFieldExtension> (*)(vcl::IInterface* AObj, vcl::Integer AFieldCode);
template <class T>
TQvFieldExtensionClass FieldExtensionClass() {
  return [](vcl::IInterface* AObj, vcl::Integer ACode) -> vcl::IPtr<TQvFieldExtension> {
    return vcl::New<T>(AObj, ACode);
  };
}

/// A stored date-time field.
class TQvDateTimeExtension : public TQvFieldExtension {
  VCL_CLASS(TQvDateTimeExtension, TQvFieldExtension)
 public:
  using TQvFieldExtension::TQvFieldExtension;
  void InitNewIdentity() override { FValue = 0; }
  bool AllowDateValidate(vcl::Integer ACode, bool& AValue) override;
  bool GetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) override;
  bool SetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) override;
  vcl::TDateTime GetValue() const { return FValue; }
  /// A different value is kept and marks the object updated.
  void SetValue(vcl::TDateTime AValue);

 protected:
  vcl::TDateTime FValue = 0;
};

/// When the object was created: stamped with the save timestamp when a new object is saved.
class TQvCreatedAtExtension : public TQvDateTimeExtension, public IQvCreatedAt {
  VCL_CLASS(TQvCreatedAtExtension, TQvDateTimeExtension)
  VCL_INTERFACES(TQvDateTimeExtension, IQvCreatedAt)
 public:
  using TQvDateTimeExtension::TQvDateTimeExtension;
  void BeforeSaveBlock() override;
  vcl::TDateTime GetValue() override { return FValue; }
  void SetValue(vcl::TDateTime AValue) override { TQvDateTimeExtension::SetValue(AValue); }
};

/// When the object was last corrected: stamped when an object that is not new is saved.
class TQvCorrectedAtExtension : public TQvDateTimeExtension, public IQvCreatedAt {
  VCL_CLASS(TQvCorrectedAtExtension, TQvDateTimeExtension)
  VCL_INTERFACES(TQvDateTimeExtension, IQvCreatedAt)
 public:
  using TQvDateTimeExtension::TQvDateTimeExtension;
  void BeforeSaveBlock() override;
  vcl::TDateTime GetValue() override { return FValue; }
  void SetValue(vcl::TDateTime AValue) override { TQvDateTimeExtension::SetValue(AValue); }
};

/// A stored text field.
class TQvStringExtension : public TQvFieldExtension {
  VCL_CLASS(TQvStringExtension, TQvFieldExtension)
 public:
  using TQvFieldExtension::TQvFieldExtension;
  void InitNewIdentity() override { SetValue({}); }
  bool GetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) override;
  bool SetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) override;
  const vcl::String& GetValue() const { return FValue; }
  /// A different value (case-sensitive) is kept and marks the object updated.
  void SetValue(const vcl::String& AValue);

 protected:
  vcl::String FValue;
};

/// The SHA-1 digest, as standard Base64 (28 characters), of the object's hash data, recomputed
/// before every save.
class TQvHashSHA1Extension : public TQvStringExtension {
  VCL_CLASS(TQvHashSHA1Extension, TQvStringExtension)
 public:
  using TQvStringExtension::TQvStringExtension;
  void BeforeSaveBlock() override;
};

/// A stored link to another business object, held as a moniker owned by the object.
class TQvBusinessMonikerExtension : public TQvFieldExtension, public IQvBOValidationExtension {
  VCL_CLASS(TQvBusinessMonikerExtension, TQvFieldExtension)
  VCL_INTERFACES(TQvFieldExtension, IQvBOValidationExtension)
 public:
  using TQvFieldExtension::TQvFieldExtension;
  void Initialize() override;
  void InitNewIdentity() override;
  void AfterConnect() override;
  bool GetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) override;
  bool SetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) override;
  vcl::IPtr<IQvBusinessMoniker> ResolveReference(vcl::Integer ACode) override;
  bool GetFieldRollInfo(vcl::Integer ACode, vcl::TGUID& ARollClassID, vcl::Integer& ARollMask) override;
  bool Validate() override { return true; }
  bool FieldValidate(vcl::Integer ACode) override;

  const vcl::IPtr<IQvBusinessMoniker>& GetValue_ID() const { return FValue_ID; }
  /// Takes AValue over when its identifier differs, and marks the object updated.
  void SetValue_ID(const vcl::IPtr<IQvBusinessMoniker>& AValue);
  virtual vcl::TGUID GetCLSID() const = 0;
  virtual vcl::TGUID GetRollClassID() const = 0;

 protected:
  /// Sets the held moniker's identifier.
  void SetOID(const vcl::String& AOID);
  /// The current user's identifier in the object's object space ("SUPER00000" without a company).
  vcl::String CurrentUserID() const;

  vcl::IPtr<IQvBusinessMoniker> FValue_ID;
};

/// The user who created the object.
class TQvCreatedByExtension : public TQvBusinessMonikerExtension {
  VCL_CLASS(TQvCreatedByExtension, TQvBusinessMonikerExtension)
 public:
  using TQvBusinessMonikerExtension::TQvBusinessMonikerExtension;
  void InitNewIdentity() override { SetOID(CurrentUserID()); }
  vcl::TGUID GetCLSID() const override;
  vcl::TGUID GetRollClassID() const override;
};

/// The user who last corrected the object.
class TQvCorrectedByExtension : public TQvBusinessMonikerExtension {
  VCL_CLASS(TQvCorrectedByExtension, TQvBusinessMonikerExtension)
 public:
  using TQvBusinessMonikerExtension::TQvBusinessMonikerExtension;
  void BeforeSaveBlock() override;
  vcl::TGUID GetCLSID() const override;
  vcl::TGUID GetRollClassID() const override;
};

/// Registers one field in a class's structure and extends each new object with its extension.
class TQvFieldFactoryExtension : public vcl::TInterfacedObject, public IQvBOFactoryExtension {
  VCL_CLASS(TQvFieldFactoryExtension, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOFactoryExtension)
 public:
  TQvFieldFactoryExtension(TQvFieldExtensionClass AExtensionClass, const TQvBusinessFieldDescRecord& AField)
      : FExtensionClass(AExtensionClass), FField(AField) {}
  void InitObject(vcl::IInterface* AObj) override;
  void RegisterStructure(const vcl::TGUID& AClassID) override;
  const TQvBusinessFieldDescRecord& Field() const noexcept { return FField; }

 private:
  TQvFieldExtensionClass FExtensionClass;
  TQvBusinessFieldDescRecord FField;
};

/// The computed-field descriptions of an object, by name (case ignored).
class TQvFieldInfoExtension : public vcl::TInterfacedObject, public IQvBOValidationExtension,
                              public IQvFieldInfoExtension {
  VCL_CLASS(TQvFieldInfoExtension, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOValidationExtension, IQvFieldInfoExtension)
 public:
  /// A second info of the same name is an assertion failure.
  void AddField(const vcl::IPtr<IQvFieldInfo>& AField) override;
  vcl::IPtr<IQvFieldInfo> FindField(const vcl::String& AName) override;
  vcl::IPtr<IQvFieldInfo> GetField(const vcl::String& AName) override;
  bool Validate() override { return true; }
  /// False when an info of that code fails its Validate.
  bool FieldValidate(vcl::Integer ACode) override;

 private:
  std::vector<vcl::IPtr<IQvFieldInfo>> FFields;
  std::map<vcl::String, size_t> FNames;  // upper-cased name -> position
};

/// A quantity in another unit: its precision follows the unit rate of the object's current unit.
class TQvUnitQuantityFieldInfo : public vcl::TInterfacedObject, public IQvUnitQuantityFieldInfo {
  VCL_CLASS(TQvUnitQuantityFieldInfo, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvUnitQuantityFieldInfo, IQvFieldInfo)
 public:
  /// Code, size and precision from the object's description of AName; the quantity precision from
  /// that of AQuantityField. AObj must not be null (assertion).
  TQvUnitQuantityFieldInfo(vcl::IInterface* AObj, const vcl::String& AName, const vcl::String& AUnitRateField,
                           const vcl::String& AQuantityField);
  vcl::Integer GetCode() override { return FCode; }
  vcl::String GetName() override { return FName; }
  vcl::String GetDisplayLabel() override;
  vcl::Integer GetSize() override { return FSize; }
  /// The quantity precision less the decimal places of the current unit rate.
  vcl::Integer GetPrecision() override;
  vcl::Integer GetDisplayPrecision() override { return FPrecision; }
  vcl::String GetDisplayFormat() override;
  bool Validate() override { return true; }
  bool TestForIndivisibleQuantity(double AIndivisibleQuantity) override;

 protected:
  vcl::IInterface* FObj;
  vcl::Integer FCode = 0;
  vcl::String FName;
  vcl::String FDisplayLabel;
  bool FDisplayLabelRead = false;
  vcl::Integer FSize = 0;
  vcl::Integer FPrecision = 0;
  vcl::String FUnitRateField;
  vcl::String FQuantityField;
  vcl::Integer FQuantityPrecision = 0;
};

/// The same without a quantity field of its own: AName is the quantity; precision 6.
class TQvUnitQuantityWithoutQuantityFieldInfo : public TQvUnitQuantityFieldInfo {
  VCL_CLASS(TQvUnitQuantityWithoutQuantityFieldInfo, TQvUnitQuantityFieldInfo)
 public:
  TQvUnitQuantityWithoutQuantityFieldInfo(vcl::IInterface* AObj, const vcl::String& AName,
                                          const vcl::String& AUnitRateField);
};

/// The host's assign functions of an object.
class TQvAssignExtension : public vcl::TInterfacedObject, public IQvBOAssignExtension {
  VCL_CLASS(TQvAssignExtension, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOAssignExtension)
 public:
  void AddAssignFunc(const vcl::IPtr<IQvBOAssignFunc>& AAssignFunc) override { FAssignFuncs.push_back(AAssignFunc); }
  /// Pairs each function with the source's function of the same ID (when the source has the
  /// extension), then runs every active function's AssignFrom.
  void Assign(const vcl::IPtr<IQvBusinessObject>& ASource) override;
  void SaveRelatedObjectsFromAssign() override;
  /// EListError outside.
  vcl::IPtr<IQvBOAssignFunc> GetAssignFunc(vcl::Integer AIndex) override;
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(FAssignFuncs.size()); }
  vcl::IPtr<IQvBOAssignFunc> FindAssignFunc(const vcl::TGUID& AID) override;

 private:
  std::vector<vcl::IPtr<IQvBOAssignFunc>> FAssignFuncs;
};

/// The standard extensions, for business classes to plug in.
class CFxBOExt {
 public:
  CFxBOExt() = delete;
  /// Adds AField to the object's field-info extension, creating the extension on first use.
  static void AddFieldInfo(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::IPtr<IQvFieldInfo>& AField);
  /// Null when the object has no field-info extension or no such field.
  static vcl::IPtr<IQvFieldInfo> FindFieldInfo(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AFieldName);
  /// As FindFieldInfo; a missing one is an assertion failure "Field info "<name>" not found".
  static vcl::IPtr<IQvFieldInfo> GetFieldInfo(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AFieldName);
  /// New field infos, not yet attached (pass them to AddFieldInfo).
  static vcl::IPtr<IQvFieldInfo> UnitQuantityField(const vcl::IPtr<IQvBusinessObject>& AObj, const vcl::String& AName,
                                                   const vcl::String& AUnitRateField, const vcl::String& AQuantityField);
  static vcl::IPtr<IQvFieldInfo> UnitQuantityWithOutQuantityField(const vcl::IPtr<IQvBusinessObject>& AObj,
                                                                  const vcl::String& AName,
                                                                  const vcl::String& AUnitRateField);
  /// The audit and hash fields ("CreatedAt$DATE", "CorrectedAt$DATE", "CreatedBy_ID",
  /// "CorrectedBy_ID", "Hash") with the field code AFieldCode.
  static vcl::IPtr<IQvBOFactoryExtension> CreatedAt(vcl::Integer AFieldCode);
  static vcl::IPtr<IQvBOFactoryExtension> CorrectedAt(vcl::Integer AFieldCode);
  static vcl::IPtr<IQvBOFactoryExtension> CreatedBy(vcl::Integer AFieldCode);
  static vcl::IPtr<IQvBOFactoryExtension> CorrectedBy(vcl::Integer AFieldCode);
  static vcl::IPtr<IQvBOFactoryExtension> HashSHA1(vcl::Integer AFieldCode);
  /// The validations of quantities and prices of document rows, not yet attached.
  static vcl::IPtr<IQvBOValidationExtension> IndivisibleQuantityValidation(
      const vcl::IPtr<IQvBusinessObject>& AObj, const vcl::String& AQuantityField, const vcl::String& AStoreCardField,
      const vcl::String& AQUnitField, const vcl::String& AUnitRateField, const vcl::String& ARowTypeField,
      const vcl::String& AValidationMessage);
  static vcl::IPtr<IQvBOValidationExtension> TotalPriceValidation(const vcl::IPtr<IQvBusinessObject>& AObj);
  /// Adds the function to the object's assign extension, creating the extension on first use.
  static void AddAssignFunc(const vcl::IPtr<IQvBusinessObject>& AObj, const vcl::IPtr<IQvBOAssignFunc>& AAssignFunc);
};

}  // namespace business
