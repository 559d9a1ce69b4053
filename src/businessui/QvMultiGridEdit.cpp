// The multi-grid's in-place editor (see QvMultiGridEdit.h for the key table).
#include "businessui/QvMultiGridEdit.h"

#include "base/ScopeGuard.h"
#include "businessui/QvMultiGridColumns.h"
#include "components/NumEditFunc.h"
#include "core/MixFunc.h"
#include "runtime/QRLFormatSettings.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace businessui {

using namespace vcl;

namespace {

constexpr TShiftState kEditModifiers = ssShift | ssCtrl | ssAlt;
/// The numeric-pad 3 key.
constexpr Word kNumPad3 = 99;

bool IsNumberField(const TField* AField) {
  const TFieldType t = AField ? AField->DataType() : ftUnknown;
  return t == ftFloat || t == ftInteger || t == ftLargeint;
}

}  // namespace

TQvInplaceEdit::TQvInplaceEdit(TComponent* AOwner) : qcl::TQCLEdit(AOwner) {
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetVisible(false);
  SetShowFrameOnFocus(false);
  Button()->SetImageIndex(2);
  Button()->SetDisabledImageIndex(0);
  Button()->SetHotImageIndex(4);
  Button()->SetPressedImageIndex(4);
}

void TQvInplaceEdit::SetEditStyle(TQvEditStyle AValue) {
  if (AValue == FEditStyle) return;
  FEditStyle = AValue;
  Button()->SetVisible(FEditStyle != esSimple);
}

void TQvInplaceEdit::InitValue(const String& AValue) {
  fBlock = true;
  TScopeExit unblock([&] { fBlock = false; });
  SetText(AValue);
  SetModified(false);
}

void TQvInplaceEdit::Deselect() { Perform(EM_SETSEL, 0x7FFFFFFF, -1); }

bool TQvInplaceEdit::EditorVisible() const { return Visible(); }

bool TQvInplaceEdit::PosEqual(const TRect& ALoc) const { return TRect{Left(), Top(), Left() + Width(), Top() + Height()} == ALoc; }

void TQvInplaceEdit::Hide() {
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return;
  const bool hadFocus = GetFocus() == Handle();
  SetVisible(false);
  if (hadFocus && FGrid && FGrid->HandleAllocated()) vcl::SetFocus(FGrid->Handle());
}

void TQvInplaceEdit::Move(const TRect& ALoc) {
  FLastText = String(1, u'\x01');
  fIsFocusing = false;
  if (ALoc.IsEmpty()) {
    Hide();
    return;
  }
  UpdateContents();
  HandleNeeded();
  SetBoundsRect(ALoc);
  SetVisible(true);
  UpdateEditMargins();
  Invalidate();
  if (FGrid && FGrid->HandleAllocated() && GetFocus() == FGrid->Handle()) vcl::SetFocus(Handle());
}

void TQvInplaceEdit::UpdateContents() {
  TQvMultiGridCustomColumn* column = FGrid ? FGrid->FSelectedColumn : nullptr;
  TQvEditStyle style = esSimple;
  if (column) {
    switch (column->ButtonStyle()) {
      case cbsEllipsis: style = esEllipsis; break;
      case cbsNone: style = esSimple; break;
      case cbsAuto:
        style = column->Kind() == ckLookup || column->Kind() == ckCombo ? esPickList
                : column->Kind() == ckUser                              ? esEllipsis
                                                                        : esSimple;
        break;
    }
  }
  SetEditStyle(style);
  SetReadOnly(column && column->ReadOnly());
  if (!column) {
    SetEditMask(u"");
    InitValue(u"");
    SetMaxLength(0);
    fDecimalPlaces = 0;
    return;
  }
  SetEditMask(column->GetEditMask());
  const String text = FGrid->GetEditText();
  FGrid->FEditText = text;
  InitValue(text);
  fDecimalPlaces = 0;
  if (auto* f = dynamic_cast<TFloatField*>(column->Field())) {
    Integer places = f->Precision();
    if (FGrid->OnGetCellDecimalPlaces) FGrid->OnGetCellDecimalPlaces(this, column, places);
    fDecimalPlaces = static_cast<Byte>(std::clamp<Integer>(places, 0, 255));
  }
  SetMaxLength(column->GetEditLimit());
}

// ---- keys -------------------------------------------------------------------------------------------

void TQvInplaceEdit::SendToGrid(Word& Key, TShiftState Shift) {
  FGrid->KeyDown(Key, Shift);
  Key = 0;
}

void TQvInplaceEdit::RemovePendingChar() {
  if (!HandleAllocated()) return;
  TMsg pending;
  PeekMessage(pending, Handle(), WM_CHAR, WM_CHAR, true);
}

void TQvInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  const TShiftState mods = Shift & kEditModifiers;
  fWasCtrlSpace = (mods & ssCtrl) && Key == VK_SPACE;
  if (!FGrid) {
    TQCLEdit::KeyDown(Key, Shift);
    return;
  }
  if (FGrid->FSelectedColumn && FGrid->FSelectedColumn->EditorKeyDown(Key, Shift)) {
    Key = 0;
    return;
  }
  if (Key == VK_RETURN && mods == ssCtrl && FEditStyle == esEllipsis) {
    FGrid->EditButtonClick();
    RemovePendingChar();
    Key = 0;
    return;
  }
  FKey = Key;
  if (mods == (ssShift | ssAlt) && (Key == VK_LEFT || Key == VK_RIGHT)) {
    SendToGrid(Key, Shift);
    RemovePendingChar();
    return;
  }
  const Integer length = static_cast<Integer>(Text().size());
  const Integer selStart = SelStart(), selEnd = SelStart() + SelLength();
  const bool allSelected = length > 0 && selStart == 0 && selEnd == length;
  auto gridEvent = [&] {
    if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
  };
  switch (Key) {
    case VK_TAB:
      if (!(mods & ssAlt)) SendToGrid(Key, Shift);
      break;
    case VK_ESCAPE:
      if (Modified()) Key = 0;
      else SendToGrid(Key, Shift);
      break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case u'A': SendToGrid(Key, Shift); break;
    case VK_END:
      if ((FGrid->Options() & goAlwaysShowEditor) &&
          ((mods & ssCtrl) || (selEnd == length && (selStart == selEnd || selStart == 0))))
        SendToGrid(Key, Shift);
      break;
    case VK_HOME:
      if ((FGrid->Options() & goAlwaysShowEditor) && ((mods & ssCtrl) || (selStart == 0 && (selEnd == 0 || allSelected))))
        SendToGrid(Key, Shift);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (allSelected) {
        const Word pressed = Key;
        gridEvent();
        if (Key == pressed) {
          const Integer at = pressed == VK_LEFT ? 0 : length;
          SetSelStart(at);
          SetSelLength(0);
          Key = 0;
        }
        return;
      }
      break;
    case VK_INSERT:
      if (mods == ssAlt && !FGrid->CanEditModify()) Key = 0;
      else SendToGrid(Key, Shift);
      break;
    case VK_DELETE:
      if (mods != 0) {
        if (mods == ssAlt && !FGrid->CanEditModify()) Key = 0;
        else SendToGrid(Key, Shift);
      } else if (!FGrid->CanEditModify()) {
        Key = 0;
      }
      break;
    case u'C':
    case kNumPad3:
      if (mods == ssCtrl && FGrid->SelectedRows()->Count() > 0) {
        SendToGrid(Key, Shift);
        RemovePendingChar();
        return;
      }
      break;
    case u'F': SendToGrid(Key, Shift); break;
    case VK_F2:
      gridEvent();
      if (Key == VK_F2) Deselect();
      return;
    default: break;
  }
  if (Key == 0) return;
  gridEvent();
  if (Key != 0) TQCLEdit::KeyDown(Key, Shift);
}

void TQvInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  if (FGrid) FGrid->KeyUp(Key, Shift);
}

void TQvInplaceEdit::KeyPress(Char& Key) {
  if (!FGrid) {
    TQCLEdit::KeyPress(Key);
    return;
  }
  if (FGrid->FSelectedColumn && FGrid->FSelectedColumn->EditorKeyPress(Key)) {
    Key = 0;
    return;
  }
  if (Key == u' ' && fWasCtrlSpace) {
    Key = 0;
    return;
  }
  if (Key >= u' ') FKey = 0;
  TField* field = FGrid->FSelectedColumn ? FGrid->FSelectedColumn->Field() : nullptr;
  if (IsNumberField(field)) {
    if (field->DataType() == ftFloat) qcl::CFxNumEditKeyFunc::CorrectDecimalSeparator(Key, qrl::QRLFormatSettings::New());
    qcl::CFxNumEditKeyFunc::CorrectCzechCharAsNumber(Key);
  }
  FGrid->KeyPress(Key);
  if (Key >= u' ' && (!FGrid->CanEditAcceptKey(Key) || (fDecimalPlaces > 0 && !IsValidChar(Key)))) {
    Key = 0;
    MessageBeep(0);
    return;
  }
  switch (Key) {
    case 1:
    case VK_TAB: Key = 0; return;
    case VK_RETURN:
      if (SelStart() == 0 && SelLength() == static_cast<Integer>(Text().size())) Deselect();
      else SelectAll();
      Key = 0;
      return;
    case VK_ESCAPE:
      // The cell's value again: what was typed is dropped.
      FGrid->FEditTextModified = false;
      UpdateContents();
      SelectAll();
      Key = 0;
      return;
    case VK_BACK:
    case 22:  // Ctrl+V
    case 24:  // Ctrl+X
      if (!EditCanModify()) Key = 0;
      break;
    default:
      if (Key >= u' ' && !EditCanModify()) Key = 0;
      break;
  }
  if (Key != 0) TQCLEdit::KeyPress(Key);
}

bool TQvInplaceEdit::IsValidChar(Char AKey) {
  if (fDecimalPlaces == 0) return true;
  const TFormatSettings fs = qrl::QRLFormatSettings::New();
  String text = Text();
  const Integer start = std::clamp<Integer>(SelStart(), 0, static_cast<Integer>(text.size()));
  text.replace(static_cast<size_t>(start), static_cast<size_t>(SelLength()), String(1, AKey));
  text = NormalizeNumberText(text);
  const size_t sep = text.find(fs.DecimalSeparator);
  if (sep != String::npos) {
    size_t end = text.find_first_of(u"Ee", sep);
    if (end == String::npos) end = text.size();
    if (end - sep - 1 > fDecimalPlaces) return false;
  }
  Extended value = 0;
  // A sign alone, or a number still missing its exponent's digits, is a text on its way.
  if (text == u"-0" || text == u"+" || text.back() == u'E' || text.back() == u'e' || text.back() == fs.DecimalSeparator)
    return true;
  return core::TextToFloatWithSeparator(text, value, &fs.DecimalSeparator);
}

bool TQvInplaceEdit::EditCanModify() { return FGrid ? FGrid->CanEditModify() : TQCLEdit::EditCanModify(); }

void TQvInplaceEdit::DblClick() {
  if (FGrid) FGrid->DblClick();
}

void TQvInplaceEdit::DoDefaultButtonClick() {
  if (FGrid) FGrid->EditButtonClick();
}

// ---- text changes: completion and number grouping -------------------------------------------------

void TQvInplaceEdit::Change() {
  TQCLEdit::Change();
  if (fBlock || !FGrid) return;
  TQvMultiGridCustomColumn* column = FGrid->FSelectedColumn;
  if (column) column->Change();
  if (column && (column->CompleteEnabled() || column->Kind() == ckLookup) && Text() != FLastText) {
    if (FKey == VK_BACK || FKey == VK_DELETE) {
      FLastText = Text();
    } else if (!Text().empty()) {
      const String typed = Text();
      String completed = typed;
      if (column->Complete(completed)) {
        fBlock = true;
        TScopeExit unblock([&] { fBlock = false; });
        SetText(completed);
        SetSelStart(static_cast<Integer>(typed.size()));
        SetSelLength(static_cast<Integer>(completed.size()) - static_cast<Integer>(typed.size()));
      }
      FLastText = typed;
    }
  }
  if (column && column->Kind() != ckLookup && !FFormatting) RegroupNumber();
  FGrid->UpdateText();
}

void TQvInplaceEdit::RegroupNumber() {
  TField* f = FGrid->FSelectedColumn ? FGrid->FSelectedColumn->Field() : nullptr;
  const bool grouped = dynamic_cast<TFloatField*>(f) ||
                       (dynamic_cast<TIntegerField*>(f) &&
                        static_cast<TNumericField*>(f)->DisplayFormat().find(u',') != String::npos);
  const String text = Text();
  if (!grouped || text.empty() || text == u"-") return;
  const String regrouped = core::InsertThousandSeparators(core::RemoveThousandSeparators(text), true);
  if (regrouped == text) return;
  FFormatting = true;
  fBlock = true;
  TScopeExit done([&] {
    FFormatting = false;
    fBlock = false;
  });
  const Integer fromEnd = static_cast<Integer>(text.size()) - SelStart();
  SetText(regrouped);
  if (Focused()) {
    SetSelStart(std::max<Integer>(0, static_cast<Integer>(regrouped.size()) - fromEnd));
    SetSelLength(0);
  }
}

// ---- messages ---------------------------------------------------------------------------------------

void TQvInplaceEdit::CMChildKey(TMessage& M) {
  // The selected column's own keys first (an open date calendar takes the arrows and Enter), then
  // the grid (Tab moves the cell, the arrows move the record).
  if (!FGrid) return;
  Word key = static_cast<Word>(M.WParam);
  if (FGrid->FSelectedColumn && FGrid->FSelectedColumn->EditorKeyDown(key, KeyboardShiftState())) {
    RemovePendingChar();
    M.Result = 1;
    return;
  }
  M.Result = FGrid->Perform(CM_CHILDKEY, M.WParam, M.LParam);
}

void TQvInplaceEdit::WMGetDlgCode(TMessage& M) {
  Inherited<TQCLEdit>(M);
  M.Result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
}

void TQvInplaceEdit::WMSetFocus(TMessage& M) {
  Inherited<TQCLEdit>(M);
  fIsFocusing = true;
}

void TQvInplaceEdit::WMKillFocus(TMessage& M) {
  if (FGrid && FGrid->FSelectedColumn) FGrid->FSelectedColumn->CloseUp();
  const HWND to = reinterpret_cast<HWND>(M.WParam);
  const bool toGrid = FGrid && FGrid->HandleAllocated() && to == FGrid->Handle();
  if (FGrid && !toGrid && FGrid->EditMode()) {
    FGrid->FSuspendedEditMode = true;
    if (!(FGrid->Options() & goAlwaysShowEditor)) {
      FGrid->UpdateText();
      SetVisible(false);
    }
  }
  Deselect();
  Inherited<TQCLEdit>(M);
  if (FGrid) {
    FGrid->RepaintCurrentRow();
    FGrid->RepaintSelectedRows();
  }
}

}  // namespace businessui
