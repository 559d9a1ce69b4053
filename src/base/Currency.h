// Currency: the class library's fixed-point money type, a 64-bit integer counted in 1/10 000.
//
// Sums and differences are exact. Products and quotients are computed exactly and rounded half to
// even to four decimals, as is every conversion from a double; results outside the range raise
// EOverflow instead of wrapping around.
//
//   Currency a = FloatToCurr(12.345);      // 12.3450
//   CurrToStr(a * Currency(2))             // "24,69" with the Czech settings
#pragma once

#include <compare>
#include <type_traits>

#include "base/FloatFormat.h"
#include "base/FormatSettings.h"
#include "base/Types.h"

namespace vcl {

class Currency {
 public:
  /// The number of units in one: 10 000.
  static constexpr Int64 Scale = 10000;

  constexpr Currency() noexcept = default;
  /// A whole number of units; raises EOverflow outside the range (about ±9.2E14).
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Currency(T AValue) {
    if constexpr (std::is_unsigned_v<T>) {
      if (static_cast<UInt64>(AValue) > static_cast<UInt64>(INT64_MAX)) RaiseOverflow();
    }
    FValue = FromWhole(static_cast<Int64>(AValue));
  }
  /// AValue rounded half to even to four decimals (FloatToCurr); raises EConvertError for NaN, the
  /// infinities and values outside the range.
  explicit Currency(Double AValue);

  /// The currency whose internal count of 1/10 000 is AScaled (no rounding, no check).
  static constexpr Currency FromScaled(Int64 AScaled) noexcept {
    Currency c;
    c.FValue = AScaled;
    return c;
  }
  /// The internal count of 1/10 000.
  constexpr Int64 Scaled() const noexcept { return FValue; }
  /// The nearest double.
  Double ToDouble() const noexcept { return static_cast<Double>(FValue) / Scale; }
  explicit operator Double() const noexcept { return ToDouble(); }

  Currency operator-() const;
  Currency& operator+=(const Currency& AB);
  Currency& operator-=(const Currency& AB);
  Currency& operator*=(const Currency& AB);
  /// Raises EZeroDivide when b is zero.
  Currency& operator/=(const Currency& AB);

  friend Currency operator+(Currency AA, const Currency& AB) { return AA += AB; }
  friend Currency operator-(Currency AA, const Currency& AB) { return AA -= AB; }
  friend Currency operator*(Currency AA, const Currency& AB) { return AA *= AB; }
  friend Currency operator/(Currency AA, const Currency& AB) { return AA /= AB; }
  friend constexpr bool operator==(const Currency& AA, const Currency& AB) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(const Currency& AA, const Currency& AB) noexcept {
    return AA.FValue <=> AB.FValue;
  }

 private:
  static Int64 FromWhole(Int64 AValue);
  [[noreturn]] static void RaiseOverflow();
  Int64 FValue = 0;
};

/// The largest and the smallest Currency: ±922 337 203 685 477.5807 (the ends of the 64-bit range).
constexpr Currency MaxCurrency = Currency::FromScaled(INT64_MAX);
constexpr Currency MinCurrency = Currency::FromScaled(INT64_MIN);

/// Value rounded half to even to four decimals. Raises EConvertError
/// "'<value>' is not a valid currency value" for NaN, the infinities and values out of range.
Currency FloatToCurr(Double Value);

/// `CurrToStrF(Value, ffGeneral, 0)`: all significant digits, no trailing zeros ("12,5", "-0,0001").
String CurrToStr(const Currency& Value);
String CurrToStr(const Currency& Value, const TFormatSettings& AFormatSettings);

/// Value in the layout Format (see FloatToStrF) with Digits decimals; exact, never raises.
String CurrToStrF(const Currency& Value, TFloatFormat Format, Integer Digits);
String CurrToStrF(const Currency& Value, TFloatFormat Format, Integer Digits,
                  const TFormatSettings& AFormatSettings);

/// S read as the Currency TextToFloat does; false for invalid text or a value out of range.
bool TryStrToCurr(StringView S, Currency& Value);
bool TryStrToCurr(StringView S, Currency& Value, const TFormatSettings& AFormatSettings);

/// As TryStrToCurr; raises EConvertError "'<S>' is not a valid floating point value".
Currency StrToCurr(StringView S);
Currency StrToCurr(StringView S, const TFormatSettings& AFormatSettings);

/// As TryStrToCurr, or Default for invalid text. Never raises.
Currency StrToCurrDef(StringView S, const Currency& Default);
Currency StrToCurrDef(StringView S, const Currency& Default, const TFormatSettings& AFormatSettings);

}  // namespace vcl
