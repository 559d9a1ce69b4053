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

}  // namespace vcl
