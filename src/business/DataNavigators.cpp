// Navigators over data collections and the data-set notification handler list.
#include "business/DataNavigators.h"

#include <algorithm>

#include "core/QvError.h"
#include "runtime/QRLSystem.h"

namespace business {

// The link registered with the collection points at this navigator, so it has to be withdrawn
// here; a collection that lives longer would otherwise call CollectionChanged on freed memory.
TQvDataCollectionNavigator::~TQvDataCollectionNavigator() {
  if (FCollection) {
    try {
      ConnectLink(false);
    } catch (const std::exception&) {
      // unregistering only edits a list; nothing to report from a destructor
    }
  }
}

void TQvDataCollectionNavigator::CheckConnected() {
  if (!FCollection) throw core::QvError(qeDataCollectionNotConnected, u"DataCollectionNotConnected", core::esFatal);
}

// Records that the status changed, so that SetCurrent and SetBookmark do not take their early
// exit. With FCurrent at 0, moving back one row gives nsBOF and leaves FCurrent at 0; MoveFirst
// then calls SetCurrent(0), and only FStatusChanged lets it return to nsBrowse.
void TQvDataCollectionNavigator::SetStatus(TQvNavigatorStatus S) {
  if (S == FStatus) return;
  FStatus = S;
  FStatusChanged = true;
}

// The stored pointer is handed out only while its serial is alive. The address alone proves
// nothing, since a new item may be given the memory of a freed one, while serials are never
// repeated.
TQvDataItem* TQvDataCollectionNavigator::Bookmark() const noexcept {
  return FBookmark && TQvDataItem::IsAlive(FBookmarkSerial) ? FBookmark : nullptr;
}

void TQvDataCollectionNavigator::PutBookmark(TQvDataItem* AItem) noexcept {
  FBookmark = AItem;
  FBookmarkSerial = AItem ? AItem->GetSerial() : 0;
}

void TQvDataCollectionNavigator::ConnectLink(bool AConnect) {
  FCollection->RegisterLink(vcl::TNotifyEvent(this, &TQvDataCollectionNavigator::CollectionChanged), AConnect);
}

void TQvDataCollectionNavigator::CollectionChanged(vcl::TObject*) {
  CheckConnected();
  if (FStatus == nsBrowse) {
    Synchronize();
  } else if (TQvDataItem* bookmark = Bookmark(); !bookmark || FCollection->IndexOf(bookmark) < 0) {
    // Outside the rows the cursor stays where it is, but an item that left the collection (and may
    // have been freed with it) is no bookmark any more.
    PutBookmark(nullptr);
  }
}

// The old link is withdrawn before FCollection is replaced, because ConnectLink works on the
// current collection. The status becomes nsBrowse before Refresh, which does nothing at nsBOF or
// nsEOF. Null only disconnects, and methods that call CheckConnected raise from then on.
void TQvDataCollectionNavigator::SetCollection(const vcl::IPtr<IQvCustomDataCollection>& Value) {
  if (Value.get() == FCollection.get()) return;
  if (FCollection) ConnectLink(false);
  FCollection = Value;
  PutBookmark(nullptr);
  if (FCollection) {
    ConnectLink(true);
    SetStatus(nsBrowse);
    FCurrent = 0;
    Refresh();
  }
}

vcl::Integer TQvDataCollectionNavigator::GetCount() {
  CheckConnected();
  return FCollection->GetCount();
}

bool TQvDataCollectionNavigator::IsEmpty() {
  CheckConnected();
  return FCollection->IsEmpty();
}

TQvDataItem* TQvDataCollectionNavigator::GetCurrentItem() {
  CheckConnected();
  // While the collection holds its notifications (a refill) the row may lie beyond the rows left.
  if (FStatus != nsBrowse || FCurrent >= FCollection->GetCount()) return nullptr;
  return FCollection->GetItem(FCurrent);
}

vcl::TBytes TQvDataCollectionNavigator::GetBookmarkBytes() {
  TQvDataItem* bookmark = Bookmark();
  return bookmark ? bookmark->AsDataBookmark() : vcl::TBytes();
}

void TQvDataCollectionNavigator::SetCurrent(vcl::Integer Value) {
  CheckConnected();
  if (Value == FCurrent && !FStatusChanged) return;
  const vcl::Integer count = FCollection->GetCount();
  // Checked before any state is written, so a refused position leaves cursor, status and bookmark
  // as they were.
  if (Value < 0 || Value >= count) throw core::QvError(qeIndexOutOfBounds, u"IndexOutOfBounds", core::esFatal);
  TQvDataItem* item = FCollection->GetItem(Value);
  FStatusChanged = false;
  FStatus = nsBrowse;
  // Must be computed before FCurrent is overwritten. Among 10 rows, going from 3 to 5 prefetches
  // forward; going from 5 to 9 prefetches backward, since no row follows the last one.
  const bool forward = Value >= FCurrent && Value != count - 1;
  FCurrent = Value;
  PutBookmark(item);
  if (!FIsClosing) {
    vcl::IPtr<IQvDataCollection> data;
    if (vcl::Supports<IQvDataCollection>(FCollection.get(), data))
      data->Prefetch(FCurrent, forward ? PrefetchNext : PrefetchPrev);
  }
}

void TQvDataCollectionNavigator::SetBookmark(TQvDataItem* Value) {
  CheckConnected();
  if (Value == Bookmark() && !FStatusChanged) return;
  // Null counts as not found and raises, unless the early exit above took it because there was no
  // living bookmark and no status change.
  const vcl::Integer p = Value ? FCollection->IndexOf(Value) : -1;
  if (p == -1) throw core::QvError(qeBookmarkNotFound, u"BookmarkNotFound", core::esFatal);
  FStatusChanged = false;
  FStatus = nsBrowse;
  PutBookmark(Value);
  FCurrent = p;
}

// A freed item raises EBookmark, while a living item of another collection raises
// BookmarkNotFound. FRecNo is written only on success.
void TQvDataCollectionNavigator::GotoBookmark(const vcl::TBytes& ABookmark, vcl::Integer& FRecNo) {
  SetBookmark(DataBookmarkToDataItem(ABookmark));
  FRecNo = FCurrent;
}

void TQvDataCollectionNavigator::Move(vcl::Integer Rows) {
  if (Rows == 0) return;
  if (IsEmpty()) {
    SetStatus(nsBOF);
    return;
  }
  InternalMove(Rows);
}

// nsBOF counts as position -1 and nsEOF as position count. With 5 rows, Move(1) from nsBOF gives 0
// and Move(-1) from nsEOF gives 4. The sum is 64-bit, so a huge Rows ends at an edge instead of
// overflowing.
void TQvDataCollectionNavigator::InternalMove(vcl::Integer Rows) {
  const vcl::Integer count = GetCount();
  int64_t target;
  if (FStatus == nsBOF)
    target = static_cast<int64_t>(Rows) - 1;
  else if (FStatus == nsEOF)
    target = static_cast<int64_t>(count) + Rows;
  else
    target = static_cast<int64_t>(FCurrent) + Rows;
  if (target < 0) {
    SetStatus(nsBOF);
  } else if (target >= count) {
    SetStatus(nsEOF);
  } else {
    SetStatus(nsBrowse);
    SetCurrent(static_cast<vcl::Integer>(target));
  }
}

void TQvDataCollectionNavigator::MoveFirst() {
  if (!IsEmpty()) SetCurrent(0);
}

void TQvDataCollectionNavigator::MoveLast() {
  if (!IsEmpty()) SetCurrent(GetCount() - 1);
}

void TQvDataCollectionNavigator::MoveToBOF() {
  MoveFirst();
  if (!IsBOF()) MovePrev();
}

void TQvDataCollectionNavigator::MoveToEOF() {
  MoveLast();
  if (!IsEOF()) MoveNext();
}

void TQvDataCollectionNavigator::MoveFirstBeforeClose() {
  FIsClosing = true;
  // Clears the flag even when MoveFirst raises; a flag left set would stop prefetching for good.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FIsClosing};
  MoveFirst();
}

void TQvDataCollectionNavigator::MovePrevAndGetResult(vcl::TGetResult& Result) {
  MovePrev();
  if (IsBOF()) Result = vcl::grBOF;
}

void TQvDataCollectionNavigator::FindInSort(const vcl::String&) { qrl::QRLSystem::NotImplemented(); }

// Keeps the row number and takes whatever item now stands there, whereas Resync keeps the item and
// looks up its new row number.
void TQvDataCollectionNavigator::Refresh() {
  CheckConnected();
  if (FStatus == nsBOF || FStatus == nsEOF) return;
  if (FCollection->IsEmpty()) {
    SetStatus(nsBOF);
    return;
  }
  InternalRefresh();
}

void TQvDataCollectionNavigator::Resync() {
  CheckConnected();
  if (FStatus == nsBOF || FStatus == nsEOF) return;
  if (FCollection->IsEmpty()) {
    SetStatus(nsBOF);
    return;
  }
  InternalResync();
}

TQvDataItem* TQvDataCollectionNavigator::InternalRefresh() {
  const vcl::Integer count = FCollection->GetCount();
  // Needs at least one row, which Refresh ensures: std::clamp is undefined when the upper bound is
  // below the lower. With FCurrent 7 and 5 rows left, the cursor lands on 4.
  FCurrent = std::clamp(FCurrent, 0, count - 1);
  FStatus = nsBrowse;
  FStatusChanged = false;
  PutBookmark(FCollection->GetItem(FCurrent));
  return FBookmark;
}

vcl::Integer TQvDataCollectionNavigator::InternalResync() {
  TQvDataItem* bookmark = Bookmark();
  const vcl::Integer p = bookmark ? FCollection->IndexOf(bookmark) : -1;
  if (p == -1) throw core::QvError(qeBookmarkNotFound, u"BookmarkNotFound", core::esFatal);
  FStatus = nsBrowse;
  FStatusChanged = false;
  FCurrent = p;
  return p;
}

// Follows a change of the collection. If a row is inserted above current row 2, the bookmark is
// found at 3 and Resync moves FCurrent there. If the item is gone, Refresh settles on the row now
// at the old position.
void TQvDataCollectionNavigator::Synchronize() {
  TQvDataItem* bookmark = Bookmark();
  const vcl::Integer p = bookmark ? FCollection->IndexOf(bookmark) : -1;
  if (p == FCurrent && bookmark) return;
  if (p == -1) {
    PutBookmark(nullptr);
    SetStatus(nsDeleted);
  }
  // An assigned handler replaces the repositioning below; nothing of the navigator is touched
  // after it returns.
  if (FOnSynchronize) {
    FOnSynchronize(this);
    return;
  }
  if (FStatus == nsDeleted)
    Refresh();
  else
    Resync();
}

// Stops one row before the match, so that a step forward lands on it. A match at row 4 gives
// FRecno 3 and true; at row 0 it gives FRecno -1 and false, with the cursor unmoved. Without a
// match FRecno keeps its value.
bool TQvDataCollectionNavigator::InternalFirstGotoID(vcl::Integer& FRecno, const vcl::String& FIDForOpen) {
  CheckConnected();
  const vcl::Integer count = FCollection->GetCount();
  for (vcl::Integer p = 0; p < count; ++p) {
    if (FCollection->GetItem(p)->GetID() != FIDForOpen) continue;
    FRecno = p - 1;
    if (p - 1 < 0) return false;
    SetCurrent(p - 1);
    return true;
  }
  return false;
}

// The first match wins; without one, both FRecno and the cursor stay unchanged.
void TQvDataCollectionNavigator::SetPositionToID(vcl::Integer& FRecno, const vcl::String& AID) {
  CheckConnected();
  const vcl::Integer count = FCollection->GetCount();
  for (vcl::Integer p = 0; p < count; ++p) {
    if (FCollection->GetItem(p)->GetID() != AID) continue;
    FRecno = p;
    SetCurrent(p);
    return;
  }
}

void TQvDataCollectionNavigator::SetChanged(const vcl::String& AId) {
  CheckConnected();
  const vcl::Integer p = FCollection->IndexOfKey(AId, false, false);
  if (p >= 0) FCollection->GetItem(p)->SetSelected(true);
}

void TQvDataSetNotifyEventHandlers::Invoke(TQvDataSetNotifyEventType AType, vcl::TDataSet* ADataSet) {
  if (!FEventHandlers) return;
  // A copy: a handler may add or remove handlers, or dispose the list, while the list is being fired.
  // One added meanwhile waits for the next firing; one removed meanwhile is not called any more. A
  // handler may also free the list's owner, and with it its reference to the list: the list stays
  // until the firing ends.
  const vcl::IPtr<IQvDataSetNotifyEventHandlers> self(this);
  std::vector<THandler> handlers;
  const vcl::Integer n = FEventHandlers->GetCount();
  for (vcl::Integer i = 0; i < n; ++i) handlers.push_back(FEventHandlers->GetItem(i));
  for (const THandler& h : handlers) {
    if (!FEventHandlers) return;
    // Tested just before each call, so a handler that an earlier one removed or deactivated is
    // skipped.
    if (!h || !FEventHandlers->Contains(h) || !h->GetActive() || h->EventType() != AType) continue;
    vcl::IPtr<IQvDataSetNotifyEventHandler> handler;
    if (vcl::Supports<IQvDataSetNotifyEventHandler>(h.get(), handler)) handler->Invoke(ADataSet);
  }
}

}  // namespace business
