// The multi-grid's side of in-place editing: edit mode, the cell cursor (the selected column of the
// edited row), moving it between cells and across records (Tab wraps to the next record's first
// editable cell, Shift+Tab to the previous record's last), the way typed text travels from the
// editor into the column and the dataset, which cells may change, the ellipsis action and leaving
// the grid.
#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "businessui/QvMultiGridRollColumns.h"
#include "core/MixFunc.h"
#include "dynsql/DatasetHelpers.h"
#include "ui/Forms.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace businessui {

using namespace vcl;

namespace {

constexpr TShiftState kCellModifiers = ssShift | ssCtrl | ssAlt;

bool Editable(const TQvMultiGridCustomColumn* AColumn) {
  return AColumn->Visible() && !AColumn->ReadOnly() && AColumn->Width() > 0;
}

}  // namespace

const std::vector<TQvMultiGridCustomColumn*>* TQvMultiGrid::RowLayout(Integer ARow) {
  if (ARow < 0 || ARow >= FActiveRows->Count()) return Layouts(FDefaultLayout);
  // No layout (-1) is also the answer when the row's OnLayoutIndexNeeded closed the form, with this grid.
  const Integer layout = FActiveRows->Rows(ARow).Layout();
  return layout < 0 ? nullptr : Layouts(layout);
}

Integer TQvMultiGrid::ActiveLayout() {
  if (FInplaceRow < 0) FInplaceRow = FRowIndex;
  return FInplaceRow >= 0 && FInplaceRow < FActiveRows->Count() ? FActiveRows->Rows(FInplaceRow).Layout()
                                                                 : FDefaultLayout;
}

Integer TQvMultiGrid::EditedRowLayout() const {
  return FInplaceRow >= 0 && FInplaceRow < FActiveRows->Count() ? FActiveRows->Rows(FInplaceRow).Layout() : -1;
}

// ---- edit mode --------------------------------------------------------------------------------------

bool TQvMultiGrid::CanEditGrid() {
  TDataSet* ds = DataSet();
  if (!FGridLink->Active() || FReadOnly || !ds || !ds->CanModify()) return false;
  Integer readOnly = 0;
  for (TQvMultiGridCustomColumn* c : FColumns)
    if (c->ReadOnly()) ++readOnly;
  return readOnly < ColumnCount();
}

bool TQvMultiGrid::CanEditShow() { return LayoutCount() > 0 && (FOptions & goAllowEdit) && CanEditGrid(); }

bool TQvMultiGrid::SetEditMode(bool AValue) {
  if (AValue == FEditMode) return true;
  if (!AValue) return HideEditor();
  return !CanEditShow() || ShowEditor();
}

bool TQvMultiGrid::ShowEditor() {
  RepaintCurrentRow();
  FEditMode = true;
  return UpdateEdit();
}

bool TQvMultiGrid::HideEditor() {
  FEditMode = false;
  {
    TScopeExit hide([&] {
      if (FInplaceEdit) FInplaceEdit->Hide();
    });
    UpdateText();
  }
  return LeaveCell(true);
}

bool TQvMultiGrid::UpdateEdit() {
  if (!FEditMode || FDestroying) return true;
  FInPlaceEditUpdating = true;
  const TComponentWatch<TQvMultiGrid> self(this);  // reading the cell runs the column's handler
  TScopeExit done([&] {
    if (self) FInPlaceEditUpdating = false;
  });
  if (FInplaceRow < 0) FInplaceRow = FRowIndex;
  // The row's layout is asked before the cell cursor is placed on it (a record moved, the editor
  // shown): OnLayoutIndexNeeded may close the form for good, and the steps below read the answer kept.
  RowLayout(FInplaceRow);
  if (!self) return false;
  const TRect area = CellAreaRect(VisualRow(FInplaceRow));
  TQvMultiGridCustomColumn* column = SelectedColumn();
  FSelectedColumn = column;
  // A row without a cell (its layout has no column, or none on the line shown) and a read-only
  // cell show no editor: left where it was, it would show another record's cell.
  if (!column || column->ReadOnly()) {
    if (FInplaceEdit) FInplaceEdit->Hide();
    return true;
  }
  if (!FInplaceEdit) {
    FInplaceEdit = new TQvInplaceEdit(this);
    FInplaceEdit->SetGrid(this);
    FInplaceEdit->SetParent(this);
  }
  FInplaceEdit->Button()->SetVisible(false);
  // The column's preparation runs its handlers (a lookup column asks for its lines): they may close
  // the form for good, or take the column away.
  const TComponentWatch<TQvMultiGridCustomColumn> columnThere(column);
  if (!Survives(this, [&] { column->AfterSetInplaceEdit(FInplaceEdit); })) return false;
  if (!columnThere) return true;
  if (!FInplaceEdit->Move(TRect{area.Left + column->Left(), area.Top + column->Top(), area.Left + column->Left() + column->Width(),
                                area.Top + column->Top() + column->Height()}))
    return false;
  FCanEditModify = FInplaceEdit->MaxLength() != -1;
  if (IsGridFocused()) FInplaceEdit->SelectAll();
  return true;
}

String TQvMultiGrid::InplaceEditText() const { return FInplaceEdit ? FInplaceEdit->Text() : String(); }

void TQvMultiGrid::SetInplaceEditText(const String& AValue) {
  if (FInplaceEdit) FInplaceEdit->SetText(AValue);
}

// ---- the cell cursor ----------------------------------------------------------------------------------

Integer TQvMultiGrid::FindEditableColumn(bool AForward, Integer AStart, Integer& AWrap) {
  AWrap = 0;
  if (FInplaceRow < 0) return 0;
  const auto* layout = RowLayout(FInplaceRow);
  if (!layout) return 0;
  const Integer count = static_cast<Integer>(layout->size());
  if (AForward) {
    for (Integer i = std::max<Integer>(AStart, 0); i < count; ++i)
      if (Editable((*layout)[static_cast<size_t>(i)])) return i;
    AWrap = 1;
  } else {
    for (Integer i = std::min(AStart, count - 1); i >= 0; --i)
      if (Editable((*layout)[static_cast<size_t>(i)])) return i;
    AWrap = -1;
  }
  return 0;
}

TQvMultiGridCustomColumn* TQvMultiGrid::SelectedColumn() {
  if (FInplaceRow < 0) FInplaceRow = FRowIndex;
  if (FSelectedColumn) return FSelectedColumn;
  const auto* layout = RowLayout(FInplaceRow);
  Integer wrap = 0;
  auto inside = [&](Integer AIndex) { return layout && AIndex >= 0 && AIndex < static_cast<Integer>(layout->size()); };
  if (FLastSelectedColumn && layout) {
    // The cursor comes from a row of another layout: the column with the same Order (and field)
    // under the last column's place, else the column under that point, else the nearest editable.
    const TRect area = CellAreaRect(VisualRow(FInplaceRow));
    const TPoint p{area.Left + FLastSelectedColumn->Left(), area.Top + FLastSelectedColumn->Top()};
    FInplaceCol = -1;
    for (size_t i = 0; i < layout->size(); ++i) {
      TQvMultiGridCustomColumn* c = (*layout)[i];
      if (c->Visible() && c->Order() == FLastSelectedColumn->Order() && c->Line() == FLastSelectedColumn->Line()) {
        FInplaceCol = c->FieldName() == FLastSelectedColumn->FieldName() ? static_cast<Integer>(i) : -1;
        break;
      }
    }
    if (FInplaceCol < 0) {
      FInplaceCol = 0;
      const TPoint local{p.X - area.Left, p.Y - area.Top};
      for (size_t i = 0; i < layout->size(); ++i)
        if ((*layout)[i]->Visible() && (*layout)[i]->GetBoundsRect().Contains(local)) FInplaceCol = static_cast<Integer>(i);
    }
    if (FInplaceCol > 0 && inside(FInplaceCol)) {
      const Integer forward = FindEditableColumn(true, FInplaceCol, wrap);
      FInplaceCol = wrap == 0 && forward > 0 && inside(forward) ? forward : FindEditableColumn(false, FInplaceCol, wrap);
    } else {
      FInplaceCol = FindEditableColumn(true, 0, wrap);
    }
    // A layout that shows no column (only a line it does not have) has no cell to select.
    FSelectedColumn = inside(FInplaceCol) ? (*layout)[static_cast<size_t>(FInplaceCol)] : nullptr;
  } else {
    if (FWrapFlag != 0) {
      const Integer start = FWrapFlag < 0 && layout ? static_cast<Integer>(layout->size()) - 1 : 0;
      const Integer found = FindEditableColumn(FWrapFlag > 0, start, wrap);
      FInplaceCol = wrap == 0 ? found : start;
    } else if (!inside(FInplaceCol) || FInplaceCol <= 0) {
      FInplaceCol = FindEditableColumn(true, 0, wrap);
    }
    FSelectedColumn = inside(FInplaceCol) ? (*layout)[static_cast<size_t>(FInplaceCol)] : nullptr;
  }
  if (!FLastSelectedColumn) FLastSelectedColumn = FSelectedColumn;
  return FSelectedColumn;
}

void TQvMultiGrid::SetSelectedColumn(TQvMultiGridCustomColumn* AValue) {
  if (AValue == FSelectedColumn) return;
  // OnCellChange may close the form, with this grid; it, and the field's handlers run as the cell
  // is left, may also make the columns anew: a column freed on the way is no cell to go to.
  const TComponentWatch<TQvMultiGridCustomColumn> column(AValue);
  if (OnCellChange && !Survives(this, [&] { OnCellChange(FSelectedColumn, AValue); })) return;
  if (AValue && !column) return;
  if (!LeaveCell(true) || (AValue && !column)) return;
  FSelectedColumn = AValue;
  FLastSelectedColumn = AValue;
  if (const auto* layout = RowLayout(FInplaceRow < 0 ? FRowIndex : FInplaceRow)) {
    const auto at = std::find(layout->begin(), layout->end(), AValue);
    if (at != layout->end()) FInplaceCol = static_cast<Integer>(at - layout->begin());
  }
  UpdateEdit();
}

void TQvMultiGrid::SetFirstColumn() {
  if (FInplaceRow < 0) FInplaceRow = FRowIndex;
  Integer wrap = 0;
  FInplaceCol = FindEditableColumn(true, 0, wrap);
  if (OnSelectFirstColumn && RowLayout(FInplaceRow)) {
    TQvMultiGridCustomColumn* chosen = nullptr;
    // The event may close the form for good, with this grid, or make the columns anew: the layout
    // is read after it, and a column it names is taken only when that layout holds it.
    if (!Survives(this, [&] { OnSelectFirstColumn(this, chosen); })) return;
    if (const auto* layout = RowLayout(FInplaceRow)) {
      FInplaceCol = FindEditableColumn(true, 0, wrap);
      for (size_t i = 0; i < layout->size(); ++i)
        if ((*layout)[i] == chosen && chosen->Visible() && !chosen->ReadOnly()) FInplaceCol = static_cast<Integer>(i);
    }
  }
  if (!LeaveCell(true)) return;
  UpdateEdit();
}

bool TQvMultiGrid::PlaceCellCursorAt(Integer ARow, Integer X, Integer Y) {
  // The typed text goes into the cell it was typed in before the cursor moves: a refused text keeps
  // the cursor, and the editor, in that cell; a written one may give the row another layout.
  if (FEditTextModified) {
    CloseRollDropDown();
    if (FGridLink->Active() && !FGridLink->UpdateRecord()) return false;  // the field's handlers closed the form
  }
  TQvMultiGridCustomColumn* clicked = ColumnAtPoint(ARow, X, Y);
  const bool readOnly = clicked && clicked->ReadOnly();
  if (clicked && !readOnly) {
    if (const auto* layout = RowLayout(ARow)) {
      const auto at = std::find(layout->begin(), layout->end(), clicked);
      if (at != layout->end()) FInplaceCol = static_cast<Integer>(at - layout->begin());
    }
  }
  FInplaceRow = ARow;
  if (!LeaveCell(!readOnly)) return false;
  return UpdateEdit();
}

bool TQvMultiGrid::LeaveCell(bool AClearLast) {
  // Writing the pending text runs the field's handlers, which may close the form with this grid.
  if (FEditTextModified && !FDestroying && FGridLink->Active() && !FGridLink->UpdateRecord()) return false;
  if (FLastSelectedColumn) {
    // The choice handed over is written into the field, whose handlers may close the form too.
    const TComponentWatch<TQvMultiGrid> self(this);
    try {
      FLastSelectedColumn->CloseUp();
      // A dropped list of the editor hands its choice over before the cell is left.
      if (FInplaceEdit && FInplaceEdit->IsPopupVisible()) FInplaceEdit->PopupCloseUp(true);
    } catch (const Exception&) {
      // A drop-down that fails to close must not keep the cursor in the cell.
      if (self) FLastSelectedColumn = nullptr;
    }
    if (!self) return false;
  }
  if (AClearLast) FLastSelectedColumn = nullptr;
  FSelectedColumn = nullptr;
  if (FActiveRows && FRowIndex >= 0) InvalidateRow(VisualRow(FRowIndex));
  return true;
}

bool TQvMultiGrid::ResetCell() {
  if (FEditMode && FClicking) return true;
  if (!LeaveCell(false)) return false;
  FInplaceCol = -1;
  FInplaceRow = -1;
  return UpdateEdit();
}

void TQvMultiGrid::SelectNextCell(bool AForward) {
  // The handlers of the record's move may make the columns anew: the column left is then told as
  // none.
  const TComponentWatch<TQvMultiGridCustomColumn> before(SelectedColumn());
  if (!LeaveCell(true)) return;
  const Integer from = FInplaceCol;
  FInplaceCol = FindEditableColumn(AForward, AForward ? FInplaceCol + 1 : FInplaceCol - 1, FWrapFlag);
  if (FWrapFlag != 0) {
    const Integer wrap = FWrapFlag;
    const Integer recNo = DataSet() ? DataSet()->RecNo() : 0;
    // The move's handlers may close the form, with this grid: then nothing of it is touched.
    const TComponentWatch<TQvMultiGrid> self(this);
    TScopeExit clear([&] {
      if (self) FWrapFlag = 0;
    });
    bool moved = false;
    try {
      moved = MoveBy(wrap);
    } catch (...) {
      // The record could not be left (its post failed): the cursor goes back to the cell the step
      // started from, where the editor still stands, so that what is typed next goes there.
      if (self) {
        FWrapFlag = 0;
        FInplaceCol = from;
        UpdateEdit();
      }
      throw;
    }
    if (!moved) return;
    ResetSelectionAnchor();
    // The record changed: its first (or, backwards, last) editable cell. A move that went nowhere
    // keeps the cursor where it was.
    Integer ignored = 0;
    FInplaceRow = FRowIndex;
    if (!LeaveCell(true)) return;
    if (DataSet() && (DataSet()->RecNo() != recNo || DataSet()->State() == dsInsert)) {
      if (const auto* layout = RowLayout(FInplaceRow))
        FInplaceCol = FindEditableColumn(wrap > 0, wrap > 0 ? 0 : static_cast<Integer>(layout->size()) - 1, ignored);
    } else if (before) {
      if (const auto* layout = RowLayout(FInplaceRow)) {
        const auto at = std::find(layout->begin(), layout->end(), before.Get());
        if (at != layout->end()) FInplaceCol = static_cast<Integer>(at - layout->begin());
      }
    }
  }
  FWrapFlag = 0;
  if (!LeaveCell(true) || !UpdateEdit()) return;
  TQvMultiGridCustomColumn* after = SelectedColumn();
  if (after != before.Get() && OnCellChange) OnCellChange(before.Get(), after);
}

bool TQvMultiGrid::IsTabAtDataEnd(Integer AShift) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  const bool first = ds->Bof() || (ds->IsSequenced() && ds->RecNo() == 1);
  const bool last = ds->Eof() || (ds->IsSequenced() && ds->RecNo() == ds->RecordCount());
  const bool modified = ds->Modified() || FGridLink->IsModified() || FEditTextModified;
  const bool backAtStart = AShift == 1 && first;
  const bool onAtEnd = AShift != 1 && last && !((FOptions & goAllowAppend) && (ds->State() != dsInsert || modified));
  if (!backAtStart && !onAtEnd) return false;
  Integer wrap = 0;
  if (AShift == 1) FindEditableColumn(false, FInplaceCol - 1, wrap);
  else FindEditableColumn(true, FInplaceCol + 1, wrap);
  return wrap != 0;
}

// ---- text between the editor, the column and the dataset ------------------------------------------------

void TQvMultiGrid::UpdateText() {
  if (FSelectedColumn && FInplaceEdit) SetEditText(FSelectedColumn, FInplaceEdit->Text());
}

void TQvMultiGrid::SetEditText(TQvMultiGridCustomColumn*, const String& AValue) {
  if (AValue == FEditText) return;
  FEditText = AValue;
  FEditTextModified = true;
}

bool TQvMultiGrid::GetEditText(String& AText) {
  AText.clear();
  if (FEditTextModified && FSuspendedEditMode) {
    AText = FEditText;
    return true;
  }
  if (!FGridLink->Active() || !FSelectedColumn) return true;
  if (!Survives(this, [&] { FSelectedColumn->RefreshText(); })) return false;
  // The field's OnGetText may close the form for good too.
  return !FSelectedColumn || Survives(this, [&] { AText = FSelectedColumn->GetText(); });
}

bool TQvMultiGrid::WriteEditText() {
  const bool pending = FSelectedColumn && FEditTextModified;
  FEditTextModified = false;
  if (!pending) return true;
  TDataSet* ds = DataSet();
  if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert)) return true;
  if (!FGridLink->Edit()) return true;
  // A text the column refuses stays pending: the next step out of the cell offers it again (and is
  // refused again) instead of dropping it unsaid; Escape drops it.
  FEditTextModified = true;
  // Typing lets a number short of the cell's bounds grow into them; a number still outside them is
  // refused as a whole here.
  if (FInplaceEdit && !FInplaceEdit->TextWithinBounds(FEditText))
    MgRefuse(FSelectedColumn, FSelectedColumn->Field(), Format(SMgValueNotAllowed, {FEditText}));
  // The field's handlers (OnValidate, OnChange) may close the form for good, with this grid.
  if (!Survives(this, [&] { FSelectedColumn->SetText(FEditText); })) return false;
  FEditTextModified = false;
  if (!FDestroying) RepaintCurrentRow();
  return true;
}

bool TQvMultiGrid::CanEditModify() {
  if (FReadOnly || !FGridLink->Active() || FGridLink->ReadOnly()) return false;
  TQvMultiGridCustomColumn* column = SelectedColumn();
  if (!column || column->ReadOnly()) return false;
  TField* f = column->Field();
  if (!f || !f->CanModify()) return false;
  if (f->IsBlob() && f->DataType() != ftWideMemo && !f->OnSetText) return false;
  // False as well when the dataset's handlers of the edit state closed the form, with this grid.
  if (!FGridLink->Edit()) return false;
  FGridLink->Modified();
  return true;
}

bool TQvMultiGrid::CanEditAcceptKey(Char AKey) {
  TQvMultiGridCustomColumn* column = SelectedColumn();
  if (!column || !column->IsValidChar(AKey)) return false;
  if (column->Kind() != ckLookup || !FInplaceEdit) return true;
  const String text = FInplaceEdit->Text();
  const Integer start = FInplaceEdit->SelStart(), end = start + FInplaceEdit->SelLength();
  if (start == 0 && end == static_cast<Integer>(text.size()) && !text.empty()) return true;
  const String candidate = (start == 0 && end == 0 ? text : text.substr(0, static_cast<size_t>(start))) + AKey;
  vcl::TStrings* items = column->PickList();
  for (Integer i = 0; i < items->Count(); ++i)
    if (vcl::AnsiUpperCase(items->Strings(i).substr(0, candidate.size())) == vcl::AnsiUpperCase(candidate)) return true;
  return false;
}

void TQvMultiGrid::EditButtonClick() {
  if (!FProfiling) FProfiling = std::make_shared<TQvComponentProfiling>();
  auto profiled = FProfiling->Enter(Name(), u"EditButtonClick");
  // The column's action may close the form for good, and the grid goes with it; the handlers of the
  // field may also free the column alone (its layout made anew): it then takes no action.
  const TComponentWatch<TQvMultiGridCustomColumn> column(SelectedColumn());
  const TComponentWatch<TQvMultiGrid> self(this);
  try {
    bool allowed = CanEditModify();
    if (!self) return;  // the dataset's handlers of the edit state closed the form
    if (column && column->OnAllowUserAction) column->OnAllowUserAction(column.Get(), allowed);
    if (allowed && column && self) {
      UpdateText();
      if (!WriteEditText()) return;  // the field's handlers closed the form
      if (!column) return;
      column->UserAction();
      if (self) UpdateEdit();
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& E) {
    core::ShowMessageEx(dynsql::SErrorCaption, E.Message(), core::mdExclamation,
                        self ? GetParentForm(this) : nullptr, false, 0);
  }
}

void TQvMultiGrid::CloseRollDropDown() {
  if (FInplaceEdit && FInplaceEdit->EditStyle() == esEllipsis &&
      dynamic_cast<TQvMultiGridCustomRollColumn*>(FSelectedColumn))
    FInplaceEdit->PopupCloseUp(true);
}

void TQvMultiGrid::FinalizeColumns() {
  if (!FGridLink->Active()) return;
  TDataSet* ds = DataSet();
  if (ds && ds->State() == dsInsert && !ds->Modified() && !FGridLink->IsModified() && !FEditTextModified &&
      (FOptions & goCancelOnExit)) {
    ds->Cancel();
    return;
  }
  UpdateText();
  FGridLink->UpdateRecord();
}

// ---- keys from the editor, characters typed on the grid, leaving the grid ------------------------------

void TQvMultiGrid::WMChar(TMessage& M) {
  const Char ch = static_cast<Char>(M.WParam);
  if (CanEditShow() && !FReadOnly && (ch == VK_BACK || ch >= u' ')) {
    if (!FEditMode && !ShowEditor()) return;  // the column's handler closed the form
    if (FInplaceEdit && FInplaceEdit->HandleAllocated() && FInplaceEdit->EditorVisible()) {
      FInplaceEdit->SetFocus();
      PostMessage(FInplaceEdit->Handle(), WM_CHAR, M.WParam, M.LParam);
      return;
    }
  }
  Inherited<TCustomControl>(M);
}

void TQvMultiGrid::CMChildKey(TMessage& M) {
  // A key pressed in the editor, before the editor handles it. Answered 1: the grid acted on it.
  if (!FInplaceEdit || M.LParam != reinterpret_cast<LPARAM>(static_cast<TWinControl*>(FInplaceEdit))) return;
  Word key = static_cast<Word>(M.WParam);
  const TShiftState shift = KeyboardShiftState() & kCellModifiers;
  const TComponentWatch<TQvMultiGrid> self(this);  // OnKeyDown may close the form
  if (OnKeyDown) OnKeyDown(FInplaceEdit, key, shift);
  if (!self || key == 0) {
    M.Result = 1;
    return;
  }
  const LRESULT code = FInplaceEdit->Perform(WM_GETDLGCODE, 0, 0);
  const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
  auto act = [&](TQvGridAction AAction) {
    ExecuteGridAction(AAction);
    M.Result = 1;
  };
  auto pick = [&](TQvGridAction AShift, TQvGridAction AShiftCtrl, TQvGridAction AOther) {
    return shift == ssShift ? AShift : shift == (ssShift | ssCtrl) ? AShiftCtrl : AOther;
  };
  switch (key) {
    case VK_TAB:
      if ((shift & ssCtrl) || (code & DLGC_WANTTAB)) break;
      CloseRollDropDown();  // its value is taken before the cell is left
      if (IsTabAtDataEnd((shift & ssShift) ? 1 : 0)) {
        UpdateText();
        if (!FGridLink->UpdateRecord()) M.Result = 1;  // the field's handlers closed the form
        break;  // the form moves the focus on
      }
      SelectNextCell(!(shift & ssShift));
      M.Result = 1;
      break;
    case VK_RETURN:
      if (shift == 0) {
        UpdateText();
        if (!Trim(FEditText).empty() && !WriteEditText()) M.Result = 1;  // the field's handlers closed the form
      }
      break;
    case VK_SPACE:
      if (shift == ssCtrl) {
        ToggleLineDisplay();
        M.Result = 1;
      } else if (shift == (ssShift | ssCtrl)) {
        ShowLinePopup(0, 0);
        M.Result = 1;
      }
      break;
    case VK_PRIOR:
      if (!wantsAll) act(pick(TQvGridAction::ExtendPageUp, TQvGridAction::TogglePageUp, TQvGridAction::PageUp));
      break;
    case VK_NEXT:
      if (!wantsAll) act(pick(TQvGridAction::ExtendPageDown, TQvGridAction::TogglePageDown, TQvGridAction::PageDown));
      break;
    case VK_END:
      if ((shift & ssCtrl) && !wantsAll) act(TQvGridAction::LastRecord);
      break;
    case VK_HOME:
      if ((shift & ssCtrl) && !wantsAll) act(TQvGridAction::FirstRecord);
      break;
    case VK_UP:
      if (!wantsAll) act(pick(TQvGridAction::ExtendUp, TQvGridAction::ToggleUp, TQvGridAction::PrevRecord));
      break;
    case VK_DOWN:
      if (!wantsAll && !(shift & ssAlt))
        act(pick(TQvGridAction::ExtendDown, TQvGridAction::ToggleDown, TQvGridAction::NextRecord));
      break;
    case VK_DELETE:
      if (shift == ssCtrl) act(TQvGridAction::UnmarkAll);
      else if (shift == ssAlt) {
        DoDelete();
        M.Result = 1;
      }
      break;
    case VK_F2: act(TQvGridAction::ToggleEditMode); break;
    default: break;
  }
  if (M.Result == 0) Inherited<TCustomControl>(M);
}

void TQvMultiGrid::CMExit(TMessage& M) {
  if (FOptions & goClearHighlightRowOnLostFocus) FActiveRows->Refresh();
  if (FGridLink->Active()) {
    // A value its column refuses keeps the user in the grid: the focus comes back. The field's
    // handlers may close the form for good, with this grid: nothing of it is touched then.
    const TComponentWatch<TQvMultiGrid> self(this);
    TScopeExit stay([&] {
      if (self && CanFocus()) SetFocus();
    });
    FinalizeColumns();
    stay.Dismiss();
    if (!self) return;
  }
  Inherited<TCustomControl>(M);
}

void TQvMultiGrid::WMStylesSwitched(TMessage&) {
  if (HandleAllocated()) RecreateWnd();
}

}  // namespace businessui
