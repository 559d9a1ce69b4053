// The business-object cache: loaded once per class and identifier, dropped when the identifier
// changed, nothing kept when the object space has nothing.
#include "business/BusinessObjectCache.h"

#include <gtest/gtest.h>

#include "business/BusinessDoubles.h"

namespace {

using namespace business;
using business::test::TBusinessObjectDouble;
using business::test::TObjectSpaceDouble;

// A test asks for one object identifier under both classes, so the class part of the cache key is
// what has to keep the entries apart.
const vcl::TGUID kCacheInvoice = vcl::GuidOf("{99999999-0000-0000-0000-000000000001}");
const vcl::TGUID kFirm = vcl::GuidOf("{99999999-0000-0000-0000-000000000002}");

class ObjectCache : public ::testing::Test {
 protected:
  vcl::IPtr<TObjectSpaceDouble> FSpace = vcl::New<TObjectSpaceDouble>();
  vcl::IPtr<TBusinessObjectDouble> FInvoice = vcl::New<TBusinessObjectDouble>();
  TQvBusinessObjectCache FCache;
  // The invoice's OID equals the identifier it is filed under. The cache depends on that match:
  // once they differ, a cached object counts as changed and is loaded again.
  ObjectCache() {
    FInvoice->OID = u"1000000001";
    FSpace->Objects[{kCacheInvoice, u"1000000001"}] = FInvoice;
    FCache.ConnectToObjectSpace(vcl::IPtr<IQvObjectSpace>(FSpace));
  }
};

TEST_F(ObjectCache, LoadsOnceByClassAndIdentifier) {
  auto a = FCache.LoadBusinessObject(kCacheInvoice, u"1000000001", true);
  auto b = FCache.LoadBusinessObject(kCacheInvoice, u"1000000001", false);
  EXPECT_EQ(a.get(), static_cast<IQvBusinessObject*>(FInvoice.get()));
  EXPECT_EQ(a.get(), b.get());
  // An ASSERT, because the next line indexes Loads[0], which must exist.
  ASSERT_EQ(FSpace->Loads.size(), 1u);
  // The recorded flag is true, so the one load came from the first call; the second call passed
  // false and was served from the cache.
  EXPECT_TRUE(FSpace->Loads[0].Test);
  // The same identifier in another class is another object.
  EXPECT_EQ(FCache.LoadBusinessObject(kFirm, u"1000000001", false), nullptr);
  EXPECT_EQ(FSpace->Loads.size(), 2u);
  EXPECT_EQ(FCache.Count(), 1) << "nothing is kept for an object the space does not have";
  // A miss is not remembered, so the repeated request goes to the object space again and the loads
  // rise from 2 to 3.
  EXPECT_EQ(FCache.LoadBusinessObject(kFirm, u"1000000001", false), nullptr);
  EXPECT_EQ(FSpace->Loads.size(), 3u);
}

TEST_F(ObjectCache, AnObjectWhoseIdentifierChangedIsLoadedAgain) {
  FCache.LoadBusinessObject(kCacheInvoice, u"1000000001", false);
  // The cached object is changed in place and the cache is not told; it has to notice by comparing
  // identifiers on the next request.
  FInvoice->OID = u"2000000001";
  auto fresh = vcl::New<TBusinessObjectDouble>();
  fresh->OID = u"1000000001";
  FSpace->Objects[{kCacheInvoice, u"1000000001"}] = fresh;
  EXPECT_EQ(FCache.LoadBusinessObject(kCacheInvoice, u"1000000001", false).get(), static_cast<IQvBusinessObject*>(fresh.get()));
  EXPECT_EQ(FSpace->Loads.size(), 2u);
}

TEST_F(ObjectCache, ClearAssignAndTheMissingObjectSpace) {
  FCache.LoadBusinessObject(kCacheInvoice, u"1000000001", false);
  TQvBusinessObjectCache other;
  other.Assign(FCache);
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(other.ObjectSpace(), nullptr) << "the object space is not copied";
  // The copy has no object space to load from, so an object returned here must come from the
  // copied entries.
  EXPECT_NE(other.LoadBusinessObject(kCacheInvoice, u"1000000001", false), nullptr);
  FCache.ClearLoadedBusinessObjects();
  EXPECT_EQ(FCache.Count(), 0);
  // Loading needs an object space.
  TQvBusinessObjectCache unconnected;
  EXPECT_THROW(unconnected.LoadBusinessObject(kCacheInvoice, u"1", false), vcl::EAssertionFailed);
}

}  // namespace
