/*
 * Feeds an object dataset from a moniker package: each row carries a cookie, and the package
 * resolves that cookie to an entry. The typed collection is the meeting point, since the package
 * is stored as its data pointer and is looked up there on demand. A package therefore has to be
 * set before the class, the keys or the rows are touched. Opening first gives the collection the
 * package's keys, then optionally fills it with rows. Inserts and deletes change the collection
 * and the package together, so that no row names a missing entry. The compact variant supplies its
 * own package and derives the keys just before that fill.
 */
#include "dynsql/QvPackageDataSet.h"

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "business/BusinessStructure.h"
#include "business/KeysDefinition.h"
#include "dynsql/QvKeysSorter.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvDisposable.h"

namespace dynsql {

using vcl::Integer;
using vcl::IPtr;
using vcl::String;

IPtr<vcl::IInterface> TQvPackageDataCollection::GetExternalLoadCache() {
  auto* dataset = dynamic_cast<cmpl::TQvCommonDataSet*>(GetDataset());
  if (!dataset || !dataset->LoadCache()) return nullptr;
  return IPtr<vcl::IInterface>(dataset->ExternalLoadCache().get());
}

void TQvPackageDataCollection::WaitWinStart(const String& AText) { Package()->WaitWinStart(AText); }
void TQvPackageDataCollection::WaitWinChangeText(const String& AText) { Package()->WaitWinChangeText(AText); }
void TQvPackageDataCollection::WaitWinStop() { Package()->WaitWinStop(); }

// ---- TQvPackageDataSet

TQvPackageDataSet::TQvPackageDataSet(vcl::TComponent* AOwner) : TQvCustomObjectDataSet(AOwner) {
  // Virtual calls made from here reach this class's overrides, but not yet those of a descendant,
  // whose part is not constructed.
  Initialize();
}

IPtr<cmpl::IQRLSorter> TQvPackageDataSet::CreateSorter() { return vcl::New<TQvPackageDataSetSorter>(this); }

cmpl::IQRLSorter& TQvPackageDataSet::Sorter() {
  if (!FSorter) FSorter = CreateSorter();
  return *FSorter;
}

// Both IIDs get the same interface pointer. No reference is added because AddRef and Release do
// not count here: holding the interface does not keep the dataset alive.
vcl::HRESULT TQvPackageDataSet::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == cmpl::IQRLDataSetSort::IID || AIID == cmpl::IQRLSort::IID) {
    *AObj = static_cast<cmpl::IQRLDataSetSort*>(this);
    return vcl::S_OK;
  }
  return TQvCustomObjectDataSet::QueryInterface(AIID, AObj);
}

bool TQvPackageDataSet::CanSortField(const String& AFieldName) {
  // Tested before Sorter(), so asking about a field of a classless package creates no sorter.
  // Without a package the test itself raises.
  if (GetBusinessObjectCLSID() == vcl::TGUID{}) return false;
  return Sorter().CanSortField(AFieldName);
}

void TQvPackageDataSet::DoAfterOpen() {
  // AfterOpen may free the dataset (its form closed for good): then there is no sorting to show.
  if (!vcl::Survives(this, [this] { TQvCustomObjectDataSet::DoAfterOpen(); })) return;
  Sorter().ActualizeSortingInfo();
}

TQvPackageDataSet::~TQvPackageDataSet() {
  try {
    Close();
  } catch (...) {
  }
  // The member is emptied before Dispose runs, so code called back during disposal finds no
  // filters on this dataset.
  IPtr<IQvRollFilters> filters = std::move(FRollFilters);
  vcl::IPtr<qrl::IQvDisposable> disposable;
  if (filters && vcl::Supports<qrl::IQvDisposable>(filters, disposable)) {
    try {
      disposable->Dispose();
    } catch (...) {
    }
  }
}

void TQvPackageDataSet::SetRollFilters(const IPtr<IQvRollFilters>& AValue) {
  // The check looks at the stored value, so passing null leaves the slot open for a later call.
  VCL_ASSERT_MSG(!FRollFilters, u"The roll filters are set once");
  FRollFilters = AValue;
  if (FRollFilters) FRollFilters->SetOnGetObjectSpace(OnGetObjectSpace);
}

void TQvPackageDataSet::SetOnGetObjectSpace(const TQvGetObjectSpaceEvent& AValue) {
  OnGetObjectSpace = AValue;
  business::TQvMonikerPackage& package = Package();
  // A null event leaves the package's present space in place.
  if (AValue) package.SetObjectSpace(AValue(this));
}

IPtr<business::IQvCustomDataCollection> TQvPackageDataSet::CreateDataCollection() {
  auto collection = vcl::New<TQvPackageDataCollection>(this);
  // This raw pointer does not keep the collection alive; it is valid only while the returned
  // reference, or a copy of it, is held.
  FPackageCollection = collection.get();
  return collection;
}

business::TQvMonikerPackage& TQvPackageDataSet::Package() {
  // The cast gives null both for an empty data pointer and for one of another type, so both raise
  // the same error.
  auto* package = dynamic_cast<business::TQvMonikerPackage*>(FPackageCollection->GetDataPointer());
  if (!package) RaiseDatabaseError(u"Package doesn't set.", this, 0);
  return *package;
}

void TQvPackageDataSet::SetPackage(business::TQvMonikerPackage* AValue) {
  CheckInactive();
  FPackageCollection->SetDataPointer(AValue);
}

void TQvPackageDataSet::SetBusinessObjectCLSID(const String& AValue) {
  CheckInactive();
  Package().SetBusinessObjectCLSID(qrl::QRLGuid::Unpack(AValue));
}

void TQvPackageDataSet::SetKeysDefinition(const IPtr<business::IQvKeysDefinition>& AValue) {
  CheckInactive();
  if (AValue) Package().GetKeysDefinition()->Assign(AValue);
}

IPtr<business::IQvObjectSpace> TQvPackageDataSet::DoGetObjectSpace() {
  // Reads the data pointer directly instead of calling Package(), so a dataset without a package
  // falls back to the inherited search rather than raising.
  auto* package = dynamic_cast<business::TQvMonikerPackage*>(FPackageCollection->GetDataPointer());
  if (package && package->GetObjectSpace()) return package->GetObjectSpace();
  return TQvCustomObjectDataSet::DoGetObjectSpace();
}

void TQvPackageDataSet::DeleteCookie(Integer ACookie) {
  if (business::TQvDataItem* item = FPackageCollection->FindDataItem(ACookie)) FPackageCollection->Remove(item);
}

// Tries three ways in turn: a seek on order 0 when the rows are sorted by it, the inherited search
// when the package has no index, and otherwise index 0. The index yields only a cookie, so the
// rows are then scanned for it: if the ID maps to cookie 7, the row holding 7 becomes current. An
// entry without a row gives false.
bool TQvPackageDataSet::SeekID(const String& AID) {
  if (Collection()->GetSorted() && Collection()->GetOrder() == 0) return Seek(AID, 0);
  if (!Package().Indexed()) return TQvCustomObjectDataSet::SeekID(AID);
  int64_t cookie = -1;
  if (!Package().GetIndex(0)->SeekKey(AID, cookie)) return false;
  const Integer count = Collection()->GetCount();
  for (Integer i = 0; i < count; ++i) {
    auto* row = FPackageCollection->GetPackageData(i);
    if (row->GetCookie() == cookie) return GotoFoundRow(row->AsDataBookmark());
  }
  return false;
}

business::TQvDataItem* TQvPackageDataSet::CreateNewDataItem() {
  IPtr<business::IQvBusinessObject> object = CurrentObject();
  VCL_ASSERT(object != nullptr);
  // The package entry comes first because the row needs its cookie. If the new row fails,
  // DiscardNewItem takes the entry out again.
  const Integer cookie = Package().Add(object->CreateMoniker());
  return new business::TQvMonikerPackageData(cookie);
}

void TQvPackageDataSet::InsertNewItem(business::TQvDataItem* AItem, bool AAppend) {
  // A current position of -1 becomes 0, so the item goes in at the front.
  if (AAppend) Collection()->AddItem(AItem);
  else Collection()->InsertItem(std::max<Integer>(Navigator()->GetCurrent(), 0), AItem);
}

void TQvPackageDataSet::DeleteDataItem(business::TQvDataItem* AItem) {
  TQvCustomObjectDataSet::DeleteDataItem(AItem);
  Package().Delete(static_cast<business::TQvMonikerPackageData*>(AItem)->GetCookie());
}

void TQvPackageDataSet::DiscardNewItem(business::TQvDataItem* AItem) {
  TQvCustomObjectDataSet::DiscardNewItem(AItem);
  const Integer cookie = static_cast<business::TQvMonikerPackageData*>(AItem)->GetCookie();
  // The entry may already be gone by now, so the cookie is checked before deleting.
  if (Package().IsValidCookie(cookie)) Package().Delete(cookie);
}

void TQvPackageDataSet::FillCollection() {
  const bool sorted = Collection()->GetSorted();
  // Sorting is off while the keys definition is replaced, and the earlier setting is back before
  // any row is added.
  Collection()->SetSorted(false);
  Collection()->SetKeysDefinition(Package().GetKeysDefinition());
  Collection()->SetSorted(sorted);
  TQvCustomObjectDataSet::FillCollection();
  // With AutoFill off the package adds no rows here; they can be added one by one through
  // AddCookie.
  if (AutoFill) Package().FillCollection(FPackageCollection);
}

// ---- TQvCompactDataSet

TQvCompactDataSet::TQvCompactDataSet(vcl::TComponent* AOwner)
    : TQvPackageDataSet(AOwner), FOwnPackage(std::make_unique<business::TQvMonikerPackage>()) {
  SetPackage(FOwnPackage.get());
}

TQvCompactDataSet::~TQvCompactDataSet() {
  // The rows name the package's cookies: close while the package still exists.
  try {
    Close();
  } catch (...) {
  }
}

void TQvCompactDataSet::SetKeyNames(const vcl::TStrings& AValue) {
  CheckInactive();
  FKeyNames.Assign(AValue);
}

IPtr<business::IQvObjectSpace> TQvCompactDataSet::DoGetObjectSpace() {
  IPtr<business::IQvObjectSpace> space = TQvPackageDataSet::DoGetObjectSpace();
  // Only an empty slot is filled, so a space given to the package earlier is never replaced.
  if (space && !FOwnPackage->GetObjectSpace()) FOwnPackage->SetObjectSpace(space);
  return space;
}

void TQvCompactDataSet::FillCollection() {
  IPtr<business::IQvObjectSpace> space = CheckObjectSpace();
  // No names ask every key of the class; a class whose template object describes no keys then has
  // none (named keys of such a class are an error).
  IPtr<business::IQvKeysStructureSource> source;
  // Any key name is enough to build the keys, without asking the template object. With no names
  // and a template that lacks the interface, SetKeys is skipped and the package's definition stays
  // as it was.
  if (FKeyNames.Count() > 0 ||
      vcl::Supports<business::IQvKeysStructureSource>(space->GetDummyObject(GetBusinessObjectCLSID()), source))
    business::CfxKeysDefinitionFunc::SetKeys(Package().GetKeysDefinition(), GetBusinessObjectCLSID(), &FKeyNames, space);
  // Must follow SetKeys, because the inherited fill hands the package's keys to the collection
  // before adding rows.
  TQvPackageDataSet::FillCollection();
}

}  // namespace dynsql
