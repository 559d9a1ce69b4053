// Math: rounding to integers, powers, tolerant comparison and the process-wide generator.
#include "base/Math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "base/Exceptions.h"

namespace vcl {
namespace {

// Ceil and Floor hold 32-bit results, so a row of magnitude 1e9 or more carries zeros there that
// are not compared.
struct RoundCase {
  double X;
  Int64 Round, Trunc;
  Integer Ceil, Floor;
};

TEST(MathTest, RoundsHalvesToEvenAndCutsTowardZero) {
  static const RoundCase cases[] = {
      {2.5, 2, 2, 3, 2},      {3.5, 4, 3, 4, 3},      {-2.5, -2, -2, -2, -3},
      {-0.5, 0, 0, 0, -1},    {0.5, 0, 0, 1, 0},      {1.5, 2, 1, 2, 1},
      {-2.7, -3, -2, -2, -3}, {2.4999999999999996, 2, 2, 3, 2},
      {1e15 + 0.5, 1000000000000000, 1000000000000000, 0, 0},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(Round(c.X), c.Round) << c.X;
    EXPECT_EQ(Trunc(c.X), c.Trunc) << c.X;
    if (std::fabs(c.X) < 1e9) {
      EXPECT_EQ(Ceil(c.X), c.Ceil) << c.X;
      EXPECT_EQ(Floor(c.X), c.Floor) << c.X;
    }
  }
  EXPECT_EQ(Int(-2.7), -2);
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
  EXPECT_DOUBLE_EQ(Frac(2.75), 0.75);
}

// 5 * 3 / 2 is 7.5 and gives 8, and one negative factor gives -8. INT_MAX * 2 does not fit 32
// bits, so the product must be formed in 64. A zero divisor returns -1 instead of raising.
TEST(MathTest, MulDivRoundsHalvesAwayFromZeroWithA64BitProduct) {
  struct TCase {
    Integer A, B, C, Expected;
  };
  const TCase cases[] = {
      {5, 3, 2, 8},    {-5, 3, 2, -8},   {5, -3, 2, -8},   {5, 3, -2, -8},  {-5, -3, -2, -8},
      {7, 3, 2, 11},   {4, 3, 2, 6},     {-11, 3, 2, -17}, {75, 65, 100, 49}, {25, 155, 100, 39},
      {INT_MAX, 2, 4, INT_MAX / 2 + 1},  {100, 1, 0, -1},  {0, 5, 7, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << " * " << c.B << " / " << c.C;
}

TEST(MathTest, UnrepresentableResultsRaiseInvalidOp) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // 1e19 is beyond the largest Int64, about 9.22e18, so it fails like the infinities and NaN do.
  for (double x : {nan, inf, -inf, 1e19, -1e19}) {
    EXPECT_THROW(Round(x), EInvalidOp) << x;
    EXPECT_THROW(Trunc(x), EInvalidOp) << x;
  }
  // 3e9 would fit an Int64 but not the 32-bit result; the limit of 2147483647 is what counts here.
  EXPECT_THROW(Ceil(3e9), EInvalidOp);
  EXPECT_THROW(Floor(-3e9), EInvalidOp);
  // The lowest Integer is itself representable, so the range check must include it.
  EXPECT_EQ(Floor(-2147483648.0), INT_MIN);
  EXPECT_THROW(Power(-8, 1.0 / 3), EInvalidOp);
}

TEST(MathTest, Powers) {
  EXPECT_EQ(IntPower(2, 10), 1024);
  EXPECT_EQ(IntPower(2, -2), 0.25);
  EXPECT_EQ(IntPower(-2, 3), -8);
  EXPECT_EQ(IntPower(7, 0), 1);
  // The comparison is exact: the result must equal one division by 1000, which multiplying 0.1
  // three times would miss by rounding.
  EXPECT_EQ(IntPower(10, -3), 1.0 / 1000);
  EXPECT_TRUE(std::isinf(IntPower(0, -1)));
  // INT_MIN has no positive 32-bit counterpart, so the exponent cannot simply be negated as an
  // Integer.
  EXPECT_EQ(IntPower(2, INT_MIN), 0);
  EXPECT_EQ(IntPower(1, INT_MIN), 1);
  EXPECT_EQ(Power(0, 0), 1);
  EXPECT_EQ(Power(0, 2), 0);
  EXPECT_EQ(Power(-2, 2), 4);
  EXPECT_EQ(Power(2, -1), 0.5);
  EXPECT_DOUBLE_EQ(Power(2, 0.5), std::sqrt(2.0));
}

TEST(MathTest, SameValueAndIsZeroUseTheDoubleTolerance) {
  EXPECT_TRUE(SameValue(1.0, 1.0 + 1e-13));
  EXPECT_FALSE(SameValue(1.0, 1.00001));
  EXPECT_TRUE(SameValue(1e6, 1e6 + 1e-7));   // tolerance grows with the magnitude
  EXPECT_FALSE(SameValue(1e6, 1e6 + 1e-5));
  EXPECT_TRUE(SameValue(0, 1e-13));
  EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
  EXPECT_TRUE(IsZero(1e-13));
  EXPECT_FALSE(IsZero(1e-11));
  EXPECT_TRUE(IsZero(0.05, 0.1));
  EXPECT_TRUE(IsNan(std::nan("")));
  EXPECT_FALSE(IsNan(1));
  EXPECT_TRUE(IsInfinite(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsInfinite(std::numeric_limits<double>::max()));
}

TEST(MathTest, RandomFollowsTheLinearCongruentialSequence) {
  // seed' = seed * 0x08088405 + 1 (mod 2^32); Random(n) = seed' * n / 2^32 (sequence from Python).
  RandSeed = 42;
  // 42 * 134775813 + 1 is 1365616851 modulo 2^32; times 100 and divided by 2^32 that is 31.8, cut
  // to 31.
  EXPECT_EQ(Random(100), 31);
  EXPECT_EQ(Random(100), 87);
  EXPECT_EQ(Random(1000), 205);
  EXPECT_EQ(RandSeed.load(), 882243745);
  RandSeed = 7;
  EXPECT_DOUBLE_EQ(Random(), 0.21965957526117563);
  for (int i = 0; i < 1000; ++i) {
    const Integer r = Random(36);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 36);
    const double f = Random();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  // A zero or negative range gives 0 instead of dividing or raising.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
}

// The final state depends on the number of steps and not on which thread made them, so one update
// lost between reading and storing the seed would change it.
TEST(MathTest, RandomLosesNoStepUnderConcurrentCalls) {
  RandSeed = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 5000; ++i) Random(10);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(RandSeed.load(), 1087532512);  // the state after exactly 20 000 steps from 0
}

TEST(MathTest, RandomizeChangesTheSeed) {
  RandSeed = 0;
  Randomize();
  const Integer first = RandSeed.load();
  // The pause sets the two calls apart in time, so that a seed drawn from a clock can differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Randomize();
  EXPECT_NE(RandSeed.load(), first);
}

}  // namespace
}  // namespace vcl
