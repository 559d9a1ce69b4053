/*
 * Keeps the texts and objects of a string grid in sparse lists, and streams, edits and draws them.
 * A cell is reached in two steps: FData gives the row's list, and that list gives the item at the
 * column. Cell writes go through SetCells or SetObjects, which make the row's list and the two
 * line views when needed, then repaint the cell or note the change for the end of an update. The
 * views hold no text; they turn a position into a cell and call the grid. Sparse lists hold bare
 * pointers: whoever stores an item frees it.
 */
#include "controls/VclStringGrid.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "base/ComponentStreams.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"

namespace qvcl {

using namespace vcl;

namespace {
constexpr Integer MaxInt = std::numeric_limits<Integer>::max();
[[noreturn]] void ListIndexError(Integer AIndex) { throw EListError(Format(u"List index out of bounds (%d)", {AIndex})); }
}  // namespace

// ---- TSparsePointerArray -------------------------------------------------------------------------

TSparsePointerArray::TSparsePointerArray(TSPAQuantum AQuantum)
    : FIndexMask(AQuantum == SPASmall ? 15 : 255),
      FSecShift(AQuantum == SPASmall ? 4 : 8),
      FSectionSize(AQuantum == SPASmall ? 16 : 256) {}

// The last lookup is remembered, a miss included, so reading one index again skips the directory.
// Whatever writes to a slot has to drop that memory, as MakeSlot and ShiftFrom do.
void* TSparsePointerArray::GetAt(Integer AIndex) const {
  if (AIndex == FCachedIndex) return FCachedValue;
  // The upper bits choose the section and the lower bits the slot: with sections of 16, index 35
  // is slot 3 of section 2.
  const auto section = static_cast<Cardinal>(AIndex) >> FSecShift;
  void* result = nullptr;
  if (section < FDir.size() && FDir[section]) result = FDir[section][static_cast<Cardinal>(AIndex) & FIndexMask];
  FCachedIndex = AIndex;
  FCachedValue = result;
  return result;
}

// Returns the address of the slot, making its section (filled with nulls) when there is none. The
// address stays good while the directory grows, because sections are separate blocks. The high
// bound rises here even if the caller then stores null, which PutAt corrects.
void** TSparsePointerArray::MakeSlot(Integer AIndex) {
  const auto section = static_cast<Cardinal>(AIndex) >> FSecShift;
  if (section >= FDir.size()) FDir.resize(section + 1);
  if (!FDir[section]) FDir[section] = std::make_unique<void*[]>(static_cast<size_t>(FSectionSize));
  if (AIndex > FHighBound) FHighBound = AIndex;
  FCachedIndex = -1;
  return &FDir[section][static_cast<Cardinal>(AIndex) & FIndexMask];
}

void TSparsePointerArray::PutAt(Integer AIndex, void* AItem) {
  if (!AItem && !GetAt(AIndex)) return;
  *MakeSlot(AIndex) = AItem;
  // The item cleared may have been the highest one: with items at 3 and 40, clearing 40 brings the
  // bound back to 3.
  if (!AItem) ResetHighBound();
}

Integer TSparsePointerArray::ForAll(const std::function<Integer(Integer, void*)>& AApply) const {
  for (size_t s = 0; s < FDir.size(); ++s) {
    if (!FDir[s]) continue;
    for (Integer slot = 0; slot < FSectionSize; ++slot)
      if (void* item = FDir[s][static_cast<size_t>(slot)])
        if (const Integer r = AApply(static_cast<Integer>(s << FSecShift) + slot, item)) return r;
  }
  return 0;
}

// Works in two passes: the items are lifted out first and put back at their new places afterwards.
// Moving them one by one by +1 in ascending order would overwrite the neighbour that has not moved
// yet.
void TSparsePointerArray::ShiftFrom(Integer AFrom, Integer ADelta) {
  // Only the stored items move: a list holding an item millions of places on (a cell far out in a
  // huge grid) would otherwise step over every empty place in between.
  std::vector<std::pair<Integer, void*>> moved;
  for (size_t s = static_cast<Cardinal>(std::max<Integer>(AFrom, 0)) >> FSecShift; s < FDir.size(); ++s) {
    if (!FDir[s]) continue;
    for (Integer slot = 0; slot < FSectionSize; ++slot) {
      void*& item = FDir[s][static_cast<size_t>(slot)];
      const Integer index = static_cast<Integer>(s << FSecShift) + slot;
      // The first section may begin before AFrom; its earlier slots stay where they are.
      if (!item || index < AFrom) continue;
      moved.emplace_back(index, item);
      item = nullptr;
    }
  }
  if (moved.empty()) return;
  for (const auto& [index, item] : moved) *MakeSlot(index + ADelta) = item;
  FCachedIndex = -1;
  FHighBound = MaxInt;  // found again from what is stored now
  ResetHighBound();
}

Integer TSparsePointerArray::SectionCount() const {
  return static_cast<Integer>(std::count_if(FDir.begin(), FDir.end(), [](const auto& AS) { return AS != nullptr; }));
}

// Takes the last stored index that is not above the present bound, so the bound can only fall
// here. That is why ShiftFrom raises it to MaxInt before the call.
void TSparsePointerArray::ResetHighBound() {
  Integer last = -1;
  const Integer bound = FHighBound;
  ForAll([&](Integer AI, void*) {
    if (AI > bound) return 1;
    last = AI;
    return 0;
  });
  FHighBound = last;
}

// ---- TSparseList ---------------------------------------------------------------------------------

TSparseList::TSparseList(TSPAQuantum AQuantum)
    : FList(std::make_unique<TSparsePointerArray>(AQuantum)), FQuantum(AQuantum) {}

// An index at or past Count is no error: nothing is stored there and the answer is null.
void* TSparseList::Get(Integer AIndex) const {
  if (AIndex < 0) ListIndexError(AIndex);
  return FList->GetAt(AIndex);
}

void TSparseList::Put(Integer AIndex, void* AItem) {
  // An item at the largest index would leave no Count to tell of it.
  if (AIndex < 0 || AIndex == MaxInt) ListIndexError(AIndex);
  FList->PutAt(AIndex, AItem);
  // Count can shrink as well as grow: with items at 4 and 9, putting null at 9 takes it from 10 to
  // 5.
  FCount = FList->HighBound() + 1;
}

// Opens a place at AIndex and fills it. An index past the end extends the list: with Count 3, an
// insertion at 10 gives Count 11. A null item stores nothing but still counts as a place.
void TSparseList::Insert(Integer AIndex, void* AItem) {
  if (AIndex < 0 || AIndex == MaxInt || FCount == MaxInt) ListIndexError(AIndex);
  FList->ShiftFrom(AIndex, 1);
  if (AIndex > FCount) FCount = AIndex;
  FList->PutAt(AIndex, AItem);
  ++FCount;
}

void TSparseList::Delete(Integer AIndex) {
  if (AIndex < 0 || AIndex >= FCount) return;
  // Must be emptied by itself: when no item follows, ShiftFrom finds nothing to move and leaves
  // the slot as it is.
  FList->PutAt(AIndex, nullptr);
  FList->ShiftFrom(AIndex + 1, -1);
  --FCount;
}

// Both items are read before either is written, and Count is then set again by Put.
void TSparseList::Exchange(Integer AIndex1, Integer AIndex2) {
  void* a = Get(AIndex1);
  void* b = Get(AIndex2);
  Put(AIndex1, b);
  Put(AIndex2, a);
}

// ANewIndex is the place after the removal: moving 2 to 5 pulls 3, 4 and 5 down by one and puts
// the item at 5. A source past Count removes nothing, yet an empty place is still opened at the
// target, which keeps the items of a short row in step with the other rows.
void TSparseList::Move(Integer ACurIndex, Integer ANewIndex) {
  if (ACurIndex == ANewIndex) return;
  void* item = Get(ACurIndex);
  Delete(ACurIndex);
  Insert(ANewIndex, item);
}

void TSparseList::Clear() {
  // A new array gives back the sections too; clearing item by item would keep them.
  FList = std::make_unique<TSparsePointerArray>(FQuantum);
  FCount = 0;
}

// ---- TStringSparseList ---------------------------------------------------------------------------

TStringSparseList::TStringSparseList(TSPAQuantum AQuantum) : FList(std::make_unique<TSparseList>(AQuantum)) {}

TStringSparseList::~TStringSparseList() {
  FList->ForAll([](Integer, void* AP) {
    delete static_cast<TStrItem*>(AP);
    return 0;
  });
}

void TStringSparseList::Changed() {
  if (OnChange) OnChange(this);
}

void TStringSparseList::PutNew(Integer Index, std::unique_ptr<TStrItem> AItem) {
  FList->Put(Index, AItem.get());  // may refuse the index
  AItem.release();
}

String TStringSparseList::Get(Integer Index) const {
  auto* item = static_cast<TStrItem*>(FList->Get(Index));
  return item ? item->FString : String();
}

TObject* TStringSparseList::GetObject(Integer Index) const {
  auto* item = static_cast<TStrItem*>(FList->Get(Index));
  return item ? item->FObject : nullptr;
}

// Replaces the text and keeps the object already at Index. The new item copies S before the old
// one is deleted, so S may point into the old text.
void TStringSparseList::Put(Integer Index, StringView S) {
  auto* old = static_cast<TStrItem*>(FList->Get(Index));
  TObject* obj = old ? old->FObject : nullptr;
  // An empty text removes the item only when no object hangs on it; otherwise the item stays for
  // the object's sake.
  if (S.empty() && !obj) FList->Put(Index, nullptr);
  else PutNew(Index, std::make_unique<TStrItem>(TStrItem{obj, String(S)}));
  delete old;
  Changed();
}

void TStringSparseList::PutObject(Integer Index, TObject* AObject) {
  auto* item = static_cast<TStrItem*>(FList->Get(Index));
  if (item) item->FObject = AObject;
  else if (AObject) PutNew(Index, std::make_unique<TStrItem>(TStrItem{AObject, String()}));
  Changed();
}

// Unlike Put, this makes an item even for an empty S, and the items from Index on move up by one.
void TStringSparseList::Insert(Integer Index, StringView S) {
  auto item = std::make_unique<TStrItem>(TStrItem{nullptr, String(S)});
  FList->Insert(Index, item.get());  // may refuse the index
  item.release();
  Changed();
}

void TStringSparseList::Delete(Integer Index) {
  if (Index < 0 || Index >= FList->Count()) return;
  delete static_cast<TStrItem*>(FList->Get(Index));
  FList->Delete(Index);
  Changed();
}

void TStringSparseList::Exchange(Integer Index1, Integer Index2) { FList->Exchange(Index1, Index2); }

void TStringSparseList::Clear() {
  FList->ForAll([](Integer, void* AP) {
    delete static_cast<TStrItem*>(AP);
    return 0;
  });
  FList->Clear();
  Changed();
}

// The number of items goes out before them, hence two walks. Count would not do, as it includes
// empty places: items at 0 and 7 make two items but a Count of 8.
void TStringSparseList::WriteData(TWriter& W) const {
  Integer n = 0;
  FList->ForAll([&](Integer, void*) {
    ++n;
    return 0;
  });
  W.WriteInteger(n);
  FList->ForAll([&](Integer AI, void* AP) {
    W.WriteInteger(AI);
    W.WriteString(static_cast<TStrItem*>(AP)->FString);
    return 0;
  });
}

// Meant for an empty list: with ascending indexes each insertion lands past the end and moves
// nothing. Reading indexes 2 and 5 takes Count to 3 and then to 6.
void TStringSparseList::ReadData(TReader& R, Integer ALimit) {
  const Integer n = R.ReadInteger();
  R.CheckCount(n, 4);  // an index and a text take two bytes each at least
  Integer last = -1;
  for (Integer k = 0; k < n; ++k) {
    const Integer i = R.ReadInteger();
    // written in ascending order; anything else would shift the items already read
    if (i <= last || i >= ALimit) throw EReadError(u"Invalid property value");
    last = i;
    const String s = R.ReadString();
    InsertObject(i, s, nullptr);
  }
}

// ---- TStringGridStrings --------------------------------------------------------------------------

TGridCoord TStringGridStrings::CellOf(Integer Index) const {
  // A view numbered 3 is row 2, with Index as the column; a view numbered -3 is column 2, with
  // Index as the row.
  if (FIndex > 0) return {Index, FIndex - 1};
  return {-FIndex - 1, Index};
}

String TStringGridStrings::Get(Integer Index) const {
  if (FIndex == 0) return {};
  const TGridCoord c = CellOf(Index);
  return FGrid->Cells(c.X, c.Y);
}

Integer TStringGridStrings::GetCount() const {
  if (FIndex > 0) return FGrid->ColCount();
  if (FIndex < 0) return FGrid->RowCount();
  return 0;
}

TObject* TStringGridStrings::GetObject(Integer Index) const {
  if (FIndex == 0) return nullptr;
  const TGridCoord c = CellOf(Index);
  return FGrid->Objects(c.X, c.Y);
}

void TStringGridStrings::Put(Integer Index, StringView S) {
  const TGridCoord c = CellOf(Index);
  FGrid->SetCells(c.X, c.Y, S);
}

void TStringGridStrings::PutObject(Integer Index, TObject* AObject) {
  const TGridCoord c = CellOf(Index);
  FGrid->SetObjects(c.X, c.Y, AObject);
}

Integer TStringGridStrings::Add(StringView S) {
  for (Integer i = 0; i < GetCount(); ++i)
    if (Get(i).empty()) {
      // An empty text would leave the position free and the next Add would take it again; the
      // blank marks it as used.
      Put(i, S.empty() ? StringView(u" ") : S);
      return i;
    }
  return -1;
}

void TStringGridStrings::Assign(const TStrings& Source) {
  // The grid gathers the changes and repaints once at the end. The scope guard ends the update
  // even when a write raises.
  BeginUpdate();
  auto end = TScopeExit([this] { EndUpdate(); });
  const Integer n = std::min(Source.Count(), GetCount());
  for (Integer i = 0; i < n; ++i) {
    Put(i, Source.Strings(i));
    PutObject(i, Source.Objects(i));
  }
}

void TStringGridStrings::Clear() {
  if (FIndex > 0) {
    const Integer row = FIndex - 1;
    if (!FGrid->HasRowData(row)) return;
    // The columns are noted first and cleared afterwards, because SetCells takes items out of the
    // very list that ForAll walks.
    std::vector<Integer> stored;
    static_cast<TStringSparseList*>(FGrid->FData->Get(row))->List().ForAll([&](Integer AI, void*) {
      stored.push_back(AI);
      return 0;
    });
    for (Integer col : stored) {
      // The object goes first: as long as it is there, an empty text would keep the item.
      FGrid->SetObjects(col, row, nullptr);
      FGrid->SetCells(col, row, u"");
    }
  } else if (FIndex < 0) {
    // Only rows with a list of cells hold anything: the others stay without one, or a column of a
    // grid of millions of rows would make a list for every row.
    const Integer col = -FIndex - 1, rows = GetCount();
    std::vector<Integer> stored;
    FGrid->FData->ForAll([&](Integer ARow, void* AP) {
      if (ARow >= rows) return 1;
      // Asks for the item rather than the text, so that a cell holding only an object is cleared
      // too.
      if (static_cast<TStringSparseList*>(AP)->List().Get(col)) stored.push_back(ARow);
      return 0;
    });
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
      PutObject(*it, nullptr);
      Put(*it, u"");
    }
  }
}

void TStringGridStrings::Delete(Integer) { throw EInvalidOperation(u"Cannot insert or delete rows from grid"); }

void TStringGridStrings::Insert(Integer, StringView) {
  throw EInvalidOperation(u"Cannot insert or delete rows from grid");
}

void TStringGridStrings::SetUpdateState(bool Updating) { FGrid->SetUpdateState(Updating); }

// ---- TQVclStringGrid -----------------------------------------------------------------------------

TQVclStringGrid::TQVclStringGrid(TComponent* AOwner)
    : TQVclDrawGrid(AOwner),
      FData(std::make_unique<TSparseList>(RowCount() > 256 ? SPALarge : SPASmall)),
      FRows(std::make_unique<TSparseList>(RowCount() > 256 ? SPALarge : SPASmall)),
      FCols(std::make_unique<TSparseList>(ColCount() > 512 ? SPALarge : SPASmall)) {
  // Runs once, when the first grid is made. The rules serve every instance: the grid being
  // streamed arrives as AInstance and the lambdas bind to it.
  static const bool registered = [] {
    TStreamingRules rules;
    rules.DefineProperties = [](TObject& AInstance, TFiler& AFiler) {
      auto& grid = static_cast<TQVclStringGrid&>(AInstance);
      AFiler.DefineProperty(
          u"Cells", [&grid](TReader& R) { grid.ReadCells(R); }, [&grid](TWriter& W) { grid.WriteCells(W); },
          grid.HasCellTexts());
    };
    RegisterStreaming(TQVclStringGrid::StaticClass(), std::move(rules));
    return true;
  }();
  (void)registered;
}

// The inner walk answers 1 at the first text, which stops the outer walk as well. Cells holding
// only an object do not count, since objects are not streamed.
bool TQVclStringGrid::HasCellTexts() const {
  return FData->ForAll([](Integer, void* AP) {
    auto* cells = static_cast<TStringSparseList*>(AP);
    return cells->List().ForAll([cells](Integer ACol, void*) { return cells->Strings(ACol).empty() ? 0 : 1; });
  }) != 0;
}

void TQVclStringGrid::WriteCells(TWriter& W) const {
  W.WriteListBegin();
  FData->ForAll([&W](Integer ARow, void* AP) {
    W.WriteInteger(ARow);
    static_cast<TStringSparseList*>(AP)->WriteData(W);
    return 0;
  });
  W.WriteListEnd();
}

void TQVclStringGrid::ReadCells(TReader& R) {
  R.ReadListBegin();
  Integer last = -1;
  while (!R.EndOfList()) {
    const Integer row = R.ReadInteger();
    if (row <= last || row >= RowCount()) throw EReadError(u"Invalid property value");
    last = row;
    // The whole row is read into a list of its own first, so a bad index raises before any cell of
    // that row is set; rows read earlier stay. SetCells then does the usual work of making views
    // and repainting.
    TStringSparseList cells(SPASmall);
    cells.ReadData(R, ColCount());
    cells.List().ForAll([&](Integer ACol, void*) {
      SetCells(ACol, row, cells.Strings(ACol));
      return 0;
    });
  }
  R.ReadListEnd();
}

// The three lists free only their own structure, so each content is deleted here under the type it
// was stored as.
TQVclStringGrid::~TQVclStringGrid() {
  FRows->ForAll([](Integer, void* AP) {
    delete static_cast<TStringGridStrings*>(AP);
    return 0;
  });
  FCols->ForAll([](Integer, void* AP) {
    delete static_cast<TStringGridStrings*>(AP);
    return 0;
  });
  FData->ForAll([](Integer, void* AP) {
    delete static_cast<TStringSparseList*>(AP);
    return 0;
  });
}

String TQVclStringGrid::Cells(Integer ACol, Integer ARow) const {
  auto* row = static_cast<TStringSparseList*>(FData->Get(ARow));
  return row ? row->Get(ACol) : String();
}

TObject* TQVclStringGrid::Objects(Integer ACol, Integer ARow) const {
  auto* row = static_cast<TStringSparseList*>(FData->Get(ARow));
  return row ? row->GetObject(ACol) : nullptr;
}

// The section size follows the column count at the moment the row is first written, and that row
// keeps it when the count changes later.
TStringSparseList* TQVclStringGrid::EnsureRow(Integer ARow) {
  auto* row = static_cast<TStringSparseList*>(FData->Get(ARow));
  if (!row) {
    auto made = std::make_unique<TStringSparseList>(ColCount() > 512 ? SPALarge : SPASmall);
    FData->Put(ARow, made.get());  // may refuse the row
    row = made.release();
  }
  return row;
}

void TQVclStringGrid::SetCells(Integer ACol, Integer ARow, StringView AValue) {
  EnsureRow(ARow)->Put(ACol, AValue);
  // Cols and Rows are called for what they make: a written cell always leaves both of its line
  // views in place.
  Cols(ACol);
  Rows(ARow);
  Update(ACol, ARow);
}

void TQVclStringGrid::SetObjects(Integer ACol, Integer ARow, TObject* AValue) {
  EnsureRow(ARow)->PutObject(ACol, AValue);
  Cols(ACol);
  Rows(ARow);
  Update(ACol, ARow);
}

TStringGridStrings* TQVclStringGrid::Rows(Integer AIndex) {
  auto* v = static_cast<TStringGridStrings*>(FRows->Get(AIndex));
  if (!v) {
    if (AIndex == MaxInt) ListIndexError(AIndex);  // the view's number is the row's plus one
    auto made = std::make_unique<TStringGridStrings>(this, AIndex + 1);
    FRows->Put(AIndex, made.get());
    v = made.release();
  }
  return v;
}

// Column views count down from -1, which leaves 0 for no line. No check for the largest index is
// needed before the sum, because -MaxInt - 1 still fits.
TStringGridStrings* TQVclStringGrid::Cols(Integer AIndex) {
  auto* v = static_cast<TStringGridStrings*>(FCols->Get(AIndex));
  if (!v) {
    auto made = std::make_unique<TStringGridStrings>(this, -AIndex - 1);
    FCols->Put(AIndex, made.get());
    v = made.release();
  }
  return v;
}

void TQVclStringGrid::Update(Integer ACol, Integer ARow) {
  // During an update only the fact of a change is kept; SetUpdateState repaints the whole grid
  // when the update ends.
  if (FUpdating || IsUpdating()) FNeedsUpdating = true;
  else InvalidateOneCell(ACol, ARow);
  // The open editor shows the old text when its own cell changes from outside. FEditUpdate is
  // above 0 while the change comes from the editor itself, which then must not be refilled.
  if (ACol == Col() && ARow == Row() && FEditUpdate == 0) RequestEditorRefill();
}

void TQVclStringGrid::SetUpdateState(bool AUpdating) {
  FUpdating = AUpdating;
  // If IsUpdating still holds, the note of a change is kept and nothing is painted yet.
  if (!AUpdating && !IsUpdating() && FNeedsUpdating) {
    InvalidateWholeGrid();
    FNeedsUpdating = false;
  }
}

String TQVclStringGrid::GetEditText(Integer ACol, Integer ARow) {
  String value = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TQVclStringGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  {
    // A counter and not a flag, so nested calls work; the guard lowers it even if SetCells raises,
    // or the editor would never be refilled again.
    ++FEditUpdate;
    auto lower = TScopeExit([this] { --FEditUpdate; });
    if (Value != Cells(ACol, ARow)) SetCells(ACol, ARow, Value);
  }
  TQVclDrawGrid::SetEditText(ACol, ARow, Value);
}

// Cells are keyed by column inside each row's list, so every row makes the same move. The column
// views stay put: they hold a number, and column 3 simply shows what has arrived there.
void TQVclStringGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  FData->ForAll([&](Integer, void* AP) {
    static_cast<TStringSparseList*>(AP)->Move(FromIndex, ToIndex);
    return 0;
  });
  InvalidateWholeGrid();
  TQVclDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TQVclStringGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  // Only the pointers to the rows' lists move; the cells go along untouched.
  FData->Move(FromIndex, ToIndex);
  InvalidateWholeGrid();
  TQVclDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TQVclStringGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  if (!DefaultDrawing()) {
    TQVclDrawGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  TRect r = ARect;
  r.Inflate(-1, -1);
  if (r.IsEmpty()) return;
  TCanvas& c = *Canvas();
  const String s = Cells(ACol, ARow);
  const Integer w = c.TextWidth(s);
  Integer x;
  // With r from 0 to 60 and a text 20 wide, right alignment starts at 35, centring at 20 and left
  // alignment at 5.
  switch (CellAlignments(ACol, ARow)) {
    case taRightJustify: x = r.Right - w - 5; break;
    case taCenter: x = r.Left + (r.Width() - w) / 2; break;
    default: x = r.Left + 5; break;
  }
  // A right-aligned or centred text wider than the cell starts where a left-aligned one does and is
  // cut at the right: the user reads its beginning.
  if (x < r.Left) x = r.Left + 5;
  // A handler replaces the drawing of the text and gets the rectangle already made one pixel
  // smaller on every side.
  if (OnDrawCell) {
    OnDrawCell(this, ACol, ARow, r, AState);
    return;
  }
  c.Brush()->SetStyle(bsClear);
  // An empty text is centred by the height of "Wg", so that there is always a line height to
  // reckon with.
  c.TextRect(r, x, r.Top + (r.Height() - c.TextHeight(s.empty() ? StringView(u"Wg") : StringView(s))) / 2, s);
  c.Brush()->SetStyle(bsSolid);
}

}  // namespace qvcl
