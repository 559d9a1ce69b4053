// Structured types of scripts: records, arrays with constant bounds (static) and arrays sized at
// run time (dynamic, also the open array parameters). A declared structured type is an item of the
// script that declares it (its name, or an inner name for a type written in place), so it lives as
// long as the program; a variable, parameter or function result of such a type keeps the type in
// its RefItem.
//
// Values are Variants: a record is a Variant array of its field values (0..field count - 1), an
// array a Variant array of its elements with the array's bounds (a dynamic array 0..length - 1); an
// array of more than one dimension is an array of arrays. An array of Integers and a record whose
// fields are all Integers start packed (vcl::VarArrayCreateIntegers: 4 bytes a value, read and
// written in place by the paths while each value is an Integer), and an array of such records holds
// their Integers in its own block, one record after the other. Copying a value copies it whole, so an
// assignment of a record or an array makes an independent copy (dynamic arrays included: they are
// values here, not shared references).
#pragma once

#include <span>
#include <vector>

#include "base/VariantInPlace.h"
#include "script/ScriptItems.h"

namespace script {

/// The declaration of a record or array type.
class TfsStructType : public TfsCustomVariable {
 public:
  enum TKind : vcl::Byte { skRecord, skStaticArray, skDynArray };
  struct TField {
    vcl::String Name;
    TfsTypeRec Type;
    TfsStructType* Struct = nullptr;
  };

  /// A type of the kind; its value type is fvtArray, its type name ADisplayName.
  TfsStructType(const vcl::String& AName, const vcl::String& ADisplayName, TKind AKind);

  TKind Kind() const { return FKind; }
  bool IsArray() const { return FKind != skRecord; }
  /// The bounds of a static array.
  vcl::Integer Low() const { return FLow; }
  vcl::Integer High() const { return FHigh; }
  void SetBounds(vcl::Integer ALow, vcl::Integer AHigh) {
    FLow = ALow;
    FHigh = AHigh;
  }
  /// The element type of an array; its structure when the element is a record or an array.
  const TfsTypeRec& Element() const { return FElement; }
  TfsStructType* ElementStruct() const { return FElementStruct; }
  void SetElement(const TfsTypeRec& AType, TfsStructType* AStruct) {
    FElement = AType;
    FElementStruct = AStruct;
  }
  /// An open array parameter's type: takes any array of compatible elements.
  bool IsOpen() const { return FOpen; }
  void SetOpen(bool AValue) { FOpen = AValue; }
  /// The fields of a record, in declaration order.
  const std::vector<TField>& Fields() const { return FFields; }
  void AddField(TField AField) { FFields.push_back(std::move(AField)); }
  /// The position of the field of that name (ASCII case ignored); -1 when none.
  vcl::Integer FieldIndex(const vcl::String& AName) const;
  /// The number of scalar values a value of the type holds (a dynamic array counts as one).
  vcl::Int64 Size() const;

  /// A new value of the type: every field and element the zero of its type, a dynamic array empty.
  vcl::Variant Zero() const;

 private:
  TKind FKind;
  bool FOpen = false;
  vcl::Integer FLow = 0;
  vcl::Integer FHigh = -1;
  TfsTypeRec FElement;
  TfsStructType* FElementStruct = nullptr;
  std::vector<TField> FFields;
};

/// The zero of a type: 0, 0.0, False, '', a structured type's Zero; Null for any other type.
vcl::Variant ZeroOf(const TfsTypeRec& AType, const TfsStructType* AStruct);

/// The structured type of an item: that of a variable, parameter or placeholder (its RefItem),
/// of a function's result; null for any other item.
TfsStructType* StructOf(TfsCustomVariable* AItem);

/// Whether a value of type ASource may be assigned to (or passed for) ATarget; AOpen: ATarget is
/// an open array parameter, which takes any array of compatible elements.
bool StructAssignable(const TfsStructType* ATarget, const TfsStructType* ASource, bool AOpen = false);

/// The element at AIndex of the one-dimensional Variant array AArray, in place. Raises
/// EVariantBadIndexError outside the bounds and EVariantNotAnArrayError when AArray is not an array
/// of Variants.
inline vcl::Variant* ElementAt(vcl::Variant& AArray, vcl::Integer AIndex) { return vcl::VarArrayVariantAt(AArray, AIndex); }

/// Resizes the dynamic array AValue of type AType to the first length (existing elements kept, new
/// ones the zero of the element type) and, with more lengths, every element to the rest in turn.
/// Raises ERangeError for a negative length and EOutOfMemory past 2^20 values.
void SetArrayLength(vcl::Variant& AValue, const TfsStructType* AType, std::span<const vcl::Int64> ALengths);

/// AValue with its first dimension starting at 0 (as an open array parameter sees it); a value that
/// is not an array is returned as it is.
vcl::Variant ZeroBased(const vcl::Variant& AValue);

}  // namespace script
