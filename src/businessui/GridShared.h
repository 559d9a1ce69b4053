// What both grids of this library share in their delete, copy and marking commands: the texts the
// user sees, how a dataset walk marks, the application's title for their questions, and the
// cell-text helpers of a copied row.
#pragma once

#include "base/ComponentWatch.h"
#include "base/Types.h"
#include "businessui/BusinessUITexts.h"
#include "core/CoreFunc.h"
#include "core/MixFunc.h"
#include "core/QCLServices.h"
#include "datasets/DBFields.h"
#include "dynsql/QvDataDataSet.h"
#include "ui/Controls.h"

namespace businessui {

/// How a walk over a dataset's records marks them: every record (a listed subset with a list), or
/// each toggled.
enum TQvHowToSelectCommonDataSet { hsAll, hsInverse };

/// The application's title (empty without a user interface).
inline vcl::String GridApplicationTitle() {
  core::IQvUIBackend* ui = core::UIBackend();
  return ui ? ui->ApplicationTitle() : vcl::String();
}

/// Asks AText with the buttons Yes and No (ADefault the default one) over AGrid's form: true for Yes
/// while AGrid is still there. The form may be closed for good while the question is open (a timer or
/// another window closes it): the answer then counts for nothing, and the caller touches nothing of
/// the grid.
inline bool GridAnswersYes(vcl::TControl* AGrid, vcl::StringView ACaption, vcl::StringView AText,
                           core::TMsgDlgType AType, vcl::Integer ADefault) {
  const vcl::TComponentWatch<vcl::TControl> grid(AGrid);
  const bool yes = core::MessageBoxEx(ACaption, AText, AType, core::mdbYesNo, ADefault, 0,
                                      vcl::GetParentForm(AGrid), false, 0) == core::mrYes;
  return yes && grid;
}

/// Whether ADataSet stands on the record of AMark. A dataset may keep its current record when asked to
/// go to one its filter hides: a step meant for a marked record must then not act on the current one.
inline bool GridStandsOn(vcl::TDataSet& ADataSet, const vcl::TBookmark& AMark) {
  return ADataSet.CompareBookmarks(ADataSet.GetBookmark(), AMark) == 0;
}

/// S in double quotes, every double quote inside doubled.
inline vcl::String GridQuoted(const vcl::String& S) {
  vcl::String out = u"\"";
  for (char16_t c : S) {
    out += c;
    if (c == u'"') out += c;
  }
  return out + u"\"";
}

/// S without its trailing TABs (trailing empty cells disappear).
inline void GridTrimTrailingTabs(vcl::String& S) {
  while (!S.empty() && S.back() == u'\t') S.pop_back();
}

/// Whether a copied row leaves AField's cell empty: a date-time field that holds no date (a cleared
/// one, or the platform's null date). Both grids copy by this one rule.
inline bool GridCopiesAsEmptyDate(const vcl::TField* AField) {
  return AField && AField->DataType() == vcl::ftDateTime &&
         (AField->IsNull() || AField->AsDateTime() == core::CFxDate::NullDate());
}

/// A grid's bracket of changes of its marked rows around a walk of its records: a handler met on the
/// way (a filter, a calculation) may close the form for good with the grid, and then the bracket's
/// end, and what the caller asks of Grid(), touch nothing.
template <class TGrid>
class TMarksChange {
 public:
  explicit TMarksChange(TGrid* AGrid) : FGrid(AGrid) { AGrid->BeginSelectedRowsChange(); }
  ~TMarksChange() {
    if (FGrid) FGrid->EndSelectedRowsChange();
  }
  TMarksChange(const TMarksChange&) = delete;
  TMarksChange& operator=(const TMarksChange&) = delete;
  /// The grid; null once it was freed.
  TGrid* Grid() const noexcept { return FGrid.Get(); }

 private:
  vcl::TComponentWatch<TGrid> FGrid;
};

/// The dataset's scroll handlers detached while a grid walks its records on its own and comes back
/// to where it was: the user moved nowhere, and a handler that closes the form would free the grid
/// in the middle of the walk. The controls are kept still meanwhile too, so a record being edited
/// is posted first, while they still hear it: the text typed in an editor goes into its field
/// rather than being lost with the post the walk's first move would make.
class TQuietWalk {
 public:
  explicit TQuietWalk(vcl::TDataSet* ADataSet)
      : FDataSet(ADataSet), FBefore(ADataSet->BeforeScroll), FAfter(ADataSet->AfterScroll) {
    FDataSet->CheckBrowseMode();
    // The post's handlers may free the rows alone: the walk ends before it starts, silently.
    if (!FDataSet) vcl::Abort();
    FDataSet->DisableControls();
    FDataSet->BeforeScroll = {};
    FDataSet->AfterScroll = {};
  }
  ~TQuietWalk() {
    // A handler met on the way (a filter, a calculation) may have freed the dataset with its form.
    if (!FDataSet) return;
    FDataSet->BeforeScroll = FBefore;
    FDataSet->AfterScroll = FAfter;
    // The controls hear the end of the walk; a handler of theirs that frees the dataset ends it with
    // EAbort, which a destructor does not pass on.
    try {
      FDataSet->EnableControls();
    } catch (const vcl::EAbort&) {
    }
  }
  TQuietWalk(const TQuietWalk&) = delete;
  TQuietWalk& operator=(const TQuietWalk&) = delete;

 private:
  vcl::TComponentWatch<vcl::TDataSet> FDataSet;
  vcl::TDataSetNotifyEvent FBefore, FAfter;
};

/// A mass delete's question about a row's delete warning, standing in for a data dataset's own
/// OnValidateDelete while the guard lives; the handler the dataset had (the application's) comes
/// back when it ends, also when the delete raises. Nothing without a data dataset.
class TGridDeleteQuestion {
 public:
  TGridDeleteQuestion(dynsql::TQvDataDataSet* AData, dynsql::TQvDataDataSetValidateEvent AQuestion) : FData(AData) {
    if (!FData) return;
    FOwn = FData->OnValidateDelete;
    FData->OnValidateDelete = AQuestion;
  }
  ~TGridDeleteQuestion() {
    // Rows the form owns go with it when a handler of the delete closes the form: nothing to give back.
    if (FData) FData->OnValidateDelete = FOwn;
  }
  TGridDeleteQuestion(const TGridDeleteQuestion&) = delete;
  TGridDeleteQuestion& operator=(const TGridDeleteQuestion&) = delete;

 private:
  vcl::TComponentWatch<dynsql::TQvDataDataSet> FData;
  dynsql::TQvDataDataSetValidateEvent FOwn;
};

}  // namespace businessui
