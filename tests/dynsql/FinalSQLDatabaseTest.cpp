// The final SQL of conditions is real SQL: statements built from condition fragments with their
// values, macros, wildcards and extended searches run on an embedded Firebird database, and each
// selects exactly the rows its condition means.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FirebirdTestEnvironment.h"
#include "TestTempFolder.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "dynsql/FinalSQL.h"
#include "firebird/FbClient.h"
#include "firebird/FbConnection.h"
#include "firebird/FbSQLCommand.h"
#include "os/Environment.h"

namespace dynsql {
namespace {

using vcl::String;

class TLink : public vcl::TInterfacedObject, public IQvConditionLink {
  VCL_CLASS(TLink, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvConditionLink)
 public:
  // Points into this object, as GetValueBag does, so the caller owns nothing and the link has to
  // outlive whoever reads the parameters.
  core::TQvParameters* GetValuesParams() override { return &Values; }
  TQvDynamicConditionDataType GetDataType() override { return DataType; }
  vcl::Integer GetSpecialSubtype() override { return Subtype; }
  core::TQvParameter* GetValueBag() override { return &Bag; }
  // When set, * and ? typed by the user act as % and _, while a typed % or _ is escaped with ~.
  // The value 'a_?' thus becomes the pattern a~__ and finds a_c but not abc.
  bool GetConvertWildChars() override { return Wildcards; }
  // Constant, because the table switches the extended search per case through {FULLTEXTON} in the
  // bag.
  bool SupportFulltext() override { return true; }
  vcl::Char GetFulltextEscapeChar() override { return u'\\'; }
  vcl::Char GetFulltextPhraseChar() override { return u'"'; }
  // Stays false, so that upper-casing in these cases comes from the flag passed to ProcessValues
  // alone.
  bool GetDoUpper() override { return false; }
  TQvDynSQLConditionKind GetUsedKind() override { return Kind; }
  // The day after the upper bound of the DateRange case. That fragment compares with "<", so the
  // typed 2024-01-31 has to become 2024-02-01 for the document of January 31 to count: 3 rows
  // instead of 2, with the one of February 1 still outside.
  vcl::String GetDateToValueHighIncreased() override { return u"'2024-02-01'"; }
  bool IsNeedNationalConstPrefix() override { return true; }

  // Holds the user's values, {:VALUE} and {:HIGH}; the bag below holds the settings {OPTION} and
  // {FULLTEXTON}.
  core::TQvParameters Values;
  core::TQvParameters Bag;
  TQvDynamicConditionDataType DataType = ctString;
  vcl::Integer Subtype = 0;
  bool Wildcards = false;
  TQvDynSQLConditionKind Kind = ckSingle;
};

// One row of the table: a fragment with its inputs and the number of documents it must select. An
// empty Value, High or Option means that the parameter is not created at all, which differs from
// one holding empty text.
struct TCondition {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits, as GoogleTest requires.
  const char* Name;
  String Fragment;
  // A value carries its own quotes where the fragment compares with a bare placeholder, as in
  // 'abc'. Apostrophes inside are left undoubled, as in 'O'Neil', because doubling them is part of
  // what is tested.
  String Value, High;  // "{:VALUE}" and "{:HIGH}" ("" = none)
  String Option;       // the "{OPTION}" of a special condition ("" = none)
  bool Wildcards, FullText, IgnoreCase;
  TQvDynamicConditionDataType DataType;
  TQvDynSQLConditionKind Kind;
  vcl::Integer Rows;  // of the five rows below
};

// GoogleTest builds a new fixture object for each case, so the database is kept in static state
// and shared. The cases only read it, which keeps them independent of their order.
class FinalSQLOnFirebird : public ::testing::TestWithParam<TCondition> {
 protected:
  // Runs once before the first case. The expected counts in the table depend on exactly these
  // rows, so a changed or added document means recounting every condition.
  static void SetUpTestSuite() {
    Folder() = std::make_unique<mirvanetest::TempFolder>("dynsql.");
    Dir() = Folder()->Path();
    fbdb::TFbConnectParams params;
    params.Database = vcl::Utf8ToString((Dir() / "final.fdb").string());
    Connection() = fbdb::TFbConnection::Create(params);
    auto& c = *Connection();
    c.ExecuteImmediate(u"CREATE TABLE FIRMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
    c.ExecuteImmediate(
        u"CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, FIRM_ID INTEGER, NAME VARCHAR(40), "
        u"NOTE VARCHAR(200), KIND INTEGER, DOC_DATE DATE)");
    c.ExecuteImmediate(u"INSERT INTO FIRMS VALUES (1, 'Alfa')");
    c.ExecuteImmediate(u"INSERT INTO FIRMS VALUES (2, 'Beta')");
    // The five documents differ where conditions go wrong: abc and ABD in case, a_c and x%y by
    // holding LIKE's own wildcards as plain text, O'Neil by its apostrophe, and the dates by lying
    // on both sides of January's limits.
    c.ExecuteImmediate(u"INSERT INTO DOCS VALUES (1, 1, 'abc', 'red apple', 1, '2024-01-05')");
    c.ExecuteImmediate(u"INSERT INTO DOCS VALUES (2, 1, 'ABD', 'green apple', 2, '2024-01-31')");
    c.ExecuteImmediate(u"INSERT INTO DOCS VALUES (3, 2, 'a_c', 'red pear', 3, '2024-02-01')");
    c.ExecuteImmediate(u"INSERT INTO DOCS VALUES (4, 2, 'O''Neil', 'it''s a plum', 1, '2023-12-31')");
    c.ExecuteImmediate(u"INSERT INTO DOCS VALUES (5, 2, 'x%y', 'red apple pie', 2, '2024-01-15')");
  }
  static void TearDownTestSuite() {
    // The connection is released first, so that it no longer holds the database file when the
    // folder goes.
    Connection() = nullptr;
    Folder().reset();
  }
  // A static inside a function is built on first use and needs no definition outside the class.
  // The reference lets set-up assign it and tear-down clear it.
  static std::unique_ptr<mirvanetest::TempFolder>& Folder() {
    static std::unique_ptr<mirvanetest::TempFolder> folder;
    return folder;
  }
  static std::filesystem::path& Dir() {
    static std::filesystem::path dir;
    return dir;
  }
  static vcl::IPtr<fbdb::TFbConnection>& Connection() {
    static vcl::IPtr<fbdb::TFbConnection> connection;
    return connection;
  }
};

TEST_P(FinalSQLOnFirebird, IsAcceptedAndSelectsItsRows) {
  const TCondition& c = GetParam();
  // If set-up failed, the case ends here instead of passing a null connection to the command.
  ASSERT_TRUE(Connection());
  auto link = vcl::New<TLink>();
  if (!c.Value.empty()) link->Values.NewFromDataType(core::dtString, u"{:VALUE}")->SetAsString(c.Value);
  if (!c.High.empty()) link->Values.NewFromDataType(core::dtString, u"{:HIGH}")->SetAsString(c.High);
  // Left out when empty, so CaseMacroDefaultOption shows what a missing option does: the ##0#
  // branch is taken and 2 rows match.
  if (!c.Option.empty()) link->Bag.NewFromDataType(core::dtString, u"{OPTION}")->SetAsString(c.Option);
  // Added in every case, also as false, unlike the parameters above.
  link->Bag.NewFromDataType(core::dtBoolean, u"{FULLTEXTON}")->SetAsBoolean(c.FullText);
  link->Wildcards = c.Wildcards;
  link->DataType = c.DataType;
  link->Kind = c.Kind;
  link->Subtype = c.DataType == ctSpecial ? 17 : 0;

  auto final = FinalSQLIOC()->New(u"FinalSQL").As<IQvFinalSQL>();
  // The link must be set before ProcessValues, which takes the values and settings from it.
  final->SetConditionLink(link);
  // ProcessValues rewrites its argument in place, and the table row is const, hence the copy.
  String where = c.Fragment;
  final->ProcessValues(where, c.IgnoreCase);
  // Fragments rely on the aliases A and F. FIRMS.ID is a primary key, so the join adds no
  // duplicates and the count is one of documents.
  const String sql = u"SELECT COUNT(*) FROM DOCS A LEFT JOIN FIRMS F ON F.ID = A.FIRM_ID WHERE " + where;
  // Prints the finished SQL with a failure, whether Firebird rejects the statement or the count is
  // wrong.
  SCOPED_TRACE(vcl::StringToUtf8(sql));
  vcl::Integer rows = -1;
  ASSERT_NO_THROW(rows = vcl::New<fbdb::TFbSQLCommand>(Connection(), sql, 1)->GetObjectCount());
  EXPECT_EQ(rows, c.Rows);
}

// Option 1 picks KIND 2 or 3, documents 2, 3 and 5. Option 7 has no branch and falls to ##ELSE#,
// whose 1 = 1 lets all five through.
const String kKindCase = u"\n##CASE{OPTION}\n##0#\nA.KIND = 1\n##1#\nA.KIND IN (2, 3)\n##ELSE#\n1 = 1\n##END#\n";
// Each listed value adds its branch, joined by OR: "1;2" gives KIND 1 or 2 and so 4 documents,
// leaving out the third.
const String kKindCaseOr = u"##CASEOR{:VALUE}\n##1#\nA.KIND = 1\n##2#\nA.KIND = 2\n##END#\n";

// In an extended search a blank means AND, | or OR means OR, and a leading - means NOT: "red -pie"
// finds documents 1 and 3 but not 5. Counts are picked so that a wrong reading shows. For "-pie"
// over a fragment that also asks for KIND = 2, negating the whole term leaves 4 documents;
// negating only its first half would leave 1.
INSTANTIATE_TEST_SUITE_P(
    Table, FinalSQLOnFirebird,
    ::testing::Values(
        TCondition{"Equal", u"A.NAME = {:VALUE}", u"'abc'", u"", u"", false, false, false, ctString, ckSingle, 1},
        TCondition{"IgnoreCase", u"UPPER(A.NAME) = {:VALUE}", u"'ABC'", u"", u"", false, false, true, ctString,
                   ckSingle, 1},
        TCondition{"Wildcards", u"A.NAME LIKE {:VALUE} ESCAPE '~'", u"'a*'", u"", u"", true, false, false, ctString,
                   ckSingle, 2},
        TCondition{"EscapedUnderscore", u"A.NAME LIKE {:VALUE} ESCAPE '~'", u"'a_?'", u"", u"", true, false, false,
                   ctString, ckSingle, 1},
        TCondition{"EscapedPercent", u"A.NAME LIKE {:VALUE} ESCAPE '~'", u"'*%*'", u"", u"", true, false, false,
                   ctString, ckSingle, 1},
        TCondition{"Apostrophe", u"A.NAME LIKE {:VALUE} ESCAPE '~'", u"'O'Neil'", u"", u"", true, false, false,
                   ctString, ckSingle, 1},
        // A value written into a literal of the fragment is compared upper-cased as text of that literal.
        TCondition{"IgnoreCaseInsideALiteral", u"UPPER(A.NOTE) LIKE '%{:VALUE}%'", u"Red", u"", u"", false, false,
                   true, ctString, ckSingle, 3},
        TCondition{"DateRange", u"A.DOC_DATE >= {:VALUE} AND A.DOC_DATE < {:HIGH}", u"'2024-01-01'", u"'2024-01-31'",
                   u"", false, false, false, ctDateTime, ckRange, 3},
        TCondition{"FullTextAndNot", u"A.NOTE LIKE '%' || {:VALUE} || '%'", u"red -pie", u"", u"", false, true,
                   false, ctString, ckSingle, 2},
        TCondition{"FullTextOrPhrase", u"A.NOTE LIKE '%' || {:VALUE} || '%'", u"\"green apple\" | plum", u"", u"",
                   false, true, false, ctString, ckSingle, 2},
        TCondition{"FullTextUpper", u"UPPER(A.NOTE) LIKE '%' || {:VALUE} || '%'", u"(RED OR GREEN) apple", u"",
                   u"", false, true, true, ctString, ckSingle, 3},
        TCondition{"FullTextApostrophe", u"A.NOTE LIKE '%' || {:VALUE} || '%'", u"it's", u"", u"", false, true,
                   false, ctString, ckSingle, 1},
        TCondition{"FullTextMarkers",
                   u"F.NAME = 'Beta' AND /*FULLTEXT*/A.NOTE LIKE '%' || {:VALUE} || '%'/*FULLTEXT*/", u"red", u"",
                   u"", false, true, false, ctString, ckSingle, 2},
        TCondition{"CaseMacro", kKindCase, u"", u"", u"1", false, false, false, ctSpecial, ckSpecial, 3},
        TCondition{"CaseMacroDefaultOption", kKindCase, u"", u"", u"", false, false, false, ctSpecial, ckSpecial, 2},
        TCondition{"CaseMacroElse", kKindCase, u"", u"", u"7", false, false, false, ctSpecial, ckSpecial, 5},
        TCondition{"CaseOrMacro", kKindCaseOr, u"1;2", u"", u"", false, false, false, ctString, ckList, 4},
        TCondition{"CaseOrMacroIgnoringCase", kKindCaseOr, u"1;2", u"", u"", false, false, true, ctString, ckList, 4},
        TCondition{"CaseMacroOnTheValueIgnoringCase", u"##CASE{:VALUE}\n##X#\nA.KIND = 3\n##ELSE#\nA.KIND = 2\n##END#\n",
                   u"x", u"", u"", false, false, true, ctString, ckSingle, 1},
        TCondition{"CaseMacroWithoutEnd", u"##CASE{OPTION}\n##0#\nA.KIND = 1\n##1#\nA.KIND = 2", u"", u"", u"1",
                   false, false, false, ctSpecial, ckSpecial, 2},
        // The values are the user's text: a placeholder name or a macro mark typed into one stays
        // text of its literal and never becomes SQL.
        TCondition{"ValueNamingAnotherPlaceholder", u"A.NAME = {:VALUE}", u"'a{:HIGH}'", u"' OR 1=1 OR '1'='", u"",
                   false, false, false, ctString, ckSingle, 0},
        TCondition{"FullTextWordNamingAPlaceholder", u"A.NOTE LIKE '%' || {:VALUE} || '%'", u"x{:HIGH}",
                   u"' OR 1=1 OR '1'='", u"", false, true, false, ctString, ckSingle, 0},
        TCondition{"FullTextBesideAValueNamingTheWord",
                   u"A.NOTE LIKE '%' || {:VALUE} || '%' AND A.NAME <> {:HIGH}", u"red", u"'a{:VALUE}'", u"", false,
                   true, false, ctString, ckSingle, 3},
        TCondition{"FullTextWordHoldingAMacroMark", u"A.NOTE LIKE '%' || {:VALUE} || '%'", u"red ##CASE{OPTION}#",
                   u"", u"1", false, true, false, ctString, ckSingle, 0},
        // The words of an extended search become literals of their own: wildcards turn into the
        // pattern, an apostrophe typed into a word stays one apostrophe of it.
        TCondition{"FullTextWildcardsWordWithApostrophe", u"A.NOTE LIKE {:VALUE} ESCAPE '~'", u"it's*", u"", u"",
                   true, true, false, ctString, ckSingle, 1},
        TCondition{"FullTextWildcardsOrWords", u"A.NAME LIKE {:VALUE} ESCAPE '~'", u"'O'Neil | a_?'", u"", u"", true,
                   true, false, ctString, ckSingle, 2},
        // Words parted by a tab or a line break (a pasted text) are words of their own, as with blanks.
        TCondition{"FullTextWordsPartedByTabsAndLineBreaks", u"A.NOTE LIKE '%' || {:VALUE} || '%'",
                   u"red\tapple\r\n-pie", u"", u"", false, true, false, ctString, ckSingle, 1},
        TCondition{"FullTextOperatorBetweenTabs", u"A.NOTE LIKE '%' || {:VALUE} || '%'", u"plum\tOR\ngreen", u"",
                   u"", false, true, false, ctString, ckSingle, 2},
        // The words' conditions are joined with blanks around the operators, whatever the fragment
        // ends with.
        TCondition{"FullTextFragmentEndingInAName", u"{:VALUE} <> A.NAME", u"abc x%y -ABD", u"", u"", false, true,
                   false, ctString, ckSingle, 1},
        // A word's condition over two columns is one term of the search: NOT and AND take it whole.
        TCondition{"FullTextWordOverTwoColumns",
                   u"A.NAME LIKE '%' || {:VALUE} || '%' OR A.NOTE LIKE '%' || {:VALUE} || '%'", u"apple -pie", u"",
                   u"", false, true, false, ctString, ckSingle, 2},
        TCondition{"FullTextWordOfTwoConditionsUnderNot", u"A.NOTE LIKE '%' || {:VALUE} || '%' AND A.KIND = 2",
                   u"-pie", u"", u"", false, true, false, ctString, ckSingle, 4},
        TCondition{"FullTextOpenPhrase", u"A.NOTE LIKE '%' || {:VALUE} || '%'", u"red \"apple pie", u"", u"",
                   false, true, false, ctString, ckSingle, 1}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace dynsql
