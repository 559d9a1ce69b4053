// Run-time type information: the published properties and class attributes of classes, kept in
// one process-wide reflection registry, and the typed readers and writers that reach a property by
// name. Property access by name, the script interpreter's class registration, copying event
// handlers by name and component streaming all read the same registry.
//
// A class that publishes properties enters them beside its declaration, usually in its unit's
// initialization, and takes them out in its finalization:
//
//   vcl::TPublished<TQvLabel>()
//       .Property(u"Caption", &TQvLabel::GetCaption, &TQvLabel::SetCaption)
//       .Field(u"Align", &TQvLabel::FAlign, &AlignTypeInfo)     // an enumeration
//       .Field(u"OnClick", &TQvLabel::FOnClick)
//       .Attribute(TQvDesignerAttribute::StaticClass())
//       .Register();
//   vcl::GetStrProp(label, vcl::GetPropInfo(label, u"caption"));
//
// Published properties are inherited: a look-up searches the class, then its ancestors. Names are
// compared without regard to the case of ASCII letters. Registering and looking up are safe from
// any thread; a class is unregistered only when no one uses its entries any more.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "base/Events.h"
#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EPropertyError, Exception);
VCL_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

enum TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
  tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString,
  tkClassRef, tkPointer, tkProcedure
};

/// The type information of a property's type. Records live as long as the process (static objects
/// of the declaring unit, or the built-in ones below).
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  String Name;
  /// tkEnumeration: the value names in ordinal order.
  std::vector<String> EnumNames;
  /// tkSet: the enumeration of the elements (element n is bit n of the ordinal value).
  const TTypeInfo* CompType = nullptr;
  /// tkClass: the class of the objects the property holds.
  TClass ClassType = nullptr;
};
using PTypeInfo = const TTypeInfo*;

/// Built-in types: "Integer", "Int64", "Boolean" (the enumeration False, True), "Double",
/// "string", "Variant", "Char"; and the type of a method property, "TMethod".
PTypeInfo TypeInfoInteger();
PTypeInfo TypeInfoInt64();
PTypeInfo TypeInfoBoolean();
PTypeInfo TypeInfoDouble();
PTypeInfo TypeInfoString();
PTypeInfo TypeInfoVariant();
PTypeInfo TypeInfoChar();
PTypeInfo TypeInfoMethod();
/// The type information of properties holding objects of `cls` (one record per class, kept).
PTypeInfo ClassTypeInfo(TClass ACls);

/// A published property: its name, type and accessors. Only the accessors of the property's kind
/// are set: ordinal kinds (integers, characters, enumerations, sets, Boolean, and objects, whose
/// reference is the ordinal value) use GetOrd/SetOrd, floats GetFloat/SetFloat, strings
/// GetStr/SetStr, Variants GetVariant/SetVariant, methods GetMethod/SetMethod (a std::any holding
/// the handler's TMethod, empty for nil). A missing setter means read-only.
struct TPropInfo {
  String Name;
  PTypeInfo PropType = nullptr;
  std::function<Int64(const TObject&)> GetOrd;
  std::function<void(TObject&, Int64)> SetOrd;
  std::function<Double(const TObject&)> GetFloat;
  std::function<void(TObject&, Double)> SetFloat;
  std::function<String(const TObject&)> GetStr;
  std::function<void(TObject&, const String&)> SetStr;
  std::function<Variant(const TObject&)> GetVariant;
  std::function<void(TObject&, const Variant&)> SetVariant;
  std::function<std::any(const TObject&)> GetMethod;
  std::function<void(TObject&, const std::any&)> SetMethod;
  /// The declared default of an ordinal property: the component stream leaves the property out
  /// while it holds this value. NoDefault (the class library's $80000000): always written.
  Int64 Default = NoDefault;
  /// Whether the component stream writes the property of this object; empty: always.
  std::function<bool(const TObject&)> Stored;

  static constexpr Int64 NoDefault = Int64(0x80000000);

  bool IsWritable() const noexcept {
    return SetOrd || SetFloat || SetStr || SetVariant || SetMethod;
  }
};
using PPropInfo = const TPropInfo*;

// ---- the registry ----

/// Enters the published properties of `cls` (in declaration order) and the classes of the
/// attributes declared on it. Registering a class again replaces its entry. Raises
/// EArgumentException for a null class, a property without name or type, or two properties of the
/// same name.
void RegisterPublished(TClass ACls, std::vector<TPropInfo> AProperties, std::vector<TClass> AAttributes = {});
/// Takes the entry of `cls` out; a class without one is ignored.
void UnregisterPublished(TClass ACls);
/// True when `cls` or one of its ancestors has an entry (the class "carries type information").
/// TComponent has one from the start (publishing nothing of its own), so every component does.
bool HasTypeInfo(TClass ACls);
/// The published property of that name of `cls` or its nearest ancestor that has one; nullptr when
/// none has (or `cls` is null). The record stays valid while its class stays registered.
PPropInfo GetPropInfo(TClass ACls, StringView AName);
/// The same for the object's class; nullptr for a null object.
PPropInfo GetPropInfo(const TObject* AInstance, StringView AName);
/// Every published property of `cls`, the ancestors' first, each in declaration order; a property
/// redeclared by a descendant appears once, at its first place.
std::vector<PPropInfo> GetPropList(TClass ACls);
/// The attribute classes declared on `cls` itself (not its ancestors).
std::vector<TClass> GetClassAttributes(TClass ACls);

// ---- enumerations and sets ----

/// The name of the value with ordinal `value` of an enumeration; empty when out of range or when
/// the type is not an enumeration.
String GetEnumName(PTypeInfo ATypeInfo, Integer AValue);
/// The ordinal of the value name (ASCII case ignored); -1 when the enumeration has no such value.
Integer GetEnumValue(PTypeInfo ATypeInfo, StringView AName);
/// The element names of a set value, joined with "," (with `brackets`, inside "[" "]").
String SetToString(PTypeInfo ASetType, Int64 AValue, bool ABrackets = false);
/// The set value of "a,b" or "[a, b]". Raises EPropertyConvertError "Invalid property element: %s"
/// for a name that is no element.
Int64 StringToSet(PTypeInfo ASetType, StringView AText);

// ---- typed access (the property must not be null) ----
// A property of another kind than the operation expects raises EPropertyConvertError
// "Invalid property type: <type name>"; writing a read-only property raises EPropertyError
// "Property <name> is read-only".

Int64 GetOrdProp(const TObject& AInstance, PPropInfo AProp);
/// An enumeration's value must name one of its values (ERangeError otherwise); an object property
/// takes 0 only (no object; any other number raises EPropertyConvertError).
void SetOrdProp(TObject& AInstance, PPropInfo AProp, Int64 AValue);
String GetStrProp(const TObject& AInstance, PPropInfo AProp);
void SetStrProp(TObject& AInstance, PPropInfo AProp, const String& AValue);
Double GetFloatProp(const TObject& AInstance, PPropInfo AProp);
void SetFloatProp(TObject& AInstance, PPropInfo AProp, Double AValue);
/// The object a class-typed property holds.
TObject* GetObjectProp(const TObject& AInstance, PPropInfo AProp);
/// Sets a class-typed property. Raises EPropertyConvertError when `value` is not of the property's
/// class.
void SetObjectProp(TObject& AInstance, PPropInfo AProp, TObject* AValue);
/// The name of an enumeration property's value.
String GetEnumProp(const TObject& AInstance, PPropInfo AProp);
/// Sets an enumeration property by value name. Raises EPropertyConvertError "Invalid property
/// element: <name>" for a name the enumeration does not have.
void SetEnumProp(TObject& AInstance, PPropInfo AProp, StringView AValue);
String GetSetProp(const TObject& AInstance, PPropInfo AProp, bool ABrackets = false);
void SetSetProp(TObject& AInstance, PPropInfo AProp, StringView AValue);
/// The handler of a method property: a std::any holding its TMethod, empty for nil.
std::any GetMethodProp(const TObject& AInstance, PPropInfo AProp);
/// Sets a method property from a std::any holding a TMethod of the property's own type, or an
/// empty one for nil. Raises EPropertyConvertError for a handler of another type.
void SetMethodProp(TObject& AInstance, PPropInfo AProp, const std::any& AValue);
Variant GetVariantProp(const TObject& AInstance, PPropInfo AProp);
void SetVariantProp(TObject& AInstance, PPropInfo AProp, const Variant& AValue);

/// The value of the property `name` as a Variant: integers and characters as integers, Boolean as
/// a Boolean, enumerations and sets as their names with `preferStrings` (ordinals otherwise),
/// floats, strings, Variants, and objects as their reference (a native integer). Raises
/// EPropertyError "Property <name> does not exist" when the class has no such property,
/// EPropertyConvertError for a method property.
Variant GetPropValue(const TObject& AInstance, StringView AName, bool APreferStrings = true);
/// Sets the property `name` from a Variant, converting as the Variant converts; names set
/// enumerations and sets. Raises as GetPropValue, EPropertyConvertError for an object or method
/// property, and the Variant's conversion errors.
void SetPropValue(TObject& AInstance, StringView AName, const Variant& AValue);

// ---- declaring the published properties of a class ----

namespace detail {
template <class T>
struct IsMethod : std::false_type {};
template <class Sig>
struct IsMethod<TMethod<Sig>> : std::true_type {};

template <class T>
PTypeInfo DefaultTypeInfo() {
  if constexpr (std::is_same_v<T, bool>) return TypeInfoBoolean();
  else if constexpr (std::is_same_v<T, Char>) return TypeInfoChar();
  else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) return TypeInfoInteger();
  else if constexpr (std::is_integral_v<T>) return TypeInfoInt64();
  else if constexpr (std::is_floating_point_v<T>) return TypeInfoDouble();
  else if constexpr (std::is_same_v<T, String>) return TypeInfoString();
  else if constexpr (std::is_same_v<T, Variant>) return TypeInfoVariant();
  else if constexpr (IsMethod<T>::value) return TypeInfoMethod();
  else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>)
    return ClassTypeInfo(std::remove_pointer_t<T>::StaticClass());
  else return nullptr;  // enumerations and sets name their type information
}

/// Fills the accessors of `info` for a value of type T read by `get` and written by `set`
/// (empty `set`: read-only).
template <class C, class T>
void Bind(TPropInfo& AInfo, std::function<T(const C&)> AGet, std::function<void(C&, T)> ASet) {
  auto self = [](const TObject& AO) -> const C& { return static_cast<const C&>(AO); };
  auto selfMut = [](TObject& AO) -> C& { return static_cast<C&>(AO); };
  if constexpr (std::is_arithmetic_v<T> && !std::is_floating_point_v<T>) {
    AInfo.GetOrd = [AGet, self](const TObject& AO) { return static_cast<Int64>(AGet(self(AO))); };
    if (ASet) AInfo.SetOrd = [ASet, selfMut](TObject& AO, Int64 AV) { ASet(selfMut(AO), static_cast<T>(AV)); };
  } else if constexpr (std::is_enum_v<T>) {
    AInfo.GetOrd = [AGet, self](const TObject& AO) { return static_cast<Int64>(AGet(self(AO))); };
    if (ASet) AInfo.SetOrd = [ASet, selfMut](TObject& AO, Int64 AV) { ASet(selfMut(AO), static_cast<T>(AV)); };
  } else if constexpr (std::is_floating_point_v<T>) {
    AInfo.GetFloat = [AGet, self](const TObject& AO) { return static_cast<Double>(AGet(self(AO))); };
    if (ASet) AInfo.SetFloat = [ASet, selfMut](TObject& AO, Double AV) { ASet(selfMut(AO), static_cast<T>(AV)); };
  } else if constexpr (std::is_same_v<T, String>) {
    AInfo.GetStr = [AGet, self](const TObject& AO) { return AGet(self(AO)); };
    if (ASet) AInfo.SetStr = [ASet, selfMut](TObject& AO, const String& AV) { ASet(selfMut(AO), AV); };
  } else if constexpr (std::is_same_v<T, Variant>) {
    AInfo.GetVariant = [AGet, self](const TObject& AO) { return AGet(self(AO)); };
    if (ASet) AInfo.SetVariant = [ASet, selfMut](TObject& AO, const Variant& AV) { ASet(selfMut(AO), AV); };
  } else if constexpr (IsMethod<T>::value) {
    AInfo.GetMethod = [AGet, self](const TObject& AO) -> std::any {
      T m = AGet(self(AO));
      return m ? std::any(m) : std::any();
    };
    if (ASet)
      AInfo.SetMethod = [ASet, selfMut, name = AInfo.Name](TObject& AO, const std::any& AV) {
        if (!AV.has_value()) return ASet(selfMut(AO), T());
        const T* m = std::any_cast<T>(&AV);
        if (m == nullptr) throw EPropertyConvertError(u"Invalid property type: " + name);
        ASet(selfMut(AO), *m);
      };
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>) {
    AInfo.GetOrd = [AGet, self](const TObject& AO) {
      return static_cast<Int64>(reinterpret_cast<intptr_t>(static_cast<const TObject*>(AGet(self(AO)))));
    };
    if (ASet)
      AInfo.SetOrd = [ASet, selfMut](TObject& AO, Int64 AV) {
        ASet(selfMut(AO), static_cast<T>(reinterpret_cast<TObject*>(static_cast<intptr_t>(AV))));
      };
  } else {
    static_assert(sizeof(T) == 0, "a published property of this type is not supported");
  }
}
}  // namespace detail

/// Collects the published properties and attributes of class C, then registers them.
template <class C>
class TPublished {
 public:
  /// A property backed by the field `field` (read and written directly). Enumerations and sets
  /// pass their type information.
  template <class T>
  TPublished& Field(const char16_t* AName, T C::*AField, PTypeInfo ATypeInfo = nullptr) {
    return Add<T>(AName, ATypeInfo, [AField](const C& AC) { return AC.*AField; },
                  [AField](C& AC, T AV) { AC.*AField = std::move(AV); });
  }
  /// A property read by the member function `getter` and written by `setter`.
  template <class G, class S>
  TPublished& Property(const char16_t* AName, G AGetter, S ASetter, PTypeInfo ATypeInfo = nullptr) {
    using T = std::decay_t<std::invoke_result_t<G, const C&>>;
    return Add<T>(AName, ATypeInfo, [AGetter](const C& AC) -> T { return std::invoke(AGetter, AC); },
                  [ASetter](C& AC, T AV) { std::invoke(ASetter, AC, std::move(AV)); });
  }
  /// A read-only property.
  template <class G>
  TPublished& ReadOnly(const char16_t* AName, G AGetter, PTypeInfo ATypeInfo = nullptr) {
    using T = std::decay_t<std::invoke_result_t<G, const C&>>;
    return Add<T>(AName, ATypeInfo, [AGetter](const C& AC) -> T { return std::invoke(AGetter, AC); }, nullptr);
  }
  /// The declared default of the property entered last (see TPropInfo::Default).
  TPublished& Default(Int64 AValue) {
    FProperties.back().Default = AValue;
    return *this;
  }
  /// Whether the property entered last is written to a component stream (see TPropInfo::Stored).
  template <class P>
  TPublished& Stored(P APredicate) {
    FProperties.back().Stored = [APredicate](const TObject& AO) {
      return std::invoke(APredicate, static_cast<const C&>(AO));
    };
    return *this;
  }
  /// An attribute declared on the class.
  TPublished& Attribute(TClass AAttribute) {
    FAttributes.push_back(AAttribute);
    return *this;
  }
  /// Registers what was collected (RegisterPublished) for C::StaticClass().
  void Register() { RegisterPublished(C::StaticClass(), std::move(FProperties), std::move(FAttributes)); }

 private:
  template <class T>
  TPublished& Add(const char16_t* AName, PTypeInfo ATypeInfo, std::function<T(const C&)> AGet,
                  std::function<void(C&, T)> ASet) {
    TPropInfo info;
    info.Name = AName;
    info.PropType = ATypeInfo != nullptr ? ATypeInfo : detail::DefaultTypeInfo<T>();
    detail::Bind<C, T>(info, std::move(AGet), std::move(ASet));
    FProperties.push_back(std::move(info));
    return *this;
  }

  std::vector<TPropInfo> FProperties;
  std::vector<TClass> FAttributes;
};

}  // namespace vcl
