// The multi-grid's commands on the current or the marked records: delete, find and copy to the
// clipboard.
#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/BusinessObjects.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/GridCopyRights.h"
#include "businessui/GridDialogs.h"
#include "businessui/GridShared.h"
#include "businessui/GridWaitWindow.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridDateColumns.h"
#include "businessui/QvMultiGridRollColumns.h"
#include "components/ClipboardAccess.h"
#include "components/CmplQorva.h"
#include "components/Confirm.h"
#include "components/HelperTComponent.h"
#include "core/MixFunc.h"
#include "core/Placeholders.h"
#include "core/QCLServices.h"
#include "dynsql/QvCustomDataSet.h"
#include "dynsql/QvDataDataSet.h"
#include "dynsql/QvObjectDataSet.h"
#include "dynsql/QvRowsDataSet.h"
#include "ui/Clipbrd.h"
#include "ui/Forms.h"

namespace businessui {

using namespace vcl;

namespace {

/// The dataset's error when a record's bookmark no longer exists.
constexpr Integer BookmarkGoneErrorCode = 3401;

/// Yes or No to a delete question; No is the default button, so Enter alone deletes nothing. A form
/// closed while the question is open deletes nothing either.
bool AskDelete(TQvMultiGrid* AGrid, const String& AQuestion) {
  return GridAnswersYes(AGrid, GridApplicationTitle(), AQuestion, core::mdWarning, 2);
}

}  // namespace

// ---- delete -----------------------------------------------------------------------------------------

void TQvMultiGrid::DoDelete() {
  TDataSet* ds = DataSet();
  if (!(FOptions & goAllowDelete) || !FGridLink->Active() || FReadOnly || !ds || !ds->CanModify()) return;
  if (MultiSelect() && FBookmarks->Count() > 0) DeleteMarked();
  else DeleteCurrent();
}

void TQvMultiGrid::DeleteCurrent() {
  TDataSet* ds = DataSet();
  const TDataSetState s = ds->State();
  if (ds->IsEmpty() && s != dsEdit && s != dsInsert && s != dsSetKey) return;
  if (!AskDelete(this, SDeleteCurrentQuestion)) return;
  {
    TGridWaitWindow wait(SDeleteWaitCaption, SDeleteWaitText);
    // The dataset's handlers of the delete may close the form for good, with this grid.
    if (!Survives(this, [&] { ds->Delete(); })) return;
  }
  DoAfterDelete();
}

void TQvMultiGrid::DeleteMarked() {
  TDataSet* ds = DataSet();
  const TDataSetState s = ds->State();
  if (s == dsEdit || s == dsInsert || s == dsSetKey) throw EAbort(String());
  if (!AskDelete(this, core::DeleteRecordsQuestion(FBookmarks->Count()))) return;
  const std::vector<TBookmark> marks = FBookmarks->Copy();

  // The rows may belong to the form and go with it when a handler closes the form: what is put
  // back at the end is put back only on rows still there.
  const TComponentWatch<TDataSet> rowsThere(ds);
  const TGridDeleteQuestion question(dynamic_cast<dynsql::TQvDataDataSet*>(ds),
                                     {this, &TQvMultiGrid::ValidateDeleteForSelected});
  auto* rows = dynamic_cast<dynsql::TQvNotPositionedRowsObjectDataSet*>(ds);
  if (rows) rows->SetUpdateHeaderDatasetFields(false);
  TScopeExit detach([rows, &rowsThere] {
    if (rows && rowsThere) rows->SetUpdateHeaderDatasetFields(true);
  });

  Integer deleted = 0;
  // The dataset's handlers of a move or a delete may close the form for good, with this grid and
  // its batch: the batch ends there, and nothing of the grid is touched afterwards (the freed grid
  // stopped its batch).
  const TComponentWatch<TQvMultiGrid> self(this);
  {
    FDeleteAutoConfirmation->Start(SDeleteWaitCaption, SDeleteWaitText);
    FDeleteDlgIdent = CreateGUID();
    FCancelDeleteSelected = false;
    TScopeExit stop([&] {
      if (!self) return;
      FDeleteDlgIdent = TGUID{};
      FDeleteAutoConfirmation->Stop();
    });
    BeginSelectedRowsChange();
    TScopeExit marksChanged([&] {
      if (self) EndSelectedRowsChange();
    });
    // The rows show again before the marks' change ends and the grid paints them: a handler may
    // have closed them meanwhile.
    ds->DisableControls();
    TScopeExit enable([&rowsThere] {
      if (rowsThere) rowsThere->EnableControls();
    });
    for (const TBookmark& mark : marks) {
      // A handler that freed or closed the rows ends the batch: the records not reached were not
      // deleted, and are not counted as if they were.
      if (!rowsThere || !ds->Active()) break;
      FDeleteAutoConfirmation->Update();
      // A record deleted meanwhile (its bookmark gone) is what the user asked for: counted.
      bool gone = !ds->BookmarkValid(mark);
      if (!gone) {
        try {
          ds->GotoBookmark(mark);
        } catch (const dynsql::EQvDatabaseError& E) {
          if (!self || E.ErrorCode() != BookmarkGoneErrorCode) throw;
          gone = true;
        }
        if (!self) return;
        if (!rowsThere) break;
      }
      if (gone) {
        FBookmarks->DeleteItem(mark);
        ++FSelectedRowsChangeCounter;
        ++deleted;
        continue;
      }
      // A marked record the dataset's filter hides now cannot be reached: it is kept, with its mark.
      if (!GridStandsOn(*ds, mark)) continue;
      FActualConfirmationObjectName.clear();
      if (auto* objects = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(ds))
        if (auto object = objects->CurrentObject()) FActualConfirmationObjectName = object->GetDisplayName();
      try {
        ds->Delete();
        if (!self) return;
        FBookmarks->DeleteItem(mark);
        ++FSelectedRowsChangeCounter;
        ++deleted;
      } catch (const EAbort&) {
        // The user kept the record (No or Cancel in its confirmation): no error of the batch.
      } catch (const Exception& E) {
        if (!self) throw;
        FDeleteAutoConfirmation->AddConvertedError(E, FActualConfirmationObjectName);
      }
      if (!self) return;  // a handler of the kept record closed the form
      if (FCancelDeleteSelected) break;
    }
  }
  // The form may be closed for good while the result or the message is open, with this grid: its
  // batch is kept until the result returns, and nothing of the grid is touched afterwards.
  const std::shared_ptr<qcl::TQvAutoConfirmationMaster> batch = FDeleteAutoConfirmation;
  batch->ShowResultDialog(GetParentForm(this), SMgDeleteResultCaption, Format(SDeleteResult, {IntToStr(deleted)}));
  if (!self) return;
  core::ShowDeletedRecordsMessage(deleted, GetParentForm(this));
  if (!self) return;
  DoAfterDelete();
}

void TQvMultiGrid::ValidateDeleteForSelected(dynsql::TQvDataDataSet*, const String& AMsg, bool& APerform) {
  // The form may be closed for good while the question is open, with this grid: its batch is kept
  // until the question returns, and the row is then kept.
  const std::shared_ptr<qcl::TQvAutoConfirmationMaster> batch = FDeleteAutoConfirmation;
  const TComponentWatch<TQvMultiGrid> self(this);
  const Integer answer =
      batch->ShowDialog(GetParentForm(this), GridApplicationTitle() + u" " + FActualConfirmationObjectName,
                        AMsg + u"\r\n" + SDeleteAnyway, 2, FDeleteDlgIdent);
  if (!self) {
    APerform = false;
    return;
  }
  APerform = answer == mrYes;
  if (answer == mrCancel) FCancelDeleteSelected = true;
}

// ---- find ---------------------------------------------------------------------------------------------

void TQvMultiGrid::FindValueInGrid() {
  // Posting runs the dataset's handlers, which may close the form for good, with this grid.
  if (TDataSet* ds = DataSet();
      ds && !Survives(this, [&] { dynsql::PostDataSetIfInEditModes(ds, GetParentForm(this), false); }))
    return;
  CFxGridFindDialog::ExecuteMultiGridFindDialog(this);
}

// ---- clipboard ------------------------------------------------------------------------------------------

vcl::IPtr<core::IQvContext> TQvMultiGrid::Context() {
  return qcl::CFxCmplQorva::FindContext(OnGetContext, {this, DataSource()});
}

String TQvMultiGrid::GetTitleForClipboard(std::vector<TQvMultiGridCustomColumn*>& AColumns) {
  AColumns.clear();
  std::vector<TQvMultiGridCustomColumn*> ordered(FColumns);
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto* A, const auto* B) {
    if (A->Layout() != B->Layout()) return A->Layout() < B->Layout();
    if (A->Line() != B->Line()) return A->Line() < B->Line();
    return A->Order() < B->Order();
  });
  std::vector<String> seen;
  String heading;
  for (TQvMultiGridCustomColumn* c : ordered) {
    if (!c->Visible() || Trim(c->FieldName()).empty() || !c->Field()) continue;
    // A roll column exports the text of its text field: the same field shown by two text fields
    // is two columns.
    String key = c->FieldName();
    if (auto* roll = dynamic_cast<TQvMultiGridCustomRollColumn*>(c); roll && !roll->TextField().empty())
      key += u"." + roll->TextField();
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    AColumns.push_back(c);
    heading += c->Caption() + u"\t";
  }
  GridTrimTrailingTabs(heading);
  return heading;
}

String TQvMultiGrid::GetRowForClipboard(const std::vector<TQvMultiGridCustomColumn*>& AColumns) {
  TDataSet* ds = DataSet();
  String row;
  // A field's text handler may close the form for good, with this grid and its columns.
  const TComponentWatch<TQvMultiGrid> self(this);
  for (TQvMultiGridCustomColumn* c : AColumns) {
    // The handlers of the copy's moves and of the texts may make the columns anew: a column gone
    // from the grid meanwhile gives an empty cell.
    if (std::find(FColumns.begin(), FColumns.end(), c) == FColumns.end()) {
      row += u"\t";
      continue;
    }
    const String text = c->GetDisplayText();
    if (!self) return row;
    // A lookup column's text is none of its field's: it counts as a column without a field.
    TField* f = ds && !dynamic_cast<TQvMultiGridLookupColumn*>(c) ? ds->FindField(c->FieldName()) : nullptr;
    if (GridCopiesAsEmptyDate(f) && qcl::TComponentHelper::Accessible(this, ds, c->FieldName(), String())) {
      // No date (a cleared one or the platform's null date): an empty cell.
    } else if (f && (f->DataType() == ftString || f->DataType() == ftWideString)) {
      row += GridQuoted(text);
    } else if (f && dynamic_cast<TNumericField*>(f)) {
      row += text;
    } else {
      row += u"\"" + text + u"\"";
    }
    row += u"\t";
  }
  GridTrimTrailingTabs(row);
  return row;
}

void TQvMultiGrid::SaveSelectedRowsToClipboard() {
  TDataSet* ds = DataSet();
  if (!FGridLink->Active() || !ds) return;
  if (!CheckGridCopyRight(Context(), GetParentForm(this))) return;
  // The walk over the rows would post a record being edited or inserted at its first move, and the
  // grid could not come back to an inserted one: it is posted before (its handlers may close the
  // form, with this grid).
  const TComponentWatch<TDataSet> rows(ds);  // ... or free the rows alone: nothing to copy then
  if (!Survives(this, [&] { ds->CheckBrowseMode(); }) || !rows) return;
  std::vector<TQvMultiGridCustomColumn*> columns;
  String text = GetTitleForClipboard(columns) + u"\r\n";
  // The dataset's handlers of a move, and a field's text handler, may close the form for good, with
  // this grid and its columns: the copy ends there and copies nothing.
  const TComponentWatch<TQvMultiGrid> self(this);
  const auto addRow = [&] {
    text += GetRowForClipboard(columns) + u"\r\n";
    return static_cast<bool>(self);
  };
  {
    TGridWaitWindow wait(u"", SCopyWaitText, FBookmarks->Count());
    const TBookmark current = ds->GetBookmark();
    TScopeExit back([&] {
      if (self && !current.empty() && ds->BookmarkValid(current)) ds->GotoBookmark(current);
    });
    if (auto* data = dynamic_cast<dynsql::TQvDataDataSet*>(ds)) {
      // A data dataset's rows in the order of its collection, each sought by its identifier.
      TStringList ids;
      FillSortedStringsFromSelectedRows(&ids);
      for (Integer i = 0; i < ids.Count(); ++i) {
        wait.Step();
        const bool found = data->SeekID(ids.Strings(i));
        if (!self) return;
        if (found && !addRow()) return;
      }
    } else if (FBookmarks->Count() > 0) {
      // The records marked when the copy starts: the dataset's handlers of a move may change the marks.
      for (const TBookmark& mark : FBookmarks->Copy()) {
        wait.Step();
        if (!ds->BookmarkValid(mark)) continue;
        ds->GotoBookmark(mark);
        if (!self) return;
        if (GridStandsOn(*ds, mark) && !addRow()) return;
      }
    } else if (!addRow()) {
      return;
    }
  }
  qcl::Utils::DoClipboard([&] { Clipboard()->SetAsText(text); });
}

}  // namespace businessui
