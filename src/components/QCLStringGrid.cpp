// The component library's string grid.
#include "components/QCLStringGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ComponentWatch.h"
#include "base/DateUtils.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/FormatSettings.h"
#include "base/SysUtils.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using qvcl::TGridDrawState;

namespace {

/// The text of a number with the thousand separator of the format settings taken out.
String WithoutThousands(StringView S) {
  const vcl::Char sep = vcl::FormatSettings().ThousandSeparator;
  String r;
  r.reserve(S.size());
  for (vcl::Char c : S)
    if (c != sep) r.push_back(c);
  return r;
}

bool AsNumber(StringView S, vcl::Extended& AValue) {
  if (S.empty()) return false;
  return vcl::TryStrToFloat(WithoutThousands(S), AValue);
}

bool AsDateTime(StringView S, vcl::TDateTime& AValue) {
  if (S.empty()) return false;
  return vcl::TryStrToDateTime(S, AValue);
}

template <class T>
Integer Compare(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

/// A and B compared as the values AConvert makes of them. The type of a column is detected once
/// and kept, so cells may later hold what does not convert (a text, an emptied cell): those go
/// after every value that converts and are equal among themselves, so the rows still come out in
/// one order (were such a cell equal to every value, the values around it would stay unsorted).
template <class T, class TConvert>
Integer CompareConverted(StringView A, StringView B, TConvert AConvert) {
  T x{}, y{};
  const bool hasA = AConvert(A, x), hasB = AConvert(B, y);
  return hasA && hasB ? Compare(x, y) : Compare(!hasA, !hasB);
}

/// How wide the sort marker's triangle is, from the left edge of its rectangle.
constexpr Integer kSortMarkerWidth = 13;

/// The marker's triangle, 7 pixels high, with its left edge at ARect.Left.
void DrawSortMarker(vcl::TCanvas& ACanvas, qvcl::TQvSortState AState, const TRect& ARect) {
  if (!(AState & (qvcl::sstQvUp | qvcl::sstQvDown))) return;
  const Integer top = ARect.Top + (ARect.Height() - 7) / 2;
  ACanvas.Pen()->SetColor(vcl::clBtnShadow);
  // Seven lines of 13, 11, ... 1 pixels; the widest at the bottom for "up", at the top for "down".
  for (Integer i = 0; i < 7; ++i) {
    const Integer half = (AState & qvcl::sstQvUp) ? i : 6 - i;
    const Integer x = ARect.Left + 6 - half;
    ACanvas.MoveTo(x, top + i);
    ACanvas.LineTo(x + 2 * half + 1, top + i);
  }
}

}  // namespace

// ---- column options ------------------------------------------------------------------------------

void TQCLColumnOptions::SetCaption(StringView AValue) {
  FCaption = String(AValue);
  if (FColumn < 0 || FOwner == nullptr || FOwner->Owner() == nullptr) return;
  try {
    FOwner->Owner()->SetCells(FColumn, 0, FCaption);
  } catch (const std::exception&) {
    // Only the cell is missed; the caption is kept.
  }
}

TQCLColumnOptions* TQCLListColumnOptions::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  return FItems[static_cast<size_t>(AIndex)].get();
}

TQCLColumnOptions* TQCLListColumnOptions::GetColumnOptions(Integer ACol) {
  if (TQCLColumnOptions* found = FindColumnOptions(ACol)) return found;
  auto options = std::make_unique<TQCLColumnOptions>(this);
  options->SetColumn(ACol);
  FItems.push_back(std::move(options));
  return FItems.back().get();
}

TQCLColumnOptions* TQCLListColumnOptions::FindColumnOptions(Integer ACol) const noexcept {
  for (const auto& o : FItems)
    if (o->Column() == ACol) return o.get();
  return nullptr;
}

TQCLColumnOptions* TQCLListColumnOptions::GetColumnOptionsSort(Integer AOrder) const noexcept {
  for (const auto& o : FItems)
    if (o->OrderSorted() == AOrder) return o.get();
  return nullptr;
}

void TQCLListColumnOptions::ClearOrderSort() noexcept {
  for (const auto& o : FItems) o->SetOrderSorted(-1);
}

void TQCLListColumnOptions::DeleteColumnOptions(Integer ACol) {
  std::erase_if(FItems, [ACol](const auto& AO) { return AO->Column() == ACol; });
}

// ---- the grid ------------------------------------------------------------------------------------

TQCLCustStringGrid::TQCLCustStringGrid(vcl::TComponent* AOwner)
    : qvcl::TQVclStringGrid(AOwner), FColumnsOptions(std::make_unique<TQCLListColumnOptions>(this)) {
  SetBorderStyle(vcl::bsNone);
  SetDefaultRowHeight(25);
  SetDefaultHeaderHeight(30);
}

TQCLCustStringGrid::~TQCLCustStringGrid() = default;

TColor TQCLCustStringGrid::StyleColor(const char16_t* AName, TColor AFallback) {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  vcl::IPtr<project::IQvZefaStyleManagerACe> styles;
  if (context && vcl::Supports(context, styles)) return styles->GetZEFAColor(AName);
  return AFallback;
}

bool TQCLCustStringGrid::GridFocused() { return HandleAllocated() && vcl::GetFocus() == Handle(); }

void TQCLCustStringGrid::SetClickSort(bool AValue) {
  if (FClickSort == AValue) return;
  FClickSort = AValue;
  if (FixedRows() > 0) InvalidateRow(0);
}

void TQCLCustStringGrid::SetVisibleCursor(bool AValue) {
  if (FVisibleCursor == AValue) return;
  FVisibleCursor = AValue;
  if (Visible()) InvalidateRow(Row());
}

void TQCLCustStringGrid::SetDefaultHeaderHeight(Integer AValue) {
  FDefaultHeaderHeight = AValue;
  if (RowCount() > 0) SetRowHeights(0, AValue);
}

void TQCLCustStringGrid::AfterCountsChanged(Integer OldColCount, Integer OldRowCount) {
  qvcl::TQVclStringGrid::AfterCountsChanged(OldColCount, OldRowCount);
  if (RowCount() > 0 && RowHeights(0) != FDefaultHeaderHeight) SetRowHeights(0, FDefaultHeaderHeight);
}

void TQCLCustStringGrid::TopLeftChanged() {
  // OnTopLeftChanged may close the form for good, with this grid.
  if (!vcl::Survives(this, [this] { qvcl::TQVclStringGrid::TopLeftChanged(); })) return;
  if (Options() & qvcl::goRowSelect) {
    // Switched off and on again, so the whole row selection is repainted where it now stands.
    SetOptions(Options() & ~qvcl::goRowSelect);
    SetOptions(Options() | qvcl::goRowSelect);
  }
}

void TQCLCustStringGrid::Resize() {
  // OnResize may close the form for good, with this grid.
  if (!vcl::Survives(this, [this] { qvcl::TQVclStringGrid::Resize(); }) || !FResizeCol) return;
  FFitted.resize(static_cast<size_t>(ColCount()));
  // A column still as the last fitting left it counts with the share it got, not with the rounded
  // (or raised to its minimum) width.
  const auto share = [this](Integer ACol) {
    const TFitted& f = FFitted[static_cast<size_t>(ACol)];
    return f.Width == ColWidths(ACol) && f.Share > 0 ? f.Share : static_cast<double>(ColWidths(ACol));
  };
  Integer w = ClientWidth() - ColCount();
  double s = 0;
  for (Integer c = 0; c < ColCount(); ++c) {
    const TQCLColumnOptions* o = FColumnsOptions->FindColumnOptions(c);
    if (o && o->EnableResize()) s += share(c);
    else w = qvcl::GridAdvance(w, -std::int64_t{ColWidths(c)});
  }
  // Without room for them the columns stay as they are (the grid shows their start): shares of no
  // room would lose the proportions for good. Counted wide: ResizeSpace may be any integer.
  const std::int64_t room = std::int64_t{w} - FResizeSpace;
  if (s <= 0 || room <= 0) return;
  const double factor = static_cast<double>(room) / s;
  for (Integer c = 0; c < ColCount(); ++c) {
    const TQCLColumnOptions* o = FColumnsOptions->FindColumnOptions(c);
    if (!o || !o->EnableResize()) continue;
    const double exact = factor * share(c);
    const double rounded = std::min(std::nearbyint(exact), static_cast<double>(std::numeric_limits<Integer>::max()));
    const Integer width = std::max(static_cast<Integer>(rounded), o->MinResize());
    SetColWidths(c, width);
    FFitted[static_cast<size_t>(c)] = {width, exact};
  }
  TopLeftChanged();
}

// ---- painting ------------------------------------------------------------------------------------

TQVclAlignHoriz TQCLCustStringGrid::AlignOf(Integer ACol, Integer ARow) {
  return OnAlignHoriz ? OnAlignHoriz(this, ACol, ARow) : ahLeft;
}

void TQCLCustStringGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  if (!DefaultDrawing()) {
    qvcl::TQVclStringGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  const TQCLColumnOptions* options = FColumnsOptions->FindColumnOptions(ACol);
  const vcl::TComponentWatch<TQCLCustStringGrid> self(this);  // OnDrawCell may close the form for good
  // Row 0 is a header only while it is a fixed row.
  if (ARow == 0 && FixedRows() > 0 && FClickSort && options && options->EnableSort()) {
    qvcl::TAlignment alignment = qvcl::taLeftJustify;
    switch (AlignOf(ACol, ARow)) {
      case ahRight: alignment = qvcl::taRightJustify; break;
      case ahMiddle: alignment = qvcl::taCenter; break;
      default: break;
    }
    qvcl::TQvSortState marker = qvcl::sstQvNone;
    if (options->OrderSorted() >= 0)
      marker = options->SortDirection() == sdDescending ? qvcl::sstQvDown : qvcl::sstQvUp;
    DrawHeaderCell(ACol, ARow, ARect, AState, alignment, marker);
  } else if (ARow < FixedRows()) {
    DrawHeaderCell(ACol, ARow, ARect, AState, qvcl::taLeftJustify, qvcl::sstQvNone);
  } else {
    DrawDataCell(ACol, ARow, ARect, AState);
  }
  if (!self) return;
  if (FVisibleCursor && ACol == 0 && ARow == Row()) DrawCursorGlyph(ARect);
}

void TQCLCustStringGrid::DrawHeaderCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState,
                                        qvcl::TAlignment AAlignment, qvcl::TQvSortState ASortState) {
  vcl::TCanvas& c = *Canvas();
  TRect r = ARect;
  r.Right -= 10;  // the strip for the sort marker
  const bool sorted = ASortState & (qvcl::sstQvUp | qvcl::sstQvDown);
  TColor font = sorted ? StyleColor(u"acl_SortingColumnTitleFont", vcl::clWindowText)
                       : StyleColor(u"acl_StyleFontColor", vcl::clWindowText);
  const TColor back = sorted ? StyleColor(u"acl_SortingColumnTitleBack", FixedColor())
                             : StyleColor(u"acl_BlankColor", FixedColor());
  if (font > 0xFFFFFF) font = vcl::clBlack;
  c.Font()->SetColor(font);
  c.Brush()->SetColor(back);
  if (OnDrawCell) {
    if (!vcl::Survives(this, [&] { OnDrawCell(this, ACol, ARow, r, AState); })) return;  // it may close the form
  } else {
    DrawStandartHeaderText(r, AAlignment, Cells(ACol, ARow));
  }
  if (ASortState == qvcl::sstQvNone) return;
  // The marker 3 to 13 pixels right of the text's end (the title-text rule: 3-pixel margins). A text
  // cut short by the ellipsis ends at the cell's strip: the marker stays inside its own cell, not
  // over the next column's caption.
  const Integer textEnd = qvcl::CalcTitleTextRect(r, 0, c.TextWidth(Cells(ACol, ARow)), AAlignment).Right;
  const Integer left = std::max(r.Left, std::min(textEnd + 3, ARect.Right - kSortMarkerWidth - 1));
  TRect m{left, r.Top, left + 10, r.Bottom};
  m.Inflate(-1, -1);
  DrawSortMarker(c, ASortState, m);
}

void TQCLCustStringGrid::DrawDataCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  vcl::TCanvas& c = *Canvas();
  TRect r = ARect;
  if (!ShowVerticalLines()) r.Inflate(1, 0);
  c.FillRect(r);
  if (const TQCLColumnOptions* o = FColumnsOptions->FindColumnOptions(ACol)) r.Left += o->ColOptions()->Level;
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, r, AState);
  else DrawStandartText(r, Cells(ACol, ARow), AlignOf(ACol, ARow));
}

void TQCLCustStringGrid::DrawStandartText(const TRect& ARect, StringView AText, TQVclAlignHoriz AHorizontalAlignment) {
  vcl::TCanvas& c = *Canvas();
  const Integer tw = c.TextWidth(AText);
  Integer x;
  switch (AHorizontalAlignment) {
    case ahRight: x = ARect.Right - tw - 2; break;
    case ahMiddle: x = ARect.Left + (ARect.Width() - tw) / 2; break;
    default: x = ARect.Left + 2; break;
  }
  const Integer y = ARect.Top + (ARect.Height() - c.TextHeight(u"Wy")) / 2;
  const vcl::TBrushStyle style = c.Brush()->Style();
  c.Brush()->SetStyle(vcl::bsClear);
  c.TextRect(ARect, x, y, AText);
  c.Brush()->SetStyle(style);
}

void TQCLCustStringGrid::DrawStandartHeaderText(const TRect& ARect, qvcl::TAlignment AAlignment, StringView AText) {
  vcl::TCanvas& c = *Canvas();
  c.FillRect(ARect);
  TRect r = ARect;
  vcl::TTextFormat format = vcl::tfSingleLine | vcl::tfVerticalCenter | vcl::tfEndEllipsis;
  switch (AAlignment) {
    case qvcl::taRightJustify: format |= vcl::tfRight; break;
    case qvcl::taCenter: format |= vcl::tfCenter; break;
    default: r.Left += 4; break;
  }
  const vcl::TBrushStyle style = c.Brush()->Style();
  c.Brush()->SetStyle(vcl::bsClear);
  c.TextRect(r, AText, format);
  c.Brush()->SetStyle(style);
}

void TQCLCustStringGrid::DrawCursorGlyph(const TRect& ARect) {
  // A right-pointing triangle: five vertical lines of 9, 7, 5, 3 and 1 pixels around the cell's
  // middle; under the platform's style on a cell in the current record's colours.
  vcl::TCanvas& c = *Canvas();
  if (vcl::TStyleManager::IsCustomStyleActive() && vcl::StyleServices()->Enabled()) {
    const bool focused = GridFocused();
    c.Brush()->SetStyle(vcl::bsSolid);
    c.Brush()->SetColor(StyleColor(focused ? u"acl_ActiveRecordHavingFocusBack" : u"acl_ActiveRecordWithoutFocusBack",
                                   vcl::clHighlight));
    c.FillRect(ARect);
    c.Pen()->SetColor(StyleColor(focused ? u"acl_ActiveRecordHavingFocusFont" : u"acl_ActiveRecordWithoutFocusFont",
                                 vcl::clHighlightText));
  } else {
    c.Pen()->SetColor(vcl::clWindowText);
  }
  const Integer centre = ARect.Left + ARect.Width() / 2;
  const Integer middle = ARect.Top + ARect.Height() / 2;
  for (Integer i = 0; i < 5; ++i) {
    const Integer half = 4 - i;
    c.MoveTo(centre - 1 + i, middle - half);
    c.LineTo(centre - 1 + i, middle + half + 1);
  }
}

void TQCLCustStringGrid::DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) {
  const bool focused = GridFocused();
  TColor color;
  if (ARow == Row())
    color = focused ? StyleColor(u"acl_ActiveRecordHavingFocusBack", vcl::clHighlight)
                    : StyleColor(u"acl_ActiveRecordWithoutFocusBack", vcl::clBtnFace);
  else
    color = focused ? StyleColor(u"acl_InactiveRecordHavingFocusBack", Color())
                    : StyleColor(u"acl_InactiveRecordWithoutFocusBack", Color());
  TRect r = ARect;
  r.Bottom += ALineWidth;
  Canvas()->Brush()->SetColor(color);
  Canvas()->FillRect(r);
}

TColor TQCLCustStringGrid::GetFocusFrameColor() {
  return GridFocused() ? StyleColor(u"acl_ActiveFrameAroundRecordHavingFocus", vcl::clHighlight)
                       : StyleColor(u"acl_InactiveFrameAroundRecordHavingFocus", vcl::clBtnShadow);
}

TColor TQCLCustStringGrid::GetSelectionColor() {
  return GridFocused() ? StyleColor(u"acl_ActiveRecordHavingFocusBack", qvcl::TQVclStringGrid::GetSelectionColor())
                       : StyleColor(u"acl_ActiveRecordWithoutFocusBack", vcl::clBtnFace);
}

TColor TQCLCustStringGrid::GetLineColor() {
  return StyleColor(u"acl_GridLineColor", qvcl::TQVclStringGrid::GetLineColor());
}

TColor TQCLCustStringGrid::GetCellColor() {
  return StyleColor(u"acl_GridBackgroundColor", qvcl::TQVclStringGrid::GetCellColor());
}

TColor TQCLCustStringGrid::GetFixedLineColor() {
  return StyleColor(u"acl_GridFixedBorderColor", qvcl::TQVclStringGrid::GetFixedLineColor());
}

TColor TQCLCustStringGrid::GetFixedCellColor() {
  return StyleColor(u"acl_GridFixedColor", qvcl::TQVclStringGrid::GetFixedCellColor());
}

bool TQCLCustStringGrid::ShowRowSelectFocusRect() {
  return !(vcl::TStyleManager::IsCustomStyleActive() && vcl::StyleServices()->Enabled());
}

// ---- rows, selection and sorting -----------------------------------------------------------------

bool TQCLCustStringGrid::SelectCell(Integer ACol, Integer ARow) {
  // OnSelectCell may close the form for good, with this grid: a freed grid selects nothing.
  bool result = false;
  if (!vcl::Survives(this, [&] { result = qvcl::TQVclStringGrid::SelectCell(ACol, ARow); })) return false;
  if (HandleAllocated()) {
    InvalidateRow(ARow);
    InvalidateRow(Row());
  }
  return result;
}

void TQCLCustStringGrid::MoveTo(Integer ACol, Integer ARow) {
  ACol = std::max(ACol, FixedCols());
  ARow = std::max(ARow, FixedRows());
  if (ACol >= ColCount() || ARow >= RowCount()) return;
  if (!SelectCell(ACol, ARow)) return;
  SetCurrentCell(ACol, ARow, true, true);
}

void TQCLCustStringGrid::DeleteRow(Integer AIndex) {
  if (AIndex < 0 || AIndex >= RowCount()) return;
  // A cursor on a deleted last row moves up and asks OnSelectCell, which may close the form for good.
  const vcl::TComponentWatch<TQCLCustStringGrid> self(this);
  BeginUpdate();
  vcl::TScopeExit done([&] {
    if (self) EndUpdate();
  });
  for (Integer r = AIndex; r + 1 < RowCount(); ++r) Rows(r)->Assign(*Rows(r + 1));
  Rows(RowCount() - 1)->Clear();
  SetRowCount(RowCount() - 1);
}

void TQCLCustStringGrid::InsertRow(Integer AIndex, const vcl::TStrings* AStrings) {
  // AStrings may be one of this grid's own rows, which the rows moving down change: its texts are
  // taken first.
  vcl::TStringList texts;
  if (AStrings) texts.Assign(*AStrings);
  BeginUpdate();
  vcl::TScopeExit done([this] { EndUpdate(); });
  SetRowCount(RowCount() + 1);
  if (AIndex < 0 || AIndex >= RowCount()) AIndex = RowCount() - 1;
  for (Integer r = RowCount() - 1; r > AIndex; --r) Rows(r)->Assign(*Rows(r - 1));
  Rows(AIndex)->Clear();
  if (AStrings) Rows(AIndex)->Assign(texts);
}

void TQCLCustStringGrid::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (FClickSort && GridFocused() && GridState() == qvcl::gsNormal && FixedRows() > 0 && Button == vcl::mbLeft) {
    const qvcl::TGridCoord cell = MouseCoord(X, Y);
    TQCLColumnOptions* o = cell.X >= 0 ? FColumnsOptions->FindColumnOptions(cell.X) : nullptr;
    if (o && o->EnableSort() && cell.Y >= 0 && cell.Y < FixedRows()) {
      if (o->OrderSorted() == 0) o->SetSortDirection(o->SortDirection() == sdAscending ? sdDescending : sdAscending);
      FColumnsOptions->ClearOrderSort();
      o->SetOrderSorted(0);
      // OnClickSort, and OnSelectCell as the current cell follows its data, may close the form for
      // good, with this grid.
      const vcl::TComponentWatch<TQCLCustStringGrid> self(this);
      if (OnClickSort) OnClickSort(this, cell.X, cell.Y);
      if (!self) return;
      SortByOptions();
      if (!self) return;
      InvalidateRow(0);
    }
  }
  qvcl::TQVclStringGrid::MouseUp(Button, Shift, X, Y);
}

TQCLStringGridSortType TQCLCustStringGrid::DetectSortType(Integer ACol) {
  bool numeric = true, date = true;
  for (Integer r = FixedRows(); r < RowCount() && (numeric || date); ++r) {
    const String s = Cells(ACol, r);
    vcl::Extended n;
    vcl::TDateTime d;
    if (numeric && !AsNumber(s, n)) numeric = false;
    if (!numeric && date && !AsDateTime(s, d)) date = false;
  }
  return numeric ? gsNumeric : (date ? gsDateTime : gsString);
}

void TQCLCustStringGrid::SortByOptions() {
  if (EditorMode() || RowCount() - FixedRows() < 2) return;
  bool any = false;
  for (Integer i = 0; i < FColumnsOptions->Count(); ++i) {
    TQCLColumnOptions* o = FColumnsOptions->Items(i);
    if (o->OrderSorted() < 0) continue;
    if (o->SortType() == gsAutomatic) o->SetSortType(DetectSortType(o->Column()));
    any = true;
  }
  if (any) Sort();
}

void TQCLCustStringGrid::Sort() {
  struct TEntry {
    std::vector<String> Cells;  // upper-cased, for the comparison
    Integer RowNum;
  };
  struct TKey {
    Integer Column;
    TQCLStringGridSortType Type;
    bool Descending;
  };
  std::vector<TKey> keys;
  for (Integer order = 0;; ++order) {
    const TQCLColumnOptions* o = FColumnsOptions->GetColumnOptionsSort(order);
    if (!o) break;
    keys.push_back({o->Column(), o->SortType(), o->SortDirection() == sdDescending});
  }
  std::vector<TEntry> entries;
  for (Integer r = FixedRows(); r < RowCount(); ++r) {
    TEntry e{{}, r};
    for (const TKey& k : keys) e.Cells.push_back(vcl::AnsiUpperCase(Cells(k.Column, r)));
    entries.push_back(std::move(e));
  }
  auto compare = [&keys](const TEntry& A, const TEntry& B) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const String& a = A.Cells[i];
      const String& b = B.Cells[i];
      Integer result = 0;
      switch (keys[i].Type) {
        case gsNumeric: result = CompareConverted<vcl::Extended>(a, b, AsNumber); break;
        case gsDateTime: result = CompareConverted<vcl::TDateTime>(a, b, AsDateTime); break;
        default: result = Compare(vcl::CompareStr(a, b), 0); break;
      }
      if (keys[i].Descending) result = -result;
      if (result != 0) return result < 0;
    }
    return false;
  };
  std::stable_sort(entries.begin(), entries.end(), compare);

  // The rows move through a copy, strings and objects alike.
  const Integer cols = ColCount();
  std::vector<std::vector<std::pair<String, vcl::TObject*>>> copy;
  copy.reserve(entries.size());
  for (const TEntry& e : entries) {
    std::vector<std::pair<String, vcl::TObject*>> row;
    row.reserve(static_cast<size_t>(cols));
    for (Integer c = 0; c < cols; ++c) row.emplace_back(Cells(c, e.RowNum), Objects(c, e.RowNum));
    copy.push_back(std::move(row));
  }
  const Integer oldRow = Row();
  Integer newRow = oldRow;
  BeginUpdate();
  {
    vcl::TScopeExit done([this] { EndUpdate(); });
    for (size_t k = 0; k < copy.size(); ++k) {
      const Integer r = FixedRows() + static_cast<Integer>(k);
      for (Integer c = 0; c < cols; ++c) {
        SetCells(c, r, copy[k][static_cast<size_t>(c)].first);
        SetObjects(c, r, copy[k][static_cast<size_t>(c)].second);
      }
      if (entries[k].RowNum == oldRow) newRow = r;
    }
  }
  Invalidate();
  MoveTo(Col(), newRow);
}

}  // namespace qcl
