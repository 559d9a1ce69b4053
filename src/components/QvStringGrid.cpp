// The string grid of the platform's forms and the grids' platform-wide settings.
#include "components/QvStringGrid.h"

#include <atomic>

namespace qcl {

namespace {
std::atomic<bool> gHorizontalLines{false};
std::atomic<vcl::Byte> gRowHeightMode{0};
}  // namespace

bool GetGridHorizontalLines() noexcept { return gHorizontalLines; }
void SetGridHorizontalLines(bool AValue) noexcept { gHorizontalLines = AValue; }
vcl::Byte GetGridRowHeightMode() noexcept { return gRowHeightMode; }
void SetGridRowHeightMode(vcl::Byte AValue) noexcept { gRowHeightMode = AValue; }

TQvStringGrid::TQvStringGrid(vcl::TComponent* AOwner) : TQCLStringGrid(AOwner) {
  // The virtual heights are not reachable from the base's constructor.
  SetDefaultRowHeight(GetDefaultRowHeight());
  SetDefaultHeaderHeight(GetDefaultHeaderHeight());
}

Integer TQvStringGrid::GetDefaultRowHeight() {
  switch (GetGridRowHeightMode()) {
    case 0: return 25;
    case 1: return 20;
    default: return TQCLStringGrid::GetDefaultRowHeight();
  }
}

Integer TQvStringGrid::GetDefaultHeaderHeight() {
  switch (GetGridRowHeightMode()) {
    case 0: return 30;
    case 1: return 25;
    default: return TQCLStringGrid::GetDefaultHeaderHeight();
  }
}

}  // namespace qcl
