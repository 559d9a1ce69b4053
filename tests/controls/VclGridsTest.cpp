// The grid base, its in-place editor and the draw grid on the headless window system: geometry,
// counts and extents, scroll ranges, the key table, mouse sizing, painting rules and editor hosting.
#include "controls/VclGrids.h"
#include "controls/VclStringGrid.h"
#include "controls/VclDBGrids.h"
#include "controls/VclPageControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "FormCloser.h"
#include "base/ComponentStreams.h"
#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/PaintDevices.h"
#include "ui/StdCtrls.h"

namespace {

using namespace qvcl;
using vcl::Integer;
using vcl::String;

std::string VclGridsU8(const String& AS) { return vcl::StringToUtf8(AS); }

/// A draw grid that opens its protected operations to the tests and can have insets.
class TTestGrid : public TQVclDrawGrid {
  VCL_CLASS(TTestGrid, TQVclDrawGrid)
 public:
  using TQVclDrawGrid::TQVclDrawGrid;
  using TQVclCustomGrid::CellRect;
  using TQVclCustomGrid::ComputeDrawInfo;
  using TQVclCustomGrid::InsertOrRemoveCells;
  using TQVclCustomGrid::RelocateGridColumn;
  using TQVclCustomGrid::RelocateGridRow;
  Integer Inset = 0;
  std::vector<std::string> Edges;
  std::vector<std::string> Edits;
  Integer CountsChanged = 0;

 protected:
  Integer GetHorizontalInset() override { return Inset; }
  Integer GetVerticalInset() override { return Inset; }
  void DrawRowEdge(const vcl::TRect& R, Integer ARow, bool ALeft, Integer) override {
    Edges.push_back(std::to_string(ARow) + (ALeft ? "L" : "R") + std::to_string(R.Width()));
  }
  String GetEditText(Integer ACol, Integer ARow) override {
    return u"c" + vcl::Utf8ToString(std::to_string(ACol) + "r" + std::to_string(ARow));
  }
  void SetEditText(Integer ACol, Integer ARow, const String& V) override {
    Edits.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + "=" + VclGridsU8(V));
  }
  void AfterCountsChanged(Integer, Integer) override { ++CountsChanged; }
  bool CanEditModify() override { return Modifiable && TQVclDrawGrid::CanEditModify(); }

 public:
  bool Modifiable = true;

 protected:
  void TopLeftChanged() override {
    ++TopLeftMoves;
    TQVclDrawGrid::TopLeftChanged();
  }

 public:
  Integer TopLeftMoves = 0;
};

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 516, 339);  // client 500 x 300
    FGrid = new TTestGrid(FOrm);
    FGrid->SetBorderStyle(vcl::bsNone);
    FGrid->SetScrollBars(ssNone);
    FGrid->SetBounds(0, 0, 400, 200);
    FGrid->SetParent(FOrm);
    FOrm->Show();
    Pump();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    vcl::Application()->ProcessMessages();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  void Key(vcl::Word AK, vcl::TShiftState AS = 0) {
    FWs.PressKey(AK, AS);
    Pump();
  }
  /// Opens the editor on the current cell by Enter from the focused grid and types AText into it.
  void OpenEditorAndType(vcl::StringView AText) {
    FGrid->SetOptions(FGrid->Options() | goEditing);
    FGrid->SetFocus();
    Pump();
    FWs.TypeText(u"\r");
    FWs.TypeText(AText);
    Pump();
    ASSERT_TRUE(FGrid->InplaceEditor()->Focused());
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TTestGrid* FGrid = nullptr;
};

TEST(GridExtents, GrowShrinkMoveFollowTheRules) {
  TExtents e;
  GrowOrShrinkExtents(e, 0, 3, 10);
  EXPECT_EQ(e, (TExtents{10, 10, 10}));
  e[2] = 7;
  GrowOrShrinkExtents(e, 1, 2, 5);  // every entry after the index takes the default
  EXPECT_EQ(e, (TExtents{10, 5, 5, 5, 5}));
  e = {1, 2, 3, 4};
  MoveExtentEntry(e, 0, 2);
  EXPECT_EQ(e, (TExtents{2, 3, 1, 4}));
  MoveExtentEntry(e, 3, 0);
  EXPECT_EQ(e, (TExtents{4, 2, 3, 1}));
  struct TBad {
    Integer Index, Amount;
    const char* Message;
  };
  static const TBad bad[] = {{5, 1, "Grid index out of range"},
                             {0, -5, "Too many rows or columns deleted"},
                             {0, 134217726, "Grid too large for operation"}};
  for (const auto& b : bad) {
    try {
      GrowOrShrinkExtents(e, b.Index, b.Amount, 0);
      ADD_FAILURE() << b.Message;
    } catch (const EInvalidGridOperation& x) {
      EXPECT_EQ(std::string(x.what()), b.Message);
    }
  }
  SetExtentsCount(e, 0, 0);
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(MulDiv(5, 127, 10), 64);
  EXPECT_EQ(MulDiv(3, 127, 0), -1);
}

// A click that moves the focus into the grid may close the form for good: the other control's OnExit
// or the grid's own OnEnter frees it, and the grid touches nothing of itself afterwards.
TEST_F(GridTest, AClickWhoseFocusChangeFreesTheFormLeavesTheFreedGridUntouched) {
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "the grid's OnEnter" : "the edit's OnExit");
    auto* edit = mvtest::FocusedEdit(FOrm, vcl::Bounds(0, 250, 100, 20));
    ASSERT_TRUE(edit->Focused());
    mvtest::TFormCloser closer(&FOrm);
    (onEnter ? FGrid->OnEnter : edit->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    FWs.Click(FGrid->Handle(), {100, 50});
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    // A new form for the next case and the fixture's end.
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 516, 339);
    FGrid = new TTestGrid(FOrm);
    FGrid->SetBounds(0, 0, 400, 200);
    FGrid->SetParent(FOrm);
    FOrm->Show();
    Pump();
  }
}

TEST_F(GridTest, StoredExtentsRoundTripAndAShortListFails) {
  EXPECT_FALSE(FGrid->IsExtentsStored(TQVclCustomGrid::seColWidths, nullptr)) << "no array, nothing stored";
  FGrid->SetColWidths(2, 30);
  FGrid->SetColAlignments(1, taRightJustify);
  EXPECT_TRUE(FGrid->IsExtentsStored(TQVclCustomGrid::seColWidths, nullptr));
  EXPECT_EQ(vcl::String(TQVclCustomGrid::StoredExtentsName(TQVclCustomGrid::seColAlignments)), u"ColAligments");
  vcl::TMemoryStream stream;
  {
    vcl::TWriter w(stream, 256);
    FGrid->WriteExtents(w, TQVclCustomGrid::seColWidths);
    FGrid->WriteExtents(w, TQVclCustomGrid::seColAlignments);
    w.FlushBuffer();
  }
  auto* second = new TTestGrid(FOrm);
  EXPECT_TRUE(second->IsExtentsStored(TQVclCustomGrid::seColWidths, FGrid)) << "differs from the ancestor";
  stream.SetPosition(0);
  {
    vcl::TReader r(stream, 256);
    second->ReadExtents(r, TQVclCustomGrid::seColWidths);
    second->ReadExtents(r, TQVclCustomGrid::seColAlignments);
  }
  EXPECT_EQ(second->ColWidths(2), 30);
  EXPECT_EQ(second->ColAlignments(1), taRightJustify);
  EXPECT_FALSE(second->IsExtentsStored(TQVclCustomGrid::seColWidths, FGrid)) << "equal to the ancestor";
  second->SetColCount(8);  // now the stream holds fewer widths than columns
  stream.SetPosition(0);
  vcl::TReader r(stream, 256);
  EXPECT_THROW(second->ReadExtents(r, TQVclCustomGrid::seColWidths), vcl::EReadError);
}

TEST_F(GridTest, BorderGradientParentColourAndFlatCellsGoIntoTheStoredFormWhenNotDefault) {
  auto written = [](TQVclDrawGrid& AGrid) {
    vcl::TMemoryStream m;
    vcl::WriteComponent(m, AGrid);
    return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
  };
  TTestGrid fresh(nullptr);
  const std::string plain = written(fresh);
  for (const char* name : {"BorderStyle", "GradientEndColor", "GradientStartColor", "ParentColor", "Ctl3D"})
    EXPECT_EQ(plain.find(name), std::string::npos) << name << " has its default";
  FGrid->SetGradientStartColor(vcl::clYellow);
  FGrid->SetGradientEndColor(vcl::clNavy);
  FGrid->SetParentColor(true);  // BorderStyle is bsNone here
  FGrid->SetCtl3D(false);
  vcl::TMemoryStream stream;
  vcl::WriteComponent(stream, *FGrid);
  stream.SetPosition(0);
  vcl::ReadComponent(stream, fresh);
  EXPECT_EQ(fresh.BorderStyle(), vcl::bsNone);
  EXPECT_EQ(fresh.GradientStartColor(), vcl::clYellow);
  EXPECT_EQ(fresh.GradientEndColor(), vcl::clNavy);
  EXPECT_TRUE(fresh.ParentColor());
  EXPECT_FALSE(fresh.Ctl3D());
}

TEST_F(GridTest, AStoredFormReadsEachCountBeforeItsFixedCount) {
  // Fixed counts beyond a fresh grid's five rows and columns are valid only once the counts came.
  TTestGrid stored(nullptr);
  stored.SetRowCount(8);
  stored.SetFixedRows(6);
  stored.SetColCount(9);
  stored.SetFixedCols(7);
  vcl::TMemoryStream stream;
  vcl::WriteComponent(stream, stored);
  stream.SetPosition(0);
  TTestGrid fresh(nullptr);
  ASSERT_NO_THROW(vcl::ReadComponent(stream, fresh));
  EXPECT_EQ(fresh.RowCount(), 8);
  EXPECT_EQ(fresh.FixedRows(), 6);
  EXPECT_EQ(fresh.ColCount(), 9);
  EXPECT_EQ(fresh.FixedCols(), 7);
}

TEST_F(GridTest, GradientTitlesRunFromTheStartToTheEndColour) {
  FGrid->SetDrawingStyle(gdsGradient);
  FGrid->SetGradientStartColor(vcl::clWhite);
  FGrid->SetGradientEndColor(vcl::clBlack);
  FGrid->Repaint();
  const vcl::TRect title = FGrid->CellRect(1, 0);
  const vcl::TColorRef top = FWs.PixelAt(FGrid->Handle(), {title.Left + 5, title.Top});
  const vcl::TColorRef bottom = FWs.PixelAt(FGrid->Handle(), {title.Left + 5, title.Bottom - 2});
  EXPECT_EQ(top & 0xFF, 0xFFu);
  EXPECT_LT(bottom & 0xFF, 0x30u);
}

TEST_F(GridTest, CountsAndFixedCountsKeepTheirInvariants) {
  FGrid->SetColCount(0);
  EXPECT_EQ(FGrid->ColCount(), 1);
  EXPECT_EQ(FGrid->FixedCols(), 0);
  FGrid->SetColCount(5);
  FGrid->SetFixedCols(1);
  EXPECT_THROW(FGrid->SetFixedCols(5), EInvalidGridOperation);
  EXPECT_EQ(FGrid->FixedCols(), 1);
  EXPECT_THROW(FGrid->SetFixedRows(-1), EInvalidGridOperation);
  EXPECT_EQ(FGrid->ColWidths(99), 64) << "reading outside answers the default";
  EXPECT_THROW(FGrid->SetColWidths(5, 10), EInvalidGridOperation);
  FGrid->SetColWidths(2, 30);
  FGrid->SetDefaultColWidth(64);
  EXPECT_EQ(FGrid->ColWidths(2), 64) << "a new default discards individual widths even when unchanged";
  FGrid->SetCol(4);
  FGrid->SetColCount(3);
  EXPECT_EQ(FGrid->Col(), 2);
  FGrid->SetColAlignments(1, taCenter);
  EXPECT_EQ(FGrid->CellAlignments(1, 0), taLeftJustify) << "fixed rows use the default alignment";
  EXPECT_EQ(FGrid->CellAlignments(1, 1), taCenter);
}

TEST_F(GridTest, DrawInfoStartsAtTheInsetsAndSkipsHiddenCells) {
  FGrid->Inset = 5;
  FGrid->SetColWidths(2, -1);
  TGridDrawInfo d;
  FGrid->ComputeDrawInfo(d);
  EXPECT_EQ(d.Horz.GridBegin, 5);
  EXPECT_EQ(d.Horz.FixedBoundary, 5 + 64 + 1);
  EXPECT_EQ(d.Horz.GridExtent, 400 - 5);
  EXPECT_EQ(d.Vert.GridExtent, 200 - 5);
  // Columns 1, 3 and 4 are drawn (2 is hidden): 70 + 3 * 65 = 265.
  EXPECT_EQ(d.Horz.GridBoundary, 70 + 3 * 65);
  EXPECT_EQ(d.Horz.LastFullVisibleCell, 4);
  EXPECT_EQ(FGrid->CellRect(3, 1).Left, 70 + 65) << "a hidden column takes no room";
  struct TCase {
    Integer X, Y;
    TGridCoord Cell;
  };
  static const TCase cases[] = {
      {2, 2, {0, 0}},       // inside the inset, with fixed cells: column 0
      {80, 40, {1, 1}},     {500, 40, {-1, -1}},  // right of every column: both -1
      {80, 900, {-1, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(FGrid->MouseCoord(c.X, c.Y), c.Cell) << c.X << "," << c.Y;
}

TEST_F(GridTest, SelectionIsNormalisedAndRowSelectSpansTheRow) {
  FGrid->SetRowCount(10);
  FGrid->SetSelection({3, 4, 1, 2});
  EXPECT_EQ(FGrid->Selection(), (TGridRect{1, 2, 3, 4}));
  FGrid->SetOptions(FGrid->Options() | goRowSelect);
  FGrid->SetRow(6);
  EXPECT_EQ(FGrid->Col(), FGrid->LeftCol());
  EXPECT_EQ(FGrid->Selection().Right, FGrid->ColCount() - 1);
  EXPECT_EQ(TGridRect({1, 2, 3, 4}).ToString(), u"(1, 2)(3, 4)");
}

TEST_F(GridTest, KeyTableMovesTheCurrentCell) {
  FGrid->SetRowCount(30);
  FGrid->SetColCount(8);
  FGrid->SetFocus();
  Pump();
  struct TCase {
    const char* Name;
    vcl::Word Key;
    vcl::TShiftState Shift;
    TGridCoord Cell;
  };
  // 200 px shows rows 1..7 under the title (24 + 1 each): a page is 6 rows.
  static const TCase cases[] = {
      {"down", vcl::VK_DOWN, 0, {1, 2}},        {"right", vcl::VK_RIGHT, 0, {2, 2}},
      {"end", vcl::VK_END, 0, {7, 2}},          {"home", vcl::VK_HOME, 0, {1, 2}},
      {"page down", vcl::VK_NEXT, 0, {1, 8}},   {"page up", vcl::VK_PRIOR, 0, {1, 2}},
      {"ctrl end", vcl::VK_END, vcl::ssCtrl, {7, 29}}, {"ctrl home", vcl::VK_HOME, vcl::ssCtrl, {1, 1}},
      {"up at the top", vcl::VK_UP, 0, {1, 1}}, {"left at the fixed column", vcl::VK_LEFT, 0, {1, 1}},
  };
  for (const auto& c : cases) {
    Key(c.Key, c.Shift);
    EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), c.Cell) << c.Name;
  }
  EXPECT_EQ(FGrid->TopRow(), 1) << "ctrl+home scrolled back";
}

// A row taller than the view (a cell of many lines) neither bars the way to the rows below it nor
// turns a move down into one up: every way down reaches the last row, and none steps back.
TEST_F(GridTest, ARowTallerThanTheViewLetsEveryWayDownGoOn) {
  FGrid->SetScrollBars(ssVertical);
  FGrid->SetRowCount(10);
  FGrid->SetRowHeights(3, 600);
  struct TCase {
    const char* Name;
    std::function<void()> Step;
    bool MovesTheCurrentRow;
  };
  const TCase cases[] = {
      {"Down", [&] { Key(vcl::VK_DOWN); }, true},
      {"Page Down", [&] { Key(vcl::VK_NEXT); }, true},
      {"the wheel", [&] { FWs.Wheel(FGrid->Handle(), {50, 50}, -1); }, true},
      {"the bar's line down", [&] { FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_LINEDOWN, 0); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FGrid->SetFocus();
    FGrid->SetRow(1);
    FGrid->SetTopRow(1);
    Pump();
    Integer lastRow = FGrid->Row(), lastTop = FGrid->TopRow();
    for (int i = 0; i < 12; ++i) {
      c.Step();
      Pump();
      EXPECT_GE(FGrid->Row(), lastRow) << "step " << i << ": the current row went back";
      EXPECT_GE(FGrid->TopRow(), lastTop) << "step " << i << ": the view went back";
      lastRow = FGrid->Row();
      lastTop = FGrid->TopRow();
    }
    EXPECT_EQ(FGrid->TopRow(), 4) << "the rows after the tall one fill the view";
    if (c.MovesTheCurrentRow) EXPECT_EQ(FGrid->Row(), 9);
  }
  // Ctrl+Page Down goes to the row at the bottom of the view: with the tall row at the top, that is
  // the tall row itself, not the one above the view.
  FGrid->SetRow(3);
  Pump();
  ASSERT_EQ(FGrid->TopRow(), 3);
  Key(vcl::VK_NEXT, vcl::ssCtrl);
  EXPECT_EQ(FGrid->Row(), 3);
  EXPECT_EQ(FGrid->TopRow(), 3);
}

TEST_F(GridTest, TabWrapsAndSkipsColumnsThatAreNoTabStops) {
  FGrid->SetOptions(FGrid->Options() | goTabs);
  FGrid->SetFocus();
  Pump();
  FGrid->SetTabStops(2, false);
  Key(vcl::VK_TAB);
  EXPECT_EQ(FGrid->Col(), 3);
  FGrid->SetCol(4);
  Key(vcl::VK_TAB);
  EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{1, 2})) << "wraps to the next row";
  FGrid->SetRow(4);
  FGrid->SetCol(4);
  Key(vcl::VK_TAB);
  EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{1, 1})) << "after the last cell: back to the first";
  Key(vcl::VK_TAB, vcl::ssShift);
  EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{4, 4}));
  // Shift+Tab goes on backwards past a column that is no tab stop, and moves the anchor with it.
  FGrid->SetCol(3);
  Key(vcl::VK_TAB, vcl::ssShift);
  EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{1, 4})) << "back over column 2";
  EXPECT_EQ(FGrid->Selection().Left, FGrid->Selection().Right) << "no range selected by the Shift";
}

TEST_F(GridTest, VerticalScrollRangeFollowsTheRowsAndClampsTopRow) {
  FGrid->SetScrollBars(ssVertical);
  FGrid->SetRowCount(40);
  Pump();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMax, 127);
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  TGridDrawInfo d;
  FGrid->ComputeDrawInfo(d);
  EXPECT_EQ(d.Vert.LastFullVisibleCell, 39);
  const Integer bottomTop = FGrid->TopRow();
  EXPECT_GT(bottomTop, 30);
  EXPECT_EQ(vcl::GetScrollPos(FGrid->Handle(), vcl::SB_VERT), 127);
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_LINEUP, 0);
  EXPECT_EQ(FGrid->TopRow(), bottomTop - 1);
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBTRACK | (64 << 16), 0);
  EXPECT_EQ(FGrid->TopRow(), bottomTop - 1) << "thumb tracking is off";
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBPOSITION | (0 << 16), 0);
  EXPECT_EQ(FGrid->TopRow(), 1);
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  FGrid->BeginUpdate();
  FGrid->SetRowCount(5);  // every row fits now, but the range waits for EndUpdate
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMax, 127);
  FGrid->EndUpdate();
  FGrid->EndUpdate();  // unmatched: nothing
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMax, 0);
  EXPECT_EQ(FGrid->TopRow(), 1);
}

TEST_F(GridTest, AJumpOverMillionsOfColumnsRepaintsTheGridWithoutSummingThemAll) {
  FGrid->SetColCount(100000000);  // more pixels than an integer holds between the two ends
  FGrid->SetRowCount(40);
  Pump();
  FGrid->SetFocus();
  Pump();
  FWs.ClearPaintLog();
  Key(vcl::VK_END, vcl::ssCtrl);
  EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{99999999, 39}));
  TGridDrawInfo d;
  FGrid->ComputeDrawInfo(d);
  EXPECT_EQ(d.Horz.LastFullVisibleCell, 99999999) << "the last page is shown";
  EXPECT_FALSE(FWs.PaintLog().empty());
  Key(vcl::VK_HOME, vcl::ssCtrl);
  EXPECT_EQ(FGrid->LeftCol(), 1);
  EXPECT_EQ(FGrid->TopRow(), 1);
}

TEST_F(GridTest, AGridMadeTallEnoughForEveryRowScrollsBackToTheTop) {
  FGrid->SetScrollBars(ssVertical);
  FGrid->SetRowCount(12);
  Pump();
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  ASSERT_GT(FGrid->TopRow(), 1);
  FGrid->TopLeftMoves = 0;
  FWs.ClearPaintLog();
  FGrid->SetBounds(0, 0, 400, 330);  // 12 rows of 25 pixels now fit
  Pump();
  EXPECT_EQ(FGrid->TopRow(), 1);
  EXPECT_EQ(FGrid->TopLeftMoves, 1);
  EXPECT_FALSE(FWs.PaintLog().empty()) << "redrawn";
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMax, 0);
}

TEST_F(GridTest, HiddenLeadingColumnsGiveNoHorizontalRange) {
  FGrid->SetScrollBars(ssHorizontal);
  FGrid->SetColCount(12);
  Pump();
  EXPECT_EQ(vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_HORZ, *std::make_unique<vcl::TScrollInfo>()), true);
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_HORZ, si);
  EXPECT_EQ(si.nMax, 127);
  FGrid->BeginUpdate();
  for (Integer i = 1; i < 9; ++i) FGrid->SetColWidths(i, -1);
  FGrid->EndUpdate();
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_HORZ, si);
  EXPECT_EQ(si.nMax, 0) << "the shown columns all fit";
}

TEST_F(GridTest, SingleColumnScrollsByPixels) {
  FGrid->SetScrollBars(ssHorizontal);
  FGrid->SetFixedCols(0);
  FGrid->SetColCount(1);
  FGrid->SetColWidths(0, 1000);
  Pump();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_HORZ, si);
  EXPECT_EQ(si.nMax, 1000 - FGrid->ClientWidth());
  FGrid->Perform(vcl::WM_HSCROLL, vcl::SB_LINEDOWN, 0);
  EXPECT_EQ(FGrid->ColOffset(), FGrid->GetCanvas()->TextWidth(u"0"));
  FGrid->Perform(vcl::WM_HSCROLL, vcl::SB_BOTTOM, 0);
  EXPECT_EQ(FGrid->ColOffset(), 1000 - FGrid->ClientWidth());
  FGrid->Perform(vcl::WM_HSCROLL, vcl::SB_TOP, 0);
  EXPECT_EQ(FGrid->ColOffset(), 0);
}

// A grid of one column that the user scrolled to the column's end and then widened scrolls back so
// that no empty band shows right of the column: the column's end stands at the right edge, or its
// start at the left edge once it fits whole.
TEST_F(GridTest, ASingleColumnScrolledToItsEndFollowsTheGridWhenTheUserWidensIt) {
  struct TCase {
    const char* What;
    Integer Width;   // the grid's new client width
    Integer Offset;  // the column's offset afterwards
  };
  static const TCase cases[] = {
      {"wider, the column still wider", 500, 100},
      {"as wide as the column", 600, 0},
      {"wider than the column", 700, 0},
  };
  struct TRedCells : vcl::TObject {
    TTestGrid* Grid = nullptr;
    void Draw(vcl::TObject*, Integer, Integer, vcl::TRect ARect, TGridDrawState) {
      Grid->GetCanvas()->Brush()->SetColor(vcl::clRed);
      Grid->GetCanvas()->FillRect(ARect);
    }
  } red;
  red.Grid = FGrid;
  FGrid->OnDrawCell = {&red, &TRedCells::Draw};
  FGrid->SetScrollBars(ssHorizontal);
  FGrid->SetFixedCols(0);
  FGrid->SetFixedRows(0);
  FGrid->SetColCount(1);
  FGrid->SetColWidths(0, 600);
  FGrid->SetAlign(vcl::alClient);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FWs.ResizeByUser(FOrm->Handle(), {400, 250});
    Pump();
    // Presses on the bar's track right of the thumb page the column on until its end shows.
    for (int i = 0; i < 10; ++i) {
      FWs.Click(FGrid->Handle(), {FGrid->ClientWidth() - 25, FGrid->ClientHeight() + 8});
      Pump();
    }
    ASSERT_EQ(FGrid->ColOffset(), 600 - FGrid->ClientWidth());
    FWs.ResizeByUser(FOrm->Handle(), {c.Width, 250});
    Pump();
    EXPECT_EQ(FGrid->ColOffset(), c.Offset);
    const Integer right = std::min(c.Width, 600) - 3;  // the column's last pixels, or the grid's
    EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {right, 10}), vcl::ColorToRGB(vcl::clRed))
        << "the column reaches there";
  }
}

// A grid of one column scrolled by pixels that then gets more columns shows them from their start,
// each where the grid places it for the mouse and the editor.
TEST_F(GridTest, AScrolledSingleColumnGridGivenMoreColumnsShowsThemFromTheirStart) {
  struct TColumnColours {
    TTestGrid* Grid = nullptr;
    void Draw(vcl::TObject*, Integer ACol, Integer, vcl::TRect ARect, TGridDrawState) {
      Grid->GetCanvas()->Brush()->SetColor(ACol == 0 ? vcl::clRed : vcl::clBlue);
      Grid->GetCanvas()->FillRect(ARect);
    }
  } colours;
  colours.Grid = FGrid;
  FGrid->OnDrawCell = {&colours, &TColumnColours::Draw};
  FGrid->SetScrollBars(ssHorizontal);
  FGrid->SetFixedCols(0);
  FGrid->SetFixedRows(0);
  FGrid->SetColCount(1);
  FGrid->SetColWidths(0, 600);
  Pump();
  for (int i = 0; i < 10; ++i) {
    FWs.Click(FGrid->Handle(), {FGrid->ClientWidth() - 25, FGrid->ClientHeight() + 8});
    Pump();
  }
  ASSERT_GT(FGrid->ColOffset(), 0);
  FGrid->SetColCount(3);
  FGrid->SetColWidths(0, 64);
  Pump();
  EXPECT_EQ(FGrid->ColOffset(), 0);
  const vcl::TRect second = FGrid->CellRect(1, 0);
  EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {3, 10}), vcl::ColorToRGB(vcl::clRed))
      << "the first column at the left edge";
  EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {second.Left + 3, 10}), vcl::ColorToRGB(vcl::clBlue))
      << "the second column where the grid places it";
}

TEST_F(GridTest, PaintsLinesInTheirColoursAndEveryVisibleCellOnce) {
  std::vector<std::string> drawn;
  struct TSink : vcl::TObject {
    std::vector<std::string>* Out;
    void Draw(vcl::TObject*, Integer AC, Integer AR, vcl::TRect, TGridDrawState AS) {
      Out->push_back(std::to_string(AC) + "," + std::to_string(AR) + ((AS & gdFixed) ? "F" : "") +
                     ((AS & gdSelected) ? "S" : ""));
    }
  } sink;
  sink.Out = &drawn;
  FGrid->OnDrawCell = {&sink, &TSink::Draw};
  FGrid->SetDrawingStyle(gdsClassic);
  FGrid->SetColor(vcl::clSilver);
  Pump();
  drawn.clear();
  FWs.ClearPaintLog();
  FGrid->Repaint();
  // Order: the fixed corner, the title row, the fixed column, then the data cells row by row.
  ASSERT_GE(drawn.size(), 25u);
  EXPECT_EQ(drawn[0], "0,0F");
  EXPECT_EQ(drawn[1], "1,0F");
  EXPECT_EQ(drawn[5], "0,1F");
  EXPECT_EQ(drawn[9], "1,1S");
  EXPECT_EQ(drawn.size(), 25u) << "5 x 5 cells fit in 400 x 200";
  bool grey = false, black = false;
  for (const String& l : FWs.PaintLog()) {
    const std::string s = VclGridsU8(l);
    if (s.find(": Line ") == std::string::npos) continue;
    grey = grey || s.find("#808080") != std::string::npos;  // data lines on a silver grid
    black = black || s.find("#000000") != std::string::npos;  // fixed lines of the classic style
  }
  EXPECT_TRUE(grey);
  EXPECT_TRUE(black);
}

// How the cells look in each style and state, read back as pixels: a classic fixed cell stands out
// (light top and left, shadow bottom and right) unless Ctl3D is off, and looks pressed in while held;
// a gradient title under the mouse is lighter; a selected cell of the gradient style is a frame in
// the highlight colour round a gradient from a lighter to a less light shade of it.
TEST_F(GridTest, CellsLookAsTheirStyleAndStateSay) {
  const auto pixel = [&](Integer X, Integer Y) { return FWs.PixelAt(FGrid->Handle(), {X, Y}); };
  const auto rgb = [](vcl::TColor AC) { return vcl::ColorToRGB(AC); };
  const auto lighter = [&](vcl::TColor AC, Integer AD) {
    const vcl::TColorRef c = rgb(AC);
    auto ch = [&](int AShift) { return static_cast<vcl::TColorRef>(std::clamp<Integer>(static_cast<Integer>((c >> AShift) & 0xFF) + AD, 0, 255)); };
    return ch(0) | (ch(8) << 8) | (ch(16) << 16);
  };
  FGrid->SetOptions(FGrid->Options() | goFixedColClick | goFixedRowClick | goFixedHotTrack);
  FGrid->SetDrawingStyle(gdsClassic);
  Pump();
  const vcl::TRect t = FGrid->CellRect(2, 0);
  const vcl::TColorRef face = rgb(FGrid->FixedColor()), light = rgb(vcl::clBtnHighlight), dark = rgb(vcl::clBtnShadow);
  ASSERT_NE(light, dark);
  FGrid->Repaint();
  EXPECT_EQ(pixel(t.Left, t.Top + 5), light) << "left edge";
  EXPECT_EQ(pixel(t.Left + 5, t.Top), light) << "top edge";
  EXPECT_EQ(pixel(t.Right - 1, t.Top + 5), dark) << "right edge";
  EXPECT_EQ(pixel(t.Left + 5, t.Bottom - 1), dark) << "bottom edge";
  EXPECT_EQ(pixel(t.Left + 5, t.Top + 5), face);
  FGrid->SetCtl3D(false);
  FGrid->Repaint();
  EXPECT_EQ(pixel(t.Left, t.Top + 5), face) << "flat without Ctl3D";
  EXPECT_EQ(pixel(t.Right - 1, t.Top + 5), face) << "flat without Ctl3D";
  FGrid->SetCtl3D(true);
  FWs.MouseMove(FGrid->Handle(), {t.Left + 10, t.Top + 10});
  FWs.MouseDown(FGrid->Handle(), {t.Left + 10, t.Top + 10});
  Pump();
  FGrid->Repaint();
  EXPECT_EQ(pixel(t.Left, t.Top + 5), dark) << "held: shadow on the left";
  EXPECT_EQ(pixel(t.Left + 5, t.Top), dark) << "held: shadow on the top";
  EXPECT_EQ(pixel(t.Right - 2, t.Top + 5), light) << "held: light on the right";
  EXPECT_EQ(pixel(t.Left + 5, t.Bottom - 2), light) << "held: light at the bottom";
  FWs.MouseUp(FGrid->Handle(), {t.Left + 10, t.Top + 10});
  Pump();

  FGrid->SetDrawingStyle(gdsGradient);
  const vcl::TRect other = FGrid->CellRect(3, 0);
  FWs.MouseMove(FGrid->Handle(), {t.Left + 10, t.Top + 10});
  Pump();
  FGrid->Repaint();
  EXPECT_EQ(pixel(other.Left + 5, other.Bottom - 1), rgb(FGrid->GradientEndColor()));
  EXPECT_EQ(pixel(t.Left + 5, t.Bottom - 1), lighter(FGrid->GradientEndColor(), 19)) << "the hot title is lighter";

  FGrid->SetSelection({1, 1, 3, 2});  // the current cell at its far end
  FGrid->Repaint();
  const vcl::TRect s = FGrid->CellRect(1, 1);  // selected, not the current cell
  EXPECT_EQ(pixel(s.Left, s.Top + 5), rgb(vcl::clHighlight)) << "frame";
  EXPECT_EQ(pixel(s.Right - 1, s.Top + 5), rgb(vcl::clHighlight)) << "frame";
  EXPECT_EQ(pixel(s.Left + 5, s.Top + 1), lighter(vcl::clHighlight, 45)) << "the gradient's top";
  EXPECT_EQ(pixel(s.Left + 5, s.Bottom - 2), lighter(vcl::clHighlight, 10)) << "the gradient's bottom";
}

// Grid lines wider than a pixel stay between the cells after a hidden column or row: a hidden cell takes
// no room in the lines, nor a hidden row in the rows painted, just as where the cells are clicked.
TEST_F(GridTest, ThickLinesAndCellsStayWhereTheCellsAreAcrossHiddenColumnsAndRows) {
  FGrid->SetGridLineWidth(3);
  FGrid->SetColWidths(2, -1);
  FGrid->SetRowHeights(2, -1);
  Pump();
  FGrid->Repaint();
  const auto pixel = [&](Integer X, Integer Y) { return FWs.PixelAt(FGrid->Handle(), {X, Y}); };
  const vcl::TRect col1 = FGrid->CellRect(1, 4), col3 = FGrid->CellRect(3, 4), row3 = FGrid->CellRect(4, 3);
  ASSERT_EQ(FGrid->CellRect(3, 1).Left, col1.Right + 3) << "the hidden column takes no room";
  ASSERT_EQ(row3.Top, FGrid->CellRect(4, 1).Bottom + 3) << "nor the hidden row";
  const vcl::TColorRef line = pixel(col1.Right + 1, col1.Top + 5);  // the line after column 1, before the hidden one
  const vcl::TColorRef cell = pixel(col3.Left + 20, col3.Top + 5);
  ASSERT_NE(line, cell);
  EXPECT_EQ(pixel(col3.Left, col3.Top + 5), cell) << "column 3 begins with its cell";
  for (Integer x = col3.Right; x < col3.Right + 3; ++x) EXPECT_EQ(pixel(x, col3.Top + 5), line) << "x " << x;
  EXPECT_EQ(pixel(row3.Left + 20, row3.Top), cell) << "row 3 begins with its cell";
  EXPECT_EQ(pixel(row3.Left + 20, row3.Bottom - 1), cell);
  for (Integer y = row3.Bottom; y < row3.Bottom + 3; ++y) EXPECT_EQ(pixel(row3.Left + 20, y), line) << "y " << y;
}

// A click lands on the cell painted under it after a hidden column or row, with lines wider than a
// pixel too: a hidden cell is never hit and takes no room.
TEST_F(GridTest, AClickAfterAHiddenColumnOrRowLandsOnTheCellUnderIt) {
  FGrid->SetOptions(FGrid->Options() & ~goRangeSelect);
  FGrid->SetColWidths(2, -1);
  FGrid->SetRowHeights(2, -1);
  for (const Integer lineWidth : {1, 3}) {
    SCOPED_TRACE("grid lines " + std::to_string(lineWidth) + " wide");
    FGrid->SetGridLineWidth(lineWidth);
    Pump();
    for (const auto& [col, row] : {std::pair<Integer, Integer>{3, 3}, {4, 4}, {3, 4}, {4, 3}}) {
      const vcl::TRect r = FGrid->CellRect(col, row);
      for (const vcl::TPoint at : {vcl::TPoint{r.Left, r.Top}, vcl::TPoint{r.Right - 1, r.Bottom - 1}}) {
        FGrid->SetCol(1);
        FGrid->SetRow(1);
        FWs.Click(FGrid->Handle(), at);
        FWs.Wait(1000);  // no double click with the next one
        Pump();
        EXPECT_EQ(FGrid->Col(), col) << at.X << "," << at.Y;
        EXPECT_EQ(FGrid->Row(), row) << at.X << "," << at.Y;
      }
    }
  }
}

// A width or height below zero hides its column or row wherever it is, fixed or not, as -1 does:
// the grid paints the same, its cells lie in the same places and a click lands on the cell painted
// under it (a -30 used to pull the next cells back over the fixed ones, where a click chose the
// hidden column).
TEST_F(GridTest, AnyNegativeExtentHidesItsColumnOrRowAsMinusOneDoes) {
  FGrid->SetOptions(FGrid->Options() & ~goRangeSelect);
  FGrid->SetFixedCols(2);
  FGrid->SetFixedRows(2);
  const auto look = [&](Integer AExtent) {
    FGrid->SetColWidths(1, AExtent);  // fixed
    FGrid->SetColWidths(3, AExtent);
    FGrid->SetRowHeights(1, AExtent);  // fixed
    FGrid->SetRowHeights(3, AExtent);
    FGrid->SetCol(2);
    FGrid->SetRow(2);
    Pump();
    FGrid->Repaint();
    return FWs.Surface(FOrm->Handle())->Pixels;
  };
  const std::vector<uint8_t> hidden = look(-1);
  const vcl::TRect cell = FGrid->CellRect(4, 4);
  for (const Integer extent : {-2, -30, std::numeric_limits<Integer>::min()}) {
    SCOPED_TRACE(extent);
    EXPECT_TRUE(look(extent) == hidden) << "painted as with hidden columns and rows";
    EXPECT_EQ(FGrid->CellRect(4, 4), cell);
    FWs.Wait(1000);  // no double click with the last one
    FWs.Click(FGrid->Handle(), {cell.Left, cell.Top});
    Pump();
    EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{4, 4})) << "the click lands on the cell under it";
  }
}

TEST_F(GridTest, InsetsGetRowEdgesForEveryVisibleRow) {
  FGrid->Inset = 5;
  FGrid->Edges.clear();
  FGrid->Repaint();
  ASSERT_EQ(FGrid->Edges.size(), 8u);  // rows 1..4 below the title, left and right
  EXPECT_EQ(FGrid->Edges[0], "1L5");
  EXPECT_EQ(FGrid->Edges[1], "1R5");
}

// The grid's scroll bar comes as it gets more than it shows (a column the user drags wider, rows,
// columns or taller rows the host gives): the client area shrinks and the grid's OnResize runs. One
// that closes the form for good ends the step there, with nothing of the freed grid touched.
TEST_F(GridTest, AnOnResizeRunAsAScrollBarComesThatFreesTheFormEndsTheStep) {
  enum THow { hDragEdge, hRows, hColumns, hRowHeight };
  struct TCase {
    const char* What;
    THow How;
  };
  const TCase cases[] = {
      {"the user drags a column's edge past the grid's right", hDragEdge},
      {"the host gives more rows", hRows},
      {"the host gives more columns", hColumns},
      {"the host makes the rows taller", hRowHeight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) SetUp();
    FGrid->SetScrollBars(ssBoth);
    FGrid->SetOptions(FGrid->Options() | goColSizing);
    Pump();
    ASSERT_EQ(vcl::GetStyle(FGrid->Handle()) & (vcl::WS_HSCROLL | vcl::WS_VSCROLL), 0u);
    mvtest::TFormCloser closer(&FOrm);
    FGrid->OnResize = {&closer, &mvtest::TFormCloser::Close};
    const Integer edge = 64 + 1 + 64;  // the end of column 1
    switch (c.How) {
      case hDragEdge:
        FWs.MouseDown(FGrid->Handle(), {edge, 10});
        FWs.MouseMove(FGrid->Handle(), {edge + 200, 10}, vcl::ssLeft);
        FWs.MouseUp(FGrid->Handle(), {edge + 200, 10});
        break;
      case hRows: FGrid->SetRowCount(30); break;
      case hColumns: FGrid->SetColCount(12); break;
      default: FGrid->SetDefaultRowHeight(60); break;
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

TEST_F(GridTest, DraggingAColumnEdgeSizesItUnlessTooSmall) {
  FGrid->SetOptions(FGrid->Options() | goColSizing);
  const Integer edge = 64 + 1 + 64;  // the end of column 1
  FWs.MouseDown(FGrid->Handle(), {edge, 10});
  Pump();
  EXPECT_EQ(FGrid->GridState(), gsColSizing);
  FWs.ClearPaintLog();
  FWs.MouseMove(FGrid->Handle(), {edge + 20, 10}, vcl::ssLeft);
  Pump();
  bool line = false;  // the dotted line where the edge will be
  const std::string at = std::to_string(edge + 20) + ",0-" + std::to_string(edge + 20) + ",";
  for (const String& l : FWs.PaintLog()) line = line || VclGridsU8(l).find("Line " + at) != std::string::npos;
  EXPECT_TRUE(line);
  FWs.MouseUp(FGrid->Handle(), {edge + 20, 10});
  Pump();
  EXPECT_EQ(FGrid->ColWidths(1), 84);
  EXPECT_EQ(FGrid->GridState(), gsNormal);
  const Integer edge2 = 65 + 84;
  FWs.MouseDown(FGrid->Handle(), {edge2, 10});
  FWs.MouseMove(FGrid->Handle(), {66, 10}, vcl::ssLeft);
  FWs.MouseUp(FGrid->Handle(), {66, 10});
  Pump();
  EXPECT_EQ(FGrid->ColWidths(1), 84) << "a width of 1 pixel or less is refused";
}

// A hidden column has no edge and takes no room: a press beside the line before it holds nothing, and
// a column sized after hidden ones ends where the user lets its edge go, with thin and thick lines.
TEST_F(GridTest, HiddenColumnsAreNeitherTakenHoldOfNorCountedWhenTheUserSizesAColumn) {
  const vcl::TShiftState none = 0;
  FGrid->SetOptions(FGrid->Options() | goColSizing);
  for (const Integer lineWidth : {1, 9}) {
    SCOPED_TRACE("grid lines " + std::to_string(lineWidth) + " wide");
    FGrid->SetGridLineWidth(lineWidth);
    for (Integer c = 1; c < FGrid->ColCount(); ++c) FGrid->SetColWidths(c, 64);
    FGrid->SetColWidths(1, -1);
    Pump();
    const auto drag = [&](Integer AFrom, Integer ATo) {
      FWs.MouseDown(FGrid->Handle(), {AFrom, 10}, vcl::mbLeft, none);
      FWs.MouseMove(FGrid->Handle(), {(AFrom + ATo) / 2, 10}, vcl::ssLeft);
      FWs.MouseMove(FGrid->Handle(), {ATo, 10}, vcl::ssLeft);
      FWs.MouseUp(FGrid->Handle(), {ATo, 10}, vcl::mbLeft, none);
      Pump();
    };
    // Just inside column 2, next to the line of the fixed column: nothing is sized.
    const Integer start = FGrid->CellRect(2, 0).Left;
    drag(start + lineWidth / 2 + 1, start + 40);
    EXPECT_EQ(FGrid->ColWidths(1), -1) << "the hidden column stays hidden";
    EXPECT_EQ(FGrid->ColWidths(2), 64);
    // The right edge of column 2, after the hidden column, dragged 30 pixels on.
    const Integer edge = FGrid->CellRect(2, 0).Right;
    drag(edge, edge + 30);
    EXPECT_EQ(FGrid->ColWidths(2), 94);
    EXPECT_EQ(FGrid->CellRect(2, 0).Right, edge + 30);
    EXPECT_EQ(FGrid->ColWidths(1), -1);
  }
}

TEST_F(GridTest, TheSplitPointerShowsOverTheEdgesThatCanBeSized) {
  const Integer colEdge = 64 + 1 + 64;  // the end of column 1, in the title row
  const Integer rowEdge = 24 + 1 + 24;  // the end of row 1, in the fixed column
  struct TCase {
    const char* Name;
    TGridOptions Options;
    vcl::TPoint At;
    vcl::TCursor Pointer;
  };
  static const TCase cases[] = {
      {"column edge", goColSizing, {colEdge, 10}, vcl::crHSplit},
      {"row edge", goRowSizing, {10, rowEdge}, vcl::crVSplit},
      {"column edge among the data", goColSizing | goRowSizing, {colEdge, 60}, 0},
      {"inside a title", goColSizing, {colEdge - 20, 10}, 0},
      {"column edge, sizing off", goRowSizing, {colEdge, 10}, 0},
  };
  for (const auto& c : cases) {
    FGrid->SetOptions(DefaultGridOptions | c.Options);
    FWs.MouseMove(FGrid->Handle(), {300, 150});
    FWs.MouseMove(FGrid->Handle(), c.At);
    Pump();
    EXPECT_EQ(FWs.WindowCursor(FGrid->Handle()), c.Pointer) << c.Name;
  }
  FGrid->SetOptions(DefaultGridOptions | goColSizing);
  FWs.MouseMove(FGrid->Handle(), {colEdge, 10});
  FWs.MouseDown(FGrid->Handle(), {colEdge, 10});
  FWs.MouseMove(FGrid->Handle(), {colEdge + 40, 10}, vcl::ssLeft);
  Pump();
  EXPECT_EQ(FWs.WindowCursor(FGrid->Handle()), vcl::crHSplit) << "kept while sizing";
  FWs.MouseUp(FGrid->Handle(), {colEdge + 40, 10});
  FWs.MouseMove(FGrid->Handle(), {300, 150});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(FGrid->Handle()), 0);
}

TEST_F(GridTest, MovingColumnsAndRowsCarriesTheirState) {
  FGrid->SetColWidths(1, 10);
  FGrid->SetCol(1);
  FGrid->RelocateGridColumn(1, 3);
  EXPECT_EQ(FGrid->ColWidths(3), 10);
  EXPECT_EQ(FGrid->Col(), 3);
  FGrid->SetRow(2);
  FGrid->RelocateGridRow(1, 3);
  EXPECT_EQ(FGrid->Row(), 1) << "a row between the two moves one step towards the origin";
  FGrid->CountsChanged = 0;
  FGrid->InsertOrRemoveCells(2, 2, true);
  EXPECT_EQ(FGrid->RowCount(), 7);
  EXPECT_EQ(FGrid->CountsChanged, 1);
  EXPECT_THROW(FGrid->InsertOrRemoveCells(6, -6, true), EInvalidGridOperation);
}

TEST_F(GridTest, ScalingMultipliesTheExtentsBoundsAndFontAndMovesAnOpenEditor) {
  FGrid->SetParentFont(false);
  FGrid->SetColWidths(1, 80);
  FGrid->SetColWidths(2, -1);  // hidden
  FGrid->SetRowHeights(3, 30);
  FGrid->SetOptions(FGrid->Options() | goEditing);
  FGrid->SetFocus();
  Pump();
  FWs.TypeText(u"\r");
  Pump();
  ASSERT_TRUE(FGrid->EditorMode());
  const Integer fontHeight = FGrid->Font()->Height();
  FGrid->ChangeScale(3, 3);
  EXPECT_EQ(FGrid->ColWidths(1), 80) << "equal factors change nothing";
  FGrid->ChangeScale(3, 2);
  EXPECT_EQ(FGrid->DefaultColWidth(), 96);
  EXPECT_EQ(FGrid->ColWidths(0), 96);
  EXPECT_EQ(FGrid->ColWidths(1), 120);
  EXPECT_EQ(FGrid->ColWidths(2), -1) << "a hidden column stays hidden";
  EXPECT_EQ(FGrid->DefaultRowHeight(), 36);
  EXPECT_EQ(FGrid->RowHeights(3), 45);
  EXPECT_EQ(FGrid->Width(), 600);
  EXPECT_EQ(FGrid->Height(), 300);
  EXPECT_EQ(FGrid->Font()->Height(), MulDiv(fontHeight, 3, 2));
  EXPECT_EQ(FGrid->InplaceEditor()->BoundsRect(), FGrid->CellRect(1, 1)) << "the editor follows its cell";
}

TEST_F(GridTest, EnterTogglesTheEditorWhichWritesItsTextBack) {
  FGrid->SetOptions(FGrid->Options() | goEditing);
  FGrid->SetFocus();
  Pump();
  FWs.TypeText(u"\r");  // Enter arrives as a character too
  Pump();
  ASSERT_NE(FGrid->InplaceEditor(), nullptr);
  EXPECT_TRUE(FGrid->EditorMode());
  EXPECT_TRUE(FGrid->InplaceEditor()->EditorVisible());
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"c1r1");
  EXPECT_EQ(FGrid->InplaceEditor()->BoundsRect(), FGrid->CellRect(1, 1));
  FWs.TypeText(u"xy");
  Pump();
  Key(vcl::VK_DOWN);  // handed to the grid: the text is stored, the editor follows the cell
  ASSERT_FALSE(FGrid->Edits.empty());
  EXPECT_EQ(FGrid->Edits.back(), "1,1=xy");
  EXPECT_EQ(FGrid->Row(), 2);
  EXPECT_FALSE(FGrid->EditorMode());
  FWs.TypeText(u"q");  // a character opens the editor with it
  Pump();
  ASSERT_TRUE(FGrid->EditorMode());
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"q");
}

// The cell editor's keys, as the user presses them on a grid that edits (and shows its editor always
// where told): a cell that cannot change takes no typing, deleting, cutting or pasting while the keys
// that move still move; Enter selects the whole text and then puts the caret at its end, never closing
// the editor; Left and Home at the start of the text go to the previous cell only where the editor
// shows always; F2 that the grid's OnKeyDown takes keeps the selection; two presses in quick
// succession, on the grid and then on its editor, are a double click.
TEST_F(GridTest, TheCellEditorsKeysFollowTheGridsRules) {
  FGrid->SetOptions(FGrid->Options() | goEditing | goAlwaysShowEditor);
  FGrid->SetFocus();
  Pump();
  TQVclInplaceEdit* editor = FGrid->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->Focused());
  const auto reset = [&](Integer ACol) {
    FGrid->SetCol(ACol);
    FGrid->SetRow(1);
    Pump();
    editor->SetText(u"c" + vcl::Utf8ToString(std::to_string(ACol)) + u"r1");
    editor->SelectAll();
  };
  FWs.SetClipboardText(u"pasted");
  FGrid->Modifiable = false;
  struct TChange {
    const char* Name;
    std::function<void()> Act;
  };
  const TChange refused[] = {
      {"typing", [&] { FWs.TypeText(u"z"); }},
      {"Delete", [&] { Key(vcl::VK_DELETE); }},
      {"Backspace", [&] { FWs.TypeText(u"\b"); }},
      {"Shift+Insert", [&] { Key(vcl::VK_INSERT, vcl::ssShift); }},
      {"Ctrl+V", [&] { Key('V', vcl::ssCtrl); }},
      {"Ctrl+X", [&] { Key('X', vcl::ssCtrl); }},
      {"paste", [&] { editor->Perform(vcl::WM_PASTE, 0, 0); }},
      {"cut", [&] { editor->Perform(vcl::WM_CUT, 0, 0); }},
      {"clear", [&] { editor->Perform(vcl::WM_CLEAR, 0, 0); }},
  };
  for (const auto& c : refused) {
    reset(2);
    c.Act();
    Pump();
    EXPECT_EQ(VclGridsU8(editor->Text()), "c2r1") << c.Name;
  }
  Key(vcl::VK_DOWN);
  EXPECT_EQ(FGrid->Row(), 2) << "moving still works";
  FGrid->Modifiable = true;

  reset(2);
  const auto enter = [&] {
    FWs.TypeText(u"\r");  // Enter arrives as a character too
    Pump();
  };
  enter();
  EXPECT_EQ(editor->SelLength(), 0) << "Enter on the whole text: nothing selected";
  EXPECT_EQ(editor->SelStart(), 4) << "the caret at the end";
  enter();
  EXPECT_EQ(editor->SelLength(), 4) << "Enter again: all selected";
  EXPECT_TRUE(FGrid->EditorMode());
  EXPECT_TRUE(editor->EditorVisible());

  for (const bool always : {true, false}) {
    SCOPED_TRACE(always ? "editor shown always" : "editor opened by the user");
    FGrid->SetOptions(always ? FGrid->Options() | goAlwaysShowEditor : FGrid->Options() & ~goAlwaysShowEditor);
    for (const vcl::Word k : {vcl::VK_LEFT, vcl::VK_HOME}) {
      reset(3);
      FGrid->SetEditorMode(true);
      Pump();
      editor->SetSelStart(0);
      editor->SetSelLength(0);
      Key(k);
      EXPECT_EQ(FGrid->Col(), !always ? 3 : k == vcl::VK_HOME ? 1 : 2) << k;
    }
  }
  FGrid->SetOptions(FGrid->Options() | goAlwaysShowEditor);

  struct TF2Taker : vcl::TObject {
    void KeyDown(vcl::TObject*, vcl::Word& AKey, vcl::TShiftState) {
      if (AKey == vcl::VK_F2) AKey = 0;
    }
    int DblClicks = 0;
    void DblClick(vcl::TObject*) { ++DblClicks; }
  } taker;
  FGrid->OnKeyDown = {&taker, &TF2Taker::KeyDown};
  reset(2);
  Key(vcl::VK_F2);
  EXPECT_EQ(editor->SelLength(), 4) << "F2 taken by OnKeyDown keeps the selection";
  FGrid->OnKeyDown = {};
  Key(vcl::VK_F2);
  EXPECT_EQ(editor->SelLength(), 0) << "F2 otherwise puts the caret at the end";

  FGrid->OnDblClick = {&taker, &TF2Taker::DblClick};
  reset(2);
  FWs.Wait(1000);
  const vcl::TRect cell = FGrid->CellRect(3, 1);
  FWs.Click(FGrid->Handle(), {cell.Left + 5, cell.Top + 5});
  Pump();
  ASSERT_EQ(FGrid->Col(), 3);
  ASSERT_TRUE(editor->EditorVisible());
  const Integer before = taker.DblClicks;
  FWs.Wait(100);
  FWs.Click(editor->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(taker.DblClicks - before, 1) << "the second press, on the editor, made a double click";
}

// A dialog shown from a press on the grid (OnMouseDown) takes the mouse from it: the range the press
// began is over, so the mouse moved afterwards without a button selects nothing more.
TEST_F(GridTest, ADialogShownFromAPressEndsTheRangeSelection) {
  struct TAsker : vcl::TObject {
    int Shown = 0;
    void Down(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, Integer, Integer) {
      ++Shown;
      mvtest::ShowDialogClosedAtOnce();
    }
  } asker;
  FGrid->SetOptions(FGrid->Options() | goRangeSelect);
  FGrid->OnMouseDown = {&asker, &TAsker::Down};
  const vcl::TRect a = FGrid->CellRect(1, 1), b = FGrid->CellRect(3, 3);
  FWs.MouseDown(FGrid->Handle(), {a.Left + 5, a.Top + 5});
  Pump();
  ASSERT_EQ(asker.Shown, 1);
  FWs.MouseMove(FGrid->Handle(), {b.Left + 5, b.Top + 5});
  FWs.Advance(200);
  Pump();
  const TGridRect sel = FGrid->Selection();
  EXPECT_EQ(sel.Right, 1) << "the moved mouse selected up to column " << sel.Right;
  EXPECT_EQ(sel.Bottom, 1);
  EXPECT_EQ(vcl::GetCapture(), 0u);
}

// A move whose editor text the grid's owner refuses (OnSetEditText raises) does not happen: the cell
// stays current and alone selected, instead of the current cell moving on with the anchor left behind.
TEST_F(GridTest, AMoveWhoseEditorTextIsRefusedStaysOnTheCell) {
  struct TRefuser : vcl::TObject {
    void SetText(vcl::TObject*, Integer, Integer, const String& AValue) {
      if (AValue == u"bad") throw vcl::Exception(u"Not a valid value");
    }
  } refuser;
  auto* grid = new TQVclDrawGrid(FOrm);
  grid->SetBounds(0, 0, 400, 200);
  grid->SetParent(FOrm);
  grid->SetOptions(grid->Options() | goEditing | goTabs);
  grid->OnSetEditText = {&refuser, &TRefuser::SetText};
  for (const vcl::Word key : {vcl::VK_DOWN, vcl::VK_TAB, vcl::VK_RIGHT}) {
    SCOPED_TRACE("key " + std::to_string(key));
    grid->SetEditorMode(false);
    grid->SetCol(1);
    grid->SetRow(1);
    grid->SetFocus();
    Pump();
    FWs.TypeText(u"\r");
    FWs.TypeText(u"bad");
    Pump();
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Focused());
    FWs.PressKey(key);
    Pump();
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
    const TGridRect sel = grid->Selection();
    EXPECT_TRUE(sel.Left == 1 && sel.Right == 1 && sel.Top == 1 && sel.Bottom == 1)
        << sel.Left << "," << sel.Top << " - " << sel.Right << "," << sel.Bottom;
    // The cell the user stays on is the focused one, not painted as a selected cell beside it.
    grid->Repaint();
    const vcl::TRect r = grid->CellRect(1, 1);
    EXPECT_NE(FWs.PixelAt(grid->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}),
              vcl::ColorToRGB(vcl::clHighlight));
  }
}

TEST_F(GridTest, AnOpenEditorFollowsItsCellWhenTheUserResizesTheForm) {
  FGrid->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  FGrid->SetCol(4);
  OpenEditorAndType(u"xy");
  const vcl::TRect before = FGrid->CellRect(4, 1);
  ASSERT_EQ(FGrid->InplaceEditor()->BoundsRect(), before);
  // Narrower: the cell is cut by the grid's edge; wider again: whole.
  for (const Integer width : {before.Left + 100 + 30, 500}) {
    FWs.ResizeByUser(FOrm->Handle(), {width, 300});
    Pump();
    ASSERT_EQ(FGrid->Width(), width - 100);
    EXPECT_EQ(FGrid->InplaceEditor()->BoundsRect(), FGrid->CellRect(4, 1))
        << "the editor covers the cell as shown";
  }
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"xy");
}

TEST_F(GridTest, HidingTheFocusedEditorKeepsItHidden) {
  OpenEditorAndType(u"xy");
  FGrid->Edits.clear();
  const vcl::TRect other = FGrid->CellRect(3, 2);
  FWs.MouseDown(FGrid->Handle(), {other.Left + 5, other.Top + 5});
  Pump();
  EXPECT_EQ(FGrid->Edits, (std::vector<std::string>{"1,1=xy"})) << "stored once, the editor not filled again";
  EXPECT_FALSE(FGrid->InplaceEditor()->EditorVisible());
  FWs.MouseUp(FGrid->Handle(), {other.Left + 5, other.Top + 5});
  Pump();
  FGrid->SetEditorMode(true);
  ASSERT_TRUE(FGrid->InplaceEditor()->Focused());
  FGrid->InplaceEditor()->UpdateLoc({});  // as when its cell scrolls out of view
  Pump();
  EXPECT_FALSE(FGrid->InplaceEditor()->EditorVisible());
  EXPECT_TRUE(FGrid->Focused());
}

TEST_F(GridTest, TheGridStaysTheActiveControlUnderItsEditorWhoseCellIsNotPainted) {
  std::vector<std::string> drawn;
  struct TSink : vcl::TObject {
    std::vector<std::string>* Out;
    void Draw(vcl::TObject*, Integer AC, Integer AR, vcl::TRect, TGridDrawState) {
      Out->push_back(std::to_string(AC) + "," + std::to_string(AR));
    }
  } sink;
  sink.Out = &drawn;
  FGrid->OnDrawCell = {&sink, &TSink::Draw};
  OpenEditorAndType(u"");
  EXPECT_EQ(FOrm->ActiveControl(), FGrid);
  drawn.clear();
  FGrid->Repaint();
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "1,1"), 0) << "the editor covers its cell";
  FGrid->SetColWidths(1, 90);  // the editor follows its cell while it has the focus
  EXPECT_EQ(FGrid->InplaceEditor()->BoundsRect(), FGrid->CellRect(1, 1));
  FGrid->OnDrawCell = {};
}

// A cell whose column or row is hidden (no width or no height, as a host hides one) is not edited:
// no editor opens over it and nothing typed goes into it, whether the editor was closed or open
// when the cell was hidden. The user's text typed while it showed is kept; on a shown cell again
// typing edits as before.
TEST_F(GridTest, TypingOnAHiddenCellOpensNoEditorAndWritesNothing) {
  struct TCase {
    const char* Name;
    bool Row;          // hide the row rather than the column
    Integer Extent;    // 0: a line is left; -1: not even the line
    bool EditorOpen;   // the editor was open (with text typed) when the cell was hidden
  };
  static const TCase cases[] = {{"column 0", false, 0, false}, {"column -1", false, -1, false},
                                {"row 0", true, 0, false},     {"row -1", true, -1, false},
                                {"column hidden under the open editor", false, 0, true},
                                {"row hidden under the open editor", true, -1, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* grid = new TQVclStringGrid(FOrm);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetParent(FOrm);
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCells(2, 2, u"kept");
    grid->SetCol(2);
    grid->SetRow(2);
    grid->SetFocus();
    Pump();
    if (c.EditorOpen) {
      FWs.TypeText(u"\r");
      FWs.TypeText(u"ab");
      Pump();
      ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Focused());
    }
    if (c.Row) grid->SetRowHeights(2, c.Extent);
    else grid->SetColWidths(2, c.Extent);
    Pump();
    const String before = grid->Cells(2, 2);
    EXPECT_EQ(before, c.EditorOpen ? u"ab" : u"kept") << "what the user typed while it showed is kept";
    FWs.TypeText(u"xy");
    Pump();
    FWs.PressKey(vcl::VK_F2);
    FWs.TypeText(u"z");
    Pump();
    EXPECT_EQ(VclGridsU8(grid->Cells(2, 2)), VclGridsU8(before)) << "nothing goes into the hidden cell";
    EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->EditorVisible());
    // On a shown cell the user edits again.
    FWs.PressKey(c.Row ? vcl::VK_DOWN : vcl::VK_RIGHT);
    Pump();
    grid->SetEditorMode(false);
    FWs.TypeText(u"q");
    Pump();
    FWs.PressKey(vcl::VK_DOWN);  // handed to the grid, which stores the text
    Pump();
    EXPECT_EQ(VclGridsU8(grid->Cells(c.Row ? 2 : 3, c.Row ? 3 : 2)), "q") << "typed into the shown cell";
    EXPECT_EQ(VclGridsU8(grid->Cells(2, 2)), VclGridsU8(before));
    grid->Free();
    Pump();
  }
}

TEST_F(GridTest, PressOnATitleRestoresTheEditorMode) {
  FGrid->SetOptions(FGrid->Options() | goEditing | goColMoving);
  FGrid->SetFocus();
  Pump();
  FGrid->SetEditorMode(true);
  ASSERT_TRUE(FGrid->InplaceEditor()->EditorVisible());
  FWs.MouseDown(FGrid->Handle(), {100, 5});
  Pump();
  EXPECT_FALSE(FGrid->InplaceEditor()->EditorVisible()) << "hidden while the title is pressed";
  FWs.MouseUp(FGrid->Handle(), {100, 5});
  Pump();
  EXPECT_TRUE(FGrid->EditorMode());
  EXPECT_TRUE(FGrid->InplaceEditor()->EditorVisible());
  EXPECT_EQ(FGrid->InplaceEditor()->BoundsRect(), FGrid->CellRect(FGrid->Col(), FGrid->Row()));
}

TEST_F(GridTest, SelectCellEventCanRefuseAMove) {
  struct TGate : vcl::TObject {
    void Select(vcl::TObject*, Integer AC, Integer, bool& ACan) { ACan = AC != 3; }
  } gate;
  FGrid->OnSelectCell = {&gate, &TGate::Select};
  FGrid->SetCol(3);
  EXPECT_EQ(FGrid->Col(), 1);
  FGrid->SetFocus();
  Pump();
  Key(vcl::VK_RIGHT);
  Key(vcl::VK_RIGHT);
  EXPECT_EQ(FGrid->Col(), 2);
}

// OnSelectCell may take away rows or columns, the cell asked for among them: the current cell then
// stays on the grid rather than move to a cell that is no longer there.
TEST_F(GridTest, ASelectCellThatTakesTheCellAwayKeepsTheCurrentCellOnTheGrid) {
  struct TTaker : vcl::TObject {
    TTestGrid* Grid = nullptr;
    void Select(vcl::TObject*, Integer AC, Integer AR, bool&) {
      if (AR >= 3) Grid->SetRowCount(3);
      if (AC >= 3) Grid->SetColCount(3);
    }
  };
  const struct {
    const char* What;
    bool Click;
    Integer Col, Row;
  } cases[] = {{"a click on a row taken away", true, 1, 6},
               {"a click on a column taken away", true, 4, 1},
               {"Ctrl+End", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FGrid->OnSelectCell = {};
    FGrid->SetRowCount(10);
    FGrid->SetColCount(5);
    FGrid->SetCol(1);
    FGrid->SetRow(1);
    FGrid->SetFocus();
    Pump();
    TTaker taker;
    taker.Grid = FGrid;
    FGrid->OnSelectCell = {&taker, &TTaker::Select};
    if (c.Click) {
      const vcl::TRect r = FGrid->CellRect(c.Col, c.Row);
      FWs.Click(FGrid->Handle(), {r.Left + 3, r.Top + 3});
    } else {
      FWs.PressKey(vcl::VK_END, vcl::ssCtrl);
    }
    Pump();
    FGrid->OnSelectCell = {};
    ASSERT_TRUE(FGrid->RowCount() == 3 || FGrid->ColCount() == 3) << "the handler ran";
    EXPECT_LT(FGrid->Row(), FGrid->RowCount());
    EXPECT_LT(FGrid->Col(), FGrid->ColCount());
  }
}

// Rows or columns taken away from under the current cell move it to the nearest cell left. An
// OnSelectCell that refuses that move cannot keep the grid on a cell that is gone, and one that
// closes the form for good ends the change there.
TEST_F(GridTest, RowsOrColumnsTakenFromUnderTheCurrentCellMoveItOntoTheGridWhateverOnSelectCellDoes) {
  struct THandler : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void Refuse(vcl::TObject*, Integer, Integer, bool& ACan) { ACan = false; }
    void Select(vcl::TObject*, Integer, Integer, bool&) { Close(); }
  };
  const struct {
    const char* What;
    bool Rows, Closes;
  } cases[] = {{"rows, refused", true, false},
               {"columns, refused", false, false},
               {"rows, the form closed", true, true},
               {"columns, the form closed", false, true}};
  FOrm->Free();
  FOrm = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 516, 339);
    auto* grid = new TQVclStringGrid(FOrm);
    grid->SetBounds(0, 0, 500, 300);
    grid->SetColCount(6);
    grid->SetRowCount(10);
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetParent(FOrm);
    FOrm->Show();
    grid->SetFocus();
    grid->SetCol(5);
    grid->SetRow(8);
    Pump();
    THandler handler(&FOrm);
    grid->OnSelectCell = {&handler, c.Closes ? &THandler::Select : &THandler::Refuse};
    if (c.Rows) grid->SetRowCount(5);
    else grid->SetColCount(3);
    Pump();
    if (c.Closes) {
      EXPECT_EQ(handler.Count, 1);
      EXPECT_EQ(FOrm, nullptr);
      if (FOrm) std::exchange(FOrm, nullptr)->Free();
      continue;
    }
    const Integer col = c.Rows ? 5 : 2, row = c.Rows ? 4 : 8;
    EXPECT_EQ(grid->Col(), col);
    EXPECT_EQ(grid->Row(), row);
    grid->OnSelectCell = {};
    FWs.TypeText(u"q");
    FWs.PressKey(vcl::VK_RETURN);
    Pump();
    EXPECT_EQ(grid->Cells(col, row), u"q") << "typing goes into the cell the grid shows as current";
    std::exchange(FOrm, nullptr)->Free();
  }
  FOrm = new vcl::TForm(nullptr);  // the fixture's form for its end
}

// A drag that moves or sizes a column or row ends when the columns or rows change under it (here
// from the grid's OnMouseMove during the drag, as a refresh of the data would): its release moves
// and sizes nothing, and leaves the current cell on the grid.
TEST_F(GridTest, ADragWhoseColumnsOrRowsChangeUnderItEndsWithoutMovingOrSizing) {
  struct TShrink : vcl::TObject {
    TQVclStringGrid* Grid = nullptr;
    bool Rows = false;
    void Move(vcl::TObject*, vcl::TShiftState, Integer, Integer) {
      if (Rows) Grid->SetRowCount(3);
      else Grid->SetColCount(3);
    }
    int Reported = 0;
    void Report(vcl::TObject*, const vcl::Exception&) { ++Reported; }
  };
  enum TDrag { dMoveColumn, dMoveRow, dSizeColumn, dSizeRow };
  const struct {
    const char* What;
    TDrag Drag;
  } cases[] = {{"a column moved", dMoveColumn},
               {"a row moved", dMoveRow},
               {"a column sized", dSizeColumn},
               {"a row sized", dSizeRow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto* grid = new TQVclStringGrid(FOrm);
    grid->SetBounds(0, 0, 500, 300);
    grid->SetColCount(6);
    grid->SetRowCount(8);
    grid->SetOptions(grid->Options() | goColMoving | goRowMoving | goColSizing | goRowSizing);
    grid->SetParent(FOrm);
    for (Integer col = 0; col < 6; ++col)
      for (Integer row = 0; row < 8; ++row)
        grid->SetCells(col, row, vcl::Utf8ToString(std::to_string(col) + "," + std::to_string(row)));
    grid->SetCol(5);
    grid->SetRow(7);
    grid->SetFocus();
    Pump();
    const bool rows = c.Drag == dMoveRow || c.Drag == dSizeRow;
    const vcl::TRect last = rows ? grid->CellRect(0, 7) : grid->CellRect(5, 0);
    vcl::TPoint from{last.Left + 5, last.Top + 5}, to;
    switch (c.Drag) {
      case dMoveColumn: to = {grid->CellRect(2, 0).Left + 5, from.Y}; break;
      case dMoveRow: to = {from.X, grid->CellRect(0, 2).Top + 5}; break;
      case dSizeColumn:
        from.X = last.Right;
        to = {from.X + 30, from.Y};
        break;
      case dSizeRow:
        from.Y = last.Bottom;
        to = {from.X, from.Y + 10};
        break;
    }
    TShrink shrink;
    shrink.Grid = grid;
    shrink.Rows = rows;
    vcl::Application()->OnException = {&shrink, &TShrink::Report};
    FWs.MouseDown(grid->Handle(), from);
    Pump();
    ASSERT_NE(grid->GridState(), gsNormal);
    grid->OnMouseMove = {&shrink, &TShrink::Move};
    FWs.MouseMove(grid->Handle(), to, vcl::ssLeft);
    Pump();
    grid->OnMouseMove = {};
    ASSERT_EQ(rows ? grid->RowCount() : grid->ColCount(), 3);
    FWs.MouseUp(grid->Handle(), to);
    Pump();
    vcl::Application()->OnException = {};
    EXPECT_EQ(shrink.Reported, 0);
    EXPECT_EQ(grid->GridState(), gsNormal);
    EXPECT_LT(grid->Col(), grid->ColCount());
    EXPECT_LT(grid->Row(), grid->RowCount());
    EXPECT_EQ(grid->Cells(2, 2), u"2,2") << "nothing moved";
    EXPECT_EQ(grid->ColWidths(2), grid->DefaultColWidth());
    EXPECT_EQ(grid->RowHeights(2), grid->DefaultRowHeight());
    grid->Free();
  }
}

// A line width at either end of the integer (a stored form can carry any): the grid lays out,
// scrolls, moves and answers clicks without its sums passing the integer; below 0 no line is drawn.
TEST_F(GridTest, LineWidthsAtTheIntegerLimitsLayTheGridOut) {
  FGrid->SetScrollBars(ssBoth);
  FGrid->SetColCount(30);
  FGrid->SetRowCount(30);
  FGrid->SetFocus();
  Pump();
  for (const Integer width : {-2147483647 - 1, -5}) {
    SCOPED_TRACE(width);
    FGrid->SetGridLineWidth(width);
    FGrid->Repaint();
    for (vcl::Word k : {vcl::VK_RIGHT, vcl::VK_DOWN, vcl::VK_NEXT, vcl::VK_END, vcl::VK_HOME}) Key(k);
    Key(vcl::VK_END, vcl::ssCtrl);
    EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{29, 29}));
    Key(vcl::VK_HOME, vcl::ssCtrl);
    const vcl::TRect cell = FGrid->CellRect(2, 2);
    FWs.Advance(1000);  // not a double click with the last case's
    FWs.Click(FGrid->Handle(), {cell.Left + 3, cell.Top + 3});
    Pump();
    EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{2, 2})) << "a click lands on its cell";
  }
  // The widest: laid out and moved through, not painted (its lines lie beyond the control).
  FGrid->SetGridLineWidth(2147483647);
  FGrid->SetCol(5);
  FGrid->SetRow(5);
  EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{5, 5}));
  EXPECT_EQ(FGrid->MouseCoord(3, 3), (TGridCoord{0, 0}));
  FGrid->SetGridLineWidth(1);
}

TEST_F(GridTest, WheelMovesTheRowAndUpdateUIStateStopsAtTheGrid) {
  FGrid->SetRowCount(20);
  FGrid->SetFocus();
  Pump();
  FWs.Wheel(FGrid->Handle(), {100, 100}, -2);
  Pump();
  EXPECT_EQ(FGrid->Row(), 3);
  EXPECT_EQ(FGrid->Perform(vcl::WM_UPDATEUISTATE, 0, 0), 1);
}

// A finger dragged over the grid drags its content a whole row (column) at a time: moving up shows
// the rows below, moving down those above; a part of a row is kept for the next move, and sideways
// moves scroll the columns. A pan that begins on the open editor drags the grid under it.
TEST_F(GridTest, APanScrollsTheRowsAndColumnsByWholeCells) {
  FGrid->SetRowCount(30);
  FGrid->SetColCount(30);
  Pump();
  const vcl::HWND h = FGrid->Handle();
  struct TStep {
    const char* Name;
    vcl::TPoint From;
    std::vector<vcl::TPoint> Path;
    Integer TopRow, LeftCol;
  };
  // Rows are 24 high and columns 64 wide, from row and column 1.
  const TStep steps[] = {
      {"up two rows and a bit", {100, 150}, {{100, 100}}, 3, 1},
      {"less than a row", {100, 150}, {{100, 140}}, 3, 1},
      {"up a bit, then the rest of a row", {100, 150}, {{100, 138}, {100, 126}}, 4, 1},
      {"down two rows", {100, 50}, {{100, 60}, {100, 100}}, 2, 1},
      {"left two columns", {300, 100}, {{170, 100}}, 2, 3},
      {"right one column", {200, 100}, {{264, 100}}, 2, 2},
      {"a tap", {200, 100}, {}, 2, 2},
  };
  for (const auto& step : steps) {
    FWs.Pan(h, step.From, step.Path);
    Pump();
    EXPECT_EQ(FGrid->TopRow(), step.TopRow) << step.Name;
    EXPECT_EQ(FGrid->LeftCol(), step.LeftCol) << step.Name;
  }
  OpenEditorAndType(u"x");
  const vcl::TRect editor = FGrid->InplaceEditor()->BoundsRect();
  const vcl::TPoint on{editor.Left + 5, editor.Top + 5};
  const Integer top = FGrid->TopRow();
  FWs.Pan(h, on, {{on.X, on.Y - 50}});
  Pump();
  EXPECT_EQ(FGrid->TopRow(), top + 2) << "begun on the editor";
}

// OnGesture hears a pan before the grid: a handler that takes it leaves the grid where it was, one
// that leaves it lets the grid scroll, and one that closes the form leaves the freed grid untouched.
TEST_F(GridTest, OnGestureHearsAPanBeforeTheGrid) {
  enum TMode { mPass, mTake, mClose };
  struct THandler : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    TMode Mode = mPass;
    int Heard = 0;
    void Gesture(vcl::TObject*, const vcl::TGestureEventInfo& AInfo, bool& AHandled) {
      if (AInfo.GestureID == vcl::igiPan) ++Heard;
      if (Mode == mTake) AHandled = true;
      if (Mode == mClose) Close();
    }
  };
  const struct {
    const char* Name;
    TMode Mode;
    Integer TopRow;  // after a pan up by two rows and a bit
  } cases[] = {{"left to the grid", mPass, 3}, {"taken by the handler", mTake, 1}, {"closing the form", mClose, 0}};
  THandler handler(&FOrm);
  FGrid->SetRowCount(30);
  FGrid->OnGesture = {&handler, &THandler::Gesture};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    handler.Mode = c.Mode;
    handler.Heard = 0;
    FGrid->SetTopRow(1);
    Pump();
    FWs.Pan(FGrid->Handle(), {100, 150}, {{100, 100}});
    Pump();
    EXPECT_GT(handler.Heard, 0);
    if (c.Mode == mClose) {
      EXPECT_EQ(FOrm, nullptr);
      FOrm = new vcl::TForm(nullptr);  // for the tear-down
      break;
    }
    EXPECT_EQ(FGrid->TopRow(), c.TopRow);
  }
}

// A draw grid's handlers run as the user moves: OnSelectCell as the current cell changes,
// OnSetEditText as the editor's text goes back, OnTopLeftChanged as the grid scrolls, OnClick after a
// move, OnDblClick, OnColumnMoved as a dragged column lands, OnMouseLeave as the mouse goes,
// OnMouseWheelDown as the wheel turns and OnExit as the focus leaves. Any of them may close the
// form for good; the key, the click, the wheel or the drag that ran it touches nothing of the freed
// grid or editor afterwards.
TEST_F(GridTest, AHandlerThatFreesTheFormAsTheUserMovesLeavesTheFreedGridUntouched) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    // Closes on a move away from the first cell (a press on it selects it again).
    void Select(vcl::TObject*, Integer ACol, Integer ARow, bool&) {
      if (ACol != 1 || ARow != 1) Close();
    }
    void Crossed(vcl::TObject*) { Close(); }
    void Wheel(vcl::TObject*, vcl::TShiftState, vcl::TPoint, bool&) { Close(); }  // leaves the notch
    void SetText(vcl::TObject*, Integer, Integer, const String&) { Close(); }
    void Moved(vcl::TObject*, Integer, Integer) { Close(); }
  };
  enum THandler { hSelectCell, hSetEditText, hTopLeft, hClick, hColumnMoved, hMouseLeave, hOtherExit, hWheelDown, hExit, hDblClick };
  enum TAction { aRight, aTab, aDown, aPageDown, aWheel, aClickCell, aShiftClickBelow, aDragSelect, aEnter, aDownInEditor,
                 aDragColumn, aMouseOut, aScrollBar, aClickOther, aDoubleClick, aTypeInEditor };
  struct TCase {
    THandler Handler;
    TAction Action;
  };
  const char* const handlerNames[] = {"OnSelectCell", "OnSetEditText", "OnTopLeftChanged", "OnClick",
                                      "OnColumnMoved", "OnMouseLeave", "another control's OnExit",
                                      "OnMouseWheelDown", "OnExit", "OnDblClick"};
  const char* const actionNames[] = {"Right",   "Tab",   "Down",          "Page Down",
                                     "the wheel", "a click on a cell", "a Shift+click on the row half shown", "a drag over cells", "Enter in the editor", "Down in the editor",
                                     "a column dragged by its title", "the mouse moved off the grid",
                                     "a line down on the scroll bar", "a click on another control",
                                     "a double click on a cell", "a character typed into the editor"};
  const TCase cases[] = {
      {hSelectCell, aRight},       {hSelectCell, aTab},           {hSelectCell, aPageDown},
      {hSelectCell, aWheel},       {hSelectCell, aClickCell},     {hSelectCell, aDownInEditor},
      {hSetEditText, aEnter},      {hSetEditText, aDownInEditor}, {hSetEditText, aClickCell},
      {hSetEditText, aTypeInEditor},
      {hTopLeft, aPageDown},       {hTopLeft, aDown}          ,  {hTopLeft, aWheel},          {hTopLeft, aShiftClickBelow},
      {hClick, aRight},            {hClick, aClickCell},          {hColumnMoved, aDragColumn},
      {hSelectCell, aDragSelect},  {hMouseLeave, aMouseOut},      {hOtherExit, aScrollBar},
      {hTopLeft, aScrollBar},      {hWheelDown, aWheel},        {hExit, aClickOther},        {hDblClick, aDoubleClick},
  };
  FOrm->Free();
  FOrm = nullptr;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(handlerNames[c.Handler]) + ", " + actionNames[c.Action]);
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 516, 339);
    auto* grid = new TQVclDrawGrid(FOrm);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetRowCount(30);
    // A Shift+click extends the selection of a grid that does not edit; a drag over the cells of a
    // grid that neither edits nor selects ranges moves the current cell.
    grid->SetOptions((grid->Options() & ~goRangeSelect) | goTabs | goColMoving |
                     (c.Action == aShiftClickBelow ? goRangeSelect : c.Action == aDragSelect ? 0 : goEditing));
    grid->SetParent(FOrm);
    FOrm->Show();
    grid->SetFocus();
    Pump();
    const bool inEditor = c.Action == aEnter || c.Action == aDownInEditor || c.Handler == hSetEditText;
    if (inEditor) {
      FWs.TypeText(u"\r");
      FWs.TypeText(u"x");
      Pump();
      ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Focused());
    }
    if (c.Handler == hTopLeft) grid->SetRow(grid->VisibleRowCount());  // the last row shown whole: a step down scrolls
    TCloser closer(&FOrm);
    switch (c.Handler) {
      case hSelectCell: grid->OnSelectCell = {&closer, &TCloser::Select}; break;
      case hSetEditText: grid->OnSetEditText = {&closer, &TCloser::SetText}; break;
      case hTopLeft: grid->OnTopLeftChanged = {&closer, &TCloser::Close}; break;
      case hClick: grid->OnClick = {&closer, &TCloser::Close}; break;
      case hColumnMoved: grid->OnColumnMoved = {&closer, &TCloser::Moved}; break;
      case hMouseLeave: grid->OnMouseLeave = {&closer, &TCloser::Crossed}; break;
      case hWheelDown: grid->OnMouseWheelDown = {&closer, &TCloser::Wheel}; break;
      case hExit: grid->OnExit = {&closer, &TCloser::Crossed}; break;
      case hDblClick: grid->OnDblClick = {&closer, &TCloser::Crossed}; break;
      case hOtherExit:
        mvtest::FocusedEdit(FOrm, vcl::Bounds(0, 250, 100, 20))->OnExit = {&closer, &TCloser::Crossed};
        break;
    }
    const auto cellPoint = [&](Integer ACol, Integer ARow) {
      const vcl::TRect r = grid->CellRect(ACol, ARow);
      return vcl::TPoint{r.Left + 5, r.Top + 5};
    };
    switch (c.Action) {
      case aRight: FWs.PressKey(vcl::VK_RIGHT); break;
      case aTab: FWs.PressKey(vcl::VK_TAB); break;
      case aPageDown: FWs.PressKey(vcl::VK_NEXT); break;
      case aDown: FWs.PressKey(vcl::VK_DOWN); break;
      case aWheel: FWs.Wheel(grid->Handle(), cellPoint(2, 2), -1); break;
      case aClickCell: FWs.Click(grid->Handle(), cellPoint(3, 3)); break;
      case aShiftClickBelow: {
        const vcl::TPoint at = cellPoint(2, grid->TopRow() + grid->VisibleRowCount());
        ASSERT_LT(at.Y, grid->ClientHeight());
        FWs.MouseDown(grid->Handle(), at, vcl::mbLeft, vcl::ssShift);
        FWs.MouseUp(grid->Handle(), at, vcl::mbLeft, vcl::ssShift);
        break;
      }
      case aEnter:
        FWs.KeyDown(vcl::VK_RETURN);
        FWs.TypeText(u"\r");
        FWs.KeyUp(vcl::VK_RETURN);
        break;
      case aDownInEditor: FWs.PressKey(vcl::VK_DOWN); break;
      case aDoubleClick: FWs.DoubleClick(grid->Handle(), cellPoint(3, 3)); break;
      case aTypeInEditor: FWs.TypeText(u"y"); break;
      case aClickOther: {
        auto* other = new vcl::TEdit(FOrm);
        other->SetBounds(0, 250, 100, 20);
        other->SetParent(FOrm);
        FWs.Click(other->Handle(), {3, 3});
        break;
      }
      case aScrollBar: vcl::SendMessage(grid->Handle(), vcl::WM_VSCROLL, vcl::SB_LINEDOWN, 0); break;
      case aDragSelect:
        FWs.MouseDown(grid->Handle(), cellPoint(1, 1));
        Pump();
        FWs.MouseMove(grid->Handle(), cellPoint(3, 3), vcl::ssLeft);
        Pump();
        if (FOrm) FWs.MouseUp(grid->Handle(), cellPoint(3, 3));
        break;
      case aMouseOut:
        FWs.MouseMove(grid->Handle(), cellPoint(2, 2));
        Pump();
        FWs.MouseMove(FOrm->Handle(), {450, 250});
        break;
      case aDragColumn: {
        const vcl::TPoint from = cellPoint(1, 0), to = cellPoint(3, 0);
        FWs.MouseDown(grid->Handle(), from);
        FWs.MouseMove(grid->Handle(), {from.X + 10, from.Y}, vcl::ssLeft);
        FWs.MouseMove(grid->Handle(), to, vcl::ssLeft);
        FWs.MouseUp(grid->Handle(), to);
        break;
      }
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FOrm) {
      FOrm->Free();
      FOrm = nullptr;
    }
  }
  // The fixture's form for its end.
  FOrm = new vcl::TForm(nullptr);
}

// A cell's drawing handler may close the form for good in the middle of a paint: the paint ends
// there, with nothing of the freed grid touched, whether the grid repaints or the form shows.
TEST_F(GridTest, AnOnDrawCellThatFreesTheFormEndsThePaint) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void Draw(vcl::TObject*, Integer, Integer, vcl::TRect, TGridDrawState) { Close(); }
  };
  FOrm->Free();
  FOrm = nullptr;
  for (const bool stringGrid : {false, true})
    for (const bool showing : {false, true}) {
      SCOPED_TRACE(std::string(stringGrid ? "string grid" : "draw grid") + (showing ? ", the form shows" : ""));
      FOrm = new vcl::TForm(nullptr);
      FOrm->SetBounds(100, 100, 516, 339);
      TQVclDrawGrid* grid = stringGrid ? new TQVclStringGrid(FOrm) : new TQVclDrawGrid(FOrm);
      grid->SetBounds(0, 0, 400, 200);
      grid->SetParent(FOrm);
      TCloser closer(&FOrm);
      if (showing) grid->OnDrawCell = {&closer, &TCloser::Draw};
      FOrm->Show();
      Pump();
      if (!showing) {
        grid->OnDrawCell = {&closer, &TCloser::Draw};
        grid->Repaint();
        Pump();
      }
      EXPECT_EQ(closer.Count, 1);
      EXPECT_EQ(FOrm, nullptr);
      if (FOrm) std::exchange(FOrm, nullptr)->Free();
    }
  FOrm = new vcl::TForm(nullptr);
}

// A grid's or a tab control's OnResize that closes the form for good as the form is scaled (the
// grid takes its new bounds before its font) ends the scaling there, with nothing of the freed
// grid, tabs or form touched.
TEST_F(GridTest, AnOnResizeThatFreesTheFormAsTheFormIsScaledEndsTheScaling) {
  enum TWhat { wDrawGrid, wDBGrid, wTabControl, wPageControl };
  const std::pair<TWhat, const char*> cases[] = {{wDrawGrid, "a draw grid"},
                                                 {wDBGrid, "a data grid"},
                                                 {wTabControl, "a tab control"},
                                                 {wPageControl, "a page control"}};
  mvtest::TFormCloser closer(&FOrm);
  for (const auto& [what, name] : cases) {
    SCOPED_TRACE(name);
    if (!FOrm) {
      FOrm = new vcl::TForm(nullptr);
      FOrm->SetBounds(100, 100, 516, 339);
      FOrm->Show();
      Pump();
    }
    vcl::TControl* control = nullptr;
    switch (what) {
      case wDrawGrid: control = new TTestGrid(FOrm); break;
      case wDBGrid: control = new TQVclDBGrid(FOrm); break;
      case wTabControl: {
        auto* tabs = new TQVclTabControl(FOrm);
        tabs->Tabs()->Add(u"Accounts");
        control = tabs;
        break;
      }
      default: {
        auto* pages = new TQVclPageControl(FOrm);
        pages->SetParent(FOrm);
        auto* sheet = new TQvclTabSheet(FOrm);
        sheet->SetPageControl(pages);
        control = pages;
        break;
      }
    }
    control->SetBounds(10, 10, 200, 120);
    control->SetParent(FOrm);
    Pump();
    const int before = closer.Count;
    control->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    FOrm->ScaleBy(3, 2);
    Pump();
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(closer.Count, before + 1);
  }
}

}  // namespace

// Extents at the ends of the integer range: the grid paints, scrolls, moves and answers clicks with
// its geometry kept in range, and every step ends.
TEST_F(GridTest, ExtentsAtTheIntegerLimitsPaintScrollAndAnswerClicks) {
  struct TCase {
    const char* Name;
    Integer ColWidth;   // every column (the default), 0 = unchanged
    Integer RowHeight;  // every row (the default), 0 = unchanged
    Integer OneCol;     // the width of column 2 alone, 0 = unchanged
    Integer OneRow;     // the height of row 2 alone, 0 = unchanged
  };
  const TCase cases[] = {
      {"widest default width", 2147483647, 0, 0, 0},
      {"widest default height", 0, 2147483647, 0, 0},
      {"many wide columns and tall rows", 100000000, 100000000, 0, 0},
      {"one widest column and row", 0, 0, 2147483647, 2147483647},
      {"one column and row at the lowest", 0, 0, -2147483647 - 1, -2147483647 - 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FGrid->SetScrollBars(ssBoth);
    FGrid->SetColCount(60);
    FGrid->SetRowCount(60);
    FGrid->SetFixedCols(3);
    FGrid->SetFixedRows(3);
    if (c.ColWidth) FGrid->SetDefaultColWidth(c.ColWidth);
    if (c.RowHeight) FGrid->SetDefaultRowHeight(c.RowHeight);
    if (c.OneCol) FGrid->SetColWidths(2, c.OneCol);
    if (c.OneRow) FGrid->SetRowHeights(2, c.OneRow);
    FGrid->SetFixedCols(1);
    FGrid->SetFixedRows(1);
    Pump();
    FGrid->SetFocus();
    FGrid->Repaint();
    for (vcl::Word k : {vcl::VK_RIGHT, vcl::VK_DOWN, vcl::VK_NEXT, vcl::VK_END, vcl::VK_PRIOR, vcl::VK_HOME}) Key(k);
    Key(vcl::VK_END, vcl::ssCtrl);
    EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{59, 59}));
    FGrid->Repaint();
    FWs.Click(FGrid->Handle(), {150, 100});
    FWs.Wheel(FGrid->Handle(), {150, 100}, -3);
    for (Integer code : {vcl::SB_PAGEUP, vcl::SB_LINEDOWN, vcl::SB_BOTTOM, vcl::SB_TOP}) {
      FGrid->Perform(vcl::WM_HSCROLL, code, 0);
      FGrid->Perform(vcl::WM_VSCROLL, code, 0);
    }
    Key(vcl::VK_HOME, vcl::ssCtrl);
    Pump();
    EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{1, 1}));
    TGridDrawInfo d;
    FGrid->ComputeDrawInfo(d);
    EXPECT_LE(d.Horz.GridBoundary, FGrid->ClientWidth());
    EXPECT_LE(d.Vert.GridBoundary, FGrid->ClientHeight());
    const vcl::TRect cell = FGrid->CellRect(2, 2);
    if (!cell.IsEmpty()) {
      FWs.Click(FGrid->Handle(), {cell.Left + 3, cell.Top + 3});
      Pump();
      EXPECT_EQ((TGridCoord{FGrid->Col(), FGrid->Row()}), (TGridCoord{2, 2})) << "a click lands on its cell";
    }
    FGrid->SetDefaultColWidth(64);
    FGrid->SetDefaultRowHeight(24);
  }
  // A single column scrolls by pixels: its range and offset stay within the integer at both ends.
  FGrid->SetFixedCols(0);
  FGrid->SetColCount(1);
  for (const Integer width : {2147483647, -2147483647 - 1}) {
    SCOPED_TRACE(width);
    FGrid->SetColWidths(0, width);
    Pump();
    for (Integer code : {vcl::SB_BOTTOM, vcl::SB_PAGEUP, vcl::SB_LINEDOWN, vcl::SB_TOP, vcl::SB_BOTTOM})
      FGrid->Perform(vcl::WM_HSCROLL, code, 0);
    FGrid->Repaint();
    vcl::TScrollInfo si;
    vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_HORZ, si);
    EXPECT_GE(si.nMax, 0);
    EXPECT_EQ(si.nMax > 0, width > 0) << "only a wide column has a range";
  }
}
