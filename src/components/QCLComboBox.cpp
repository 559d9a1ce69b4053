// The component library's combo box and its style hook.
#include "components/QCLComboBox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/DropDownBounds.h"
#include "components/HelperTComponent.h"
#include "components/ImageListACe.h"
#include "components/QCLEdit.h"
#include "components/QvEdit.h"
#include "datasets/DBFields.h"
#include "project/ZefaStylesACe.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/StdButtons.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::String;
using vcl::TMessage;

namespace {

constexpr bool IsHighSurrogate(vcl::Char C) noexcept { return C >= 0xD800 && C <= 0xDBFF; }
constexpr bool IsLowSurrogate(vcl::Char C) noexcept { return C >= 0xDC00 && C <= 0xDFFF; }

/// The low half of a surrogate pair when the next message waiting for AWindow is a WM_CHAR
/// carrying it; 0 otherwise. The message stays queued.
vcl::Char WaitingLowSurrogate(vcl::HWND AWindow) {
  vcl::TMsg next{};
  if (!AWindow || !vcl::PeekMessage(next, AWindow, 0, 0, false) || next.message != vcl::WM_CHAR) return 0;
  const auto low = static_cast<vcl::Char>(next.wParam);
  return IsLowSurrogate(low) ? low : 0;
}

/// Takes the waiting WM_CHAR of AWindow out of the queue (its character was used with the one before).
void DropWaitingChar(vcl::HWND AWindow) {
  vcl::TMsg taken{};
  vcl::PeekMessage(taken, AWindow, vcl::WM_CHAR, vcl::WM_CHAR, true);
}

/// The list of a box: for the drop-down styles a top-level window of its own over everything,
/// that never takes the activation, where a click on an item hands it to the box; for csSimple a
/// child of the box below its edit part, where a press takes the item and the focus stays with
/// the box. The box draws the items of an owner-drawn box and answers their heights.
class TQCLComboBoxList : public vcl::TCustomListBox {
  VCL_CLASS(TQCLComboBoxList, vcl::TCustomListBox)
 public:
  /// Not owned by the box as a component: the box frees it itself, before its link goes.
  TQCLComboBoxList(TQCLCustComboBox* ABox, bool ASimple) : vcl::TCustomListBox(nullptr), FBox(ABox), FSimple(ASimple) {
    SetVisible(ASimple);
    SetTabStop(false);
  }
  using vcl::TCustomListBox::Canvas;
  /// The list of a csSimple box (not a drop-down list).
  bool Simple() const noexcept { return FSimple; }

 protected:
  void CreateParams(vcl::TCreateParams& P) override {
    vcl::TCustomListBox::CreateParams(P);
    // Reading from right to left, the scroll bar stands on the left.
    if (FBox->RightToLeft()) P.ExStyle |= vcl::WS_EX_LEFTSCROLLBAR;
    if (FSimple) return;
    P.Style = (P.Style & ~vcl::WS_CHILD) | vcl::WS_POPUP | vcl::WS_BORDER;
    P.ExStyle = (P.ExStyle & vcl::WS_EX_LEFTSCROLLBAR) | vcl::WS_EX_TOOLWINDOW | vcl::WS_EX_TOPMOST;
    P.WndParent = 0;
  }
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override {
    if (!FSimple || Button != vcl::mbLeft) {
      vcl::TCustomListBox::MouseDown(Button, Shift, X, Y);
      return;
    }
    // The press may close the form for good (see SimpleListPress), with the box and this list.
    if (!vcl::Survives(this, [&] { FBox->SimpleListPress(ItemAtPos({X, Y}), (Shift & vcl::ssDouble) != 0); })) return;
    vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override {
    // A csSimple box's list selects by presses only.
    if (FSimple) vcl::TCustomControl::MouseMove(Shift, X, Y);
    else vcl::TCustomListBox::MouseMove(Shift, X, Y);
  }
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override {
    vcl::TCustomListBox::MouseUp(Button, Shift, X, Y);
    if (!FSimple && Button == vcl::mbLeft) FBox->CloseUp(X >= 0 && Y >= 0 && X < Width() && Y < Height());
  }
  /// The wheel scrolls the list by one item a notch.
  bool DoMouseWheelDown(vcl::TShiftState, vcl::TPoint) override {
    SetTopIndex(TopIndex() + 1);
    return true;
  }
  bool DoMouseWheelUp(vcl::TShiftState, vcl::TPoint) override {
    SetTopIndex(TopIndex() - 1);
    return true;
  }
  void DrawItem(Integer AIndex, const vcl::TRect& ARect, bool ASelected) override {
    // Reading from right to left, the box draws the items too: their text stands on the right.
    if (TQCLCustComboBox::IsOwnerDraw(FBox->Style()) || FBox->RightToLeft())
      FBox->DrawListItem(*Canvas(), AIndex, ARect, ASelected ? odSelected | odFocused : 0);
    else vcl::TCustomListBox::DrawItem(AIndex, ARect, ASelected);
  }
  Integer ItemHeightOf(Integer AIndex) override { return FBox->ItemHeightOf(AIndex); }
  /// Under a custom style the box's hook sees the list's messages first and paints over its bar.
  void WndProc(TMessage& M) override {
    auto* hook = CustomStyleInForce() ? vcl::TStyleManager::HookOf<TQCLCustComboBoxStyleHook>(FBox) : nullptr;
    if (hook && hook->ListMessage(*this, M)) return;
    vcl::TCustomListBox::WndProc(M);
    if (hook && M.Msg == vcl::WM_NCPAINT && M.LParam) hook->PaintListScrollBar(*this, *reinterpret_cast<vcl::TCanvas*>(M.LParam));
  }

 private:
  TQCLCustComboBox* FBox;
  bool FSimple;
};

/// The edit part of a csDropDown box: a borderless edit inside the box that hands the box's keys,
/// typed characters, text changes and clipboard messages to the box.
class TQCLComboEditPart : public vcl::TCustomEdit {
  VCL_CLASS(TQCLComboEditPart, vcl::TCustomEdit)
 public:
  /// Not owned by the box as a component: the box frees it itself, before its link goes.
  explicit TQCLComboEditPart(TQCLCustComboBox* ABox) : vcl::TCustomEdit(nullptr), FBox(ABox) {
    SetBorderStyle(vcl::bsNone);
    SetTabStop(false);
  }
  void DefaultHandler(TMessage& M) override {
    switch (M.Msg) {
      case vcl::WM_GETDLGCODE:
        vcl::TCustomEdit::DefaultHandler(M);
        if (FBox->DroppedDown()) M.Result |= vcl::DLGC_WANTALLKEYS;
        return;
      case vcl::WM_CHAR:
        // The box's OnChange, run as the character changes the text, may close the form.
        if (vcl::Survives(FBox, [&] { vcl::TCustomEdit::DefaultHandler(M); })) FBox->EditCharTyped();
        return;
      // The focus is here, so a press elsewhere and the focus leaving are told here: the box's.
      case vcl::CM_CANCELMODE: FBox->PressedElsewhere(reinterpret_cast<vcl::TControl*>(M.LParam)); return;
      case vcl::WM_KILLFOCUS:
        if (vcl::Survives(FBox, [&] { vcl::TCustomEdit::DefaultHandler(M); }))
          FBox->FocusGoneTo(static_cast<vcl::HWND>(M.WParam));
        return;
      case vcl::WM_CUT:
      case vcl::WM_PASTE:
      case vcl::WM_CLEAR:
      case vcl::WM_UNDO: {
        const String before = Text();
        // Asking whether the text may change puts the record into edit, whose events may close
        // the form, with the box.
        if (vcl::Survives(FBox, [&] { vcl::TCustomEdit::DefaultHandler(M); })) FBox->EditClipboard(M.Msg, before);
        return;
      }
      default: vcl::TCustomEdit::DefaultHandler(M);
    }
  }

 protected:
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override {
    vcl::TCustomEdit::KeyDown(Key, Shift);
    if (Key != 0 && FBox->EditKeyDown(Key, Shift)) Key = 0;
    if (Key == vcl::VK_DELETE && (Shift & (vcl::ssShift | vcl::ssCtrl)) == 0) SelectWholePair(false);
  }
  void KeyPress(vcl::Char& Key) override {
    // The box's events, run as the key completes an item or puts the record into edit, may close
    // the form, with the box and this part.
    if (!vcl::Survives(this, [&] { vcl::TCustomEdit::KeyPress(Key); })) return;
    if (Key != 0 && !vcl::Survives(this, [&] { FBox->EditKeyPress(Key); })) return;
    if (Key == vcl::VK_BACK) SelectWholePair(true);
  }
  void Change() override {
    vcl::TCustomEdit::Change();
    FBox->EditChanged();
  }
  bool EditCanModify() override { return FBox->EditAllowed(); }

 private:
  TQCLCustComboBox* FBox;

  /// Without a selection, selects the surrogate pair before (ABackward) or after the caret, so
  /// that Backspace or Delete removes the character whole and never leaves half of it.
  void SelectWholePair(bool ABackward) {
    if (SelLength() != 0) return;
    const String t = Text();
    const Integer at = SelStart(), n = static_cast<Integer>(t.size());
    const Integer first = ABackward ? at - 2 : at;
    if (first < 0 || first + 1 >= n) return;
    if (!IsHighSurrogate(t[static_cast<size_t>(first)]) || !IsLowSurrogate(t[static_cast<size_t>(first + 1)])) return;
    SetSelStart(first);
    SetSelLength(2);
  }
};

/// The WParam of a WM_MOUSEWHEEL turning by ADelta with no keys held.
vcl::WPARAM WheelWParam(Integer ADelta) {
  return static_cast<vcl::WPARAM>(static_cast<vcl::Word>(static_cast<int16_t>(ADelta))) << 16;
}

bool DataSetEditing(vcl::TDataLink* ALink) {
  vcl::TDataSet* ds = ALink->DataSet();
  if (!ds) return false;
  const vcl::TDataSetState st = ds->State();
  return st == vcl::dsEdit || st == vcl::dsInsert || st == vcl::dsSetKey;
}

}  // namespace

// ---- TQCLCustComboBox ------------------------------------------------------------------------------

TQCLCustComboBox::TQCLCustComboBox(vcl::TComponent* AOwner)
    : vcl::TCustomControl(AOwner),
      FItems(std::make_unique<vcl::TStringList>()),
      FValues(std::make_unique<vcl::TStringList>()) {
  PublishDataBinding<TQCLCustComboBox>(&TQCLCustComboBox::DataField, &TQCLCustComboBox::SetDataField,
                                       &TQCLCustComboBox::ReadOnly, &TQCLCustComboBox::SetReadOnly);
  SetControlStyle(ControlStyle() | vcl::csReplicatable);
  SetBounds(0, 0, 145, 21);
  SetColor(vcl::clWindow);
  SetTabStop(true);
  FItems->SetDuplicates(vcl::dupAccept);  // a sorted box keeps equal items, as an unsorted one does
  FItems->OnChange = vcl::TNotifyEvent(this, &TQCLCustComboBox::ItemsChange);
  FValues->OnChange = vcl::TNotifyEvent(this, &TQCLCustComboBox::ValuesChange);
  // The edit part joins the box's window when the box has one (see CreateWnd).
  FEdit = new TQCLComboEditPart(this);
}

TQCLCustComboBox::~TQCLCustComboBox() {
  // A box going away tells nobody about its values any more.
  OnValueChanged = {};
  OnChange = {};
  if (vcl::TCustomEdit* edit = FEdit) {
    FEdit = nullptr;
    edit->Free();
  }
  if (vcl::TCustomListBox* list = FList) {
    FList = nullptr;
    list->Free();
  }
  FValues->OnChange = {};
  FItems->OnChange = {};
  if (FDataLink) FDataLink->SetDataSource(nullptr);
  FDataLink.reset();
}

String TQCLCustComboBox::Item(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ItemCount()) throw vcl::EListError(SItemIndexOutOfRange);
  return FItems->Strings(AIndex);
}

String TQCLCustComboBox::Value(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ItemCount()) throw vcl::EListError(SItemIndexOutOfRange);
  return AIndex < FValues->Count() ? FValues->Strings(AIndex) : String();
}

void TQCLCustComboBox::AddItem(vcl::StringView AText) { FItems->Add(AText); }

void TQCLCustComboBox::AddItem(vcl::StringView AText, vcl::StringView AValue) {
  const Integer at = FItems->Add(AText);
  // A sorted box puts the item where it belongs: its value goes to the same place.
  if (FItems->Sorted() && at <= FValues->Count()) FValues->Insert(at, AValue);
  else FValues->Add(AValue);
}

void TQCLCustComboBox::SetSorted(bool AValue) {
  if (AValue == Sorted()) return;
  if (AValue) SortItems();
  FItems->SetSorted(AValue);
}

void TQCLCustComboBox::ClearItems() {
  FValues->Clear();
  FItems->Clear();
  SetItemIndex(-1);
}

void TQCLCustComboBox::SortItems() {
  if (FItems->Sorted()) return;  // a sorted box holds its items in order already
  // Each item takes its object and its value along: a value left at the item's old place would stand
  // for another item, shown for the field's value and written for the item chosen.
  std::vector<Integer> order(static_cast<size_t>(ItemCount()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [this](Integer AFirst, Integer ASecond) {
    return vcl::AnsiCompareText(FItems->Strings(AFirst), FItems->Strings(ASecond)) < 0;
  });
  vcl::TStringList sorted, values;
  sorted.Assign(*FItems);  // the list's own rules (duplicates, case) go back with the lines
  sorted.Clear();
  for (const Integer i : order) {
    sorted.AddObject(FItems->Strings(i), FItems->Objects(i));
    values.Add(Value(i));
  }
  // Values beyond the items stand for none of them and stay at the end.
  for (Integer i = ItemCount(); i < FValues->Count(); ++i) values.Add(FValues->Strings(i));
  const Integer was = FItemIndex;
  const String text = was >= 0 ? FItems->Strings(was) : String();
  vcl::TObject* object = was >= 0 ? FItems->Objects(was) : nullptr;
  FItems->Assign(sorted);
  if (EnableValues()) FValues->Assign(values);
  if (IsDataLinkActive()) {
    // A bound box shows its field's value among the items in their new order.
    if (FEdit) SetIndexFromText(Text().empty() ? -1 : FItems->IndexOf(Text()));
    else {
      ShowItem(-1);
      DataChange();
    }
    return;
  }
  // An unbound box keeps its item where the sort put it.
  if (was < 0) return;
  for (Integer i = 0; i < ItemCount(); ++i)
    if (FItems->Strings(i) == text && FItems->Objects(i) == object) {
      if (FEdit) SetIndexFromText(i);
      else ShowItem(i);
      return;
    }
}

void TQCLCustComboBox::SetItemIndex(Integer AValue) {
  ShowItem(AValue);
  DoValueChanged();
}

void TQCLCustComboBox::ShowItem(Integer AValue) {
  if (AValue < 0 || AValue >= ItemCount()) AValue = -1;
  if (AValue == FItemIndex) return;
  FItemIndex = AValue;
  ShowText(AValue < 0 ? String() : Item(AValue));
  if (FStyle == csSimple && FList) FList->SetItemIndex(FItemIndex);
  Invalidate();
}

String TQCLCustComboBox::SelectedText() const { return FItemIndex < 0 ? String() : Item(FItemIndex); }

String TQCLCustComboBox::SelectedValue() const { return FItemIndex < 0 ? String() : Value(FItemIndex); }

void TQCLCustComboBox::SetSelectedValue(vcl::StringView AValue) {
  for (Integer i = 0; i < FValues->Count() && i < ItemCount(); ++i)
    if (FValues->Strings(i) == AValue) {
      SetItemIndex(i);
      return;
    }
}

void TQCLCustComboBox::SetStyle(TComboBoxStyle AValue) {
  if (FStyle != AValue) {
    if (AValue == csSimple || FStyle == csSimple) CloseUp(false);
    FStyle = AValue;
    if (HasEditPart(FStyle) && !FEdit) {
      FEdit = new TQCLComboEditPart(this);
      FEdit->SetAlignment(FRightToLeft ? vcl::taRightJustify : vcl::taLeftJustify);
      FEdit->SetMaxLength(FMaxLength);
      FEdit->SetCharCase(FCharCase);
      if (HandleAllocated()) FEdit->SetParent(this);
      ShowText(Text());
    } else if (!HasEditPart(FStyle) && FEdit) {
      vcl::TCustomEdit* edit = FEdit;
      FEdit = nullptr;
      edit->Free();
    }
    UpdateListForStyle();
    HeightsChanged();
    PlaceEditPart();
    Invalidate();
  }
  if (!FDataProtectionChangingStyle) FOrigComboBoxStyle = AValue;
}

void TQCLCustComboBox::UpdateListForStyle() {
  const bool simple = FStyle == csSimple;
  if (FList && static_cast<TQCLComboBoxList*>(FList)->Simple() != simple) {
    // The list of a csSimple box lives in the box; a dropped list is a window of its own.
    vcl::TCustomListBox* list = FList;
    FList = nullptr;
    list->Free();
  }
  if (simple && !FList) {
    FList = new TQCLComboBoxList(this, true);
    if (HandleAllocated()) FList->SetParent(this);
    FillList();
  }
}

void TQCLCustComboBox::FillList() {
  if (!FList) return;
  FList->Items()->Assign(*FItems);
  FList->Font()->Assign(*Font());
  FList->SetItemHeight(FItemHeight);
  FList->SetItemIndex(FItemIndex);
  ColorInnerParts();
}

void TQCLCustComboBox::ColorInnerParts() {
  auto* hook = CustomStyleInForce() ? vcl::TStyleManager::HookOf<TQCLCustComboBoxStyleHook>(this) : nullptr;
  // Without a style a disabled box greys its edit part as it greys its own face: the part itself
  // stays enabled, the box's state is what it shows.
  const vcl::TColor inner = hook ? hook->InnerBackColor() : Enabled() ? Color() : vcl::clBtnFace;
  const vcl::TColor innerText = hook ? hook->FontColor() : Enabled() ? Font()->Color() : vcl::clGrayText;
  for (vcl::TWinControl* part : {static_cast<vcl::TWinControl*>(FEdit), static_cast<vcl::TWinControl*>(FList)})
    if (part) {
      if (part->Color() != inner) part->SetColor(inner);
      if (part->Font()->Color() != innerText) part->Font()->SetColor(innerText);
    }
}

void TQCLCustComboBox::SetItemHeight(Integer AValue) {
  AValue = std::max<Integer>(AValue, 1);
  if (AValue == FItemHeight) return;
  FItemHeight = AValue;
  HeightsChanged();
  PlaceEditPart();
  Invalidate();
}

void TQCLCustComboBox::HeightsChanged() {
  FHeightsValid = false;
  FItemHeights.clear();
  // The list lays its items out again by the new heights.
  if (FList) {
    FList->SetItemHeight(FItemHeight);
    FList->Invalidate();
  }
}

Integer TQCLCustComboBox::ItemHeightOf(Integer AIndex) {
  if (FStyle != csOwnerDrawVariable || AIndex < 0 || AIndex >= ItemCount()) return FItemHeight;
  if (!FHeightsValid || FItemHeights.size() != static_cast<size_t>(ItemCount())) {
    // Each item is measured once; the list asks again and again while it lays out and paints.
    FHeightsValid = true;
    std::vector<Integer> heights(static_cast<size_t>(ItemCount()));
    for (Integer i = 0; i < ItemCount(); ++i) {
      Integer h = FItemHeight;
      MeasureItem(i, h);
      heights[static_cast<size_t>(i)] = std::max<Integer>(h, 1);
    }
    FItemHeights = std::move(heights);
  }
  return FItemHeights[static_cast<size_t>(AIndex)];
}

void TQCLCustComboBox::MeasureItem(Integer AIndex, Integer& AHeight) {
  if (OnMeasureItem) OnMeasureItem(this, AIndex, AHeight);
}

void TQCLCustComboBox::DrawItem(Integer AIndex, const vcl::TRect& ARect, TOwnerDrawState AState) {
  if (OnDrawItem) {
    OnDrawItem(this, AIndex, ARect, AState);
    return;
  }
  vcl::TCanvas& c = *Canvas();
  c.FillRect(ARect);
  if (AIndex < 0 || AIndex >= ItemCount()) return;
  const String text = FItems->Strings(AIndex);
  const Integer x = FRightToLeft ? ARect.Right - 2 - c.TextWidth(text) : ARect.Left + 2;
  c.TextRect(ARect, x, ARect.Top + (ARect.Height() - c.TextHeight(u"Wg")) / 2, text);
}

void TQCLCustComboBox::DrawListItem(vcl::TCanvas& ACanvas, Integer AIndex, const vcl::TRect& ARect,
                                    TOwnerDrawState AState) {
  // The handler paints on the box's canvas, as it does for the box itself.
  vcl::TCanvas& c = *Canvas();
  vcl::IPaintDevice* const own = c.Device();
  c.SetDevice(ACanvas.Device());
  // The handler may close the form for good, and the canvas goes with the box.
  const vcl::TComponentWatch<TQCLCustComboBox> self(this);
  vcl::TScopeExit restore([&] {
    if (self) c.SetDevice(own);
  });
  c.Font()->Assign(*ACanvas.Font());
  c.Brush()->Assign(*ACanvas.Brush());
  DrawItem(AIndex, ARect, AState);
}

void TQCLCustComboBox::SetMaxLength(Integer AValue) {
  FMaxLength = std::max<Integer>(AValue, 0);
  if (FEdit) FEdit->SetMaxLength(FMaxLength);
}

void TQCLCustComboBox::SetRightToLeft(bool AValue) {
  if (FRightToLeft == AValue) return;
  FRightToLeft = AValue;
  if (FEdit) FEdit->SetAlignment(FRightToLeft ? vcl::taRightJustify : vcl::taLeftJustify);
  if (FList) {
    // The list is made again with its scroll bar on the other side.
    CloseUp(false);
    vcl::TCustomListBox* list = FList;
    FList = nullptr;
    list->Free();
    UpdateListForStyle();
  }
  PlaceEditPart();
  Invalidate();
}

vcl::TRect TQCLCustComboBox::ButtonRect() {
  if (FStyle == csSimple) return {};
  constexpr Integer Button = 17;
  const vcl::TRect client = ClientRect();
  if (FRightToLeft) return {client.Left + 2, client.Top + 2, client.Left + 2 + Button, client.Bottom - 2};
  return {client.Right - 2 - Button, client.Top + 2, client.Right - 2, client.Bottom - 2};
}

void TQCLCustComboBox::SimpleListPress(Integer AIndex, bool ADouble) {
  if (!TakeFocus()) return;
  const vcl::TComponentWatch<TQCLCustComboBox> self(this);  // a handler may close the form for good
  if (AIndex >= 0) SelectByUser(AIndex);
  if (ADouble && self) DblClick();
}

void TQCLCustComboBox::SetStyleKeepingChoice(TComboBoxStyle AValue) {
  FDataProtectionChangingStyle = true;
  vcl::TScopeExit restore([this] { FDataProtectionChangingStyle = false; });
  SetStyle(AValue);
}

String TQCLCustComboBox::GetComboValue() const {
  if ((FStyle == csDropDown || FStyle == csSimple) && !EnableValues()) return const_cast<TQCLCustComboBox*>(this)->Text();
  // The index can outlive its items for a moment: a cleared list reports its change before the
  // selection is reset.
  if (FItemIndex < 0 || FItemIndex >= (EnableValues() ? FValues->Count() : FItems->Count())) return String();
  return EnableValues() ? FValues->Strings(FItemIndex) : FItems->Strings(FItemIndex);
}

void TQCLCustComboBox::SetComboValue(const String& AValue, bool AForce) {
  if (AValue == GetComboValue() && !AForce) return;
  // One value shown, one OnValueChanged, whichever steps it takes.
  if (FStyle != csDropDown) {
    Integer index = -1;
    if (!AForce && !AValue.empty()) index = EnableValues() ? FValues->IndexOf(AValue) : FItems->IndexOf(AValue);
    if (index >= ItemCount()) index = -1;
    ShowItem(index);
    Invalidate();
    if (index >= 0 || !HasEditPart(FStyle)) {
      DoValueChanged();
      return;
    }
  }
  ShowItem(AValue.empty() ? -1 : FItems->IndexOf(AValue));
  ShowText(AValue);
  Invalidate();
  DoValueChanged();
}

Integer TQCLCustComboBox::DropDownWidth() {
  if (FDroppedWidth != -1) return std::max(FDroppedWidth, Width());
  Canvas()->Font()->Assign(*Font());
  Integer w = 0;
  for (Integer i = 0; i < ItemCount(); ++i) w = std::max(w, Canvas()->TextWidth(FItems->Strings(i)));
  w += vcl::GetSystemMetrics(vcl::SM_CYVTHUMB);
  if (ItemCount() > FDropDownCount) w += vcl::GetSystemMetrics(vcl::SM_CXVSCROLL);
  return std::max(w, Width());
}

void TQCLCustComboBox::WMGetDlgCode(TMessage& M) {
  M.Result = vcl::DLGC_WANTARROWS | vcl::DLGC_WANTCHARS | (FDroppedDown ? vcl::DLGC_WANTALLKEYS : 0);
}

void TQCLCustComboBox::CMGetDataLink(TMessage& M) {
  M.Result = IsDataLinkActive() ? reinterpret_cast<vcl::LRESULT>(FDataLink.get()) : 0;
}

// A dropped list is the box's while the user stays with it: a press anywhere else, or the focus
// going to another control, form or program (or nowhere, the form hidden), closes it without its
// item, so that no list is left floating over what comes next.
void TQCLCustComboBox::PressedElsewhere(vcl::TControl* ASender) {
  const bool own = ASender && (ASender == this || ASender == FList || ContainsControl(ASender));
  if (FDroppedDown && !own) CloseUp(false);
}

void TQCLCustComboBox::FocusGoneTo(vcl::HWND ANext) {
  const auto is = [ANext](vcl::TWinControl* AControl) {
    return ANext != 0 && AControl && AControl->HandleAllocated() && AControl->Handle() == ANext;
  };
  if (FDroppedDown && !is(this) && !is(FEdit) && !is(FList)) CloseUp(false);
}

void TQCLCustComboBox::CMCancelMode(TMessage& M) { PressedElsewhere(reinterpret_cast<vcl::TControl*>(M.LParam)); }

void TQCLCustComboBox::WMKillFocus(TMessage& M) {
  // The focus leaving runs OnExit elsewhere first, which may close the form for good, with the box.
  if (vcl::Survives(this, [&] { Inherited<vcl::TCustomControl>(M); })) FocusGoneTo(static_cast<vcl::HWND>(M.WParam));
}

void TQCLCustComboBox::DropDown() {
  if (FDroppedDown || FStyle == csSimple) return;
  if (!StartEditing()) return;
  // The handler may fill the items just before the list shows them, or close the form for good.
  if (OnDropDown && !vcl::Survives(this, [&] { OnDropDown(this); })) return;
  if (FDroppedDown || ItemCount() == 0) return;
  if (!FList) FList = new TQCLComboBoxList(this, false);
  FillList();
  // However many rows DropDownCount asks for, the list stays on the monitor that holds the box (cut
  // to the room, it scrolls); reading from right to left, a wide list grows to the left of the box.
  // Item heights may be as large as they come: their sum is 64 bits wide.
  const vcl::TPoint corner = ClientToScreen({0, 0});
  const vcl::TRect box{corner.X, corner.Y, corner.X + Width(), corner.Y + Height()};
  const Integer rows = std::min<Integer>(ItemCount(), FDropDownCount);
  int64_t wanted = 4;
  for (Integer i = 0; i < rows && wanted <= INT32_MAX; ++i) wanted += ItemHeightOf(i);
  const Integer oneItem = static_cast<Integer>(std::min<int64_t>(4 + int64_t{ItemHeightOf(0)}, INT32_MAX));
  vcl::TRect at = DropDownBounds(box, DropDownWidth(), wanted, oneItem, FRightToLeft);
  // A list cut to the room scrolls although DropDownCount would show every item: its bar takes
  // room beside the items, as it does for a longer list.
  if (at.Height() < wanted && FDroppedWidth == -1 && ItemCount() <= FDropDownCount)
    at = DropDownBounds(box, DropDownWidth() + vcl::GetSystemMetrics(vcl::SM_CXVSCROLL), wanted, oneItem, FRightToLeft);
  FList->SetBounds(at.Left, at.Top, at.Width(), at.Height());
  FList->SetItemIndex(FItemIndex);
  if (auto* hook = vcl::TStyleManager::HookOf<TQCLCustComboBoxStyleHook>(this)) {
    hook->ResetList();
    hook->ListNotified();
  }
  FList->SetVisible(true);
  vcl::ShowWindow(FList->Handle(), true);
  FDroppedDown = true;
  Invalidate();
}

void TQCLCustComboBox::CloseUp(bool AAccept) {
  if (!FDroppedDown) return;
  FDroppedDown = false;
  const Integer chosen = FList->ItemIndex();
  if (auto* hook = vcl::TStyleManager::HookOf<TQCLCustComboBoxStyleHook>(this)) {
    hook->ResetList();
    hook->ListNotified();
  }
  if (FList->HandleAllocated()) vcl::ShowWindow(FList->Handle(), false);
  FList->SetVisible(false);
  Invalidate();
  // The handlers below may close the form for good: the box goes with it and nothing of it may be
  // touched afterwards.
  const vcl::TComponentWatch<TQCLCustComboBox> self(this);
  if (OnCloseUp) OnCloseUp(this);
  if (self && AAccept && chosen >= 0) SelectByUser(chosen);
  // A box that could not edit shows the field's value again.
  if (self && IsDataLinkActive() && !FDataLink->Editing()) DataChange();
}

void TQCLCustComboBox::SelectByUser(Integer AIndex) {
  if (ItemCount() == 0) return;
  AIndex = std::clamp<Integer>(AIndex, 0, ItemCount() - 1);
  if (AIndex == FItemIndex) return;
  // A hidden value ("*****") is not the user's to change, read-only or not.
  bool editing = false;
  if (!FieldAccessible() || !StartEditing(&editing) || !editing) return;
  ShowItem(AIndex);  // Change below tells OnValueChanged
  if (FDroppedDown) FList->SetItemIndex(AIndex);
  if (auto* hook = vcl::TStyleManager::HookOf<TQCLCustComboBoxStyleHook>(this)) hook->ListNotified();
  const vcl::TComponentWatch<TQCLCustComboBox> self(this);  // a handler may close the form for good
  Click();
  if (self) Select();
  if (self) Change();
}

void TQCLCustComboBox::Select() {
  if (OnSelect) OnSelect(this);
}

void TQCLCustComboBox::SetIndexFromText(Integer AIndex) {
  FItemIndex = AIndex;
  if ((FDroppedDown || FStyle == csSimple) && FList) FList->SetItemIndex(AIndex);
  Invalidate();
}

bool TQCLCustComboBox::IsValidChar(vcl::Char AKey) {
  const vcl::TField* field = IsDataLinkActive() ? Field() : nullptr;
  return DataSetAcceptsChar(!field || field->IsValidChar(AKey), FDataLink.get(), IsDataLinkActive(), AKey);
}

void TQCLCustComboBox::RefuseInvalidChar(vcl::Char& Key) {
  if (!IsDataLinkActive() || Key < u' ' || IsValidChar(Key)) return;
  vcl::MessageBeep(0);
  Key = 0;
}

void TQCLCustComboBox::DataAwareKeyPress(vcl::Char& Key) {
  if (!IsDataLinkActive()) return;
  RefuseInvalidChar(Key);
  if (Key == vcl::VK_ESCAPE) {
    FDataLink->Reset();
    if (FEdit) FEdit->SelectAll();
    Key = 0;
    return;
  }
  if ((Key == vcl::VK_BACK || Key == 22 || Key == 24 || Key >= u' ') && (!FieldAccessible() || !FDataLink->Edit()))
    Key = 0;
}

void TQCLCustComboBox::WriteTypedValue() {
  // Only a value the key changed (Change marked the link modified) is written: Escape, Enter or
  // a refused character leave the field as it is, also where the box shows a value that stands
  // for no item (whose combo value is empty).
  if (!IsDataLinkActive() || !FDataLink->Editing()) return;
  FDataLink->UpdateRecord();
}

void TQCLCustComboBox::Click() {
  if (!StartEditing()) return;
  const vcl::TComponentWatch<TQCLCustComboBox> self(this);  // OnClick may close the form for good
  vcl::TCustomControl::Click();
  if (self && IsDataLinkActive() && FDataLink->Editing()) {
    FDataLink->Modified();
    FDataLink->UpdateRecord();
  }
}

void TQCLCustComboBox::Change() {
  if (!StartEditing()) return;
  const vcl::TComponentWatch<TQCLCustComboBox> self(this);  // OnChange may close the form for good
  if (OnChange) OnChange(this);
  if (!self) return;
  if (IsDataLinkActive()) FDataLink->Modified();
  DoValueChanged();
}

void TQCLCustComboBox::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // OnKeyDown may close the form.
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::KeyDown(Key, Shift); })) return;
  if (IsDataLinkActive() && (Key == vcl::VK_BACK || (Key >= 32 && Key <= 255)) && !FDroppedDown &&
      (Shift & vcl::ssAlt) == 0 && Key != vcl::VK_F4) {
    // A hidden value counts as one the dataset refuses to edit.
    bool editing = false;
    if (FieldAccessible() && !StartEditing(&editing)) return;
    if (!editing && (Key == vcl::VK_UP || Key == vcl::VK_DOWN)) Key = 0;
  }
  const bool alt = (Shift & vcl::ssAlt) != 0;
  if (Key == vcl::VK_F4 || (alt && (Key == vcl::VK_DOWN || Key == vcl::VK_UP))) {
    if (FDroppedDown) CloseUp(true);
    else DropDown();
    Key = 0;
    return;
  }
  if ((Shift & (vcl::ssCtrl | vcl::ssAlt)) != 0) return;
  // A csSimple box pages by its list's visible items, less one, as a list box does.
  // Beyond the items a page step reaches the end anyway: limited to them, it stays in range.
  const Integer page = FStyle == csSimple && FList ? std::max<Integer>(1, FList->VisibleItemCount() - 1)
                                                  : std::min<Integer>(FDropDownCount, std::max<Integer>(ItemCount(), 1));
  if (FDroppedDown) {
    // The keys move in the list; Enter takes its item, Escape leaves the box as it was.
    const Integer at = FList->ItemIndex(), last = ItemCount() - 1;
    Integer next = at;
    switch (Key) {
      case vcl::VK_RETURN: CloseUp(true); Key = 0; return;
      case vcl::VK_ESCAPE: CloseUp(false); Key = 0; return;
      case vcl::VK_UP:
      case vcl::VK_LEFT: next = at < 0 ? 0 : at - 1; break;
      case vcl::VK_DOWN:
      case vcl::VK_RIGHT: next = at + 1; break;
      case vcl::VK_HOME: next = 0; break;
      case vcl::VK_END: next = last; break;
      case vcl::VK_PRIOR: next = at < 0 ? 0 : at - page; break;
      case vcl::VK_NEXT: next = at + page; break;
      default: return;
    }
    FList->SetItemIndex(std::clamp<Integer>(next, 0, last));
    Key = 0;
    return;
  }
  switch (Key) {
    case vcl::VK_UP:
    case vcl::VK_LEFT: SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - 1); break;
    case vcl::VK_DOWN:
    case vcl::VK_RIGHT: SelectByUser(FItemIndex + 1); break;
    case vcl::VK_HOME: SelectByUser(0); break;
    case vcl::VK_END: SelectByUser(ItemCount() - 1); break;
    case vcl::VK_PRIOR: SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - page); break;
    case vcl::VK_NEXT: SelectByUser(FItemIndex + page); break;
    default: return;
  }
  Key = 0;
}

void TQCLCustComboBox::KeyPress(vcl::Char& Key) {
  // OnKeyPress, or a handler of the item chosen, may close the form for good: nothing of the box is
  // touched then.
  const vcl::TComponentWatch<TQCLCustComboBox> self(this);
  vcl::TCustomControl::KeyPress(Key);
  if (!self) return;
  RefuseInvalidChar(Key);  // before the search can put the dataset into edit mode
  if (Key != 0) SearchByKey(Key);
  if (!self) return;
  if (Key != 0) DataAwareKeyPress(Key);
  if (Key >= u' ') {
    // A letter the search did not take steps on from the box's item to the next one beginning
    // with it, so that the same letter typed again reaches the next such item.
    const Integer next = NextItemByLetter(Key);
    if (next >= 0) SelectByUser(next);
    Key = 0;
    if (!self) return;
  }
  WriteTypedValue();
}

void TQCLCustComboBox::SearchByKey(vcl::Char& Key) {
  if (FAutoComplete) {
    const vcl::Cardinal now = vcl::WindowSystem() ? vcl::WindowSystem()->TickCount() : 0;
    if (now - FLastTime >= static_cast<vcl::Cardinal>(FAutoCompleteDelay)) FFilter.clear();
    FLastTime = now;
    if (Key == vcl::VK_BACK) {
      // A character outside the basic plane goes as a whole: both halves of its surrogate pair.
      if (!FFilter.empty() && FFilter.back() >= 0xDC00 && FFilter.back() <= 0xDFFF) FFilter.pop_back();
      if (!FFilter.empty()) FFilter.pop_back();
      Key = 0;
      Change();
      return;
    }
    if (Key == vcl::VK_TAB) {
      if (FAutoDropDown && FDroppedDown) CloseUp(false);
      return;
    }
  }
  if (Key < u' ') return;
  bool editing = false;
  if (!StartEditing(&editing)) return;
  if (!editing) {
    Key = 0;
    return;
  }
  if (FAutoComplete && FAutoDropDown && !FDroppedDown && !vcl::Survives(this, [&] { DropDown(); })) return;
  if (!FAutoComplete) return;
  // All the letters typed in quick succession search from the first item; letters that match no
  // item leave the search as it was. The first half of a surrogate pair is tried with its second
  // half when that waits behind it.
  if (IsHighSurrogate(Key) && HandleAllocated()) {
    if (const vcl::Char low = WaitingLowSurrogate(Handle())) {
      if (SelectMatchingItem(FFilter + Key + low)) {
        DropWaitingChar(Handle());
        Key = 0;
      }
      return;
    }
  }
  if (SelectMatchingItem(FFilter + Key)) Key = 0;
}

Integer TQCLCustComboBox::NextItemByLetter(vcl::Char AKey) const {
  const String letter = vcl::AnsiUpperCase(String(1, AKey));
  for (Integer step = 1; step <= ItemCount(); ++step) {
    const Integer i = (FItemIndex + step + ItemCount()) % ItemCount();
    const String text = FItems->Strings(i);
    if (!text.empty() && vcl::AnsiUpperCase(text.substr(0, 1)) == letter) return i;
  }
  return -1;
}

void TQCLCustComboBox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (!TakeFocus()) return;
  // OnMouseDown may close the form for good, with this box.
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::MouseDown(Button, Shift, X, Y); })) return;
  if (Button != vcl::mbLeft || !HasFocus() || FStyle == csSimple) return;
  if (FDroppedDown) CloseUp(false);
  else DropDown();
}

// The wheel scrolls an open list (the list's own step, or its style hook's) and otherwise selects
// the next or previous item.
bool TQCLCustComboBox::DoMouseWheelDown(vcl::TShiftState, vcl::TPoint) {
  if (FDroppedDown) FList->Perform(vcl::WM_MOUSEWHEEL, WheelWParam(-vcl::WHEEL_DELTA), 0);
  else SelectByUser(FItemIndex + 1);
  return true;
}

bool TQCLCustComboBox::DoMouseWheelUp(vcl::TShiftState, vcl::TPoint) {
  if (FDroppedDown) FList->Perform(vcl::WM_MOUSEWHEEL, WheelWParam(vcl::WHEEL_DELTA), 0);
  else SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - 1);
  return true;
}

void TQCLCustComboBox::DoEnter() {
  // Before OnEnter, which may close the form for good, with this box.
  Invalidate();
  vcl::TCustomControl::DoEnter();
}

void TQCLCustComboBox::DoExit() {
  CloseUp(false);
  if (IsDataLinkActive() && DataSetEditing(FDataLink.get()) && !ReadOnly()) {
    // A refused text keeps the focus here, selected for typing over.
    vcl::TScopeExit stay([this] {
      if (CanFocus()) SetFocus();
      if (FEdit) FEdit->SelectAll();
    });
    try {
      // The field's OnChange may close the form for good, with this box.
      if (!FDataLink->UpdateRecord()) {
        stay.Dismiss();
        return;
      }
    } catch (const vcl::EAbort&) {
    }
    stay.Dismiss();
  }
  vcl::TCustomControl::DoExit();
  Invalidate();
}

void TQCLCustComboBox::Paint() {
  const vcl::TRect client = ClientRect();
  vcl::TCanvas& c = *Canvas();
  auto* hook = CustomStyleInForce() ? vcl::TStyleManager::HookOf<TQCLCustComboBoxStyleHook>(this) : nullptr;
  vcl::TRect arrowBox;
  vcl::TColor ink = Enabled() ? vcl::clBtnText : vcl::clGrayText;
  ColorInnerParts();
  if (hook) {
    // The style's look: the hook's rounded frame on the named background, the arrow in the text
    // colour unless the hook drew the button's glyph.
    hook->RefreshColors();
    if (vcl::IPaintDevice* device = c.Device()) {
      device->SaveState();
      vcl::TScopeExit restoreClip([device] { device->RestoreState(); });
      hook->PaintFrame(c);
    }
    if (FStyle == csSimple) return;  // the edit part and the list show the rest
    arrowBox = hook->DropButtonRect();
    ink = hook->FontColor();
  } else {
    c.Brush()->SetColor(Enabled() ? Color() : vcl::clBtnFace);
    if (FStyle == csSimple) {
      // The field of the edit part; the list fills the box below it.
      const vcl::TRect field{client.Left, client.Top, client.Right, std::min(client.Bottom, client.Top + FieldHeight())};
      c.FillRect(client);
      vcl::DrawButtonFrame(c, field, true);
      return;
    }
    c.FillRect(client);
    vcl::DrawButtonFrame(c, client, true);
    // The drop-down button at the right edge (the left one reading right to left).
    arrowBox = ButtonRect();
    c.Brush()->SetColor(vcl::clBtnFace);
    c.FillRect(arrowBox);
    vcl::DrawButtonFrame(c, arrowBox, false);
  }
  if (!hook || !hook->HasButtonGlyph()) {
    const Integer cx = (arrowBox.Left + arrowBox.Right) / 2, cy = (arrowBox.Top + arrowBox.Bottom) / 2;
    c.Pen()->SetColor(ink);
    c.Brush()->SetColor(ink);
    c.Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
  }
  if (FEdit) return;  // the edit part shows the text
  c.Font()->Assign(*Font());
  if (hook) {
    // Under the style the shown item is drawn as an item of the box, with no state (the frame
    // shows the focus), on the background the inner parts of the box get.
    if (FItemIndex < 0) return;
    vcl::TRect r = client;
    r.Inflate(-3, -3);
    if (FRightToLeft) r.Left = arrowBox.Right;
    else r.Right = arrowBox.Left;
    c.Brush()->SetColor(hook->InnerBackColor());
    c.Font()->SetColor(hook->FontColor());
    // The item's drawing (a handler's too) stays inside its rectangle.
    vcl::IPaintDevice* device = c.Device();
    if (device) {
      device->SaveState();
      device->IntersectClipRect(r);
    }
    vcl::TScopeExit restoreClip([device] {
      if (device) device->RestoreState();
    });
    DrawItem(FItemIndex, r, 0);
    return;
  }
  // The shown item, highlighted while the box has the focus and its list is closed.
  vcl::TRect text{client.Left + 3, client.Top + 3, arrowBox.Left - 1, client.Bottom - 3};
  if (FRightToLeft) text = {arrowBox.Right + 1, client.Top + 3, client.Right - 3, client.Bottom - 3};
  const bool selected = Focused() && !FDroppedDown;
  c.Brush()->SetColor(selected ? vcl::clHighlight : Enabled() ? Color() : vcl::clBtnFace);
  if (selected) c.Font()->SetColor(vcl::clHighlightText);
  else if (!Enabled()) c.Font()->SetColor(vcl::clGrayText);
  if (IsOwnerDraw(FStyle)) {
    const TOwnerDrawState state = odComboBoxEdit | (selected ? odSelected | odFocused : 0) |
                                  (Enabled() ? 0 : odDisabled | odGrayed);
    if (FItemIndex >= 0) DrawItem(FItemIndex, text, state);
    else c.FillRect(text);
    return;
  }
  if (selected) c.FillRect(text);
  c.Brush()->SetStyle(vcl::bsClear);
  vcl::TRect r{text.Left + 2, text.Top, text.Right - 1, text.Bottom};
  c.TextRect(r, SelectedText(),
             vcl::tfSingleLine | vcl::tfVerticalCenter | vcl::tfEndEllipsis | (FRightToLeft ? vcl::tfRight : vcl::tfLeft));
  c.Brush()->SetStyle(vcl::bsSolid);
}

// The data link.

void TQCLCustComboBox::CreateDataLink() {
  if (FDataLink) return;
  FDataLink = std::make_unique<TQvFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = vcl::TNotifyEvent(this, &TQCLCustComboBox::LinkDataChange);
  FDataLink->OnUpdateData = vcl::TNotifyEvent(this, &TQCLCustComboBox::LinkUpdateData);
}

bool TQCLCustComboBox::IsDataLinkActive() { return TComponentHelper::IsDataLinkActive(this, FDataLink.get()); }

bool TQCLCustComboBox::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink.get()); }

void TQCLCustComboBox::SetDataLinkEnabled(bool Value) {
  TComponentHelper::SetDataLinkEnabled(this, FDataLink.get(), Value);
}

vcl::HRESULT TQCLCustComboBox::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  return QueryDataLinkControl(this, AIID, AObj);
}

bool TQCLCustComboBox::FieldAccessible() { return TComponentHelper::FieldAccessible(this, FDataLink.get()); }

vcl::TField* TQCLCustComboBox::Field() const {
  return TComponentHelper::IsDataLinkActive(this, FDataLink.get()) ? FDataLink->Field() : nullptr;
}

String TQCLCustComboBox::DataField() const { return FDataLink ? FDataLink->FieldName() : String(); }

void TQCLCustComboBox::SetDataField(vcl::StringView AValue) {
  CreateDataLink();
  FDataLink->SetFieldName(AValue);
}

vcl::TDataSource* TQCLCustComboBox::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQCLCustComboBox::SetDataSource(vcl::TDataSource* AValue) {
  CreateDataLink();
  if (vcl::TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(AValue);
  if (AValue) AValue->FreeNotification(this);
}

void TQCLCustComboBox::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomControl::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

bool TQCLCustComboBox::ExecuteAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomControl::ExecuteAction(AAction) || (IsDataLinkActive() && FDataLink->ExecuteAction(AAction));
}

bool TQCLCustComboBox::UpdateAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomControl::UpdateAction(AAction) || (IsDataLinkActive() && FDataLink->UpdateAction(AAction));
}

bool TQCLCustComboBox::ReadOnly() const {
  return TComponentHelper::GetDataLinkReadOnly(this, FDataLink.get(), FReadOnly);
}

void TQCLCustComboBox::SetReadOnly(bool AValue) {
  FBaseReadOnly = AValue;
  FReadOnly = AValue || !FieldAccessible();
  SetColor(FReadOnly ? vcl::cl3DLight : vcl::clWindow);
  if (FEdit) {
    FEdit->SetReadOnly(FReadOnly);
    FEdit->SetColor(Color());
  }
  SetEnabled(!FReadOnly);
  SetTabStop(!FReadOnly);
  TComponentHelper::UpdateDataLinkReadOnly(this, FDataLink.get(), FReadOnly);
}

void TQCLCustComboBox::LinkUpdateData(vcl::TObject*) {
  if (IsDataLinkActive() && FDataLink->Field()) FDataLink->Field()->SetTextValue(GetComboValue());
}

void TQCLCustComboBox::ItemsChange(vcl::TObject*) {
  HeightsChanged();
  if (FStyle == csSimple) FillList();
  // The box keeps its item and its typed text; an item that went away takes the selection with
  // it. (SetItems and a change of the values show a bound box's field value again.)
  if (FItemIndex >= ItemCount()) {
    if (FEdit) SetIndexFromText(-1);
    else SetItemIndex(-1);
  }
}

void TQCLCustComboBox::SetItems(const vcl::TStrings& AValue) {
  // A string list passes on its sorting with its lines: the box keeps its own.
  const bool sorted = Sorted();
  {
    FItems->BeginUpdate();
    vcl::TScopeExit endUpdate([this] { FItems->EndUpdate(); });
    FItems->Assign(AValue);
    FItems->SetDuplicates(vcl::dupAccept);
    FItems->SetSorted(false);
    if (sorted) FItems->SetSorted(true);
  }
  DataChange();
}

void TQCLCustComboBox::ValuesChange(vcl::TObject*) {
  if (EnableValues() && IsDataLinkActive()) DataChange();
}

void TQCLCustComboBox::DataChange() {
  if (FDroppedDown) return;  // the value shown does not change under an open list
  if (IsDataLinkActive() && FDataLink->Field()) {
    if (FieldAccessible()) {
      if (FStyle != FOrigComboBoxStyle) SetStyleKeepingChoice(FOrigComboBoxStyle);
      SetComboValue(FDataLink->Field()->Text(), false);
    } else {
      // A list-only box has no place for a text: it shows the stars as a drop-down box for a while.
      if (FStyle == csDropDownList) SetStyleKeepingChoice(csDropDown);
      SetComboValue(kHiddenFieldText, true);
    }
    return;
  }
  if (FStyle != FOrigComboBoxStyle) SetStyleKeepingChoice(FOrigComboBoxStyle);
  SetComboValue(String(), false);
}

// The edit part.

void TQCLCustComboBox::SetCharCase(vcl::TEditCharCase AValue) {
  if (FCharCase == AValue) return;
  FCharCase = AValue;
  if (!FEdit) return;
  {
    // The box takes the converted text below, as its own change, not as typing.
    FSettingText = true;
    vcl::TScopeExit restore([this] { FSettingText = false; });
    FEdit->SetCharCase(AValue);
  }
  ShowText(Text());
}

void TQCLCustComboBox::ShowText(const String& AText) {
  const String shown = FEdit ? vcl::CharCaseText(FCharCase, AText) : AText;
  if (Text() != shown) SetText(shown);
  if (!FEdit || FEdit->Text() == shown) return;
  FSettingText = true;
  vcl::TScopeExit restore([this] { FSettingText = false; });
  FEdit->SetText(shown);
}

void TQCLCustComboBox::PlaceEditPart() {
  if (FStyle == csSimple && FList && FList->Parent() == this) {
    const Integer field = std::min(FieldHeight(), Height());
    FList->SetBounds(0, field, Width(), std::max<Integer>(Height() - field, 0));
  }
  if (!FEdit || FEdit->Parent() != this) return;
  if (FStyle == csSimple) {
    FEdit->SetBounds(4, 3, std::max<Integer>(Width() - 8, 1), std::max<Integer>(std::min(FieldHeight(), Height()) - 6, 1));
    return;
  }
  const vcl::TRect button = ButtonRect();
  const Integer left = FRightToLeft ? button.Right + 2 : 4;
  const Integer right = FRightToLeft ? Width() - 4 : button.Left - 2;
  FEdit->SetBounds(left, 3, std::max<Integer>(right - left, 1), std::max<Integer>(Height() - 6, 1));
}

void TQCLCustComboBox::Resize() {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [this] { vcl::TCustomControl::Resize(); })) return;
  PlaceEditPart();
}

void TQCLCustComboBox::CreateWnd() {
  vcl::TCustomControl::CreateWnd();
  if (FEdit && FEdit->Parent() != this) FEdit->SetParent(this);
  if (FStyle == csSimple && FList && FList->Parent() != this) FList->SetParent(this);
  PlaceEditPart();
}

void TQCLCustComboBox::SetFocus() {
  if (FEdit && FEdit->Parent() == this && FEdit->CanFocus()) {
    FEdit->SetFocus();
    return;
  }
  vcl::TCustomControl::SetFocus();
}

bool TQCLCustComboBox::HasFocus() const { return Focused() || (FEdit && FEdit->Focused()); }

bool TQCLCustComboBox::StartEditing(bool* AEditing) {
  bool editing = true;
  if (IsDataLinkActive() && !vcl::Survives(this, [&] { editing = FDataLink->Edit(); })) return false;
  if (AEditing) *AEditing = editing;
  return true;
}

bool TQCLCustComboBox::EditAllowed() {
  return !ReadOnly() && FieldAccessible() && (!IsDataLinkActive() || FDataLink->Edit());
}

bool TQCLCustComboBox::SelectMatchingItem(const String& ACandidate) {
  if (ACandidate.empty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  const Integer found = FindPrefix(ACandidate);
  if (found < 0) return false;
  CloseUpOnExactItem(ACandidate);
  FFilter = ACandidate;
  // The item is the box's at once, open list or not: leaving the box keeps it.
  SelectByUser(found);
  return true;
}

void TQCLCustComboBox::CloseUpOnExactItem(const String& ATyped) {
  if (FAutoCloseUp && FDroppedDown && FItems->IndexOf(ATyped) >= 0) CloseUp(false);
}

Integer TQCLCustComboBox::FindPrefix(const String& APrefix) const {
  const String prefix = vcl::AnsiUpperCase(APrefix);
  for (Integer i = 0; i < ItemCount(); ++i)
    if (vcl::AnsiUpperCase(FItems->Strings(i)).starts_with(prefix)) return i;
  return -1;
}

bool TQCLCustComboBox::EditKeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  const bool alt = (Shift & vcl::ssAlt) != 0;
  const bool steered = Key == vcl::VK_F4 || Key == vcl::VK_UP || Key == vcl::VK_DOWN || Key == vcl::VK_PRIOR ||
                       Key == vcl::VK_NEXT || (FDroppedDown && (Key == vcl::VK_RETURN || Key == vcl::VK_ESCAPE));
  if (!steered || (Shift & vcl::ssCtrl) != 0) return false;
  (void)alt;
  KeyDown(Key, Shift);
  return true;
}

void TQCLCustComboBox::EditKeyPress(vcl::Char& Key) {
  FTypedWritePending = false;
  RefuseInvalidChar(Key);  // before completing can put the dataset into edit mode
  // The events of the steps below (OnCloseUp, OnDropDown, those of an item completed, OnChange as
  // the record goes into edit) may close the form, with this box: the key then ends there.
  if (Key == vcl::VK_TAB && FAutoComplete && FAutoDropDown && FDroppedDown &&
      !vcl::Survives(this, [&] { CloseUp(false); }))
    return;
  // Without AutoComplete the box's own key handling ends before dropping down or completing.
  if (FAutoComplete && Key >= u' ') {
    bool allowed = false;  // asking puts the record into edit, whose events may close the form
    if (!vcl::Survives(this, [&] { allowed = EditAllowed(); })) return;
    if (allowed && FAutoDropDown && !FDroppedDown && !vcl::Survives(this, [&] { DropDown(); })) return;
    if (allowed && !vcl::Survives(this, [&] { CompleteTyped(Key); })) return;
  }
  if (Key != 0 && !vcl::Survives(this, [&] { DataAwareKeyPress(Key); })) return;
  // A character the edit part still types is written once it stands in the text.
  if (Key >= u' ' || Key == vcl::VK_BACK || Key == 22 || Key == 24) FTypedWritePending = true;
  else WriteTypedValue();
}

void TQCLCustComboBox::CompleteTyped(vcl::Char& Key) {
  // The typed text so far, with the key in place of the selection, completed by the first item
  // that begins with it; the completed part is selected, so typing on replaces it.
  // The first half of a surrogate pair is tried with its second half waiting behind it, never
  // alone: half a character completes nothing.
  String typed(1, Key);
  if (IsHighSurrogate(Key)) {
    const vcl::Char low = WaitingLowSurrogate(FEdit->Handle());
    if (low == 0) return;
    typed += low;
  }
  const String text = FEdit->Text();
  const Integer start = FEdit->SelStart(), length = FEdit->SelLength();
  const String candidate = text.substr(0, static_cast<size_t>(start)) + typed +
                           text.substr(static_cast<size_t>(std::min<Integer>(start + length, static_cast<Integer>(text.size()))));
  const Integer found = FindPrefix(candidate);
  if (found < 0) return;
  if (typed.size() > 1) DropWaitingChar(FEdit->Handle());
  CloseUpOnExactItem(candidate);
  const String item = FItems->Strings(found);
  const String completed =
      vcl::CharCaseText(FCharCase, FCorrectCaseByList ? item : candidate + item.substr(candidate.size()));
  Key = 0;
  {
    FSettingText = true;
    vcl::TScopeExit restore([this] { FSettingText = false; });
    FEdit->SetText(completed);
  }
  SetText(completed);
  FEdit->SetSelStart(static_cast<Integer>(candidate.size()));
  FEdit->SetSelLength(static_cast<Integer>(completed.size() - candidate.size()));
  const bool changed = FItemIndex != found;
  SetIndexFromText(found);
  // OnClick and OnSelect may close the form, with this box.
  if (changed && !(vcl::Survives(this, [&] { Click(); }) && vcl::Survives(this, [&] { Select(); }))) return;
  Change();
}

void TQCLCustComboBox::EditCharTyped() {
  if (!FTypedWritePending) return;
  FTypedWritePending = false;
  WriteTypedValue();
}

void TQCLCustComboBox::EditChanged() {
  if (FSettingText) return;
  SetText(FEdit->Text());
  SetIndexFromText(-1);
  Change();
}

void TQCLCustComboBox::RefuseClipboardChange() {
  if (ReadOnly() || !FEdit || !FieldAccessible()) vcl::Abort();
}
void TQCLCustComboBox::BeforeCut() { RefuseClipboardChange(); }
void TQCLCustComboBox::BeforePaste() { RefuseClipboardChange(); }
void TQCLCustComboBox::BeforeUndo() { RefuseClipboardChange(); }
void TQCLCustComboBox::BeforeClear() { RefuseClipboardChange(); }

void TQCLCustComboBox::DefaultHandler(vcl::TMessage& M) {
  switch (M.Msg) {
    case vcl::WM_CUT:
    case vcl::WM_PASTE:
    case vcl::WM_CLEAR:
    case vcl::WM_UNDO: EditClipboard(M.Msg, Text()); return;
    default: vcl::TCustomControl::DefaultHandler(M);
  }
}

void TQCLCustComboBox::EditClipboard(vcl::Cardinal AMsg, const String& ABefore) {
  using TStep = void (TQCLCustComboBox::*)();
  TStep before = &TQCLCustComboBox::BeforeClear;
  TStep after = &TQCLCustComboBox::AfterClear;
  switch (AMsg) {
    case vcl::WM_CUT: before = &TQCLCustComboBox::BeforeCut; after = &TQCLCustComboBox::AfterCut; break;
    case vcl::WM_PASTE: before = &TQCLCustComboBox::BeforePaste; after = &TQCLCustComboBox::AfterPaste; break;
    case vcl::WM_UNDO: before = &TQCLCustComboBox::BeforeUndo; after = &TQCLCustComboBox::AfterUndo; break;
    default: break;
  }
  try {
    (this->*before)();
  } catch (const vcl::EAbort&) {
    return;
  }
  try {
    if (!IsDataLinkActive()) AfterUnboundTextChange();
    else if (FDataLink->Edit()) (this->*after)();
  } catch (...) {
    // A failed change leaves the text as it was before the message.
    if (FEdit) {
      FEdit->SetText(ABefore);  // the box's text follows through EditChanged
      FEdit->SelectAll();
    } else {
      ShowText(ABefore);
    }
    if (CanFocus()) SetFocus();
    ClipboardActionFailed();
  }
}

// ---- TQCLCustComboBoxStyleHook ---------------------------------------------------------------------

TQCLCustComboBoxStyleHook::TQCLCustComboBoxStyleHook(vcl::TWinControl* AControl)
    : FControl(AControl), FOldProc(AControl->WindowProc) {
  FControl->WindowProc = vcl::TWndMethod(this, &TQCLCustComboBoxStyleHook::WndProc);
  RefreshColors();
  if (CustomStyleInForce()) {
    if (vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext()) {
      vcl::IPtr<vcl::IInterface> ext;
      if (context->TryGetExtension(IQvImageListACe::IID, ext) && ext)
        FButtonImageList.Set(ext.As<IQvImageListACe>()->GetImageList(u"ComponentImages"));
    }
  }
}

TQCLCustComboBoxStyleHook::~TQCLCustComboBoxStyleHook() {
  StopListTimer();
  FControl->WindowProc = FOldProc;
}

bool TQCLCustComboBoxStyleHook::StyleActive() const { return CustomStyleInForce(); }

bool TQCLCustComboBoxStyleHook::ControlFocused() const {
  // A box with an edit part has the focus while its edit part has it.
  auto* box = dynamic_cast<TQCLCustComboBox*>(FControl);
  return box ? box->HasFocus() : FControl->Focused();
}

bool TQCLCustComboBoxStyleHook::HasButtonGlyph() {
  return FButtonImageList && ButtonStateIndex() < FButtonImageList->Count();
}

vcl::TRect TQCLCustComboBoxStyleHook::DropButtonRect() {
  vcl::TRect r = FControl->ClientRect();
  r.Inflate(-2, -2);
  auto* box = dynamic_cast<TQCLCustComboBox*>(FControl);
  if (box && box->RightToLeft()) r.Right = r.Left + 18;
  else r.Left = r.Right - 15;
  return r;
}

vcl::TColor TQCLCustComboBoxStyleHook::InnerBackColor() {
  if (!FControl->Enabled()) return NamedStyleColor(u"acl_EditBackDisabled", vcl::clBtnFace);
  auto* box = dynamic_cast<TQCLCustComboBox*>(FControl);
  if (box && box->Color() >= 0) return box->Color();
  return NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow);
}

Integer TQCLCustComboBoxStyleHook::ButtonStateIndex() {
  if (!FControl || !FControl->Visible()) return 2;
  Integer index = !FControl->Enabled() ? 0 : FMouseInControl ? 4 : 2;
  if (ControlFocused()) ++index;
  return index;
}

void TQCLCustComboBoxStyleHook::RefreshColors() {
  vcl::TCustomStyleServices* styles = vcl::StyleServices();
  const bool enabled = FControl->Enabled();
  FBrushColor = styles->GetStyleColor(enabled ? vcl::scComboBox : vcl::scComboBoxDisabled);
  FFontColor = styles->GetStyleFontColor(enabled ? vcl::sfComboBoxItemNormal : vcl::sfComboBoxItemDisabled);
}

void TQCLCustComboBoxStyleHook::FrameColors(String& ABackName, String& AFrameName) {
  auto* box = dynamic_cast<TQCLCustComboBox*>(FControl);
  if (FControl->Enabled() && !(box && box->ReadOnly())) {
    if (ControlFocused()) {
      ABackName = u"acl_EditBackFocused";
      AFrameName = u"acl_ControlBasicColorFull";
    } else {
      ABackName = u"acl_EditBackEnabled";
      AFrameName = u"acl_EditFrameUnfocused";
    }
  } else {
    ABackName = u"acl_EditBackDisabled";
    AFrameName = u"acl_EditFrameDisabled";
  }
}

void TQCLCustComboBoxStyleHook::PaintFrame(vcl::TCanvas& ACanvas) {
  if (!vcl::StyleServices()->Available()) return;
  vcl::TBitmap bmp;
  bmp.SetSize(FControl->Width(), FControl->Height());
  vcl::TCanvas& c = *bmp.Canvas();
  vcl::TRect r{0, 0, FControl->Width(), FControl->Height()};
  c.Brush()->SetStyle(vcl::bsSolid);
  c.Brush()->SetColor(vcl::clWhite);
  c.FrameRect(r);
  r.Inflate(-1, -1);
  c.FrameRect(r);
  String backName, frameName;
  FrameColors(backName, frameName);
  c.Pen()->SetColor(NamedStyleColor(frameName, vcl::clWindowFrame));
  c.Brush()->SetColor(NamedStyleColor(backName, vcl::clWindow));
  c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
  auto* box = dynamic_cast<TQCLCustComboBox*>(FControl);
  if (StyleActive() && HasButtonGlyph() && !(box && box->Style() == csSimple)) {
    const vcl::TRect b = DropButtonRect();
    FButtonImageList->Draw(&c, b.Left, b.Top, ButtonStateIndex(), true);
  }
  // What the box paints over the frame keeps its pixels: the edit part, or the shown item.
  if (vcl::IPaintDevice* target = ACanvas.Device()) {
    vcl::TCustomEdit* edit = box ? box->EditPart() : nullptr;
    if (edit && edit->Parent() == FControl) {
      target->ExcludeClipRect(edit->BoundsRect());
    } else if (box && box->ItemIndex() >= 0) {
      vcl::TRect item = FControl->ClientRect();
      item.Inflate(-3, -3);
      if (box->RightToLeft()) item.Left = DropButtonRect().Right + 2;
      else item.Right = DropButtonRect().Left - 2;
      target->ExcludeClipRect(item);
    }
  }
  ACanvas.Draw(0, 0, &bmp);
}

void TQCLCustComboBoxStyleHook::ListNotified() {
  StopListTimer();
  if (FMouseOnButton) {
    FMouseOnButton = false;
    FControl->Invalidate();
  }
}

void TQCLCustComboBoxStyleHook::WndProc(TMessage& M) {
  switch (M.Msg) {
    case vcl::WM_MOUSEMOVE: {
      FOldProc(M);
      // Entering the control makes the button's glyph hot.
      const bool entered = !FMouseInControl;
      FMouseInControl = true;
      const vcl::TPoint p{vcl::SignedLo(static_cast<vcl::NativeUInt>(M.LParam)),
                          vcl::SignedLo(static_cast<vcl::NativeUInt>(M.LParam) >> 16)};
      const bool onButton = DropButtonRect().Contains(p);
      if (onButton != FMouseOnButton || entered) {
        FMouseOnButton = onButton;
        FControl->Invalidate();
      }
      return;
    }
    case vcl::CM_MOUSEENTER:
      // The mouse over the box's edit part (which reports its entering here) is inside the box.
      FOldProc(M);
      if (!FMouseInControl) {
        FMouseInControl = true;
        FControl->Invalidate();
      }
      return;
    case vcl::CM_MOUSELEAVE: {
      FOldProc(M);
      const bool wasIn = FMouseInControl;
      FMouseInControl = false;
      // The mouse leaving for the dropped list keeps the button's look until the list closes.
      auto* box = dynamic_cast<TQCLCustComboBox*>(FControl);
      if (FMouseOnButton && !(box && box->DroppedDown())) FMouseOnButton = false;
      if (wasIn) FControl->Invalidate();  // the glyph is no longer the hot one
      return;
    }
    case vcl::CM_ENABLEDCHANGED:
      RefreshColors();
      FOldProc(M);
      return;
    default: FOldProc(M);
  }
}

// The dropped list's scroll bar. The window layer turns presses on the bar into WM_VSCROLL
// requests (SB_LINEUP .. SB_PAGEDOWN, SB_THUMBTRACK while the thumb is dragged, SB_ENDSCROLL at the
// release) and tells the list where the mouse is while a part is held; the hook keeps the parts'
// looks from these and repeats a held part's scrolling on timer 1 of the list.

namespace {
constexpr vcl::Cardinal ListTimerId = 1;

/// The parts of AList's vertical bar in window coordinates; False without a bar.
bool ListBarParts(vcl::HWND AList, vcl::TRect& ABar, vcl::TRect& AUp, vcl::TRect& AThumb, vcl::TRect& ADown) {
  return AList && vcl::GetScrollBarParts(AList, vcl::SB_VERT, ABar, AUp, AThumb, ADown);
}

/// The number of whole items of the first item's height that fit into the list's client height.
Integer WholeItems(vcl::TCustomListBox& AList) {
  const auto first = static_cast<Integer>(AList.Perform(vcl::LB_GETITEMHEIGHT, 0, 0));
  return first > 0 ? AList.ClientHeight() / first : 0;
}
}  // namespace

bool TQCLCustComboBoxStyleHook::SecondBarPress() {
  const vcl::Cardinal now = vcl::WindowSystem() ? vcl::WindowSystem()->TickCount() : 0;
  const vcl::TPoint at = vcl::GetCursorPos();
  const bool second = FBarPressValid && now - FBarPressTime <= vcl::DoubleClickTime &&
                      std::abs(at.X - FBarPressPos.X) <= vcl::GetSystemMetrics(vcl::SM_CXDOUBLECLK) / 2 &&
                      std::abs(at.Y - FBarPressPos.Y) <= vcl::GetSystemMetrics(vcl::SM_CYDOUBLECLK) / 2;
  FBarPressValid = !second;
  FBarPressTime = now;
  FBarPressPos = at;
  return second;
}

void TQCLCustComboBoxStyleHook::StartListTimer(Integer ACode) {
  StopListTimer();
  if (!FListHandle) return;
  FListBoxTimerCode = ACode;
  vcl::SetTimer(FListHandle, ListTimerId, ACode <= 3 ? 300 : 50);
}

void TQCLCustComboBoxStyleHook::StopListTimer() {
  FListBoxTimerCode = -1;
  if (FListHandle) vcl::KillTimer(FListHandle, ListTimerId);
}

void TQCLCustComboBoxStyleHook::ResetList() {
  StopListTimer();
  FListBoxUpBtnDown = FListBoxDownBtnDown = false;
  FVSliderState = FVUpState = FVDownState = lblNormal;
  FMovePos = {-1, -1};
}

bool TQCLCustComboBoxStyleHook::ListLooksFromMouse(vcl::HWND AList) {
  vcl::TRect bar, up, thumb, down;
  ListBarParts(AList, bar, up, thumb, down);
  bool changed = false;
  const auto look = [&](TListBarLook& ALook, const vcl::TRect& APart) {
    const TListBarLook now = APart.Contains(FMovePos) ? lblHot : lblNormal;
    changed |= now != ALook;
    ALook = now;
  };
  look(FVUpState, up);
  look(FVSliderState, thumb);
  look(FVDownState, down);
  return changed;
}

void TQCLCustComboBoxStyleHook::ListScrollTo(vcl::TCustomListBox& AList, Integer ATop) {
  ATop = std::clamp<Integer>(ATop, 0, std::max<Integer>(AList.Count() - 1, 0));
  if (ATop != AList.TopIndex()) AList.SetTopIndex(ATop);
  vcl::InvalidateFrame(AList.Handle());
}

bool TQCLCustComboBoxStyleHook::ListMessage(vcl::TCustomListBox& AList, TMessage& M) {
  if (!AList.HandleAllocated()) return false;
  FListHandle = AList.Handle();
  vcl::TRect bar, up, thumb, down;
  const bool hasBar = ListBarParts(FListHandle, bar, up, thumb, down);
  switch (M.Msg) {
    case vcl::WM_VSCROLL: {
      if (!hasBar) return false;
      const Integer v = WholeItems(AList);
      switch (vcl::LoWord(static_cast<vcl::NativeUInt>(M.WParam))) {
        case vcl::SB_LINEUP:
          SecondBarPress();  // an arrow scrolls at each press of a double click
          FListBoxUpBtnDown = true;
          FVUpState = lblPressed;
          ListScrollTo(AList, AList.TopIndex() - 1);
          StartListTimer(1);
          return true;
        case vcl::SB_LINEDOWN:
          SecondBarPress();
          FListBoxDownBtnDown = true;
          FVDownState = lblPressed;
          ListScrollTo(AList, AList.TopIndex() + 1);
          StartListTimer(2);
          return true;
        case vcl::SB_PAGEUP:
          // The second press of a double click on the track is swallowed.
          if (SecondBarPress()) return true;
          ListScrollTo(AList, std::max<Integer>(0, AList.TopIndex() + 1 - v));
          StartListTimer(3);
          return true;
        case vcl::SB_PAGEDOWN:
          if (SecondBarPress()) return true;
          ListScrollTo(AList, AList.TopIndex() + v - 1);
          StartListTimer(4);
          return true;
        case vcl::SB_THUMBTRACK:
          if (FVSliderState != lblPressed) {
            FVSliderState = lblPressed;
            vcl::InvalidateFrame(FListHandle);
          }
          return false;
        case vcl::SB_ENDSCROLL:
          // The release: nothing held any more; each part shows whether the mouse is on it.
          FListBoxUpBtnDown = FListBoxDownBtnDown = false;
          FVSliderState = FVUpState = FVDownState = lblNormal;
          ListLooksFromMouse(FListHandle);
          StopListTimer();
          vcl::InvalidateFrame(FListHandle);
          return false;
        default: return false;
      }
    }
    case vcl::WM_MOUSEMOVE: {
      const vcl::TRect ciw = vcl::GetClientInWindow(FListHandle);
      FMovePos = {vcl::SignedLo(static_cast<vcl::NativeUInt>(M.LParam)) + ciw.Left,
                  vcl::SignedLo(static_cast<vcl::NativeUInt>(M.LParam) >> 16) + ciw.Top};
      if (!hasBar || FVSliderState == lblPressed) return false;
      bool changed = false;
      if (FListBoxUpBtnDown || FListBoxDownBtnDown) {
        // A held arrow the mouse left looks normal and stops; entered again, it repeats at once fast.
        TListBarLook& look = FListBoxUpBtnDown ? FVUpState : FVDownState;
        const bool on = (FListBoxUpBtnDown ? up : down).Contains(FMovePos);
        if (!on && look == lblPressed) {
          look = lblNormal;
          StopListTimer();
          changed = true;
        } else if (on && look != lblPressed) {
          look = lblPressed;
          StartListTimer(FListBoxUpBtnDown ? 5 : 6);
          changed = true;
        }
      } else if (FListBoxTimerCode >= 3) {
        // A held track keeps its repetition; the page steps stop at the mouse themselves.
      } else if (!bar.Contains(FMovePos)) {
        changed = FVSliderState != lblNormal || FVUpState != lblNormal || FVDownState != lblNormal;
        if (changed) {
          StopListTimer();
          FVSliderState = FVUpState = FVDownState = lblNormal;
        }
      } else {
        changed = ListLooksFromMouse(FListHandle);
      }
      if (changed) vcl::InvalidateFrame(FListHandle);
      return false;
    }
    case vcl::CM_MOUSELEAVE:
      if (!FListBoxUpBtnDown && !FListBoxDownBtnDown && FVSliderState != lblPressed &&
          (FVSliderState != lblNormal || FVUpState != lblNormal || FVDownState != lblNormal)) {
        FVSliderState = FVUpState = FVDownState = lblNormal;
        vcl::InvalidateFrame(FListHandle);
      }
      return false;
    case vcl::WM_MOUSEWHEEL:
      // One item a message, whatever the distance the wheel turned.
      if (!hasBar) return false;
      ListScrollTo(AList, AList.TopIndex() + (vcl::SignedHi(static_cast<vcl::NativeUInt>(M.WParam)) > 0 ? -1 : 1));
      AList.Invalidate();
      M.Result = 0;
      return true;
    case vcl::WM_TIMER: {
      if (static_cast<vcl::Cardinal>(M.WParam) != ListTimerId) return false;
      M.Result = 0;
      const Integer code = FListBoxTimerCode;
      if (code >= 1 && code <= 4) {
        // The end of the slow start switches to the fast repetition, whose first tick scrolls.
        StartListTimer(code + 4);
        return true;
      }
      const Integer v = WholeItems(AList);
      switch (code) {
        case 5: ListScrollTo(AList, AList.TopIndex() - 1); break;
        case 6: ListScrollTo(AList, AList.TopIndex() + 1); break;
        case 7:
          // Page up until the thumb reaches the mouse.
          if (!hasBar || FMovePos.Y >= thumb.Top) StopListTimer();
          else ListScrollTo(AList, std::max<Integer>(0, AList.TopIndex() + 1 - v));
          break;
        case 8:
          if (!hasBar || FMovePos.Y < thumb.Bottom) StopListTimer();
          else ListScrollTo(AList, AList.TopIndex() + v - 1);
          break;
        default: StopListTimer();
      }
      return true;
    }
    default: return false;
  }
}

void TQCLCustComboBoxStyleHook::PaintListScrollBar(vcl::TCustomListBox& AList, vcl::TCanvas& ACanvas) {
  if (!AList.HandleAllocated()) return;
  // The frame: the ring between the window's edge and its client area and bar.
  const vcl::TRect ciw = vcl::GetClientInWindow(AList.Handle());
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(vcl::StyleServices()->GetSystemColor(vcl::clWindowFrame));
  vcl::TRect ring{0, 0, AList.Width(), AList.Height()};
  for (Integer i = 0; i < std::min(ciw.Left, ciw.Top) && !ring.IsEmpty(); ++i, ring.Inflate(-1, -1)) ACanvas.FrameRect(ring);
  vcl::TRect bar, up, thumb, down;
  if (!ListBarParts(AList.Handle(), bar, up, thumb, down)) return;
  // The bar is the style's own: the track over the whole bar, then the thumb and both arrows, each
  // in its look; all disabled with the box or its list.
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const bool disabled = !FControl->Enabled() || !AList.Enabled();
  const auto state = [disabled](TListBarLook ALook) -> Integer {
    return disabled ? 3 : ALook == lblPressed ? 2 : ALook == lblHot ? 1 : 0;
  };
  const auto draw = [&](vcl::TThemedScrollBar AFirst, Integer AState, const vcl::TRect& APart) {
    if (!APart.IsEmpty()) style->DrawElement(&ACanvas, style->GetElementDetails(static_cast<vcl::TThemedScrollBar>(AFirst + AState)), APart);
  };
  if (down.Top > up.Bottom) draw(vcl::tsUpperTrackVertNormal, disabled ? 3 : 0, bar);
  draw(vcl::tsThumbBtnVertNormal, state(FVSliderState), thumb);
  draw(vcl::tsArrowBtnUpNormal, state(FVUpState), up);
  draw(vcl::tsArrowBtnDownNormal, state(FVDownState), down);
}

void FillComboBoxItems(TQCLCustComboBox& AComboBox, std::span<const vcl::String> AItems, bool AForceValues) {
  const bool values = dynamic_cast<TQCLComboBox*>(&AComboBox) &&
                      (AForceValues || (!AComboBox.DataField().empty() && AComboBox.DataSource()));
  vcl::TStrings* items = AComboBox.Items();
  items->BeginUpdate();
  items->Clear();
  if (values) AComboBox.Values()->Clear();
  for (size_t i = 0; i < AItems.size(); ++i) {
    items->Add(AItems[i]);
    if (values) AComboBox.Values()->Add(vcl::IntToStr(static_cast<vcl::Integer>(i)));
  }
  items->EndUpdate();
}

void FillComboBoxItems(TQCLCustComboBox& AComboBox, std::initializer_list<vcl::String> AItems, bool AForceValues) {
  FillComboBoxItems(AComboBox, std::span<const vcl::String>(AItems.begin(), AItems.size()), AForceValues);
}

}  // namespace qcl
