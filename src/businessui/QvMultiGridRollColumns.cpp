// Roll columns of the multi-grid: the roll, the parameter set, validation (synchronous and through
// a site's later answer), the cell's texts.
#include "businessui/QvMultiGridRollColumns.h"

#include <cstring>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/DataProtection.h"
#include "business/ObjectSpaces.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridEdit.h"
#include "businessui/QvShowRoll.h"
#include "businessui/SiteRequests.h"
#include "components/CmplQorva.h"
#include "components/HelperTComponent.h"
#include "components/QCLFunc.h"
#include "components/WaitWinBoards.h"
#include "core/CFxString.h"
#include "core/QvError.h"
#include "dynsql/QvObjectDataSet.h"
#include "memdata/ProtectedField.h"
#include "runtime/QRLGuid.h"
#include "ui/Forms.h"

namespace businessui {

using namespace vcl;

namespace {

constexpr char16_t kHidden[] = u"*****";

void SetStringParam(core::TQvParameters* AParams, StringView AName, const String& AValue) {
  AParams->GetOrCreateParam(core::dtString, AName)->SetAsString(AValue);
}

/// Silences this thread's wait window for its lifetime (a look-up per painted cell must not flash it).
class TQuietWaitWindow {
 public:
  TQuietWaitWindow() : FBefore(core::WaitWinManager().Board()) { core::WaitWinManager().SetBoard(qcl::WaitWinNullBoard(), true); }
  ~TQuietWaitWindow() { core::WaitWinManager().SetBoard(FBefore, true); }
  TQuietWaitWindow(const TQuietWaitWindow&) = delete;
  TQuietWaitWindow& operator=(const TQuietWaitWindow&) = delete;

 private:
  IPtr<core::IQvWaitWinBoard> FBefore;
};

}  // namespace

TQvMultiGridCustomRollColumn::TQvMultiGridCustomRollColumn(TComponent* AOwner)
    : TQvMultiGridCustomColumn(AOwner), FParameters(std::make_unique<TStringList>()) {
  FComplete = true;
  FKind = ckUser;
  FColumnLink->OnUpdateData = {this, &TQvMultiGridCustomRollColumn::LinkUpdateData};
}

TQvMultiGridCustomRollColumn::~TQvMultiGridCustomRollColumn() {
  // A docked roll may still answer: its delivery must not reach a freed column.
  ForgetSiteRequestsOf(this);
  FRoll = nullptr;
}

// ---- the roll ----------------------------------------------------------------------------------------

String TQvMultiGridCustomRollColumn::ClassID() const { return qrl::QRLGuid::Pack(FClassID); }

void TQvMultiGridCustomRollColumn::SetClassID(const String& AValue) {
  const TGUID id = AValue.empty() ? TGUID{} : qrl::QRLGuid::Unpack(AValue);
  if (id == FClassID) return;
  FClassID = id;
  FRoll = nullptr;
}

void TQvMultiGridCustomRollColumn::SetSecurityMask(Integer AValue) {
  if (AValue == FSecurityMask) return;
  FSecurityMask = AValue;
  FRoll = nullptr;
}

IPtr<dynsql::IQvRoll> TQvMultiGridCustomRollColumn::Roll() {
  if (!FRoll) {
    // OnAfterLoadRoll may close the form for good, with this column: then there is no roll.
    const TComponentWatch<TQvMultiGridCustomRollColumn> self(this);
    LoadRoll(FClassID, FSecurityMask);
    if (!self) return nullptr;
  }
  return FRoll;
}

void TQvMultiGridCustomRollColumn::LoadRoll(const TGUID& AClassID, Integer AMask) {
  FRoll = nullptr;
  if (AClassID == TGUID{}) return;
  IPtr<core::IQvContext> context = GetContext();
  IPtr<dynsql::IQvRollFactory> factory;
  if (!context || !Supports(context.get(), factory)) return;
  FRoll = factory->GetRoll(AClassID, AMask);
  // The handler gets a reference of its own: the column's may go with the form the handler closes.
  if (const IPtr<dynsql::IQvRoll> roll = FRoll; roll && OnAfterLoadRoll) {
    const TEventRoll handler = OnAfterLoadRoll;
    handler(this, roll);
  }
}

bool TQvMultiGridCustomRollColumn::CheckClassID() {
  // The handler may close the form for good, with this column: its class is then none. The callers
  // ask Survives whether they may go on.
  if (OnCheckClassID && !Survives(this, [this] { OnCheckClassID(this); })) return true;
  return FClassID == TGUID{};
}

IPtr<core::IQvContext> TQvMultiGridCustomRollColumn::GetContext() { return FGrid ? FGrid->Context() : nullptr; }

String TQvMultiGridCustomRollColumn::NullID() {
  auto roll = Roll();
  return roll ? roll->GetNullID() : String();
}

bool TQvMultiGridCustomRollColumn::OnSiteForm() { return FGrid && qcl::CFxCmplQorva::IsControlOnSiteForm(FGrid); }

// ---- properties -----------------------------------------------------------------------------------

void TQvMultiGridCustomRollColumn::SetDataText(const String& AValue) {
  if (!Survives(this, [this] { CheckClassID(); })) return;
  FDataText = AValue;
}

String TQvMultiGridCustomRollColumn::TextField() {
  if (FTextField.empty() && FRoll) FTextField = FRoll->GetDefaultTextKey();
  if (FTextField.empty()) FTextField = u"Code";
  return FTextField;
}

void TQvMultiGridCustomRollColumn::SetParameters(TStrings* AValue) {
  if (AValue) FParameters->Assign(*AValue);
}

// ---- the parameter set ---------------------------------------------------------------------------

void TQvMultiGridCustomRollColumn::FillParams(core::TQvParameters* AParams, dynsql::TQvValidate) {
  AParams->Clear();
  SetStringParam(AParams, u"_ID", FDataText);
  SetStringParam(AParams, u"_Text", FText);
  if (!GetForcedField()) AParams->GetOrCreateParam(core::dtBoolean, u"_ForcedField")->SetAsBoolean(false);
  TQvInplaceEdit* edit = FGrid ? FGrid->InplaceEdit() : nullptr;
  const TRect r = edit ? qcl::QCLRect::AbsoluteBoundsRect(edit) : TRect{};
  const int32_t rect[4] = {r.Left, r.Top, r.Right, r.Bottom};
  TBytes bytes(sizeof rect);
  std::memcpy(bytes.data(), rect, sizeof rect);
  AParams->GetOrCreateParam(core::dtBytes, u"_Rect")->SetAsBytes(bytes);
  const String textField = TextField();
  if (!textField.empty()) SetStringParam(AParams, u"_TextField", textField);
  core::StringsToParameters(FParameters.get(), AParams);
  if (OnSiteForm()) AParams->GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(this);
}

void TQvMultiGridRollColumn::FillParams(core::TQvParameters* AParams, dynsql::TQvValidate AType) {
  TQvMultiGridCustomRollColumn::FillParams(AParams, AType);
  if (FAllowRollInitParams)
    if (auto roll = Roll()) roll->InitParams(AParams);
}

// ---- validation -----------------------------------------------------------------------------------

bool TQvMultiGridCustomRollColumn::ShowRollWindow(core::TQvParameters* AParams) {
  TCustomForm* form = FGrid ? GetParentForm(FGrid) : nullptr;
  // The roll the column already holds (its parameters initialised, OnAfterLoadRoll heard) is the
  // one shown; the factory is not asked for another.
  // The window is handed a roll of its own: the form (and this column with its roll) may be closed
  // while the window is open.
  if (const IPtr<dynsql::IQvRoll> roll = FRoll) return ShowRoll(GetContext(), form, roll, AParams, u"");
  const TQvShowRollByCLSID& show = RollComboEditShowRoll();
  if (!show) throw core::QvError(9, core::SQvNotSupported, core::esSerious);
  return show(GetContext(), form, FClassID, AParams, FSecurityMask, u"");
}

bool TQvMultiGridCustomRollColumn::Validate(dynsql::TQvValidate AType) {
  if (FInAsyncRequest) throw core::QvError(2501, u"Validate is in async request", core::esSerious);
  // The roll's window, the validation hooks and the value written may close the form for good,
  // with this column: then nothing of it is touched any more and the answer is False.
  const TComponentWatch<TQvMultiGridCustomRollColumn> self(this);
  auto roll = Roll();
  if (!roll) return false;
  if (!Visible()) return true;
  core::TQvParameters params;
  {
    FAllowRollInitParams = true;
    TScopeExit restore([this] { FAllowRollInitParams = false; });
    FillParams(&params, AType);
  }
  DoBeforeValidate(false, &params, AType);
  if (!self) return false;
  bool result = false;
  if (AType == dynsql::vkList) {
    const bool chosen = ShowRollWindow(&params);
    if (!self) return false;
    FInAsyncRequest = params.ParamAsBoolean(u"_AsyncRequest", false);
    if (!FInAsyncRequest && !chosen) vcl::Abort();
    result = chosen;
    FIDSelectedFromRoll = chosen;
  } else if (FIDSelectedFromRoll) {
    result = true;
  } else {
    try {
      result = roll->DeprecatedValidate(AType, &params, dynsql::pmOnlyIfOne);
    } catch (const business::EDataProtection&) {
      SetStringParam(&params, u"_Text", kHidden);
      result = true;
    }
  }
  FInAsyncRequest = params.ParamAsBoolean(u"_AsyncRequest", false);
  FAsyncType = AType;
  if (FInAsyncRequest) {
    FAsyncRecord = CurrentRecord();
    FAsyncDataSet.Set(FColumnLink->DataSet());
  }
  if (!FInAsyncRequest && !Survives(this, [&] { ProcessValidateResult(AType, &params, result); })) return false;
  return result;
}

void TQvMultiGridCustomRollColumn::ProcessValidateResult(dynsql::TQvValidate AType, core::TQvParameters* AParams,
                                                         bool AResult) {
  const TComponentWatch<TQvMultiGridCustomRollColumn> self(this);  // a roll made now may close the form
  if (AResult) {
    ApplyValidationResult(AParams);
  } else if (auto roll = Roll()) {
    FillParams(AParams, dynsql::vkFindExact);
    try {
      if (!roll->FindExact(AParams)) FDataText = roll->GetNullID();
    } catch (const business::EDataProtection&) {
      FText = kHidden;
      FDataText = roll->GetNullID();
      AResult = false;
    }
  }
  if (!self || !Survives(this, [this] { WriteDataText(false); })) return;
  DoAfterValidate(AResult, AParams, AType);
}

void TQvMultiGridCustomRollColumn::ApplyValidationResult(core::TQvParameters* AParams) {
  if (core::TQvParameter* id = AParams->ParamByName(u"_ID")) FDataText = id->AsString();
  if (core::TQvParameter* text = AParams->ParamByName(u"_Text")) FText = text->AsString();
}

void TQvMultiGridCustomRollColumn::DoBeforeValidate(bool AResult, core::TQvParameters* AParams,
                                                    dynsql::TQvValidate AType) {
  if (OnBeforeValidate) OnBeforeValidate(this, AResult, AParams, AType);
}

bool TQvMultiGridCustomRollColumn::CheckObjectReadOnly(const IPtr<IInterface>& AObject) {
  if (!AObject || !Field()) return false;
  IPtr<dynsql::IQvBusinessObjectDataProtection> protection;
  if (!Supports<dynsql::IQvBusinessObjectDataProtection>(AObject, protection)) return false;
  FReadOnly = !protection->IsFieldAccessible(FFieldName + u"." + TextField());
  return FReadOnly;
}

void TQvMultiGridCustomRollColumn::DoAfterValidate(bool AResult, core::TQvParameters* AParams,
                                                   dynsql::TQvValidate AType) {
  if (OnAfterValidate) OnAfterValidate(this, AResult, AParams, AType);
}

bool TQvMultiGridCustomRollColumn::CorrectDataText() {
  if (FCorrectingDataText) return false;
  const TComponentWatch<TQvMultiGridCustomRollColumn> self(this);
  FCorrectingDataText = true;
  TScopeExit restore([this, &self] {
    if (self) FCorrectingDataText = false;
  });
  if (ReadOnly()) return false;
  const bool result = Validate(dynsql::vkFindExact);
  if (!self) return false;
  if (!result) FDataText = NullID();
  return result;
}

void TQvMultiGridCustomRollColumn::WriteDataText(bool ACorrect) {
  if (!FColumnLink->Editing()) return;
  if (ACorrect && !Survives(this, [this] { CorrectDataText(); })) return;
  TField* f = Field();
  String stored;
  if (!f || !ReadDataText(*f, stored)) return;
  if (stored != FDataText) cmpl::SetProtectedText(*f, FDataText);
}

bool TQvMultiGridCustomRollColumn::ReadDataText(TField& AField, String& AText) {
  return Survives(this, [&] { AText = cmpl::GetProtectedText(AField); });
}

void TQvMultiGridCustomRollColumn::LinkUpdateData(TObject*) { WriteDataText(true); }

void TQvMultiGridCustomRollColumn::FinishUserAction(bool) {
  if (FInAsyncRequest || !FColumnLink->DataSource()) return;
  FColumnLink->Modified();
  const TComponentWatch<TQvMultiGridCustomRollColumn> self(this);
  try {
    if (!FColumnLink->UpdateRecord()) return;  // the value written closed the form
  } catch (...) {
    if (self && FGrid && FGrid->InplaceEdit()) FGrid->InplaceEdit()->SelectAll();
    throw;
  }
  FIDSelectedFromRoll = false;
}

void TQvMultiGridCustomRollColumn::UserAction() {
  const TComponentWatch<TQvMultiGridCustomRollColumn> self(this);  // the handler may close the form
  TQvMultiGridCustomColumn::UserAction();
  if (!self || ReadOnly()) return;
  const bool result = Validate(dynsql::vkList);
  if (self) FinishUserAction(result);
}

void TQvMultiGridCustomRollColumn::WMValidateRequest(TMessage& M) {
  M.Result = 0;
  if (!FInAsyncRequest) return;
  FInAsyncRequest = false;
  const IPtr<core::IQvValidateRequest> request = ValidateRequestOf(M);
  if (!request) return;
  // The user may have left the record (or cancelled its insertion) while the site answered: the
  // answer is then dropped, not written into the record current now.
  if (!OnAskedRecord()) return;
  const bool result = request->GetResult();
  // A pick the user cancelled changes nothing.
  if (FAsyncType == dynsql::vkList && !result) return;
  // An accepted pick is written as chosen: the validation that runs while the record is updated
  // must not look the record up again by the text the site sent.
  if (FAsyncType == dynsql::vkList) FIDSelectedFromRoll = true;
  // The hooks and the value written may close the form for good, with this column.
  if (!Survives(this, [&] { ProcessValidateResult(FAsyncType, request->GetParams(), result); })) return;
  if (!Survives(this, [&] { FinishUserAction(result); })) return;
  if (!FGrid) return;
  // The pick answers for this column's cell: it replaces what was typed there meanwhile (the text
  // typed into another cell stays).
  if (FGrid->FSelectedColumn == this) FGrid->FEditTextModified = false;
  FGrid->UpdateEdit();
}

TBookmark TQvMultiGridCustomRollColumn::CurrentRecord() {
  TDataSet* ds = FColumnLink->DataSet();
  return ds && ds->Active() ? ds->GetBookmark() : TBookmark{};
}

bool TQvMultiGridCustomRollColumn::OnAskedRecord() {
  TDataSet* ds = FColumnLink->DataSet();
  // The grid given another data set meanwhile: its records are not the one asked about, whatever
  // their bookmarks.
  if (!ds || !ds->Active() || ds != FAsyncDataSet.Get()) return false;
  const TBookmark current = CurrentRecord();
  // A record being inserted has no bookmark yet: the answer stays with the insertion.
  if (current.empty() || FAsyncRecord.empty()) return current.empty() && FAsyncRecord.empty() && ds->State() == dsInsert;
  return ds->CompareBookmarks(current, FAsyncRecord) == 0;
}

// ---- texts ------------------------------------------------------------------------------------------

void TQvMultiGridCustomRollColumn::LookUpQuietly(core::TQvParameters* AParams) {
  auto roll = Roll();
  VCL_ASSERT_MSG(roll != nullptr, u"Roll column without a roll");
  TQuietWaitWindow quiet;
  try {
    roll->LookUp(AParams);
  } catch (const business::EDataProtection&) {
    SetStringParam(AParams, u"_Text", kHidden);
  }
}

void TQvMultiGridCustomRollColumn::LookupText() {
  if (!Survives(this, [this] { CheckClassID(); })) return;
  FText.clear();
  core::TQvParameters params;
  FillParams(&params, dynsql::vkLookUp);
  SetStringParam(&params, u"_TextField", TextField());
  LookUpQuietly(&params);
  FText = params.ParamAsString(u"_Text", u"");
}

void TQvMultiGridCustomRollColumn::RefreshText() {
  // The column's handler may close the form for good, with this column.
  if (!Survives(this, [this] { TQvMultiGridCustomColumn::RefreshText(); })) return;
  if (TField* f = Field()) {
    String stored;
    if (!ReadDataText(*f, stored)) return;
    FDataText = stored;
    if (Roll()) LookupText();
  } else {
    FText.clear();
    if (auto roll = Roll()) FDataText = roll->GetNullID();
  }
}

String TQvMultiGridCustomRollColumn::GetText() { return FText; }

String TQvMultiGridCustomRollColumn::GetDisplayText() {
  if (!Survives(this, [this] { CheckClassID(); })) return {};
  TField* f = Field();
  if (!f) return {};
  String id;
  if (!Survives(this, [&] { id = f->Text(); })) return {};  // the field's text handler closed the form
  if (id == u"0000000000" || Trim(id).empty()) return {};
  core::TQvParameters params;
  FillParams(&params, dynsql::vkLookUp);
  SetStringParam(&params, u"_ID", id);
  SetStringParam(&params, u"_TextField", TextField());
  if (f->DataSet() && !qcl::TComponentHelper::Accessible(this, f->DataSet(), TextField(), f->FieldName()))
    SetStringParam(&params, u"_Text", kHidden);
  else
    LookUpQuietly(&params);
  String text = params.ParamAsString(u"_Text", u"");
  if (FCallGetTextEvent && OnGetTextEvent) OnGetTextEvent(this, text);
  return text;
}

void TQvMultiGridCustomRollColumn::SetText(const String& AText) {
  // A read-only column keeps the field as it is (its DataText may be older than the field).
  if (!FColumnLink->Active() || !Field() || ReadOnly()) return;
  FText = AText;
  // A text set now replaces a pick not yet written (one the record refused): it is validated itself.
  FIDSelectedFromRoll = false;
  if (!Survives(this, [this] { CorrectDataText(); })) return;
  if (FColumnLink->Editing()) cmpl::SetProtectedText(*Field(), FDataText);
}

bool TQvMultiGridCustomRollColumn::Complete(String& AText) {
  // The validation hooks may close the form for good, with this column: the completion then ends
  // without an answer and touches nothing of it.
  const TComponentWatch<TQvMultiGridCustomRollColumn> self(this);
  auto roll = Roll();
  if (!roll) return false;
  core::TQvParameters params;
  FillParams(&params, dynsql::vkFindPart);
  SetStringParam(&params, u"_Text", AText);
  DoBeforeValidate(false, &params, dynsql::vkFindPart);
  if (!self) return false;
  bool result = false;
  try {
    result = roll->FindPart(&params);
  } catch (const business::EDataProtection&) {
    result = false;
  }
  DoAfterValidate(result, &params, dynsql::vkFindPart);
  if (!self) return false;
  if (result) {
    AText = params.ParamAsString(u"_Text", u"");
    FDataText = params.ParamAsString(u"_ID", u"");
  }
  return result;
}

void TQvMultiGridCustomRollColumn::AfterSetInplaceEdit(TQvInplaceEdit* AEdit) {
  TQvMultiGridCustomColumn::AfterSetInplaceEdit(AEdit);
  if (!AEdit) return;
  AEdit->Button()->SetImageIndex(2);
  AEdit->Button()->SetDisabledImageIndex(0);
  AEdit->Button()->SetHotImageIndex(4);
  AEdit->Button()->SetPressedImageIndex(4);
}

}  // namespace businessui

// ---- the object roll column ------------------------------------------------------------------------

namespace businessui {

void TQvMultiGridObjectRollColumn::SetFieldName(const String& AValue) {
  TQvMultiGridCustomRollColumn::SetFieldName(AValue);
  ResolveObjectRoll();
}

void TQvMultiGridObjectRollColumn::UpdateDataSource() {
  TQvMultiGridCustomRollColumn::UpdateDataSource();
  ResolveObjectRoll();
}

void TQvMultiGridObjectRollColumn::ResolveObjectRoll() {
  TGUID rollClass{};
  Integer mask = 0;
  dynsql::TQvCustomObjectDataSet* objects = GridObjectDataSet();
  if (objects && !FFieldName.empty() && objects->GetBusinessObjectCLSID() != TGUID{})
    if (IPtr<business::IQvObjectSpace> space = objects->ObjectSpace()) {
      IPtr<business::IQvBOFieldAccess> definition;
      IPtr<business::IQvBOFieldAccess> part;
      if (Supports<business::IQvBOFieldAccess>(space->GetBusinessClass(objects->GetBusinessObjectCLSID()), definition) &&
          Supports<business::IQvBOFieldAccess>(definition->GetFieldHolder(FFieldName), part)) {
        const Integer code = part->GetFieldCode(LastFieldName(FFieldName));
        if (code <= 0 || !part->GetFieldRoll(code, rollClass, mask)) {
          rollClass = TGUID{};
          mask = 0;
        }
      }
    }
  SetClassID(rollClass == TGUID{} ? String() : qrl::QRLGuid::Pack(rollClass));
  SetSecurityMask(mask);
}

bool TQvMultiGridObjectRollColumn::CheckClassID() {
  if (FClassID == TGUID{}) ResolveObjectRoll();
  return TQvMultiGridCustomRollColumn::CheckClassID();
}

IPtr<business::IQvBOFieldAccess> TQvMultiGridObjectRollColumn::FindFieldRollObject(Integer& ACode) {
  ACode = 0;
  dynsql::TQvCustomObjectDataSet* objects = GridObjectDataSet();
  IPtr<business::IQvBOFieldAccess> holder =
      objects && !FFieldName.empty() ? FieldHolderOf(objects->CurrentObject()) : nullptr;
  if (holder) ACode = holder->GetFieldCode(LastFieldName(FFieldName));
  return holder;
}

bool TQvMultiGridObjectRollColumn::GetForcedField() {
  Integer code = 0;
  IPtr<business::IQvBOFieldAccess> holder = FindFieldRollObject(code);
  return holder && holder->IsFieldForced(code);
}

void TQvMultiGridObjectRollColumn::FillParams(core::TQvParameters* AParams, dynsql::TQvValidate AType) {
  TQvMultiGridCustomRollColumn::FillParams(AParams, AType);
  Integer code = 0;
  IPtr<business::IQvBOFieldAccess> holder = FindFieldRollObject(code);
  if (!holder) return;
  business::TQvBOFieldRollParams record = business::QvBOFieldRollParams::New(AParams);
  if (holder->FillFieldRollParams(code, record))
    if (auto roll = Roll()) roll->InitParams(&record.Params());
  holder->FieldRollValidating(code, record, AType);
}

void TQvMultiGridObjectRollColumn::DoAfterValidate(bool AResult, core::TQvParameters* AParams,
                                                   dynsql::TQvValidate AType) {
  TQvMultiGridCustomRollColumn::DoAfterValidate(AResult, AParams, AType);
  Integer code = 0;
  IPtr<business::IQvBOFieldAccess> holder = FindFieldRollObject(code);
  if (!holder) return;
  business::TQvBOFieldRollParams record = business::QvBOFieldRollParams::New(AParams);
  holder->FieldRollValidated(code, AType, record, AResult);
}

}  // namespace businessui
