// The SQL tokenizer: the rule table's order on the texts where it matters, the chain walk and its
// positions, the context of a text no rule matches, and the first-character filter that lets the
// tokenizer skip rules (it must never skip a rule that would have matched).
#include "dynsql/SqlTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "dynsql/AnchoredRegEx.h"
#include "runtime/QALpcre.h"
#include "runtime/QRLRegEx.h"

namespace dynsql {
namespace {

using vcl::String;

// Reads SQL texts through TQvSqlTokenizer and compares tokens, positions and error messages with
// written-out expectations. New already reads the first token, so it can fail by itself, and each
// Next moves one token on. Tokens collects a whole text for the table of cases, while the tests
// that look between steps drive the tokenizer by hand. The last tests go below it, to the rules
// and to the anchored expressions they are matched with.
struct TTok {
  TQvSqlToken Kind;
  String Value;
  bool operator==(const TTok&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of TTok.
// Without it a failed comparison would print raw bytes instead of token names and texts.
void PrintTo(const TTok& AT, std::ostream* AOs) {
  *AOs << vcl::StringToUtf8(SqlTokenName(AT.Kind)) << " \"" << vcl::StringToUtf8(AT.Value) << "\"";
}

// The loop needs no First, because New stands on the first token. A text that no rule reads leaves
// through the tokenizer's exception, and the tokens gathered so far are lost.
std::vector<TTok> Tokens(const String& ASql) {
  std::vector<TTok> r;
  for (auto t = TQvSqlTokenizer::New(ASql); !t->Eof(); t->Next())
    r.push_back({t->GetCurrent().GetToken(), t->GetCurrent().GetValue()});
  return r;
}

struct TCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores only.
  const char* Name;
  String Sql;
  std::vector<TTok> Expected;
};

class SqlTokens : public ::testing::TestWithParam<TCase> {};

TEST_P(SqlTokens, ReadAsTheTableOrdersThem) { EXPECT_EQ(Tokens(GetParam().Sql), GetParam().Expected); }

const String WS = u" ";

// Values keep the text as written, with its case, blanks and line breaks. Several rows pin a
// choice between rules: SELECTED is one identifier, not SELECT and a rest; <> is one token but <=
// is two; #IBX splits after #IB although a letter follows; 12. gives a number and a dot, while
// 12.5 is one number. A rule added or moved in the table can change any of these.
INSTANTIATE_TEST_SUITE_P(
    Table, SqlTokens,
    ::testing::Values(
        TCase{"SelectKeepsCase", u"select * from T",
              {{nstSelect, u"select"}, {nstWhiteSpace, WS}, {nstAsterisk, u"*"}, {nstWhiteSpace, WS},
               {nstFrom, u"from"}, {nstWhiteSpace, WS}, {nstIdent, u"T"}}},
        TCase{"KeywordPrefixIsIdent", u"SELECTED", {{nstIdent, u"SELECTED"}}},
        TCase{"OrderByKeepsBlanks", u"ORDER   BY", {{nstOrderBy, u"ORDER   BY"}}},
        TCase{"OrderByOverLineBreak", u"order\r\nby x",
              {{nstOrderBy, u"order\r\nby"}, {nstWhiteSpace, WS}, {nstIdent, u"x"}}},
        TCase{"SetNoCountOn", u"SET NOCOUNT ON", {{nstSetNoCountOn, u"SET NOCOUNT ON"}}},
        TCase{"SetAlone", u"SET X", {{nstSet, u"SET"}, {nstWhiteSpace, WS}, {nstIdent, u"X"}}},
        TCase{"UnionAll", u"UNION ALL", {{nstUnionAll, u"UNION ALL"}}},
        TCase{"GroupBy", u"group by", {{nstGroupBy, u"group by"}}},
        TCase{"NotEqualAngle", u"a<>b", {{nstIdent, u"a"}, {nstNotEqual, u"<>"}, {nstIdent, u"b"}}},
        TCase{"NotEqualBang", u"a!=b", {{nstIdent, u"a"}, {nstNotEqual, u"!="}, {nstIdent, u"b"}}},
        TCase{"LessThenEqual", u"a<=b",
              {{nstIdent, u"a"}, {nstLessThan, u"<"}, {nstEqual, u"="}, {nstIdent, u"b"}}},
        TCase{"LineCommentTakesLF", u"-- note\nX", {{nstLineComment, u"-- note\n"}, {nstIdent, u"X"}}},
        TCase{"LineCommentAtEnd", u"X -- last", {{nstIdent, u"X"}, {nstWhiteSpace, WS}, {nstLineComment, u"-- last"}}},
        TCase{"MinusAlone", u"1-2", {{nstNumber, u"1"}, {nstMinus, u"-"}, {nstNumber, u"2"}}},
        TCase{"BlockComment", u"/* a\r\n*b */x", {{nstComment, u"/* a\r\n*b */"}, {nstIdent, u"x"}}},
        TCase{"SlashAlone", u"a/b", {{nstIdent, u"a"}, {nstSlash, u"/"}, {nstIdent, u"b"}}},
        TCase{"Parameter", u":ID", {{nstParameter, u":ID"}}},
        TCase{"QuotedParameter", u":\"My Id\"", {{nstParameter, u":\"My Id\""}}},
        TCase{"LoneColon", u": x", {{nstColon, u":"}, {nstWhiteSpace, WS}, {nstIdent, u"x"}}},
        TCase{"Macro", u"{$MACRO}", {{nstReplacement1, u"{$MACRO}"}}},
        TCase{"WhereMark", u"{WHERE}", {{nstReplacement2, u"{WHERE}"}}},
        TCase{"FieldMark", u"%FIELD%", {{nstReplacement3, u"%FIELD%"}}},
        TCase{"AtBeforeBrace", u"@{WHERE}",
              {{nstIdent, u"@"}, {nstLeftBrace, u"{"}, {nstWhere, u"WHERE"}, {nstRightBrace, u"}"}}},
        TCase{"SectionMark", u"#IBX", {{nstSectionIB, u"#IB"}, {nstIdent, u"X"}}},
        TCase{"Sections", u"#ALL#ORA#MS",
              {{nstSectionALL, u"#ALL"}, {nstSectionORA, u"#ORA"}, {nstSectionMS, u"#MS"}}},
        TCase{"BeginIsIdent", u"BEGIN", {{nstIdent, u"BEGIN"}}},
        TCase{"EndBeforeDollar", u"END$ END",
              {{nstIdent, u"END$"}, {nstWhiteSpace, WS}, {nstEnd, u"END"}}},
        TCase{"DoubledApostrophe", u"'it''s'", {{nstString, u"'it''s'"}}},
        TCase{"Decimal", u"12.5", {{nstNumber, u"12.5"}}},
        TCase{"NumberThenDot", u"12.", {{nstNumber, u"12"}, {nstDot, u"."}}},
        TCase{"QuotedIdent", u"\"A \"\"b\"\"\"", {{nstIdent, u"\"A \"\"b\"\"\""}}},
        TCase{"Brackets", u"[x];", {{nstLeftSquareBracket, u"["}, {nstIdent, u"x"}, {nstRightSquareBracket, u"]"},
                                    {nstSemicolon, u";"}}},
        TCase{"Concat", u"a||b", {{nstIdent, u"a"}, {nstConcat, u"||"}, {nstIdent, u"b"}}},
        TCase{"UnicodeBlank", u"a\u00A0b", {{nstIdent, u"a"}, {nstWhiteSpace, u"\u00A0"}, {nstIdent, u"b"}}},
        TCase{"JoinFragment", u"LEFT JOIN F ON F.ID=A.F",
              {{nstLeft, u"LEFT"}, {nstWhiteSpace, WS}, {nstJoin, u"JOIN"}, {nstWhiteSpace, WS}, {nstIdent, u"F"},
               {nstWhiteSpace, WS}, {nstOn, u"ON"}, {nstWhiteSpace, WS}, {nstIdent, u"F"}, {nstDot, u"."},
               {nstIdent, u"ID"}, {nstEqual, u"="}, {nstIdent, u"A"}, {nstDot, u"."}, {nstIdent, u"F"}}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(SqlTokenizer, EmptyTextIsAtEofWithoutPosition) {
  auto t = TQvSqlTokenizer::New(u"");
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->GetPosition(), 0);
  // There is no token to return, so callers have to ask Eof before GetCurrent.
  EXPECT_THROW(t->GetCurrent(), ENilCurrent);
}

TEST(SqlTokenizer, PositionIsTheTokensPlaceAndLengthPlusOneAtEof) {
  auto t = TQvSqlTokenizer::New(u"a b");
  EXPECT_EQ(t->GetPosition(), 1);
  t->Next();
  t->Next();
  // Positions count from 1: a is at 1, the blank at 2, b at 3, and the end of this three-character
  // text is 4.
  EXPECT_EQ(t->GetPosition(), 3);
  t->Next();
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->GetPosition(), 4);
  EXPECT_THROW(t->GetCurrent(), ENilCurrent);
  t->First();  // the chain is kept: walking again reads nothing new
  EXPECT_EQ(t->GetCurrent().GetValue(), u"a");
  t->Next();
  EXPECT_EQ(t->GetCurrent().GetToken(), nstWhiteSpace);
}

// Next has two ways to move: along tokens already read, or by reading a new one at the end of the
// chain. Here b is reached, First goes back to a, and two Next calls must find the same b again;
// the two after that read the blank and c, at position 5.
TEST(SqlTokenizer, FirstThenNextFollowsTheChainReadSoFar) {
  auto t = TQvSqlTokenizer::New(u"a b c");
  t->Next();
  t->Next();
  t->First();
  t->Next();
  t->Next();
  EXPECT_EQ(t->GetCurrent().GetValue(), u"b");
  t->Next();
  t->Next();
  EXPECT_EQ(t->GetCurrent().GetValue(), u"c");
  EXPECT_EQ(t->GetPosition(), 5);
}

struct TUnmatched {
  String Sql;
  int Steps;  // Next calls before the failure (-1: New fails)
  // The mark ^^^ stands directly before the character no rule reads.
  String Context;
};

// Reads ARow.Sql up to the failure and compares the context the error shows.
void ExpectUnmatched(const TUnmatched& ARow) {
  // Only the first 60 characters go into the trace, since some rows are thousands of characters
  // long.
  SCOPED_TRACE(vcl::StringToUtf8(ARow.Sql.substr(0, 60)));
  try {
    auto t = TQvSqlTokenizer::New(ARow.Sql);
    // For "a & b" with 1 step, New reads a, this loop reads the blank and the Next after it fails
    // at &. With -1 the failure comes from New and the loop is not reached.
    for (int i = 0; i < ARow.Steps; ++i) t->Next();
    t->Next();
    ADD_FAILURE() << "no error";
  } catch (const ENotMatched& e) {
    EXPECT_EQ(e.Message(), u"Data nebyla rozpoznána žádným pravidlem. Část dat: " + ARow.Context);
  } catch (const vcl::Exception& e) {
    // Another kind of error is reported with its message, so the remaining rows still run.
    ADD_FAILURE() << vcl::StringToUtf8(e.Message());
  }
}

// The fifteen characters after the mark include the unmatched one: "! FROM TABLE_WI" is 15 long,
// as is "23456789012345 " before it. Near either end of the text the context is simply shorter.
TEST(SqlTokenizer, UnmatchedCharacterShowsFifteenCharactersEachSide) {
  const TUnmatched rows[] = {
      {u"?", -1, u"^^^?"},
      {u"a & b", 1, u"a ^^^& b"},
      {u"SELECT 123456789012345 ! FROM TABLE_WITH_LONG_NAME", 3, u"23456789012345 ^^^! FROM TABLE_WI"},
  };
  for (const auto& row : rows) ExpectUnmatched(row);
}

// A quote that is never closed is a character no rule reads, however long the text after it: the
// quoted rules give up on it at once instead of trying every way to split the text.
TEST(SqlTokenizer, UnclosedQuoteIsUnmatchedAtAnyLength) {
  // Long enough that a rule trying every split of the text would be noticed. In the last row 'it'
  // is read as a complete string, and the quote after it, which opens the unclosed part, is the
  // one reported.
  const String tail = String(5000, u'x') + u" AND B = 1";
  const TUnmatched rows[] = {
      {u"WHERE A = '" + tail, 5, u"WHERE A = ^^^'xxxxxxxxxxxxxx"},
      {u"SELECT \"" + tail, 1, u"SELECT ^^^\"xxxxxxxxxxxxxx"},
      {u"A = :\"" + tail, 4, u"A = :^^^\"xxxxxxxxxxxxxx"},
      {u"'it''s" + String(5000, u' '), 0, u"'it'^^^'s             "},
  };
  for (const auto& row : rows) ExpectUnmatched(row);
}

TEST(SqlTokenizer, UnmatchedCharacterKeepsTheTokensReadBefore) {
  auto t = TQvSqlTokenizer::New(u"a ?");
  t->Next();
  EXPECT_THROW(t->Next(), ENotMatched);
  // A failed Next does not move: the blank read before it is still the current token.
  EXPECT_EQ(t->GetCurrent().GetToken(), nstWhiteSpace);
}

// The 200000 pairs give 400000 linked tokens. Releasing them by nested destructor calls could
// exhaust the stack; that release happens when t goes out of scope, so it shows as a crash and not
// as a failed expectation.
TEST(SqlTokenizer, LongTextIsReadAndReleasedWithoutRecursion) {
  String sql;
  for (int i = 0; i < 200000; ++i) sql += u"a,";
  auto t = TQvSqlTokenizer::New(sql);
  int n = 0;
  for (; !t->Eof(); t->Next()) ++n;
  EXPECT_EQ(n, 400000);
  EXPECT_EQ(t->GetPosition(), static_cast<vcl::Integer>(sql.size()) + 1);
}

// The filter must be a superset of what each rule really matches: every ASCII character followed by
// texts that complete any rule is tried against every rule's expression directly.
TEST(SqlTokenizer, FirstCharacterFilterNeverSkipsAMatchingRule) {
  const String tails[] = {u"",    u"ALL", u"IB",  u"ORA", u"MS",     u"x}", u"$x}", u"x%",  u"1",   u"x'",
                          u"x\"", u"*/",  u"a",   u" BY", u" ALL",   u"-",  u">",   u"=",   u"|",   u" NOCOUNT ON",
                          u"ELECT", u"ROM", u"ND", u"N", u"S", u"R", u"OT", u"ULL", u"ET", u"ASE", u"HEN", u"LSE",
                          u"HERE", u"RDER BY", u"ROUP BY", u"AVING", u"NION", u"OIN", u"EFT", u"NNER", u"UTER",
                          u"NSERT", u"PDATE", u"ELETE", u"ULL"};
  for (const TQvSqlRule& rule : SqlRules()) {
    TQvAnchoredRegEx re(rule.RegEx);
    // Starts at 1 because a zero character could not be listed in a zero-terminated FirstChars.
    for (char16_t c = 1; c < 128; ++c) {
      bool matches = false;
      for (const String& tail : tails) {
        vcl::Integer end = 0;
        if (re.MatchAt(String(1, c) + tail + u" ", 1, end)) matches = true;
      }
      // Only one direction is checked. A character listed without a match merely costs a wasted
      // try, while a missing one would lose tokens.
      if (!matches) continue;
      // Without FirstChars the filter relies on the pattern's third character, after a
      // two-character start such as \b: \bSELECT gives S, and S - 'A' + 'a' gives s. A pattern of
      // another shape therefore needs its own FirstChars.
      const bool listed = rule.FirstChars ? std::u16string_view(rule.FirstChars).find(c) != String::npos
                                          : (c == rule.RegEx[2] || c == rule.RegEx[2] - u'A' + u'a');
      EXPECT_TRUE(listed) << vcl::StringToUtf8(SqlTokenName(rule.Token)) << " matches at char " << int(c);
    }
  }
}

TEST(SqlTokenizer, LoneSurrogateIsRefusedAtOnce) {
  const String sql = u"SELECT " + String(1, char16_t(0xD800)) + u" FROM T";
  // New throws although SELECT in front is readable, so the whole text is checked before the first
  // token is read.
  EXPECT_THROW(TQvSqlTokenizer::New(sql), qrl::EQvRegex);
  // A well-formed pair passes the check and reaches the rules, which know no such character.
  EXPECT_THROW(Tokens(u"x\U0001F600"), ENotMatched);
}

// The tokenizer's anchored expressions: a match starts exactly at the position and is never empty;
// a blank or faulty pattern is refused; a pattern that backtracks without end stops at the engine's
// bound instead of running for hours.
TEST(AnchoredRegEx, MatchesOnlyAtThePositionAndStopsAtTheBound) {
  struct TCase {
    const char16_t* Pattern;
    const char16_t* Text;
    vcl::Integer Pos;
    vcl::Integer End;  // 0: no match
  };
  // End is one past the match: select at 1 ends at 7. The expression does not search ahead, so "x
  // select" fails at 1 and matches at 3. The lookbehind row shows that text before the position is
  // still seen. \s* could only match emptily at a, which counts as no match, and positions 0 and 2
  // lie outside the one-character text.
  const TCase cases[] = {
      {u"\\bSELECT\\b", u"select 1", 1, 7}, {u"\\bSELECT\\b", u"x select", 1, 0},
      {u"\\bSELECT\\b", u"x select", 3, 9}, {u"\\s*", u"abc", 1, 0},
      {u"(?<=x)s", u"xs", 2, 3},             {u"a", u"a", 2, 0},
      {u"a", u"a", 0, 0},
  };
  for (const TCase& c : cases) {
    TQvAnchoredRegEx re(c.Pattern);
    // A value no match can give, so the check below also proves that a failed match leaves end
    // untouched.
    vcl::Integer end = -1;
    EXPECT_EQ(re.MatchAt(c.Text, c.Pos, end), c.End != 0) << vcl::StringToUtf8(c.Pattern) << " at " << c.Pos;
    EXPECT_EQ(end, c.End != 0 ? c.End : -1) << vcl::StringToUtf8(c.Pattern) << " at " << c.Pos;
  }
  EXPECT_THROW(TQvAnchoredRegEx(u"  "), qrl::EQvRegex);
  // A blank pattern is refused as EQvRegex, but one that does not compile, such as this open
  // group, as EPCREError.
  EXPECT_THROW(TQvAnchoredRegEx(u"(a"), qrl::EPCREError);
  // The blank after the 40 letters keeps $ from matching, and the nested repeats can split the run
  // in 2^39 ways before giving up.
  TQvAnchoredRegEx runaway(u"(a+)+$");
  vcl::Integer end = 0;
  std::string message;
  try {
    runaway.MatchAt(String(40, u'a') + u" ", 1, end);
  } catch (const qrl::EQvRegex& e) {
    message = vcl::StringToUtf8(e.Message());
  }
  // If nothing was thrown, message is still empty and this comparison fails, so no separate check
  // is needed.
  EXPECT_EQ(message, "Chyba při provádění regulárního výrazu (match limit exceeded)");
}

}  // namespace
}  // namespace dynsql
