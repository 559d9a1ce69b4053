// The navigator's view of a multi-grid.
#include "businessui/QvMultiGridNavigator.h"

#include <memory>

#include "base/ScopeGuard.h"

namespace businessui {

void TQvMultiGridNavigatorLink::FindValueInGrid() { FGrid->FindValueInGrid(); }

void TQvMultiGridNavigatorLink::DoDelete() { FGrid->DoDelete(); }

std::vector<vcl::TBookmark> TQvMultiGridNavigatorLink::MarkedRows() {
  std::vector<vcl::TBookmark> rows;
  // Without multi-selection the marks are not read at all, and the navigator gets an empty list.
  if (!FGrid->MultiSelect()) return rows;
  TQvMultiGridBookmarkList* marks = FGrid->SelectedRows();
  rows.reserve(static_cast<size_t>(marks->Count()));
  for (Integer i = 0; i < marks->Count(); ++i) rows.push_back(marks->Items(i));
  return rows;
}

void TQvMultiGridNavigatorLink::MarkRows(const std::vector<vcl::TBookmark>& ARows) {
  FGrid->BeginSelectedRowsChange();
  // Clearing and adding fall inside one change, which ends also when an exception is thrown in
  // between.
  vcl::TScopeExit end([this] { FGrid->EndSelectedRowsChange(); });
  FGrid->SelectedRows()->Clear();
  FGrid->SelectedRows()->AddSorted(std::vector<vcl::TBookmark>(ARows));
  FGrid->Invalidate();
}

// Each call with a grid builds a new link and hands its ownership to the navigator. The link keeps
// a bare pointer to the grid and does not own it.
void SetNavigatorMultiGrid(qcl::TQvCustomDBNavigator* ANavigator, TQvMultiGrid* AGrid) {
  ANavigator->SetQvMultiGrid(AGrid != nullptr ? std::make_unique<TQvMultiGridNavigatorLink>(AGrid) : nullptr);
}

}  // namespace businessui
