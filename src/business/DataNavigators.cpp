// Navigators over data collections and the data-set notification handler list.
#include "business/DataNavigators.h"

#include <algorithm>

#include "core/QvError.h"
#include "runtime/QRLSystem.h"

namespace business {

TQvDataCollectionNavigator::~TQvDataCollectionNavigator() {
  if (fCollection) {
    try {
      ConnectLink(false);
    } catch (const std::exception&) {
      // unregistering only edits a list; nothing to report from a destructor
    }
  }
}

void TQvDataCollectionNavigator::CheckConnected() {
  if (!fCollection) throw core::QvError(qeDataCollectionNotConnected, u"DataCollectionNotConnected", core::esFatal);
}

void TQvDataCollectionNavigator::SetStatus(TQvNavigatorStatus S) {
  if (S == fStatus) return;
  fStatus = S;
  fStatusChanged = true;
}

void TQvDataCollectionNavigator::ConnectLink(bool AConnect) {
  fCollection->RegisterLink(vcl::TNotifyEvent(this, &TQvDataCollectionNavigator::CollectionChanged), AConnect);
}

void TQvDataCollectionNavigator::CollectionChanged(vcl::TObject*) {
  CheckConnected();
  if (fStatus == nsBrowse) Synchronize();
}

void TQvDataCollectionNavigator::SetCollection(const vcl::IPtr<IQvCustomDataCollection>& Value) {
  if (Value.get() == fCollection.get()) return;
  if (fCollection) ConnectLink(false);
  fCollection = Value;
  fBookmark = nullptr;
  if (fCollection) {
    ConnectLink(true);
    SetStatus(nsBrowse);
    fCurrent = 0;
    Refresh();
  }
}

vcl::Integer TQvDataCollectionNavigator::GetCount() {
  CheckConnected();
  return fCollection->GetCount();
}

bool TQvDataCollectionNavigator::IsEmpty() {
  CheckConnected();
  return fCollection->IsEmpty();
}

TQvDataItem* TQvDataCollectionNavigator::GetCurrentItem() {
  CheckConnected();
  if (fStatus != nsBrowse || fCollection->GetCount() == 0) return nullptr;
  return fCollection->GetItem(fCurrent);
}

vcl::TBytes TQvDataCollectionNavigator::GetBookmarkBytes() {
  return fBookmark ? fBookmark->AsDataBookmark() : vcl::TBytes();
}

void TQvDataCollectionNavigator::SetCurrent(vcl::Integer Value) {
  CheckConnected();
  if (Value == fCurrent && !fStatusChanged) return;
  const vcl::Integer count = fCollection->GetCount();
  if (Value < 0 || Value >= count) throw core::QvError(qeIndexOutOfBounds, u"IndexOutOfBounds", core::esFatal);
  TQvDataItem* item = fCollection->GetItem(Value);
  fStatusChanged = false;
  fStatus = nsBrowse;
  const bool forward = Value >= fCurrent && Value != count - 1;
  fCurrent = Value;
  fBookmark = item;
  if (!fIsClosing) {
    vcl::IPtr<IQvDataCollection> data;
    if (vcl::Supports<IQvDataCollection>(fCollection.get(), data))
      data->Prefetch(fCurrent, forward ? PrefetchNext : PrefetchPrev);
  }
}

void TQvDataCollectionNavigator::SetBookmark(TQvDataItem* Value) {
  CheckConnected();
  if (Value == fBookmark && !fStatusChanged) return;
  const vcl::Integer p = Value ? fCollection->IndexOf(Value) : -1;
  if (p == -1) throw core::QvError(qeBookmarkNotFound, u"BookmarkNotFound", core::esFatal);
  fStatusChanged = false;
  fStatus = nsBrowse;
  fBookmark = Value;
  fCurrent = p;
}

void TQvDataCollectionNavigator::GotoBookmark(const vcl::TBytes& ABookmark, vcl::Integer& fRecNo) {
  SetBookmark(DataBookmarkToDataItem(ABookmark));
  fRecNo = fCurrent;
}

void TQvDataCollectionNavigator::Move(vcl::Integer Rows) {
  if (Rows == 0) return;
  if (IsEmpty()) {
    SetStatus(nsBOF);
    return;
  }
  InternalMove(Rows);
}

void TQvDataCollectionNavigator::InternalMove(vcl::Integer Rows) {
  const vcl::Integer count = GetCount();
  int64_t target;
  if (fStatus == nsBOF)
    target = static_cast<int64_t>(Rows) - 1;
  else if (fStatus == nsEOF)
    target = static_cast<int64_t>(count) + Rows;
  else
    target = static_cast<int64_t>(fCurrent) + Rows;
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
  fIsClosing = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{fIsClosing};
  MoveFirst();
}

void TQvDataCollectionNavigator::MovePrevAndGetResult(vcl::TGetResult& Result) {
  MovePrev();
  if (IsBOF()) Result = vcl::grBOF;
}

void TQvDataCollectionNavigator::FindInSort(const vcl::String&) { qrl::QRLSystem::NotImplemented(); }

void TQvDataCollectionNavigator::Refresh() {
  CheckConnected();
  if (fStatus == nsBOF || fStatus == nsEOF) return;
  if (fCollection->IsEmpty()) {
    SetStatus(nsBOF);
    return;
  }
  InternalRefresh();
}

void TQvDataCollectionNavigator::Resync() {
  CheckConnected();
  if (fStatus == nsBOF || fStatus == nsEOF) return;
  if (fCollection->IsEmpty()) {
    SetStatus(nsBOF);
    return;
  }
  InternalResync();
}

TQvDataItem* TQvDataCollectionNavigator::InternalRefresh() {
  const vcl::Integer count = fCollection->GetCount();
  fCurrent = std::clamp(fCurrent, 0, count - 1);
  fStatus = nsBrowse;
  fStatusChanged = false;
  fBookmark = fCollection->GetItem(fCurrent);
  return fBookmark;
}

vcl::Integer TQvDataCollectionNavigator::InternalResync() {
  const vcl::Integer p = fBookmark ? fCollection->IndexOf(fBookmark) : -1;
  if (p == -1) throw core::QvError(qeBookmarkNotFound, u"BookmarkNotFound", core::esFatal);
  fStatus = nsBrowse;
  fStatusChanged = false;
  fCurrent = p;
  return p;
}

void TQvDataCollectionNavigator::Synchronize() {
  const vcl::Integer p = fBookmark ? fCollection->IndexOf(fBookmark) : -1;
  if (p == fCurrent && fBookmark) return;
  if (p == -1) {
    fBookmark = nullptr;
    SetStatus(nsDeleted);
  }
  if (fOnSynchronize) {
    fOnSynchronize(this);
    return;
  }
  if (fStatus == nsDeleted)
    Refresh();
  else
    Resync();
}

bool TQvDataCollectionNavigator::InternalFirstGotoID(vcl::Integer& fRecno, const vcl::String& fIDForOpen) {
  CheckConnected();
  const vcl::Integer count = fCollection->GetCount();
  for (vcl::Integer p = 0; p < count; ++p) {
    if (fCollection->GetItem(p)->GetID() != fIDForOpen) continue;
    fRecno = p - 1;
    if (p - 1 < 0) return false;
    SetCurrent(p - 1);
    return true;
  }
  return false;
}

void TQvDataCollectionNavigator::SetPositionToID(vcl::Integer& fRecno, const vcl::String& AID) {
  CheckConnected();
  const vcl::Integer count = fCollection->GetCount();
  for (vcl::Integer p = 0; p < count; ++p) {
    if (fCollection->GetItem(p)->GetID() != AID) continue;
    fRecno = p;
    SetCurrent(p);
    return;
  }
}

void TQvDataCollectionNavigator::SetChanged(const vcl::String& AId) {
  CheckConnected();
  const vcl::Integer p = fCollection->IndexOfKey(AId, false, false);
  if (p >= 0) fCollection->GetItem(p)->SetSelected(true);
}

void TQvDataSetNotifyEventHandlers::Invoke(TQvDataSetNotifyEventType AType, vcl::TDataSet* ADataSet) {
  if (!fEventHandlers) return;
  // A copy: a handler may add or remove handlers while the list is being fired.
  std::vector<THandler> handlers;
  const vcl::Integer n = fEventHandlers->GetCount();
  for (vcl::Integer i = 0; i < n; ++i) handlers.push_back(fEventHandlers->GetItem(i));
  for (const THandler& h : handlers) {
    if (!h || !h->GetActive() || h->EventType() != AType) continue;
    vcl::IPtr<IQvDataSetNotifyEventHandler> handler;
    if (vcl::Supports<IQvDataSetNotifyEventHandler>(h.get(), handler)) handler->Invoke(ADataSet);
  }
}

}  // namespace business
