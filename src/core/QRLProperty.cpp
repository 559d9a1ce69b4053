// Type information and property access.
#include "core/QRLProperty.h"

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "runtime/QRLObjects.h"

namespace core {

namespace {

using vcl::String;
using vcl::StringView;

// The property, after the caller's object has been checked; nullptr when the class has none.
vcl::PPropInfo Lookup(const vcl::TObject* AObject, StringView AName) {
  // The null test has to run first, because the next assertion already calls ClassType() on the
  // object.
  VCL_ASSERT(AObject != nullptr);
  VCL_ASSERT(vcl::HasTypeInfo(AObject->ClassType()));
  // A null result is an ordinary answer here, not an error: the callers turn it into false, a
  // default value or a skipped write.
  return vcl::GetPropInfo(AObject, AName);
}

}  // namespace

String CFxRTTI::EnumName(vcl::PTypeInfo ATypeInfo, vcl::Integer AIx) { return vcl::GetEnumName(ATypeInfo, AIx); }

bool CFxRTTI::HasProp(const vcl::TObject* AInstance, StringView AName) { return Lookup(AInstance, AName) != nullptr; }

vcl::Variant CFxRTTI::GetPropValue(const vcl::TObject* AInstance, StringView AName) {
  // This path bypasses Lookup, so the pointer is tested here before it is dereferenced, and a
  // missing property raises instead of reading as a default.
  VCL_ASSERT(AInstance != nullptr);
  return vcl::GetPropValue(*AInstance, AName, true);
}

void CFxRTTI::SetPropValue(vcl::TObject* AInstance, StringView AName, const vcl::Variant& AValue) {
  VCL_ASSERT(AInstance != nullptr);
  vcl::SetPropValue(*AInstance, AName, AValue);
}

// The test runs from the declared attribute up to AAttribute: asking for a base attribute class
// finds a declared descendant, while asking for the descendant does not find a declared base. The
// first match ends the search.
bool CFxRTTI::HasAttribute(vcl::TClass AClassType, vcl::TClass AAttribute) {
  for (vcl::TClass attribute : vcl::GetClassAttributes(AClassType))
    if (attribute->InheritsFrom(AAttribute)) return true;
  return false;
}

bool CFxRTTI::HasAttribute(vcl::IInterface* AClassType, vcl::TClass AAttribute) {
  // dynamic_cast gives nullptr both for a null interface and for an implementer that is not a
  // TObject, so the one check below covers both cases.
  const auto* object = dynamic_cast<const vcl::TObject*>(AClassType);
  if (object == nullptr) throw vcl::EInvalidCast(u"Invalid class typecast");
  return HasAttribute(object->ClassType(), AAttribute);
}

bool QRLProperty::HasProperty(const vcl::TObject* TestedObject, StringView PropertyName) {
  return Lookup(TestedObject, PropertyName) != nullptr;
}

vcl::Integer QRLProperty::GetOrdProp(const vcl::TObject* TestedObject, StringView PropertyName) {
  vcl::PPropInfo prop = Lookup(TestedObject, PropertyName);
  // A result of 0 can mean a missing property or a stored 0; a caller that must tell them apart
  // asks HasProperty first.
  return prop ? static_cast<vcl::Integer>(vcl::GetOrdProp(*TestedObject, prop)) : 0;
}

void QRLProperty::SetOrdProp(vcl::TObject* TestedObject, StringView PropertyName, vcl::Integer Value) {
  // Only a missing property is passed over silently; a null object still fails the assertion
  // inside Lookup.
  if (vcl::PPropInfo prop = Lookup(TestedObject, PropertyName)) vcl::SetOrdProp(*TestedObject, prop, Value);
}

vcl::TObject* QRLProperty::GetObjectProp(const vcl::TObject* TestedObject, StringView PropertyName) {
  vcl::PPropInfo prop = Lookup(TestedObject, PropertyName);
  return prop ? vcl::GetObjectProp(*TestedObject, prop) : nullptr;
}

void QRLProperty::SetObjectProp(vcl::TObject* TestedObject, StringView PropertyName, vcl::TObject* Value) {
  if (vcl::PPropInfo prop = Lookup(TestedObject, PropertyName)) vcl::SetObjectProp(*TestedObject, prop, Value);
}

String QRLProperty::GetStrProp(const vcl::TObject* TestedObject, StringView PropertyName) {
  vcl::PPropInfo prop = Lookup(TestedObject, PropertyName);
  return prop ? vcl::GetStrProp(*TestedObject, prop) : String();
}

void QRLProperty::SetStrProp(vcl::TObject* TestedObject, StringView PropertyName, const String& Value) {
  if (vcl::PPropInfo prop = Lookup(TestedObject, PropertyName)) vcl::SetStrProp(*TestedObject, prop, Value);
}

bool QRLProperty::GetBooleanProp(const vcl::TObject* TestedObject, StringView PropertyName) {
  vcl::PPropInfo prop = Lookup(TestedObject, PropertyName);
  // Any nonzero ordinal counts as true, so a property holding 2 reads as true, although
  // SetBooleanProp writes only 1 or 0.
  return prop ? vcl::GetOrdProp(*TestedObject, prop) != 0 : false;
}

void QRLProperty::SetBooleanProp(vcl::TObject* TestedObject, StringView PropertyName, bool Value) {
  if (vcl::PPropInfo prop = Lookup(TestedObject, PropertyName)) vcl::SetOrdProp(*TestedObject, prop, Value ? 1 : 0);
}

String QRLProperty::GetEnumProp(const vcl::TObject* TestedObject, StringView PropertyName) {
  vcl::PPropInfo prop = Lookup(TestedObject, PropertyName);
  return prop ? vcl::GetEnumProp(*TestedObject, prop) : String();
}

void QRLProperty::SetEnumProp(vcl::TObject* TestedObject, StringView PropertyName, StringView Value) {
  // Value is looked at only once the property is found, so an unknown enumeration name raises for
  // an existing property but passes unnoticed for a missing one.
  if (vcl::PPropInfo prop = Lookup(TestedObject, PropertyName)) vcl::SetEnumProp(*TestedObject, prop, Value);
}

vcl::Extended QRLProperty::GetFloatProp(const vcl::TObject* TestedObject, StringView PropertyName) {
  vcl::PPropInfo prop = Lookup(TestedObject, PropertyName);
  return prop ? vcl::GetFloatProp(*TestedObject, prop) : 0.0;
}

void QRLProperty::SetFloatProp(vcl::TObject* TestedObject, StringView PropertyName, vcl::Extended Value) {
  if (vcl::PPropInfo prop = Lookup(TestedObject, PropertyName)) vcl::SetFloatProp(*TestedObject, prop, Value);
}

std::any QRLProperty::GetMethodProp(const vcl::TObject* TestedObject, StringView PropertyName) {
  vcl::PPropInfo prop = Lookup(TestedObject, PropertyName);
  return prop ? vcl::GetMethodProp(*TestedObject, prop) : std::any();
}

void QRLProperty::SetMethodProp(vcl::TObject* TestedObject, StringView PropertyName, const std::any& Value) {
  // An empty Value clears the handler of an existing property, so a result of GetMethodProp can be
  // written back unchanged, even when it was empty.
  if (vcl::PPropInfo prop = Lookup(TestedObject, PropertyName)) vcl::SetMethodProp(*TestedObject, prop, Value);
}

qrl::TQvCOMObject* CFxCOMObjects::Interface2Instance(vcl::IInterface* AInterface) {
  // Null is answered before the Supports test, which keeps "no interface" apart from the cast
  // errors below; HasAttribute, by contrast, raises for null.
  if (AInterface == nullptr) return nullptr;
  vcl::IPtr<qrl::IQvInstance> instance;
  if (!vcl::Supports(AInterface, instance)) vcl::RaiseIntfCastError();
  // The object comes back as a plain pointer, while the counted reference in instance is released
  // on return, so the caller must keep its own reference to AInterface while using the result.
  auto* object = dynamic_cast<qrl::TQvCOMObject*>(instance->GetInstance());
  if (object == nullptr) throw vcl::EInvalidCast(u"Invalid class typecast");
  return object;
}

}  // namespace core
