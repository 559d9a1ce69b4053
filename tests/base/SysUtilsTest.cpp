/*
 * Pins down the string, comparison, encoding, number and boolean helpers of the vcl namespace,
 * mostly by tables whose rows run through a function and its close relatives. Positions count
 * UTF-16 units from 1, and a search that finds nothing gives 0. Where a table cannot cover enough,
 * a test compares with a second way to the same answer: a plain UTF-8 encoder, the collator
 * reached by a prefixed control character, or a round trip back to the input. The boolean tests
 * depend on process-wide format settings, so a fixture pins and restores them.
 */
#include "base/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "base/FormatSettings.h"
#include "base/Utf.h"

namespace {

using vcl::String;

// ---- Pieces and positions ----------------------------------------------------------------------

struct SysUtilsCopyRow {
  const char16_t* s;
  int index, count;
  const char16_t* copy;     // Copy(s, index, count)
  const char16_t* deleted;  // s after Delete(s, index, count)
};

// Copy raises a low index to 1 but does not shorten the count for it: index -5 with count 3 gives
// "abc", where a range reckoned from -5 would end before the text and give nothing. Delete differs
// on purpose of the table: the same arguments leave the text whole, so the two results do not
// always add up to the input.
TEST(SysUtils, CopyAndDeleteClampTheirRanges) {
  static const SysUtilsCopyRow rows[] = {
      {u"abcdef", 2, 3, u"bcd", u"aef"},
      {u"abcdef", 1, 6, u"abcdef", u""},
      {u"abcdef", 4, 100, u"def", u"abc"},        // past the end: cut
      {u"abcdef", 0, 2, u"ab", u"abcdef"},        // Copy takes index < 1 as 1; Delete does nothing
      {u"abcdef", -5, 3, u"abc", u"abcdef"},
      {u"abcdef", 3, 0, u"", u"abcdef"},
      {u"abcdef", 3, -1, u"", u"abcdef"},
      {u"abcdef", 7, 1, u"", u"abcdef"},          // beyond the end
      {u"abcdef", 6, 1, u"f", u"abcde"},
      {u"", 1, 1, u"", u""},
      {u"abcdef", 2, 0x7FFFFFFF, u"bcdef", u"a"},  // no overflow in index + count
  };
  for (const SysUtilsCopyRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "index " << r.index << " count " << r.count);
    EXPECT_EQ(vcl::Copy(r.s, r.index, r.count), r.copy);
    // Delete edits its argument in place, so each row needs a fresh copy.
    String s = r.s;
    vcl::Delete(s, r.index, r.count);
    EXPECT_EQ(s, r.deleted);
  }
  // Without a count, Copy takes the rest of the text, with the index clamped as above.
  EXPECT_EQ(vcl::Copy(u"abcdef", 3), u"cdef");
  EXPECT_EQ(vcl::Copy(u"abcdef", -1), u"abcdef");
  EXPECT_EQ(vcl::Copy(u"abcdef", 7), u"");
}

// Position 1 puts the text in front and position 4, one past the last unit of "abc", appends it.
// Anything lower counts as 1 and anything higher as 4, so the inserted text is never lost.
TEST(SysUtils, InsertClampsThePosition) {
  struct Row { int index; const char16_t* result; };
  static const Row rows[] = {{1, u"XYabc"}, {2, u"aXYbc"}, {4, u"abcXY"}, {0, u"XYabc"},
                             {-3, u"XYabc"}, {99, u"abcXY"}};
  for (const Row& r : rows) {
    String s = u"abc";
    vcl::Insert(u"XY", s, r.index);
    EXPECT_EQ(s, r.result) << "index " << r.index;
  }
}

TEST(SysUtils, PosFindsFirstOccurrenceFromOffset) {
  // The result counts from the start of s, not from the offset: "b" in "abcabc" from 3 skips the
  // match at 2 and gives 5. An offset below 1 finds nothing, unlike the index of Copy, which is
  // raised to 1. An empty sub is not found either, and a match may overlap an earlier one, as "aa"
  // in "aaa" from 2 shows.
  struct Row { const char16_t* sub; const char16_t* s; int offset; int pos; };
  static const Row rows[] = {
      {u"b", u"abcabc", 1, 2},  {u"b", u"abcabc", 3, 5}, {u"bc", u"abcabc", 5, 5},
      {u"b", u"abcabc", 6, 0},  {u"x", u"abcabc", 1, 0}, {u"", u"abc", 1, 0},
      {u"a", u"", 1, 0},        {u"b", u"abc", 0, 0},    {u"b", u"abc", -1, 0},
      {u"c", u"abc", 4, 0},     {u"abcd", u"abc", 1, 0}, {u"aa", u"aaa", 2, 2},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vcl::Pos(r.sub, r.s, r.offset), r.pos) << "offset " << r.offset;
    // Leaving out the offset must mean the same as 1, so only those rows can be compared with the
    // short form.
    if (r.offset == 1) {
      EXPECT_EQ(vcl::Pos(r.sub, r.s), r.pos);
    }
  }
  // Each of these letters is one UTF-16 unit but two bytes in UTF-8; a position counted in bytes
  // would be 3.
  EXPECT_EQ(vcl::AnsiPos(u"č", u"ščř"), 2);
}

TEST(SysUtils, StringOfChar) {
  EXPECT_EQ(vcl::StringOfChar(u'0', 3), u"000");
  EXPECT_EQ(vcl::StringOfChar(u'0', 0), u"");
  EXPECT_EQ(vcl::StringOfChar(u'0', -4), u"");
}

// ---- Trimming and case -------------------------------------------------------------------------

TEST(SysUtils, TrimRemovesSpacesAndControlCharacters) {
  // The three results of a row share one rule: units up to U+0020 go, and the first higher one
  // stops the trimming at that end. Space inside the text stays. U+00A0 lies above the limit, so
  // it is kept although it looks like a space.
  struct Row { const char16_t* s; const char16_t* both; const char16_t* left; const char16_t* right; };
  static const Row rows[] = {
      {u"  a b  ", u"a b", u"a b  ", u"  a b"},
      {u"\t\r\n\x01x\x1F ", u"x", u"x\x1F ", u"\t\r\n\x01x"},
      {u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0"},  // no-break space stays
      {u" \t ", u"", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vcl::Trim(r.s), r.both);
    EXPECT_EQ(vcl::TrimLeft(r.s), r.left);
    EXPECT_EQ(vcl::TrimRight(r.s), r.right);
  }
  // The explicit length is needed because a string made from a bare pointer would end at the first
  // U+0000 and be empty here.
  EXPECT_EQ(vcl::Trim(String(u"\0a\0", 3)), u"a");  // U+0000 is below the space too
}

// Accented letters pass through both functions unchanged; AnsiUpperCase and AnsiLowerCase, tested
// next, are the ones that map them.
TEST(SysUtils, UpperAndLowerCaseTouchOnlyAsciiLetters) {
  EXPECT_EQ(vcl::UpperCase(u"abz AZ 09 _ čšé"), u"ABZ AZ 09 _ čšé");
  EXPECT_EQ(vcl::LowerCase(u"ABZ az 09 _ ČŠÉ"), u"abz az 09 _ ČŠÉ");
}

TEST(SysUtils, AnsiCaseMapsOneCodeUnitForOne) {
  // Each row gives the text and its two mappings. A surrogate pair is mapped as one character, so
  // the Deseret letters change case although they take two units each, while half a pair on its
  // own is copied and does not disturb its neighbours.
  struct Row { const char16_t* s; const char16_t* upper; const char16_t* lower; };
  static const Row rows[] = {
      {u"Žluťoučký kůň úpěl", u"ŽLUŤOUČKÝ KŮŇ ÚPĚL", u"žluťoučký kůň úpěl"},
      {u"Straße", u"STRAßE", u"straße"},          // ß would upper-case to two letters: stays
      {u"ŉ", u"ŉ", u"ŉ"},                          // likewise
      {u"ΟΔΟΣ", u"ΟΔΟΣ", u"οδοσ"},                // no final-sigma rule
      {u"ǅ", u"Ǆ", u"ǆ"},                         // title-case digraph
      {u"İı", u"İI", u"iı"},
      {u"\U00010428\U00010400", u"\U00010400\U00010400", u"\U00010428\U00010428"},  // Deseret pair
      {u"a\xD800z\xDC00", u"A\xD800Z\xDC00", u"a\xD800z\xDC00"},  // lone surrogates stay
  };
  for (const Row& r : rows) {
    const String upper = vcl::AnsiUpperCase(r.s), lower = vcl::AnsiLowerCase(r.s);
    EXPECT_EQ(upper, r.upper);
    EXPECT_EQ(lower, r.lower);
    // The length must not change in either direction. "Straße" has 6 units and keeps 6, where the
    // full mapping to "STRASSE" would make it 7.
    EXPECT_EQ(upper.size(), std::char_traits<char16_t>::length(r.s));
    EXPECT_EQ(lower.size(), std::char_traits<char16_t>::length(r.s));
  }
}

// ---- Comparison --------------------------------------------------------------------------------

int Sgn(int AV) { return AV < 0 ? -1 : (AV > 0 ? 1 : 0); }

TEST(SysUtils, OrdinalAndAsciiComparisons) {
  // str and text are the signs expected of CompareStr and CompareText. For "a" and "B" they
  // differ: as they stand, 61 is above 42 and gives 1, but upper-cased, 41 is below 42 and gives
  // -1.
  struct Row { const char16_t* a; const char16_t* b; int str; int text; };
  static const Row rows[] = {
      {u"abc", u"abc", 0, 0},   {u"abc", u"ABC", 1, 0},   {u"a", u"B", 1, -1},
      {u"ab", u"abc", -1, -1},  {u"", u"", 0, 0},         {u"", u"a", -1, -1},
      {u"_", u"a", -1, 1},      // CompareText upper-cases: "_" (5F) sorts after "A" (41)
      {u"č", u"Č", 1, 1},       // non-ASCII letters keep their case
      {u"Z", u"a", -1, 1},      {u"\uFFFF", u"a", 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    // These two functions are held only to the sign of the result, so Sgn reduces whatever size
    // they return. Swapping the arguments must flip the sign, or sorting with them would be
    // unreliable.
    EXPECT_EQ(Sgn(vcl::CompareStr(r.a, r.b)), r.str);
    EXPECT_EQ(Sgn(vcl::CompareStr(r.b, r.a)), -r.str);
    EXPECT_EQ(Sgn(vcl::CompareText(r.a, r.b)), r.text);
    EXPECT_EQ(Sgn(vcl::CompareText(r.b, r.a)), -r.text);
    EXPECT_EQ(vcl::SameStr(r.a, r.b), r.str == 0);
    EXPECT_EQ(vcl::SameText(r.a, r.b), r.text == 0);
  }
}

// Works on its own copy and returns it sorted. The sort is stable, so texts that compare equal
// keep their input order; as the callers pass reversed lists, an unwanted tie between neighbours
// shows up as a wrong order.
std::vector<String> SortedBy(std::vector<String> AV, vcl::Integer (*ACmp)(vcl::StringView, vcl::StringView)) {
  std::stable_sort(AV.begin(), AV.end(), [ACmp](const String& AA, const String& AB) { return ACmp(AA, AB) < 0; });
  return AV;
}

TEST(SysUtils, AnsiCompareStrSortsInCzechOrder) {
  const std::vector<String> expected = {u"a", u"A", u"á", u"b", u"c", u"C", u"č", u"Č", u"d",
                                        u"h", u"hz", u"ch", u"Ch", u"CH", u"i", u"r", u"ř", u"s",
                                        u"š", u"z", u"ž"};
  std::vector<String> shuffled(expected.rbegin(), expected.rend());
  // Cuts the reversed list after its first seven entries, "ž" to "i", and swaps the two parts, so
  // the input starts with "CH" and is neither sorted nor simply reversed.
  std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
  EXPECT_EQ(SortedBy(shuffled, vcl::AnsiCompareStr), expected);
  // In Czech "ch" is a letter of its own that follows "h", so "hrad" comes first; comparing single
  // units would put "c" before "h" and give the opposite. The results here are exactly -1, 0 or 1,
  // not just a sign.
  EXPECT_EQ(vcl::AnsiCompareStr(u"hrad", u"chata"), -1);
  EXPECT_EQ(vcl::AnsiCompareStr(u"chata", u"hrad"), 1);
  EXPECT_EQ(vcl::AnsiCompareStr(u"abc", u"abc"), 0);
  EXPECT_EQ(vcl::AnsiCompareStr(u"é", u"e\u0301"), 0);  // canonically equivalent
  EXPECT_EQ(vcl::AnsiCompareStr(u"", u"a"), -1);
}

TEST(SysUtils, AnsiComparisonsMayRunOnSeveralThreadsAtOnce) {
  // The first use on racing threads creates the shared collators once; comparisons then share them.
  const std::vector<String> expected = {u"a", u"á", u"c", u"č", u"h", u"ch", u"CH", u"i", u"ř", u"ž"};
  std::vector<String> input(expected.rbegin(), expected.rend());
  // One counter for each thread. A thread writes only its own element, and the elements are
  // separate objects, so no lock is needed.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < failures.size(); ++t)
    threads.emplace_back([&, t] {
      // Many rounds make it likelier that the threads really overlap. Failures are counted here
      // and reported by the main thread.
      for (int i = 0; i < 200; ++i) {
        if (SortedBy(input, vcl::AnsiCompareStr) != expected) ++failures[t];
        if (vcl::AnsiCompareText(u"CHATA", u"chata") != 0) ++failures[t];
      }
    });
  // Joining first makes the counters complete and their reading free of a race.
  for (std::thread& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(SysUtils, AnsiComparisonsWeighHyphenAndApostropheLast) {
  // Word sort: "co-op" stays beside "coop" instead of sorting before every "co..." word.
  const std::vector<String> expected = {u"co", u"co-op", u"coop", u"cop", u"d'art", u"dart", u"darts"};
  // Reversed, so that two words wrongly taken as equal would stay in the wrong order after the
  // stable sort.
  std::vector<String> input(expected.rbegin(), expected.rend());
  EXPECT_EQ(SortedBy(input, vcl::AnsiCompareStr), expected);
  EXPECT_EQ(SortedBy(input, vcl::AnsiCompareText), expected);
  // The hyphen weighs little but is not ignored: it decides when all else is equal, so the two
  // words are neighbours and still different, in both the exact and the case-blind comparison.
  EXPECT_NE(vcl::AnsiCompareStr(u"co-op", u"coop"), 0);
  EXPECT_FALSE(vcl::AnsiSameText(u"CO-OP", u"coop"));
  // Other punctuation and the space count as characters.
  EXPECT_EQ(vcl::AnsiCompareStr(u"a b", u"ab"), -1);
  EXPECT_EQ(vcl::AnsiCompareStr(u"a.c", u"ab"), -1);
}

TEST(SysUtils, AnsiCompareTextIgnoresCaseOnly) {
  struct Row { const char16_t* a; const char16_t* b; int result; };
  // The first differing letter decides before anything after it is looked at. In "Cz" and "čA"
  // that is "c" against "č", two separate letters in Czech, so the result is -1 although "z"
  // follows "A".
  static const Row rows[] = {
      {u"Žluťoučký KŮŇ", u"žluťoučký kůň", 0},
      {u"CHATA", u"chata", 0},
      {u"co-OP", u"CO-op", 0},
      {u"e", u"é", -1},             // accents count
      {u"E", u"é", -1},
      {u"a", u"\uFF41", -1},        // so does the width: full-width a
      {u"hrad", u"CHATA", -1},      // "ch" after "h"
      {u"Cz", u"čA", -1},
      {u"b", u"A", 1},
      {u"abc", u"ABCD", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    EXPECT_EQ(vcl::AnsiCompareText(r.a, r.b), r.result);
    // The exact opposite is expected for swapped arguments, so a row covers both directions.
    EXPECT_EQ(vcl::AnsiCompareText(r.b, r.a), -r.result);
    EXPECT_EQ(vcl::AnsiSameText(r.a, r.b), r.result == 0);
  }
}

// Texts of printable ASCII are compared without the collator. A leading control character, which
// the collator ignores completely, sends the same pair through the collator for the reference.
TEST(SysUtils, PrintableAsciiComparesAsTheCollatorDoes) {
  // Checks the detour itself before it serves as the reference: the control character must weigh
  // nothing, and "ch" behind it must still sort after "hz". If either failed, the comparisons
  // below would prove nothing, hence ASSERT. The literal is split because "a" and "b" would
  // otherwise be read as further hex digits of the escape.
  ASSERT_EQ(vcl::AnsiCompareStr(u"\x01" u"ab", u"ab"), 0);
  ASSERT_EQ(vcl::AnsiCompareStr(u"\x01" u"hz", u"\x01" u"ch"), -1);
  const auto viaCollator = [](const String& AS) { return u"\x01" + AS; };
  // Compares the direct result with the one through the collator, for both the exact and the
  // case-blind function. A failing ASSERT leaves only this lambda, so the loops that call it go on
  // with the next pair.
  const auto expectSame = [&](const String& AA, const String& AB) {
    ASSERT_EQ(vcl::AnsiCompareStr(AA, AB), vcl::AnsiCompareStr(viaCollator(AA), viaCollator(AB)))
        << vcl::StringToUtf8(AA) << " | " << vcl::StringToUtf8(AB);
    ASSERT_EQ(vcl::AnsiCompareText(AA, AB), vcl::AnsiCompareText(viaCollator(AA), viaCollator(AB)))
        << vcl::StringToUtf8(AA) << " | " << vcl::StringToUtf8(AB);
  };
  // Every pair of single characters and spellings of "ch".
  std::vector<String> units;
  // The 95 printable characters and the 4 spellings of "ch" make 99 units and so 9801 ordered
  // pairs, each unit against itself included. "ch" must be listed apart because it counts as one
  // letter but takes two characters.
  for (char16_t c = 0x20; c <= 0x7E; ++c) units.push_back(String(1, c));
  for (const char16_t* ch : {u"ch", u"cH", u"Ch", u"CH"}) units.push_back(ch);
  for (const String& a : units)
    for (const String& b : units) expectSame(a, b);
  // Short words mostly of the letters that make "ch", the word sort's special characters, case
  // pairs and punctuation; the second word often a small edit of the first.
  std::mt19937 random(20261212);
  const String common = u"cChH-'aAzZ09 _.,xX";
  const auto character = [&] {
    // One draw in three takes any printable character, 0x20 plus 0 to 94, which ends at 0x7E. The
    // others come from the list above, so "ch", hyphens and case pairs turn up often. Both sources
    // stay within printable ASCII, the range this test is about.
    return random() % 3 == 0 ? static_cast<char16_t>(0x20 + random() % 95) : common[random() % common.size()];
  };
  for (int i = 0; i < 20000; ++i) {
    String a, b;
    // The length is drawn once, before the loop, and gives words of 0 to 8 characters; the empty
    // word is a wanted case.
    for (size_t n = random() % 9; n > 0; --n) a += character();
    // Two independent words usually differ in the first letters. Starting from a copy gives pairs
    // that agree except for case or one added character, where the later, weaker differences have
    // to decide.
    if (random() % 2 == 0) {
      b = a;
      if (!b.empty() && random() % 2 == 0) {
        char16_t& c = b[random() % b.size()];
        // Setting bit 0x20 folds a letter to lower case for the test, and flipping it changes the
        // case: "C" (43) becomes "c" (63). Other characters must be left alone, because the flip
        // could take them out of the printable range: "0" (30) would become 10 and "_" (5F) would
        // become 7F.
        if ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') c ^= 0x20;
      }
      // There is one more place to insert than there are characters, so the new one may also land
      // at the end, or in an empty word.
      if (random() % 2 == 0) b.insert(b.begin() + random() % (b.size() + 1), character());
    } else {
      for (size_t n = random() % 9; n > 0; --n) b += character();
    }
    expectSame(a, b);
  }
}

// ---- Quoting -----------------------------------------------------------------------------------

TEST(SysUtils, QuotingDoublesTheQuoteAndDequotingUndoesIt) {
  EXPECT_EQ(vcl::QuotedStr(u"O'Neil"), u"'O''Neil'");
  EXPECT_EQ(vcl::QuotedStr(u""), u"''");
  EXPECT_EQ(vcl::AnsiQuotedStr(u"a\"b", u'"'), u"\"a\"\"b\"");
  // Dequoting strips the outer quotes and turns each doubled quote inside into one. In the row of
  // four quotes the outer two enclose the text and the inner two stand for a single quote.
  struct Row { const char16_t* s; const char16_t* dequoted; };
  static const Row rows[] = {
      {u"'abc'", u"abc"},
      {u"'a''b'", u"a'b"},
      {u"''", u""},
      {u"''''", u"'"},
      {u"abc", u"abc"},       // not quoted
      {u"a'b'", u"a'b'"},
      {u"'abc", u"'abc"},     // never closed: unchanged
      {u"'", u"'"},           // a lone quote is not a quoted text
      {u"'ab''", u"ab'"},     // unclosed, but ends with the quote
      {u"'ab'cd", u"ab"},     // text after the closing quote is dropped
      {u"", u""},
  };
  for (const Row& r : rows) EXPECT_EQ(vcl::AnsiDequotedStr(r.s, u'\''), r.dequoted) << "row " << (&r - rows);
  // The round trip must also hold for texts that look quoted themselves: two quotes become six and
  // come back as two, not as an empty text.
  for (const char16_t* s : {u"", u"x", u"'", u"''", u"a'b''c"})
    EXPECT_EQ(vcl::AnsiDequotedStr(vcl::QuotedStr(s), u'\''), s);
}

// ---- StringReplace -----------------------------------------------------------------------------

TEST(SysUtils, StringReplace) {
  using vcl::rfIgnoreCase;
  using vcl::rfNone;
  using vcl::rfReplaceAll;
  // Matches are taken from left to right and the search goes on behind each one: "aaaa" holds two
  // separate "aa", each becomes "a", and the result is "aa" and not "a". Without rfReplaceAll only
  // the first match is replaced. An empty from matches nothing, so the text is returned as it was.
  struct Row { const char16_t* s; const char16_t* from; const char16_t* to; vcl::TReplaceFlags flags; const char16_t* result; };
  static const Row rows[] = {
      {u"aXbXc", u"X", u"--", rfNone, u"a--bXc"},
      {u"aXbXc", u"X", u"--", rfReplaceAll, u"a--b--c"},
      {u"axbXc", u"X", u"", rfReplaceAll, u"axbc"},
      {u"axbXc", u"X", u"", rfReplaceAll | rfIgnoreCase, u"abc"},
      {u"Číslo čísla", u"ČÍS", u"#", rfReplaceAll | rfIgnoreCase, u"#lo #la"},  // locale case
      {u"aaaa", u"aa", u"a", rfReplaceAll, u"aa"},      // replaced text is not searched again
      {u"abc", u"", u"x", rfReplaceAll, u"abc"},
      {u"", u"a", u"x", rfReplaceAll, u""},
      {u"ab", u"abc", u"x", rfReplaceAll, u"ab"},
      {u"Straße STRASSE", u"straße", u"x", rfIgnoreCase, u"x STRASSE"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(vcl::StringReplace(r.s, r.from, r.to, r.flags), r.result) << "row " << (&r - rows);
}

// ---- Delimiters and line breaks ----------------------------------------------------------------

TEST(SysUtils, Delimiters) {
  // The first argument is a set of characters, not a piece of text to find: both the backslashes
  // at 3 and 7 and the dot at 12 qualify, and the last one wins. With the backslash alone the
  // answer is 7.
  EXPECT_EQ(vcl::LastDelimiter(u"\\.", u"C:\\dir\\file.txt"), 12);
  EXPECT_EQ(vcl::LastDelimiter(u"\\", u"C:\\dir\\file.txt"), 7);
  EXPECT_EQ(vcl::LastDelimiter(u"/", u"file.txt"), 0);
  EXPECT_EQ(vcl::LastDelimiter(u"", u"file.txt"), 0);
  EXPECT_EQ(vcl::LastDelimiter(u".", String(u"a.\0", 3)), 2);  // U+0000 is no delimiter
  EXPECT_TRUE(vcl::IsDelimiter(u".,", u"a,b", 2));
  EXPECT_FALSE(vcl::IsDelimiter(u".,", u"a,b", 1));
  // Positions run from 1 to 3 here, so 0 and 4 lie outside the text and give false instead of an
  // error.
  EXPECT_FALSE(vcl::IsDelimiter(u".,", u"a,b", 0));
  EXPECT_FALSE(vcl::IsDelimiter(u".,", u"a,b", 4));
  // The character at position 2 is U+0000, which would equal the terminator of the delimiter list;
  // it must not be taken for a member of it.
  EXPECT_FALSE(vcl::IsDelimiter(u".,", String(u"a\0b", 3), 2));
}

TEST(SysUtils, AdjustLineBreaks) {
  // CR LF, LF CR and either character alone each count as one break. Text that already has the
  // wanted breaks comes back the same, so converting twice does no harm. In "a\n\r\nb" the three
  // characters make two breaks, whichever end the pair is taken from.
  struct Row { const char16_t* s; const char16_t* crlf; const char16_t* lf; };
  static const Row rows[] = {
      {u"a\r\nb", u"a\r\nb", u"a\nb"},
      {u"a\nb\rc", u"a\r\nb\r\nc", u"a\nb\nc"},
      {u"a\n\rb", u"a\r\nb", u"a\nb"},             // LF CR is one break
      {u"\n\n", u"\r\n\r\n", u"\n\n"},
      {u"\r\r\n", u"\r\n\r\n", u"\n\n"},
      {u"a\n\r\nb", u"a\r\n\r\nb", u"a\n\nb"},
      {u"", u"", u""},
      {u"abc", u"abc", u"abc"},
  };
  for (const Row& r : rows) {
    // With no style given the breaks become CR LF; tlbsLF asks for a bare LF.
    EXPECT_EQ(vcl::AdjustLineBreaks(r.s), r.crlf) << "row " << (&r - rows);
    EXPECT_EQ(vcl::AdjustLineBreaks(r.s, vcl::tlbsLF), r.lf) << "row " << (&r - rows);
  }
}

// ---- UTF-8 -------------------------------------------------------------------------------------

TEST(SysUtils, Utf8ForwardsBothWays) {
  const String text = u"Příliš žluťoučký kůň \U0001F600";
  const std::string bytes = vcl::UTF8Encode(text);
  EXPECT_EQ(bytes, "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 \xF0\x9F\x98\x80");
  EXPECT_EQ(vcl::UTF8Decode(bytes), text);
  EXPECT_EQ(vcl::UTF8ToString(bytes), text);
  // A byte that cannot be part of UTF-8 becomes U+FFFD and the text around it survives. The
  // literal is split so that "b" is not read as a hex digit of the escape.
  EXPECT_EQ(vcl::UTF8ToString("a\xFF" "b"), u"a\uFFFDb");
}

// The encoder takes ASCII a group of units at a time: every unit (ASCII next to the groups' edges,
// two and three bytes, a pair, a lone half of one) at every place of texts up to three groups of
// sixteen long gives the bytes one unit at a time gives, the text read back.
TEST(SysUtils, Utf8EncodesEveryUnitWhereverItStands) {
  // The reference encoder, written plainly so that it shares no grouping with the tested one.
  const auto oneByOne = [](const String& AText) {
    std::string bytes;
    for (size_t i = 0; i < AText.size(); ++i) {
      char32_t cp = AText[i];
      // A high half counts as part of a pair only if a low half follows, and the bound is checked
      // before that next unit is read. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
      // and the increment skips the low half. A half on its own is written as U+FFFD.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (AText[++i] - 0xDC00);
      else if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD;
      // The number of bytes after the lead byte, which also picks the lead bits. For U+0159 it is
      // 1: the lead is C0 | 5 = C5, and the low six bits, 19, give 80 | 19 = 99.
      const int extra = cp < 0x80 ? 0 : cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
      constexpr char32_t kLead[] = {0, 0xC0, 0xE0, 0xF0};
      bytes += static_cast<char>(kLead[extra] | (cp >> (6 * extra)));
      for (int k = extra - 1; k >= 0; --k) bytes += static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F));
    }
    return bytes;
  };
  const String units[] = {u"\x7F", u"\x80", u"\xFF", u"\x100", u"\x7FF", u"\x800", u"\xFFFF",
                          u"\U0001F600", String(1, u'\xD800'), String(1, u'\xDC00')};
  for (size_t length = 1; length <= 48; ++length)
    for (size_t at = 0; at < length; ++at)
      for (const String& unit : units) {
        String text(length, u'a');
        // Fills the text with printable ASCII that does not repeat within 95 places, as 7 and 95
        // have no common divisor. A group written twice, dropped or moved would therefore change
        // the bytes.
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(u' ' + (i * 7) % 95);
        // One unit is replaced, so the pair makes the text one unit longer than length and shifts
        // what follows it.
        text.replace(at, 1, unit);
        const std::string bytes = vcl::StringToUtf8(text);
        ASSERT_EQ(bytes, oneByOne(text)) << length << " " << at;
        // A lone half was encoded as U+FFFD and cannot come back, so it is left out of the
        // reading. The size is tested first because a pair also starts with a surrogate.
        if (unit.size() == 2 || unit[0] < 0xD800 || unit[0] > 0xDFFF) {
          ASSERT_EQ(vcl::Utf8ToString(bytes), text);
        }
      }
}

// The check of UTF-8 passes over ASCII in blocks: a sequence, well-formed or not, placed after 0 to
// 140 ASCII bytes (every place of two blocks of 64 and of the eight-byte steps after them) is found
// where it stands, the first ill-formed byte and the first of more than one byte.
TEST(SysUtils, CheckUtf8FindsTheFirstIllFormedByteWhereverItStands) {
  const struct {
    const char* What;
    const char* Bytes;
    bool WellFormed;
    bool Last = false;  // stands at the very end; otherwise ASCII follows
  } cases[] = {
      {"two bytes", "\xC3\xA1", true},
      {"three bytes", "\xE2\x80\x93", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"the last character", "\xF4\x8F\xBF\xBF", true},
      {"an overlong form of two bytes", "\xC0\xAF", false},
      {"another one", "\xC1\xBF", false},
      {"an overlong form of three bytes", "\xE0\x80\x80", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a stray continuation byte", "\x80", false},
      {"a byte no sequence holds", "\xFF", false},
      {"a lead byte before ASCII", "\xE1j", false},
      {"two bytes cut by the end", "\xC3", false, true},
      {"four bytes cut by the end", "\xF0\x9F\x98", false, true},
  };
  for (const auto& c : cases)
    for (size_t at = 0; at <= 140; ++at) {
      std::string bytes = std::string(at, 'a') + c.Bytes;
      // The closing FF gives the check something to find after a well-formed sequence, and the 70
      // letters before it are more than one block of 64. A row with Last set must be ill-formed,
      // because without this tail the expected position for well-formed rows would be wrong.
      if (!c.Last) bytes += std::string(70, 'b') + "\xFF";
      const vcl::TUtf8Check check = vcl::CheckUtf8(bytes);
      // After 3 ASCII bytes, C3 A1 makes 76 bytes in all: Invalid is 75, the closing FF, and
      // FirstMultibyte is 3. A stray 80 in the same place makes 75 bytes: Invalid is 3 and
      // FirstMultibyte is 75, the length, which stands for none found.
      ASSERT_EQ(check.Invalid, c.WellFormed ? bytes.size() - 1 : at) << c.What << " after " << at;
      ASSERT_EQ(check.FirstMultibyte, c.WellFormed ? at : bytes.size()) << c.What << " after " << at;
    }
  // With nothing ill-formed, Invalid is the length as well, here 0.
  EXPECT_EQ(vcl::CheckUtf8("").Invalid, 0u);
  EXPECT_EQ(vcl::CheckUtf8(std::string(200, 'x')).FirstMultibyte, 200u);
}

// A name the system lists as bytes comes back to the same bytes, whatever they are: each byte that
// is not part of UTF-8 text is kept as a unit of its own, told apart from text, and from the low
// half of a pair that happens to have the same value.
TEST(SysUtils, ASystemNameLeadsBackToItsBytes) {
  // KeptBytes tells whether the name holds bytes that were not text. F0 90 82 80 is valid and
  // becomes the pair D800 DC80, so a low half must be judged together with the unit before it; the
  // last row puts a kept byte directly before such a pair.
  const struct {
    const char* What;
    std::string Bytes;
    bool KeptBytes;
  } cases[] = {
      {"text", "V\xC3\xBDpis \xF0\x9F\x98\x80.txt", false},
      {"a pair whose low half could be a kept byte", "\xF0\x90\x82\x80", false},
      {"a byte of code page 1250", "V\xDDPIS.TXT", true},
      {"two names that text would make one", "\xFE.txt", true},
      {"a sequence cut by ASCII", "\xE2\x82" "A", true},
      {"an overlong form", "\xC0\xAF", true},
      {"an encoded surrogate", "\xED\xA0\x80", true},
      {"a sequence cut by the end", "a\xF0\x9F\x98", true},
      {"a stray byte before a pair", "\xFF\xF0\x90\x82\x80", true},
  };
  for (const auto& c : cases) {
    const String name = vcl::SystemNameToString(c.Bytes);
    EXPECT_EQ(vcl::StringToSystemName(name), c.Bytes) << c.What;
    EXPECT_EQ(vcl::HoldsKeptBytes(name), c.KeptBytes) << c.What;
  }
  // Replacing bad bytes with U+FFFD would turn both names into the same string, and one of the two
  // could no longer be reached.
  EXPECT_NE(vcl::SystemNameToString("\xFE.txt"), vcl::SystemNameToString("\xFF.txt"));
}

// ---- Integers ----------------------------------------------------------------------------------

TEST(SysUtils, IntToStrAndIntToHex) {
  EXPECT_EQ(vcl::IntToStr(0), u"0");
  EXPECT_EQ(vcl::IntToStr(-12), u"-12");
  // The smallest value has no positive counterpart of the same width, so negating it before
  // writing the digits would overflow.
  EXPECT_EQ(vcl::IntToStr(INT32_MIN), u"-2147483648");
  EXPECT_EQ(vcl::IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(vcl::IntToStr(vcl::Int64(1) << 40), u"1099511627776");
  EXPECT_EQ(vcl::UIntToStr(vcl::Cardinal(4294967295u)), u"4294967295");
  EXPECT_EQ(vcl::UIntToStr(UINT64_MAX), u"18446744073709551615");
  // The second argument is the least number of digits, filled up with zeros. It does not shorten a
  // longer number, and 0 or a negative count asks for no filling.
  EXPECT_EQ(vcl::IntToHex(255, 4), u"00FF");
  EXPECT_EQ(vcl::IntToHex(255, 1), u"FF");         // never cut
  EXPECT_EQ(vcl::IntToHex(0, 0), u"0");
  EXPECT_EQ(vcl::IntToHex(0xABCDEF, -3), u"ABCDEF");
  EXPECT_EQ(vcl::IntToHex(-1, 2), u"FFFFFFFF");     // 32-bit pattern
  // The width of the type decides the pattern of a negative number: -1 gives 8 digits as a 32-bit
  // value and 16 as a 64-bit one, so the cast selects the result.
  EXPECT_EQ(vcl::IntToHex(vcl::Int64(-1), 2), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(vcl::IntToHex(vcl::Cardinal(0x80000000u), 10), u"0080000000");
  EXPECT_EQ(vcl::IntToHex(UINT64_MAX, 0), u"FFFFFFFFFFFFFFFF");
}

// Expected results of the integer readings; nullopt-like flags mark invalid text.
struct IntRow {
  // Where a flag is false, the value beside it is not used by the test.
  const char16_t* s;
  bool intOk;
  int32_t intValue;
  bool int64Ok;
  int64_t int64Value;
};

TEST(SysUtils, IntegerTextsFollowValRules) {
  static const IntRow rows[] = {
      {u"0", true, 0, true, 0},
      {u"12", true, 12, true, 12},
      {u"   12", true, 12, true, 12},       // leading spaces
      {u"+12", true, 12, true, 12},
      {u"-12", true, -12, true, -12},
      {u"  -0012", true, -12, true, -12},
      {u"$FF", true, 255, true, 255},
      {u"$ff", true, 255, true, 255},
      {u"0x1f", true, 31, true, 31},
      {u"0X1F", true, 31, true, 31},
      {u"x1F", true, 31, true, 31},
      {u"X1f", true, 31, true, 31},
      {u"-$10", true, -16, true, -16},
      {u" -0x10", true, -16, true, -16},
      {u"2147483647", true, INT32_MAX, true, 2147483647},
      {u"-2147483648", true, INT32_MIN, true, -2147483648LL},
      {u"2147483648", false, 0, true, 2147483648LL},   // decimal overflow of Integer
      {u"-2147483649", false, 0, true, -2147483649LL},
      {u"$FFFFFFFF", true, -1, true, 4294967295LL},    // hex: the full bit width
      {u"$80000000", true, INT32_MIN, true, 2147483648LL},
      {u"$100000000", false, 0, true, 4294967296LL},
      {u"9223372036854775807", false, 0, true, INT64_MAX},
      {u"-9223372036854775808", false, 0, true, INT64_MIN},
      {u"9223372036854775808", false, 0, false, 0},
      {u"99999999999999999999999", false, 0, false, 0},
      {u"$FFFFFFFFFFFFFFFF", false, 0, true, -1},
      {u"$8000000000000000", false, 0, true, INT64_MIN},
      {u"$10000000000000000", false, 0, false, 0},
      {u"$000000000000000000001", true, 1, true, 1},  // leading zeros do not overflow
      {u"", false, 0, false, 0},
      {u" ", false, 0, false, 0},
      {u"+", false, 0, false, 0},
      {u"-", false, 0, false, 0},
      {u"$", false, 0, false, 0},
      {u"0x", false, 0, false, 0},
      {u"12 ", false, 0, false, 0},                   // trailing space
      {u"\t12", false, 0, false, 0},                  // only spaces lead
      {u"1 2", false, 0, false, 0},
      {u"--1", false, 0, false, 0},
      {u"+-1", false, 0, false, 0},
      {u"$-1", false, 0, false, 0},
      {u"- 1", false, 0, false, 0},
      {u"1e3", false, 0, false, 0},
      {u"1.0", false, 0, false, 0},
      {u"$G", false, 0, false, 0},
      {u"0x0x1", false, 0, false, 0},
      {u"\uFF11", false, 0, false, 0},                // full-width digit one
      {u"\u0661", false, 0, false, 0},                // Arabic-Indic digit one
  };
  for (const IntRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    // Neither 77 here nor the default -5 below is an expected value in the table, so an untouched
    // variable and a returned default cannot be mistaken for a parsed number.
    int32_t i = 77;
    EXPECT_EQ(vcl::TryStrToInt(r.s, i), r.intOk);
    EXPECT_EQ(i, r.intOk ? r.intValue : 77);  // unchanged on failure
    EXPECT_EQ(vcl::StrToIntDef(r.s, -5), r.intOk ? r.intValue : -5);
    int64_t q = 77;
    EXPECT_EQ(vcl::TryStrToInt64(r.s, q), r.int64Ok);
    EXPECT_EQ(q, r.int64Ok ? r.int64Value : 77);
    EXPECT_EQ(vcl::StrToInt64Def(r.s, -5), r.int64Ok ? r.int64Value : -5);
    // The throwing form must accept exactly the texts the Try form accepts.
    if (r.intOk) {
      EXPECT_EQ(vcl::StrToInt(r.s), r.intValue);
    } else {
      EXPECT_THROW(vcl::StrToInt(r.s), vcl::EConvertError);
    }
    if (r.int64Ok) {
      EXPECT_EQ(vcl::StrToInt64(r.s), r.int64Value);
    } else {
      EXPECT_THROW(vcl::StrToInt64(r.s), vcl::EConvertError);
    }
  }
  // U+0000 inside the text is garbage, not an end.
  int32_t v = 0;
  // The lengths count the U+0000, which a bare pointer would cut off, leaving a valid "12". The
  // first literal is split because "\03" would be read as one octal escape.
  EXPECT_FALSE(vcl::TryStrToInt(String(u"12\0" u"3", 4), v));
  EXPECT_FALSE(vcl::TryStrToInt(String(u"12\0", 3), v));
}

TEST(SysUtils, UnsignedIntegerTexts) {
  // Decimal and hex texts share the same upper limit here, since an unsigned type uses its full
  // width for both. A minus sign is refused even in "-0", while a plus sign and leading spaces are
  // accepted.
  struct Row { const char16_t* s; bool uintOk; uint32_t uintValue; bool uint64Ok; uint64_t uint64Value; };
  static const Row rows[] = {
      {u"4294967295", true, 4294967295u, true, 4294967295ull},
      {u"4294967296", false, 0, true, 4294967296ull},
      {u"$FFFFFFFF", true, 0xFFFFFFFFu, true, 0xFFFFFFFFull},
      {u"18446744073709551615", false, 0, true, UINT64_MAX},
      {u"18446744073709551616", false, 0, false, 0},
      {u"0xFFFFFFFFFFFFFFFF", false, 0, true, UINT64_MAX},
      {u" +7", true, 7, true, 7},
      {u"-1", false, 0, false, 0},
      {u"-0", false, 0, false, 0},
      {u"", false, 0, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    // 9 is not an expected value in any row, so it shows that a failed call leaves the variable
    // alone.
    uint32_t u = 9;
    EXPECT_EQ(vcl::TryStrToUInt(r.s, u), r.uintOk);
    EXPECT_EQ(u, r.uintOk ? r.uintValue : 9u);
    EXPECT_EQ(vcl::StrToUIntDef(r.s, 9), r.uintOk ? r.uintValue : 9u);
    uint64_t q = 9;
    EXPECT_EQ(vcl::TryStrToUInt64(r.s, q), r.uint64Ok);
    EXPECT_EQ(q, r.uint64Ok ? r.uint64Value : 9u);
    EXPECT_EQ(vcl::StrToUInt64Def(r.s, 9), r.uint64Ok ? r.uint64Value : 9u);
    if (r.uintOk) {
      EXPECT_EQ(vcl::StrToUInt(r.s), r.uintValue);
    } else {
      EXPECT_THROW(vcl::StrToUInt(r.s), vcl::EConvertError);
    }
    if (r.uint64Ok) {
      EXPECT_EQ(vcl::StrToUInt64(r.s), r.uint64Value);
    } else {
      EXPECT_THROW(vcl::StrToUInt64(r.s), vcl::EConvertError);
    }
  }
}

TEST(SysUtils, InvalidIntegerRaisesTheClassLibraryMessage) {
  // A bad character, an empty text and an overflow all give the same message, which quotes the
  // text as it was passed, leading space included.
  for (const char16_t* s : {u" 12x", u"", u"2147483648"}) {
    try {
      vcl::StrToInt(s);
      // Unlike FAIL, this records the failure without leaving the test, so the remaining texts are
      // still tried.
      ADD_FAILURE() << "no exception";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), u"'" + String(s) + u"' is not a valid integer value");
      EXPECT_EQ(e.ClassName(), u"EConvertError");
    }
  }
  try {
    vcl::StrToInt64(u"abc");
    ADD_FAILURE() << "no exception";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
  }
}

// ---- Booleans ----------------------------------------------------------------------------------

class SysUtilsBool : public testing::Test {
 protected:
  // The readings of numbers use the process-wide settings; pin the Czech decimal comma.
  void SetUp() override {
    // The old separator is saved before it is replaced, and TearDown puts it back even when an
    // assertion failed, so other tests in the process do not see the change.
    FSaved = vcl::FormatSettings().DecimalSeparator;
    vcl::FormatSettings().DecimalSeparator = u',';
  }
  void TearDown() override { vcl::FormatSettings().DecimalSeparator = FSaved; }
  vcl::Char FSaved = u',';
};

TEST_F(SysUtilsBool, BoolToStr) {
  EXPECT_EQ(vcl::BoolToStr(true), u"-1");
  EXPECT_EQ(vcl::BoolToStr(false), u"0");
  EXPECT_EQ(vcl::BoolToStr(true, true), u"True");
  EXPECT_EQ(vcl::BoolToStr(false, true), u"False");
  // Both spellings must read back to the same value: "-1" as a number other than zero, and "True"
  // as a word.
  for (bool b : {true, false}) {
    EXPECT_EQ(vcl::StrToBool(vcl::BoolToStr(b)), b);
    EXPECT_EQ(vcl::StrToBool(vcl::BoolToStr(b, true)), b);
  }
}

TEST_F(SysUtilsBool, StrToBoolReadsNumbersAndWords) {
  // A text is either one of the two words, in any case, or a number, where zero means false and
  // the rest true. Spaces around a number are accepted but not around a word: " 1 " reads as true
  // and " True" fails. Hex forms, "inf" and "nan" are not numbers here.
  struct Row { const char16_t* s; bool ok; bool value; };
  static const Row rows[] = {
      {u"True", true, true},     {u"true", true, true},    {u"TRUE", true, true},
      {u"False", true, false},   {u"fALSE", true, false},  {u"1", true, true},
      {u"0", true, false},       {u"-1", true, true},      {u"2", true, true},
      {u"000", true, false},     {u"+0", true, false},     {u"-0", true, false},
      {u"0,0", true, false},     {u"0,5", true, true},     {u",5", true, true},
      {u"5,", true, true},       {u" 1 ", true, true},     {u"1E3", true, true},
      {u"0e5", true, false},     {u"1e-400", true, false},  // underflows to 0
      {u"1e400", false, false},  // overflow: not a number
      {u"1.5", false, false},    // the decimal separator is ","
      {u"", false, false},       {u" ", false, false},     {u"yes", false, false},
      {u"A", false, false},      {u" True", false, false}, {u"True ", false, false},
      {u"T", false, false},      {u"$1", false, false},    {u"1e", false, false},
      {u",", false, false},      {u"1,2,3", false, false}, {u"inf", false, false},
      {u"nan", false, false},    {u"0x1", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    // Starts as the opposite of the expected value, so a successful call has to write the variable
    // to pass, and a failed one has to leave it as it was.
    bool b = !r.value;
    const bool before = b;
    EXPECT_EQ(vcl::TryStrToBool(r.s, b), r.ok);
    EXPECT_EQ(b, r.ok ? r.value : before);
    if (r.ok) {
      EXPECT_EQ(vcl::StrToBool(r.s), r.value);
    } else {
      try {
        vcl::StrToBool(r.s);
        ADD_FAILURE() << "no exception";
      } catch (const vcl::EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'" + String(r.s) + u"' is not a valid boolean value");
      }
    }
  }
}

TEST_F(SysUtilsBool, StrToBoolFollowsTheDecimalSeparator) {
  // Overrides the comma set by the fixture; TearDown restores the saved separator, so nothing is
  // put back here. The same "0,5" that reads as true with the comma now throws, which shows that
  // the setting is looked up at the time of the call.
  vcl::FormatSettings().DecimalSeparator = u'.';
  EXPECT_TRUE(vcl::StrToBool(u"0.5"));
  EXPECT_FALSE(vcl::StrToBool(u"0.0"));
  EXPECT_THROW(vcl::StrToBool(u"0,5"), vcl::EConvertError);
}

// ---- Character classes -------------------------------------------------------------------------

TEST(SysUtils, CharacterClasses) {
  // The classes follow the Unicode general categories Nd, Lu and Ll, not the look of a character.
  // Digits of other scripts therefore count, superscripts and Roman numerals do not, and a
  // title-case letter is neither upper nor lower. A lone surrogate belongs to none of the three.
  struct Row { char16_t c; bool digit, upper, lower; };
  static const Row rows[] = {
      {u'0', true, false, false},   {u'9', true, false, false},   {u'\u0661', true, false, false},
      {u'\uFF15', true, false, false}, {u'\u00B2', false, false, false},  // superscript two: No
      {u'\u2167', false, false, false},  // Roman numeral eight: Nl
      {u'A', false, true, false},   {u'Č', false, true, false},   {u'Ω', false, true, false},
      {u'a', false, false, true},   {u'ř', false, false, true},   {u'ß', false, false, true},
      {u'ǅ', false, false, false},  // title case: Lt
      {u'ª', false, false, false},  // Lo
      {u' ', false, false, false},  {u'_', false, false, false},  {u'\xD800', false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<int>(r.c));
    EXPECT_EQ(vcl::CharIsDigit(r.c), r.digit);
    EXPECT_EQ(vcl::CharIsUpper(r.c), r.upper);
    EXPECT_EQ(vcl::CharIsLower(r.c), r.lower);
  }
}

}  // namespace
