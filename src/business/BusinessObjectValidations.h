// Validation records: what failed when a business object or a collection was validated, as a tree
// whose leaves name a field and whose inner nodes name an object field or a collection field with
// the records of the linked objects below.
//
//   TValidationRec leaf = TValidationRec::NewField(5, u"Amount", u"Částka chybí", u"Částka", clsid);
//   TValidationRec node = TValidationRec::NewObjectField(u"Firm", qrl::CoreTypes::TVec<TValidationRec>::FromArray({leaf}));
#pragma once

#include <cstdint>

#include "base/Guid.h"
#include "base/Types.h"
#include "runtime/QRLFunctional.h"

namespace business {

enum TValidationKind : uint8_t { vkField, vkObjectField, vkCollectionField };

struct TValidationInfo {
  vcl::Integer FFieldCode = 0;
  vcl::String FDescription;
  vcl::String FDisplayLabel;
  /// The packed class identifier, or empty.
  vcl::String FCLSID;

  /// The filled record.
  static TValidationInfo New(vcl::Integer AFieldCode, const vcl::String& ADescription, const vcl::String& ADisplayLabel,
                             const vcl::String& ACLSID);
  friend bool operator==(const TValidationInfo&, const TValidationInfo&) = default;
};

struct TValidationRec {
  vcl::String FField;
  TValidationKind FKind = vkObjectField;
  TValidationInfo FInfo;
  /// The records below an object or collection field.
  qrl::CoreTypes::TVec<TValidationRec> FItems;

  /// A field that failed: kind vkField, the info from the code, description, label and the packed
  /// ACLSID (empty for the null GUID), no items.
  static TValidationRec NewField(vcl::Integer AFieldCode, const vcl::String& AField, const vcl::String& ADescription,
                                 const vcl::String& ADisplayLabel, const vcl::TGUID& ACLSID);
  /// An object field with the records of the linked object.
  static TValidationRec NewObjectField(const vcl::String& AField, const qrl::CoreTypes::TVec<TValidationRec>& AItems);
  /// A collection field with the records of its rows.
  static TValidationRec NewCollectionField(const vcl::String& AField,
                                           const qrl::CoreTypes::TVec<TValidationRec>& AItems);
};

}  // namespace business
