/*
 * Shows rows under a header of columns without storing the rows: it knows their number, and Item
 * has OnData fill one shared TListItem whenever a row's text is needed. Keys, mouse and scroll
 * messages end in SetItemIndex, SetTopIndex, SetLeftOffset or SetColumnWidth, which bring the
 * value into range, refresh the scroll bars and ask for a repaint. Event handlers may destroy the
 * view in the middle of a call, so Survives or a TComponentWatch guards such calls, and the caller
 * must return without touching a member once the view is gone. Between BeginUpdate and EndUpdate
 * the scroll bars wait.
 */
#include "ui/ListView.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "ui/WindowHandles.h"

namespace vcl {

namespace {

/// How close to a header section's right edge the mouse must be to size the column.
constexpr Integer kSizingZone = 4;

TTextFormat AlignmentFormat(TAlignment AAlignment) {
  switch (AAlignment) {
    case taRightJustify: return tfRight;
    case taCenter: return tfCenter;
    default: return tfLeft;
  }
}

}  // namespace

// Fills the section, draws a raised or sunken edge by swapping two colours, then puts the caption
// inside. It changes the canvas's pen, brush and font colours, so a caller sets its own again
// afterwards.
void DrawHeaderSection(TCanvas& ACanvas, const TRect& ARect, StringView ACaption, TAlignment AAlignment,
                       bool APressed) {
  ACanvas.Brush()->SetColor(clBtnFace);
  ACanvas.FillRect(ARect);
  const TColor light = APressed ? clBtnShadow : clBtnHighlight;
  const TColor dark = APressed ? clBtnHighlight : clBtnShadow;
  ACanvas.Pen()->SetColor(light);
  ACanvas.MoveTo(ARect.Left, ARect.Bottom - 1);
  ACanvas.LineTo(ARect.Left, ARect.Top);
  ACanvas.LineTo(ARect.Right - 1, ARect.Top);
  ACanvas.Pen()->SetColor(dark);
  ACanvas.MoveTo(ARect.Right - 1, ARect.Top);
  ACanvas.LineTo(ARect.Right - 1, ARect.Bottom - 1);
  // A line leaves out its end point, so aiming at Left - 1 sets the pixel at Left too.
  ACanvas.LineTo(ARect.Left - 1, ARect.Bottom - 1);
  TRect text{ARect.Left + 5, ARect.Top + 1, ARect.Right - 5, ARect.Bottom - 1};
  // The caption moves one pixel right and down with the sunken edge.
  if (APressed) text = Rect(text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1);
  ACanvas.Font()->SetColor(clBtnText);
  // A clear brush lets the text go over the face already filled; it is set back to solid for the
  // fills that follow.
  ACanvas.Brush()->SetStyle(bsClear);
  ACanvas.TextRect(text, ACaption, AlignmentFormat(AAlignment) | tfVerticalCenter | tfSingleLine | tfEndEllipsis);
  ACanvas.Brush()->SetStyle(bsSolid);
}

// Column 0 is the caption and column n is sub-item n - 1, so column 2 reads Strings(1). A row
// given fewer sub-items than there are columns shows empty cells.
String TListItem::ColumnText(Integer AColumn) const {
  if (AColumn == 0) return FCaption;
  return AColumn - 1 < FSubItems->Count() ? FSubItems->Strings(AColumn - 1) : String();
}

TCustomListView::TCustomListView(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(csCaptureMouse | csSetCaption | csDoubleClicks | csOpaque);
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomListView::~TCustomListView() = default;

void TCustomListView::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= WS_VSCROLL | WS_HSCROLL;
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

// UpdateScrollBars does nothing without a handle, so columns and items set earlier reach the bars
// here.
void TCustomListView::CreateWnd() {
  TCustomControl::CreateWnd();
  (void)UpdateScrollBars();
}

// The new column's index is the count before it is added, and a negative width becomes 0. The
// pointer stays good as more columns come, because the vector holds unique_ptrs. Null means the
// view was destroyed during the scroll bar update, and the column with it.
TListColumn* TCustomListView::AddColumn(StringView ACaption, Integer AWidth, TAlignment AAlignment) {
  FColumns.push_back(std::make_unique<TListColumn>(ColumnCount(), String(ACaption), std::max(AWidth, 0), AAlignment));
  TListColumn* added = FColumns.back().get();
  if (!UpdateScrollBars()) return nullptr;
  Invalidate();
  return added;
}

TListColumn* TCustomListView::Column(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ColumnCount()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FColumns[static_cast<size_t>(AIndex)].get();
}

void TCustomListView::SetColumnWidth(Integer AIndex, Integer AWidth) {
  Column(AIndex)->SetWidth(AWidth);
  // Narrower columns may leave the offset past its new limit, so it is clamped again.
  // SetLeftOffset returns early when the offset is unchanged, hence the separate scroll bar
  // update.
  if (!Survives(this, [this] { SetLeftOffset(FLeftOffset); }) || !UpdateScrollBars()) return;
  Invalidate();
}

Integer TCustomListView::ColumnsWidth() const {
  Integer w = 0;
  for (const auto& c : FColumns) w += c->Width();
  return w;
}

// Also clamps the scroll position: with 10 rows visible and the top at 90, going from 100 items to
// 50 moves the top to 40. A selection past the new end is dropped without a call to OnSelectItem.
void TCustomListView::SetItemCount(Integer AValue) {
  AValue = std::max(AValue, 0);
  FItemCount = AValue;
  if (FItemIndex >= FItemCount) FItemIndex = -1;
  const Integer top = FTopIndex;
  FTopIndex = -1;  // forces SetTopIndex to store and repaint
  if (!Survives(this, [&] { SetTopIndex(top); }) || !UpdateScrollBars()) return;
  Invalidate();
}

// The same object is returned for whichever row is asked, so its contents last until the next
// call. It is emptied first, or text of the previous row would show where OnData sets none. OnData
// may destroy the view, and the result with it.
TListItem* TCustomListView::Item(Integer AIndex) {
  if (AIndex < 0 || AIndex >= FItemCount) return nullptr;
  FItem.FIndex = AIndex;
  FItem.FCaption.clear();
  FItem.FSubItems->Clear();
  if (OnData) OnData(this, &FItem);
  return &FItem;
}

void TCustomListView::EndUpdate() {
  // Calls nest: the outermost one refreshes, and one without a matching start is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && UpdateScrollBars()) Invalidate();
}

// An index outside the list means no selection. FItemIndex is stored before the handlers run, so
// they see the new selection.
void TCustomListView::SetItemIndex(Integer AValue) {
  if (AValue < 0 || AValue >= FItemCount) AValue = -1;
  if (AValue == FItemIndex) return;
  const Integer old = FItemIndex;
  FItemIndex = AValue;
  if (FUpdateCount == 0) Invalidate();
  if (OnSelectItem) {
    // The handler may close the form, with this view: then the item chosen is not told.
    if (old >= 0 && !Survives(this, [&] { OnSelectItem(this, Item(old), false); })) return;
    // The handler just called may have selected another row; that nested call has already reported
    // it, so this one stays silent.
    if (AValue >= 0 && AValue == FItemIndex) OnSelectItem(this, Item(AValue), true);
  }
}

// Counts whole rows: a client height of 150 with a header of 20 and rows of 16 gives 130 / 16 = 8.
// At least 1, so paging and clamping work in a tiny window too.
Integer TCustomListView::VisibleRowCount() {
  return std::max(1, (ClientHeight() - FHeaderHeight) / FRowHeight);
}

void TCustomListView::SetTopIndex(Integer AValue) {
  // The limit keeps the last page full: 100 items with 8 rows visible stop at 92.
  AValue = std::clamp(AValue, 0, std::max(0, FItemCount - VisibleRowCount()));
  if (AValue == FTopIndex) return;
  FTopIndex = AValue;
  if (!UpdateScrollBars()) return;
  if (FUpdateCount == 0) Invalidate();
}

// Scrolls as little as needed. With the top at 10 and 8 rows visible, index 20 moves the top to
// 13, so it becomes the last whole row. With APartialOK, index 18, cut off at the bottom edge,
// counts as visible.
void TCustomListView::MakeVisible(Integer AIndex, bool APartialOK) {
  if (AIndex < 0 || AIndex >= FItemCount) return;
  const Integer rows = VisibleRowCount();
  if (AIndex < FTopIndex) SetTopIndex(AIndex);
  else if (AIndex >= FTopIndex + rows + (APartialOK ? 1 : 0)) SetTopIndex(AIndex - rows + 1);
}

// Not clipped: a row scrolled off gets a rectangle outside the row area.
TRect TCustomListView::RowRect(Integer AIndex) {
  const Integer top = FHeaderHeight + (AIndex - FTopIndex) * FRowHeight;
  return Rect(0, top, ClientWidth(), top + FRowHeight);
}

// The header and the blank space below the last item both give -1.
Integer TCustomListView::RowAtPos(TPoint APos) {
  if (APos.Y < FHeaderHeight) return -1;
  const Integer i = FTopIndex + (APos.Y - FHeaderHeight) / FRowHeight;
  return i < FItemCount ? i : -1;
}

// Walks the columns in client coordinates, shifted by the scroll offset. With widths 100 and 50
// and an offset of 30, column 1 covers X from 70 to 119.
Integer TCustomListView::ColumnAtX(Integer X) const {
  Integer left = -FLeftOffset;
  for (const auto& c : FColumns) {
    if (X >= left && X < left + c->Width()) return c->Index();
    left += c->Width();
  }
  return -1;
}

Integer TCustomListView::ColumnBorderAt(Integer X) const {
  Integer right = -FLeftOffset;
  for (const auto& c : FColumns) {
    right += c->Width();
    // The zone reaches 4 pixels left of the edge and 2 right of it: an edge at 100 answers to 96
    // through 102. Where two zones overlap, the left column wins.
    if (X >= right - kSizingZone && X <= right + kSizingZone / 2) return c->Index();
  }
  return -1;
}

void TCustomListView::SetLeftOffset(Integer AValue) {
  // Columns 400 wide in a client area of 250 allow offsets from 0 to 150; columns that fit allow
  // just 0.
  AValue = std::clamp(AValue, 0, std::max(0, ColumnsWidth() - ClientWidth()));
  if (AValue == FLeftOffset) return;
  FLeftOffset = AValue;
  if (!UpdateScrollBars()) return;
  Invalidate();
}

// The result tells whether the view still exists, not whether the bars changed: it is true as well
// when there is no handle or an update is in progress. On false the caller must not touch the view
// again.
bool TCustomListView::UpdateScrollBars() {
  if (!HandleAllocated() || FUpdateCount > 0) return true;
  const TComponentWatch<TCustomListView> self(this);
  TScrollInfo si;
  si.FMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // nMax is the last position, not the count, hence the - 1.
  si.nMax = std::max(0, FItemCount - 1);
  si.nPage = static_cast<Cardinal>(VisibleRowCount());
  si.nPos = FTopIndex;
  SetScrollInfo(Handle(), SB_VERT, si, true);
  if (!self) return false;
  // Worked out after the vertical bar is set, since that bar coming or going changes ClientWidth.
  si.nMax = std::max(0, ColumnsWidth() - 1);
  si.nPage = static_cast<Cardinal>(std::max(1, ClientWidth()));
  si.nPos = FLeftOffset;
  SetScrollInfo(Handle(), SB_HORZ, si, true);
  return static_cast<bool>(self);
}

// Covers the whole client area itself: header sections, the rest of the header band, rows, then
// the space below them.
void TCustomListView::Paint() {
  TCanvas& c = *Canvas();
  const TRect client = ClientRect();
  c.Font()->Assign(*Font());
  // The header: one section per column, then the empty rest of the band.
  Integer left = -FLeftOffset;
  for (const auto& col : FColumns) {
    const TRect r{left, 0, left + col->Width(), FHeaderHeight};
    if (r.Right > 0 && r.Left < client.Right) DrawHeaderSection(c, r, col->Caption(), col->Alignment());
    // Moves on for columns outside the view too, or those after them would be drawn in the wrong
    // place.
    left += col->Width();
  }
  if (left < client.Right) DrawHeaderSection(c, Rect(std::max(left, 0), 0, client.Right, FHeaderHeight), u"", taLeftJustify);
  // The rows on screen, and nothing else: a row is asked of OnData only when it is drawn.
  const Integer last = std::min(FItemCount, FTopIndex + VisibleRowCount() + 1);
  const TComponentWatch<TCustomListView> self(this);  // a row's handlers may close the form for good
  for (Integer i = FTopIndex; i < last; ++i) {
    DrawRow(i, RowRect(i));
    if (!self) return;
  }
  const Integer below = FHeaderHeight + (last - FTopIndex) * FRowHeight;
  if (below < client.Bottom) {
    c.Brush()->SetColor(Color());
    c.FillRect(Rect(0, below, client.Right, client.Bottom));
  }
}

// Asks for the row's data, offers the row to OnCustomDrawItem, then draws it cell by cell,
// offering cells after column 0 to OnCustomDrawSubItem. A handler that sets its flag to false has
// to paint that row or cell itself, background included.
void TCustomListView::DrawRow(Integer AIndex, const TRect& ARect) {
  // OnData and the drawing handlers may close the form for good: the row ends there.
  const TComponentWatch<TCustomListView> self(this);
  TCanvas& c = *Canvas();
  TListItem* item = Item(AIndex);
  if (!self) return;
  const bool selected = AIndex == FItemIndex;
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  // The focused state is given to the selected row alone, while the view has the focus.
  const TCustomDrawState state = static_cast<TCustomDrawState>((selected ? cdsSelected : 0) | (selected && focused ? cdsFocused : 0));
  c.Font()->Assign(*Font());
  c.Brush()->SetColor(Color());
  bool defaultDraw = true;
  if (OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
  if (!self || !defaultDraw) return;
  // The row's own colours (as the handler left them), the selection over them.
  const TColor rowFont = c.Font()->Color();
  const TColor rowBrush = c.Brush()->Color();
  Integer left = -FLeftOffset;
  // By index: a sub-item's handler may add columns.
  for (size_t n = 0; n < FColumns.size(); ++n) {
    const TListColumn* col = FColumns[n].get();
    const TRect cell{left, ARect.Top, left + col->Width(), ARect.Bottom};
    left += col->Width();
    if (cell.Right <= 0 || cell.Left >= ARect.Right) continue;
    c.Font()->SetColor(rowFont);
    c.Brush()->SetColor(rowBrush);
    if (col->Index() > 0 && OnCustomDrawSubItem) {
      bool subDefault = true;
      OnCustomDrawSubItem(this, item, col->Index(), state, subDefault);
      if (!self) return;
      if (!subDefault) continue;
      col = FColumns[n].get();
    }
    // Set after the sub-item handler, so the selection colours win over its own. Without the focus
    // the selection shows in the button face colour.
    if (selected) {
      c.Brush()->SetColor(focused ? clHighlight : clBtnFace);
      c.Font()->SetColor(focused ? clHighlightText : clWindowText);
    }
    c.FillRect(cell);
    TRect text{cell.Left + 4, cell.Top, cell.Right - 4, cell.Bottom};
    c.Brush()->SetStyle(bsClear);
    c.TextRect(text, item->ColumnText(col->Index()),
               AlignmentFormat(col->Alignment()) | tfVerticalCenter | tfSingleLine | tfEndEllipsis);
    c.Brush()->SetStyle(bsSolid);
  }
  // Fills what lies right of the last column, so the selection or row colour reaches the edge.
  if (left < ARect.Right) {
    c.Brush()->SetColor(selected ? (focused ? clHighlight : clBtnFace) : rowBrush);
    c.FillRect(Rect(std::max(left, 0), ARect.Top, ARect.Right, ARect.Bottom));
  }
  if (selected && focused) c.DrawFocusRect(Rect(ARect.Left, ARect.Top, std::min(ARect.Right, left), ARect.Bottom));
}

// Shared by keys and mouse. Clamping lets callers pass an index past either end: Up on row 0 stays
// there, and Page Down near the end lands on the last row.
void TCustomListView::SelectByUser(Integer AIndex) {
  if (FItemCount == 0) return;
  AIndex = std::clamp(AIndex, 0, FItemCount - 1);
  if (Survives(this, [&] { SetItemIndex(AIndex); })) MakeVisible(AIndex);  // OnSelectItem may close the form
}

void TCustomListView::KeyDown(Word& Key, TShiftState Shift) {
  if (!Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); })) return;  // OnKeyDown may close the form
  // One row less than a page, so a row of the old page stays in view: 8 visible rows move by 7.
  const Integer page = std::max(1, VisibleRowCount() - 1);
  // Key is passed by reference and read after the inherited call, so a change made to it there
  // takes effect here.
  switch (Key) {
    case VK_UP: SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - 1); break;
    case VK_DOWN: SelectByUser(FItemIndex + 1); break;
    case VK_PRIOR: SelectByUser(FItemIndex - page); break;
    case VK_NEXT: SelectByUser(FItemIndex + page); break;
    case VK_HOME: SelectByUser(0); break;
    case VK_END: SelectByUser(FItemCount - 1); break;
    case VK_LEFT: SetLeftOffset(FLeftOffset - 20); break;
    case VK_RIGHT: SetLeftOffset(FLeftOffset + 20); break;
    default: return;
  }
}

// A left press in the header may start sizing a column; a press on a row selects it before any
// double-click is reported, so DblClick finds the new selection. The inherited handling comes
// last, and not at all once the view is gone.
void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!TakeFocus()) return;
  if (Button == mbLeft && Y < FHeaderHeight) {
    FSizingColumn = ColumnBorderAt(X);
    if (FSizingColumn >= 0) {
      FSizingStartX = X;
      FSizingStartWidth = Column(FSizingColumn)->Width();
    }
  } else if (Button == mbLeft || Button == mbRight) {
    const Integer row = RowAtPos({X, Y});
    // OnSelectItem and OnDblClick may close the form, with this view.
    if (row >= 0 && !Survives(this, [&] { SelectByUser(row); })) return;
    if (Button == mbLeft && (Shift & ssDouble) && row >= 0 && !Survives(this, [&] { DblClick(); })) return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // The scroll bar the wider columns bring runs OnResize, which may close the form for good.
  if (FSizingColumn >= 0 && (Shift & ssLeft) &&
      !Survives(this, [&] { SetColumnWidth(FSizingColumn, FSizingStartWidth + X - FSizingStartX); }))
    return;
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomListView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Read before the reset, so letting go after sizing a column is not taken for a header click.
  const bool sizing = FSizingColumn >= 0;
  FSizingColumn = -1;
  // With the mouse captured, the button may come up above the view, where Y is negative.
  if (Button == mbLeft && !sizing && Y >= 0 && Y < FHeaderHeight) {
    const Integer column = ColumnAtX(X);
    // The handler may close the form, with this view.
    if (column >= 0 && OnColumnClick && !Survives(this, [&] { OnColumnClick(this, Column(column)); })) return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Targets may lie outside the list, as SetTopIndex clamps them: SB_BOTTOM passes the item count
// and ends at the last full page.
void TCustomListView::WMVScroll(TMessage& M) {
  switch (LoWord(M.WParam)) {
    case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
    case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
    case SB_PAGEUP: SetTopIndex(FTopIndex - VisibleRowCount()); break;
    case SB_PAGEDOWN: SetTopIndex(FTopIndex + VisibleRowCount()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTopIndex(static_cast<Integer>(SignedHi(M.WParam))); break;
    case SB_TOP: SetTopIndex(0); break;
    case SB_BOTTOM: SetTopIndex(FItemCount); break;
    default: break;
  }
}

// Works in pixels: a line is 20, the same step as the left and right arrow keys, and a page is the
// client width.
void TCustomListView::WMHScroll(TMessage& M) {
  switch (LoWord(M.WParam)) {
    case SB_LINEUP: SetLeftOffset(FLeftOffset - 20); break;
    case SB_LINEDOWN: SetLeftOffset(FLeftOffset + 20); break;
    case SB_PAGEUP: SetLeftOffset(FLeftOffset - ClientWidth()); break;
    case SB_PAGEDOWN: SetLeftOffset(FLeftOffset + ClientWidth()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetLeftOffset(static_cast<Integer>(SignedHi(M.WParam))); break;
    default: break;
  }
}

void TCustomListView::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;
  // A larger window lowers both scroll limits: with 100 items and the top at 92, growing from 8 to
  // 20 visible rows brings the top to 80. The setters do nothing when their value stands, so the
  // page sizes are refreshed separately at the end.
  if (!Survives(this, [this] { SetTopIndex(FTopIndex); })) return;
  if (!Survives(this, [this] { SetLeftOffset(FLeftOffset); })) return;
  (void)UpdateScrollBars();
}

// Asks a dialog to leave the arrow keys to this view, where KeyDown uses them, instead of moving
// the focus with them.
void TCustomListView::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }

void TCustomListView::WMFocus(TMessage& M) {
  Inherited<TCustomControl>(M);
  // The selected row's colours and focus rectangle depend on the focus, so it must be drawn again.
  Invalidate();
}

}  // namespace vcl
