#include "memdata/QALMemoryData.h"

#include "base/ComponentWatch.h"

namespace cmpl {

using namespace vcl;

// ---- the sorter

bool TQALMemoryDataset::TQALSorter::DoSortData(const IPtr<IQRLFieldsSortCrate>& ADataCrate) {
  // Only the first entry's direction counts, for every field.
  const bool descending = ADataCrate->GetItems(0)->GetSortingType() == dssDescending;
  // A handler of the sort may free the dataset (its form closes): the sort ends there.
  if (!vcl::Survives(FDataSet, [&] { FDataSet->SortOnFields(FieldNamesFromCrate(ADataCrate), true, descending); }))
    return false;
  if (FDataSet->OnDatasetSorted) FDataSet->OnDatasetSorted(this);
  return true;
}

bool TQALMemoryDataset::TQALSorter::DoCanSortField(const String& AFieldName) {
  return TQRLCustomFieldListDataSetSorter::DoCanSortField(AFieldName) || FDataSet->IsSortableField(AFieldName);
}

void TQALMemoryDataset::TQALSorter::DoActualizeSortingInfo() {
  IPtr<IQRLFieldsSortCrate> crate = NewFieldsSortCrate();
  const TQRLDatasetSorting direction = FDataSet->DescendingSort() ? dssDescending : dssAscending;
  for (Integer i = 0; i < FDataSet->IndexFieldCount(); ++i) crate->Add(FDataSet->GetIndexField(i), direction, String());
  RefreshSortingItems(crate);
}

void TQALMemoryDataset::TQALSorter::DoAfterSort() {
  if (FDataSet->OnAfterSort) FDataSet->OnAfterSort(FDataSet);
}

// ---- the dataset

TQALMemoryDataset::TQALMemoryDataset(TComponent* AOwner) : TRxMemoryData(AOwner) {}

TQALMemoryDataset::~TQALMemoryDataset() {
  // The sorter goes with the dataset; it must not outlive the object it sorts.
  FSorter = nullptr;
}

IPtr<IQRLSorter> TQALMemoryDataset::CreateSorter() { return vcl::New<TQALSorter>(this); }

IPtr<IQRLSorter> TQALMemoryDataset::Sorter() {
  if (!FSorter) FSorter = CreateSorter();
  return FSorter;
}

HRESULT TQALMemoryDataset::QueryInterface(const TGUID& AIID, void** AObj) noexcept {
  if (vcl::detail::QueryList<TQALMemoryDataset, IQRLDataSetSort, IQRLSort, IQvDatasetFields, IQvMoveRecord>(
          this, AIID, AObj))
    return S_OK;
  if (AIID == IInterface::IID) {
    *AObj = static_cast<IInterface*>(static_cast<IQRLDataSetSort*>(this));
    return S_OK;
  }
  *AObj = nullptr;
  return E_NOINTERFACE;
}

void TQALMemoryDataset::SortOnFields(const String& AFieldNames, bool ACaseInsensitive, bool ADescending) {
  if (!vcl::Survives(this, [&] { TRxMemoryData::SortOnFields(AFieldNames, ACaseInsensitive, ADescending); })) return;
  Sorter()->ActualizeSortingInfo();
}

void TQALMemoryDataset::DoAfterOpen() {
  // AfterOpen may free the dataset (its form closed for good): then there is no sorting to show.
  if (!vcl::Survives(this, [this] { TRxMemoryData::DoAfterOpen(); })) return;
  Sorter()->ActualizeSortingInfo();
}

void TQALMemoryDataset::DoBeforeSort(String& AFieldNames, bool& ACaseInsensitive, bool& ADescending) {
  if (OnBeforeSort) OnBeforeSort(this, AFieldNames, ACaseInsensitive, ADescending);
}

void TQALMemoryDataset::DoBeforeLoad() {
  if (!FDisableRequiredFields) return;
  for (TField* f : FieldList()) f->SetRequired(false);
}

bool TQALMemoryDataset::HasUnicodeData(const String& AFieldName) {
  bool isUnicode = true;
  if (OnGetHasUnicodeData) OnGetHasUnicodeData(this, AFieldName, isUnicode);
  return isUnicode;
}

void TQALMemoryDataset::MoveRecord(Integer ADirection) {
  if (!Active() || State() == dsEdit || State() == dsInsert || IsEmpty()) return;
  const Integer recNo = RecNo();
  // The neighbour the user sees: a filter may hide the records in between.
  const Integer target = ShownNeighbour(recNo - 1, ADirection);
  if (target < 0) return;
  const TBookmark saved = GetBookmark();
  ExchangeRecords(recNo - 1, target);
  // The window still shows the old order: step over, re-read, and return to the moved record. The
  // step's AfterScroll may free the dataset (its form closed for good): nothing more is done then.
  const TComponentWatch<TQALMemoryDataset> self(this);
  try {
    MoveBy(ADirection);
  } catch (...) {
    if (!self) throw;
    if (GetBookmark() == saved) {
      // The step was refused before it left the record (BeforeScroll): the record stays where it was.
      ExchangeRecords(recNo - 1, target);
    } else {
      // A handler failed after the step: the record has moved, and the window shows the new order
      // with the moved record current (no second scroll for a handler that just failed).
      InternalGotoBookmark(saved.data());
      CursorPosChanged();
      Resync(0);
    }
    throw;
  }
  if (!self) return;
  UpdateCursorPos();
  Resync(0);
  GotoBookmark(saved);
}

}  // namespace cmpl
