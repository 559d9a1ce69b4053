/*
 * Runs a grid's in-place cell editor that can carry a button at its right edge, which drops a pick
 * list or fires a click handler, and the popup list box that goes with it. RefillEditorContents
 * takes the style from the current cell; DropDown then fills, measures and places the list, and
 * CloseUp hides it and, on acceptance, writes the choice to the editor and the grid. The list gets
 * its keys from the editor's WndProc, and a drag that starts on the button can carry on into it.
 * FActiveList and FListVisible tie these paths together. Application handlers may close the form
 * in the middle of a call, so members are touched afterwards only once the editor is known to
 * survive.
 */
#include "controls/VclInplaceEditList.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "ui/Forms.h"

namespace qvcl {

using namespace vcl;

namespace {
Cardinal Ticks() {
  IWindowSystem* ws = WindowSystem();
  // Without a window system the tick count reads as 0.
  return ws ? ws->TickCount() : 0;
}

/// Takes one pending AMsg of AWnd out of the queue: the character of a key already handled.
void DiscardPendingMessage(HWND AWnd, Cardinal AMsg) {
  TMsg m;
  // Using the same message as both ends of the filter leaves other queued input in place.
  PeekMessage(m, AWnd, AMsg, AMsg, true);
}
}  // namespace

// ---- TPopupListbox -------------------------------------------------------------------------------

TPopupListbox::TPopupListbox(TQVclInplaceEditList* AEditor) : TCustomListBox(AEditor), FEditor(AEditor) {
  SetVisible(false);
  SetTabStop(false);
  SetItemHeight(11);
}

void TPopupListbox::CreateParams(TCreateParams& P) {
  TCustomListBox::CreateParams(P);
  // A top-level window of its own, over everything, that never takes the activation.
  P.Style = (P.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
  // Assigned rather than OR-ed, so extended styles set by the base class are dropped.
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // With no parent window the list's position is in screen coordinates, which is what DropDown
  // passes to SetBounds.
  P.WndParent = 0;
}

void TPopupListbox::FitRowsToFont() {
  // TextHeight measures with the canvas font, so the control's font has to be copied there first.
  // The sample pairs an accented capital with a descender to get the full height of a row; 11
  // stays the minimum.
  Canvas()->Font()->Assign(*Font());
  SetItemHeight(std::max<Integer>(11, Canvas()->TextHeight(u"\u010cg")));
}

void TPopupListbox::KeyPress(Char& Key) {
  if (Key == VK_BACK || Key == VK_ESCAPE) {
    // Backspace and Escape forget the whole search text, not just its last character.
    FSearchText.clear();
  } else if (Key >= 32) {
    const Cardinal now = Ticks();
    // More than 2000 ticks after the previous character a new search begins. The unsigned
    // difference holds across a wrap of the counter: from 0xFFFFFF00 to 0x100 it gives 512.
    if (now - FSearchTickCount > 2000) FSearchText.clear();
    FSearchTickCount = now;
    // Characters past the 32nd are ignored, yet the search still runs with what is there.
    if (FSearchText.size() < 32) FSearchText += Key;
    const String wanted = AnsiUpperCase(FSearchText);
    // The first item that starts with the typed text wins, regardless of case; with no match the
    // selection stays where it was.
    for (Integer i = 0; i < Count(); ++i)
      if (AnsiUpperCase(Items()->Strings(i)).rfind(wanted, 0) == 0) {
        SetItemIndex(i);
        break;
      }
    // The base class still gets its call, but with no character left to act on.
    Key = 0;
  }
  TCustomListBox::KeyPress(Key);
}

void TPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomListBox::MouseUp(Button, Shift, X, Y);
  // Releasing inside the list accepts the item, outside it cancels. This comes last because
  // accepting runs grid handlers that may close the form.
  if (Button == mbLeft) FEditor->CloseUp(X >= 0 && Y >= 0 && X < Width() && Y < Height());
}

// ---- TQVclInplaceEditList ------------------------------------------------------------------------

TQVclInplaceEditList::TQVclInplaceEditList(TComponent* AOwner) : TQVclInplaceEdit(AOwner) {}

TQVclInplaceEditList::~TQVclInplaceEditList() = default;

void TQVclInplaceEditList::SetButtonWidth(Integer AValue) {
  // Below zero there is no button; past any screen's width the button covers the editor, and the
  // sums of the layout stay within the Integer.
  constexpr Integer kWidest = 1 << 24;
  FButtonWidth = std::clamp<Integer>(AValue, 0, kWidest);
  Invalidate();
}

TPopupListbox* TQVclInplaceEditList::PickList() {
  // Created on first use, with the editor as its owner, and reused for later cells.
  if (!FPickList) FPickList = new TPopupListbox(this);
  return FPickList;
}

TRect TQVclInplaceEditList::ButtonRect() { return {Width() - FButtonWidth, 0, Width(), Height()}; }

void TQVclInplaceEditList::RestoreContents() {
  // Goes back to the text captured at the end of the last RefillEditorContents, then has the grid
  // take it over.
  SetText(FTextBeforeEditing);
  if (Grid()) Grid()->UpdateText();
}

void TQVclInplaceEditList::RefillEditorContents() {
  FActiveList = nullptr;
  // Each refill makes the next drop-down or double-click ask for the items again, since they may
  // differ from cell to cell.
  FPickListLoaded = false;
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  FEditStyle = Grid() ? Grid()->CellEditorStyle(Grid()->Col(), Grid()->Row()) : esSimple;
  if (FEditStyle == esPickList) FActiveList = PickList();
  const TComponentWatch<TQVclInplaceEditList> self(this);  // the grid's handlers may close the form
  TQVclInplaceEdit::RefillEditorContents();
  if (!self) return;
  // Has to follow the base call, which may change the text; RestoreContents returns to this value.
  FTextBeforeEditing = Text();
}

void TQVclInplaceEditList::AdjustFormattingRect() {
  TRect r{2, 2, Width() - 2, Height()};
  // Keeps the text clear of the button: at width 100 with a button of 17 the text ends at 79 and
  // the button starts at 83.
  if (HasButton()) r.Right -= FButtonWidth + 2;
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  Perform(EM_SCROLLCARET, 0, 0);
}

// Returns false only when the handler destroyed the editor, and the caller must then leave without
// touching a member. An empty list still returns true.
bool TQVclInplaceEditList::LoadPickListItems() {
  if (FPickListLoaded) return true;
  if (OnGetPickListitems && Grid()) {
    vcl::TStrings* items = PickList()->Items();
    if (!Survives(this, [&] { OnGetPickListitems(Grid()->Col(), Grid()->Row(), items); })) return false;
  }
  // An empty result does not count as loaded, so the handler is asked again next time.
  FPickListLoaded = PickList()->Count() > 0;
  return true;
}

void TQVclInplaceEditList::DropDown() {
  if (FListVisible || !FActiveList) return;
  FActiveList->SetWidth(Width());
  if (FActiveList == FPickList) {
    if (!LoadPickListItems()) return;  // the handler closed the form
    FPickList->SetColor(Color());
    FPickList->Font()->Assign(*Font());
    // Needs the font set just above, and must run before the height is worked out from ItemHeight.
    FPickList->FitRowsToFont();
    const Integer n = FPickList->Count();
    // A row limit of zero or less shows every item. With a limit of 8, 20 items and rows of 13,
    // the height becomes 8 * 13 + 4 = 108.
    const Integer rows = (FDropDownRows > 0 && n >= FDropDownRows) ? FDropDownRows : n;
    FPickList->SetHeight(rows * FPickList->ItemHeight() + 4);
    FPickList->SetItemIndex(Text().empty() ? -1 : FPickList->Items()->IndexOf(Text()));
    // The list is at least as wide as the cell and grows to fit its longest item plus a vertical
    // scroll bar.
    Integer widest = FPickList->Width();
    for (Integer i = 0; i < n; ++i)
      widest = std::max(widest, FPickList->Canvas()->TextWidth(FPickList->Items()->Strings(i)) + 4 + GetSystemMetrics(SM_CXVSCROLL));
    FPickList->SetWidth(widest);
  }
  const TPoint corner = ClientToScreen({0, 0});
  // May shorten the list, so it has to come before the choice between below and above, which
  // depends on the height.
  FitListToScreen(corner.Y);
  Integer top = corner.Y + Height();
  // Opens upwards when there is no room below: on a screen 1080 high, a cell at 1000 with height
  // 20 and a list of 108 would reach 1128, so the list starts at 892.
  if (top + FActiveList->Height() > Screen()->Height()) top = corner.Y - FActiveList->Height();
  // A cell by either side of the screen: the list moves sideways until it shows whole.
  const TRect screen = Screen()->MonitorFromPoint(corner).BoundsRect;
  const Integer width = std::min(FActiveList->Width(), screen.Width());
  const Integer left = std::max(screen.Left, std::min(corner.X, screen.Right - width));
  FActiveList->SetBounds(left, top, width, FActiveList->Height());
  FActiveList->SetVisible(true);
  FActiveList->HandleNeeded();
  ShowWindow(FActiveList->Handle(), true);
  FListVisible = true;
  Invalidate();
}

void TQVclInplaceEditList::FitListToScreen(Integer AEditorTop) {
  const Integer below = Screen()->Height() - (AEditorTop + Height());
  // A list that fits on one side keeps its height; DropDown picks the side.
  if (FActiveList->Height() <= below || FActiveList->Height() <= AEditorTop) return;
  // Taller than the room on either side (every item of a long list): the list keeps to the side with
  // more room, in whole rows, and scrolls; the selected item stays in view.
  const Integer room = std::max(below, AEditorTop);
  auto* list = dynamic_cast<TCustomListBox*>(FActiveList);
  const Integer row = list && list->ItemHeight() > 0 ? list->ItemHeight() : 1;
  // With 300 below, 500 above and rows of 20, (500 - 4) / 20 gives 24 rows and a height of 484. At
  // least one row remains, however small the room.
  FActiveList->SetHeight(std::max<Integer>(1, (room - 4) / row) * row + 4);
  if (list) list->SetItemIndex(list->ItemIndex());
}

void TQVclInplaceEditList::CloseUp(bool AAccept) {
  // Makes repeated calls harmless: focus loss, a cancel and a key can each ask for a close.
  if (!FListVisible || FActiveList != FPickList || !FPickList) return;
  // Ends any mouse tracking in progress; when the editor holds the capture, its WndProc answers
  // with EndButtonTracking.
  if (const HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
  String chosen;
  const bool has = FPickList->ItemIndex() != -1;
  // Copied before any handler runs, as the items could change under it.
  if (has) chosen = FPickList->Items()->Strings(FPickList->ItemIndex());
  HideList();
  // The value goes in only where the cell may change (for a data grid this starts the edit).
  if (AAccept && has && chosen != Text() && EditCanModify()) {
    // The grid hears of the new text at once, and its OnSetEditText may close the form, with this editor.
    const TComponentWatch<TQVclInplaceEditList> self(this);
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
    if (!self) return;
    SetModified(true);
    if (Grid()) Grid()->SetEditText(Grid()->Col(), Grid()->Row(), chosen);
  }
}

void TQVclInplaceEditList::HideList() {
  if (FActiveList) {
    if (FActiveList->HandleAllocated()) ShowWindow(FActiveList->Handle(), false);
    FActiveList->SetVisible(false);
  }
  // FActiveList stays set, so the same cell can drop its list again.
  FListVisible = false;
  Invalidate();
}

// Alt+Up or Alt+Down toggles the list and accepts the selection on closing; Enter accepts and
// Escape cancels, but only while it is open. A key set to zero tells WndProc it was used up.
void TQVclInplaceEditList::HandleDropDownKeys(Word& Key, TShiftState Shift) {
  const bool alt = Shift & ssAlt;
  if ((Key == VK_UP || Key == VK_DOWN) && alt) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    Key = 0;
  } else if ((Key == VK_RETURN || Key == VK_ESCAPE) && FListVisible && !alt) {
    CloseUp(Key == VK_RETURN);
    Key = 0;
  }
}

void TQVclInplaceEditList::FireEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(Grid());
}

void TQVclInplaceEditList::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      if (FEditStyle == esPickList) {
        Word key = static_cast<Word>(M.WParam);
        const TShiftState shift = M.Msg == WM_CHAR ? KeyboardShiftState() : KeyDataToShiftState(M.LParam);
        HandleDropDownKeys(key, shift);
        M.WParam = key;
        // Accepting a value may have closed the form, so this path leaves without touching a
        // member.
        if (key == 0) return;
        // While the list is open the editor's text gets no keys: characters go to the type-ahead
        // search, key presses such as the arrows to the list itself.
        if (FListVisible && FActiveList) {
          if (M.Msg == WM_CHAR) {
            Char c = static_cast<Char>(key);
            if (auto* list = dynamic_cast<TPopupListbox*>(FActiveList)) list->TypeAhead(c);
          } else {
            M.Result = FActiveList->Perform(M.Msg, M.WParam, M.LParam);
          }
          return;
        }
      }
      break;
    case WM_LBUTTONDBLCLK:
      // Swallowed on the button, since DblClick would otherwise move the cell on to its next
      // value.
      if (HasButton() && ButtonRect().Contains({SignedLo(static_cast<NativeUInt>(M.LParam)),
                                                 SignedHi(static_cast<NativeUInt>(M.LParam))}))
        return;
      break;
    case WM_CANCELMODE: EndButtonTracking(); break;
    case CM_CANCELMODE: {
      auto* from = reinterpret_cast<TControl*>(M.LParam);
      // A cancel caused by the editor or its own list must not close the list; one from another
      // control closes it without taking a value.
      if (from != this && from != FActiveList) CloseUp(false);
      break;
    }
    case WM_KILLFOCUS:
      TQVclInplaceEdit::WndProc(M);
      CloseUp(false);
      return;
    default: break;
  }
  TQVclInplaceEdit::WndProc(M);
}

void TQVclInplaceEditList::KeyDown(Word& Key, TShiftState Shift) {
  // The shift state is compared for equality, so Ctrl+Shift+Enter does not count as a click.
  if (FEditStyle == esEllipsis &&
      ((Key == VK_RETURN && Shift == ssCtrl) || (Key == VK_DOWN && Shift == ssAlt))) {
    // The key's character (Enter, or what Alt+Down types) is not for the text: the grid would take
    // Enter as the end of editing.
    const TComponentWatch<TQVclInplaceEditList> self(this);  // the button's handler may close the form
    const HWND own = Handle();
    FireEditButtonClick();
    if (self) DiscardPendingMessage(own, WM_CHAR);
    Key = 0;
    return;
  }
  TQVclInplaceEdit::KeyDown(Key, Shift);
}

void TQVclInplaceEditList::TrackButton(Integer X, Integer Y) {
  const bool on = HasButton() && ButtonRect().Contains({X, Y});
  // Repaints only when the pressed look changes, and then only the button's area.
  if (on == FPressed) return;
  FPressed = on;
  if (HandleAllocated()) {
    const TRect r = ButtonRect();
    InvalidateRect(Handle(), &r, false);
  }
}

void TQVclInplaceEditList::EndButtonTracking() {
  if (!FTracking) return;
  // A y of -1 lies above the button's top edge of 0, so this releases the pressed look whatever
  // the button's width.
  TrackButton(-1, -1);
  // Cleared before the capture is released, so a nested call returns at once.
  FTracking = false;
  SetMouseCapture(false);
}

void TQVclInplaceEditList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && HasButton() && ButtonRect().Contains({X, Y})) {
    if (FListVisible) {
      CloseUp(false);
    } else {
      // The capture brings in mouse moves outside the editor, which MouseMove needs to follow a
      // drag into the list.
      SetMouseCapture(true);
      FTracking = true;
      TrackButton(X, Y);
      // Filling the list may close the form, with this editor.
      if (FActiveList && !Survives(this, [&] { DropDown(); })) return;
    }
  }
  TQVclInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TQVclInplaceEditList::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    TrackButton(X, Y);
    if (FListVisible && FActiveList) {
      const TPoint p = FActiveList->ScreenToClient(ClientToScreen({X, Y}));
      if (FActiveList->ClientRect().Contains(p)) {
        // Tracking ends before the list gets a simulated press at the same point, so one drag can
        // start on the button and finish on an item.
        EndButtonTracking();
        FActiveList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
        return;
      }
    }
  }
  TQVclInplaceEdit::MouseMove(Shift, X, Y);
}

void TQVclInplaceEditList::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Read before EndButtonTracking clears it. A release away from the button leaves this false, and
  // no click fires.
  const bool wasPressed = FPressed;
  EndButtonTracking();
  if (Button == mbLeft && FEditStyle == esEllipsis && wasPressed) {
    const TComponentWatch<TQVclInplaceEditList> self(this);  // the handler may close the form
    FireEditButtonClick();
    if (!self) return;
  }
  TQVclInplaceEdit::MouseUp(Button, Shift, X, Y);
}

void TQVclInplaceEditList::DblClick() {
  // A double-click handler on the grid takes precedence over stepping through the list.
  if (FEditStyle == esSimple || (Grid() && Grid()->OnDblClick)) {
    TQVclInplaceEdit::DblClick();
    return;
  }
  if (FEditStyle == esPickList && FActiveList == FPickList) {
    if (!LoadPickListItems()) return;  // the handler closed the form
    const Integer n = FPickList->Count();
    if (n == 0 || !EditCanModify()) return;
    const Integer cur = FPickList->Items()->IndexOf(Text());
    // Steps round the list: with three items, index 2 goes back to 0, and a text that is not in
    // the list also starts at 0.
    const Integer next = cur < 0 || cur + 1 >= n ? 0 : cur + 1;
    const String value = FPickList->Items()->Strings(next);
    FPickList->SetItemIndex(next);
    // The grid's OnSetEditText, as it hears of the new text, may close the form, with this editor.
    const TComponentWatch<TQVclInplaceEditList> self(this);
    SetText(value);
    if (!self) return;
    SetModified(true);
    if (Grid()) Grid()->SetEditText(Grid()->Col(), Grid()->Row(), value);
    if (!self) return;
    SelectAll();
  } else if (FEditStyle == esEllipsis) {
    FireEditButtonClick();
  }
}

void TQVclInplaceEditList::Paint() {
  TQVclInplaceEdit::Paint();
  if (!HasButton()) return;
  TCanvas& c = *Canvas();
  const TRect b = ButtonRect();
  c.Brush()->SetColor(clBtnFace);
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(b);
  // Swapping the light and dark edges when pressed makes the button look sunken; the glyph also
  // moves by one pixel.
  c.Pen()->SetColor(FPressed ? clBtnShadow : clBtnHighlight);
  c.MoveTo(b.Left, b.Bottom - 1);
  c.LineTo(b.Left, b.Top);
  c.LineTo(b.Right - 1, b.Top);
  c.Pen()->SetColor(FPressed ? clBtnHighlight : cl3DDkShadow);
  c.LineTo(b.Right - 1, b.Bottom - 1);
  // LineTo leaves out its end point, so the line runs one pixel past the left edge to cover the
  // corner.
  c.LineTo(b.Left - 1, b.Bottom - 1);
  const Integer p = FPressed ? 1 : 0;
  const Integer cx = b.Left + b.Width() / 2 - 1 + p, cy = b.Top + b.Height() / 2 - 1 + p;
  if (FEditStyle == esEllipsis) {
    // A button 17 wide gives squares of 2 pixels at offsets -4, 0 and 4, with gaps of 2 between
    // them.
    const Integer w = std::max<Integer>(FButtonWidth / 8, 1);
    c.Brush()->SetColor(clBlack);
    for (Integer k = -1; k <= 1; ++k) c.FillRect(Bounds(cx + k * 2 * w, cy, w, w));
  } else {
    // The arrow is greyed when the cell has no list to drop.
    const TColor ink = FActiveList ? clBtnText : clGrayText;
    c.Brush()->SetColor(ink);
    c.Pen()->SetColor(ink);
    c.Polygon({{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}});
  }
}

}  // namespace qvcl
