// Variants reached and changed in place, in one step, for code that does so very often (the script
// interpreter's variables, records and arrays). Kept apart from Variant.h, which nearly every unit
// includes.
#pragma once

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

/// AV = Variant(AValue): an Integer written over a number, Boolean, Empty or Null in place.
void VarSetInteger(Variant& AV, Integer AValue);

}  // namespace vcl
