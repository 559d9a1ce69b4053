#include "controls/VclDBCtrls.h"

#include "ui/Controls.h"

namespace qvcl {

using namespace vcl;

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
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
  FField = nullptr;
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
  if (FField == AValue) return;
  FField = AValue;
  TDataSet* ds = DataSet();
  if (ds && ds->ControlsDisabled()) return;
  EditingChanged();
  RecordChanged(nullptr);
}

void TFieldDataLink::SetEditingState(bool AValue) {
  if (FEditing == AValue) return;
  FEditing = AValue;
  FModified = false;
  DoEditingChange();
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  DoActiveChange();
}

void TFieldDataLink::EditingChanged() { SetEditingState(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::RecordChanged(TField* AField) {
  if (AField && AField != FField) return;
  DoDataChange();
  FModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField) DoUpdateData();
  FModified = false;
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::DataEvent(TDataEvent AEvent, NativeInt AInfo) {
  TDataLink::DataEvent(AEvent, AInfo);
  if (AEvent != deDisabledStateChange) return;
  if (AInfo != 0) UpdateField();
  else FField = nullptr;
}

void TFieldDataLink::FocusControl(TField** AField) {
  if (!AField || *AField == nullptr || *AField != FField) return;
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
