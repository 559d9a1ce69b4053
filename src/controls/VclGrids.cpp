/*
 * Implements a grid of cells with fixed leading columns and rows, individual column and row sizes,
 * selection, scrolling, mouse drags and an in-place editor, plus a draw-grid layer that passes
 * cells and editor texts to event handlers. ComputeDrawInfo turns the counts, extents and top-left
 * cell into pixel boundaries, which painting, hit tests, invalidation and scrolling read. An
 * interactive move goes through SetCurrentCell, which asks SelectCell, stores the editor's text,
 * scrolls and repaints, after which PrepareEditor places the editor. FInplaceCol and FInplaceRow
 * tell which cell the editor's text belongs to. Handlers may destroy the grid, so the code checks
 * a watch, Survives or a bool result before it touches members again.
 */
#include "controls/VclGrids.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/ComponentStreams.h"
#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/Math.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/Forms.h"

namespace qvcl {

using namespace vcl;

namespace {

// One identifier serves the selecting and the moving drags, because FGridState holds a single drag
// at a time. MouseDown starts the timer with an interval of 60, WMTimer acts on it, and MouseUp or
// CancelMode kills it.
constexpr Cardinal GridTimerId = 1;

// Without a window system the result is 0. The editor's WndProc reads a click time of 0 as no
// click recorded, so it then makes no double click out of a press.
Cardinal TickCountOfWindowSystem() {
  IWindowSystem* ws = WindowSystem();
  return ws ? ws->TickCount() : 0;
}

[[noreturn]] void InvalidOp(const char16_t* AMessage) { throw EInvalidGridOperation(AMessage); }

// The two cells may be opposite corners in either order: current cell (5, 2) and anchor (3, 7)
// give left 3, top 2, right 5, bottom 7. Right and bottom name cells inside the range, so a single
// cell has left equal to right and is not an empty rectangle.
TGridRect GridRect(TGridCoord A, TGridCoord B) noexcept {
  return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

// The right and bottom sides count as inside, unlike in a pixel rectangle, since grid rectangles
// name cells: the cell (3, 2) lies in (3, 2)(3, 2).
bool PointInGridRect(Integer X, Integer Y, const TGridRect& R) noexcept {
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

/// The four rectangles covering what lies in exactly one of R1 and R2 (the grid's repaint of a
/// selection change); see RepaintSelectionChange.
void SymmetricDiffRects(const TRect& R1, const TRect& R2, TRect (&Out)[4]) {
  // Cleared first because band leaves its rectangle untouched when neither of its first two
  // corners belongs to R1 or R2. The caller skips empty rectangles, so an unused entry has to be
  // empty and not leftover memory.
  for (auto& r : Out) r = {};
  const TRect I = IntersectRect(R1, R2);
  if (I.IsEmpty()) {
    Out[0] = R1;
    Out[1] = R2;
    return;
  }
  const TRect U = UnionRect(R1, R2);
  // Tests whether a point belongs to R1 or R2. Right and bottom edges count as inside here,
  // because the corners that band passes lie exactly on the edges of the union and of the
  // intersection.
  auto counts = [&](TPoint AP) {
    auto in = [&](const TRect& AR) { return AP.X >= AR.Left && AP.X <= AR.Right && AP.Y >= AR.Top && AP.Y <= AR.Bottom; };
    return in(R1) || in(R2);
  };
  // Builds the strip along one side of the union: it spans from the first corner that belongs to a
  // rectangle to the furthest one that does, then pulls the inner edge to the intersection. For R1
  // = (0,0,10,10) and R2 = (0,0,20,10) the third call starts as (20,0,20,10) and its left edge
  // becomes 10, which gives (10,0,20,10), the part that was added; the other three come out empty.
  auto band = [&](TPoint AP1, TPoint AP2, TPoint AP3, TRect& AR, int AEdge, Integer AValue) {
    if (counts(AP1)) {
      AR = {AP1.X, AP1.Y, counts(AP3) ? AP3.X : AP2.X, counts(AP3) ? AP3.Y : AP2.Y};
    } else if (counts(AP2)) {
      AR = {AP2.X, AP2.Y, AP3.X, AP3.Y};
    } else {
      return;
    }
    switch (AEdge) {
      case 0: AR.Right = AValue; break;
      case 1: AR.Bottom = AValue; break;
      case 2: AR.Left = AValue; break;
      default: AR.Top = AValue; break;
    }
  };
  band({U.Left, U.Top}, {U.Left, I.Top}, {U.Left, I.Bottom}, Out[0], 0, I.Left);
  band({I.Left, U.Top}, {I.Right, U.Top}, {U.Right, U.Top}, Out[1], 1, I.Top);
  band({U.Right, I.Top}, {U.Right, I.Bottom}, {U.Right, U.Bottom}, Out[2], 2, I.Right);
  band({U.Left, U.Bottom}, {I.Left, U.Bottom}, {I.Right, U.Bottom}, Out[3], 3, I.Bottom);
}

// Keeps an index on the same content after an entry moved. For a move from 2 to 5, index 2 becomes
// 5 and 3, 4, 5 become 2, 3, 4; for a move from 5 to 2, index 5 becomes 2 and 2, 3, 4 become 3, 4,
// 5. An index outside that span stays as it is.
void AdjustIndexForMove(Integer& Pos, Integer From, Integer To) noexcept {
  if (Pos == From) {
    Pos = To;
  } else if (Pos >= std::min(From, To) && Pos <= std::max(From, To)) {
    Pos += To < From ? 1 : -1;
  }
}

/// The sides of a cell an edge is drawn along.
constexpr Cardinal kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8;

/// Fills R from ATop at its top to ABottom at its bottom, only the lines inside the canvas's clip (a
/// cell may be far taller than the window).
void FillVerticalGradient(TCanvas& ACanvas, const TRect& R, TColor ATop, TColor ABottom) {
  const TColorRef top = ColorToRGB(ATop), bottom = ColorToRGB(ABottom);
  // One less than the height, so that the last line gets exactly the bottom colour: over 5 lines a
  // channel going from 0 to 100 takes 0, 25, 50, 75, 100. The minimum of 1 keeps a rectangle one
  // pixel high from dividing by zero.
  const Integer h = std::max<Integer>(R.Height() - 1, 1);
  auto mix = [&](Integer AShift, Integer AY) {
    const std::int64_t a = (top >> AShift) & 0xFF, b = (bottom >> AShift) & 0xFF;
    return static_cast<TColorRef>((a + (b - a) * AY / h) & 0xFF) << AShift;
  };
  ACanvas.Brush()->SetStyle(bsSolid);
  const TRect clip = ACanvas.ClipRect();
  const Integer stop = std::min(R.Height(), clip.Bottom - R.Top);
  // Starts at the first clipped line, yet y still counts from the top of R, so a line has the same
  // colour whichever part of the cell is repainted.
  for (Integer y = std::max(0, clip.Top - R.Top); y < stop; ++y) {
    ACanvas.Brush()->SetColor(static_cast<TColor>(mix(0, y) | mix(8, y) | mix(16, y)));
    ACanvas.FillRect({R.Left, R.Top + y, R.Right, R.Top + y + 1});
  }
}

TColor ShadowColor(TColor AColor, Integer ADelta) {
  // The class library's shadow of a colour: each channel moved by ADelta and clamped.
  const TColorRef c = ColorToRGB(AColor);
  // Clamping keeps a channel from wrapping into its neighbour or round to the other end: 240 moved
  // by -25 gives 215, while 255 moved by 16 stays 255.
  auto ch = [&](int AShift) { return std::clamp<Integer>(static_cast<Integer>((c >> AShift) & 0xFF) + ADelta, 0, 255); };
  return RGB(static_cast<Byte>(ch(0)), static_cast<Byte>(ch(8)), static_cast<Byte>(ch(16)));
}

}  // namespace

String TGridRect::ToString() const { return Format(u"(%d, %d)(%d, %d)", {Left, Top, Right, Bottom}); }

Integer MulDiv(Integer A, Integer B, Integer C) noexcept { return vcl::MulDiv(A, B, C); }

// ---- extents ------------------------------------------------------------------------------------

void GrowOrShrinkExtents(TExtents& E, Integer AIndex, Integer AAmount, Integer ADefault) {
  if (AAmount == 0) return;
  const Integer old = static_cast<Integer>(E.size());
  if (AIndex < 0 || AIndex > old) InvalidOp(u"Grid index out of range");
  // Summed in 64 bits so that a large amount is caught by the two checks below instead of
  // wrapping. The checks come before the resize, so a refused change leaves the array as it was.
  const int64_t count = static_cast<int64_t>(old) + AAmount;
  if (count < 0) InvalidOp(u"Too many rows or columns deleted");
  if (count >= MaxExtents) InvalidOp(u"Grid too large for operation");
  E.resize(static_cast<size_t>(count));
  for (Integer i = AIndex; i < static_cast<Integer>(count); ++i) E[static_cast<size_t>(i)] = ADefault;
}

// Grows or shrinks at the end only, since the index passed is the old size. Going from 3 to 5
// entries sets entries 3 and 4 to the default; going from 5 to 3 cuts two off and writes nothing.
// The entries that remain keep their values.
void SetExtentsCount(TExtents& E, Integer ANewCount, Integer ADefault) {
  const Integer old = static_cast<Integer>(E.size());
  GrowOrShrinkExtents(E, old, ANewCount - old, ADefault);
}

void MoveExtentEntry(TExtents& E, Integer AFrom, Integer ATo) {
  if (E.empty() || AFrom == ATo) return;
  const Integer v = E[static_cast<size_t>(AFrom)];
  // The erase comes first, so ATo counts in the shortened array and the value ends up at index
  // ATo. With 10, 20, 30, 40 a move from 0 to 2 gives 20, 30, 40 and then 20, 30, 10, 40. Both
  // indexes have to be valid; they are not checked here.
  E.erase(E.begin() + AFrom);
  E.insert(E.begin() + ATo, v);
}

// ---- the stored form ----------------------------------------------------------------------------

const TTypeInfo& AlignmentTypeInfo() {
  // A function-local static is built once, on the first call, and lives until the program ends.
  // The registration below takes its address, so it must not become a temporary.
  static const TTypeInfo info{tkEnumeration, u"TAlignment", {u"taLeftJustify", u"taRightJustify", u"taCenter"},
                              nullptr, nullptr};
  return info;
}

namespace {

const TTypeInfo& DrawingStyleInfo() {
  static const TTypeInfo info{tkEnumeration, u"TGridDrawingStyle", {u"gdsClassic", u"gdsThemed", u"gdsGradient"},
                              nullptr, nullptr};
  return info;
}
const TTypeInfo& ScrollStyleInfo() {
  static const TTypeInfo info{tkEnumeration, u"TScrollStyle", {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"},
                              nullptr, nullptr};
  return info;
}
const TTypeInfo& GridOptionInfo() {
  static const TTypeInfo info{tkEnumeration,
                              u"TGridOption",
                              {u"goFixedVertLine", u"goFixedHorzLine", u"goVertLine", u"goHorzLine", u"goRangeSelect",
                               u"goDrawFocusSelected", u"goRowSizing", u"goColSizing", u"goRowMoving", u"goColMoving",
                               u"goEditing", u"goTabs", u"goRowSelect", u"goAlwaysShowEditor", u"goThumbTracking",
                               u"goFixedColClick", u"goFixedRowClick", u"goFixedHotTrack", u"goFixedColDefAlign",
                               u"goFixedRowDefAlign"},
                              nullptr,
                              nullptr};
  return info;
}
const TTypeInfo& BorderStyleInfo() {
  static const TTypeInfo info{tkEnumeration, u"TBorderStyle", {u"bsNone", u"bsSingle"}, nullptr, nullptr};
  return info;
}
const TTypeInfo& GridOptionsInfo() {
  // The set refers to the description of its elements by address; calling GridOptionInfo here
  // builds that one first, whatever the order in which the two are asked for.
  static const TTypeInfo info{tkSet, u"TGridOptions", {}, &GridOptionInfo(), nullptr};
  return info;
}

}  // namespace

void TQVclCustomGrid::RegisterStoredForm() {
  // The initialiser of this static runs once per program, so the registration happens with the
  // first grid constructed and the later constructors pass straight through.
  static const bool done = [] {
    // Each count comes before its fixed count, and the cell extents (defined properties) after all
    // published properties, so a reader meets the counts first.
    TPublished<TQVclDrawGrid>()
        .Property(u"ColCount", &TQVclCustomGrid::ColCount, &TQVclCustomGrid::SetColCount)
        .Default(5)
        .Property(u"DefaultColWidth", &TQVclCustomGrid::DefaultColWidth, &TQVclCustomGrid::SetDefaultColWidth)
        .Default(64)
        .Property(u"DefaultColAlignment", &TQVclCustomGrid::DefaultColAlignment,
                  &TQVclCustomGrid::SetDefaultColAlignment, &AlignmentTypeInfo())
        .Default(taLeftJustify)
        .Property(u"DefaultRowHeight", &TQVclCustomGrid::DefaultRowHeight, &TQVclCustomGrid::SetDefaultRowHeight)
        .Default(24)
        .Property(u"DefaultDrawing", &TQVclCustomGrid::DefaultDrawing, &TQVclCustomGrid::SetDefaultDrawing)
        .Default(1)
        .Property(u"DrawingStyle", &TQVclCustomGrid::DrawingStyle, &TQVclCustomGrid::SetDrawingStyle,
                  &DrawingStyleInfo())
        .Default(gdsThemed)
        .Property(u"FixedColor", &TQVclCustomGrid::FixedColor, &TQVclCustomGrid::SetFixedColor)
        .Default(clBtnFace)
        .Property(u"FixedCols", &TQVclCustomGrid::FixedCols, &TQVclCustomGrid::SetFixedCols)
        .Default(1)
        .Property(u"RowCount", &TQVclCustomGrid::RowCount, &TQVclCustomGrid::SetRowCount)
        .Default(5)
        .Property(u"FixedRows", &TQVclCustomGrid::FixedRows, &TQVclCustomGrid::SetFixedRows)
        .Default(1)
        .Property(u"GridLineWidth", &TQVclCustomGrid::GridLineWidth, &TQVclCustomGrid::SetGridLineWidth)
        .Default(1)
        .Property(u"Options", &TQVclCustomGrid::Options, &TQVclCustomGrid::SetOptions, &GridOptionsInfo())
        .Default(DefaultGridOptions)
        .Property(u"ScrollBars", &TQVclCustomGrid::ScrollBars, &TQVclCustomGrid::SetScrollBars, &ScrollStyleInfo())
        .Default(ssBoth)
        .Property(u"Color", &TQVclCustomGrid::Color, &TQVclCustomGrid::SetColor)
        .Default(clWindow)
        .Property(u"BorderStyle", &TQVclCustomGrid::BorderStyle, &TQVclCustomGrid::SetBorderStyle,
                  &BorderStyleInfo())
        .Default(bsSingle)
        .Property(u"Ctl3D", &TQVclCustomGrid::Ctl3D, &TQVclCustomGrid::SetCtl3D)
        .Default(1)
        .Property(u"GradientEndColor", &TQVclCustomGrid::GradientEndColor, &TQVclCustomGrid::SetGradientEndColor)
        .Stored([](const TQVclDrawGrid& AG) { return AG.GradientEndColor() != TQVclCustomGrid::DefaultGradientEndColor(); })
        .Property(u"GradientStartColor", &TQVclCustomGrid::GradientStartColor,
                  &TQVclCustomGrid::SetGradientStartColor)
        .Default(clWhite)
        .Property(u"ParentColor", &TQVclCustomGrid::ParentColor, &TQVclCustomGrid::SetParentColor)
        .Default(0)
        .Register();
    // The individual widths, heights and alignments are lists and not plain values, so they are
    // stored as defined properties, with a reading and a writing callback for each kind.
    TStreamingRules rules;
    rules.DefineProperties = [](TObject& AInstance, TFiler& AFiler) {
      auto& grid = static_cast<TQVclCustomGrid&>(AInstance);
      // Without FSaveCellExtents nothing is defined, so such a grid neither writes the lists nor
      // reads them.
      if (!grid.FSaveCellExtents) return;
      for (TStoredExtents kind : {seColWidths, seRowHeights, seColAlignments})
        AFiler.DefineProperty(
            StoredExtentsName(kind), [&grid, kind](TReader& R) { grid.ReadExtents(R, kind); },
            [&grid, kind](TWriter& W) { grid.WriteExtents(W, kind); }, grid.IsExtentsStored(kind, nullptr));
    };
    RegisterStreaming(TQVclCustomGrid::StaticClass(), std::move(rules));
    return true;
  }();
  (void)done;
}

// ---- life cycle and properties -------------------------------------------------------------------

TQVclCustomGrid::TQVclCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  RegisterStoredForm();
  SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
  SetParentColor(false);
  SetColor(clWindow);
  SetTabStop(true);
  // The first size shows the whole grid without its lines: with 5 columns of 64 and 5 rows of 24,
  // the defaults named in the stored form, that is 320 by 120.
  SetBounds(Left(), Top(), FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
  Initialize();
}

TQVclCustomGrid::~TQVclCustomGrid() {
  if (FInplaceEdit) {
    TQVclInplaceEdit* e = FInplaceEdit;
    // Cleared before the editor is freed: the editor's destructor compares this pointer with
    // itself, finds no match and so does not write into a grid that is being destroyed.
    FInplaceEdit = nullptr;
    e->Free();
  }
}

void TQVclCustomGrid::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= WS_TABSTOP;
  // The scroll bars and the border are window styles read when the window is created. That is why
  // SetScrollBars and SetBorderStyle recreate an existing window instead of only repainting.
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= WS_HSCROLL;
  P.ClassStyle |= CS_DBLCLKS;
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TQVclCustomGrid::CreateWnd() {
  FInternalDrawingStyle = FDrawingStyle;
  TCustomControl::CreateWnd();
}

// Puts the view and the current cell on the first cell after the fixed ones and reduces the
// selection to it. With goRowSelect the anchor goes to the last column, so that Selection, which
// spans from the current cell to the anchor, covers the row. SelectCell is not asked.
void TQVclCustomGrid::Initialize() {
  FTopLeft = {FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
  if (FOptions & goRowSelect) FAnchor.X = FColCount - 1;
}

void TQVclCustomGrid::EndUpdate() {
  if (FUpdateCount <= 0) return;
  // Nested updates count down and only the outermost one refreshes, as UpdateScrollRange returns
  // at once while an update is open. It gives false when a handler destroyed the grid, and
  // Invalidate is then skipped.
  if (--FUpdateCount == 0 && UpdateScrollRange()) Invalidate();
}

Integer TQVclCustomGrid::TextWidthToColWidth(Integer ATextLength, StringView ACaption, TObject* AColumnObj) {
  return CalcTextColWidth(ATextLength, ACaption, AColumnObj);
}

Integer TQVclCustomGrid::CalcTextColWidth(Integer ATextLength, StringView ACaption, TObject*) {
  Canvas()->Font()->Assign(*Font());
  // A field as wide as a number holds gives the widest column there can be.
  const int64_t wide = static_cast<int64_t>(ATextLength) * Canvas()->TextWidth(u"0") + 4;
  // The product is formed in 64 bits and cut to the integer range. A length of 10 with a zero 7
  // pixels wide gives 74; a caption 80 pixels wide raises that to 84. The 4 extra pixels are added
  // to both measures.
  Integer w = static_cast<Integer>(std::clamp<int64_t>(wide, 0, std::numeric_limits<Integer>::max()));
  if (!ACaption.empty()) w = std::max(w, Canvas()->TextWidth(ACaption) + 4);
  return w;
}

// Setting the column already current does nothing. Otherwise the move is a full one through
// GoToCell: an index outside the grid raises, SelectCell may refuse, the cell is scrolled into
// view and Click runs.
void TQVclCustomGrid::SetCol(Integer AValue) {
  if (AValue != FCurrent.X) GoToCell(AValue, FCurrent.Y, true);
}

void TQVclCustomGrid::SetRow(Integer AValue) {
  if (AValue != FCurrent.Y) GoToCell(FCurrent.X, AValue, true);
}

void TQVclCustomGrid::SetLeftCol(Integer AValue) {
  // A column before the first scrolled one or past the last shows that end: the first cell shown
  // is always one of the grid's.
  AValue = std::clamp(AValue, FFixedCols, std::max(FFixedCols, FColCount - 1));
  if (AValue != FTopLeft.X) SetTopLeftCell(AValue, FTopLeft.Y);
}

void TQVclCustomGrid::SetTopRow(Integer AValue) {
  AValue = std::clamp(AValue, FFixedRows, std::max(FFixedRows, FRowCount - 1));  // as LeftCol
  if (AValue != FTopLeft.Y) SetTopLeftCell(FTopLeft.X, AValue);
}

TGridRect TQVclCustomGrid::Selection() const noexcept { return GridRect(FCurrent, FAnchor); }

// Writes both corners directly: the top left becomes the anchor and the bottom right the current
// cell. SelectCell is not asked, the indexes are not checked, the view does not scroll and the
// editor is not moved.
void TQVclCustomGrid::SetSelection(const TGridRect& AValue) {
  const TGridRect old = Selection();
  FAnchor = AValue.TopLeft();
  FCurrent = AValue.BottomRight();
  RepaintSelectionChange(old);
}

void TQVclCustomGrid::SetColCount(Integer AValue) {
  if (AValue == FColCount) return;
  if (AValue < 1) AValue = 1;
  // Reduced before the size changes, so that at least one column is left to scroll: with 2 fixed
  // columns, a new count of 2 leaves 1 fixed. A count below 1 was raised to 1 above, so the result
  // does not fall below 0.
  if (FFixedCols >= AValue) FFixedCols = AValue - 1;
  if (!ChangeSize(AValue, FRowCount)) return;  // OnSelectCell closed the form
  if (FOptions & goRowSelect) {
    // In a row selection the anchor marks the right end, so it follows the last column when
    // columns come or go. The whole control is repainted because the band changes its length.
    FAnchor.X = FColCount - 1;
    Invalidate();
  }
}

void TQVclCustomGrid::SetRowCount(Integer AValue) {
  if (AValue == FRowCount) return;
  if (AValue < 1) AValue = 1;
  if (FFixedRows >= AValue) FFixedRows = AValue - 1;
  ChangeSize(FColCount, AValue);
}

// Both limits are checked before anything is assigned, so a refused count leaves the grid
// unchanged. An accepted one starts over through Initialize: the view and the current cell return
// to the first cell that is not fixed.
void TQVclCustomGrid::SetFixedCols(Integer AValue) {
  if (AValue == FFixedCols) return;
  if (AValue < 0) InvalidOp(u"Grid index out of range");
  if (AValue >= FColCount) InvalidOp(u"Fixed column count must be less than column count");
  FFixedCols = AValue;
  Initialize();
  Invalidate();
}

void TQVclCustomGrid::SetFixedRows(Integer AValue) {
  if (AValue == FFixedRows) return;
  if (AValue < 0) InvalidOp(u"Grid index out of range");
  if (AValue >= FRowCount) InvalidOp(u"Fixed row count must be less than row count");
  FFixedRows = AValue;
  Initialize();
  Invalidate();
}

// An empty array means that no column has a width of its own, and the default answers for them
// all. An index outside the array also gives the default, so the geometry code can ask without
// checking. A value below 0 marks a hidden column.
Integer TQVclCustomGrid::ColWidths(Integer I) const {
  if (FColWidths.empty() || I < 0 || I >= static_cast<Integer>(FColWidths.size())) return FDefaultColWidth;
  return FColWidths[static_cast<size_t>(I)];
}

Integer TQVclCustomGrid::RowHeights(Integer I) const {
  if (FRowHeights.empty() || I < 0 || I >= static_cast<Integer>(FRowHeights.size())) return FDefaultRowHeight;
  return FRowHeights[static_cast<size_t>(I)];
}

void TQVclCustomGrid::SetColWidths(Integer I, Integer AValue) {
  // The first individual width turns the empty array into one entry per column, each holding the
  // default, so the other columns keep their look. From then on a new default reaches the columns
  // only by dropping this array, as SetDefaultColWidth does.
  if (FColWidths.empty()) SetExtentsCount(FColWidths, FColCount, FDefaultColWidth);
  if (I < 0 || I >= FColCount) InvalidOp(u"Grid index out of range");
  if (FColWidths[static_cast<size_t>(I)] == AValue) return;
  Invalidate();
  FColWidths[static_cast<size_t>(I)] = AValue;
  // A width affects more than its own column: the scroll range may change and the editor may have
  // to move, which ColWidthsChanged sees to. A value equal to the present one returned above and
  // causes none of this.
  ColWidthsChanged();
}

void TQVclCustomGrid::SetRowHeights(Integer I, Integer AValue) {
  if (FRowHeights.empty()) SetExtentsCount(FRowHeights, FRowCount, FDefaultRowHeight);
  if (I < 0 || I >= FRowCount) InvalidOp(u"Grid index out of range");
  if (FRowHeights[static_cast<size_t>(I)] == AValue) return;
  Invalidate();
  FRowHeights[static_cast<size_t>(I)] = AValue;
  RowHeightsAdjusted();
}

// No array means that every column is a tab stop, and an index outside it counts as one too. The
// array holds 1 or 0 in the same integer type as the widths, so the same helpers resize and move
// it.
bool TQVclCustomGrid::TabStops(Integer I) const {
  if (FTabStops.empty() || I < 0 || I >= static_cast<Integer>(FTabStops.size())) return true;
  return FTabStops[static_cast<size_t>(I)] != 0;
}

void TQVclCustomGrid::SetTabStops(Integer I, bool AValue) {
  if (FTabStops.empty()) SetExtentsCount(FTabStops, FColCount, 1);
  if (I < 0 || I >= FColCount) InvalidOp(u"Grid index out of range");
  FTabStops[static_cast<size_t>(I)] = AValue ? 1 : 0;
}

TAlignment TQVclCustomGrid::ColAlignments(Integer I) const {
  if (FColAlignments.empty() || I < 0 || I >= static_cast<Integer>(FColAlignments.size())) return FDefaultColAlignment;
  return static_cast<TAlignment>(FColAlignments[static_cast<size_t>(I)]);
}

void TQVclCustomGrid::SetColAlignments(Integer I, TAlignment AValue) {
  if (FColAlignments.empty()) SetExtentsCount(FColAlignments, FColCount, FDefaultColAlignment);
  if (I < 0 || I >= FColCount) InvalidOp(u"Grid index out of range");
  FColAlignments[static_cast<size_t>(I)] = AValue;
  InvalidateCol(I);
}

TAlignment TQVclCustomGrid::CellAlignments(Integer ACol, Integer ARow) const {
  // A fixed cell follows its column's own alignment unless the matching option asks for the
  // default. A cell in the corner, fixed both ways, takes the default when either option is set.
  if ((ACol < FFixedCols && (FOptions & goFixedColDefAlign)) || (ARow < FFixedRows && (FOptions & goFixedRowDefAlign)))
    return FDefaultColAlignment;
  return ColAlignments(ACol);
}

void TQVclCustomGrid::SetDefaultColWidth(Integer AValue) {
  // The individual widths are dropped even when the new default equals the old one, so assigning
  // the same value makes the columns equal again. SetDefaultRowHeight differs: it returns early on
  // an equal value and then keeps the individual heights.
  FColWidths.clear();
  FDefaultColWidth = AValue;
  // The scroll bar that comes or goes runs OnResize, which may close the form.
  if (Survives(this, [this] { ColWidthsChanged(); })) Invalidate();
}

void TQVclCustomGrid::SetDefaultRowHeight(Integer AValue) {
  if (AValue == FDefaultRowHeight) return;
  FRowHeights.clear();
  FDefaultRowHeight = AValue;
  if (Survives(this, [this] { RowHeightsAdjusted(); })) Invalidate();
}

void TQVclCustomGrid::ChangeScale(Integer M, Integer D) {
  if (M == D) return;
  DisableAlign();
  // OnResize may close the form for good as the grid takes its new bounds, with this grid.
  const TComponentWatch<TQVclCustomGrid> self(this);
  // Runs on the early returns as well, so the alignment disabled above is enabled again as long as
  // the grid exists. The grid is checked a second time because enabling alignment may itself run
  // OnResize. The watch is declared before this guard and is therefore destroyed after it.
  auto done = TScopeExit([&self] {
    if (!self) return;
    self->EnableAlign();
    if (self && self->UpdateScrollRange()) self->Invalidate();
  });
  // A negative extent marks a hidden column or row and stays exactly as it is. A visible one is
  // scaled: 64 by 3/2 becomes 96.
  auto scale = [M, D](Integer AValue) { return AValue < 0 ? AValue : MulDiv(AValue, M, D); };
  // The defaults are set on the fields: their setters would drop the individual extents.
  FDefaultColWidth = scale(FDefaultColWidth);
  // A scroll bar that comes or goes with the new extents runs OnResize as well.
  if (!FColWidths.empty())
    for (Integer i = 0; i < FColCount; ++i)
      if (!Survives(this, [&] { SetColWidths(i, scale(FColWidths[static_cast<size_t>(i)])); })) return;
  FDefaultRowHeight = scale(FDefaultRowHeight);
  if (!FRowHeights.empty())
    for (Integer i = 0; i < FRowCount; ++i)
      if (!Survives(this, [&] { SetRowHeights(i, scale(FRowHeights[static_cast<size_t>(i)])); })) return;
  if (!Survives(this, [this] { ColWidthsChanged(); }) || !Survives(this, [this] { RowHeightsAdjusted(); })) return;
  SetBounds(scale(Left()), scale(Top()), scale(Width()), scale(Height()));
  if (!self) return;
  if (!ParentFont()) Font()->SetHeight(MulDiv(Font()->Height(), M, D));
  // An open editor is a separate window, so it has to be moved to the place where the scaled cell
  // now lies.
  if (FEditorMode && FInplaceEdit) FInplaceEdit->Move(CellRect(Col(), Row()));
}

void TQVclCustomGrid::SetDefaultColAlignment(TAlignment AValue) {
  FColAlignments.clear();
  FDefaultColAlignment = AValue;
  Invalidate();
}

void TQVclCustomGrid::SetOptions(TGridOptions AValue) {
  if (AValue == FOptions) return;
  // A row selection and a permanent editor exclude each other, and the row selection wins. The
  // flag is removed before the options are stored, so the code below does not see the two
  // together.
  if (AValue & goRowSelect) AValue &= ~goAlwaysShowEditor;
  FOptions = AValue;
  if (!FEditorMode) {
    if (FOptions & goAlwaysShowEditor) ShowEditor();
    else LeaveEditorMode();
  }
  // Sets the same cell again for its side effects: the anchor goes to the last column and the
  // current column to the first one shown. The view is not scrolled. It comes after the editor
  // steps above, which already use the new options.
  if (FOptions & goRowSelect) SetCurrentCell(FCurrent.X, FCurrent.Y, true, false);
  Invalidate();
}

void TQVclCustomGrid::SetEditorMode(bool AValue) {
  if (AValue) {
    ShowEditor();
    // The cursor goes behind the text without a selection, so the next key adds to the text;
    // PrepareEditor alone would leave a freshly filled text fully selected.
    if (FInplaceEdit) FInplaceEdit->Deselect();
  } else {
    LeaveEditorMode();
  }
}

Integer TQVclCustomGrid::LineWidthInUse() const noexcept {
  // A width below 0 draws no line, and one beyond the far position would carry the sums of the
  // geometry past the integer: the grid lays out and paints with the width kept within both.
  return std::clamp(FGridLineWidth, 0, kGridFarPos);
}

void TQVclCustomGrid::SetGridLineWidth(Integer AValue) {
  if (AValue == FGridLineWidth) return;
  FGridLineWidth = AValue;
  // The line width shifts every following cell, so the scroll range and the editor's place are
  // worked out again. Both calls return false once a handler destroyed the grid, and nothing is
  // repainted then.
  if (UpdateScrollRange() && PrepareEditor()) Invalidate();
}

void TQVclCustomGrid::SetDrawingStyle(TGridDrawingStyle AValue) {
  if (AValue == FDrawingStyle) return;
  FDrawingStyle = AValue;
  FInternalDrawingStyle = AValue;
  Repaint();
}

void TQVclCustomGrid::SetFixedColor(TColor AValue) {
  if (AValue == FFixedColor) return;
  FFixedColor = AValue;
  Invalidate();
}

void TQVclCustomGrid::SetCtl3D(bool AValue) {
  if (AValue == FCtl3D) return;
  FCtl3D = AValue;
  Invalidate();
}

// Each channel is 240 - 25 = 215, so the colour is 0xD7D7D7. The stored form compares
// GradientEndColor with this value and leaves the property out when they are equal.
TColor TQVclCustomGrid::DefaultGradientEndColor() { return ShadowColor(0xF0F0F0, -25); }

void TQVclCustomGrid::SetGradientStartColor(TColor AValue) {
  if (AValue == FGradientStartColor) return;
  FGradientStartColor = AValue;
  Invalidate();
}

void TQVclCustomGrid::SetGradientEndColor(TColor AValue) {
  if (AValue == FGradientEndColor) return;
  FGradientEndColor = AValue;
  Invalidate();
}

void TQVclCustomGrid::SetDefaultDrawing(bool AValue) {
  if (AValue == FDefaultDrawing) return;
  FDefaultDrawing = AValue;
  Invalidate();
}

void TQVclCustomGrid::SetBorderStyle(TBorderStyle AValue) {
  if (AValue == FBorderStyle) return;
  FBorderStyle = AValue;
  // The border is a window style set in CreateParams, so an existing window is made anew. Without
  // a window the field is enough: the next creation reads it.
  if (HandleAllocated()) RecreateWnd();
}

void TQVclCustomGrid::SetScrollBars(TScrollStyle AValue) {
  if (AValue == FScrollBars) return;
  FScrollBars = AValue;
  if (HandleAllocated()) RecreateWnd();
}

// Counts from the first scrolled column to the last one that fits whole, hidden ones in between
// included. When the first column is wider than the room, LastFullVisibleCell is one less than it
// and the result is 0.
Integer TQVclCustomGrid::VisibleColCount() {
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  return d.Horz.LastFullVisibleCell - FTopLeft.X + 1;
}

Integer TQVclCustomGrid::VisibleRowCount() {
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  return d.Vert.LastFullVisibleCell - FTopLeft.Y + 1;
}

Integer TQVclCustomGrid::GridWidth() {
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  // The right end of the painted cells, fixed ones included. When a column is cut off by the edge,
  // this is the edge of the available area and not the full width of the columns.
  return d.Horz.GridBoundary;
}

Integer TQVclCustomGrid::GridHeight() {
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  return d.Vert.GridBoundary;
}

void TQVclCustomGrid::ColWidthsChanged() {
  if (UpdateScrollRange()) PrepareEditor();
}

void TQVclCustomGrid::RowHeightsAdjusted() {
  if (UpdateScrollRange()) PrepareEditor();
}

void TQVclCustomGrid::TopLeftChanged() {
  if (FEditorMode && FInplaceEdit) FInplaceEdit->UpdateLoc(CellRect(FCurrent.X, FCurrent.Y));
}

void TQVclCustomGrid::FixedCellClick(Integer ACol, Integer ARow) {
  if (OnFixedCellClick) OnFixedCellClick(this, ACol, ARow);
}

// ---- stored extents ------------------------------------------------------------------------------

const char16_t* TQVclCustomGrid::StoredExtentsName(TStoredExtents AKind) noexcept {
  switch (AKind) {
    case seColWidths: return u"ColWidths";
    case seRowHeights: return u"RowHeights";
    default: return u"ColAligments";
  }
}

bool TQVclCustomGrid::IsExtentsStored(TStoredExtents AKind, const TQVclCustomGrid* AAncestor) const {
  if (!FSaveCellExtents) return false;
  auto array = [AKind](const TQVclCustomGrid& AG) -> const TExtents& {
    return AKind == seColWidths ? AG.FColWidths : AKind == seRowHeights ? AG.FRowHeights : AG.FColAlignments;
  };
  // With an ancestor the raw arrays are compared, so an empty array and one filled with defaults
  // count as different. Without one, the list is stored as soon as the array exists, even if its
  // values all equal the default.
  if (AAncestor) return array(*this) != array(*AAncestor);
  return !array(*this).empty();
}

void TQVclCustomGrid::WriteExtents(TWriter& W, TStoredExtents AKind) const {
  W.WriteListBegin();
  // The list holds one value per column or row of the grid and no count of its own. ReadExtents
  // takes the length from the same counts, which is why these have to be read before the lists.
  const Integer n = AKind == seRowHeights ? FRowCount : FColCount;
  for (Integer i = 0; i < n; ++i)
    W.WriteInteger(AKind == seColWidths ? ColWidths(i) : AKind == seRowHeights ? RowHeights(i) : ColAlignments(i));
  W.WriteListEnd();
}

void TQVclCustomGrid::ReadExtents(TReader& R, TStoredExtents AKind) {
  R.ReadListBegin();
  const Integer n = AKind == seRowHeights ? FRowCount : FColCount;
  R.CheckCount(n, 2);  // every value takes two bytes at least: a short list fails before the arrays grow
  for (Integer i = 0; i < n; ++i) {
    const Integer v = R.ReadInteger();
    // Goes through the setters, so the arrays are created on the first value and the scroll range
    // follows. An alignment outside 0 to 2 is brought to the nearest end before it is cast, so the
    // array does not get a number without a named alignment.
    if (AKind == seColWidths) SetColWidths(i, v);
    else if (AKind == seRowHeights) SetRowHeights(i, v);
    else SetColAlignments(i, static_cast<TAlignment>(std::clamp<Integer>(v, 0, 2)));
  }
  R.ReadListEnd();
}

// ---- geometry ------------------------------------------------------------------------------------

void TQVclCustomGrid::ComputeDrawInfo(TGridDrawInfo& D) {
  const TRect c = ClientRect();
  // The inset is taken off on both sides here and added back once as GridBegin: a client width of
  // 300 with an inset of 5 gives a usable 290 and a GridExtent of 295, the right end of the inner
  // area.
  ComputeDrawInfoForSize(D, c.Width() - 2 * GetHorizontalInset(), c.Height() - 2 * GetVerticalInset());
}

// Works out both axes from a given size, without needing a window of that size, which lets the
// scroll range code try a view before it exists. The top-left cell is read from the grid. Take as
// an example one fixed column and four more, each 64 wide, with lines of 1 and a width of 200:
// FixedBoundary is 65 and the scrolled columns end at 130, 195 and 260.
void TQVclCustomGrid::ComputeDrawInfoForSize(TGridDrawInfo& D, Integer UseWidth, Integer UseHeight) {
  const bool vertLines = ShowVerticalLines();
  auto fixedInfo = [&](TGridAxisDrawInfo& A, bool AHorz) {
    A.GridBegin = AHorz ? GetHorizontalInset() : GetVerticalInset();
    // On each axis either the fixed or the ordinary line option is enough to give the lines room,
    // for fixed and scrolled cells alike. Cells on both sides of the fixed boundary therefore stay
    // aligned; a line that is switched off is painted in the background colour instead.
    const TGridOptions lineOpts = AHorz ? (vertLines ? (goFixedVertLine | goVertLine) : 0) : (goFixedHorzLine | goHorzLine);
    A.EffectiveLineWidth = (FOptions & lineOpts) ? LineWidthInUse() : 0;
    A.FixedCellCount = AHorz ? FFixedCols : FFixedRows;
    A.FirstGridCell = AHorz ? FTopLeft.X : FTopLeft.Y;
    A.GridCellCount = AHorz ? FColCount : FRowCount;
    A.GetExtent = AHorz ? &TQVclCustomGrid::ColWidths : &TQVclCustomGrid::RowHeights;
    A.FixedBoundary = A.GridBegin;
    for (Integer i = 0; i < A.FixedCellCount; ++i) {
      const Integer e = ExtentOf(A, i);
      if (e >= 0) A.FixedBoundary = GridAdvance(A.FixedBoundary, e, A.EffectiveLineWidth);  // below 0: hidden
    }
  };
  auto axisStep = [&](TGridAxisDrawInfo& A, Integer UseExtent) {
    A.GridExtent = UseExtent;
    A.GridBoundary = A.FixedBoundary;
    A.FullVisBoundary = A.FixedBoundary;
    A.LastFullVisibleCell = A.FirstGridCell;
    for (Integer i = A.FirstGridCell; i < A.GridCellCount; ++i) {
      const Integer e = ExtentOf(A, i);
      if (e < 0) continue;
      A.GridBoundary = GridAdvance(A.GridBoundary, e, A.EffectiveLineWidth);
      // The line after a cell may fall outside the area without making the cell count as cut: with
      // an extent of 194, a column ending at 195 including its line is still whole. In the example
      // with 200, the boundary 260 passes 201, so column 2 is the last whole one, GridBoundary
      // becomes 200 and FullVisBoundary stays 195.
      if (A.GridBoundary > A.GridExtent + A.EffectiveLineWidth) {
        A.LastFullVisibleCell = i - 1;
        A.GridBoundary = A.GridExtent;
        break;
      }
      A.LastFullVisibleCell = i;
      A.FullVisBoundary = A.GridBoundary;
    }
  };
  fixedInfo(D.Horz, true);
  fixedInfo(D.Vert, false);
  axisStep(D.Horz, UseWidth + D.Horz.GridBegin);
  axisStep(D.Vert, UseHeight + D.Vert.GridBegin);
}

// Finds the cell on each axis separately, so one part may be valid while the other is -1, which
// means the point lies past the last cell. The drag code relies on this to follow one axis while
// the pointer is outside on the other.
TGridCoord TQVclCustomGrid::PointToCell(Integer X, Integer Y, const TGridDrawInfo& D) const {
  auto axis = [&](const TGridAxisDrawInfo& A, Integer N) -> Integer {
    Integer start, stop, line;
    // Left of the fixed boundary only fixed cells are searched, beyond it only cells from the
    // first scrolled one. Cells scrolled out lie under the fixed ones and must not be found.
    if (N < A.FixedBoundary) {
      start = 0;
      stop = A.FixedCellCount;
      line = A.GridBegin;
    } else {
      start = A.FirstGridCell;
      stop = A.GridCellCount;
      line = A.FixedBoundary;
    }
    for (Integer i = start; i < stop; ++i) {
      const Integer e = ExtentOf(A, i);
      if (e < 0) continue;  // hidden: no room, nothing to hit
      line = GridAdvance(line, e, A.EffectiveLineWidth);
      // The line after a cell belongs to that cell: with a fixed column of 64 and a line of 1, x =
      // 64 still hits column 0 and x = 65 hits the first scrolled one.
      if (N < line) return i;
    }
    return -1;
  };
  return {axis(D.Horz, X), axis(D.Vert, Y)};
}

TGridCoord TQVclCustomGrid::MouseCoord(Integer X, Integer Y) {
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  TGridCoord r = PointToCell(X, Y, d);
  // A point beside the cells on one axis is made invalid on both, so callers such as MouseToCell
  // get either a real cell or (-1, -1).
  if (r.X < 0) r.Y = -1;
  else if (r.Y < 0) r.X = -1;
  return r;
}

// The pixel where a cell starts. With fixed boundary 65, columns of 64 and lines of 1, column 3
// starts at 65 + 65 + 65 = 195 when column 1 is the first shown. A cell that is scrolled out or
// starts beyond the area gives GridBegin, so callers clip the range first.
Integer TQVclCustomGrid::LinePos(const TGridAxisDrawInfo& A, Integer Line) const {
  Integer start, result;
  if (Line < A.FixedCellCount) {
    start = 0;
    result = A.GridBegin;
  } else {
    start = A.FirstGridCell;
    result = Line >= A.FirstGridCell ? A.FixedBoundary : A.GridBegin;
  }
  for (Integer i = start; i < Line; ++i) {
    const Integer e = ExtentOf(A, i);
    if (e >= 0) result = GridAdvance(result, e, A.EffectiveLineWidth);  // below 0: hidden, no room
    if (result > A.GridExtent) return A.GridBegin;
  }
  return result;
}

// Turns a range of cells into pixels, clipped to what is shown. A range that is inverted, wholly
// scrolled out or beyond the partly shown cell gives an empty rectangle, which the invalidating
// callers skip.
void TQVclCustomGrid::CellRangeToClientRect(const TGridRect& G, TRect& R, bool IncludeLine) {
  R = {};
  if (G.Right < G.Left || G.Bottom < G.Top) return;
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  if (G.Left > d.Horz.LastFullVisibleCell + 1 || G.Top > d.Vert.LastFullVisibleCell + 1) return;
  auto axis = [&](const TGridAxisDrawInfo& A, Integer Min, Integer Max, Integer& Start, Integer& End) {
    // A range that begins among the scrolled-out cells starts at the first shown one; if it ends
    // there too, nothing of it is visible. A range that begins in a fixed cell keeps its start.
    if (Min >= A.FixedCellCount && Min < A.FirstGridCell) {
      if (Max < A.FirstGridCell) return false;
      Min = A.FirstGridCell;
    }
    // Past the last whole cell the range ends with the one after it, which may be partly visible.
    // With columns 1 to 4 of 64, an extent of 200 and column 2 the last whole one, the end moves
    // to column 3: it starts at 195, would reach 259 and is cut to 200.
    if (Max > A.LastFullVisibleCell) {
      Max = A.LastFullVisibleCell;
      if (Max < A.GridCellCount - 1) ++Max;
      if (LinePos(A, Max) == 0) --Max;
    }
    Start = LinePos(A, Min);
    End = std::max(LinePos(A, Max), Start);
    End = GridAdvance(End, ExtentOf(A, Max));
    End = std::min(End, A.GridBegin + A.GridExtent);
    if (IncludeLine) End += A.EffectiveLineWidth;
    return true;
  };
  if (!axis(d.Horz, G.Left, G.Right, R.Left, R.Right)) {
    R = {};
    return;
  }
  if (!axis(d.Vert, G.Top, G.Bottom, R.Top, R.Bottom)) R = {};
}

TRect TQVclCustomGrid::CellRangeRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
  TRect r;
  CellRangeToClientRect({ALeft, ATop, ARight, ABottom}, r, false);
  return r;
}

TRect TQVclCustomGrid::CellRect(Integer ACol, Integer ARow) { return CellRangeRect(ACol, ARow, ACol, ARow); }

void TQVclCustomGrid::InvalidateGridRect(const TGridRect& G) {
  if (!HandleAllocated()) return;
  TRect r;
  CellRangeToClientRect(G, r, true);
  // The background is not erased, as the paint fills the cells and the rest of the client area
  // itself; erasing first would only flicker.
  if (!r.IsEmpty()) InvalidateRect(Handle(), &r, false);
}

void TQVclCustomGrid::InvalidateOneCell(Integer ACol, Integer ARow) { InvalidateGridRect({ACol, ARow, ACol, ARow}); }

void TQVclCustomGrid::InvalidateCol(Integer ACol) {
  if (!HandleAllocated()) return;
  InvalidateGridRect({ACol, 0, ACol, VisibleRowCount() + 1});
}

void TQVclCustomGrid::InvalidateRow(Integer ARow) {
  if (!HandleAllocated()) return;
  const TGridRect g{0, ARow, VisibleColCount() + 1, ARow};
  InvalidateGridRect(g);
  InvalidateRowEdges(g);
}

// The strips in the left and right insets lie outside the cell rectangles, so InvalidateGridRect
// does not reach them. They are invalidated here together with the line above the row. Without an
// inset there are no strips and nothing happens.
void TQVclCustomGrid::InvalidateRowEdges(const TGridRect& G) {
  const Integer inset = GetHorizontalInset();
  if (!HandleAllocated() || inset <= 0) return;
  TRect r;
  CellRangeToClientRect(G, r, true);
  TRect a{0, r.Top - LineWidthInUse(), inset, r.Bottom};
  TRect b{ClientWidth() - inset, r.Top - LineWidthInUse(), ClientWidth(), r.Bottom};
  InvalidateRect(Handle(), &a, false);
  InvalidateRect(Handle(), &b, false);
}

void TQVclCustomGrid::InvalidateFullRows(const TGridRect& G, const TGridDrawInfo& D) {
  if (!HandleAllocated()) return;
  TRect r;
  CellRangeToClientRect(G, r, true);
  r.Left = 0;
  r.Right = ClientWidth();
  // One line width above and below the rows goes too, since DrawFocusFrame draws its frame that
  // far out.
  r.Top -= D.Vert.EffectiveLineWidth;
  r.Bottom += D.Vert.EffectiveLineWidth;
  InvalidateRect(Handle(), &r, false);
}

// ---- movement ------------------------------------------------------------------------------------

bool TQVclCustomGrid::SetCurrentCell(Integer ACol, Integer ARow, bool AMoveAnchor, bool AShow) {
  if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) InvalidOp(u"Grid index out of range");
  // OnSelectCell, OnSetEditText as the editor's text goes back and OnTopLeftChanged as the grid
  // scrolls may close the form, with this grid: the move ends there.
  const TComponentWatch<TQVclCustomGrid> self(this);
  // From here the result tells whether the grid still exists, not whether it moved: a refused cell
  // also returns true. A caller that needs to know the outcome has to look at the current cell.
  const bool allowed = SelectCell(ACol, ARow);
  if (!self) return false;
  // OnSelectCell may have taken the cell away with rows or columns: the grid stays where it is.
  if (!allowed || ACol >= FColCount || ARow >= FRowCount) return true;
  // Taken before the current cell changes, because the repaint below compares the old selection
  // with the new one. The editor's text is not affected by the new FCurrent: it is stored under
  // FInplaceCol and FInplaceRow, which still name the old cell.
  const TGridRect oldSel = Selection();
  const TGridCoord oldCur = FCurrent;
  FCurrent = {ACol, ARow};
  if (!(FOptions & goAlwaysShowEditor)) {
    try {
      LeaveEditorMode();
    } catch (...) {
      // The editor's text was refused (OnSetEditText raised): the grid stays on its cell, or the
      // anchor left behind would select both cells.
      if (self) FCurrent = oldCur;
      throw;
    }
  }
  if (!self) return false;
  // Without goRangeSelect the anchor follows whatever the caller asked, so the selection stays a
  // single cell, or a single row with goRowSelect.
  if (AMoveAnchor || !(FOptions & goRangeSelect)) {
    FAnchor = FCurrent;
    if (FOptions & goRowSelect) FAnchor.X = FColCount - 1;
  }
  // In a row selection the current column is held at the first shown one while the anchor stands
  // on the last, so Selection runs across the row.
  if (FOptions & goRowSelect) FCurrent.X = FTopLeft.X;
  if (AShow) ScrollCellIntoView(FCurrent);
  if (!self) return false;
  RepaintSelectionChange(oldSel);
  // The two cells are repainted besides the changed part of the selection, because a cell may stay
  // selected and still gain or lose the focused look.
  InvalidateOneCell(oldCur.X, oldCur.Y);
  InvalidateOneCell(FCurrent.X, FCurrent.Y);
  return true;
}

void TQVclCustomGrid::GoToColRow(Integer ACol, Integer ARow, bool AMoveAnchor, bool AShow) {
  SetCurrentCell(ACol, ARow, AMoveAnchor, AShow);
}

void TQVclCustomGrid::GoToCell(Integer ACol, Integer ARow, bool AMoveAnchor) {
  // Click comes last, as its handler may destroy the grid and nothing is read after it. It is
  // skipped when one of the two steps before it reports that the grid is gone.
  if (!SetCurrentCell(ACol, ARow, AMoveAnchor, true) || !PrepareEditor()) return;
  Click();
}

void TQVclCustomGrid::SetAnchorCell(TGridCoord A) {
  // A separate anchor needs goRangeSelect without goEditing. In the other cases a drag or a Shift
  // click moves the current cell itself, with SelectCell and scrolling, as a plain click does.
  if (!((FOptions & goRangeSelect) && !(FOptions & goEditing))) {
    SetCurrentCell(A.X, A.Y, true, true);
    return;
  }
  const TGridRect old = Selection();
  FAnchor = A;
  if (FOptions & goRowSelect) FAnchor.X = FColCount - 1;
  // Scrolls to the anchor, not to the current cell, because the anchor is the end that moves while
  // a range is extended; the current cell may leave the view.
  if (!Survives(this, [&] { ScrollCellIntoView(A); })) return;  // OnTopLeftChanged may close the form
  RepaintSelectionChange(old);
}

void TQVclCustomGrid::RepaintSelectionChange(const TGridRect& OldSel) {
  if (!HandleAllocated()) return;
  TRect r1, r2;
  CellRangeToClientRect(OldSel, r1, true);
  CellRangeToClientRect(Selection(), r2, true);
  TRect parts[4];
  // Only what entered or left the selection is invalidated. Extending a range by one column
  // repaints that column and leaves the cells selected before and after alone.
  SymmetricDiffRects(r1, r2, parts);
  for (const TRect& p : parts)
    if (!p.IsEmpty()) InvalidateRect(Handle(), &p, false);
}

bool TQVclCustomGrid::ChangeSize(Integer NewColCount, Integer NewRowCount) {
  TGridDrawInfo old{};
  // The view before the change is kept so that adjust can limit the repaint to what differs.
  // Without a window it stays zeroed, and nothing has to be repainted then.
  if (HandleAllocated()) ComputeDrawInfo(old);
  const Integer oldCols = FColCount, oldRows = FRowCount;
  auto adjust = [&]() {
    // Only a grid of one column scrolls by pixels: with more columns it shows them from their start.
    const bool offsetDropped = FColCount != 1 && FColOffset != 0;
    if (offsetDropped) FColOffset = 0;
    if (FFixedCols > FColCount) FFixedCols = FColCount - 1;
    if (FFixedRows > FRowCount) FFixedRows = FRowCount - 1;
    if (!FColWidths.empty()) SetExtentsCount(FColWidths, FColCount, FDefaultColWidth);
    if (!FTabStops.empty()) SetExtentsCount(FTabStops, FColCount, 1);
    if (!FColAlignments.empty()) SetExtentsCount(FColAlignments, FColCount, FDefaultColAlignment);
    if (!FRowHeights.empty()) SetExtentsCount(FRowHeights, FRowCount, FDefaultRowHeight);
    // Brings the current cell back onto the smaller grid: on row 7 of a grid cut to 5 rows it goes
    // to row 4. The move goes through MoveCurrentOntoGrid, so handlers hear of it, and false there
    // means that the grid is gone.
    TGridCoord c{std::min(FCurrent.X, FColCount - 1), std::min(FCurrent.Y, FRowCount - 1)};
    if (!(c == FCurrent) && !MoveCurrentOntoGrid(c)) return false;
    if (!(FAnchor == c)) {
      FAnchor = {std::min(FAnchor.X, FColCount - 1), std::min(FAnchor.Y, FRowCount - 1)};
    }
    // The lower limit is the first cell that is not fixed. The upper one is raised to at least
    // that, since std::clamp needs its limits in order.
    FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, FColCount - 1));
    FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    // While an update is open neither the repaint nor the scroll range is dealt with; the
    // outermost EndUpdate does both once.
    if (!IsUpdating()) {
      if (FVirtualView || offsetDropped || FTopLeft.X != old.Horz.FirstGridCell ||
          FTopLeft.Y != old.Vert.FirstGridCell) {
        Invalidate();
      } else if (HandleAllocated()) {
        TGridDrawInfo now;
        ComputeDrawInfo(now);
        // When the view did not scroll, the cells before the last whole one of both views look the
        // same. The smaller of the two indexes marks where the difference starts, and from there
        // to the right and bottom edges is repainted.
        TRect r = CellRect(std::min(old.Horz.LastFullVisibleCell, now.Horz.LastFullVisibleCell), 0);
        TRect a{r.Left, 0, ClientWidth(), ClientHeight()};
        InvalidateRect(Handle(), &a, false);
        r = CellRect(0, std::min(old.Vert.LastFullVisibleCell, now.Vert.LastFullVisibleCell));
        TRect b{0, r.Top, ClientWidth(), ClientHeight()};
        InvalidateRect(Handle(), &b, false);
      }
      if (!UpdateScrollRange()) return false;  // the scroll bar's OnResize closed the form
    }
    return true;
  };
  FColCount = NewColCount;
  FRowCount = NewRowCount;
  EndDragAcross(NewColCount != oldCols, NewRowCount != oldRows);
  {
    // A failed adjustment puts the old counts back, adjusts again and repaints.
    auto restore = TScopeExit([&] {
      FColCount = oldCols;
      FRowCount = oldRows;
      if (adjust()) Invalidate();
    });
    if (!adjust()) {
      // A false result means that the grid was destroyed, and the guard would write the old counts
      // into freed memory. It is meant for exceptions, where the grid still exists and has to
      // return to a consistent size.
      restore.Dismiss();
      return false;
    }
    restore.Dismiss();
  }
  AfterCountsChanged(oldCols, oldRows);
  return true;
}

void TQVclCustomGrid::EndDragAcross(bool AColumns, bool ARows) {
  // A drag that moves or sizes a column or row holds its index: when the columns or rows change
  // under it, the drag ends there, or its release would move or size one that is no longer there.
  const bool columnDrag = FGridState == gsColMoving || FGridState == gsColSizing;
  const bool rowDrag = FGridState == gsRowMoving || FGridState == gsRowSizing;
  if ((AColumns && columnDrag) || (ARows && rowDrag)) CancelMode();
}

void TQVclCustomGrid::RelocateGridColumn(Integer FromIndex, Integer ToIndex) {
  if (FromIndex == ToIndex) return;
  const bool widths = !FColWidths.empty();
  if (widths) {
    MoveExtentEntry(FColWidths, FromIndex, ToIndex);
    MoveExtentEntry(FTabStops, FromIndex, ToIndex);
    MoveExtentEntry(FColAlignments, FromIndex, ToIndex);
  }
  // The current cell, the anchor and the editor's cell follow their column: after a move from 2 to
  // 5, a current cell in column 3 stands in column 2. The editor's text is thus still stored under
  // the column it came from.
  AdjustIndexForMove(FCurrent.X, FromIndex, ToIndex);
  AdjustIndexForMove(FAnchor.X, FromIndex, ToIndex);
  AdjustIndexForMove(FInplaceCol, FromIndex, ToIndex);
  if (HandleAllocated())
    InvalidateGridRect({std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex), VisibleRowCount() + 1});
  if (!Survives(this, [&] { ColumnMoved(FromIndex, ToIndex); })) return;  // the handler may close the form
  if (widths && !Survives(this, [this] { ColWidthsChanged(); })) return;
  PrepareEditor();
}

void TQVclCustomGrid::RelocateGridRow(Integer FromIndex, Integer ToIndex) {
  const bool heights = !FRowHeights.empty();
  if (heights) MoveExtentEntry(FRowHeights, FromIndex, ToIndex);
  AdjustIndexForMove(FCurrent.Y, FromIndex, ToIndex);
  AdjustIndexForMove(FAnchor.Y, FromIndex, ToIndex);
  AdjustIndexForMove(FInplaceRow, FromIndex, ToIndex);
  if (!Survives(this, [&] { RowMoved(FromIndex, ToIndex); })) return;  // the handler may close the form
  if (heights && !Survives(this, [this] { RowHeightsAdjusted(); })) return;
  PrepareEditor();
}

// The column is first moved behind the last one, which brings its neighbours forward, and then cut
// off with the count. With 5 columns, deleting column 1 turns 2, 3, 4 into 1, 2, 3. The move calls
// ColumnMoved like one made with the mouse.
void TQVclCustomGrid::DeleteColumn(Integer ACol) {
  RelocateGridColumn(ACol, FColCount - 1);
  SetColCount(FColCount - 1);
}

void TQVclCustomGrid::DeleteRow(Integer ARow) {
  RelocateGridRow(ARow, FRowCount - 1);
  SetRowCount(FRowCount - 1);
}

void TQVclCustomGrid::InsertOrRemoveCells(Integer Index, Integer Amount, bool Rows) {
  if (Amount == 0) return;
  const Integer oldCols = FColCount, oldRows = FRowCount;
  Integer& count = Rows ? FRowCount : FColCount;
  // Refuses to remove more than there is from Index on: with 4 rows, removing 3 at index 2 would
  // leave 1, which is less than 2. Nothing has been changed by then.
  if (count + Amount < Index) InvalidOp(u"Too many rows or columns deleted");
  TExtents& ext = Rows ? FRowHeights : FColWidths;
  if (!ext.empty()) GrowOrShrinkExtents(ext, Index, Amount, Rows ? FDefaultRowHeight : FDefaultColWidth);
  if (!Rows && !FTabStops.empty()) GrowOrShrinkExtents(FTabStops, Index, Amount, 1);
  if (!Rows && !FColAlignments.empty()) GrowOrShrinkExtents(FColAlignments, Index, Amount, FDefaultColAlignment);
  count += Amount;
  EndDragAcross(!Rows, Rows);
  TGridCoord cur = FCurrent;
  Integer& c = Rows ? cur.Y : cur.X;
  // Works out where the current cell belongs afterwards. Removing 2 rows at index 3 takes a
  // current row 4 to 3 and row 7 to 5, while row 2 stays; inserting 2 rows at index 3 takes row 3
  // to 5. The clamp below covers a removal at the end of the grid.
  if (c >= Index) c = (Amount < 0 && c < Index - Amount) ? Index : c + Amount;
  c = std::clamp(c, 0, count - 1);
  Invalidate();
  AfterCountsChanged(oldCols, oldRows);
  // FCurrent was left alone until here, when the arrays and counts agree, so SelectCell is asked
  // about a cell of the grid in its new size.
  if (!(cur == FCurrent)) MoveCurrentOntoGrid(cur);
}

bool TQVclCustomGrid::MoveCurrentOntoGrid(TGridCoord C) {
  // OnSelectCell (or OnSetEditText as the editor's text goes back) may close the form, with this
  // grid. It may refuse the move too, but a cell it would keep that is gone from the grid is not
  // its to keep: the grid goes to C all the same.
  if (!SetCurrentCell(C.X, C.Y, true, true)) return false;
  if (FCurrent.X >= FColCount || FCurrent.Y >= FRowCount) {
    FCurrent = C;
    FAnchor = C;
    InvalidateOneCell(C.X, C.Y);
  }
  // The editor that always shows stood on the cell taken away (what was typed into it went back as
  // it was typed): it takes the text of the cell it now stands on, or the next keys would go into
  // the cell that is gone. Its handlers may close the form.
  if (FInplaceEdit && (FInplaceCol >= FColCount || FInplaceRow >= FRowCount)) return RequestEditorRefill();
  return true;
}

// ---- editor hosting ------------------------------------------------------------------------------

TQVclInplaceEdit* TQVclCustomGrid::CreateEditor() { return new TQVclInplaceEdit(this); }

// Inside a form the grid has to be the active control and the form the active one. Without a form
// there is nobody to ask, and the window that holds the focus decides.
bool TQVclCustomGrid::IsFocusedInActiveForm() {
  if (TCustomForm* f = GetParentForm(this))
    return f->ActiveControl() == this && Screen()->ActiveForm() == f;
  return HandleAllocated() && GetFocus() == Handle();
}

// The conditions for an editor on the current cell: an editable grid without row selection, in
// editor mode, with a window. Without goAlwaysShowEditor the grid has to be the active control as
// well. PrepareEditor asks again after its handlers ran.
bool TQVclCustomGrid::MayShowEditor() {
  if (!(FOptions & goEditing) || (FOptions & goRowSelect) || !FEditorMode || !HandleAllocated()) return false;
  return (FOptions & goAlwaysShowEditor) || IsActiveControl();
}

bool TQVclCustomGrid::IsActiveControl() {
  if (TCustomForm* f = GetParentForm(this)) return f->ActiveControl() == this;
  // Without a form, the focus in a window inside the grid counts too, so the grid stays active
  // while its editor holds the focus.
  return HandleAllocated() && IsWindowWithin(GetFocus(), Handle());
}

bool TQVclCustomGrid::CurrentCellShown() const {
  return ColWidths(FCurrent.X) > 0 && RowHeights(FCurrent.Y) > 0;
}

// Brings the editor in line with the current cell: it creates, stores, refills and moves it as
// needed, and does nothing when no editor may show. The result is false only when a handler
// destroyed the grid, so it does not say whether an editor is visible.
bool TQVclCustomGrid::PrepareEditor() {
  if (!MayShowEditor()) return true;
  // A cell without width or height is not seen, so it is not edited: an editor left on it hands its
  // text back and goes.
  if (!CurrentCellShown()) {
    if (!FInplaceEdit || FInplaceCol == -1) return true;
    const TComponentWatch<TQVclCustomGrid> self(this);  // OnSetEditText may close the form
    StoreAndHideEditor();
    return static_cast<bool>(self);
  }
  bool refill = false;
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->SetGrid(this);
    FInplaceEdit->SetParent(this);
    refill = true;
  } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
    // The text goes back to the old cell before FInplaceCol and FInplaceRow are set to the new
    // one; the other way round it would be written into the cell just entered.
    StoreAndHideEditor();
    refill = true;
  }
  if (refill) {
    FInplaceCol = FCurrent.X;
    FInplaceRow = FCurrent.Y;
    // OnGetEditText and OnGetEditMask may close the form, with this grid. When they raise, the
    // editor holds no text of the cell: it forgets the cell, or the next move would write that
    // empty text over the cell.
    const TComponentWatch<TQVclCustomGrid> self(this);
    try {
      // The texts the editor passes through while it is filled are not the user's: its change
      // notifications are not handed back, or the cell would be emptied before it is read.
      FRefillingEditor = true;
      // A guard and not a plain assignment, so that the flag also falls when a handler raises.
      // Left set, it would keep WMCommand from passing on what the user types.
      auto refilled = TScopeExit([&] {
        if (self) FRefillingEditor = false;
      });
      FInplaceEdit->RefillEditorContents();
    } catch (...) {
      if (self) {
        FInplaceCol = FInplaceRow = -1;
        FInplaceEdit->HideEditor();
      }
      throw;
    }
    if (!self) return false;
    // RefillEditorContents sets the length from GetEditLimit, and -1 stands for a cell that may
    // not be changed. The editor reads FCanEditModify when it handles keys and clipboard messages.
    FCanEditModify = FInplaceEdit->MaxLength() != -1;
    FInplaceEdit->SetColor(Color());
    FInplaceEdit->Font()->Assign(*Font());
    FInplaceEdit->SelectAll();
  }
  if (MayShowEditor()) FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
  return true;
}

void TQVclCustomGrid::StoreAndHideEditor() {
  if (!FInplaceEdit) return;
  const TComponentWatch<TQVclCustomGrid> self(this);  // OnSetEditText may close the form
  // As a guard this runs even when SetEditText raises: the editor then forgets the cell and hides,
  // and the exception goes on to the caller. The cell indexes are cleared after the text was
  // stored, as UpdateText needs them.
  auto done = TScopeExit([&] {
    if (!self) return;
    FInplaceCol = FInplaceRow = -1;
    FInplaceEdit->HideEditor();
  });
  UpdateText();
}

void TQVclCustomGrid::UpdateText() {
  // An index of -1 means that the editor holds no cell's text, and nothing is written. The text
  // goes to the cell the editor was filled from, which may no longer be the current one.
  if (FInplaceCol != -1 && FInplaceRow != -1 && FInplaceEdit)
    SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

void TQVclCustomGrid::ShowEditor() {
  FEditorMode = true;
  PrepareEditor();
}

void TQVclCustomGrid::LeaveEditorMode() {
  // Cleared before the editor is hidden, so that a PrepareEditor reached from a handler finds
  // MayShowEditor false and does not bring it back.
  FEditorMode = false;
  StoreAndHideEditor();
}

bool TQVclCustomGrid::ShowEditorInView() {
  FEditorMode = true;
  // The cell is scrolled into view first, because the editor is placed on the visible rectangle of
  // the cell. OnTopLeftChanged may destroy the grid in between, which gives false.
  if (MayShowEditor() && !Survives(this, [&] { ScrollCellIntoView(FCurrent); })) return false;
  return PrepareEditor();
}

void TQVclCustomGrid::ShowEditorWithChar(Char Ch) {
  // Carries the key that opened the editor on to it. PrepareEditor leaves a fresh text selected,
  // so the character posted below replaces it, as if it had been typed into the editor.
  if (!ShowEditorInView() || !CurrentCellShown()) return;
  if (FInplaceEdit && FInplaceEdit->HandleAllocated())
    PostMessage(FInplaceEdit->Handle(), WM_CHAR, static_cast<WPARAM>(Ch), 0);
}

bool TQVclCustomGrid::RequestEditorRefill() {
  // With its cell forgotten, the editor no longer matches the current cell, so PrepareEditor fills
  // it again. The -1 also keeps the old text from being stored on the way.
  FInplaceCol = FInplaceRow = -1;
  return PrepareEditor();
}

// ---- scrolling -----------------------------------------------------------------------------------

Integer TQVclCustomGrid::CalcMaxCell(const TGridAxisDrawInfo& A, Integer Start) const {
  // Finds the smallest first cell with which Start is still whole, walking back from it and using
  // up the room. With fixed boundary 65, extent 200, columns of 64 and lines of 1, Start 4 takes
  // 201 to 136, column 3 takes it to 71 and column 2 to 6, which is below 65, so the result is 3.
  if (Start < A.FixedCellCount) return Start;
  Integer line = A.GridExtent + A.EffectiveLineWidth;
  Integer result = Start;
  for (Integer i = Start; i >= A.FixedCellCount; --i) {
    const Integer e = ExtentOf(A, i);
    if (e >= 0) {
      line = GridAdvance(line, -(std::int64_t{e} + A.EffectiveLineWidth));
      if (line < A.FixedBoundary) {
        // When Start shows nothing and the cell directly before it is larger than the room, that
        // cell is taken; the view would otherwise begin with a cell that cannot be seen.
        if (result == Start && ExtentOf(A, Start) <= 0) result = i;
        break;
      }
    }
    result = i;
  }
  return result;
}

TGridCoord TQVclCustomGrid::LargestTopLeft(TGridCoord C, const TGridDrawInfo& D) const {
  return {CalcMaxCell(D.Horz, C.X), CalcMaxCell(D.Vert, C.Y)};
}

/// The horizontal scroll range: like the grid's own scan, but leading hidden columns are not
/// scrolled to when every shown column fits.
class TQvUpdateScrollRange : public TObject {
 public:
  explicit TQvUpdateScrollRange(TQVclCustomGrid* AGrid) : FGrid(AGrid) {}
  Integer CalcMaxCellX(const TGridAxisDrawInfo& A, Integer Start) const {
    if (Start < A.FixedCellCount) return A.FixedCellCount;
    Integer line = A.GridExtent + A.EffectiveLineWidth;
    Integer result = Start;
    Integer lastExtent = 0;
    for (Integer i = Start; i >= A.FixedCellCount; --i) {
      const Integer e = FGrid->ExtentOf(A, i);
      lastExtent = e;
      // A column without width uses up neither room nor a line here, while CalcMaxCell above still
      // takes off a line for an extent of 0. The loop goes on over it, so it can be included in
      // the view at no cost.
      if (e > 0) {
        line = GridAdvance(line, -(std::int64_t{e} + A.EffectiveLineWidth));
        if (line < A.FixedBoundary) break;
      }
      result = i;
    }
    return lastExtent <= 0 ? A.FixedCellCount : result;
  }
  void SetAxisRange(TGridDrawInfo& D, TGridCoord& MaxTopLeft, Integer& Current, Integer Old, bool& Updated) {
    // Measures with the extents the caller put into D, which may be those of a view without scroll
    // bars, and not with the present client area.
    FGrid->ComputeDrawInfoForSize(D, D.Horz.GridExtent, D.Vert.GridExtent);
    MaxTopLeft = {CalcMaxCellX(D.Horz, FGrid->ColCount() - 1), FGrid->CalcMaxCell(D.Vert, FGrid->RowCount() - 1)};
    const Integer Max = MaxTopLeft.X;
    // The bar that comes or goes runs OnResize, which may close the form, with the grid and its window.
    if (!SetScrollRange(FGrid->Handle(), SB_HORZ, 0, FGrid->FixedCols() < Max ? 127 : 0, true)) return;
    if (Max < Old) {
      if (!Updated) {
        // The pending paint is done while the old top-left cell still holds, since the later
        // scroll moves pixels already on the screen. Updated is shared by both axes, so this
        // happens once. Old is passed by value because Current refers to the top-left field
        // itself.
        FGrid->Update();
        Updated = true;
      }
      Current = Max;
    }
  }

 private:
  TQVclCustomGrid* FGrid;
};

void TQVclCustomGrid::SetAxisRangeHorz(TGridDrawInfo& D, TGridCoord& MaxTopLeft, bool& Updated) {
  // A grid with one column scrolls by pixels, so the range is what does not fit: a column of 500
  // in a client area of 300 gives 200. With more columns the range is 127 when there is something
  // to scroll and 0 otherwise, and the thumb position is a share of it.
  if (FColCount == 1) {
    (void)SetScrollRange(Handle(), SB_HORZ, 0, std::max(0, GridAdvance(ColWidths(0), -ClientWidth())), true);
    return;
  }
  TQvUpdateScrollRange r(this);
  r.SetAxisRange(D, MaxTopLeft, FTopLeft.X, FTopLeft.X, Updated);
}

bool TQVclCustomGrid::UpdateScrollRange() {
  // FInScrollRange stops a loop: a bar that comes or goes changes the client size, which leads
  // back here through WMSize. The cases skipped here are made up for later, by EndUpdate or when
  // the control is shown.
  if (FScrollBars == ssNone || !HandleAllocated() || !Showing() || IsUpdating() || FInScrollRange) return true;
  const TComponentWatch<TQVclCustomGrid> self(this);
  TGridDrawInfo d;
  const TRect c = ClientRect();
  d.Horz.GridBegin = GetHorizontalInset();
  d.Vert.GridBegin = GetVerticalInset();
  d.Horz.GridExtent = c.Width() - d.Horz.GridBegin;
  d.Vert.GridExtent = c.Height() - d.Vert.GridBegin;
  const Cardinal style = GetStyle(Handle());
  // The room is measured as if no bar were there, by adding back the bars now visible. Whether a
  // bar is needed is thus decided on the full area: a client width of 283 beside a bar of 17
  // counts as 300.
  if (style & WS_HSCROLL) d.Vert.GridExtent += GetSystemMetrics(SM_CYHSCROLL);
  if (style & WS_VSCROLL) d.Horz.GridExtent += GetSystemMetrics(SM_CXVSCROLL);
  const TGridCoord oldTopLeft = FTopLeft;
  const TScrollStyle oldStyle = FScrollBars;
  {  // the style is ssNone while the ranges are computed
    FScrollBars = ssNone;
    FInScrollRange = true;
    auto restore = TScopeExit([&] {
      if (!self) return;
      FScrollBars = oldStyle;
      FInScrollRange = false;
    });
    bool updated = false;
    TGridCoord maxTopLeft{};
    if (oldStyle == ssHorizontal || oldStyle == ssBoth) SetAxisRangeHorz(d, maxTopLeft, updated);
    if (!self) return false;
    if (oldStyle == ssVertical || oldStyle == ssBoth) {
      // The height is measured again, because setting the horizontal range may just have added or
      // removed a bar at the bottom.
      const TRect c2 = ClientRect();
      d.Vert.GridBegin = GetVerticalInset();
      d.Vert.GridExtent = c2.Height() - d.Vert.GridBegin;
      ComputeDrawInfoForSize(d, d.Horz.GridExtent, d.Vert.GridExtent);
      maxTopLeft.Y = CalcMaxCell(d.Vert, FRowCount - 1);
      if (!SetScrollRange(Handle(), SB_VERT, 0, FFixedRows < maxTopLeft.Y ? 127 : 0, true)) return false;
      if (maxTopLeft.Y < oldTopLeft.Y) {
        if (!updated) {
          Update();
          updated = true;
        }
        FTopLeft.Y = maxTopLeft.Y;
      }
    }
    const TRect c3 = ClientRect();
    // The vertical bar may in turn have changed the width. If the client area is no longer as wide
    // as the one used for the columns, their range is worked out a second time.
    if ((oldStyle == ssHorizontal || oldStyle == ssBoth) && d.Horz.GridExtent != c3.Width()) {
      d.Horz.GridBegin = GetHorizontalInset();
      d.Horz.GridExtent = c3.Width() - d.Horz.GridBegin;
      d.Vert.GridBegin = GetVerticalInset();
      d.Vert.GridExtent = c3.Height() - d.Vert.GridBegin;
      SetAxisRangeHorz(d, maxTopLeft, updated);
      if (!self) return false;
    }
  }
  SyncScrollThumbs();
  // Deferred until the scroll bar style is restored, since the move reaches OnTopLeftChanged. The
  // watch then gives the result, because that handler too may destroy the grid.
  if (!(FTopLeft == oldTopLeft)) AfterTopLeftMove(oldTopLeft);
  return static_cast<bool>(self);
}

void TQVclCustomGrid::SyncScrollThumbs() {
  if (!HandleAllocated() || FScrollBars == ssNone) return;
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  const TGridCoord maxTL = LargestTopLeft({FColCount - 1, FRowCount - 1}, d);
  auto setPos = [&](Integer ABar, Integer APos) {
    // Set only when it differs, so that an unchanged position causes no redraw of the bar. With 1
    // fixed row, first row 10 and a largest first row of 91, the position is 9 * 127 / 90, about
    // 13 of 127.
    if (GetScrollPos(Handle(), ABar) != APos) SetScrollPos(Handle(), ABar, APos, true);
  };
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
    if (FColCount == 1) {
      // A column scrolled further than a wider client area needs comes back so its end stands at
      // the right edge (or its start at the left one).
      const Integer colWidth = ColWidths(d.Horz.FirstGridCell);
      const Integer space = ClientWidth() - d.Horz.FixedBoundary;
      if (FColOffset > 0 && GridAdvance(colWidth, -FColOffset) < space) ScrollColumnTo(GridAdvance(colWidth, -space));
      setPos(SB_HORZ, FColOffset);
    } else {
      setPos(SB_HORZ, MulDiv(FTopLeft.X - FFixedCols, 127, maxTL.X - FFixedCols));
    }
  }
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    setPos(SB_VERT, MulDiv(FTopLeft.Y - FFixedRows, 127, maxTL.Y - FFixedRows));
}

void TQVclCustomGrid::HandleScrollCommand(Integer ScrollBar, Integer Code, Integer Pos, bool) {
  // OnExit or OnEnter of the focus change may close the form for good, with this grid.
  if (Visible() && TabStop() && HandleAllocated() && CanFocus() && GetFocus() != Handle() &&
      !Survives(this, [this] { SetFocus(); }))
    return;
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  // The single column scrolls by pixels: a line is the width of a zero, a page the visible width,
  // and a thumb position is taken as the offset itself. ScrollColumnTo keeps the result within the
  // column.
  if (ScrollBar == SB_HORZ && FColCount == 1) {
    const Integer colWidth = ColWidths(d.Horz.FirstGridCell);
    const Integer space = ClientWidth() - d.Horz.FixedBoundary;
    Integer v = FColOffset;
    switch (Code) {
      case SB_LINEUP: v -= Canvas()->TextWidth(u"0"); break;
      case SB_LINEDOWN: v += Canvas()->TextWidth(u"0"); break;
      case SB_PAGEUP: v -= space; break;
      case SB_PAGEDOWN: v += space; break;
      case SB_THUMBPOSITION: v = Pos; break;
      case SB_THUMBTRACK:
        if (FOptions & goThumbTracking) v = Pos;
        break;
      case SB_TOP: v = 0; break;
      case SB_BOTTOM: v = GridAdvance(colWidth, -space); break;
      default: break;
    }
    ScrollColumnTo(v);
    return;
  }
  const TGridCoord maxTL = LargestTopLeft({FColCount - 1, FRowCount - 1}, d);
  const bool horz = ScrollBar == SB_HORZ;
  const Integer Min = horz ? FFixedCols : FFixedRows;
  const Integer Max = horz ? maxTL.X : maxTL.Y;
  const Integer cur = horz ? FTopLeft.X : FTopLeft.Y;
  // Gives the first cell that the command leads to from AValue, without applying it. The loop
  // below calls it again to get past hidden cells.
  auto step = [&](Integer AValue) -> Integer {
    switch (Code) {
      case SB_LINEUP: return AValue - 1;
      case SB_LINEDOWN: return AValue + 1;
      case SB_PAGEUP: {
        const TGridCoord l = LargestTopLeft(FTopLeft, d);
        // A page back makes the present first cell the last one of the new view: with 9 rows
        // fitting and row 20 first, LargestTopLeft gives 12, a step of 8. At least one cell is
        // taken, so a cell larger than the view does not stop the scrolling.
        return AValue - std::max(1, cur - (horz ? l.X : l.Y));
      }
      case SB_PAGEDOWN: {
        TGridDrawInfo f;
        ComputeDrawInfo(f);
        return AValue + std::max(1, (horz ? f.Horz.LastFullVisibleCell : f.Vert.LastFullVisibleCell) - cur);
      }
      // Spreads the 127 thumb positions over the possible first cells: position 64 between 1 and
      // 91 gives 1 plus about 45, that is 46.
      case SB_THUMBPOSITION: return Min + MulDiv(Pos, Max - Min, 127);
      case SB_THUMBTRACK: return (FOptions & goThumbTracking) ? Min + MulDiv(Pos, Max - Min, 127) : AValue;
      case SB_TOP: return Min;
      case SB_BOTTOM: return Max;
      default: return AValue;
    }
  };
  Integer v = step(cur);
  for (;;) {
    // A first cell without extent would look as if nothing had moved, so the command is repeated
    // until a visible cell or an end is reached. Commands that lead to a fixed target return the
    // same value again, and the check below ends the loop for them.
    if (!(v > Min && v < Max && (horz ? ColWidths(v) : RowHeights(v)) < 1)) break;
    const Integer n = step(v);
    if (n == v) break;
    v = n;
  }
  TGridCoord tl = FTopLeft;
  (horz ? tl.X : tl.Y) = v;
  tl.X = std::clamp(tl.X, FFixedCols, std::max(FFixedCols, maxTL.X));
  tl.Y = std::clamp(tl.Y, FFixedRows, std::max(FFixedRows, maxTL.Y));
  if (!(tl == FTopLeft)) SetTopLeftCell(tl.X, tl.Y);
}

void TQVclCustomGrid::ScrollColumnTo(Integer AOffset) {
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  const Integer space = ClientWidth() - d.Horz.FixedBoundary;
  // The largest offset puts the column's right end at the right edge, and a column that fits has
  // 0: a width of 500 with 300 visible allows 0 to 200.
  const Integer v = std::clamp(AOffset, 0, std::max(0, GridAdvance(ColWidths(d.Horz.FirstGridCell), -space)));
  if (v == FColOffset) return;
  const Integer old = FColOffset;
  FColOffset = v;
  ScrollContents(old - v, 0);
  InvalidateGridRect({0, 0, 0, FFixedRows});
  Update();
  SyncScrollThumbs();
}

void TQVclCustomGrid::SetTopLeftCell(Integer ALeft, Integer ATop) {
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  // Paints what is pending before the top-left cell changes, because the scroll afterwards shifts
  // the pixels as they stand. The two arguments are not checked here; the callers bring them into
  // range.
  if (HandleAllocated()) Update();
  const TGridCoord old = FTopLeft;
  FTopLeft = {ALeft, ATop};
  AfterTopLeftMove(old);
}

void TQVclCustomGrid::AfterTopLeftMove(TGridCoord Old) {
  SyncScrollThumbs();
  if (HandleAllocated()) {
    TGridDrawInfo d;
    ComputeDrawInfo(d);
    // The pixels between the old and the new first cell; the sum stops once it passes the scrolled
    // area (the control is then repainted whole), so a jump over millions of cells neither walks
    // them all nor overflows.
    bool whole = false;
    auto amount = [&](const TGridAxisDrawInfo& A, Integer AFrom, Integer ATo) {
      const Integer area = A.GridBoundary - A.FixedBoundary;
      Integer sum = 0;
      for (Integer i = std::min(AFrom, ATo); i < std::max(AFrom, ATo); ++i) {
        const Integer e = ExtentOf(A, i);
        if (e >= 0) sum = GridAdvance(sum, e, A.EffectiveLineWidth);
        if (sum > area) {
          whole = true;
          break;
        }
      }
      // The contents move against the view: going from first row 1 to 3 with rows of 24 and lines
      // of 1 shifts them by -50, going back by 50.
      return ATo > AFrom ? -sum : sum;
    };
    const Integer dx = amount(d.Horz, Old.X, FTopLeft.X);
    const Integer dy = amount(d.Vert, Old.Y, FTopLeft.Y);
    if (whole)
      Invalidate();
    else
      ScrollContentsWithInfo(dx, dy, d);
  }
  // Last, because an override may run OnTopLeftChanged, whose handler may destroy the grid;
  // nothing of it is read afterwards.
  TopLeftChanged();
}

void TQVclCustomGrid::ScrollContents(Integer DX, Integer DY) {
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  ScrollContentsWithInfo(DX, DY, d);
}

void TQVclCustomGrid::ScrollContentsWithInfo(Integer DX, Integer DY, const TGridDrawInfo& D) {
  if (!HandleAllocated()) return;
  const Integer I = GetHorizontalInset();
  // With default drawing the cells fill their own background, so the uncovered part is not erased
  // first. Without it the erased background is what the user's drawing goes onto.
  const Cardinal flags = SW_INVALIDATE | (FDefaultDrawing ? 0 : SW_ERASE);
  auto scroll = [&](TRect AR, Integer ADx, Integer ADy) {
    if (!AR.IsEmpty()) ScrollWindowEx(Handle(), ADx, ADy, &AR, &AR, nullptr, flags);
  };
  // A move on both axes is split into three parts: the fixed rows shift only sideways, the fixed
  // columns only up or down, and the scrolled cells both ways. The corner does not move.
  if (DY != 0 && DX != 0) {
    scroll({D.Horz.FixedBoundary, 0, D.Horz.GridExtent + I, D.Vert.FixedBoundary}, DX, 0);
    scroll({0, D.Vert.FixedBoundary, D.Horz.FixedBoundary, D.Vert.GridExtent}, 0, DY);
    scroll({D.Horz.FixedBoundary, D.Vert.FixedBoundary, D.Horz.GridExtent + I, D.Vert.GridExtent}, DX, DY);
  } else if (DY != 0) {
    scroll({0, D.Vert.FixedBoundary, D.Horz.GridExtent + I, D.Vert.GridExtent}, 0, DY);
  } else if (DX != 0) {
    if (I > 0) {
      Integer sum = 0, col = FColCount - 1;
      // With an inset the cells at the right end are repainted instead of shifted. The walk starts
      // at the last column and goes back until the widths passed exceed the inset.
      while (col > 0) {
        sum = GridAdvance(sum, std::max(0, ColWidths(col)));
        if (sum > I) break;
        --col;
      }
      const TGridRect g{col, 0, FColCount - 1, FRowCount};
      InvalidateGridRect(g);
      InvalidateRowEdges(g);
    }
    scroll({D.Horz.FixedBoundary, 0, D.Horz.GridExtent, D.Vert.GridExtent}, DX, 0);
  }
  if (FOptions & goRowSelect) {
    // Keeps the rule of SetCurrentCell for row selections, where the current column is the first
    // shown one, also when the grid only scrolled.
    if (DX != 0) FCurrent.X = FTopLeft.X;
    if (ShowFocusFrame()) InvalidateFullRows(Selection(), D);
    else InvalidateGridRect(Selection());
  }
}

// Scrolls no further than needed: a cell before the view becomes the first one shown, a cell
// behind it the last whole one, through LargestTopLeft. With columns 5 to 9 shown, cell 3 makes 3
// the first, and cell 12 brings the first column just far enough for 12 to fit.
void TQVclCustomGrid::ScrollCellIntoView(TGridCoord C) {
  if (!HandleAllocated()) return;
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  // Fixed cells are shown at all times, so they do not cause a scroll on their axis; the two
  // checks below leave that axis alone as well.
  const bool inH = C.X < d.Horz.FixedCellCount || (C.X >= FTopLeft.X && C.X <= d.Horz.LastFullVisibleCell);
  const bool inV = C.Y < d.Vert.FixedCellCount || (C.Y >= FTopLeft.Y && C.Y <= d.Vert.LastFullVisibleCell);
  if (inH && inV) return;
  const TGridCoord maxTL = LargestTopLeft(C, d);
  Update();
  const TGridCoord old = FTopLeft;
  if (C.X >= d.Horz.FixedCellCount) {
    if (C.X < FTopLeft.X) FTopLeft.X = C.X;
    else if (C.X > d.Horz.LastFullVisibleCell) FTopLeft.X = maxTL.X;
  }
  if (C.Y >= d.Vert.FixedCellCount) {
    if (C.Y < FTopLeft.Y) FTopLeft.Y = C.Y;
    else if (C.Y > d.Vert.LastFullVisibleCell) FTopLeft.Y = maxTL.Y;
  }
  if (!(old == FTopLeft)) AfterTopLeftMove(old);
}

// ---- painting ------------------------------------------------------------------------------------

TColor TQVclCustomGrid::GetSelectionColor() { return clHighlight; }
TColor TQVclCustomGrid::GetLineColor() { return RGB(0xE0, 0xE0, 0xE0); }
TColor TQVclCustomGrid::GetCellColor() { return Color(); }
TColor TQVclCustomGrid::GetFixedLineColor() { return RGB(0xA0, 0xA0, 0xA0); }
TColor TQVclCustomGrid::GetFixedCellColor() { return FFixedColor; }

void TQVclCustomGrid::Paint() {
  TCanvas& c = *Canvas();
  FInternalColor = Color();
  TColor lineColor, fixedLineColor, fixedColor;
  // Three palettes, chosen by the style in use: themed takes its colours from the overridable
  // getters, gradient and classic from fixed values. The last two darken the line colour when it
  // would equal the grid's own colour, or the lines could not be seen.
  switch (FInternalDrawingStyle) {
    case gdsThemed:
      lineColor = GetLineColor();
      if (StyleElements() & seClient) FInternalColor = GetCellColor();
      fixedLineColor = GetFixedLineColor();
      fixedColor = GetFixedCellColor();
      break;
    case gdsGradient:
      lineColor = ColorToRGB(0xF0F0F0) == ColorToRGB(Color()) ? ShadowColor(0xF0F0F0, -45) : 0xF0F0F0;
      fixedColor = Color();
      fixedLineColor = ShadowColor(0xF0F0F0, -45);
      break;
    default:
      lineColor = ColorToRGB(clSilver) == ColorToRGB(Color()) ? ShadowColor(clSilver, -45) : clSilver;
      fixedColor = FFixedColor;
      fixedLineColor = clBlack;
      break;
  }
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  const Integer cw = ClientWidth(), ch = ClientHeight();
  c.Brush()->SetColor(FInternalColor);
  c.Brush()->SetStyle(bsSolid);
  // The insets around the cells belong to no cell, so they are filled here before the lines and
  // the cells are painted.
  c.FillRect({0, 0, d.Horz.GridBegin, d.Vert.FixedBoundary});
  c.FillRect({d.Horz.GridExtent, 0, cw, d.Vert.FixedBoundary});
  c.FillRect({0, 0, cw, d.Vert.GridBegin});
  c.FillRect({0, d.Vert.GridExtent, cw, ch});
  if (d.Horz.EffectiveLineWidth > 0 || d.Vert.EffectiveLineWidth > 0) {
    if (ColorToRGB(FInternalColor) == 0xC0C0C0) lineColor = 0x808080;
    const bool fh = FOptions & goFixedHorzLine, fv = FOptions & goFixedVertLine;
    // The lines go in four parts: the corner, the fixed rows, the scrolled cells and the fixed
    // columns. They are drawn before the cells, whose rectangles leave the lines' places free, so
    // a cell that fills its rectangle does not cover them.
    PaintRegionLines(d, fh, fv, 0, 0, {d.Horz.GridBegin, d.Vert.GridBegin, d.Horz.FixedBoundary, d.Vert.FixedBoundary},
                     fixedLineColor, fixedColor);
    PaintRegionLines(d, fh, fv, FTopLeft.X, 0,
                     {d.Horz.FixedBoundary, d.Vert.GridBegin, d.Horz.GridBoundary, d.Vert.FixedBoundary}, lineColor,
                     FInternalColor);
    PaintRegionLines(d, FOptions & goHorzLine, (FOptions & goVertLine) && ShowVerticalLines(), FTopLeft.X, FTopLeft.Y,
                     {d.Horz.FixedBoundary, d.Vert.FixedBoundary, d.Horz.GridBoundary, d.Vert.GridBoundary}, lineColor,
                     FInternalColor);
    PaintRegionLines(d, fh, fv, 0, FTopLeft.Y,
                     {d.Horz.GridBegin, d.Vert.FixedBoundary, d.Horz.FixedBoundary, d.Vert.GridBoundary},
                     fixedLineColor, fixedColor);
  }
  // A cell's drawing handler may close the form for good: the paint ends there.
  const TComponentWatch<TQVclCustomGrid> self(this);
  // The same four parts again for the cells, with a check after each, since a drawing handler may
  // destroy the grid. The scrolled columns start FColOffset further left, and the clip test in
  // PaintRegionCells skips what lies outside.
  PaintRegionCells(d, 0, 0, d.Horz.GridBegin, d.Vert.GridBegin, d.Horz.FixedBoundary, d.Vert.FixedBoundary, fixedColor,
                   gdFixed);
  if (!self) return;
  PaintRegionCells(d, FTopLeft.X, 0, d.Horz.FixedBoundary - FColOffset, d.Vert.GridBegin, d.Horz.GridBoundary,
                   d.Vert.FixedBoundary, fixedColor, gdFixed);
  if (!self) return;
  PaintRegionCells(d, 0, FTopLeft.Y, d.Horz.GridBegin, d.Vert.FixedBoundary, d.Horz.FixedBoundary, d.Vert.GridBoundary,
                   fixedColor, gdFixed);
  if (!self) return;
  PaintRegionCells(d, FTopLeft.X, FTopLeft.Y, d.Horz.FixedBoundary - FColOffset, d.Vert.FixedBoundary,
                   d.Horz.GridBoundary, d.Vert.GridBoundary, FInternalColor, 0);
  if (!self) return;
  DrawRowEdges(FTopLeft.Y, d);
  if ((FOptions & goRowSelect) && FDefaultDrawing && HandleAllocated() && GetFocus() == Handle() &&
      ShowRowSelectFocusRect()) {
    const TGridRect s = Selection();
    TRect r = CellRangeRect(s.Left, s.Top, s.Right, s.Bottom);
    if (FInternalDrawingStyle == gdsThemed) r.Inflate(-1, -1);
    c.Brush()->SetStyle(bsSolid);
    c.DrawFocusRect(r);
  }
  if (!(StyleElements() & seClient)) FInternalColor = Color();
  const TColor rest = FInternalDrawingStyle == gdsThemed ? GetCellColor() : GetInternalColor();
  // What lies right of the last column and, below, under the last row belongs to no cell and is
  // filled separately. Both are skipped when the cells reach the end of the area.
  if (d.Horz.GridBoundary < d.Horz.GridExtent) {
    c.Brush()->SetColor(rest);
    c.Brush()->SetStyle(bsSolid);
    c.FillRect({d.Horz.GridBoundary + GetHorizontalInset(), 0, d.Horz.GridExtent + GetHorizontalInset(), ch});
    c.FillRect({0, 0, d.Horz.GridBegin, d.Vert.FixedBoundary});
    c.FillRect({d.Horz.GridBoundary, 0, cw, d.Vert.FixedBoundary});
  }
  if (d.Vert.GridBoundary < d.Vert.GridExtent) {
    c.Brush()->SetColor(rest);
    c.Brush()->SetStyle(bsSolid);
    c.FillRect({0, d.Vert.GridBoundary, cw, ch});
  }
  // The focus frame and the drag line come last, because they lie over the cells and would be
  // painted over otherwise.
  if (ShowFocusFrame()) DrawFocusFrame(d);
  DrawDragFeedback(d);
}

void TQVclCustomGrid::DrawDragFeedback(const TGridDrawInfo& D) {
  // While a column or row is sized: a dotted line where its edge will be; while one is moved: a
  // 5-pixel line at the edge of the target (after it when moving forward).
  TCanvas& c = *Canvas();
  if (FGridState == gsRowSizing || FGridState == gsColSizing) {
    c.Pen()->SetStyle(psDot);
    c.Pen()->SetWidth(1);
    c.Pen()->SetColor(clBlack);
    if (FGridState == gsRowSizing) {
      c.MoveTo(0, FSizingPos);
      c.LineTo(D.Horz.GridBoundary, FSizingPos);
    } else {
      c.MoveTo(FSizingPos, 0);
      c.LineTo(FSizingPos, D.Vert.GridBoundary);
    }
    c.Pen()->SetStyle(psSolid);
  } else if (FGridState == gsRowMoving || FGridState == gsColMoving) {
    const bool cols = FGridState == gsColMoving;
    const TRect r = cols ? CellRect(FMovePos, 0) : CellRect(0, FMovePos);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBlack);
    if (cols) {
      const Integer x = FMovePos > FMoveIndex ? r.Right : r.Left;
      // Five pixels centred on the edge: x - 2 to x + 2, as the right side of a filled rectangle
      // is not painted.
      c.FillRect({x - 2, 0, x + 3, ClientHeight()});
    } else {
      const Integer y = FMovePos > FMoveIndex ? r.Bottom : r.Top;
      c.FillRect({0, y - 2, ClientWidth(), y + 3});
    }
  }
}

void TQVclCustomGrid::PaintAxisLines(const TGridDrawInfo& D, bool Columns, Integer FirstCell, const TRect& B,
                                     TColor AColor) {
  const TGridAxisDrawInfo& A = Columns ? D.Horz : D.Vert;
  if (A.EffectiveLineWidth == 0) return;
  TCanvas& c = *Canvas();
  c.Pen()->SetColor(AColor);
  c.Pen()->SetWidth(A.EffectiveLineWidth);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetMode(pmCopy);
  const Integer majorStart = Columns ? B.Left : B.Top;
  const Integer majorStop = Columns ? B.Right : B.Bottom;
  const Integer minorStart = Columns ? B.Top : B.Left;
  const Integer minorStop = Columns ? B.Bottom : B.Right;
  Integer cell = FirstCell;
  // The pen is centred on its position, hence the half line width. From 65 with a column of 64 and
  // a line of 1 the first stroke is at 129, the pixel kept free behind the column, and the next
  // one at 129 + 64 + 1 = 194.
  Integer pos = GridAdvance(majorStart + A.EffectiveLineWidth / 2, ExtentOf(A, cell));
  // An upper limit for the strokes, taken from the axis that shows more cells. The loop normally
  // ends earlier, when the position passes the area or the cell after the last whole one is done.
  const Integer maxStroke = std::max(D.Vert.LastFullVisibleCell + FFixedRows - FTopLeft.Y,
                                     D.Horz.LastFullVisibleCell + FFixedCols - FTopLeft.X) + 3;
  for (Integer n = 0; n < maxStroke; ++n) {
    if (Columns) {
      c.MoveTo(pos, minorStart);
      c.LineTo(pos, minorStop);
    } else {
      c.MoveTo(minorStart, pos);
      c.LineTo(minorStop, pos);
    }
    ++cell;
    // A hidden cell takes no room, whatever the width of the lines (as in the draw information).
    while (cell < A.GridCellCount &&
           (ExtentOf(A, cell) < 0 || std::int64_t{ExtentOf(A, cell)} + A.EffectiveLineWidth <= 0))
      ++cell;
    if (cell >= A.GridCellCount) break;
    pos = GridAdvance(pos, ExtentOf(A, cell), A.EffectiveLineWidth);
    if (pos > majorStop + A.EffectiveLineWidth || cell > A.LastFullVisibleCell + 1) break;
  }
}

void TQVclCustomGrid::PaintRegionLines(const TGridDrawInfo& D, bool DoHorz, bool DoVert, Integer StartCol,
                                       Integer StartRow, const TRect& B, TColor OnColor, TColor OffColor) {
  if (B.Right <= B.Left || B.Bottom <= B.Top) return;
  auto cols = [&] {
    if (ShowVerticalLines()) PaintAxisLines(D, true, StartCol, B, DoVert ? OnColor : OffColor);
  };
  auto rows = [&] { PaintAxisLines(D, false, StartRow, B, DoHorz ? OnColor : OffColor); };
  // What is drawn second covers the first at the crossings. The lines that are switched on
  // therefore come last and are not broken by those painted in the background colour; if the
  // horizontal ones are on, they are the ones on top.
  if (DoHorz) {
    cols();
    rows();
  } else {
    rows();
    cols();
  }
}

void TQVclCustomGrid::PaintRegionCells(const TGridDrawInfo& D, Integer StartCol, Integer StartRow, Integer StartX,
                                       Integer StartY, Integer StopX, Integer StopY, TColor AColor,
                                       TGridDrawState BaseState) {
  TCanvas& c = *Canvas();
  const TRect clip = c.ClipRect();
  const TGridRect sel = Selection();
  const bool focusedGrid = IsActiveControl();
  const bool hot = FHotTrackCell.Rect.Left != -1 && FHotTrackCell.Rect.Top != -1;
  const TComponentWatch<TQVclCustomGrid> self(this);  // a cell's drawing handler may close the form
  // The edges of raised fixed cells: those after the cell (right, bottom) and before it.
  Cardinal edgesAfter = 0, edgesBefore = 0;
  if (FOptions & goFixedVertLine) {
    edgesAfter |= kEdgeRight;
    edgesBefore |= kEdgeLeft;
  }
  if (FOptions & goFixedHorzLine) {
    edgesAfter |= kEdgeBottom;
    edgesBefore |= kEdgeTop;
  }
  Integer y = StartY;
  for (Integer row = StartRow; y < StopY && row < FRowCount; ++row) {
    const Integer h = RowHeights(row);
    Integer x = StartX;
    for (Integer col = StartCol; x < StopX && col < FColCount; ++col) {
      const Integer w = ColWidths(col);
      if (w < 0) continue;  // hidden: no room, as in the draw information
      const TRect where{x, y, GridAdvance(x, w), GridAdvance(y, h)};
      // The position is advanced before the cell is tested against the clip, so a skipped cell
      // still takes its room. The cell's rectangle itself ends before the line.
      x = GridAdvance(x, w, D.Horz.EffectiveLineWidth);
      if (w <= 0 || IntersectRect(where, clip).IsEmpty()) continue;
      TGridDrawState state = BaseState;
      if (hot && PointInGridRect(col, row, FHotTrackCell.Rect)) {
        if (FOptions & goFixedHotTrack) state |= gdHotTrack;
        if (FHotTrackCell.Pressed) state |= gdPressed;
      }
      if (focusedGrid && col == FCurrent.X && row == FCurrent.Y) {
        // WMSetFocus creates a caret without size; here it is put at the corner of the focused
        // cell, so the system knows where the focus is.
        SetCaretPos(where.Left, where.Top);
        state |= gdFocused;
      }
      if (PointInGridRect(col, row, sel)) state |= gdSelected;
      // In editor mode the editor stands over this cell and shows its text, so the cell is not
      // drawn beneath it.
      if ((state & gdFocused) && (FOptions & goEditing) && FEditorMode) continue;
      // Assigned for each cell anew, since the highlight or a drawing handler of the cell before
      // may have changed the font.
      c.Font()->Assign(*Font());
      if (FDefaultDrawing) {
        // A selected cell gets the highlight unless it is the focused one; that one is highlighted
        // only with goDrawFocusSelected or goRowSelect, and otherwise keeps the normal background
        // and gets a focus rectangle.
        if ((state & gdSelected) &&
            (!(state & gdFocused) || (FOptions & (goDrawFocusSelected | goRowSelect))))
          PaintCellHighlight(where, state, col, row);
        else
          PaintCellBackground(where, AColor, state, col, row, sstQvNone);
      }
      TRect r = where;
      // The contents of a pressed cell shift by one pixel right and down, while its background was
      // painted at the original place.
      if (state & gdPressed) r.Offset(1, 1);
      DrawCell(col, row, r, state);
      if (!self) return;
      if (FDefaultDrawing && (state & gdFixed) && FCtl3D && (edgesAfter | edgesBefore) != 0 &&
          FInternalDrawingStyle == gdsClassic && !(state & gdPressed)) {
        // A fixed cell stands out: light on its top and left, shadow on its bottom and right. Where
        // no line follows it, the edge is drawn over the line's place.
        TRect e = where;
        if (!(edgesAfter & kEdgeRight)) e.Right = GridAdvance(e.Right, D.Horz.EffectiveLineWidth);
        else if (!(edgesAfter & kEdgeBottom)) e.Bottom = GridAdvance(e.Bottom, D.Vert.EffectiveLineWidth);
        DrawInnerEdge(e, true, edgesAfter);
        DrawInnerEdge(e, true, edgesBefore);
      }
      if (FDefaultDrawing && (state & gdFocused) &&
          !((FOptions & goEditing) && (FOptions & goAlwaysShowEditor)) && !(FOptions & goRowSelect)) {
        TRect f = where;
        if (FInternalDrawingStyle == gdsThemed) f.Inflate(-1, -1);
        c.Brush()->SetStyle(bsSolid);
        c.DrawFocusRect(f);
      }
    }
    // A hidden row takes no room, as in the draw information.
    if (h >= 0) y = GridAdvance(y, h, D.Vert.EffectiveLineWidth);
  }
}

// Changes only the left and right sides and keeps 3 pixels free at both, plus the room for a sort
// marker on the right. In a cell from 0 to 100 without marker, a text of 40 stands at 3 to 43, 57
// to 97 or 30 to 70 for left, right and centre. A text of 200 is cut to 3 to 97 in all three.
TRect CalcTitleTextRect(const TRect& ARect, TGridDrawState AState, Integer ATextWidth, TAlignment AAlignment) {
  const Integer room = (AState & gdSortMarker) ? kSortMarkerRoom : 0;
  TRect r = ARect;
  switch (AAlignment) {
    case taRightJustify:
      r.Right = ARect.Right - room - 3;
      r.Left = std::max(r.Right - ATextWidth, ARect.Left + 3);
      break;
    case taCenter: {
      const Integer w = std::min(ATextWidth, ARect.Width() - room - 6);
      r.Left = ARect.Left + (ARect.Width() - w - room) / 2;
      r.Right = r.Left + w;
      break;
    }
    default:
      r.Left = ARect.Left + 3;
      r.Right = std::min(ARect.Left + 3 + ATextWidth, ARect.Right - room - 3);
      break;
  }
  return r;
}

void TQVclCustomGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  DoDrawCell(ACol, ARow, ARect, AState, sstQvNone);
}

void TQVclCustomGrid::PaintCellBackground(const TRect& ARect, TColor AColor, TGridDrawState AState, Integer ACol,
                                          Integer ARow, TQvSortState ASortState) {
  TCanvas& c = *Canvas();
  TRect r = ARect;
  if (FInternalDrawingStyle == gdsThemed && (AState & gdFixed)) {
    if (ARow != 0) {
      // The first column's fill spans all the fixed columns, so these rows begin as one area;
      // hidden columns add nothing to it.
      if (ACol == 0) {
        Integer w = 0;
        for (Integer i = 0; i < FFixedCols; ++i) w = GridAdvance(w, std::max(0, ColWidths(i)));
        r.Right = GridAdvance(r.Left, w);
      }
      c.Brush()->SetColor(AColor);
      c.FillRect(r);
    } else {
      // The title row: a header face, pressed for a sort mark or a press, lighter when hot.
      TColor face = AColor;
      if ((ASortState & (sstQvUp | sstQvDown)) || (AState & gdPressed)) face = ShadowColor(AColor, -24);
      else if (AState & gdHotTrack) face = ShadowColor(AColor, 16);
      c.Brush()->SetColor(face);
      c.FillRect(r);
    }
    // Leaves the brush clear, so that text drawn afterwards does not paint a box over the
    // background. The other styles that fill with something else than a plain colour do the same.
    c.Brush()->SetStyle(bsClear);
    return;
  }
  if (FInternalDrawingStyle == gdsGradient && (AState & gdFixed)) {
    // Without the fixed lines the cell takes the line's place too.
    if (!(FOptions & goFixedVertLine)) ++r.Right;
    if (!(FOptions & goFixedHorzLine)) ++r.Bottom;
    // Top to bottom from the start to the end colour; a pressed cell the other way, a hot one lighter.
    TColor top = FGradientStartColor, bottom = FGradientEndColor;
    if (AState & gdPressed) std::swap(top, bottom);
    else if (AState & gdHotTrack) {
      top = ShadowColor(top, 19);
      bottom = ShadowColor(bottom, 19);
    }
    FillVerticalGradient(c, r, top, bottom);
    c.Brush()->SetStyle(bsClear);
    return;
  }
  c.Brush()->SetColor(AColor);
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(ARect);
  if (AState & gdPressed) {
    // Pressed in: a shadow on the top and left, light on the bottom and right.
    const TRect in{ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1};
    DrawInnerEdge(in, false, kEdgeLeft | kEdgeTop);
    DrawInnerEdge(in, false, kEdgeRight | kEdgeBottom);
    c.Brush()->SetStyle(bsClear);
  }
}

void TQVclCustomGrid::DrawInnerEdge(const TRect& R, bool ARaised, Cardinal AEdges) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  TCanvas& c = *Canvas();
  const TColor light = clBtnHighlight, dark = clBtnShadow;
  c.Brush()->SetStyle(bsSolid);
  const auto line = [&](const TRect& ALine, TColor AColor) {
    c.Brush()->SetColor(AColor);
    c.FillRect(ALine);
  };
  // Light and shadow change places between raised and sunken. The lines lie inside R, one pixel
  // wide, and are drawn in a fixed order, so the later ones own the shared corner pixels.
  if (AEdges & kEdgeLeft) line({R.Left, R.Top, R.Left + 1, R.Bottom}, ARaised ? light : dark);
  if (AEdges & kEdgeTop) line({R.Left, R.Top, R.Right, R.Top + 1}, ARaised ? light : dark);
  if (AEdges & kEdgeRight) line({R.Right - 1, R.Top, R.Right, R.Bottom}, ARaised ? dark : light);
  if (AEdges & kEdgeBottom) line({R.Left, R.Bottom - 1, R.Right, R.Bottom}, ARaised ? dark : light);
}

void TQVclCustomGrid::PaintCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow) {
  TCanvas& c = *Canvas();
  if (FOptions & goRowSelect) AState |= gdRowSelected;
  if (FInternalDrawingStyle == gdsGradient) {
    // A frame in the highlight colour round a gradient from a lighter to a slightly lighter shade;
    // a selected row is one band: its inner cells take the frame's top and bottom only.
    c.Brush()->SetColor(clHighlight);
    c.FrameRect(ARect);
    TRect in = ARect;
    in.Top += 1;
    in.Bottom -= 1;
    // A single cell has the frame on all four sides. In a row selection only the first scrolled
    // column and the last column leave room for the ends of the frame, so the cells between join
    // into one band.
    if (!(AState & gdRowSelected)) {
      in.Left += 1;
      in.Right -= 1;
    } else {
      if (ACol == FFixedCols) in.Left += 1;
      if (ACol == FColCount - 1) in.Right -= 1;
    }
    FillVerticalGradient(c, in, ShadowColor(clHighlight, 45), ShadowColor(clHighlight, 10));
    c.Font()->SetColor(clHighlightText);
    c.Brush()->SetStyle(bsClear);
    return;
  }
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clHighlight);
  c.Font()->SetColor(clHighlightText);
  c.FillRect(ARect);
  if (FInternalDrawingStyle != gdsClassic) c.Brush()->SetStyle(bsClear);
}

// Walks the shown rows with the same steps as PaintRegionCells, so the strips in the insets line
// up with the cells. Strips outside the clip are skipped but still take their room.
void TQVclCustomGrid::DrawRowEdges(Integer FirstRow, const TGridDrawInfo& D) {
  const Integer inset = GetHorizontalInset();
  if (inset <= 0) return;
  const TRect clip = Canvas()->ClipRect();
  Integer top = D.Vert.FixedBoundary;
  for (Integer row = FirstRow; top < D.Vert.GridBoundary && row < FRowCount; ++row) {
    const Integer h = RowHeights(row);
    if (h < 0) continue;  // hidden: no edges, no room
    const TRect l{0, top, inset, GridAdvance(top, h)};
    const TRect r{D.Horz.GridBoundary, top, D.Horz.GridBoundary + inset, GridAdvance(top, h)};
    if (!l.IsEmpty() && !IntersectRect(l, clip).IsEmpty()) DrawRowEdge(l, row, true, D.Vert.EffectiveLineWidth);
    if (!r.IsEmpty() && !IntersectRect(r, clip).IsEmpty()) DrawRowEdge(r, row, false, D.Vert.EffectiveLineWidth);
    top = GridAdvance(top, h, D.Vert.EffectiveLineWidth);
  }
}

void TQVclCustomGrid::DrawFocusFrame(const TGridDrawInfo& D) {
  TGridRect s = Selection();
  // Without goRowSelect the frame is still drawn round whole rows, so the range is widened to all
  // columns. It is a matter of drawing alone: a copy is changed and the selection stays.
  if (!(FOptions & goRowSelect)) {
    s.Left = 0;
    s.Right = FColCount - 1;
  }
  TRect r = CellRangeRect(s.Left, s.Top, s.Right, s.Bottom);
  r.Top -= D.Vert.EffectiveLineWidth;
  r.Bottom += D.Vert.EffectiveLineWidth;
  r.Left = 0;
  r.Right = D.Horz.GridBegin + D.Horz.GridBoundary;
  TCanvas& c = *Canvas();
  c.Brush()->SetStyle(bsClear);
  c.Pen()->SetColor(GetFocusFrameColor());
  c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
}

void TQVclCustomGrid::WMEraseBkgnd(TMessage& M) {
  EraseBackground(M);
  // A result other than 0 tells the system that the background is dealt with, so it does not fill
  // the window itself before the paint.
  M.Result = 1;
}

void TQVclCustomGrid::WMUpdateUIState(TMessage& M) { M.Result = 1; }

// ---- keyboard ------------------------------------------------------------------------------------

void TQVclCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  if (!Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); })) return;  // OnKeyDown may close the form
  if (!CanGridAcceptKey(Key, Shift)) Key = 0;
  if (Key == 0) return;
  // The keys change only these copies, the current cell and the first shown one. At the end both
  // are brought into range, then the view scrolls and only after that the cell moves, so one place
  // handles limits and refusals.
  TGridCoord cur = FCurrent, tl = FTopLeft;
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  // A page is one less than the whole rows or columns shown: with rows 1 to 9 visible it is 8, so
  // the last row of the old page becomes the first of the new one. At least 1 is used when a
  // single cell fills the view.
  const Integer pageW = std::max(1, d.Horz.LastFullVisibleCell - FTopLeft.X);
  const Integer pageH = std::max(1, d.Vert.LastFullVisibleCell - FTopLeft.Y);
  const bool ctrl = Shift & ssCtrl;
  const bool rowSel = FOptions & goRowSelect;
  switch (Key) {
    // Ctrl with Up or Down scrolls the view by one row and leaves the current cell where it is.
    case VK_UP: (ctrl ? tl.Y : cur.Y) -= 1; break;
    case VK_DOWN: (ctrl ? tl.Y : cur.Y) += 1; break;
    case VK_LEFT:
      if (ctrl) {
        if (!rowSel) {
          cur.X -= pageW;
          tl.X -= pageW;
        }
      } else if (rowSel) {
        cur.Y -= 1;
      } else {
        cur.X -= 1;
      }
      break;
    case VK_RIGHT:
      if (ctrl) {
        if (!rowSel) {
          cur.X += pageW;
          tl.X += pageW;
        }
      } else if (rowSel) {
        cur.Y += 1;
      } else {
        cur.X += 1;
      }
      break;
    case VK_PRIOR:
      if (ctrl) cur.Y = FTopLeft.Y;
      else {
        cur.Y -= pageH;
        tl.Y -= pageH;
      }
      break;
    case VK_NEXT:
      // The row at the bottom of the view: the first one shown when it is taller than the view
      // (none is shown whole then), never one above it.
      if (ctrl) cur.Y = std::max(d.Vert.LastFullVisibleCell, FTopLeft.Y);
      else {
        cur.Y += pageH;
        tl.Y += pageH;
      }
      break;
    case VK_HOME:
      if (ctrl) cur = {FFixedCols, FFixedRows};
      else if (rowSel) cur.Y = FFixedRows;
      else cur.X = FFixedCols;
      break;
    case VK_END:
      if (ctrl) cur = {FColCount - 1, FRowCount - 1};
      else if (rowSel) cur.Y = FRowCount - 1;
      else cur.X = FColCount - 1;
      break;
    case VK_TAB:
      if (!ctrl && !(Shift & ssAlt)) {
        const Integer startX = cur.X;
        // Shift+Tab goes back over every column that is no tab stop; the Shift selects nothing.
        const bool back = Shift & ssShift;
        Shift &= ~ssShift;
        // Steps through the cells in reading order and wraps from the last to the first. With
        // columns 1 to 4, of which 1 and 3 are tab stops, Tab from 3 passes 4 and lands on 1 of
        // the next row. The comparison with startX ends the loop when no column is a stop.
        do {
          if (back) {
            if (--cur.X < FFixedCols) {
              cur.X = FColCount - 1;
              if (--cur.Y < FFixedRows) cur.Y = FRowCount - 1;
            }
          } else if (++cur.X >= FColCount) {
            cur.X = FFixedCols;
            if (++cur.Y >= FRowCount) cur.Y = FFixedRows;
          }
        } while (!TabStops(cur.X) && cur.X != startX);
      }
      break;
    case VK_F2:
      if (ctrl) break;
      if (!ShowEditorInView()) return;
      if (FInplaceEdit) FInplaceEdit->Deselect();
      // Opening the editor may have scrolled the view, so the copy is taken again; with the old
      // one the code below would scroll back.
      tl = FTopLeft;
      break;
    default: break;
  }
  const TGridCoord maxTL = LargestTopLeft({FColCount - 1, FRowCount - 1}, d);
  tl.X = std::clamp(tl.X, FFixedCols, std::max(FFixedCols, maxTL.X));
  tl.Y = std::clamp(tl.Y, FFixedRows, std::max(FFixedRows, maxTL.Y));
  // OnTopLeftChanged may close the form, with this grid.
  if (!(tl == FTopLeft) && !Survives(this, [&] { SetTopLeftCell(tl.X, tl.Y); })) return;
  cur.X = std::clamp(cur.X, FFixedCols, FColCount - 1);
  cur.Y = std::clamp(cur.Y, FFixedRows, FRowCount - 1);
  // Shift leaves the anchor in place and so extends the selection, as far as goRangeSelect allows
  // it. For Tab the Shift was removed above, because there it only gives the direction.
  if (!(cur == FCurrent)) GoToCell(cur.X, cur.Y, !(Shift & ssShift));
}

void TQVclCustomGrid::KeyPress(Char& Key) {
  if (!Survives(this, [&] { TCustomControl::KeyPress(Key); })) return;  // OnKeyPress may close the form
  // Enter opens the editor and closes it again, and the key is used up by that. With a permanent
  // editor there is nothing to switch, and the key is left as it is.
  if (!(FOptions & goAlwaysShowEditor) && Key == VK_RETURN) {
    if (FEditorMode) LeaveEditorMode();
    else ShowEditorInView();
    Key = 0;
  }
}

void TQVclCustomGrid::WMChar(TMessage& M) {
  const Char ch = static_cast<Char>(M.WParam);
  // A character typed on an editable grid opens the editor and is handed to it. The code is read
  // again from the message after DoKeyPress, so that a change made by the key handler is carried
  // over.
  if ((FOptions & goEditing) && (ch == VK_BACK || ch >= 32)) {
    const TComponentWatch<TQVclCustomGrid> self(this);  // OnKeyPress may close the form
    if (!DoKeyPress(M) && self) ShowEditorWithChar(static_cast<Char>(M.WParam));
    return;
  }
  Inherited<TCustomControl>(M);
}

void TQVclCustomGrid::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_WANTARROWS;
  // A row selection has no use for Tab or characters and asks only for the arrow keys. The other
  // two are requested only with goTabs and goEditing, so the form keeps handling them otherwise.
  if (FOptions & goRowSelect) return;
  if (FOptions & goTabs) M.Result |= DLGC_WANTTAB;
  if (FOptions & goEditing) M.Result |= DLGC_WANTCHARS;
}

void TQVclCustomGrid::CMWantSpecialKey(TMessage& M) {
  Inherited<TCustomControl>(M);
  // Claims Enter for an editable grid, or a default button of the form would be pressed instead of
  // the editor being opened or closed.
  if ((FOptions & goEditing) && M.WParam == VK_RETURN) M.Result = 1;
}

// ---- mouse ---------------------------------------------------------------------------------------

void TQVclCustomGrid::HitTestSizing(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                                    Integer& SizingOfs, TGridDrawInfo& FixedInfo) {
  State = gsNormal;
  Index = -1;
  const TGridOptions opts = FOptions;
  if (!(opts & (goColSizing | goRowSizing))) return;
  auto axisTest = [&](const TGridAxisDrawInfo& A, Integer P, TGridState S) {
    Integer range = A.EffectiveLineWidth, back = 0;
    // An edge can be taken within at least 7 pixels, however thin the line. With a line of 1 the
    // zone starts 3 pixels before it: an edge at 129 answers from 126 to 133.
    if (range < 7) {
      range = 7;
      back = (7 - A.EffectiveLineWidth) / 2;
    }
    Integer line = A.FixedBoundary;
    for (Integer i = A.FirstGridCell; i < A.GridCellCount; ++i) {
      // A hidden cell has no edge to take hold of and takes no room, as in the painted grid.
      const Integer e = ExtentOf(A, i);
      if (e < 0) continue;
      line = GridAdvance(line, e);
      if (line > A.GridBoundary) break;
      if (line - back <= P && P <= line - back + range) {
        State = S;
        SizingPos = line;
        // The distance between pointer and edge at the press. MouseMove adds it to the pointer
        // position, so the edge does not jump to the pointer when the drag begins.
        SizingOfs = line - P;
        Index = i;
        return;
      }
      line += A.EffectiveLineWidth;
    }
    // When the last column or row shown is cut off, its real edge lies outside. The end of the
    // area then serves as its edge, so it can be made smaller without scrolling first.
    if (A.GridBoundary == A.GridExtent && A.GridExtent - back <= P && P <= A.GridExtent) {
      State = S;
      SizingPos = A.GridExtent;
      SizingOfs = A.GridExtent - P;
      Index = std::min(A.LastFullVisibleCell + 1, A.GridCellCount - 1);
    }
  };
  if (X > FixedInfo.Horz.FixedBoundary && (opts & goColSizing)) {
    // Columns are sized in the fixed rows and rows in the fixed columns only, so a press near a
    // line between ordinary cells stays a selection.
    if (Y < FixedInfo.Vert.FixedBoundary) axisTest(FixedInfo.Horz, X, gsColSizing);
  } else if (Y > FixedInfo.Vert.FixedBoundary && (opts & goRowSizing) && X < FixedInfo.Horz.FixedBoundary) {
    axisTest(FixedInfo.Vert, Y, gsRowSizing);
  }
}

TGridState TQVclCustomGrid::SizingStateAt(Integer X, Integer Y) {
  // During a drag the state is that of the drag, wherever the pointer is, so the sizing cursor
  // stays while the pointer leaves the line.
  if (FGridState != gsNormal) return FGridState;
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  TGridState s;
  Integer i, p, o;
  HitTestSizing(X, Y, s, i, p, o, d);
  return s;
}

bool TQVclCustomGrid::Sizing(Integer X, Integer Y) {
  const TGridState s = SizingStateAt(X, Y);
  return s == gsRowSizing || s == gsColSizing;
}

void TQVclCustomGrid::WMSetCursor(TMessage& M) {
  if (LoWord(static_cast<NativeUInt>(M.LParam)) == HTCLIENT) {
    const TPoint at = ScreenToClient(GetCursorPos());
    const TGridState s = SizingStateAt(at.X, at.Y);
    if (s == gsRowSizing || s == gsColSizing) {
      SetWindowCursor(Handle(), s == gsRowSizing ? crVSplit : crHSplit);
      M.Result = 1;
      return;
    }
  }
  Inherited<TCustomControl>(M);
}

void TQVclCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnSetEditText as the editor's text goes back, OnSelectCell and OnTopLeftChanged as the current
  // cell moves, OnClick and OnDblClick may close the form for good, with this grid: the press ends
  // there.
  const TComponentWatch<TQVclCustomGrid> self(this);
  // The text goes back to its cell before anything else reacts to the press, so the handlers
  // further down see the grid with the edited value.
  StoreAndHideEditor();
  if (!self) return;
  if (HandleAllocated() && (CanFocus() || !GetParentForm(this))) {
    // OnExit or OnEnter of the focus change may close the form for good, with this grid.
    if (GetFocus() != Handle() && !Survives(this, [this] { SetFocus(); })) return;
    if (!IsFocusedInActiveForm() && GetFocus() != Handle()) {
      // The focus was not given to the grid, so the press ends and the mouse capture is released;
      // otherwise the moves after it would still come here.
      SetMouseCapture(false);
      return;
    }
  }
  if (Button == mbLeft && (Shift & ssDouble)) {
    DblClick();
    if (!self) return;
  } else if (Button == mbLeft) {
    TGridDrawInfo d;
    ComputeDrawInfo(d);
    // The members are passed as the results, so a hit on an edge starts the sizing drag at once:
    // FGridState, the index, the edge position and the offset are then set for MouseMove and
    // MouseUp.
    HitTestSizing(X, Y, FGridState, FSizingIndex, FSizingPos, FSizingOfs, d);
    if (FGridState != gsNormal) {
      Invalidate();  // the sizing line
      return;
    }
    const TGridCoord hit = PointToCell(X, Y, d);
    if (hit.X < 0 || hit.Y < 0) {
      // Outside every cell.
    } else if (hit.X < FFixedCols || hit.Y < FFixedRows) {
      // A move drag hides the editor. The mode is remembered so that MouseUp can restore it after
      // the move, or the lines below when no move began.
      FEditorModeBeforeMoving = FEditorMode;
      if (FEditorMode) StoreAndHideEditor();
      if (!self) return;
      if (FHotTrackCell.Rect.Left != -1 && FHotTrackCell.Rect.Top != -1) {
        FHotTrackCell.Pressed = true;
        FHotTrackCell.Button = Button;
        RepaintHotTrack();
      }
      const TPoint pt{X, Y};
      if ((FOptions & goRowMoving) && hit.X < FFixedCols && hit.Y >= FFixedRows) {
        FMoveIndex = FMovePos = hit.Y;
        if (MayBeginRowMove(FMoveIndex, FMovePos, pt)) {
          FGridState = gsRowMoving;
          Invalidate();
          // The timer repeats the step while the pointer rests, so a drag held beyond the edge
          // keeps scrolling without mouse messages.
          SetTimer(Handle(), GridTimerId, 60);
        }
      } else if ((FOptions & goColMoving) && hit.Y < FFixedRows && hit.X >= FFixedCols) {
        FMoveIndex = FMovePos = hit.X;
        if (MayBeginColumnMove(FMoveIndex, FMovePos, pt)) {
          FGridState = gsColMoving;
          Invalidate();
          SetTimer(Handle(), GridTimerId, 60);
        }
      }
      if (FGridState == gsNormal) {
        FEditorMode = FEditorModeBeforeMoving;
        PrepareEditor();
      }
    } else if (FOptions & goEditing) {
      // In an editable grid a press on the current cell opens its editor, while a press on another
      // one only moves there. No selecting drag is started in either case.
      if (hit == FCurrent) {
        ShowEditor();
      } else {
        if (!SetCurrentCell(hit.X, hit.Y, true, true)) return;
        PrepareEditor();
      }
      Click();
      if (!self) return;
    } else {
      // The state is set before the cell moves: a change of the grid's size from a handler can
      // then find the drag, and the release is treated as the end of a selection.
      FGridState = gsSelecting;
      SetTimer(Handle(), GridTimerId, 60);
      if (Shift & ssShift) SetAnchorCell(hit);
      else SetCurrentCell(hit.X, hit.Y, true, true);
      if (!self) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TQVclCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // A drag over the cells moves the current cell or scrolls: OnSelectCell or OnTopLeftChanged may
  // close the form for good, with this grid.
  const TComponentWatch<TQVclCustomGrid> self(this);
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  switch (FGridState) {
    case gsSelecting:
    case gsColMoving:
    case gsRowMoving: {
      const TGridCoord hit = PointToCell(X, Y, d);
      // One cell beyond the last whole one is accepted, because that cell may be partly visible
      // and can be pointed at.
      if (hit.X >= FFixedCols && hit.Y >= FFixedRows && hit.X <= d.Horz.LastFullVisibleCell + 1 &&
          hit.Y <= d.Vert.LastFullVisibleCell + 1) {
        if (FGridState == gsSelecting) {
          if (!(hit == FAnchor)) SetAnchorCell(hit);
        } else if (FGridState == gsColMoving) {
          MoveAndScroll(X, hit.X, d, true, {X, Y});
        } else {
          MoveAndScroll(Y, hit.Y, d, false, {X, Y});
        }
      } else if (FGridState == gsColMoving) {
        MoveAndScroll(X, hit.X, d, true, {X, Y});
      } else if (FGridState == gsRowMoving) {
        MoveAndScroll(Y, hit.Y, d, false, {X, Y});
      }
      break;
    }
    case gsRowSizing:
    case gsColSizing:
      FSizingPos = (FGridState == gsRowSizing ? Y : X) + FSizingOfs;
      Invalidate();
      break;
    default: {
      const TGridCoord hit = PointToCell(X, Y, d);
      const bool inFixed = (hit.Y >= 0 && hit.Y < FFixedRows && (FOptions & goFixedRowClick)) ||
                           (hit.X >= 0 && hit.X < FFixedCols && (FOptions & goFixedColClick));
      const bool recorded = FHotTrackCell.Rect.Left != -1 && FHotTrackCell.Rect.Top != -1;
      if (inFixed && hit.X >= 0 && hit.Y >= 0) {
        // The old place is repainted before the record changes, the new one after it. The order
        // matters, because RepaintHotTrack reads the rectangle from the record.
        if (recorded) RepaintHotTrack();
        if (!recorded || !PointInGridRect(hit.X, hit.Y, FHotTrackCell.Rect)) {
          FHotTrackCell.Rect = GetHotTrackRect(hit);
          FHotTrackCell.Pressed = false;
          RepaintHotTrack();
        }
      } else if (recorded) {
        RepaintHotTrack();
        FHotTrackCell.Rect = {-1, -1, -1, -1};
        FHotTrackCell.Pressed = false;
      }
      break;
    }
  }
  if (self) TCustomControl::MouseMove(Shift, X, Y);
}

void TQVclCustomGrid::MoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo& D, bool Columns, TPoint MousePt) {
  TrackMoveAndScroll(Mouse, CellHit, D, Columns, MousePt);
}

void TQVclCustomGrid::TrackMoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo& D, bool Columns,
                                         TPoint MousePt) {
  const TGridAxisDrawInfo& A = Columns ? D.Horz : D.Vert;
  // Nothing to do while the pointer stays over the marked cell. The next two lines stop at the
  // ends: a marker already on the first or last movable cell does not scroll on.
  if (CellHit == FMovePos) return;
  if (FMovePos == A.FixedCellCount && Mouse < A.FixedBoundary) return;
  if (FMovePos == A.GridCellCount - 1 && Mouse > A.GridBoundary) return;
  if (Mouse < A.FixedBoundary) {
    if (FMovePos > A.FixedCellCount) {
      HandleScrollCommand(Columns ? SB_HORZ : SB_VERT, SB_LINEUP, 0, false);
      Update();
      ComputeDrawInfo(D);
    }
    CellHit = (Columns ? D.Horz : D.Vert).FirstGridCell;
  } else if (Mouse >= A.FullVisBoundary) {
    // The marker first goes to the last whole cell and the view scrolls only when it is already
    // there. A quick drag past the edge therefore stops at the edge for one step.
    if (FMovePos == A.LastFullVisibleCell && FMovePos < A.GridCellCount - 1) {
      HandleScrollCommand(Columns ? SB_HORZ : SB_VERT, SB_LINEDOWN, 0, false);
      Update();
      ComputeDrawInfo(D);
    }
    CellHit = (Columns ? D.Horz : D.Vert).LastFullVisibleCell;
  }
  // A pointer beside the cells gives -1 on this axis; the marker then keeps its place.
  if (CellHit < 0) CellHit = FMovePos;
  Integer target = CellHit;
  const bool ok = Columns ? MayContinueColumnMove(FMoveIndex, target, MousePt) : MayContinueRowMove(FMoveIndex, target, MousePt);
  if (ok && target != FMovePos) {
    FMovePos = target;
    Invalidate();  // the move marker
  }
}

void TQVclCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnSelectCell, OnClick, OnColumnMoved or OnRowMoved and OnFixedCellClick may close the form for
  // good, with this grid: the release ends there.
  const TComponentWatch<TQVclCustomGrid> self(this);
  {
    // Ends the drag on each way out, exceptions included, as long as the grid exists: the line or
    // marker is repainted away and a pressed fixed cell comes up again.
    auto done = TScopeExit([&] {
      if (!self) return;
      if (FGridState != gsNormal) Invalidate();  // the line or marker goes
      FGridState = gsNormal;
      if (FHotTrackCell.Pressed) {
        FHotTrackCell.Pressed = false;
        RepaintHotTrack();
      }
    });
    // Read at the start, because the handlers reached from here may change the record before the
    // click on a fixed cell is decided.
    const bool wasPressed = FHotTrackCell.Pressed;
    TGridDrawInfo d;
    ComputeDrawInfo(d);
    switch (FGridState) {
      case gsSelecting:
        // One more move brings the selection to the point of release, which may differ from the
        // last move reported.
        if (!Survives(this, [&] { MouseMove(Shift, X, Y); })) return;
        KillTimer(Handle(), GridTimerId);
        if (!PrepareEditor()) return;
        Click();
        break;
      case gsRowSizing:
      case gsColSizing: {
        const TGridAxisDrawInfo& A = FGridState == gsColSizing ? d.Horz : d.Vert;
        // Finds where the sized column or row starts and takes the distance to the dragged edge.
        // With a fixed boundary of 65, columns of 64 and lines of 1, column 2 starts at 130, and
        // an edge dropped at 210 gives a width of 80. A size of 1 or less is ignored, so dragging
        // does not hide a column.
        Integer start = A.FixedBoundary;
        for (Integer i = A.FirstGridCell; i < FSizingIndex; ++i)
          if (const Integer e = ExtentOf(A, i); e >= 0) start = GridAdvance(start, e, A.EffectiveLineWidth);
        const Integer size = FSizingPos - start;
        if (size > 1) {
          if (FGridState == gsColSizing) SetColWidths(FSizingIndex, size);
          else SetRowHeights(FSizingIndex, size);
        }
        break;
      }
      case gsRowMoving:
      case gsColMoving: {
        KillTimer(Handle(), GridTimerId);
        const TPoint pt{X, Y};
        if (FGridState == gsColMoving) {
          if (MayEndColumnMove(FMoveIndex, FMovePos, pt) && FMoveIndex != FMovePos) RelocateGridColumn(FMoveIndex, FMovePos);
        } else if (MayEndRowMove(FMoveIndex, FMovePos, pt) && FMoveIndex != FMovePos) {
          RelocateGridRow(FMoveIndex, FMovePos);
        }
        if (!self) return;
        FGridState = gsNormal;
        Invalidate();  // the marker goes
        FEditorMode = FEditorModeBeforeMoving;
        PrepareEditor();
        break;
      }
      default: {
        PrepareEditor();
        // A click on a fixed cell needs the press to have begun on one, which wasPressed tells,
        // and the release to be on a fixed cell whose option is set. The cell reported is the one
        // under the release.
        if (Button == mbLeft && wasPressed && FHotTrackCell.Rect.Left != -1 && FHotTrackCell.Rect.Top != -1) {
          const TGridCoord c = MouseCoord(X, Y);
          if ((c.X >= 0 && c.X < FFixedCols && (FOptions & goFixedColClick)) ||
              (c.Y >= 0 && c.Y < FFixedRows && (FOptions & goFixedRowClick)))
            FixedCellClick(c.X, c.Y);
        }
        break;
      }
    }
  }
  if (self) TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TQVclCustomGrid::RepaintHotTrack() {
  if (FHotTrackCell.Rect.Left != -1 && FHotTrackCell.Rect.Top != -1) InvalidateGridRect(FHotTrackCell.Rect);
}

void TQVclCustomGrid::AutoScrollStep(Byte Direction) {
  // Moves the anchor by one cell towards the pointer, along both axes if it is outside at a
  // corner, and stops at the fixed cells and at the last one. SetAnchorCell does the scrolling,
  // and the current cell stays when ranges may be selected.
  TGridCoord a = FAnchor;
  if ((Direction & sdLeft) && a.X > FFixedCols) --a.X;
  if ((Direction & sdRight) && a.X < FColCount - 1) ++a.X;
  if ((Direction & sdUp) && a.Y > FFixedRows) --a.Y;
  if ((Direction & sdDown) && a.Y < FRowCount - 1) ++a.Y;
  if (!(a == FAnchor)) SetAnchorCell(a);
}

void TQVclCustomGrid::WMTimer(TMessage& M) {
  if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving) return;
  const TPoint p = ScreenToClient(GetCursorPos());
  TGridDrawInfo d;
  ComputeDrawInfo(d);
  if (FGridState == gsSelecting) {
    Byte dir = 0;
    // Compares with the fixed boundary and with the end of the last whole cell, so the selection
    // also goes on while the pointer is over a cell that is cut off.
    if (p.X < d.Horz.FixedBoundary) dir |= sdLeft;
    else if (p.X > d.Horz.FullVisBoundary) dir |= sdRight;
    if (p.Y < d.Vert.FixedBoundary) dir |= sdUp;
    else if (p.Y > d.Vert.FullVisBoundary) dir |= sdDown;
    if (dir) AutoScrollStep(dir);
  } else {
    const TGridCoord hit = PointToCell(p.X, p.Y, d);
    if (FGridState == gsColMoving) TrackMoveAndScroll(p.X, hit.X, d, true, p);
    else TrackMoveAndScroll(p.Y, hit.Y, d, false, p);
  }
}

// Ends a drag without applying it: no column is moved or sized, because only MouseUp does that.
// The timer is killed for the three states that started it, and the call does no harm when no drag
// is on.
void TQVclCustomGrid::CancelMode() {
  if (FGridState == gsSelecting || FGridState == gsRowMoving || FGridState == gsColMoving)
    if (HandleAllocated()) KillTimer(Handle(), GridTimerId);
  if (FGridState != gsNormal) Invalidate();  // a sizing line or move marker goes
  FGridState = gsNormal;
}

void TQVclCustomGrid::WMCancelMode(TMessage& M) {
  Inherited<TCustomControl>(M);
  CancelMode();
}

void TQVclCustomGrid::CMCancelMode(TMessage& M) {
  if (FInplaceEdit) FInplaceEdit->Perform(M.Msg, M.WParam, M.LParam);
  Inherited<TCustomControl>(M);
  CancelMode();
}

bool TQVclCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  // The wheel moves the current row, and the view follows through SetRow. Only a grid without a
  // current cell scrolls its first row instead. True is returned at the ends too, so the wheel is
  // used up there.
  if (FCurrent.Y == -1 || FCurrent.X == -1) {
    if (FTopLeft.Y < FRowCount - 1) SetTopRow(FTopLeft.Y + 1);
  } else if (FCurrent.Y < FRowCount - 1) {
    SetRow(FCurrent.Y + 1);
  }
  return true;
}

bool TQVclCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FCurrent.Y == -1 || FCurrent.X == -1) {
    if (FTopLeft.Y > FFixedRows) SetTopRow(FTopLeft.Y - 1);
  } else if (FCurrent.Y > FFixedRows) {
    SetRow(FCurrent.Y - 1);
  }
  return true;
}

bool TQVclCustomGrid::ScrollLinesForPan(Integer ABar, Integer ALines) {
  const TComponentWatch<TQVclCustomGrid> self(this);  // a data grid's scrolling may close the form
  const Cardinal msg = ABar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  const WPARAM code = ALines < 0 ? SB_LINEUP : SB_LINEDOWN;
  for (Integer i = 0, n = ALines < 0 ? -ALines : ALines; i < n; ++i) {
    // Sent as scroll messages, one per line, so that a descendant's own scroll handling takes
    // part. A count of -3 sends three steps up; the watch ends the loop when one of them destroys
    // the grid.
    Perform(msg, code, 0);
    if (!self) return false;
  }
  return true;
}

void TQVclCustomGrid::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  // The user's OnGesture first; one that took the gesture (or closed the form) leaves the grid still.
  const TComponentWatch<TQVclCustomGrid> self(this);
  TCustomControl::DoGesture(EventInfo, Handled);
  if (!self || Handled || EventInfo.GestureID != igiPan) return;
  Handled = true;
  if (EventInfo.Flags & gfBegin) {
    FPanPoint = EventInfo.Location;
    return;
  }
  if (EventInfo.Flags & gfEnd) return;
  // The first shown row (column) from the top-left one sets how far the finger goes for one line;
  // what is left over counts towards the next line.
  auto pan = [&](bool AVertical) {
    const Integer first = AVertical ? FTopLeft.Y : FTopLeft.X, count = AVertical ? FRowCount : FColCount;
    Integer extent = 0;
    for (Integer i = first; i < count && extent <= 0; ++i) extent = AVertical ? RowHeights(i) : ColWidths(i);
    if (extent <= 0) return;
    const std::int64_t dist = std::int64_t{AVertical ? EventInfo.Location.Y : EventInfo.Location.X} -
                              (AVertical ? FPanPoint.Y : FPanPoint.X);
    const std::int64_t lines = dist / extent;
    if (lines == 0) return;
    const Integer rest = static_cast<Integer>(dist % extent);
    // The start point moves along with the finger, less the part that made no full line. With rows
    // of 24, a way of 60 gives 2 lines and a rest of 12, so 12 more pixels complete the next one.
    FPanPoint = EventInfo.Location;
    (AVertical ? FPanPoint.Y : FPanPoint.X) -= rest;
    // The finger drags the content: moving down shows the rows above.
    // More lines than the grid has scroll no further.
    ScrollLinesForPan(AVertical ? SB_VERT : SB_HORZ, static_cast<Integer>(-std::clamp<std::int64_t>(lines, -count, count)));
  };
  // One axis per event, the vertical one first; sideways movement counts only while the finger is
  // within one pixel of the start vertically.
  if (std::abs(std::int64_t{EventInfo.Location.Y} - FPanPoint.Y) > 1) pan(true);
  else if (std::abs(std::int64_t{EventInfo.Location.X} - FPanPoint.X) > 1) pan(false);
}

// ---- focus and other messages --------------------------------------------------------------------

void TQVclCustomGrid::SelectionFocusChanged(bool) {
  InvalidateGridRect(Selection());
}

void TQVclCustomGrid::WMSetFocus(TMessage& M) {
  Inherited<TCustomControl>(M);
  CreateCaret(Handle(), 0, 0);
  const HWND from = static_cast<HWND>(M.WParam);
  // Focus that comes back from the grid's own editor is not a new entry: HideEditor hands it over
  // while it is hiding, and preparing the editor here would show it again at once.
  if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() || from != FInplaceEdit->Handle()) {
    SelectionFocusChanged(true);
    PrepareEditor();
  }
}

void TQVclCustomGrid::WMKillFocus(TMessage& M) {
  Inherited<TCustomControl>(M);
  DestroyCaret();
  SelectionFocusChanged(false);
  const HWND to = static_cast<HWND>(M.WParam);
  // Focus going to the editor is not a loss for the grid, so the text stays in the editor. With a
  // move to another window it is stored and the editor goes.
  if (FInplaceEdit && (!FInplaceEdit->HandleAllocated() || to != FInplaceEdit->Handle())) StoreAndHideEditor();
}

void TQVclCustomGrid::DoExit() {
  if (!Survives(this, [this] { TCustomControl::DoExit(); })) return;  // OnExit may close the form
  if (!(FOptions & goAlwaysShowEditor)) StoreAndHideEditor();
}

void TQVclCustomGrid::WMLButtonDown(TMessage& M) {
  // The press's handlers (OnMouseDown, OnColEnter, OnColExit) may close the form, with this grid.
  if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;
  // A press on a cell may open the editor under the pointer, and the second press of a double
  // click then lands in the editor. The time noted here lets its WndProc recognise the pair.
  if (FInplaceEdit) FInplaceEdit->SetClickTime(static_cast<Integer>(TickCountOfWindowSystem()));
}

void TQVclCustomGrid::WMCommand(TMessage& M) {
  // Each change the user makes in the editor goes back to the cell at once, so the cell is up to
  // date even before the editor is left. Changes made while the editor is being filled are left
  // out.
  if (FInplaceEdit && FInplaceEdit->HandleAllocated() && static_cast<HWND>(M.LParam) == FInplaceEdit->Handle() &&
      HiWord(M.WParam) == EN_CHANGE && !FRefillingEditor)
    UpdateText();
}

void TQVclCustomGrid::CMFontChanged(TMessage& M) {
  if (FInplaceEdit) FInplaceEdit->Font()->Assign(*Font());
  Inherited<TCustomControl>(M);
}

void TQVclCustomGrid::CMMouseLeave(TMessage& M) {
  if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;  // OnMouseLeave may close the form
  if (FHotTrackCell.Rect.Left != -1 && FHotTrackCell.Rect.Top != -1) {
    RepaintHotTrack();
    FHotTrackCell.Rect = {-1, -1, -1, -1};
    FHotTrackCell.Pressed = false;
  }
}

void TQVclCustomGrid::CMShowingChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  // While the control was not showing, UpdateScrollRange returned without doing anything, so the
  // range is worked out now.
  if (Showing()) (void)UpdateScrollRange();
}

void TQVclCustomGrid::WMHScroll(TMessage& M) {
  HandleScrollCommand(SB_HORZ, LoWord(M.WParam), SignedHi(M.WParam), true);
}

void TQVclCustomGrid::WMVScroll(TMessage& M) {
  HandleScrollCommand(SB_VERT, LoWord(M.WParam), SignedHi(M.WParam), true);
}

void TQVclCustomGrid::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this grid.
  if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;
  if (!UpdateScrollRange()) return;
  Invalidate();
  // An open editor covers its cell as the new size shows it (cut by the grid's edge, or whole
  // again), as after a scroll: left as it was, its text and caret ran on past the grid's edge.
  if (FEditorMode && FInplaceEdit && FInplaceEdit->HandleAllocated() && FInplaceEdit->Visible())
    FInplaceEdit->UpdateLoc(CellRect(FCurrent.X, FCurrent.Y));
}

void TQVclCustomGrid::DefaultHandler(TMessage& M) { TCustomControl::DefaultHandler(M); }

// ---- in-place editor -----------------------------------------------------------------------------

TQVclInplaceEdit::TQVclInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // The editor starts hidden and without a border, as it has to fill a cell. It is no tab stop,
  // because the grid stands for both of them in the form's order.
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetVisible(false);
}

TQVclInplaceEdit::~TQVclInplaceEdit() {
  // When the editor goes first, the grid must not keep a pointer to it. The cleared indexes say
  // that no cell's text is pending, and PrepareEditor creates a new editor when one is needed.
  if (FGrid && FGrid->FInplaceEdit == this) {
    FGrid->FInplaceEdit = nullptr;
    FGrid->FInplaceCol = FGrid->FInplaceRow = -1;
  }
}

// Both ends lie beyond any text, so the selection collapses behind the last character.
void TQVclInplaceEdit::Deselect() { Perform(EM_SETSEL, 0x7FFFFFFF, -1); }

bool TQVclInplaceEdit::EditorVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TQVclInplaceEdit::InvalidateEditor() {
  if (!HandleAllocated()) return;
  // Validating first drops the parts already pending, then the whole area is marked anew. The
  // grid's area under the editor is included, so that the cell is repainted when the editor moves
  // or hides.
  ValidateRect(Handle(), nullptr);
  InvalidateRect(Handle(), nullptr, true);
  if (FGrid && FGrid->HandleAllocated()) {
    const TRect r = BoundsRect();
    ValidateRect(FGrid->Handle(), &r);
    InvalidateRect(FGrid->Handle(), &r, false);
  }
}

void TQVclInplaceEdit::HideEditor() {
  // The editor's own mark counts, not whether it shows: on a hidden form it is hidden all the same,
  // or it would come back with the form over a cell it no longer edits.
  if (!HandleAllocated() || !Visible()) return;
  InvalidateEditor();
  // The grid takes the focus before the window goes, so that it hears it from the editor: a hidden
  // window loses its focus to nobody, and the grid would show the editor again on it.
  if (GetFocus() == Handle() && FGrid && FGrid->HandleAllocated()) vcl::SetFocus(FGrid->Handle());
  ShowWindow(Handle(), false);
  TControl::SetVisible(false);
}

bool TQVclInplaceEdit::PosEqual(const TRect& R) { return BoundsRect() == R; }

void TQVclInplaceEdit::SetFocus() {
  if (EditorVisible()) vcl::SetFocus(Handle());
}

void TQVclInplaceEdit::ShowAtRect(const TRect& Loc, bool Redraw) {
  // An empty rectangle means that the cell is not in view, so the editor is hidden and not shown
  // without a size.
  if (Loc.IsEmpty()) {
    HideEditor();
    return;
  }
  HandleNeeded();
  Redraw = Redraw || !IsWindowVisible(Handle());
  // The first call covers the old place, before the bounds change, and the one after the move
  // covers the new place. Redraw is decided before the window is shown, as a window that was
  // hidden needs the second one in any case.
  InvalidateEditor();
  SetBoundsRect(Loc);
  TControl::SetVisible(true);
  ShowWindow(Handle(), true);
  AdjustFormattingRect();
  if (Redraw) InvalidateEditor();
  // The editor takes the focus only from the grid. When the focus is elsewhere, a permanent editor
  // can be moved or refilled without pulling it over.
  if (FGrid && FGrid->HandleAllocated() && GetFocus() == FGrid->Handle()) vcl::SetFocus(Handle());
}

void TQVclInplaceEdit::AdjustFormattingRect() {
  // Keeps 2 pixels free at the left, top and right: in an editor of 64 by 24 the text runs from
  // (2, 2) to (62, 24). It follows the size, so it is set after each change of the bounds.
  const TRect r{2, 2, Width() - 2, Height()};
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  Perform(EM_SCROLLCARET, 0, 0);
}

void TQVclInplaceEdit::RefillEditorContents() {
  // Emptied before the mask changes, so that the new cell's mask is not applied to the previous
  // cell's text. The mask is then set before the text it belongs to, and the length limit comes
  // last.
  SetText(u"");
  // The grid's OnGetEditMask and OnGetEditText may close the form, with this editor.
  const TComponentWatch<TQVclInplaceEdit> self(this);
  const String mask = FGrid->GetEditMask(FGrid->Col(), FGrid->Row());
  if (!self) return;
  SetEditMask(mask);
  const String text = FGrid->GetEditText(FGrid->Col(), FGrid->Row());
  if (!self) return;
  SetText(text);
  SetMaxLength(FGrid->GetEditLimit());
}

bool TQVclInplaceEdit::EditCanModify() { return FGrid ? FGrid->CanEditModify() : true; }

void TQVclInplaceEdit::WMGetDlgCode(TMessage& M) {
  Inherited<TCustomMaskEdit>(M);
  if (FGrid && (FGrid->Options() & goTabs)) M.Result |= DLGC_WANTTAB;
}

void TQVclInplaceEdit::WMClipboard(TMessage& M) {
  // A cell that may not be changed drops the clipboard message here, so the base class does not
  // see it.
  if (EditCanModify()) Inherited<TCustomMaskEdit>(M);
}

void TQVclInplaceEdit::WndProc(TMessage& M) {
  if (M.Msg == WM_SETFOCUS) {
    // The grid stays its form's focused control while its editor has the focus: whatever asks
    // for the grid's focus (showing and moving the editor, the focused cell) finds it there.
    if (TCustomForm* form = GetParentForm(this); form && FGrid && !form->SetFocusedControl(FGrid)) return;
    // Dispatched directly, past the base class's window procedure, because the form was already
    // told of the focus above with the grid as its control.
    Dispatch(M);
    return;
  }
  if (M.Msg == WM_LBUTTONDOWN) {
    const Integer now = static_cast<Integer>(TickCountOfWindowSystem());
    // A press soon after the one that opened the editor is turned into a double click, since the
    // system saw two presses on two windows. The time is cleared afterwards, so it is used once.
    if (FClickTime != 0 && static_cast<Cardinal>(now - FClickTime) < DoubleClickTime) M.Msg = WM_LBUTTONDBLCLK;
    FClickTime = 0;
  }
  TCustomMaskEdit::WndProc(M);
}

void TQVclInplaceEdit::SendToGrid(Word& Key, TShiftState Shift) {
  FGrid->KeyDown(Key, Shift);
  // The key is used up, so the editor does not act on it as well. Key belongs to the caller; no
  // member is read after the grid's KeyDown, whose handler may have destroyed the grid and this
  // editor.
  Key = 0;
}

void TQVclInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!FGrid) {
    TCustomMaskEdit::KeyDown(Key, Shift);
    return;
  }
  // With a permanent editor the arrow keys have to serve both the text and the grid, so Left,
  // Right, Home and End go to the grid at the text's ends or with Ctrl. Otherwise they stay in the
  // editor.
  const bool forward = FGrid->Options() & goAlwaysShowEditor;
  const bool ctrl = Shift & ssCtrl;
  const Integer len = static_cast<Integer>(Text().size());
  const Integer selS = SelStart(), selE = SelStart() + SelLength();
  const Integer caretPos = CaretIndex();
  // The cursor is at the start with nothing selected, or with the whole text selected. In a
  // freshly filled editor the text is selected, so whether a key leaves the cell also depends on
  // which end the cursor stands at.
  const bool leftSide = caretPos == 0 && selS == 0 && (selE == 0 || selE == len);
  const bool rightSide = caretPos == len && (selS == 0 || selE == selS) && selE == len;
  // The grid's OnKeyDown may close the form, with the grid and this editor.
  const TComponentWatch<TQVclInplaceEdit> self(this);
  // Keys that the editor handles itself still reach the grid's OnKeyDown first, and the handler
  // may change or clear them. The keys sent through SendToGrid do not pass here, or the event
  // would run twice.
  auto gridEvent = [&] {
    if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
    return self.Get() != nullptr;
  };
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE: SendToGrid(Key, Shift); break;
    case VK_INSERT:
      if (Shift == 0) SendToGrid(Key, Shift);
      else if (Shift == ssShift && !FGrid->CanEditModify()) Key = 0;
      break;
    case VK_LEFT:
    case VK_HOME:
      if (forward && (ctrl || leftSide)) SendToGrid(Key, Shift);
      break;
    case VK_RIGHT:
    case VK_END:
      if (forward && (ctrl || rightSide)) SendToGrid(Key, Shift);
      break;
    case VK_F2:
      if (!gridEvent()) return;
      if (Key == VK_F2) {
        Deselect();
        return;
      }
      break;
    case VK_TAB:
      if (!(Shift & ssAlt)) SendToGrid(Key, Shift);
      break;
    case VK_DELETE:
      if (ctrl) SendToGrid(Key, Shift);
      else if (!FGrid->CanEditModify()) Key = 0;
      break;
    default: break;
  }
  // A key set to 0 was sent to the grid or refused above, and ends here. The watch is asked
  // because the grid's handling may have destroyed the editor.
  if (Key != 0 && self) {
    if (!gridEvent()) return;
    TCustomMaskEdit::KeyDown(Key, Shift);
  }
}

void TQVclInplaceEdit::KeyPress(Char& Key) {
  if (!FGrid) {
    TCustomMaskEdit::KeyPress(Key);
    return;
  }
  const TComponentWatch<TQVclInplaceEdit> self(this);  // the grid's OnKeyPress may close the form
  FGrid->KeyPress(Key);
  if (!self) return;
  // A printable character that the grid does not accept for this cell is dropped with a beep;
  // control codes below 32 skip this test and are sorted out in the switch.
  if (Key >= 32 && !FGrid->EditorAcceptsKey(Key)) {
    Key = 0;
    MessageBeep(0);
  }
  switch (Key) {
    case VK_TAB:
    case VK_ESCAPE: Key = 0; break;
    case VK_RETURN:
      // Enter in the editor switches the selection: a fully selected text is deselected with the
      // cursor behind it, otherwise the whole text is selected. The key goes no further.
      if (SelStart() == 0 && SelLength() == static_cast<Integer>(Text().size())) Deselect();
      else SelectAll();
      Key = 0;
      break;
    case VK_BACK:
    case 22:
    case 24:
      // These codes would change the text, so a cell that may not be changed drops them, as the
      // default branch does with printable characters.
      if (!FGrid->CanEditModify()) Key = 0;
      break;
    default:
      if (Key >= 32 && !FGrid->CanEditModify()) Key = 0;
      break;
  }
  if (Key != 0) TCustomMaskEdit::KeyPress(Key);
}

void TQVclInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  // Passed to the grid, like the double click and the wheel below, so the grid's events also run
  // while the editor covers the cell.
  if (FGrid) FGrid->KeyUp(Key, Shift);
}

void TQVclInplaceEdit::DblClick() {
  if (FGrid) FGrid->DblClick();
}

bool TQVclInplaceEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  return FGrid ? FGrid->DoMouseWheel(Shift, WheelDelta, MousePos) : false;
}

// ---- draw grid -----------------------------------------------------------------------------------

void TQVclCustomDrawGrid::MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) {
  const TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

void TQVclCustomDrawGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  // Replaces the base class's drawing: the contents come from the handler alone, and without one
  // the cell shows just the background painted in PaintRegionCells.
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TQVclCustomDrawGrid::SelectCell(Integer ACol, Integer ARow) {
  // Starts as true, so a grid without a handler, or with one that leaves the flag alone, lets the
  // cell be selected.
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

void TQVclCustomDrawGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TQVclCustomDrawGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

String TQVclCustomDrawGrid::GetEditMask(Integer ACol, Integer ARow) {
  String s;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, s);
  return s;
}

String TQVclCustomDrawGrid::GetEditText(Integer ACol, Integer ARow) {
  String s;
  // Without a handler the text stays empty, so the editor opens blank. GetEditMask above works the
  // same way.
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  return s;
}

void TQVclCustomDrawGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TQVclCustomDrawGrid::TopLeftChanged() {
  // The base class moves an open editor to its cell's new place first, so the handler finds both
  // in step. The handler comes last, as it may destroy the grid.
  TQVclCustomGrid::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

}  // namespace qvcl
