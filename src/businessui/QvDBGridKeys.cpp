// The platform data grid's keys: the key table of sequenced and not sequenced datasets, the moves
// that mark while moving, and the keys that never reach the base grid; the mouse hints of titles
// and cells, and the title cell under the mouse.
#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "businessui/QvDBGrid.h"
#include "businessui/QvDBGridTitleMenu.h"
#include "ui/Forms.h"
#include "ui/Messages.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace businessui {

using vcl::ssAlt;
using vcl::ssCtrl;
using vcl::ssShift;

namespace {
// Masks out mouse buttons and other state bits, so that a combination can be tested with == and
// means exactly those modifiers.
constexpr vcl::TShiftState kModifiers = ssShift | ssAlt | ssCtrl;
// Stands in for the record count of a dataset that is not sequenced. Its negative also fits in
// Integer, which Home needs.
constexpr Integer kWholeDataSet = 2147483647;
}  // namespace

void TQvDBGrid::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  TProfiledCall profiled(*this, u"KeyDown");
  // OnKeyDown sees every key, also those the key table consumes; the base grid, which would fire it
  // again, runs with the event detached.
  // OnKeyDown, and what the key runs, may close the form, with this grid.
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (!self) return;
  // The handler is taken out for the base call and put back on scope exit, also when the call
  // throws. The watch keeps the write away from a destroyed grid.
  const auto baseKeyDown = [&] {
    const vcl::TKeyEvent event = OnKeyDown;
    OnKeyDown = {};
    vcl::TScopeExit restore([&] {
      if (self) OnKeyDown = event;
    });
    qcl::TQCLDBGrid::KeyDown(Key, Shift);
  };
  // The key table uses the dataset without a null check, so without an active link it is bypassed.
  if (!DataLink()->Active()) {
    baseKeyDown();
    return;
  }
  if (!CanGridAcceptKey(Key, Shift)) return;
  // The key table takes Key by reference; the check after it must use the value from before.
  const vcl::Word key = Key;
  const bool passOn = IsSequenced() ? KeyDownSequenced(Key, Shift) : KeyDownNotSequenced(Key, Shift);
  if (!self) return;
  // Shift+Alt+Insert and Shift+Ctrl+Delete never reach the base grid.
  const vcl::TShiftState mods = Shift & kModifiers;
  // KeyDownCommon returns true for both combinations, so they have to be stopped here. Masking
  // with the pair alone also catches them when the third modifier is held.
  if ((key == vcl::VK_INSERT && (mods & (ssShift | ssAlt)) == (ssShift | ssAlt)) ||
      (key == vcl::VK_DELETE && (mods & (ssShift | ssCtrl)) == (ssShift | ssCtrl)))
    return;
  if (passOn) baseKeyDown();
}

bool TQvDBGrid::CanGridAcceptKey(vcl::Word Key, vcl::TShiftState Shift) {
  bool accept = qcl::TQCLDBGrid::CanGridAcceptKey(Key, Shift);
  if (OnAcceptKey) OnAcceptKey(Key, Shift, accept);
  return accept;
}

bool TQvDBGrid::KeyDownSequenced(vcl::Word& AKey, vcl::TShiftState AShift) { return KeyDownCommon(AKey, AShift, true); }

bool TQvDBGrid::KeyDownNotSequenced(vcl::Word& AKey, vcl::TShiftState AShift) {
  return KeyDownCommon(AKey, AShift, false);
}

// Returns true when the key should still go to the base grid, false when it is used up here. A key
// may be used up without any effect, as Ctrl+A is in a grid without multi-selection.
bool TQvDBGrid::KeyDownCommon(vcl::Word& AKey, vcl::TShiftState AShift, bool ASequenced) {
  vcl::TDataSet* ds = DataSet();
  const vcl::TShiftState mods = AShift & kModifiers;
  const Integer page = VisibleRowCount();
  // Home and End ask for a full count and leave the limits to the move. On record 20 of 500, End
  // asks for +500, which MoveAndMark cuts to +480 for an unfiltered data dataset; Home asks for
  // -500 and gets -19.
  const Integer whole = ASequenced ? ds->RecordCount() : kWholeDataSet;
  // When whole rows are highlighted, left and right scroll the view; otherwise the base grid
  // handles these keys.
  const bool sideways = (Options() & qvcl::dgRowSelect) || RowHighlight();
  // The dataset's scroll handlers of a move may close the form for good, with this grid, or its post
  // handlers free the rows alone.
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  const vcl::TComponentWatch<vcl::TDataSet> rows(ds);
  // With AToggle, Up and Down pass AExtend as false: the row being left flips its mark as a new
  // anchor, and the row reached is not marked. The page, Home and End keys extend over the rows
  // passed in both modes.
  const auto rangeKey = [&](bool AToggle) {
    switch (AKey) {
      case vcl::VK_PRIOR: MoveAndMark(-page, AToggle, true, AShift); return true;
      case vcl::VK_NEXT: MoveAndMark(page, AToggle, true, AShift); return true;
      case vcl::VK_END: MoveAndMark(whole, AToggle, true, AShift); return true;
      case vcl::VK_HOME: MoveAndMark(-whole, AToggle, true, AShift); return true;
      case vcl::VK_UP: MoveAndMark(-1, AToggle, !AToggle, AShift); return true;
      case vcl::VK_DOWN: MoveAndMark(1, AToggle, !AToggle, AShift); return true;
      default: return false;
    }
  };
  if (mods == (ssAlt | ssCtrl)) {
    if (AKey == vcl::VK_INSERT && !ReadOnly()) ds->Append();
    return AKey != vcl::VK_INSERT;
  }
  if (mods == ssCtrl) {
    switch (AKey) {
      case vcl::VK_LEFT: case vcl::VK_RIGHT:
        if (!sideways) return true;
        Perform(vcl::WM_HSCROLL, AKey == vcl::VK_LEFT ? vcl::SB_PAGEUP : vcl::SB_PAGEDOWN, 0);
        return false;
      case vcl::VK_INSERT: case 'A':
        if (MultiSelect()) SelectAll();
        return false;
      case vcl::VK_DELETE:
        if (MultiSelect()) UnselectAll();
        return false;
      // Unlike the other Ctrl keys handled here, this one still goes on to the base grid after the
      // search.
      case 'F':
        if (!ds->IsEmpty()) FindValueInGrid();
        return true;
      default:
        return true;
    }
  }
  if (mods == ssAlt) {
    switch (AKey) {
      // The result is ignored: the key is used up even when there is no marked row to step to.
      case vcl::VK_UP: GotoPrevBookmark(); return false;
      case vcl::VK_DOWN: GotoNextBookmark(); return false;
      case vcl::VK_INSERT: if (!ReadOnly()) ds->Insert(); return false;
      case vcl::VK_DELETE: if (!ReadOnly()) DoDelete(); return false;
      default: return true;
    }
  }
  if (mods == ssShift) {
    // In an unfiltered data dataset with multi-selection, Shift+Down from unmarked record 5 marks
    // 5 and 6; Shift+Up then returns to 5 and unmarks 6.
    if (!rangeKey(false)) return true;
    if (self) Invalidate();
    return false;
  }
  if (mods == (ssShift | ssCtrl)) {
    if (AKey == 'A') {
      if (MultiSelect()) UnselectAll();
      return false;
    }
    if (!rangeKey(true)) return true;
    if (self) Invalidate();
    return false;
  }
  if (mods != 0) return true;
  switch (AKey) {
    case vcl::VK_PRIOR: MoveWithoutMarking(-page, 0); return false;
    case vcl::VK_NEXT: MoveWithoutMarking(page, 0); return false;
    // The second argument picks the move: 0 goes by the count, 1 to the first record, 2 to the
    // last. Without a record count the ends are reached by kind.
    case vcl::VK_END: if (ASequenced) MoveWithoutMarking(whole, 0); else MoveWithoutMarking(0, 2); return false;
    case vcl::VK_HOME: if (ASequenced) MoveWithoutMarking(-whole, 0); else MoveWithoutMarking(0, 1); return false;
    case vcl::VK_LEFT: case vcl::VK_RIGHT:
      if (!sideways) return true;
      Perform(vcl::WM_HSCROLL, AKey == vcl::VK_LEFT ? vcl::SB_LINEUP : vcl::SB_LINEDOWN, 0);
      return false;
    case vcl::VK_UP:
      // An untouched new record at the end is dropped by Cancel alone, with no further move. Both
      // the dataset and the data link must report no changes, or the input would be lost.
      if (ds->State() == vcl::dsInsert && !ds->Modified() && !DataLink()->IsModified() && ds->Eof()) {
        ds->Cancel();
        return false;
      }
      MoveWithoutMarking(-1, 0);
      return false;
    case vcl::VK_DOWN:
      // At the end the untouched new record stays and the key is used up, so repeated presses do
      // not pile up empty records.
      if (ds->State() == vcl::dsInsert && !ds->Modified() && !DataLink()->IsModified()) {
        if (!ds->Eof()) ds->Cancel();
        return false;
      }
      MoveWithoutMarking(1, 0);
      // Eof is set only when the move tries to pass the last record, so going from record 9 to 10
      // of 10 appends nothing, while the next press does.
      if (self && rows && ds->Eof() && ds->CanModify() && !ReadOnly() && (Options() & qvcl::dgEditing)) ds->Append();
      return false;
    case vcl::VK_INSERT:
      if (MultiSelect()) {
        // A count of 0 flips the current row's mark and goes nowhere. Since the shift state is not
        // plain Shift, each press starts a new range and so flips again.
        MoveAndMark(0, true, false, AShift);
        if (self) MoveWithoutMarking(1, 0);
      }
      return false;
    default:
      return true;
  }
}

// ---- hints and the hot title

String TQvDBGrid::HintOf(qvcl::TColumn* AColumn) const {
  String text;
  if (auto* c = dynamic_cast<TQvColumn*>(AColumn)) text = c->Hint;
  // A hint of blanks alone counts as none, and the title's caption takes its place.
  return vcl::Trim(text).empty() ? AColumn->Title()->Caption() : text;
}

// Returns false only when the hint handler has destroyed the grid; WndProc must then leave without
// touching any member.
bool TQvDBGrid::UpdateHint(vcl::TMessage& Message) {
  if (!(Options() & qvcl::dgTitles)) {
    SetShowHint(false);
    vcl::Application()->CancelHint();
    FHintColumn = nullptr;
    return true;
  }
  // The coordinates are packed as signed 16-bit halves; they can be negative while the mouse is
  // captured outside the window.
  const auto at = static_cast<vcl::NativeUInt>(Message.LParam);
  const qvcl::TGridCoord cell = MouseCoord(vcl::SignedLo(at), vcl::SignedHi(at));
  if (cell.Y < 0 || cell.X < 0) return true;
  if (cell.Y >= TitleOffset()) {
    SetShowHint(false);
    vcl::Application()->CancelHint();
    const Integer index = cell.X - FixedCols();
    if (!ShowCellHint) {
      FHintColumn = nullptr;
    } else if (index >= 0 && index < Columns()->Count()) {
      // The handler starts from the column's own hint and may replace it for this row.
      String text = HintOf(Columns()->Items(index));
      // The handler may close the form for good, with this grid: the mouse's move ends there.
      if (OnShowCellHint && !vcl::Survives(this, [&] { OnShowCellHint(text, index, cell.Y); })) return false;
      SetHint(text);
      SetShowHint(true);
      vcl::Application()->HintMouseMessage(this, Message);
    }
    return true;
  }
  const Integer index = cell.X - IndicatorOffset();
  if (index < 0 || index >= Columns()->Count()) return true;
  qvcl::TColumn* column = Columns()->Items(index);
  // The hint is left alone while the mouse stays over one title, rather than being cancelled and
  // started again with each move.
  if (column == FHintColumn) return true;
  FHintColumn = column;
  SetHint(HintOf(column));
  vcl::Application()->CancelHint();
  SetShowHint(true);
  vcl::Application()->HintMouseMessage(this, Message);
  return true;
}

void TQvDBGrid::WndProc(vcl::TMessage& Message) {
  if (Message.Msg == QM_TITLECLICK) {
    const Integer index = Integer(Message.WParam);
    if (index < 0 || index >= Columns()->Count()) return;
    TQvColumn* column = QvColumns()->QvItems(index);
    // OnTitleClick may close the form, or lay the columns out anew.
    const vcl::TComponentWatch<TQvDBGrid> self(this);
    {
      const Integer pressed = FPressedColIndex;
      // The index is lent to the handlers for the duration of the click, then the earlier value
      // returns, also after an exception.
      vcl::TScopeExit back([&] {
        if (self) FPressedColIndex = pressed;
      });
      FPressedColIndex = index;
      TitleClick(column);
    }
    // The column may have been freed by now, so its pointer is only compared, not followed, until
    // it is found again at the same index.
    if (!self || index >= Columns()->Count() || QvColumns()->QvItems(index) != column) return;
    SetSelectedIndex(index);
    SetPressedCol(column);
    TitleMenu()->SetCurrentCol(column);
    return;
  }
  if (Message.Msg == QM_COLUMNSCHANGED) {
    ReportColumnsChanged();
    return;
  }
  if (Message.Msg == vcl::WM_GETDLGCODE) {
    // Typed characters reach the grid rather than the dialog's accelerators.
    qcl::TQCLDBGrid::WndProc(Message);
    Message.Result |= vcl::DLGC_WANTCHARS;
    return;
  }
  if (Message.Msg == vcl::WM_MOUSEMOVE) {
    if (!UpdateHint(Message)) return;
  } else if (Message.Msg == vcl::CM_MOUSELEAVE) {
    // The old cell is kept before the reset, because its marker still has to be repainted.
    const qvcl::TGridCoord old = FMouseCell;
    FMouseCell = {-1, -1};
    if (FMouseCellPainted) {
      FMouseCellPainted = false;
      InvalidateSortMarker(old);
    }
  }
  qcl::TQCLDBGrid::WndProc(Message);
}

void TQvDBGrid::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  // The dataset's scroll handlers of the move, OnDblClick or OnMouseDown may close the form.
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  FMouseCoordinates = {X, Y};
  if (DataDataSet() && DataLink()->Active()) {
    const qvcl::TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y >= TitleOffset()) {
      // Both are grid rows, so a click on row 6 with row 4 current gives a move of +2.
      const Integer distance = cell.Y - Row();
      if (Button == vcl::mbLeft && (Shift & kModifiers) == ssShift) {
        MoveAndMark(distance, false, true, ssShift);
        if (!self) return;
        Invalidate();
      } else {
        // A new record left untouched vanishes with a move, and the rows below it come up: the
        // base grid's move, made for that, takes the user to the row clicked (this one only ends
        // a range).
        MoveWithoutMarking(MoveToRow(distance) == distance ? distance : 0, 0);
        if (!self) return;
      }
    }
  }
  qcl::TQCLDBGrid::MouseDown(Button, Shift, X, Y);
  if (!self) return;
  if (MultiSelect() && DataLink()->Active() && (Shift & ssCtrl)) UpdateInfoGridPanel();
  // -1 stands for no pressed column.
  FPressedColIndex = PressedCol() ? PressedCol()->Index() : -1;
  FTitlePressed = Button == vcl::mbLeft && MouseCoord(X, Y).Y >= 0 && MouseCoord(X, Y).Y < TitleOffset();
}

void TQvDBGrid::MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) {
  if (vcl::StyleServices()->Enabled()) {
    const qvcl::TGridCoord cell = MouseCoord(X, Y);
    if (cell != FMouseCell) {
      const bool title = cell.Y >= 0 && cell.Y < TitleOffset() && cell.X >= IndicatorOffset() &&
                         cell.X - IndicatorOffset() < Columns()->Count();
      // FMouseCell holds a title cell or {-1, -1}. Moving between data cells therefore repaints
      // nothing, except once on leaving a painted title.
      if (title || FMouseCellPainted) {
        const qvcl::TGridCoord old = FMouseCell;
        FMouseCell = title ? cell : qvcl::TGridCoord{-1, -1};
        FMouseCellPainted = title;
        InvalidateSortMarker(old);
        InvalidateSortMarker(FMouseCell);
      }
    }
  }
  qcl::TQCLDBGrid::MouseMove(Shift, X, Y);
}

void TQvDBGrid::InvalidateSortMarker(qvcl::TGridCoord ACoord) {
  // Asking for Handle() would create the window, hence the check first. Negative coordinates mean
  // no cell, so callers may pass {-1, -1}.
  if (!HandleAllocated() || ACoord.X < 0 || ACoord.Y < 0) return;
  vcl::TRect r = CellRect(ACoord.X, ACoord.Y);
  if (r.Right <= r.Left) return;
  // Only the last 10 pixels are repainted: a cell from 100 to 180 gives 170 to 180, while one from
  // 100 to 106 is taken whole.
  r.Left = std::max(r.Left, r.Right - 10);
  vcl::InvalidateRect(Handle(), &r, false);
}

}  // namespace businessui
