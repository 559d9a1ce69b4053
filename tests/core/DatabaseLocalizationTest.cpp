/*
 * Checks the character set, collation and sort names handed out per localization, and the COLLATE
 * clauses put together for each database engine. The application context is shared state: the
 * fixture finalizes it around every test, so a test sees the plain mapping unless it initializes
 * the context and registers the client defaults itself. One test goes on to swap the registered
 * client add-in and shows that its setting outweighs the localization passed in.
 */
#include "core/DatabaseLocalization.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"

namespace {

using core::CFxDatabaseLocalization;
using qrl::CFxLocalization;
using vcl::String;

// The client add-in with UseCzechCollate on.
class TCzechClientACe : public qrl::TQvQorvaClientDefaultsACe {
  VCL_CLASS(TCzechClientACe, qrl::TQvQorvaClientDefaultsACe)
 public:
  bool GetUseCzechCollate() override { return true; }
};

class DatabaseLocalization : public ::testing::Test {
 protected:
  // Finalizing before the test as well as after it drops a context that earlier code in the same
  // process may have left behind.
  void SetUp() override { qrl::FinalizeAppContextUnit(); }
  void TearDown() override { qrl::FinalizeAppContextUnit(); }
};

TEST_F(DatabaseLocalization, NamesPerLocalization) {
  using Op = String (*)(CFxLocalization::TKind);
  struct Row {
    Op op;
    // Indexed by the numeric value of TKind, so the columns must keep the order of the
    // enumeration: Czech, Slovak, Swiss.
    const char16_t* names[3];
  };
  const Row rows[] = {
      {&CFxDatabaseLocalization::FB_Ansi_Charset, {u"WIN1250", u"WIN1250", u"WIN1252"}},
      {&CFxDatabaseLocalization::FB_Ansi_Collation, {u"PXW_CSY", u"PXW_CSY", u"PXW_INTL850"}},
      {&CFxDatabaseLocalization::FB_Unicode_Collation_Locale, {u"cs_CZ", u"sk_SK", u"de_CH"}},
      {&CFxDatabaseLocalization::MSSQL_Unicode_Collation_Case_Insensitive,
       {u"Czech_CI_AS", u"Slovak_CI_AS", u"Latin1_General_CI_AS"}},
      {&CFxDatabaseLocalization::ORA_Unicode_Collation_Case_Sensitive, {u"XCZECH", u"XSLOVAK", u"XGERMAN"}},
      {&CFxDatabaseLocalization::ORA_NLS_SORT_SessionParameter, {u"CZECH", u"SLOVAK", u"SWISS"}},
  };
  for (const Row& row : rows)
    for (int kind = 0; kind < 3; ++kind)
      EXPECT_EQ(row.op(static_cast<CFxLocalization::TKind>(kind)), row.names[kind]);
}

TEST_F(DatabaseLocalization, CzechCollateSettingForcesCzechNames) {
  qrl::InitializeAppContextUnit();
  qrl::RegisterQorvaClientDefaults(qrl::GetGlobalAppContext());
  EXPECT_EQ(CFxDatabaseLocalization::FB_Ansi_Charset(CFxLocalization::lkSwitzer), u"WIN1252");
  auto internals = qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  // The defaults registered above answer for this IID, so they are taken out before the Czech
  // add-in goes in under the same one.
  internals->UnregisterExtension(qrl::IQvQorvaClientACe::IID, true);
  internals->RegisterExtension(qrl::IQvQorvaClientACe::IID, vcl::New<TCzechClientACe>().As<vcl::IInterface>());
  // The same call gave WIN1252 before the swap. The next line would likewise give Slovak_CI_AS
  // without the setting, as the CollateClauses rows show.
  EXPECT_EQ(CFxDatabaseLocalization::FB_Ansi_Charset(CFxLocalization::lkSwitzer), u"WIN1250");
  EXPECT_EQ(CFxDatabaseLocalization::CollateClause(0, 2, CFxLocalization::lkSlovak), u"COLLATE Czech_CI_AS");
}

TEST_F(DatabaseLocalization, CollateClauses) {
  struct Row {
    int kind, engine;
    CFxLocalization::TKind localization;
    const char16_t* clause;
  };
  // Kinds 0 and 1 ask for the case-insensitive and the case-sensitive collation. Kind 2 is where
  // the engines part: engine 0 uses its ANSI collation, engine 1 gets an empty clause, and engine
  // 2 the case-sensitive name.
  const Row rows[] = {
      {0, 0, CFxLocalization::lkCzech, u"COLLATE UNICODE_LOCALE_CI"},
      {1, 0, CFxLocalization::lkCzech, u"COLLATE UNICODE_LOCALE_CS"},
      {2, 0, CFxLocalization::lkSwitzer, u"COLLATE PXW_INTL850"},
      {0, 1, CFxLocalization::lkSlovak, u"COLLATE XSLOVAK_CI"},
      {2, 1, CFxLocalization::lkSlovak, u""},
      {0, 2, CFxLocalization::lkSlovak, u"COLLATE Slovak_CI_AS"},
      {2, 2, CFxLocalization::lkSwitzer, u"COLLATE Latin1_General_CS_AS"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(CFxDatabaseLocalization::CollateClause(row.kind, row.engine, row.localization), row.clause)
        << row.kind << "/" << row.engine;
  // Both numbers run from 0 to 2, so 3 is the first value past the end of each.
  EXPECT_THROW(CFxDatabaseLocalization::CollateClause(3, 0, CFxLocalization::lkCzech), vcl::EAssertionFailed);
  EXPECT_THROW(CFxDatabaseLocalization::CollateClause(0, 3, CFxLocalization::lkCzech), vcl::EAssertionFailed);
}

TEST_F(DatabaseLocalization, LiteralPrefixAndLanguage) {
  // The fixture has finalized the context and this test starts none, so engine 0 and the language
  // "cs" are the values given without one.
  EXPECT_EQ(CFxDatabaseLocalization::DatabaseEngine(), 0);
  EXPECT_EQ(CFxDatabaseLocalization::UnicodeLiteralPrefix(10), u"");
  EXPECT_EQ(CFxDatabaseLocalization::UnicodeLiteralPrefix(12), u"");  // Firebird
  EXPECT_THROW(CFxDatabaseLocalization::UnicodeLiteralPrefix(14), vcl::EAssertionFailed);
  EXPECT_EQ(core::CFxUserLang::UserLanguage(), u"cs");
}

}  // namespace
