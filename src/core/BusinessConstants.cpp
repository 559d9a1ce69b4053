// Business constants and the localized code lists.
#include "core/BusinessConstants.h"

#include "base/Exceptions.h"

namespace core {

namespace {

using qrl::CFxLocalization;
using vcl::String;

// The program's localizable texts.
const char16_t* const SEmploymentCzech[10] = {
    u"0 - první pracovní poměr",
    u"1 - druhý pracovní poměr",
    u"2 - třetí pracovní poměr",
    u"3 - první dohoda o pracovní činnosti",
    u"4 - nepoužito",
    u"5 - zaměstnanci na nepravidelnou výpomoc",
    u"6 - druhá dohoda o pracovní činnosti",
    u"7 - společníci, jednatelé s.r.o., komandisté",
    u"8 - členové družstev",
    u"9 - domáčtí zaměstnanci",
};
const char16_t* const SEmploymentSlovak[10] = {
    u"0 - hlavní pracovní poměr",
    u"1 - zkrácený pracovní poměr",
    u"2 - dohoda o pracovní činnosti",
    u"3 - dohoda o provedení práce",
    u"4 - dohoda o brigádnické činnosti studentů",
    u"5 - společníci a jednatelé",
    u"6 - členové družstva",
    u"7 - domáčtí pracovníci",
    u"8 - nezařazeno",
    u"9 - rezerva",
};
const char16_t* const SContractDurations[] = {u"nezadáno", u"neurčitou", u"určitou"};
const char16_t* const SContractDurationApprentice = u"se žákem učiliště";
const char16_t* const SVATRateNames[6] = {u"Snížená sazba", u"Normální sazba", u"Sazba 1.pásmo",
                                          u"Sazba 2.pásmo", u"Sazba 3.pásmo", u"Sazba 4.pásmo"};

struct TextAndCode {
  const char16_t* Text;
  const char16_t* Code;
};
const TextAndCode SIncome[] = {
    {u"Příjmy za výrobky, zboží a služby", u"0"}, {u"Ostatní daněné příjmy", u"1"}, {u"Příjem DPH", u"2"},
    {u"Vklady podnikatele", u"3"}, {u"Ostatní příjmy nepodléhající dani", u"4"},
};
const TextAndCode SIncomeSlovak[] = {{u"Příjmy za zboží", u"100"}, {u"Příjmy za výrobky a služby", u"101"}};
const TextAndCode SExpense[8] = {
    {u"Nákup materiálu, zboží a služeb", u"0"}, {u"Mzdy", u"1"}, {u"Pojistné", u"2"},
    {u"Provozní režie", u"3"}, {u"Výdej DPH", u"4"}, {u"Výběry podnikatele", u"5"},
    {u"Nákup dlouhodobého majetku", u"6"}, {u"Ostatní neodečitatelné výdaje", u"7"},
};
const char16_t* const SExpenseOtherSlovak = u"Ostatní výdaje";
const TextAndCode SExpenseSlovak[] = {{u"Zásoby", u"100"}, {u"Služby", u"101"}, {u"Tvorba sociálního fondu", u"111"}};

void Append(std::vector<String>& ATexts, std::vector<String>& ACodes, const TextAndCode* ARows, size_t ACount) {
  for (size_t i = 0; i < ACount; ++i) {
    ATexts.push_back(ARows[i].Text);
    ACodes.push_back(ARows[i].Code);
  }
}

}  // namespace

TQvLocalizedCodeLists BuildLocalizedCodeLists(CFxLocalization::TKind AKind) {
  const bool slovak = AKind == CFxLocalization::lkSlovak;
  if (!slovak && AKind != CFxLocalization::lkCzech && AKind != CFxLocalization::lkSwitzer)
    VCL_ASSERT_MSG(false, CFxLocalization::UnknownLocalizationText());

  TQvLocalizedCodeLists lists;
  for (size_t i = 0; i < 10; ++i) lists.EmploymentRelationTypes[i] = slovak ? SEmploymentSlovak[i] : SEmploymentCzech[i];

  lists.ContractDurations.assign(std::begin(SContractDurations), std::end(SContractDurations));
  if (slovak) lists.ContractDurations.push_back(SContractDurationApprentice);

  lists.VATRateNamesCount = slovak ? 2 : 6;
  for (size_t i = 0; i < 6; ++i)
    lists.VATRateNames[i] = static_cast<vcl::Integer>(i) < lists.VATRateNamesCount ? String(SVATRateNames[i]) : String();

  Append(lists.SimpleIncomeTexts, lists.SimpleIncomeCodes, SIncome, std::size(SIncome));
  if (slovak) Append(lists.SimpleIncomeTexts, lists.SimpleIncomeCodes, SIncomeSlovak, std::size(SIncomeSlovak));

  for (size_t i = 0; i < 8; ++i) lists.ExpenseTexts[i] = SExpense[i].Text;
  if (slovak) lists.ExpenseTexts[3] = SExpenseOtherSlovak;
  for (size_t i = 0; i < 8; ++i) {
    lists.SimpleExpenseTexts.push_back(lists.ExpenseTexts[i]);
    lists.SimpleExpenseCodes.push_back(SExpense[i].Code);
  }
  if (slovak) Append(lists.SimpleExpenseTexts, lists.SimpleExpenseCodes, SExpenseSlovak, std::size(SExpenseSlovak));
  return lists;
}

const TQvLocalizedCodeLists& LocalizedCodeLists() {
  static const TQvLocalizedCodeLists lists = BuildLocalizedCodeLists(CFxLocalization::Localization);
  return lists;
}

void InitializeBusinessConstantsUnit() { LocalizedCodeLists(); }

}  // namespace core
