/*
 * Checks the bank table (name, code and BIC by enum value) and the lists of banks by country. The
 * table is unit state filled by InitializeHBDUnit and cleared by FinalizeHBDUnit, and one of its
 * BICs depends on the date at the moment of filling. The tests therefore set the clock before they
 * initialize, and a test that finalizes must initialize again before it ends.
 */
#include "driver/HBD.h"

#include <gtest/gtest.h>

#include <set>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

using hbd::CFxHBDBankCommon;
using hbd::TQvHBDBankArray;

// Fixes today's date for the scope and puts the clock back after.
class ScopedToday {
 public:
  explicit ScopedToday(vcl::TDateTime ADay) {
    // The whole part of the date value is the day and the fraction the time, so adding 0.5 gives
    // noon. The lambda copies the day because it is called after the constructor has returned.
    vcl::SetNowProvider([ADay] { return ADay + 0.5; });
  }
  ~ScopedToday() { vcl::SetNowProvider(nullptr); }
};

TEST(HBDBanks, TableEntries) {
  hbd::InitializeHBDUnit();
  static const struct {
    hbd::TQvHBDBank bank;
    int ordinal;
    const char16_t* name;
    const char16_t* code;
    const char16_t* bic;
  } rows[] = {
      {hbd::hbbNone, 0, u"<Žádná>", u"", u""},
      {hbd::hbbABN_CZ, 1, u"ABN Amro Bank", u"5400", u"ABNACZPP"},
      {hbd::hbbBNP_CZ, 3, u"BNP-Dresdner Bank", u"XXXX", u"BNDBCZPX"},
      {hbd::hbbVelloncourt_CZ, 6, u"Velloncourt Bank", u"5940", u"VNBKCZPP"},
      {hbd::hbbCS_CZ, 8, u"Česká spořitelna", u"0800", u"GIBACZPX"},
      {hbd::hbbKB_CZ, 15, u"Komerční banka (CZ)", u"0100", u"KOMBCZPP"},
      {hbd::hbbOTP_SK, 25, u"OTP banka", u"5200", u"INRBSKBX"},
      {hbd::hbbLUBA_SK, 37, u"Ľudová banka", u"3100", u"LUBASKBX"},
      {hbd::hbbFio_CZ, 42, u"Fio (CZ)", u"2010", u""},
      {hbd::hbbSber_SK, 47, u"Sberbank (SK)", u"3100", u"LUBASKBX"},
      {hbd::hbbmBank_CZ, 48, u"mBank", u"6210", u""},
      {hbd::hbbPPFBank_CZ, 50, u"PPF Banka", u"6000", u"PMBPCZPP"},
      {hbd::hbbCreditSuisse_CH, 54, u"Credit Suisse (CH)", u"", u"CRESCHXX"},
      {hbd::hbbBTV_AT, 58, u"BTV (AT)", u"", u"BTVAATXX"},
      {hbd::hbbFio_SK, 59, u"FIO (SK)", u"8330", u"FIOZSKBA"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ordinal);
    // Pinning the ordinals catches a bank inserted in the middle of the enum, which would shift
    // the numbers of those after it.
    EXPECT_EQ(static_cast<int>(row.bank), row.ordinal);
    EXPECT_EQ(hbd::HBDBankName(row.bank), row.name);
    EXPECT_EQ(hbd::HBDBankCode(row.bank), row.code);
    EXPECT_EQ(hbd::HBDBankBIC(row.bank), row.bic);
  }
  EXPECT_EQ(hbd::HBDBankCount, static_cast<int>(hbd::HBDBankHigh) + 1);
  // Every bank has a name; codes are four characters or empty; BICs eight or empty.
  for (int i = 0; i < hbd::HBDBankCount; ++i) {
    const auto bank = static_cast<hbd::TQvHBDBank>(i);
    SCOPED_TRACE(i);
    EXPECT_FALSE(hbd::HBDBankName(bank).empty());
    EXPECT_TRUE(hbd::HBDBankCode(bank).empty() || hbd::HBDBankCode(bank).size() == 4);
    EXPECT_TRUE(hbd::HBDBankBIC(bank).empty() || hbd::HBDBankBIC(bank).size() == 8);
  }
  // The last bank has ordinal 59, so 60 is the first value outside the table. It must raise and
  // not read past the end.
  EXPECT_THROW(hbd::HBDBankName(static_cast<hbd::TQvHBDBank>(60)), vcl::EArgumentOutOfRangeException);
  EXPECT_THROW(hbd::HBDBankBIC(static_cast<hbd::TQvHBDBank>(255)), vcl::EArgumentOutOfRangeException);
}

// The BIC changes on 7 June 2015: the day before still gives the old one, and that day itself
// already gives the new one.
TEST(HBDBanks, ExpobankBICDependsOnTheDayTheModuleLoads) {
  static const struct {
    int year, month, day;
    const char16_t* bic;
  } rows[] = {
      {2015, 6, 6, u"SOLACZPP"},
      {2015, 6, 7, u"EXPNCZPP"},
      {2001, 1, 1, u"SOLACZPP"},
      {2026, 12, 12, u"EXPNCZPP"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.bic));
    {
      // The clock is fixed only while the unit initializes. The checks below run with the real
      // date again, which shows that the BIC is settled at loading and not worked out on each
      // call.
      ScopedToday today(vcl::EncodeDate(row.year, row.month, row.day));
      hbd::InitializeHBDUnit();
    }
    EXPECT_EQ(hbd::HBDBankBIC(hbd::hbbExpobank_CZ), row.bic);
    EXPECT_EQ(hbd::HBDBankBIC(hbd::hbbCSOB_CZ), u"CEKOCZPP");
  }
  hbd::FinalizeHBDUnit();
  // After finalizing, this BIC reads as the newer one whatever the last date was, while the names
  // read as empty.
  EXPECT_EQ(hbd::HBDBankBIC(hbd::hbbExpobank_CZ), u"EXPNCZPP");
  EXPECT_EQ(hbd::HBDBankName(hbd::hbbNone), u"");
  // Fills the table again, as later tests read it.
  hbd::InitializeHBDUnit();
}

TEST(HBDBanks, BanksByCountry) {
  static const struct {
    const char16_t* country;
    size_t count;
    hbd::TQvHBDBank first;
    hbd::TQvHBDBank last;
  } rows[] = {
      {u"CZ", 34, hbd::hbbABN_CZ, hbd::hbbEquaBank_CZ},
      {u"SK", 15, hbd::hbbOTP_SK, hbd::hbbSber_SK},
      {u"CH", 5, hbd::hbbCreditSuisse_CH, hbd::hbbBTV_AT},
  };
  std::set<int> seen;
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.country));
    // The list starts with one entry that belongs to no country, so the exact size below also
    // proves that the call replaces the content and does not append.
    TQvHBDBankArray banks{hbd::hbbNone};
    CFxHBDBankCommon::BanksForCountry(row.country, banks);
    ASSERT_EQ(banks.size(), row.count);
    EXPECT_EQ(banks.front(), row.first);
    EXPECT_EQ(banks.back(), row.last);
    for (hbd::TQvHBDBank bank : banks) {
      EXPECT_TRUE(CFxHBDBankCommon::IsBankForCountry(row.country, bank));
      // insert() reports false for a value already in the set, so this catches a bank listed
      // twice, in one country or in two.
      EXPECT_TRUE(seen.insert(bank).second) << "bank in two countries: " << int(bank);
    }
  }
  // In no list: hbbNone, and the banks added later (Dexia, ERB, PPF Banka, Citfin, FIO (SK)).
  EXPECT_EQ(seen.count(hbd::hbbNone), 0u);
  // The three lists add up to 34 + 15 + 5 = 54 different banks. With hbbNone and the five unlisted
  // banks that makes the 60 values of the enum.
  EXPECT_EQ(seen.size(), 54u);

  EXPECT_TRUE(CFxHBDBankCommon::IsBankForCountry(u"CZ", hbd::hbbVelloncourt_CZ));
  EXPECT_FALSE(CFxHBDBankCommon::IsBankForCountry(u"SK", hbd::hbbVelloncourt_CZ));
  // The country code is compared with its case, so "cz" is as unknown as a country that does not
  // exist.
  EXPECT_FALSE(CFxHBDBankCommon::IsBankForCountry(u"cz", hbd::hbbVelloncourt_CZ));
  EXPECT_FALSE(CFxHBDBankCommon::IsBankForCountry(u"CZ", hbd::hbbNone));
  EXPECT_FALSE(CFxHBDBankCommon::IsBankForCountry(u"", hbd::hbbKB_CZ));

  // An unlisted country leaves the list as it was.
  TQvHBDBankArray three{hbd::hbbKB_CZ, hbd::hbbCS_CZ, hbd::hbbFio_SK};
  // "AT" has no list of its own although an Austrian bank exists: BTV (AT) stands in the list for
  // "CH".
  CFxHBDBankCommon::BanksForCountry(u"AT", three);
  EXPECT_EQ(three, (TQvHBDBankArray{hbd::hbbKB_CZ, hbd::hbbCS_CZ, hbd::hbbFio_SK}));
  CFxHBDBankCommon::BanksForCountry(u"cz", three);
  EXPECT_EQ(three.size(), 3u);
}

}  // namespace
