// The multi-grid's bookkeeping of rows and marks: the rows on screen with their cached layout and
// image index (TQvActiveRows, asked once per row until the row changes), the marked records as a sorted list of dataset bookmarks searched by binary search
// (TQvMultiGridBookmarkList, so that marks survive scrolling and refreshing), and the order of
// columns in a layout (CompareColumns: layout, then line, then order).
//
//   rows.SetCount(grid->DataRowCount() + 1);
//   Integer layout = rows.Rows(2).Layout();   // data row 2's layout, asked once
//   grid->SelectedRows()->AddItem(ds->GetBookmark());
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "datasets/DB.h"
#include "ui/Graphics.h"
#include "base/Types.h"

namespace businessui {

using vcl::Integer;

class TQvMultiGrid;
class TQvMultiGridCustomColumn;
class TQvActiveRows;

/// One row on screen: its cached layout and image index.
class TQvActiveRow {
 public:
  explicit TQvActiveRow(TQvActiveRows* AOwner) : FActiveRows(AOwner) {}
  /// True when the row changed since it was last painted.
  bool Dirty() const noexcept { return FDirty; }
  /// Setting True also forgets the cached layout and image index.
  void SetDirty(bool AValue) noexcept;
  /// The row's layout: the cached one, else the grid's default layout (when it exists) that the
  /// grid's OnLayoutIndexNeeded may change with the row's record made current. An error of the
  /// event is logged ("GridPaintMsg") and layout 0 taken. Cached.
  Integer Layout();
  /// The integer value of the grid's ImageFieldName for the row's record; cached.
  Integer ImageIndex();
  void ResetLayout() noexcept { FLayout = -1; }
  void ResetImageIndex() noexcept { FImageIndex = -1; }
  /// The row's index among the owner's rows.
  Integer Index() const;

 private:
  friend class TQvActiveRows;
  TQvActiveRows* FActiveRows;
  bool FDirty = true;
  Integer FLayout = -1;
  Integer FImageIndex = -1;
};

/// The rows on screen of a grid (index 0 the top data row).
class TQvActiveRows {
 public:
  explicit TQvActiveRows(TQvMultiGrid* AGrid);
  ~TQvActiveRows();
  TQvActiveRows(const TQvActiveRows&) = delete;
  TQvActiveRows& operator=(const TQvActiveRows&) = delete;

  TQvMultiGrid* Grid() const noexcept { return FGrid; }
  /// The number of rows wanted; a negative value counts as 0; rows beyond it are freed.
  Integer Count() const noexcept { return FCount; }
  void SetCount(Integer AValue);
  /// The row height; a change frees all rows (their layouts are asked again).
  Integer Height() const noexcept { return FHeight; }
  void SetHeight(Integer AValue);
  /// The row at AIndex, made (with those before it) when missing.
  TQvActiveRow& Rows(Integer AIndex);
  /// Whether the row at AIndex is held.
  bool Exists(Integer AIndex) const noexcept { return AIndex >= 0 && AIndex < Held(); }
  Integer Held() const noexcept { return static_cast<Integer>(FRows.size()); }
  /// Frees every row.
  void Clear();
  /// Counts the times rows were freed (Clear, Scroll, a smaller Count): a row held across a step
  /// that runs handlers is still there when the count did not change.
  Integer Generation() const noexcept { return FGeneration; }
  /// Marks every row dirty.
  void Refresh();
  /// The window moved by ACount rows: positive frees the first ACount rows (those below move up),
  /// negative inserts |ACount| rows at the top and cuts the list back to Count. Every row is dirty.
  void Scroll(Integer ACount);

 private:
  friend class TQvActiveRow;
  void Ensure(Integer AIndex);

  TQvMultiGrid* FGrid;
  std::vector<std::unique_ptr<TQvActiveRow>> FRows;
  Integer FCount = 0;
  Integer FHeight = 0;
  Integer FGeneration = 0;
};

/// The marked records of a grid: bookmarks kept sorted by the dataset's CompareBookmarks.
class TQvMultiGridBookmarkList {
 public:
  explicit TQvMultiGridBookmarkList(TQvMultiGrid* AGrid) : FGrid(AGrid) {}

  Integer Count() const noexcept { return static_cast<Integer>(FList.size()); }
  /// The bookmark at AIndex; EListError "List index out of bounds (%d)" outside.
  const vcl::TBookmark& Items(Integer AIndex) const;
  /// A copy of the marks in their order, for a walk whose handlers may change the list.
  std::vector<vcl::TBookmark> Copy() const { return FList; }
  /// Empties the list and invalidates the grid; nothing for an empty list.
  virtual void Clear();
  virtual ~TQvMultiGridBookmarkList() = default;
  /// The grid's link went active or inactive: a change clears the list.
  void SetLinkActive(bool AValue);
  /// Binary search: True when AItem is present; AIndex is its position or the insertion point. The
  /// last search is remembered by value: asking again for equal bytes answers from the cache.
  bool Find(const vcl::TBookmark& AItem, Integer& AIndex);
  /// The position of AItem, -1 when absent.
  Integer IndexOf(const vcl::TBookmark& AItem);
  /// Inserts a non-empty bookmark not yet present at its sorted place.
  void AddItem(const vcl::TBookmark& AItem);
  /// Removes a non-empty bookmark that is present.
  void DeleteItem(const vcl::TBookmark& AItem);
  /// Removes a present non-empty bookmark, else inserts it.
  void InvertItem(const vcl::TBookmark& AItem);
  /// Whether the dataset's current record is marked. core::QvError 5401 "Dataset is closed" while
  /// the grid's link is inactive.
  bool CurrentRowSelected();
  /// Marks or unmarks the current record; the grid's current row is invalidated when it changed.
  void SetCurrentRowSelected(bool AValue);
  /// The dataset's bookmark of its current record; core::QvError 5401 while the link is inactive.
  vcl::TBookmark CurrentBookmark() const;
  /// Deletes every marked record (last first) with the dataset's controls disabled; nothing
  /// without a dataset. A dataset handler that frees the form ends the deleting.
  void Delete();
  /// Drops the marks whose records are gone (the dataset in browse mode first); True when any was
  /// dropped (the grid is then invalidated). False without a dataset.
  bool Refresh();
  /// Marks ABookmarks, which the caller took walking the dataset in its order (so they come sorted):
  /// they are merged in one pass, n log n for n marks instead of one insertion each.
  void AddSorted(std::vector<vcl::TBookmark>&& ABookmarks);
  /// Unmarks every bookmark of ABookmarks in one pass (n log n).
  void RemoveSorted(std::vector<vcl::TBookmark> ABookmarks);

 private:
  void InsertAt(Integer AIndex, const vcl::TBookmark& AItem);
  void RemoveAt(Integer AIndex);
  vcl::TDataSet* DataSet() const;
  Integer Compare(const vcl::TBookmark& A, const vcl::TBookmark& B) const;

  std::vector<vcl::TBookmark> FList;
  TQvMultiGrid* FGrid;
  vcl::TBookmark FCache;
  Integer FCacheIndex = -1;
  bool FCacheFind = false;
  bool FLinkActive = false;
};

/// Orders columns by Layout, then Line, then Order (negative: A before B).
Integer CompareColumns(const TQvMultiGridCustomColumn* A, const TQvMultiGridCustomColumn* B) noexcept;

}  // namespace businessui
