// Navigators: moves and their ends, following the bookmarked item through collection changes,
// bookmarks, IDs, prefetch requests, and the data-set notification handler list.
#include "business/DataNavigators.h"

#include <gtest/gtest.h>

#include "business/CollectionDoubles.h"
#include "core/QvError.h"

namespace {

using namespace business;
using business::test::TKeyItem;

/// A collection that notes its prefetch requests.
class TPrefetchSpy : public TQvDataCollection {
 public:
  using TQvDataCollection::TQvDataCollection;
  std::vector<std::pair<vcl::Integer, TQvPrefetchDirection>> Requests;
  bool NeedPrefetch(vcl::Integer AItem, TQvPrefetchDirection ADirection) override {
    Requests.emplace_back(AItem, ADirection);
    return false;
  }
};

// Each test gets a fresh, empty FCol and an FNav that is not yet connected to it, so a test picks
// its starting state by the order in which it calls Fill and Connect.
class Navigators : public ::testing::Test {
 protected:
  vcl::IPtr<TPrefetchSpy> FCol = vcl::New<TPrefetchSpy>(nullptr);
  vcl::IPtr<TQvDataCollectionNavigator> FNav = vcl::New<TQvDataCollectionNavigator>();
  // Raw pointers in creation order, not adjusted when the collection changes: after an insertion
  // at row 0, FItems[1] is still the item made second, though it now stands at row 2. Once an item
  // is removed and freed, its entry must not be dereferenced.
  std::vector<TKeyItem*> FItems;

  // Item i gets the ID 100 + i, so Fill(3) gives rows 0 to 2 the IDs "100", "101" and "102", which
  // the ID test looks up.
  void Fill(int ACount) {
    for (int i = 0; i < ACount; ++i) {
      FItems.push_back(new TKeyItem(vcl::IntToStr(i), vcl::IntToStr(100 + i)));
      FCol->AddItem(FItems.back());
    }
  }
  void Connect() { FNav->SetCollection(vcl::IPtr<IQvCustomDataCollection>(FCol.get())); }
};

TEST_F(Navigators, ANewConnectionStandsOnRowZeroOrAtBOF) {
  Connect();
  EXPECT_EQ(FNav->GetStatus(), nsBOF);
  EXPECT_EQ(FNav->GetCurrentItem(), nullptr);
  auto full = vcl::New<TQvDataCollection>(nullptr);
  full->AddItem(new TKeyItem(u"A", u"1"));
  auto nav2 = vcl::New<TQvDataCollectionNavigator>();
  nav2->SetCollection(vcl::IPtr<IQvCustomDataCollection>(full.get()));
  EXPECT_EQ(nav2->GetStatus(), nsBrowse);
  EXPECT_EQ(nav2->GetCurrent(), 0);
  EXPECT_EQ(nav2->GetCurrentItem(), full->GetItem(0));
}

TEST_F(Navigators, MovesPastEitherEndKeepTheRowAndComeBackToIt) {
  Fill(3);
  Connect();
  // The steps run on one navigator and each starts where the previous one ended, so their order
  // matters. MoveToBOF resets the row to 0, whereas Move(-5) from row 1 also ends at BOF but keeps
  // row 1.
  struct TStep {
    const char* Name;
    std::function<void(TQvDataCollectionNavigator&)> Move;
    TQvNavigatorStatus Status;
    vcl::Integer Row;
  } steps[] = {
      {"last", [](auto& AN) { AN.MoveLast(); }, nsBrowse, 2},
      {"past the end", [](auto& AN) { AN.MoveNext(); }, nsEOF, 2},
      {"back from EOF", [](auto& AN) { AN.MovePrev(); }, nsBrowse, 2},
      {"to BOF", [](auto& AN) { AN.MoveToBOF(); }, nsBOF, 0},
      {"from BOF", [](auto& AN) { AN.MoveNext(); }, nsBrowse, 0},
      {"zero rows", [](auto& AN) { AN.Move(0); }, nsBrowse, 0},
      {"step", [](auto& AN) { AN.Move(1); }, nsBrowse, 1},
      {"far back", [](auto& AN) { AN.Move(-5); }, nsBOF, 1},
      {"to EOF", [](auto& AN) { AN.MoveToEOF(); }, nsEOF, 2},
      {"count plus one", [](auto& AN) { AN.MoveToNavigatorCountIncOne(); }, nsEOF, 2},
      {"first", [](auto& AN) { AN.MoveFirst(); }, nsBrowse, 0},
  };
  for (const TStep& step : steps) {
    step.Move(*FNav);
    EXPECT_EQ(FNav->GetStatus(), step.Status) << step.Name;
    // The row is checked at BOF and EOF too, because the way back depends on it: MovePrev from EOF
    // with row 2 gives row 2 again, not row 1.
    EXPECT_EQ(FNav->GetCurrent(), step.Row) << step.Name;
  }
}

TEST_F(Navigators, SetCurrentOnTheSameRowRepositionsAfterLeavingTheRows) {
  Fill(3);
  Connect();
  FNav->MoveLast();
  FNav->MoveNext();
  ASSERT_EQ(FNav->GetStatus(), nsEOF);
  // The row number is already 2 here, so an early return for an unchanged row would leave the
  // navigator at EOF.
  FNav->SetCurrent(2);
  EXPECT_EQ(FNav->GetStatus(), nsBrowse);
  vcl::Integer code = 0;
  try {
    // With three items the valid rows are 0 to 2, so 3 is the first one out of range. The refused
    // call must leave the cursor on row 2.
    FNav->SetCurrent(3);
  } catch (const core::QvError& e) {
    code = e.HelpContext();
  }
  EXPECT_EQ(code, qeIndexOutOfBounds);
  EXPECT_EQ(FNav->GetCurrent(), 2);
}

TEST_F(Navigators, TheCursorFollowsItsItemThroughDeletionsAndInsertions) {
  Fill(3);
  Connect();
  FNav->SetCurrent(1);
  // The order becomes new, 0, 1, 2, so the bookmarked item goes from row 1 to row 2.
  FCol->InsertItem(0, new TKeyItem(u"new", u"9"));
  EXPECT_EQ(FNav->GetCurrent(), 2);  // the row moved with the item
  EXPECT_EQ(FNav->GetBookmark(), FItems[1]);
  // What remains is new, 0, 2. Row 2 still exists and now holds FItems[2]; removing that one too
  // leaves only rows 0 and 1, so the cursor has to step back to row 1.
  FCol->Remove(FItems[1]);
  EXPECT_EQ(FNav->GetCurrent(), 2);  // same row number, now the following item
  EXPECT_EQ(FNav->GetCurrentItem(), FItems[2]);
  FCol->Remove(FItems[2]);
  EXPECT_EQ(FNav->GetCurrent(), 1);  // the last item went: the new last row
  EXPECT_EQ(FNav->GetCurrentItem(), FItems[0]);
  FCol->Clear();
  EXPECT_EQ(FNav->GetStatus(), nsBOF);
}

TEST_F(Navigators, AtBOFOrEOFCollectionChangesLeaveTheCursorAlone) {
  Fill(3);
  Connect();
  // Going to EOF also bookmarks the last row, which makes FItems[2] the item whose removal matters
  // here.
  FNav->MoveToEOF();
  FCol->Remove(FItems[2]);  // the bookmarked item, freed with its removal
  EXPECT_EQ(FNav->GetStatus(), nsEOF);
  // Only two items are left, so row 2 is now past the last one. At EOF the number is kept as it
  // was and not clamped to 1.
  EXPECT_EQ(FNav->GetCurrent(), 2);
  // ... but the freed item is no bookmark any more.
  EXPECT_EQ(FNav->GetBookmark(), nullptr);
  EXPECT_TRUE(FNav->GetBookmarkBytes().empty());
  FNav->MoveToBOF();
  FCol->Remove(FItems[1]);  // not the bookmark (row 0): it stays
  EXPECT_EQ(FNav->GetBookmark(), FItems[0]);
  EXPECT_EQ(FNav->GetStatus(), nsBOF);
}

class TSyncSpy : public vcl::TObject {
 public:
  int Calls = 0;
  void Sync(vcl::TObject*) { ++Calls; }
};

TEST_F(Navigators, AnOnSynchronizeHandlerReplacesTheRepositioning) {
  Fill(3);
  Connect();
  TSyncSpy spy;
  FNav->SetOnSynchronize(vcl::TNotifyEvent(&spy, &TSyncSpy::Sync));
  FNav->SetCurrent(1);
  // This takes the bookmarked item from row 1 to row 2. Without a handler the cursor would go with
  // it; with one, the navigator only calls the handler. The count of 1 also shows that the
  // SetCurrent before it did not fire the event.
  FCol->Move(1, 2);
  EXPECT_EQ(spy.Calls, 1);
  EXPECT_EQ(FNav->GetCurrent(), 1);  // not updated
  FCol->Remove(FItems[1]);
  EXPECT_EQ(spy.Calls, 2);
  // Without a handler the cursor would pass to a neighbouring item. Here it is left in nsDeleted
  // with no bookmark, and choosing a new position is up to the handler.
  EXPECT_EQ(FNav->GetStatus(), nsDeleted);
  EXPECT_EQ(FNav->GetBookmark(), nullptr);
}

TEST_F(Navigators, BookmarksReturnToTheirItemAndStaleOnesAreRefused) {
  Fill(3);
  Connect();
  FNav->SetCurrent(2);
  const vcl::TBytes mark = FNav->GetBookmarkBytes();
  FNav->MoveFirst();
  vcl::Integer recno = -1;
  FNav->GotoBookmark(mark, recno);
  EXPECT_EQ(recno, 2);
  EXPECT_EQ(FNav->GetCurrentItem(), FItems[2]);
  // This item was never added to the collection, so its pointer is valid but matches no row.
  TKeyItem outside(u"x", u"x");
  vcl::Integer code = 0;
  try {
    FNav->SetBookmark(&outside);
  } catch (const core::QvError& e) {
    code = e.HelpContext();
  }
  EXPECT_EQ(code, qeBookmarkNotFound);
  // The cursor leaves row 2 first, so the removal does not touch its own item and the row 0
  // checked at the end shows that both refused bookmarks left it in place.
  FNav->MoveFirst();
  FCol->Remove(FItems[2]);  // the bookmark's item is freed
  EXPECT_THROW(FNav->GotoBookmark(mark, recno), EBookmark);
  EXPECT_THROW(FNav->SetBookmarkBytes(vcl::TBytes(4)), EBookmark);
  EXPECT_EQ(FNav->GetCurrent(), 0);
}

TEST_F(Navigators, GoingToAnIDLeavesTheCursorJustBeforeIt) {
  Fill(3);
  Connect();
  FNav->MoveLast();
  vcl::Integer recno = 7;
  // ID "102" is at row 2, so the cursor and recno stop at row 1 and the next MoveNext would reach
  // it.
  EXPECT_TRUE(FNav->InternalFirstGotoID(recno, u"102"));
  EXPECT_EQ(recno, 1);
  EXPECT_EQ(FNav->GetCurrent(), 1);
  // ID "100" is at row 0 and has no row before it: recno becomes -1, the result is false and the
  // cursor stays on row 1.
  EXPECT_FALSE(FNav->InternalFirstGotoID(recno, u"100"));
  EXPECT_EQ(recno, -1);
  EXPECT_EQ(FNav->GetCurrent(), 1);
  // An unknown ID also gives false but leaves recno untouched. Setting it to 7 again tells this
  // case from the -1 above.
  recno = 7;
  EXPECT_FALSE(FNav->InternalFirstGotoID(recno, u"999"));
  EXPECT_EQ(recno, 7);
  // Unlike InternalFirstGotoID, this goes to the row of the ID itself.
  FNav->SetPositionToID(recno, u"100");
  EXPECT_EQ(recno, 0);
  EXPECT_EQ(FNav->GetCurrent(), 0);
}

TEST_F(Navigators, EveryMoveAsksForAPrefetchExceptBeforeClosing) {
  Fill(3);
  Connect();
  // Clearing after Connect leaves only the requests made by the moves below.
  FCol->Requests.clear();
  FNav->MoveNext();
  FNav->MoveNext();  // onto the last row: backwards
  FNav->MovePrev();
  FNav->MoveFirstBeforeClose();
  using R = std::pair<vcl::Integer, TQvPrefetchDirection>;
  // Each entry is the row reached and the direction: 0 to 1 asks forwards, 1 to 2 and 2 to 1 ask
  // backwards. MoveFirstBeforeClose adds no fourth entry.
  EXPECT_EQ(FCol->Requests, (std::vector<R>{{1, PrefetchNext}, {2, PrefetchPrev}, {1, PrefetchPrev}}));
}

TEST_F(Navigators, WithoutACollectionTheNavigatorRaisesNotConnected) {
  vcl::Integer code = 0;
  try {
    // Connect was not called, so FNav has no collection. The code starts at 0, so the test also
    // fails if nothing is raised.
    FNav->Refresh();
  } catch (const core::QvError& e) {
    code = e.HelpContext();
  }
  EXPECT_EQ(code, qeDataCollectionNotConnected);
}

// A navigator freed while connected must unregister, or the collection's next change would call
// into freed memory (AddressSanitizer).
TEST_F(Navigators, AFreedNavigatorIsNoLongerCalled) {
  Fill(2);
  {
    auto other = vcl::New<TQvDataCollectionNavigator>();
    other->SetCollection(vcl::IPtr<IQvCustomDataCollection>(FCol.get()));
  }
  FCol->AddItem(new TKeyItem(u"9", u"9"));
  EXPECT_EQ(FCol->GetCount(), 3);
}

// ---- data-set notification handlers

class THandlerSpy : public vcl::TObject {
 public:
  // The spies of a test share one vector, so the tags in it show the order of calls across
  // handlers.
  std::vector<int>* Calls = nullptr;
  int Tag = 0;
  void Fire(vcl::TDataSet*) { Calls->push_back(Tag); }
};

TEST(DataSetNotifyEventHandlers, OnlyActiveHandlersOfTheTypeAreCalledInOrder) {
  using THandler = vcl::IPtr<qrl::IQvEventHandler<TQvDataSetNotifyEventType>>;
  auto list = vcl::New<TQvDataSetNotifyEventHandlers>();
  std::vector<int> calls;
  struct TRow {
    TQvDataSetNotifyEventType Type;
    // Row 1 has another type and row 2 is inactive, which leaves tags 0 and 3.
    bool Active;
  } rows[] = {{neAfterPost, true}, {neBeforePost, true}, {neAfterPost, false}, {neAfterPost, true}};
  THandlerSpy spies[4];
  std::vector<THandler> handlers;
  for (int i = 0; i < 4; ++i) {
    spies[i].Calls = &calls;
    spies[i].Tag = i;
    handlers.push_back(THandler(vcl::New<TQvDataSetNotifyEventHandler>(
        rows[i].Type, rows[i].Active, vcl::TDataSetNotifyEvent(&spies[i], &THandlerSpy::Fire))));
    list->Add(handlers.back());
  }
  list->Add(handlers[0]);  // already there: not added twice
  list->Invoke(neAfterPost, nullptr);
  EXPECT_EQ(calls, (std::vector<int>{0, 3}));
  list->Dispose();
  // The list object is still alive after Dispose, but firing it calls nobody, so the recorded
  // calls stay the same.
  list->Invoke(neAfterPost, nullptr);
  EXPECT_EQ(calls, (std::vector<int>{0, 3}));
}

// A handler that removes a later handler from the list, or disposes the list (its owner going away),
// while the list is being fired: the removed handler, and after the disposal every further one, is
// not called any more; a handler added meanwhile waits for the next firing.
TEST(DataSetNotifyEventHandlers, AHandlerThatChangesTheListWhileItIsFiredStopsWhatItRemoved) {
  using THandler = vcl::IPtr<qrl::IQvEventHandler<TQvDataSetNotifyEventType>>;
  struct TChanger : vcl::TObject {
    std::function<void()> Change;
    void Fire(vcl::TDataSet*) { Change(); }
  };
  enum TChange { cRemove, cDispose, cAdd };
  struct TCase {
    const char* Name;
    TChange Change;
    // The tags expected from the one firing during which the change happens.
    std::vector<int> Calls;
  } cases[] = {
      {"removes the next handler", cRemove, {2}},
      {"disposes the list", cDispose, {}},
      {"adds a handler", cAdd, {1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto list = vcl::New<TQvDataSetNotifyEventHandlers>();
    std::vector<int> calls;
    THandlerSpy spies[3];
    for (int i = 0; i < 3; ++i) {
      spies[i].Calls = &calls;
      spies[i].Tag = i;
    }
    auto handler = [&](THandlerSpy& ASpy) {
      return THandler(vcl::New<TQvDataSetNotifyEventHandler>(neAfterPost, true,
                                                             vcl::TDataSetNotifyEvent(&ASpy, &THandlerSpy::Fire)));
    };
    // These local references keep the handlers alive after the list lets go of them, so a handler
    // that is not called was skipped by the list and not merely destroyed.
    const THandler next = handler(spies[1]);
    const THandler last = handler(spies[2]);
    // It carries tag 0, which would show up in the calls if the handler were fired in the same
    // round.
    const THandler added = handler(spies[0]);
    TChanger changer;
    changer.Change = [&] {
      if (c.Change == cRemove) list->Remove(next);
      if (c.Change == cDispose) list->Dispose();
      if (c.Change == cAdd) list->Add(added);
    };
    // The changer has to be added first, so that its change happens before the firing reaches next
    // and last.
    list->Add(THandler(vcl::New<TQvDataSetNotifyEventHandler>(neAfterPost, true,
                                                               vcl::TDataSetNotifyEvent(&changer, &TChanger::Fire))));
    list->Add(next);
    list->Add(last);
    list->Invoke(neAfterPost, nullptr);
    EXPECT_EQ(calls, c.Calls);
  }
}

}  // namespace
