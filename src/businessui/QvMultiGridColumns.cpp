/*
 * Binds each grid column to one field of the grid's data source and turns the field's value into
 * cell text and typed text back into a value. The field is reached through the column's own link,
 * whose news refresh the text, the grid's editor and the read-only state in that order. Typed text
 * passes the form's handler, the protection check and, for numbers and dates, a check by field
 * type before it is written; a refusal ends in EAbort. Setters that affect the layout store the
 * value and ask the grid to rebuild. Event handlers may destroy the column in the middle of a
 * method, so several methods watch its life around such calls.
 */
#include "businessui/QvMultiGridColumns.h"

#include <algorithm>
#include <cwctype>

#include "businessui/BusinessUITexts.h"
#include "businessui/QvMultiGridEdit.h"

#include "business/BusinessData.h"
#include "business/FieldAccess.h"
#include "dynsql/QvObjectDataSet.h"

#include "core/MixFunc.h"
#include "core/QvError.h"
#include "components/HelperTComponent.h"
#include "components/QvEdit.h"
#include "controls/VclDBGrids.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLFormatSettings.h"
#include "datasets/DBFields.h"
#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "ui/Forms.h"
#include "base/SysUtils.h"

namespace businessui {

using namespace vcl;

namespace {

constexpr const char16_t* SGridIsNotMultiGrid = u"Grid is not TQvMultiGrid";
constexpr const char16_t* SMgProtected = u"*****";

}  // namespace

// A path without a dot comes back whole, and one that ends in a dot gives an empty name.
String LastFieldName(const String& AFieldPath) {
  const size_t dot = AFieldPath.rfind(u'.');
  return dot == String::npos ? AFieldPath : AFieldPath.substr(dot + 1);
}

/// Reports a refused text in an error box captioned with the field's name, then ends silently.
[[noreturn]] void MgRefuse(TQvMultiGridCustomColumn* AColumn, TField* AField, const String& AText) {
  // A column outside a grid has no form to own the box, so null is passed for it.
  TCustomForm* form = AColumn->Grid() ? GetParentForm(AColumn->Grid()) : nullptr;
  try {
    core::ShowMessageEx(AField->DisplayName(), AText, core::mdError, form, false, 0);
  } catch (const Exception&) {
    // Without a user interface the refusal still stops the write.
  }
  // This stands outside the try block so that the catch above cannot swallow the EAbort; callers
  // rely on never getting control back after a refusal.
  vcl::Abort();
}

bool MgProtected(const TQvMultiGridCustomColumn* AColumn, TField* AField) {
  return !qcl::TComponentHelper::Accessible(AColumn, AField->DataSet(), AField->FieldName(), u"");
}

String NormalizeNumberText(const String& AText) {
  const TFormatSettings fs = qrl::QRLFormatSettings::New();
  String text = Trim(AText);
  // The separators are dropped before the marks are converted: with "," as decimal and "." as
  // thousand separator, "1.234,5" becomes "1234,5". If both settings are the same character,
  // nothing is erased, or the decimal mark would be lost.
  if (fs.DecimalSeparator != fs.ThousandSeparator) std::erase(text, fs.ThousandSeparator);
  for (Char& c : text) {
    // With "," as decimal and a space as thousand separator, "1 234.5" has become "1234.5" by now
    // and leaves here as "1234,5".
    if (c == u'.' && fs.DecimalSeparator != u'.' && fs.ThousandSeparator != u'.') c = fs.DecimalSeparator;
    if (c == u',' && fs.DecimalSeparator != u',' && fs.ThousandSeparator != u',') c = fs.DecimalSeparator;
  }
  if (text.empty()) return u"0";
  if (text == u"-") return u"-0";
  return text;
}

// ---- TQvMultiGridCustomColumn ---------------------------------------------------------------------

TQvMultiGridCustomColumn::TQvMultiGridCustomColumn(TComponent* AOwner)
    : TComponent(AOwner), FColumnLink(std::make_unique<qcl::TQvFieldDataLink>()) {
  // The column is the link's control: a handler the link's news reach may close the form, and the
  // link then knows that it went with its column.
  FColumnLink->SetControl(this);
  FColumnLink->OnDataChange = {this, &TQvMultiGridCustomColumn::DataChange};
  FColumnLink->OnActiveChange = {this, &TQvMultiGridCustomColumn::ActiveChange};
}

TQvMultiGridCustomColumn::~TQvMultiGridCustomColumn() {
  // The grid that hides this column holds a reference to it, so it is told before the column goes.
  if (FHiddenBy) FHiddenBy->HiddenColumnFreed(this);
  if (FGrid) {
    TQvMultiGrid* grid = FGrid;
    // FGrid is cleared before the grid is told, so a call back into the column from ColumnLeft
    // finds it already without a grid.
    FGrid = nullptr;
    grid->ColumnLeft(this);
  }
  // The link's events point at this column, so it is detached while the column's members still
  // exist.
  FColumnLink->SetDataSource(nullptr);
}

void TQvMultiGridCustomColumn::SetParentComponent(TComponent* AParent) {
  auto* grid = dynamic_cast<TQvMultiGrid*>(AParent);
  // The wrong parent is refused before anything changes, so the column stays in the grid it had.
  if (AParent && !grid) throw core::QvError(5400, SGridIsNotMultiGrid, core::esFatal);
  if (grid != FGrid) {
    if (TQvMultiGrid* old = FGrid) {
      FGrid = nullptr;
      // The old grid is left completely before the new one is joined, so the column is never
      // counted in two grids.
      old->ColumnLeft(this);
    }
    FGrid = grid;
    if (FGrid) FGrid->ColumnJoined(this);
  }
  // This runs even when the grid is the same one, so naming the parent again also binds the field
  // again.
  UpdateDataSource();
}

TComponent* TQvMultiGridCustomColumn::GetParentComponent() const { return FGrid; }

// Leaving a grid detaches the link but keeps FFieldName, so the next grid joined binds the same
// field name to its own data source.
void TQvMultiGridCustomColumn::UpdateDataSource() {
  if (FGrid) {
    FColumnLink->SetDataSource(FGrid->DataSource());
    FColumnLink->SetFieldName(FFieldName);
  } else {
    FColumnLink->SetDataSource(nullptr);
  }
}

// Without a grid this does nothing, so a column can be set up completely before it joins one
// without causing rebuilds.
void TQvMultiGridCustomColumn::Changed() {
  if (FGrid) FGrid->ColumnChanged(this);
}

void TQvMultiGridCustomColumn::SetCaption(const String& AValue) {
  if (AValue == FCaption) return;
  FCaption = AValue;
  // The measure starts again from the new caption instead of growing: cell texts counted earlier
  // no longer hold the column wide until they are shown again.
  if (FAutoSize) FMaxTextWidth = MeasureText(FCaption);
  Changed();
}

void TQvMultiGridCustomColumn::SetHint(const String& AValue) {
  if (AValue == FHint) return;
  FHint = AValue;
  Changed();
}

namespace {

// The limit itself is allowed: a layout of 999 passes and 1000 raises. Setters call this before
// they store anything, so a refused value leaves the column unchanged.
void CheckAtMost(const TQvMultiGridCustomColumn* AColumn, Integer AValue, Integer ALimit) {
  if (AValue > ALimit) throw EInvalidOperation(Format(u"%s property out of range", {AColumn->ClassName()}));
}

}  // namespace

void TQvMultiGridCustomColumn::CheckWidth(const TQvMultiGridCustomColumn* AColumn, Integer AValue) {
  // A negative width (a hand-edited or damaged width text, say) would lay the later columns over the
  // earlier ones and paint cells whose sides lie past every integer.
  CheckAtMost(AColumn, AValue, kMaxWidth);
  if (AValue < 0) throw EInvalidOperation(Format(u"%s property out of range", {AColumn->ClassName()}));
}

void TQvMultiGridCustomColumn::SetWidth(Integer AValue) {
  CheckWidth(this, AValue);
  if (AValue == FWidth) return;
  FWidth = AValue;
  // A width set while the column is hidden must also reach the saved width, because
  // SetVisible(true) overwrites FWidth with it.
  if (!FVisible) FSaveWidth = AValue;
  Changed();
}

Integer TQvMultiGridCustomColumn::Height() const {
  if (!FGrid || !FGrid->HandleAllocated()) return FHeight;
  // The stored 19 serves as the mark for "default height", so a column set to exactly 19 follows
  // the grid's default row height. Another value is kept unless the font needs more: a stored 25
  // with a text height of 30 gives 30.
  const Integer h = FHeight == 19 ? TQvMultiGrid::DefaultRowHeight() : FHeight;
  return std::max(h, FGrid->TextHeightByFont());
}

void TQvMultiGridCustomColumn::SetHeight(Integer AValue) {
  CheckAtMost(this, AValue, kMaxHeight);
  if (AValue == FHeight) return;
  FHeight = AValue;
  Changed();
}

void TQvMultiGridCustomColumn::SetLayout(Integer AValue) {
  CheckAtMost(this, AValue, kMaxLayoutOrLine);
  if (AValue == FLayout) return;
  FLayout = AValue;
  Changed();
}

void TQvMultiGridCustomColumn::SetLine(Integer AValue) {
  CheckAtMost(this, AValue, kMaxLayoutOrLine);
  if (AValue == FLine) return;
  FLine = AValue;
  Changed();
}

void TQvMultiGridCustomColumn::SetOrder(Integer AValue) {
  if (AValue == FOrder) return;
  FOrder = AValue;
  Changed();
}

void TQvMultiGridCustomColumn::SetElastic(bool AValue) {
  if (AValue == FElastic) return;
  FElastic = AValue;
  // The grid decides an elastic column's width, so the text may not size it too. The flag is
  // cleared directly, which leaves a single rebuild for both changes.
  if (AValue) FAutoSize = false;
  Changed();
}

void TQvMultiGridCustomColumn::SetAutoSize(bool AValue) {
  const bool value = FElastic ? false : AValue;
  if (value == FAutoSize) return;
  FAutoSize = value;
  Changed();
}

void TQvMultiGridCustomColumn::SetVisible(bool AValue) {
  // The early return matters when hiding: a second hide would otherwise save the width 0 and lose
  // the real one. A column 120 wide goes to FSaveWidth 120 and FWidth 0, and back to 120 when
  // shown.
  if (AValue == FVisible) return;
  FVisible = AValue;
  if (AValue) {
    FWidth = FSaveWidth;
  } else {
    FSaveWidth = FWidth;
    FWidth = 0;
  }
  Changed();
}

void TQvMultiGridCustomColumn::SetFieldName(const String& AValue) {
  if (AValue == FFieldName) return;
  FFieldName = AValue;
  // While the link is inactive the name is only stored; ActiveChange hands it over once the data
  // set opens.
  if (FColumnLink->Active()) FColumnLink->SetFieldName(FFieldName);
  Changed();
}

void TQvMultiGridCustomColumn::SetKind(TQvGridColumtKind AValue) {
  if (AValue == FKind) return;
  FKind = AValue;
  Changed();
}

bool TQvMultiGridCustomColumn::ReadOnly() const {
  if (TField* f = Field()) return FReadOnly || f->ReadOnly();
  return FReadOnly;
}

// The column owns the list, and SetPickList(nullptr) frees it, so the returned pointer must not be
// kept across that call.
TStrings* TQvMultiGridCustomColumn::PickList() {
  if (!FPickList) FPickList = std::make_unique<TStringList>();
  return FPickList.get();
}

void TQvMultiGridCustomColumn::SetPickList(TStrings* AValue) {
  // The caller keeps its own list, as only the contents are copied. Passing the column's own list
  // changes nothing, which avoids assigning a list to itself.
  if (!AValue) FPickList.reset();
  else if (AValue != FPickList.get()) PickList()->Assign(*AValue);
}

void TQvMultiGridCustomColumn::ActiveChange(TObject*) {
  if (!FColumnLink->Active()) return;
  FColumnLink->SetFieldName(FFieldName);
  if (FGrid && FGrid->EditMode() && FGrid->InplaceEdit()) FGrid->InplaceEdit()->UpdateContents();
}

// An inactive link counts as no field, so callers need just one null check for a closed data set
// and a missing field.
TField* TQvMultiGridCustomColumn::Field() const { return FColumnLink->Active() ? FColumnLink->Field() : nullptr; }

TRect TQvMultiGridCustomColumn::GetBoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + Height()}; }

void TQvMultiGridCustomColumn::LoadFieldDefaults() {
  TDataSource* source = FColumnLink->DataSource();
  TDataSet* ds = source ? source->DataSet() : nullptr;
  // The field is looked up in the data set itself, so the defaults do not depend on the link being
  // active.
  TField* f = ds ? ds->FindField(FFieldName) : nullptr;
  if (!f) return;
  // The caption is set first because the width below is measured against it when the grid shows
  // headers.
  SetCaption(f->DisplayName());
  // The display width in digits of the grid's font, plus the margins.
  Integer width = 100;
  if (FGrid) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->Font()->Assign(*FGrid->Font());
    // A text column with display width 10 and a "0" 7 pixels wide gets 0 + 70 + 4 = 74. Any other
    // kind also reserves the width of a scroll bar plus 4 for its button. A header caption 90
    // pixels wide would raise the 74 to 94.
    width = (FKind != ckText ? GetSystemMetrics(SM_CXVSCROLL) + 4 : 0) + f->DisplayWidth() * probe.Canvas()->TextWidth(u"0") + 4;
    if (FGrid->Options() & goHeaders) width = std::max(width, probe.Canvas()->TextWidth(FCaption) + 4);
  } else {
    width = 64;
  }
  SetWidth(width);
}

Integer TQvMultiGridCustomColumn::MeasureText(const String& AText) const {
  if (!FGrid) return 0;
  TBitmap probe;
  // The tiny bitmap only supplies a canvas on which the grid's font can be measured without
  // painting to the grid.
  probe.SetSize(1, 1);
  probe.Canvas()->Font()->Assign(*FGrid->Font());
  // A text 50 pixels wide with an "X" of 8 measures 60; with an "X" of 14 it measures 64.
  return probe.Canvas()->TextWidth(AText) + std::max<Integer>(10, probe.Canvas()->TextWidth(u"X"));
}

String TQvMultiGridCustomColumn::GetText() {
  // The field's OnGetText or the column's own handler may close the form for good, with the column.
  const TComponentWatch<TQvMultiGridCustomColumn> self(this);
  String text;
  if (TField* f = Field()) {
    // The mask is returned before OnGetTextEvent runs, so the handler neither sees nor replaces
    // it, and it does not count towards the automatic width.
    if (MgProtected(this, f)) return SMgProtected;
    text = dynamic_cast<TBlobField*>(f) ? f->AsString() : f->DisplayText();
    // The text is a local, so it can still be returned after the column is gone; no member may be
    // read from here on.
    if (!self) return text;
  }
  if (OnGetTextEvent) OnGetTextEvent(this, text);
  if (self) CountShownText(Trim(text));
  return text;
}

void TQvMultiGridCustomColumn::CountShownText(const String& AText) {
  if (FAutoSize) FMaxTextWidth = std::max(FMaxTextWidth, MeasureText(AText));
}

const String& TQvMultiGridCustomColumn::HeaderCaption() {
  CountShownText(FCaption);
  return FCaption;
}

// The caller must pass a copy it owns, because the handler edits the text in place and the text
// has to outlive the column.
bool TQvMultiGridCustomColumn::SetTextEventKept(String& AText) {
  if (!OnSetTextEvent) return true;
  const TComponentWatch<TQvMultiGridCustomColumn> self(this);
  OnSetTextEvent(this, AText);
  return static_cast<bool>(self);
}

void TQvMultiGridCustomColumn::SetText(const String& AText) {
  String text = AText;
  // The handler runs even when there is no field, so a column without one can still take typed
  // text through the event.
  if (!SetTextEventKept(text)) return;
  TField* f = Field();
  if (!f) return;
  // Without this check the mask shown by GetText could be written back into the field as its
  // value.
  if (MgProtected(this, f)) return;
  // Number cases only check the text and leave the write to the last line of the method; date
  // cases write the field themselves and return. MgRefuse does not return, so a break is reached
  // only with an accepted text.
  switch (f->DataType()) {
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftLargeint: {
      const TFormatSettings fs = qrl::QRLFormatSettings::New();
      // With a space as thousand separator, "1 234" is checked and stored as "1234".
      std::erase(text, fs.ThousandSeparator);
      text = Trim(text);
      // A large integer holds 64 bits: a number beyond 32 is its value, not a typing error.
      Integer value = 0;
      Int64 large = 0;
      // For example, 3000000000 is above 2147483647, so it is accepted for ftLargeint and refused
      // for the three smaller types.
      if (f->DataType() == ftLargeint ? !TryStrToInt64(text, large) : !TryStrToInt(text, value))
        MgRefuse(this, f, Format(SMgValueNotAllowed, {text}));
      break;
    }
    case ftFloat:
    case ftCurrency: {
      text = NormalizeNumberText(text);
      Extended value = 0;
      // The parsed value is dropped; what reaches the field is the normalised text.
      if (!TryStrToFloat(text, value, FormatSettings())) MgRefuse(this, f, Format(SMgValueNotAllowed, {text}));
      break;
    }
    case ftBCD:
    case ftFMTBcd: {
      // An exact decimal takes the texts a float cell takes, checked as the exact decimal it becomes.
      text = NormalizeNumberText(text);
      Currency value;
      if (!TryStrToCurr(text, value, FormatSettings())) MgRefuse(this, f, Format(SMgValueNotAllowed, {text}));
      break;
    }
    case ftDateTime: {
      // A date in the platform's default date format. A text of blanks and separators alone (the
      // empty mask) clears the field; a text that gives no date is refused (it never becomes day zero).
      const auto letterOrDigit = [](Char AChar) { return std::iswalnum(static_cast<wint_t>(AChar)) != 0; };
      if (std::none_of(text.begin(), text.end(), letterOrDigit)) {
        f->Clear();
        return;
      }
      TDateTime value = 0;
      if (!qrl::CFxDateTime::TryStrToDateFmt(qrl::CFxDateTime::DefDateFormat(), Trim(text), value))
        MgRefuse(this, f, Format(SMgNotADate, {text}));
      f->SetAsDateTime(value);
      return;
    }
    case ftDate: {
      // The field does its own parsing here, and any exception it raises becomes the same refusal
      // message that a bad date-time gets.
      try {
        f->SetTextValue(text);
      } catch (const Exception&) {
        MgRefuse(this, f, Format(SMgNotADate, {text}));
      }
      return;
    }
    default: break;
  }
  f->SetTextValue(text);
}

void TQvMultiGridCustomColumn::DataChange(TObject*) {
  if (Destroying() || !FColumnLink->Active()) return;
  // The handlers below (the column's, the grid's read-only question) may close the form for good,
  // with this column and its grid: nothing of them is touched afterwards.
  const TComponentWatch<TQvMultiGridCustomColumn> self(this);
  // The edited row's layout may be asked of OnLayoutIndexNeeded, which may make the columns anew.
  if (FGrid) {
    const Integer edited = FGrid->EditedRowLayout();
    if (!self) return;
    // Only a column of the layout shown by the edited row refreshes its text; columns of other
    // layouts are not on view there.
    if (edited == FLayout) RefreshText();
  }
  if (!self) return;
  // The cell being edited shows the field's new value.
  if (FGrid && FGrid->InplaceEdit()) FGrid->InplaceEdit()->ColumnDataChanged(this);
  if (!self) return;
  if (OnDataChangeEvent) OnDataChangeEvent(this);
  if (self) UpdateReadOnly();
}

void TQvMultiGridCustomColumn::UpdateReadOnly() {
  // The flag is cleared first so that ReadOnly() answers for the field alone; otherwise a lock
  // from the previous record would carry over to this one.
  FReadOnly = false;
  if (!ReadOnly() && !FFieldName.empty())
    if (dynsql::TQvCustomObjectDataSet* objects = GridObjectDataSet())
      if (IPtr<IInterface> object = objects->CurrentObject(); object && !CheckObjectReadOnly(object))
        FReadOnly = ObjectDeniesEditing(object);
  if (!ReadOnly()) {
    // The column's own setting is tried first, and the grid's handler is asked only if that leaves
    // the cell writable. If the handler destroys the column, the method returns without storing
    // the answer.
    bool readOnly = FReadOnlyBackup;
    if (!readOnly && FGrid && !Survives(this, [&] { readOnly = FGrid->GetColumnReadOnlyByEvent(this); })) return;
    FReadOnly = readOnly;
  }
  // A record whose column may be changed puts the grid into edit mode, on the first editable cell.
  if (!ReadOnly() && FGrid && !FGrid->EditMode()) {
    // A local keeps the grid reachable after SetEditMode, which may destroy this column while the
    // grid lives on. EditMode is asked again because the grid may not have entered it.
    TQvMultiGrid* grid = FGrid;
    if (Survives(grid, [grid] { grid->SetEditMode(true); }) && grid->EditMode()) grid->SetFirstColumn();
  }
}

dynsql::TQvCustomObjectDataSet* TQvMultiGridCustomColumn::GridObjectDataSet() const {
  TDataSource* source = FGrid ? FGrid->DataSource() : nullptr;
  return source ? dynamic_cast<dynsql::TQvCustomObjectDataSet*>(source->DataSet()) : nullptr;
}

// Two steps lead to the holder: the record's object is asked for its field access, and that access
// names the object holding the field path. Null results if either does not support the interface.
IPtr<business::IQvBOFieldAccess> TQvMultiGridCustomColumn::FieldHolderOf(const IPtr<IInterface>& AObject) const {
  IPtr<business::IQvBOFieldAccess> access;
  IPtr<business::IQvBOFieldAccess> holder;
  if (!Supports<business::IQvBOFieldAccess>(AObject, access) ||
      !Supports<business::IQvBOFieldAccess>(access->GetFieldHolder(FFieldName), holder))
    return nullptr;
  return holder;
}

// For "Bank.Code" the holder is found by the whole path, but the code is asked for "Code" alone. A
// holder without business data, or a code of 0 or less, denies nothing.
bool TQvMultiGridCustomColumn::ObjectDeniesEditing(const IPtr<IInterface>& AObject) const {
  IPtr<business::IQvBOFieldAccess> holder = FieldHolderOf(AObject);
  IPtr<business::IQvBusinessData> data;
  if (!Supports<business::IQvBusinessData>(holder, data)) return false;
  const Integer code = data->GetFieldCode(LastFieldName(FFieldName));
  return code > 0 && !holder->CanEditField(code);
}

String TQvMultiGridCustomColumn::GetEditMask() {
  TField* f = Field();
  return f ? f->EditMask() : String();
}

Integer TQvMultiGridCustomColumn::GetEditLimit() {
  TField* f = Field();
  return f && (f->DataType() == ftString || f->DataType() == ftWideString) ? f->Size() : 0;
}

namespace {

/// The field's own rule: a number cell takes digits, a sign, the separators (either of "." and ","
/// stands for the decimal one) and, for a float, an exponent; other fields take any character.
bool FieldAcceptsChar(const TField* AField, Char AKey) {
  // Characters below the space, such as Backspace (8), pass for number fields too, because they
  // are editing keys and add no text.
  if (AKey < u' ' || !dynamic_cast<const TNumericField*>(AField)) return true;
  const TFormatSettings fs = qrl::QRLFormatSettings::New();
  if ((AKey >= u'0' && AKey <= u'9') || AKey == u'+' || AKey == u'-' || AKey == u'.' || AKey == u',' ||
      AKey == fs.DecimalSeparator || AKey == fs.ThousandSeparator)
    return true;
  const TFieldType t = AField->DataType();
  // An "e" is therefore accepted in an ftFloat cell and refused in an ftInteger one. This judges
  // single characters only; whether the whole text is a number is decided in SetText.
  return (AKey == u'E' || AKey == u'e') && (t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd);
}

}  // namespace

bool TQvMultiGridCustomColumn::IsValidChar(Char AKey) {
  if (IsValidCharEvent && !IsValidCharEvent(this, AKey)) return false;
  TField* f = Field();
  if (!f) return true;
  // A data set that checks typed characters per field has the last word.
  return FieldAcceptsChar(f, AKey) && qcl::DataSetAcceptsChar(f->DataSet(), f->FieldName(), AKey);
}

bool TQvMultiGridCustomColumn::Complete(String& AText) {
  const String entered = AText;
  if (FKind == ckLookup && FPickList) {
    const String typed = AnsiUpperCase(AText);
    for (Integer i = 0; i < FPickList->Count(); ++i) {
      const String& item = FPickList->Strings(i);
      // Typing "pra" takes the first item that begins so, such as "Praha", with the item's own
      // letter case. An empty text matches the first item, and an item shorter than the typed text
      // cannot match.
      if (AnsiUpperCase(item.substr(0, AText.size())) == typed) {
        AText = item;
        break;
      }
    }
  }
  if (OnCompletionEvent) OnCompletionEvent(this, AText);
  // The comparison is exact, so a change of letter case alone counts as a change, while a text
  // already equal to the item does not.
  return AText != entered;
}

void TQvMultiGridCustomColumn::Change() {
  if (OnChangeEvent) OnChangeEvent(this);
}

void TQvMultiGridCustomColumn::UserAction() {
  if (OnUserActionEvent) OnUserActionEvent(this);
}

void TQvMultiGridCustomColumn::RefreshText() {
  if (!Destroying() && OnRefreshColumnText) OnRefreshColumnText(this);
}

void TQvMultiGridCustomColumn::AfterSetInplaceEdit(TQvInplaceEdit* AEdit) {
  qcl::TQCLEditButton* button = AEdit->Button();
  button->SetImageIndex(2);
  button->SetDisabledImageIndex(0);
  button->SetHotImageIndex(4);
  button->SetPressedImageIndex(4);
  AEdit->ResetColors(false);
  button->SetVisible(AEdit->EditStyle() != esSimple);
  AEdit->SetDataField(FFieldName);  // the editor names the field it edits (no data source of its own)
}

TAlignment TQvMultiGridColumn::GetAlignment() const { return Field() ? Field()->Alignment() : taLeftJustify; }

// ---- TQvMultiGridBooleanColumn --------------------------------------------------------------------

TQvMultiGridBooleanColumn::TQvMultiGridBooleanColumn(TComponent* AOwner) : TQvMultiGridCustomColumn(AOwner) {
  FKind = ckLookup;
  FWidth = 50;
  FDropDownRows = 2;
  // The order is fixed: GetText and SetText use index 0 for False and index 1 for True, so a
  // replacement list must keep it.
  PickList()->Add(SMgNo);
  PickList()->Add(SMgYes);
}

String TQvMultiGridBooleanColumn::GetText() {
  TField* f = Field();
  if (!f) return {};
  if (MgProtected(this, f)) return SMgProtected;
  // A field of another type is shown by the base class, which then runs OnGetTextEvent itself; the
  // event fires once either way.
  if (f->DataType() != ftBoolean) return TQvMultiGridCustomColumn::GetText();
  // Null shows as an empty cell, distinct from False.
  String text = f->IsNull() ? String() : PickList()->Strings(f->AsBoolean() ? 1 : 0);
  if (OnGetTextEvent) OnGetTextEvent(this, text);
  return text;
}

void TQvMultiGridBooleanColumn::SetText(const String& AText) {
  String text = AText;
  if (!SetTextEventKept(text)) return;
  TField* f = Field();
  if (!f) return;
  // What data protection hides is never written, whatever the field's type.
  if (MgProtected(this, f)) return;
  if (f->DataType() != ftBoolean) {
    f->SetTextValue(text);
    return;
  }
  const Integer index = PickList()->IndexOf(text);
  // A text missing from the list has index -1 and leaves the field as it was, so clearing the
  // cell's text does not make the field null. Any listed text other than the one at index 1 stores
  // False.
  if (index >= 0) f->SetAsBoolean(index == 1);
}

}  // namespace businessui
