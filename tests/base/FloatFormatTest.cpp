// Float texts: FloatToStr, FloatToStrF, FormatFloat and the readers. Expected texts were checked
// against Free Pascal's routines and Python's decimal module; deliberate differences are marked.
#include "base/FloatFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace vcl {
namespace {

// Built on the first call and shared by reference afterwards. Passing it explicitly keeps the
// expected texts independent of the process settings, whose decimal separator is a comma.
const TFormatSettings& FloatInv() {
  static const TFormatSettings fs = TFormatSettings::Invariant();
  return fs;
}

struct ToStrCase {
  double Value;
  const char16_t* Expected;
};

// Rounding to fifteen digits comes before the choice of layout: 999999999999999.9 becomes
// 1000000000000000, which has sixteen integer digits and so takes the exponent form, while
// 123456789012345 still fits. On the small side 0.00001 stays decimal and 0.000001 does not.
// Negative zero loses its sign.
TEST(FloatFormatTest, FloatToStrWritesFifteenDigitsGeneral) {
  const double inf = std::numeric_limits<double>::infinity();
  static const ToStrCase cases[] = {
      {0.0, u"0"},
      {-0.0, u"0"},
      {100, u"100"},
      {0.1, u"0.1"},
      {0.1 + 0.2, u"0.3"},
      {1.005, u"1.005"},
      {1.0 / 3, u"0.333333333333333"},
      {-2.0 / 3, u"-0.666666666666667"},
      {123456.7890123, u"123456.7890123"},
      {123456789012345.0, u"123456789012345"},
      {1234567890123456.0, u"1.23456789012346E15"},
      {999999999999999.9, u"1E15"},  // rounding adds a sixteenth integer digit
      {1e15, u"1E15"},
      {1e20, u"1E20"},
      {0.0001, u"0.0001"},
      {0.00001, u"0.00001"},
      {0.000001, u"1E-6"},
      {1.5e-7, u"1.5E-7"},
      {5e-324, u"4.94065645841247E-324"},  // the exact value, not its shortest form
      {DBL_MAX, u"1.79769313486232E308"},
      {std::nan(""), u"NAN"},
      {inf, u"INF"},
      {-inf, u"-INF"},
  };
  for (const ToStrCase& c : cases) EXPECT_EQ(FloatToStr(c.Value, FloatInv()), c.Expected) << c.Value;
}

TEST(FloatFormatTest, FloatToStrUsesTheProcessSettings) {
  EXPECT_EQ(FloatToStr(1.5), u"1,5");
  EXPECT_EQ(FloatToStr(-1234.5), u"-1234,5");  // the general form never groups
  EXPECT_EQ(FloatToStr(1.5e-7), u"1,5E-7");
}

// Digits changes its meaning with Format: for ffExponent and ffGeneral it is the least number of
// exponent digits, for the fixed, number and currency layouts the number of decimals. Precision
// counts significant digits, so 1234.5 at precision 4 is an exact half and becomes 1.235E+03.
struct ToStrFCase {
  double Value;
  TFloatFormat Format;
  int Precision;
  int Digits;
  const char16_t* Expected;
};

// Carries and signs are settled after rounding: 9.99999 at three digits becomes 10.0 and is
// written 1.00E+1, and -0.001 at two decimals becomes zero and drops its minus. In ffGeneral,
// 123.456 has more integer digits than precision 2 allows, hence 1.2E2.
TEST(FloatFormatTest, FloatToStrFWritesEachLayout) {
  static const ToStrFCase cases[] = {
      {1234.5, ffExponent, 4, 2, u"1.235E+03"},
      {1234.5, ffExponent, 15, 0, u"1.23450000000000E+3"},
      {-1.5e-300, ffExponent, 2, 3, u"-1.5E-300"},
      {0, ffExponent, 4, 2, u"0.000E+00"},
      {9.99999, ffExponent, 3, 1, u"1.00E+1"},
      {25, ffGeneral, 1, 0, u"25"},  // precision below 2 counts as 2
      {123.456, ffGeneral, 2, 0, u"1.2E2"},
      {-1e-7, ffGeneral, 15, 2, u"-1E-07"},  // Digits is the least exponent width
      {0.1, ffGeneral, 17, 0, u"0.10000000000000001"},
      {0.1, ffGeneral, 30, 0, u"0.10000000000000001"},
      {1.005, ffFixed, 15, 2, u"1.00"},  // the stored value is below the half
      {0.125, ffFixed, 15, 2, u"0.13"},  // an exact half goes away from zero
      {2.5, ffFixed, 15, 0, u"3"},
      {-2.5, ffFixed, 15, 0, u"-3"},
      {9.9999, ffFixed, 15, 2, u"10.00"},
      {-0.001, ffFixed, 15, 2, u"0.00"},
      {0.05, ffFixed, 15, 0, u"0"},
      {1.5, ffFixed, 15, 0, u"2"},
      {1.5, ffFixed, 15, 25, u"1.500000000000000000"},  // at most 18 decimals
      {1e20, ffFixed, 15, 2, u"1E20"},  // more integer digits than the precision
      {1234567.891, ffNumber, 15, 2, u"1,234,567.89"},
      {-123.4, ffNumber, 15, 0, u"-123"},
      {999.999, ffNumber, 15, 2, u"1,000.00"},
      {1234567.891, ffCurrency, 15, 2, u"\u00A41,234,567.89"},
      {-1234567.891, ffCurrency, 15, 2, u"(\u00A41,234,567.89)"},
  };
  for (const ToStrFCase& c : cases)
    EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits, FloatInv()), c.Expected)
        << c.Value << " format " << int(c.Format) << " " << c.Precision << "/" << c.Digits;
}

// The first two calls use the process settings: symbol after the number, no-break spaces between
// groups, a leading minus. The rest starts from invariant settings.
TEST(FloatFormatTest, CurrencyLayoutFollowsTheSettings) {
  EXPECT_EQ(FloatToStrF(-1234567.891, ffCurrency, 15, 2), u"-1\u00A0234\u00A0567,89 Kč");
  EXPECT_EQ(FloatToStrF(0.5, ffCurrency, 15, 2), u"0,50 Kč");
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.CurrencyString = String(u"$");
  // The position in the array is the NegCurrFormat value under test, so the order of the entries
  // is part of the expectation: 0 gives ($1.50), 5 gives -1.50$ and 15 gives (1.50 $).
  static const char16_t* const negative[16] = {
      u"($1.50)", u"-$1.50", u"$-1.50", u"$1.50-", u"(1.50$)", u"-1.50$", u"1.50-$", u"1.50$-",
      u"-1.50 $", u"-$ 1.50", u"1.50 $-", u"$ 1.50-", u"$ -1.50", u"1.50- $", u"($ 1.50)", u"(1.50 $)"};
  for (Byte k = 0; k < 16; ++k) {
    fs.NegCurrFormat = k;
    EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2, fs), negative[k]) << int(k);
  }
  static const char16_t* const positive[4] = {u"$1.50", u"1.50$", u"$ 1.50", u"1.50 $"};
  for (Byte k = 0; k < 4; ++k) {
    fs.CurrencyFormat = k;
    EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2, fs), positive[k]) << int(k);
  }
}

struct PictureCase {
  const char16_t* Picture;
  double Value;
  const char16_t* Expected;
};

// The section is picked by the value as rounded for writing: 0.001 under a two-decimal picture is
// zero and takes the third section. A semicolon inside quotes does not split sections, and % is a
// plain character that scales nothing, so 0.5 under 0% rounds to 1%. With ##0.0E+0 the three
// integer places turn 12345 into 123.45E+2, rounded to 123.5E+2.
TEST(FloatFormatTest, FormatFloatFollowsThePicture) {
  static const PictureCase cases[] = {
      {u"0.00", 1.005, u"1.00"},
      {u"0.00", 2.675, u"2.67"},
      {u"0.0", 0.05, u"0.1"},
      {u"0.0", 0.15, u"0.1"},
      {u"0.0", 0.25, u"0.3"},
      {u"#,##0.00", 1234567.891, u"1,234,567.89"},
      {u"#,##0", -1234, u"-1,234"},
      {u"#,#", 1234567, u"1,234,567"},
      {u"0,000.0", 1234, u"1,234.0"},
      {u"#", 0, u""},
      {u"#.##", 0.5, u".5"},
      {u"0.##", 1.5, u"1.5"},
      {u"0.##", 1, u"1"},
      {u"0.00#", 1.5, u"1.50"},
      {u"000", 5, u"005"},
      {u"00-00", 1234, u"12-34"},
      {u"0", 123456, u"123456"},
      {u"x0x", 5, u"x5x"},
      {u"\"abc\"0", 5, u"abc5"},
      {u"0 'Kč'", 15, u"15 Kč"},
      {u"'a;b'0;(0)", -2, u"(2)"},
      {u"0%", 0.5, u"1%"},
      {u"0.00;(0.00)", -5, u"(5.00)"},
      {u"0.00;(0.00);\"nula\"", 0, u"nula"},
      {u"0.00;;\"nula\"", -3, u"-3.00"},  // an empty negative section means the positive one
      {u"0.00E+00", 12345, u"1.23E+04"},
      {u"0.00E-00", 0.012345, u"1.23E-02"},
      {u"0.00E-00", 12345, u"1.23E04"},
      {u"#.###E+0", 1234, u"1.234E+3"},
      {u"##0.0E+0", 12345, u"123.5E+2"},
      {u"0.00E+00", 0, u"0.00E+00"},
      {u"0.00000000000000000000", 0.1, u"0.10000000000000001000"},
      {u"0", 1e20, u"1E20"},
      {u"", 1.5, u"1.5"},
      // Differences from Free Pascal: a value written as zero is written as zero.
      {u"0.00", -0.001, u"0.00"},
      {u"0.0", -0.04, u"0.0"},
      {u"0.00;(0.00);\"nula\"", 0.001, u"nula"},
      {u"0.00;(0.00)", -0.001, u"0.00"},
  };
  for (const PictureCase& c : cases)
    EXPECT_EQ(FormatFloat(c.Picture, c.Value, FloatInv()), c.Expected) << StringToUtf8(c.Picture) << " " << c.Value;
}

TEST(FloatFormatTest, FormatFloatUsesTheProcessSettings) {
  EXPECT_EQ(FormatFloat(u"#,##0.00", 1234.5), u"1\u00A0234,50");
  EXPECT_EQ(FormatFloat(u"0.###", std::nan("")), u"NAN");
}

struct FloatReadCase {
  const char16_t* Text;
  bool Ok;
  double Value;
};

// Blanks around the number are skipped but a tab is not, one side of the decimal point may be
// empty but not both, and group separators are refused. The range limits differ: 1e-400 reads as
// zero, while 1e400 is refused although the word inf is accepted.
TEST(FloatFormatTest, TryStrToFloatReadsTheClassLibrarySyntax) {
  const double inf = std::numeric_limits<double>::infinity();
  static const FloatReadCase cases[] = {
      {u"1.5", true, 1.5},
      {u"  1.5  ", true, 1.5},
      {u".5", true, 0.5},
      {u"1.", true, 1},
      {u"+1", true, 1},
      {u"-0.25", true, -0.25},
      {u"1e5", true, 1e5},
      {u"1E-2", true, 0.01},
      {u"2.5e+3", true, 2500},
      {u"0.1000000000000000055511151231257827", true, 0.1},
      {u"123456789012345678901234567890", true, 1.2345678901234568e29},
      {u"2.2250738585072011e-308", true, 2.2250738585072011e-308},
      {u"1e-400", true, 0},
      {u"inf", true, inf},
      {u"-INF", true, -inf},
      {u"1e400", false, 0},
      {u".", false, 0},
      {u"-", false, 0},
      {u"", false, 0},
      {u"   ", false, 0},
      {u"1e", false, 0},
      {u"1e+", false, 0},
      {u"1,000", false, 0},
      {u"1.5x", false, 0},
      {u"0x10", false, 0},
      {u"--1", false, 0},
      {u"\t1", false, 0},
      {u"1 000", false, 0},
  };
  for (const FloatReadCase& c : cases) {
    // No row holds -99, so finding it afterwards shows that a refused text left the output
    // variable untouched.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.Text, v, FloatInv()), c.Ok) << StringToUtf8(c.Text);
    EXPECT_EQ(v, c.Ok ? c.Value : -99) << StringToUtf8(c.Text);
  }
  // NaN is unequal even to itself, so it cannot be a table row and needs isnan.
  double v = 0;
  EXPECT_TRUE(TryStrToFloat(u"nan", v, FloatInv()));
  EXPECT_TRUE(std::isnan(v));
  // The literal is split because \05 would be read as one octal escape. The explicit length 3
  // keeps the NUL, and the reader must not stop there and accept the 1.
  EXPECT_FALSE(TryStrToFloat(String(u"1\0" u"5", 3), v, FloatInv()));
}

// With a comma as separator the point is not part of a number, so 1.5 is refused and StrToFloatDef
// returns its default 7.
TEST(FloatFormatTest, ReadersUseTheDecimalSeparatorOfTheSettings) {
  EXPECT_EQ(StrToFloat(u"1,5"), 1.5);
  double v = 0;
  EXPECT_FALSE(TryStrToFloat(u"1.5", v));
  EXPECT_EQ(StrToFloatDef(u"1.5", 7), 7);
  EXPECT_EQ(StrToFloatDef(u"-2,5e1", 7), -25);
  EXPECT_TRUE(TextToFloat(u" 3,25 ", v));
  EXPECT_EQ(v, 3.25);
  EXPECT_FALSE(TextToFloat(static_cast<const Char*>(nullptr), v));
}

TEST(FloatFormatTest, StrToFloatRaisesForBadText) {
  try {
    StrToFloat(u"abc", FloatInv());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid floating point value");
  }
  EXPECT_THROW(StrToFloat(u""), EConvertError);
}

TEST(FloatFormatTest, TextAndValueRoundTripAtSeventeenDigits) {
  // Every double read back from its 17-digit text is the same double.
  const double samples[] = {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 123456.789e200, 4.9406564584124654e-324,
                            DBL_MAX, 0.30000000000000004};
  // Fifteen digits would not do here: 0.30000000000000004 would shrink to 0.3 and read back as
  // another double. The samples also reach the smallest subnormal and DBL_MAX, where a text
  // rounded too far upwards would overflow.
  for (double x : samples) {
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStrF(x, ffGeneral, 17, 0, FloatInv()), back, FloatInv())) << x;
    EXPECT_EQ(back, x);
  }
}

}  // namespace
}  // namespace vcl
