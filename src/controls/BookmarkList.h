// The multi-row selection of a data grid: a hash set of dataset bookmarks (byte arrays, equal when
// their bytes are), with a change event that BeginUpdate/EndUpdate batch, a cached array of the
// members, and a dataset interface that reports the invalid ones of a large selection at once.
//
//   grid->SelectedRows()->SetCurrentRowSelected(true);
//   for (const vcl::TBookmark& b : grid->SelectedRows()->ToArray()) use(b);
//
// The set refuses changes while an enumerator over it is alive (EAssertionFailed), so code that
// changes the list while walking it walks a snapshot (ToArray). Main thread only.
#pragma once

#include <unordered_set>
#include <vector>

#include "base/Events.h"
#include "base/Interface.h"
#include "datasets/DB.h"

namespace qvcl {

using vcl::Integer;

class TQVclCustomDBGrid;
class TBookmarkList;

/// Hashes a bookmark by its bytes.
struct TBookmarkHash {
  size_t operator()(const vcl::TBookmark& B) const noexcept;
};
using TBookmarkSet = std::unordered_set<vcl::TBookmark, TBookmarkHash>;

/// A dataset that can name the bookmarks of a selection that no longer identify a record, in one call.
struct IQvOwnGetInvalidBookmaks : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{96653049-167E-490F-91D0-62D2AB38A3F9}");
  /// The bookmarks of AList that identify no record any more; AList is not changed.
  virtual TBookmarkSet GetInvalidBookmarks(TBookmarkList& AList) = 0;
};

class TBookmarkList : public vcl::TObject {
  VCL_CLASS(TBookmarkList, vcl::TObject)
 public:
  /// Walks the members; while one lives, the list refuses changes.
  class TEnumerator {
   public:
    explicit TEnumerator(const TBookmarkList& AList);
    ~TEnumerator();
    TEnumerator(const TEnumerator&) = delete;
    TEnumerator& operator=(const TEnumerator&) = delete;
    TBookmarkSet::const_iterator begin() const { return FList.FList.begin(); }
    TBookmarkSet::const_iterator end() const { return FList.FList.end(); }

   private:
    const TBookmarkList& FList;
  };

  /// An empty list of AGrid (not owned).
  explicit TBookmarkList(TQVclCustomDBGrid* AGrid);
  /// Clears (with its notifications).
  ~TBookmarkList() override;

  /// Adds ABookmark (a present one stays); OnChange outside updates; no repaint.
  void Add(const vcl::TBookmark& ABookmark);
  /// The same, taking ABookmark's bytes over.
  void Add(vcl::TBookmark&& ABookmark);
  /// Makes room for ACount members at once (no rehashing while as many are added).
  void Reserve(Integer ACount);
  /// Removes a present bookmark; raises EListError "List index out of bounds (%d)" for an absent one.
  /// OnChange also inside updates.
  void Remove(const vcl::TBookmark& ABookmark);
  /// Empties the list: outside updates the grid repaints and OnChange runs; nothing for an empty list.
  void Clear();
  bool Find(const vcl::TBookmark& ABookmark) const { return FList.count(ABookmark) != 0; }
  bool Contains(const vcl::TBookmark& ABookmark) const { return Find(ABookmark); }
  Integer Count() const noexcept { return static_cast<Integer>(FList.size()); }
  bool Selected(const vcl::TBookmark& ABookmark) const { return Find(ABookmark); }
  /// Selects or unselects; nothing for an empty bookmark or an unchanged membership; outside updates
  /// the grid repaints its current row.
  void SetSelected(const vcl::TBookmark& ABookmark, bool AValue);
  /// Whether the grid's current record is selected. Raises EInvalidGridOperation "Cannot perform this
  /// operation on a closed dataset" while the grid's link is inactive.
  bool CurrentRowSelected() const;
  /// Selects or unselects the current record; the grid repaints its current row.
  void SetCurrentRowSelected(bool AValue);
  /// The members as an array, cached until the next change.
  const std::vector<vcl::TBookmark>& ToArray() const;
  /// One member; EAssertionFailed for an empty list.
  vcl::TBookmark SomeOne() const;
  const TBookmarkSet& List() const noexcept { return FList; }
  /// The position of a bookmark equal to AItem by the dataset's comparison in ToArray; Index ends at
  /// Count - 1 when there is none (untouched for an empty list).
  bool FindInArray(const vcl::TBookmark& AItem, Integer& Index) const;
  Integer IndexOfInArray(const vcl::TBookmark& AItem) const;
  /// Deletes every selected record from the dataset (controls disabled meanwhile).
  void Delete();
  /// Drops bookmarks that no longer identify a record; true when any was dropped (the grid repaints).
  bool Refresh();
  void BeginUpdate() noexcept { ++FUpdates; }
  /// The last one raises OnChange and repaints the grid, even when nothing changed.
  void EndUpdate();
  /// For the grid: clears and records whether its link is active.
  void SetLinkActive(bool AValue);
  bool LinkActive() const noexcept { return FLinkActive; }
  TQVclCustomDBGrid* Grid() const noexcept { return FGrid; }

  vcl::TNotifyEvent OnChange;

  // The helper operations.
  /// Adds a non-empty bookmark that is not present.
  void SelectBookmark(const vcl::TBookmark& ABookmark);
  /// Removes a non-empty bookmark that is present.
  void UnselectBookmark(const vcl::TBookmark& ABookmark);
  void ToggleBookmark(const vcl::TBookmark& ABookmark);
  /// Adds every bookmark of AList (raises when AList is this list: it is being walked).
  void AddBookmarks(const TBookmarkList& AList);

 private:
  template <class TMember>
  void Insert(TMember&& ABookmark);
  vcl::TBookmark CurrentRow() const;
  vcl::TDataSet* DataSet() const;
  void CheckNotIterating() const;
  void Changed();
  void InvalidateGrid();
  void InvalidateCurrentRow();

  TBookmarkSet FList;
  mutable std::vector<vcl::TBookmark> FTempArray;
  mutable bool FTempValid = false;
  mutable Integer FIterating = 0;
  TQVclCustomDBGrid* FGrid;
  bool FLinkActive = false;
  Integer FUpdates = 0;
};

}  // namespace qvcl
