/*
 * Checks the generic list and its object-owning variant through their interfaces, comparing
 * contents, notifications, exceptions and freed instances with expectations written out by hand.
 * Tables of rows drive many of the tests: a row carries a step, which runs against a freshly built
 * list, and the state it must leave. Two kinds of helper do the observing: a list subclass that
 * logs notifications, and instances whose destructors report that they are gone. The later tests
 * are about re-entry, where a comparer or a destructor changes the list, or drops its last
 * reference, in the middle of an operation. A randomised test then runs the same steps on a plain
 * vector and compares both sides after every step.
 */
#include "runtime/QvList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "runtime/GenericsCollectionsFactory.h"

using namespace qrl;
using vcl::IPtr;
using vcl::String;

namespace {

// The defaulted equality lets whole vectors of notes be compared at once, so a test checks the
// order of notifications as well as their content.
struct TNote {
  String Value;
  TCollectionNotification Action;
  friend bool operator==(const TNote&, const TNote&) = default;
};
// gtest finds this through argument-dependent lookup, so a failed comparison prints the text and
// the action instead of raw bytes.
std::ostream& operator<<(std::ostream& AOs, const TNote& AN) {
  return AOs << vcl::StringToUtf8(AN.Value) << "/" << AN.Action;
}

/// A list that records every notification it hears.
class TRecordingList : public TQvList<String> {
 public:
  // In the order of the calls. Tests that fill the list first clear this before the step, so that
  // the notes of the filling don't mix with those of the step.
  std::vector<TNote> Notes;
  // Set by a test to make an addition fail from inside the notification.
  bool ThrowOnAdd = false;

 protected:
  // The note is stored before the throw, so an addition that is refused still leaves its record.
  void Notify(const String& Value, TCollectionNotification Action) override {
    Notes.push_back({Value, Action});
    if (ThrowOnAdd && Action == cnAdded) throw vcl::EListError(u"refused");
  }
};

/// A list whose order ignores ASCII letter case.
class TCaseInsensitiveList : public TQvList<String> {
 protected:
  // Operations that are given no comparer ask for this one, so a single override changes
  // searching, removal and sorting together.
  IPtr<IComparer<String>> GetComparer() override {
    return TComparer<String>::Construct([](const String& AA, const String& AB) {
      // Takes its argument by value: the folding writes into a copy and the items in the list keep
      // their case. 'A' (65) becomes 'a' (97); characters outside A to Z pass unchanged.
      auto low = [](String AS) {
        for (auto& c : AS)
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        return AS;
      };
      return DefaultCompare(low(AA), low(AB));
    });
  }
};

// Copies the items out through a range-based for loop, so each use also runs the list's iteration.
// The result is a plain vector that gtest can compare and print.
std::vector<String> Items(IQvList<String>& AList) {
  std::vector<String> out;
  for (const String& s : AList) out.push_back(s);
  return out;
}

// After is the whole content once Action has run, and Notes holds just what Action causes, without
// the additions made for Initial.
struct TNotifyCase {
  const char* Name;
  std::vector<String> Initial;
  std::function<void(IQvList<String>&)> Action;
  std::vector<String> After;
  std::vector<TNote> Notes;
};

class QvListNotify : public testing::TestWithParam<TNotifyCase> {};

// Builds the list from Initial, runs one action, then compares content and notifications
// separately: an operation may leave the right items and still report them wrongly or in the wrong
// order.
TEST_P(QvListNotify, ReportsInOrder) {
  const TNotifyCase& c = GetParam();
  IPtr<TRecordingList> list = vcl::New<TRecordingList>();
  for (const String& s : c.Initial) list->Add(s);
  // Without this the cnAdded notes for Initial would stand in front of the expected ones.
  list->Notes.clear();
  c.Action(*list);
  EXPECT_EQ(Items(*list), c.After);
  EXPECT_EQ(list->Notes, c.Notes);
}

// Second arguments of range calls are counts, not end positions: DeleteRange(1, 2) on a, b, c, d
// takes b and c. Lowering the capacity below the count drops the tail as SetCount does, so
// capacity 1 on a, b, c reports b and c removed. Growing and reordering report nothing. The two
// cases that append the list to itself need the source read correctly although the same call may
// move the storage. The last lambda turns Name into the test's name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, QvListNotify,
    testing::Values(
        TNotifyCase{"Add", {u"a"}, [](auto& AL) { EXPECT_EQ(AL.Add(u"b"), 1); }, {u"a", u"b"}, {{u"b", cnAdded}}},
        TNotifyCase{"SetItemRemovedThenAdded", {u"a", u"x"}, [](auto& AL) { AL.SetItem(0, u"b"); },
                    {u"b", u"x"}, {{u"a", cnRemoved}, {u"b", cnAdded}}},
        TNotifyCase{"SetItemWithItself", {u"a"}, [](auto& AL) { AL.SetItem(0, AL.GetItem(0)); },
                    {u"a"}, {{u"a", cnRemoved}, {u"a", cnAdded}}},
        TNotifyCase{"SetCountShrinkAscending", {u"a", u"b", u"c", u"d", u"e"}, [](auto& AL) { AL.SetCount(2); },
                    {u"a", u"b"}, {{u"c", cnRemoved}, {u"d", cnRemoved}, {u"e", cnRemoved}}},
        TNotifyCase{"SetCountGrowSilent", {u"a"}, [](auto& AL) { AL.SetCount(3); }, {u"a", u"", u""}, {}},
        TNotifyCase{"SetCapacityBelowCount", {u"a", u"b", u"c"}, [](auto& AL) { AL.SetCapacity(1); },
                    {u"a"}, {{u"b", cnRemoved}, {u"c", cnRemoved}}},
        TNotifyCase{"DeleteRange", {u"a", u"b", u"c", u"d"}, [](auto& AL) { AL.DeleteRange(1, 2); },
                    {u"a", u"d"}, {{u"b", cnRemoved}, {u"c", cnRemoved}}},
        TNotifyCase{"Clear", {u"a", u"b"}, [](auto& AL) { AL.Clear(); }, {}, {{u"a", cnRemoved}, {u"b", cnRemoved}}},
        TNotifyCase{"RemoveFirstOfTwo", {u"a", u"b", u"a"}, [](auto& AL) { EXPECT_EQ(AL.Remove(u"a"), 0); },
                    {u"b", u"a"}, {{u"a", cnRemoved}}},
        TNotifyCase{"RemoveSecondOfTwo", {u"b", u"a"}, [](auto& AL) { EXPECT_EQ(AL.Remove(u"a"), 1); },
                    {u"b"}, {{u"a", cnRemoved}}},
        TNotifyCase{"RemoveAbsent", {u"a"}, [](auto& AL) { EXPECT_EQ(AL.Remove(u"z"), -1); }, {u"a"}, {}},
        TNotifyCase{"Extract", {u"a", u"b"}, [](auto& AL) { EXPECT_EQ(AL.Extract(u"b"), u"b"); },
                    {u"a"}, {{u"b", cnExtracted}}},
        TNotifyCase{"ExtractAbsent", {u"a"}, [](auto& AL) { EXPECT_EQ(AL.Extract(u"z"), u""); }, {u"a"}, {}},
        TNotifyCase{"InsertRange", {u"a", u"d"}, [](auto& AL) { AL.InsertRange(1, {u"b", u"c"}); },
                    {u"a", u"b", u"c", u"d"}, {{u"b", cnAdded}, {u"c", cnAdded}}},
        TNotifyCase{"AddListOfItself", {u"a", u"b"}, [](auto& AL) { AL.AddList(IPtr<IQvList<String>>(&AL)); },
                    {u"a", u"b", u"a", u"b"}, {{u"a", cnAdded}, {u"b", cnAdded}}},
        TNotifyCase{"AddRangeOfItsOwnItems", {u"a", u"b"},
                    [](auto& AL) { AL.AddRange(std::span<const String>(&*AL.begin(), 2)); },
                    {u"a", u"b", u"a", u"b"}, {{u"a", cnAdded}, {u"b", cnAdded}}},
        TNotifyCase{"ReorderingIsSilent", {u"c", u"a", u"b"},
                    [](auto& AL) {
                      // Starting from c, a, b the four steps give b a c, then a c b, then b c a,
                      // and at last a b c. Each changes the order, so none can stay silent merely
                      // by having nothing to do.
                      AL.Exchange(0, 2);
                      AL.Move(0, 2);
                      AL.Reverse();
                      AL.Sort();
                    },
                    {u"a", u"b", u"c"}, {}},
        TNotifyCase{"MoveForwardAndBack", {u"a", u"b", u"c", u"d"},
                    [](auto& AL) {
                      // The second argument is the index where the item ends up, counted after it
                      // has been taken out. The two moves cover both directions, since the items
                      // between shift left in one and right in the other.
                      AL.Move(0, 2);  // b c a d
                      AL.Move(3, 1);  // b d c a
                    },
                    {u"b", u"d", u"c", u"a"}, {}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The item is stored before the notification runs, and an exception from the notification doesn't
// undo that: the caller sees the error while the count is already 1.
TEST(QvList, NotifyErrorReachesCallerAfterStoring) {
  IPtr<TRecordingList> list = vcl::New<TRecordingList>();
  list->ThrowOnAdd = true;
  EXPECT_THROW(list->Add(u"a"), vcl::EListError);
  EXPECT_EQ(list->GetCount(), 1);
}

struct TRangeCase {
  const char* Name;
  std::function<void(IQvList<String>&)> Action;
};

class QvListRange : public testing::TestWithParam<TRangeCase> {};

// Two promises are checked for each bad call: the exact error, and that the arguments are tested
// before anything is touched, since neither the items nor the notes may change.
TEST_P(QvListRange, RaisesArgumentOutOfRangeAndChangesNothing) {
  IPtr<TRecordingList> list = vcl::New<TRecordingList>();
  for (const char16_t* s : {u"a", u"b", u"c"}) list->Add(s);
  list->Notes.clear();
  // A try block instead of EXPECT_THROW because the message is compared too. FAIL returns from the
  // test, so a call that wrongly succeeds doesn't reach the checks below.
  try {
    GetParam().Action(*list);
    FAIL() << "no error";
  } catch (const vcl::EArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.Message(), u"Argument out of range");
  }
  EXPECT_EQ(Items(*list), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_TRUE(list->Notes.empty());
}

// The list holds three items, so 3 is the first bad index for reading, writing, deleting and
// moving. Insertion may also append at 3, which makes 4 its first bad index. DeleteRange(2, 2)
// starts at a valid index but would end at 4, past the count.
INSTANTIATE_TEST_SUITE_P(
    BadIndexes, QvListRange,
    testing::Values(TRangeCase{"GetItemNegative", [](auto& AL) { AL.GetItem(-1); }},
                    TRangeCase{"GetItemAtCount", [](auto& AL) { AL.GetItem(3); }},
                    TRangeCase{"SetItemAtCount", [](auto& AL) { AL.SetItem(3, u"x"); }},
                    TRangeCase{"DeleteAtCount", [](auto& AL) { AL.Delete(3); }},
                    TRangeCase{"InsertPastCount", [](auto& AL) { AL.Insert(4, u"x"); }},
                    TRangeCase{"InsertNegative", [](auto& AL) { AL.Insert(-1, u"x"); }},
                    TRangeCase{"InsertRangePastCount", [](auto& AL) { AL.InsertRange(4, {u"x"}); }},
                    TRangeCase{"DeleteRangeNegativeIndex", [](auto& AL) { AL.DeleteRange(-1, 1); }},
                    TRangeCase{"DeleteRangeNegativeCount", [](auto& AL) { AL.DeleteRange(0, -1); }},
                    TRangeCase{"DeleteRangePastEnd", [](auto& AL) { AL.DeleteRange(2, 2); }},
                    TRangeCase{"MoveToCount", [](auto& AL) { AL.Move(0, 3); }},
                    TRangeCase{"MoveFromNegative", [](auto& AL) { AL.Move(-1, 0); }},
                    TRangeCase{"ExchangeOutside", [](auto& AL) { AL.Exchange(0, 5); }},
                    TRangeCase{"SetCountNegative", [](auto& AL) { AL.SetCount(-1); }},
                    TRangeCase{"SetCapacityNegative", [](auto& AL) { AL.SetCapacity(-1); }}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// On an empty list both calls raise the error of a bad index instead of returning a default 0,
// which a caller couldn't tell from a stored 0.
TEST(QvList, FirstAndLastOfEmptyListFail) {
  auto list = CFxCollectionsFactory<int>::NewList();
  EXPECT_THROW(list->First(), vcl::EArgumentOutOfRangeException);
  EXPECT_THROW(list->Last(), vcl::EArgumentOutOfRangeException);
  list->AddRange({4, 5});
  EXPECT_EQ(list->First(), 4);
  EXPECT_EQ(list->Last(), 5);
  EXPECT_NO_THROW(list->Move(7, 7));  // equal indexes: nothing to move, nothing checked
}

// A null list counts as a programming error: it raises an assertion failure and isn't treated as
// an empty list.
TEST(QvList, AddListWithoutListIsAnAssertion) {
  auto list = CFxCollectionsFactory<int>::NewList();
  EXPECT_THROW(list->AddList(nullptr), vcl::EAssertionFailed);
}

// When Found is true, Index is the lowest position among equal items. Otherwise it is the place
// where Item can be inserted with the order kept: 4 in 1, 2, 3, 5, 5, 5, 8 gives 3, in front of
// the first 5.
struct TSearchCase {
  std::vector<int> Items;
  int Item;
  bool Found;
  int Index;
};

class QvListBinarySearch : public testing::TestWithParam<TSearchCase> {};

// Runs each case twice, once with the list's own order and once with an outside comparer on the
// reversed list, so the lowest-index rule is tested in both directions.
TEST_P(QvListBinarySearch, FindsLowestIndexOrInsertionPoint) {
  const TSearchCase& c = GetParam();
  auto list = CFxCollectionsFactory<int>::NewList();
  list->AddRange(c.Items);
  // A value that no search can return, which shows that the index is written on a miss as well as
  // on a hit.
  Integer index = -99;
  EXPECT_EQ(list->BinarySearch(c.Item, index), c.Found);
  EXPECT_EQ(index, c.Index);
  // The same through an outside comparer with the reverse order on the reversed list.
  list->Reverse();
  // Swapping the arguments turns the order round. Searching 5 in 8, 5, 5, 5, 3, 2, 1 must then
  // give 1, the first of the three.
  auto desc = TComparer<int>::Construct([](const int& AA, const int& AB) { return DefaultCompare(AB, AA); });
  index = -99;
  const bool found = list->BinarySearch(c.Item, index, desc);
  EXPECT_EQ(found, c.Found);
  // A miss isn't compared with c.Index, because the insertion point differs in the reversed list:
  // 4 would go to 4 there, not to 3.
  if (found) {
    // Lowest index among the equal items in descending order.
    EXPECT_EQ(index, list->IndexOf(c.Item));
  }
}

// Beyond the plain hit and miss, the rows cover an item above all others (insertion at the count,
// 7), one below all others (0), a list of equal items, where a hit in the middle must still lead
// back to 0, and an empty list.
INSTANTIATE_TEST_SUITE_P(Cases, QvListBinarySearch,
                         testing::Values(TSearchCase{{1, 2, 3, 5, 5, 5, 8}, 5, true, 3},
                                         TSearchCase{{1, 2, 3, 5, 5, 5, 8}, 4, false, 3},
                                         TSearchCase{{1, 2, 3, 5, 5, 5, 8}, 9, false, 7},
                                         TSearchCase{{1, 2, 3, 5, 5, 5, 8}, 0, false, 0},
                                         TSearchCase{{5, 5, 5, 5}, 5, true, 0},
                                         TSearchCase{{}, 1, false, 0}));

// Uses a record without strings as the item type, to check its default value, its byte-wise order
// and its equality.
TEST(QvList, GuidListGrowsWithEmptyGuidsAndSortsByBytes) {
  auto list = CFxCollectionsFactory<vcl::TGUID>::NewList();
  list->SetCount(5);
  ASSERT_EQ(list->GetCount(), 5);
  for (const vcl::TGUID& g : *list) EXPECT_TRUE(g.IsEmpty());
  // Extracting an item that isn't there hands back the default value of the type and raises
  // nothing. The list holds just empty GUIDs here, so the one asked for is absent.
  EXPECT_EQ(list->Extract(vcl::GuidOf("{00000001-0000-0000-0000-000000000000}")), vcl::GUID_NULL);
  list->Clear();
  // D1 = 1 is stored 01 00 00 00, D1 = 0x100 is stored 00 01 00 00: by bytes 0x100 comes first.
  const vcl::TGUID one = vcl::GuidOf("{00000001-0000-0000-0000-000000000000}");
  const vcl::TGUID big = vcl::GuidOf("{00000100-0000-0000-0000-000000000000}");
  list->AddRange({one, big});
  list->Sort();
  EXPECT_EQ(list->GetItem(0), big);
  vcl::TGUID other = one;
  // Changes the last of the sixteen bytes, so a comparison that stopped early would wrongly report
  // a match.
  other.D4[7] = 1;
  EXPECT_EQ(list->IndexOf(other), -1);  // one byte differs: not equal
}

// A record with a string in it can't be compared by its raw bytes: two strings with equal text may
// sit in different buffers. The search must look at the text, and at the number beside it.
TEST(QvList, RecordsHoldingStringsCompareByText) {
  auto list = CFxCollectionsFactory<TPair<String, int>>::NewList();
  String a(u"caption-of-some-length");
  list->Add(TPair<String, int>(a, 1));
  String b(u"caption-of-some");
  b += u"-length";  // the same text in another buffer
  EXPECT_EQ(list->IndexOf(TPair<String, int>(b, 1)), 0);
  // The text matches but the number doesn't, so the pair isn't equal.
  EXPECT_EQ(list->IndexOf(TPair<String, int>(b, 2)), -1);
}

// IndexOf, Contains, Sort and Remove are called without a comparer and must all follow the one the
// subclass supplies. A search that fell back on plain equality would miss "A" when asked for "a".
TEST(QvList, DerivedComparerRulesEqualityAndOrder) {
  IPtr<IQvList<String>> list = vcl::New<TCaseInsensitiveList>();
  list->AddRange({u"b", u"A", u"c"});
  EXPECT_EQ(list->IndexOf(u"a"), 1);
  EXPECT_TRUE(list->Contains(u"C"));
  list->Sort();
  EXPECT_EQ(Items(*list), (std::vector<String>{u"A", u"b", u"c"}));
  // The sorted list is A, b, c, so "B" matches b at index 1.
  EXPECT_EQ(list->Remove(u"B"), 1);
  // The reverse check: a plain list with an explicit default comparer tells x from X and finds the
  // second item, not the first.
  auto exact = TComparer<String>::Default();
  IPtr<TQvList<String>> plain = vcl::New<TQvList<String>>();
  plain->AddRange({u"x", u"X"});
  EXPECT_EQ(plain->IndexOf(u"X", exact), 1);
}

// A comparer that contradicts itself gives no meaningful order, so the test asks for less: the
// sort must end, stay inside its storage, and keep the same items.
TEST(QvList, InconsistentComparerNeverLeavesTheList) {
  // A comparer that answers in turn, and one whose answers look like coin tosses (a comparer over
  // values that change while the sort runs answers so).
  std::mt19937 tosses(20261216);
  // The first answers 0, 1, -1 for calls 1, 2, 3 and then repeats. The second doesn't ever say
  // equal. The generator has a fixed seed, so the run can be repeated.
  const std::function<int(int)> comparers[] = {
      [](int ACall) { return ACall % 3 - 1; },
      [&](int) { return tosses() % 2 ? -1 : 1; },
  };
  for (const auto& answer : comparers)
    for (int n : {7, 40, 200, 805}) {
      // Names the size in a failure message, because the loops run many cases within one test.
      SCOPED_TRACE(n);
      auto list = CFxCollectionsFactory<int>::NewList();
      // Scatters the values without a random source: 0, 112, 13 and so on. They repeat after 211
      // items, so the list of 805 also holds duplicates.
      for (int i = 0; i < n; ++i) list->Add(i * 7919 % 211);
      std::vector<int> items = list->ToArray();
      int calls = 0;
      // The operands are ignored and the answer depends on the number of the call alone.
      list->Sort(TComparer<int>::Construct([&](const int&, const int&) { return answer(++calls); }));
      std::vector<int> after = list->ToArray();
      // Both copies are put in order by a sound sort before they are compared, so a lost, doubled
      // or altered item shows up while the order left by the tested sort doesn't matter.
      std::sort(items.begin(), items.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(items, after);
    }
}

// Follows the capacity through its life: set in advance, cut down to the count, grown again with
// the items, and given up by Clear.
TEST(QvList, CapacityFollowsSetCapacityTrimExcessAndClear) {
  auto list = CFxCollectionsFactory<int>::NewList();
  list->SetCapacity(10);
  EXPECT_EQ(list->GetCapacity(), 10);
  list->AddRange({1, 2, 3});
  list->TrimExcess();
  EXPECT_EQ(list->GetCapacity(), 3);
  list->SetCount(8);
  // At least 8, not exactly 8, because growing may reserve more than was asked for.
  EXPECT_GE(list->GetCapacity(), 8);
  // Places added by a larger count hold the type's default value, 0 for an int.
  EXPECT_EQ(list->GetItem(7), 0);
  list->Clear();
  EXPECT_EQ(list->GetCapacity(), 0);
}

TEST(QvList, EnumeratorKeepsListAliveAndStopsWhenItemsGo) {
  auto list = CFxCollectionsFactory<String>::NewList();
  list->AddRange({u"a", u"b", u"c", u"d"});
  std::vector<String> seen;
  // At b the loop deletes b, c and d and leaves one item. The next step would go to index 2, which
  // is past the new count, so the loop ends without reading a deleted place.
  for (const String& s : *list) {
    seen.push_back(s);
    if (s == u"b") list->DeleteRange(1, 3);
  }
  EXPECT_EQ(seen, (std::vector<String>{u"a", u"b"}));

  // The list now holds a, x, y, so the enumerator must still deliver three items after the
  // caller's reference is gone.
  list->AddRange({u"x", u"y"});
  auto e = list->GetEnumerator();
  list = nullptr;  // the enumerator still holds it
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent(), u"a");
  ASSERT_TRUE(e.MoveNext());
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent(), u"y");
  // Asked twice because the end has to be stable: a further call must not start again or step past
  // the storage.
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
}

// The enumerator stands on index 1 when the list is emptied or cut to one item. Its position is
// then outside the list, and reading must raise an error while moving on simply reports the end.
TEST(QvList, AnEnumeratorWhoseItemIsGoneRaisesInsteadOfReadingIt) {
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "cleared" : "shortened");
    auto list = CFxCollectionsFactory<String>::NewList();
    list->AddRange({u"a", u"b", u"c"});
    auto e = list->GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    ASSERT_TRUE(e.MoveNext());
    if (clear)
      list->Clear();
    else
      list->SetCount(1);
    EXPECT_THROW(e.GetCurrent(), vcl::EArgumentOutOfRangeException);
    EXPECT_FALSE(e.MoveNext());
  }
}

// Values that are interfaces: the item a step lets go of may be the last reference to an object
// whose going changes the list (adds items, deletes one). The list is whole when it goes.
TEST(QvList, AnItemWhoseGoingChangesTheListFindsTheListWhole) {
  using TList = IPtr<IQvList<IPtr<vcl::IInterface>>>;
  // Runs its callback from the destructor, that is, at the moment the last reference is released,
  // which may be in the middle of a list operation.
  struct TNamed : vcl::TInterfacedObject {
    String Name;
    std::function<void()> OnGone;
    ~TNamed() override {
      if (OnGone) OnGone();
    }
  };
  // Returns the interface pointer and keeps no reference of its own, so an item added straight
  // from this call is held by the list alone.
  const auto named = [](const String& AName, std::function<void()> AOnGone = nullptr) {
    IPtr<TNamed> o = vcl::New<TNamed>();
    o->Name = AName;
    o->OnGone = std::move(AOnGone);
    return IPtr<vcl::IInterface>(o);
  };
  // In these rows the step releases b, and the names show what the list looked like when b went.
  // With "set count adds" the count is already 1 as b goes, so the ten new items follow a
  // directly. With "delete removes" the list is a, c, d, e when b goes, and taking d out leaves a,
  // c, e.
  static const struct {
    const char* name;
    bool adds;  // the going of b adds "late" ten times (else it removes d)
    void (*step)(TList&);
    std::vector<String> names;
  } rows[] = {
      {"clear adds", true, [](TList& AL) { AL->Clear(); }, std::vector<String>(10, u"late")},
      {"set count adds",
       true,
       [](TList& AL) { AL->SetCount(1); },
       {u"a", u"late", u"late", u"late", u"late", u"late", u"late", u"late", u"late", u"late", u"late"}},
      {"delete range adds",
       true,
       [](TList& AL) { AL->DeleteRange(1, 1); },
       {u"a", u"c", u"d", u"e", u"late", u"late", u"late", u"late", u"late", u"late", u"late", u"late",
        u"late", u"late"}},
      {"delete removes", false, [](TList& AL) { AL->Delete(1); }, {u"a", u"c", u"e"}},
      {"delete range removes", false, [](TList& AL) { AL->DeleteRange(0, 2); }, {u"c", u"e"}},
      {"clear removes", false, [](TList& AL) { AL->Clear(); }, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TList list = CFxCollectionsFactory<IPtr<vcl::IInterface>>::NewList();
    // Kept in a local as well, because the callback of b needs the pointer to ask for its removal.
    IPtr<vcl::IInterface> d = named(u"d");
    // The items it adds have no callback, so their own end doesn't trigger further additions.
    const auto adds = [&list, named] {
      for (int i = 0; i < 10; ++i) list->Add(named(u"late"));
    };
    const auto removesD = [&list, &d] { list->Remove(d); };
    list->Add(named(u"a"));
    list->Add(named(u"b", row.adds ? std::function<void()>(adds) : std::function<void()>(removesD)));
    list->Add(named(u"c"));
    list->Add(d);
    list->Add(named(u"e"));
    list->TrimExcess();  // an item added now moves the storage
    row.step(list);
    std::vector<String> names;
    // The cast holds because the items in this list all come from the helper above, which makes
    // nothing but TNamed.
    for (const auto& item : *list) names.push_back(dynamic_cast<TNamed*>(item.get())->Name);
    EXPECT_EQ(names, row.names);
    d = nullptr;
    list->Clear();
  }
}

// An item holding the last reference to its list (the caller works through a plain reference):
// each step that lets go of it ends before the list goes.
TEST(QvList, AnItemHoldingTheLastReferenceToItsListGoesWithTheStepDone) {
  using TList = IPtr<IQvList<IPtr<vcl::IInterface>>>;
  // Holder points at the caller's variable and isn't a counted reference, so list and item form no
  // cycle. Setting that variable to null from the destructor releases the list while one of its
  // own methods is still running. An item without a holder does nothing.
  struct THolding : vcl::TInterfacedObject {
    TList* Holder = nullptr;
    ~THolding() override {
      if (Holder) *Holder = nullptr;
    }
  };
  static const struct {
    const char* name;
    // Takes a plain reference on purpose: a counted pointer passed here would keep the list alive
    // and hide what is being tested.
    void (*step)(IQvList<IPtr<vcl::IInterface>>&);
  } rows[] = {
      {"clear", [](IQvList<IPtr<vcl::IInterface>>& AL) { AL.Clear(); }},
      {"replace", [](IQvList<IPtr<vcl::IInterface>>& AL) { AL.SetItem(1, nullptr); }},
      {"delete range", [](IQvList<IPtr<vcl::IInterface>>& AL) { AL.DeleteRange(1, 1); }},
      {"shrink the count", [](IQvList<IPtr<vcl::IInterface>>& AL) { AL.SetCount(1); }},
      {"shrink the capacity", [](IQvList<IPtr<vcl::IInterface>>& AL) { AL.SetCapacity(1); }},
      {"delete", [](IQvList<IPtr<vcl::IInterface>>& AL) { AL.Delete(1); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TList list = CFxCollectionsFactory<IPtr<vcl::IInterface>>::NewList();
    {
      // The inner block ends this local reference, so that afterwards the list is the sole owner
      // of the item and the step really destroys it.
      IPtr<THolding> holding = vcl::New<THolding>();
      holding->Holder = &list;  // the one reference to the list, let go of when the item goes
      // The item with the holder stands at index 1, which is the place that the partial steps
      // below take away or overwrite.
      list->AddRange({IPtr<vcl::IInterface>(vcl::New<THolding>()), IPtr<vcl::IInterface>(holding)});
    }
    // Adds no reference. After the step the list is gone and this name must not be used again.
    IQvList<IPtr<vcl::IInterface>>& plain = *list;
    row.step(plain);
    // The variable is null just when the item's destructor has run, so this proves that the step
    // let go of the item.
    EXPECT_FALSE(list);
  }
}

// A sort's comparer may raise, change the list or let go of its last reference: the sort loses
// no item and never works in a list that is gone or moved.
TEST(QvList, ASortWhoseComparerRaisesOrChangesTheListLosesNoItem) {
  // 37 and 60 share no factor, so the list gets the texts of 0 to 59 once each, in a scattered
  // order that begins 0, 37, 14.
  const auto make = [] {
    auto list = CFxCollectionsFactory<String>::NewList();
    for (int i = 0; i < 60; ++i) list->Add(vcl::IntToStr((i * 37) % 60));
    return list;
  };
  // Builds a three-way answer from the less-than operator. The numbers are compared as text, so
  // "10" comes before "2".
  const auto ordinal = [](const String& AA, const String& AB) { return AA < AB ? -1 : (AB < AA ? 1 : 0); };

  // The limits place the error at the start, in the early part and late in the work. The largest
  // relies on a sort of these 60 items asking more than 200 questions; with fewer, nothing would
  // be thrown.
  for (const int limit : {1, 20, 200}) {
    SCOPED_TRACE(limit);
    auto list = make();
    const TArray<String> before = list->ToArray();
    int calls = 0;
    auto raising = TComparer<String>::Construct([&](const String& AA, const String& AB) {
      // With a limit of 1 the first comparison is answered and the second raises.
      if (++calls > limit) throw vcl::EListError(u"refused");
      return ordinal(AA, AB);
    });
    EXPECT_THROW(list->Sort(raising), vcl::EListError);
    // Compared in order and not as a sorted copy: a failed sort must leave the list exactly as it
    // was, without a half-finished arrangement.
    EXPECT_EQ(list->ToArray(), before);
  }

  auto list = make();
  bool added = false;
  auto adding = TComparer<String>::Construct([&](const String& AA, const String& AB) {
    // The exchange returns the old false once, so the hundred items are added during the first
    // comparison and not again.
    if (!std::exchange(added, true))
      for (int i = 0; i < 100; ++i) list->Add(u"late");
    return ordinal(AA, AB);
  });
  list->Sort(adding);
  ASSERT_EQ(list->GetCount(), 160);
  TArray<String> items = list->ToArray();
  // The sort covers the 60 items that were there when it began. Those added meanwhile stay behind
  // them, unsorted, at positions 60 to 159.
  EXPECT_TRUE(std::is_sorted(items.begin(), items.begin() + 60));
  EXPECT_EQ(items[60], u"late");
  EXPECT_EQ(items[159], u"late");

  IPtr<IQvList<String>> holder = make();
  // Used for the call because the holder becomes null while the sort runs. It must not be used
  // once the sort has returned.
  IQvList<String>* raw = holder.get();
  auto dropping = TComparer<String>::Construct([&](const String& AA, const String& AB) {
    holder = nullptr;
    return ordinal(AA, AB);
  });
  raw->Sort(dropping);  // the list goes once the sort is done
  EXPECT_EQ(holder, nullptr);

  auto searched = make();
  searched->Sort();
  Integer index = -1;
  auto clearing = TComparer<String>::Construct([&](const String& AA, const String& AB) {
    // Clears the list during the comparison, and the two strings are read after that. The search
    // therefore has to hand over values that outlive the items in the list.
    searched->Clear();
    return ordinal(AA, AB);
  });
  // Nothing is left to find after the clearing, and 0 is the one valid insertion point in an empty
  // list. The starting -1 shows that the index was written.
  EXPECT_FALSE(searched->BinarySearch(u"59", index, clearing));
  EXPECT_EQ(index, 0);
}

// A look-up whose comparer (the list's own or one given) clears the list or lets go of its last
// reference reads no item that is gone and finishes before the list goes.
TEST(QvList, ALookUpWhoseComparerChangesOrDropsTheListStaysWithinIt) {
  // The list's own comparer runs Hook before it compares.
  class THookedList : public TQvList<String> {
   public:
    // Set by the test after the list is filled, and emptied by its first use.
    std::function<void()> Hook;

   protected:
    IPtr<IComparer<String>> GetComparer() override {
      return TComparer<String>::Construct([this](const String& AA, const String& AB) {
        // Takes the hook out before running it, so it runs once and the callable being executed is
        // no longer a member of the list that it may clear or release.
        if (Hook) std::exchange(Hook, nullptr)();
        return AA < AB ? -1 : (AB < AA ? 1 : 0);
      });
    }
  };
  static const struct {
    const char* name;
    // Brings calls with different signatures to one shape. The second argument is used by the last
    // row alone; the others rely on the list's own comparer. Contains is turned into a number,
    // which makes its miss 0 where the others give -1.
    Integer (*lookUp)(TQvList<String>&, const IPtr<IComparer<String>>& AGiven);
  } lookUps[] = {
      {"IndexOf", [](TQvList<String>& AL, const IPtr<IComparer<String>>&) { return AL.IndexOf(u"zz"); }},
      {"LastIndexOf",
       [](TQvList<String>& AL, const IPtr<IComparer<String>>&) { return AL.LastIndexOf(u"zz"); }},
      {"Contains",
       [](TQvList<String>& AL, const IPtr<IComparer<String>>&) { return Integer(AL.Contains(u"zz")); }},
      {"Remove", [](TQvList<String>& AL, const IPtr<IComparer<String>>&) { return AL.Remove(u"zz"); }},
      {"IndexOf with a comparer",
       [](TQvList<String>& AL, const IPtr<IComparer<String>>& AG) { return AL.IndexOf(u"zz", AG); }},
  };
  for (const auto& lookUp : lookUps) {
    for (const bool drops : {false, true}) {
      SCOPED_TRACE(std::string(lookUp.name) + (drops ? ", drops the list" : ", clears the list"));
      IPtr<THookedList> holder = vcl::New<THookedList>();
      THookedList* raw = holder.get();
      // None of the 50 items equals "zz", so a look-up that didn't notice the change would go on
      // to places that no longer exist.
      for (int i = 0; i < 50; ++i) raw->Add(vcl::IntToStr(i));
      // Holds the holder by reference, to be able to reset it, and the raw pointer by value,
      // because that must still work within the look-up.
      const std::function<void()> change = [&holder, raw, drops] {
        if (drops)
          holder = nullptr;
        else
          raw->Clear();
      };
      raw->Hook = change;
      // Gives the outside comparer the same run-once behaviour that the hook has in the list's own
      // comparer.
      bool given = false;
      auto comparer = TComparer<String>::Construct([&](const String& AA, const String& AB) {
        if (!std::exchange(given, true)) change();
        return AA < AB ? -1 : (AB < AA ? 1 : 0);
      });
      EXPECT_EQ(lookUp.lookUp(*raw, comparer), lookUp.name == std::string("Contains") ? 0 : -1);
      // The holder is null in just the rows that drop the list, which also proves that the change
      // happened during the look-up.
      EXPECT_EQ(holder == nullptr, drops);
    }
  }
}

/// An outside enumerable over a fixed array.
class TArrayEnumerable : public vcl::TInterfacedObject, public IEnumerable<int> {
  VCL_INTERFACES(vcl::TInterfacedObject, IEnumerable<int>)
 public:
  explicit TArrayEnumerable(std::vector<int> AItems) : FItems(std::move(AItems)) {}
  // The enumerator gets a reference to the array, not a copy, so this object must outlive the
  // enumerators it hands out.
  IPtr<IEnumerator<int>> GetEnumerator() override { return vcl::New<TEnum>(FItems); }

 private:
  class TEnum : public vcl::TInterfacedObject, public IEnumerator<int> {
    VCL_INTERFACES(vcl::TInterfacedObject, IEnumerator<int>)
   public:
    explicit TEnum(const std::vector<int>& AItems) : FItems(AItems) {}
    // Valid only after a MoveNext that returned true: the index isn't checked, and before the
    // first move it lies far outside the array.
    int GetCurrent() override { return FItems[FIndex]; }
    // The index starts at the largest size_t, so the first increment wraps to 0, which is well
    // defined for an unsigned type. On an empty array the test is 0 < 0 and the enumeration ends
    // at once.
    bool MoveNext() override { return ++FIndex < FItems.size(); }
    void Reset() override { FIndex = static_cast<size_t>(-1); }

   private:
    const std::vector<int>& FItems;
    size_t FIndex = static_cast<size_t>(-1);
  };
  std::vector<int> FItems;
};

// Feeds the list from three sources that aren't lists: a foreign enumerable and the key and value
// collections of a dictionary. Inserting 2, 3, 4 at index 1 of 1, 5 gives 1 to 5.
TEST(QvList, RangesFromEnumerablesAndCollections) {
  auto list = CFxCollectionsFactory<int>::NewList();
  list->AddRange({1, 5});
  list->InsertRange(1, IPtr<IEnumerable<int>>(vcl::New<TArrayEnumerable>(std::vector<int>{2, 3, 4})));
  auto dict = CFxDictionaryFactory<int, int>::New();
  // A single pair keeps the result independent of the order in which a dictionary delivers its
  // entries.
  dict->Add(6, 60);
  list->AddRange(dict->GetKeys());
  list->AddRange(dict->GetValues());
  EXPECT_EQ(list->ToArray(), (std::vector<int>{1, 2, 3, 4, 5, 6, 60}));
  EXPECT_THROW(list->AddRange(IPtr<IEnumerable<int>>()), vcl::EAssertionFailed);
}

/// Instances that record their own destruction.
struct TTracked : vcl::TObject {
  VCL_CLASS(TTracked, vcl::TObject)
  explicit TTracked(std::set<const TTracked*>* AFreed = nullptr) : Freed(AFreed) {}
  ~TTracked() override {
    // Stores the address as a mark. Once it is in the set the instance is gone, so tests may
    // compare the pointer but not follow it.
    if (Freed) Freed->insert(this);
  }
  // Belongs to the test and must outlive the instance. Null means that the destruction isn't
  // recorded.
  std::set<const TTracked*>* Freed;
};

class QvObjectList : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so this starts empty there. Tests that loop over
  // rows within one body clear it themselves.
  std::set<const TTracked*> FFreed;
  // The instance belongs to the caller until an owning list takes it.
  TTracked* Make() { return new TTracked(&FFreed); }
};

// Follows the five instances through the ways out of an owning list: deletion, replacement,
// removal and the end of the list free them, while extraction hands the instance back alive.
TEST_F(QvObjectList, OwningListFreesWhatLeavesButNotWhatIsExtracted) {
  auto list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
  TTracked *a = Make(), *b = Make(), *c = Make(), *d = Make(), *e = Make();
  list->AddRange({a, b, c});
  list->Delete(0);
  EXPECT_EQ(FFreed, (std::set<const TTracked*>{a}));
  list->SetItem(0, d);  // replaces b
  EXPECT_TRUE(FFreed.count(b));
  EXPECT_EQ(list->Extract(c), c);
  EXPECT_FALSE(FFreed.count(c));
  list->Add(e);
  list->Remove(e);
  EXPECT_TRUE(FFreed.count(e));
  // After the extraction the test owned c. Adding it again returns that duty to the list, which
  // frees it at the end.
  list->Add(c);
  list = nullptr;  // destruction frees d and c
  EXPECT_EQ(FFreed.size(), 5u);
}

TEST_F(QvObjectList, StoringTheInstanceAlreadyThereKeepsIt) {
  auto list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
  TTracked *a = Make(), *b = Make();
  list->AddRange({a, b});
  // Old and new value are the same pointer here. Freeing the old one, as a replacement normally
  // does, would leave the list holding a destroyed instance.
  list->SetItem(1, list->GetItem(1));
  EXPECT_TRUE(FFreed.empty()) << "the instance never left the list";
  EXPECT_EQ(list->ToArray(), (std::vector<TTracked*>{a, b}));
  TTracked* c = Make();
  list->SetItem(1, c);
  EXPECT_EQ(FFreed, (std::set<const TTracked*>{b})) << "a different instance still replaces it";
  list = nullptr;
  EXPECT_EQ(FFreed, (std::set<const TTracked*>{a, b, c})) << "each freed once, when the list went";
}

TEST_F(QvObjectList, ClearAndShrinkFree) {
  auto list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
  list->AddRange({Make(), Make(), Make()});
  list->SetCount(1);
  EXPECT_EQ(FFreed.size(), 2u);
  list->Clear();
  EXPECT_EQ(FFreed.size(), 3u);
}

// An owning list that holds one instance at two places (the list appended to itself, or the
// instance added twice) frees it once, when its last place goes; never while a place still holds it.
TEST_F(QvObjectList, AnInstanceHeldTwiceGoesWithItsLastPlace) {
  using TList = IPtr<IQvObjectList<TTracked>>;
  // BothGo tells whether the step takes both places of a, in which case a must be freed at once,
  // or leaves one, in which case it must survive.
  struct TRow {
    const char* Name;
    void (*step)(TList&);  // takes one of a's two places, or both
    bool BothGo;
  };
  // The steps start from a, b, a. Delete and remove take the first place, replace and shrink the
  // last one. The range of three, clear and the end of the list take both.
  const TRow rows[] = {
      {"delete", [](TList& AL) { AL->Delete(0); }, false},
      {"remove", [](TList& AL) { AL->Remove(AL->GetItem(0)); }, false},
      {"replace", [](TList& AL) { AL->SetItem(2, nullptr); }, false},
      {"shrink", [](TList& AL) { AL->SetCount(2); }, false},
      {"delete range", [](TList& AL) { AL->DeleteRange(0, 3); }, true},
      {"clear", [](TList& AL) { AL->Clear(); }, true},
      {"the list goes", [](TList& AL) { AL = nullptr; }, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The set outlives the loop's rows, so marks of the previous row have to go before new
    // instances are made.
    FFreed.clear();
    TTracked *a = Make(), *b = Make();
    TList list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
    list->AddRange({a, b});
    list->AddList(list);  // a, b, a, b
    list->Delete(3);      // b keeps one place
    row.step(list);
    if (row.BothGo) {
      EXPECT_EQ(FFreed.count(a), 1u);
    } else {
      EXPECT_EQ(FFreed.count(a), 0u);
      ASSERT_TRUE(list->Contains(a));
      EXPECT_EQ(list->GetItem(list->IndexOf(a))->Freed, &FFreed);  // still whole
    }
    list = nullptr;
    // Whatever the step left is freed when the list goes, including b with its single place. The
    // null written by the replace row stands for no instance.
    EXPECT_EQ(FFreed, (std::set<const TTracked*>{a, b}));
  }
}

TEST_F(QvObjectList, NonOwningListFreesNothing) {
  // These live on the stack, so a list that wrongly deleted them would do more harm than leave a
  // mark. The list gets its own block, which puts its destruction, with one instance still inside,
  // before the final check.
  TTracked a(&FFreed), b(&FFreed);
  {
    auto list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(false);
    EXPECT_FALSE(list->GetOwnsObjects());
    list->AddRange({&a, &b});
    list->Delete(0);
    list->Clear();
    list->Add(&a);
  }
  EXPECT_TRUE(FFreed.empty());
}

// Ownership is looked at when an item leaves, not when it is added: an instance taken in by an
// owning list survives because the flag is off by the time of Clear.
TEST_F(QvObjectList, OwnershipChangeAffectsLaterRemovalsOnly) {
  auto list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
  TTracked keep(&FFreed);
  list->Add(&keep);
  list->SetOwnsObjects(false);
  list->Clear();
  EXPECT_TRUE(FFreed.empty());
}

// An owned instance whose going changes the list (clears it, deletes others, adds one) finds the
// step that freed it done: the list is read no more where that instance stood, and whatever it
// added is freed with the list.
TEST_F(QvObjectList, AnInstanceWhoseGoingChangesTheListFindsTheStepDone) {
  struct TGoing : TTracked {
    using TTracked::TTracked;
    std::function<void()> OnGone;
    // This body runs before the base destructor, so the callback sees the list while the instance
    // isn't yet marked as freed.
    ~TGoing() override {
      if (OnGone) OnGone();
    }
  };
  using TList = IPtr<IQvObjectList<TTracked>>;
  // The list starts as three instances with b in the middle. In the first row the new one is
  // already in place when b goes, and clearing leaves 0. In the second, deleting the first of
  // three leaves 2. In the third the list itself is ending while b adds one more.
  static const struct {
    const char* name;
    void (*going)(IQvObjectList<TTracked>&, TTracked* ALate);  // what the going of b does
    void (*step)(TList&, TTracked* ANew);
    size_t left;  // instances the list holds after the step
  } rows[] = {
      {"replaced, clears", [](IQvObjectList<TTracked>& AL, TTracked*) { AL.Clear(); },
       [](TList& AL, TTracked* AN) { AL->SetItem(1, AN); }, 0},
      {"replaced, deletes the first", [](IQvObjectList<TTracked>& AL, TTracked*) { AL.Delete(0); },
       [](TList& AL, TTracked* AN) { AL->SetItem(1, AN); }, 2},
      {"list goes, adds", [](IQvObjectList<TTracked>& AL, TTracked* ALate) { AL.Add(ALate); },
       [](TList& AL, TTracked* AN) {
         AL->Add(AN);
         AL = nullptr;
       },
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FFreed.clear();
    TList list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
    // Needed for the callback because the variable is already being reset when the list's end
    // destroys b, so it can't be used to reach the list.
    IQvObjectList<TTracked>* raw = list.get();
    TTracked* late = Make();
    auto* b = new TGoing(&FFreed);
    // The function pointer is copied into the closure, so the callback doesn't depend on the
    // loop's variable.
    b->OnGone = [raw, late, going = row.going] { going(*raw, late); };
    list->AddRange({Make(), static_cast<TTracked*>(b), Make()});
    row.step(list, Make());
    // Null after the row that ends the list, where there is no count left to compare.
    if (list) {
      EXPECT_EQ(list->GetCount(), static_cast<Integer>(row.left));
      for (TTracked* item : list->ToArray()) EXPECT_FALSE(FFreed.count(item)) << "a freed instance is held";
      list = nullptr;
    }
    EXPECT_TRUE(FFreed.count(b));
    // Deleting it here also marks it, which brings the total below to five in every row: the two
    // neighbours, b, the new instance and this one.
    if (!FFreed.count(late)) delete late;  // the rows that never add it
    EXPECT_EQ(FFreed.size(), 5u) << "every instance freed once";
  }
}

// An owned instance holding the last reference to its list (the caller works through a plain
// reference): each step that frees it ends before the list goes.
TEST_F(QvObjectList, AnInstanceHoldingTheLastReferenceToItsListGoesWithTheStepDone) {
  using TList = IPtr<IQvObjectList<TTracked>>;
  struct THolding : TTracked {
    using TTracked::TTracked;
    TList* Holder = nullptr;
    // Follows the pointer without a check, so Holder must be set before the instance can be
    // destroyed.
    ~THolding() override { *Holder = nullptr; }
  };
  static const struct {
    const char* name;
    void (*step)(IQvObjectList<TTracked>&);
  } rows[] = {
      {"clear", [](IQvObjectList<TTracked>& AL) { AL.Clear(); }},
      {"replace", [](IQvObjectList<TTracked>& AL) { AL.SetItem(1, nullptr); }},
      {"delete range", [](IQvObjectList<TTracked>& AL) { AL.DeleteRange(1, 1); }},
      {"shrink the count", [](IQvObjectList<TTracked>& AL) { AL.SetCount(1); }},
      {"shrink the capacity", [](IQvObjectList<TTracked>& AL) { AL.SetCapacity(1); }},
      {"delete", [](IQvObjectList<TTracked>& AL) { AL.Delete(1); }},
      {"remove", [](IQvObjectList<TTracked>& AL) { AL.Remove(AL.GetItem(1)); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FFreed.clear();
    TList list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
    auto* holding = new THolding(&FFreed);
    holding->Holder = &list;  // the one reference to the list, let go of when the instance goes
    list->AddRange({Make(), static_cast<TTracked*>(holding)});
    // A plain reference that keeps nothing alive. In the remove row the instance is read through
    // it first and then passed to the call that frees it.
    IQvObjectList<TTracked>& plain = *list;
    row.step(plain);
    EXPECT_FALSE(list);
    // The step frees the instance at index 1, whose destructor releases the list, and the list
    // then frees the other one.
    EXPECT_EQ(FFreed.size(), 2u) << "both instances freed, with the list";
  }
}

// Random steps on an owning list that holds instances at several places, against a model of the
// places: an instance is freed exactly when a removal takes its last place, never while a place
// (or a range still being reported) holds it, and never when it is extracted.
TEST_F(QvObjectList, RandomStepsFreeEachInstanceWithItsLastPlace) {
  struct TItem : vcl::TObject {
    VCL_CLASS(TItem, vcl::TObject)
    TItem(int AId, std::vector<int>* AFreed) : Id(AId), Freed(AFreed) {}
    // Appends to a vector and not to a set, so an instance freed twice would show as a repeated
    // id.
    ~TItem() override { Freed->push_back(Id); }
    int Id;
    std::vector<int>* Freed;
  };
  // A fixed seed makes a failing round and step come up again in the next run.
  std::mt19937 rnd(20261217);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<int> freed;
    std::vector<TItem*> model;  // the places, as the list must hold them
    std::vector<TItem*> loose;  // extracted, held by the test
    // Doubles as the next id, so the ids in a round run from 0 to made - 1.
    int made = 0;
    std::map<const TItem*, int> ids;  // read without touching an instance that may be freed
    auto list = CFxObjectCollectionsFactory<TItem>::NewObjectList(true);
    // Half of the time, if the model isn't empty, it returns an instance that already has a place,
    // which is how several places for one instance arise. Otherwise it may take back an extracted
    // one, and failing that makes a new one. A loose instance leaves that vector here, since the
    // list is about to own it again.
    const auto pick = [&]() -> TItem* {
      if (!model.empty() && rnd() % 2) return model[rnd() % model.size()];
      if (!loose.empty() && rnd() % 2) {
        const size_t i = rnd() % loose.size();
        TItem* item = loose[i];
        loose.erase(loose.begin() + static_cast<std::ptrdiff_t>(i));
        return item;
      }
      TItem* item = new TItem(made++, &freed);
      ids[item] = item->Id;
      return item;
    };
    // The instances that lost their last place (by a removal, not an extraction) since the last check.
    std::vector<int> expectFreed;
    // Must be called after the model has been updated, as it decides by looking for remaining
    // places. Sorting and removing repeats comes first because one range can take several places
    // of the same instance, which still counts as a single loss.
    const auto left = [&](std::vector<TItem*> AGone, bool ARemoved) {
      std::sort(AGone.begin(), AGone.end());
      AGone.erase(std::unique(AGone.begin(), AGone.end()), AGone.end());
      for (TItem* item : AGone) {
        if (!item || std::find(model.begin(), model.end(), item) != model.end()) continue;  // still held
        // The id comes from the map because the list may already have destroyed the instance. An
        // extracted one is alive and passes to the test.
        if (ARemoved)
          expectFreed.push_back(ids[item]);
        else
          loose.push_back(item);
      }
    };
    for (int step = 0; step < 300; ++step) {
      // The size before the step. The cases derive their valid indexes from it.
      const Integer n = static_cast<Integer>(model.size());
      std::vector<TItem*> gone;
      bool removed = true;
      switch (rnd() % 12) {
        case 0:
        case 1: {
          TItem* item = pick();
          list->Add(item);
          model.push_back(item);
          break;
        }
        case 2: {
          TItem* item = pick();
          // Ranges from 0 to n, so appending through Insert is covered too.
          const Integer at = static_cast<Integer>(rnd() % (n + 1));
          list->Insert(at, item);
          model.insert(model.begin() + at, item);
          break;
        }
        case 3:
          // An empty model offers no index, and a remainder by zero would be undefined.
          if (n == 0) break;
          {
            const Integer at = static_cast<Integer>(rnd() % n);
            gone.push_back(model[at]);
            model.erase(model.begin() + at);
            list->Delete(at);
          }
          break;
        case 4:
          if (n == 0) break;
          {
            TItem* item = model[rnd() % n];
            // Remove takes the first place of an instance, so the model has to erase the first
            // match and not the position that was drawn.
            const auto it = std::find(model.begin(), model.end(), item);
            gone.push_back(item);
            model.erase(it);
            list->Remove(item);
          }
          break;
        case 5:
          if (n == 0) break;
          {
            TItem* item = model[rnd() % n];
            model.erase(std::find(model.begin(), model.end(), item));
            gone.push_back(item);
            // Sends the instance to the loose ones if this was its last place, instead of
            // expecting it to be freed.
            removed = false;
            EXPECT_EQ(list->Extract(item), item);
          }
          break;
        case 6:
          if (n == 0) break;
          {
            const Integer at = static_cast<Integer>(rnd() % n);
            // One time in four the place is emptied with null, so later steps also meet places
            // without an instance.
            TItem* item = rnd() % 4 ? pick() : nullptr;
            // Nothing would change. The item is then null or came from the model itself, so
            // leaving here loses no new or loose instance.
            if (model[at] == item) break;
            gone.push_back(model[at]);
            model[at] = item;
            list->SetItem(at, item);
          }
          break;
        case 7:
          if (n == 0) break;
          {
            const Integer from = static_cast<Integer>(rnd() % n);
            // Runs from 0 up to what remains after the start, so empty ranges and ranges that
            // reach the end both occur.
            const Integer count = static_cast<Integer>(rnd() % (n - from + 1));
            gone.assign(model.begin() + from, model.begin() + from + count);
            model.erase(model.begin() + from, model.begin() + from + count);
            list->DeleteRange(from, count);
          }
          break;
        case 8:
          // Appending the list to itself doubles it, so the limit keeps the size from running away
          // over 300 steps.
          if (n > 20) break;
          list->AddList(list);
          model.insert(model.end(), model.begin(), model.begin() + n);
          break;
        case 9: {
          // From 0 to n + 2: the count may shrink, stay, or grow by up to two null places. What
          // falls off is copied before the model is resized.
          const Integer to = static_cast<Integer>(rnd() % (n + 3));
          if (to < n) gone.assign(model.begin() + to, model.end());
          model.resize(static_cast<size_t>(to), nullptr);
          list->SetCount(to);
          break;
        }
        case 10:
          if (n < 2) break;
          {
            const Integer a = static_cast<Integer>(rnd() % n), b = static_cast<Integer>(rnd() % n);
            std::swap(model[a], model[b]);
            list->Exchange(a, b);
          }
          break;
        case 11:
          // Clears in one of eight draws, so that lists have time to grow and collect repeated
          // instances in between.
          if (rnd() % 8) break;
          gone = model;
          model.clear();
          list->Clear();
          break;
      }
      // Checking after each step pins a wrong or late free to the step that caused it. Both id
      // lists are sorted first, because the order of freeing within a step isn't part of the
      // promise.
      left(gone, removed);
      ASSERT_EQ(list->ToArray(), std::vector<TItem*>(model.begin(), model.end())) << "step " << step;
      std::sort(freed.begin(), freed.end());
      std::sort(expectFreed.begin(), expectFreed.end());
      ASSERT_EQ(freed, expectFreed) << "step " << step;
    }
    // Frees what the list still holds. The extracted instances belong to the test and are deleted
    // below, after which the number freed must equal the number made.
    list = nullptr;
    for (TItem* item : loose)
      if (std::find(model.begin(), model.end(), item) == model.end()) delete item;
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed.size(), static_cast<size_t>(made)) << "every instance freed once";
    // On sorted ids, unique returns the end only if no id repeats. Together with the count above,
    // this means that each instance was freed exactly once.
    EXPECT_EQ(std::unique(freed.begin(), freed.end()), freed.end());
  }
}

// Removes the null places, keeps the others in their order and frees nothing, since no instance
// leaves the list.
TEST_F(QvObjectList, PackDropsEmptyPlaces) {
  auto list = CFxObjectCollectionsFactory<TTracked>::NewObjectList(true);
  TTracked *a = Make(), *b = Make();
  list->AddRange({a, nullptr, b, nullptr});
  list->Pack();
  EXPECT_EQ(list->ToArray(), (std::vector<TTracked*>{a, b}));
  EXPECT_TRUE(FFreed.empty());
}

}  // namespace
