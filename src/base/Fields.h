// Fields declared once. A class lists its fields in one table beside itself; its stream and wire
// forms, its access by name in the reflection registry (base/Rtti.h), its factories and its
// registration are derived from that table instead of naming every field again by hand.
//
//   class TLoadEntityCmd : public TWireFields<TLoadEntityCmd, TCmd> {
//    protected:
//     vcl::TGUID fPersistClassId{};
//     vcl::String fObjId;
//     bool fCached = false;
//    public:
//     static constexpr auto Fields = vcl::FieldList(
//         vcl::Field(u"PersistClassId", &TLoadEntityCmd::fPersistClassId),
//         vcl::Field(u"ObjId", &TLoadEntityCmd::fObjId),
//         vcl::Field(u"Cached", &TLoadEntityCmd::fCached));
//   };
//
// A field is a name and a member pointer; the table is a std::tuple of them, so walking it
// (ForEachField) is unrolled at compile time: no look-up, no allocation, no virtual call. A
// descendant extends its parent's table (FieldList(Parent::Fields, ...)), so a table always holds
// every field of its class in the order of its forms. The forms themselves are traits per value type
// kept by the subsystem that owns the form (the backend's wire and stream forms in
// backend/FieldForms.h); a field may name another form than its value type (As<Form>()).
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/Exceptions.h"
#include "base/Rtti.h"
#include "base/Types.h"

namespace vcl {

/// The form tag of a value that travels behind a presence flag (a Boolean, then the value when
/// present); Inner is the form of the value itself.
template <class Inner>
struct TOptionalForm {};

/// One declared field of class C holding a value of type T, written and read in the form Form.
/// Built by Field() and refined by the chained modifiers; every modifier answers a copy, so a whole
/// table is a constant expression.
template <class C, class T, class Form = T>
struct TFieldDecl {
  using ClassType = C;
  using ValueType = T;
  using FormType = Form;

  /// The field's name: its name on the wire where a form names fields, and its published name.
  const char16_t* Name;
  T C::*Member;
  /// The first version of a versioned stream that holds the field (0: every version).
  Integer SinceVersion = 0;
  /// When set, the versions that hold the field instead of SinceVersion.
  bool (*InVersion)(Integer) = nullptr;
  /// Entered in the reflection registry by PublishFields.
  bool IsPublished = false;
  /// Writing refuses a missing value (a null reference) instead of writing nothing.
  bool IsRequired = false;
  /// Only reached by name: no part of the stream or wire form.
  bool IsTransient = false;
  /// The value given back by ClearFields, for arithmetic and enumeration fields.
  Integer Initial = 0;
  /// The type information of a published enumeration or set.
  PTypeInfo (*TypeInfo)() = nullptr;

  constexpr TFieldDecl Since(Integer AVersion) const {
    TFieldDecl f = *this;
    f.SinceVersion = AVersion;
    return f;
  }
  /// The field is held exactly by the versions AHolds accepts.
  constexpr TFieldDecl When(bool (*AHolds)(Integer)) const {
    TFieldDecl f = *this;
    f.InVersion = AHolds;
    return f;
  }
  constexpr TFieldDecl Published(PTypeInfo (*ATypeInfo)() = nullptr) const {
    TFieldDecl f = *this;
    f.IsPublished = true;
    f.TypeInfo = ATypeInfo;
    return f;
  }
  constexpr TFieldDecl Required() const {
    TFieldDecl f = *this;
    f.IsRequired = true;
    return f;
  }
  constexpr TFieldDecl Transient() const {
    TFieldDecl f = *this;
    f.IsTransient = true;
    return f;
  }
  constexpr TFieldDecl InitialValue(Integer AValue) const {
    TFieldDecl f = *this;
    f.Initial = AValue;
    return f;
  }
  /// The same field written in another form.
  template <class AForm>
  constexpr TFieldDecl<C, T, AForm> As() const {
    return {Name, Member, SinceVersion, InVersion, IsPublished, IsRequired, IsTransient, Initial, TypeInfo};
  }
  /// The same field behind a presence flag (TOptionalForm).
  constexpr TFieldDecl<C, T, TOptionalForm<Form>> Optional() const { return As<TOptionalForm<Form>>(); }

  /// True when a stream of version AVersion holds the field.
  constexpr bool HeldBy(Integer AVersion) const { return InVersion ? InVersion(AVersion) : AVersion >= SinceVersion; }
};

/// A field named AName held in AMember.
template <class C, class T>
constexpr TFieldDecl<C, T> Field(const char16_t* AName, T C::*AMember) {
  return {AName, AMember};
}

namespace detail {
template <class T>
struct IsFieldTuple : std::false_type {};
template <class... F>
struct IsFieldTuple<std::tuple<F...>> : std::true_type {};
}  // namespace detail

/// A field table: the fields in order. Given a table first (the parent's), the table continues it.
template <class First, class... Rest>
constexpr auto FieldList(First AFirst, Rest... ARest) {
  if constexpr (detail::IsFieldTuple<First>::value)
    return std::tuple_cat(AFirst, std::tuple<Rest...>(ARest...));
  else
    return std::tuple<First, Rest...>(AFirst, ARest...);
}

/// True for a class that declares a field table `Fields`.
template <class T>
concept HasFields = requires { T::Fields; } && detail::IsFieldTuple<std::remove_cvref_t<decltype(T::Fields)>>::value;

/// Calls AFn with each field of ATable in order.
template <class Table, class Fn>
constexpr void ForEachField(const Table& ATable, Fn&& AFn) {
  std::apply([&](const auto&... AF) { (AFn(AF), ...); }, ATable);
}

/// Assigns AValues to the fields of AObject in the order of ATable (the first value to the first
/// field, and so on); a table longer than the values keeps the rest.
template <class O, class Table, class... V>
void AssignFields(O& AObject, const Table& ATable, V&&... AValues) {
  static_assert(sizeof...(V) <= std::tuple_size_v<Table>, "more values than fields");
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((AObject.*(std::get<I>(ATable).Member) = std::forward<V>(AValues)), ...);
  }(std::index_sequence_for<V...>{});
}

namespace detail {
template <class T>
constexpr bool IsPublishable() {
  return std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, String> || std::is_same_v<T, Variant>;
}
}  // namespace detail

/// Enters into the reflection registry, for class C, the fields of ATable marked Published (an
/// enumeration marked without its type information is an assertion failure). With AAll, every field whose value the registry can hold
/// (numbers, Boolean, text, Variant, enumerations with type information) is entered. Answers whether
/// anything was entered; a class with nothing to enter gets no entry. Registering C again replaces its
/// entry; UnregisterPublished takes it out.
template <class C, class Table>
bool PublishFields(const Table& ATable, bool AAll = false) {
  TPublished<C> published;
  bool any = false;
  ForEachField(ATable, [&](const auto& AF) {
    using T = typename std::decay_t<decltype(AF)>::ValueType;
    if constexpr (detail::IsPublishable<T>()) {
      if (!AF.IsPublished && !AAll) return;
      if (std::is_enum_v<T> && !AF.TypeInfo) {
        VCL_ASSERT_MSG(!AF.IsPublished, String(u"Published enumeration field without type information: ") + AF.Name);
        return;  // an enumeration without type information is left out of "every field"
      }
      published.template Field<T>(AF.Name, static_cast<T C::*>(AF.Member), AF.TypeInfo ? AF.TypeInfo() : nullptr);
      any = true;
    }
  });
  if (any) published.Register();
  return any;
}

}  // namespace vcl
