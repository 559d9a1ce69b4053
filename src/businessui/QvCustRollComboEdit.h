// The code-list combo edit: the edit through which a user enters a reference to a record of a code
// list (a roll, IQvRoll). The user types a code (the roll's field TextField, "Code" by default); the
// edit asks the roll to validate it, keeps the found record's identifier as its data text, writes it
// into the bound dataset field, shows the record's text field in the edit and another field in a
// connected label. Its button picks through the roll's window (the ShowRoll command); on a read-only
// edit it opens the roll to show the record's details.
//
// While the user types, a single-choice edit whose roll offers suggestions shows them in a drop-down
// (TQvRollComboEditPopup) a moment after the last key stroke; a multi-choice edit (several records,
// identifiers joined by ";", texts by ",") completes the item being typed in place. The user may
// change the roll field shown in the edit, the one in the label and the widths (the extra
// properties); a form stores and restores them for all its code-list edits under "RollComboEdits".
//
//   auto* bank = new businessui::TQvCustRollComboEdit(form);
//   bank->SetParent(form);
//   bank->SetClassID(kBanksRollClassID);          // the roll comes from the context's roll factory
//   bank->SetConnectedControl(bankName);          // a label showing "Name"
//   bank->SetConnectedControlField(u"Name");
//   bank->SetDataSource(&source);
//   bank->SetDataField(u"BankID");
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "businessui/QvCustComboEdit.h"
#include "businessui/QvRollComboEditPopup.h"
#include "businessui/SiteRequests.h"
#include "core/Params.h"
#include "dynsql/RollInterfaces.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace vcl {
class TCustomForm;
class TMenuItem;
}  // namespace vcl

namespace businessui {

class TQvPopupMenu;

/// The data text to use, given the stored one.
using TQvGetDataTextEvent = std::function<vcl::String(vcl::TObject* Sender, const vcl::String& ADataText)>;
/// The roll was created.
using TEventRoll = std::function<void(vcl::TObject* Sender, const vcl::IPtr<dynsql::IQvRoll>& ARoll)>;
/// A changed value was accepted; ARollValidationResult: the roll found it.
using TQvAdmitEvent = std::function<void(vcl::TObject* Sender, bool ARollValidationResult)>;
/// The control whose width the layout changes.
using TQvGetControlForSizingEvent = std::function<vcl::TControl*()>;
/// Around a roll validation of kind AType.
using TEventValidate =
    std::function<void(vcl::TObject* Sender, bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType)>;

/// The ShowRoll command as the code-list edits call it: opens the roll of AClassID for AParams (the
/// answer comes back in AParams as "_ID" and "_Text", or "_AsyncRequest" True when it will arrive
/// later) over AParentForm, with the security mask and a site command; False when the user chose nothing.
using TQvShowRollByCLSID =
    std::function<bool(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
                       const vcl::TGUID& AClassID, core::TQvParameters* AParams, vcl::Integer AMask,
                       const vcl::String& ASiteCommand)>;
/// Installs the ShowRoll command the code-list edits call (empty: none); returns the one before.
TQvShowRollByCLSID SetRollComboEditShowRoll(TQvShowRollByCLSID AHandler);
/// The pause after the last key stroke before suggestions are looked for, in ms: the client
/// configuration's, else its default.
vcl::Integer DelayToShowWhisperer();
/// The ShowRoll command installed for the code-list edits and the grids' roll columns (empty: none).
const TQvShowRollByCLSID& RollComboEditShowRoll();


class TQvCustRollComboEdit : public TQvCustComboEdit {
  VCL_CLASS(TQvCustRollComboEdit, TQvCustComboEdit)
  VCL_MESSAGE_HANDLERS(TQvCustRollComboEdit, TQvCustComboEdit, {vcl::WM_CUT, &TQvCustRollComboEdit::WMCut},
                       {vcl::WM_PASTE, &TQvCustRollComboEdit::WMPaste},
                       {vcl::WM_CONTEXTMENU, &TQvCustRollComboEdit::WMContextMenu},
                       {vcl::EM_SETREADONLY, &TQvCustRollComboEdit::EMSetReadOnly},
                       {vcl::EM_REPLACESEL, &TQvCustRollComboEdit::EMReplaceSel},
                       {WM_QV_SITEREQUEST, &TQvCustRollComboEdit::WMValidateRequest})
 public:
  /// TextField "Code", no roll yet, suggestions on.
  explicit TQvCustRollComboEdit(vcl::TComponent* AOwner = nullptr);
  ~TQvCustRollComboEdit() override;

  // ---- the roll ----
  /// The roll's class identifier; a change drops the roll.
  const vcl::TGUID& ClassID() const noexcept { return FClassID; }
  void SetClassID(const vcl::TGUID& AValue);
  vcl::Integer SecurityMask() const noexcept { return FSecurityMask; }
  /// A change drops the roll.
  void SetSecurityMask(vcl::Integer AValue);
  /// The roll, created on first use through the context's roll factory; nullptr without a class
  /// identifier, a context or a factory that knows the class.
  vcl::IPtr<dynsql::IQvRoll> GetRoll();
  /// Releases the roll; the next use creates it again.
  void DropRoll();

  // ---- the value ----
  /// The record's identifier (OnGetDataText may filter it); a multi-choice edit's identifiers joined by ";".
  vcl::String DataText();
  /// Looks the value up in the roll (a failed look-up clears the text); not reported to OnAdmit.
  void SetDataText(const vcl::String& AValue);
  /// The data text is an empty identifier.
  bool IsEmpty();
  /// Validates the current text with the roll (see the .cpp); vkList is a programming error.
  bool RollValidate(dynsql::TQvValidate AType);
  /// Empties the value, then lets the roll prefill it.
  void Prefill();
  /// RollValidate(vkFindExact); when it fails a warning "Nevyplněný údaj" (AWholeText, else "Je nutné
  /// vyplnit údaj AFieldDescription.") and the edit shown and focused.
  bool ValidateWithAlert(const vcl::String& AFieldDescription, const vcl::String& AWholeText);
  /// The menu action "Vyčistit" (Ctrl+Delete): the null value. Nothing on a read-only edit.
  void Clear();

  // ---- what is shown ----
  const vcl::String& TextField() const noexcept { return FTextField; }
  /// The roll field shown in the edit; the button's hint and the shown text follow.
  void SetTextField(const vcl::String& AValue);
  vcl::TControl* ConnectedControl() const noexcept { return FConnectedControl; }
  /// A label-like control showing ConnectedControlField of the record. Raises for a control without a
  /// published Caption ("Prvek %s nelze použít, ..."), keeping the one before.
  void SetConnectedControl(vcl::TControl* AValue);
  const vcl::String& ConnectedControlField() const noexcept { return FConnectedControlField; }
  void SetConnectedControlField(const vcl::String& AValue) { FConnectedControlField = AValue; }
  /// name=value lines added to every parameter set sent to the roll.
  vcl::TStrings* Parameters() const noexcept { return FParameters.get(); }
  void SetParameters(vcl::TStrings* AValue);
  bool MultiChoice() const noexcept { return FMultiChoice; }
  void SetMultiChoice(bool AValue) noexcept { FMultiChoice = AValue; }
  dynsql::TQvPrefillingMethod Prefilling() const noexcept { return FPrefilling; }
  void SetPrefilling(dynsql::TQvPrefillingMethod AValue) noexcept { FPrefilling = AValue; }
  bool ForcedField() const noexcept { return FForcedField; }
  void SetForcedField(bool AValue) noexcept { FForcedField = AValue; }
  /// The requested state combined with the data protection of TextField for the bound field.
  bool ReadOnly() const;
  void SetReadOnly(bool AValue) override;
  /// Suggestions while typing (True after construction); switching on closes an open drop-down.
  bool Whisperer() const noexcept { return FWhisperer; }
  void SetWhisperer(bool AValue);
  /// The suggestion timer exists and runs: a suggestion is pending.
  bool SuggestionPending() const;
  /// A pick through the roll's window waits for its answer.
  bool InAsyncRequest() const noexcept { return FInAsyncRequest; }
  /// OnGetControlForSizing, else the edit.
  vcl::TControl* GetControlForSizing();

  // ---- layout (extra properties) ----
  /// The five values; the numbers in 96-PPI units. The connected ones are 0 without a connected control.
  void GetExtraProperties(vcl::String& ATextField, vcl::String& AConnectedControlField, vcl::Integer& AWidth,
                          vcl::Integer& AConnectedControlLeft, vcl::Integer& AConnectedControlWidth);
  /// Numbers in device pixels; the first call captures the defaults.
  void SetExtraProperties(const vcl::String& ATextField, const vcl::String& AConnectedControlField, vcl::Integer AWidth,
                          vcl::Integer AConnectedControlLeft, vcl::Integer AConnectedControlWidth);
  /// The captured defaults (device pixels); before the first SetExtraProperties the current values.
  void GetDefaultExtraProperties(vcl::String& ATextField, vcl::String& AConnectedControlField, vcl::Integer& AWidth,
                                 vcl::Integer& AConnectedControlLeft, vcl::Integer& AConnectedControlWidth);
  void RevertToDefaultExtraProperties();
  /// Any of the five values differs from its default.
  bool IsExtraPropertiesSet();
  /// "TextField;ConnectedField;Width;Left;ConnectedWidth", numbers in 96-PPI units.
  vcl::String GetPackedExtraProperties();
  /// The packed form back; a number that is not a positive integer gives 30 for the width, 0 otherwise.
  void SetPackedExtraProperties(const vcl::String& AProperties);

  /// The context menu, built when the roll first comes with editable fields; nullptr before.
  TQvPopupMenu* RollMenu() const noexcept { return FRollMenu; }

  // ---- events ----
  TQvGetDataTextEvent OnGetDataText;
  TEventRoll OnAfterLoadRoll;
  TQvAdmitEvent OnAdmit;
  TEventValidate OnAfterValidate;
  TEventValidate OnBeforeValidate;
  TQvGetControlForSizingEvent OnGetControlForSizing;

 protected:
  // The base's overridables.
  void ValidateText() override;
  bool FindFirst(const vcl::String& AText) override;
  void SetTextKeepingPrevious(const vcl::String& AText) override;
  bool ApplyDataText(const vcl::String& AValue, bool AForce) override;
  void ClearData() override;
  vcl::String GetTokenAtCaret(const vcl::String& AText, vcl::Integer ASelStart, vcl::Integer& AStart,
                              vcl::Integer& ALength, bool& AFound) override;
  bool IsWhispererMode() override { return !FMultiChoice; }
  void UpdateWhisperer() override;
  bool ApplyFoundID(const vcl::String& AID, bool AForce) override;

  // New overridables.
  /// Raises QvError 2500 when the class identifier is null.
  virtual void CheckClassID();
  virtual void SetParams(core::TQvParameters* AParams, dynsql::TQvValidate AType);
  /// Hook before the roll is configured for suggestions; False here.
  virtual bool PrepareWhispererParams(core::TQvParameters*, dynsql::TQvValidate) { return false; }
  virtual void FillParams(core::TQvParameters* AParams, const vcl::String& AID, const vcl::String& AText,
                          dynsql::TQvValidate AType);
  virtual void ApplyValidationResult(core::TQvParameters* AParams);
  virtual void DoAfterValidate(bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType);
  virtual void DoBeforeValidate(bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType);
  virtual dynsql::TQvPrefillingMethod GetPrefilling() { return FPrefilling; }
  virtual bool GetMultiChoice() { return FMultiChoice; }
  virtual bool GetForcedField() { return FForcedField; }
  /// A validation that changes the identifier marks the change for OnAdmit when True; False here.
  virtual bool AdmitsOnIDChange() { return false; }
  /// The ShowRoll command for the button's pick.
  virtual bool ShowRollForValidation(core::TQvParameters* AParams);

  // The edit's overrides.
  qcl::TQCLPopupWindow* CreatePopup() override;
  bool PopupHasValue() override { return true; }
  bool AcceptOnFocusLoss() override { return false; }
  bool AcceptValueWithoutPopup() override { return SuggestionPending(); }
  void ApplyPopupValue() override;
  void DoExitEdit() override;
  void ButtonClick() override;
  void DoDefaultButtonClick() override {}
  void ShowFieldValue() override;
  void UpdateFieldText() override;
  void Change() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;

 public:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 protected:
  /// A field of a business-object data set decides whether several records may be chosen: a
  /// user-defined field whose edit method lists "_MultiChoice=A" (either case) makes the edit
  /// multi-choice, any other user-defined one single-choice; a fixed field leaves it as it is. A
  /// data set of another class makes the edit single-choice; without a data set nothing changes.
  void DataFieldChanged() override;
  void WMCut(vcl::TMessage& M);
  void WMPaste(vcl::TMessage& M);
  /// Shows the roll's context menu (the roll is created first, which may build it).
  void WMContextMenu(vcl::TMessage& M);
  /// A read-only edit keeps its button: it opens the roll for the record's details.
  void EMSetReadOnly(vcl::TMessage& M);
  /// A replaced selection is the user's change: the bound record goes into editing.
  void EMReplaceSel(vcl::TMessage& M);
  /// The answer of a pick the edit waits for: leaves the waiting state and takes an accepted
  /// choice. An answer it does not wait for (a details window's) changes nothing. The result is 0.
  void WMValidateRequest(vcl::TMessage& M);

 private:
  void LoadRoll(const vcl::TGUID& AClassID, vcl::Integer AMask);
  vcl::String GetFieldText(const vcl::String& AFieldName);
  void ProcessValidateResult(dynsql::TQvValidate AType, core::TQvParameters* AParams, bool AResult);
  void WriteDataTextToField();
  /// The data text into the bound field. The field's change runs the data link's DataChange: a
  /// field that holds the text otherwise (a number, a shorter string) is read back as the edit's
  /// value, and that reading writes nothing again, so the two never take turns without end.
  void WriteFieldText();
  bool CorrectDataText();
  void AdmitChange(bool AValid);
  bool ValidateOnButton();
  void OpenRollForDetails();
  void UpdateConnectedControl(bool AClear);
  void ClearConnectedCaption();
  /// Shows the chosen record again (after the text field changed); False when the edit is gone:
  /// each text set runs OnChange, which may close the form for good, with this edit.
  bool RefreshDataText();
  vcl::String GetNullDataText();
  void ApplyReadOnly() { SetReadOnly(FBaseReadOnly); }
  bool IsOnSiteForm();
  void ShowActionError(const vcl::Exception& E);
  // Suggestions.
  void SetTextFromPopup(vcl::TObject* Sender, const vcl::String& AText);
  TQvRollComboEditPopup* WhispererPopup();
  void ConfigWhisperer();
  void StartChangeTimer();
  void StopChangeTimer();
  void OnChangeTimer(vcl::TObject* Sender);
  void UpdateWhispererList();
  vcl::IPtr<business::IQvBusinessObject> WhispererDataObject();
  bool FindFirstPart(const vcl::String& AText);
  bool FindFirstMulti(const vcl::String& AText);
  /// A multi-choice edit shows the completion of the item being typed selected at the end of the
  /// text (not a selection the user made).
  bool CompletionSelected();
  // The context menu.
  void BuildPopupMenu();
  void UpdateButtonHint();
  void MenuPopup(vcl::TObject* Sender);
  void MenuCopy(vcl::TObject* Sender);
  void MenuSelectAll(vcl::TObject* Sender);
  void MenuDisplaySettings(vcl::TObject* Sender);
  void MenuDefaultDisplay(vcl::TObject* Sender);
  void MenuDetails(vcl::TObject* Sender);
  void MenuClear(vcl::TObject* Sender);

  vcl::IPtr<dynsql::IQvRoll> FRoll;
  vcl::Integer FSecurityMask = 0;
  vcl::String FTextField = u"Code";
  std::unique_ptr<vcl::TStringList> FParameters;
  vcl::TControl* FConnectedControl = nullptr;
  vcl::String FConnectedControlField;
  bool FChangeAdmited = false;
  bool FDisableAdmiting = false;
  vcl::String FDataText;
  bool FMultiChoice = false;
  dynsql::TQvPrefillingMethod FPrefilling = dynsql::pmNone;
  bool FForcedField = false;
  vcl::TGUID FClassID{};
  bool FInAsyncRequest = false;
  bool FDoSetParamsEvent = false;
  dynsql::TQvValidate FHackType = dynsql::vkFindExact;
  vcl::String FDataTextForActualConnectedControlText;
  vcl::String FActualConnectedControlText;
  bool FHasActualConnectedControlText = false;
  bool FCorrectingDataText = false;
  bool FWritingField = false;  // WriteFieldText runs
  bool FDisableRollPopupMenu = false;
  bool FIsDefaultsFilled = false;
  vcl::String FDefaultTextField;
  vcl::String FDefaultConnectedControlField;
  vcl::Integer FDefaultWidth = 0;
  vcl::Integer FDefaultConnectedControlLeft = 0;
  vcl::Integer FDefaultConnectedControlWidth = 0;
  vcl::String FTempText;
  bool FTextChanging = false;
  bool FBaseReadOnly = false;
  bool FDataTextChanged = false;
  bool FWhisperer = true;
  /// The suggestion timer; not an owned component, so that it lives until the edit's destructor
  /// (the owned ones are freed before it runs).
  std::unique_ptr<vcl::TTimer> FChangeTimer;
  TQvPopupMenu* FRollMenu = nullptr;
  TQvComponentProfiling FProfiling;
};

/// Stores the layout of every code-list edit in AControl and below it whose layout is not the
/// default: a string parameter of AParam's list named "\Form\Panel\Edit" (APrefix first) holding the
/// packed extra properties. Edits at their defaults store nothing.
void SaveRollComboEditsProperties(core::TQvParameter* AParam, vcl::TControl* AControl, const vcl::String& APrefix);
/// Restores what SaveRollComboEditsProperties stored; names no longer on the form change nothing.
void LoadRollComboEditsProperties(core::TQvParameter* AParam, vcl::TControl* AControl, const vcl::String& APrefix);

/// The unit's initialization: the modal dialogs store and restore their code-list edits' layouts
/// under "RollComboEdits" through the two routines above.
void InitializeQvCustRollComboEditUnit();
/// The unit's finalization: takes the two hooks back.
void FinalizeQvCustRollComboEditUnit();

}  // namespace businessui
