/*
 * Checks that the collection factories return a separate collection on every call, that a
 * collection answers interface queries by its exact element types, and that object lists free
 * their items only when created as owners. The tests build collections with the factories' static
 * functions and observe them through counts, interface queries, or a counter that the items'
 * destructors raise.
 */
#include "runtime/GenericsCollectionsFactory.h"

#include <gtest/gtest.h>

using namespace qrl;
using vcl::IPtr;

namespace {

struct TThing : vcl::TObject {
  VCL_CLASS(TThing, vcl::TObject)
};

TEST(GenericsCollectionsFactory, EveryCallMakesANewIndependentCollection) {
  auto one = CFxCollectionsFactory<int>::NewList();
  auto two = CFxCollectionsFactory<int>::NewList();
  one->Add(1);
  EXPECT_EQ(two->GetCount(), 0);

  auto t1 = CFxCollectionsFactory<int>::NewThreadList(dupAccept);
  auto t2 = CFxCollectionsFactory<int>::NewThreadList(dupAccept);
  t1->Add(1);
  // LockList hands out the inner list while holding the lock, so the UnlockList call has to follow
  // it.
  EXPECT_EQ(t2->LockList()->GetCount(), 0);
  t2->UnlockList();
}

TEST(GenericsCollectionsFactory, CollectionsAnswerQueriesForTheirOwnInstanceOnly) {
  auto list = CFxCollectionsFactory<int>::NewList();
  EXPECT_TRUE(vcl::Supports<IQvList<int>>(list));
  EXPECT_FALSE(vcl::Supports<IQvList<vcl::String>>(list));
  EXPECT_NE(IQvList<int>::IID, IQvList<vcl::String>::IID);
  EXPECT_EQ(IQvList<int>::FamilyIID, IQvList<vcl::String>::FamilyIID);

  auto objects = CFxObjectCollectionsFactory<TThing>::NewObjectList(true);
  EXPECT_TRUE(vcl::Supports<IQvList<TThing*>>(objects));
  IPtr<IQvObjectList<TThing>> back;
  EXPECT_TRUE(vcl::Supports(IPtr<IQvList<TThing*>>(objects), back));
  EXPECT_EQ(back.get(), objects.get());

  auto dict = CFxDictionaryFactory<vcl::TGUID, int>::New();
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_TRUE((vcl::Supports<IQvDictionary<vcl::TGUID, int>>(dict)));
  EXPECT_FALSE((vcl::Supports<IQvDictionary<vcl::TGUID, vcl::Int64>>(dict)));
}

TEST(GenericsCollectionsFactory, DictionaryWithoutComparerOrCapacityWorksAtOnce) {
  auto dict = CFxDictionaryFactory<vcl::TGUID, int>::New(nullptr, 0);
  dict->Add(vcl::GuidOf("{CBE541FE-5F31-49DD-997F-7C1760A4B866}"), 3);
  EXPECT_EQ(dict->GetCount(), 1);
  // A capacity of 0 is accepted, a negative one is refused on creation.
  EXPECT_THROW((CFxDictionaryFactory<int, int>::New(nullptr, -1)), vcl::EArgumentOutOfRangeException);
}

TEST(GenericsCollectionsFactory, ObjectListsOwnOnlyWhenAsked) {
  int freed = 0;
  struct TCounted : TThing {
    explicit TCounted(int* AFreed) : Freed(AFreed) {}
    ~TCounted() override { ++*Freed; }
    int* Freed;
  };
  // Lives on the stack, so only a list that does not own its items may hold it.
  TCounted kept(&freed);
  // The list is a temporary that dies at the end of the statement, so the next line already sees
  // whether the item was freed.
  CFxObjectCollectionsFactory<TThing>::NewObjectList(false)->Add(&kept);
  EXPECT_EQ(freed, 0);
  CFxObjectCollectionsFactory<TThing>::NewObjectList(true)->Add(new TCounted(&freed));
  EXPECT_EQ(freed, 1);
  CFxObjectCollectionsFactory<TThing>::NewThreadObjectList(true)->Add(new TCounted(&freed));
  EXPECT_EQ(freed, 2);
}

}  // namespace
