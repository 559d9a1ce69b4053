#include "controls/BookmarkList.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "controls/VclDBGrids.h"

namespace qvcl {

using namespace vcl;

size_t TBookmarkHash::operator()(const TBookmark& B) const noexcept {
  // FNV-1a over the bytes.
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : B) h = (h ^ b) * 1099511628211ull;
  return static_cast<size_t>(h);
}

TBookmarkList::TEnumerator::TEnumerator(const TBookmarkList& AList) : FList(AList) { ++FList.FIterating; }

TBookmarkList::TEnumerator::~TEnumerator() { --FList.FIterating; }

TBookmarkList::TBookmarkList(TQVclCustomDBGrid* AGrid) : FGrid(AGrid) {}

TBookmarkList::~TBookmarkList() {
  try {
    Clear();
  } catch (...) {
    // A change handler that raises while the list goes: nothing is left to report to.
  }
}

void TBookmarkList::CheckNotIterating() const {
  if (FIterating > 0) AssertFailed(u"The set is being enumerated", __FILE__, __LINE__);
}

void TBookmarkList::Changed() {
  // A grid going with its form lets go of its selection untold: the handler would find the form's
  // other controls freed already.
  if (OnChange && !(FGrid && FGrid->Destroying())) OnChange(this);
}

TDataSet* TBookmarkList::DataSet() const {
  return FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
}

void TBookmarkList::InvalidateGrid() {
  if (FGrid) FGrid->Invalidate();
}

void TBookmarkList::InvalidateCurrentRow() {
  if (FGrid) FGrid->InvalidateRow(FGrid->Row());
}

TBookmark TBookmarkList::CurrentRow() const {
  if (!FLinkActive) throw EInvalidGridOperation(u"Cannot perform this operation on a closed dataset");
  return DataSet()->GetBookmark();
}

template <class TMember>
void TBookmarkList::Insert(TMember&& B) {
  CheckNotIterating();
  FList.insert(std::forward<TMember>(B));  // a present member stays; no copy is made for it
  FTempValid = false;
  // The change event comes last: its handler may free the grid, and this list with it.
  if (FUpdates == 0) Changed();
}

void TBookmarkList::Add(const TBookmark& B) { Insert(B); }

void TBookmarkList::Add(TBookmark&& B) { Insert(std::move(B)); }

void TBookmarkList::Reserve(Integer ACount) {
  if (ACount > 0) FList.reserve(static_cast<size_t>(ACount));
}

void TBookmarkList::Remove(const TBookmark& B) {
  CheckNotIterating();
  auto it = FList.find(B);
  if (it == FList.end()) throw EListError(u"List index out of bounds (%d)");
  FList.erase(it);
  FTempValid = false;
  Changed();
}

void TBookmarkList::Clear() {
  if (FList.empty()) return;
  CheckNotIterating();
  FList.clear();
  FTempValid = false;
  if (FUpdates > 0) return;
  InvalidateGrid();
  Changed();
}

void TBookmarkList::EndUpdate() {
  if (FUpdates <= 0) return;
  if (--FUpdates == 0) {
    InvalidateGrid();
    Changed();
  }
}

void TBookmarkList::SetSelected(const TBookmark& B, bool AValue) {
  if (B.empty() || Find(B) == AValue) return;
  if (FUpdates == 0) InvalidateCurrentRow();
  if (AValue) Add(B);
  else Remove(B);
}

bool TBookmarkList::CurrentRowSelected() const { return Find(CurrentRow()); }

void TBookmarkList::SetCurrentRowSelected(bool AValue) {
  const TBookmark b = CurrentRow();
  if (b.empty() || Find(b) == AValue) return;
  InvalidateCurrentRow();
  if (AValue) Add(b);
  else Remove(b);
}

const std::vector<TBookmark>& TBookmarkList::ToArray() const {
  if (!FTempValid) {
    FTempArray.assign(FList.begin(), FList.end());
    FTempValid = true;
  }
  return FTempArray;
}

TBookmark TBookmarkList::SomeOne() const {
  VCL_ASSERT(Count() > 0);
  TEnumerator e(*this);
  return *e.begin();
}

bool TBookmarkList::FindInArray(const TBookmark& AItem, Integer& Index) const {
  const auto& all = ToArray();
  TDataSet* ds = DataSet();
  for (Integer n = 0; n < Count(); ++n) {
    Index = n;
    if (ds ? ds->CompareBookmarks(all[static_cast<size_t>(n)], AItem) == 0 : all[static_cast<size_t>(n)] == AItem)
      return true;
  }
  return false;
}

Integer TBookmarkList::IndexOfInArray(const TBookmark& AItem) const {
  Integer i = -1;
  return FindInArray(AItem, i) ? i : -1;
}

void TBookmarkList::Delete() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  // The dataset's handlers of a deletion, and this list's OnChange as a deleted record leaves it,
  // may close the form, with the grid and this list it owns (and a dataset the form owns): then the
  // selection is gone and the deleting ends.
  const bool watched = FGrid != nullptr;
  const TComponentWatch<TQVclCustomDBGrid> grid(FGrid);
  const TComponentWatch<TDataSet> data(ds);
  const auto gone = [&] { return (watched && !grid) || !data; };
  ds->DisableControls();
  auto enable = TScopeExit([&] {
    if (data) ds->EnableControls();
  });
  const std::vector<TBookmark> snapshot = ToArray();
  for (const TBookmark& b : snapshot) {
    ds->GotoBookmark(b);
    ds->Delete();
    if (gone()) return;
    Remove(b);
    if (gone()) return;
  }
}

bool TBookmarkList::Refresh() {
  bool result = false;
  TDataSet* ds = DataSet();
  if (!ds) return false;
  auto* own = dynamic_cast<IQvOwnGetInvalidBookmaks*>(ds);
  // Posting a pending edit runs the dataset's handlers, which may close the form for good with the
  // grid and this list it owns (and a dataset the form owns): then nothing is left to refresh.
  const bool watched = FGrid != nullptr;
  const TComponentWatch<TQVclCustomDBGrid> grid(FGrid);
  const TComponentWatch<TDataSet> data(ds);
  auto done = TScopeExit([&] {
    if (data) ds->UpdateCursorPos();
    if (result && (!watched || grid)) InvalidateGrid();
  });
  ds->CheckBrowseMode();
  if (watched && !grid) return false;
  if (Count() != 1 && own) {
    const TBookmarkSet invalid = own->GetInvalidBookmarks(*this);
    for (const TBookmark& b : invalid) {
      result = true;
      Remove(b);
      if (watched && !grid) return result;  // OnChange closed the form
    }
  } else {
    const std::vector<TBookmark> snapshot = ToArray();
    for (const TBookmark& b : snapshot)
      if (!ds->BookmarkValid(b)) {
        result = true;
        Remove(b);
        if (watched && !grid) return result;  // OnChange closed the form
      }
  }
  return result;
}

void TBookmarkList::SetLinkActive(bool AValue) {
  FLinkActive = AValue;
  Clear();  // OnChange last: its handler may free the grid, and this list with it
}

void TBookmarkList::SelectBookmark(const TBookmark& B) {
  if (!B.empty() && !Find(B)) Add(B);
}

void TBookmarkList::UnselectBookmark(const TBookmark& B) {
  if (!B.empty() && Find(B)) Remove(B);
}

void TBookmarkList::ToggleBookmark(const TBookmark& B) {
  if (B.empty()) return;
  if (Find(B)) Remove(B);
  else Add(B);
}

void TBookmarkList::AddBookmarks(const TBookmarkList& AList) {
  TEnumerator e(AList);
  for (const TBookmark& b : e) Add(b);
}

}  // namespace qvcl
