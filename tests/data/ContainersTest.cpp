// Serialisable string and GUID lists and the boxed values.
#include "data/Containers.h"

#include <gtest/gtest.h>

#include <vector>

#include "ContainerFixture.h"
#include "base/Utf.h"
#include "runtime/QRLGuid.h"

namespace {

using data::IQvStringListPtr;
using data::TQvStringList;
using vcl::String;
using datatest::Items;
using ContainersTest = datatest::ContainerUnitsTest;

// An ID that is registered under one text while its class reports another would break loading of
// saved data, so the object made for each ID has to report that same ID back.
TEST_F(ContainersTest, TheMarshalKnowsEveryClassByItsClassID) {
  for (const char16_t* id : {u"StringList", u"GUIDList", u"PointerList", u"IntegerList", u"InterfaceList",
                             u"PointerMap", u"ClassMap", u"InterfaceMap", u"SerializableMap", u"Integer", u"Int64",
                             u"Boolean", u"String"}) {
    auto obj = data::Marshal()->CreateObject(id);
    // The assertion stops the test here because the next line dereferences the object. The printed
    // length helps to tell which ID failed, for example 10 for StringList.
    ASSERT_TRUE(obj) << vcl::String(id).size();
    EXPECT_EQ(obj->GetClassID(), id);
  }
  // The marshal unit stays up, so the throw below comes from the class no longer being registered.
  // The fixture's TearDown finalizes the containers unit once more, so finalizing must bear being
  // repeated.
  data::FinalizeContainersUnit();
  EXPECT_THROW(data::Marshal()->CreateObject(u"StringList"), data::EQvMarshal);
}

TEST_F(ContainersTest, StringListStoredFormAndRoundTrip) {
  auto root = data::NewDataTree();
  data::Marshal()->Save(root, u"Empty", TQvStringList::New());
  // The node itself still exists, which lets the load below tell an empty list from nothing
  // stored.
  EXPECT_FALSE(root->GetChild(u"Empty")->GetFirstChild()) << "an empty list writes no children";
  EXPECT_EQ(data::Marshal()->Load(root, u"Empty").As<data::IQvStringList>()->GetCount(), 0);

  // A repeated entry, a non-ASCII letter and an empty text are the entries a careless writer would
  // drop or merge; four children must come out, in list order.
  data::Marshal()->Save(root, u"Names", TQvStringList::New({u"b", u"Á", u"b", u""}));
  auto node = root->GetChild(u"Names");
  std::vector<String> stored;
  for (auto c = node->GetFirstChild(); c; c = c->GetNext()) {
    EXPECT_EQ(c->GetName(), u"Item");
    stored.push_back(c->GetAsString());
  }
  EXPECT_EQ(stored, (std::vector<String>{u"b", u"Á", u"b", u""}));
  auto loaded = data::Marshal()->Load(root, u"Names").As<data::IQvStringList>();
  EXPECT_EQ(Items(loaded), stored);

  // Loading takes every child whatever its name, through Add: a sorted list stays sorted.
  auto sorted = TQvStringList::New();
  sorted->SetSorted(true);
  sorted->SetDuplicates(vcl::dupIgnore);
  // The node holds b, Á, b and an empty text. The second b is ignored and the rest sort as empty,
  // Á, b; Á comes before b although its code unit is larger, so the order is not by code unit.
  sorted->Load(node);
  EXPECT_EQ(Items(sorted), (std::vector<String>{u"", u"Á", u"b"}));
  EXPECT_TRUE(sorted->GetSorted()) << "clearing keeps the settings";
}

// A stored form the list refuses part way (a duplicate for a list that raises on them) leaves the
// list as it was before the load, not emptied and partly filled; it loads a sound form afterwards.
TEST_F(ContainersTest, ALoadThatFailsHalfWayLeavesTheListAsItWas) {
  auto bad = data::NewDataTree();
  // x and y are accepted, the second x raises, and z is not reached, so the failure falls in the
  // middle of the load.
  for (const char16_t* item : {u"x", u"y", u"x", u"z"}) bad->AddChild(u"Item")->SetAsString(item);
  auto list = TQvStringList::New({u"b", u"a"});
  list->SetSorted(true);
  list->SetDuplicates(vcl::dupError);
  EXPECT_THROW(list->Load(bad), vcl::EStringListError);
  // Sorting had already turned b, a into a, b before the load, so this is the state to come back
  // to.
  EXPECT_EQ(Items(list), (std::vector<String>{u"a", u"b"}));
  EXPECT_TRUE(list->GetSorted());

  auto good = data::NewDataTree();
  for (const char16_t* item : {u"y", u"x"}) good->AddChild(u"Item")->SetAsString(item);
  // A load replaces the contents: a and b are gone, and y, x arrive sorted.
  list->Load(good);
  EXPECT_EQ(Items(list), (std::vector<String>{u"x", u"y"}));
}

TEST_F(ContainersTest, SplitAndJoin) {
  struct Case {
    String separator, text;
    std::vector<String> entries;
  };
  // Pieces are trimmed, so "a, b,,c," gives a, b, an empty entry and c. A separator at the end
  // adds no further empty entry, but one at the start does, as ",a" shows. Blank text gives no
  // entries, and an empty separator keeps the whole text as one trimmed piece.
  const Case cases[] = {
      {u",", u"a, b,,c,", {u"a", u"b", u"", u"c"}},
      {u",", u"  ", {}},
      {u",", u"", {}},
      {u",", u",a", {u"", u"a"}},
      {u"::", u"x::y", {u"x", u"y"}},
      {u"\r\n", u" one \r\ntwo", {u"one", u"two"}},
      {u"", u" whole text ", {u"whole text"}},
  };
  for (const Case& c : cases) {
    // Starting from an old entry shows that Split discards the previous contents, even when the
    // new text yields nothing.
    auto l = TQvStringList::New({u"old"});
    l->Split(c.separator, c.text);
    EXPECT_EQ(Items(l), c.entries) << "split of " << c.text.size() << " characters";
  }

  auto l = TQvStringList::New({u"a", u"   ", u"b"});
  // The blank entry is skipped together with its prefix, suffix and separator, so no "[   ]" or
  // doubled comma appears.
  EXPECT_EQ(l->Join(u", ", u"[", u"]"), u"[a], [b]");
  // The entry is trimmed to x and the empty one is left out, so no line break follows it.
  EXPECT_EQ(TQvStringList::New({u" x ", u""})->GetTextStr(), u"x");
  l->SetTextStr(u"p\r\nq\r\n");
  EXPECT_EQ(Items(l), (std::vector<String>{u"p", u"q"}));
}

// A text whose pieces the list refuses part way (a piece twice for a sorted list that raises on
// duplicates) leaves the list as it was, not emptied and partly filled; a text it takes replaces it.
TEST_F(ContainersTest, ASplitThatFailsHalfWayLeavesTheListAsItWas) {
  auto list = TQvStringList::New({u"b", u"a"});
  list->SetSorted(true);
  list->SetDuplicates(vcl::dupError);
  // The first text fails at its third piece. The second fails at Q, because the list ignores
  // letter case by default and takes Q for a repeated q.
  for (const char16_t* text : {u"x,y,x,z", u"q,Q"}) {
    EXPECT_THROW(list->Split(u",", text), vcl::EStringListError) << vcl::StringToUtf8(text);
    EXPECT_EQ(Items(list), (std::vector<String>{u"a", u"b"})) << vcl::StringToUtf8(text);
    EXPECT_TRUE(list->GetSorted());
  }
  list->Split(u",", u"y,x");
  EXPECT_EQ(Items(list), (std::vector<String>{u"x", u"y"}));
}

TEST_F(ContainersTest, EntryOperationsFollowTheStringList) {
  EXPECT_EQ(TQvStringList::New({u"abc", u"abc"})->GetCount(), 2) << "duplicates are accepted";
  auto l = TQvStringList::New({u"abc", u"x"});
  EXPECT_EQ(l->IndexOf(u"ABC"), 0);
  l->SetCaseSensitive(true);
  EXPECT_EQ(l->IndexOf(u"ABC"), -1);
  l->RemoveValue(u"ABC");
  EXPECT_EQ(l->GetCount(), 2) << "an absent value removes nothing";
  // From abc, x the steps give first, abc, x; then first, abc, second; removing index 0 returns
  // first; the exchange leaves second, abc.
  l->Insert(u"first", 0);
  l->SetItem(2, u"second");
  EXPECT_EQ(l->Remove(0), u"first");
  l->Exchange(0, 1);
  EXPECT_EQ(Items(l), (std::vector<String>{u"second", u"abc"}));
  // Two entries are left, so index 2 is just past the end.
  EXPECT_THROW(l->GetItem(2), vcl::EStringListError);

  l->SetSorted(true);
  // A sorted list chooses the positions itself, so placing or overwriting an entry by index is
  // refused rather than allowed to spoil the order.
  EXPECT_THROW(l->Insert(u"x", 0), vcl::EStringListError);
  EXPECT_THROW(l->SetItem(0, u"x"), vcl::EStringListError);
  l->SetDuplicates(vcl::dupError);
  EXPECT_THROW(l->Add(u"abc"), vcl::EStringListError);
  EXPECT_EQ(Items(l), (std::vector<String>{u"abc", u"second"})) << "sorted, nothing added";
}

TEST_F(ContainersTest, SetOperations) {
  auto a = TQvStringList::New({u"a", u"B", u"c"});
  auto b = TQvStringList::New({u"b", u"d", u"D"});
  // Entries match regardless of case: B counts as present in the other list because of b, which
  // leaves a and c. A null list acts as an empty one throughout this test.
  EXPECT_EQ(Items(a->Complement(b)), (std::vector<String>{u"a", u"c"}));
  EXPECT_EQ(Items(a->Complement(nullptr)), (std::vector<String>{u"a", u"B", u"c"}));
  // The spelling comes from the list the method is called on, hence B and not b.
  EXPECT_EQ(Items(a->Intersection(b)), (std::vector<String>{u"B"}));
  EXPECT_EQ(a->Intersection(nullptr)->GetCount(), 0);
  // b is already there as B, d is new, and D then matches the d just taken, so four entries
  // result.
  EXPECT_EQ(Items(a->Union(b)), (std::vector<String>{u"a", u"B", u"c", u"d"}));

  auto m = TQvStringList::New({u"x"});
  m->MergeWith(TQvStringList::New({u"X", u"y"}));
  EXPECT_EQ(Items(m), (std::vector<String>{u"x", u"y"}));
  // MergeWith skipped X because x was there. CopyFrom does not look for matches, so x is appended
  // a second time.
  m->CopyFrom(TQvStringList::New({u"x", u"z"}));
  EXPECT_EQ(Items(m), (std::vector<String>{u"x", u"y", u"x", u"z"}));
  m->MergeWith(nullptr);
  m->CopyFrom(nullptr);
  EXPECT_EQ(m->GetCount(), 4);

  // A list merged with or copied into itself ends.
  auto self = TQvStringList::New({u"s", u"t"});
  self->MergeWith(self);
  EXPECT_EQ(self->GetCount(), 2);
  // The entries to copy must be settled before appending starts; a loop that runs to the current
  // count would chase its own additions without end.
  self->CopyFrom(self);
  EXPECT_EQ(Items(self), (std::vector<String>{u"s", u"t", u"s", u"t"}));

  // A sorted list copied into itself takes each of its entries once, where it sorts.
  auto sorted = TQvStringList::New({u"b", u"a"});
  sorted->SetSorted(true);
  // Insertions shift the entries still to be read, so a walk over the live list could meet a twice
  // and miss b. The doubled entries are kept since no other duplicate setting was made.
  sorted->CopyFrom(sorted);
  EXPECT_EQ(Items(sorted), (std::vector<String>{u"a", u"a", u"b", u"b"}));
  sorted->MergeWith(sorted);
  EXPECT_EQ(sorted->GetCount(), 4);
}

TEST_F(ContainersTest, GUIDListKeepsPackedTexts) {
  const vcl::TGUID g = vcl::GuidOf("{0B4F6E0A-6A53-4E0B-9C2E-5B7A0F6D1C11}");
  auto l = data::TQvGUIDList::New();
  EXPECT_EQ(l->Add(g), 0);
  EXPECT_EQ(l->GetItem(0), g);
  EXPECT_EQ(l->IndexOf(g), 0);

  auto root = data::NewDataTree();
  data::Marshal()->Save(root, u"Ids", l);
  EXPECT_EQ(root->GetChild(u"Ids")->GetChild(u"Item")->GetAsString(), qrl::QRLGuid::Pack(g));

  // An entry that is no packed GUID reads as the null GUID.
  root->GetChild(u"Ids")->AddChild(u"Item")->SetAsString(u"short");
  auto loaded = data::Marshal()->Load(root, u"Ids").As<data::IQvGUIDList>();
  // The unreadable entry is loaded as a null GUID and not skipped, so the count stays equal to the
  // number of children.
  ASSERT_EQ(loaded->GetCount(), 2);
  EXPECT_EQ(loaded->GetItem(0), g);
  EXPECT_EQ(loaded->Remove(1), vcl::TGUID());
  loaded->RemoveValue(g);
  EXPECT_EQ(loaded->GetCount(), 0);
}

TEST_F(ContainersTest, BoxedValuesRoundTripAndNewOrNil) {
  auto root = data::NewDataTree();
  data::Marshal()->Save(root, u"I", data::TQvInteger::New(-7));
  // 2 to the power 40 does not fit 32 bits, so a detour through Integer would lose it.
  data::Marshal()->Save(root, u"L", data::TQvInt64::New(int64_t{1} << 40));
  data::Marshal()->Save(root, u"B", data::TQvBoolean::New(true));
  data::Marshal()->Save(root, u"S", data::TQvString::New(u"žluťoučký"));
  EXPECT_EQ(root->GetChild(u"I")->GetAsInteger(), -7) << "the node's own value";
  EXPECT_FALSE(root->GetChild(u"I")->GetFirstChild());
  EXPECT_EQ(data::Marshal()->Load(root, u"I").As<data::IQvInteger>()->GetValue(), -7);
  EXPECT_EQ(data::Marshal()->Load(root, u"L").As<data::IQvInt64>()->GetValue(), int64_t{1} << 40);
  EXPECT_TRUE(data::Marshal()->Load(root, u"B").As<data::IQvBoolean>()->GetValue());
  EXPECT_EQ(data::Marshal()->Load(root, u"S").As<data::IQvString>()->GetValue(), u"žluťoučký");

  // The second argument is the default: a value equal to it gives a null pointer instead of a box,
  // which is why only the unequal cases may be dereferenced.
  EXPECT_FALSE(data::TQvInteger::NewOrNil(0, 0));
  EXPECT_EQ(data::TQvInteger::NewOrNil(1, 0)->GetValue(), 1);
  EXPECT_FALSE(data::TQvBoolean::NewOrNil(true, true));
  // The box exists and holds false, because the default here is true; a null result would crash on
  // GetValue.
  EXPECT_FALSE(data::TQvBoolean::NewOrNil(false, true)->GetValue());
  EXPECT_FALSE(data::TQvString::NewOrNil(u"a", u"a"));
  EXPECT_EQ(data::TQvString::NewOrNil(u"a", u"A")->GetValue(), u"a") << "letter case counts";

  auto v = data::TQvString::New(u"x");
  v->Clear();
  EXPECT_EQ(v->GetValue(), u"");
}

TEST_F(ContainersTest, EqualContentsAreNotSameAs) {
  // SameAs compares identity, so two separately made objects differ even when their contents are
  // equal.
  EXPECT_FALSE(TQvStringList::New()->SameAs(TQvStringList::New()));
  EXPECT_FALSE(data::TQvInteger::New(1)->SameAs(data::TQvInteger::New(1)));
}

}  // namespace
