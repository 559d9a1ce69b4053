// The text editor bound to one field of a dataset, as a memo is: it shows the field's text (a BLOB
// field's as UTF-16LE lines), puts the dataset into edit state when the user changes the text and
// writes the text back when the record is updated or the editor loses the focus. A field hidden by
// the dataset's data protection shows "*****", is never written and keeps the editor read-only.
//
//   auto* ed = new TQALSynEdit(form);
//   ed->SetDataSource(&source);
//   ed->SetDataField(u"SCRIPT");   // the link is active once both are set
//
// User-interface thread only.
#pragma once

#include <memory>

#include "datasets/DBLinks.h"
#include "texteditor/SynEdit.h"

namespace scriptedit {

using vcl::Integer;
using vcl::String;

/// The text shown in place of a protected value.
inline constexpr const char16_t* kProtectedText = u"*****";

class TQALSynEdit : public synedit::TCustomSynEdit {
  VCL_CLASS(TQALSynEdit, synedit::TCustomSynEdit)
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
  /// A link exists, has a data source with a dataset and a field name, and is switched on.
  bool IsDataLinkActive() const;
  bool GetDataLinkEnabled() const noexcept { return fDataLinkEnabled; }
  /// Switches the link off (the editor then ignores the dataset) or on again.
  void SetDataLinkEnabled(bool AValue);
  /// Whether data protection lets the user see the linked field (true without protection).
  bool FieldAccessible() const;
  /// The link's read-only flag when a link with a data source exists, else the editor's own.
  bool GetReadOnly() const override;
  /// Read-only when AValue is set or the field is not accessible.
  void SetReadOnly(bool AValue) override;
  /// Runs editing commands: Escape typed drops the pending edit of the field, any other text change
  /// puts the dataset into edit state first.
  void ExecuteCommand(synedit::TSynEditorCommand ACommand, vcl::Char AChar, void* AData) override;

  /// Runs after the text has been loaded from the field.
  vcl::TNotifyEvent OnLoadData;

 protected:
  void DoChange() override;
  void DoLinesChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  vcl::TFieldDataLink* DataLink() const noexcept { return fDataLink.get(); }

 private:
  void EnsureLink();
  void DataChange(vcl::TObject* Sender);
  void EditingChange(vcl::TObject* Sender);
  void UpdateData(vcl::TObject* Sender);
  void LoadMemo();
  void SetEditing(bool AValue);
  void ShowText(vcl::StringView AText);

  std::unique_ptr<vcl::TFieldDataLink> fDataLink;
  bool fBeginEdit = false;
  bool fEditing = false;
  bool fDataLinkEnabled = true;
  bool fLoading = false;
};

}  // namespace scriptedit
