// Moniker packages: entries under stable cookies, the moniker window and the package indexes.
#include "business/MonikerPackages.h"

#include <algorithm>

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/BusinessTexts.h"
#include "business/KeyDescriptions.h"
#include "business/PackageDataCollections.h"
#include "core/QvError.h"
#include "project/InteractiveACe.h"

namespace business {

namespace {

[[noreturn]] void RaiseInvalidCookie() {
  throw core::QvError(qeDataPackageInvalidCookie, u"DataPackageInvalidCookie", core::esFatal);
}

template <class I, class Src>
vcl::IPtr<I> As(const vcl::IPtr<Src>& ASource) {
  vcl::IPtr<I> result;
  if (!ASource || !vcl::Supports<I>(ASource.get(), result)) throw vcl::EIntfCastError(u"Interface not supported");
  return result;
}

/// The moniker's reference count not counting the caller's own reference.
int32_t OtherReferences(IQvBusinessMoniker* AMoniker) {
  const int32_t count = AMoniker->AddRef();
  AMoniker->Release();
  return count - 1;
}

/// Deletes the cookie again when the scope is left without Keep (a half-made entry).
struct TUndoAdd {
  TQvMonikerPackage* Package;
  vcl::Integer Cookie;
  bool Kept = false;
  ~TUndoAdd() {
    if (Kept || !Package->IsValidCookie(Cookie)) return;
    try {
      Package->Delete(Cookie);
    } catch (const std::exception&) {
      // the error that made the entry fail is the one passed on
    }
  }
};

}  // namespace

// ---- TQvPackageItem

vcl::String TQvPackageItem::GetKey(vcl::Integer AIndex) const {
  if (FKeys.empty()) return {};
  if (AIndex < 0 || AIndex >= GetKeyCount())
    throw core::QvError::CreateFmt(qeDataPackageGetKey, SPackageKeyValueNotReturned, core::esFatal,
                                   {AIndex, vcl::String(u"List index out of bounds")});
  return FKeys[static_cast<size_t>(AIndex)];
}

void TQvPackageItem::SetKey(vcl::Integer AIndex, const vcl::String& AValue) {
  if (AIndex < 0 || AIndex >= GetKeyCount())
    throw core::QvError::CreateFmt(qeDataPackageGetKey, SPackageKeyValueNotReturned, core::esFatal,
                                   {AIndex, vcl::String(u"List index out of bounds")});
  FKeys[static_cast<size_t>(AIndex)] = AValue;
}

void TQvPackageItem::GetKeys(vcl::TStrings* AList) const {
  AList->Clear();
  for (const vcl::String& k : FKeys) AList->Add(k);
}

std::unique_ptr<TQvPackageItem> TQvPackageItem::Clone() const {
  auto copy = std::make_unique<TQvPackageItem>(OID);
  copy->FKeys = FKeys;
  return copy;
}

// ---- TQvPackageIndex

vcl::String TQvPackageIndex::DisplayName() {
  if (FIndexName.empty())
    FIndexName =
        !FPackage->Description.empty() && !FKeyDisplayName.empty() ? FKeyDisplayName : SPrimaryKeyCaption;
  return FIndexName;
}

void TQvPackageIndex::SetActive(bool AValue) {
  if (AValue == FActive) return;
  if (AValue) Load();
  FActive = AValue;
}

void TQvPackageIndex::Load() {
  const vcl::String name = DisplayName();
  FPackage->WaitWinStart(vcl::Format(SLoadingKeyData, {name}));
  struct TStop {
    TQvMonikerPackage* Package;
    ~TStop() {
      try {
        Package->WaitWinStop();
      } catch (const std::exception&) {
        // the wait window must not hide the outcome of the load
      }
    }
  } stop{FPackage};
  Clear();
  const vcl::Integer slots = FPackage->Count();
  SetCapacity(slots + slots / 10);
  // Asked before the build, which accepts duplicates for its time.
  const bool filesEmpty = Files(vcl::String());
  BeginBuild();
  vcl::Integer n = 0;
  try {
    for (vcl::Integer c = FPackage->GetFirstCookie(); c >= 0; c = FPackage->GetNextCookie(c)) {
      ++n;
      if (n % 100000 == 0) FPackage->WaitWinChangeText(vcl::Format(SLoadingKeyDataCount, {name, n}));
      const TQvPackageItem* item = FPackage->Item(c);
      if (FKeyIndex != 0 && !item->FiledAt(FKeyIndex - 1)) continue;  // no value at this position
      const vcl::String key = FKeyIndex == 0 ? item->OID : item->GetKey(FKeyIndex - 1);
      if (filesEmpty || !key.empty()) AddKey(key, c);
    }
    FPackage->WaitWinChangeText(vcl::Format(SLoadingKeyDataCount, {name, n}));
    EndBuild();
  } catch (const std::exception&) {
    AbortBuild();  // a failed load leaves the index empty, unbuilt and inactive
    throw;
  }
}

void TQvPackageIndex::AddKey(const vcl::String& AKey, int64_t ADataRef) {
  try {
    TQvIndex::AddKey(AKey, ADataRef);
  } catch (const std::exception& E) {
    throw core::QvError::ConvertToFmt(E, qeDataPackageAddKey, SPackageKeyValueNotAdded, core::esSerious,
                                      {FKeyDisplayName, core::QvError::ExceptionMessage(E)});
  }
}

void TQvPackageIndex::Clear() {
  TQvIndex::Clear();
  FActive = false;
}

bool TQvPackageIndex::Files(const vcl::String& AKey) const noexcept {
  return FKeyIndex == 0 || GetAllowDuplicates() || !AKey.empty();
}

void TQvPackageIndex::File(const vcl::String& AKey, int64_t ADataRef) {
  if (Files(AKey)) AddKey(AKey, ADataRef);
}

bool TQvPackageIndex::Unfile(const vcl::String& AKey, int64_t ADataRef) {
  return Files(AKey) && DeleteKey(AKey, ADataRef);
}

void TQvPackageIndex::Refile(const vcl::String& AOldKey, int64_t ADataRef, const vcl::String& ANewKey) {
  if (!Files(AOldKey)) {
    File(ANewKey, ADataRef);
  } else if (!Files(ANewKey)) {
    DeleteKey(AOldKey, ADataRef);
  } else if (!ChangeKey(AOldKey, ADataRef, ANewKey)) {
    AddKey(ANewKey, ADataRef);  // an entry the index did not hold yet
  }
}

void TQvPackageIndex::InternalEndBuild() {
  if (FPackage->OnProfilerEnterProc) FPackage->OnProfilerEnterProc(u"Index_DoEndBuild");
  struct TExit {
    TQvMonikerPackage* Package;
    ~TExit() {
      try {
        if (Package->OnProfilerExitProc) Package->OnProfilerExitProc(u"Index_DoEndBuild");
      } catch (const std::exception&) {
      }
    }
  } exit{FPackage};
  FPackage->WaitWinStart(vcl::Format(SSortingKey, {DisplayName()}));
  struct TStop {
    TQvMonikerPackage* Package;
    ~TStop() {
      try {
        Package->WaitWinStop();
      } catch (const std::exception&) {
      }
    }
  } stop{FPackage};
  try {
    TQvIndex::InternalEndBuild();
  } catch (const vcl::EStringListError& E) {
    // a unique key met twice while loading: the same error as adding it afterwards
    throw core::QvError::ConvertToFmt(E, qeDataPackageAddKey, SPackageKeyValueNotAdded, core::esSerious,
                                      {FKeyDisplayName, core::QvError::ExceptionMessage(E)});
  }
}

// ---- TQvMonikerPackage: life and cookies

TQvMonikerPackage::TQvMonikerPackage() : FKeysDefinition(CfxKeysDefinitionFactory::New()) {}

TQvMonikerPackage::~TQvMonikerPackage() {
  FIndexed = false;
  FDataList.clear();
  FOpened.clear();
  while (!FIndexes.empty()) FIndexes.pop_back();
}

bool TQvMonikerPackage::IsValidCookie(vcl::Integer ACookie) const noexcept {
  return ACookie >= 0 && ACookie < Count() && FDataList[static_cast<size_t>(ACookie)] != nullptr;
}

vcl::Integer TQvMonikerPackage::GetFirstCookie() const noexcept { return IsValidCookie(0) ? 0 : GetNextCookie(0); }

vcl::Integer TQvMonikerPackage::GetNextCookie(vcl::Integer ACookie) const noexcept {
  if (ACookie < 0) return -1;
  for (vcl::Integer c = ACookie + 1; c < Count(); ++c)
    if (FDataList[static_cast<size_t>(c)]) return c;
  return -1;
}

TQvPackageItem* TQvMonikerPackage::Item(vcl::Integer ACookie) const {
  if (!IsValidCookie(ACookie)) RaiseInvalidCookie();
  return FDataList[static_cast<size_t>(ACookie)].get();
}

void TQvMonikerPackage::Open(vcl::Integer ACookie, TQvPackageItem* AItem) {
  if (AItem->FOpened) return;
  AItem->FOpened = true;
  FOpened.push_back(ACookie);
}

void TQvMonikerPackage::Close(vcl::Integer ACookie, TQvPackageItem* AItem) {
  if (!AItem->FOpened) return;
  AItem->FOpened = false;
  const auto it = std::find(FOpened.begin(), FOpened.end(), ACookie);
  if (it != FOpened.end()) FOpened.erase(it);
}

// ---- adding and removing

vcl::Integer TQvMonikerPackage::Append(const vcl::String& AOID) {
  FDataList.push_back(std::make_unique<TQvPackageItem>(AOID));
  ++FUsed;
  return Count() - 1;
}

vcl::Integer TQvMonikerPackage::AddEntry(const vcl::String& AOID) {
  const vcl::Integer cookie = Append(AOID);
  if (FIndexed) {
    TUndoAdd undo{this, cookie};
    GetIndex(0)->AddKey(AOID, cookie);
    undo.Kept = true;
  }
  return cookie;
}

vcl::Integer TQvMonikerPackage::Add(const vcl::String& AOID) {
  const vcl::Integer cookie = AddEntry(AOID);
  if (FIndexed) {
    // An entry without keys is filed under the empty key; a unique index takes it when its keys
    // are filled (PopulateKeys), so that entries without keys do not collide there.
    TUndoAdd undo{this, cookie};
    for (vcl::Integer p = 1; p < IndexCount(); ++p) {
      TQvPackageIndex* index = FIndexes[static_cast<size_t>(p)].second.get();
      if (index->Active()) index->File(vcl::String(), cookie);
    }
    undo.Kept = true;
  }
  return cookie;
}

void TQvMonikerPackage::Filter(vcl::Integer ACookie) {
  if (!OnFilterItem || !IsValidCookie(ACookie)) return;
  bool accept = true;
  const uint64_t clearings = FClearings;
  OnFilterItem(Item(ACookie), accept);
  // A handler that deleted the entry itself, or cleared the package (whose cookies then start anew),
  // has already done what a rejection does.
  if (!accept && clearings == FClearings && IsValidCookie(ACookie)) Delete(ACookie);
}

vcl::Integer TQvMonikerPackage::Add(const std::vector<vcl::String>& AValues, vcl::Integer AIdIndex) {
  VCL_ASSERT_MSG(!AValues.empty(), u"A value row needs at least its OID");
  if (AValues.size() == 1) {
    const vcl::Integer cookie = Add(AValues[0]);
    Filter(cookie);
    return cookie;
  }
  VCL_ASSERT_MSG(AIdIndex >= 0 && static_cast<size_t>(AIdIndex) < AValues.size(), u"The OID's position lies outside the row");
  const vcl::Integer cookie = AddEntry(AValues[static_cast<size_t>(AIdIndex)]);
  {
    TUndoAdd undo{this, cookie};
    // The keys are stored first: when an index refuses its value, deleting the half-made entry
    // takes it out of the indexes that took theirs.
    TQvPackageItem* item = Item(cookie);
    item->SetKeyCount(static_cast<vcl::Integer>(AValues.size()) - 1);
    for (vcl::Integer i = 0, k = 0; i < static_cast<vcl::Integer>(AValues.size()); ++i) {
      if (i == AIdIndex) continue;
      item->FKeys[static_cast<size_t>(k++)] = AValues[static_cast<size_t>(i)];
    }
    if (FIndexed) {
      for (vcl::Integer k = 0; k < item->GetKeyCount(); ++k)
        if (TQvPackageIndex* index = ActiveKeyIndex(k)) index->File(item->GetKey(k), cookie);
    }
    undo.Kept = true;
  }
  Filter(cookie);
  return cookie;
}

vcl::Integer TQvMonikerPackage::Add(backend::TQvCustomRowBuffer& ABuffer, vcl::Integer AIdIndex) {
  std::vector<vcl::String> values;
  const vcl::Integer n = ABuffer.Structure().GetFieldCount();
  for (vcl::Integer i = 0; i < n; ++i) values.push_back(ABuffer.GetDataAsString(i));
  return Add(values, AIdIndex);
}

vcl::Integer TQvMonikerPackage::Add(const vcl::IPtr<backend::IEntityValues>& AValues) {
  const vcl::IPtr<qrl::IRc<backend::TQvRowBuffer>> buffer = AValues->GetBuffer();
  return Add(*buffer->Get(), AValues->GetObjIdIndex());
}

vcl::Integer TQvMonikerPackage::Add(const core::TQvParameters* AParams, vcl::Integer AIdIndex) {
  std::vector<vcl::String> values;
  const vcl::Integer n = AParams->Count();
  for (vcl::Integer i = 0; i < n; ++i) values.push_back(AParams->GetParam(i)->AsString());
  return Add(values, AIdIndex);
}

vcl::Integer TQvMonikerPackage::Add(const vcl::IPtr<IQvBusinessMoniker>& AMoniker) {
  const vcl::Integer cookie = AddEntry(AMoniker->GetOID());
  {
    TUndoAdd undo{this, cookie};
    TQvPackageItem* item = Item(cookie);
    item->Moniker = AMoniker;
    Open(cookie, item);
    PopulateKeys(cookie, true);
    undo.Kept = true;
  }
  Filter(cookie);
  return cookie;
}

void TQvMonikerPackage::Delete(vcl::Integer ACookie) {
  TQvPackageItem* item = Item(ACookie);
  if (FIndexed) {
    // An entry without keys is filed under the empty key (GetKey answers it), as loading files it.
    if (GetIndex(0)->DeleteKey(item->OID, ACookie)) {
      for (vcl::Integer p = 1; p < IndexCount(); ++p) {
        TQvPackageIndex* index = FIndexes[static_cast<size_t>(p)].second.get();
        if (index->Active() && item->FiledAt(index->KeyIndex() - 1))
          index->Unfile(item->GetKey(index->KeyIndex() - 1), ACookie);
      }
    }
  }
  Close(ACookie, item);
  FDataList[static_cast<size_t>(ACookie)].reset();
  --FUsed;
}

void TQvMonikerPackage::Clear() {
  ++FClearings;
  // The entries go at the end, with the package already empty: their monikers' ends may call back
  // into it.
  std::vector<std::unique_ptr<TQvPackageItem>> gone = std::move(FDataList);
  FDataList.clear();
  FOpened.clear();
  FUsed = 0;
  if (FIndexed) {
    for (auto& entry : FIndexes)
      if (entry.second->Active()) entry.second->Clear();
  } else {
    while (!FIndexes.empty()) FIndexes.pop_back();
  }
  FIndexed = false;
}

// ---- OIDs and keys

vcl::String TQvMonikerPackage::GetOID(vcl::Integer ACookie) const { return Item(ACookie)->OID; }

void TQvMonikerPackage::SetOID(vcl::Integer ACookie, const vcl::String& AValue) {
  TQvPackageItem* item = Item(ACookie);
  if (item->OID == AValue) return;
  if (FIndexed) GetIndex(0)->ChangeKey(item->OID, ACookie, AValue);
  item->OID = AValue;
  vcl::IPtr<IQvBusinessMoniker> released = std::move(item->Moniker);
  Close(ACookie, item);
  released = nullptr;  // after the entry is in order: the moniker's end may call back into the package
}

vcl::String TQvMonikerPackage::GetKey(vcl::Integer ACookie, vcl::Integer AKeyIndex) const {
  return Item(ACookie)->GetKey(AKeyIndex);
}

TQvPackageIndex* TQvMonikerPackage::ActiveKeyIndex(vcl::Integer AKeyIndex) const {
  const vcl::Integer p = GetIndexByKeyIndex(AKeyIndex);
  if (p <= 0) return nullptr;
  TQvPackageIndex* index = FIndexes[static_cast<size_t>(p)].second.get();
  return index->Active() ? index : nullptr;
}

void TQvMonikerPackage::SetKey(vcl::Integer ACookie, vcl::Integer AKeyIndex, const vcl::String& AValue) {
  TQvPackageItem* item = Item(ACookie);
  const vcl::String old = item->GetKey(AKeyIndex);
  if (old == AValue && item->KeysInitialized()) return;
  item->SetKey(AKeyIndex, AValue);  // 3307 outside the entry's keys, before the index moves
  if (FIndexed) {
    if (TQvPackageIndex* index = ActiveKeyIndex(AKeyIndex)) {
      // A refused change leaves the entry as the index has it.
      vcl::TScopeExit restore([&] { item->SetKey(AKeyIndex, old); });
      index->Refile(old, ACookie, AValue);
      restore.Dismiss();
    }
  }
}

vcl::String TQvMonikerPackage::ClassDescription() const { return vcl::GUIDToString(FBusinessObjectCLSID); }

vcl::String TQvMonikerPackage::GetKeyByName(const vcl::String& AKeyName, vcl::Integer ACookie) const {
  TQvPackageItem* item = Item(ACookie);
  const vcl::Integer k = FKeysDefinition->GetKeyDescriptions()->IndexOfName(AKeyName);
  if (k < 0)
    throw core::QvError::CreateFmt(qeDataPackageNoKey, SPackageHasNoKey, core::esFatal,
                                   {AKeyName, ClassDescription()});
  return item->GetKey(k);
}

vcl::String TQvMonikerPackage::GetKeyByName(const vcl::String& AFilter, const vcl::String& AKeyName,
                                            vcl::Integer ACookie) const {
  try {
    return GetKeyByName(AKeyName, ACookie);
  } catch (const core::QvError& E) {
    throw core::QvError::CreateFmt(E.HelpContext(), SPackageFilterNotPossible, E.Severity(),
                                   {AFilter, vcl::String(E.Message())});
  } catch (const std::exception& E) {
    throw EPackageGetKeyByName(
        vcl::Format(SPackageFilterNotPossible, {AFilter, core::QvError::ExceptionMessage(E)}));
  }
}

vcl::String TQvMonikerPackage::GetKeyByExpression(const vcl::String& AKeyExpression, vcl::Integer ACookie) const {
  TQvPackageItem* item = Item(ACookie);
  const vcl::Integer k = GetKeyIndexByExpression(AKeyExpression);
  if (k < 0)
    throw core::QvError::CreateFmt(qeDataPackageNoKey, SPackageHasNoKey, core::esFatal,
                                   {vcl::String(u"Expression=") + AKeyExpression, ClassDescription()});
  return item->GetKey(k);
}

vcl::Integer TQvMonikerPackage::GetKeyIndexByExpression(const vcl::String& AIndexExpression) const {
  return FKeysDefinition->GetKeyDescriptions()->IndexOfExpression(AIndexExpression);
}

void TQvMonikerPackage::PopulateKeys(vcl::Integer ACookie, bool ANew) {
  TQvPackageItem* item = Item(ACookie);
  if (FKeysDefinition->GetKeyDescriptions()->Count() == 0) {
    item->SetKeyCount(0);
    return;
  }
  vcl::TStringList list;
  item->GetKeys(&list);
  const vcl::IPtr<IQvBusinessMoniker> moniker = GetMoniker(ACookie);
  moniker->GetBusinessObject()->PopulateKeys(&list, FKeysDefinition);
  item = Item(ACookie);
  if (FIndexed) {
    // Every active key index moves the entry from where it holds it to where its new keys file it: a
    // position the entry had no value for takes it, one it has no value for any more lets it go.
    // The indexes that moved it put it back when a later one refuses its value: the entry keeps its
    // old keys, and the indexes hold it as before.
    struct TMove {
      TQvPackageIndex* Index;
      vcl::String Old, New;
      bool Was, Now;
    };
    std::vector<TMove> moved;
    vcl::TScopeExit restore([&] {
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        if (it->Was && it->Now)
          it->Index->Refile(it->New, ACookie, it->Old);
        else if (it->Was)
          it->Index->File(it->Old, ACookie);
        else
          it->Index->Unfile(it->New, ACookie);
      }
    });
    const vcl::Integer count = list.Count();
    for (vcl::Integer p = 1; p < IndexCount(); ++p) {
      TQvPackageIndex* index = FIndexes[static_cast<size_t>(p)].second.get();
      if (!index->Active()) continue;
      const vcl::Integer k = index->KeyIndex() - 1;
      // A new entry is in no key index yet.
      TMove move{index, {}, {}, !ANew && item->FiledAt(k), count == 0 || k < count};
      if (move.Was) move.Old = item->GetKey(k);
      if (k < count) move.New = list.Strings(k);
      if (move.Was && move.Now) {
        if (move.Old == move.New) continue;
        index->Refile(move.Old, ACookie, move.New);
      } else if (move.Was) {
        index->Unfile(move.Old, ACookie);
      } else if (move.Now) {
        index->File(move.New, ACookie);
      } else {
        continue;
      }
      moved.push_back(std::move(move));
    }
    restore.Dismiss();
  }
  item->SetKeyCount(list.Count());
  for (vcl::Integer k = 0; k < list.Count(); ++k) item->FKeys[static_cast<size_t>(k)] = list.Strings(k);
}

void TQvMonikerPackage::SetDefaultKeysDefinition(const vcl::TGUID& AClsid, vcl::TStrings* FDefaultKeys,
                                                 vcl::String& FDefaultKey,
                                                 const vcl::IPtr<IQvMonikerPackageCustomKeys>& ACustomKeys) {
  const vcl::TStringList noNames;  // no names: every key of the class
  const vcl::IPtr<IQvKeysStructure> keys =
      As<IQvKeysStructureSource>(FObjectSpace->GetDummyObject(AClsid))->GetKeysStructure(&noNames);
  vcl::TStringList names;
  if (FDefaultKeys) names.Assign(*FDefaultKeys);
  const vcl::Integer count = keys->GetCount();
  for (vcl::Integer i = 0; i < count; ++i) {
    const PQvBusinessKeyDescRecord d = keys->GetDesc(i);
    if ((d->Flags & (KeyFlag(kfDefault) | KeyFlag(kfInternal))) != 0 && names.IndexOf(d->FName) < 0)
      names.Add(d->FName);
  }
  VCL_ASSERT_MSG(ACustomKeys != nullptr, u"The custom keys are required");
  ACustomKeys->Add(&names);
  for (vcl::Integer i = names.Count() - 1; i >= 0; --i) {
    PQvBusinessKeyDescRecord d = nullptr;
    if (!keys->FindDesc(names.Strings(i), d)) names.Delete(i);
  }
  PQvBusinessKeyDescRecord def = nullptr;
  if (names.IndexOf(FDefaultKey) < 0 && keys->FindDesc(FDefaultKey, def)) names.Add(FDefaultKey);
  CfxKeysDefinitionFunc::SetKeys(FKeysDefinition, AClsid, &names, FObjectSpace);
  TQvKeyDescriptions* result = FKeysDefinition->GetKeyDescriptions();
  if (result->IndexOfName(FDefaultKey) < 0) {
    for (vcl::Integer i = 0; i < result->Count(); ++i) {
      const TQvBusinessKeyDescRecord d = result->GetItem(i);
      if ((d.Flags & KeyFlag(kfInternal)) == 0) {
        FDefaultKey = d.FName;
        break;
      }
    }
  }
}

// ---- monikers

bool TQvMonikerPackage::HoldsMoniker(vcl::Integer ACookie) const { return Item(ACookie)->Moniker != nullptr; }

void TQvMonikerPackage::SetWaitWin(const vcl::IPtr<core::IQvWaitWinObject>& AValue) {
  if (FObjectSpace) {
    vcl::IPtr<vcl::IInterface> extension;
    vcl::IPtr<project::IQvInteractiveACe> interactive;
    if (vcl::IPtr<qrl::IQvApplicationContext> context = FObjectSpace->GetAppContext();
        context && context->TryGetExtension(project::IQvInteractiveACe::IID, extension) &&
        vcl::Supports<project::IQvInteractiveACe>(extension, interactive) && !interactive->GetIsInteractive())
      return;
  }
  FWaitWin = AValue;
}

vcl::IPtr<IQvBusinessMoniker> TQvMonikerPackage::GetMoniker(vcl::Integer ACookie) {
  TQvPackageItem* item = Item(ACookie);
  if (!item->Moniker) {
    const vcl::String oid = item->OID;
    vcl::IPtr<IQvBusinessMoniker> moniker;
    vcl::IPtr<IQvBusinessObject> object;
    if (OnGetBusinessObject) OnGetBusinessObject(oid, object);
    if (object) {
      moniker = object->CreateMoniker();
    } else {
      // Without an object space (or its application context) there is no factory to ask: the caller
      // learns so, and the entry stays without a moniker.
      VCL_ASSERT_MSG(FObjectSpace, u"The package has no object space to make its monikers in");
      const vcl::IPtr<qrl::IQvApplicationContext> context = FObjectSpace->GetAppContext();
      VCL_ASSERT_MSG(context, u"The package's object space has no application context");
      vcl::IPtr<vcl::IInterface> ext;
      context->GetExtension(IQvMonikerFactory::IID, ext);  // raises when there is none
      moniker = As<IQvMonikerFactory>(ext)->NewMoniker(0, 3, FBusinessObjectCLSID, oid, 0);
      VCL_ASSERT_MSG(moniker, u"The moniker factory made no moniker");
      moniker->ConnectToObjectSpace(vcl::IPtr<vcl::IInterface>(FObjectSpace));
    }
    // The handler or the factory may have deleted the entry, cleared the package, or given the entry
    // another OID or a moniker meanwhile: the entry is looked up again, and the moniker is kept only
    // by the entry of its OID that holds none yet.
    item = Item(ACookie);
    if (item->OID != oid) RaiseInvalidCookie();
    if (!item->Moniker) {
      item->Moniker = std::move(moniker);
      Open(ACookie, item);
    }
  }
  vcl::IPtr<IQvBusinessMoniker> result = item->Moniker;
  if (static_cast<vcl::Integer>(FOpened.size()) > MaxMonikers) ReleaseUnusedMonikers();
  return result;
}

vcl::IPtr<IQvBusinessMoniker> TQvMonikerPackage::GetMonikerWithKeys(vcl::Integer ACookie) {
  vcl::IPtr<IQvBusinessMoniker> moniker = GetMoniker(ACookie);
  const vcl::IPtr<IQvMonikerKeys> keys = As<IQvMonikerKeys>(moniker);
  keys->SetKeysDefinition(FKeysDefinition);
  vcl::TStringList values;
  const vcl::Integer n = FKeysDefinition->GetKeyDescriptions()->Count();
  for (vcl::Integer k = 0; k < n; ++k) values.Add(GetKey(ACookie, k));
  keys->SetKeyValues(&values);
  return moniker;
}

void TQvMonikerPackage::ReleaseUnusedMonikers() {
  size_t at = 0;
  while (at < FOpened.size() && static_cast<vcl::Integer>(FOpened.size()) > MinMonikers) {
    const vcl::Integer cookie = FOpened[at];
    TQvPackageItem* item = FDataList[static_cast<size_t>(cookie)].get();
    IQvBusinessMoniker* moniker = item->Moniker.get();
    bool keep = moniker && OtherReferences(moniker) > 1;
    if (!keep && moniker && moniker->GetBinded())
      keep = (moniker->GetState() & (ObjectState(osNew) | ObjectState(osUpdated))) != 0;
    if (keep) {
      ++at;
      continue;
    }
    // The entry leaves the window before its moniker goes: the moniker's end may call back into the
    // package (delete or add entries, ask for monikers, trim again) and finds it in order.
    vcl::IPtr<IQvBusinessMoniker> released = std::move(item->Moniker);
    item->FOpened = false;
    FOpened.erase(FOpened.begin() + static_cast<std::ptrdiff_t>(at));
    released = nullptr;
  }
}

// ---- copies

std::unique_ptr<TQvMonikerPackage> TQvMonikerPackage::CloneStructure() const {
  auto copy = std::make_unique<TQvMonikerPackage>();
  copy->FObjectSpace = FObjectSpace;
  copy->FBusinessObjectCLSID = FBusinessObjectCLSID;
  copy->MaxMonikers = MaxMonikers;
  copy->MinMonikers = MinMonikers;
  // A copy of the keys, not the same definition: the entries of each package hold their key values
  // by position, so a later change of this package's keys must not move the copy's.
  copy->FKeysDefinition->Assign(FKeysDefinition);
  return copy;
}

std::unique_ptr<TQvMonikerPackage> TQvMonikerPackage::Clone() const {
  std::unique_ptr<TQvMonikerPackage> copy = CloneStructure();
  for (const auto& item : FDataList) {
    if (!item) continue;
    copy->FDataList.push_back(item->Clone());
    ++copy->FUsed;
  }
  if (FIndexed) copy->RebuildIndexes();
  return copy;
}

void TQvMonikerPackage::FillCollection(TQvCustPackageDataCollection* ACollection) {
  // A handler of the filling (OnDataChange) may drop the last reference to the collection: the fill
  // ends on a collection still there.
  const vcl::IPtr<IQvCustomDataCollection> keep(ACollection);
  ACollection->BeginStopNotifyLinks();
  struct TEnd {
    TQvCustPackageDataCollection* Collection;
    ~TEnd() {
      try {
        Collection->EndStopNotifyLinks();
      } catch (const std::exception&) {
      }
    }
  } end{ACollection};
  ACollection->Clear();
  for (vcl::Integer c = GetFirstCookie(); c >= 0; c = GetNextCookie(c)) ACollection->AddCookie(c);
}

// ---- indexes

void TQvMonikerPackage::CheckIndexed() const {
  if (!FIndexed) throw core::QvError(qeDataPackageNotIndexed, u"DataPackageNotIndexed", core::esFatal);
}

void TQvMonikerPackage::RebuildIndexes() {
  for (auto& entry : FIndexes) entry.second->Clear();
  if (FIndexes.empty()) {
    auto oid = std::make_unique<TQvPackageIndex>(this, true);
    oid->FKeyIndex = 0;
    oid->SetAllowDuplicates(false);
    oid->SetKeyDataType(ktASCIIString);
    FIndexes.emplace_back(vcl::String(), std::move(oid));
  }
  TQvKeyDescriptions* keys = FKeysDefinition->GetKeyDescriptions();
  const vcl::Integer n = keys->Count();
  for (vcl::Integer k = 0; k < n; ++k) {
    const TQvBusinessKeyDescRecord d = keys->GetItem(k);
    const size_t p = static_cast<size_t>(k + 1);
    if (p < FIndexes.size()) {
      FIndexes[p].first = d.FName;
    } else {
      FIndexes.emplace_back(d.FName, std::make_unique<TQvPackageIndex>(this, false));
    }
    TQvPackageIndex* index = FIndexes[p].second.get();
    index->FKeyIndex = k + 1;
    index->SetKeyDisplayName(d.FDisplayName);
    index->SetAllowDuplicates((d.Flags & KeyFlag(kfUnique)) == 0);
    if (d.DataType != ktUnknown && d.DataType != ktCurrency) index->SetKeyDataType(d.DataType);
  }
  while (static_cast<vcl::Integer>(FIndexes.size()) > n + 1) FIndexes.pop_back();
  FIndexed = true;
  // An OID index that cannot be built (two entries with one OID) leaves the package unindexed:
  // adding and deleting go on without indexes, and a later RebuildIndexes tries again.
  vcl::TScopeExit unindexed([&] { FIndexed = false; });
  GetIndex(0);
  unindexed.Dismiss();
}

TQvPackageIndex* TQvMonikerPackage::GetIndex(vcl::Integer AIndex) {
  CheckIndexed();
  if (AIndex < 0 || AIndex >= IndexCount())
    throw core::QvError::CreateFmt(qeDataPackageInvalidIndex, u"DataPackageInvalidIndex %d", core::esFatal, {AIndex});
  TQvPackageIndex* index = FIndexes[static_cast<size_t>(AIndex)].second.get();
  index->SetActive(true);
  return index;
}

TQvPackageIndex* TQvMonikerPackage::IndexByName(const vcl::String& AIndexName) {
  CheckIndexed();
  for (size_t p = 0; p < FIndexes.size(); ++p)
    if (vcl::AnsiSameText(FIndexes[p].first, AIndexName)) return GetIndex(static_cast<vcl::Integer>(p));
  VCL_ASSERT_MSG(false, u"No package index of that name");
  return nullptr;
}

vcl::Integer TQvMonikerPackage::GetIndexByKeyIndex(vcl::Integer AKeyIndex) const {
  CheckIndexed();
  for (size_t p = 1; p < FIndexes.size(); ++p)
    if (FIndexes[p].second->KeyIndex() == AKeyIndex + 1) return static_cast<vcl::Integer>(p);
  return -1;
}

vcl::Integer TQvMonikerPackage::GetIndexByExpression(const vcl::String& AIndexExpression) const {
  const vcl::Integer k = GetKeyIndexByExpression(AIndexExpression);
  return k < 0 ? -1 : GetIndexByKeyIndex(k);
}

// ---- wait window

void TQvMonikerPackage::WaitWinStart(const vcl::String& AText) {
  if (FWaitWin) FWaitWin->Start(vcl::Format(SPackageWait, {Description}), AText, 0, 0);
}

void TQvMonikerPackage::WaitWinChangeText(const vcl::String& AText) {
  if (FWaitWin) FWaitWin->SetText(AText);
}

void TQvMonikerPackage::WaitWinStop() {
  if (FWaitWin) FWaitWin->Stop(100);
}

}  // namespace business
