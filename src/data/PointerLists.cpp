/*
 * Keeps pointer-sized values in one vector and gives the raw-pointer, integer and interface lists
 * the same adding, searching, sorting, storing and comparing. The typed lists convert at their
 * edges: integers are sign-extended, interfaces become the object's identity with one reference
 * held per non-null entry. Adding to a sorted list runs the leftmost binary search, which yields
 * both the duplicate answer and the insertion point; an unsorted list appends. FindFirst, FindLast
 * and SetSorted raise FComparing while the comparison runs, and operations that change the entries
 * check it first. Loading feeds child nodes through the same add path, so sorting and the
 * duplicate rule apply there too.
 */
#include "data/PointerLists.h"

#include <algorithm>
#include <cstdint>

#include "base/Contnrs.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "data/DataTexts.h"
#include "data/PointerMaps.h"
#include "runtime/QvClasses.h"

namespace data {

using vcl::Integer;
using vcl::String;

const String SQvInterfaceNotSerializable = u"Interface objekt nepodporuje serializaci";
const String SQvInterfaceNotDeserializable = u"Interface objekt nepodporuje deserializaci";

namespace {

// Written by DoSave only; DoLoad takes the children in order and does not look at their names.
const String kListItem = u"Item";

// In a 64-bit process the upper half is dropped, so two different pointers can give the same
// number here.
uint32_t Low32(void* AValue) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(AValue)); }

/// An integer as a pointer-sized value, sign-extended.
void* IntToValue(Integer AValue) { return reinterpret_cast<void*>(static_cast<intptr_t>(AValue)); }
// Undoes IntToValue: -2 is held in 64 bits as FFFFFFFFFFFFFFFE, its low half FFFFFFFE casts back
// to -2.
Integer ValueToInt(void* AValue) { return static_cast<Integer>(Low32(AValue)); }

// An entry is the object's identity, whichever of its interfaces it was given as: the same object
// is found again through any of them.
void* IntfToValue(const IQvInterfacePtr& AValue) { return vcl::IdentityOf(AValue.get()); }
// Valid only for values IntfToValue made, since the cast adjusts no address.
vcl::IInterface* ValueToIntf(void* AValue) { return static_cast<vcl::IInterface*>(AValue); }

Integer Count(const std::vector<void*>& AItems) { return static_cast<Integer>(AItems.size()); }

// Swap callback for the sort in SetSorted; AData is the vector being sorted there, not the list
// object.
void ExchangeItems(void* AData, Integer I, Integer J) {
  auto& items = *static_cast<std::vector<void*>*>(AData);
  std::swap(items[static_cast<size_t>(I)], items[static_cast<size_t>(J)]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvCustomPointerList

class TQvCustomPointerList::TComparing {
 public:
  // A count rather than a flag, because a comparison may itself search the same list; the inner
  // search ending must not unlock the list for the outer one. Being a scope object, it also counts
  // down when the comparison throws.
  explicit TComparing(int& ACount) : FCount(ACount) { ++FCount; }
  ~TComparing() { --FCount; }
  TComparing(const TComparing&) = delete;
  TComparing& operator=(const TComparing&) = delete;

 private:
  int& FCount;
};

void TQvCustomPointerList::CheckNotComparing() const {
  if (FComparing > 0) throw EQvList(SQvChangedWhileCompared);
}

// The comparison is set from the start and SetCompareValues never leaves it empty, so searches
// call it without testing it.
TQvCustomPointerList::TQvCustomPointerList()
    : FCompareValues(&TQvCustomPointerList::DefaultCompareValues) {}

TQvCustomPointerList::~TQvCustomPointerList() = default;

Integer TQvCustomPointerList::DefaultCompareValues(void* A, void* B) {
  // Compared as whole signed values, not by a wrapping difference: a difference that wraps orders
  // widely spread values in a circle, and a sorted list then misses entries it holds. Integers are
  // stored sign-extended, so they order as numbers; distinct pointers never compare equal.
  const intptr_t a = reinterpret_cast<intptr_t>(A), b = reinterpret_cast<intptr_t>(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

Integer TQvCustomPointerList::GetCount() { return Count(FItems); }
vcl::TDuplicates TQvCustomPointerList::GetDuplicates() { return FDuplicates; }
vcl::Boolean TQvCustomPointerList::GetSorted() { return FSorted; }
// Entries already present are not examined; the rule matters only when AddValue next meets an
// equal entry in a sorted list.
void TQvCustomPointerList::SetDuplicates(vcl::TDuplicates AValue) { FDuplicates = AValue; }
void TQvCustomPointerList::Exchange(Integer AIndex1, Integer AIndex2) {
  CheckNotComparing();
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
}

void TQvCustomPointerList::CheckIndex(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count(FItems)) vcl::detail::ListIndexError(AIndex);
}
TQvCompareValuesProcObject TQvCustomPointerList::GetCompareValues() { return FCompareValues; }

void TQvCustomPointerList::SetCompareValues(const TQvCompareValuesProcObject& ACompareValues) {
  CheckNotComparing();  // the comparison running now would be freed under it
  // An empty comparison would make every later search fail; it stands for the default.
  FCompareValues = ACompareValues ? ACompareValues : TQvCompareValuesProcObject(&DefaultCompareValues);
}

void TQvCustomPointerList::SetSorted(vcl::Boolean AValue) {
  if (AValue == FSorted) return;
  CheckNotComparing();
  // Fewer than two entries are in order already, and switching sorting off keeps the present
  // order, so the flag is all that changes.
  if (!AValue || Count(FItems) < 2) {
    FSorted = AValue;
    return;
  }
  // Sorted aside and taken only when done: a comparison that fails leaves the list as it was.
  std::vector<void*> sorted = FItems;
  std::vector<void*>* items = &sorted;
  const TQvCompareValuesProcObject compare = FCompareValues;
  {
    const TComparing comparing(FComparing);
    // The sort deals in positions, not values: the lambda looks up whatever the swaps have put at
    // AI and AJ in the copy by then. At least two entries are left here, so the upper bound is 1
    // or more.
    qrl::QuickSort(0, Count(sorted) - 1, items, &ExchangeItems, [items, &compare](void*, Integer AI, Integer AJ) {
      return compare((*items)[static_cast<size_t>(AI)], (*items)[static_cast<size_t>(AJ)]);
    });
  }
  FItems = std::move(sorted);
  FSorted = true;
}

vcl::Boolean TQvCustomPointerList::FindFirst(void* AValue, Integer& AIndex,
                                             const TQvCompareValuesProcObject& ACompareValuesProc) {
  // On a sorted list a comparison passed in must agree with the order the entries are in, because
  // the halving below discards entries on its answer alone.
  const TQvCompareValuesProcObject& compare = ACompareValuesProc ? ACompareValuesProc : FCompareValues;
  const TComparing comparing(FComparing);
  // One reading of the count is enough: while the guard above lives, adding and removing raise.
  const Integer n = Count(FItems);
  if (!FSorted) {
    for (Integer i = 0; i < n; ++i)
      if (compare(FItems[static_cast<size_t>(i)], AValue) == 0) {
        AIndex = i;
        return true;
      }
    return false;
  }
  bool found = false;
  Integer lo = 0, hi = n - 1;
  while (lo <= hi) {
    // Written this way so that lo + hi cannot overflow.
    const Integer mid = lo + (hi - lo) / 2;
    const Integer r = compare(FItems[static_cast<size_t>(mid)], AValue);
    if (r < 0) {
      lo = mid + 1;
    } else {
      // A match does not end the search; it continues to the left for an earlier equal entry. In 3
      // 5 5, looking for 5 matches at 1, then sees 3 at 0 and stops with index 1.
      hi = mid - 1;
      if (r == 0) {
        found = true;
        AIndex = mid;
      }
    }
  }
  // lo is now the first entry above AValue, or the count when there is none, so inserting there
  // keeps the order: 4 in 3 5 5 gives 1.
  if (!found) AIndex = lo;
  return found;
}

vcl::Boolean TQvCustomPointerList::FindLast(void* AValue, Integer& AIndex,
                                            const TQvCompareValuesProcObject& ACompareValuesProc) {
  const TQvCompareValuesProcObject& compare = ACompareValuesProc ? ACompareValuesProc : FCompareValues;
  const TComparing comparing(FComparing);
  const Integer n = Count(FItems);
  if (!FSorted) {
    for (Integer i = n - 1; i >= 0; --i)
      if (compare(FItems[static_cast<size_t>(i)], AValue) == 0) {
        AIndex = i;
        return true;
      }
    return false;
  }
  bool found = false;
  Integer lo = 0, hi = n - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer r = compare(FItems[static_cast<size_t>(mid)], AValue);
    // Mirrors FindFirst: an equal entry moves the search right. In 3 5 5, looking for 5 matches at
    // 1, then at 2, and the last match stands.
    if (r <= 0) {
      lo = mid + 1;
      if (r == 0) {
        found = true;
        AIndex = mid;
      }
    } else {
      hi = mid - 1;
    }
  }
  // hi is the last entry below AValue and is -1 when AValue precedes them all, so it cannot be
  // used as an index unchecked: in 3 5 5, 4 gives 0 and 2 gives -1.
  if (!found) AIndex = hi;
  return found;
}

Integer TQvCustomPointerList::AddValue(void* AValue, bool& AStored) {
  AStored = false;
  CheckNotComparing();
  // The end of the list, which stands for an unsorted list; there the duplicate rule is not
  // consulted.
  Integer index = Count(FItems);
  if (FSorted) {
    // The qualified name calls the engine's own search, not an override. With dupAccept a match
    // leaves index at the first equal entry, so the new one goes in front of its equals: 5 added
    // to 3 5 5 lands at 1.
    if (TQvCustomPointerList::FindFirst(AValue, index, FCompareValues)) {
      if (FDuplicates == vcl::dupIgnore) return index;
      if (FDuplicates == vcl::dupError) throw EQvList(vcl::Format(SQvDuplicateValue, {ValueToStr(AValue)}));
    }
  }
  FItems.insert(FItems.begin() + index, AValue);
  AStored = true;
  return index;
}

// For lists that own nothing; a list that counts references needs the other overload to learn
// whether an entry was stored.
Integer TQvCustomPointerList::AddValue(void* AValue) {
  bool stored = false;
  return AddValue(AValue, stored);
}

void TQvCustomPointerList::CheckNotSorted() {
  if (FSorted) throw EQvList(SQvSortedInsert);
}

void TQvCustomPointerList::InsertValue(void* AValue, Integer AIndex) {
  CheckNotComparing();
  CheckNotSorted();
  // CheckIndex would not do here: an index equal to the count is allowed and appends.
  if (AIndex < 0 || AIndex > Count(FItems)) vcl::detail::ListIndexError(AIndex);
  FItems.insert(FItems.begin() + AIndex, AValue);
}

// Allowed on a sorted list, as taking an entry out cannot disturb the order. The raw value is
// handed back without being released, so a list that owns references must take it over from the
// result.
void* TQvCustomPointerList::RemoveAt(Integer AIndex) {
  CheckNotComparing();
  CheckIndex(AIndex);
  void* value = FItems[static_cast<size_t>(AIndex)];
  FItems.erase(FItems.begin() + AIndex);
  return value;
}

// Drops one entry at most, the one IndexOfValue finds; further equal entries stay.
void TQvCustomPointerList::RemoveValueOf(void* AValue) {
  const Integer i = IndexOfValue(AValue);
  if (i >= 0) RemoveAt(i);
}

void* TQvCustomPointerList::ValueAt(Integer AIndex) {
  CheckIndex(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TQvCustomPointerList::PutValue(Integer AIndex, void* AValue) {
  CheckNotComparing();
  CheckNotSorted();
  CheckIndex(AIndex);
  FItems[static_cast<size_t>(AIndex)] = AValue;
}

Integer TQvCustomPointerList::IndexOfValue(void* AValue) {
  // An unsorted list is searched by the raw value and ignores the list's comparison. With a
  // comparison that treats distinct pointers as equal, the same lookup can therefore fail before
  // sorting and succeed after it.
  if (!FSorted) {
    const auto it = std::find(FItems.begin(), FItems.end(), AValue);
    return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
  }
  Integer index = -1;
  return TQvCustomPointerList::FindFirst(AValue, index, FCompareValues) ? index : -1;
}

String TQvCustomPointerList::ValueToStr(void* AValue) {
  return vcl::IntToHex(static_cast<vcl::Cardinal>(Low32(AValue)), 8);
}

void TQvCustomPointerList::LoadItem(const IQvDataTreeNodePtr& ANode) {
  AddValue(IntToValue(ANode ? ANode->GetAsInteger() : 0));
}

void TQvCustomPointerList::SaveItem(const IQvDataTreeNodePtr& ANode, Integer AIndex) {
  VCL_ASSERT(ANode);
  ANode->SetAsInteger(ValueToInt(ValueAt(AIndex)));
}

// With this answer DoSameAs holds only for two empty lists, so a typed list has to override it.
vcl::Boolean TQvCustomPointerList::ItemSame(Integer, const vcl::IPtr<IQvCommonList>&) { return false; }

// Adds to the entries already present; nothing is cleared here.
void TQvCustomPointerList::DoLoad(const IQvDataTreeNodePtr& AData) {
  for (IQvDataTreeNodePtr child = AData->GetFirstChild(); child; child = child->GetNext()) LoadItem(child);
}

void TQvCustomPointerList::DoSave(const IQvDataTreeNodePtr& AData) {
  const Integer n = Count(FItems);
  for (Integer i = 0; i < n; ++i) SaveItem(AData->AddChild(kListItem), i);
}

void TQvCustomPointerList::DoClear() {
  CheckNotComparing();
  FItems.clear();
  // A list set to dupIgnore or dupError must be given its rule again before it is refilled.
  FDuplicates = vcl::dupAccept;
}

vcl::Boolean TQvCustomPointerList::DoSameAs(const IQvSerializablePtr& AObject) {
  const vcl::IPtr<IQvCommonList> other = AObject.As<IQvCommonList>();
  const Integer n = Count(FItems);
  // Equal counts are settled first so that ItemSame can use the same index in both lists. Position
  // matters: 3 5 and 5 3 are not the same.
  if (other->GetCount() != n) return false;
  for (Integer i = 0; i < n; ++i)
    if (!ItemSame(i, other)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TQvPointerList

vcl::IPtr<IQvPointerList> TQvPointerList::New() { return vcl::New<TQvPointerList>(); }

vcl::Boolean TQvPointerList::Exist(void* AValue, const TQvCompareValuesProcObject& ACompareValuesProc) {
  Integer index = -1;
  return FindFirst(AValue, index, ACompareValuesProc);
}

vcl::Boolean TQvPointerList::ItemSame(Integer AIndex, const vcl::IPtr<IQvCommonList>& AOther) {
  return ValueAt(AIndex) == AOther.As<IQvPointerList>()->GetItem(AIndex);
}

// ---------------------------------------------------------------------------------------------
// TQvIntegerList

IQvIntegerListPtr TQvIntegerList::New() { return vcl::New<TQvIntegerList>(); }

IQvIntegerListPtr TQvIntegerList::New(std::initializer_list<Integer> AValues) {
  IQvIntegerListPtr list = New();
  for (Integer v : AValues) list->Add(v);
  return list;
}

Integer TQvIntegerList::Add(Integer AValue) { return AddValue(IntToValue(AValue)); }
void TQvIntegerList::Insert(Integer AValue, Integer AIndex) { InsertValue(IntToValue(AValue), AIndex); }
Integer TQvIntegerList::Remove(Integer AIndex) { return ValueToInt(RemoveAt(AIndex)); }
void TQvIntegerList::RemoveValue(Integer AValue) { RemoveValueOf(IntToValue(AValue)); }
Integer TQvIntegerList::GetItem(Integer AIndex) { return ValueToInt(ValueAt(AIndex)); }
void TQvIntegerList::SetItem(Integer AIndex, Integer AValue) { PutValue(AIndex, IntToValue(AValue)); }
Integer TQvIntegerList::IndexOf(Integer AValue) { return IndexOfValue(IntToValue(AValue)); }

String TQvIntegerList::Join(const String& ASeparator, const String& APrefix, const String& ASuffix) {
  String result;
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i) {
    // Testing the text instead of the index works because an entry contributes at least one digit,
    // so the result is empty only before the first one. For -2 and 7 with separator ", " and no
    // prefix or suffix this gives "-2, 7".
    if (!result.empty()) result += ASeparator;
    result += APrefix;
    result += vcl::IntToStr(GetItem(i));
    result += ASuffix;
  }
  return result;
}

IQvIntegerListPtr TQvIntegerList::Complement(const IQvIntegerListPtr& AList) {
  IQvIntegerListPtr result = New();
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i) {
    const Integer v = GetItem(i);
    // The result is a fresh unsorted list, so order and repeats survive: 5 3 5 without 3 gives 5
    // 5.
    if (!AList || AList->IndexOf(v) < 0) result->Add(v);
  }
  return result;
}

IQvIntegerListPtr TQvIntegerList::Intersection(const IQvIntegerListPtr& AList) {
  IQvIntegerListPtr result = New();
  if (!AList) return result;
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i) {
    const Integer v = GetItem(i);
    // Repeats come from this list, not from AList: 5 3 5 with 5 gives 5 5.
    if (AList->IndexOf(v) >= 0) result->Add(v);
  }
  return result;
}

IQvIntegerListPtr TQvIntegerList::Union(const IQvIntegerListPtr& AList) {
  IQvIntegerListPtr result = New();
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i) result->Add(GetItem(i));
  if (AList) {
    const Integer m = AList->GetCount();
    for (Integer i = 0; i < m; ++i) {
      const Integer v = AList->GetItem(i);
      // Only values from AList are tested against the result, which by now includes those just
      // added. So 5 5 with 3 3 5 gives 5 5 3: this list's repeats stay, AList's are dropped. Each
      // test scans the unsorted result, so the cost grows with the product of the sizes.
      if (result->IndexOf(v) < 0) result->Add(v);
    }
  }
  return result;
}

vcl::Boolean TQvIntegerList::ItemSame(Integer AIndex, const vcl::IPtr<IQvCommonList>& AOther) {
  return GetItem(AIndex) == AOther.As<IQvIntegerList>()->GetItem(AIndex);
}

// ---------------------------------------------------------------------------------------------
// TQvInterfaceList

vcl::IPtr<IQvInterfaceList> TQvInterfaceList::New() { return vcl::New<TQvInterfaceList>(); }

// The engine's destructor frees only the vector, so the references have to be given back here.
TQvInterfaceList::~TQvInterfaceList() {
  // What an entry's going adds while the list goes goes too.
  while (!FItems.empty()) ReleaseValues(TakeValues());
}

// Swapping copies nothing and so cannot fail halfway. The references now belong to the caller, who
// must pass the result to ReleaseValues or they leak.
std::vector<void*> TQvInterfaceList::TakeValues() noexcept {
  std::vector<void*> values;
  values.swap(FItems);
  return values;
}

void TQvInterfaceList::ReleaseValues(const std::vector<void*>& AValues) {
  for (void* v : AValues)
    if (v) ValueToIntf(v)->Release();
}

Integer TQvInterfaceList::Add(const IQvInterfacePtr& AValue) {
  RefuseToHoldItself(vcl::Identity(this), AValue);
  bool stored = false;
  const Integer index = AddValue(IntfToValue(AValue), stored);
  // Taken after the insertion, so a duplicate error or a failing comparison leaves no stray
  // reference; with dupIgnore nothing was stored and nothing is counted.
  if (stored && AValue) AValue->AddRef();
  return index;
}

void TQvInterfaceList::Insert(const IQvInterfacePtr& AValue, Integer AIndex) {
  RefuseToHoldItself(vcl::Identity(this), AValue);
  InsertValue(IntfToValue(AValue), AIndex);
  if (AValue) AValue->AddRef();
}

IQvInterfacePtr TQvInterfaceList::Remove(Integer AIndex) {
  // Adopting takes over the reference the list held, so the count does not change.
  return IQvInterfacePtr::Adopt(ValueToIntf(RemoveAt(AIndex)));
}

// RemoveValueOf must not be used for this: it would discard the raw pointer and with it the
// reference.
void TQvInterfaceList::RemoveValue(const IQvInterfacePtr& AValue) {
  const Integer i = IndexOfValue(IntfToValue(AValue));
  if (i >= 0) Remove(i);  // the answered reference goes at once
}

// Nothing is adopted here, unlike in Remove: the list's own reference stays with its entry.
IQvInterfacePtr TQvInterfaceList::GetItem(Integer AIndex) { return IQvInterfacePtr(ValueToIntf(ValueAt(AIndex))); }

void TQvInterfaceList::SetItem(Integer AIndex, const IQvInterfacePtr& AValue) {
  // PutValue repeats these checks, but by then old owns the reference, and a throw would release
  // an object the list still holds.
  CheckNotComparing();
  CheckNotSorted();
  // Read the old entry first so an index error leaves the references alone.
  void* held = ValueAt(AIndex);
  RefuseToHoldItself(vcl::Identity(this), AValue);
  // Lives to the end of the method, so the old entry is released only after the new one is in
  // place. Putting the same object back is fine too, since its new reference is taken before the
  // old one goes.
  const IQvInterfacePtr old = IQvInterfacePtr::Adopt(ValueToIntf(held));
  if (AValue) AValue->AddRef();
  PutValue(AIndex, IntfToValue(AValue));
}

Integer TQvInterfaceList::IndexOf(const IQvInterfacePtr& AValue) { return IndexOfValue(IntfToValue(AValue)); }

vcl::Boolean TQvInterfaceList::Exist(const IQvInterfacePtr& AValue,
                                     const TQvCompareValuesProcObject& ACompareValuesProc) {
  Integer index = -1;
  return FindFirst(AValue, index, ACompareValuesProc);
}

// Converting to the identity first lets a search succeed through another interface of the same
// object. A custom comparison likewise receives identities for both arguments, not the interface
// pointer the caller passed.
vcl::Boolean TQvInterfaceList::FindFirst(const IQvInterfacePtr& AValue, Integer& AIndex,
                                         const TQvCompareValuesProcObject& ACompareValuesProc) {
  return TQvCustomPointerList::FindFirst(IntfToValue(AValue), AIndex, ACompareValuesProc);
}

vcl::Boolean TQvInterfaceList::FindLast(const IQvInterfacePtr& AValue, Integer& AIndex,
                                        const TQvCompareValuesProcObject& ACompareValuesProc) {
  return TQvCustomPointerList::FindLast(IntfToValue(AValue), AIndex, ACompareValuesProc);
}

void TQvInterfaceList::DoClear() {
  // The list is cleared before the entries are released: releasing one may run code that looks at
  // this list, and what it adds stays, with its reference.
  CheckNotComparing();
  // The check above has to come before this: once the entries are out, a throw from the engine's
  // DoClear would lose their references.
  const std::vector<void*> values = TakeValues();
  // Run before the releases, as it empties the vector: afterwards it would drop entries added by a
  // release without giving back their references. It also resets the duplicate rule.
  TQvCustomPointerList::DoClear();
  ReleaseValues(values);
}

void TQvInterfaceList::LoadItem(const IQvDataTreeNodePtr&) { throw EQvList(SQvInterfaceNotDeserializable); }

// Reached once per entry, so an empty list saves without error. For others DoSave has already
// added the first child when this raises.
void TQvInterfaceList::SaveItem(const IQvDataTreeNodePtr&, Integer) { throw EQvList(SQvInterfaceNotSerializable); }

vcl::Boolean TQvInterfaceList::ItemSame(Integer AIndex, const vcl::IPtr<IQvCommonList>& AOther) {
  // Both sides are identities, so the lists match when they hold the same objects, whichever
  // interfaces those were added through.
  return ValueAt(AIndex) == IntfToValue(AOther.As<IQvInterfaceList>()->GetItem(AIndex));
}

}  // namespace data
