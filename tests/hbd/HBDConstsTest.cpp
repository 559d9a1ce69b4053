/*
 * Checks the country-related constants and rules of the bank driver: country codes, the list of
 * banks, the home-country test, the local-payment flag and a few SEPA texts. The tests call free
 * functions and static members, so no driver object is built. The bank list is shared state: the
 * first test empties it and fills it again, leaving it filled for whatever runs next.
 */
#include "hbd/HBDConsts.h"

#include <gtest/gtest.h>

#include "vcl/Exceptions.h"

namespace {

using hbd::CFxHBDriverCommon;

TEST(HBDDriverCountry, CountryAndItsBanks) {
  EXPECT_EQ(CFxHBDriverCommon::HBDCountry(), hbd::hcCzech);
  EXPECT_EQ(hbd::HBDCountryCode(hbd::hcCzech), u"CZ");
  EXPECT_EQ(hbd::HBDCountryCode(hbd::hcSlovak), u"SK");
  EXPECT_EQ(hbd::HBDCountryCode(hbd::hcSwitzer), u"CH");
  try {
    hbd::HBDCountryCode(static_cast<hbd::TQvHBDCountry>(3));
    ADD_FAILURE() << "no assertion";
  } catch (const vcl::EAssertionFailed& e) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check and text after the prefix is ignored.
    EXPECT_EQ(e.Message().rfind(u"Neošetřena vidlička po rozšířeni typu TQvHBDCountry", 0), 0u);
  }

  hbd::FinalizeHBDConstsUnit();
  EXPECT_TRUE(hbd::HBDCountryBanks().empty());
  hbd::InitializeHBDConstsUnit();
  ASSERT_EQ(hbd::HBDCountryBanks().size(), 34u);
  EXPECT_EQ(hbd::HBDCountryBanks()[5], hbd::hbbVelloncourt_CZ);
}

TEST(HBDDriverCountry, HomeLandFollowsTheLocalization) {
  // The build is Slovak, the driver Czech.
  EXPECT_FALSE(CFxHBDriverCommon::IsDriverUsedInHomeLand());
  EXPECT_TRUE(CFxHBDriverCommon::IsDriverUsedInHomeLand(qrl::CFxLocalization::lkCzech));
  EXPECT_FALSE(CFxHBDriverCommon::IsDriverUsedInHomeLand(qrl::CFxLocalization::lkSlovak));
  EXPECT_FALSE(CFxHBDriverCommon::IsDriverUsedInHomeLand(qrl::CFxLocalization::lkSwitzer));
  try {
    CFxHBDriverCommon::IsDriverUsedInHomeLand(static_cast<qrl::CFxLocalization::TKind>(7));
    ADD_FAILURE() << "no assertion";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Unknown national localization SK", 0), 0u);
  }
}

TEST(HBDDriverCountry, LocalPaymentAccordingDriver) {
  static const struct {
    core::TQvPaymentOrderType type;
    bool before;
    bool result;
    // The flag is passed by reference, so its value after the call is checked besides the result.
    // potAutomatic returns true and leaves the flag alone; the other two return false and
    // overwrite it.
    bool after;
  } rows[] = {
      {core::potAutomatic, true, true, true},   {core::potAutomatic, false, true, false},
      {core::potLocal, false, false, true},     {core::potLocal, true, false, true},
      {core::potForeign, true, false, false},   {core::potForeign, false, false, false},
  };
  for (const auto& row : rows) {
    bool isLocal = row.before;
    EXPECT_EQ(CFxHBDriverCommon::LocalPaymentAccordingDriver(row.type, isLocal), row.result);
    EXPECT_EQ(isLocal, row.after);
  }
}

TEST(HBDDriverCountry, SEPATexts) {
  EXPECT_EQ(vcl::String(hbd::SSEPAPaymentOrderSettings[3]), u"SEPA ISO XML pro všechny zahraniční příkazy");
  EXPECT_EQ(vcl::String(hbd::SSEPAStatementSettings[2]), u"Používat oba formáty naráz");
  EXPECT_EQ(vcl::String(hbd::SSEPAPaymentOrderVersions[1]), u"pain.001.001.03");
}

}  // namespace
