/*
 * Ties a check box to a dataset field through a field data link made on first use, and supplies
 * the box's look under a custom style. Reading runs from the link's OnDataChange through
 * DataChange and ApplyFieldState to GetFieldState, which turns the field into checked, unchecked
 * or grayed. Writing runs the other way: Toggle asks the link to edit, StateClick or CMExit calls
 * UpdateRecord, and UpdateData puts the state into the field. FInternalState marks the reading
 * direction, so that StateClick does not write back what was just read. Event handlers may destroy
 * the box, so several methods check that it still exists before going on.
 */
#include "components/QCLCheckBox.h"

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/DataLinkControl.h"
#include "components/QCLGroupBox.h"
#include "datasets/DB.h"
#include "datasets/DBLinks.h"
#include "memdata/DataSetIntf.h"

namespace qcl {

namespace {
// The parts of a ";"-separated list, each stripped of blanks and control characters.
std::vector<vcl::String> Parts(const vcl::String& AList) {
  std::vector<vcl::String> parts;
  size_t start = 0;
  // Running up to and including the size gives at least one part for whatever list: "" yields one
  // empty part, and "A; ano;" yields "A", "ano" and an empty one.
  while (start <= AList.size()) {
    size_t end = AList.find(u';', start);
    if (end == vcl::String::npos) end = AList.size();
    parts.push_back(vcl::Trim(vcl::StringView(AList).substr(start, end - start)));
    start = end + 1;
  }
  return parts;
}
}  // namespace

TQCLCustCheckBox::TQCLCustCheckBox(vcl::TComponent* AOwner) : vcl::TCheckBox(AOwner) {
  PublishDataBinding<TQCLCustCheckBox>(&TQCLCustCheckBox::DataField, &TQCLCustCheckBox::SetDataField,
                                       &TQCLCustCheckBox::ReadOnly, &TQCLCustCheckBox::SetReadOnly);
  SetControlStyle(ControlStyle() | vcl::csReplicatable);
}

TQCLCustCheckBox::~TQCLCustCheckBox() {
  // The handlers point into this box, so they are cleared first: a notification sent while the
  // link is torn down finds nobody to call.
  if (FDataLink) {
    FDataLink->OnDataChange = {};
    FDataLink->OnUpdateData = {};
  }
  FDataLink.reset();
}

void TQCLCustCheckBox::CreateDataLink() {
  if (FDataLink) return;
  FDataLink = std::make_unique<qvcl::TFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = vcl::TNotifyEvent(this, &TQCLCustCheckBox::DataChange);
  FDataLink->OnUpdateData = vcl::TNotifyEvent(this, &TQCLCustCheckBox::UpdateData);
}

vcl::String TQCLCustCheckBox::DataField() const { return FDataLink ? FDataLink->FieldName() : vcl::String(); }

void TQCLCustCheckBox::SetDataField(vcl::StringView AValue) {
  CreateDataLink();
  FDataLink->SetFieldName(AValue);
}

vcl::TDataSource* TQCLCustCheckBox::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQCLCustCheckBox::SetDataSource(vcl::TDataSource* AValue) {
  CreateDataLink();
  // Setting the same source again keeps its registration; a different one ends the old source's,
  // whose freeing no longer concerns the box.
  if (vcl::TDataSource* old = FDataLink->DataSource(); old && old != AValue) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(AValue);
  if (AValue) AValue->FreeNotification(this);
}

vcl::TField* TQCLCustCheckBox::Field() const { return FDataLink ? FDataLink->Field() : nullptr; }

bool TQCLCustCheckBox::IsDataLinkActive() const {
  return FDataLink && FDataLink->DataSource() && !FDataLink->FieldName().empty() && FDataLink->DataSet() &&
         FDataLink->Active();
}

bool TQCLCustCheckBox::FieldAccessible() const {
  // Without a resolved field there is nothing to protect, so SetReadOnly and SetEnabled then
  // follow the caller's value alone.
  if (!FDataLink || !FDataLink->DataSource() || !FDataLink->DataSet() || !FDataLink->Field()) return true;
  auto* protection = dynamic_cast<cmpl::IQvDatasetDataProtection*>(FDataLink->DataSet());
  return !protection || protection->AccessibleByField(FDataLink->Field());
}

bool TQCLCustCheckBox::ReadOnly() const {
  return FDataLink && FDataLink->DataSource() ? FDataLink->ReadOnly() : FReadOnly;
}

void TQCLCustCheckBox::SetReadOnly(bool AValue) {
  // The request is kept apart from the effect: SetReadOnly(false) on a refused field stores false
  // here but true in FReadOnly, so CorrectDataProtectionAccessible can enable the box once the
  // field is allowed.
  FBaseReadOnly = AValue;
  FReadOnly = AValue || !FieldAccessible();
  SetEnabled(!FReadOnly);
  if (FDataLink && FDataLink->DataSource()) FDataLink->SetReadOnly(FReadOnly);
}

void TQCLCustCheckBox::SetEnabled(bool AValue) { vcl::TCheckBox::SetEnabled(AValue && FieldAccessible()); }

void TQCLCustCheckBox::SetValueChecked(vcl::StringView AValue) {
  FValueCheck = vcl::String(AValue);
  DataChange(this);
}

void TQCLCustCheckBox::SetValueUnchecked(vcl::StringView AValue) {
  FValueUncheck = vcl::String(AValue);
  // Without an active link this changes nothing for an accessible field, so the lists may be set
  // before the box is bound.
  DataChange(this);
}

void TQCLCustCheckBox::SetTransparent(bool AValue) {
  if (FTransparent == AValue) return;
  FTransparent = AValue;
  Invalidate();
}

bool TQCLCustCheckBox::IsValueCheckedStored() const { return !vcl::SameText(FValueCheck, u"True"); }
bool TQCLCustCheckBox::IsValueUncheckedStored() const { return !vcl::SameText(FValueUncheck, u"False"); }

bool TQCLCustCheckBox::ValueMatches(const vcl::String& AList, const vcl::String& AText) {
  // An empty list matches no text; without this test its single empty part would match an empty
  // field text.
  if (AList.empty()) return false;
  for (const vcl::String& part : Parts(AList))
    if (vcl::AnsiSameText(part, AText)) return true;
  return false;
}

// The front exists even for an empty list. "A;ano;1" gives "A", so a record holding "ano" shows
// checked but is written back as "A" after a change.
vcl::String TQCLCustCheckBox::FirstValue(const vcl::String& AList) { return Parts(AList).front(); }

bool TQCLCustCheckBox::ReadsByZero(const vcl::TField* AField) const {
  // The comparison is exact: with any other pair of lists, such as "1" and "0", an integer field
  // is compared by its text.
  return dynamic_cast<const vcl::TIntegerField*>(AField) != nullptr && FValueCheck == u"True" &&
         FValueUncheck == u"False";
}

// Null is tested first, as AsBoolean and AsLargeInt could not tell it from false or 0. An integer
// field holding 5 is checked under the default texts, but grayed with the lists "1" and "0", since
// "5" stands in neither.
vcl::TCheckBoxState TQCLCustCheckBox::GetFieldState() const {
  vcl::TField* field = Field();
  if (!field || field->IsNull()) return vcl::cbGrayed;
  const bool accessible = FieldAccessible();
  if (accessible && field->DataType() == vcl::ftBoolean) return field->AsBoolean() ? vcl::cbChecked : vcl::cbUnchecked;
  if (accessible && ReadsByZero(field)) return field->AsLargeInt() != 0 ? vcl::cbChecked : vcl::cbUnchecked;
  if (accessible) {
    const vcl::String text = field->Text();
    if (ValueMatches(FValueCheck, text)) return vcl::cbChecked;
    if (ValueMatches(FValueUncheck, text)) return vcl::cbUnchecked;
  }
  return vcl::cbGrayed;
}

void TQCLCustCheckBox::ApplyFieldState() {
  // Refusal is tested before the link's activity, because GetFieldState is reached only through an
  // active link.
  if (!FieldAccessible())
    SetState(vcl::cbGrayed);
  else if (IsDataLinkActive())
    SetState(GetFieldState());
}

void TQCLCustCheckBox::DataChange(vcl::TObject* Sender) {
  // The mark is removed by the scope guard, so an exception while the state is shown cannot leave
  // StateClick blocked from writing.
  FInternalState.Add(TQvDataLinkEventStates::desDataChange);
  vcl::TScopeExit done([&] { FInternalState.Remove(TQvDataLinkEventStates::desDataChange); });
  ApplyFieldState();
}

void TQCLCustCheckBox::UpdateData(vcl::TObject* Sender) {
  if (!IsDataLinkActive() || !Field()) return;
  vcl::TField* field = Field();
  if (!FieldAccessible() || State() == vcl::cbGrayed)
    field->Clear();
  else if (field->DataType() == vcl::ftBoolean)
    field->SetAsBoolean(Checked());
  else if (ReadsByZero(field))
    field->SetAsInteger(Checked() ? 1 : 0);  // the texts "True" and "False" are no integers
  else
    field->SetTextValue(FirstValue(Checked() ? FValueCheck : FValueUncheck));
}

void TQCLCustCheckBox::Toggle() {
  if (!IsDataLinkActive()) {
    // Bound to a dataset that is closed: the tick would reach no record.
    if (FDataLink && FDataLink->DataSource() && !FDataLink->FieldName().empty() && FDataLink->DataSet()) return;
    // An incomplete binding, for example a source without a field name, leaves an ordinary check
    // box.
    vcl::TCheckBox::Toggle();
    return;
  }
  // Edit comes before the tick changes, so a dataset that refuses leaves the box showing what the
  // record holds.
  if (!FDataLink->Edit()) return;
  const vcl::TComponentWatch<TQCLCustCheckBox> self(this);  // OnClick may close the form
  vcl::TCheckBox::Toggle();
  if (self) FDataLink->Modified();
}

void TQCLCustCheckBox::StateClick() {
  if (IsDataLinkActive() && FDataLink->Editing() && !FInternalState.Contains(TQvDataLinkEventStates::desDataChange)) {
    // Modified comes before UpdateRecord, because the link passes on only a change it has been
    // told of; UpdateRecord then calls UpdateData.
    FDataLink->Modified();
    if (!FDataLink->UpdateRecord()) return;  // the field's OnChange closed the form for good
  }
  // The inherited step runs OnClick last, so its handler finds the new value already in the field.
  vcl::TCheckBox::StateClick();
}

void TQCLCustCheckBox::KeyPress(vcl::Char& Key) {
  // OnKeyPress may close the form.
  if (!vcl::Survives(this, [&] { vcl::TCheckBox::KeyPress(Key); }) || !IsDataLinkActive()) return;
  if (Key == u'\b' || Key == u' ')
    FDataLink->Edit();
  else if (Key == 27)
    FDataLink->Reset();
}

void TQCLCustCheckBox::ActionChange(vcl::TObject* Sender, bool CheckDefaults) {
  // Taking the action's visibility may close the form for good, with this box.
  if (!vcl::Survives(this, [&] { vcl::TCheckBox::ActionChange(Sender, CheckDefaults); })) return;
  // A custom action's Enabled reaches the box through its own setter (the field's accessibility
  // still counts).
  if (auto* a = dynamic_cast<vcl::TCustomAction*>(Sender)) SetEnabled(a->Enabled());
}

vcl::TColor TQCLCustCheckBox::BackgroundColor() {
  return FTransparent ? ParentPaintColor(*this, Color()) : Color();
}

vcl::Integer TQCLCustCheckBox::GetOptimalWidth() {
  vcl::TCanvas canvas;
  return canvas.TextWidth(Caption()) + 18;
}

void TQCLCustCheckBox::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCheckBox::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

bool TQCLCustCheckBox::ExecuteAction(vcl::TBasicAction* AAction) {
  // The inherited handling has precedence; otherwise an action that accepts the data source, such
  // as a dataset action, works on it while this box is the target.
  if (vcl::TCheckBox::ExecuteAction(AAction)) return true;
  if (!IsDataLinkActive() || !AAction->HandlesTarget(FDataLink->DataSource())) return false;
  AAction->ExecuteTarget(FDataLink->DataSource());
  return true;
}

bool TQCLCustCheckBox::UpdateAction(vcl::TBasicAction* AAction) {
  if (vcl::TCheckBox::UpdateAction(AAction)) return true;
  if (!IsDataLinkActive() || !AAction->HandlesTarget(FDataLink->DataSource())) return false;
  AAction->UpdateTarget(FDataLink->DataSource());
  return true;
}

void TQCLCustCheckBox::CMExit(vcl::TMessage& M) {
  if (IsDataLinkActive() && !ReadOnly()) {
    const vcl::TDataSetState state = FDataLink->DataSet()->State();
    // In the other states, such as browsing, no edit is pending and the exit goes straight on.
    if (state == vcl::dsEdit || state == vcl::dsInsert || state == vcl::dsSetKey) {
      // Any other failure keeps the focus on the box and goes on to the caller.
      bool written = false;
      vcl::TScopeExit keepFocus([&] {
        if (!written && CanFocus()) SetFocus();
      });
      bool stays = true;
      try {
        stays = FDataLink->UpdateRecord();  // the field's OnChange may close the form for good
      } catch (const vcl::EAbort&) {
        // A silent abort lets the focus leave.
      }
      // Set after success and after a silent abort alike, and before the return below: if the box
      // is gone, the guard must not call CanFocus or SetFocus on it.
      written = true;
      if (!stays) return;
    }
  }
  // Reached only after the pending value is dealt with, so OnExit does not run when the write
  // failed with an error.
  Inherited<vcl::TCheckBox>(M);
}

void TQCLCustCheckBox::CMGetDataLink(vcl::TMessage& M) {
  // The receiver gets a plain pointer; the box still owns the link and frees it in its destructor.
  M.Result = IsDataLinkActive() ? reinterpret_cast<vcl::LRESULT>(FDataLink.get()) : 0;
}

// ---- TQCLCustCheckBoxStyleHook

vcl::TThemedButton TQCLCustCheckBoxStyleHook::GlyphState(vcl::TCheckBoxState AState, bool AEnabled, bool AMouseIn,
                                                         bool AMouseDown) noexcept {
  // Only the normal element is chosen here; the inherited overload, told apart by its first
  // argument, works in the disabled, pressed and hot looks.
  const vcl::TThemedButton first = AState == vcl::cbChecked ? vcl::tbCheckBoxCheckedNormal
                                   : AState == vcl::cbGrayed ? vcl::tbCheckBoxMixedNormal
                                                             : vcl::tbCheckBoxUncheckedNormal;
  return GlyphState(first, AEnabled, AMouseIn, AMouseDown);
}

vcl::TRect TQCLCustCheckBoxStyleHook::GlyphRect(vcl::Integer AWidth, vcl::Integer AHeight, bool AAtRight) noexcept {
  // With a 14 pixel glyph in a box 100 wide and 17 high, top is 1 and the left edge at the right
  // side is 85, ending at 99. A box lower than the glyph gives a negative top, so the glyph sticks
  // out above and below.
  const vcl::Integer top = (AHeight - kGlyphSize) / 2;
  const vcl::Integer left = AAtRight ? AWidth - kGlyphSize - 1 : 0;
  return vcl::TRect{left, top, left + kGlyphSize, top + kGlyphSize};
}

TGlyphButtonLook TQCLCustCheckBoxStyleHook::Look(vcl::Integer AWidth, vcl::Integer AHeight) const {
  vcl::TWinControl* control = Control();
  // The cast is to the class library's check box, so the hook serves more than the data-aware one;
  // any other control is drawn unchecked, in its own colour.
  auto* box = dynamic_cast<vcl::TCheckBox*>(control);
  const vcl::TCheckBoxState state = box ? box->State() : vcl::cbUnchecked;
  TGlyphButtonLook look;
  look.Background = box ? box->BackgroundColor() : control->Color();
  look.Glyph = GlyphState(state, control->Enabled(), MouseInControl(), MouseDown());
  look.RightToLeft = box && box->RightToLeft();
  look.LeftText = box && box->Alignment() == vcl::taLeftJustify;
  // The two conditions do not cancel out: right-to-left reading together with a left caption still
  // puts the glyph at the right.
  look.GlyphRect = GlyphRect(AWidth, AHeight, look.RightToLeft || look.LeftText);
  look.RaisedAlways = true;
  look.Condensed = state == vcl::cbChecked || MouseInControl();
  look.WordWrap = box && box->WordWrap();
  look.OwnFontColor = control->Font()->Color() != vcl::clWindowText;
  look.FocusNeedsText = true;
  return look;
}

}  // namespace qcl
