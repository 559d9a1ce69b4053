// The platform data grid's multi-row selection: marking by ID lists or all at once, unmarking,
// inverting, stepping to the next or previous marked row, Shift ranges, the change notification
// and the lists of marked rows.
#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "businessui/GridItemIDs.h"
#include "businessui/GridShared.h"
#include "businessui/GridWaitWindow.h"
#include "businessui/QvDBGrid.h"
#include "businessui/QvInfoGridPanel.h"
#include "business/DataItems.h"
#include "business/OID.h"
#include "business/Value.h"
#include "core/QvError.h"
#include "dynsql/QvDataDataSet.h"
#include "dynsql/QvObjectDataSet.h"
#include "runtime/QRLString.h"

namespace businessui {

// ---------------------------------------------------------------------------------------------------
// Change notification

void TQvDBGrid::SelectedRowsChanged(vcl::TObject* Sender) {
  BeginSelectedRowsChange();
  vcl::TScopeExit end([this] { EndSelectedRowsChange(); });
  if (FOldOnSelectedRowsChange) FOldOnSelectedRowsChange(Sender);
  ++FSelectedRowsChangeCounter;
  FSortedSelectedRows.reset();
  UpdateInfoGridPanel();
}

void TQvDBGrid::EndSelectedRowsChange() {
  VCL_ASSERT(FBeginEndSelectedRowsChangeCounter > 0);
  if (--FBeginEndSelectedRowsChangeCounter > 0) return;
  const bool changed = FSelectedRowsChangeCounter > 0;
  FSelectedRowsChangeCounter = 0;
  if (!changed || !AfterSelectionChanged) return;
  vcl::TStringList ids;
  FillListFromSelectedRows(&ids, false);
  AfterSelectionChanged(this, &ids);
}

void TQvDBGrid::SetMultiSelect(bool AValue) {
  qcl::TQCLDBGrid::SetMultiSelect(AValue);
  if (FInfoGridPanel) FInfoGridPanel->SetMultiSelect(AValue);
}

// ---------------------------------------------------------------------------------------------------
// Marking

Integer TQvDBGrid::SelectRows(const String& ARows) {
  vcl::TStringList rows;
  if (!ARows.empty()) qrl::QRLString::Split(ARows, u";", &rows);
  return SelectRows(&rows);
}

Integer TQvDBGrid::SelectRows(vcl::TStrings* ARows) { return SelectListedRows(ARows, nullptr); }

void TQvDBGrid::SelectIDs(const TPackedIDs& AIDs) {
  if (!AIDs.empty()) SelectListedRows(nullptr, &AIDs);
}

Integer TQvDBGrid::SelectListedRows(vcl::TStrings* ARows, const TPackedIDs* AIDs) {
  TProfiledCall profiled(*this, u"SelectRows");
  if (!DataSet()) return 0;
  dynsql::TQvDataDataSet* data = DataDataSet();
  const bool sequenced = IsSequenced();
  if (sequenced && data && !data->OnFilterRecord) {
    // The collection marks its items by ID, the IDs packed; none listed marks every row.
    TPackedIDs packed;
    if (!AIDs && ARows) {
      for (Integer i = 0; i < ARows->Count(); ++i) packed.Add(ARows->Strings(i));
      AIDs = &packed;
    }
    return MarkCollectionRows(*data, AIDs && !AIDs->empty() ? AIDs : nullptr);
  }
  // Every other way reads the IDs from a string list.
  vcl::TStringList unpacked;
  if (AIDs) {
    unpacked.SetCapacity(static_cast<Integer>(AIDs->size()));
    for (size_t i = 0; i < AIDs->size(); ++i) unpacked.Add(String((*AIDs)[i]));
    ARows = &unpacked;
  }
  if (sequenced) return SelectRowsInCommonDataSet(hsAll, ARows);
  // A handler the walk meets (a filter, a calculation) may close the form for good, with this grid.
  const TMarksChange<TQvDBGrid> change(this);
  auto* marker = dynamic_cast<IQvDataSetRowsMarker*>(DataSet());
  if (!marker || !ARows || ARows->Count() == 0)
    return SelectRowsInCommonDataSet(hsAll, ARows);
  TGridWaitWindow wait(SMarkCaption, SMarkText);
  vcl::TDataSet* ds = DataSet();
  // Posting the edited record and the rows' own marking run handlers that may close the form for
  // good, with this grid and rows the form owns: then neither is touched again.
  const vcl::TComponentWatch<vcl::TDataSet> rows(ds);
  const auto gone = [&] { return !change.Grid() || !rows; };
  ds->CheckBrowseMode();  // the edited record posted while the controls still hear it
  if (gone()) return 0;
  ds->DisableControls();
  vcl::TScopeExit enable([&] {
    if (rows) ds->EnableControls();
  });
  const vcl::TBookmark saved = ds->GetBookmark();
  marker->MarkRows(SelectedRows(), ARows);
  if (gone()) return 0;
  if (!saved.empty() && ds->BookmarkValid(saved) && ds->CompareBookmarks(saved, ds->GetBookmark()) != 0)
    ds->GotoBookmark(saved);
  return SelectedRows()->Count();
}

Integer TQvDBGrid::MarkCollectionRows(dynsql::TQvDataDataSet& ADataSet, const TPackedIDs* AIDs) {
  BeginSelectedRowsChange();
  vcl::TScopeExit end([this] { EndSelectedRowsChange(); });
  TGridWaitWindow wait(SMarkCaption, SMarkText);
  qvcl::TBookmarkList* marks = SelectedRows();
  marks->BeginUpdate();
  vcl::TScopeExit endMarks([marks] { marks->EndUpdate(); });
  business::IQvCustomDataCollection* items = ADataSet.Collection();
  if (!AIDs) {
    const Integer n = items->GetCount();
    marks->Reserve(n);
    for (Integer i = 0; i < n; ++i) {
      marks->Add(items->GetItem(i)->AsDataBookmark());
      wait.Progress(i, SMarkProgress, marks->Count());
    }
  } else {
    marks->Reserve(marks->Count() + static_cast<Integer>(AIDs->size()));
    Integer step = 0;
    FindListedItems(items, *AIDs, [&](Integer, business::TQvDataItem* AItem) {
      marks->Add(AItem->AsDataBookmark());
      wait.Progress(step++, SMarkProgress, marks->Count());
    });
  }
  Invalidate();
  return marks->Count();
}

Integer TQvDBGrid::SelectRowsFromParams(core::TQvParameters* AParams) {
  if (AParams && AParams->Count() == 0) return 0;
  vcl::TStringList rows;
  if (AParams) {
    const core::TQvDataType t = AParams->GetParam(0)->DataType();
    if (t != core::dtString && t != core::dtMemo && t != core::dtGuid)
      throw core::QvError(1, u"Selecting rows based on params works only for IDs", core::esSerious);
    for (Integer i = 0; i < AParams->Count(); ++i) rows.Add(AParams->GetParam(i)->AsString());
  }
  return SelectRows(&rows);
}

Integer TQvDBGrid::SelectRowsInCommonDataSet(TQvHowToSelectCommonDataSet AHow, vcl::TStrings* AList) {
  TProfiledCall profiled(*this, u"SelectRowsInCommonDataSet");
  vcl::TDataSet* ds = DataSet();
  if (!ds) return 0;
  TGridWaitWindow wait(SMarkCaption, SMarkText);
  qvcl::TBookmarkList* marks = SelectedRows();
  const TMarksChange<TQvDBGrid> change(this);
  const TQuietWalk quiet(ds);
  marks->BeginUpdate();
  vcl::TScopeExit endMarks([marks, &change] {
    if (change.Grid()) marks->EndUpdate();
  });
  const vcl::TBookmark saved = ds->GetBookmark();
  dynsql::TQvDataDataSet* data = DataDataSet();
  const bool useList = data && AList && AList->Count() > 0;
  std::vector<String> listed;
  if (useList) {
    for (Integer i = 0; i < AList->Count(); ++i) listed.push_back(vcl::UpperCase(AList->Strings(i)));
    std::sort(listed.begin(), listed.end());
  }
  Integer n = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const vcl::TBookmark b = ds->GetBookmark();
    if (AHow == hsInverse) {
      marks->SetSelected(b, !marks->Find(b));
    } else if (!marks->Find(b)) {
      if (!useList) marks->Add(b);
      else if (business::TQvDataItem* item = data->CurrentItem();
               item && std::binary_search(listed.begin(), listed.end(), vcl::UpperCase(item->GetID())))
        marks->Add(b);
    }
    if (++n % 100 == 0) wait.Progress(0, SMarkProgress, marks->Count());
  }
  if (!saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
  else ds->First();
  return marks->Count();
}

Integer TQvDBGrid::UnSelectRows(core::TQvParameters* AParams) {
  vcl::TDataSet* ds = DataSet();
  if (!ds || (AParams && AParams->Count() == 0)) return 0;
  qvcl::TBookmarkList* marks = SelectedRows();
  BeginSelectedRowsChange();
  vcl::TScopeExit end([this] { EndSelectedRowsChange(); });
  if (!AParams) {
    // Every row leaves the selection; the answer is what is selected now (nothing), whatever the
    // kind of dataset.
    marks->Clear();
    Invalidate();
    return 0;
  }
  TGridWaitWindow wait(SUnmarkCaption, SUnmarkText);
  marks->BeginUpdate();
  vcl::TScopeExit endMarks([marks] { marks->EndUpdate(); });
  std::vector<String> listed;
  for (Integer i = 0; i < AParams->Count(); ++i) listed.push_back(vcl::UpperCase(AParams->GetParam(i)->AsString()));
  std::sort(listed.begin(), listed.end());
  // Any dataset: each selected row's ID is looked up among the listed ones (no walk, no move).
  const std::vector<vcl::TBookmark> selected = marks->ToArray();
  Integer i = 0;
  for (const vcl::TBookmark& b : selected) {
    if (std::binary_search(listed.begin(), listed.end(), vcl::UpperCase(GetID(b)))) marks->SetSelected(b, false);
    wait.Progress(i++, SUnmarkProgress, marks->Count());
  }
  Invalidate();
  return marks->Count();
}

void TQvDBGrid::InvertSelectedRows() {
  TProfiledCall profiled(*this, u"InvertSelectedRows");
  if (!DataSet()) return;
  dynsql::TQvDataDataSet* ds = DataDataSet();
  if (!ds || ds->OnFilterRecord) {
    // A dataset without record numbers that marks rows itself inverts the marks itself.
    auto* marker = IsSequenced() ? nullptr : dynamic_cast<IQvDataSetRowsMarker*>(DataSet());
    if (!marker) {
      SelectRowsInCommonDataSet(hsInverse, nullptr);
      return;
    }
    const TMarksChange<TQvDBGrid> change(this);  // the rows' inverting may close the form for good
    TGridWaitWindow wait(SMarkCaption, SMarkText);
    marker->InvertMarks(SelectedRows());
    if (change.Grid()) Invalidate();
    return;
  }
  // The complement of the selection by collection index: one pass over the items.
  BeginSelectedRowsChange();
  vcl::TScopeExit end([this] { EndSelectedRowsChange(); });
  TGridWaitWindow wait(SMarkCaption, SMarkText);
  qvcl::TBookmarkList* marks = SelectedRows();
  business::IQvCustomDataCollection* items = ds->Collection();
  std::vector<vcl::TBookmark> inverted;
  const Integer n = items->GetCount();
  inverted.reserve(static_cast<size_t>(std::max<Integer>(0, n - marks->Count())));
  for (Integer i = 0; i < n; ++i) {
    vcl::TBookmark b = items->GetItem(i)->AsDataBookmark();
    if (!marks->Find(b)) inverted.push_back(std::move(b));
  }
  marks->BeginUpdate();
  vcl::TScopeExit endMarks([marks] { marks->EndUpdate(); });
  marks->Clear();
  marks->Reserve(static_cast<Integer>(inverted.size()));
  for (Integer i = 0; i < static_cast<Integer>(inverted.size()); ++i) {
    marks->Add(std::move(inverted[static_cast<size_t>(i)]));
    wait.Progress(i, SMarkProgress, marks->Count());
  }
  Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Reading the selection

String TQvDBGrid::GetID(const vcl::TBookmark& ABookmark) {
  dynsql::TQvDataDataSet* ds = DataDataSet();
  if (!ds || ABookmark.empty()) return {};
  business::TQvDataItem* item = nullptr;
  try {
    ds->Collection()->GetDataItemByBookmark(ABookmark, item);
  } catch (const vcl::Exception&) {
    return {};
  }
  return item ? item->GetID() : String();
}

std::vector<vcl::TBookmark> TQvDBGrid::SelectedBookmarks(bool AUseRowSelect) {
  vcl::TDataSet* ds = DataSet();
  if (!ds) return {};
  if (SelectedRows()->Count() == 0) {
    if (AUseRowSelect && ds->Active() && !ds->IsEmpty()) return {ds->GetBookmark()};
    return {};
  }
  return SelectedRows()->ToArray();
}

namespace {

// AList cleared, then AIDs in their order: one rule for every kind of list the IDs go to.
template <class TList>
void ReplaceWithIDs(TList& AList, const std::vector<String>& AIDs) {
  AList.Clear();
  for (const String& id : AIDs) AList.Add(id);
}

// The current row's item of an open data dataset; nil otherwise.
business::TQvDataItem* CurrentRowItem(dynsql::TQvDataDataSet* AData) {
  return AData && AData->Active() ? AData->CurrentItem() : nullptr;
}

// The current row's ID of an open data dataset, the list empty without one.
std::vector<String> CurrentRowIDs(dynsql::TQvDataDataSet* AData) {
  if (business::TQvDataItem* item = CurrentRowItem(AData)) return {item->GetID()};
  return {};
}

}  // namespace

std::vector<String> TQvDBGrid::IDsOf(const std::vector<vcl::TBookmark>& ABookmarks) {
  std::vector<String> ids;
  ids.reserve(ABookmarks.size());
  for (const vcl::TBookmark& b : ABookmarks)
    if (String id = GetID(b); !id.empty() && id != business::CFxOID::Null()) ids.push_back(std::move(id));
  return ids;
}

void TQvDBGrid::FillListFromSelectedRows(vcl::TStrings* AList, bool AUseRowSelect) {
  TProfiledCall profiled(*this, u"FillListFromSelectedRows.TStrings");
  VCL_ASSERT(AList);
  ReplaceWithIDs(*AList, IDsOf(SelectedBookmarks(AUseRowSelect)));
}

void TQvDBGrid::FillListFromSelectedRows(qrl::IQvList<String>* AList, bool AUseRowSelect) {
  TProfiledCall profiled(*this, u"FillListFromSelectedRows.IQvList");
  VCL_ASSERT(AList);
  ReplaceWithIDs(*AList, IDsOf(SelectedBookmarks(AUseRowSelect)));
}

void TQvDBGrid::FillListFromSelectedRows(qrl::IQvHashSet<String>* AList, bool AUseRowSelect) {
  TProfiledCall profiled(*this, u"FillListFromSelectedRows.IQvHashSet");
  VCL_ASSERT(AList);
  ReplaceWithIDs(*AList, IDsOf(SelectedBookmarks(AUseRowSelect)));
}

void TQvDBGrid::AddMonikers(business::IQvListOfMonikers* AList, const std::vector<String>& AIDs) {
  dynsql::TQvCustomObjectDataSet* objects = ObjectDataSet();
  if (!objects) return;
  for (const String& id : AIDs)
    if (vcl::IPtr<business::IQvBusinessMoniker> m = objects->GetMonikerById(id)) AList->Add(m);
}

void TQvDBGrid::FillListFromSelectedRows(business::IQvListOfMonikers* AList, bool AUseRowSelect) {
  TProfiledCall profiled(*this, u"FillListFromSelectedRows.IQvListOfMonikers");
  VCL_ASSERT(AList);
  AList->Clear();
  AddMonikers(AList, IDsOf(SelectedBookmarks(AUseRowSelect)));
}

void TQvDBGrid::FillSortedListFromSelectedRows(business::IQvListOfMonikers* AList) {
  VCL_ASSERT(AList);
  AddMonikers(AList, IDsOf(FillSortedListFromSelectedRows()));
}

void TQvDBGrid::CheckNotPagingDataSet(const char16_t* AMethod) const {
  if (IsPagingDataSet())
    throw vcl::ENotSupportedException(vcl::Format(u"Method %0:s is not supported on PagingDataSet", {String(AMethod)}));
}

dynsql::TQvDataDataSet* TQvDBGrid::DataItemsSource(const char16_t* AMethod) {
  if (!DataSource()) return nullptr;
  CheckNotPagingDataSet(AMethod);
  return DataDataSet();
}

void TQvDBGrid::FillListFromSelectedRows(business::IQvDataItemList* AList, bool AUseRowSelect) {
  VCL_ASSERT(AList);
  dynsql::TQvDataDataSet* data = DataItemsSource(u"FillListFromSelectedRows");
  if (!data) return;
  AList->Clear();
  for (const vcl::TBookmark& b : SelectedRows()->ToArray())
    if (business::TQvDataItem* item = business::TryDataBookmarkToDataItem(b)) AList->Add(item);
  if (AUseRowSelect && SelectedRows()->Count() == 0)
    if (business::TQvDataItem* item = CurrentRowItem(data)) AList->Add(item);
}

void TQvDBGrid::FillSortedListFromSelectedRows(business::IQvDataItemList* AList) {
  VCL_ASSERT(AList);
  dynsql::TQvDataDataSet* data = DataItemsSource(u"FillSortedListFromSelectedRows");
  if (!data) return;
  AList->Clear();
  if (!data->Active()) return;
  for (const vcl::TBookmark& b : FillSortedListFromSelectedRows())
    if (business::TQvDataItem* item = business::TryDataBookmarkToDataItem(b)) AList->Add(item);
}

void TQvDBGrid::FillListFromCurrentRow(business::IQvDataItemList* AList) {
  VCL_ASSERT(AList);
  dynsql::TQvDataDataSet* data = DataItemsSource(u"FillListFromCurrentRow");
  if (!data) return;
  AList->Clear();
  if (business::TQvDataItem* item = CurrentRowItem(data)) AList->Add(item);
}

void TQvDBGrid::FillListFromCurrentRow(vcl::TStrings* AList) {
  VCL_ASSERT(AList);
  ReplaceWithIDs(*AList, CurrentRowIDs(DataDataSet()));
}

void TQvDBGrid::FillListFromCurrentRow(qrl::IQvList<String>* AList) {
  VCL_ASSERT(AList);
  if (dynsql::TQvDataDataSet* data = DataDataSet()) ReplaceWithIDs(*AList, CurrentRowIDs(data));
}

business::TQvDataItem* TQvDBGrid::DataItem(const vcl::TBookmark& ABookmark) {
  if (IsPagingDataSet()) throw core::QvError(1, u"GetSelectedDataItem not implemented on PagingDataSet", core::esSerious);
  return business::TryDataBookmarkToDataItem(ABookmark);
}

vcl::IPtr<business::IQvValueList> TQvDBGrid::GetSelectedIDs() {
  vcl::IPtr<business::IQvValueList> out = business::NewValueList();
  vcl::IPtr<business::IQvDataItemList> items = business::CFxDataItemListFactory::New();
  FillListFromSelectedRows(items.get(), true);
  for (Integer i = 0; i < items->GetCount(); ++i) out->Add(items->GetItem(i)->GetID());
  return out;
}

vcl::IPtr<business::IQvDataItemList> TQvDBGrid::GetSelectedOrCurrentRows(bool AActiveDetail) {
  vcl::IPtr<business::IQvDataItemList> out = business::CFxDataItemListFactory::New();
  if (AActiveDetail || SelectedRows()->Count() == 0) FillListFromCurrentRow(out.get());
  else FillSortedListFromSelectedRows(out.get());
  return out;
}

std::vector<vcl::TBookmark> TQvDBGrid::FillSortedListFromSelectedRows() {
  TProfiledCall profiled(*this, u"FillSortedListFromSelectedRows");
  vcl::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return {};
  qvcl::TBookmarkList* marks = SelectedRows();
  if (marks->Count() == 0) {
    if (ds->IsEmpty()) return {};
    return {ds->GetBookmark()};
  }
  if (!FSortedSelectedRows) {
    FSortedSelectedRows = SortSelectedRows();
    ++FSortedSelectedRowsBuilds;
  }
  return *FSortedSelectedRows;
}

std::vector<vcl::TBookmark> TQvDBGrid::SortSelectedRows() {
  vcl::TDataSet* ds = DataSet();
  qvcl::TBookmarkList* marks = SelectedRows();
  std::vector<vcl::TBookmark> out;
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (data && !data->OnFilterRecord) {
    CollectionScan([&](Integer, const vcl::TBookmark& AB) { out.push_back(AB); });
    return out;
  }
  if (data) {
    const TQuietWalk quiet(data);  // the sort walks the records and comes back
    return data->SortBookmarkList(marks->ToArray());
  }
  // Any other dataset: walked in its order.
  const vcl::TBookmark saved = ds->GetBookmark();
  const TQuietWalk quiet(ds);
  vcl::TScopeExit back([&] {
    if (!saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
  });
  for (ds->First(); !ds->Eof() && static_cast<Integer>(out.size()) < marks->Count(); ds->Next())
    if (vcl::TBookmark b = ds->GetBookmark(); marks->Find(b)) out.push_back(std::move(b));
  return out;
}

void TQvDBGrid::CollectionScan(const std::function<void(Integer, const vcl::TBookmark&)>& AOnFound) {
  dynsql::TQvDataDataSet* data = DataDataSet();
  business::IQvCustomDataCollection* items = data->Collection();
  qvcl::TBookmarkList* marks = SelectedRows();
  const Integer want = marks->Count(), n = items->GetCount();
  Integer found = 0;
  for (Integer i = 0; i < n && found < want; ++i) {
    vcl::TBookmark b = items->GetItem(i)->AsDataBookmark();
    if (marks->Find(b)) {
      AOnFound(i, b);
      ++found;
    }
  }
}

std::vector<Integer> TQvDBGrid::SelectedRecNos() {
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (!data || data->OnFilterRecord || !data->Active()) return {};
  if (SelectedRows()->Count() == 0) {
    if (data->IsEmpty()) return {};
    return {data->RecNo()};
  }
  std::vector<Integer> out;
  out.reserve(static_cast<size_t>(SelectedRows()->Count()));
  CollectionScan([&](Integer AIndex, const vcl::TBookmark&) { out.push_back(AIndex + 1); });
  return out;
}

void TQvDBGrid::FillSortedStringsFromSelectedRows(vcl::TStrings* AList) {
  VCL_ASSERT(AList);
  ReplaceWithIDs(*AList, IDsOf(FillSortedListFromSelectedRows()));
}

String TQvDBGrid::FillStringFromSelectedRows(bool AUseRowSelect) {
  TProfiledCall profiled(*this, u"FillStringFromSelectedRows");
  vcl::TStringList ids;
  FillListFromSelectedRows(&ids, AUseRowSelect);
  String out;
  for (Integer i = 0; i < ids.Count(); ++i) out += (i ? u";" : u"") + ids.Strings(i);
  return out;
}

void TQvDBGrid::SelectedToParam(core::TQvParameter* AParam) {
  VCL_ASSERT(AParam);
  for (const String& id : IDsOf(SelectedRows()->ToArray()))
    AParam->AsList()->NewFromDataType(core::dtString, u"")->SetAsString(id);
}

// ---------------------------------------------------------------------------------------------------
// Next and previous selected row

bool TQvDBGrid::GotoNextBookmark() { return GotoSelected(1); }
bool TQvDBGrid::GotoPrevBookmark() { return GotoSelected(-1); }

// The selected rows in dataset order, with the current one among them when it is not selected; the
// dataset moves to the neighbour in ADirection.
bool TQvDBGrid::GotoSelected(Integer ADirection) {
  vcl::TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || SelectedRows()->Count() == 0) return false;
  const vcl::TBookmark current = ds->GetBookmark();
  std::vector<vcl::TBookmark> rows = FillSortedListFromSelectedRows();
  if (!SelectedRows()->Find(current)) {
    dynsql::TQvDataDataSet* data = DataDataSet();
    if (!data) return false;
    rows.push_back(current);
    const TQuietWalk quiet(data);  // the sort walks the records and comes back
    rows = data->SortBookmarkList(rows);
  }
  const auto it = std::find(rows.begin(), rows.end(), current);
  if (it == rows.end()) return false;
  const std::ptrdiff_t at = (it - rows.begin()) + ADirection;
  if (at < 0 || at >= static_cast<std::ptrdiff_t>(rows.size())) return false;
  // The step itself changes no order: the kept list stays. The dataset's scroll handlers may close
  // the form, with this grid.
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  FSteppingBetweenMarks = true;
  vcl::TScopeExit stepped([&] {
    if (self) FSteppingBetweenMarks = false;
  });
  ds->GotoBookmark(rows[static_cast<size_t>(at)]);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Range moves

void TQvDBGrid::MoveAndMark(Integer ACount, bool AToggle, bool AExtend, vcl::TShiftState AShift) {
  vcl::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  // Without a row there is nothing to move to and no row to anchor a range.
  const bool sequenced = IsSequenced();
  if (sequenced ? ds->RecNo() < 0 || ds->RecordCount() < 1 : ds->IsEmpty()) return;
  qvcl::TBookmarkList* marks = SelectedRows();
  // The dataset's scroll handlers of the move may close the form for good, with this grid: then
  // nothing of it is touched any more. The post of a pending edit may free the rows alone: nothing
  // of them is touched then.
  const TMarksChange<TQvDBGrid> change(this);
  const vcl::TComponentWatch<vcl::TDataSet> rows(ds);
  vcl::TScopeExit after([&] {
    if (!change.Grid()) return;
    FLastShift = AShift;
    Invalidate();
  });
  const bool marking = MultiSelect() && DataLink()->Active();
  // A new range starts with another shift state, or when the anchor row is gone (deleted or
  // reloaded): its anchor is the current row, whose mark flips.
  if (FLastShift != AShift || AShift != vcl::ssShift || !FRangeStarted || !ds->BookmarkValid(FLastSelectionBookmark)) {
    FRangeStarted = true;
    FLastSelectionBookmark = ds->GetBookmark();
    FAnchorRecNo = ds->RecNo();
    if (marking) marks->SetSelected(FLastSelectionBookmark, !marks->Find(FLastSelectionBookmark));
    FLastSelection = marks->Find(FLastSelectionBookmark);
    FLastSelectionDirection = ACount;
  } else if (ds->CompareBookmarks(ds->GetBookmark(), FLastSelectionBookmark) == 0) {
    FLastSelectionDirection = ACount;
  }
  if (ACount == 0) return;
  const bool extend = marking && AExtend;
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (data && !data->OnFilterRecord) {
    // Sequenced data dataset: move at once, then mark the range by collection index.
    business::IQvCustomDataCollection* items = data->Collection();
    business::TQvDataItem* cur = data->CurrentItem();
    const Integer S = cur ? items->IndexOf(cur) : 0;
    const Integer R = ds->RecNo(), N = ds->RecordCount();
    if (R + ACount < 1) ACount = 1 - R;
    if (R + ACount > N) ACount = N - R;
    if (std::abs(ACount) <= DataLink()->BufferCount()) ds->MoveBy(ACount);
    else ds->SetRecNo(R + ACount);
    if (!change.Grid() || !rows || !extend) return;
    business::TQvDataItem* anchorItem = nullptr;
    items->GetDataItemByBookmark(FLastSelectionBookmark, anchorItem);
    const Integer A = anchorItem ? items->IndexOf(anchorItem) : S;
    cur = data->CurrentItem();
    const Integer E = cur ? items->IndexOf(cur) : S;
    marks->BeginUpdate();
    vcl::TScopeExit endMarks([marks] { marks->EndUpdate(); });
    for (Integer G = std::min(S, E); G <= std::max(S, E); ++G) {
      if (G == A) continue;
      const bool away = (ACount > 0 && A < G) || (ACount < 0 && G < A);
      if (!away && G == E) continue;
      const vcl::TBookmark b = items->GetItem(G)->AsDataBookmark();
      if (AToggle) marks->SetSelected(b, !marks->Find(b));
      else marks->SetSelected(b, away ? FLastSelection : !FLastSelection);
    }
    return;
  }
  // Any other dataset: step record by record, marking as it goes; the dataset's scroll handler would
  // otherwise run for every row passed.
  const TQuietWalk quiet(ds);
  const bool forward = ACount > 0;
  for (;;) {
    if (extend) {
      const vcl::TBookmark b = ds->GetBookmark();
      if (sequenced) {
        // Record numbers are known: rows beyond the anchor take the anchor's mark, rows on the way
        // back lose it, and the row the move ends on keeps its mark unless it lies beyond the anchor.
        const Integer C = ds->RecNo();
        const bool away = (forward && FAnchorRecNo < C) || (!forward && C < FAnchorRecNo);
        if (C != FAnchorRecNo && (away || ACount != 0)) {
          if (AToggle) marks->SetSelected(b, !marks->Find(b));
          else marks->SetSelected(b, away ? FLastSelection : !FLastSelection);
        }
      } else if (AToggle) {
        if (std::abs(ACount) > 1 && ds->CompareBookmarks(b, FLastSelectionBookmark) != 0)
          marks->SetSelected(b, !marks->Find(b));
      } else {
        const bool reverse = (ACount > 0 && FLastSelectionDirection < 0) || (ACount < 0 && FLastSelectionDirection > 0);
        marks->SetSelected(b, FLastSelection && !reverse);
      }
    }
    if (ACount == 0) break;
    if (ACount < 0) {
      ds->Prior();
      if (!change.Grid() || !rows || ds->Bof()) break;
      ++ACount;
    } else {
      ds->Next();
      if (!change.Grid() || !rows || ds->Eof()) break;
      --ACount;
    }
  }
}

void TQvDBGrid::MoveWithoutMarking(Integer ACount, Integer AKind) {
  vcl::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  const vcl::TComponentWatch<TQvDBGrid> self(this);  // the dataset's scroll handlers may close the form
  vcl::TScopeExit after([&] {
    if (!self) return;
    FLastShift = 0;
    FRangeStarted = false;
  });
  if (AKind == 1) ds->First();
  else if (AKind == 2) ds->Last();
  else if (ACount != 0) ds->MoveBy(ACount);
}

}  // namespace businessui
