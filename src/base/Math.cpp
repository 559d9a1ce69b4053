// Arithmetic routines and the process-wide random generator.
#include "base/Math.h"

#include <chrono>
#include <cmath>

#include "base/Exceptions.h"

namespace vcl {

// Rounds in floating point first and converts to an integer only after a range check, because
// casting an out-of-range double is undefined in C++. The checked conversions either raise
// EInvalidOp or, in the Try forms, answer false. Both Random overloads draw from NextState, which
// advances this one shared seed atomically.
std::atomic<Integer> RandSeed{0};

namespace {

[[noreturn]] void InvalidOp() { throw EInvalidOp(u"Invalid floating point operation"); }

// The upper bound is exclusive because 2^63 is an exact double while 2^63 - 1 is not. NaN fails
// both comparisons.
bool FitsInt64(double AR) noexcept { return AR >= -9223372036854775808.0 && AR < 9223372036854775808.0; }

Int64 ToInt64(double AR) {
  if (!FitsInt64(AR)) InvalidOp();
  return static_cast<Int64>(AR);
}

bool TryToInt64(double AR, Int64& AResult) noexcept {
  if (!FitsInt64(AR)) return false;
  AResult = static_cast<Int64>(AR);
  return true;
}

Integer ToInteger(double AR) {
  // Negating the whole test makes NaN raise too.
  if (!(AR >= -2147483648.0 && AR <= 2147483647.0)) InvalidOp();
  return static_cast<Integer>(AR);
}

/// Advances the generator and returns the new state as an unsigned 32-bit value.
uint32_t NextState() {
  Integer current = RandSeed.load(std::memory_order_relaxed);
  uint32_t next = 0;
  do {
    // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined. A failed
    // exchange reloads current, so the step is recomputed from the newer state.
    next = static_cast<uint32_t>(current) * 0x08088405u + 1u;
  } while (!RandSeed.compare_exchange_weak(current, static_cast<Integer>(next),
                                           std::memory_order_relaxed));
  return next;
}

}  // namespace

Integer MulDiv(Integer ANumber, Integer ANumerator, Integer ADenominator) noexcept {
  if (ADenominator == 0) return -1;
  const int64_t n = static_cast<int64_t>(ANumber) * ANumerator, d = ADenominator;
  int64_t q = n / d;
  const int64_t r = n % d;
  // Division truncates, so a remainder of at least half the divisor moves q away from zero: 5 x 1
  // / 2 gives q = 2, r = 1, hence 3; -5 gives -3.
  if (2 * (r < 0 ? -r : r) >= (d < 0 ? -d : d)) q += (n < 0) == (d < 0) ? 1 : -1;
  return static_cast<Integer>(q);
}

Int64 Round(Extended X) {
  // nearbyint rounds halves to even in the default rounding mode.
  return ToInt64(std::nearbyint(X));
}

Int64 Trunc(Extended X) { return ToInt64(std::trunc(X)); }

bool TryRound(Extended X, Int64& AResult) noexcept { return TryToInt64(std::nearbyint(X), AResult); }

bool TryTrunc(Extended X, Int64& AResult) noexcept { return TryToInt64(std::trunc(X), AResult); }

Extended Int(Extended X) { return std::trunc(X); }

Extended Frac(Extended X) { return X - std::trunc(X); }

Integer Ceil(Extended X) { return ToInteger(std::ceil(X)); }

Integer Floor(Extended X) { return ToInteger(std::floor(X)); }

Extended IntPower(Extended Base, Integer Exponent) {
  // The magnitude of the exponent as unsigned, so that the most negative Integer is safe.
  uint32_t n = Exponent < 0 ? 0u - static_cast<uint32_t>(Exponent) : static_cast<uint32_t>(Exponent);
  Extended result = 1;
  Extended b = Base;
  // Each set bit of n multiplies in the matching square: for 2^5, result takes 2, skips 4, then
  // takes 16, giving 32.
  while (n != 0) {
    if (n & 1u) result *= b;
    n >>= 1;
    if (n != 0) b *= b;
  }
  return Exponent < 0 ? 1 / result : result;
}

Extended Power(Extended Base, Extended Exponent) {
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent > 0) return 0;
  // Tested before the sign of Base, so (-2)^3 works although a negative number has no real
  // logarithm. The limit keeps the cast in range.
  if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= 2147483647.0)
    return IntPower(Base, static_cast<Integer>(Exponent));
  if (Base < 0) InvalidOp();
  return std::exp(Exponent * std::log(Base));
}

bool SameValue(Extended A, Extended B, Extended Epsilon) {
  // The tolerance grows with the values, about 1E-6 near a million, but never falls below
  // DoubleResolution.
  if (Epsilon == 0)
    Epsilon = std::fmax(std::fmin(std::fabs(A), std::fabs(B)) * DoubleResolution, DoubleResolution);
  return A > B ? (A - B) <= Epsilon : (B - A) <= Epsilon;
}

bool IsZero(Extended A, Extended Epsilon) {
  if (Epsilon == 0) Epsilon = DoubleResolution;
  return std::fabs(A) <= Epsilon;
}

bool IsNan(Extended A) { return std::isnan(A); }

bool IsInfinite(Extended A) { return std::isinf(A); }

Integer Random(Integer Range) {
  const uint32_t state = NextState();
  if (Range <= 0) return 0;
  // The high half of the product scales the state into the range: state 0x80000000 with Range 10
  // gives 5.
  return static_cast<Integer>((static_cast<uint64_t>(state) * static_cast<uint32_t>(Range)) >> 32);
}

Extended Random() { return static_cast<Extended>(NextState()) * (1.0 / 4294967296.0); }

void Randomize() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count() ^
                     std::chrono::steady_clock::now().time_since_epoch().count();
  RandSeed.store(static_cast<Integer>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32)));
}

}  // namespace vcl
