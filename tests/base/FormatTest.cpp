// Format: specifiers, argument kinds, settings and the two errors.
#include "base/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace vcl {
namespace {

struct FormatCase {
  const char16_t* Fmt;
  std::vector<TVarRec> Args;
  const char16_t* Expected;
};

// Invariant settings; the expected texts agree with Free Pascal's Format where its semantics match.
TEST(FormatTest, WritesEachSpecifierAsTheClassLibraryDoes) {
  static const String text = u"abcdef";
  // An explicit index also moves the running position: after %0:s the next plain %s takes argument
  // 1, so the texts a, b, c give "b a b". An empty index, as in %:d, counts as 0. A star takes its
  // number from the arguments ahead of the value: {5, 3, 4, 1} is width 5 for 3, then width 4 for
  // 1. A star width of -5 pads like 5 and does not switch to left alignment. For integers the
  // precision is the least number of digits.
  const std::vector<FormatCase> cases = {
      {u"plain text", {}, u"plain text"},
      {u"100%%", {}, u"100%"},
      {u"%s: %d", {text, 42}, u"abcdef: 42"},
      {u"%d|%d|%d", {-7, Int64(123456789012), UInt64(18446744073709551615ull)},
       u"-7|123456789012|18446744073709551615"},
      {u"%d|%d|%x", {INT32_MIN, INT64_MIN, UInt64(255)}, u"-2147483648|-9223372036854775808|FF"},
      {u"%d %d %d %d %d %u", {size_t(1), 2LL, 3u, short(-4), uint8_t(5), 4294967295u},
       u"1 2 3 -4 5 4294967295"},
      {u"%-5d|%5s|%.3s|%.5d", {42, u"ab", u"abcdef", -42}, u"42   |   ab|abc|-00042"},
      {u"%x|%u|%x|%u|%.3x", {-1, -1, Int64(-1), Int64(-1), 5},
       u"FFFFFFFF|4294967295|FFFFFFFFFFFFFFFF|18446744073709551615|005"},
      {u"%D %S %X", {10, u"q", 255}, u"10 q FF"},
      {u"%1:s %0:s %s", {u"a", u"b", u"c"}, u"b a b"},
      {u"%:d %d", {5, 6}, u"5 6"},
      {u"%*d|%-*d|", {5, 3, 4, 1}, u"    3|1   |"},
      {u"%*d|", {-5, 3}, u"    3|"},
      {u"%.*f|%*.*f|", {3, 1.5, 10, 3, 1.5}, u"1.500|     1.500|"},
      {u"%5.1s|%s", {u"abc", u'Z'}, u"    a|Z"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Format(c.Fmt, std::span<const TVarRec>(c.Args), TFormatSettings::Invariant()), c.Expected)
        << StringToUtf8(c.Fmt);
  }
}

// The precision of %e counts significant digits: 3.14159 with %8.3e is 3.14E+000, nine characters,
// so the width of 8 adds nothing. Currency holds ten-thousandths, so FromScaled(12345678901234567)
// is 1234567890123.4567, which %n rounds to its default two decimals.
TEST(FormatTest, WritesFloatsAndCurrencies) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  const std::vector<FormatCase> cases = {
      {u"%f", {1.5}, u"1.50"},
      {u"%.2f", {1.005}, u"1.00"},  // 1.005 is stored below the half
      {u"%.0f|%.0f|%.1f", {2.5, 0.5, 0.25}, u"3|1|0.3"},
      {u"%.2f", {-0.001}, u"0.00"},
      {u"%e", {1000.0}, u"1.00000000000000E+003"},
      {u"%8.3e|%.1e", {3.14159, -1.5e-300}, u"3.14E+000|-1.5E-300"},
      {u"%g|%g|%g|%.3g", {0.0, 123.456, 1e20, 1234.5}, u"0|123.456|1E20|1.23E3"},
      {u"%n", {1234567.891}, u"1,234,567.89"},
      {u"%m", {-1234.5}, u"(\u00A41,234.50)"},
      {u"%.20f", {0.1}, u"0.100000000000000010"},  // at most 18 decimals
      {u"%f|%n|%.4m", {Currency(12) / Currency(8), Currency::FromScaled(12345678901234567),
                       Currency::FromScaled(-1)},
       u"1.50|1,234,567,890,123.46|(\u00A40.0001)"},
      {u"%f", {1.5f}, u"1.50"},
      // Up to eighteen integer digits stay digits; only a wider value takes the exponent form.
      {u"%10.0f|%.0f|%.1f", {1e17, -1e17, 123456789012345680.0},
       u"100000000000000000|-100000000000000000|123456789012345680.0"},
      {u"%.0n|%.0m", {1e17, 1e17}, u"100,000,000,000,000,000|\u00A4100,000,000,000,000,000"},
      {u"%.0f|%.2n", {1e18, 1e20}, u"1E18|1E20"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(Format(c.Fmt, std::span<const TVarRec>(c.Args), inv), c.Expected) << StringToUtf8(c.Fmt);
}

TEST(FormatTest, UsesTheGivenOrTheProcessSettings) {
  EXPECT_EQ(Format(u"%.2f|%n|%m", {1.5, 1234.5, -1234.5}),
            u"1,50|1\u00A0234,50|-1\u00A0234,50 Kč");
  EXPECT_EQ(Format(u"%m", {1234.5}), u"1\u00A0234,50 Kč");
  // Settings passed to a call replace the process ones. 2.25 is an exact half at one decimal and
  // rounds away from zero, giving 2;3.
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = u';';
  EXPECT_EQ(Format(u"%.1f", {2.25}, fs), u"2;3");
}

// Pointers are written as sixteen upper-case hexadecimal digits with leading zeros, null included.
TEST(FormatTest, WritesPointersAndTexts) {
  EXPECT_EQ(Format(u"%p", {nullptr}), u"0000000000000000");
  EXPECT_EQ(Format(u"%p", {reinterpret_cast<const void*>(uintptr_t(0xABCDEF))}), u"0000000000ABCDEF");
  const Char* none = nullptr;
  EXPECT_EQ(Format(u"[%s]", {none}), u"[]");
  // The length is given because the NUL would otherwise end the literal; %s must carry all three
  // characters through.
  const String withNul(u"a\0b", 3);
  EXPECT_EQ(Format(u"%s", {withNul}).size(), 3u);
  EXPECT_EQ(Format(u"%s%s", {StringView(u"ab"), u'c'}), u"abc");
  // A lone percent sign at the end is dropped without an error, and an argument left unused raises
  // nothing either.
  EXPECT_EQ(Format(u"abc%", {1}), u"abc");
}

struct ErrorCase {
  const char16_t* Fmt;
  std::vector<TVarRec> Args;
  const char16_t* Message;
};

// Arguments are not converted between kinds: an integer is refused by %f and a float by %d. In the
// %*d row with the single argument 5, the star uses it up as the width, so the value is what is
// missing. A width too large for a 32-bit integer is refused rather than wrapped. The last row
// shows the quoted format cut to 31 characters, the blank after "that" included.
TEST(FormatTest, RaisesConvertErrorWithTheClassLibraryMessages) {
  const std::vector<ErrorCase> cases = {
      {u"%d", {u"x"}, u"Format '%d' invalid or incompatible with argument"},
      {u"%d", {1.5}, u"Format '%d' invalid or incompatible with argument"},
      {u"%f", {1}, u"Format '%f' invalid or incompatible with argument"},
      {u"%s", {1}, u"Format '%s' invalid or incompatible with argument"},
      {u"%s", {true}, u"Format '%s' invalid or incompatible with argument"},
      {u"%d", {false}, u"Format '%d' invalid or incompatible with argument"},
      {u"%p", {1}, u"Format '%p' invalid or incompatible with argument"},
      {u"%y", {1}, u"Format '%y' invalid or incompatible with argument"},
      {u"%5", {1}, u"Format '%5' invalid or incompatible with argument"},
      {u"%*d", {u"x", 1}, u"Format '%*d' invalid or incompatible with argument"},
      {u"%99999999999d", {1}, u"Format '%99999999999d' invalid or incompatible with argument"},
      {u"%d %d", {1}, u"No argument for format '%d %d'"},
      {u"%2:d", {1, 2}, u"No argument for format '%2:d'"},
      {u"%*d", {5}, u"No argument for format '%*d'"},
      {u"a very long format string that exceeds thirty-one characters %d", {u"x"},
       u"Format 'a very long format string that ' invalid or incompatible with argument"},
  };
  for (const ErrorCase& c : cases) {
    try {
      Format(c.Fmt, std::span<const TVarRec>(c.Args));
      // Records the missing error and goes on, so one bad row does not hide the ones after it.
      ADD_FAILURE() << "no error for " << StringToUtf8(c.Fmt);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.Message) << StringToUtf8(c.Fmt);
    }
  }
}

}  // namespace
}  // namespace vcl
