/*
 * Checks the code lists built for each localization: a table of expected values is run against
 * freshly built lists, then single entries of the build's own lists are checked, and last a kind
 * outside the table has to fail. Codes and texts are separate lists matched by position, so their
 * sizes must agree and an entry added to one needs its partner in the other.
 */
#include "core/BusinessConstants.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

using qrl::CFxLocalization;
using vcl::String;
using Texts = std::vector<String>;

TEST(BusinessConstants, ListsOfEachLocalization) {
  static const struct {
    CFxLocalization::TKind kind;
    const char16_t* employment0;
    size_t durations;
    int vatCount;
    Texts incomeCodes;
    Texts expenseCodes;
    const char16_t* expense3;
  } rows[] = {
      {CFxLocalization::lkCzech, u"0 - první pracovní poměr", 3, 6, {u"0", u"1", u"2", u"3", u"4"},
       {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, u"Provozní režie"},
      {CFxLocalization::lkSwitzer, u"0 - první pracovní poměr", 3, 6, {u"0", u"1", u"2", u"3", u"4"},
       {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, u"Provozní režie"},
      {CFxLocalization::lkSlovak, u"0 - hlavní pracovní poměr", 4, 2, {u"0", u"1", u"2", u"3", u"4", u"100", u"101"},
       {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"100", u"101", u"111"}, u"Ostatní výdaje"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    const core::TQvLocalizedCodeLists lists = core::BuildLocalizedCodeLists(row.kind);
    EXPECT_EQ(lists.EmploymentRelationTypes[0], row.employment0);
    EXPECT_EQ(lists.ContractDurations.size(), row.durations);
    EXPECT_EQ(lists.VATRateNamesCount, row.vatCount);
    // Order counts as well as content: the Slovak list carries on after "4" with "100" and "101",
    // so a code is not always its own index.
    EXPECT_EQ(lists.SimpleIncomeCodes, row.incomeCodes);
    EXPECT_EQ(lists.SimpleIncomeTexts.size(), row.incomeCodes.size());
    EXPECT_EQ(lists.SimpleExpenseCodes, row.expenseCodes);
    EXPECT_EQ(lists.SimpleExpenseTexts.size(), row.expenseCodes.size());
    EXPECT_EQ(lists.SimpleExpenseTexts[3], row.expense3);
    EXPECT_EQ(lists.ExpenseTexts[3], row.expense3);
    // Position i must hold code i: entry 7 has to start with "7 - ".
    for (size_t i = 0; i < 10; ++i)  // every text begins with its code
      EXPECT_EQ(lists.EmploymentRelationTypes[i].substr(0, 4), String(1, static_cast<char16_t>(u'0' + i)) + u" - ");
  }
}

TEST(BusinessConstants, SlovakDetails) {
  // The expected texts are Slovak, so this test holds only in a build with that localization.
  const core::TQvLocalizedCodeLists& lists = core::LocalizedCodeLists();  // the build's localization
  EXPECT_EQ(lists.EmploymentRelationTypes[9], u"9 - rezerva");
  EXPECT_EQ(lists.ContractDurations, (Texts{u"nezadáno", u"neurčitou", u"určitou", u"se žákem učiliště"}));
  EXPECT_EQ(lists.VATRateNames[0], u"Snížená sazba");
  EXPECT_EQ(lists.VATRateNames[1], u"Normální sazba");
  // Only the first two of the six names are in use, in line with the Slovak count of 2 above.
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(lists.VATRateNames[i], u"");
  EXPECT_EQ(lists.SimpleIncomeTexts.back(), u"Příjmy za výrobky a služby");
  // The last text belongs to the last code, "111".
  EXPECT_EQ(lists.SimpleExpenseTexts.back(), u"Tvorba sociálního fondu");
  EXPECT_EQ(core::BuildLocalizedCodeLists(CFxLocalization::lkCzech).VATRateNames[5], u"Sazba 4.pásmo");
}

TEST(BusinessConstants, UnknownLocalizationFailsTheAssertion) {
  try {
    // The cast makes a kind that matches none of the table's rows.
    core::BuildLocalizedCodeLists(static_cast<CFxLocalization::TKind>(7));
    FAIL() << "no exception";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_NE(vcl::StringToUtf8(e.Message()).find(vcl::StringToUtf8(CFxLocalization::UnknownLocalizationText())),
              std::string::npos);
  }
}

}  // namespace
