// Data collections: the in-memory row store behind the business data sets. An ordered list of
// data items that the collection owns, kept in insertion order or in key order; groups of
// neighbouring rows with equal group keys; a change notification that reaches the data set
// (OnDataChange) and any number of registered links (the navigators); search by key and by ID;
// data bookmarks; and a prefetch hook through which subclasses load pages of rows on demand.
//
//   auto col = vcl::New<TQvDataCollection>(nullptr);
//   col->SetKeyDataType(ktInteger);
//   col->SetSorted(true);
//   col->AddItem(item);                          // at its key position; the collection owns it
//   vcl::Integer i = col->IndexOfKey(u"42", false, true);
//
// Positions are kept in a block list (DataItemSequence.h), so an insertion at a key position costs
// O(log n) and n insertions into a sorted collection O(n log n). A sorted collection keeps the key
// it read of every item beside the item's position (read by the sort and when an item is added or
// says that its key changed), so a key search compares stored keys and does not ask every item it
// passes; an item whose key changes must say so (deChangeKey), as it must for its position anyway. Links may register and unregister
// while the collection notifies them: a link removed during a notification is not called any more,
// one added is called from the next notification on. Not thread-safe: a collection belongs to the
// thread of its data set.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Events.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "business/BusinessKeys.h"
#include "business/DataComparers.h"
#include "business/DataItemSequence.h"
#include "business/DataItems.h"
#include "business/KeysDefinition.h"
#include "core/Params.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvKeyStrings.h"

namespace vcl {
class TDataSet;
}

namespace business {

using qrl::TQvSeekFlags;
using qrl::sfPartial;
using qrl::sfApprox;

/// Direction of a prefetch request.
enum TQvPrefetchDirection : uint8_t { PrefetchPrev, PrefetchNext };

/// Error codes of collections and navigators.
enum : vcl::Integer {
  qeIndexOutOfBounds = 3400,
  qeBookmarkNotFound = 3401,
  qeDataCollectionNotConnected = 3403,
  qeKeyDataTypeCannotBeChanged = 3406,
  qeKeyDataTypeInvalid = 3407,
  qeDataCollectionInvalidOrder = 3408,
};

struct IQvCustomDataCollection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{84E71E07-00AB-420F-B0FA-2522C5E6F170}");

  /// An item's event (deRemove, deInsert, deChangeKey, deDeleteData, deChangeGroupKey).
  virtual void DataItemEvent(TQvDataItem* Item, TQvDataItemEventType Event) = 0;
  /// Not implemented in the base collection (ENotImplemented).
  virtual TQvDataItem* CurrentItem() = 0;
  virtual bool GotoID(const vcl::String& AOID) = 0;
  virtual bool ExistsID(const vcl::String& AOID) = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual bool MovePrev() = 0;
  virtual bool MoveNext() = 0;
  virtual void FindInSort(const vcl::String& ASortValue) = 0;
  /// Takes Item in (out of the collection it was in, this one included): appended, or at its key
  /// position when sorted. Answers its position.
  virtual vcl::Integer AddItem(TQvDataItem* Item) = 0;
  /// As AddItem at Index; a sorted collection ignores Index.
  virtual void InsertItem(vcl::Integer Index, TQvDataItem* Item) = 0;
  /// Appends (Register) or removes the first equal entry of the link list.
  virtual void RegisterLink(vcl::TNotifyEvent EventProc, bool Register) = 0;
  /// The position of that very item; -1 when absent.
  virtual vcl::Integer IndexOf(TQvDataItem* Item) = 0;
  /// True when the bookmark names a living item held by this collection; False for a bookmark of
  /// the wrong length or of a freed item.
  virtual bool Exists(const vcl::TBytes& Item) = 0;
  /// The key search (exact, prefix, nearest position); see TQvDataCollection::IndexOfKey.
  virtual vcl::Integer IndexOfKey(const vcl::String& AKey, bool Partial, bool Approx) = 0;
  /// Deletes Item when held; answers its former position or -1 (then nothing happens).
  virtual vcl::Integer Remove(TQvDataItem* Item) = 0;
  virtual void Exchange(vcl::Integer Index1, vcl::Integer Index2) = 0;
  virtual void Move(vcl::Integer CurIndex, vcl::Integer NewIndex) = 0;
  /// Takes the item at Index out (OnDeleteDataItem first) and frees it when owned. QvError 3400
  /// outside the list.
  virtual void Delete(vcl::Integer Index) = 0;
  virtual void Clear() = 0;
  virtual void BeginGroupUpdate() = 0;
  virtual void EndGroupUpdate() = 0;
  /// Declares the items to be in key order without sorting.
  virtual void SortedSoftly() = 0;
  virtual vcl::Integer RecordCount() = 0;
  virtual bool IsEmpty() = 0;
  /// The data sets' key lookup: the bookmark of the found item; items that cannot give a bookmark
  /// are stepped over.
  virtual bool Seek(const vcl::String& AKey, TQvSeekFlags AFlags, vcl::TBytes& DataBookmark) = 0;
  /// The bookmark of the first item whose ID equals AID (exact); False leaves DataBookmark alone.
  virtual bool SeekID(const vcl::String& AID, vcl::TBytes& DataBookmark) = 0;
  /// DataItem := the item of the bookmark (EBookmark "Invalid bookmark" for a bad one).
  virtual void GetDataItemByBookmark(const vcl::TBytes& ABookmark, TQvDataItem*& DataItem) = 0;
  virtual vcl::Integer GetDataItemIndexByOID(const vcl::String& AOID) = 0;
  /// A new list of all items in order.
  virtual vcl::IPtr<IQvDataItemList> GetAllItems() = 0;
  virtual bool GetSorted() = 0;
  virtual void SetSorted(bool Value) = 0;
  virtual bool GetDescendingOrder() = 0;
  virtual void SetDescendingOrder(bool Value) = 0;
  virtual vcl::Integer GetCount() = 0;
  virtual vcl::TObject* GetDataPointer() = 0;
  virtual void SetDataPointer(vcl::TObject* Value) = 0;
  virtual vcl::String GetGroupKeyName() = 0;
  virtual void SetGroupKeyName(const vcl::String& Value) = 0;
  virtual vcl::Integer GetOrder() = 0;
  virtual void SetOrder(vcl::Integer Value) = 0;
  virtual bool GetGrouped() = 0;
  virtual void SetGrouped(bool Value) = 0;
  virtual vcl::TDataSet* GetDataset() = 0;
  /// The item at AIndex; QvError 3400 "IndexOutOfBounds" outside 0..Count-1.
  virtual TQvDataItem* GetItem(vcl::Integer AIndex) = 0;
  virtual vcl::IPtr<IQvKeysDefinition> GetKeysDefinition() = 0;
  virtual void SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& Value) = 0;
  virtual vcl::String GetKeyTitle() = 0;
  virtual void SetKeyTitle(const vcl::String& Value) = 0;
  virtual bool GetCheckBeforeSort() = 0;
  virtual void SetCheckBeforeSort(bool Value) = 0;
  virtual TQvKeyDataType GetKeyDataType() = 0;
  virtual void SetKeyDataType(TQvKeyDataType Value) = 0;
  virtual vcl::TNotifyEvent GetOnDataChange() = 0;
  virtual void SetOnDataChange(vcl::TNotifyEvent Value) = 0;
  virtual TQvDataItemNotifyEvent GetOnDeleteDataItem() = 0;
  virtual void SetOnDeleteDataItem(TQvDataItemNotifyEvent Value) = 0;
  virtual vcl::String GetOrderKeyName() = 0;
  /// Called by data sets after a row was posted; nothing here.
  virtual void PostFinished(TQvDataItem* AValue) = 0;
  /// Not implemented in the base collection.
  virtual void SetMaxCapacity(vcl::Integer AValue) = 0;
  /// Adds one unnamed text child per item (its ID) to AParam's list.
  virtual void FillAllIDToParam(core::TQvParameter* AParam) = 0;
  /// The first held item whose ID equals AID, or null; loads nothing.
  virtual TQvDataItem* GetItemFromMemory(const vcl::String& AID) = 0;
  /// The size of a prefetch page (60).
  virtual vcl::Integer GetOptimalPageItemsCount() = 0;

 protected:
  ~IQvCustomDataCollection() = default;
};

struct IQvDataCollection : IQvCustomDataCollection {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1A252A19-BF0E-4372-8108-214565C8773A}");
  /// Asks for a page of rows around AItem to be loaded (see TQvDataCollection::Prefetch).
  virtual void Prefetch(vcl::Integer AItem, TQvPrefetchDirection ADirection) = 0;

 protected:
  ~IQvDataCollection() = default;
};

/// The base of collections: links, the data pointer, the change and delete events and the data
/// set served.
class TQvDataItemCollection : public qrl::TQvInterfacedObject {
  VCL_CLASS(TQvDataItemCollection, qrl::TQvInterfacedObject)
 public:
  /// ADataset: the data set served (not owned; may be null).
  explicit TQvDataItemCollection(vcl::TDataSet* ADataset) : FDataset(ADataset) {}

  /// The size of a prefetch page.
  virtual vcl::Integer GetOptimalPageItemsCountImpl() { return 60; }

  /// Suspends the link calls of change notifications (nested).
  void BeginStopNotifyLinks() { ++FStopNotifyLinks; }
  /// Ends a suspension; closing the last one calls every link once.
  void EndStopNotifyLinks();
  /// Calls every registered link with the collection as Sender.
  void NotifyLinks();

 protected:
  void AddLink(vcl::TNotifyEvent AEventProc);
  void RemoveLink(vcl::TNotifyEvent AEventProc);

  vcl::TObject* FDataPointer = nullptr;
  vcl::TNotifyEvent FOnDataChange;
  TQvDataItemNotifyEvent FOnDeleteDataItem;
  vcl::TDataSet* FDataset;
  vcl::Integer FStopNotifyLinks = 0;

 private:
  std::vector<vcl::TNotifyEvent> FLinks;
  vcl::Integer FNotifying = 0;  // nested NotifyLinks calls running
  bool FLinksRemoved = false;   // entries blanked during a notification, to be dropped after it
};

/// The data collection.
class TQvDataCollection : public TQvDataItemCollection, public IQvDataCollection {
  VCL_CLASS(TQvDataCollection, TQvDataItemCollection)
  VCL_INTERFACES(TQvDataItemCollection, IQvDataCollection, IQvCustomDataCollection)
 public:
  explicit TQvDataCollection(vcl::TDataSet* ADataset);
  /// Frees the owned items, without OnDeleteDataItem and without notification.
  ~TQvDataCollection() override;

  // ---- overridables
  /// The change notification: group IDs (when grouped, no group update open), OnDataChange, links
  /// (unless suspended).
  virtual void Changed();
  virtual void GroupsChanged();
  /// Group IDs from AFromIndex on (0 or less: all): neighbours with equal group keys share one,
  /// counting 0, 1, 2 ... in list order.
  virtual void RecalculateGroupIDs(vcl::Integer AFromIndex);
  /// A new item of the collection's item class; null here.
  virtual TQvDataItem* CreateDataItem() { return nullptr; }
  /// Sorts the items by key (no notification); wait-window hooks around it.
  virtual void Sort();
  virtual void WaitWinStart(const vcl::String& AText) {}
  virtual void WaitWinChangeText(const vcl::String& AText) {}
  virtual void WaitWinStop() {}
  /// Whether Prefetch should load a page from AItem; False here.
  virtual bool NeedPrefetch(vcl::Integer AItem, TQvPrefetchDirection ADirection) { return false; }
  /// Loads the page AItems; nothing here.
  virtual void DoPrefetch(const std::vector<TQvDataItem*>& AItems) {}

  // ---- IQvCustomDataCollection
  void DataItemEvent(TQvDataItem* Item, TQvDataItemEventType Event) override;
  TQvDataItem* CurrentItem() override;
  bool GotoID(const vcl::String& AOID) override;
  bool ExistsID(const vcl::String& AOID) override;
  void MoveFirst() override;
  void MoveLast() override;
  bool MovePrev() override;
  bool MoveNext() override;
  void FindInSort(const vcl::String& ASortValue) override;
  vcl::Integer AddItem(TQvDataItem* Item) override;
  void InsertItem(vcl::Integer Index, TQvDataItem* Item) override;
  void RegisterLink(vcl::TNotifyEvent EventProc, bool Register) override;
  vcl::Integer IndexOf(TQvDataItem* Item) override;
  bool Exists(const vcl::TBytes& Item) override;
  /// Sorted: binary search for the smallest position whose key compares equal (Partial: item keys
  /// cut to the length of AKey); with Approx and no equal key, the position before which AKey
  /// belongs, -1 after the last. Unsorted: the first equal position, Approx ignored.
  vcl::Integer IndexOfKey(const vcl::String& AKey, bool Partial, bool Approx) override;
  vcl::Integer Remove(TQvDataItem* Item) override;
  void Exchange(vcl::Integer Index1, vcl::Integer Index2) override;
  void Move(vcl::Integer CurIndex, vcl::Integer NewIndex) override;
  void Delete(vcl::Integer Index) override;
  void Clear() override;
  void BeginGroupUpdate() override;
  void EndGroupUpdate() override;
  void SortedSoftly() override;
  vcl::Integer RecordCount() override { return GetCount(); }
  bool IsEmpty() override { return GetCount() == 0; }
  bool Seek(const vcl::String& AKey, TQvSeekFlags AFlags, vcl::TBytes& DataBookmark) override;
  bool SeekID(const vcl::String& AID, vcl::TBytes& DataBookmark) override;
  void GetDataItemByBookmark(const vcl::TBytes& ABookmark, TQvDataItem*& DataItem) override;
  vcl::Integer GetDataItemIndexByOID(const vcl::String& AOID) override;
  vcl::IPtr<IQvDataItemList> GetAllItems() override;
  bool GetSorted() override { return FSorted; }
  void SetSorted(bool Value) override;
  bool GetDescendingOrder() override { return FDescendingOrder; }
  void SetDescendingOrder(bool Value) override;
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(FItems.Size()); }
  vcl::TObject* GetDataPointer() override { return FDataPointer; }
  void SetDataPointer(vcl::TObject* Value) override { FDataPointer = Value; }
  vcl::String GetGroupKeyName() override { return FGroupKeyName; }
  void SetGroupKeyName(const vcl::String& Value) override;
  vcl::Integer GetOrder() override { return FOrder; }
  void SetOrder(vcl::Integer Value) override;
  bool GetGrouped() override { return FGrouped; }
  void SetGrouped(bool Value) override;
  vcl::TDataSet* GetDataset() override { return FDataset; }
  TQvDataItem* GetItem(vcl::Integer AIndex) override;
  vcl::IPtr<IQvKeysDefinition> GetKeysDefinition() override { return FKeysDefinition; }
  void SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& Value) override;
  vcl::String GetKeyTitle() override { return FKeyTitle; }
  void SetKeyTitle(const vcl::String& Value) override { FKeyTitle = Value; }
  bool GetCheckBeforeSort() override { return FCheckBeforeSort; }
  void SetCheckBeforeSort(bool Value) override { FCheckBeforeSort = Value; }
  TQvKeyDataType GetKeyDataType() override { return FKeyDataType; }
  void SetKeyDataType(TQvKeyDataType Value) override;
  vcl::TNotifyEvent GetOnDataChange() override { return FOnDataChange; }
  void SetOnDataChange(vcl::TNotifyEvent Value) override { FOnDataChange = Value; }
  TQvDataItemNotifyEvent GetOnDeleteDataItem() override { return FOnDeleteDataItem; }
  void SetOnDeleteDataItem(TQvDataItemNotifyEvent Value) override { FOnDeleteDataItem = Value; }
  vcl::String GetOrderKeyName() override { return FOrderKeyName; }
  void PostFinished(TQvDataItem* AValue) override {}
  void SetMaxCapacity(vcl::Integer AValue) override;
  void FillAllIDToParam(core::TQvParameter* AParam) override;
  TQvDataItem* GetItemFromMemory(const vcl::String& AID) override;
  vcl::Integer GetOptimalPageItemsCount() override { return GetOptimalPageItemsCountImpl(); }

  // ---- IQvDataCollection
  /// When NeedPrefetch: DoPrefetch with up to GetOptimalPageItemsCount items from AItem on, going
  /// down (PrefetchPrev) or up (PrefetchNext).
  void Prefetch(vcl::Integer AItem, TQvPrefetchDirection ADirection) override;

  /// The wait text of Sort: "Řazení kolekce..." followed by "podle klíče: <KeyTitle>" when a key
  /// title is set.
  vcl::String SortWaitText() const;

 protected:
  /// Puts Item at its key position (it leaves another collection first); answers the position.
  vcl::Integer InsertSorted(TQvDataItem* Item);
  /// As InsertSorted, with the item's key AKey read already.
  vcl::Integer InsertSorted(TQvDataItem* Item, const vcl::String& AKey);
  /// Frees Item when it names this collection (clearing the reference first).
  void FreeOwnedItem(TQvDataItem* Item);
  /// The key Item has in this collection, also while it is not in it yet: an item's key may come
  /// from the collection it is in (its order, the package behind it), so one being added is asked as
  /// it will be here.
  vcl::String KeyOf(TQvDataItem* Item);

 private:
  /// Whether an item key orders before *Key in the collection's order (the item key cut to Key's
  /// length when Length is).
  struct TKeyBefore {
    TQvKeyDataType Type;
    bool Descending;
    const vcl::String* Key;
    size_t Length;
    bool operator()(const vcl::String& AItemKey) const;
  };
  TKeyBefore KeyBefore(const vcl::String& AKey, bool APartial) const;
  /// Readies Item for InsertSorted: out of this collection's list when it is in it, else out of
  /// its other collection and named as this one's; false when a handler of its leaving freed it.
  bool TakeOut(TQvDataItem* Item);
  /// Where Item, whose key is AKey, goes among the items (Item itself left out), for PutSorted;
  /// changes nothing. Without held keys it reads the items' keys and raises what a key raises.
  size_t SortedPlace(const TQvDataItem* Item, const vcl::String& AKey);
  /// Puts Item, taken out of every list, at APlace (SortedPlace's answer) and answers its position.
  vcl::Integer PutSorted(TQvDataItem* Item, const vcl::String& AKey, size_t APlace);
  /// IndexOfKey's binary search over the keys the items give, the item ASkip (or none) left out and
  /// the positions counted without it. Raises what a key raises.
  vcl::Integer SearchItemKeys(const vcl::String& AKey, bool APartial, bool AApprox, const TQvDataItem* ASkip);
  void ResolveOrderKey();
  /// Raises 3408 when the ordering key no longer stands at Order in the keys definition.
  void CheckOrderKey() const;
  /// Assertion failure when no comparer sorts AType (the ordering key of a keys definition may
  /// resolve to such a type): a sort refused before anything changes.
  void CheckSortable(TQvKeyDataType AType, bool ADescending);
  void ApplySort();
  void CheckSortChange(const char* AWhat);
  vcl::Integer CheckedIndex(vcl::Integer AIndex);

  TQvPtrSequence<TQvDataItem> FItems;
  bool FSorted = false;
  vcl::Integer FOrder = -1;
  TQvKeyDataType FKeyDataType = ktString;
  vcl::IPtr<IQvKeysDefinition> FKeysDefinition;
  vcl::String FOrderKeyName;
  vcl::String FGroupKeyName;
  bool FGrouped = false;
  vcl::Integer FGroupUpdateCount = 0;
  bool FDescendingOrder = false;
  vcl::String FKeyTitle;
  bool FCheckBeforeSort = false;
  TQvComparerCache FComparers;
  /// The items whose Delete is running (their OnDeleteDataItem may move them elsewhere).
  std::vector<TQvDataItem*> FDeleting;
};

}  // namespace business
