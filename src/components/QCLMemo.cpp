// The component library's memo.
#include "components/QCLMemo.h"

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "components/DataLinkControl.h"
#include "components/HelperTComponent.h"
#include "datasets/DB.h"
#include "datasets/DBFields.h"
#include "datasets/DBLinks.h"
#include "memdata/ProtectedField.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::String;

// Binds a multi-line text control to a data set field through a field link that is made on first
// use. The link's events bring field content in through DataChange, and the memo's text goes back
// through UpdateData when the link updates its record. FMemoLoaded is shared by nearly all of
// this: it separates real field content from a placeholder, and so decides whether a change is
// reported to the link and whether the memo may be written to. Many calls can run handlers that
// free the memo, so its survival is checked before members are touched again.
TQCLCustMemo::TQCLCustMemo(vcl::TComponent* AOwner) : vcl::TCustomMemo(AOwner) {
  PublishDataBinding<TQCLCustMemo>(&TQCLCustMemo::DataField, &TQCLCustMemo::SetDataField,
                                   &TQCLCustMemo::GetReadOnly, &TQCLCustMemo::SetReadOnly);
  SetControlStyle(ControlStyle() | vcl::csReplicatable);
}

TQCLCustMemo::~TQCLCustMemo() {
  // The handlers are cleared before the link is destroyed, so nothing it does on the way out can
  // call into a memo that is itself being destroyed.
  if (FDataLink) {
    FDataLink->OnDataChange = {};
    FDataLink->OnEditingChange = {};
    FDataLink->OnUpdateData = {};
  }
  FDataLink.reset();
}

void TQCLCustMemo::CreateDataLink() {
  // Both binding setters come through here, so field and source may be set in either order and
  // share one link.
  if (FDataLink) return;
  FDataLink = std::make_unique<TQvFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = vcl::TNotifyEvent(this, &TQCLCustMemo::DataChange);
  FDataLink->OnEditingChange = vcl::TNotifyEvent(this, &TQCLCustMemo::EditingChange);
  FDataLink->OnUpdateData = vcl::TNotifyEvent(this, &TQCLCustMemo::UpdateData);
}

String TQCLCustMemo::DataField() const { return FDataLink ? FDataLink->FieldName() : String(); }

void TQCLCustMemo::SetDataField(vcl::StringView AValue) {
  CreateDataLink();
  FDataLink->SetFieldName(AValue);
}

vcl::TDataSource* TQCLCustMemo::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQCLCustMemo::SetDataSource(vcl::TDataSource* AValue) {
  CreateDataLink();
  // The old source is told to forget the memo only when it really changes; setting the same source
  // again keeps the notification.
  if (vcl::TDataSource* old = FDataLink->DataSource(); old && old != AValue) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(AValue);
  if (AValue) AValue->FreeNotification(this);
}

vcl::TField* TQCLCustMemo::Field() const { return FDataLink ? FDataLink->Field() : nullptr; }

bool TQCLCustMemo::IsDataLinkActive() const {
  // Besides an active link this demands a resolved field, so code guarded by it has both a link
  // and a field.
  return TComponentHelper::IsDataLinkActive(this, FDataLink.get()) && FDataLink->Active() && FDataLink->Field();
}

bool TQCLCustMemo::GetDataLinkEnabled() const { return TComponentHelper::GetDataLinkEnabled(this, FDataLink.get()); }

void TQCLCustMemo::SetDataLinkEnabled(bool AValue) { TComponentHelper::SetDataLinkEnabled(this, FDataLink.get(), AValue); }

bool TQCLCustMemo::FieldAccessible() const { return TComponentHelper::FieldAccessible(this, FDataLink.get()); }

bool TQCLCustMemo::GetReadOnly() const {
  return FDataLink ? TComponentHelper::GetDataLinkReadOnly(this, FDataLink.get(), ReadOnly()) : ReadOnly();
}

void TQCLCustMemo::SetReadOnly(bool AValue) {
  FBaseReadOnly = AValue;
  // The request and the effective state are kept apart. With AValue false and a refused field,
  // FBaseReadOnly is false but the memo becomes read-only; once the field is accessible,
  // CorrectDataProtectionAccessible repeats the request and the memo opens again.
  const bool state = AValue || !FieldAccessible();
  SetMemoReadOnly(state);
  if (FDataLink) TComponentHelper::UpdateDataLinkReadOnly(this, FDataLink.get(), state);
}

void TQCLCustMemo::SetAutoDisplay(bool AValue) {
  if (FAutoDisplay == AValue) return;
  FAutoDisplay = AValue;
  if (AValue) LoadMemo();
}

void TQCLCustMemo::LoadMemo() {
  vcl::TField* field = Field();
  if (FMemoLoaded || !IsDataLinkActive() || !field || !field->IsBlob()) return;
  // The text shown fires OnChange, which may close the form, with this memo.
  const vcl::TComponentWatch<TQCLCustMemo> self(this);
  try {
    // FMemoLoaded is still false here, so the Change caused by this text does not report a
    // modification to the link.
    SetText(cmpl::GetProtectedAsString(*field));
    if (!self) return;
    FMemoLoaded = true;
  } catch (const vcl::EInvalidOperation& e) {
    SetText(u"(" + e.Message() + u")");
  }
  // The writable state depends on FMemoLoaded, so it is worked out again after loading.
  if (self) EditingChange(this);
}

void TQCLCustMemo::DataChange(vcl::TObject*) {
  vcl::TField* field = Field();
  // The text shown fires OnChange, which may close the form, with this memo (a record going into
  // edit on a key shows its field again).
  const vcl::TComponentWatch<TQCLCustMemo> self(this);
  if (IsDataLinkActive() && field) {
    if (!FieldAccessible()) {
      SetText(kHiddenFieldText);
      // Change set the flag while the mask was being shown; it is cleared so that the mask does
      // not count as field content.
      if (self) FMemoLoaded = false;
      return;
    }
    if (field->IsBlob()) {
      // With AutoDisplay off, a blob the user has already opened stays visible while the record is
      // being edited instead of falling back to its label.
      if (FAutoDisplay || (FDataLink->Editing() && FMemoLoaded)) {
        // LoadMemo returns at once while the flag is set, so it must be cleared to fetch the
        // content again.
        FMemoLoaded = false;
        LoadMemo();
      } else {
        SetText(u"(" + field->DisplayLabel() + u")");
        if (!self) return;
        // Showing the label ran Change, which marked the memo as loaded. Without this reset
        // EditingChange could make the label editable as if it were the blob's text.
        FMemoLoaded = false;
        EditingChange(this);
      }
    } else {
      SetText(FFocused && FDataLink->CanModify() ? field->Text() : field->DisplayText());
      if (!self) return;
      FMemoLoaded = true;
    }
  }
  if (self) Invalidate();
}

void TQCLCustMemo::EditingChange(vcl::TObject*) {
  if (IsDataLinkActive()) SetMemoReadOnly(!(FDataLink->Editing() && FMemoLoaded));
}

void TQCLCustMemo::UpdateData(vcl::TObject*) {
  if (IsDataLinkActive() && Field()) Field()->SetTextValue(Text());
}

void TQCLCustMemo::Change() {
  // The flag is tested before the next line sets it, so text put in while nothing was loaded is
  // not taken for an edit. The inherited call comes last because OnChange may free the memo.
  if (IsDataLinkActive() && FMemoLoaded) FDataLink->Modified();
  FMemoLoaded = true;
  vcl::TCustomMemo::Change();
}

bool TQCLCustMemo::EditCanModify() {
  // The helper sees a link in use while the memo's own test finds no open data set or field: that
  // combination refuses typing. An unbound memo fails the first test and goes to the inherited
  // rule.
  if (TComponentHelper::IsDataLinkActive(this, FDataLink.get()) && !IsDataLinkActive()) return false;
  return vcl::TCustomMemo::EditCanModify();
}

void TQCLCustMemo::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // OnKeyDown may close the form.
  if (!vcl::Survives(this, [&] { vcl::TCustomMemo::KeyDown(Key, Shift); })) return;
  // Delete and Shift+Insert produce no character for KeyPress to handle, so edit mode is requested
  // here.
  if (IsDataLinkActive() && FMemoLoaded &&
      (Key == vcl::VK_DELETE || (Key == vcl::VK_INSERT && (Shift & vcl::ssShift))))
    FDataLink->Edit();
  // The mask is compared as a whole, so Ctrl+Shift+A does not select.
  if (Key == u'A' && (Shift & (vcl::ssShift | vcl::ssAlt | vcl::ssCtrl)) == vcl::ssCtrl) SelectAll();
}

void TQCLCustMemo::KeyPress(vcl::Char& Key) {
  if (Key == 27) {  // Escape: neither the event nor a reset
    Key = 0;
    return;
  }
  // OnKeyPress may close the form.
  if (!vcl::Survives(this, [&] { vcl::TCustomMemo::KeyPress(Key); }) || !IsDataLinkActive() || Key == 0) return;
  // Enter loads the blob but is swallowed like every other key, so it does not also put a line
  // break into the text just loaded.
  if (!FMemoLoaded) {
    if (Key == u'\r') LoadMemo();
    Key = 0;
    return;
  }
  // A printable character the field refuses (a letter in a number field) is dropped with a beep.
  vcl::TField* field = Field();
  if (field && Key >= u' ' && !field->IsValidChar(Key)) {
    vcl::MessageBeep(0);
    Key = 0;
    return;
  }
  static constexpr bool kPasses[32] = {true,  true,  true,  true,  true,  true,  true,  true,  false, false, false,
                                       true,  true,  false, true,  true,  true,  true,  true,  true,  true,  true,
                                       false, true,  false, true,  true,  false, true,  true,  true,  true};
  // The range test must come first, as it keeps the index inside the 32 entries. Control
  // characters marked true pass without edit mode; the rest go on to the request below.
  if (Key < 32 && kPasses[Key]) return;
  // When the link refuses edit mode the character is dropped, so the text cannot drift from the
  // record.
  if (field && !FDataLink->Edit()) Key = 0;
}

void TQCLCustMemo::WMLButtonDblClk(vcl::TMessage& M) {
  if (FMemoLoaded || !IsDataLinkActive()) Inherited<vcl::TCustomMemo>(M);
  else LoadMemo();
}

// Abort raises EAbort, which GuardedClipboard catches before the message reaches the inherited
// handler. The three methods below work the same way.
void TQCLCustMemo::BeforePaste() {
  if (ReadOnly()) vcl::Abort();
}
void TQCLCustMemo::BeforeCut() {
  if (ReadOnly()) vcl::Abort();
}
void TQCLCustMemo::BeforeUndo() {
  if (ReadOnly()) vcl::Abort();
}
void TQCLCustMemo::BeforeClear() {
  if (ReadOnly()) vcl::Abort();
}

// The common path of cut, paste, clear and undo: the Before hook, edit mode if bound, the
// inherited message, then the After hook. The hooks are virtual, so overrides are reached through
// the member pointers.
void TQCLCustMemo::GuardedClipboard(vcl::TMessage& M, void (TQCLCustMemo::*ABefore)(), void (TQCLCustMemo::*AAfter)(),
                                    bool AUnboundChange) {
  try {
    (this->*ABefore)();
  } catch (const vcl::EAbort&) {
    return;  // a read-only memo drops the message without a word
  }
  const String before = Text();
  const vcl::TComponentWatch<TQCLCustMemo> self(this);  // OnChange may close the form
  try {
    if (!IsDataLinkActive()) {
      Inherited<vcl::TCustomMemo>(M);
      // An unbound memo reports through this one hook for all four actions; AAfter runs only for a
      // bound one.
      if (AUnboundChange && self) AfterUnboundTextChange();
    } else if (FDataLink->Edit() && self) {
      // Edit may run handlers, so survival is tested before the message is passed on. If edit mode
      // is refused, the message is dropped and AAfter is not called.
      Inherited<vcl::TCustomMemo>(M);
      if (self) (this->*AAfter)();
    }
  } catch (...) {
    if (!self) return;
    // The exception ends here: the text returns to what it was before the message, and only
    // ClipboardActionFailed tells a descendant about it.
    SetText(before);
    SelectAll();
    if (CanFocus()) SetFocus();
    ClipboardActionFailed();
  }
}

void TQCLCustMemo::WMCut(vcl::TMessage& M) { GuardedClipboard(M, &TQCLCustMemo::BeforeCut, &TQCLCustMemo::AfterCut, true); }
void TQCLCustMemo::WMPaste(vcl::TMessage& M) {
  GuardedClipboard(M, &TQCLCustMemo::BeforePaste, &TQCLCustMemo::AfterPaste, true);
}
void TQCLCustMemo::WMClear(vcl::TMessage& M) {
  GuardedClipboard(M, &TQCLCustMemo::BeforeClear, &TQCLCustMemo::AfterClear, true);
}
void TQCLCustMemo::WMUndo(vcl::TMessage& M) { GuardedClipboard(M, &TQCLCustMemo::BeforeUndo, &TQCLCustMemo::AfterUndo, true); }

bool TQCLCustMemo::SetFocused(bool AValue) {
  // True means that the memo still exists, not that the focus state changed.
  if (FFocused == AValue) return true;
  // The flag must be set before the link is reset, because DataChange picks the text by it: a
  // field with Text 1200 and DisplayText 1,200.00 shows the first on entry and the second on exit.
  FFocused = AValue;
  // The field shown again (edit text or display text) fires OnChange, which may close the form.
  if (IsDataLinkActive() && (!Field() || !Field()->IsBlob())) return vcl::Survives(this, [&] { FDataLink->Reset(); });
  return true;
}

void TQCLCustMemo::CMEnter(vcl::TMessage& M) {
  if (!SetFocused(true)) return;
  // OnEnter may close the form for good, with this memo.
  if (!vcl::Survives(this, [&] { Inherited<vcl::TCustomMemo>(M); })) return;
  // EditingChange keeps the memo read-only until the data set is editing. Opening it on entry lets
  // the first keystroke through to KeyPress, which then asks for edit mode.
  if (IsDataLinkActive() && FDataLink->CanModify()) SetMemoReadOnly(false);
}

void TQCLCustMemo::CMExit(vcl::TMessage& M) {
  if (IsDataLinkActive() && !ReadOnly()) {
    vcl::TDataSet* data = FDataLink->DataSet();
    if (data && (data->State() == vcl::dsEdit || data->State() == vcl::dsInsert || data->State() == vcl::dsSetKey)) {
      vcl::TScopeExit stay([this] { SetFocus(); });  // a refused value keeps the focus here
      try {
        // The field's OnChange may close the form for good, with this memo.
        if (!FDataLink->UpdateRecord()) {
          // False means the memo is gone, so the guard must not call SetFocus on it and no member
          // may be touched.
          stay.Dismiss();
          return;
        }
      } catch (const vcl::EAbort&) {
        // a silent abort lets the focus leave
      }
      // Reached after a successful update or a silent abort. Any other exception skips this line,
      // and the guard takes the focus back.
      stay.Dismiss();
    }
  }
  if (SetFocused(false)) Inherited<vcl::TCustomMemo>(M);
}

void TQCLCustMemo::CMGetDataLink(vcl::TMessage& M) {
  // The cast to TDataLink comes before the conversion to an integer, so that a receiver reading
  // the result as a TDataLink pointer gets the right address.
  M.Result = IsDataLinkActive() ? reinterpret_cast<vcl::LRESULT>(static_cast<vcl::TDataLink*>(FDataLink.get())) : 0;
}

void TQCLCustMemo::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomMemo::Notification(AComponent, Operation);
  // The link lets go of a source being freed, so it keeps no dangling pointer. The link is tested
  // because a memo may never have made one.
  if (Operation == vcl::opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

bool TQCLCustMemo::ExecuteAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomMemo::ExecuteAction(AAction) ||
         (IsDataLinkActive() && FDataLink->ExecuteAction(AAction));
}

bool TQCLCustMemo::UpdateAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomMemo::UpdateAction(AAction) || (IsDataLinkActive() && FDataLink->UpdateAction(AAction));
}

void TQvMemo::PasteText(vcl::StringView AText) {
  if (DataLink()) DataLink()->Edit();
  const String s = Text();
  const auto p = static_cast<size_t>(SelStart());
  const auto l = static_cast<size_t>(SelLength());
  // With "abcdef", SelStart 2, SelLength 3 and "XY" inserted, this keeps "ab", adds "XY" and then
  // "f", giving "abXYf" with the caret at 4. A selection reaching the end leaves no tail to add.
  String text = s.substr(0, p);
  text += AText;
  if (p + l < s.size()) text += s.substr(p + l);
  SetText(text);
  SetSelStart(static_cast<vcl::Integer>(p + AText.size()));
}

// ---- the style hook ---------------------------------------------------------------------------------

void TQCLCustMemo::SetMemoReadOnly(bool AValue) {
  const bool changed = AValue != ReadOnly();
  // The call names the base class because the memo's own SetReadOnly calls this method; it would
  // otherwise recurse and overwrite FBaseReadOnly.
  vcl::TCustomMemo::SetReadOnly(AValue);
  if (changed && HandleAllocated()) vcl::InvalidateFrame(Handle());
}

void TQCLCustMemo::GetPaintColors(vcl::TColor& ABack, vcl::TColor& AText) {
  TQCLCustEditStyleHook* hook = EditStyleHook(this);
  if (!hook) {
    vcl::TCustomMemo::GetPaintColors(ABack, AText);
    return;
  }
  hook->RefreshColors();  // every colour request takes the memo's state as it is now
  ABack = hook->BrushColor();
  AText = hook->FontColor();
}

TQCLCustMemoStyleHook::TQCLCustMemoStyleHook(vcl::TWinControl* AControl) : TQCLCustEditStyleHook(AControl) {
  RefreshColors();  // the base took the edit's rule while it was being made
}

void TQCLCustMemoStyleHook::GetMemoColors(vcl::TControl* AControl, vcl::TColor& AFontColor, vcl::TColor& ABackColor) {
  vcl::TCustomStyleServices* styles = vcl::StyleServices();
  auto* memo = dynamic_cast<TQCLCustMemo*>(AControl);
  // Any disabled control takes this branch, but the read-only state is looked at only for a
  // TQCLCustMemo.
  if (!AControl->Enabled() || (memo && memo->ReadOnly())) {
    ABackColor = styles->GetStyleColor(vcl::scEditDisabled);
    AFontColor = styles->GetStyleFontColor(vcl::sfEditBoxTextDisabled);
    return;
  }
  // System colours such as clWindow are negative, so they give way to the style's colour, while a
  // plain one such as 0x00FFFFFF is kept.
  ABackColor = memo && memo->Color() >= 0 ? memo->Color() : styles->GetStyleColor(vcl::scEdit);
  AFontColor = styles->GetStyleFontColor(vcl::sfEditBoxTextNormal);
}

vcl::String TQCLCustMemoStyleHook::MemoFrameColorName(vcl::TWinControl* AControl) {
  auto* memo = dynamic_cast<TQCLCustMemo*>(AControl);
  if (!memo) return u"acl_EditFrameUnfocused";
  // Being blocked outweighs the focus: both returns below give the disabled frame for it.
  const bool blocked = !memo->Enabled() || memo->ReadOnly();
  if (memo->Focused()) return blocked ? u"acl_EditFrameDisabled" : u"acl_EditFocusFrame";
  return blocked ? u"acl_EditFrameDisabled" : u"acl_EditFrameUnfocused";
}

}  // namespace qcl
