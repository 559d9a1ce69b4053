// Data collections: items in order, key search, grouping, links and prefetch.
#include "business/DataCollections.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "business/BusinessTexts.h"
#include "business/KeyDescriptions.h"
#include "core/QvError.h"
#include "runtime/QRLSystem.h"

namespace business {

namespace {

[[noreturn]] void RaiseIndexOutOfBounds() {
  throw core::QvError(qeIndexOutOfBounds, u"IndexOutOfBounds", core::esFatal);
}

/// AKey cut to ALength characters when Partial.
vcl::String Cut(vcl::String AKey, bool APartial, size_t ALength) {
  if (APartial && AKey.size() > ALength) AKey.resize(ALength);
  return AKey;
}

bool IsNumericKey(TQvKeyDataType AType) {
  return AType == ktInteger || AType == ktFloat || AType == ktCurrency || AType == ktDateTime;
}

}  // namespace

// ---- TQvDataItemCollection

void TQvDataItemCollection::AddLink(vcl::TNotifyEvent AEventProc) { FLinks.push_back(AEventProc); }

void TQvDataItemCollection::RemoveLink(vcl::TNotifyEvent AEventProc) {
  const auto it = std::find(FLinks.begin(), FLinks.end(), AEventProc);
  if (it == FLinks.end()) return;
  if (FNotifying > 0) {
    // A notification is walking the list: blank the entry so that it is not called, drop it after.
    *it = vcl::TNotifyEvent();
    FLinksRemoved = true;
  } else {
    FLinks.erase(it);
  }
}

void TQvDataItemCollection::NotifyLinks() {
  // A link may drop the last reference to the collection (its navigator going with its data set):
  // the walk ends on a collection still there.
  const vcl::IPtr<qrl::IQvInstance> self(this);
  const size_t n = FLinks.size();
  ++FNotifying;
  struct TDone {
    TQvDataItemCollection* Self;
    ~TDone() {
      if (--Self->FNotifying == 0 && Self->FLinksRemoved) {
        std::erase_if(Self->FLinks, [](const vcl::TNotifyEvent& E) { return !E; });
        Self->FLinksRemoved = false;
      }
    }
  } done{this};
  // Links added during the walk lie beyond n and are called from the next notification on.
  for (size_t i = 0; i < n && i < FLinks.size(); ++i) {
    const vcl::TNotifyEvent link = FLinks[i];
    if (link) link(this);
  }
}

void TQvDataItemCollection::EndStopNotifyLinks() {
  --FStopNotifyLinks;
  if (FStopNotifyLinks == 0) NotifyLinks();
}

// ---- TQvDataCollection: life

TQvDataCollection::TQvDataCollection(vcl::TDataSet* ADataset) : TQvDataItemCollection(ADataset) {}

TQvDataCollection::~TQvDataCollection() {
  const std::vector<TQvDataItem*> items = FItems.ToVector();
  FItems.Clear();
  for (TQvDataItem* item : items) FreeOwnedItem(item);
}

void TQvDataCollection::FreeOwnedItem(TQvDataItem* Item) {
  if (Item->GetCollection() != static_cast<IQvCustomDataCollection*>(this)) return;
  Item->AssignCollection(nullptr);
  delete Item;
}

// ---- notifications and groups

void TQvDataCollection::Changed() {
  // OnDataChange may drop the last reference to the collection (its data set closing).
  const vcl::IPtr<IQvCustomDataCollection> self(this);
  GroupsChanged();
  if (FOnDataChange) FOnDataChange(this);
  if (FStopNotifyLinks == 0) NotifyLinks();
}

void TQvDataCollection::GroupsChanged() {
  if (FGrouped && FGroupUpdateCount == 0) RecalculateGroupIDs(-1);
}

void TQvDataCollection::RecalculateGroupIDs(vcl::Integer AFromIndex) {
  const vcl::Integer count = GetCount();
  if (count == 0 || AFromIndex >= count) return;
  vcl::Integer g;
  vcl::String current;
  vcl::Integer start;
  if (AFromIndex <= 0) {
    TQvDataItem* first = FItems.Get(0);
    first->SetGroupID(0);
    current = first->GetGroupKey();
    g = 0;
    start = 1;
  } else {
    TQvDataItem* before = FItems.Get(static_cast<size_t>(AFromIndex - 1));
    g = before->GetGroupID();
    current = before->GetGroupKey();
    start = AFromIndex;
  }
  // Reading a group key may change the list (a key computed on demand whose reading deletes rows):
  // the walk ends with the list.
  for (vcl::Integer i = start; i < count && i < GetCount(); ++i) {
    TQvDataItem* item = FItems.Get(static_cast<size_t>(i));
    vcl::String k = item->GetGroupKey();
    if (k != current) {
      current = std::move(k);
      ++g;
    }
    item->SetGroupID(g);
  }
}

void TQvDataCollection::BeginGroupUpdate() { ++FGroupUpdateCount; }

void TQvDataCollection::EndGroupUpdate() {
  --FGroupUpdateCount;
  GroupsChanged();
}

void TQvDataCollection::DataItemEvent(TQvDataItem* Item, TQvDataItemEventType Event) {
  const vcl::IPtr<IQvCustomDataCollection> self(this);  // as in Delete
  switch (Event) {
    case deRemove:
      Item->AssignCollection(nullptr);
      if (std::find(FDeleting.begin(), FDeleting.end(), Item) != FDeleting.end()) {
        // An item being deleted leaves for another collection from its OnDeleteDataItem (an undo
        // list): it is only taken out; its own Delete goes on, without deleting it twice.
        const std::ptrdiff_t at = FItems.IndexOf(Item);
        if (at >= 0) FItems.Erase(static_cast<size_t>(at));
      } else {
        // An OnDeleteDataItem that raises refuses the leaving: the item stays where it was, as this
        // collection's. An item being freed, or one the handler gave to another collection before
        // raising, goes all the same: no list may keep an item it does not own.
        bool left = false;
        vcl::TScopeExit refused([&] {
          if (left) return;
          const std::ptrdiff_t at = FItems.IndexOf(Item);
          if (at < 0) return;
          if (!Item->GetFreeing() && Item->GetCollection() == nullptr) {
            Item->AssignCollection(this);
            return;
          }
          FItems.Erase(static_cast<size_t>(at));
          try {
            Changed();
          } catch (const std::exception&) {
            // the handler's error is the one passed on
          }
        });
        Remove(Item);
        left = true;
      }
      break;
    case deInsert:
      Item->AssignCollection(nullptr);
      AddItem(Item);
      break;
    case deChangeKey:
      if (FSorted) {
        InsertSorted(Item);
        Changed();
      }
      break;
    case deDeleteData:
      break;
    case deChangeGroupKey:
      GroupsChanged();
      break;
  }
}

// ---- not implemented here

TQvDataItem* TQvDataCollection::CurrentItem() { qrl::QRLSystem::NotImplemented(); }
bool TQvDataCollection::GotoID(const vcl::String&) { qrl::QRLSystem::NotImplemented(); }
bool TQvDataCollection::ExistsID(const vcl::String&) { qrl::QRLSystem::NotImplemented(); }
void TQvDataCollection::MoveFirst() { qrl::QRLSystem::NotImplemented(); }
void TQvDataCollection::MoveLast() { qrl::QRLSystem::NotImplemented(); }
bool TQvDataCollection::MovePrev() { qrl::QRLSystem::NotImplemented(); }
bool TQvDataCollection::MoveNext() { qrl::QRLSystem::NotImplemented(); }
void TQvDataCollection::FindInSort(const vcl::String&) { qrl::QRLSystem::NotImplemented(); }
void TQvDataCollection::SetMaxCapacity(vcl::Integer) { qrl::QRLSystem::NotImplemented(); }

// ---- changing the items

vcl::Integer TQvDataCollection::CheckedIndex(vcl::Integer AIndex) {
  if (AIndex < 0 || AIndex >= GetCount()) RaiseIndexOutOfBounds();
  return AIndex;
}

TQvDataItem* TQvDataCollection::GetItem(vcl::Integer AIndex) {
  return FItems.Get(static_cast<size_t>(CheckedIndex(AIndex)));
}

namespace {

/// SortedPlace's answers that are no position: the held keys place the item when it is put in; the
/// item goes after the last.
constexpr size_t kPlaceByHeldKeys = SIZE_MAX - 1;
constexpr size_t kPlaceAtEnd = SIZE_MAX;

}  // namespace

vcl::Integer TQvDataCollection::AddItem(TQvDataItem* Item) {
  // The key is read, and the item's place found, before the item leaves its collection: a key that
  // cannot be read (the item's own, or another's that the search reads) leaves the item where it was
  // instead of in no collection at all.
  vcl::String key;
  size_t place = 0;
  if (FSorted) {
    key = KeyOf(Item);
    place = SortedPlace(Item, key);
  }
  if (!Item->LeaveCollection()) return -1;  // freed by a handler of its leaving: nothing to add
  vcl::Integer result;
  if (FSorted) {
    result = PutSorted(Item, key, place);
  } else {
    FItems.PushBack(Item);
    result = GetCount() - 1;
  }
  Item->AssignCollection(this);
  Changed();
  return result;
}

void TQvDataCollection::InsertItem(vcl::Integer Index, TQvDataItem* Item) {
  if (FSorted) {
    AddItem(Item);
    return;
  }
  // Checked before the item leaves its collection (this one included, which then holds one less).
  if (Index < 0 || Index > GetCount() - (IndexOf(Item) >= 0 ? 1 : 0)) RaiseIndexOutOfBounds();
  if (!Item->LeaveCollection()) return;  // freed by a handler of its leaving
  FItems.Insert(static_cast<size_t>(Index), Item);
  Item->AssignCollection(this);
  Changed();
}

vcl::String TQvDataCollection::KeyOf(TQvDataItem* Item) {
  IQvCustomDataCollection* const self = this;
  IQvCustomDataCollection* const was = Item->GetCollection();
  if (was == self) return Item->GetKey();
  Item->AssignCollection(self);
  vcl::TScopeExit back([&] { Item->AssignCollection(was); });
  return Item->GetKey();
}

vcl::Integer TQvDataCollection::InsertSorted(TQvDataItem* Item) {
  // The key is read first: an item whose key cannot be read stays where it was (or outside).
  return InsertSorted(Item, KeyOf(Item));
}

vcl::Integer TQvDataCollection::InsertSorted(TQvDataItem* Item, const vcl::String& AKey) {
  // The place is found first: a key the search cannot read leaves the item where it was.
  const size_t place = SortedPlace(Item, AKey);
  if (!TakeOut(Item)) return -1;  // freed by a handler of its leaving
  return PutSorted(Item, AKey, place);
}

size_t TQvDataCollection::SortedPlace(const TQvDataItem* Item, const vcl::String& AKey) {
  // Held keys are compared at the insertion: that search reads no item and cannot fail.
  if (FItems.Keyed()) return kPlaceByHeldKeys;
  // Only an item of this collection stands in its list: another's is not looked for there.
  const bool own = Item->GetCollection() == static_cast<const IQvCustomDataCollection*>(this);
  const vcl::Integer pos = SearchItemKeys(AKey, false, true, own ? Item : nullptr);
  return pos < 0 ? kPlaceAtEnd : static_cast<size_t>(pos);
}

vcl::Integer TQvDataCollection::PutSorted(TQvDataItem* Item, const vcl::String& AKey, size_t APlace) {
  if (FItems.Keyed()) return static_cast<vcl::Integer>(FItems.InsertKeyed(Item, AKey, KeyBefore(AKey, false)));
  // A handler of the item's leaving may have changed the list meanwhile (deleted rows before the
  // place): the place is found again. Should a key now fail to read, the item is not left outside
  // every collection: it goes to the place found before, within the list.
  size_t at = APlace;
  try {
    const vcl::Integer pos = SearchItemKeys(AKey, false, true, nullptr);
    at = pos < 0 ? FItems.Size() : static_cast<size_t>(pos);
  } catch (const std::exception&) {
    at = std::min(APlace, FItems.Size());
  }
  FItems.Insert(at, Item);
  return static_cast<vcl::Integer>(at);
}

bool TQvDataCollection::TakeOut(TQvDataItem* Item) {
  if (Item->GetCollection() == static_cast<IQvCustomDataCollection*>(this)) {
    const std::ptrdiff_t at = FItems.IndexOf(Item);
    if (at >= 0) FItems.Erase(static_cast<size_t>(at));
  } else {
    if (!Item->LeaveCollection()) return false;
    Item->AssignCollection(this);
  }
  return true;
}

void TQvDataCollection::Delete(vcl::Integer Index) {
  // OnDeleteDataItem and OnDataChange may drop the last reference to the collection: the step ends
  // on a collection still there, which goes after it.
  const vcl::IPtr<IQvCustomDataCollection> self(this);
  TQvDataItem* item = GetItem(Index);
  const uint64_t serial = item->GetSerial();
  FDeleting.push_back(item);
  {
    vcl::TScopeExit done([&] { FDeleting.erase(std::find(FDeleting.begin(), FDeleting.end(), item)); });
    if (FOnDeleteDataItem) FOnDeleteDataItem(item);
  }
  // The handler may have moved the list; take out that very item. An item the handler took out (to
  // another collection, or freed) is no longer this collection's to free. One it freed while it was
  // leaving (it names no collection then, so nothing took it out) leaves only its place.
  const std::ptrdiff_t at = static_cast<size_t>(Index) < FItems.Size() && FItems.Get(static_cast<size_t>(Index)) == item
                                ? Index
                                : FItems.IndexOf(item);
  if (at >= 0) {
    FItems.Erase(static_cast<size_t>(at));
    if (TQvDataItem::IsAlive(serial)) FreeOwnedItem(item);
  }
  Changed();
}

vcl::Integer TQvDataCollection::Remove(TQvDataItem* Item) {
  const vcl::Integer index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void TQvDataCollection::Exchange(vcl::Integer Index1, vcl::Integer Index2) {
  if (!FSorted) {
    TQvDataItem* a = GetItem(Index1);
    TQvDataItem* b = GetItem(Index2);
    FItems.Set(static_cast<size_t>(Index1), b);
    FItems.Set(static_cast<size_t>(Index2), a);
  }
  Changed();
}

void TQvDataCollection::Move(vcl::Integer CurIndex, vcl::Integer NewIndex) {
  if (FSorted) return;
  CheckedIndex(CurIndex);
  CheckedIndex(NewIndex);
  TQvDataItem* item = FItems.Erase(static_cast<size_t>(CurIndex));
  FItems.Insert(static_cast<size_t>(NewIndex), item);
  Changed();
}

void TQvDataCollection::Clear() {
  const vcl::IPtr<IQvCustomDataCollection> self(this);  // as in Delete
  BeginGroupUpdate();
  struct TEnd {
    TQvDataCollection* Self;
    ~TEnd() {
      try {
        Self->EndGroupUpdate();
      } catch (const std::exception&) {
        // the failing delete's error is the one passed on
      }
    }
  } end{this};
  for (vcl::Integer i = GetCount() - 1; i >= 0; --i) {
    if (i >= GetCount()) continue;  // a handler took more than one item out
    Delete(i);
  }
}

void TQvDataCollection::RegisterLink(vcl::TNotifyEvent EventProc, bool Register) {
  if (Register)
    AddLink(EventProc);
  else
    RemoveLink(EventProc);
}

// ---- search

vcl::Integer TQvDataCollection::IndexOf(TQvDataItem* Item) {
  return static_cast<vcl::Integer>(FItems.IndexOf(Item));
}

bool TQvDataCollection::Exists(const vcl::TBytes& Item) {
  TQvDataItem* item = TryDataBookmarkToDataItem(Item);
  return item && IndexOf(item) != -1;
}

bool TQvDataCollection::TKeyBefore::operator()(const vcl::String& AItemKey) const {
  vcl::Integer c = CfxBusinessKey::Compare(Type, vcl::StringView(AItemKey).substr(0, Length), *Key);
  if (Descending) c = -c;
  return c < 0;
}

TQvDataCollection::TKeyBefore TQvDataCollection::KeyBefore(const vcl::String& AKey, bool APartial) const {
  return TKeyBefore{FKeyDataType, FDescendingOrder, &AKey, APartial ? AKey.size() : vcl::String::npos};
}

vcl::Integer TQvDataCollection::IndexOfKey(const vcl::String& AKey, bool Partial, bool Approx) {
  const vcl::Integer count = GetCount();
  if (count == 0) return -1;
  const size_t len = AKey.size();
  if (FSorted && FItems.Keyed()) {
    // The keys read when the items were sorted or added, held beside the positions.
    const size_t pos = FItems.LowerBound(KeyBefore(AKey, Partial));
    if (pos >= FItems.Size()) return -1;
    if (Approx) return static_cast<vcl::Integer>(pos);
    const vcl::StringView key = FItems.KeyAt(pos);
    return CfxBusinessKey::Compare(FKeyDataType, Partial ? key.substr(0, len) : key, AKey) == 0
               ? static_cast<vcl::Integer>(pos)
               : -1;
  }
  if (!FSorted) {
    for (vcl::Integer i = 0; i < count && i < GetCount(); ++i)  // a key read may delete rows
      if (CfxBusinessKey::Compare(FKeyDataType, Cut(FItems.Get(static_cast<size_t>(i))->GetKey(), Partial, len),
                                  AKey) == 0)
        return i;
    return -1;
  }
  return SearchItemKeys(AKey, Partial, Approx, nullptr);
}

vcl::Integer TQvDataCollection::SearchItemKeys(const vcl::String& AKey, bool APartial, bool AApprox,
                                               const TQvDataItem* ASkip) {
  const std::ptrdiff_t skip = ASkip != nullptr ? FItems.IndexOf(ASkip) : -1;
  const vcl::Integer count = GetCount() - (skip >= 0 ? 1 : 0);
  const auto place = [&](vcl::Integer AAt) {
    return static_cast<size_t>(skip >= 0 && AAt >= skip ? AAt + 1 : AAt);
  };
  const auto item = [&](vcl::Integer AAt) {
    // A key read may have deleted rows (a key computed on demand): the search cannot go on.
    if (place(AAt) >= FItems.Size()) RaiseIndexOutOfBounds();
    return FItems.Get(place(AAt));
  };
  const auto prefetch = [&](vcl::Integer AAt) {
    if (place(AAt) < FItems.Size()) __builtin_prefetch(FItems.Get(place(AAt)));
  };
  const size_t len = AKey.size();
  vcl::Integer lo = 0, hi = count - 1, mid = -1, last = -1, result = -1;
  const auto middle = [](vcl::Integer L, vcl::Integer H) {
    return static_cast<vcl::Integer>((static_cast<uint32_t>(L) + static_cast<uint32_t>(H)) >> 1);
  };
  while (lo <= hi) {
    mid = middle(lo, hi);
    // The next probe is one of two items; asking the processor for both now overlaps their memory
    // reads with this comparison (items of a large collection are rarely in the caches).
    if (mid - 1 >= lo) prefetch(middle(lo, mid - 1));
    if (mid + 1 <= hi) prefetch(middle(mid + 1, hi));
    vcl::Integer c = CfxBusinessKey::Compare(FKeyDataType, Cut(item(mid)->GetKey(), APartial, len), AKey);
    if (FDescendingOrder) c = -c;
    last = c;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) result = mid;
    }
  }
  if (AApprox && result < 0) result = last < 0 ? mid + 1 : mid;
  if (result >= count) result = -1;
  return result;
}

bool TQvDataCollection::Seek(const vcl::String& AKey, TQvSeekFlags AFlags, vcl::TBytes& DataBookmark) {
  bool partial = (AFlags & sfPartial) != 0;
  const bool approx = (AFlags & sfApprox) != 0;
  if (partial && IsNumericKey(FKeyDataType)) partial = false;
  vcl::Integer i = IndexOfKey(AKey, partial, approx);
  while (i >= 0) {
    try {
      DataBookmark = GetItem(i)->AsDataBookmark();
      break;
    } catch (const std::exception&) {
      ++i;
      if (i >= GetCount()) {
        i = -1;
      } else if (!approx &&
                 CfxBusinessKey::Compare(FKeyDataType, Cut(GetItem(i)->GetKey(), partial, AKey.size()), AKey) != 0) {
        i = -1;
      }
    }
  }
  return i >= 0;
}

bool TQvDataCollection::SeekID(const vcl::String& AID, vcl::TBytes& DataBookmark) {
  TQvDataItem* item = GetItemFromMemory(AID);
  if (!item) return false;
  DataBookmark = item->AsDataBookmark();
  return true;
}

void TQvDataCollection::GetDataItemByBookmark(const vcl::TBytes& ABookmark, TQvDataItem*& DataItem) {
  DataItem = DataBookmarkToDataItem(ABookmark);
}

vcl::Integer TQvDataCollection::GetDataItemIndexByOID(const vcl::String& AOID) {
  vcl::TBytes mark;
  if (!SeekID(AOID, mark)) return -1;
  return IndexOf(DataBookmarkToDataItem(mark));
}

TQvDataItem* TQvDataCollection::GetItemFromMemory(const vcl::String& AID) {
  const vcl::Integer count = GetCount();
  for (vcl::Integer i = 0; i < count && i < GetCount(); ++i) {  // reading an ID may delete rows
    TQvDataItem* item = FItems.Get(static_cast<size_t>(i));
    if (item->GetID() == AID) return item;
  }
  return nullptr;
}

vcl::IPtr<IQvDataItemList> TQvDataCollection::GetAllItems() {
  vcl::IPtr<IQvDataItemList> list = CFxDataItemListFactory::New();
  FItems.ForEach([&](TQvDataItem* AItem) { list->Add(AItem); });
  return list;
}

void TQvDataCollection::FillAllIDToParam(core::TQvParameter* AParam) {
  core::TQvParameters* list = AParam->AsList();
  const vcl::Integer count = GetCount();
  for (vcl::Integer i = 0; i < count && i < GetCount(); ++i)  // reading an ID may delete rows
    list->NewFromDataType(core::dtString, u"")->SetAsString(FItems.Get(static_cast<size_t>(i))->GetID());
}

// ---- ordering

void TQvDataCollection::CheckSortChange(const char*) {
  VCL_ASSERT_MSG(!(FCheckBeforeSort && FSorted), u"The ordering of a sorted collection cannot change");
}

void TQvDataCollection::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (!Value) {
    FSorted = false;
    FItems.DropKeys();
    return;
  }
  ApplySort();
}

void TQvDataCollection::SetOrder(vcl::Integer Value) {
  if (Value == FOrder) return;
  CheckSortChange("Order");
  const vcl::Integer old = FOrder;
  const TQvKeyDataType oldType = FKeyDataType;
  vcl::String oldName = FOrderKeyName;
  FOrder = Value;
  try {
    ResolveOrderKey();
    // A sorted collection stays in the order its key searches expect when the new one cannot sort.
    if (FSorted) CheckSortable(FKeyDataType, FDescendingOrder);
  } catch (const std::exception&) {
    // a failed change leaves the collection as it was
    FOrder = old;
    FKeyDataType = oldType;
    FOrderKeyName = std::move(oldName);
    throw;
  }
  if (FSorted) ApplySort();
}

void TQvDataCollection::CheckSortable(TQvKeyDataType AType, bool ADescending) {
  VCL_ASSERT_MSG(FComparers.GetComparer(AType, ADescending) != nullptr, u"No comparer for the key data type");
}

void TQvDataCollection::SetKeyDataType(TQvKeyDataType Value) {
  if (Value == FKeyDataType) return;
  CheckSortChange("KeyDataType");
  if (FKeysDefinition)
    throw core::QvError(qeKeyDataTypeCannotBeChanged, u"KeyDataTypeCannotBeChanged", core::esFatal);
  if (!FComparers.GetComparer(Value, false))
    throw core::QvError(qeKeyDataTypeInvalid, u"KeyDataTypeInvalid", core::esFatal);
  FKeyDataType = Value;
  if (FSorted) ApplySort();
}

void TQvDataCollection::SetDescendingOrder(bool Value) {
  if (Value == FDescendingOrder) return;
  CheckSortChange("DescendingOrder");
  // Refused before the direction changes: the items stay in the direction the searches expect.
  if (FSorted) {
    CheckOrderKey();
    CheckSortable(FKeyDataType, Value);
  }
  FDescendingOrder = Value;
  if (FSorted) ApplySort();
}

void TQvDataCollection::SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& Value) {
  if (Value.get() == FKeysDefinition.get()) return;
  VCL_ASSERT_MSG(!(FKeysDefinition && FSorted), u"The keys definition of a sorted collection cannot change");
  vcl::IPtr<IQvKeysDefinition> old = FKeysDefinition;
  FKeysDefinition = Value;
  try {
    ResolveOrderKey();
  } catch (const std::exception&) {
    FKeysDefinition = std::move(old);  // a failed change leaves the collection as it was
    throw;
  }
}

void TQvDataCollection::SortedSoftly() {
  CheckSortChange("SortedSoftly");
  FSorted = true;
}

void TQvDataCollection::SetGroupKeyName(const vcl::String& Value) {
  if (Value == FGroupKeyName) return;
  FGroupKeyName = Value;
  GroupsChanged();
}

void TQvDataCollection::SetGrouped(bool Value) {
  if (Value == FGrouped) return;
  FGrouped = Value;
  GroupsChanged();
}

void TQvDataCollection::ResolveOrderKey() {
  if (!FKeysDefinition || FOrder <= 0) {
    FOrderKeyName.clear();
    return;
  }
  TQvKeyDescriptions* keys = FKeysDefinition->GetKeyDescriptions();
  // Refused before anything changes: the callers put their own field back and the ordering key
  // still names the key of the order kept.
  if (!keys || keys->Count() < FOrder)
    throw core::QvError(qeDataCollectionInvalidOrder, u"DataCollectionInvalidOrder", core::esFatal);
  const TQvBusinessKeyDescRecord key = keys->GetItem(FOrder - 1);
  FKeyDataType = key.DataType;
  FOrderKeyName = key.FName;
}

void TQvDataCollection::CheckOrderKey() const {
  if (!FKeysDefinition || FOrder <= 0) return;
  TQvKeyDescriptions* keys = FKeysDefinition->GetKeyDescriptions();
  if (!keys || keys->Count() < FOrder)
    throw core::QvError(qeDataCollectionInvalidOrder, u"DataCollectionInvalidOrder", core::esFatal);
  if (keys->GetItem(FOrder - 1).FName != FOrderKeyName)
    throw core::QvError(qeDataCollectionInvalidOrder, u"DataCollectionInvalidOrderName", core::esFatal);
}

void TQvDataCollection::ApplySort() {
  const vcl::IPtr<IQvCustomDataCollection> self(this);  // as in Delete
  CheckOrderKey();
  Sort();
  // Sorted before the notification: an item a handler adds meanwhile goes to its key place.
  FSorted = true;
  Changed();
}

vcl::String TQvDataCollection::SortWaitText() const {
  vcl::String text = SSortingCollection;
  if (!FKeyTitle.empty()) text += SSortingByKey + FKeyTitle;
  return text;
}

void TQvDataCollection::Sort() {
  WaitWinStart(SortWaitText());
  struct TStop {
    TQvDataCollection* Self;
    ~TStop() {
      try {
        Self->WaitWinStop();
      } catch (const std::exception&) {
        // the wait window is cosmetic; its failure must not hide the sort's own outcome
      }
    }
  } stop{this};
  TQvDataItemCustomComparer* comparer = FComparers.GetComparer(FKeyDataType, FDescendingOrder);
  VCL_ASSERT_MSG(comparer != nullptr, u"No comparer for the key data type");
  // Reading the keys may change the list (a key computed on demand whose reading deletes or adds
  // rows): the sort then starts again from the list as it is. Should it still change, the items
  // sorted that are still in it keep their order and the ones that came in follow them.
  for (int round = 0;; ++round) {
    std::vector<TQvDataItem*> items = FItems.ToVector();
    std::vector<vcl::String> keys;
    const uint64_t before = FItems.Changes();
    const bool allRead = SortDataItems(items, *comparer, keys);
    if (FItems.Changes() == before) {
      // The keys read for the sort are kept for the key searches; when some key cannot be read, the
      // searches read the items' keys again.
      if (allRead)
        FItems.AssignKeyed(items, std::move(keys));
      else
        FItems.Assign(items);
      return;
    }
    if (round < 2) continue;
    std::unordered_set<TQvDataItem*> held;
    FItems.ForEach([&](TQvDataItem* AItem) { held.insert(AItem); });
    std::erase_if(items, [&](TQvDataItem* AItem) { return held.erase(AItem) == 0; });
    FItems.ForEach([&](TQvDataItem* AItem) {
      if (held.count(AItem) != 0) items.push_back(AItem);
    });
    FItems.Assign(items);
    return;
  }
}

// ---- prefetch

void TQvDataCollection::Prefetch(vcl::Integer AItem, TQvPrefetchDirection ADirection) {
  if (!NeedPrefetch(AItem, ADirection)) return;
  // Asking may have called out (a row's moniker made on demand) and what it called may have deleted
  // rows, the asked one among them: the page starts at the row that now stands there, and there is
  // none when the asked row was the last.
  if (AItem >= GetCount()) return;
  const vcl::Integer page = GetOptimalPageItemsCount();
  const vcl::Integer n =
      ADirection == PrefetchPrev ? std::min(page, AItem + 1) : std::min(page, GetCount() - AItem);
  std::vector<TQvDataItem*> items;
  items.reserve(static_cast<size_t>(std::max(n, 0)));
  for (vcl::Integer k = 0; k < n; ++k) items.push_back(GetItem(ADirection == PrefetchPrev ? AItem - k : AItem + k));
  DoPrefetch(items);
}

}  // namespace business
