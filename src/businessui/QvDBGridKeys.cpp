// The platform data grid's keys: the key table of sequenced and not sequenced datasets, the moves
// that mark while moving, and the keys that never reach the base grid.
#include "base/ScopeGuard.h"
#include "businessui/QvDBGrid.h"
#include "ui/Messages.h"

namespace businessui {

using vcl::ssAlt;
using vcl::ssCtrl;
using vcl::ssShift;

namespace {
constexpr vcl::TShiftState kModifiers = ssShift | ssAlt | ssCtrl;
constexpr Integer kWholeDataSet = 2147483647;
}  // namespace

void TQvDBGrid::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  if (!DataLink()->Active()) {
    qcl::TQCLDBGrid::KeyDown(Key, Shift);
    return;
  }
  bool accept = true;
  if (OnAcceptKey) OnAcceptKey(Key, Shift, accept);
  if (!accept) return;
  const vcl::Word key = Key;
  const bool passOn = IsSequenced() ? KeyDownSequenced(Key, Shift) : KeyDownNotSequenced(Key, Shift);
  // Shift+Alt+Insert and Shift+Ctrl+Delete never reach the base grid.
  const vcl::TShiftState mods = Shift & kModifiers;
  if ((key == vcl::VK_INSERT && (mods & (ssShift | ssAlt)) == (ssShift | ssAlt)) ||
      (key == vcl::VK_DELETE && (mods & (ssShift | ssCtrl)) == (ssShift | ssCtrl)))
    return;
  if (passOn) qcl::TQCLDBGrid::KeyDown(Key, Shift);
}

bool TQvDBGrid::KeyDownSequenced(vcl::Word& AKey, vcl::TShiftState AShift) { return KeyDownCommon(AKey, AShift, true); }

bool TQvDBGrid::KeyDownNotSequenced(vcl::Word& AKey, vcl::TShiftState AShift) {
  return KeyDownCommon(AKey, AShift, false);
}

bool TQvDBGrid::KeyDownCommon(vcl::Word& AKey, vcl::TShiftState AShift, bool ASequenced) {
  vcl::TDataSet* ds = DataSet();
  const vcl::TShiftState mods = AShift & kModifiers;
  const Integer page = VisibleRowCount();
  const Integer whole = ASequenced ? ds->RecordCount() : kWholeDataSet;
  const bool sideways = (Options() & qvcl::dgRowSelect) || RowHighlight();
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
      case 'C':
        SaveDataToClipboard2(true, 1000);
        return false;
      case 'F':
        if (!ds->IsEmpty()) FindValueInGrid();
        return true;
      default:
        return true;
    }
  }
  if (mods == ssAlt) {
    switch (AKey) {
      case vcl::VK_UP: GotoPrevBookmark(); return false;
      case vcl::VK_DOWN: GotoNextBookmark(); return false;
      case vcl::VK_INSERT: if (!ReadOnly()) ds->Insert(); return false;
      case vcl::VK_DELETE: if (!ReadOnly()) DoDelete(); return false;
      default: return true;
    }
  }
  if (mods == ssShift) {
    if (!rangeKey(false)) return true;
    Invalidate();
    return false;
  }
  if (mods == (ssShift | ssCtrl)) {
    if (AKey == 'A') {
      if (MultiSelect()) UnselectAll();
      return false;
    }
    if (!rangeKey(true)) return true;
    Invalidate();
    return false;
  }
  if (mods != 0) return true;
  switch (AKey) {
    case vcl::VK_PRIOR: MoveWithoutMarking(-page, 0); return false;
    case vcl::VK_NEXT: MoveWithoutMarking(page, 0); return false;
    case vcl::VK_END: if (ASequenced) MoveWithoutMarking(whole, 0); else MoveWithoutMarking(0, 2); return false;
    case vcl::VK_HOME: if (ASequenced) MoveWithoutMarking(-whole, 0); else MoveWithoutMarking(0, 1); return false;
    case vcl::VK_LEFT: case vcl::VK_RIGHT:
      if (!sideways) return true;
      Perform(vcl::WM_HSCROLL, AKey == vcl::VK_LEFT ? vcl::SB_LINEUP : vcl::SB_LINEDOWN, 0);
      return false;
    case vcl::VK_UP:
      if (ds->State() == vcl::dsInsert && !ds->Modified() && !DataLink()->IsModified() && ds->Eof()) {
        ds->Cancel();
        return false;
      }
      MoveWithoutMarking(-1, 0);
      return false;
    case vcl::VK_DOWN:
      if (ds->State() == vcl::dsInsert && !ds->Modified() && !DataLink()->IsModified()) {
        if (!ds->Eof()) ds->Cancel();
        return false;
      }
      MoveWithoutMarking(1, 0);
      if (ds->Eof() && ds->CanModify() && !ReadOnly() && (Options() & qvcl::dgEditing)) ds->Append();
      return false;
    case vcl::VK_INSERT:
      if (MultiSelect()) {
        MoveAndMark(0, true, false, AShift);
        MoveWithoutMarking(1, 0);
      }
      return false;
    default:
      return true;
  }
}

}  // namespace businessui
