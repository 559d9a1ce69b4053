// Data items: the elements of the in-memory data collections (DataCollections.h) and, through
// them, the rows of business data sets. Every item answers its Key (the text the collection orders
// and searches by), its GroupKey and its ID. TQvMonikerData binds an item to a business object
// reached through a business moniker and carries field reads and writes, refresh, save, delete and
// validation through that object. A data bookmark is an eight-byte handle of an item by which data
// sets and navigators return to a row.
//
//   TQvDataItem* item = ...;                       // owned by its collection
//   vcl::TBytes mark = item->AsDataBookmark();      // 8 bytes
//   TQvDataItem* again = DataBookmarkToDataItem(mark);   // item, while it lives
//
// A bookmark holds a serial number that is never given twice (a slot of the table of living items
// and that slot's generation), not the item's address: turning a bookmark back looks the serial up
// among the living items, so a bookmark of a freed item, a bookmark of the wrong length or made-up
// bytes are refused with EBookmark and never read as memory.
// Items are used on the thread of the data set that owns their collection; the registry of living
// items alone is shared by the process and locked.
#pragma once

#include <cstdint>

#include "base/Events.h"
#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "business/BusinessObjects.h"
#include "core/Params.h"
#include "profiler/Profiler.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QRLObjects.h"

namespace business {

struct IQvCustomDataCollection;
class TQvDataItem;

/// What an item tells its collection.
enum TQvDataItemEventType : uint8_t { deRemove, deInsert, deChangeKey, deDeleteData, deChangeGroupKey };

/// A bookmark that is not one of a living item.
class EBookmark : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EBookmark"; }
};

/// A list of item references; it owns nothing.
using IQvDataItemList = qrl::IQvList<TQvDataItem*>;

class CFxDataItemListFactory {
 public:
  CFxDataItemListFactory() = delete;
  /// A new, empty list.
  static vcl::IPtr<IQvDataItemList> New();
};

/// The handler type of a collection's OnDeleteDataItem.
using TQvDataItemNotifyEvent = vcl::TMethod<void(TQvDataItem* AItem)>;

/// The size of a data bookmark in bytes.
inline constexpr size_t DataBookmarkSize = 8;

/// The item a bookmark stands for. Raises EBookmark "Invalid bookmark" when the bookmark is not 8
/// bytes long or names no living item (a freed item, bytes that were never a bookmark).
TQvDataItem* DataBookmarkToDataItem(const vcl::TBytes& ABookmark);
/// As DataBookmarkToDataItem, but answers null instead of raising.
TQvDataItem* TryDataBookmarkToDataItem(const vcl::TBytes& ABookmark) noexcept;

/// The base of every data item. An item is owned by the collection it names (Collection), or by
/// whoever made it while it names none; it is not reference-counted.
class TQvDataItem : public qrl::TQvNoRefCountObject, public profiler::IQvProfilerInjection2 {
  VCL_CLASS(TQvDataItem, qrl::TQvNoRefCountObject)
  VCL_INTERFACES(qrl::TQvNoRefCountObject, profiler::IQvProfilerInjection2)
 public:
  TQvDataItem();
  /// Leaves the collection first (deRemove), so that an item freed by anyone is taken out of it.
  ~TQvDataItem() override;

  /// The text the collection orders and searches by. Raises EAbstractError here.
  virtual vcl::String GetKey();
  /// The owning collection's GroupKeyName; empty without a collection.
  virtual vcl::String GetGroupKeyName();
  /// The text that forms groups of neighbouring rows; empty here.
  virtual vcl::String GetGroupKey();
  /// Reads the fields named in AParams. Raises EAbstractError here.
  virtual void GetFieldValues(core::TQvParameters* AParams);
  /// Writes the fields of AParams. Raises EAbstractError here.
  virtual void SetFieldValues(core::TQvParameters* AParams);
  /// Raise EAbstractError here.
  virtual void Refresh();
  virtual void Save();
  virtual void Delete();
  /// Checks the row before saving: answers the failing field's name, sets Msg; empty here.
  virtual vcl::String Validate(vcl::String& Msg, bool& ACanSave);
  /// Checks the row before deleting: True and an empty Msg here.
  virtual bool ValidateDelete(vcl::String& Msg, bool& ACanDelete);
  /// The row's object identifier; empty here.
  virtual vcl::String GetID();
  /// Further keys by position, name or expression; empty here.
  virtual vcl::String GetAdditionalKey(vcl::Integer AIndex);
  virtual vcl::String GetAdditionalKeyByName(const vcl::String& AName);
  virtual vcl::String GetAdditionalKeyByExpression(const vcl::String& AExpression);
  virtual vcl::String GetDisplayName();
  /// Whether an edit must be preceded by a refresh; True here.
  virtual bool NeedRefreshBeforeEdit();
  /// The item's data bookmark: 8 bytes, equal for the same item, different for different items,
  /// valid in this process while the item lives.
  virtual vcl::TBytes AsDataBookmark();

  /// Sends AEvent to the collection (its DataItemEvent); nothing without a collection. False when a
  /// handler the collection called (OnDataChange, OnDeleteDataItem, a link) freed the item meanwhile:
  /// the caller then touches nothing of it any more.
  bool NotifyCollection(TQvDataItemEventType AEvent);
  /// Whether the item whose serial is ASerial still lives.
  static bool IsAlive(uint64_t ASerial) noexcept;
  /// Sends deRemove to the collection until the item names none: a handler of its leaving (a
  /// collection's OnDeleteDataItem keeping it in an undo list) may have handed it to another one,
  /// which it then leaves as well, so that no list keeps an item that another one owns. False when
  /// such a handler freed the item: the caller then touches nothing of it any more.
  bool LeaveCollection();

  IQvCustomDataCollection* GetCollection() const noexcept { return FCollection; }
  /// True while the item is being freed: its collection lets it go even when a handler of its
  /// leaving refuses.
  bool GetFreeing() const noexcept { return FFreeing; }
  /// Moves the item: deRemove to the current collection, then deInsert to AValue (which appends it,
  /// or puts it at its key position when AValue is sorted). The same collection again does nothing;
  /// null only removes it.
  void SetCollection(IQvCustomDataCollection* AValue);
  /// Stores the reference only; for collections, which keep their list themselves.
  void AssignCollection(IQvCustomDataCollection* AValue) noexcept { FCollection = AValue; }

  bool GetSelected() const noexcept { return FSelected; }
  void SetSelected(bool AValue) noexcept { FSelected = AValue; }
  vcl::Integer GetGroupID() const noexcept { return FGroupID; }
  void SetGroupID(vcl::Integer AValue) noexcept { FGroupID = AValue; }
  /// The serial number carried by the item's bookmark.
  uint64_t GetSerial() const noexcept { return FSerial; }

  /// Keeps the profiler of the item's area (the class identifier is not used).
  void SetProfiler2(const vcl::IPtr<profiler::IQvProfiler>& AValue, const vcl::String& APackedClsid) override {
    FProfiler = AValue;
  }
  /// Reports the start and the end of AMethod of this item to its profiler, when it has one.
  void ProfilerEnter(const vcl::String& AMethod);
  void ProfilerExit(const vcl::String& AMethod);
  const vcl::IPtr<profiler::IQvProfiler>& GetProfiler() const noexcept { return FProfiler; }

 private:
  // Not counted: the collection owns its items, so a counted reference back would keep both alive
  // forever. The collection clears it (FreeOwnedItem, DataItemEvent) before the item leaves.
  IQvCustomDataCollection* FCollection = nullptr;
  bool FSelected = false;
  bool FFreeing = false;
  vcl::Integer FGroupID = 0;
  uint64_t FSerial;
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
};

/// An item bound to a business object through a business moniker.
class TQvMonikerData : public TQvDataItem {
  VCL_CLASS(TQvMonikerData, TQvDataItem)
 public:
  /// The moniker; asked afresh for every use. Raises EAbstractError here.
  virtual vcl::IPtr<IQvBusinessMoniker> GetMoniker();
  virtual vcl::String GetMonikerOID();
  /// True when the moniker can be used. Raises EAbstractError here.
  virtual bool HasMoniker();
  /// Called after the item's data changed through it (SetFieldValues, Refresh, Save); empty here.
  virtual void DataChanged();

  /// Reads the fields: every parameter cleared when the object is invalid (osInvalid) or cannot
  /// tell its state; fields that data protection disables are cleared.
  void GetFieldValues(core::TQvParameters* AParams) override;
  /// Writes the fields that data protection lets through, then DataChanged.
  void SetFieldValues(core::TQvParameters* AParams) override;
  /// Refreshes a loaded object that is not new, then DataChanged; otherwise nothing.
  void Refresh() override;
  /// Saves the object, then DataChanged.
  void Save() override;
  /// Deletes the object; the item stays in its collection.
  void Delete() override;
  /// Invalidate, Validate and SoftValidate of the object inside a transaction of its object space
  /// (opened and committed here unless the caller had one; rolled back here when the check raises).
  /// Answers the failing field's name and its message in Msg.
  vcl::String Validate(vcl::String& Msg, bool& ACanSave) override;
  /// ClearValidateErrors, CanDelete and SoftDelete of the object; Msg is the error when it fails.
  bool ValidateDelete(vcl::String& Msg, bool& ACanDelete) override;
  /// The moniker's OID.
  vcl::String GetID() override;
  /// The moniker's display name.
  vcl::String GetDisplayName() override;
  /// True exactly when the stored row carries another version than the loaded object; False when
  /// there is no stored row (a new or deleted object, a class whose descriptor names no table).
  /// Failures of reading the version (the backend, an object space without the persistence service,
  /// an object without persistence information) pass to the caller.
  bool NeedRefreshBeforeEdit() override;
  /// The object's error message for ErrorFld.
  vcl::String GetErrorMsg(vcl::String& ErrorFld);
};

}  // namespace business
