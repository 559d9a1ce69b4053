// The control layer's data grid (editing, multi-row selection) over the monkeys' table.
#include "GridScenes.h"

namespace {

class TDBGridScene : public monkey::TDataGridScene {
 protected:
  qvcl::TQVclCustomDBGrid* MakeGrid(vcl::TForm* AForm) override {
    auto* grid = new qvcl::TQVclDBGrid(AForm);
    grid->SetOptions(grid->Options() | qvcl::dgMultiSelect);
    return grid;
  }
};

}  // namespace

const monkey::TKind& MonkeyKind_dbgrid() {
  static const monkey::TKind kind{"dbgrid", "the control layer's data grid with multi-row selection",
                                  [](uint64_t) { return std::make_unique<TDBGridScene>(); }};
  return kind;
}
