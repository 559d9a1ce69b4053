// Package rows and package collections with page-wise prefetch.
#include "business/PackageDataCollections.h"

#include "backend/DbLoad.h"
#include "backend/EntityQuery.h"
#include "backend/Svc.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "datasets/DB.h"
#include "datasets/DBFields.h"
#include "runtime/GenericsCollectionsFactory.h"

namespace business {

namespace {

class TBackendEntityPageLoader : public vcl::TInterfacedObject, public IQvEntityPageLoader {
  VCL_CLASS(TBackendEntityPageLoader, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvEntityPageLoader)
 public:
  std::vector<vcl::IPtr<backend::IEntityValues>> LoadPage(const vcl::IPtr<IQvObjectSpace>& AObjectSpace,
                                                          const vcl::TGUID& ACLSID,
                                                          const std::vector<vcl::String>& AFields,
                                                          const std::vector<vcl::String>& AIds) override {
    const vcl::IPtr<core::IQvObjectSpace> space(AObjectSpace.get());
    const backend::TEntityValuesCache cache =
        qrl::CFxDictionaryFactory<vcl::String, vcl::IPtr<backend::IEntityValues>>::New();
    // One query serves the page: every row is of the same class and asks for the same fields.
    const vcl::IPtr<backend::IEntityQuery> query = backend::EntityQuery::Prepare(space, ACLSID, AFields);
    // A row that is not (or no longer) stored, deleted by another user meanwhile or a new object not
    // saved yet, has no values: the other rows of the page get theirs.
    using TMaybeValues = backend::TMaybe<vcl::IPtr<backend::IEntityValues>>;
    std::vector<backend::TOp<TMaybeValues>> ops;
    ops.reserve(AIds.size());
    for (const vcl::String& id : AIds)
      ops.push_back(backend::MakeLoadEntityOp(space, query, id, backend::TMaybe<vcl::String>{}, cache));
    const backend::TVec<TMaybeValues> results = backend::Run::Ops<TMaybeValues>(space, ops);
    std::vector<vcl::IPtr<backend::IEntityValues>> values;
    values.reserve(AIds.size());
    for (const TMaybeValues& result : results) values.push_back(result.IsJust() ? result.FValue : nullptr);
    return values;
  }
};

TQvCustPackageDataCollection* PackageCollectionOf(IQvCustomDataCollection* ACollection) {
  return ACollection ? dynamic_cast<TQvCustPackageDataCollection*>(ACollection) : nullptr;
}

}  // namespace

vcl::IPtr<IQvEntityPageLoader> NewBackendEntityPageLoader() { return vcl::New<TBackendEntityPageLoader>(); }

// ---- TQvMonikerPackageData

void TQvMonikerPackageData::SetCookie(vcl::Integer AValue) {
  if (AValue == FCookie) return;
  FCookie = AValue;
  NotifyCollection(deChangeKey);
}

TQvMonikerPackage* TQvMonikerPackageData::Package() {
  IQvCustomDataCollection* collection = GetCollection();
  if (!collection) return nullptr;
  auto* package = dynamic_cast<TQvMonikerPackage*>(collection->GetDataPointer());
  if (!package) throw vcl::EInvalidCast(u"Invalid class typecast");
  return package;
}

vcl::String TQvMonikerPackageData::GetKey() {
  IQvCustomDataCollection* collection = GetCollection();
  if (!collection) return {};
  const vcl::Integer order = collection->GetOrder();
  return order <= 0 ? Package()->GetOID(FCookie) : Package()->GetKey(FCookie, order - 1);
}

vcl::String TQvMonikerPackageData::GetGroupKey() {
  IQvCustomDataCollection* collection = GetCollection();
  if (!collection || !collection->GetGrouped()) return {};
  try {
    return Package()->GetKeyByName(GetGroupKeyName(), FCookie);
  } catch (const std::exception&) {
    return {};
  }
}

vcl::String TQvMonikerPackageData::GetAdditionalKey(vcl::Integer AIndex) {
  TQvMonikerPackage* package = Package();
  return package ? package->GetKey(FCookie, AIndex) : vcl::String();
}

vcl::String TQvMonikerPackageData::GetAdditionalKeyByName(const vcl::String& AName) {
  TQvMonikerPackage* package = Package();
  return package ? package->GetKeyByName(AName, FCookie) : vcl::String();
}

vcl::String TQvMonikerPackageData::GetAdditionalKeyByExpression(const vcl::String& AExpression) {
  TQvMonikerPackage* package = Package();
  return package ? package->GetKeyByExpression(AExpression, FCookie) : vcl::String();
}

vcl::IPtr<IQvBusinessMoniker> TQvMonikerPackageData::GetMoniker() {
  TQvMonikerPackage* package = Package();
  VCL_ASSERT_MSG(package != nullptr, u"A package row needs its collection");
  const uint64_t serial = GetSerial();
  vcl::IPtr<IQvBusinessMoniker> moniker = package->GetMoniker(FCookie);
  // Making the moniker calls out (the package's OnGetBusinessObject), and what it calls may delete
  // this row: the moniker is handed out all the same, the freed row is not touched.
  if (!IsAlive(serial)) return moniker;
  if (!FAlreadyCalledConnectToExternalLoadCache) {
    FAlreadyCalledConnectToExternalLoadCache = true;
    ConnectToExternalLoadCache(moniker);
  }
  return moniker;
}

void TQvMonikerPackageData::ConnectToExternalLoadCache(const vcl::IPtr<IQvBusinessMoniker>& AMoniker) {
  vcl::IPtr<IQvExternalLoadCache> external;
  if (!AMoniker || !vcl::Supports<IQvExternalLoadCache>(AMoniker.get(), external)) return;
  if (external->GetExternalLoadCache()) return;
  TQvCustPackageDataCollection* collection = PackageCollectionOf(GetCollection());
  if (!collection) return;
  if (vcl::IPtr<vcl::IInterface> cache = collection->GetExternalLoadCache()) external->SetExternalLoadCache(cache);
}

vcl::String TQvMonikerPackageData::GetMonikerOID() {
  return GetCollection() ? Package()->GetOID(FCookie) : vcl::String();
}

bool TQvMonikerPackageData::HasMoniker() { return GetCollection() ? Package()->HoldsMoniker(FCookie) : false; }

void TQvMonikerPackageData::Save() {
  const uint64_t serial = GetSerial();
  TQvMonikerData::Save();
  // A handler of the change may have freed the row, or taken it out of its collection: it then
  // shows no entry of the package any more.
  if (!IsAlive(serial) || !GetCollection()) return;
  // A new object gets its OID on save. Where the OID is the row's key (no ordering key), the
  // collection hears of the new key, as of any other key change.
  const vcl::String key = GetKey();
  Package()->SetOID(FCookie, GetMoniker()->GetOID());
  if (GetKey() != key) NotifyCollection(deChangeKey);
}

void TQvMonikerPackageData::DataChanged() {
  // What changed the object (its save, its field writes) may have taken the row out of its
  // collection: a row of no package has no entry whose keys could follow.
  TQvMonikerPackage* package = Package();
  if (!package) return;
  const vcl::String oldKey = GetKey();
  const vcl::String oldGroup = GetGroupKey();
  package->PopulateKeys(FCookie, false);
  if (GetKey() != oldKey) {
    NotifyCollection(deChangeKey);
  } else if (GetGroupKey() != oldGroup) {
    NotifyCollection(deChangeGroupKey);
  }
}

// ---- TQvCustPackageDataCollection

vcl::Integer TQvCustPackageDataCollection::AddCookie(vcl::Integer ACookie) {
  TQvDataItem* item = CreateDataItem();
  auto* row = dynamic_cast<TQvMonikerPackageData*>(item);
  if (!row) {
    delete item;
    throw vcl::EInvalidCast(u"Invalid class typecast");
  }
  // A row the collection does not take (its key cannot be read) is nobody's: it goes.
  vcl::TScopeExit freeUntaken([&] {
    if (!row->GetCollection()) delete row;
  });
  row->SetCookie(ACookie);
  const vcl::Integer result = AddItem(row);
  freeUntaken.Dismiss();
  return result;
}

TQvDataItem* TQvCustPackageDataCollection::FindDataItem(vcl::Integer ACookie) {
  const vcl::Integer count = GetCount();
  for (vcl::Integer i = 0; i < count; ++i) {
    auto* row = dynamic_cast<TQvMonikerPackageData*>(GetItem(i));
    if (row && row->GetCookie() == ACookie) return row;
  }
  return nullptr;
}

TQvMonikerPackageData* TQvCustPackageDataCollection::GetPackageData(vcl::Integer AIndex) {
  auto* row = dynamic_cast<TQvMonikerPackageData*>(GetItem(AIndex));
  if (!row) throw vcl::EInvalidCast(u"Invalid class typecast");
  return row;
}

TQvMonikerPackage* TQvCustPackageDataCollection::Package() {
  auto* package = dynamic_cast<TQvMonikerPackage*>(GetDataPointer());
  if (!package) throw vcl::EInvalidCast(u"Invalid class typecast");
  return package;
}

vcl::IPtr<IQvEntityPageLoader> TQvCustPackageDataCollection::GetPageLoader() {
  if (!FPageLoader) FPageLoader = NewBackendEntityPageLoader();
  return FPageLoader;
}

vcl::IPtr<IQvObjectSpace> TQvCustPackageDataCollection::GetObjectSpace() {
  VCL_ASSERT_MSG(GetDataset() != nullptr, u"The collection has no data set");
  auto* keeper = dynamic_cast<IQvObjectSpaceKeeper*>(GetDataset());
  if (!keeper) throw vcl::EIntfCastError(u"Interface not supported");
  return keeper->GetObjectSpace();
}

std::vector<vcl::String> TQvCustPackageDataCollection::PrefetchFieldNames() {
  std::vector<vcl::String> names;
  if (vcl::TDataSet* dataset = GetDataset())
    for (vcl::Integer i = 0; i < dataset->FieldCount(); ++i) names.push_back(dataset->Fields(i).FieldName());
  return names;
}

bool TQvCustPackageDataCollection::NeedPrefetch(vcl::Integer AItem, TQvPrefetchDirection) {
  if (vcl::TDataSet* dataset = GetDataset())
    if ((dataset->ComponentState() & vcl::csDestroying) != 0) return false;
  const vcl::IPtr<IQvBusinessMoniker> moniker = GetPackageData(AItem)->GetMoniker();
  if (moniker->GetBinded()) return false;
  return moniker->GetEntityValues() == nullptr;
}

void TQvCustPackageDataCollection::DoPrefetch(const std::vector<TQvDataItem*>& AItems) {
  VCL_ASSERT_MSG(!AItems.empty(), u"A prefetch page holds at least one row");
  std::vector<vcl::IPtr<IQvBusinessMoniker>> monikers;
  std::vector<vcl::String> ids;
  monikers.reserve(AItems.size());
  ids.reserve(AItems.size());
  std::vector<uint64_t> serials;
  for (TQvDataItem* item : AItems) serials.push_back(item->GetSerial());
  // Making a row's moniker calls out (the package's OnGetBusinessObject), and what it calls may
  // delete rows of the page, this one included: a row freed meanwhile is passed over.
  for (size_t k = 0; k < AItems.size(); ++k) {
    if (!TQvDataItem::IsAlive(serials[k])) continue;
    auto* row = dynamic_cast<TQvMonikerPackageData*>(AItems[k]);
    if (!row) throw vcl::EInvalidCast(u"Invalid class typecast");
    vcl::IPtr<IQvBusinessMoniker> moniker = row->GetMoniker();
    if (!TQvDataItem::IsAlive(serials[k])) continue;
    monikers.push_back(std::move(moniker));
    ids.push_back(row->GetID());
  }
  if (monikers.empty()) return;
  const vcl::TGUID clsid = monikers.front()->GetCLSID();
  const std::vector<vcl::IPtr<backend::IEntityValues>> values =
      GetPageLoader()->LoadPage(GetObjectSpace(), clsid, PrefetchFieldNames(), ids);
  VCL_ASSERT_MSG(values.size() == monikers.size(), u"The page loader answered another number of rows");
  // A row the page could not read keeps what its moniker had.
  for (size_t k = 0; k < monikers.size(); ++k)
    if (values[k]) monikers[k]->SetEntityValues(values[k]);
}

}  // namespace business
