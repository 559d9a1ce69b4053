// Validation records.
#include "business/BusinessObjectValidations.h"

#include "runtime/QRLGuid.h"

namespace business {

// Builds the validation tree from its leaves up: NewField makes a leaf and has
// TValidationInfo::New fill its details, while NewObjectField and NewCollectionField put finished
// records below a field name and differ only in the kind they set.
TValidationInfo TValidationInfo::New(vcl::Integer AFieldCode, const vcl::String& ADescription,
                                     const vcl::String& ADisplayLabel, const vcl::String& ACLSID) {
  return TValidationInfo{AFieldCode, ADescription, ADisplayLabel, ACLSID};
}

TValidationRec TValidationRec::NewField(vcl::Integer AFieldCode, const vcl::String& AField,
                                        const vcl::String& ADescription, const vcl::String& ADisplayLabel,
                                        const vcl::TGUID& ACLSID) {
  TValidationRec rec;
  // FItems stays empty here: a leaf carries its details in FInfo instead.
  rec.FField = AField;
  rec.FKind = vkField;
  rec.FInfo = TValidationInfo::New(AFieldCode, ADescription, ADisplayLabel,
                                   qrl::QRLGuid::IsNull(ACLSID) ? vcl::String() : qrl::QRLGuid::Pack(ACLSID));
  return rec;
}

TValidationRec TValidationRec::NewObjectField(const vcl::String& AField,
                                              const qrl::CoreTypes::TVec<TValidationRec>& AItems) {
  // FInfo keeps its defaults, field code 0 and empty texts, because the details stand in the
  // records of AItems.
  TValidationRec rec;
  rec.FField = AField;
  rec.FKind = vkObjectField;
  rec.FItems = AItems;
  return rec;
}

TValidationRec TValidationRec::NewCollectionField(const vcl::String& AField,
                                                  const qrl::CoreTypes::TVec<TValidationRec>& AItems) {
  // As in an object field, FInfo keeps its defaults; only FKind tells the two apart.
  TValidationRec rec;
  rec.FField = AField;
  rec.FKind = vkCollectionField;
  rec.FItems = AItems;
  return rec;
}

}  // namespace business
