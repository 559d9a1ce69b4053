// The platform data grid's delete: the selected rows in one batch (one confirmation, the dataset's
// validation questions, collected errors, a result dialog), or the current record alone.
#include "base/ScopeGuard.h"
#include "business/BusinessObjects.h"
#include "businessui/GridShared.h"
#include "businessui/GridWaitWindow.h"
#include "businessui/QvDBGrid.h"
#include "core/MixFunc.h"
#include "core/Placeholders.h"
#include "core/QCLServices.h"
#include "core/QvError.h"
#include "dynsql/QvDataDataSet.h"
#include "dynsql/QvObjectDataSet.h"
#include "ui/Forms.h"

namespace businessui {

namespace {

inline constexpr const char16_t* SDeleteResultCaption = u"Hromadné mazání - výsledek";
inline constexpr const char16_t* SDeleteErrors = u"Chyby nastalé během operace:";

}  // namespace

void TQvDBGrid::DoDelete() {
  if (ReadOnly() || !(fQvOptions & QvOption(qgoAllowDelete))) return;
  vcl::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  if (MultiSelect() && SelectedRows()->Count() > 0) DeleteSelected();
  else DeleteCurrent();
}

void TQvDBGrid::DeleteCurrent() {
  vcl::TDataSet* ds = DataSet();
  const vcl::TDataSetState s = ds->State();
  if (ds->IsEmpty() && s != vcl::dsEdit && s != vcl::dsInsert && s != vcl::dsSetKey) return;
  if (core::MessageBoxEx(GridApplicationTitle(), SDeleteCurrentQuestion, core::mdWarning, core::mdbYesNo, 0, 0,
                         vcl::GetParentForm(this), false, 0) != core::mrYes)
    return;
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
  if (core::MessageBoxEx(GridApplicationTitle(), core::DeleteRecordsQuestion(count), core::mdWarning, core::mdbYesNo, 0, 0,
                         vcl::GetParentForm(this), false, 0) != core::mrYes)
    return;
  const std::vector<vcl::TBookmark> rows = SelectedBookmarks(false);
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (data) data->OnValidateDelete = dynsql::TQvDataDataSetValidateEvent(this, &TQvDBGrid::ValidateDeleteForSelected);
  vcl::TScopeExit detach([data] {
    if (data) data->OnValidateDelete = {};
  });
  fCancelDeleteSelected = false;
  fRememberedAnswers.clear();
  std::vector<String> errors;
  Integer deleted = 0;
  {
    TGridWaitWindow wait(SDeleteWaitCaption, SDeleteWaitText, static_cast<Integer>(rows.size()));
    for (const vcl::TBookmark& b : rows) {
      wait.Step();
      fActualConfirmationObjectName.clear();
      try {
        if (!ds->BookmarkValid(b)) continue;
        ds->GotoBookmark(b);
        if (auto* ods = ObjectDataSet())
          if (auto object = ods->CurrentObject()) fActualConfirmationObjectName = object->GetDisplayName();
        ds->Delete();
        ++deleted;
      } catch (const vcl::Exception& E) {
        const String message = E.Message();
        errors.push_back(fActualConfirmationObjectName.empty() ? message : fActualConfirmationObjectName + u": " + message);
        if (fCancelDeleteSelected) break;
      }
    }
  }
  fRememberedAnswers.clear();
  String result = vcl::Format(SDeleteResult, {vcl::IntToStr(deleted)});
  if (!errors.empty()) {
    result += String(u"\r\n\r\n") + SDeleteErrors;
    for (const String& e : errors) result += u"\r\n- " + e;
  }
  core::ShowMessageEx(SDeleteResultCaption, result, errors.empty() ? core::mdInformation : core::mdWarning,
                      vcl::GetParentForm(this), false, 0);
}

void TQvDBGrid::ValidateDeleteForSelected(dynsql::TQvDataDataSet*, const String& AMsg, bool& APerform) {
  // One answer per validation message is remembered for the rest of the batch when the user gives
  // it with "Ano pro všechny"; Cancel is never remembered and ends the batch after this row.
  Integer answer = -1;
  for (const auto& [message, remembered] : fRememberedAnswers)
    if (message == AMsg) answer = remembered;
  if (answer < 0) {
    answer = core::MessageBoxEx(GridApplicationTitle() + u" " + fActualConfirmationObjectName,
                                AMsg + u"\r\n" + SDeleteAnyway, core::mdConfirm, core::mdbYesYesAllCancel, 2, 0,
                                vcl::GetParentForm(this), false, 0);
    if (answer == core::mrYesToAll) {
      fRememberedAnswers.emplace_back(AMsg, core::mrYes);
      answer = core::mrYes;
    }
  }
  if (answer == core::mrCancel) {
    APerform = false;
    fCancelDeleteSelected = true;
  } else if (answer == core::mrYes) {
    APerform = true;
  } else if (answer == core::mrNo) {
    APerform = false;
  }
}

}  // namespace businessui
