// The business-object cache: loaded once per class and identifier, dropped when the identifier
// changed, nothing kept when the object space has nothing.
#include "business/BusinessObjectCache.h"

#include <gtest/gtest.h>

#include "business/BusinessDoubles.h"

namespace {

using namespace business;
using business::test::TBusinessObjectDouble;
using business::test::TObjectSpaceDouble;

const vcl::TGUID kCacheInvoice = vcl::GuidOf("{99999999-0000-0000-0000-000000000001}");
const vcl::TGUID kFirm = vcl::GuidOf("{99999999-0000-0000-0000-000000000002}");

class ObjectCache : public ::testing::Test {
 protected:
  vcl::IPtr<TObjectSpaceDouble> space = vcl::New<TObjectSpaceDouble>();
  vcl::IPtr<TBusinessObjectDouble> invoice = vcl::New<TBusinessObjectDouble>();
  TQvBusinessObjectCache cache;
  ObjectCache() {
    invoice->OID = u"1000000001";
    space->Objects[{kCacheInvoice, u"1000000001"}] = invoice;
    cache.ConnectToObjectSpace(vcl::IPtr<IQvObjectSpace>(space));
  }
};

TEST_F(ObjectCache, LoadsOnceByClassAndIdentifier) {
  auto a = cache.LoadBusinessObject(kCacheInvoice, u"1000000001", true);
  auto b = cache.LoadBusinessObject(kCacheInvoice, u"1000000001", false);
  EXPECT_EQ(a.get(), static_cast<IQvBusinessObject*>(invoice.get()));
  EXPECT_EQ(a.get(), b.get());
  ASSERT_EQ(space->Loads.size(), 1u);
  EXPECT_TRUE(space->Loads[0].Test);
  // The same identifier in another class is another object.
  EXPECT_EQ(cache.LoadBusinessObject(kFirm, u"1000000001", false), nullptr);
  EXPECT_EQ(space->Loads.size(), 2u);
  EXPECT_EQ(cache.Count(), 1) << "nothing is kept for an object the space does not have";
  EXPECT_EQ(cache.LoadBusinessObject(kFirm, u"1000000001", false), nullptr);
  EXPECT_EQ(space->Loads.size(), 3u);
}

TEST_F(ObjectCache, AnObjectWhoseIdentifierChangedIsLoadedAgain) {
  cache.LoadBusinessObject(kCacheInvoice, u"1000000001", false);
  invoice->OID = u"2000000001";
  auto fresh = vcl::New<TBusinessObjectDouble>();
  fresh->OID = u"1000000001";
  space->Objects[{kCacheInvoice, u"1000000001"}] = fresh;
  EXPECT_EQ(cache.LoadBusinessObject(kCacheInvoice, u"1000000001", false).get(), static_cast<IQvBusinessObject*>(fresh.get()));
  EXPECT_EQ(space->Loads.size(), 2u);
}

TEST_F(ObjectCache, ClearAssignAndTheMissingObjectSpace) {
  cache.LoadBusinessObject(kCacheInvoice, u"1000000001", false);
  TQvBusinessObjectCache other;
  other.Assign(cache);
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(other.ObjectSpace(), nullptr) << "the object space is not copied";
  EXPECT_NE(other.LoadBusinessObject(kCacheInvoice, u"1000000001", false), nullptr);
  cache.ClearLoadedBusinessObjects();
  EXPECT_EQ(cache.Count(), 0);
  // Loading needs an object space.
  TQvBusinessObjectCache unconnected;
  EXPECT_THROW(unconnected.LoadBusinessObject(kCacheInvoice, u"1", false), vcl::EAssertionFailed);
}

}  // namespace
