// The component library's data grid: the platform's data grid with row colours by row state
// (current row, multi-selected row, grid focused or not, greyed read-only) taken from named style
// colours, named colours for lines, background, fixed cells and sorted titles, its own
// multi-selection (Ctrl+click toggles a row), the cell-parameter events through which a form
// colours single cells, the wheel moving one record per notch (Ctrl+wheel: one column), Locate that
// brings the found record to a chosen visible row, 25-pixel data rows and 30-pixel title rows, and
// 5-pixel side edges in the blank colour. By default it selects whole rows, always shows the
// selection, and does not edit. While the named log GridPaintMsg is active, every window message
// and every paint is written to it before and after its handling, numbered.
//
//   auto* grid = new qcl::TQCLDBGrid(form);
//   grid->SetParent(form);
//   grid->SetDataSource(&source);
//   grid->OnGetCellParams = {form, &TMyForm::ColourOverdue};   // unhighlighted cells only
//
// Main thread only.
#pragma once

#include <memory>

#include "controls/VclDBGrids.h"
#include "ui/ImgList.h"

namespace qrl {
class TQvCustomLog;
}

namespace qcl {

class TQCLDBGrid;

/// The sort marker a title shows.
enum TSortMarker { smNone, smDown, smUp, smNA };

using TGetBtnParamsEvent = vcl::TMethod<void(vcl::TObject* ASender, vcl::TField* AField, vcl::TFont* AFont,
                                             vcl::TColor& ABackground, TSortMarker& ASortMarker, bool AIsDown)>;
using TGetCellPropsEvent =
    vcl::TMethod<void(vcl::TObject* Sender, vcl::TField* Field, vcl::TFont* AFont, vcl::TColor& Background)>;
using TGetCellParamsEvent = vcl::TMethod<void(vcl::TObject* Sender, vcl::TField* Field, vcl::TFont* AFont,
                                              vcl::TColor& Background, bool Highlight)>;

/// The seven row colours of one kind (font or background). An active record is the grid's current
/// record, a selected one belongs to the multi-selection, having focus means the grid has the focus.
class TQvDBGridColors {
 public:
  virtual ~TQvDBGridColors() = default;
  /// Fills the colours; empty here.
  virtual void Init() {}

  vcl::TColor FActiveSelectedRecordHavingFocus = vcl::clWindow;
  vcl::TColor FInactiveSelectedRecordHavingFocus = vcl::clWindow;
  vcl::TColor FActiveRecordHavingFocus = vcl::clWindow;
  vcl::TColor FInactiveSelectedRecordWithoutFocus = vcl::clWindow;
  vcl::TColor FInactiveRecordHavingFocus = vcl::clWindow;
  vcl::TColor FActiveSelectedRecordWithoutFocus = vcl::clWindow;
  vcl::TColor FActiveRecordWithoutFocus = vcl::clWindow;

 protected:
  /// Each colour from the named colour "acl_<field name without f><ASuffix>".
  void InitWithSuffix(vcl::StringView ASuffix);
};

/// The font colours: "acl_...Font".
class TQvDBGridFontColors : public TQvDBGridColors {
 public:
  void Init() override { InitWithSuffix(u"Font"); }
};

/// The background colours: "acl_...Back".
class TQvDBGridBackgroundColors : public TQvDBGridColors {
 public:
  void Init() override { InitWithSuffix(u"Back"); }
};

class TQCLCustDBGrid : public qvcl::TQVclDBGrid {
  VCL_CLASS(TQCLCustDBGrid, qvcl::TQVclDBGrid)
 public:
  using qvcl::TQVclDBGrid::TQVclDBGrid;
};

class TQCLDBGrid : public TQCLCustDBGrid {
  VCL_CLASS(TQCLDBGrid, TQCLCustDBGrid)
 public:
  /// The colours of a data cell by its row's state.
  class TQCLCell : public vcl::TObject {
    VCL_CLASS(TQCLCell, vcl::TObject)
   public:
    explicit TQCLCell(TQCLDBGrid* AGrid);
    ~TQCLCell() override = default;
    /// Sets the canvas's brush to the row's background and its pen and font to the row's font
    /// colour (loading both colour sets on the first call); False (the base highlights nothing
    /// itself). Nothing while the grid's link is not active.
    virtual bool Highlight(vcl::Integer ADataCol, vcl::Integer ADataRow, const vcl::String& AValue,
                           qvcl::TGridDrawState AState);
    /// The row's font colour (see the table in the grid's note).
    vcl::TColor GetHighlightFontColor(bool AMRowIsActual, bool AMRowIsSelected);
    /// The row's background colour.
    vcl::TColor GetHighlightBackgroundColor(bool AMRowIsActual, bool AMRowIsSelected);
    bool ColorsInitialized() const noexcept { return FColorsInitialized; }

   private:
    void InitColors();
    bool Greyed() const;
    TQCLDBGrid* FGrid;
    std::unique_ptr<TQvDBGridFontColors> FFontColors;
    std::unique_ptr<TQvDBGridBackgroundColors> FBackgroundColors;
    bool FColorsInitialized = false;
  };

  /// No border; whole rows selected and always shown, no editing; row highlight on.
  explicit TQCLDBGrid(vcl::TComponent* AOwner = nullptr);
  ~TQCLDBGrid() override;

  /// The base's options with dgMultiSelect exactly when MultiSelect is on.
  qvcl::TDBGridOptions Options() const noexcept;
  /// Stores AValue without dgMultiSelect in the base, then MultiSelect from whether it had it.
  void SetOptions(qvcl::TDBGridOptions AValue);
  bool MultiSelect() const noexcept { return FMultiSelect; }
  /// Switching it off empties the selection.
  virtual void SetMultiSelect(bool AValue);
  /// The number of selected rows (0 without multi-selection or active link).
  vcl::Integer SelCount() const;
  bool TitleButtons() const noexcept { return FTitleButtons; }
  /// Titles act as buttons; a change re-lays the grid.
  void SetTitleButtons(bool AValue);
  /// The default row height.
  vcl::Integer RowsHeight() const noexcept { return DefaultRowHeight(); }
  /// Sets the default row height (the title row Value + 2) and lets the grid lay its rows out again.
  void SetRowsHeight(vcl::Integer AValue);
  bool SuppressIndicatorColumn() const noexcept { return FSuppressIndicatorColumn; }
  /// True takes the indicator column away, False brings it back.
  void SetSuppressIndicatorColumn(bool AValue);
  bool IgnoreRestoreHighlightColor() const noexcept { return FIgnoreRestoreHighlightColor; }
  /// With it, OnGetCellParams may also colour highlighted cells.
  void SetIgnoreRestoreHighlightColor(bool AValue) noexcept { FIgnoreRestoreHighlightColor = AValue; }
  /// Whether the cells of the current row are painted as highlighted (True from construction).
  bool RowHighlight() const noexcept { return FRowHighlight; }
  /// The result of the last search in the grid, kept for the searching code of descendants.
  bool LastFindingValueInGridSuccessful() const noexcept { return FLastFindingValueInGridSuccessful; }
  void SetLastFindingValueInGridSuccessful(bool AValue) noexcept { FLastFindingValueInGridSuccessful = AValue; }
  /// The pixel row where the title rows end.
  vcl::Integer FixedRowsHeight();
  /// 5: the blank strip at each side of every row.
  vcl::Integer EdgeHorizontal() { return GetHorizontalInset(); }
  /// The base's vertical inset (0).
  vcl::Integer EdgeVertical() { return GetVerticalInset(); }
  /// The width of grid column AIndex.
  vcl::Integer GetColWidths(vcl::Integer AIndex) const { return ColWidths(AIndex); }
  /// The column shown in grid column ACol (the indicator counted off), or null.
  virtual qvcl::TColumn* ColumnFromGridCol(vcl::Integer ACol, vcl::Integer ARow);
  /// The column under the last mouse press (null outside the data columns, and once that column
  /// went with a new layout of the columns).
  qvcl::TColumn* PressedCol() const;
  /// Whether AColumn is one of the grid's columns now (a held column may have gone with a new
  /// layout of the columns, and been freed).
  bool HasColumn(const qvcl::TColumn* AColumn) const;
  /// Makes AValue the pressed column, as a press on it would (null: none).
  void SetPressedCol(qvcl::TColumn* AValue) noexcept { FPressedCol = AValue; }
  /// The grid's cell object (owned by the grid).
  TQCLCell* Cell() const noexcept { return FCell.get(); }
  /// Whether the current record is among the selected rows (with multi-selection on).
  bool ActiveRowSelected() override;
  /// The image of the "GridIndicators" list that a row's indicator shows under a custom style, for
  /// the base's indicator AImage (0 current, 1 editing, 2 inserting, 3 selected, 4 current and
  /// selected); -1 for none. Only marks of selected rows and of the row being inserted show, the
  /// lower number of each pair when the grid has the focus: selected 1/3, current and selected
  /// 0/2, inserting 5/7.
  static vcl::Integer StyledIndicatorImage(vcl::Integer AImage, bool AFocused) noexcept;

  /// Finds the first record whose AField equals AValue (Locate without options). When found, the
  /// grid scrolls so that the record stands at the APosition-th visible row (from 1) or above; it
  /// stays the current record. False without link or dataset, or when nothing was found.
  bool Locate(const vcl::String& AField, const vcl::Variant& AValue, vcl::Integer APosition);
  /// The find command of the navigator's find button. The find dialog is supplied by the host;
  /// without one this grid has nothing to ask, so nothing happens.
  virtual void FindValueInGrid() {}
  /// The delete command of the navigator's delete button: deletes the current record after
  /// ConfirmDelete("Vymazat řádek?"); nothing for a read-only grid, an inactive link or an empty
  /// dataset.
  virtual void DoDelete();

  /// The log the grid traces its window and paint messages to while that log is active: the named
  /// log GridPaintMsg, or ALog (null: GridPaintMsg again).
  void SetTraceLog(qrl::TQvCustomLog* ALog) noexcept { FTraceLog = ALog; }
  /// The trace's message counter: each traced message adds 1; 0 while nothing was traced.
  vcl::Integer NumberMessage() const noexcept { return FNumberMessage; }

  TGetBtnParamsEvent OnGetBtnParams;
  TGetCellPropsEvent OnGetCellProps;
  TGetCellParamsEvent OnGetCellParams;
  vcl::TNotifyEvent OnTopLeftChanged;

 protected:
  /// The title parameters of a column; empty here (the marker stays smNone).
  virtual void GetBtnParams(qvcl::TColumn* Column, vcl::TFont* AFont, vcl::TColor& ABackground,
                            TSortMarker& ASortMarker, bool AIsDown);
  /// OnGetCellParams, else OnGetCellProps; a highlighted cell gets its colours back unless
  /// IgnoreRestoreHighlightColor. Nothing without a handler.
  virtual void DoGetCellParams(vcl::TField* AField, vcl::TFont* AFont, vcl::TColor& ABackground, bool AHighlight);
  /// The cell object of this grid.
  virtual std::unique_ptr<TQCLCell> CreateCell() { return std::make_unique<TQCLCell>(this); }
  /// Replaces the cell object by a new one of CreateCell. A descendant with a cell of its own calls
  /// it from its constructor (this class's constructor can only make a cell of this class).
  void RecreateCell() { FCell = CreateCell(); }

  void WndProc(vcl::TMessage& Message) override;
  void DrawCell(vcl::Integer ACol, vcl::Integer ARow, vcl::TRect ARect, qvcl::TGridDrawState AState) override;
  bool IsCellHighlighted(vcl::Integer ACol, vcl::Integer ARow, const vcl::String& AValue,
                         qvcl::TGridDrawState AState) override;
  void DoDrawColumnCell(const vcl::TRect& Rect, vcl::Integer DataCol, qvcl::TColumn* Column,
                        qvcl::TGridDrawState State) override;
  /// With default drawing DoDrawColumnCell writes every data cell in the row's colours: the
  /// base's text under it is not written.
  bool ColumnCellPaintsWholeCell() override { return DefaultDrawing(); }
  /// Under a custom style: image StyledIndicatorImage of the "GridIndicators" list, centred in
  /// ARect (nothing for -1); without one the base's glyph.
  void DrawIndicatorImage(const vcl::TRect& ARect, vcl::Integer AImage, vcl::Integer ALeft) override;
  /// Under a custom style: a line in "acl_GridLineColor" above and below the indicator cell.
  void AfterDrawIndicator(const vcl::TRect& ARect) override;
  /// The base's repaint of the current row; with marked rows the whole grid, whose marked rows'
  /// colours and indicator images depend on the focus as well.
  void SelectionFocusChanged(bool AFocused) override;
  /// Puts the row's colours (current, selected, focused; the cell-parameter events) on the canvas
  /// for a data cell of AColumn, as DoDrawColumnCell paints it.
  void PrepareColumnCellColours(qvcl::TColumn* AColumn, qvcl::TGridDrawState AState);
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  /// A right click on a title while the titles act as buttons shows no column popup menu there (the
  /// title's own menu of a descendant answers it); elsewhere the base's handling.
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  void TopLeftChanged() override;
  bool CanEditModify() override;
  void GetIndicatorState(vcl::Integer ARow, vcl::TRect& ARect, vcl::Integer& AIndicator) override;
  vcl::Integer GetHorizontalInset() override { return 5; }
  void DrawRowEdge(const vcl::TRect& ARect, vcl::Integer ARow, bool ALeft, vcl::Integer ALineWidth) override;
  vcl::TColor GetSelectionColor() override;
  vcl::TColor GetLineColor() override;
  vcl::TColor GetCellColor() override;
  vcl::TColor GetFixedLineColor() override;
  vcl::TColor GetFixedCellColor() override;
  vcl::TColor GetInternalColor() override;
  bool ShowFocusFrame() override { return false; }
  vcl::TColor GetFocusFrameColor() override;
  vcl::TColor GetTitleFontColor(qvcl::TColumn* Column) override;
  vcl::TColor GetTitleColor(qvcl::TColumn* Column) override;
  vcl::Integer GetMinRowHeight() override { return 25; }
  vcl::Integer GetMinTitleHeight() override { return 30; }

 private:
  friend class TQCLCell;
  bool GridFocused() const;
  bool IsInActiveWindow();
  TSortMarker SortMarkerOf(qvcl::TColumn* Column);
  /// The wheel filter, then the inherited window procedure.
  void UntracedWndProc(vcl::TMessage& Message);
  qrl::TQvCustomLog* TraceLog() const;
  /// Runs AStep between the "before" and "after" texts (name and ANumber appended); an exception of
  /// the Exception family writes the two failure texts (no "after" text) and is raised again.
  template <class F>
  void Traced(const char16_t* ABefore, const char16_t* AAfter, const char16_t* AExceptMessage,
              const char16_t* AException, vcl::Integer ANumber, vcl::TMessage& Message, F&& AStep);

  bool FTitleButtons = false;
  bool FRowHighlight = true;
  bool FMultiSelect = false;
  qvcl::TColumn* FPressedCol = nullptr;
  vcl::Integer FDrawCellRow = 0;
  bool FLastFindingValueInGridSuccessful = false;
  std::unique_ptr<TQCLCell> FCell;
  bool FIgnoreRestoreHighlightColor = false;
  bool FSuppressIndicatorColumn = false;
  vcl::Integer FNumberMessage = 0;
  qrl::TQvCustomLog* FTraceLog = nullptr;
};

}  // namespace qcl
