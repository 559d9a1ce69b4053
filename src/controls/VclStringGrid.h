// The string grid and the sparse structures that keep its cells: a two-level sparse pointer array
// (a directory of fixed-size sections), a sparse list over it, and a string list whose items exist
// only where a string or an object is stored. A grid with many rows and columns costs memory only
// for the cells that hold something.
//
//   auto* grid = new qvcl::TQVclStringGrid(form);
//   grid->SetCells(1, 2, u"Kč 100");
//   grid->Rows(0)->Assign(titles);          // a row view: position i is cell (i, 0)
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Classes.h"
#include "base/Streams.h"
#include "controls/VclGrids.h"

namespace qvcl {

enum TSPAQuantum { SPASmall, SPALarge };

/// A sparse array of pointers: index I lives in section I >> shift, slot I & mask; sections are made
/// on the first write into them and kept while the array lives. It never owns the items.
class TSparsePointerArray : public vcl::TObject {
  VCL_CLASS(TSparsePointerArray, vcl::TObject)
 public:
  explicit TSparsePointerArray(TSPAQuantum AQuantum);
  /// The item at AIndex; null when nothing is stored (a negative index included).
  void* GetAt(Integer AIndex) const;
  /// Stores AItem; a null item where nothing is stored makes no section.
  void PutAt(Integer AIndex, void* AItem);
  /// Calls AApply(index, item) for every stored item in ascending order; stops at the first non-zero
  /// answer, which it returns; 0 when all were visited.
  Integer ForAll(const std::function<Integer(Integer, void*)>& AApply) const;
  /// The highest index holding an item; -1 when none.
  Integer HighBound() const noexcept { return FHighBound; }
  Integer SectionSize() const noexcept { return FSectionSize; }
  /// Entries of the section directory.
  Integer DirectorySize() const noexcept { return static_cast<Integer>(FDir.size()); }
  /// Sections made so far.
  Integer SectionCount() const;
  void ResetHighBound();
  /// Moves every stored item at AFrom and beyond by ADelta (1 or -1) places; the place an item
  /// leaves is emptied. Costs the stored items and the directory, not the distance they span.
  void ShiftFrom(Integer AFrom, Integer ADelta);

 private:
  void** MakeSlot(Integer AIndex);
  std::vector<std::unique_ptr<void*[]>> FDir;
  vcl::Word FIndexMask, FSecShift;
  Integer FHighBound = -1;
  Integer FSectionSize;
  mutable Integer FCachedIndex = -1;
  mutable void* FCachedValue = nullptr;
};

/// A list of pointers with a count over a sparse pointer array. Owns no items.
class TSparseList : public vcl::TObject {
  VCL_CLASS(TSparseList, vcl::TObject)
 public:
  explicit TSparseList(TSPAQuantum AQuantum);
  Integer Count() const noexcept { return FCount; }
  /// Raise EListError "List index out of bounds (<i>)" for a negative index.
  void* Get(Integer AIndex) const;
  /// Count then follows the last stored item.
  void Put(Integer AIndex, void* AItem);
  void Insert(Integer AIndex, void* AItem);
  /// Ignored outside 0..Count-1.
  void Delete(Integer AIndex);
  void Exchange(Integer AIndex1, Integer AIndex2);
  void Move(Integer ACurIndex, Integer ANewIndex);
  /// Empties the list (items are not freed).
  void Clear();
  Integer ForAll(const std::function<Integer(Integer, void*)>& AApply) const { return FList->ForAll(AApply); }
  const TSparsePointerArray& Array() const noexcept { return *FList; }

 private:
  std::unique_ptr<TSparsePointerArray> FList;
  Integer FCount = 0;
  TSPAQuantum FQuantum;
};

/// A string list whose positions hold an item only where a string or an object is stored.
class TStringSparseList : public vcl::TStrings {
  VCL_CLASS(TStringSparseList, vcl::TStrings)
 public:
  explicit TStringSparseList(TSPAQuantum AQuantum);
  ~TStringSparseList() override;
  String Get(Integer Index) const override;
  Integer GetCount() const override { return FList->Count(); }
  vcl::TObject* GetObject(Integer Index) const override;
  /// An empty string without an object leaves no item.
  void Put(Integer Index, StringView S) override;
  void PutObject(Integer Index, vcl::TObject* AObject) override;
  void Insert(Integer Index, StringView S) override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  void Clear() override;
  const TSparseList& List() const noexcept { return *FList; }
  /// The stored form: the number of items, then index and text of each, ascending; no objects.
  void WriteData(vcl::TWriter& AWriter) const;
  /// Reads the stored form and inserts each text at its index. Indexes must ascend and stay below
  /// ALimit (by default MaxExtents, the largest grid), else EReadError "Invalid property value".
  void ReadData(vcl::TReader& AReader, Integer ALimit = MaxExtents);

  vcl::TNotifyEvent OnChange;

 private:
  struct TStrItem {
    vcl::TObject* FObject = nullptr;
    String FString;
  };
  void Changed();
  /// Stores a new item at Index, freeing it when the index is refused.
  void PutNew(Integer Index, std::unique_ptr<TStrItem> AItem);
  std::unique_ptr<TSparseList> FList;
};

class TQVclStringGrid;

/// A row (or column) of a string grid as a string list: position i is a cell of that line.
class TStringGridStrings : public vcl::TStrings {
  VCL_CLASS(TStringGridStrings, vcl::TStrings)
 public:
  /// AIndex: row + 1 for a row view, -(column + 1) for a column view, 0 for no line.
  TStringGridStrings(TQVclStringGrid* AGrid, Integer AIndex) : FGrid(AGrid), FIndex(AIndex) {}
  String Get(Integer Index) const override;
  Integer GetCount() const override;
  vcl::TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, StringView S) override;
  void PutObject(Integer Index, vcl::TObject* AObject) override;
  /// Fills the first empty position (a blank for an empty S); -1 when every position holds text.
  Integer Add(StringView S) override;
  /// Copies the strings and objects of the positions both have.
  void Assign(const vcl::TStrings& Source) override;
  void Clear() override;
  /// Raise EInvalidOperation "Cannot insert or delete rows from grid".
  void Delete(Integer Index) override;
  void Insert(Integer Index, StringView S) override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  TGridCoord CellOf(Integer Index) const;
  TQVclStringGrid* FGrid;
  Integer FIndex;
};

class TQVclStringGrid : public TQVclDrawGrid {
  VCL_CLASS(TQVclStringGrid, TQVclDrawGrid)
 public:
  explicit TQVclStringGrid(vcl::TComponent* AOwner = nullptr);
  ~TQVclStringGrid() override;

  /// The text of a cell; "" for a row never written (nothing is made).
  String Cells(Integer ACol, Integer ARow) const;
  void SetCells(Integer ACol, Integer ARow, StringView AValue);
  vcl::TObject* Objects(Integer ACol, Integer ARow) const;
  void SetObjects(Integer ACol, Integer ARow, vcl::TObject* AValue);
  /// The row view (made on first use and kept); it does not make the row's list.
  TStringGridStrings* Rows(Integer AIndex);
  void SetRows(Integer AIndex, const vcl::TStrings& AValue) { Rows(AIndex)->Assign(AValue); }
  TStringGridStrings* Cols(Integer AIndex);
  void SetCols(Integer AIndex, const vcl::TStrings& AValue) { Cols(AIndex)->Assign(AValue); }
  /// Whether row ARow has a list of cells.
  bool HasRowData(Integer ARow) const { return FData->Get(ARow) != nullptr; }
  /// The stored property "Cells" of a component stream: a list of, per row with a cell list in
  /// ascending order, the row's index and its list's stored form (TStringSparseList::WriteData).
  void WriteCells(vcl::TWriter& AWriter) const;
  /// Reads the form of WriteCells into the cells (after the counts were read): a row outside
  /// RowCount, a cell outside ColCount or indexes out of order raise EReadError "Invalid property
  /// value".
  void ReadCells(vcl::TReader& AReader);
  /// Whether any cell holds a text (the "Cells" property is then written).
  bool HasCellTexts() const;

 protected:
  friend class TStringGridStrings;
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void RowMoved(Integer FromIndex, Integer ToIndex) override;

 private:
  TStringSparseList* EnsureRow(Integer ARow);
  void Update(Integer ACol, Integer ARow);
  void SetUpdateState(bool AUpdating);

  bool FUpdating = false;
  bool FNeedsUpdating = false;
  Integer FEditUpdate = 0;
  std::unique_ptr<TSparseList> FData;  // TStringSparseList* per row, owned
  std::unique_ptr<TSparseList> FRows;  // TStringGridStrings* per row, owned
  std::unique_ptr<TSparseList> FCols;  // TStringGridStrings* per column, owned
};

}  // namespace qvcl
