// Business constants and the localized code lists.
#include "core/BusinessConstants.h"

#include "base/Exceptions.h"
#include "core/CoreTexts.h"

namespace core {

namespace {

using qrl::CFxLocalization;
using vcl::String;

// Pairs a shown text with its code, so the two can't drift apart before Append splits them into
// parallel lists.
struct TextAndCode {
  const char16_t* Text;
  const char16_t* Code;
};
const TextAndCode SIncome[] = {
    {u"Příjmy za výrobky, zboží a služby", u"0"}, {u"Ostatní daněné příjmy", u"1"}, {u"Příjem DPH", u"2"},
    {u"Vklady podnikatele", u"3"}, {u"Ostatní příjmy nepodléhající dani", u"4"},
};
const TextAndCode SIncomeSlovak[] = {{u"Příjmy za zboží", u"100"}, {u"Příjmy za výrobky a služby", u"101"}};
// Row order matters: BuildLocalizedCodeLists reads exactly eight rows by index and replaces the
// text of row 3 for Slovak.
const TextAndCode SExpense[8] = {
    {u"Nákup materiálu, zboží a služeb", u"0"},
    {u"Mzdy", u"1"},
    {u"Pojistné", u"2"},
    {u"Provozní režie", u"3"},
    {u"Výdej DPH", u"4"},
    {u"Výběry podnikatele", u"5"},
    {u"Nákup dlouhodobého majetku", u"6"},
    {u"Ostatní neodečitatelné výdaje", u"7"},
};
const TextAndCode SExpenseSlovak[] = {{u"Zásoby", u"100"}, {u"Služby", u"101"}, {u"Tvorba sociálního fondu", u"111"}};

// Pushes to both vectors once per row, so a text and its code keep the same index as long as the
// lists started equally long.
void Append(std::vector<String>& ATexts, std::vector<String>& ACodes, const TextAndCode* ARows, size_t ACount) {
  for (size_t i = 0; i < ACount; ++i) {
    ATexts.push_back(ARows[i].Text);
    ACodes.push_back(ARows[i].Code);
  }
}

}  // namespace

// Every kind other than Slovak that passes the check, Swiss included, gets the Czech texts.
TQvLocalizedCodeLists BuildLocalizedCodeLists(CFxLocalization::TKind AKind) {
  const bool slovak = AKind == CFxLocalization::lkSlovak;
  if (!slovak && AKind != CFxLocalization::lkCzech && AKind != CFxLocalization::lkSwitzer)
    VCL_ASSERT_MSG(false, CFxLocalization::UnknownLocalizationText());

  TQvLocalizedCodeLists lists;
  for (size_t i = 0; i < 10; ++i) lists.EmploymentRelationTypes[i] = slovak ? SEmploymentSlovak[i] : SEmploymentCzech[i];

  lists.ContractDurations.assign(std::begin(SContractDurations), std::end(SContractDurations));
  if (slovak) lists.ContractDurations.push_back(SContractDurationApprentice);

  // With Slovak the count is 2: slots 0 and 1 get names and slots 2 to 5 become empty strings.
  lists.VATRateNamesCount = slovak ? 2 : 6;
  for (size_t i = 0; i < 6; ++i)
    lists.VATRateNames[i] = static_cast<vcl::Integer>(i) < lists.VATRateNamesCount ? String(SVATRateNames[i]) : String();

  Append(lists.SimpleIncomeTexts, lists.SimpleIncomeCodes, SIncome, std::size(SIncome));
  // The Slovak rows follow the common ones, giving 5 + 2 = 7 entries with codes 0 to 4, 100 and
  // 101.
  if (slovak) Append(lists.SimpleIncomeTexts, lists.SimpleIncomeCodes, SIncomeSlovak, std::size(SIncomeSlovak));

  for (size_t i = 0; i < 8; ++i) lists.ExpenseTexts[i] = SExpense[i].Text;
  // Must come before the next loop, which copies ExpenseTexts into the simple list; code 3 then
  // carries the Slovak text in both.
  if (slovak) lists.ExpenseTexts[3] = SExpenseOtherSlovak;
  for (size_t i = 0; i < 8; ++i) {
    lists.SimpleExpenseTexts.push_back(lists.ExpenseTexts[i]);
    lists.SimpleExpenseCodes.push_back(SExpense[i].Code);
  }
  if (slovak) Append(lists.SimpleExpenseTexts, lists.SimpleExpenseCodes, SExpenseSlovak, std::size(SExpenseSlovak));
  return lists;
}

const TQvLocalizedCodeLists& LocalizedCodeLists() {
  // Built on the first call and kept: a later change of Localization does not alter these lists.
  static const TQvLocalizedCodeLists lists = BuildLocalizedCodeLists(CFxLocalization::Localization);
  return lists;
}

// Forces that first build now, fixing the localization in force at this moment.
void InitializeBusinessConstantsUnit() { LocalizedCodeLists(); }

}  // namespace core
