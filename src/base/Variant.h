// Variant: the class library's tagged value, and the hook for custom Variant types.
//
// A Variant holds nothing (varEmpty), Null, a number of one of the integer, float, currency or date
// types, a Boolean, a UTF-16 string (varOleStr, varUString), an 8-bit string with its code page
// (varString), an interface (varUnknown), an array of elements of one type (varArray | type; byte
// arrays and arrays of Variants are the common ones) or the value of a custom Variant type.
//
//   vcl::Variant v = 42;                       // varInteger
//   vcl::String s = vcl::VarToStr(v);          // "42"
//   vcl::Variant d = vcl::VarAsType(u"2,5", vcl::varDouble);
//   vcl::Variant a = vcl::VarArrayOf({1, u"x", vcl::Null()});
//
// Copying a Variant copies its value: strings and arrays are copied, interfaces gain a reference, and
// a custom value is copied by its type's Copy. Conversions follow the class library's rules: Empty
// converts to 0, "" or False; Null converts to nothing but Null (raising EVariantTypeCastError), except
// that VarToStr gives ""; True is -1 as a number; floats become integers by rounding half to even;
// a value outside the target's range raises EVariantOverflowError. Number texts use the process
// format settings (decimal comma).
//
// Custom Variant types derive from TCustomVariantType. Creating the one instance of such a class
// assigns it a type code; a value of the type is a TVarData (the code and two pointer-sized words)
// whose meaning only the type knows. The type copies, clears, casts and compares its values.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

using TVarType = Word;

inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varUInt64 = 0x0015;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varAny = 0x0101;
inline constexpr TVarType varUString = 0x0102;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

/// The first and last type codes given to custom Variant types.
inline constexpr TVarType CMinVarType = 0x0110;
inline constexpr TVarType CMaxVarType = 0x0FFF;

/// The operators a custom type is asked about; only the comparisons are used here.
enum TVarOp { opCompare = 11, opCmpEQ = 14, opCmpNE = 15, opCmpLT = 16, opCmpLE = 17, opCmpGT = 18, opCmpGE = 19 };

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

/// The raw value of a custom Variant type: its type code and two words the type gives meaning to.
struct TVarData {
  TVarType VType = varEmpty;
  void* VPointer = nullptr;
  void* VPointer2 = nullptr;
};

class TCustomVariantType;

class Variant {
 public:
  /// Empty (varEmpty).
  Variant() noexcept = default;
  Variant(const Variant& AOther) {
    if (AOther.FHeld <= kHeldInBits) CopyBits(AOther);
    else CopyFrom(AOther);
  }
  Variant(Variant&& AOther) noexcept {
    CopyBits(AOther);
    AOther.FType = varEmpty;
    AOther.FHeld = 0;
  }
  /// Clears the value; a custom type's Clear that raises is not allowed to escape.
  ~Variant() {
    if (FHeld > kHeldInBits) Release();
  }
  /// Raises EVariantArrayLockedError when this Variant holds a locked array.
  Variant& operator=(const Variant& AOther) {
    if (FHeld <= kHeldInBits && AOther.FHeld <= kHeldInBits) CopyBits(AOther);
    else Assign(AOther);
    return *this;
  }
  Variant& operator=(Variant&& AOther) {
    if (this != &AOther) {
      if (FHeld > kHeldInBits) ReleaseUnlocked();
      CopyBits(AOther);
      AOther.FType = varEmpty;
      AOther.FHeld = 0;
    }
    return *this;
  }

  Variant(bool AValue) noexcept;  ///< varBoolean
  /// Integers take the Variant type of their size and sign: ShortInt, Byte, Smallint, Word, Integer,
  /// LongWord, Int64, UInt64.
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                          !std::is_same_v<T, char> && !std::is_same_v<T, char8_t> &&
                                          !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
                                          !std::is_same_v<T, wchar_t>,
                                      int> = 0>
  Variant(T AValue) noexcept {
    if constexpr (std::is_signed_v<T>) {
      FType = sizeof(T) == 1 ? varShortInt : sizeof(T) == 2 ? varSmallint : sizeof(T) == 4 ? varInteger : varInt64;
      FValue.I = static_cast<Int64>(AValue);
    } else {
      FType = sizeof(T) == 1 ? varByte : sizeof(T) == 2 ? varWord : sizeof(T) == 4 ? varLongWord : varUInt64;
      FValue.U = static_cast<UInt64>(AValue);
    }
  }
  Variant(float AValue) noexcept;   ///< varSingle
  Variant(double AValue) noexcept;  ///< varDouble
  Variant(String AValue);           ///< varUString
  Variant(StringView AValue);       ///< varUString
  Variant(const char16_t* AValue);  ///< varUString; null gives the empty string
  Variant(IPtr<IInterface> AValue); ///< varUnknown (a null interface included)
  Variant(const char*) = delete;   // 8-bit text needs its code page: FromAnsi
  Variant(std::nullptr_t) = delete;

  /// varCurrency from its value in units of 1/10 000.
  static Variant FromCurrency(Int64 AUnits) noexcept;
  /// varDate.
  static Variant FromDateTime(TDateTime AValue) noexcept;
  /// varOleStr (the same text as varUString under another type code).
  static Variant FromOleStr(String AValue);
  /// varString: 8-bit text in `codePage` (0 = the process default code page).
  static Variant FromAnsi(std::string ABytes, Word ACodePage = 0);
  /// A value of a custom type: takes over `data` as it is (its type's Copy is not called; the Variant
  /// now owns the value and its type's Clear will run for it). Raises EVariantBadVarTypeError when
  /// data.VType is not a registered custom type.
  static Variant FromCustom(const TVarData& AData);

  /// The type code (with varArray for arrays).
  TVarType VarType() const noexcept { return FType; }
  /// Makes the Variant empty. Raises EVariantArrayLockedError for a locked array.
  void Clear();

  /// The value converted as VarAsType does, then taken out; the conversions raise as VarAsType does.
  bool AsBoolean() const { return FType == varBoolean ? FValue.B : ConvertedBoolean(); }
  Integer AsInteger() const { return FType == varInteger ? static_cast<Integer>(FValue.I) : ConvertedInteger(); }
  Int64 AsInt64() const { return FType == varInt64 || FType == varInteger ? FValue.I : ConvertedInt64(); }
  UInt64 AsUInt64() const;
  Double AsDouble() const { return FType == varDouble ? FValue.D : ConvertedDouble(); }
  /// Currency in units of 1/10 000.
  Int64 AsCurrency() const;
  TDateTime AsDateTime() const;
  /// The text, as VarToStr gives it but raising EVariantTypeCastError for Null.
  String AsString() const;
  /// The interface of a varUnknown (null for Empty); other types raise EVariantTypeCastError.
  IPtr<IInterface> AsInterface() const;

  /// The bytes and code page of a varString; raises EVariantTypeCastError for other types.
  const std::string& AnsiBytes() const;
  Word AnsiCodePage() const;

  /// The raw value of a custom type, for its TCustomVariantType (the Variant keeps owning it); raises
  /// EVariantBadVarTypeError when the Variant is not of a custom type.
  TVarData CustomData() const;

  /// Equality as the class library's "=" on Variants: Null equals only Null; Empty equals 0, "" and
  /// False; numbers compare by value across types; a string against a number is converted to the
  /// number's type (raising EVariantTypeCastError when it is no number); strings compare by code
  /// unit. Arrays raise EVariantInvalidOpError; custom types decide through their CompareOp.
  friend bool operator==(const Variant& AA, const Variant& AB);
  /// Ordering with the same conversions; Null is below every other value. Interfaces, arrays and NaN
  /// cannot be ordered (EVariantInvalidOpError; NaN compares false).
  friend bool operator<(const Variant& AA, const Variant& AB);
  friend bool operator>(const Variant& AA, const Variant& AB);
  friend bool operator<=(const Variant& AA, const Variant& AB);
  friend bool operator>=(const Variant& AA, const Variant& AB);

 private:
  friend struct VariantAccess;

 public:
  struct TArrayData;  // the elements and bounds of an array; used inside this unit only

 private:
  struct TTextBlock;  // a long text, shared by the copies of a Variant and never changed
  struct TAnsiBlock;  // an 8-bit text and its code page, shared in the same way

  // FHeld up to this: the type code and the bits are the whole value (a number, Boolean, Empty,
  // Null or a short text), copied by copying them, with nothing to free.
  static constexpr Byte kHeldInBits = 1;

  void CopyBits(const Variant& AOther) noexcept {
    FType = AOther.FType;
    FHeld = AOther.FHeld;
    FShortLength = AOther.FShortLength;
    FValue = AOther.FValue;
  }
  void Release() noexcept;  // frees the value, leaves the type as it is
  void ReleaseUnlocked();   // Release after CheckNotLocked
  void CopyFrom(const Variant& AOther);  // into an empty Variant, AOther not held in its bits
  void Assign(const Variant& AOther);    // operator= where either side holds more than bits
  void CheckNotLocked() const;
  bool ConvertedBoolean() const;
  Integer ConvertedInteger() const;
  Int64 ConvertedInt64() const;
  Double ConvertedDouble() const;

  // 24 bytes: the type code, how the value is held (Variant.cpp's THeld: in the bits, a short text
  // in place, or through a pointer of the union) and the length of a short text, then the value.
  TVarType FType = varEmpty;
  Byte FHeld = 0;
  Byte FShortLength = 0;
  union {
    UInt64 W[2];
    Int64 I;
    UInt64 U;
    Double D;
    float S;
    bool B;
    void* P[2];
    char16_t C[8];
    TTextBlock* Text;
    TAnsiBlock* Ansi;
    TArrayData* Array;
    IInterface* Intf;
  } FValue{};
};

/// An empty Variant (varEmpty).
Variant Unassigned();
/// A Null Variant (varNull).
Variant Null();

/// The Variant's type code.
inline TVarType VarType(const Variant& AV) noexcept { return AV.VarType(); }
inline bool VarIsEmpty(const Variant& AV) noexcept { return AV.VarType() == varEmpty; }
inline bool VarIsNull(const Variant& AV) noexcept { return AV.VarType() == varNull; }
inline bool VarIsArray(const Variant& AV) noexcept { return (AV.VarType() & varArray) != 0; }
/// True for the three string types.
bool VarIsStr(const Variant& AV) noexcept;
/// True for a value of a registered custom type.
bool VarIsCustom(const Variant& AV) noexcept;
/// Makes `v` empty (raises as Variant::Clear).
inline void VarClear(Variant& AV) { AV.Clear(); }

/// The name of a type code as messages show it: "Integer", "UnicodeString", "Array Byte", ...
String VarTypeAsText(TVarType AVarType);

/// The value converted to `varType`. Raises EVariantTypeCastError "Could not convert variant of type
/// (<from>) into type (<to>)" when the value has no such form (Null to anything but Null or Empty,
/// text that is no number, arrays, interfaces) and EVariantOverflowError "Overflow while converting
/// variant of type (<from>) into type (<to>)" when it does not fit. A custom value is converted by
/// its type's CastTo.
Variant VarAsType(const Variant& AV, TVarType AVarType);

/// The text of a value; Empty and Null give "". Numbers use the process format settings, Booleans
/// give "True" and "False". Raises EVariantTypeCastError for arrays and interfaces.
String VarToStr(const Variant& AV);
/// VarToStr, or `defaultValue` when `v` is Empty or Null.
String VarToStrDef(const Variant& AV, const String& ADefaultValue);

/// A date Variant; and the date of a value (VarAsType to varDate).
inline Variant VarFromDateTime(TDateTime AValue) { return Variant::FromDateTime(AValue); }
TDateTime VarToDateTime(const Variant& AV);

/// vrEqual for two Empty or two Null values, vrNotEqual when only one side is Empty or Null,
/// otherwise by operator== and operator< (which may raise).
TVariantRelationship VarCompareValue(const Variant& AA, const Variant& AB);

/// A new array of `varType` elements (varVariant for Variants) with the given bounds, low and high
/// for each dimension in turn; the elements start as 0, "" or Empty. Raises EVariantArrayCreateError
/// "Error creating variant or safe array" for an odd or empty bounds list, a high bound below the low
/// bound - 1, or an element type arrays cannot hold (Empty, Null, varString, arrays).
Variant VarArrayCreate(std::span<const Integer> ABounds, TVarType AVarType);
Variant VarArrayCreate(std::initializer_list<Integer> ABounds, TVarType AVarType);
/// A one-dimensional array of Variants 0..n-1 holding copies of `values`.
Variant VarArrayOf(std::span<const Variant> AValues);
Variant VarArrayOf(std::initializer_list<Variant> AValues);

/// The number of dimensions; 0 when `v` is no array.
Integer VarArrayDimCount(const Variant& AV) noexcept;
/// The bounds of dimension `dim` (1-based). Raise EVariantNotAnArrayError "Variant is not an array"
/// for a non-array and EVariantBadIndexError "Variant or safe array index out of bounds" for a
/// dimension that does not exist.
Integer VarArrayLowBound(const Variant& AV, Integer ADim);
Integer VarArrayHighBound(const Variant& AV, Integer ADim);
/// The element at `indices` (one per dimension). Raises EVariantNotAnArrayError for a non-array and
/// EVariantBadIndexError for a wrong number of indices or an index outside the bounds.
Variant VarArrayGet(const Variant& AV, std::initializer_list<Integer> AIndices);
/// Stores `value`, converted to the element type, at `indices`; raises as VarArrayGet and VarAsType.
void VarArrayPut(Variant& AV, const Variant& AValue, std::initializer_list<Integer> AIndices);
/// Sets the high bound of the last dimension, keeping the elements that remain; new ones start as in
/// VarArrayCreate. Raises EVariantNotAnArrayError, EVariantArrayLockedError while locked, and
/// EVariantInvalidArgError "Invalid argument" for a high bound below the low bound - 1.
void VarArrayRedim(Variant& AV, Integer AHighBound);
/// The elements in memory, the first index varying fastest: bytes (Byte*) for a byte array, Variants
/// (Variant*) for any other. The array cannot be resized, cleared or assigned over until as many
/// VarArrayUnlock calls have followed; the pointer is valid until then. Raises
/// EVariantNotAnArrayError for a non-array.
void* VarArrayLock(Variant& AV);
/// Ends one VarArrayLock; raises EVariantUnexpectedError "Unexpected variant error" when the array is
/// not locked.
void VarArrayUnlock(Variant& AV);

/// The base of custom Variant types. Constructing an instance registers it under the next free type
/// code (EVariantError "Too many custom variant types have been registered" when none is left);
/// destroying it takes it out again. Values of a type that outlive the type are dropped without its
/// Clear. A type is usually created by its unit's initialization and destroyed by its finalization.
class TCustomVariantType : public TObject {
  VCL_CLASS(TCustomVariantType, TObject)
 public:
  TCustomVariantType();
  TCustomVariantType(const TCustomVariantType&) = delete;
  TCustomVariantType& operator=(const TCustomVariantType&) = delete;
  ~TCustomVariantType() override;

  /// The type code this type was given.
  TVarType VarType() const noexcept { return FVarType; }

  /// Releases what `v` holds; `v` is then dropped. Must not raise.
  virtual void Clear(TVarData& AV) noexcept = 0;
  /// Makes `dest` (zeroed, with the type code set) an independent copy of `source`.
  virtual void Copy(TVarData& ADest, const TVarData& ASource, bool AIndirect) = 0;
  /// Converts `source` (a value of this type) to `varType` in `dest`. By default raises
  /// EVariantTypeCastError.
  virtual void CastTo(Variant& ADest, const Variant& ASource, TVarType AVarType);
  /// Asked when a value of this type is the right operand and `v` the left one: true accepts the
  /// comparison, with `requiredVarType` the type `v` is converted to first (its own type: as it is).
  /// By default false, and the comparison raises EVariantInvalidOpError.
  virtual bool LeftPromotion(const Variant& AV, TVarOp AOp, TVarType& ARequiredVarType);
  /// The same when a value of this type is the left operand and `v` the right one.
  virtual bool RightPromotion(const Variant& AV, TVarOp AOp, TVarType& ARequiredVarType);
  /// The result of `left op right` where at least one side is of this type. By default raises
  /// EVariantInvalidOpError "Invalid variant operation".
  virtual bool CompareOp(const Variant& ALeft, const Variant& ARight, TVarOp AOp);

 private:
  TVarType FVarType = 0;
};

/// The registered custom type of that code, or null.
TCustomVariantType* FindCustomVariantType(TVarType AVarType) noexcept;

}  // namespace vcl
