// Serialisable pointer, integer and interface lists.
#include "data/PointerLists.h"

#include <gtest/gtest.h>

#include <vector>

#include "ContainerFixture.h"

namespace {

using data::IQvIntegerListPtr;
using data::TQvIntegerList;
using vcl::Integer;
using datatest::Items;
using datatest::Probe;
using PointerListsTest = datatest::ContainerUnitsTest;

// Sorting and the duplicate rule are set before the first Add, so each value goes through a sorted
// Add under ADup. With dupError, a value repeated in AValues would throw from here.
IQvIntegerListPtr Sorted(std::initializer_list<Integer> AValues, vcl::TDuplicates ADup = vcl::dupAccept) {
  IQvIntegerListPtr l = TQvIntegerList::New();
  l->SetSorted(true);
  l->SetDuplicates(ADup);
  for (Integer v : AValues) l->Add(v);
  return l;
}

TEST_F(PointerListsTest, SortedAddFollowsTheDuplicateRule) {
  // The values arrive as 5, 3, 5 and settle as 3, 5, 5. The Add below puts one more 5 at index 1,
  // ahead of the two present, and the search after it still answers 1.
  auto accept = Sorted({5, 3, 5});
  EXPECT_EQ(Items(accept), (std::vector<Integer>{3, 5, 5}));
  EXPECT_EQ(accept->Add(5), 1) << "dupAccept inserts before the first equal entry";
  EXPECT_EQ(accept->IndexOf(5), 1) << "a sorted search answers the first of equal entries";
  EXPECT_EQ(accept->IndexOf(4), -1);

  auto ignore = Sorted({3, 5}, vcl::dupIgnore);
  // The index returned is that of the entry already present, so a caller can't tell from it
  // whether the value went in; the unchanged contents show that it did not.
  EXPECT_EQ(ignore->Add(5), 1);
  EXPECT_EQ(Items(ignore), (std::vector<Integer>{3, 5}));

  auto error = Sorted({3, 5}, vcl::dupError);
  try {
    error->Add(5);
    FAIL() << "a duplicate was accepted";
  } catch (const data::EQvList& e) {
    // The value appears in the message as eight hexadecimal digits, so 5 reads 00000005 and -1, in
    // the case below, reads FFFFFFFF.
    EXPECT_EQ(e.Message(), u"Seznam již obsahuje hodnotu 00000005");
  }
  EXPECT_EQ(Items(error), (std::vector<Integer>{3, 5}));
  auto negative = Sorted({-1}, vcl::dupError);
  // The inner handler checks the text and then rethrows. Without the rethrow EXPECT_THROW would
  // see no exception and report a failure.
  EXPECT_THROW(
      {
        try {
          negative->Add(-1);
        } catch (const data::EQvList& e) {
          EXPECT_EQ(e.Message(), u"Seznam již obsahuje hodnotu FFFFFFFF");
          throw;
        }
      },
      data::EQvList);

  // The default comparison orders numbers without wrapping, so a sorted list finds every entry
  // however widely the values are spread.
  EXPECT_EQ(Items(Sorted({2147483647, -2})), (std::vector<Integer>{-2, 2147483647}));
  // The same two values in the other order, so that each takes its turn as the one searched for.
  // Their difference, 2147483649, does not fit a 32-bit integer; a comparison that subtracted
  // would wrap and order them wrongly.
  EXPECT_EQ(Items(Sorted({-2, 2147483647})), (std::vector<Integer>{-2, 2147483647}));
  // The smallest integer is written as -2147483647 - 1 because the literal 2147483648 does not fit
  // an int before the minus is applied.
  const Integer spread[] = {0, 1 << 30, -2147483647 - 1, -(1 << 30), 2147483647, -1};
  auto wide = Sorted({}, vcl::dupIgnore);
  for (Integer v : spread) wide->Add(v);
  // A second pass over the same values checks the search behind Add: an entry it failed to find
  // would be inserted again, and the comparison below would show it twice.
  for (Integer v : spread) wide->Add(v);
  EXPECT_EQ(Items(wide), (std::vector<Integer>{-2147483647 - 1, -(1 << 30), -1, 0, 1 << 30, 2147483647}));
  for (Integer v : spread) EXPECT_GE(wide->IndexOf(v), 0) << v;
}

TEST_F(PointerListsTest, FindFirstAndFindLast) {
  auto list = Sorted({5, 3, 5, 9});
  struct Case {
    Integer value;
    bool found;
    Integer first, last;
  };
  // In the sorted entries 3, 5, 5, 9 a miss still sets both indexes: first becomes the place where
  // the value would go, last the one before it. For 4 that gives 1 and 0, for 1 it gives 0 and -1,
  // for 10 it gives 4 and 3. So last - first + 1 is the number of equal entries: 2 for the value
  // 5, 0 for a miss.
  for (const Case& c : {Case{5, true, 1, 2}, Case{4, false, 1, 0}, Case{1, false, 0, -1}, Case{10, false, 4, 3},
                        Case{3, true, 0, 0}, Case{9, true, 3, 3}}) {
    SCOPED_TRACE(c.value);
    // The cases run on a pointer list whose addresses are the integers of the list above. They
    // serve as plain numbers and are not dereferenced.
    auto pointers = data::TQvPointerList::New();
    pointers->SetSorted(true);
    for (Integer i = 0; i < list->GetCount(); ++i) pointers->Add(reinterpret_cast<void*>(intptr_t{list->GetItem(i)}));
    void* v = reinterpret_cast<void*>(intptr_t{c.value});
    // 77 is no expected answer, so a search that left its index unwritten would fail the checks,
    // on a miss as well as on a hit.
    Integer first = 77, last = 77;
    EXPECT_EQ(pointers->FindFirst(v, first), c.found);
    EXPECT_EQ(pointers->FindLast(v, last), c.found);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(pointers->Exist(v), c.found);
  }

  // Unsorted: a linear search from either end; not found leaves the index alone.
  auto pointers = data::TQvPointerList::New();
  for (intptr_t v : {7, 2, 7}) pointers->Add(reinterpret_cast<void*>(v));
  Integer index = 42;
  EXPECT_TRUE(pointers->FindFirst(reinterpret_cast<void*>(7), index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(pointers->FindLast(reinterpret_cast<void*>(7), index));
  EXPECT_EQ(index, 2);
  // The index holds 2 from the search before, so it is set afresh to show that neither failed
  // search writes to it.
  index = 42;
  EXPECT_FALSE(pointers->FindFirst(reinterpret_cast<void*>(3), index));
  EXPECT_FALSE(pointers->FindLast(reinterpret_cast<void*>(3), index));
  EXPECT_EQ(index, 42);

  // A comparison of the caller's own; it gets the entry first and the value second.
  std::vector<std::pair<void*, void*>> calls;
  // The comparison ignores the value sought and answers 0 for the entry 2, so Exist succeeds for
  // 100, which the list does not hold. The search asks about 7, then 2, and stops there: two
  // calls, with the last 7 not looked at.
  EXPECT_TRUE(pointers->Exist(reinterpret_cast<void*>(100), [&](void* AA, void* AB) {
    calls.emplace_back(AA, AB);
    return reinterpret_cast<intptr_t>(AA) == 2 ? 0 : 1;
  }));
  // A fatal check, because the next line reads calls[0], which does not exist if the comparison
  // was not called.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::pair<void*, void*>{reinterpret_cast<void*>(7), reinterpret_cast<void*>(100)}));
}

TEST_F(PointerListsTest, SortingAndTheComparison) {
  auto list = TQvIntegerList::New({9, 1, 4});
  list->SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<Integer>{1, 4, 9}));
  // Turning sorting off does not bring back the earlier order 9, 1, 4; it just lets entries be
  // placed by position again, as the Insert below does.
  list->SetSorted(false);
  EXPECT_EQ(Items(list), (std::vector<Integer>{1, 4, 9}));
  list->Insert(0, 0);
  EXPECT_EQ(Items(list), (std::vector<Integer>{0, 1, 4, 9}));

  auto pointers = data::TQvPointerList::New();
  for (intptr_t v : {1, 3, 2}) pointers->Add(reinterpret_cast<void*>(v));
  // Swapping the two arguments reverses the default order, so 1, 3, 2 sorts to 3, 2, 1.
  pointers->SetCompareValues([](void* AA, void* AB) {
    return data::TQvCustomPointerList::DefaultCompareValues(AB, AA);  // descending
  });
  pointers->SetSorted(true);
  EXPECT_EQ(pointers->GetItem(0), reinterpret_cast<void*>(3));
  EXPECT_EQ(pointers->GetItem(2), reinterpret_cast<void*>(1));
  // The new 2 goes before the equal one, giving 3, 2, 2, 1. That moves 1 to index 3, where the
  // search must find it using the same descending comparison.
  EXPECT_EQ(pointers->Add(reinterpret_cast<void*>(2)), 1);
  EXPECT_EQ(pointers->IndexOf(reinterpret_cast<void*>(1)), 3);

  // Clearing keeps sorting and the comparison but puts the duplicate rule back to dupAccept.
  pointers->SetDuplicates(vcl::dupError);
  pointers->Clear();
  EXPECT_EQ(pointers->GetDuplicates(), vcl::dupAccept);
  EXPECT_TRUE(pointers->GetSorted());
  pointers->Add(reinterpret_cast<void*>(1));
  pointers->Add(reinterpret_cast<void*>(5));
  // 5 was added after 1 and still comes first, which shows that the descending comparison outlived
  // Clear.
  EXPECT_EQ(pointers->GetItem(0), reinterpret_cast<void*>(5));

  // An empty comparison stands for the default one instead of failing every later search.
  pointers->SetCompareValues({});
  ASSERT_TRUE(pointers->GetCompareValues());
  // Switching sorting off and on makes the list order its entries with the comparison now set: 5,
  // 1 from the descending order becomes 1, 5.
  pointers->SetSorted(false);
  pointers->SetSorted(true);
  EXPECT_EQ(pointers->GetItem(0), reinterpret_cast<void*>(1));
  EXPECT_EQ(pointers->IndexOf(reinterpret_cast<void*>(5)), 1);
}

TEST_F(PointerListsTest, ChangesASortedListRefusesAndIndexErrors) {
  auto list = Sorted({1, 2});
  // The unary plus turns each lambda into a plain function pointer; two lambdas have different
  // types, and the braced list needs one common type. The Insert is refused although 0 at position
  // 0 would fit the order of 1, 2: a sorted list refuses the operation, not just a misplaced
  // value.
  for (auto change : {+[](const IQvIntegerListPtr& AL) { AL->Insert(0, 0); },
                      +[](const IQvIntegerListPtr& AL) { AL->SetItem(0, 7); }}) {
    try {
      change(list);
      FAIL() << "a sorted list took a change at a position";
    } catch (const data::EQvList& e) {
      EXPECT_EQ(e.Message(), u"Nelze vkládat do setříděného seznamu.");
    }
    EXPECT_EQ(Items(list), (std::vector<Integer>{1, 2}));
  }

  auto plain = TQvIntegerList::New({1, 2});
  // With two entries, positions 0 and 1 can be read, replaced or exchanged. Insert takes its value
  // first and its position second, and also allows the position equal to the count, so 2 is
  // accepted below while 3 is refused.
  EXPECT_THROW(plain->GetItem(2), vcl::EListError);
  EXPECT_THROW(plain->GetItem(-1), vcl::EListError);
  EXPECT_THROW(plain->Remove(5), vcl::EListError);
  EXPECT_THROW(plain->SetItem(2, 0), vcl::EListError);
  EXPECT_THROW(plain->Insert(0, 3), vcl::EListError);
  EXPECT_THROW(plain->Exchange(0, 2), vcl::EListError);
  plain->Insert(3, 2);  // at the end
  // Remove takes a position and returns the entry; RemoveValue takes a value. From 1, 2, 3 this
  // leaves 2, 3, and taking out the value 2 then leaves 3.
  EXPECT_EQ(plain->Remove(0), 1);
  plain->RemoveValue(8);  // absent: nothing
  plain->RemoveValue(2);
  EXPECT_EQ(Items(plain), (std::vector<Integer>{3}));
}

TEST_F(PointerListsTest, IntegerJoinAndSetOperations) {
  auto a = TQvIntegerList::New({3, -1, 0, 3});
  EXPECT_EQ(a->Join(u", ", u"<", u">"), u"<3>, <-1>, <0>, <3>") << "zero is not skipped";
  EXPECT_EQ(TQvIntegerList::New()->Join(u",", u"", u""), u"");

  auto b = TQvIntegerList::New({3, 7});
  // Entries of a are judged one by one against b, so repeats in a are kept or dropped together:
  // Complement loses both 3s and Intersection keeps both. Union appends what a lacks, here 7, and
  // does not add 3 a third time. In Complement and Intersection a null list counts as an empty
  // one.
  EXPECT_EQ(Items(a->Complement(b)), (std::vector<Integer>{-1, 0}));
  EXPECT_EQ(Items(a->Complement(nullptr)), (std::vector<Integer>{3, -1, 0, 3}));
  EXPECT_EQ(Items(a->Intersection(b)), (std::vector<Integer>{3, 3}));
  EXPECT_EQ(Items(a->Intersection(nullptr)), (std::vector<Integer>{}));
  EXPECT_EQ(Items(a->Union(b)), (std::vector<Integer>{3, -1, 0, 3, 7}));
  EXPECT_EQ(Items(a), (std::vector<Integer>{3, -1, 0, 3})) << "the operations leave the list alone";
}

TEST_F(PointerListsTest, SameAsComparesEntriesInOrder) {
  EXPECT_TRUE(TQvIntegerList::New({1, 2})->SameAs(TQvIntegerList::New({1, 2})));
  EXPECT_FALSE(TQvIntegerList::New({1, 2})->SameAs(TQvIntegerList::New({2, 1})));
  EXPECT_FALSE(TQvIntegerList::New({1, 2})->SameAs(TQvIntegerList::New({1})));
  EXPECT_TRUE(TQvIntegerList::New()->SameAs(TQvIntegerList::New()));
  EXPECT_FALSE(TQvIntegerList::New()->SameAs(data::TQvPointerList::New())) << "another ClassID";

  auto p1 = data::TQvPointerList::New(), p2 = data::TQvPointerList::New();
  p1->Add(reinterpret_cast<void*>(9));
  p2->Add(reinterpret_cast<void*>(9));
  EXPECT_TRUE(p1->SameAs(p2));

  int destroyed = 0;
  auto obj = Probe(&destroyed);
  auto i1 = data::TQvInterfaceList::New(), i2 = data::TQvInterfaceList::New();
  i1->Add(obj);
  i2->Add(obj);
  EXPECT_TRUE(i1->SameAs(i2));
  i2->Clear();
  // The count is one in both lists again, so the result depends on the entry: a different object
  // makes the lists differ.
  i2->Add(Probe(&destroyed));
  EXPECT_FALSE(i1->SameAs(i2));
}

TEST_F(PointerListsTest, InterfaceListHoldsOneReferencePerEntry) {
  int destroyed = 0;
  auto list = data::TQvInterfaceList::New();
  list->Add(Probe(&destroyed));
  EXPECT_EQ(destroyed, 0) << "the list's reference keeps the object alive";
  {
    // The returned pointer is now the sole reference, so the object lives until the end of this
    // block and is counted as destroyed right after it.
    auto got = list->Remove(0);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(destroyed, 0) << "Remove hands the reference to the caller";
  }
  EXPECT_EQ(destroyed, 1);

  list->Add(Probe(&destroyed));
  // Insertion at 0 puts this object ahead of the previous one, and null then follows as an
  // ordinary entry that IndexOf can find, at index 2.
  list->Insert(Probe(&destroyed), 0);
  list->Add(nullptr);
  EXPECT_EQ(list->IndexOf(nullptr), 2);
  auto first = list->GetItem(0);
  list->RemoveValue(first);
  EXPECT_EQ(destroyed, 1) << "the caller's reference is still there";
  first = nullptr;
  EXPECT_EQ(destroyed, 2);

  auto other = Probe(&destroyed);
  // After the removal above, index 0 holds the first object added in this part. The list was its
  // sole owner, so replacing the entry ends it.
  list->SetItem(0, other);
  EXPECT_EQ(destroyed, 3) << "SetItem released the old entry";
  EXPECT_EQ(list->GetItem(0).get(), other.get());
  list->Clear();
  EXPECT_EQ(destroyed, 3);
  other = nullptr;
  EXPECT_EQ(destroyed, 4);

  // Sorted: SetItem fails and the entry keeps its object; dupIgnore takes no second reference.
  list->SetSorted(true);
  list->SetDuplicates(vcl::dupIgnore);
  auto kept = Probe(&destroyed);
  list->Add(kept);
  // A second reference taken here by mistake would keep the object alive past the list's end, and
  // the final count would stay at 5 instead of reaching 6.
  list->Add(kept);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_THROW(list->SetItem(0, Probe(&destroyed)), data::EQvList);
  EXPECT_EQ(destroyed, 5) << "only the refused new value went";
  EXPECT_EQ(list->GetItem(0).get(), kept.get());
  kept = nullptr;
  EXPECT_EQ(destroyed, 5);
  list = nullptr;
  EXPECT_EQ(destroyed, 6) << "the list's end releases its entries";
}

// An entry whose going adds another to the list: what it adds while the list is cleared stays in
// the list, holding its reference, and what it adds while the list goes goes with it.
TEST_F(PointerListsTest, WhatAnEntryAddsAsItGoesStaysOrGoesWithTheList) {
  int destroyed = 0;
  auto list = data::TQvInterfaceList::New();
  // A plain pointer, because the entries capture it: a counted reference would let the list hold
  // an object that holds the list, and neither would be released.
  data::IQvInterfaceList* raw = list.get();
  const auto adding = [&] {
    return data::IQvInterfacePtr(vcl::New<datatest::TGoingAction>([raw, &destroyed] { raw->Add(Probe(&destroyed)); }));
  };
  list->Add(adding());
  list->Clear();
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(destroyed, 0);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(destroyed, 1);
  // One Probe is gone by now. The list's end takes the second entry and the Probe that the first
  // one adds while going, which makes three.
  list->Add(adding());
  list->Add(Probe(&destroyed));
  list = nullptr;
  EXPECT_EQ(destroyed, 3);
}

struct IFace1 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4E9A2C17-8B3D-4F60-A5E1-7C2D9B0F3A48}");
};
struct IFace2 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A0B7D5E3-1C29-4A86-9F4E-3D6C8B2A1E57}");
};
// IInterface is a separate base of each interface, so one object contains it at more than one
// address. Comparing raw interface pointers would take face1 and face2 for two objects.
class TTwoFaced : public vcl::TInterfacedObject, public IFace1, public IFace2 {
  VCL_CLASS(TTwoFaced, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IFace1, IFace2)
};

TEST_F(PointerListsTest, InterfaceListFindsAnObjectThroughAnyOfItsInterfaces) {
  auto obj = vcl::New<TTwoFaced>();
  const vcl::IPtr<IFace1> face1 = obj;
  const vcl::IPtr<IFace2> face2 = obj;
  auto list = data::TQvInterfaceList::New();
  list->SetSorted(true);  // the duplicate rule holds in a sorted list
  list->SetDuplicates(vcl::dupIgnore);
  list->Add(data::IQvInterfacePtr(face1));
  list->Add(data::IQvInterfacePtr(face2));
  EXPECT_EQ(list->GetCount(), 1) << "one object, whichever interface names it";
  EXPECT_EQ(list->IndexOf(data::IQvInterfacePtr(face2)), 0);
  // SameObject is used instead of comparing addresses, since the pointers may reach the one object
  // through different interfaces.
  EXPECT_TRUE(vcl::SameObject(list->GetItem(0).get(), data::IQvInterfacePtr(face1).get()));
  list->RemoveValue(data::IQvInterfacePtr(face2));
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(obj->RefCount(), 3);  // obj, face1, face2: the list's reference went with the entry
}

TEST_F(PointerListsTest, StoredFormsAndRoundTrips) {
  auto root = data::NewDataTree();
  data::Marshal()->Save(root, u"Ints", TQvIntegerList::New({-1, 7}));
  auto node = root->GetChild(u"Ints");
  EXPECT_EQ(node->ReadStringAttribute(u"ClassID", u""), u"IntegerList");
  std::vector<Integer> stored;
  for (auto c = node->GetFirstChild(); c; c = c->GetNext()) {
    EXPECT_EQ(c->GetName(), u"Item");
    stored.push_back(c->GetAsInteger());
  }
  EXPECT_EQ(stored, (std::vector<Integer>{-1, 7}));
  auto loaded = data::Marshal()->Load(root, u"Ints").As<data::IQvIntegerList>();
  EXPECT_EQ(Items(loaded), (std::vector<Integer>{-1, 7}));

  auto pointers = data::TQvPointerList::New();
  pointers->Add(reinterpret_cast<void*>(intptr_t{0x12345678}));
  data::Marshal()->Save(root, u"Ptrs", pointers);
  auto back = data::Marshal()->Load(root, u"Ptrs").As<data::IQvPointerList>();
  ASSERT_EQ(back->GetCount(), 1);
  EXPECT_EQ(back->GetItem(0), reinterpret_cast<void*>(intptr_t{0x12345678}));

  // An interface list has a stored form only while empty.
  data::Marshal()->Save(root, u"Empty", data::TQvInterfaceList::New());
  EXPECT_FALSE(root->GetChild(u"Empty")->GetFirstChild());
  EXPECT_EQ(data::Marshal()->Load(root, u"Empty").As<data::IQvInterfaceList>()->GetCount(), 0);
  int destroyed = 0;
  auto intfs = data::TQvInterfaceList::New();
  intfs->Add(Probe(&destroyed));
  try {
    data::Marshal()->Save(root, u"Intfs", intfs);
    FAIL() << "an interface was stored";
  } catch (const data::EQvList& e) {
    EXPECT_EQ(e.Message(), u"Interface objekt nepodporuje serializaci");
  }
  // This node is built by hand because saving refuses a list that holds an interface, so no save
  // could supply one with an Item.
  auto fake = root->AddChild(u"Fake");
  fake->WriteStringAttribute(u"ClassID", u"InterfaceList", u"");
  fake->AddChild(u"Item")->SetAsInteger(1);
  try {
    data::Marshal()->Load(fake);
    FAIL() << "an interface was read";
  } catch (const data::EQvList& e) {
    EXPECT_EQ(e.Message(), u"Interface objekt nepodporuje deserializaci");
  }

  // Loading goes through Add, so a sorted list sorts what it reads.
  auto sorted = TQvIntegerList::New();
  sorted->SetSorted(true);
  // The list reads the node itself; going through the marshal would create a new list without the
  // sorting set here.
  sorted->Load(node);
  EXPECT_EQ(Items(sorted), (std::vector<Integer>{-1, 7}));
}

}  // namespace

TEST_F(PointerListsTest, AComparisonThatChangesItsListIsRefusedAndLeavesTheListAsItWas) {
  using Change = std::function<void(data::IQvPointerList&)>;
  struct Row {
    const char* name;
    Change change;
  };
  const Row rows[] = {
      {"Clear", [](data::IQvPointerList& AL) { AL.Clear(); }},
      {"Add", [](data::IQvPointerList& AL) { AL.Add(reinterpret_cast<void*>(intptr_t{100})); }},
      {"Remove", [](data::IQvPointerList& AL) { AL.Remove(0); }},
      {"Exchange", [](data::IQvPointerList& AL) { AL.Exchange(0, 1); }},
      {"SetCompareValues", [](data::IQvPointerList& AL) { AL.SetCompareValues({}); }},
  };
  // Reads the entries by position, so looking at the contents does not depend on the comparison
  // under test.
  const auto entries = [](data::IQvPointerList& AL) {
    std::vector<intptr_t> out;
    for (Integer i = 0; i < AL.GetCount(); ++i) out.push_back(reinterpret_cast<intptr_t>(AL.GetItem(i)));
    return out;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto list = data::TQvPointerList::New();
    for (intptr_t v : {5, 3, 9, 1, 7, 2, 8}) list->Add(reinterpret_cast<void*>(v));
    // The comparison is stored in the list, so it captures a plain pointer; a counted reference
    // would keep the list alive through its own member.
    data::IQvPointerList* self = list.get();
    const Change change = r.change;
    bool armed = true;
    list->SetCompareValues([self, change, &armed](void* AA, void* AB) -> Integer {
      // Cleared before the change is made, so that a change which itself compares, such as Add,
      // does not start another one. It also limits the interference to one comparison, which lets
      // the later SetSorted and IndexOf succeed.
      if (armed) {
        armed = false;
        change(*self);
      }
      return data::TQvCustomPointerList::DefaultCompareValues(AA, AB);
    });
    // Sorting: refused, the entries and the unsorted state kept.
    EXPECT_THROW(list->SetSorted(true), data::EQvList);
    EXPECT_FALSE(list->GetSorted());
    EXPECT_EQ(entries(*list), (std::vector<intptr_t>{5, 3, 9, 1, 7, 2, 8}));
    // Sorting again works; then a search whose comparison changes the list is refused too.
    list->SetSorted(true);
    EXPECT_EQ(entries(*list), (std::vector<intptr_t>{1, 2, 3, 5, 7, 8, 9}));
    // Armed again for the search. The exception expected next also shows that the custom
    // comparison is still installed, even in the row that tried to replace it: the default one
    // would change nothing and throw nothing.
    armed = true;
    EXPECT_THROW(list->IndexOf(reinterpret_cast<void*>(intptr_t{9})), data::EQvList);
    EXPECT_EQ(entries(*list), (std::vector<intptr_t>{1, 2, 3, 5, 7, 8, 9}));
    EXPECT_EQ(list->IndexOf(reinterpret_cast<void*>(intptr_t{9})), 6);
  }
}

TEST_F(PointerListsTest, AnInterfaceListClearedByItsOwnComparisonKeepsItsEntriesAndReferences) {
  int destroyed = 0;
  auto list = data::TQvInterfaceList::New();
  list->Add(Probe(&destroyed));
  list->Add(Probe(&destroyed));
  data::IQvInterfaceList* self = list.get();
  bool armed = true;
  list->SetCompareValues([self, &armed](void* AA, void* AB) -> Integer {
    if (armed) {
      armed = false;
      // Had this Clear gone through, both objects would have ended in the middle of the sort, as
      // the list holds their sole references.
      self->Clear();
    }
    return data::TQvCustomPointerList::DefaultCompareValues(AA, AB);
  });
  EXPECT_THROW(list->SetSorted(true), data::EQvList);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(destroyed, 0);
  // Outside a comparison the same call is accepted. Reaching exactly 2 shows that the refused
  // attempt left no extra reference on either object.
  list->Clear();
  EXPECT_EQ(destroyed, 2);
}
