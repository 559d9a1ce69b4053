#include "script/VariantOps.h"

#include <cmath>
#include <limits>

#include "base/Exceptions.h"

namespace script {

using vcl::Int64;
using vcl::Variant;

bool VarOps::IsInteger(const Variant& v) noexcept {
  switch (v.VarType()) {
    case vcl::varSmallint: case vcl::varInteger: case vcl::varShortInt: case vcl::varByte:
    case vcl::varWord: case vcl::varLongWord: case vcl::varInt64: case vcl::varUInt64:
      return true;
    default:
      return false;
  }
}

bool VarOps::IsFloat(const Variant& v) noexcept {
  switch (v.VarType()) {
    case vcl::varSingle: case vcl::varDouble: case vcl::varCurrency: case vcl::varDate:
      return true;
    default:
      return false;
  }
}

namespace {

enum class Kind { Null, Int, Int64, Float, Str, Bool };

bool IsWide(const Variant& v) { return v.VarType() == vcl::varInt64 || v.VarType() == vcl::varUInt64 || v.VarType() == vcl::varLongWord; }

// The kind a value takes part in arithmetic as. Empty is the integer 0, a Boolean an integer.
Kind KindOf(const Variant& v) {
  if (vcl::VarIsNull(v)) return Kind::Null;
  if (VarOps::IsInteger(v)) return IsWide(v) ? Kind::Int64 : Kind::Int;
  if (VarOps::IsFloat(v)) return Kind::Float;
  if (vcl::VarIsStr(v)) return Kind::Str;
  if (v.VarType() == vcl::varBoolean) return Kind::Bool;
  if (vcl::VarIsEmpty(v)) return Kind::Int;
  throw vcl::EVariantInvalidOpError(u"Invalid variant operation");
}

// The number a text stands for: an integer when it reads as one, else a float.
Variant TextToNumber(const Variant& v) {
  try {
    return Variant(v.AsInt64());
  } catch (const vcl::EVariantError&) {
    return Variant(v.AsDouble());
  }
}

Variant IntResult(Int64 r, bool wide) {
  if (!wide && r >= std::numeric_limits<vcl::Integer>::min() && r <= std::numeric_limits<vcl::Integer>::max())
    return Variant(static_cast<vcl::Integer>(r));
  return Variant(r);
}

enum class Op { Add, Sub, Mul };

Variant Arith(const Variant& a, const Variant& b, Op op) {
  if (a.VarType() == vcl::varInteger && b.VarType() == vcl::varInteger) {
    Int64 x = a.AsInteger(), y = b.AsInteger();
    Int64 r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    return IntResult(r, false);
  }
  Kind ka = KindOf(a), kb = KindOf(b);
  if (ka == Kind::Null || kb == Kind::Null) return vcl::Null();
  if (op == Op::Add && ka == Kind::Str && (kb == Kind::Str || vcl::VarIsEmpty(b))) return Variant(a.AsString() + b.AsString());
  if (op == Op::Add && kb == Kind::Str && vcl::VarIsEmpty(a)) return Variant(b.AsString());
  if (ka == Kind::Str) return Arith(TextToNumber(a), b, op);
  if (kb == Kind::Str) return Arith(a, TextToNumber(b), op);
  if (ka == Kind::Float || kb == Kind::Float) {
    double x = a.AsDouble(), y = b.AsDouble();
    return Variant(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
  }
  Int64 x = a.AsInt64(), y = b.AsInt64(), r = 0;
  bool overflow = op == Op::Add ? __builtin_add_overflow(x, y, &r)
                  : op == Op::Sub ? __builtin_sub_overflow(x, y, &r)
                                  : __builtin_mul_overflow(x, y, &r);
  if (overflow) throw vcl::EIntOverflow(u"Arithmetic overflow");
  return IntResult(r, ka == Kind::Int64 || kb == Kind::Int64);
}

// Both sides as integers for div, mod, shifts and bitwise operators; texts are read as numbers.
Int64 IntOperand(const Variant& v) {
  if (vcl::VarIsStr(v)) return TextToNumber(v).AsInt64();
  return v.AsInt64();
}

bool Wide(const Variant& a, const Variant& b) { return IsWide(a) || IsWide(b); }

}  // namespace

Variant VarOps::Add(const Variant& a, const Variant& b) { return Arith(a, b, Op::Add); }
Variant VarOps::Sub(const Variant& a, const Variant& b) { return Arith(a, b, Op::Sub); }
Variant VarOps::Mul(const Variant& a, const Variant& b) { return Arith(a, b, Op::Mul); }

Variant VarOps::DivFloat(const Variant& a, const Variant& b) {
  if (vcl::VarIsNull(a) || vcl::VarIsNull(b)) return vcl::Null();
  double x = vcl::VarIsStr(a) ? TextToNumber(a).AsDouble() : a.AsDouble();
  double y = vcl::VarIsStr(b) ? TextToNumber(b).AsDouble() : b.AsDouble();
  if (y == 0) {
    if (x == 0 || std::isnan(x)) throw vcl::EInvalidOp(u"Invalid floating point operation");
    throw vcl::EZeroDivide(u"Floating point division by zero");
  }
  return Variant(x / y);
}

Variant VarOps::IntDiv(const Variant& a, const Variant& b) {
  if (a.VarType() == vcl::varInteger && b.VarType() == vcl::varInteger) {
    Int64 x = a.AsInteger(), y = b.AsInteger();
    if (y == 0) throw vcl::EDivByZero(u"Division by zero");
    return IntResult(x / y, false);
  }
  if (vcl::VarIsNull(a) || vcl::VarIsNull(b)) return vcl::Null();
  Int64 x = IntOperand(a), y = IntOperand(b);
  if (y == 0) throw vcl::EDivByZero(u"Division by zero");
  if (x == std::numeric_limits<Int64>::min() && y == -1) throw vcl::EIntOverflow(u"Arithmetic overflow");
  return IntResult(x / y, Wide(a, b));
}

Variant VarOps::Mod(const Variant& a, const Variant& b) {
  if (a.VarType() == vcl::varInteger && b.VarType() == vcl::varInteger) {
    Int64 x = a.AsInteger(), y = b.AsInteger();
    if (y == 0) throw vcl::EDivByZero(u"Division by zero");
    return IntResult(x % y, false);
  }
  if (vcl::VarIsNull(a) || vcl::VarIsNull(b)) return vcl::Null();
  Int64 x = IntOperand(a), y = IntOperand(b);
  if (y == 0) throw vcl::EDivByZero(u"Division by zero");
  if (y == -1) return IntResult(0, Wide(a, b));
  return IntResult(x % y, Wide(a, b));
}

namespace {
enum class BitOp { And, Or, Xor };
Variant Bits(const Variant& a, const Variant& b, BitOp op) {
  if (a.VarType() == vcl::varBoolean && b.VarType() == vcl::varBoolean) {
    bool x = a.AsBoolean(), y = b.AsBoolean();
    return Variant(op == BitOp::And ? (x && y) : op == BitOp::Or ? (x || y) : (x != y));
  }
  if (vcl::VarIsNull(a) || vcl::VarIsNull(b)) return vcl::Null();
  Int64 x = IntOperand(a), y = IntOperand(b);
  return IntResult(op == BitOp::And ? (x & y) : op == BitOp::Or ? (x | y) : (x ^ y), Wide(a, b));
}
}  // namespace

Variant VarOps::And(const Variant& a, const Variant& b) { return Bits(a, b, BitOp::And); }
Variant VarOps::Or(const Variant& a, const Variant& b) { return Bits(a, b, BitOp::Or); }
Variant VarOps::Xor(const Variant& a, const Variant& b) { return Bits(a, b, BitOp::Xor); }

Variant VarOps::Shl(const Variant& a, const Variant& b) {
  if (vcl::VarIsNull(a) || vcl::VarIsNull(b)) return vcl::Null();
  Int64 x = IntOperand(a), n = IntOperand(b);
  if (Wide(a, b)) return Variant(static_cast<Int64>(static_cast<vcl::UInt64>(x) << (n & 63)));
  return Variant(static_cast<vcl::Integer>(static_cast<vcl::Cardinal>(x) << (n & 31)));
}

Variant VarOps::Shr(const Variant& a, const Variant& b) {
  if (vcl::VarIsNull(a) || vcl::VarIsNull(b)) return vcl::Null();
  Int64 x = IntOperand(a), n = IntOperand(b);
  if (Wide(a, b)) return Variant(static_cast<Int64>(static_cast<vcl::UInt64>(x) >> (n & 63)));
  return Variant(static_cast<vcl::Integer>(static_cast<vcl::Cardinal>(x) >> (n & 31)));
}

Variant VarOps::Not(const Variant& a) {
  if (a.VarType() == vcl::varBoolean) return Variant(!a.AsBoolean());
  if (vcl::VarIsNull(a)) return vcl::Null();
  return IntResult(~IntOperand(a), IsWide(a));
}

Variant VarOps::Neg(const Variant& a) {
  if (vcl::VarIsNull(a)) return vcl::Null();
  if (IsFloat(a)) return Variant(-a.AsDouble());
  if (vcl::VarIsStr(a)) return Neg(TextToNumber(a));
  Int64 x = a.AsInt64();
  if (x == std::numeric_limits<Int64>::min()) throw vcl::EIntOverflow(u"Arithmetic overflow");
  return IntResult(-x, IsWide(a));
}

}  // namespace script
