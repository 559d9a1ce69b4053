// The platform's data-aware grid: one grid row per record of its data link's window and one grid
// column per data-grid column, with an indicator column on the left and a title row on top. The
// columns (TColumn, TDBGridColumns) say which field a column shows and how; a property never set
// follows its default from the field or the grid. The multi-row selection is a TBookmarkList.
//
//   auto* grid = new qvcl::TQVclDBGrid(form);
//   grid->SetParent(form);
//   grid->SetDataSource(&source);          // default columns follow the dataset's fields
//   grid->Columns()->SetState(qvcl::csCustomized);
//   grid->Columns()->Items(0)->Title()->SetCaption(u"Název");
//
// Painting reads the records from the link's buffers by moving its active record, never the
// dataset's cursor, so one screen costs the same over ten records or a million. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Streams.h"
#include "controls/BookmarkList.h"
#include "controls/VclGrids.h"
#include "controls/VclInplaceEditList.h"
#include "datasets/DBLinks.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace qvcl {

/// Which properties of a column were set (bits).
using TColumnValues = vcl::Word;
constexpr TColumnValues cvColor = 1 << 0, cvWidth = 1 << 1, cvFont = 1 << 2, cvAlignment = 1 << 3,
                        cvReadOnly = 1 << 4, cvTitleColor = 1 << 5, cvTitleCaption = 1 << 6,
                        cvTitleAlignment = 1 << 7, cvTitleFont = 1 << 8, cvImeMode = 1 << 9, cvImeName = 1 << 10;
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
enum TDBGridColumnsState { csDefault, csCustomized };

class TColumn;
class TDBGridColumns;
class TQVclCustomDBGrid;

/// The title of a column: caption, alignment, colour and font, each following its default until set.
/// A column makes its title, and a title its font, on first use: a column nobody customised holds
/// neither, so a grid of many columns costs little more than its columns.
class TColumnTitle : public vcl::TObject {
  VCL_CLASS(TColumnTitle, vcl::TObject)
 public:
  explicit TColumnTitle(TColumn* AColumn);
  ~TColumnTitle() override;
  TColumn* Column() const noexcept { return FColumn; }
  /// The field's DisplayName, else the column's FieldName, until set.
  String Caption() const;
  /// Sets the caption; for a default column of an active grid, the field's DisplayLabel instead.
  void SetCaption(StringView AValue);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment AValue);
  /// The grid's FixedColor (clBtnFace without a grid) until set.
  TColor Color() const;
  void SetColor(TColor AValue);
  /// The grid's title font until set: the title's own font, made on first use and filled from the
  /// default on every read while not set; changing it sets it.
  vcl::TFont* Font();
  void SetFont(const vcl::TFont& AValue);
  /// Copies the properties ASource's column has set.
  void Assign(const TColumnTitle& ASource);
  /// Clears the four title flags and the caption.
  void RestoreDefaults();
  String DefaultCaption() const;

 private:
  friend class TColumn;
  friend class TDBGridColumns;
  void FontChanged(vcl::TObject*);
  /// The title's own font, made with its change handler.
  vcl::TFont& OwnFont();
  TColumn* FColumn;
  String FCaption;
  std::unique_ptr<vcl::TFont> FFont;  // made on first use
  TColor FColor = vcl::clBtnFace;
  TAlignment FAlignment = taLeftJustify;
  bool FFilling = false;
};

/// One column of a data grid.
class TColumn : public vcl::TObject {
  VCL_CLASS(TColumn, vcl::TObject)
 public:
  /// A stored column appended to ACollection (null: none).
  explicit TColumn(TDBGridColumns* ACollection = nullptr);
  ~TColumn() override;

  TDBGridColumns* Collection() const noexcept { return FCollection; }
  Integer Index() const;
  /// Moves the column to AValue within its collection. A default column of an active grid moves its
  /// field to the place of the field shown at AValue, so the layout built from the fields keeps it.
  /// A stored column takes its member columns along in their order: towards the front it lands at
  /// AValue, towards the back its last member does; a place within its own members is no move.
  void SetIndex(Integer AValue);
  /// The grid of the owning collection.
  TQVclCustomDBGrid* Grid() const;
  /// The field shown, looked up by FieldName on first use when the grid's dataset has it.
  vcl::TField* Field();
  void SetField(vcl::TField* AValue);
  const String& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(StringView AValue);
  TColumnValues AssignedValues() const noexcept { return FAssignedValues; }

  TAlignment Alignment();
  void SetAlignment(TAlignment AValue);
  TColor Color();
  void SetColor(TColor AValue);
  /// -1 while the column is not showing.
  Integer Width();
  /// For a default column of a grid with a window, the field's DisplayWidth follows: the width less
  /// 4 pixels in widths of the character "0" of the column font.
  void SetWidth(Integer AValue);
  /// The assigned width or the default, whatever the visibility.
  Integer RealWidth() { return (FAssignedValues & cvWidth) ? FWidth : DefaultWidth(); }
  bool ReadOnly();
  void SetReadOnly(bool AValue);
  /// The grid's font until set (a default font without a grid): the column's own font, made on
  /// first use and filled from the default on every read while not set; changing it sets it.
  vcl::TFont* Font();
  void SetFont(const vcl::TFont& AValue);
  /// The column's own flag, and false while its parent column is not visible.
  bool Visible() const noexcept;
  void SetVisible(bool AValue);
  /// Whether the column takes a grid column: visible, not expanded, and every ancestor column
  /// expanded (an expanded structured column shows its member columns instead of itself).
  bool Showing() const noexcept;
  TColumnButtonStyle ButtonStyle() const noexcept { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyle AValue);
  /// The menu a right click on the column's cells shows (not owned; forgotten when it is freed).
  vcl::TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
  void SetPopupMenu(vcl::TPopupMenu* AValue);
  vcl::Cardinal DropDownRows() const noexcept { return FDropDownRows; }
  void SetDropDownRows(vcl::Cardinal AValue) { FDropDownRows = AValue; }
  /// The flag, for an expandable column only.
  bool Expanded() const noexcept;
  /// Stores the flag and re-lays the grid. When the grid's current column stops showing, the
  /// current column moves to the next showing one: rightwards on expanding, leftwards on
  /// collapsing. Nothing on no change, nor while the grid's current data column is negative.
  void SetExpanded(bool AValue);
  /// The nearest column before this one whose field is the parent field of this column's field;
  /// null without field, parent field or collection.
  TColumn* ParentColumn() const noexcept;
  /// The number of ancestor columns.
  Integer Depth() const noexcept;
  /// Whether the field is structured (ftADT, ftArray): the column can show its members instead.
  bool Expandable() const noexcept;
  /// The pick list (made on first use).
  vcl::TStrings* PickList();
  bool HasPickList() const noexcept { return FPickList && FPickList->Count() > 0; }
  /// The title (made on first use).
  TColumnTitle* Title() const;
  /// False only for the default columns a grid builds from its dataset.
  bool Stored() const noexcept { return FStored; }

  TAlignment DefaultAlignment();
  TColor DefaultColor();
  Integer DefaultWidth();
  bool DefaultReadOnly();

  /// Copies ASource: its field name, the properties it has set, its title and the plain properties.
  /// A descendant also copies what it adds.
  virtual void Assign(TColumn& ASource);
  /// Forgets every set property.
  void RestoreDefaults();

 private:
  friend class TDBGridColumns;
  friend class TQVclCustomDBGrid;
  friend class TColumnTitle;
  void Changed(bool AAllItems = false);
  void FontChanged(vcl::TObject*);
  /// The column's own font, made with its change handler.
  vcl::TFont& OwnFont();
  /// The font the column's cells show, read without making the column's own font.
  const vcl::TFont& FontInUse() const;
  /// The font the column's title shows, read without making the title or its font.
  const vcl::TFont& TitleFontInUse() const;
  /// The title's caption, read without making the title, and the caption it follows until set.
  String TitleCaption() const;
  String DefaultTitleCaption() const;
  /// Moves the run of ACount columns starting at this one so that it starts at AValue.
  void MoveTo(Integer AValue, Integer ACount = 1);
  /// Whether AColumn is this column's parent column or an ancestor of it.
  bool IsMemberOf(const TColumn* AColumn) const noexcept;
  /// Links AValue (a field being destroyed counts as none) and has the grid hear when it goes, so
  /// the column never keeps a freed field.
  void LinkField(vcl::TField* AValue);

  TDBGridColumns* FCollection = nullptr;
  vcl::TField* FField = nullptr;
  String FFieldName;
  TColor FColor = vcl::clWindow;
  Integer FWidth = 64;
  mutable std::unique_ptr<TColumnTitle> FTitle;  // made on first use
  std::unique_ptr<vcl::TFont> FFont;               // made on first use
  std::unique_ptr<vcl::TStringList> FPickList;
  vcl::TPopupMenu* FPopupMenu = nullptr;
  vcl::Cardinal FDropDownRows = 7;
  TColumnButtonStyle FButtonStyle = cbsAuto;
  TAlignment FAlignment = taLeftJustify;
  bool FReadOnly = false;
  TColumnValues FAssignedValues = 0;
  bool FVisible = true;
  bool FExpanded = true;
  bool FStored = true;
  bool FFillingFont = false;
};

/// The columns of a data grid (owning).
class TDBGridColumns : public vcl::TObject {
  VCL_CLASS(TDBGridColumns, vcl::TObject)
 public:
  explicit TDBGridColumns(TQVclCustomDBGrid* AGrid);
  ~TDBGridColumns() override;
  TQVclCustomDBGrid* Grid() const noexcept { return FGrid; }
  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// Raises EListError "List index out of bounds (%d)" outside.
  TColumn* Items(Integer AIndex) const;
  /// Whether AColumn is still one of these columns (a handler may have taken it away).
  bool Holds(const TColumn* AColumn) const;
  /// A new stored column at the end.
  TColumn* Add();
  /// A default column (not stored) at the end, for the grid's layout.
  TColumn* AddDefaultColumn();
  void Clear();
  /// Frees the column at AIndex.
  void Delete(Integer AIndex);
  /// csCustomized when the first column is stored.
  TDBGridColumnsState State() const;
  /// csCustomized rebuilds stored columns from the dataset's fields; csDefault empties.
  void SetState(TDBGridColumnsState AValue);
  /// Every column forgets its set properties.
  void RestoreDefaults();
  /// One stored column per field of the grid's dataset, in field order.
  void RebuildColumns();
  /// Copies AColumns item by item.
  void Assign(TDBGridColumns& AColumns);
  /// The columns alone in the class library's binary component stream form (a wrapper object with
  /// one collection property "Columns"); each property only when it was set.
  void SaveToStream(vcl::TStream& S);
  /// Reads a stream of SaveToStream into a fresh collection and then assigns it to this one (the
  /// columns made are of this collection's own kind, NewColumn), so a malformed stream (EReadError)
  /// leaves the columns as they were. A stream of more than MaxStreamedColumns
  /// columns is malformed too.
  void LoadFromStream(vcl::TStream& S);
  /// The most columns a stream may carry (this one's or the grid's stored form): far more than any
  /// form shows, few enough that a runaway or hostile stream cannot take more than a few megabytes.
  static constexpr Integer MaxStreamedColumns = 65536;
  void SaveToFile(StringView AFileName);
  void LoadFromFile(StringView AFileName);
  void BeginUpdate() noexcept { ++FUpdateCount; }
  void EndUpdate();

 protected:
  /// A new column of this collection's kind, added at the end.
  virtual TColumn* NewColumn() { return new TColumn(this); }

 private:
  friend class TColumn;
  /// Enters the columns', titles' and data grid's stored form in the component stream's
  /// registries; runs once.
  static void RegisterStoredForm();
  void Update(TColumn* AItem);
  void Added(TColumn* AItem);
  void Removed(TColumn* AItem);
  TQVclCustomDBGrid* FGrid;
  std::vector<TColumn*> FItems;  // owned
  Integer FUpdateCount = 0;
  bool FChangedWhileUpdating = false;
};

/// The grid's link to its dataset: the field map (per data column the field's index) and the
/// notifications the grid reacts to.
class TGridDataLink : public vcl::TDataLink {
  VCL_CLASS(TGridDataLink, vcl::TDataLink)
 public:
  explicit TGridDataLink(TQVclCustomDBGrid* AGrid) : FGrid(AGrid) {}
  /// Maps the next data column to AFieldName: a sparse map stores -1 for an unknown name, a dense
  /// one raises the dataset's field-not-found error.
  bool AddMapping(StringView AFieldName);
  void ClearMapping();
  Integer FieldCount() const noexcept { return static_cast<Integer>(FFieldMap.size()); }
  /// The field of data column I; null outside or unmapped.
  vcl::TField* Fields(Integer I) const;
  bool DefaultFields() const;
  bool SparseMap() const noexcept { return FSparseMap; }
  void SetSparseMap(bool AValue) noexcept { FSparseMap = AValue; }
  void Modified() noexcept { FModified = true; }
  bool IsModified() const noexcept { return FModified; }
  /// With a pending edit the record is read again into the editor; else the dataset cancels.
  void Reset();
  TQVclCustomDBGrid* Grid() const noexcept { return FGrid; }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer ADistance) override;
  void EditingChanged() override;
  /// The grid selects the column of *AField; when it shows the field and takes the focus, *AField
  /// becomes null (handled) and the editor shows.
  void FocusControl(vcl::TField** AField) override;
  void LayoutChanged() override;
  void RecordChanged(vcl::TField* AField) override;
  void UpdateData() override;

 private:
  friend class TQVclCustomDBGrid;
  TQVclCustomDBGrid* FGrid;
  std::vector<Integer> FFieldMap;
  bool FModified = false;
  bool FInUpdateData = false;
  bool FSparseMap = false;
};

/// Options of the data grid (bits).
using TDBGridOptions = vcl::Cardinal;
constexpr TDBGridOptions dgEditing = 1u << 0, dgAlwaysShowEditor = 1u << 1, dgTitles = 1u << 2,
                         dgIndicator = 1u << 3, dgColumnResize = 1u << 4, dgColLines = 1u << 5,
                         dgRowLines = 1u << 6, dgTabs = 1u << 7, dgRowSelect = 1u << 8,
                         dgAlwaysShowSelection = 1u << 9, dgConfirmDelete = 1u << 10, dgCancelOnExit = 1u << 11,
                         dgMultiSelect = 1u << 12, dgTitleClick = 1u << 13, dgTitleHotTrack = 1u << 14,
                         dgDisableColumnEditing = 1u << 15, dgDisableSorting = 1u << 16;
constexpr TDBGridOptions DefaultDBGridOptions = 27901;

using TDBGridClickEvent = vcl::TMethod<void(TColumn* Column)>;
using TDrawColumnCellEvent =
    vcl::TMethod<void(vcl::TObject* Sender, const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State)>;
using TDrawDataCellEvent =
    vcl::TMethod<void(vcl::TObject* Sender, const TRect& Rect, vcl::TField* Field, TGridDrawState State)>;

/// The data-aware grid.
/// The drop-down list of a lookup cell: the texts of the lookup dataset's result field, each with
/// the key value of its record.
/// The keys of a list filled from a lookup dataset, one per item: the data grid's and the
/// multi-grid's lookup lists keep them.
class TLookupListKeys {
 public:
  /// Lists every record of ADataSet into AItems (emptied first): the text of AListField, the value
  /// of AKeyFields (";"-separated; several give a Variant array) as its key. The dataset ends where
  /// it was; an unknown field name raises the dataset's field-not-found error and leaves the list empty.
  void Fill(vcl::TStrings* AItems, vcl::TDataSet* ADataSet, const String& AKeyFields, const String& AListField);
  /// Empties AItems and the keys.
  void Clear(vcl::TStrings* AItems);
  /// The key of item AIndex; Null out of range.
  vcl::Variant KeyOf(Integer AIndex) const;
  /// The first item whose key equals AValue (a key of several fields: every part equal); -1 when
  /// none or AValue is Null.
  Integer IndexOf(const vcl::Variant& AValue) const;
  /// The value of the fields AKeyFields (";"-separated) of ADataSet's current record: one field's
  /// value, or a Variant array of several.
  static vcl::Variant CurrentKey(const vcl::TDataSet& ADataSet, const String& AKeyFields);

 private:
  std::vector<vcl::Variant> FKeys;
};

/// The data grid's lookup list: the records of a lookup field's lookup dataset.
class TDBGridLookupList : public TPopupListbox {
  VCL_CLASS(TDBGridLookupList, TPopupListbox)
 public:
  explicit TDBGridLookupList(TQVclInplaceEditList* AEditor) : TPopupListbox(AEditor) {}
  /// Lists every record of ADataSet (TLookupListKeys::Fill).
  void Fill(vcl::TDataSet* ADataSet, const String& AKeyFields, const String& AListField) {
    FKeys.Fill(Items(), ADataSet, AKeyFields, AListField);
  }
  /// Empties the list.
  void ClearKeys() { FKeys.Clear(Items()); }
  /// The key of the selected item; Null when none is selected.
  vcl::Variant KeyValue() const { return FKeys.KeyOf(ItemIndex()); }
  /// Selects the first item whose key equals AValue; none when there is no such item.
  void SetKeyValue(const vcl::Variant& AValue) { SetItemIndex(FKeys.IndexOf(AValue)); }

 private:
  TLookupListKeys FKeys;
};

/// The data grid's in-place editor: the pick-list editor that also drops down the records of a
/// lookup field's lookup dataset and writes the chosen record's key into the key field.
class TDBGridInplaceEdit : public TQVclInplaceEditList {
  VCL_CLASS(TDBGridInplaceEdit, TQVclInplaceEditList)
 public:
  explicit TDBGridInplaceEdit(vcl::TComponent* AOwner = nullptr);
  ~TDBGridInplaceEdit() override;

  /// The lookup list (null before the first lookup cell).
  TDBGridLookupList* DataList() const noexcept { return FDataList; }
  /// Whether the current cell edits a lookup field through the lookup list (set by the grid).
  bool UseDataList() const noexcept { return FUseDataList; }
  void SetUseDataList(bool AValue) noexcept { FUseDataList = AValue; }
  /// The source over the lookup dataset while the lookup list is down (no dataset otherwise).
  vcl::TDataSource* LookupSource() const noexcept { return FLookupSource.get(); }

  /// The inherited refill; a lookup cell makes the lookup list the active list.
  void RefillEditorContents() override;
  /// Fills the list of the cell (the lookup records, or the column's pick list), then opens it.
  void DropDown() override;
  /// Closes the list. With AAccept the lookup list's chosen key goes into the key field (when it can
  /// be edited); the pick list behaves as the base editor's.
  void CloseUp(bool AAccept) override;

 private:
  TQVclCustomDBGrid* DBGrid() const;

  TDBGridLookupList* FDataList = nullptr;  // owned by the editor
  bool FUseDataList = false;
  std::unique_ptr<vcl::TDataSource> FLookupSource;
};

class TQVclCustomDBGrid : public TQVclCustomGrid {
  VCL_CLASS(TQVclCustomDBGrid, TQVclCustomGrid)
  VCL_MESSAGE_HANDLERS(TQVclCustomDBGrid, TQVclCustomGrid, {vcl::WM_VSCROLL, &TQVclCustomDBGrid::WMVScroll},
                       {vcl::WM_SIZE, &TQVclCustomDBGrid::WMSize}, {vcl::CM_EXIT, &TQVclCustomDBGrid::CMExit},
                       {vcl::CM_FONTCHANGED, &TQVclCustomDBGrid::CMFontChanged},
                       {vcl::CM_PARENTFONTCHANGED, &TQVclCustomDBGrid::CMParentFontChanged},
                       {TQVclCustomDBGrid::CM_DEFERLAYOUT, &TQVclCustomDBGrid::CMDeferLayout})
 public:
  /// Two rows and two columns until laid out; an indicator column of 17 pixels; the default options.
  explicit TQVclCustomDBGrid(vcl::TComponent* AOwner = nullptr);
  ~TQVclCustomDBGrid() override;

  vcl::TDataSource* DataSource() const { return FDataLink->DataSource(); }
  /// Raises EDatabaseError "Operation not allowed on a unidirectional dataset" for such a dataset and
  /// keeps the old source; a new source clears the selection.
  void SetDataSource(vcl::TDataSource* AValue);
  TGridDataLink* DataLink() const noexcept { return FDataLink.get(); }
  TDBGridColumns* Columns() const noexcept { return FColumns.get(); }
  /// Copies AValue into the grid's own columns.
  void SetColumns(TDBGridColumns& AValue) { FColumns->Assign(AValue); }
  TDBGridOptions Options() const noexcept { return FDBOptions; }
  /// dgRowSelect takes dgEditing and dgAlwaysShowEditor out; switching dgMultiSelect off clears the
  /// selection; a change of a layout option re-lays the grid.
  void SetOptions(TDBGridOptions AValue);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue);
  /// A change of the title font (not by the grid itself) switches ParentFont off and, with
  /// dgTitles, re-lays the grid.
  vcl::TFont* TitleFont() const noexcept { return FTitleFont.get(); }
  void SetTitleFont(const vcl::TFont& AValue) { FTitleFont->Assign(AValue); }
  /// Scales the grid by M/D (nothing when M equals D): the indicator column, the base grid's
  /// extents, bounds and font, then the widths, fonts and title fonts the columns were given and
  /// the title font (the grid's font stays as it is); one layout follows.
  void ChangeScale(Integer M, Integer D) override;
  /// The data link's handling first (actions on the data source), then the control's.
  bool ExecuteAction(vcl::TBasicAction* AAction) override;
  bool UpdateAction(vcl::TBasicAction* AAction) override;
  Integer VerticalRowPadding() const noexcept { return FVerticalRowPadding; }
  /// Values below 3 become 3; used by the next layout.
  void SetVerticalRowPadding(Integer AValue) noexcept { FVerticalRowPadding = std::max<Integer>(AValue, 3); }
  Integer FieldCount() const { return FDataLink->FieldCount(); }
  vcl::TField* Fields(Integer AIndex) const { return FDataLink->Fields(AIndex); }
  /// The data column of the current grid column.
  Integer SelectedIndex() const noexcept { return Col() - FIndicatorOffset; }
  void SetSelectedIndex(Integer AValue);
  vcl::TField* SelectedField();
  void SetSelectedField(vcl::TField* AValue);
  TBookmarkList* SelectedRows() const noexcept { return FBookmarks.get(); }
  Integer IndicatorOffset() const noexcept { return FIndicatorOffset; }
  Integer TitleOffset() const noexcept { return FTitleOffset; }
  bool DefaultDrawing() const noexcept { return FDBDefaultDrawing; }
  void SetDefaultDrawing(bool AValue);
  bool ValidFieldIndex(Integer AFieldIndex) const { return Fields(AFieldIndex) != nullptr; }
  bool GetIsColumnFixed(Integer AColumnIndex) const noexcept { return AColumnIndex + FIndicatorOffset < FixedCols(); }
  /// The visible columns in order.
  const std::vector<TColumn*>& VisibleColumns() const noexcept { return FVisibleColumns; }
  /// The title rectangle of AColumn in title row ARow: the title of AMasterCol, the column's
  /// ancestor at that row's depth (the column itself at its own depth; null above it, when the
  /// cell's own rectangle is returned). It spans every showing column under the master and, for a
  /// column whose own title row is above the last one, reaches down to the last title row.
  TRect TitleCellRect(TColumn* AColumn, Integer ARow, TColumn*& AMasterCol);
  /// The rectangle data column AIndex's title caption takes in the title cell ARect, as the cell's
  /// painting puts it (TitleTextRect); ARect for an index outside the columns.
  TRect GetTitleTextRect(Integer AIndex, const TRect& ARect, TGridDrawState AState);
  /// Where the caption of AMaster's title goes in ARect, measured in the canvas's font: by the
  /// title's alignment, a blank's width from the left (one pixel more while pressed), 3 pixels from
  /// the right or centred; with gdSortMarker the right kSortMarkerRoom pixels stay free. Cut to them.
  TRect TitleTextRect(TColumn* AMaster, const TRect& ARect, TGridDrawState AState);
  /// Whether the client point X, Y lies on the expand button of a title (the rightmost pixels of
  /// the title of an expandable master column); AMasterCol is that column.
  bool IsOnExpandButton(Integer X, Integer Y, TColumn*& AMasterCol);
  /// The width of the expand button of a structured column's title and the least height of its
  /// title row: the system's horizontal scroll-arrow size.
  static constexpr Integer kExpandButtonSize = 17;

  /// The field's display text (empty without field), or the message of the error it raised.
  String GetFieldText(vcl::TField* AField);
  /// Text drawing of the data grid: fills ARect with the brush, then the text at ADX, ADY by the alignment.
  static void WriteCellText(vcl::TCanvas& ACanvas, TRect ARect, Integer ADX, Integer ADY, StringView AText,
                            TAlignment AAlignment, Integer ARightLimit);
  void DefaultDrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State);
  /// The default painting of a data cell for OnDrawDataCell handlers: Field's display text (empty
  /// without a field) by the field's alignment, in the canvas's brush and font, a blank's width
  /// plus 2 from the left and 2 from the top, cut at the client area less the horizontal inset.
  void DefaultDrawDataCell(const TRect& Rect, vcl::TField* Field, TGridDrawState State);

  // Layout bracket for callers: changes inside lay the grid out once at the end.
  void BeginLayout();
  void EndLayout();
  /// EndLayout without the layout.
  void AbandonLayout();
  bool TryLockLayout();
  void BeginDBUpdate() noexcept { ++FUpdateLock; }
  void EndDBUpdate() noexcept {
    if (FUpdateLock > 0) --FUpdateLock;
  }
  /// Lays the grid out now unless a layout level is held (then at its end).
  virtual void LayoutChanged();
  /// The message the grid posts to itself to lay out later (PostDeferredLayout).
  static constexpr vcl::Cardinal CM_DEFERLAYOUT = vcl::WM_USER + 100;
  /// Whether a deferred layout is waiting in the message queue.
  bool LayoutDeferred() const noexcept { return FLayoutPosted; }
  /// On removal of a field a column shows, the columns drop it: the grid lays out at once, or
  /// through the posted message while the dataset's controls are disabled or it is going away.
  /// On removal of the data source the grid leaves it; of a popup menu, the columns forget it.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// Whether AField may be edited through the grid: not for a read-only grid, link or selected
  /// column, nor for a field that cannot be modified or whose type has no text form (binary,
  /// blob, object and dataset fields) unless it has an OnSetText handler. Otherwise the dataset is
  /// put into edit mode; true when the link then edits (and the link is marked modified).
  bool CanEditModifyField(vcl::TField* AField);
  /// Shows the nested dataset of AColumn's dataset field in a grid of its own in a floating window
  /// at screen point X, Y (the lowest Integer: the current cell's corner); a popup grid already
  /// showing that dataset is brought up instead. Nothing for another column. Returns the popup grid
  /// (null when none). Popup grids are owned by this grid and freed when its link opens or closes.
  TQVclCustomDBGrid* ShowPopupEditor(TColumn* AColumn, Integer X = kNoPosition, Integer Y = kNoPosition);
  static constexpr Integer kNoPosition = -2147483647 - 1;
  /// Whether this grid is the popup grid of another grid's dataset field.
  bool IsPopupGrid() const noexcept { return FIsPopupGrid; }

  vcl::TNotifyEvent OnColEnter;
  vcl::TNotifyEvent OnColExit;
  TDrawColumnCellEvent OnDrawColumnCell;
  /// Asked for every data cell of a grid whose columns are the default ones (not customised),
  /// before OnDrawColumnCell, with the cell's field (null for a column without one).
  TDrawDataCellEvent OnDrawDataCell;
  TDBGridClickEvent OnCellClick;
  TDBGridClickEvent OnTitleClick;
  TMovedEvent OnColumnMoved;
  vcl::TNotifyEvent OnEditButtonClick;

 protected:
  friend class TGridDataLink;
  friend class TBookmarkList;
  friend class TDBGridColumns;
  friend class TColumn;
  friend class TColumnTitle;
  friend class TDBGridInplaceEdit;

  void CreateWnd() override;
  /// The move of the dataset that takes the cursor to the record shown ARows rows below the current
  /// row (above when negative), as a click on that row does. A new record left untouched vanishes
  /// with any move (the dataset cancels it first): the rows below it come up by one, and one
  /// appended at the end leaves the cursor on the row above it. The move may so come to 0, which
  /// still cancels the record.
  Integer MoveToRow(Integer ARows);
  // Hooks of the base grid.
  Integer CalcTextColWidth(Integer ATextLength, StringView ACaption, vcl::TObject* AColumnObj) override;
  TQVclInplaceEdit* CreateEditor() override;
  bool MayShowEditor() override;
  void DoDrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState, TQvSortState ASortState) override;
  TColor GetInternalColor() override;
  void SelectionFocusChanged(bool AFocused) override;
  bool EditorAcceptsKey(vcl::Char Key) override;
  bool CanEditModify() override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  Integer GetEditLimit() override;
  /// esEllipsis for a column with an ellipsis button, esSimple for one without button. With the
  /// automatic button: esPickList for an editable lookup field (through the lookup list) or a
  /// column with a pick list, esEllipsis for a dataset or reference field, esSimple else.
  TEditStyle CellEditorStyle(Integer ACol, Integer ARow) override;
  /// OnEditButtonClick when assigned, else ShowPopupEditor of the selected column.
  virtual void EditButtonClick();
  /// A new, empty grid of this grid's kind for ShowPopupEditor.
  virtual TQVclCustomDBGrid* CreatePopupGrid(vcl::TComponent* AOwner) { return new TQVclCustomDBGrid(AOwner); }
  /// Frees the popup grids this grid owns.
  void FreePopupGrids();
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void ColWidthsChanged() override;
  void TopLeftChanged() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(vcl::TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState Shift, TPoint MousePos) override;
  /// Timed scrolling while selecting: up and down move the dataset by a record beyond the rows
  /// shown (the link's window follows); the base grid scrolls the rest.
  void AutoScrollStep(vcl::Byte Direction) override;

  // Operations of the data grid, neutral here, for the platform's grids built on it.
  virtual TAlignment ColumnAlignment(Integer ACol);
  virtual String GetCellText(Integer ARow, Integer ACol);
  virtual void BuildFieldMap();
  virtual String GetFieldDisplayText(vcl::TField* AField) { return AField->DisplayText(); }
  virtual bool IsCellHighlighted(Integer ACol, Integer ARow, const String& AValue, TGridDrawState AState);
  virtual void LinkActive(bool AValue);
  virtual void Scroll(Integer Distance);
  virtual void ApplyColumnLayout();
  /// Whether the grid is still there afterwards: the scroll bar that comes or goes changes the
  /// client area, and the OnResize it runs may close the form for good.
  [[nodiscard]] virtual bool UpdateScrollBar();
  Integer GetIndicatorOffset() const noexcept { return FIndicatorOffset; }
  virtual bool ActiveRowSelected() { return false; }
  /// Whether grid row ARow shows a selected record.
  bool RowSelected(Integer ARow);
  /// -1 none, 0 current, 1 editing, 2 inserting, 3 selected, 4 selected and current.
  virtual void GetIndicatorState(Integer ARow, TRect& ARect, Integer& AIndicator) {}
  virtual void DrawIndicatorImage(const TRect& ARect, Integer AImage, Integer ALeft);
  virtual void AfterDrawIndicator(const TRect& ARect) {}
  virtual bool KeepsEditorText() { return false; }
  /// Draws a title's caption AText clipped to ARect, starting at (AX, AY); the brush is clear.
  virtual void DrawTitleText(vcl::TCanvas& ACanvas, const TRect& ARect, Integer AX, Integer AY, const String& AText) {
    ACanvas.TextRect(ARect, AX, AY, AText);
  }
  virtual TColor GetTitleFontColor(TColumn* Column) { return vcl::clDefault; }
  virtual TColor GetTitleColor(TColumn* Column) { return vcl::clBtnFace; }
  virtual Integer GetMinTitleHeight() { return 0; }
  virtual Integer GetMinRowHeight() { return DefaultRowHeight(); }
  virtual void CellClick(TColumn* Column);
  virtual void TitleClick(TColumn* Column);
  virtual void ColEnter();
  virtual void ColExit();
  virtual void DrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State);
  /// OnDrawDataCell; asked with default columns only, before DrawColumnCell.
  virtual void DrawDataCell(const TRect& Rect, vcl::TField* Field, TGridDrawState State);
  /// The hook before the cell-drawing event; empty here.
  virtual void DoDrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {}
  /// Whether DoDrawColumnCell paints every data cell whole (background and text), so that the
  /// default text written before it would only be painted over; False here.
  virtual bool ColumnCellPaintsWholeCell() { return false; }
  /// Asks before records are deleted; here always yes (a grid on real windows asks the user).
  virtual bool ConfirmDelete(StringView AQuestion) { return true; }

  /// For a descendant's constructor: its own (still empty) column collection and data link in place
  /// of the base's.
  void ReplaceColumnsAndLink(std::unique_ptr<TDBGridColumns> AColumns, std::unique_ptr<TGridDataLink> ALink);

  void PerformLayout();
  /// After a layout: an editor whose cell shows another field now hands its text to its own field and
  /// shows the cell's.
  void EditorFollowsItsCell();
  void RecalcRowCount();
  void UpdateActive();
  void DataChanged();
  void RecordChanged(vcl::TField* AField);
  void UpdateData();
  void EditingChanged();
  void InvalidateEditor();
  /// Takes the focus as a press does; false when a handler of the focus change freed the grid.
  bool AcquireFocus();
  /// Moves to data column ADataCol (grid column + indicator), skipping columns of no width (hidden
  /// or narrowed to nothing) in direction ADirection.
  void GoToColumn(Integer ADataCol, Integer ADirection);
  /// Whether Tab stops at grid column AGridCol: a tab stop the user can see.
  bool TabLandsOn(Integer AGridCol);
  /// The shown data column nearest to ADataCol, looking forward first; -1 when none is shown.
  Integer ShownColumnNear(Integer ADataCol) const;
  TColumn* ColumnOf(Integer AGridCol) const;

  void WMVScroll(vcl::TMessage& M);
  void WMSize(vcl::TMessage& M);
  void CMExit(vcl::TMessage& M);
  void CMFontChanged(vcl::TMessage& M);
  /// With ParentFont the title font follows the new font too (ParentFont stays on); the grid re-lays.
  void CMParentFontChanged(vcl::TMessage& M);
  /// Lays out when the layout lock can be taken, else posts again (a held layout level lays out at
  /// its end anyway); nothing when a layout ran since the message was posted.
  void CMDeferLayout(vcl::TMessage& M);
  /// Posts CM_DEFERLAYOUT (once while one waits, and only with a window) and gives up the layout
  /// level the caller holds without laying out.
  void PostDeferredLayout();

 private:
  /// The rows a page holds: those shown whole, at least one (a grid lower than one row still pages
  /// record by record).
  Integer RowsPerPage();
  void ClearSelection();
  /// ClearSelection, answering whether the grid is still there: the selection's OnChange may close
  /// the form.
  [[nodiscard]] bool ClearSelectionSurvives();
  /// Whether the current column is shown: a hidden one (every column hidden) is not edited.
  bool CurrentColumnShown() const;
  /// Whether the dataset shows structured fields as objects (nested titles).
  bool ShowsObjects() const;
  void DoSelection(bool ASelect, Integer ADirection);
  /// One record down, as Down and Tab past the last column take the user: a record inserted and
  /// left untouched is cancelled amid the data and stays at its end; otherwise the move (extending
  /// a Shift selection with ASelect). At the end of the data a grid that edits appends a record
  /// (not while a selection is extended).
  void NextRow(bool ASelect);
  /// One record up, as Up and Shift+Tab before the first column take the user: a record appended
  /// and left untouched is cancelled; otherwise the move.
  void StepToPriorRow(bool ASelect);
  void FillPickList(Integer ACol, Integer ARow, vcl::TStrings* AItems);
  void EditButtonClicked(vcl::TObject* Sender);
  void SetRowHeightsFromFont();
  void TitleFontChanged(vcl::TObject* Sender);

  std::unique_ptr<vcl::TFont> FTitleFont;
  bool FReadOnly = false;
  bool FLayoutFromDataset = false;
  TDBGridOptions FDBOptions = DefaultDBGridOptions;
  Integer FTitleOffset = 1;
  Integer FIndicatorOffset = 1;
  Integer FIndicatorWidth = 17;
  Integer FUpdateLock = 0;
  Integer FLayoutLock = 0;
  bool FDBDefaultDrawing = true;
  bool FSelecting = false;
  Integer FSelRow = 0;
  std::unique_ptr<TGridDataLink> FDataLink;
  String FEditText;
  /// The field FEditText was read from: what the user types goes back into it, whatever column the
  /// current cell shows by then. A field freed meanwhile (the dataset's own, closed with it) is none.
  vcl::TComponentWatch<vcl::TField> FEditField;
  std::unique_ptr<TDBGridColumns> FColumns;
  std::vector<TColumn*> FVisibleColumns;
  std::unique_ptr<TBookmarkList> FBookmarks;
  vcl::TBookmark FSelectionAnchor;
  Integer FVerticalRowPadding = 7;
  bool FUpdateFields = true;
  bool FInColExit = false;
  bool FIsPopupGrid = false;
  bool FLayoutPosted = false;
  bool FSelfChangingTitleFont = false;
  vcl::Cardinal FLastScrollTime = 0;  ///< tick of the last thumb drop on a dataset without record numbers
  bool FScrollTimeStamped = false;
};

/// The data grid as a component.
class TQVclDBGrid : public TQVclCustomDBGrid {
  VCL_CLASS(TQVclDBGrid, TQVclCustomDBGrid)
 public:
  using TQVclCustomDBGrid::TQVclCustomDBGrid;

 protected:
  TQVclCustomDBGrid* CreatePopupGrid(vcl::TComponent* AOwner) override { return new TQVclDBGrid(AOwner); }
};

/// The alignment a field's values take: the field's Alignment (left without a field).
TAlignment FieldAlignment(const vcl::TField* AField);

}  // namespace qvcl
