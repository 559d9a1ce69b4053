// The data grids' scene.
#include "GridScenes.h"

namespace monkey {

// Ties a ten-record table, a data source, a grid with an edit box and the model of typed values
// together for one scene. The table, source and model live as long as the scene, while the form
// and its controls are made anew by each Open and may go at any step, so the grid is only touched
// after Form() is found non-null. The model reads the editor through EditorView after the steps,
// and Check compares grid, dataset and editor before the model has its turn.
TDataGridScene::TDataGridScene() {
  FTable.Fill(10);
  FSource.SetDataSet(&FTable);
  FModel = std::make_unique<TGridModel>(FTable);
  FModel->Editor = [this] { return EditorView(); };
}

TDataGridScene::~TDataGridScene() {
  // The form goes first, while the table, the source and the model its grid works with still
  // exist; the base destructor would run only after these members are gone.
  FreeForm();
  FModel.reset();
}

void TDataGridScene::Open() {
  auto* form = NewForm();
  FEdit = new vcl::TEdit(form);
  FEdit->SetParent(form);
  FEdit->SetBounds(0, 0, 520, 24);
  FEdit->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight);
  FGrid = MakeGrid(form);
  FGrid->SetParent(form);
  FGrid->SetBounds(0, 28, 520, 312);
  FGrid->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  FGrid->SetDataSource(&FSource);
  SetForm(form);
  form->Show();
  FGrid->SetFocus();
}

TEditorView TDataGridScene::EditorView() {
  TEditorView v;
  // Form() is asked before FGrid, which keeps its old pointer after the form is freed. The view
  // returned here is the default one: not visible.
  if (!Form() || !FGrid->HandleAllocated()) return v;
  qvcl::TQVclInplaceEdit* ed = FGrid->InplaceEditor();
  if (!ed || !ed->EditorVisible() || !Form()->Visible()) return v;
  v.Visible = true;
  v.Focused = ed->Focused() || FGrid->Focused();
  v.Text = ed->Text();
  if (vcl::TField* f = FGrid->SelectedField()) {
    v.Field = f->FieldName();
    // The fresh text is read only from an open table with records; otherwise it stays empty.
    if (FTable.Active() && !FTable.IsEmpty()) v.Fresh = f->Text();
  }
  return v;
}

void TDataGridScene::Check(const TStep& AStep, TSession& ASession) {
  // Titles take up grid rows but no records: with a title offset of 1, grid row 3 must match
  // active record 2.
  if (Form() && FGrid->HandleAllocated() && FGrid->DataLink()->Active()) {
    // The grid's current row is the dataset's record.
    const Integer row = FGrid->Row() - FGrid->TitleOffset();
    const Integer active = FGrid->DataLink()->ActiveRecord();
    if (row != active)
      ASession.Fail("the grid's current row is not the dataset's record",
                    "the grid's row " + std::to_string(row) + " is current, the data link's record " +
                        std::to_string(active));
    // A shown editor lies over the current cell.
    qvcl::TQVclInplaceEdit* ed = FGrid->InplaceEditor();
    if (ed && ed->EditorVisible()) {
      const vcl::TRect cell = FGrid->CellRect(FGrid->Col(), FGrid->Row());
      if (!ed->PosEqual(cell)) {
        const vcl::TRect b = ed->BoundsRect();
        ASession.Fail("the editor is not over the current cell",
                      "the editor lies at (" + std::to_string(b.Left) + ", " + std::to_string(b.Top) + ", " +
                          std::to_string(b.Right) + ", " + std::to_string(b.Bottom) +
                          "), the current cell (" + std::to_string(FGrid->Col()) + ", " +
                          std::to_string(FGrid->Row()) + ") at (" + std::to_string(cell.Left) + ", " +
                          std::to_string(cell.Top) + ", " + std::to_string(cell.Right) + ", " +
                          std::to_string(cell.Bottom) + ")");
      }
    }
  }
  // Runs with the form gone too, but not after a failed check above, since Fail throws.
  FModel->AfterStep(AStep, ASession);
}

}  // namespace monkey
