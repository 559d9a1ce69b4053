// The compact dataset over dynamic SQL and its sorter.
#include "dynsql/DynSQLCompactDataSet.h"

#include <algorithm>
#include <vector>

#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "dynsql/QvCustomDataSet.h"

namespace dynsql {

TQvDynSQLCompactDataSet::TQvDynSQLCompactDataSet(vcl::TComponent* AOwner, TQvDynamicSQLDataSetFactory* ADatasetFactory)
    : TQvCompactDataSet(AOwner), FDatasetFactory(ADatasetFactory) {}

// The sorter holds no dynamic SQL of its own; it asks the dataset for it on each call.
vcl::IPtr<cmpl::IQRLSorter> TQvDynSQLCompactDataSet::CreateSorter() { return vcl::New<TQvSorter>(this); }

// ---- the sorter ----

TQvDynSQLCompactDataSet::TQvSorter::TQvSorter(TQvDynSQLCompactDataSet* ADataSet)
    : TQvCustomDatasetKeysSorter(ADataSet), FDataSet(ADataSet) {}

// Never returns null, so callers use the result unchecked. Code that must work without a dynamic
// SQL tests the dataset first, as DoActualizeSortingInfo does.
vcl::IPtr<IQvDynamicSQL> TQvDynSQLCompactDataSet::TQvSorter::GetDynSQL() const {
  auto dynSql = FDataSet->DynSQL();
  if (!dynSql) throw vcl::EInvalidOperation(u"The dataset has no dynamic SQL");
  return dynSql;
}

TQvDynamicSQLDatasetDesc* TQvDynSQLCompactDataSet::TQvSorter::MainDescription() const {
  // A missing MAIN, one of another class and one without a description all end in the same
  // exception, so the result is never null.
  auto* main = dynamic_cast<TQvCustomDataSet*>(GetDynSQL()->DataSetByName(u"MAIN"));
  auto* desc = main ? dynamic_cast<TQvDynamicSQLDatasetDesc*>(main->DataPointer()) : nullptr;
  if (!desc) throw vcl::EInvalidOperation(u"The dynamic SQL has no MAIN dataset with its description");
  return desc;
}

// Takes every link out of the sort: OrderLinksSortCrate passes over okNone. The temporary field
// names stay, which does no harm because DoSortData rewrites the name of each link it uses.
void TQvDynSQLCompactDataSet::TQvSorter::ResetOrders(IQvDynamicSQL& ADynSQL) {
  for (vcl::Integer i = 0; i < ADynSQL.GetOrderCount(); ++i) {
    auto link = ADynSQL.GetOrders(i);
    link->SetUsedKind(okNone);
    link->SetOrder(-1);
  }
}

bool TQvDynSQLCompactDataSet::TQvSorter::SameOrderField(const vcl::String& AFieldName,
                                                         const vcl::String& AOrderID) const {
  const vcl::TStringList& mappings = FDataSet->Mappings();
  // A mapping decides alone: with NAME=ORD1 the field NAME matches the order "ord1" but not an
  // order called "NAME". The general comparison serves only unmapped fields.
  if (mappings.IndexOfName(AFieldName) >= 0) return vcl::AnsiSameText(mappings.Values(AFieldName), AOrderID);
  return cmpl::CQRLSorterLegacy::CompareField(AFieldName, AOrderID);
}

// Returns the first matching link in index order, or null when the field has none; DoCanSortField
// and DoSortData take null as "cannot sort".
vcl::IPtr<IQvOrderLink> TQvDynSQLCompactDataSet::TQvSorter::FindOrder(IQvDynamicSQL& ADynSQL,
                                                                      const vcl::String& AFieldName) const {
  for (vcl::Integer i = 0; i < ADynSQL.GetOrderCount(); ++i) {
    auto link = ADynSQL.GetOrders(i);
    if (SameOrderField(AFieldName, link->GetID())) return link;
  }
  return nullptr;
}

bool TQvDynSQLCompactDataSet::TQvSorter::CanSortByObjectKey(IQvDynamicSQL& ADynSQL, const vcl::String& AFieldName) {
  return ADynSQL.SupportsObjectKeySorting() && CanSortFieldByKey(AFieldName);
}

bool TQvDynSQLCompactDataSet::TQvSorter::AcceptKey(const business::TQvBusinessKeyDescRecord& AKeyDesc) {
  // Fetched before the flag is tested, so a missing MAIN raises even for a key that would be
  // refused anyway.
  TQvDynamicSQLDatasetDesc* main = MainDescription();
  if ((AKeyDesc.Flags & business::KeyFlag(business::kfForSearch)) == 0) return false;
  return main->FieldByName(AKeyDesc.Name()) != nullptr;
}

bool TQvDynSQLCompactDataSet::TQvSorter::DoCanSortField(const vcl::String& AFieldName) {
  auto dynSql = GetDynSQL();
  // Either way of sorting is enough; the order links are searched only when the object key cannot
  // serve.
  if (CanSortByObjectKey(*dynSql, AFieldName) && TQvCustomDatasetKeysSorter::DoCanSortField(AFieldName)) return true;
  return FindOrder(*dynSql, AFieldName) != nullptr;
}

void TQvDynSQLCompactDataSet::TQvSorter::DoActualizeSortingInfo() {
  // Without a dynamic SQL the sorting is shown as empty; calling GetCurrentSorting would raise.
  RefreshSortingItems(FDataSet->DynSQL() ? GetCurrentSorting() : cmpl::NewFieldsSortCrate());
}

// Sorts either by the object key or through the order links, never both. False means that the sort
// was refused, with the switch and the links as they were before.
bool TQvDynSQLCompactDataSet::TQvSorter::DoSortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) {
  auto dynSql = GetDynSQL();
  const bool byKeyWanted = dynSql->GetSortedByObjectKey() || dynSql->GetPreferSortedByObjectKey();
  // Only a single field can be sorted by key: a crate of two goes to the order links even when key
  // sorting is preferred.
  if (byKeyWanted && ADataCrate->GetCount() == 1 && CanSortByObjectKey(*dynSql, ADataCrate->GetItems(0)->GetName())) {
    // The keys sorter may still refuse (the package's keys lack the key): the dynamic SQL then
    // keeps its switch and its order links, as the rows keep their order.
    const bool wasByKey = dynSql->GetSortedByObjectKey();
    dynSql->SetSortedbyObjectKey(true);
    // Puts the old switch back on a refusal and also when the keys sorter raises. The links are
    // reset only after success.
    vcl::TScopeExit keepSwitch([&] { dynSql->SetSortedbyObjectKey(wasByKey); });
    if (!TQvCustomDatasetKeysSorter::DoSortData(ADataCrate)) return false;
    keepSwitch.Dismiss();
    ResetOrders(*dynSql);
    return true;
  }
  // Every entry needs its link; a sort with one that has none is refused before anything changes,
  // so the rows are read next in the order the grid still shows.
  std::vector<vcl::IPtr<IQvOrderLink>> links;
  for (vcl::Integer i = 0; i < ADataCrate->GetCount(); ++i) {
    auto link = FindOrder(*dynSql, ADataCrate->GetItems(i)->GetName());
    if (!link) return false;
    links.push_back(link);
  }
  // The switch must go off, because GetCurrentSorting looks at it first and would otherwise report
  // a key sort and ignore the links set below.
  dynSql->SetSortedbyObjectKey(false);
  // Clears the previous sort, whose links would otherwise stay in use beside the new ones.
  ResetOrders(*dynSql);
  for (vcl::Integer i = 0; i < ADataCrate->GetCount(); ++i) {
    auto entry = ADataCrate->GetItems(i);
    const auto& link = links[static_cast<size_t>(i)];
    link->SetUsedKind(entry->GetSortingType() == cmpl::dssAscending ? okAscending : okDescending);
    // Places count from 0 in the crate's order: CITY descending, then NAME ascending gives CITY
    // okDescending at 0 and NAME okAscending at 1.
    link->SetOrder(i);
    // Keeps the field name the caller sorted by, so that OrderLinksSortCrate reports it instead of
    // the link's ID, which may differ for a mapped field.
    link->SetTemporarySortFieldName(entry->GetName());
  }
  return true;
}

void TQvDynSQLCompactDataSet::TQvSorter::DoAfterSort() {
  auto dynSql = GetDynSQL();
  // The key's name is derived from the first sorting item and is emptied when no item is left. A
  // sort through the order links leaves the stored name alone.
  if (dynSql->GetSortedByObjectKey())
    dynSql->SetSortObjectKeyName(
        GetSortingItemsCount() > 0 ? KeyNameOfIndex(FindKeyIndex(GetSortingItems(0)->GetName())) : vcl::String());
  if (FDataSet->OnAfterSort) FDataSet->OnAfterSort(FDataSet);
}

vcl::IPtr<cmpl::IQRLFieldsSortCrate> TQvDynSQLCompactDataSet::TQvSorter::GetCurrentSorting() {
  auto dynSql = GetDynSQL();
  // The switch tells which side holds the present sort: the keys sorter or the order links.
  if (dynSql->GetSortedByObjectKey()) return TQvCustomDatasetKeysSorter::GetCurrentSorting();
  return OrderLinksSortCrate(*dynSql);
}

vcl::IPtr<cmpl::IQRLFieldsSortCrate> OrderLinksSortCrate(IQvDynamicSQL& ADynSQL, bool AByPlace) {
  std::vector<vcl::IPtr<IQvOrderLink>> used;
  for (vcl::Integer i = 0; i < ADynSQL.GetOrderCount(); ++i)
    if (auto link = ADynSQL.GetOrders(i); link->GetUsedKind() != okNone) used.push_back(link);
  // Without AByPlace the entries follow the links' index order. With links 0 and 1 at places 1 and
  // 0, AByPlace puts link 1 first; links with equal places keep their index order.
  if (AByPlace)
    std::stable_sort(used.begin(), used.end(), [](const auto& A, const auto& B) { return A->GetOrder() < B->GetOrder(); });
  auto crate = cmpl::NewFieldsSortCrate();
  for (const auto& link : used) {
    const vcl::String temporary = link->GetTemporarySortFieldName();
    crate->Add(temporary.empty() ? link->GetID() : temporary,
               link->GetUsedKind() == okAscending ? cmpl::dssAscending : cmpl::dssDescending, vcl::String());
  }
  return crate;
}

}  // namespace dynsql
