// The declared business-object layer: the module's list of monikers, and the identifiers callers
// ask for.
#include "business/BusinessObjects.h"

#include <gtest/gtest.h>

#include "backend/BusinessModel.h"
#include "business/BusinessClasses.h"
#include "business/BusinessData.h"
#include "business/BusinessDoubles.h"
#include "business/BusinessMonikerCollections.h"

namespace {

using namespace business;
using business::test::TBusinessMonikerDouble;
using business::test::TBusinessObjectDouble;

TEST(ListOfMonikers, EachNewListIsEmptyAndIndependent) {
  vcl::IPtr<IQvListOfMonikers> a = TQvListOfMonikers::New();
  vcl::IPtr<IQvListOfMonikers> b = TQvListOfMonikers::New();
  ASSERT_NE(a.get(), b.get());
  EXPECT_EQ(a->GetCount(), 0);
  // The moniker goes into one list while both are alive; the other list's count staying at 0 shows
  // that they share no storage.
  a->Add(TBusinessMonikerDouble::Of(vcl::New<TBusinessObjectDouble>()));
  EXPECT_EQ(a->GetCount(), 1);
  EXPECT_EQ(b->GetCount(), 0);
  // Found by its own identifier and as the platform's list of monikers.
  EXPECT_TRUE(vcl::Supports<IQvListOfMonikers>(a));
  EXPECT_TRUE((vcl::Supports<qrl::IQvList<vcl::IPtr<IQvBusinessMoniker>>>(a)));
}

TEST(ListOfMonikers, KeepsItsMonikersAliveInInsertionOrder) {
  vcl::IPtr<IQvListOfMonikers> list = TQvListOfMonikers::New();
  auto object = vcl::New<TBusinessObjectDouble>();
  object->OID = u"1000000001";
  vcl::IPtr<TBusinessMonikerDouble> first = TBusinessMonikerDouble::Of(object);
  // The raw pointer adds no reference, so the counts below are those of the smart pointer and the
  // list. It stays usable while the list holds the moniker.
  TBusinessMonikerDouble* raw = first.get();
  list->Add(first);
  // A moniker of no object is still a moniker: it takes a place in the list and answers true to
  // GetIsNull.
  list->Add(TBusinessMonikerDouble::Of(nullptr));
  // One reference is held by first and one by the list; clearing first below leaves the list's
  // alone.
  EXPECT_EQ(raw->RefCount(), 2);
  first = nullptr;
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(list->GetItem(0)->GetOID(), u"1000000001");
  EXPECT_TRUE(list->GetItem(1)->GetIsNull());
  // This drops the last reference, so raw must not be used from here on. The null moniker moves
  // from position 1 to 0.
  list->Delete(0);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_TRUE(list->GetItem(0)->GetIsNull());
}

// Interfaces are looked up by these values, so a changed one would make a query with the old
// identifier fail.
TEST(BusinessInterfaces, KeepTheirIdentifiers) {
  EXPECT_EQ(IQvBusinessObject::IID, vcl::GuidOf("{CA2D6CE2-A9E3-11D1-950D-0000E8D78F59}"));
  EXPECT_EQ(IQvBusinessMoniker::IID, vcl::GuidOf("{C8AE0621-B1B5-11D1-950D-0000E8D78F59}"));
  EXPECT_EQ(IQvListOfMonikers::IID, vcl::GuidOf("{192FE827-0F19-4608-8D9F-DB3D9043F26F}"));
  EXPECT_EQ(IQvDataRow::IID, vcl::GuidOf("{36982361-40EE-11D2-9706-00A0245A4537}"));
  EXPECT_EQ(IQvBusinessClass::IID, vcl::GuidOf("{CA2D6CE3-A9E3-11D1-950D-0000E8D78F59}"));
  EXPECT_EQ(IQvBusinessData::IID, vcl::GuidOf("{4ADA26F7-ACF9-11D1-950D-0000E8D78F59}"));
  EXPECT_EQ(IQvBusinessMonikerCollection::IID, vcl::GuidOf("{A4CB9D40-2883-11D2-950D-0000E8D78F59}"));
  EXPECT_EQ(IQvBusinessObjectLoadCache::IID, vcl::GuidOf("{A17342DB-042D-4207-B7A4-26280F211150}"));
  // The backend's entity queries see a business object as an entity.
  EXPECT_TRUE((std::is_base_of_v<backend::IEntity, business::IQvBusinessObject>));
}

TEST(BusinessObjectDouble, AnswersAsABusinessObjectAndAnEntity) {
  auto object = vcl::New<TBusinessObjectDouble>();
  object->ChangedCodes = {5};
  object->ChangedNames = {u"Amount"};
  vcl::IPtr<IQvBusinessObject> bo(object);
  // One matching code is enough: 5 is among the changed codes although 1 is not. With {1} alone
  // nothing matches.
  EXPECT_TRUE(bo->IsFieldChange(std::vector<vcl::Integer>{1, 5}));
  EXPECT_FALSE(bo->IsFieldChange(std::vector<vcl::Integer>{1}));
  EXPECT_TRUE(bo->IsFieldChange(vcl::String(u"Amount")));
  EXPECT_TRUE(vcl::Supports<backend::IEntity>(bo));
  // The double does not implement saving and says so by throwing, so a test that reaches Save by
  // accident fails visibly.
  EXPECT_THROW(bo->Save(), vcl::ENotImplemented);
}

}  // namespace
