// The component library's single-line edits, their button and their style hook.
#include "components/QCLEdit.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/HelperTComponent.h"
#include "components/ImageListACe.h"
#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "components/QvControlsIntf.h"
#include "datasets/DBFields.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Char;
using vcl::String;
using vcl::TMessage;

namespace {

bool DataSetEditing(const TQvFieldDataLink* ALink) {
  vcl::TDataSet* ds = ALink->DataSet();
  if (!ds) return false;
  const vcl::TDataSetState st = ds->State();
  return st == vcl::dsEdit || st == vcl::dsInsert || st == vcl::dsSetKey;
}

template <class T>
vcl::IPtr<T> GlobalExtension() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  if (!context) return nullptr;
  vcl::IPtr<vcl::IInterface> ext;
  if (!context->TryGetExtension(T::IID, ext) || !ext) return nullptr;
  return ext.As<T>();
}

}  // namespace

bool CustomStyleInForce() {
  return vcl::StyleServices()->Enabled() && vcl::StyleServices()->Available() &&
         !vcl::StyleServices()->IsSystemStyle();
}

vcl::TColor NamedStyleColor(const String& AName, vcl::TColor AFallback) {
  if (!GlobalExtension<project::IQvZefaStyleManagerACe>()) return AFallback;
  return QCLNamedColors::Get(AName);
}

// ---- TQCLCustEdit ----------------------------------------------------------------------------------

TQCLCustEdit::TQCLCustEdit(vcl::TComponent* AOwner) : vcl::TCustomMaskEdit(AOwner) {
  PublishDataBinding<TQCLCustEdit>(&TQCLCustEdit::DataField, &TQCLCustEdit::SetDataField,
                                   &TQCLCustEdit::ReadOnly, &TQCLCustEdit::SetReadOnly);
  SetControlStyle(ControlStyle() | vcl::csReplicatable);
}

TQCLCustEdit::~TQCLCustEdit() {
  OnChange = {};  // an edit going away reports no change of its text
  if (FDataLink) FDataLink->SetDataSource(nullptr);
  FDataLink.reset();
  // A popup the edit owns goes with the edit's components (freed with the edit, never twice).
  if (FPopupOwned) FPopup = nullptr;
  FreePopup();
}

void TQCLCustEdit::CreateDataLink() {
  if (FDataLink) return;
  FDataLink = std::make_unique<TQvFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnUpdateData = vcl::TNotifyEvent(this, &TQCLCustEdit::LinkUpdateData);
  FDataLink->OnActiveChange = vcl::TNotifyEvent(this, &TQCLCustEdit::LinkActiveChange);
  FDataLink->OnDataChange = vcl::TNotifyEvent(this, &TQCLCustEdit::LinkDataChange);
  FDataLink->OnEditingChange = vcl::TNotifyEvent(this, &TQCLCustEdit::LinkEditingChange);
}

bool TQCLCustEdit::IsDataLinkActive() const { return TComponentHelper::IsDataLinkActive(this, FDataLink.get()); }

bool TQCLCustEdit::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink.get()); }

void TQCLCustEdit::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, FDataLink.get(), Value); }

vcl::HRESULT TQCLCustEdit::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  return QueryDataLinkControl(this, AIID, AObj);
}

bool TQCLCustEdit::FieldAccessible() const {
  return TComponentHelper::FieldAccessible(this, FDataLink.get());
}

bool TQCLCustEdit::ReadOnly() const {
  return TComponentHelper::GetDataLinkReadOnly(this, FDataLink.get(), vcl::TCustomMaskEdit::ReadOnly());
}

void TQCLCustEdit::SetReadOnly(bool AValue) {
  FBaseReadOnly = AValue;
  const bool effective = AValue || !FieldAccessible();
  SetEditReadOnly(effective);
  TComponentHelper::UpdateDataLinkReadOnly(this, FDataLink.get(), effective);
}

void TQCLCustEdit::SetEditReadOnly(bool AValue) {
  if (HandleAllocated()) Perform(vcl::EM_SETREADONLY, AValue ? 1 : 0, 0);
  else vcl::TCustomMaskEdit::SetReadOnly(AValue);
}

void TQCLCustEdit::SetEnabled(bool AValue) { vcl::TCustomMaskEdit::SetEnabled(AValue && FieldAccessible()); }

vcl::TField* TQCLCustEdit::Field() const { return IsDataLinkActive() ? FDataLink->Field() : nullptr; }

String TQCLCustEdit::DataField() const { return FDataLink ? FDataLink->FieldName() : String(); }

void TQCLCustEdit::SetDataField(vcl::StringView AValue) {
  CreateDataLink();
  FDataLink->SetFieldName(AValue);
  DataFieldChanged();
}

vcl::TDataSource* TQCLCustEdit::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQCLCustEdit::SetDataSource(vcl::TDataSource* AValue) {
  CreateDataLink();
  if (vcl::TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(AValue);
  if (AValue) AValue->FreeNotification(this);
  DataSourceChanged();
}

void TQCLCustEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomMaskEdit::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
  if (Operation == vcl::opRemove && AComponent == FPopup) FPopup = nullptr;
}

bool TQCLCustEdit::ExecuteAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomMaskEdit::ExecuteAction(AAction) ||
         (IsDataLinkActive() && FDataLink->ExecuteAction(AAction));
}

bool TQCLCustEdit::UpdateAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomMaskEdit::UpdateAction(AAction) ||
         (IsDataLinkActive() && FDataLink->UpdateAction(AAction));
}

bool TQCLCustEdit::IsTextStored() {
  if (IsDataLinkActive()) return false;
  const String t = Text();
  return !t.empty() && !vcl::SameText(t, Name());
}

Integer TQCLCustEdit::GetFontHeight() {
  vcl::TBitmap b;
  b.SetSize(1, 1);
  b.Canvas()->Font()->Assign(*Font());
  return b.Canvas()->TextHeight(u"Wg");
}

// Link events.

void TQCLCustEdit::LinkUpdateData(vcl::TObject*) {
  VCL_ASSERT(IsDataLinkActive());
  ValidateBeforeUpdate();
  UpdateFieldText();
}

void TQCLCustEdit::UpdateFieldText() {
  VCL_ASSERT(IsDataLinkActive() && FDataLink->Field());
  FDataLink->Field()->SetTextValue(Text());
}

void TQCLCustEdit::LinkActiveChange(vcl::TObject*) {
  BeforeActiveChange();
  if (IsDataLinkActive() && FDataLink->DataSet() && FDataLink->DataSet()->Active()) ActiveChanged();
}

void TQCLCustEdit::LinkDataChange(vcl::TObject* Sender) {
  BeforeDataChange(Sender);
  // A link that let its field go (its source given no data set, or the edit no source) leaves no
  // record's value standing as if it were current.
  if (IsDataLinkActive() || !FDataLink->Field()) ShowFieldValue();
}

void TQCLCustEdit::LinkEditingChange(vcl::TObject*) {
  BeforeEditingChange();
  if (IsDataLinkActive()) EditingChanged();
}

void TQCLCustEdit::EditingChanged() { SetEditReadOnly(FDataLink->ReadOnly()); }

void TQCLCustEdit::ShowFieldValue() {
  vcl::TField* field = FDataLink->Field();
  // Each text set runs OnChange, which may close the form: the edit goes, and nothing of it may be
  // touched afterwards.
  const vcl::TComponentWatch<TQCLCustEdit> self(this);
  if (!field) {
    SetAlignment(vcl::taLeftJustify);
    if (!EditMask().empty()) SetEditMask(u"");
    if (!self) return;
    SetText(u"");
    return;
  }
  if (!FieldAccessible()) {
    SetText(kHiddenFieldText);
    return;
  }
  // The field decides where its text stands and how it is typed (numbers right-aligned, a mask).
  // The old text goes before the alignment changes, so it is never shown at the other edge.
  if (Alignment() != field->Alignment()) {
    SetText(u"");
    if (!self) return;
    SetAlignment(field->Alignment());
  }
  // Only a changed mask is set: setting one lays the text out again and resets MaxLength.
  if (EditMask() != field->EditMask()) SetEditMask(field->EditMask());
  if (!self) return;
  // An unlimited edit takes a string field's size; the size it took follows the field it shows
  // (another field, another data set), so that a longer field is not cut short and a shorter one
  // does not silently lose what was typed beyond it. A limit set by its owner stays.
  const bool ownLimit = MaxLength() == 0 || (FFieldMaxLength != 0 && MaxLength() == FFieldMaxLength);
  if (dynamic_cast<const vcl::TStringField*>(field)) {  // fixed-length and wide ones too
    if (ownLimit) {
      SetMaxLength(field->Size());
      FFieldMaxLength = field->Size();
    }
  } else if (ownLimit && FFieldMaxLength != 0) {
    SetMaxLength(0);
    FFieldMaxLength = 0;
  }
  if (FFocused && FDataLink->CanModify()) {
    SetText(field->Text());
  } else {
    SetText(field->DisplayText());
    if (!self) return;
    if (FDataLink->Editing()) SetModified(true);
  }
}

bool TQCLCustEdit::IsValidChar(Char Key) {
  const vcl::TField* field = IsDataLinkActive() ? Field() : nullptr;
  return !field || field->IsValidChar(Key);
}

bool TQCLCustEdit::EditCanModify() {
  if (IsDataLinkActive()) return FDataLink->Edit();
  return vcl::TCustomMaskEdit::EditCanModify();
}

void TQCLCustEdit::Reset() {
  if (IsDataLinkActive()) (void)ResetToField();
}

bool TQCLCustEdit::StartEditing() {
  return !IsDataLinkActive() || vcl::Survives(this, [this] { FDataLink->Edit(); });
}

bool TQCLCustEdit::ResetToField() {
  if (!vcl::Survives(this, [this] { FDataLink->Reset(); })) return false;
  SelectAll();
  return true;
}

void TQCLCustEdit::Change() {
  if (IsDataLinkActive()) FDataLink->Modified();
  vcl::TCustomMaskEdit::Change();
}

// Keys.

bool DataAwareKeyDown(TQCLCustEdit* AEdit, TQvFieldDataLink* ALink, vcl::Word& Key, vcl::TShiftState Shift) {
  if (!AEdit->IsDataLinkActive()) return true;
  if (Key == vcl::VK_DELETE || (Key == vcl::VK_INSERT && (Shift & vcl::ssShift) != 0))
    return vcl::Survives(AEdit, [ALink] { ALink->Edit(); });
  return true;
}

bool DataAwareKeyPress(TQCLCustEdit* AEdit, TQvFieldDataLink* ALink, Char& Key, bool AIsValid) {
  if (!AEdit->IsDataLinkActive()) return true;
  if (Key >= 32 && !AIsValid) {
    vcl::MessageBeep(0);
    Key = 0;
  }
  const Char k = Key;
  if (k <= 7 || (k >= 9 && k <= 21) || k == 23 || k == 25 || k == 26 || (k >= 28 && k <= 31)) return true;
  if (k == vcl::VK_ESCAPE) {
    Key = 0;
    return AEdit->ResetToField();
  }
  bool editing = false;
  if (!vcl::Survives(AEdit, [&] { editing = ALink->Edit(); })) return false;
  if (!editing) Key = 0;
  return true;
}

void TQCLCustEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  if (GetPopupVisible()) {
    FPopup->Perform(vcl::WM_KEYDOWN, Key, 0);
    Key = 0;
    return;
  }
  if (!DataAwareKeyDown(this, FDataLink.get(), Key, Shift)) return;
  vcl::TCustomMaskEdit::KeyDown(Key, Shift);
}

bool TQCLCustEdit::HandleEnterEscape(Char Key) {
  if (GetPopupVisible()) {
    PopupCloseUp(Key != vcl::VK_ESCAPE);
    return true;
  }
  if (Key == vcl::VK_RETURN && !ReadOnly()) {
    (void)CanExitEdit();
    // The field's OnChange may close the form for good, with this edit: the key then stops here.
    if (IsDataLinkActive() && DataSetEditing(FDataLink.get()) && !FDataLink->UpdateRecord()) return true;
  }
  return false;
}

void TQCLCustEdit::CNKeyDown(TMessage& M) {
  // Key messages reach the form as dialog keys here (the edit does not claim Enter and Escape), so
  // the edit's own part of those keys runs first: closing the popup (the key then stops here),
  // writing the record on Enter, resetting a bound edit on Escape.
  const vcl::TShiftState shift = vcl::KeyDataToShiftState(M.LParam);
  const bool plain = (shift & (vcl::ssAlt | vcl::ssCtrl)) == 0;
  if (plain && (M.WParam == vcl::VK_RETURN || M.WParam == vcl::VK_ESCAPE)) {
    if (HandleEnterEscape(static_cast<Char>(M.WParam))) {
      M.Result = 1;
      return;
    }
    if (M.WParam == vcl::VK_ESCAPE && IsDataLinkActive() && !ResetToField()) {
      M.Result = 1;
      return;
    }
  }
  Inherited<vcl::TCustomMaskEdit>(M);
}

void TQCLCustEdit::KeyPress(Char& Key) {
  if (Key == vcl::VK_RETURN || Key == vcl::VK_ESCAPE || (Key == 10 && GetPopupVisible())) {
    // The popup's value, the record written or OnKeyPress may free the form, with this edit.
    const vcl::TComponentWatch<TQCLCustEdit> self(this);
    if (HandleEnterEscape(Key)) {
      Key = 0;
      if (!self) return;
    } else if (Key != vcl::VK_ESCAPE) {
      // The form had the key as a dialog key already; the character itself types nothing.
      if (!self) return;
      vcl::TCustomMaskEdit::KeyPress(Key);
      Key = 0;
      if (!self) return;
    }
  }
  const bool valid = IsValidChar(Key);
  if (!DataAwareKeyPress(this, FDataLink.get(), Key, valid)) return;
  vcl::TCustomMaskEdit::KeyPress(Key);
}

void TQCLCustEdit::WMGetDlgCode(TMessage& M) {
  // Arrows and characters; Enter and Escape go the dialog-key way to the form (see CNKeyDown).
  M.Result = vcl::DLGC_WANTARROWS | vcl::DLGC_WANTCHARS | vcl::DLGC_HASSETSEL;
}

void TQCLCustEdit::CMGetDataLink(TMessage& M) {
  M.Result = IsDataLinkActive() ? reinterpret_cast<vcl::LRESULT>(FDataLink.get()) : 0;
}

// Focus.

bool TQCLCustEdit::SetFocused(bool AValue) {
  if (FFocused == AValue) return true;
  FFocused = AValue;
  if (!IsMasked()) Invalidate();
  // An edit entered shows the field's text for typing and one left its display text. Where the two
  // differ the text is swapped now, not under the first key typed (which would then land at the
  // start of the new text). One left shows what the record holds in any case: the field may have
  // taken what was typed otherwise (rounded to its decimals, in its own format). The field's text
  // handlers and OnChange may close the form for good.
  vcl::TField* field = Field();
  if (!field || !FieldAccessible()) return true;
  return vcl::Survives(this, [&] {
    if (!AValue || field->Text() != field->DisplayText()) FDataLink->Reset();
  });
}

void TQCLCustEdit::CMEnter(TMessage& M) {
  if (!SetFocused(true)) return;
  EditStateChanged();
  // OnEnter may close the form for good, with this edit.
  if (!vcl::Survives(this, [&] { Inherited<vcl::TCustomMaskEdit>(M); })) return;
  // A bound edit is read-only while its field cannot change, and writable again (its button with it)
  // once it can: the read-only state an earlier entry set does not outlive its cause.
  if (IsDataLinkActive()) SetEditReadOnly(!FDataLink->CanModify());
  if (FAutoSelectOnEnter && !ReadOnly() && HandleAllocated())
    vcl::PostMessage(Handle(), vcl::EM_SETSEL, 0, static_cast<vcl::LPARAM>(-1));
}

void TQCLCustEdit::CMExit(TMessage& M) {
  if (ReadOnly()) {
    // Nothing to write and no OnExit; the edit only knows that it has lost the focus, so that it
    // shows its field as an edit without the focus does.
    (void)SetFocused(false);
    return;
  }
  bool canExit = true;
  {
    // A refused value keeps the focus here, with the text selected for typing over.
    vcl::TScopeExit stay([this] {
      SelectAll();
      if (CanFocus()) SetFocus();
    });
    // The exit's validation may take a value whose handler closes the form for good, with this edit.
    const vcl::TComponentWatch<TQCLCustEdit> self(this);
    canExit = CanExitEdit();
    if (self) DoExitEdit();
    if (!self) {
      stay.Dismiss();
      return;
    }
    if (IsDataLinkActive() && DataSetEditing(FDataLink.get()) && !ReadOnly()) {
      try {
        // The field's OnChange may close the form for good, with this edit.
        if (!FDataLink->UpdateRecord()) {
          stay.Dismiss();
          return;
        }
      } catch (const vcl::EAbort&) {
      }
    }
    stay.Dismiss();
  }
  if (canExit) {
    if (!SetFocused(false)) return;
    DoCheckCursor();
    EditStateChanged();
    Inherited<vcl::TCustomMaskEdit>(M);
  } else {
    SelectAll();
    if (CanFocus()) SetFocus();
  }
}

void TQCLCustEdit::WMKillFocus(TMessage& M) {
  Inherited<vcl::TCustomMaskEdit>(M);
  ValidateEdit();
  FForcedFocusOnPopupClose = false;
  PopupCloseUp(AcceptOnFocusLoss());
}

void TQCLCustEdit::CMCancelMode(TMessage& M) {
  Inherited<vcl::TCustomMaskEdit>(M);
  auto* sender = reinterpret_cast<vcl::TControl*>(M.LParam);
  const bool fromChild = sender && sender != this && ContainsControl(sender);
  const bool fromPopup = sender && FPopup && (sender == FPopup || FPopup->ContainsControl(sender));
  if (GetPopupVisible() && !fromChild && !fromPopup) PopupCloseUp(AcceptOnFocusLoss());
}

// Clipboard and undo.

void TQCLCustEdit::BeforeCut() {
  if (ReadOnly()) vcl::Abort();
}
void TQCLCustEdit::BeforePaste() {
  if (ReadOnly()) vcl::Abort();
}
void TQCLCustEdit::BeforeUndo() {
  if (ReadOnly()) vcl::Abort();
}
void TQCLCustEdit::BeforeClear() {
  if (ReadOnly()) vcl::Abort();
}

void TQCLCustEdit::GuardedClipboard(TMessage& M, void (TQCLCustEdit::*ABefore)(), void (TQCLCustEdit::*AAfter)(),
                                    bool AUnboundChange) {
  try {
    (this->*ABefore)();
  } catch (const vcl::EAbort&) {
    return;  // a read-only edit drops the message without a word
  }
  const String before = Text();
  const vcl::TComponentWatch<TQCLCustEdit> self(this);  // OnChange may close the form
  try {
    if (!IsDataLinkActive()) {
      Inherited<vcl::TCustomMaskEdit>(M);
      if (AUnboundChange && self) {
        AfterUnboundTextChange();
        EditStateChanged();
      }
    } else if (FDataLink->Edit() && self) {
      Inherited<vcl::TCustomMaskEdit>(M);
      if (self) (this->*AAfter)();
    }
  } catch (...) {
    if (!self) return;
    SetText(before);
    SelectAll();
    if (CanFocus()) SetFocus();
    ClipboardActionFailed();
  }
}

void TQCLCustEdit::WMCut(TMessage& M) { GuardedClipboard(M, &TQCLCustEdit::BeforeCut, &TQCLCustEdit::AfterCut, false); }
void TQCLCustEdit::WMPaste(TMessage& M) {
  GuardedClipboard(M, &TQCLCustEdit::BeforePaste, &TQCLCustEdit::AfterPaste, true);
}
void TQCLCustEdit::WMClear(TMessage& M) {
  GuardedClipboard(M, &TQCLCustEdit::BeforeClear, &TQCLCustEdit::AfterClear, true);
}
void TQCLCustEdit::WMUndo(TMessage& M) { GuardedClipboard(M, &TQCLCustEdit::BeforeUndo, &TQCLCustEdit::AfterUndo, true); }

// Popup.

TQCLPopupWindow* TQCLCustEdit::GetPopup() {
  if (!FPopup) {
    if (TQCLPopupWindow* p = CreatePopup()) {
      FPopup = p;
      FPopupOwned = p->Owner() == this;
      FPopup->FreeNotification(this);
      FPopup->OnCloseUp = TCloseUpEvent(this, &TQCLCustEdit::PopupCloseUp);
    }
  }
  return FPopup;
}

void TQCLCustEdit::FreePopup() {
  TQCLPopupWindow* p = FPopup;
  FPopup = nullptr;
  if (p) p->Free();
}

bool TQCLCustEdit::GetPopupVisible() { return FPopup && FPopup->Visible(); }

void TQCLCustEdit::PopupDropDown(bool ADisableEdit) {
  if (!StartEditing()) return;
  FDisableEditOnPopup = ADisableEdit;
  TQCLPopupWindow* popup = GetPopup();
  if (!popup || ReadOnly() || !Enabled() || popup->Visible() || !Focused()) return;
  BeforePopupDropDown();
  if (CanFocus()) SetFocus();
  const vcl::TPoint origin = ClientToScreen({0, 0});
  const vcl::TPoint corner = ClientToScreen({Width(), Height()});
  const vcl::TPoint at = QCLRect::GetHappyPosition(vcl::TRect{origin.X, origin.Y, corner.X, corner.Y},
                                                   popup->Width(), popup->Height(), false);
  popup->Show(at);
  if (FDisableEditOnPopup) SetEditReadOnly(true);
}

void TQCLCustEdit::PopupCloseUp(bool AAccept) {
  // Taking the popup's value over changes the text, and a handler of that change may close the
  // form for good: the edit goes with it and nothing of it may be touched afterwards.
  const vcl::TComponentWatch<TQCLCustEdit> self(this);
  if (GetPopupVisible()) {
    if (vcl::HWND capture = vcl::GetCapture()) vcl::SendMessage(capture, vcl::WM_CANCELMODE, 0, 0);
    BeforePopupCloseUp();
    FPopup->Hide();
    if (CanFocus() && FForcedFocusOnPopupClose) {
      try {
        SetFocus();
      } catch (const vcl::Exception&) {
      }
      if (!self) return;  // OnEnter closed the form
    }
    FForcedFocusOnPopupClose = true;
    // The text is writable again as far as the edit's own setting allows: one made read-only while
    // the popup was open stays so, and takes no value from it.
    SetReadOnly(FBaseReadOnly);
    Invalidate();
    FDisableWhispererWindowUpdate = true;
    vcl::TScopeExit restore([this, &self] {
      if (self) FDisableWhispererWindowUpdate = false;
    });
    if (AAccept && !ReadOnly() && EditCanModify() && AcceptPopupValue() && self && Focused()) SelectAll();
  } else if (AcceptValueWithoutPopup() && AAccept && EditCanModify() && AcceptPopupValue() && self &&
             Focused()) {
    SelectAll();
  }
}

bool TQCLCustEdit::AcceptPopupValue() {
  const bool has = PopupHasValue();
  if (has) {
    const vcl::TComponentWatch<TQCLCustEdit> self(this);
    if (StartEditing()) ApplyPopupValue();
    if (self) SelectAll();
  }
  return has;
}

// ---- TQCLEditButton --------------------------------------------------------------------------------

TQCLEditButton::TGlyph::TGlyph(TQCLEditButton* AButton) : vcl::TCustomControl(nullptr), FButton(AButton) {
  SetVisible(false);
  SetTabStop(false);
  SetParentColor(true);
  FBitMap.SetTransparentColor(vcl::clFuchsia);
}

void TQCLEditButton::TGlyph::CreateParams(vcl::TCreateParams& Params) {
  vcl::TCustomControl::CreateParams(Params);
  Params.Style &= ~vcl::WS_TABSTOP;
  Params.ExStyle |= 0x02000000;  // composited
}

void TQCLEditButton::TGlyph::CreateWnd() {
  vcl::TCustomControl::CreateWnd();
  if (Visible()) {
    FButton->EditControl()->UpdateEditMargins();
    if (!FButton->EditControl()->ReadOnly()) FButton->SetEnabled(true);
  }
}

void TQCLEditButton::TGlyph::SetState(TButtonState AValue) {
  if (FState == AValue) return;
  FState = AValue;
  Invalidate();
}

Integer TQCLEditButton::TGlyph::ImageIndexNow() {
  vcl::TCustomImageList* images = FButton->EditControl()->GetImages();
  if (!images || !Visible()) return -1;
  Integer index = FButton->ImageIndex();
  if (!Enabled()) {
    if (FButton->DisabledImageIndex() != -1) index = FButton->DisabledImageIndex();
  } else if (FState == bsHot) {
    if (FButton->HotImageIndex() != -1) index = FButton->HotImageIndex();
  } else if (FState == bsPushed) {
    if (FButton->PressedImageIndex() != -1) index = FButton->PressedImageIndex();
  }
  // The component images hold each picture twice: the disabled form, then the enabled one.
  if (Enabled()) ++index;
  return index;
}

void TQCLEditButton::TGlyph::UpdateBitmap() {
  const Integer index = ImageIndexNow();
  if (index < 0 || index == FBitMapIndexLoaded) return;
  vcl::TCustomImageList* images = FButton->EditControl()->GetImages();
  const vcl::TRect client = ClientRect();
  FBitMap.SetSize(client.Width(), client.Height());
  vcl::TCanvas* c = FBitMap.Canvas();
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(index >= images->Count() ? vcl::clRed : vcl::clFuchsia);
  c->FillRect(vcl::TRect{0, 0, client.Width(), client.Height()});
  FBitMap.SetTransparent(true);
  if (index < images->Count())
    images->Draw(c, (client.Width() - images->Width()) / 2, (client.Height() - images->Height()) / 2, index, true);
  FBitMapIndexLoaded = index;
}

vcl::TColor TQCLEditButton::TGlyph::BackgroundColor() {
  TQCLCustButtonedEdit* edit = FButton->EditControl();
  if (edit->ReadOnly() || !edit->Enabled()) return edit->EditButtonDisabledColor();
  if (FState == bsHot || edit->IsMouseOverGlyph(this)) return edit->EditButtonHotColor();
  if (edit->Focused()) return edit->EditButtonFocusedColor();
  return edit->EditButtonNormalColor();
}

void TQCLEditButton::TGlyph::Paint() {
  vcl::TCustomControl::Paint();
  if (!Visible()) return;
  TQCLCustButtonedEdit* edit = FButton->EditControl();
  const vcl::TRect r = ClientRect();
  if (CustomStyleInForce()) {
    vcl::TColor font = vcl::clWindowText, back = vcl::clWindow;
    TQCLCustEditStyleHook::GetEditColors(edit, font, back);
    SetColor(back);
  }
  edit->UpdateButtonColors();
  const vcl::TColor back = BackgroundColor();
  if (back != vcl::clFuchsia) {
    Canvas()->Brush()->SetStyle(vcl::bsSolid);
    Canvas()->Brush()->SetColor(back);
    Canvas()->FillRect(r);
  }
  if (edit->GetImages()) {
    UpdateBitmap();
    if (FBitMapIndexLoaded >= 0) Canvas()->Draw(r.Left, r.Top, &FBitMap);
  } else {
    edit->PaintGlyphWithoutImage(*Canvas(), r, Enabled());
  }
}

void TQCLEditButton::TGlyph::WndProc(TMessage& M) {
  TQCLCustButtonedEdit* edit = FButton->EditControl();
  if (M.Msg == vcl::WM_CONTEXTMENU) return;  // the edits have no context menus
  // The button's handler, or an entry of its menu, may close the form for good: the glyph goes
  // with its edit and nothing of it may be touched afterwards.
  const vcl::TComponentWatch<TGlyph> self(this);
  vcl::TCustomControl::WndProc(M);
  if (!self) return;
  switch (M.Msg) {
    case vcl::WM_LBUTTONDOWN:
      if (vcl::TPopupMenu* menu = FButton->DropDownMenu()) {
        // The menu opens under the edit, its left edge at the glyph's.
        const vcl::TPoint at = ClientToScreen({0, edit->Height()});
        menu->SetPopupComponent(edit);
        menu->Popup(at.X, at.Y);
        if (!self) return;
        break;
      }
      SetState(bsPushed);
      break;
    case vcl::WM_LBUTTONUP:
    case vcl::CM_MOUSELEAVE: SetState(bsNormal); break;
    case vcl::CM_MOUSEENTER: SetState(bsHot); break;
    case vcl::CM_VISIBLECHANGED: FButton->UpdateBounds(); break;
    case vcl::CM_STYLECHANGED:
      ResetBitmapIndex();
      // Under a custom style each paint colours the glyph as its edit; without one it is the edit's.
      if (!CustomStyleInForce()) SetParentColor(true);
      break;
    default: return;
  }
  Invalidate();
}

TQCLEditButton::TQCLEditButton(TQCLCustButtonedEdit* AEditControl) : FEditControl(AEditControl) {
  FGlyph = new TGlyph(this);
}

TQCLEditButton::~TQCLEditButton() {
  TGlyph* g = FGlyph;
  FGlyph = nullptr;
  if (g) {
    g->SetParent(nullptr);
    g->Free();
  }
}

void TQCLEditButton::SetDropDownMenu(vcl::TPopupMenu* AValue) {
  if (FDropDownMenu == AValue) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(FEditControl);
  FDropDownMenu = AValue;
  if (AValue) AValue->FreeNotification(FEditControl);
}

void TQCLEditButton::Assign(const TQCLEditButton& ASource) {
  SetImageIndex(ASource.FImageIndex);
  SetDisabledImageIndex(ASource.FDisabledImageIndex);
  SetHotImageIndex(ASource.FHotImageIndex);
  SetPressedImageIndex(ASource.FPressedImageIndex);
  SetImageWidth(ASource.FImageWidth);
  SetHint(ASource.Hint());
  SetEnabled(ASource.Enabled());
  SetVisible(ASource.Visible());
}

Integer TQCLEditButton::Width() const { return FGlyph && FGlyph->Visible() ? FGlyph->Width() : 0; }

void TQCLEditButton::SetImageIndex(Integer AValue) {
  if (AValue == FImageIndex) return;
  FImageIndex = AValue;
  if (FGlyph->State() == bsNormal) FGlyph->Invalidate();
}

void TQCLEditButton::SetDisabledImageIndex(Integer AValue) {
  if (AValue == FDisabledImageIndex) return;
  FDisabledImageIndex = AValue;
  if (!FGlyph->Enabled()) FGlyph->Invalidate();
}

void TQCLEditButton::SetHotImageIndex(Integer AValue) {
  if (AValue == FHotImageIndex) return;
  FHotImageIndex = AValue;
  if (FGlyph->State() == bsHot) FGlyph->Invalidate();
}

void TQCLEditButton::SetPressedImageIndex(Integer AValue) {
  if (AValue == FPressedImageIndex) return;
  FPressedImageIndex = AValue;
  if (FGlyph->State() == bsPushed) FGlyph->Invalidate();
}

void TQCLEditButton::SetImageWidth(Integer AValue) {
  if (AValue == FImageWidth) return;
  FImageWidth = AValue;
  UpdateBounds();
}

void TQCLEditButton::SetEnabled(bool AValue) {
  if (AValue == FGlyph->Enabled()) return;
  FGlyph->SetEnabled(AValue);
  FGlyph->Invalidate();
}

void TQCLEditButton::SetVisible(bool AValue) {
  if (AValue == FGlyph->Visible()) return;
  FGlyph->SetVisible(AValue);
  UpdateBounds();
  FEditControl->UpdateEditMargins();
}

void TQCLEditButton::UpdateBounds() {
  if (!FGlyph) return;
  TQCLCustButtonedEdit* edit = FEditControl;
  const Integer width = FImageWidth;
  Integer height = edit->Height() - 2;
  Integer left = edit->Width() - width - 3;
  if (edit->BorderStyle() == vcl::bsSingle) {
    left -= 1;
    height -= 2;
  }
  FGlyph->SetBounds(left, 0, width, std::max<Integer>(height, 0));
  FGlyph->ResetBitmapIndex();
}

// ---- TQCLCustButtonedEdit --------------------------------------------------------------------------

TQCLCustButtonedEdit::TQCLCustButtonedEdit(vcl::TComponent* AOwner) : TQCLCustEdit(AOwner) {
  FButton = std::make_unique<TQCLEditButton>(this);
  FButton->Glyph()->OnClick = vcl::TNotifyEvent(this, &TQCLCustButtonedEdit::GlyphClick);
  InitButtonColors();
}

TQCLCustButtonedEdit::~TQCLCustButtonedEdit() {
  if (FImages) FImages->RemoveFreeNotification(this);
  FButton.reset();
}

void TQCLCustButtonedEdit::CreateWnd() {
  TQCLCustEdit::CreateWnd();
  // The glyph joins the edit's window as its child once the edit has one.
  if (FButton && FButton->Glyph()->Parent() != this) FButton->Glyph()->SetParent(this);
  if (FButton) {
    FButton->UpdateBounds();
    FButton->SetEnabled(!vcl::TCustomMaskEdit::ReadOnly());
  }
  UpdateEditMargins();
}

vcl::TCustomImageList* TQCLCustButtonedEdit::GetImages() {
  if (!FImages && CustomStyleInForce()) {
    if (auto registry = GlobalExtension<IQvImageListACe>()) {
      if (vcl::TCustomImageList* list = registry->GetImageList(u"ComponentImages")) {
        FImages = list;
        FImages->FreeNotification(this);
        SetButtonImages(FImages);
        FButton->SetImageWidth(FImages->Width());
      }
    }
  }
  return FImages;
}

void TQCLCustButtonedEdit::SetImages(vcl::TCustomImageList* AList) {
  if (AList == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AList;
  if (FImages) {
    FImages->FreeNotification(this);
    FButton->SetImageWidth(FImages->Width());
  }
  FButton->UpdateBounds();
  UpdateEditMargins();
}

void TQCLCustButtonedEdit::SetButtonImages(vcl::TCustomImageList*) {
  FButton->SetImageIndex(2);
  FButton->SetDisabledImageIndex(0);
  FButton->SetHotImageIndex(4);
  FButton->SetPressedImageIndex(4);
}

void TQCLCustButtonedEdit::InitButtonColors() {
  if (!CustomStyleInForce()) {
    FEditButtonNormalColor = vcl::clFuchsia;
    FEditButtonDisabledColor = vcl::clFuchsia;
    FEditButtonHotColor = NamedStyleColor(u"acl_EditButtonHot", vcl::clFuchsia);
    FEditButtonFocusedColor = vcl::clFuchsia;  // not a colour of a look left behind
    return;
  }
  FEditButtonNormalColor = NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow);
  FEditButtonDisabledColor = NamedStyleColor(u"acl_EditBackDisabled", vcl::clBtnFace);
  FEditButtonHotColor = NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow);
  FEditButtonFocusedColor = NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow);
}

bool TQCLCustButtonedEdit::IsMouseOverGlyph(vcl::TControl* AGlyph) {
  auto* glyph = dynamic_cast<vcl::TWinControl*>(AGlyph);
  if (!glyph || !glyph->HandleAllocated()) return false;
  const vcl::TPoint p = glyph->ScreenToClient(vcl::GetCursorPos());
  return glyph->ClientRect().Contains(p);
}

void TQCLCustButtonedEdit::UpdateEditMargins() {
  if (!HandleAllocated()) return;
  const Integer right = FButton && FButton->Visible() ? FButton->Width() + 1 : 0;
  Perform(vcl::EM_SETMARGINS, vcl::EC_LEFTMARGIN | vcl::EC_RIGHTMARGIN, static_cast<vcl::LPARAM>(right) << 16);
  Invalidate();
}

void TQCLCustButtonedEdit::PaintGlyphWithoutImage(vcl::TCanvas& ACanvas, const vcl::TRect& ARect, bool AEnabled) {
  // Three dots in the middle, 2 x 2 pixels each, 2 pixels apart.
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(AEnabled ? vcl::clWindowText : vcl::clGrayText);
  const Integer cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
  for (Integer i = -1; i <= 1; ++i) ACanvas.FillRect(vcl::TRect{cx + i * 4 - 1, cy, cx + i * 4 + 1, cy + 2});
}

void TQCLCustButtonedEdit::GlyphClick(vcl::TObject*) {
  const auto profiled = FProfiling.Enter(Name(), u"OnGlyphButtonClick");
  // The control the focus leaves may close the form for good in its OnExit, with this edit.
  if (!vcl::Survives(this, [this] { TWinControlHelper::ShowAndFocus(this); })) return;
  ButtonClick();
}

void TQCLCustButtonedEdit::ButtonClick() {
  if (!StartEditing()) return;
  if (OnButtonClick) OnButtonClick(this);
  else DoDefaultButtonClick();
}

void TQCLCustButtonedEdit::DoDefaultButtonClick() {
  if (GetPopupVisible()) PopupCloseUp(true);
  else PopupDropDown(true);
}

void TQCLCustButtonedEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  if (FButton->Visible()) {
    vcl::Word shortcut = Key;
    if (Shift & vcl::ssShift) shortcut |= 0x2000;
    if (Shift & vcl::ssCtrl) shortcut |= 0x4000;
    if (Shift & vcl::ssAlt) shortcut |= 0x8000;
    if (shortcut == FClickKey) {
      Key = 0;
      FButton->Click();
      return;
    }
  }
  TQCLCustEdit::KeyDown(Key, Shift);
}

void TQCLCustButtonedEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQCLCustEdit::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FImages) {
    FImages = nullptr;
    if (FButton) FButton->UpdateBounds();
    UpdateEditMargins();
  }
  if (Operation == vcl::opRemove && FButton && AComponent == FButton->FDropDownMenu) FButton->FDropDownMenu = nullptr;
}

void TQCLCustButtonedEdit::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [&] { Inherited<TQCLCustEdit>(M); })) return;
  if (FButton) FButton->UpdateBounds();
}

void TQCLCustButtonedEdit::CMFontChanged(TMessage& M) {
  Inherited<TQCLCustEdit>(M);
  UpdateEditMargins();
}

void TQCLCustButtonedEdit::CMBorderChanged(TMessage& M) {
  Inherited<TQCLCustEdit>(M);
  if (FButton) FButton->UpdateBounds();
}

void TQCLCustButtonedEdit::CMMouseEnterLeave(TMessage& M) {
  // OnMouseEnter or OnMouseLeave may close the form for good, with this edit.
  if (!vcl::Survives(this, [&] { Inherited<TQCLCustEdit>(M); })) return;
  Invalidate();
  if (FButton) FButton->Glyph()->Invalidate();
}

void TQCLCustButtonedEdit::EMSetReadOnly(TMessage& M) {
  Inherited<TQCLCustEdit>(M);
  if (FButton) FButton->SetEnabled(M.WParam == 0);
}

void TQCLCustButtonedEdit::CMStyleChanged(TMessage& M) {
  Inherited<TQCLCustEdit>(M);
  SetImages(nullptr);
  // The new look's named colours may still be loading: the glyph's next paint takes them.
  FButtonColorsStale = true;
  if (FButton) FButton->Glyph()->Invalidate();
}

void TQCLCustButtonedEdit::UpdateButtonColors() {
  if (!FButtonColorsStale) return;
  FButtonColorsStale = false;
  InitButtonColors();
}

// ---- painting under a custom style -----------------------------------------------------------------

TQCLCustEditStyleHook* EditStyleHook(const vcl::TWinControl* AControl) {
  return CustomStyleInForce() ? vcl::TStyleManager::HookOf<TQCLCustEditStyleHook>(AControl) : nullptr;
}

void TQCLCustEdit::GetPaintColors(vcl::TColor& ABack, vcl::TColor& AText) {
  TQCLCustEditStyleHook* hook = EditStyleHook(this);
  if (!hook) {
    vcl::TCustomMaskEdit::GetPaintColors(ABack, AText);
    return;
  }
  hook->RefreshColors();  // every paint takes the edit's state as it is now
  ABack = hook->BrushColor();
  AText = hook->FontColor();
}

void TQCLCustEdit::PaintBackground(vcl::TCanvas& ACanvas) {
  if (TQCLCustEditStyleHook* hook = EditStyleHook(this))
    hook->PaintBackground(ACanvas);
  else
    vcl::TCustomMaskEdit::PaintBackground(ACanvas);
}

// ---- TQCLCustEditStyleHook -------------------------------------------------------------------------

TQCLCustEditStyleHook::TQCLCustEditStyleHook(vcl::TWinControl* AControl)
    : FControl(AControl), FOldProc(AControl->WindowProc) {
  FControl->WindowProc = vcl::TWndMethod(this, &TQCLCustEditStyleHook::WndProc);
  RefreshColors();
}

TQCLCustEditStyleHook::~TQCLCustEditStyleHook() { FControl->WindowProc = FOldProc; }

void TQCLCustEditStyleHook::GetEditColors(vcl::TControl* AControl, vcl::TColor& AFontColor, vcl::TColor& ABackColor) {
  vcl::TCustomStyleServices* styles = vcl::StyleServices();
  auto* edit = dynamic_cast<TQCLCustEdit*>(AControl);
  const bool disabled = !AControl->Enabled() || (edit && edit->ReadOnly());
  if (disabled) {
    ABackColor = styles->GetStyleColor(vcl::scEditDisabled);
    AFontColor = styles->GetStyleFontColor(vcl::sfEditBoxTextDisabled);
  } else if (edit) {
    ABackColor = edit->Color() >= 0 ? edit->Color() : styles->GetStyleColor(vcl::scEdit);
    AFontColor = edit->Font()->Color() >= 0 ? edit->Font()->Color() : styles->GetStyleFontColor(vcl::sfEditBoxTextNormal);
  } else {
    ABackColor = styles->GetStyleColor(vcl::scEdit);
    AFontColor = styles->GetStyleFontColor(vcl::sfEditBoxTextNormal);
  }
}

String TQCLCustEditStyleHook::FrameColorName(vcl::TWinControl* AControl) {
  auto* edit = dynamic_cast<TQCLCustEdit*>(AControl);
  const bool blocked = !AControl->Enabled() || (edit && edit->ReadOnly());
  if (AControl->Focused() && edit) {
    // A focused edit without ShowFrameOnFocus keeps the disabled frame whatever its state.
    if (edit->ShowFrameOnFocus() && !blocked) return u"acl_EditFocusFrame";
    return u"acl_EditFrameDisabled";
  }
  if (edit && blocked) return u"acl_EditFrameDisabled";
  return u"acl_EditFrameUnfocused";
}

void TQCLCustEditStyleHook::PaintBackground(vcl::TCanvas& ACanvas) {
  if (!StyleActive()) return;
  vcl::TRect client = FControl->ClientRect();
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(FBrushColor);
  auto* edit = dynamic_cast<TQCLCustButtonedEdit*>(FControl);
  if (edit && edit->Button()->Visible()) {
    // The glyph's place is left to the glyph: the strips around it are filled, not its rectangle.
    const vcl::TRect g = edit->Button()->Glyph()->BoundsRect();
    ACanvas.FillRect(vcl::TRect{client.Left, client.Top, g.Left, client.Bottom});
    ACanvas.FillRect(vcl::TRect{g.Right, client.Top, client.Right, client.Bottom});
    ACanvas.FillRect(vcl::TRect{g.Left, client.Top, g.Right, g.Top});
    ACanvas.FillRect(vcl::TRect{g.Left, g.Bottom, g.Right, client.Bottom});
    return;
  }
  ACanvas.FillRect(client);
}

void TQCLCustEditStyleHook::PaintNC(vcl::TCanvas& ACanvas) {
  if (!StyleActive()) return;
  RefreshColors();
  vcl::TRect r{0, 0, FControl->Width(), FControl->Height()};
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(vcl::clWhite);
  ACanvas.FrameRect(r);
  r.Inflate(-1, -1);
  ACanvas.FrameRect(r);
  const vcl::TColor frame = NamedStyleColor(ControlFrameColorName(), vcl::clWindowFrame);
  ACanvas.Pen()->SetColor(frame);
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  ACanvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
}

void TQCLCustEditStyleHook::WndProc(TMessage& M) {
  const vcl::Cardinal m = M.Msg;
  const bool colours = m == vcl::EM_SETREADONLY || m == 0x14E || (m >= 0x132 && m <= 0x138) ||
                       m == vcl::CM_ENABLEDCHANGED || m == vcl::CM_COLORCHANGED || m == vcl::CM_FONTCHANGED ||
                       (m >= 0xBD32 && m <= 0xBD38);
  // These only refresh the hook's colours; the control handles the message itself.
  if (colours && StyleActive()) RefreshColors();
  // The frame's colour follows the focus and the state: it is painted again when they change.
  const bool frameState = m == vcl::WM_SETFOCUS || m == vcl::WM_KILLFOCUS || m == vcl::CM_ENABLEDCHANGED ||
                          m == vcl::EM_SETREADONLY;
  const bool paintsFrame = m == vcl::WM_NCPAINT && M.LParam;
  if (!frameState && !paintsFrame) {
    FOldProc(M);
    return;
  }
  // The focus moving runs the form's OnEnter and OnExit and the edit's checks on leaving: a handler
  // may close the form for good, and the control goes with this hook.
  if (!vcl::Survives(FControl, [&] { FOldProc(M); })) return;
  // The window layer paints the frame with every paint of the window and then hands the hook the
  // window's canvas.
  if (paintsFrame && StyleActive()) PaintNC(*reinterpret_cast<vcl::TCanvas*>(M.LParam));
  if (frameState && StyleActive() && FControl->HandleAllocated()) vcl::InvalidateFrame(FControl->Handle());
}

}  // namespace qcl
