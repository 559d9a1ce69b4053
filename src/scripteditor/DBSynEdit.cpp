#include "scripteditor/DBSynEdit.h"

#include "base/CodePages.h"
#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "components/HelperTComponent.h"
#include "components/QCLScrollingStyleHook.h"
#include "ui/Themes.h"

namespace scriptedit {

using qcl::TComponentHelper;

namespace {

// A memo of 8-bit text keeps its text in a form of its own: read as UTF-16 it would show as
// garbage, and written as UTF-16 it would lose what it held. It is read and written as its text.
bool HoldsEightBitText(const vcl::TField* AField) {
  const vcl::TFieldType type = AField->DataType();
  return type == vcl::ftMemo || type == vcl::ftFmtMemo || type == vcl::ftOraClob;
}

}  // namespace

TQALSynEdit::TQALSynEdit(vcl::TComponent* AOwner) : synedit::TCustomSynEdit(AOwner) {
  qcl::PublishDataBinding<TQALSynEdit>(&TQALSynEdit::DataField, &TQALSynEdit::SetDataField);
  // Under a custom style the editor's scroll bars are painted like the other scrolling controls'.
  static const bool registered = [] {
    vcl::TStyleManager::RegisterStyleHook(TQALSynEdit::StaticClass(), &vcl::MakeStyleHook<qcl::TQCLScrollingStyleHook>);
    return true;
  }();
  (void)registered;
}

TQALSynEdit::~TQALSynEdit() {
  if (FDataLink) {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->SetDataSource(nullptr);
  }
}

void TQALSynEdit::EnsureLink() {
  if (FDataLink) return;
  FDataLink = std::make_unique<qcl::TQvFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = vcl::TNotifyEvent(this, &TQALSynEdit::DataChange);
  FDataLink->OnEditingChange = vcl::TNotifyEvent(this, &TQALSynEdit::EditingChange);
  FDataLink->OnUpdateData = vcl::TNotifyEvent(this, &TQALSynEdit::UpdateData);
}

vcl::HRESULT TQALSynEdit::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  return qcl::QueryDataLinkControl(this, AIID, AObj);
}

bool TQALSynEdit::IsDataLinkActive() const { return TComponentHelper::IsDataLinkActive(this, FDataLink.get()); }

bool TQALSynEdit::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink.get()); }

void TQALSynEdit::SetDataLinkEnabled(bool AValue) {
  TComponentHelper::SetDataLinkEnabled(this, FDataLink.get(), AValue);
}

void TQALSynEdit::CMGetDataLink(vcl::TMessage& M) {
  M.Result = reinterpret_cast<vcl::LRESULT>(static_cast<vcl::TDataLink*>(FDataLink.get()));
}

vcl::TDataSource* TQALSynEdit::DataSource() const { return IsDataLinkActive() ? FDataLink->DataSource() : nullptr; }

void TQALSynEdit::SetDataSource(vcl::TDataSource* ADataSource) {
  EnsureLink();
  if (auto* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(ADataSource);
  if (ADataSource) ADataSource->FreeNotification(this);
  // A read-only flag set while the link had no data source holds for the new one.
  Loaded();
}

void TQALSynEdit::Loaded() {
  TComponentHelper::SetDataLinkReadOnly(this, FDataLink.get(), synedit::TCustomSynEdit::GetReadOnly());
}

String TQALSynEdit::DataField() const { return IsDataLinkActive() ? FDataLink->FieldName() : String(); }

void TQALSynEdit::SetDataField(const String& AValue) {
  EnsureLink();
  FDataLink->SetFieldName(AValue);
}

vcl::TField* TQALSynEdit::Field() const { return IsDataLinkActive() ? FDataLink->Field() : nullptr; }

bool TQALSynEdit::FieldAccessible() const { return TComponentHelper::FieldAccessible(this, FDataLink.get()); }

bool TQALSynEdit::GetReadOnly() const {
  return TComponentHelper::GetDataLinkReadOnly(this, FDataLink.get(), synedit::TCustomSynEdit::GetReadOnly());
}

void TQALSynEdit::SetReadOnly(bool AValue) {
  const bool value = AValue || !FieldAccessible();
  synedit::TCustomSynEdit::SetReadOnly(value);
  TComponentHelper::UpdateDataLinkReadOnly(this, FDataLink.get(), value);
}

void TQALSynEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  synedit::TCustomSynEdit::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

bool TQALSynEdit::WhileLoading(const std::function<void()>& AStep) {
  // The editor's OnChange, told of the new text, may close the form, and the editor goes with it.
  const vcl::TComponentWatch<TQALSynEdit> self(this);
  FLoading = true;
  vcl::TScopeExit done([&] {
    if (self) FLoading = false;
  });
  AStep();
  return static_cast<bool>(self);
}

String TQALSynEdit::ValueAsLines(String AValue) {
  // The lines drop a text's last break, and a value is written back without the break that ends
  // the last line: a value that ends with a break shows one more (empty) line, so that what is
  // written back is the value again.
  if (!AValue.empty() && (AValue.back() == u'\n' || AValue.back() == u'\r')) AValue += u"\r\n";
  return AValue;
}

bool TQALSynEdit::ShowText(vcl::StringView AText) {
  return WhileLoading([&] { SetText(AText); });
}

void TQALSynEdit::DataChange(vcl::TObject*) {
  if (!IsDataLinkActive()) {
    FShownField = nullptr;
    return;
  }
  vcl::TField* field = FDataLink->Field();
  if (!field) {
    FShownField = nullptr;
    ShowText(u"");
    return;
  }
  if (FBeginEdit) {  // the dataset entered edit state for this editor: keep the text under the caret
    FBeginEdit = false;
    return;
  }
  FShownField = field;
  if (!FieldAccessible()) {
    ShowText(kProtectedText);
    return;
  }
  const synedit::TBufferCoord caret = CaretXY();
  if (!(field->IsBlob() ? LoadMemo() : ShowText(ValueAsLines(field->Text())))) return;
  SetCaretXY(caret);
  if (OnLoadData) OnLoadData(this);
}

bool TQALSynEdit::LoadMemo() {
  if (!IsDataLinkActive()) return true;
  bool alive = true;
  try {
    vcl::TField* field = FDataLink->Field();
    std::unique_ptr<vcl::TStream> stream;
    String text;
    if (HoldsEightBitText(field)) text = field->AsString();
    else stream = FDataLink->DataSource()->DataSet()->CreateBlobStream(field, vcl::bmRead);
    alive = WhileLoading([&] {
      BeginUpdate();
      vcl::TScopeExit endUpdate([this] { EndUpdate(); });
      if (stream) Lines().LoadFromStream(*stream, &vcl::TEncoding::Unicode());
      else Lines().SetText(text);
    });
  } catch (const vcl::EInvalidOperation& e) {
    alive = ShowText(u"(" + e.Message() + u")");
  }
  if (!alive) return false;
  SetModified(false);
  ClearUndo();
  EditingChange(this);
  return true;
}

void TQALSynEdit::EditingChange(vcl::TObject*) {
  // Only the dataset entering edit state under the text already shown is followed by a data change
  // to skip: a link that becomes active on a record already being edited has shown nothing yet, and
  // a memo loaded while the record is edited (which asks again) is followed by no such change, so a
  // later cancel would be skipped and leave the editor showing what the record no longer holds.
  const bool editing = IsDataLinkActive() && FDataLink->Editing();
  const bool entered = editing && !FLinkEditing;
  FLinkEditing = editing;
  if (entered && FDataLink->DataSource()->DataSet()->State() != vcl::dsInsert && FShownField &&
      FShownField == FDataLink->Field())
    FBeginEdit = true;
}

void TQALSynEdit::UpdateData(vcl::TObject*) {
  if (!IsDataLinkActive() || !FDataLink->Field() || !FieldAccessible()) return;
  vcl::TField* field = FDataLink->Field();
  if (field->IsBlob() && HoldsEightBitText(field)) {
    field->SetAsString(Lines().Text());
  } else if (field->IsBlob()) {
    auto stream = FDataLink->DataSource()->DataSet()->CreateBlobStream(field, vcl::bmWrite);
    const bool bom = Lines().WriteBOM();
    Lines().SetWriteBOM(false);
    vcl::TScopeExit restore([&] { Lines().SetWriteBOM(bom); });
    Lines().SaveToStream(*stream, &vcl::TEncoding::Unicode());
  } else {
    String text = Text();
    // The lines end every line with a break; a single value does not end with one.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
    field->SetAsString(text);
  }
}

void TQALSynEdit::DoChange() {
  if (IsDataLinkActive() && !FLoading) FDataLink->Modified();
  synedit::TCustomSynEdit::DoChange();
}

void TQALSynEdit::DoLinesChanged() {
  if (IsDataLinkActive() && !FLoading) {
    FDataLink->Modified();
    // The field's handlers, told of the new value, may close the form, and the editor goes with it.
    if (FDataLink->Editing() && !FDataLink->UpdateRecord()) return;
  }
  synedit::TCustomSynEdit::DoLinesChanged();
}

void TQALSynEdit::ExecuteCommand(synedit::TSynEditorCommand ACommand, vcl::Char AChar, void* AData) {
  if (IsDataLinkActive()) {
    if (ACommand == synedit::ecChar && AChar == 27) {
      FBeginEdit = false;
      FDataLink->Reset();
      return;  // Escape types nothing
    }
    // Copying takes the text without changing it: the record is not put into edit state for it.
    if (synedit::IsEditingCommand(ACommand) && ACommand != synedit::ecCopy && (!EditsField() || !EnterEdit()))
      return;
  }
  synedit::TCustomSynEdit::ExecuteCommand(ACommand, AChar, AData);
}

bool TQALSynEdit::EnterEdit() {
  // The dataset's handlers of the edit state may close the form, and the editor goes with it.
  bool editing = false;
  if (!vcl::Survives(this, [&] { editing = FDataLink->Edit(); })) return false;
  // Entering the edit state is over: its reload (when the dataset sent one) was skipped, and
  // nothing later may be.
  FBeginEdit = false;
  // A record that cannot be edited (a read-only field or dataset, a closed one) takes no change:
  // the text would show what is never written.
  return editing;
}

bool TQALSynEdit::MayChangeText() {
  if (GetReadOnly()) return false;
  return !IsDataLinkActive() || (EditsField() && EnterEdit());
}

bool TQALSynEdit::EditsField() const {
  // The stars of a protected field are no text of the record: nothing may change them.
  return !FDataLink->Field() || FieldAccessible();
}

void TQALSynEdit::DragDrop(vcl::TObject* Source, Integer X, Integer Y) {
  if (IsDataLinkActive() && (!EditsField() || !EnterEdit())) return;
  synedit::TCustomSynEdit::DragDrop(Source, X, Y);
}

void TQALSynEdit::SetEditing(bool AValue) {
  if (FEditing == AValue) return;
  FEditing = AValue;
  if (FDataLink && (!FDataLink->Field() || !FDataLink->Field()->IsBlob())) FDataLink->Reset();
}

// Showing the field's value again (SetEditing) or writing it (UpdateRecord) runs the handlers of the
// editor and of the field, which may close the form: the editor goes with it.
void TQALSynEdit::DoEnter() {
  if (!vcl::Survives(this, [&] { SetEditing(true); })) return;
  synedit::TCustomSynEdit::DoEnter();
}

void TQALSynEdit::DoExit() {
  const vcl::TComponentWatch<TQALSynEdit> self(this);
  if (IsDataLinkActive() && !GetReadOnly()) {
    const auto state = FDataLink->DataSource()->DataSet()->State();
    if (state == vcl::dsEdit || state == vcl::dsInsert || state == vcl::dsSetKey) {
      try {
        FDataLink->UpdateRecord();
      } catch (const vcl::EAbort&) {
        // a silent abort keeps the edit and the focus moves on
      } catch (const vcl::Exception&) {
        if (self) SetFocus();  // the text could not be posted: the user stays in the editor to mend it
        throw;
      }
      if (!self) return;
    }
  }
  SetEditing(false);
  if (!self) return;
  synedit::TCustomSynEdit::DoExit();
}

}  // namespace scriptedit
