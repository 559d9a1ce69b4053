// The component library's data grid.
#include "components/QCLDBGrid.h"

#include <algorithm>
#include <limits>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/ImageListACe.h"
#include "components/QCLNamedColors.h"
#include "runtime/QvLogs.h"
#include "ui/Forms.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using qvcl::TColumn;
using qvcl::TDBGridOptions;
using qvcl::TGridDrawState;
using vcl::Integer;
using vcl::String;
using vcl::TColor;

// ---- TQvDBGridColors ------------------------------------------------------------------------------

void TQvDBGridColors::InitWithSuffix(vcl::StringView ASuffix) {
  // Builds the full colour name from three parts: with the suffix "Back", the entry
  // InactiveSelectedRecordWithoutFocus is looked up as
  // "acl_InactiveSelectedRecordWithoutFocusBack", the same name GetInternalColor asks for. A new
  // field needs a named colour for the suffix of both the font and the background set.
  auto named = [&](const char16_t* AName) { return QCLNamedColors::Get(u"acl_" + String(AName) + String(ASuffix)); };
  FActiveSelectedRecordHavingFocus = named(u"ActiveSelectedRecordHavingFocus");
  FInactiveSelectedRecordHavingFocus = named(u"InactiveSelectedRecordHavingFocus");
  FActiveRecordHavingFocus = named(u"ActiveRecordHavingFocus");
  FInactiveSelectedRecordWithoutFocus = named(u"InactiveSelectedRecordWithoutFocus");
  FInactiveRecordHavingFocus = named(u"InactiveRecordHavingFocus");
  FActiveSelectedRecordWithoutFocus = named(u"ActiveSelectedRecordWithoutFocus");
  FActiveRecordWithoutFocus = named(u"ActiveRecordWithoutFocus");
}

// ---- TQCLCell -------------------------------------------------------------------------------------

TQCLDBGrid::TQCLCell::TQCLCell(TQCLDBGrid* AGrid)
    : FGrid(AGrid),
      FFontColors(std::make_unique<TQvDBGridFontColors>()),
      FBackgroundColors(std::make_unique<TQvDBGridBackgroundColors>()) {}

// Reads both colour sets on first use, not at construction. While FColorsInitialized stays set the
// stored values are kept, so named colours that change later show up here after the flag has been
// cleared.
void TQCLDBGrid::TQCLCell::InitColors() {
  if (FColorsInitialized) return;
  FFontColors->Init();
  FBackgroundColors->Init();
  FColorsInitialized = true;
}

// Covers the system style; under a custom style the answer is false, and GetInternalColor greys
// the read-only grid there instead.
bool TQCLDBGrid::TQCLCell::Greyed() const {
  return !vcl::TStyleManager::IsCustomStyleActive() && FGrid->GreyIfReadOnly() && FGrid->ReadOnly();
}

// The result is false on both paths; the work lies in the colours left on the canvas. ADataRow
// counts from the first row below the titles, so it is compared with Row() less TitleOffset, and
// the offset is added back for RowSelected, which takes grid rows. With one title row, grid row 3
// arrives as 2 and is asked about as 3. Title rows arrive negative and count as not selected.
bool TQCLDBGrid::TQCLCell::Highlight(Integer, Integer ADataRow, const String&, TGridDrawState) {
  if (!FGrid->DataLink()->Active()) return false;
  InitColors();
  const bool current = ADataRow == FGrid->Row() - FGrid->TitleOffset();
  const bool selected = ADataRow >= 0 && FGrid->RowSelected(ADataRow + FGrid->TitleOffset());
  vcl::TCanvas& c = *FGrid->Canvas();
  c.Brush()->SetColor(GetHighlightBackgroundColor(current, selected));
  c.Pen()->SetColor(GetHighlightFontColor(current, selected));
  c.Font()->SetColor(c.Pen()->Color());
  return false;
}

// Three facts choose the colour: grid focus, current row, selected row. Selection is tested before
// currency, so a row that is both takes a selected-row colour. A row that is neither falls through
// both branches to the last line, whose colour does not depend on focus. Under the system style in
// a focused grid, a selected row that is not current gets FInactiveSelectedRecordWithoutFocus.
TColor TQCLDBGrid::TQCLCell::GetHighlightBackgroundColor(bool AMRowIsActual, bool AMRowIsSelected) {
  InitColors();
  const TQvDBGridColors& b = *FBackgroundColors;
  // The system style is the only style here, so a selected row that is not current takes the
  // colour of unfocused selected rows.
  const bool systemStyle = !vcl::TStyleManager::IsCustomStyleActive();
  if (FGrid->GridFocused()) {
    if (AMRowIsSelected)
      return AMRowIsActual ? b.FActiveSelectedRecordHavingFocus
                          : (systemStyle ? b.FInactiveSelectedRecordWithoutFocus : b.FInactiveSelectedRecordHavingFocus);
    if (AMRowIsActual) return b.FActiveRecordHavingFocus;
  } else {
    if (AMRowIsSelected) return AMRowIsActual ? b.FActiveSelectedRecordWithoutFocus : b.FInactiveSelectedRecordWithoutFocus;
    if (AMRowIsActual) return b.FActiveRecordWithoutFocus;
  }
  return Greyed() ? b.FInactiveSelectedRecordWithoutFocus : b.FInactiveRecordHavingFocus;
}

// Same order of tests as for the background, but without the system-style case: a selected row
// that is not current in a focused grid takes FInactiveSelectedRecordHavingFocus under any style.
TColor TQCLDBGrid::TQCLCell::GetHighlightFontColor(bool AMRowIsActual, bool AMRowIsSelected) {
  InitColors();
  const TQvDBGridColors& f = *FFontColors;
  if (FGrid->GridFocused()) {
    if (AMRowIsSelected) return AMRowIsActual ? f.FActiveSelectedRecordHavingFocus : f.FInactiveSelectedRecordHavingFocus;
    if (AMRowIsActual) return f.FActiveRecordHavingFocus;
  } else {
    if (AMRowIsSelected) return AMRowIsActual ? f.FActiveSelectedRecordWithoutFocus : f.FInactiveSelectedRecordWithoutFocus;
    if (AMRowIsActual) return f.FActiveRecordWithoutFocus;
  }
  return Greyed() ? f.FInactiveSelectedRecordWithoutFocus : f.FInactiveRecordHavingFocus;
}

// ---- TQCLDBGrid -----------------------------------------------------------------------------------

namespace {

constexpr const char16_t* kIndicatorList = u"GridIndicators";
}  // namespace

// Starts as a row-selecting list without in-place editing whose selection stays visible when the
// focus leaves. The flags are added to whatever the base constructor set, and multi-selection
// stays as FMultiSelect has it, since Options reports that field.
TQCLDBGrid::TQCLDBGrid(vcl::TComponent* AOwner) : TQCLCustDBGrid(AOwner) {
  SetBorderStyle(vcl::bsNone);
  FCell = CreateCell();
  SetOptions((Options() & ~qvcl::dgEditing) | qvcl::dgRowSelect | qvcl::dgAlwaysShowSelection);
}

TQCLDBGrid::~TQCLDBGrid() = default;

// FMultiSelect is the sole source of the dgMultiSelect flag: the base's own bit is masked out and
// the field's value put in its place, so callers see one consistent set although the base is not
// told of multi-selection.
TDBGridOptions TQCLDBGrid::Options() const noexcept {
  const TDBGridOptions base = TQCLCustDBGrid::Options() & ~qvcl::dgMultiSelect;
  return FMultiSelect ? base | qvcl::dgMultiSelect : base;
}

// Splits the set: the base gets everything except dgMultiSelect, which goes to SetMultiSelect.
// Assigning a set without that flag therefore clears the selected rows, so change single flags by
// starting from Options(), as SetSuppressIndicatorColumn does.
void TQCLDBGrid::SetOptions(TDBGridOptions AValue) {
  TQCLCustDBGrid::SetOptions(AValue & ~qvcl::dgMultiSelect);
  SetMultiSelect((AValue & qvcl::dgMultiSelect) != 0);
}

void TQCLDBGrid::SetMultiSelect(bool AValue) {
  if (FMultiSelect == AValue) return;
  FMultiSelect = AValue;
  // Switching off drops the bookmarks and repaints, so no row keeps a selected look. Switching on
  // needs neither, as it does not select a row by itself.
  if (!FMultiSelect) {
    SelectedRows()->Clear();
    Invalidate();
  }
}

// Gives 0 while multi-selection is off or the data is closed, whatever bookmarks the list still
// holds.
Integer TQCLDBGrid::SelCount() const {
  return FMultiSelect && DataLink() != nullptr && DataLink()->Active() ? SelectedRows()->Count() : 0;
}

// Asks about the record the dataset stands on, not about a grid row; RowSelected serves for rows.
// The empty dataset is ruled out first because it has no record to take a bookmark of.
bool TQCLDBGrid::ActiveRowSelected() {
  if (!FMultiSelect || !DataLink()->Active() || DataLink()->DataSet()->IsEmpty()) return false;
  return SelectedRows()->Find(DataLink()->DataSet()->GetBookmark());
}

void TQCLDBGrid::SetTitleButtons(bool AValue) {
  if (FTitleButtons == AValue) return;
  FTitleButtons = AValue;
  Invalidate();
  // Passes the current options through the setter again so that the base applies them anew. The
  // selection survives, because Options() carries dgMultiSelect whenever FMultiSelect is set.
  SetOptions(Options());
  LayoutChanged();
}

// A height of 20 gives data rows of 20 and a title row of 22. The addition is guarded against
// overflow: within 2 of the largest Integer, the title takes that largest value. An unchanged
// height returns early and leaves the title row as it is.
void TQCLDBGrid::SetRowsHeight(Integer AValue) {
  if (AValue == DefaultRowHeight()) return;
  SetDefaultRowHeight(AValue);
  // The title row is two pixels higher, as high as a height can be at most.
  if (Options() & qvcl::dgTitles)
    SetRowHeights(0, AValue > std::numeric_limits<Integer>::max() - 2 ? std::numeric_limits<Integer>::max() : AValue + 2);
  // Sends the grid a size message with its present client size, so that it reacts to the new
  // heights as to a resize. The height goes in the high word and the width in the low one: 300 x
  // 200 is sent as 200 * 65536 + 300 = 13107500. Without a window there is nothing to send it to.
  if (HandleAllocated())
    Perform(vcl::WM_SIZE, 0, vcl::LPARAM((ClientHeight() << 16) | (ClientWidth() & 0xFFFF)));
}

void TQCLDBGrid::SetSuppressIndicatorColumn(bool AValue) {
  FSuppressIndicatorColumn = AValue;
  SetOptions(AValue ? Options() & ~qvcl::dgIndicator : Options() | qvcl::dgIndicator);
}

Integer TQCLDBGrid::FixedRowsHeight() {
  qvcl::TGridDrawInfo d;
  ComputeDrawInfo(d);
  return d.Vert.FixedBoundary;
}

// Turns a grid column into a data column by taking off the indicator's offset: with an offset of
// 1, grid column 1 is item 0. The indicator itself, a position past the last column and closed
// data give null, so callers must check.
TColumn* TQCLDBGrid::ColumnFromGridCol(Integer ACol, Integer) {
  if (Options() & qvcl::dgIndicator) ACol -= IndicatorOffset();
  if (DataLink() == nullptr || !DataLink()->Active() || ACol < 0 || ACol >= Columns()->Count()) return nullptr;
  return Columns()->Items(ACol);
}

bool TQCLDBGrid::GridFocused() const { return Focused(); }

// Looks the record up and then brings it to row APosition by moving ahead and back. A false result
// means not found or no dataset. When a handler destroys the grid during the search, the local
// result is returned without touching the grid again.
bool TQCLDBGrid::Locate(const String& AField, const vcl::Variant& AValue, Integer APosition) {
  if (DataLink() == nullptr || DataLink()->DataSet() == nullptr) return false;
  vcl::TDataSet* data = DataLink()->DataSet();
  bool found = false;
  // The found record's handlers may close the form for good, with this grid.
  if (!vcl::Survives(this, [&] { found = data->Locate(AField, AValue, 0); })) return found;
  if (found) {
    // Going forward and back again scrolls the found record down to the wanted row. The forward
    // move's handlers may close the form for good, and the form's data may go with it.
    const vcl::TComponentWatch<vcl::TDataSet> stays(data);
    // A wanted row far outside the grid only moves as far as the records go.
    const vcl::Int64 ahead = static_cast<vcl::Int64>(VisibleRowCount()) - APosition;
    // With 10 visible rows and a wanted row of 3 the request is 7 records forward. MoveBy reports
    // how far it really went, so if 4 records follow, the way back is 4 as well and the cursor
    // ends on the found record. The lower bound is one above the smallest Integer because that
    // value has no positive counterpart to negate to.
    const Integer moved = data->MoveBy(static_cast<Integer>(
        std::clamp<vcl::Int64>(ahead, std::numeric_limits<Integer>::min() + 1, std::numeric_limits<Integer>::max())));
    if (stays) data->MoveBy(-moved);
  }
  return found;
}

// All conditions are checked before the question, so the user is not asked about a deletion that a
// read-only grid, closed or empty data, or an unmodifiable dataset would refuse.
void TQCLDBGrid::DoDelete() {
  if (ReadOnly() || !DataLink()->Active()) return;
  vcl::TDataSet* data = DataLink()->DataSet();
  if (data->IsEmpty() || !data->CanModify()) return;
  if (ConfirmDelete(SDeleteRowQuestion)) data->Delete();
}

// Leaves the caller's values as they are; a derived grid overrides it to report a column's sort
// marker. An override must accept a null font, since SortMarkerOf passes one.
void TQCLDBGrid::GetBtnParams(TColumn*, vcl::TFont*, TColor&, TSortMarker&, bool) {}

// Obtains the marker by running GetBtnParams with a throwaway colour and no font. Both title
// colour getters come through here, so GetBtnParams runs each time one of them is asked and should
// stay cheap and free of side effects.
TSortMarker TQCLDBGrid::SortMarkerOf(TColumn* Column) {
  TColor scratch = vcl::clWindow;
  TSortMarker marker = smNone;
  GetBtnParams(Column, nullptr, scratch, marker, false);
  return marker;
}

// Lets the owner's handler adjust a cell's font and background; OnGetCellParams takes precedence,
// and OnGetCellProps is called when the former is not assigned. For a highlighted cell both
// colours are put back afterwards, so the selection stays recognisable, unless
// FIgnoreRestoreHighlightColor is set. Other font changes, such as the style, remain.
void TQCLDBGrid::DoGetCellParams(vcl::TField* AField, vcl::TFont* AFont, TColor& ABackground, bool AHighlight) {
  if (!OnGetCellParams && !OnGetCellProps) return;
  const TColor background = ABackground;
  const TColor fontColor = AFont->Color();
  // The handler may close the form for good, with the grid and the font it was handed.
  const vcl::TComponentWatch<TQCLDBGrid> self(this);
  if (OnGetCellParams)
    OnGetCellParams(this, AField, AFont, ABackground, AHighlight);
  else
    OnGetCellProps(this, AField, AFont, ABackground);
  if (!self) return;
  if (AHighlight && !FIgnoreRestoreHighlightColor) {
    ABackground = background;
    AFont->SetColor(fontColor);
  }
}

void TQCLDBGrid::DrawCell(Integer ACol, Integer ARow, vcl::TRect ARect, TGridDrawState AState) {
  // Remembered for PrepareColumnCellColours, which is given a column and a state but no row. It
  // must be set before the base draws, because the cell drawing happens inside that call.
  FDrawCellRow = ARow;
  TQCLCustDBGrid::DrawCell(ACol, ARow, ARect, AState);
}

// Translates grid coordinates into data coordinates for the cell object, which prepares the canvas
// colours on the way.
bool TQCLDBGrid::IsCellHighlighted(Integer ACol, Integer ARow, const String& AValue, TGridDrawState AState) {
  return FCell->Highlight(ACol - IndicatorOffset(), ARow - TitleOffset(), AValue, AState);
}

// Maps the indicator numbers of GetIndicatorState to positions in the styled image list: inserting
// (2) gives 5 or 7, current and selected (4) gives 0 or 2, selected (3) gives 1 or 3, the first of
// each pair when focused. Other numbers, among them 1 for a row being edited, give -1 and
// DrawIndicatorImage draws nothing.
Integer TQCLDBGrid::StyledIndicatorImage(Integer AImage, bool AFocused) noexcept {
  // The row being inserted is always the current row.
  if (AImage == 2) return AFocused ? 5 : 7;
  const bool selected = AImage == 3 || AImage == 4;
  if (!selected) return -1;
  if (AImage == 4) return AFocused ? 0 : 2;
  return AFocused ? 1 : 3;
}

void TQCLDBGrid::DrawIndicatorImage(const vcl::TRect& ARect, Integer AImage, Integer ALeft) {
  if (!vcl::TStyleManager::IsCustomStyleActive()) {
    TQCLCustDBGrid::DrawIndicatorImage(ARect, AImage, ALeft);
    return;
  }
  const Integer index = StyledIndicatorImage(AImage, Focused());
  if (index < 0) return;
  vcl::TImageList* list = BuiltInImageList(kIndicatorList);
  if (!list || index >= list->Count()) return;
  // Centres the image in the cell: one 12 pixels wide in a cell of 20 starts 4 pixels from its
  // left edge. ALeft matters to the base's drawing under the system style.
  list->Draw(Canvas(), ARect.Left + (ARect.Width() - list->Width()) / 2,
             ARect.Top + (ARect.Height() - list->Height()) / 2, index);
}

void TQCLDBGrid::SelectionFocusChanged(bool AFocused) {
  TQCLCustDBGrid::SelectionFocusChanged(AFocused);
  // The colour of selected rows depends on focus, and they may lie anywhere in the view, so the
  // whole grid is repainted once there is a selection.
  if (FMultiSelect && SelectedRows()->Count() > 0) Invalidate();
}

void TQCLDBGrid::AfterDrawIndicator(const vcl::TRect& ARect) {
  if (!vcl::TStyleManager::IsCustomStyleActive()) return;
  vcl::TCanvas& c = *Canvas();
  c.Pen()->SetColor(QCLNamedColors::Get(u"acl_GridLineColor"));
  c.MoveTo(ARect.Left - 1, ARect.Top - 2);
  c.LineTo(ARect.Right + 1, ARect.Top - 2);
  c.MoveTo(ARect.Left - 1, ARect.Bottom + 1);
  c.LineTo(ARect.Right + 1, ARect.Bottom + 1);
}

// Decides whether the cell counts as highlighted and lets the handler change its colours. A
// selected cell counts while the grid is focused or dgAlwaysShowSelection is on. With
// FRowHighlight and no dgRowSelect, every cell of the current row counts under that same
// condition. A multi-selected record counts regardless of focus. The brush is set last, and not at
// all when the handler destroyed the grid.
void TQCLDBGrid::PrepareColumnCellColours(TColumn* AColumn, TGridDrawState AState) {
  vcl::TCanvas& c = *Canvas();
  TColor background = c.Brush()->Color();
  const bool showing = (Options() & qvcl::dgAlwaysShowSelection) || GridFocused();
  bool highlighted = (AState & qvcl::gdSelected) && showing;
  if (FDrawCellRow == Row() && !(Options() & qvcl::dgRowSelect) && FRowHighlight) highlighted = showing;
  highlighted = highlighted || ActiveRowSelected();
  if (!vcl::Survives(this, [&] { DoGetCellParams(AColumn ? AColumn->Field() : nullptr, c.Font(), background, highlighted); }))
    return;
  c.Brush()->SetColor(background);
}

void TQCLDBGrid::DoDrawColumnCell(const vcl::TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {
  if (!vcl::Survives(this, [&] { PrepareColumnCellColours(Column, State); })) return;
  // The colouring handler may have taken the column away: nothing of it is drawn then.
  if (DefaultDrawing() && HasColumn(Column)) DefaultDrawColumnCell(Rect, DataCol, Column, State);
}

void TQCLDBGrid::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  const vcl::TComponentWatch<TQCLDBGrid> self(this);  // OnDblClick or OnMouseDown may close the form
  TQCLCustDBGrid::MouseDown(Button, Shift, X, Y);
  if (!self) return;
  const qvcl::TGridCoord cell = MouseCoord(X, Y);
  // Recorded before the title check below, so a press on a title also leaves its column for
  // PressedCol. A press outside the data columns stores null.
  FPressedCol = ColumnFromGridCol(cell.X, cell.Y);
  if ((Options() & qvcl::dgColumnResize) && cell.Y < TitleOffset()) return;
  // Ctrl with the left button toggles the selection of the current record, once the base has
  // handled the click. Changing the selection can run code that destroys the grid, hence the
  // second look at self.
  if (Button == vcl::mbLeft && FMultiSelect && DataLink()->Active() && (Shift & vcl::ssCtrl) &&
      !DataLink()->DataSet()->IsEmpty()) {
    SelectedRows()->SetCurrentRowSelected(!SelectedRows()->CurrentRowSelected());
    if (self) Invalidate();
  }
}

bool TQCLDBGrid::HasColumn(const qvcl::TColumn* AColumn) const {
  return Columns()->Holds(AColumn);
}

qvcl::TColumn* TQCLDBGrid::PressedCol() const {
  // The columns may be laid out anew after the press; the pressed one is then gone, and freed.
  return HasColumn(FPressedCol) ? FPressedCol : nullptr;
}

// A right click on a title row with title buttons on goes straight to the grid ancestor and
// bypasses the data grid's handling between them. Clicks on data rows and other buttons take the
// normal route.
void TQCLDBGrid::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (Button == vcl::mbRight && (Options() & qvcl::dgTitles) && FTitleButtons) {
    const qvcl::TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y >= 0 && cell.Y < TitleOffset()) {
      qvcl::TQVclCustomGrid::MouseUp(Button, Shift, X, Y);  // the grid's own handling, no popup
      return;
    }
  }
  TQCLCustDBGrid::MouseUp(Button, Shift, X, Y);
}

void TQCLDBGrid::TopLeftChanged() {
  TQCLCustDBGrid::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

bool TQCLDBGrid::CanEditModify() { return TQCLCustDBGrid::CanEditModify() && !ReadOnly(); }

// ARow counts data rows, hence the title offset for RowSelected. For the current row the mark is
// rebuilt from the dataset's state: 1 editing, 2 inserting, 0 otherwise. A selected row then gets
// 4 if current and 3 if not, provided the mark is not already positive: a selected current row
// being browsed goes from 0 to 4, while one being edited keeps 1.
void TQCLDBGrid::GetIndicatorState(Integer ARow, vcl::TRect&, Integer& AIndicator) {
  // The base knows nothing of this grid's multi-selection: selected rows are marked here, unless the
  // current row is being edited or inserted, whose mark says so.
  if (!FMultiSelect || !DataLink()->Active()) return;
  const bool current = ARow == DataLink()->ActiveRecord();
  if (current) {
    const vcl::TDataSetState state = DataLink()->DataSet()->State();
    AIndicator = state == vcl::dsEdit ? 1 : state == vcl::dsInsert ? 2 : 0;
  }
  if (AIndicator <= 0 && RowSelected(ARow + TitleOffset())) AIndicator = current ? 4 : 3;
}

// Paints over what the base drew at the row's end, using the same highlight colour as the cells so
// that the row looks continuous. Title rows are not looked up in the selection, and closed data
// gives the plain cell colour.
void TQCLDBGrid::DrawRowEdge(const vcl::TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) {
  TQCLCustDBGrid::DrawRowEdge(ARect, ARow, ALeft, ALineWidth);
  vcl::TCanvas& c = *Canvas();
  if (DataLink()->Active()) {
    const bool selected = ARow >= TitleOffset() && RowSelected(ARow);
    c.Brush()->SetColor(FCell->GetHighlightBackgroundColor(ARow == Row(), selected));
  } else {
    c.Brush()->SetColor(GetCellColor());
  }
  vcl::TRect r = ARect;
  // Grows the area over the lines above and below the row: a row from 20 to 40 with 1-pixel lines
  // is filled from 19 to 41.
  r.Top -= ALineWidth;
  r.Bottom += ALineWidth;
  c.FillRect(r);
  c.Brush()->SetColor(QCLNamedColors::Get(u"acl_BlankColor"));
  if (ALeft)
    c.FillRect(vcl::TRect{r.Left, r.Top, 5, r.Bottom});
  else
    c.FillRect(vcl::TRect{r.Right - 5, r.Top, r.Right, r.Bottom});
}

TColor TQCLDBGrid::GetSelectionColor() {
  return FCell->GetHighlightBackgroundColor(true, RowSelected(Row()));
}

TColor TQCLDBGrid::GetLineColor() { return QCLNamedColors::Get(u"acl_GridLineColor"); }

TColor TQCLDBGrid::GetCellColor() { return QCLNamedColors::Get(u"acl_GridBackgroundColor"); }

TColor TQCLDBGrid::GetFixedLineColor() { return QCLNamedColors::Get(u"acl_GridFixedBorderColor"); }

TColor TQCLDBGrid::GetFixedCellColor() { return QCLNamedColors::Get(u"acl_GridFixedColor"); }

// The custom-style counterpart of TQCLCell::Greyed: a read-only grid with GreyIfReadOnly takes the
// background of unfocused selected rows here.
TColor TQCLDBGrid::GetInternalColor() {
  if (GreyIfReadOnly() && ReadOnly() && vcl::TStyleManager::IsCustomStyleActive())
    return QCLNamedColors::Get(u"acl_InactiveSelectedRecordWithoutFocusBack");
  return TQCLCustDBGrid::GetInternalColor();
}

TColor TQCLDBGrid::GetFocusFrameColor() {
  return QCLNamedColors::Get(GridFocused() ? u"acl_ActiveFrameAroundRecordHavingFocus"
                                           : u"acl_InactiveFrameAroundRecordHavingFocus");
}

TColor TQCLDBGrid::GetTitleFontColor(TColumn* Column) {
  const TSortMarker marker = SortMarkerOf(Column);
  return QCLNamedColors::Get(marker == smDown || marker == smUp ? u"acl_SortingColumnTitleFont" : u"acl_StyleFontColor");
}

TColor TQCLDBGrid::GetTitleColor(TColumn* Column) {
  const TSortMarker marker = SortMarkerOf(Column);
  return QCLNamedColors::Get(marker == smDown || marker == smUp ? u"acl_SortingColumnTitleBack" : u"acl_BlankColor");
}

// A grid without a parent form counts as inactive, so UntracedWndProc drops wheel messages for it.
bool TQCLDBGrid::IsInActiveWindow() {
  vcl::TCustomForm* form = vcl::GetParentForm(this);
  return form != nullptr && form->Active();
}

// A log set on this grid wins over the shared GridPaintMsg. The result may be null; WndProc checks
// that before it calls Traced, which does not.
qrl::TQvCustomLog* TQCLDBGrid::TraceLog() const { return FTraceLog ? FTraceLog : qrl::GridPaintMsg; }

// Runs one step between a "before" and an "after" log entry. Message is held by reference, so the
// second entry shows it as the step left it, with its result or with a rewritten message number.
// After a vcl::Exception the message and the error are logged instead and the exception goes on to
// the caller. That branch uses local values and no member, as the grid may be gone by then.
template <class F>
void TQCLDBGrid::Traced(const char16_t* ABefore, const char16_t* AAfter, const char16_t* AExceptMessage,
                        const char16_t* AException, Integer ANumber, vcl::TMessage& Message, F&& AStep) {
  qrl::TQvCustomLog* log = TraceLog();
  const auto write = [&](const char16_t* AText) {
    log->WriteWndMessage(String(AText) + Name() + u"_" + vcl::IntToStr(ANumber),
                         qrl::TMessage{Message.Msg, static_cast<vcl::Int64>(Message.WParam),
                                       static_cast<vcl::Int64>(Message.LParam), static_cast<vcl::Int64>(Message.Result)},
                         qrl::logDebug);
  };
  write(ABefore);
  // A key or a click may close the form for good, with this grid: its end is not traced then.
  const vcl::TComponentWatch<TQCLDBGrid> self(this);
  try {
    AStep();
  } catch (const vcl::Exception& E) {
    log->WriteWndMessage(AExceptMessage,
                         qrl::TMessage{Message.Msg, static_cast<vcl::Int64>(Message.WParam),
                                       static_cast<vcl::Int64>(Message.LParam), static_cast<vcl::Int64>(Message.Result)},
                         qrl::logDebug);
    log->WriteException(AException, E, qrl::logError);
    throw;
  }
  if (self) write(AAfter);
}

void TQCLDBGrid::WndProc(vcl::TMessage& Message) {
  qrl::TQvCustomLog* log = TraceLog();
  if (!log || !log->Active()) {
    UntracedWndProc(Message);
    return;
  }
  // Messages handled inside this one carry numbers at least 100001 higher; each traced message
  // leaves the counter 1 higher.
  const Integer number = FNumberMessage;
  // If the counter stands at 5, this message is number 5 and sets it to 100006. A message handled
  // inside gets 100006 and leaves 100007, and the outer one ends at 7. The scope exit lowers the
  // counter after an exception too. self is declared before it, so it still exists when the exit
  // tests whether the grid does.
  FNumberMessage = number + 100001;
  const vcl::TComponentWatch<TQCLDBGrid> self(this);
  vcl::TScopeExit lower([this, &self] {
    if (self) FNumberMessage -= 100000;
  });
  Traced(u"TQCLDBGrid.WndProc_Before:", u"TQCLDBGrid.WndProc_After :", u"TQCLDBGrid.WndProc.ExceptMessage:",
         u"TQCLDBGrid.WndProc.Exception:", number, Message, [&] {
           if (Message.Msg == vcl::WM_PAINT)
             Traced(u"TQCLDBGrid.WMPaint_Before:", u"TQCLDBGrid.WMPaint_After :", u"TQCLDBGrid.WMPaint.ExceptMessage:",
                    u"TQCLDBGrid.WMPaint.Exception:", FNumberMessage, Message, [&] { UntracedWndProc(Message); });
           else if (Message.Msg == vcl::WM_NCPAINT)
             Traced(u"TQCLDBGrid.WMNCPaint_Before:", u"TQCLDBGrid.WMNCPaint_After :",
                    u"TQCLDBGrid.WMNCPaint.ExceptMessage:", u"TQCLDBGrid.WMNCPaint.Exception:", FNumberMessage, Message,
                    [&] { UntracedWndProc(Message); });
           else
             UntracedWndProc(Message);
         });
}

// Rewrites wheel messages before the base sees them. Setting Msg to 0 marks a message as consumed,
// and the check near the end keeps it from the base. Wheel messages are dropped this way when the
// grid's form is not active.
void TQCLDBGrid::UntracedWndProc(vcl::TMessage& Message) {
  if (Message.Msg == vcl::WM_MOUSEWHEEL) {
    if (!IsInActiveWindow()) {
      Message.Msg = 0;
    } else {
      // The distance is the signed high word of WParam, so the cast to 16 bits matters: 0xFF88
      // becomes -120, a turn towards the user, and not 65416.
      const auto delta = static_cast<int16_t>((Message.WParam >> 16) & 0xFFFF);
      // With Ctrl the wheel scrolls sideways by one column, between the first column that is not
      // fixed and the last column. The message is consumed even when the end is reached, so the
      // record does not move.
      if (Message.WParam & vcl::MK_CONTROL) {
        if (delta > 0 && LeftCol() > FixedCols()) {
          SetLeftCol(LeftCol() - 1);
          Invalidate();
        } else if (delta < 0 && LeftCol() < ColCount() - 1) {
          SetLeftCol(LeftCol() + 1);
          Invalidate();
        }
        Message.Msg = 0;
      } else {
        // One notch, whatever its size, moves one record.
        Message.Msg = vcl::WM_KEYDOWN;
        Message.WParam = delta > 0 ? vcl::VK_UP : vcl::VK_DOWN;
        Message.LParam = 0;
      }
    }
  } else if (Message.Msg == vcl::CM_MOUSEWHEEL && !IsInActiveWindow()) {
    Message.Msg = 0;
  }
  if (Message.Msg == 0) return;
  TQCLCustDBGrid::WndProc(Message);
}

}  // namespace qcl
