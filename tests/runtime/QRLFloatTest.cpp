/*
 * Exercises decimal arithmetic on binary doubles: comparison at a number of places, guarded
 * division, rounding by type and by step, splitting into a digit and a power of ten, and text
 * conversion with a given separator. The expected values are those of the decimal notation, even
 * though an input such as 1.005 is stored slightly off. Precision counts decimal places, and a
 * negative one counts places left of the point. Undefined or infinite results are expected as
 * exceptions, not as NaN or infinity.
 */
#include "runtime/QRLFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/Exceptions.h"
#include "base/Utf.h"

using namespace vcl;
using namespace qrl;

namespace {

std::string U8(const String& AS) { return StringToUtf8(AS); }

// ---------------------------------------------------------------------------------------------
// Comparison

struct CompareRow {
  double a, b;
  Integer precision;
  // The sign of a against b as -1, 0 or 1, so that negating it gives the result for swapped
  // operands.
  Integer expected;
};

TEST(QRLFloat, CompareAtDecimalPlaces) {
  // Both values are rounded first and then compared, so their distance does not decide: 1.004 and
  // 1.005 are 0.001 apart and differ at 2 places, while 1.0049 and 1.0 are 0.0049 apart and count
  // as equal.
  const CompareRow rows[] = {
      {0.1 + 0.2, 0.3, 2, 0},
      {1.004, 1.005, 2, -1},  // 1.00 against 1.01
      {1.0049, 1.0, 2, 0},
      {1.004, 1.0, 2, 0},
      {1.004, 1.0, 3, 1},
      {-1.005, -1.0, 2, -1},  // symmetric about zero: -1.01 against -1.00
      {1234, 1200, -2, 0},    // hundreds
      {1250, 1200, -2, 1},
      {5, 5, 0, 0},
      {0.5, 0.4, 0, 1},       // 1 against 0
      {1e15, 1e15 + 1, 2, -1},
  };
  for (const CompareRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.a) + " ? " + std::to_string(r.b) + " @" + std::to_string(r.precision));
    EXPECT_EQ(QRLFloat::Compare(r.a, r.b, r.precision), r.expected);
    EXPECT_EQ(QRLFloat::Compare(r.b, r.a, r.precision), -r.expected);
    // Each relation has to agree with the sign Compare gives, or sorting and equality tests would
    // contradict each other.
    EXPECT_EQ(QRLFloat::Equal(r.a, r.b, r.precision), r.expected == 0);
    EXPECT_EQ(QRLFloat::GreaterOrEqual(r.a, r.b, r.precision), r.expected >= 0);
    EXPECT_EQ(QRLFloat::GreaterThan(r.a, r.b, r.precision), r.expected > 0);
    EXPECT_EQ(QRLFloat::LessOrEqual(r.a, r.b, r.precision), r.expected <= 0);
    EXPECT_EQ(QRLFloat::LessThan(r.a, r.b, r.precision), r.expected < 0);
  }
}

TEST(QRLFloat, FixedPrecisionForms) {
  EXPECT_TRUE(QRLFloat::Equal2(0.1 + 0.2, 0.3));
  EXPECT_EQ(QRLFloat::Compare2(1.004, 1.005), -1);
  EXPECT_TRUE(QRLFloat::Equal3(1.0004, 1.0));
  EXPECT_FALSE(QRLFloat::Equal3(1.004, 1.0));
  EXPECT_TRUE(QRLFloat::Equal4(1.00004, 1.0));
  EXPECT_FALSE(QRLFloat::Equal4(1.0004, 1.0));
  EXPECT_TRUE(QRLFloat::Equal6(1.0000004, 1.0));
  EXPECT_FALSE(QRLFloat::Equal5(1.00004, 1.0));
  EXPECT_TRUE(QRLFloat::IsZero2(0.004));
  // 0.005 rounds up to 0.01 and so is no longer zero at 2 places.
  EXPECT_FALSE(QRLFloat::IsZero2(0.005));
  EXPECT_TRUE(QRLFloat::IsZero6(-0.0000004));
  EXPECT_EQ(QRLFloat::Max2(1.001, 1.004), 1.004);  // equal at 2 places: the second value
  EXPECT_EQ(QRLFloat::Max2(1.004, 1.001), 1.001);
  EXPECT_EQ(QRLFloat::Max2(1.1, 1.2), 1.2);
  // At 3 places the same two values differ, so the larger one wins and not the second.
  EXPECT_EQ(QRLFloat::Max3(1.004, 1.001), 1.004);
  EXPECT_EQ(QRLFloat::Min2(1.004, 1.001), 1.001);
  EXPECT_EQ(QRLFloat::Min2(1.1, 1.2), 1.1);
  // The arguments are lower end, value, upper end. 1.004 lies above 1.001, yet both are 1.00 at 2
  // places.
  EXPECT_TRUE(QRLFloat::Between2(1.0, 1.004, 1.001));  // ends equal at 2 places
  EXPECT_FALSE(QRLFloat::Between2(1.0, 1.2, 1.1));
  // A lower end above the upper one is a caller's error and fails an assertion instead of
  // returning false.
  EXPECT_THROW(QRLFloat::Between2(2.0, 1.5, 1.0), EAssertionFailed);
  EXPECT_THROW(QRLFloat::Between(2.0, 1.5, 1.0, 0), EAssertionFailed);
}

TEST(QRLFloat, DivideGuardsAgainstInfiniteAndUndefinedQuotients) {
  EXPECT_EQ(QRLFloat::Divide(1, 4), 0.25);
  try {
    QRLFloat::Divide(1, 0);
    FAIL() << "no exception";
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(U8(e.Message()), "Floating point division by zero");
  }
  // Negative zero is a zero divisor as well.
  EXPECT_THROW(QRLFloat::Divide(-1, -0.0), EZeroDivide);
  try {
    // Zero by zero has no defined quotient and is reported as an invalid operation, not as a
    // division by zero.
    QRLFloat::Divide(0, 0);
    FAIL() << "no exception";
  } catch (const EInvalidOp& e) {
    EXPECT_EQ(U8(e.Message()), "Invalid floating point operation");
  }
  try {
    // The quotient would be 1e318, beyond the largest double of about 1.8e308.
    QRLFloat::Divide(1e308, 1e-10);
    FAIL() << "no exception";
  } catch (const EOverflow& e) {
    EXPECT_EQ(U8(e.Message()), "Floating point overflow");
  }
  EXPECT_THROW(QRLFloat::Divide(std::numeric_limits<double>::quiet_NaN(), 1), EInvalidOp);

  EXPECT_EQ(QRLFloat::DivideDef2(1, 0.001, 7), 7);  // divisor zero at 2 places
  EXPECT_EQ(QRLFloat::DivideDef2(1, 0, 5), 5);
  // The quotient itself is rounded to the same number of places that the divisor is tested at.
  EXPECT_DOUBLE_EQ(QRLFloat::DivideDef2(1, 3, 7), 0.33);
  EXPECT_DOUBLE_EQ(QRLFloat::DivideDef3(2, 3, 7), 0.667);
  // At 3 places 0.001 is not zero, so the division takes place; at 2 places the same divisor gave
  // the default 7.
  EXPECT_DOUBLE_EQ(QRLFloat::DivideDef(1, 0.001, 7, 3), 1000);
}

// ---------------------------------------------------------------------------------------------
// Rounding

struct RoundRow {
  double value;
  TQvRoundTypes type;
  Integer precision;
  double expected;
};

TEST(QRLFloat, RoundByType) {
  // ctUp moves away from zero and ctDown towards it, for both signs. A tiny excess does not count,
  // so 1.2000000001 stays 1.2 under ctUp. ctArithmeticSK rounds like ctArithmetic, but a non-zero
  // value that would vanish becomes one step with its sign: 0.003 gives 0.01 and -0.003 gives
  // -0.01. The 1e300 row has far more hundredths than a 64-bit integer can count and must come
  // back unchanged.
  const RoundRow rows[] = {
      {2.5, ctArithmetic, 0, 3},
      {-2.5, ctArithmetic, 0, -3},
      {2.4999, ctArithmetic, 0, 2},
      {1.005, ctArithmetic, 2, 1.01},
      {-1.005, ctArithmetic, 2, -1.01},
      {1.201, ctUp, 2, 1.21},
      {-1.201, ctUp, 2, -1.21},
      {1.2000000001, ctUp, 2, 1.2},
      {-1.209, ctDown, 2, -1.2},
      {1.209, ctDown, 2, 1.2},
      {1.19999999999, ctDown, 2, 1.2},  // within the tolerance of the next step
      {0.003, ctArithmeticSK, 2, 0.01},
      {0.003, ctArithmetic, 2, 0},
      {0.013, ctArithmeticSK, 2, 0.01},
      {0.0000001, ctArithmeticSK, 2, 0},  // zero at 6 places
      {-0.003, ctArithmeticSK, 2, -0.01},
      {1234, ctArithmetic, -2, 1200},
      {1250, ctArithmetic, -2, 1300},
      {1201, ctUp, -2, 1300},
      {1.23456, ctNone, 2, 1.23456},
      {123456789.125, ctArithmetic, 2, 123456789.13},
      {1e300, ctArithmetic, 2, 1e300},
  };
  for (const RoundRow& r : rows) {
    // to_string prints six decimals, so 1.2000000001 shows as 1.200000; the type and precision
    // tell such rows apart.
    SCOPED_TRACE(std::to_string(r.value) + " type " + std::to_string(r.type) + " @" + std::to_string(r.precision));
    EXPECT_DOUBLE_EQ(QRLFloat::Round(r.value, r.type, r.precision), r.expected);
  }
  EXPECT_DOUBLE_EQ(QRLFloat::RoundArithmetic(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(QRLFloat::RoundUp(1.001, 2), 1.01);
  EXPECT_DOUBLE_EQ(QRLFloat::RoundDown(1.009, 2), 1.0);
}

// Every decimal half rounds away from zero and every decimal value of two places stays itself,
// although most of them have no exact binary form.
TEST(QRLFloat, DecimalValuesRoundAsWritten) {
  // Steps of 10 from 5 keep the last digit a 5: n = 1005 is 1.005 and must give 1010 / 1000 =
  // 1.01. A wrong step would miss by 0.01, far more than the tolerance of 1e-9.
  for (int n = 5; n < 200000; n += 10) {
    const double x = n / 1000.0;                 // d.dd5
    const double expected = (n + 5) / 1000.0;    // the next hundredth
    ASSERT_NEAR(QRLFloat::Round(x, ctArithmetic, 2), expected, 1e-9) << n;
    ASSERT_NEAR(QRLFloat::Round(-x, ctArithmetic, 2), -expected, 1e-9) << n;
  }
  for (int n = 0; n < 100000; ++n) {
    const double x = n / 100.0;
    // In binary 1.1 * 100 comes out slightly above 110, so a plain ceiling would give 1.11. ctDown
    // has the mirrored case in 0.29 * 100, which falls just short of 29.
    ASSERT_NEAR(QRLFloat::Round(x, ctUp, 2), x, 1e-9) << n;
    ASSERT_NEAR(QRLFloat::Round(x, ctDown, 2), x, 1e-9) << n;
    ASSERT_NEAR(QRLFloat::Round(x, ctArithmetic, 2), x, 1e-9) << n;
  }
}

TEST(QRLFloat, RoundByValueSteps) {
  EXPECT_DOUBLE_EQ(QRLFloat::RoundByValue(7.3, ctArithmetic, 0), 7.3);  // no step
  // The value is divided by the step, rounded to a whole count and multiplied back: 7.3 / 0.5 =
  // 14.6 goes to 15 and gives 7.5, while 7.2 gives 14.4, 14 and 7.0.
  EXPECT_DOUBLE_EQ(QRLFloat::RoundByValue(7.3, ctArithmetic, 0.5), 7.5);
  EXPECT_DOUBLE_EQ(QRLFloat::RoundByValue(7.2, ctArithmetic, 0.5), 7.0);
  EXPECT_DOUBLE_EQ(QRLFloat::RoundByValue(7.3, ctUp, 5), 10);
  EXPECT_DOUBLE_EQ(QRLFloat::RoundByValue(-7.3, ctDown, 5), -5);
  // A type outside the enumeration leaves the value as it is.
  EXPECT_DOUBLE_EQ(QRLFloat::RoundByValue(7.3, static_cast<TQvRoundTypes>(9), 0.5), 7.3);
  EXPECT_THROW(QRLFloat::RoundByValue(std::numeric_limits<double>::quiet_NaN(), ctArithmetic, 0.01), EInvalidOp);
  // 0.5 / 1e-320 exceeds the range of a double, so the count of steps cannot be formed.
  EXPECT_THROW(QRLFloat::RoundByValue(0.5, ctArithmetic, 1e-320), EOverflow);
  // A negative step (a packed setting with a negative mantissa) as small as the packed exponent
  // allows: the count of steps lies far below the 64-bit range, and nothing is left to round.
  EXPECT_DOUBLE_EQ(QRLFloat::RoundByValue(0.5, ctArithmetic, -1e-128), 0.5);
}

TEST(QRLFloat, IntegerRoundingAndParts) {
  // Halves go to the even neighbour here, 2.5 to 2 and 3.5 to 4, unlike ctArithmetic, which takes
  // 2.5 to 3.
  EXPECT_EQ(QRLFloat::RoundToInt(2.5), 2);
  EXPECT_EQ(QRLFloat::RoundToInt(3.5), 4);
  EXPECT_EQ(QRLFloat::RoundToInt(-2.5), -2);
  // 3e9 is above 2147483647, the top of a 32-bit integer.
  EXPECT_THROW(QRLFloat::RoundToInt(3e9), EInvalidOp);
  EXPECT_DOUBLE_EQ(QRLFloat::Frac(-1.25), -0.25);
  EXPECT_DOUBLE_EQ(QRLFloat::IntPower(10, -2), 0.01);

  // The leading digit is cut off, not rounded: 1234 gives 1 and 3, and 999 gives 9 and 2 where
  // rounding would have led to 1 and 3. Zero has its own fixed pair, 0 and 1.
  struct Row {
    double value;
    SmallInt base;
    ShortInt exponent;
  } rows[] = {{0, 0, 1},       {1234, 1, 3},      {1000, 1, 3},  {999, 9, 2},
              {0.05, 5, -2},   {0.001, 1, -3},    {7, 7, 0},     {1e100, 1, 100}};
  for (const Row& r : rows) {
    SmallInt base = -1;
    ShortInt exponent = -1;
    QRLFloat::ValueToBaseAndExponent(r.value, base, exponent);
    EXPECT_EQ(base, r.base) << r.value;
    EXPECT_EQ(exponent, r.exponent) << r.value;
    if (r.value != 0) {
      // The way back is compared with the kept digit and not with the first value, as 1234 returns
      // as 1000.
      EXPECT_DOUBLE_EQ(QRLFloat::BaseAndExponentToValue(base, exponent), r.base * std::pow(10.0, r.exponent));
    }
  }
  SmallInt base;
  ShortInt exponent;
  EXPECT_THROW(QRLFloat::ValueToBaseAndExponent(-5, base, exponent), EInvalidOp);
  // An exponent of 200 does not fit the signed 8-bit ShortInt, which ends at 127.
  EXPECT_THROW(QRLFloat::ValueToBaseAndExponent(1e200, base, exponent), EOverflow);
}

TEST(QRLFloat, DecimalPlacesCount) {
  // A negative count gives the trailing zeros before the point: 1200 has -2, and 1.25e20 is 125
  // followed by 18 zeros. The sum 0.1 + 0.2 counts one place, so binary noise far behind the point
  // is ignored. Zero gives -1.
  struct Row {
    double value;
    Integer places;
  } rows[] = {{1.25, 2},  {0.1, 1},  {1200, -2}, {7, 0},     {0, -1},  {-3.5, 1},
              {0.1 + 0.2, 1},       {100.5, 1}, {1.5e-7, 8}, {1e20, -20}, {1.25e20, -18}};
  for (const Row& r : rows) EXPECT_EQ(QRLFloat::DecimalPlacesCount(r.value), r.places) << r.value;
}

// ---------------------------------------------------------------------------------------------
// Conversions with an explicit decimal separator

TEST(QRLFloat, ConversionsTakeTheGivenSeparator) {
  EXPECT_EQ(U8(QRLFloat::FloatToStr(1.5, u",")), "1,5");
  EXPECT_EQ(U8(QRLFloat::FloatToStr(1.5, u".")), "1.5");
  EXPECT_EQ(U8(QRLFloat::FloatToStr(1.5, u"")), "1,5");  // the locale's
  // Just the first character of a longer separator is used.
  EXPECT_EQ(U8(QRLFloat::FloatToStr(1.5, u"#!")), "1#5");
  // The given separator replaces the decimal one; thousands are still grouped with the no-break
  // space.
  EXPECT_EQ(U8(QRLFloat::FloatToStrF(1234.5, ffNumber, 15, 2, u".")), "1\u00A0234.50");
  EXPECT_EQ(U8(QRLFloat::FormatFloat(u"0.000", 2.5, u".")), "2.500");
  EXPECT_EQ(U8(QRLFloat::Format(u"%.2f|%d", {2.5, 7}, u".")), "2.50|7");

  Extended v = -1;
  EXPECT_TRUE(QRLFloat::TryStrToFloat(u"2.75", v, u"."));
  EXPECT_EQ(v, 2.75);
  EXPECT_FALSE(QRLFloat::TryStrToFloat(u"2,75", v, u"."));
  // The failed attempt left the earlier value in place.
  EXPECT_EQ(v, 2.75);
  EXPECT_EQ(QRLFloat::StrToFloat(u"2,75", u""), 2.75);
  // A point is refused once the comma is the separator, so the two are not interchangeable.
  EXPECT_THROW(QRLFloat::StrToFloat(u"2.75", u","), EConvertError);
  EXPECT_EQ(QRLFloat::StrToFloatDef(u"x", 9, u"."), 9);
  EXPECT_TRUE(QRLFloat::TextToFloat(u"3.5", v, u"."));
  EXPECT_EQ(v, 3.5);
  EXPECT_TRUE(QRLFloat::TextToFloat(u".", v, u"."));  // the bare separator reads as 0
  EXPECT_EQ(v, 0);
  Currency c;
  EXPECT_TRUE(QRLFloat::TextToFloat(u"12.3456", c, u"."));
  // Currency counts ten-thousandths in an integer, so four decimal places are kept exactly.
  EXPECT_EQ(c.Scaled(), 123456);
}

TEST(QRLFloat, RoundTypeTexts) {
  // The array is indexed by round type, so its texts must keep the order of the enumeration.
  EXPECT_EQ(U8(QvRoundTypesTexts[ctNone]), "Žádné");
  EXPECT_EQ(U8(QvRoundTypesTexts[ctArithmeticSK]), "Aritm. s minimem");
}

}  // namespace
