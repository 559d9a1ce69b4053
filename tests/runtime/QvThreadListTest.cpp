/*
 * Exercises the locked collections made by the factories: the duplicates policy, the lock,
 * concurrent adds, and who frees the items and the wrapper itself. The inner list is reached
 * through LockList, which returns it, and every level taken needs an UnlockList on the same
 * thread. The lifetime tests drop the last caller reference while a lock or a call is still in
 * progress, then look at destruction counters or at the emptied holder. Worker threads share the
 * list and a few flags, and they are joined before the final checks.
 */
#include "runtime/QvThreadList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QvStrings.h"

using namespace qrl;
using vcl::IPtr;

namespace {

// One row of the policy table. CountAfter is the number of items left once the same value has been
// offered twice, and Raises tells whether the second offer must fail.
struct TPolicyCase {
  TDuplicates Policy;
  int CountAfter;
  bool Raises;
};

class QvThreadListPolicy : public testing::TestWithParam<TPolicyCase> {};

// Adds one GUID twice. The first Add returns index 0; the second returns 1 under dupAccept (a new
// item), 0 under dupIgnore (nothing added), and raises under dupError.
TEST_P(QvThreadListPolicy, AppliesDuplicatesPolicy) {
  const auto& c = GetParam();
  const vcl::TGUID x = vcl::GuidOf("{1CE6184E-9947-45BA-8214-83CBFFFF9B70}");
  auto list = CFxCollectionsFactory<vcl::TGUID>::NewThreadList(c.Policy);
  EXPECT_EQ(list->Add(x), 0);
  if (c.Raises) {
    try {
      list->Add(x);
      FAIL() << "no error";
    } catch (const EQRLGenericsCollectionsException& e) {
      EXPECT_EQ(e.Message(), u"Pokus o přidání duplicitní položky do TQvThreadList<TGUID> seznamu.");
    }
  } else {
    EXPECT_EQ(list->Add(x), c.Policy == dupAccept ? 1 : 0);
  }
  EXPECT_EQ(list->LockList()->GetCount(), c.CountAfter);  // the lock was released after the error
  list->UnlockList();
}

INSTANTIATE_TEST_SUITE_P(Policies, QvThreadListPolicy,
                         testing::Values(TPolicyCase{dupIgnore, 1, false}, TPolicyCase{dupAccept, 2, false},
                                         TPolicyCase{dupError, 1, true}));

TEST(QvThreadList, LockIsReentrantAndBalanced) {
  auto list = CFxCollectionsFactory<int>::NewThreadList(dupAccept);
  auto inner = list->LockList();
  // This second level on the same thread must not block. The Add and Remove that follow take the
  // lock again inside it, and Remove gives -1 for a value the list does not hold.
  list->LockList();
  list->Add(1);  // the holding thread may use the locking operations
  EXPECT_EQ(list->Remove(5), -1);
  list->UnlockList();
  list->UnlockList();
  EXPECT_THROW(list->UnlockList(), vcl::EAssertionFailed);  // unmatched
  std::thread other([&] {
    list->LockList();  // would wait forever if a level were still held
    list->UnlockList();
  });
  other.join();
  // Read without the lock, which is fine only because the other thread has been joined and nobody
  // else uses the list.
  EXPECT_EQ(inner->GetCount(), 1);
}

TEST(QvThreadList, UnlockFromAnotherThreadIsRefused) {
  auto list = CFxCollectionsFactory<int>::NewThreadList(dupAccept);
  list->LockList();
  bool refused = false;
  // The error is caught inside the thread because an exception that leaves a std::thread function
  // ends the process. The join below makes the plain bool readable here.
  std::thread other([&] {
    try {
      list->UnlockList();
    } catch (const vcl::EAssertionFailed&) {
      refused = true;
    }
  });
  other.join();
  EXPECT_TRUE(refused);
  // The refused call must leave the level of this thread in place, so this unlock still has its
  // match.
  list->UnlockList();
}

// Four threads each offer 0 to 499, which makes 2000 adds, and dupIgnore must keep 500 of them.
// Looking for the value and adding it therefore have to happen under one lock, or two threads
// could both find a value absent.
TEST(QvThreadList, ConcurrentAddsKeepEveryValueOnce) {
  auto list = CFxCollectionsFactory<int>::NewThreadList(dupIgnore);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) list->Add(i);
    });
  for (auto& t : threads) t.join();
  auto inner = list->LockList();
  std::set<int> seen;
  for (int v : *inner) seen.insert(v);
  EXPECT_EQ(inner->GetCount(), 500);
  // With a count of 500, 500 distinct values prove that no value is there twice and none is lost.
  EXPECT_EQ(seen.size(), 500u);
  list->UnlockList();
}

// Counts destructions in a counter owned by the test. The counter is atomic because a list can go,
// and free its items, on another thread than the one that reads it.
struct TTracked : vcl::TObject {
  VCL_CLASS(TTracked, vcl::TObject)
  explicit TTracked(std::atomic<int>* AFreed) : Freed(AFreed) {}
  ~TTracked() override { ++*Freed; }
  std::atomic<int>* Freed;
};

TEST(QvThreadObjectList, OwningListFreesOnClearRemoveAndDestruction) {
  std::atomic<int> freed{0};
  auto list = CFxObjectCollectionsFactory<TTracked>::NewThreadObjectList(true);
  TTracked* a = new TTracked(&freed);
  list->Add(a);
  EXPECT_EQ(list->Remove(a), 0);
  EXPECT_EQ(freed, 1);
  list->Add(new TTracked(&freed));
  list->Clear();
  EXPECT_EQ(freed, 2);
  list->Add(new TTracked(&freed));
  // Dropping the only reference destroys the list, which frees the one item still in it and takes
  // the counter from 2 to 3.
  list = nullptr;
  EXPECT_EQ(freed, 3);
}

TEST(QvThreadObjectList, ReleasingTheLastReferenceWhileLockedWaitsForTheUnlock) {
  std::atomic<int> freed{0};
  auto list = CFxObjectCollectionsFactory<TTracked>::NewThreadObjectList(true);
  list->Add(new TTracked(&freed));
  // A plain pointer that adds no reference, so after the caller's reference is gone only the held
  // lock keeps the wrapper alive.
  IQvThreadObjectList<TTracked>* raw = list.get();
  std::atomic<bool> locked{false}, released{false};
  std::thread holder([&] {
    raw->LockList()->Add(new TTracked(&freed));
    locked = true;
    while (!released) std::this_thread::yield();
    raw->UnlockList();  // the wrapper goes here, with its instances
  });
  while (!locked) std::this_thread::yield();
  list = nullptr;  // the last caller reference
  // The holder still spins between its lock and its unlock, so neither of the two items may have
  // gone yet.
  EXPECT_EQ(freed, 0);
  released = true;
  // The join comes before the check because the items are freed on the holder's thread, inside
  // UnlockList.
  holder.join();
  EXPECT_EQ(freed, 2);
}

}  // namespace

namespace {

// An item that holds the last reference to the wrapper it is in, through its owner's field.
template <class TWrapper>
struct TWrapperHolder {
  vcl::IPtr<TWrapper> Wrapper;
};

// A plain object for the owning list: freeing it empties the holder's field from within the list's
// own Clear or Remove.
struct TObjectLettingGo {
  TWrapperHolder<IQvThreadObjectList<TObjectLettingGo>>* Holder;
  ~TObjectLettingGo() { Holder->Wrapper = nullptr; }
};

// The counterpart for lists of interface references. It goes when its last reference does, so it
// must be held by the collection alone for Clear to trigger the destructor.
template <class TWrapper>
class TValueLettingGo : public vcl::TInterfacedObject {
 public:
  explicit TValueLettingGo(TWrapperHolder<TWrapper>* AHolder) : FHolder(AHolder) {}
  ~TValueLettingGo() override { FHolder->Wrapper = nullptr; }

 private:
  TWrapperHolder<TWrapper>* FHolder;
};

}  // namespace

// Clear and Remove free an item whose going lets go of the last reference to the wrapper: the call
// ends, and gives the lock back, before the wrapper goes.
TEST(QvThreadCollections, AnItemThatLetsGoOfTheWrapperGoesWithTheCallDone) {
  using TIntf = IPtr<vcl::IInterface>;
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "Clear" : "Remove");
    {
      TWrapperHolder<IQvThreadObjectList<TObjectLettingGo>> holder{
          CFxObjectCollectionsFactory<TObjectLettingGo>::NewThreadObjectList(true)};
      auto* item = new TObjectLettingGo{&holder};
      holder.Wrapper->Add(item);
      // The call goes through a plain pointer because the holder's field becomes null while the
      // call is still running.
      IQvThreadObjectList<TObjectLettingGo>* raw = holder.Wrapper.get();
      if (clear) raw->Clear(); else EXPECT_EQ(raw->Remove(item), 0);
      EXPECT_FALSE(holder.Wrapper);
    }
    if (clear) {  // (Remove is handed a reference of its own to the item)
      TWrapperHolder<IQvThreadList<TIntf>> holder{CFxCollectionsFactory<TIntf>::NewThreadList(dupAccept)};
      // The reference made here is a temporary that ends with the statement, which leaves the list
      // as the item's only holder.
      holder.Wrapper->Add(vcl::New<TValueLettingGo<IQvThreadList<TIntf>>>(&holder));
      holder.Wrapper.get()->Clear();
      EXPECT_FALSE(holder.Wrapper);
    }
    {
      TWrapperHolder<IQvThreadStrings<TIntf>> holder{CFxCollectionsFactory<TIntf>::NewThreadStrings(dupAccept)};
      // The value hangs on the string as its data, so removing the string "a" by its text also
      // lets go of the value.
      holder.Wrapper->AddData(u"a", vcl::New<TValueLettingGo<IQvThreadStrings<TIntf>>>(&holder));
      IQvThreadStrings<TIntf>* raw = holder.Wrapper.get();
      if (clear) raw->Clear(); else EXPECT_EQ(raw->Remove(u"a"), 0);
      EXPECT_FALSE(holder.Wrapper);
    }
  }
}
