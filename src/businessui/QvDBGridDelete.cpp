// The platform data grid's delete: the selected rows in one batch (one confirmation, the dataset's
// validation questions answered once for all rows when the user asks so, collected errors, a
// result dialog), or the current record alone.
#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "business/BusinessObjects.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/GridShared.h"
#include "businessui/GridWaitWindow.h"
#include "businessui/QvDBGrid.h"
#include "components/Confirm.h"
#include "core/MixFunc.h"
#include "core/Placeholders.h"
#include "core/QCLServices.h"
#include "core/QvError.h"
#include "dynsql/QvDataDataSet.h"
#include "dynsql/QvObjectDataSet.h"
#include "ui/Forms.h"

namespace businessui {

void TQvDBGrid::DoDelete() {
  if (ReadOnly() || !(FQvOptions & QvOption(qgoAllowDelete))) return;
  vcl::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  if (MultiSelect() && SelectedRows()->Count() > 0) DeleteSelected();
  else DeleteCurrent();
}

void TQvDBGrid::DeleteCurrent() {
  vcl::TDataSet* ds = DataSet();
  const vcl::TDataSetState s = ds->State();
  if (ds->IsEmpty() && s != vcl::dsEdit && s != vcl::dsInsert && s != vcl::dsSetKey) return;
  if (!GridAnswersYes(this, GridApplicationTitle(), SDeleteCurrentQuestion, core::mdWarning, 0)) return;
  TGridWaitWindow wait(SDeleteWaitCaption, SDeleteWaitText);
  try {
    ds->Delete();
  } catch (const vcl::EAbort&) {
    // A handler cancelled the delete: nothing to report.
  }
}

void TQvDBGrid::DeleteSelected() {
  vcl::TDataSet* ds = DataSet();
  const Integer count = SelectedRows()->Count();
  if (!GridAnswersYes(this, GridApplicationTitle(), core::DeleteRecordsQuestion(count), core::mdWarning, 0))
    return;
  const std::vector<vcl::TBookmark> rows = SelectedBookmarks(false);
  const TGridDeleteQuestion question(DataDataSet(), {this, &TQvDBGrid::ValidateDeleteForSelected});
  // The dataset's handlers of a move or a delete may close the form for good, with this grid and
  // its batch: the batch ends there, and nothing of the grid is touched afterwards (the freed grid
  // stopped its batch).
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  qcl::TQvAutoConfirmationMaster& batch = *FDeleteAutoConfirmation;
  batch.Start(SDeleteWaitCaption, SDeleteWaitText);
  vcl::TScopeExit stop([&] {
    if (self) batch.Stop();
  });
  FCancelDeleteSelected = false;
  Integer deleted = 0;
  // The dataset's handlers may also free or close the rows themselves: the rows not reached then
  // stay as they are.
  const vcl::TComponentWatch<vcl::TDataSet> rowsThere(ds);
  for (const vcl::TBookmark& b : rows) {
    if (!rowsThere || !ds->Active()) break;
    batch.Update();
    FActualConfirmationObjectName.clear();
    try {
      if (!ds->BookmarkValid(b)) continue;
      ds->GotoBookmark(b);
      if (!self) return;
      if (!rowsThere) break;
      if (auto* ods = ObjectDataSet())
        if (auto object = ods->CurrentObject()) FActualConfirmationObjectName = object->GetDisplayName();
      ds->Delete();
      if (!self) return;
      ++deleted;
    } catch (const vcl::Exception& E) {
      if (!self) throw;
      batch.AddConvertedError(E, FActualConfirmationObjectName);
      if (FCancelDeleteSelected) break;
    }
  }
  batch.ShowResultDialog(vcl::GetParentForm(this), SDeleteResultCaption,
                         vcl::Format(SDeleteResult, {vcl::IntToStr(deleted)}));
}

void TQvDBGrid::ValidateDeleteForSelected(dynsql::TQvDataDataSet*, const String& AMsg, bool& APerform) {
  // The batch offers to apply an answer to every later row with the same message and replays it;
  // Cancel is never remembered and ends the batch after this row.
  // The form may be closed for good while the question is open, with this grid: its batch is kept
  // until the question returns, and the row is then kept.
  const std::shared_ptr<qcl::TQvAutoConfirmationMaster> batch = FDeleteAutoConfirmation;
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  const Integer answer = batch->ShowDialog(vcl::GetParentForm(this),
                                           GridApplicationTitle() + u" " + FActualConfirmationObjectName,
                                           AMsg + u"\r\n" + SDeleteAnyway, 2);
  if (!self) {
    APerform = false;
    return;
  }
  if (answer == core::mrCancel) {
    APerform = false;
    FCancelDeleteSelected = true;
  } else if (answer == core::mrYes) {
    APerform = true;
  } else if (answer == core::mrNo) {
    APerform = false;
  }
}

}  // namespace businessui
