// The load cache of business objects: its object space comes in through the injection interface and
// goes out through the obtaining one; loads are served once, clearing forgets them.
#include "business/BusinessObjectLoadCache.h"

#include <gtest/gtest.h>

#include "business/BusinessDoubles.h"

namespace {

using namespace business;
using business::test::TBusinessObjectDouble;
using business::test::TObjectSpaceDouble;

const vcl::TGUID kLoadCacheInvoice = vcl::GuidOf("{99999999-0000-0000-0000-000000000001}");

TEST(BusinessObjectLoadCache, LoadsThroughTheInjectedObjectSpaceUntilCleared) {
  auto space = vcl::New<TObjectSpaceDouble>();
  auto invoice = vcl::New<TBusinessObjectDouble>();
  invoice->OID = u"1000000001";
  space->Objects[{kLoadCacheInvoice, u"1000000001"}] = invoice;

  vcl::IPtr<IQvBusinessObjectLoadCache> cache = TQvBusinessObjectLoadCache::New();
  // Both views are asked of the same cache object, so an object space set through one must show up
  // in the other. They are dereferenced below, hence the ASSERTs.
  auto obtain = cache.As<IQvObtainObjectSpace>();
  auto inject = cache.As<IQvObjectSpaceInjection>();
  ASSERT_NE(obtain, nullptr);
  ASSERT_NE(inject, nullptr);
  EXPECT_EQ(obtain->GetObjectSpace(), nullptr);
  // Without an object space a miss throws; it is not reported as a null object, which is the
  // answer for an identifier that a connected space does not have.
  EXPECT_THROW(cache->LoadBusinessObject(kLoadCacheInvoice, u"1000000001", false), vcl::EAssertionFailed)
      << "a missing object needs an object space";

  inject->SetObjectSpace(vcl::IPtr<IQvObjectSpace>(space));
  EXPECT_EQ(obtain->GetObjectSpace().get(), static_cast<IQvObjectSpace*>(space.get()));
  EXPECT_EQ(cache->LoadBusinessObject(kLoadCacheInvoice, u"1000000001", true).get(),
            static_cast<IQvBusinessObject*>(invoice.get()));
  EXPECT_EQ(cache->LoadBusinessObject(kLoadCacheInvoice, u"1000000001", false).get(),
            static_cast<IQvBusinessObject*>(invoice.get()));
  // Two requests made one load. The ASSERT protects the access to Loads[0] below.
  ASSERT_EQ(space->Loads.size(), 1u);
  EXPECT_TRUE(space->Loads[0].Test) << "the test flag reaches the object space";
  // The space has no object "2", so this answers null, yet it still counts as the second load.
  EXPECT_EQ(cache->LoadBusinessObject(kLoadCacheInvoice, u"2", false), nullptr);

  cache->ClearLoadedBusinessObjects();
  cache->LoadBusinessObject(kLoadCacheInvoice, u"1000000001", false);
  // The three loads are the first request, the miss for "2" and the reload after clearing.
  EXPECT_EQ(space->Loads.size(), 3u) << "a cleared cache loads again";
}

TEST(BusinessObjectLoadCache, InternalServicesCopyAnotherCachesObjects) {
  auto space = vcl::New<TObjectSpaceDouble>();
  auto invoice = vcl::New<TBusinessObjectDouble>();
  invoice->OID = u"1000000001";
  space->Objects[{kLoadCacheInvoice, u"1000000001"}] = invoice;
  vcl::IPtr<IQvBusinessObjectLoadCache> first = TQvBusinessObjectLoadCache::New();
  first.As<IQvObjectSpaceInjection>()->SetObjectSpace(vcl::IPtr<IQvObjectSpace>(space));
  // Fills the first cache with one entry, made by the one load this test allows.
  first->LoadBusinessObject(kLoadCacheInvoice, u"1000000001", false);

  vcl::IPtr<IQvBusinessObjectLoadCache> second = TQvBusinessObjectLoadCache::New();
  auto services = second.As<IQvBusinessObjectLoadCacheInternalServices>();
  // Assigning null is accepted and leaves the cache with no objects.
  services->AssignBusinessObjectLoadCache(nullptr);
  EXPECT_EQ(services->GetBusinessObjectCache()->Count(), 0);
  services->AssignBusinessObjectLoadCache(first.As<IQvBusinessObjectLoadCacheInternalServices>()->GetBusinessObjectCache());
  EXPECT_EQ(services->GetBusinessObjectCache()->Count(), 1);
  // The second cache was never given an object space, so a miss would throw the assertion shown in
  // the test above.
  EXPECT_EQ(second->LoadBusinessObject(kLoadCacheInvoice, u"1000000001", false).get(),
            static_cast<IQvBusinessObject*>(invoice.get()))
      << "served from the copied objects without an object space";
  // Still the single load of the first cache: copying the entries and reading the copy did not go
  // back to the object space.
  EXPECT_EQ(space->Loads.size(), 1u);
}

}  // namespace
