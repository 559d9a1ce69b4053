// The platform data grid over the monkeys' table: multi-row selection with its keys (Shift ranges,
// Insert, Alt+Delete's mass delete), the information panel's counts; odd seeds edit in cells, even
// seeds select whole rows (the grid's own default).
#include "GridScenes.h"
#include "businessui/QvDBGrid.h"

namespace {

class TQvDBGridScene : public monkey::TDataGridScene {
 public:
  explicit TQvDBGridScene(bool AEditing) : FEditing(AEditing) {}

 protected:
  qvcl::TQVclCustomDBGrid* MakeGrid(vcl::TForm* AForm) override {
    auto* grid = new businessui::TQvDBGrid(AForm);
    if (FEditing) grid->SetOptions((grid->Options() | qvcl::dgEditing) & ~qvcl::dgRowSelect);
    grid->SetMultiSelect(true);
    return grid;
  }

 private:
  bool FEditing;
};

/// With the application context the platform's grid asks for its services.
struct TContextScene : private monkey::TAppContextUnit, public TQvDBGridScene {
  explicit TContextScene(bool AEditing) : TQvDBGridScene(AEditing) {}
};

}  // namespace

const monkey::TKind& MonkeyKind_qvdbgrid() {
  static const monkey::TKind kind{
      "qvdbgrid", "the platform data grid: marked rows, mass delete, in-cell editing",
      [](uint64_t ASeed) { return std::make_unique<TContextScene>(ASeed % 2 == 1); }};
  return kind;
}
