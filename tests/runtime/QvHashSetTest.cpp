/*
 * Checks the hash set's rule on changes during iteration, along with element equality and
 * lifetime. While an enumerator lives, changes to the set are refused and reading is allowed. Each
 * and the Remove that takes a predicate walk a snapshot instead, so their callbacks may change the
 * set or even release it.
 */
#include "runtime/QvHashSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace qrl;
using vcl::IPtr;
using vcl::String;

namespace {

// Requires AChange to raise the set's own assertion. rfind with position 0 can match only at the
// start, so this is a prefix test that allows further text after the message.
void ExpectRefusedWhileIterating(const std::function<void()>& AChange) {
  try {
    AChange();
    FAIL() << "no error";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(SQvHashSetChangedWhileIterating, 0), 0u);
  }
}

TEST(QvHashSet, AddIsIdempotentAndRemoveForgiving) {
  auto set = CFxHashSetFactory<String>::New(0);
  set->Add(u"a");
  set->Add(u"a");
  EXPECT_EQ(set->GetCount(), 1);
  set->Remove(u"zzz");
  set->Remove(u"a");
  EXPECT_EQ(set->GetCount(), 0);
  EXPECT_FALSE(set->Contains(u"a"));
}

TEST(QvHashSet, ChangesAreRefusedWhileAnEnumeratorLives) {
  auto set = CFxHashSetFactory<int>::New(4);
  set->Add(1);
  set->Add(2);
  {
    // The inner block limits the enumerator's life: changes are refused until e is destroyed at
    // its end.
    auto e = set->GetEnumerator();
    ExpectRefusedWhileIterating([&] { set->Add(3); });
    ExpectRefusedWhileIterating([&] { set->Remove(1); });
    ExpectRefusedWhileIterating([&] { set->Clear(); });
    EXPECT_EQ(set->GetCount(), 2);  // reading is allowed
    EXPECT_TRUE(set->Contains(2));
    std::vector<int> seen;
    while (e->MoveNext()) seen.push_back(e->GetCurrent());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_THROW(e->Reset(), vcl::ENotImplemented);
  }
  set->Add(3);  // the enumerator is gone
  EXPECT_EQ(set->GetCount(), 3);
}

TEST(QvHashSet, EachAndRemoveWhenWalkASnapshotAndMayChangeTheSet) {
  auto set = CFxHashSetFactory<int>::New(0);
  for (int i = 0; i < 10; ++i) set->Add(i);
  // Elements 0, 1 and 2 add 100, 101 and 102 during the walk, which makes 10 + 3 = 13.
  set->Each([&](const int& AV) {
    if (AV < 3) set->Add(AV + 100);
  });
  EXPECT_EQ(set->GetCount(), 13);
  // Removes 0, 2, 4, 6, 8, 100 and 102, seven of the thirteen.
  set->Remove([](const int& AV) { return AV % 2 == 0; });
  EXPECT_EQ(set->GetCount(), 6);  // 1 3 5 7 9 101
  EXPECT_TRUE(set->Contains(101));
  EXPECT_FALSE(set->Contains(100));
}

// The set's owner lets go of it from inside the walk (AProc or AWhen drops the last reference):
// the walk ends over a set that is still there, and the set goes afterwards.
TEST(QvHashSet, EachAndRemoveWhenOutliveTheirOwnerLettingGo) {
  // Each walk gets the set as a plain reference and its owner separately, so that the callback can
  // drop the only counted reference.
  const std::function<void(IQvHashSet<int>&, IPtr<IQvHashSet<int>>&)> walks[] = {
      [](IQvHashSet<int>& ASet, IPtr<IQvHashSet<int>>& AOwner) {
        ASet.Remove([&](const int&) {
          AOwner = nullptr;
          return true;
        });
      },
      [](IQvHashSet<int>& ASet, IPtr<IQvHashSet<int>>& AOwner) {
        ASet.Each([&](const int&) { AOwner = nullptr; });
      },
  };
  for (const auto& walk : walks) {
    IPtr<IQvHashSet<int>> owner = CFxHashSetFactory<int>::New(0);
    for (int i = 0; i < 5; ++i) owner->Add(i);
    // This reference does not keep the set alive, so it must not be used once the walk has
    // returned.
    IQvHashSet<int>& set = *owner;
    walk(set, owner);
    EXPECT_FALSE(owner);
  }
}

TEST(QvHashSet, ContainsCountsTheCommonElements) {
  auto set = CFxHashSetFactory<int>::New(0);
  auto other = CFxHashSetFactory<int>::New(0);
  for (int v : {1, 2, 3}) set->Add(v);
  EXPECT_EQ(set->Contains(other), 0);
  for (int v : {2, 3, 4}) other->Add(v);
  EXPECT_EQ(set->Contains(other), 2);
  // A null set counts as one without elements.
  EXPECT_EQ(set->Contains(IPtr<IQvHashSet<int>>()), 0);
  other->Add(5);  // the enumeration of other ended with the call
}

TEST(QvHashSet, ByteArraysWithEqualContentAreOneElement) {
  auto set = CFxHashSetFactory<vcl::TBytes>::New(0);
  set->Add(vcl::TBytes{1, 2, 3});
  set->Add(vcl::TBytes{1, 2, 3});
  // A shorter array with the same beginning is an element of its own, hence two elements in all.
  set->Add(vcl::TBytes{1, 2});
  EXPECT_EQ(set->GetCount(), 2);
  EXPECT_TRUE(set->Contains(vcl::TBytes{1, 2}));
}

TEST(QvHashSet, EnumeratorKeepsTheSetAlive) {
  auto set = CFxHashSetFactory<int>::New(0);
  set->Add(7);
  auto e = set->GetEnumerator();
  set = nullptr;
  ASSERT_TRUE(e->MoveNext());
  EXPECT_EQ(e->GetCurrent(), 7);
  EXPECT_FALSE(e->MoveNext());
}

}  // namespace
