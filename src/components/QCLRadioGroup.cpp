/*
 * Ties the checked button of a radio group to a text value and, through a data link made on first
 * use, to a field. Data comes in through DataChange and SetValue, which checks the matching
 * button; a user's choice goes out through Click, which updates FValue, and UpdateData, which puts
 * that value into the field. FInSetValue keeps selections made by code from being taken for the
 * user's. Click, KeyPress and CMExit check that the group survived event handlers before they use
 * it again. The style hooks measure the caption first and derive the frame and the painting from
 * it.
 */
#include "components/QCLRadioGroup.h"

#include "base/Classes.h"
#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/HelperTComponent.h"
#include "components/QCLFunc.h"
#include "components/QCLGroupBox.h"
#include "components/QCLNamedColors.h"
#include "datasets/DB.h"
#include "memdata/ProtectedField.h"
#include "ui/Graphics.h"
#include "ui/Menus.h"
#include "ui/StdLabels.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

TQCLRadioGroup::TQCLRadioGroup(vcl::TComponent* AOwner)
    : vcl::TCustomRadioGroup(AOwner), FValues(std::make_unique<vcl::TStringList>()) {
  PublishDataBinding<TQCLRadioGroup>(&TQCLRadioGroup::DataField, &TQCLRadioGroup::SetDataField,
                                     &TQCLRadioGroup::ReadOnly, &TQCLRadioGroup::SetReadOnly);
}

TQCLRadioGroup::~TQCLRadioGroup() {
  if (FDataLink) {
    // The handlers are cleared before the link is freed, so nothing the link does on its way out
    // can call back into a group that is being destroyed.
    FDataLink->OnDataChange = {};
    FDataLink->OnUpdateData = {};
  }
  FDataLink.reset();
}

void TQCLRadioGroup::SetItems(const vcl::TStrings& AValue) {
  vcl::TCustomRadioGroup::SetItems(AValue);
  ShowFieldAgain();
}

void TQCLRadioGroup::SetValues(const vcl::TStrings& AValue) {
  FValues->Assign(AValue);
  ShowFieldAgain();
}

// SetValue alone is not enough here: it leaves a checked button alone while its value still
// matches. If Values changes from (A, T) to (T, T) with the second button checked for "T", only
// the SelectValue call moves the check to the first.
void TQCLRadioGroup::ShowFieldAgain() {
  if (!LinkActive()) return;
  DataChange(this);
  // The field's value may be the one shown already, now on another button.
  SelectValue(FValue);
}

void TQCLRadioGroup::CreateDataLink() {
  if (FDataLink) return;
  FDataLink = std::make_unique<TQvFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = vcl::TNotifyEvent(this, &TQCLRadioGroup::DataChange);
  FDataLink->OnUpdateData = vcl::TNotifyEvent(this, &TQCLRadioGroup::UpdateData);
}

String TQCLRadioGroup::DataField() const { return FDataLink ? FDataLink->FieldName() : String(); }

void TQCLRadioGroup::SetDataField(vcl::StringView AValue) {
  CreateDataLink();
  FDataLink->SetFieldName(AValue);
}

vcl::TDataSource* TQCLRadioGroup::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQCLRadioGroup::SetDataSource(vcl::TDataSource* AValue) {
  CreateDataLink();
  // The old source is released from notification before the new one is registered, so the group
  // hears only about the source it is bound to. Null is accepted and simply unbinds.
  if (vcl::TDataSource* old = FDataLink->DataSource(); old && old != AValue) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(AValue);
  if (AValue) AValue->FreeNotification(this);
}

bool TQCLRadioGroup::LinkActive() const { return FDataLink && FDataLink->Active() && FDataLink->DataSet(); }

vcl::TField* TQCLRadioGroup::Field() const { return LinkActive() ? FDataLink->Field() : nullptr; }

bool TQCLRadioGroup::IsDataLinkActive() { return TComponentHelper::IsDataLinkActive(this, FDataLink.get()); }
bool TQCLRadioGroup::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink.get()); }
void TQCLRadioGroup::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, FDataLink.get(), Value); }

// Without an active link or a field the value becomes the empty string, which clears the selection
// unless a button's own value is empty.
void TQCLRadioGroup::DataChange(vcl::TObject*) {
  if (!FDataLink) return;
  vcl::TField* field = Field();
  SetValue(field ? cmpl::GetProtectedText(*field) : String());
}

// A field implies an active link, so Value returns FValue here and not the caption of whichever
// button is checked.
void TQCLRadioGroup::UpdateData(vcl::TObject*) {
  if (vcl::TField* field = Field()) cmpl::SetProtectedText(*field, Value());
}

// With Items "Tuzemský", "Zahraniční" and Values "T", index 0 gives "T" and index 1 falls through
// to "Zahraniční". An empty line in Values falls through in the same way, so it can be used to
// skip a button.
String TQCLRadioGroup::ButtonValue(Integer AIndex) const {
  if (AIndex >= 0 && AIndex < FValues->Count() && !FValues->Strings(AIndex).empty()) return FValues->Strings(AIndex);
  if (AIndex >= 0 && AIndex < Items()->Count()) return Items()->Strings(AIndex);
  return {};
}

String TQCLRadioGroup::Value() const {
  // A field value that no button has is kept: with "X" in the field nothing is checked, yet "X" is
  // returned, and UpdateData would write "X" back instead of an empty text.
  if (LinkActive()) return FValue;
  return ItemIndex() < 0 ? String() : ButtonValue(ItemIndex());
}

// Writes nothing to the field itself; that goes through the link in Click, KeyPress and CMExit.
// The button is checked before ChangeValue runs, so an OnChange handler finds selection and value
// in agreement.
void TQCLRadioGroup::SetValue(vcl::StringView AValue) {
  if (FValue == AValue) {
    // The value held already; its button may have lost the check meanwhile (disabled, or
    // ItemIndex set by hand): it is checked again, with no OnChange.
    if (ItemIndex() < 0 ? IndexOfValue(AValue) >= 0 : ButtonValue(ItemIndex()) != AValue) SelectValue(AValue);
    return;
  }
  SelectValue(AValue);
  ChangeValue(AValue);
}

Integer TQCLRadioGroup::IndexOfValue(vcl::StringView AValue) const {
  for (Integer i = 0; i < Items()->Count(); ++i)
    if (ButtonValue(i) == AValue) return i;
  return -1;
}

// While FInSetValue is set, Click returns at once, so a selection made here causes no second
// OnChange and no write to the record. The scope guard clears the flag even when an exception
// leaves the method. The focus is looked up before the selection changes, because afterwards
// ItemIndex no longer tells which button had it.
void TQCLRadioGroup::SelectValue(vcl::StringView AValue) {
  FInSetValue = true;
  vcl::TScopeExit done([&] { FInSetValue = false; });
  vcl::TRadioButton* old = Buttons(ItemIndex());
  const bool hadFocus = old && old->Focused();
  const Integer found = IndexOfValue(AValue);
  SetItemIndex(found);
  if (hadFocus && found >= 0) SetItemFocus(found);
}

// FValue is stored before the event so that a handler reading a bound group's Value gets the new
// one. OnChange comes last because it may free the group; no member is touched after it.
void TQCLRadioGroup::ChangeValue(vcl::StringView AValue) {
  FValue = String(AValue);
  if (OnChange) OnChange(this);
}

void TQCLRadioGroup::Click() {
  if (FInSetValue) return;
  // OnChange may close the form, with this group.
  if (ItemIndex() >= 0 && !vcl::Survives(this, [&] { ChangeValue(ButtonValue(ItemIndex())); })) return;
  // The link is tested after OnChange, since the handler may have unbound the group. FValue
  // already holds the choice by now, which UpdateData relies on. When the link is not editing, the
  // choice stays in FValue and the record is left alone.
  if (LinkActive() && FDataLink->Editing()) {
    FDataLink->Modified();
    if (!FDataLink->UpdateRecord()) return;  // the field's OnChange closed the form for good
  }
  vcl::TCustomRadioGroup::Click();
}

// For a bound group this is more than a question: Edit tries to put the data set into editing, and
// its result decides whether the choice is allowed.
bool TQCLRadioGroup::CanModify() { return LinkActive() ? FDataLink->Edit() : !ReadOnly(); }

bool TQCLRadioGroup::ReadOnly() const { return FDataLink && FDataLink->DataSource() ? FDataLink->ReadOnly() : FReadOnly; }

// FBaseReadOnly keeps the request, FReadOnly the outcome. SetReadOnly(false) on a refused field
// leaves them false and true, with the group disabled; once access is granted,
// CorrectDataProtectionAccessible passes the stored false again and the group opens. With one flag
// the refusal would stick. Enabled is derived here, so a value set separately lasts only until the
// next call.
void TQCLRadioGroup::SetReadOnly(bool AValue) {
  FBaseReadOnly = AValue;
  FReadOnly = AValue || !TComponentHelper::FieldAccessible(this, FDataLink.get());
  SetEnabled(!FReadOnly);
  if (FDataLink && FDataLink->DataSource()) FDataLink->SetReadOnly(FReadOnly);
}

void TQCLRadioGroup::KeyPress(vcl::Char& Key) {
  // OnKeyPress may close the form, with this group.
  if (!vcl::Survives(this, [&] { vcl::TCustomRadioGroup::KeyPress(Key); }) || !LinkActive()) return;
  // Backspace and Space only open editing; the value itself is written when Click follows a
  // choice. UpdateRecord stands last in its branch because the field's events may free the group.
  if (Key == u'\b' || Key == u' ') {
    FDataLink->Edit();
  } else if (Key == 27) {
    FDataLink->Reset();
  } else if (FDataLink->Editing()) {
    FDataLink->Modified();
    FDataLink->UpdateRecord();
  }
}

void TQCLRadioGroup::ButtonsRebuilt() {
  // The inherited step comes first, then every button gets the handler, replacing an OnKeyPress
  // set on a single button before the rebuild.
  vcl::TCustomRadioGroup::ButtonsRebuilt();
  // The focus is on a button whenever one is checked: its keys are the group's.
  for (Integer i = 0; i < ButtonCount(); ++i) Buttons(i)->OnKeyPress = vcl::TKeyPressEvent(this, &TQCLRadioGroup::ButtonKeyPress);
}

void TQCLRadioGroup::ButtonKeyPress(vcl::TObject*, vcl::Char& Key) { KeyPress(Key); }

void TQCLRadioGroup::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomRadioGroup::Notification(AComponent, Operation);
  // Without this the link would keep a pointer to a freed data source. The link is tested because
  // notifications can arrive before one was made.
  if (Operation == vcl::opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

bool TQCLRadioGroup::ExecuteAction(vcl::TBasicAction* AAction) {
  if (vcl::TCustomRadioGroup::ExecuteAction(AAction)) return true;
  // The data source is offered as the target, so data set actions work from a focused group. False
  // leaves the action to other candidates.
  if (!LinkActive() || !AAction->HandlesTarget(FDataLink->DataSource())) return false;
  AAction->ExecuteTarget(FDataLink->DataSource());
  return true;
}

bool TQCLRadioGroup::UpdateAction(vcl::TBasicAction* AAction) {
  if (vcl::TCustomRadioGroup::UpdateAction(AAction)) return true;
  if (!LinkActive() || !AAction->HandlesTarget(FDataLink->DataSource())) return false;
  AAction->UpdateTarget(FDataLink->DataSource());
  return true;
}

void TQCLRadioGroup::CMExit(vcl::TMessage& M) {
  if (LinkActive() && !ReadOnly()) {
    const vcl::TDataSetState state = FDataLink->DataSet()->State();
    // Only in these states can the record take a value; while browsing there is nothing to write
    // and the exit goes straight on.
    if (state == vcl::dsEdit || state == vcl::dsInsert || state == vcl::dsSetKey) {
      try {
        // The field's OnChange may close the form for good, with this group.
        if (!FDataLink->UpdateRecord()) return;
      } catch (const vcl::EAbort&) {
        // A silent abort lets the focus leave; any other failure goes on to the caller.
      }
    }
  }
  Inherited<vcl::TCustomRadioGroup>(M);
}

void TQCLRadioGroup::CMGetDataLink(vcl::TMessage& M) {
  // The result carries the bare pointer. The group still owns the link, so a receiver must not
  // free it or keep it beyond the group's life.
  M.Result = LinkActive() ? reinterpret_cast<vcl::LRESULT>(FDataLink.get()) : 0;
}

bool TQCLRadioGroup::GetItemEnabled(Integer AIndex) const {
  const vcl::TRadioButton* b = Buttons(AIndex);
  return b && b->Enabled();
}

void TQCLRadioGroup::SetItemEnabled(Integer AIndex, bool AValue) {
  vcl::TRadioButton* b = Buttons(AIndex);
  if (!b) return;
  // The check goes but FValue stays. With "T" held, a bound group still returns "T" while an
  // unbound one returns empty, and a later SetValue with "T" checks the button again without
  // OnChange.
  if (!AValue && AIndex == ItemIndex()) SetItemIndex(-1);
  b->SetEnabled(AValue);
}

void TQCLRadioGroup::SetItemFocus(Integer AIndex) {
  // A missing button or one that cannot take the focus is passed over silently, so SelectValue may
  // call this for a disabled button.
  if (vcl::TRadioButton* b = Buttons(AIndex); b && b->CanFocus()) b->SetFocus();
}

void TQvRadioGroup::SetDrawFrameFromTop(bool AValue) {
  FDrawFrameFromTop = AValue;
  Invalidate();
}

void TQvRadioGroup::Paint() {
  if (!Caption().empty() || !FDrawFrameFromTop) {
    TQCLRadioGroup::Paint();
    return;
  }
  // No caption: the frame starts at the top edge.
  const vcl::TRect client = ClientRect();
  Canvas()->Brush()->SetColor(vcl::ShownBackground(*this));
  Canvas()->FillRect(client);
  Canvas()->Brush()->SetColor(vcl::clBtnHighlight);
  // The two frames lie one pixel apart for an etched look. In a 100 x 50 group the light one is
  // (1, 0, 100, 50) and the dark one (0, -1, 99, 49); the dark top line falls outside the client
  // area, leaving the light line as the top edge.
  Canvas()->FrameRect(vcl::TRect{1, 0, client.Right, client.Bottom});
  Canvas()->Brush()->SetColor(vcl::clBtnShadow);
  Canvas()->FrameRect(vcl::TRect{0, -1, client.Right - 1, client.Bottom - 1});
}

vcl::TRect TQCLRadioGrouptStyleHook::CaptionRect(vcl::TCanvas& ACanvas) {
  // The control's font must be on the canvas before measuring. This also resets the font colour,
  // so callers set theirs afterwards.
  ACanvas.Font()->Assign(*Control()->Font());
  const vcl::String caption = vcl::StripAccelChars(Control()->Caption());
  if (caption.empty()) return {10, 0, 10, IsFrameFromTop() ? 0 : ACanvas.TextHeight(u"Wy")};
  const vcl::TSize size = ACanvas.TextExtent(caption);
  const auto* group = dynamic_cast<const vcl::TCustomRadioGroup*>(Control());
  if (group && group->RightToLeft()) {
    const Integer right = Control()->ClientWidth() - 10;
    // In a group 200 wide, a caption of 60 x 13 gives (130, 0, 190, 13) here and (10, 0, 70, 13)
    // when read from left to right.
    return {right - size.cx, 0, right, size.cy};
  }
  return {10, 0, size.cx + 10, size.cy};
}

vcl::TRect TQCLRadioGrouptStyleHook::FrameRect(vcl::TCanvas& ACanvas) {
  const vcl::TRect caption = CaptionRect(ACanvas);
  const vcl::String text = vcl::StripAccelChars(Control()->Caption());
  const Integer textHeight = text.empty() ? 0 : caption.Height();
  // A caption 13 high puts the top at 13 / 2 + 1 = 7. Without one it starts at 1, and the next
  // line adds half the "Wy" height, 6, to reach the same 7.
  vcl::TRect frame{0, textHeight / 2 + 1, Control()->ClientWidth(), Control()->ClientHeight()};
  if (text.empty()) frame.Top = IsFrameFromTop() ? 0 : frame.Top + caption.Height() / 2;
  return frame;
}

void TQCLRadioGrouptStyleHook::Paint(vcl::TCanvas& ACanvas) {
  vcl::TWinControl* control = Control();
  const vcl::TRect caption = CaptionRect(ACanvas);
  Integer accel = -1;
  const String text = vcl::StripAmpersands(control->Caption(), accel);
  // A caption of blanks alone counts as none here, so the frame is drawn without a gap.
  PaintStyledGroupFrame(ACanvas, *control, FrameRect(ACanvas), caption, !vcl::Trim(text).empty());
  if (text.empty()) return;
  // The colour is set only now because CaptionRect, called again by FrameRect, assigns the
  // control's font to the canvas. The clear brush keeps the text from filling its background and
  // is set back to solid at the end.
  ACanvas.Font()->SetColor(QCLNamedColors::Get(control->Enabled() ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled"));
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  CFxCanvas::TextRectCondens(&ACanvas, caption, text, vcl::tfCenter | vcl::tfSingleLine);
  vcl::DrawHotKeyUnderline(ACanvas, text, accel, caption.Left, caption.Bottom - 2, caption.Right);
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
}

bool TQvRadioGrouptStyleHook::IsFrameFromTop() const {
  // A group of another class gives null and keeps the lower frame.
  const auto* group = dynamic_cast<const TQvRadioGroup*>(Control());
  return group && group->DrawFrameFromTop();
}

}  // namespace qcl
