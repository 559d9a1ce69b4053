// Data collections: ownership, sorted insertion, key search and Seek, grouping, the change
// notification and its links, ordering properties and prefetch pages; the item comparers' order.
#include "business/DataCollections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "business/CollectionDoubles.h"
#include "core/QvError.h"

namespace {

using namespace business;
using business::test::IDs;
using business::test::Keys;
using business::test::TChangeRecorder;
using business::test::TKeyItem;
using Strings = std::vector<vcl::String>;

/// A collection of items with the given keys (IDs 1, 2, 3 ... in the order given).
vcl::IPtr<TQvDataCollection> Collection(TQvKeyDataType AType, bool ASorted, const Strings& AKeys) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  col->SetKeyDataType(AType);
  col->SetSorted(ASorted);
  for (size_t i = 0; i < AKeys.size(); ++i) col->AddItem(new TKeyItem(AKeys[i], vcl::IntToStr(static_cast<int>(i + 1))));
  return col;
}

vcl::Integer ErrorCode(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const core::QvError& e) {
    return e.HelpContext();
  }
  return 0;
}

// ---- changing the items

TEST(DataCollections, AddingAnItemAlreadyHeldMovesItWithTwoNotifications) {
  auto col = Collection(ktString, false, {u"A", u"B", u"C"});
  TChangeRecorder changes(*col);
  TQvDataItem* first = col->GetItem(0);
  EXPECT_EQ(col->AddItem(first), 2);
  EXPECT_EQ(Keys(*col), (Strings{u"B", u"C", u"A"}));
  EXPECT_EQ(changes.Changes, 2);
  EXPECT_EQ(changes.DeletedItems, std::vector<TQvDataItem*>{first});
}

TEST(DataCollections, SortedInsertionPutsANewItemBeforeEqualKeysAndIgnoresTheIndex) {
  auto col = Collection(ktInteger, true, {u"5", u"1", u"3"});
  ASSERT_EQ(Keys(*col), (Strings{u"1", u"3", u"5"}));
  auto* equal = new TKeyItem(u"3", u"9");
  EXPECT_EQ(col->AddItem(equal), 1);
  EXPECT_EQ(col->AddItem(new TKeyItem(u"7", u"8")), 4);
  col->InsertItem(0, new TKeyItem(u"4", u"7"));
  EXPECT_EQ(Keys(*col), (Strings{u"1", u"3", u"3", u"4", u"5", u"7"}));
  EXPECT_EQ(col->GetItem(1), equal);
}

TEST(DataCollections, ExchangeAndMoveOnASortedCollectionMoveNothing) {
  auto col = Collection(ktString, true, {u"A", u"B"});
  TChangeRecorder changes(*col);
  col->Exchange(0, 1);
  EXPECT_EQ(changes.Changes, 1);  // notified all the same
  col->Move(0, 1);
  EXPECT_EQ(changes.Changes, 1);
  EXPECT_EQ(Keys(*col), (Strings{u"A", u"B"}));
  col->SetSorted(false);
  EXPECT_EQ(changes.Changes, 1);  // switching sorting off sends nothing
  col->Exchange(0, 1);
  col->Move(0, 1);
  EXPECT_EQ(Keys(*col), (Strings{u"A", u"B"}));
  EXPECT_EQ(changes.Changes, 3);
}

TEST(DataCollections, RemovingAnAbsentItemAnswersMinusOneAndSendsNothing) {
  auto col = Collection(ktString, false, {u"A"});
  TChangeRecorder changes(*col);
  TKeyItem stranger(u"X", u"9");
  EXPECT_EQ(col->Remove(&stranger), -1);
  EXPECT_EQ(changes.Changes, 0);
  EXPECT_EQ(col->GetCount(), 1);
}

TEST(DataCollections, PositionsOutsideTheListRaiseIndexOutOfBounds) {
  auto col = Collection(ktString, false, {u"A"});
  for (vcl::Integer index : {-1, 1, 100}) {
    EXPECT_EQ(ErrorCode([&] { col->GetItem(index); }), qeIndexOutOfBounds) << index;
    EXPECT_EQ(ErrorCode([&] { col->Delete(index); }), qeIndexOutOfBounds) << index;
  }
  EXPECT_EQ(col->GetCount(), 1);
}

// An item named by another collection is only referenced by this one: deleting it here takes it
// out of the list without freeing it (its own collection still owns it; AddressSanitizer would
// report the double free).
TEST(DataCollections, DeleteFreesOnlyItemsTheCollectionOwns) {
  auto referencing = Collection(ktString, false, {u"A"});
  auto owner = vcl::New<TQvDataCollection>(nullptr);
  TQvDataItem* item = referencing->GetItem(0);
  owner->DataItemEvent(item, deInsert);  // the item now names `owner`; `referencing` still lists it
  ASSERT_EQ(owner->GetCount(), 1);
  ASSERT_EQ(referencing->GetCount(), 1);
  referencing->Delete(0);
  EXPECT_EQ(referencing->GetCount(), 0);
  EXPECT_EQ(owner->GetItem(0), item);
  EXPECT_EQ(item->GetKey(), u"A");
  owner->Delete(0);  // frees it
  EXPECT_EQ(owner->GetCount(), 0);
}

/// A handler of OnDeleteDataItem that keeps every deleted item in an undo list of its own.
class TUndoList {
 public:
  explicit TUndoList(IQvCustomDataCollection& ACollection) {
    ACollection.SetOnDeleteDataItem(TQvDataItemNotifyEvent(this, &TUndoList::Deleted));
  }
  vcl::IPtr<TQvDataCollection> Undo = vcl::New<TQvDataCollection>(nullptr);
  int Calls = 0;
  void Deleted(TQvDataItem* AItem) {
    ++Calls;
    Undo->AddItem(AItem);
  }
};

// A deleted item that its OnDeleteDataItem moves to an undo list is deleted once: the handler runs
// once, the undo list holds the item once and owns it, and freeing the undo list frees it once.
TEST(DataCollections, ADeletedItemMovedToAnUndoListByItsHandlerIsMovedOnce) {
  struct TRow {
    const char* Name;
    std::function<void(TQvDataCollection&)> Delete;
    Strings Left, Undone;
  } rows[] = {
      {"Delete", [](TQvDataCollection& AC) { AC.Delete(1); }, {u"A", u"C"}, {u"B"}},
      {"Remove", [](TQvDataCollection& AC) { AC.Remove(AC.GetItem(0)); }, {u"B", u"C"}, {u"A"}},
      {"Clear", [](TQvDataCollection& AC) { AC.Clear(); }, {}, {u"C", u"B", u"A"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto col = Collection(ktString, false, {u"A", u"B", u"C"});
    TUndoList undo(*col);
    row.Delete(*col);
    EXPECT_EQ(Keys(*col), row.Left);
    EXPECT_EQ(Keys(*undo.Undo), row.Undone);
    EXPECT_EQ(undo.Calls, static_cast<int>(row.Undone.size()));
    for (vcl::Integer i = 0; i < undo.Undo->GetCount(); ++i)
      EXPECT_EQ(undo.Undo->GetItem(i)->GetCollection(),
                static_cast<IQvCustomDataCollection*>(undo.Undo.get()));
    col = nullptr;
    undo.Undo = nullptr;  // frees the undone items, each once
  }
}

// An item its collection's OnDeleteDataItem hands to an undo list while the item leaves for somewhere
// else (moved within its collection, moved to another collection, freed) leaves the undo list too:
// every list holds only items that name it, and freeing the collections frees each item once.
// An item leaving its collection (for another one, or for none) passes through OnDeleteDataItem,
// which may free it: the collection then only lets its place go, and the leaving ends there.
TEST(DataCollections, AnItemFreedByTheHandlerOfItsLeavingLeavesOnlyItsPlace) {
  struct TFreeing : vcl::TObject {
    int Freed = 0;
    void Deleted(TQvDataItem* AItem) {
      ++Freed;
      delete AItem;
    }
  };
  enum { kToAnother, kToNone, kAddedToAnother, kAddedToAnotherSorted };
  for (const int way : {kToAnother, kToNone, kAddedToAnother, kAddedToAnotherSorted}) {
    TFreeing freeing;
    auto from = Collection(ktString, false, {u"A", u"B"});
    auto to = Collection(ktString, way == kAddedToAnotherSorted, {});
    TChangeRecorder changes(*to);
    from->SetOnDeleteDataItem(TQvDataItemNotifyEvent(&freeing, &TFreeing::Deleted));
    TQvDataItem* item = from->GetItem(0);
    if (way == kToAnother || way == kToNone)
      item->SetCollection(way == kToAnother ? to.get() : nullptr);
    else
      EXPECT_EQ(to->AddItem(item), -1);
    EXPECT_EQ(freeing.Freed, 1);
    EXPECT_EQ(Keys(*from), (Strings{u"B"}));
    EXPECT_EQ(to->GetCount(), 0);
    EXPECT_EQ(changes.Changes, 0);
  }
}

TEST(DataCollections, AnItemThatLeavesAfterItsHandlerKeptItLeavesTheUndoListToo) {
  auto other = vcl::New<TQvDataCollection>(nullptr);
  struct TRow {
    const char* Name;
    std::function<void(TQvDataCollection&, TQvDataCollection&)> Leave;
    Strings Left, Other;
  } rows[] = {
      {"AddItem of an item it holds",
       [](auto& AC, auto&) { AC.AddItem(AC.GetItem(0)); },
       {u"B", u"C", u"A"},
       {}},
      {"InsertItem of an item it holds",
       [](auto& AC, auto&) { AC.InsertItem(2, AC.GetItem(0)); },
       {u"B", u"C", u"A"},
       {}},
      {"SetCollection", [](auto& AC, auto& AO) { AC.GetItem(0)->SetCollection(&AO); }, {u"B", u"C"}, {u"A"}},
      {"the item freed", [](auto& AC, auto&) { delete AC.GetItem(0); }, {u"B", u"C"}, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    other->Clear();
    auto col = Collection(ktString, false, {u"A", u"B", u"C"});
    TUndoList undo(*col);
    row.Leave(*col, *other);
    EXPECT_EQ(undo.Calls, 1);
    EXPECT_EQ(Keys(*col), row.Left);
    EXPECT_EQ(Keys(*other), row.Other);
    EXPECT_EQ(Keys(*undo.Undo), Strings{});
    for (TQvDataCollection* c : {col.get(), other.get()})
      for (vcl::Integer i = 0; i < c->GetCount(); ++i)
        EXPECT_EQ(c->GetItem(i)->GetCollection(), static_cast<IQvCustomDataCollection*>(c));
    col = nullptr;
    undo.Undo = nullptr;
  }
}

// A handler of an item's leaving that deletes other rows (say the rows that depend on it) shortens
// the list while the item moves within its sorted collection: the item still goes before the first
// key that is not less than its own, in a collection that searches its items' keys (declared
// sorted) as in one that keeps the keys it read.
TEST(DataCollections, AnItemMovedWhileItsLeavingDeletesRowsGoesToItsKeyPlace) {
  struct TFirstDeleter {
    TQvDataCollection* Col;
    bool Running = false;
    void Deleted(TQvDataItem* AItem) {
      if (Running || Col->GetItem(0) == AItem) return;
      Running = true;
      Col->Delete(0);
      Running = false;
    }
  };
  for (const bool holdsKeys : {false, true}) {
    SCOPED_TRACE(holdsKeys ? "sorted" : "declared sorted");
    auto col = Collection(ktInteger, false, {u"1", u"5", u"7"});
    if (holdsKeys)
      col->SetSorted(true);
    else
      col->SortedSoftly();
    TFirstDeleter deleter{col.get()};
    col->SetOnDeleteDataItem(TQvDataItemNotifyEvent(&deleter, &TFirstDeleter::Deleted));
    col->AddItem(col->GetItem(1));  // "5" leaves and comes back; its leaving deletes "1"
    EXPECT_EQ(Keys(*col), (Strings{u"5", u"7"}));
    EXPECT_EQ(col->IndexOfKey(u"5", false, false), 0);
    EXPECT_EQ(col->IndexOfKey(u"7", false, false), 1);
  }
}

// An OnDeleteDataItem that raises refuses an item's leaving: an item moved elsewhere stays where it
// was, still owned by its collection. An item freed by its caller goes all the same, and the
// collection no longer lists it (AddressSanitizer would report the freed item read by Keys).
TEST(DataCollections, AnItemWhoseLeavingItsHandlerRefusesStaysUnlessItIsFreed) {
  struct TRefuser {
    int Changes = 0;
    void Deleted(TQvDataItem*) { throw vcl::Exception(u"refused"); }
    void Changed(vcl::TObject*) { ++Changes; }
  };
  struct TRow {
    const char* Name;
    std::function<void(TQvDataCollection&, TQvDataItem*)> Leave;
    Strings Left;
    int Changes;
  } rows[] = {
      {"the item freed", [](auto&, TQvDataItem* AI) { delete AI; }, {u"A", u"C"}, 1},
      {"AddItem to another", [](auto& AO, TQvDataItem* AI) { AO.AddItem(AI); }, {u"A", u"B", u"C"}, 0},
      {"SetCollection", [](auto& AO, TQvDataItem* AI) { AI->SetCollection(&AO); }, {u"A", u"B", u"C"}, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto col = Collection(ktString, false, {u"A", u"B", u"C"});
    auto other = vcl::New<TQvDataCollection>(nullptr);
    TRefuser refuser;
    col->SetOnDeleteDataItem(TQvDataItemNotifyEvent(&refuser, &TRefuser::Deleted));
    col->SetOnDataChange(vcl::TNotifyEvent(&refuser, &TRefuser::Changed));
    TQvDataItem* item = col->GetItem(1);
    try {
      row.Leave(*other, item);
    } catch (const vcl::Exception&) {
    }
    EXPECT_EQ(Keys(*col), row.Left);
    EXPECT_EQ(other->GetCount(), 0);
    EXPECT_EQ(refuser.Changes, row.Changes);  // a grouped collection numbers its groups anew then
    if (row.Left.size() == 3)
      EXPECT_EQ(item->GetCollection(), static_cast<IQvCustomDataCollection*>(col.get()));
    col->SetOnDeleteDataItem(nullptr);
    col->SetOnDataChange(nullptr);
    col = nullptr;  // frees what it owns, each item once
  }
}

class TGroupCounting : public TQvDataCollection {
 public:
  using TQvDataCollection::TQvDataCollection;
  int Recalculations = 0;
  void RecalculateGroupIDs(vcl::Integer AFromIndex) override {
    ++Recalculations;
    TQvDataCollection::RecalculateGroupIDs(AFromIndex);
  }
};

TEST(DataCollections, ClearOfAGroupedCollectionRecalculatesGroupsOnceAtTheEnd) {
  auto col = vcl::New<TGroupCounting>(nullptr);
  for (const char16_t* g : {u"A", u"A", u"B"}) col->AddItem(new TKeyItem(u"k", u"1", g));
  col->SetGrouped(true);
  TChangeRecorder changes(*col);
  col->Recalculations = 0;
  col->Clear();
  EXPECT_EQ(col->GetCount(), 0);
  EXPECT_EQ(changes.Changes, 3);  // one per delete
  EXPECT_EQ(changes.DeletedItems.size(), 3u);
  EXPECT_EQ(col->Recalculations, 1);
}

TEST(DataCollections, GroupIDsCountRunsOfEqualNeighbouringGroupKeys) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  for (const char16_t* g : {u"A", u"A", u"B", u"A"}) col->AddItem(new TKeyItem(u"k", u"1", g));
  col->SetGrouped(true);
  std::vector<vcl::Integer> ids;
  for (vcl::Integer i = 0; i < col->GetCount(); ++i) ids.push_back(col->GetItem(i)->GetGroupID());
  EXPECT_EQ(ids, (std::vector<vcl::Integer>{0, 0, 1, 2}));
}

// ---- links

class TLink : public vcl::TObject {
 public:
  int Calls = 0;
  std::function<void()> OnCall;
  void Changed(vcl::TObject*) {
    ++Calls;
    if (OnCall) OnCall();
  }
  vcl::TNotifyEvent Event() { return vcl::TNotifyEvent(this, &TLink::Changed); }
};

TEST(DataCollections, LinksAreCalledPerChangeUnlessSuspended) {
  auto col = Collection(ktString, false, {});
  TLink link;
  col->RegisterLink(link.Event(), true);
  col->AddItem(new TKeyItem(u"A", u"1"));
  EXPECT_EQ(link.Calls, 1);
  col->BeginStopNotifyLinks();
  col->BeginStopNotifyLinks();
  col->AddItem(new TKeyItem(u"B", u"2"));
  col->EndStopNotifyLinks();
  EXPECT_EQ(link.Calls, 1);
  col->EndStopNotifyLinks();  // the last suspension ends: one call even though nothing else changed
  EXPECT_EQ(link.Calls, 2);
  col->RegisterLink(link.Event(), false);
  col->AddItem(new TKeyItem(u"C", u"3"));
  EXPECT_EQ(link.Calls, 2);
}

// A link that unregisters another (or frees its owner) during a notification must not be called
// afterwards; under AddressSanitizer a call into the freed owner would abort.
// The owner of a collection (a data set) may drop its reference, the last one, from a handler the
// collection calls: the step that called the handler ends on a collection still there, which goes
// when the step is over.
TEST(DataCollections, AHandlerThatDropsTheLastReferenceLetsTheStepEnd) {
  struct TOwner : vcl::TObject {
    vcl::IPtr<IQvCustomDataCollection> Held;
    void Changed(vcl::TObject*) { Held = nullptr; }
    void Deleted(TQvDataItem*) { Held = nullptr; }
  };
  struct {
    const char* step;
    bool sorted, onDelete;
    std::function<void(IQvCustomDataCollection&)> run;
  } rows[] = {
      {"delete", false, false, [](IQvCustomDataCollection& AC) { AC.Delete(0); }},
      {"delete, dropped on deleting", false, true, [](IQvCustomDataCollection& AC) { AC.Delete(1); }},
      {"clear", false, true, [](IQvCustomDataCollection& AC) { AC.Clear(); }},
      {"add", false, false, [](IQvCustomDataCollection& AC) { AC.AddItem(new TKeyItem(u"D", u"4")); }},
      {"add sorted", true, false, [](IQvCustomDataCollection& AC) { AC.AddItem(new TKeyItem(u"D", u"4")); }},
      {"sort", false, false, [](IQvCustomDataCollection& AC) { AC.SetSorted(true); }},
      {"item leaves", false, false, [](IQvCustomDataCollection& AC) { AC.GetItem(0)->SetCollection(nullptr); }},
  };
  for (const auto& row : rows) {
    TOwner owner;
    TQvDataItem* left = nullptr;
    {
      auto col = Collection(ktString, row.sorted, {u"C", u"A", u"B"});
      left = col->GetItem(0);
      owner.Held = vcl::IPtr<IQvCustomDataCollection>(col.get());
    }
    IQvCustomDataCollection& col = *owner.Held;
    if (row.onDelete)
      col.SetOnDeleteDataItem(TQvDataItemNotifyEvent(&owner, &TOwner::Deleted));
    else
      col.SetOnDataChange(vcl::TNotifyEvent(&owner, &TOwner::Changed));
    row.run(col);
    EXPECT_EQ(owner.Held, nullptr) << row.step;
    if (std::string(row.step) == "item leaves") delete left;  // nobody's since it left
  }
}

TEST(DataCollections, ALinkRemovedDuringANotificationIsNotCalledAnyMore) {
  auto col = Collection(ktString, false, {});
  TLink first;
  auto* second = new TLink();
  TLink added;
  first.OnCall = [&] {
    if (!second) return;
    col->RegisterLink(second->Event(), false);
    delete second;
    second = nullptr;
    col->RegisterLink(added.Event(), true);
  };
  col->RegisterLink(first.Event(), true);
  col->RegisterLink(second->Event(), true);
  col->AddItem(new TKeyItem(u"A", u"1"));
  EXPECT_EQ(first.Calls, 1);
  EXPECT_EQ(added.Calls, 0);  // added during the walk: called from the next change on
  col->AddItem(new TKeyItem(u"B", u"2"));
  EXPECT_EQ(first.Calls, 2);
  EXPECT_EQ(added.Calls, 1);
}

// ---- key search

struct TKeySearchRow {
  const char* Name;
  TQvKeyDataType Type;
  bool Sorted;
  bool Descending;
  Strings Keys;
  vcl::String Key;
  bool Partial;
  bool Approx;
  vcl::Integer Expected;
};

class KeySearch : public ::testing::TestWithParam<TKeySearchRow> {};

TEST_P(KeySearch, IndexOfKeyAnswersTheFirstEqualOrTheInsertionPosition) {
  const TKeySearchRow& row = GetParam();
  // A collection declared sorted (the rows are given in order) reads the items' keys; a sorted one
  // searches the keys it read when it sorted them. Both answer alike.
  for (const bool holdsKeys : {false, true}) {
    SCOPED_TRACE(holdsKeys ? "sorted" : "declared sorted");
    if (holdsKeys && !row.Sorted) continue;
    auto col = vcl::New<TQvDataCollection>(nullptr);
    col->SetKeyDataType(row.Type);
    col->SetDescendingOrder(row.Descending);
    for (size_t i = 0; i < row.Keys.size(); ++i)
      col->AddItem(new TKeyItem(row.Keys[i], vcl::IntToStr(static_cast<int>(i + 1))));
    if (row.Sorted) {
      if (holdsKeys)
        col->SetSorted(true);
      else
        col->SortedSoftly();
    }
    ASSERT_EQ(Keys(*col), row.Keys);
    EXPECT_EQ(col->IndexOfKey(row.Key, row.Partial, row.Approx), row.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DataCollections, KeySearch,
    ::testing::Values(
        TKeySearchRow{"exact hit is the leftmost", ktInteger, true, false, {u"1", u"3", u"3", u"5"}, u"3", false, false, 1},
        TKeySearchRow{"approx between", ktInteger, true, false, {u"1", u"3", u"3", u"5"}, u"4", false, true, 3},
        TKeySearchRow{"approx past the end", ktInteger, true, false, {u"1", u"3", u"3", u"5"}, u"6", false, true, -1},
        TKeySearchRow{"approx before all", ktInteger, true, false, {u"1", u"3", u"3", u"5"}, u"0", false, true, 0},
        TKeySearchRow{"miss without approx", ktInteger, true, false, {u"1", u"3", u"3", u"5"}, u"4", false, false, -1},
        TKeySearchRow{"numbers by value", ktInteger, true, false, {u"2", u"10"}, u"10", false, false, 1},
        TKeySearchRow{"partial prefix", ktString, true, false, {u"AA", u"ABC", u"ABD", u"B"}, u"AB", true, false, 1},
        TKeySearchRow{"descending", ktInteger, true, true, {u"5", u"3", u"1"}, u"3", false, false, 1},
        TKeySearchRow{"descending approx", ktInteger, true, true, {u"5", u"3", u"1"}, u"4", false, true, 1},
        TKeySearchRow{"unsorted first equal", ktString, false, false, {u"B", u"A", u"A"}, u"A", false, false, 1},
        TKeySearchRow{"unsorted ignores approx", ktString, false, false, {u"B", u"A"}, u"C", false, true, -1},
        TKeySearchRow{"empty", ktString, true, false, {}, u"A", false, true, -1}),
    [](const ::testing::TestParamInfo<TKeySearchRow>& info) {
      std::string n = info.param.Name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

// Thousands of items (many blocks of the positional store), added at random, deleted and moved by
// key changes the items announce, in both directions: the order, every key's first position and
// the insertion positions stay those of a plain sorted list.
TEST(DataCollections, ASortedCollectionOfManyItemsStaysInKeyOrderThroughChanges) {
  for (const bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    auto col = vcl::New<TQvDataCollection>(nullptr);
    col->SetKeyDataType(ktInteger);
    col->SetDescendingOrder(descending);
    col->SetSorted(true);
    std::mt19937 rng(17);
    const auto key = [&] { return vcl::IntToStr(static_cast<int>(rng() % 700)); };
    const auto before = [&](const vcl::String& A, const vcl::String& B) {
      const vcl::Integer c = CfxBusinessKey::Compare(ktInteger, A, B);
      return descending ? c > 0 : c < 0;
    };
    std::vector<TKeyItem*> items;
    Strings model;
    for (int i = 0; i < 3000; ++i) {
      auto* item = new TKeyItem(key(), vcl::IntToStr(i));
      const auto at = std::lower_bound(model.begin(), model.end(), item->Key, before);
      ASSERT_EQ(col->AddItem(item), at - model.begin());
      model.insert(at, item->Key);
      items.push_back(item);
    }
    ASSERT_EQ(Keys(*col), model);
    for (int i = 0; i < 500; ++i) {
      TKeyItem* item = items[rng() % items.size()];
      item->Key = key();
      item->NotifyCollection(deChangeKey);
    }
    for (int i = 0; i < 1000; ++i) col->Delete(static_cast<vcl::Integer>(rng() % static_cast<unsigned>(col->GetCount())));
    const Strings keys = Keys(*col);
    ASSERT_EQ(keys.size(), 2000u);
    ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end(), before));
    for (int k = -1; k <= 700; ++k) {
      const vcl::String probe = vcl::IntToStr(k);
      const auto first = std::lower_bound(keys.begin(), keys.end(), probe, before);
      const bool found = first != keys.end() && CfxBusinessKey::Compare(ktInteger, *first, probe) == 0;
      ASSERT_EQ(col->IndexOfKey(probe, false, false), found ? first - keys.begin() : -1) << k;
      ASSERT_EQ(col->IndexOfKey(probe, false, true), first == keys.end() ? -1 : first - keys.begin()) << k;
    }
  }
}

// A key that cannot be read: adding the item raises and changes nothing; a sort that meets one goes
// on reading the items' keys for its searches.
TEST(DataCollections, AnUnreadableKeyNeitherLosesNorMisplacesItems) {
  auto col = Collection(ktInteger, true, {u"5", u"1", u"3"});
  auto broken = std::make_unique<TKeyItem>(u"2", u"9");
  broken->KeyFails = true;
  EXPECT_THROW(col->AddItem(broken.get()), vcl::Exception);
  EXPECT_EQ(broken->GetCollection(), nullptr);
  EXPECT_EQ(Keys(*col), (Strings{u"1", u"3", u"5"}));
  // Moving a held item whose key fails leaves it where it was.
  auto* held = static_cast<TKeyItem*>(col->GetItem(1));
  held->KeyFails = true;
  EXPECT_THROW(held->NotifyCollection(deChangeKey), vcl::Exception);
  held->KeyFails = false;
  EXPECT_EQ(col->GetItem(1), held);

  auto other = Collection(ktInteger, false, {u"5", u"1", u"3"});
  static_cast<TKeyItem*>(other->GetItem(0))->KeyFails = true;
  other->SetSorted(true);  // the unreadable key goes last
  static_cast<TKeyItem*>(other->GetItem(2))->KeyFails = false;
  EXPECT_EQ(other->IndexOfKey(u"3", false, false), 1);
  EXPECT_EQ(other->AddItem(new TKeyItem(u"4", u"7")), 2);
  EXPECT_EQ(Keys(*other), (Strings{u"1", u"3", u"4", u"5"}));
}

// An item that cannot be taken in stays in the collection it was in: a sorted collection reads the
// key, and InsertItem checks the position, before the item leaves its collection.
TEST(DataCollections, AnItemThatCannotBeTakenInStaysWhereItWas) {
  auto sorted = Collection(ktInteger, true, {u"5", u"1", u"3"});
  auto other = Collection(ktInteger, false, {u"2"});
  struct TRow {
    const char* Name;
    TQvDataCollection* From;
    TQvDataItem* Item;
    std::function<void()> Add;
  };
  auto* held = static_cast<TKeyItem*>(sorted->GetItem(1));
  auto* foreign = static_cast<TKeyItem*>(other->GetItem(0));
  TRow rows[] = {{"a held item whose key fails", sorted.get(), held, [&] { sorted->AddItem(held); }},
                 {"another collection's item whose key fails", other.get(), foreign, [&] { sorted->AddItem(foreign); }},
                 {"a held item at a position past the end", other.get(), foreign, [&] { other->InsertItem(1, foreign); }},
                 {"a held item at a negative position", other.get(), foreign, [&] { other->InsertItem(-1, foreign); }}};
  held->KeyFails = foreign->KeyFails = true;
  TChangeRecorder sortedChanges(*sorted), otherChanges(*other);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_ANY_THROW(row.Add());
    EXPECT_EQ(row.Item->GetCollection(), static_cast<IQvCustomDataCollection*>(row.From));
    EXPECT_GE(row.From->IndexOf(row.Item), 0);
  }
  EXPECT_EQ(sortedChanges.Changes + otherChanges.Changes, 0) << "nothing left a collection";
  held->KeyFails = foreign->KeyFails = false;
  EXPECT_EQ(Keys(*sorted), (Strings{u"1", u"3", u"5"}));
  other->InsertItem(0, foreign);  // the one position a held item can take in a list of one
  EXPECT_EQ(Keys(*other), (Strings{u"2"}));
}

// A sorted collection that holds no keys (its sort met an unreadable one) reads the items' keys to
// find a place. When another item's key fails during that search, the item being put in is neither
// lost nor half taken in: a new item stays the caller's, an item of another collection stays there,
// a held item whose key changed stays at its place, and the collection is as it was.
TEST(DataCollections, AnotherItemsUnreadableKeyDuringThePlaceSearchLosesNoItem) {
  auto col = Collection(ktInteger, false, {u"5", u"1", u"9", u"3", u"7", u"2", u"6"});
  auto* last = static_cast<TKeyItem*>(col->GetItem(2));
  last->KeyFails = true;
  col->SetSorted(true);  // the unreadable key goes last and no keys are held
  last->KeyFails = false;
  ASSERT_EQ(Keys(*col), (Strings{u"1", u"2", u"3", u"5", u"6", u"7", u"9"}));
  auto* middle = static_cast<TKeyItem*>(col->GetItem(3));  // the first the search reads
  auto* held = static_cast<TKeyItem*>(col->GetItem(1));
  auto other = Collection(ktInteger, false, {u"4"});
  auto* foreign = static_cast<TKeyItem*>(other->GetItem(0));
  auto fresh = std::make_unique<TKeyItem>(u"4", u"10");
  const struct {
    const char* Name;
    TQvDataItem* Item;
    IQvCustomDataCollection* From;  // where it must stay
    std::function<void()> Add;
  } rows[] = {
      {"a new item by AddItem", fresh.get(), nullptr, [&] { col->AddItem(fresh.get()); }},
      {"a new item by InsertItem", fresh.get(), nullptr, [&] { col->InsertItem(0, fresh.get()); }},
      {"another collection's item", foreign, other.get(), [&] { col->AddItem(foreign); }},
      {"a held item whose key changed", held, col.get(), [&] {
         held->Key = u"8";
         held->NotifyCollection(deChangeKey);
       }},
  };
  TChangeRecorder changes(*col), otherChanges(*other);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const Strings ids = IDs(*col);
    middle->KeyFails = true;
    EXPECT_THROW(row.Add(), vcl::Exception);
    middle->KeyFails = false;
    EXPECT_EQ(row.Item->GetCollection(), row.From);
    EXPECT_EQ(IDs(*col), ids) << "the collection changed";
    EXPECT_EQ(IDs(*other), Strings{u"1"});
  }
  EXPECT_EQ(changes.Changes + otherChanges.Changes, 0);
  EXPECT_TRUE(changes.DeletedItems.empty() && otherChanges.DeletedItems.empty());
  // Readable again, every one of them goes to its place.
  held->NotifyCollection(deChangeKey);
  col->AddItem(foreign);
  col->AddItem(fresh.release());
  EXPECT_EQ(Keys(*col), (Strings{u"1", u"3", u"4", u"4", u"5", u"6", u"7", u"8", u"9"}));
  EXPECT_EQ(other->GetCount(), 0);
}

TEST(DataCollections, SeekIsExactForNumericKeysEvenWhenAskedForAPrefix) {
  auto col = Collection(ktInteger, true, {u"1", u"12", u"2"});
  vcl::TBytes mark;
  EXPECT_FALSE(col->Seek(u"1", sfPartial, mark) && DataBookmarkToDataItem(mark)->GetKey() != u"1");
  ASSERT_TRUE(col->Seek(u"12", sfPartial, mark));
  EXPECT_EQ(DataBookmarkToDataItem(mark)->GetKey(), u"12");
}

TEST(DataCollections, SeekStepsOverItemsThatCannotGiveABookmark) {
  struct TRow {
    const char* Name;
    Strings Keys;
    TQvSeekFlags Flags;
    bool Found;  // then the item at position 1
  } rows[] = {{"next equal key", {u"A", u"A", u"B"}, 0, true},
              {"next key differs", {u"A", u"B"}, 0, false},
              {"approx takes any next", {u"A", u"B"}, sfApprox, true},
              {"last item", {u"A"}, sfApprox, false}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto col = Collection(ktString, true, row.Keys);
    static_cast<TKeyItem*>(col->GetItem(0))->BookmarkFails = true;
    vcl::TBytes mark = {1, 2, 3};
    EXPECT_EQ(col->Seek(u"A", row.Flags, mark), row.Found);
    if (row.Found) {
      EXPECT_EQ(DataBookmarkToDataItem(mark), col->GetItem(1));
    } else {
      EXPECT_EQ(mark, (vcl::TBytes{1, 2, 3}));  // written only on success
    }
  }
}

TEST(DataCollections, SeekIDAndIndexByOIDScanForTheFirstEqualID) {
  auto col = Collection(ktString, false, {u"A", u"B", u"C"});
  vcl::TBytes mark;
  ASSERT_TRUE(col->SeekID(u"2", mark));
  EXPECT_EQ(DataBookmarkToDataItem(mark), col->GetItem(1));
  EXPECT_EQ(col->GetDataItemIndexByOID(u"3"), 2);
  EXPECT_EQ(col->GetDataItemIndexByOID(u"9"), -1);
  EXPECT_FALSE(col->SeekID(u"9", mark));
  EXPECT_TRUE(col->Exists(col->GetItem(0)->AsDataBookmark()));
}

// ---- ordering properties

TEST(DataCollections, AKeyDataTypeWithoutAComparerIsRefusedAndNothingChanges) {
  auto col = Collection(ktInteger, true, {u"2", u"1"});
  EXPECT_EQ(ErrorCode([&] { col->SetKeyDataType(ktCurrency); }), qeKeyDataTypeInvalid);
  EXPECT_EQ(ErrorCode([&] { col->SetKeyDataType(ktUnknown); }), qeKeyDataTypeInvalid);
  EXPECT_EQ(col->GetKeyDataType(), ktInteger);
  col->SetKeysDefinition(business::test::KeysOf({{u"Code", u"Code", ktString, 0}}));
  EXPECT_EQ(ErrorCode([&] { col->SetKeyDataType(ktString); }), qeKeyDataTypeCannotBeChanged);
}

TEST(DataCollections, OrderResolvesTheKeyFromTheKeysDefinition) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  col->SetKeysDefinition(business::test::KeysOf({{u"Code", u"Code", ktString, 0}, {u"Amount", u"Amount", ktInteger, 0}}));
  col->SetOrder(2);
  EXPECT_EQ(col->GetOrderKeyName(), u"Amount");
  EXPECT_EQ(col->GetKeyDataType(), ktInteger);
  EXPECT_EQ(ErrorCode([&] { col->SetOrder(3); }), qeDataCollectionInvalidOrder);
  EXPECT_EQ(col->GetOrder(), 2);  // a failed change leaves the collection as it was
  EXPECT_EQ(col->GetOrderKeyName(), u"Amount");
  const vcl::IPtr<IQvKeysDefinition> keys = col->GetKeysDefinition();
  EXPECT_EQ(ErrorCode([&] { col->SetKeysDefinition(business::test::KeysOf({{u"Code", u"Code", ktString, 0}})); }),
            qeDataCollectionInvalidOrder);
  EXPECT_EQ(col->GetKeysDefinition().get(), keys.get());
  EXPECT_EQ(col->GetOrderKeyName(), u"Amount");
  col->AddItem(new TKeyItem(u"9", u"1"));
  col->AddItem(new TKeyItem(u"10", u"2"));
  EXPECT_NO_THROW(col->SetSorted(true)) << "the ordering key still names the key of Order";
  EXPECT_EQ(Keys(*col), (Strings{u"9", u"10"}));
}

// A sorted collection whose ordering key has left its keys definition refuses a new direction and
// keeps the one its items are in, so that its key searches still find them.
TEST(DataCollections, ARefusedDirectionLeavesTheOrderAsItWas) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  const vcl::IPtr<IQvKeysDefinition> keys =
      business::test::KeysOf({{u"Code", u"Code", ktString, 0}, {u"Amount", u"Amount", ktInteger, 0}});
  col->SetKeysDefinition(keys);
  col->SetOrder(2);
  for (const char16_t* key : {u"5", u"10", u"7"}) col->AddItem(new TKeyItem(key, key));
  col->SetSorted(true);
  keys->GetKeyDescriptions()->Clear();
  business::test::AddKeys(keys, {{u"Code", u"Code", ktString, 0}});
  EXPECT_EQ(ErrorCode([&] { col->SetDescendingOrder(true); }), qeDataCollectionInvalidOrder);
  EXPECT_FALSE(col->GetDescendingOrder());
  EXPECT_EQ(Keys(*col), (Strings{u"5", u"7", u"10"}));
  EXPECT_EQ(col->IndexOfKey(u"10", false, false), 2);
  EXPECT_EQ(col->IndexOfKey(u"5", false, false), 0);
}

// An ordering key of a type no comparer sorts (currency) cannot sort the items: the refused change
// leaves a sorted collection in its order, type and direction, and its key searches still find the
// items by the keys they are sorted by.
TEST(DataCollections, AnOrderThatCannotSortLeavesTheCollectionAsItWas) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  col->SetKeysDefinition(
      business::test::KeysOf({{u"Code", u"Code", ktString, 0}, {u"Price", u"Price", ktCurrency, 0}}));
  col->SetOrder(1);
  for (const char16_t* key : {u"C", u"A", u"B"}) col->AddItem(new TKeyItem(key, key));
  col->SetSorted(true);
  EXPECT_THROW(col->SetOrder(2), vcl::EAssertionFailed);
  EXPECT_EQ(col->GetOrder(), 1);
  EXPECT_EQ(col->GetOrderKeyName(), u"Code");
  EXPECT_EQ(col->GetKeyDataType(), ktString);
  EXPECT_TRUE(col->GetSorted());
  EXPECT_EQ(Keys(*col), (Strings{u"A", u"B", u"C"}));
  EXPECT_EQ(col->IndexOfKey(u"B", false, false), 1);
  col->AddItem(new TKeyItem(u"AB", u"AB"));
  EXPECT_EQ(Keys(*col), (Strings{u"A", u"AB", u"B", u"C"}));
  // Declared sorted by the currency key (loaded in its order), the collection keeps its direction.
  col->SetSorted(false);
  col->SetOrder(2);
  col->SortedSoftly();
  EXPECT_THROW(col->SetDescendingOrder(true), vcl::EAssertionFailed);
  EXPECT_FALSE(col->GetDescendingOrder());
}

TEST(DataCollections, ChangingTheOrderingOfAGuardedSortedCollectionIsAnAssertionFailure) {
  auto col = Collection(ktString, true, {u"A"});
  col->SetCheckBeforeSort(true);
  EXPECT_THROW(col->SetDescendingOrder(true), vcl::EAssertionFailed);
  EXPECT_THROW(col->SortedSoftly(), vcl::EAssertionFailed);
  EXPECT_FALSE(col->GetDescendingOrder());
}

TEST(DataCollections, TheSortWaitTextNamesTheKeyTitleWithoutABlank) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  EXPECT_EQ(col->SortWaitText(), u"Řazení kolekce...");
  col->SetKeyTitle(u"Datum");
  EXPECT_EQ(col->SortWaitText(), u"Řazení kolekce...podle klíče: Datum");
}

// ---- the comparers' order

TEST(DataComparers, EqualKeysOrderByIDAndUnreadableKeysGoLast) {
  struct TRow {
    const char* Name;
    bool Descending;
    Strings Expected;  // IDs
  } rows[] = {{"ascending", false, {u"2", u"3", u"1", u"4"}}, {"descending", true, {u"4", u"1", u"3", u"2"}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto col = vcl::New<TQvDataCollection>(nullptr);
    col->AddItem(new TKeyItem(u"b", u"1"));
    col->AddItem(new TKeyItem(u"A", u"3"));
    col->AddItem(new TKeyItem(u"a", u"2"));
    auto* broken = new TKeyItem(u"0", u"4");
    broken->KeyFails = true;
    col->AddItem(broken);
    col->SetDescendingOrder(row.Descending);
    col->SetSorted(true);
    EXPECT_EQ(IDs(*col), row.Expected);
  }
}

// A key that changes, or fails only now and then, while the sort runs makes a comparison that is no
// order; the sort must still end with every item exactly once (and never read outside the list).
TEST(DataComparers, KeysThatChangeDuringTheSortLeaveEveryItemInTheCollection) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  col->SetKeyDataType(ktInteger);
  int reads = 0;
  std::set<TQvDataItem*> items;
  for (int i = 0; i < 300; ++i) {
    auto* item = new TKeyItem(vcl::IntToStr(i % 17), vcl::IntToStr(i));
    item->OnKeyRead = [&reads](TKeyItem& ASelf) {
      ++reads;
      ASelf.Key = vcl::IntToStr(reads * 7919 % 101);
      ASelf.KeyFails = reads % 5 == 0;
    };
    items.insert(item);
    col->AddItem(item);
  }
  col->SetSorted(true);
  std::set<TQvDataItem*> after;
  for (vcl::Integer i = 0; i < col->GetCount(); ++i) after.insert(col->GetItem(i));
  EXPECT_EQ(after, items);
}

TEST(DataComparers, NaNKeysOrderLikeTextThatIsNoNumber) {
  auto col = Collection(ktFloat, true, {u"NAN", u"2", u"1", u"NAN", u"-1"});
  const Strings keys = Keys(*col);
  // NaN counts as 0, like every text that is no number; the order is total.
  EXPECT_EQ(keys, (Strings{u"-1", u"NAN", u"NAN", u"1", u"2"}));
}

// ---- prefetch

class TPrefetchCollection : public TQvDataCollection {
 public:
  using TQvDataCollection::TQvDataCollection;
  std::vector<size_t> Pages;
  std::vector<TQvDataItem*> First;
  bool NeedPrefetch(vcl::Integer, TQvPrefetchDirection) override { return true; }
  void DoPrefetch(const std::vector<TQvDataItem*>& AItems) override {
    Pages.push_back(AItems.size());
    First.push_back(AItems.front());
  }
};

TEST(DataCollections, PrefetchPassesAPageOfAtMostSixtyItemsInTheDirectionAsked) {
  struct TRow {
    vcl::Integer Item;
    TQvPrefetchDirection Direction;
    size_t Size;
  } rows[] = {{0, PrefetchPrev, 1}, {99, PrefetchNext, 1}, {99, PrefetchPrev, 60}, {0, PrefetchNext, 60},
              {70, PrefetchNext, 30}, {30, PrefetchPrev, 31}};
  auto col = vcl::New<TPrefetchCollection>(nullptr);
  for (int i = 0; i < 100; ++i) col->AddItem(new TKeyItem(u"k", vcl::IntToStr(i)));
  for (const TRow& row : rows) {
    col->Prefetch(row.Item, row.Direction);
    EXPECT_EQ(col->Pages.back(), row.Size) << row.Item;
    EXPECT_EQ(col->First.back(), col->GetItem(row.Item));
  }
}

}  // namespace

// The change notification of a sort tells of a sorted collection: an item a handler adds then (a
// data set reloading a row it hears of) takes its key place, and key searches find it.
TEST(DataCollections, AnItemAddedByAHandlerOfTheSortTakesItsKeyPlace) {
  struct TAdder : vcl::TObject {
    TQvDataCollection* Col = nullptr;
    bool Done = false;
    void Changed(vcl::TObject*) {
      if (std::exchange(Done, true)) return;
      Col->AddItem(new TKeyItem(u"A", u"9"));
    }
  };
  auto col = Collection(ktString, false, {u"C", u"B", u"D"});
  TAdder adder;
  adder.Col = col.get();
  col->SetOnDataChange(vcl::TNotifyEvent(&adder, &TAdder::Changed));
  col->SetSorted(true);
  EXPECT_EQ(Keys(*col), (Strings{u"A", u"B", u"C", u"D"}));
  EXPECT_EQ(col->IndexOfKey(u"A", false, false), 0);
  EXPECT_EQ(col->IndexOfKey(u"D", false, false), 3);
}

// A key computed on demand may set off changes of the collection while a sort reads the keys: rows
// deleted (before or after their own key was read) or a row added. The
// sort orders the rows the collection then holds, and key searches find each of them.
TEST(DataComparers, AKeyReadThatChangesTheCollectionLeavesItSortedByWhatItHolds) {
  struct TRow {
    const char* Name;
    int Victim;  // the position of the row deleted by the first key read of row 1, -1 none
    bool Adds;   // the read adds a row with key "AA"
    Strings Keys;
  } rows[] = {{"a row already read is deleted", 0, false, {u"A", u"C"}},
              {"a row not read yet is deleted", 2, false, {u"B", u"C"}},
              {"a row is added", -1, true, {u"A", u"AA", u"B", u"C"}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto col = Collection(ktString, false, {u"B", u"C", u"A"});
    auto* reader = static_cast<TKeyItem*>(col->GetItem(1));
    TQvDataItem* victim = row.Victim >= 0 ? col->GetItem(row.Victim) : nullptr;
    bool done = false;
    reader->OnKeyRead = [&col, &done, victim, adds = row.Adds](TKeyItem&) {
      if (std::exchange(done, true)) return;
      if (victim) col->Remove(victim);
      if (adds) col->AddItem(new TKeyItem(u"AA", u"9"));
    };
    col->SetSorted(true);
    EXPECT_EQ(Keys(*col), row.Keys);
    for (size_t k = 0; k < row.Keys.size(); ++k)
      EXPECT_EQ(col->IndexOfKey(row.Keys[k], false, false), static_cast<vcl::Integer>(k));
  }
}

// A key, group key or ID computed on demand may set off the deletion of rows while the collection
// walks its items reading them (a key search, the group numbers, the search by ID): the walk ends
// with the list, and a binary search that cannot go on says so (IndexOutOfBounds).
TEST(DataCollections, AReadThatDeletesRowsEndsTheWalkWithTheList) {
  class TGroupItem : public TKeyItem {
   public:
    using TKeyItem::TKeyItem;
    std::function<void()> OnRead;
    vcl::String GetGroupKey() override {
      if (OnRead) std::exchange(OnRead, nullptr)();
      return TKeyItem::GetGroupKey();
    }
    vcl::String GetID() override {
      if (OnRead) std::exchange(OnRead, nullptr)();
      return TKeyItem::GetID();
    }
  };
  enum TWalk { kScan, kBinary, kGroups, kByID };
  const struct {
    const char* Name;
    TWalk Walk;
  } rows[] = {{"key search of an unsorted collection", kScan},
              {"key search of a sorted collection", kBinary},
              {"group numbers", kGroups},
              {"search by ID", kByID}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    auto col = vcl::New<TQvDataCollection>(nullptr);
    for (const char16_t* key : {u"A", u"B", u"C", u"D"}) col->AddItem(new TGroupItem(key, key, key));
    if (row.Walk == kBinary) col->SortedSoftly();  // in key order, no keys held beside the items
    auto* reader = static_cast<TGroupItem*>(col->GetItem(row.Walk == kBinary ? 1 : 0));
    const auto deleteTail = [&col] {
      col->Delete(3);
      col->Delete(2);
    };
    reader->OnKeyRead = [&deleteTail](TKeyItem& AItem) {
      AItem.OnKeyRead = nullptr;
      deleteTail();
    };
    switch (row.Walk) {
      case kScan: EXPECT_EQ(col->IndexOfKey(u"D", false, false), -1); break;
      case kBinary: EXPECT_EQ(ErrorCode([&] { col->IndexOfKey(u"Z", false, true); }), 3400); break;
      case kGroups:
        reader->OnKeyRead = nullptr;
        reader->OnRead = deleteTail;
        col->SetGroupKeyName(u"G");
        col->SetGrouped(true);
        EXPECT_EQ(col->GetItem(1)->GetGroupID(), 1);
        break;
      case kByID:
        reader->OnKeyRead = nullptr;
        reader->OnRead = deleteTail;
        EXPECT_EQ(col->GetItemFromMemory(u"D"), nullptr);
        break;
    }
    EXPECT_EQ(IDs(*col), (Strings{u"A", u"B"}));
  }
}
