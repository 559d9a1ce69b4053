/*
 * Pins the driver's constants to literal values: the ordinal, name and code page of each encoding,
 * and a few Czech texts. The code page of hbdWINDOWS_1250 is unit state that InitializeConstsUnit
 * fills and FinalizeConstsUnit clears, so the tests that read it call InitializeConstsUnit
 * themselves and do not depend on running order.
 */
#include "driver/Consts.h"

#include <gtest/gtest.h>

#include "base/AnsiString.h"
#include "base/Exceptions.h"
#include "runtime/QRLEncoding.h"

namespace {

TEST(HBDConsts, EncodingsCarryTheirCodePagesByOrdinal) {
  hbd::InitializeConstsUnit();
  static const struct {
    hbd::TQvHBDEncoding encoding;
    vcl::Integer ordinal;
    const char16_t* name;
    vcl::Integer codePage;
  } rows[] = {
      {hbd::hbdWINDOWS_1250, 0, u"hbdWINDOWS_1250", 1250}, {hbd::hbdUTF_8, 1, u"hbdUTF_8", 65001},
      {hbd::hbdISO_8859_2, 2, u"hbdISO_8859_2", 28592},    {hbd::hbdCP_852, 3, u"hbdCP_852", 852},
      {hbd::hbdCP_895, 4, u"hbdCP_895", 895},              {hbd::hbdUTF_16, 5, u"hbdUTF_16", 1200},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(static_cast<vcl::Integer>(row.encoding), row.ordinal);
    EXPECT_EQ(hbd::HBDEncodingName(row.encoding), row.name);
    EXPECT_EQ(hbd::HBDEncodingCodePage(row.encoding), row.codePage);
    // Each page is one the platform can encode with.
    EXPECT_NE(qrl::QRLEncoding::NewEncoding(row.codePage), nullptr);
  }
  // The ordinals run from 0 to 5, so 6 is the first value past the end.
  EXPECT_THROW(hbd::HBDEncodingName(static_cast<hbd::TQvHBDEncoding>(6)), vcl::EArgumentOutOfRangeException);
  EXPECT_THROW(hbd::HBDEncodingCodePage(static_cast<hbd::TQvHBDEncoding>(255)),
               vcl::EArgumentOutOfRangeException);
  EXPECT_TRUE(hbd::IsHBDEncodingOrdinal(5));
  EXPECT_FALSE(hbd::IsHBDEncodingOrdinal(-1));
  EXPECT_FALSE(hbd::IsHBDEncodingOrdinal(6));
}

TEST(HBDConsts, TheDefaultCodePageIsTakenWhenTheUnitLoads) {
  // Finalizing first shows that the page comes from the initialization: it reads 0 until the unit
  // is loaded again.
  hbd::FinalizeConstsUnit();
  EXPECT_EQ(hbd::HBDEncodingCodePage(hbd::hbdWINDOWS_1250), 0);
  hbd::InitializeConstsUnit();
  EXPECT_EQ(hbd::HBDEncodingCodePage(hbd::hbdWINDOWS_1250), static_cast<vcl::Integer>(vcl::DefaultSystemCodePage()));
  // Also requires the system default itself to be 1250.
  EXPECT_EQ(hbd::HBDEncodingCodePage(hbd::hbdWINDOWS_1250), 1250);
}

TEST(HBDConsts, ConstantTexts) {
  // Entries are picked by index, so inserting or reordering texts in these arrays shows up here.
  EXPECT_EQ(vcl::String(hbd::SStatementFileAfterProcess[0]), u"Ponechat v původní složce");
  EXPECT_EQ(vcl::String(hbd::SStatementFileAfterProcess[2]), u"Smazat");
  EXPECT_EQ(vcl::String(hbd::SDataTypeCaptions[7]), u"Datum a čas");
  EXPECT_EQ(vcl::String(hbd::SReportingKinds[6]), u"Vrácení nebo oprava");
  EXPECT_EQ(vcl::String(hbd::SUndetermined), u"Neurčen");
}

}  // namespace
