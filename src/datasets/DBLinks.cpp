/*
 * Carries a data set's state and data events through a TDataSource to the links attached to it.
 * State changes go through NotifyState, which caches the state before the links read it; other
 * events go through WalkLinks to TDataLink::DataEvent, which adjusts the link's window and then
 * calls a virtual method that field and master links override. A link's rows are an offset into
 * the data set's buffer window, so links on one data set share its FActiveRecord. Handlers may
 * free a link or source in mid-call, so much of the code registers a stack-based watch first and
 * tests it before touching members again.
 */
#include "datasets/DBLinks.h"

#include <algorithm>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"

namespace vcl {

namespace {
// Key entry (dsSetKey) counts as editing here, so a link that is not read-only reports Editing in
// that state too.
bool LinkInEditModes(TDataSetState AState) { return AState == dsEdit || AState == dsInsert || AState == dsSetKey; }
}  // namespace

// ---- TDataSource

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  // Marks the walks still running further up the stack, so that WalkLinks stops there instead of
  // reading the freed source.
  for (TLinkWalk* w = FWalks; w; w = w->Outer) w->SourceGone = true;
  while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
  if (FDataSet) FDataSet->UnRegisterDataSource(this);
  FDataSet = nullptr;
}

template <class TVisit>
bool TDataSource::WalkLinks(TVisit&& AVisit) {
  // Walks nest when a handler sets off another event, so they form a chain through the stack
  // frames with FWalks at the innermost one. The pop leaves FWalks alone once the source is gone.
  TLinkWalk walk{FWalks};
  FWalks = &walk;
  TScopeExit pop([&] {
    if (!walk.SourceGone) FWalks = walk.Outer;
  });
  // Iterates over a copy, because a visit may add or remove links and so invalidate iterators into
  // FDataLinks.
  const std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* l : links) {
    // A link taken out by an earlier visit may already be destroyed. Its pointer is only compared
    // here, and is dereferenced only if the source still lists it.
    if (std::find(FDataLinks.begin(), FDataLinks.end(), l) == FDataLinks.end()) continue;
    AVisit(l);
    if (walk.SourceGone) return false;
  }
  return true;
}

// Climbs from a detail to its master: the data source ADataSet follows, then that source's data
// set, and so on. If data set B follows this source, the first step finds it, and SetDataSet(B) is
// refused. A null data set gives false, so disconnecting passes the check.
bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const {
  for (TDataSet* ds = ADataSet; ds != nullptr;) {
    TDataSource* s = ds->GetDataSource();
    if (s == nullptr) return false;
    if (s == this) return true;
    ds = s->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  // Checked before anything changes, so a refused data set leaves the source connected as it was.
  if (IsLinkedTo(ADataSet)) DatabaseError(u"Circular datalinks are not allowed", this);
  // Must come while FDataSet is still the old data set, since the links reach the record they put
  // back through it.
  for (TDataLink* l : FDataLinks) l->PutBackActiveRecord();
  if (FDataSet) {
    FDataSet->UnRegisterDataSource(this);
    // The links let the old data set go first, as when it closes: from one open data set to another
    // the state alone would not change, and a field's link would go on with the old one's field.
    FDataSet = nullptr;
    const TComponentWatch<TDataSource> self(this);
    NotifyState();
    if (!self) return;
  }
  FDataSet = ADataSet;
  if (FDataSet) FDataSet->RegisterDataSource(this);
  NotifyState();
}

void TDataSource::SetEnabled(bool AValue) {
  FEnabled = AValue;
  NotifyState();
}

void TDataSource::NotifyState() {
  const TDataSetState state = FEnabled && FDataSet ? FDataSet->State() : dsInactive;
  if (state == FState) return;
  // Stored before the walk, because the links read State() in their UpdateState. A change from
  // dsEdit to dsInsert still visits the links and runs OnStateChange, but a link's Editing stays
  // as it was, so its EditingChanged does not run.
  FState = state;
  if (!WalkLinks([](TDataLink* ALink) { ALink->UpdateState(); })) return;
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::Edit() {
  // FState leaves dsInactive only while a data set is connected, so dsBrowse needs no separate
  // null test.
  if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

void TDataSource::DataEvent(TDataEvent AEvent, NativeInt AInfo) {
  if (AEvent == deUpdateState) {
    NotifyState();
    return;
  }
  if (FState == dsInactive) return;
  if (!WalkLinks([&](TDataLink* ALink) { ALink->DataEvent(AEvent, AInfo); })) return;
  switch (AEvent) {
    case deFieldChange: case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
      // AInfo is passed on as a field only for deFieldChange; for a scroll it holds a distance and
      // must not be cast.
      if (OnDataChange) OnDataChange(this, AEvent == deFieldChange ? reinterpret_cast<TField*>(AInfo) : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::Notification(TComponent* AComponent, TOperation AOperation) {
  TComponent::Notification(AComponent, AOperation);
}

void TDataSource::AddDataLink(TDataLink* ALink) {
  FDataLinks.push_back(ALink);
  ALink->FDataSource = this;
  // The link is listed first so that the data set can count its BufferCount. UpdateState comes
  // last because it may run handlers, and nothing is touched after it.
  if (FDataSet) FDataSet->UpdateBufferCount();
  ALink->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* ALink) {
  // Before the dataset's window shrinks to the links left, which keeps the active record in it.
  ALink->PutBackActiveRecord();
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), ALink), FDataLinks.end());
  // The link's Active and Editing flags are left alone here. SetDataSource refreshes them
  // afterwards, while the link's destructor does not, so no change handlers run for a dying link.
  ALink->FDataSource = nullptr;
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// ---- TMasterDataLink

void TMasterDataLink::SetFieldNames(const String& AValue) {
  if (FFieldNames == AValue) return;
  FFieldNames = AValue;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active() && !FFieldNames.empty()) DataSet()->GetFieldList(FFields, FFieldNames);
  // The fields are looked up even when the detail is closed; only the call to the detail is
  // skipped.
  if (!FDetailDataSet || !FDetailDataSet->Active() || FDetailDataSet->Destroying()) return;
  if (Active() && !FFields.empty()) DoMasterChange();
  else DoMasterDisable();
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDetailDataSet && FDetailDataSet->Active()) FDetailDataSet->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* AField) {
  if (DataSource()->State() == dsSetKey || !FDetailDataSet || !FDetailDataSet->Active() || FFields.empty()) return;
  // With master fields A and B, a change to field C leaves the detail alone, while a null AField
  // stands for the whole record and passes.
  if (AField && std::find(FFields.begin(), FFields.end(), AField) == FFields.end()) return;
  DoMasterChange();
}

// ---- TDataLink

TDataLink::~TDataLink() {
  // Clears the watches on the stack, which then answer false and do not write to FWatches when
  // they end.
  for (TLifeWatch* w = FWatches; w; w = w->FOuter) w->FLink = nullptr;
  if (FDataSource) FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* ADataSource) {
  if (ADataSource == FDataSource) return;
  if (FDataSource) {
    FDataSource->RemoveDataLink(this);
    const TLifeWatch self(this);
    // Goes inactive before joining the next source, so moving between two open sources still runs
    // ActiveChanged twice and drops what belonged to the old data set.
    UpdateState();
    if (!self) return;
  }
  if (ADataSource) ADataSource->AddDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::UpdateState() {
  const TLifeWatch self(this);  // the control may go as it hears the change
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  if (!self) return;
  SetEditing(FDataSource && LinkInEditModes(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool AValue) {
  if (FActive == AValue) return;
  FActive = AValue;
  FMovedFrom = -1;
  // The window is settled before ActiveChanged, so overrides can already use ActiveRecord and
  // RecordCount.
  if (AValue) UpdateRange();
  else FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool AValue) {
  if (FEditing == AValue) return;
  FEditing = AValue;
  EditingChanged();
}

void TDataLink::SetReadOnly(bool AValue) {
  if (FReadOnly == AValue) return;
  FReadOnly = AValue;
  UpdateState();
}

void TDataLink::SetBufferCount(Integer AValue) {
  if (AValue < 1) DatabaseError(u"Invalid buffer count " + IntToStr(AValue));
  if (FBufferCount == AValue) return;
  FBufferCount = AValue;
  if (FActive) {
    // The data set resizes first, because UpdateRange reads its buffer count.
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

void TDataLink::UpdateRange() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  const Integer active = ds->FActiveRecord;
  // The lowest start that still shows the active record, as the last row. With 5 rows, active
  // record 7 and 10 data set buffers all filled, low is 3 and high is 5, so a start of 0 becomes 3
  // and a start of 6 becomes 5. With only 8 records high drops to 3, and rows 3 to 7 are all
  // filled.
  const Integer low = std::max(0, active - FBufferCount + 1);
  // As far back as the dataset's window allows, but never leaving room a record could fill.
  Integer high = std::min(std::max(0, ds->FBufferCount - FBufferCount), active);
  high = std::min(high, std::max(low, ds->FRecordCount - FBufferCount));
  // high can fall below low when the data set has few buffers, and std::clamp requires ordered
  // bounds; keeping the active record in view wins.
  FFirstRecord = std::clamp(FFirstRecord, low, std::max(low, high));
}

Integer TDataLink::ActiveRecord() const {
  TDataSet* ds = DataSet();
  if (!ds || FDataSource->State() == dsSetKey) return 0;
  return ds->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(Integer AValue) {
  TDataSet* ds = DataSet();
  if (!ds || FDataSource->State() == dsSetKey) return;
  const Integer index = AValue + FFirstRecord;
  // The limit is the data set's buffers, not the link's rows: with FFirstRecord 3, an AValue of -1
  // gives index 2 and is accepted. Index 0 passes even with no buffers.
  if (index < 0 || index >= std::max(1, ds->FBufferCount))
    DatabaseError(u"Record index " + IntToStr(AValue) + u" is outside the link's window");
  // Only the first move away is remembered. From active record 4, going to 0 and then 1 keeps 4 in
  // FMovedFrom, and returning to 4 clears it.
  if (index == FMovedFrom)
    FMovedFrom = -1;
  else if (FMovedFrom < 0 && index != ds->FActiveRecord)
    FMovedFrom = ds->FActiveRecord;
  ds->FActiveRecord = index;
}

void TDataLink::PutBackActiveRecord() {
  const Integer from = std::exchange(FMovedFrom, -1);
  TDataSet* ds = DataSet();
  // The buffer window may have shrunk since the move, so an index now outside it is dropped.
  if (from < 0 || !ds || from >= std::max(1, ds->FBufferCount)) return;
  ds->FActiveRecord = from;
}

Integer TDataLink::RecordCount() const {
  TDataSet* ds = DataSet();
  if (!ds) return 0;
  if (FDataSource->State() == dsSetKey) return 1;
  // With 6 records, a start of 3 and 5 rows, the answer is 3.
  return std::min(FBufferCount, std::max(0, ds->FRecordCount - FFirstRecord));
}

bool TDataLink::Edit() {
  if (FEditing || !FDataSource) return FEditing;
  const TLifeWatch self(this);
  FDataSource->Edit();
  // The watch is tested first, since FEditing may be read only while the link exists.
  return self && FEditing;
}

bool TDataLink::UpdateRecord() {
  if (FUpdating) return true;
  // Writing the field runs its OnChange, which may close the form that holds the control and this
  // link: the flag is put back only on a link still there.
  const TLifeWatch self(this);
  FUpdating = true;
  // Clears the flag on return and on an exception alike. Declared after self, it is destroyed
  // before it, so the watch is still valid when read.
  struct TReset {
    const TLifeWatch& Self;
    bool& Flag;
    ~TReset() {
      if (Self) Flag = false;
    }
  } reset{self, FUpdating};
  try {
    UpdateData();
  } catch (const EAbort&) {
    // The write was given up because a handler freed what it wrote to (the form, with the field
    // or the dataset): the link may have gone with it, which the caller hears as the answer.
    if (!self) return false;
    throw;
  }
  return static_cast<bool>(self);
}

Integer TDataLink::MoveBy(Integer ADistance) { return DataSet()->MoveBy(ADistance); }

void TDataLink::DataEvent(TDataEvent AEvent, NativeInt AInfo) {
  if (AEvent == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (AEvent) {
    case deFieldChange: case deRecordChange:
      // While this link writes its own value, the resulting change is not sent back to it.
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(AInfo));
      break;
    case deDataSetChange: case deDataSetScroll: case deLayoutChange: {
      FMovedFrom = -1;  // the dataset has set its active record itself
      Integer moved = 0;
      if (FDataSource->State() != dsSetKey) {
        // The dataset's records moved AInfo places inside its window; the link follows them, then
        // keeps the active record in view: how far that moved the link's window is the distance.
        const Integer followed = FFirstRecord + (AEvent == deDataSetScroll ? static_cast<Integer>(AInfo) : 0);
        // Say the last of 10 full buffers is active, the link shows 5 rows from 5, and the records
        // shift by -1. The start follows to 4, UpdateRange brings it back to 5, and the link hears
        // that it moved 1 forward.
        FFirstRecord = followed;
        UpdateRange();
        moved = FFirstRecord - followed;
      }
      if (AEvent == deDataSetChange) DataSetChanged();
      else if (AEvent == deDataSetScroll) DataSetScrolled(moved);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(AInfo));
      break;
    default:
      break;
  }
}

// ---- TFieldDataLink

void TFieldDataLink::SetFieldName(const String& AValue) {
  if (FFieldName == AValue) return;
  FFieldName = AValue;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  if (Active() && !FFieldName.empty()) SetField(&DataSet()->FieldByName(FFieldName));
  else SetField(nullptr);
}

void TFieldDataLink::SetField(TField* AValue) {
  if (FField == AValue) return;
  // Set before the two calls, since EditingChanged asks CanModify about the new field and
  // OnDataChange handlers read Field().
  FField = AValue;
  EditingChanged();
  RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  // Narrower than the base class's Editing, which ignores whether the field can be modified. A
  // change in either direction drops the modified mark.
  const bool editing = TDataLink::Editing() && CanModify();
  if (FEditing == editing) return;
  FEditing = editing;
  FModified = false;
  if (OnEditingChange) OnEditingChange(this);
}

bool TDataLink::ExecuteAction(TBasicAction* AAction) {
  if (!AAction || !FDataSource || !AAction->HandlesTarget(FDataSource)) return false;
  AAction->ExecuteTarget(FDataSource);
  return true;
}

bool TDataLink::UpdateAction(TBasicAction* AAction) {
  if (!AAction || !FDataSource || !AAction->HandlesTarget(FDataSource)) return false;
  AAction->UpdateTarget(FDataSource);
  return true;
}

void TFieldDataLink::FocusControl(TField** AField) {
  // A cleared pointer tells the sender that the request was taken, and links visited later then
  // ignore it.
  if (AField && *AField && *AField == FField && FControl) *AField = nullptr;
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* AField) {
  if (AField != nullptr && AField != FField) return;
  if (OnDataChange) OnDataChange(this);
  // Cleared after the handler, so a Modified call made while the control loads the value does not
  // count as a user's change.
  FModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField && OnUpdateData) {
    const TLifeWatch self(this);  // the field's OnChange may free the control, with this link
    // If the handler raises, FModified stays set and the value is still pending for the next
    // UpdateRecord.
    OnUpdateData(this);
    if (!self) return;
  }
  FModified = false;
}

}  // namespace vcl
