/*
 * Checks the country-level helpers of the driver: the country code and bank list, whether the
 * driver runs in its home land, the local or foreign payment rule, the SEPA setting texts and the
 * search for rows with an automatic payment type. Cases that differ only in data are table rows
 * run through one loop. The bank list is shared state which one test empties and fills again, so
 * that test must end with the list initialized.
 */
#include "driver/HBDConsts.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "data/XML.h"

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
    // Searching with rfind from position 0 can match only at the start, so this is a prefix test
    // and the rest of the message stays open.
    EXPECT_EQ(e.Message().rfind(u"Neošetřena vidlička po rozšířeni typu TQvHBDCountry", 0), 0u);
  }

  hbd::FinalizeHBDConstsUnit();
  EXPECT_TRUE(hbd::HBDCountryBanks().empty());
  hbd::InitializeHBDConstsUnit();
  ASSERT_EQ(hbd::HBDCountryBanks().size(), 34u);
  // List index and enum ordinal differ: the bank with ordinal 6 stands at index 5, so an index
  // must not be cast to a bank.
  EXPECT_EQ(hbd::HBDCountryBanks()[5], hbd::hbbVelloncourt_CZ);
}

TEST(HBDDriverCountry, HomeLandFollowsTheLocalization) {
  // The build is Slovak, the driver Czech.
  EXPECT_FALSE(CFxHBDriverCommon::IsDriverUsedInHomeLand());
  // Naming the localization replaces the default, the build's own, so one build can check each
  // outcome.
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
    bool after;
  } rows[] = {
      {core::potAutomatic, true, true, true},   {core::potAutomatic, false, true, false},
      {core::potLocal, false, false, true},     {core::potLocal, true, false, true},
      {core::potForeign, true, false, false},   {core::potForeign, false, false, false},
  };
  for (const auto& row : rows) {
    // The flag is both input and output. An automatic order returns true and leaves it alone
    // (false stays false), while local and foreign orders return false and overwrite it with true
    // and false.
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

namespace {

vcl::IPtr<data::IQvXMLDOMDocument> Document(const char* AXml) {
  vcl::IPtr<data::IQvXMLDOMDocument> doc = data::NewXMLDOMDocument();
  const std::string text(AXml);
  doc->LoadFromBytes(vcl::TBytes(text.begin(), text.end()), true);
  // Puts the cursor on the document element, where the code under test expects to start.
  doc->OpenRoot();
  return doc;
}

// One row whose type reads as 0 is enough for true, and a missing or non-numeric type reads as 0.
// Types 1 then 2 give false, type 1 then a row without a type gives true.
TEST(HBDDriverCountry, AutomaticPaymentTypeInTheRows) {
  static const struct {
    const char* xml;
    bool automatic;
  } rows[] = {
      {"<Doc><Rows><Row><PaymentType>1</PaymentType></Row><Row><PaymentType>2</PaymentType></Row></Rows></Doc>",
       false},
      {"<Doc><Rows><Row><PaymentType>1</PaymentType></Row><Row><Amount>5</Amount></Row></Rows></Doc>", true},
      {"<Doc><Rows><Row><PaymentType>2</PaymentType></Row><Row><PaymentType>0</PaymentType></Row></Rows></Doc>",
       true},
      {"<Doc><Rows><Row><paymenttype>2</paymenttype></Row></Rows></Doc>", false},  // names ignore case
      {"<Doc><Rows><Row><PaymentType>x</PaymentType></Row></Rows></Doc>", true},   // not a number: 0
      {"<Doc><Rows></Rows></Doc>", false},
      {"<Doc><Row><PaymentType>0</PaymentType></Row></Doc>", false},  // no Rows
      // Only the first Rows, and only directly under the document element.
      {"<Doc><Rows><Row><PaymentType>1</PaymentType></Row></Rows><Rows><Row/></Rows></Doc>", false},
      {"<Doc><Head><Rows><Row/></Rows></Head></Doc>", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.xml);
    const vcl::IPtr<data::IQvXMLDOMDocument> doc = Document(row.xml);
    EXPECT_EQ(CFxHBDriverCommon::IsThereAutomaticPaymentType(doc), row.automatic);
    // The caller's cursor stays on the document element.
    EXPECT_EQ(doc->GetElementName(), u"Doc");
  }
  EXPECT_FALSE(CFxHBDriverCommon::IsThereAutomaticPaymentType(nullptr));
}

}  // namespace
