/*
 * Evaluates the script operators on pairs of Variants. Add, Sub and Mul meet in Arith, while And,
 * Or and Xor meet in Bits; the division, shift and unary operators read their operands themselves.
 * Arith, IntDiv and Mod first try a short path for two Integers, then deal with Null, texts and
 * wider types. Integer results mostly pass through IntResult, which picks between Integer and
 * Int64. No state is kept between calls.
 */
#include "script/VariantOps.h"

#include <cmath>
#include <limits>

#include "base/Exceptions.h"

namespace script {

using vcl::Int64;
using vcl::Variant;

bool VarOps::IsInteger(const Variant& AV) noexcept {
  switch (AV.VarType()) {
    case vcl::varSmallint: case vcl::varInteger: case vcl::varShortInt: case vcl::varByte:
    case vcl::varWord: case vcl::varLongWord: case vcl::varInt64: case vcl::varUInt64:
      return true;
    default:
      return false;
  }
}

bool VarOps::IsFloat(const Variant& AV) noexcept {
  switch (AV.VarType()) {
    case vcl::varSingle: case vcl::varDouble: case vcl::varCurrency: case vcl::varDate:
      return true;
    default:
      return false;
  }
}

namespace {

enum class Kind { Null, Int, Int64, Float, Str, Bool };

// LongWord counts as wide because its upper half, up to 4294967295, does not fit an Integer.
bool IsWide(const Variant& AV) { return AV.VarType() == vcl::varInt64 || AV.VarType() == vcl::varUInt64 || AV.VarType() == vcl::varLongWord; }

// The kind a value takes part in arithmetic as. Empty is the integer 0, a Boolean an integer.
Kind KindOf(const Variant& AV) {
  if (vcl::VarIsNull(AV)) return Kind::Null;
  if (VarOps::IsInteger(AV)) return IsWide(AV) ? Kind::Int64 : Kind::Int;
  if (VarOps::IsFloat(AV)) return Kind::Float;
  if (vcl::VarIsStr(AV)) return Kind::Str;
  if (AV.VarType() == vcl::varBoolean) return Kind::Bool;
  if (vcl::VarIsEmpty(AV)) return Kind::Int;
  // Arrays and other type codes without a numeric or text form end here.
  throw vcl::EVariantInvalidOpError(u"Invalid variant operation");
}

// The number a text stands for: an integer when it reads as one, else a float.
Variant TextToNumber(const Variant& AV) {
  try {
    // The whole number is tried first because a Double holds integers exactly only up to 2^53. It
    // comes back as an Int64, so Arith gives an Int64 for a text "2" plus 1. When the float
    // reading fails as well, its exception goes on to the caller.
    return Variant(AV.AsInt64());
  } catch (const vcl::EVariantError&) {
    return Variant(AV.AsDouble());
  }
}

Variant IntResult(Int64 AR, bool AWide) {
  // Without a wide operand the size of the result decides: 2147483647 + 1 gives the Int64
  // 2147483648. With one, even a small result stays Int64.
  if (!AWide && AR >= std::numeric_limits<vcl::Integer>::min() && AR <= std::numeric_limits<vcl::Integer>::max())
    return Variant(static_cast<vcl::Integer>(AR));
  return Variant(AR);
}

enum class Op { Add, Sub, Mul };

Variant Arith(const Variant& AA, const Variant& AB, Op AOp) {
  // Two 32-bit operands cannot overflow Int64, since the largest product is 2^62, so this path
  // needs no overflow check.
  if (AA.VarType() == vcl::varInteger && AB.VarType() == vcl::varInteger) {
    Int64 x = AA.AsInteger(), y = AB.AsInteger();
    Int64 r = AOp == Op::Add ? x + y : AOp == Op::Sub ? x - y : x * y;
    return IntResult(r, false);
  }
  Kind ka = KindOf(AA), kb = KindOf(AB);
  // Null is tested ahead of the texts, so Null plus a text is Null and not the text.
  if (ka == Kind::Null || kb == Kind::Null) return vcl::Null();
  // Beside a text, an Empty value adds nothing to the joined text; without this line and the next,
  // the text would be read as a number.
  if (AOp == Op::Add && ka == Kind::Str && (kb == Kind::Str || vcl::VarIsEmpty(AB))) return Variant(AA.AsString() + AB.AsString());
  if (AOp == Op::Add && kb == Kind::Str && vcl::VarIsEmpty(AA)) return Variant(AB.AsString());
  // The repeated call ends because TextToNumber returns an Int64 or a Double, never a text. Two
  // texts under minus or times take two rounds, one for each side.
  if (ka == Kind::Str) return Arith(TextToNumber(AA), AB, AOp);
  if (kb == Kind::Str) return Arith(AA, TextToNumber(AB), AOp);
  // Currency and date operands are worked out as Double too, so the result no longer carries their
  // type code.
  if (ka == Kind::Float || kb == Kind::Float) {
    double x = AA.AsDouble(), y = AB.AsDouble();
    return Variant(AOp == Op::Add ? x + y : AOp == Op::Sub ? x - y : x * y);
  }
  Int64 x = AA.AsInt64(), y = AB.AsInt64(), r = 0;
  bool overflow = AOp == Op::Add ? __builtin_add_overflow(x, y, &r)
                  : AOp == Op::Sub ? __builtin_sub_overflow(x, y, &r)
                                  : __builtin_mul_overflow(x, y, &r);
  if (overflow) throw vcl::EIntOverflow(u"Arithmetic overflow");
  return IntResult(r, ka == Kind::Int64 || kb == Kind::Int64);
}

// Both sides as integers for div, mod, shifts and bitwise operators; texts are read as numbers.
Int64 IntOperand(const Variant& AV) {
  if (vcl::VarIsStr(AV)) return TextToNumber(AV).AsInt64();
  return AV.AsInt64();
}

bool Wide(const Variant& AA, const Variant& AB) { return IsWide(AA) || IsWide(AB); }

}  // namespace

Variant VarOps::Add(const Variant& AA, const Variant& AB) { return Arith(AA, AB, Op::Add); }
Variant VarOps::Sub(const Variant& AA, const Variant& AB) { return Arith(AA, AB, Op::Sub); }
Variant VarOps::Mul(const Variant& AA, const Variant& AB) { return Arith(AA, AB, Op::Mul); }

Variant VarOps::DivFloat(const Variant& AA, const Variant& AB) {
  if (vcl::VarIsNull(AA) || vcl::VarIsNull(AB)) return vcl::Null();
  double x = vcl::VarIsStr(AA) ? TextToNumber(AA).AsDouble() : AA.AsDouble();
  double y = vcl::VarIsStr(AB) ? TextToNumber(AB).AsDouble() : AB.AsDouble();
  if (y == 0) {
    // 0 / 0 and NaN / 0 have no quotient and raise EInvalidOp; any other value over 0 raises
    // EZeroDivide.
    if (x == 0 || std::isnan(x)) throw vcl::EInvalidOp(u"Invalid floating point operation");
    throw vcl::EZeroDivide(u"Floating point division by zero");
  }
  return Variant(x / y);
}

Variant VarOps::IntDiv(const Variant& AA, const Variant& AB) {
  if (AA.VarType() == vcl::varInteger && AB.VarType() == vcl::varInteger) {
    Int64 x = AA.AsInteger(), y = AB.AsInteger();
    if (y == 0) throw vcl::EDivByZero(u"Division by zero");
    // -2147483648 div -1 is 2147483648, which IntResult returns as an Int64.
    return IntResult(x / y, false);
  }
  if (vcl::VarIsNull(AA) || vcl::VarIsNull(AB)) return vcl::Null();
  Int64 x = IntOperand(AA), y = IntOperand(AB);
  if (y == 0) throw vcl::EDivByZero(u"Division by zero");
  // The quotient here would be 2^63, one above the largest Int64, and the division itself is
  // undefined in C++.
  if (x == std::numeric_limits<Int64>::min() && y == -1) throw vcl::EIntOverflow(u"Arithmetic overflow");
  // Wide looks at the operands as given, and a text is not wide: "7" div 2 gives an Integer 3,
  // although the text was read as an Int64.
  return IntResult(x / y, Wide(AA, AB));
}

Variant VarOps::Mod(const Variant& AA, const Variant& AB) {
  if (AA.VarType() == vcl::varInteger && AB.VarType() == vcl::varInteger) {
    Int64 x = AA.AsInteger(), y = AB.AsInteger();
    if (y == 0) throw vcl::EDivByZero(u"Division by zero");
    return IntResult(x % y, false);
  }
  if (vcl::VarIsNull(AA) || vcl::VarIsNull(AB)) return vcl::Null();
  Int64 x = IntOperand(AA), y = IntOperand(AB);
  if (y == 0) throw vcl::EDivByZero(u"Division by zero");
  // Every integer mod -1 is 0. It is answered without the operator because the smallest Int64 % -1
  // is undefined in C++.
  if (y == -1) return IntResult(0, Wide(AA, AB));
  return IntResult(x % y, Wide(AA, AB));
}

namespace {
enum class BitOp { And, Or, Xor };
Variant Bits(const Variant& AA, const Variant& AB, BitOp AOp) {
  // Only two Booleans are combined logically; a Boolean beside any other type goes on to the
  // bitwise way below.
  if (AA.VarType() == vcl::varBoolean && AB.VarType() == vcl::varBoolean) {
    bool x = AA.AsBoolean(), y = AB.AsBoolean();
    return Variant(AOp == BitOp::And ? (x && y) : AOp == BitOp::Or ? (x || y) : (x != y));
  }
  if (vcl::VarIsNull(AA) || vcl::VarIsNull(AB)) return vcl::Null();
  Int64 x = IntOperand(AA), y = IntOperand(AB);
  return IntResult(AOp == BitOp::And ? (x & y) : AOp == BitOp::Or ? (x | y) : (x ^ y), Wide(AA, AB));
}
}  // namespace

Variant VarOps::And(const Variant& AA, const Variant& AB) { return Bits(AA, AB, BitOp::And); }
Variant VarOps::Or(const Variant& AA, const Variant& AB) { return Bits(AA, AB, BitOp::Or); }
Variant VarOps::Xor(const Variant& AA, const Variant& AB) { return Bits(AA, AB, BitOp::Xor); }

Variant VarOps::Shl(const Variant& AA, const Variant& AB, bool AWide) {
  if (vcl::VarIsNull(AA) || vcl::VarIsNull(AB)) return vcl::Null();
  Int64 x = IntOperand(AA), n = IntOperand(AB);
  // The count is masked because C++ leaves a shift by the full width or more undefined. Here 1 shl
  // 4 is the Integer 16 and 1 shl 40 the Int64 1099511627776.
  if (AWide) return IntResult(static_cast<Int64>(static_cast<vcl::UInt64>(x) << (n & 63)), false);
  if (Wide(AA, AB)) return Variant(static_cast<Int64>(static_cast<vcl::UInt64>(x) << (n & 63)));
  // Going through the unsigned type lets bits reach the sign: 1 shl 31 is -2147483648. A count of
  // 33 acts as 1, so 1 shl 33 is 2.
  return Variant(static_cast<vcl::Integer>(static_cast<vcl::Cardinal>(x) << (n & 31)));
}

Variant VarOps::Shr(const Variant& AA, const Variant& AB, bool AWide) {
  if (vcl::VarIsNull(AA) || vcl::VarIsNull(AB)) return vcl::Null();
  Int64 x = IntOperand(AA), n = IntOperand(AB);
  if (AWide) return IntResult(static_cast<Int64>(static_cast<vcl::UInt64>(x) >> (n & 63)), false);
  if (Wide(AA, AB)) return Variant(static_cast<Int64>(static_cast<vcl::UInt64>(x) >> (n & 63)));
  // The shift is unsigned, so zeros come in from the left: -1 shr 1 is 2147483647. With AWide the
  // sign is first extended to 64 bits, and the same operands give 9223372036854775807.
  return Variant(static_cast<vcl::Integer>(static_cast<vcl::Cardinal>(x) >> (n & 31)));
}

Variant VarOps::Not(const Variant& AA) {
  if (AA.VarType() == vcl::varBoolean) return Variant(!AA.AsBoolean());
  if (vcl::VarIsNull(AA)) return vcl::Null();
  return IntResult(~IntOperand(AA), IsWide(AA));
}

Variant VarOps::Neg(const Variant& AA) {
  if (vcl::VarIsNull(AA)) return vcl::Null();
  if (IsFloat(AA)) return Variant(-AA.AsDouble());
  if (vcl::VarIsStr(AA)) return Neg(TextToNumber(AA));
  Int64 x = AA.AsInt64();
  // The smallest Int64 has no positive counterpart. The smallest Integer does have one in Int64,
  // so its negation comes back as the Int64 2147483648.
  if (x == std::numeric_limits<Int64>::min()) throw vcl::EIntOverflow(u"Arithmetic overflow");
  return IntResult(-x, IsWide(AA));
}

}  // namespace script
