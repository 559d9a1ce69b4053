// Data items, moniker data and the registry of living items behind data bookmarks.
#include "business/DataItems.h"

#include <mutex>
#include <vector>

#include "backend/BusinessModel.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/BusinessData.h"
#include "business/DataCollections.h"
#include "business/ObjectSpaces.h"
#include "runtime/QvRc.h"

namespace business {

namespace {

/// The living items. A serial number is a slot of the table (low 32 bits) with the slot's generation
/// (high 32 bits); freeing an item bumps its slot's generation, so no serial is ever given twice and
/// a bookmark of a freed item never names a newer one. A slot whose generation would wrap is retired
/// for good. Generations start at 1, so eight zero bytes are never a bookmark.
class TLiveItems {
 public:
  uint64_t Register(TQvDataItem* AItem) {
    std::lock_guard<std::mutex> lock(FLock);
    uint32_t slot;
    if (!FFree.empty()) {
      slot = FFree.back();
      FFree.pop_back();
    } else {
      slot = static_cast<uint32_t>(FSlots.size());
      FSlots.push_back(TSlot{nullptr, 1});
    }
    FSlots[slot].Item = AItem;
    return (static_cast<uint64_t>(FSlots[slot].Generation) << 32) | slot;
  }
  void Unregister(uint64_t ASerial) noexcept {
    std::lock_guard<std::mutex> lock(FLock);
    const auto slot = static_cast<uint32_t>(ASerial);
    TSlot& s = FSlots[slot];
    s.Item = nullptr;
    if (++s.Generation != 0) FFree.push_back(slot);  // else retired: never used again
  }
  TQvDataItem* Find(uint64_t ASerial) {
    const auto slot = static_cast<uint32_t>(ASerial);
    const auto generation = static_cast<uint32_t>(ASerial >> 32);
    std::lock_guard<std::mutex> lock(FLock);
    if (slot >= FSlots.size() || generation == 0 || FSlots[slot].Generation != generation) return nullptr;
    return FSlots[slot].Item;
  }

 private:
  struct TSlot {
    TQvDataItem* Item;
    uint32_t Generation;
  };
  std::mutex FLock;
  std::vector<TSlot> FSlots;
  std::vector<uint32_t> FFree;
};

TLiveItems& LiveItems() {
  static TLiveItems* items = new TLiveItems();  // never freed: items may outlive static destruction
  return *items;
}

// The end of AMethod of AItem for the item's profiler, as a step to run when the method ends: it
// reports to the profiler held at the start, since a handler of the change the method makes may
// free the item meanwhile.
auto ProfilerExitStep(TQvDataItem* AItem, const char16_t* AMethod) {
  return [profiler = AItem->GetProfiler(), name = AItem->ClassName(), AMethod] {
    if (profiler) profiler->ExitProc(name, AMethod, nullptr);
  };
}

[[noreturn]] void Abstract() { throw vcl::EAbstractError(u"Abstract Error"); }

vcl::IPtr<IQvBusinessObject> ObjectOf(TQvMonikerData* AItem) {
  const vcl::IPtr<IQvBusinessMoniker> moniker = AItem->GetMoniker();
  if (!moniker) throw vcl::EIntfCastError(u"Interface not supported");
  return moniker->GetBusinessObject();
}

template <class I, class Src>
vcl::IPtr<I> As(const vcl::IPtr<Src>& ASource) {
  vcl::IPtr<I> result;
  if (!ASource || !vcl::Supports<I>(ASource.get(), result)) throw vcl::EIntfCastError(u"Interface not supported");
  return result;
}

/// Opens a transaction of ASpace unless one is open; commits it on Commit, rolls it back when left
/// without Commit. A transaction opened by the caller is left alone.
class TOwnTransaction {
 public:
  explicit TOwnTransaction(vcl::IPtr<IQvObjectSpace> ASpace) : FSpace(std::move(ASpace)) {
    FOwn = !FSpace->GetInTransaction();
    if (FOwn) FSpace->StartTransaction(backend::TQvTransactionType::taReadCommited);
  }
  TOwnTransaction(const TOwnTransaction&) = delete;
  TOwnTransaction& operator=(const TOwnTransaction&) = delete;
  ~TOwnTransaction() {
    if (!FOwn || FDone) return;
    try {
      FSpace->RollBack();
    } catch (const std::exception&) {
      // the failure that left the block is the one that matters; a destructor raises nothing
    }
  }
  void Commit() {
    if (FOwn) FSpace->Commit();
    FDone = true;
  }

 private:
  vcl::IPtr<IQvObjectSpace> FSpace;
  bool FOwn = false;
  bool FDone = false;
};

}  // namespace

vcl::IPtr<IQvDataItemList> CFxDataItemListFactory::New() { return vcl::New<qrl::TQvList<TQvDataItem*>>(); }

TQvDataItem* TryDataBookmarkToDataItem(const vcl::TBytes& ABookmark) noexcept {
  if (ABookmark.size() != DataBookmarkSize) return nullptr;
  uint64_t serial = 0;
  for (size_t i = 0; i < DataBookmarkSize; ++i) serial |= static_cast<uint64_t>(ABookmark[i]) << (8 * i);
  return LiveItems().Find(serial);
}

TQvDataItem* DataBookmarkToDataItem(const vcl::TBytes& ABookmark) {
  TQvDataItem* item = TryDataBookmarkToDataItem(ABookmark);
  if (!item) throw EBookmark(u"Invalid bookmark");
  return item;
}

// ---- TQvDataItem

TQvDataItem::TQvDataItem() : FSerial(LiveItems().Register(this)) {}

TQvDataItem::~TQvDataItem() {
  LiveItems().Unregister(FSerial);
  FFreeing = true;
  try {
    LeaveCollection();
  } catch (const std::exception&) {
    // a collection's handler failed while the item was leaving; the item is gone all the same
  }
  FCollection = nullptr;
}

vcl::String TQvDataItem::GetKey() { Abstract(); }
vcl::String TQvDataItem::GetGroupKeyName() {
  return FCollection ? FCollection->GetGroupKeyName() : vcl::String();
}
vcl::String TQvDataItem::GetGroupKey() { return {}; }
void TQvDataItem::GetFieldValues(core::TQvParameters*) { Abstract(); }
void TQvDataItem::SetFieldValues(core::TQvParameters*) { Abstract(); }
void TQvDataItem::Refresh() { Abstract(); }
void TQvDataItem::Save() { Abstract(); }
void TQvDataItem::Delete() { Abstract(); }
vcl::String TQvDataItem::Validate(vcl::String& Msg, bool&) {
  Msg.clear();
  return {};
}
bool TQvDataItem::ValidateDelete(vcl::String& Msg, bool&) {
  Msg.clear();
  return true;
}
vcl::String TQvDataItem::GetID() { return {}; }
vcl::String TQvDataItem::GetAdditionalKey(vcl::Integer) { return {}; }
vcl::String TQvDataItem::GetAdditionalKeyByName(const vcl::String&) { return {}; }
vcl::String TQvDataItem::GetAdditionalKeyByExpression(const vcl::String&) { return {}; }
vcl::String TQvDataItem::GetDisplayName() { return {}; }
bool TQvDataItem::NeedRefreshBeforeEdit() { return true; }

vcl::TBytes TQvDataItem::AsDataBookmark() {
  vcl::TBytes r(DataBookmarkSize);
  for (size_t i = 0; i < DataBookmarkSize; ++i) r[i] = static_cast<uint8_t>(FSerial >> (8 * i));
  return r;
}

bool TQvDataItem::IsAlive(uint64_t ASerial) noexcept { return LiveItems().Find(ASerial) != nullptr; }

bool TQvDataItem::NotifyCollection(TQvDataItemEventType AEvent) {
  if (!FCollection) return true;
  const uint64_t serial = FSerial;
  FCollection->DataItemEvent(this, AEvent);
  return IsAlive(serial);
}

bool TQvDataItem::LeaveCollection() {
  // Taken first: a handler of the leaving (OnDeleteDataItem) may free the item, after which nothing
  // of it may be read. One being freed already (no longer alive by its serial) is not freed again.
  const uint64_t serial = FSerial;
  const bool freeing = FFreeing;
  while (IQvCustomDataCollection* from = FCollection) {
    from->DataItemEvent(this, deRemove);
    if (!freeing && !IsAlive(serial)) return false;
    if (FCollection == from) break;  // a collection that keeps it
  }
  return true;
}

void TQvDataItem::SetCollection(IQvCustomDataCollection* AValue) {
  if (AValue == FCollection) return;
  if (!LeaveCollection()) return;  // freed by a handler of its leaving
  FCollection = AValue;
  NotifyCollection(deInsert);
}

// ---- TQvMonikerData

vcl::IPtr<IQvBusinessMoniker> TQvMonikerData::GetMoniker() { Abstract(); }
vcl::String TQvMonikerData::GetMonikerOID() { Abstract(); }
bool TQvMonikerData::HasMoniker() { Abstract(); }
void TQvMonikerData::DataChanged() {}

void TQvDataItem::ProfilerEnter(const vcl::String& AMethod) {
  if (FProfiler) FProfiler->EnterProc(ClassName(), AMethod, nullptr);
}

void TQvDataItem::ProfilerExit(const vcl::String& AMethod) {
  if (FProfiler) FProfiler->ExitProc(ClassName(), AMethod, nullptr);
}

void TQvMonikerData::GetFieldValues(core::TQvParameters* AParams) {
  ProfilerEnter(u"GetFieldValues");
  // Making the moniker may call out (a package's OnGetBusinessObject) and what it calls may free
  // this row: the object is taken once, and nothing of the row is touched after it.
  vcl::TScopeExit exit(ProfilerExitStep(this, u"GetFieldValues"));
  vcl::IPtr<IQvBusinessObject> object;
  bool invalid;
  try {
    object = ObjectOf(this);
    invalid = (object->GetState() & ObjectState(osInvalid)) != 0;
  } catch (const std::exception&) {
    invalid = true;
  }
  if (invalid) {
    const vcl::Integer n = AParams->Count();
    for (vcl::Integer i = 0; i < n; ++i) AParams->GetParam(i)->ClearData();
    return;
  }
  const vcl::IPtr<IQvBusinessData> data = As<IQvBusinessData>(object);
  vcl::IPtr<qrl::IRc<core::TQvParameters>> enabled;
  if (data->ExcludeDisabledFields(AParams, enabled, false, false)) {
    data->GetFieldValues(enabled->Get(), false);
    data->FillValuesFromEnabledFields(AParams, enabled->Get(), dpfmClear);
  } else {
    data->GetFieldValues(AParams, false);
  }
}

void TQvMonikerData::SetFieldValues(core::TQvParameters* AParams) {
  ProfilerEnter(u"SetFieldValues");
  vcl::TScopeExit exit(ProfilerExitStep(this, u"SetFieldValues"));
  const uint64_t serial = GetSerial();
  const vcl::IPtr<IQvBusinessData> data = As<IQvBusinessData>(ObjectOf(this));
  vcl::IPtr<qrl::IRc<core::TQvParameters>> enabled;
  if (data->ExcludeDisabledFields(AParams, enabled, true, false)) {
    data->SetFieldValues(enabled->Get());
    data->FillValuesFromEnabledFields(AParams, enabled->Get(), dpfmIgnore);
  } else {
    data->SetFieldValues(AParams);
  }
  if (IsAlive(serial)) DataChanged();  // a row freed while its moniker was made hears nothing
}

void TQvMonikerData::Refresh() {
  if (!HasMoniker()) return;
  const uint64_t serial = GetSerial();
  const vcl::IPtr<IQvBusinessMoniker> moniker = GetMoniker();
  if (!moniker->IsLoaded() || (moniker->GetState() & ObjectState(osNew)) != 0) return;
  moniker->GetBusinessObject()->Refresh();
  if (IsAlive(serial)) DataChanged();
}

void TQvMonikerData::Save() {
  const uint64_t serial = GetSerial();
  ObjectOf(this)->Save();
  if (IsAlive(serial)) DataChanged();  // a row freed while its moniker was made hears nothing
}

void TQvMonikerData::Delete() { ObjectOf(this)->Delete(); }

vcl::String TQvMonikerData::Validate(vcl::String& Msg, bool& ACanSave) {
  Msg.clear();
  vcl::String result;
  const vcl::IPtr<IQvBusinessObject> object = ObjectOf(this);
  TOwnTransaction transaction(As<IQvObjectSpaceKeeper>(object)->GetObjectSpace());
  bool ok = false;
  object->Invalidate();
  ACanSave = object->Validate();
  if (ACanSave) ok = object->SoftValidate();
  if (!ok) Msg = object->GetErrorMsg(result);
  transaction.Commit();
  return result;
}

bool TQvMonikerData::ValidateDelete(vcl::String& Msg, bool& ACanDelete) {
  Msg.clear();
  bool result = false;
  const vcl::IPtr<IQvBusinessObject> object = ObjectOf(this);
  object->ClearValidateErrors();
  ACanDelete = object->CanDelete();
  if (ACanDelete) result = object->SoftDelete();
  if (!result) {
    vcl::String field;
    Msg = object->GetErrorMsg(field);
  }
  return result;
}

vcl::String TQvMonikerData::GetID() { return GetMonikerOID(); }

vcl::String TQvMonikerData::GetDisplayName() {
  const vcl::IPtr<IQvBusinessMoniker> moniker = GetMoniker();
  return moniker ? moniker->GetDisplayName() : vcl::String();
}

bool TQvMonikerData::NeedRefreshBeforeEdit() {
  bool result = TQvDataItem::NeedRefreshBeforeEdit();
  const vcl::String oid = GetMonikerOID();  // read before the moniker is made, which may free the row
  const vcl::IPtr<IQvBusinessObject> object = ObjectOf(this);
  const vcl::TGUID persistClsid = As<backend::IQvPersistenceInfo>(object)->GetPersistClassId();
  const vcl::IPtr<IQvObjectSpace> space = As<IQvObjectSpaceKeeper>(object)->GetObjectSpace();
  vcl::Integer stored = 0;
  if (CFxDynammicSqlClass::GetObjectVersion(space, persistClsid, oid, stored))
    result = object->GetVersion() != stored;
  else
    result = false;
  return result;
}

vcl::String TQvMonikerData::GetErrorMsg(vcl::String& ErrorFld) { return ObjectOf(this)->GetErrorMsg(ErrorFld); }

}  // namespace business
