#include "runtime/QALJwt.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace qrl {
namespace {

TEST(JWTVerification, Records) {
  const TQALVerification empty = TQALVerification::New();
  EXPECT_FALSE(empty.fIsVerified);
  EXPECT_TRUE(empty.fIssuer.empty() && empty.fLogin.empty() && empty.fError.empty());
  EXPECT_EQ(empty.fPurpose, prpUnknown);
  EXPECT_EQ(empty.fIssuedAt, 0.0);
  EXPECT_EQ(empty.fExpiration, 0.0);

  const TQALVerification ok = TQALVerification::New(true, u"bank", u"novak", prpRefresh, 45000.5, 45001.25);
  EXPECT_TRUE(ok.fIsVerified);
  EXPECT_EQ(ok.fIssuer, u"bank");
  EXPECT_EQ(ok.fLogin, u"novak");
  EXPECT_EQ(ok.fPurpose, prpRefresh);
  EXPECT_EQ(ok.fIssuedAt, 45000.5);
  EXPECT_EQ(ok.fExpiration, 45001.25);
  EXPECT_TRUE(ok.fError.empty());

  const TQALVerification failed = TQALVerification::New(vcl::EConvertError(u"x"));
  EXPECT_FALSE(failed.fIsVerified);
  EXPECT_EQ(failed.fError, u"EConvertError x");
  EXPECT_EQ(failed.fPurpose, prpUnknown);
  EXPECT_TRUE(failed.fIssuer.empty());
  EXPECT_EQ(TQALVerification::New(vcl::Exception(u"")).fError, u"Exception ");

  EXPECT_EQ(std::u16string(kQALJWTAPIPurposeCodes[prpUnknown]), u"");
  EXPECT_EQ(std::u16string(kQALJWTAPIPurposeCodes[prpAccess]), u"at");
  EXPECT_EQ(std::u16string(kQALJWTAPIPurposeCodes[prpRefresh]), u"rt");
}

}  // namespace
}  // namespace qrl
