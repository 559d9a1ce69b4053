// Type information and property access for the rest of the platform: CFxRTTI reads and writes
// published properties as Variants, names enumeration values and tests class attributes;
// QRLProperty reads and writes published properties by name with one operation per kind, a missing
// property reading as the kind's default and ignoring writes. Both rest on the reflection registry
// (base/Rtti.h), where a class enters its published properties. CFxCOMObjects turns an interface
// back into the platform COM object implementing it.
//
//   if (core::QRLProperty::HasProperty(control, u"ReadOnly"))
//     core::QRLProperty::SetBooleanProp(control, u"ReadOnly", true);
//   core::QRLProperty::GetStrProp(control, u"NoSuchProperty");   // "" and nothing raised
#pragma once

#include <any>

#include "base/Rtti.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace vcl {
struct IInterface;
}
namespace qrl {
class TQvCOMObject;
}

namespace core {

class CFxRTTI {
 public:
  CFxRTTI() = delete;

  /// The name of the value with ordinal AIx of an enumeration type; empty when out of range.
  static vcl::String EnumName(vcl::PTypeInfo ATypeInfo, vcl::Integer AIx);
  /// True when the instance's class has a published property of that name (case ignored).
  /// AInstance must be assigned and its class must carry type information (assertion failure).
  static bool HasProp(const vcl::TObject* AInstance, vcl::StringView AName);
  /// The property's value; enumerations and sets come as their names (vcl::GetPropValue with
  /// strings preferred). Raises vcl::EPropertyError for a property that does not exist.
  static vcl::Variant GetPropValue(const vcl::TObject* AInstance, vcl::StringView AName);
  /// Sets the property from a Variant; names set enumerations and sets (vcl::SetPropValue, which
  /// raises for a missing property or a value that does not convert).
  static void SetPropValue(vcl::TObject* AInstance, vcl::StringView AName, const vcl::Variant& AValue);
  /// True when one of the attributes declared on AClassType itself is AAttribute or derives from
  /// it; attributes of ancestors are not searched.
  static bool HasAttribute(vcl::TClass AClassType, vcl::TClass AAttribute);
  /// The same for the class of the object behind the interface. Raises vcl::EInvalidCast
  /// "Invalid class typecast" when the interface is nil or not implemented by an object.
  static bool HasAttribute(vcl::IInterface* AClassType, vcl::TClass AAttribute);
};

/// Published properties by name, one operation per kind. Every operation asserts that TestedObject
/// is assigned and that its class carries type information. A property that does not exist reads
/// as 0, nil, the empty text, False, 0.0 or an empty handler, and a write to it does nothing. A
/// property of another kind raises vcl::EPropertyConvertError; an enumeration name the property's
/// type lacks raises it too.
class QRLProperty {
 public:
  QRLProperty() = delete;

  static bool HasProperty(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  static vcl::Integer GetOrdProp(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  static void SetOrdProp(vcl::TObject* TestedObject, vcl::StringView PropertyName, vcl::Integer Value);
  /// The object an object-typed property refers to.
  static vcl::TObject* GetObjectProp(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  static void SetObjectProp(vcl::TObject* TestedObject, vcl::StringView PropertyName, vcl::TObject* Value);
  static vcl::String GetStrProp(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  static void SetStrProp(vcl::TObject* TestedObject, vcl::StringView PropertyName, const vcl::String& Value);
  /// True when the ordinal value is not 0.
  static bool GetBooleanProp(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  /// Writes the ordinal 1 or 0.
  static void SetBooleanProp(vcl::TObject* TestedObject, vcl::StringView PropertyName, bool Value);
  /// The name of the enumeration value.
  static vcl::String GetEnumProp(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  static void SetEnumProp(vcl::TObject* TestedObject, vcl::StringView PropertyName, vcl::StringView Value);
  static vcl::Extended GetFloatProp(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  static void SetFloatProp(vcl::TObject* TestedObject, vcl::StringView PropertyName, vcl::Extended Value);
  /// The event handler: a std::any holding its vcl::TMethod, empty for none.
  static std::any GetMethodProp(const vcl::TObject* TestedObject, vcl::StringView PropertyName);
  /// Sets the event handler from a std::any holding a vcl::TMethod of the property's type (empty:
  /// no handler).
  static void SetMethodProp(vcl::TObject* TestedObject, vcl::StringView PropertyName, const std::any& Value);
};

/// Platform COM objects behind their interfaces.
class CFxCOMObjects {
 public:
  CFxCOMObjects() = delete;

  /// The platform COM object implementing AInterface (not owned: it lives as long as the
  /// interface's references); null for null. Raises vcl::EIntfCastError "Interface not supported"
  /// when the object does not hand out its instance (IQvInstance), and vcl::EInvalidCast "Invalid
  /// class typecast" when that instance is not a qrl::TQvCOMObject.
  static qrl::TQvCOMObject* Interface2Instance(vcl::IInterface* AInterface);
};

}  // namespace core
