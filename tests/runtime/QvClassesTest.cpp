/*
 * Checks callback-driven sorting and searching, a string list that owns its objects, a sorted list
 * of interfaces and the functions that create lists. Ownership is measured from outside: markers
 * add to a counter owned by the test when they are destroyed, and reference counts are read before
 * and after a list's life. Several tests run code from a destructor or change handler that alters
 * the list in the middle of a step, then compare the surviving lines with the number of objects
 * gone. Scopes and declaration order matter throughout, because they decide what is destroyed
 * first and who holds the last reference.
 */
#include "runtime/QvClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "runtime/VariantARC.h"

namespace {

using vcl::Integer;
using vcl::IPtr;
using vcl::IInterface;

// Each destruction adds one to the counter given at construction, so a double free or a leak shows
// up as a wrong total. The counter is held by reference and must outlive the marker.
class TMarker : public vcl::TObject {
  VCL_CLASS(TMarker, vcl::TObject)
 public:
  explicit TMarker(int& ADead) : FDead(ADead) {}
  ~TMarker() override { ++FDead; }

 private:
  int& FDead;
};

// Adds no behaviour of its own; the tests compare its interface pointer for identity and read its
// reference count.
class TToken : public vcl::TInterfacedObject {
  VCL_CLASS(TToken, vcl::TInterfacedObject)
};

// ---- sorting and searching by callbacks ----

struct Sortable {
  std::vector<int> items;
  // Counts callback calls rather than real changes, so exchanging a position with itself counts
  // too.
  int exchanges = 0;
};

// The sort knows the data only as an opaque pointer plus positions. The checked at() turns a
// position outside the vector into an exception, and a negative one as well, since the cast to
// size_t makes it huge.
void ExchangeItems(void* AD, Integer AI, Integer AJ) {
  auto* s = static_cast<Sortable*>(AD);
  std::swap(s->items.at(static_cast<size_t>(AI)), s->items.at(static_cast<size_t>(AJ)));
  ++s->exchanges;
}
Integer CompareItems(void* AD, Integer AI, Integer AJ) {
  auto* s = static_cast<Sortable*>(AD);
  const int a = s->items.at(static_cast<size_t>(AI)), b = s->items.at(static_cast<size_t>(AJ));
  // Compares instead of subtracting, so the sign is right even for values whose difference would
  // overflow.
  return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(QvClassesSort, QuickSortOrdersTheRangeWithEitherCompareForm) {
  static const std::vector<std::vector<int>> inputs = {
      {}, {1}, {2, 1}, {3, 1, 2}, {5, 5, 5, 5}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 1, 4, 2, 8, 0, 8, 3, 1}};
  for (const auto& input : inputs) {
    Sortable s{input};
    // Both bounds are inclusive. The size is cast before 1 is subtracted, so an empty input gives
    // the range 0 to -1 and not a wrapped unsigned value.
    qrl::QuickSort(0, static_cast<Integer>(input.size()) - 1, &s, ExchangeItems, CompareItems);
    EXPECT_TRUE(std::is_sorted(s.items.begin(), s.items.end())) << input.size();

    Sortable m{input};
    int calls = 0;
    // The closure form wraps the same comparison, so both runs must end in the same order; the
    // wrapper also counts how often it is asked.
    qrl::QuickSort(0, static_cast<Integer>(input.size()) - 1, &m, ExchangeItems,
                   qrl::TQvSortCompareMethod([&](void* AD, Integer AI, Integer AJ) {
                     ++calls;
                     return CompareItems(AD, AI, AJ);
                   }));
    EXPECT_EQ(m.items, s.items);
    if (input.empty()) {
      EXPECT_EQ(calls, 0) << "an empty range probes nothing";
    }
  }
}

TEST(QvClassesSort, QuickSortTouchesOnlyItsRange) {
  Sortable s{{9, 3, 2, 1, 0}};
  // Only positions 1 to 3 take part: 3, 2, 1 become 1, 2, 3, while 9 and 0 stay at the ends
  // although the whole vector is then not in order.
  qrl::QuickSort(1, 3, &s, ExchangeItems, CompareItems);
  EXPECT_EQ(s.items, (std::vector<int>{9, 1, 2, 3, 0}));
  Sortable one{{7}};
  // An exchange callback must therefore cope with two equal positions.
  qrl::QuickSort(0, 0, &one, ExchangeItems, CompareItems);
  EXPECT_EQ(one.exchanges, 1) << "a position is exchanged with itself too";
}

// Returns a pointer into the vector, which BinarySearch hands on to CompareKey as the item; it is
// valid only while the vector isn't resized.
void* GetItem(void* AD, Integer AI) { return &static_cast<std::vector<int>*>(AD)->at(static_cast<size_t>(AI)); }
// The item comes first and the key second, so a negative result means the item sorts before the
// key. Swapping the two would reverse the search direction.
Integer CompareKey(void* AItem, void* AKey) {
  const int a = *static_cast<int*>(AItem), b = *static_cast<int*>(AKey);
  return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(QvClassesSort, BinarySearchFindsOrGivesTheInsertionPlace) {
  std::vector<int> items = {10, 20, 20, 30, 40};
  struct Row {
    int key;
    Integer result;
    bool found;
  };
  // A miss gives the place where the key would go: 25 falls between 20 at index 2 and 30 at index
  // 3, so the result is 3, and 99 gives 5, one past the last item.
  static const Row rows[] = {{5, 0, false}, {10, 0, true}, {25, 3, false}, {30, 3, true}, {40, 4, true}, {99, 5, false}};
  for (const Row& row : rows) {
    int key = row.key;
    // Starts as the opposite of the expected answer, so a search that left the flag unwritten
    // would fail.
    vcl::Boolean found = !row.found;
    EXPECT_EQ(qrl::BinarySearch(&items, &key, static_cast<Integer>(items.size()), GetItem, CompareKey, found), row.result)
        << row.key;
    EXPECT_EQ(found, row.found) << row.key;
  }
  int key = 20;
  vcl::Boolean found = false;
  const Integer hit = qrl::BinarySearch(&items, &key, 5, GetItem, CompareKey, found);
  EXPECT_TRUE(found);
  // With equal keys either position is accepted; callers can't rely on getting the first one.
  EXPECT_TRUE(hit == 1 || hit == 2);
  std::vector<int> none;
  found = true;
  EXPECT_EQ(qrl::BinarySearch(&none, &key, 0, GetItem, CompareKey, found), 0);
  EXPECT_FALSE(found);
}

// ---- the owning string list ----

class TWatcher : public vcl::TObject {
 public:
  // Bound to both OnChanging and OnChange, so one replacement adds two to the count.
  void Changed(vcl::TObject*) { ++calls; }
  int calls = 0;
};

TEST(QvObjectStringList, FreesEveryObjectThatLeaves) {
  int dead = 0;
  TWatcher watcher;
  {
    qrl::TQvObjectStringList list;
    list.AddObject(u"a", new TMarker(dead));
    list.AddObject(u"b", new TMarker(dead));
    list.AddObject(u"c", new TMarker(dead));
    list.AddObject(u"d", nullptr);
    auto* kept = list.GetObject(0);
    list.PutObject(0, kept);
    EXPECT_EQ(dead, 0) << "storing the object already there keeps it alive";
    list.PutObject(0, new TMarker(dead));
    EXPECT_EQ(dead, 1) << "the replaced one is freed";
    list.Delete(1);
    EXPECT_EQ(dead, 2);
    // After the deletion above, the lines are a, c and d, so index 2 is d.
    list.Delete(2);  // a line without object
    EXPECT_EQ(dead, 2);
    EXPECT_THROW(list.PutObject(5, nullptr), vcl::EStringListError);
    list.Clear();
    EXPECT_EQ(dead, 4);
    list.AddObject(u"e", new TMarker(dead));
    list.OnChange = vcl::TNotifyEvent(&watcher, &TWatcher::Changed);
    list.OnChanging = vcl::TNotifyEvent(&watcher, &TWatcher::Changed);
    // Storing null frees the object of e, the fifth to go, and fires both events; the next call
    // fires them again for a total of four.
    list.PutObject(0, nullptr);
    EXPECT_EQ(watcher.calls, 2);
    list.PutObject(0, new TMarker(dead));
  }
  EXPECT_EQ(dead, 6) << "what is left goes with the list";
  EXPECT_EQ(watcher.calls, 4) << "the handlers are dropped before the list frees its objects";
}

// One object attached to two lines is freed once, when its last line lets go of it; never while
// another line still holds it.
TEST(QvObjectStringList, AnObjectOnTwoLinesGoesWithItsLastLine) {
  struct TRow {
    const char* Name;
    void (*step)(qrl::TQvObjectStringList&);  // lets go of one of the two lines' object, or both
    bool BothGo;
  };
  const TRow rows[] = {
      {"delete", [](qrl::TQvObjectStringList& AL) { AL.Delete(0); }, false},
      {"replace", [](qrl::TQvObjectStringList& AL) { AL.PutObject(1, nullptr); }, false},
      {"clear", [](qrl::TQvObjectStringList& AL) { AL.Clear(); }, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    int dead = 0;
    {
      qrl::TQvObjectStringList list;
      auto* shared = new TMarker(dead);
      list.AddObject(u"a", shared);
      list.AddObject(u"b", shared);
      list.AddObject(u"c", new TMarker(dead));
      row.step(list);
      // Clearing frees the shared object once and the one of c, which makes 2. In the other rows
      // one line still holds the shared object, so nothing has gone yet.
      EXPECT_EQ(dead, row.BothGo ? 2 : 0);
      if (!row.BothGo) EXPECT_GE(list.IndexOfObject(shared), 0);
    }
    EXPECT_EQ(dead, 2) << "each object freed once, when the list went";
  }
}

// A change handler that deletes a line while a line is deleted or the list cleared is told once the
// list has done so: the line asked for goes with its object, and so does the handler's.
TEST(QvObjectStringList, AHandlerDeletingALineMeetsTheDeletionDone) {
  struct THandler {
    qrl::TQvObjectStringList* List = nullptr;
    bool Done = false;
    void Changed(vcl::TObject*) {
      // Done is set before the nested Delete, so the notification which that deletion raises
      // doesn't recurse. The count check covers Clear, where no line is left to delete.
      if (!std::exchange(Done, true) && List->Count() > 0) List->Delete(0);
    }
  };
  static const struct {
    const char* name;
    void (*change)(qrl::TQvObjectStringList&);
    const char16_t* left;
  } rows[] = {
      {"Delete", [](qrl::TQvObjectStringList& AL) { AL.Delete(1); }, u"c"},
      {"Clear", [](qrl::TQvObjectStringList& AL) { AL.Clear(); }, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int dead = 0;
    {
      qrl::TQvObjectStringList list;
      for (const char16_t* s : {u"a", u"b", u"c"}) list.AddObject(s, new TMarker(dead));
      THandler handler{&list};
      list.OnChange = vcl::TNotifyEvent(&handler, &THandler::Changed);
      row.change(list);
      // The handler is declared after the list and so is destroyed before it; clearing the event
      // keeps the list from holding a pointer to a handler that is gone.
      list.OnChange = nullptr;
      EXPECT_TRUE(handler.Done);
      EXPECT_EQ(list.CommaText(), row.left);
      EXPECT_EQ(dead, 3 - list.Count()) << "every line gone took its object, no other";
      for (Integer i = 0; i < list.Count(); ++i) EXPECT_NE(list.GetObject(i), nullptr);
    }
    EXPECT_EQ(dead, 3);
  }
}

// An object whose going deletes or adds a line, while its own line is deleted, the list cleared or
// the list freed: the line asked for goes with its object, no other line is taken for it, and every
// object is freed once.
TEST(QvObjectStringList, AnObjectWhoseGoingChangesTheListFindsTheStepDone) {
  // The derived destructor body runs before that of TMarker, so OnGone changes the list while this
  // object isn't yet counted as dead.
  struct TGoing : TMarker {
    using TMarker::TMarker;
    std::function<void()> OnGone;
    ~TGoing() override {
      // Calling an empty std::function throws, and an exception leaving a destructor ends the
      // program, so the check is needed whenever no action was set.
      if (OnGone) OnGone();
    }
  };
  static const struct {
    const char* name;
    bool adds;      // the going of b inserts a line "late" with an object (else it deletes line 0)
    bool destroys;  // the step is the list's end (else it is step)
    void (*step)(qrl::TQvObjectStringList&);
    const char16_t* left;
  } rows[] = {
      {"Delete, deletes another line", false, false, [](qrl::TQvObjectStringList& AL) { AL.Delete(1); },
       u"c"},
      {"Delete, adds a line", true, false, [](qrl::TQvObjectStringList& AL) { AL.Delete(1); }, u"late,a,c"},
      {"Clear, adds a line", true, false, [](qrl::TQvObjectStringList& AL) { AL.Clear(); }, u"late"},
      {"list freed, adds a line", true, true, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int dead = 0;
    {
      auto list = std::make_unique<qrl::TQvObjectStringList>();
      // The closures need the plain pointer: reset() makes the unique_ptr null before it destroys
      // the list, so going through the smart pointer would fail in the row that frees the list.
      qrl::TQvObjectStringList* raw = list.get();
      auto* b = new TGoing(dead);
      list->AddObject(u"a", new TMarker(dead));
      list->AddObject(u"b", b);
      list->AddObject(u"c", new TMarker(dead));
      if (row.adds)
        b->OnGone = [raw, &dead] { raw->InsertObject(0, u"late", new TMarker(dead)); };
      else
        b->OnGone = [raw] { raw->Delete(0); };
      if (row.destroys) {
        list.reset();
      } else {
        row.step(*list);
        EXPECT_EQ(list->CommaText(), row.left);
        for (Integer i = 0; i < list->Count(); ++i) EXPECT_NE(list->GetObject(i), nullptr) << i;
        // A row that adds creates four objects in all. For Delete with an added line, three lines
        // remain and one object is dead; for Clear, only "late" remains and three are dead.
        EXPECT_EQ(dead, (row.adds ? 4 : 3) - list->Count()) << "every line gone took its object, no other";
      }
    }
    EXPECT_EQ(dead, row.adds ? 4 : 3) << "every object freed once";
  }
}

TEST(QvObjectStringList, MoveCarriesTheObjectAlongWithItsLine) {
  int dead = 0;
  {
    qrl::TQvObjectStringList list;
    TMarker* a = new TMarker(dead);
    TMarker* b = new TMarker(dead);
    list.AddObject(u"a", a);
    list.AddObject(u"b", b);
    list.AddObject(u"c", nullptr);
    list.Move(0, 2);
    EXPECT_EQ(dead, 0) << "a moved line keeps its object";
    EXPECT_EQ(list.CommaText(), u"b,c,a");
    EXPECT_EQ(list.GetObject(2), a);
    // The order b, c, a becomes c, b, a.
    list.Move(1, 0);
    EXPECT_EQ(list.GetObject(1), b);
    EXPECT_EQ(list.GetObject(2), a);
    // With three lines the highest target is 2, so a position one past the end is refused.
    EXPECT_THROW(list.Move(0, 3), vcl::EStringListError);
    EXPECT_EQ(list.GetObject(1), b) << "a refused move changes nothing";
    list.Delete(2);
    EXPECT_EQ(dead, 1) << "the moved object is still the list's to free";
  }
  EXPECT_EQ(dead, 2) << "each object is freed once";
}

// ---- the sorted interface list ----

TEST(QvSortedInterfaceList, KeysSortWhileObjectIndexesStayPut) {
  qrl::TQvSortedInterfaceList list;
  IPtr<IInterface> x = vcl::New<TToken>().As<IInterface>(), y = vcl::New<TToken>().As<IInterface>(),
                   z = vcl::New<TToken>().As<IInterface>();
  // Add returns the object index, the slot taken in order of arrival, and not the sorted position.
  // Key a gets slot 1 below although it sorts to position 0.
  EXPECT_EQ(list.Add(u"b", x), 0);
  EXPECT_EQ(list.Add(u"a", y), 1);
  EXPECT_EQ(list.Items(0), u"a");
  EXPECT_EQ(list.Objects(0), y);
  EXPECT_EQ(list.GetObjectByObjectIndex(0), x);
  EXPECT_EQ(list.FindObject(u"b"), x);
  EXPECT_EQ(list.FindObject(u"B"), x) << "keys compare as the string list does (case-blind)";
  EXPECT_EQ(list.FindObject(u"q"), nullptr);
  // Takes a sorted position despite the name: b is at position 1 and its interface lies in slot 0.
  EXPECT_EQ(list.FindObjectByKey(1), x);
  EXPECT_EQ(list.GetObjectIndexOf(u"a"), 1);
  Integer at = -5;
  EXPECT_TRUE(list.Find(u"b", at));
  EXPECT_EQ(at, 1);
  EXPECT_FALSE(list.Find(u"c", at));
  // A miss writes -1, not an insertion place as BinarySearch does.
  EXPECT_EQ(at, -1);

  list.Delete(u"a");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetObjectByObjectIndex(1), nullptr) << "the slot is emptied, not removed";
  // The slot emptied by deleting a is not reused, so object indexes handed out earlier keep their
  // meaning.
  EXPECT_EQ(list.Add(u"c", z), 2);
  list.Delete(u"absent");
  EXPECT_EQ(list.Count(), 2);
  // Position 0 now holds b, whose slot is 0, so the new interface shows up under object index 0.
  list.SetObjects(0, y);
  EXPECT_EQ(list.GetObjectByObjectIndex(0), y);
  list.Delete(0);
  EXPECT_EQ(list.Items(0), u"c");
  // Asking for the index of an absent key throws, whereas FindObject gives null and Delete by key
  // does nothing.
  EXPECT_THROW(list.GetObjectIndexOf(u"b"), vcl::EStringListError);
  EXPECT_THROW(list.GetObjectByObjectIndex(3), vcl::EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear drops the slots themselves, so an index that was valid before now throws instead of
  // giving null.
  EXPECT_THROW(list.GetObjectByObjectIndex(0), vcl::EListError);
}

TEST(QvSortedInterfaceList, DuplicatesFollowTheChosenPolicy) {
  IPtr<IInterface> x = vcl::New<TToken>().As<IInterface>(), y = vcl::New<TToken>().As<IInterface>();
  {
    qrl::TQvSortedInterfaceList list;  // dupError
    list.Add(u"k", x);
    EXPECT_THROW(list.Add(u"k", y), vcl::EStringListError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetObjectByObjectIndex(1), y) << "the refused key leaves its interface in a slot";
  }
  {
    qrl::TQvSortedInterfaceList list(vcl::dupAccept);
    list.Add(u"k", x);
    list.Add(u"k", y);
    EXPECT_EQ(list.Count(), 2);
    // A sorted list puts an accepted duplicate before the equal keys: the first match is y.
    EXPECT_EQ(list.FindObject(u"k"), y) << "the first match";
    // Removes only the first match, y in slot 1; x keeps slot 0 and becomes what the key finds.
    list.Delete(u"k");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetObjectByObjectIndex(1), nullptr);
    EXPECT_EQ(list.FindObject(u"k"), x);
  }
  {
    qrl::TQvSortedInterfaceList list(vcl::dupIgnore);
    list.Add(u"k", x);
    // The returned index is that of the ignored interface; the key itself still leads to slot 0
    // and x.
    EXPECT_EQ(list.Add(u"k", y), 1) << "the slot is taken all the same";
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.FindObject(u"k"), x);
  }
}

/// An object that runs OnGone when it goes.
struct TGoing : vcl::TInterfacedObject {
  std::function<void()> OnGone;
  ~TGoing() override {
    if (OnGone) OnGone();
  }
};

// The interface a step lets go of may be the last reference to an object whose going changes the
// list (deletes another key, adds one): the step is done first, so it takes the key it was given.
TEST(QvSortedInterfaceList, AnInterfaceWhoseGoingChangesTheListFindsTheStepDone) {
  static const struct {
    const char* name;
    bool adds;  // b's going adds key "late" (else it deletes key "a")
    void (*step)(qrl::TQvSortedInterfaceList&);
    std::vector<std::string> keys;  // each still holding its own interface
  } rows[] = {
      {"delete by key", false, [](qrl::TQvSortedInterfaceList& AL) { AL.Delete(u"b"); }, {"c", "d"}},
      {"delete by position", false, [](qrl::TQvSortedInterfaceList& AL) { AL.Delete(1); }, {"c", "d"}},
      {"delete adds",
       true,
       [](qrl::TQvSortedInterfaceList& AL) { AL.Delete(u"b"); },
       {"a", "c", "d", "late"}},
      {"replace adds",
       true,
       [](qrl::TQvSortedInterfaceList& AL) { AL.SetObjects(1, nullptr); },
       {"a", "b", "c", "d", "late"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared before the list so that it outlives it. Keys a to d fill entries 0 to 3 in the
    // order their slots are given out, and "late" is appended as entry 4 to match its slot.
    std::vector<IPtr<IInterface>> own;  // what each key was given, by object index
    qrl::TQvSortedInterfaceList list;
    for (const char16_t* key : {u"a", u"b", u"c", u"d"}) {
      IPtr<TGoing> o = vcl::New<TGoing>();
      // The string_view makes this a comparison of text; two plain character pointers would be
      // compared by address.
      if (key == std::u16string_view(u"b")) {
        if (row.adds)
          o->OnGone = [&list, &own] {
            own.push_back(vcl::New<TToken>().As<IInterface>());
            list.Add(u"late", own.back());
          };
        else
          o->OnGone = [&list] { list.Delete(u"a"); };
      }
      list.Add(key, o.As<IInterface>());
      // The local pointer o ends with each pass. Every object but b's is also kept here, so b's
      // alone dies when the step drops it.
      if (key != std::u16string_view(u"b"))
        own.push_back(o.As<IInterface>());
      else
        own.push_back(nullptr);  // only the list holds b's interface
    }
    row.step(list);
    std::vector<std::string> keys;
    for (Integer i = 0; i < list.Count(); ++i) {
      keys.push_back(vcl::StringToUtf8(list.Items(i)));
      if (keys.back() != "b") {
        // Looks up the expected interface by object index, so a key that ended up with another
        // key's slot is noticed even when the keys themselves are right.
        EXPECT_EQ(list.Objects(i), own[static_cast<size_t>(list.GetObjectIndexOf(list.Items(i)))])
            << keys.back();
      }
    }
    EXPECT_EQ(keys, row.keys);
  }
}

// An interface whose going, while the list itself goes, changes the list (takes its own key out, as
// an object that unregisters itself does, empties the list, or adds a key) meets a list it can
// still use, and what it adds goes with the list.
TEST(QvSortedInterfaceList, AnInterfaceWhoseGoingChangesTheListWhileItGoes) {
  static const struct {
    const char* name;
    void (*going)(qrl::TQvSortedInterfaceList&);
  } rows[] = {
      {"takes its key out", [](qrl::TQvSortedInterfaceList& AL) { AL.Delete(u"b"); }},
      {"takes another key out", [](qrl::TQvSortedInterfaceList& AL) { AL.Delete(u"c"); }},
      {"empties the list", [](qrl::TQvSortedInterfaceList& AL) { AL.Clear(); }},
      {"adds a key", [](qrl::TQvSortedInterfaceList& AL) { AL.Add(u"late", vcl::New<TToken>().As<IInterface>()); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    IPtr<IInterface> kept = vcl::New<TToken>().As<IInterface>();
    // A plain view of the same object for reading its count; it adds no reference and relies on
    // kept to hold the object alive.
    auto* counted = dynamic_cast<vcl::TInterfacedObject*>(kept.get());
    {
      qrl::TQvSortedInterfaceList list;
      list.Add(u"a", kept);
      // Declared after the list, so this reference is released first at the end of the scope. The
      // list then holds the last one, and OnGone runs while the list is being destroyed.
      IPtr<TGoing> b = vcl::New<TGoing>();
      b->OnGone = [&list, going = row.going] { going(list); };
      list.Add(u"b", b.As<IInterface>());
      list.Add(u"c", kept);
      // Together with a and c, nine keys share the one object, so a reference skipped during
      // destruction would leave the count above 1.
      for (const char16_t* key : {u"d", u"e", u"f", u"g", u"h", u"i", u"j"}) list.Add(key, kept);
    }
    EXPECT_EQ(counted->RefCount(), 1) << "the list let go of every reference it held";
  }
}

TEST(QvSortedInterfaceList, ReleasesItsInterfacesAndCastsItself) {
  IPtr<IInterface> x = vcl::New<TToken>().As<IInterface>();
  auto* counted = dynamic_cast<vcl::TInterfacedObject*>(x.get());
  {
    qrl::TQvSortedInterfaceList list;
    list.Add(u"a", x);
    // One reference is held by x and one by the list.
    EXPECT_EQ(counted->RefCount(), 2);
    EXPECT_EQ(list.QvToNativeInt(), reinterpret_cast<vcl::NativeInt>(&list));
    EXPECT_EQ(list.ToScriptingInstance(), list.QvToNativeInt());
    EXPECT_EQ(list.ToPointer(), static_cast<void*>(&list));
  }
  EXPECT_EQ(counted->RefCount(), 1);

  qrl::InitializeVariantARCUnit();
  // Ownership passes to the variant made below, so there is no delete here; the address is only
  // compared while the variant still holds the list.
  auto* owned = new qrl::TQvSortedInterfaceList;
  owned->Add(u"a", x);
  vcl::Variant v = owned->ToARCScriptingInstance();
  EXPECT_EQ(vcl::VarAsType(v, vcl::varInt64).AsInt64(), reinterpret_cast<intptr_t>(owned));
  v.Clear();  // the script owned it: freed, releasing its interface
  EXPECT_EQ(counted->RefCount(), 1);
  qrl::TQvSortedInterfaceList local;
  bool freed = false;
  // This list lives on the stack, so a callback is given to run on release in place of freeing it.
  // The callback only records that it was handed this very list.
  vcl::Variant w = local.ToARCScriptingInstance([&](vcl::TObject* AO) { freed = AO == &local; });
  w.Clear();
  EXPECT_TRUE(freed);
  // Comes after both variants are cleared, so no scripting instance made here is still held.
  qrl::FinalizeVariantARCUnit();
}

TEST(QvClassesLists, CreationFunctionsGiveFreshListsWithTheAskedOwnership) {
  auto strings = qrl::CreateStringList();
  EXPECT_EQ(strings->GetCount(), 0);
  auto list = qrl::CreateList();
  int x = 0;
  // The list stores the address of a local variable, which works only because it doesn't own what
  // it holds.
  list->Add(&x);
  EXPECT_EQ(list->Items(0), &x);
  int dead = 0;
  {
    auto owning = qrl::CreateObjectList(true);
    owning->Add(new TMarker(dead));
    owning->Add(new TMarker(dead));
    owning->Delete(0);
    EXPECT_EQ(dead, 1);
  }
  EXPECT_EQ(dead, 2);
  // A stack object: had the borrowing list freed it, the count would be 3. Its own destructor runs
  // after the last check and so doesn't disturb the totals.
  TMarker stay(dead);
  {
    auto borrowing = qrl::CreateObjectList(false);
    borrowing->Add(&stay);
  }
  EXPECT_EQ(dead, 2);
  // An object whose going adds another one while the owning list goes: that one goes too.
  struct TAdding : TMarker {
    // Keeps its own reference to the counter because the one in TMarker is private.
    TAdding(int& ADead, vcl::TObjectList& AList) : TMarker(ADead), Dead(ADead), List(AList) {}
    ~TAdding() override { List.Add(new TMarker(Dead)); }
    int& Dead;
    vcl::TObjectList& List;
  };
  {
    auto owning = qrl::CreateObjectList(true);
    owning->Add(new TAdding(dead, *owning));
  }
  // The count was 2; the object put in adds one, and the marker it adds while the list goes adds
  // another.
  EXPECT_EQ(dead, 4);
}

}  // namespace
