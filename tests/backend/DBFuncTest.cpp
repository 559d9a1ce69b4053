/*
 * Checks how one SQL text with directives and macros becomes the text for a given engine. Most
 * checks are rows of three tables of cases, run through a single parameterized test that expands
 * the row's text and compares it with the expected one. The tables follow the steps of the
 * expansion: choosing lines, rewriting them, then replacing collation and type macros. Two plain
 * tests at the end cover engine numbers out of range and calls without an engine.
 */
#include "backend/DBFunc.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

// The engine numbers that ExpandSQLMacros takes; 0 to 2 are valid, and the values just outside are
// tested to fail.
constexpr int FB = 0;
constexpr int ORA = 1;
constexpr int MS = 2;

// One row of a table. Rows that leave out the last value get withSetTerm false from the
// initializer, so only rows about the terminator lines name it.
struct Case {
  const char* name;
  int engine;
  const char16_t* text;
  const char16_t* expected;
  bool withSetTerm = false;
};

// Google Test finds this by argument-dependent lookup and prints a failing row by name and engine
// instead of as raw bytes. It therefore has to stay in the namespace of Case.
void PrintTo(const Case& AC, std::ostream* AOs) { *AOs << AC.name << " on engine " << AC.engine; }

class ExpandSQLMacros : public ::testing::TestWithParam<Case> {};

TEST_P(ExpandSQLMacros, GivesTheEnginesText) {
  const Case& c = GetParam();
  // Both sides are turned into UTF-8 so that a failure prints readable text.
  EXPECT_EQ(vcl::StringToUtf8(backend::ExpandSQLMacros(c.text, c.withSetTerm, c.engine)),
            vcl::StringToUtf8(c.expected));
}

// Directives select lines; empty lines and directive lines never reach the result.
const Case kDirectiveCases[] = {
    {"MsSkipsFirebirdLines", MS, u"#IB\r\nselect 1\r\n#ALL\r\nselect 2", u"select 2"},
    {"FirebirdKeepsItsLines", FB, u"#IB\r\nselect 1\r\n#ALL\r\nselect 2", u"select 1\r\nselect 2"},
    {"LinesBeforeFirstDirectiveAreOn", ORA, u"a\n#MS\nb\n#ORAMS\nc", u"a\r\nc"},
    {"OraMsOnMs", MS, u"#ORAMS\nx\n#ORA\ny\n#IB\nz", u"x"},
    {"OraMsOffOnFirebird", FB, u"#ORAMS\nx\n#ORA\ny\n#IB\nz", u"z"},
    {"CrLfCrAndLfAllBreakLines", FB, u"a\rb\nc\r\nd\n\re", u"a\r\nb\r\nc\r\nd\r\ne"},
    {"EmptyLinesDisappear", MS, u"\r\n\r\na\r\n\r\n\r\nb\r\n", u"a\r\nb"},
    {"SpacesAroundDirectiveAllowed", FB, u"  #ORA  \nx\n #ALL\ny", u"y"},
    {"TabOrTextAroundDirectiveIsNoDirective", FB, u"#ORA\nx\n\t#ALL\n#ALL y\n#ALL\nz", u"z"},
    {"DirectivesAreCaseSensitive", ORA, u"#ORA\nx\n#all\ny\n#ib\nz", u"x\r\n#all\r\ny\r\n#ib\r\nz"},
    {"BlankLineIsNotEmpty", FB, u"a\n  \nb", u"a\r\n  \r\nb"},
    {"NothingOnGivesEmpty", FB, u"#MS\nselect 1", u""},
    {"EmptyText", ORA, u"", u""},
};
// The row's name becomes part of the test's name, so it has to be unique in its table and made of
// letters and digits. Kept lines are joined with CR LF whatever break they had:
// "a\n#MS\nb\n#ORAMS\nc" on engine 1 loses b and gives "a\r\nc".
INSTANTIATE_TEST_SUITE_P(Directives, ExpandSQLMacros, ::testing::ValuesIn(kDirectiveCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// Lines rewritten for the engine.
const Case kRewriteCases[] = {
    {"OracleMarksOldAndNew", ORA, u"update T set A = new.A where B = old.B",
     u"update T set A = :new.A where B = :old.B"},
    {"OracleKeepsMarkedLine", ORA, u"x = :new.A or y = new.B", u"x = :new.A or y = new.B"},
    // A line that mentions gold./gnew. is left alone for old./new. respectively.
    {"OracleGoldKeepsOld", ORA, u"gold.a = old.b + new.c", u"gold.a = old.b + :new.c"},
    {"OracleGnewKeepsNew", ORA, u"gnew.a = new.b + old.c", u"gnew.a = new.b + :old.c"},
    {"OracleIgnoresCase", ORA, u"NEW.A = Old.B", u":new.A = :old.B"},
    {"OracleRemovesException", ORA, u"exception E_X; EXCEPTION E_Y", u"E_X; E_Y"},
    {"OracleEndIfAndColon", ORA, u"if (x) then y = /*:*/z; /*END IF*/", u"if (x) then y = :z; end if;"},
    {"FirebirdDropsOracleComments", FB, u"if (x) then y = /*:*/z; /*end if*/", u"if (x) then y = z; "},
    {"MsDropsOracleComments", MS, u"/*end if*//*:*/new.a", u"new.a"},
    {"FirebirdLeavesOldNewAndException", FB, u"exception E; new.A = old.B", u"exception E; new.A = old.B"},
    {"OracleExecuteProcedure", ORA, u"execute procedure P(1)", u"begin\r\n  P(1);\r\nend;"},
    {"OracleExecuteProcedureKeepsItsSemicolon", ORA, u"  EXECUTE PROCEDURE P(new.X);   ",
     u"begin\r\n    P(:new.X);\r\nend;"},
    {"OracleExecuteProcedureWithSetTerm", ORA, u"a\nexecute procedure P(1)\nb",
     u"a\r\n#SET TERM \\\\\r\n\r\nbegin\r\n  P(1);\r\nend;\r\n\\\\\r\n\r\n#SET TERM ;\r\nb", true},
    {"SetTermOnlyAroundProcedures", ORA, u"select 1", u"select 1", true},
    {"FirebirdKeepsExecuteProcedure", FB, u"execute procedure P(1)", u"execute procedure P(1)", true},
};
// These rows depend on the engine: for engine 1, "execute procedure P(1)" becomes a begin/end
// block with the missing semicolon added, while engine 0 keeps the line as it is, even with
// withSetTerm set.
INSTANTIATE_TEST_SUITE_P(Rewriting, ExpandSQLMacros, ::testing::ValuesIn(kRewriteCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// Collations (for the build's Slovak localization) and national character types, after the lines.
const Case kMacroCases[] = {
    {"FirebirdCollations", FB,
     u"a #COLLATION_ANSI_MS_ORA|b #COLLATION_CS|c #COLLATION_MS_ORA|d #COLLATION_IB_MS|e #COLLATION",
     u"a |b COLLATE UNICODE_LOCALE_CS|c |d COLLATE UNICODE_LOCALE_CI|e COLLATE UNICODE_LOCALE_CI"},
    {"OracleCollations", ORA,
     u"a #COLLATION_ANSI_MS_ORA|b #COLLATION_CS|c #COLLATION_MS_ORA|d #COLLATION_IB_MS|e #COLLATION",
     u"a COLLATE USING_NLS_COMP|b COLLATE XSLOVAK|c COLLATE XSLOVAK_CI|d |e COLLATE XSLOVAK_CI"},
    {"MsCollations", MS,
     u"a #COLLATION_ANSI_MS_ORA|b #COLLATION_CS|c #COLLATION_MS_ORA|d #COLLATION_IB_MS|e #COLLATION",
     u"a COLLATE Slovak_CS_AS|b COLLATE Slovak_CS_AS|c COLLATE Slovak_CI_AS|d COLLATE Slovak_CI_AS"
     u"|e COLLATE Slovak_CI_AS"},
    {"MacrosIgnoreCase", MS, u"#collation_cs #Collation", u"COLLATE Slovak_CS_AS COLLATE Slovak_CI_AS"},
    {"MacroInsideWord", FB, u"x#COLLATIONy", u"xCOLLATE UNICODE_LOCALE_CIy"},
    {"MisspeltMacroStays", FB, u"#COLATION #NVARCHR", u"#COLATION #NVARCHR"},
    {"FirebirdTypes", FB, u"#NVARCHAR(20), #nchar(3)", u"VARCHAR(20), CHAR(3)"},
    {"OracleTypes", ORA, u"#NVARCHAR(20), #NCHAR(3)", u"NVARCHAR2(20), NCHAR(3)"},
    {"MsTypes", MS, u"#NVARCHAR(20), #NCHAR(3)", u"NVARCHAR(20), NCHAR(3)"},
    {"MacrosInSelectedLinesOnly", ORA, u"#IB\nA #NCHAR(1)\n#ORA\nB #NCHAR(1) #COLLATION", u"B NCHAR(1) COLLATE XSLOVAK_CI"},
};
// #COLLATION is also the start of the longer macro names, so the longer ones have to win. Replaced
// too early, "#COLLATION_CS" on engine 0 would end as "COLLATE UNICODE_LOCALE_CI_CS". No word
// boundary is needed, as "x#COLLATIONy" shows.
INSTANTIATE_TEST_SUITE_P(Macros, ExpandSQLMacros, ::testing::ValuesIn(kMacroCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST(ExpandSQLMacrosEngine, UnknownEngineFailsAnAssertion) {
  for (int engine : {-1, 3, 255}) {
    SCOPED_TRACE(engine);
    EXPECT_THROW(backend::ExpandSQLMacros(u"#ALL\nselect 1", false, engine), vcl::EAssertionFailed);
    // Neither a directive nor a macro is in this text, so the engine is checked even when there is
    // nothing to expand.
    EXPECT_THROW(backend::ExpandSQLMacros(u"select 1", false, engine), vcl::EAssertionFailed);
    EXPECT_THROW(backend::ExpandCollationMacros(u"#COLLATION", engine), vcl::EAssertionFailed);
  }
}

// Without an engine argument the routines expand for the engine of this build (Firebird).
TEST(ExpandSQLMacrosEngine, DefaultsToTheBuildsEngine) {
  EXPECT_EQ(backend::ExpandSQLMacros(u"#IB\nA #NVARCHAR(2) #COLLATION_IB_MS\n#MS\nB", false),
            u"A VARCHAR(2) COLLATE UNICODE_LOCALE_CI");
  // This routine replaces collation macros alone: the #IB line and the line break stay. The macro
  // expands to nothing here, so the spaces on both sides of it remain.
  EXPECT_EQ(backend::ExpandCollationMacros(u"x #COLLATION_MS_ORA y\r\n#IB"), u"x  y\r\n#IB");
}

}  // namespace
