// Field-level access to a business object of the host (asked of the object by interface query):
// field names, descriptions and values moved to and from parameter trees, with data protection.
#pragma once

#include <cstdint>

#include "base/Classes.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "business/BusinessFields.h"
#include "core/Params.h"
#include "runtime/QRLFunctional.h"
#include "runtime/QvRc.h"

namespace vcl {
// An incomplete type is enough here because the stream methods take only a pointer; code that
// reads or writes the stream needs the full definition.
class TStream;
}
namespace data {
struct IQvXMLDOMDocument;
}

namespace business {

// These three appear below only as arguments of vcl::IPtr in signatures, which keeps their headers
// out of this one. A caller that receives or releases such a pointer needs the complete type.
struct IQvBusinessMoniker;
struct IQvBusinessMonikerCollection;
struct IQvFieldsStructure;

/// How the host edits a field.
enum TQvEditMethod : uint8_t { emDefault, emCombo, emVertical, emHorizontal, emRoll, emDirectory, emCheckListBox };
/// What FillValuesFromEnabledFields does with the fields that data protection disables.
enum TQvDataProtectionDisabledFieldsFillMode : uint8_t { dpfmIgnore, dpfmClear, dpfmAnonymize };

// Callers reach the object through its table of virtual methods, so the order of declarations is
// part of the contract: inserting, removing or moving one shifts the slots after it, and both
// sides must then be rebuilt together.
struct IQvBusinessData : vcl::IInterface {
  // The interface query matches on this value, so it must stay equal to the one the host answers
  // to.
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4ADA26F7-ACF9-11D1-950D-0000E8D78F59}");
  virtual vcl::Integer GetCount() = 0;
  virtual vcl::Integer GetUserFieldCount() = 0;
  virtual void GetFieldNames(vcl::TStrings* AList) = 0;
  virtual void GetUserFieldNames(vcl::TStrings* AList, bool AAditive) = 0;
  // Returns the record by value, so changes to the result stay with the caller. The record's
  // setters cut label, hint and format to 100 characters.
  virtual TQvBusinessFieldDescRecord GetFieldDescription(const vcl::String& AFldName) = 0;
  virtual vcl::IPtr<IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings* AFldNames, TQvFieldsSource AKind) = 0;
  virtual core::TQvParameter* CreateFieldParamRec(const vcl::String& AFieldName) = 0;
  virtual void GetFieldValueRec(core::TQvParameter* AParam, core::TQvDataTypes ForbiddenTypes,
                                bool AIgnoreDataProtection) = 0;
  // Unlike GetFieldValueRec, this takes no AIgnoreDataProtection, so a caller cannot ask for
  // protection to be skipped on a write.
  virtual void SetFieldValueRec(core::TQvParameter* AParam, core::TQvDataTypes ForbiddenTypes) = 0;
  virtual void GetFields(vcl::TStrings* AList, core::TQvParameters* AData) = 0;
  /// Fills AParams with the object's values (data protection applied unless AIgnoreDataProtection).
  virtual void GetFieldValues(core::TQvParameters* AParams, bool AIgnoreDataProtection) = 0;
  virtual void GetFieldEnumerationValues(vcl::Integer ACode, vcl::TStrings* ANames, vcl::TStrings* AValues) = 0;
  /// Sets the object's fields from AParams.
  virtual void SetFieldValues(core::TQvParameters* AParams) = 0;
  // A TDateTime counts days from 30 December 1899 with the time as a fraction, so 1.5 is noon on
  // 31 December 1899.
  virtual void SetHistoryFieldValuesToDate(vcl::TDateTime ADate, core::TQvParameters* AParams) = 0;
  virtual vcl::TGUID GetFieldClassID(const vcl::String& AFieldName) = 0;
  virtual vcl::IPtr<IQvBusinessMoniker> ResolveReference(vcl::Integer ACode) = 0;
  virtual vcl::IPtr<IQvBusinessMonikerCollection> ResolveCollectionReference(vcl::Integer ACode) = 0;
  virtual vcl::IPtr<IQvBusinessMonikerCollection> ResolveLoadedCollectionReference(vcl::Integer ACode) = 0;
  virtual vcl::Integer GetFieldCode(const vcl::String& AName) = 0;
  virtual void SaveChangesToParameters(core::TQvParameters* AParams, vcl::Integer AOperation) = 0;
  virtual void SaveToXMLDocument(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) = 0;
  virtual void LoadFromXMLDocument(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) = 0;
  virtual void SaveToXMLStream(vcl::TStream* AStream) = 0;
  virtual void LoadFromXMLStream(vcl::TStream* AStream) = 0;
  virtual void SaveToXMLFile(const vcl::String& AFileName) = 0;
  virtual void LoadFromXMLFile(const vcl::String& AFileName) = 0;
  virtual bool IsCollectionLoaded(vcl::Integer ACode) = 0;
  virtual bool IsCollectionUpdated(vcl::Integer ACode) = 0;
  virtual PQvBusinessFieldDescRecord GetFieldDesc(vcl::Integer ACode) = 0;
  virtual PQvBusinessFieldDescRecord GetFieldDesc(const vcl::String& AFldName) = 0;
  // The bool carries the outcome and AFldDesc the record, so test the result before using the
  // pointer.
  virtual bool FindFieldDesc(vcl::Integer AFldCode, PQvBusinessFieldDescRecord& AFldDesc) = 0;
  virtual bool FindFieldDesc(const vcl::String& AFldName, PQvBusinessFieldDescRecord& AFldDesc) = 0;
  virtual vcl::String GetFieldAsString(core::TQvParameter* AParam, vcl::Integer ACode) = 0;
  virtual void SetFieldsFromTemplate(core::TQvParameters* AParams) = 0;
  virtual vcl::TGUID GetExtraFieldsCLSID() = 0;
  virtual vcl::TGUID GetGeneratorCLSID() = 0;
  virtual bool IsDifferentExtraFieldsCLSID() = 0;
  // The const covers the smart pointer, not the structure behind it, so AFields can still be
  // filled through it.
  virtual void GetMultiChangeableFields(const vcl::IPtr<IQvFieldsStructure>& AFields, bool ANormalFields,
                                        bool AUserFields) = 0;
  virtual TQvEditMethod GetFieldEditMethod(vcl::Integer ACode, vcl::TStrings* AEnumeration) = 0;
  virtual void CorrectFields(vcl::TStrings* AList) = 0;
  virtual vcl::IPtr<IQvBusinessMonikerCollection> GetLoadedCollectionMonikerForFieldCode(vcl::Integer ACode) = 0;
  /// The parameters of AParamsAll that data protection lets through, in AParamsEnabled; true when
  /// some were left out.
  virtual bool ExcludeDisabledFields(core::TQvParameters* AParamsAll, vcl::IPtr<qrl::IRc<core::TQvParameters>>& AParamsEnabled,
                                     bool AWrite, bool AIgnoreDataProtection) = 0;
  // Counterpart of ExcludeDisabledFields: that call yields the reduced tree, and this one takes it
  // together with the full tree. AParamsEnabled is a raw pointer here, so the caller must keep its
  // IRc alive during the call.
  virtual void FillValuesFromEnabledFields(core::TQvParameters* AParamsAll, core::TQvParameters* AParamsEnabled,
                                           TQvDataProtectionDisabledFieldsFillMode ADisabledFieldsFillMode) = 0;
  virtual qrl::CoreTypes::TVec<vcl::Integer> FieldDependsOn(vcl::Integer AFldCode) = 0;

 protected:
  // Protected and not virtual: deleting through an interface pointer does not compile, which
  // leaves lifetime to reference counting, and the destructor takes no slot in the method table.
  ~IQvBusinessData() = default;
};

}  // namespace business
