// Tests of the string toolkit (QRLString).
#include "runtime/QRLString.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "base/AnsiString.h"
#include "base/Classes.h"
#include "base/Currency.h"
#include "base/Exceptions.h"
#include "base/Variant.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QvHashSet.h"
#include "runtime/QvListString.h"

namespace qrl {
namespace {

using vcl::TStringList;

// Turns a list into a vector, so that one comparison covers the number, the order and the text of
// the lines.
std::vector<String> Lines(const vcl::TStrings& AList) { return AList.ToStringArray(); }

// ---- field splitting ----

struct SplitCase {
  // An empty vector of fields means that the list must end up without lines, which differs from
  // one empty field.
  const char16_t* text;
  std::vector<String> fields;
};

class TrapStrToStringsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TrapStrToStringsTest, CutsFieldsWithoutQuotingOrTrimming) {
  TStringList list;
  // The line added beforehand must be gone afterwards. The row with the empty text, which expects
  // no fields, shows that the list is cleared even when there is nothing to cut.
  list.Add(u"stale");
  QRLString::TrapStrToStrings(GetParam().text, u';', list);
  EXPECT_EQ(Lines(list), GetParam().fields);
}

// A separator ends a field instead of standing between two. So "a;b;" has two fields, "a;b;;" has
// a third, empty one, and ";" is a single empty field. Quote marks are ordinary characters: the
// quoted x;y is cut in the middle and each half keeps its mark.
INSTANTIATE_TEST_SUITE_P(
    QRLString, TrapStrToStringsTest,
    ::testing::Values(SplitCase{u"", {}}, SplitCase{u"a;b;", {u"a", u"b"}},
                      SplitCase{u"a;b;;", {u"a", u"b", u""}}, SplitCase{u"a;;b", {u"a", u"", u"b"}},
                      SplitCase{u";a", {u"", u"a"}}, SplitCase{u";", {u""}},
                      SplitCase{u"\"x;y\"; z ", {u"\"x", u"y\"", u" z "}}));

TEST(QRLStringTest, TrapStrCutsOneFieldAndItsSeparator) {
  // TrapStr shortens the variable it is given: the field is returned and the text after the
  // separator stays. The last field has no separator and leaves the variable empty, so a loop can
  // run until then.
  String s = u"a;b";
  EXPECT_EQ(QRLString::TrapStr(s, u';'), u"a");
  EXPECT_EQ(s, u"b");
  EXPECT_EQ(QRLString::TrapStr(s, u';'), u"b");
  EXPECT_EQ(s, u"");
  s = u" \tx \t;rest";
  // Blanks and tabs go from both sides of the field, in whatever mix they stand.
  EXPECT_EQ(QRLString::TrapStrTrim(s, u';'), u"x");
  EXPECT_EQ(s, u"rest");
}

class SplitTest : public ::testing::TestWithParam<std::pair<const char16_t*, std::vector<String>>> {};

TEST_P(SplitTest, PiecesBetweenDelimiters) {
  TStringList list;
  QRLString::Split(GetParam().first, u",,", &list);
  EXPECT_EQ(Lines(list), GetParam().second);
}

// The two-character delimiter is matched whole, from left to right: "a,,,,b,," reads as a,
// delimiter, delimiter, b, delimiter, which gives "a", "" and "b". A delimiter at the end adds no
// empty piece, one at the start does, and the single comma in "a,b" does not cut.
INSTANTIATE_TEST_SUITE_P(
    QRLString, SplitTest,
    ::testing::Values(std::pair<const char16_t*, std::vector<String>>{u"", {}},
                      std::pair<const char16_t*, std::vector<String>>{u"a,,,,b,,", {u"a", u"", u"b"}},
                      std::pair<const char16_t*, std::vector<String>>{u",,a", {u"", u"a"}},
                      std::pair<const char16_t*, std::vector<String>>{u"a,b", {u"a,b"}}));

TEST(QRLStringTest, SplitWithOneCharacterAnEmptyDelimiterAndNoList) {
  TStringList list;
  QRLString::Split(u"a,,b,", u",", &list);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a", u"", u"b"}));
  // An empty delimiter cuts nothing, so the whole text is one piece. The same list is passed
  // again, and the pieces of the call before must not remain in it.
  QRLString::Split(u"abc", u"", &list);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"abc"}));
  EXPECT_THROW(QRLString::Split(u"a", u",", nullptr), vcl::EAssertionFailed);
}

// Whether a delimiter is written depends on the text joined so far, not on the item. In "", "a",
// "b" the text is still empty when "a" comes, so no comma precedes it. After "a" even an empty
// item gets one, hence "a,". Splitting the result again therefore does not bring back leading
// empty items.
TEST(QRLStringTest, JoinWritesTheDelimiterOnlyAfterNonBlankText) {
  struct Row {
    std::vector<String> items;
    const char16_t* joined;
  } rows[] = {
      {{u"", u"a", u"b"}, u"a,b"},
      {{u" ", u"a"}, u" a"},
      {{u"a", u""}, u"a,"},
      {{u"a", u"", u"b"}, u"a,,b"},
      {{}, u""},
  };
  for (const Row& r : rows) {
    TStringList list;
    for (const String& s : r.items) list.Add(s);
    EXPECT_EQ(QRLString::Join(&list, u","), r.joined);
  }
  EXPECT_EQ(QRLString::Join(nullptr, u","), u"");
}

TEST(QRLStringTest, SplitIntoAListAndJoinListsAndSets) {
  vcl::IPtr<IQvListString> pieces = QRLString::Split(u"a,,b,", u",");
  ASSERT_TRUE(pieces);
  EXPECT_EQ(pieces->ToArray(), (std::vector<String>{u"a", u"", u"b"}));
  // A text without pieces gives a list with no items, not a null pointer, so the count can be
  // asked at once.
  EXPECT_EQ(QRLString::Split(u"", u",")->GetCount(), 0);
  vcl::IPtr<IQvList<String>> asList = pieces;
  // The last argument chooses whether each item is put in single quotes before it is joined.
  EXPECT_EQ(QRLString::Join(asList, u";", false), u"a;;b");
  EXPECT_EQ(QRLString::Join(asList, u";", true), u"'a';'';'b'");
  vcl::IPtr<IQvList<String>> leadingEmpty = QRLString::Split(u",x", u",");
  // The first item is empty, so the text is still blank when "x" comes and no semicolon is
  // written.
  EXPECT_EQ(QRLString::Join(leadingEmpty, u";", false), u"x");
  EXPECT_EQ(QRLString::Join(leadingEmpty, u";", true), u"'';'x'");  // quotes are not blank
  EXPECT_EQ(QRLString::Join(vcl::IPtr<IQvList<String>>(), u";", true), u"");

  vcl::IPtr<IQvHashSet<String>> set = vcl::New<TQvHashSet<String>>(0);
  set->Add(u"only");
  // The function shapes each item before it is joined. With a single item the result does not
  // depend on the set's order.
  EXPECT_EQ(QRLString::Join(set, u",", [](String AS) { return u"<" + AS + u">"; }), u"<only>");
  set->Add(u"");
  set->Add(u"two");
  // Only the length is compared, because the order of a hash set is not to be relied on: 4 + 0 + 3
  // characters and two commas make 9. A null function leaves the items as they are.
  const String joined = QRLString::Join(set, u",", nullptr);
  EXPECT_EQ(joined.size(), String(u"only,,two").size());  // every item, in the set's order
  EXPECT_EQ(QRLString::Join(vcl::IPtr<IQvHashSet<String>>(), u",", nullptr), u"");
}

// ---- search and replace ----

struct ReplaceCase {
  const char16_t* text;
  const char16_t* search;
  const char16_t* replace;
  // An empty set of options means: ignore case, match inside words and replace the first
  // occurrence only.
  TQRLSROptions options;
  const char16_t* result;
  Integer count;
};

class SearchReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(SearchReplaceTest, ReplacesByCaseWordAndAllRules) {
  const ReplaceCase& c = GetParam();
  // Starts at a value no row expects, so that a call which leaves the count unset fails even where
  // 0 is right.
  Integer count = -1;
  EXPECT_EQ(QRLString::SearchReplace(c.text, c.search, c.replace, c.options, count), c.result);
  EXPECT_EQ(count, c.count);
}

// With srWord an occurrence needs a word boundary on both sides. In "aa-xaa aa" the hyphen and the
// blank are boundaries, while the middle "aa" follows an x and stays, so two are replaced. In
// "aaaa" the first pair is followed by a letter and stays; the second begins where the first ended
// and reaches the end of the text, hence "aab". An empty search text finds nothing and the count
// is 0.
INSTANTIATE_TEST_SUITE_P(
    QRLString, SearchReplaceTest,
    ::testing::Values(
        ReplaceCase{u"Aa aa", u"aa", u"x", {srAll}, u"x x", 2},
        ReplaceCase{u"Aa aa", u"aa", u"x", {srAll, srCase}, u"Aa x", 1},
        ReplaceCase{u"Aa aa", u"aa", u"x", {}, u"x aa", 1},
        ReplaceCase{u"aa-xaa aa", u"aa", u"b", {srAll, srWord}, u"b-xaa b", 2},
        ReplaceCase{u"xaa aa", u"aa", u"b", {srWord}, u"xaa aa", 0},  // the first one fails: stop
        ReplaceCase{u"aaaa", u"aa", u"a", {srAll}, u"aa", 2},         // replaced text is not searched
        // An occurrence right after the previous one counts as standing at a word start.
        ReplaceCase{u"aaaa", u"aa", u"b", {srAll, srWord}, u"aab", 1},
        ReplaceCase{u"abab", u"ab", u"x", {srAll, srWord}, u"abx", 1},
        ReplaceCase{u"ab ab", u"ab", u"x", {srAll, srWord}, u"x x", 2},
        ReplaceCase{u"abc", u"", u"x", {srAll}, u"abc", 0},
        ReplaceCase{u"čaj ČAJ", u"Čaj", u"tea", {srAll}, u"tea tea", 2},  // locale upper case
        ReplaceCase{u"(a)§a§", u"a", u"b", {srAll, srWord}, u"(b)§b§", 2}));

TEST(QRLStringTest, SearchSkipsFailingOccurrencesAndCountsFromTheStart) {
  // The occurrence at 2 follows an x and fails the word rule, yet the search goes on to 5.
  // SearchReplace with srWord alone stops at such a failure.
  EXPECT_EQ(QRLString::Search(u"xaa aa", u"aa", {srWord}, 1), 5);
  EXPECT_EQ(QRLString::Search(u"xaa aa", u"AA", {srCase}, 1), 0);
  EXPECT_EQ(QRLString::Search(u"xaa aa", u"AA", {}, 1), 2);
  // The result is relative to the start position. The searched part is "a aa", where "aa" stands
  // at 3; in the whole text that is 3 + 3 - 1 = 5.
  EXPECT_EQ(QRLString::Search(u"xaa aa", u"aa", {}, 3), 3);   // counted from position 3
  EXPECT_EQ(QRLString::Search(u"xaa aa", u"aa", {srWord}, 2), 1);  // the start of the searched text is a word start
  // A start beyond the end of the text finds nothing and is no error.
  EXPECT_EQ(QRLString::Search(u"abc", u"c", {}, 9), 0);
}

TEST(QRLStringTest, RemoveDuplicateCharactersCollapsesRunsAlsoAcrossCase) {
  EXPECT_EQ(QRLString::RemoveDuplicateCharacters(u"a  b   c", u" "), u"a b c");
  // Each character of the second argument is collapsed on its own; "-." is not taken as a
  // sequence.
  EXPECT_EQ(QRLString::RemoveDuplicateCharacters(u"x--y..z", u"-."), u"x-y.z");
  EXPECT_EQ(QRLString::RemoveDuplicateCharacters(u"aA", u"a"), u"aA");  // no "aa": untouched
  // The exact pair "aa" at the end is what sets the collapsing off; the mixed-case neighbours then
  // go as well, down to one letter.
  EXPECT_EQ(QRLString::RemoveDuplicateCharacters(u"aAaa", u"a"), u"a");
}

// ---- padding and shaping ----

TEST(QRLStringTest, Padding) {
  // PadL, PadR and PadC also shorten. PadL keeps the start of a longer text. PadC gives the odd
  // character to the right side, both ways: "ab" to 5 gets one star before and two after, and
  // "abcdef" to 3 loses one character before and two after, leaving "bcd". FillChar never
  // lengthens: from position 5 only two of the nine characters fit into "abcdef". The last
  // argument of GetDelimitedSubstr accepts a missing closing delimiter, but not a missing opening
  // one. SortChars ignores case; by character codes "B" would come first.
  struct Row {
    // The calls run while the table is built, so one that throws ends the test before any row is
    // compared.
    String got, expected;
  } rows[] = {
      {QRLString::PadL(u"12345", 3, u'0'), u"123"},
      {QRLString::PadL(u"7", 3, u'0'), u"007"},
      {QRLString::PadR(u"7", 3, u'0'), u"700"},
      {QRLString::PadR(u"12345", 0, u'0'), u""},
      {QRLString::PadC(u"ab", 5, u'*'), u"*ab**"},
      {QRLString::PadC(u"ab", 6, u'*'), u"**ab**"},
      {QRLString::PadC(u"abcdef", 2, u'*'), u"cd"},
      {QRLString::PadC(u"abcdef", 3, u'*'), u"bcd"},
      {QRLString::PadC(u"abc", 0, u'*'), u""},
      {QRLString::PadC(u"abc", -1, u'*'), u""},  // to the Integer's lower end, without overflowing
      {QRLString::PadC(u"abc", INT32_MIN, u'*'), u""},
      {QRLString::PadL(u"abc", INT32_MIN, u'*'), u""},
      {QRLString::PadR(u"abc", INT32_MIN, u'*'), u""},
      {QRLString::Replicate(u'x', -1), u""},
      {QRLString::LineBreak(2), u"\r\n\r\n"},
      {QRLString::FillChar(u"abcdef", 5, 9, u'-'), u"abcd--"},
      {QRLString::FillChar(u"abc", 4, 1, u'-'), u"abc"},
      {QRLString::FillChar(u"abc", 2, -3, u'-'), u"abc"},
      {QRLString::Trim(u"xxaxbxx", u"x"), u"axb"},
      {QRLString::TrimL(u"xxa", u""), u"xxa"},
      {QRLString::TrimR(u"axyyx", u"xy"), u"a"},
      {QRLString::StripNonAlphaNumeric(String(u"a-č1") + u'\0' + u"b"), u"a1"},
      {QRLString::UpperFirstCharacter(u"čaj"), u"čaj"},
      {QRLString::UpperFirstCharacter(u"ab"), u"Ab"},
      {QRLString::GetDelimitedSubstr(u"a[b]c]", u"[", u"]", false), u"b"},
      {QRLString::GetDelimitedSubstr(u"a[bc", u"[", u"]", false), u""},
      {QRLString::GetDelimitedSubstr(u"a[bc", u"[", u"]", true), u"bc"},
      {QRLString::GetDelimitedSubstr(u"abc", u"[", u"]", true), u""},
      {QRLString::SortChars(u"cBa"), u"aBc"},
  };
  // The row number is added because the values alone do not tell which call failed.
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
  // Positions count from 1. Position 0 is refused, while 4 in a text of three characters, just
  // past its end, is accepted and changes nothing.
  EXPECT_THROW(QRLString::FillChar(u"abc", 0, 1, u'-'), vcl::EAssertionFailed);
}

TEST(QRLStringTest, PrefixesSuffixesAndQuotes) {
  // The affix comes first, the text second. Only the text is upper-cased before RemovePrefix
  // compares, so the affix must be given in capitals: "AB" cuts "abc" to "c", "ab" cuts nothing.
  // QuotedStr leaves inner quotes single, whereas SysQuotedStrWhenContainsChars doubles them. A
  // lone quote mark does not count as quoted text, so QuotedStrIfNeed still wraps it. DeQuotedStr
  // takes off only a complete outer pair. EncodeNotAsciiAsHex writes the given prefix and four
  // hexadecimal digits for each character outside ASCII.
  struct Row {
    String got, expected;
  } rows[] = {
      {QRLString::RemovePrefix(u"ab", u"abc"), u"abc"},  // a lower-case prefix never matches
      {QRLString::RemovePrefix(u"AB", u"abc"), u"c"},
      {QRLString::RemovePrefix(u"ABCD", u"abc"), u"abc"},
      {QRLString::RemoveSufix(u"BC", u"abc"), u"a"},
      {QRLString::EnsureNoPrefix(u"ČA", u"čaj"), u"j"},
      {QRLString::EnsureNoSuffix(u"AJ", u"čaj"), u"č"},
      {QRLString::EnsureNoSuffix(u"x", u"čaj"), u"čaj"},
      {QRLString::AddSuffix(u"/", u"a/"), u"a/"},
      {QRLString::AddSuffix(u"/", u"a"), u"a/"},
      {QRLString::QuotedStr(u"O'Neil"), u"'O'Neil'"},
      {QRLString::DoubleQuotedStr(u"a\"b"), u"\"a\"b\""},
      {QRLString::QuotedStrIfNeed(u"'"), u"'''"},
      {QRLString::QuotedStrIfNeed(u"'x'"), u"'x'"},
      {QRLString::DeQuotedStr(u"''"), u""},
      {QRLString::DeQuotedStr(u"'a'b'"), u"a'b"},
      {QRLString::DeQuotedStr(u"'a"), u"'a"},
      {QRLString::SysQuotedStrWhenContainsChars(u"O'Neil", u" '"), u"'O''Neil'"},
      {QRLString::SysQuotedStrWhenContainsChars(u"plain", u" '"), u"plain"},
      {QRLString::EncodeNotAsciiAsHex(u"aé€", u"\\u"), u"a\\u00E9\\u20AC"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
}

// ---- tests and counts ----

TEST(QRLStringTest, CharacterClassTests) {
  // A sign may stand only in front and needs a digit after it.
  EXPECT_FALSE(QRLString::IsInteger(u"-"));
  EXPECT_TRUE(QRLString::IsInteger(u"-12"));
  EXPECT_TRUE(QRLString::IsInteger(u"+0"));
  EXPECT_FALSE(QRLString::IsInteger(u""));
  EXPECT_FALSE(QRLString::IsInteger(u"1-"));
  // IsNumeric accepts the empty text, which IsInteger refuses, so a caller that needs a digit must
  // test for emptiness itself.
  EXPECT_TRUE(QRLString::IsNumeric(u""));
  EXPECT_FALSE(QRLString::IsNumeric(u"١"));  // only ASCII digits
  // IsBlank also takes control characters such as U+0001; IsBlankEx refuses that one.
  EXPECT_TRUE(QRLString::IsBlank(u"\t\u0001"));
  EXPECT_FALSE(QRLString::IsBlankEx(u"\t\u0001"));
  EXPECT_TRUE(QRLString::IsBlankEx(u" \r\n\t"));
  EXPECT_FALSE(QRLString::IsBlank(u"\u00A0"));
  EXPECT_TRUE(QRLString::IsHexString(u"09afAF"));
  EXPECT_FALSE(QRLString::IsHexString(u"0g"));
  // Four digits make one UTF-16 character, low byte first: 4100 is "A" and 6200 is "b". The high
  // byte must be 00, so 4101 fails, and so does a length that is not a multiple of four.
  EXPECT_TRUE(QRLString::IsWideHexString(u"41006200"));
  EXPECT_FALSE(QRLString::IsWideHexString(u"41016200"));
  EXPECT_FALSE(QRLString::IsWideHexString(u"410"));
  EXPECT_TRUE(QRLString::IsWideHexString(u""));

  TQvCharPattern digits;
  for (char c = '0'; c <= '9'; ++c) digits.set(static_cast<unsigned char>(c));
  EXPECT_TRUE(QRLString::ValidateThruPattern(u"0123", digits));
  EXPECT_FALSE(QRLString::ValidateThruPattern(u"01a", digits));
  // The low byte of U+0130 is 0x30, the code of "0", which is in the pattern. A test of the low
  // byte alone would accept it.
  EXPECT_FALSE(QRLString::ValidateThruPattern(u"\u0130", digits));  // beyond 8 bits, bit 0x30 aside
  EXPECT_TRUE(QRLString::ValidateThruPattern(u"", digits));

  // Digits of other scripts count here, unlike in IsNumeric: "1" and the Arabic-Indic two make 2.
  EXPECT_EQ(QRLString::DigitCount(u"a1٢"), 2);
  EXPECT_EQ(QRLString::CapsLetterCount(u"ČaB1"), 2);
  EXPECT_EQ(QRLString::LowLetterCount(u"ČaBž"), 2);
  EXPECT_EQ(QRLString::SpecCharCount(u"a b\u201D\"'\u2019!"), 4);
  // The sizes are pinned so that a character added to or lost from either set is noticed.
  EXPECT_EQ(QRLString::WordDelimiters.size(), 31u);
  EXPECT_EQ(QRLString::SpecialChars.size(), 33u);
}

TEST(QRLStringTest, Positions) {
  EXPECT_EQ(QRLString::Pos(u"", u"abc"), 0);
  // PosEx counts its result from the start of the text, not from the start position as Search
  // does. A start of 0 finds nothing instead of being taken as 1.
  EXPECT_EQ(QRLString::PosEx(u"a", u"aba", 2), 3);
  EXPECT_EQ(QRLString::PosEx(u"a", u"aba", 0), 0);
  // The last occurrence may overlap an earlier one: in "aaa" it begins at 2.
  EXPECT_EQ(QRLString::PosAtR(u"aa", u"aaa"), 2);
  EXPECT_EQ(QRLString::PosAtR(u"x", u"aaa"), 0);
  // The first argument is a set of characters, not a sequence: y at 3 is the first hit and x at 4
  // the last. The Inv forms look for a character outside the set.
  EXPECT_EQ(QRLString::CharPos(u"xy", u"abyx"), 3);
  EXPECT_EQ(QRLString::CharPosR(u"xy", u"abyx"), 4);
  EXPECT_EQ(QRLString::CharPosInv(u" ", u"  a "), 3);
  EXPECT_EQ(QRLString::CharPosInv(u" ", u""), 0);
  EXPECT_EQ(QRLString::CharPosInvR(u" ", u"  a "), 3);
  EXPECT_EQ(QRLString::CharCount(u'a', u"banana"), 3);
  // A length greater than the text gives the whole text, and a negative one gives an empty text.
  EXPECT_EQ(QRLString::Left(u"abc", 5), u"abc");
  EXPECT_EQ(QRLString::Right(u"abc", 2), u"bc");
  EXPECT_EQ(QRLString::Right(u"abc", -1), u"");
  EXPECT_EQ(QRLString::Rest(u"abc", 2), u"bc");
}

TEST(QRLStringTest, ComparisonsAndConversions) {
  EXPECT_TRUE(QRLString::Same(u"abc", u"ABC", false));
  EXPECT_FALSE(QRLString::Same(u"č", u"Č", false));  // only A-Z fold
  EXPECT_FALSE(QRLString::Same(u"abc", u"ABC", true));
  // String sort: punctuation counts, "ch" follows "h" in Czech but not in the invariant order.
  EXPECT_EQ(QRLString::CompareStrWithStringSort(u"chata", u"hora", true), 1);
  // The last argument chooses between the Czech order (true) and the invariant one (false).
  EXPECT_EQ(QRLString::CompareStrWithStringSort(u"chata", u"hora", false), -1);
  EXPECT_NE(QRLString::CompareStrWithStringSort(u"co-op", u"coop", true), 0);
  // Case only breaks a tie, with the small letter first. The text comparison drops that step but
  // still tells accents apart.
  EXPECT_EQ(QRLString::CompareStrWithStringSort(u"a", u"A", true), -1);
  EXPECT_EQ(QRLString::CompareTextWithStringSort(u"a", u"A", true), 0);
  EXPECT_EQ(QRLString::CompareTextWithStringSort(u"á", u"A", false), 1);

  // The bytes are UTF-16, low byte first, without a byte order mark: "č" is U+010D and becomes 0D
  // 01.
  EXPECT_EQ(QRLString::BytesOf(u"Ač"), (vcl::TBytes{0x41, 0x00, 0x0D, 0x01}));
  EXPECT_EQ(QRLString::StringOf({0x41, 0x00, 0x0D, 0x01}), u"Ač");
  // A single byte is half a character and becomes the replacement character instead of raising an
  // error.
  EXPECT_EQ(QRLString::StringOf({0x41}), u"\uFFFD");
  EXPECT_EQ(QRLString::StringOf({}), u"");
  EXPECT_EQ(QRLString::ByteLength(u"abc"), 6);
  // StrLen stops at the first zero character, so the "c" after it is not counted.
  EXPECT_EQ(QRLString::StrLen(u"ab\0c"), 2u);
  EXPECT_EQ(QRLString::StrLen(static_cast<const char*>(nullptr)), 0u);
  EXPECT_THROW(QRLString::StrToInt(u"x"), vcl::EConvertError);
  EXPECT_EQ(QRLString::StrToIntDef(u"x", 7), 7);

  // The bytes must come back unchanged, which shows that no conversion takes place on the way.
  EXPECT_EQ(QRLString::AnsiBytesOf(QRLString::AnsiStringOf({0xE8, 0x61})), (vcl::TBytes{0xE8, 0x61}));
  EXPECT_EQ(QRLString::AnsiStringOf({0xE8}).ToString(), u"č");
  const TQvAnsiString q = QRLString::QvAnsiStringOf({0x8A, 0x9A});
  EXPECT_EQ(q.codePage, 1250);
  // The bytes 8A and 9A are "Š" and "š" in code page 1250; ISO 8859-2 has control codes there, so
  // this pair tells the two apart.
  EXPECT_EQ(q.ToString(), u"Šš");
  EXPECT_EQ(QRLString::CurrToStr(vcl::StrToCurr(u"12,5")), u"12,5");
  EXPECT_EQ(QRLString::StrToCurrDef(u"x", vcl::Currency()), vcl::Currency());
  EXPECT_THROW(QRLString::StrToCurr(u"x"), vcl::EConvertError);
  EXPECT_EQ(QRLString::VarToStr(vcl::Variant()), u"");
  String grown = u"ab";
  QRLString::SetLength(grown, 3);
  // The added character is expected to be a zero character, which counts in the length.
  EXPECT_EQ(grown, String(u"ab") + u'\0');
  QRLString::SetLength(grown, -1);
  EXPECT_EQ(grown, u"");

  const String r = QRLString::Random(64);
  // Stops the test on a wrong length, because the loop below would pass over an empty text without
  // checking anything.
  ASSERT_EQ(r.size(), 64u);
  for (Char c : r) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'));
  EXPECT_EQ(QRLString::Random(0), u"");
}

}  // namespace
}  // namespace qrl
