// The component library's data links.
#include "components/DataSetLinks.h"

#include "base/ComponentWatch.h"
#include "components/QvControlsIntf.h"
#include "ui/Controls.h"

namespace qcl {

namespace {

template <class TLink>
vcl::HRESULT QueryLink(TLink* ALink, const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == IQvDataSetDataLink::IID || AIID == vcl::IInterface::IID) {
    *AObj = static_cast<IQvDataSetDataLink*>(ALink);
    return vcl::S_OK;
  }
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

}  // namespace

// ---- TQvDataLink ----------------------------------------------------------------------------------

vcl::HRESULT TQvDataLink::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  return QueryLink(this, AIID, AObj);
}

void TQvDataLink::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (!FEnabled) return;
  // The control's catching up runs its handlers, which may close the form with the control and
  // this link: then nothing more is told.
  const TLifeWatch self(this);
  DataSetChanged();
  if (self) EditingChanged();
}

void TQvDataLink::ActiveChanged() {
  vcl::TDataLink::ActiveChanged();
  if (FEnabled && FOnActiveChanged) FOnActiveChanged(this);
}

// The inherited step already runs the control's handlers, which may close the form with the control
// and this link: then nothing more is told.
void TQvDataLink::DataSetChanged() {
  const TLifeWatch self(this);
  vcl::TDataLink::DataSetChanged();  // RecordChanged(nullptr): the record event hears it too
  if (self && FEnabled && FOnDataSetChanged) FOnDataSetChanged(this);
}

void TQvDataLink::DataSetScrolled(vcl::Integer Distance) {
  const TLifeWatch self(this);
  vcl::TDataLink::DataSetScrolled(Distance);  // DataSetChanged: a scroll is a change of the data set too
  if (self && FEnabled && FOnDataSetScrolled) FOnDataSetScrolled(Distance);
}

void TQvDataLink::EditingChanged() {
  vcl::TDataLink::EditingChanged();
  if (FEnabled && FOnEditingChanged) FOnEditingChanged(this);
}

void TQvDataLink::FocusControl(vcl::TField** Field) {
  vcl::TDataLink::FocusControl(Field);
  if (FEnabled && FOnFocusControl) FOnFocusControl(Field);
}

void TQvDataLink::RecordChanged(vcl::TField* Field) {
  vcl::TDataLink::RecordChanged(Field);
  if (FEnabled && FOnRecordChanged) FOnRecordChanged(Field);
}

void TQvDataLink::UpdateData() {
  vcl::TDataLink::UpdateData();
  if (FEnabled && FOnUpdateData) FOnUpdateData(this);
}

// ---- TQvFieldDataLink -----------------------------------------------------------------------------

vcl::HRESULT TQvFieldDataLink::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  return QueryLink(this, AIID, AObj);
}

void TQvFieldDataLink::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (!FEnabled) return;
  // The control shows the record: its OnChange may close the form with the control and this link.
  const TLifeWatch self(this);
  Reset();
  if (self) EditingChanged();
}

void TQvFieldDataLink::DoDataChange() {
  if (FEnabled) qvcl::TFieldDataLink::DoDataChange();
}

void TQvFieldDataLink::DoEditingChange() {
  if (FEnabled) qvcl::TFieldDataLink::DoEditingChange();
}

void TQvFieldDataLink::DoUpdateData() {
  if (FEnabled) qvcl::TFieldDataLink::DoUpdateData();
}

void TQvFieldDataLink::DoActiveChange() {
  if (FEnabled) qvcl::TFieldDataLink::DoActiveChange();
}

void TQvFieldDataLink::FocusControl(vcl::TField** Field) {
  if (Field == nullptr || *Field == nullptr || *Field != this->Field()) return;
  auto* control = dynamic_cast<vcl::TWinControl*>(Control());
  if (control == nullptr) return;
  // Another control's OnExit may close the form for good, with the control and this link it owns.
  const vcl::TComponentWatch<vcl::TWinControl> there(control);
  TWinControlHelper::ShowAndFocus(control);
  if (there && control->Focused()) *Field = nullptr;
}

}  // namespace qcl
