// Serialisable maps from string keys to pointers, classes, interfaces and serialisable objects.
#include "data/PointerMaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ContainerFixture.h"

namespace {

using data::IQvInterfacePtr;
using data::TQvPointerMap;
using vcl::Integer;
using vcl::String;
using datatest::Probe;
using PointerMapsTest = datatest::ContainerUnitsTest;

void* P(intptr_t AV) { return reinterpret_cast<void*>(AV); }

std::vector<String> Keys(const vcl::IPtr<data::IQvCommonMap>& AM) {
  std::vector<String> out;
  for (Integer i = 0; i < AM->GetCount(); ++i) out.push_back(AM->GetKey(i));
  return out;
}

/// A map as a serialisable object (the map interfaces do not derive from it).
template <class M>
data::IQvSerializablePtr Ser(const vcl::IPtr<M>& AMap) {
  return AMap.template As<data::IQvSerializable>();
}

TEST_F(PointerMapsTest, LookUpsAddsAndRemovals) {
  auto map = TQvPointerMap::New();
  EXPECT_EQ(map->GetValue(u"none"), nullptr);
  EXPECT_EQ(map->Remove(u"none"), nullptr);
  EXPECT_EQ(map->GetCount(), 0);
  EXPECT_EQ(map->GetAllKeys()->GetCount(), 0);

  EXPECT_EQ(map->Add(u"Alpha", P(1)), 0);
  EXPECT_EQ(map->Add(u"Beta", P(2)), 1);
  EXPECT_EQ(map->IndexOfKey(u"ALPHA"), 0) << "keys ignore letter case";
  EXPECT_EQ(map->GetValue(u"beta"), P(2));

  map->SetValue(u"Gamma", P(3));
  EXPECT_EQ(Keys(map), (std::vector<String>{u"Alpha", u"Beta", u"Gamma"})) << "a new key is appended";
  map->SetValue(u"alpha", P(10));
  EXPECT_EQ(map->GetCount(), 3);
  EXPECT_EQ(map->GetValue(u"Alpha"), P(10));

  // An unsorted map takes a key twice; look-ups answer the first entry, also after removals.
  EXPECT_EQ(map->Add(u"BETA", P(20)), 3);
  EXPECT_EQ(map->GetCount(), 4);
  EXPECT_EQ(map->GetValue(u"Beta"), P(2));
  EXPECT_EQ(map->IndexOfKey(u"beta"), 1);
  map->SetValue(u"beta", P(21));
  EXPECT_EQ(map->GetValueByIndex(1), P(21));
  EXPECT_EQ(map->GetValueByIndex(3), P(20));
  EXPECT_EQ(map->Remove(u"Beta"), P(21));
  EXPECT_EQ(map->GetValue(u"Beta"), P(20)) << "the second entry is now the first";
  EXPECT_EQ(map->GetAllKeys()->GetTextStr(), u"Alpha\r\nGamma\r\nBETA");

  map->SetValueByIndex(0, P(11));
  EXPECT_EQ(map->RemoveByIndex(0), P(11));
  EXPECT_THROW(map->GetValueByIndex(5), vcl::EStringListError);
  EXPECT_THROW(map->GetKey(-1), vcl::EStringListError);
  map->Clear();
  EXPECT_EQ(map->GetCount(), 0);
  EXPECT_EQ(map->GetValue(u"Gamma"), nullptr);
}

TEST_F(PointerMapsTest, SortedMapsOrderByKeyAndIgnoreAKeyAgain) {
  auto map = TQvPointerMap::New();
  map->Add(u"c", P(3));
  map->Add(u"a", P(1));
  map->SetSorted(true);
  EXPECT_EQ(Keys(map), (std::vector<String>{u"a", u"c"}));
  EXPECT_EQ(map->Add(u"b", P(2)), 1);
  EXPECT_EQ(map->Add(u"C", P(30)), 2) << "the present entry's index";
  EXPECT_EQ(map->GetCount(), 3);
  EXPECT_EQ(map->GetValue(u"c"), P(3));

  // Keys held twice while unsorted survive sorting; the look-ups still answer one of them.
  auto twice = TQvPointerMap::New();
  twice->Add(u"k", P(1));
  twice->Add(u"b", P(2));
  twice->Add(u"K", P(3));
  twice->SetSorted(true);
  EXPECT_EQ(twice->GetCount(), 3);
  EXPECT_EQ(twice->GetKey(0), u"b");
  EXPECT_EQ(twice->IndexOfKey(u"k"), 1);
  EXPECT_EQ(twice->Add(u"k", P(4)), 1);
  EXPECT_EQ(twice->GetCount(), 3);

  auto classes = data::TQvClassMap::New();
  classes->Add(u"list", data::TQvIntegerList::StaticClass());
  EXPECT_EQ(classes->GetValue(u"LIST"), data::TQvIntegerList::StaticClass());
  EXPECT_EQ(classes->GetValue(u"other"), nullptr);
}

TEST_F(PointerMapsTest, InterfaceMapHoldsOneReferencePerValue) {
  int destroyed = 0;
  auto map = data::TQvInterfaceMap::New();
  map->Add(u"a", Probe(&destroyed));
  EXPECT_EQ(destroyed, 0) << "the map's reference keeps the object alive";
  {
    auto got = map->Remove(u"A");
    EXPECT_EQ(destroyed, 0) << "Remove hands the reference to the caller";
  }
  EXPECT_EQ(destroyed, 1);

  map->Add(u"a", Probe(&destroyed));
  map->SetValue(u"a", Probe(&destroyed));
  EXPECT_EQ(destroyed, 2) << "SetValue released the old value";
  map->SetValue(u"a", nullptr);
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(map->GetValue(u"a"), nullptr);
  map->SetValueByIndex(0, Probe(&destroyed));
  map->Add(u"b", Probe(&destroyed));
  auto held = map->GetValue(u"b");
  map->Clear();
  EXPECT_EQ(destroyed, 4) << "clearing released every value; the caller still holds one";
  held = nullptr;
  EXPECT_EQ(destroyed, 5);

  // A sorted map that ignores a key again takes no reference on the refused value.
  map->SetSorted(true);
  map->Add(u"k", Probe(&destroyed));
  map->Add(u"K", Probe(&destroyed));
  EXPECT_EQ(destroyed, 6);
  auto removed = map->RemoveByIndex(0);
  EXPECT_EQ(map->GetCount(), 0);
  EXPECT_EQ(destroyed, 6) << "the caller holds the removed value";
  removed = nullptr;
  EXPECT_EQ(destroyed, 7);
  map->Add(u"z", Probe(&destroyed));
  map = nullptr;
  EXPECT_EQ(destroyed, 8) << "the map's end releases its values";
}

// A value whose going adds another to the map: what it adds while the map is cleared stays in the
// map, holding its reference, until the map is cleared again or goes.
TEST_F(PointerMapsTest, WhatAValueAddsAsItGoesStaysOrGoesWithTheMap) {
  int destroyed = 0;
  auto map = data::TQvInterfaceMap::New();
  data::IQvInterfaceMap* raw = map.get();
  const auto adding = [&] {
    return data::IQvInterfacePtr(
        vcl::New<datatest::TGoingAction>([raw, &destroyed] { raw->Add(u"added", Probe(&destroyed)); }));
  };
  map->Add(u"a", adding());
  map->Clear();
  ASSERT_EQ(map->GetCount(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_NE(map->GetValue(u"added"), nullptr);
  map->Clear();
  EXPECT_EQ(map->GetCount(), 0);
  EXPECT_EQ(destroyed, 1);
  map->Add(u"a", adding());
  map->Clear();
  map = nullptr;
  EXPECT_EQ(destroyed, 2);
}

TEST_F(PointerMapsTest, PointerMapStoredFormRoundTrips) {
  auto root = data::NewDataTree();
  auto map = TQvPointerMap::New();
  map->Add(u"one", P(1));
  map->Add(u"minus", P(-1));
  data::Marshal()->Save(root, u"Map", Ser(map));
  auto node = root->GetChild(u"Map");
  EXPECT_EQ(node->ReadStringAttribute(u"ClassID", u""), u"PointerMap");
  std::vector<std::pair<String, String>> stored;
  for (auto c = node->GetFirstChild(); c; c = c->GetNext()) stored.emplace_back(c->GetName(), c->GetAsString());
  EXPECT_EQ(stored, (std::vector<std::pair<String, String>>{
                        {u"Key", u"one"}, {u"Value", u"1"}, {u"Key", u"minus"}, {u"Value", u"-1"}}));

  auto back = data::Marshal()->Load(root, u"Map").As<data::IQvPointerMap>();
  EXPECT_EQ(Keys(back), (std::vector<String>{u"one", u"minus"}));
  EXPECT_EQ(back->GetValue(u"minus"), P(-1));

  // The other form: one child per entry, holding its "Key" and "Value".
  auto other = root->AddChild(u"Other");
  other->WriteStringAttribute(u"ClassID", u"ClassMap", u"");
  auto e1 = other->AddChild(u"Entry");
  e1->AddChild(u"Key")->SetAsString(u"x");
  e1->AddChild(u"Value")->SetAsInteger(5);
  other->AddChild(u"Entry")->AddChild(u"Key")->SetAsString(u"y");  // no value: 0
  auto classes = data::Marshal()->Load(other).As<data::IQvClassMap>();
  EXPECT_EQ(Keys(classes), (std::vector<String>{u"x", u"y"}));
  EXPECT_EQ(classes->GetValueByIndex(0), reinterpret_cast<vcl::TClass>(5));
  EXPECT_EQ(classes->GetValueByIndex(1), nullptr);
}

TEST_F(PointerMapsTest, SerializableMapStoresItsObjects) {
  auto root = data::NewDataTree();
  auto map = data::Marshal()->CreateObject(u"SerializableMap").As<data::IQvSerializableMap>();
  map->Add(u"n", data::TQvInteger::New(42));
  map->Add(u"s", data::TQvString::New(u"text"));
  map->Add(u"none", nullptr);
  data::Marshal()->Save(root, u"Map", Ser(map));

  auto node = root->GetChild(u"Map");
  std::vector<String> names;
  for (auto c = node->GetFirstChild(); c; c = c->GetNext()) names.push_back(c->GetName());
  EXPECT_EQ(names, (std::vector<String>{u"Key", u"Value", u"Key", u"Value", u"Key", u"Value"}));
  EXPECT_EQ(node->GetChild(u"Value")->GetChild(u"Object")->ReadStringAttribute(u"ClassID", u""), u"Integer");

  auto back = data::Marshal()->Load(root, u"Map").As<data::IQvSerializableMap>();
  EXPECT_EQ(Keys(back), (std::vector<String>{u"n", u"s", u"none"}));
  EXPECT_EQ(back->GetValue(u"N").As<data::IQvInteger>()->GetValue(), 42);
  EXPECT_EQ(back->GetValue(u"s").As<data::IQvString>()->GetValue(), u"text");
  EXPECT_EQ(back->GetValue(u"none"), nullptr);
  EXPECT_FALSE(Ser(map)->SameAs(Ser(back))) << "maps keep the base comparison";

  // An entry child without a value loads as a null value rather than failing.
  auto entry = root->AddChild(u"Entries");
  entry->WriteStringAttribute(u"ClassID", u"SerializableMap", u"");
  entry->AddChild(u"Entry")->AddChild(u"Key")->SetAsString(u"k");
  auto loaded = data::Marshal()->Load(entry).As<data::IQvSerializableMap>();
  ASSERT_EQ(loaded->GetCount(), 1);
  EXPECT_EQ(loaded->GetValue(u"k"), nullptr);
}

// The stored form of AMaps serializable maps, each holding the next under the key "k", the last
// holding the integer 7; written straight into the tree as a file would bring it.
data::IQvDataTreeNodePtr NestedMaps(int AMaps) {
  auto root = data::NewDataTree();
  auto node = root->AddChild(u"Map");
  for (int i = 0; i < AMaps; ++i) {
    node->WriteStringAttribute(u"ClassID", u"SerializableMap", u"");
    node->AddChild(u"Key")->SetAsString(u"k");
    node = node->AddChild(u"Value")->AddChild(u"Object");
  }
  node->WriteStringAttribute(u"ClassID", u"Integer", u"");
  node->SetAsInteger(7);
  return root;
}

TEST_F(PointerMapsTest, MapsNestedWithoutEndAreRefusedInsteadOfRunningOutOfStack) {
  // Loading: a thousand levels (999 maps and the integer) load whole; a deeper form is refused.
  auto loaded = data::Marshal()->Load(NestedMaps(999), u"Map");
  for (int i = 0; i < 999; ++i) {
    auto map = loaded.As<data::IQvSerializableMap>();
    ASSERT_EQ(map->GetCount(), 1);
    loaded = map->GetValue(u"k");
  }
  EXPECT_EQ(loaded.As<data::IQvInteger>()->GetValue(), 7);
  for (int maps : {1000, 20000}) {
    SCOPED_TRACE(maps);
    EXPECT_THROW(data::Marshal()->Load(NestedMaps(maps), u"Map"), data::EQvMarshal);
  }

  // Saving and cloning an object chain deeper than that is refused as well.
  auto top = data::Marshal()->CreateObject(u"SerializableMap").As<data::IQvSerializableMap>();
  auto last = top;
  for (int i = 0; i < 1500; ++i) {
    auto next = data::Marshal()->CreateObject(u"SerializableMap").As<data::IQvSerializableMap>();
    last->Add(u"k", Ser(next));
    last = next;
  }
  EXPECT_THROW(data::Marshal()->Save(data::NewDataTree(), u"Map", Ser(top)), data::EQvMarshal);
  EXPECT_THROW(data::Marshal()->CloneObject(Ser(top)), data::EQvMarshal);

  // A refusal leaves the marshal as usable as before.
  auto root = data::NewDataTree();
  auto small = data::Marshal()->CreateObject(u"SerializableMap").As<data::IQvSerializableMap>();
  small->Add(u"n", data::TQvInteger::New(1));
  data::Marshal()->Save(root, u"Small", Ser(small));
  auto back = data::Marshal()->Load(root, u"Small").As<data::IQvSerializableMap>();
  EXPECT_EQ(back->GetValue(u"n").As<data::IQvInteger>()->GetValue(), 1);
}

TEST_F(PointerMapsTest, InterfaceMapHasAStoredFormOnlyWhileEmpty) {
  auto root = data::NewDataTree();
  data::Marshal()->Save(root, u"Empty", Ser(data::TQvInterfaceMap::New()));
  EXPECT_FALSE(root->GetChild(u"Empty")->GetFirstChild());
  EXPECT_EQ(data::Marshal()->Load(root, u"Empty").As<data::IQvInterfaceMap>()->GetCount(), 0);

  int destroyed = 0;
  auto map = data::TQvInterfaceMap::New();
  map->Add(u"a", Probe(&destroyed));
  try {
    data::Marshal()->Save(root, u"Full", Ser(map));
    FAIL() << "an interface was stored";
  } catch (const data::EQvList& e) {
    EXPECT_EQ(e.Message(), u"Interface objekt nepodporuje serializaci");
  }
  auto full = root->GetChild(u"Full");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->GetFirstChild()->GetName(), u"Key") << "the children of the failed entry stay";

  auto fake = root->AddChild(u"Fake");
  fake->WriteStringAttribute(u"ClassID", u"InterfaceMap", u"");
  fake->AddChild(u"Key")->SetAsString(u"a");
  try {
    data::Marshal()->Load(fake);
    FAIL() << "an interface was read";
  } catch (const data::EQvList& e) {
    EXPECT_EQ(e.Message(), u"Interface objekt nepodporuje deserializaci");
  }
}

// A serialisable value that counts its going.
class TGoneProbe : public data::TQvSerializableObject {
  QV_SERIALIZABLE(TGoneProbe, data::TQvSerializableObject)
 public:
  ~TGoneProbe() override {
    if (Gone) ++*Gone;
  }
  int* Gone = nullptr;

 protected:
  void DoLoad(const data::IQvDataTreeNodePtr&) override {}
  void DoSave(const data::IQvDataTreeNodePtr&) override {}
  void DoClear() override {}
};

// A map (or interface list) given itself, or something that holds it, as a value refuses it and
// stays as it was: such a ring would never be freed, and a map saving itself would never end.
TEST_F(PointerMapsTest, AMapRefusesToHoldItselfDirectlyOrThroughAnother) {
  using SerMap = vcl::IPtr<data::IQvSerializableMap>;
  const auto newMap = [] { return data::Marshal()->CreateObject(u"SerializableMap").As<data::IQvSerializableMap>(); };
  struct Row {
    const char* how;
    // Makes AMap (holding one entry "probe") hold itself in some way; AOther is free to use.
    std::function<void(const SerMap& AMap, const SerMap& AOther)> ring;
    Integer kept;  // the map's entries afterwards: "probe" and what the way added before the refusal
  };
  const Row rows[] = {
      {"Add of itself", [](const SerMap& AMap, const SerMap&) { AMap->Add(u"self", Ser(AMap)); }, 1},
      {"SetValue of itself", [](const SerMap& AMap, const SerMap&) { AMap->SetValue(u"probe", Ser(AMap)); }, 1},
      {"SetValueByIndex of itself", [](const SerMap& AMap, const SerMap&) { AMap->SetValueByIndex(0, Ser(AMap)); }, 1},
      {"through another map",
       [](const SerMap& AMap, const SerMap& AOther) {
         AOther->Add(u"back", Ser(AMap));
         AMap->Add(u"other", Ser(AOther));
       },
       1},
      {"through a map in another map",
       [newMap](const SerMap& AMap, const SerMap& AOther) {
         const SerMap inner = newMap();
         inner->Add(u"back", Ser(AMap));
         AOther->Add(u"inner", Ser(inner));
         AMap->SetValue(u"probe", Ser(AOther));
       },
       1},
      {"through an interface list",
       [](const SerMap& AMap, const SerMap&) {
         auto list = data::TQvInterfaceList::New();
         list->Add(AMap);
         AMap->Add(u"list", list.As<data::IQvSerializable>());
       },
       1},
      {"an interface list given a map that holds it",
       [](const SerMap& AMap, const SerMap&) {
         auto list = data::TQvInterfaceList::New();
         AMap->Add(u"list", list.As<data::IQvSerializable>());
         list->Insert(AMap, 0);
       },
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    int destroyed = 0;
    SerMap map = newMap(), other = newMap();
    auto probe = vcl::New<TGoneProbe>();
    probe->Gone = &destroyed;
    map->Add(u"probe", probe.As<data::IQvSerializable>());
    probe = nullptr;
    try {
      row.ring(map, other);
      ADD_FAILURE() << "no error";
    } catch (const data::EQvList& e) {
      EXPECT_EQ(e.Message(), u"Seznam nemůže obsahovat sám sebe.");
    }
    EXPECT_EQ(map->GetCount(), row.kept);
    EXPECT_NE(map->GetValue(u"probe"), nullptr) << "the entry it had";
    data::Marshal()->Save(data::NewDataTree(), u"Map", Ser(map));  // ends
    map = nullptr;
    other = nullptr;
    EXPECT_EQ(destroyed, 1) << "the map went with its values";
  }
}

}  // namespace
