// The multi-grid's marking by identifiers: the items of a data dataset marked and unmarked through
// its collection (identifiers sorted once, binary search, the marks merged in one pass) without
// moving the dataset, the walk of any other dataset, and the marks read back as items, identifiers
// or bookmarks.
#include <algorithm>
#include <unordered_set>

#include "base/Contnrs.h"
#include "base/ScopeGuard.h"
#include "businessui/GridItemIDs.h"
#include "businessui/GridShared.h"
#include "businessui/GridWaitWindow.h"
#include "businessui/QvMultiGrid.h"
#include "core/Params.h"
#include "dynsql/QvDataDataSet.h"
#include "runtime/QRLToken.h"

namespace businessui {

using namespace vcl;

// A closed dataset, one without a collection and one of another class all give null, which the
// item-based methods below take as nothing to work on.
dynsql::TQvDataDataSet* TQvMultiGrid::DataDataSet() const {
  auto* data = dynamic_cast<dynsql::TQvDataDataSet*>(DataSet());
  return data && data->Active() && data->Collection() ? data : nullptr;
}

business::TQvDataItem* TQvMultiGrid::ItemOfBookmark(const TBookmark& ABookmark) const {
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (!data || ABookmark.empty()) return nullptr;
  business::TQvDataItem* item = nullptr;
  try {
    data->Collection()->GetDataItemByBookmark(ABookmark, item);
  } catch (const Exception&) {
    return nullptr;  // a mark whose item is gone
  }
  return item;
}

namespace {

/// Counts the marks a marking step leaves while it collects its bookmarks: a bookmark not marked
/// yet adds one when marking (ADelta +1), a marked one takes one away when unmarking (ADelta -1).
class TMarkCounter {
 public:
  TMarkCounter(TQvMultiGridBookmarkList& AMarks, Integer ADelta)
      : FMarks(AMarks), FCount(AMarks.Count()), FDelta(ADelta) {}
  void Take(const TBookmark& ABookmark) {
    Integer at = 0;
    // Find answers true for a marked row. Marking (+1) counts when it is false, unmarking (-1)
    // when it is true: with 5 marks, taking one marked and one unmarked row gives 6 when marking
    // and 4 when unmarking.
    if (FMarks.Find(ABookmark, at) == (FDelta < 0)) FCount += FDelta;
  }
  Integer Count() const noexcept { return FCount; }

 private:
  TQvMultiGridBookmarkList& FMarks;
  Integer FCount;
  Integer FDelta;
};

/// The bookmarks of the items asked for: AIDs (see businessui::FindListedItems), or AParams when
/// given, each compared by its data type (businessui::FindParameterItems); the wait window shows
/// the number of marks there will be, every 100 found.
std::vector<TBookmark> ListedBookmarks(business::IQvCustomDataCollection* AItems, const std::vector<String>& AIDs,
                                       core::TQvParameters* AParams, TGridWaitWindow& AWait, const char16_t* AProgress,
                                       TMarkCounter& ACounter) {
  std::vector<TBookmark> found;
  found.reserve(AParams ? static_cast<size_t>(AParams->Count()) : AIDs.size());
  const auto take = [&](Integer, business::TQvDataItem* AItem) {
    found.push_back(AItem->AsDataBookmark());
    ACounter.Take(found.back());
    AWait.Progress(static_cast<Integer>(found.size() - 1), AProgress, ACounter.Count());
  };
  if (AParams) FindParameterItems(AItems, AParams, take);
  else FindListedItems(AItems, AIDs, take);
  return found;
}

std::vector<String> ParamValues(core::TQvParameters* AParams) {
  std::vector<String> out;
  out.reserve(static_cast<size_t>(AParams->Count()));
  for (Integer i = 0; i < AParams->Count(); ++i) out.push_back(AParams->GetParam(i)->AsString());
  return out;
}

}  // namespace

// A null AParams marks all rows, while an empty set marks none and returns 0, whatever the number
// of marks. The values go along as strings too, since a filtered dataset is walked with them
// instead of the typed parameters.
Integer TQvMultiGrid::SelectRows(core::TQvParameters* AParams) {
  if (AParams && AParams->Count() == 0) return 0;
  return SelectRowsByIDs(AParams ? ParamValues(AParams) : std::vector<String>{}, !AParams, AParams);
}

Integer TQvMultiGrid::SelectRows(const String& ARows) {
  std::vector<String> ids;
  String rest = ARows, piece;
  while (!rest.empty()) {
    qrl::QRLToken::GetToken(rest, u";", piece, false);
    // A blank piece ends the reading even if more text follows; the pieces before it are kept
    // untrimmed.
    if (Trim(piece).empty()) break;
    ids.push_back(piece);
  }
  return SelectRowsByIDs(ids, false);
}

// Returns the number of marks in the grid afterwards, not the number added. Without a filter the
// rows come from the collection and the dataset's cursor is left alone; ATyped, when given, takes
// the place of AIDs.
Integer TQvMultiGrid::SelectRowsByIDs(const std::vector<String>& AIDs, bool AAll, core::TQvParameters* ATyped) {
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (!data) return 0;
  // An empty list must not go to the walk, which takes it as no restriction and would mark each
  // record. It falls through instead and adds nothing.
  if (data->OnFilterRecord && (AAll || !AIDs.empty())) {
    // Only the records the filter lets through may be marked: the dataset is walked.
    return WalkAndMark(hsAll, AAll ? nullptr : &AIDs, !ATyped);
  }
  BeginSelectedRowsChange();
  {
    // The wait window is declared later and so goes first; then the change ends, also when an
    // exception leaves the block. The repaint comes after both.
    TScopeExit end([&] { EndSelectedRowsChange(); });
    TGridWaitWindow wait(SMarkCaption, SMarkText);
    business::IQvCustomDataCollection* items = data->Collection();
    TMarkCounter marks(*FBookmarks, +1);
    std::vector<TBookmark> found;
    if (AAll) {
      const Integer n = items->GetCount();
      found.reserve(static_cast<size_t>(n));
      for (Integer i = 0; i < n; ++i) {
        found.push_back(items->GetItem(i)->AsDataBookmark());
        marks.Take(found.back());
        wait.Progress(i, SMarkProgress, marks.Count());
      }
    } else {
      found = ListedBookmarks(items, AIDs, ATyped, wait, SMarkProgress, marks);
    }
    const Integer before = FBookmarks->Count();
    FBookmarks->AddSorted(std::move(found));
    if (FBookmarks->Count() != before) ++FSelectedRowsChangeCounter;
  }
  RepaintGrid();
  UpdateInfoPanel();
  return FBookmarks->Count();
}

// A null AParams clears all marks; an empty set changes nothing and returns 0. Rows are looked up
// in the collection even when the dataset has a filter.
Integer TQvMultiGrid::UnSelectRows(core::TQvParameters* AParams) {
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (!data || (AParams && AParams->Count() == 0)) return 0;
  BeginSelectedRowsChange();
  {
    TScopeExit end([&] { EndSelectedRowsChange(); });
    if (!AParams) {
      if (FBookmarks->Count() > 0) ++FSelectedRowsChangeCounter;
      FBookmarks->Clear();
    } else {
      TGridWaitWindow wait(SUnmarkCaption, SUnmarkText);
      TMarkCounter marks(*FBookmarks, -1);
      std::vector<TBookmark> found = ListedBookmarks(data->Collection(), {}, AParams, wait, SUnmarkProgress, marks);
      const Integer before = FBookmarks->Count();
      FBookmarks->RemoveSorted(std::move(found));
      if (FBookmarks->Count() != before) ++FSelectedRowsChangeCounter;
    }
  }
  RepaintGrid();
  UpdateInfoPanel();
  return FBookmarks->Count();
}

// Unlike in SelectRows, an empty parameter set counts as none given, and the walk runs without a
// list.
Integer TQvMultiGrid::SelectRowsInCommonDataSet(TQvHowToSelectCommonDataSet AHow, core::TQvParameters* AParams) {
  if (!AParams || AParams->Count() == 0) return WalkAndMark(AHow, nullptr);
  const std::vector<String> ids = ParamValues(AParams);
  return WalkAndMark(AHow, &ids);
}

// Visits the records the dataset delivers, so its filter is respected, and gathers the changes
// before touching the marks: an exception during the walk leaves them as they were. Returns the
// count afterwards, or 0 with no open dataset.
Integer TQvMultiGrid::WalkAndMark(TQvHowToSelectCommonDataSet AHow, const std::vector<String>* AIDs, bool AIgnoreCase) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return 0;
  {
    // These three are undone in reverse order: the quiet walk ends first, then the wait window
    // goes, and the marks change closes last, before the repaint.
    const TMarksChange<TQvMultiGrid> change(this);
    TGridWaitWindow wait(SMarkCaption, SMarkText);
    const TQuietWalk quiet(ds);
    dynsql::TQvDataDataSet* data = DataDataSet();
    const bool useList = data && AIDs && !AIDs->empty();
    std::vector<String> listed;
    // Holds views into the strings of AIDs, not copies, so that vector must stay unchanged until
    // the walk is over.
    std::unordered_set<StringView, TIDNoCaseHash, TIDNoCaseEqual> listedNoCase;
    if (useList && AIgnoreCase) {
      listedNoCase.reserve(AIDs->size());
      for (const String& id : *AIDs) listedNoCase.insert(StringView(id));
    } else if (useList) {
      listed = *AIDs;
      // The binary search in isListed needs sorted input; the caller's vector is const, hence the
      // copy.
      std::sort(listed.begin(), listed.end());
    }
    const auto isListed = [&](const String& AID) {
      return AIgnoreCase ? listedNoCase.count(StringView(AID)) > 0 : std::binary_search(listed.begin(), listed.end(), AID);
    };
    const TBookmark saved = ds->GetBookmark();
    std::vector<TBookmark> add, remove;
    Integer n = 0, marks = FBookmarks->Count();
    for (ds->First(); !ds->Eof(); ds->Next()) {
      TBookmark b = ds->GetBookmark();
      Integer at = 0;
      const bool marked = FBookmarks->Find(b, at);
      // Inverting takes no notice of AIDs. With 8 records, 3 of them marked, remove gets 3, add
      // gets 5, and marks ends at 5.
      if (AHow == hsInverse) {
        marks += marked ? -1 : 1;
        (marked ? remove : add).push_back(std::move(b));
      } else if (!useList || [&] {
                   business::TQvDataItem* item = data->CurrentItem();
                   return item && isListed(item->GetID());
                 }()) {
        if (!marked) ++marks;
        add.push_back(std::move(b));
      }
      // The number of marks after every hundredth record.
      if (++n % 100 == 0) wait.Progress(0, SMarkProgress, marks);
    }
    // Back to the record current before the walk; with no bookmark, or one no longer valid, the
    // cursor stays where the walk ended.
    if (!saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
    const Integer before = FBookmarks->Count();
    if (!remove.empty()) FBookmarks->RemoveSorted(std::move(remove));
    FBookmarks->AddSorted(std::move(add));
    // Inverting can swap the marks and keep their number: with 2 of 4 records marked, the other 2
    // are marked afterwards. The count alone would miss that, so an inversion is always taken as a
    // change.
    if (FBookmarks->Count() != before || AHow == hsInverse) ++FSelectedRowsChangeCounter;
  }
  RepaintGrid();
  UpdateInfoPanel();
  return FBookmarks->Count();
}

// Null for an index out of range, and also for a mark in range whose item cannot be found.
business::TQvDataItem* TQvMultiGrid::GetSelectedDataItem(Integer AIndex) {
  if (AIndex < 0 || AIndex >= FBookmarks->Count()) return nullptr;
  return ItemOfBookmark(FBookmarks->Items(AIndex));
}

std::vector<TBookmark> TQvMultiGrid::FillListFromSelectedRows(bool AUseRowSelect) {
  std::vector<TBookmark> out;
  if (!DataDataSet()) return out;
  if (FBookmarks->Count() == 0) {
    if (AUseRowSelect && !DataSet()->IsEmpty()) out.push_back(DataSet()->GetBookmark());
    return out;
  }
  out.reserve(static_cast<size_t>(FBookmarks->Count()));
  for (Integer i = 0; i < FBookmarks->Count(); ++i) out.push_back(FBookmarks->Items(i));
  return out;
}

void TQvMultiGrid::FillListFromSelectedRows(business::IQvDataItemList* AList, bool AUseRowSelect) {
  if (!AList) throw EAssertionFailed(String(u"FillListFromSelectedRows: no list"));
  AList->Clear();
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (!data) return;
  if (FBookmarks->Count() == 0) {
    if (business::TQvDataItem* item = AUseRowSelect ? data->CurrentItem() : nullptr) AList->Add(item);
    return;
  }
  // Marks whose items are gone are skipped, so the list may end up shorter than the number of
  // marks.
  for (Integer i = 0; i < FBookmarks->Count(); ++i)
    if (business::TQvDataItem* item = ItemOfBookmark(FBookmarks->Items(i))) AList->Add(item);
}

void TQvMultiGrid::FillListFromSelectedRows(TList* AList, bool AUseRowSelect) {
  if (!AList) throw EAssertionFailed(String(u"FillListFromSelectedRows: no list"));
  const IPtr<business::IQvDataItemList> items = business::CFxDataItemListFactory::New();
  FillListFromSelectedRows(items.get(), AUseRowSelect);
  CopyItemPointers(items.get(), AList);
}

void TQvMultiGrid::FillListFromSelectedRows(TStrings* AList, bool AUseRowSelect) {
  if (!AList) throw EAssertionFailed(String(u"FillListFromSelectedRows: no list"));
  const IPtr<business::IQvDataItemList> items = business::CFxDataItemListFactory::New();
  FillListFromSelectedRows(items.get(), AUseRowSelect);
  // Cleared only once the items are gathered, so an exception before that leaves the caller's
  // strings as they were.
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i)->GetID());
}

void TQvMultiGrid::FillSortedListFromSelectedRows(business::IQvDataItemList* AList) {
  if (!AList) throw EAssertionFailed(String(u"FillSortedListFromSelectedRows: no list"));
  AList->Clear();
  dynsql::TQvDataDataSet* data = DataDataSet();
  if (!data) return;
  const Integer marks = FBookmarks->Count();
  // With no marks the current item is taken without asking, as this method has no AUseRowSelect.
  if (marks == 0) {
    if (business::TQvDataItem* item = data->CurrentItem()) AList->Add(item);
    return;
  }
  // The collection's order: each item is looked up among the sorted marks (O(log n)).
  business::IQvCustomDataCollection* collection = data->Collection();
  Integer at = 0;
  // Stops once as many items as marks are found: with 3 marks at positions 0, 4 and 9, the tenth
  // item ends the loop, however long the collection. A mark without an item means a pass to the
  // end.
  for (Integer i = 0; i < collection->GetCount() && AList->GetCount() < marks; ++i) {
    business::TQvDataItem* item = collection->GetItem(i);
    if (item && FBookmarks->Find(item->AsDataBookmark(), at)) AList->Add(item);
  }
}

void TQvMultiGrid::FillSortedListFromSelectedRows(TList* AList) {
  if (!AList) throw EAssertionFailed(String(u"FillSortedListFromSelectedRows: no list"));
  const IPtr<business::IQvDataItemList> items = business::CFxDataItemListFactory::New();
  FillSortedListFromSelectedRows(items.get());
  CopyItemPointers(items.get(), AList);
}

// AList gets bare pointers and does not own the items, so its entries are good only while the
// items live.
void TQvMultiGrid::CopyItemPointers(business::IQvDataItemList* AItems, TList* AList) {
  AList->Clear();
  for (Integer i = 0; i < AItems->GetCount(); ++i) AList->Add(AItems->GetItem(i));
}

}  // namespace businessui
