#include "scripteditor/DBSynEdit.h"

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "components/HelperTComponent.h"
#include "components/QCLScrollingStyleHook.h"
#include "ui/Themes.h"

namespace scriptedit {

using qcl::TComponentHelper;

TQALSynEdit::TQALSynEdit(vcl::TComponent* AOwner) : synedit::TCustomSynEdit(AOwner) {
  // Under a custom style the editor's scroll bars are painted like the other scrolling controls'.
  static const bool registered = [] {
    vcl::TStyleManager::RegisterStyleHook(TQALSynEdit::StaticClass(), &vcl::MakeStyleHook<qcl::TQCLScrollingStyleHook>);
    return true;
  }();
  (void)registered;
}

TQALSynEdit::~TQALSynEdit() {
  if (fDataLink) {
    fDataLink->OnDataChange = nullptr;
    fDataLink->OnEditingChange = nullptr;
    fDataLink->OnUpdateData = nullptr;
    fDataLink->SetDataSource(nullptr);
  }
}

void TQALSynEdit::EnsureLink() {
  if (fDataLink) return;
  fDataLink = std::make_unique<qcl::TQvFieldDataLink>();
  fDataLink->SetControl(this);
  fDataLink->OnDataChange = vcl::TNotifyEvent(this, &TQALSynEdit::DataChange);
  fDataLink->OnEditingChange = vcl::TNotifyEvent(this, &TQALSynEdit::EditingChange);
  fDataLink->OnUpdateData = vcl::TNotifyEvent(this, &TQALSynEdit::UpdateData);
}

vcl::HRESULT TQALSynEdit::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  return qcl::QueryDataLinkControl(this, AIID, AObj);
}

bool TQALSynEdit::IsDataLinkActive() const { return TComponentHelper::IsDataLinkActive(this, fDataLink.get()); }

bool TQALSynEdit::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, fDataLink.get()); }

void TQALSynEdit::SetDataLinkEnabled(bool AValue) {
  TComponentHelper::SetDataLinkEnabled(this, fDataLink.get(), AValue);
}

void TQALSynEdit::CMGetDataLink(vcl::TMessage& M) {
  M.Result = reinterpret_cast<vcl::LRESULT>(static_cast<vcl::TDataLink*>(fDataLink.get()));
}

vcl::TDataSource* TQALSynEdit::DataSource() const { return IsDataLinkActive() ? fDataLink->DataSource() : nullptr; }

void TQALSynEdit::SetDataSource(vcl::TDataSource* ADataSource) {
  EnsureLink();
  if (auto* old = fDataLink->DataSource()) old->RemoveFreeNotification(this);
  fDataLink->SetDataSource(ADataSource);
  if (ADataSource) ADataSource->FreeNotification(this);
  // A read-only flag set while the link had no data source holds for the new one.
  Loaded();
}

void TQALSynEdit::Loaded() {
  TComponentHelper::SetDataLinkReadOnly(this, fDataLink.get(), synedit::TCustomSynEdit::GetReadOnly());
}

String TQALSynEdit::DataField() const { return IsDataLinkActive() ? fDataLink->FieldName() : String(); }

void TQALSynEdit::SetDataField(const String& AValue) {
  EnsureLink();
  fDataLink->SetFieldName(AValue);
}

vcl::TField* TQALSynEdit::Field() const { return IsDataLinkActive() ? fDataLink->Field() : nullptr; }

bool TQALSynEdit::FieldAccessible() const { return TComponentHelper::FieldAccessible(this, fDataLink.get()); }

bool TQALSynEdit::GetReadOnly() const {
  return TComponentHelper::GetDataLinkReadOnly(this, fDataLink.get(), synedit::TCustomSynEdit::GetReadOnly());
}

void TQALSynEdit::SetReadOnly(bool AValue) {
  const bool value = AValue || !FieldAccessible();
  synedit::TCustomSynEdit::SetReadOnly(value);
  TComponentHelper::UpdateDataLinkReadOnly(this, fDataLink.get(), value);
}

void TQALSynEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  synedit::TCustomSynEdit::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && fDataLink && AComponent == fDataLink->DataSource()) SetDataSource(nullptr);
}

void TQALSynEdit::ShowText(vcl::StringView AText) {
  fLoading = true;
  vcl::TScopeExit done([this] { fLoading = false; });
  SetText(AText);
}

void TQALSynEdit::DataChange(vcl::TObject*) {
  if (!IsDataLinkActive()) return;
  vcl::TField* field = fDataLink->Field();
  if (!field) {
    ShowText(u"");
    return;
  }
  if (fBeginEdit) {  // the dataset entered edit state for this editor: keep the text under the caret
    fBeginEdit = false;
    return;
  }
  if (!FieldAccessible()) {
    ShowText(kProtectedText);
    return;
  }
  const synedit::TBufferCoord caret = CaretXY();
  if (field->IsBlob()) LoadMemo();
  else ShowText(field->Text());
  SetCaretXY(caret);
  if (OnLoadData) OnLoadData(this);
}

void TQALSynEdit::LoadMemo() {
  if (!IsDataLinkActive()) return;
  try {
    auto stream = fDataLink->DataSource()->DataSet()->CreateBlobStream(fDataLink->Field(), vcl::bmRead);
    fLoading = true;
    vcl::TScopeExit done([this] { fLoading = false; });
    BeginUpdate();
    vcl::TScopeExit endUpdate([this] { EndUpdate(); });
    Lines().LoadFromStream(*stream, &vcl::TEncoding::Unicode());
  } catch (const vcl::EInvalidOperation& e) {
    ShowText(u"(" + e.Message() + u")");
  }
  SetModified(false);
  ClearUndo();
  EditingChange(this);
}

void TQALSynEdit::EditingChange(vcl::TObject*) {
  if (IsDataLinkActive() && fDataLink->Editing() && fDataLink->DataSource()->DataSet()->State() != vcl::dsInsert)
    fBeginEdit = true;
}

void TQALSynEdit::UpdateData(vcl::TObject*) {
  if (!IsDataLinkActive() || !fDataLink->Field() || !FieldAccessible()) return;
  vcl::TField* field = fDataLink->Field();
  if (field->IsBlob()) {
    auto stream = fDataLink->DataSource()->DataSet()->CreateBlobStream(field, vcl::bmWrite);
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
  if (IsDataLinkActive() && !fLoading) fDataLink->Modified();
  synedit::TCustomSynEdit::DoChange();
}

void TQALSynEdit::DoLinesChanged() {
  if (IsDataLinkActive() && !fLoading) {
    fDataLink->Modified();
    if (fDataLink->Editing()) fDataLink->UpdateRecord();
  }
  synedit::TCustomSynEdit::DoLinesChanged();
}

void TQALSynEdit::ExecuteCommand(synedit::TSynEditorCommand ACommand, vcl::Char AChar, void* AData) {
  if (IsDataLinkActive()) {
    if (ACommand == synedit::ecChar && AChar == 27) {
      fBeginEdit = false;
      fDataLink->Reset();
      return;  // Escape types nothing
    }
    if (synedit::IsEditingCommand(ACommand)) EnterEdit();
  }
  synedit::TCustomSynEdit::ExecuteCommand(ACommand, AChar, AData);
}

void TQALSynEdit::EnterEdit() {
  fDataLink->Edit();
  // Entering the edit state is over: its reload (when the dataset sent one) was skipped, and
  // nothing later may be.
  fBeginEdit = false;
}

void TQALSynEdit::DragDrop(vcl::TObject* Source, Integer X, Integer Y) {
  if (IsDataLinkActive()) EnterEdit();
  synedit::TCustomSynEdit::DragDrop(Source, X, Y);
}

void TQALSynEdit::SetEditing(bool AValue) {
  if (fEditing == AValue) return;
  fEditing = AValue;
  if (fDataLink && (!fDataLink->Field() || !fDataLink->Field()->IsBlob())) fDataLink->Reset();
}

void TQALSynEdit::DoEnter() {
  SetEditing(true);
  synedit::TCustomSynEdit::DoEnter();
}

void TQALSynEdit::DoExit() {
  if (IsDataLinkActive() && !GetReadOnly()) {
    const auto state = fDataLink->DataSource()->DataSet()->State();
    if (state == vcl::dsEdit || state == vcl::dsInsert || state == vcl::dsSetKey) {
      try {
        fDataLink->UpdateRecord();
      } catch (const vcl::EAbort&) {
        // a silent abort keeps the edit and the focus moves on
      } catch (const vcl::Exception&) {
        SetFocus();  // the text could not be posted: the user stays in the editor to mend it
        throw;
      }
    }
  }
  SetEditing(false);
  synedit::TCustomSynEdit::DoExit();
}

}  // namespace scriptedit
