// The platform's grid controls: the grid base TQVclCustomGrid (a matrix of cells with fixed title
// rows and columns, scrolling by cells, selection, sizing and moving of columns and rows, an
// in-place editor), the in-place editor TQVclInplaceEdit, and the draw grid whose cells are drawn
// and edited through events. Beyond the class library's grid, the base adds update batching, insets
// left/right and above/below the cells, its own scroll-range computation, and hooks for colours,
// lines, row edges, focus frames and a column sort state handed to cell drawing.
//
//   auto* grid = new qvcl::TQVclDrawGrid(form);
//   grid->SetParent(form);
//   grid->SetColCount(10);
//   grid->OnDrawCell = {&painter, &TPainter::DrawCell};
//
// Geometry works on a draw information (TGridDrawInfo) computed from the client size: per axis the
// inset (GridBegin), the end of the fixed cells, the last fully visible cell and the end of the
// drawn cells. A width or height of -1 hides a column or row. Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Alignment.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "ui/Controls.h"
#include "ui/Mask.h"
#include "ui/Themes.h"

namespace vcl {
struct TTypeInfo;
}

namespace qvcl {

using vcl::Integer;
using vcl::String;
using vcl::StringView;
using vcl::TColor;
using vcl::TPoint;
using vcl::TRect;

/// The grid's own errors ("Grid index out of range", ...).
using vcl::Exception;
VCL_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

struct TGridCoord {
  Integer X = 0;  ///< column
  Integer Y = 0;  ///< row
  bool operator==(const TGridCoord&) const = default;
};

/// A range of cells, inclusive on every side.
struct TGridRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TGridRect&) const = default;
  TGridCoord TopLeft() const noexcept { return {Left, Top}; }
  TGridCoord BottomRight() const noexcept { return {Right, Bottom}; }
  /// "(Left, Top)(Right, Bottom)".
  String ToString() const;
};

class TQVclCustomGrid;
using TGetExtentsFunc = Integer (TQVclCustomGrid::*)(Integer Index) const;

/// The geometry of one axis in client pixels.
struct TGridAxisDrawInfo {
  Integer GridBegin = 0;            ///< the inset of this axis
  Integer EffectiveLineWidth = 0;   ///< the line after each cell: GridLineWidth or 0
  Integer FixedBoundary = 0;        ///< end of the fixed cells and their lines
  Integer GridBoundary = 0;         ///< end of the last cell drawn
  Integer GridExtent = 0;           ///< end of the usable area
  Integer LastFullVisibleCell = 0;
  Integer FullVisBoundary = 0;      ///< end of LastFullVisibleCell
  Integer FixedCellCount = 0;
  Integer FirstGridCell = 0;        ///< LeftCol or TopRow
  Integer GridCellCount = 0;
  TGetExtentsFunc GetExtent = nullptr;
};

/// Positions along an axis are sums of extents, and an extent may be anything an integer holds. The
/// sums are worked out wide and kept within +-kGridFarPos: a position that far lies outside every
/// window, and the distance between two such positions still fits an integer.
inline constexpr Integer kGridFarPos = 0x3FFFFFFF;
/// APos moved by AStep, kept within +-kGridFarPos.
inline Integer GridAdvance(Integer APos, std::int64_t AStep) noexcept {
  return static_cast<Integer>(std::clamp<std::int64_t>(std::int64_t{APos} + AStep, -kGridFarPos, kGridFarPos));
}
/// APos moved past a cell of AExtent and the line after it, kept within +-kGridFarPos.
inline Integer GridAdvance(Integer APos, Integer AExtent, Integer ALine) noexcept {
  return GridAdvance(APos, std::int64_t{AExtent} + ALine);
}

struct TGridDrawInfo {
  TGridAxisDrawInfo Horz;
  TGridAxisDrawInfo Vert;
};

enum TGridState : vcl::Byte { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

/// Cell drawing state bits.
using TGridDrawState = vcl::Byte;
constexpr TGridDrawState gdSelected = 1, gdFocused = 2, gdFixed = 4, gdRowSelected = 8, gdHotTrack = 16,
                         gdPressed = 32, gdSortMarker = 64;

/// The sort mark of a column title, handed to cell drawing.
using TQvSortState = vcl::Byte;
constexpr TQvSortState sstQvNone = 1, sstQvUp = 2, sstQvDown = 4;

enum TEditStyle { esSimple, esEllipsis, esPickList };
enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
/// The window system's alignment of the same name.
constexpr vcl::TAlignment ToTextAlignment(TAlignment AValue) noexcept {
  return AValue == taRightJustify ? vcl::taRightJustify : AValue == taCenter ? vcl::taCenter : vcl::taLeftJustify;
}

/// Room a title keeps free at its right for a sort marker (gdSortMarker in the cell's state).
inline constexpr Integer kSortMarkerRoom = 13;
/// The rectangle of a title text ATextWidth pixels wide inside ARect, placed by AAlignment with
/// 3-pixel margins; with gdSortMarker in AState kSortMarkerRoom more pixels stay free at the right.
/// Left: from Left + 3, ending at most at the free room; right: ending where the free room begins;
/// centred: the text (cut to what fits) centred in the rest. Top and bottom stay.
TRect CalcTitleTextRect(const TRect& ARect, TGridDrawState AState, Integer ATextWidth, TAlignment AAlignment);

/// Grid options (bits).
using TGridOptions = vcl::Cardinal;
constexpr TGridOptions goFixedVertLine = 1u << 0, goFixedHorzLine = 1u << 1, goVertLine = 1u << 2,
                       goHorzLine = 1u << 3, goRangeSelect = 1u << 4, goDrawFocusSelected = 1u << 5,
                       goRowSizing = 1u << 6, goColSizing = 1u << 7, goRowMoving = 1u << 8,
                       goColMoving = 1u << 9, goEditing = 1u << 10, goTabs = 1u << 11, goRowSelect = 1u << 12,
                       goAlwaysShowEditor = 1u << 13, goThumbTracking = 1u << 14, goFixedColClick = 1u << 15,
                       goFixedRowClick = 1u << 16, goFixedHotTrack = 1u << 17, goFixedColDefAlign = 1u << 18,
                       goFixedRowDefAlign = 1u << 19;
constexpr TGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goFixedRowDefAlign;

/// The hot-tracked title range; Left = Top = -1: none.
struct THotTrackCellInfo {
  bool Pressed = false;
  vcl::TMouseButton Button = vcl::mbLeft;
  TGridRect Rect{-1, -1, -1, -1};
};

using TSelectCellEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer ACol, Integer ARow, bool& CanSelect)>;
using TDrawCellEvent =
    vcl::TMethod<void(vcl::TObject* Sender, Integer ACol, Integer ARow, TRect Rect, TGridDrawState State)>;
using TFixedCellClickEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer ACol, Integer ARow)>;
using TGetEditEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer ACol, Integer ARow, String& Value)>;
using TSetEditEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer ACol, Integer ARow, const String& Value)>;
using TMovedEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer FromIndex, Integer ToIndex)>;

/// The bound on a grid's extents: a grid has fewer rows and fewer columns than this.
constexpr Integer MaxExtents = 134217726;
/// An extents array: empty means every cell has the default; otherwise one value per cell.
using TExtents = std::vector<Integer>;
/// Changes the count by AAmount at AIndex (0..count): the entries after AIndex become ADefault.
/// Raises "Grid index out of range", "Too many rows or columns deleted" and "Grid too large for
/// operation" (MaxExtents entries or more).
void GrowOrShrinkExtents(TExtents& AExtents, Integer AIndex, Integer AAmount, Integer ADefault);
/// Resizes to ANewCount entries (new ones ADefault); 0 empties it.
void SetExtentsCount(TExtents& AExtents, Integer ANewCount, Integer ADefault);
/// Moves the entry at AFrom to ATo, the ones between shift by one; nothing for an empty array.
void MoveExtentEntry(TExtents& AExtents, Integer AFrom, Integer ATo);

class TQVclInplaceEdit;

/// The grid base. Cells are ColCount x RowCount; the first FixedCols columns and FixedRows rows
/// are fixed (titles) and do not scroll. The current cell (Col, Row) and the anchor span the
/// selection.
class TQVclCustomGrid : public vcl::TCustomControl {
  VCL_CLASS(TQVclCustomGrid, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQVclCustomGrid, vcl::TCustomControl, {vcl::WM_HSCROLL, &TQVclCustomGrid::WMHScroll},
                       {vcl::WM_VSCROLL, &TQVclCustomGrid::WMVScroll}, {vcl::WM_SIZE, &TQVclCustomGrid::WMSize},
                       {vcl::WM_TIMER, &TQVclCustomGrid::WMTimer},
                       {vcl::WM_GETDLGCODE, &TQVclCustomGrid::WMGetDlgCode},
                       {vcl::WM_CHAR, &TQVclCustomGrid::WMChar}, {vcl::WM_SETFOCUS, &TQVclCustomGrid::WMSetFocus},
                       {vcl::WM_KILLFOCUS, &TQVclCustomGrid::WMKillFocus},
                       {vcl::WM_LBUTTONDOWN, &TQVclCustomGrid::WMLButtonDown},
                       {vcl::WM_COMMAND, &TQVclCustomGrid::WMCommand},
                       {vcl::WM_CANCELMODE, &TQVclCustomGrid::WMCancelMode},
                       {vcl::CM_CANCELMODE, &TQVclCustomGrid::CMCancelMode},
                       {vcl::CM_WANTSPECIALKEY, &TQVclCustomGrid::CMWantSpecialKey},
                       {vcl::CM_FONTCHANGED, &TQVclCustomGrid::CMFontChanged},
                       {vcl::CM_MOUSELEAVE, &TQVclCustomGrid::CMMouseLeave},
                       {vcl::CM_SHOWINGCHANGED, &TQVclCustomGrid::CMShowingChanged},
                       {vcl::WM_ERASEBKGND, &TQVclCustomGrid::WMEraseBkgnd},
                       {vcl::WM_UPDATEUISTATE, &TQVclCustomGrid::WMUpdateUIState},
                       {vcl::WM_SETCURSOR, &TQVclCustomGrid::WMSetCursor})
 public:
  /// 5 x 5 cells of 64 x 24 pixels, one fixed row and column, the default options, both scroll bars.
  explicit TQVclCustomGrid(vcl::TComponent* AOwner = nullptr);
  /// Frees the editor first.
  ~TQVclCustomGrid() override;

  /// The cell at the client point: (-1, -1) when either coordinate lies outside all cells.
  TGridCoord MouseCoord(Integer X, Integer Y);
  /// Update batching: scroll ranges and repaints after count changes wait for the outermost EndUpdate.
  void BeginUpdate() noexcept { ++FUpdateCount; }
  /// Nothing without a matching BeginUpdate; the outermost one recomputes the ranges and repaints.
  void EndUpdate();
  bool IsUpdating() const noexcept { return FUpdateCount > 0; }
  /// The column width that shows ATextLength characters of the font (and ACaption when wider).
  Integer TextWidthToColWidth(Integer ATextLength, StringView ACaption, vcl::TObject* AColumnObj);

  // --- properties
  Integer Col() const noexcept { return FCurrent.X; }
  void SetCol(Integer AValue);
  Integer Row() const noexcept { return FCurrent.Y; }
  void SetRow(Integer AValue);
  Integer LeftCol() const noexcept { return FTopLeft.X; }
  void SetLeftCol(Integer AValue);
  Integer TopRow() const noexcept { return FTopLeft.Y; }
  void SetTopRow(Integer AValue);
  /// The current cell and the anchor, normalised.
  TGridRect Selection() const noexcept;
  void SetSelection(const TGridRect& AValue);
  Integer ColCount() const noexcept { return FColCount; }
  /// Values below 1 become 1; FixedCols is lowered below it.
  void SetColCount(Integer AValue);
  Integer RowCount() const noexcept { return FRowCount; }
  void SetRowCount(Integer AValue);
  Integer FixedCols() const noexcept { return FFixedCols; }
  /// Raises "Grid index out of range" below 0 and "Fixed column count must be less than column count".
  void SetFixedCols(Integer AValue);
  Integer FixedRows() const noexcept { return FFixedRows; }
  void SetFixedRows(Integer AValue);
  /// The width of column AIndex; the default for any index outside the array.
  Integer ColWidths(Integer AIndex) const;
  /// Raises "Grid index out of range" outside 0..ColCount-1; -1 hides the column.
  void SetColWidths(Integer AIndex, Integer AValue);
  Integer RowHeights(Integer AIndex) const;
  void SetRowHeights(Integer AIndex, Integer AValue);
  bool TabStops(Integer AIndex) const;
  void SetTabStops(Integer AIndex, bool AValue);
  TAlignment ColAlignments(Integer AIndex) const;
  void SetColAlignments(Integer AIndex, TAlignment AValue);
  /// DefaultColAlignment for fixed cells when goFixedColDefAlign / goFixedRowDefAlign say so.
  TAlignment CellAlignments(Integer ACol, Integer ARow) const;
  Integer DefaultColWidth() const noexcept { return FDefaultColWidth; }
  /// Discards every individual width, even for the same value.
  void SetDefaultColWidth(Integer AValue);
  Integer DefaultRowHeight() const noexcept { return FDefaultRowHeight; }
  void SetDefaultRowHeight(Integer AValue);
  TAlignment DefaultColAlignment() const noexcept { return FDefaultColAlignment; }
  void SetDefaultColAlignment(TAlignment AValue);
  /// Scales the grid for a new resolution by M/D (nothing when M equals D): the default column
  /// width and row height and every individual width and height (hidden columns stay hidden), then
  /// the bounds and, unless it follows the parent's, the font (the window layer has no scaling of
  /// its own); an open editor moves onto its cell. The scroll range and the picture are brought up
  /// to date also when a step raised.
  void ChangeScale(Integer M, Integer D) override;
  TGridOptions Options() const noexcept { return FOptions; }
  void SetOptions(TGridOptions AValue);
  bool EditorMode() const noexcept { return FEditorMode; }
  void SetEditorMode(bool AValue);
  Integer GridLineWidth() const noexcept { return FGridLineWidth; }
  /// The line width the geometry and the paint use: GridLineWidth kept within 0 and kGridFarPos.
  Integer LineWidthInUse() const noexcept;
  void SetGridLineWidth(Integer AValue);
  TGridDrawingStyle DrawingStyle() const noexcept { return FDrawingStyle; }
  void SetDrawingStyle(TGridDrawingStyle AValue);
  TColor FixedColor() const noexcept { return FFixedColor; }
  void SetFixedColor(TColor AValue);
  /// Fixed cells of the classic style stand out with raised edges (on by default).
  bool Ctl3D() const noexcept { return FCtl3D; }
  void SetCtl3D(bool AValue);
  /// The top and bottom colours of the fixed cells in the gradient drawing style (clWhite, and
  /// 0xF0F0F0 darkened by 25 %); a pressed cell runs the other way.
  TColor GradientStartColor() const noexcept { return FGradientStartColor; }
  void SetGradientStartColor(TColor AValue);
  TColor GradientEndColor() const noexcept { return FGradientEndColor; }
  void SetGradientEndColor(TColor AValue);
  /// The gradient end colour a new grid has.
  static TColor DefaultGradientEndColor();
  bool DefaultDrawing() const noexcept { return FDefaultDrawing; }
  void SetDefaultDrawing(bool AValue);
  vcl::TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(vcl::TBorderStyle AValue);
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle AValue);
  bool GreyIfReadOnly() const noexcept { return FGreyIfReadOnly; }
  void SetGreyIfReadOnly(bool AValue) noexcept { FGreyIfReadOnly = AValue; }
  Integer VisibleColCount();
  Integer VisibleRowCount();
  Integer GridWidth();
  Integer GridHeight();
  TGridState GridState() const noexcept { return FGridState; }
  TQVclInplaceEdit* InplaceEditor() const noexcept { return FInplaceEdit; }
  /// The pixel offset of a single-column grid scrolled sideways.
  Integer ColOffset() const noexcept { return FColOffset; }
  const THotTrackCellInfo& HotTrackCell() const noexcept { return FHotTrackCell; }

  TFixedCellClickEvent OnFixedCellClick;

  // --- stored cell extents: the properties "ColWidths", "RowHeights" and "ColAligments" of a form
  enum TStoredExtents { seColWidths, seRowHeights, seColAlignments };
  /// The stored property's name.
  static const char16_t* StoredExtentsName(TStoredExtents AKind) noexcept;
  /// Whether the property is written: only with SaveCellExtents; against an ancestor grid when the
  /// arrays differ, without one when the array exists.
  bool IsExtentsStored(TStoredExtents AKind, const TQVclCustomGrid* AAncestor) const;
  /// A list of one integer per column (row), through the getters.
  void WriteExtents(vcl::TWriter& AWriter, TStoredExtents AKind) const;
  /// Reads exactly ColCount (RowCount) integers of a list through the setters; a shorter list fails
  /// with the reader's error.
  void ReadExtents(vcl::TReader& AReader, TStoredExtents AKind);
  bool SaveCellExtents() const noexcept { return FSaveCellExtents; }
  /// Enters the draw grid's published properties (counts before fixed counts) and the stored
  /// extents in the component stream's registries; runs once, from the first grid's constructor.
  static void RegisterStoredForm();

  // --- geometry (public for descendants' helpers and tests)
  void ComputeDrawInfo(TGridDrawInfo& DrawInfo);
  void ComputeDrawInfoForSize(TGridDrawInfo& DrawInfo, Integer UseWidth, Integer UseHeight);
  TGridCoord PointToCell(Integer X, Integer Y, const TGridDrawInfo& DrawInfo) const;
  void CellRangeToClientRect(const TGridRect& GridRect, TRect& ScreenRect, bool IncludeLine);
  TRect CellRangeRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
  TRect CellRect(Integer ACol, Integer ARow);
  /// The smallest top-left cell that still shows ACoord wholly (the grid's own scan).
  TGridCoord LargestTopLeft(TGridCoord ACoord, const TGridDrawInfo& DrawInfo) const;

  void DefaultHandler(vcl::TMessage& Message) override;

 protected:
  friend class TQVclInplaceEdit;
  friend class TQVclInplaceEditList;
  friend class TQvUpdateScrollRange;

  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(vcl::TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState Shift, TPoint MousePos) override;
  /// A pan scrolls the rows (or, moved sideways, the columns) a whole row or column at a time.
  void DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) override;
  void DoExit() override;

  // --- virtual operations of the grid, neutral in this class
  virtual void EraseBackground(vcl::TMessage& Message) {}
  virtual void HitTestSizing(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                             Integer& SizingOfs, TGridDrawInfo& FixedInfo);
  virtual Integer CalcTextColWidth(Integer ATextLength, StringView ACaption, vcl::TObject* AColumnObj);
  virtual TQVclInplaceEdit* CreateEditor();
  virtual TGridRect GetHotTrackRect(const TGridCoord& ACoord) { return {ACoord.X, ACoord.Y, ACoord.X, ACoord.Y}; }
  virtual bool MayShowEditor();
  /// Whether the current cell has a width and a height (a cell the host hid is not edited).
  bool CurrentCellShown() const;
  virtual void RepaintSelectionChange(const TGridRect& OldSel);
  virtual void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState);
  virtual void DoDrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState, TQvSortState ASortState) {}
  virtual void PaintCellBackground(const TRect& ARect, TColor AColor, TGridDrawState AState, Integer ACol,
                                   Integer ARow, TQvSortState ASortState);
  virtual void PaintCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow);
  virtual bool SelectCell(Integer ACol, Integer ARow) { return true; }
  virtual void DeleteColumn(Integer ACol);
  virtual void DeleteRow(Integer ARow);
  virtual TColor GetInternalColor() { return FInternalColor; }
  virtual bool ShowVerticalLines() { return !vcl::TStyleManager::IsCustomStyleActive(); }
  virtual void SelectionFocusChanged(bool AFocused);
  virtual Integer GetHorizontalInset() { return 0; }
  virtual Integer GetVerticalInset() { return 0; }
  virtual void DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) {}
  virtual bool ShowFocusFrame() { return false; }
  virtual TColor GetFocusFrameColor() { return vcl::clBlack; }
  virtual TColor GetSelectionColor();
  virtual TColor GetLineColor();
  virtual TColor GetCellColor();
  virtual TColor GetFixedLineColor();
  virtual TColor GetFixedCellColor();
  virtual bool ShowRowSelectFocusRect() { return true; }

  // --- overridables without a slot
  virtual void InsertOrRemoveCells(Integer Index, Integer Amount, bool Rows);
  virtual bool EditorAcceptsKey(vcl::Char Key) { return true; }
  virtual bool CanGridAcceptKey(vcl::Word Key, vcl::TShiftState Shift) { return true; }
  virtual bool CanEditModify() { return FCanEditModify; }
  virtual void FixedCellClick(Integer ACol, Integer ARow);
  virtual String GetEditText(Integer ACol, Integer ARow) { return {}; }
  virtual void SetEditText(Integer ACol, Integer ARow, const String& Value) {}
  virtual Integer GetEditLimit() { return 0; }
  virtual String GetEditMask(Integer ACol, Integer ARow) { return {}; }
  virtual TEditStyle CellEditorStyle(Integer ACol, Integer ARow) { return esSimple; }
  virtual void ColumnMoved(Integer FromIndex, Integer ToIndex) {}
  virtual void RowMoved(Integer FromIndex, Integer ToIndex) {}
  virtual void AfterCountsChanged(Integer OldColCount, Integer OldRowCount) {}
  virtual void TopLeftChanged();
  /// Directions (bits): sdLeft, sdRight, sdUp, sdDown.
  virtual void AutoScrollStep(vcl::Byte Direction);
  static constexpr vcl::Byte sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8;
  virtual void ColWidthsChanged();
  virtual void RowHeightsAdjusted();
  virtual bool MayBeginColumnMove(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool MayBeginRowMove(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool MayContinueColumnMove(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool MayContinueRowMove(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool MayEndColumnMove(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool MayEndRowMove(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }

  // --- movement, editor hosting, invalidation
  void GoToColRow(Integer ACol, Integer ARow, bool AMoveAnchor, bool AShow);
  void GoToCell(Integer ACol, Integer ARow, bool AMoveAnchor);
  /// Makes (ACol, ARow) the current cell, unless OnSelectCell refuses; answers whether the grid is
  /// still there afterwards (the handlers run on the way may close the form, with this grid).
  bool SetCurrentCell(Integer ACol, Integer ARow, bool AMoveAnchor, bool AShow);
  void SetAnchorCell(TGridCoord ANewAnchor);
  void Initialize();
  /// False when a handler closed the form, with this grid, as the current cell moved onto the grid.
  bool ChangeSize(Integer NewColCount, Integer NewRowCount);
  /// Moves the current cell to C, a cell of the grid, after the rows or columns changed; false when
  /// a handler closed the form, with this grid.
  bool MoveCurrentOntoGrid(TGridCoord C);
  /// Ends a drag moving or sizing a column (AColumns) or a row (ARows).
  void EndDragAcross(bool AColumns, bool ARows);
  void RelocateGridColumn(Integer FromIndex, Integer ToIndex);
  void RelocateGridRow(Integer FromIndex, Integer ToIndex);
  void InvalidateOneCell(Integer ACol, Integer ARow);
  void InvalidateCol(Integer ACol);
  void InvalidateRow(Integer ARow);
  void InvalidateGridRect(const TGridRect& ARect);
  void InvalidateWholeGrid() { Invalidate(); }
  void InvalidateRowEdges(const TGridRect& ARect);
  void InvalidateFullRows(const TGridRect& ARect, const TGridDrawInfo& DrawInfo);
  bool IsFocusedInActiveForm();
  /// Whether the grid is its form's active control (also while its editor has the focus); without
  /// a form, whether the focus is in the grid's window or inside it.
  bool IsActiveControl();
  /// Fills the editor for the current cell and places it; false when OnGetEditText or
  /// OnGetEditMask closed the form with the grid. When they raise, the editor forgets the cell and
  /// hides before the exception goes on: it holds none of the cell's text to write back.
  bool PrepareEditor();
  void StoreAndHideEditor();
  void UpdateText();
  void ShowEditor();
  void LeaveEditorMode();
  void ShowEditorWithChar(vcl::Char Ch);
  /// ShowEditor for the user starting to edit (typing, F2, Enter): a current cell scrolled out of
  /// view comes back first, so the editor and what is typed into it are seen before they are stored.
  /// False when OnTopLeftChanged closed the form with the grid.
  bool ShowEditorInView();
  /// PrepareEditor for the current cell's text afresh; false when the grid went with its form.
  bool RequestEditorRefill();

  // --- scrolling
  /// Whether the grid is still there afterwards: a scroll bar that comes or goes changes the
  /// client area, and the OnResize it runs may close the form for good.
  [[nodiscard]] bool UpdateScrollRange();
  void SyncScrollThumbs();
  void HandleScrollCommand(Integer ScrollBar, Integer ScrollCode, Integer Pos, bool UseRightToLeft);
  /// A grid of one column: scrolls the column to the pixel offset AOffset, kept within 0 and the
  /// part of the column the client area cannot show.
  void ScrollColumnTo(Integer AOffset);
  void SetTopLeftCell(Integer ALeft, Integer ATop);
  void AfterTopLeftMove(TGridCoord OldTopLeft);
  void ScrollContents(Integer DX, Integer DY);
  void ScrollContentsWithInfo(Integer DX, Integer DY, const TGridDrawInfo& D);
  void ScrollCellIntoView(TGridCoord ACoord);
  /// The sizing test as the mouse would see it at X, Y.
  bool Sizing(Integer X, Integer Y);
  /// The sizing state a press at (X, Y) would start (the state in force while not gsNormal).
  TGridState SizingStateAt(Integer X, Integer Y);

  Integer LinePos(const TGridAxisDrawInfo& Axis, Integer Line) const;
  Integer CalcMaxCell(const TGridAxisDrawInfo& Axis, Integer Start) const;
  Integer ExtentOf(const TGridAxisDrawInfo& Axis, Integer Index) const { return (this->*Axis.GetExtent)(Index); }

  void WMHScroll(vcl::TMessage& M);
  void WMVScroll(vcl::TMessage& M);
  void WMSize(vcl::TMessage& M);
  void WMTimer(vcl::TMessage& M);
  void WMGetDlgCode(vcl::TMessage& M);
  void WMChar(vcl::TMessage& M);
  void WMSetFocus(vcl::TMessage& M);
  void WMKillFocus(vcl::TMessage& M);
  void WMLButtonDown(vcl::TMessage& M);
  void WMCommand(vcl::TMessage& M);
  void WMCancelMode(vcl::TMessage& M);
  void CMCancelMode(vcl::TMessage& M);
  void CMWantSpecialKey(vcl::TMessage& M);
  void CMFontChanged(vcl::TMessage& M);
  void CMMouseLeave(vcl::TMessage& M);
  void CMShowingChanged(vcl::TMessage& M);
  void WMEraseBkgnd(vcl::TMessage& M);
  void WMUpdateUIState(vcl::TMessage& M);
  /// The split pointers over an edge that can be sized, and while sizing.
  void WMSetCursor(vcl::TMessage& M);

  // --- state, as the descendants see it
  TGridCoord FAnchor;
  TGridCoord FCurrent;
  TGridCoord FTopLeft;
  bool FCanEditModify = true;
  TGridOptions FOptions = DefaultGridOptions;
  TGridOptions FDesignOptionsBoost = goRowSizing | goColSizing;
  bool FVirtualView = false;
  TColor FInternalColor = vcl::clNone;
  TGridDrawingStyle FInternalDrawingStyle = gdsClassic;
  TQVclInplaceEdit* FInplaceEdit = nullptr;
  Integer FInplaceCol = -1, FInplaceRow = -1;
  Integer FColOffset = 0;
  bool FEditorMode = false;
  bool FEditorModeBeforeMoving = false;
  bool FRefillingEditor = false;  ///< the editor is being filled for its cell (PrepareEditor)
  bool FDefaultDrawing = true;
  TGridState FGridState = gsNormal;
  bool FSaveCellExtents = true;
  THotTrackCellInfo FHotTrackCell;
  TPoint FPanPoint;  ///< where the pan stood when the grid last scrolled for it

 private:
  /// ALines single-line scroll commands on ABar, backwards when ALines is negative; false when a
  /// handler of the scrolling freed the grid.
  bool ScrollLinesForPan(Integer ABar, Integer ALines);
  Integer FixedExtentGetter(Integer) const;
  void PaintRegionLines(const TGridDrawInfo& D, bool DoHorz, bool DoVert, Integer StartCol, Integer StartRow,
                        const TRect& Bounds, TColor OnColor, TColor OffColor);
  void PaintAxisLines(const TGridDrawInfo& D, bool Columns, Integer FirstCell, const TRect& Bounds, TColor Color);
  void PaintRegionCells(const TGridDrawInfo& D, Integer StartCol, Integer StartRow, Integer StartX,
                        Integer StartY, Integer StopX, Integer StopY, TColor Color, TGridDrawState BaseState);
  void DrawRowEdges(Integer FirstRow, const TGridDrawInfo& D);
  void DrawFocusFrame(const TGridDrawInfo& D);
  void DrawDragFeedback(const TGridDrawInfo& D);
  /// A 1-pixel edge along the sides of R named by AEdges (kEdgeLeft ... kEdgeBottom): raised (light
  /// on the top and left, shadow on the bottom and right) or sunken (the other way).
  void DrawInnerEdge(const TRect& R, bool ARaised, vcl::Cardinal AEdges);
  void TrackMoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo& D, bool Columns, TPoint MousePt);
  void CancelMode();
  void SetAxisRangeHorz(TGridDrawInfo& D, TGridCoord& MaxTopLeft, bool& Updated);
  void RepaintHotTrack();
  void MoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo& D, bool Columns, TPoint MousePt);

  vcl::TBorderStyle FBorderStyle = vcl::bsSingle;
  Integer FColCount = 5;
  Integer FRowCount = 5;
  Integer FDefaultColWidth = 64;
  Integer FDefaultRowHeight = 24;
  TGridDrawingStyle FDrawingStyle = gdsThemed;
  Integer FFixedCols = 1;
  Integer FFixedRows = 1;
  TColor FFixedColor = vcl::clBtnFace;
  bool FCtl3D = true;
  TColor FGradientStartColor = vcl::clWhite;
  TColor FGradientEndColor = DefaultGradientEndColor();
  Integer FGridLineWidth = 1;
  TScrollStyle FScrollBars = ssBoth;
  Integer FSizingIndex = 0, FSizingPos = 0, FSizingOfs = 0;
  Integer FMoveIndex = 0, FMovePos = 0;
  TExtents FColWidths, FRowHeights, FTabStops, FColAlignments;
  Integer FUpdateCount = 0;
  TAlignment FDefaultColAlignment = taLeftJustify;
  bool FGreyIfReadOnly = false;
  bool FInScrollRange = false;
};

/// The single-line masked edit a grid shows over its current cell while editing. It hands the
/// navigation keys back to the grid and asks it whether the text may change.
class TQVclInplaceEdit : public vcl::TCustomMaskEdit {
  VCL_CLASS(TQVclInplaceEdit, vcl::TCustomMaskEdit)
  VCL_MESSAGE_HANDLERS(TQVclInplaceEdit, vcl::TCustomMaskEdit,
                       {vcl::WM_GETDLGCODE, &TQVclInplaceEdit::WMGetDlgCode},
                       {vcl::WM_PASTE, &TQVclInplaceEdit::WMClipboard}, {vcl::WM_CUT, &TQVclInplaceEdit::WMClipboard},
                       {vcl::WM_CLEAR, &TQVclInplaceEdit::WMClipboard},
                       {vcl::CM_SHOWINGCHANGED, &TQVclInplaceEdit::CMShowingChanged})
 public:
  /// Borderless, no tab stop.
  explicit TQVclInplaceEdit(vcl::TComponent* AOwner = nullptr);
  /// The grid forgets its editor.
  ~TQVclInplaceEdit() override;

  TQVclCustomGrid* Grid() const noexcept { return FGrid; }
  void SetGrid(TQVclCustomGrid* AGrid) noexcept { FGrid = AGrid; }
  /// The caret to the end with nothing selected.
  void Deselect();
  /// Hides the window when it is shown, repainting the grid under it; the grid takes the focus
  /// when the editor had it.
  void HideEditor();
  /// Repaints the editor and the grid's part under it.
  void InvalidateEditor();
  void Move(const TRect& Loc) { ShowAtRect(Loc, true); }
  void UpdateLoc(const TRect& Loc) { ShowAtRect(Loc, false); }
  /// Whether the window's rectangle in the grid equals ARect.
  bool PosEqual(const TRect& ARect);
  /// Focuses the editor only when it is shown.
  void SetFocus() override;
  /// Whether the window is shown.
  bool EditorVisible();
  virtual void AdjustFormattingRect();
  /// Text, mask and limit from the grid for its current cell.
  virtual void RefillEditorContents();
  Integer ClickTime() const noexcept { return FClickTime; }
  void SetClickTime(Integer AValue) noexcept { FClickTime = AValue; }

  void WndProc(vcl::TMessage& Message) override;

 protected:
  bool EditCanModify() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void KeyUp(vcl::Word& Key, vcl::TShiftState Shift) override;
  void DblClick() override;
  bool DoMouseWheel(vcl::TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void ShowAtRect(const TRect& Loc, bool Redraw);
  void WMGetDlgCode(vcl::TMessage& M);
  void WMClipboard(vcl::TMessage& M);
  void CMShowingChanged(vcl::TMessage& M) {}

 private:
  void SendToGrid(vcl::Word& Key, vcl::TShiftState Shift);
  TQVclCustomGrid* FGrid = nullptr;
  Integer FClickTime = 0;
};

/// A grid whose cells are drawn and edited through events.
class TQVclCustomDrawGrid : public TQVclCustomGrid {
  VCL_CLASS(TQVclCustomDrawGrid, TQVclCustomGrid)
 public:
  using TQVclCustomGrid::TQVclCustomGrid;
  using TQVclCustomGrid::CellRect;
  /// The two parts of MouseCoord.
  void MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow);
  vcl::TCanvas* GetCanvas() const noexcept { return Canvas(); }

  TMovedEvent OnColumnMoved;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TMovedEvent OnRowMoved;
  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  vcl::TNotifyEvent OnTopLeftChanged;

 protected:
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  bool ShowVerticalLines() override { return true; }
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void RowMoved(Integer FromIndex, Integer ToIndex) override;
  String GetEditMask(Integer ACol, Integer ARow) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  void TopLeftChanged() override;
};

/// The draw grid as a component.
class TQVclDrawGrid : public TQVclCustomDrawGrid {
  VCL_CLASS(TQVclDrawGrid, TQVclCustomDrawGrid)
 public:
  using TQVclCustomDrawGrid::TQVclCustomDrawGrid;
};

/// The type information of TAlignment for published properties.
const vcl::TTypeInfo& AlignmentTypeInfo();

/// Windows' MulDiv: A * B / C rounded to the nearest integer; -1 when C is 0.
Integer MulDiv(Integer A, Integer B, Integer C) noexcept;

}  // namespace qvcl
