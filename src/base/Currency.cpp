// Currency arithmetic and its conversions to and from doubles and text.
#include "base/Currency.h"

#include <cmath>

#include "base/Exceptions.h"

namespace vcl {

namespace {

using Int128 = __int128;

/// q rounded half to even to a 64-bit count; false when it does not fit.
bool RoundedQuotient(Int128 AN, Int128 AD, Int64& AOut) {
  // A positive divisor leaves AN as the one carrier of the quotient's sign, which the rounding
  // step relies on. In 128 bits neither negation can overflow, not even for a divisor of
  // INT64_MIN.
  if (AD < 0) {
    AN = -AN;
    AD = -AD;
  }
  Int128 q = AN / AD;
  Int128 r = AN % AD;  // same sign as n
  const Int128 twice = (r < 0 ? -r : r) * 2;
  // Division truncates toward zero, so rounding steps away from zero: 25 / 10 gives q 2 with a tie
  // and stays 2, being even; 35 / 10 gives 3 and becomes 4. The sign comes from AN because q may
  // be 0, as in -7 / 10, which becomes -1.
  if (twice > AD || (twice == AD && (q & 1) != 0)) q += AN < 0 ? -1 : 1;
  if (q > INT64_MAX || q < INT64_MIN) return false;
  AOut = static_cast<Int64>(q);
  return true;
}

// Rounds the exact product of AV and 10 000, not its nearest double: fma recovers in err what the
// multiplication lost.
bool DoubleToScaled(double AV, Int64& AOut) {
  if (!std::isfinite(AV)) return false;
  const double p = AV * Currency::Scale;
  const double err = std::fma(AV, static_cast<double>(Currency::Scale), -p);  // exact product = p + err
  // A huge AV makes p infinite and fails here. 2^63 itself is excluded because the cast would
  // overflow, while -2^63 fits.
  if (!(p >= -9223372036854775808.0 && p < 9223372036854775808.0)) return false;
  if (std::fabs(p) >= 4503599627370496.0) {
    // p is whole here; the exact product is p plus err, which may hold whole units too.
    const double fe = std::floor(err);
    // The floor keeps frac in [0, 1), so a negative err works too: -0.25 splits into fe -1 and
    // frac 0.75, and the step below adds the unit back.
    const double frac = err - fe;
    Int64 r = static_cast<Int64>(p);
    if (__builtin_add_overflow(r, static_cast<Int64>(fe), &r)) return false;
    if ((frac > 0.5 || (frac == 0.5 && (r & 1) != 0)) && __builtin_add_overflow(r, Int64(1), &r))
      return false;
    AOut = r;
    return true;
  }
  double r = std::nearbyint(p);  // ties to even
  // Other values of p need no help: below 2^52 every half is a double, so the product can be
  // rounded onto a tie but not across one. With p 2.5 and err above 0 the result is 3, not 2.
  if (std::fabs(p - r) == 0.5) {
    // p is a tie; the part lost in the product decides, an exact tie goes to even.
    if (err > 0) r = std::floor(p) + 1;
    else if (err < 0) r = std::floor(p);
  }
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
  AOut = static_cast<Int64>(r);
  return true;
}

String CurrencyValueText(double AV) {
  return FloatToStr(AV);
}

}  // namespace

Int64 Currency::FromWhole(Int64 AValue) {
  Int64 r = 0;
  // The largest whole number that fits is 922 337 203 685 477.
  if (__builtin_mul_overflow(AValue, Scale, &r)) RaiseOverflow();
  return r;
}

void Currency::RaiseOverflow() { throw EOverflow(u"Floating point overflow"); }

Currency::Currency(Double AValue) : FValue(FloatToCurr(AValue).FValue) {}

Currency Currency::operator-() const {
  // INT64_MIN has no positive counterpart in 64 bits.
  if (FValue == INT64_MIN) RaiseOverflow();
  return FromScaled(-FValue);
}

Currency& Currency::operator+=(const Currency& AB) {
  if (__builtin_add_overflow(FValue, AB.FValue, &FValue)) RaiseOverflow();
  return *this;
}

Currency& Currency::operator-=(const Currency& AB) {
  if (__builtin_sub_overflow(FValue, AB.FValue, &FValue)) RaiseOverflow();
  return *this;
}

Currency& Currency::operator*=(const Currency& AB) {
  Int64 r = 0;
  // Both factors carry the scale, so one is divided out: 1.5 * 2.25 is 15000 * 22500 / 10000 =
  // 33750, that is 3.3750.
  if (!RoundedQuotient(static_cast<Int128>(FValue) * AB.FValue, Scale, r)) RaiseOverflow();
  FValue = r;
  return *this;
}

Currency& Currency::operator/=(const Currency& AB) {
  if (AB.FValue == 0) throw EZeroDivide(u"Floating point division by zero");
  Int64 r = 0;
  // Scaling the dividend first keeps four decimals: 1 / 3 is 10000 * 10000 / 30000, rounded to
  // 3333.
  if (!RoundedQuotient(static_cast<Int128>(FValue) * Scale, AB.FValue, r)) RaiseOverflow();
  FValue = r;
  return *this;
}

Currency FloatToCurr(Double Value) {
  Int64 scaled = 0;
  if (!DoubleToScaled(Value, scaled))
    throw EConvertError(u"'" + CurrencyValueText(Value) + u"' is not a valid currency value");
  return Currency::FromScaled(scaled);
}

String CurrToStr(const Currency& Value) { return CurrToStr(Value, FormatSettings()); }

String CurrToStr(const Currency& Value, const TFormatSettings& AFormatSettings) {
  return FloatToText(Value, ffGeneral, 0, AFormatSettings);
}

String CurrToStrF(const Currency& Value, TFloatFormat Format, Integer Digits) {
  return CurrToStrF(Value, Format, Digits, FormatSettings());
}

String CurrToStrF(const Currency& Value, TFloatFormat Format, Integer Digits,
                  const TFormatSettings& AFormatSettings) {
  return FloatToText(Value, Format, Digits, AFormatSettings);
}

bool TryStrToCurr(StringView S, Currency& Value) { return TryStrToCurr(S, Value, FormatSettings()); }

bool TryStrToCurr(StringView S, Currency& Value, const TFormatSettings& AFormatSettings) {
  // The text goes on as a zero-terminated string, so an embedded zero would hide whatever follows
  // it.
  if (S.find(u'\0') != StringView::npos) return false;
  const String text(S);
  return TextToFloat(text.c_str(), Value, AFormatSettings);
}

Currency StrToCurr(StringView S) { return StrToCurr(S, FormatSettings()); }

Currency StrToCurr(StringView S, const TFormatSettings& AFormatSettings) {
  Currency v;
  if (!TryStrToCurr(S, v, AFormatSettings))
    throw EConvertError(u"'" + String(S) + u"' is not a valid floating point value");
  return v;
}

Currency StrToCurrDef(StringView S, const Currency& Default) {
  return StrToCurrDef(S, Default, FormatSettings());
}

Currency StrToCurrDef(StringView S, const Currency& Default, const TFormatSettings& AFormatSettings) {
  Currency v;
  return TryStrToCurr(S, v, AFormatSettings) ? v : Default;
}

}  // namespace vcl
