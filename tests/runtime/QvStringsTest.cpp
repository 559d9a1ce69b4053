// Tests of the string list with data values and its thread-safe wrapper (QvStrings).
#include "runtime/QvStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"

namespace qrl {
namespace {

using vcl::IPtr;
using vcl::String;
using V = std::vector<Integer>;
using S = std::vector<String>;

// Fills a new list by AddData in the order given. The list starts unsorted, so the order stays and
// repeated strings are all kept; a test that needs sorting turns it on afterwards.
IPtr<IQvStrings<Integer>> Make(std::initializer_list<std::pair<const char16_t*, Integer>> AEntries) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  for (const auto& [s, v] : AEntries) list->AddData(s, v);
  return list;
}

// Each value has to move with its string. Sorting turns b=1, a=2 into a=2, b=1; with c=3 added,
// exchanging 0 and 2 gives c, b, a with 3, 1, 2, and moving entry 0 to 1 gives b, c, a with 1, 3,
// 2.
TEST(QvStringsTest, ValuesFollowTheirStringsThroughSortExchangeAndMove) {
  auto list = Make({{u"b", 1}, {u"a", 2}});
  list->SetSorted(true);
  EXPECT_EQ(list->ToStringArray(), (S{u"a", u"b"}));
  EXPECT_EQ(list->ToDataValuesArray(), (V{2, 1}));
  EXPECT_EQ(list->IndexOfData(1), 1);
  list->SetSorted(false);
  list->AddData(u"c", 3);
  list->Exchange(0, 2);
  EXPECT_EQ(list->ToDataValuesArray(), (V{3, 1, 2}));
  list->Move(0, 1);
  EXPECT_EQ(list->ToStringArray(), (S{u"b", u"c", u"a"}));
  EXPECT_EQ(list->ToDataValuesArray(), (V{1, 3, 2}));
  list->SetDataValue(0, 9);
  EXPECT_EQ(list->GetDataValue(0), 9);
}

TEST(QvStringsTest, AStringTheListDoesNotTakeLeavesNoValue) {
  auto list = Make({{u"a", 2}});
  // Duplicates are looked for only while the list is sorted, and by default a repeat is ignored:
  // AddData returns the position of the string already there and the value 9 is dropped with the
  // repeat.
  list->SetSorted(true);
  EXPECT_EQ(list->AddData(u"A", 9), 0);  // ignored: case-blind duplicate
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetDataValue(0), 2);
  EXPECT_EQ(list->IndexOfData(9), -1);
  list->SetDuplicates(vcl::dupError);
  EXPECT_THROW(list->AddData(u"a", 7), vcl::EStringListError);
  // z is no duplicate; InsertData and SetString are refused because a sorted list chooses the
  // positions itself. The refused value 8 must leave no trace in the look-ups.
  EXPECT_THROW(list->InsertData(0, u"z", 8), vcl::EStringListError);
  EXPECT_THROW(list->SetString(0, u"z"), vcl::EStringListError);
  EXPECT_EQ(list->IndexOfData(7), -1);
  EXPECT_EQ(list->IndexOfData(8), -1);
  list->AddData(u"b", 5);  // positions stay dense: the new value is found
  EXPECT_EQ(list->IndexOfData(5), 1);
}

// Deleting x moves y and z down to 0 and 1, and their values with them; w=4 then comes in at 2,
// and deleting z leaves y=2 and w=4. With two entries left, 2 and -1 are both out of range and
// change nothing.
TEST(QvStringsTest, DeleteRenumbersTheRemainingValues) {
  auto list = Make({{u"x", 1}, {u"y", 2}, {u"z", 3}});
  list->Delete(0);
  EXPECT_EQ(list->ToDataValuesArray(), (V{2, 3}));
  list->AddData(u"w", 4);
  list->Delete(1);
  EXPECT_EQ(list->ToStringArray(), (S{u"y", u"w"}));
  EXPECT_EQ(list->ToDataValuesArray(), (V{2, 4}));
  EXPECT_THROW(list->Delete(2), vcl::EStringListError);
  EXPECT_THROW(list->GetDataValue(-1), vcl::EStringListError);
  EXPECT_EQ(list->GetCount(), 2);
}

TEST(QvStringsTest, ReplacingTheTextGivesEveryStringTheEmptyValue) {
  auto list = Make({{u"a", 5}, {u"b", 6}});
  list->SetTextStr(u"x\r\ny\r\n");
  EXPECT_EQ(list->ToDataValuesArray(), (V{0, 0}));
  list->SetCommaText(u"p,q,r");
  EXPECT_EQ(list->ToDataValuesArray(), (V{0, 0, 0}));
  vcl::TBytesStream stream(vcl::TBytes{'1', '\n', '2', '\n', '3'});
  // The 4 set here must go with the old strings: if it lingered, the look-up of 4 at the end would
  // give 2 instead of the new entry's 3.
  list->SetDataValue(2, 4);
  list->LoadFromStream(stream);
  EXPECT_EQ(list->ToStringArray(), (S{u"1", u"2", u"3"}));
  // All three strings hold 0, and the look-up gives the first of them.
  EXPECT_EQ(list->IndexOfData(0), 0);
  list->AddData(u"4", 4);
  EXPECT_EQ(list->IndexOfData(4), 3);
}

// A replacement of every string that the list refuses half-way (a sorted list that refuses
// duplicates meets one) leaves the strings it took, each with a value of its own.
TEST(QvStringsTest, AReplacementRefusedHalfWayLeavesEveryStringAValueOfItsOwn) {
  static const struct {
    const char* name;
    void (*replace)(IQvStrings<Integer>&);
  } rows[] = {
      {"SetTextStr", [](IQvStrings<Integer>& AL) { AL.SetTextStr(u"c\r\nd\r\nc\r\n"); }},
      {"SetCommaText", [](IQvStrings<Integer>& AL) { AL.SetCommaText(u"c,d,c"); }},
      {"SetDelimitedText", [](IQvStrings<Integer>& AL) { AL.SetDelimitedText(u"c,d,c"); }},
      {"LoadFromStream",
       [](IQvStrings<Integer>& AL) {
         vcl::TBytesStream stream(vcl::TBytes{'c', '\n', 'd', '\n', 'c'});
         AL.LoadFromStream(stream);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto list = Make({{u"a", 5}, {u"b", 6}});
    // In each row c and d are taken and the second c is refused, so two strings stay, both with
    // value 0. Setting 7 on the first must not show on the second, which proves that they do not
    // share a value.
    list->SetDuplicates(vcl::dupError);
    list->SetSorted(true);
    EXPECT_THROW(row.replace(*list), vcl::EStringListError);
    ASSERT_EQ(list->ToStringArray(), (S{u"c", u"d"}));
    EXPECT_EQ(list->ToDataValuesArray(), (V{0, 0}));
    list->SetDataValue(0, 7);
    EXPECT_EQ(list->ToDataValuesArray(), (V{7, 0}));
    // e sorts to position 2, after c and d. Deleting c then drops the 7 and leaves d=0 and e=9.
    list->AddData(u"e", 9);
    EXPECT_EQ(list->IndexOfData(9), 2);
    list->Delete(0);
    EXPECT_EQ(list->ToDataValuesArray(), (V{0, 9}));
  }
  // A load that fails before the strings change keeps them and their values.
  auto kept = Make({{u"a", 5}, {u"b", 6}});
  EXPECT_THROW(kept->LoadFromFile(u"/nonexistent-folder/none.txt"), vcl::Exception);
  EXPECT_EQ(kept->ToDataValuesArray(), (V{5, 6}));
}

// A change handler is told once per operation, when every string has its value again.
TEST(QvStringsTest, ChangeHandlersSeeEveryValueOncePerOperation) {
  // Reads the whole list from inside the notification, so a value not yet in place at that moment
  // shows up as a wrong snapshot.
  struct TWatcher {
    IQvStrings<Integer>* List = nullptr;
    std::vector<V> Seen;
    void Changed(vcl::TObject*) { Seen.push_back(List->ToDataValuesArray()); }
  };
  static const struct {
    const char* name;
    void (*change)(IQvStrings<Integer>&);
    std::vector<Integer> seen;
  } rows[] = {
      {"Delete", [](IQvStrings<Integer>& AL) { AL.Delete(0); }, {2, 3, 4}},
      {"SetValue empty", [](IQvStrings<Integer>& AL) { AL.SetValue(u"w", u""); }, {1, 2, 3}},
      {"SetValueFromIndex empty", [](IQvStrings<Integer>& AL) { AL.SetValueFromIndex(1, u""); }, {1, 3, 4}},
      {"SetTextStr", [](IQvStrings<Integer>& AL) { AL.SetTextStr(u"p\r\nq"); }, {0, 0}},
      {"SetCommaText", [](IQvStrings<Integer>& AL) { AL.SetCommaText(u"p,q,r"); }, {0, 0, 0}},
      {"LoadFromStream",
       [](IQvStrings<Integer>& AL) {
         vcl::TBytesStream stream(vcl::TBytes{'p'});
         AL.LoadFromStream(stream);
       },
       {0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto list = Make({{u"x", 1}, {u"y", 2}, {u"z", 3}, {u"w=1", 4}});
    TWatcher watcher;
    watcher.List = list.get();
    list->SetOnChange(vcl::TNotifyEvent(&watcher, &TWatcher::Changed));
    row.change(*list);
    // The expected vector has exactly one snapshot, so a second notification fails the row just as
    // a wrong value does.
    EXPECT_EQ(watcher.Seen, std::vector<V>{row.seen});
    list->SetOnChange(nullptr);
  }
}

// A change handler that raises once the string is in (a veto after the fact) leaves the string
// with its value, and one that adds a string while the list is cleared gives it a value that stays.
TEST(QvStringsTest, AStringAHandlerRaisedOnOrAddedKeepsAValueOfItsOwn) {
  struct TWatcher {
    IQvStrings<Integer>* List = nullptr;
    bool Raise = false;
    bool AddOnce = false;
    void Changed(vcl::TObject*) {
      if (Raise) throw vcl::Exception(u"refused");
      // The flag is cleared before the add, because AddData notifies this same handler again and
      // would otherwise recurse.
      if (std::exchange(AddOnce, false)) List->AddData(u"kept", 42);
    }
  };
  static const struct {
    const char* name;
    void (*add)(IQvStrings<Integer>&);
  } rows[] = {
      {"AddData", [](IQvStrings<Integer>& AL) { AL.AddData(u"b", 2); }},
      {"InsertData", [](IQvStrings<Integer>& AL) { AL.InsertData(1, u"b", 2); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto list = Make({{u"a", 1}});
    TWatcher watcher{list.get(), true};
    list->SetOnChange(vcl::TNotifyEvent(&watcher, &TWatcher::Changed));
    // The exception comes after b has gone in, so b stays with the value 2 given for it; c then
    // lands at 2, and the write to position 1 must reach b alone.
    EXPECT_THROW(row.add(*list), vcl::Exception);
    watcher.Raise = false;
    list->AddData(u"c", 3);
    list->SetDataValue(1, 7);
    EXPECT_EQ(list->ToStringArray(), (S{u"a", u"b", u"c"}));
    EXPECT_EQ(list->ToDataValuesArray(), (V{1, 7, 3}));
    list->SetOnChange(nullptr);
  }

  auto list = Make({{u"a", 1}, {u"b", 2}, {u"c", 3}});
  TWatcher watcher{list.get(), false, true};
  list->SetOnChange(vcl::TNotifyEvent(&watcher, &TWatcher::Changed));
  // Clear notifies, the handler adds kept=42, and that entry survives the clearing. d=4 follows it
  // at 1, and setting 43 on position 0 must leave d as it is.
  list->Clear();
  list->AddData(u"d", 4);
  list->SetDataValue(0, 43);
  EXPECT_EQ(list->ToStringArray(), (S{u"kept", u"d"}));
  EXPECT_EQ(list->ToDataValuesArray(), (V{43, 4}));
  EXPECT_EQ(list->IndexOfData(43), 0);
  EXPECT_EQ(list->IndexOfData(4), 1);
  list->SetOnChange(nullptr);
}

// A handler told once a string is in that clears, deletes, adds or exchanges entries leaves every
// string with a value of its own, and the list goes on taking values.
TEST(QvStringsTest, EntriesAHandlerChangesAsAStringIsAddedKeepValuesOfTheirOwn) {
  struct THandler {
    IQvStrings<Integer>* List = nullptr;
    void (*Act)(IQvStrings<Integer>&) = nullptr;
    bool Done = false;
    void Changed(vcl::TObject*) {
      // Done is set before acting, since the action changes the list and can so come back here.
      // Only the first notification acts.
      if (!std::exchange(Done, true)) Act(*List);
    }
  };
  static const struct {
    const char* name;
    bool sorted;
    void (*add)(IQvStrings<Integer>&);
  } adds[] = {
      {"AddData", false, [](IQvStrings<Integer>& AL) { AL.AddData(u"d", 5); }},
      {"AddData to a sorted list", true, [](IQvStrings<Integer>& AL) { AL.AddData(u"d", 5); }},
      {"InsertData", false, [](IQvStrings<Integer>& AL) { AL.InsertData(2, u"d", 5); }},
  };
  static const struct {
    const char* name;
    void (*act)(IQvStrings<Integer>&);
  } handlers[] = {
      {"clears", [](IQvStrings<Integer>& AL) { AL.Clear(); }},
      {"clears and adds", [](IQvStrings<Integer>& AL) {
         AL.Clear();
         AL.AddData(u"p", 7);
         AL.AddData(u"q", 8);
       }},
      {"deletes", [](IQvStrings<Integer>& AL) { AL.Delete(0); }},
      {"adds", [](IQvStrings<Integer>& AL) { AL.AddData(u"b", 7); }},
      {"exchanges", [](IQvStrings<Integer>& AL) { AL.Exchange(0, 1); }},
  };
  for (const auto& add : adds) {
    for (const auto& handler : handlers) {
      SCOPED_TRACE(std::string(add.name) + ", the handler " + handler.name);
      auto list = Make({{u"g", 1}, {u"e", 2}, {u"c", 3}, {u"a", 4}});
      // InsertData runs only on an unsorted list, as a sorted one refuses it. In the sorted case
      // the handler can move the entry just added: d goes in at 2 among a, c, e, g, and the
      // handler's b pushes it to 3 before the outer add has returned.
      list->SetSorted(add.sorted);
      THandler told{list.get(), handler.act};
      list->SetOnChange(vcl::TNotifyEvent(&told, &THandler::Changed));
      EXPECT_NO_THROW(add.add(*list));
      list->SetOnChange(nullptr);
      EXPECT_TRUE(told.Done);
      list->AddData(u"z", 9);
      const Integer n = list->GetCount();
      // Distinct values are written to every position and read back: had two strings shared a
      // value, or one lost its own, a later write would show in the wrong place.
      for (Integer i = 0; i < n; ++i) list->SetDataValue(i, 100 + i);
      V expected;
      for (Integer i = 0; i < n; ++i) expected.push_back(100 + i);
      EXPECT_EQ(list->ToDataValuesArray(), expected);
      EXPECT_EQ(list->IndexOfData(100 + n - 1), n - 1);
    }
  }
}

// A change handler is told by the inner string list (its Sender) and may change that list itself: a
// line it adds there has the empty value until one is set, one it deletes takes its value out of
// the look-ups, and every entry can still be read, set, found and deleted.
TEST(QvStringsTest, LinesAHandlerChangesThroughItsSenderLeaveEveryEntryUsable) {
  struct THandler {
    void (*Act)(vcl::TStrings&) = nullptr;
    bool Done = false;
    void Changed(vcl::TObject* Sender) {
      // Sender is the inner list, so the action bypasses the outer list's own methods. Done keeps
      // the notification that the action itself causes from acting again.
      if (!std::exchange(Done, true)) Act(*static_cast<vcl::TStrings*>(Sender));
    }
  };
  static const struct {
    const char* name;
    void (*act)(vcl::TStrings&);
    S strings;
    V values;  // after the handler
  } rows[] = {
      {"adds", [](vcl::TStrings& AL) { AL.Add(u"x"); }, {u"a", u"b", u"x"}, {1, 2, 0}},
      {"inserts", [](vcl::TStrings& AL) { AL.Insert(0, u"x"); }, {u"x", u"a", u"b"}, {0, 1, 2}},
      {"deletes", [](vcl::TStrings& AL) { AL.Delete(0); }, {u"b"}, {2}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto list = Make({{u"a", 1}});
    THandler told{row.act};
    list->SetOnChange(vcl::TNotifyEvent(&told, &THandler::Changed));
    list->AddData(u"b", 2);
    list->SetOnChange(nullptr);
    ASSERT_TRUE(told.Done);
    EXPECT_EQ(list->ToStringArray(), row.strings);
    EXPECT_EQ(list->ToDataValuesArray(), row.values);
    for (Integer i = 0; i < list->GetCount(); ++i) EXPECT_EQ(list->GetDataValue(i), row.values[i]) << i;
    EXPECT_EQ(list->IndexOfData(2), list->IndexOf(u"b"));
    EXPECT_EQ(list->IndexOfData(1), list->IndexOf(u"a"));
    // After this b holds 1, and so does a where it still exists. The look-up gives the first
    // holder: a at 0 or 1 in the rows that add or insert, and b at 0 once a is deleted.
    list->SetDataValue(list->IndexOf(u"b"), 1);  // the value a deleted line held, too
    EXPECT_EQ(list->IndexOfData(1), list->IndexOf(u"a") >= 0 ? list->IndexOf(u"a") : list->IndexOf(u"b"));
    const Integer n = list->GetCount();
    for (Integer i = 0; i < n; ++i) list->SetDataValue(i, 10 + i);
    for (Integer i = 0; i < n; ++i) EXPECT_EQ(list->IndexOfData(10 + i), i);
    list->AddData(u"z", 9);
    list->Delete(0);
    V expected;
    // Position 0 is deleted, so the values from 11 on remain, followed by the 9 of z: 11, 12, 9
    // for three entries and just 9 for one.
    for (Integer i = 1; i < n; ++i) expected.push_back(10 + i);
    expected.push_back(9);
    EXPECT_EQ(list->ToDataValuesArray(), expected);
    while (list->GetCount() > 0) list->Delete(list->GetCount() - 1);
  }
}

// Values that are interfaces: the value a step lets go of may be the last reference to its object,
// whose going changes the list (deletes another entry, adds one). The list is whole when it goes:
// every entry keeps the value it was given.
TEST(QvStringsTest, AValueWhoseReleaseChangesTheListLeavesEveryEntryItsValue) {
  using TList = IPtr<IQvStrings<IPtr<vcl::IInterface>>>;
  // An object named by the entry it belongs to; its going may act on the list.
  struct TNamed : vcl::TInterfacedObject {
    String Name;
    std::function<void()> OnGone;
    // Runs as the last reference goes, which can be in the middle of a list operation; OnGone then
    // calls back into that same list.
    ~TNamed() override {
      if (OnGone) OnGone();
    }
  };
  const auto named = [](const String& AName, std::function<void()> AOnGone = nullptr) {
    IPtr<TNamed> o = vcl::New<TNamed>();
    o->Name = AName;
    o->OnGone = std::move(AOnGone);
    return IPtr<vcl::IInterface>(o);
  };
  const auto nameOf = [](const IPtr<vcl::IInterface>& AValue) {
    return AValue ? dynamic_cast<TNamed*>(AValue.get())->Name : String(u"-");
  };
  const auto deleteA = [](TList& AL) -> std::function<void()> {
    // The list is captured by reference, not counted, so the value it holds does not keep it alive
    // in a cycle.
    return [&AL] { AL->Delete(AL->IndexOf(u"a")); };
  };
  const auto addLate = [named](TList& AL) -> std::function<void()> {
    return [&AL, named] { AL->AddData(u"late", named(u"late")); };
  };
  static const struct {
    const char* name;
    bool adds;  // the going of b's value adds "late" (else it deletes a)
    void (*step)(TList&, const IPtr<vcl::IInterface>&);
    S strings;  // each holding the value named after it, "x" and "y" the empty value
  } rows[] = {
      {"delete", false, [](TList& AL, const IPtr<vcl::IInterface>&) { AL->Delete(1); }, {u"c", u"d", u"e"}},
      {"value set",
       false,
       [](TList& AL, const IPtr<vcl::IInterface>& AB) { AL->SetDataValue(1, AB); },
       {u"b", u"c", u"d", u"e"}},
      {"clear", true, [](TList& AL, const IPtr<vcl::IInterface>&) { AL->Clear(); }, {u"late"}},
      {"text set",
       true,
       [](TList& AL, const IPtr<vcl::IInterface>&) { AL->SetTextStr(u"x\r\ny\r\n"); },
       {u"x", u"y", u"late"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TList list = CFxCollectionsFactory<IPtr<vcl::IInterface>>::NewStrings();
    for (const char16_t* n : {u"a", u"b", u"c", u"d", u"e"})
      list->AddData(n, named(n, n == String(u"b") ? (row.adds ? addLate(list) : deleteA(list)) : nullptr));
    // Passes a second object named b, which just the value-set row stores. Replacing b's value
    // there frees the old object, whose going deletes a, so b, c, d, e stay with the new b in
    // place.
    row.step(list, named(u"b"));
    EXPECT_EQ(list->ToStringArray(), row.strings);
    for (Integer i = 0; i < list->GetCount(); ++i) {
      const String s = list->GetString(i);
      EXPECT_EQ(nameOf(list->GetDataValue(i)), s == u"x" || s == u"y" ? String(u"-") : s) << i;
    }
    list->Clear();
  }
}

// A change handler, stream or comparer that lets go of the last reference to the list (its owner
// replacing the list it is told of) leaves the operation under way to finish before the list goes.
TEST(QvStringsTest, ALetGoOfTheListWhileItChangesFinishesTheChangeFirst) {
  using TList = IPtr<IQvStrings<Integer>>;
  struct TDropping {
    TList* Owner;
    void Drop(vcl::TObject*) { *Owner = nullptr; }
  };
  // A stream that lets go of the list at its first read or write.
  class TDroppingStream : public vcl::TMemoryStream {
   public:
    TList* Owner = nullptr;
    Integer Read(void* ABuffer, Integer ACount) override {
      // Lets go before the base class does the work, so the rest of the load runs with no outside
      // reference to the list. With Owner null this is a plain memory stream.
      if (Owner) *Owner = nullptr;
      return vcl::TMemoryStream::Read(ABuffer, ACount);
    }
    Integer Write(const void* ABuffer, Integer ACount) override {
      if (Owner) *Owner = nullptr;
      return vcl::TMemoryStream::Write(ABuffer, ACount);
    }
  };
  struct TDroppingComparer : vcl::TInterfacedObject, IQvStringsComparer<Integer> {
    VCL_CLASS(TDroppingComparer, vcl::TInterfacedObject)
    VCL_INTERFACES(vcl::TInterfacedObject, IQvStringsComparer<Integer>)
    TList* Owner = nullptr;
    Integer Compare(const String& AL, const String& AR, const Integer&, const Integer&) override {
      *Owner = nullptr;
      return vcl::CompareStr(AL, AR);
    }
  };
  static const struct {
    const char* name;
    void (*step)(IQvStrings<Integer>&, TList&);
  } rows[] = {
      {"adds", [](IQvStrings<Integer>& AL, TList&) { AL.AddData(u"x", 1); }},
      {"inserts", [](IQvStrings<Integer>& AL, TList&) { AL.InsertData(0, u"x", 1); }},
      {"deletes", [](IQvStrings<Integer>& AL, TList&) { AL.Delete(0); }},
      {"clears", [](IQvStrings<Integer>& AL, TList&) { AL.Clear(); }},
      {"assigns",
       [](IQvStrings<Integer>& AL, TList&) {
         AL.Assign(Make({{u"z", 9}}));
       }},
      {"sets a string", [](IQvStrings<Integer>& AL, TList&) { AL.SetString(0, u"x"); }},
      {"sets a value by name", [](IQvStrings<Integer>& AL, TList&) { AL.SetValue(u"n", u"v"); }},
      {"sets the text", [](IQvStrings<Integer>& AL, TList&) { AL.SetTextStr(u"x\r\ny\r\n"); }},
      {"sets the comma text", [](IQvStrings<Integer>& AL, TList&) { AL.SetCommaText(u"x,y"); }},
      {"exchanges", [](IQvStrings<Integer>& AL, TList&) { AL.Exchange(0, 1); }},
      {"moves", [](IQvStrings<Integer>& AL, TList&) { AL.Move(0, 1); }},
      {"sorts", [](IQvStrings<Integer>& AL, TList&) { AL.Sort(); }},
      {"sets Sorted", [](IQvStrings<Integer>& AL, TList&) { AL.SetSorted(true); }},
      {"adds strings",
       [](IQvStrings<Integer>& AL, TList&) {
         vcl::TStringList from;
         from.Add(u"x");
         AL.AddStrings(from);
       }},
      {"loads from a stream that lets go of it",
       [](IQvStrings<Integer>& AL, TList& AOwner) {
         TDroppingStream in;
         // The stream is filled before Owner is set, or this write would already drop the list.
         in.Write(u8"x\r\ny\r\n", 6);
         in.SetPosition(0);
         in.Owner = &AOwner;
         AL.LoadFromStream(in);
       }},
      {"saves into a stream that lets go of it",
       [](IQvStrings<Integer>& AL, TList& AOwner) {
         TDroppingStream out;
         out.Owner = &AOwner;
         AL.SaveToStream(out);
       }},
      {"sorts by a comparer that lets go of it",
       [](IQvStrings<Integer>& AL, TList& AOwner) {
         IPtr<TDroppingComparer> c = vcl::New<TDroppingComparer>();
         c->Owner = &AOwner;
         AL.CustomSort(c);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TList list = Make({{u"b", 1}, {u"a", 2}});
    TDropping handler{&list};
    list->SetOnChange(vcl::TNotifyEvent(&handler, &TDropping::Drop));
    // The call goes through a plain pointer, so list stays the single counted reference and
    // clearing it in the callback would end the object unless the operation holds it. Nothing may
    // use the pointer after the step.
    IQvStrings<Integer>* const changing = list.get();
    row.step(*changing, list);
    EXPECT_EQ(list, nullptr);
  }
}

// Assigning no list is refused before the entries are cleared.
TEST(QvStringsTest, AssignOfNoListKeepsTheEntries) {
  auto list = Make({{u"a", 1}});
  EXPECT_THROW(list->Assign(nullptr), vcl::EAssertionFailed);
  EXPECT_EQ(list->ToStringArray(), (S{u"a"}));
  EXPECT_EQ(list->ToDataValuesArray(), (V{1}));
}

// SetValue on a known name rewrites its line in place and keeps 10; on an unknown name it appends
// a line with value 0; an empty text deletes the line along with its value. So 10, 20 becomes 10,
// 20, 0, then 20, 0, and at last just n=3 is left. Names are matched without regard to case.
TEST(QvStringsTest, NameValueFormsKeepOrDropValues) {
  auto list = Make({{u"k=1", 10}, {u"m=2", 20}});
  list->SetValue(u"k", u"5");
  EXPECT_EQ(list->GetString(0), u"k=5");
  EXPECT_EQ(list->GetDataValue(0), 10);
  list->SetValue(u"n", u"3");
  EXPECT_EQ(list->GetDataValue(2), 0);
  list->SetValue(u"k", u"");
  EXPECT_EQ(list->ToDataValuesArray(), (V{20, 0}));
  list->SetValueFromIndex(0, u"");
  EXPECT_EQ(list->ToStringArray(), (S{u"n=3"}));
  EXPECT_EQ(list->GetValue(u"N"), u"3");
}

// Strings must match in letter case here, unlike in look-ups and duplicate checks, and values must
// match too.
TEST(QvStringsTest, EqualsComparesStringsExactly) {
  auto a = Make({{u"A", 1}});
  auto b = Make({{u"a", 1}});
  EXPECT_FALSE(a->Equals(b));
  EXPECT_TRUE(Make({})->Equals(Make({})));
  EXPECT_TRUE(Make({{u"a", 1}})->Equals(b));
  EXPECT_FALSE(Make({{u"a", 2}})->Equals(b));
  // A comparer that calls all values equal leaves the strings to decide; its hash is the same for
  // all, as equal values need equal hashes.
  auto always = TEqualityComparer<Integer>::Construct([](const Integer&, const Integer&) { return true; },
                                                      [](const Integer&) { return 0; });
  EXPECT_TRUE(Make({{u"a", 2}})->Equals(b, always));
}

TEST(QvStringsTest, LookupsAndEnumeration) {
  auto list = Make({{u"b", 1}, {u"a", 2}});
  Integer v = -1;
  EXPECT_FALSE(list->TryGetValue(u"z", v));
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(list->TryGetValue(u"A", v));
  EXPECT_EQ(v, 2);

  auto empty = Make({});
  auto e = empty->GetEnumerator();
  EXPECT_FALSE(e->MoveNext());
  EXPECT_THROW(e->GetCurrent(), vcl::EStringListError);
  auto one = Make({{u"x", 7}});
  auto e1 = one->GetEnumerator();
  // An enumerator starts before the first entry, so MoveNext has to come first; reading the
  // current entry earlier raises, just as on an empty list.
  EXPECT_THROW(e1->GetCurrent(), vcl::EStringListError);
  EXPECT_TRUE(e1->MoveNext());
  auto pair = e1->GetCurrent();
  EXPECT_EQ(pair->GetStr(), u"x");
  EXPECT_EQ(pair->GetData(), 7);
  pair->SetData(8);  // a detached copy
  EXPECT_EQ(one->GetDataValue(0), 7);
  EXPECT_FALSE(e1->MoveNext());
}

// A loop whose body lets go of the last reference to the list (its owner dropping it) goes on over
// the whole list: the enumerator holds it until the enumeration ends.
TEST(QvStringsTest, AnEnumeratorOutlivesItsOwnerLettingGo) {
  IPtr<IQvStrings<Integer>> owner = Make({{u"a", 1}, {u"b", 2}, {u"c", 3}});
  auto e = owner->GetEnumerator();
  String seen;
  while (e->MoveNext()) {
    auto pair = e->GetCurrent();
    seen += pair->GetStr();
    // The owner lets go on the first round; b and c are still read because the enumerator keeps
    // the list.
    owner = nullptr;
  }
  EXPECT_EQ(seen, u"abc");
}

class ByValue : public vcl::TInterfacedObject, public IQvStringsComparer<Integer> {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvStringsComparer<Integer>)
 public:
  Integer Compare(const String&, const String&, const Integer& AL, const Integer& AR) override {
    // Compared instead of subtracted, so values far apart cannot overflow; the strings play no
    // part.
    return AL < AR ? -1 : (AL > AR ? 1 : 0);
  }
};

TEST(QvStringsTest, CustomSortOrdersByTheComparerEvenOnASortedList) {
  auto list = Make({{u"a", 3}, {u"b", 1}, {u"c", 2}, {u"d", 0}});
  list->CustomSort(vcl::New<ByValue>());
  EXPECT_EQ(list->ToStringArray(), (S{u"d", u"b", u"c", u"a"}));
  // Sorting puts the entries back in the order a, b, c, d, so the second custom sort has work to
  // do, and its order stands although the list was sorted by string.
  list->SetSorted(true);
  list->CustomSort(vcl::New<ByValue>());
  EXPECT_EQ(list->ToDataValuesArray(), (V{0, 1, 2, 3}));
}

TEST(QvStringsTest, AddStringsAssignAndAddGenericStrings) {
  vcl::TStringList plain;
  // The object is the number 5 cast to a pointer, so nothing may follow or free it. AddStrings
  // must not take it as a value either: the line gets 0.
  plain.AddObject(u"p", reinterpret_cast<vcl::TObject*>(intptr_t{5}));
  auto list = Make({{u"a", 1}});
  list->AddStrings(plain);
  EXPECT_EQ(list->ToDataValuesArray(), (V{1, 0}));  // the empty value for a plain list's line

  auto target = Make({{u"old", 9}});
  target->SetSorted(true);
  // Assign replaces old=9 but the target stays sorted, so repeats are dropped: a=1 is in when A=3
  // arrives, and the 3 goes with it.
  target->Assign(Make({{u"b", 2}, {u"a", 1}, {u"A", 3}}));
  EXPECT_EQ(target->ToStringArray(), (S{u"a", u"b"}));  // sorted, repeated strings dropped
  EXPECT_EQ(target->ToDataValuesArray(), (V{1, 2}));
}

// Appending a list to itself appends the entries it held when the call began, once.
TEST(QvStringsTest, AddGenericStringsOfItselfAppendsItsEntriesOnce) {
  auto list = Make({{u"b", 1}, {u"a", 2}});
  list->AddGenericStrings(list);
  EXPECT_EQ(list->ToStringArray(), (S{u"b", u"a", u"b", u"a"}));
  EXPECT_EQ(list->ToDataValuesArray(), (V{1, 2, 1, 2}));

  auto sorted = Make({{u"b", 1}, {u"a", 2}});
  // Without this the sorted list would ignore its own strings as repeats and stay at two entries.
  sorted->SetDuplicates(vcl::dupAccept);
  sorted->SetSorted(true);
  sorted->AddGenericStrings(sorted);
  EXPECT_EQ(sorted->ToStringArray(), (S{u"a", u"a", u"b", u"b"}));
  EXPECT_EQ(sorted->ToDataValuesArray(), (V{2, 2, 1, 1}));
}

TEST(QvStringsTest, SavingWritesTheStringsOnly) {
  auto list = Make({{u"a", 1}, {u"b", 2}});
  // Without a byte order mark the stream holds just the text, each line ended by CR LF; the values
  // 1 and 2 are not written.
  list->SetWriteBOM(false);
  vcl::TBytesStream out;
  list->SaveToStream(out, &vcl::TEncoding::UTF8());
  EXPECT_EQ(out.Bytes(), (vcl::TBytes{'a', '\r', '\n', 'b', '\r', '\n'}));
}

// ---- the thread-safe wrapper ----

TEST(QvThreadStringsTest, DuplicatesPolicy) {
  auto ignore = CFxCollectionsFactory<Integer>::NewThreadStrings(dupIgnore);
  ignore->AddData(u"x", 1);
  // X counts as a repeat of x, so the position of the entry already there comes back and nothing
  // is added.
  EXPECT_EQ(ignore->AddData(u"X", 2), 0);
  auto accept = CFxCollectionsFactory<Integer>::NewThreadStrings(dupAccept);
  accept->Add(u"x");
  accept->Add(u"x");
  auto error = CFxCollectionsFactory<Integer>::NewThreadStrings(dupError);
  error->Add(u"x");
  try {
    error->Add(u"X");
    FAIL();
  } catch (const EQRLGenericsCollectionsException& e) {
    EXPECT_EQ(e.Message(), u"Pokus o přidání duplicitní položky do TQvThreadStrings<Integer> seznamu.");
  }
  // LockList hands out the inner list and holds the lock until UnlockList, so the count is read in
  // between.
  auto l = ignore->LockList();
  EXPECT_EQ(l->GetCount(), 1);
  ignore->UnlockList();
  l = accept->LockList();
  EXPECT_EQ(l->GetCount(), 2);
  accept->UnlockList();
  l = nullptr;
}

TEST(QvThreadStringsTest, RemoveOfAnAbsentStringRaisesAndReleasesTheLock) {
  auto list = CFxCollectionsFactory<Integer>::NewThreadStrings(dupIgnore);
  list->Add(u"a");
  EXPECT_THROW(list->Remove(u"zz"), vcl::EStringListError);
  // Another thread is needed, because the thread that holds the lock could take it again and would
  // notice nothing.
  std::thread other([&] { EXPECT_EQ(list->Remove(u"A"), 0); });  // would block if still locked
  other.join();
  // Locks nest on one thread: two calls need two unlocks before the other thread can add b.
  list->LockList();
  list->LockList();
  list->UnlockList();
  list->UnlockList();
  std::thread again([&] { list->Add(u"b"); });
  again.join();
  EXPECT_THROW(list->UnlockList(), vcl::EAssertionFailed);  // no matching LockList
}

// Four threads add the same 200 strings, 800 calls in all, and 600 of them have to be ignored.
// Which thread's value stays with a string depends on timing, so just the count is checked.
TEST(QvThreadStringsTest, ConcurrentAddsKeepEveryDistinctString) {
  auto list = CFxCollectionsFactory<Integer>::NewThreadStrings(dupIgnore);
  list->SetSorted(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) list->AddData(vcl::IntToStr(i), t);
    });
  for (auto& th : threads) th.join();
  auto inner = list->LockList();
  EXPECT_EQ(inner->GetCount(), 200);
  list->UnlockList();
}

}  // namespace
}  // namespace qrl
