#include "dynsql/QvDataDataSet.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/BusinessFields.h"
#include "core/CFxString.h"
#include "core/MixFunc.h"
#include "core/QvError.h"
#include "dynsql/DatasetHelpers.h"
#include "dynsql/DynSqlTexts.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLRegEx.h"

namespace dynsql {

using business::TQvDataItem;
using vcl::Integer;
using vcl::String;
using vcl::TField;
using vcl::TRecordBuffer;

namespace {

bool DataSetInEditModes(vcl::TDataSetState AState) {
  return AState == vcl::dsEdit || AState == vcl::dsInsert || AState == vcl::dsSetKey;
}

/// Bookmarks compared by their bytes.
struct TBookmarkHash {
  size_t operator()(const vcl::TBookmark& ABookmark) const noexcept {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(ABookmark.data()), ABookmark.size()));
  }
};
using TBookmarkSet = std::unordered_set<vcl::TBookmark, TBookmarkHash>;

bool AskYesNo(const String& ACaption, const String& AText, vcl::TCustomForm* AForm) {
  return core::MessageBoxEx(ACaption, AText, core::mdConfirm, core::mdbYesNo, 0, 0, AForm, false, 0) == core::mrYes;
}

}  // namespace

// ---- cached updates

TQvDataUpdateBucket* TQvDataUpdateCollection::Find(const TQvDataItem* AItem) const {
  for (const auto& b : FItems)
    if (b->IsOf(AItem)) return b.get();
  return nullptr;
}

TQvDataUpdateBucket& TQvDataUpdateCollection::Add(TQvDataItem* AItem) {
  FItems.push_back(std::make_unique<TQvDataUpdateBucket>(FDataSet, AItem));
  return *FItems.back();
}

void TQvDataUpdateCollection::Remove(TQvDataUpdateBucket* ABucket) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& AB) { return AB.get() == ABucket; });
  if (it != FItems.end()) FItems.erase(it);
}

void TQvDataUpdateBucket::Apply() {
  TQvDataDataSet* ds = FDataSet;
  TQvDataItem* item = FItem;
  if (!ItemAlive()) {
    ds->FUpdates.Remove(this);  // frees this bucket
    TQvDataDataSet::RaiseDatabaseError(u"The record of a cached update is no longer there", ds, 0);
  }
  if (Has(uoDelete)) {
    bool isNew = false;
    if (auto* monikerData = dynamic_cast<business::TQvMonikerData*>(item)) {
      auto object = monikerData->GetMoniker()->GetBusinessObject();
      isNew = object && (object->GetState() & business::ObjectState(business::osNew));
    }
    if (!isNew) ds->DeleteDataItem(item);
    ds->FUpdates.Remove(this);  // frees this bucket
    // The deleted item is owned by the deleted-items collection: removing it frees it.
    ds->FDeleted->Remove(item);
    return;
  }
  ds->SaveDataItem(item);
  ds->FUpdates.Remove(this);
}

void TQvDataUpdateBucket::Cancel() {
  // The bucket goes once its change is undone: a cancel that fails (an item that cannot be read
  // again) keeps it, and the change stays pending, for another try.
  TQvDataDataSet* ds = FDataSet;
  TQvDataItem* item = FItem;
  if (!ItemAlive()) {
    ds->FUpdates.Remove(this);  // nothing of the record is left to undo
    return;
  }
  if (ds->HasOption(doAutoSelectOnPost)) item->SetSelected(false);
  if (Has(uoNew)) {
    ds->DiscardNewItem(item);
    ds->FUpdates.Remove(this);  // frees this bucket
    ds->FCollection->Remove(item);
    return;
  }
  if (Has(uoDelete)) {
    // A change posted before the deletion is cancelled with it.
    if (Has(uoUpdate)) ds->ReloadDataItem(item);
    item->SetCollection(ds->FCollection.get());
  } else {
    ds->ReloadDataItem(item);
  }
  ds->FUpdates.Remove(this);
}

// ---- TQvDataDataSet

TQvDataDataSet::TQvDataDataSet(vcl::TComponent* AOwner)
    : TQvCustomDataSet(AOwner),
      FDeleted(vcl::New<business::TQvDataCollection>(nullptr)),
      FEventHandlers(vcl::New<business::TQvDataSetNotifyEventHandlers>()) {}

void TQvDataDataSet::Initialize() {
  VCL_ASSERT(!FCollection);
  FCollection = CreateDataCollection();
  FNavigator = CreateNavigator();
  FNavigator->SetCollection(FCollection);
}

TQvDataDataSet::~TQvDataDataSet() {
  try {
    Close();
  } catch (...) {
  }
  FUpdates.Clear();
  // A registered handler may free the dataset while the list is fired: the handlers after it are
  // not given the freed dataset.
  vcl::IPtr<qrl::IQvDisposable> handlers;
  if (vcl::Supports<qrl::IQvDisposable>(FEventHandlers, handlers)) handlers->Dispose();
  FNavigator = nullptr;
  FDeleted = nullptr;
  if (FCollection) {
    vcl::IPtr<qrl::IQvDisposable> disposable;
    if (vcl::Supports<qrl::IQvDisposable>(FCollection, disposable)) disposable->Dispose();
  }
  FCollection = nullptr;
}

vcl::IPtr<business::IQvDataCollectionNavigator> TQvDataDataSet::CreateNavigator() {
  return vcl::New<business::TQvDataCollectionNavigator>();
}

bool TQvDataDataSet::IsFakeFieldName(vcl::StringView AName) {
  return AName.size() >= 5 && vcl::SameText(AName.substr(0, 5), u"FAKE_");
}

void TQvDataDataSet::SetCachedUpdates(bool AValue) {
  CheckInactive();
  FCachedUpdates = AValue;
}

void TQvDataDataSet::SetReadOnly(bool AValue) {
  CheckInactive();
  FReadOnly = AValue;
}

void TQvDataDataSet::SetGroupFieldName(const String& AValue) {
  FGroupFieldName = AValue;
  if (Active() && Grouped()) Resync(0);
}

void TQvDataDataSet::SetSelectFieldName(const String& AValue) {
  FSelectFieldName = AValue;
  if (Active()) Resync(0);
}

void TQvDataDataSet::SetGrouped(bool AValue) {
  FCollection->SetGrouped(AValue);
  if (Active() && AValue) Resync(0);
}

void TQvDataDataSet::SetGroupKeyName(const String& AValue) {
  FCollection->SetGroupKeyName(AValue);
  if (Active() && Grouped()) Resync(0);
}

vcl::IPtr<business::IQvKeysDefinition> TQvDataDataSet::GetKeysDefinition() { return FCollection->GetKeysDefinition(); }

void TQvDataDataSet::SetKeysDefinition(const vcl::IPtr<business::IQvKeysDefinition>& AValue) {
  FCollection->SetKeysDefinition(AValue);
  if (Active() && FCollection->GetSorted()) {
    Resync(0);
    UpdateCursorPos();
  }
}

void TQvDataDataSet::FindInSort(const String& ASortValue) {
  FNavigator->FindInSort(ASortValue);
  if (ActiveRecord() < BufferedRecordCount()) {
    Resync(vcl::rmExact);
    DoAfterScroll();
  }
}

vcl::IPtr<business::IQvListOfMonikers> TQvDataDataSet::GetMonikerList() {
  vcl::IPtr<business::IQvListOfMonikers> list = business::TQvListOfMonikers::New();
  vcl::IPtr<business::IQvDataItemList> items = FCollection->GetAllItems();
  for (Integer i = 0; i < items->GetCount(); ++i) {
    auto* item = dynamic_cast<business::TQvMonikerData*>(items->GetItem(i));
    if (!item) throw vcl::EInvalidCast(SNotAMonikerRow);
    list->Add(item->GetMoniker());
  }
  return list;
}

void TQvDataDataSet::EndGroupUpdate() {
  FCollection->EndGroupUpdate();
  if (Active() && Grouped()) Resync(0);
}

// -- items of the cursor

TQvDataItem* TQvDataDataSet::CurrentItem() {
  if (State() == vcl::dsInactive || State() == vcl::dsInsert || FNavigator->IsEmpty() || FAfterInsertCalcFields)
    return nullptr;
  UpdateCursorPos();
  if (State() != vcl::dsCalcFields && FNavigator->GetStatus() != business::nsBrowse &&
      ActiveRecord() < BufferedRecordCount())
    Resync(0);
  return FNavigator->GetCurrentItem();
}

TQvDataItem* TQvDataDataSet::RecordItem() {
  TQvDataItem* item = CurrentItem();
  TRecordBuffer b = ActiveBuffer();
  if (!b || GetBookmarkFlag(b) != vcl::bfCurrent) return item;
  vcl::TBookmark bookmark(static_cast<size_t>(BookmarkSize()));
  GetBookmarkData(b, bookmark.data());
  if (item && item == business::TryDataBookmarkToDataItem(bookmark)) return item;
  // Refused before the cursor moves: the record can still be cancelled.
  if (!BookmarkValid(bookmark)) RaiseDatabaseError(u"Bookmark not found", this, 0);
  CursorPosChanged();
  return CurrentItem();
}

void TQvDataDataSet::KeepAcceptedValues(TQvDataItem* AItem, core::TQvParameters& AValues) {
  AValues.Clear();
  if (!FCachedUpdates) return;
  CollectEditableParameters(AValues, nullptr, false);
  AItem->GetFieldValues(&AValues);
}

void TQvDataDataSet::PutBackAcceptedValues(TQvDataItem* AItem, core::TQvParameters& AValues) {
  if (AValues.Count() > 0) {
    try {
      AItem->SetFieldValues(&AValues);
      return;
    } catch (const vcl::Exception&) {
    }
  }
  FRefusedEdit = DataItemToBookmark(AItem);  // the item holds values that were not stored
}

bool TQvDataDataSet::HoldsCachedChange(TQvDataItem* AItem) const {
  const TQvDataUpdateBucket* bucket = AItem ? FUpdates.Find(AItem) : nullptr;
  return bucket && bucket->Has(uoUpdate);
}

TQvDataItem* TQvDataDataSet::ActiveItem() {
  TRecordBuffer b = nullptr;
  if (FNavigator->IsEmpty() || !GetAccessBuffer(b)) return nullptr;
  // A record being inserted holds the bookmark of the row it stands before (or none): no item yet.
  if (GetBookmarkFlag(b) != vcl::bfCurrent) return nullptr;
  vcl::TBytes bookmark(8);
  GetBookmarkData(b, bookmark.data());
  if (!business::TryDataBookmarkToDataItem(bookmark)) return nullptr;
  TQvDataItem* item = nullptr;
  FCollection->GetDataItemByBookmark(bookmark, item);
  return item;
}

TQvDataItem* TQvDataDataSet::DataBookmark() {
  if (!BookmarkAvailable()) return nullptr;
  return business::TryDataBookmarkToDataItem(GetBookmark());
}

void TQvDataDataSet::SetDataBookmark(TQvDataItem* AItem) { GotoBookmark(AItem->AsDataBookmark()); }

String TQvDataDataSet::GetItemCaption(TQvDataItem* AItem) {
  String caption = AItem ? AItem->GetDisplayName() : String();
  if (vcl::Trim(caption).empty()) caption = vcl::Application()->Title();
  return caption;
}

vcl::TCustomForm* TQvDataDataSet::GetParentForm() {
  if (OnParentForm) return OnParentForm();
  return TQvCustomDataSet::GetParentForm();
}

// -- field definitions

namespace {

/// A field that shows its values by a display format (numbers, dates and times) and has none yet
/// takes the description's; "<Default>" (a description that names none) leaves it empty.
void TakeDescribedDisplayFormat(TField& AField, const String& AFormat) {
  if (AFormat.empty() || AFormat == u"<Default>") return;
  if (auto* num = dynamic_cast<vcl::TNumericField*>(&AField)) {
    if (num->DisplayFormat().empty()) num->SetDisplayFormat(AFormat);
  } else if (auto* dt = dynamic_cast<vcl::TDateTimeField*>(&AField)) {
    if (dt->DisplayFormat().empty()) dt->SetDisplayFormat(AFormat);
  }
}

/// The description's alignment; a description without one (faDefault) leaves the field's own
/// (numbers right, others left).
void TakeDescribedAlignment(TField& AField, business::TQvFieldAlignment AAlignment) {
  if (AAlignment != business::faDefault) AField.SetAlignment(business::FieldAlignmentToAlignment(AAlignment));
}

}  // namespace

void TQvDataDataSet::InternalInitFieldDefs() {
  const TProfiledSection profiled(*this, u"InternalInitFieldDefs");
  FieldDefs().Clear();
  vcl::TStringList names;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (f.FieldKind() == vcl::fkData && !IsFakeFieldName(f.FieldName())) names.Add(f.FieldName());
    else if (f.FieldKind() == vcl::fkCalculated && f.Visible() &&
             std::count(f.FieldName().begin(), f.FieldName().end(), u'.') == 1)
      names.Add(f.FieldName());
  }
  vcl::IPtr<business::IQvFieldsStructure> descs = GetFieldDescriptions(&names);
  const Integer count = descs ? descs->GetCount() : 0;
  for (Integer i = 0; i < count; ++i) {
    const business::TQvBusinessFieldDescRecord& d = *descs->GetDesc(i);
    const vcl::TFieldType type = FieldTypeOfDataType(d.DataType);
    const Integer size = IsFixedSizeFieldType(type) ? 0 : d.Size;
    FieldDefs().Add(d.Name, type, size, false);
    TField* f = FindField(d.Name);
    if (!f) continue;
    if (f->Size() != size && !IsFixedSizeFieldType(type)) f->SetSize(size);
    TakeDescribedDisplayFormat(*f, d.FDisplayFormat);
    TakeDescribedAlignment(*f, d.Alignment);
    if (!d.FDisplayLabel.empty() && f->DisplayName() == f->FieldName()) f->SetDisplayLabel(d.FDisplayLabel);
    if (auto* num = dynamic_cast<vcl::TFloatField*>(f)) {
      num->SetPrecision(d.Precision);
      if (num->DisplayFormat().empty()) num->SetDisplayFormat(business::NumberDisplayFormat(d.Size, d.Precision));
      if (d.Kind.Contains(business::fkDurationInS) && !f->OnGetText)
        f->OnGetText = vcl::TFieldGetTextEvent(this, &TQvDataDataSet::DurationFieldGetText);
    }
  }
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (f.FieldKind() == vcl::fkData && IsFakeFieldName(f.FieldName()))
      FieldDefs().Add(f.FieldName(), f.DataType(), IsFixedSizeFieldType(f.DataType()) ? 0 : f.Size(), false);
  }
  const vcl::TFormatSettings platform = qrl::QRLFormatSettings::New();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (auto* dt = dynamic_cast<vcl::TDateTimeField*>(&f)) {
      if (names.IndexOf(f.FieldName()) < 0 && dt->DisplayFormat().empty()) dt->SetDisplayFormat(platform.ShortDateFormat);
    } else if (auto* num = dynamic_cast<vcl::TFloatField*>(&f)) {
      // Float values show thousand groups wherever the platform has a separator for them.
      if (platform.ThousandSeparator != u'\0' && num->DisplayFormat().find(u',') == String::npos) {
        if (num->DisplayFormat().empty())
          num->SetDisplayFormat(business::NumberDisplayFormat(num->DisplayWidth(), num->Precision()));
        if (num->DisplayFormat().find(u',') == String::npos) num->SetDisplayFormat(num->DisplayFormat() + u",");
      }
    }
  }
  if (OnCorrectField)
    for (Integer i = 0; i < FieldCount(); ++i) OnCorrectField(this, &Fields(i));
}

void TQvDataDataSet::PerfectFields() {
  vcl::TStringList names;
  for (Integer i = 0; i < FieldCount(); ++i)
    if (Fields(i).FieldKind() == vcl::fkData) names.Add(Fields(i).FieldName());
  vcl::IPtr<business::IQvFieldsStructure> descs = GetFieldDescriptions(&names);
  const Integer count = descs ? descs->GetCount() : 0;
  for (Integer i = 0; i < count; ++i) {
    const business::TQvBusinessFieldDescRecord& d = *descs->GetDesc(i);
    TField* f = FindField(d.Name);
    if (!f) continue;
    if (f->DisplayName() == f->FieldName() && !d.FDisplayLabel.empty()) f->SetDisplayLabel(d.FDisplayLabel);
    f->SetDisplayWidth(d.DisplayWidth);
    TakeDescribedAlignment(*f, d.Alignment);
    f->SetReadOnly(!d.Kind.Contains(business::fkPersistent) ||
                   (d.Code >= 800000 && d.Kind.Contains(business::fkAutoRO)));
  }
}

void TQvDataDataSet::CreateDefaultFields() {
  if (FieldCount() != 0) return;
  InitFieldDefs();
  CreateFields();
  PerfectFields();
}

// -- open and close

void TQvDataDataSet::InternalOpen() {
  VCL_ASSERT_MSG(FCollection, u"Initialize was not called");
  LogMethod(qrl::llEnter, u"InternalOpen", u"");
  // A handler of the fill (OnOpen) may free the dataset (its form closed for good), which gives up
  // the open: nothing of the freed dataset is touched then.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  const TProfiledSection profiled(*this, u"InternalOpen");
  vcl::TScopeExit exit([this, &self] {
    if (self) LogMethod(qrl::llLeave, u"InternalOpen", u"");
  });
  InitBookmarkSize();
  InternalInitFieldDefs();
  if (FieldCount() == 0) {
    SetDefaultFields(true);
    CreateFields();
    PerfectFields();
    auto addCalc = [&](const String& AName, bool ABoolean) {
      if (AName.empty() || FindField(AName)) return;
      TField* f = ABoolean ? static_cast<TField*>(new vcl::TBooleanField(this)) : new vcl::TIntegerField(this);
      try {
        f->SetFieldName(AName);
        f->SetFieldKind(vcl::fkCalculated);
        f->SetDataSet(this);
      } catch (const vcl::Exception&) {
        delete f;
      }
    };
    addCalc(FGroupFieldName, false);
    addCalc(FSelectFieldName, true);
  }
  BindFields(true);
  InitRecordLayout(true);
  FFakeFields.Clear();
  FRow.Clear();
  vcl::TStringList names;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (f.FieldKind() != vcl::fkData) continue;
    if (IsFakeFieldName(f.FieldName())) {
      if (auto p = FieldToParameter(f)) FFakeFields.Add(p.release());
    } else {
      names.Add(f.FieldName());
    }
  }
  GetFields(&names, FRow);
  FDeleted->SetDataPointer(FCollection->GetDataPointer());
  BeginGroupUpdate();
  {
    vcl::TScopeExit end([this, &self] {
      if (self) FCollection->EndGroupUpdate();
    });
    FillCollection();
  }
  FRecNo = -1;
  FIsOpen = true;
  InternalFirst();
}

void TQvDataDataSet::InternalClose() {
  LogMethod(qrl::llEnter, u"InternalClose", u"");
  // A handler of the clearing (OnClose) may free the dataset (its form closed for good), which
  // gives up the close: nothing of the freed dataset is touched then.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  const TProfiledSection profiled(*this, u"InternalClose");
  vcl::TScopeExit exit([this, &self] {
    if (self) LogMethod(qrl::llLeave, u"InternalClose", u"");
  });
  FClosing = true;
  vcl::TScopeExit closed([this, &self] {
    if (self) FClosing = false;
  });
  cmpl::TQvCommonDataSet::InternalClose();
  FNavigator->MoveFirstBeforeClose();
  FIsOpen = false;
  // Whatever fails below, a closed dataset keeps no rows and no pending updates: the next open
  // fills the collection afresh.
  vcl::TScopeExit clear([this, &self] {
    if (!self) return;
    FCollection->Clear();
    FDeleted->Clear();
    FUpdates.Clear();
    FRefusedEdit.clear();
    InitRecordLayout(false);
  });
  ClearCollection();
  // Pending cached updates are stored, not dropped: each one is tried, and the first failure is
  // raised after the others were stored. A dataset freed by a handler while it walks its updates
  // (closed on the way) leaves that walk to end: its buckets are not applied once more.
  if (FUpdatesInWork > 0) return;
  std::exception_ptr failure;
  WalkUpdates([this, &failure, &self] {
    while (FUpdates.Count() > 0) {
      TQvDataUpdateBucket& bucket = FUpdates.Items(0);
      try {
        bucket.Apply();
      } catch (...) {
        if (!self) throw;  // a handler of the update freed the dataset: nothing of it is touched
        if (!failure) failure = std::current_exception();
        FUpdates.Remove(&bucket);
      }
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void TQvDataDataSet::OpenWithSeek(const String& AID, bool ADoResync) {
  // The open's handlers may free the dataset (its form closed for good): the step ends there.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  FIDForOpen = AID;
  vcl::TScopeExit clear([this, &self] {
    if (self) FIDForOpen.clear();
  });
  Open();
  if (!self) return;
  if (ADoResync) {
    if (!FIDForOpen.empty()) FNavigator->SetPositionToID(FRecNo, AID);
    else FNavigator->MoveFirst();
    Resync(0);
  }
}

// -- reading

void TQvDataDataSet::FillRecordBookmark(TRecordBuffer ABuffer) {
  SetBookmarkFlag(ABuffer, vcl::bfCurrent);
  const vcl::TBytes b = FNavigator->GetBookmarkBytes();
  VCL_ASSERT(static_cast<Integer>(b.size()) == BookmarkSize());
  SetBookmarkData(ABuffer, b.data());
}

void TQvDataDataSet::ItemToRecordBuffer(TQvDataItem* AItem, TRecordBuffer ABuffer) {
  AItem->GetFieldValues(&FRow);
  ParametersToBuffer(FRow, ABuffer, true, false);
  // A buffer serves one row after another: a row's fake fields start empty, so that it shows what
  // the handler gives for it, never what another row had or what was typed into the buffer before.
  if (FFakeFields.Count() > 0) {
    for (Integer i = 0; i < FFakeFields.Count(); ++i) FFakeFields.GetParam(i)->ClearData();
    ParametersToBuffer(FFakeFields, ABuffer, true, false);
  }
  ReadFakeFields(ABuffer);
}

void TQvDataDataSet::ReadFakeFields(TRecordBuffer ABuffer) {
  if (FFakeFields.Count() == 0 || !OnGetFakeFields) return;
  FFakeFieldsBuffer = ABuffer;
  BeginRecordComputation();
  // The handler may free the dataset (its form closed for good): the read is then given up with
  // EAbort, and nothing of the freed dataset is touched.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  vcl::TScopeExit clear([this, &self] {
    if (!self) return;
    FFakeFieldsBuffer = nullptr;
    EndRecordComputation();
  });
  // The handler starts from the record's own fake values, not from those of the row read last.
  BufferToParameters(FFakeFields, ABuffer, true);
  OnGetFakeFields(this, &FFakeFields);
  if (!self) vcl::Abort();
  ParametersToBuffer(FFakeFields, ABuffer, true, false);
}

vcl::TGetResult TQvDataDataSet::GetRecord(TRecordBuffer ABuffer, vcl::TGetMode AGetMode, bool ADoCheck) {
  const TProfiledSection profiled(*this, u"GetRecord");
  LastRowErrorText().clear();
  vcl::TGetResult result = vcl::grOK;
  try {
    if (FCollection->IsEmpty()) {
      result = vcl::grEOF;
    } else {
      for (;;) {
        result = vcl::grOK;
        switch (AGetMode) {
          case vcl::gmCurrent:
            if (FNavigator->IsBOF()) result = vcl::grBOF;
            else if (FNavigator->IsEOF()) result = vcl::grEOF;
            break;
          case vcl::gmNext:
            FNavigator->MoveNext();
            if (FNavigator->IsEOF()) result = vcl::grEOF;
            break;
          case vcl::gmPrior:
            FNavigator->MovePrevAndGetResult(result);
            break;
        }
        if (result != vcl::grOK) break;
        bool accepted = false;
        try {
          FillRecordBookmark(ABuffer);
          ItemToRecordBuffer(FNavigator->GetCurrentItem(), ABuffer);
          GetCalcFields(ABuffer);
          accepted = FilterRecord(ABuffer);
        } catch (const vcl::EAbort&) {
          throw;
        } catch (const vcl::Exception& e) {
          LastRowErrorText() = e.Message();
          result = vcl::grError;
          break;
        }
        if (accepted) break;
        if (AGetMode == vcl::gmCurrent) {
          result = vcl::grError;
          break;
        }
      }
    }
    UpdateRecNo(result, ADoCheck, FRecNo);
  } catch (const vcl::EAbort&) {
    // Given up by a handler of the row's calculation or filter, which may have freed the dataset
    // (its form closed for good): not a row that failed, and nothing of the dataset is touched.
    throw;
  } catch (const vcl::Exception&) {
    result = vcl::grError;
  }
  return result;
}

void TQvDataDataSet::UpdateRecNo(vcl::TGetResult AGetResult, bool ADoCheck, Integer& ARecNo) {
  switch (AGetResult) {
    case vcl::grOK: ARecNo = FNavigator->GetCurrent(); break;
    case vcl::grBOF: ARecNo = -1; break;
    case vcl::grEOF: ARecNo = RecordCount(); break;
    case vcl::grError:
      if (ADoCheck) RaiseDatabaseError(u"No Records", this, 0);
      break;
  }
}

bool TQvDataDataSet::GetAccessBuffer(TRecordBuffer& ABuffer) {
  if (FFakeFieldsBuffer) {
    ABuffer = FFakeFieldsBuffer;
    return true;
  }
  return TQvCustomDataSet::GetAccessBuffer(ABuffer);
}

bool TQvDataDataSet::GetFieldData(const TField* AField, void* ABuffer) {
  bool result = TQvCustomDataSet::GetFieldData(AField, ABuffer);
  if (result && State() != vcl::dsInsert && State() != vcl::dsCalcFields && State() != vcl::dsFilter &&
      !FFakeFieldsBuffer && Bof() && Eof())
    result = false;
  return result;
}

void TQvDataDataSet::PrepareFieldData(const TField* AField, vcl::Byte* AData) {
  TQvCustomDataSet::PrepareFieldData(AField, AData);
  // A fake field's value is the record's own: its item has none.
  if (!DirectFieldReading() || IsFakeFieldName(AField->FieldName())) return;
  if (DataSetInEditModes(State()) && (CurrentRecord() == -1 || CurrentRecord() == ActiveRecord())) return;
  TQvDataItem* item = ActiveItem();
  if (!item) return;
  VCL_ASSERT_MSG(!AField->IsBlob(), u"Direct reading of a blob field");
  core::TQvParameters one;
  auto p = NewParameterForFieldType(AField->DataType(), AField->FieldName());
  if (!p) return;
  one.Add(p.release());
  item->GetFieldValues(&one);
  ParameterToFieldData(one.ParamByName(AField->FieldName()), *AField, AData);
}

// -- navigation

void TQvDataDataSet::InternalFirst() {
  FRecNo = -1;
  if (!FIDForOpen.empty()) {
    if (FNavigator->InternalFirstGotoID(FRecNo, FIDForOpen)) return;
    FIDForOpen.clear();
  }
  FNavigator->MoveToBOF();
}

void TQvDataDataSet::InternalLast() {
  FRecNo = RecordCount();
  FNavigator->MoveToEOF();
}

Integer TQvDataDataSet::GetRecordCount() const { return FCollection ? FCollection->RecordCount() : 0; }

Integer TQvDataDataSet::GetRecNo() const {
  if (RecordCount() == 0 && State() != vcl::dsInsert) return 0;  // no record to number
  const_cast<TQvDataDataSet*>(this)->UpdateCursorPos();
  if (FRecNo == -1 && RecordCount() > 0) return 1;
  return FRecNo + 1;
}

void TQvDataDataSet::SetRecNoValue(Integer AValue) {
  CheckBrowseMode();
  if (AValue < 1 || AValue > RecordCount()) return;
  DoBeforeScroll();
  // A handler of the read (a calculation, a filter, a fake field) may free the dataset (its form
  // closed for good): then there is no scroll to tell.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  vcl::TScopeExit after([this, &self] {
    if (self) DoAfterScroll();
  });
  FRecNo = AValue - 1;
  FNavigator->SetCurrent(AValue - 1);
  Resync(0);
}

bool TQvDataDataSet::GetCanModify() const { return TQvCustomDataSet::GetCanModify() && !FReadOnly; }

bool TQvDataDataSet::IsSequenced() {
  if (!Filtered()) return true;
  vcl::TDataSource* src = MasterSource();
  return !(src && src->DataSet() && src->DataSet()->OnFilterRecord);
}

void TQvDataDataSet::InternalGotoBookmark(const void* ABookmark) {
  vcl::TBytes b(static_cast<const vcl::Byte*>(ABookmark), static_cast<const vcl::Byte*>(ABookmark) + BookmarkSize());
  try {
    FNavigator->GotoBookmark(b, FRecNo);
  } catch (const core::QvError& e) {
    RaiseDatabaseError(u"Bookmark not found", this, e.ErrorCode());
  } catch (const vcl::Exception&) {
    RaiseDatabaseError(u"Bookmark not found", this, 0);
  }
}

bool TQvDataDataSet::BookmarkValid(const vcl::TBookmark& ABookmark) { return FCollection->Exists(ABookmark); }

Integer TQvDataDataSet::CompareBookmarks(const vcl::TBookmark& ABookmark1, const vcl::TBookmark& ABookmark2) {
  if (ABookmark1.empty() && ABookmark2.empty()) return 0;
  if (ABookmark1.empty()) return 1;
  if (ABookmark2.empty()) return -1;
  int64_t a = 0, b = 0;
  std::memcpy(&a, ABookmark1.data(), std::min<size_t>(8, ABookmark1.size()));
  std::memcpy(&b, ABookmark2.data(), std::min<size_t>(8, ABookmark2.size()));
  return a < b ? -1 : (a > b ? 1 : 0);
}

// -- editing

void TQvDataDataSet::CollectEditableParameters(core::TQvParameters& AParams, TField* AField, bool AFromFakeFields) {
  AParams.Clear();
  const core::TQvParameters& source = AFromFakeFields ? FFakeFields : FRow;
  auto take = [&](TField& AF) {
    if (AF.FieldKind() != vcl::fkData || AF.ReadOnly()) return;
    if (core::TQvParameter* p = source.ParamByName(AF.FieldName())) AParams.Add(p->Clone());
  };
  if (AField) take(*AField);
  else
    for (Integer i = 0; i < FieldCount(); ++i) take(Fields(i));
}

void TQvDataDataSet::UpdateItemFromBuffer(TQvDataItem* AItem, TRecordBuffer ABuffer) {
  if (HasOption(doNoUpdate)) return;
  // The working row holds the record read last, which need not be this item's (a grid reads its
  // whole window): it starts from the item's own values, which a field that still shows them keeps.
  AItem->GetFieldValues(&FRow);
  BufferToParameters(FRow, ABuffer, true);
  core::TQvParameters editable;
  CollectEditableParameters(editable, nullptr, false);
  if (editable.Count() > 0) {
    try {
      AItem->SetFieldValues(&editable);
    } catch (const core::QvError& e) {
      if (e.ErrorCode() != 1531) throw;
      RunHandlers([this] {
        core::ShowMessageEx(SWarningCaption, SFieldChangeNotAllowed, core::mdWarning, GetParentForm(), false,
                            0);
      });
      vcl::Abort();
    }
  }
  WriteFakeFields(ABuffer, nullptr);
}

void TQvDataDataSet::WriteFakeFields(TRecordBuffer ABuffer, TField* AField) {
  if (FFakeFields.Count() == 0 || !OnSetFakeFields) return;
  // The handler may free the dataset (its form closed for good), which gives up the step.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  FFakeFieldsBuffer = ABuffer;
  BeginRecordComputation();
  vcl::TScopeExit clear([this, &self] {
    if (!self) return;
    FFakeFieldsBuffer = nullptr;
    EndRecordComputation();
  });
  core::TQvParameters editable;
  CollectEditableParameters(editable, AField, true);
  if (editable.Count() == 0) return;
  BufferToParameters(editable, ABuffer, true);
  OnSetFakeFields(this, &editable);
  if (!self) vcl::Abort();
}

void TQvDataDataSet::SoftValidateAbort() {
  if (OnSoftValidateAbort) RunHandlers([this] { OnSoftValidateAbort(this); });
  vcl::Abort();
}

void TQvDataDataSet::ValidateItem(TQvDataItem* AItem) {
  if (HasOption(doNoValidate)) return;
  String msg;
  bool canSave = true;
  const String fieldName = AItem->Validate(msg, canSave);
  // The handlers, and a form closed while its message is shown, may free the dataset (for good):
  // that gives up the step.
  if (!canSave) {
    if (msg.empty()) msg = SObjectCannotBeSaved;
    RunHandlers(
        [&] { core::ShowMessageEx(GetItemCaption(AItem), msg, core::mdWarning, GetParentForm(), false, 0); });
    FocusControl(fieldName);
    vcl::Abort();
  }
  if (fieldName.empty() || HasOption(doNoSoftValidate)) return;
  bool perform = true;
  RunHandlers([&] {
    if (OnValidate)
      OnValidate(this, msg, perform);
    else
      perform = AskYesNo(GetItemCaption(AItem), msg + u"\r\n" + GetSoftValidateQuestion(), GetParentForm());
  });
  if (!perform) {
    FocusControl(fieldName);
    SoftValidateAbort();
  }
}

void TQvDataDataSet::ValidateItemDelete(TQvDataItem* AItem) {
  if (HasOption(doNoValidateDelete)) return;
  String msg;
  bool canDelete = true;
  if (AItem->ValidateDelete(msg, canDelete) || HasOption(doNoSoftDelete)) return;
  // The handlers, and a form closed while its question or message is shown, may free the dataset
  // (for good): that gives up the delete.
  if (canDelete) {
    bool perform = true;
    RunHandlers([&] {
      if (OnValidateDelete)
        OnValidateDelete(this, msg, perform);
      else
        perform = AskYesNo(GetItemCaption(AItem), msg + SDeleteAnyway, GetParentForm());
    });
    if (!perform) vcl::Abort();
    return;
  }
  // The item refuses outright: nothing to confirm, whatever OnValidateDelete would answer (it is
  // asked about warnings only).
  const String text = msg + SRecordCannotBeDeleted;
  bool show = true;
  if (OnItemValidateCannotDeleteMessage)
    RunHandlers([&] { OnItemValidateCannotDeleteMessage(this, text, show); });
  if (show)
    RunHandlers([&] {
      core::ShowMessageEx(GetItemCaption(AItem), text, core::mdWarning, GetParentForm(), false, 0);
    });
  vcl::Abort();
}

void TQvDataDataSet::SaveDataItem(TQvDataItem* AItem) {
  if (!HasOption(doNoSave)) AItem->Save();
}

void TQvDataDataSet::DeleteItemData(TQvDataItem* AItem) {
  if (!HasOption(doNoDelete)) AItem->Delete();
}

void TQvDataDataSet::ReloadDataItem(TQvDataItem* AItem) {
  if (AItem && !HasOption(doNoRefresh)) AItem->Refresh();
}

void TQvDataDataSet::ApplyItemOperation(TQvDataItem* AItem, TQvDataUpdateOperation AOperation) {
  if (HasOption(doAutoSelectOnPost)) AItem->SetSelected(true);
  if (FCachedUpdates) {
    RecordUpdate(AItem, AOperation);
    return;
  }
  if (AOperation == uoDelete) {
    DeleteDataItem(AItem);
    FCollection->Remove(AItem);
  } else {
    SaveDataItem(AItem);
  }
}

void TQvDataDataSet::RecordUpdate(TQvDataItem* AItem, TQvDataUpdateOperation AOperation) {
  TQvDataUpdateBucket* bucket = FUpdates.Find(AItem);
  const TQvDataUpdateOperations state = bucket ? bucket->State() : 0;
  if (AOperation == uoDelete) {
    if (bucket) FUpdates.Remove(bucket);
    if ((state >> uoNew) & 1) {
      // Never stored: nothing to record.
      DiscardNewItem(AItem);
      FCollection->Remove(AItem);
      return;
    }
    AItem->SetCollection(FDeleted.get());
    FUpdates.Add(AItem).SetState(state | (1u << uoDelete));
    return;
  }
  if (!bucket) bucket = &FUpdates.Add(AItem);
  bucket->SetState(bucket->State() | (1u << AOperation));
}

void TQvDataDataSet::DropNewItem(TQvDataItem* AItem, bool AWasEOF) {
  DiscardNewItem(AItem);
  FCollection->Remove(AItem);
  if (AWasEOF) FNavigator->MoveToNavigatorCountIncOne();
}

void TQvDataDataSet::RaisePostError(const std::exception_ptr& AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const vcl::EAbort&) {
    throw;
  } catch (const vcl::EDatabaseError&) {
    throw;
  } catch (const core::QvError& e) {
    if (e.Known()) throw;
    RaiseDatabaseError(FInteractiveErrorMessages ? e.Message() + u"\r\n" + SRecordCannotBeSaved : e.Message(),
                       this, e.ErrorCode());
  } catch (const vcl::Exception& e) {
    RaiseDatabaseError(FInteractiveErrorMessages ? e.Message() + u"\r\n" + SRecordCannotBeSaved : e.Message(),
                       this, 0);
  }
}

void TQvDataDataSet::InternalPost() {
  if (!DataSetInEditModes(State())) return;
  // A handler of the post may free the dataset (its form closed for good): the post then ends
  // with EAbort, and the freed dataset (with its collection and the new item) is not touched.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  FRefusedEdit.clear();
  TQvDataItem* item;
  TQvDataUpdateOperation operation;
  bool wasEOF = false;
  if (State() == vcl::dsEdit) {
    item = RecordItem();
    operation = uoUpdate;
  } else {
    // The cursor goes to where the new record stands: before the record it was inserted at, or
    // past the end for an appended one.
    CursorPosChanged();
    UpdateCursorPos();
    item = CreateNewDataItem();
    wasEOF = FNavigator->IsEOF();
    InsertNewItemOrForget(item, wasEOF);
    SetNavigatorBookmark(DataItemToBookmark(item));
    operation = uoNew;
  }
  // Under cached updates a refused post puts the item's accepted change back: applied later, the
  // update must not store values the item refused.
  core::TQvParameters accepted;
  if (operation == uoUpdate) KeepAcceptedValues(item, accepted);
  try {
    UpdateItemFromBuffer(item, ActiveBuffer());
    ValidateItem(item);
    ApplyItemOperation(item, operation);
  } catch (...) {
    if (!self) throw;
    const std::exception_ptr error = std::current_exception();
    if (operation == uoNew) DropNewItem(item, wasEOF);
    else
      PutBackAcceptedValues(item, accepted);
    RaisePostError(error);
  }
  FCollection->PostFinished(item);
}

void TQvDataDataSet::InternalCancel() { ReadRefusedEditAgain(); }

void TQvDataDataSet::ReadRefusedEditAgain() {
  // An edit whose post was refused wrote its values into the item: dropped, the item reads its
  // stored values again. A refresh that fails leaves the cancel or delete alone.
  const vcl::TBytes written = std::exchange(FRefusedEdit, {});
  if (written.empty() || State() != vcl::dsEdit) return;
  TQvDataItem* item = business::TryDataBookmarkToDataItem(written);
  if (!item || item != FNavigator->GetCurrentItem()) return;
  try {
    ReloadDataItem(item);
  } catch (const vcl::Exception&) {
  }
}

void TQvDataDataSet::InternalAddRecordItem(TRecordBuffer ABuffer, bool AAppend) {
  // As a post of an insert: the cursor goes to where the new record stands (before the record it
  // was inserted at, first when none was shown), wherever it last read.
  CursorPosChanged();
  UpdateCursorPos();
  TQvDataItem* item = CreateNewDataItem();
  // A handler that frees the dataset (its form closed for good) takes the new item with it.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  vcl::TScopeExit forget([&] {
    if (self) ForgetNewItem(item);
  });
  InsertNewItem(item, AAppend);
  if (!FAppendRecordWithoutData) UpdateItemFromBuffer(item, ABuffer);
  ApplyItemOperation(item, uoNew);
  forget.Dismiss();
  // The new record is the current one, as after a post of an insert.
  SetNavigatorBookmark(DataItemToBookmark(item));
}

void TQvDataDataSet::InsertNewItemOrForget(TQvDataItem* AItem, bool AAppend) {
  vcl::TScopeExit forget([&] { ForgetNewItem(AItem); });
  InsertNewItem(AItem, AAppend);
  forget.Dismiss();
}

void TQvDataDataSet::ForgetNewItem(TQvDataItem* AItem) {
  vcl::TScopeExit free([&] {
    if (AItem->GetCollection() == FCollection.get())
      FCollection->Remove(AItem);  // frees it
    else
      delete AItem;
  });
  DiscardNewItem(AItem);
}

void TQvDataDataSet::InternalDelete() {
  const TProfiledSection profiled(*this, u"InternalDelete");
  TQvDataItem* item = RecordItem();
  ReadRefusedEditAgain();  // the delete is judged by the record as it is stored
  ValidateItemDelete(item);
  ApplyItemOperation(item, uoDelete);
  if (FRecNo >= RecordCount()) --FRecNo;
}

template <class F>
void TQvDataDataSet::WalkUpdates(F AWalk) {
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  ++FUpdatesInWork;
  vcl::TScopeExit done([this, &self] {
    if (self) --FUpdatesInWork;
  });
  AWalk();
}

void TQvDataDataSet::CheckUpdatesNotInWork() const {
  if (FUpdatesInWork > 0)
    RaiseDatabaseError(u"Cannot apply, cancel or close while the cached updates are applied or cancelled", this, 0);
}

void TQvDataDataSet::ApplyUpdates() {
  CheckUpdatesNotInWork();
  WalkUpdates([this] {
    while (FUpdates.Count() > 0) FUpdates.Items(0).Apply();
  });
  if (IsCursorOpen()) {
    UpdateCursorPos();
    Resync(0);
  }
}

void TQvDataDataSet::CancelUpdates() {
  CheckUpdatesNotInWork();
  // The record being typed is a change not stored either, and its row may be a cancelled insert: it
  // is dropped first (its BeforeCancel may refuse, or free the dataset, which ends the step here).
  if (DataSetInEditModes(State())) Cancel();
  // A cancel that fails leaves its change and those after it pending; the records shown follow what
  // was cancelled before it all the same.
  vcl::TScopeExit show([this] {
    if (!IsCursorOpen()) return;
    if (FNavigator->IsEmpty())
      FNavigator->MoveToBOF();
    else {
      // The record under the cursor may have been a cancelled insert, which is gone now.
      try {
        UpdateCursorPos();
      } catch (const vcl::Exception&) {
        FNavigator->MoveToBOF();
      }
    }
    Resync(0);
  });
  WalkUpdates([this] {
    while (FUpdates.Count() > 0) FUpdates.Items(0).Cancel();
  });
}

void TQvDataDataSet::AppendRecordWithoutData() { AddRecordWithoutData(true); }

void TQvDataDataSet::InsertRecordWithoutData() { AddRecordWithoutData(RecordCount() == 0); }

void TQvDataDataSet::AddRecordWithoutData(bool AAppend) {
  // The new record's handlers may free the dataset (its form closed for good), which gives up the
  // step: nothing of the freed dataset is touched then.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  FAppendRecordWithoutData = true;
  vcl::TScopeExit clear([this, &self] {
    if (self) FAppendRecordWithoutData = false;
  });
  if (AAppend)
    AppendRecord({});
  else InsertRecord({});
}

bool TQvDataDataSet::ValidateNow() {
  VCL_ASSERT(DataSetInEditModes(State()));
  // A key being entered (dsSetKey) is no record: there is nothing to validate, and no item (nor the
  // object of the record shown) may take its values.
  if (State() == vcl::dsSetKey) return true;
  // A handler that frees the dataset (its form closed for good) gives up the validation: EAbort,
  // and the freed dataset is not touched.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  try {
    if (State() == vcl::dsEdit) {
      TQvDataItem* item = RecordItem();
      // The record's values only pass through the item to be validated: what it held is put back
      // afterwards (or it is read again by a cancel).
      core::TQvParameters accepted;
      KeepAcceptedValues(item, accepted);
      vcl::TScopeExit putBack([&] {
        if (self) PutBackAcceptedValues(item, accepted);
      });
      UpdateItemFromBuffer(item, ActiveBuffer());
      ValidateItem(item);
    } else {
      CursorPosChanged();
      UpdateCursorPos();
      TQvDataItem* item = CreateNewDataItem();
      const bool wasEOF = FNavigator->IsEOF();
      InsertNewItemOrForget(item, wasEOF);
      vcl::TScopeExit drop([&] {
        if (self) DropNewItem(item, wasEOF);
      });
      SetNavigatorBookmark(DataItemToBookmark(item));
      UpdateItemFromBuffer(item, ActiveBuffer());
      ValidateItem(item);
    }
    return true;
  } catch (const vcl::EAbort&) {
    if (!self) throw;
    return false;
  } catch (const vcl::EDatabaseError& e) {
    RaiseDatabaseError(FInteractiveErrorMessages ? e.Message() + u"\r\n" + SRecordCannotBeSaved : e.Message(),
                       this, 0);
  }
}

vcl::HRESULT TQvDataDataSet::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == cmpl::IQvValidationCharObject::IID) {
    *AObj = static_cast<cmpl::IQvValidationCharObject*>(this);
    return vcl::S_OK;
  }
  return TQvCustomDataSet::QueryInterface(AIID, AObj);
}

bool TQvDataDataSet::IsValidChar(const String& AFieldName, vcl::Char AKey) {
  if (vcl::Trim(AFieldName).empty() || IsFakeFieldName(AFieldName)) return true;
  TField& field = FieldByName(AFieldName);
  if (field.FieldKind() == vcl::fkCalculated) return true;
  vcl::TStringList names;
  names.Add(AFieldName);
  vcl::IPtr<business::IQvFieldsStructure> descs = GetFieldDescriptions(&names);
  if (!descs || descs->GetCount() != 1) return true;
  const String validChars = descs->GetDesc(0)->ValidChars;
  if (vcl::Trim(validChars).empty()) return true;
  return qrl::QRLRegEx::Match(String(1, AKey), validChars);
}

void TQvDataDataSet::DurationFieldGetText(TField* Sender, String& Text, bool DisplayText) {
  if (!DisplayText) return;
  if (auto* f = dynamic_cast<vcl::TFloatField*>(Sender)) Text = qrl::CFxDateTime::FormatDurationInS(f->AsFloat(), f->Precision(), true);
  else if (dynamic_cast<vcl::TNumericField*>(Sender)) Text = qrl::CFxDateTime::FormatDurationInS(Sender->AsInteger(), 0, true);
  else Text = Sender->AsString();
}

bool TQvDataDataSet::FocusControl(const String& AFieldName) {
  bool focused = false;
  // The handlers, or the control taking the focus, may free the dataset (its form closed for
  // good): the step that asked is given up then, whatever else they raised.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  try {
    if (OnBeforeFocusControl) OnBeforeFocusControl(this, AFieldName, focused);
    if (self && !focused) {
      if (TField* f = FindField(AFieldName)) {
        f->FocusControl();
        focused = true;
      } else if (OnFocusControl) {
        OnFocusControl(this, AFieldName, focused);
      }
    }
  } catch (...) {
  }
  if (!self) vcl::Abort();
  return focused;
}

// -- searching

bool TQvDataDataSet::Seek(const String& AKey, business::TQvSeekFlags AFlags) {
  const TProfiledSection profiled(*this, u"Seek");
  CheckBrowseMode();
  vcl::TBytes bookmark = GetBookmark();
  return FCollection->Seek(AKey, AFlags, bookmark) && GotoFoundRow(bookmark);
}

bool TQvDataDataSet::GotoFoundRow(const vcl::TBytes& ABookmark) {
  if (!Filtered() || !OnFilterRecord) {
    GotoBookmark(ABookmark);
    return true;
  }
  try {
    GotoBookmark(ABookmark);
    return true;
  } catch (const vcl::EDatabaseError&) {
    // A row that failed to load says why; a row the filter hides is only not there. The cursor
    // went to it all the same: it goes back to the record shown.
    if (!vcl::Trim(LastRowErrorText()).empty()) throw;
  }
  CursorPosChanged();
  UpdateCursorPos();
  return false;
}

bool TQvDataDataSet::SeekID(const String& AID) {
  const TProfiledSection profiled(*this, u"SeekID");
  if (IsSequenced() && FCollection->GetSorted() && FCollection->GetOrder() == 0) return Seek(AID, 0);
  if (core::IsEmptyOID(AID)) return false;
  CheckBrowseMode();
  vcl::TBytes bookmark = GetBookmark();
  return FCollection->SeekID(AID, bookmark) && GotoFoundRow(bookmark);
}

bool TQvDataDataSet::LocateFieldMatches(TField* AField, const vcl::Variant& AValue, vcl::TLocateOptions AOptions) {
  if (AField->DataType() == vcl::ftWideString) {
    if (vcl::VarIsNull(AValue)) return AField->IsNull();
    String fieldText = AField->AsString();
    const String value = vcl::VarToStr(AValue);
    if (AOptions & vcl::loPartialKey) fieldText = fieldText.substr(0, value.size());
    return (AOptions & vcl::loCaseInsensitive) ? vcl::AnsiCompareText(fieldText, value) == 0
                                               : vcl::AnsiCompareStr(fieldText, value) == 0;
  }
  try {
    return AField->AsVariant() == AValue;
  } catch (const vcl::Exception&) {
    return false;
  }
}

bool TQvDataDataSet::LocateRecordMatches(const std::vector<TField*>& AFields, const vcl::Variant& AValues,
                                         vcl::TLocateOptions AOptions) {
  if (AFields.size() == 1 && !vcl::VarIsArray(AValues)) return LocateFieldMatches(AFields[0], AValues, AOptions);
  for (size_t i = 0; i < AFields.size(); ++i)
    if (!LocateFieldMatches(AFields[i], vcl::VarArrayGet(AValues, {static_cast<Integer>(i)}), AOptions)) return false;
  return true;
}

bool TQvDataDataSet::Locate(const String& AKeyFields, const vcl::Variant& AKeyValues, vcl::TLocateOptions AOptions) {
  CheckBrowseMode();
  if (BufferedRecordCount() == 0) return false;
  std::vector<TField*> fields;
  GetFieldList(fields, AKeyFields);
  if (fields.size() == 1 && fields[0]->FieldName() == u"ID" && SeekID(vcl::VarToStr(AKeyValues))) return true;
  if (LocateRecordMatches(fields, AKeyValues, AOptions)) return true;
  const vcl::TBookmark before = GetBookmark();
  // The scroll handlers of the walk may free the dataset (its form closed for good): the search
  // ends there, and finds nothing.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  DisableControls();
  vcl::TScopeExit enable([this, &self] {
    if (self) EnableControls();
  });
  // Nothing found, or a step of the walk refused: the row shown before is shown again.
  vcl::TScopeExit back([&] {
    if (self && !before.empty() && BookmarkValid(before)) GotoBookmark(before);
  });
  for (First(); self && !Eof(); Next())
    if (LocateRecordMatches(fields, AKeyValues, AOptions)) {
      back.Dismiss();
      return true;
    }
  return false;
}

std::vector<vcl::TBookmark> TQvDataDataSet::GetInvalidBookmarks(const std::vector<vcl::TBookmark>& ABookmarks) {
  TBookmarkSet present;
  auto items = FCollection->GetAllItems();
  for (Integer i = 0; i < items->GetCount(); ++i) present.insert(items->GetItem(i)->AsDataBookmark());
  std::vector<vcl::TBookmark> result;
  for (const auto& b : ABookmarks)
    if (!present.count(b)) result.push_back(b);
  return result;
}

std::vector<vcl::TBookmark> TQvDataDataSet::SortBookmarkList(const std::vector<vcl::TBookmark>& ABookmarks) {
  const TBookmarkSet wanted(ABookmarks.begin(), ABookmarks.end());
  std::vector<vcl::TBookmark> result;
  const vcl::TBookmark current = GetBookmark();
  // A scroll handler met on the walk may free the dataset (its form closed for good): the sort is
  // then given up with EAbort, and nothing of the dataset is put back.
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  const auto walked = [&self] {
    if (!self) vcl::Abort();
  };
  DisableControls();
  vcl::TScopeExit restore([&] {
    if (!self) return;
    // The controls show the dataset again also when the way back is refused.
    vcl::TScopeExit enable([this] { EnableControls(); });
    if (!current.empty() && BookmarkValid(current)) GotoBookmark(current);
  });
  for (First(), walked(); !Eof(); Next(), walked()) {
    vcl::TBookmark b = GetBookmark();
    if (wanted.count(b)) result.push_back(std::move(b));
  }
  return result;
}

// -- calculated grouping and selection

void TQvDataDataSet::DoOnCalcFields() {
  ProfilerEnter(u"DoOnCalcFields2");
  {
    vcl::TScopeExit exit([&] { ProfilerExit(u"DoOnCalcFields2"); });
    // A record being inserted has no item yet: the item under the cursor belongs to another row.
    const TRecordBuffer b = CalcBuffer();
    TQvDataItem* item = nullptr;
    if (!FAfterInsertCalcFields && b && GetBookmarkFlag(b) == vcl::bfCurrent)
      item = FNavigator->GetCurrentItem();
    if (!FGroupFieldName.empty() && FCollection->GetGrouped()) {
      TField& f = FieldByName(FGroupFieldName);
      if (f.FieldKind() == vcl::fkCalculated && item) f.SetAsInteger(item->GetGroupID());
    }
    if (!FSelectFieldName.empty()) {
      TField& f = FieldByName(FSelectFieldName);
      if (f.FieldKind() == vcl::fkCalculated && item) f.SetAsBoolean(item->GetSelected());
    }
  }
  TQvCustomDataSet::DoOnCalcFields();
}

// -- linked datasets

void TQvDataDataSet::AddLinkedDataSet(TQvDataDataSet* ADataSet) {
  if (!ADataSet) return;
  FLinkedDatasetList.push_back(ADataSet);
  FreeNotification(ADataSet);
}

void TQvDataDataSet::Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) {
  TQvCustomDataSet::Notification(AComponent, AOperation);
  if (AOperation == vcl::opRemove && AComponent != this) std::erase(FLinkedDatasetList, AComponent);
}

void TQvDataDataSet::RemoveLinkedDataSet(TQvDataDataSet* ADataSet) {
  auto it = std::find(FLinkedDatasetList.begin(), FLinkedDatasetList.end(), ADataSet);
  if (it != FLinkedDatasetList.end()) FLinkedDatasetList.erase(it);
}

void TQvDataDataSet::NotifyLinkedDataSets(vcl::Byte AValue) {
  // A linked dataset's handler may free another linked dataset, or this one (a form closes): the
  // walk goes over the list as it was and passes over those that have left it since (a dataset
  // leaves it as it goes). When this dataset went, the step that told them is given up with EAbort:
  // nothing of the freed dataset is touched after it.
  if (FLinkedDatasetList.empty()) return;
  const std::vector<TQvDataDataSet*> linked = FLinkedDatasetList;
  const vcl::TComponentWatch<TQvDataDataSet> self(this);
  for (TQvDataDataSet* ds : linked) {
    if (std::find(FLinkedDatasetList.begin(), FLinkedDatasetList.end(), ds) == FLinkedDatasetList.end()) continue;
    ds->LinkedDataSetChanged(this, AValue);
    if (!self) vcl::Abort();
  }
}

void TQvDataDataSet::AssignLinks(TQvDataDataSet& ASource) {
  // Handed its own list, the dataset keeps it (moved into itself, the list would be walked while it
  // grows, then emptied).
  if (&ASource == this) return;
  const std::vector<TQvDataDataSet*> moved = std::exchange(ASource.FLinkedDatasetList, {});
  for (TQvDataDataSet* ds : moved) AddLinkedDataSet(ds);
}

// -- events

void TQvDataDataSet::InvokeHandlers(business::TQvDataSetNotifyEventType AType) { FEventHandlers->Invoke(AType, this); }

// A registered handler may free the dataset (its form closed for good): the step is then given up
// before the dataset's own handler.
#define MIRVANE_BEFORE(Name, Type)                           \
  void TQvDataDataSet::Name() {                              \
    RunHandlers([this] { InvokeHandlers(business::Type); }); \
    TQvCustomDataSet::Name();                                \
  }
// An After handler may free the dataset (its form closed for good): the registered handlers are
// then not told.
#define MIRVANE_AFTER(Name, Type)                                                \
  void TQvDataDataSet::Name() {                                                  \
    if (!vcl::Survives(this, [this] { TQvCustomDataSet::Name(); })) return;      \
    InvokeHandlers(business::Type);                                              \
  }
MIRVANE_AFTER(DoAfterOpen, neAfterOpen)
MIRVANE_AFTER(DoAfterClose, neAfterClose)
MIRVANE_BEFORE(DoBeforeInsert, neBeforeInsert)
MIRVANE_BEFORE(DoBeforeEdit, neBeforeEdit)
MIRVANE_AFTER(DoAfterEdit, neAfterEdit)
MIRVANE_BEFORE(DoBeforePost, neBeforePost)
MIRVANE_AFTER(DoAfterPost, neAfterPost)
MIRVANE_BEFORE(DoBeforeCancel, neBeforeCancel)
MIRVANE_AFTER(DoAfterCancel, neAfterCancel)
MIRVANE_BEFORE(DoBeforeDelete, neBeforeDelete)
MIRVANE_AFTER(DoAfterDelete, neAfterDelete)
MIRVANE_BEFORE(DoBeforeScroll, neBeforeScroll)
MIRVANE_AFTER(DoAfterScroll, neAfterScroll)
#undef MIRVANE_BEFORE
#undef MIRVANE_AFTER

void TQvDataDataSet::DoBeforeOpen() {
  if (FClosing) RaiseDatabaseError(u"Cannot open a dataset while it closes", this, 0);
  RunHandlers([this] { InvokeHandlers(business::neBeforeOpen); });
  TQvCustomDataSet::DoBeforeOpen();
}

void TQvDataDataSet::DoBeforeClose() {
  CheckUpdatesNotInWork();
  RunHandlers([this] { InvokeHandlers(business::neBeforeClose); });
  TQvCustomDataSet::DoBeforeClose();
}

void TQvDataDataSet::DoAfterInsert() {
  {
    const bool old = FAfterInsertCalcFields;
    FAfterInsertCalcFields = true;
    vcl::TScopeExit restore([&] { FAfterInsertCalcFields = old; });
    if (TRecordBuffer b = ActiveBuffer()) GetCalcFields(b);
  }
  if (!vcl::Survives(this, [this] { TQvCustomDataSet::DoAfterInsert(); })) return;
  InvokeHandlers(business::neAfterInsert);
}

void PostDataSetIfInEditModes(vcl::TDataSet* ADataSet, vcl::TCustomForm*, bool ANoSoftValidate) {
  VCL_ASSERT(ADataSet != nullptr);
  if (!DataSetInEditModes(ADataSet->State())) return;
  auto* data = dynamic_cast<TQvDataDataSet*>(ADataSet);
  if (!ANoSoftValidate || !data) {
    ADataSet->Post();
    return;
  }
  const TQvDataDataSetOptions old = data->Options();
  data->SetOptions(old | DataSetOption(doNoSoftValidate));
  // AfterPost may free the dataset (its form closed for good): its options are then gone with it.
  const vcl::TComponentWatch<TQvDataDataSet> self(data);
  vcl::TScopeExit restore([&] {
    if (!self) return;
    if (!((old >> doNoSoftValidate) & 1))
      data->SetOptions(data->Options() & static_cast<TQvDataDataSetOptions>(~DataSetOption(doNoSoftValidate)));
  });
  ADataSet->Post();
}

}  // namespace dynsql
