/*
 * Carries out sort requests and remembers the order they produced. SortByField wraps one field in
 * a crate for SortData, which calls the descendant's DoSortData and, once that succeeds, copies
 * the entries and calls DoAfterSort. The list-based sorter translates requested names into target
 * fields for its descendants.
 */
#include "memdata/DataSetSorter.h"

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "memdata/MemDataTexts.h"

namespace cmpl {

using vcl::Integer;
using vcl::IPtr;
using vcl::String;

namespace {

IPtr<IQRLFldSortProps> ItemAt(const std::vector<IPtr<IQRLFldSortProps>>& AList, Integer AIndex) {
  // The sign is tested before the cast to size_t, which would turn -1 into a huge index. With two
  // entries, 0 and 1 pass while -1 and 2 raise.
  if (AIndex < 0 || AIndex >= static_cast<Integer>(AList.size()))
    throw vcl::EListError(u"List index out of bounds (" + vcl::IntToStr(AIndex) + u")");
  return AList[static_cast<size_t>(AIndex)];
}

}  // namespace

IPtr<IQRLFldSortProps> TQRLFieldsSortCrate::GetItems(Integer AIndex) { return ItemAt(FList, AIndex); }

void TQRLFieldsSortCrate::Add(const String& AName, TQRLDatasetSorting ASortingType, const String& ATitle) {
  FList.push_back(vcl::New<TQRLFldSortProps>(AName, ASortingType, ATitle));
}

IPtr<IQRLFieldsSortCrate> NewFieldsSortCrate() { return vcl::New<TQRLFieldsSortCrate>(); }

IPtr<IQRLFldSortProps> TQRLCustomDataSetSorter::TQvSortingItems::GetItems(Integer AIndex) const {
  return ItemAt(FItems, AIndex);
}

void TQRLCustomDataSetSorter::TQvSortingItems::Refresh(const IPtr<IQRLFieldsSortCrate>& ADataCrate) {
  // The copies are built aside and moved in last, so an exception midway leaves the previous items
  // whole.
  std::vector<IPtr<IQRLFldSortProps>> items;
  for (Integer i = 0; i < ADataCrate->GetCount(); ++i) {
    IPtr<IQRLFldSortProps> e = ADataCrate->GetItems(i);
    items.push_back(vcl::New<TQRLFldSortProps>(e->GetName(), e->GetSortingType(), e->GetTitle()));
  }
  FItems = std::move(items);
}

bool TQRLCustomDataSetSorter::SortData(const IPtr<IQRLFieldsSortCrate>& ADataCrate) {
  if (!ADataCrate) throw EQRLDataSetSorterException(SSorterWithoutCrate);
  if (ADataCrate->GetCount() == 0) return false;
  // The dataset's handlers (the order changed) may free the dataset, as its form closes, and with
  // it the sorter it holds: the sorter lives to the end of the sort, which ends once the dataset went.
  const IPtr<IQRLSorter> self(this);
  const vcl::TComponentWatch<vcl::TDataSet> dataSet(FServicedDataSet);
  if (!DoSortData(ADataCrate)) return false;
  // A sorter made without a dataset has an empty watch from the start, so the pointer is tested
  // first to tell that from a dataset freed during the sort. The sort did run, hence true, but the
  // items and DoAfterSort are skipped.
  if (FServicedDataSet && !dataSet) return true;
  RefreshSortingItems(ADataCrate);
  DoAfterSort();
  return true;
}

bool TQRLCustomDataSetSorter::SortByField(const String& AFieldName, TQRLDatasetSorting ASortingType) {
  IPtr<IQRLFieldsSortCrate> crate = NewFieldsSortCrate();
  crate->Add(AFieldName, ASortingType, String());
  return SortData(crate);
}

bool TQRLCustomFieldListDataSetSorter::DoCanSortField(const String& AFieldName) {
  vcl::TStrings& list = GetFieldList();
  for (Integer i = 0; i < list.Count(); ++i)
    if (vcl::SameText(list.Names(i), AFieldName)) return true;
  return false;
}

String TQRLCustomFieldListDataSetSorter::MapFieldName(const String& AFieldName) {
  vcl::TStrings& list = GetFieldList();
  // Names match without regard to case, and the first matching line wins.
  for (Integer i = 0; i < list.Count(); ++i)
    if (vcl::SameText(list.Names(i), AFieldName)) return list.ValueFromIndex(i);
  return AFieldName;
}

String TQRLCustomFieldListDataSetSorter::FieldNamesFromCrate(const IPtr<IQRLFieldsSortCrate>& ADataCrate) {
  String names;
  // With the single line Name=LastName, entries Name and Age give "LastName;Age;". Directions are
  // not in the result, so a caller that needs them reads the crate.
  for (Integer i = 0; i < ADataCrate->GetCount(); ++i) names += MapFieldName(ADataCrate->GetItems(i)->GetName()) + u";";
  return names;
}

}  // namespace cmpl
