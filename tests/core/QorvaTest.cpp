/*
 * Runs the context helpers of the core against the doubles and checks which object they ask and
 * what they give back. The doubles supply the evidence: recorded clone levels, call counters and
 * switches that make a clone unusable. The last test needs no double and looks at the values held
 * by an access record.
 */
#include "core/Qorva.h"

#include <gtest/gtest.h>

#include "QorvaDoubles.h"
#include "base/Exceptions.h"

using namespace core;
using namespace qorvatest;

namespace {

TEST(Qorva, CloneContextWithClassGivesACompanyCloneForTheDialogs) {
  auto caller = vcl::New<TContextDouble>();
  caller->FClassId = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
  vcl::IPtr<IQvContext> clone = CloneContextWithClass(caller);
  // ASSERT ends the test here on a null clone, which the lines below would otherwise dereference.
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.get(), static_cast<IQvContext*>(caller.get()));
  EXPECT_EQ(caller->FClonedAt, (std::vector<TQvContextLevel>{clCompany}));
  EXPECT_EQ(clone.As<IQvContextInternal>()->GetClassId(), vcl::GuidOf("{C01BD842-03C4-11D3-A0FC-006008ABDC8E}"));
  EXPECT_EQ(caller->FClassId, vcl::GuidOf("{11111111-2222-3333-4444-555555555555}")) << "the caller's stays";
}

TEST(Qorva, CloneContextWithClassRefusesWhatItCannotUse) {
  EXPECT_THROW(CloneContextWithClass(nullptr), vcl::EAssertionFailed);
  auto nothing = vcl::New<TContextDouble>();
  nothing->FCloneGivesNothing = true;
  EXPECT_THROW(CloneContextWithClass(nothing), vcl::EAssertionFailed);
  auto plain = vcl::New<TContextDouble>();
  plain->FCloneLacksInternal = true;
  // Here a clone does exist, so the failure comes from the cast to IQvContextInternal and not from
  // the assertion seen in the two cases above.
  EXPECT_THROW(CloneContextWithClass(plain), vcl::EIntfCastError);
}

TEST(Qorva, CreateContextFromCacheAsksTheKindOfCacheItGets) {
  auto company = vcl::New<TCompanyCacheDouble>();
  auto central = vcl::New<TCentralCacheDouble>();
  EXPECT_TRUE(CreateContextFromCache(company.As<vcl::IInterface>()));
  EXPECT_EQ(company->FContextsMade, 1);
  EXPECT_TRUE(CreateContextFromCache(central.As<vcl::IInterface>()));
  EXPECT_EQ(central->FContextsMade, 1);
  // A context is neither kind of cache. The answer is a null context, not an exception, and the
  // same holds for a null argument.
  EXPECT_FALSE(CreateContextFromCache(vcl::New<TContextDouble>().As<vcl::IInterface>()));
  EXPECT_FALSE(CreateContextFromCache(nullptr));
}

TEST(Qorva, AccessRecordsCarryAnOptionalRefreshToken) {
  const TJWTAccessData both = TJWTAccessData::Create(u"acc", 300, u"ref", 3600);
  EXPECT_EQ(both.FAccess.FToken, u"acc");
  EXPECT_EQ(both.FAccess.FExpiration, 300);
  // FValue is meaningful only when a token is present, so the test stops here if it is missing.
  ASSERT_TRUE(both.FRefresh.IsJust());
  EXPECT_EQ(both.FRefresh.FValue.FToken, u"ref");
  EXPECT_EQ(both.FRefresh.FValue.FExpiration, 3600);
  const TJWTAccessData only = TJWTAccessData::Create(u"acc", 300);
  EXPECT_TRUE(only.FRefresh.IsNothing());
  EXPECT_EQ(only.FAccess.FToken, u"acc");
}

}  // namespace
