// The multi-grid's in-place editor (see QvMultiGridEdit.h for the key table).
#include "businessui/QvMultiGridEdit.h"

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "business/BusObjExt.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridDateColumns.h"
#include "businessui/QvMultiGridRollColumns.h"
#include "components/DropDownBounds.h"
#include "components/ImageListACe.h"
#include "components/NumEditFunc.h"
#include "components/QCLScrollingStyleHook.h"
#include "core/CFxString.h"
#include "core/MixFunc.h"
#include "dynsql/QvObjectDataSet.h"
#include "memdata/QvMemoryData.h"
#include "runtime/QRLFloat.h"
#include "runtime/QRLFormatSettings.h"
#include "ui/Forms.h"
#include "ui/Messages.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"
#include "ui/WindowSystem.h"

namespace businessui {

using namespace vcl;

namespace {

constexpr TShiftState kEditModifiers = ssShift | ssCtrl | ssAlt;
/// The numeric-pad 3 key.
constexpr Word kNumPad3 = 99;
constexpr Cardinal kSaveBits = 0x0800;
/// A pause longer than this starts a new search in the pick list.
constexpr Cardinal kSearchPauseMs = 2000;
constexpr size_t kSearchMaxLength = 32;

Cardinal TickCount() {
  IWindowSystem* ws = WindowSystem();
  return ws ? ws->TickCount() : 0;
}

/// A number cell (as the column's character rule has it): the Czech top-row keys type digits.
bool IsNumberField(const TField* AField) { return dynamic_cast<const TNumericField*>(AField) != nullptr; }

/// A field of a number type with decimals: the key of either decimal sign types its separator.
bool HasDecimals(const TField* AField) {
  const TFieldType t = AField ? AField->DataType() : ftUnknown;
  return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

}  // namespace

TQvInplaceEdit::TQvInplaceEdit(TComponent* AOwner) : qcl::TQCLEdit(AOwner) {
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetVisible(false);
  SetShowFrameOnFocus(false);
  // The button's glyphs come from "ComponentImages" in every look (the registry's, else the module's).
  SetImages(qcl::BuiltInImageList(u"ComponentImages"));
  Button()->SetImageIndex(2);
  Button()->SetDisabledImageIndex(0);
  Button()->SetHotImageIndex(4);
  Button()->SetPressedImageIndex(4);
}

void TQvInplaceEdit::SetEditStyle(TQvEditStyle AValue) {
  if (AValue == FEditStyle) return;
  CloseUp(false);
  FEditStyle = AValue;
  if (FEditStyle == esPickList) {
    if (!FPickList) FPickList = new TQvPopupListbox(this);
    FActiveList = FPickList;
  } else if (FEditStyle == esDataList) {
    if (!FDataList) FDataList = new TQvPopupDataList(this);
    FActiveList = FDataList;
  } else {
    FActiveList = nullptr;
  }
  Button()->SetVisible(FEditStyle != esSimple);
}

// ---- the pick list --------------------------------------------------------------------------------

TQvPopupListbox::TQvPopupListbox(TQvInplaceEdit* AEditor) : TCustomListBox(AEditor), FEditor(AEditor) {
  SetVisible(false);
  SetTabStop(false);
  SetItemHeight(11);
  SetParent(AEditor);
}

void TQvPopupListbox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  // Only these: the list box's sunken client edge would take the room its rows are sized for.
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  Params.ClassStyle |= kSaveBits;
}

void TQvPopupListbox::WndProc(TMessage& Message) {
  // The editor keeps the focus while the list shows.
  if (Message.Msg == WM_SETFOCUS) return;
  TCustomListBox::WndProc(Message);
}

void TQvPopupListbox::KeyPress(Char& Key) {
  if (Key == VK_BACK || Key == VK_ESCAPE) {
    FSearchText.clear();
  } else if (Key >= u' ') {
    const Cardinal now = TickCount();
    if (now - FSearchTickCount > kSearchPauseMs) FSearchText.clear();
    FSearchTickCount = now;
    if (FSearchText.size() < kSearchMaxLength) {
      FSearchText += Key;
      const String wanted = AnsiUpperCase(FSearchText);
      for (Integer i = 0; i < Items()->Count(); ++i)
        if (AnsiUpperCase(Items()->Strings(i).substr(0, wanted.size())) == wanted) {
          SetItemIndex(i);
          break;
        }
    }
    Key = 0;
    return;
  }
  TCustomListBox::KeyPress(Key);
}

void TQvPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomListBox::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) FEditor->CloseUp(ClientRect().Contains({X, Y}));
}

void TQvPopupDataList::Fill(TField* AField) {
  FKeys.Fill(Items(), AField->LookupDataSet(), AField->LookupKeyFields(), AField->LookupResultField());
  SetItemIndex(FKeys.IndexOf(qvcl::TLookupListKeys::CurrentKey(*AField->DataSet(), AField->KeyFields())));
}

void TQvInplaceEdit::DropDown() {
  if (FListVisible || !FActiveList || !FGrid || !FGrid->FSelectedColumn) return;
  TQvMultiGridCustomColumn* column = FGrid->FSelectedColumn;
  TField* field = column->Field();
  if (FActiveList == FDataList && !field) return;
  FGrid->UpdateText();
  TQvPopupListbox* list = FActiveList;
  list->SetColor(Color());
  list->Font()->Assign(*Font());
  // Each row as tall as a line of the font (11 pixels at least): a capital's accent and a descender
  // show whole.
  list->Canvas()->Font()->Assign(*list->Font());
  list->SetItemHeight(std::max<Integer>(11, list->Canvas()->TextHeight(u"\u010cg")));
  if (list == FDataList) {
    FDataList->Fill(field);
  } else {
    list->Items()->Assign(*column->PickList());
    list->SetItemIndex(field && !field->IsNull() ? list->Items()->IndexOf(column->GetText()) : -1);
  }
  const Integer count = list->Items()->Count();
  const Integer rows = std::max<Integer>(1, std::min<Integer>(static_cast<Integer>(column->DropDownRows()), count));
  list->HandleNeeded();
  Integer width = Width();
  // A list that scrolls keeps its widest item clear of the scroll bar.
  const Integer bar = count > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  for (Integer i = 0; i < count; ++i)
    width = std::max(width, list->Canvas()->TextWidth(list->Items()->Strings(i)) + 8 + bar);
  const int64_t height = int64_t{rows} * list->ItemHeight() + 4;
  // However many rows the column asks for, the list stays on the monitor that holds the cell (cut to
  // the room, it scrolls); a list wider than the room right of the cell moves left, its items
  // readable on the screen. The list is a top-level window: its bounds are screen coordinates.
  const TPoint corner = Parent() ? Parent()->ClientToScreen({Left(), Top()}) : TPoint{Left(), Top()};
  const TRect cell{corner.X, corner.Y, corner.X + Width(), corner.Y + Height()};
  TRect at = qcl::DropDownBounds(cell, width, height, list->ItemHeight() + 4);
  if (at.Height() < height && bar == 0)
    at = qcl::DropDownBounds(cell, width + GetSystemMetrics(SM_CXVSCROLL), height, list->ItemHeight() + 4);
  list->SetBounds(at.Left, at.Top, at.Width(), at.Height());
  list->SetVisible(true);
  ShowWindow(list->Handle(), true);
  FListVisible = true;
  if (HandleAllocated() && GetFocus() != Handle() && CanFocus()) SetFocus();
}

void TQvInplaceEdit::CloseUp(bool AAccept) {
  if (!FListVisible) return;
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  TQvPopupListbox* list = FActiveList;
  const Integer index = list->ItemIndex();
  const bool chosen = index >= 0;
  const String value = chosen ? list->Items()->Strings(index) : String();
  const Variant key = list == FDataList ? FDataList->KeyValue() : Variant();
  if (list->HandleAllocated()) ShowWindow(list->Handle(), false);
  list->SetVisible(false);
  FListVisible = false;
  Invalidate();
  if (list == FDataList) {
    FDataList->ClearKeys();
    if (AAccept && chosen) AcceptLookupKey(key);
    return;
  }
  if (AAccept && chosen && FGrid && EditCanModify()) {
    InitValue(value);
    FGrid->UpdateText();
    if (!FGrid->WriteEditText()) return;  // the field's handlers closed the form, with this editor
    SelectAll();
  }
}

std::vector<TField*> TQvInplaceEdit::LookupKeyFields(TQvMultiGridCustomColumn* AColumn) const {
  TField* f = AColumn ? AColumn->Field() : nullptr;
  if (!f || !f->Lookup() || !f->DataSet() || AColumn->ReadOnly() || !FGrid || FGrid->ReadOnly() ||
      !FGrid->DataLink()->Active() || FGrid->DataLink()->ReadOnly())
    return {};
  // Every key field ("A;B" names two) must exist and may change.
  std::vector<TField*> keys;
  const String& names = f->KeyFields();
  size_t start = 0;
  while (start <= names.size()) {
    const size_t end = std::min(names.find(u';', start), names.size());
    const String name = Trim(names.substr(start, end - start));
    if (!name.empty()) {
      TField* key = f->DataSet()->FindField(name);
      if (!key || !key->CanModify()) return {};
      keys.push_back(key);
    }
    start = end + 1;
  }
  return keys;
}

void TQvInplaceEdit::AcceptLookupKey(const Variant& AKey) {
  const std::vector<TField*> keys = FGrid ? LookupKeyFields(FGrid->FSelectedColumn) : std::vector<TField*>{};
  if (keys.empty()) return;
  // Not editing, or the dataset's handlers of the edit state closed the form with this editor.
  if (!FGrid->DataLink()->Edit()) return;
  // The key fields' handlers (OnValidate, OnChange) may close the form for good, with this editor.
  const TComponentWatch<TQvInplaceEdit> self(this);
  if (keys.size() == 1) {
    keys.front()->SetAsVariant(AKey);
  } else {
    // Several key fields: the chosen record's key is an array of their values, in order.
    for (size_t i = 0; i < keys.size() && self; ++i)
      keys[i]->SetAsVariant(VarArrayGet(AKey, {static_cast<Integer>(i)}));
  }
  if (!self) return;
  FGrid->DataLink()->Modified();
  // The lookup field now answers the new key's text; the editor shows it.
  String text;
  if (!FGrid->GetEditText(text)) return;  // the column's handler closed the form, with this editor
  FGrid->FEditText = text;
  InitValue(text);
  SelectAll();
}

bool TQvInplaceEdit::DropDownKeys(Word& Key, TShiftState Shift) {
  if (FEditStyle == esSimple || !FGrid) return false;
  const TShiftState mods = Shift & kEditModifiers;
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && GetPopupVisible() && !(mods & ssAlt)) {
    PopupCloseUp(Key == VK_RETURN);
    Key = 0;
    return true;
  }
  if ((Key == VK_END || Key == VK_UP || Key == VK_DOWN) && mods == ssAlt) {
    if (FActiveList) {
      if (FListVisible) CloseUp(true);
      else DropDown();
    } else {
      if (RollColumn() && GetPopupVisible()) PopupCloseUp(true);
      FGrid->EditButtonClick();
    }
    Key = 0;
    return true;
  }
  if (FListVisible) {
    FActiveList->Perform(WM_KEYDOWN, Key, 0);
    Key = 0;
    return true;
  }
  TQvMultiGridCustomRollColumn* column = RollColumn();
  if (!column || mods != 0) return false;
  if (Key == VK_UP || Key == VK_DOWN) {
    // The arrows first bring a pending search in; with a choice to make they move in the list,
    // else the suggestion is taken and the grid moves on.
    auto roll = column->Roll();
    // A lone suggestion is taken at once, and the value written may close the form, with this editor.
    if (SuggestionPending() && roll && roll->HasWhisperer() && !roll->HasOnlyAutoCompleteDataSource() &&
        !Survives(this, [&] { ProcessChangeTimer(nullptr); })) {
      Key = 0;
      return true;
    }
    TQvRollComboEditPopup* popup = dynamic_cast<TQvRollComboEditPopup*>(FPopup);
    if (popup && popup->Visible() && popup->ItemCount() > 1) {
      popup->Perform(WM_KEYDOWN, Key, 0);
      Key = 0;
      return true;
    }
    if ((SuggestionPending() || GetPopupVisible()) && !TakeSuggestion()) {
      Key = 0;
      return true;
    }
    return false;
  }
  if (Key == VK_END && GetPopupVisible()) {
    FPopup->Perform(WM_KEYDOWN, Key, 0);
    Key = 0;
    return true;
  }
  if (Key == VK_RETURN && SuggestionPending() && !TakeSuggestion()) {
    Key = 0;
    return true;
  }
  return false;
}

bool TQvInplaceEdit::TakeSuggestion() {
  // The value written runs the dataset's and the field's handlers, which may close the form.
  return Survives(this, [&] { PopupCloseUp(true); });
}

void TQvInplaceEdit::CMWantSpecialKey(TMessage& M) {
  if (M.WParam == VK_RETURN && (FListVisible || FDatePopupVisible)) M.Result = 1;
  else Inherited<TQCLEdit>(M);
}

void TQvInplaceEdit::SetShowCaret() {
  if (!HandleAllocated()) return;
  CreateCaret(Handle(), (Font()->Style() & fsBold) ? 2 : 1, Height());
  ShowCaret(Handle());
}

void TQvInplaceEdit::SetHideCaret() {
  if (HandleAllocated()) HideCaret(Handle());
}

void TQvInplaceEdit::InitValue(const String& AValue) {
  FBlock = true;
  TScopeExit unblock([&] { FBlock = false; });
  SetText(AValue);
  SetModified(false);
}

void TQvInplaceEdit::Deselect() { Perform(EM_SETSEL, 0x7FFFFFFF, -1); }

bool TQvInplaceEdit::EditorVisible() const { return Visible(); }

bool TQvInplaceEdit::PosEqual(const TRect& ALoc) const { return TRect{Left(), Top(), Left() + Width(), Top() + Height()} == ALoc; }

void TQvInplaceEdit::Hide() {
  if (!HandleAllocated() || !Visible()) return;
  const bool hadFocus = GetFocus() == Handle();
  SetVisible(false);
  if (hadFocus && FGrid && FGrid->HandleAllocated()) vcl::SetFocus(FGrid->Handle());
}

bool TQvInplaceEdit::Move(const TRect& ALoc) {
  StopChangeTimer();
  CloseUp(false);
  if (TQvRollComboEditPopup* popup = dynamic_cast<TQvRollComboEditPopup*>(FPopup)) {
    if (popup->Visible()) popup->Hide();
    popup->UpdateWhisperer(u"", nullptr);
  }
  FLastText = String(1, u'\x01');
  FIsFocusing = false;
  if (ALoc.IsEmpty()) {
    Hide();
    return true;
  }
  // Moved over the same cell (the grid resized, its gap changed), the editor keeps the text typed
  // and not yet written; only a new cell reads its contents.
  if ((!FGrid || !FGrid->FEditTextModified || FContentsColumn != FGrid->FSelectedColumn) && !UpdateContents())
    return false;
  HandleNeeded();
  SetBoundsRect(ALoc);
  SetVisible(true);
  UpdateEditMargins();
  UpdateEditRect();
  Invalidate();
  if (FGrid && FGrid->HandleAllocated() && GetFocus() == FGrid->Handle()) vcl::SetFocus(Handle());
  return true;
}

void TQvInplaceEdit::UpdateEditRect() {
  if (!HandleAllocated()) return;
  const TRect client = ClientRect();
  const qcl::TQCLEditButton* button = Button();
  const Integer right = button && button->Visible() ? button->Width() + 1 : 2;
  Canvas()->Font()->Assign(*Font());
  const Integer textHeight = Canvas()->TextHeight(u"Wg");
  const Integer top = std::max<Integer>(0, (client.Height() - textHeight) / 2);
  TRect r{client.Left + 2, top, std::max<Integer>(client.Left + 2, client.Right - right), top + textHeight};
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  Perform(EM_SCROLLCARET, 0, 0);
}

void TQvInplaceEdit::CreateParams(TCreateParams& Params) {
  qcl::TQCLEdit::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
}

void TQvInplaceEdit::Invalidate() {
  if (!HandleAllocated()) return;
  ValidateRect(Handle(), nullptr);
  InvalidateRect(Handle(), nullptr, true);
  if (FGrid && FGrid->HandleAllocated()) {
    const TRect area{Left(), Top(), Left() + Width(), Top() + Height()};
    ValidateRect(FGrid->Handle(), &area);
    InvalidateRect(FGrid->Handle(), &area, false);
  }
}

void TQvInplaceEdit::SetFocus() {
  if (HandleAllocated() && IsWindowVisible(Handle())) vcl::SetFocus(Handle());
  if (FGrid) FGrid->RepaintGrid();
}

bool TQvInplaceEdit::UpdateContents() {
  TQvMultiGridCustomColumn* column = FGrid ? FGrid->FSelectedColumn : nullptr;
  FContentsColumn = column;
  TQvEditStyle style = esSimple;
  if (column) {
    switch (column->ButtonStyle()) {
      case cbsEllipsis: style = esEllipsis; break;
      case cbsNone: style = esSimple; break;
      case cbsAuto:
        style = column->Kind() == ckLookup || column->Kind() == ckCombo ? esPickList
                : column->Kind() == ckUser                              ? esEllipsis
                : column->Kind() == ckText && !LookupKeyFields(column).empty() ? esDataList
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
    FDecimalPlaces = 0;
    return true;
  }
  {
    // The mask of the new cell, put over the text of the cell left, is no typing: written back as the
    // editor's text, that text would come back into the new cell.
    FBlock = true;
    TScopeExit unblock([&] { FBlock = false; });
    SetEditMask(column->GetEditMask());
  }
  String text;
  if (!FGrid->GetEditText(text)) return false;  // the column's handler closed the form, with this editor
  FGrid->FEditText = text;
  InitValue(text);
  FDecimalPlaces = 0;
  // A numeric-time cell holds a duration text, not a number with decimal places.
  auto* f = dynamic_cast<TFloatField*>(column->Field());
  if (f && !dynamic_cast<TQvMultiGridNumericTimeColumn*>(column))
    FDecimalPlaces = static_cast<Byte>(std::clamp<Integer>(CellDecimalPlaces(column, f), 0, 255));
  SetMaxLength(column->GetEditLimit());
  return true;
}

Integer TQvInplaceEdit::CellDecimalPlaces(TQvMultiGridCustomColumn* AColumn, TFloatField* AField) {
  Integer places = AField->Precision();
  TDataSet* data = FGrid->DataSet();
  if (FGrid->OnGetCellDecimalPlaces) {
    FGrid->OnGetCellDecimalPlaces(this, AColumn, places);
  } else if (auto* objects = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(data)) {
    if (IPtr<business::IQvBusinessObject> current = objects->CurrentObject())
      if (IPtr<business::IQvFieldInfo> info = business::CFxBOExt::FindFieldInfo(current, AColumn->FieldName()))
        places = info->GetPrecision();
  } else if (auto* memory = dynamic_cast<cmpl::TQvMemoryDataset*>(data); memory && memory->OnGetFieldPrecision) {
    Byte precision = 0;
    if (memory->OnGetFieldPrecision(memory, AField, precision)) places = precision;
  }
  return places;
}

bool TQvInplaceEdit::ColumnDataChanged(TQvMultiGridCustomColumn* AColumn) {
  if (!FGrid || !AColumn || AColumn != FGrid->FSelectedColumn || !FGrid->FEditMode || FGrid->FInPlaceEditUpdating ||
      FGrid->FEditTextModified || !EditorVisible())
    return true;
  return UpdateContents();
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
  FWasCtrlSpace = (mods & ssCtrl) && Key == VK_SPACE;
  if (!FGrid) {
    TQCLEdit::KeyDown(Key, Shift);
    return;
  }
  if (FGrid->FSelectedColumn && FGrid->FSelectedColumn->EditorKeyDown(Key, Shift)) {
    Key = 0;
    return;
  }
  if (DropDownKeys(Key, Shift)) return;
  if (Key == VK_RETURN && mods == ssCtrl && FEditStyle == esEllipsis) {
    const TComponentWatch<TQvInplaceEdit> self(this);  // the action may close the form
    FGrid->EditButtonClick();
    if (self) RemovePendingChar();
    Key = 0;
    return;
  }
  FKey = Key;
  // The grid's OnKeyDown, and what the grid does with a key sent on, may close the form, with this
  // editor: the key then ends there.
  const TComponentWatch<TQvInplaceEdit> self(this);
  if (mods == (ssShift | ssAlt) && (Key == VK_LEFT || Key == VK_RIGHT)) {
    SendToGrid(Key, Shift);
    if (self) RemovePendingChar();
    return;
  }
  const Integer length = static_cast<Integer>(Text().size());
  const Integer selStart = SelStart(), selEnd = SelStart() + SelLength();
  const bool allSelected = length > 0 && selStart == 0 && selEnd == length;
  // Whether the editor is still there after the grid's event.
  auto gridEvent = [&] {
    if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
    return static_cast<bool>(self);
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
        if (!gridEvent()) return;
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
        if (self) RemovePendingChar();
        return;
      }
      break;
    case u'F': SendToGrid(Key, Shift); break;
    case VK_F2:
      if (gridEvent() && Key == VK_F2) Deselect();
      return;
    default: break;
  }
  if (Key == 0 || !self) return;
  if (gridEvent() && Key != 0) TQCLEdit::KeyDown(Key, Shift);
}

void TQvInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  if (FGrid) FGrid->KeyUp(Key, Shift);
}

void TQvInplaceEdit::KeyPress(Char& Key) {
  if (!FGrid) {
    TQCLEdit::KeyPress(Key);
    return;
  }
  if (FListVisible && Key != VK_RETURN && Key != VK_ESCAPE) {
    // A dropped list searches what is typed.
    FActiveList->KeyPress(Key);
    Key = 0;
    return;
  }
  if (FGrid->FSelectedColumn && FGrid->FSelectedColumn->EditorKeyPress(Key)) {
    Key = 0;
    return;
  }
  if (Key == u' ' && FWasCtrlSpace) {
    Key = 0;
    return;
  }
  if (Key >= u' ') FKey = 0;
  TField* field = FGrid->FSelectedColumn ? FGrid->FSelectedColumn->Field() : nullptr;
  if (HasDecimals(field)) qcl::CFxNumEditKeyFunc::CorrectDecimalSeparator(Key, qrl::QRLFormatSettings::New());
  if (IsNumberField(field)) qcl::CFxNumEditKeyFunc::CorrectCzechCharAsNumber(Key);
  const TComponentWatch<TQvInplaceEdit> self(this);  // the grid's OnKeyPress may close the form
  FGrid->KeyPress(Key);
  if (!self) return;
  if (Key >= u' ' && (!FGrid->CanEditAcceptKey(Key) || !IsValidChar(Key))) {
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
      if (!UpdateContents()) return;  // the column's handler closed the form, with this editor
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
  // A float cell is checked by its decimal places; an integer cell has none but is bounded as well.
  TQvMultiGridCustomColumn* selected = FGrid ? FGrid->FSelectedColumn : nullptr;
  const bool boundedInteger = FDecimalPlaces == 0 && selected && FGrid->OnGetBoundaryValues &&
                              dynamic_cast<TIntegerField*>(selected->Field());
  if (FDecimalPlaces == 0 && !boundedInteger) return true;
  const TFormatSettings fs = qrl::QRLFormatSettings::New();
  String text = Text();
  const Integer start = std::clamp<Integer>(SelStart(), 0, static_cast<Integer>(text.size()));
  text.replace(static_cast<size_t>(start), static_cast<size_t>(SelLength()), String(1, AKey));
  text = NormalizeNumberText(text);
  const size_t sep = text.find(fs.DecimalSeparator);
  if (sep != String::npos) {
    size_t end = text.find_first_of(u"Ee", sep);
    if (end == String::npos) end = text.size();
    if (end - sep - 1 > FDecimalPlaces) return false;
  }
  Extended value = 0;
  // A sign alone, or a number still missing its exponent's digits, is a text on its way.
  if (text == u"-0" || text == u"+" || text.back() == u'E' || text.back() == u'e' || text.back() == fs.DecimalSeparator)
    return true;
  if (!core::TextToFloatWithSeparator(text, value, &fs.DecimalSeparator)) return false;
  Extended low = 0, high = 0;
  Integer places = 0;
  if (!CellBounds(low, high, places) || qrl::QRLFloat::Between(low, value, high, places)) return true;
  // A number short of the bounds may still come into them as digits follow (5 on its way to 50
  // between 10 and 100, -5 to -50 between -100 and -10): the whole number is checked when it is
  // written. One beyond them on the side further digits take it to is refused.
  return value >= 0 ? value < low : value > high;
}

bool TQvInplaceEdit::CellBounds(Extended& ALow, Extended& AHigh, Integer& APlaces) {
  TQvMultiGridCustomColumn* column = FGrid ? FGrid->FSelectedColumn : nullptr;
  if (!column || !FGrid->OnGetBoundaryValues) return false;
  ALow = 0;
  AHigh = 0;
  FGrid->OnGetBoundaryValues(this, column, ALow, AHigh);
  // Bounds given the wrong way round bound nothing (they would fail every key).
  if (!column || ALow > AHigh) return false;
  TField* field = column->Field();
  APlaces = FDecimalPlaces;
  if (dynamic_cast<TFloatField*>(field) && !dynamic_cast<TQvMultiGridNumericTimeColumn*>(column)) return true;
  APlaces = 0;
  return dynamic_cast<TIntegerField*>(field) != nullptr;
}

bool TQvInplaceEdit::TextWithinBounds(const String& AText) {
  Extended low = 0, high = 0, value = 0;
  Integer places = 0;
  if (Trim(AText).empty() || !CellBounds(low, high, places)) return true;
  const TFormatSettings fs = qrl::QRLFormatSettings::New();
  if (!core::TextToFloatWithSeparator(NormalizeNumberText(AText), value, &fs.DecimalSeparator)) return true;
  return qrl::QRLFloat::Between(low, value, high, places);
}

void TQvInplaceEdit::BeforePaste() {
  if (!EditCanModify()) vcl::Abort();
}
void TQvInplaceEdit::BeforeCut() { BeforePaste(); }
void TQvInplaceEdit::BeforeUndo() { BeforePaste(); }
void TQvInplaceEdit::BeforeClear() { BeforePaste(); }

bool TQvInplaceEdit::EditCanModify() { return FGrid ? FGrid->CanEditModify() : TQCLEdit::EditCanModify(); }

void TQvInplaceEdit::DblClick() {
  if (FGrid) FGrid->DblClick();
}

void TQvInplaceEdit::DoDefaultButtonClick() {
  if (FActiveList) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    return;
  }
  if (RollColumn()) PopupCloseUp(true);
  if (FGrid) FGrid->EditButtonClick();
}

// ---- suggestions of roll columns ----------------------------------------------------------------------

TQvMultiGridCustomRollColumn* TQvInplaceEdit::RollColumn() const {
  if (!FGrid || FEditStyle != esEllipsis) return nullptr;
  return dynamic_cast<TQvMultiGridCustomRollColumn*>(FGrid->FSelectedColumn);
}

qcl::TQCLPopupWindow* TQvInplaceEdit::CreatePopup() {
  TQvMultiGridCustomRollColumn* column = RollColumn();
  auto roll = column ? column->Roll() : nullptr;
  if (!roll || !roll->HasWhisperer()) return nullptr;
  auto* popup = new TQvRollComboEditPopup(this);
  popup->SetOnSetTextToEditEvent(TQvOnSetTextToEditEvent(this, &TQvInplaceEdit::SetTextFromPopup));
  return popup;
}

TQvRollComboEditPopup* TQvInplaceEdit::SuggestionPopup() { return dynamic_cast<TQvRollComboEditPopup*>(GetPopup()); }

void TQvInplaceEdit::SetTextFromPopup(TObject*, const String& AText) {
  SetText(AText);
  SetSelLength(0);
  SetSelStart(static_cast<Integer>(Text().size()));
}

IPtr<business::IQvBusinessObject> TQvInplaceEdit::GridDataObject() const {
  if (auto* data = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(FGrid ? FGrid->DataSet() : nullptr))
    return data->CurrentObject();
  return nullptr;
}

void TQvInplaceEdit::SuggestionStep() {
  TQvMultiGridCustomRollColumn* column = RollColumn();
  auto roll = column ? column->Roll() : nullptr;
  if (!roll || !roll->HasWhisperer()) return;
  TQvRollComboEditPopup* popup = SuggestionPopup();
  if (!popup || !Enabled() || !Visible() || ReadOnly() || FDisableWhispererWindowUpdate) return;
  if (Trim(Text()).empty()) {
    StopChangeTimer();
    PopupCloseUp(false);
    return;
  }
  if (!popup->Visible()) {
    popup->SetOnGetRollEvent(dynsql::TQvOnGetRollEvent(column, &TQvMultiGridCustomRollColumn::Roll));
    core::TQvParameters params;
    column->FillParams(&params, dynsql::vkFindPart);
    column->BeforeValidate(&params, dynsql::vkFindPart);
    roll->ConfigWhisperer(params.ParamAsString(u"_TextField", u""), &params);
  }
  StartChangeTimer();
}

void TQvInplaceEdit::StartChangeTimer() {
  if (TQvRollComboEditPopup* popup = SuggestionPopup()) popup->StartUpdateWhisperer();
  if (!FChangeTimer) {
    FChangeTimer = new TTimer(this);
    FChangeTimer->OnTimer = TNotifyEvent(this, &TQvInplaceEdit::ProcessChangeTimer);
  }
  FChangeTimer->SetEnabled(false);
  FChangeTimer->SetInterval(static_cast<Cardinal>(std::max<Integer>(DelayToShowWhisperer(), 1)));
  FChangeTimer->SetEnabled(true);
}

void TQvInplaceEdit::StopChangeTimer() {
  if (FChangeTimer) {
    TTimer* timer = FChangeTimer;
    FChangeTimer = nullptr;
    timer->SetEnabled(false);
    timer->Free();
  }
  if (TQvRollComboEditPopup* popup = dynamic_cast<TQvRollComboEditPopup*>(FPopup)) popup->StopUpdateWhisperer();
}

bool TQvInplaceEdit::SuggestionPending() const { return FChangeTimer && FChangeTimer->Enabled(); }

void TQvInplaceEdit::ProcessChangeTimer(TObject* Sender) {
  auto profiled = FProfiling.Enter(ClassName(), u"ProcessChangeTimer");
  StopChangeTimer();
  TQvRollComboEditPopup* popup = SuggestionPopup();
  if (!popup) return;
  if (popup->UpdateWhisperer(Text(), GridDataObject())) {
    // Asked directly (a key that cannot wait for the pause), a lone suggestion is taken at once.
    if (Sender == nullptr && popup->ItemCount() == 1)
      PopupCloseUp(true);
    else
      PopupDropDown(false);
  } else {
    PopupCloseUp(false);
  }
}

bool TQvInplaceEdit::GetPopupVisible() {
  if (FEditStyle == esPickList || FEditStyle == esDataList) return FListVisible;
  if (RollColumn()) return TQCLEdit::GetPopupVisible();
  return false;
}

void TQvInplaceEdit::PopupDropDown(bool ADisableEdit) {
  if (FEditStyle == esPickList || FEditStyle == esDataList) DropDown();
  else if (RollColumn()) TQCLEdit::PopupDropDown(ADisableEdit);
  else if (FGrid) FGrid->EditButtonClick();
}

void TQvInplaceEdit::PopupCloseUp(bool AAccept) {
  TQvMultiGridCustomRollColumn* column = RollColumn();
  if (!column) {
    CloseUp(AAccept);
    return;
  }
  if (TQCLEdit::GetPopupVisible() && !SuggestionPending()) {
    TQCLEdit::PopupCloseUp(AAccept);
    return;
  }
  // A search still waits: the drop-down shows an older list, so the roll is asked afresh.
  StopChangeTimer();
  if (TQCLEdit::GetPopupVisible()) FPopup->Hide();
  if (!AAccept || !FGrid->EditTextModified() || !EditCanModify()) return;
  auto roll = column->Roll();
  if (!roll || Trim(Text()).empty()) return;
  auto items = roll->GetWhispererItems(Text(), true, GridDataObject());
  if (!items) return;
  items->First();
  if (!items->Eof()) ApplySuggestion(items->GetItem());
}

void TQvInplaceEdit::ApplyPopupValue() {
  IPtr<dynsql::IQvWhispererItem> item;
  if (FPopup) Supports(FPopup->GetValue().get(), item);
  if (item) ApplySuggestion(item);
}

void TQvInplaceEdit::ApplySuggestion(const IPtr<dynsql::IQvWhispererItem>& AItem) {
  TQvMultiGridCustomRollColumn* column = RollColumn();
  if (!column || !AItem || core::IsEmptyOID(AItem->GetID()) || FListVisible) return;
  TField* field = column->Field();
  if (!field) return;
  // The dataset's and the field's handlers may close the form for good, with this editor.
  if (!Survives(this, [&] {
        field->DataSet()->Edit();
        field->SetAsString(AItem->GetID());
      }))
    return;
  FGrid->FSuspendedEditMode = false;
  String text;
  if (!FGrid->GetEditText(text)) return;  // the column's handler closed the form, with this editor
  if (Trim(text).empty()) {
    FGrid->FEditTextModified = false;
  } else {
    FGrid->SetEditText(column, text);
    if (!FGrid->WriteEditText()) return;
    InitValue(text);
  }
  Invalidate();
}

// ---- text changes: completion and number grouping -------------------------------------------------

void TQvInplaceEdit::Change() {
  TQCLEdit::Change();
  if (FBlock || !FGrid) return;
  TQvMultiGridCustomColumn* column = FGrid->FSelectedColumn;
  // The column's OnChangeEvent may close the form for good, with this editor; it may also free the
  // column alone (the columns made anew): the text then belongs to no column.
  if (column) {
    const TComponentWatch<TQvMultiGridCustomColumn> changed(column);
    if (!Survives(this, [&] { column->Change(); })) return;
    if (!changed) return;
  }
  if (column && (column->CompleteEnabled() || column->Kind() == ckLookup) && Text() != FLastText && RollColumn()) {
    SuggestionStep();
  } else if (column && (column->CompleteEnabled() || column->Kind() == ckLookup) && Text() != FLastText) {
    if (FKey == VK_BACK || FKey == VK_DELETE) {
      FLastText = Text();
    } else if (!Text().empty()) {
      const String typed = Text();
      String completed = typed;
      // The column's validation hooks may close the form for good, with this editor.
      bool found = false;
      if (!Survives(this, [&] { found = column->Complete(completed); })) return;
      if (found) {
        FBlock = true;
        TScopeExit unblock([&] { FBlock = false; });
        SetText(completed);
        SetSelStart(static_cast<Integer>(typed.size()));
        SetSelLength(static_cast<Integer>(completed.size()) - static_cast<Integer>(typed.size()));
      }
      FLastText = typed;
    }
  }
  // A duration's picture ("hh:mm:ss,ff") is no number to group.
  if (column && column->Kind() != ckLookup && !dynamic_cast<TQvMultiGridNumericTimeColumn*>(column) && !FFormatting)
    RegroupNumber();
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
  FBlock = true;
  TScopeExit done([&] {
    FFormatting = false;
    FBlock = false;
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
  // The column's or the grid's action may close the form, with this editor.
  const TComponentWatch<TQvInplaceEdit> self(this);
  if (FGrid->FSelectedColumn && FGrid->FSelectedColumn->EditorKeyDown(key, KeyboardShiftState())) {
    if (self) RemovePendingChar();
    M.Result = 1;
    return;
  }
  if (DropDownKeys(key, KeyboardShiftState())) {
    if (self) RemovePendingChar();
    M.Result = 1;
    return;
  }
  M.Result = FGrid->Perform(CM_CHILDKEY, M.WParam, M.LParam);
}

void TQvInplaceEdit::WMGetDlgCode(TMessage& M) {
  Inherited<TQCLEdit>(M);
  M.Result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
}

void TQvInplaceEdit::WndProc(TMessage& M) {
  if (M.Msg != WM_SETFOCUS || !FGrid) {
    TQCLEdit::WndProc(M);
    return;
  }
  TCustomForm* form = GetParentForm(this);
  if (!form || form->SetFocusedControl(FGrid)) Dispatch(M);
}

void TQvInplaceEdit::WMSetFocus(TMessage& M) {
  Inherited<TQCLEdit>(M);
  FIsFocusing = true;
}

void TQvInplaceEdit::WMLButtonUp(TMessage& M) {
  Inherited<TQCLEdit>(M);
  if (!FIsFocusing) return;
  FIsFocusing = false;
  SelectAll();
}

void TQvInplaceEdit::CMCancelMode(TMessage& M) {
  Inherited<TQCLEdit>(M);
  if (FGrid && FGrid->FSelectedColumn) FGrid->FSelectedColumn->CancelMode(reinterpret_cast<TControl*>(M.LParam));
}

void TQvInplaceEdit::ResetColors(bool AUseTransparent) {
  if (!AUseTransparent) {
    InitButtonColors();
  } else {
    FEditButtonNormalColor = clFuchsia;
    FEditButtonDisabledColor = clFuchsia;
    FEditButtonHotColor = clFuchsia;
  }
  Button()->Glyph()->Invalidate();
}

void TQvInplaceEdit::WMKillFocus(TMessage& M) {
  StopChangeTimer();
  if (FGrid && FGrid->FSelectedColumn) FGrid->FSelectedColumn->CloseUp();
  CloseUp(false);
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

// ---- the unit ------------------------------------------------------------------------------------

namespace {

int gMultiGridUnitStarts = 0;

std::vector<TClass> MultiGridClasses() {
  return {TQvMultiGrid::StaticClass(),           TQvMultiGridColumn::StaticClass(),
          TQvMultiGridRollColumn::StaticClass(), TQvMultiGridObjectRollColumn::StaticClass(),
          TQvMultiGridBooleanColumn::StaticClass(), TQvMultiGridLookupColumn::StaticClass(),
          TQvMultiGridDateColumn::StaticClass(), TQvMultiGridNumericTimeColumn::StaticClass()};
}

}  // namespace

void InitializeQvMultiGridUnit() {
  if (gMultiGridUnitStarts++ > 0) return;
  for (TClass cls : MultiGridClasses()) RegisterClass(cls);
  TStyleManager::RegisterStyleHook(TQvInplaceEdit::StaticClass(), &MakeStyleHook<TQvInplaceEditStyleHook>);
  // The grid scrolls like the platform's other grids under a custom style.
  TStyleManager::RegisterStyleHook(TQvMultiGrid::StaticClass(), &MakeStyleHook<qcl::TQCLScrollingStyleHook>);
}

void FinalizeQvMultiGridUnit() {
  if (gMultiGridUnitStarts == 0 || --gMultiGridUnitStarts > 0) return;
  TStyleManager::UnRegisterStyleHook(TQvMultiGrid::StaticClass(), &MakeStyleHook<qcl::TQCLScrollingStyleHook>);
  TStyleManager::UnRegisterStyleHook(TQvInplaceEdit::StaticClass(), &MakeStyleHook<TQvInplaceEditStyleHook>);
  for (TClass cls : MultiGridClasses()) UnRegisterClass(cls);
}

}  // namespace businessui
