#include "businessui/QvMultiGridRows.h"

#include <algorithm>

#include "businessui/GridShared.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "core/QvError.h"
#include "runtime/QvLogs.h"
#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"

namespace businessui {

using namespace vcl;

namespace {

/// Runs AProc with the grid link's active record on ARow when the link is active (restored after);
/// answers whether the grid is still there: a handler AProc runs may close the form for good, and the
/// link goes with the grid.
template <class F>
bool MgAtRecord(TQvMultiGrid* AGrid, Integer ARow, F&& AProc) {
  TDataLink* link = AGrid->DataLink();
  if (!link->Active() || ARow >= link->RecordCount()) return Survives(AGrid, [&] { AProc(false); });
  const Integer saved = link->ActiveRecord();
  if (saved != ARow) link->SetActiveRecord(ARow);
  const TComponentWatch<TQvMultiGrid> grid(AGrid);
  TScopeExit restore([&] {
    if (grid && link->Active() && link->ActiveRecord() != saved) link->SetActiveRecord(saved);
  });
  AProc(true);
  return static_cast<bool>(grid);
}

}  // namespace

// ---- TQvActiveRow ---------------------------------------------------------------------------------

void TQvActiveRow::SetDirty(bool AValue) noexcept {
  FDirty = AValue;
  if (AValue) {
    FLayout = -1;
    FImageIndex = -1;
  }
}

Integer TQvActiveRow::Index() const {
  const auto& rows = FActiveRows->FRows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].get() == this) return static_cast<Integer>(i);
  return -1;
}

Integer TQvActiveRow::Layout() {
  if (FLayout >= 0) return FLayout;
  TQvMultiGrid* grid = FActiveRows->Grid();
  FLayout = grid->DefaultLayout() < grid->LayoutCount() ? grid->DefaultLayout() : -1;
  if (grid->OnLayoutIndexNeeded) {
    // The handler may close the form for good, and this row goes with the grid: it is written to
    // only once the grid is known to be there. It may also change the columns or the rows' size,
    // and the grid then drops its rows, this one among them: the answer is given, not kept.
    Integer layout = FLayout;
    TQvActiveRows* rows = FActiveRows;
    const Integer generation = rows->Generation();
    const bool kept = MgAtRecord(grid, Index(), [&](bool) {
      try {
        grid->OnLayoutIndexNeeded(grid, layout);
      } catch (const std::exception& E) {
        // A failing event must not stop the painting: the row shows layout 0 and the error is logged.
        if (qrl::GridPaintMsg) qrl::GridPaintMsg->WriteException(u"OnLayoutIndexNeeded", E, qrl::logError);
        layout = 0;
      }
    });
    if (!kept) return -1;
    if (rows->Generation() != generation)
      return layout >= 0 && layout < grid->LayoutCount() ? layout : grid->LayoutCount() > 0 ? 0 : -1;
    FLayout = layout;
  }
  if (FLayout >= grid->LayoutCount() || FLayout < 0) FLayout = grid->LayoutCount() > 0 ? 0 : -1;
  return FLayout;
}

Integer TQvActiveRow::ImageIndex() {
  if (FImageIndex >= 0) return FImageIndex;
  TQvMultiGrid* grid = FActiveRows->Grid();
  FImageIndex = 0;
  MgAtRecord(grid, Index(), [&](bool AActive) {
    if (!AActive) return;
    if (TDataSet* ds = grid->DataLink()->DataSet())
      if (TField* f = ds->FindField(grid->ImageFieldName()); f && !f->IsNull()) FImageIndex = f->AsInteger();
  });
  return FImageIndex;
}

// ---- TQvActiveRows --------------------------------------------------------------------------------

TQvActiveRows::TQvActiveRows(TQvMultiGrid* AGrid) : FGrid(AGrid) {}

TQvActiveRows::~TQvActiveRows() { Clear(); }

void TQvActiveRows::SetCount(Integer AValue) {
  if (AValue < 0) AValue = 0;
  if (AValue == FCount) return;
  FCount = AValue;
  if (Held() > FCount) ++FGeneration;
  while (Held() > FCount) FRows.pop_back();
}

void TQvActiveRows::SetHeight(Integer AValue) {
  if (AValue == FHeight) return;
  Clear();
  FHeight = AValue;
}

void TQvActiveRows::Ensure(Integer AIndex) {
  while (Held() <= AIndex) FRows.push_back(std::make_unique<TQvActiveRow>(this));
}

TQvActiveRow& TQvActiveRows::Rows(Integer AIndex) {
  Ensure(AIndex);
  return *FRows[static_cast<size_t>(AIndex)];
}

void TQvActiveRows::Clear() {
  ++FGeneration;
  while (!FRows.empty()) FRows.pop_back();
}

void TQvActiveRows::Refresh() {
  for (auto& row : FRows) row->SetDirty(true);
}

void TQvActiveRows::Scroll(Integer ACount) {
  ++FGeneration;
  if (ACount > 0) {
    const size_t n = std::min(static_cast<size_t>(ACount), FRows.size());
    FRows.erase(FRows.begin(), FRows.begin() + static_cast<std::ptrdiff_t>(n));
  } else if (ACount < 0) {
    for (Integer i = 0; i < -ACount; ++i) FRows.insert(FRows.begin(), std::make_unique<TQvActiveRow>(this));
    while (Held() > FCount) FRows.pop_back();
  }
  Refresh();
}

// ---- TQvMultiGridBookmarkList ---------------------------------------------------------------------

TDataSet* TQvMultiGridBookmarkList::DataSet() const { return FGrid->DataLink()->DataSet(); }

Integer TQvMultiGridBookmarkList::Compare(const TBookmark& A, const TBookmark& B) const {
  return DataSet()->CompareBookmarks(A, B);
}

const TBookmark& TQvMultiGridBookmarkList::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
  return FList[static_cast<size_t>(AIndex)];
}

void TQvMultiGridBookmarkList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  FCacheIndex = -1;
  FGrid->Invalidate();
}

void TQvMultiGridBookmarkList::SetLinkActive(bool AValue) {
  if (AValue == FLinkActive) return;
  Clear();
  FLinkActive = AValue;
}

bool TQvMultiGridBookmarkList::Find(const TBookmark& AItem, Integer& AIndex) {
  // The cache holds the bookmark's bytes, not its address: a bookmark freed and another made in its
  // place must not answer for the old one.
  if (FCacheIndex >= 0 && AItem == FCache) {
    AIndex = FCacheIndex;
    return FCacheFind;
  }
  Integer low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const Integer middle = (low + high) / 2;
    const Integer c = Compare(FList[static_cast<size_t>(middle)], AItem);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        found = true;
        low = middle;
      }
    }
  }
  AIndex = low;
  FCache = AItem;
  FCacheIndex = low;
  FCacheFind = found;
  return found;
}

Integer TQvMultiGridBookmarkList::IndexOf(const TBookmark& AItem) {
  Integer index = -1;
  return Find(AItem, index) ? index : -1;
}

void TQvMultiGridBookmarkList::InsertAt(Integer AIndex, const TBookmark& AItem) {
  if (AIndex < 0 || AIndex > Count()) throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
  FList.insert(FList.begin() + AIndex, AItem);
  FCacheIndex = -1;
}

void TQvMultiGridBookmarkList::RemoveAt(Integer AIndex) {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
  FList.erase(FList.begin() + AIndex);
  FCacheIndex = -1;
}

void TQvMultiGridBookmarkList::AddItem(const TBookmark& AItem) {
  Integer index = 0;
  if (!AItem.empty() && !Find(AItem, index)) InsertAt(index, AItem);
}

void TQvMultiGridBookmarkList::DeleteItem(const TBookmark& AItem) {
  Integer index = 0;
  if (!AItem.empty() && Find(AItem, index)) RemoveAt(index);
}

void TQvMultiGridBookmarkList::InvertItem(const TBookmark& AItem) {
  Integer index = 0;
  if (AItem.empty()) return;
  if (Find(AItem, index)) RemoveAt(index);
  else InsertAt(index, AItem);
}

TBookmark TQvMultiGridBookmarkList::CurrentBookmark() const {
  if (!FGrid->DataLink()->Active()) throw core::QvError(5401, u"Dataset is closed", core::esSerious);
  return DataSet()->GetBookmark();
}

bool TQvMultiGridBookmarkList::CurrentRowSelected() { return IndexOf(CurrentBookmark()) >= 0; }

void TQvMultiGridBookmarkList::SetCurrentRowSelected(bool AValue) {
  const TBookmark current = CurrentBookmark();
  if (current.empty()) return;
  Integer index = 0;
  if (Find(current, index) == AValue) return;
  if (AValue) InsertAt(index, current);
  else RemoveAt(index);
  FGrid->InvalidateRow(FGrid->VisualRow(FGrid->RowIndex()));
}

void TQvMultiGridBookmarkList::Delete() {
  TDataSet* ds = DataSet();
  if (!ds) return;  // a grid without a dataset has nothing marked
  // The dataset may go with the form its handlers close: it is enabled again only when it is there.
  const TComponentWatch<TDataSet> data(ds);
  ds->DisableControls();
  TScopeExit enable([&] {
    if (data) ds->EnableControls();
  });
  for (Integer i = Count() - 1; i >= 0; --i) {
    // The dataset's handlers (AfterScroll, AfterDelete) may close the form for good, with the grid
    // and this list: then no further record is deleted.
    // They may also free the rows alone: the marks not reached then stay.
    const TBookmark mark = FList[static_cast<size_t>(i)];
    if (!Survives(FGrid, [&] { ds->GotoBookmark(mark); }) || !data) return;
    // A marked record the dataset's filter hides now cannot be reached: it is kept, with its mark.
    if (!GridStandsOn(*ds, mark)) continue;
    if (!Survives(FGrid, [&] { ds->Delete(); }) || !data) return;
    // The delete's handlers may have changed the marks (rows closed leave none): the mark is sought.
    if (Integer at = 0; Find(mark, at)) RemoveAt(at);
    i = std::min(i, Count());
  }
}

bool TQvMultiGridBookmarkList::Refresh() {
  TDataSet* ds = DataSet();
  if (!ds) return false;  // a grid without a dataset has nothing marked
  // Posting a pending edit runs the dataset's handlers, which may close the form, with this list, or
  // free the rows alone.
  const TComponentWatch<TDataSet> rows(ds);
  if (!Survives(FGrid, [&] { ds->CheckBrowseMode(); }) || !rows) return false;
  bool removed = false;
  for (Integer i = Count() - 1; i >= 0; --i)
    if (!ds->BookmarkValid(FList[static_cast<size_t>(i)])) {
      RemoveAt(i);
      removed = true;
    }
  if (removed) FGrid->Invalidate();
  return removed;
}

void TQvMultiGridBookmarkList::AddSorted(std::vector<TBookmark>&& ABookmarks) {
  std::erase_if(ABookmarks, [](const TBookmark& AB) { return AB.empty(); });
  auto less = [this](const TBookmark& A, const TBookmark& B) { return Compare(A, B) < 0; };
  if (!std::is_sorted(ABookmarks.begin(), ABookmarks.end(), less)) std::sort(ABookmarks.begin(), ABookmarks.end(), less);
  std::vector<TBookmark> merged;
  merged.reserve(FList.size() + ABookmarks.size());
  std::merge(std::make_move_iterator(FList.begin()), std::make_move_iterator(FList.end()),
             std::make_move_iterator(ABookmarks.begin()), std::make_move_iterator(ABookmarks.end()),
             std::back_inserter(merged), less);
  merged.erase(std::unique(merged.begin(), merged.end(),
                           [this](const TBookmark& A, const TBookmark& B) { return Compare(A, B) == 0; }),
               merged.end());
  FList = std::move(merged);
  FCacheIndex = -1;
}

void TQvMultiGridBookmarkList::RemoveSorted(std::vector<TBookmark> ABookmarks) {
  auto less = [this](const TBookmark& A, const TBookmark& B) { return Compare(A, B) < 0; };
  std::sort(ABookmarks.begin(), ABookmarks.end(), less);
  std::vector<TBookmark> kept;
  kept.reserve(FList.size());
  std::set_difference(std::make_move_iterator(FList.begin()), std::make_move_iterator(FList.end()), ABookmarks.begin(),
                      ABookmarks.end(), std::back_inserter(kept), less);
  FList = std::move(kept);
  FCacheIndex = -1;
}

// ---- column order ---------------------------------------------------------------------------------

Integer CompareColumns(const TQvMultiGridCustomColumn* A, const TQvMultiGridCustomColumn* B) noexcept {
  // Compared, not subtracted: numbers far apart (a negative order beside a large one) must not
  // overflow into the opposite sign.
  const auto sign = [](Integer AX, Integer AY) -> Integer { return (AX > AY) - (AX < AY); };
  if (A->Layout() != B->Layout()) return sign(A->Layout(), B->Layout());
  if (A->Line() != B->Line()) return sign(A->Line(), B->Line());
  return sign(A->Order(), B->Order());
}

}  // namespace businessui
