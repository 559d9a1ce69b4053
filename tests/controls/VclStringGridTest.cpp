// The sparse structures and the string grid: sections made only where written, the list's count
// rules, the string list's stored form, row and column views, and update batching.
#include "controls/VclStringGrid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/ComponentStreams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "controls/CellInk.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace {

using namespace qvcl;
using vcl::Integer;

TEST(SparsePointerArray, SectionsAreMadeOnlyWhereWritten) {
  TSparsePointerArray a(SPASmall);
  EXPECT_EQ(a.HighBound(), -1);
  EXPECT_EQ(a.GetAt(0), nullptr);
  a.PutAt(5, nullptr);
  EXPECT_EQ(a.DirectorySize(), 0) << "a null where nothing is stored allocates nothing";
  int item = 0;
  a.PutAt(1000, &item);
  EXPECT_EQ(a.DirectorySize(), 63);
  EXPECT_EQ(a.SectionCount(), 1);
  EXPECT_EQ(a.GetAt(1000), &item);
  EXPECT_EQ(a.GetAt(-1), nullptr);
  a.PutAt(1000, nullptr);
  EXPECT_EQ(a.HighBound(), -1);
  EXPECT_EQ(a.SectionCount(), 1) << "sections stay";
  TSparsePointerArray large(SPALarge);
  large.PutAt(1000, &item);
  EXPECT_EQ(large.DirectorySize(), 4);
  EXPECT_EQ(large.SectionSize(), 256);
}

TEST(SparseList, CountFollowsInsertsAndTheLastItem) {
  TSparseList l(SPASmall);
  int a = 0, b = 0;
  l.Insert(10, &a);
  EXPECT_EQ(l.Count(), 11);
  l.Insert(0, &b);
  EXPECT_EQ(l.Count(), 12);
  EXPECT_EQ(l.Get(11), &a);
  l.Delete(l.Count());  // ignored
  EXPECT_EQ(l.Count(), 12);
  l.Put(11, nullptr);
  EXPECT_EQ(l.Count(), 1) << "Put: the count follows the last stored item";
  try {
    l.Get(-1);
    FAIL();
  } catch (const vcl::EListError& e) {
    EXPECT_EQ(std::string(e.what()), "List index out of bounds (-1)");
  }
}

// The largest index leaves no count to tell of an item there: a write at it, or an insert that
// would push the count past it, is refused with the list error, and the list and the grid stay as
// they were.
TEST(SparseList, AnItemAtTheLargestIndexIsRefusedAndTheListStaysAsItWas) {
  constexpr Integer kLargest = std::numeric_limits<Integer>::max();
  int a = 0;
  struct TCase {
    const char* What;
    void (*Act)(TSparseList&, int*);
    Integer CountAfter;
  };
  const TCase cases[] = {
      {"Put at the largest index", [](TSparseList& AL, int* AP) { AL.Put(kLargest, AP); }, 1},
      {"Insert at the largest index", [](TSparseList& AL, int* AP) { AL.Insert(kLargest, AP); }, 1},
      {"Insert into a list that is full",
       [](TSparseList& AL, int* AP) {
         AL.Insert(kLargest - 1, AP);
         AL.Insert(kLargest - 1, AP);
       },
       kLargest},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSparseList l(SPALarge);  // a small directory for the largest indexes
    l.Put(0, &a);
    EXPECT_THROW(c.Act(l, &a), vcl::EListError);
    EXPECT_EQ(l.Count(), c.CountAfter);
    EXPECT_EQ(l.Get(0), &a);
  }
  TQVclStringGrid grid(nullptr);
  EXPECT_THROW(grid.SetCells(kLargest, 0, u"x"), vcl::EListError);
  EXPECT_THROW(grid.SetCells(0, kLargest, u"x"), vcl::EListError);
  EXPECT_THROW(grid.Rows(kLargest), vcl::EListError);
  grid.SetCells(1, 1, u"y");
  EXPECT_EQ(grid.Cells(1, 1), u"y");
  EXPECT_EQ(grid.Cells(0, kLargest), u"");
}

TEST(StringSparseList, EmptyCellsKeepNoItemsAndTheStoredFormRoundTrips) {
  TStringSparseList s(SPASmall);
  s.Put(3, u"a");
  s.Put(700, u"b");
  s.Put(5, u"");
  EXPECT_EQ(s.List().Array().GetAt(5), nullptr);
  vcl::TObject obj;
  s.PutObject(6, &obj);
  s.Put(6, u"");
  EXPECT_NE(s.List().Array().GetAt(6), nullptr) << "an object keeps its item";
  s.PutObject(6, nullptr);
  s.Put(6, u"");
  vcl::TMemoryStream stream;
  {
    vcl::TWriter w(stream, 1024);
    s.WriteData(w);
    w.FlushBuffer();
  }
  stream.SetPosition(0);
  {
    vcl::TReader r(stream, 1024);
    EXPECT_EQ(r.ReadInteger(), 2);
    EXPECT_EQ(r.ReadInteger(), 3);
    EXPECT_EQ(r.ReadString(), u"a");
    EXPECT_EQ(r.ReadInteger(), 700);
    EXPECT_EQ(r.ReadString(), u"b");
  }
  stream.SetPosition(0);
  TStringSparseList back(SPASmall);
  {
    vcl::TReader r(stream, 1024);
    back.ReadData(r);
  }
  EXPECT_EQ(back.Get(3), u"a");
  EXPECT_EQ(back.Get(700), u"b");
}

/// The string grid with its column move opened to the tests.
class TOpenStringGrid : public TQVclStringGrid {
 public:
  using TQVclStringGrid::TQVclStringGrid;
  using TQVclCustomGrid::RelocateGridColumn;
};

class StringGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 416, 339);
    FGrid = new TOpenStringGrid(FOrm);
    FGrid->SetBounds(0, 0, 340, 130);
    FGrid->SetParent(FOrm);
    FOrm->Show();
    vcl::Application()->ProcessMessages();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    vcl::Application()->ProcessMessages();
  }
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TOpenStringGrid* FGrid = nullptr;
};

TEST_F(StringGridTest, CellsAndViews) {
  EXPECT_EQ(FGrid->Cells(2, 3), u"");
  EXPECT_FALSE(FGrid->HasRowData(3)) << "reading creates nothing";
  FGrid->Rows(3);
  EXPECT_FALSE(FGrid->HasRowData(3)) << "a view does not make the row's list";
  FGrid->SetCells(2, 3, u"x");
  EXPECT_EQ(FGrid->Rows(3)->Strings(2), u"x");
  EXPECT_EQ(FGrid->Cols(2)->Strings(3), u"x");
  EXPECT_EQ(FGrid->Rows(3)->Count(), FGrid->ColCount());
  EXPECT_EQ(FGrid->Rows(3)->Add(u""), 0) << "an empty cell takes a blank";
  EXPECT_EQ(FGrid->Cells(0, 3), u" ");
  for (Integer c = 0; c < FGrid->ColCount(); ++c) FGrid->SetCells(c, 1, u"full");
  EXPECT_EQ(FGrid->Rows(1)->Add(u"more"), -1);
  EXPECT_THROW(FGrid->Rows(1)->Insert(0, u"y"), vcl::EInvalidOperation);
  EXPECT_THROW(FGrid->Cols(1)->Delete(0), vcl::EInvalidOperation);
  vcl::TStringList src;
  src.Add(u"p");
  src.Add(u"q");
  FGrid->SetRows(4, src);
  EXPECT_EQ(FGrid->Cells(1, 4), u"q");
  FGrid->Rows(4)->Clear();
  EXPECT_EQ(FGrid->Cells(1, 4), u"");
}

// A right-aligned or centred text wider than its cell is painted from the cell's start, as a
// left-aligned one, and cut at the right: the user reads its beginning. A text that fits keeps its
// place at the right, or in the middle.
TEST_F(StringGridTest, ATextWiderThanItsCellShowsItsStartWhateverItsAlignment) {
  FGrid->SetFocus();
  FGrid->SetRow(3);  // the painted cell is neither current nor selected
  auto painted = [&](vcl::StringView AText, TAlignment AAlignment) {
    FGrid->SetCells(1, 1, vcl::String(AText));
    FGrid->SetColAlignments(1, AAlignment);
    FGrid->Repaint();
    const vcl::TRect r = FGrid->CellRect(1, 1);
    return cellink::InkAcross(FWs, FGrid->Handle(), r, FWs.PixelAt(FGrid->Handle(), {r.Left + 1, r.Top + 1}));
  };
  struct TCase {
    const char16_t* Text;
    bool Fits;
  };
  for (const TCase& c : {TCase{u"Začátek dlouhého textu, který se do buňky nevejde", false}, TCase{u"ab", true}}) {
    SCOPED_TRACE(vcl::StringToUtf8(c.Text));
    const std::string left = painted(c.Text, taLeftJustify);
    const std::string centre = painted(c.Text, taCenter);
    const std::string right = painted(c.Text, taRightJustify);
    ASSERT_NE(left.find('#'), std::string::npos) << "the text shows";
    if (c.Fits) {
      EXPECT_GT(centre.find('#'), left.find('#')) << "in the middle";
      EXPECT_GT(right.find('#'), centre.find('#')) << "at the right edge";
    } else {
      EXPECT_EQ(centre, left) << "centred: painted from the cell's start, cut at the right";
      EXPECT_EQ(right, left) << "right-aligned: painted from the cell's start, cut at the right";
    }
  }
}

// Grid lines as wide as a pen can be: the paint ends, the lines covering the window.
TEST_F(StringGridTest, LinesOfTheWidestPenPaintTheWindowAndEnd) {
  FGrid->Repaint();
  const vcl::TRect first = FGrid->CellRect(1, 1);
  const vcl::TColorRef cell = FWs.PixelAt(FGrid->Handle(), {first.Left + 1, first.Top + 1});
  const vcl::TPoint centre{FGrid->ClientWidth() / 2, FGrid->ClientHeight() / 2};
  for (const Integer width : {1000, std::numeric_limits<Integer>::max()}) {
    SCOPED_TRACE(width);
    FGrid->SetGridLineWidth(width);
    FGrid->Repaint();
    EXPECT_NE(FWs.PixelAt(FGrid->Handle(), centre), cell) << "the lines cover the window";
  }
}

// Clearing a column empties its cells, texts and objects, in the rows that hold something; a row
// that holds nothing stays without a list of cells, so a grid of a million rows clears a column in
// the time and memory its few cells take.
TEST_F(StringGridTest, ClearingAColumnTouchesOnlyTheRowsThatHoldSomething) {
  constexpr Integer kRows = 1000000;
  FGrid->SetRowCount(kRows);
  vcl::TObject tag;
  FGrid->SetCells(1, 5, u"x");
  FGrid->SetObjects(1, kRows - 1, &tag);
  FGrid->SetCells(2, 5, u"kept");
  FGrid->Cols(1)->Clear();
  EXPECT_EQ(FGrid->Cells(1, 5), u"");
  EXPECT_EQ(FGrid->Objects(1, kRows - 1), nullptr);
  EXPECT_EQ(FGrid->Cells(2, 5), u"kept");
  EXPECT_FALSE(FGrid->HasRowData(6));
  EXPECT_FALSE(FGrid->HasRowData(kRows / 2));
}

TEST_F(StringGridTest, MovingColumnsShiftsTheCells) {
  FGrid->SetCells(1, 1, u"one");
  FGrid->SetCells(3, 1, u"three");
  FGrid->SetOptions(FGrid->Options() | goColMoving);
  FGrid->RelocateGridColumn(1, 3);  // as a drag of its title does
  EXPECT_EQ(FGrid->Cells(3, 1), u"one");
  EXPECT_EQ(FGrid->Cells(2, 1), u"three");
}

// A column dragged by its title in a huge grid, with a cell far out along the row: the cells shift
// at once, in the time their few stored items take, and the far cell keeps its place (the drag
// used to step over every empty place up to it, twice).
TEST_F(StringGridTest, AColumnDraggedInAHugeGridWithAFarCellShiftsTheCellsAtOnce) {
  constexpr Integer kFar = Integer{1} << 27;
  FGrid->SetOptions(FGrid->Options() | goColMoving);
  FGrid->SetColCount(std::numeric_limits<Integer>::max());
  FGrid->SetCells(1, 1, u"moved");
  FGrid->SetCells(3, 1, u"third");
  FGrid->SetCells(kFar, 1, u"far");
  vcl::Application()->ProcessMessages();
  // Pressed on the title of column 1, released over the second half of column 2.
  const vcl::TRect from = FGrid->CellRect(1, 0), to = FGrid->CellRect(2, 0);
  const vcl::TPoint drop{to.Left + to.Width() * 3 / 4, 5};
  const auto start = std::chrono::steady_clock::now();
  FWs.MouseDown(FGrid->Handle(), {(from.Left + from.Right) / 2, 5});
  FWs.MouseMove(FGrid->Handle(), drop, vcl::ssLeft);
  FWs.MouseUp(FGrid->Handle(), drop);
  vcl::Application()->ProcessMessages();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 3) << "the drag ends at once";
  EXPECT_EQ(FGrid->Cells(1, 1), u"");
  EXPECT_EQ(FGrid->Cells(2, 1), u"moved");
  EXPECT_EQ(FGrid->Cells(3, 1), u"third");
  EXPECT_EQ(FGrid->Cells(kFar, 1), u"far");
}

// TopRow and LeftCol take any Integer: a value before the first scrolled row (column) or past the
// last one brings that end into view, and the grid paints its cells and goes on answering keys.
TEST_F(StringGridTest, TopRowAndLeftColOutsideTheGridShowItsEnds) {
  FGrid->SetColCount(40);
  FGrid->SetRowCount(40);
  for (Integer i = 0; i < 40; ++i) FGrid->SetCells(i, i, u"x");
  FGrid->SetFocus();
  constexpr Integer kLowest = std::numeric_limits<Integer>::min(), kLargest = std::numeric_limits<Integer>::max();
  struct TCase {
    Integer Value;
    bool Start;  // else the end
  };
  for (const TCase& c : {TCase{kLowest, true}, TCase{-2, true}, TCase{0, true}, TCase{45, false}, TCase{kLargest, false}}) {
    SCOPED_TRACE(c.Value);
    FGrid->SetTopRow(5);
    FGrid->SetLeftCol(5);
    FGrid->SetTopRow(c.Value);
    FGrid->SetLeftCol(c.Value);
    if (c.Start) {
      EXPECT_EQ(FGrid->TopRow(), 1);
      EXPECT_EQ(FGrid->LeftCol(), 1);
    } else {
      EXPECT_GT(FGrid->TopRow(), 5);
      EXPECT_LE(FGrid->TopRow(), 39);
      EXPECT_GE(FGrid->TopRow() + FGrid->VisibleRowCount(), 40) << "the last row shows";
      EXPECT_GT(FGrid->LeftCol(), 5);
      EXPECT_LE(FGrid->LeftCol(), 39);
      EXPECT_GE(FGrid->LeftCol() + FGrid->VisibleColCount(), 40) << "the last column shows";
    }
    EXPECT_NO_THROW(FGrid->Repaint());
    FWs.PressKey(vcl::VK_END, vcl::ssCtrl);
    FWs.PressKey(vcl::VK_HOME, vcl::ssCtrl);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FGrid->TopRow(), 1);
    EXPECT_EQ(FGrid->LeftCol(), 1);
  }
}

TEST_F(StringGridTest, OpeningTheEditorAgainKeepsEveryCellsText) {
  // The editor's window exists after the first opening; filling it for the next cell must not
  // write its intermediate texts into that cell.
  FGrid->SetOptions(FGrid->Options() | goEditing);
  FGrid->SetCells(1, 1, u"one");
  FGrid->SetCells(1, 2, u"two");
  FGrid->SetCells(3, 2, u"three");
  FGrid->SetFocus();
  vcl::Application()->ProcessMessages();
  auto key = [&](vcl::Word AKey) {
    FWs.PressKey(AKey);
    vcl::Application()->ProcessMessages();
  };
  FWs.TypeText(u"\r");  // open on (1, 1)
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(FGrid->EditorMode());
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"one");
  key(vcl::VK_DOWN);  // closes it on (1, 2)
  FWs.TypeText(u"\r");  // opens the editor's existing window again
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(FGrid->EditorMode());
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"two");
  EXPECT_EQ(FGrid->Cells(1, 2), u"two");
  // A click on another cell while editing stores the text and leaves the cell clicked as it was.
  const vcl::TRect other = FGrid->CellRect(3, 2);
  FWs.Click(FGrid->Handle(), {other.Left + 5, other.Top + 5});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ((std::pair{FGrid->Col(), FGrid->Row()}), (std::pair{3, 2}));
  EXPECT_EQ(FGrid->Cells(1, 2), u"two");
  EXPECT_EQ(FGrid->Cells(3, 2), u"three");
  FWs.TypeText(u"\r");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"three");
  key(vcl::VK_END);  // the text was all selected
  FWs.TypeText(u"!");
  key(vcl::VK_UP);
  EXPECT_EQ(FGrid->Cells(3, 2), u"three!") << "typing is still stored";
}

TEST_F(StringGridTest, ACellChangedByCodeWhileTypedInRefillsTheEditorThatGoesOnStoring) {
  FGrid->SetOptions(FGrid->Options() | goEditing);
  FGrid->SetCells(1, 1, u"one");
  FGrid->SetFocus();
  vcl::Application()->ProcessMessages();
  FWs.TypeText(u"\r");
  vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_END);
  FWs.TypeText(u"xy");
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(FGrid->Cells(1, 1), u"onexy");
  FGrid->SetCells(1, 1, u"new");  // code changes the cell being typed in
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"new") << "the editor shows the cell's new text";
  FWs.PressKey(vcl::VK_END);
  FWs.TypeText(u"z");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FGrid->Cells(1, 1), u"newz") << "what is typed next still reaches the cell";
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FGrid->Row(), 2);
  EXPECT_EQ(FGrid->Cells(1, 1), u"newz");
}

// Rows or columns taken away by code from under the editor that always shows: the current cell
// goes onto the grid and the editor with it. The editor then holds the text of the cell it stands
// on, and what the user types goes into that cell, not into the one taken away.
TEST_F(StringGridTest, TheEditorThatAlwaysShowsFollowsTheCellWhenItsRowOrColumnIsTakenAway) {
  struct TCase {
    const char* What;
    Integer Col, Row, ColCount, RowCount;
  };
  const TCase cases[] = {
      {"rows taken away", 2, 3, 5, 3},
      {"columns taken away", 3, 2, 3, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FGrid->SetColCount(5);
    FGrid->SetRowCount(5);
    FGrid->SetOptions(FGrid->Options() | goEditing | goAlwaysShowEditor);
    for (Integer col = 0; col < 5; ++col)
      for (Integer row = 0; row < 5; ++row) FGrid->SetCells(col, row, vcl::IntToStr(col) + u"," + vcl::IntToStr(row));
    FGrid->SetFocus();
    FGrid->SetCol(c.Col);
    FGrid->SetRow(c.Row);
    vcl::Application()->ProcessMessages();
    FWs.TypeText(u"\r");  // the editor at the end of the text
    FWs.TypeText(u"a");
    vcl::Application()->ProcessMessages();
    const String gone = FGrid->Cells(c.Col, c.Row);
    ASSERT_EQ(gone, vcl::IntToStr(c.Col) + u"," + vcl::IntToStr(c.Row) + u"a");
    FGrid->SetColCount(c.ColCount);
    FGrid->SetRowCount(c.RowCount);
    vcl::Application()->ProcessMessages();
    const Integer col = FGrid->Col(), row = FGrid->Row();
    ASSERT_TRUE(col != c.Col || row != c.Row);
    const String shown = FGrid->Cells(col, row);
    EXPECT_EQ(FGrid->InplaceEditor()->Text(), shown) << "the editor shows the cell it stands on";
    FWs.TypeText(u"z");  // over the text the editor selected as it came to the cell
    FWs.PressKey(vcl::VK_RETURN);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FGrid->Cells(col, row), u"z");
    EXPECT_EQ(FGrid->Cells(c.Col, c.Row), gone) << "the cell taken away keeps what was typed into it";
  }
}

// The editor that always shows asks OnGetEditMask and OnGetEditText for each cell it comes to. When
// one of them raises (a text that cannot be read), the editor holds none of the cell's text and the
// next move leaves the cell as it was; when one of them closes the form for good, the key that
// moved touches nothing freed.
TEST_F(StringGridTest, AnEditorTextThatCannotBeReadOrAFormClosedAsItIsReadLeavesTheCellAlone) {
  struct THandler : vcl::TObject {
    vcl::TForm** Form = nullptr;
    bool Free = false;
    int Runs = 0;
    void Get(vcl::TObject*, Integer, Integer ARow, vcl::String&) {
      if (ARow != 3 || Runs++ > 0) return;
      if (!Free) throw vcl::Exception(u"cannot read");
      std::exchange(*Form, nullptr)->Free();
    }
  };
  const struct {
    const char* What;
    bool Mask, Free;
  } cases[] = {{"OnGetEditText raises", false, false},
               {"OnGetEditMask raises", true, false},
               {"OnGetEditText closes the form", false, true},
               {"OnGetEditMask closes the form", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (FOrm) FOrm->Free();
    SetUp();
    FGrid->SetOptions(FGrid->Options() | goEditing | goAlwaysShowEditor);
    for (Integer r = 1; r < 5; ++r) FGrid->SetCells(1, r, u"row " + vcl::IntToStr(r));
    FGrid->SetCol(1);
    FGrid->SetRow(1);
    FGrid->SetFocus();
    vcl::Application()->ProcessMessages();
    THandler handler;
    handler.Form = &FOrm;
    handler.Free = c.Free;
    (c.Mask ? FGrid->OnGetEditMask : FGrid->OnGetEditText) = {&handler, &THandler::Get};
    for (int i = 0; i < 3 && FOrm; ++i) {  // to the row whose text cannot be read, and past it
      FWs.PressKey(vcl::VK_DOWN);
      vcl::Application()->ProcessMessages();
    }
    EXPECT_EQ(handler.Runs, 1);
    if (c.Free) {
      EXPECT_EQ(FOrm, nullptr);
      continue;
    }
    EXPECT_EQ(FGrid->Row(), 4);
    EXPECT_EQ(FGrid->Cells(1, 3), u"row 3");
    EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"row 4");
  }
}

TEST_F(StringGridTest, ChangesInsideAnUpdatePaintOnceAtTheEnd) {
  FGrid->Repaint();
  FWs.ClearPaintLog();
  FGrid->Rows(2)->BeginUpdate();
  for (Integer c = 0; c < 5; ++c) FGrid->SetCells(c, 2, u"v");
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(FWs.PaintLog().empty()) << "nothing painted while updating";
  FGrid->Rows(2)->EndUpdate();
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(FWs.PaintLog().empty());
  const vcl::TRect r = FGrid->CellRect(1, 2);
  bool text = false;
  for (const vcl::String& l : FWs.PaintLog()) text = text || l.find(u"\"v\"") != vcl::String::npos;
  EXPECT_TRUE(text) << r.Left;
  // The same inside the grid's own batch, which also holds back a count change.
  FWs.ClearPaintLog();
  FGrid->BeginUpdate();
  for (Integer c = 0; c < 5; ++c) FGrid->SetCells(c, 3, u"w");
  FGrid->SetRowCount(9);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(FWs.PaintLog().empty()) << "nothing painted inside the grid's batch";
  FGrid->EndUpdate();
  vcl::Application()->ProcessMessages();
  text = false;
  for (const vcl::String& l : FWs.PaintLog()) text = text || l.find(u"\"w\"") != vcl::String::npos;
  EXPECT_TRUE(text);
}

}  // namespace

namespace {

/// The paint log of AGrid repainted alone.
std::vector<vcl::String> PaintOf(vcl::THeadlessWindowSystem& AWS, TQVclStringGrid& AGrid) {
  vcl::Application()->ProcessMessages();
  AWS.ClearPaintLog();
  AGrid.Repaint();
  return AWS.PaintLog();
}

TEST_F(StringGridTest, TheStoredFormIsReadBackByASecondGrid) {
  FGrid->SetColCount(6);
  FGrid->SetRowCount(8);
  FGrid->SetFixedRows(2);
  FGrid->SetColWidths(1, 90);
  FGrid->SetRowHeights(3, 40);
  FGrid->SetColAlignments(2, taCenter);
  FGrid->SetOptions(FGrid->Options() | goEditing);
  FGrid->SetCells(0, 0, u"Účet");
  FGrid->SetCells(2, 3, u"střed");
  FGrid->SetCells(5, 7, u"last");
  vcl::TMemoryStream m;
  vcl::WriteComponent(m, *FGrid);

  auto* second = new TQVclStringGrid(FOrm);
  second->SetBounds(0, 0, 340, 130);
  second->SetParent(FOrm);
  m.SetPosition(0);
  vcl::ReadComponent(m, *second);
  EXPECT_EQ(second->ColCount(), 6);
  EXPECT_EQ(second->RowCount(), 8);
  EXPECT_EQ(second->FixedRows(), 2);
  EXPECT_EQ(second->ColWidths(1), 90);
  EXPECT_EQ(second->RowHeights(3), 40);
  EXPECT_EQ(second->ColAlignments(2), taCenter);
  EXPECT_EQ(second->Options(), FGrid->Options());
  EXPECT_EQ(second->Cells(2, 3), u"střed");
  EXPECT_EQ(second->Cells(5, 7), u"last");
  EXPECT_FALSE(second->HasRowData(1)) << "rows without cells stay without a list";

  FGrid->SetVisible(false);
  const auto shown = PaintOf(FWs, *second);
  ASSERT_FALSE(shown.empty());
  second->SetVisible(false);
  FGrid->SetVisible(true);
  EXPECT_EQ(PaintOf(FWs, *FGrid), shown) << "both grids paint the same";
}

TEST_F(StringGridTest, AGridOfDefaultsStoresNothing) {
  vcl::TMemoryStream m;
  vcl::WriteComponent(m, *FGrid);
  // "TPF0", the class name, an empty name and the two list ends.
  EXPECT_EQ(m.Size(), 4 + 1 + 15 + 1 + 2);
}

/// The stream of a string grid of 5 x 5 cells with one "Cells" property of the given value bytes.
void CellsStream(vcl::TMemoryStream& AM, std::initializer_list<vcl::Byte> AValue) {
  const std::string head = std::string("TPF0") + char(15) + "TQVclStringGrid" + char(0) + char(5) + "Cells";
  AM.WriteBuffer(head.data(), static_cast<vcl::Int64>(head.size()));
  for (vcl::Byte b : AValue) AM.WriteBuffer(&b, 1);
  const vcl::Byte ends[2] = {0, 0};
  AM.WriteBuffer(ends, 2);
  AM.SetPosition(0);
}

TEST_F(StringGridTest, CellsOutsideTheGridOrOutOfOrderAreRefused) {
  struct Row {
    const char* Name;
    std::initializer_list<vcl::Byte> Value;
  };
  // list, row, count, then index and text pairs
  const Row rows[] = {
      {"RowPastRowCount", {0x01, 0x02, 5, 0x02, 1, 0x02, 0, 0x06, 1, 'a', 0x00}},
      {"ColumnPastColCount", {0x01, 0x02, 1, 0x02, 1, 0x02, 5, 0x06, 1, 'a', 0x00}},
      {"RowsOutOfOrder", {0x01, 0x02, 2, 0x02, 0, 0x02, 1, 0x02, 0, 0x02, 0, 0x00}},
      {"CellsOutOfOrder", {0x01, 0x02, 1, 0x02, 2, 0x02, 3, 0x06, 1, 'a', 0x02, 1, 0x06, 1, 'b', 0x00}},
      {"CountPastTheEnd", {0x01, 0x02, 1, 0x04, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}},
  };
  for (const Row& r : rows) {
    auto* target = new TQVclStringGrid(FOrm);
    vcl::TMemoryStream m;
    CellsStream(m, r.Value);
    EXPECT_THROW(vcl::ReadComponent(m, *target), vcl::EReadError) << r.Name;
    target->Free();
  }
  auto* target = new TQVclStringGrid(FOrm);
  vcl::TMemoryStream good;
  CellsStream(good, {0x01, 0x02, 4, 0x02, 1, 0x02, 4, 0x06, 1, 'z', 0x00});
  vcl::ReadComponent(good, *target);
  EXPECT_EQ(target->Cells(4, 4), u"z");
  target->Free();
}

}  // namespace
