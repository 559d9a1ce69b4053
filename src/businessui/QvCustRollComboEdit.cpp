// The code-list combo edit: the value, its validation by the roll, the data link, the connected
// control and the button. The typing aids, the menu and the layout are in QvCustRollComboEditAids.cpp.
#include "businessui/QvCustRollComboEdit.h"

#include <algorithm>
#include <cstring>

#include "base/Format.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "businessui/BusinessUITexts.h"
#include "base/ComponentWatch.h"
#include "businessui/MenuMerger.h"
#include "businessui/QvRollComboEditPopup.h"
#include "businessui/QvShowRoll.h"
#include "businessui/SiteRequests.h"
#include "business/BusinessData.h"
#include "business/BusinessFields.h"
#include "business/DataProtection.h"
#include "components/CmplQorva.h"
#include "components/HelperTComponent.h"
#include "components/QCLMessageBox.h"
#include "components/QvControlsIntf.h"
#include "core/CFxString.h"
#include "core/QvError.h"
#include "dynsql/QvObjectDataSet.h"
#include "memdata/ProtectedField.h"
#include "ui/Forms.h"
#include "ui/StdLabels.h"
#include "ui/WindowHandles.h"

namespace businessui {

namespace {

constexpr char16_t kHidden[] = u"*****";
constexpr const char16_t* kDetailsCaption = SRollMenuDetails;

/// The ShowRoll command of the edits: the module's own (the "ShowRoll" of its object container)
/// unless another is installed.
TQvShowRollByCLSID& ShowRollHandler() {
  static TQvShowRollByCLSID handler = &ShowRollByCLSID;
  return handler;
}

void SetStringParam(core::TQvParameters* AParams, vcl::StringView AName, const vcl::String& AValue) {
  AParams->GetOrCreateParam(core::dtString, AName)->SetAsString(AValue);
}

bool DataSetEditingState(vcl::TDataLink* ALink) {
  vcl::TDataSet* data = ALink ? ALink->DataSet() : nullptr;
  if (!data) return false;
  const auto state = data->State();
  return state == vcl::dsEdit || state == vcl::dsInsert || state == vcl::dsSetKey;
}

bool HasPublishedCaption(vcl::TControl* AControl) {
  return vcl::GetPropInfo(AControl, u"Caption") != nullptr || dynamic_cast<vcl::TCustomLabel*>(AControl) != nullptr;
}

}  // namespace

TQvShowRollByCLSID SetRollComboEditShowRoll(TQvShowRollByCLSID AHandler) {
  TQvShowRollByCLSID before = std::move(ShowRollHandler());
  ShowRollHandler() = std::move(AHandler);
  return before;
}

const TQvShowRollByCLSID& RollComboEditShowRoll() { return ShowRollHandler(); }

TQvCustRollComboEdit::TQvCustRollComboEdit(vcl::TComponent* AOwner)
    : TQvCustComboEdit(AOwner), FParameters(std::make_unique<vcl::TStringList>()) {}

TQvCustRollComboEdit::~TQvCustRollComboEdit() {
  // A docked roll (a waiting pick or the details window) may still answer: its delivery must not
  // reach a freed edit.
  ForgetSiteRequestsOf(this);
  if (FChangeTimer) FChangeTimer->OnTimer = {};
  FRoll = nullptr;
}

// ---- the roll --------------------------------------------------------------------------------------

void TQvCustRollComboEdit::SetClassID(const vcl::TGUID& AValue) {
  if (FClassID == AValue) return;
  FClassID = AValue;
  DropRoll();
}

void TQvCustRollComboEdit::SetSecurityMask(vcl::Integer AValue) {
  FSecurityMask = AValue;
  DropRoll();
}

vcl::IPtr<dynsql::IQvRoll> TQvCustRollComboEdit::GetRoll() {
  if (FRoll) return FRoll;
  // OnAfterLoadRoll may close the form for good, with this edit: a freed edit has no roll.
  if (!vcl::Survives(this, [this] { LoadRoll(FClassID, FSecurityMask); })) return nullptr;
  return FRoll;
}

void TQvCustRollComboEdit::DropRoll() { FRoll = nullptr; }

void TQvCustRollComboEdit::LoadRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) {
  FRoll = nullptr;
  if (AClassID == vcl::TGUID{}) return;
  vcl::IPtr<core::IQvContext> context = GetContext();
  if (!context) return;
  vcl::IPtr<dynsql::IQvRollFactory> factory;
  if (!vcl::Supports(context.get(), factory)) return;
  FRoll = factory->GetRoll(AClassID, AMask);
  if (!FRoll) return;
  if (OnAfterLoadRoll && !vcl::Survives(this, [this] { OnAfterLoadRoll(this, FRoll); })) return;
  if (!FRoll) return;  // the handler let the roll go
  vcl::TStringList names;
  FRoll->EditableFields(&names, nullptr);
  if (names.Count() > 0 && !FDisableRollPopupMenu) BuildPopupMenu();
}

void TQvCustRollComboEdit::CheckClassID() {
  if (FClassID == vcl::TGUID{})
    throw core::QvError(2500, vcl::Format(SRollWrongClass, {u"Control=" + Name()}), core::esFatal);
}

// ---- the parameter set -----------------------------------------------------------------------------

void TQvCustRollComboEdit::FillParams(core::TQvParameters* AParams, const vcl::String& AID, const vcl::String& AText,
                                      dynsql::TQvValidate) {
  if (!AParams) return;
  AParams->Clear();
  SetStringParam(AParams, u"_ID", AID);
  SetStringParam(AParams, u"_Text", AText);
  AParams->GetOrCreateParam(core::dtBoolean, u"_ForcedField")->SetAsBoolean(GetForcedField());
  AParams->GetOrCreateParam(core::dtBoolean, u"_MultiChoice")->SetAsBoolean(GetMultiChoice());
  const vcl::TPoint topLeft = Parent() ? Parent()->ClientToScreen({Left(), Top()}) : vcl::TPoint{Left(), Top()};
  const int32_t rect[4] = {topLeft.X, topLeft.Y, topLeft.X + Width(), topLeft.Y + Height()};
  vcl::TBytes bytes(sizeof rect);
  std::memcpy(bytes.data(), rect, sizeof rect);
  AParams->GetOrCreateParam(core::dtBytes, u"_Rect")->SetAsBytes(bytes);
  if (!FTextField.empty()) SetStringParam(AParams, u"_TextField", FTextField);
  core::StringsToParameters(FParameters.get(), AParams);
  if (IsOnSiteForm()) AParams->GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(this);
}

void TQvCustRollComboEdit::SetParams(core::TQvParameters* AParams, dynsql::TQvValidate AType) {
  FillParams(AParams, DataText(), Text(), AType);
}

bool TQvCustRollComboEdit::IsOnSiteForm() {
  for (vcl::TControl* c = this; c; c = c->Parent())
    if (qcl::CFxCmplQorva::IsControlOnSiteForm(c)) return true;
  return false;
}

vcl::String TQvCustRollComboEdit::GetFieldText(const vcl::String& AFieldName) {
  CheckClassID();
  core::TQvParameters params;
  SetParams(&params, dynsql::vkLookUp);
  if (params.ParamExist(u"_TextField")) SetStringParam(&params, u"_TextField", AFieldName);
  if (IsDataLinkActive() && Field() &&
      !qcl::TComponentHelper::Accessible(this, DataLink()->DataSet(), AFieldName, Field()->FieldName())) {
    SetStringParam(&params, u"_Text", kHidden);
  } else if (auto roll = GetRoll()) {
    try {
      roll->LookUp(&params);
    } catch (const business::EDataProtection&) {
      SetStringParam(&params, u"_Text", kHidden);
    }
  }
  return params.ParamAsString(u"_Text", u"");
}

// ---- validation ------------------------------------------------------------------------------------

bool TQvCustRollComboEdit::RollValidate(dynsql::TQvValidate AType) {
  VCL_ASSERT(AType != dynsql::vkList);
  auto roll = GetRoll();
  if (!roll) return false;
  if (!Enabled()) return true;
  core::TQvParameters params;
  {
    FDoSetParamsEvent = true;
    FHackType = AType;
    vcl::TScopeExit restore([this] { FDoSetParamsEvent = false; });
    SetParams(&params, AType);
  }
  bool result = false;
  try {
    result = roll->DeprecatedValidate(AType, &params, GetPrefilling());
  } catch (const business::EDataProtection&) {
    SetStringParam(&params, u"_Text", kHidden);
    result = true;
  }
  if (!result && AType == dynsql::vkLookUp && !vcl::Survives(this, [this] { SetText(u""); })) return result;
  ProcessValidateResult(AType, &params, result);
  return result;
}

void TQvCustRollComboEdit::ProcessValidateResult(dynsql::TQvValidate AType, core::TQvParameters* AParams,
                                                 bool AResult) {
  // The texts set here run OnChange, and the field's events and OnAfterValidate run as well: any of
  // them may close the form for good, with this edit. Nothing of it is touched afterwards.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  if (AResult) {
    ApplyValidationResult(AParams);
  } else if (auto roll = GetRoll()) {
    SetParams(AParams, dynsql::vkFindExact);
    try {
      if (roll->FindExact(AParams)) {
        AResult = true;
        ApplyValidationResult(AParams);
      } else {
        ClearData();
      }
    } catch (const business::EDataProtection&) {
      SetText(kHidden);
      SetStringParam(AParams, u"_Text", kHidden);
      AResult = true;
    }
  } else {
    ClearData();
  }
  if (!alive) return;
  WriteDataTextToField();
  if (!alive) return;
  DoAfterValidate(AResult, AParams, AType);
  if (!alive) return;
  UpdateConnectedControl(false);  // the label sized to the record's text may close the form
  if (alive && !FWasKeyDown) FTextBeforeKeyDown = Text();
}

void TQvCustRollComboEdit::ApplyValidationResult(core::TQvParameters* AParams) {
  if (!AParams) return;
  if (core::TQvParameter* id = AParams->ParamByName(u"_ID"); id && id->AsString() != FDataText) {
    FDataText = id->AsString();
    if (AdmitsOnIDChange() && !FDisableAdmiting) FChangeAdmited = true;
  }
  FDoNotFindFirstValid = true;
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // OnChange may free it
  vcl::TScopeExit restore([this, &alive] {
    if (alive) FDoNotFindFirstValid = false;
  });
  SetTextKeepingPrevious(GetFieldText(FTextField));
}

void TQvCustRollComboEdit::WriteDataTextToField() {
  ValidateEdit();
  if (!IsDataLinkActive() || !DataLink()->Editing() || !DataSetEditingState(DataLink()) || !Field()) return;
  vcl::TField* field = Field();
  // The form may be closed for good while the user reads why identifiers were left out, or by the
  // look-up of those kept, and the field's events may free it too: with this edit and its record.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  bool cut = false;
  if (GetMultiChoice() && (field->DataType() == vcl::ftString || field->DataType() == vcl::ftWideString) &&
      field->Size() < static_cast<vcl::Integer>(FDataText.size())) {
    // Only whole identifiers are kept: the value is cut at the last ";" that fits, and the user is
    // told how many were left out.
    const vcl::String whole = FDataText;
    size_t keep = whole.rfind(u';', static_cast<size_t>(std::max<vcl::Integer>(field->Size(), 0)));
    if (keep == vcl::String::npos || static_cast<vcl::Integer>(keep) > field->Size()) keep = 0;
    const vcl::String kept = whole.substr(0, keep);
    auto countOf = [](const vcl::String& AIDs) {
      return AIDs.empty() ? vcl::Integer(0) : static_cast<vcl::Integer>(std::count(AIDs.begin(), AIDs.end(), u';')) + 1;
    };
    const vcl::Integer dropped = countOf(whole) - countOf(kept);
    qcl::QCLMessageBox::ShowMessage(SRollTooManyLinksCaption, vcl::Format(SRollTooManyLinks, {dropped}),
                                    core::mdInformation, false, vcl::GetParentForm(this), 0);
    if (!alive) return;
    ApplyDataText(kept, false);
    if (!alive || !IsDataLinkActive() || !DataSetEditingState(DataLink()) || !Field()) return;
    cut = true;
  }
  WriteFieldText();
  if (cut && alive) ShowFieldValue();
}

void TQvCustRollComboEdit::WriteFieldText() {
  if (FWritingField) return;
  FWritingField = true;
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  vcl::TScopeExit done([this, &alive] {
    if (alive) FWritingField = false;
  });
  cmpl::SetProtectedText(*Field(), FDataText);
}

bool TQvCustRollComboEdit::ApplyDataText(const vcl::String& AValue, bool AForce) {
  CheckClassID();
  if (!AForce && AValue == DataText()) return false;
  FDataText = AValue;
  FDataTextChanged = true;
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // the validation's handlers may free it
  if (RollValidate(dynsql::vkLookUp)) {
    if (alive) UpdateConnectedControl(false);
    return true;
  }
  return false;
}

vcl::String TQvCustRollComboEdit::DataText() { return OnGetDataText ? OnGetDataText(this, FDataText) : FDataText; }

void TQvCustRollComboEdit::SetDataText(const vcl::String& AValue) {
  // The look-up's handlers may close the form for good, with this edit.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  {
    FDisableAdmiting = true;
    vcl::TScopeExit restore([this, &alive] {
      if (alive) FDisableAdmiting = false;
    });
    ApplyDataText(AValue, false);
  }
  if (alive) FPreviousText = Text();
}

bool TQvCustRollComboEdit::IsEmpty() { return core::IsEmptyOID(DataText()); }

void TQvCustRollComboEdit::Prefill() {
  // The look-up's handlers may close the form for good, with this edit.
  if (!vcl::Survives(this, [this] { ApplyDataText(u"", false); })) return;
  RollValidate(dynsql::vkPrefill);
}

bool TQvCustRollComboEdit::RefreshDataText() {
  if (FClassID == vcl::TGUID{}) return true;
  const vcl::String old = DataText();
  return vcl::Survives(this, [this] { SetDataText(u""); }) && vcl::Survives(this, [&] { SetDataText(old); });
}

vcl::String TQvCustRollComboEdit::GetNullDataText() {
  if (FClassID == vcl::TGUID{} || GetMultiChoice()) return {};
  auto roll = GetRoll();
  return roll ? roll->GetNullID() : vcl::String();
}

void TQvCustRollComboEdit::ClearData() {
  if (!vcl::Survives(this, [this] { SetText(u""); })) return;  // OnChange may free it
  FDataText = GetNullDataText();
  ClearConnectedCaption();
}

bool TQvCustRollComboEdit::CorrectDataText() {
  if (FCorrectingDataText) return false;
  FCorrectingDataText = true;
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // the validation's handlers may free it
  vcl::TScopeExit restore([this, &alive] {
    if (alive) FCorrectingDataText = false;
  });
  if (ReadOnly()) return false;
  const bool result = !Text().empty() && RollValidate(dynsql::vkFindExact);
  if (!result && alive) ClearData();
  return result;
}

void TQvCustRollComboEdit::ValidateText() {
  if (FInAsyncRequest || ReadOnly()) return;
  // The value taken is admitted, and OnAdmit may close the form for good, with this edit.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  if (SuggestionPending() && EditCanModify()) AcceptPopupValue();
  if (!alive) return;
  if (!IsDataLinkActive() || !DataSource() || DataLink()->Editing()) {
    const bool valid = CorrectDataText();
    if (!alive) return;
    AdmitChange(valid);
    if (alive && GetMultiChoice()) FTextFirst.clear();
  }
}

void TQvCustRollComboEdit::AdmitChange(bool AValid) {
  // The record's events and OnAdmit may close the form for good, with this edit: nothing of it is
  // touched afterwards.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  if (IsDataLinkActive() && !ReadOnly() && DataSetEditingState(DataLink())) {
    try {
      DataLink()->UpdateRecord();
    } catch (...) {
      if (alive) {
        SelectAll();
        if (CanFocus()) SetFocus();
      }
      throw;
    }
    if (!alive) return;
  }
  if (FChangeAdmited) {
    vcl::TScopeExit clear([this, &alive] {
      if (alive) FChangeAdmited = false;
    });
    if (OnAdmit) OnAdmit(this, AValid);
  }
}

bool TQvCustRollComboEdit::ValidateWithAlert(const vcl::String& AFieldDescription, const vcl::String& AWholeText) {
  // The validation's handlers, and anything run while the warning waits, may close the form for
  // good, with this edit: no warning is shown over a freed form and the freed edit is not shown.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  const bool result = RollValidate(dynsql::vkFindExact);
  if (!result && alive) {
    const vcl::String text =
        AWholeText.empty() ? vcl::Format(SRollValueRequired, {AFieldDescription}) : AWholeText;
    qcl::QCLMessageBox::ShowMessage(SRollValueRequiredCaption, text, core::mdWarning, true,
                                    vcl::GetParentForm(this), 0);
    if (alive) qcl::TWinControlHelper::ShowAndFocus(this);
  }
  return result;
}

void TQvCustRollComboEdit::DoAfterValidate(bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType) {
  if (OnAfterValidate) OnAfterValidate(this, AResult, AParams, AType);
}

void TQvCustRollComboEdit::DoBeforeValidate(bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType) {
  if (OnBeforeValidate) OnBeforeValidate(this, AResult, AParams, AType);
}

// ---- the data link ---------------------------------------------------------------------------------

void TQvCustRollComboEdit::ShowFieldValue() {
  vcl::TField* field = Field();
  if (!field) {
    // The record went (its table closed, the source let it go): the edit shows nothing, and holds no
    // identifier the user no longer sees, nor does its label show the record's text.
    const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // OnChange may free it
    TQvCustComboEdit::ShowFieldValue();
    if (!alive) return;
    FDataText = GetNullDataText();
    ClearConnectedCaption();
    return;
  }
  CheckClassID();
  FDataTextChanged = false;
  const vcl::String value = field->DataType() == vcl::ftMemo || field->DataType() == vcl::ftWideMemo
                                ? cmpl::GetProtectedAsString(*field)
                                : cmpl::GetProtectedText(*field);
  {
    // The look-up's handlers may close the form for good, with this edit.
    const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
    FDoNotFindFirstValid = true;
    vcl::TScopeExit restore([this, &alive] {
      if (alive) FDoNotFindFirstValid = false;
    });
    ApplyDataText(value, false);
    if (alive && !FDataTextChanged) {
      SetTextKeepingPrevious(GetFieldText(FTextField));
      if (alive) UpdateConnectedControl(false);
    }
  }
}

void TQvCustRollComboEdit::UpdateFieldText() {
  VCL_ASSERT(IsDataLinkActive() && Field());
  // The validation's handlers may close the form for good, with this edit: nothing is written then.
  if (!vcl::Survives(this, [this] { CorrectDataText(); })) return;
  WriteFieldText();
}

// ---- the button ------------------------------------------------------------------------------------

void TQvCustRollComboEdit::ShowActionError(const vcl::Exception& E) {
  qcl::QCLMessageBox::ShowMessage(dynsql::SErrorCaption, E.Message(), core::mdWarning, true,
                                  vcl::GetParentForm(this), 0);
}

void TQvCustRollComboEdit::ButtonClick() {
  // The roll's window is modal: the edit's form may be freed while it is open, with the edit.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  try {
    TQvCustComboEdit::ButtonClick();
    if (!alive) return;
    if (ReadOnly()) {
      OpenRollForDetails();
    } else {
      const bool result = ValidateOnButton();
      if (alive && !FInAsyncRequest) AdmitChange(result);
    }
  } catch (const vcl::EAbort&) {
    throw;
  } catch (const vcl::Exception& E) {
    if (alive) ShowActionError(E);
  }
}

bool TQvCustRollComboEdit::ShowRollForValidation(core::TQvParameters* AParams) {
  const TQvShowRollByCLSID& show = ShowRollHandler();
  if (!show) throw core::QvError(9, core::SQvNotSupported, core::esSerious);
  return show(GetContext(), vcl::GetParentForm(this), FClassID, AParams, FSecurityMask, u"");
}

bool TQvCustRollComboEdit::ValidateOnButton() {
  if (FInAsyncRequest) throw core::QvError(2501, u"Validate is in async request", core::esSerious);
  auto roll = GetRoll();
  if (!roll || FTextField.empty()) return false;
  if (!Enabled()) return true;
  core::TQvParameters params;
  {
    FDoSetParamsEvent = true;
    FHackType = dynsql::vkList;
    vcl::TScopeExit restore([this] { FDoSetParamsEvent = false; });
    SetParams(&params, dynsql::vkList);
  }
  // The look-up's handlers, and the roll's window, may close the form for good, with this edit.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  if (GetFieldText(FTextField) != Text()) {
    const bool found = FindFirst(Text());
    if (!alive) return false;  // gone with its form: no window opens for it
    SetStringParam(&params, u"_ID", found ? FIDFirst : vcl::String());
  }
  const bool result = ShowRollForValidation(&params);
  if (!alive) return false;  // gone with its form while the roll's window was open: nothing to take
  FInAsyncRequest = params.ParamAsBoolean(u"_AsyncRequest", false);
  if (!FInAsyncRequest) {
    if (!result) vcl::Abort();
    // The host may have posted the record, or moved to another one, while the window was open (a
    // timer of its own): the choice goes into the record the edit shows, put back into editing as
    // the button put it. A record that refuses editing keeps its value, and the edit goes on
    // showing it.
    if (!StartEditing()) return false;
    if (IsDataLinkActive() && !DataLink()->Editing()) vcl::Abort();
    ProcessValidateResult(dynsql::vkList, &params, true);
  }
  return result;
}

void TQvCustRollComboEdit::OpenRollForDetails() {
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // the roll's window may outlive the edit
  try {
    core::TQvParameters params;
    params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
    params.GetOrCreateParam(core::dtBoolean, u"_InOtherSlot")->SetAsBoolean(false);
    SetStringParam(&params, u"_ID", DataText());
    params.GetOrCreateParam(core::dtBoolean, u"_WithoutDecision")->SetAsBoolean(true);
    params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(this);
    const bool shift = (vcl::GetKeyState(vcl::VK_SHIFT) & 0x8000) != 0;
    const vcl::String command = shift ? vcl::String() : u"DoShow;" + DataText();
    const TQvShowRollByCLSID& show = ShowRollHandler();
    if (!show) throw core::QvError(9, core::SQvNotSupported, core::esSerious);
    show(GetContext(), vcl::GetParentForm(this), FClassID, &params, 0, command);
  } catch (const vcl::EAbort&) {
  } catch (const vcl::Exception& E) {
    if (alive) ShowActionError(E);
  }
}

void TQvCustRollComboEdit::WMValidateRequest(vcl::TMessage& M) {
  M.Result = 0;
  // Only the answer the edit waits for is taken: a record chosen in a details window (opened
  // without a decision, for a read-only edit too) reaches the edit as well, and must not change it.
  if (!FInAsyncRequest) return;
  FInAsyncRequest = false;
  // The answer of a roll docked for this edit: an accepted choice is taken like one made modally.
  const vcl::IPtr<core::IQvValidateRequest> request = ValidateRequestOf(M);
  if (!request || !request->GetResult()) return;
  // The user may have posted the record, or moved to another one, while the roll stayed open: the
  // choice goes into the record the edit shows, put back into editing as the button put it. A record
  // that refuses editing keeps its value, and the edit goes on showing it.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  try {
    if (!StartEditing()) return;
  } catch (const vcl::EAbort&) {
    return;
  } catch (const vcl::Exception& E) {
    if (alive) ShowActionError(E);
    return;
  }
  if (IsDataLinkActive() && !DataLink()->Editing()) return;
  if (vcl::Survives(this, [&] { ProcessValidateResult(dynsql::vkList, request->GetParams(), true); }))
    AdmitChange(true);
}

// ---- the connected control -------------------------------------------------------------------------

void TQvCustRollComboEdit::SetConnectedControl(vcl::TControl* AValue) {
  if (AValue && !HasPublishedCaption(AValue))
    throw vcl::Exception(
        vcl::Format(SRollControlWithoutCaption, {AValue->ClassName() + u"." + AValue->Name()}));
  // The label left, emptied, may size itself, and its OnResize close the form for good, with this
  // edit: nothing is connected then.
  if (!vcl::Survives(this, [this] { ClearConnectedCaption(); })) return;
  if (FConnectedControl) FConnectedControl->RemoveFreeNotification(this);
  FConnectedControl = AValue;
  FHasActualConnectedControlText = false;
  if (FConnectedControl) FConnectedControl->FreeNotification(this);
  ClearConnectedCaption();
}

void TQvCustRollComboEdit::ClearConnectedCaption() {
  if (FConnectedControl) FConnectedControl->SetCaption(u"");
}

void TQvCustRollComboEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQvCustComboEdit::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FConnectedControl) FConnectedControl = nullptr;
}

void TQvCustRollComboEdit::UpdateConnectedControl(bool AClear) {
  if (!FConnectedControl) return;
  vcl::String text;
  if (!AClear) {
    const vcl::String data = DataText();
    if (!FHasActualConnectedControlText || data != FDataTextForActualConnectedControlText) {
      text = FConnectedControlField.empty()       ? vcl::String()
             : FConnectedControlField == FTextField ? Text()
                                                    : GetFieldText(FConnectedControlField);
      FActualConnectedControlText = text;
      FDataTextForActualConnectedControlText = data;
      FHasActualConnectedControlText = true;
    } else {
      text = FConnectedControlField.empty()       ? vcl::String()
             : FConnectedControlField == FTextField ? FActualConnectedControlText
                                                    : GetFieldText(FConnectedControlField);
    }
  }
  FConnectedControl->SetCaption(text);
}

void TQvCustRollComboEdit::SetTextKeepingPrevious(const vcl::String& AText) {
  if (Text() != AText) {
    // OnChange may close the form for good, with this edit.
    if (!vcl::Survives(this, [&] { TQvCustComboEdit::SetTextKeepingPrevious(AText); })) return;
    UpdateConnectedControl(AText.empty());
  } else if (AText.empty() && core::IsEmptyOID(DataText())) {
    UpdateConnectedControl(true);
  }
}

// ---- read-only state and messages ------------------------------------------------------------------

bool TQvCustRollComboEdit::ReadOnly() const { return TQvCustComboEdit::ReadOnly(); }

void TQvCustRollComboEdit::SetReadOnly(bool AValue) {
  FBaseReadOnly = AValue;
  const bool isProtected = IsDataLinkActive() && Field() &&
                           !qcl::TComponentHelper::Accessible(this, DataLink()->DataSet(), FTextField,
                                                              Field()->FieldName());
  TQvCustComboEdit::SetReadOnly(AValue || isProtected);
  if (vcl::TPopupMenu* menu = FRollMenu)
    for (vcl::Integer i = 0; i < menu->Items()->Count(); ++i)
      if (menu->Items()->Items(i)->Caption() == kDetailsCaption) menu->Items()->Items(i)->SetEnabled(!isProtected);
}

void TQvCustRollComboEdit::WMCut(vcl::TMessage& M) {
  FChangedByUser = true;
  Inherited<TQvCustComboEdit>(M);
}

void TQvCustRollComboEdit::WMPaste(vcl::TMessage& M) {
  FChangedByUser = true;
  Inherited<TQvCustComboEdit>(M);
}

void TQvCustRollComboEdit::WMContextMenu(vcl::TMessage& M) {
  if (!vcl::Survives(this, [this] { GetRoll(); }) || !FRollMenu) return;
  // At the mouse point, or under the edit's left edge when the keyboard asked (-1, -1).
  vcl::TPoint at{static_cast<int16_t>(M.LParam & 0xFFFF), static_cast<int16_t>((M.LParam >> 16) & 0xFFFF)};
  if (at.X == -1 && at.Y == -1) at = ClientToScreen({0, Height()});
  FRollMenu->SetPopupComponent(this);
  FRollMenu->Popup(at.X, at.Y);
  M.Result = 1;
}

void TQvCustRollComboEdit::EMReplaceSel(vcl::TMessage& M) {
  Inherited<TQvCustComboEdit>(M);
  if (IsDataLinkActive()) DataLink()->Edit();
  FChangedByUser = true;
}

void TQvCustRollComboEdit::DataFieldChanged() {
  TQvCustComboEdit::DataFieldChanged();
  vcl::TDataSource* source = DataSource();
  if (!source || !source->DataSet()) return;
  auto* objects = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(source->DataSet());
  if (!objects) {
    FMultiChoice = false;
    return;
  }
  const vcl::IPtr<business::IQvObjectSpace> space = objects->ObjectSpace();
  if (!space) return;
  const auto data = space->GetDummyObject(objects->GetBusinessObjectCLSID()).As<business::IQvBusinessData>();
  if (!data) return;
  const vcl::Integer code = data->GetFieldCode(DataField());
  if (business::IsFixedFieldCode(code)) return;
  vcl::TStringList enumeration;
  data->GetFieldEditMethod(code, &enumeration);
  FMultiChoice = vcl::SameText(enumeration.Values(u"_MultiChoice"), u"A");
}

void TQvCustRollComboEdit::EMSetReadOnly(vcl::TMessage& M) {
  Inherited<TQvCustComboEdit>(M);
  Button()->SetEnabled(true);
}

vcl::TControl* TQvCustRollComboEdit::GetControlForSizing() {
  if (OnGetControlForSizing)
    if (vcl::TControl* c = OnGetControlForSizing()) return c;
  return this;
}

}  // namespace businessui
