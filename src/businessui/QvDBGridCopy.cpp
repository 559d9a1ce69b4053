// The platform data grid's copy of rows as tab-separated text (clipboard, strings) and its export
// to the user's spreadsheet program.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/ComponentWatch.h"
#include "base/DateUtils.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/FormatSettings.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/GridCopyRights.h"
#include "businessui/GridItemIDs.h"
#include "businessui/GridShared.h"
#include "businessui/GridWaitWindow.h"
#include "businessui/QvDBGrid.h"
#include "components/HelperTComponent.h"
#include "core/FileUtils.h"
#include "core/MixFunc.h"
#include "core/Qorva.h"
#include "dynsql/QvDataDataSet.h"
#include "dynsql/QvObjectDataSet.h"
#include "os/Exec.h"
#include "runtime/QRLCommandLine.h"
#include "runtime/QRLFloat.h"
#include "ui/Clipbrd.h"

namespace businessui {

namespace {

String RemoveCommas(String S) {
  S.erase(std::remove(S.begin(), S.end(), u','), S.end());
  return S;
}

String Quoted(const String& S) { return GridQuoted(S); }

// The text of a copy: the heading, then one line per row, each ended by CR LF. Once a sample of the
// rows is in (a hundredth of them, 64 at least), room is reserved for all the rows at the sample's
// average length and half as much again: a long text then neither doubles its buffer (a copy of
// itself beside a buffer of twice its size) nor touches the spare room, which stays unused pages.
class TRowText {
 public:
  TRowText(String AStart, size_t ARows) : FText(std::move(AStart)), FStart(FText.size()), FRows(ARows) {}
  void Add(const String& ALine) {
    const size_t need = FText.size() + ALine.size() + 2;
    if (need > FText.capacity() && FAdded >= std::max<size_t>(64, FRows / 100)) {
      const size_t perRow = (need - FStart) / (FAdded + 1) + 1;
      const size_t left = FRows > FAdded + 1 ? FRows - FAdded - 1 : 0;
      FText.reserve(need + need / 2 + (perRow + perRow / 2) * left);
    }
    FText += ALine;
    FText += u"\r\n";
    ++FAdded;
  }
  String Take() { return std::move(FText); }

 private:
  String FText;
  size_t FStart, FRows, FAdded = 0;
};

// A cell's text on one line: every line break (CR LF, CR or LF) and tab becomes one space.
String OneLine(const String& S) {
  String out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n') ++i;
    out += (S[i] == u'\r' || S[i] == u'\n' || S[i] == u'\t') ? u' ' : S[i];
  }
  return out;
}

void TrimTrailingTabs(String& S) { GridTrimTrailingTabs(S); }

// The extender of the active user-defined column of AIdentifier; null when none.
TQvColExtender* ActiveExtenderOf(const TQvDBGridColumns& AColumns, const String& AIdentifier) {
  TQvColumn* c = AColumns.GetColumnByIdentificator(AIdentifier);
  return c && c->ColExtender()->Active() ? c->ColExtender() : nullptr;
}

// Whether an expression column gives dates: its expression names "$DATE".
bool GivesDates(const TQvColExtenderProps& AProps) {
  return vcl::UpperCase(AProps.Expression).find(u"$DATE") != String::npos;
}

// An expression column's text of the current row of ADataSet, by its display mask without
// thousands separators.
String ExpressionText(TQvColExtender& AExtender, vcl::TDataSet* ADataSet) {
  const String mask = AExtender.Props.DisplayMask;
  AExtender.Props.DisplayMask = RemoveCommas(mask);
  vcl::TScopeExit back([&] { AExtender.Props.DisplayMask = mask; });
  return AExtender.GetDisplayValueAsString(ADataSet);
}

bool IsNumeric(const vcl::TField* F) { return dynamic_cast<const vcl::TNumericField*>(F) != nullptr; }
bool IsIntegerType(vcl::TFieldType T) {
  return T == vcl::ftSmallint || T == vcl::ftInteger || T == vcl::ftWord || T == vcl::ftAutoInc || T == vcl::ftLargeint;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Cell and row texts

String TQvDBGrid::FieldValueText(vcl::TField* AField) {
  vcl::TDataSet* ds = AField->DataSet();
  if (!qcl::TComponentHelper::AccessibleByField(this, ds, AField)) return Quoted(business::SDataProtectionMask);
  const vcl::TFieldType t = AField->DataType();
  if (GridCopiesAsEmptyDate(AField)) return {};
  if (IsNumeric(AField)) {
    if (AField->IsNull()) return {};
    const String format = RemoveCommas(static_cast<vcl::TNumericField*>(AField)->DisplayFormat());
    // Integers without a format are written whole: a 64-bit value does not pass through a double.
    if (format.empty() && IsIntegerType(t)) return vcl::IntToStr(AField->AsLargeInt());
    return qrl::QRLFloat::FormatFloat(format, AField->AsFloat(), u"");
  }
  // Every quoted cell doubles its inner quotes, so the text reads back as it was.
  return Quoted(AField->Text());
}

void TQvDBGrid::BuildHeadingLine(String& AHeading, std::vector<String>& AIdentifiers) {
  std::vector<String> titles;
  BuildHeadings(titles, AIdentifiers);
  AHeading.clear();
  // A title on two lines, or with a tab, would break the table: it is written on one line as the
  // cells are.
  for (const String& title : titles) AHeading += OneLine(title) + u"\t";
  TrimTrailingTabs(AHeading);
}

void TQvDBGrid::BuildHeadings(std::vector<String>& ATitles, std::vector<String>& AIdentifiers) {
  ATitles.clear();
  AIdentifiers.clear();
  vcl::TDataSet* ds = DataLink()->DataSet();
  const Integer first = !FImageFieldName.empty() && FImages ? 1 : 0;
  for (Integer i = first; i < QvColumns()->Count(); ++i) {
    TQvColumn* c = QvColumns()->QvItems(i);
    if (!c->Visible()) continue;
    String id;
    ATitles.push_back(c->Title()->Caption());
    const String& name = c->FieldName();
    if (!name.empty()) {
      id = name;
      if (name[0] == u'$') {
        const String rest = name.substr(1);
        const size_t sep = rest.find(u'$');
        const String a = rest.substr(0, sep), b = sep == String::npos ? String() : rest.substr(sep + 1);
        AIdentifiers.push_back(a);
        vcl::TField* fb = ds ? ds->FindField(b) : nullptr;
        ATitles.push_back(fb ? fb->DisplayLabel() : String());
        id = b;
      }
    } else {
      // A column with neither a field nor an active extender names itself by its identificator too
      // (its cells stay empty), so every heading has its own column.
      id = c->GetIdentificator();
    }
    AIdentifiers.push_back(id);
  }
}

String TQvDBGrid::CellTextOf(const String& AIdentifier) {
  vcl::TDataSet* ds = FDetachedDataSet ? FDetachedDataSet.Get() : DataLink()->DataSet();
  if (!ds) return {};
  if (vcl::TField* f = ds->FindField(AIdentifier)) return OneLine(FieldValueText(f));
  TQvColExtender* e = ActiveExtenderOf(*QvColumns(), AIdentifier);
  return e ? OneLine(ExpressionText(*e, ds)) : String();
}

String TQvDBGrid::BuildRowLine(const std::vector<String>& AIdentifiers) {
  // A field's text handler may close the form for good, with this grid: the line ends there.
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  String line;
  for (const String& id : AIdentifiers) {
    line += CellTextOf(id) + u"\t";
    if (!self) return line;
  }
  TrimTrailingTabs(line);
  return line;
}

// ---------------------------------------------------------------------------------------------------
// Detaching and asking

template <class F>
void TQvDBGrid::Detached(F&& AWork) {
  vcl::TDataSource* source = DataSource();
  vcl::TDataSet* ds = source->DataSet();
  const vcl::TBookmark position = ds->Active() ? ds->GetBookmark() : vcl::TBookmark();
  const Integer left = LeftCol();
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  // A handler met on the way may free the rows or their source (with the form or another owner):
  // the grid gets back only what is still there.
  const vcl::TComponentWatch<vcl::TDataSource> sourceThere(source);
  const vcl::TComponentWatch<vcl::TDataSet> rows(ds);
  BeginDBUpdate();
  vcl::TScopeExit restore([&] {
    if (!self) return;
    SetDataSource(sourceThere.Get());
    if (rows && !position.empty() && ds->BookmarkValid(position) &&
        !vcl::Survives(this, [&] { ds->GotoBookmark(position); }))
      return;
    if (LeftCol() != left && left < ColCount()) SetLeftCol(left);
    EndDBUpdate();
  });
  // The grid neither paints nor scrolls per row while the rows are walked.
  SetDataSource(nullptr);
  FDetachedDataSet.Set(ds);
  vcl::TScopeExit unlink([&] {
    if (self) FDetachedDataSet.Set(nullptr);
  });
  AWork(ds);
}

void TQvDBGrid::WalkRows(vcl::TDataSet* ADataSet, const std::vector<Integer>& ARecNos,
                         std::vector<vcl::TBookmark>& ABookmarks, const String& AWaitText,
                         const std::function<void()>& AOnRow) {
  std::unique_ptr<TGridWaitWindow> wait;
  const size_t count = ARecNos.empty() ? ABookmarks.size() : ARecNos.size();
  if (!AWaitText.empty()) wait = std::make_unique<TGridWaitWindow>(u"", AWaitText, static_cast<Integer>(count));
  // Each step runs the rows' and the fields' handlers, which may free this grid or the rows, or
  // close the rows: the walk ends there.
  const vcl::TComponentWatch<vcl::TDataSet> rows(ADataSet);
  const auto kept = [&](auto&& AStep) { return vcl::Survives(this, AStep) && rows && ADataSet->Active(); };
  if (!ARecNos.empty()) {
    for (Integer recNo : ARecNos) {
      if (!kept([&] { ADataSet->SetRecNo(recNo); }) || !kept(AOnRow)) return;
      if (wait) wait->Step();
    }
    return;
  }
  for (size_t i = 0; i < ABookmarks.size();) {
    if (ADataSet->BookmarkValid(ABookmarks[i])) {
      if (!kept([&] { ADataSet->GotoBookmark(ABookmarks[i]); }) || !kept(AOnRow)) return;
      ++i;
    } else {
      ABookmarks.erase(ABookmarks.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (wait) wait->Step();
  }
}

void TQvDBGrid::WalkAllowedRows(dynsql::TQvDataDataSet& AData, IQvDataParamsHolder& AHolder,
                                const TPackedIDs& AIDs, const String& AWaitText,
                                const std::function<void()>& AOnRow) {
  TGridWaitWindow wait(u"", AWaitText, static_cast<Integer>(AIDs.size()));
  core::TQvParameters saved;
  saved.Assign(&AHolder.GetDataParams());
  vcl::TStringList allowed;
  for (size_t i = 0; i < AIDs.size(); ++i) allowed.Add(AIDs[i]);
  core::TQvParameters limited;
  limited.NewFromDataType(core::dtObject, u"_AllowedStrings")->SetAsObject(&allowed);
  AData.SetDataParams(limited);
  // A handler met on the way may close the form for good, freeing the grid and rows the form owns.
  const vcl::TComponentWatch<dynsql::TQvDataDataSet> dataThere(&AData);
  vcl::TScopeExit back([&] {
    if (dataThere) AData.SetDataParams(saved);
  });
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  for (AData.First(); self && dataThere && !AData.Eof(); AData.Next()) {
    AOnRow();
    // A handler met on the row may also close the rows: the walk ends there.
    if (!self || !dataThere || !AData.Active()) return;
    wait.Step();
  }
}

void TQvDBGrid::ReselectRows(const std::function<void(qvcl::TBookmarkList&)>& AAddMarks) {
  qvcl::TBookmarkList* marks = SelectedRows();
  marks->BeginUpdate();
  vcl::TScopeExit end([marks] { marks->EndUpdate(); });
  AAddMarks(*marks);
}

void TQvDBGrid::ReselectBookmarks(const std::vector<vcl::TBookmark>& ABookmarks) {
  ReselectRows([&](qvcl::TBookmarkList& AMarks) {
    for (const vcl::TBookmark& b : ABookmarks) AMarks.Add(b);
  });
}

bool TQvDBGrid::MayCopy(vcl::TDataSet* ASource, bool AWithQuestion, Integer ALimit) {
  if (!ASource || !CheckCopyRight() || !AskCopyQuestion(AWithQuestion, ALimit)) return false;
  // The walk over the rows would post a record being edited or inserted at its first move, after
  // the rows to walk were taken: an inserted record would shift them, and the grid would come back
  // to another row. It is posted before; its AfterPost may free the rows, leaving nothing to copy.
  if (!ASource->Active()) return true;
  const vcl::TComponentWatch<vcl::TDataSet> rows(ASource);
  return vcl::Survives(this, [&] { ASource->CheckBrowseMode(); }) && rows;
}

bool TQvDBGrid::AskCopyQuestion(bool AWithQuestion, Integer ALimit) {
  const Integer selected = SelectedRows()->Count();
  if (!AWithQuestion || ALimit >= selected) return true;
  return GridAnswersYes(this, SCopyCaption, vcl::Format(SCopyQuestion, {selected}), core::mdConfirm, 0);
}

bool TQvDBGrid::CheckCopyRight() {
  vcl::IPtr<business::IQvObjectSpace> space = GetObjectSpace();
  vcl::IPtr<core::IQvContext> context = space ? core::CreateContextFromCache(space) : nullptr;
  return CheckGridCopyRight(context, vcl::GetParentForm(this));
}

// ---------------------------------------------------------------------------------------------------
// Clipboard and strings

void TQvDBGrid::SaveDataToClipboard(bool AWithQuestion, Integer ALimit) {
  TProfiledCall profiled(*this, u"SaveDataToClipboard");
  if (!IsDataDataSetDriven() || !MayCopy(DataDataSet(), AWithQuestion, ALimit)) return;
  // The rows are selected again only when there was a selection.
  if (std::optional<String> text = CopiedRowsText(true, SelectedRows()->Count() > 0, true))
    vcl::Clipboard()->SetAsText(*text);
}

void TQvDBGrid::SaveDataToStrings(bool AWithQuestion, Integer AWithColumnHeading, bool ASelectRowsAgain,
                                  bool AShowWaitWin, Integer ALimit, vcl::TStrings* AList) {
  TProfiledCall profiled(*this, u"SaveDataToStrings");
  if (!AList) return;
  AList->Clear();
  if (!MayCopy(DataDataSet(), AWithQuestion, ALimit)) return;
  if (AWithColumnHeading == 2) {
    String heading;
    std::vector<String> identifiers;
    BuildHeadingLine(heading, identifiers);
    for (const String& id : identifiers) AList->Add(id);
    return;
  }
  if (std::optional<String> text = CopiedRowsText(AWithColumnHeading != 0, ASelectRowsAgain, AShowWaitWin))
    AList->AddMoved(std::move(*text));
}

std::optional<String> TQvDBGrid::CopiedRowsText(bool AWithHeading, bool ASelectRowsAgain, bool AShowWaitWin) {
  dynsql::TQvDataDataSet* data = DataDataSet();
  String heading;
  std::vector<String> identifiers;
  BuildHeadingLine(heading, identifiers);
  // Rows that a record number reaches are walked by it: no bookmark list, and after the walk each
  // is marked again by its own item's bookmark (IDs need not be unique). Rows walked by bookmark
  // give their IDs first, packed (the walk drops bookmarks gone meanwhile), and are marked again by
  // ID: a dataset that reads its rows again leaves other bookmarks.
  const std::vector<Integer> recNos = SelectedRecNos();
  std::vector<vcl::TBookmark> rows;
  if (recNos.empty()) rows = FillSortedListFromSelectedRows();
  TPackedIDs ids;
  if (ASelectRowsAgain)
    for (const vcl::TBookmark& b : rows) ids.Add(GetID(b));
  TRowText text(AWithHeading ? heading + u"\r\n" : String(), std::max(rows.size(), recNos.size()));
  const vcl::TComponentWatch<TQvDBGrid> self(this);  // the rows' dataset handlers may close the form
  const vcl::TComponentWatch<dynsql::TQvDataDataSet> dataThere(data);  // ... or free or close the rows
  const bool open = data && data->Active();
  const auto rowsGone = [&] { return data && (!dataThere || (open && !data->Active())); };
  vcl::TScopeExit reselect([&] {
    if (!ASelectRowsAgain || !self || rowsGone()) return;
    rows = {};
    if (recNos.empty()) {
      SelectIDs(ids);
      return;
    }
    business::IQvCustomDataCollection* items = data->Collection();
    ReselectRows([&](qvcl::TBookmarkList& AMarks) {
      AMarks.Reserve(AMarks.Count() + static_cast<Integer>(recNos.size()));
      for (Integer recNo : recNos) AMarks.Add(items->GetItem(recNo - 1)->AsDataBookmark());
    });
  });
  Detached([&](vcl::TDataSet* AData) {
    WalkRows(AData, recNos, rows, AShowWaitWin ? SCopyWaitText : u"",
             [&] { text.Add(BuildRowLine(identifiers)); });
  });
  if (!self || rowsGone()) return std::nullopt;  // rows that went midway are not copied in part
  return text.Take();
}

void TQvDBGrid::SaveDataToClipboard2(bool AWithQuestion, Integer ALimit) {
  TProfiledCall profiled(*this, u"SaveDataToClipboard2");
  vcl::TDataSet* ds = DataSet();
  if (!MayCopy(ds, AWithQuestion, ALimit)) return;
  const bool hadSelection = SelectedRows()->Count() > 0;
  std::vector<vcl::TBookmark> rows = FillSortedListFromSelectedRows();
  const std::vector<Integer> recNos = SelectedRecNos();
  String heading;
  std::vector<String> identifiers;
  BuildHeadingLine(heading, identifiers);
  TRowText text(heading + u"\r\n", std::max(rows.size(), recNos.size()));
  const vcl::TComponentWatch<TQvDBGrid> self(this);  // the rows' dataset handlers may close the form
  const vcl::TComponentWatch<vcl::TDataSet> rowsThere(ds);  // ... or free or close the rows
  const bool open = ds->Active();
  const auto rowsKept = [&] { return self && rowsThere && (ds->Active() || !open); };
  vcl::TScopeExit reselect([&] {
    if (hadSelection && rowsKept()) ReselectBookmarks(rows);
  });
  Detached([&](vcl::TDataSet* AData) {
    WalkRows(AData, recNos, rows, SCopyWaitText, [&] { text.Add(BuildRowLine(identifiers)); });
  });
  if (rowsKept()) vcl::Clipboard()->SetAsText(text.Take());  // rows that went are not copied in part
}

void TQvDBGrid::CopyCellContentToClipboard() {
  vcl::TDataSet* ds = DataSet();
  if (!ds) return;
  auto* c = dynamic_cast<TQvColumn*>(PressedCol() ? PressedCol()
                                                  : (SelectedIndex() >= 0 && SelectedIndex() < Columns()->Count()
                                                         ? Columns()->Items(SelectedIndex())
                                                         : nullptr));
  if (!c) return;
  String name = c->FieldName();
  if (!name.empty() && name[0] == u'$') name = name.substr(1, name.find(u'$', 1) == String::npos ? String::npos
                                                                                              : name.find(u'$', 1) - 1);
  if (name.empty() && c->ColExtender()->Active()) name = c->GetIdentificator();
  if (name.empty()) return;
  String text;
  if (vcl::TField* f = ds->FindField(name)) {
    // The single cell hides what data protection hides, as the row copy does.
    if (!qcl::TComponentHelper::AccessibleByField(this, ds, f)) text = business::SDataProtectionMask;
    else if (IsNumeric(f) && !f->IsNull())
      text = qrl::QRLFloat::FormatFloat(RemoveCommas(static_cast<vcl::TNumericField*>(f)->DisplayFormat()), f->AsFloat(), u"");
    else text = f->Text();
  } else {
    text = CellTextOf(name);
  }
  vcl::Clipboard()->SetAsText(text);
}

// ---------------------------------------------------------------------------------------------------
// Export

String TQvDBGrid::iConvertNativeFormatToExcelFormat(const String& ANativeFormat) {
  if (ANativeFormat.empty()) return u"@";
  const String part = ANativeFormat.substr(0, ANativeFormat.find(u';'));
  String out = part.find(u',') != String::npos ? u"# ##0" : u"0";
  if (const size_t dot = part.find(u'.'); dot != String::npos) {
    const auto zeros = std::count(part.begin() + static_cast<std::ptrdiff_t>(dot) + 1, part.end(), u'0');
    if (zeros > 0) out += u"," + String(static_cast<size_t>(zeros), u'0');
  }
  return out;
}

String TQvDBGrid::ExportFormatOf(const String& AIdentifier) {
  if (vcl::TField* f = DataSet()->FindField(AIdentifier)) {
    // A number without a display format keeps the spreadsheet's standard format: the text format
    // would show it as text.
    if (IsNumeric(f)) {
      const String format = static_cast<vcl::TNumericField*>(f)->DisplayFormat();
      return format.empty() ? String() : iConvertNativeFormatToExcelFormat(format);
    }
    const vcl::TFieldType t = f->DataType();
    return t == vcl::ftString || t == vcl::ftWideString || t == vcl::ftFixedChar || t == vcl::ftFixedWideChar
               ? u"@" : String();
  }
  // An expression column gives text (which keeps leading zeros) unless it has a number mask or shows
  // its value otherwise than as it comes; one of dates gets no number format.
  TQvColExtender* e = ActiveExtenderOf(*QvColumns(), AIdentifier);
  if (!e) return {};
  const TQvColExtenderProps& p = e->Props;
  if (GivesDates(p)) return {};
  if (vcl::Trim(p.DisplayMask).empty()) return p.DisplayType == uddtDefault ? u"@" : String();
  return iConvertNativeFormatToExcelFormat(p.DisplayMask);
}

TQvSheetCell TQvDBGrid::ExportCellOf(const String& AIdentifier, const String& AFormat) {
  vcl::TDataSet* ds = FDetachedDataSet ? FDetachedDataSet.Get() : DataLink()->DataSet();
  if (!ds) return {};  // the rows went while the grid walked them
  if (vcl::TField* f = ds->FindField(AIdentifier)) {
    if (!qcl::TComponentHelper::AccessibleByField(this, ds, f)) return TQvSheetCell::Text(business::SDataProtectionMask);
    if (GridCopiesAsEmptyDate(f) || f->IsNull()) return {};
    if (IsNumeric(f)) {
      const String shown = FieldValueText(f);
      if (static_cast<vcl::TNumericField*>(f)->DisplayFormat().empty() && IsIntegerType(f->DataType()))
        return TQvSheetCell::Whole(f->AsLargeInt(), shown);
      return TQvSheetCell::Number(f->AsFloat(), shown);
    }
    switch (f->DataType()) {
      case vcl::ftDate: return TQvSheetCell::Moment(TQvSheetCellKind::Date, f->AsDateTime(), f->Text());
      case vcl::ftTime: return TQvSheetCell::Moment(TQvSheetCellKind::Time, f->AsDateTime(), f->Text());
      case vcl::ftDateTime:
      case vcl::ftTimeStamp: return TQvSheetCell::Moment(TQvSheetCellKind::DateTime, f->AsDateTime(), f->Text());
      default: return TQvSheetCell::Text(f->Text());
    }
  }
  TQvColExtender* e = ActiveExtenderOf(*QvColumns(), AIdentifier);
  if (!e) return {};
  const String text = ExpressionText(*e, ds);
  if (text.empty()) return {};
  // A value the column shows as a number or a date goes in as one; anything else (an error's text,
  // a protected value) as the text it shows.
  if (AFormat != u"@") {
    vcl::Extended number = 0;
    if (!GivesDates(e->Props)) {
      if (vcl::TryStrToFloat(text, number)) return TQvSheetCell::Number(static_cast<double>(number), text);
    } else if (vcl::TDateTime moment = 0; vcl::TryStrToDateTime(text, moment)) {
      return TQvSheetCell::Moment(moment == std::trunc(moment) ? TQvSheetCellKind::Date : TQvSheetCellKind::DateTime,
                                  moment, text);
    }
  }
  return TQvSheetCell::Text(text);
}

void TQvDBGrid::ExportData(bool AWithQuestion, Integer ALimit) {
  TProfiledCall profiled(*this, u"ExportData");
  vcl::TDataSet* ds = DataSet();
  if (!MayCopy(ds, AWithQuestion, ALimit)) return;
  const bool hadSelection = SelectedRows()->Count() > 0;
  std::vector<vcl::TBookmark> rows = FillSortedListFromSelectedRows();
  const std::vector<Integer> recNos = SelectedRecNos();
  std::vector<String> titles, identifiers;
  BuildHeadings(titles, identifiers);
  std::vector<TQvSheetColumn> columns;
  for (size_t i = 0; i < identifiers.size(); ++i) columns.push_back({titles[i], ExportFormatOf(identifiers[i])});
  std::vector<std::vector<TQvSheetCell>> cells;
  cells.reserve(std::max(rows.size(), recNos.size()));
  const bool sequenced = IsSequenced();
  // A not sequenced data dataset that follows its data parameters reads just the marked rows by ID;
  // reading them again leaves other bookmarks, so they are marked again by ID.
  dynsql::TQvDataDataSet* data = DataDataSet();
  IQvDataParamsHolder* holder = data && !sequenced ? dynamic_cast<IQvDataParamsHolder*>(ds) : nullptr;
  TPackedIDs ids;
  if (holder)
    for (const vcl::TBookmark& b : rows) ids.Add(GetID(b));
  const vcl::TComponentWatch<TQvDBGrid> self(this);  // the rows' dataset handlers may close the form
  // The rows may belong to the form and go with it: their handler is given back only to rows still there.
  const vcl::TComponentWatch<vcl::TDataSet> rowsThere(ds);
  // A handler met on the way may also close them: nothing is marked again in closed rows.
  const bool open = ds->Active();
  vcl::TScopeExit reselect([&] {
    if (!hadSelection || !self || (rowsThere && open && !ds->Active())) return;
    if (holder) SelectIDs(ids);
    else ReselectBookmarks(rows);
  });
  const vcl::TDataSetNotifyEvent afterScroll = ds->AfterScroll;
  ds->AfterScroll = {};
  vcl::TScopeExit scrollBack([&] {
    if (rowsThere) ds->AfterScroll = afterScroll;
  });
  const auto addRow = [&] {
    std::vector<TQvSheetCell>& row = cells.emplace_back();
    row.reserve(identifiers.size());
    for (size_t i = 0; i < identifiers.size() && self && rowsThere; ++i)
      row.push_back(ExportCellOf(identifiers[i], columns[i].NumberFormat));
  };
  Detached([&](vcl::TDataSet* AData) {
    std::optional<TProfiledCall> stepping;  // the walk by bookmarks and steps is profiled on its own
    if (!sequenced) stepping.emplace(*this, u"ExportDataNotSequenced");
    if (holder) {
      WalkAllowedRows(*data, *holder, ids, SExportWaitText, addRow);
      return;
    }
    WalkRows(AData, recNos, rows, SExportWaitText, addRow);
    // Every marked row went away meanwhile: the export still carries the row the grid stands on.
    if (self && rowsThere && recNos.empty() && rows.empty() && !AData->IsEmpty()) addRow();
  });
  // Rows that went or were closed midway are not exported in part.
  if (self && rowsThere && (ds->Active() || !open)) WriteExport(columns, cells);
}

namespace {

// The user's spreadsheet program, the first of SpreadsheetPrograms that starts.
bool OpenInSpreadsheet(const String& AFileName) {
  for (const std::vector<String>& argv : TQvDBGrid::SpreadsheetPrograms(AFileName)) {
    try {
      os::Exec::StartDetached(argv);
      return true;
    } catch (const vcl::EOSError&) {
      // Not installed: the next one.
    }
  }
  return false;
}

}  // namespace

std::vector<std::vector<String>> TQvDBGrid::SpreadsheetPrograms(const String& AFileName) {
  const std::vector<String> office = {u"libreoffice", u"--calc", AFileName};
  const std::vector<String> desktop = {u"xdg-open", AFileName};
  // Either decimal separator is taken; anything that is no number counts as none.
  String text = vcl::Trim(qrl::CmdLineSwitchValue(u"ExportDataToOffice"));
  std::replace(text.begin(), text.end(), u',', u'.');
  vcl::TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  dot.ThousandSeparator = u' ';
  vcl::Extended value = 0;
  if (!vcl::TryStrToFloat(text, value, dot)) value = 0;
  const double choice = std::trunc(static_cast<double>(value));
  if (choice == 1) return {desktop, office};
  if (choice == 2) return {office};
  return {office, desktop};
}

void TQvDBGrid::WriteExport(const std::vector<TQvSheetColumn>& AColumns,
                            const std::vector<std::vector<TQvSheetCell>>& ARows) {
  vcl::IPtr<core::IQvTempFile> file = core::CFxTempFile::NewWithExt(u"fods");
  const String name = file->GetFullName();
  // Written under another name and renamed into place: a failure leaves nothing under this one.
  WriteFlatSpreadsheet(name, AColumns, ARows);
  LastExportFileName = name;
  // The file stays while the grid lives: the program may read it well after it was started.
  FExportFiles.push_back(file);
  const bool opened = ExportTarget.Open ? ExportTarget.Open(name) : OpenInSpreadsheet(name);
  if (!opened)
    core::ShowMessageEx(dynsql::SErrorCaption, SNoSpreadsheet, core::mdError, vcl::GetParentForm(this), false,
                        0);
}

}  // namespace businessui
