/*
 * Checks how TQALVerification records are built: empty, from the values of a verified token, and
 * from an exception. It also pins the short texts stored for each purpose.
 */
#include "runtime/QALJwt.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace qrl {
namespace {

TEST(JWTVerification, Records) {
  const TQALVerification empty = TQALVerification::New();
  EXPECT_FALSE(empty.FIsVerified);
  EXPECT_TRUE(empty.FIssuer.empty() && empty.FLogin.empty() && empty.FError.empty());
  EXPECT_EQ(empty.FPurpose, prpUnknown);
  EXPECT_EQ(empty.FIssuedAt, 0.0);
  EXPECT_EQ(empty.FExpiration, 0.0);

  const TQALVerification ok = TQALVerification::New(true, u"bank", u"novak", prpRefresh, 45000.5, 45001.25);
  EXPECT_TRUE(ok.FIsVerified);
  EXPECT_EQ(ok.FIssuer, u"bank");
  EXPECT_EQ(ok.FLogin, u"novak");
  EXPECT_EQ(ok.FPurpose, prpRefresh);
  EXPECT_EQ(ok.FIssuedAt, 45000.5);
  EXPECT_EQ(ok.FExpiration, 45001.25);
  EXPECT_TRUE(ok.FError.empty());

  // A record made from an exception is unverified, and its error is the class name, a space and
  // the message.
  const TQALVerification failed = TQALVerification::New(vcl::EConvertError(u"x"));
  EXPECT_FALSE(failed.FIsVerified);
  EXPECT_EQ(failed.FError, u"EConvertError x");
  EXPECT_EQ(failed.FPurpose, prpUnknown);
  EXPECT_TRUE(failed.FIssuer.empty());
  // The space stays even when the message is empty.
  EXPECT_EQ(TQALVerification::New(vcl::Exception(u"")).FError, u"Exception ");

  // The table is indexed by the enum value, so reordering the purposes would break these pairs.
  EXPECT_EQ(std::u16string(kQALJWTAPIPurposeCodes[prpUnknown]), u"");
  EXPECT_EQ(std::u16string(kQALJWTAPIPurposeCodes[prpAccess]), u"at");
  EXPECT_EQ(std::u16string(kQALJWTAPIPurposeCodes[prpRefresh]), u"rt");
}

}  // namespace
}  // namespace qrl
