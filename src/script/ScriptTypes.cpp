/*
 * Builds, resizes and compares the values of script records and arrays, which are held as Variant
 * arrays. Zero and ZeroOf call each other down through nested types to make a starting value;
 * SetArrayLength fills new elements from ZeroOf and calls itself for inner dimensions.
 * PackedFields and PackedElements decide which types get the compact Integer block, and Zero and
 * SetArrayLength both ask them, so that a value starts and grows in the same layout.
 * StructAssignable and ElementsCompatible recurse together in the same way over element types.
 */
#include "script/ScriptTypes.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace script {

namespace {

/// Values a program may hold in one structured variable or one SetLength.
constexpr vcl::Int64 kMaxValues = vcl::Int64(1) << 20;

bool ElementsCompatible(const TfsStructType* ATarget, const TfsStructType* ASource) {
  const TfsTypeRec& t = ATarget->Element();
  const TfsTypeRec& s = ASource->Element();
  // Once either element is a record or an array, both must be. The inner comparison is not an open
  // one, so an inner static array must match in kind and length even when the outer target is an
  // open array parameter.
  if (ATarget->ElementStruct() || ASource->ElementStruct())
    return ATarget->ElementStruct() && ASource->ElementStruct() &&
           StructAssignable(ATarget->ElementStruct(), ASource->ElementStruct());
  // Type codes must be equal, with no widening: an array of Integer does not fit an array of
  // Int64. All enumerations share one code, as do all classes, so for these the type name decides.
  if (t.Typ == s.Typ) return t.Typ != fvtEnum && t.Typ != fvtClass ? true : vcl::SameText(t.TypeName, s.TypeName);
  return false;
}

vcl::Variant MakeArray(vcl::Integer ALow, vcl::Int64 ACount) {
  // A count of 0 gives a high bound one below the low one, the empty array: MakeArray(0, 0) spans
  // 0..-1. The sum is made in Int64, so an array ending at the last Integer does not overflow on
  // the way.
  return vcl::VarArrayCreate({ALow, static_cast<vcl::Integer>(ALow + ACount - 1)}, vcl::varVariant);
}

/// Whether a value of the type is a plain Integer, whose arrays and records are held packed
/// (vcl::VarArrayCreateIntegers: 4 bytes a value while each holds an Integer).
bool PlainInteger(const TfsTypeRec& AType, const TfsStructType* AStruct) { return !AStruct && AType.Typ == fvtInt; }

/// The number of fields of AStruct when it is a record of plain Integers only, whose arrays hold
/// their records' Integers in their own block; 0 for any other type.
vcl::Integer PackedFields(const TfsStructType* AStruct) {
  if (!AStruct || AStruct->Kind() != TfsStructType::skRecord) return 0;
  const auto& fields = AStruct->Fields();
  if (fields.empty() || fields.size() > static_cast<size_t>(vcl::kMaxPackedFields)) return 0;
  for (const TfsStructType::TField& f : fields)
    if (!PlainInteger(f.Type, f.Struct)) return 0;
  return static_cast<vcl::Integer>(fields.size());
}

/// Whether arrays of elements of the type are held packed.
bool PackedElements(const TfsTypeRec& AType, const TfsStructType* AStruct) {
  return PlainInteger(AType, AStruct) || PackedFields(AStruct) > 0;
}

}  // namespace

TfsStructType::TfsStructType(const vcl::String& AName, const vcl::String& ADisplayName, TKind AKind)
    : TfsCustomVariable(AName, fvtArray, ADisplayName), FKind(AKind) {
  FIsReadOnly = true;
}

vcl::Integer TfsStructType::FieldIndex(const vcl::String& AName) const {
  // The position found here is also the index of the field's value in the record's Variant array,
  // as Zero lays it out. Of two fields with one name the first is found.
  for (size_t i = 0; i < FFields.size(); ++i)
    if (vcl::SameText(FFields[i].Name, AName)) return static_cast<vcl::Integer>(i);
  return -1;
}

vcl::Int64 TfsStructType::Size() const {
  switch (FKind) {
    case skRecord: {
      vcl::Int64 n = 0;
      for (const TField& f : FFields) n += f.Struct ? f.Struct->Size() : 1;
      // An empty record still counts as one value, so that an array of such records is measured by
      // its length.
      return std::max<vcl::Int64>(n, 1);
    }
    case skStaticArray: {
      vcl::Int64 each = FElementStruct ? FElementStruct->Size() : 1;
      vcl::Int64 count = vcl::Int64(FHigh) - FLow + 1;
      // The division tests the limit before the multiplication is made. With 1000 elements of 2000
      // values, 2^20 / 1000 is 1048, which is less than 2000, so the answer is 2^20 + 1, meaning
      // "too large", and not the real product.
      return count > 0 && each > kMaxValues / count ? kMaxValues + 1 : std::max<vcl::Int64>(count * each, 1);
    }
    default: return 1;
  }
}

vcl::Variant TfsStructType::Zero() const {
  switch (FKind) {
    case skRecord: {
      if (const vcl::Integer n = PackedFields(this)) return vcl::VarArrayCreateIntegers(0, n);
      vcl::Variant r = MakeArray(0, static_cast<vcl::Int64>(FFields.size()));
      for (size_t i = 0; i < FFields.size(); ++i)
        *ElementAt(r, static_cast<vcl::Integer>(i)) = ZeroOf(FFields[i].Type, FFields[i].Struct);
      return r;
    }
    case skStaticArray: {
      if (PackedElements(FElement, FElementStruct))
        return vcl::VarArrayCreateIntegers(FLow, static_cast<vcl::Integer>(vcl::Int64(FHigh) - FLow + 1),
                                           PackedFields(FElementStruct));
      vcl::Variant a = MakeArray(FLow, vcl::Int64(FHigh) - FLow + 1);
      // One zero is made and copied into every slot. Copying a Variant array copies it whole, so
      // nested elements stay independent of each other.
      vcl::Variant zero = ZeroOf(FElement, FElementStruct);
      // Counted apart from the index, which may end at the last Integer.
      for (vcl::Int64 i = FLow; i <= FHigh; ++i) *ElementAt(a, static_cast<vcl::Integer>(i)) = zero;
      return a;
    }
    default:
      return PackedElements(FElement, FElementStruct) ? vcl::VarArrayCreateIntegers(0, 0, PackedFields(FElementStruct))
                                                      : MakeArray(0, 0);
  }
}

vcl::Variant ZeroOf(const TfsTypeRec& AType, const TfsStructType* AStruct) {
  if (AStruct) return AStruct->Zero();
  switch (AType.Typ) {
    case fvtInt: case fvtEnum: return vcl::Variant(0);
    case fvtInt64: return vcl::Variant(vcl::Int64(0));
    case fvtFloat: return vcl::Variant(0.0);
    case fvtBool: return vcl::Variant(false);
    case fvtString: return vcl::Variant(vcl::String());
    // A Char is a text of exactly one character, so its zero is the character 0 and not an empty
    // text.
    case fvtChar: return vcl::Variant(vcl::String(1, u'\0'));
    default: return vcl::Null();
  }
}

TfsStructType* StructOf(TfsCustomVariable* AItem) {
  if (!AItem) return nullptr;
  // A function answers for its result by asking again with its RefItem; a procedure has no result
  // and gives null.
  if (auto* proc = dynamic_cast<TfsProcVariable*>(AItem)) return proc->IsFunc() ? StructOf(proc->RefItem()) : nullptr;
  if (AItem->Typ() != fvtArray) return nullptr;
  return dynamic_cast<TfsStructType*>(AItem->RefItem());
}

bool StructAssignable(const TfsStructType* ATarget, const TfsStructType* ASource, bool AOpen) {
  if (ATarget == ASource) return true;
  if (!ATarget || !ASource) return false;
  // Records match only by being the same declaration, tested above; two records with equal fields
  // declared apart are not assignable.
  if (!ATarget->IsArray() || !ASource->IsArray()) return false;
  if (AOpen) return ElementsCompatible(ATarget, ASource);
  if (ATarget->Kind() != ASource->Kind()) return false;
  // Static arrays need equal lengths, not equal bounds: 1..5 and 0..4 both span 4 and match. Int64
  // keeps the subtraction from overflowing with extreme bounds.
  if (ATarget->Kind() == TfsStructType::skStaticArray &&
      vcl::Int64(ATarget->High()) - ATarget->Low() != vcl::Int64(ASource->High()) - ASource->Low())
    return false;
  return ElementsCompatible(ATarget, ASource);
}

void SetArrayLength(vcl::Variant& AValue, const TfsStructType* AType, std::span<const vcl::Int64> ALengths) {
  if (ALengths.empty() || !AType || AType->Kind() != TfsStructType::skDynArray) return;
  vcl::Int64 n = ALengths[0];
  if (n < 0) throw vcl::ERangeError(u"Range check error");
  vcl::Int64 total = n;
  const TfsStructType* inner = AType->ElementStruct();
  // A length below 1 counts as 1 here, so the outer elements still count: lengths 1000 and 0 make
  // a total of 1000.
  for (size_t k = 1; k < ALengths.size() && total <= kMaxValues; ++k) total *= std::max<vcl::Int64>(ALengths[k], 1);
  // Records and static arrays bring all their values at once: 200000 records of 6 fields are
  // 1200000 values, above the limit of 1048576.
  if (inner && inner->Kind() != TfsStructType::skDynArray) total *= inner->Size();
  if (total > kMaxValues) throw vcl::EOutOfMemory(u"Array too large");
  // Any value that is not a one-dimensional array of Variants counts as having no elements, so
  // every slot is then filled with zeros.
  bool had = AValue.VarType() == (vcl::varArray | vcl::varVariant) && vcl::VarArrayDimCount(AValue) == 1;
  vcl::Integer oldLow = had ? vcl::VarArrayLowBound(AValue, 1) : 0;
  vcl::Int64 oldCount = had ? vcl::Int64(vcl::VarArrayHighBound(AValue, 1)) - oldLow + 1 : 0;
  if (PackedElements(AType->Element(), inner)) {
    // Integers and records of Integers stay packed, resized where they are; an array that is no
    // longer packed (an element became an Int64) takes the general way below.
    const vcl::Integer fields = PackedFields(inner);
    if (oldLow == 0 && vcl::VarArrayResizeIntegers(AValue, static_cast<vcl::Integer>(n), fields)) return;
    if (oldCount == 0) {
      AValue = vcl::VarArrayCreateIntegers(0, static_cast<vcl::Integer>(n), fields);
      return;
    }
  }
  vcl::Variant result = MakeArray(0, n);
  vcl::Variant zero;
  bool zeroMade = false;
  for (vcl::Integer i = 0; i < n; ++i) {
    vcl::Variant* slot = ElementAt(result, i);
    // Kept elements are moved, as the old array is replaced at the end anyway; when the array
    // shrinks, the rest go with it.
    if (i < oldCount) {
      *slot = std::move(*ElementAt(AValue, oldLow + i));
    } else {
      // The zero is made at the first new element, so a call that only shrinks never builds one.
      if (!zeroMade) {
        zero = ZeroOf(AType->Element(), inner);
        zeroMade = true;
      }
      *slot = zero;
    }
    // Kept elements are resized too: lengths 3 and 4 give each of the three elements length 4. An
    // inner type that is not a dynamic array returns at once, unchanged.
    if (ALengths.size() > 1 && inner) SetArrayLength(*slot, inner, ALengths.subspan(1));
  }
  AValue = std::move(result);
}

vcl::Variant ZeroBased(const vcl::Variant& AValue) {
  if (AValue.VarType() != (vcl::varArray | vcl::varVariant) || vcl::VarArrayDimCount(AValue) != 1 ||
      vcl::VarArrayLowBound(AValue, 1) == 0)
    return AValue;
  // The elements are moved out of a copy, because AValue must stay as it is. An array 5..7 comes
  // back as 0..2 in the same order.
  vcl::Variant copy = AValue;
  vcl::Integer low = vcl::VarArrayLowBound(copy, 1);
  vcl::Int64 count = vcl::Int64(vcl::VarArrayHighBound(copy, 1)) - low + 1;
  vcl::Variant result = MakeArray(0, count);
  for (vcl::Integer i = 0; i < count; ++i) *ElementAt(result, i) = std::move(*ElementAt(copy, low + i));
  return result;
}

}  // namespace script
