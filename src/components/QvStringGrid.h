// The string grid of the platform's forms: the component library's string grid whose default row
// and header heights follow the platform-wide row-height mode, and whose vertical lines follow the
// platform-wide horizontal-lines switch instead of the style. Both settings are process-wide values
// of the grids' helpers, read whenever a grid asks (nothing in the system changes them yet).
//
//   qcl::SetGridRowHeightMode(1);          // compact grids: rows 20, header 25
//   auto* grid = new qcl::TQvStringGrid(form);
//
// Main thread only.
#pragma once

#include "components/QCLStringGrid.h"

namespace qcl {

/// The platform-wide horizontal-lines switch of the grids; False unless set.
bool GetGridHorizontalLines() noexcept;
void SetGridHorizontalLines(bool AValue) noexcept;
/// The platform-wide row-height mode of the grids: 0 (the default) normal, 1 compact, others leave
/// each grid's own heights.
vcl::Byte GetGridRowHeightMode() noexcept;
void SetGridRowHeightMode(vcl::Byte AValue) noexcept;

class TQvStringGrid : public TQCLStringGrid {
  VCL_CLASS(TQvStringGrid, TQCLStringGrid)
 public:
  /// The row heights of the current row-height mode.
  explicit TQvStringGrid(vcl::TComponent* AOwner = nullptr);

 protected:
  /// 25 in row-height mode 0, 20 in mode 1, otherwise the inherited.
  Integer GetDefaultRowHeight() override;
  /// 30 in row-height mode 0, 25 in mode 1, otherwise the inherited.
  Integer GetDefaultHeaderHeight() override;
  /// The platform-wide horizontal-lines switch.
  bool ShowVerticalLines() override { return GetGridHorizontalLines(); }
};

}  // namespace qcl
