#include "datasets/DB.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "base/ComponentWatch.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "datasets/DBLinks.h"
#include "datasets/RecordStore.h"

namespace vcl {

namespace {

bool InEditModes(TDataSetState AState) { return AState == dsEdit || AState == dsInsert || AState == dsSetKey; }

// The tail of a record buffer of the in-memory record list, after the calculated area: the blob
// values (a pointer to one TBytes per blob field), the record id, the position hint and the flag.
constexpr Integer kTailBlobs = 0;
constexpr Integer kTailId = 8;
constexpr Integer kTailHint = 12;
constexpr Integer kTailFlag = 16;
constexpr Integer kTailSize = 24;
/// The largest record layout (data, calculated area and tail) a record buffer is made for.
constexpr Int64 kMaxRecordBufferSize = INT32_MAX / 2;

/// ASize grown by the ABytes of one more field; a layout past kMaxRecordBufferSize is refused.
Integer GrowRecordSize(Integer ASize, Int64 ABytes, const TDataSet* ADataSet) {
  const Int64 size = ASize + ABytes;
  if (size > kMaxRecordBufferSize) DatabaseError(u"Record size too large", ADataSet);
  return static_cast<Integer>(size);
}

template <class T>
T ReadAt(const Byte* AP) {
  T v;
  std::memcpy(&v, AP, sizeof v);
  return v;
}
template <class T>
void WriteAt(Byte* AP, T AV) {
  std::memcpy(AP, &AV, sizeof AV);
}

std::vector<String> SplitNames(const String& ANames) {
  std::vector<String> names;
  String cur;
  for (char16_t c : ANames) {
    if (c == u';') {
      names.push_back(Trim(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!Trim(cur).empty() || !names.empty()) names.push_back(Trim(cur));
  return names;
}

/// Every definition, each parent before its children, children named "<parent>.<child>".
void Flatten(TFieldDefs& ADefs, const String& APrefix, std::vector<std::pair<String, TFieldDef*>>& AOut) {
  for (Integer i = 0; i < ADefs.Count(); ++i) {
    TFieldDef& d = ADefs.Items(i);
    const String name = APrefix.empty() ? d.Name : APrefix + u"." + d.Name;
    AOut.emplace_back(name, &d);
    d.FieldNo = static_cast<Integer>(AOut.size());
    if (d.HasChildDefs()) Flatten(d.ChildDefs(), name, AOut);
  }
}

bool MatchValue(const Variant& AFieldValue, const Variant& AKey, TLocateOptions AOptions) {
  if (VarIsNull(AKey) || AKey.VarType() == varEmpty) return VarIsNull(AFieldValue);
  if (VarIsNull(AFieldValue)) return false;
  if (AOptions & (loCaseInsensitive | loPartialKey)) {
    String f = AFieldValue.AsString();
    String k = AKey.AsString();
    if (AOptions & loCaseInsensitive) {
      f = AnsiUpperCase(f);
      k = AnsiUpperCase(k);
    }
    if (AOptions & loPartialKey) return f.compare(0, k.size(), k) == 0;
    return f == k;
  }
  return AFieldValue == AKey;
}

Variant KeyAt(const Variant& AKeyValues, size_t AIndex, size_t ACount) {
  if (ACount == 1 && !VarIsArray(AKeyValues)) return AKeyValues;
  if (!VarIsArray(AKeyValues)) throw EDatabaseError(u"Wrong number of key values");
  const Integer low = VarArrayLowBound(AKeyValues, 1);
  if (VarArrayHighBound(AKeyValues, 1) - low + 1 != static_cast<Integer>(ACount))
    throw EDatabaseError(u"Wrong number of key values");
  return VarArrayGet(AKeyValues, {low + static_cast<Integer>(AIndex)});
}

void RegisterDataSetClass() {
  TPublished<TDataSet>()
      .Property(u"Active", &TDataSet::Active, &TDataSet::SetActive)
      .Property(u"AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields)
      .Property(u"Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered)
      .Field(u"BeforeOpen", &TDataSet::BeforeOpen)
      .Field(u"AfterOpen", &TDataSet::AfterOpen)
      .Field(u"BeforeClose", &TDataSet::BeforeClose)
      .Field(u"AfterClose", &TDataSet::AfterClose)
      .Field(u"BeforeInsert", &TDataSet::BeforeInsert)
      .Field(u"AfterInsert", &TDataSet::AfterInsert)
      .Field(u"BeforeEdit", &TDataSet::BeforeEdit)
      .Field(u"AfterEdit", &TDataSet::AfterEdit)
      .Field(u"BeforePost", &TDataSet::BeforePost)
      .Field(u"AfterPost", &TDataSet::AfterPost)
      .Field(u"BeforeCancel", &TDataSet::BeforeCancel)
      .Field(u"AfterCancel", &TDataSet::AfterCancel)
      .Field(u"BeforeDelete", &TDataSet::BeforeDelete)
      .Field(u"AfterDelete", &TDataSet::AfterDelete)
      .Field(u"BeforeScroll", &TDataSet::BeforeScroll)
      .Field(u"AfterScroll", &TDataSet::AfterScroll)
      .Field(u"BeforeRefresh", &TDataSet::BeforeRefresh)
      .Field(u"AfterRefresh", &TDataSet::AfterRefresh)
      .Field(u"OnCalcFields", &TDataSet::OnCalcFields)
      .Field(u"OnNewRecord", &TDataSet::OnNewRecord)
      .Field(u"OnFilterRecord", &TDataSet::OnFilterRecord)
      .Field(u"OnPostError", &TDataSet::OnPostError)
      .Field(u"OnEditError", &TDataSet::OnEditError)
      .Field(u"OnDeleteError", &TDataSet::OnDeleteError)
      .Register();
}

/// Leaves a pending edit (CheckBrowseMode) and answers whether the dataset is still there and open:
/// posting may run an AfterPost that frees it (its form closed for good) or closes it, and the step
/// that asked has no records to work on then. Only a pending edit is watched.
bool LeavesEditAlive(TDataSet& ADataSet) {
  const TDataSetState state = ADataSet.State();
  if (state != dsEdit && state != dsInsert && state != dsSetKey) {
    ADataSet.CheckBrowseMode();
    return true;
  }
  return Survives(&ADataSet, [&ADataSet] { ADataSet.CheckBrowseMode(); }) && ADataSet.Active();
}

}  // namespace

// ---- field definitions

TFieldDef::TFieldDef() = default;
TFieldDef::~TFieldDef() = default;

TFieldDef::TFieldDef(const TFieldDef& AOther) { *this = AOther; }

TFieldDef& TFieldDef::operator=(const TFieldDef& AOther) {
  if (this == &AOther) return *this;
  Name = AOther.Name;
  DataType = AOther.DataType;
  Size = AOther.Size;
  Required = AOther.Required;
  Precision = AOther.Precision;
  InternalCalcField = AOther.InternalCalcField;
  FieldNo = AOther.FieldNo;
  FChildDefs = AOther.FChildDefs ? std::make_unique<TFieldDefs>(*AOther.FChildDefs) : nullptr;
  return *this;
}

TFieldDefs& TFieldDef::ChildDefs() {
  if (!FChildDefs) FChildDefs = std::make_unique<TFieldDefs>();
  return *FChildDefs;
}

bool TFieldDef::HasChildDefs() const { return FChildDefs && FChildDefs->Count() > 0; }

TFieldDefs::TFieldDefs(const TFieldDefs& AOther) { *this = AOther; }

TFieldDefs& TFieldDefs::operator=(const TFieldDefs& AOther) {
  if (this == &AOther) return *this;
  FItems.clear();
  for (const auto& d : AOther.FItems) FItems.push_back(std::make_unique<TFieldDef>(*d));
  Updated = AOther.Updated;
  return *this;
}

TFieldDef& TFieldDefs::Add(const String& AName, TFieldType ADataType, Integer ASize, bool ARequired) {
  auto d = std::make_unique<TFieldDef>();
  d->Name = AName;
  d->DataType = ADataType;
  d->Size = ASize;
  d->Required = ARequired;
  FItems.push_back(std::move(d));
  return *FItems.back();
}

const TFieldDef& TFieldDefs::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return *FItems[static_cast<size_t>(AIndex)];
}

TFieldDef& TFieldDefs::Items(Integer AIndex) {
  return const_cast<TFieldDef&>(static_cast<const TFieldDefs*>(this)->Items(AIndex));
}

Integer TFieldDefs::IndexOf(StringView AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->Name, AName)) return static_cast<Integer>(i);
  return -1;
}

const TFieldDef* TFieldDefs::Find(StringView AName) const {
  const Integer i = IndexOf(AName);
  return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
}

// ---- construction

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFields(this), FStore(std::make_unique<TRecordStore>()) {
  static const bool registered = (RegisterDataSetClass(), true);
  (void)registered;
}

TDataSet::~TDataSet() {
  LetGoBlobStreams(true);
  // Also when the state is inactive already: a close whose links' handlers freed the dataset ended
  // before it closed what it had opened.
  if (FState != dsInactive || FInternalOpenComplete) {
    // Overrides can no longer be reached: the base closes what it opened itself.
    FState = dsInactive;
    try {
      CloseCursor();
    } catch (...) {  // a destructor never raises; the buffers are gone either way
    }
  }
  if (FDataSetField) FDataSetField->FNestedDataSet = nullptr;
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  std::vector<TField*> fields(FFields.begin(), FFields.end());
  FFields.Clear();
  for (TField* f : fields) {
    f->FDataSet = nullptr;
    if (f->Owner() == this) TComponent::Free(f);
  }
}

// ---- structure

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen() || FFieldDefs.Updated) return;
  InternalInitFieldDefs();
  FFieldDefs.Updated = true;
}

void TDataSet::CreateFields() {
  std::vector<std::pair<String, TFieldDef*>> flat;
  Flatten(FFieldDefs, String(), flat);
  for (size_t i = 0; i < flat.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameText(flat[i].first, flat[j].first)) DatabaseError(u"Duplicate field name '" + flat[i].first + u"'", this);
  for (auto& [name, def] : flat) {
    if (FindField(name)) continue;
    // A definition read from a stored form may carry any size: one no field can take is refused
    // before anything is made.
    if (def->Size > 0) CheckFieldSize(def->Size, name);
    TField* f = CreateFieldOfType(def->DataType, this);
    if (!f) DatabaseError(u"Field '" + name + u"' is of an unknown type", this);
    f->FFieldName = name;
    if (def->Size > 0) f->FSize = def->Size;
    f->FRequired = def->Required;
    if (def->InternalCalcField) f->FFieldKind = fkInternalCalc;
    if (auto* ff = dynamic_cast<TFloatField*>(f); ff && def->Precision > 0) ff->SetPrecision(def->Precision);
    // Until the field is in the list, nobody else frees it.
    TScopeExit freeField([f] { TComponent::Free(f); });
    f->SetDataSet(this);
    freeField.Dismiss();
    // A member of a structured definition joins its parent field (made just before it).
    if (const size_t dot = name.rfind(u'.'); dot != String::npos)
      if (auto* parent = dynamic_cast<TObjectField*>(FindField(name.substr(0, dot)))) parent->AddField(f);
  }
}

void TDataSet::CheckFieldDefs(const TFieldDefs& ADefs) const {
  TFieldDefs defs = ADefs;
  std::vector<std::pair<String, TFieldDef*>> flat;
  Flatten(defs, String(), flat);
  for (size_t i = 0; i < flat.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameText(flat[i].first, flat[j].first)) DatabaseError(u"Duplicate field name '" + flat[i].first + u"'", this);
  // The fields the open binds: the dataset's own (those it did not make itself) or else one per
  // definition; only theirs take room in the record.
  bool ownFields = false;
  Integer recordSize = 0;
  for (TField* f : FFields) {
    if (f->Owner() == this) continue;
    ownFields = true;
    if (f->FieldKind() != fkData) continue;
    if (std::none_of(flat.begin(), flat.end(), [&](const auto& AP) { return SameText(AP.first, f->FieldName()); }))
      DatabaseError(u"Field '" + f->FieldName() + u"' not found", this);
    if (!f->IsBlob()) recordSize = GrowRecordSize(recordSize, Int64(f->DataSize()) + 1, this);
  }
  for (auto& [name, def] : flat) {
    if (def->Size > 0) CheckFieldSize(def->Size, name);
    TField* f = CreateFieldOfType(def->DataType, nullptr);
    if (!f) DatabaseError(u"Field '" + name + u"' is of an unknown type", this);
    const TScopeExit freeField([f] { TComponent::Free(f); });
    if (def->Size > 0) f->FSize = def->Size;
    if (!ownFields && !f->IsBlob()) recordSize = GrowRecordSize(recordSize, Int64(f->DataSize()) + 1, this);
  }
}

void TDataSet::SetObjectView(bool AValue) {
  CheckInactive();
  FObjectView = AValue;
}

void TDataSet::DestroyFields() {
  std::vector<TField*> fields(FFields.begin(), FFields.end());
  FFields.Clear();
  for (TField* f : fields) {
    f->FDataSet = nullptr;
    if (f->Owner() == this) TComponent::Free(f);
  }
  DataEvent(deFieldListChange, 0);
}

void TDataSet::BindFields(bool ABinding) {
  FCalcFieldsSize = 0;
  FBlobFieldCount = 0;
  FInternalCalcFields = false;
  std::vector<std::pair<String, TFieldDef*>> flat;
  Flatten(FFieldDefs, String(), flat);
  for (TField* f : FFields) {
    if (!ABinding) {
      f->FFieldNo = 0;
      f->FOffset = 0;
      continue;
    }
    // A Variant is an object, not bytes: only a source that keeps Variants stores it, and the
    // calculated area (copied as bytes) never holds one.
    if (f->FDataType == ftVariant && (f->FFieldKind != fkData || !KeepsVariantValues()))
      DatabaseError(u"Field '" + f->DisplayName() + u"' is of an unknown type", this);
    if (f->FFieldKind == fkCalculated || f->FFieldKind == fkLookup) {
      f->FFieldNo = -1;
      f->FOffset = FCalcFieldsSize;
      FCalcFieldsSize = GrowRecordSize(FCalcFieldsSize, Int64(f->DataSize()) + 1, this);
      continue;
    }
    auto it = std::find_if(flat.begin(), flat.end(), [&](const auto& AP) { return SameText(AP.first, f->FieldName()); });
    if (it == flat.end()) DatabaseError(u"Field '" + f->FieldName() + u"' not found", this);
    f->FFieldNo = it->second->FieldNo;
    if (it->second->InternalCalcField) FInternalCalcFields = true;
    if (f->IsBlob()) f->FOffset = FBlobFieldCount++;
  }
}

std::vector<TField*> TDataSet::FieldsByNames(const String& AFieldNames) const {
  std::vector<TField*> fields;
  for (const String& n : SplitNames(AFieldNames)) fields.push_back(FFields.FieldByName(n));
  return fields;
}

// ---- opening and closing

void TDataSet::SetActive(bool AValue) {
  // An open asked for while the dataset opens (by a handler its opening calls) is the open under
  // way: opened again, it would read its records twice, or ask again without end.
  if (AValue && FState == dsInactive && !FOpeningCursor) {
    DoBeforeOpen();
    FEnableEvent = deLayoutChange;
    FInternalCalcFields = false;
    // AfterOpen or AfterScroll may free the dataset (its form closed for good): nothing of it is
    // touched afterwards.
    const TComponentWatch<TDataSet> self(this);
    {
      FOpeningCursor = true;
      TScopeExit complete([this, &self] {
        if (!self) return;  // a handler of the open or of the first records' read freed it
        FOpeningCursor = false;
        if (FState != dsOpening) OpenCursorComplete();
      });
      OpenCursor(false);
    }
    if (!self) return;
    FModified = false;
  } else if (!AValue && (FState != dsInactive || FInternalOpenComplete)) {
    // The state may be inactive already with the records still open: the close was told to the links
    // and given up there (a handler freed the dataset, and its end closes it now).
    if (!Destroying()) CheckNoRecordInWork();
    if (!Destroying()) DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    // AfterClose may free the dataset (its form closed for good): nothing of it is touched then.
    if (!Destroying() && !Survives(this, [this] { DoAfterClose(); })) return;
    FModified = false;
  }
}

void TDataSet::OpenCursor(bool AInfoQuery) {
  if (AInfoQuery) InternalInitFieldDefs();
  else if (FState != dsOpening) DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  ++FCursorOpenings;
  FDefaultFields = FieldCount() == 0;
  InternalOpen();
  FInternalOpenComplete = true;
  FCalcBuffer = FOwnCalcBuffer = AllocRecordBuffer();
  FScanBuffer = AllocRecordBuffer();
  FKeyBuffer = AllocRecordBuffer();
  InternalInitRecord(FKeyBuffer);
  ClearCalcFields(FKeyBuffer);
  ClearBuffers();
  UpdateBufferCount();
  FBOF = true;
}

void TDataSet::OpenCursorComplete() {
  const TComponentWatch<TDataSet> self(this);
  TScopeExit finish([this, &self] {
    if (!self) return;  // freed by a handler of the first records' read
    if (FInternalOpenComplete) {
      SetState(dsBrowse);
      if (!Survives(this, [this] { DoAfterOpen(); })) return;
      if (!IsEmpty()) DoAfterScroll();
    } else {
      SetState(dsInactive);
      CloseCursor();
    }
  });
  if (FState == dsOpening) DoInternalOpen();
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  SetBufListSize(0);
  // The calculation buffer may be a record's lent to it (the dataset freed while it calculates).
  if (FOwnCalcBuffer) FreeRecordBuffer(FOwnCalcBuffer);
  FOwnCalcBuffer = nullptr;
  if (FScanBuffer) FreeRecordBuffer(FScanBuffer);
  if (FKeyBuffer) FreeRecordBuffer(FKeyBuffer);
  FCalcBuffer = nullptr;
  FScanBuffer = nullptr;
  FKeyBuffer = nullptr;
  FSavedKey.clear();
  ClearBuffers();
  InternalClose();  // also after a failed open: what it made is undone
}

// ---- state

void TDataSet::SetState(TDataSetState AValue) {
  if (FState == AValue) return;
  FState = AValue;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState AValue) {
  const TDataSetState old = FState;
  FState = AValue;
  ++FDisableCount;
  return old;
}

void TDataSet::RestoreState(TDataSetState AValue) {
  FState = AValue;
  --FDisableCount;
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(u"Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(u"Cannot perform this operation on an open dataset", this);
}

void TDataSet::SetFiltered(bool AValue) {
  if (!Active()) {
    FFiltered = AValue;
    return;
  }
  if (!LeavesEditAlive(*this)) return;
  if (FFiltered == AValue) return;
  FFiltered = AValue;
  First();
}

bool TDataSet::IsEmpty() const { return !Active() || FRecordCount == 0; }

bool TDataSet::IsLinkedTo(TDataSource* ADataSource) const {
  for (TDataSource* s = ADataSource; s != nullptr;) {
    TDataSet* ds = s->DataSet();
    if (ds == nullptr) return false;
    if (ds == this) return true;
    s = ds->GetDataSource();
  }
  return false;
}

// ---- data events and controls

void TDataSet::LetGoBlobStreams(bool AAll) noexcept {
  std::erase_if(FBlobStreams, [AAll](TDataSetBlobStream* AStream) {
    if (!AAll && AStream->FMode == bmRead) return false;
    AStream->FBuffer = nullptr;
    return true;
  });
}

void TDataSet::LetGoBlobStreamsOver(TRecordBuffer ABuffer) noexcept {
  std::erase_if(FBlobStreams, [ABuffer](TDataSetBlobStream* AStream) {
    if (AStream->FBuffer != ABuffer) return false;
    AStream->FBuffer = nullptr;
    return true;
  });
}

void TDataSet::DataEvent(TDataEvent AEvent, NativeInt AInfo) {
  // A blob stream kept past its record's edit would write into a buffer that holds another record by
  // now (or, once closed, into freed memory).
  if (AEvent == deUpdateState && FState != dsEdit && FState != dsInsert)
    LetGoBlobStreams(FState == dsInactive);
  switch (AEvent) {
    case deFieldChange: {
      TField* field = reinterpret_cast<TField*>(AInfo);
      if (field->FFieldKind == fkData || field->FFieldKind == fkInternalCalc) FModified = true;
      if (FState != dsSetKey) {
        if (field->FFieldKind == fkData && FAutoCalcFields && FCalcFieldsSize != 0 && ActiveBuffer())
          CalculateFields(ActiveBuffer());
        if (field->OnChange) RunHandlers([field] { field->Change(); });
      }
      break;
    }
    case deLayoutChange:
      FEnableEvent = deLayoutChange;
      break;
    default:
      break;
  }
  if (!ControlsDisabled() && FState != dsBlockRead) {
    // The links run their controls' and their details' handlers: before a step the controls write
    // their pending values and the details post their pending records, after a move the details
    // follow the new record. Any of them may free this dataset (the form that holds it closed for
    // good), which gives up the step that told them, as a Before handler's would: nothing of the
    // dataset is touched afterwards, neither here nor by the step.
    if (!WalkDataSources([&](TDataSource* ASource) { ASource->DataEvent(AEvent, AInfo); }))
      vcl::Abort();
    if (AEvent == deDataSetScroll || AEvent == deDataSetChange)
      for (Integer i = 0; i < FFields.Count(); ++i) {
        // The type test first: a move must not pay for a class test of every field.
        TField* field = FFields.Fields(i);
        if (field->DataType() != ftDataSet) continue;
        auto* f = dynamic_cast<TDataSetField*>(field);
        if (!f || !f->FNestedDataSet || !f->FNestedDataSet->Active()) continue;
        TDataSet* nested = f->FNestedDataSet;
        RunHandlers([nested] { nested->DataEvent(deParentScroll, 0); });
      }
  } else if ((AEvent == deUpdateState && FState == dsInactive) || AEvent == deLayoutChange) {
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
  if (FDisableCount == 1) NotifyDisabledState(false);
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  --FDisableCount;
  if (FDisableCount != 0) return;
  // The controls' handlers may free the dataset (its form closed for good): the events raise EAbort
  // then, which ends the step that enables the controls again (a guard's clean-up passes it on, or
  // drops it while another failure leaves).
  NotifyDisabledState(true);
  if (FState != FDisableState) DataEvent(deUpdateState, 0);
  if (FState != dsInactive && FDisableState != dsInactive) DataEvent(FEnableEvent, 0);
}

void TDataSet::NotifyDisabledState(bool AEnabled) {
  // Past the disabled check of DataEvent: this is the one event the links hear while disabled.
  if (!WalkDataSources([&](TDataSource* ASource) { ASource->DataEvent(deDisabledStateChange, AEnabled ? 1 : 0); }))
    vcl::Abort();
}

template <class TVisit>
bool TDataSet::WalkDataSources(TVisit&& AVisit) {
  if (FDataSources.empty()) return true;
  // Over the sources as the walk began: a handler may free a form with its source (or add one), and
  // a source that left meanwhile is passed over without the next one being skipped. A handler that
  // frees this dataset ends the walk.
  const TComponentWatch<TDataSet> self(this);
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* s : sources) {
    if (!self) return false;
    if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end()) AVisit(s);
  }
  return static_cast<bool>(self);
}

void TDataSet::RegisterDataSource(TDataSource* ADataSource) {
  FDataSources.push_back(ADataSource);
  UpdateBufferCount();
}

void TDataSet::UnRegisterDataSource(TDataSource* ADataSource) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), ADataSource), FDataSources.end());
}

// ---- the buffer window

TRecordBuffer TDataSet::ActiveBuffer() const {
  if (FBuffers.empty()) return nullptr;
  return FBuffers[static_cast<size_t>(FActiveRecord)];
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::SetBufListSize(Integer AValue) {
  if (AValue <= 0) {
    LetGoBlobStreams(true);
    for (TRecordBuffer& b : FBuffers) FreeRecordBuffer(b);
    FBuffers.clear();
    FBufferCount = 0;
    ClearBuffers();
    return;
  }
  if (AValue == FBufferCount && !FBuffers.empty()) return;
  if (AValue > FBufferCount) {
    FBuffers.reserve(static_cast<size_t>(AValue) + 1);
    while (FBuffers.size() < static_cast<size_t>(AValue) + 1) FBuffers.push_back(AllocRecordBuffer());
  } else {
    // The active record stays in the smaller window: records before it leave first.
    if (FActiveRecord > AValue - 1) {
      const Integer drop = FActiveRecord - (AValue - 1);
      std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.begin() + FRecordCount);
      FRecordCount -= drop;
      FActiveRecord -= drop;
      FCurrentRecord = FCurrentRecord >= drop ? FCurrentRecord - drop : -1;
    }
    if (FRecordCount > AValue) {
      if (FCurrentRecord >= AValue) FCurrentRecord = -1;
      FRecordCount = AValue;
    }
    while (FBuffers.size() > static_cast<size_t>(AValue) + 1) {
      LetGoBlobStreamsOver(FBuffers.back());
      FreeRecordBuffer(FBuffers.back());
      FBuffers.pop_back();
    }
  }
  FBufferCount = AValue;
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen() || !FCalcBuffer) return;
  Integer count = 1;
  for (TDataSource* s : FDataSources)
    for (TDataLink* l : s->FDataLinks) count = std::max(count, l->FBufferCount);
  if (count == FBufferCount) return;
  SetBufListSize(count);
  GetNextRecords();
  if (FRecordCount > 0 && FRecordCount < FBufferCount) {
    GetPriorRecords();  // room left at the end: records before the first fill it
    CursorPosChanged();
  }
  for (TDataSource* s : FDataSources)
    for (TDataLink* l : s->FDataLinks) l->UpdateRange();
}

void TDataSet::SetCurrentRecord(Integer AIndex) {
  if (FCurrentRecord == AIndex) return;
  TRecordBuffer b = FBuffers[static_cast<size_t>(AIndex)];
  switch (GetBookmarkFlag(b)) {
    case bfCurrent: case bfInserted: InternalSetToRecord(b); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  FCurrentRecord = AIndex;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  const bool ok = GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], mode, true) == grOK;
  if (!ok) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else if (FRecordCount < FBufferCount) {
    ++FRecordCount;
  } else {
    // The window is full: the first buffer becomes the spare.
    std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.begin() + FRecordCount + 1);
  }
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  const bool ok = GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], gmPrior, true) == grOK;
  if (!ok) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    // The spare moves to the front; a full window drops its last record into the spare's place.
    std::rotate(FBuffers.begin(), FBuffers.begin() + FRecordCount, FBuffers.begin() + FRecordCount + 1);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

Integer TDataSet::GetNextRecords() {
  Integer n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

Integer TDataSet::GetPriorRecords() {
  Integer n = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

void TDataSet::Resync(TResyncMode AMode) {
  if (FBuffers.empty()) return;  // no window: nothing to re-read
  TRecordBuffer spare = FBuffers[static_cast<size_t>(FRecordCount)];
  if (AMode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError(u"Record not found", this);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  Integer count = (AMode & rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  // The record just read becomes the only one of the window, then the window is filled around it.
  std::swap(FBuffers[0], FBuffers[static_cast<size_t>(FRecordCount)]);
  ActivateBuffers();
  const TComponentWatch<TDataSet> self(this);  // a calculation or filter handler may free it
  TScopeExit changed([this, &self] {
    if (self) DataEvent(deDataSetChange, 0);
  });
  while (count > 0 && GetPriorRecord()) --count;
  GetNextRecords();
  GetPriorRecords();
}

bool TDataSet::GetCurrentRecord(TRecordBuffer ABuffer) {
  if (IsEmpty() || !ActiveBuffer()) return false;
  UpdateCursorPos();
  return GetRecord(ABuffer, gmCurrent, false) == grOK;
}

TRecordBuffer TDataSet::GetActiveRecBuf() const {
  switch (FState) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: case dsNewValue: case dsOldValue: case dsCurValue: return ActiveBuffer();
    case dsCalcFields: case dsInternalCalc: return FCalcBuffer;
    case dsFilter: return FFilterBuffer;
    case dsSetKey: return FKeyBuffer;
    default: return nullptr;
  }
}

// ---- calculated fields and filtering

void TDataSet::GetCalcFields(TRecordBuffer ABuffer) {
  if (FCalcFieldsSize > 0 || FInternalCalcFields) CalculateFields(ABuffer);
}

void TDataSet::CalculateFields(TRecordBuffer ABuffer) {
  const TRecordBuffer oldCalc = FCalcBuffer;
  FCalcBuffer = ABuffer;
  if (FState == dsInternalCalc) return;
  const TDataSetState old = SetTempState(dsCalcFields);
  // A handler may free the dataset (its form closed for good): the read is then given up with
  // EAbort and nothing of the dataset is put back.
  const TComponentWatch<TDataSet> self(this);
  TScopeExit restore([this, &self, old, oldCalc] {
    if (!self) return;
    RestoreState(old);
    if (oldCalc) FCalcBuffer = oldCalc;
  });
  ClearCalcFields(ABuffer);
  for (TField* f : FFields) {
    if (f->FFieldKind != fkLookup) continue;
    f->CalcLookupValue();  // the lookup dataset's handlers run
    if (!self) vcl::Abort();
  }
  DoOnCalcFields();
}

bool TDataSet::RecordFilterAccepts(TRecordBuffer ABuffer) {
  if (!FFiltered || !OnFilterRecord) return true;
  const bool modified = FModified;
  const TRecordBuffer oldFilter = FFilterBuffer;
  FFilterBuffer = ABuffer;
  const TDataSetState old = SetTempState(dsFilter);
  // A handler may free the dataset (its form closed for good): the read is then given up with
  // EAbort and nothing of the dataset is put back.
  const TComponentWatch<TDataSet> self(this);
  TScopeExit restore([this, &self, old, oldFilter, modified] {
    if (!self) return;
    RestoreState(old);
    FFilterBuffer = oldFilter;
    if (modified) FModified = true;
  });
  bool accept = true;
  OnFilterRecord(this, accept);
  if (!self) vcl::Abort();
  return accept;
}

// ---- navigation

void TDataSet::First() { MoveToEnd(true); }

void TDataSet::Last() { MoveToEnd(false); }

void TDataSet::MoveToEnd(bool AFirst) {
  if (!LeavesEditAlive(*this)) return;
  DoBeforeScroll();
  const TBookmark shown = GetBookmark();
  ClearBuffers();
  bool moved = false;
  const TComponentWatch<TDataSet> self(this);  // a calculation or filter handler may free it
  TScopeExit done([this, AFirst, &moved, &self] {
    if (!self) return;
    if (moved) (AFirst ? FBOF : FEOF) = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
  });
  try {
    if (AFirst) {
      InternalFirst();
      GetNextRecords();
    } else {
      InternalLast();
      GetPriorRecords();
    }
    moved = true;
  } catch (...) {
    // A source that fails while it moves (its connection lost) would leave the window cleared: the
    // dataset would look empty, and an Edit there would add a record. It shows the record it was
    // on instead, as far as the source can read it again.
    if (self && !shown.empty()) {
      try {
        InternalGotoBookmark(shown.data());
        Resync(rmExact | rmCenter);
      } catch (const std::exception&) {
        // the move's failure is the one passed on
      }
    }
    throw;
  }
}

Integer TDataSet::MoveBy(Integer ADistance) {
  if (!LeavesEditAlive(*this)) return 0;
  Integer result = 0;
  DoBeforeScroll();
  if ((ADistance > 0 && !FEOF) || (ADistance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    const Integer oldRecordCount = FRecordCount;
    Integer scrolled = 0;  // how far the records moved inside the window (negative: towards its start)
    const TComponentWatch<TDataSet> self(this);  // a calculation or filter handler may free it
    TScopeExit done([&] {
      if (!self) return;
      if (FRecordCount != oldRecordCount) DataEvent(deDataSetChange, 0);
      else DataEvent(deDataSetScroll, scrolled);
      DoAfterScroll();
    });
    for (; ADistance > 0; --ADistance, ++result) {
      if (FActiveRecord < FRecordCount - 1) {
        ++FActiveRecord;
      } else {
        const Integer shift = FRecordCount < FBufferCount ? 0 : 1;
        if (!GetNextRecord()) {
          FEOF = true;
          break;
        }
        scrolled -= shift;
        FActiveRecord = FRecordCount - 1;
      }
    }
    for (; ADistance < 0; ++ADistance, --result) {
      if (FActiveRecord > 0) {
        --FActiveRecord;
      } else {
        const Integer shift = FRecordCount < FBufferCount ? 0 : 1;
        if (!GetPriorRecord()) {
          FBOF = true;
          break;
        }
        scrolled += shift;
        FActiveRecord = 0;
      }
    }
  }
  return result;
}

// ---- bookmarks and searching

bool TDataSet::BookmarkAvailable() {
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() const {
  auto* self = const_cast<TDataSet*>(this);
  if (!self->BookmarkAvailable() || FBookmarkSize <= 0) return {};
  TBookmark b(static_cast<size_t>(FBookmarkSize));
  self->GetBookmarkData(ActiveBuffer(), b.data());
  return b;
}

void TDataSet::GotoBookmark(const TBookmark& ABookmark) {
  if (ABookmark.empty()) return;
  // A bookmark of another length (cut short, or another kind of dataset's) names no record here; it
  // is refused before anything is read from it.
  if (ABookmark.size() != static_cast<size_t>(FBookmarkSize)) DatabaseError(u"Record not found", this);
  if (!LeavesEditAlive(*this)) return;
  DoBeforeScroll();
  InternalGotoBookmark(ABookmark.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

Integer TDataSet::FindRecordWhere(const std::function<bool()>& AMatch) {
  // Reads the records through the protocol into the scan buffer, leaving the window alone.
  CursorPosChanged();
  InternalFirst();
  Integer index = 0;
  while (GetRecord(FScanBuffer, gmNext, false) == grOK) {
    bool match = true;
    {
      const TRecordBuffer oldFilter = FFilterBuffer;
      FFilterBuffer = FScanBuffer;
      const TDataSetState old = SetTempState(dsFilter);
      TScopeExit restore([this, old, oldFilter] {
        RestoreState(old);
        FFilterBuffer = oldFilter;
      });
      match = AMatch();
    }
    if (match) return index;
    ++index;
  }
  CursorPosChanged();
  return -1;
}

Integer TDataSet::FindRecordByKeys(const std::vector<TField*>& AKeys, const Variant& AValues, TLocateOptions AOptions) {
  return FindRecordWhere([&] {
    for (size_t k = 0; k < AKeys.size(); ++k)
      if (!MatchValue(AKeys[k]->AsVariant(), KeyAt(AValues, k, AKeys.size()), AOptions)) return false;
    return true;
  });
}

void TDataSet::GotoScanRecord() {
  TBookmark b(static_cast<size_t>(FBookmarkSize));
  GetBookmarkData(FScanBuffer, b.data());
  DoBeforeScroll();
  InternalGotoBookmark(b.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

bool TDataSet::Locate(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  if (!LeavesEditAlive(*this)) return false;
  const std::vector<TField*> keys = FieldsByNames(AKeyFields);
  if (FindRecordByKeys(keys, AKeyValues, AOptions) < 0) return false;
  GotoScanRecord();
  return true;
}

// ---- searching by key

void TDataSet::BeginKeyEntry(bool AClear) {
  if (!LeavesEditAlive(*this)) return;
  if (AClear) {
    InternalInitRecord(FKeyBuffer);
    ClearCalcFields(FKeyBuffer);
  }
  // Remember the key as it stands: Cancel puts it back.
  FSavedKey.clear();
  const TDataSetState old = SetTempState(dsSetKey);
  {
    TScopeExit restore([this, old] { RestoreState(old); });
    for (TField* f : FFields) {
      if (f->FieldNo() <= 0 || f->IsBlob()) continue;
      TValueBuffer v;
      if (!GetFieldData(f, v)) v.clear();
      FSavedKey.emplace_back(f, std::move(v));
    }
  }
  SetState(dsSetKey);
  DataEvent(deDataSetChange, 0);
}

void TDataSet::SetKey() { BeginKeyEntry(true); }

void TDataSet::EditKey() { BeginKeyEntry(false); }

void TDataSet::KeyValues(std::vector<TField*>& AFields, std::vector<Variant>& AValues) {
  const TDataSetState old = SetTempState(dsSetKey);
  TScopeExit restore([this, old] { RestoreState(old); });
  for (TField* f : FFields) {
    if (f->FieldNo() <= 0 || f->IsBlob() || f->IsNull()) continue;
    AFields.push_back(f);
    AValues.push_back(f->AsVariant());
  }
}

bool TDataSet::GotoKey() {
  if (!LeavesEditAlive(*this)) return false;
  std::vector<TField*> fields;
  std::vector<Variant> values;
  KeyValues(fields, values);
  if (fields.empty()) DatabaseError(u"No key values given", this);
  const Variant key = values.size() == 1 ? values[0] : VarArrayOf(values);
  if (FindRecordByKeys(fields, key, 0) < 0) return false;
  GotoScanRecord();
  return true;
}

void TDataSet::GotoNearest() {
  if (!LeavesEditAlive(*this)) return;
  std::vector<TField*> fields;
  std::vector<Variant> values;
  KeyValues(fields, values);
  if (fields.empty()) DatabaseError(u"No key values given", this);
  const Integer found = FindRecordWhere([&] {
    // The record's values against the key, field by field: the first difference decides.
    for (size_t k = 0; k < fields.size(); ++k) {
      const Variant v = fields[k]->AsVariant();
      if (VarIsNull(v)) return false;  // no value sorts first
      const TVariantRelationship r = VarCompareValue(v, values[k]);
      if (r == vrGreaterThan) return true;
      if (r != vrEqual) return false;
    }
    return true;
  });
  if (found >= 0) GotoScanRecord();
  else Last();
}

void TDataSet::GetDetailDataSets(std::vector<TDataSet*>& AList) const {
  for (TDataSource* s : FDataSources)
    for (TDataLink* l : s->FDataLinks)
      if (auto* d = dynamic_cast<TDetailDataLink*>(l))
        if (TDataSet* ds = d->DetailDataSet(); ds && std::find(AList.begin(), AList.end(), ds) == AList.end())
          AList.push_back(ds);
}

void TDataSet::SetDataSetField(TDataSetField* AField) {
  if (AField == FDataSetField) return;
  CheckInactive();
  if (AField) {
    if (AField->DataSet() == this) DatabaseError(u"Circular references are not permitted", this);
    if (AField->FNestedDataSet) DatabaseError(u"Field '" + AField->DisplayName() + u"' shows another dataset", this);
  }
  if (FDataSetField) FDataSetField->FNestedDataSet = nullptr;
  FDataSetField = AField;
  if (AField) AField->FNestedDataSet = this;
}

void TDataSet::GetFieldList(std::vector<TField*>& AList, const String& AFieldNames) const {
  AList.clear();
  AList = FieldsByNames(AFieldNames);
}

Variant TDataSet::Lookup(const String& AKeyFields, const Variant& AKeyValues, const String& AResultFields) {
  if (!LeavesEditAlive(*this)) return Variant();
  const std::vector<TField*> keys = FieldsByNames(AKeyFields);
  const std::vector<TField*> results = FieldsByNames(AResultFields);
  if (FindRecordByKeys(keys, AKeyValues, 0) < 0) return Null();
  CursorPosChanged();
  const TRecordBuffer oldFilter = FFilterBuffer;
  FFilterBuffer = FScanBuffer;
  const TDataSetState old = SetTempState(dsFilter);
  TScopeExit restore([this, old, oldFilter] {
    RestoreState(old);
    FFilterBuffer = oldFilter;
  });
  if (results.size() == 1) return results[0]->AsVariant();
  std::vector<Variant> values;
  for (TField* f : results) values.push_back(f->AsVariant());
  return VarArrayOf(values);
}

Variant TDataSet::FieldValues(const String& AFieldNames) const {
  const std::vector<TField*> fields = FieldsByNames(AFieldNames);
  if (fields.size() == 1) return fields[0]->AsVariant();
  std::vector<Variant> values;
  for (TField* f : fields) values.push_back(f->AsVariant());
  return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const String& AFieldNames, const Variant& AValue) {
  const std::vector<TField*> fields = FieldsByNames(AFieldNames);
  for (size_t i = 0; i < fields.size(); ++i) fields[i]->SetAsVariant(KeyAt(AValue, i, fields.size()));
}

// ---- editing

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  if (!LeavesEditAlive(*this)) return;
  if (!CanModify()) DatabaseError(u"Cannot modify a read-only dataset", this);
  if (FRecordCount == 0) {
    Append();
    return;
  }
  UpdateCursorPos();
  DoBeforeEdit();
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::DoInsertAppend(bool AAppend) {
  if (!LeavesEditAlive(*this)) return;
  if (!CanModify()) DatabaseError(u"Cannot modify a read-only dataset", this);
  DoBeforeInsert();
  DoBeforeScroll();
  if (!AAppend) {
    TBookmark before;
    if (FRecordCount > 0) {
      UpdateCursorPos();
      before.resize(static_cast<size_t>(FBookmarkSize));
      GetBookmarkData(ActiveBuffer(), before.data());
      // The spare takes the active slot; the records from there on move one down (a full window
      // drops its last one).
      std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FRecordCount,
                  FBuffers.begin() + FRecordCount + 1);
    }
    InitRecord(ActiveBuffer());
    if (FRecordCount == 0) {
      SetBookmarkFlag(ActiveBuffer(), bfBOF);
    } else {
      SetBookmarkData(ActiveBuffer(), before.data());
      FBOF = false;
    }
    if (FRecordCount < FBufferCount) ++FRecordCount;
  } else {
    ClearBuffers();
    InternalLast();
    GetPriorRecords();
    if (FRecordCount == 0) {
      FRecordCount = 1;
      FActiveRecord = 0;
    } else if (FRecordCount == FBufferCount) {
      std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.begin() + FRecordCount + 1);
      FActiveRecord = FRecordCount - 1;
    } else {
      FActiveRecord = FRecordCount;
      ++FRecordCount;
    }
    InitRecord(ActiveBuffer());
    SetBookmarkFlag(ActiveBuffer(), bfEOF);
    FBOF = false;
    FEOF = true;
  }
  CursorPosChanged();
  InternalInsert();
  SetState(dsInsert);
  {
    // OnNewRecord may also free the dataset (its form closed for good), which gives up the step.
    const TComponentWatch<TDataSet> self(this);
    TScopeExit undo([this, &self] {
      // OnNewRecord failed: the state stays dsInsert with the new record as the handler left it (a
      // cancel would lose what the handler did), and the controls are shown the window holding it.
      // It is not read again: that would put a stored record into the new record's buffer, which a
      // post then stores as a copy.
      if (self) DataEvent(deDataSetChange, 0);
    });
    RunHandlers([this] { DoOnNewRecord(); });
    undo.Dismiss();
  }
  FModified = false;
  DataEvent(deDataSetChange, 0);
  // AfterInsert may free the dataset (its form closed for good): then there is no scroll to tell.
  if (!Survives(this, [this] { DoAfterInsert(); })) return;
  DoAfterScroll();
}

void TDataSet::DoInsertAppendRecord(const std::vector<Variant>& AValues, bool AAppend) {
  // The values are set on a new record in the edit states and posted through InternalAddRecord. A
  // record that cannot be stored (a value or a required field refused, the source refusing) leaves
  // nothing pending: the new record is dropped and the dataset shows the records it had. A handler
  // that frees the dataset (its form closed for good) gives the step up: AfterInsert here, BeforePost
  // by its EAbort, which drops nothing of the freed dataset.
  const TComponentWatch<TDataSet> self(this);
  DoInsertAppend(AAppend);
  if (!self) vcl::Abort();
  TScopeExit drop([this, &self] {
    if (self) Cancel();
  });
  SetFields(AValues);
  if (!ReadyToPost()) return;
  CheckOperation([this, AAppend] { InternalAddRecord(ActiveBuffer(), AAppend); }, OnPostError);
  drop.Dismiss();
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
}

void TDataSet::SetFields(const std::vector<Variant>& AValues) {
  if (!InEditModes(FState)) DatabaseError(u"Dataset not in edit or insert mode", this);
  for (size_t i = 0; i < AValues.size() && i < static_cast<size_t>(FieldCount()); ++i)
    if (AValues[i].VarType() != varEmpty) Fields(static_cast<Integer>(i)).SetAsVariant(AValues[i]);
}

void TDataSet::ClearFields() {
  if (!InEditModes(FState)) DatabaseError(u"Dataset not in edit or insert mode", this);
  DataEvent(deCheckBrowseMode, 0);
  for (TField* f : FFields)
    if (f->FFieldKind == fkData && !f->ReadOnly()) f->Clear();
}

bool TDataSet::ReadyToPost() {
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  if (FState != dsEdit && FState != dsInsert) return false;
  CheckRequiredFields();
  return true;
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : FFields)
    if (f->Required() && !f->ReadOnly() && f->FFieldKind == fkData && f->IsNull())
      DatabaseError(u"Field '" + f->DisplayName() + u"' must have a value", this);
}

void TDataSet::Post() {
  UpdateRecord();
  if (FState == dsSetKey) {
    // The key entered stays for GotoKey and GotoNearest.
    DataEvent(deCheckBrowseMode, 0);
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
    return;
  }
  if (FState != dsEdit && FState != dsInsert) return;
  CheckNoRecordInWork();
  if (!ReadyToPost()) return;
  CheckOperation([this] { RunRecordOperation([this] { InternalPost(); }); }, OnPostError);
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState == dsSetKey) {
    // The key goes back to what it was when the entry started.
    {
      const TDataSetState old = SetTempState(dsSetKey);
      TScopeExit restore([this, old] { RestoreState(old); });
      // Only what was changed is written back: a source that takes no key values is never asked to.
      for (auto& [f, v] : FSavedKey) {
        TValueBuffer now;
        if (!GetFieldData(f, now)) now.clear();
        if (now != v) SetFieldData(f, v);
      }
    }
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
    return;
  }
  if (FState != dsEdit && FState != dsInsert) return;
  CheckNoRecordInWork();
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync(0);
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  CheckNoRecordInWork();
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (!CanModify()) DatabaseError(u"Cannot modify a read-only dataset", this);
  if (FRecordCount == 0) DatabaseError(u"Cannot perform this operation on an empty dataset", this);
  DataEvent(deCheckBrowseMode, 0);
  // The record to delete is the one shown now. A handler below that moves to another record or reads
  // the records again (a search, a refresh) gives up the delete: no other record goes in its place.
  const TBookmark asked = GetBookmark();
  const Integer openings = FCursorOpenings;
  DoBeforeDelete();
  DoBeforeScroll();
  // BeforeDelete or BeforeScroll may have closed the dataset: there is no record left to delete.
  if (FState == dsInactive) return;
  if (FCursorOpenings != openings || GetBookmark() != asked) return;
  UpdateCursorPos();
  CheckOperation([this] { RunRecordOperation([this] { InternalDelete(); }); }, OnDeleteError);
  SetState(dsBrowse);
  Resync(0);
  // AfterDelete may free the dataset (its form closed for good): then there is no scroll to tell.
  if (!Survives(this, [this] { DoAfterDelete(); })) return;
  DoAfterScroll();
}

// A filter or calculation handler reads the record it is shown. Moving the cursor, changing the
// records or closing the dataset from it would pull the records from under the read that asked,
// which reads on by position and writes into the record's buffer: refused.
void TDataSet::CheckNoRecordInWork() const {
  if (FState == dsFilter)
    DatabaseError(u"Cannot move, change or close a dataset while it filters a record", this);
  if (FState == dsCalcFields || FRecordComputations > 0)
    DatabaseError(u"Cannot move, change or close a dataset while it calculates a record", this);
  if (FRecordOperations > 0)
    DatabaseError(u"Cannot move, change or close a dataset while it posts or deletes a record", this);
  if (FFieldValidations > 0)
    DatabaseError(u"Cannot move, change or close a dataset while a field validates its value", this);
}

void TDataSet::RunRecordOperation(const std::function<void()>& AOperation) {
  // A handler the operation runs may free the dataset (its form closed for good): the operation
  // then ends with EAbort, and nothing of the freed dataset is touched on the way out.
  const TComponentWatch<TDataSet> self(this);
  ++FRecordOperations;
  TScopeExit held([this, &self] {
    if (self) --FRecordOperations;
  });
  AOperation();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  CheckNoRecordInWork();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit: case dsInsert:
      UpdateRecord();
      if (FModified) Post();
      else Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (!InEditModes(FState)) DatabaseError(u"Dataset not in edit or insert mode", this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Refresh() {
  if (!LeavesEditAlive(*this)) return;
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  DoAfterRefresh();
}

void TDataSet::InitRecord(TRecordBuffer ABuffer) {
  InternalInitRecord(ABuffer);
  ClearCalcFields(ABuffer);
  SetBookmarkFlag(ABuffer, bfInserted);
}

void TDataSet::ClearCalcFields(TRecordBuffer ABuffer) {
  if (FCalcFieldsSize > 0) std::memset(ABuffer + GetRecordSize(), 0, static_cast<size_t>(FCalcFieldsSize));
}

// ---- the in-memory record list: the default overridables

Byte* TDataSet::StoreTail(TRecordBuffer ABuffer) const { return ABuffer + FStoreRecordSize + FCalcFieldsSize; }

TRecordBuffer TDataSet::AllocRecordBuffer() {
  auto* b = new Byte[static_cast<size_t>(FStoreBufSize)]();
  auto* blobs = new std::vector<TBytes>(static_cast<size_t>(FBlobFieldCount));
  WriteAt(StoreTail(b) + kTailBlobs, blobs);
  WriteAt<Integer>(StoreTail(b) + kTailHint, -1);
  return b;
}

void TDataSet::FreeRecordBuffer(TRecordBuffer& ABuffer) {
  if (!ABuffer) return;
  delete ReadAt<std::vector<TBytes>*>(StoreTail(ABuffer) + kTailBlobs);
  delete[] ABuffer;
  ABuffer = nullptr;
}

Integer TDataSet::GetRecordSize() { return FStoreRecordSize; }

void TDataSet::GetBookmarkData(TRecordBuffer ABuffer, void* AData) {
  std::memcpy(AData, StoreTail(ABuffer) + kTailId, sizeof(Integer));
}

void TDataSet::SetBookmarkData(TRecordBuffer ABuffer, const void* AData) {
  std::memcpy(StoreTail(ABuffer) + kTailId, AData, sizeof(Integer));
  WriteAt<Integer>(StoreTail(ABuffer) + kTailHint, -1);
}

TBookmarkFlag TDataSet::GetBookmarkFlag(TRecordBuffer ABuffer) {
  return static_cast<TBookmarkFlag>(StoreTail(ABuffer)[kTailFlag]);
}

void TDataSet::SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) {
  StoreTail(ABuffer)[kTailFlag] = static_cast<Byte>(AValue);
}

void TDataSet::InternalFirst() { FStore->Position = -1; }

void TDataSet::InternalLast() { FStore->Position = FStore->Count(); }

void TDataSet::InternalGotoBookmark(const void* ABookmark) {
  const Integer i = FStore->IndexOfId(ReadAt<Integer>(static_cast<const Byte*>(ABookmark)), -1);
  if (i < 0) DatabaseError(u"Record not found", this);
  FStore->Position = i;
}

void TDataSet::InternalSetToRecord(TRecordBuffer ABuffer) {
  const Byte* tail = StoreTail(ABuffer);
  const Integer i = FStore->IndexOfId(ReadAt<Integer>(tail + kTailId), ReadAt<Integer>(tail + kTailHint));
  if (i >= 0) FStore->Position = i;
}

void TDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (FDefaultFields) CreateFields();
  BindFields(true);
  std::vector<std::pair<String, TFieldDef*>> flat;
  Flatten(FFieldDefs, String(), flat);
  FStoreOffsets.assign(flat.size(), -1);
  FStoreRecordSize = 0;
  for (TField* f : FFields) {
    if (f->FieldNo() <= 0 || f->IsBlob()) continue;
    FStoreOffsets[static_cast<size_t>(f->FieldNo() - 1)] = FStoreRecordSize;
    FStoreRecordSize = GrowRecordSize(FStoreRecordSize, Int64(f->DataSize()) + 1, this);
  }
  FStoreBufSize = GrowRecordSize(FStoreRecordSize, Int64(FCalcFieldsSize) + kTailSize, this);
  SetBookmarkSize(sizeof(Integer));
  FStore->Clear();
  FStoreOpen = true;
}

void TDataSet::InternalClose() {
  FStore->Clear();
  FStoreOpen = false;
  BindFields(false);
  if (FDefaultFields) DestroyFields();
}

bool TDataSet::IsCursorOpen() { return FStoreOpen; }

void TDataSet::InternalInitFieldDefs() {}

void TDataSet::InternalInitRecord(TRecordBuffer ABuffer) {
  std::memset(ABuffer, 0, static_cast<size_t>(FStoreRecordSize));
  for (TBytes& b : *ReadAt<std::vector<TBytes>*>(StoreTail(ABuffer) + kTailBlobs)) b.clear();
  WriteAt<Integer>(StoreTail(ABuffer) + kTailId, 0);
  WriteAt<Integer>(StoreTail(ABuffer) + kTailHint, -1);
}

void TDataSet::FillFromStore(TRecordBuffer ABuffer, Integer AIndex) {
  const TStoredRecord& r = FStore->At(AIndex);
  if (FStoreRecordSize > 0) std::memcpy(ABuffer, r.Data.data(), static_cast<size_t>(FStoreRecordSize));
  *ReadAt<std::vector<TBytes>*>(StoreTail(ABuffer) + kTailBlobs) = r.Blobs;
  WriteAt<Integer>(StoreTail(ABuffer) + kTailId, r.Id);
  WriteAt<Integer>(StoreTail(ABuffer) + kTailHint, AIndex);
  SetBookmarkFlag(ABuffer, bfCurrent);
}

void TDataSet::StoreFromBuffer(TRecordBuffer ABuffer, Integer AIndex) {
  TStoredRecord& r = FStore->At(AIndex);
  r.Data.assign(ABuffer, ABuffer + FStoreRecordSize);
  r.Blobs = *ReadAt<std::vector<TBytes>*>(StoreTail(ABuffer) + kTailBlobs);
  WriteAt<Integer>(StoreTail(ABuffer) + kTailId, r.Id);
  WriteAt<Integer>(StoreTail(ABuffer) + kTailHint, AIndex);
}

TGetResult TDataSet::GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) {
  TRecordStore& s = *FStore;
  for (;;) {
    TGetResult result = grOK;
    switch (AGetMode) {
      case gmNext:
        if (s.Position < s.Count() - 1) ++s.Position;
        else {
          s.Position = s.Count();
          result = grEOF;
        }
        break;
      case gmPrior:
        if (s.Position > s.Count()) s.Position = s.Count();
        if (s.Position > 0) --s.Position;
        else {
          s.Position = -1;
          result = grBOF;
        }
        break;
      case gmCurrent:
        if (s.Position < 0) result = grBOF;
        else if (s.Position >= s.Count()) result = grEOF;
        break;
    }
    if (result != grOK) return result;
    FillFromStore(ABuffer, s.Position);
    GetCalcFields(ABuffer);
    if (RecordFilterAccepts(ABuffer)) return grOK;
    if (AGetMode == gmCurrent) {
      if (ADoCheck) DatabaseError(u"Record not found", this);
      return grError;
    }
  }
}

void TDataSet::InternalPost() {
  TRecordBuffer b = ActiveBuffer();
  Integer i;
  if (FState == dsEdit) {
    const Byte* tail = StoreTail(b);
    i = FStore->IndexOfId(ReadAt<Integer>(tail + kTailId), ReadAt<Integer>(tail + kTailHint));
    if (i < 0) DatabaseError(u"Record not found", this);
  } else {
    i = FStore->Count();
    if (GetBookmarkFlag(b) == bfInserted) {
      const Integer before = FStore->IndexOfId(ReadAt<Integer>(StoreTail(b) + kTailId), -1);
      if (before >= 0) i = before;
    }
    FStore->Insert(i);
  }
  StoreFromBuffer(b, i);
  FStore->Position = i;
}

void TDataSet::InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) {
  Integer i = FStore->Count();
  if (!AAppend && GetBookmarkFlag(ABuffer) == bfInserted) {
    const Integer before = FStore->IndexOfId(ReadAt<Integer>(StoreTail(ABuffer) + kTailId), -1);
    if (before >= 0) i = before;
  }
  FStore->Insert(i);
  StoreFromBuffer(ABuffer, i);
  FStore->Position = i;
}

void TDataSet::InternalDelete() {
  const Byte* tail = StoreTail(ActiveBuffer());
  const Integer i = FStore->IndexOfId(ReadAt<Integer>(tail + kTailId), ReadAt<Integer>(tail + kTailHint));
  if (i < 0) DatabaseError(u"Record not found", this);
  FStore->Delete(i);
  FStore->Position = std::min(i, FStore->Count() - 1);
}

void TDataSet::InternalRefresh() {}

Integer TDataSet::GetRecordCount() const { return FStore->Count(); }

Integer TDataSet::GetRecNo() const {
  if (FState == dsInsert || IsEmpty() || !ActiveBuffer()) return 0;
  const Byte* tail = StoreTail(ActiveBuffer());
  return FStore->IndexOfId(ReadAt<Integer>(tail + kTailId), ReadAt<Integer>(tail + kTailHint)) + 1;
}

void TDataSet::SetRecNoValue(Integer AValue) {
  if (!LeavesEditAlive(*this)) return;
  if (AValue < 1 || AValue > FStore->Count()) DatabaseError(u"Record not found", this);
  DoBeforeScroll();
  FStore->Position = AValue - 1;
  const TComponentWatch<TDataSet> self(this);  // a calculation or filter handler may free it
  TScopeExit done([this, &self] {
    if (self) DoAfterScroll();
  });
  Resync(rmCenter);
}

bool TDataSet::BookmarkValid(const TBookmark& ABookmark) {
  return ABookmark.size() == sizeof(Integer) && FStore->IndexOfId(ReadAt<Integer>(ABookmark.data()), -1) >= 0;
}

Integer TDataSet::CompareBookmarks(const TBookmark& ABookmark1, const TBookmark& ABookmark2) {
  if (ABookmark1.empty() || ABookmark2.empty()) {
    if (ABookmark1.empty() && ABookmark2.empty()) return 0;
    return ABookmark1.empty() ? 1 : -1;
  }
  const Integer a = BookmarkValid(ABookmark1) ? FStore->IndexOfId(ReadAt<Integer>(ABookmark1.data()), -1) : -1;
  const Integer b = BookmarkValid(ABookmark2) ? FStore->IndexOfId(ReadAt<Integer>(ABookmark2.data()), -1) : -1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool TDataSet::GetFieldData(const TField* AField, void* ABuffer) {
  TRecordBuffer b = GetActiveRecBuf();
  if (!b) return false;
  if (FState == dsOldValue && AField->FieldNo() > 0) {
    // The stored record, as it was before the pending change (nothing for a new record).
    const Byte* tail = StoreTail(b);
    const Integer i = FStore->IndexOfId(ReadAt<Integer>(tail + kTailId), ReadAt<Integer>(tail + kTailHint));
    if (i < 0 || GetBookmarkFlag(b) != bfCurrent) return false;
    FillFromStore(FScanBuffer, i);
    b = FScanBuffer;
  }
  const Byte* p;
  if (AField->FieldNo() <= 0) {
    p = b + GetRecordSize() + AField->Offset();
  } else {
    const size_t no = static_cast<size_t>(AField->FieldNo() - 1);
    if (AField->IsBlob() || no >= FStoreOffsets.size() || FStoreOffsets[no] < 0) return false;
    p = b + FStoreOffsets[no];
  }
  if (!p[0]) return false;
  if (ABuffer) std::memcpy(ABuffer, p + 1, static_cast<size_t>(AField->DataSize()));
  return true;
}

void TDataSet::SetFieldData(TField* AField, const void* ABuffer) {
  switch (FState) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue:
    case dsInternalCalc:
      break;
    default:
      DatabaseError(u"Dataset not in edit or insert mode", this);
  }
  TRecordBuffer b = GetActiveRecBuf();
  if (!b) DatabaseError(u"Dataset not in edit or insert mode", this);
  Byte* p;
  if (AField->FieldNo() <= 0) {
    p = b + GetRecordSize() + AField->Offset();
  } else {
    if (FState == dsCalcFields) DatabaseError(u"Dataset not in edit or insert mode", this);
    if (AField->ReadOnly() && FState != dsSetKey && FState != dsFilter)
      DatabaseError(u"Field '" + AField->DisplayName() + u"' cannot be modified", this);
    const size_t no = static_cast<size_t>(AField->FieldNo() - 1);
    if (no >= FStoreOffsets.size() || FStoreOffsets[no] < 0) DatabaseError(u"Field '" + AField->DisplayName() + u"' not found", this);
    ValidateFieldValue(AField, ABuffer);
    p = b + FStoreOffsets[no];
  }
  const size_t size = static_cast<size_t>(AField->DataSize());
  p[0] = ABuffer ? 1 : 0;
  if (ABuffer) std::memcpy(p + 1, ABuffer, size);
  else std::memset(p + 1, 0, size);
  if (FState != dsCalcFields && FState != dsFilter && FState != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(AField));
}

bool TDataSet::GetFieldData(const TField* AField, TValueBuffer& ABuffer) {
  const size_t size = static_cast<size_t>(std::max<Integer>(AField->DataSize(), 0));
  if (ABuffer.size() < size) ABuffer.resize(size);
  return GetFieldData(AField, static_cast<void*>(ABuffer.data()));
}

void TDataSet::SetFieldData(TField* AField, const TValueBuffer& ABuffer) {
  if (ABuffer.empty()) {
    SetFieldData(AField, static_cast<const void*>(nullptr));
    return;
  }
  if (ABuffer.size() < static_cast<size_t>(AField->DataSize()))
    DatabaseError(u"Value of field '" + AField->DisplayName() + u"' is too short", this);
  SetFieldData(AField, static_cast<const void*>(ABuffer.data()));
}

void TDataSet::GetBookmarkData(TRecordBuffer ABuffer, TBookmark& AData) {
  AData.assign(static_cast<size_t>(FBookmarkSize), 0);
  if (!AData.empty()) GetBookmarkData(ABuffer, static_cast<void*>(AData.data()));
}

void TDataSet::SetBookmarkData(TRecordBuffer ABuffer, const TBookmark& AData) {
  if (AData.size() != static_cast<size_t>(FBookmarkSize)) DatabaseError(u"Invalid bookmark", this);
  if (!AData.empty()) SetBookmarkData(ABuffer, static_cast<const void*>(AData.data()));
}

Integer BlobRead(const TBytes& AValue, Int64& APos, void* ABuffer, Integer ACount) {
  const Int64 n = std::max<Int64>(0, std::min<Int64>(ACount, static_cast<Int64>(AValue.size()) - APos));
  if (n > 0) std::memcpy(ABuffer, AValue.data() + APos, static_cast<size_t>(n));
  APos += n;
  return static_cast<Integer>(n);
}

Integer BlobWrite(TBytes& AValue, Int64& APos, const void* ABuffer, Integer ACount) {
  if (ACount <= 0) return 0;
  // A value's size is a 32-bit number (the blob field's Size and its streams' positions): a write
  // that would end beyond it, after a seek far past the end, is refused before anything is changed.
  if (APos > std::numeric_limits<Integer>::max() - ACount) throw EWriteError(u"Stream write error");
  if (AValue.size() < static_cast<size_t>(APos + ACount)) AValue.resize(static_cast<size_t>(APos + ACount));
  std::memcpy(AValue.data() + APos, ABuffer, static_cast<size_t>(ACount));
  APos += ACount;
  return ACount;
}

Int64 BlobSeek(Int64 ASize, Int64& APos, Int64 AOffset, TSeekOrigin AOrigin) {
  switch (AOrigin) {
    case soBeginning: APos = AOffset; break;
    case soCurrent: APos += AOffset; break;
    case soEnd: APos = ASize + AOffset; break;
  }
  if (APos < 0) APos = 0;
  return APos;
}

namespace {

/// A stream over one blob value of a record buffer of the in-memory record list. Writing marks the
/// field changed when the stream goes.
class TBufferBlobStream : public TDataSetBlobStream {
 public:
  TBufferBlobStream(TDataSet& ADataSet, TField& AField, TRecordBuffer ABuffer, TBytes& AValue,
                    TBlobStreamMode AMode)
      : TDataSetBlobStream(ADataSet, AMode), FDataSet(ADataSet), FField(AField), FValue(AValue) {
    Open(ABuffer);
    if (AMode == bmWrite) FValue.clear();
    FModified = AMode == bmWrite;
  }
  ~TBufferBlobStream() override {
    if (!Opened() || !FModified) return;
    try {
      FDataSet.DataEvent(deFieldChange, reinterpret_cast<NativeInt>(&FField));
    } catch (...) {  // a destructor never raises: the value is stored, only the notification failed
    }
  }
  Integer Read(void* Buffer, Integer Count) override {
    if (Mode() == bmWrite) DatabaseError(u"Field '" + FField.DisplayName() + u"' cannot be read", &FDataSet);
    if (!Opened()) return 0;
    return BlobRead(FValue, FPos, Buffer, Count);
  }
  Integer Write(const void* Buffer, Integer Count) override {
    if (Mode() == bmRead)
      DatabaseError(u"Field '" + FField.DisplayName() + u"' cannot be modified", &FDataSet);
    if (!Opened() || Count <= 0) return 0;
    FModified = true;
    return BlobWrite(FValue, FPos, Buffer, Count);
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    return BlobSeek(Opened() ? static_cast<Int64>(FValue.size()) : 0, FPos, Offset, Origin);
  }
  void SetSize(Int64 NewSize) override {
    if (Mode() == bmRead)
      DatabaseError(u"Field '" + FField.DisplayName() + u"' cannot be modified", &FDataSet);
    if (!Opened()) return;
    FValue.resize(static_cast<size_t>(std::max<Int64>(0, NewSize)));
    FModified = true;
  }

 private:
  TDataSet& FDataSet;
  TField& FField;
  TBytes& FValue;  // in the buffer's blob values: reached only while the stream is opened
  Int64 FPos = 0;
  bool FModified = false;
};

/// A blob stream that reads nothing: a record without buffer.
class TEmptyBlobStream : public TStream {
 public:
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }
};

}  // namespace

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* AField, TBlobStreamMode AMode) {
  if (!AField->IsBlob()) DatabaseError(u"Field '" + AField->DisplayName() + u"' is not a blob field", this);
  if (AMode != bmRead) {
    if (!InEditModes(FState)) DatabaseError(u"Dataset not in edit or insert mode", this);
    if (AField->ReadOnly()) DatabaseError(u"Field '" + AField->DisplayName() + u"' cannot be modified", this);
  }
  TRecordBuffer b = GetActiveRecBuf();
  if (!b) return std::make_unique<TEmptyBlobStream>();
  auto& blobs = *ReadAt<std::vector<TBytes>*>(StoreTail(b) + kTailBlobs);
  if (AField->Offset() < 0 || static_cast<size_t>(AField->Offset()) >= blobs.size()) return std::make_unique<TEmptyBlobStream>();
  return std::make_unique<TBufferBlobStream>(*this, *AField, b, blobs[static_cast<size_t>(AField->Offset())],
                                             AMode);
}

// ---- TDataSetBlobStream

TDataSetBlobStream::~TDataSetBlobStream() {
  if (FBuffer) std::erase(FDataSet.FBlobStreams, this);
}

void TDataSetBlobStream::Open(TRecordBuffer ABuffer) {
  VCL_ASSERT(!FBuffer && ABuffer);
  FDataSet.FBlobStreams.push_back(this);
  FBuffer = ABuffer;
}

}  // namespace vcl
