#include "controls/VclDBCtrls.h"

#include "base/ComponentWatch.h"
#include "ui/Controls.h"

namespace qvcl {

using namespace vcl;

bool TFieldDataLink::Edit() {
  if (!CanModify() || TDataLink::Editing() || !DataSource()) return FEditing;
  // The record going into edit shows its fields again, and the control's OnChange may close the
  // form: the control goes, and this link it owns with it (see RecordChanged).
  const bool watched = FControl != nullptr;
  const TComponentWatch<TComponent> control(FControl);
  DataSource()->Edit();
  if (watched && !control) return false;
  return FEditing;
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

void TFieldDataLink::SetFieldName(StringView AValue) {
  if (FFieldName == AValue) return;
  FFieldName = String(AValue);
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  if (!Active() || FFieldName.empty()) {
    SetField(nullptr);
    return;
  }
  FField.Set(nullptr);
  TDataSet* ds = DataSet();
  TField* f = nullptr;
  if (FControl) {
    f = ds->FindField(FFieldName);
    if (!f) DatabaseError(u"Field '" + FFieldName + u"' not found", FControl);
  } else {
    f = &ds->FieldByName(FFieldName);
  }
  SetField(f);
}

void TFieldDataLink::SetField(TField* AValue) {
  if (FField.Get() == AValue) return;
  FField.Set(AValue);
  TDataSet* ds = DataSet();
  if (ds && ds->ControlsDisabled()) return;
  const TLifeWatch self(this);  // the control's handlers may close the form (see RecordChanged)
  EditingChanged();
  if (!self) return;
  RecordChanged(nullptr);
}

void TFieldDataLink::SetEditingState(bool AValue) {
  if (FEditing == AValue) return;
  FEditing = AValue;
  FModified = false;
  DoEditingChange();
}

void TFieldDataLink::ActiveChanged() {
  const TLifeWatch self(this);  // showing the field may close the form (see RecordChanged)
  UpdateField();
  if (!self) return;
  DoActiveChange();
}

void TFieldDataLink::EditingChanged() { SetEditingState(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::RecordChanged(TField* AField) {
  if (AField && AField != FField.Get()) return;
  // The control shows the record, and its OnChange may close the form: the control goes, and this
  // link it owns with it.
  const bool watched = FControl != nullptr;
  const TComponentWatch<TComponent> control(FControl);
  DoDataChange();
  if (watched && !control) return;
  FModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField) {
    // The field's handlers may close the form, with the control and this link (see RecordChanged).
    const bool watched = FControl != nullptr;
    const TComponentWatch<TComponent> control(FControl);
    DoUpdateData();
    if (watched && !control) return;
  }
  FModified = false;
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::DataEvent(TDataEvent AEvent, NativeInt AInfo) {
  TDataLink::DataEvent(AEvent, AInfo);
  if (AEvent != deDisabledStateChange) return;
  // Rows closed while their controls were off have no fields left to find: the state change that
  // follows tells the link they are gone.
  TDataSet* ds = DataSet();
  if (AInfo != 0 && ds && ds->Active()) UpdateField();
  else FField.Set(nullptr);
}

void TFieldDataLink::FocusControl(TField** AField) {
  if (!AField || *AField == nullptr || *AField != FField.Get()) return;
  auto* win = dynamic_cast<TWinControl*>(FControl);
  if (!win || !win->CanFocus()) return;
  *AField = nullptr;
  win->SetFocus();
}

void TFieldDataLink::DoDataChange() {
  if (OnDataChange) OnDataChange(this);
}

void TFieldDataLink::DoEditingChange() {
  if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::DoUpdateData() {
  if (OnUpdateData) OnUpdateData(this);
}

void TFieldDataLink::DoActiveChange() {
  if (OnActiveChange) OnActiveChange(this);
}

}  // namespace qvcl
