// Arithmetic, logic and comparison on Variants, as the script language evaluates its operators.
//
// Integers stay integers (a 32-bit result that no longer fits becomes Int64), a float on either
// side makes a float, two texts joined by + make a text, a text meeting a number is read as a number
// (EVariantTypeCastError when it is none), Null on either side of an arithmetic operator gives Null.
// and/or/xor/not are logical on two Booleans and bitwise on integers. Integer division and mod by
// zero raise EDivByZero, "/" by zero EZeroDivide.
#pragma once

#include "base/Variant.h"

namespace script {

class VarOps {
 public:
  /// a + b: sum, or the joined text of two texts.
  static vcl::Variant Add(const vcl::Variant& AA, const vcl::Variant& AB);
  /// a - b.
  static vcl::Variant Sub(const vcl::Variant& AA, const vcl::Variant& AB);
  /// a * b.
  static vcl::Variant Mul(const vcl::Variant& AA, const vcl::Variant& AB);
  /// a / b as a float.
  static vcl::Variant DivFloat(const vcl::Variant& AA, const vcl::Variant& AB);
  /// a div b (integers; floats are rounded first as the Variant conversion rounds).
  static vcl::Variant IntDiv(const vcl::Variant& AA, const vcl::Variant& AB);
  /// a mod b, with the sign of a.
  static vcl::Variant Mod(const vcl::Variant& AA, const vcl::Variant& AB);
  static vcl::Variant And(const vcl::Variant& AA, const vcl::Variant& AB);
  static vcl::Variant Or(const vcl::Variant& AA, const vcl::Variant& AB);
  static vcl::Variant Xor(const vcl::Variant& AA, const vcl::Variant& AB);
  /// a shl b and a shr b: within 32 bits when both are 32-bit integers (the count taken mod 32),
  /// else, or with AWide, within 64 bits (the count mod 64); a 64-bit result that fits 32 bits is
  /// an Integer again.
  static vcl::Variant Shl(const vcl::Variant& AA, const vcl::Variant& AB, bool AWide = false);
  static vcl::Variant Shr(const vcl::Variant& AA, const vcl::Variant& AB, bool AWide = false);
  /// Logical not of a Boolean, bitwise not of an integer.
  static vcl::Variant Not(const vcl::Variant& AA);
  /// -a.
  static vcl::Variant Neg(const vcl::Variant& AA);

  /// True for the integer type codes (not Boolean).
  static bool IsInteger(const vcl::Variant& AV) noexcept;
  /// True for single, double, currency and date.
  static bool IsFloat(const vcl::Variant& AV) noexcept;
  /// The value as a Boolean (EVariantTypeCastError when it has no such form).
  static bool ToBool(const vcl::Variant& AV) { return AV.AsBoolean(); }
};

}  // namespace script
