// Currency: exact arithmetic with half-to-even rounding, conversions and texts.
#include "base/Currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace vcl {
namespace {

// Settings passed explicitly keep the expected texts independent of the process-wide ones; the
// static is built once, on first use.
const TFormatSettings& Inv() {
  static const TFormatSettings fs = TFormatSettings::Invariant();
  return fs;
}

// Scaled counts ten-thousandths, so 1.23456 becomes 12345.6 and is rounded to 12346.
struct FromDoubleCase {
  double Value;
  Int64 Scaled;
};

TEST(CurrencyTest, FloatToCurrRoundsTheExactProductHalfToEven) {
  // Scaled values checked with Python's decimal module on the stored doubles.
  static const FromDoubleCase cases[] = {
      {0, 0},
      {1.23456, 12346},
      {0.03125, 312},          // 312.5 exactly: to even
      {0.09375, 938},          // 937.5 exactly: to even
      {-0.03125, -312},
      {1.00005, 10001},        // stored as 10000.50000000000106: above the half
      {1.00015, 10002},
      {0.00005, 1},            // stored slightly above the half
      {-1.9999, -19999},
      {922337203685477.0, 9223372036854770000},
  };
  for (const FromDoubleCase& c : cases) {
    EXPECT_EQ(FloatToCurr(c.Value).Scaled(), c.Scaled) << c.Value;
    // The constructor from double has to round just as FloatToCurr does.
    EXPECT_EQ(Currency(c.Value).Scaled(), c.Scaled) << c.Value;
  }
}

TEST(CurrencyTest, FloatToCurrRejectsValuesOutsideTheRange) {
  // The third value is just over the upper limit: the largest amount is 922337203685477.5807,
  // while 922337203685477.0 in the test above still fits.
  const double bad[] = {1e300, -1e16, 922337203685477.6, std::nan(""),
                        std::numeric_limits<double>::infinity()};
  for (double v : bad) EXPECT_THROW(FloatToCurr(v), EConvertError) << v;
  try {
    FloatToCurr(1e20);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'1E20' is not a valid currency value");
  }
}

TEST(CurrencyTest, ArithmeticIsExactAndRoundsHalfToEven) {
  const Currency a = Currency::FromScaled(15000);  // 1.5
  EXPECT_EQ((a + a).Scaled(), 30000);
  EXPECT_EQ((a - Currency(2)).Scaled(), -5000);
  EXPECT_EQ((a * a).Scaled(), 22500);
  // The quotient is rounded at the fourth decimal: 1/3 is 3333.33 units and gives 3333, 2/3 is
  // 6666.67 units and gives 6667.
  EXPECT_EQ((Currency(1) / Currency(3)).Scaled(), 3333);
  EXPECT_EQ((Currency(2) / Currency(3)).Scaled(), 6667);
  EXPECT_EQ((Currency::FromScaled(1) * Currency::FromScaled(5000)).Scaled(), 0);  // 0.5 unit: to even
  EXPECT_EQ((Currency::FromScaled(3) * Currency::FromScaled(5000)).Scaled(), 2);  // 1.5 units
  EXPECT_EQ((Currency::FromScaled(-3) * Currency::FromScaled(5000)).Scaled(), -2);
  EXPECT_EQ((-a).Scaled(), -15000);
  EXPECT_EQ((MaxCurrency * Currency(1)), MaxCurrency);  // the product is formed in 128 bits
  EXPECT_LT(Currency(-1), Currency::FromScaled(1));
  EXPECT_EQ(Currency(7), Currency::FromScaled(70000));
  EXPECT_DOUBLE_EQ(Currency::FromScaled(-12345).ToDouble(), -1.2345);
}

TEST(CurrencyTest, OverflowAndDivisionByZeroRaise) {
  EXPECT_THROW(MaxCurrency + Currency::FromScaled(1), EOverflow);
  EXPECT_THROW(MinCurrency - Currency::FromScaled(1), EOverflow);
  // The negative range reaches one unit further than the positive one, so the lowest value has no
  // positive counterpart.
  EXPECT_THROW(-MinCurrency, EOverflow);
  EXPECT_THROW(MaxCurrency * Currency(2), EOverflow);
  // Dividing by one unit (0.0001) multiplies the amount by 10000, which leaves the 64-bit range.
  EXPECT_THROW(MaxCurrency / Currency::FromScaled(1), EOverflow);
  EXPECT_THROW(Currency(1) / Currency(), EZeroDivide);
  // An integer is multiplied by 10000 to be stored, so whole numbers far inside the Int64 range
  // are already too large for a Currency. The unsigned maximum must be refused too and not be
  // taken for -1.
  EXPECT_THROW(Currency(INT64_MAX), EOverflow);
  EXPECT_THROW(Currency(UINT64_MAX), EOverflow);
}

struct ToTextCase {
  Int64 Scaled;
  TFloatFormat Format;
  int Digits;
  const char16_t* Expected;
};

TEST(CurrencyTest, CurrToStrFWritesEveryDigitExactly) {
  // Fewer digits than four mean rounding: 12350 is 1.2350 and gives 1.24 with two digits. -49 is
  // -0.0049, which rounds to zero and is written without its minus sign. More than four digits are
  // filled with zeros, as in 1.234600.
  static const ToTextCase cases[] = {
      {125000, ffGeneral, 0, u"12.5"},
      {-1, ffGeneral, 0, u"-0.0001"},
      {0, ffGeneral, 0, u"0"},
      {INT64_MAX, ffGeneral, 0, u"922337203685477.5807"},
      {INT64_MIN, ffGeneral, 0, u"-922337203685477.5808"},
      {12345000, ffNumber, 2, u"1,234.50"},
      {12346, ffFixed, 6, u"1.234600"},
      {12350, ffFixed, 2, u"1.24"},
      {-12350, ffFixed, 2, u"-1.24"},
      {-49, ffFixed, 2, u"0.00"},
      {INT64_MAX, ffFixed, 2, u"922337203685477.58"},
      {-12345000, ffCurrency, 2, u"(\u00A41,234.50)"},
  };
  for (const ToTextCase& c : cases)
    EXPECT_EQ(CurrToStrF(Currency::FromScaled(c.Scaled), c.Format, c.Digits, Inv()), c.Expected) << c.Scaled;
  // Without explicit settings the process-wide Czech ones apply: a decimal comma, a no-break space
  // between thousands and the currency sign after the number.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(125000)), u"12,5");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(-12345000), ffCurrency, 2), u"-1\u00A0234,50 Kč");
}

struct ReadCase {
  const char16_t* Text;
  bool Ok;
  Int64 Scaled;
};

TEST(CurrencyTest, TryStrToCurrReadsDecimalsExactly) {
  // Rounding looks at the whole text, not only at the fifth decimal: 1.23445 is a tie and goes to
  // the even 12344, while the further 1 in 1.234451 lifts it to 12345. An exponent far below the
  // range yields zero and is no error, but a result above the range is refused.
  static const ReadCase cases[] = {
      {u"12.345", true, 123450},
      {u" -0.5 ", true, -5000},
      {u"1.23455", true, 12346},    // half: to even
      {u"1.23445", true, 12344},
      {u"1.234451", true, 12345},
      {u"0.00005", true, 0},
      {u"0.000051", true, 1},
      {u"1e3", true, 10000000},
      {u"12345e-8", true, 1},       // 0.00012345
      {u"922337203685477.5807", true, INT64_MAX},
      {u"-922337203685477.5808", true, INT64_MIN},
      {u"922337203685477.5808", false, 0},
      {u"1e15", false, 0},
      {u"0.1e-100000", true, 0},
      {u"INF", false, 0},
      {u"abc", false, 0},
      {u"", false, 0},
      {u"1,5", false, 0},
  };
  for (const ReadCase& c : cases) {
    // The odd starting value shows that a refused text leaves the output variable untouched.
    Currency v = Currency::FromScaled(-99);
    EXPECT_EQ(TryStrToCurr(c.Text, v, Inv()), c.Ok) << StringToUtf8(c.Text);
    EXPECT_EQ(v.Scaled(), c.Ok ? c.Scaled : -99) << StringToUtf8(c.Text);
  }
}

TEST(CurrencyTest, StrToCurrRaisesAndTheDefaultFormDoesNot) {
  EXPECT_EQ(StrToCurr(u"1,5").Scaled(), 15000);
  try {
    StrToCurr(u"x1");
    // Reached only when nothing was raised; without it a call that accepts the text would pass
    // unnoticed.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'x1' is not a valid floating point value");
  }
  // The point is not the decimal separator of the process-wide settings, so this text is refused
  // and the default comes back; the comma in the next line is read.
  EXPECT_EQ(StrToCurrDef(u"1.5", Currency(5)), Currency(5));
  EXPECT_EQ(StrToCurrDef(u"2,25", Currency(5)).Scaled(), 22500);
}

TEST(CurrencyTest, TextRoundTripsEveryValue) {
  // Both ends of the range are included: the lowest value has a magnitude one larger than
  // INT64_MAX, so a reader that builds the positive number first and negates it later would fail
  // on it.
  const Int64 samples[] = {0, 1, -1, 9999, 10000, 123456789, -987654321012, INT64_MAX, INT64_MIN};
  for (Int64 s : samples) {
    Currency back;
    ASSERT_TRUE(TryStrToCurr(CurrToStr(Currency::FromScaled(s)), back)) << s;
    EXPECT_EQ(back.Scaled(), s);
  }
}

}  // namespace
}  // namespace vcl
