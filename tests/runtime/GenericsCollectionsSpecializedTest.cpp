/*
 * Exercises the ready-made collections for common element types: strings paired with integers or
 * interfaces, notify events, case-insensitive keys, controls and bookmarks. Collections come from
 * one factory, and the tests check how items are ordered and matched and which interfaces a
 * collection answers to. Two rules run through them: data travels with its string, and compound
 * values such as events and byte arrays match by content rather than by position.
 */
#include "runtime/GenericsCollectionsSpecialized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"

namespace {

using qrl::CFxSpecializedCollectionsFactory;
using vcl::Integer;
using vcl::String;

TEST(SpecializedCollections, IntegerStringsSortByTheirValuesAndKeepObjectIntegers) {
  auto ids = CFxSpecializedCollectionsFactory::NewIntegerStrings();
  ids->AddData(u"a", 3);
  ids->AddData(u"b", 1);
  ids->AddData(u"c", 2);
  ids->AddData(u"d", -7);
  // Sorting by the data moves the strings along: a=3, b=1, c=2, d=-7 becomes d, b, c, a.
  ids->SortDataValues();
  EXPECT_EQ(ids->ToDataValuesArray(), (std::vector<Integer>{-7, 1, 2, 3}));
  EXPECT_EQ(ids->ToStringArray(), (std::vector<String>{u"d", u"b", u"c", u"a"}));

  // A plain string list that keeps integers in its object slots keeps them when copied.
  vcl::TStringList plain;
  // The integer itself is stored in the pointer slot, so nothing may dereference it. Going through
  // intptr_t keeps the sign of -5, and a null slot reads back as 0.
  plain.AddObject(u"x", reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(42)));
  plain.AddObject(u"y", reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(-5)));
  plain.AddObject(u"z", nullptr);
  auto copy = CFxSpecializedCollectionsFactory::NewIntegerStrings();
  copy->AddStrings(plain);
  EXPECT_EQ(copy->ToDataValuesArray(), (std::vector<Integer>{42, -5, 0}));

  // The same type answers as a string list of Integers and as itself.
  vcl::IPtr<qrl::IQvStrings<Integer>> asStrings = ids;
  vcl::IPtr<qrl::IQvIntegerStrings> back;
  ASSERT_TRUE(vcl::Supports(asStrings, back));
  EXPECT_EQ(back.get(), ids.get());
}

// Supplies two distinct methods of one signature, so events can differ in code, in object or in
// both.
class THandlers : public vcl::TObject {
 public:
  void One(vcl::TObject*) {}
  void Two(vcl::TObject*) {}
};

TEST(SpecializedCollections, NotifyEventListComparesCodeAndObject) {
  THandlers h1, h2;
  // a1 and a2 share the code but not the object; a1 and b1 share the object but not the code.
  const vcl::TNotifyEvent a1(&h1, &THandlers::One), a2(&h2, &THandlers::One), b1(&h1, &THandlers::Two);
  auto list = CFxSpecializedCollectionsFactory::NewNotifyEventList();
  list->Add(a1);
  list->Add(b1);
  EXPECT_EQ(list->IndexOf(a2), -1) << "same code, other object";
  list->Add(a2);
  EXPECT_EQ(list->IndexOf(a2), 2);
  EXPECT_EQ(list->IndexOf(vcl::TNotifyEvent(&h1, &THandlers::Two)), 1);
  // Remove returns the index where the item stood. It leaves b1 at 0 and a2 at 1.
  EXPECT_EQ(list->Remove(vcl::TNotifyEvent(&h1, &THandlers::One)), 0);
  EXPECT_EQ(list->GetCount(), 2);

  auto cmp = qrl::TQvComparer::New();
  EXPECT_EQ(cmp->Compare(a1, a1), 0);
  // Swapping the arguments must negate the result exactly, not merely flip its sign in some way.
  EXPECT_EQ(cmp->Compare(a1, a2), -cmp->Compare(a2, a1));
  EXPECT_NE(cmp->Compare(a1, a2), 0);
  EXPECT_EQ(cmp->Compare(a1, b1), -cmp->Compare(b1, a1));
  EXPECT_NE(cmp->Compare(a1, b1), 0);
  // Code decides before the object.
  const int byCode = cmp->Compare(a1, b1);
  // This pair differs in both code and object, yet gives the same result as the pair that differs
  // in code alone.
  EXPECT_EQ(cmp->Compare(a2, vcl::TNotifyEvent(&h1, &THandlers::Two)), byCode);
  list->Sort();
  EXPECT_LE(cmp->Compare(list->GetItem(0), list->GetItem(1)), 0);
}

TEST(SpecializedCollections, CaseInsensitiveDictionaryUpperCasesEveryKey) {
  auto dict = CFxSpecializedCollectionsFactory::NewCaseInsensitiveDictionary<int>();
  dict->Add(u"Name", 1);
  EXPECT_TRUE(dict->ContainsKey(u"NAME"));
  EXPECT_TRUE(dict->ContainsKey(u"name"));
  EXPECT_EQ(dict->GetItem(u"nAmE"), 1);
  // Both spellings become the key NAME, which is already present.
  EXPECT_THROW(dict->Add(u"name", 2), vcl::EListError) << "a duplicate";
  dict->Add(u"Účet", 5);
  int v = 0;
  for (const char16_t* key : {u"ÚČET", u"účet", u"úČeT"}) {
    // Cleared on each round so that a lookup which leaves v untouched cannot pass on the previous
    // round's 5.
    v = 0;
    EXPECT_TRUE(dict->TryGetValue(key, v)) << "a lookup in any letter case";
    EXPECT_EQ(v, 5);
  }
  dict->AddOrSetValue(u"účet", 6);
  EXPECT_EQ(dict->GetItem(u"Účet"), 6);
  dict->SetItem(u"NAME", 7);
  EXPECT_EQ(dict->GetItem(u"name"), 7);
  // SetItem replaces the value of an existing key only; AddOrSetValue is the call that may also
  // insert.
  EXPECT_THROW(dict->SetItem(u"none", 1), vcl::EListError);
  std::vector<String> keys = dict->GetKeys().ToArray();
  // Sorted first because the test does not rely on the order in which the dictionary lists its
  // keys.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<String>{u"NAME", u"ÚČET"})) << "stored upper-cased";
  EXPECT_TRUE(dict->ContainsValue(6));
  // ExtractPair takes the entry out of the dictionary, so NAME is the last one left for Remove
  // below.
  auto pair = dict->ExtractPair(u"účet");
  EXPECT_EQ(pair.Key, u"ÚČET");
  EXPECT_EQ(pair.Value, 6);
  dict->Remove(u"Name");
  EXPECT_EQ(dict->GetCount(), 0);
}

TEST(SpecializedCollections, FactoryGivesEachNamedType) {
  auto controls = CFxSpecializedCollectionsFactory::NewControlList();
  controls->Add(nullptr);
  EXPECT_EQ(controls->GetCount(), 1);
  EXPECT_TRUE(vcl::Supports<qrl::IQvList<vcl::TControl*>>(controls));

  auto intfs = CFxSpecializedCollectionsFactory::NewInterfaceStrings();
  intfs->AddData(u"k", nullptr);
  EXPECT_TRUE(vcl::Supports<qrl::IQvStrings<vcl::IPtr<vcl::IInterface>>>(intfs));

  auto marks = CFxSpecializedCollectionsFactory::NewBookmarkList();
  marks->Add(vcl::TBytes{1, 2});
  marks->Add(vcl::TBytes{3});
  // Byte arrays match on their whole content: {3} is found at 1, while {1} is no match for {1, 2}.
  EXPECT_EQ(marks->IndexOf(vcl::TBytes{3}), 1);
  EXPECT_EQ(marks->IndexOf(vcl::TBytes{1}), -1);
  vcl::IPtr<qrl::IQvBookmarkList> again;
  EXPECT_TRUE(vcl::Supports(marks.As<vcl::IInterface>(), again));
  EXPECT_FALSE(vcl::Supports<qrl::IQvControlList>(marks));
}

}  // namespace
