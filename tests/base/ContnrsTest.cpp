/*
 * Checks three containers by effects that can be seen from outside: a pointer list by its contents
 * after refused calls, an owning object list by a count of destructor runs, and an interface list
 * by the reference count of one shared token. The counter and the token live outside the block
 * that holds the list, so the effect of the list's own end can be read after it.
 */
#include "base/Contnrs.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

using namespace vcl;

namespace {

class TCounted : public TObject {
 public:
  explicit TCounted(int& ADead) : FDead(ADead) {}
  ~TCounted() override { ++FDead; }

 private:
  int& FDead;
};

class TToken : public TInterfacedObject {};

TEST(Contnrs, IndexErrorsLeaveTheListAsItWas) {
  TList list;
  int a = 1, b = 2;
  list.Add(&a);
  list.Add(&b);
  // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end.
  for (Integer bad : {-1, 2, 100}) {
    EXPECT_THROW(list.Items(bad), EListError) << bad;
    EXPECT_THROW(list.Delete(bad), EListError) << bad;
    EXPECT_THROW(list.Put(bad, nullptr), EListError) << bad;
    EXPECT_THROW(list.Exchange(0, bad), EListError) << bad;
  }
  EXPECT_EQ(list.Count(), 2);
  try {
    list.Items(5);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (5)");
  }
  list.Exchange(0, 1);
  EXPECT_EQ(list.Items(0), &b);
  EXPECT_EQ(list.Remove(&a), 1);
  // The first call answered the index the entry had, 1 after the exchange; an absent entry gives
  // -1 and raises nothing.
  EXPECT_EQ(list.Remove(&a), -1);
  EXPECT_EQ(list.IndexOf(&b), 0);
}

TEST(Contnrs, AnOwningObjectListFreesWhatLeavesIt) {
  int dead = 0;
  {
    TObjectList owned;
    owned.Add(new TCounted(dead));
    owned.Add(new TCounted(dead));
    owned.Add(new TCounted(dead));
    owned.Put(0, new TCounted(dead));
    EXPECT_EQ(dead, 1) << "the replaced object";
    owned.Put(0, owned.Items(0));
    EXPECT_EQ(dead, 1) << "an object stored again at its own place stays alive";
    owned.Delete(1);
    EXPECT_EQ(dead, 2);
    owned.SetOwnsObjects(false);
    TObject* kept = owned.Items(0);
    // With ownership off the list only drops the pointer, so the test has to delete the object
    // itself.
    owned.Delete(0);
    EXPECT_EQ(dead, 2);
    delete kept;
    EXPECT_EQ(dead, 3);
    owned.SetOwnsObjects(true);
  }
  EXPECT_EQ(dead, 4) << "the rest goes with the list";
}

TEST(Contnrs, AnInterfaceListHoldsOneReferencePerSlot) {
  IPtr<TToken> token = New<TToken>();
  {
    TInterfaceList list;
    list.Add(IPtr<IInterface>(token.get()));
    list.Add(IPtr<IInterface>(token.get()));
    EXPECT_EQ(token->RefCount(), 3);
    list.Put(0, nullptr);
    EXPECT_EQ(token->RefCount(), 2);
  }
  EXPECT_EQ(token->RefCount(), 1);
}

}  // namespace
