// Business-object extensions (audit and hash fields, field infos, assign functions) and the
// validations of document rows, run against a host row that keeps its extensions.
#include <gtest/gtest.h>

#include <map>

#include "backend/BusinessModel.h"
#include "base/Streams.h"
#include "business/BusObjExt.h"
#include "business/BusinessData.h"
#include "business/BusinessDataDoubles.h"
#include "business/BusinessDoubles.h"
#include "business/BusinessStructure.h"
#include "business/IndivisibleQuantity.h"
#include "core/QorvaDoubles.h"

namespace {

using namespace business;
using business::test::TBusinessMonikerDouble;
using business::test::TObjectSpaceDouble;

// A company whose user and company parameter the tests set.
class TCompany : public qorvatest::TCompanyCacheDouble {
 public:
  vcl::String FUserID = u"USER000001";
  // Zero leaves the indivisible quantity check in force. The row tests set it to 1 to switch the
  // check off for the company.
  vcl::Integer FTestOff = 0;
  vcl::String GetUserID() override { return FUserID; }
  // Only the one parameter has a value the tests can set. A query for another parameter gets 0, so
  // code that starts to read a further company parameter sees 0 here until a branch for it is
  // added.
  vcl::Integer GetParameterValue(const vcl::TGUID& AParameter) override {
    return AParameter == kIndivisibleQuantityTestParameter ? FTestOff : 0;
  }
};

// An object space that belongs to a company (when it has one).
class TSpace : public TObjectSpaceDouble {
 public:
  // Null by default, which stands for a space without a company. The audit user test starts in
  // that state and sets the company later.
  vcl::IPtr<TCompany> FCompany;
  // A request for the company cache is answered by the company object itself, so the caller gets
  // an interface of FCompany and not of the space. With no company the request falls through to
  // the base class like any other.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (AIid == core::IQvCompanyCache::IID && FCompany) return FCompany->QueryInterface(AIid, AObj);
    return TObjectSpaceDouble::QueryInterface(AIid, AObj);
  }
};

// A moniker the row owns: its identifier can be set or taken over.
class TOwnedMoniker : public TBusinessMonikerDouble, public IQvMonikerAssignment {
  VCL_INTERFACES(TBusinessMonikerDouble, IQvMonikerAssignment)
 public:
  vcl::String FOID;
  vcl::String GetOID() override { return FOID; }
  void Bind(const vcl::IPtr<IQvBusinessObject>&, bool) override { qrl::QRLSystem::NotImplemented(); }
  void SetOID(const vcl::String& AOID) override { FOID = AOID; }
  // Takes over the identifier alone; CLSID keeps the value it got on creation. The source is
  // dereferenced without a test, so it must not be null.
  void AssignMoniker(const vcl::IPtr<IQvBusinessMoniker>& ASource) override { FOID = ASource->GetOID(); }
};

// The object part that answers QueryInterface also for the extensions it keeps.
class TExtendable : public vcl::TInterfacedObject {
 public:
  // Kept in the order of registration, which is also the order in which they are searched and run.
  // The list holds counted references, so an extension lives at least as long as it stays in the
  // list.
  std::vector<vcl::IPtr<vcl::IInterface>> FExtensions;
  // The object's own interfaces come first and the extensions are asked only when it has no
  // answer. An interface offered by both is therefore answered by the object, and among the
  // extensions the earliest registered one wins. This lets a test ask the row for IQvCreatedAt,
  // which the row does not implement itself.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (vcl::TInterfacedObject::QueryInterface(AIid, AObj) == vcl::S_OK) return vcl::S_OK;
    for (const auto& e : FExtensions)
      if (e->QueryInterface(AIid, AObj) == vcl::S_OK) return vcl::S_OK;
    return vcl::E_NOINTERFACE;
  }
};

// The value is a variant that the getters convert to the type asked for, so one field can be read
// as text, integer or float.
struct TField {
  TQvBusinessFieldDescRecord desc;
  vcl::Variant value;
};

// A document row of the host: fields by name, state, changed fields, its extensions, its header,
// the save timestamp and hash data, and the validation messages it records.
class TRowDouble : public TExtendable, public IQvDataRow, public business::test::TBusinessDataNotImplemented,
                   public IQvBusinessObjectExtensionInternals, public IQvBOExtensionLookup,
                   public IQvBOExtensionRegistration, public IQvSaveTimestamp, public IQvHashDataSource,
                   public IQvObtainObjectSpace, public IQvValidationErrorSink, public IQvFieldValueReader {
  VCL_INTERFACES(TExtendable, IQvDataRow, IQvNotPositionedDataRow, IQvBusinessObject, backend::IEntity, IQvBusinessData,
                 IQvBusinessObjectExtensionInternals, IQvBOExtensionLookup, IQvBOExtensionRegistration,
                 IQvSaveTimestamp, IQvHashDataSource, IQvObtainObjectSpace, IQvValidationErrorSink,
                 IQvFieldValueReader)
 public:
  // Keyed by the exact name. The typed getters use at(), which throws std::out_of_range for a name
  // that was not added, while GetFieldCode and GetFieldDescription answer an unknown name with 0
  // or an empty record.
  std::map<vcl::String, TField> FFields;
  // Keyed by field code and independent of the field's value. A test that changes StoreCard_ID has
  // to change the reference under code 2 as well, or the two disagree.
  std::map<vcl::Integer, vcl::IPtr<IQvBusinessMoniker>> FReferences;
  // A row starts as new; Save(AAt) sets the state to 0. Tests that need a changed object set
  // osUpdated by hand.
  TQvBusinessObjectStates FState = ObjectState(osNew);
  // Holds field codes, not names. The tests fill it directly, as changing a value in FFields does
  // not enter the field here.
  std::set<vcl::Integer> FChanged;
  // Counts the SetUpdated calls, so a test can tell a write that marks the object changed from one
  // that does not.
  int FUpdates = 0;
  vcl::TDateTime FTimestamp = 0;
  vcl::TMemoryStream FHashData;
  vcl::IPtr<TSpace> FSpace;
  vcl::IPtr<IQvBusinessMoniker> FHeader;
  // Keeps the message format and its arguments apart, so the tests can compare both without
  // building the final text.
  std::vector<std::pair<vcl::String, std::vector<vcl::String>>> FErrors;

  // Adding a name that already exists overwrites its description and value. The price tests use
  // this to replace the fixture's Quantity of 2.5 by 10 or 3. Codes should stay distinct, because
  // ByCode stops at the first field that has the code.
  void AddField(const vcl::String& AName, vcl::Integer ACode, const vcl::Variant& AValue, vcl::Integer APrecision = 0) {
    TField& f = FFields[AName];
    f.desc.Name = AName;
    f.desc.Code = ACode;
    f.desc.Precision = APrecision;
    f.desc.Size = 15;
    f.desc.SetDisplayLabel(u"L:" + AName);
    f.value = AValue;
  }
  // Scans in name order and returns null for an unknown code. The pointer leads into the map and
  // stays valid while the field remains there, even when others are added.
  const TField* ByCode(vcl::Integer ACode) const {
    for (const auto& [name, f] : FFields)
      if (f.desc.Code == ACode) return &f;
    return nullptr;
  }

  bool SupportsEntityQuery() override { return false; }
  TQvBusinessObjectStates GetState() override { return FState; }
  vcl::String GetOID() override { return u"ROW0000001"; }
  vcl::String GetDisplayName() override { return u"Řádek"; }
  bool IsFieldChange(vcl::Integer ACode) override { return FChanged.count(ACode) != 0; }
  bool IsFieldChange(const vcl::String&) override { qrl::QRLSystem::NotImplemented(); }
  // One changed field is enough for true; an empty list gives false.
  bool IsFieldChange(const std::vector<vcl::Integer>& ACodes) override {
    for (vcl::Integer c : ACodes)
      if (IsFieldChange(c)) return true;
    return false;
  }
  bool IsFieldChange(const std::vector<vcl::String>&) override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetFieldValueAsString(const vcl::String& AName) override { return FFields.at(AName).value.AsString(); }
  vcl::Integer GetFieldValueAsInteger(const vcl::String& AName) override { return FFields.at(AName).value.AsInteger(); }
  double GetFieldValueAsFloat(const vcl::String& AName) override { return FFields.at(AName).value.AsDouble(); }
  vcl::IPtr<IQvBusinessMoniker> GetHeader() override { return FHeader; }
  TQvBusinessFieldDescRecord GetFieldDescription(const vcl::String& AName) override {
    auto it = FFields.find(AName);
    return it == FFields.end() ? TQvBusinessFieldDescRecord() : it->second.desc;
  }
  // Zero means that the name is unknown, so no test field should be given the code 0.
  vcl::Integer GetFieldCode(const vcl::String& AName) override {
    auto it = FFields.find(AName);
    return it == FFields.end() ? 0 : it->second.desc.Code;
  }
  vcl::IPtr<IQvBusinessMoniker> ResolveReference(vcl::Integer ACode) override {
    auto it = FReferences.find(ACode);
    return it == FReferences.end() ? nullptr : it->second;
  }

  // Returns a new moniker on each call, without an identifier and with the requested class. The
  // field code and the last argument play no part.
  vcl::IPtr<IQvBusinessMoniker> CreateOwnedCachedMoniker(vcl::Integer, const vcl::TGUID& ACLSID, const vcl::String&) override {
    auto m = vcl::New<TOwnedMoniker>();
    m->CLSID = ACLSID;
    return m;
  }
  void SetUpdated() override { ++FUpdates; }
  // Finds the first extension that offers the interface, but hands out the extension as it was
  // registered, not the interface asked for. The caller has to query it again. When nothing
  // matches, AExtension is left untouched.
  bool FindExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) override {
    for (const auto& e : FExtensions) {
      void* p = nullptr;
      if (e->QueryInterface(AIID, &p) == vcl::S_OK) {
        // The successful query added a reference that is used only as a yes or no answer. It is
        // given back here, or the extension would never be freed; FExtensions still holds its own.
        static_cast<vcl::IInterface*>(p)->Release();
        AExtension = e;
        return true;
      }
    }
    return false;
  }
  void AddExtension(const vcl::IPtr<vcl::IInterface>& AExtension) override { FExtensions.push_back(AExtension); }
  vcl::TDateTime GetSaveTimestamp() override { return FTimestamp; }
  // The stream is a member of the row, so the pointer is valid only as long as the row and must
  // not be deleted by the caller.
  vcl::TStream* GetHashData() override { return &FHashData; }
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return FSpace; }
  // The field code is dropped, so FErrors shows which message was recorded but not for which
  // field.
  void AddFieldError(vcl::Integer, const vcl::String& AFormat, const std::vector<vcl::String>& AArgs) override {
    FErrors.emplace_back(AFormat, AArgs);
  }
  void ReadFieldValue(vcl::Integer ACode, core::TQvParameter* AParam, bool) override {
    const TField* f = ByCode(ACode);
    // A fatal assertion returns from this function at once, so for an unknown code the test fails
    // and the parameter stays as the caller passed it.
    ASSERT_NE(f, nullptr);
    // Only an integer parameter is filled as an integer; any other type gets a float. A text field
    // cannot be read as text by this path.
    if (AParam->DataType() == core::dtInteger) AParam->SetAsInteger(f->value.AsInteger());
    else AParam->SetAsFloat(f->value.AsDouble());
  }

  // Runs the structure extensions as the host does around a save.
  template <class F>
  void ForEachStructureExtension(F AStep) {
    // Extensions without the structure interface are skipped. The loop runs over the live list, so
    // a step must not register a further extension on this row: the list could move while it is
    // being walked.
    for (const auto& e : FExtensions) {
      vcl::IPtr<IQvBOStructureExtension> s;
      if (vcl::Supports<IQvBOStructureExtension>(e, s)) AStep(*s);
    }
  }
  // Stands in for the host's save and depends on its order. The timestamp is set first because the
  // extensions read it, and the state is cleared last so that they still see a new object on the
  // first save. Clearing it earlier would make the first save look like a correction.
  void Save(vcl::TDateTime AAt) {
    FTimestamp = AAt;
    ForEachStructureExtension([](IQvBOStructureExtension& AS) { AS.BeforeSaveBlock(); });
    FState = 0;
  }
  // Asks the extensions in order and stops at the first that answers for the code, since the ||
  // skips the call once found is true. The text "(none)" tells an unanswered code from an empty
  // value.
  vcl::String FieldText(vcl::Integer ACode) {
    std::unique_ptr<core::TQvParameter> p(core::TQvParameter::CreateFromDataType(core::dtString, u"F"));
    bool found = false;
    ForEachStructureExtension([&](IQvBOStructureExtension& AS) { found = found || AS.GetFieldValue(ACode, p.get()); });
    return found ? p->AsString() : u"(none)";
  }
  // The answers are not checked: each extension is asked, and one that does not keep the code has
  // to leave the parameter alone. If none keeps it, the result is the value of a freshly made
  // parameter.
  double FieldDate(vcl::Integer ACode) {
    std::unique_ptr<core::TQvParameter> p(core::TQvParameter::CreateFromDataType(core::dtDateTime, u"F"));
    ForEachStructureExtension([&](IQvBOStructureExtension& AS) { AS.GetFieldValue(ACode, p.get()); });
    return p->AsDateTime();
  }

  // ---- the rest answers nothing ----
  // ---- IQvBusinessObject ----
  vcl::Integer GetVersion() override { qrl::QRLSystem::NotImplemented(); }
  // The overrides from here on are present because the interface demands them. Those with a result
  // have no return statement, so they rely on NotImplemented not coming back. A test that needs
  // one of them has to give it a real body first.
  vcl::String GetDisplayTypeName() override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetDisplayNameForSort() override { qrl::QRLSystem::NotImplemented(); }
  bool GetValidated() override { qrl::QRLSystem::NotImplemented(); }
  bool GetSoftValidated() override { qrl::QRLSystem::NotImplemented(); }
  bool GetIsCorrected() override { qrl::QRLSystem::NotImplemented(); }
  void GetValidateErrors(vcl::TStrings* AStrings) override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetValidateTextErrors() override { qrl::QRLSystem::NotImplemented(); }
  qrl::CoreTypes::TVec<TValidationRec> GetValidations() override { qrl::QRLSystem::NotImplemented(); }
  void ClearValidateErrors() override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetErrorMsg(vcl::String& ErrorFld) override { qrl::QRLSystem::NotImplemented(); }
  bool GetExplicitTransaction() override { qrl::QRLSystem::NotImplemented(); }
  void SetExplicitTransaction(bool Value) override { qrl::QRLSystem::NotImplemented(); }
  void New() override { qrl::QRLSystem::NotImplemented(); }
  void NewWithoutIdentity() override { qrl::QRLSystem::NotImplemented(); }
  // This is the save of the business object interface. The tests call the overload with a
  // timestamp, which runs the extensions.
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
  // ---- IQvNotPositionedDataRow ----
  // ---- IQvDataRow ----
  vcl::Integer GetPosition() override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer GetPositionInterval() override { qrl::QRLSystem::NotImplemented(); }
  void SetPosition(vcl::Integer AValue) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer GetHighestPosition() override { qrl::QRLSystem::NotImplemented(); }
  qrl::CoreTypes::TFuncRef<vcl::IPtr<IQvBusinessMoniker>, bool> DecisionIgnoreRowPositionFunc() override { qrl::QRLSystem::NotImplemented(); }
  // ---- IQvBusinessData ----
};

// The space it creates has no company. Tests that need a user or a company parameter set
// FSpace->FCompany themselves.
vcl::IPtr<TRowDouble> NewRow() {
  auto row = vcl::New<TRowDouble>();
  row->FSpace = vcl::New<TSpace>();
  return row;
}

// ---- audit and hash fields ----

TEST(BusinessObjectExtensions, AuditDatesAreStampedBySave) {
  auto row = NewRow();
  // InitObject attaches an extension to the row and has to come before the
  // ForEachStructureExtension calls, which would otherwise find nothing to run. Codes 901 and 902
  // are the field codes the extensions answer to from then on.
  for (auto factory : {CFxBOExt::CreatedAt(901), CFxBOExt::CorrectedAt(902)}) factory->InitObject(vcl::Identity(row.get()));
  row->ForEachStructureExtension([](IQvBOStructureExtension& AS) { AS.InitNewIdentity(); });
  // On the first save the row is still new, so only the creation date 901 takes 45000.5 and the
  // correction date 902 stays at 0.
  row->Save(45000.5);
  EXPECT_EQ(row->FieldDate(901), 45000.5);
  EXPECT_EQ(row->FieldDate(902), 0);
  // The first save cleared the state, so this one counts as a correction: 902 becomes 45001.25
  // while 901 must keep the earlier 45000.5.
  row->Save(45001.25);
  EXPECT_EQ(row->FieldDate(901), 45000.5);
  EXPECT_EQ(row->FieldDate(902), 45001.25);
  EXPECT_EQ(row->FUpdates, 0);  // stamping does not mark the object changed

  // Writing a value: only a different one marks the object updated; the host's date check is skipped.
  std::unique_ptr<core::TQvParameter> p(core::TQvParameter::CreateFromDataType(core::dtDateTime, u"F"));
  p->SetAsDateTime(45000.5);
  vcl::IPtr<IQvCreatedAt> createdAt;
  // The row does not list this interface itself; the answer comes from the extension through
  // TExtendable::QueryInterface.
  ASSERT_TRUE(vcl::Supports<IQvCreatedAt>(row, createdAt));
  createdAt->SetValue(45000.5);
  EXPECT_EQ(row->FUpdates, 0);
  createdAt->SetValue(45002);
  EXPECT_EQ(row->FUpdates, 1);
  // Starts as true so that a false afterwards can only come from an extension that changed it.
  bool validate = true;
  row->ForEachStructureExtension([&](IQvBOStructureExtension& AS) { AS.AllowDateValidate(902, validate); });
  EXPECT_FALSE(validate);
}

TEST(BusinessObjectExtensions, AuditUsersComeFromTheCompany) {
  auto row = NewRow();
  for (auto factory : {CFxBOExt::CreatedBy(903), CFxBOExt::CorrectedBy(904)}) factory->InitObject(vcl::Identity(row.get()));
  row->ForEachStructureExtension([](IQvBOStructureExtension& AS) { AS.InitNewIdentity(); });
  EXPECT_EQ(row->FieldText(903), u"SUPER00000");  // a space without a company
  EXPECT_EQ(row->FieldText(904), u"0000000000");

  // The extensions were attached while there was no company. Running InitNewIdentity again must
  // pick up the user, which shows that the company is looked up at that moment and not when the
  // extension is attached.
  row->FSpace->FCompany = vcl::New<TCompany>();
  row->ForEachStructureExtension([](IQvBOStructureExtension& AS) { AS.InitNewIdentity(); });
  EXPECT_EQ(row->FieldText(903), u"USER000001");
  row->Save(1);  // a new object: the corrector stays empty
  EXPECT_EQ(row->FieldText(904), u"0000000000");
  // A different user for the second save keeps the two fields apart: the creator must stay
  // USER000001 and only the corrector becomes USER000002.
  row->FSpace->FCompany->FUserID = u"USER000002";
  row->Save(2);
  EXPECT_EQ(row->FieldText(903), u"USER000001");
  EXPECT_EQ(row->FieldText(904), u"USER000002");

  vcl::TGUID roll{};
  // The starting value of -1 differs from the expected 0, so the check below proves that the mask
  // was really written.
  vcl::Integer mask = -1;
  bool answered = false;
  // The |= evaluates its right side each time, so both extensions are asked. The one that keeps
  // 904 must not overwrite what the one for 903 wrote.
  row->ForEachStructureExtension([&](IQvBOStructureExtension& AS) { answered |= AS.GetFieldRollInfo(903, roll, mask); });
  EXPECT_TRUE(answered);
  EXPECT_EQ(roll, vcl::GuidOf("{09237860-9C07-11D3-A7E4-00E0ED0111A9}"));
  EXPECT_EQ(mask, 0);
}

// The host's moniker factory: a moniker of the identifier asked for.
class TUserMonikers : public vcl::TInterfacedObject, public IQvMonikerFactory {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvMonikerFactory)
 public:
  // Records the class of each request in order. Comparing the whole list checks both the class
  // asked for and the number of calls.
  std::vector<vcl::TGUID> Classes;
  vcl::IPtr<IQvBusinessMoniker> NewMoniker(vcl::Integer, vcl::Integer, const vcl::TGUID&, const vcl::String&,
                                           vcl::Integer) override {
    qrl::QRLSystem::NotImplemented();
  }
  // The new moniker gets the identifier but not the class, which is only recorded in Classes.
  vcl::IPtr<IQvBusinessMoniker> NewMonikerByOID(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool) override {
    Classes.push_back(ACLSID);
    auto m = vcl::New<TOwnedMoniker>();
    m->FOID = AOID;
    return m;
  }
};

// A row whose link fields the host validates.
class TLinkRow : public TRowDouble, public IQvBOFieldAccess {
  VCL_INTERFACES(TRowDouble, IQvBOFieldAccess)
 public:
  // The answer the host gives to a link validation. The test turns it to false to see that the
  // extension passes it on.
  bool FLinkValid = true;
  // Logs each validated code, repeats included, so the test can also see that a foreign code never
  // reached the host.
  std::vector<vcl::Integer> FValidated;
  bool ValidateLinkField(vcl::Integer ACode, bool AShowMessage) override {
    // The extension must ask for messages to be shown. A call without them fails the test even
    // when the link is valid.
    EXPECT_TRUE(AShowMessage);
    FValidated.push_back(ACode);
    return FLinkValid;
  }
};

TEST(BusinessObjectExtensions, AWrittenUserIsMadeByTheFactoryAndItsLinkIsTheObjectsToValidate) {
  // NewRow cannot be used here, because its row lacks IQvBOFieldAccess, through which the link
  // validation reaches the host. The space is therefore created by hand as well.
  auto row = vcl::New<TLinkRow>();
  row->FSpace = vcl::New<TSpace>();
  auto context = vcl::New<qrl::TQvApplicationContext>();
  const vcl::IPtr<qrl::IQvApplicationContext> app(context.get());
  auto factory = vcl::New<TUserMonikers>();
  // The factory has to be registered in the application context, and the context set on the space,
  // before the first write: that write must obtain its moniker from this factory.
  app.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(IQvMonikerFactory::IID,
                                                                     vcl::IPtr<vcl::IInterface>(factory.get()));
  row->FSpace->AppContext = app;
  CFxBOExt::CreatedBy(903)->InitObject(vcl::Identity(row.get()));
  row->ForEachStructureExtension([](IQvBOStructureExtension& AS) { AS.InitNewIdentity(); });
  std::unique_ptr<core::TQvParameter> p(core::TQvParameter::CreateFromDataType(core::dtString, u"F"));
  // Writes through the structure extensions, as no other path leads to the field: the row keeps no
  // field 903 in FFields.
  auto write = [&](const char16_t* AOID) {
    p->SetAsString(AOID);
    row->ForEachStructureExtension([&](IQvBOStructureExtension& AS) { AS.SetFieldValue(903, p.get()); });
  };
  write(u"USER000009");
  EXPECT_EQ(row->FieldText(903), u"USER000009");
  EXPECT_EQ(row->FUpdates, 1);
  EXPECT_EQ(factory->Classes, (std::vector<vcl::TGUID>{vcl::GuidOf("{6DD78C10-363B-11D4-A0B8-001060902721}")}));
  write(u"USER000009");  // the same user: nothing changes
  EXPECT_EQ(row->FUpdates, 1);
  vcl::IPtr<IQvBusinessMoniker> held;
  // Keeps the first reference that is not null and asks no further extension after that.
  row->ForEachStructureExtension([&](IQvBOStructureExtension& AS) { held = held ? held : AS.ResolveReference(903); });
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetOID(), u"USER000009");

  vcl::IPtr<IQvBOValidationExtension> validation;
  ASSERT_TRUE(vcl::Supports<IQvBOValidationExtension>(row->FExtensions.front(), validation));
  // A code the extension does not keep is accepted without asking the host. The list compared
  // below confirms it, as it holds 903 twice and no 1.
  EXPECT_TRUE(validation->FieldValidate(1)) << "another field";
  EXPECT_TRUE(validation->FieldValidate(903));
  row->FLinkValid = false;
  EXPECT_FALSE(validation->FieldValidate(903));
  EXPECT_EQ(row->FValidated, (std::vector<vcl::Integer>{903, 903}));
  // The space lets go of the context before it is disposed, so it does not keep a disposed one.
  // Later additions that need the factory belong above this line.
  row->FSpace->AppContext = nullptr;
  app.As<qrl::IQvDisposable>()->Dispose();
}

TEST(BusinessObjectExtensions, TheHashIsTheBase64OfTheSha1OfTheObjectsData) {
  auto row = NewRow();
  CFxBOExt::HashSHA1(905)->InitObject(vcl::Identity(row.get()));
  // The field is computed in BeforeSaveBlock, so a save has to run before it can be read. The
  // stream is still empty here, which gives the digest of no data.
  row->Save(1);
  // Digests checked with: printf '' | openssl dgst -sha1 -binary | base64, and the same of "abc".
  EXPECT_EQ(row->FieldText(905), u"2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
  // Writes three bytes without the terminating zero of the literal; a fourth byte would give a
  // different digest.
  row->FHashData.Write("abc", 3);
  row->Save(2);
  EXPECT_EQ(row->FieldText(905), u"qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
}

TEST(BusinessObjectExtensions, FactoriesRegisterTheirFieldInTheClassStructure) {
  InitializeBusinessStructureUnit();
  // Finalizes the unit however the test ends, also when an assertion returns early, so that the
  // registered structures do not carry over into the next test.
  vcl::TScopeExit done([] { FinalizeBusinessStructureUnit(); });
  const vcl::TGUID cls = vcl::GuidOf("{12345678-0000-0000-0000-000000000905}");
  CFxBOExt::HashSHA1(905)->RegisterStructure(cls);
  CFxBOExt::CreatedBy(906)->RegisterStructure(cls);
  business::StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>& AManager) {
    void* found = nullptr;
    // An assertion inside the lambda leaves only the lambda. The test then goes on to its end and
    // is still reported as failed.
    ASSERT_TRUE(AManager->FindStructure(cls, IQvFieldsStructure::IID, &found));
    // Adopt takes over the reference that came with the found pointer instead of adding another,
    // and the smart pointer releases it at the end of the block.
    auto fields = vcl::IPtr<IQvFieldsStructure>::Adopt(static_cast<IQvFieldsStructure*>(found));
    // The descriptions are reached by pointer and not copied, so they are used only inside the
    // Read call.
    PQvBusinessFieldDescRecord hash = nullptr;
    ASSERT_TRUE(fields->FindDescByName(u"Hash", hash));
    EXPECT_EQ(hash->Code, 905);
    // A SHA-1 digest has 20 bytes. Base64 turns each started group of 3 bytes into 4 characters,
    // so 7 groups make 28.
    EXPECT_EQ(hash->Size, 28);
    // Upper and lower case are different digits in Base64, so two hashes that differ only in case
    // are different values.
    EXPECT_TRUE(hash->Kind.Contains(fkAnsiCaseSensitive));
    PQvBusinessFieldDescRecord user = nullptr;
    ASSERT_TRUE(fields->FindDescByName(u"CreatedBy_ID", user));
    EXPECT_EQ(user->DisplayLabel(), u"Vytvořil");
    EXPECT_TRUE(user->Kind.Contains(fkObjectLink));
  });
}

// ---- field infos and assign functions ----

// A class that fills or reads its structure may have a linked class register a field meanwhile, on
// the same thread: the nested registration must neither wait for the lock its thread holds nor fail.
TEST(BusinessObjectExtensions, AFieldRegisteredWhileAnotherStructureIsFilledOrReadLandsInItsClass) {
  InitializeBusinessStructureUnit();
  vcl::TScopeExit done([] { FinalizeBusinessStructureUnit(); });
  const vcl::TGUID invoice = vcl::GuidOf("{12345678-0000-0000-0000-000000000911}");
  const vcl::TGUID firm = vcl::GuidOf("{12345678-0000-0000-0000-000000000912}");
  const auto fieldCount = [](const vcl::TGUID& AClass) {
    // Stays -1 when the class has no structure, which tells that case from a structure with no
    // fields.
    vcl::Integer count = -1;
    business::StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>& AManager) {
      void* found = nullptr;
      if (AManager->FindStructure(AClass, IQvFieldsStructure::IID, &found))
        count = vcl::IPtr<IQvFieldsStructure>::Adopt(static_cast<IQvFieldsStructure*>(found))->GetCount();
    });
    return count;
  };
  // The manager passed in is not used; the call only puts the thread inside a write. The
  // registrations and the read made by fieldCount are then nested in it, and a lock that cannot be
  // entered again by the same thread would hang here.
  business::StructureManager::Write([&](const vcl::IPtr<IQvStructureManager>&) {
    CFxBOExt::CreatedAt(911)->RegisterStructure(invoice);
    CFxBOExt::CreatedBy(912)->RegisterStructure(firm);
    // The field registered a line earlier must be visible at once, before the outer write has
    // ended.
    EXPECT_EQ(fieldCount(firm), 1);
  });
  // The harder direction: a registration, which has to write, starts while its own thread is still
  // reading.
  business::StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>&) {
    CFxBOExt::CorrectedAt(913)->RegisterStructure(firm);
  });
  // Still one field, so the registrations made for the other class did not end up in this one.
  EXPECT_EQ(fieldCount(invoice), 1);
  // CreatedBy from the nested write and CorrectedAt from the nested read make two.
  EXPECT_EQ(fieldCount(firm), 2);
}

TEST(BusinessObjectExtensions, FieldInfosAreKeptInOneExtensionPerObject) {
  auto row = NewRow();
  row->AddField(u"Quantity", 10, vcl::Variant(24.0), 6);
  row->AddField(u"UnitRate", 11, vcl::Variant(12.0), 6);
  row->AddField(u"UQuantity", 12, vcl::Variant(2.0), 3);
  vcl::IPtr<IQvBusinessObject> object(row.get());
  // FindFieldInfo answers an unknown name with null, whereas GetFieldInfo, used below, raises an
  // assertion for it.
  EXPECT_EQ(CFxBOExt::FindFieldInfo(object, u"UQuantity"), nullptr);
  CFxBOExt::AddFieldInfo(object, CFxBOExt::UnitQuantityField(object, u"UQuantity", u"UnitRate", u"Quantity"));
  CFxBOExt::AddFieldInfo(object, CFxBOExt::UnitQuantityWithOutQuantityField(object, u"Quantity", u"UnitRate"));
  // Both infos share one extension. The first AddFieldInfo creates it and the second finds it
  // again on the object.
  EXPECT_EQ(row->FExtensions.size(), 1u);
  // A second info with the same name is refused, so one object cannot hold two descriptions of one
  // field.
  EXPECT_THROW(CFxBOExt::AddFieldInfo(object, CFxBOExt::UnitQuantityField(object, u"UQuantity", u"UnitRate", u"Quantity")),
               vcl::EAssertionFailed);
  // The name is given in lower case on purpose: the lookup ignores case, although the row's own
  // field map does not.
  vcl::IPtr<IQvFieldInfo> info = CFxBOExt::GetFieldInfo(object, u"uquantity");
  EXPECT_EQ(info->GetCode(), 12);
  EXPECT_EQ(info->GetDisplayLabel(), u"L:UQuantity");
  EXPECT_EQ(info->GetPrecision(), 6);  // a whole unit rate takes no decimals away
  // A rate of 0.25 has two decimals, which are taken off the precision of 6 and leave 4. The info
  // reads the rate at each call, so the new value counts without registering anything again.
  row->FFields[u"UnitRate"].value = vcl::Variant(0.25);
  EXPECT_EQ(info->GetPrecision(), 4);
  EXPECT_EQ(CFxBOExt::GetFieldInfo(object, u"Quantity")->GetPrecision(), 4);  // precision 6 less two
  // The whole rate is put back because the divisibility checks below calculate with it.
  row->FFields[u"UnitRate"].value = vcl::Variant(12.0);
  vcl::IPtr<IQvUnitQuantityFieldInfo> unitInfo;
  ASSERT_TRUE(vcl::Supports<IQvUnitQuantityFieldInfo>(info, unitInfo));
  EXPECT_TRUE(unitInfo->TestForIndivisibleQuantity(2));    // 24 is a multiple of 2 x 12
  // Five units at a rate of 12 make 60, and 24 is not a multiple of 60.
  EXPECT_FALSE(unitInfo->TestForIndivisibleQuantity(5));
  EXPECT_THROW(CFxBOExt::GetFieldInfo(object, u"Nothing"), vcl::EAssertionFailed);
}

// A field info of the host whose validation adds further field infos to its object (as a lazily
// described object may): the validation of the field goes on over the infos it began with.
class TAddingFieldInfo : public vcl::TInterfacedObject, public IQvFieldInfo {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvFieldInfo)
 public:
  TAddingFieldInfo(vcl::String AName, vcl::Integer ACode, bool AValid) : FName(std::move(AName)), FCode(ACode), FValid(AValid) {}
  vcl::Integer GetCode() override { return FCode; }
  vcl::String GetName() override { return FName; }
  vcl::String GetDisplayLabel() override { return FName; }
  vcl::Integer GetSize() override { return 0; }
  vcl::Integer GetPrecision() override { return 0; }
  vcl::Integer GetDisplayPrecision() override { return 0; }
  vcl::String GetDisplayFormat() override { return {}; }
  // Adds its infos in the middle of a validation that is walking the list they go into. The new
  // ones have the same field code and are invalid, so they would change the result if the running
  // validation took them in.
  bool Validate() override {
    // Counted before the names are built, because the count is part of them. The first run adds
    // First0_1 to First39_1 and a second run would use the ending _2; equal names would be refused
    // by AddFieldInfo.
    ++Validations;
    for (int i = 0; i < AddCount; ++i)
      CFxBOExt::AddFieldInfo(vcl::IPtr<IQvBusinessObject>(AddTo),
                             vcl::New<TAddingFieldInfo>(FName + vcl::IntToStr(i) + u"_" + vcl::IntToStr(Validations), FCode, false));
    return FValid;
  }
  // Zero by default, so the infos that get added do not add further ones when they are validated
  // later.
  int AddCount = 0;
  int Validations = 0;
  // Not counted: the object holds its infos through the extension, and a counted pointer back
  // would form a cycle that is never freed. The object must outlive the calls to Validate.
  IQvBusinessObject* AddTo = nullptr;

 private:
  vcl::String FName;
  vcl::Integer FCode;
  bool FValid;
};

TEST(BusinessObjectExtensions, AFieldInfoThatAddsFieldInfosWhileValidatedLeavesTheValidationSound) {
  auto row = NewRow();
  vcl::IPtr<IQvBusinessObject> object(row.get());
  auto adding = vcl::New<TAddingFieldInfo>(u"First", 5, true);
  adding->AddCount = 40;  // enough to move the list of infos
  adding->AddTo = object.get();
  CFxBOExt::AddFieldInfo(object, adding);
  // Has the same code 5 as the first info, so the validation still has an info to visit after the
  // list has grown.
  CFxBOExt::AddFieldInfo(object, vcl::New<TAddingFieldInfo>(u"Second", 5, true));
  ASSERT_EQ(row->FExtensions.size(), 1u);
  vcl::IPtr<IQvBOValidationExtension> validation;
  ASSERT_TRUE(vcl::Supports<IQvBOValidationExtension>(row->FExtensions[0], validation));
  EXPECT_TRUE(validation->FieldValidate(5)) << "the infos added meanwhile wait for the next validation";
  // One call only: the infos added meanwhile must not make the validation start over.
  EXPECT_EQ(adding->Validations, 1);
  // Stops the adding, so the second validation runs over a fixed list of the two valid infos and
  // the 40 invalid ones.
  adding->AddCount = 0;
  EXPECT_FALSE(validation->FieldValidate(5)) << "now the added infos (invalid) take part";
}

class TAssignFunc : public vcl::TInterfacedObject, public IQvBOAssignFunc {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOAssignFunc)
 public:
  // The log is borrowed and not copied, so it has to outlive the function. The test declares it
  // before the rows that hold the functions.
  TAssignFunc(vcl::TGUID AID, bool AActive, std::vector<vcl::String>* ALog, vcl::String AName)
      : FID(AID), FActive(AActive), FLog(ALog), FName(std::move(AName)) {}
  void GetID(vcl::TGUID& AID) override { AID = FID; }
  bool GetActive() override { return FActive; }
  void AssignFrom(const vcl::IPtr<IQvBusinessObject>&) override {
    FLog->push_back(FName + u" assigns");
    // Called while the extension is still running its functions, so the list grows during the
    // walk.
    AddMore();
  }
  void SetSourceFunc(const vcl::IPtr<IQvBOAssignFunc>& AFunc) override {
    // The cast holds only because the functions paired in this test are all of this class.
    FLog->push_back(FName + u" pairs with " + static_cast<TAssignFunc*>(AFunc.get())->FName);
  }
  void SaveRelatedObjects() override {
    FLog->push_back(FName + u" saves");
    AddMore();
  }
  /// When set, every run adds this many inactive functions to AddTo (as a function may).
  int AddCount = 0;
  // A plain pointer for the same reason as in TAddingFieldInfo: the object already holds its
  // functions, and a counted one would close a cycle.
  IQvBusinessObject* AddTo = nullptr;

 private:
  // The added functions are inactive and have an AddCount of 0, so they neither write to the log
  // nor add more. They all share one identifier, which is accepted here, unlike a repeated field
  // info name.
  void AddMore() {
    for (int i = 0; i < AddCount; ++i)
      CFxBOExt::AddAssignFunc(vcl::IPtr<IQvBusinessObject>(AddTo),
                              vcl::New<TAssignFunc>(vcl::TGUID{}, false, FLog, u"added"));
  }
  vcl::TGUID FID;
  bool FActive;
  std::vector<vcl::String>* FLog;
  vcl::String FName;
};

TEST(BusinessObjectExtensions, AssignFunctionsPairWithTheSourcesAndRunWhenActive) {
  const vcl::TGUID a = vcl::GuidOf("{AAAAAAAA-0000-0000-0000-000000000001}");
  const vcl::TGUID b = vcl::GuidOf("{AAAAAAAA-0000-0000-0000-000000000002}");
  std::vector<vcl::String> log;
  auto target = NewRow();
  auto source = NewRow();
  vcl::IPtr<IQvBusinessObject> t(target.get()), s(source.get());
  auto tA = vcl::New<TAssignFunc>(a, true, &log, u"tA");
  CFxBOExt::AddAssignFunc(t, tA);
  // Inactive and without a counterpart in the source. It must leave no trace in the log, yet
  // GetCount includes it.
  CFxBOExt::AddAssignFunc(t, vcl::New<TAssignFunc>(b, false, &log, u"tB"));
  CFxBOExt::AddAssignFunc(s, vcl::New<TAssignFunc>(a, true, &log, u"sA"));
  EXPECT_EQ(target->FExtensions.size(), 1u);
  vcl::IPtr<IQvBOAssignExtension> assign;
  ASSERT_TRUE(vcl::Supports<IQvBOAssignExtension>(t, assign));
  EXPECT_EQ(assign->GetCount(), 2);
  EXPECT_EQ(assign->FindAssignFunc(vcl::GuidOf("{AAAAAAAA-0000-0000-0000-000000000009}")), nullptr);
  // tA adds (inactive) functions whenever it runs: the run goes on over the functions it began with.
  tA->AddCount = 20;
  tA->AddTo = t.get();
  // Pairs the functions by identifier and then runs the active ones. tA meets sA, since both carry
  // the same identifier, and adds its first 20 functions.
  assign->Assign(s);
  assign->SaveRelatedObjectsFromAssign();
  // The pairing has to come before the assignment. sA only serves as the source of the pair and is
  // not run itself, and tB does not appear.
  EXPECT_EQ(log, (std::vector<vcl::String>{u"tA pairs with sA", u"tA assigns", u"tA saves"}));
  // Two functions at the start, 20 added by Assign and 20 by SaveRelatedObjectsFromAssign make 42,
  // so tA ran exactly once in each step.
  EXPECT_EQ(assign->GetCount(), 42);
}

// ---- validations of document rows ----

// A store card whose units have indivisible quantities.
class TStoreCard : public test::TBusinessObjectDouble, public IQvStoreCardUnits {
  VCL_INTERFACES(test::TBusinessObjectDouble, IQvStoreCardUnits)
 public:
  std::map<vcl::String, double> FUnits;
  // Counts the requests, so a test can see whether the validation asked the card again or used the
  // answer it had kept.
  int FAsked = 0;
  double GetIndivisibleQuantity(const vcl::String& AUnit) override {
    ++FAsked;
    // A unit that was not set up is entered with 0 and answered as 0.
    return FUnits[AUnit];
  }
};

class RowValidations : public ::testing::Test {
 protected:
  RowValidations() {
    // The values form a row that passes: 2.5 kg is five times the card's indivisible 0.5 kg. Each
    // test then changes one thing, so a failure can be traced to it.
    FRow->AddField(u"Quantity", 1, vcl::Variant(2.5), 6);
    FRow->AddField(u"StoreCard_ID", 2, vcl::Variant(u"CARD000001"));
    FRow->AddField(u"QUnit", 3, vcl::Variant(u"kg"));
    FRow->AddField(u"UnitRate", 4, vcl::Variant(1.0), 6);
    FRow->AddField(u"RowType", 5, vcl::Variant(3));
    FRow->AddField(u"UnitPrice", 6, vcl::Variant(10.0), 2);
    FRow->AddField(u"TotalPrice", 7, vcl::Variant(100.0), 2);
    FCard->DisplayName = u"Mouka";
    FCard->FUnits[u"kg"] = 0.5;
    // The reference belongs to code 2, the StoreCard_ID field. The validation reaches the card
    // through it, while the field's value supplies only the identifier.
    FRow->FReferences[2] = TBusinessMonikerDouble::Of(FCard);
    FRow->FSpace->FCompany = vcl::New<TCompany>();
  }
  // Both objects are created before the constructor body runs, so it can fill them at once.
  vcl::IPtr<TRowDouble> FRow = NewRow();
  vcl::IPtr<TStoreCard> FCard = vcl::New<TStoreCard>();
};

TEST_F(RowValidations, QuantitiesMustRespectTheIndivisibleQuantity) {
  vcl::IPtr<IQvBusinessObject> object(FRow.get());
  auto check = CFxBOExt::IndivisibleQuantityValidation(object, u"Quantity", u"StoreCard_ID", u"QUnit", u"UnitRate",
                                                       u"RowType", u" ");
  // Leaves the card's answer behind in the check, which the count of requests below relies on.
  EXPECT_TRUE(check->FieldValidate(1));
  EXPECT_TRUE(check->FieldValidate(4));  // another field
  // 2.4 divided by 0.5 is 4.8, not a whole number, so the quantity is refused.
  FRow->FFields[u"Quantity"].value = vcl::Variant(2.4);
  EXPECT_FALSE(check->FieldValidate(1));
  ASSERT_EQ(FRow->FErrors.size(), 1u);
  EXPECT_EQ(FRow->FErrors[0].first, SIndivisibleQuantityMessage);
  // The arguments are the indivisible quantity with a decimal comma, the unit and the card's
  // display name.
  EXPECT_EQ(FRow->FErrors[0].second, (std::vector<vcl::String>{u"0,50", u"kg", u"Mouka"}));
  EXPECT_EQ(FCard->FAsked, 1);  // the card's answer is kept for the same card, unit and rate

  // The quantity is still the refused 2.4, so a positive result can only come from the row type.
  FRow->FFields[u"RowType"].value = vcl::Variant(1);
  EXPECT_TRUE(check->FieldValidate(1));  // only rows of type 3 are checked
  FRow->FFields[u"RowType"].value = vcl::Variant(3);
  FRow->FSpace->FCompany->FTestOff = 1;
  EXPECT_TRUE(check->FieldValidate(1));  // switched off for the company
  // The two skipped checks recorded nothing; the single message is the one from the real failure.
  EXPECT_EQ(FRow->FErrors.size(), 1u);
}

TEST_F(RowValidations, ARowWithoutStoreCardHasNoQuantityRestriction) {
  vcl::IPtr<IQvBusinessObject> object(FRow.get());
  auto check = CFxBOExt::IndivisibleQuantityValidation(object, u"Quantity", u"StoreCard_ID", u"QUnit", u"UnitRate",
                                                       u"RowType", u" ");
  FRow->FFields[u"Quantity"].value = vcl::Variant(2.4);
  // This failure makes the check keep the card's 0.5, the very value that must not outlive the
  // card.
  EXPECT_FALSE(check->FieldValidate(1));  // 2.4 kg of a card sold by 0.5 kg
  // the card is cleared: the last card's indivisible quantity no longer applies
  FRow->FFields[u"StoreCard_ID"].value = vcl::Variant(u"0000000000");
  // The identifier and the reference change together. The row still returns a moniker, but one
  // without an object behind it.
  FRow->FReferences[2] = TBusinessMonikerDouble::Of(nullptr);
  EXPECT_TRUE(check->FieldValidate(1));
  // Asked twice because the check keeps its last answer: the result without a card has to hold
  // from the kept state as well.
  EXPECT_TRUE(check->FieldValidate(1));
  EXPECT_EQ(FRow->FErrors.size(), 1u);
  // a card again: its restriction is back
  FRow->FFields[u"StoreCard_ID"].value = vcl::Variant(u"CARD000001");
  FRow->FReferences[2] = TBusinessMonikerDouble::Of(FCard);
  // The same card, unit and rate as at the start, yet the check must refuse again and not stay
  // with the answer it gave without a card.
  EXPECT_FALSE(check->FieldValidate(1));
  EXPECT_EQ(FRow->FErrors.size(), 2u);
}

TEST_F(RowValidations, TheTotalMustBeUnitPriceTimesQuantity) {
  // Replaces the fixture's quantity so that the sum works out: 10 pieces of the unit at 10.00 give
  // the total of 100.00.
  FRow->AddField(u"Quantity", 1, vcl::Variant(10.0), 6);
  vcl::IPtr<IQvBusinessObject> object(FRow.get());
  auto check = CFxBOExt::TotalPriceValidation(object);
  // Code 7 is the total price. The row is also still new, so both conditions for the check to
  // calculate are met.
  FRow->FChanged = {7};
  EXPECT_TRUE(check->FieldValidate(7));
  // One hundredth above the computed 100.00 is already too much.
  FRow->FFields[u"TotalPrice"].value = vcl::Variant(100.01);
  EXPECT_FALSE(check->FieldValidate(7));
  ASSERT_EQ(FRow->FErrors.size(), 1u);
  EXPECT_EQ(FRow->FErrors[0].first, STotalPriceMessage);
  // Each number is written with the decimals of its own field: two for the prices and six for the
  // quantity.
  EXPECT_EQ(FRow->FErrors[0].second, (std::vector<vcl::String>{u"100,01", u"10,00", u"10,000000", u"kg"}));

  // The total is still the wrong 100.01 from here on, so each positive result below means that the
  // check was skipped and not that the sum is right.
  FRow->FChanged = {};
  EXPECT_TRUE(check->FieldValidate(7));  // nothing of the price changed
  FRow->FChanged = {6};
  FRow->FState = 0;
  EXPECT_TRUE(check->FieldValidate(7));  // neither new nor changed
  // The changed price and the updated state would start the calculation again, which leaves the
  // zero rate as the only reason to pass.
  FRow->FState = ObjectState(osUpdated);
  FRow->FFields[u"UnitRate"].value = vcl::Variant(0.0);
  EXPECT_TRUE(check->FieldValidate(7));  // a zero rate converts nothing and is not divided by
  EXPECT_EQ(FRow->FErrors.size(), 1u);
}

// The header's price precision rounds the computed total; the header itself is the row's to hold:
// once the row lets its header go, the validation keeps it no longer.
TEST_F(RowValidations, TheHeaderRoundsTheTotalWithoutBeingKeptByTheValidation) {
  struct THeader : TRowDouble {
    bool* Gone = nullptr;
    // Writes through the pointer without a test, so Gone has to be set right after creation. The
    // flag is a local of the test while FRow belongs to the fixture, so the header must be
    // released before the test body ends.
    ~THeader() override { *Gone = true; }
  };
  bool gone = false;
  {
    // Created in an inner block so that the local reference is gone at its end, leaving the row's
    // moniker as the only holder.
    auto header = vcl::New<THeader>();
    header->Gone = &gone;
    header->AddField(u"PricePrecision", 50, vcl::Variant(0));
    FRow->FHeader = TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(header.get()));
  }
  // Three times 3.3333 is 9.9999. Rounded to two places that is 10.00 and equals the total;
  // unrounded it differs from 10.0 in the fourth decimal, which the precision of 4 makes visible.
  FRow->AddField(u"Quantity", 1, vcl::Variant(3.0), 6);
  FRow->AddField(u"UnitPrice", 6, vcl::Variant(3.3333), 4);
  FRow->AddField(u"TotalPrice", 7, vcl::Variant(10.0), 4);
  FRow->FChanged = {7};
  vcl::IPtr<IQvBusinessObject> object(FRow.get());
  auto check = CFxBOExt::TotalPriceValidation(object);
  EXPECT_TRUE(check->FieldValidate(7)) << "9.9999 rounded to two places by the header's setting";
  FRow->FHeader = nullptr;  // the host lets the header go
  // The check has already used the header once, so this shows that it kept no counted reference to
  // it.
  EXPECT_TRUE(gone);
  EXPECT_FALSE(check->FieldValidate(7)) << "without a header nothing is rounded";
}

}  // namespace
