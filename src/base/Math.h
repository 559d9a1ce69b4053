// The class library's arithmetic routines on doubles and its process-wide random generator.
//
// Rounding to an integer follows the class library: Round takes halves to the even neighbour
// (Round(2.5) = 2, Round(3.5) = 4), Trunc cuts toward zero. Results that do not fit the integer type,
// NaN and the infinities raise EInvalidOp instead of giving an undefined value.
//
// The random generator is the class library's linear congruential one: one 32-bit state, RandSeed,
// shared by the whole process. Setting RandSeed repeats a sequence; Randomize seeds from the clock.
#pragma once

#include <atomic>

#include "base/Types.h"

namespace vcl {

/// ANumber x ANumerator / ADenominator with a 64-bit product, rounded half away from zero (the
/// system's MulDiv); -1 for a zero ADenominator.
Integer MulDiv(Integer ANumber, Integer ANumerator, Integer ADenominator) noexcept;

/// The nearest whole number, halves to even. Raises EInvalidOp for NaN, the infinities and values
/// outside the 64-bit range.
Int64 Round(Extended X);

/// X with its fraction cut off (toward zero). Raises EInvalidOp as Round.
Int64 Trunc(Extended X);

/// Round and Trunc that answer false, leaving AResult alone, where those raise.
bool TryRound(Extended X, Int64& AResult) noexcept;
bool TryTrunc(Extended X, Int64& AResult) noexcept;

/// The whole part of X as a double (toward zero); NaN and the infinities pass through.
Extended Int(Extended X);

/// The fraction of X: X - Int(X), with the sign of X.
Extended Frac(Extended X);

/// The least whole number not below X / the greatest not above X. Raises EInvalidOp for NaN, the
/// infinities and results outside the 32-bit range.
Integer Ceil(Extended X);
Integer Floor(Extended X);

/// Base raised to a whole Exponent by repeated squaring; a negative exponent gives the reciprocal
/// (0 to a negative power gives +INF). IntPower(x, 0) is 1.
Extended IntPower(Extended Base, Integer Exponent);

/// Base raised to Exponent: 1 for Exponent 0; 0 for Base 0 and a positive Exponent; IntPower for
/// a whole Exponent; otherwise exp(Exponent x ln Base). Raises EInvalidOp for a negative Base with a
/// fractional Exponent.
Extended Power(Extended Base, Extended Exponent);

/// The tolerance that SameValue and IsZero use when given 0: 1E-12, scaled by the smaller magnitude
/// in SameValue.
constexpr Extended DoubleResolution = 1E-15 * 1000;

/// True when |A - B| <= Epsilon. An Epsilon of 0 means max(min(|A|, |B|) x DoubleResolution,
/// DoubleResolution).
bool SameValue(Extended A, Extended B, Extended Epsilon = 0);

/// True when |A| <= Epsilon; an Epsilon of 0 means DoubleResolution.
bool IsZero(Extended A, Extended Epsilon = 0);

bool IsNan(Extended A);
/// True for +INF and -INF.
bool IsInfinite(Extended A);

/// The state of the process-wide generator. Writing it restarts the sequence; its initial value is 0.
extern std::atomic<Integer> RandSeed;

/// The next value in [0, Range); 0 for Range <= 0 (the state still advances). Thread-safe.
Integer Random(Integer Range);
/// The next value in [0, 1), a multiple of 2^-32.
Extended Random();

/// Seeds RandSeed from the clock.
void Randomize();

}  // namespace vcl
