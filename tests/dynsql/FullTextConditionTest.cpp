// Full-text conditions: search expressions through the word parser and the automaton into SQL, with
// the per-word template "X LIKE {:VALUE}" on the Firebird engine (no national prefix).
#include "dynsql/FullTextCondition.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Utf.h"
#include "dynsql/WordParser.h"

namespace dynsql {
namespace {

using vcl::String;

// The outcome of one conversion. Process returns Ok and fills Parsed and Error through reference
// parameters, so a test can check the SQL and the reason for a refusal together.
struct TRun {
  bool Ok;
  String Parsed;
  String Error;
};

// Builds a new converter and a new word handler on each call, so no case depends on the one before
// it. By default there is no escape or phrase character, and words keep their case.
TRun Convert(const String& ACond, const String& AEscape = u"", const String& APhrase = u"",
         const String& ATemplate = u"X LIKE {:VALUE}", bool AUpper = false) {
  auto ioc = FullTextConditionIOC();
  auto ft = ioc->New(u"FullTextConditionFinalSQL").As<IQvFullTextConditionFinalSQL>();
  auto onWord = ioc->New(u"FullTextConditionOnWord").As<IQvFullTextConditionOnWord>();
  // The mark must name the placeholder used in the template, because each word's quoted value goes
  // in its place. Letter case may differ: a template with {:value} is filled too.
  onWord->SetReplaceMark(u"{:VALUE}");
  ft->SetOnWord(onWord);
  TRun r;
  r.Ok = ft->Process(ATemplate, ACond, AEscape, APhrase, r.Parsed, r.Error, AUpper);
  return r;
}

// One accepted expression. Refused ones belong in TBad, since the test below requires Ok for each
// row here.
struct TCase {
  const char* Name;
  String Cond;
  String Escape, Phrase;
  String Parsed;  // expected when it succeeds
};

class FullTextSql : public ::testing::TestWithParam<TCase> {};

TEST_P(FullTextSql, BecomesTheExpectedCondition) {
  const TCase& c = GetParam();
  const TRun r = Convert(c.Cond, c.Escape, c.Phrase);
  EXPECT_TRUE(r.Ok) << vcl::StringToUtf8(r.Error);
  EXPECT_EQ(r.Parsed, c.Parsed);
}

// Spacing and letter case decide what counts as an operator. In "a -b" the minus negates the next
// word, giving AND NOT, while "a-b" stays one word. Likewise "NOTb" and a lower-case "and" are
// ordinary words. Neighbours without an operator are joined by AND, and the whole result is
// wrapped in " ( " and " ) ".
INSTANTIATE_TEST_SUITE_P(
    Table, FullTextSql,
    ::testing::Values(
        TCase{"BlankMeansAnd", u"a b", u"", u"", u" ( X LIKE 'a' AND X LIKE 'b' ) "},
        TCase{"And", u"a AND b", u"", u"", u" ( X LIKE 'a' AND X LIKE 'b' ) "},
        TCase{"Or", u"a OR b", u"", u"", u" ( X LIKE 'a' OR X LIKE 'b' ) "},
        TCase{"DoubleBar", u"a || b", u"", u"", u" ( X LIKE 'a' OR X LIKE 'b' ) "},
        TCase{"SingleBar", u"a | b", u"", u"", u" ( X LIKE 'a' OR X LIKE 'b' ) "},
        TCase{"DoubleAmpersand", u"a && b", u"", u"", u" ( X LIKE 'a' AND X LIKE 'b' ) "},
        TCase{"MinusAfterWord", u"a -b", u"", u"", u" ( X LIKE 'a' AND NOT X LIKE 'b' ) "},
        TCase{"MinusAlone", u"-b", u"", u"", u" ( NOT X LIKE 'b' ) "},
        TCase{"Plus", u"+b", u"", u"", u" ( X LIKE 'b' ) "},
        TCase{"Parentheses", u"a (b)", u"", u"", u" ( X LIKE 'a' AND (X LIKE 'b') ) "},
        TCase{"Not", u"NOT b", u"", u"", u" ( NOT X LIKE 'b' ) "},
        TCase{"MinusInsideWord", u"a-b", u"", u"", u" ( X LIKE 'a-b' ) "},
        TCase{"NotGluedIsWord", u"NOTb", u"", u"", u" ( X LIKE 'NOTb' ) "},
        TCase{"LowerAndIsWord", u"a and b", u"", u"", u" ( X LIKE 'a' AND X LIKE 'and' AND X LIKE 'b' ) "},
        TCase{"Phrase", u"x \"a b\" y", u"", u"\"", u" ( X LIKE 'x' AND X LIKE 'a b' AND X LIKE 'y' ) "},
        TCase{"EscapedMinus", u"a \\-b", u"\\", u"", u" ( X LIKE 'a' AND X LIKE '-b' ) "},
        TCase{"Apostrophe", u"O'Neil", u"", u"", u" ( X LIKE 'O''Neil' ) "},
        TCase{"QuotedCondition", u"'a b'", u"", u"", u" ( X LIKE 'a' AND X LIKE 'b' ) "},
        TCase{"NestedOrInAnd", u"(a OR b) -c", u"", u"", u" ( (X LIKE 'a' OR X LIKE 'b') AND NOT X LIKE 'c' ) "},
        TCase{"UnclosedPhraseRunsToTheEnd", u"a \"b c", u"", u"\"", u" ( X LIKE 'a' AND X LIKE 'b c' ) "},
        TCase{"UnclosedPhraseAfterAnOperator", u"a OR \"b", u"", u"\"", u" ( X LIKE 'a' OR X LIKE 'b' ) "}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct TBad {
  String Cond;
  String Error;
};

// A refusal must leave Parsed empty, even for "a AND", where a valid word comes before the error.
TEST(FullTextCondition, RefusedExpressionsAnswerFalseWithTheReason) {
  const String incomplete = u"Výraz je neúplný nebo nesouhlasí počet závorek";
  // The operator messages quote the text read before the offending operator, its trailing blank
  // included: for "a OR OR b" that is "a OR ", hence the blank before the full stop.
  const TBad rows[] = {
      {u"a AND", incomplete},
      {u"(a", incomplete},
      {u"a)", incomplete},
      {u"   ", incomplete},
      {u"a - b", u"Chyba ve výrazu, za - musí následovat slovo bez mezer."},
      {u"a OR OR b", u"Chyba ve výrazu, OR nemůže následovat za a OR ."},
      {u"a AND AND b", u"Chyba ve výrazu, AND nemůže následovat za a AND ."},
  };
  for (const TBad& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.Cond));
    const TRun r = Convert(row.Cond);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, row.Error);
    EXPECT_TRUE(r.Parsed.empty());
  }
}

// Only a text of length zero is accepted as no condition; three blanks are refused as incomplete
// in the test above.
TEST(FullTextCondition, EmptyConditionIsAcceptedAndGivesNothing) {
  const TRun r = Convert(u"");
  EXPECT_TRUE(r.Ok);
  EXPECT_TRUE(r.Parsed.empty());
}

// Text outside the two markers is kept once, and only the part between them is repeated per word.
// The double blanks in the result come from the template's blank meeting the one around the
// parentheses.
TEST(FullTextCondition, MarkersFrameThePerWordTemplate) {
  const TRun r = Convert(u"a", u"", u"", u"P /*FULLTEXT*/X LIKE {:VALUE}/*FULLTEXT*/ S");
  EXPECT_EQ(r.Parsed, u"P  ( X LIKE 'a' )  S");
  // One marker only: the whole template is repeated per word.
  EXPECT_EQ(Convert(u"a", u"", u"", u"/*FULLTEXT*/X = {:value}").Parsed, u" ( /*FULLTEXT*/X = 'a' ) ");
}

// The accented letter shows that the conversion is not limited to ASCII.
TEST(FullTextCondition, UpperCasesTheWordsOnly) {
  EXPECT_EQ(Convert(u"ab -čd", u"", u"", u"X LIKE {:VALUE}", true).Parsed, u" ( X LIKE 'AB' AND NOT X LIKE 'ČD' ) ");
}

// Each step yields a delimiter and the text after it, up to the next delimiter. A text that starts
// with a word therefore begins with an empty delimiter, and adjacent delimiters give pairs with
// empty text.
TEST(WordParser, WalksDelimiterAndTextPairs) {
  TQvWordParser p;
  p.AddDelimWord(u"AND", true);
  p.AddDelimWord(u"and", true);  // the same word in another case is not added twice
  p.AddDelimWord(u" ", false);
  p.Parse(u"a AND b");
  std::u16string seen;
  for (; !p.Eof(); p.Next()) seen += u"[" + p.Token() + u"|" + p.TokenText() + u"]";
  EXPECT_EQ(seen, u"[|a][ |][AND|][ |b]");
  EXPECT_EQ(p.Token(), u"");
  EXPECT_EQ(p.TokenText(), u"");
  // Stepping back from the end returns to the last pair, the blank before "b". Positions count
  // from 1: "a" is 1, the first blank 2, AND 3 to 5, this blank 6.
  p.Previous();
  EXPECT_EQ(p.TokenPos(), 6);
  p.Parse(u"");  // the start and the end mark: one empty pair
  EXPECT_EQ(p.Token() + p.TokenText(), u"");
  p.Next();
  EXPECT_TRUE(p.Eof());
}

}  // namespace
}  // namespace dynsql
