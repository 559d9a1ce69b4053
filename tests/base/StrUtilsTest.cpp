/*
 * Tests text helpers for searching, repeating, comparing ends, containment, reversing and cutting
 * pieces, mostly as tables of inputs and expected results. Positions count from 1 and 0 means not
 * found. Functions with Text in the name ignore letter case and those with Str compare exactly.
 * Out-of-range counts and offsets give an empty or shortened result, or 0, instead of an error.
 */
#include "base/StrUtils.h"

#include <gtest/gtest.h>

namespace {

using vcl::String;

// The offset is where the search starts, and the result still counts from the start of the text:
// from 3 the second semicolon is found at 4. An offset under 1 or past the text gives 0, as does
// an empty pattern.
TEST(StrUtils, PosExSearchesFromTheOffset) {
  EXPECT_EQ(vcl::PosEx(u";", u"a;b;c"), 2);
  EXPECT_EQ(vcl::PosEx(u";", u"a;b;c", 3), 4);
  EXPECT_EQ(vcl::PosEx(u";", u"a;b;c", 5), 0);
  EXPECT_EQ(vcl::PosEx(u";", u"a;b;c", 6), 0);
  EXPECT_EQ(vcl::PosEx(u";", u"a;b;c", 0), 0);
  EXPECT_EQ(vcl::PosEx(u"", u"a;b;c", 1), 0);
}

// A count of 0 or less gives an empty text.
TEST(StrUtils, DupeString) {
  EXPECT_EQ(vcl::DupeString(u"ab", 3), u"ababab");
  EXPECT_EQ(vcl::DupeString(u"ab", 1), u"ab");
  EXPECT_EQ(vcl::DupeString(u"ab", 0), u"");
  EXPECT_EQ(vcl::DupeString(u"ab", -2), u"");
  EXPECT_EQ(vcl::DupeString(u"", 1000000), u"");
}

// The Text columns are the results without regard to case, the Str columns those of an exact
// comparison.
struct AffixRow {
  const char16_t* sub;
  const char16_t* text;
  bool startsText, endsText, startsStr, endsStr;
};

TEST(StrUtils, PrefixAndSuffixTests) {
  static const AffixRow rows[] = {
      {u"ab", u"abc", true, false, true, false},
      {u"AB", u"abc", true, false, false, false},
      {u"BC", u"abc", false, true, false, false},
      {u"bc", u"abc", false, true, false, true},
      {u"", u"abc", true, true, true, true},         // the empty text is a prefix of every text
      {u"", u"", true, true, true, true},
      {u"abcd", u"abc", false, false, false, false},  // longer than the text
      {u"ČES", u"česky", true, false, false, false},  // the locale's case
      {u"KŮŇ", u"žluťoučký kůň", false, true, false, false},
      {u"e", u"éclair", false, false, false, false},  // accents count
      {u"abc", u"abc", true, true, true, true},
  };
  for (const AffixRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    // The forms with and without the Ansi prefix must agree, so both are held to the same column.
    EXPECT_EQ(vcl::AnsiStartsText(r.sub, r.text), r.startsText);
    EXPECT_EQ(vcl::StartsText(r.sub, r.text), r.startsText);
    EXPECT_EQ(vcl::AnsiEndsText(r.sub, r.text), r.endsText);
    EXPECT_EQ(vcl::EndsText(r.sub, r.text), r.endsText);
    EXPECT_EQ(vcl::StartsStr(r.sub, r.text), r.startsStr);
    EXPECT_EQ(vcl::EndsStr(r.sub, r.text), r.endsStr);
  }
}

// These functions take the text first and the part second, the reverse of the prefix and suffix
// tests. An empty part is not contained in a text, although it counts as its prefix.
TEST(StrUtils, Containment) {
  struct Row { const char16_t* text; const char16_t* sub; bool text_, str; };
  static const Row rows[] = {
      {u"Hello World", u"o w", true, false},
      {u"Hello World", u"o W", true, true},
      {u"Příliš ŽLUŤOUČKÝ", u"žluť", true, false},
      {u"abc", u"", false, false},
      {u"", u"a", false, false},
      {u"ab", u"abc", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    EXPECT_EQ(vcl::ContainsText(r.text, r.sub), r.text_);
    EXPECT_EQ(vcl::ContainsStr(r.text, r.sub), r.str);
  }
}

// A character beyond U+FFFF takes two code units whose order must survive: reversing "a", pair,
// "b" unit by unit would swap the halves. In the last row the halves stand in the wrong order, so
// they are two lone units and change places.
TEST(StrUtils, ReverseStringKeepsSurrogatePairs) {
  struct Row { const char16_t* s; const char16_t* reversed; };
  static const Row rows[] = {
      {u"", u""},
      {u"a", u"a"},
      {u"abč", u"čba"},
      {u"a\U0001F600b", u"b\U0001F600a"},
      {u"\U0001F600\U00010400", u"\U00010400\U0001F600"},
      {u"x\xD800", u"\xD800x"},        // a lone surrogate is one character
      {u"\xDC00\xD800", u"\xD800\xDC00"},
  };
  for (const Row& r : rows) EXPECT_EQ(vcl::ReverseString(r.s), r.reversed) << "row " << (&r - rows);
}

// A count is limited to 0 through the length of the text. The largest int is included because
// adding to it, or taking it from a position, could overflow.
TEST(StrUtils, LeftRightAndMiddlePieces) {
  struct Row { int count; const char16_t* left; const char16_t* right; };
  static const Row rows[] = {
      {0, u"", u""}, {-1, u"", u""}, {2, u"ab", u"de"}, {5, u"abcde", u"abcde"},
      {9, u"abcde", u"abcde"}, {0x7FFFFFFF, u"abcde", u"abcde"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vcl::LeftStr(u"abcde", r.count), r.left) << r.count;
    EXPECT_EQ(vcl::RightStr(u"abcde", r.count), r.right) << r.count;
  }
  EXPECT_EQ(vcl::MidStr(u"abcde", 2, 3), u"bcd");
  // A start under 1 is taken as 1, and the full count of 2 still applies.
  EXPECT_EQ(vcl::MidStr(u"abcde", 0, 2), u"ab");
  // Two characters are left from position 4, so the count of 9 is cut to 2.
  EXPECT_EQ(vcl::MidStr(u"abcde", 4, 9), u"de");
  EXPECT_EQ(vcl::MidStr(u"abcde", 6, 1), u"");
}

}  // namespace
