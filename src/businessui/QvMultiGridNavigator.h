// Ties a data navigator (a component-library control, which cannot know the multi-grid) to a
// multi-grid: the navigator's find and delete buttons run the grid's commands and its Up and Down
// buttons move the grid's marked records, which stay marked.
//
//   businessui::SetNavigatorMultiGrid(navigator, grid);   // null detaches
//
// Main thread only.
#pragma once

#include "businessui/QvMultiGrid.h"
#include "components/QvDBNavigator.h"

namespace businessui {

/// The navigator's view of one multi-grid.
class TQvMultiGridNavigatorLink : public qcl::IQvNavigatorGrid {
 public:
  explicit TQvMultiGridNavigatorLink(TQvMultiGrid* AGrid) noexcept : FGrid(AGrid) {}

  /// The grid.
  vcl::TComponent* NavigatorGridComponent() override { return FGrid; }
  /// The grid's find command.
  void FindValueInGrid() override;
  /// The grid's delete command (it asks the user itself).
  void DoDelete() override;
  /// The grid's marks, in its order; none without goMultiSelect.
  std::vector<vcl::TBookmark> MarkedRows() override;
  /// Replaces the grid's marks with ARows, telling the grid of one change, and repaints them.
  void MarkRows(const std::vector<vcl::TBookmark>& ARows) override;

 private:
  TQvMultiGrid* FGrid;
};

/// Ties ANavigator to AGrid (null: unties it from any multi-grid).
void SetNavigatorMultiGrid(qcl::TQvCustomDBNavigator* ANavigator, TQvMultiGrid* AGrid);

}  // namespace businessui
