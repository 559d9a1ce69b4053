/*
 * Tests a list of string keys with a data value attached to each, whose order depends on the key
 * type and the case rule. Make builds most lists with each value equal to the key's original
 * position, so a test can see whether values travel with their keys. The first tests cover
 * sorting, searching and changes of the comparison. The later ones let change handlers and data
 * comparers act on the list while it sorts, up to releasing the last reference to it.
 */
#include "runtime/QvKeyStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

using qrl::TQvKeyStrings;
using vcl::Integer;
using vcl::String;
using Keys = vcl::IPtr<qrl::IQvKeyStrings<vcl::NativeInt>>;

// Numbers the values 0, 1, 2 in the order the keys are given and sets Sorted last, so the keys are
// added to an unsorted list and then sorted in one go.
Keys Make(qrl::TQvKeyDataType AType, std::initializer_list<const char16_t*> AKeys, bool ASorted = true) {
  Keys k = TQvKeyStrings<vcl::NativeInt>::New();
  k->SetKeyDataType(AType);
  vcl::NativeInt n = 0;
  for (const char16_t* key : AKeys) k->AddData(key, n++);
  k->SetSorted(ASorted);
  return k;
}

TEST(KeyStrings, SortingComparesKeysByTheirType) {
  struct Row {
    qrl::TQvKeyDataType type;
    std::initializer_list<const char16_t*> keys;
    std::vector<String> sorted;
  };
  // Keys that are no number, such as "abc" or an empty text, come after the numbers. Float keys
  // use a decimal comma here. The Czech words show linguistic order: "ch" sorts as a letter after
  // "h", so "hrách" precedes "chléb".
  const Row rows[] = {
      {qrl::ktInteger, {u"10", u"9", u"abc", u"-3"}, {u"-3", u"9", u"10", u"abc"}},
      {qrl::ktInteger, {u"", u"5", u"1"}, {u"1", u"5", u""}},
      {qrl::ktFloat, {u"2,5", u"10", u"x", u"-0,5"}, {u"-0,5", u"2,5", u"10", u"x"}},
      // "NaN" reads as no number: it orders with the texts that are none, after every number.
      {qrl::ktFloat,
       {u"3", u"NaN", u"1", u"2", u"5", u"4", u"0"},
       {u"0", u"1", u"2", u"3", u"4", u"5", u"NaN"}},
      {qrl::ktString, {u"cukr", u"čaj", u"chléb", u"hrách"}, {u"cukr", u"čaj", u"hrách", u"chléb"}},
      {qrl::ktASCIIString, {u"b", u"C", u"a"}, {u"a", u"b", u"C"}},  // ordinal, case-blind by default
  };
  for (const Row& row : rows) {
    Keys k = Make(row.type, row.keys);
    EXPECT_EQ(k->ToStringArray(), row.sorted) << row.type;
    // The data values travel with their keys.
    for (Integer i = 0; i < k->GetCount(); ++i) {
      // Finds the key's position in the row as written, which is the value Make gave it.
      size_t original = 0;
      for (const char16_t* key : row.keys) {
        if (k->GetString(i) == key) break;
        ++original;
      }
      EXPECT_EQ(k->GetDataValue(i), static_cast<vcl::NativeInt>(original));
      // Every key is found, at a key equal to it.
      const String key = k->GetString(i);
      Integer at = -1;
      EXPECT_TRUE(k->Find(key, at)) << vcl::StringToUtf8(key);
      ASSERT_GE(at, 0);
      ASSERT_LT(at, k->GetCount());
      // Keys with different texts may compare equal, so the position found is judged by KeyCompare
      // and not required to be i.
      EXPECT_EQ(k->KeyCompare(k->GetString(at), key), 0) << vcl::StringToUtf8(key);
    }
  }
  Keys k = Make(qrl::ktInteger, {u"3", u"1", u"2"});
  // As integers 9 is less than 10; as text "9" would come after "10".
  EXPECT_EQ(k->KeyCompare(u"9", u"10"), -1);
  k->SetSorted(true);  // the same value: nothing
  EXPECT_EQ(k->ToStringArray(), (std::vector<String>{u"1", u"2", u"3"}));
}

// A change handler told of the sort that makes the list sorted finds it sorted: a key it adds takes
// its sorted place and is found; the handler is told once.
TEST(KeyStrings, AHandlerToldOfSortingFindsTheListSorted) {
  struct THandler {
    qrl::IQvKeyStrings<vcl::NativeInt>* List = nullptr;
    int Told = 0;
    void Changed(vcl::TObject*) {
      // Only the first notification adds a key. That addition notifies again, and the counter
      // keeps the second call from adding another.
      if (++Told == 1) List->AddData(u"5", 50);
    }
  };
  // Built unsorted and before the handler is attached, so the additions made by Make are not
  // counted.
  Keys k = Make(qrl::ktInteger, {u"10", u"2", u"7"}, false);
  THandler handler{k.get()};
  k->SetOnChange(vcl::TNotifyEvent(&handler, &THandler::Changed));
  k->SetSorted(true);
  k->SetOnChange(nullptr);
  EXPECT_EQ(handler.Told, 2) << "the sort, then the handler's own addition";
  EXPECT_EQ(k->ToStringArray(), (std::vector<String>{u"2", u"5", u"7", u"10"}));
  Integer at = -1;
  EXPECT_TRUE(k->Find(u"5", at));
  // The key 5 belongs between 2 and 7, hence position 1.
  EXPECT_EQ(at, 1);
  EXPECT_EQ(k->GetDataValue(at), 50);
}

// A sorted list whose keys come to compare otherwise (another case rule or key type) is sorted again
// by the new comparison: every key is found at its place with its value, and a key already present
// is not added twice.
TEST(KeyStrings, ASortedListChangingItsComparisonSortsAgain) {
  // Case-sensitive ordinal order puts "B" (66) before "a" (97) and "c" (99). For the key type row,
  // text order gives 10, 2, 9 and integer order 2, 9, 10.
  static const struct {
    const char* name;
    qrl::TQvKeyDataType type;
    std::initializer_list<const char16_t*> keys;
    void (*change)(qrl::IQvKeyStrings<vcl::NativeInt>&);
    std::vector<String> sorted;
  } rows[] = {
      {"case",
       qrl::ktASCIIString,
       {u"c", u"B", u"a"},
       [](qrl::IQvKeyStrings<vcl::NativeInt>& AK) { AK.SetCaseSensitive(true); },
       {u"B", u"a", u"c"}},
      {"case back",
       qrl::ktASCIIString,
       {u"c", u"B", u"a"},
       [](qrl::IQvKeyStrings<vcl::NativeInt>& AK) {
         AK.SetCaseSensitive(true);
         AK.SetCaseSensitive(false);
       },
       {u"a", u"B", u"c"}},
      {"key type",
       qrl::ktString,
       {u"9", u"10", u"2"},
       [](qrl::IQvKeyStrings<vcl::NativeInt>& AK) { AK.SetKeyDataType(qrl::ktInteger); },
       {u"2", u"9", u"10"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Keys k = Make(row.type, row.keys);
    row.change(*k);
    EXPECT_TRUE(k->GetSorted());
    EXPECT_EQ(k->ToStringArray(), row.sorted);
    for (Integer i = 0; i < k->GetCount(); ++i) {
      const String key = k->GetString(i);
      Integer at = -1;
      EXPECT_TRUE(k->Find(key, at)) << vcl::StringToUtf8(key);
      // The keys of a row are all different under its final comparison, so here the exact position
      // can be required.
      EXPECT_EQ(at, i);
      EXPECT_EQ(k->IndexOf(key), i);
      vcl::NativeInt original = 0;
      for (const char16_t* s : row.keys) {
        if (key == s) break;
        ++original;
      }
      EXPECT_EQ(k->GetDataValue(i), original);
    }
    // This key is already present under the new comparison, so the addition leaves the count as it
    // was.
    k->AddData(row.sorted.back(), 99);
    EXPECT_EQ(k->GetCount(), static_cast<Integer>(row.sorted.size()));
  }
}

TEST(KeyStrings, UnsupportedKeyTypesAreRefused) {
  struct TCounter {
    int Told = 0;
    void Changed(vcl::TObject*) { ++Told; }
  } counter;
  // The refusal is checked on an unsorted and on a sorted list. The counter is shared by both
  // rounds and must stay 0 throughout.
  for (const bool sorted : {false, true}) {
    Keys k = Make(qrl::ktInteger, {u"10", u"2"}, sorted);
    // Taken before the refused calls, to show that they leave the order of the keys alone.
    const std::vector<String> before = k->ToStringArray();
    k->SetOnChange(vcl::TNotifyEvent(&counter, &TCounter::Changed));
    EXPECT_THROW(k->SetKeyDataType(qrl::ktCurrency), vcl::EAssertionFailed);
    EXPECT_THROW(k->SetKeyDataType(qrl::ktUnknown), vcl::EAssertionFailed);
    k->SetOnChange(nullptr);
    EXPECT_EQ(k->GetKeyDataType(), qrl::ktInteger) << "the previous type stays";
    EXPECT_EQ(k->KeyCompare(u"9", u"10"), -1);
    EXPECT_EQ(k->ToStringArray(), before);
    EXPECT_EQ(counter.Told, 0) << "nobody is told of a refused change";
  }
}

TEST(KeyStrings, FindAndFindExNeedASortedList) {
  Keys k = Make(qrl::ktString, {u"b", u"a"}, false);
  Integer i = 0;
  // Both searches rely on the order of the keys, so they raise on an unsorted list even though "a"
  // is in it.
  EXPECT_THROW(k->Find(u"a", i), vcl::EAssertionFailed);
  EXPECT_THROW(k->FindEx(u"a", i, 0), vcl::EAssertionFailed);
}

TEST(KeyStrings, FindExMatchesPrefixesAndNearestPositions) {
  struct Row {
    qrl::TQvKeyDataType type;
    std::initializer_list<const char16_t*> keys;
    const char16_t* key;
    qrl::TQvSeekFlags flags;
    bool result;
    Integer index;
  };
  // With sfApprox the result is the first key not less than the one sought: 5 among 1, 3, 7 gives
  // position 2, and 9 has no such key, which gives false and -1. With sfPartial a text key matches
  // by its beginning, so "Ab" finds "Abc" at 0.
  const Row rows[] = {
      {qrl::ktString, {u"Abc", u"Abd", u"B"}, u"Ab", qrl::sfPartial, true, 0},
      {qrl::ktString, {u"Abc", u"Abd", u"B"}, u"Ab", 0, false, -1},
      {qrl::ktString, {u"Abc", u"Abd", u"B"}, u"B", 0, true, 2},
      {qrl::ktString, {u"Abc", u"Abd", u"B"}, u"Abz", qrl::sfApprox, true, 2},
      {qrl::ktInteger, {u"1", u"3", u"7"}, u"5", qrl::sfApprox, true, 2},
      {qrl::ktInteger, {u"1", u"3", u"7"}, u"9", qrl::sfApprox, false, -1},
      {qrl::ktInteger, {u"1", u"3", u"7"}, u"0", qrl::sfApprox, true, 0},
      {qrl::ktInteger, {u"1", u"3", u"7"}, u"3", qrl::sfApprox, true, 1},
      {qrl::ktInteger, {u"10", u"12"}, u"1", qrl::sfPartial, false, -1},  // whole keys for numbers
      {qrl::ktString, {}, u"x", qrl::sfApprox, false, -1},
  };
  for (const Row& row : rows) {
    Keys k = Make(row.type, row.keys);
    // A starting value that no row expects shows that FindEx writes the index on failure too.
    Integer i = 99;
    EXPECT_EQ(k->FindEx(row.key, i, row.flags), row.result) << vcl::StringToUtf8(row.key);
    EXPECT_EQ(i, row.index) << vcl::StringToUtf8(row.key);
  }
  // The leftmost of equal keys.
  Keys dup = TQvKeyStrings<vcl::NativeInt>::New();
  // Set before the keys are added so that all three "b" are kept. Sorted, the list is a, b, b, b,
  // c, and the leftmost "b" is at 1.
  dup->SetDuplicates(vcl::dupAccept);
  for (const char16_t* key : {u"b", u"a", u"b", u"b", u"c"}) dup->Add(key);
  dup->SetSorted(true);
  Integer i = -1;
  EXPECT_TRUE(dup->FindEx(u"b", i, 0));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(dup->Find(u"b", i));
  EXPECT_EQ(i, 1);
}

TEST(KeyStrings, AddingToASortedListUsesTheKeyOrder) {
  Keys k = Make(qrl::ktInteger, {u"10", u"2"});
  // The new key takes its numeric place between 2 and 10, which moves 10 to position 2.
  k->AddData(u"7", 5);
  EXPECT_EQ(k->ToStringArray(), (std::vector<String>{u"2", u"7", u"10"}));
  EXPECT_EQ(k->IndexOf(u"10"), 2);
  EXPECT_EQ(k->IndexOf(u"010"), 2) << "integer keys compare by value";
}

// Equal keys ordered by their data values.
class TByData : public vcl::TInterfacedObject, public qrl::IQvKeyStringsDataComparer {
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvKeyStringsDataComparer)
 public:
  explicit TByData(qrl::IQvKeyStrings<vcl::NativeInt>* AList) : FList(AList) {}
  // The arguments are positions in the list, not values, so the comparison holds only while the
  // entries stay where they are.
  Integer Compare(Integer I, Integer J) override {
    const auto a = FList->GetDataValue(I), b = FList->GetDataValue(J);
    return a < b ? -1 : (a > b ? 1 : 0);
  }

 private:
  // Not a counted reference: the list must outlive the comparer.
  qrl::IQvKeyStrings<vcl::NativeInt>* FList;
};

TEST(KeyStrings, EqualKeysFollowTheDataComparerWhenDuplicatesAreAccepted) {
  Keys k = TQvKeyStrings<vcl::NativeInt>::New();
  k->SetKeyDataType(qrl::ktInteger);
  // Key 1 carries 5 and 1, key 2 carries 9, 3 and 7. Ordered by key and then by value, the values
  // read 1, 5, 3, 7, 9.
  const std::pair<const char16_t*, vcl::NativeInt> entries[] = {{u"2", 9}, {u"1", 5}, {u"2", 3}, {u"2", 7}, {u"1", 1}};
  for (const auto& e : entries) k->AddData(e.first, e.second);
  k->SetDuplicates(vcl::dupAccept);
  k->Sort(vcl::New<TByData>(k.get()));
  EXPECT_EQ(k->ToStringArray(), (std::vector<String>{u"1", u"1", u"2", u"2", u"2"}));
  EXPECT_EQ(k->ToDataValuesArray(), (std::vector<vcl::NativeInt>{1, 5, 3, 7, 9}));
  EXPECT_FALSE(k->GetSorted()) << "sorting does not mark the list sorted";
}

// A data comparer that deletes entries of the list it sorts is refused, and every remaining key keeps
// its value.
TEST(KeyStrings, ADataComparerCannotChangeTheListItSorts) {
  class TDeleting : public vcl::TInterfacedObject, public qrl::IQvKeyStringsDataComparer {
    VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvKeyStringsDataComparer)
   public:
    explicit TDeleting(qrl::IQvKeyStrings<vcl::NativeInt>* AList) : FList(AList) {}
    Integer Compare(Integer, Integer) override {
      // Attempts the deletion during the sort. The list refuses it with an error that ends the
      // Sort call, and all six entries remain.
      FList->Delete(FList->GetCount() - 1);
      return 0;
    }

   private:
    qrl::IQvKeyStrings<vcl::NativeInt>* FList;
  };
  Keys k = TQvKeyStrings<vcl::NativeInt>::New();
  k->SetDuplicates(vcl::dupAccept);
  // Odd values go with the key that begins with "s" and even ones with the other, so the first
  // letter alone shows whether a key still has a value of its own.
  for (vcl::NativeInt v = 0; v < 6; ++v)
    k->AddData(v % 2 ? u"same key, long enough for the heap" : u"another key, long enough for the heap", v);
  EXPECT_THROW(k->Sort(vcl::New<TDeleting>(k.get())), vcl::EStringListError);
  ASSERT_EQ(k->GetCount(), 6);
  for (Integer i = 0; i < k->GetCount(); ++i)
    EXPECT_EQ(k->GetString(i)[0] == u's', k->GetDataValue(i) % 2 == 1) << i;
}

// A change handler (told before or after) or a data comparer that lets go of the last reference to the
// list while the list sorts itself, or changes how its keys compare, leaves the step to finish first.
TEST(KeyStrings, ALetGoOfTheListWhileItSortsFinishesTheSortFirst) {
  // Owner points at the test's own variable, which holds the only reference to the list, so Drop
  // releases the list from within its notification.
  struct TDropping {
    Keys* Owner;
    void Drop(vcl::TObject*) { *Owner = nullptr; }
  };
  class TDroppingComparer : public vcl::TInterfacedObject, public qrl::IQvKeyStringsDataComparer {
    VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvKeyStringsDataComparer)
   public:
    explicit TDroppingComparer(Keys* AOwner) : FOwner(AOwner) {}
    Integer Compare(Integer AIndex1, Integer AIndex2) override {
      *FOwner = nullptr;
      // Ordering by position is a consistent answer, so the sort can run to its end after the
      // release.
      return AIndex1 - AIndex2;
    }

   private:
    Keys* FOwner;
  };
  // The first three rows start unsorted and sort by request. The last two start sorted, because
  // there it is the change of comparison that makes the list sort itself again.
  static const struct {
    const char* name;
    bool sorted;
    void (*step)(qrl::IQvKeyStrings<vcl::NativeInt>&, Keys&);
  } rows[] = {
      {"sets Sorted", false, [](qrl::IQvKeyStrings<vcl::NativeInt>& AK, Keys&) { AK.SetSorted(true); }},
      {"sorts", false, [](qrl::IQvKeyStrings<vcl::NativeInt>& AK, Keys&) { AK.Sort(); }},
      {"sorts by a data comparer that lets go of it", false,
       [](qrl::IQvKeyStrings<vcl::NativeInt>& AK, Keys& AOwner) {
         AK.Sort(vcl::New<TDroppingComparer>(&AOwner));
       }},
      {"changes its case rule", true,
       [](qrl::IQvKeyStrings<vcl::NativeInt>& AK, Keys&) { AK.SetCaseSensitive(true); }},
      {"changes its key type", true,
       [](qrl::IQvKeyStrings<vcl::NativeInt>& AK, Keys&) { AK.SetKeyDataType(qrl::ktInteger); }},
  };
  for (const bool before : {true, false}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (before ? ", told before" : ", told after"));
      // "10" appears twice so that the sort meets equal keys, the case a data comparer decides.
      Keys k = Make(qrl::ktString, {u"9", u"10", u"2", u"10"}, row.sorted);
      k->SetDuplicates(vcl::dupAccept);
      TDropping handler{&k};
      if (before)
        k->SetOnChanging(vcl::TNotifyEvent(&handler, &TDropping::Drop));
      else
        k->SetOnChange(vcl::TNotifyEvent(&handler, &TDropping::Drop));
      // Taken before the step because k becomes null during it. The pointer holds no reference, so
      // the list has to keep itself alive until the running call is done, and the pointer is not
      // used afterwards.
      qrl::IQvKeyStrings<vcl::NativeInt>* const sorting = k.get();
      row.step(*sorting, k);
      // Shows that the handler or the comparer really ran and released the list.
      EXPECT_EQ(k, nullptr);
    }
  }
}

}  // namespace
