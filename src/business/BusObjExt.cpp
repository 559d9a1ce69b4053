/*
 * Implements business object extensions, the factories that plug them in, and the CFxBOExt helpers
 * that build both. A factory puts its field description into a class's structure, then per object
 * creates an extension with the same field code, adds it to the object and initializes it. Field
 * extensions answer reads and writes for their own code, and the audit and hash ones refresh their
 * value in BeforeSaveBlock. Field infos and assign functions are gathered in one extension per
 * object, found through the object or added on first use. Extensions and field infos keep a plain
 * pointer to their object, so they must not outlive it.
 */
#include "business/BusObjExt.h"

#include <algorithm>

#include "backend/BusinessModel.h"
#include "backend/DbOp.h"
#include "base/Contnrs.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "business/BusinessData.h"
#include "business/BusinessStructure.h"
#include "business/BusinessTexts.h"
#include "business/IndivisibleQuantity.h"
#include "business/ObjectSpaces.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLBase64.h"
#include "runtime/QRLFloat.h"

namespace business {

namespace {

// The created-by and corrected-by fields share both constants: this one selects the class of the
// linked object, the next one is handed out by GetFieldRollInfo.
constexpr vcl::TGUID kUserCLSID = vcl::GuidOf("{6DD78C10-363B-11D4-A0B8-001060902721}");
constexpr vcl::TGUID kUserRollClassID = vcl::GuidOf("{09237860-9C07-11D3-A7E4-00E0ED0111A9}");

// Null when the object lacks the interface; callers either assert on that or treat it as an
// optional ability.
template <class I>
vcl::IPtr<I> As(vcl::IInterface* AObj) {
  vcl::IPtr<I> result;
  vcl::Supports<I>(AObj, result);
  return result;
}

// The object's description of a field.
TQvBusinessFieldDescRecord FieldDescription(vcl::IInterface* AObj, const vcl::String& AName) {
  vcl::IPtr<IQvBusinessData> data = As<IQvBusinessData>(AObj);
  // The descriptions are required, so an object without them fails here instead of giving an empty
  // record.
  VCL_ASSERT_MSG(data, u"The object has no field descriptions");
  return data->GetFieldDescription(AName);
}

// Null both when the object cannot supply an object space and when it has none at the moment.
// CurrentUserID and AfterConnect accept that, while writing a moniker field asserts on it.
vcl::IPtr<IQvObjectSpace> ObjectSpaceOf(vcl::IInterface* AObj) {
  vcl::IPtr<IQvObtainObjectSpace> obtain = As<IQvObtainObjectSpace>(AObj);
  return obtain ? obtain->GetObjectSpace() : nullptr;
}

// The part common to the audit and hash fields. Clear comes first so that members not set here
// hold their cleared values; callers then add the data type, size or linked class.
TQvBusinessFieldDescRecord AuditField(const char16_t* AName, TQvBusinessFieldKinds AKinds, vcl::Integer ACode,
                                      const char16_t* ALabel, const char16_t* AHint) {
  TQvBusinessFieldDescRecord field;
  field.Clear();
  field.Name = AName;
  field.Code = ACode;
  field.Kind = AKinds;
  field.SetDisplayLabel(ALabel);
  field.SetDisplayHint(AHint);
  return field;
}

TQvBusinessFieldDescRecord DateField(const char16_t* AName, vcl::Integer ACode, const char16_t* ALabel,
                                     const char16_t* AHint) {
  TQvBusinessFieldDescRecord field = AuditField(AName, {fkPersistent, fkDataProtectionUnable}, ACode, ALabel, AHint);
  field.DataType = core::dtDateTime;
  field.ShowTime = true;
  return field;
}

// Sets no data type, unlike the date and hash fields: the field is described as an object link,
// and CLSID tells which class it points to.
TQvBusinessFieldDescRecord UserField(const char16_t* AName, vcl::Integer ACode, const char16_t* ALabel,
                                     const char16_t* AHint) {
  TQvBusinessFieldDescRecord field =
      AuditField(AName, {fkPersistent, fkObjectLink, fkNotUserEdit, fkDataProtectionUnable}, ACode, ALabel, AHint);
  field.CLSID = kUserCLSID;
  return field;
}

// The extension of AObj that implements I: looked up through the object, or null.
template <class I>
vcl::IPtr<I> FindExtension(const vcl::IPtr<IQvBusinessObject>& AObj) {
  vcl::IPtr<IQvBOExtensionLookup> lookup;
  vcl::IPtr<vcl::IInterface> found;
  vcl::IPtr<I> result;
  // The lookup returns a plain IInterface, so it is queried once more for I. The result stays null
  // if the object offers no lookup, has no such extension, or the one found does not answer for I.
  if (vcl::Supports<IQvBOExtensionLookup>(AObj, lookup) && lookup->FindExtension(I::IID, found))
    vcl::Supports<I>(found, result);
  return result;
}

void AddExtension(const vcl::IPtr<IQvBusinessObject>& AObj, const vcl::IPtr<vcl::IInterface>& AExtension) {
  vcl::IPtr<IQvBOExtensionRegistration> registration;
  // The condition also does work: Supports fills registration, which the call below uses.
  VCL_ASSERT_MSG(vcl::Supports<IQvBOExtensionRegistration>(AObj, registration),
                 u"The object takes no extensions");
  registration->AddExtension(AExtension);
}

}  // namespace

// ---- TQvFieldExtension ----

TQvFieldExtension::TQvFieldExtension(vcl::IInterface* AObj, vcl::Integer AFieldCode)
    : FObj(AObj), FFieldCode(AFieldCode) {
  // FObj is used later without being counted or set again, so a null object is stopped at
  // construction.
  VCL_ASSERT(AObj);
}

// An object that is not a business object gives 0, in which no state bit is set, so the save
// stamps below treat it as not new.
TQvBusinessObjectStates TQvFieldExtension::ObjState() const {
  vcl::IPtr<IQvBusinessObject> object = ObjAs<IQvBusinessObject>();
  return object ? object->GetState() : 0;
}

// Does nothing when the object lacks the internals interface; the new value is kept all the same.
void TQvFieldExtension::MarkUpdated() const {
  if (vcl::IPtr<IQvBusinessObjectExtensionInternals> internals = ObjAs<IQvBusinessObjectExtensionInternals>())
    internals->SetUpdated();
}

// ---- date-time extensions ----

bool TQvDateTimeExtension::AllowDateValidate(vcl::Integer ACode, bool& AValue) {
  // For another field's code AValue stays untouched, so only the answer true gives it a meaning.
  if (ACode != FFieldCode) return false;
  AValue = false;
  return true;
}

bool TQvDateTimeExtension::GetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) {
  if (ACode != FFieldCode) return false;
  AValue->SetAsDateTime(FValue);
  return true;
}

bool TQvDateTimeExtension::SetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) {
  if (ACode != FFieldCode) return false;
  // Goes through SetValue, so writing back an equal value does not mark the object updated.
  SetValue(AValue->AsDateTime());
  return true;
}

// The comparison is exact. The value is stored before the object is marked, so whatever SetUpdated
// triggers already sees the new one.
void TQvDateTimeExtension::SetValue(vcl::TDateTime AValue) {
  if (AValue == FValue) return;
  FValue = AValue;
  MarkUpdated();
}

namespace {
// Taking the time from the object rather than the clock lets the extensions of one object use
// whatever single stamp it provides for the save. An object without the interface is an assertion
// failure.
vcl::TDateTime SaveTimestamp(vcl::IInterface* AObj) {
  vcl::IPtr<IQvSaveTimestamp> timestamp = As<IQvSaveTimestamp>(AObj);
  VCL_ASSERT_MSG(timestamp, u"The object gives no save timestamp");
  return timestamp->GetSaveTimestamp();
}
}  // namespace

void TQvCreatedAtExtension::BeforeSaveBlock() {
  // FValue is written directly, not through SetValue, so stamping during the save does not call
  // MarkUpdated. On later saves, when osNew is no longer set, the creation time is left alone.
  if (ObjState() & ObjectState(osNew)) FValue = SaveTimestamp(FObj);
}

// The opposite condition to the creation stamp, so a given save stamps one of the two. The first
// save of a new object leaves this field as it was, which is 0 after InitNewIdentity.
void TQvCorrectedAtExtension::BeforeSaveBlock() {
  if (!(ObjState() & ObjectState(osNew))) FValue = SaveTimestamp(FObj);
}

// ---- string extensions ----

bool TQvStringExtension::GetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) {
  if (ACode != FFieldCode) return false;
  AValue->SetAsString(FValue);
  return true;
}

bool TQvStringExtension::SetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) {
  if (ACode != FFieldCode) return false;
  SetValue(AValue->AsString());
  return true;
}

// InitNewIdentity also comes through here with an empty text, so clearing a filled field marks the
// object updated, while clearing an empty one does nothing.
void TQvStringExtension::SetValue(const vcl::String& AValue) {
  if (AValue == FValue) return;
  FValue = AValue;
  MarkUpdated();
}

// The digest goes straight into FValue and so does not mark the object updated. The stream still
// belongs to the object: it is not freed here, but its position is moved.
void TQvHashSHA1Extension::BeforeSaveBlock() {
  vcl::IPtr<IQvHashDataSource> source = ObjAs<IQvHashDataSource>();
  VCL_ASSERT_MSG(source, u"The object gives no data to hash");
  vcl::TStream* data = source->GetHashData();
  VCL_ASSERT_MSG(data, u"The object gives no data to hash");
  // The object may have left the stream at any position, and the digest has to cover the content
  // from its start.
  data->SetPosition(0);
  FValue = qrl::QRLBase64::EncodeBase64(qrl::QALShaHash::HashOfStream(*data, qrl::aSHA1));
}

// ---- moniker extensions ----

void TQvBusinessMonikerExtension::Initialize() {
  vcl::IPtr<IQvBusinessObjectExtensionInternals> internals = ObjAs<IQvBusinessObjectExtensionInternals>();
  VCL_ASSERT_MSG(internals, u"The object cannot own monikers");
  FValue_ID = internals->CreateOwnedCachedMoniker(1, GetCLSID(), vcl::String());
}

// Changes the identifier inside the held moniker without marking the object updated. Initialize
// must have run first, since there has to be a moniker that accepts it.
void TQvBusinessMonikerExtension::SetOID(const vcl::String& AOID) {
  vcl::IPtr<IQvMonikerAssignment> assignment;
  VCL_ASSERT_MSG(vcl::Supports<IQvMonikerAssignment>(FValue_ID, assignment), u"The moniker takes no identifier");
  assignment->SetOID(AOID);
}

vcl::String TQvBusinessMonikerExtension::CurrentUserID() const {
  vcl::IPtr<IQvObjectSpace> space = ObjectSpaceOf(FObj);
  // Without an object space there is nobody to ask for the current user, so this fixed identifier
  // is used instead.
  if (!space) return u"SUPER00000";
  return backend::GetCurrentUserID(vcl::IPtr<vcl::IInterface>(space));
}

// TQvCreatedByExtension overrides this with the current user. TQvCorrectedByExtension keeps it, so
// a new object holds this identifier there until it is saved when no longer new.
void TQvBusinessMonikerExtension::InitNewIdentity() { SetOID(u"0000000000"); }

// The moniker was created in Initialize, possibly before the object had an object space, so it is
// connected afterwards. If there is still none, null is passed on.
void TQvBusinessMonikerExtension::AfterConnect() {
  if (FValue_ID) FValue_ID->ConnectToObjectSpace(vcl::IPtr<vcl::IInterface>(ObjectSpaceOf(FObj)));
}

// Reads as an empty text while no moniker is held.
bool TQvBusinessMonikerExtension::GetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) {
  if (ACode != FFieldCode) return false;
  AValue->SetAsString(FValue_ID ? FValue_ID->GetOID() : vcl::String());
  return true;
}

// The parameter carries only an identifier, so a temporary moniker of the right class is made from
// it and SetValue_ID copies it into the held one. This needs an object space, as the factory comes
// from its application context.
bool TQvBusinessMonikerExtension::SetFieldValue(vcl::Integer ACode, core::TQvParameter* AValue) {
  if (ACode != FFieldCode) return false;
  vcl::IPtr<IQvObjectSpace> space = ObjectSpaceOf(FObj);
  VCL_ASSERT_MSG(space, u"The object has no object space");
  vcl::IPtr<IQvMonikerFactory> factory = MonikerFactoryOf(space->GetAppContext());
  VCL_ASSERT_MSG(factory, u"No moniker factory");
  SetValue_ID(factory->NewMonikerByOID(GetCLSID(), AValue->AsString(), false));
  return true;
}

// Monikers are compared by identifier, not by pointer, and a null AValue counts as an empty
// identifier. An equal one changes nothing and leaves the object unmarked.
void TQvBusinessMonikerExtension::SetValue_ID(const vcl::IPtr<IQvBusinessMoniker>& AValue) {
  const vcl::String newOID = AValue ? AValue->GetOID() : vcl::String();
  if (FValue_ID && newOID == FValue_ID->GetOID()) return;
  vcl::IPtr<IQvMonikerAssignment> assignment;
  VCL_ASSERT_MSG(vcl::Supports<IQvMonikerAssignment>(FValue_ID, assignment), u"The moniker takes no identifier");
  // The held moniker takes over the new content and is not replaced, so pointers handed out
  // earlier by ResolveReference or GetValue_ID still refer to the object's moniker.
  assignment->AssignMoniker(AValue);
  MarkUpdated();
}

vcl::IPtr<IQvBusinessMoniker> TQvBusinessMonikerExtension::ResolveReference(vcl::Integer ACode) {
  return ACode == FFieldCode ? FValue_ID : nullptr;
}

bool TQvBusinessMonikerExtension::GetFieldRollInfo(vcl::Integer ACode, vcl::TGUID& ARollClassID,
                                                   vcl::Integer& ARollMask) {
  if (ACode != FFieldCode) return false;
  ARollClassID = GetRollClassID();
  ARollMask = 0;
  return true;
}

bool TQvBusinessMonikerExtension::FieldValidate(vcl::Integer ACode) {
  // Here true means no objection, so foreign codes pass; in the field operations above a foreign
  // code gives false.
  if (ACode != FFieldCode) return true;
  vcl::IPtr<IQvBOFieldAccess> validation = ObjAs<IQvBOFieldAccess>();
  // The link check is done by the object itself. One without field access has nothing to check
  // with and passes.
  return !validation || validation->ValidateLinkField(ACode, true);
}

vcl::TGUID TQvCreatedByExtension::GetCLSID() const { return kUserCLSID; }
vcl::TGUID TQvCreatedByExtension::GetRollClassID() const { return kUserRollClassID; }
vcl::TGUID TQvCorrectedByExtension::GetCLSID() const { return kUserCLSID; }
vcl::TGUID TQvCorrectedByExtension::GetRollClassID() const { return kUserRollClassID; }

// Uses SetOID rather than SetValue_ID, so recording the user during a save does not mark the
// object updated.
void TQvCorrectedByExtension::BeforeSaveBlock() {
  if (!(ObjState() & ObjectState(osNew))) SetOID(CurrentUserID());
}

// ---- factory ----

void TQvFieldFactoryExtension::InitObject(vcl::IInterface* AObj) {
  // The extension gets its code from the field description, so the code registered in the
  // structure and the code it answers to are the same.
  vcl::IPtr<TQvFieldExtension> extension = FExtensionClass(AObj, FField.Code);
  vcl::IPtr<IQvBOExtensionRegistration> registration;
  VCL_ASSERT_MSG(vcl::Supports<IQvBOExtensionRegistration>(AObj, registration), u"The object takes no extensions");
  // The object must hold the extension before Initialize runs, since Initialize calls back into
  // the object to create a moniker. The local pointer keeps the extension alive in between.
  registration->AddExtension(vcl::IPtr<vcl::IInterface>(vcl::IPtr<IQvBOStructureExtension>(extension)));
  extension->Initialize();
}

// The lookup and the registration both run inside one StructureManager::Write call. The class must
// already have a structure; none is created here.
void TQvFieldFactoryExtension::RegisterStructure(const vcl::TGUID& AClassID) {
  StructureManager::Write([&](const vcl::IPtr<IQvStructureManager>& AManager) {
    VCL_ASSERT_MSG(AManager, u"No structure manager");
    void* found = nullptr;
    AManager->GetStructure(AClassID, IQvStructureDefinition::IID, &found);
    // GetStructure returns an untyped pointer. The cast is valid only because the IID asked for
    // belongs to the same interface, so the two must be changed together.
    auto definition = vcl::IPtr<IQvStructureDefinition>::Adopt(static_cast<IQvStructureDefinition*>(found));
    VCL_ASSERT_MSG(definition, u"No structure for the class");
    definition->RegisterField(&FField);
  });
}

// ---- field infos ----

void TQvFieldInfoExtension::AddField(const vcl::IPtr<IQvFieldInfo>& AField) {
  VCL_ASSERT(AField);
  const vcl::String name = AField->GetName();
  // Names are stored and looked up in upper case, so "Quantity" and "QUANTITY" collide here.
  const vcl::String key = vcl::UpperCase(name);
  VCL_ASSERT_MSG(FNames.find(key) == FNames.end(), vcl::Format(u"Field info \"%s\" already registered", {name}));
  // The size before push_back is the index the new info will get: 0 for the first, 1 for the
  // second. Infos are only ever appended, so stored positions stay valid; removing or reordering
  // them would break the map.
  FNames.emplace(key, FFields.size());
  FFields.push_back(AField);
}

vcl::IPtr<IQvFieldInfo> TQvFieldInfoExtension::FindField(const vcl::String& AName) {
  auto it = FNames.find(vcl::UpperCase(AName));
  return it == FNames.end() ? nullptr : FFields[it->second];
}

vcl::IPtr<IQvFieldInfo> TQvFieldInfoExtension::GetField(const vcl::String& AName) {
  vcl::IPtr<IQvFieldInfo> field = FindField(AName);
  VCL_ASSERT_MSG(field, vcl::Format(u"Field info \"%s\" not found", {AName}));
  return field;
}

bool TQvFieldInfoExtension::FieldValidate(vcl::Integer ACode) {
  // The infos asked are those held when the call began: an info's validation may add infos meanwhile.
  const std::vector<vcl::IPtr<IQvFieldInfo>> fields = FFields;
  // Only names are kept unique, not codes, so several infos may share ACode. They are asked in the
  // order added, and the first failure ends the loop. A code without an info is valid.
  for (const vcl::IPtr<IQvFieldInfo>& field : fields)
    if (field->GetCode() == ACode && !field->Validate()) return false;
  return true;
}

TQvUnitQuantityFieldInfo::TQvUnitQuantityFieldInfo(vcl::IInterface* AObj, const vcl::String& AName,
                                                   const vcl::String& AUnitRateField, const vcl::String& AQuantityField)
    : FObj(AObj), FName(AName), FUnitRateField(AUnitRateField), FQuantityField(AQuantityField) {
  VCL_ASSERT(AObj);
  // Code, size and both precisions are read once and kept, so later changes to the descriptions
  // are not seen. The unit rate and quantity values, in contrast, are read from the object at each
  // use.
  const TQvBusinessFieldDescRecord desc = FieldDescription(AObj, AName);
  FCode = desc.Code;
  FSize = desc.Size;
  FPrecision = desc.Precision;
  FQuantityPrecision = FieldDescription(AObj, AQuantityField).Precision;
}

vcl::String TQvUnitQuantityFieldInfo::GetDisplayLabel() {
  // A flag, not a test for empty text, marks the label as read, so a label that is really empty is
  // not fetched again.
  if (!FDisplayLabelRead) {
    FDisplayLabel = FieldDescription(FObj, FName).DisplayLabel();
    FDisplayLabelRead = true;
  }
  return FDisplayLabel;
}

// With a quantity precision of 6 and a unit rate of 0.25, which has two decimal places, the result
// is 6 - 2 = 4. It follows the current rate, so it must not be cached.
vcl::Integer TQvUnitQuantityFieldInfo::GetPrecision() {
  vcl::IPtr<IQvBusinessObject> object = As<IQvBusinessObject>(FObj);
  return FQuantityPrecision - qrl::QRLFloat::DecimalPlacesCount(object->GetFieldValueAsFloat(FUnitRateField));
}

// With an own precision of 2 and a quantity precision of 4, two to four decimals are shown. With 4
// and 2, max gives 4 for both, so the upper limit never drops below the lower one.
vcl::String TQvUnitQuantityFieldInfo::GetDisplayFormat() {
  // The decimals shown run from the field's own precision up to the quantity's.
  return NumberDisplayFormat(GetSize(), std::max(FQuantityPrecision, FPrecision), FPrecision, false);
}

bool TQvUnitQuantityFieldInfo::TestForIndivisibleQuantity(double AIndivisibleQuantity) {
  vcl::IPtr<IQvBusinessObject> object = As<IQvBusinessObject>(FObj);
  return CFxIndivisibleQuantity::TestForIndivisibleQuantity(object->GetFieldValueAsFloat(FQuantityField),
                                                            AIndivisibleQuantity,
                                                            object->GetFieldValueAsFloat(FUnitRateField));
}

TQvUnitQuantityWithoutQuantityFieldInfo::TQvUnitQuantityWithoutQuantityFieldInfo(vcl::IInterface* AObj,
                                                                                 const vcl::String& AName,
                                                                                 const vcl::String& AUnitRateField)
    : TQvUnitQuantityFieldInfo(AObj, AName, AUnitRateField, AName) {
  // Must follow the base constructor, which has just filled this from the description of AName.
  // GetPrecision then counts down from 6: a rate with two decimal places gives 4.
  FQuantityPrecision = 6;
}

// ---- assign functions ----

void TQvAssignExtension::Assign(const vcl::IPtr<IQvBusinessObject>& ASource) {
  // The functions run are those held when the call began: a function may add functions meanwhile.
  const std::vector<vcl::IPtr<IQvBOAssignFunc>> funcs = FAssignFuncs;
  // Pairing is finished for the whole list, inactive functions included, before any AssignFrom
  // runs. A function without a counterpart gets no SetSourceFunc call, and a source without the
  // extension skips pairing altogether.
  if (vcl::IPtr<IQvBOAssignExtension> source = FindExtension<IQvBOAssignExtension>(ASource)) {
    for (const vcl::IPtr<IQvBOAssignFunc>& func : funcs) {
      vcl::TGUID id{};
      func->GetID(id);
      if (vcl::IPtr<IQvBOAssignFunc> counterpart = source->FindAssignFunc(id)) func->SetSourceFunc(counterpart);
    }
  }
  for (const vcl::IPtr<IQvBOAssignFunc>& func : funcs)
    if (func->GetActive()) func->AssignFrom(ASource);
}

// GetActive is asked again here, so a function switched on or off since Assign is treated by its
// state at this moment.
void TQvAssignExtension::SaveRelatedObjectsFromAssign() {
  const std::vector<vcl::IPtr<IQvBOAssignFunc>> funcs = FAssignFuncs;  // as in Assign
  for (const vcl::IPtr<IQvBOAssignFunc>& func : funcs)
    if (func->GetActive()) func->SaveRelatedObjects();
}

vcl::IPtr<IQvBOAssignFunc> TQvAssignExtension::GetAssignFunc(vcl::Integer AIndex) {
  // Checked before the cast, because a negative index would turn into a huge size_t.
  if (AIndex < 0 || AIndex >= GetCount()) vcl::detail::ListIndexError(AIndex);
  return FAssignFuncs[static_cast<size_t>(AIndex)];
}

// IDs are not checked when functions are added, so with duplicates the one added first is found.
vcl::IPtr<IQvBOAssignFunc> TQvAssignExtension::FindAssignFunc(const vcl::TGUID& AID) {
  for (const vcl::IPtr<IQvBOAssignFunc>& func : FAssignFuncs) {
    vcl::TGUID id{};
    func->GetID(id);
    if (id == AID) return func;
  }
  return nullptr;
}

// ---- CFxBOExt ----

void CFxBOExt::AddFieldInfo(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::IPtr<IQvFieldInfo>& AField) {
  VCL_ASSERT(AObject);
  vcl::IPtr<IQvFieldInfoExtension> extension = FindExtension<IQvFieldInfoExtension>(AObject);
  if (!extension) {
    auto made = vcl::New<TQvFieldInfoExtension>();
    // The conversion names IQvFieldInfoExtension because the class reaches IInterface through two
    // interfaces, and a direct conversion would be ambiguous.
    AddExtension(AObject, vcl::IPtr<vcl::IInterface>(vcl::IPtr<IQvFieldInfoExtension>(made)));
    extension = made;
  }
  extension->AddField(AField);
}

vcl::IPtr<IQvFieldInfo> CFxBOExt::FindFieldInfo(const vcl::IPtr<IQvBusinessObject>& AObject,
                                                const vcl::String& AFieldName) {
  vcl::IPtr<IQvFieldInfoExtension> extension;
  // Asks the object itself, relying on it to answer for the interfaces of its extensions. Having
  // no extension is a normal case here and gives null.
  if (!vcl::Supports<IQvFieldInfoExtension>(AObject, extension)) return nullptr;
  return extension->FindField(AFieldName);
}

vcl::IPtr<IQvFieldInfo> CFxBOExt::GetFieldInfo(const vcl::IPtr<IQvBusinessObject>& AObject,
                                               const vcl::String& AFieldName) {
  vcl::IPtr<IQvFieldInfo> field = FindFieldInfo(AObject, AFieldName);
  // The same failure covers a missing extension and a missing name, since FindFieldInfo returns
  // null for both.
  VCL_ASSERT_MSG(field, vcl::Format(u"Field info \"%s\" not found", {AFieldName}));
  return field;
}

vcl::IPtr<IQvFieldInfo> CFxBOExt::UnitQuantityField(const vcl::IPtr<IQvBusinessObject>& AObj, const vcl::String& AName,
                                                    const vcl::String& AUnitRateField,
                                                    const vcl::String& AQuantityField) {
  // The info stores this pointer uncounted. Once attached to the same object it lives no longer
  // than that object; a caller that keeps it elsewhere must see to that itself.
  return vcl::New<TQvUnitQuantityFieldInfo>(vcl::Identity(AObj.get()), AName, AUnitRateField, AQuantityField);
}

vcl::IPtr<IQvFieldInfo> CFxBOExt::UnitQuantityWithOutQuantityField(const vcl::IPtr<IQvBusinessObject>& AObj,
                                                                   const vcl::String& AName,
                                                                   const vcl::String& AUnitRateField) {
  return vcl::New<TQvUnitQuantityWithoutQuantityFieldInfo>(vcl::Identity(AObj.get()), AName, AUnitRateField);
}

vcl::IPtr<IQvBOFactoryExtension> CFxBOExt::CreatedAt(vcl::Integer AFieldCode) {
  return vcl::New<TQvFieldFactoryExtension>(
      FieldExtensionClass<TQvCreatedAtExtension>(),
      DateField(u"CreatedAt$DATE", AFieldCode, SCreatedAtCaption, SCreatedAtDescription));
}

vcl::IPtr<IQvBOFactoryExtension> CFxBOExt::CorrectedAt(vcl::Integer AFieldCode) {
  return vcl::New<TQvFieldFactoryExtension>(
      FieldExtensionClass<TQvCorrectedAtExtension>(),
      DateField(u"CorrectedAt$DATE", AFieldCode, SCorrectedAtCaption, SCorrectedAtDescription));
}

vcl::IPtr<IQvBOFactoryExtension> CFxBOExt::CreatedBy(vcl::Integer AFieldCode) {
  return vcl::New<TQvFieldFactoryExtension>(
      FieldExtensionClass<TQvCreatedByExtension>(),
      UserField(u"CreatedBy_ID", AFieldCode, SCreatedByCaption, SCreatedByDescription));
}

vcl::IPtr<IQvBOFactoryExtension> CFxBOExt::CorrectedBy(vcl::Integer AFieldCode) {
  return vcl::New<TQvFieldFactoryExtension>(
      FieldExtensionClass<TQvCorrectedByExtension>(),
      UserField(u"CorrectedBy_ID", AFieldCode, SCorrectedByCaption, SCorrectedByDescription));
}

vcl::IPtr<IQvBOFactoryExtension> CFxBOExt::HashSHA1(vcl::Integer AFieldCode) {
  // Base64 uses upper and lower case letters as different digits, so the field has to be compared
  // case-sensitively.
  TQvBusinessFieldDescRecord field = AuditField(u"Hash", {fkPersistent, fkNotUserEdit, fkAnsiCaseSensitive},
                                                AFieldCode, u"Hash", SHashDescription);
  field.DataType = core::dtString;
  // A SHA-1 digest has 20 bytes. Base64 writes 4 characters per started group of 3 bytes: 7
  // groups, so 28 characters, padding included.
  field.Size = 28;
  return vcl::New<TQvFieldFactoryExtension>(FieldExtensionClass<TQvHashSHA1Extension>(), field);
}

void CFxBOExt::AddAssignFunc(const vcl::IPtr<IQvBusinessObject>& AObj, const vcl::IPtr<IQvBOAssignFunc>& AAssignFunc) {
  VCL_ASSERT(AObj);
  // One assign extension serves the whole object, so functions added by different callers land in
  // one list and run in the order added.
  vcl::IPtr<IQvBOAssignExtension> extension = FindExtension<IQvBOAssignExtension>(AObj);
  if (!extension) {
    auto made = vcl::New<TQvAssignExtension>();
    AddExtension(AObj, vcl::IPtr<vcl::IInterface>(vcl::IPtr<IQvBOAssignExtension>(made)));
    extension = made;
  }
  extension->AddAssignFunc(AAssignFunc);
}

}  // namespace business
