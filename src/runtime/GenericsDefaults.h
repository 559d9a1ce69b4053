// The generic building blocks the platform's collections are written against: notification and
// duplicates enumerations, comparers and equality comparers with their defaults, enumerators and
// enumerable sources, key/value pairs, element type names for messages, and the string hash.
//
// Default rules (used when a collection is given no comparer):
//   - numbers, enumerations, pointers and class instances by value or identity;
//   - interfaces (vcl::IPtr) by identity of the interface pointer;
//   - strings ordinally (by UTF-16 code unit), case-sensitively;
//   - TGUID by its 16 raw bytes (memcmp order, so sorting follows the bytes in memory);
//   - byte arrays (TBytes) by content;
//   - other records by value: their own <=> / == when they have them, otherwise their raw bytes when
//     the record has no padding; a record holding strings therefore compares the strings' texts.
//
// A collection stores a null comparer for "the default" and compares inline through these rules, so
// the common case costs no virtual call per comparison.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace qrl {

using vcl::Boolean;
using vcl::Integer;

/// The class library's dynamic array.
template <class T>
using TArray = std::vector<T>;

/// What happened to an item of a collection. Lists report only cnAdded, cnExtracted and cnRemoved.
enum TCollectionNotification { cnAdding, cnAdded, cnExtracting, cnExtracted, cnDeleting, cnRemoved };

/// The duplicates policy, shared with the string lists.
using vcl::TDuplicates;
using vcl::dupIgnore;
using vcl::dupAccept;
using vcl::dupError;

/// A key/value pair, as dictionaries hand them out.
template <class K, class V>
struct TPair {
  K Key{};
  V Value{};
  TPair() = default;
  TPair(K AKey, V AValue) : Key(std::move(AKey)), Value(std::move(AValue)) {}
  friend bool operator==(const TPair&, const TPair&) = default;
  friend auto operator<=>(const TPair&, const TPair&) = default;
};

/// Raises EArgumentOutOfRangeException "Argument out of range".
[[noreturn]] void RaiseArgumentOutOfRange();

namespace detail {

template <class T>
struct IsIPtr : std::false_type {};
template <class I>
struct IsIPtr<vcl::IPtr<I>> : std::true_type {};

/// What an interface reference is compared and hashed by: its pointer, or for IInterface, which
/// every interface of an object converts to as a different sub-object, the object's identity.
template <class I>
const void* IntfKey(const vcl::IPtr<I>& A) noexcept {
  if constexpr (std::is_same_v<I, vcl::IInterface>) {
    return vcl::IdentityOf(A.get());
  } else {
    return A.get();
  }
}

/// 64-bit finaliser: spreads every input bit over the whole word.
constexpr uint64_t Mix64(uint64_t AH) noexcept {
  AH ^= AH >> 33;
  AH *= 0xFF51AFD7ED558CCDULL;
  AH ^= AH >> 33;
  AH *= 0xC4CEB9FE1A85EC53ULL;
  AH ^= AH >> 33;
  return AH;
}

/// FNV-1a over a text, usable at compile time (identifiers of generic interface instances).
constexpr uint64_t Fnv1a(std::string_view AS, uint64_t AH = 0xCBF29CE484222325ULL) noexcept {
  for (char c : AS) {
    AH ^= static_cast<uint8_t>(c);
    AH *= 0x100000001B3ULL;
  }
  return AH;
}

/// A text that differs for every distinct type T (the compiler's own spelling of the signature).
template <class T>
constexpr std::string_view TypeSignature() noexcept {
  return __PRETTY_FUNCTION__;
}

/// The identifier of the instance of a generic interface: the family's identifier with its last
/// eight bytes mixed with the element types, so that a query for IQvList<A> never answers with an
/// IQvList<B>.
template <class Intf>
constexpr vcl::TGUID InstanceIID(vcl::TGUID AFamily) noexcept {
  const uint64_t h = Fnv1a(TypeSignature<Intf>());
  for (int i = 0; i < 8; ++i) AFamily.D4[i] = static_cast<uint8_t>(AFamily.D4[i] ^ (h >> (8 * i)));
  return AFamily;
}

/// A reference that keeps AObject alive for the length of an operation whose callbacks (change
/// handlers, comparers, predicates) may let go of the last one; null for an object nobody counts
/// (not made by New) or one already on its way out.
template <class C>
vcl::IPtr<vcl::IInterface> KeepAlive(C* AObject) {
  if (AObject->RefCount() == 0 || AObject->Destroying()) return nullptr;
  return vcl::IPtr<vcl::IInterface>(vcl::Identity(AObject));
}

}  // namespace detail

/// Hash of a block of bytes (64-bit, eight bytes per step, fully mixed); the hash of strings and
/// byte arrays. Equal blocks give equal hashes; the value is not stable across versions.
uint64_t QvHashBytes(const void* AData, size_t ALength) noexcept;

/// Compares two values by the default rules: negative, 0 or positive.
template <class T>
int DefaultCompare(const T& A, const T& B) {
  if constexpr (std::is_same_v<T, vcl::TGUID>) {
    return std::memcmp(&A, &B, sizeof(T));
  } else if constexpr (detail::IsIPtr<T>::value) {
    const auto c = std::compare_three_way{}(detail::IntfKey(A), detail::IntfKey(B));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else if constexpr (std::is_pointer_v<T>) {
    const auto c = std::compare_three_way{}(A, B);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else if constexpr (std::three_way_comparable<T>) {
    const auto c = A <=> B;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else if constexpr (requires { { A < B } -> std::convertible_to<bool>; }) {
    return A < B ? -1 : (B < A ? 1 : 0);
  } else if constexpr (std::has_unique_object_representations_v<T>) {
    return std::memcmp(&A, &B, sizeof(T));
  } else {
    static_assert(sizeof(T) == 0, "no default order for this type: give the collection a comparer");
    return 0;
  }
}

/// True when two values are equal by the default rules.
template <class T>
bool DefaultEquals(const T& A, const T& B) {
  if constexpr (std::is_same_v<T, vcl::String>) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0;
  } else if constexpr (detail::IsIPtr<T>::value) {
    return detail::IntfKey(A) == detail::IntfKey(B);
  } else if constexpr (std::equality_comparable<T>) {
    return A == B;
  } else if constexpr (std::has_unique_object_representations_v<T>) {
    return std::memcmp(&A, &B, sizeof(T)) == 0;
  } else {
    return DefaultCompare(A, B) == 0;
  }
}

/// Hash of a value by the default rules; equal values give equal hashes.
template <class T>
uint64_t DefaultHash(const T& A) {
  if constexpr (std::is_same_v<T, vcl::String>) {
    return QvHashBytes(A.data(), A.size() * sizeof(char16_t));
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, vcl::TBytes>) {
    return QvHashBytes(A.data(), A.size());
  } else if constexpr (std::is_same_v<T, vcl::TGUID>) {
    return QvHashBytes(&A, sizeof(A));
  } else if constexpr (detail::IsIPtr<T>::value) {
    return detail::Mix64(reinterpret_cast<uintptr_t>(detail::IntfKey(A)));
  } else if constexpr (std::is_pointer_v<T>) {
    return detail::Mix64(reinterpret_cast<uintptr_t>(A));
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return detail::Mix64(static_cast<uint64_t>(A));
  } else if constexpr (std::is_floating_point_v<T>) {
    const double d = A == 0 ? 0.0 : static_cast<double>(A);  // 0.0 and -0.0 are equal
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return detail::Mix64(bits);
  } else if constexpr (requires { std::hash<T>{}(A); }) {
    return detail::Mix64(std::hash<T>{}(A));
  } else if constexpr (std::has_unique_object_representations_v<T>) {
    return QvHashBytes(&A, sizeof(A));
  } else {
    static_assert(sizeof(T) == 0, "no default hash for this type: give the collection a comparer");
    return 0;
  }
}

/// An order on T: Compare returns negative, 0 or positive.
template <class T>
struct IComparer : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{208840A2-5988-4D46-815B-7048AB6D2EF6}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IComparer<T>>(FamilyIID);
  virtual Integer Compare(const T& Left, const T& Right) = 0;
};

/// Equality and hash on T; equal values must have equal hash codes.
template <class T>
struct IEqualityComparer : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{EA27A513-9D5D-411F-8D3C-EBB800B09BB9}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IEqualityComparer<T>>(FamilyIID);
  virtual Boolean Equals(const T& Left, const T& Right) = 0;
  virtual Integer GetHashCode(const T& Value) = 0;
};

/// Comparers made from the default rules or from a function.
template <class T>
class TComparer {
 public:
  using TCompareFunc = std::function<Integer(const T&, const T&)>;

  /// A comparer by the default rules (a new object on each call).
  static vcl::IPtr<IComparer<T>> Default() {
    return Construct([](const T& AA, const T& AB) { return DefaultCompare(AA, AB); });
  }
  /// A comparer that calls AFunc; AFunc must be a consistent order.
  static vcl::IPtr<IComparer<T>> Construct(TCompareFunc AFunc) {
    return vcl::New<TDelegated>(std::move(AFunc));
  }

 private:
  class TDelegated : public vcl::TInterfacedObject, public IComparer<T> {
    VCL_INTERFACES(vcl::TInterfacedObject, IComparer<T>)
   public:
    explicit TDelegated(TCompareFunc AFunc) : FFunc(std::move(AFunc)) {}
    Integer Compare(const T& Left, const T& Right) override { return FFunc(Left, Right); }

   private:
    TCompareFunc FFunc;
  };
};

/// Equality comparers made from the default rules or from two functions.
template <class T>
class TEqualityComparer {
 public:
  using TEqualsFunc = std::function<Boolean(const T&, const T&)>;
  using THashFunc = std::function<Integer(const T&)>;

  /// An equality comparer by the default rules (a new object on each call).
  static vcl::IPtr<IEqualityComparer<T>> Default() {
    return Construct([](const T& AA, const T& AB) { return DefaultEquals(AA, AB); },
                     [](const T& AV) { return static_cast<Integer>(DefaultHash(AV)); });
  }
  /// An equality comparer that calls AEquals and AHash; values AEquals finds equal must hash alike.
  static vcl::IPtr<IEqualityComparer<T>> Construct(TEqualsFunc AEquals, THashFunc AHash) {
    return vcl::New<TDelegated>(std::move(AEquals), std::move(AHash));
  }

 private:
  class TDelegated : public vcl::TInterfacedObject, public IEqualityComparer<T> {
    VCL_INTERFACES(vcl::TInterfacedObject, IEqualityComparer<T>)
   public:
    TDelegated(TEqualsFunc AEquals, THashFunc AHash)
        : FEquals(std::move(AEquals)), FHash(std::move(AHash)) {}
    Boolean Equals(const T& Left, const T& Right) override { return FEquals(Left, Right); }
    Integer GetHashCode(const T& Value) override { return FHash(Value); }

   private:
    TEqualsFunc FEquals;
    THashFunc FHash;
  };
};

/// A reference-counted enumerator: MoveNext advances (the first call moves to the first item) and
/// answers whether there is a current item; GetCurrent returns it.
template <class T>
struct IEnumerator : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{19DB2183-5709-4131-818B-CEE6891FF215}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IEnumerator<T>>(FamilyIID);
  virtual T GetCurrent() = 0;
  virtual Boolean MoveNext() = 0;
  /// Starts the enumeration again; enumerators that cannot raise ENotImplemented.
  virtual void Reset() = 0;
};

/// A reference-counted source of enumerators.
template <class T>
struct IEnumerable : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{74273D42-B116-45EA-833B-5B284F259E52}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IEnumerable<T>>(FamilyIID);
  virtual vcl::IPtr<IEnumerator<T>> GetEnumerator() = 0;
};

/// A collection object that can hand out its items as an array (the key and value collections of
/// a dictionary); lists append such collections with AddRange and InsertRange.
template <class T>
class TEnumerable {
 public:
  virtual ~TEnumerable() = default;
  /// The items in enumeration order.
  virtual TArray<T> ToArray() const = 0;
};

/// The end of a range-for over an enumerator.
struct TEnumEnd {};

/// Adapts an enumerator with MoveNext and GetCurrent to a range-for: `for (auto& x : *list)`.
template <class TEnum>
class TEnumIterator {
 public:
  explicit TEnumIterator(TEnum AEnum) : FEnum(std::move(AEnum)) { FValid = FEnum.MoveNext(); }
  decltype(auto) operator*() const { return FEnum.GetCurrent(); }
  TEnumIterator& operator++() {
    FValid = FEnum.MoveNext();
    return *this;
  }
  friend bool operator!=(const TEnumIterator& AIt, TEnumEnd) { return AIt.FValid; }
  friend bool operator==(const TEnumIterator& AIt, TEnumEnd) { return !AIt.FValid; }

 private:
  TEnum FEnum;
  bool FValid = false;
};

namespace detail {
vcl::String DemangledTypeName(const char* AMangled);
}

/// The element type's name as messages show it: "Integer", "string", "TGUID", a class's own name,
/// otherwise the C++ name of the type without namespaces.
template <class T>
vcl::String TypeInfoName() {
  if constexpr (std::is_same_v<T, vcl::Integer>) return u"Integer";
  else if constexpr (std::is_same_v<T, vcl::Cardinal>) return u"Cardinal";
  else if constexpr (std::is_same_v<T, vcl::Int64>) return u"Int64";
  else if constexpr (std::is_same_v<T, vcl::UInt64>) return u"UInt64";
  else if constexpr (std::is_same_v<T, vcl::Byte>) return u"Byte";
  else if constexpr (std::is_same_v<T, vcl::Word>) return u"Word";
  else if constexpr (std::is_same_v<T, vcl::SmallInt>) return u"SmallInt";
  else if constexpr (std::is_same_v<T, vcl::ShortInt>) return u"ShortInt";
  else if constexpr (std::is_same_v<T, vcl::Boolean>) return u"Boolean";
  else if constexpr (std::is_same_v<T, vcl::Double>) return u"Double";
  else if constexpr (std::is_same_v<T, vcl::Char>) return u"Char";
  else if constexpr (std::is_same_v<T, vcl::String>) return u"string";
  else if constexpr (std::is_same_v<T, vcl::TGUID>) return u"TGUID";
  else if constexpr (std::is_pointer_v<T> &&
                     std::is_base_of_v<vcl::TObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
    return std::remove_cv_t<std::remove_pointer_t<T>>::StaticClass()->ClassName();
  else return detail::DemangledTypeName(typeid(T).name());
}

}  // namespace qrl
