// The text editor bound to one field of a dataset, as a memo is: it shows the field's text (a BLOB
// field's as UTF-16LE lines), puts the dataset into edit state when the user changes the text and
// writes the text back when the record is updated or the editor loses the focus. A field hidden by
// the dataset's data protection shows "*****", is never written and keeps the editor read-only.
// Outside code finds the link through IQvDataLinkControl or the CM_GETDATALINK message.
//
//   auto* ed = new TQALSynEdit(form);
//   ed->SetDataSource(&source);
//   ed->SetDataField(u"SCRIPT");   // the link is active once both are set
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>

#include "components/DataLinkControl.h"
#include "components/DataSetLinks.h"
#include "texteditor/SynEdit.h"

namespace scriptedit {

using vcl::Integer;
using vcl::String;

/// The text shown in place of a protected value.
inline constexpr const char16_t* kProtectedText = u"*****";

class TQALSynEdit : public synedit::TCustomSynEdit, public qcl::IQvDataLinkControl {
  VCL_CLASS(TQALSynEdit, synedit::TCustomSynEdit)
  VCL_MESSAGE_HANDLERS(TQALSynEdit, synedit::TCustomSynEdit, {vcl::CM_GETDATALINK, &TQALSynEdit::CMGetDataLink})
 public:
  explicit TQALSynEdit(vcl::TComponent* AOwner = nullptr);
  ~TQALSynEdit() override;

  /// The link's data source while the link is active, else null.
  vcl::TDataSource* DataSource() const;
  /// Creates the link when needed and gives it ADataSource.
  void SetDataSource(vcl::TDataSource* ADataSource);
  /// The link's field name while the link is active, else empty.
  String DataField() const;
  /// Creates the link when needed and gives it the field name.
  void SetDataField(const String& AValue);
  /// The linked field while the link is active, else null.
  vcl::TField* Field() const;
  /// IQvDataLinkControl and IInterface; the editor's lifetime is its owner's (no reference counting).
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  /// A link exists and has a data source with a dataset and a field name.
  bool IsDataLinkActive() const;
  bool IsDataLinkActive() override { return static_cast<const TQALSynEdit*>(this)->IsDataLinkActive(); }
  /// Whether the link passes the dataset's notifications on (False while it is not active).
  bool GetDataLinkEnabled() override;
  /// Switches an active link's notifications off (the editor then ignores the dataset) or on again
  /// (the editor shows the record as it is now); nothing for a link that is not active.
  void SetDataLinkEnabled(bool AValue) override;
  /// Whether data protection lets the user see the linked field (true without protection).
  bool FieldAccessible() const;
  /// The link's read-only flag when a link with a data source exists, else the editor's own.
  bool GetReadOnly() const override;
  /// Read-only when AValue is set or the field is not accessible; the link takes the flag while it
  /// has a data source.
  void SetReadOnly(bool AValue) override;
  /// Once the editor's properties were set in bulk: the link takes the editor's read-only flag.
  void Loaded();
  /// Runs editing commands: Escape typed drops the pending edit of the field, any other text change
  /// puts the dataset into edit state first; a protected field's stars take no change.
  void ExecuteCommand(synedit::TSynEditorCommand ACommand, vcl::Char AChar, void* AData) override;
  /// A drop changes the text: an active link puts the dataset into edit state first.
  void DragDrop(vcl::TObject* Source, Integer X, Integer Y) override;

  /// Runs after the text has been loaded from the field.
  vcl::TNotifyEvent OnLoadData;

 protected:
  void DoChange() override;
  void DoLinesChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  qcl::TQvFieldDataLink* DataLink() const noexcept { return FDataLink.get(); }
  /// Whether a change of the text the user asked for may go ahead: the editor is not read-only and,
  /// bound to a field, the record is in edit state (put there now when it can be). False also when
  /// a handler of the dataset freed the editor meanwhile.
  bool MayChangeText();

 private:
  void EnsureLink();
  /// Puts the dataset into edit state for a change the user is making; false when the record cannot
  /// be edited or a handler of the dataset freed the editor meanwhile.
  bool EnterEdit();
  /// Whether a change of the text may reach the linked field: not while it is protected.
  bool EditsField() const;
  void CMGetDataLink(vcl::TMessage& M);
  void DataChange(vcl::TObject* Sender);
  void EditingChange(vcl::TObject* Sender);
  void UpdateData(vcl::TObject* Sender);
  /// The BLOB field's text; false when a handler freed the editor meanwhile (as for WhileLoading).
  bool LoadMemo();
  void SetEditing(bool AValue);
  /// Runs AStep, which puts the field's text into the editor, as a load (no change of the field);
  /// false when a handler told of the new text (OnChange) freed the editor.
  bool WhileLoading(const std::function<void()>& AStep);
  bool ShowText(vcl::StringView AText);
  /// The text that shows a one-line field's AValue so that writing it back gives AValue again.
  static String ValueAsLines(String AValue);

  std::unique_ptr<qcl::TQvFieldDataLink> FDataLink;
  bool FBeginEdit = false;
  /// The field whose text the editor shows; null until an active link first loaded it. Compared
  /// only, never read through.
  vcl::TField* FShownField = nullptr;
  /// Whether the link was editing when it last told of a change of its editing state.
  bool FLinkEditing = false;
  bool FEditing = false;
  bool FLoading = false;
};

}  // namespace scriptedit
