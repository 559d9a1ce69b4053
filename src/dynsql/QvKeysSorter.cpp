#include "dynsql/QvKeysSorter.h"

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/KeysDefinition.h"
#include "dynsql/DynSqlTexts.h"
#include "dynsql/QvPackageDataSet.h"

namespace dynsql {

using vcl::Integer;
using vcl::IPtr;
using vcl::String;

namespace {

Integer PositionOf(const std::vector<std::pair<String, Integer>>& AList, const String& AName) {
  for (size_t i = 0; i < AList.size(); ++i)
    if (vcl::AnsiSameText(AList[i].first, AName)) return static_cast<Integer>(i);
  return -1;
}

}  // namespace

TQvCustomDatasetKeysSorter::TQvCustomDatasetKeysSorter(TQvCustomObjectDataSet* ADataSet)
    : cmpl::TQRLCustomFieldListDataSetSorter(ADataSet), FDataSet(ADataSet) {
  VCL_ASSERT(ADataSet != nullptr);
}

IPtr<business::IQvKeysStructure> TQvCustomDatasetKeysSorter::GetBusinessKeys() {
  // A dataset without an object space, or a class without keys, has no keys to sort by.
  IPtr<business::IQvObjectSpace> space = DataSet().ObjectSpace();
  if (!space) return nullptr;
  IPtr<business::IQvBusinessObject> dummy = space->GetDummyObject(DataSet().GetBusinessObjectCLSID());
  IPtr<business::IQvKeysStructureSource> source;
  if (!vcl::Supports<business::IQvKeysStructureSource>(dummy, source)) return nullptr;
  return source->GetKeysStructure(nullptr);
}

void TQvCustomDatasetKeysSorter::BuildLists() {
  // The lists are those of the class the dataset has now: a class changed while it was closed has
  // keys of its own.
  const vcl::TGUID clsid = DataSet().GetBusinessObjectCLSID();
  if (FListsBuilt && clsid == FListsClass) return;
  FListsBuilt = false;
  FKeyNames.clear();
  FKeyExpressions.clear();
  IPtr<business::IQvKeysStructure> keys = GetBusinessKeys();
  // No keys yet (the dataset has no object space so far): nothing is kept, the next request asks again.
  if (!keys) return;
  FListsClass = clsid;
  const Integer count = keys->GetCount();
  for (Integer i = 0; i < count; ++i) {
    const business::TQvBusinessKeyDescRecord& d = *keys->GetDesc(i);
    if (!AcceptKey(d)) continue;
    FKeyNames.emplace_back(d.FName, i);
    FKeyExpressions.emplace_back(d.FExpression, i);
  }
  FListsBuilt = true;
}

String TQvCustomDatasetKeysSorter::MappedKeyName(const String& AFieldName) {
  vcl::TStrings& list = GetFieldList();
  const Integer i = list.IndexOfName(AFieldName);
  return i < 0 ? String() : list.ValueFromIndex(i);
}

Integer TQvCustomDatasetKeysSorter::FindKeyIndex(const String& AFieldName) {
  BuildLists();
  Integer pos = PositionOf(FKeyExpressions, AFieldName);
  if (pos == -1) pos = PositionOf(FKeyNames, AFieldName);
  if (pos == -1) {
    const String mapped = MappedKeyName(AFieldName);
    if (!mapped.empty()) pos = PositionOf(FKeyNames, mapped);
  }
  if (pos == -1) {
    for (size_t i = 0; i < FKeyNames.size(); ++i)
      if (cmpl::CQRLSorterLegacy::CompareField(AFieldName, FKeyNames[i].first)) {
        pos = static_cast<Integer>(i);
        break;
      }
  }
  return pos < 0 ? -1 : FKeyNames[static_cast<size_t>(pos)].second;
}

String TQvCustomDatasetKeysSorter::KeyNameOfIndex(Integer AKeyIndex) {
  BuildLists();
  for (const auto& [name, index] : FKeyNames)
    if (index == AKeyIndex) return name;
  return {};
}

void TQvCustomDatasetKeysSorter::ResyncDataSet() {
  if (DataSet().Active() && DataSet().Collection()->GetSorted()) {
    DataSet().Resync(0);
    DataSet().UpdateCursorPos();
  }
  if (DataSet().OnChangeOrder) DataSet().OnChangeOrder(&DataSet());
}

bool TQvCustomDatasetKeysSorter::DoSortData(const IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) {
  if (ADataCrate->GetCount() > 1) throw cmpl::EQRLDataSetSorterException(SSortByObjectKeyMultiField);
  IPtr<cmpl::IQRLFldSortProps> entry = ADataCrate->GetItems(0);
  const Integer keyIndex = FindKeyIndex(entry->GetName());
  if (keyIndex == -1) return false;
  business::IQvCustomDataCollection* collection = DataSet().Collection();
  const bool wasSorted = collection->GetSorted();
  collection->SetSorted(false);
  const String name = KeyNameOfIndex(keyIndex);
  const bool descending = entry->GetSortingType() == cmpl::dssDescending;
  IPtr<business::IQvKeysDefinition> keys = DataSet().GetKeysDefinition();
  Integer pos = keys ? keys->GetKeyDescriptions()->IndexOfName(name) : -1;
  // Adding the key runs the dataset's handlers, which may free it (its form closed for good) and
  // its collection with it: the sort ends there.
  const vcl::TComponentWatch<TQvCustomObjectDataSet> dataSet(&DataSet());
  // A key that cannot be had leaves the rows in the order they had (sorting again by the same key
  // moves none of them).
  vcl::TScopeExit keepOrder([&] {
    if (dataSet && wasSorted) collection->SetSorted(true);
  });
  if (pos < 0 && !AddKey(name, descending, pos)) return false;
  keepOrder.Dismiss();
  if (!dataSet) return true;
  if (collection->GetSorted()) {
    VCL_ASSERT(collection->GetOrder() == pos + 1);
  } else {
    // The collection numbers the key descriptions from 1 (0 is the object ID).
    collection->SetOrder(pos + 1);
    collection->SetDescendingOrder(descending);
    collection->SetKeyTitle(entry->GetTitle());
    collection->SetSorted(true);
    ResyncDataSet();
  }
  return true;
}

bool TQvCustomDatasetKeysSorter::DoCanSortField(const String& AFieldName) {
  const Integer keyIndex = FindKeyIndex(AFieldName);
  if (keyIndex == -1) return false;
  IPtr<business::IQvKeysDefinition> keys = DataSet().GetKeysDefinition();
  return keys && keys->GetKeyDescriptions()->IndexOfName(KeyNameOfIndex(keyIndex)) != -1;
}

IPtr<cmpl::IQRLFieldsSortCrate> TQvCustomDatasetKeysSorter::GetCurrentSorting() {
  IPtr<cmpl::IQRLFieldsSortCrate> crate = cmpl::NewFieldsSortCrate();
  business::IQvCustomDataCollection* collection = DataSet().Collection();
  if (!collection->GetSorted() || collection->GetOrder() < 1) return crate;
  IPtr<business::IQvKeysDefinition> keys = DataSet().GetKeysDefinition();
  if (!keys || collection->GetOrder() - 1 >= keys->GetKeyDescriptions()->Count()) return crate;
  String name = keys->GetKeyDescriptions()->GetItem(collection->GetOrder() - 1).FName;
  vcl::TStrings& list = GetFieldList();
  for (Integer i = 0; i < list.Count(); ++i)
    if (vcl::AnsiSameText(list.ValueFromIndex(i), name)) {
      name = list.Names(i);
      break;
    }
  crate->Add(name, collection->GetDescendingOrder() ? cmpl::dssDescending : cmpl::dssAscending, u"");
  return crate;
}

void TQvRowsDataSetSorter::DoAfterSort() {
  auto& ds = static_cast<TQvObjectDataSet&>(DataSet());
  if (ds.OnAfterSort) ds.OnAfterSort(&ds);
}

TQvPackageDataSetSorter::TQvPackageDataSetSorter(TQvPackageDataSet* ADataSet)
    : TQvCustomDatasetKeysSorter(ADataSet), FPackageDataSet(ADataSet) {}

void TQvPackageDataSetSorter::DoAfterSort() {
  if (FPackageDataSet->OnAfterSort) FPackageDataSet->OnAfterSort(FPackageDataSet);
}

bool TQvPackageDataSetSorter::AddKey(const String& AKeyName, bool ADescending, Integer& AKeyIndex) {
  // The handlers may free the dataset (its form closed for good): before the key is added that
  // refuses it, afterwards nothing more is done.
  const vcl::TComponentWatch<TQvPackageDataSet> dataSet(FPackageDataSet);
  if (FPackageDataSet->OnCanAddIndex && (!FPackageDataSet->OnCanAddIndex() || !dataSet)) return false;
  IPtr<business::IQvKeysStructure> keys = GetBusinessKeys();
  Integer found = -1;
  if (!keys || !keys->IndexOfName(AKeyName, found) || found < 0)
    throw cmpl::EQRLDataSetSorterException(vcl::Format(SSortKeyNotFound, {AKeyName}));
  business::TQvMonikerPackage& package = FPackageDataSet->Package();
  business::TQvKeyDescriptions* descriptions = package.GetKeysDefinition()->GetKeyDescriptions();
  // A key whose indexes cannot be built is not kept: the package goes on with the keys it had.
  business::TQvKeyDescriptions before;
  before.Assign(descriptions);
  vcl::TScopeExit restore([&] { descriptions->Assign(&before); });
  AKeyIndex = descriptions->Add(*keys->GetDesc(found));
  package.RebuildIndexes();
  restore.Dismiss();
  business::IQvCustomDataCollection* collection = FPackageDataSet->Collection();
  collection->SetKeysDefinition(package.GetKeysDefinition());
  collection->SetOrder(AKeyIndex + 1);
  collection->SetDescendingOrder(ADescending);
  ResyncDataSet();
  if (dataSet && FPackageDataSet->OnAddIndex) FPackageDataSet->OnAddIndex(this);
  return true;
}

}  // namespace dynsql
