// Roll columns of the multi-grid: a cell that holds a reference to a record of a code list (a roll,
// dynsql::IQvRoll). The bound field keeps the record's identifier (DataText); the cell shows the
// record's TextField ("Code" unless configured). Typed text is validated against the roll (an
// unknown code empties the value); the editor's button opens the roll's window (the ShowRoll
// command) for a pick. On a site form the pick is asynchronous: the column waits until the answer
// arrives as message 1690 (WM_QV_SITEREQUEST) and refuses any other validation meanwhile.
//
//   auto* bank = new businessui::TQvMultiGridRollColumn(form);
//   bank->SetFieldName(u"BankID");
//   bank->SetClassID(qrl::QRLGuid::Pack(kBanksRollClassID));   // the roll comes from the grid's context
//   bank->SetParentComponent(grid);
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/ComponentWatch.h"
#include "business/FieldAccess.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvMultiGridColumns.h"
#include "core/Params.h"
#include "dynsql/RollInterfaces.h"
#include "ui/ObjectMessages.h"

namespace businessui {

/// The base of the roll columns: the roll, the value and its validation.
class TQvMultiGridCustomRollColumn : public TQvMultiGridCustomColumn, public vcl::TMessageTarget {
  VCL_CLASS(TQvMultiGridCustomRollColumn, TQvMultiGridCustomColumn)
  VCL_MESSAGE_HANDLERS(TQvMultiGridCustomRollColumn, vcl::TMessageTarget,
                       {WM_QV_SITEREQUEST, &TQvMultiGridCustomRollColumn::WMValidateRequest})
 public:
  /// TextField "Code", completion on, Kind ckUser, no roll yet, empty Parameters.
  explicit TQvMultiGridCustomRollColumn(vcl::TComponent* AOwner = nullptr);
  /// Releases the roll; an answer still awaited is taken out of the request messenger's reach.
  ~TQvMultiGridCustomRollColumn() override;

  // ---- the roll ----
  /// The roll's class identifier as packed GUID text (empty text: the null GUID).
  vcl::String ClassID() const;
  /// A different class drops the roll (the next use creates it again); the same one keeps it.
  void SetClassID(const vcl::String& AValue);
  vcl::Integer SecurityMask() const noexcept { return FSecurityMask; }
  /// A changed mask drops the roll.
  void SetSecurityMask(vcl::Integer AValue);
  /// The roll, created on first use through the factory of the grid's context (nullptr without a
  /// class, a context or a factory); OnAfterLoadRoll follows its creation.
  vcl::IPtr<dynsql::IQvRoll> Roll();
  bool ForcedField() { return GetForcedField(); }
  void SetForcedField(bool AValue) noexcept { FForcedField = AValue; }

  // ---- the value ----
  /// The referenced record's identifier.
  const vcl::String& DataText() const noexcept { return FDataText; }
  void SetDataText(const vcl::String& AValue);
  /// The roll field shown in the cell: an empty name is filled from the roll's default text key on
  /// first read, else "Code".
  vcl::String TextField();
  void SetTextField(const vcl::String& AValue) { FTextField = AValue; }
  /// name=value lines added to every parameter set sent to the roll (a line without a name is left out).
  vcl::TStrings* Parameters() const noexcept { return FParameters.get(); }
  /// Copies AValue; nullptr is ignored.
  void SetParameters(vcl::TStrings* AValue);
  /// OnGetTextEvent also filters the looked-up display text.
  bool CallGetTextEvent() const noexcept { return FCallGetTextEvent; }
  void SetCallGetTextEvent(bool AValue) noexcept { FCallGetTextEvent = AValue; }
  /// A pick through the roll's window waits for its answer.
  bool InAsyncRequest() const noexcept { return FInAsyncRequest; }
  /// The last pick chose a record that is not yet written.
  bool IDSelectedFromRoll() const noexcept { return FIDSelectedFromRoll; }

  /// Validates the current value with the roll. vkList opens the roll's window: a window closed
  /// without a choice ends in EAbort; on a site form the answer comes later (InAsyncRequest). The
  /// other kinds accept a pick not yet written without asking the roll again, else ask the roll;
  /// a failed validation falls back to FindExact and, when that fails too, to the null identifier.
  /// Without a roll False; an invisible column True. Raises core::QvError 2501 "Validate is in
  /// async request" while an answer is awaited.
  bool Validate(dynsql::TQvValidate AType);
  /// The parameter set every roll call gets: "_ID", "_Text", "_ForcedField" (False, only when not
  /// forced), "_Rect" (the editor's screen rectangle, four 32-bit integers), "_TextField",
  /// Parameters, and "_AsyncRequestObject" (this column) on a site form. AParams is cleared first.
  virtual void FillParams(core::TQvParameters* AParams, dynsql::TQvValidate AType);
  /// OnBeforeValidate for a set about to go to the roll (the editor's suggestions use it too).
  void BeforeValidate(core::TQvParameters* AParams, dynsql::TQvValidate AType) { DoBeforeValidate(false, AParams, AType); }

  // ---- the column's overrides ----
  /// The text the editor shows (the text field's value of DataText).
  String GetText() override;
  /// The text painted in the cell, looked up in the roll ("*****" where data protection hides it);
  /// empty for an empty or blank identifier without asking the roll.
  String GetDisplayText() override;
  /// Typed text: validated (vkFindExact; an unknown code gives the null identifier) and DataText
  /// written into the field while the link edits. OnSetTextEvent is not fired; a read-only column
  /// changes nothing.
  void SetText(const String& AText) override;
  /// Looks the completion of AText up in the roll (vkFindPart): AText and DataText take the
  /// found record's.
  bool Complete(String& AText) override;
  /// OnUserActionEvent; then, on a writable column, the roll's window (Validate(vkList)) and the
  /// record written with the pick.
  void UserAction() override;
  /// Read-only when AObject does not let the user reach "<field name>.<text field>" (the answer);
  /// False without an object or a field.
  bool CheckObjectReadOnly(const vcl::IPtr<vcl::IInterface>& AObject) override;
  /// Reads DataText from the field and looks its text up.
  void RefreshText() override;
  /// No limit.
  Integer GetEditLimit() override { return 0; }
  /// The base preparation, the ellipsis images 2/0/4/4.
  void AfterSetInplaceEdit(TQvInplaceEdit* AEdit) override;

  TEventRoll OnAfterLoadRoll;
  TEventValidate OnBeforeValidate;
  TEventValidate OnAfterValidate;
  vcl::TNotifyEvent OnCheckClassID;

 protected:
  /// OnCheckClassID; whether the class identifier is null.
  virtual bool CheckClassID();
  /// The grid's context.
  virtual vcl::IPtr<core::IQvContext> GetContext();
  /// Takes "_ID" into DataText and "_Text" into the cell text.
  virtual void ApplyValidationResult(core::TQvParameters* AParams);
  virtual bool GetForcedField() { return FForcedField; }
  virtual void DoBeforeValidate(bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType);
  virtual void DoAfterValidate(bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType);
  /// Writes the record after a pick (nothing while an answer is awaited).
  virtual void FinishUserAction(bool AResult);
  /// The ShowRoll command for a vkList validation: the column's roll when it has one, else the roll
  /// of its class.
  virtual bool ShowRollWindow(core::TQvParameters* AParams);
  /// The link's UpdateData: DataText into the field.
  void LinkUpdateData(vcl::TObject* Sender);
  /// The bookmark of the column's current record (empty without one).
  vcl::TBookmark CurrentRecord();
  /// Whether the column's dataset still stands on the record the awaited answer was asked for.
  bool OnAskedRecord();

  vcl::TGUID FClassID{};
  vcl::IPtr<dynsql::IQvRoll> FRoll;
  bool FInAsyncRequest = false;
  dynsql::TQvValidate FAsyncType = dynsql::vkFindExact;
  /// The record the awaited answer belongs to (its bookmark; empty for a record being inserted),
  /// and the data set it is a record of.
  vcl::TBookmark FAsyncRecord;
  vcl::TComponentWatch<vcl::TDataSet> FAsyncDataSet;
  bool FForcedField = false;
  vcl::Integer FSecurityMask = 0;
  vcl::String FDataText;
  std::unique_ptr<vcl::TStringList> FParameters;
  vcl::String FTextField = u"Code";
  vcl::String FText;
  bool FCorrectingDataText = false;
  bool FIDSelectedFromRoll = false;
  bool FAllowRollInitParams = false;
  bool FCallGetTextEvent = false;

 private:
  void LoadRoll(const vcl::TGUID& AClassID, vcl::Integer AMask);
  void ProcessValidateResult(dynsql::TQvValidate AType, core::TQvParameters* AParams, bool AResult);
  void WriteDataText(bool ACorrect);
  /// The identifier AField holds (its text, "*****" when protected), read through the field's text
  /// handler, which may close the form for good with this column: answers whether the column is
  /// still there.
  bool ReadDataText(vcl::TField& AField, vcl::String& AText);
  bool CorrectDataText();
  void LookupText();
  /// The roll's LookUp of AParams with the wait window silenced; "*****" for a protected record.
  void LookUpQuietly(core::TQvParameters* AParams);
  vcl::String NullID();
  bool OnSiteForm();
  void WMValidateRequest(vcl::TMessage& M);
};

/// The roll named by ClassID and SecurityMask; the roll adds its own parameters while validating.
class TQvMultiGridRollColumn : public TQvMultiGridCustomRollColumn {
  VCL_CLASS(TQvMultiGridRollColumn, TQvMultiGridCustomRollColumn)
 public:
  using TQvMultiGridCustomRollColumn::TQvMultiGridCustomRollColumn;
  /// The base set, then (only inside Validate) the roll's InitParams.
  void FillParams(core::TQvParameters* AParams, dynsql::TQvValidate AType) override;
};

/// The roll that the business objects of the grid's dataset define for the bound field: the class,
/// the mask and the forced-field flag come from the class definition's and the current object's
/// field access (business::IQvBOFieldAccess); the object fills and hears the roll's validations.
class TQvMultiGridObjectRollColumn : public TQvMultiGridCustomRollColumn {
  VCL_CLASS(TQvMultiGridObjectRollColumn, TQvMultiGridCustomRollColumn)
 public:
  using TQvMultiGridCustomRollColumn::TQvMultiGridCustomRollColumn;
  /// Also resolves the roll for the new field.
  void SetFieldName(const String& AValue) override;
  /// Also resolves the roll for the new dataset.
  void UpdateDataSource() override;
  /// Resolves the roll for the field and dataset the loaded grid gives it.
  void Loaded() override {
    TQvMultiGridCustomRollColumn::Loaded();
    ResolveObjectRoll();
  }
  /// The base set; then the current object's roll parameters for the field (the roll initialises
  /// itself from them when the object filled any) and the object hears the validation kind.
  void FillParams(core::TQvParameters* AParams, dynsql::TQvValidate AType) override;
  /// ClassID and SecurityMask from the dataset's class definition: the roll of the part that holds
  /// FieldName; the null class and mask 0 when the dataset is no business-object dataset, has no
  /// object space or class, or the field has no roll.
  void ResolveObjectRoll();

 protected:
  /// Resolves the roll first while the class is still null.
  bool CheckClassID() override;
  /// The current object's forced-field answer for the field (False without an object).
  bool GetForcedField() override;
  /// OnAfterValidate; then the current object hears the result.
  void DoAfterValidate(bool AResult, core::TQvParameters* AParams, dynsql::TQvValidate AType) override;

 private:
  /// The object of the current record that holds FieldName, with the field's code; null without one.
  vcl::IPtr<business::IQvBOFieldAccess> FindFieldRollObject(vcl::Integer& ACode);
};

}  // namespace businessui
