// The banks of the home-banking drivers.
#include "driver/HBD.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <span>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "driver/DriverTexts.h"

namespace hbd {

namespace {

// Answers lookups of a bank's name, national code and BIC by its ordinal, and of the banks that
// belong to a country. The three lookups go through one range check into a constant table, while
// the country queries pick one of three fixed lists. Two flags stand in for the only table values
// that vary at run time, so the table itself never changes. InitializeHBDUnit sets the flags and
// FinalizeHBDUnit clears them; before the first and after the second, the lookups still work but
// give the plain table values.
struct TBankEntry {
  const char16_t* Name;
  // Not a unique key: "5600" belongs to both hbbDexia_SK and hbbPrimaBanka_SK, and "3100" to both
  // hbbLUBA_SK and hbbSber_SK, so a code alone does not identify the bank.
  const char16_t* Code;
  const char16_t* BIC;
};

// Kept outside the table because the entry of hbbExpobank_CZ holds the newer EXPNCZPP; HBDBankBIC
// picks between the two.
constexpr const char16_t* kExpobankOldBIC = u"SOLACZPP";

// Indexed by TQvHBDBank. The name of hbbNone comes from the unit's initialization.
constexpr std::array<TBankEntry, HBDBankCount> kBanks = {{
    {u"", u"", u""},
    {u"ABN Amro Bank", u"5400", u"ABNACZPP"},
    {u"UniCredit Bank (CZ)", u"2700", u"BACXCZPP"},
    {u"BNP-Dresdner Bank", u"XXXX", u"BNDBCZPX"},
    {u"CitiBank (CZ)", u"2600", u"CITICZPX"},
    {u"CommerzBank", u"6200", u"COBACZPX"},
    {u"Velloncourt Bank", u"5940", u"VNBKCZPP"},
    {u"Česká exportní banka", u"8090", u"CZEECZPP"},
    {u"Česká spořitelna", u"0800", u"GIBACZPX"},
    {u"ČSOB (CZ)", u"0300", u"CEKOCZPP"},
    {u"Deutsche Bank", u"7910", u"DEUTCZPX"},
    {u"eBanka", u"2400", u"EBNKCZPP"},
    {u"MONETA Money Bank", u"0600", u"AGBACZPP"},
    {u"ING Bank (CZ)", u"3500", u"INGBCZPP"},
    {u"InterBanka", u"2500", u"INPACZPP"},
    {u"Komerční banka (CZ)", u"0100", u"KOMBCZPP"},
    {u"Konsolidační banka", u"3300", u"KOBPCZPP"},
    {u"Plzeňská banka", u"4600", u"PLBACZPI"},
    {u"J & T Banka", u"5800", u"JTBPCZP1"},
    {u"PPF Banka (nepoužívat!)", u"6000", u"PMBPCZPP"},
    {u"Raiffeisen Bank", u"5500", u"RZBCCZPP"},
    {u"Societe Generale", u"1900", u"SOGECZPP"},
    {u"Union banka", u"3400", u"UNBACZ22"},
    {u"Sberbank (CZ)", u"6800", u"VBOECZ2X"},
    {u"Živnostenská banka", u"0400", u"ZIBACZPP"},
    {u"OTP banka", u"5200", u"INRBSKBX"},
    {u"ČNB", u"0710", u"CNBACZPP"},
    {u"BNP Paribas Bank", u"6300", u"GEBACZPP"},
    {u"Slovenská sporiteľňa", u"0900", u"GIBASKBX"},
    {u"UniBanka", u"1200", u"UNCRSKBX"},
    {u"IstroBanka", u"4900", u"ISTRSKBA"},
    {u"ČSOB (SK)", u"7500", u"CEKOSKBX"},
    {u"ING Bank (SK)", u"7300", u"INGBSKBX"},
    {u"Komerční banka (SK)", u"8100", u"KOMBSKBA"},
    {u"Expobank", u"4000", u"EXPNCZPP"},
    {u"Tatra Banka", u"1100", u"TATRSKBX"},
    {u"Všeobecná úverová banka (SK)", u"0200", u"SUBASKBX"},
    {u"Ľudová banka", u"3100", u"LUBASKBX"},
    {u"Oberbank", u"8040", u"OBKLCZ2X"},
    {u"CitiBank (SK)", u"8130", u"CITISKBA"},
    {u"HVB SK", u"8080", u"BACXSKBA"},
    {u"UniCredit Bank (SK)", u"1111", u"UNCRSKBX"},
    {u"Fio (CZ)", u"2010", u""},
    {u"Dexia Bank (zrušena, nyní Prima Banka)", u"5600", u"KOMASK2X"},
    {u"Waldviertler Sparkasse", u"7940", u"SPWTCZ21"},
    {u"Všeobecná úverová banka (CZ)", u"6700", u"SUBACZPP"},
    {u"HSBC Bank plc", u"8150", u"MIDLCZPP"},
    {u"Sberbank (SK)", u"3100", u"LUBASKBX"},
    {u"mBank", u"6210", u""},
    {u"Evropsko-ruská banka", u"2210", u"FICHCZPP"},
    {u"PPF Banka", u"6000", u"PMBPCZPP"},
    {u"Citfin", u"2060", u"CITFCZPP"},
    {u"Prima banka", u"5600", u"KOMASK2X"},
    {u"Equa Bank", u"6100", u"EQBKCZPP"},
    {u"Credit Suisse (CH)", u"", u"CRESCHXX"},
    {u"UBS (CH)", u"", u"UBSWCHXX"},
    {u"Postfinance (CH)", u"", u"POFICHXX"},
    {u"Kantonal Bank (CH)", u"", u"KBXXCHXX"},
    {u"BTV (AT)", u"", u"BTVAATXX"},
    {u"FIO (SK)", u"8330", u"FIOZSKBA"},
}};

// The size must match the number of names: with too few, the rest of the array would be zero,
// which is hbbNone, and hbbNone would then count as a Czech bank.
constexpr std::array<TQvHBDBank, 34> kCzechBanks = {
    hbbABN_CZ,   hbbUniCredit_CZ, hbbBNP_CZ,    hbbCiti_CZ,     hbbComm_CZ,       hbbVelloncourt_CZ,
    hbbCEB_CZ,   hbbCS_CZ,        hbbCSOB_CZ,   hbbDeut_CZ,     hbbEBanka_CZ,     hbbGECB_CZ,
    hbbING_CZ,   hbbInter_CZ,     hbbKB_CZ,     hbbKoB_CZ,      hbbPB_CZ,         hbbJT_CZ,
    hbbPMB_CZ,   hbbRaiff_CZ,     hbbSocie_CZ,  hbbUnion_CZ,    hbbSber_CZ,       hbbZIBA_CZ,
    hbbCNB_CZ,   hbbBNPParibas_CZ, hbbExpobank_CZ, hbbOberbank_CZ, hbbFio_CZ,      hbbWaldViertler_CZ,
    hbbVUB_CZ,   hbbHSBC_CZ,      hbbmBank_CZ,  hbbEquaBank_CZ};

constexpr std::array<TQvHBDBank, 15> kSlovakBanks = {
    hbbOTP_SK,  hbbSlSp_SK, hbbUni_SK, hbbIstro_SK, hbbCSOB_SK,      hbbING_SK,        hbbKB_SK,  hbbTatra_SK,
    hbbVUB_SK,  hbbLUBA_SK, hbbCiti_SK, hbbHVB_SK,  hbbUniCredit_SK, hbbPrimaBanka_SK, hbbSber_SK};

// hbbBTV_AT is listed here although its BIC carries the country AT, so IsBankForCountry is true
// for it with "CH" and false with "AT".
constexpr std::array<TQvHBDBank, 5> kSwissBanks = {hbbCreditSuisse_CH, hbbUBS_CH, hbbPostFinance_CH,
                                                   hbbCantonalBank_CH, hbbBTV_AT};

// Entries set by the unit's initialization.
std::atomic<bool> gInitialized{false};
// Read by HBDBankBIC without a look at gInitialized, so it has to be false whenever the unit is
// not initialized.
std::atomic<bool> gExpobankOldBIC{false};

const TBankEntry& EntryOf(TQvHBDBank ABank) {
  // The enumeration rests on an unsigned byte, so only the upper end needs a check: 59 (hbbFio_SK)
  // passes, 60 raises before the table is read.
  if (ABank > HBDBankHigh)
    throw vcl::EArgumentOutOfRangeException(vcl::Format(SUnknownBank, {static_cast<vcl::Integer>(ABank)}));
  return kBanks[ABank];
}

// The spans refer to constant arrays that live as long as the program, so callers may hold them.
// An empty span means there is no list for the code, as for "cz" in lower case.
std::span<const TQvHBDBank> ListOf(vcl::StringView ACountry) {
  if (ACountry == u"CZ") return kCzechBanks;
  if (ACountry == u"SK") return kSlovakBanks;
  if (ACountry == u"CH") return kSwissBanks;
  return {};
}

}  // namespace

vcl::String HBDBankName(TQvHBDBank ABank) {
  // The entry is fetched before hbbNone is singled out, so the range check runs for whatever value
  // is passed.
  const TBankEntry& entry = EntryOf(ABank);
  if (ABank == hbbNone) return gInitialized.load(std::memory_order_acquire) ? SNoBankName : u"";
  return entry.Name;
}

vcl::String HBDBankCode(TQvHBDBank ABank) { return EntryOf(ABank).Code; }

vcl::String HBDBankBIC(TQvHBDBank ABank) {
  const TBankEntry& entry = EntryOf(ABank);
  // Only this bank depends on the flag; the acquire load pairs with the release store in
  // InitializeHBDUnit.
  if (ABank == hbbExpobank_CZ && gExpobankOldBIC.load(std::memory_order_acquire)) return kExpobankOldBIC;
  return entry.BIC;
}

void CFxHBDBankCommon::BanksForCountry(vcl::StringView ACountry, TQvHBDBankArray& ABanks) {
  const std::span<const TQvHBDBank> list = ListOf(ACountry);
  // Without this return, assign would empty the caller's list for an unknown country code.
  if (list.empty()) return;
  ABanks.assign(list.begin(), list.end());
}

bool CFxHBDBankCommon::IsBankForCountry(vcl::StringView ACountry, TQvHBDBank ABank) {
  const std::span<const TQvHBDBank> list = ListOf(ACountry);
  return std::find(list.begin(), list.end(), ABank) != list.end();
}

void InitializeHBDUnit() {
  // The date is compared once, here: 6 June 2015 gives the old BIC, 7 June the new one, and a
  // process that runs past that midnight keeps its first answer until this runs again. The flag is
  // stored before gInitialized, so a thread that sees the unit as initialized also sees the right
  // BIC choice.
  gExpobankOldBIC.store(vcl::Date() < vcl::EncodeDate(2015, 6, 7), std::memory_order_release);
  gInitialized.store(true, std::memory_order_release);
}

void FinalizeHBDUnit() {
  // Cleared in the reverse order of the initialization, so the unit stops counting as initialized
  // before the BIC choice is dropped.
  gInitialized.store(false, std::memory_order_release);
  gExpobankOldBIC.store(false, std::memory_order_release);
}

}  // namespace hbd
