// Floating-point comparison, rounding and conversion.
#include "runtime/QRLFloat.h"

#include <cmath>

#include "base/Exceptions.h"
#include "base/Math.h"
#include "base/SysUtils.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLSystem.h"

namespace qrl {

using vcl::Extended;
using vcl::Int64;
using vcl::Integer;
using vcl::String;
using vcl::StringView;

// Comparison and rounding rest on one routine: Round turns a number of decimal places into a step,
// and RoundByValue rounds to a multiple of that step. Compare rounds both operands that way, and
// the relational helpers, Max, Min, Between and DivideDef build on it, so values equal at the
// given precision count as equal. Divide turns infinite and undefined quotients into exceptions,
// which rounding passes on. The text conversions delegate to the class library with settings built
// for each call.
const std::array<String, 5> QvRoundTypesTexts = {u"Žádné", u"Aritmeticky", u"Nahoru", u"Dolů",
                                                 u"Aritm. s minimem"};

namespace {

vcl::TFormatSettings SettingsWith(StringView ADecimalSeparator) {
  vcl::TFormatSettings fs = QRLFormatSettings::New();
  // Only the first character of the separator counts; an empty one leaves the separator of the new
  // settings in place.
  if (!ADecimalSeparator.empty()) fs.DecimalSeparator = ADecimalSeparator[0];
  return fs;
}

// Settings for reading a number, which takes the decimal separator alone (vcl::TryStrToFloat reads
// nothing else): a given separator costs no copy of the whole settings, names of months and days
// included, on every number read.
vcl::TFormatSettings ReadingSettings(StringView ADecimalSeparator) {
  if (ADecimalSeparator.empty()) return QRLFormatSettings::New();
  vcl::TFormatSettings fs;
  fs.DecimalSeparator = ADecimalSeparator[0];
  return fs;
}

// 10^-APrecision with the precision carried as a signed 8-bit exponent.
Extended StepOf(Integer APrecision) {
  // Precision 2 gives 0.01 and -2 gives 100. The value is widened again before the negation, so
  // -128 becomes 128 without overflow.
  return vcl::IntPower(10, -static_cast<Integer>(static_cast<vcl::ShortInt>(APrecision)));
}

}  // namespace

// ---- Comparison

Integer QRLFloat::Compare(Extended AFloat1, Extended AFloat2, Integer APrecision) {
  const Extended r1 = Round(AFloat1, ctArithmetic, APrecision);
  const Extended r2 = Round(AFloat2, ctArithmetic, APrecision);
  // Subtracting two rounded values leaves a binary residue. Rounding again brings the difference
  // back to a multiple of the step; otherwise a gap of exactly one step could fall just below it
  // and count as equal.
  const Extended d = Round(std::fabs(r1 - r2), ctArithmetic, APrecision);
  if (StepOf(APrecision) > d) return 0;
  // At precision 2, 1.004 and 1.006 round to 1.00 and 1.01 and so differ, although they are only
  // 0.002 apart. The sign comes from the unrounded values. A NaN operand never gets here, because
  // rounding it raises.
  return AFloat2 > AFloat1 ? -1 : 1;
}

bool QRLFloat::Equal(Extended A, Extended B, Integer P) { return Compare(A, B, P) == 0; }
bool QRLFloat::GreaterOrEqual(Extended A, Extended B, Integer P) { return Compare(A, B, P) >= 0; }
bool QRLFloat::GreaterThan(Extended A, Extended B, Integer P) { return Compare(A, B, P) > 0; }
bool QRLFloat::LessOrEqual(Extended A, Extended B, Integer P) { return Compare(A, B, P) <= 0; }
bool QRLFloat::LessThan(Extended A, Extended B, Integer P) { return Compare(A, B, P) < 0; }
bool QRLFloat::IsZero(Extended AValue, Integer P) { return Equal(AValue, 0, P); }

// The chosen operand is returned unrounded, and when both are equal at the precision it is B; Min
// does the same.
Extended QRLFloat::Max(Extended A, Extended B, Integer P) { return GreaterThan(A, B, P) ? A : B; }
Extended QRLFloat::Min(Extended A, Extended B, Integer P) { return LessThan(A, B, P) ? A : B; }

bool QRLFloat::Between(Extended ALow, Extended AValue, Extended AHigh, Integer P) {
  // Both limits are inclusive at the precision; a low limit above the high one is a caller's
  // error.
  VCL_ASSERT(LessOrEqual(ALow, AHigh, P));
  return GreaterOrEqual(AValue, ALow, P) && LessOrEqual(AValue, AHigh, P);
}

Extended QRLFloat::DivideDef(Extended ADividend, Extended ADivisor, Extended ADefault, Integer P) {
  // The divisor is tested at the precision of the result, so 0.004 with two places counts as zero
  // and gives ADefault.
  if (IsZero(ADivisor, P)) return ADefault;
  return Round(Divide(ADividend, ADivisor), ctArithmetic, P);
}

// ---- Division and rounding

Extended QRLFloat::Divide(Extended ADividend, Extended ADivisor) {
  const Extended q = ADividend / ADivisor;
  // The quotient is examined after the division: 1/0 is infinite and raises EZeroDivide, 0/0 is
  // NaN and raises EInvalidOp, and an infinite quotient with a non-zero divisor raises EOverflow.
  if (std::isinf(q)) {
    if (ADivisor == 0) throw vcl::EZeroDivide(u"Floating point division by zero");
    throw vcl::EOverflow(u"Floating point overflow");
  }
  if (std::isnan(q)) throw vcl::EInvalidOp(u"Invalid floating point operation");
  return q;
}

Extended QRLFloat::Round(Extended AValue, TQvRoundTypes AType, Integer APrecision) {
  if (AType == ctNone) return AValue;
  return RoundByValue(AValue, AType, StepOf(APrecision));
}

Extended QRLFloat::RoundByValue(Extended AValue, TQvRoundTypes AType, Extended AFactor) {
  if (AFactor == 0) return AValue;
  // Rounding works on the magnitude, so up means away from zero and down means towards it: -1.231
  // rounded up to 0.01 is -1.24.
  const Extended sign = AValue < 0 ? -1 : 1;
  Extended x = std::fabs(AValue);
  // Must be decided before the whole part is removed, or 5.001 would look smaller than a step of
  // 0.01.
  const bool belowStep = AType == ctArithmeticSK && LessThan6(x, AFactor) && !IsZero6(x);
  Extended whole = 0;
  // Setting the whole part aside keeps the quotient small and its remainder more exact. With a
  // step of 1 or more the whole part must itself be rounded, so it stays in x.
  if (AFactor < 1) {
    whole = std::trunc(x);
    x -= whole;
  }
  const Extended q = Divide(x, AFactor);
  Extended count;
  // From 2^53 on every double is whole: nothing is left to round. (A negative step gives a
  // negative count.)
  if (std::fabs(q) >= 9007199254740992.0) {
    count = q;
  } else {
    // The branch above also keeps this cast within the range of Int64.
    const Int64 n = static_cast<Int64>(q);
    const Extended r = q - static_cast<Extended>(n);
    bool up;
    switch (AType) {
      // The limit lies slightly below one half because 1.005 is stored a little too low: its
      // quotient of about 0.49999999999999 must still go up to 1.01.
      case ctArithmetic: up = r >= 0.4999999; break;
      // A tiny remainder is binary noise; a quotient of 7.000000000000001 stays at 7.
      case ctUp: up = r > 0.0000001; break;
      // A quotient of 28.999999999999996 was cut to 28 but stands for 29, so it is lifted back.
      case ctDown: up = r >= 0.9999999; break;
      // A non-zero value below one step goes up to a full step: 0.001 with step 0.01 gives 0.01,
      // not 0.
      case ctArithmeticSK: up = belowStep ? r > 0.0000001 : r >= 0.4999999; break;
      // Reached when ctNone is passed directly to this method; the value is put together again
      // without rounding.
      default: return (q * AFactor + whole) * sign;
    }
    count = static_cast<Extended>(up ? n + 1 : n);
  }
  // A carry needs no special case: 1.999 to 0.01 has the count 100, which adds 1 to the whole part
  // 1.
  return count * AFactor * sign + whole * sign;
}

Extended QRLFloat::RoundArithmetic(Extended AValue, Integer P) { return Round(AValue, ctArithmetic, P); }
Extended QRLFloat::RoundUp(Extended AValue, Integer P) { return Round(AValue, ctUp, P); }
Extended QRLFloat::RoundDown(Extended AValue, Integer P) { return Round(AValue, ctDown, P); }

Integer QRLFloat::RoundToInt(Extended AValue) {
  const Int64 r = vcl::Round(AValue);
  // The range is checked in 64 bits, before the narrowing could change the value.
  if (r < INT32_MIN || r > INT32_MAX) throw vcl::EInvalidOp(u"Invalid floating point operation");
  return static_cast<Integer>(r);
}

Extended QRLFloat::Frac(Extended AValue) { return vcl::Frac(AValue); }

Extended QRLFloat::IntPower(Extended Base, Integer Exponent) { return vcl::IntPower(Base, Exponent); }

void QRLFloat::ValueToBaseAndExponent(Extended AValue, vcl::SmallInt& ABase, vcl::ShortInt& AExponent) {
  // Zero has no logarithm, so it gets the fixed pair 0 and 1.
  if (AValue == 0) {
    ABase = 0;
    AExponent = 1;
    return;
  }
  // Written as a negated comparison so that NaN is refused together with negative values.
  if (!(AValue > 0) || std::isinf(AValue)) throw vcl::EInvalidOp(u"Invalid floating point operation");
  Integer e = static_cast<Integer>(std::floor(std::log10(AValue)));
  // log10 may miss a power of ten by one unit in the last place.
  if (std::pow(10.0, e + 1) <= AValue) ++e;
  if (std::pow(10.0, e) > AValue) --e;
  if (e < -128 || e > 127) throw vcl::EOverflow(u"Floating point overflow");
  // Only the leading digit is kept: 4567 gives base 4 and exponent 3, which converts back to 4000.
  // The limits below hold the base within 1 to 9 if the division is slightly off.
  Integer base = static_cast<Integer>(std::floor(AValue / std::pow(10.0, e)));
  if (base > 9) base = 9;
  if (base < 1) base = 1;
  ABase = static_cast<vcl::SmallInt>(base);
  AExponent = static_cast<vcl::ShortInt>(e);
}

Extended QRLFloat::BaseAndExponentToValue(vcl::SmallInt ABase, vcl::ShortInt AExponent) {
  return ABase * vcl::IntPower(10, AExponent);
}

Integer QRLFloat::DecimalPlacesCount(Extended AFloat) {
  // The point is forced so that the search below works under any regional settings.
  String text = FloatToStr(AFloat, u".");
  // The exponent form: the places of the mantissa less the exponent.
  Integer exponent = 0;
  const size_t e = text.find_first_of(u"Ee");
  if (e != String::npos) {
    exponent = vcl::StrToIntDef(StringView(text).substr(e + 1), 0);
    text.resize(e);
  }
  const size_t dot = text.find(u'.');
  String integer = dot == String::npos ? text : text.substr(0, dot);
  String fraction = dot == String::npos ? String() : text.substr(dot + 1);
  while (!fraction.empty() && fraction.back() == u'0') fraction.pop_back();
  Integer places;
  if (!fraction.empty()) {
    places = static_cast<Integer>(fraction.size());
  } else {
    Integer zeros = 0;
    for (size_t i = integer.size(); i > 0 && integer[i - 1] == u'0'; --i) ++zeros;
    // Trailing zeros of a whole number count as negative places: 1200 gives -2.
    places = -zeros;
  }
  // "1.5E-7" has one place in the mantissa and exponent -7, so the result is 8.
  return places - exponent;
}

// ---- Conversions

String QRLFloat::FloatToStr(Extended AValue, StringView ADecimalSeparator) {
  return vcl::FloatToStr(AValue, SettingsWith(ADecimalSeparator));
}

String QRLFloat::FloatToStrF(Extended AValue, vcl::TFloatFormat AFormat, Integer APrecision,
                             Integer ADigits, StringView ADecimalSeparator) {
  return vcl::FloatToStrF(AValue, AFormat, APrecision, ADigits, SettingsWith(ADecimalSeparator));
}

String QRLFloat::FormatFloat(StringView AFormat, Extended AValue, StringView ADecimalSeparator) {
  return vcl::FormatFloat(AFormat, AValue, SettingsWith(ADecimalSeparator));
}

bool QRLFloat::TryStrToFloat(StringView AStr, Extended& AValue, StringView ADecimalSeparator) {
  // This method and the next two read alike and differ in how failure comes back: False here, an
  // exception from StrToFloat, ADefault from StrToFloatDef.
  return vcl::TryStrToFloat(AStr, AValue, ReadingSettings(ADecimalSeparator));
}

Extended QRLFloat::StrToFloat(StringView AStr, StringView ADecimalSeparator) {
  return vcl::StrToFloat(AStr, ReadingSettings(ADecimalSeparator));
}

Extended QRLFloat::StrToFloatDef(StringView AStr, Extended ADefault, StringView ADecimalSeparator) {
  return vcl::StrToFloatDef(AStr, ADefault, ReadingSettings(ADecimalSeparator));
}

bool QRLFloat::TextToFloat(const vcl::Char* ABuffer, Extended& AValue, StringView ADecimalSeparator) {
  // Unlike the readers above, both overloads pass on complete settings even when a separator is
  // given.
  return QRLSystem::TextToFloat(ABuffer, AValue, SettingsWith(ADecimalSeparator));
}

bool QRLFloat::TextToFloat(const vcl::Char* ABuffer, vcl::Currency& AValue, StringView ADecimalSeparator) {
  return QRLSystem::TextToFloat(ABuffer, AValue, SettingsWith(ADecimalSeparator));
}

String QRLFloat::Format(StringView AFormat, std::initializer_list<vcl::TVarRec> AArgs,
                        StringView ADecimalSeparator) {
  return vcl::Format(AFormat, AArgs, SettingsWith(ADecimalSeparator));
}

String QRLFloat::Format(StringView AFormat, std::span<const vcl::TVarRec> AArgs,
                        StringView ADecimalSeparator) {
  return vcl::Format(AFormat, AArgs, SettingsWith(ADecimalSeparator));
}

}  // namespace qrl
