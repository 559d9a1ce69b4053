#include "dynsql/QvRowsDataSet.h"

#include <utility>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "core/QvError.h"
#include "dynsql/QvKeysSorter.h"

namespace dynsql {

using business::IQvBusinessMonikerCollection;
using business::IQvBusinessObject;
using vcl::Integer;
using vcl::IPtr;
using vcl::String;

namespace {

using THandlerRef = business::IQvDataSetNotifyEventHandlers::THandler;

THandlerRef AsHandler(const IPtr<business::TQvDataSetNotifyEventHandler>& AHandler) {
  return AHandler.As<qrl::IQvEventHandler<business::TQvDataSetNotifyEventType>>();
}

bool InEditModes(vcl::TDataSetState AState) {
  return AState == vcl::dsEdit || AState == vcl::dsInsert || AState == vcl::dsSetKey;
}

}  // namespace

void TQvHeaderDataLink::ActiveChanged() {
  // A handler of the header change may free the rows dataset, and this link with it.
  const TLifeWatch self(this);
  FRowsDataSet->CheckHeaderDataSet();
  if (!self) return;
  vcl::TDataLink::ActiveChanged();
}

TQvNotPositionedRowsObjectDataSet::TQvNotPositionedRowsObjectDataSet(vcl::TComponent* AOwner)
    : TQvObjectDataSet(AOwner), FHeaderLink(std::make_unique<TQvHeaderDataLink>(this)) {
  FHandlerOnBeforePost = vcl::New<business::TQvDataSetNotifyEventHandler>(
      business::neBeforePost, true, vcl::TDataSetNotifyEvent(this, &TQvNotPositionedRowsObjectDataSet::PostPendingRow));
  FHandlerOnBeforeCancel = vcl::New<business::TQvDataSetNotifyEventHandler>(
      business::neBeforeCancel, true,
      vcl::TDataSetNotifyEvent(this, &TQvNotPositionedRowsObjectDataSet::CancelPendingRow));
  FHandlerOnBeforeClose = vcl::New<business::TQvDataSetNotifyEventHandler>(
      business::neBeforeClose, true,
      vcl::TDataSetNotifyEvent(this, &TQvNotPositionedRowsObjectDataSet::CancelPendingRow));
}

TQvNotPositionedRowsObjectDataSet::~TQvNotPositionedRowsObjectDataSet() {
  try {
    // Freed while a row is inserted (its form closed), the close runs no handlers: the row's object
    // leaves the header's lines here.
    if (State() == vcl::dsInsert) DropNewRowObject();
  } catch (...) {
  }
  try {
    Close();
  } catch (...) {
  }
  // The header lets go of this dataset also when the close failed: it must not call a freed one.
  try {
    SetHeaderDataSet(nullptr);
  } catch (...) {
  }
  FHeaderLink.reset();
  for (const auto* handler : HeaderHandlers()) (*handler)->Dispose();
}

void TQvNotPositionedRowsObjectDataSet::SetHeaderSource(vcl::TDataSource* AValue) {
  if (!vcl::Survives(this, [&] { FHeaderLink->SetDataSource(AValue); })) return;
  CheckHeaderDataSet();
}

void TQvNotPositionedRowsObjectDataSet::CheckHeaderDataSet() {
  if (FHeaderLink && FHeaderLink->Active()) SetHeaderDataSet(FHeaderLink->DataSet());
}

void TQvNotPositionedRowsObjectDataSet::SetHeaderDataSet(vcl::TDataSet* ADataSet) {
  auto* header = dynamic_cast<TQvCustomObjectDataSet*>(ADataSet);
  if (header == FHeaderDataSet && (header || !ADataSet)) return;
  if (TQvCustomObjectDataSet* old = FHeaderDataSet) {
    old->RemoveLinkedDataSet(this);
    for (const auto* handler : HeaderHandlers()) old->RemoveEvent(AsHandler(*handler));
    old->RemoveFreeNotification(this);
    // No header holds this dataset now. The handler may take another header itself (it was asked
    // for last, so it stands) or free this dataset; either ends the change here.
    FHeaderDataSet = nullptr;
    if (HeaderDatasetBeforeSet && !vcl::Survives(this, [&] { HeaderDatasetBeforeSet(old); })) return;
    if (FHeaderDataSet) return;
  }
  FHeaderDataSet = header;
  if (FHeaderDataSet) {
    FHeaderDataSet->FreeNotification(this);
    FHeaderDataSet->AddLinkedDataSet(this);
    for (const auto* handler : HeaderHandlers()) FHeaderDataSet->AddEvent(AsHandler(*handler));
    if (HeaderDatasetAfterSet) HeaderDatasetAfterSet(FHeaderDataSet);
  }
}

void TQvNotPositionedRowsObjectDataSet::Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) {
  TQvObjectDataSet::Notification(AComponent, AOperation);
  // The header is being destroyed: its lists of linked datasets and handlers go with it.
  if (AOperation == vcl::opRemove && FHeaderDataSet && AComponent == static_cast<vcl::TComponent*>(FHeaderDataSet))
    FHeaderDataSet = nullptr;
}

void TQvNotPositionedRowsObjectDataSet::RowsFocusControl(Integer ACollectionIndex, const String& AFieldName) {
  IPtr<IQvBusinessMonikerCollection> rows = GetRowsCollection();
  if (!rows) return;
  const String oid = rows->GetOID(ACollectionIndex);
  business::IQvCustomDataCollection* collection = Collection();
  for (Integer i = 0; i < collection->GetCount(); ++i) {
    auto* item = dynamic_cast<business::TQvMonikerData*>(collection->GetItem(i));
    if (!item || item->GetMonikerOID() != oid) continue;
    // The row is gone to by its item: counted from the first, rows the filter hides would take the
    // cursor past it. A row the filter hides is not focused.
    if (GotoFoundRow(DataItemToBookmark(item))) FocusControl(AFieldName);
    return;
  }
}

void TQvNotPositionedRowsObjectDataSet::SetUpdateHeaderDatasetFields(bool AValue) {
  const bool switchedOn = AValue && !FUpdateHeaderDatasetFields;
  FUpdateHeaderDatasetFields = AValue;
  if (switchedOn) UpdateHeaderFields();
}

IPtr<IQvBusinessMonikerCollection> TQvNotPositionedRowsObjectDataSet::GetRowsCollection() {
  if (!FHeaderDataSet) throw core::QvError(7400, u"NotAssignedHeaderDataSet", core::esFatal);
  IPtr<IQvBusinessObject> header = FHeaderDataSet->CurrentObject();
  if (!header) return nullptr;
  // The handler may free this dataset (its form closed for good), which gives up the step.
  IPtr<IQvBusinessMonikerCollection> rows;
  if (OnGetRowsCollection) RunHandlers([&] { rows = OnGetRowsCollection(header); });
  if (!rows) {
    IPtr<IQvHeaderRows> headerRows;
    if (vcl::Supports<IQvHeaderRows>(header, headerRows)) rows = headerRows->GetDefaultRows();
  }
  return rows;
}

void TQvNotPositionedRowsObjectDataSet::LoadRows(const IPtr<IQvBusinessMonikerCollection>& ARows) {
  VCL_ASSERT(ARows != nullptr);
  const bool sorted = MonikerCollection().GetSorted();
  MonikerCollection().SetSorted(false);
  MonikerCollection().Clear();
  // OnFilterRowEvent may free this dataset (its form closed for good), which gives up the step.
  const vcl::TComponentWatch<TQvNotPositionedRowsObjectDataSet> self(this);
  vcl::TScopeExit restore([&] {
    if (self) MonikerCollection().SetSorted(sorted);
  });
  const Integer count = ARows->GetCount();
  for (Integer i = 0; i < count; ++i) {
    IPtr<business::IQvBusinessMoniker> row = ARows->GetBusinessMoniker(i);
    if (row->GetState() & (business::ObjectState(business::osDeleted) | business::ObjectState(business::osMarkForDelete)))
      continue;
    bool accept = true;
    if (OnFilterRowEvent) OnFilterRowEvent(row, accept);
    if (!self) vcl::Abort();
    if (accept) MonikerCollection().AddMoniker(row);
  }
}

IPtr<cmpl::IQRLSorter> TQvNotPositionedRowsObjectDataSet::CreateSorter() {
  return vcl::New<TQvRowsDataSetSorter>(this);
}

void TQvNotPositionedRowsObjectDataSet::DoAfterOpen() {
  // AfterOpen may free the dataset (its form closed for good): then there is no sorting to show.
  if (!vcl::Survives(this, [this] { TQvObjectDataSet::DoAfterOpen(); })) return;
  Sorter().ActualizeSortingInfo();
}

void TQvNotPositionedRowsObjectDataSet::FillCollection() {
  TQvObjectDataSet::FillCollection();
  if (IPtr<IQvBusinessMonikerCollection> rows = GetRowsCollection()) LoadRows(rows);
}

IPtr<IQvBusinessObject> TQvNotPositionedRowsObjectDataSet::DoInsertObject() {
  IPtr<IQvBusinessObject> object = TQvObjectDataSet::DoInsertObject();
  if (!object) {
    IPtr<IQvBusinessMonikerCollection> rows = GetRowsCollection();
    // A new row needs the header's row collection.
    if (!rows) throw core::QvError(7400, u"NotAssignedHeaderDataSet", core::esFatal);
    object = rows->AddNewObject();
    FAddedLine = object;
    object->Prefill();
  }
  return object;
}

void TQvNotPositionedRowsObjectDataSet::DoOnNewRecord() {
  // A refused object (its prefill, or a handler after it) cancels the insert before the record holds
  // the line: the cancel takes the line out of the header's lines again.
  const vcl::TComponentWatch<TQvNotPositionedRowsObjectDataSet> self(this);
  FAddedLine = nullptr;
  vcl::TScopeExit forget([this, &self] {
    if (self) FAddedLine = nullptr;
  });
  TQvObjectDataSet::DoOnNewRecord();
}

void TQvNotPositionedRowsObjectDataSet::EditHeader() {
  vcl::TDataSource* source = HeaderSource();
  vcl::TDataSet* header = source ? source->DataSet() : nullptr;
  if (!header || InEditModes(header->State())) return;
  header->Edit();
  if (auto* common = dynamic_cast<cmpl::TQvCommonDataSet*>(header)) common->SetModifiedFlag(true);
}

void TQvNotPositionedRowsObjectDataSet::UpdateHeaderFields() {
  vcl::TDataSource* source = HeaderSource();
  if (!source || !FUpdateHeaderDatasetFields) return;
  if (auto* header = dynamic_cast<TQvCustomObjectDataSet*>(source->DataSet())) header->UpdateFields(false, false);
}

// The header's edit runs the header's handlers, which may free this dataset (its form closed for
// good) and so give up the step.
void TQvNotPositionedRowsObjectDataSet::DoBeforeEdit() {
  TQvObjectDataSet::DoBeforeEdit();
  RunHandlers([this] { EditHeader(); });
}

void TQvNotPositionedRowsObjectDataSet::DoBeforeInsert() {
  TQvObjectDataSet::DoBeforeInsert();
  RunHandlers([this] { EditHeader(); });
}

void TQvNotPositionedRowsObjectDataSet::DoBeforeCancel() {
  TQvObjectDataSet::DoBeforeCancel();
  if (State() == vcl::dsInsert) DropNewRowObject();
}

void TQvNotPositionedRowsObjectDataSet::DoBeforeClose() {
  // BeforeClose may free the dataset (its form closed for good); the freed one's close drops the row.
  if (!vcl::Survives(this, [this] { TQvObjectDataSet::DoBeforeClose(); })) return;
  // The close drops the record without a cancel: its object, already one of the header's lines,
  // would be saved with the header as an empty line.
  if (State() == vcl::dsInsert) DropNewRowObject();
}

void TQvNotPositionedRowsObjectDataSet::DropNewRowObject() {
  // OnDeleteObject may free this dataset, whose end would drop the same row again.
  if (FDroppingNewRow) return;
  FDroppingNewRow = true;
  const vcl::TComponentWatch<TQvNotPositionedRowsObjectDataSet> self(this);
  vcl::TScopeExit dropped([this, &self] {
    if (self) FDroppingNewRow = false;
  });
  // Without a header there are no lines to take the object out of.
  IPtr<IQvBusinessMonikerCollection> rows = FHeaderDataSet ? GetRowsCollection() : nullptr;
  IPtr<IQvBusinessObject> object = CurrentObject();
  if (!object) object = std::exchange(FAddedLine, nullptr);
  if (object) {
    // OnDeleteObject may free this dataset (its form closed for good), which gives up the step.
    if (OnDeleteObject)
      RunHandlers([&] { OnDeleteObject(this, object); });
    else
      object->MarkForDelete();
    if (rows) {
      const Integer i = rows->IndexOfObject(object);
      if (i != -1) rows->Remove(i);
    }
  }
  UpdateHeaderFields();
}

// The handlers may free the dataset (its form closed for good): then there is no header to update.
void TQvNotPositionedRowsObjectDataSet::DoAfterPost() {
  if (!vcl::Survives(this, [this] { TQvObjectDataSet::DoAfterPost(); })) return;
  UpdateHeaderFields();
}

void TQvNotPositionedRowsObjectDataSet::DoAfterDelete() {
  if (!vcl::Survives(this, [this] { TQvObjectDataSet::DoAfterDelete(); })) return;
  UpdateHeaderFields();
}

void TQvNotPositionedRowsObjectDataSet::DeleteItemData(business::TQvDataItem* AItem) {
  if (IPtr<IQvBusinessObject> object = ObjectOfItem(AItem)) object->MarkForDelete();
}

void TQvNotPositionedRowsObjectDataSet::InternalDelete() {
  TQvObjectDataSet::InternalDelete();
  if (!HideDeletedDependentRows) return;
  IPtr<IQvBusinessMonikerCollection> rows = GetRowsCollection();
  if (!rows) return;
  for (Integer i = 0; i < rows->GetCount(); ++i) {
    IPtr<IQvBusinessObject> object = rows->GetBusinessObject(i);
    if (!object || !(object->GetState() & business::ObjectState(business::osMarkForDelete))) continue;
    const vcl::String oid = object->GetOID();
    for (Integer j = 0; j < Collection()->GetCount(); ++j)
      if (Collection()->GetItem(j)->GetID() == oid) {
        Collection()->Delete(j);
        break;
      }
  }
  if (FRecNo >= RecordCount()) FRecNo = RecordCount() - 1;
}

void TQvNotPositionedRowsObjectDataSet::PostPendingRow(vcl::TDataSet*) {
  if (State() != vcl::dsEdit && State() != vcl::dsInsert) return;
  if (HasOption(doNoValidate)) {
    Post();
    return;
  }
  // The row's BeforePost may free this dataset (its form closed for good): its options go with it.
  PostDataSetIfInEditModes(this, nullptr, true);
}

void TQvNotPositionedRowsObjectDataSet::CancelPendingRow(vcl::TDataSet*) {
  if (State() == vcl::dsEdit || State() == vcl::dsInsert) Cancel();
}

void TQvNotPositionedRowsObjectDataSet::LinkedDataSetChanged(TQvDataDataSet* ADataSet, vcl::Byte AValue) {
  TQvObjectDataSet::LinkedDataSetChanged(ADataSet, AValue);
  // The handler may free this dataset, or the header that tells it (its form closed for good): the
  // rows then have nothing to follow, and keep what they show.
  const vcl::TComponentWatch<TQvDataDataSet> teller(ADataSet);
  if (OnLinkedDatasetNotificationEvent &&
      !vcl::Survives(this, [&] { OnLinkedDatasetNotificationEvent(ADataSet, AValue); }))
    return;
  if (!teller) return;
  if (AValue == 1) {
    if (InEditModes(State())) Cancel();
    if (State() != vcl::dsInactive) {
      // The header moved or was re-read: its rows are read again.
      RefreshAndRestoreLastSelectedItem();
      NotifyLinkedDataSets(1);
    }
  } else if (AValue == 2) {
    UpdateFields(false, false);
  }
}

}  // namespace dynsql
