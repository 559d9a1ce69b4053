// The component library's string grid: text rows under a header row whose cells sort the rows when
// clicked (multi-key sorting by column, numbers and dates recognised by themselves), a cursor glyph
// in front of the current row, proportional column fitting, and the styled colours of the platform's
// grids (named colours of the style manager when one is registered, the system's look otherwise).
// TQCLCustStringGrid holds the behaviour, TQCLStringGrid publishes it; the platform's forms use
// TQvStringGrid (components/QvStringGrid.h).
//
//   auto* grid = new qcl::TQvStringGrid(form);
//   grid->SetParent(form);
//   grid->SetColCount(3);
//   grid->ColumnsOptions()->GetColumnOptions(1)->SetCaption(u"Amount");   // also cell (1, 0)
//   grid->ColumnsOptions()->GetColumnOptions(1)->SetEnableSort(true);
//   grid->SetClickSort(true);            // a click on the caption sorts by that column
//
// Main thread only; one grid sorts at a time.
#pragma once

#include <memory>
#include <vector>

#include "controls/VclStringGrid.h"
#include "ui/Graphics.h"

namespace qcl {

using vcl::Integer;
using vcl::String;
using vcl::StringView;
using vcl::TColor;
using vcl::TRect;

enum TQVclAlignHoriz { ahLeft, ahRight, ahMiddle };
enum TQVclAlignVert { avMiddle, avTop, avBottom };
/// How a column's cells compare when sorting; gsAutomatic is replaced by the detected type at the
/// first sort by that column.
enum TQCLStringGridSortType { gsAutomatic, gsString, gsNumeric, gsDateTime };
enum TQCLSortDirection { sdAscending, sdDescending };

/// Display options of the header or the data cells of a column. Level indents data cells from the
/// left by that many pixels.
struct TQCLCellOptions {
  TQVclAlignVert AlignVert = avMiddle;
  TQVclAlignHoriz AlignHoriz = ahLeft;
  vcl::TFont Font;
  TColor BackgroundColor = vcl::clWindow;
  Integer Level = 0;
};

using TQCLOnAlignHoriz = vcl::TMethod<TQVclAlignHoriz(vcl::TObject* Sender, Integer ACol, Integer ARow)>;
using TQCLClickSortEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer ACol, Integer ARow)>;

class TQCLCustStringGrid;
class TQCLListColumnOptions;

/// The options of one column: its caption, whether and how it sorts, whether it takes part in
/// column fitting. Made by the column-options list on the first request for the column.
class TQCLColumnOptions : public vcl::TObject {
  VCL_CLASS(TQCLColumnOptions, vcl::TObject)
 public:
  explicit TQCLColumnOptions(TQCLListColumnOptions* AOwner = nullptr) : FOwner(AOwner) {}

  /// The column these options belong to; -1 for options of no column.
  Integer Column() const noexcept { return FColumn; }
  void SetColumn(Integer AValue) noexcept { FColumn = AValue; }
  /// Whether a click on the column's header sorts by it.
  bool EnableSort() const noexcept { return FEnableSort; }
  void SetEnableSort(bool AValue) noexcept { FEnableSort = AValue; }
  /// The column's place among the sort keys: 0 the primary key, -1 no key.
  Integer OrderSorted() const noexcept { return FOrderSorted; }
  void SetOrderSorted(Integer AValue) noexcept { FOrderSorted = AValue; }
  TQCLSortDirection SortDirection() const noexcept { return FSortDirection; }
  void SetSortDirection(TQCLSortDirection AValue) noexcept { FSortDirection = AValue; }
  TQCLStringGridSortType SortType() const noexcept { return FSortType; }
  void SetSortType(TQCLStringGridSortType AValue) noexcept { FSortType = AValue; }
  const String& Caption() const noexcept { return FCaption; }
  /// Keeps the caption and writes it into the column's cell of row 0 (when Column >= 0; a failure
  /// to write it is ignored).
  void SetCaption(StringView AValue);
  TQCLCellOptions* HeaderOptions() noexcept { return &FHeaderOptions; }
  const TQCLCellOptions* HeaderOptions() const noexcept { return &FHeaderOptions; }
  TQCLCellOptions* ColOptions() noexcept { return &FColOptions; }
  const TQCLCellOptions* ColOptions() const noexcept { return &FColOptions; }
  /// Whether the column takes part in column fitting (TQCLCustStringGrid::ResizeCol).
  bool EnableResize() const noexcept { return FEnableResize; }
  void SetEnableResize(bool AValue) noexcept { FEnableResize = AValue; }
  /// The least width column fitting gives the column.
  Integer MinResize() const noexcept { return FMinResize; }
  void SetMinResize(Integer AValue) noexcept { FMinResize = AValue; }

 private:
  TQCLListColumnOptions* FOwner;
  Integer FColumn = -1;
  bool FEnableSort = false;
  Integer FOrderSorted = -1;
  TQCLSortDirection FSortDirection = sdAscending;
  TQCLStringGridSortType FSortType = gsAutomatic;
  String FCaption;
  TQCLCellOptions FHeaderOptions;
  TQCLCellOptions FColOptions;
  bool FEnableResize = false;
  Integer FMinResize = 0;
};

/// The column options of a grid, in the order they were first asked for. Owns them.
class TQCLListColumnOptions : public vcl::TObject {
  VCL_CLASS(TQCLListColumnOptions, vcl::TObject)
 public:
  explicit TQCLListColumnOptions(TQCLCustStringGrid* AOwner = nullptr) : FOwner(AOwner) {}
  TQCLCustStringGrid* Owner() const noexcept { return FOwner; }
  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// The options at AIndex (0..Count-1) of the list; raises EListError outside.
  TQCLColumnOptions* Items(Integer AIndex) const;
  /// The options of column ACol, made and appended (with Column = ACol) when there are none.
  TQCLColumnOptions* GetColumnOptions(Integer ACol);
  /// The options of column ACol; null when none were made. Makes nothing.
  TQCLColumnOptions* FindColumnOptions(Integer ACol) const noexcept;
  /// The first options whose OrderSorted is AOrder; null when none.
  TQCLColumnOptions* GetColumnOptionsSort(Integer AOrder) const noexcept;
  /// Makes every column no sort key (OrderSorted -1).
  void ClearOrderSort() noexcept;
  /// Frees the options of column ACol, if any.
  void DeleteColumnOptions(Integer ACol);

 private:
  TQCLCustStringGrid* FOwner;
  std::vector<std::unique_ptr<TQCLColumnOptions>> FItems;
};

class TQCLCustStringGrid : public qvcl::TQVclStringGrid {
  VCL_CLASS(TQCLCustStringGrid, qvcl::TQVclStringGrid)
 public:
  /// No border, rows 25 and the header row 30 pixels high, rows of 10-pixel edges.
  explicit TQCLCustStringGrid(vcl::TComponent* AOwner = nullptr);
  ~TQCLCustStringGrid() override;

  /// Fit the columns with EnableResize to the client width whenever the window's size changes:
  /// the width left by the other columns (and one pixel a grid line) less ResizeSpace is shared in
  /// proportion to their widths, each at least its MinResize. Without such width (a grid narrower
  /// than its other columns and ResizeSpace) they stay as they are.
  bool ResizeCol() const noexcept { return FResizeCol; }
  void SetResizeCol(bool AValue) noexcept { FResizeCol = AValue; }
  Integer ResizeSpace() const noexcept { return FResizeSpace; }
  void SetResizeSpace(Integer AValue) noexcept { FResizeSpace = AValue; }
  TQCLListColumnOptions* ColumnsOptions() const noexcept { return FColumnsOptions.get(); }
  /// A left-button click on the header of a column with EnableSort sorts the rows by that column
  /// alone (a second click on the primary key reverses its direction). Setting it repaints the
  /// header row.
  bool ClickSort() const noexcept { return FClickSort; }
  void SetClickSort(bool AValue);
  /// Shows a cursor glyph in column 0 of the current row. Setting it repaints the current row.
  bool VisibleCursor() const noexcept { return FVisibleCursor; }
  void SetVisibleCursor(bool AValue);
  /// The height of row 0, kept whenever the counts change.
  Integer DefaultHeaderHeight() const noexcept { return FDefaultHeaderHeight; }
  void SetDefaultHeaderHeight(Integer AValue);

  /// Makes (ACol, ARow) the current cell and scrolls it into view, raised to the first non-fixed
  /// column and row; nothing when SelectCell refuses it.
  virtual void MoveTo(Integer ACol, Integer ARow);
  /// Sorts the data rows by the columns that are sort keys (OrderSorted >= 0), in key order. A key
  /// column of gsAutomatic gets its detected type for good: gsNumeric when every data cell is a
  /// number (the thousand separator ignored), else gsDateTime when every cell is a date, else
  /// gsString. Nothing while the editor is open, with fewer than two data rows or no key. The
  /// current cell stays on its data.
  virtual void SortByOptions();
  /// Deletes row AIndex: the rows after it move up and RowCount drops by one. Nothing for an index
  /// outside 0..RowCount-1.
  void DeleteRow(Integer AIndex) override;
  /// Inserts a row at AIndex (the rows from it move down) holding AStrings (empty for null); an
  /// index outside 0..RowCount-1 (RowCount after growing) appends the row.
  void InsertRow(Integer AIndex, const vcl::TStrings* AStrings);

  TQCLOnAlignHoriz OnAlignHoriz;
  TQCLClickSortEvent OnClickSort;

 protected:
  /// Rearranges the data rows by the sort keys (see SortByOptions); cells that do not convert to the
  /// key's type compare equal.
  virtual void Sort();
  /// The height of data rows: 25.
  virtual Integer GetDefaultRowHeight() { return 25; }
  /// The height of the header row: 30.
  virtual Integer GetDefaultHeaderHeight() { return 30; }
  /// The named colour of the style manager of the process-wide context; AFallback (the system's
  /// look) when no style manager is registered.
  TColor StyleColor(const char16_t* AName, TColor AFallback);

  void DrawCell(Integer ACol, Integer ARow, TRect ARect, qvcl::TGridDrawState AState) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  Integer GetHorizontalInset() override { return 10; }
  void DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) override;
  bool ShowFocusFrame() override { return true; }
  TColor GetFocusFrameColor() override;
  TColor GetSelectionColor() override;
  TColor GetLineColor() override;
  TColor GetCellColor() override;
  TColor GetFixedLineColor() override;
  TColor GetFixedCellColor() override;
  bool ShowRowSelectFocusRect() override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void Resize() override;
  void AfterCountsChanged(Integer OldColCount, Integer OldRowCount) override;
  void TopLeftChanged() override;

  /// The text at the alignment's place in ARect, vertically centred, clipped to ARect.
  void DrawStandartText(const TRect& ARect, StringView AText, TQVclAlignHoriz AHorizontalAlignment = ahLeft);
  /// Fills ARect with the brush and draws AText on one line, vertically centred, ending in an
  /// ellipsis when too long (left-justified 4 pixels in).
  void DrawStandartHeaderText(const TRect& ARect, qvcl::TAlignment AAlignment, StringView AText);

 private:
  void DrawHeaderCell(Integer ACol, Integer ARow, TRect ARect, qvcl::TGridDrawState AState,
                      qvcl::TAlignment AAlignment, qvcl::TQvSortState ASortState);
  void DrawDataCell(Integer ACol, Integer ARow, TRect ARect, qvcl::TGridDrawState AState);
  void DrawCursorGlyph(const TRect& ARect);
  TQVclAlignHoriz AlignOf(Integer ACol, Integer ARow);
  TQCLStringGridSortType DetectSortType(Integer ACol);
  /// The grid has the focus.
  bool GridFocused();

  bool FResizeCol = false;
  Integer FResizeSpace = 4;
  /// Per column, the width the last fitting gave it and the unrounded share that width stands for:
  /// while the width is unchanged the next fitting goes on from the share, so that a grid made
  /// very narrow and wide again gets its columns back in their proportions.
  struct TFitted {
    Integer Width = -1;
    double Share = 0;
  };
  std::vector<TFitted> FFitted;
  std::unique_ptr<TQCLListColumnOptions> FColumnsOptions;
  bool FClickSort = false;
  bool FVisibleCursor = false;
  Integer FDefaultHeaderHeight = 30;
};

class TQCLStringGrid : public TQCLCustStringGrid {
  VCL_CLASS(TQCLStringGrid, TQCLCustStringGrid)
 public:
  explicit TQCLStringGrid(vcl::TComponent* AOwner = nullptr) : TQCLCustStringGrid(AOwner) {}
};

}  // namespace qcl
