// The link between one data-aware control and one field of a dataset. Its notifications to the
// control go through four virtual operations, one per event, so that a descendant can react
// without taking the control's event slots.
//
//   qvcl::TFieldDataLink link;
//   link.SetControl(edit);
//   link.OnDataChange = {edit, &TMyEdit::DataChanged};   // show link.Field()'s value
//   link.SetDataSource(&source);
//   link.SetFieldName(u"Name");
//
// Main thread only.
#pragma once

#include "base/Component.h"
#include "base/ComponentWatch.h"
#include "datasets/DBLinks.h"

namespace qvcl {

class TFieldDataLink : public vcl::TDataLink {
  VCL_CLASS(TFieldDataLink, vcl::TDataLink)
 public:
  TFieldDataLink() = default;

  /// Asks the dataset to edit when the field may change; whether the control may edit now.
  bool Edit();
  /// The control holds a value not yet written to the field.
  void Modified() noexcept { FModified = true; }
  /// Reads the record into the control again (which also drops the pending value).
  void Reset() { RecordChanged(nullptr); }
  bool IsModified() const noexcept { return FModified; }
  /// False for a read-only link or without a field; else the field's CanModify.
  bool CanModify() const;
  vcl::TComponent* Control() const noexcept { return FControl; }
  void SetControl(vcl::TComponent* AValue) noexcept { FControl = AValue; }
  /// Whether the control may edit now (the dataset editing and the field modifiable).
  bool Editing() const noexcept { return FEditing; }
  vcl::TField* Field() const noexcept { return FField.Get(); }
  const vcl::String& FieldName() const noexcept { return FFieldName; }
  /// A different name is stored and the field looked up again. With a control, a missing field
  /// raises EDatabaseError "<control>: Field '<name>' not found"; the field is then null.
  void SetFieldName(vcl::StringView AValue);

  vcl::TNotifyEvent OnDataChange;
  vcl::TNotifyEvent OnEditingChange;
  vcl::TNotifyEvent OnUpdateData;
  vcl::TNotifyEvent OnActiveChange;

  void DataEvent(vcl::TDataEvent AEvent, vcl::NativeInt AInfo) override;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(vcl::TField** AField) override;
  void LayoutChanged() override;
  void RecordChanged(vcl::TField* AField) override;
  void UpdateData() override;

  virtual void DoDataChange();
  virtual void DoEditingChange();
  virtual void DoUpdateData();
  virtual void DoActiveChange();

 private:
  void UpdateField();
  void SetField(vcl::TField* AValue);
  void SetEditingState(bool AValue);

  /// Watched: a field freed while linked (its dataset still open) leaves the link with none.
  vcl::TComponentWatch<vcl::TField> FField;
  vcl::String FFieldName;
  vcl::TComponent* FControl = nullptr;
  bool FEditing = false;
  bool FModified = false;
};

}  // namespace qvcl
