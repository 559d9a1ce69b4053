// The code-list combo edit: the value, its validation by the roll, the data link, the connected
// control and the button. The typing aids, the menu and the layout are in QvCustRollComboEditAids.cpp.
#include "businessui/QvCustRollComboEdit.h"

#include <algorithm>
#include <cstring>

#include "base/Format.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "businessui/MenuMerger.h"
#include "businessui/QvRollComboEditPopup.h"
#include "businessui/QvShowRoll.h"
#include "businessui/SiteRequests.h"
#include "business/DataProtection.h"
#include "components/CmplQorva.h"
#include "components/HelperTComponent.h"
#include "components/QCLMessageBox.h"
#include "components/QvControlsIntf.h"
#include "core/CFxString.h"
#include "core/QvError.h"
#include "memdata/ProtectedField.h"
#include "ui/Forms.h"
#include "ui/StdLabels.h"
#include "ui/WindowHandles.h"

namespace businessui {

namespace {

constexpr char16_t kHidden[] = u"*****";
constexpr char16_t kDetailsCaption[] = u"Otevřít agendu pro dohledání detailů";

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
    : TQvCustComboEdit(AOwner), fParameters(std::make_unique<vcl::TStringList>()) {}

TQvCustRollComboEdit::~TQvCustRollComboEdit() {
  if (fChangeTimer) fChangeTimer->OnTimer = {};
  fRoll = nullptr;
}

// ---- the roll --------------------------------------------------------------------------------------

void TQvCustRollComboEdit::SetClassID(const vcl::TGUID& AValue) {
  if (fClassID == AValue) return;
  fClassID = AValue;
  DropRoll();
}

void TQvCustRollComboEdit::SetSecurityMask(vcl::Integer AValue) {
  fSecurityMask = AValue;
  DropRoll();
}

vcl::IPtr<dynsql::IQvRoll> TQvCustRollComboEdit::GetRoll() {
  if (!fRoll) LoadRoll(fClassID, fSecurityMask);
  return fRoll;
}

void TQvCustRollComboEdit::DropRoll() { fRoll = nullptr; }

void TQvCustRollComboEdit::LoadRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) {
  fRoll = nullptr;
  if (AClassID == vcl::TGUID{}) return;
  vcl::IPtr<core::IQvContext> context = GetContext();
  if (!context) return;
  vcl::IPtr<dynsql::IQvRollFactory> factory;
  if (!vcl::Supports(context.get(), factory)) return;
  fRoll = factory->GetRoll(AClassID, AMask);
  if (!fRoll) return;
  if (OnAfterLoadRoll) OnAfterLoadRoll(this, fRoll);
  vcl::TStringList names;
  fRoll->EditableFields(&names, nullptr);
  if (names.Count() > 0 && !fDisableRollPopupMenu) BuildPopupMenu();
}

void TQvCustRollComboEdit::CheckClassID() {
  if (fClassID == vcl::TGUID{})
    throw core::QvError(2500, vcl::Format(u"Nesprávná třída číselníku (%s)", {u"Control=" + Name()}), core::esFatal);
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
  if (!fTextField.empty()) SetStringParam(AParams, u"_TextField", fTextField);
  core::StringsToParameters(fParameters.get(), AParams);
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
    fDoSetParamsEvent = true;
    fHackType = AType;
    vcl::TScopeExit restore([this] { fDoSetParamsEvent = false; });
    SetParams(&params, AType);
  }
  bool result = false;
  try {
    result = roll->DeprecatedValidate(AType, &params, GetPrefilling());
  } catch (const business::EDataProtection&) {
    SetStringParam(&params, u"_Text", kHidden);
    result = true;
  }
  if (!result && AType == dynsql::vkLookUp) SetText(u"");
  ProcessValidateResult(AType, &params, result);
  return result;
}

void TQvCustRollComboEdit::ProcessValidateResult(dynsql::TQvValidate AType, core::TQvParameters* AParams,
                                                 bool AResult) {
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
  WriteDataTextToField();
  DoAfterValidate(AResult, AParams, AType);
  UpdateConnectedControl(false);
  if (!fWasKeyDown) fTextBeforeKeyDown = Text();
}

void TQvCustRollComboEdit::ApplyValidationResult(core::TQvParameters* AParams) {
  if (!AParams) return;
  if (core::TQvParameter* id = AParams->ParamByName(u"_ID"); id && id->AsString() != fDataText) {
    fDataText = id->AsString();
    if (AdmitsOnIDChange() && !fDisableAdmiting) fChangeAdmited = true;
  }
  fDoNotFindFirstValid = true;
  vcl::TScopeExit restore([this] { fDoNotFindFirstValid = false; });
  SetTextKeepingPrevious(GetFieldText(fTextField));
}

void TQvCustRollComboEdit::WriteDataTextToField() {
  ValidateEdit();
  if (!IsDataLinkActive() || !DataLink()->Editing() || !DataSetEditingState(DataLink()) || !Field()) return;
  vcl::TField* field = Field();
  bool cut = false;
  if (GetMultiChoice() && (field->DataType() == vcl::ftString || field->DataType() == vcl::ftWideString) &&
      field->Size() < static_cast<vcl::Integer>(fDataText.size())) {
    // Only whole identifiers are kept: the value is cut at the last ";" that fits, and the user is
    // told how many were left out.
    const vcl::String whole = fDataText;
    size_t keep = whole.rfind(u';', static_cast<size_t>(std::max<vcl::Integer>(field->Size(), 0)));
    if (keep == vcl::String::npos || static_cast<vcl::Integer>(keep) > field->Size()) keep = 0;
    const vcl::String kept = whole.substr(0, keep);
    auto countOf = [](const vcl::String& AIDs) {
      return AIDs.empty() ? vcl::Integer(0) : static_cast<vcl::Integer>(std::count(AIDs.begin(), AIDs.end(), u';')) + 1;
    };
    const vcl::Integer dropped = countOf(whole) - countOf(kept);
    qcl::QCLMessageBox::ShowMessage(
        u"Příliš mnoho odkazů",
        vcl::Format(u"Do dané položky není možné vybrat takové množství odkazů z číselníku.\r\n"
                    u"Přebytečné odkazy budou odstraněny (%d).",
                    {dropped}),
        core::mdInformation, false, vcl::GetParentForm(this), 0);
    ApplyDataText(kept, false);
    cut = true;
  }
  cmpl::SetProtectedText(*field, fDataText);
  if (cut) ShowFieldValue();
}

bool TQvCustRollComboEdit::ApplyDataText(const vcl::String& AValue, bool AForce) {
  CheckClassID();
  if (!AForce && AValue == DataText()) return false;
  fDataText = AValue;
  fDataTextChanged = true;
  if (RollValidate(dynsql::vkLookUp)) {
    UpdateConnectedControl(false);
    return true;
  }
  return false;
}

vcl::String TQvCustRollComboEdit::DataText() { return OnGetDataText ? OnGetDataText(this, fDataText) : fDataText; }

void TQvCustRollComboEdit::SetDataText(const vcl::String& AValue) {
  {
    fDisableAdmiting = true;
    vcl::TScopeExit restore([this] { fDisableAdmiting = false; });
    ApplyDataText(AValue, false);
  }
  fPreviousText = Text();
}

bool TQvCustRollComboEdit::IsEmpty() { return core::IsEmptyOID(DataText()); }

void TQvCustRollComboEdit::Prefill() {
  ApplyDataText(u"", false);
  RollValidate(dynsql::vkPrefill);
}

void TQvCustRollComboEdit::RefreshDataText() {
  if (fClassID == vcl::TGUID{}) return;
  const vcl::String old = DataText();
  SetDataText(u"");
  SetDataText(old);
}

vcl::String TQvCustRollComboEdit::GetNullDataText() {
  if (fClassID == vcl::TGUID{} || GetMultiChoice()) return {};
  auto roll = GetRoll();
  return roll ? roll->GetNullID() : vcl::String();
}

void TQvCustRollComboEdit::ClearData() {
  SetText(u"");
  fDataText = GetNullDataText();
  ClearConnectedCaption();
}

bool TQvCustRollComboEdit::CorrectDataText() {
  if (fCorrectingDataText) return false;
  fCorrectingDataText = true;
  vcl::TScopeExit restore([this] { fCorrectingDataText = false; });
  if (ReadOnly()) return false;
  const bool result = !Text().empty() && RollValidate(dynsql::vkFindExact);
  if (!result) ClearData();
  return result;
}

void TQvCustRollComboEdit::ValidateText() {
  if (fInAsyncRequest || ReadOnly()) return;
  if (SuggestionPending() && EditCanModify()) AcceptPopupValue();
  if (!IsDataLinkActive() || !DataSource() || DataLink()->Editing()) {
    AdmitChange(CorrectDataText());
    if (GetMultiChoice()) fTextFirst.clear();
  }
}

void TQvCustRollComboEdit::AdmitChange(bool AValid) {
  if (IsDataLinkActive() && !ReadOnly() && DataSetEditingState(DataLink())) {
    try {
      DataLink()->UpdateRecord();
    } catch (...) {
      SelectAll();
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  if (fChangeAdmited) {
    vcl::TScopeExit clear([this] { fChangeAdmited = false; });
    if (OnAdmit) OnAdmit(this, AValid);
  }
}

bool TQvCustRollComboEdit::ValidateWithAlert(const vcl::String& AFieldDescription, const vcl::String& AWholeText) {
  const bool result = RollValidate(dynsql::vkFindExact);
  if (!result) {
    const vcl::String text =
        AWholeText.empty() ? vcl::Format(u"Je nutné vyplnit údaj %s.", {AFieldDescription}) : AWholeText;
    qcl::QCLMessageBox::ShowMessage(u"Nevyplněný údaj", text, core::mdWarning, true, vcl::GetParentForm(this), 0);
    qcl::TWinControlHelper::ShowAndFocus(this);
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
    TQvCustComboEdit::ShowFieldValue();
    return;
  }
  CheckClassID();
  fDataTextChanged = false;
  const vcl::String value = field->DataType() == vcl::ftMemo || field->DataType() == vcl::ftWideMemo
                                ? cmpl::GetProtectedAsString(*field)
                                : cmpl::GetProtectedText(*field);
  {
    fDoNotFindFirstValid = true;
    vcl::TScopeExit restore([this] { fDoNotFindFirstValid = false; });
    ApplyDataText(value, false);
    if (!fDataTextChanged) {
      SetTextKeepingPrevious(GetFieldText(fTextField));
      UpdateConnectedControl(false);
    }
  }
}

void TQvCustRollComboEdit::UpdateFieldText() {
  VCL_ASSERT(IsDataLinkActive() && Field());
  CorrectDataText();
  cmpl::SetProtectedText(*Field(), fDataText);
}

// ---- the button ------------------------------------------------------------------------------------

void TQvCustRollComboEdit::ShowActionError(const vcl::Exception& E) {
  qcl::QCLMessageBox::ShowMessage(u"Chyba", E.Message(), core::mdWarning, true, vcl::GetParentForm(this), 0);
}

void TQvCustRollComboEdit::ButtonClick() {
  try {
    TQvCustComboEdit::ButtonClick();
    if (ReadOnly()) {
      OpenRollForDetails();
    } else {
      const bool result = ValidateOnButton();
      if (!fInAsyncRequest) AdmitChange(result);
    }
  } catch (const vcl::EAbort&) {
    throw;
  } catch (const vcl::Exception& E) {
    ShowActionError(E);
  }
}

bool TQvCustRollComboEdit::ShowRollForValidation(core::TQvParameters* AParams) {
  const TQvShowRollByCLSID& show = ShowRollHandler();
  if (!show) throw core::QvError(9, u"Funkce není podporována", core::esSerious);
  return show(GetContext(), vcl::GetParentForm(this), fClassID, AParams, fSecurityMask, u"");
}

bool TQvCustRollComboEdit::ValidateOnButton() {
  if (fInAsyncRequest) throw core::QvError(2501, u"Validate is in async request", core::esSerious);
  auto roll = GetRoll();
  if (!roll || fTextField.empty()) return false;
  if (!Enabled()) return true;
  core::TQvParameters params;
  {
    fDoSetParamsEvent = true;
    fHackType = dynsql::vkList;
    vcl::TScopeExit restore([this] { fDoSetParamsEvent = false; });
    SetParams(&params, dynsql::vkList);
  }
  if (GetFieldText(fTextField) != Text())
    SetStringParam(&params, u"_ID", FindFirst(Text()) ? fIDFirst : vcl::String());
  const bool result = ShowRollForValidation(&params);
  fInAsyncRequest = params.ParamAsBoolean(u"_AsyncRequest", false);
  if (!fInAsyncRequest) {
    if (!result) throw vcl::EAbort(u"Operation aborted");
    ProcessValidateResult(dynsql::vkList, &params, true);
  }
  return result;
}

void TQvCustRollComboEdit::OpenRollForDetails() {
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
    if (!show) throw core::QvError(9, u"Funkce není podporována", core::esSerious);
    show(GetContext(), vcl::GetParentForm(this), fClassID, &params, 0, command);
  } catch (const vcl::EAbort&) {
  } catch (const vcl::Exception& E) {
    ShowActionError(E);
  }
}

void TQvCustRollComboEdit::WMValidateRequest(vcl::TMessage& M) {
  fInAsyncRequest = false;
  M.Result = 0;
  // The answer of a roll docked for this edit: an accepted choice is taken like one made modally.
  const vcl::IPtr<core::IQvValidateRequest> request = ValidateRequestOf(M);
  if (request && request->GetResult()) {
    ProcessValidateResult(dynsql::vkList, request->GetParams(), true);
    AdmitChange(true);
  }
}

// ---- the connected control -------------------------------------------------------------------------

void TQvCustRollComboEdit::SetConnectedControl(vcl::TControl* AValue) {
  if (AValue && !HasPublishedCaption(AValue))
    throw vcl::Exception(vcl::Format(u"Prvek %s nelze použít, protože nemá zveřejněnou vlastnost Caption",
                                     {AValue->ClassName() + u"." + AValue->Name()}));
  ClearConnectedCaption();
  if (fConnectedControl) fConnectedControl->RemoveFreeNotification(this);
  fConnectedControl = AValue;
  fHasActualConnectedControlText = false;
  if (fConnectedControl) fConnectedControl->FreeNotification(this);
  ClearConnectedCaption();
}

void TQvCustRollComboEdit::ClearConnectedCaption() {
  if (fConnectedControl) fConnectedControl->SetCaption(u"");
}

void TQvCustRollComboEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQvCustComboEdit::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == fConnectedControl) fConnectedControl = nullptr;
}

void TQvCustRollComboEdit::UpdateConnectedControl(bool AClear) {
  if (!fConnectedControl) return;
  vcl::String text;
  if (!AClear) {
    const vcl::String data = DataText();
    if (!fHasActualConnectedControlText || data != fDataTextForActualConnectedControlText) {
      text = fConnectedControlField.empty()       ? vcl::String()
             : fConnectedControlField == fTextField ? Text()
                                                    : GetFieldText(fConnectedControlField);
      fActualConnectedControlText = text;
      fDataTextForActualConnectedControlText = data;
      fHasActualConnectedControlText = true;
    } else {
      text = fConnectedControlField.empty()       ? vcl::String()
             : fConnectedControlField == fTextField ? fActualConnectedControlText
                                                    : GetFieldText(fConnectedControlField);
    }
  }
  fConnectedControl->SetCaption(text);
}

void TQvCustRollComboEdit::SetTextKeepingPrevious(const vcl::String& AText) {
  if (Text() != AText) {
    TQvCustComboEdit::SetTextKeepingPrevious(AText);
    UpdateConnectedControl(AText.empty());
  } else if (AText.empty() && core::IsEmptyOID(DataText())) {
    UpdateConnectedControl(true);
  }
}

// ---- read-only state and messages ------------------------------------------------------------------

bool TQvCustRollComboEdit::ReadOnly() const { return TQvCustComboEdit::ReadOnly(); }

void TQvCustRollComboEdit::SetReadOnly(bool AValue) {
  fBaseReadOnly = AValue;
  const bool isProtected = IsDataLinkActive() && Field() &&
                           !qcl::TComponentHelper::Accessible(this, DataLink()->DataSet(), fTextField,
                                                              Field()->FieldName());
  TQvCustComboEdit::SetReadOnly(AValue || isProtected);
  if (vcl::TPopupMenu* menu = fRollMenu)
    for (vcl::Integer i = 0; i < menu->Items()->Count(); ++i)
      if (menu->Items()->Items(i)->Caption() == kDetailsCaption) menu->Items()->Items(i)->SetEnabled(!isProtected);
}

void TQvCustRollComboEdit::WMCut(vcl::TMessage& M) {
  fChangedByUser = true;
  Inherited<TQvCustComboEdit>(M);
}

void TQvCustRollComboEdit::WMPaste(vcl::TMessage& M) {
  fChangedByUser = true;
  Inherited<TQvCustComboEdit>(M);
}

void TQvCustRollComboEdit::WMContextMenu(vcl::TMessage& M) {
  GetRoll();
  if (!fRollMenu) return;
  // At the mouse point, or under the edit's left edge when the keyboard asked (-1, -1).
  vcl::TPoint at{static_cast<int16_t>(M.LParam & 0xFFFF), static_cast<int16_t>((M.LParam >> 16) & 0xFFFF)};
  if (at.X == -1 && at.Y == -1) at = ClientToScreen({0, Height()});
  fRollMenu->SetPopupComponent(this);
  fRollMenu->Popup(at.X, at.Y);
  M.Result = 1;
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
