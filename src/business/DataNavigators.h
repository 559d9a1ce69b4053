// Navigators: the cursor a business data set keeps over its data collection - the current row,
// whether it stands before the first or after the last row, and the item it stands on. The
// navigator registers itself as a link of the collection and re-positions itself after every
// change, so that the cursor follows its item when rows are inserted, moved or deleted; every move
// asks the collection to prefetch a page around the new row. The second half is the list of data-set
// notification handlers (before open, after post ...) that a data set fires by event type.
//
//   auto nav = vcl::New<TQvDataCollectionNavigator>();
//   nav->SetCollection(collection);     // row 0, nsBrowse (nsBOF when empty)
//   nav->MoveNext();
//   vcl::TBytes mark = nav->GetBookmarkBytes();
//
// The navigator holds a counted reference to its collection and unregisters its link when it is
// disconnected or freed, so the collection never calls a freed navigator. Not thread-safe.
#pragma once

#include <cstdint>

#include "base/Events.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "business/DataCollections.h"
#include "business/DataItems.h"
#include "datasets/DB.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvEventHandlers.h"

namespace business {

enum TQvNavigatorStatus : uint8_t { nsBrowse, nsBOF, nsEOF, nsDeleted };

struct IQvDataCollectionNavigator : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D60A913E-50B7-4F25-89C5-F4942A29BBCD}");

  /// Finds the first item whose ID is fIDForOpen; found at row P > 0: the cursor goes to P - 1,
  /// fRecno := P - 1, True (the next forward step lands on the item). At row 0: fRecno := -1, False,
  /// no move. Not found: False, nothing changed.
  virtual bool InternalFirstGotoID(vcl::Integer& FRecno, const vcl::String& FIDForOpen) = 0;
  /// Puts the cursor on the first item whose ID is AID and fRecno on its row; nothing when none.
  virtual void SetPositionToID(vcl::Integer& FRecno, const vcl::String& AID) = 0;
  /// Marks Selected the item that a key search for AId finds.
  virtual void SetChanged(const vcl::String& AId) = 0;
  /// Keep BOF and EOF; on an empty collection the status becomes nsBOF; else the row is clamped
  /// (Refresh) or follows the bookmarked item (Resync; QvError 3401 when it is gone).
  virtual void Refresh() = 0;
  virtual void Resync() = 0;
  virtual void MoveFirst() = 0;
  virtual void MovePrev() = 0;
  virtual void MoveNext() = 0;
  virtual void MoveLast() = 0;
  /// Moves Rows rows (0: nothing); past either end the status becomes nsBOF or nsEOF.
  virtual void Move(vcl::Integer Rows) = 0;
  /// MoveFirst without a prefetch request.
  virtual void MoveFirstBeforeClose() = 0;
  virtual void MoveToNavigatorCountIncOne() = 0;
  /// ENotImplemented.
  virtual void FindInSort(const vcl::String& ASortValue) = 0;
  virtual bool IsEmpty() = 0;
  virtual bool IsBOF() = 0;
  virtual bool IsEOF() = 0;
  /// Goes to the bookmark's item (EBookmark for a bad or stale bookmark, QvError 3401 when the item
  /// is not in the collection); fRecNo := the row.
  virtual void GotoBookmark(const vcl::TBytes& ABookmark, vcl::Integer& FRecNo) = 0;
  virtual vcl::IPtr<IQvCustomDataCollection> GetCollection() = 0;
  virtual void SetCollection(const vcl::IPtr<IQvCustomDataCollection>& Value) = 0;
  virtual vcl::Integer GetCurrent() = 0;
  /// Puts the cursor on row Value (QvError 3400 outside the rows) and asks for a prefetch.
  virtual void SetCurrent(vcl::Integer Value) = 0;
  virtual TQvDataItem* GetBookmark() = 0;
  virtual void SetBookmark(TQvDataItem* Value) = 0;
  /// The item under the cursor; null unless nsBrowse on a non-empty collection.
  virtual TQvDataItem* GetCurrentItem() = 0;
  virtual vcl::Integer GetCount() = 0;
  virtual TQvNavigatorStatus GetStatus() = 0;
  /// The bookmark item's data bookmark; empty without one.
  virtual vcl::TBytes GetBookmarkBytes() = 0;
  virtual void SetBookmarkBytes(const vcl::TBytes& Value) = 0;
  virtual vcl::TNotifyEvent GetOnSynchronize() = 0;
  virtual void SetOnSynchronize(vcl::TNotifyEvent Value) = 0;
  virtual void MoveToBOF() = 0;
  virtual void MoveToEOF() = 0;
  /// MovePrev; Result := grBOF when the cursor is then at BOF, else unchanged.
  virtual void MovePrevAndGetResult(vcl::TGetResult& Result) = 0;
  virtual void ClearBookmark() = 0;

 protected:
  ~IQvDataCollectionNavigator() = default;
};

/// The navigator of a data collection.
class TQvDataCollectionNavigator : public qrl::TQvInterfacedObject, public IQvDataCollectionNavigator {
  VCL_CLASS(TQvDataCollectionNavigator, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvDataCollectionNavigator)
 public:
  TQvDataCollectionNavigator() = default;
  /// Unregisters from the collection.
  ~TQvDataCollectionNavigator() override;

  bool InternalFirstGotoID(vcl::Integer& FRecno, const vcl::String& FIDForOpen) override;
  void SetPositionToID(vcl::Integer& FRecno, const vcl::String& AID) override;
  void SetChanged(const vcl::String& AId) override;
  void Refresh() override;
  void Resync() override;
  void MoveFirst() override;
  void MovePrev() override { Move(-1); }
  void MoveNext() override { Move(1); }
  void MoveLast() override;
  void Move(vcl::Integer Rows) override;
  void MoveFirstBeforeClose() override;
  void MoveToNavigatorCountIncOne() override { Move(GetCount() + 1); }
  void FindInSort(const vcl::String& ASortValue) override;
  bool IsEmpty() override;
  bool IsBOF() override { return FStatus == nsBOF || IsEmpty(); }
  bool IsEOF() override { return FStatus == nsEOF || IsEmpty(); }
  void GotoBookmark(const vcl::TBytes& ABookmark, vcl::Integer& FRecNo) override;
  vcl::IPtr<IQvCustomDataCollection> GetCollection() override { return FCollection; }
  void SetCollection(const vcl::IPtr<IQvCustomDataCollection>& Value) override;
  vcl::Integer GetCurrent() override { return FCurrent; }
  void SetCurrent(vcl::Integer Value) override;
  TQvDataItem* GetBookmark() override { return Bookmark(); }
  void SetBookmark(TQvDataItem* Value) override;
  TQvDataItem* GetCurrentItem() override;
  vcl::Integer GetCount() override;
  TQvNavigatorStatus GetStatus() override { return FStatus; }
  vcl::TBytes GetBookmarkBytes() override;
  void SetBookmarkBytes(const vcl::TBytes& Value) override { SetBookmark(DataBookmarkToDataItem(Value)); }
  vcl::TNotifyEvent GetOnSynchronize() override { return FOnSynchronize; }
  void SetOnSynchronize(vcl::TNotifyEvent Value) override { FOnSynchronize = Value; }
  void MoveToBOF() override;
  void MoveToEOF() override;
  void MovePrevAndGetResult(vcl::TGetResult& Result) override;
  void ClearBookmark() override {}

  /// Re-positions after a collection change (see the class comment).
  virtual void Synchronize();
  /// The collection's link handler: Synchronize while the status is nsBrowse; outside the rows the
  /// cursor stays, and only a bookmark whose item left the collection is dropped.
  void CollectionChanged(vcl::TObject* Sender);

 protected:
  virtual void InternalMove(vcl::Integer Rows);
  virtual TQvDataItem* InternalRefresh();
  virtual vcl::Integer InternalResync();

 private:
  void CheckConnected();
  void SetStatus(TQvNavigatorStatus S);
  void ConnectLink(bool AConnect);
  /// The bookmarked item while it lives. The collection may free it without telling the cursor
  /// (while its links are held, as a refill holds them): a freed item is no bookmark, and a new item
  /// made where it lay is not taken for it.
  TQvDataItem* Bookmark() const noexcept;
  void PutBookmark(TQvDataItem* AItem) noexcept;

  TQvNavigatorStatus FStatus = nsBrowse;
  bool FStatusChanged = false;
  vcl::IPtr<IQvCustomDataCollection> FCollection;
  vcl::TNotifyEvent FOnSynchronize;
  vcl::Integer FCurrent = 0;
  TQvDataItem* FBookmark = nullptr;  // owned by the collection
  uint64_t FBookmarkSerial = 0;      // FBookmark's, to tell it still lives
  bool FIsClosing = false;
};

// ---- data-set notification handlers

enum TQvDataSetNotifyEventType : uint8_t {
  neBeforeOpen, neAfterOpen, neBeforeClose, neAfterClose, neBeforeInsert, neAfterInsert, neBeforeEdit,
  neAfterEdit, neBeforePost, neAfterPost, neBeforeCancel, neAfterCancel, neBeforeDelete, neAfterDelete,
  neBeforeScroll, neAfterScroll
};

struct IQvDataSetNotifyEventHandler : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B61F2DB8-20B4-4E23-BC0B-03782F76CD5F}");
  virtual TQvDataSetNotifyEventType EventType() = 0;
  virtual bool GetActive() = 0;
  virtual void SetActive(bool AValue) = 0;
  /// Calls the handler's event with ADataSet (nothing when it has none).
  virtual void Invoke(vcl::TDataSet* ADataSet) = 0;

 protected:
  ~IQvDataSetNotifyEventHandler() = default;
};

struct IQvDataSetNotifyEventHandlers : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{EC3F0AA1-457C-4DCC-8966-3556F43C1D98}");
  using THandler = vcl::IPtr<qrl::IQvEventHandler<TQvDataSetNotifyEventType>>;
  virtual void Add(const THandler& AEvent) = 0;
  virtual void Remove(const THandler& AEvent) = 0;
  /// Calls, in the order they were added, every active handler of type AType; nothing after Dispose.
  virtual void Invoke(TQvDataSetNotifyEventType AType, vcl::TDataSet* ADataSet) = 0;

 protected:
  ~IQvDataSetNotifyEventHandlers() = default;
};

class TQvDataSetNotifyEventHandler : public qrl::TQvEventHandler<TQvDataSetNotifyEventType>,
                                     public IQvDataSetNotifyEventHandler {
  using TBase = qrl::TQvEventHandler<TQvDataSetNotifyEventType>;
  VCL_CLASS(TQvDataSetNotifyEventHandler, TBase)
  VCL_INTERFACES(TBase, IQvDataSetNotifyEventHandler)
 public:
  TQvDataSetNotifyEventHandler(TQvDataSetNotifyEventType AType, bool AActive, vcl::TDataSetNotifyEvent AEvent)
      : TBase(AType, AActive), FEvent(AEvent) {}
  TQvDataSetNotifyEventType EventType() override { return FType; }
  bool GetActive() override { return FActive; }
  void SetActive(bool AValue) override { FActive = AValue; }
  void Invoke(vcl::TDataSet* ADataSet) override {
    if (FEvent) FEvent(ADataSet);
  }
  /// Deactivates the handler and drops its event.
  void Dispose() override {
    TBase::Dispose();
    FEvent = vcl::TDataSetNotifyEvent();
  }

 private:
  vcl::TDataSetNotifyEvent FEvent;
};

class TQvDataSetNotifyEventHandlers : public qrl::TQvEventHandlers<TQvDataSetNotifyEventType>,
                                      public IQvDataSetNotifyEventHandlers {
  using TBase = qrl::TQvEventHandlers<TQvDataSetNotifyEventType>;
  VCL_CLASS(TQvDataSetNotifyEventHandlers, TBase)
  VCL_INTERFACES(TBase, IQvDataSetNotifyEventHandlers)
 public:
  using THandler = IQvDataSetNotifyEventHandlers::THandler;
  void Add(const THandler& AEvent) override { TBase::Add(AEvent); }
  void Remove(const THandler& AEvent) override { TBase::Remove(AEvent); }
  void Invoke(TQvDataSetNotifyEventType AType, vcl::TDataSet* ADataSet) override;
};

}  // namespace business
