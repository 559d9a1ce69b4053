// Floating-point work on amounts and quantities: comparison at a number of decimal places,
// rounding by the platform's rounding types, division that refuses infinite and undefined
// results, counting decimal places, and conversions between floats and text with the platform
// format settings and an explicit decimal separator.
//
// Values are equal at P places when their values rounded arithmetically to P places differ by less
// than 10^-P; otherwise the unrounded values decide the order. Rounding works on the magnitude,
// with a tolerance of 1e-7 of a step that absorbs the binary representation error, so it is
// symmetric about zero and 1.005 rounds to 1.01 at two places.
//
//   qrl::QRLFloat::Equal2(0.1 + 0.2, 0.3);                          // true
//   qrl::QRLFloat::Round(2.5, qrl::ctArithmetic, 0);                 // 3
//   qrl::QRLFloat::FloatToStr(1.5, u",");                           // "1,5"
#pragma once

#include <array>
#include <initializer_list>
#include <span>

#include "base/Currency.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/Types.h"

namespace qrl {

/// The platform's rounding types, in their stored order.
enum TQvRoundTypes : vcl::Byte {
  ctNone = 0,          ///< no rounding
  ctArithmetic = 1,    ///< halves away from zero
  ctUp = 2,            ///< away from zero
  ctDown = 3,          ///< toward zero
  ctArithmeticSK = 4,  ///< as ctArithmetic, but a non-zero magnitude below one step rounds up to it
};

/// The display texts of the rounding types, indexed by the type.
extern const std::array<vcl::String, 5> QvRoundTypesTexts;

/// Declares, inside a class that has the comparisons taking a precision (Compare, Equal, ...,
/// DivideDef), their fixed-precision forms at N places: Compare2, Equal2, ... for N = 2.
#define QRL_FLOAT_FIXED_FORMS(N)                                                                   \
  static vcl::Integer Compare##N(vcl::Extended A, vcl::Extended B) { return Compare(A, B, N); }    \
  static bool Equal##N(vcl::Extended A, vcl::Extended B) { return Equal(A, B, N); }                \
  static bool GreaterOrEqual##N(vcl::Extended A, vcl::Extended B) { return GreaterOrEqual(A, B, N); } \
  static bool GreaterThan##N(vcl::Extended A, vcl::Extended B) { return GreaterThan(A, B, N); }    \
  static bool LessOrEqual##N(vcl::Extended A, vcl::Extended B) { return LessOrEqual(A, B, N); }    \
  static bool LessThan##N(vcl::Extended A, vcl::Extended B) { return LessThan(A, B, N); }          \
  static bool IsZero##N(vcl::Extended V) { return IsZero(V, N); }                                  \
  static vcl::Extended Max##N(vcl::Extended A, vcl::Extended B) { return Max(A, B, N); }           \
  static vcl::Extended Min##N(vcl::Extended A, vcl::Extended B) { return Min(A, B, N); }           \
  static bool Between##N(vcl::Extended L, vcl::Extended V, vcl::Extended H) { return Between(L, V, H, N); } \
  static vcl::Extended DivideDef##N(vcl::Extended A, vcl::Extended B, vcl::Extended D) {           \
    return DivideDef(A, B, D, N);                                                                  \
  }

/// The fixed-precision forms at 2 to 6 places (see QRL_FLOAT_FIXED_FORMS); QRLFloat and its
/// core-library names share this one list.
#define QRL_FLOAT_FIXED_FORMS_2_TO_6 \
  QRL_FLOAT_FIXED_FORMS(2)           \
  QRL_FLOAT_FIXED_FORMS(3)           \
  QRL_FLOAT_FIXED_FORMS(4)           \
  QRL_FLOAT_FIXED_FORMS(5)           \
  QRL_FLOAT_FIXED_FORMS(6)

class QRLFloat {
 public:
  QRLFloat() = delete;

  // ---- Comparison at APrecision decimal places (see the unit comment). Each raises EInvalidOp
  // for a NaN or infinite value, which has no rounded form.

  /// 0 when equal at APrecision places, else -1 when AFloat1 < AFloat2, else 1.
  static vcl::Integer Compare(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  static bool Equal(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  static bool GreaterOrEqual(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  static bool GreaterThan(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  static bool LessOrEqual(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  static bool LessThan(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  /// Equal(AValue, 0, APrecision).
  static bool IsZero(vcl::Extended AValue, vcl::Integer APrecision);
  /// AFloat1 when GreaterThan, else AFloat2 (equal values give AFloat2).
  static vcl::Extended Max(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  /// AFloat1 when LessThan, else AFloat2.
  static vcl::Extended Min(vcl::Extended AFloat1, vcl::Extended AFloat2, vcl::Integer APrecision);
  /// ALow <= AValue <= AHigh at APrecision. Raises EAssertionFailed when ALow is above AHigh.
  static bool Between(vcl::Extended ALow, vcl::Extended AValue, vcl::Extended AHigh, vcl::Integer APrecision);
  /// ADefault when ADivisor is zero at APrecision, else the quotient (Divide) rounded
  /// arithmetically to APrecision.
  static vcl::Extended DivideDef(vcl::Extended ADividend, vcl::Extended ADivisor, vcl::Extended ADefault,
                                 vcl::Integer APrecision);

  QRL_FLOAT_FIXED_FORMS_2_TO_6

  // ---- Division and rounding

  /// ADividend / ADivisor. Raises EZeroDivide "Floating point division by zero" for an infinite
  /// quotient of a zero divisor, EOverflow "Floating point overflow" for any other infinite one,
  /// EInvalidOp "Invalid floating point operation" for NaN (0/0).
  static vcl::Extended Divide(vcl::Extended ADividend, vcl::Extended ADivisor);
  /// AValue for ctNone, else RoundByValue with the step 10^-APrecision (APrecision taken as a
  /// signed 8-bit number; a negative one gives steps of 10, 100...).
  static vcl::Extended Round(vcl::Extended AValue, TQvRoundTypes AType, vcl::Integer APrecision);
  /// AValue rounded by AType to a multiple of AFactor (AFactor 0: AValue unchanged; a type outside
  /// the list: AValue / AFactor × AFactor unrounded). Raises as Divide for a quotient that is not
  /// finite.
  static vcl::Extended RoundByValue(vcl::Extended AValue, TQvRoundTypes AType, vcl::Extended AFactor);
  static vcl::Extended RoundArithmetic(vcl::Extended AValue, vcl::Integer APrecision);
  static vcl::Extended RoundUp(vcl::Extended AValue, vcl::Integer APrecision);
  static vcl::Extended RoundDown(vcl::Extended AValue, vcl::Integer APrecision);
  /// The nearest integer, halves to even (2.5 gives 2). Raises EInvalidOp outside the Integer range.
  static vcl::Integer RoundToInt(vcl::Extended AValue);
  /// The fraction of AValue (sign kept).
  static vcl::Extended Frac(vcl::Extended AValue);
  /// Base raised to a whole Exponent.
  static vcl::Extended IntPower(vcl::Extended Base, vcl::Integer Exponent);
  /// For 0: base 0, exponent 1. For a positive value: the decimal exponent e of its leading digit
  /// and that digit (1234 gives 1 and 3). Raises EInvalidOp for a negative or non-finite value and
  /// EOverflow for an exponent outside -128..127.
  static void ValueToBaseAndExponent(vcl::Extended AValue, vcl::SmallInt& ABase, vcl::ShortInt& AExponent);
  /// ABase × 10^AExponent.
  static vcl::Extended BaseAndExponentToValue(vcl::SmallInt ABase, vcl::ShortInt AExponent);
  /// The decimal places of the shortest text of AFloat (up to 15 significant digits): 1.25 gives
  /// 2; a whole number gives minus its trailing zeros (1200 gives -2, 7 gives 0, 0 gives -1).
  /// Values written in the exponent form count by their true magnitude (1.5E-7 gives 8, 1E20 -20).
  static vcl::Integer DecimalPlacesCount(vcl::Extended AFloat);

  // ---- Conversions. Each uses the platform format settings, with the first character of a
  // non-empty ADecimalSeparator as the decimal separator.

  static vcl::String FloatToStr(vcl::Extended AValue, vcl::StringView ADecimalSeparator);
  static vcl::String FloatToStrF(vcl::Extended AValue, vcl::TFloatFormat AFormat, vcl::Integer APrecision,
                                 vcl::Integer ADigits, vcl::StringView ADecimalSeparator);
  static vcl::String FormatFloat(vcl::StringView AFormat, vcl::Extended AValue,
                                 vcl::StringView ADecimalSeparator);
  /// False (AValue untouched) for text that is no number.
  static bool TryStrToFloat(vcl::StringView AStr, vcl::Extended& AValue, vcl::StringView ADecimalSeparator);
  /// Raises EConvertError "'<text>' is not a valid floating point value".
  static vcl::Extended StrToFloat(vcl::StringView AStr, vcl::StringView ADecimalSeparator = {});
  static vcl::Extended StrToFloatDef(vcl::StringView AStr, vcl::Extended ADefault,
                                     vcl::StringView ADecimalSeparator);
  /// The system toolkit's TextToFloat of a null-terminated buffer, into a double or a Currency.
  static bool TextToFloat(const vcl::Char* ABuffer, vcl::Extended& AValue, vcl::StringView ADecimalSeparator);
  static bool TextToFloat(const vcl::Char* ABuffer, vcl::Currency& AValue, vcl::StringView ADecimalSeparator);
  /// Format with the settings. Raises Format's EConvertError for a bad format.
  static vcl::String Format(vcl::StringView AFormat, std::initializer_list<vcl::TVarRec> AArgs,
                            vcl::StringView ADecimalSeparator);
  static vcl::String Format(vcl::StringView AFormat, std::span<const vcl::TVarRec> AArgs,
                            vcl::StringView ADecimalSeparator);
};

}  // namespace qrl
