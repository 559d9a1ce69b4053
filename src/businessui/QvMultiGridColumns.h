// The multi-grid's columns: a column is a component that joins a TQvMultiGrid as its child
// (SetParentComponent), binds one field of the grid's data source through its own field link,
// turns the field's value into the cell's text and text typed by the user back into the value, and
// says where its cell lies in the row: Layout, Line, Order, Width and Height, or Elastic (the column
// takes what its line leaves).
//
//   auto* iban = new businessui::TQvMultiGridColumn(form);
//   iban->SetFieldName(u"IBAN");
//   iban->SetLayout(1);  iban->SetLine(1);  iban->SetElastic(true);
//   iban->SetParentComponent(grid);
//
// TQvMultiGridColumn shows any field (numbers aligned right); TQvMultiGridBooleanColumn shows a
// Boolean field as "Ano"/"Ne". Main thread only.
#pragma once

#include <memory>

#include "businessui/BusinessUITexts.h"
#include "businessui/QvMultiGrid.h"
#include "components/DataSetLinks.h"
#include "base/Classes.h"
#include "ui/StdLabels.h"

namespace business {
struct IQvBOFieldAccess;
}
namespace dynsql {
class TQvCustomObjectDataSet;
}

namespace businessui {

/// How the editor of a column offers its values.
enum TQvGridColumtKind { ckText, ckLookup, ckCombo, ckUser };
enum TQvColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

using TQvColumnTextEvent = vcl::TMethod<void(TQvMultiGridCustomColumn* Sender, String& AText)>;
using TQvColumnEvent = vcl::TMethod<void(TQvMultiGridCustomColumn* Sender)>;
using TQvIsValidCharEvent = vcl::TMethod<bool(TQvMultiGridCustomColumn* Sender, vcl::Char InputChar)>;

/// The last name of a field path ("Bank.Code" gives "Code").
vcl::String LastFieldName(const vcl::String& AFieldPath);

class TQvMultiGridCustomColumn : public vcl::TComponent {
  VCL_CLASS(TQvMultiGridCustomColumn, vcl::TComponent)
 public:
  /// Width 100, Height 19, visible, DropDownRows 7.
  explicit TQvMultiGridCustomColumn(vcl::TComponent* AOwner = nullptr);
  /// Leaves its grid first.
  ~TQvMultiGridCustomColumn() override;

  /// Joins AParent, which must be a TQvMultiGrid (else core::QvError 5400 "Grid is not TQvMultiGrid");
  /// null leaves the grid. Both grids rebuild their layouts; the field is bound again.
  void SetParentComponent(vcl::TComponent* AParent);
  vcl::TComponent* GetParentComponent() const override;
  bool HasParent() const override { return FGrid != nullptr; }
  TQvMultiGrid* Grid() const noexcept { return FGrid; }
  /// The grid that keeps this column hidden while it shows another line (null: none).
  void SetHiddenBy(TQvMultiGrid* AGrid) noexcept { FHiddenBy = AGrid; }

  const String& Caption() const noexcept { return FCaption; }
  /// The caption as the header shows it: with AutoSize its measure (MeasureText) counts towards
  /// MaxTextWidth, as the texts of the cells do, so that the column is made wide enough for it.
  const String& HeaderCaption();
  void SetCaption(const String& AValue);
  const String& Hint() const noexcept { return FHint; }
  void SetHint(const String& AValue);
  /// The widest a column is: the grid adds a cell's place and width, and its own edges, in plain
  /// integers.
  static constexpr Integer kMaxWidth = 100000000;
  Integer Width() const noexcept { return FWidth; }
  /// Stores the width (also the saved width while hidden) and asks the grid to rebuild. A width
  /// below 0 or above kMaxWidth raises EInvalidOperation and leaves the column as it was.
  void SetWidth(Integer AValue);
  /// Raises what SetWidth raises for AValue as AColumn's width, changing nothing.
  static void CheckWidth(const TQvMultiGridCustomColumn* AColumn, Integer AValue);
  /// Stores the width the grid's layout gives an elastic column (no rebuild).
  void SetWidthSilently(Integer AValue) noexcept { FWidth = AValue; }
  /// Clears Elastic without telling the grid: the layout geometry does it while it walks the layouts.
  void ClearElasticSilently() noexcept { FElastic = false; }
  /// The stored height while the grid has no window; else 19 becomes the grid's default row height,
  /// and never less than the grid's text height.
  Integer Height() const;
  /// The tallest a column is, and the tallest a row of the grid grows: the grid adds a row's place,
  /// a cell's place in it and the cell's height, and the rows above a row, in plain integers.
  static constexpr Integer kMaxHeight = 100000;
  /// A height above kMaxHeight raises EInvalidOperation and leaves the column as it was.
  void SetHeight(Integer AValue);
  /// The largest layout and line a column takes. The grid keeps a column list for every layout up to
  /// the largest used, and a height and a menu item for every line: a thousand of either lies far
  /// beyond what a grid can show.
  static constexpr Integer kMaxLayoutOrLine = 999;
  Integer Layout() const noexcept { return FLayout; }
  /// A value above kMaxLayoutOrLine raises EInvalidOperation and leaves the column as it was.
  void SetLayout(Integer AValue);
  Integer Line() const noexcept { return FLine; }
  /// A value above kMaxLayoutOrLine raises EInvalidOperation and leaves the column as it was.
  void SetLine(Integer AValue);
  Integer Order() const noexcept { return FOrder; }
  void SetOrder(Integer AValue);
  bool Elastic() const noexcept { return FElastic; }
  /// Switching on also switches AutoSize off.
  void SetElastic(bool AValue);
  bool AutoSize() const noexcept { return FAutoSize; }
  /// Stays off while the column is elastic.
  void SetAutoSize(bool AValue);
  Integer MaxTextWidth() const noexcept { return FMaxTextWidth; }
  void SetMaxTextWidth(Integer AValue) noexcept { FMaxTextWidth = AValue; }
  bool Visible() const noexcept { return FVisible; }
  /// Hiding keeps the width in SaveWidth and makes it 0; showing brings it back.
  void SetVisible(bool AValue);
  Integer SaveWidth() const noexcept { return FSaveWidth; }
  const String& FieldName() const noexcept { return FFieldName; }
  virtual void SetFieldName(const String& AValue);
  TQvGridColumtKind Kind() const noexcept { return FKind; }
  void SetKind(TQvGridColumtKind AValue);
  /// With a field: the column's flag or the field's; without one the column's flag.
  bool ReadOnly() const;
  /// Also the state UpdateReadOnly comes back to.
  void SetReadOnly(bool AValue) noexcept { FReadOnly = FReadOnlyBackup = AValue; }
  /// Makes UpdateReadOnly come back to read-only / to the grid's answer (OnGetColumnReadOnly).
  void SetReadOnlyBackup() noexcept { FReadOnlyBackup = true; }
  void SetNoReadOnlyBackup() noexcept { FReadOnlyBackup = false; }
  /// The read-only state for the current record: read-only when the field is; on a business-object
  /// dataset, when CheckObjectReadOnly says so or the object that holds the field denies editing its
  /// code; else the column's own (SetReadOnly), else the grid's OnGetColumnReadOnly (not asked for a
  /// cell already locked). A writable column puts a grid out of edit mode into it (when the grid can
  /// edit at all), on the first editable column.
  void UpdateReadOnly();
  /// Completion of typed text (lookup columns complete from the pick list either way).
  bool CompleteEnabled() const noexcept { return FComplete; }
  void SetComplete(bool AValue) noexcept { FComplete = AValue; }
  TQvColumnButtonStyle ButtonStyle() const noexcept { return FButtonStyle; }
  void SetButtonStyle(TQvColumnButtonStyle AValue) noexcept { FButtonStyle = AValue; }
  vcl::Cardinal DropDownRows() const noexcept { return FDropDownRows; }
  void SetDropDownRows(vcl::Cardinal AValue) noexcept { FDropDownRows = AValue; }
  /// The pick list, made empty on first use.
  vcl::TStrings* PickList();
  /// Copies AValue into the column's own pick list; null frees the list.
  void SetPickList(vcl::TStrings* AValue);
  /// The linked field; null while the link is inactive or the field is missing.
  vcl::TField* Field() const;
  qcl::TQvFieldDataLink* ColumnLink() const noexcept { return FColumnLink.get(); }
  /// The cell's rectangle inside the row's cell area.
  TRect GetBoundsRect() const;
  /// Cell position set by the grid's layout.
  Integer Left() const noexcept { return FLeft; }
  Integer Top() const noexcept { return FTop; }
  void SetPlace(Integer ALeft, Integer ATop) noexcept { FLeft = ALeft; FTop = ATop; }
  /// The caption's measure (MeasureText) when AutoSize is on, else 0.
  Integer MeasureCaption() const { return FAutoSize ? MeasureText(FCaption) : 0; }
  /// Caption from the field's display name and the width from its display width.
  void LoadFieldDefaults();

  /// The text of the cell for the current record: "*****" for a protected field.
  virtual String GetText();
  /// The text shown (here GetText).
  virtual String GetDisplayText() { return GetText(); }
  /// Stores typed text into the field: numbers are checked and normalised (thousand separators
  /// dropped, "." and "," taken as the decimal separator); a refused text is reported in an error
  /// message box captioned with the field's name and ends in EAbort.
  virtual void SetText(const String& AText);
  /// taLeftJustify.
  virtual vcl::TAlignment GetAlignment() const { return vcl::taLeftJustify; }
  /// Binds the link to the grid's data source and the field name.
  virtual void UpdateDataSource();

  // The editor's calls (QvMultiGridEdit.h).
  /// The cell's edit mask: the field's; none while the link is inactive or has no field.
  virtual String GetEditMask();
  /// The field's size for a string field, else 0 (no limit).
  virtual Integer GetEditLimit();
  /// False when IsValidCharEvent is assigned and refuses; else True without a field; else the
  /// field's own check and, when that passes, the answer of a data set that checks characters per
  /// field (IQvValidationCharObject) for the field's name.
  virtual bool IsValidChar(vcl::Char AKey);
  /// A lookup column completes AText to the first pick-list item it begins (letter case ignored);
  /// then OnCompletionEvent. Whether AText changed.
  virtual bool Complete(String& AText);
  /// The editor's text changed: OnChangeEvent.
  virtual void Change();
  /// Closes a drop-down of the column itself (none here).
  virtual void CloseUp() {}
  /// The editor was told to cancel modes, ASender being the control that asks (may be null): a
  /// drop-down of the column that ASender is not part of closes without a choice (none here).
  virtual void CancelMode(vcl::TControl* ASender) {}
  /// After the grid that holds the column was loaded: the read-only state now (ReadOnly) becomes
  /// the state UpdateReadOnly comes back to.
  virtual void Loaded() { FReadOnlyBackup = ReadOnly(); }
  /// A key the editor got, offered to the column before the grid and the editor hear it (a date
  /// column's date keys); True when the column consumed it. None here.
  virtual bool EditorKeyDown(vcl::Word& Key, vcl::TShiftState Shift) { return false; }
  /// A character the editor got, offered likewise; the column may also change it. None here.
  virtual bool EditorKeyPress(vcl::Char& Key) { return false; }
  /// The ellipsis action: OnUserActionEvent.
  virtual void UserAction();
  /// The column's own read-only rule for AObject, the current record's business object (nothing
  /// here: False). A True answer leaves the column read-only.
  virtual bool CheckObjectReadOnly(const vcl::IPtr<vcl::IInterface>& AObject) { return false; }
  /// OnRefreshColumnText, before the grid reads the text for the editor.
  virtual void RefreshText();
  /// Prepares the grid's editor for this column: button images 2/0/4/4, the button colours without
  /// transparency, visible for every style but plain; the editor's DataField is FieldName.
  virtual void AfterSetInplaceEdit(TQvInplaceEdit* AEdit);

  TQvColumnTextEvent OnGetTextEvent;
  TQvColumnTextEvent OnSetTextEvent;
  TQvColumnEvent OnDataChangeEvent;
  TQvColumnEvent OnChangeEvent;
  TQvColumnEvent OnUserActionEvent;
  /// A left click on the column's caption in the header (fired by the grid; not when the click
  /// starts sizing the column).
  TQvColumnEvent OnHeaderClick;
  TQvColumnTextEvent OnCompletionEvent;
  TQvIsValidCharEvent IsValidCharEvent;
  vcl::TNotifyEvent OnRefreshColumnText;
  TQvOnAllowUserActionEvent OnAllowUserAction;

 protected:
  /// RefreshText when the edited row shows this column's layout; the grid's editor reads the cell
  /// again when it shows this column (ColumnDataChanged); then OnDataChangeEvent and UpdateReadOnly.
  virtual void DataChange(vcl::TObject* Sender);
  /// The link became active: its field is named again and an editor in edit mode reads its cell again.
  virtual void ActiveChange(vcl::TObject* Sender);
  /// Asks the grid to rebuild its layouts.
  void Changed();
  /// OnSetTextEvent, when assigned, with AText (which it may change). False when the handler closed
  /// the form for good, with this column: nothing of the column may be touched then.
  bool SetTextEventKept(String& AText);
  /// Whether the object that holds the field (through AObject's field access) denies editing its code.
  bool ObjectDeniesEditing(const vcl::IPtr<vcl::IInterface>& AObject) const;
  /// The grid's dataset when it is a business-object dataset; else null.
  dynsql::TQvCustomObjectDataSet* GridObjectDataSet() const;
  /// The field access of what holds FieldName, asked of AObject's field access; null when none.
  vcl::IPtr<business::IQvBOFieldAccess> FieldHolderOf(const vcl::IPtr<vcl::IInterface>& AObject) const;
  /// The measure of AText for auto-sizing: its width plus the larger of 10 and the width of "X".
  Integer MeasureText(const String& AText) const;
  /// With AutoSize, MaxTextWidth grows to the measure of AText shown in the column.
  void CountShownText(const String& AText);

  TQvMultiGrid* FGrid = nullptr;
  TQvMultiGrid* FHiddenBy = nullptr;
  Integer FTop = 0;
  Integer FLeft = 0;
  bool FVisible = true;
  String FCaption;
  std::unique_ptr<vcl::TStringList> FPickList;
  Integer FSaveWidth = 0;
  Integer FWidth = 100;
  Integer FHeight = 19;
  Integer FLayout = 0;
  Integer FLine = 0;
  Integer FOrder = 0;
  bool FReadOnly = false;
  bool FElastic = false;
  String FFieldName;
  TQvGridColumtKind FKind = ckText;
  std::unique_ptr<qcl::TQvFieldDataLink> FColumnLink;
  vcl::Cardinal FDropDownRows = 7;
  TQvColumnButtonStyle FButtonStyle = cbsAuto;
  bool FReadOnlyBackup = false;
  bool FComplete = false;
  bool FAutoSize = false;
  Integer FMaxTextWidth = 0;
  String FHint;
};

/// The plain column: the field's text in the field's alignment.
class TQvMultiGridColumn : public TQvMultiGridCustomColumn {
  VCL_CLASS(TQvMultiGridColumn, TQvMultiGridCustomColumn)
 public:
  using TQvMultiGridCustomColumn::TQvMultiGridCustomColumn;
  /// The field's Alignment; left without a field.
  vcl::TAlignment GetAlignment() const override;
};

/// A yes/no column: a Boolean field shows as "Ano" or "Ne" (the pick list).
class TQvMultiGridBooleanColumn : public TQvMultiGridCustomColumn {
  VCL_CLASS(TQvMultiGridBooleanColumn, TQvMultiGridCustomColumn)
 public:
  /// Kind ckLookup, Width 50, DropDownRows 2, pick list "Ne", "Ano".
  explicit TQvMultiGridBooleanColumn(vcl::TComponent* AOwner = nullptr);
  String GetText() override;
  /// For a Boolean field the text's index in the pick list decides (1 True); other texts change nothing.
  void SetText(const String& AText) override;
};

/// Reports a text that AColumn refuses for AField in an error message box captioned with the
/// field's display name (owned by the grid's form), then raises EAbort; without a user interface
/// only the EAbort.
[[noreturn]] void MgRefuse(TQvMultiGridCustomColumn* AColumn, vcl::TField* AField, const String& AText);
/// True when data protection hides AField from AColumn.
bool MgProtected(const TQvMultiGridCustomColumn* AColumn, vcl::TField* AField);

/// Normalises a typed number: trimmed, thousand separators dropped, "." and "," made the decimal
/// separator; "" gives "0" and "-" gives "-0".
String NormalizeNumberText(const String& AText);

}  // namespace businessui
