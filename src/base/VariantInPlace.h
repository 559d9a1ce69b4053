// Variants reached and changed in place, in one step, for code that does so very often (the script
// interpreter's variables, records and arrays). Kept apart from Variant.h, which nearly every unit
// includes.
#pragma once

#include <new>
#include <span>

#include "base/Types.h"
#include "base/Variant.h"

namespace vcl {

/// The element at AIndex of AV, a one-dimensional array of Variants, in place: valid until the array
/// is resized, cleared or assigned over. Raises EVariantNotAnArrayError "Variant is not an array"
/// for any other value and EVariantBadIndexError "Variant or safe array index out of bounds" outside
/// the bounds.
Variant* VarArrayVariantAt(Variant& AV, Integer AIndex);

/// The element reached from AV through AIndexes in turn, each an index into the one-dimensional
/// array of Variants reached so far (VarArrayVariantAt step by step; AV itself for no index). Raises
/// as VarArrayVariantAt, and EVariantBadIndexError for an index outside the Integer range.
Variant* VarArrayVariantPath(Variant& AV, std::span<const Int64> AIndexes);

/// The most fields of a record that a packed array of records holds in its own block.
inline constexpr Integer kMaxPackedFields = 255;

/// A one-dimensional array of Variants ALow..ALow + ACount - 1, every element the Integer 0, held
/// packed: 4 bytes an element while every element holds an Integer. With AFields > 0 every element
/// is instead a record of AFields Integers (a packed array 0..AFields - 1 of zeros), the records'
/// Integers held in the array's own block, one after the other. It is read, copied, compared and
/// converted as any array of Variants (VarArrayGet gives an Integer or a packed record, a copy is
/// packed too); it turns into an array of Variants, the values kept, where an element is reached
/// as a Variant in place (VarArrayVariantAt, VarArrayVariantPath, VarArrayLock, VarArrayPlacePath
/// to a record), given a value the packing does not hold (VarArrayPut of anything but an Integer,
/// or of anything but a packed record of as many fields; TVarPlace::Set of anything but an
/// Integer) or where VarArrayRedim resizes it. Raises EVariantArrayCreateError for a negative
/// count, a high bound past the Integer range, or AFields outside 0..kMaxPackedFields.
Variant VarArrayCreateIntegers(Integer ALow, Integer ACount, Integer AFields = 0);

/// Resizes AV, a packed array of elements of AFields Integers (VarArrayCreateIntegers), to ACount
/// elements from the same low bound: the elements within both sizes kept, new ones zeros; it stays
/// packed. False, having changed nothing, when AV is no such array, is locked, or ACount is
/// negative or too large.
bool VarArrayResizeIntegers(Variant& AV, Integer ACount, Integer AFields = 0);

/// An element reached in place by VarArrayPlacePath: a Variant, or an Integer of a packed array (an
/// element, or a field of a packed record).
/// Valid as long as a pointer from VarArrayVariantAt would be, and while the array stays packed.
struct TVarPlace {
  Variant* Var;  // the element; for a packed Integer, the array Variant holding it
  Integer* Int;  // the packed Integer; null for an element that is a Variant

  /// A copy of the element's value.
  Variant Value() const { return Int ? Variant(*Int) : *Var; }
  /// Whether the element holds an Integer (not an Int64 or any other type); its value then.
  bool ReadInteger(Integer& AValue) const {
    if (Int) {
      AValue = *Int;
      return true;
    }
    if (Var->VarType() != varInteger) return false;
    AValue = Var->AsInteger();
    return true;
  }
  /// Gives the element AValue. Any value but an Integer turns a packed array into Variants, after
  /// which the place is no longer valid.
  void Set(const Variant& AValue) const {
    if (!Int) *Var = AValue;
    else if (AValue.VarType() == varInteger) *Int = AValue.AsInteger();
    else SetOther(AValue);
  }
  void SetOther(const Variant& AValue) const;
};

/// The element reached from AV through AIndexes as VarArrayVariantPath reaches it, raising as it
/// does, but an Integer of a packed array (an element, or a record's field reached by the last two
/// indexes) stays packed: the place points into it. AV itself for no index.
TVarPlace VarArrayPlacePath(Variant& AV, std::span<const Int64> AIndexes);

/// A copy of the element reached from AV through AIndexes, as *VarArrayVariantPath(AV, AIndexes)
/// gives it and raising as it does, without turning the packed array that holds it into Variants.
Variant VarArrayPathValue(Variant& AV, std::span<const Int64> AIndexes);

/// *VarArrayVariantPath(AV, AIndexes) = AValue, raising as it does; a packed array holding the
/// element stays packed when its packing holds AValue (VarArrayCreateIntegers).
void VarArrayPathPut(Variant& AV, std::span<const Int64> AIndexes, Variant AValue);

/// VarSetInteger for a Variant that holds anything but an Integer.
void VarSetIntegerOverOther(Variant& AV, Integer AValue);

/// AV = Variant(AValue): an Integer written over a number, Boolean, Empty or Null in place.
[[gnu::always_inline]] inline void VarSetInteger(Variant& AV, Integer AValue) {
  // An Integer is held in the bits: the new one's bits are copied over it (inline, as writing a
  // script's Integer variable is among the interpreter's most frequent steps).
  if (AV.VarType() == varInteger) {
    // Made in place (an Integer has nothing to free): a copy from a temporary would read its
    // 16 bytes back just after writing them in two parts, which the processor cannot forward.
    new (&AV) Variant(AValue);
  } else {
    VarSetIntegerOverOther(AV, AValue);
  }
}

/// VarSetInteger at a place: a packed Integer written where it is.
[[gnu::always_inline]] inline void VarSetInteger(const TVarPlace& APlace, Integer AValue) {
  if (APlace.Int) *APlace.Int = AValue;
  else VarSetInteger(*APlace.Var, AValue);
}

}  // namespace vcl
