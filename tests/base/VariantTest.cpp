/*
 * Checks the Variant type and its helper functions, mostly through tables whose rows pair an input
 * or an operation with the exact result or exception expected. The plain values come first: type
 * codes, conversions, texts and comparisons. Arrays follow, including ones of packed Integers and
 * packed records, where each step changes one array while a copy taken beforehand must keep its
 * old elements. The last part defines a reference-counted custom type and two small interfaces,
 * and reads their counts to show when values are shared, moved or released. A custom type object
 * has to exist before values of its type are made, because its constructor is what gives them
 * their type code.
 */
#include "base/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "base/VariantInPlace.h"

namespace {

using vcl::String;
using vcl::Variant;

// Turns the text into UTF-8, which gtest prints readably when an expectation fails.
std::string VariantU8(const String& AS) { return vcl::StringToUtf8(AS); }

// Each row is checked twice, for the type code its constructor yields and for the name
// VarTypeAsText gives that code.
TEST(Variant, ConstructionGivesTheClassLibraryTypes) {
  struct Row {
    Variant value;
    vcl::TVarType type;
    const char16_t* typeText;
  };
  // Both int64_t(1) and 1LL are listed because int64_t is long on some platforms and long long on
  // others, and either must give Int64. An array's code is varArray combined with its element
  // type, and its name puts "Array" before the element's name.
  const Row rows[] = {
      {Variant(), vcl::varEmpty, u"Empty"},
      {vcl::Null(), vcl::varNull, u"Null"},
      {Variant(true), vcl::varBoolean, u"Boolean"},
      {Variant(int8_t(-1)), vcl::varShortInt, u"ShortInt"},
      {Variant(uint8_t(1)), vcl::varByte, u"Byte"},
      {Variant(int16_t(1)), vcl::varSmallint, u"Smallint"},
      {Variant(uint16_t(1)), vcl::varWord, u"Word"},
      {Variant(1), vcl::varInteger, u"Integer"},
      {Variant(1u), vcl::varLongWord, u"LongWord"},
      {Variant(int64_t(1)), vcl::varInt64, u"Int64"},
      {Variant(1LL), vcl::varInt64, u"Int64"},
      {Variant(uint64_t(1)), vcl::varUInt64, u"UInt64"},
      {Variant(1.0f), vcl::varSingle, u"Single"},
      {Variant(1.0), vcl::varDouble, u"Double"},
      {Variant::FromCurrency(10000), vcl::varCurrency, u"Currency"},
      {Variant::FromDateTime(1.0), vcl::varDate, u"Date"},
      {Variant(u"x"), vcl::varUString, u"UnicodeString"},
      {Variant::FromOleStr(u"x"), vcl::varOleStr, u"OleStr"},
      {Variant::FromAnsi("x"), vcl::varString, u"String"},
      {Variant(vcl::IPtr<vcl::IInterface>()), vcl::varUnknown, u"Unknown"},
      {vcl::VarArrayCreate({0, 1}, vcl::varByte), vcl::varArray | vcl::varByte, u"Array Byte"},
      {vcl::VarArrayOf({1, 2}), vcl::varArray | vcl::varVariant, u"Array Variant"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(VariantU8(r.typeText));
    EXPECT_EQ(vcl::VarType(r.value), r.type);
    EXPECT_EQ(vcl::VarTypeAsText(r.value.VarType()), r.typeText);
  }
  EXPECT_TRUE(vcl::VarIsEmpty(Variant()));
  EXPECT_TRUE(vcl::VarIsNull(vcl::Null()));
  EXPECT_FALSE(vcl::VarIsNull(Variant()));
  EXPECT_TRUE(vcl::VarIsStr(Variant::FromAnsi("x")));
  // A code without a name is shown as a dollar sign and four hexadecimal digits, so 0x0345 gives
  // $0345.
  EXPECT_EQ(vcl::VarTypeAsText(0x0345), u"$0345");
}

// One conversion: the value, the target type, and either the expected result or the exception.
enum class Fails { No, Cast, Overflow };
// A row with Fails::No is judged by its expected value. Any other row leaves expected Empty, which
// is not read, and is judged by the class and message of the exception.
struct ConvRow {
  const char* name;
  Variant from;
  vcl::TVarType to;
  Variant expected;  // compared by type and by value
  Fails fails;
};

// Takes its rows from the table instantiated below, so each row runs, and fails, as a test of its
// own.
class VariantConversion : public testing::TestWithParam<ConvRow> {};

TEST_P(VariantConversion, ConvertsOrRaises) {
  const ConvRow& r = GetParam();
  if (r.fails == Fails::No) {
    const Variant got = vcl::VarAsType(r.from, r.to);
    // The type is checked before the value because == lets different types be equal: Integer 1
    // equals Double 1.0, so a result of the wrong type could pass on its value alone. The second
    // check keeps the row's own expected value to the target type.
    EXPECT_EQ(got.VarType(), r.to);
    EXPECT_EQ(got.VarType(), r.expected.VarType());
    // Texts are compared as UTF-8 strings, so a mismatch prints both of them.
    if (vcl::VarIsStr(got)) {
      EXPECT_EQ(VariantU8(vcl::VarToStr(got)), VariantU8(vcl::VarToStr(r.expected)));
    } else {
      EXPECT_TRUE(got == r.expected) << VariantU8(vcl::VarToStr(got));
    }
    return;
  }
  // The type names are worked out before the try block, so an exception raised while naming them
  // is not taken for the conversion's own.
  const String fromText = vcl::VarTypeAsText(r.from.VarType()), toText = vcl::VarTypeAsText(r.to);
  try {
    vcl::VarAsType(r.from, r.to);
    // ADD_FAILURE records the failure without leaving the test, and without it a conversion that
    // wrongly succeeds would pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const vcl::EVariantTypeCastError& e) {
    // Each handler also checks the row's kind, so raising an overflow where a cast error was
    // expected fails even though the exception is caught.
    EXPECT_EQ(r.fails, Fails::Cast);
    EXPECT_EQ(e.Message(), u"Could not convert variant of type (" + fromText + u") into type (" + toText + u")");
  } catch (const vcl::EVariantOverflowError& e) {
    EXPECT_EQ(r.fails, Fails::Overflow);
    EXPECT_EQ(e.Message(), u"Overflow while converting variant of type (" + fromText + u") into type (" + toText + u")");
  }
}

// NaN is unequal even to itself, so the rows using it expect an exception, a text or vrNotEqual,
// never equality.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Rows, VariantConversion,
    testing::Values(
        // integers and their ranges
        ConvRow{"ShortIntToInteger", Variant(int8_t(-5)), vcl::varInteger, Variant(-5), Fails::No},
        ConvRow{"IntegerToByteTooBig", Variant(300), vcl::varByte, {}, Fails::Overflow},
        ConvRow{"NegativeToLongWord", Variant(-1), vcl::varLongWord, {}, Fails::Overflow},
        ConvRow{"UInt64MaxToInt64", Variant(UINT64_MAX), vcl::varInt64, {}, Fails::Overflow},
        ConvRow{"Int64MinToUInt64", Variant(INT64_MIN), vcl::varUInt64, {}, Fails::Overflow},
        ConvRow{"Int64MaxToUInt64", Variant(INT64_MAX), vcl::varUInt64, Variant(uint64_t(INT64_MAX)), Fails::No},
        // floats round half to even
        ConvRow{"TwoAndAHalf", Variant(2.5), vcl::varInteger, Variant(2), Fails::No},
        ConvRow{"ThreeAndAHalf", Variant(3.5), vcl::varInteger, Variant(4), Fails::No},
        ConvRow{"MinusTwoAndAHalf", Variant(-2.5), vcl::varSmallint, Variant(int16_t(-2)), Fails::No},
        ConvRow{"HugeDouble", Variant(1e20), vcl::varInt64, {}, Fails::Overflow},
        ConvRow{"NaNToInteger", Variant(kNaN), vcl::varInteger, {}, Fails::Overflow},
        ConvRow{"DoubleToSingleTooBig", Variant(1e300), vcl::varSingle, {}, Fails::Overflow},
        // Booleans are -1 and 0
        ConvRow{"TrueToInteger", Variant(true), vcl::varInteger, Variant(-1), Fails::No},
        ConvRow{"TrueToDouble", Variant(true), vcl::varDouble, Variant(-1.0), Fails::No},
        ConvRow{"TrueToByte", Variant(true), vcl::varByte, {}, Fails::Overflow},
        ConvRow{"ZeroToBoolean", Variant(0), vcl::varBoolean, Variant(false), Fails::No},
        ConvRow{"HalfToBoolean", Variant(0.5), vcl::varBoolean, Variant(true), Fails::No},
        // text to numbers (decimal comma)
        ConvRow{"TextToInteger", Variant(u"  42 "), vcl::varInteger, Variant(42), Fails::No},
        ConvRow{"HexTextToInteger", Variant(u"$1F"), vcl::varInteger, Variant(31), Fails::No},
        ConvRow{"DecimalTextToInteger", Variant(u"2,5"), vcl::varInteger, Variant(2), Fails::No},
        ConvRow{"WordsToInteger", Variant(u"abc"), vcl::varInteger, {}, Fails::Cast},
        ConvRow{"EmptyTextToInteger", Variant(u""), vcl::varInteger, {}, Fails::Cast},
        ConvRow{"BigTextToInteger", Variant(u"3000000000"), vcl::varInteger, {}, Fails::Overflow},
        ConvRow{"TextToDouble", Variant(u"-2,5"), vcl::varDouble, Variant(-2.5), Fails::No},
        ConvRow{"DotTextToDouble", Variant(u"2.5"), vcl::varDouble, {}, Fails::Cast},
        ConvRow{"ExponentTextToDouble", Variant(u"1e3"), vcl::varDouble, Variant(1000.0), Fails::No},
        ConvRow{"InfTextToDouble", Variant(u"inf"), vcl::varDouble, {}, Fails::Cast},
        ConvRow{"HugeTextToDouble", Variant(u"1e999"), vcl::varDouble, {}, Fails::Overflow},
        ConvRow{"AnsiTextToInteger", Variant::FromAnsi("17"), vcl::varInteger, Variant(17), Fails::No},
        ConvRow{"TrueTextToBoolean", Variant(u"tRuE"), vcl::varBoolean, Variant(true), Fails::No},
        ConvRow{"ZeroTextToBoolean", Variant(u"0"), vcl::varBoolean, Variant(false), Fails::No},
        ConvRow{"YesTextToBoolean", Variant(u"yes"), vcl::varBoolean, {}, Fails::Cast},
        // currency: units of 1/10000
        ConvRow{"CurrencyToInteger", Variant::FromCurrency(125000), vcl::varInteger, Variant(12), Fails::No},
        ConvRow{"CurrencyToIntegerUp", Variant::FromCurrency(135000), vcl::varInteger, Variant(14), Fails::No},
        ConvRow{"NegativeCurrencyToInteger", Variant::FromCurrency(-135000), vcl::varInteger, Variant(-14), Fails::No},
        ConvRow{"DoubleToCurrency", Variant(2.5), vcl::varCurrency, Variant::FromCurrency(25000), Fails::No},
        ConvRow{"TextToCurrency", Variant(u"0,12345"), vcl::varCurrency, Variant::FromCurrency(1234), Fails::No},
        ConvRow{"WholeTextToCurrency", Variant(u"922337203685477"), vcl::varCurrency,
                Variant::FromCurrency(9223372036854770000), Fails::No},
        ConvRow{"Int64MaxToCurrency", Variant(INT64_MAX), vcl::varCurrency, {}, Fails::Overflow},
        // dates are numbers
        ConvRow{"IntegerToDate", Variant(45000), vcl::varDate, Variant::FromDateTime(45000), Fails::No},
        ConvRow{"TextToDate", Variant(u"15.03.2023 12:00"), vcl::varDate, Variant::FromDateTime(45000.5), Fails::No},
        ConvRow{"WordsToDate", Variant(u"zítra"), vcl::varDate, {}, Fails::Cast},
        // Null and Empty
        ConvRow{"NullToInteger", vcl::Null(), vcl::varInteger, {}, Fails::Cast},
        ConvRow{"NullToText", vcl::Null(), vcl::varUString, {}, Fails::Cast},
        ConvRow{"NullToNull", vcl::Null(), vcl::varNull, vcl::Null(), Fails::No},
        ConvRow{"EmptyToInteger", Variant(), vcl::varInteger, Variant(0), Fails::No},
        ConvRow{"EmptyToBoolean", Variant(), vcl::varBoolean, Variant(false), Fails::No},
        ConvRow{"IntegerToEmpty", Variant(5), vcl::varEmpty, Variant(), Fails::No},
        // what has no other form
        ConvRow{"InterfaceToInteger", Variant(vcl::IPtr<vcl::IInterface>()), vcl::varInteger, {}, Fails::Cast},
        ConvRow{"ArrayToText", vcl::VarArrayOf({1}), vcl::varUString, {}, Fails::Cast},
        ConvRow{"TextToInterface", Variant(u"x"), vcl::varUnknown, {}, Fails::Cast}),
    [](const testing::TestParamInfo<ConvRow>& AInfo) { return std::string(AInfo.param.name); });

// The texts use the decimal comma and the day.month.year order, so the rows depend on those
// settings being in force.
TEST(Variant, TextsOfValues) {
  struct Row {
    Variant value;
    const char16_t* text;
  };
  // Doubles show at most 15 significant digits, so a third ends after fifteen threes.
  // 999999999999999 is written out while 1e15 turns to exponent form, and at the small end 0.0001
  // is written out while 0.00001 becomes 1E-5. 0.1f shows the digits it gains when widened to a
  // double. For the date -1.25 the whole part counts back one day from 30.12.1899, and the
  // fraction still counts forward, 0.25 of a day being 6:00.
  const Row rows[] = {
      {Variant(), u""},
      {vcl::Null(), u""},
      {Variant(true), u"True"},
      {Variant(false), u"False"},
      {Variant(-42), u"-42"},
      {Variant(UINT64_MAX), u"18446744073709551615"},
      {Variant(INT64_MIN), u"-9223372036854775808"},
      {Variant(1.5), u"1,5"},
      {Variant(-0.5), u"-0,5"},
      {Variant(0.0), u"0"},
      {Variant(100.0), u"100"},
      {Variant(1e15), u"1E15"},
      {Variant(999999999999999.0), u"999999999999999"},
      {Variant(0.0001), u"0,0001"},
      {Variant(0.00001), u"1E-5"},
      {Variant(123456789012345678.0), u"1,23456789012346E17"},
      {Variant(1.0 / 3), u"0,333333333333333"},
      {Variant(0.1f), u"0,100000001490116"},
      {Variant(kNaN), u"NAN"},
      {Variant(-std::numeric_limits<double>::infinity()), u"-INF"},
      {Variant::FromCurrency(125000), u"12,5"},
      {Variant::FromCurrency(-1), u"-0,0001"},
      {Variant::FromCurrency(INT64_MIN), u"-922337203685477,5808"},
      {Variant::FromDateTime(45000.5), u"15.03.2023 12:00:00"},
      {Variant::FromDateTime(0), u"30.12.1899"},
      {Variant::FromDateTime(-1.25), u"29.12.1899 6:00:00"},
      {Variant::FromAnsi("abc"), u"abc"},
      {Variant::FromAnsi("\xC5\xA1", 65001), u"\u0161"},
      {Variant::FromOleStr(u"ř"), u"ř"},
  };
  for (const Row& r : rows) EXPECT_EQ(VariantU8(vcl::VarToStr(r.value)), VariantU8(r.text));

  // The default replaces Empty and Null but not an empty text, which is a value in its own right.
  EXPECT_EQ(vcl::VarToStrDef(Variant(), u"d"), u"d");
  EXPECT_EQ(vcl::VarToStrDef(vcl::Null(), u"d"), u"d");
  EXPECT_EQ(vcl::VarToStrDef(Variant(u""), u"d"), u"");
  // An array has no text even when it holds no elements.
  EXPECT_THROW(vcl::VarToStr(vcl::VarArrayOf({})), vcl::EVariantTypeCastError);
  // Null converts to an empty text through VarToStr, as in the table above, but AsString refuses
  // it.
  EXPECT_THROW(vcl::Null().AsString(), vcl::EVariantTypeCastError);
  EXPECT_EQ(vcl::VarAsType(Variant(u"abc"), vcl::varString).AnsiBytes(), "abc");
}

// Texts of up to 8 code units are held in the Variant itself, longer ones in a block its copies
// share: each length around the limit keeps its text through every way of making, copying, moving,
// assigning over and converting a Variant, and compares the same against the other lengths.
TEST(Variant, TextsOfEveryLengthAroundTheInPlaceLimit) {
  std::vector<String> texts;
  // Lengths 7, 8 and 9 straddle the limit, while 0, 1, 16 and 100 cover the ends.
  for (size_t n : {0, 1, 7, 8, 9, 16, 100}) {
    String t;
    // The first letter depends on the length, for example b for 1, h for 7 and i for 8, so no
    // nonempty text here is the beginning of another and a mix-up between lengths shows.
    for (size_t i = 0; i < n; ++i) t += static_cast<char16_t>(u'a' + (i * 7 + n) % 26);
    texts.push_back(t);
  }
  texts.push_back(u"\u0159\u0161\u00E1\u017E\u010D\u00ED\u00E9\u016F");  // 8 units, none ASCII
  for (const String& t : texts) {
    SCOPED_TRACE(VariantU8(t) + " (" + std::to_string(t.size()) + ")");
    // The same text is made from a String, a view, a pointer to a terminated text and as an
    // OleStr. The checks below must hold for both resulting types.
    const Variant made[] = {Variant(t), Variant(vcl::StringView(t)), Variant(t.c_str()), Variant::FromOleStr(t)};
    for (const Variant& v : made) {
      EXPECT_EQ(v.AsString(), t);
      // A copy is moved rather than v itself, because v is compared again further down.
      Variant copy(v);
      Variant moved(std::move(copy));
      // A moved-from Variant is Empty, not merely unspecified, and this reads it on purpose.
      EXPECT_TRUE(vcl::VarIsEmpty(copy));
      EXPECT_EQ(moved.VarType(), v.VarType());
      EXPECT_EQ(moved.AsString(), t);
      // The target starts as a Double, so the assignment has to change the kind of value as well
      // as the text.
      Variant over = 12.5;
      over = v;
      // The reference makes the next line assign the Variant to itself. An assignment that
      // released the old text before taking the new one would lose it here.
      const Variant& same = over;
      over = same;
      EXPECT_EQ(over.AsString(), t);
      over = Variant(u"something else entirely");
      EXPECT_EQ(v.AsString(), t);  // the copy given a new value leaves the original as it was
      // At this point the target holds a text of 23 units, past the in-place limit, so the move
      // replaces a shared block with a text of either form.
      over = std::move(moved);
      EXPECT_EQ(over.AsString(), t);
      // The narrowed text is compared with another narrowing of the same text rather than with t,
      // because an 8-bit code page may lack some of the letters.
      EXPECT_EQ(vcl::VarToStr(vcl::VarAsType(v, vcl::varString)), vcl::VarToStr(vcl::VarAsType(Variant(t), vcl::varString)));
    }
    // Byte length and unit length differ here: the accented text has 8 units but 16 bytes in
    // UTF-8, so it counts as short in one form and long in the other.
    const Variant ansi = Variant::FromAnsi(vcl::StringToUtf8(t), 65001);
    const Variant ansiCopy = ansi;
    EXPECT_EQ(ansiCopy.AnsiBytes(), vcl::StringToUtf8(t));
    EXPECT_EQ(ansiCopy.AnsiCodePage(), 65001);
    EXPECT_TRUE(ansiCopy == Variant(t));
    // Every text meets every other, itself included, and the Variant operators must agree with
    // those of String, also when one side is an OleStr.
    for (const String& other : texts) {
      EXPECT_EQ(Variant(t) == Variant(other), t == other);
      EXPECT_EQ(Variant(t) < Variant(other), t < other);
      EXPECT_EQ(Variant::FromOleStr(t) > Variant(other), t > other);
    }
  }
  // An array of texts copies its texts with it.
  Variant a = vcl::VarArrayOf({Variant(texts[2]), Variant(texts.back()), Variant(texts[6])});
  // The array holds texts of 7, 8 and 100 units. Replacing the last one in a must leave b with the
  // long text it was copied with.
  Variant b = a;
  vcl::VarArrayPut(a, Variant(u"x"), {2});
  EXPECT_EQ(vcl::VarArrayGet(b, {2}).AsString(), texts[6]);
  EXPECT_EQ(vcl::VarArrayGet(b, {1}).AsString(), texts.back());
}

TEST(Variant, ComparisonAcrossTypes) {
  using vcl::VarCompareValue;
  struct Row {
    Variant a, b;
    vcl::TVariantRelationship rel;  // of VarCompareValue
  };
  // Comparing must not squeeze both sides into one narrower type. -1 against UINT64_MAX would be
  // equal as unsigned numbers, and INT64_MAX against 2^63 would be equal as doubles. A text beside
  // a number is read as a number, so 9 is less than "10" although it sorts after it as text. True
  // is -1 against numbers, hence below 1, yet False is below True. Two texts go by code unit, so
  // "B" comes before "a".
  const Row rows[] = {
      {Variant(1), Variant(1.0), vcl::vrEqual},
      {Variant(int8_t(1)), Variant(uint64_t(1)), vcl::vrEqual},
      {Variant(-1), Variant(UINT64_MAX), vcl::vrLessThan},
      {Variant(INT64_MAX), Variant(double(INT64_MAX)), vcl::vrLessThan},  // 2^63 as a double
      {Variant::FromCurrency(10000), Variant(1), vcl::vrEqual},
      {Variant::FromCurrency(1), Variant(0), vcl::vrGreaterThan},
      {Variant::FromCurrency(5000), Variant(0.5), vcl::vrEqual},
      {Variant(true), Variant(-1), vcl::vrEqual},
      {Variant(true), Variant(1), vcl::vrLessThan},
      {Variant(false), Variant(true), vcl::vrLessThan},
      {Variant(u"10"), Variant(10), vcl::vrEqual},
      {Variant(9), Variant(u"10"), vcl::vrLessThan},
      {Variant(u"true"), Variant(true), vcl::vrEqual},
      {Variant(u"B"), Variant(u"a"), vcl::vrLessThan},
      {Variant(u"abc"), Variant::FromAnsi("abc"), vcl::vrEqual},
      {Variant::FromDateTime(2), Variant(2.0), vcl::vrEqual},
      {Variant(kNaN), Variant(kNaN), vcl::vrNotEqual},
      {Variant(), Variant(), vcl::vrEqual},
      {vcl::Null(), vcl::Null(), vcl::vrEqual},
      {Variant(), Variant(0), vcl::vrNotEqual},
      {vcl::Null(), Variant(0), vcl::vrNotEqual},
      {Variant(0), vcl::Null(), vcl::vrNotEqual},
  };
  for (const Row& r : rows) {
    // Empty and Null are shown as a question mark in the trace, since their own text would be
    // blank.
    SCOPED_TRACE(VariantU8(vcl::VarToStrDef(r.a, u"?") + u" vs " + vcl::VarToStrDef(r.b, u"?")));
    // VarCompareValue keeps Empty apart from 0, unlike the operators checked below.
    EXPECT_EQ(VarCompareValue(r.a, r.b), r.rel);
  }
  // The operators treat Empty as 0, "" or False, and Null as equal only to Null.
  EXPECT_TRUE(Variant() == Variant(0));
  EXPECT_TRUE(Variant() == Variant(u""));
  EXPECT_TRUE(Variant(false) == Variant());
  EXPECT_FALSE(vcl::Null() == Variant(0));
  EXPECT_TRUE(vcl::Null() == vcl::Null());
  // In an ordering Null comes before a number, even a negative one.
  EXPECT_TRUE(vcl::Null() < Variant(-5));
  EXPECT_TRUE(Variant(2) != Variant(3));
  EXPECT_TRUE(Variant(3) >= Variant(3));
  EXPECT_FALSE(Variant(kNaN) < Variant(1.0));
  // What cannot be compared.
  EXPECT_THROW((void)(Variant(u"abc") == Variant(1)), vcl::EVariantTypeCastError);
  // Arrays raise even when their contents are equal, because == does not look into them.
  EXPECT_THROW((void)(vcl::VarArrayOf({1}) == vcl::VarArrayOf({1})), vcl::EVariantInvalidOpError);
  vcl::IPtr<vcl::IInterface> none;
  // An interface Variant holding nil equals Empty, but interfaces have no order, so < raises.
  EXPECT_TRUE(Variant(none) == Variant());
  EXPECT_THROW((void)(Variant(none) < Variant(none)), vcl::EVariantInvalidOpError);
}

TEST(VariantArray, BoundsElementsAndCopies) {
  // Bounds come as pairs of low and high, both inclusive, so this array has four Bytes at -1, 0, 1
  // and 2.
  Variant a = vcl::VarArrayCreate({-1, 2}, vcl::varByte);
  EXPECT_EQ(vcl::VarArrayDimCount(a), 1);
  EXPECT_EQ(vcl::VarArrayLowBound(a, 1), -1);
  EXPECT_EQ(vcl::VarArrayHighBound(a, 1), 2);
  EXPECT_EQ(vcl::VarType(vcl::VarArrayGet(a, {0})), vcl::varByte);
  // A value put into a typed array is converted to the element type: the text becomes the Byte
  // 200, while 256 below overflows.
  vcl::VarArrayPut(a, u"200", {2});
  EXPECT_EQ(vcl::VarArrayGet(a, {2}).AsInteger(), 200);
  EXPECT_THROW(vcl::VarArrayPut(a, 256, {2}), vcl::EVariantOverflowError);
  EXPECT_THROW(vcl::VarArrayGet(a, {3}), vcl::EVariantBadIndexError);
  EXPECT_THROW(vcl::VarArrayGet(a, {-2}), vcl::EVariantBadIndexError);
  // The number of indices must equal the number of dimensions, and a wrong count raises the same
  // error as an index out of bounds.
  EXPECT_THROW(vcl::VarArrayGet(a, {0, 0}), vcl::EVariantBadIndexError);
  // Dimensions are numbered from 1, so this one-dimensional array has no dimension 2.
  EXPECT_THROW(vcl::VarArrayHighBound(a, 2), vcl::EVariantBadIndexError);

  Variant copy = a;  // an independent copy
  vcl::VarArrayPut(copy, 7, {2});
  EXPECT_EQ(vcl::VarArrayGet(a, {2}).AsInteger(), 200);

  // Redim takes a new high bound, not a count. The array goes from -1..2 to -1..4, keeps its
  // elements and fills the new ones with 0.
  vcl::VarArrayRedim(a, 4);
  EXPECT_EQ(vcl::VarArrayHighBound(a, 1), 4);
  EXPECT_EQ(vcl::VarArrayGet(a, {2}).AsInteger(), 200);
  EXPECT_EQ(vcl::VarArrayGet(a, {4}).AsInteger(), 0);
  // With a low bound of -1, a high bound of -2 means no elements. One less, -3, would be a
  // negative length and is refused.
  vcl::VarArrayRedim(a, -2);  // empty
  EXPECT_EQ(vcl::VarArrayHighBound(a, 1), -2);
  EXPECT_THROW(vcl::VarArrayRedim(a, -3), vcl::EVariantInvalidArgError);

  // Two dimensions; resizing the last keeps every element at its indices.
  Variant m = vcl::VarArrayCreate({1, 2, 0, 1}, vcl::varInteger);
  EXPECT_EQ(vcl::VarArrayDimCount(m), 2);
  EXPECT_EQ(vcl::VarArrayLowBound(m, 2), 0);
  // The indices follow the order of the bounds, so this is row 2 of 1..2 and column 1 of 0..1.
  vcl::VarArrayPut(m, 5, {2, 1});
  vcl::VarArrayPut(m, u"6", {1, 0});
  // The last dimension grows from 0..1 to 0..3. That shifts where elements lie in one of the two
  // storage orders, so both values put above are read back by their indices.
  vcl::VarArrayRedim(m, 3);
  EXPECT_EQ(vcl::VarArrayGet(m, {2, 1}).AsInteger(), 5);
  EXPECT_EQ(vcl::VarType(vcl::VarArrayGet(m, {1, 0})), vcl::varInteger);
  EXPECT_EQ(vcl::VarArrayGet(m, {2, 3}).AsInteger(), 0);

  // Arrays of Variants keep each element's own type, nested arrays included.
  Variant v = vcl::VarArrayOf({1, u"x", vcl::Null(), vcl::VarArrayOf({2.5})});
  // VarArrayOf numbers its elements from 0, so four values give a high bound of 3 and none gives
  // -1.
  EXPECT_EQ(vcl::VarArrayHighBound(v, 1), 3);
  EXPECT_EQ(vcl::VarType(vcl::VarArrayGet(v, {1})), vcl::varUString);
  EXPECT_TRUE(vcl::VarIsNull(vcl::VarArrayGet(v, {2})));
  EXPECT_EQ(vcl::VarArrayGet(vcl::VarArrayGet(v, {3}), {0}).AsDouble(), 2.5);
  EXPECT_EQ(vcl::VarArrayHighBound(vcl::VarArrayOf({}), 1), -1);
}

// An array of Integers held packed answers as an array of Variants whatever is done to it: each
// step below runs on a fresh array -1..2 of 10, 20, 30, 40 beside a copy taken first, and the
// values (with their types) read afterwards must be those of an array of Variants given the same.
TEST(VariantArray, PackedIntegersAnswerAsVariantsThroughEveryOperation) {
  // A step changes the array it is given, and expected lists what must then be there, types
  // included.
  struct Row {
    const char* name;
    std::function<void(Variant&)> step;
    std::vector<Variant> expected;  // the elements after the step, from index -1 on
  };
  // 2^40 does not fit in a 32-bit Integer, so storing it makes the element an Int64 and the array
  // can no longer be plain Integers.
  const Variant big(vcl::Int64(1) << 40);
  // The two ways of growing differ in what they add: Redim gives an Empty element, as for any
  // array of Variants, while VarArrayResizeIntegers gives an Integer 0. Bounds and counts differ
  // too: Redim to 3 makes -1..3, and resizing to 5 makes the same five elements.
  const Row rows[] = {
      {"IntegerPut", [](Variant& AV) { vcl::VarArrayPut(AV, 7, {0}); }, {10, 7, 30, 40}},
      {"Int64Put", [&](Variant& AV) { vcl::VarArrayPut(AV, big, {1}); }, {10, 20, big, 40}},
      {"TextPut", [](Variant& AV) { vcl::VarArrayPut(AV, u"x", {2}); }, {10, 20, 30, Variant(u"x")}},
      {"InPlaceVariant", [](Variant& AV) { *vcl::VarArrayVariantAt(AV, -1) = 2.5; }, {2.5, 20, 30, 40}},
      {"Locked",
       [](Variant& AV) {
         // The locked pointer addresses Variants and starts at the low bound, so position 3 is
         // index 2, since 2 - (-1) = 3.
         static_cast<Variant*>(vcl::VarArrayLock(AV))[3] = Variant(u"y");
         vcl::VarArrayUnlock(AV);
       },
       {10, 20, 30, Variant(u"y")}},
      {"Redim", [](Variant& AV) { vcl::VarArrayRedim(AV, 3); }, {10, 20, 30, 40, Variant()}},
      {"Resized", [](Variant& AV) { ASSERT_TRUE(vcl::VarArrayResizeIntegers(AV, 5)); }, {10, 20, 30, 40, 0}},
      {"Shrunk", [](Variant& AV) { ASSERT_TRUE(vcl::VarArrayResizeIntegers(AV, 2)); }, {10, 20}},
      {"PlaceInteger",
       [](Variant& AV) {
         // A path holds array indices, not positions, so 1 means the third element of -1..2.
         const vcl::Int64 at[] = {1};
         vcl::VarSetInteger(vcl::VarArrayPlacePath(AV, at), -3);
       },
       {10, 20, -3, 40}},
      {"PlaceInt64",
       [&](Variant& AV) {
         const vcl::Int64 at[] = {2};
         vcl::VarArrayPlacePath(AV, at).Set(big);
       },
       {10, 20, 30, big}},
      {"AssignedOver", [](Variant& AV) { AV = vcl::VarArrayCreateIntegers(0, 1); }, {0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The arguments are the low bound and the number of elements, so -1 and 4 give the bounds
    // -1..2.
    Variant a = vcl::VarArrayCreateIntegers(-1, 4);
    for (vcl::Integer i = -1; i <= 2; ++i) vcl::VarArrayPut(a, (i + 2) * 10, {i});
    // The copy is taken before the step, so a step that wrote into storage still shared with it
    // would be caught at the end of the loop.
    const Variant copy = a;
    // An ASSERT inside a step leaves just the step's lambda, and the checks below still run for
    // that row.
    r.step(a);
    // The low bound is read back rather than assumed, because AssignedOver replaces the array with
    // one starting at 0.
    const vcl::Integer low = vcl::VarArrayLowBound(a, 1);
    ASSERT_EQ(vcl::VarArrayHighBound(a, 1) - low + 1, static_cast<vcl::Integer>(r.expected.size()));
    // The array reports itself as an array of Variants whether or not its Integers are packed.
    EXPECT_EQ(vcl::VarType(a), vcl::varArray | vcl::varVariant);
    for (size_t k = 0; k < r.expected.size(); ++k) {
      const Variant v = vcl::VarArrayGet(a, {low + static_cast<vcl::Integer>(k)});
      EXPECT_EQ(vcl::VarType(v), vcl::VarType(r.expected[k])) << k;
      // For an Empty element the type check has already settled the matter, and == would also
      // accept 0 or an empty text.
      if (!vcl::VarIsEmpty(v)) {
        EXPECT_TRUE(v == r.expected[k]) << k;
      }
    }
    for (vcl::Integer i = -1; i <= 2; ++i) EXPECT_EQ(vcl::VarArrayGet(copy, {i}).AsInteger(), (i + 2) * 10);
  }
  // Out of bounds and past the last step raise as for any array; only a packed array resizes so.
  Variant a = vcl::VarArrayCreateIntegers(0, 2);
  // The array has indices 0 and 1, so 2 is out of bounds. The path {0, 0} tries to go one step
  // further into element 0, which is an Integer and not an array.
  const vcl::Int64 outside[] = {2}, deeper[] = {0, 0};
  EXPECT_THROW(vcl::VarArrayPlacePath(a, outside), vcl::EVariantBadIndexError);
  EXPECT_THROW(vcl::VarArrayPlacePath(a, deeper), vcl::EVariantNotAnArrayError);
  EXPECT_THROW(vcl::VarArrayCreateIntegers(0, -1), vcl::EVariantArrayCreateError);
  Variant plain = vcl::VarArrayOf({1, 2});
  // The refusal is a return value, not an exception, and the array keeps its two elements.
  EXPECT_FALSE(vcl::VarArrayResizeIntegers(plain, 5));
  EXPECT_EQ(vcl::VarArrayHighBound(plain, 1), 1);
}

// The same for an array of records of two Integers held in the array's own block: each step runs
// on a fresh array 0..2 of (1, 10), (2, 20), (3, 30) beside a copy taken first; afterwards every
// element must read as the record (or value) an array of Variants given the same would hold.
TEST(VariantArray, PackedRecordsAnswerAsVariantsThroughEveryOperation) {
  using Fields = std::vector<Variant>;  // one element: a record's fields, or one value for a non-record
  // An expected entry of one value stands for an element that is not a record, so a record with a
  // single field cannot be written in this table.
  struct Row {
    const char* name;
    std::function<void(Variant&)> step;
    std::vector<Fields> expected;
  };
  const Variant big(vcl::Int64(1) << 40);
  // Builds a record as a packed array of Integers starting at index 0, with one element for each
  // number given.
  auto record = [](std::initializer_list<vcl::Integer> AFields) {
    Variant r = vcl::VarArrayCreateIntegers(0, static_cast<vcl::Integer>(AFields.size()));
    vcl::Integer k = 0;
    for (vcl::Integer f : AFields) vcl::VarArrayPut(r, f, {k++});
    return r;
  };
  // A path names first the record and then the field: {1, 1} is the 20 in (2, 20), and {2} is the
  // whole record (3, 30).
  const vcl::Int64 field[] = {1, 1}, row[] = {2};
  // Some steps fit the packed form, such as putting a record of two Integers. Others do not, such
  // as a record of three fields, a plain 5 in a record's place, a text or an Int64. The
  // neighbouring records must read the same in both cases.
  const Row rows[] = {
      {"RecordPut", [&](Variant& AV) { vcl::VarArrayPut(AV, record({7, 70}), {0}); }, {{7, 70}, {2, 20}, {3, 30}}},
      {"WiderRecordPut", [&](Variant& AV) { vcl::VarArrayPut(AV, record({7, 8, 9}), {0}); },
       {{7, 8, 9}, {2, 20}, {3, 30}}},
      {"IntegerPut", [](Variant& AV) { vcl::VarArrayPut(AV, 5, {1}); }, {{1, 10}, {5}, {3, 30}}},
      {"FieldInPlace", [&](Variant& AV) { vcl::VarSetInteger(vcl::VarArrayPlacePath(AV, field), -2); },
       {{1, 10}, {2, -2}, {3, 30}}},
      {"FieldWidened", [&](Variant& AV) { vcl::VarArrayPlacePath(AV, field).Set(big); }, {{1, 10}, {2, big}, {3, 30}}},
      {"RecordInPlace",
       [&](Variant& AV) { vcl::VarArrayPut(*vcl::VarArrayPlacePath(AV, row).Var, u"t", {0}); },
       {{1, 10}, {2, 20}, {Variant(u"t"), 30}}},
      {"RecordCopiedOut",
       [&](Variant& AV) {
         // The record read through the path is an independent value, so the 0 written into it must
         // not reach the array.
         Variant r = vcl::VarArrayPathValue(AV, row);
         vcl::VarArrayPut(r, 0, {0});
         EXPECT_EQ(vcl::VarArrayPathValue(AV, field).AsInteger(), 20);
       },
       {{1, 10}, {2, 20}, {3, 30}}},
      {"RecordPutOnPath", [&](Variant& AV) { vcl::VarArrayPathPut(AV, row, record({5, 50})); },
       {{1, 10}, {2, 20}, {5, 50}}},
      {"TextPutOnPathToField", [&](Variant& AV) { vcl::VarArrayPathPut(AV, field, Variant(u"z")); },
       {{1, 10}, {2, Variant(u"z")}, {3, 30}}},
      {"Locked",
       [](Variant& AV) {
         // While locked, each element is a Variant holding a record, so a field is changed by an
         // ordinary put into element 1.
         vcl::VarArrayPut(static_cast<Variant*>(vcl::VarArrayLock(AV))[1], 4, {1});
         vcl::VarArrayUnlock(AV);
       },
       {{1, 10}, {2, 4}, {3, 30}}},
      {"Resized", [](Variant& AV) { ASSERT_TRUE(vcl::VarArrayResizeIntegers(AV, 4, 2)); },
       {{1, 10}, {2, 20}, {3, 30}, {0, 0}}},
      {"Shrunk", [](Variant& AV) { ASSERT_TRUE(vcl::VarArrayResizeIntegers(AV, 1, 2)); }, {{1, 10}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The third argument is the number of fields, giving three records of two Integers at 0..2.
    Variant a = vcl::VarArrayCreateIntegers(0, 3, 2);
    for (vcl::Integer i = 0; i < 3; ++i) vcl::VarArrayPut(a, record({i + 1, (i + 1) * 10}), {i});
    const Variant copy = a;
    r.step(a);
    ASSERT_EQ(vcl::VarArrayHighBound(a, 1) + 1, static_cast<vcl::Integer>(r.expected.size()));
    for (size_t k = 0; k < r.expected.size(); ++k) {
      const Variant e = vcl::VarArrayGet(a, {static_cast<vcl::Integer>(k)});
      const Fields& want = r.expected[k];
      // A single expected value means the step replaced the record by a plain value, so the
      // element is compared as a whole.
      if (want.size() == 1) {
        EXPECT_TRUE(e == want[0]) << k;
        continue;
      }
      ASSERT_EQ(vcl::VarArrayHighBound(e, 1) + 1, static_cast<vcl::Integer>(want.size())) << k;
      for (size_t f = 0; f < want.size(); ++f) {
        const Variant v = vcl::VarArrayGet(e, {static_cast<vcl::Integer>(f)});
        EXPECT_EQ(vcl::VarType(v), vcl::VarType(want[f])) << k << "." << f;
        EXPECT_TRUE(v == want[f]) << k << "." << f;
      }
    }
    // The second field of each copied record must still be 10, 20 and 30, whatever the step did to
    // the array.
    for (vcl::Integer i = 0; i < 3; ++i) EXPECT_EQ(vcl::VarArrayGet(vcl::VarArrayGet(copy, {i}), {1}).AsInteger(), (i + 1) * 10);
  }
  // A field past the record and an index past the field raise as they do in records of Variants.
  Variant a = vcl::VarArrayCreateIntegers(0, 1, 2);
  // With one record of two fields, {0, 2} names a field past the last one, and {0, 1, 0} tries to
  // index into an Integer.
  const vcl::Int64 pastField[] = {0, 2}, intoField[] = {0, 1, 0};
  EXPECT_THROW(vcl::VarArrayPlacePath(a, pastField), vcl::EVariantBadIndexError);
  EXPECT_THROW(vcl::VarArrayPathValue(a, pastField), vcl::EVariantBadIndexError);
  EXPECT_THROW(vcl::VarArrayPlacePath(a, intoField), vcl::EVariantNotAnArrayError);
  // Resizing with a field count other than the array's own is refused by the result, not by an
  // exception.
  EXPECT_FALSE(vcl::VarArrayResizeIntegers(a, 3, 3));
  // A record may have at most kMaxPackedFields fields, and one more is an error on creation.
  EXPECT_THROW(vcl::VarArrayCreateIntegers(0, 1, vcl::kMaxPackedFields + 1), vcl::EVariantArrayCreateError);
}

TEST(VariantArray, BadCreationAndNonArrays) {
  struct Row {
    std::vector<vcl::Integer> bounds;
    vcl::TVarType type;
  };
  // The bounds fail when there are none, when their number is odd, or when the high bound is more
  // than one below the low, as in {5, 3}. Empty, Null and String are not accepted as element
  // types, nor is a type that already carries the array flag. The last row asks for 65536 times
  // 65536 elements, which is 2^32.
  const Row bad[] = {
      {{}, vcl::varByte},         {{0}, vcl::varByte},        {{0, 1, 2}, vcl::varByte},
      {{5, 3}, vcl::varByte},     {{0, 1}, vcl::varEmpty},    {{0, 1}, vcl::varNull},
      {{0, 1}, vcl::varString},   {{0, 1}, vcl::varArray | vcl::varByte},
      {{0, 65535, 0, 65535}, vcl::varVariant},  // more elements than an array may hold
  };
  for (const Row& r : bad) {
    try {
      vcl::VarArrayCreate(r.bounds, r.type);
      ADD_FAILURE() << "created with " << r.bounds.size() << " bounds";
    } catch (const vcl::EVariantArrayCreateError& e) {
      EXPECT_EQ(e.Message(), u"Error creating variant or safe array");
    }
  }
  // A high bound exactly one below the low is allowed, unlike {5, 3} above.
  EXPECT_EQ(vcl::VarArrayHighBound(vcl::VarArrayCreate({5, 4}, vcl::varByte), 1), 4);  // empty is fine
  // Asking for the number of dimensions is allowed on any Variant and gives 0 for a non-array,
  // while asking for a bound raises.
  EXPECT_EQ(vcl::VarArrayDimCount(Variant(1)), 0);
  try {
    vcl::VarArrayLowBound(Variant(1), 1);
    ADD_FAILURE();
  } catch (const vcl::EVariantNotAnArrayError& e) {
    EXPECT_EQ(e.Message(), u"Variant is not an array");
  }
  Variant one = 1;
  EXPECT_THROW(vcl::VarArrayRedim(one, 3), vcl::EVariantNotAnArrayError);
  EXPECT_THROW(vcl::VarArrayLock(one), vcl::EVariantNotAnArrayError);
}

TEST(VariantInPlace, ElementsReachedAndIntegersWrittenOverEveryKind) {
  Variant a = vcl::VarArrayCreate({-1, 1}, vcl::varVariant);
  *vcl::VarArrayVariantAt(a, 1) = u"x";
  EXPECT_EQ(VariantU8(vcl::VarArrayGet(a, {1}).AsString()), "x");
  // Neighbouring elements lie side by side in memory, so a pointer to one can be stepped to the
  // next.
  EXPECT_EQ(vcl::VarArrayVariantAt(a, -1) + 1, vcl::VarArrayVariantAt(a, 0));
  EXPECT_THROW(vcl::VarArrayVariantAt(a, 2), vcl::EVariantBadIndexError);
  EXPECT_THROW(vcl::VarArrayVariantAt(a, -2), vcl::EVariantBadIndexError);
  // Direct access needs a one-dimensional array of Variants. An array of Bytes has no Variants to
  // point at, and the two-dimensional one is refused although its elements are Variants.
  Variant notVariants[] = {vcl::VarArrayCreate({0, 1}, vcl::varByte), vcl::VarArrayCreate({0, 1, 0, 1}, vcl::varVariant),
                           Variant(1), Variant(u"x")};
  for (Variant& v : notVariants) EXPECT_THROW(vcl::VarArrayVariantAt(v, 0), vcl::EVariantNotAnArrayError);

  Variant values[] = {Variant(2.5), Variant(u"text"), vcl::Null(), Variant(), vcl::VarArrayOf({1}), Variant(true), Variant(5)};
  for (Variant& v : values) {
    // The old value may own a text or an array, so writing the Integer has to release it and set
    // the new type, not just overwrite the number.
    vcl::VarSetInteger(v, -7);
    EXPECT_EQ(vcl::VarType(v), vcl::varInteger);
    EXPECT_EQ(v.AsInteger(), -7);
    EXPECT_TRUE(v == Variant(-7));
  }
}

TEST(VariantArray, LockGivesTheBytesAndPinsTheArray) {
  Variant a = vcl::VarArrayCreate({0, 2}, vcl::varByte);
  // The low bound is 0, so byte positions and array indices agree here.
  auto* bytes = static_cast<vcl::Byte*>(vcl::VarArrayLock(a));
  bytes[0] = 1;
  bytes[2] = 3;
  // The pointer from the lock must stay valid, so whatever would resize or release the array
  // raises. The array is left as it was, which is why it can still be unlocked and read below.
  EXPECT_THROW(vcl::VarArrayRedim(a, 5), vcl::EVariantArrayLockedError);
  EXPECT_THROW(a.Clear(), vcl::EVariantArrayLockedError);
  EXPECT_THROW(a = Variant(1), vcl::EVariantArrayLockedError);
  const Variant copy = a;  // copying a locked array is fine; the copy is not locked
  vcl::VarArrayUnlock(a);
  // Unlocks must match locks, and one too many raises.
  EXPECT_THROW(vcl::VarArrayUnlock(a), vcl::EVariantUnexpectedError);
  EXPECT_EQ(vcl::VarArrayGet(copy, {2}).AsInteger(), 3);
  EXPECT_EQ(vcl::VarArrayGet(a, {0}).AsInteger(), 1);
  // The same assignment that raised under the lock works once the array is unlocked.
  a = Variant(1);
  EXPECT_EQ(a.VarType(), vcl::varInteger);

  Variant v = vcl::VarArrayOf({u"a", 2});
  auto* items = static_cast<Variant*>(vcl::VarArrayLock(v));
  EXPECT_EQ(items[0].AsString(), u"a");
  vcl::VarArrayUnlock(v);
}

// A custom type whose values point at a shared counted record, as reference-counted object wrappers do.
struct TCounted {
  // Starts at 1 for the Variant the record is made for.
  int Refs = 1;
  int64_t Value = 0;
};
// Counts the records deleted by Clear across the whole program, so a test that checks it sets it
// to 0 first.
int gCountedFreed = 0;

// A value holds a pointer to a TCounted. Copy adds a reference and Clear drops one, so the number
// of Variants sharing a record can be read from Refs.
class TCountedVariantType : public vcl::TCustomVariantType {
  VCL_CLASS(TCountedVariantType, vcl::TCustomVariantType)
 public:
  // Does not check that the record belongs to this class, so callers must pass a value of this
  // type. The pointer is borrowed and adds no reference.
  static TCounted* Of(const Variant& AV) { return static_cast<TCounted*>(AV.CustomData().VPointer); }
  // The record's first reference passes to the new Variant, so nothing is added here.
  Variant New(int64_t AValue) {
    return Variant::FromCustom({VarType(), new TCounted{1, AValue}, nullptr});
  }
  // Drops one reference and deletes the record with the last one. The count is a plain int, so
  // values sharing a record must stay on one thread.
  void Clear(vcl::TVarData& AV) noexcept override {
    auto* c = static_cast<TCounted*>(AV.VPointer);
    if (--c->Refs == 0) {
      delete c;
      ++gCountedFreed;
    }
  }
  // Copies the pointer and adds a reference to the shared record. The old content of ADest is not
  // released here, so it must not hold a value still in need of clearing.
  void Copy(vcl::TVarData& ADest, const vcl::TVarData& ASource, bool) override {
    ADest = ASource;
    ++static_cast<TCounted*>(ASource.VPointer)->Refs;
  }
  // Int64 is the one target supported. The exception raised for the others is what VarToStr
  // reports for such a value.
  void CastTo(Variant& ADest, const Variant& ASource, vcl::TVarType AVarType) override {
    if (AVarType != vcl::varInt64) throw vcl::EVariantError(u"only Int64");
    ADest = Variant(Of(ASource)->Value);
  }
  bool LeftPromotion(const Variant& AV, vcl::TVarOp, vcl::TVarType& ARequired) override {
    return Accepts(AV, ARequired);
  }
  bool RightPromotion(const Variant& AV, vcl::TVarOp, vcl::TVarType& ARequired) override {
    return Accepts(AV, ARequired);
  }
  // Equality compares the numbers in the records, so two separate records holding 7 are equal.
  // Other operators go to the base class, which raises for <.
  bool CompareOp(const Variant& ALeft, const Variant& ARight, vcl::TVarOp AOp) override {
    // An operand is either of this type or, as Accepts allows, a Byte, which is read as a number.
    auto value = [&](const Variant& AX) { return AX.VarType() == VarType() ? Of(AX)->Value : AX.AsInt64(); };
    if (AOp == vcl::opCmpEQ) return value(ALeft) == value(ARight);
    if (AOp == vcl::opCmpNE) return value(ALeft) != value(ARight);
    return vcl::TCustomVariantType::CompareOp(ALeft, ARight, AOp);
  }

 private:
  // Asks for the operand in its own type and agrees just for this type and Byte. An Integer is
  // therefore refused, and comparing with one raises.
  bool Accepts(const Variant& AV, vcl::TVarType& ARequired) const {
    ARequired = AV.VarType();
    return AV.VarType() == VarType() || AV.VarType() == vcl::varByte;
  }
};

TEST(VariantCustomType, CountsCopiesAndClears) {
  gCountedFreed = 0;
  TCountedVariantType type;
  // Constructing the object registers it and assigns the type code, which lies in the range kept
  // for custom types.
  EXPECT_GE(type.VarType(), vcl::CMinVarType);
  EXPECT_EQ(vcl::FindCustomVariantType(type.VarType()), &type);
  {
    Variant a = type.New(7);
    EXPECT_TRUE(vcl::VarIsCustom(a));
    // The name of a custom type is its class name, as given to VCL_CLASS.
    EXPECT_EQ(vcl::VarTypeAsText(a.VarType()), u"TCountedVariantType");
    Variant b = a;
    EXPECT_EQ(TCountedVariantType::Of(a)->Refs, 2);
    Variant arr = vcl::VarArrayOf({a});  // arrays of Variants copy through the type too
    // The references are a, b and the array's element.
    EXPECT_EQ(TCountedVariantType::Of(a)->Refs, 3);
    b.Clear();
    arr.Clear();
    EXPECT_EQ(TCountedVariantType::Of(a)->Refs, 1);
    EXPECT_EQ(gCountedFreed, 0);
    // Moving hands over the reference without touching the count and leaves the source Empty.
    Variant moved = std::move(a);
    EXPECT_TRUE(vcl::VarIsEmpty(a));
    EXPECT_EQ(TCountedVariantType::Of(moved)->Refs, 1);
  }
  // The record is freed exactly once, when the last Variant leaves the inner block while the type
  // object still exists.
  EXPECT_EQ(gCountedFreed, 1);
}

// Copies and assignments between every pair of kinds: numbers and Booleans are copied by their
// bits, while texts, arrays and counted custom values must still be shared, copied and released.
TEST(VariantCustomType, AssignmentsBetweenEveryKindKeepValuesAndCounts) {
  gCountedFreed = 0;
  TCountedVariantType type;
  {
    const Variant counted = type.New(5);
    // The custom value comes last, and the loop below relies on that place. Its copy in the table
    // is the second reference beside counted itself.
    const std::vector<Variant> samples = {Variant(),        vcl::Null(),  Variant(42), Variant(int64_t(1) << 40),
                                          Variant(2.5),     Variant(true), Variant(u"some text"), Variant(u"short"),
                                          Variant::FromAnsi("8-bit text", 1250),
                                          vcl::VarArrayOf({1, u"x"}), counted};
    // Types are compared first, so the later checks need to look at one side's kind. Arrays are
    // judged by element 1 alone, and custom values by sharing the same record, not by equal
    // numbers.
    auto same = [](const Variant& AA, const Variant& AB) {
      if (AA.VarType() != AB.VarType()) return false;
      if (vcl::VarIsArray(AA)) return vcl::VarArrayGet(AA, {1}).AsString() == vcl::VarArrayGet(AB, {1}).AsString();
      if (vcl::VarIsCustom(AA)) return TCountedVariantType::Of(AA) == TCountedVariantType::Of(AB);
      if (vcl::VarIsEmpty(AA) || vcl::VarIsNull(AA)) return true;
      return vcl::VarToStr(AA) == vcl::VarToStr(AB);
    };
    for (size_t from = 0; from < samples.size(); ++from) {
      for (size_t to = 0; to < samples.size(); ++to) {
        SCOPED_TRACE(testing::Message() << "from " << from << " onto " << to);
        // The target first holds one kind and is then given another, so each kind is released by
        // an assignment of each other kind, and of its own.
        Variant target = samples[to];
        target = samples[from];
        EXPECT_TRUE(same(target, samples[from]));
        Variant copy(target);
        EXPECT_TRUE(same(copy, samples[from]));
        // When the custom value is the source, target and copy add two references to the standing
        // two. Otherwise the count must be back at 2, which also proves that a custom value
        // overwritten in target was released.
        EXPECT_EQ(TCountedVariantType::Of(counted)->Refs, from == samples.size() - 1 ? 4 : 2);
      }
    }
    EXPECT_EQ(TCountedVariantType::Of(counted)->Refs, 2);  // `counted` and its place in the table
    EXPECT_EQ(Variant(-7).AsInteger(), -7);
    EXPECT_EQ(Variant(int64_t(1) << 40).AsInt64(), int64_t(1) << 40);
    EXPECT_EQ(Variant(-7).AsInt64(), -7);
    EXPECT_TRUE(Variant(true).AsBoolean());
    EXPECT_FALSE(Variant(false).AsBoolean());
    // 2^40 is readable as an Int64 but too large for an Integer, and it raises instead of being
    // cut short.
    EXPECT_THROW(Variant(int64_t(1) << 40).AsInteger(), vcl::EVariantOverflowError);
  }
  EXPECT_EQ(gCountedFreed, 1);
}

TEST(VariantCustomType, CastsAndComparesThroughTheType) {
  TCountedVariantType type;
  // a and b are separate records with the same number, so their equality below cannot come from a
  // shared pointer.
  const Variant a = type.New(7), b = type.New(7), zero = type.New(0);
  EXPECT_EQ(vcl::VarAsType(a, vcl::varInt64).AsInt64(), 7);
  EXPECT_THROW(vcl::VarToStr(a), vcl::EVariantError);
  EXPECT_TRUE(a == b);
  // Testing both orders takes the custom operand through LeftPromotion and RightPromotion.
  EXPECT_TRUE(zero == Variant(uint8_t(0)));  // a Byte on either side
  EXPECT_TRUE(Variant(uint8_t(0)) == zero);
  EXPECT_FALSE(a == Variant(uint8_t(0)));
  EXPECT_THROW((void)(a == Variant(7)), vcl::EVariantInvalidOpError);  // promotion refused
  EXPECT_THROW((void)(a < b), vcl::EVariantInvalidOpError);           // operator not supported
  // A custom value is accepted only under the code of a registered type.
  EXPECT_THROW(Variant::FromCustom({vcl::CMaxVarType, nullptr, nullptr}), vcl::EVariantBadVarTypeError);
  EXPECT_THROW(Variant(1).CustomData(), vcl::EVariantBadVarTypeError);
}

TEST(VariantCustomType, ValuesOutlivingTheirTypeAreDropped) {
  TCounted record{1, 3};  // not on the heap: nothing may free it once the type is gone
  Variant survivor;
  {
    TCountedVariantType type;
    // The Variant takes over the record's single reference, so Clear would run on it if the type
    // were still there.
    survivor = Variant::FromCustom({type.VarType(), &record, nullptr});
    EXPECT_TRUE(vcl::VarIsCustom(survivor));
  }
  // Being custom depends on the type being registered, so the answer changes although survivor
  // itself was not touched.
  EXPECT_FALSE(vcl::VarIsCustom(survivor));
  const Variant copyAfter = survivor;  // the type is gone: the copy is Empty
  EXPECT_TRUE(vcl::VarIsEmpty(copyAfter));
  // Comparing needs the type's own methods, so without them it raises.
  EXPECT_THROW((void)(survivor == Variant(1)), vcl::EVariantInvalidOpError);
  survivor = Variant();
  EXPECT_EQ(record.Refs, 1);  // no Clear ran
}

TEST(Variant, InterfacesAreCounted) {
  struct TThing : vcl::TInterfacedObject {};
  vcl::IPtr<TThing> thing = vcl::New<TThing>();
  {
    Variant v(vcl::IPtr<vcl::IInterface>(thing.get()));
    Variant w = v;
    // The references are thing, v and w. The counts go back to 1 when the block ends.
    EXPECT_EQ(thing->RefCount(), 3);
    EXPECT_TRUE(v == w);
    EXPECT_EQ(w.AsInterface().get(), static_cast<vcl::IInterface*>(thing.get()));
  }
  EXPECT_EQ(thing->RefCount(), 1);
}

// This interface and the next each derive from IInterface on their own, so an object with both
// contains a separate IInterface for each.
struct IFirst : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7C2E4A61-93B5-4D18-A0F7-5E6B3C9D1A24}");
};
struct ISecond : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D41B8F03-6A2C-4E97-B5D0-2F8C7E1A9B36}");
};
// Offers both interfaces from a single counted object, so pointers to it can differ although the
// object is the same.
class TTwoFaced : public vcl::TInterfacedObject, public IFirst, public ISecond {
  VCL_CLASS(TTwoFaced, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IFirst, ISecond)
};

TEST(Variant, InterfacesOfOneObjectAreEqualWhicheverInterfaceHoldsThem) {
  vcl::IPtr<TTwoFaced> obj = vcl::New<TTwoFaced>();
  // Going through IPtr<IFirst> picks the IInterface inside IFirst, and the next line picks the one
  // inside ISecond.
  const Variant first{vcl::IPtr<vcl::IInterface>{vcl::IPtr<IFirst>{obj}}};
  const Variant second{vcl::IPtr<vcl::IInterface>{vcl::IPtr<ISecond>{obj}}};
  // Without this difference the equality below would hold by plain pointer comparison and prove
  // nothing, so the test stops here if the pointers agree.
  ASSERT_NE(first.AsInterface().get(), second.AsInterface().get());  // two sub-objects, one object
  EXPECT_TRUE(first == second);
  // A second object of the same class is not equal, so equality rests on the object and not on its
  // class.
  EXPECT_FALSE(first == Variant(vcl::IPtr<vcl::IInterface>(vcl::New<TTwoFaced>())));
  EXPECT_FALSE(first == Variant(vcl::IPtr<vcl::IInterface>()));
  // The three references are obj, first and second.
  EXPECT_EQ(obj->RefCount(), 3);  // the comparisons keep no reference
}

}  // namespace
