// The final SQL of a condition: the wildcard conversion, the value adaptations of ProcessValues over
// a condition link of the test's own, the ##CASE and ##CASEOR macros, and the bounds that make both
// the macro expansion and the placeholder filling end on any input.
#include "dynsql/FinalSQL.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Utf.h"
#include "core/Params.h"
#include "core/QvError.h"

namespace dynsql {
namespace {

using vcl::String;

// A condition link whose settings the test sets directly.
class TTestLink : public vcl::TInterfacedObject, public IQvConditionLink {
  VCL_CLASS(TTestLink, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvConditionLink)
 public:
  core::TQvParameters* GetValuesParams() override { return &Values; }
  TQvDynamicConditionDataType GetDataType() override { return DataType; }
  vcl::Integer GetSpecialSubtype() override { return Subtype; }
  core::TQvParameter* GetValueBag() override { return &Bag; }
  bool GetConvertWildChars() override { return Wildcards; }
  bool SupportFulltext() override { return FullText; }
  vcl::Char GetFulltextEscapeChar() override { return 0; }
  vcl::Char GetFulltextPhraseChar() override { return u'"'; }
  bool GetDoUpper() override { return DoUpper; }
  TQvDynSQLConditionKind GetUsedKind() override { return Kind; }
  vcl::String GetDateToValueHighIncreased() override { return u"'2024-02-01'"; }
  bool IsNeedNationalConstPrefix() override { return National; }

  void Set(const String& AName, const String& AValue) {
    Values.GetOrCreateParam(core::dtString, AName)->SetAsString(AValue);
  }

  core::TQvParameters Values;
  core::TQvParameters Bag;
  TQvDynamicConditionDataType DataType = ctString;
  vcl::Integer Subtype = 0;
  bool Wildcards = false, FullText = false, DoUpper = false, National = false;
  TQvDynSQLConditionKind Kind = ckSingle;
};

String Final(TTestLink& ALink, String ASql, bool AIgnoreCase = false) {
  auto f = FinalSQLIOC()->New(u"FinalSQL").As<IQvFinalSQL>();
  f->SetConditionLink(vcl::IPtr<IQvConditionLink>(&ALink));
  f->ProcessValues(ASql, AIgnoreCase);
  return ASql;
}

TEST(ConvertWildCards, TurnsAUsersPatternIntoALikePattern) {
  const std::pair<String, String> rows[] = {
      {u"AB*", u"AB%"},   {u"A?C", u"A_C"},  {u"50%", u"50~%"}, {u"A_B", u"A~_B"},
      {u"X~Y", u"XY"},    {u"'O'Neil*'", u"'O''Neil%'"},        {u"'", u"''"},
      {u"", u""},         {u" ", u" "},      {u"it's", u"it''s"}, {u"'*'", u"'%'"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(ConvertWildCards(in), out) << vcl::StringToUtf8(in);
}

TEST(FinalSQL, PlaceholdersTakeTheStoredValues) {
  auto link = vcl::New<TTestLink>();
  link->Set(u"{:VALUE}", u"'abc'");
  EXPECT_EQ(Final(*link, u"A.Name = {:VALUE}", true), u"A.Name = UPPER('abc')");
  EXPECT_EQ(Final(*link, u"A.Name = {:value}"), u"A.Name = 'abc'");
  EXPECT_EQ(link->Values.ParamAsString(u"{:VALUE}", u""), u"'abc'");  // the link's values stay
}

TEST(FinalSQL, WildcardsAndNationalPrefixApplyToEveryValue) {
  auto link = vcl::New<TTestLink>();
  link->Set(u"{:VALUE}", u"'a*'");
  link->Set(u"{:HIGH}", u"'b?'");
  link->Wildcards = true;
  link->National = true;  // the Firebird engine has no national prefix
  EXPECT_EQ(Final(*link, u"X BETWEEN {:VALUE} AND {:HIGH}"), u"X BETWEEN 'a%' AND 'b_'");
}

TEST(FinalSQL, SpecialConditionGetsItsOption) {
  auto link = vcl::New<TTestLink>();
  link->DataType = ctSpecial;
  const String macro = u"##CASE{OPTION}\n##0#\nA=0\n##1#\nA=1\n##END#\n";
  const std::pair<vcl::Integer, String> rows[] = {{17, u"\nA=0\n"}, {18, u"\nA=0\n"}, {22, u"\nA=0\n"}, {16, u""}};
  for (const auto& [subtype, expected] : rows) {
    link->Subtype = subtype;
    EXPECT_EQ(Final(*link, macro), expected) << subtype;
  }
  link->Subtype = 17;
  link->Bag.GetOrCreateParam(core::dtString, u"{OPTION}")->SetAsString(u"1");
  EXPECT_EQ(Final(*link, macro), u"\nA=1\n");
}

TEST(FinalSQL, DateRangeTakesTheRaisedUpperDate) {
  auto link = vcl::New<TTestLink>();
  link->DataType = ctDateTime;
  link->Kind = ckRange;
  link->Set(u"{:VALUE}", u"'2024-01-01'");
  link->Set(u"{:HIGH}", u"'2024-01-31'");
  EXPECT_EQ(Final(*link, u"D >= {:VALUE} AND D < {:HIGH}"), u"D >= '2024-01-01' AND D < '2024-02-01'");
  link->Kind = ckSingle;
  EXPECT_EQ(Final(*link, u"D < {:HIGH}"), u"D < '2024-01-31'");
}

TEST(FinalSQL, FullTextSearchReplacesTheFragment) {
  auto link = vcl::New<TTestLink>();
  link->FullText = true;
  link->Set(u"{:VALUE}", u"a -\"b c\"");
  const String fragment = u"A.Note LIKE {:VALUE}";
  EXPECT_EQ(Final(*link, fragment), u"A.Note LIKE a -\"b c\"");  // switched off: the value as it is
  link->Bag.GetOrCreateParam(core::dtBoolean, u"{FULLTEXTON}")->SetAsBoolean(true);
  EXPECT_EQ(Final(*link, fragment), u" ( A.Note LIKE 'a' AND NOT A.Note LIKE 'b c' ) ");
  EXPECT_EQ(Final(*link, fragment, true), u" ( A.Note LIKE 'A' AND NOT A.Note LIKE 'B C' ) ");
  // The fragment around the repeated part keeps its own placeholders.
  link->Set(u"{:HIGH}", u"'2'");
  EXPECT_EQ(Final(*link, u"A.D < {:HIGH} AND /*FULLTEXT*/A.Note LIKE {:VALUE}/*FULLTEXT*/"),
            u"A.D < '2' AND  ( A.Note LIKE 'a' AND NOT A.Note LIKE 'b c' ) ");
  link->Values.Clear();
  link->Set(u"{:VALUE}", u"a -\"b c\"");
  link->Set(u"{:VALUE}", u"a (");
  try {
    Final(*link, fragment);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 2921);
    EXPECT_EQ(e.Message(), u"Chyba v rozšířené syntaxi hledání (Výraz je neúplný nebo nesouhlasí počet závorek)");
  }
  link->Values.Clear();  // no value: an empty condition text
  EXPECT_EQ(Final(*link, fragment), u"");
}

// The extended search cuts the fragment at the writer's "/*FULLTEXT*/" marks: a value holding the
// marks' text, before, inside or after the repeated part, stays part of that value.
TEST(FinalSQL, AValueHoldingTheFullTextMarkNeverMovesTheCut) {
  auto link = vcl::New<TTestLink>();
  link->FullText = true;
  link->Bag.GetOrCreateParam(core::dtBoolean, u"{FULLTEXTON}")->SetAsBoolean(true);
  link->Set(u"{:VALUE}", u"a -\"b c\"");
  link->Set(u"{:HIGH}", u"'/*FULLTEXT*/'");
  const struct {
    const char* Where;
    String Fragment, Expected;
  } cases[] = {
      {"before", u"A.D < {:HIGH} AND /*FULLTEXT*/A.Note LIKE {:VALUE}/*FULLTEXT*/",
       u"A.D < '/*FULLTEXT*/' AND  ( A.Note LIKE 'a' AND NOT A.Note LIKE 'b c' ) "},
      {"inside", u"/*FULLTEXT*/A.Note LIKE {:VALUE} OR A.D < {:HIGH}/*FULLTEXT*/",
       u" ( (A.Note LIKE 'a' OR A.D < '/*FULLTEXT*/') AND NOT (A.Note LIKE 'b c' OR A.D < '/*FULLTEXT*/') ) "},
      {"after", u"/*FULLTEXT*/A.Note LIKE {:VALUE}/*FULLTEXT*/ AND A.D < {:HIGH}",
       u" ( A.Note LIKE 'a' AND NOT A.Note LIKE 'b c' )  AND A.D < '/*FULLTEXT*/'"},
      {"no cut", u"A.Note LIKE {:VALUE} OR A.D < {:HIGH}",
       u" ( (A.Note LIKE 'a' OR A.D < '/*FULLTEXT*/') AND NOT (A.Note LIKE 'b c' OR A.D < '/*FULLTEXT*/') ) "},
  };
  for (const auto& c : cases) EXPECT_EQ(Final(*link, c.Fragment), c.Expected) << c.Where;
}

// The values are the user's text: one that names a placeholder, even one naming the other, is put
// in as it is and never read again (the filling ends on any input).
TEST(FinalSQL, AValueNamingAPlaceholderIsPutInAsItIs) {
  auto link = vcl::New<TTestLink>();
  link->Set(u"{:VALUE}", u"({:HIGH})");
  link->Set(u"{:HIGH}", u"[{:VALUE}]");
  EXPECT_EQ(Final(*link, u"X = {:VALUE} AND Y = {:high}"), u"X = ({:HIGH}) AND Y = [{:VALUE}]");
}

struct TMacroCase {
  const char* Name;
  String Text;
  String Value;  // of "{OPTION}" (CASE) or "{KINDS}" (CASEOR)
  String Expected;
};

class CaseMacro : public ::testing::TestWithParam<TMacroCase> {};

TEST_P(CaseMacro, Expands) {
  core::TQvParameters values;
  values.NewFromDataType(core::dtString, u"{OPTION}")->SetAsString(GetParam().Value);
  values.NewFromDataType(core::dtString, u"{KINDS}")->SetAsString(GetParam().Value);
  auto f = vcl::New<TQvFinalSQL>();
  EXPECT_EQ(f->ExpandCaseOrMacro(GetParam().Text, &values, false), GetParam().Expected);
}

const String kCase = u"X\n##CASE{OPTION}\n##1#\nA=1\n##2#\nA=2\n##END#\nY";
const String kCaseOr = u"##CASEOR{KINDS}\n##1#\nK=1\n##2#\nK=2\n##END#\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CaseMacro,
    ::testing::Values(
        TMacroCase{"CaseBranch", kCase, u"2", u"X\n\nA=2\nY"},
        TMacroCase{"CaseNoBranch", kCase, u"3", u"X\nY"},
        TMacroCase{"CaseElse", u"X\n##CASE{OPTION}\n##1#\nA=1\n##ELSE#\nA=0\n##END#\nY", u"", u"X\nA=0\nY"},
        TMacroCase{"LowerCaseMarks", u"X\n##case{OPTION}\n##1#\nA=1\n##end#\nY", u"1", u"X\n\nA=1\nY"},
        // Without an end mark the macro runs to the end of the text, its last character included.
        TMacroCase{"NoEndRunsToTheEnd", u"X\n##CASE{OPTION}\n##1#\nA=1", u"1", u"X\n\nA=1"},
        TMacroCase{"CaseOrWithoutEnd", u"##CASEOR{KINDS}\n##1#\nK=1\n##2#\nK=2", u"1;2", u" ( \nK=1\n OR \nK=2) "},
        TMacroCase{"CaseOr", kCaseOr, u"1;2", u" ( \nK=1\n OR \nK=2\n) "},
        TMacroCase{"CaseOrEmptyItems", kCaseOr, u"1;;2", u" ( \nK=1\n OR \nK=2\n) "},
        TMacroCase{"CaseOrSeparatorsOnly", kCaseOr, u";;", u""},
        TMacroCase{"HashBeforeMacro", u"#IB X\n##CASE{OPTION}\n##1#\nA=1\n##END#\n", u"1", u"#IB X\n\nA=1\n"},
        TMacroCase{"TwoMacros", u"##CASE{OPTION}\n##1#\nA\n##END#\n##CASE{OPTION}\n##1#\nB\n##END#\n", u"1",
                   u"\nA\n\nB\n"},
        // The character before a nested macro stays before it and starts its expansion too.
        TMacroCase{"Nested",
                   u"##CASE{OPTION}\n##1#\nA ##CASE{KINDS}\n##1#\nB\n##END#\n##END#\n", u"1", u"\nA  \nB\n"},
        TMacroCase{"OnlyLineFeedLeft", u"##CASE{OPTION}\n##1#\nA\n##END#\n", u"9", u""},
        TMacroCase{"NoMacro", u"A = 1", u"1", u"A = 1"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(CaseMacroBounds, SelfRepeatingOrDeepTextsStopWithAnError) {
  core::TQvParameters values;
  values.NewFromDataType(core::dtString, u"{K}")->SetAsString(u"1");
  auto f = vcl::New<TQvFinalSQL>();
  String deep;
  for (int i = 0; i < 500; ++i) deep += u"##CASE{K}\n##1#\n";
  EXPECT_THROW(f->ExpandCaseOrMacro(deep, &values, false), vcl::EArgumentException);
  EXPECT_EQ(f->ExpandCaseOrMacro(deep, nullptr, false), deep);
  // Degenerate texts end without an error.
  for (const String& text : {String(u"##CASE"), String(u"##CASEOR"), String(u"##CASE#"), String(u"##END###CASE")})
    EXPECT_NO_THROW(f->ExpandCaseOrMacro(text, &values, false)) << vcl::StringToUtf8(text);
}

}  // namespace
}  // namespace dynsql
