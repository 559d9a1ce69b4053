// The platform data grid over business datasets, TQvDBGrid, with its columns and their extenders.
//
// Columns (TQvColumn) own an extender (TQvColExtender) that can turn a column into a user-defined
// one: a field shown with a display type (check box, percentage bar, date/time mask, signed
// quantity), an enumeration, or an expression over the row's business object or field values,
// with fixed and conditional formatting. The grid adds to the component library's grid:
//  - multi-row selection of the whole dataset, also of rows not loaded on screen (by object ID,
//    all, inverted, Shift ranges), listed as IDs, bookmarks or data items;
//  - copy of the selected rows (or the current one) as tab-separated text, export to the user's
//    spreadsheet program, mass delete with one confirmation and a result dialog;
//  - sorting by a title click, sort markers, values hidden by data protection shown as "*****".
//
//   auto* grid = new businessui::TQvDBGrid(form);
//   grid->SetParent(form);
//   grid->SetDataSource(&source);                         // a business dataset
//   auto* c = grid->QvColumns()->AddColumn();
//   c->ColExtender()->SetActive(true);
//   c->ColExtender()->Props.ColumnType = businessui::udtExpression;
//   c->ColExtender()->SetExpression(u"AMOUNT*1.21");
//   grid->SetMultiSelect(true);
//   grid->SelectRows(u"ID1;ID7");                          // by object ID
//   grid->SaveDataToClipboard2(false, 0);
//
// Every row operation distinguishes a sequenced dataset (record numbers and counts) from one that
// is not (a filtered one: bookmarks and stepping); see IsSequenced. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Classes.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/GridComponents.h"
#include "businessui/GridShared.h"
#include "businessui/GridSpreadsheet.h"
#include "business/DataItems.h"
#include "business/BusinessObjects.h"
#include "business/EvalObj.h"
#include "business/Value.h"
#include "businessui/QREvResultCache.h"
#include "components/QCLDBGrid.h"
#include "core/FileUtils.h"
#include "core/Params.h"
#include "memdata/DataSetSorterIntf.h"
#include "profiler/Profiler.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvHashSet.h"
#include "ui/ImgList.h"

namespace dynsql {
class TQvDataDataSet;
class TQvCustomObjectDataSet;
}  // namespace dynsql

namespace qcl {
class TQvAutoConfirmationMaster;
}
namespace cmpl {
class TQvMemoryDataset;
}
namespace vcl {
class TMenuItem;
}

namespace businessui {

class TQvInfoGridPanel;
class TPackedIDs;
class TQvPopupMenu;
using vcl::Integer;
using vcl::String;

class TQvDBGrid;
class TQvColumn;

/// The kind of a user-defined column.
enum TQvUserDefColType { udtLinked, udtCounted, udtExpression };
/// How a user-defined column shows its value.
enum TQvUserDefColDisplayType { uddtDefault, uddtCheck, uddtPercent, uddtRol, uddtDateTime, uddtDifferenceInQuantity };

/// The stored properties of an extender, listed once: Assign copies them all, the layout manager
/// reads them.
struct TQvColExtenderProps {
  bool Active = false;
  bool ActiveOnSystem = false;
  bool IsSystem = false;
  bool IsDesign = false;
  String ColumnID;
  TQvUserDefColType ColumnType = udtLinked;
  TQvUserDefColDisplayType DisplayType = uddtDefault;
  String FieldName;
  String Expression;
  String DisplayLinkedField;
  bool ConditionalFormat = false;
  String Condition;
  bool IsCondForeColor = false;
  Integer CondForeColor = 0;
  bool IsCondBackColor = false;
  Integer CondBackColor = 0;
  String ExpressionBackColor;
  bool BackFillRectangle = false;
  bool CondBold = false;
  bool CondItalic = false;
  bool IsForeColor = false;
  Integer ForeColor = 0;
  bool IsBackColor = false;
  Integer BackColor = 0;
  bool Bold = false;
  bool Italic = false;
  String DisplayMask;
  bool DisplayPercent = false;
  bool IsOver100Color = false;
  Integer Over100Color = 0;
  String BusinessObjectCLSID;
};

/// The part of a column that makes it user-defined. Owned by its column.
class TQvColExtender {
 public:
  explicit TQvColExtender(TQvColumn* AColumn);
  ~TQvColExtender();

  /// The plain properties; the three with side effects go through their setters.
  TQvColExtenderProps Props;
  /// Turning it on clears the column's field name and sets IsDesign (a ColumnID is never made up:
  /// there is no design time). Turning it off only stores.
  void SetActive(bool AValue);
  bool Active() const noexcept { return Props.Active; }
  /// Stored only while Active is off.
  void SetActiveOnSystem(bool AValue);
  /// A different expression makes the enumeration texts be looked for again.
  void SetExpression(const String& AValue);
  /// Copies every property (through the setters).
  void Assign(const TQvColExtender& ASource);

  TQvColumn* Column() const noexcept { return FColumn; }
  /// The name the extender evaluates: the expression (counted, expression) or the field name
  /// (linked), followed by "." and DisplayLinkedField for the roll display.
  String GetProperDBMeaning() const;
  /// The value of the current row of ADataset (null: the grid's dataset). See the class note.
  business::TQvEvalDisplayResult GetDisplayValue(vcl::TDataSet* ADataset = nullptr);
  /// Data of GetDisplayValue.
  String GetDisplayValueAsString(vcl::TDataSet* ADataset = nullptr) { return GetDisplayValue(ADataset).Data; }
  /// Evaluates AExpression for the current row (cached per object and sub-key when the row has an
  /// object). Errors other than a lost backend connection become the text "Chyba (%s)". Linked and
  /// counted columns evaluate over the row's object (the dataset must be an object dataset); an
  /// expression column over an in-memory dataset over its fields, over any other dataset over the
  /// fields as parameters and, when FieldName and BusinessObjectCLSID are both given, over the
  /// object of that class whose identifier the field holds (the object space loads it; a row
  /// without a valid identifier, or without an object space, gives an empty value).
  business::TQvEvalDisplayResult Evaluate(const String& AExpression, Integer ASubKey, vcl::TDataSet* ADataset = nullptr);
  /// The condition of the current row; False on any error.
  bool EvalCondition();
  /// The background colour the expression computes (white on failure).
  Integer EvalExpressionBackColor();
  /// Paints the cell (see the grid's painting).
  void Draw(const vcl::TRect& ARect, qvcl::TGridDrawState AState);
  void ClearCache();
  /// Marks the current row's three cached values invalid (clears all without a current object).
  /// Raises "Výraz nelze vyhodnotit" over a dataset that is not an object dataset.
  void ClearCacheOnCurrentRow();
  /// The enumeration texts of a counted column and the number the first stands for; filled on
  /// first use from the business class's field description.
  void SetEnumerationTexts(const std::vector<String>& ATexts, Integer AStartValue);
  /// A counted column's cell text through its enumeration: empty stays empty, a number within the
  /// texts gives its text, 0 gives nothing (unless the texts start at 0), any other text or number
  /// "Položka výčtu (%s) nebyla nalezena". Other columns' texts pass unchanged.
  String TranslateEnumeration(const String& AText);
  /// The cache (null until first needed or with caching off).
  TQvQREvResultCache* Cache() const noexcept { return FCache.get(); }
  /// The capacity of a new cache: the client configuration's "UserDefinedColumnsCache" as the
  /// business layer read it (150 without the key); 0 or less: no cache, every value is evaluated.
  static Integer CacheCapacity();

 private:
  void LoadEnumerationTexts();
  TQvDBGrid* Grid() const;
  TQvQREvResultCache* EnsureCache();
  /// The cell value of an evaluation that raised E: "Chyba (%s)" with its message. A lost backend
  /// connection is raised again.
  static business::TQvEvalDisplayResult EvaluationFailure(const vcl::Exception& E);
  template <class TEval>
  business::TQvEvalDisplayResult EvaluateWith(const String& AExpression, Integer ASubKey, vcl::TDataSet* ADataset,
                                              TEval&& AEvaluate);
  /// The current row of an in-memory dataset as the evaluator's field list: a field the dataset
  /// gives a class (GetCLSIDForField), or the extender's FieldName when BusinessObjectCLSID names
  /// one, links to the object of that class whose identifier it holds; every other field is a plain
  /// value of its type.
  std::unique_ptr<business::TQvFieldList> MemoryFieldList(cmpl::TQvMemoryDataset& AData) const;

  TQvColumn* FColumn;
  std::vector<String> FHiddenList;
  Integer FHiddenState = 0;  ///< 0 not yet looked for, 1 looked for without result, 2 loaded
  Integer FHiddenStartValue = 1;
  std::unique_ptr<TQvQREvResultCache> FCache;
  qvcl::TGridDrawState FGridDrawState = 0;
};

/// A column of the platform grid: the base column with its extender and a hint. A layout manager
/// reads it as an IQvGridColumn (dynamic_cast of the grid's column).
class TQvColumn : public qvcl::TColumn, public IQvGridColumn {
  VCL_CLASS(TQvColumn, qvcl::TColumn)
 public:
  explicit TQvColumn(qvcl::TDBGridColumns* ACollection);
  ~TQvColumn() override;
  TQvColExtender* ColExtender() const noexcept { return FColExtender.get(); }
  /// Copies AValue's properties into the owned extender.
  void SetColExtender(const TQvColExtender& AValue) { FColExtender->Assign(AValue); }
  String Hint;
  /// The grid (null outside one).
  TQvDBGrid* QvGrid() const;
  /// The extender's ColumnID when it is active; else the field name; else "^" and the title caption
  /// with every "=" replaced by "^".
  String GetIdentificator() override;
  /// The field expression when the extender is active, else the field name.
  String CookFieldName() override;
  bool GetVisible() override { return Visible(); }
  Integer GetRealWidth() override { return Width(); }
  String GetTitleCaption() override { return Title()->Caption(); }
  /// Whether the grid keeps the column fixed (False outside a grid).
  bool GetIsFixed() override;
  const TQvColExtenderProps& GetExtenderValues() override { return FColExtender->Props; }
  /// True unless the extender is active, then its IsSystem.
  bool IsSystem() const;
  /// The base's copy; from another TQvColumn also its extender and hint.
  void Assign(qvcl::TColumn& ASource) override;

 private:
  friend class TQvDBGrid;
  std::unique_ptr<TQvColExtender> FColExtender;
  /// The grid's image column; it goes with the column, also when the columns are laid out anew.
  bool FGridImage = false;
};

/// The columns of the platform grid.
class TQvDBGridColumns : public qvcl::TDBGridColumns {
  VCL_CLASS(TQvDBGridColumns, qvcl::TDBGridColumns)
 public:
  using qvcl::TDBGridColumns::TDBGridColumns;
  TQvColumn* QvItems(Integer AIndex) const { return static_cast<TQvColumn*>(Items(AIndex)); }
  TQvColumn* AddColumn() { return static_cast<TQvColumn*>(Add()); }
  /// The first column whose identificator equals AIdentificator exactly; null when none.
  TQvColumn* GetColumnByIdentificator(const String& AIdentificator) const;
  void ClearCacheOnColumns();
  void ClearCacheOnCurrentRow();

 protected:
  qvcl::TColumn* NewColumn() override { return new TQvColumn(this); }
};

/// The grid's data link: ending an edit invalidates the current row's cached expression values; a
/// changed dataset drops the selected bookmarks that no longer name a record.
class TQvDBGridDataLink : public qvcl::TGridDataLink {
  VCL_CLASS(TQvDBGridDataLink, qvcl::TGridDataLink)
 public:
  using qvcl::TGridDataLink::TGridDataLink;

 protected:
  void DataSetChanged() override;
  void DataSetScrolled(Integer ADistance) override;
  void RecordChanged(vcl::TField* AField) override;
  void EditingChanged() override;
  void FocusControl(vcl::TField** AField) override;
};

/// Options of the platform grid.
enum TQvDBGridOption { qgoAllowDelete };
using TQvDBGridOptions = vcl::Cardinal;
constexpr TQvDBGridOptions QvOption(TQvDBGridOption AOption) { return 1u << AOption; }

using TQvDbGridAfterSelectionChangedEvent = vcl::TMethod<void(vcl::TObject* Sender, vcl::TStrings* List)>;
using TQvOnAcceptKeyEvent = vcl::TMethod<void(vcl::Word Key, vcl::TShiftState Shift, bool& AResult)>;

/// A dataset that loads its rows page by page (a marker).
struct IQvPagingDataSet : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9669380A-9FEE-4F91-BBCA-FA16D9287982}");

 protected:
  ~IQvPagingDataSet() = default;
};

/// A paging dataset that can count the records matching its filter and tell the current one's
/// position (the information panel's record-count button asks it).
struct IQvPagingRecordInfo : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A15B586D-34A0-45BC-9861-71F2EEA6E286}");
  virtual Integer GetRecordCount() = 0;
  virtual Integer GetRecordPosition() = 0;

 protected:
  ~IQvPagingRecordInfo() = default;
};

/// A dataset that marks rows by ID in a grid's bookmark list itself.
struct IQvDataSetRowsMarker : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{69AF6C13-CF5F-4003-8A3F-894E94DF4472}");
  /// Marks the rows of the IDs in AIDs.
  virtual void MarkRows(qvcl::TBookmarkList* ABookmarks, vcl::TStrings* AIDs) = 0;
  /// Inverts the marks of every row.
  virtual void InvertMarks(qvcl::TBookmarkList* ABookmarks) = 0;

 protected:
  ~IQvDataSetRowsMarker() = default;
};

/// A dataset whose rows follow the data parameters it keeps (a host's dataset reading its rows from the
/// server). Its SetDataParams reads the rows again for the parameters given; an object parameter
/// "_AllowedStrings" (a TStrings of IDs) limits them to those IDs. An export of the marked rows of such
/// a dataset, when it is not sequenced, reads just those rows this way instead of stepping to each.
struct IQvDataParamsHolder : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{FBA9C912-1B2A-4690-92F4-BC3E547241C5}");
  /// The parameters the dataset's rows follow now.
  virtual const core::TQvParameters& GetDataParams() = 0;

 protected:
  ~IQvDataParamsHolder() = default;
};

/// How an export's spreadsheet file is opened; the default starts the user's spreadsheet program
/// (see ExportData). Tests replace it.
struct TQvExportTarget {
  /// Opens AFileName (a flat OpenDocument spreadsheet, GridSpreadsheet.h). Answers whether a
  /// program took the file.
  std::function<bool(const String& AFileName)> Open;
};

/// Who a grid is to its column layouts: the application's number for the grid, the grid's GUID
/// (layouts are stored under it), the business class it shows and a name.
struct TQvGridIdentification {
  Integer GridIdentificator = 0;
  vcl::TGUID GridID{};
  vcl::TGUID BOCLSID{};
  String Name;
};

/// The private message that clicks the title of data column WParam.
inline constexpr vcl::Cardinal QM_TITLECLICK = 0x443B;
/// The private message the grid posts itself to report a change of its column widths once the
/// work that changed them is done.
inline constexpr vcl::Cardinal QM_COLUMNSCHANGED = 0x443D;

/// Runs after the title menu was rebuilt for AColumn (null: no column under the click).
using TQvRebuildTitleMenuEvent = std::function<void(TQvPopupMenu* AMenu, qvcl::TColumn* AColumn)>;

class TQvDBGrid : public qcl::TQCLDBGrid {
  VCL_CLASS(TQvDBGrid, qcl::TQCLDBGrid)
 public:
  /// The menu of a right click on a column title (QvDBGridTitleMenu.h).
  class TQvTitleMenu;

  /// The grid's cell object: the row colours of its base and the sort marker of each title cell.
  class TQvCell : public qcl::TQCLDBGrid::TQCLCell {
    VCL_CLASS(TQvCell, qcl::TQCLDBGrid::TQCLCell)
   public:
    explicit TQvCell(TQvDBGrid* AGrid) : TQCLCell(AGrid), FGrid(AGrid) {}
    /// The sort marker of the cell (ACol, ARow) as drawn with AState. Only a title cell of a column
    /// outside the fixed columns may show one, and only with TitleButtons on and dgDisableSorting
    /// off: the grid's GetBtnParams (ADrawColumn, ADown) and then OnGetBtnParams (for a column with
    /// AField, the cell object its sender) choose it, and the canvas's brush takes the background they give;
    /// smNone counts as smNA while the grid's ShowUnsortedMarker is off. AShowSortMarker:
    /// a marker other than smNA was chosen, which adds gdSortMarker to AState; otherwise
    /// ASortMarker is smNA. ASortState: sstQvDown, sstQvUp or sstQvNone after the marker.
    void GetSortProperties(qvcl::TColumn* ADrawColumn, bool ADown, bool& AShowSortMarker,
                           qvcl::TQvSortState& ASortState, qcl::TSortMarker& ASortMarker, vcl::TField* AField,
                           qvcl::TGridDrawState& AState, Integer ACol, Integer ARow);

   private:
    TQvDBGrid* FGrid;
  };

  explicit TQvDBGrid(vcl::TComponent* AOwner = nullptr);
  ~TQvDBGrid() override;

  // --- title menu and column layouts -------------------------------------------------------------
  /// The title menu, made on first use and owned by the grid.
  TQvTitleMenu* TitleMenu();
  /// The column-layout manager: the application's (service {22D38CFF-0433-4335-A5AD-BCD850E5A762}
  /// of the object creation) once the grid has an object space, else one that stores nothing and
  /// offers no layouts; a dummy is replaced by the application's on the first call after an object
  /// space became known. Either is bound to the grid (Init) when it is made.
  vcl::IPtr<IQvGridManager> ColumnsMgr();
  /// Whether the title menu offers the sort dialog over an in-memory dataset (True by default).
  bool ShowMemorySortingMenu = true;
  /// Leaves out the separator lines between the titles.
  bool SuppressTitleColumnsSeparators = false;
  /// Whether a sortable title that is not sorted shows its marker, the hollow square (True by
  /// default); without it only the sorted title shows one, its arrow.
  bool ShowUnsortedMarker = true;
  TQvRebuildTitleMenuEvent AfterRebuildTitleMenu;
  /// Rebuilds the title menu and copies the items of its "Zobrazení sloupců" submenu (caption, hint,
  /// handler, check) into AParentMenu, whose items are freed first; the copies are owned by
  /// AParentMenu's owner.
  void AddTitleMenuColumnItems(vcl::TMenuItem* AParentMenu);

  TQvDBGridColumns* QvColumns() const noexcept { return static_cast<TQvDBGridColumns*>(Columns()); }

  // --- identity and column definitions ----------------------------------------------------------
  const TQvGridIdentification& GridIdentification() const noexcept { return FGridIdentification; }
  /// Stores AValue when its GridID differs from the stored one and resets the layout manager (its
  /// layouts belong to another grid now); an equal GridID changes nothing.
  void SetGridIdentification(const TQvGridIdentification& AValue);
  /// GridIdentification's GridID in the registry form with braces.
  String GridID() const;
  /// GridIdentification's GridID in the 26-character packed form.
  String GridIDPacked() const;
  bool ColDefsAreSiteIndependent() const noexcept { return FColDefsAreSiteIndependent; }
  /// A change resets the layout manager.
  void SetColDefsAreSiteIndependent(bool AValue);
  /// Stops ColumnsDefinitionChanged from reporting until the matching EnableCheckColumnsDefinition
  /// (nested calls count).
  void DisableCheckColumnsDefinition() noexcept { ++FDisableCheckColumnsDefinitionCounter; }
  /// Ends one DisableCheckColumnsDefinition; raises EAssertionFailed when there was none.
  void EnableCheckColumnsDefinition();
  /// Tells the layout manager (ColumnsChanged) and then OnChangeColumnsDefinition that the columns
  /// changed; nothing while disabled. Runs after every change of the column widths.
  void ColumnsDefinitionChanged();
  vcl::TNotifyEvent OnChangeColumnsDefinition;
  /// Whether AColumn may be shown: OnCanVisibleColumn's answer, True without a handler.
  bool CanVisibleColumn(qvcl::TColumn* AColumn) const { return OnCanVisibleColumn ? OnCanVisibleColumn(AColumn) : true; }
  std::function<bool(qvcl::TColumn* AColumn)> OnCanVisibleColumn;

  // --- kinds of dataset ------------------------------------------------------------------------
  /// Whether rows are addressed by record number: the dataset's own IsSequenced, or, for a dataset
  /// that is not paging, having no OnFilterRecord handler. Raises QvError (code 1) without a data
  /// source or dataset.
  bool IsSequenced();
  /// The dataset is a data dataset (false without data source or dataset).
  bool IsDataDataSetDriven() const;
  /// A data source with a dataset is assigned.
  bool IsDataSetDriven() const;
  /// The same as IsDataSetDriven: rows of any dataset can be marked.
  bool IsDataDataSetDrivenForMark() const { return IsDataSetDriven(); }
  bool IsPagingDataSet() const;
  vcl::TDataSet* DataSet() const;
  dynsql::TQvDataDataSet* DataDataSet() const;
  dynsql::TQvCustomObjectDataSet* ObjectDataSet() const;

  TQvDBGridOptions QvOptions() const noexcept { return FQvOptions; }
  void SetQvOptions(TQvDBGridOptions AValue) noexcept { FQvOptions = AValue; }
  // --- the image column --------------------------------------------------------------------------
  /// The images of the image column (not owned; null: none). Changes of the list rebuild the column.
  vcl::TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(vcl::TCustomImageList* AValue);
  /// The integer field whose value picks a row's image (1 the first image, 0 or less none, past the
  /// last the last one).
  const String& ImageFieldName() const noexcept { return FImageFieldName; }
  void SetImageFieldName(const String& AValue);
  /// Frees the image column and, with Images and ImageFieldName both set, puts a new one first, as
  /// wide as the images plus GetOffs. Column changes are not reported meanwhile.
  void UpdateGridImageColumn();
  /// The image column (null: none).
  qvcl::TColumn* ImageColumn() const;
  /// 2 when the grid draws both column and row lines, else 0.
  Integer GetOffs() const noexcept;
  /// Draws image AIndex - 1 (cut to the last one; nothing below 1, without images or with an empty
  /// list) centred in ARect; with AIsFixed the cell is first filled in the fixed cells' colour.
  void DrawImage(vcl::TCanvas* ACanvas, const vcl::TRect& ARect, Integer AIndex, bool AIsFixed);
  /// The object space of the grid's business data (OnGetObjectSpace, else the dataset's).
  vcl::IPtr<business::IQvObjectSpace> GetObjectSpace();
  std::function<vcl::IPtr<business::IQvObjectSpace>()> OnGetObjectSpace;
  /// The grid's evaluator, created on first use for the kind of ADataSet (null: the grid's
  /// dataset): a field-list evaluator for an in-memory dataset, whose rows it reads as field lists,
  /// else an object evaluator. A dataset of the other kind replaces it (its channel released).
  business::TQvQREvaluator* Evaluator(vcl::TDataSet* ADataSet = nullptr);
  /// Drops the evaluator's channel, then opens a report channel for the object space through the
  /// application context's report channels and gives its name to the evaluator. Without an object
  /// space only the old channel goes; raises when the context has no report channels.
  void CreateChannel();
  /// CreateChannel when the evaluator (for ADataSet, see Evaluator) has no channel yet, the grid
  /// has an object space and the application context offers report channels (expression cells
  /// evaluate through it).
  void EnsureChannel(vcl::TDataSet* ADataSet = nullptr);
  /// Releases the evaluator's report channel (when it has one and the context offers report
  /// channels) and clears its name.
  void DropChannel();
  /// Lets scripts adjust the canvas (font, brush) before an extender's cell is painted: with scripts
  /// on and a context of the grid's object space, the system-event hook
  /// "CanvasForUserDefColumn_Hook" runs over [the grid, the canvas] (object references as numbers).
  void FireUserDefColumnCanvasHook();
  /// The application context: the one connected (ConnectToAppContext), else the object space's,
  /// else the process-wide one; kept once found.
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext();
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) { FAppContext = AAppContext; }

  // --- columns by field name ---------------------------------------------------------------------
  /// The first column whose field name equals AFieldName, letter case ignored. Raises
  /// EAssertionFailed "Column <name> not found in grid <grid's name>" when there is none.
  qvcl::TColumn* GetColumnByFieldName(const String& AFieldName);
  /// Deletes the first column whose field name equals AFieldName (case ignored); nothing when none.
  void DeleteColumnByFieldName(const String& AFieldName);
  void DropColumn(const String& AColumnFieldName) { DeleteColumnByFieldName(AColumnFieldName); }
  /// Deletes every column whose field name or whose extender's field name is one of AFieldNames
  /// (case ignored).
  void DeleteColumnsByFieldNames(const std::vector<String>& AFieldNames);
  /// Hides every column whose field name or whose extender's field name is one of AFieldNames.
  void HideColumnsByFieldNames(const std::vector<String>& AFieldNames);

  // --- find --------------------------------------------------------------------------------------
  /// Opens the host's find dialog over the grid (with a context of the grid's object space, none
  /// without one), offering the field names OnGetAdditionalFieldsForFindDialog adds. Raises
  /// EQvDialogNotAvailable when the host supplies no find dialog.
  void FindValueInGrid() override;
  /// May name further fields (";"-separated) the find dialog offers.
  std::function<void(vcl::TObject* Sender, String& AFieldNames)> OnGetAdditionalFieldsForFindDialog;

  // --- information panel -------------------------------------------------------------------------
  TQvInfoGridPanel* InfoGridPanel() const noexcept { return FInfoGridPanel; }
  /// The panel under the grid (not owned; null: none); it is told the grid's multi-selection and
  /// asks the grid for the paging state, count and position.
  void SetInfoGridPanel(TQvInfoGridPanel* AValue);
  /// The panel's record number, total and selected count from the dataset (nothing without a panel).
  void UpdateInfoGridPanel();
  /// Keeps the panel's selected count as it is (while rows are marked in bulk by the caller).
  void SetSuppressSelectedCountRefresh(bool AValue) noexcept { FSuppressSelectedCountRefresh = AValue; }
  /// Invalidates, then refreshes the information panel.
  void Invalidate() override;

  // --- painting guard ----------------------------------------------------------------------------
  /// Nothing is painted until the matching EnablePaint (nested calls count).
  void DisablePaint() noexcept { ++FPaintCounter; }
  /// Ends one DisablePaint (the count never goes below 0) and repaints.
  void EnablePaint();
  /// Evaluations of expression cells since creation (how much painting cost).
  Integer EvaluationCount() const noexcept { return FEvaluationCount; }

  // --- multi-row selection -----------------------------------------------------------------------
  /// Marks the rows whose IDs ARows lists (";"-separated); an empty text marks all rows.
  Integer SelectRows(const String& ARows);
  /// Marks the rows whose IDs are listed; an empty list marks all. The number of selected rows.
  Integer SelectRows(vcl::TStrings* ARows);
  /// Null marks all; a list without children answers 0; otherwise the children's values are IDs
  /// (QvError 1 "Selecting rows based on params works only for IDs" for a non-string key type).
  Integer SelectRowsFromParams(core::TQvParameters* AParams);
  void SelectAll() { SelectRowsFromParams(nullptr); }
  /// Unmarks the rows whose IDs are the children's values; null unmarks all. Always answers the
  /// number of rows selected afterwards.
  Integer UnSelectRows(core::TQvParameters* AParams);
  void UnselectAll() { UnSelectRows(nullptr); }
  void InvertSelectedRows();
  /// Marks by walking the dataset: all (with a non-empty list over a data dataset only the listed
  /// IDs; rows already marked stay) or inverted. The current record is kept (first record when it is
  /// gone). The number of selected rows.
  Integer SelectRowsInCommonDataSet(TQvHowToSelectCommonDataSet AHow, vcl::TStrings* AList);
  /// Moves to the next / previous selected row in dataset order; whether it moved.
  bool GotoNextBookmark();
  bool GotoPrevBookmark();
  /// Whether at least one row is selected.
  bool CheckSelectedRows() { return SelectedRows()->Count() > 0; }
  /// The ID of a row's bookmark (object or data dataset); empty for another dataset.
  String GetID(const vcl::TBookmark& ABookmark);
  /// The IDs of the rows of ABookmarks in their order; a row without an ID (an empty or the null
  /// one, as every row of a dataset that knows no IDs) is left out.
  std::vector<String> IDsOf(const std::vector<vcl::TBookmark>& ABookmarks);
  /// The IDs of the selected rows in bookmark order (the current row's with AUseRowSelect and
  /// nothing selected); rows without an ID are left out. Cleared first.
  void FillListFromSelectedRows(vcl::TStrings* AList, bool AUseRowSelect);
  /// The selected bookmarks (the current one with AUseRowSelect and nothing selected).
  std::vector<vcl::TBookmark> SelectedBookmarks(bool AUseRowSelect);
  /// The selected rows' bookmarks in dataset order (the current one when nothing is selected and
  /// the dataset is not empty). The list of selected rows is built once and kept until the selection
  /// or the dataset changes (Alt+Up and Alt+Down step through it).
  std::vector<vcl::TBookmark> FillSortedListFromSelectedRows();
  /// How often the sorted list of selected rows was built.
  Integer SortedSelectedRowsBuilds() const noexcept { return FSortedSelectedRowsBuilds; }
  /// Forgets the kept sorted list of selected rows (the dataset's change may have reordered its rows),
  /// except while the grid itself steps between marked rows.
  void DataSetOrderMayHaveChanged() noexcept {
    if (!FSteppingBetweenMarks) FSortedSelectedRows.reset();
  }
  /// The selected rows' IDs in dataset order (the current row's when nothing is selected).
  void FillSortedStringsFromSelectedRows(vcl::TStrings* AList);
  /// The record numbers of the selected rows in dataset order (the current one's when nothing is
  /// selected), for a data dataset without a filter handler, whose rows a record number reaches at
  /// once; empty for other datasets (they are reached by bookmark).
  std::vector<Integer> SelectedRecNos();
  /// The IDs of FillListFromSelectedRows joined by ";".
  String FillStringFromSelectedRows(bool AUseRowSelect);
  /// FillListFromSelectedRows with the current row when nothing is selected.
  void FillStringsFromSelectedRows(vcl::TStrings* AList) { FillListFromSelectedRows(AList, true); }
  /// The same IDs into a list of strings (cleared first).
  void FillListFromSelectedRows(qrl::IQvList<String>* AList, bool AUseRowSelect);
  /// The same IDs into a set of strings (cleared first).
  void FillListFromSelectedRows(qrl::IQvHashSet<String>* AList, bool AUseRowSelect);
  /// The monikers of the object dataset for the same IDs (cleared first; nothing added over another
  /// dataset, nor for an ID the dataset has no moniker for).
  void FillListFromSelectedRows(business::IQvListOfMonikers* AList, bool AUseRowSelect);
  /// The monikers for the IDs of FillSortedStringsFromSelectedRows, appended (the list is not
  /// cleared); nothing over another dataset than an object dataset.
  void FillSortedListFromSelectedRows(business::IQvListOfMonikers* AList);
  /// The data items of the selected rows in bookmark order (the current item with AUseRowSelect and
  /// nothing selected); cleared first. Nothing for another dataset than a data dataset;
  /// ENotSupportedException on a paging dataset.
  void FillListFromSelectedRows(business::IQvDataItemList* AList, bool AUseRowSelect);
  /// The selected rows' data items in dataset order (the current item when nothing is selected);
  /// cleared first. As FillListFromSelectedRows for other and paging datasets.
  void FillSortedListFromSelectedRows(business::IQvDataItemList* AList);
  /// The current item (none without one); cleared first. As FillListFromSelectedRows for other and
  /// paging datasets.
  void FillListFromCurrentRow(business::IQvDataItemList* AList);
  /// The current item's ID (none without one); cleared first.
  void FillListFromCurrentRow(vcl::TStrings* AList);
  /// The same into a list of strings; nothing (not even cleared) over another dataset than a data
  /// dataset.
  void FillListFromCurrentRow(qrl::IQvList<String>* AList);
  /// The data item a bookmark of a data dataset refers to (null for one that refers to none);
  /// QvError on a paging dataset.
  business::TQvDataItem* DataItem(const vcl::TBookmark& ABookmark);
  /// A new value list of string values: the IDs of the selected rows' data items (the current row's
  /// when nothing is selected).
  vcl::IPtr<business::IQvValueList> GetSelectedIDs();
  /// A new list: the current item with AActiveDetail or without selected rows, else the selected
  /// rows' items in dataset order.
  vcl::IPtr<business::IQvDataItemList> GetSelectedOrCurrentRows(bool AActiveDetail);
  /// Appends one string child per selected row holding its ID.
  void SelectedToParam(core::TQvParameter* AParam);
  void BeginSelectedRowsChange() noexcept { ++FBeginEndSelectedRowsChangeCounter; }
  /// The outermost end fires AfterSelectionChanged once when anything changed.
  void EndSelectedRowsChange();
  TQvDbGridAfterSelectionChangedEvent AfterSelectionChanged;
  /// The multi-selection; switching it off empties the selection.
  void SetMultiSelect(bool AValue) override;

  // --- copy and export ---------------------------------------------------------------------------
  /// Copies the selected rows (the current one when none) of a data dataset, found by ID, with a
  /// heading to the clipboard. With AWithQuestion and more than ALimit selected rows the user is
  /// asked first. The rights check of GridCopyRights.h applies.
  void SaveDataToClipboard(bool AWithQuestion, Integer ALimit);
  /// The same for any dataset, the rows reached by bookmark.
  void SaveDataToClipboard2(bool AWithQuestion, Integer ALimit);
  /// The same text into AList as one entry (AWithColumnHeading 0 without the heading, 2: the
  /// identifiers only, one entry each). With ASelectRowsAgain the copied rows are selected after.
  void SaveDataToStrings(bool AWithQuestion, Integer AWithColumnHeading, bool ASelectRowsAgain, bool AShowWaitWin,
                         Integer ALimit, vcl::TStrings* AList);
  /// The pressed (else the selected) column's value of the current row to the clipboard, without
  /// quotes; "*****" for a value data protection hides.
  void CopyCellContentToClipboard();
  /// Writes the selected rows (the current one when none) with a heading row into a spreadsheet
  /// file in the temporary folder and opens it in the user's spreadsheet program (see
  /// TQvExportTarget); says so in an error box when no program takes it. The file carries each
  /// cell's type and each column's number format (a numeric field's display format, an expression
  /// column's display mask, text for string fields and for expression columns without a mask) and
  /// width (at most kSheetMaxColumnChars characters). A file that cannot be written raises
  /// vcl::EWriteError naming it ("Soubor pro tabulkový procesor ... nelze zapsat: ..."), with
  /// nothing left under its name and no program started; the grid's data source, position and marks
  /// are back as before in every case.
  void ExportData(bool AWithQuestion, Integer ALimit);
  /// The spreadsheet number format of a field's display format or a column's display mask.
  static String iConvertNativeFormatToExcelFormat(const String& ANativeFormat);
  /// The programs an export file is offered to, in order, each as its argument vector. The host's
  /// switch "ExportDataToOffice" chooses: 1 the desktop's own handler of the file first (the office
  /// suite after it), 2 the office suite alone, any other value or none whichever is installed, the
  /// office suite first. The value is read leniently as a number (empty: 0) and truncated.
  static std::vector<std::vector<String>> SpreadsheetPrograms(const String& AFileName);
  /// How exports are opened (the default: by the spreadsheet program).
  TQvExportTarget ExportTarget;
  /// The name of the last export file written (for the caller that wants to keep it).
  String LastExportFileName;

  // --- text of rows (shared by copy and export) --------------------------------------------------
  /// The heading (titles of the visible columns, tab-separated) and the identifier of each exported
  /// column (field name or column identificator; a "$A$B" column gives two).
  void BuildHeadingLine(String& AHeading, std::vector<String>& AIdentifiers);
  /// The same headings one by one, each beside its identifier.
  void BuildHeadings(std::vector<String>& ATitles, std::vector<String>& AIdentifiers);
  /// The current row's cells for AIdentifiers, tab-separated; each line break and tab inside a cell
  /// becomes a space.
  String BuildRowLine(const std::vector<String>& AIdentifiers);
  /// One field's cell text (see the copy rules).
  String FieldValueText(vcl::TField* AField);

  // --- delete ------------------------------------------------------------------------------------
  /// Deletes the selected rows after one confirmation, or the current record after its own
  /// confirmation. A row's validation question offers "Platí pro všechny" (that answer then holds
  /// for every later row with the same question; Cancel stops the batch); failed rows are
  /// collected, and the result names the number deleted and lists the failures. Nothing for a read-only grid or without
  /// qgoAllowDelete.
  void DoDelete() override;

  // --- hints and the hot title ------------------------------------------------------------------
  /// Whether a data cell shows its column's hint (else its title caption) as the mouse's hint.
  bool ShowCellHint = false;
  /// May change the hint text of a data cell: AIndex the column, ARow the grid row.
  std::function<void(String& AText, Integer AIndex, Integer ARow)> OnShowCellHint;
  /// Repaints (without erasing) the sort marker's strip, the right-most 10 pixels of the cell.
  void InvalidateSortMarker(qvcl::TGridCoord ACoord);
  /// The title cell under the mouse while styles are on ((-1, -1): none).
  qvcl::TGridCoord MouseCell() const noexcept { return FMouseCell; }
  /// The index of the column under the last mouse press (-1: none; see TitleClick).
  Integer PressedColIndex() const noexcept { return FPressedColIndex; }
  /// The client point of the last mouse press.
  vcl::TPoint MouseCoordinates() const noexcept { return FMouseCoordinates; }
  /// AEnabled: the dataset has a sorter that can sort data column ACol's sort field (False for an
  /// index outside the columns). ARow is not looked at.
  void CheckTitleButton(Integer ACol, Integer ARow, bool& AEnabled);


  // --- keys --------------------------------------------------------------------------------------
  /// The key table of a sequenced dataset; True lets the base grid see the key.
  bool KeyDownSequenced(vcl::Word& AKey, vcl::TShiftState AShift);
  bool KeyDownNotSequenced(vcl::Word& AKey, vcl::TShiftState AShift);
  TQvOnAcceptKeyEvent OnAcceptKey;

  /// Whether the current record is selected.
  bool ActiveRowSelected() override;
  /// Whether the window shows its vertical scroll bar. Over a sequenced dataset it shows exactly when
  /// the records do not fit the visible rows, also with ScrollBars ssNone or ssHorizontal.
  bool ScrollBarVerticalIsVisible();

 protected:
  String GetFieldDisplayText(vcl::TField* AField) override;
  /// No in-place editor for a field whose dataset's data protection refuses it; otherwise the
  /// base's answer.
  bool MayShowEditor() override;
  /// Right alignment for a two-field "$A$B" column; otherwise the base's.
  qvcl::TAlignment ColumnAlignment(Integer ACol) override;

  /// 4 pixels above and below the rows.
  Integer GetVerticalInset() override { return 4; }
  /// By the platform-wide row-height mode: 25 in mode 0, 20 in mode 1, otherwise the base's.
  Integer GetMinRowHeight() override;
  /// By the platform-wide row-height mode: 30 in mode 0, 25 in mode 1, otherwise the base's.
  Integer GetMinTitleHeight() override;
  /// The base's, then (unless disabled) the report of ColumnsDefinitionChanged, posted to the grid
  /// while it has a window.
  void ColWidthsChanged() override;
  void DrawColumnCell(const vcl::TRect& Rect, Integer DataCol, qvcl::TColumn* Column,
                      qvcl::TGridDrawState State) override;
  /// Nothing while painting is disabled or after a paint lost the server's connection (that paint
  /// raises on); otherwise the base's.
  void Paint() override;
  void LayoutChanged() override;
  /// The image list going takes the images away.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// Fires OnKeyDown once for every key, then, when the key is accepted (CanGridAcceptKey), runs the
  /// key table of sequenced or other datasets.
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  /// The inherited answer, which OnAcceptKey may change.
  bool CanGridAcceptKey(vcl::Word Key, vcl::TShiftState Shift) override;
  /// WM_GETDLGCODE adds DLGC_WANTCHARS to the base's answer (typed characters are the grid's).
  /// A title shows its column's hint (else its caption) as the mouse's hint; a data cell too with
  /// ShowCellHint. QM_TITLECLICK (WParam: a data column) runs TitleClick for that column as if its
  /// title had been pressed, then makes it the selected, the pressed and the title menu's column;
  /// an index outside the columns does nothing.
  void WndProc(vcl::TMessage& Message) override;
  /// Tracks the title cell under the mouse (styles on), repainting the sort markers it leaves and
  /// enters.
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override;
  /// Over a data dataset a press with exactly Shift and the left button marks the range from the
  /// anchor to the pressed row, as Shift+Down does; a plain press on a data row moves there without
  /// marking and ends the range. A Ctrl press refreshes the information panel's selected count.
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  /// A right click on a title (no shift key, titles as buttons) opens the title menu at the cursor.
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  /// Sorts by the column (ascending; the sorted column toggles its direction) through the dataset's
  /// sorter, then the title-click event. Only a click released on the title of the column it was
  /// pressed on (PressedColIndex) sorts; any other click, a dataset without a sorter or
  /// dgDisableSorting only fire the event. A column the sorter cannot sort fires nothing.
  void TitleClick(qvcl::TColumn* Column) override;
  /// The sort marker of a column the sorter can sort: smUp / smDown for the sorted field, else smNone.
  void GetBtnParams(qvcl::TColumn* Column, vcl::TFont* AFont, vcl::TColor& ABackground, qcl::TSortMarker& ASortMarker,
                    bool AIsDown) override;
  /// The base's cell, its title text keeping room for a sort marker when the cell shows one (see
  /// TQvCell::GetSortProperties). Then, on the title row of a data column: a separator line in
  /// "acl_GridLineColor" at the cell's right end (3 pixels short of the top and the bottom), unless
  /// the column is sorted or SuppressTitleColumnsSeparators; and the 7 x 7 marker 3 to 13 pixels
  /// right of the title text, vertically centred.
  void DrawCell(Integer ACol, Integer ARow, vcl::TRect ARect, qvcl::TGridDrawState AState) override;
  /// While styles are enabled the caption is drawn condensed (twice, one pixel apart), vertically
  /// centred and cut with an ellipsis; otherwise the base's drawing.
  void DrawTitleText(vcl::TCanvas& ACanvas, const vcl::TRect& ARect, Integer AX, Integer AY, const String& AText) override;
  /// True: a change of the field's data leaves the text typed in the in-place editor as it is.
  bool KeepsEditorText() override { return true; }
  /// A cell object of TQvCell.
  std::unique_ptr<qcl::TQCLDBGrid::TQCLCell> CreateCell() override { return std::make_unique<TQvCell>(this); }
  /// The platform-wide grid-lines switch (False unless set) instead of the style's answer.
  bool ShowVerticalLines() override;

 private:
  friend class TQvColExtender;
  friend class TQvDBGridDataLink;
  /// Runs AWork with the grid detached from its data source and the position, the left column
  /// and (with AReselect) the selection restored afterwards, also when AWork raises. A dataset
  /// handler that closed the form meanwhile (the grid gone) leaves nothing to restore.
  template <class F>
  void Detached(F&& AWork);
  /// Runs AOnRow on every row of ARecNos (when given) or of ABookmarks (invalid ones are dropped),
  /// the dataset positioned there; one wait-window step per row. The walk ends when a dataset
  /// handler of a move closed the form, with this grid.
  void WalkRows(vcl::TDataSet* ADataSet, const std::vector<Integer>& ARecNos, std::vector<vcl::TBookmark>& ABookmarks,
                const String& AWaitText, const std::function<void()>& AOnRow);
  /// Runs AOnRow on every row of AData limited to AIDs by its data parameters ("_AllowedStrings"),
  /// the parameters put back afterwards, also when AOnRow raises; one wait-window step per row.
  /// The walk ends when a dataset handler of a move closed the form, with this grid.
  void WalkAllowedRows(dynsql::TQvDataDataSet& AData, IQvDataParamsHolder& AHolder, const TPackedIDs& AIDs,
                       const String& AWaitText, const std::function<void()>& AOnRow);
  void SelectedRowsChanged(vcl::TObject* Sender);
  void ImagesChanged(vcl::TObject* Sender);
  bool AskCopyQuestion(bool AWithQuestion, Integer ALimit);
  /// Selects ABookmarks again (after the grid was detached from its data source).
  void ReselectBookmarks(const std::vector<vcl::TBookmark>& ABookmarks);
  /// Selects again the rows AAddMarks adds to the selection, in one update of it.
  void ReselectRows(const std::function<void(qvcl::TBookmarkList&)>& AAddMarks);
  /// Whether the rows of ASource may be copied: a dataset, the user's copy right, and (AWithQuestion,
  /// more than ALimit rows selected) the user's yes. A record being edited or inserted is posted
  /// then (False when its handlers closed the form, with this grid).
  bool MayCopy(vcl::TDataSet* ASource, bool AWithQuestion, Integer ALimit);
  bool CheckCopyRight();
  /// A "$A$B" column's cell: A's text right-aligned before a strip as wide as B's display width,
  /// B's text in that strip.
  void DrawTwoFieldCell(const vcl::TRect& ARect, qvcl::TColumn* AColumn);
  /// The one way SelectRows and SelectIDs mark rows: by the IDs of AIDs, else of ARows (neither, or
  /// none listed: every row). The number of selected rows.
  Integer SelectListedRows(vcl::TStrings* ARows, const TPackedIDs* AIDs);
  /// Marks the rows of ADataSet (a data dataset without a filter handler) whose IDs AIDs lists, or
  /// every row when AIDs is null. The number of selected rows.
  Integer MarkCollectionRows(dynsql::TQvDataDataSet& ADataSet, const TPackedIDs* AIDs);
  bool GotoSelected(Integer ADirection);
  void CollectionScan(const std::function<void(Integer, const vcl::TBookmark&)>& AOnFound);
  /// ENotSupportedException naming AMethod on a paging dataset.
  void CheckNotPagingDataSet(const char16_t* AMethod) const;
  /// The data dataset for the data-item members (null: another dataset), checked not to page.
  dynsql::TQvDataDataSet* DataItemsSource(const char16_t* AMethod);
  /// The text of the copy by ID (SaveDataToStrings): the heading line with AWithHeading, then one line
  /// per selected row (the current row without a selection), the copied rows selected again with
  /// ASelectRowsAgain (by their own bookmarks where a record number reached them, else by ID).
  /// Nothing when the rows' dataset handlers closed the form with the grid: there is no copy.
  std::optional<String> CopiedRowsText(bool AWithHeading, bool ASelectRowsAgain, bool AShowWaitWin);
  /// SelectRows with the IDs of AIDs (nothing for none), without a string list where the rows are
  /// marked by their collection.
  void SelectIDs(const TPackedIDs& AIDs);
  /// AddMoniker with the object dataset's moniker of each of AIDs that has one.
  void AddMonikers(business::IQvListOfMonikers* AList, const std::vector<String>& AIDs);
  /// The selected rows in dataset order, built anew (FillSortedListFromSelectedRows keeps it).
  std::vector<vcl::TBookmark> SortSelectedRows();
  void MoveAndMark(Integer ACount, bool AToggle, bool AExtend, vcl::TShiftState AShift);
  void MoveWithoutMarking(Integer ACount, Integer AKind);
  bool KeyDownCommon(vcl::Word& AKey, vcl::TShiftState AShift, bool ASequenced);
  String CellTextOf(const String& AIdentifier);
  /// The export's number format of the column of AIdentifier (see ExportData).
  String ExportFormatOf(const String& AIdentifier);
  /// The current row's export cell of AIdentifier in a column of number format AFormat.
  TQvSheetCell ExportCellOf(const String& AIdentifier, const String& AFormat);
  void WriteExport(const std::vector<TQvSheetColumn>& AColumns, const std::vector<std::vector<TQvSheetCell>>& ARows);
  /// The name the dataset's sorter knows a column by: its field name, else its extender's field
  /// expression when active.
  static String SortFieldOf(qvcl::TColumn* AColumn);
  /// The sorter's first item that sorts by the dataset field AField: the same name (letter case
  /// ignored), the name the business class of an object dataset gives that field, or the legacy
  /// sorter's rule; nil when none does. The business class is asked once per call.
  vcl::IPtr<cmpl::IQRLFldSortProps> FindSortItem(cmpl::IQRLDataSetSort& ASorter, const String& AField);
  /// SortData of ASorter with ACrate. A sort the data cannot do now, or refuses (a field the rows lack
  /// or cannot order by), answers false after telling the user, naming ACaptions (and the reason of a
  /// refusal): the rows and the current row stay, and the titles show the order the rows keep (a
  /// refusal dropped their sort fields). A crate without entries is no request: nothing is told.
  /// The message is modal: the grid may be gone afterwards.
  bool SortOrTell(cmpl::IQRLDataSetSort& ASorter, const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ACrate,
                  const String& ACaptions);
  /// The name the business class of an object dataset gives AField; empty without one.
  String BusinessSortName(const String& AField);
  void DeleteSelected();
  void DeleteCurrent();
  void ValidateDeleteForSelected(dynsql::TQvDataDataSet* ADataSet, const String& AMsg, bool& APerform);
  /// The columns whose field name or extender's field name is one of AFieldNames (case ignored),
  /// last first.
  std::vector<TQvColumn*> ColumnsNamedIn(const std::vector<String>& AFieldNames);

  /// A heavier operation's entry and exit in the profiler of the component area (the grid's class
  /// name and the operation's name); nothing while the application context has no profiler.
  class TProfiledCall {
   public:
    TProfiledCall(TQvDBGrid& AGrid, const char16_t* AOperation);
    ~TProfiledCall();
    TProfiledCall(const TProfiledCall&) = delete;
    TProfiledCall& operator=(const TProfiledCall&) = delete;

   private:
    vcl::IPtr<profiler::IQvProfiler> FProfiler;
    String FClass;
    const char16_t* FOperation;
  };
  /// The component area's profiler of the application context; asked for until a profiler service
  /// answers, then kept.
  vcl::IPtr<profiler::IQvProfiler> Profiler();

  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
  TQvInfoGridPanel* FInfoGridPanel = nullptr;
  TQvTitleMenu* FTitleMenu = nullptr;
  qvcl::TColumn* FHintColumn = nullptr;
  qvcl::TGridCoord FMouseCell{-1, -1};
  bool FMouseCellPainted = false;
  Integer FPressedColIndex = -1;
  vcl::TPoint FMouseCoordinates{0, 0};
  /// The left button went down on a title and is not up yet.
  bool FTitlePressed = false;
  /// The column's hint, else its title caption.
  String HintOf(qvcl::TColumn* AColumn) const;
  /// False when OnShowCellHint closed the form, with this grid.
  bool UpdateHint(vcl::TMessage& Message);
  /// ColumnsDefinitionChanged's report: the layout manager's ColumnsChanged, then the handler.
  void ReportColumnsChanged();
  vcl::IPtr<IQvGridManager> FColumnsMgr;
  TQvGridIdentification FGridIdentification;
  bool FColDefsAreSiteIndependent = false;
  Integer FDisableCheckColumnsDefinitionCounter = 0;
  bool FSuppressSelectedCountRefresh = false;
  vcl::TNotifyEvent FOldOnSelectedRowsChange;
  Integer FBeginEndSelectedRowsChangeCounter = 0;
  Integer FSelectedRowsChangeCounter = 0;
  TQvDBGridOptions FQvOptions = QvOption(qgoAllowDelete);
  String FImageFieldName;
  vcl::TCustomImageList* FImages = nullptr;
  std::unique_ptr<vcl::TChangeLink> FImageChangeLink;
  Integer FPaintCounter = 0;
  /// Set for good when painting lost the server's connection.
  bool FDisconnectedFromAppServer = false;
  Integer FEvaluationCount = 0;
  std::unique_ptr<business::TQvQREvaluator> FEvaluator;
  std::optional<std::vector<vcl::TBookmark>> FSortedSelectedRows;
  Integer FSortedSelectedRowsBuilds = 0;
  bool FSteppingBetweenMarks = false;
  // The context the canvas hook runs in, made of this object space.
  vcl::IPtr<business::IQvObjectSpace> FHookContextSpace;
  vcl::IPtr<core::IQvContext> FHookContext;
  // Range state of Shift moves.
  Integer FAnchorRecNo = 0;
  bool FLastSelection = false;
  Integer FLastSelectionDirection = 0;
  vcl::TBookmark FLastSelectionBookmark;
  vcl::TShiftState FLastShift = 0;
  bool FRangeStarted = false;
  // Mass delete.
  String FActualConfirmationObjectName;
  bool FCancelDeleteSelected = false;
  /// The batch of a mass delete: remembered answers, collected errors, the result.
  /// Shared: a row's question holds it while the form may be closed for good, with this grid.
  std::shared_ptr<qcl::TQvAutoConfirmationMaster> FDeleteAutoConfirmation;
  // Copy and export.
  /// The dataset walked while the grid is detached; null when a handler on the way freed it.
  vcl::TComponentWatch<vcl::TDataSet> FDetachedDataSet;
  std::vector<vcl::IPtr<core::IQvTempFile>> FExportFiles;
};

/// Makes the component library's selection dialogs (the file selection among them) list their
/// rows in the platform data grid, whose titles show the sorted column's arrow and no marker on the
/// others. Idempotent.
void UsePlatformGridInSelectionDialogs() noexcept;

}  // namespace businessui
