// The grid base, its in-place editor and the draw grid on the headless window system: geometry,
// counts and extents, scroll ranges, the key table, mouse sizing, painting rules and editor hosting.
#include "controls/VclGrids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/ComponentStreams.h"
#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/PaintDevices.h"

namespace {

using namespace qvcl;
using vcl::Integer;
using vcl::String;

std::string VclGridsU8(const String& s) { return vcl::StringToUtf8(s); }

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
};

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, 516, 339);  // client 500 x 300
    Grid = new TTestGrid(Form);
    Grid->SetBorderStyle(vcl::bsNone);
    Grid->SetScrollBars(ssNone);
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetParent(Form);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form->Free();
    vcl::Application()->ProcessMessages();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  void Key(vcl::Word k, vcl::TShiftState s = 0) {
    WS.PressKey(k, s);
    Pump();
  }

  vcl::THeadlessWindowSystem WS;
  vcl::TScopedWindowSystem Installed{&WS};
  vcl::TForm* Form = nullptr;
  TTestGrid* Grid = nullptr;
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

TEST_F(GridTest, StoredExtentsRoundTripAndAShortListFails) {
  EXPECT_FALSE(Grid->IsExtentsStored(TQVclCustomGrid::seColWidths, nullptr)) << "no array, nothing stored";
  Grid->SetColWidths(2, 30);
  Grid->SetColAlignments(1, taRightJustify);
  EXPECT_TRUE(Grid->IsExtentsStored(TQVclCustomGrid::seColWidths, nullptr));
  EXPECT_EQ(vcl::String(TQVclCustomGrid::StoredExtentsName(TQVclCustomGrid::seColAlignments)), u"ColAligments");
  vcl::TMemoryStream stream;
  {
    vcl::TWriter w(stream, 256);
    Grid->WriteExtents(w, TQVclCustomGrid::seColWidths);
    Grid->WriteExtents(w, TQVclCustomGrid::seColAlignments);
    w.FlushBuffer();
  }
  auto* second = new TTestGrid(Form);
  EXPECT_TRUE(second->IsExtentsStored(TQVclCustomGrid::seColWidths, Grid)) << "differs from the ancestor";
  stream.SetPosition(0);
  {
    vcl::TReader r(stream, 256);
    second->ReadExtents(r, TQVclCustomGrid::seColWidths);
    second->ReadExtents(r, TQVclCustomGrid::seColAlignments);
  }
  EXPECT_EQ(second->ColWidths(2), 30);
  EXPECT_EQ(second->ColAlignments(1), taRightJustify);
  EXPECT_FALSE(second->IsExtentsStored(TQVclCustomGrid::seColWidths, Grid)) << "equal to the ancestor";
  second->SetColCount(8);  // now the stream holds fewer widths than columns
  stream.SetPosition(0);
  vcl::TReader r(stream, 256);
  EXPECT_THROW(second->ReadExtents(r, TQVclCustomGrid::seColWidths), vcl::EReadError);
}

TEST_F(GridTest, BorderGradientAndParentColourGoIntoTheStoredFormWhenNotDefault) {
  auto written = [](TQVclDrawGrid& AGrid) {
    vcl::TMemoryStream m;
    vcl::WriteComponent(m, AGrid);
    return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
  };
  TTestGrid fresh(nullptr);
  const std::string plain = written(fresh);
  for (const char* name : {"BorderStyle", "GradientEndColor", "GradientStartColor", "ParentColor"})
    EXPECT_EQ(plain.find(name), std::string::npos) << name << " has its default";
  Grid->SetGradientStartColor(vcl::clYellow);
  Grid->SetGradientEndColor(vcl::clNavy);
  Grid->SetParentColor(true);  // BorderStyle is bsNone here
  vcl::TMemoryStream stream;
  vcl::WriteComponent(stream, *Grid);
  stream.SetPosition(0);
  vcl::ReadComponent(stream, fresh);
  EXPECT_EQ(fresh.BorderStyle(), vcl::bsNone);
  EXPECT_EQ(fresh.GradientStartColor(), vcl::clYellow);
  EXPECT_EQ(fresh.GradientEndColor(), vcl::clNavy);
  EXPECT_TRUE(fresh.ParentColor());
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
  Grid->SetDrawingStyle(gdsGradient);
  Grid->SetGradientStartColor(vcl::clWhite);
  Grid->SetGradientEndColor(vcl::clBlack);
  Grid->Repaint();
  const vcl::TRect title = Grid->CellRect(1, 0);
  const vcl::TColorRef top = WS.PixelAt(Grid->Handle(), {title.Left + 5, title.Top});
  const vcl::TColorRef bottom = WS.PixelAt(Grid->Handle(), {title.Left + 5, title.Bottom - 2});
  EXPECT_EQ(top & 0xFF, 0xFFu);
  EXPECT_LT(bottom & 0xFF, 0x30u);
}

TEST_F(GridTest, CountsAndFixedCountsKeepTheirInvariants) {
  Grid->SetColCount(0);
  EXPECT_EQ(Grid->ColCount(), 1);
  EXPECT_EQ(Grid->FixedCols(), 0);
  Grid->SetColCount(5);
  Grid->SetFixedCols(1);
  EXPECT_THROW(Grid->SetFixedCols(5), EInvalidGridOperation);
  EXPECT_EQ(Grid->FixedCols(), 1);
  EXPECT_THROW(Grid->SetFixedRows(-1), EInvalidGridOperation);
  EXPECT_EQ(Grid->ColWidths(99), 64) << "reading outside answers the default";
  EXPECT_THROW(Grid->SetColWidths(5, 10), EInvalidGridOperation);
  Grid->SetColWidths(2, 30);
  Grid->SetDefaultColWidth(64);
  EXPECT_EQ(Grid->ColWidths(2), 64) << "a new default discards individual widths even when unchanged";
  Grid->SetCol(4);
  Grid->SetColCount(3);
  EXPECT_EQ(Grid->Col(), 2);
  Grid->SetColAlignments(1, taCenter);
  EXPECT_EQ(Grid->CellAlignments(1, 0), taLeftJustify) << "fixed rows use the default alignment";
  EXPECT_EQ(Grid->CellAlignments(1, 1), taCenter);
}

TEST_F(GridTest, DrawInfoStartsAtTheInsetsAndSkipsHiddenCells) {
  Grid->Inset = 5;
  Grid->SetColWidths(2, -1);
  TGridDrawInfo d;
  Grid->ComputeDrawInfo(d);
  EXPECT_EQ(d.Horz.GridBegin, 5);
  EXPECT_EQ(d.Horz.FixedBoundary, 5 + 64 + 1);
  EXPECT_EQ(d.Horz.GridExtent, 400 - 5);
  EXPECT_EQ(d.Vert.GridExtent, 200 - 5);
  // Columns 1, 3 and 4 are drawn (2 is hidden): 70 + 3 * 65 = 265.
  EXPECT_EQ(d.Horz.GridBoundary, 70 + 3 * 65);
  EXPECT_EQ(d.Horz.LastFullVisibleCell, 4);
  EXPECT_EQ(Grid->CellRect(3, 1).Left, 70 + 65) << "a hidden column takes no room";
  struct TCase {
    Integer X, Y;
    TGridCoord Cell;
  };
  static const TCase cases[] = {
      {2, 2, {0, 0}},       // inside the inset, with fixed cells: column 0
      {80, 40, {1, 1}},     {500, 40, {-1, -1}},  // right of every column: both -1
      {80, 900, {-1, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Grid->MouseCoord(c.X, c.Y), c.Cell) << c.X << "," << c.Y;
}

TEST_F(GridTest, SelectionIsNormalisedAndRowSelectSpansTheRow) {
  Grid->SetRowCount(10);
  Grid->SetSelection({3, 4, 1, 2});
  EXPECT_EQ(Grid->Selection(), (TGridRect{1, 2, 3, 4}));
  Grid->SetOptions(Grid->Options() | goRowSelect);
  Grid->SetRow(6);
  EXPECT_EQ(Grid->Col(), Grid->LeftCol());
  EXPECT_EQ(Grid->Selection().Right, Grid->ColCount() - 1);
  EXPECT_EQ(TGridRect({1, 2, 3, 4}).ToString(), u"(1, 2)(3, 4)");
}

TEST_F(GridTest, KeyTableMovesTheCurrentCell) {
  Grid->SetRowCount(30);
  Grid->SetColCount(8);
  Grid->SetFocus();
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
    EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), c.Cell) << c.Name;
  }
  EXPECT_EQ(Grid->TopRow(), 1) << "ctrl+home scrolled back";
}

TEST_F(GridTest, TabWrapsAndSkipsColumnsThatAreNoTabStops) {
  Grid->SetOptions(Grid->Options() | goTabs);
  Grid->SetFocus();
  Pump();
  Grid->SetTabStops(2, false);
  Key(vcl::VK_TAB);
  EXPECT_EQ(Grid->Col(), 3);
  Grid->SetCol(4);
  Key(vcl::VK_TAB);
  EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), (TGridCoord{1, 2})) << "wraps to the next row";
  Grid->SetRow(4);
  Grid->SetCol(4);
  Key(vcl::VK_TAB);
  EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), (TGridCoord{1, 1})) << "after the last cell: back to the first";
  Key(vcl::VK_TAB, vcl::ssShift);
  EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), (TGridCoord{4, 4}));
}

TEST_F(GridTest, VerticalScrollRangeFollowsTheRowsAndClampsTopRow) {
  Grid->SetScrollBars(ssVertical);
  Grid->SetRowCount(40);
  Pump();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMax, 127);
  Grid->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  TGridDrawInfo d;
  Grid->ComputeDrawInfo(d);
  EXPECT_EQ(d.Vert.LastFullVisibleCell, 39);
  const Integer bottomTop = Grid->TopRow();
  EXPECT_GT(bottomTop, 30);
  EXPECT_EQ(vcl::GetScrollPos(Grid->Handle(), vcl::SB_VERT), 127);
  Grid->Perform(vcl::WM_VSCROLL, vcl::SB_LINEUP, 0);
  EXPECT_EQ(Grid->TopRow(), bottomTop - 1);
  Grid->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBTRACK | (64 << 16), 0);
  EXPECT_EQ(Grid->TopRow(), bottomTop - 1) << "thumb tracking is off";
  Grid->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBPOSITION | (0 << 16), 0);
  EXPECT_EQ(Grid->TopRow(), 1);
  Grid->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  Grid->BeginUpdate();
  Grid->SetRowCount(5);  // every row fits now, but the range waits for EndUpdate
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMax, 127);
  Grid->EndUpdate();
  Grid->EndUpdate();  // unmatched: nothing
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMax, 0);
  EXPECT_EQ(Grid->TopRow(), 1);
}

TEST_F(GridTest, HiddenLeadingColumnsGiveNoHorizontalRange) {
  Grid->SetScrollBars(ssHorizontal);
  Grid->SetColCount(12);
  Pump();
  EXPECT_EQ(vcl::GetScrollInfo(Grid->Handle(), vcl::SB_HORZ, *std::make_unique<vcl::TScrollInfo>()), true);
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_HORZ, si);
  EXPECT_EQ(si.nMax, 127);
  Grid->BeginUpdate();
  for (Integer i = 1; i < 9; ++i) Grid->SetColWidths(i, -1);
  Grid->EndUpdate();
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_HORZ, si);
  EXPECT_EQ(si.nMax, 0) << "the shown columns all fit";
}

TEST_F(GridTest, SingleColumnScrollsByPixels) {
  Grid->SetScrollBars(ssHorizontal);
  Grid->SetFixedCols(0);
  Grid->SetColCount(1);
  Grid->SetColWidths(0, 1000);
  Pump();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_HORZ, si);
  EXPECT_EQ(si.nMax, 1000 - Grid->ClientWidth());
  Grid->Perform(vcl::WM_HSCROLL, vcl::SB_LINEDOWN, 0);
  EXPECT_EQ(Grid->ColOffset(), Grid->GetCanvas()->TextWidth(u"0"));
  Grid->Perform(vcl::WM_HSCROLL, vcl::SB_BOTTOM, 0);
  EXPECT_EQ(Grid->ColOffset(), 1000 - Grid->ClientWidth());
  Grid->Perform(vcl::WM_HSCROLL, vcl::SB_TOP, 0);
  EXPECT_EQ(Grid->ColOffset(), 0);
}

TEST_F(GridTest, PaintsLinesInTheirColoursAndEveryVisibleCellOnce) {
  std::vector<std::string> drawn;
  struct TSink : vcl::TObject {
    std::vector<std::string>* Out;
    void Draw(vcl::TObject*, Integer c, Integer r, vcl::TRect, TGridDrawState s) {
      Out->push_back(std::to_string(c) + "," + std::to_string(r) + ((s & gdFixed) ? "F" : "") +
                     ((s & gdSelected) ? "S" : ""));
    }
  } sink;
  sink.Out = &drawn;
  Grid->OnDrawCell = {&sink, &TSink::Draw};
  Grid->SetDrawingStyle(gdsClassic);
  Grid->SetColor(vcl::clSilver);
  Pump();
  drawn.clear();
  WS.ClearPaintLog();
  Grid->Repaint();
  // Order: the fixed corner, the title row, the fixed column, then the data cells row by row.
  ASSERT_GE(drawn.size(), 25u);
  EXPECT_EQ(drawn[0], "0,0F");
  EXPECT_EQ(drawn[1], "1,0F");
  EXPECT_EQ(drawn[5], "0,1F");
  EXPECT_EQ(drawn[9], "1,1S");
  EXPECT_EQ(drawn.size(), 25u) << "5 x 5 cells fit in 400 x 200";
  bool grey = false, black = false;
  for (const String& l : WS.PaintLog()) {
    const std::string s = VclGridsU8(l);
    if (s.find(": Line ") == std::string::npos) continue;
    grey = grey || s.find("#808080") != std::string::npos;  // data lines on a silver grid
    black = black || s.find("#000000") != std::string::npos;  // fixed lines of the classic style
  }
  EXPECT_TRUE(grey);
  EXPECT_TRUE(black);
}

TEST_F(GridTest, InsetsGetRowEdgesForEveryVisibleRow) {
  Grid->Inset = 5;
  Grid->Edges.clear();
  Grid->Repaint();
  ASSERT_EQ(Grid->Edges.size(), 8u);  // rows 1..4 below the title, left and right
  EXPECT_EQ(Grid->Edges[0], "1L5");
  EXPECT_EQ(Grid->Edges[1], "1R5");
}

TEST_F(GridTest, DraggingAColumnEdgeSizesItUnlessTooSmall) {
  Grid->SetOptions(Grid->Options() | goColSizing);
  const Integer edge = 64 + 1 + 64;  // the end of column 1
  WS.MouseDown(Grid->Handle(), {edge, 10});
  Pump();
  EXPECT_EQ(Grid->GridState(), gsColSizing);
  WS.ClearPaintLog();
  WS.MouseMove(Grid->Handle(), {edge + 20, 10}, vcl::ssLeft);
  Pump();
  bool line = false;  // the dotted line where the edge will be
  const std::string at = std::to_string(edge + 20) + ",0-" + std::to_string(edge + 20) + ",";
  for (const String& l : WS.PaintLog()) line = line || VclGridsU8(l).find("Line " + at) != std::string::npos;
  EXPECT_TRUE(line);
  WS.MouseUp(Grid->Handle(), {edge + 20, 10});
  Pump();
  EXPECT_EQ(Grid->ColWidths(1), 84);
  EXPECT_EQ(Grid->GridState(), gsNormal);
  const Integer edge2 = 65 + 84;
  WS.MouseDown(Grid->Handle(), {edge2, 10});
  WS.MouseMove(Grid->Handle(), {66, 10}, vcl::ssLeft);
  WS.MouseUp(Grid->Handle(), {66, 10});
  Pump();
  EXPECT_EQ(Grid->ColWidths(1), 84) << "a width of 1 pixel or less is refused";
}

TEST_F(GridTest, MovingColumnsAndRowsCarriesTheirState) {
  Grid->SetColWidths(1, 10);
  Grid->SetCol(1);
  Grid->RelocateGridColumn(1, 3);
  EXPECT_EQ(Grid->ColWidths(3), 10);
  EXPECT_EQ(Grid->Col(), 3);
  Grid->SetRow(2);
  Grid->RelocateGridRow(1, 3);
  EXPECT_EQ(Grid->Row(), 1) << "a row between the two moves one step towards the origin";
  Grid->CountsChanged = 0;
  Grid->InsertOrRemoveCells(2, 2, true);
  EXPECT_EQ(Grid->RowCount(), 7);
  EXPECT_EQ(Grid->CountsChanged, 1);
  EXPECT_THROW(Grid->InsertOrRemoveCells(6, -6, true), EInvalidGridOperation);
}

TEST_F(GridTest, ScalingMultipliesTheExtentsBoundsAndFontAndMovesAnOpenEditor) {
  Grid->SetParentFont(false);
  Grid->SetColWidths(1, 80);
  Grid->SetColWidths(2, -1);  // hidden
  Grid->SetRowHeights(3, 30);
  Grid->SetOptions(Grid->Options() | goEditing);
  Grid->SetFocus();
  Pump();
  WS.TypeText(u"\r");
  Pump();
  ASSERT_TRUE(Grid->EditorMode());
  const Integer fontHeight = Grid->Font()->Height();
  Grid->ChangeScale(3, 3);
  EXPECT_EQ(Grid->ColWidths(1), 80) << "equal factors change nothing";
  Grid->ChangeScale(3, 2);
  EXPECT_EQ(Grid->DefaultColWidth(), 96);
  EXPECT_EQ(Grid->ColWidths(0), 96);
  EXPECT_EQ(Grid->ColWidths(1), 120);
  EXPECT_EQ(Grid->ColWidths(2), -1) << "a hidden column stays hidden";
  EXPECT_EQ(Grid->DefaultRowHeight(), 36);
  EXPECT_EQ(Grid->RowHeights(3), 45);
  EXPECT_EQ(Grid->Width(), 600);
  EXPECT_EQ(Grid->Height(), 300);
  EXPECT_EQ(Grid->Font()->Height(), MulDiv(fontHeight, 3, 2));
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(1, 1)) << "the editor follows its cell";
}

TEST_F(GridTest, EnterTogglesTheEditorWhichWritesItsTextBack) {
  Grid->SetOptions(Grid->Options() | goEditing);
  Grid->SetFocus();
  Pump();
  WS.TypeText(u"\r");  // Enter arrives as a character too
  Pump();
  ASSERT_NE(Grid->InplaceEditor(), nullptr);
  EXPECT_TRUE(Grid->EditorMode());
  EXPECT_TRUE(Grid->InplaceEditor()->EditorVisible());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), u"c1r1");
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(1, 1));
  WS.TypeText(u"xy");
  Pump();
  Key(vcl::VK_DOWN);  // handed to the grid: the text is stored, the editor follows the cell
  ASSERT_FALSE(Grid->Edits.empty());
  EXPECT_EQ(Grid->Edits.back(), "1,1=xy");
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_FALSE(Grid->EditorMode());
  WS.TypeText(u"q");  // a character opens the editor with it
  Pump();
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), u"q");
}

TEST_F(GridTest, PressOnATitleRestoresTheEditorMode) {
  Grid->SetOptions(Grid->Options() | goEditing | goColMoving);
  Grid->SetFocus();
  Pump();
  Grid->SetEditorMode(true);
  ASSERT_TRUE(Grid->InplaceEditor()->EditorVisible());
  WS.MouseDown(Grid->Handle(), {100, 5});
  Pump();
  EXPECT_FALSE(Grid->InplaceEditor()->EditorVisible()) << "hidden while the title is pressed";
  WS.MouseUp(Grid->Handle(), {100, 5});
  Pump();
  EXPECT_TRUE(Grid->EditorMode());
  EXPECT_TRUE(Grid->InplaceEditor()->EditorVisible());
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(Grid->Col(), Grid->Row()));
}

TEST_F(GridTest, SelectCellEventCanRefuseAMove) {
  struct TGate : vcl::TObject {
    void Select(vcl::TObject*, Integer c, Integer, bool& can) { can = c != 3; }
  } gate;
  Grid->OnSelectCell = {&gate, &TGate::Select};
  Grid->SetCol(3);
  EXPECT_EQ(Grid->Col(), 1);
  Grid->SetFocus();
  Pump();
  Key(vcl::VK_RIGHT);
  Key(vcl::VK_RIGHT);
  EXPECT_EQ(Grid->Col(), 2);
}

TEST_F(GridTest, WheelMovesTheRowAndUpdateUIStateStopsAtTheGrid) {
  Grid->SetRowCount(20);
  Grid->SetFocus();
  Pump();
  WS.Wheel(Grid->Handle(), {100, 100}, -2);
  Pump();
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_EQ(Grid->Perform(vcl::WM_UPDATEUISTATE, 0, 0), 1);
}

}  // namespace
