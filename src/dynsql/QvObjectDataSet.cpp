#include "dynsql/QvObjectDataSet.h"

#include <algorithm>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/BusinessStructure.h"
#include "business/KeysDefinition.h"
#include "business/MonikerFactory.h"
#include "core/MixFunc.h"
#include "core/QRLProperty.h"
#include "core/QvError.h"
#include "core/ScriptEngine.h"
#include "dynsql/ControlsReadOnly.h"
#include "dynsql/DynSqlTexts.h"
#include "dynsql/QvKeysSorter.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLGuid.h"

namespace dynsql {

using business::IQvBusinessData;
using business::IQvBusinessObject;
using business::TQvDataItem;
using vcl::Integer;
using vcl::IPtr;
using vcl::String;
using vcl::TField;
using vcl::TRecordBuffer;

namespace {

constexpr const char16_t* kEmptyOID = u"0000000000";
constexpr Integer kSaveInvalid = 1520;
constexpr Integer kCannotBind = 3301;
constexpr Integer kValueLocked = 1531;
constexpr Integer kObjectMissing = 1107;

bool HasState(const IPtr<IQvBusinessObject>& AObject, business::TQvBusinessObjectState AState) {
  return (AObject->GetState() & business::ObjectState(AState)) != 0;
}

template <class I>
IPtr<I> AsOrNull(const IPtr<IQvBusinessObject>& AObject) {
  IPtr<I> result;
  if (AObject) vcl::Supports<I>(AObject, result);
  return result;
}

void RegisterObjectDataSetClasses() {
  vcl::TPublished<TQvDataDataSet>()
      .Field(u"OnValidate", &TQvDataDataSet::OnValidate)
      .Field(u"OnValidateDelete", &TQvDataDataSet::OnValidateDelete)
      .Field(u"OnItemValidateCannotDeleteMessage", &TQvDataDataSet::OnItemValidateCannotDeleteMessage)
      .Field(u"OnGetFakeFields", &TQvDataDataSet::OnGetFakeFields)
      .Field(u"OnSetFakeFields", &TQvDataDataSet::OnSetFakeFields)
      .Field(u"OnParentForm", &TQvDataDataSet::OnParentForm)
      .Field(u"OnFocusControl", &TQvDataDataSet::OnFocusControl)
      .Field(u"OnBeforeFocusControl", &TQvDataDataSet::OnBeforeFocusControl)
      .Field(u"OnCorrectField", &TQvDataDataSet::OnCorrectField)
      .Field(u"OnSoftValidateAbort", &TQvDataDataSet::OnSoftValidateAbort)
      .Field(u"OnChangeOrder", &TQvDataDataSet::OnChangeOrder)
      .Register();
  vcl::TPublished<TQvCustomObjectDataSet>()
      .Field(u"OnOpen", &TQvCustomObjectDataSet::OnOpen)
      .Field(u"OnClose", &TQvCustomObjectDataSet::OnClose)
      .Field(u"OnInsertObject", &TQvCustomObjectDataSet::OnInsertObject)
      .Field(u"OnBeforePrefillObject", &TQvCustomObjectDataSet::OnBeforePrefillObject)
      .Field(u"OnFinalPrefillObject", &TQvCustomObjectDataSet::OnFinalPrefillObject)
      .Field(u"OnDeleteObject", &TQvCustomObjectDataSet::OnDeleteObject)
      .Field(u"OnGetObjectSpace", &TQvCustomObjectDataSet::OnGetObjectSpace)
      .Field(u"OnValidateHide", &TQvCustomObjectDataSet::OnValidateHide)
      .Field(u"OnAfterUpdateFields", &TQvCustomObjectDataSet::OnAfterUpdateFields)
      .Register();
}

// The handlers a dataset taking over another one copies, by name, when it has them.
constexpr const char16_t* kAssignedEvents[] = {
    u"OnClose", u"OnInsertObject", u"OnBeforePrefillObject", u"OnFinalPrefillObject", u"OnDeleteObject",
    u"OnChangeOrder", u"OnGetObjectSpace", u"AfterCancel", u"AfterClose", u"AfterDelete", u"AfterEdit",
    u"AfterInsert", u"AfterPost", u"AfterScroll", u"AfterOpen", u"BeforeCancel", u"BeforeClose",
    u"BeforeDelete", u"BeforeEdit", u"BeforeInsert", u"BeforeOpen", u"BeforePost", u"BeforeScroll",
    u"OnCalcFields", u"OnDeleteError", u"OnEditError", u"OnFilterRecord", u"OnNewRecord", u"OnPostError",
    u"OnValidate", u"OnValidateDelete", u"OnGetFakeFields", u"OnSetFakeFields", u"OnFocusControl",
    u"OnBeforeFocusControl", u"OnValidateHide", u"OnAfterUpdateFields", u"OnCorrectField",
    u"OnSoftValidateAbort", u"OnItemValidateCannotDeleteMessage", u"OnCanAddIndex", u"OnAddIndex",
    u"OnAfterSort", u"OnParentForm"};
static_assert(std::size(kAssignedEvents) == 44);

}  // namespace

// ---- TQvCustomObjectDataSet

TQvCustomObjectDataSet::TQvCustomObjectDataSet(vcl::TComponent* AOwner) : TQvDataDataSet(AOwner) {
  static const bool registered = (RegisterObjectDataSetClasses(), true);
  (void)registered;
}

TQvCustomObjectDataSet::~TQvCustomObjectDataSet() = default;

vcl::HRESULT TQvCustomObjectDataSet::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == business::IQvObjectSpaceKeeper::IID) {
    *AObj = static_cast<business::IQvObjectSpaceKeeper*>(this);
    return vcl::S_OK;
  }
  if (AIID == core::IQvContextualObject::IID) {
    *AObj = static_cast<core::IQvContextualObject*>(this);
    return vcl::S_OK;
  }
  if (AIID == cmpl::IQvDatasetDataProtection::IID) {
    *AObj = static_cast<cmpl::IQvDatasetDataProtection*>(this);
    return vcl::S_OK;
  }
  return TQvDataDataSet::QueryInterface(AIID, AObj);
}

IPtr<core::IQvContext> TQvCustomObjectDataSet::GetContext() {
  return core::CreateContextFromCache(IPtr<vcl::IInterface>(ObjectSpace()));
}

IPtr<IQvBusinessObject> TQvCustomObjectDataSet::ObjectOfItem(TQvDataItem* AItem) {
  auto* data = dynamic_cast<business::TQvMonikerData*>(AItem);
  if (!data) return nullptr;
  IPtr<business::IQvBusinessMoniker> moniker = data->GetMoniker();
  return moniker ? moniker->GetBusinessObject() : nullptr;
}

IPtr<IQvBusinessObject> TQvCustomObjectDataSet::CurrentObject() {
  if (State() == vcl::dsInsert || FAfterInsertCalcFields) return FNewObject;
  TQvDataItem* item = nullptr;
  try {
    // The record being edited has the object of its own row, not of the row that took its place.
    item = State() == vcl::dsEdit ? RecordItem() : CurrentItem();
  } catch (const vcl::EDatabaseError&) {
    return nullptr;
  }
  if (!item) return nullptr;
  try {
    return ObjectOfItem(item);
  } catch (const core::QvError& e) {
    if (e.ErrorCode() == kCannotBind) return nullptr;
    throw;
  }
}

IPtr<IQvBusinessObject> TQvCustomObjectDataSet::ActiveObject() {
  if (FAfterInsertCalcFields) return FNewObject;
  // The record being inserted is the new object's, whether it is typed into (dsInsert) or its
  // calculated fields are computed (dsCalcFields).
  TRecordBuffer b = nullptr;
  if (FActiveBufferFromInsert && GetAccessBuffer(b) && b == FActiveBufferFromInsert &&
      GetBookmarkFlag(b) != vcl::bfCurrent)
    return FNewObject;
  TQvDataItem* item = ActiveItem();
  return item ? ObjectOfItem(item) : nullptr;
}

String TQvCustomObjectDataSet::CurrentObjectOID() {
  if (!Active()) return {};
  IPtr<IQvBusinessObject> object = CurrentObject();
  return object ? object->GetOID() : String();
}

String TQvCustomObjectDataSet::BusinessObjectCLSID() {
  if (qrl::QRLGuid::IsNull(FPackedBusinessObjectCLSID))
    FPackedBusinessObjectCLSID = qrl::QRLGuid::Pack(GetBusinessObjectCLSID());
  return FPackedBusinessObjectCLSID;
}

void TQvCustomObjectDataSet::SetBusinessObjectCLSID(const String&) {
  VCL_ASSERT_MSG(false, u"The class of the rows is set by the subclasses");
}

IPtr<business::IQvObjectSpace> TQvCustomObjectDataSet::DoGetObjectSpace() {
  if (OnGetObjectSpace) return OnGetObjectSpace(this);
  for (vcl::TComponent* c = Owner(); c; c = c->Owner())
    if (auto* keeper = dynamic_cast<business::IQvObjectSpaceKeeper*>(c)) return keeper->GetObjectSpace();
  return nullptr;
}

IPtr<business::IQvObjectSpace> TQvCustomObjectDataSet::CheckObjectSpace() {
  IPtr<business::IQvObjectSpace> space = ObjectSpace();
  if (!space) throw vcl::Exception(u"ObjectSpace is not Assigned.");
  return space;
}

void TQvCustomObjectDataSet::InitExternalLoadCache() {
  TQvDataDataSet::InitExternalLoadCache();
  IPtr<business::IQvObjectSpaceInjection> injection;
  if (vcl::Supports<business::IQvObjectSpaceInjection>(ExternalLoadCache(), injection))
    injection->SetObjectSpace(ObjectSpace());
}

// -- field descriptions and the row

IPtr<business::IQvFieldsStructure> TQvCustomObjectDataSet::GetFieldDescriptions(const vcl::TStrings* AFieldNames) {
  auto data = AsOrNull<IQvBusinessData>(CheckObjectSpace()->GetDummyObject(GetBusinessObjectCLSID()));
  VCL_ASSERT(data);
  // An empty list of names asks for every field.
  return data->GetFieldDescriptions(AFieldNames && AFieldNames->Count() > 0 ? AFieldNames : nullptr, FieldsSource);
}

void TQvCustomObjectDataSet::GetFields(const vcl::TStrings* AFieldNames, core::TQvParameters& ARow) {
  auto data = AsOrNull<IQvBusinessData>(CheckObjectSpace()->GetDummyObject(GetBusinessObjectCLSID()));
  VCL_ASSERT(data);
  data->GetFields(const_cast<vcl::TStrings*>(AFieldNames), &ARow);
}

void TQvCustomObjectDataSet::ReadObjectIntoRow(const IPtr<IQvBusinessObject>& AObject) {
  auto data = AsOrNull<IQvBusinessData>(AObject);
  if (!data) return;
  IPtr<qrl::IRc<core::TQvParameters>> enabled;
  if (data->ExcludeDisabledFields(&Row(), enabled, false, false)) {
    data->GetFieldValues(enabled->Get(), false);
    data->FillValuesFromEnabledFields(&Row(), enabled->Get(), business::dpfmClear);
  } else {
    data->GetFieldValues(&Row(), false);
  }
}

// -- new records

IPtr<IQvBusinessObject> TQvCustomObjectDataSet::CreateBusinessObject() {
  // The new record has no object until this returns: its handlers may not post, cancel, move or
  // close the dataset meanwhile (the refusal is theirs to catch; let go, it drops the insert). They
  // may free it (its form closed for good), which gives up the insert.
  const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
  BeginRecordComputation();
  vcl::TScopeExit computed([this, &self] {
    if (self) EndRecordComputation();
  });
  IPtr<IQvBusinessObject> object = DoInsertObject();
  if (!self) vcl::Abort();
  if (!object) {
    object = CheckObjectSpace()->CreateObject(GetBusinessObjectCLSID());
    if (object) {
      object->New();
      if (OnBeforePrefillObject) OnBeforePrefillObject(this, object);
      if (!self) vcl::Abort();
      object->Prefill();
    }
  }
  if (!object) RaiseDatabaseError(u"DataSet doesn't support inserting data.", this, 0);
  if (OnFinalPrefillObject) OnFinalPrefillObject(this, object);
  if (!self) vcl::Abort();
  return object;
}

void TQvCustomObjectDataSet::DoOnNewRecord() {
  {
    // Without its object the new record has nothing to post: the insert is dropped (the dataset
    // browses the records it had) and the failure passes on. A dataset its handlers freed is gone
    // with the insert.
    const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
    vcl::TScopeExit drop([this, &self] {
      if (self) Cancel();
    });
    FNewObject = CreateBusinessObject();
    drop.Dismiss();
  }
  if (FCarriedObject) FNewObject->Assign(FCarriedObject);
  ProfilerEnter(u"DataProtectionDoOnNewRecord");
  {
    vcl::TScopeExit exit([&] { ProfilerExit(u"DataProtectionDoOnNewRecord"); });
    ReadObjectIntoRow(FNewObject);
  }
  ParametersToBuffer(Row(), ActiveBuffer(), true, false);
  FActiveBufferFromInsert = ActiveBuffer();
  // The new record's fake fields follow the new object's values as a read row's do.
  ReadFakeFields(ActiveBuffer());
  NotifyLinkedDataSets(1);
  TQvDataDataSet::DoOnNewRecord();
}

void TQvCustomObjectDataSet::AppendWithCarry() {
  // Only a record the dataset shows is carried: with none shown (empty, or every record hidden by
  // the filter) the cursor may still stand on a hidden one.
  FCarriedObject = IsEmpty() ? nullptr : CurrentObject();
  // The new record's handlers may free the dataset (its form closed for good).
  const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
  vcl::TScopeExit clear([this, &self] {
    if (self) FCarriedObject = nullptr;
  });
  TQvDataDataSet::AppendWithCarry();
}

// The carried object stays: AppendWithCarry's Append posts or cancels a pending record before the
// new one starts, and the new one takes the carried values after that (AppendWithCarry lets go of
// the object itself).
void TQvCustomObjectDataSet::DoAfterPost() {
  FNewObject = nullptr;
  FActiveBufferFromInsert = nullptr;
  FEditKeptFor.clear();
  FEditKept.Clear();
  TQvDataDataSet::DoAfterPost();
}

void TQvCustomObjectDataSet::DoAfterCancel() {
  FNewObject = nullptr;
  FActiveBufferFromInsert = nullptr;
  TQvDataDataSet::DoAfterCancel();
}

// -- writing fields at once

void TQvCustomObjectDataSet::FieldDataChanged(TField* AField, vcl::TRecordBuffer ABuffer) {
  // A key being entered (dsSetKey) is no record's: no object takes it.
  if (HasOption(doNoUpdate) || !ForcedFieldUpdates || State() == vcl::dsSetKey) return;
  // The working row holds the record read last, which need not be this one (a grid reads its whole
  // window): it starts from the object's own values, which a field that still shows them keeps.
  IPtr<IQvBusinessObject> object = CurrentObject();
  if (object) ReadObjectIntoRow(object);
  BufferToParameters(Row(), ABuffer, true);
  core::TQvParameters editable;
  CollectEditableParameters(editable, AField, false);
  if (editable.Count() > 0 && object) {
    try {
      AsOrNull<IQvBusinessData>(object)->SetFieldValues(&editable);
    } catch (const core::QvError& e) {
      if (e.ErrorCode() != kValueLocked) throw;
      // A form closed while the message is shown may free the dataset (for good): that gives up the write.
      RunHandlers([&] {
        core::ShowMessageEx(
            SWarningCaption,
            vcl::Format(SFieldChangeRefused, {AField->DisplayName(), AField->DisplayName(), e.Message()}),
            core::mdWarning, GetParentForm(), false, 0);
      });
      // The record shows the object's values again, not the value the object refused.
      ReadObjectIntoRow(object);
      ParametersToBuffer(Row(), ABuffer, true, false);
      DataEvent(vcl::deRecordChange, 0);
      vcl::Abort();
    }
  }
  WriteFakeFields(ABuffer, AField);
  ReadObjectIntoRow(object);
  ParametersToBuffer(Row(), ABuffer, true, false);
  ReadFakeFields(ABuffer);
  DataEvent(vcl::deRecordChange, 0);
  if (!FDoNotNotifyChilds) NotifyLinkedDataSets(2);
}

void TQvCustomObjectDataSet::BlobModified(TField* AField) {
  IPtr<IQvBusinessObject> object = CurrentObject();
  auto data = AsOrNull<IQvBusinessData>(object);
  if (!data) return;
  vcl::TStringList names;
  names.Add(AField->FieldName());
  core::TQvParameters params;
  data->GetFields(&names, &params);
  core::TQvParameter* p = params.ParamByName(AField->FieldName());
  if (!p) return;
  TRecordBuffer b = nullptr;
  if (!GetAccessBuffer(b)) return;
  vcl::TStream& stream = GetBlobCacheStream(AField, b);
  if (auto* raw = dynamic_cast<core::TQvRawParameter*>(p)) raw->LoadDataFromStream(stream);
  else if (auto* memo = dynamic_cast<core::TQvCustomMemoParameter*>(p)) memo->LoadDataFromStream(stream);
  else return;
  data->SetFieldValues(&params);
}

void TQvCustomObjectDataSet::InternalUpdateFields(bool AWithoutChilds, bool AWithChangeFields) {
  if (IPtr<IQvBusinessObject> object = CurrentObject()) {
    const TProfiledSection profiled(*this, u"DataProtectionInternalUpdateFields");
    ReadObjectIntoRow(object);
  }
  TRecordBuffer b = ActiveBuffer();
  if (!b) return;
  ParametersToBuffer(Row(), b, true, AWithChangeFields);
  // The fake fields follow the values read again, as after a field written at once.
  ReadFakeFields(b);
  {
    const bool old = FAfterInsertCalcFields;
    if (State() == vcl::dsInsert) FAfterInsertCalcFields = true;
    FDoNotNotifyChilds = AWithoutChilds;
    vcl::TScopeExit restore([&] {
      FDoNotNotifyChilds = false;
      FAfterInsertCalcFields = old;
    });
    GetCalcFields(b);
  }
  if (State() == vcl::dsEdit || State() == vcl::dsInsert || State() == vcl::dsSetKey) SetModifiedFlag(true);
  DataEvent(vcl::deRecordChange, 0);
}

void TQvCustomObjectDataSet::UpdateFields(bool AWithoutChilds, bool AWithChangeFields) {
  if (State() == vcl::dsInactive) return;
  InternalUpdateFields(AWithoutChilds, AWithChangeFields);
  // The handler may free the dataset (its form closed for good), which gives up the step that
  // updated the fields.
  if (OnAfterUpdateFields) RunHandlers([this] { OnAfterUpdateFields(this); });
}

void TQvCustomObjectDataSet::ReloadUnlessCachedChange(TQvDataItem* AItem) {
  if (!HoldsCachedChange(AItem)) ReloadDataItem(AItem);
}

void TQvCustomObjectDataSet::RefreshCurrentItem() {
  const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
  FRefreshCurrentItemMode = true;
  vcl::TScopeExit clear([this, &self] {
    if (self) FRefreshCurrentItemMode = false;
  });
  ReloadUnlessCachedChange(CurrentItem());
  UpdateFields(true, false);
  NotifyLinkedDataSets(1);
}

bool TQvCustomObjectDataSet::RefreshAndRestoreLastSelectedItem() {
  const TProfiledSection profiled(*this, u"RefreshAndRestoreLastSelectedItem");
  String id = kEmptyOID;
  try {
    if (TQvDataItem* item = ActiveItem())
      if (IsRecordAccepted()) id = item->GetID();
  } catch (const vcl::EAbort&) {
    throw;  // the filter freed the dataset (its form closed for good): nothing is left to refresh
  } catch (const vcl::Exception&) {
  }
  {
    // The refresh's handlers may free the dataset (its form closed for good): a Before handler
    // gives the step up, an After handler ends it there.
    const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
    const vcl::TDataSetNotifyEvent afterScroll = AfterScroll;
    AfterScroll = nullptr;
    vcl::TScopeExit restore([&] {
      if (self) AfterScroll = afterScroll;
    });
    Refresh();
    if (!self) return false;
  }
  if (id != kEmptyOID) {
    const bool found = SeekID(id);
    if (!found) {
      LastSelectedItemLost();
      DoAfterScroll();
    }
    return found;
  }
  DoAfterScroll();
  return false;
}

void TQvCustomObjectDataSet::SoftValidateAbort() {
  UpdateFields(false, false);
  TQvDataDataSet::SoftValidateAbort();
}

// -- saving and deleting

void TQvCustomObjectDataSet::RaiseSaveError(const std::exception_ptr& AError, const String& AMsg) {
  try {
    std::rethrow_exception(AError);
  } catch (const core::QvError& e) {
    if (e.Known()) throw;
    RaiseDatabaseError(InteractiveErrorMessages() ? e.Message() + AMsg : e.Message(), this, e.ErrorCode());
  } catch (const vcl::Exception& e) {
    RaiseDatabaseError(InteractiveErrorMessages() ? e.Message() + AMsg : e.Message(), this, 0);
  }
}

void TQvCustomObjectDataSet::SaveDataItem(TQvDataItem* AItem) {
  try {
    TQvDataDataSet::SaveDataItem(AItem);
    return;
  } catch (const vcl::EAbort&) {
    throw;
  } catch (const vcl::Exception& e) {
    const std::exception_ptr error = std::current_exception();
    IPtr<IQvBusinessObject> object = ObjectOfItem(AItem);
    const bool invalid = object && HasState(object, business::osInvalid);
    const auto* qv = dynamic_cast<const core::QvError*>(&e);
    auto* monikerData = dynamic_cast<business::TQvMonikerData*>(AItem);
    if (!invalid && qv && qv->ErrorCode() == kSaveInvalid && monikerData) {
      String errorField;
      const String text = monikerData->GetErrorMsg(errorField);
      RunHandlers([&] {
        core::ShowMessageEx(GetItemCaption(AItem), text, core::mdWarning, GetParentForm(), false, 0);
      });
      FocusControl(errorField);
      vcl::Abort();
    }
    String msg;
    if (invalid) {
      String saveMsg;
      if (qv && qv->ErrorCode() == kSaveInvalid && monikerData) {
        String errorField;
        saveMsg = monikerData->GetErrorMsg(errorField);
      }
      const String reloaded = SChangesLostReloaded;
      if (!HasState(object, business::osNew)) {
        try {
          ReloadDataItem(AItem);
        } catch (const vcl::Exception& e2) {
          if (qv && qv->Known()) throw;
          if (!InteractiveErrorMessages()) RaiseDatabaseError(e2.Message(), this, 0);
          RaiseDatabaseError(
              vcl::Format(SRecordNotRefreshed, {e2.Message()}) + u"\r\n" + SRecordCannotBeSaved, this, 0);
        }
        NotifyLinkedDataSets(1);
        UpdateFields(true, false);
        msg = reloaded;
      } else if (AutomaticRecover) {
        object->New();
        object->Prefill();
        NotifyLinkedDataSets(1);
        UpdateFields(true, false);
        msg = reloaded;
      }
      if (!msg.empty() && !saveMsg.empty()) msg = vcl::Format(SSaveMessages, {msg, saveMsg});
    } else {
      msg = String(u"\r\n") + SRecordCannotBeSaved;
    }
    RaiseSaveError(error, msg);
  }
}

void TQvCustomObjectDataSet::DeleteDataItem(TQvDataItem* AItem) {
  // OnDeleteObject may free the dataset (its form closed for good), which gives up the delete.
  const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
  try {
    if (OnDeleteObject) OnDeleteObject(this, ObjectOfItem(AItem));
    else TQvDataDataSet::DeleteDataItem(AItem);
    if (!self) vcl::Abort();
  } catch (const vcl::Exception& e) {
    if (!self) throw;
    const std::exception_ptr error = std::current_exception();
    const bool aborted = dynamic_cast<const vcl::EAbort*>(&e) != nullptr;
    const auto* qv = dynamic_cast<const core::QvError*>(&e);
    String text = e.Message();
    if (qv && qv->ErrorCode() == kSaveInvalid)
      if (auto* monikerData = dynamic_cast<business::TQvMonikerData*>(AItem)) {
        String errorField;
        text = monikerData->GetErrorMsg(errorField);
      }
    try {
      ReloadDataItem(AItem);
    } catch (const core::QvError& e2) {
      if (e2.ErrorCode() == kObjectMissing) vcl::Abort();
    }
    if (aborted) vcl::Abort();
    if (!(qv && qv->Known())) RaiseDatabaseError(text, this, qv ? qv->ErrorCode() : 0);
    std::rethrow_exception(error);
  }
}

void TQvCustomObjectDataSet::InternalDelete() {
  TQvDataItem* item = RecordItem();
  if (FTemporaryDelete && OnValidateHide)
    RunHandlers([this] { OnValidateHide(this, CurrentObject()); });
  else ValidateItemDelete(item);
  ApplyItemOperation(item, uoDelete);
  if (FRecNo >= RecordCount()) --FRecNo;
}

void TQvCustomObjectDataSet::Hide() {
  const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
  FTemporaryDelete = true;
  vcl::TScopeExit clear([this, &self] {
    if (self) FTemporaryDelete = false;
  });
  Delete();
}

void TQvCustomObjectDataSet::InternalCancel() {
  const vcl::TBytes keptFor = std::exchange(FEditKeptFor, {});
  try {
    IPtr<IQvBusinessObject> object = CurrentObject();
    if (!object || HasState(object, business::osNew)) return;
    TQvDataItem* item = CurrentItem();
    if (HoldsCachedChange(item)) {
      // What this edit wrote into the object at once goes; the change accepted before stays.
      if (!keptFor.empty() && item == business::TryDataBookmarkToDataItem(keptFor))
        PutBackAcceptedValues(item, FEditKept);
      return;
    }
    if (ForcedRefresh || HasState(object, business::osUpdated)) ReloadDataItem(item);
  } catch (...) {
  }
}

void TQvCustomObjectDataSet::DoBeforeClose() {
  TQvDataDataSet::DoBeforeClose();
  if (State() == vcl::dsEdit) InternalCancel();
}

void TQvCustomObjectDataSet::DoBeforeEdit() {
  if (RefreshBeforeEdit) {
    // The refresh's handlers, and a form closed while a message is shown, may free the dataset (for
    // good): that gives up the edit.
    const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
    try {
      TQvDataItem* item = CurrentItem();
      if (item && item->NeedRefreshBeforeEdit() && InteractiveMode)
        RunHandlers([this] {
          core::ShowMessageEx(SInformationCaption, SRecordChangedByOther, core::mdInformation,
                              GetParentForm(), false, 0);
        });
      RefreshCurrentItem();
    } catch (const vcl::Exception&) {
      if (!self) throw;
      RunHandlers([this] {
        core::ShowMessageEx(SErrorCaption, SRecordNotFound, core::mdError, GetParentForm(), false, 0);
      });
      vcl::Abort();
    }
  }
  TQvDataDataSet::DoBeforeEdit();
  // Written at once, the edit changes the object itself: a cancel takes it back to these values.
  FEditKeptFor.clear();
  FEditKept.Clear();
  if (!ForcedFieldUpdates) return;
  if (TQvDataItem* item = CurrentItem(); HoldsCachedChange(item)) {
    KeepAcceptedValues(item, FEditKept);
    FEditKeptFor = DataItemToBookmark(item);
  }
}

void TQvCustomObjectDataSet::DoBeforeDelete() {
  if (RefreshBeforeDelete) {
    // The refresh's handlers, and a form closed while the message is shown, may free the dataset
    // (for good): that gives up the delete.
    const vcl::TComponentWatch<TQvCustomObjectDataSet> self(this);
    try {
      // A record being edited keeps what was typed, so that a refused delete leaves the edit as it
      // was: only its object is read again.
      if (State() == vcl::dsEdit)
        ReloadUnlessCachedChange(CurrentItem());
      else
        RefreshCurrentItem();
    } catch (const vcl::Exception&) {
      if (!self) throw;
      RunHandlers([this] {
        core::ShowMessageEx(SErrorCaption, SRecordNotFound, core::mdError, GetParentForm(), false, 0);
      });
      vcl::Abort();
    }
  }
  TQvDataDataSet::DoBeforeDelete();
}

void TQvCustomObjectDataSet::FillCollection() {
  // The handler may free the dataset (its form closed for good), which gives up the open.
  if (OnOpen) RunHandlers([this] { OnOpen(this); });
}

void TQvCustomObjectDataSet::ClearCollection() {
  // The handler may free the dataset (its form closed for good), which gives up the close.
  if (OnClose) RunHandlers([this] { OnClose(this); });
}

// -- selection, refresh by ID, hashes, linked fields

namespace {
business::TQvDataItem* ItemOfID(business::IQvCustomDataCollection* ACollection, const String& AID) {
  vcl::TBytes bookmark;
  if (!ACollection->SeekID(AID, bookmark)) return nullptr;
  return business::TryDataBookmarkToDataItem(bookmark);
}
}  // namespace

void TQvCustomObjectDataSet::SetSelected(TQvDataItem* AItem, bool ARefresh) {
  AItem->SetSelected(true);
  if (ARefresh) AItem->Refresh();
}

void TQvCustomObjectDataSet::SetSelected(const String& AID, bool ARefresh) {
  if (TQvDataItem* item = ItemOfID(Collection(), AID)) SetSelected(item, ARefresh);
}

void TQvCustomObjectDataSet::SetSelected(const std::vector<String>& AIDs, bool ARefresh) {
  for (Integer i = 0; i < Collection()->GetCount(); ++i) {
    TQvDataItem* item = Collection()->GetItem(i);
    if (std::find(AIDs.begin(), AIDs.end(), item->GetID()) != AIDs.end()) SetSelected(item, ARefresh);
  }
}

void TQvCustomObjectDataSet::DataChanged(const String& AID) {
  if (auto* item = dynamic_cast<business::TQvMonikerData*>(ItemOfID(Collection(), AID))) item->DataChanged();
}

void TQvCustomObjectDataSet::RefreshDataItem(const String& AID) {
  if (auto* item = dynamic_cast<business::TQvMonikerData*>(ItemOfID(Collection(), AID))) item->Refresh();
}

vcl::Cardinal TQvCustomObjectDataSet::GetHashOfActiveBuffer() {
  TRecordBuffer b = ActiveBuffer();
  return b ? qrl::QALCRC32::Calc(b, RecordDataSize()) : 0;
}

vcl::Cardinal TQvCustomObjectDataSet::GetHashOfCurrentObject() {
  auto data = AsOrNull<IQvBusinessData>(CurrentObject());
  if (!data) return 0;
  core::TQvParameters params;
  data->GetFields(nullptr, &params);
  data->GetFieldValues(&params, false);
  return qrl::QALCRC32::Calc(vcl::StringView(params.Text()));
}

void TQvCustomObjectDataSet::DoOnCalcFields() {
  const TProfiledSection profiled(*this, u"DoOnCalcFields");
  try {
    // The object of the record calculated: a record being inserted is the new object's, not the
    // object of the row the cursor stands on.
    IPtr<IQvBusinessObject> object = ActiveObject();
    if (object) {
      IPtr<business::IQvBOFieldAccess> linked;
      for (Integer i = 0; i < FieldCount(); ++i) {
        TField& f = Fields(i);
        const String& name = f.FieldName();
        if (!f.Visible() || f.FieldKind() != vcl::fkCalculated || std::count(name.begin(), name.end(), u'.') != 1)
          continue;
        try {
          if (!linked && !vcl::Supports<business::IQvBOFieldAccess>(object, linked)) break;
          const size_t dot = name.find(u'.');
          f.SetAsString(linked->GetLinkedFieldText(linked->GetFieldCode(name.substr(0, dot)), name.substr(dot + 1)));
        } catch (const vcl::Exception&) {
          // one field that cannot be computed leaves the others
        }
      }
    }
  } catch (const vcl::Exception&) {
  }
  TQvDataDataSet::DoOnCalcFields();
}

// -- data protection

bool TQvCustomObjectDataSet::AccessibleByField(TField* AField) {
  if (!AField) return true;
  auto protection = AsOrNull<IQvBusinessObjectDataProtection>(ActiveObject());
  return !protection || protection->IsFieldAccessible(AField->FieldName());
}

bool TQvCustomObjectDataSet::Accessible(const String& AFieldName, const String& AObjectLinkField) {
  if (!vcl::Trim(AObjectLinkField).empty()) return AccessibleByField(FindField(AObjectLinkField));
  return AccessibleByField(FindField(AFieldName));
}

void TQvCustomObjectDataSet::CheckAccess(TField* AField) {
  if (FFakeFieldsBuffer) return;
  IPtr<IQvBusinessObject> object = ActiveObject();
  if (!object || AccessibleByField(AField)) return;
  throw EDataProtection_CannotRead(vcl::Format(
      SProtectedFieldDenied, {AField->FieldName(), object->GetDisplayTypeName(), object->GetOID()}));
}

bool TQvCustomObjectDataSet::GetFieldData(const TField* AField, void* ABuffer) {
  if (State() != vcl::dsInactive && State() != vcl::dsOpening) CheckAccess(const_cast<TField*>(AField));
  return TQvDataDataSet::GetFieldData(AField, ABuffer);
}

void TQvCustomObjectDataSet::SetFieldData(TField* AField, const void* ABuffer) {
  CheckAccess(AField);
  TQvDataDataSet::SetFieldData(AField, ABuffer);
  if (!core::IsIDFieldName(AField->FieldName())) return;
  IPtr<IQvBusinessObject> object = ActiveObject();
  auto data = AsOrNull<IQvBusinessData>(object);
  auto protection = AsOrNull<IQvBusinessObjectDataProtection>(object);
  if (!data || !protection) return;
  business::PQvBusinessFieldDescRecord desc = nullptr;
  if (!data->FindFieldDesc(AField->FieldName(), desc) || !desc) return;
  static const vcl::TGUID linkClasses[] = {vcl::GuidOf("{C8AE0624-B1B5-11D1-950D-0000E8D78F59}"),
                                           vcl::GuidOf("{6817F487-E1E5-40CA-9724-8F7C5944F2F1}"),
                                           vcl::GuidOf("{5B0190E2-BCCA-11D1-950D-0000E8D78F59}"),
                                           vcl::GuidOf("{C78C0122-2625-4298-94C3-E789E6116CFC}")};
  if (desc->Kind.Contains(business::fkObjectLink) && !desc->Kind.Contains(business::fkOwned) &&
      std::find(std::begin(linkClasses), std::end(linkClasses), desc->CLSID) != std::end(linkClasses))
    protection->LinkFieldChanged();
}

std::unique_ptr<vcl::TStream> TQvCustomObjectDataSet::CreateBlobStream(TField* AField,
                                                                       vcl::TBlobStreamMode AMode) {
  if (State() != vcl::dsInactive && State() != vcl::dsOpening) CheckAccess(AField);
  return TQvDataDataSet::CreateBlobStream(AField, AMode);
}

IPtr<business::IQvBusinessMoniker> TQvCustomObjectDataSet::GetMonikerById(const String& AID) {
  vcl::TBytes bookmark;
  Collection()->SeekID(AID, bookmark);
  auto* item = dynamic_cast<business::TQvMonikerData*>(business::DataBookmarkToDataItem(bookmark));
  VCL_ASSERT(item != nullptr);
  IPtr<business::IQvBusinessMoniker> moniker = item->GetMoniker();
  VCL_ASSERT(moniker != nullptr);
  return moniker;
}

// -- taking over another dataset

void TQvCustomObjectDataSet::QvAssignDataset(TQvCustomObjectDataSet& ASource) {
  // Taking over itself changes nothing (its fields would be handed over to itself for ever).
  if (&ASource == this) return;
  if (core::CFxScripting::IsEnabled()) {
    IPtr<core::IQvContext> context = ASource.GetContext();
    IPtr<core::IQvCentralCache> central = context ? context->GetCentralCache() : nullptr;
    IPtr<core::IQvScriptingEngine> engine = central ? central->GetScriptEngine() : nullptr;
    IPtr<core::IQvScriptDataSetAssign> notice;
    if (engine && vcl::Supports<core::IQvScriptDataSetAssign>(engine, notice))
      notice->DataSetAssigned(ASource.ClassName(), &ASource, this);
  }
  if (vcl::GetPropInfo(this, u"BusinessObjectCLSID"))
    vcl::SetStrProp(*this, vcl::GetPropInfo(this, u"BusinessObjectCLSID"), qrl::QRLGuid::Pack(ASource.GetBusinessObjectCLSID()));
  while (ASource.FieldCount() > 0) ASource.Fields(0).SetDataSet(this);
  SetAutoCalcFields(ASource.AutoCalcFields());
  SetCachedUpdates(ASource.CachedUpdates());
  SetFiltered(ASource.Filtered());
  ForcedFieldUpdates = ASource.ForcedFieldUpdates;
  RefreshBeforeEdit = ASource.RefreshBeforeEdit;
  RefreshBeforeDelete = ASource.RefreshBeforeDelete;
  ForcedRefresh = ASource.ForcedRefresh;
  SetMasterSource(ASource.MasterSource());
  WriteMasterFields(ASource.MasterFields());
  SetOptions(ASource.Options());
  SetSelectFieldName(ASource.SelectFieldName());
  Collection()->SetSorted(false);
  Collection()->SetDescendingOrder(ASource.Collection()->GetDescendingOrder());
  Collection()->SetKeyTitle(ASource.Collection()->GetKeyTitle());
  Collection()->SetSorted(ASource.Collection()->GetSorted());
  SetReadOnly(ASource.ReadOnly());
  SetGrouped(ASource.Grouped());
  SetGroupFieldName(ASource.GroupFieldName());
  SetGroupKeyName(ASource.GroupKeyName());
  SetLoadCache(ASource.LoadCache());
  FMappings.Assign(ASource.FMappings);
  for (const char16_t* name : kAssignedEvents) {
    vcl::PPropInfo target = vcl::GetPropInfo(this, name);
    vcl::PPropInfo source = vcl::GetPropInfo(&ASource, name);
    if (target && source) vcl::SetMethodProp(*this, target, vcl::GetMethodProp(ASource, source));
  }
}

// ---- TQvMonikerDataCollection and TQvObjectDataSet

Integer TQvMonikerDataCollection::AddMoniker(const IPtr<business::IQvBusinessMoniker>& AMoniker) {
  auto* item = static_cast<business::TQvMonikerStandaloneData*>(CreateDataItem());
  item->SetMoniker(AMoniker);
  return AddItem(item);
}

TQvObjectDataSet::TQvObjectDataSet(vcl::TComponent* AOwner) : TQvCustomObjectDataSet(AOwner) { Initialize(); }

TQvObjectDataSet::~TQvObjectDataSet() {
  try {
    Close();
  } catch (...) {
  }
}

IPtr<business::IQvCustomDataCollection> TQvObjectDataSet::CreateDataCollection() {
  auto collection = vcl::New<TQvMonikerDataCollection>(this);
  FMonikers = collection.get();
  return collection;
}

void TQvObjectDataSet::SetBusinessObjectCLSID(const String& AValue) {
  CheckInactive();
  FBusinessObjectCLSID = qrl::QRLGuid::Unpack(AValue);
  // The rows were ordered by a key of the former class, whose keys go now: the order goes with them
  // (a sorted collection keeps its keys).
  if (Collection()->GetSorted()) Collection()->SetSorted(false);
  SetKeysDefinition(nullptr);
}

namespace {
// Below, with the moniker helpers.
IPtr<business::IQvKeysDefinition> KeysOfClass(const vcl::TGUID& AClsid,
                                              const IPtr<business::IQvObjectSpace>& ASpace);
}  // namespace

IPtr<business::IQvKeysDefinition> TQvObjectDataSet::GetKeysDefinition() {
  IPtr<business::IQvKeysDefinition> keys = TQvCustomObjectDataSet::GetKeysDefinition();
  if (!keys) {
    // A class whose template object describes no keys has none (nor has a dataset without an object
    // space so far): nothing is kept, and its monikers are filled in all the same.
    keys = KeysOfClass(GetBusinessObjectCLSID(), ObjectSpace());
    if (keys) Collection()->SetKeysDefinition(keys);
  }
  return keys;
}

IPtr<cmpl::IQRLSorter> TQvObjectDataSet::CreateSorter() { return vcl::New<TQvObjectDataSetSorter>(this); }

vcl::HRESULT TQvObjectDataSet::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == cmpl::IQRLDataSetSort::IID || AIID == cmpl::IQRLSort::IID) {
    *AObj = static_cast<cmpl::IQRLDataSetSort*>(this);
    return vcl::S_OK;
  }
  return TQvCustomObjectDataSet::QueryInterface(AIID, AObj);
}

bool TQvObjectDataSet::SortData(const IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) {
  const TProfiledSection profiled(*this, u"SortData");
  return Sorter().SortData(ADataCrate);
}

cmpl::IQRLSorter& TQvObjectDataSet::Sorter() {
  if (!FSorter) FSorter = CreateSorter();
  return *FSorter;
}

namespace {

// A new moniker of the class AClsid from the moniker factory of ASpace's application context
// (NewMoniker with 0, 1, the class, no identifier and 0), given AKeys when there are any and bound,
// not owned, to AObject. No factory, a null moniker or one that cannot take keys or be bound raise.
IPtr<business::IQvBusinessMoniker> NewBoundMoniker(const IPtr<business::IQvObjectSpace>& ASpace, const vcl::TGUID& AClsid,
                                                   const IPtr<business::IQvKeysDefinition>& AKeys,
                                                   const IPtr<IQvBusinessObject>& AObject) {
  IPtr<vcl::IInterface> factory;
  ASpace->GetAppContext()->GetExtension(business::IQvMonikerFactory::IID, factory);  // raises without one
  IPtr<business::IQvBusinessMoniker> moniker = factory.As<business::IQvMonikerFactory>()->NewMoniker(0, 1, AClsid, String(), 0);
  if (!moniker) vcl::RaiseIntfCastError();
  if (AKeys) moniker.As<business::IQvMonikerKeys>()->SetKeysDefinition(AKeys);
  moniker.As<business::IQvBindableMoniker>()->Bind(AObject, false);
  return moniker;
}

// The keys of the class AClsid (every key) when its template object describes keys; else nullptr.
IPtr<business::IQvKeysDefinition> KeysOfClass(const vcl::TGUID& AClsid, const IPtr<business::IQvObjectSpace>& ASpace) {
  if (!ASpace) return nullptr;
  IPtr<business::IQvKeysStructureSource> source;
  if (!vcl::Supports<business::IQvKeysStructureSource>(ASpace->GetDummyObject(AClsid), source)) return nullptr;
  return business::CfxKeysDefinitionFactory::New(AClsid, static_cast<const vcl::TStrings*>(nullptr), ASpace);
}

}  // namespace

Integer TQvObjectDataSet::AddMoniker(const IPtr<business::IQvBusinessMoniker>& AMoniker) {
  VCL_ASSERT(AMoniker != nullptr);
  IPtr<business::IQvMonikerKeys> keyed;
  if (vcl::Supports<business::IQvMonikerKeys>(AMoniker, keyed)) keyed->SetKeysDefinition(GetKeysDefinition());
  return MonikerCollection().AddMoniker(AMoniker);
}

void TQvObjectDataSet::FillFromCollectionMoniker(const IPtr<business::IQvBusinessMonikerCollection>& ACollMoniker) {
  VCL_ASSERT(ACollMoniker != nullptr);
  // Filling an open dataset moves off its record: an edit is posted first (refused, nothing
  // changes), and the rows are shown anew from the first however the fill ends.
  const bool open = Active();
  if (open) CheckBrowseMode();
  const bool sorted = MonikerCollection().GetSorted();
  MonikerCollection().SetSorted(false);
  MonikerCollection().Clear();
  // OnFilterRowEvent may free the dataset (its form closed for good), which gives up the step.
  const vcl::TComponentWatch<TQvObjectDataSet> self(this);
  vcl::TScopeExit restore([&] {
    if (!self) return;
    MonikerCollection().SetSorted(sorted);
    if (open && Active()) First();
  });
  IPtr<business::IQvKeysDefinition> keys = KeysOfClass(ACollMoniker->GetCLSID(), ACollMoniker->GetObjectSpace());
  if (keys) SetKeysDefinition(keys);
  const IPtr<business::IQvObjectSpace> space = CheckObjectSpace();
  // The collection's monikers in their order (the order its enumerator gives them).
  const Integer count = ACollMoniker->GetCount();
  for (Integer i = 0; i < count; ++i) {
    IPtr<business::IQvBusinessMoniker> row = ACollMoniker->GetBusinessMoniker(i);
    if (row->GetState() & (business::ObjectState(business::osDeleted) | business::ObjectState(business::osMarkForDelete)))
      continue;
    bool accept = true;
    if (OnFilterRowEvent) OnFilterRowEvent(row, accept);
    if (!self) vcl::Abort();
    if (!accept) continue;
    // A moniker of the dataset's own for the row's object, computing the dataset's keys; the
    // collection's moniker keeps its own.
    MonikerCollection().AddMoniker(NewBoundMoniker(space, ACollMoniker->GetCLSID(), keys, row->GetBusinessObject()));
  }
}

TQvDataItem* TQvObjectDataSet::CreateNewDataItem() {
  IPtr<IQvBusinessObject> object = CurrentObject();
  VCL_ASSERT(object != nullptr);
  return new business::TQvMonikerStandaloneData(NewBoundMoniker(
      CheckObjectSpace(), GetBusinessObjectCLSID(), TQvCustomObjectDataSet::GetKeysDefinition(), object));
}

void TQvObjectDataSet::InsertNewItem(TQvDataItem* AItem, bool AAppend) {
  if (AAppend) Collection()->AddItem(AItem);
  else Collection()->InsertItem(std::max<Integer>(Navigator()->GetCurrent(), 0), AItem);
}

// ---- read-only state of bound controls

void TQvCustomObjectDataSet::UpdateReadOnlyControlsState(vcl::TControl* AControl) {
  VCL_ASSERT(AControl != nullptr);
  if (!core::QRLProperty::HasProperty(AControl, u"DataField")) return;
  IPtr<IQvBusinessObject> object = CurrentObject();
  vcl::TControl* const controls[] = {AControl};
  if (!object) {
    SetControlsReadOnly(controls, true);
    return;
  }
  const String field = vcl::Trim(core::QRLProperty::GetStrProp(AControl, u"DataField"));
  if (!field.empty()) SetControlsReadOnly(controls, !object->CanUpdateField(field));
}

void TQvCustomObjectDataSet::UpdateReadOnlyControlsState(std::span<vcl::TControl* const> AControls) {
  for (vcl::TControl* control : AControls) UpdateReadOnlyControlsState(control);
}

void TQvCustomObjectDataSet::UpdateReadOnlyControlsStateRecursive(vcl::TControl* AControl) {
  VCL_ASSERT(AControl != nullptr);
  if (auto* windowed = dynamic_cast<vcl::TWinControl*>(AControl))
    for (Integer i = 0; i < windowed->ControlCount(); ++i) UpdateReadOnlyControlsStateRecursive(windowed->Controls(i));
  UpdateReadOnlyControlsState(AControl);
}

}  // namespace dynsql
