// A business object of the host with field-level access (IQvBusinessData) over a parameter list of
// values, for the tests of the layers that read and write objects' fields (datasets, data items).
// Fields are described by a list of (name, data type, size, kinds); the values live in Values.
// New, Prefill, Save, Delete, Refresh and Assign count their calls and can be made to fail; every
// other operation raises ENotImplemented, as the base double does.
//
//   auto object = vcl::New<business::test::TBusinessDataDouble>(fields);
//   object->Values.ParamByName(u"NAME")->SetAsString(u"x");
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "business/BusinessData.h"
#include "business/BusinessDoubles.h"
#include "business/BusinessStructure.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvRc.h"

namespace business::test {

/// The description of one field of a business-data double.
struct TFieldPlan {
  // Ties a plan to its value: the constructor creates the parameter in Values under this name, and
  // the field methods look it up by the same name, so names should be distinct within one object.
  vcl::String Name;
  // Decides which empty value the constructor and GetFields create for the field.
  core::TQvDataType DataType = core::dtString;
  // Passed on to the field description as it stands; the double does not hold stored values to
  // this size.
  vcl::Integer Size = 0;
  TQvBusinessFieldKinds Kind{fkPersistent};
  vcl::String DisplayLabel;
};

/// IQvBusinessData with every operation raising ENotImplemented: the base of the doubles that
/// implement only the operations a test calls.
class TBusinessDataNotImplemented : public IQvBusinessData {
 public:
  // The bodies with a result have no return statement, so they rely on NotImplemented raising and
  // not coming back. A derived double overrides just what its test needs; a call to anything else
  // then stops the test instead of passing with a made-up answer.
  vcl::Integer GetCount() override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer GetUserFieldCount() override { qrl::QRLSystem::NotImplemented(); }
  void GetFieldNames(vcl::TStrings* AList) override { qrl::QRLSystem::NotImplemented(); }
  void GetUserFieldNames(vcl::TStrings* AList, bool AAditive) override { qrl::QRLSystem::NotImplemented(); }
  TQvBusinessFieldDescRecord GetFieldDescription(const vcl::String& AFldName) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings* AFldNames, TQvFieldsSource AKind) override { qrl::QRLSystem::NotImplemented(); }
  core::TQvParameter* CreateFieldParamRec(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  void GetFieldValueRec(core::TQvParameter* AParam, core::TQvDataTypes ForbiddenTypes, bool AIgnoreDataProtection) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValueRec(core::TQvParameter* AParam, core::TQvDataTypes ForbiddenTypes) override { qrl::QRLSystem::NotImplemented(); }
  void GetFields(vcl::TStrings* AList, core::TQvParameters* AData) override { qrl::QRLSystem::NotImplemented(); }
  void GetFieldValues(core::TQvParameters* AParams, bool AIgnoreDataProtection) override { qrl::QRLSystem::NotImplemented(); }
  void GetFieldEnumerationValues(vcl::Integer ACode, vcl::TStrings* ANames, vcl::TStrings* AValues) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldValues(core::TQvParameters* AParams) override { qrl::QRLSystem::NotImplemented(); }
  void SetHistoryFieldValuesToDate(vcl::TDateTime ADate, core::TQvParameters* AParams) override { qrl::QRLSystem::NotImplemented(); }
  vcl::TGUID GetFieldClassID(const vcl::String& AFieldName) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMoniker> ResolveReference(vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMonikerCollection> ResolveCollectionReference(vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMonikerCollection> ResolveLoadedCollectionReference(vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer GetFieldCode(const vcl::String& AName) override { qrl::QRLSystem::NotImplemented(); }
  void SaveChangesToParameters(core::TQvParameters* AParams, vcl::Integer AOperation) override { qrl::QRLSystem::NotImplemented(); }
  void SaveToXMLDocument(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override { qrl::QRLSystem::NotImplemented(); }
  void LoadFromXMLDocument(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override { qrl::QRLSystem::NotImplemented(); }
  void SaveToXMLStream(vcl::TStream* AStream) override { qrl::QRLSystem::NotImplemented(); }
  void LoadFromXMLStream(vcl::TStream* AStream) override { qrl::QRLSystem::NotImplemented(); }
  void SaveToXMLFile(const vcl::String& AFileName) override { qrl::QRLSystem::NotImplemented(); }
  void LoadFromXMLFile(const vcl::String& AFileName) override { qrl::QRLSystem::NotImplemented(); }
  bool IsCollectionLoaded(vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  bool IsCollectionUpdated(vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  PQvBusinessFieldDescRecord GetFieldDesc(vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  PQvBusinessFieldDescRecord GetFieldDesc(const vcl::String& AFldName) override { qrl::QRLSystem::NotImplemented(); }
  bool FindFieldDesc(vcl::Integer AFldCode, PQvBusinessFieldDescRecord& AFldDesc) override { qrl::QRLSystem::NotImplemented(); }
  bool FindFieldDesc(const vcl::String& AFldName, PQvBusinessFieldDescRecord& AFldDesc) override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetFieldAsString(core::TQvParameter* AParam, vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  void SetFieldsFromTemplate(core::TQvParameters* AParams) override { qrl::QRLSystem::NotImplemented(); }
  vcl::TGUID GetExtraFieldsCLSID() override { qrl::QRLSystem::NotImplemented(); }
  vcl::TGUID GetGeneratorCLSID() override { qrl::QRLSystem::NotImplemented(); }
  bool IsDifferentExtraFieldsCLSID() override { qrl::QRLSystem::NotImplemented(); }
  void GetMultiChangeableFields(const vcl::IPtr<IQvFieldsStructure>& AFields, bool ANormalFields, bool AUserFields) override { qrl::QRLSystem::NotImplemented(); }
  TQvEditMethod GetFieldEditMethod(vcl::Integer ACode, vcl::TStrings* AEnumeration) override { qrl::QRLSystem::NotImplemented(); }
  void CorrectFields(vcl::TStrings* AList) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMonikerCollection> GetLoadedCollectionMonikerForFieldCode(vcl::Integer ACode) override { qrl::QRLSystem::NotImplemented(); }
  bool ExcludeDisabledFields(core::TQvParameters* AParamsAll, vcl::IPtr<qrl::IRc<core::TQvParameters>>& AParamsEnabled, bool AWrite, bool AIgnoreDataProtection) override { qrl::QRLSystem::NotImplemented(); }
  void FillValuesFromEnabledFields(core::TQvParameters* AParamsAll, core::TQvParameters* AParamsEnabled, TQvDataProtectionDisabledFieldsFillMode ADisabledFieldsFillMode) override { qrl::QRLSystem::NotImplemented(); }
  qrl::CoreTypes::TVec<vcl::Integer> FieldDependsOn(vcl::Integer AFldCode) override { qrl::QRLSystem::NotImplemented(); }
};

// Joins two sets of raising defaults: the object operations come from TBusinessObjectDouble, the
// field operations from TBusinessDataNotImplemented. What is not overridden here still raises,
// including the other overloads of a method that is overridden for one signature.
class TBusinessDataDouble : public TBusinessObjectDouble, public TBusinessDataNotImplemented {
  VCL_CLASS(TBusinessDataDouble, TBusinessObjectDouble)
  VCL_INTERFACES(TBusinessObjectDouble, IQvBusinessData)
 public:
  /// An object with AFields, each holding the empty value of its type.
  explicit TBusinessDataDouble(std::vector<TFieldPlan> AFields) : Fields(std::move(AFields)) {
    // Walks the member Fields, since the argument AFields has already been moved from. Values gets
    // one parameter per plan, in the same order.
    for (const TFieldPlan& f : Fields) Values.NewFromDataType(f.DataType, f.Name);
  }

  // The position gives the field code, counted from 1. A plan added after construction is
  // described by GetFieldDescriptions but has no parameter in Values until the test creates one.
  std::vector<TFieldPlan> Fields;
  // The current values by field name. GetFieldValues copies out of it, SetFieldValues and Assign
  // copy into it, and a test may read or set it directly without touching State or a counter.
  core::TQvParameters Values;
  // Save, Delete and Refresh count after their error hook, so a call whose hook throws is not
  // counted. New, Prefill and Assign have no hook and count every call.
  int News = 0, Prefills = 0, Saves = 0, Deletes = 0, Refreshes = 0, Assigns = 0;
  /// Raised by Save / Delete / Refresh when set.
  std::function<void()> SaveError, DeleteError, RefreshError;
  /// What CreateMoniker answers (a moniker of this object when null).
  std::function<vcl::IPtr<IQvBusinessMoniker>()> MonikerMaker;
  vcl::String DisplayTypeName = u"Objekt";
  /// What GetErrorMsg answers: the failing field and the validation text.
  vcl::String ErrorField, ErrorText;

  void New() override {
    // Adds the osNew bit and leaves the other state bits, the OID and Values as they were; values
    // from an earlier use of the object are not emptied.
    ++News;
    State |= ObjectState(osNew);
  }
  void Prefill() override { ++Prefills; }
  void Save() override {
    // The hook comes first so that a failing save leaves the counter and State untouched, and the
    // object still looks new or updated. A hook that returns normally lets the save go on.
    if (SaveError) SaveError();
    ++Saves;
    // Clears just the two bits a successful save settles; others, such as osMarkForDelete, stay
    // set. The cast brings the inverted mask back to the type of the state set.
    State &= static_cast<TQvBusinessObjectStates>(~(ObjectState(osNew) | ObjectState(osUpdated)));
  }
  void Delete() override {
    // A throwing hook leaves Deletes unchanged. A successful call is seen in the counter alone:
    // State and Values are not altered.
    if (DeleteError) DeleteError();
    ++Deletes;
  }
  // Sets the bit without running DeleteError or raising Deletes, so a test can tell marking from
  // deleting.
  void MarkForDelete() override { State |= ObjectState(osMarkForDelete); }
  void Refresh() override {
    // Nothing is reloaded: Values and State stay as they are. A hook that returns normally can put
    // new values in place to imitate a change in the database.
    if (RefreshError) RefreshError();
    ++Refreshes;
  }
  void Assign(const vcl::IPtr<IQvBusinessObject>& ASource) override {
    // Counted before the source is examined, so a call with a null or foreign object counts too.
    ++Assigns;
    // Values can be taken from another TBusinessDataDouble only; for a null source or another
    // implementation the cast gives null and nothing is copied. OID, State and Fields are not part
    // of the copy.
    auto* source = dynamic_cast<TBusinessDataDouble*>(ASource.get());
    if (source) Values.Assign(&source->Values);
  }
  vcl::String GetDisplayTypeName() override { return DisplayTypeName; }
  vcl::IPtr<IQvBusinessMoniker> CreateMoniker() override {
    // The maker has full control and may also answer null. Without it each call builds a new
    // moniker, so the ObjectRequests of one moniker says nothing about those made by other calls.
    if (MonikerMaker) return MonikerMaker();
    return TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(this));
  }
  // Allows every field by name, known or not. The overload taking a field code is not overridden
  // and still raises.
  bool CanUpdateField(const vcl::String& AFieldName) override { return true; }
  /// What the deletion check answers.
  bool DeleteAllowed = true, SoftDeleteAllowed = true;
  // Accepted without effect: ErrorField and ErrorText keep what the test put there, and
  // GetErrorMsg goes on answering it.
  void ClearValidateErrors() override {}
  // Answers the flag alone; neither State nor DeleteError has a say, so a refused check does not
  // make Delete fail by itself.
  bool CanDelete() override { return DeleteAllowed; }
  bool SoftDelete() override { return SoftDeleteAllowed; }
  vcl::String GetErrorMsg(vcl::String& AErrorFld) override {
    // Two results at once: the field name through the reference, the text as the return value.
    // Both are empty unless the test sets them.
    AErrorFld = ErrorField;
    return ErrorText;
  }

  // ---- IQvBusinessData: descriptions and values
  vcl::IPtr<IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings* AFldNames, TQvFieldsSource) override {
    // Builds a new structure on each call from the current Fields. The requested field source is
    // ignored, so the same fields come back for each kind.
    auto s = vcl::New<TQvNewStructure>();
    vcl::Integer code = 0;
    for (const TFieldPlan& f : Fields) {
      // Raised before the filter, so a code is the position in Fields and does not depend on what
      // was asked for. With fields A, B, C and a list holding just C, the single description has
      // code 3, not 1.
      ++code;
      // A null list means all fields, while an empty list selects none.
      if (AFldNames && AFldNames->IndexOf(f.Name) < 0) continue;
      TQvBusinessFieldDescRecord d;
      d.Name = f.Name;
      d.Code = code;
      d.DataType = f.DataType;
      d.Size = f.Size;
      d.Kind = f.Kind;
      // Without a label in the plan, the description keeps the label behaviour of a fresh record
      // instead of being given an empty one.
      if (!f.DisplayLabel.empty()) d.SetDisplayLabel(f.DisplayLabel);
      s->AddFieldDesc(&d, f.Name);
    }
    return s;
  }
  void GetFields(vcl::TStrings* AList, core::TQvParameters* AData) override {
    // Appends parameters with the empty value of their type, in the order of Fields and not of
    // AList; the current contents of Values are not copied, which is the job of GetFieldValues.
    // Names in AList that match no plan are passed over, and a null AList takes all.
    for (const TFieldPlan& f : Fields)
      if (!AList || AList->IndexOf(f.Name) >= 0) AData->NewFromDataType(f.DataType, f.Name);
  }
  void GetFieldValues(core::TQvParameters* AParams, bool) override {
    // The caller's parameters decide what is read. A parameter whose name is not in Values keeps
    // its earlier content and no error is raised; the flag about data protection is ignored.
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      core::TQvParameter* p = AParams->GetParam(i);
      if (core::TQvParameter* v = Values.ParamByName(p->Name())) p->Assign(v);
    }
  }
  void SetFieldValues(core::TQvParameters* AParams) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      core::TQvParameter* p = AParams->GetParam(i);
      // A name without a match in Values is skipped; no new field is created for it.
      if (core::TQvParameter* v = Values.ParamByName(p->Name())) v->Assign(p);
    }
    // Set even when no name matched or AParams was empty; Save clears it. ChangedCodes and
    // ChangedNames are not filled from here, so a test that needs IsFieldChange to answer true
    // sets them itself.
    State |= ObjectState(osUpdated);
  }
  bool FindFieldDesc(const vcl::String& AFldName, PQvBusinessFieldDescRecord& AFldDesc) override {
    // Reports every name as unknown, even one in Fields, and clears the pointer so that the caller
    // has no stale description. The overload by code still raises.
    AFldDesc = nullptr;
    return false;
  }
  bool ExcludeDisabledFields(core::TQvParameters*, vcl::IPtr<qrl::IRc<core::TQvParameters>>&, bool, bool) override {
    // Says that no field was excluded and leaves the output list as it was, so the caller goes on
    // with its full parameter list. FillValuesFromEnabledFields accordingly has nothing to put
    // back.
    return false;
  }
  void FillValuesFromEnabledFields(core::TQvParameters*, core::TQvParameters*, TQvDataProtectionDisabledFieldsFillMode) override {}

  // ---- the rest
};

}  // namespace business::test
