// The multi-grid: a data-aware grid that shows the records of a data source one record per row,
// where a row may hold several lines of cells. Columns (QvMultiGridColumns.h) are components that
// join the grid as its children and say where they lie: Layout (which arrangement), Line (which
// line of the row) and Order (the place on the line). Every visible row picks its layout
// (DefaultLayout, or OnLayoutIndexNeeded with the row's record made current), so records of
// different kinds look different in one grid, e.g. domestic payments on one line and foreign ones
// on two with IBAN and BIC.
//
//   auto* grid = new businessui::TQvMultiGrid(form);
//   grid->SetParent(form);
//   grid->SetDataSource(&source);
//   grid->BeginLayout();
//   auto* amount = new businessui::TQvMultiGridColumn(form);
//   amount->SetFieldName(u"Amount");
//   amount->SetParentComponent(grid);            // the grid rebuilds its layouts at EndLayout
//   grid->EndLayout();
//   grid->SetOptions(grid->Options() | businessui::goMultiSelect);
//
// The grid paints itself in the system look: a left and right edge of 10 pixels, the gap column with
// the record indicator, the header (the captions of the current row's layout), the rows (each
// drawn straight onto the window's canvas, clipped to its band, only where the paint's clip box
// reaches it), the lines and a rounded frame around the current row. Keys, the scroll bar and the wheel move through
// the dataset; with goMultiSelect the user marks records (Shift+arrows ranges, Insert or Ctrl+click
// toggles, Ctrl+A all), and the marks are dataset bookmarks (SelectedRows). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Contnrs.h"
#include "business/DataItems.h"
#include "businessui/GridInfoPanel.h"
#include "businessui/GridShared.h"
#include "businessui/QvMultiGridColors.h"
#include "businessui/QvMultiGridRows.h"
#include "components/ComponentProfiling.h"
#include "components/DataLinkControl.h"
#include "components/DataSetLinks.h"
#include "components/QvControlsIntf.h"
#include "ui/Controls.h"
#include "datasets/DBLinks.h"
#include "base/Exceptions.h"
#include "base/Guid.h"
#include "core/Qorva.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"

namespace qcl {
class TQvAutoConfirmationMaster;
}
namespace dynsql {
class TQvDataDataSet;
}
namespace business {
class TQvDataItem;
}

namespace businessui {

using vcl::String;
using vcl::TColor;
using vcl::TRect;

class TQvMultiGrid;
class TQvMultiGridCustomColumn;
class TQvInplaceEdit;
using qcl::TQvComponentProfiling;

/// The grid's own errors; EMultiGridNilColumn: a column was asked for that is null.
using vcl::Exception;
VCL_DECLARE_EXCEPTION(EMultiGrid, Exception);
VCL_DECLARE_EXCEPTION(EMultiGridNilColumn, EMultiGrid);

/// What the grid is doing with the mouse.
enum TQvGridState { gsNormal, gsColSizing };

/// The options (bits of a 16-bit set).
using TQvMultiGridOptions = vcl::Word;
constexpr TQvMultiGridOptions goHeaders = 1u << 0, goGap = 1u << 1, goFixRowLines = 1u << 2,
                              goFixColLines = 1u << 3, goRowLines = 1u << 4, goColLines = 1u << 5,
                              goAllowDelete = 1u << 6, goAllowInsert = 1u << 7, goAllowAppend = 1u << 8,
                              goAllowEdit = 1u << 9, goAlwaysShowEditor = 1u << 10,
                              goAlwaysShowSelection = 1u << 11, goCancelOnExit = 1u << 12,
                              goMultiSelect = 1u << 13, goRepaintAllLines = 1u << 14,
                              goClearHighlightRowOnLostFocus = 1u << 15;
/// goHeaders .. goAllowEdit (1023).
constexpr TQvMultiGridOptions DefaultMultiGridOptions = 1023;

/// The grid actions that keys, the scroll bar and the wheel trigger.
enum class TQvGridAction {
  ToggleEditMode, PrevCell, NextCell, PrevRecord, NextRecord, LineUp, LineDown, PageUp, PageDown,
  FirstRecord, LastRecord, InsertRecord, AppendRecord, Cancel, ExtendUp, ExtendDown,
  ExtendPageUp, ExtendPageDown, ToggleUp, ToggleDown, TogglePageUp, TogglePageDown, ToggleAndDown,
  MarkAll, UnmarkAll,
};

using TQvOnCellChangeEvent = vcl::TMethod<void(TQvMultiGridCustomColumn* AOldColumn, TQvMultiGridCustomColumn* ANewColumn)>;
using TQvGetLayoutIndexEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer& Layout)>;
using TQvGetCellFontPropsEvent =
    vcl::TMethod<void(vcl::TObject* Sender, TQvMultiGridCustomColumn*& AActColumn, vcl::TFont* AFont)>;
using TQvGetCellAlignmentEvent = vcl::TMethod<void(vcl::TObject* Sender, TQvMultiGridCustomColumn*& AActColumn,
                                                   vcl::TAlignment& AAlignment, bool& AToUse)>;
using TQvOnGetColumnReadOnlyEvent = vcl::TMethod<void(TQvMultiGridCustomColumn* Sender, bool& AReadOnly)>;
using TQvSelectFirstColumnEvent = vcl::TMethod<void(vcl::TObject* Sender, TQvMultiGridCustomColumn*& Column)>;
using TQvGetCellDecimalPlacesEvent =
    vcl::TMethod<void(vcl::TObject* Sender, TQvMultiGridCustomColumn* AColumn, Integer& APlaces)>;
/// The bounds a number typed into the editor must keep (Sender: the editor); the column may be changed.
using TQvGetBoundaryValuesEvent = vcl::TMethod<void(vcl::TObject* Sender, TQvMultiGridCustomColumn*& AColumn,
                                                    vcl::Extended& AMin, vcl::Extended& AMax)>;
using TQvOnAllowUserActionEvent = vcl::TMethod<void(TQvMultiGridCustomColumn* Sender, bool& AAllow)>;
using TQvGetBackgroundColorEvent =
    vcl::TMethod<void(vcl::TObject* Sender, TQvMultiGridCustomColumn* AColumn, Integer AIndex, bool AMultiSelect,
                      bool ASelectedActiveRow, TColor& ABckColor)>;

/// A listener told after the grid rebuilt its layouts.
class TQvGridEventCustomSink {
 public:
  virtual ~TQvGridEventCustomSink() = default;
  virtual void ColumnLayoutChanged() = 0;
};

/// The grid's data link: the dataset's events go to the grid's handlers.
class TQvGridLink : public qcl::TQvDataLink {
  VCL_CLASS(TQvGridLink, qcl::TQvDataLink)
 public:
  explicit TQvGridLink(TQvMultiGrid* AGrid);
  /// A cell may change: the next update-data writes the grid's edit text.
  void Modified() noexcept { FModified = true; }
  bool IsModified() const noexcept { return FModified; }
  /// With a pending change the record is read again (record changed for no field); without one
  /// the dataset cancels its edit.
  void Reset();
  bool InUpdateData() const noexcept { return FInUpdateData; }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer ADistance) override;
  void EditingChanged() override;
  void FocusControl(vcl::TField** AField) override;
  void RecordChanged(vcl::TField* AField) override;
  void UpdateData() override;

 private:
  TQvMultiGrid* FGrid;
  bool FModified = false;
  bool FInUpdateData = false;
};

class TQvMultiGrid : public vcl::TCustomControl, public qcl::IQvDataLinkControl {
  VCL_CLASS(TQvMultiGrid, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQvMultiGrid, vcl::TCustomControl, {vcl::WM_VSCROLL, &TQvMultiGrid::WMScroll},
                       {vcl::WM_HSCROLL, &TQvMultiGrid::WMScroll}, {vcl::WM_GETDLGCODE, &TQvMultiGrid::WMGetDlgCode},
                       {vcl::WM_SETCURSOR, &TQvMultiGrid::WMSetCursor},
                       {vcl::WM_ERASEBKGND, &TQvMultiGrid::WMEraseBkgnd},
                       {vcl::WM_LBUTTONDOWN, &TQvMultiGrid::WMLButtonDown},
                       {vcl::WM_LBUTTONUP, &TQvMultiGrid::WMLButtonUp},
                       {vcl::WM_SETFOCUS, &TQvMultiGrid::WMSetFocus},
                       {vcl::WM_KILLFOCUS, &TQvMultiGrid::WMKillFocus},
                       {vcl::WM_CHAR, &TQvMultiGrid::WMChar}, {vcl::CM_CHILDKEY, &TQvMultiGrid::CMChildKey},
                       {vcl::CM_EXIT, &TQvMultiGrid::CMExit},
                       {vcl::CM_FONTCHANGED, &TQvMultiGrid::CMFontChanged},
                       {MsgSetReadOnly, &TQvMultiGrid::WMSetReadOnly},
                       {MsgReleaseRowImages, &TQvMultiGrid::WMReleaseRowImages},
                       {qcl::WM_QV_STYLESWITCHED, &TQvMultiGrid::WMStylesSwitched})
 public:
  /// Sent by the read-only switch of containers: WParam 1 read-only, 0 editable; answered 1.
  static constexpr vcl::Cardinal MsgSetReadOnly = qcl::WM_QVSETREADONLY;
  /// Sent through a container after a pinned control went back to it: the row images are released.
  static constexpr vcl::Cardinal MsgReleaseRowImages = 0x2B0F;

  /// The options DefaultMultiGridOptions, GapSize 12, 100 x 100, TabStop, clWindow.
  explicit TQvMultiGrid(vcl::TComponent* AOwner = nullptr);
  /// Frees the columns still parented to it and the hidden ones.
  ~TQvMultiGrid() override;

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void SetParent(vcl::TWinControl* AParent) override;
  /// Header hints on mouse moves, then the inherited window procedure.
  void WndProc(vcl::TMessage& Message) override;

  // --- properties
  vcl::TDataSource* DataSource() const;
  /// Clears the marks, follows ASource (null: none) and lets every column bind its field again.
  void SetDataSource(vcl::TDataSource* ASource);
  TQvMultiGridOptions Options() const noexcept { return FOptions; }
  /// A change of goMultiSelect clears the marks; goGap, goRowLines, goColLines recompute the geometry;
  /// goHeaders, goRowLines the row count; the grid repaints.
  void SetOptions(TQvMultiGridOptions AValue);
  bool MultiSelect() const noexcept { return (FOptions & goMultiSelect) != 0; }
  /// The gap column's width; 0 while goGap is off (the stored width is kept).
  Integer GapSize() const noexcept { return (FOptions & goGap) ? FGapSize : 0; }
  void SetGapSize(Integer AValue);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue);
  Integer DefaultLayout() const noexcept { return FDefaultLayout; }
  void SetDefaultLayout(Integer AValue);
  vcl::TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(vcl::TBorderStyle AValue);
  /// The 3-D look of the fixed cells while the style services are off (raised edges, black lines);
  /// True at first. Off, the header closes with a line of its own. A change remakes the window and
  /// the geometry.
  bool Ctl3D() const noexcept { return FCtl3D; }
  void SetCtl3D(bool AValue);
  vcl::TCustomImageList* Images() const noexcept { return FImages; }
  /// The list of the images column (not owned; null: none); a change of the list repaints the grid.
  void SetImages(vcl::TCustomImageList* AValue);
  const String& ImageFieldName() const noexcept { return FImageFieldName; }
  void SetImageFieldName(const String& AValue);
  IQvGridInfoPanel* InfoGridPanel() const noexcept { return FInfoGridPanel; }
  /// The panel (not owned; null: none) gets MultiSelect and is kept current; a panel that is a
  /// component is let go when it is freed.
  void SetInfoGridPanel(IQvGridInfoPanel* AValue);

  // --- IQvDataLinkControl: the grid's link; the grid lives as long as its owner (nothing counted)
  /// Always True.
  bool IsDataLinkActive() override { return true; }
  /// Whether the grid hears its link.
  bool GetDataLinkEnabled() override;
  /// Switches the link's notifications; switched on again, the grid shows the data set as it is now.
  void SetDataLinkEnabled(bool Value) override;
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    return qcl::QueryDataLinkControl(this, AIID, AObj);
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  Integer ColumnCount() const noexcept { return static_cast<Integer>(FColumns.size()); }
  TQvMultiGridCustomColumn* Columns(Integer AIndex) const { return FColumns.at(static_cast<size_t>(AIndex)); }
  Integer LayoutCount() const noexcept { return static_cast<Integer>(FLayouts.size()); }
  /// The columns of layout AIndex in layout order; null outside.
  const std::vector<TQvMultiGridCustomColumn*>* Layouts(Integer AIndex) const;
  /// Data rows that fit the client height.
  Integer RowCount() const noexcept { return FRowCount; }
  /// Rows holding a record now (at least 1).
  Integer DataRowCount() const noexcept { return FDataRowCount; }
  void SetDataRowCount(Integer AValue);
  Integer RowIndex() const noexcept { return FRowIndex; }
  /// Client width minus both edges.
  Integer RowWidth();
  Integer RowHeight() const noexcept { return FRowHeight; }
  /// Raised to the default row height; the row count follows.
  void SetRowHeight(Integer AValue);
  bool EditMode() const noexcept { return FEditMode; }
  /// False when the handlers run as the editor goes (the pending text written) or comes (the cell
  /// read) closed the form, with this grid.
  bool SetEditMode(bool AValue);
  /// The column of the cell cursor in the edited row (see QvMultiGridEditing.cpp); null for none.
  TQvMultiGridCustomColumn* SelectedColumn();
  /// Moves the cell cursor to AValue: OnCellChange (old, new), the old cell is left.
  void SetSelectedColumn(TQvMultiGridCustomColumn* AValue);
  TQvGridLink* DataLink() noexcept { return FGridLink.get(); }
  TQvMultiGridBookmarkList* SelectedRows() noexcept { return FBookmarks.get(); }
  TQvActiveRows* ActiveRows() noexcept { return FActiveRows.get(); }
  Integer VisibleLine() const noexcept { return FVisibleLine; }
  /// Shows only line AValue of every layout (-1: all lines): the other lines' columns leave the grid
  /// for the hidden list and come back with -1. False when a handler run meanwhile (the cell's text
  /// written, the layout events, a sink) closed the form, with this grid.
  bool SetVisibleLine(Integer AValue);
  const String& DefaultSetting() const noexcept { return FDefaultSetting; }
  bool LastFindingValueInGridSuccessful() const noexcept { return FLastFindingValueInGridSuccessful; }
  void SetLastFindingValueInGridSuccessful(bool AValue) noexcept { FLastFindingValueInGridSuccessful = AValue; }
  TQvGridState GridState() const noexcept { return FGridState; }
  static constexpr Integer EdgeLeft() noexcept { return 10; }
  static constexpr Integer EdgeRight() noexcept { return 10; }
  /// 17 in the compact row-height mode, else 22 (scaled by the font when the UI is scaled).
  static Integer DefaultRowHeight();
  /// The height of "W" in the grid's font plus 4; cached until the font changes.
  Integer TextHeightByFont();

  // --- columns
  /// Parents AColumn to the grid when every line is shown or it lies on the shown line; else keeps
  /// it in the hidden list.
  void AddColumn(TQvMultiGridCustomColumn* AColumn);
  /// Shifts the orders at and after AColumn's place on its line, then AddColumn.
  void InsertColumn(TQvMultiGridCustomColumn* AColumn);
  /// Every column of layout ALayout on line ALine whose Order is at least AFrom moves one on.
  void IncrementOrders(Integer ALayout, Integer ALine, Integer AFrom);
  /// Takes AColumn out of the grid (and the hidden list).
  void RemoveColumn(TQvMultiGridCustomColumn* AColumn);
  /// Frees every column of the grid.
  void ClearColums();
  /// The first column whose component name is AName (exact); null for none.
  TQvMultiGridCustomColumn* ColumnByName(vcl::StringView AName) const;
  /// Sets Line, Order, Elastic and ReadOnly of the columns, and Width when ANewWidth is above 3.
  void RelocateColumns(const std::vector<TQvMultiGridCustomColumn*>& AColumns, Integer ANewLine, Integer ANewOrder,
                       Integer ANewWidth, bool ANewReadonly, bool ANewElastic);
  /// Layout changes inside a Begin/End pair rebuild once, at the outermost EndLayout. EndLayout
  /// answers false when a handler of the rebuild closed the form, with this grid.
  void BeginLayout() noexcept { ++FLayoutSupressCount; }
  bool EndLayout();
  /// ASink (not owned) is told after every layout rebuild until RemoveSink; a sink may remove sinks
  /// while it is told, and a removed one is not told of that rebuild.
  void AddSink(TQvGridEventCustomSink* ASink);
  void RemoveSink(TQvGridEventCustomSink* ASink);
  /// How many times the layouts were rebuilt (for callers that batch changes).
  Integer LayoutRebuildCount() const noexcept { return FLayoutRebuilds; }
  /// "name=width;" for every non-elastic column, shown then hidden (widths unscaled).
  String ColumnWidthsText() const;
  /// Applies DefaultSetting as column-width text.
  void RestoreFromDefaultSetting();
  /// Applies a column-width text to the shown columns (names ignoring case; widths scaled by the
  /// font when the UI is scaled). A width that is no number raises EConvertError.
  void RestoreColumnWidths(const String& AText);
  /// After loading: each column's own Loaded, then rebuild the layouts and take the column-width
  /// text into DefaultSetting.
  void Loaded();

  // --- geometry
  /// The row rectangle of visual row AVisualRow (the header is visual row 0 with goHeaders).
  TRect RowRect(Integer AVisualRow);
  /// The row rectangle without the gap and images columns.
  TRect CellAreaRect(Integer AVisualRow);
  /// The row rectangle over the whole client width, a pixel more above and below.
  TRect FullWidthRect(Integer AVisualRow);
  /// Whether an images column is shown (Images and ImageFieldName set).
  bool ImagesShown() const noexcept { return FImages && !FImageFieldName.empty(); }
  /// The images column's width (images width plus 3) when shown, else 0.
  Integer ImagesWidth() const noexcept;
  /// The visual row of data row ADataRow.
  Integer VisualRow(Integer ADataRow) const noexcept { return (FOptions & goHeaders) ? ADataRow + 1 : ADataRow; }
  /// Recomputes the columns' places and the row height from the layouts.
  void UpdateLayoutGeometry();

  // --- moving and painting
  /// Moves the dataset ADistance records (AScrollOnly: scrolls the window, the current record keeps
  /// its place on screen); posts or cancels an inserted record first, and appends past the end when
  /// appending is allowed. False when the dataset's handlers (scroll, post, cancel, a new record)
  /// closed the form for good, with this grid, which then must touch nothing of itself.
  bool MoveBy(Integer ADistance, bool AScrollOnly = false);
  /// A click on data row ARow. False when the dataset's handlers closed the form, with this grid.
  bool MoveToRow(Integer ARow);
  void ExecuteGridAction(TQvGridAction AAction);
  void UpdateScrollBar();
  /// Invalidates visual row AIndex over the client width (and the header).
  void InvalidateRow(Integer AIndex);
  void RepaintGrid();
  void RepaintCurrentRow() { RefreshRow(FRowIndex); }
  void RepaintSelectedRows();
  void Invalidate() override;
  /// The grid or its editor has the focus.
  bool IsGridFocused();
  /// The row's brush, pen and font colours (a header row takes the background as brush).
  TQvRowColors GetRowColors(Integer ARow, bool AHeader, bool AForcedRO, bool AIsGap);

  // --- marking
  bool IsRowSelected(Integer ARow);
  void BeginSelectedRowsChange() noexcept { ++FBeginEndSelectedRowsChangeCounter; }
  /// The outermost end runs DoSelectedRowsChange when anything changed; an unbalanced end raises
  /// EAssertionFailed.
  void EndSelectedRowsChange();
  virtual void DoSelectedRowsChange() {}
  /// Marks every record (one walk of the dataset, its controls disabled).
  void SelectAll();
  void UnselectAll();
  void InvertSelectedRows();
  /// The identifiers of the marked items of a data dataset in the order of its collection; without
  /// marks the current item's. Nothing for other datasets. AList is cleared first.
  void FillSortedStringsFromSelectedRows(vcl::TStrings* AList);
  /// Marks the items of a data dataset whose identifiers are AParams' values, every item for null;
  /// answers the number of marks. 0 for any other dataset or an empty list. A value is compared
  /// by its parameter's data type (businessui::TTypedIDs: integers and numbers by value, text with
  /// letter case ignored); one walk over the collection finds them; unknown identifiers are
  /// passed over. A data dataset that
  /// filters its records through OnFilterRecord is walked (SelectRowsInCommonDataSet).
  Integer SelectRows(core::TQvParameters* AParams);
  /// The same for identifiers separated by ";", up to the first piece that is empty or blank; an
  /// identifier matches ignoring letter case, also when the dataset is walked.
  Integer SelectRows(const String& ARows);
  /// Unmarks the items of a data dataset whose identifiers are AParams' values (compared as for
  /// SelectRows); null unmarks all
  /// and answers 0. Answers the number of marks left; 0 for any other dataset or an empty list.
  Integer UnSelectRows(core::TQvParameters* AParams);
  /// Walks the dataset from its first record, its controls disabled, and comes back to the current
  /// record: hsAll marks every record (with listed identifiers over a data dataset, only the
  /// records whose item has one of them), hsInverse toggles every record's mark. Answers the
  /// number of marks.
  Integer SelectRowsInCommonDataSet(TQvHowToSelectCommonDataSet AHow, core::TQvParameters* AParams);
  /// The data item behind mark AIndex; null when AIndex is not below the number of marks or the
  /// dataset is no data dataset.
  business::TQvDataItem* GetSelectedDataItem(Integer AIndex);
  /// The items of the marks in mark order (a mark whose item is gone is skipped); without marks
  /// and with AUseRowSelect, the current item when there is one. Only for a data dataset. AList
  /// must not be null (EAssertionFailed); it is cleared first.
  void FillListFromSelectedRows(business::IQvDataItemList* AList, bool AUseRowSelect);
  /// The same items as pointers; AList must not be null, it is cleared first.
  void FillListFromSelectedRows(vcl::TList* AList, bool AUseRowSelect);
  /// The identifiers of the marked items in mark order; without marks and with AUseRowSelect, the
  /// current item's. AList must not be null (EAssertionFailed); it is cleared first.
  void FillListFromSelectedRows(vcl::TStrings* AList, bool AUseRowSelect);
  /// The marked items in the collection's order; without marks, the current item. AList must not
  /// be null (EAssertionFailed); it is cleared first.
  void FillSortedListFromSelectedRows(business::IQvDataItemList* AList);
  /// The same items as pointers.
  void FillSortedListFromSelectedRows(vcl::TList* AList);
  /// The marks' bookmarks in mark order; without marks and with AUseRowSelect, the current record's.
  std::vector<vcl::TBookmark> FillListFromSelectedRows(bool AUseRowSelect);
  /// The identifiers of the marked items in mark order; without marks the current item's.
  void FillStringsFromSelectedRows(vcl::TStrings* AList) { FillListFromSelectedRows(AList, true); }
  /// Keyboard and click marking (see the grid actions).
  void ExtendSelection(bool AToggle, Integer ADistance, Integer AMode, bool ARange, Integer AShiftKind);
  void ResetSelectionAnchor() { ExtendSelection(false, 0, 0, false, 0); }
  void UpdateInfoPanel();

  // --- keyboard and mouse
  /// The column under client point (X, Y) in data row ARow's layout; null for none.
  TQvMultiGridCustomColumn* ColumnAtPoint(Integer ARow, Integer X, Integer Y);
  /// The column of the current row's layout under the header point; null for none.
  TQvMultiGridCustomColumn* HeaderColumnAtPoint(Integer X, Integer Y);
  /// Starts column sizing when (X, Y) lies on a header column's right border (3 pixels either side).
  bool ColumnSizingHitTest(Integer X, Integer Y, bool AStart = true);
  /// Resizes AColumn to ANewWidth, taking the change from its neighbour or the elastic column; no
  /// column becomes narrower than 3 pixels. False when a handler of the rebuild closed the form, with
  /// this grid.
  bool ResizeColumn(TQvMultiGridCustomColumn* AColumn, Integer ANewWidth, bool ASameLayoutOnly);
  /// Whether some column (shown or hidden) lies on a line above 0.
  bool HasSeveralLines() const;
  bool LineToggleAvailable();
  /// Where a click toggles the lines: the style image's 16-pixel strip under a custom style, else
  /// (0, 0, GapSize, RowHeight).
  TRect LineToggleRect() const;
  /// The line menu, filled: one radio item "n. část řádku" per line and "Celý řádek" (none when every
  /// column lies on line 0); clicking an item shows that line (or all).
  vcl::TPopupMenu* FillLinePopup();
  /// Pops the line menu up at client point (X, Y).
  void ShowLinePopup(Integer X, Integer Y);
  /// Toggles between all lines and line 0.
  bool ToggleLineDisplay() { return SetVisibleLine(FVisibleLine >= 0 ? -1 : 0); }

  // --- in-place editing (QvMultiGridEditing.cpp)
  /// The editor; null until the grid first needed one.
  TQvInplaceEdit* InplaceEdit() const noexcept { return FInplaceEdit; }
  /// The editor's text; empty without an editor.
  String InplaceEditText() const;
  /// Sets the editor's text when there is an editor.
  void SetInplaceEditText(const String& AValue);
  /// The index of the edited cell in its row's layout (-1: none).
  Integer InplaceCol() const noexcept { return FInplaceCol; }
  /// The layout of the edited row.
  Integer ActiveLayout();
  /// The layout of the edited row's active row; -1 while no row is edited or it has no active row.
  Integer EditedRowLayout() const;
  /// Edit mode on: the current row repaints and the editor is placed. False as UpdateEdit.
  bool ShowEditor();
  /// Edit mode off: the editor's text is taken (the editor is hidden even when that fails) and the
  /// cell left. False when the handlers run as the cell is left closed the form, with this grid.
  bool HideEditor();
  /// Places the editor over the current cell (nothing outside edit mode); a read-only column hides it.
  /// False when the column's handler run as the editor reads the cell closed the form, with this grid.
  bool UpdateEdit();
  /// Takes the editor's text as the grid's edit text.
  void UpdateText();
  /// Stores AValue as the edit text of AColumn; a different text marks the edit text modified.
  void SetEditText(TQvMultiGridCustomColumn* AColumn, const String& AValue);
  /// Writes a modified edit text into the selected column (which converts and validates it) while
  /// the dataset edits or inserts; the modified mark is cleared in every case. Errors of the
  /// column pass on. False when the field's handlers (OnValidate, OnChange) closed the form for
  /// good, with this grid, which then must touch nothing of itself.
  bool WriteEditText();
  /// The text the editor shows, into AText: the kept edit text after a focus loss suspended editing,
  /// else the selected column's text, read after its OnRefreshColumnText. False when that handler or
  /// the field's OnGetText closed the form for good, with this grid, which then must touch nothing of
  /// itself.
  bool GetEditText(String& AText);
  bool EditTextModified() const noexcept { return FEditTextModified; }
  /// Whether the selected cell may change now; when it may, the link is in edit mode and marked modified.
  bool CanEditModify();
  /// The column's verdict on AKey; a lookup column also wants the typed text to begin some pick-list item.
  bool CanEditAcceptKey(vcl::Char AKey);
  /// The ellipsis action: OnAllowUserAction may refuse; else the text is written and the column's
  /// UserAction runs. EAbort passes on; other errors are shown in a message box. Bracketed by the
  /// component area's profiler (the grid's name as class, "EditButtonClick" as method).
  void EditButtonClick();
  /// A roll column's suggestion drop-down, when the editor shows one, closes taking its choice.
  void CloseRollDropDown();
  /// The first visible, writable, non-empty column of the edited row's layout from AStart in the
  /// direction given; none: 0 and AWrap +1 (forwards) or -1 (backwards), else AWrap 0.
  Integer FindEditableColumn(bool AForward, Integer AStart, Integer& AWrap);
  /// Tab / Shift+Tab: the next or previous editable cell; past the record's last (first) one the
  /// next (previous) record's first (last) editable cell.
  void SelectNextCell(bool AForward);
  /// Whether Tab (AShift 0) or Shift+Tab (AShift 1) leaves the grid: at the first or last record
  /// (Tab at the last also only when no new record would be appended) and the cell move would wrap.
  bool IsTabAtDataEnd(Integer AShift);
  /// The cell cursor on the first editable column (or the one OnSelectFirstColumn names).
  void SetFirstColumn();
  /// Writes pending data, or cancels an untouched new record with goCancelOnExit.
  void FinalizeColumns();

  // --- delete, find and clipboard (QvMultiGridCommands.cpp)
  /// Deletes the marked records (one question, per-row confirmations answerable for all, a result
  /// with the count) or the current record after a question.
  void DoDelete();
  /// Posts pending edits and opens the host's find dialog over the grid (the dialog searches and
  /// sets LastFindingValueInGridSuccessful). Raises EQvDialogNotAvailable when the host supplies none.
  void FindValueInGrid();
  /// Copies the heading and the marked rows (or the current row) as tab-separated text, after the
  /// copy-rights check.
  void SaveSelectedRowsToClipboard();
  /// The heading line (captions, TAB-separated); AColumns gets the exported columns: visible ones
  /// with a field name, each field (roll columns: field and text field) once.
  String GetTitleForClipboard(std::vector<TQvMultiGridCustomColumn*>& AColumns);
  /// The text of the current record in AColumns, as the clipboard holds it.
  String GetRowForClipboard(const std::vector<TQvMultiGridCustomColumn*>& AColumns);
  /// The context the grid asks for rights: OnGetContext, else the grid's, its owner's, its data
  /// source's and its parents' context.
  vcl::IPtr<core::IQvContext> Context();
  /// A running mass delete's identity (the null GUID outside one).
  const vcl::TGUID& DeleteDlgIdent() const noexcept { return FDeleteDlgIdent; }

  // --- events
  core::TQvOnGetContextEvent OnGetContext;
  /// The decimal places a float cell may hold (Sender: the editor); the field's precision by default.
  TQvGetCellDecimalPlacesEvent OnGetCellDecimalPlaces;
  /// Bounds of typed numbers in float cells (checked while typing, with the cell's decimal places).
  TQvGetBoundaryValuesEvent OnGetBoundaryValues;
  vcl::TNotifyEvent OnLayoutsChange;
  vcl::TNotifyEvent OnLayoutsChanged;
  TQvOnCellChangeEvent OnCellChange;
  TQvGetLayoutIndexEvent OnLayoutIndexNeeded;
  TQvGetCellFontPropsEvent OnGetCellFontProps;
  TQvGetCellAlignmentEvent OnGetCellAlignment;
  TQvOnGetColumnReadOnlyEvent OnGetColumnReadOnly;
  TQvSelectFirstColumnEvent OnSelectFirstColumn;
  TQvGetBackgroundColorEvent OnGetBackgroundCellColor;
  TQvGetBackgroundColorEvent OnGetBackgroundColor;
  vcl::TNotifyEvent OnAfterDelete;
  virtual void DoAfterDelete() {
    if (OnAfterDelete) OnAfterDelete(this);
  }

  /// The read-only state a column gets from OnGetColumnReadOnly; EMultiGridNilColumn for null.
  bool GetColumnReadOnlyByEvent(TQvMultiGridCustomColumn* AColumn);

  // The columns' calls back (TQvMultiGridCustomColumn::SetParentComponent and its setters).
  void ColumnJoined(TQvMultiGridCustomColumn* AColumn);
  void ColumnLeft(TQvMultiGridCustomColumn* AColumn);
  void ColumnChanged(TQvMultiGridCustomColumn* AColumn);
  /// A column kept hidden (VisibleLine) is going: the grid forgets it.
  void HiddenColumnFreed(TQvMultiGridCustomColumn* AColumn);
  /// Rebuilds the layouts (skipped while loading, destroying or inside BeginLayout). False when a
  /// handler of the rebuild (OnLayoutsChange, OnLayoutsChanged, a sink) closed the form, with this grid.
  bool LayoutChanged();

 protected:
  void PaintWindow(vcl::IPaintDevice& ADevice) override;
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  /// Enter without goAlwaysShowEditor writes pending data and starts edit mode.
  void KeyPress(vcl::Char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  /// The wheel moves records unless the editor's roll drop-down is open or the grid is not in the
  /// active window (the wheel is then left unhandled).
  bool WheelMovesRecords();
  bool DoMouseWheelDown(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) override;

  // The link's handlers.
  friend class TQvGridLink;
  void LinkActive();
  void DataSetChanged();
  void DataSetScrolled(Integer ADistance);
  void EditingChanged();
  void FocusField(vcl::TField** AField);
  void RecordChanged(vcl::TField* AField);

 private:
  friend class TQvActiveRow;
  friend class TQvInplaceEdit;
  friend class TQvMultiGridCustomRollColumn;
  void WMScroll(vcl::TMessage& M);
  void WMGetDlgCode(vcl::TMessage& M);
  /// Over the client area the horizontal split while a column is sized or over a header border
  /// where sizing would start; else the inherited pointer.
  void WMSetCursor(vcl::TMessage& M);
  void WMEraseBkgnd(vcl::TMessage& M) { M.Result = 1; }
  void WMLButtonDown(vcl::TMessage& M);
  void WMLButtonUp(vcl::TMessage& M);
  void WMSetFocus(vcl::TMessage& M);
  void WMKillFocus(vcl::TMessage& M);
  void CMFontChanged(vcl::TMessage& M);
  void WMChar(vcl::TMessage& M);
  /// The styles were switched: the window is made again.
  void WMStylesSwitched(vcl::TMessage& M);
  void CMChildKey(vcl::TMessage& M);
  void CMExit(vcl::TMessage& M);
  void WMSetReadOnly(vcl::TMessage& M);
  void WMReleaseRowImages(vcl::TMessage& M);

  /// Builds the layouts from the columns. ALeaveCell: the current cell is left first (its pending
  /// text written); a text its column refuses passes on once the layouts stand. False when a
  /// handler run meanwhile closed the form, with this grid.
  bool RebuildLayouts(bool ALeaveCell = true);
  void CalculateRowCount();
  void UpdateDataRowCount();
  /// False when the handlers run as the cell is left closed the form, with this grid.
  bool SetRowIndex(Integer ARow);
  void RefreshRow(Integer ARow);
  /// The row and cell cursors after the link's record; false when the handlers run as the cell is
  /// left closed the form, with this grid.
  bool SyncRow();
  bool TryFocusGrid();
  bool CanEditShow();
  bool CanEditGrid();
  /// False when the handlers run as the cell is left, or as the editor reads the new one, closed the
  /// form, with this grid.
  bool ResetCell();
  /// Writes a pending text and closes the cell's drop-downs; false when the field's handlers closed
  /// the form meanwhile (nothing of the grid may be touched then).
  bool LeaveCell(bool AClearLast);
  static void CopyItemPointers(business::IQvDataItemList* AItems, vcl::TList* AList);
  /// Edit mode, after a click at (X, Y) in data row ARow: the cell cursor takes the clicked column
  /// (a read-only one leaves it where the cell logic puts it), typed text is written first and the
  /// editor is placed over the new cell. False when the field's or the column's handlers closed the
  /// form meanwhile.
  bool PlaceCellCursorAt(Integer ARow, Integer X, Integer Y);
  /// The layout of data row ARow (the default layout for a row without one).
  const std::vector<TQvMultiGridCustomColumn*>* RowLayout(Integer ARow);
  void DeleteMarked();
  void DeleteCurrent();
  /// The data dataset's question while a record of a mass delete is deleted.
  void ValidateDeleteForSelected(dynsql::TQvDataDataSet* ADataSet, const String& AMsg, bool& APerform);
  vcl::TDataSet* DataSet() const;
  /// Marks the items of AIDs (every item with AAll) through the data dataset's collection.
  /// ATyped (when given) asks for the identifiers instead of AIDs, each by its data type.
  Integer SelectRowsByIDs(const std::vector<String>& AIDs, bool AAll, core::TQvParameters* ATyped = nullptr);
  /// The walk of SelectRowsInCommonDataSet, AIDs (null or empty: none) the listed identifiers,
  /// compared exactly or, with AIgnoreCase (the identifiers of a text), letter case ignored as the
  /// collection's look-up does.
  Integer WalkAndMark(TQvHowToSelectCommonDataSet AHow, const std::vector<String>* AIDs, bool AIgnoreCase = false);
  /// The grid's dataset when it is an open data dataset with its collection; else null.
  dynsql::TQvDataDataSet* DataDataSet() const;
  /// The data item behind ABookmark of the data dataset; null when there is none.
  business::TQvDataItem* ItemOfBookmark(const vcl::TBookmark& ABookmark) const;
  /// The dataset is sequenced for the scroll bar: it says so itself.
  bool Sequenced() const;
  /// Runs AProc with the link's active record set to ARow (restored afterwards).
  template <class F>
  auto WithActiveRecord(Integer ARow, F&& AProc);

  // painting
  /// The grid's picture on the paint canvas: the rows, the header, the gap and image cells, the lines.
  void PaintGrid(vcl::IPaintDevice& ADevice);
  /// Renders data row ARow (or the header with ARow's layout) in its band of ADevice. These answer
  /// whether the grid is still there: a handler they run may close the form for good.
  [[nodiscard]] bool PaintBand(vcl::IPaintDevice& ADevice, Integer ARow, bool AHeader);
  [[nodiscard]] bool RenderRow(Integer ARow, bool AHeader, bool ACurrent);
  [[nodiscard]] bool DrawDataCell(vcl::TCanvas* ACanvas, TQvMultiGridCustomColumn* AColumn, Integer ARow, TRect ARect,
                                  bool AMarked, bool ACurrent);
  void DrawHeaderCell(vcl::TCanvas* ACanvas, TQvMultiGridCustomColumn* AColumn, bool AFirst, const TRect& ABand,
                      TRect ARect);
  /// A header cell under the style services: the style's header item (hot for the edited column),
  /// the caption single-line with an end ellipsis in the column's alignment, the lines at its
  /// bottom and right.
  void DrawStyledHeaderCell(vcl::TCanvas* ACanvas, TQvMultiGridCustomColumn* AColumn, bool AHot, TRect ARect);
  void PaintIndicatorCell(Integer AVisualRow);
  void DrawIndicator(TRect ARect, Integer AVisualRow, bool AMarked);
  void DrawFixedCell(TRect ARect, Integer AVisualRow);
  void PaintImageCell(Integer AVisualRow);
  void DrawLineToggle();
  /// Under a custom style, in a row's band: the "GridIndicators" image of the current row being
  /// inserted or of a marked row (the data grid's styled indicator images), centred in ARect; nothing
  /// for any other row.
  void DrawRowIndicatorImage(vcl::TCanvas* ACanvas, const TRect& ARect, bool AInserting, bool ACurrent, bool AMarked,
                             bool AFocused);
  /// Under a custom style, in the header's band: the line toggle's "GridsImages2020" image (0 every
  /// line shown, 1 one line) on a 16 x 16 square of the background colour, centred in the gap.
  void DrawLineToggleImage(vcl::TCanvas* ACanvas);
  void DrawEdgeLines(const TRect& ARect, Integer ARow, bool AHeader);
  void DrawFocusFrame();
  void ApplyAutoSizeWidths();
  void ClearMaxTextWidths();
  void LinePopupClick(vcl::TObject* Sender);
  void ImageListChange(vcl::TObject* Sender);

  std::vector<TQvGridEventCustomSink*> FSinks;
  Integer FDefaultLayout = 0;
  bool FReadOnly = false;
  Integer FLayoutSupressCount = 0;
  std::unique_ptr<TQvGridLink> FGridLink;
  TQvMultiGridOptions FOptions = DefaultMultiGridOptions;
  vcl::TBorderStyle FBorderStyle = vcl::bsNone;
  bool FCtl3D = true;
  Integer FDataRowCount = 1;
  Integer FRowCount = 0;
  Integer FRowHeight = 0;
  Integer FRowIndex = 0;
  Integer FGapSize = 12;
  std::vector<std::vector<TQvMultiGridCustomColumn*>> FLayouts;
  std::unique_ptr<TQvActiveRows> FActiveRows;
  TRect FPaintRect;
  Integer FInplaceCol = -1;
  Integer FInplaceRow = -1;
  Integer FWrapFlag = 0;
  bool FEditMode = false;
  bool FInserting = false;
  bool FRecordChanged = false;
  bool FClicking = false;
  std::vector<TQvMultiGridCustomColumn*> FColumns;
  vcl::TCanvas* FCanvas = nullptr;  ///< the paint canvas while painting
  TQvMultiGridCustomColumn* FLastSelectedColumn = nullptr;
  TQvMultiGridCustomColumn* FSelectedColumn = nullptr;
  Integer FOldRecordCount = 0;
  vcl::TCustomImageList* FImages = nullptr;
  /// Registered with FImages: a change of the list repaints.
  std::unique_ptr<vcl::TChangeLink> FImageChangeLink;
  String FImageFieldName;
  std::unique_ptr<TQvMultiGridBookmarkList> FBookmarks;
  Integer FAnchorRecNo = 0;
  vcl::TBookmark FAnchorBookmark;
  bool FLastSelection = false;
  Integer FLastShift = -1;
  Integer FBeginEndSelectedRowsChangeCounter = 0;
  Integer FSelectedRowsChangeCounter = 0;
  IQvGridInfoPanel* FInfoGridPanel = nullptr;
  vcl::TComponent* FInfoGridPanelComponent = nullptr;  ///< the panel as a component, told of its freeing
  Integer FVisibleLine = -1;
  std::vector<TQvMultiGridCustomColumn*> FHiddenColumns;
  Integer FHideLinesAfterEdit = -1;
  bool FEnableCalculateRowCount = true;
  bool FVisibleLineClick = false;
  bool FLastFindingValueInGridSuccessful = false;
  TQvGridState FGridState = gsNormal;
  TQvMultiGridCustomColumn* FSizingColumn = nullptr;
  Integer FSizingPos = 0;
  Integer FOriginalSize = 0;
  String FDefaultSetting;
  TQvMultiGridCustomColumn* FHintColumn = nullptr;
  Integer FDefaultTextHeightByFont = 0;
  Integer FLayoutRebuilds = 0;
  bool FDestroying = false;
  bool FResizing = false;
  std::unique_ptr<vcl::TCanvas> FPaintCanvas;
  std::unique_ptr<vcl::TPopupMenu> FVisibleLinePopupMenu;
  TQvInplaceEdit* FInplaceEdit = nullptr;
  /// Made on the first ellipsis action (shared: the type is complete only where it is made).
  std::shared_ptr<TQvComponentProfiling> FProfiling;
  String FEditText;
  bool FEditTextModified = false;
  bool FCanEditModify = true;
  bool FSuspendedEditMode = false;
  bool FInPlaceEditUpdating = false;
  vcl::TGUID FDeleteDlgIdent{};
  bool FCancelDeleteSelected = false;
  String FActualConfirmationObjectName;
  /// Shared: a row's question holds it while the form may be closed for good, with this grid.
  std::shared_ptr<qcl::TQvAutoConfirmationMaster> FDeleteAutoConfirmation;
};

}  // namespace businessui
