// The scene of a data grid over the monkeys' table (the control layer's grid and the platform's
// grid built on it): the form with an edit box above the grid, and the checks a user relies on
// after every step: the grid's current row is the dataset's record, the editor lies over the
// current cell, and the model of typed values (GridModel.h) holds.
#pragma once

#include "GridModel.h"
#include "controls/VclDBGrids.h"
#include "ui/StdCtrls.h"

namespace monkey {

class TDataGridScene : public TScene {
 public:
  TDataGridScene();
  ~TDataGridScene() override;
  void Open() override;
  vcl::TControl* Target() override { return Form() ? FGrid : nullptr; }
  vcl::TWinControl* Other() override { return Form() ? FEdit : nullptr; }
  void BeforeStep(const TStep& AStep, TSession& ASession) override { FModel->BeforeStep(AStep, ASession); }
  void Check(const TStep& AStep, TSession& ASession) override;

 protected:
  /// Makes the grid on AForm (a new grid of the scene's kind, not yet shown).
  virtual qvcl::TQVclCustomDBGrid* MakeGrid(vcl::TForm* AForm) = 0;
  TMonkeyTable FTable;
  vcl::TDataSource FSource;
  std::unique_ptr<TGridModel> FModel;
  qvcl::TQVclCustomDBGrid* FGrid = nullptr;
  vcl::TEdit* FEdit = nullptr;

 private:
  TEditorView EditorView();
};

}  // namespace monkey
