// The multi-grid on the headless window system over an in-memory dataset: layouts and their
// geometry, the column-width text, moving (appending and cancelling an empty new record), the
// scroll bar of sequenced and not sequenced datasets, the key table, marking (ranges, toggles, all,
// Ctrl+click), column sizing with the mouse, header hints, the row colours, and painting (row lines
// and edges, the caption cells, the indicator images).
#include "businessui/QvMultiGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BatchAnswers.h"
#include "CopyRightDoubles.h"
#include "FindDialogDoubles.h"
#include "FormCloser.h"
#include "MultiGridTestSupport.h"
#include "ThumbDrag.h"
#include "base/ScopeGuard.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "business/Operations.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/GridDialogs.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "businessui/QvMultiGridIndicators.h"
#include "businessui/QvMultiGridRows.h"
#include "components/CheckingDataSet.h"
#include "components/DPIScaling.h"
#include "components/DataLinkControl.h"
#include "components/FrameIntf.h"
#include "components/QCLNamedColors.h"
#include "components/QvStringGrid.h"
#include "components/QCLScrollingStyleHook.h"
#include "components/WaitWinBoards.h"
#include "controls/VCLSpeedButton.h"
#include "core/HeadlessUI.h"
#include "core/QCLServices.h"
#include "dynsql/DataRows.h"
#include "memdata/ProtectedMemoryData.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Clipbrd.h"
#include "ui/HeadlessWindows.h"
#include "ui/ImgList.h"
#include "ui/Messages.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace multigrid_test {

std::string U8(const String& AS) { return StringToUtf8(AS); }

/// An exit handler that takes the focus back to Control: the control keeps the focus when left.
struct TFocusKeeper : TObject {
  TWinControl* Control = nullptr;
  void Exit(TObject*) { Control->SetFocus(); }
};

/// A grid 400 x 300 on a shown form over a table of "N" (integer) and "Name" records.
class MultiGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FData.FieldDefs().Add(u"N", ftInteger);
    FData.FieldDefs().Add(u"Name", ftString, 20);
    FData.FieldDefs().Add(u"Kind", ftString, 1);
    FData.Open();
    FSource.SetDataSet(&FData);
    MakeForm();
  }
  void MakeForm() {
    FOrm = new TForm(nullptr);
    FOrm->SetBounds(100, 100, 520, 420);
    FGrid = new TQvMultiGrid(FOrm);
    FGrid->SetBounds(0, 0, 400, 300);
    FGrid->SetParent(FOrm);
    FOrm->Show();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    Pump();
  }
  void Pump() { Application()->ProcessMessages(); }
  /// Drops a pending edit and closes the form for good (a case of a table done).
  void FreeForm() {
    if (FData.Active() && FData.State() != dsBrowse) FData.Cancel();
    FOrm->Free();
    FOrm = nullptr;
    Pump();
  }
  void Fill(Integer ACount) {
    FData.DisableControls();
    for (Integer i = 1; i <= ACount; ++i)
      FData.AppendRecord({Variant(i), Variant(u"name " + Utf8ToString(std::to_string(i))), Variant(String(u"T"))});
    FData.First();
    FData.EnableControls();
  }
  TQvMultiGridColumn* Column(const char16_t* AField, Integer ALayout, Integer ALine, Integer AOrder, Integer AWidth,
                             bool AElastic = false) {
    auto* c = new TQvMultiGridColumn(FOrm);
    c->SetName(String(u"col") + AField + Utf8ToString(std::to_string(ALayout * 100 + ALine * 10 + AOrder)));
    c->SetFieldName(AField);
    c->SetCaption(AField);
    c->SetLayout(ALayout);
    c->SetLine(ALine);
    c->SetOrder(AOrder);
    c->SetWidth(AWidth);
    c->SetElastic(AElastic);
    c->SetParentComponent(FGrid);
    return c;
  }
  void Attach() {
    FGrid->SetDataSource(&FSource);
    Pump();
    FGrid->SetFocus();
    Pump();
  }
  void Key(Word AKey, TShiftState AShift = 0) {
    FWs.PressKey(AKey, AShift);
    Pump();
  }
  /// A text box on the form below the grid, to take the focus from it.
  TEdit* OtherControl() {
    auto* other = new TEdit(FOrm);
    other->SetBounds(0, 320, 100, 20);
    other->SetParent(FOrm);
    return other;
  }
  /// Switches multiple marking on and marks the records numbered ARecNos (the last one stays current).
  void MarkRecords(std::initializer_list<Integer> ARecNos) {
    FGrid->SetOptions(FGrid->Options() | goMultiSelect);
    for (Integer recNo : ARecNos) {
      FData.SetRecNo(recNo);
      FGrid->SelectedRows()->SetCurrentRowSelected(true);
    }
  }

  THeadlessWindowSystem FWs;
  TScopedWindowSystem FInstalled{&FWs};
  cmpl::TRxMemoryData FData;
  TDataSource FSource;
  TForm* FOrm = nullptr;
  TQvMultiGrid* FGrid = nullptr;
};

// ---- layouts and geometry -------------------------------------------------------------------------

TEST_F(MultiGridTest, RowHeightSumsTheLinesOfTheTallestLayoutWithOnePixelBetweenLinesWhenRowLinesAreShown) {
  struct TCase {
    Integer H1, H2;
    bool RowLines;
    Integer Expected;
  };
  const TCase cases[] = {
      {30, 25, true, 30 + 1 + 25},  // h1 + 1 + h2
      {30, 25, false, 30 + 25},     // h1 + h2
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.H1 << "+" << t.H2 << (t.RowLines ? " with" : " without") << " row lines");
    FGrid->ClearColums();
    FGrid->SetOptions(t.RowLines ? FGrid->Options() | goRowLines : FGrid->Options() & ~goRowLines);
    FGrid->BeginLayout();
    Column(u"N", 0, 0, 0, 50)->SetHeight(t.H1);
    Column(u"Name", 0, 1, 0, 50)->SetHeight(t.H2);
    Column(u"N", 1, 0, 0, 50)->SetHeight(10);  // a lower layout does not count
    FGrid->EndLayout();
    EXPECT_EQ(FGrid->RowHeight(), t.Expected);
  }
  // Never less than the default row height (a column is never lower than the font's text).
  FGrid->ClearColums();
  Column(u"N", 0, 0, 0, 50)->SetHeight(8);
  EXPECT_EQ(FGrid->RowHeight(), TQvMultiGrid::DefaultRowHeight());
}

TEST_F(MultiGridTest, LayoutListHoldsLayoutZeroAndEveryLayoutUpToTheLastUsed) {
  Column(u"N", 2, 0, 0, 50);
  Column(u"Name", 4, 0, 0, 50);
  ASSERT_EQ(FGrid->LayoutCount(), 5);
  EXPECT_TRUE(FGrid->Layouts(0)->empty());
  EXPECT_TRUE(FGrid->Layouts(1)->empty());
  EXPECT_EQ(FGrid->Layouts(2)->size(), 1u);
  EXPECT_TRUE(FGrid->Layouts(3)->empty());
  EXPECT_EQ(FGrid->Layouts(5), nullptr);
}

// The grid keeps a list per layout and a height and a menu item per line, up to the largest number
// used: a layout or line beyond what a grid can show is refused and the column stays as it was.
TEST_F(MultiGridTest, ALayoutOrLineBeyondTheLimitIsRefusedAndTheColumnStaysAsItWas) {
  TQvMultiGridColumn* name = Column(u"Name", 1, 1, 0, 50);
  using TSetter = void (TQvMultiGridCustomColumn::*)(Integer);
  struct TCase {
    const char* Name;
    TSetter Set;
    Integer Value;
  };
  const Integer limit = TQvMultiGridCustomColumn::kMaxLayoutOrLine;
  for (const TCase& c : {TCase{"layout", &TQvMultiGridCustomColumn::SetLayout, limit + 1},
                         TCase{"layout 1e8", &TQvMultiGridCustomColumn::SetLayout, 100000000},
                         TCase{"line", &TQvMultiGridCustomColumn::SetLine, limit + 1},
                         TCase{"line at the integer limit", &TQvMultiGridCustomColumn::SetLine, INT_MAX}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW((name->*c.Set)(c.Value), EInvalidOperation);
    EXPECT_EQ(name->Layout(), 1);
    EXPECT_EQ(name->Line(), 1);
    EXPECT_EQ(FGrid->LayoutCount(), 2);
    EXPECT_EQ(FGrid->FillLinePopup()->Items()->Count(), 3);
  }
  // The limit itself is a layout and a line like any other.
  name->SetLayout(limit);
  name->SetLine(limit);
  EXPECT_EQ(FGrid->LayoutCount(), limit + 1);
  EXPECT_EQ(FGrid->Layouts(limit)->size(), 1u);
  EXPECT_EQ(FGrid->FillLinePopup()->Items()->Count(), limit + 2);
}

TEST_F(MultiGridTest, ElasticColumnTakesTheRestOfItsLineButNeverLessThanThreePixels) {
  FGrid->SetOptions(FGrid->Options() | goColLines | goGap);
  FGrid->BeginLayout();
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 100);
  TQvMultiGridColumn* e = Column(u"Name", 0, 0, 1, 10, true);
  TQvMultiGridColumn* second = Column(u"Kind", 0, 0, 2, 40, true);
  FGrid->EndLayout();
  EXPECT_TRUE(e->Elastic());
  EXPECT_FALSE(second->Elastic()) << "only the first elastic column of a line stays elastic";
  // RowWidth minus the others (each with its line pixel) minus the gap.
  const Integer expected = FGrid->RowWidth() - (100 + 1) - (40 + 1) - 1 - FGrid->GapSize();
  EXPECT_EQ(e->Width(), expected);
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(e->Left(), 101);
  EXPECT_EQ(second->Left(), 101 + expected + 1);
  a->SetWidth(1000);  // nothing is left for the elastic column
  EXPECT_EQ(e->Width(), 3);
}

// A later elastic column of a line is cleared while the geometry walks the layouts: the clearing must
// not rebuild the layouts under the walk (the columns after it, on its line and below, are still read).
TEST_F(MultiGridTest, ALaterElasticColumnIsClearedWithoutRebuildingTheLayouts) {
  FGrid->BeginLayout();
  TQvMultiGridColumn* first = Column(u"Name", 0, 0, 0, 10, true);
  TQvMultiGridColumn* later = Column(u"Kind", 0, 0, 1, 40, true);
  TQvMultiGridColumn* after = Column(u"N", 0, 0, 2, 30);
  TQvMultiGridColumn* below = Column(u"Note", 0, 1, 0, 50);
  const Integer before = FGrid->LayoutRebuildCount();
  FGrid->EndLayout();
  EXPECT_EQ(FGrid->LayoutRebuildCount() - before, 1);
  EXPECT_TRUE(first->Elastic());
  EXPECT_FALSE(later->Elastic());
  EXPECT_GE(after->Left(), later->Left() + later->Width());
  EXPECT_EQ(below->Left(), 0);
  EXPECT_GT(below->Top(), 0);
}

TEST_F(MultiGridTest, SecondLineStartsBelowTheFirstLineAndItsPixel) {
  FGrid->BeginLayout();
  Column(u"N", 0, 0, 0, 60)->SetHeight(30);
  TQvMultiGridColumn* below = Column(u"Name", 0, 1, 0, 60);
  FGrid->EndLayout();
  EXPECT_EQ(below->Top(), 31);
  EXPECT_EQ(below->Left(), 0);
}

// The rows that fit: the client height over the row height (with its line) less the header row; the
// link buffers at least one record. Without the header the first data row is visual row 0 and a
// click on a row reaches its record.
TEST_F(MultiGridTest, TheVisibleRowsFillTheClientHeightAndWithoutTheHeaderStartAtTheTop) {
  Column(u"N", 0, 0, 0, 60);
  Fill(40);
  Attach();
  struct TCase {
    bool Headers, RowLines;
    Integer Height;
  };
  const TCase cases[] = {{true, true, 300}, {true, false, 300}, {false, true, 300}, {false, false, 300}, {true, true, 20}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << (t.Headers ? "header" : "no header") << (t.RowLines ? ", row lines" : "")
                                    << ", height " << t.Height);
    TQvMultiGridOptions options = FGrid->Options() & ~(goHeaders | goRowLines);
    if (t.Headers) options |= goHeaders;
    if (t.RowLines) options |= goRowLines;
    FGrid->SetOptions(options);
    FGrid->SetBounds(0, 0, 400, t.Height);
    Pump();
    const Integer expected =
        std::max<Integer>(0, FGrid->ClientHeight() / (FGrid->RowHeight() + (t.RowLines ? 1 : 0)) - (t.Headers ? 1 : 0));
    EXPECT_EQ(FGrid->RowCount(), expected);
    EXPECT_EQ(FGrid->DataLink()->BufferCount(), std::max<Integer>(1, expected));
    EXPECT_EQ(FGrid->VisualRow(0), t.Headers ? 1 : 0);
  }
  FGrid->SetBounds(0, 0, 400, 300);
  FGrid->SetOptions(FGrid->Options() & ~goHeaders);
  FData.First();
  Pump();
  const auto clickRow = [&](Integer AVisualRow) {
    const TRect r = FGrid->RowRect(AVisualRow);
    FWs.Advance(1000);  // no double click
    FWs.Click(FGrid->Handle(), {r.Left + 30, r.Top + 5});
    Pump();
    return FData.RecNo();
  };
  EXPECT_EQ(clickRow(2), 3);
  EXPECT_EQ(clickRow(0), 1) << "the top row is a record, not the header";
}

// A column's height: the stored 19 stands for the grid's default row height, any other height is
// kept, and none is lower than a line of the grid's font (which a font change measures again).
TEST_F(MultiGridTest, AColumnIsTheDefaultRowHeightForNineteenAndNeverLowerThanTheFontsText) {
  TQvMultiGridColumn* c = Column(u"N", 0, 0, 0, 60);
  const Integer text = FGrid->TextHeightByFont();
  struct TCase {
    Integer Stored, Height;
  };
  const TCase cases[] = {{19, std::max(TQvMultiGrid::DefaultRowHeight(), text)}, {40, 40}, {2, text}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Stored);
    c->SetHeight(t.Stored);
    EXPECT_EQ(c->Height(), t.Height);
  }
  FGrid->Font()->SetSize(FGrid->Font()->Size() * 3);
  EXPECT_GT(FGrid->TextHeightByFont(), text);
  EXPECT_EQ(c->Height(), FGrid->TextHeightByFont()) << "a low column grows with the font";
}

// Around every rebuild the layout events: before it with the old layouts, after it with the new. A
// column added while another line is shown waits hidden (once) until every line is shown again; a
// column moved to another grid leaves the first one. Without the gap column the gap is 0 wide, and a
// new gap size moves the cells.
TEST_F(MultiGridTest, TheLayoutEventsBracketARebuildAndColumnsWaitHiddenOrMoveToAnotherGrid) {
  struct TLog : TObject {
    TQvMultiGrid* Grid = nullptr;
    std::vector<std::string> Lines;
    void Change(TObject*) { Lines.push_back("change " + std::to_string(Grid->LayoutCount())); }
    void Changed(TObject*) { Lines.push_back("changed " + std::to_string(Grid->LayoutCount())); }
  } log;
  log.Grid = FGrid;
  FGrid->OnLayoutsChange = {&log, &TLog::Change};
  FGrid->OnLayoutsChanged = {&log, &TLog::Changed};
  TScopeExit noEvents([&] {
    FGrid->OnLayoutsChange = {};
    FGrid->OnLayoutsChanged = {};
  });
  Column(u"N", 0, 0, 0, 60);
  log.Lines.clear();
  TQvMultiGridColumn* later = Column(u"Name", 2, 0, 0, 60);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"change 1", "changed 3"}));

  FGrid->SetVisibleLine(0);
  auto* waiting = new TQvMultiGridColumn(FOrm);
  waiting->SetFieldName(u"Kind");
  waiting->SetLine(1);
  FGrid->AddColumn(waiting);
  FGrid->AddColumn(waiting);
  EXPECT_EQ(FGrid->ColumnCount(), 2) << "waits hidden";
  FGrid->SetVisibleLine(-1);
  EXPECT_EQ(FGrid->ColumnCount(), 3) << "shown with every line, once";

  auto* other = new TQvMultiGrid(FOrm);
  other->SetParent(FOrm);
  later->SetParentComponent(other);
  EXPECT_EQ(FGrid->ColumnCount(), 2);
  EXPECT_EQ(FGrid->LayoutCount(), 1) << "the first grid rebuilt without it";
  EXPECT_EQ(other->ColumnCount(), 1);

  const Integer left = FGrid->CellAreaRect(0).Left;
  FGrid->SetGapSize(FGrid->GapSize() + 8);
  EXPECT_EQ(FGrid->CellAreaRect(0).Left, left + 8);
  FGrid->SetOptions(FGrid->Options() & ~goGap);
  EXPECT_EQ(FGrid->GapSize(), 0);
  EXPECT_EQ(FGrid->CellAreaRect(0).Left, left - 12);
}

// Columns sort by layout, then line, then order.
TEST(MultiGridColumnOrder, ColumnsCompareByLayoutThenLineThenOrder) {
  const auto column = [](Integer ALayout, Integer ALine, Integer AOrder) {
    auto c = std::make_unique<TQvMultiGridColumn>(nullptr);
    c->SetLayout(ALayout);
    c->SetLine(ALine);
    c->SetOrder(AOrder);
    return c;
  };
  struct TCase {
    Integer A[3], B[3];
    int Sign;
  };
  const TCase cases[] = {
      {{0, 5, 5}, {1, 0, 0}, -1}, {{1, 0, 7}, {1, 1, 0}, -1}, {{1, 1, 3}, {1, 1, 2}, 1}, {{2, 1, 3}, {2, 1, 3}, 0},
      // Numbers far apart: their difference does not fit an integer.
      {{0, 0, 2000000000}, {0, 0, -2000000000}, 1}, {{0, INT_MIN, 0}, {0, 1, 0}, -1},
      {{INT_MIN, 0, 0}, {1, 0, 0}, -1}, {{TQvMultiGridCustomColumn::kMaxLayoutOrLine, 0, 0}, {INT_MIN, 0, 0}, 1},
  };
  for (const TCase& t : cases) {
    const auto a = column(t.A[0], t.A[1], t.A[2]), b = column(t.B[0], t.B[1], t.B[2]);
    const Integer result = CompareColumns(a.get(), b.get());
    EXPECT_EQ((result > 0) - (result < 0), t.Sign) << t.A[0] << t.A[1] << t.A[2] << " vs " << t.B[0] << t.B[1] << t.B[2];
  }
}

// The host may number the columns of a line freely, negative and large numbers alike.
TEST_F(MultiGridTest, ColumnsWhoseOrdersLieFarApartStandInTheirOrder) {
  Column(u"N", 0, 0, 2000000000, 60);
  Column(u"Name", 0, 0, -2000000000, 100);
  Column(u"Kind", 0, 0, 0, 40);
  Fill(2);
  Attach();
  const auto* layout = FGrid->Layouts(0);
  ASSERT_NE(layout, nullptr);
  std::string order;
  for (const TQvMultiGridCustomColumn* c : *layout) order += U8(c->FieldName()) + " ";
  EXPECT_EQ(order, "Name Kind N ");
}

// Columns as wide as a column may be, more of them in a line than an integer can add up: the columns
// still stand in their order, the elastic one keeps its three pixels, and the grid paints and
// edits. A wider column is refused and keeps its width.
TEST_F(MultiGridTest, ColumnsAtTheWidestStandInARowAndTheGridStillPaintsAndEditsAndWiderIsRefused) {
  const Integer widest = TQvMultiGridCustomColumn::kMaxWidth;
  FGrid->BeginLayout();
  std::vector<TQvMultiGridColumn*> wide;
  for (Integer i = 0; i < 25; ++i) wide.push_back(Column(u"N", 0, 0, i, widest));
  TQvMultiGridColumn* kind = Column(u"Kind", 0, 0, 25, 40, true);
  FGrid->EndLayout();
  Fill(3);
  Attach();
  // Far out the places stop growing, but never run back.
  for (size_t i = 1; i < wide.size(); ++i) EXPECT_GE(wide[i]->Left(), wide[i - 1]->Left()) << i;
  EXPECT_GT(wide[9]->Left(), wide[8]->Left());
  EXPECT_GE(kind->Left(), wide.back()->Left());
  EXPECT_EQ(kind->Width(), 3);
  FGrid->SetEditMode(true);
  FGrid->Repaint();
  for (size_t i = 1; i < wide.size(); ++i) Key(VK_TAB);
  EXPECT_EQ(FGrid->SelectedColumn(), wide.back());
  EXPECT_THROW(wide[0]->SetWidth(widest + 1), EInvalidOperation);
  EXPECT_THROW(wide[0]->SetWidth(INT_MAX), EInvalidOperation);
  EXPECT_EQ(wide[0]->Width(), widest);
}

// A column's height counts into the row's, and the row's into every row's place below the header:
// with the tallest column on every line the grid still paints, moves and edits, and a taller column
// is refused.
TEST_F(MultiGridTest, ColumnsAtTheTallestOnEveryLineStillPaintAndMoveAndTallerIsRefused) {
  const Integer tallest = TQvMultiGridCustomColumn::kMaxHeight;
  for (const Integer lines : {1, 3}) {
    SCOPED_TRACE(lines);
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    FGrid->BeginLayout();
    std::vector<TQvMultiGridColumn*> tall;
    for (Integer line = 0; line < lines; ++line) tall.push_back(Column(u"Name", 0, line, 0, 100));
    FGrid->EndLayout();
    for (TQvMultiGridColumn* c : tall) c->SetHeight(tallest);
    Fill(3);
    Attach();
    EXPECT_EQ(FGrid->RowHeight(), tallest) << "a row grows no taller than the tallest column";
    FGrid->SetEditMode(true);
    FGrid->Repaint();
    Key(VK_DOWN);
    EXPECT_EQ(FData.RecNo(), 2);
    FGrid->Repaint();
    EXPECT_THROW(tall[0]->SetHeight(tallest + 1), EInvalidOperation);
    EXPECT_THROW(tall[0]->SetHeight(INT_MAX), EInvalidOperation);
    EXPECT_EQ(tall[0]->Height(), tallest);
    FreeForm();
  }
}

// Columns as tall as a column may be, on two lines: the row is as tall as the tallest column, lies
// far below the window, and the grid still paints, moves and takes a click. A taller column is
// refused and keeps its height.
TEST_F(MultiGridTest, ColumnsAtTheTallestMakeARowTheGridStillPaintsAndMovesAndTallerIsRefused) {
  const Integer tallest = TQvMultiGridCustomColumn::kMaxHeight;
  FGrid->BeginLayout();
  TQvMultiGridColumn* top = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* bottom = Column(u"Name", 0, 1, 0, 60);
  FGrid->EndLayout();
  Fill(30);
  Attach();
  for (TQvMultiGridColumn* c : {top, bottom}) {
    EXPECT_THROW(c->SetHeight(INT_MAX), EInvalidOperation);
    c->SetHeight(tallest);
  }
  EXPECT_EQ(FGrid->RowHeight(), tallest);
  FGrid->SetEditMode(true);
  FGrid->Repaint();
  Key(VK_DOWN);
  Key(VK_NEXT);
  EXPECT_EQ(FData.RecNo(), 3) << "a page of one row";
  Key(VK_END, ssCtrl);
  EXPECT_EQ(FData.RecNo(), 30);
  FWs.Click(FGrid->Handle(), {50, 50});
  Pump();
  EXPECT_EQ(FData.RecNo(), 30) << "the click lands on the row shown";
}

TEST_F(MultiGridTest, BeginAndEndLayoutRebuildOnceForTwoHundredColumns) {
  const Integer before = FGrid->LayoutRebuildCount();
  FGrid->BeginLayout();
  for (Integer i = 0; i < 200; ++i) Column(u"N", i % 3, i % 2, i, 20);
  FGrid->EndLayout();
  EXPECT_EQ(FGrid->LayoutRebuildCount() - before, 1);
  EXPECT_EQ(FGrid->ColumnCount(), 200);
  // The columns are in (layout, line, order) order.
  for (Integer i = 1; i < FGrid->ColumnCount(); ++i)
    EXPECT_LE(CompareColumns(FGrid->Columns(i - 1), FGrid->Columns(i)), 0);
}

TEST_F(MultiGridTest, ColumnWidthTextRoundTripsAndRestoresNamesIgnoringCase) {
  FGrid->BeginLayout();
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 70);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 90);
  Column(u"Kind", 0, 0, 2, 10, true);  // elastic columns are not listed
  FGrid->EndLayout();
  FGrid->Loaded();
  const String text = FGrid->DefaultSetting();
  EXPECT_EQ(U8(text), U8(a->Name() + u"=70;" + b->Name() + u"=90;"));
  a->SetWidth(15);
  b->SetWidth(16);
  FGrid->RestoreFromDefaultSetting();
  EXPECT_EQ(a->Width(), 70);
  EXPECT_EQ(b->Width(), 90);
  FGrid->RestoreColumnWidths(UpperCase(a->Name()) + u"=33;;=5;");
  EXPECT_EQ(a->Width(), 33);
  EXPECT_EQ(FGrid->ColumnByName(UpperCase(a->Name())), nullptr) << "ColumnByName is case-sensitive";
  EXPECT_EQ(FGrid->ColumnByName(a->Name()), a);
  EXPECT_THROW(FGrid->RestoreColumnWidths(a->Name() + u"=wide;"), EConvertError);
}

// A column-width text with one width the grid cannot take, behind good ones, is refused whole: the
// error is raised and every column keeps the width it had, none of them restored.
TEST_F(MultiGridTest, AColumnWidthTextWithOneBadWidthRestoresNoColumn) {
  FGrid->BeginLayout();
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 70);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 90);
  TQvMultiGridColumn* c = Column(u"Kind", 0, 0, 2, 50);
  FGrid->EndLayout();
  struct TCase {
    const char* what;
    const char16_t* bad;
    const char* error;
  };
  const TCase cases[] = {
      {"a width that is no number", u"wide", "EConvertError"},
      {"a width above the widest column", u"100000001", "EInvalidOperation"},
      {"a width at the integer limit", u"2147483647", "EInvalidOperation"},
      {"a negative width", u"-50", "EInvalidOperation"},
      {"a width at the integer's lower limit", u"-2147483648", "EInvalidOperation"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.what);
    const String text = a->Name() + u"=33;" + b->Name() + u"=" + k.bad + u";" + c->Name() + u"=44;";
    std::string raised;
    try {
      FGrid->RestoreColumnWidths(text);
    } catch (const Exception& AError) {
      raised = U8(AError.ClassName());
    }
    EXPECT_EQ(raised, k.error);
    EXPECT_EQ(a->Width(), 70);
    EXPECT_EQ(b->Width(), 90);
    EXPECT_EQ(c->Width(), 50);
  }
  // The widest column itself is restored like any other width.
  FGrid->RestoreColumnWidths(b->Name() + u"=100000000;" + a->Name() + u"=33;");
  EXPECT_EQ(b->Width(), 100000000);
  EXPECT_EQ(a->Width(), 33);
  // ... and so is the narrowest.
  FGrid->RestoreColumnWidths(b->Name() + u"=0;");
  EXPECT_EQ(b->Width(), 0);
  EXPECT_THROW(c->SetWidth(-1), EInvalidOperation);
  EXPECT_EQ(c->Width(), 50);
}

// On a screen of 144 pixels per inch the user interface is scaled: the default row height follows
// the font, and the column-width text keeps widths at the design font's size both ways.
TEST(MultiGridScaling, TheDefaultRowHeightAndTheStoredWidthsFollowTheScreensFont) {
  struct T144 : THeadlessWindowSystem {
    Integer PixelsPerInch() override { return 144; }
  } ws;
  TScopedWindowSystem installed(&ws);
  ASSERT_EQ(Screen()->PixelsPerInch(), 144);
  const bool made = !qrl::GetGlobalAppContext();
  if (made) qrl::InitializeAppContextUnit();
  TScopeExit drop([made] {
    if (made) qrl::FinalizeAppContextUnit();
  });
  const Integer normal = qcl::GetGridRowHeightMode() == 1 ? 17 : 22;
  EXPECT_EQ(TQvMultiGrid::DefaultRowHeight(), qcl::CFxDPIScaling::ScaleByFont(normal));
  EXPECT_GT(TQvMultiGrid::DefaultRowHeight(), normal);
  auto* form = new TForm(nullptr);
  TScopeExit free([&] { form->Free(); });
  auto* grid = new TQvMultiGrid(form);
  grid->SetParent(form);
  auto* c = new TQvMultiGridColumn(form);
  c->SetName(u"cAmount");
  c->SetParentComponent(grid);
  grid->RestoreColumnWidths(u"CAMOUNT=60;");
  EXPECT_EQ(c->Width(), qcl::CFxDPIScaling::ScaleByFont(60));
  EXPECT_EQ(U8(grid->ColumnWidthsText()), "cAmount=60;");
}

TEST_F(MultiGridTest, VisibleLineHidesTheOtherLinesAndMinusOneBringsThemBack) {
  FGrid->BeginLayout();
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* second = Column(u"Name", 0, 1, 0, 60);
  FGrid->EndLayout();
  FGrid->SetVisibleLine(1);
  EXPECT_EQ(FGrid->ColumnCount(), 1);
  EXPECT_EQ(FGrid->Columns(0)->FieldName(), u"Name");
  FGrid->SetVisibleLine(-1);
  EXPECT_EQ(FGrid->ColumnCount(), 2);
  FGrid->SetVisibleLine(5);
  EXPECT_EQ(FGrid->ColumnCount(), 0);
  FGrid->SetVisibleLine(-1);
  EXPECT_EQ(FGrid->ColumnCount(), 2);
  // A hidden column freed by its owner is forgotten by the grid (the form frees the other one).
  FGrid->SetVisibleLine(0);
  delete second;
  FGrid->SetVisibleLine(-1);
  EXPECT_EQ(FGrid->ColumnCount(), 1);
  FGrid->SetVisibleLine(0);
}

// On the header's gap of a multi-line grid a right click opens the line menu and a left click
// toggles the lines.
TEST_F(MultiGridTest, OnTheHeadersGapARightClickOpensTheLineMenuAndALeftClickTogglesTheLines) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 1, 0, 100);
  Fill(3);
  Attach();
  const HWND h = FGrid->Handle();
  const TPoint gap{FGrid->GapSize() / 2, FGrid->RowHeight() / 2};
  TPopupMenu* menu = FGrid->FillLinePopup();
  Integer popups = 0;
  struct TCount : TObject {
    Integer* N = nullptr;
    void Popup(TObject*) { ++*N; }
  } count;
  count.N = &popups;
  menu->OnPopup = {&count, &TCount::Popup};
  FWs.Click(h, gap, mbRight);
  FWs.PressKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu->PopupPoint(), FGrid->ClientToScreen(gap));
  EXPECT_EQ(FGrid->VisibleLine(), -1);
  FWs.Advance(1000);
  FWs.Click(h, gap);
  Pump();
  EXPECT_EQ(FGrid->VisibleLine(), 0);
  EXPECT_EQ(popups, 1);
  // Only the right button pressed alone opens the menu.
  struct TCase {
    const char* What;
    TShiftState Shift;
  };
  for (const TCase t : {TCase{"with Shift", ssShift}, TCase{"with Ctrl", ssCtrl}, TCase{"with the left button", ssLeft}}) {
    SCOPED_TRACE(t.What);
    FWs.Advance(1000);
    FWs.MouseDown(h, gap, mbRight, t.Shift);
    FWs.MouseUp(h, gap, mbRight, t.Shift);
    FWs.PressKey(VK_ESCAPE);
    Pump();
    EXPECT_EQ(popups, 1);
  }
  menu->OnPopup = {};
}

TEST_F(MultiGridTest, LineMenuListsEveryLineAndTheWholeRow) {
  FGrid->BeginLayout();
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 1, 2, 0, 60);
  FGrid->EndLayout();
  TPopupMenu* menu = FGrid->FillLinePopup();
  ASSERT_EQ(menu->Items()->Count(), 4);
  EXPECT_EQ(U8(menu->Items()->Items(0)->Caption()), "1. část řádku");
  EXPECT_EQ(U8(menu->Items()->Items(2)->Caption()), "3. část řádku");
  EXPECT_EQ(U8(menu->Items()->Items(3)->Caption()), "Celý řádek");
  EXPECT_TRUE(menu->Items()->Items(3)->Checked());
  menu->Items()->Items(2)->Click();
  EXPECT_EQ(FGrid->VisibleLine(), 2);
  EXPECT_EQ(FGrid->ColumnCount(), 1);
  menu = FGrid->FillLinePopup();
  EXPECT_TRUE(menu->Items()->Items(2)->Checked());
  menu->Items()->Items(3)->Click();
  EXPECT_EQ(FGrid->VisibleLine(), -1);
  EXPECT_EQ(FGrid->ColumnCount(), 2);
}

TEST_F(MultiGridTest, RelocateColumnsKeepsTheWidthForThreeOrLess) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 60);
  FGrid->RelocateColumns({a}, 1, 4, 3, true, false);
  EXPECT_EQ(a->Line(), 1);
  EXPECT_EQ(a->Order(), 4);
  EXPECT_EQ(a->Width(), 60);
  FGrid->RelocateColumns({a}, 1, 4, 4, false, false);
  EXPECT_EQ(a->Width(), 4);
}

TEST_F(MultiGridTest, ColumnOfAnotherParentIsRefused) {
  auto* c = new TQvMultiGridColumn(FOrm);
  EXPECT_THROW(c->SetParentComponent(FOrm), core::QvError);
  EXPECT_EQ(c->Grid(), nullptr);
}

// ---- moving ---------------------------------------------------------------------------------------

TEST_F(MultiGridTest, NextOnTheLastRecordAppendsAndPreviousCancelsTheEmptyNewRecord) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  Key(VK_END, ssCtrl);  // the editor has the keys: End alone stays in it
  EXPECT_EQ(FData.RecNo(), 3);
  Key(VK_DOWN);
  EXPECT_EQ(FData.State(), dsInsert) << "moving past the last record appends";
  EXPECT_TRUE(FGrid->EditMode());
  Key(VK_DOWN);
  EXPECT_EQ(FData.State(), dsInsert) << "a second step on the empty new record keeps it";
  EXPECT_EQ(FData.RecordCount(), 3);
  Key(VK_UP);
  EXPECT_EQ(FData.State(), dsBrowse) << "going back drops the empty new record";
  EXPECT_EQ(FData.RecordCount(), 3);
}

// An empty dataset and a closed one: every move the user has (keys, the scroll bar's codes, the
// wheel, a click) leaves the grid standing; only a step down on the empty open dataset appends.
TEST_F(MultiGridTest, MovesOverAnEmptyOrAClosedDatasetChangeNothing) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Attach();
  const auto everyMove = [&] {
    for (const auto& [key, shift] : std::vector<std::pair<Word, TShiftState>>{
             {VK_UP, 0}, {VK_PRIOR, 0}, {VK_NEXT, 0}, {VK_HOME, ssCtrl}, {VK_END, ssCtrl}, {VK_UP, ssShift},
             {VK_DOWN, ssShift}, {VK_NEXT, ssShift}, {VK_SPACE, ssCtrl}, {VK_TAB, 0}, {VK_TAB, ssShift}}) {
      SCOPED_TRACE(key);
      Key(key, shift);
    }
    for (const Integer code : {SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP, SB_TOP, SB_BOTTOM}) {
      TMessage m{WM_VSCROLL, static_cast<WPARAM>(code), 0, 0};
      FGrid->WndProc(m);
      Pump();
    }
    for (const Integer position : {0, 1, 2, 40}) {
      TMessage m{WM_VSCROLL, static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, static_cast<Word>(position))), 0, 0};
      FGrid->WndProc(m);
      Pump();
    }
    FGrid->Perform(CM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<Word>(-WHEEL_DELTA)) << 16, 0);
    FGrid->Perform(CM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<Word>(WHEEL_DELTA)) << 16, 0);
    const TRect r = FGrid->RowRect(FGrid->VisualRow(3));
    FWs.Click(FGrid->Handle(), {r.Left + 30, r.Top + 5});
    FGrid->Repaint();
    Pump();
  };
  everyMove();
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(FData.RecordCount(), 0);
  Key(VK_DOWN);
  EXPECT_EQ(FData.State(), dsInsert) << "a step down on an empty dataset appends";
  Key(VK_ESCAPE);
  EXPECT_EQ(FData.RecordCount(), 0);
  FData.Close();
  Pump();
  everyMove();
  Key(VK_DOWN);
  EXPECT_FALSE(FData.Active());
}

TEST_F(MultiGridTest, AppendingIsNotOfferedWhenTheOptionIsOff) {
  Column(u"N", 0, 0, 0, 60);
  Fill(2);
  Attach();
  FGrid->SetOptions(FGrid->Options() & ~goAllowAppend);
  Key(VK_END, ssCtrl);
  Key(VK_DOWN);
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(FData.RecNo(), 2);
}

TEST_F(MultiGridTest, ClickOnARowMakesItsRecordCurrent) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  const TRect r = FGrid->RowRect(FGrid->VisualRow(4));
  FWs.Click(FGrid->Handle(), {r.Left + 30, r.Top + 5});
  Pump();
  EXPECT_EQ(FData.RecNo(), 5);
  EXPECT_EQ(FGrid->RowIndex(), 4);
}

// The scroll bar's line steps move the records under the current row: the record changes, the row
// on screen stays. A click on another row while an empty new record is appended drops it and counts
// the rows from the rows above it.
TEST_F(MultiGridTest, LineStepsKeepTheCurrentRowInPlaceAndAClickLeavesAnEmptyAppendedRecord) {
  Column(u"N", 0, 0, 0, 60);
  Fill(40);
  Attach();
  for (int i = 0; i < 4; ++i) Key(VK_DOWN);
  const Integer row = FGrid->RowIndex();
  ASSERT_EQ(row, 4);
  struct TCase {
    Integer Code, RecNo;
  };
  for (const TCase& t : {TCase{SB_LINEDOWN, 6}, TCase{SB_LINEDOWN, 7}, TCase{SB_LINEUP, 6}, TCase{SB_LINEUP, 5}}) {
    SCOPED_TRACE(t.Code == SB_LINEDOWN ? "line down" : "line up");
    TMessage m{WM_VSCROLL, static_cast<WPARAM>(t.Code), 0, 0};
    FGrid->WndProc(m);
    Pump();
    EXPECT_EQ(FData.RecNo(), t.RecNo);
    EXPECT_EQ(FGrid->RowIndex(), row);
  }
  // An empty appended record below the last one; a click on the row above it.
  Key(VK_END, ssCtrl);  // the editor has the keys: End alone stays in it
  Key(VK_DOWN);
  ASSERT_EQ(FData.State(), dsInsert);
  const Integer appended = FGrid->RowIndex();
  const TRect r = FGrid->RowRect(FGrid->VisualRow(appended - 2));
  FWs.Click(FGrid->Handle(), {r.Left + 30, r.Top + 5});
  Pump();
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(FData.RecordCount(), 40);
  EXPECT_EQ(FData.RecNo(), 39) << "the row two above the appended one shows the record before the last";
}

// The marks go with a new data source and with the switching of multiple marking.
TEST_F(MultiGridTest, ANewDataSourceAndSwitchingMultipleMarkingClearTheMarks) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  MarkRecords({2, 4, 6});
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 3);
  FGrid->SetOptions(FGrid->Options() & ~goMultiSelect);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0) << "multiple marking off";
  MarkRecords({2, 4, 6});
  TDataSource other;
  other.SetDataSet(&FData);
  FGrid->SetDataSource(&other);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0) << "another data source";
  FGrid->SetDataSource(&FSource);
}

TEST_F(MultiGridTest, TheWheelMovesRecordsOnlyInTheActiveWindow) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  // One notch down, in the control's own wheel message (the shift state in the low word).
  auto wheelDown = [&] {
    FGrid->Perform(CM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<Word>(-WHEEL_DELTA)) << 16, 0);
    Pump();
  };
  wheelDown();
  EXPECT_EQ(FData.RecNo(), 2);
  TForm front(nullptr);
  front.SetBounds(600, 100, 200, 200);
  front.Show();
  Pump();
  wheelDown();
  EXPECT_EQ(FData.RecNo(), 2) << "a grid behind the active window keeps its record";
}

// ---- the scroll bar -------------------------------------------------------------------------------

TEST_F(MultiGridTest, ScrollBarOfASequencedDatasetCountsRecords) {
  Column(u"N", 0, 0, 0, 60);
  struct TCase {
    Integer Records, MoveTo;
  };
  for (const TCase t : {TCase{50, 20}, TCase{1, 1}, TCase{0, 0}}) {
    SCOPED_TRACE(t.Records);
    FGrid->SetDataSource(nullptr);
    FData.Close();
    FData.Open();
    Fill(t.Records);
    if (t.MoveTo > 0) FData.SetRecNo(t.MoveTo);
    Attach();
    TScrollInfo info;
    ASSERT_TRUE(GetScrollInfo(FGrid->Handle(), SB_VERT, info));
    const Integer rows = FGrid->RowCount();
    EXPECT_EQ(info.nMin, 1);
    EXPECT_EQ(static_cast<Integer>(info.nPage), rows);
    EXPECT_EQ(info.nMax, t.Records > 1 ? t.Records + rows - 1 : rows + 1);
    if (t.Records > 0) {
      EXPECT_EQ(info.nPos, t.MoveTo);
    }
  }
}

TEST_F(MultiGridTest, ScrollBarOfANotSequencedDatasetShowsTopMiddleOrBottom) {
  Column(u"N", 0, 0, 0, 60);
  Fill(50);
  struct TAll : TObject {
    void Filter(TDataSet*, bool& Accept) { Accept = true; }
  } all;
  FData.OnFilterRecord = {&all, &TAll::Filter};
  FData.SetFiltered(true);
  ASSERT_FALSE(FData.IsSequenced());
  Attach();
  auto pos = [&] {
    TScrollInfo info;
    GetScrollInfo(FGrid->Handle(), SB_VERT, info);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 4);
    return info.nPos;
  };
  EXPECT_EQ(pos(), 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(pos(), 2);
  Key(VK_END, ssCtrl);
  EXPECT_EQ(pos(), 4);
  // The thumb's five places: the first record, a page up, nothing in the middle, a page down, the
  // last record; the top and bottom ends likewise.
  const Integer page = FGrid->DataLink()->BufferCount();
  struct TCase {
    const char* What;
    Integer Code, Position, From, RecNo;
  };
  const TCase cases[] = {
      {"thumb at 0", SB_THUMBPOSITION, 0, 30, 1},
      {"thumb at 1", SB_THUMBPOSITION, 1, 30, 30 - page},
      {"thumb in the middle", SB_THUMBPOSITION, 2, 30, 30},
      {"thumb at 3", SB_THUMBPOSITION, 3, 20, 20 + page},
      {"thumb at 4", SB_THUMBPOSITION, 4, 30, 50},
      {"the top", SB_TOP, 0, 30, 1},
      {"the bottom", SB_BOTTOM, 0, 30, 50},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    FData.SetRecNo(t.From);
    TMessage m{WM_VSCROLL, static_cast<WPARAM>(MakeLParam(static_cast<Word>(t.Code), static_cast<Word>(t.Position))), 0, 0};
    FGrid->WndProc(m);
    EXPECT_EQ(FData.RecNo(), t.RecNo);
  }
  FGrid->SetDataSource(nullptr);
  FData.SetFiltered(false);
  FData.OnFilterRecord = {};
}

TEST_F(MultiGridTest, ThumbPositionOfASequencedDatasetGoesToThatRecord) {
  Column(u"N", 0, 0, 0, 60);
  Fill(100);
  Attach();
  TMessage m{WM_VSCROLL, static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, 40)), 0, 0};
  FGrid->WndProc(m);
  EXPECT_EQ(FData.RecNo(), 40);
  m.WParam = static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, 500));
  FGrid->WndProc(m);
  EXPECT_EQ(FData.RecNo(), 100);
  m.WParam = static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, 1));
  FGrid->WndProc(m);
  EXPECT_EQ(FData.RecNo(), 1);
}

// The thumb dropped by the mouse on a dataset of more records than the scroll message's 16 bits
// count goes to the record under it, not back to the first one.
TEST_F(MultiGridTest, TheThumbDroppedBeyondRecord32767GoesToTheRecordUnderIt) {
  Column(u"N", 0, 0, 0, 60);
  Fill(40000);
  Attach();
  ASSERT_TRUE(mvtest::DragVerticalThumb(FWs, FGrid->Handle(), 0.9));
  Pump();
  TScrollInfo info;
  info.FMask = SIF_ALL;
  GetScrollInfo(FGrid->Handle(), SB_VERT, info);
  EXPECT_GT(FData.RecNo(), 32767);
  EXPECT_EQ(info.nPos, FData.RecNo()) << "the thumb stays where it was dropped";
}

// The thumb shows the current record while the dataset is browsed or edited; a record being
// inserted has no number of its own, so the thumb stays where it was until the insertion ends.
TEST_F(MultiGridTest, WhileARecordIsInsertedTheThumbStaysWhereItWas) {
  Column(u"N", 0, 0, 0, 60);
  Fill(50);
  FData.SetRecNo(20);
  Attach();
  const auto thumb = [&] {
    Pump();
    FGrid->UpdateScrollBar();
    TScrollInfo info;
    GetScrollInfo(FGrid->Handle(), SB_VERT, info);
    return info.nPos;
  };
  ASSERT_EQ(thumb(), 20);
  struct TCase {
    const char* What;
    std::function<void()> Step;
    TDataSetState State;
    Integer Thumb;
  };
  const TCase cases[] = {
      {"appending", [&] { FData.Append(); }, dsInsert, 20},
      {"the appended record posted", [&] { FData.FieldByName(u"N").SetAsInteger(51); FData.Post(); }, dsBrowse, 51},
      {"inserting before record 30", [&] { FData.SetRecNo(30); FData.Insert(); }, dsInsert, 30},
      {"cancelled, record 10", [&] { FData.Cancel(); FData.SetRecNo(10); }, dsBrowse, 10},
      {"editing record 40", [&] { FData.SetRecNo(40); FData.Edit(); }, dsEdit, 40},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    t.Step();
    ASSERT_EQ(FData.State(), t.State);
    EXPECT_EQ(thumb(), t.Thumb);
  }
  FData.Cancel();
}

// A scroll message moves the grid's record only when the grid is editing or has the focus: a grid
// without the focus takes it first, and scrolls nothing when the focus is refused; a grid that
// cannot take the focus at all scrolls anyway.
TEST_F(MultiGridTest, AScrollMessageTakesTheFocusFirstAndDoesNothingWhenItIsRefused) {
  Column(u"N", 0, 0, 0, 60);
  TEdit* other = OtherControl();
  Fill(20);
  FGrid->SetOptions(FGrid->Options() & ~goAllowEdit);
  Attach();
  ASSERT_FALSE(FGrid->EditMode());
  TFocusKeeper keeper;
  keeper.Control = other;
  TScopeExit release([&] {
    other->OnExit = {};
    FGrid->SetEnabled(true);
  });
  struct TCase {
    const char* What;
    std::function<void()> Setup;
    bool Moves, GridFocused;
  };
  const TCase cases[] = {
      {"focused", [] {}, true, true},
      {"focus elsewhere", [&] { other->SetFocus(); }, true, true},
      {"focus kept by the other control", [&] {
         other->SetFocus();
         other->OnExit = {&keeper, &TFocusKeeper::Exit};
       }, false, false},
      {"grid disabled", [&] {
         other->OnExit = {};
         other->SetFocus();
         FGrid->SetEnabled(false);
       }, true, false},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    t.Setup();
    Pump();
    FData.SetRecNo(5);
    TMessage m{WM_VSCROLL, static_cast<WPARAM>(SB_LINEDOWN), 0, 0};
    FGrid->WndProc(m);
    Pump();
    EXPECT_EQ(FData.RecNo(), t.Moves ? 6 : 5);
    EXPECT_EQ(FGrid->Focused(), t.GridFocused);
  }
}

// A scroll message that arrives while a vertical one is handled (here sent by the dataset's move
// handler): a nested vertical one is dropped, a nested horizontal one runs.
TEST_F(MultiGridTest, NestedVerticalScrollMessageIsIgnored) {
  Column(u"N", 0, 0, 0, 60);
  Fill(20);
  Attach();
  struct TNested : TObject {
    TQvMultiGrid* Grid = nullptr;
    Cardinal Msg = 0;
    Integer Sent = 0;
    void AfterScroll(TDataSet*) {
      if (Msg == 0 || Sent > 0) return;
      ++Sent;
      TMessage inner{Msg, static_cast<WPARAM>(SB_LINEDOWN), 0, 0};
      Grid->WndProc(inner);
    }
  } nested;
  nested.Grid = FGrid;
  FData.AfterScroll = {&nested, &TNested::AfterScroll};
  struct TCase {
    Cardinal Inner;
    Integer RecNo;  // after one SB_LINEDOWN from record 1
  };
  const TCase cases[] = {{WM_VSCROLL, 2}, {WM_HSCROLL, 3}};
  for (const TCase& c : cases) {
    FData.First();
    nested.Msg = c.Inner;
    nested.Sent = 0;
    TMessage outer{WM_VSCROLL, static_cast<WPARAM>(SB_LINEDOWN), 0, 0};
    FGrid->WndProc(outer);
    EXPECT_EQ(nested.Sent, 1);
    EXPECT_EQ(FData.RecNo(), c.RecNo) << (c.Inner == WM_VSCROLL ? "nested vertical" : "nested horizontal");
    nested.Msg = 0;
  }
  FData.AfterScroll = {};
}

// ---- keys and marking -----------------------------------------------------------------------------

// The keys of the grid itself (a grid that may not edit: an editable grid edits the record it comes
// to, and its editor has the keys).
TEST_F(MultiGridTest, KeyTableMovesAndMarks) {
  Column(u"N", 0, 0, 0, 60);
  Fill(100);
  FGrid->SetOptions((FGrid->Options() & ~goAllowEdit) | goMultiSelect);
  Attach();
  ASSERT_FALSE(FGrid->EditMode());
  struct TCase {
    Word Key;
    TShiftState Shift;
    Integer RecNo;  // after the key
    Integer Marks;  // after the key
  };
  const Integer page = FGrid->DataLink()->BufferCount();
  const TCase cases[] = {
      {VK_DOWN, 0, 2, 0},
      {VK_RIGHT, 0, 3, 0},
      {VK_LEFT, 0, 2, 0},
      {VK_NEXT, 0, 2 + page, 0},
      {VK_PRIOR, 0, 2, 0},
      {VK_END, 0, 100, 0},
      {VK_HOME, 0, 1, 0},
      {VK_INSERT, 0, 2, 1},                 // toggle mark and go down
      {VK_DOWN, ssShift | ssCtrl, 3, 2},    // toggle marking down
      {VK_DELETE, ssCtrl, 3, 0},            // unmark all
      {u'A', ssCtrl, 3, 100},               // mark all
      {u'A', ssShift | ssCtrl, 3, 0},       // unmark all
      {VK_INSERT, ssCtrl, 3, 100},          // mark all
      {VK_DELETE, ssCtrl, 3, 0},
      {VK_DOWN, ssShift, 4, 2},             // a range from the anchor
      {VK_DOWN, ssShift, 5, 3},
      {VK_UP, ssShift, 4, 2},               // the range shrinks back
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << "key " << t.Key << " shift " << t.Shift);
    Key(t.Key, t.Shift);
    EXPECT_EQ(FData.RecNo(), t.RecNo);
    EXPECT_EQ(FGrid->SelectedRows()->Count(), t.Marks);
  }
}

TEST_F(MultiGridTest, ShiftDownThreeTimesMarksFourRecordsAndShiftUpUnmarksTheLast) {
  Column(u"N", 0, 0, 0, 60);
  Fill(20);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FData.SetRecNo(5);
  FGrid->ResetSelectionAnchor();
  for (int i = 0; i < 3; ++i) Key(VK_DOWN, ssShift);
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 4);
  for (Integer recNo = 5; recNo <= 8; ++recNo) {
    FData.SetRecNo(recNo);
    EXPECT_TRUE(FGrid->SelectedRows()->CurrentRowSelected()) << recNo;
  }
  FData.SetRecNo(8);
  Key(VK_UP, ssShift);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 3);
  FData.SetRecNo(8);
  EXPECT_FALSE(FGrid->SelectedRows()->CurrentRowSelected());
}

// Whole pages: Shift extends the marks from the anchor (and shrinks them back), Shift+Ctrl toggles
// the marks of the records passed, each press a gesture of its own.
TEST_F(MultiGridTest, PageKeysWithShiftExtendTheMarksAndWithShiftCtrlToggleThem) {
  Column(u"N", 0, 0, 0, 60);
  Fill(60);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  const Integer page = FGrid->DataLink()->BufferCount();
  ASSERT_GT(page, 2);
  struct TCase {
    const char* Name;
    Word Key;
    TShiftState Shift;
    Integer RecNo, Marks;  // after the key
  };
  const TCase cases[] = {
      {"Shift+PgDn marks a page from the anchor", VK_NEXT, ssShift, 1 + page, page + 1},
      {"Shift+PgUp shrinks the range back to the anchor", VK_PRIOR, ssShift, 1, 1},
      {"Ctrl+Delete unmarks all", VK_DELETE, ssCtrl, 1, 0},
      {"Shift+Ctrl+PgDn toggles a page", VK_NEXT, ssShift | ssCtrl, 1 + page, page + 1},
      {"again: the next page, its first record toggled off", VK_NEXT, ssShift | ssCtrl, 1 + 2 * page, 2 * page},
      {"Shift+Ctrl+PgUp toggles them back", VK_PRIOR, ssShift | ssCtrl, 1 + page, page + 1},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    Key(t.Key, t.Shift);
    EXPECT_EQ(FData.RecNo(), t.RecNo);
    EXPECT_EQ(FGrid->SelectedRows()->Count(), t.Marks);
  }
}

TEST_F(MultiGridTest, CtrlClickTogglesTheClickedRecordsMark) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  auto ctrlClick = [&](Integer ARow) {
    const TRect r = FGrid->RowRect(FGrid->VisualRow(ARow));
    FWs.MouseMove(FGrid->Handle(), {r.Left + 30, r.Top + 5}, ssCtrl);
    FWs.MouseDown(FGrid->Handle(), {r.Left + 30, r.Top + 5}, mbLeft, ssCtrl);
    FWs.MouseUp(FGrid->Handle(), {r.Left + 30, r.Top + 5}, mbLeft, ssCtrl);
    Pump();
  };
  ctrlClick(2);
  ctrlClick(5);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 2);
  EXPECT_TRUE(FGrid->IsRowSelected(2));
  EXPECT_TRUE(FGrid->IsRowSelected(5));
  EXPECT_FALSE(FGrid->IsRowSelected(3));
  ctrlClick(2);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 1);
}

TEST_F(MultiGridTest, InvertMarksTheOthersAndMarksClearWhenTheDatasetCloses) {
  Column(u"N", 0, 0, 0, 60);
  Fill(5);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FData.SetRecNo(2);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FData.SetRecNo(4);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FGrid->InvertSelectedRows();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 3);
  FData.SetRecNo(2);
  EXPECT_FALSE(FGrid->SelectedRows()->CurrentRowSelected());
  EXPECT_EQ(FData.RecNo(), 2);
  FData.Close();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
  EXPECT_THROW(FGrid->SelectedRows()->CurrentRowSelected(), core::QvError);
}

TEST_F(MultiGridTest, UnbalancedEndOfMarkingChangesIsAnAssertionFailure) {
  EXPECT_THROW(FGrid->EndSelectedRowsChange(), EAssertionFailed);
}

/// A panel double that keeps what the grid told it.
class TPanelDouble : public IQvGridInfoPanel {
 public:
  void SetMultiSelect(bool AValue) override { MultiSelect = AValue; }
  void SetCounts(Integer AAllCount, Integer AActual, Integer ASelectedCount) override {
    All = AAllCount, Actual = AActual, Selected = ASelectedCount;
  }
  bool MultiSelect = false;
  Integer All = -1, Actual = -1, Selected = -1;
};

TEST_F(MultiGridTest, InfoPanelShowsTheRecordAndTheMarks) {
  Column(u"N", 0, 0, 0, 60);
  Fill(30);
  Attach();
  TPanelDouble panel;
  FGrid->SetInfoGridPanel(&panel);
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  EXPECT_TRUE(panel.MultiSelect);
  Key(VK_DOWN, ssShift);
  Key(VK_DOWN, ssShift);
  EXPECT_EQ(panel.All, 30);
  EXPECT_EQ(panel.Actual, 3);
  EXPECT_EQ(panel.Selected, 3);
  FGrid->SetInfoGridPanel(nullptr);
}

// ---- the bookmark list ----------------------------------------------------------------------------

TEST_F(MultiGridTest, BookmarkListKeepsSortedUniqueMarksAndAnswersFindWithTheInsertionPoint) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  std::vector<TBookmark> marks;
  for (FData.First(); !FData.Eof(); FData.Next()) marks.push_back(FData.GetBookmark());
  TQvMultiGridBookmarkList& list = *FGrid->SelectedRows();
  list.AddItem(marks[6]);
  list.AddItem(marks[2]);
  list.AddItem(marks[2]);
  list.AddItem(TBookmark{});
  ASSERT_EQ(list.Count(), 2);
  Integer index = -1;
  EXPECT_FALSE(list.Find(marks[4], index));
  EXPECT_EQ(index, 1) << "a bookmark between two marks gives the later one's index";
  list.InvertItem(marks[4]);
  list.InvertItem(marks[4]);
  EXPECT_EQ(list.Count(), 2);
  list.DeleteItem(TBookmark{});
  list.InvertItem(TBookmark{});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Items(2), EListError);
  list.AddSorted({marks[9], marks[0], marks[6]});
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOf(marks[0]), 0);
  EXPECT_EQ(list.IndexOf(marks[9]), 3);
}

TEST_F(MultiGridTest, FindCacheAnswersForTheBookmarksBytesNotForItsPlaceInMemory) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  FData.SetRecNo(3);
  TQvMultiGridBookmarkList& list = *FGrid->SelectedRows();
  list.AddItem(FData.GetBookmark());
  FData.SetRecNo(3);
  TBookmark probe = FData.GetBookmark();
  EXPECT_GE(list.IndexOf(probe), 0);
  // The same buffer, reused for another record: the answer must be that record's.
  FData.SetRecNo(7);
  const TBookmark other = FData.GetBookmark();
  ASSERT_EQ(other.size(), probe.size());
  std::copy(other.begin(), other.end(), probe.begin());
  EXPECT_EQ(list.IndexOf(probe), -1);
}

TEST_F(MultiGridTest, RefreshDropsTheMarksOfDeletedRecords) {
  Column(u"N", 0, 0, 0, 60);
  Fill(6);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FData.SetRecNo(2);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FData.SetRecNo(5);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FData.Delete();
  EXPECT_TRUE(FGrid->SelectedRows()->Refresh());
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 1);
  EXPECT_FALSE(FGrid->SelectedRows()->Refresh());
}

// Deleting the marked records from the list: each marked record goes, the list empties, the others
// stay.
TEST_F(MultiGridTest, TheMarkListDeletesEveryMarkedRecord) {
  Column(u"N", 0, 0, 0, 60);
  Fill(6);
  Attach();
  MarkRecords({2, 3, 5});
  FGrid->SelectedRows()->Delete();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
  ASSERT_EQ(FData.RecordCount(), 3);
  std::vector<Integer> left;
  for (FData.First(); !FData.Eof(); FData.Next()) left.push_back(FData.FieldByName(u"N").AsInteger());
  EXPECT_EQ(left, (std::vector<Integer>{1, 4, 6}));
}

// The mark list's public steps on a grid without a dataset do nothing; a dataset handler that closes
// the form while the marked records are deleted ends the deleting, and the freed dataset of the form
// is not touched again.
TEST_F(MultiGridTest, TheMarkListWithoutADatasetOrWithItsDatasetFreedOnTheWayTouchesNothing) {
  EXPECT_FALSE(FGrid->SelectedRows()->Refresh());
  FGrid->SelectedRows()->Delete();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
  auto* data = new cmpl::TRxMemoryData(FOrm);  // the form's own records
  data->FieldDefs().Add(u"N", ftInteger);
  data->Open();
  for (Integer i = 1; i <= 4; ++i) data->AppendRecord({Variant(i)});
  auto* source = new TDataSource(FOrm);
  source->SetDataSet(data);
  Column(u"N", 0, 0, 0, 60);
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FGrid->SetDataSource(source);
  Pump();
  for (data->First(); data->RecNo() <= 3; data->Next()) FGrid->SelectedRows()->AddItem(data->GetBookmark());
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 3);
  mvtest::TFormCloser closer(&FOrm);
  struct TAfterDelete : TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Run(TDataSet*) { Closer->Close(); }
  } after;
  after.Closer = &closer;
  data->AfterDelete = {&after, &TAfterDelete::Run};
  FGrid->SelectedRows()->Delete();
  EXPECT_EQ(closer.Count, 1) << "no record deleted after the form went";
  EXPECT_EQ(FOrm, nullptr);
}

// Marking every record walks the form's own records; a filter handler that closes the form on the
// way ends the walk, and neither the freed records nor the freed grid are touched again.
TEST_F(MultiGridTest, MarkingEveryRecordEndsWhenAFilterHandlerClosesTheForm) {
  auto* data = new cmpl::TRxMemoryData(FOrm);  // the form's own records
  data->FieldDefs().Add(u"N", ftInteger);
  data->Open();
  for (Integer i = 1; i <= 4; ++i) data->AppendRecord({Variant(i)});
  auto* source = new TDataSource(FOrm);
  source->SetDataSet(data);
  Column(u"N", 0, 0, 0, 60);
  FGrid->SetOptions((FGrid->Options() & ~goAllowEdit) | goMultiSelect);
  FGrid->SetDataSource(source);
  FGrid->SetFocus();
  Pump();
  mvtest::TFormCloser closer(&FOrm);
  mvtest::TFilterCloser filter(&closer);
  data->OnFilterRecord = {&filter, &mvtest::TFilterCloser::Run};
  data->SetFiltered(true);
  Pump();
  filter.Armed = true;
  Key(u'A', ssCtrl);
  EXPECT_GE(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

// The grid's OnResize may close the form for good as the grid takes a new size (the user sizes the
// form it fills, or the host sets its bounds): the grid then counts no rows and lays out no columns
// of its freed self.
TEST_F(MultiGridTest, AnOnResizeThatClosesTheFormAsTheGridTakesANewSizeEndsThere) {
  enum THow { hUserTaller, hUserWider, hBounds };
  const std::pair<THow, const char*> cases[] = {{hUserTaller, "the user makes the form taller"},
                                                {hUserWider, "the user makes the form wider"},
                                                {hBounds, "the host sets the grid's bounds"}};
  mvtest::TFormCloser closer(&FOrm);
  Fill(5);
  for (const auto& [how, name] : cases) {
    SCOPED_TRACE(name);
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    FGrid->SetDataSource(&FSource);
    if (how != hBounds) FGrid->SetAlign(alClient);
    Pump();
    const int before = closer.Count;
    FGrid->OnResize = {&closer, &mvtest::TFormCloser::Close};
    const TSize client{FOrm->ClientWidth(), FOrm->ClientHeight()};
    switch (how) {
      case hUserTaller: FWs.ResizeByUser(FOrm->Handle(), {client.cx, client.cy + 80}); break;
      case hUserWider: FWs.ResizeByUser(FOrm->Handle(), {client.cx + 80, client.cy}); break;
      default: FGrid->SetBounds(0, 0, 300, 200); break;
    }
    Pump();
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(closer.Count, before + 1);
  }
}

// ---- active rows ----------------------------------------------------------------------------------

TEST_F(MultiGridTest, ActiveRowsScrollKeepTheirRowObjectsAndCountCutsThemBack) {
  TQvActiveRows rows(FGrid);
  rows.SetCount(5);
  std::vector<TQvActiveRow*> before;
  for (Integer i = 0; i < 5; ++i) before.push_back(&rows.Rows(i));
  rows.Scroll(2);
  EXPECT_EQ(&rows.Rows(0), before[2]);
  EXPECT_EQ(&rows.Rows(2), before[4]);
  EXPECT_TRUE(rows.Rows(0).Dirty());
  for (Integer i = 0; i < 5; ++i) rows.Rows(i);
  TQvActiveRow* top = &rows.Rows(0);
  rows.Scroll(-1);
  EXPECT_EQ(rows.Held(), 5);
  EXPECT_EQ(&rows.Rows(1), top);
  rows.SetCount(-3);
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_EQ(rows.Held(), 0);
}

TEST_F(MultiGridTest, LayoutEventErrorDuringPaintGivesLayoutZero) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 1, 0, 0, 60);
  Fill(5);
  struct TFailing : TObject {
    void Layout(TObject*, Integer& L) {
      L = 1;
      throw Exception(u"no layout");
    }
  } failing;
  FGrid->OnLayoutIndexNeeded = {&failing, &TFailing::Layout};
  Attach();
  EXPECT_NO_THROW({
    FGrid->Invalidate();
    Pump();
  });
  EXPECT_EQ(FGrid->ActiveRows()->Rows(0).Layout(), 0);
  FGrid->ActiveRows()->Rows(1).SetDirty(true);  // asked again, not from the cache
  Integer layout = -1;
  EXPECT_NO_THROW(layout = FGrid->ActiveRows()->Rows(1).Layout());
  EXPECT_EQ(layout, 0);
  EXPECT_EQ(FData.RecNo(), 1) << "the active record is restored";
  FGrid->OnLayoutIndexNeeded = {};
}

// A handler the paint runs (the row's layout, a cell's colours, font or alignment, the field's text) may
// close the form for good: the paint ends there, and neither the freed grid nor its link to the records is
// touched; the dataset, which outlives the form, is left on its own record, not on the row being painted.
// OnLayoutIndexNeeded may change a column (its width, say) while the grid reads a row's layout: the
// grid then lays its columns out again and drops the rows it kept, the one being read among them.
// The answer still places the editor, the row read is not written to, and the rows are read afresh.
TEST_F(MultiGridTest, ALayoutHandlerThatChangesAColumnWhileARowIsReadLeavesTheDroppedRowUntouched) {
  struct TWidener : TObject {
    TQvMultiGridColumn* Column = nullptr;
    int Count = 0;
    int WidenAt = 0;
    void Need(TObject*, Integer& ALayout) {
      if (++Count == WidenAt) Column->SetWidth(Column->Width() + 1);
      ALayout = 0;
    }
  };
  for (const int widenAt : {1, 2, 3}) {
    SCOPED_TRACE(widenAt);
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Fill(5);
    TWidener widener;
    widener.Column = n;
    widener.WidenAt = widenAt;
    FGrid->OnLayoutIndexNeeded = {&widener, &TWidener::Need};
    Attach();
    FGrid->SetEditMode(true);
    FGrid->Repaint();
    Key(VK_DOWN);
    FGrid->Repaint();
    FGrid->OnLayoutIndexNeeded = {};
    EXPECT_EQ(n->Width(), 61);
    EXPECT_EQ(FData.RecNo(), 2);
    EXPECT_EQ(FGrid->SelectedColumn(), n);
    FreeForm();
  }
}

TEST_F(MultiGridTest, AHandlerThatClosesTheFormWhileTheGridPaintsEndsThePaint) {
  struct THandlers : TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Layout(TObject*, Integer& AIndex) {
      AIndex = 0;
      Closer->Close();
    }
    void Colour(TObject*, TQvMultiGridCustomColumn*, Integer, bool, bool, TColor&) { Closer->Close(); }
    void FontProps(TObject*, TQvMultiGridCustomColumn*&, TFont*) { Closer->Close(); }
    void Alignment(TObject*, TQvMultiGridCustomColumn*&, TAlignment&, bool&) { Closer->Close(); }
    void Text(TField*, String&, bool) { Closer->Close(); }
  };
  const struct {
    const char* Name;
    void (*Install)(TQvMultiGrid*, THandlers*);
  } cases[] = {
      {"layout index", [](TQvMultiGrid* AGrid, THandlers* AH) { AGrid->OnLayoutIndexNeeded = {AH, &THandlers::Layout}; }},
      {"cell background",
       [](TQvMultiGrid* AGrid, THandlers* AH) { AGrid->OnGetBackgroundCellColor = {AH, &THandlers::Colour}; }},
      {"text background",
       [](TQvMultiGrid* AGrid, THandlers* AH) { AGrid->OnGetBackgroundColor = {AH, &THandlers::Colour}; }},
      {"cell font", [](TQvMultiGrid* AGrid, THandlers* AH) { AGrid->OnGetCellFontProps = {AH, &THandlers::FontProps}; }},
      {"cell alignment",
       [](TQvMultiGrid* AGrid, THandlers* AH) { AGrid->OnGetCellAlignment = {AH, &THandlers::Alignment}; }},
      {"field's text",
       [](TQvMultiGrid* AGrid, THandlers* AH) {
         AGrid->DataLink()->DataSet()->FieldByName(u"Name").OnGetText = {AH, &THandlers::Text};
       }},
  };
  Fill(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Attach();
    mvtest::TFormCloser closer(&FOrm);
    THandlers handlers;
    handlers.Closer = &closer;
    FData.SetRecNo(2);
    Pump();
    c.Install(FGrid, &handlers);
    FGrid->ActiveRows()->Refresh();  // the rows ask for their layouts anew
    FGrid->Repaint();
    Pump();
    EXPECT_EQ(closer.Count, 1) << "the paint ended with the form";
    EXPECT_EQ(FOrm, nullptr);
    FData.FieldByName(u"Name").OnGetText = {};
    EXPECT_EQ(FData.RecNo(), 2) << "the dataset outlives the form and stays on its record";
    EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 2);
  }
}

// ---- sizing and hints -----------------------------------------------------------------------------

TEST_F(MultiGridTest, DraggingAHeaderBorderSizesTheColumnAndNeverBelowThreePixels) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  Column(u"Name", 0, 0, 1, 60, true);
  Fill(3);
  Attach();
  const TRect header = FGrid->CellAreaRect(0);
  const Integer border = header.Left + a->Left() + a->Width();
  EXPECT_TRUE(FGrid->ColumnSizingHitTest(border, header.Top + 5, false));
  EXPECT_FALSE(FGrid->ColumnSizingHitTest(border - 10, header.Top + 5, false));
  FWs.MouseMove(FGrid->Handle(), {border, header.Top + 5});
  FWs.MouseDown(FGrid->Handle(), {border, header.Top + 5});
  FWs.MouseMove(FGrid->Handle(), {border + 25, header.Top + 5}, ssLeft);
  FWs.MouseUp(FGrid->Handle(), {border + 25, header.Top + 5});
  Pump();
  EXPECT_EQ(a->Width(), 105);
  EXPECT_EQ(FGrid->GridState(), gsNormal);
  FGrid->ResizeColumn(a, 2, false);
  EXPECT_EQ(a->Width(), 105) << "3 pixels at least";
  FGrid->ResizeColumn(a, 3, false);
  EXPECT_EQ(a->Width(), 3);
  a->SetWidth(80);
  // The border is 3 pixels either side of the pixel right of the column: one pixel wider on the
  // right with both kinds of column lines, one pixel shorter at the bottom without row lines.
  const TQvMultiGridOptions base = FGrid->Options() & ~(goFixColLines | goColLines | goRowLines);
  struct TCase {
    const char* What;
    TQvMultiGridOptions Options;
    Integer Dx, Dy;  // from the column's right end and from the header's bottom
    bool Hit;
  };
  const TCase cases[] = {
      {"3 right of the border pixel", goRowLines, 3, -5, true},
      {"4 right, one kind of column lines", goRowLines | goColLines, 4, -5, false},
      {"4 right, both kinds of column lines", goRowLines | goColLines | goFixColLines, 4, -5, true},
      {"5 right, both kinds of column lines", goRowLines | goColLines | goFixColLines, 5, -5, false},
      {"3 left", goRowLines, -3, -5, true},
      {"4 left", goRowLines, -4, -5, false},
      {"the last pixel with row lines", goRowLines, 0, -1, true},
      {"the last pixel without row lines", 0, 0, -1, false},
      {"the pixel above without row lines", 0, 0, -2, true},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    FGrid->SetOptions(base | t.Options);
    const TRect area = FGrid->CellAreaRect(0);
    const Integer bottom = area.Top + a->Top() + a->Height();
    EXPECT_EQ(FGrid->ColumnSizingHitTest(area.Left + a->Left() + a->Width() + t.Dx, bottom + t.Dy, false), t.Hit);
  }
}

// Sizing a column: left of the elastic column it grows (with the columns of the other layouts at its
// place, unless only its own layout is asked for) and the elastic one gives way; the elastic column
// takes from its neighbour; right of the elastic column the neighbour gives way; nothing happens to
// the last column right of the elastic one, where a neighbour would drop below 3 pixels, nor past
// the grid's right end without an elastic column.
TEST_F(MultiGridTest, SizingAColumnTakesFromTheElasticColumnOrItsNeighbourAndStopsAtTheLimits) {
  struct TCase {
    const char* What;
    const char16_t* Sized;
    Integer Change;
    bool SameLayoutOnly;
    Integer A, A1, B, C, E;  // the widths afterwards; E relative to the elastic column's before
    Integer Wide;
  };
  const TCase cases[] = {
      {"left of the elastic column", u"a", 10, false, 70, 70, 50, 40, -10, 500},
      {"its own layout only", u"a", 10, true, 70, 60, 50, 40, -10, 500},
      {"the elastic column takes from its neighbour", u"e", 10, false, 60, 60, 40, 40, 10, 500},
      {"right of the elastic column the neighbour gives way", u"b", 10, false, 60, 60, 60, 30, 0, 500},
      {"no neighbour below 3 pixels", u"b", 38, false, 60, 60, 50, 40, 0, 500},
      {"the last column right of the elastic one", u"c", 10, false, 60, 60, 50, 40, 0, 500},
      {"no wider past the right end without an elastic column", u"wide", 5, false, 60, 60, 50, 40, 0, 500},
      {"but narrower", u"wide", -5, false, 60, 60, 50, 40, 0, 495},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    FGrid->ClearColums();
    FGrid->BeginLayout();
    TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 60);
    TQvMultiGridColumn* e = Column(u"Name", 0, 0, 1, 10, true);
    TQvMultiGridColumn* b = Column(u"Kind", 0, 0, 2, 50);
    TQvMultiGridColumn* c = Column(u"N", 0, 0, 3, 40);
    TQvMultiGridColumn* a1 = Column(u"N", 1, 0, 0, 60);
    Column(u"Name", 1, 0, 1, 10, true);
    TQvMultiGridColumn* wide = Column(u"Name", 2, 0, 0, 500);
    FGrid->EndLayout();
    const Integer elastic = e->Width();
    TQvMultiGridColumn* sized = t.Sized == String(u"a") ? a : t.Sized == String(u"e") ? e : t.Sized == String(u"b") ? b
                              : t.Sized == String(u"c") ? c : wide;
    FGrid->ResizeColumn(sized, sized->Width() + t.Change, t.SameLayoutOnly);
    EXPECT_EQ(a->Width(), t.A);
    EXPECT_EQ(a1->Width(), t.A1);
    EXPECT_EQ(b->Width(), t.B);
    EXPECT_EQ(c->Width(), t.C);
    EXPECT_EQ(e->Width() - elastic, t.E);
    EXPECT_EQ(wide->Width(), t.Wide);
  }
}

TEST_F(MultiGridTest, ThePointerIsTheHorizontalSplitOverAHeaderBorderAndWhileSizing) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  Column(u"Name", 0, 0, 1, 60, true);
  Fill(3);
  Attach();
  const HWND h = FGrid->Handle();
  const TRect header = FGrid->CellAreaRect(0);
  const Integer border = header.Left + a->Left() + a->Width();
  FWs.MouseMove(h, {border + 2, header.Top + 5});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(h), crHSplit);
  FWs.MouseMove(h, {border - 20, header.Top + 5});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(h), crDefault) << "inside a header cell";
  FWs.MouseMove(h, {border, FGrid->CellAreaRect(FGrid->VisualRow(1)).Top + 5});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(h), crDefault) << "a data row has no borders to drag";
  // Dragging far from the border keeps the split.
  FWs.MouseMove(h, {border, header.Top + 5});
  FWs.MouseDown(h, {border, header.Top + 5});
  FWs.MouseMove(h, {border + 40, header.Top + 30}, ssLeft);
  Pump();
  EXPECT_EQ(FWs.WindowCursor(h), crHSplit);
  FWs.MouseUp(h, {border + 40, header.Top + 30});
  FWs.MouseMove(h, {border + 40, FGrid->CellAreaRect(FGrid->VisualRow(1)).Top + 5});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(h), crDefault) << "sizing ended";
}

// A left click on a caption is the column's header click; a click on a border sizes the column
// instead, and a click in a data row is no header click.
TEST_F(MultiGridTest, AClickOnACaptionIsTheColumnsHeaderClick) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 80);
  Fill(3);
  Attach();
  std::vector<std::string> clicked;
  dynsql_test::THandler<void(TQvMultiGridCustomColumn*)> onClick{
      [&](TQvMultiGridCustomColumn* AColumn) { clicked.push_back(U8(AColumn->FieldName())); }};
  a->OnHeaderClick = onClick.Method();
  b->OnHeaderClick = onClick.Method();
  const HWND h = FGrid->Handle();
  const TRect header = FGrid->CellAreaRect(0);
  auto click = [&](Integer X, Integer Y) {
    FWs.MouseMove(h, {X, Y});
    FWs.MouseDown(h, {X, Y});
    FWs.MouseUp(h, {X, Y});
    Pump();
  };
  click(header.Left + b->Left() + 10, header.Top + 5);
  click(header.Left + a->Left() + 10, header.Top + 5);
  click(header.Left + a->Left() + a->Width(), header.Top + 5);  // a's right border
  click(header.Left + a->Left() + 10, FGrid->CellAreaRect(FGrid->VisualRow(1)).Top + 5);
  EXPECT_EQ(clicked, (std::vector<std::string>{"Name", "N"}));
  EXPECT_EQ(a->Width(), 80) << "the border click sized nothing";
}

// Every grid draws its indicators from one image list: made with the first grid, freed with the
// last one.
TEST(MultiGridIndicators, GridsShareOneIndicatorListFreedWithTheLastGrid) {
  THeadlessWindowSystem ws;
  TScopedWindowSystem installed(&ws);
  const Integer before = IndicatorImagesUsers();
  auto* first = new TQvMultiGrid(nullptr);
  TCustomImageList* list = IndicatorImages();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 5) << "arrow, I-beam, asterisk, dot, marked arrow";
  auto* second = new TQvMultiGrid(nullptr);
  EXPECT_EQ(IndicatorImages(), list) << "the second grid takes the same list";
  EXPECT_EQ(IndicatorImagesUsers(), before + 2);
  delete first;
  EXPECT_EQ(IndicatorImages(), list) << "kept for the second grid";
  delete second;
  EXPECT_EQ(IndicatorImagesUsers(), before);
  if (before == 0) {
    EXPECT_EQ(IndicatorImages(), nullptr) << "freed with the last grid";
    ReleaseIndicatorImages();  // a release without a grid changes nothing
    EXPECT_EQ(IndicatorImagesUsers(), 0);
  }
}

TEST_F(MultiGridTest, HeaderHintIsTheColumnsHintOrItsCaption) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 80);
  b->SetHint(u"Jméno příjemce");
  Fill(3);
  Attach();
  const TRect header = FGrid->CellAreaRect(0);
  auto hintAt = [&](Integer X) {
    TMessage m{WM_MOUSEMOVE, 0, MakeLParam(X, header.Top + 4), 0};
    FGrid->WndProc(m);
    return U8(FGrid->Hint());
  };
  EXPECT_EQ(hintAt(header.Left + a->Left() + 5), "N");
  EXPECT_EQ(hintAt(header.Left + b->Left() + 5), "Jméno příjemce");
  TMessage below{WM_MOUSEMOVE, 0, MakeLParam(header.Left + 5, FGrid->RowHeight() + 20), 0};
  FGrid->WndProc(below);
  EXPECT_FALSE(FGrid->ShowHint());
}

// The hint shown follows the pointer over the header: another column's text replaces the one shown,
// the gap of a multi-line grid names its two shortcuts, and below the header no hint stays.
TEST_F(MultiGridTest, TheShownHintFollowsThePointerFromColumnToColumnAndToTheGap) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 80);
  Column(u"Kind", 0, 1, 0, 80);  // a second line: the gap offers the line toggle
  b->SetHint(u"Jméno příjemce");
  Fill(3);
  Attach();
  const HWND h = FGrid->Handle();
  const TRect header = FGrid->CellAreaRect(0);
  const auto shownAt = [&](Integer X, Integer Y) {
    FWs.MouseMove(h, {X, Y});
    Pump();
    FWs.Advance(Application()->HintPause() + 100);
    Pump();
    return U8(FWs.HintText());
  };
  const Integer y = header.Top + 4;
  EXPECT_EQ(shownAt(header.Left + a->Left() + 5, y), "N");
  EXPECT_EQ(shownAt(header.Left + b->Left() + 5, y), "Jméno příjemce") << "the next column's hint replaces it";
  const std::string gap = "Přepne zobrazení řádku (" + U8(ShortCutToText(ShortCut(VK_SPACE, ssCtrl))) +
                          ")\r\nOtevře nabídku (" + U8(ShortCutToText(ShortCut(VK_SPACE, ssShift | ssCtrl))) + ")";
  EXPECT_EQ(shownAt(3, y), gap);
  EXPECT_EQ(shownAt(header.Left + a->Left() + 5, y), "N") << "back from the gap to the first column";
  EXPECT_EQ(shownAt(header.Left + a->Left() + 5, FGrid->RowHeight() + 20), "") << "below the header";
  EXPECT_EQ(shownAt(3, y), gap) << "the gap again after leaving the header";
}

// ---- colours --------------------------------------------------------------------------------------

TEST(MultiGridColors, CustomStyleTableNamesThePairByState) {
  struct TCase {
    bool RO, Active, Focused, Selected, ForcedRO, Gap;
    const char* Back;
  };
  const TCase cases[] = {
      {true, true, true, false, false, false, "acl_ActiveRecordHavingFocusBack"},
      {true, true, true, true, false, false, "acl_ActiveSelectedRecordHavingFocusBack"},
      {true, true, false, false, false, false, "acl_ActiveRecordWithoutFocusBack"},
      {true, true, false, true, false, false, "acl_ActiveSelectedRecordWithoutFocusBack"},
      {true, false, true, false, false, false, "acl_InactiveRecordWithoutFocusBack"},
      {true, false, true, true, false, false, "acl_InactiveSelectedRecordHavingFocusBack"},
      {true, false, false, true, false, false, "acl_InactiveSelectedRecordWithoutFocusBack"},
      {true, true, true, false, true, false, "acl_ActiveRecordHavingFocusBack"},  // AForcedRO: no change in a RO grid
      {false, true, true, true, false, true, "acl_ActiveRecordHavingFocusBack"},  // the gap cell of a marked current row
      {false, true, true, true, false, false, "acl_ActiveSelectedRecordHavingFocusBack"},
      {false, true, false, true, false, true, "acl_ActiveSelectedRecordWithoutFocusBack"},
      {false, false, false, false, false, false, "acl_InactiveRecordWithoutFocusBack"},
      {false, false, true, true, false, false, "acl_InactiveSelectedRecordHavingFocusBack"},
      {false, true, true, false, true, false, "acl_ActiveRecordEditReadOnlyHavingFocusBack"},
      {false, true, false, true, true, false, "acl_ActiveRecordEditReadOnlyWithoutFocusBack"},
  };
  for (const TCase& t : cases) {
    const TQvRowColorNames n =
        TQvMultiGridColors::CustomStyleRowColors({t.RO, t.Focused, t.Active, t.Selected, t.ForcedRO, t.Gap});
    EXPECT_EQ(U8(n.Brush), t.Back) << t.RO << t.Active << t.Focused << t.Selected << t.ForcedRO << t.Gap;
    String font = n.Brush;
    font.replace(font.size() - 4, 4, u"Font");
    EXPECT_EQ(U8(n.Font), U8(font));
    EXPECT_EQ(U8(n.Pen), t.RO ? "acl_ActiveRecordEditReadOnlyWithoutFocusBack" : "acl_ActiveSelectedRecordWithoutFocusBack");
  }
}

TEST(MultiGridColors, SystemTableUsesTheSystemColours) {
  struct TCase {
    bool RO, Active, Focused, Selected, ForcedRO;
    TColor Brush, Font, Pen;
  };
  const TColor highlight = StyleServices()->GetSystemColor(clHighlight);
  const TColor highlightText = StyleServices()->GetSystemColor(clHighlightText);
  const TCase cases[] = {
      {true, true, true, false, false, highlight, highlightText, clBtnFace},
      {true, true, false, true, false, cl3DLight, clWindowText, clBtnFace},
      {true, false, false, true, false, clInactiveCaption, clInactiveCaptionText, clBtnFace},
      {true, false, true, false, false, cl3DLight, clWindowText, clBtnFace},
      {false, true, true, false, true, cl3DLight, clWindowText, cl3DLight},
      {false, true, true, false, false, clWindow, clWindowText, cl3DLight},
      {false, true, false, true, false, clInactiveCaption, clWindowText, cl3DLight},
      {false, false, true, true, false, clInactiveCaption, clInactiveCaptionText, cl3DLight},
      {false, false, false, false, false, clWindow, clWindowText, cl3DLight},
  };
  for (const TCase& t : cases) {
    const TQvRowColors c = TQvMultiGridColors::SystemRowColors({t.RO, t.Focused, t.Active, t.Selected, t.ForcedRO, false});
    EXPECT_EQ(c.Brush, t.Brush) << t.RO << t.Active << t.Focused << t.Selected << t.ForcedRO;
    EXPECT_EQ(c.Font, t.Font);
    EXPECT_EQ(c.Pen, t.Pen);
  }
  EXPECT_EQ(TQvMultiGridColors::GetColorForHorizontalLineRow(1), clBtnShadow);
}

/// Answers every named colour with a colour of its own (the names' order in Names, from 1).
class TNumberedColours : public project::TQvZefaStyleManagerACe {
 public:
  TColor GetZEFAColor(const String& AName) override {
    auto at = std::find(Names.begin(), Names.end(), AName);
    if (at == Names.end()) at = Names.insert(Names.end(), AName);
    return static_cast<TColor>(0x010101 * (at - Names.begin() + 1));
  }
  std::vector<String> Names;
};

// Under a custom style the lines, the background, the frame around the current row and the header
// font are the style's colours of these names.
TEST(MultiGridColors, UnderACustomStyleTheLinesFrameBackgroundAndHeaderFontAreNamedColours) {
  qrl::InitializeAppContextUnit();
  TScopeExit context([] { qrl::FinalizeAppContextUnit(); });
  auto styles = New<TNumberedColours>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      project::IQvZefaStyleManagerACe::IID, styles.As<IInterface>());
  TCustomStyle custom;
  TStyleManager::SetStyle(&custom);
  TScopeExit back([] { TStyleManager::SetStyle(nullptr); });
  ASSERT_TRUE(TQvMultiGridColors::CustomStyleActive());
  const auto named = [&](const char16_t* AName) { return styles->GetZEFAColor(AName); };
  struct TCase {
    const char* What;
    std::function<TColor()> Colour;
    const char16_t* Name;
  };
  const TCase cases[] = {
      {"the lines between rows", [] { return TQvMultiGridColors::GetColorForHorizontalLineRow(1); },
       u"acl_MultiGridExtLineColor"},
      {"the lines inside a row", [] { return TQvMultiGridColors::GetColorForHorizontalLineRow(0); }, u"acl_GridLineColor"},
      {"the background", [] { return TQvMultiGridColors::GetBackgroundColor(); }, u"acl_GridBackgroundColor"},
      {"the frame of the focused grid", [] { return TQvMultiGridColors::GetFocusedRowFrameColor(true); },
       u"acl_ActiveFrameAroundRecordHavingFocus"},
      {"the frame without the focus", [] { return TQvMultiGridColors::GetFocusedRowFrameColor(false); },
       u"acl_InactiveFrameAroundRecordHavingFocus"},
      {"the hot header of the focused grid", [] { return TQvMultiGridColors::GetHeaderFontColor(true, true); },
       u"acl_MultigridHotHeaderFont"},
      {"a header of the focused grid", [] { return TQvMultiGridColors::GetHeaderFontColor(true, false); },
       u"acl_MultigridStandardHeaderFont"},
      {"the hot header without the focus", [] { return TQvMultiGridColors::GetHeaderFontColor(false, true); },
       u"acl_MultigridStandardHeaderFont"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    EXPECT_EQ(t.Colour(), named(t.Name));
  }
}

// ---- painting -------------------------------------------------------------------------------------

TEST_F(MultiGridTest, PaintShowsCaptionsTextsTheMarkedRowColourAndTheFocusFrame) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100, true);
  Fill(10);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FData.SetRecNo(3);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FData.SetRecNo(1);
  FGrid->Invalidate();
  Pump();
  const HWND h = FGrid->Handle();
  // Row 2 (record 3) is marked: its cells have the marked brush.
  const TRect marked = FGrid->CellAreaRect(FGrid->VisualRow(2));
  EXPECT_EQ(FWs.PixelAt(h, {marked.Left + a->Width() - 3, marked.Top + 2}), ColorToRGB(clInactiveCaption));
  // An unmarked row is white.
  const TRect plain = FGrid->CellAreaRect(FGrid->VisualRow(4));
  EXPECT_EQ(FWs.PixelAt(h, {plain.Left + a->Width() - 3, plain.Top + 2}), ColorToRGB(clWindow));
  // The focus frame runs along the top of the current row over the client width.
  const TRect frame = FGrid->FullWidthRect(FGrid->VisualRow(0));
  EXPECT_EQ(FWs.PixelAt(h, {frame.Left + 40, frame.Top}), ColorToRGB(TQvMultiGridColors::GetFocusedRowFrameColor(true)));
  // The header is button face.
  const TRect header = FGrid->CellAreaRect(0);
  EXPECT_EQ(FWs.PixelAt(h, {header.Right - 3, header.Top + 2}), ColorToRGB(clBtnFace));
  // The text of a cell paints dark pixels in it.
  const TRect cell = FGrid->CellAreaRect(FGrid->VisualRow(4));
  Integer dark = 0;
  for (Integer y = cell.Top; y < cell.Bottom; ++y)
    for (Integer x = cell.Left + a->Width(); x < cell.Left + a->Width() + 60; ++x)
      dark += (FWs.PixelAt(h, {x, y}) & 0xFF) < 0x60 ? 1 : 0;
  EXPECT_GT(dark, 10);
}

/// The pixels of ARect (client coordinates of AWindow) for which AWanted holds.
Integer CountPixels(THeadlessWindowSystem& AWs, HWND AWindow, const TRect& ARect,
                    const std::function<bool(TColorRef)>& AWanted) {
  Integer n = 0;
  for (Integer y = ARect.Top; y < ARect.Bottom; ++y)
    for (Integer x = ARect.Left; x < ARect.Right; ++x) n += AWanted(AWs.PixelAt(AWindow, {x, y})) ? 1 : 0;
  return n;
}

bool Dark(TColorRef AColour) { return (AColour & 0xFF) < 0x60 && ((AColour >> 8) & 0xFF) < 0x60; }

// Under the style services (on unless switched off) a header cell is the style's header item: the
// caption single-line in the column's alignment, cut with an ellipsis when it does not fit, and the
// column being edited is the hot item (framed), not a filled highlight.
TEST_F(MultiGridTest, StyledHeaderCellsAlignTheCaptionCutItWithAnEllipsisAndShowTheEditedColumnHot) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);  // a number: right-aligned
  TQvMultiGridColumn* kind = Column(u"Kind", 0, 0, 1, 40);
  kind->SetCaption(u"Druh zahraniční platby");
  Column(u"Name", 0, 0, 2, 100, true);
  Fill(5);
  Attach();
  ASSERT_TRUE(StyleServices()->Enabled());
  FWs.ClearPaintLog();
  FGrid->Invalidate();
  Pump();
  bool cut = false, whole = false;
  for (const String& line : FWs.PaintLog()) {
    const std::string s = U8(line);
    if (s.find("Text") == std::string::npos) continue;
    cut |= s.find("\"Dr") != std::string::npos && s.find("...\"") != std::string::npos;
    whole |= s.find("\"Druh zahraniční platby\"") != std::string::npos;
  }
  EXPECT_TRUE(cut) << "the caption ends in an ellipsis";
  EXPECT_FALSE(whole);
  const HWND h = FGrid->Handle();
  const TRect area = FGrid->CellAreaRect(0);
  const Integer left = area.Left + n->Left(), half = n->Width() / 2;
  EXPECT_EQ(CountPixels(FWs, h, {left, area.Top, left + half, area.Bottom - 1}, Dark), 0);
  EXPECT_GT(CountPixels(FWs, h, {left + half, area.Top, left + n->Width(), area.Bottom - 1}, Dark), 0)
      << "the number column's caption lies at the right";

  FGrid->SetEditMode(true);
  Pump();
  TQvMultiGridCustomColumn* edited = FGrid->SelectedColumn();
  ASSERT_NE(edited, nullptr);
  FGrid->Invalidate();
  Pump();
  const Integer x = area.Left + edited->Left();
  EXPECT_EQ(FWs.PixelAt(h, {x + 3, area.Top}), ColorToRGB(clHighlight)) << "the hot item's frame";
  EXPECT_EQ(FWs.PixelAt(h, {x + 2, area.Top + FGrid->RowHeight() - 3}), ColorToRGB(clBtnFace))
      << "inside the hot item the face, not a highlight";
}

// The text's background colour event colours the cell inside its lines; the lines stay.
TEST_F(MultiGridTest, TheTextBackgroundEventColoursTheCellInsideItsLines) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100, true);
  Fill(5);
  struct TYellow : TObject {
    void Colour(TObject*, TQvMultiGridCustomColumn* AColumn, Integer ARow, bool, bool, TColor& AColour) {
      if (ARow == 2 && AColumn->Caption() == u"N") AColour = clYellow;
    }
  } yellow;
  FGrid->OnGetBackgroundColor = {&yellow, &TYellow::Colour};
  struct TAqua : TObject {
    void Colour(TObject*, TQvMultiGridCustomColumn*, Integer ARow, bool, bool, TColor& AColour) {
      if (ARow == 3) AColour = clAqua;
    }
  } aqua;
  FGrid->OnGetBackgroundCellColor = {&aqua, &TAqua::Colour};
  Attach();
  FGrid->Invalidate();
  Pump();
  const HWND h = FGrid->Handle();
  const TRect row = FGrid->CellAreaRect(FGrid->VisualRow(2));
  const TRect cell{row.Left + a->Left(), row.Top + a->Top(), row.Left + a->Left() + a->Width(),
                   row.Top + a->Top() + a->Height()};
  EXPECT_EQ(FWs.PixelAt(h, {cell.Left + 3, cell.Top + 2}), ColorToRGB(clYellow));
  const TRect other = FGrid->CellAreaRect(FGrid->VisualRow(4));
  EXPECT_EQ(FWs.PixelAt(h, {other.Left + 3, other.Top + 2}), ColorToRGB(clWindow)) << "other rows keep theirs";
  const TRect cellColoured = FGrid->CellAreaRect(FGrid->VisualRow(3));
  EXPECT_EQ(FWs.PixelAt(h, {cellColoured.Left + 3, cellColoured.Top + 2}), ColorToRGB(clAqua))
      << "the cell's own background event";
  FGrid->OnGetBackgroundCellColor = {};
  if (qcl::GetGridHorizontalLines()) {
    EXPECT_EQ(FWs.PixelAt(h, {cell.Left + 3, cell.Bottom - 1}),
              ColorToRGB(TQvMultiGridColors::GetColorForHorizontalLineRow(0)))
        << "the cell's line is not painted over";
  }
  FGrid->OnGetBackgroundColor = {};
}

// The gap column: under the style services header items with the glyph (no drawn cell lines);
// without them fixed cells in a black frame with the lines. The line toggle's chevrons lie in the
// toggle's click rectangle (0, 0, GapSize, RowHeight).
TEST_F(MultiGridTest, TheGapCellsFollowTheStyleServicesAndTheChevronsLieWhereTheToggleIsClicked) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 1, 0, 100, true);  // a second line: the toggle is offered
  Fill(8);
  Attach();
  FData.SetRecNo(2);
  Pump();
  const HWND h = FGrid->Handle();
  const auto gapOf = [&](Integer ARow) {
    TRect r = FGrid->RowRect(FGrid->VisualRow(ARow));
    r.Right = r.Left + FGrid->GapSize();
    return r;
  };
  const TColorRef line = ColorToRGB(TQvMultiGridColors::GetColorForHorizontalLineRow(1));
  const auto isBlack = [](TColorRef AColour) { return AColour == 0; };
  const Integer rowHeight = FGrid->RowHeight();
  {
    FGrid->Invalidate();
    Pump();
    const TRect gap = gapOf(4);
    EXPECT_EQ(FWs.PixelAt(h, {gap.Right - 1, gap.Top + rowHeight / 2}), ColorToRGB(clBtnFace))
        << "a header item has no drawn right line";
    EXPECT_GT(CountPixels(FWs, h, gapOf(FGrid->RowIndex()), isBlack), 0) << "the current row's arrow";
    EXPECT_GT(CountPixels(FWs, h, {0, 0, FGrid->GapSize(), rowHeight}, isBlack), 0) << "the chevrons";
    EXPECT_EQ(CountPixels(FWs, h, {FGrid->GapSize() + 1, 0, TQvMultiGrid::EdgeLeft() + FGrid->GapSize(), rowHeight},
                          isBlack),
              0);
  }
  StyleServices()->SetEnabled(false);
  TScopeExit back([] { StyleServices()->SetEnabled(true); });
  FGrid->Invalidate();
  Pump();
  const TRect gap = gapOf(4);
  ASSERT_TRUE(FGrid->Ctl3D());
  EXPECT_EQ(FWs.PixelAt(h, {gap.Left - 1, gap.Top + rowHeight / 2}), ColorToRGB(clBtnHighlight)) << "raised";
  EXPECT_EQ(FWs.PixelAt(h, {gap.Right - 1, gap.Top + rowHeight / 2}), ColorToRGB(clBtnShadow));
  FGrid->SetCtl3D(false);  // a window of its own again
  Pump();
  const HWND flat = FGrid->Handle();
  EXPECT_EQ(FWs.PixelAt(flat, {gap.Left - 1, gap.Top + rowHeight / 2}), ColorToRGB(clBlack)) << "the fixed cell's frame";
  EXPECT_EQ(FWs.PixelAt(flat, {gap.Right - 1, gap.Top + rowHeight / 2}), line) << "the right line";
  EXPECT_GT(CountPixels(FWs, flat, {0, 0, FGrid->GapSize(), rowHeight}, isBlack), 0);
}

// Under a custom style a grid without the 3-D look closes its header with a line in the window
// colour (3-D light when the grid is read-only), and a click toggles the lines on the style image's 16-pixel strip.
TEST_F(MultiGridTest, UnderACustomStyleTheHeaderClosesInTheWindowColourAndTheToggleIsTheImagesStrip) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 1, 0, 100, true);
  Fill(8);
  Attach();
  FData.SetRecNo(5);
  TCustomStyle custom;
  TStyleManager::SetStyle(&custom);
  TScopeExit back([] { TStyleManager::SetStyle(nullptr); });
  ASSERT_TRUE(TQvMultiGridColors::CustomStyleActive());
  HWND h = FGrid->Handle();
  const TRect header = FGrid->RowRect(0);
  const Integer y = (FGrid->Options() & goRowLines) ? header.Bottom : header.Bottom - 1;
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(FWs.PixelAt(h, {header.Left + 30, y}), ColorToRGB(TQvMultiGridColors::GetColorForHorizontalLineRow(1)))
      << "the 3-D look has no closing line of its own";
  FGrid->SetCtl3D(false);  // a window of its own again
  Pump();
  h = FGrid->Handle();
  EXPECT_EQ(FWs.PixelAt(h, {header.Left + 30, y}), ColorToRGB(clWindow));
  FGrid->SetReadOnly(true);
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(FWs.PixelAt(h, {header.Left + 30, y}), ColorToRGB(cl3DLight));
  FGrid->SetReadOnly(false);

  // The strip: (EdgeLeft + gap - 16) div 2 = 3 .. 19 with the 12-pixel gap.
  const Integer strip = (TQvMultiGrid::EdgeLeft() + FGrid->GapSize() - 16) / 2;
  const auto click = [&](Integer X) {
    FWs.Advance(1000);  // no double click
    FWs.Click(h, {X, 4});
    Pump();
    return FGrid->VisibleLine();
  };
  ASSERT_EQ(FGrid->VisibleLine(), -1);
  EXPECT_EQ(click(strip + 15), 0) << "inside the strip, right of the gap";
  EXPECT_EQ(click(strip + 1), -1);
  EXPECT_EQ(click(strip + 17), -1) << "right of the strip: no toggle";
}

TEST_F(MultiGridTest, ASingleBorderIsTheClientEdgeInThe3DLookAndAPlainBorderWithoutIt) {
  FGrid->SetBorderStyle(bsSingle);
  Pump();
  EXPECT_TRUE(GetExStyle(FGrid->Handle()) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(GetStyle(FGrid->Handle()) & WS_BORDER);
  FGrid->SetCtl3D(false);
  Pump();
  EXPECT_FALSE(GetExStyle(FGrid->Handle()) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetStyle(FGrid->Handle()) & WS_BORDER);
  FGrid->SetBorderStyle(bsNone);
  Pump();
  EXPECT_FALSE(GetStyle(FGrid->Handle()) & WS_BORDER);
}

// The alignment event decides where a cell's text lies when it says so (AToUse); otherwise the
// column's own alignment (numbers right, text left).
TEST_F(MultiGridTest, TheAlignmentEventPlacesTheTextWhenItSaysToUseItsAnswer) {
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 0, 160);
  Column(u"N", 0, 0, 1, 60, true);
  Fill(3);
  struct TRight : TObject {
    bool Use = false;
    void Align(TObject*, TQvMultiGridCustomColumn*& AColumn, TAlignment& AAlignment, bool& AToUse) {
      if (AColumn->Caption() != u"Name") return;
      AAlignment = taRightJustify;
      AToUse = Use;
    }
  } right;
  FGrid->OnGetCellAlignment = {&right, &TRight::Align};
  Attach();
  const HWND h = FGrid->Handle();
  const auto inkIn = [&](bool ALeftHalf) {
    const TRect row = FGrid->CellAreaRect(FGrid->VisualRow(1));
    const Integer left = row.Left + name->Left(), half = name->Width() / 2;
    return CountPixels(FWs, h, {ALeftHalf ? left : left + half, row.Top, ALeftHalf ? left + half : left + name->Width(), row.Bottom - 1}, Dark);
  };
  FGrid->Invalidate();
  Pump();
  EXPECT_GT(inkIn(true), 0) << "the text column's own alignment: left";
  EXPECT_EQ(inkIn(false), 0);
  right.Use = true;
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(inkIn(true), 0);
  EXPECT_GT(inkIn(false), 0) << "the event's alignment: right";
  FGrid->OnGetCellAlignment = {};
}

// A right-aligned number wider than its cell starts at the cell's left and is cut at the right, so
// that its sign and leading digits show; one that fits keeps to the right.
TEST_F(MultiGridTest, ARightAlignedNumberWiderThanItsCellShowsItsSignAndLeadingDigits) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 40);  // a number: right-aligned
  Column(u"Name", 0, 0, 1, 100, true);
  FData.AppendRecord({Variant(-1234567890), Variant(u"wide"), Variant(String(u"T"))});
  FData.AppendRecord({Variant(7), Variant(u"narrow"), Variant(String(u"T"))});
  FData.First();
  Attach();
  FWs.ClearPaintLog();
  FGrid->RepaintGrid();
  Pump();
  // The cell's left in its row's picture: right of the left edge and the gap column.
  const Integer cellLeft = TQvMultiGrid::EdgeLeft() + FGrid->GapSize() + n->Left();
  const auto drawnAt = [&](const std::string& AText) {
    Integer x = -1000;
    for (const String& l : FWs.PaintLog()) {
      const std::string s = U8(l);
      const size_t at = s.find(": Text ");
      if (at != std::string::npos && s.find("\"" + AText + "\"") != std::string::npos) x = std::stoi(s.substr(at + 7));
    }
    return x;
  };
  const Integer wide = drawnAt("-1234567890");
  EXPECT_GE(wide, cellLeft) << "the minus is inside the cell";
  EXPECT_LE(wide, cellLeft + FGrid->Canvas()->TextWidth(u" ") + 2);
  EXPECT_GT(drawnAt("7"), cellLeft + n->Width() / 2) << "a number that fits stays right-aligned";
}

// A cell's handler that changes the data or the columns while the grid paints (closes or refreshes
// the dataset, widens a column, takes the painted cell's column away): the rows and layouts the paint held are made anew, the paint of that
// row ends, and the next paint shows the grid as it now is.
TEST_F(MultiGridTest, ACellHandlerThatChangesTheDataOrTheColumnsWhileTheGridPaintsEndsThatRow) {
  struct TChanger : TObject {
    std::function<void()> Change;
    void Colour(TObject*, TQvMultiGridCustomColumn*, Integer, bool, bool, TColor&) {
      if (Change) std::exchange(Change, nullptr)();
    }
    void FontProps(TObject*, TQvMultiGridCustomColumn*&, TFont*) {
      if (Change) std::exchange(Change, nullptr)();
    }
  };
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(30);
  Attach();
  const HWND h = FGrid->Handle();
  struct TCase {
    const char* What;
    bool Font;  // the font event, else the cell background event
    std::function<void()> Change;
    bool TextShown;  // the second row's name painted afterwards
  };
  const TCase cases[] = {
      {"the dataset closed", false, [this] { FData.Close(); }, false},
      {"the dataset refreshed", false, [this] { FData.Refresh(); }, true},
      {"a column widened", false, [n] { n->SetWidth(n->Width() + 7); }, true},
      {"the dataset closed, from the font event", true, [this] { FData.Close(); }, false},
      {"the painted cell's own column taken away", false, [n] { n->Free(); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FData.Active()) {
      FData.Open();
      Fill(30);
    }
    Pump();
    TChanger changer;
    changer.Change = c.Change;
    if (c.Font) FGrid->OnGetCellFontProps = {&changer, &TChanger::FontProps};
    else FGrid->OnGetBackgroundCellColor = {&changer, &TChanger::Colour};
    FGrid->Invalidate();
    Pump();
    EXPECT_FALSE(changer.Change) << "the handler ran";
    FGrid->Invalidate();
    Pump();
    const TRect row = FGrid->CellAreaRect(FGrid->VisualRow(1));
    EXPECT_EQ(CountPixels(FWs, h, {row.Left + name->Left(), row.Top, row.Left + name->Left() + name->Width(), row.Bottom - 1},
                          Dark) > 0,
              c.TextShown);
    FGrid->OnGetBackgroundCellColor = {};
    FGrid->OnGetCellFontProps = {};
  }
}

// The font and the alignment events may name another column whose text the cell shows; an event that
// names none leaves the cell its own text, and the grid paints on.
TEST_F(MultiGridTest, ACellEventThatNamesNoColumnLeavesTheCellItsOwnText) {
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 0, 160);
  Column(u"N", 0, 0, 1, 60, true);
  Fill(3);
  struct TNone : TObject {
    void Font(TObject*, TQvMultiGridCustomColumn*& AColumn, TFont*) { AColumn = nullptr; }
    void Align(TObject*, TQvMultiGridCustomColumn*& AColumn, TAlignment&, bool&) { AColumn = nullptr; }
  } none;
  Attach();
  const HWND h = FGrid->Handle();
  for (const bool font : {true, false}) {
    SCOPED_TRACE(font ? "OnGetCellFontProps" : "OnGetCellAlignment");
    if (font) FGrid->OnGetCellFontProps = {&none, &TNone::Font};
    else FGrid->OnGetCellAlignment = {&none, &TNone::Align};
    FGrid->Invalidate();
    Pump();
    const TRect row = FGrid->CellAreaRect(FGrid->VisualRow(1));
    EXPECT_GT(CountPixels(FWs, h, {row.Left + name->Left(), row.Top, row.Left + name->Width(), row.Bottom - 1}, Dark), 0)
        << "the cell's own text";
    FGrid->OnGetCellFontProps = {};
    FGrid->OnGetCellAlignment = {};
  }
}

// The indicator's glyph by the current row's state and the marks: arrow (browse), I-beam (edit),
// asterisk (insert), the marked-current glyph, and the dot of a marked row that is not current.
TEST_F(MultiGridTest, TheIndicatorGlyphFollowsTheStateOfTheCurrentRowAndTheMarks) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100, true);
  Fill(6);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FData.SetRecNo(2);
  Pump();
  // The glyph's centre in the indicator cell of data row ARow (the cell one pixel left of the gap and
  // one taller at both ends).
  const auto probe = [&](Integer ARow, Integer ADX, Integer ADY) {
    const TRect r = FGrid->RowRect(FGrid->VisualRow(ARow));
    const Integer left = r.Left - 1, right = r.Left + FGrid->GapSize(), top = r.Top - 1, bottom = r.Bottom + 1;
    const Integer x = left + (right - left) / 2 + 1, y = top + (bottom - top) / 2 + 1;
    return FWs.PixelAt(FGrid->Handle(), {x + ADX, y + ADY}) == 0;
  };
  const auto paint = [&] {
    FGrid->Invalidate();
    Pump();
  };
  paint();
  const Integer current = FGrid->RowIndex();
  EXPECT_TRUE(probe(current, 2, -1)) << "arrow";
  EXPECT_FALSE(probe(current, -4, -5));
  FData.Edit();
  paint();
  EXPECT_TRUE(probe(current, -4, -5)) << "I-beam";
  EXPECT_FALSE(probe(current, 2, -1));
  FData.Cancel();
  FData.Insert();
  paint();
  EXPECT_TRUE(probe(FGrid->RowIndex(), -5, -1)) << "asterisk";
  EXPECT_TRUE(probe(FGrid->RowIndex(), -2, -4));
  FData.Cancel();
  FData.SetRecNo(2);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FData.SetRecNo(4);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  paint();
  const Integer marked = FGrid->RowIndex() - 2;
  EXPECT_TRUE(probe(marked, -5, 0)) << "dot";
  EXPECT_FALSE(probe(marked, 2, -1));
  EXPECT_TRUE(probe(FGrid->RowIndex(), -3, -5)) << "marked current";
}

TEST_F(MultiGridTest, ThePrivateMessagesAndTheDialogCodeAreAnswered) {
  Column(u"N", 0, 0, 0, 60);
  Fill(3);
  Attach();
  const HWND h = FGrid->Handle();
  EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTCHARS));
  EXPECT_EQ(SendMessage(h, TQvMultiGrid::MsgSetReadOnly, 1, 0), 1);
  EXPECT_TRUE(FGrid->ReadOnly());
  EXPECT_EQ(SendMessage(h, TQvMultiGrid::MsgSetReadOnly, 0, 0), 1);
  EXPECT_FALSE(FGrid->ReadOnly());
  ASSERT_GT(FGrid->ActiveRows()->Count(), 0);
  SendMessage(h, TQvMultiGrid::MsgReleaseRowImages, 0, 0);
  EXPECT_EQ(FGrid->ActiveRows()->Held(), 0) << "the rows are let go";
}

// The selection-changed hook runs once when the outermost bracket ends and something changed.
TEST(MultiGridMarks, TheChangeHookRunsOnceForTheOutermostBracketWithChanges) {
  THeadlessWindowSystem ws;
  TScopedWindowSystem installed(&ws);
  struct TCounting : TQvMultiGrid {
    using TQvMultiGrid::TQvMultiGrid;
    int Runs = 0;
    void DoSelectedRowsChange() override { ++Runs; }
  };
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", ftInteger);
  data.Open();
  for (Integer i = 1; i <= 5; ++i) data.AppendRecord({Variant(i)});
  data.First();
  TDataSource source;
  source.SetDataSet(&data);
  auto* form = new TForm(nullptr);
  TScopeExit free([&] { form->Free(); });
  auto* grid = new TCounting(form);
  grid->SetParent(form);
  grid->SetOptions(grid->Options() | goMultiSelect);
  grid->SetDataSource(&source);
  grid->BeginSelectedRowsChange();
  grid->SelectAll();
  grid->UnselectAll();
  EXPECT_EQ(grid->Runs, 0) << "inside the outer bracket";
  grid->EndSelectedRowsChange();
  EXPECT_EQ(grid->Runs, 1);
  grid->UnselectAll();  // nothing marked: no change
  EXPECT_EQ(grid->Runs, 1);
  grid->SelectAll();
  EXPECT_EQ(grid->Runs, 2);
  grid->SetDataSource(nullptr);
}

TEST_F(MultiGridTest, TheImagesColumnShowsEachRowsImageAndFollowsAChangeOfItsList) {
  Column(u"Name", 0, 0, 0, 100, true);
  Fill(4);
  auto* images = new TImageList(FOrm);
  images->SetSize(8, 8);
  const auto add = [&](TColor AColour) {
    TBitmap bmp;
    bmp.SetSize(8, 8);
    bmp.Canvas()->Brush()->SetColor(AColour);
    bmp.Canvas()->FillRect({0, 0, 8, 8});
    images->Add(&bmp, nullptr);
  };
  add(clRed);
  FGrid->SetImageFieldName(u"N");  // record n shows image n (1-based), past the last the last one
  FGrid->SetImages(images);
  Attach();
  FGrid->Invalidate();
  Pump();
  const HWND h = FGrid->Handle();
  const auto imageOf = [&](Integer ARow) {
    const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(ARow));
    return FWs.PixelAt(h, {area.Left - 4, area.Top + FGrid->RowHeight() / 2});
  };
  EXPECT_EQ(imageOf(0), ColorToRGB(clRed));
  EXPECT_EQ(imageOf(1), ColorToRGB(clRed)) << "past the last image: the last";
  add(clBlue);  // no paint asked for: the list's change repaints
  Pump();
  EXPECT_EQ(imageOf(0), ColorToRGB(clRed));
  EXPECT_EQ(imageOf(1), ColorToRGB(clBlue));
  FData.First();
  FData.Edit();
  FData.FieldByName(u"N").SetAsInteger(0);
  FData.Post();
  Pump();
  EXPECT_NE(imageOf(0), ColorToRGB(clRed)) << "0 shows no image";
  EXPECT_NE(imageOf(0), ColorToRGB(clBlue));
  for (const Integer stored : {-1, INT_MIN}) {
    FData.Edit();
    FData.FieldByName(u"N").SetAsInteger(stored);
    FData.Post();
    Pump();
    EXPECT_NE(imageOf(0), ColorToRGB(clRed)) << stored << " shows no image";
    EXPECT_NE(imageOf(0), ColorToRGB(clBlue)) << stored;
  }
  delete images;
  Pump();
  EXPECT_EQ(FGrid->Images(), nullptr);
}

TEST_F(MultiGridTest, TheDataLinkControlSwitchesWhetherTheGridHearsItsDataSet) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  qcl::IQvDataLinkControl* control = nullptr;
  ASSERT_EQ(FGrid->QueryInterface(qcl::IQvDataLinkControl::IID, reinterpret_cast<void**>(&control)), S_OK);
  EXPECT_TRUE(control->IsDataLinkActive());
  EXPECT_TRUE(control->GetDataLinkEnabled());
  control->SetDataLinkEnabled(false);
  EXPECT_FALSE(control->GetDataLinkEnabled());
  FData.SetRecNo(4);
  Pump();
  EXPECT_EQ(FGrid->RowIndex(), 0) << "not heard while switched off";
  control->SetDataLinkEnabled(true);
  Pump();
  EXPECT_EQ(FGrid->RowIndex(), 3) << "the data set as it is now";
}

/// Records the captions the wait window showed.
class TRecordingBoard : public qcl::TQvWaitWinBoard {
 public:
  std::vector<std::string> Captions;
  /// The texts shown, each once when it changed.
  std::vector<std::string> Texts;
  void Show(const core::TQvWaitItem& AItem) override {
    Captions.push_back(U8(AItem.Caption));
    if (Texts.empty() || Texts.back() != U8(AItem.Text)) Texts.push_back(U8(AItem.Text));
  }
};

/// The recording board in place of the thread's board while it lives.
struct TRecordingBoardInPlace {
  IPtr<TRecordingBoard> Board = vcl::New<TRecordingBoard>();
  IPtr<core::IQvWaitWinBoard> Before = core::WaitWinManager().Board();
  TRecordingBoardInPlace() { core::WaitWinManager().SetBoard(Board.As<core::IQvWaitWinBoard>()); }
  ~TRecordingBoardInPlace() { core::WaitWinManager().SetBoard(Before); }
  /// The progress texts shown (those of AProgress).
  std::vector<std::string> Progress(const char16_t* AProgress) const {
    const std::string prefix = U8(Format(AProgress, {String()}));
    std::vector<std::string> out;
    for (const std::string& t : Board->Texts)
      if (t.rfind(prefix, 0) == 0) out.push_back(t.substr(prefix.size()));
    return out;
  }
};

TEST_F(MultiGridTest, UnmarkingAllShowsTheMarkingWaitWindow) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FGrid->SelectAll();
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 10);
  auto board = vcl::New<TRecordingBoard>();
  const IPtr<core::IQvWaitWinBoard> before = core::WaitWinManager().Board();
  core::WaitWinManager().SetBoard(board.As<core::IQvWaitWinBoard>());
  TScopeExit back([&] { core::WaitWinManager().SetBoard(before); });
  FGrid->UnselectAll();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
  EXPECT_NE(std::find(board->Captions.begin(), board->Captions.end(), U8(SMarkCaption)), board->Captions.end());
}

// While a dataset is walked the wait window counts the marks there are after every hundredth
// record, the records marked before included and counted once.
TEST_F(MultiGridTest, MarkingAllCountsTheMarksEveryHundredRecords) {
  Column(u"N", 0, 0, 0, 60);
  Fill(250);
  Attach();
  MarkRecords({1, 2, 150});
  TRecordingBoardInPlace recording;
  FGrid->SelectAll();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 250);
  EXPECT_EQ(recording.Progress(SMarkProgress), (std::vector<std::string>{"101", "200"}));
}

// Marking every record of a common dataset walks it without its after-scroll handler (no handler
// runs per record), which is put back when the walk is over.
TEST_F(MultiGridTest, MarkingAllWalksTheDatasetWithoutItsAfterScrollHandlerAndPutsItBack) {
  Column(u"N", 0, 0, 0, 60);
  Fill(30);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FData.SetRecNo(7);
  struct TCounter : TObject {
    Integer Calls = 0;
    void AfterScroll(TDataSet*) { ++Calls; }
  } counter;
  FData.AfterScroll = {&counter, &TCounter::AfterScroll};
  TScopeExit unhook([&] { FData.AfterScroll = {}; });
  FGrid->SelectAll();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 30);
  EXPECT_EQ(FData.RecNo(), 7);
  EXPECT_EQ(counter.Calls, 0) << "no handler during the walk";
  FData.Next();
  EXPECT_EQ(counter.Calls, 1) << "the handler is back";
}

TEST_F(MultiGridTest, InsertingAColumnMovesTheLaterOnesOfItsLineAndSinksHearEveryRebuild) {
  struct TSink : TQvGridEventCustomSink {
    int Heard = 0;
    void ColumnLayoutChanged() override { ++Heard; }
  } sink;
  FGrid->AddSink(&sink);
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 60);
  TQvMultiGridColumn* below = Column(u"Kind", 0, 1, 1, 60);
  const int heard = sink.Heard;
  auto* inserted = new TQvMultiGridColumn(FOrm);
  inserted->SetFieldName(u"Kind");
  inserted->SetOrder(1);
  FGrid->InsertColumn(inserted);
  EXPECT_EQ(a->Order(), 0);
  EXPECT_EQ(inserted->Order(), 1);
  EXPECT_EQ(b->Order(), 2);
  EXPECT_EQ(below->Order(), 1) << "another line keeps its orders";
  EXPECT_EQ(*FGrid->Layouts(0), (std::vector<TQvMultiGridCustomColumn*>{a, inserted, b, below}));
  EXPECT_GT(sink.Heard, heard);
  FGrid->RemoveSink(&sink);
  const int after = sink.Heard;
  FGrid->RemoveColumn(inserted);
  EXPECT_EQ(sink.Heard, after) << "a removed sink hears nothing";
  delete inserted;
}

// A listener that, on hearing a rebuild, takes another listener off the grid and frees it: the
// freed one is not told of that rebuild any more.
TEST_F(MultiGridTest, ASinkTakenOffDuringANotificationIsNotToldAnyMore) {
  struct TSink : TQvGridEventCustomSink {
    std::function<void()> OnHeard;
    int Heard = 0;
    void ColumnLayoutChanged() override {
      ++Heard;
      if (OnHeard) OnHeard();
    }
  };
  TSink first;
  auto* second = new TSink;
  int secondHeard = 0;
  second->OnHeard = [&secondHeard] { ++secondHeard; };
  first.OnHeard = [&] {
    if (!second) return;
    FGrid->RemoveSink(second);
    delete second;
    second = nullptr;
  };
  FGrid->AddSink(&first);
  FGrid->AddSink(second);
  Column(u"N", 0, 0, 0, 60);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(secondHeard, 0);
  EXPECT_GE(first.Heard, 1);
  FGrid->RemoveSink(&first);
}

TEST_F(MultiGridTest, AnAutoSizedColumnTakesItsWidestTextAfterAPaint) {
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 0, 30);
  Column(u"N", 0, 0, 1, 60);
  name->SetAutoSize(true);
  Fill(5);
  FData.Last();
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"a considerably longer name");
  FData.Post();
  FData.First();
  Attach();
  FGrid->Invalidate();
  Pump();
  EXPECT_GT(name->MaxTextWidth(), 30);
  EXPECT_EQ(name->Width(), name->MaxTextWidth());
}

// A column made auto-sized while the grid shows its records, with a caption wider than any of its
// texts (as a form sets the caption before AutoSize): the header's caption counts, so the column
// becomes wide enough for the whole caption, not only for its cells.
TEST_F(MultiGridTest, AnAutoSizedColumnIsWideEnoughForItsCaption) {
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 0, 30);
  Column(u"N", 0, 0, 1, 60);
  const String caption = u"Jméno majitele bankovního účtu";
  name->SetCaption(caption);
  Fill(5);
  Attach();
  ASSERT_TRUE(FGrid->Options() & goHeaders);
  name->SetAutoSize(true);
  FGrid->Invalidate();
  Pump();
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas()->Font()->Assign(*FGrid->Font());
  EXPECT_GT(name->Width(), probe.Canvas()->TextWidth(caption)) << "the caption shows whole";
  EXPECT_GT(name->Width(), probe.Canvas()->TextWidth(u"name 5") + 10) << "wider than the texts alone";
}

// An auto-sized column whose caption changes while the grid shows it: a longer caption widens the
// column to show it whole, a shorter one lets it shrink back to its widest text.
TEST_F(MultiGridTest, AnAutoSizedColumnFollowsItsNewCaptionBothWays) {
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 0, 30);
  Column(u"N", 0, 0, 1, 60);
  Fill(5);
  Attach();
  name->SetAutoSize(true);
  FGrid->Invalidate();
  Pump();
  const Integer before = name->Width();
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas()->Font()->Assign(*FGrid->Font());
  const String caption = u"Jméno majitele bankovního účtu";
  name->SetCaption(caption);
  FGrid->Invalidate();
  Pump();
  EXPECT_GT(name->Width(), probe.Canvas()->TextWidth(caption)) << "the new caption shows whole";
  name->SetCaption(u"J");
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(name->Width(), before) << "a shorter caption gives the width back to the texts";
}

TEST_F(MultiGridTest, TwoLayoutsPaintForeignRowsOnTwoLines) {
  cmpl::TRxMemoryData statement;
  DefineStatementFields(statement);
  statement.Open();
  FillStatement(statement, 12);
  TDataSource source;
  source.SetDataSet(&statement);
  FGrid->SetDataSource(nullptr);
  AddStatementColumns(FGrid, FOrm);
  TStatementLayouts layouts;
  FGrid->OnLayoutIndexNeeded = {&layouts, &TStatementLayouts::LayoutIndexNeeded};
  FGrid->SetDataSource(&source);
  Pump();
  EXPECT_EQ(FGrid->LayoutCount(), 2);
  EXPECT_EQ(FGrid->ActiveRows()->Rows(0).Layout(), 0);
  EXPECT_EQ(FGrid->ActiveRows()->Rows(2).Layout(), 1);
  TQvMultiGridCustomColumn* iban = FGrid->ColumnByName(u"fIBAN");
  ASSERT_NE(iban, nullptr);
  EXPECT_GT(iban->Top(), 0);
  EXPECT_EQ(U8(static_cast<TQvMultiGridColumn*>(iban)->GetAlignment() == taLeftJustify ? u"left" : u"right"), "left");
  FGrid->SetDataSource(nullptr);
  FGrid->OnLayoutIndexNeeded = {};
}

// A grid whose dataset closed paints its one row anew: nothing of the records shown before stays on
// screen, the cell colour event is asked again and the images column shows no image.
TEST_F(MultiGridTest, AfterTheDatasetClosedTheRowIsPaintedEmptyWithNothingOfTheRecordsBefore) {
  TQvMultiGridColumn* a = Column(u"Name", 0, 0, 0, 100);
  Fill(5);
  auto* images = new TImageList(FOrm);
  images->SetSize(8, 8);
  TBitmap red;
  red.SetSize(8, 8);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 8, 8});
  images->Add(&red, nullptr);
  FGrid->SetImageFieldName(u"N");
  FGrid->SetImages(images);
  struct TBack : TObject {
    TColor Colour = clAqua;
    Integer Calls = 0;
    void Cell(TObject*, TQvMultiGridCustomColumn*, Integer, bool, bool, TColor& AColour) {
      AColour = Colour;
      ++Calls;
    }
  } back;
  FGrid->OnGetBackgroundCellColor = {&back, &TBack::Cell};
  TScopeExit noEvent([&] { FGrid->OnGetBackgroundCellColor = {}; });
  Attach();
  FGrid->Invalidate();
  Pump();
  const HWND h = FGrid->Handle();
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(0));
  const TRect cell{area.Left + a->Left(), area.Top, area.Left + a->Left() + a->Width(), area.Top + a->Height() - 1};
  const TPoint image{area.Left - 4, area.Top + FGrid->RowHeight() / 2};
  // The record's text: dark, or in the selection's colours where the editor shows it selected.
  const auto text = [](TColorRef AColour) { return Dark(AColour) || AColour == ColorToRGB(clHighlight); };
  ASSERT_GT(CountPixels(FWs, h, cell, text), 0) << "the first record's text";
  ASSERT_EQ(FWs.PixelAt(h, image), ColorToRGB(clRed));
  FData.Close();
  back.Colour = clYellow;
  back.Calls = 0;
  FGrid->Invalidate();
  Pump();
  EXPECT_GT(back.Calls, 0);
  EXPECT_EQ(FWs.PixelAt(h, {cell.Left + 3, cell.Top + 2}), ColorToRGB(clYellow));
  EXPECT_EQ(CountPixels(FWs, h, cell, text), 0) << "no text of a record";
  EXPECT_NE(FWs.PixelAt(h, image), ColorToRGB(clRed)) << "no image of a record";
}

/// The longest run of dark pixels along a line of ARect.
Integer LongestDarkRun(THeadlessWindowSystem& AWs, HWND AWindow, const TRect& ARect) {
  Integer longest = 0;
  for (Integer y = ARect.Top; y < ARect.Bottom; ++y) {
    Integer run = 0;
    for (Integer x = ARect.Left; x < ARect.Right; ++x) {
      run = Dark(AWs.PixelAt(AWindow, {x, y})) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// Without the style services the header's captions are drawn in the plain style of the grid's font
// (an underlined font underlines the cells' texts, not the captions) on button face, the edited
// column's on the highlight.
TEST_F(MultiGridTest, WithoutTheStyleServicesTheCaptionsAreInThePlainFontStyle) {
  TQvMultiGridColumn* a = Column(u"Name", 0, 0, 0, 180);
  a->SetCaption(u"Ii Ii Ii Ii Ii Ii Ii");
  Fill(3);
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"Ii Ii Ii Ii Ii Ii Ii");
  FData.Post();
  StyleServices()->SetEnabled(false);
  TScopeExit back([] { StyleServices()->SetEnabled(true); });
  FGrid->Font()->SetStyle(fsUnderline | fsStrikeOut);
  Attach();
  FGrid->SetEditMode(false);  // the writable record put the grid into edit mode
  FGrid->Invalidate();
  Pump();
  const HWND h = FGrid->Handle();
  const auto textOf = [&](Integer AVisualRow) {
    const TRect area = FGrid->CellAreaRect(AVisualRow);
    return TRect{area.Left + a->Left() + 1, area.Top + 1, area.Left + a->Left() + a->Width() - 2, area.Bottom - 2};
  };
  EXPECT_GT(LongestDarkRun(FWs, h, textOf(FGrid->VisualRow(0))), 30) << "a cell's text is underlined";
  EXPECT_LT(LongestDarkRun(FWs, h, textOf(0)), 8) << "the caption is not";
  // The edited column's caption cell is highlighted.
  const TRect header = textOf(0);
  EXPECT_EQ(FWs.PixelAt(h, {header.Right - 3, header.Top + 1}), ColorToRGB(clBtnFace));
  FGrid->SetEditMode(true);
  Pump();
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(FWs.PixelAt(h, {header.Right - 3, header.Top + 1}), ColorToRGB(clHighlight));
}

// Below the last row the client area takes "acl_InactiveRecordWithoutFocusBack"; the header shows
// the captions of the current row's layout.
TEST_F(MultiGridTest, TheHeaderShowsTheCurrentRowsLayoutAndTheAreaBelowTheRowsTheInactiveRowColour) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Kind", 1, 0, 0, 60)->SetCaption(u"Druh");
  Fill(3);
  FData.SetRecNo(2);
  FData.Edit();
  FData.FieldByName(u"Kind").SetAsString(u"Z");
  FData.Post();
  FData.First();
  struct TByKind : TObject {
    void Layout(TObject* Sender, Integer& ALayout) {
      TDataSet* ds = static_cast<TQvMultiGrid*>(Sender)->DataLink()->DataSet();
      ALayout = ds->Active() && ds->FieldByName(u"Kind").AsString() == u"Z" ? 1 : 0;
    }
  } byKind;
  FGrid->OnLayoutIndexNeeded = {&byKind, &TByKind::Layout};
  TScopeExit noEvent([&] { FGrid->OnLayoutIndexNeeded = {}; });
  Attach();
  const auto headerShows = [&](const char* ACaption) {
    FWs.ClearPaintLog();
    FGrid->Invalidate();
    Pump();
    bool found = false;
    for (const String& line : FWs.PaintLog()) found |= U8(line).find(std::string("\"") + ACaption + "\"") != std::string::npos;
    return found;
  };
  EXPECT_TRUE(headerShows("N"));
  EXPECT_FALSE(headerShows("Druh"));
  FData.SetRecNo(2);
  Pump();
  EXPECT_TRUE(headerShows("Druh")) << "the foreign record's layout";
  const TRect last = FGrid->RowRect(FGrid->VisualRow(2));
  EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {40, last.Bottom + 10}),
            ColorToRGB(qcl::QCLNamedColors::Get(u"acl_InactiveRecordWithoutFocusBack")));
}

// A cell's text: a column without a field whose alignment event leaves its answer unused is drawn
// 2 pixels in, the font event colours it; with the platform's grid lines switched off the cell has
// no lines.
TEST_F(MultiGridTest, ACellWithoutAFieldIsDrawnTwoPixelsInInTheFontEventsColourAndWithoutGridLinesHasNoLines) {
  TQvMultiGridColumn* free = Column(u"", 0, 0, 0, 80);
  free->SetName(u"colFree");
  Column(u"Name", 0, 0, 1, 100, true);
  struct TEvents : TObject {
    void Text(TQvMultiGridCustomColumn*, String& AText) { AText = u"Ww"; }
    void Align(TObject*, TQvMultiGridCustomColumn*&, TAlignment& AAlignment, bool&) { AAlignment = taRightJustify; }
    void Font(TObject*, TQvMultiGridCustomColumn*& AColumn, TFont* AFont) {
      if (AColumn->FieldName().empty()) AFont->SetColor(clRed);
    }
  } events;
  free->OnGetTextEvent = {&events, &TEvents::Text};
  FGrid->OnGetCellAlignment = {&events, &TEvents::Align};
  FGrid->OnGetCellFontProps = {&events, &TEvents::Font};
  TScopeExit noEvents([&] {
    FGrid->OnGetCellAlignment = {};
    FGrid->OnGetCellFontProps = {};
  });
  Fill(3);
  Attach();
  const HWND h = FGrid->Handle();
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(1));
  const TRect cell{area.Left + free->Left(), area.Top, area.Left + free->Left() + free->Width(), area.Top + free->Height()};
  const auto red = [](TColorRef AColour) { return AColour == ColorToRGB(clRed); };
  const bool lines = qcl::GetGridHorizontalLines();
  TScopeExit restore([lines] { qcl::SetGridHorizontalLines(lines); });
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "grid lines on" : "grid lines off");
    qcl::SetGridHorizontalLines(on);
    FWs.ClearPaintLog();
    FGrid->Invalidate();
    Pump();
    EXPECT_EQ(CountPixels(FWs, h, {cell.Left, cell.Top, cell.Left + 2, cell.Bottom - 1}, red), 0) << "2 pixels in";
    EXPECT_GT(CountPixels(FWs, h, {cell.Left + 2, cell.Top, cell.Left + 20, cell.Bottom - 1}, red), 0)
        << "left, in the font event's colour";
    const TColorRef line = ColorToRGB(TQvMultiGridColors::GetColorForHorizontalLineRow(0));
    EXPECT_EQ(FWs.PixelAt(h, {cell.Left + 40, cell.Bottom - 1}) == line, on) << "the line along the bottom";
    EXPECT_EQ(FWs.PixelAt(h, {cell.Right - 1, cell.Top + 3}) == line, on) << "the line on the right";
  }
}

// Each data row's line runs along the bottom of its cells to their right end: with the style
// services from the left of the gap, without them from the left of the cells. Left and right of
// the rows the edges are drawn over in the row's own colour (a marked row's, a plain row's).
TEST_F(MultiGridTest, RowLinesStartAtTheGapOnlyWithTheStyleServicesAndTheEdgesTakeTheRowsColour) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100, true);
  Fill(6);
  FGrid->SetOptions((FGrid->Options() & ~goAllowEdit) | goRowLines);
  Attach();
  MarkRecords({2});
  FData.SetRecNo(5);  // the focus frame lies around data row 4, away from rows 0 and 1
  TScopeExit back([] { StyleServices()->SetEnabled(true); });
  const HWND h = FGrid->Handle();
  const TColorRef line = ColorToRGB(TQvMultiGridColors::GetColorForHorizontalLineRow(1));
  for (bool styled : {true, false}) {
    SCOPED_TRACE(styled ? "style services" : "no style services");
    StyleServices()->SetEnabled(styled);
    FGrid->Invalidate();
    Pump();
    const TColorRef plain = ColorToRGB(FGrid->GetRowColors(0, false, false, false).Brush);
    const TColorRef marked = ColorToRGB(FGrid->GetRowColors(1, false, false, false).Brush);
    ASSERT_NE(plain, marked);
    for (Integer row : {0, 1}) {
      SCOPED_TRACE(row);
      const TRect r = FGrid->CellAreaRect(FGrid->VisualRow(row));
      const TColorRef brush = row == 0 ? plain : marked;
      EXPECT_EQ(FWs.PixelAt(h, {r.Left + 30, r.Bottom}), line) << "under the cells";
      EXPECT_EQ(FWs.PixelAt(h, {r.Right - 1, r.Bottom}), line) << "to the cells' right end";
      EXPECT_EQ(FWs.PixelAt(h, {TQvMultiGrid::EdgeLeft() + 2, r.Bottom}) == line, styled) << "under the gap";
      EXPECT_EQ(FWs.PixelAt(h, {3, r.Bottom}), brush) << "the left edge";
      EXPECT_EQ(FWs.PixelAt(h, {FGrid->ClientWidth() - 3, r.Bottom}), brush) << "the right edge";
      EXPECT_EQ(FWs.PixelAt(h, {FGrid->ClientWidth() - 3, r.Top}), brush) << "the right edge at the top";
    }
  }
}

// Without the style services a caption cell is button face with its lines along the bottom and
// the right: in the 3-D look black lines with raised edges inside them (light left and top,
// shadow right and bottom), in the flat look lines in the header's line colour and no edges.
TEST_F(MultiGridTest, WithoutTheStyleServicesTheCaptionCellsHaveBlackLinesAndRaisedEdgesOnlyIn3D) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 100, true);
  Fill(3);
  FGrid->SetOptions((FGrid->Options() & ~goAllowEdit) | goFixRowLines | goFixColLines | goColLines | goRowLines);
  StyleServices()->SetEnabled(false);
  TScopeExit back([] { StyleServices()->SetEnabled(true); });
  Attach();
  const TRect area = FGrid->CellAreaRect(0);
  // The first caption cell grows one pixel right with both kinds of column lines.
  const TRect cell{area.Left + a->Left(), area.Top + a->Top(), area.Left + a->Left() + a->Width() + 1,
                   area.Top + a->Top() + a->Height()};
  const Integer x = cell.Left + 50, y = (cell.Top + cell.Bottom) / 2;
  const TColorRef flatLine = ColorToRGB(TQvMultiGridColors::GetColorForHorizontalLineRow(0));
  struct TCase {
    const char* What;
    TPoint At;
    TColor In3D, Flat;  // clNone: the flat line colour
  };
  const TCase cases[] = {
      {"bottom line", {x, cell.Bottom - 1}, clBlack, clNone},
      {"right line", {cell.Right - 1, y}, clBlack, clNone},
      {"bottom edge", {x, cell.Bottom - 2}, clBtnShadow, clBtnFace},
      {"right edge", {cell.Right - 2, y}, clBtnShadow, clBtnFace},
      {"top edge", {x, cell.Top}, clBtnHighlight, clBtnFace},
      {"left edge of the next cell", {area.Left + b->Left(), y}, clBtnHighlight, clBtnFace},
      {"inside", {x, cell.Top + 2}, clBtnFace, clBtnFace},
  };
  for (bool threeD : {true, false}) {
    SCOPED_TRACE(threeD ? "3-D" : "flat");
    FGrid->SetCtl3D(threeD);
    Pump();
    FGrid->Invalidate();
    Pump();
    const HWND h = FGrid->Handle();
    for (const TCase& t : cases) {
      const TColor want = threeD ? t.In3D : t.Flat;
      EXPECT_EQ(FWs.PixelAt(h, t.At), want == clNone ? flatLine : ColorToRGB(want)) << t.What;
    }
  }
}

// Under a custom style the gap shows the mark of a marked row, with an arrow on the current one,
// and a plus on the row being inserted: dark while the grid has the focus, grey without it.
TEST_F(MultiGridTest, UnderACustomStyleTheIndicatorImagesAreDarkWithTheFocusAndGreyWithout) {
  Column(u"N", 0, 0, 0, 60);
  TEdit* other = OtherControl();
  Fill(6);
  FGrid->SetOptions(FGrid->Options() & ~goAllowEdit);
  Attach();
  MarkRecords({2, 3});  // record 3 stays current
  TCustomStyle custom;
  TStyleManager::SetStyle(&custom);
  TScopeExit back([] { TStyleManager::SetStyle(nullptr); });
  const HWND h = FGrid->Handle();
  // Pixels of AInk in the gap cell of data row ARow.
  const auto inked = [&](Integer ARow, TColorRef AInk) {
    const TRect r = FGrid->RowRect(FGrid->VisualRow(ARow));
    return CountPixels(FWs, h, {TQvMultiGrid::EdgeLeft(), r.Top, TQvMultiGrid::EdgeLeft() + FGrid->GapSize(), r.Bottom},
                       [AInk](TColorRef AColour) { return AColour == AInk; });
  };
  const TColorRef dark = 0x5A3A1E, grey = 0x909090;
  constexpr Integer kBar = 15, kArrowAndBar = 26, kPlus = 13;  // the images' inked pixels
  struct TCase {
    const char* What;
    bool Focused, Inserting;
    Integer Row;  // data row
    TColorRef Ink, Other;
    Integer Pixels;
  };
  const TCase cases[] = {
      {"marked, focused", true, false, 1, dark, grey, kBar},
      {"marked and current, focused", true, false, 2, dark, grey, kArrowAndBar},
      {"marked, not focused", false, false, 1, grey, dark, kBar},
      {"marked and current, not focused", false, false, 2, grey, dark, kArrowAndBar},
      {"inserted, not focused", false, true, 4, grey, dark, kPlus},
      {"inserted, focused", true, true, 4, dark, grey, kPlus},
      {"a plain row", true, false, 0, dark, grey, 0},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    if (t.Inserting && FData.State() != dsInsert) {
      FData.SetRecNo(5);
      FData.Insert();
    }
    if (t.Focused) FGrid->SetFocus();
    else other->SetFocus();
    Pump();
    ASSERT_EQ(FGrid->IsGridFocused(), t.Focused);
    if (t.Inserting) {
      ASSERT_EQ(FGrid->RowIndex(), t.Row);
    }
    FGrid->Invalidate();
    Pump();
    EXPECT_EQ(inked(t.Row, t.Ink), t.Pixels);
    EXPECT_EQ(inked(t.Row, t.Other), 0);
  }
  FData.Cancel();
}

// ---- columns --------------------------------------------------------------------------------------

TEST_F(MultiGridTest, ColumnsHideAndShowKeepingTheirWidthAndElasticSwitchesAutoSizeOff) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 120);
  a->SetVisible(false);
  EXPECT_EQ(a->Width(), 0);
  a->SetVisible(true);
  EXPECT_EQ(a->Width(), 120);
  a->SetVisible(false);
  a->SetWidth(80);
  a->SetVisible(true);
  EXPECT_EQ(a->Width(), 80);
  a->SetAutoSize(true);
  EXPECT_TRUE(a->AutoSize());
  a->SetElastic(true);
  EXPECT_FALSE(a->AutoSize());
  a->SetAutoSize(true);
  EXPECT_FALSE(a->AutoSize());
}

TEST(MultiGridNumbers, TypedNumbersAreNormalised) {
  const TFormatSettings fs = qrl::QRLFormatSettings::New();
  const String dec(1, fs.DecimalSeparator);
  EXPECT_EQ(U8(NormalizeNumberText(u" 1.5 ")), U8(u"1" + dec + u"5"));
  EXPECT_EQ(U8(NormalizeNumberText(u"1,5")), U8(u"1" + dec + u"5"));
  EXPECT_EQ(U8(NormalizeNumberText(u"")), "0");
  EXPECT_EQ(U8(NormalizeNumberText(u"-")), "-0");
}

TEST_F(MultiGridTest, ColumnTextIsWrittenWithNumberChecks) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  Fill(2);
  Attach();
  FData.Edit();
  const Char thousands = qrl::QRLFormatSettings::New().ThousandSeparator;
  n->SetText(String(u"1") + thousands + u"234");
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 1234);
  EXPECT_THROW(n->SetText(u"12a"), EAbort);
  EXPECT_THROW(n->SetText(u"3000000000"), EAbort);
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 1234);
  FData.Cancel();
}

// ---- in-place editing ----------------------------------------------------------------------------

/// Two layouts in one grid: records of kind "T" show N and Name on one line, kind "Z" shows Name
/// first, then N, and a second line with Kind.
class MultiGridEditTest : public MultiGridTest {
 public:
  /// OnLayoutIndexNeeded: records of kind "Z" take layout 1, the others layout 0.
  void LayoutByKind(TObject* Sender, Integer& ALayout) {
    TDataSet* ds = static_cast<TQvMultiGrid*>(Sender)->DataLink()->DataSet();
    ALayout = ds->FieldByName(u"Kind").AsString() == u"Z" ? 1 : 0;
  }

 protected:
  void SetUp() override {
    MultiGridTest::SetUp();
    qrl::InitializeAppContextUnit();
  }
  void TearDown() override {
    if (FOrm) FGrid->OnLayoutIndexNeeded = {};
    MultiGridTest::TearDown();
    qrl::FinalizeAppContextUnit();
  }
  /// Records N = 1, 2, ... named "one", "two", ... of the given kinds, laid out by LayoutByKind;
  /// the grid is attached, on the first record and in edit mode.
  void EditRecordsOfKinds(std::initializer_list<const char16_t*> AKinds) {
    static const char16_t* const names[] = {u"one", u"two", u"three"};
    Integer n = 0;
    for (const char16_t* kind : AKinds) {
      FData.AppendRecord({Variant(n + 1), Variant(String(names[n])), Variant(String(kind))});
      ++n;
    }
    FData.First();
    FGrid->OnLayoutIndexNeeded = {this, &MultiGridEditTest::LayoutByKind};
    Attach();
    FGrid->SetEditMode(true);
    Pump();
  }
  /// Layout 0 (kind "T"): N, Name. Layout 1 (kind "Z"): Name, N on the first line, Kind below.
  void NameFirstAndKindBelowInLayoutOne() {
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Column(u"Name", 1, 0, 0, 100);
    Column(u"N", 1, 0, 1, 60);
    Column(u"Kind", 1, 1, 0, 40);
  }
  /// Whether the editor is shown over AColumn's cell in the current row.
  bool EditorOverCell(const TQvMultiGridCustomColumn* AColumn) {
    const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
    TRect cell = AColumn->GetBoundsRect();
    cell.Offset(area.Left, area.Top);
    TQvInplaceEdit* edit = FGrid->InplaceEdit();
    return edit && edit->EditorVisible() && edit->PosEqual(cell);
  }
  /// The editor's text and the column of the cell cursor.
  String EditorText() { return FGrid->InplaceEdit() ? FGrid->InplaceEdit()->Text() : String(u"<none>"); }
  /// The grid over ASource, focused and in edit mode.
  void EditThrough(TDataSource& ASource) {
    FGrid->SetDataSource(&ASource);
    Pump();
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Pump();
  }
  String Cell() {
    TQvMultiGridCustomColumn* c = FGrid->SelectedColumn();
    return c ? c->FieldName() : String(u"<none>");
  }
  void Type(const String& AText) {
    FWs.TypeText(AText);
    Pump();
  }
  /// Columns N and Name, Name a pick list of "alfa" and "beta"; three records; the grid in edit
  /// mode with the cell cursor on Name. Answers the Name column.
  TQvMultiGridColumn* EditPickListCell() {
    Column(u"N", 0, 0, 0, 60);
    TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
    name->SetKind(ckCombo);
    for (const char16_t* item : {u"alfa", u"beta"}) name->PickList()->Add(item);
    Fill(3);
    Attach();
    FGrid->SetEditMode(true);
    Pump();
    Key(VK_TAB);
    return name;
  }
  /// A new form when a handler freed the last one; the table emptied and ARecords records shown
  /// in the columns N and Name of the attached grid.
  void ShowNumbersAndNamesAgain(Integer ARecords) {
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Fill(ARecords);
    Attach();
  }
  /// ShowNumbersAndNamesAgain with three records, in edit mode or browsing.
  void ShowThreeAgain(bool AEditMode) {
    ShowNumbersAndNamesAgain(3);
    FGrid->SetEditMode(AEditMode);
    Pump();
  }
  /// Alt+Down in the editor (drops its list down).
  void DropDownList() {
    FWs.PressKey(VK_DOWN, ssAlt);
    FWs.KeyUp(VK_MENU);
    Pump();
  }
  /// Opens ARows and shows them through ASource with an "ID" column, marking allowed.
  void ShowMarkable(TDataSet& ARows, TDataSource& ASource) {
    ARows.Open();
    ASource.SetDataSet(&ARows);
    Column(u"ID", 0, 0, 0, 60);
    FGrid->SetOptions(FGrid->Options() | goMultiSelect);
    FGrid->SetDataSource(&ASource);
    Pump();
  }
  /// ACount records of N = 1, 2, ... in rows of their own that a handler may free, shown through
  /// ASource with multiple marking on, every record marked.
  cmpl::TRxMemoryData* ShowOwnMarkedRows(Integer ACount, TDataSource& ASource) {
    auto* rows = new cmpl::TRxMemoryData(nullptr);
    rows->FieldDefs().Add(u"N", ftInteger);
    rows->Open();
    for (Integer i = 1; i <= ACount; ++i) rows->AppendRecord({Variant(i)});
    rows->First();
    ASource.SetDataSet(rows);
    FGrid->SetOptions(FGrid->Options() | goMultiSelect);
    FGrid->SetDataSource(&ASource);
    Pump();
    FGrid->SetFocus();
    Pump();
    FGrid->SelectAll();
    return rows;
  }
  /// The grid goes on over the fixture's records given to it.
  void GoesOnOverTheFixturesRecords() {
    FGrid->SetDataSource(&FSource);
    Pump();
    FGrid->SetFocus();
    Key(VK_DOWN);
    EXPECT_EQ(FData.RecNo(), 2) << "the grid goes on";
    FData.First();
  }
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalledUi{&FUi};
};

TEST_F(MultiGridEditTest, TabWalksTheEditableCellsAndWrapsToTheNextAndPreviousRecord) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Column(u"Kind", 0, 0, 2, 40)->SetReadOnly(true);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_NE(FGrid->InplaceEdit(), nullptr);
  EXPECT_TRUE(FGrid->InplaceEdit()->Focused()) << "the editor takes the focus from the grid";
  struct TStep {
    TShiftState Shift;
    Integer RecNo;
    const char* Cell;
  };
  // The read-only Kind is never a stop; past Name the cursor goes to the next record's N.
  const TStep steps[] = {{0, 1, "Name"}, {0, 2, "N"}, {0, 2, "Name"}, {ssShift, 2, "N"}, {ssShift, 1, "Name"},
                         {ssShift, 1, "N"}};
  for (const TStep& s : steps) {
    Key(VK_TAB, s.Shift);
    EXPECT_EQ(FData.RecNo(), s.RecNo);
    EXPECT_EQ(U8(Cell()), s.Cell);
  }
  // The editor lies over the current cell.
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
  Key(VK_TAB);
  EXPECT_EQ(FGrid->InplaceEdit()->Left(), area.Left + name->Left());
  EXPECT_EQ(FGrid->InplaceEdit()->Width(), name->Width());
  EXPECT_EQ(U8(EditorText()), "name 1");
}

TEST_F(MultiGridEditTest, TheCellCursorKeepsItsColumnAcrossRowsOfAnotherLayout) {
  NameFirstAndKindBelowInLayoutOne();
  EditRecordsOfKinds({u"T", u"Z", u"T"});
  Key(VK_TAB);
  ASSERT_EQ(U8(Cell()), "Name");
  struct TStep {
    Word Key;
    Integer RecNo;
    Integer Layout;
    const char* Cell;
  };
  // Name is the first column in layout 1 and the second in layout 0: the field is kept, not the place.
  const TStep steps[] = {{VK_DOWN, 2, 1, "Name"}, {VK_DOWN, 3, 0, "Name"}, {VK_UP, 2, 1, "Name"}};
  for (const TStep& step : steps) {
    Key(step.Key);
    EXPECT_EQ(FData.RecNo(), step.RecNo);
    EXPECT_EQ(FGrid->ActiveLayout(), step.Layout);
    EXPECT_EQ(U8(Cell()), step.Cell);
  }
  // From the second line's Kind, a row without a second line (nothing of Kind's field or place)
  // takes its first editable cell.
  Key(VK_TAB);
  Key(VK_TAB);
  ASSERT_EQ(U8(Cell()), "Kind");
  Key(VK_DOWN);
  EXPECT_EQ(FData.RecNo(), 3);
  EXPECT_EQ(U8(Cell()), "N");
}

// A host that reads the grid's cell (which cell is current, which column lies under a point, the
// edited layout) or asks for the cell of a field from another handler, as the user moves onto a
// row whose layout is not known yet: the cell cursor lands on the row's own column, with the editor
// over it, and the grid comes to rest (asking from a paint handler for the cell the cursor is on
// repaints nothing, or the paint would ask again for ever).
TEST_F(MultiGridEditTest, AHostAskingForTheCellFromItsHandlersLeavesTheCursorOnTheRowsOwnColumn) {
  struct THost : TObject {
    MultiGridEditTest* Test = nullptr;
    std::function<void(TQvMultiGrid*)> Read;
    TQvMultiGrid* Grid = nullptr;
    bool FromLayout = false;
    void Layout(TObject* Sender, Integer& ALayout) {
      Test->LayoutByKind(Sender, ALayout);
      if (Read && FromLayout) Read(Grid);
    }
    Integer Paints = 0;
    void Colour(TObject*, TQvMultiGridCustomColumn*, Integer, bool, bool, TColor&) {
      ++Paints;
      if (Read && !FromLayout) Read(Grid);
    }
    void Scrolled(TDataSet*) {
      if (Read && !FromLayout) Read(Grid);
    }
  };
  const struct {
    const char* Name;
    std::function<void(TQvMultiGrid*)> Read;
  } cases[] = {
      {"SelectedColumn", [](TQvMultiGrid* AGrid) { AGrid->SelectedColumn(); }},
      {"ActiveLayout", [](TQvMultiGrid* AGrid) { AGrid->ActiveLayout(); }},
      {"ColumnAtPoint", [](TQvMultiGrid* AGrid) { AGrid->ColumnAtPoint(AGrid->RowIndex(), 10, 10); }},
      {"HeaderColumnAtPoint", [](TQvMultiGrid* AGrid) { AGrid->HeaderColumnAtPoint(10, 2); }},
      {"FocusField", [](TQvMultiGrid* AGrid) { AGrid->DataLink()->DataSet()->FieldByName(u"Name").FocusControl(); }},
  };
  enum TFrom { frLayoutHandler, frPaintHandler, frRecordMoved };
  const char* const fromNames[] = {"the layout handler", "a paint handler", "the dataset's AfterScroll"};
  for (const auto& c : cases) {
    for (const TFrom from : {frLayoutHandler, frPaintHandler, frRecordMoved}) {
      SCOPED_TRACE(std::string(c.Name) + " from " + fromNames[from]);
      if (!FOrm) MakeForm();
      FData.Close();
      FData.Open();
      NameFirstAndKindBelowInLayoutOne();
      EditRecordsOfKinds({u"T", u"Z", u"T"});
      THost host;
      host.Test = this;
      host.Grid = FGrid;
      FGrid->OnLayoutIndexNeeded = {&host, &THost::Layout};
      if (from == frPaintHandler) FGrid->OnGetBackgroundCellColor = {&host, &THost::Colour};
      if (from == frRecordMoved) FData.AfterScroll = {&host, &THost::Scrolled};
      Key(VK_TAB);
      ASSERT_EQ(U8(Cell()), "Name");
      host.Read = c.Read;
      host.FromLayout = from == frLayoutHandler;
      for (Integer recNo : {2, 3}) {
        Key(VK_DOWN);
        ASSERT_EQ(FData.RecNo(), recNo);
        const Integer layout = recNo == 2 ? 1 : 0;
        EXPECT_EQ(FGrid->ActiveLayout(), layout);
        TQvMultiGridCustomColumn* cell = FGrid->SelectedColumn();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(U8(cell->FieldName()), "Name");
        EXPECT_EQ(cell->Layout(), layout) << "a column of the row's own layout";
        EXPECT_TRUE(EditorOverCell(cell));
      }
      host.Paints = 0;
      Pump();
      EXPECT_EQ(host.Paints, 0) << "the grid comes to rest: nothing is left to paint";
      FGrid->OnLayoutIndexNeeded = {};
      FGrid->OnGetBackgroundCellColor = {};
      FData.AfterScroll = {};
      FOrm->Free();
      FOrm = nullptr;
      Pump();
    }
  }
}

// Only the second line shown, chosen from the line menu on a row of the two-line layout: a row of
// the one-line layout then shows no column at all, and moving onto it leaves no cell to edit, until
// the cursor is back on a row that has one.
TEST_F(MultiGridEditTest, WithOnlyTheSecondLineShownARowWithoutItHasNoCell) {
  NameFirstAndKindBelowInLayoutOne();
  EditRecordsOfKinds({u"Z", u"T", u"Z"});
  const TPoint gap{FGrid->GapSize() / 2, FGrid->RowHeight() / 2};
  FWs.Click(FGrid->Handle(), gap, mbRight);
  FWs.PressKey(VK_DOWN);
  FWs.PressKey(VK_DOWN);
  FWs.PressKey(VK_RETURN);
  Pump();
  ASSERT_EQ(FGrid->VisibleLine(), 1) << "\"2. část řádku\" chosen";
  EXPECT_EQ(U8(Cell()), "Kind");
  struct TStep {
    Word Key;
    Integer RecNo;
    const char* Cell;
  };
  const TStep steps[] = {
      {VK_DOWN, 2, "<none>"}, {VK_DOWN, 3, "Kind"}, {VK_UP, 2, "<none>"}, {VK_UP, 1, "Kind"}};
  for (const TStep& step : steps) {
    Key(step.Key);
    EXPECT_EQ(FData.RecNo(), step.RecNo);
    EXPECT_EQ(U8(Cell()), step.Cell);
    // A row without a cell shows no editor (nor the cell of the row left).
    EXPECT_EQ(FGrid->InplaceEdit()->EditorVisible(), std::string(step.Cell) != "<none>");
  }
}

TEST_F(MultiGridEditTest, ACellOnALowerLineKeepsItsColumnWhereTheSameOrderOnTheFirstLineHoldsAnotherField) {
  // Layout 0: N on the first line; Name and Kind (order 1, right of Name) on the second.
  // Layout 1: N and Name (order 1) on the first line; Kind alone, still order 1, on the second.
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 1, 0, 100);
  Column(u"Kind", 0, 1, 1, 40);
  Column(u"N", 1, 0, 0, 60);
  Column(u"Name", 1, 0, 1, 100);
  Column(u"Kind", 1, 1, 1, 40);
  EditRecordsOfKinds({u"T", u"Z"});
  Key(VK_TAB);
  Key(VK_TAB);
  ASSERT_EQ(U8(Cell()), "Kind");
  // Kind lies under no column of the other layout's second line (it starts further left there):
  // only the order on the same line finds it; the order alone would name the first line's Name.
  Key(VK_DOWN);
  EXPECT_EQ(FData.RecNo(), 2);
  EXPECT_EQ(U8(Cell()), "Kind");
  Key(VK_UP);
  EXPECT_EQ(U8(Cell()), "Kind");
}

TEST_F(MultiGridEditTest, TabOnTheLastCellOfTheLastRecordAppendsOnlyWhenAppendingIsAllowed) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(2);
  Attach();
  FData.Last();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);  // Name
  EXPECT_FALSE(FGrid->IsTabAtDataEnd(0)) << "appending is allowed: Tab stays in the grid";
  Key(VK_TAB);
  EXPECT_EQ(FData.State(), dsInsert);
  EXPECT_EQ(U8(Cell()), "N");
  // An untouched new record: Tab on its last cell would leave the grid instead of appending again.
  Key(VK_TAB);
  EXPECT_TRUE(FGrid->IsTabAtDataEnd(0));
  FGrid->SetOptions(FGrid->Options() & ~goAllowAppend);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  FData.Last();
  EXPECT_EQ(FData.RecordCount(), 2);
}

TEST_F(MultiGridEditTest, TabPastTheEndsOfTheDataLeavesTheGridWithTheTypedTextWritten) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  auto* before = new TEdit(FOrm);
  before->SetBounds(0, 310, 100, 20);
  before->SetParent(FOrm);
  auto* after = new TEdit(FOrm);
  after->SetBounds(0, 340, 100, 20);
  after->SetParent(FOrm);
  before->SetTabOrder(0);
  FGrid->SetTabOrder(1);
  after->SetTabOrder(2);
  Fill(2);
  FGrid->SetOptions(FGrid->Options() & ~goAllowAppend);
  Attach();
  struct TCase {
    const char* What;
    bool Last;
    TShiftState Shift;
    TEdit* Reached;
  };
  const TCase cases[] = {{"Shift+Tab on the first cell of the first record", false, ssShift, before},
                         {"Tab on the last cell of the last record", true, 0, after}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    FGrid->SetFocus();
    t.Last ? FData.Last() : FData.First();
    FGrid->SetEditMode(true);
    Pump();
    if (t.Last) Key(VK_TAB);  // onto Name
    ASSERT_EQ(U8(Cell()), t.Last ? "Name" : "N");
    Type(t.Last ? u"konec" : u"42");
    Key(VK_TAB, t.Shift);
    EXPECT_TRUE(t.Reached->Focused());
    EXPECT_EQ(FData.RecNo(), t.Last ? 2 : 1) << "no record move";
    EXPECT_EQ(U8(FData.FieldByName(t.Last ? u"Name" : u"N").AsString()), t.Last ? "konec" : "42");
    if (FData.State() != dsBrowse) FData.Post();
  }
}

TEST_F(MultiGridEditTest, LeavingTheGridCancelsAnUntouchedNewRecordOnlyWithCancelOnExit) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(2);
  Attach();
  struct TCase {
    const char* what;
    bool cancelOnExit, touched, throughExit;
    Integer records;
  };
  const TCase cases[] = {
      {"untouched, cancel on exit: the record goes", true, false, false, 2},
      {"the same through the exit message", true, false, true, 2},
      {"untouched, no cancel on exit: the record stays", false, false, false, 3},
      {"touched: the record stays", true, true, false, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    FGrid->SetOptions(c.cancelOnExit ? FGrid->Options() | goCancelOnExit : FGrid->Options() & ~goCancelOnExit);
    FData.Append();
    if (c.touched) FData.FieldByName(u"Name").SetAsString(u"nový");
    if (c.throughExit)
      FGrid->Perform(CM_EXIT, 0, 0);
    else
      FGrid->FinalizeColumns();
    if (FData.State() == dsInsert) FData.Post();
    EXPECT_EQ(FData.RecordCount(), c.records);
    while (FData.RecordCount() > 2) {
      FData.Last();
      FData.Delete();
    }
  }
}

TEST_F(MultiGridEditTest, ATextRefusedWhenTheGridIsLeftKeepsTheFocusInTheGridAndTheFieldUnchanged) {
  Column(u"N", 0, 0, 0, 60);
  TEdit* other = OtherControl();
  Fill(2);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Type(u"3000000000");  // too big for the integer field
  EXPECT_THROW(other->SetFocus(), EAbort);
  Pump();
  EXPECT_FALSE(other->Focused());
  EXPECT_TRUE(FGrid->IsGridFocused()) << "the focus went back to the grid";
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 1);
  EXPECT_FALSE(FUi.MessageBoxes().empty()) << "the refusal was told";
}

TEST_F(MultiGridEditTest, TheColumnMayRefuseTheEllipsisActionAndTheEventChoosesTheFirstCell) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(2);
  Attach();
  struct TRules : TObject {
    bool allow = false;
    int actions = 0;
    TQvMultiGridCustomColumn* first = nullptr;
    void Allow(TQvMultiGridCustomColumn*, bool& AAllow) { AAllow = allow; }
    void Action(TQvMultiGridCustomColumn*) { ++actions; }
    void First(TObject*, TQvMultiGridCustomColumn*& AColumn) { AColumn = first; }
  } rules;
  n->OnAllowUserAction = {&rules, &TRules::Allow};
  n->OnUserActionEvent = {&rules, &TRules::Action};
  FGrid->OnSelectFirstColumn = {&rules, &TRules::First};
  FGrid->SetEditMode(true);
  Pump();
  FGrid->SetFirstColumn();
  ASSERT_EQ(FGrid->SelectedColumn(), n) << "no choice: the first editable column";
  FGrid->EditButtonClick();
  EXPECT_EQ(rules.actions, 0) << "refused by the column's event";
  rules.allow = true;
  FGrid->EditButtonClick();
  EXPECT_EQ(rules.actions, 1);
  rules.first = name;
  FGrid->SetFirstColumn();
  EXPECT_EQ(FGrid->SelectedColumn(), name);
  name->SetReadOnly(true);  // a read-only choice is not taken
  FGrid->SetFirstColumn();
  EXPECT_EQ(FGrid->SelectedColumn(), n);
  FGrid->OnSelectFirstColumn = {};
  if (FData.State() != dsBrowse) FData.Cancel();
}

// Typed text goes into the field when the cell is left, or when Enter reaches the grid.
TEST_F(MultiGridEditTest, TypedTextIsWrittenIntoTheFieldWhenTheCellIsLeft) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  ASSERT_NE(FGrid->InplaceEdit(), nullptr);
  EXPECT_EQ(U8(FGrid->InplaceEdit()->DataField()), "Name") << "the editor names the edited field";
  Type(u"nový");
  EXPECT_EQ(U8(EditorText()), "nový") << "the whole text was selected: typing replaces it";
  EXPECT_EQ(FData.State(), dsEdit);
  Key(VK_TAB);  // leaves the cell: the text goes into the field
  EXPECT_EQ(FData.RecNo(), 2);
  FData.First();
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "nový");
  // A number cell refuses a letter and keeps the typed digits.
  FGrid->SetEditMode(false);
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  Type(u"42x");
  EXPECT_EQ(U8(EditorText()), "42");
  Key(VK_DOWN);  // to the grid: the next record, the record posted
  EXPECT_EQ(FData.RecNo(), 2);
  FData.First();
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 42);
  // Enter reaching the grid writes the typed text first; the record stays in edit state.
  FGrid->SetEditMode(false);
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  Type(u"7");
  ASSERT_EQ(FData.FieldByName(u"N").AsInteger(), 42) << "typed, not written yet";
  TMessage enter{WM_CHAR, static_cast<WPARAM>(VK_RETURN), 0, 0};
  FGrid->WndProc(enter);
  Pump();
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 7);
  EXPECT_EQ(FData.State(), dsEdit);
  EXPECT_EQ(FData.RecNo(), 1);
  FData.Cancel();
}

TEST_F(MultiGridEditTest, EditorKeyTable) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(40);
  Attach();
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  const Integer page = FGrid->DataLink()->BufferCount();
  struct TCase {
    const char* Name;
    Word Key;
    TShiftState Shift;
    Integer RecNo;   // after the key
    Integer Marks;   // after the key
    bool EditMode;   // after the key
  };
  const TCase cases[] = {
      {"Down goes to the grid", VK_DOWN, 0, 2, 0, true},
      {"Up goes to the grid", VK_UP, 0, 1, 0, true},
      {"Page Down goes to the grid", VK_NEXT, 0, 1 + page, 0, true},
      {"Page Up goes to the grid", VK_PRIOR, 0, 1, 0, true},
      {"Shift+Down marks", VK_DOWN, ssShift, 2, 2, true},
      {"Ctrl+Delete unmarks all", VK_DELETE, ssCtrl, 2, 0, true},
      {"Insert toggles the mark and goes down", VK_INSERT, 0, 3, 1, true},
      {"Ctrl+End is the last record", VK_END, ssCtrl, 40, 1, true},
      {"Ctrl+Home is the first record", VK_HOME, ssCtrl, 1, 1, true},
      {"End without Ctrl stays in the text", VK_END, 0, 1, 1, true},
      {"Left stays in the text", VK_LEFT, 0, 1, 1, true},
      {"F2 ends edit mode", VK_F2, 0, 1, 1, false},
  };
  FGrid->SetEditMode(true);
  Pump();
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    Key(t.Key, t.Shift);
    EXPECT_EQ(FData.RecNo(), t.RecNo);
    EXPECT_EQ(FGrid->SelectedRows()->Count(), t.Marks);
    EXPECT_EQ(FGrid->EditMode(), t.EditMode);
  }
}

// The grid's keys that do not move: the line display, the line menu at the grid's corner, inserting
// and appending (only where the options allow), the editor by F2, Enter or a typed character, and
// Ctrl with the numeric-pad 3 copying the rows.
TEST_F(MultiGridEditTest, GridKeysToggleTheLinesInsertAppendAndStartEditing) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 1, 0, 100);
  Fill(5);
  Attach();
  // Each case starts on record 2 with the grid's own keys: a writable record the grid comes to puts
  // it into edit mode, where the editor has the keys, so edit mode is ended there first.
  const auto backToRecord2 = [this] {
    FData.SetRecNo(2);
    FGrid->SetEditMode(false);
    FGrid->SetFocus();
    Pump();
  };
  backToRecord2();
  struct TCase {
    const char* Name;
    TQvMultiGridOptions Off;  // options switched off for the case
    std::function<void()> Press;
    TDataSetState State;
    Integer Row;  // the grid's current row after the key (-1: the last)
    bool EditMode;
    const char* Editor;  // the editor's text in edit mode
  };
  const auto key = [this](Word AKey, TShiftState AShift = 0) { return [=, this] { Key(AKey, AShift); }; };
  const TCase cases[] = {
      {"Alt+Insert inserts before the record", 0, key(VK_INSERT, ssAlt), dsInsert, 1, true, ""},
      {"Alt+Ctrl+Insert appends", 0, key(VK_INSERT, ssAlt | ssCtrl), dsInsert, -1, true, ""},
      {"no inserting without its option", goAllowInsert, key(VK_INSERT, ssAlt), dsBrowse, 1, false, ""},
      {"no appending without its option", goAllowAppend, key(VK_INSERT, ssAlt | ssCtrl), dsBrowse, 1, false, ""},
      {"no inserting without editing", goAllowEdit, key(VK_INSERT, ssAlt), dsBrowse, 1, false, ""},
      {"F2 starts edit mode", 0, key(VK_F2), dsBrowse, 1, true, "2"},
      {"Enter starts edit mode", 0, [this] { Key(VK_RETURN); Type(u"\r"); }, dsBrowse, 1, true, "2"},
      {"a typed character starts edit mode and is typed", 0, [this] { Type(u"7"); }, dsEdit, 1, true, "7"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    const TQvMultiGridOptions options = FGrid->Options();
    FGrid->SetOptions(options & ~t.Off);
    Pump();
    t.Press();
    EXPECT_EQ(FData.State(), t.State);
    EXPECT_EQ(FGrid->RowIndex(), t.Row < 0 ? FGrid->DataLink()->RecordCount() - 1 : t.Row);
    EXPECT_EQ(FGrid->EditMode(), t.EditMode);
    if (t.EditMode) {
      EXPECT_EQ(U8(EditorText()), t.Editor);
      EXPECT_EQ(U8(Cell()), "N") << "the first column";
    }
    if (FData.State() != dsBrowse) FData.Cancel();
    FGrid->SetOptions(options);
    backToRecord2();
  }
  ASSERT_EQ(FData.RecordCount(), 5);
  // The line display: Ctrl+Space shows the first line alone and brings the others back.
  Key(VK_SPACE, ssCtrl);
  EXPECT_EQ(FGrid->VisibleLine(), 0);
  Key(VK_SPACE, ssCtrl);
  EXPECT_EQ(FGrid->VisibleLine(), -1);
  // Shift+Ctrl+Space opens the line menu at the grid's top-left corner (Esc closes it).
  FWs.PressKey(VK_SPACE, ssShift | ssCtrl);
  FWs.PressKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(FGrid->FillLinePopup()->PopupPoint(), FGrid->ClientToScreen(TPoint{0, 0}));
  // Ctrl with the numeric-pad 3 copies like Ctrl+C.
  Clipboard()->SetAsText(u"");
  Key(99, ssCtrl);
  EXPECT_EQ(U8(Clipboard()->AsText()).rfind("N\tName\r\n2\t", 0), 0u) << U8(Clipboard()->AsText());
}

// Shift+Alt+Left and Right narrow and widen the cell cursor's column by 2 pixels, in edit mode and
// without it.
TEST_F(MultiGridEditTest, ShiftAltLeftAndRightSizeTheCellCursorsColumn) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100, true);
  Fill(3);
  Attach();
  Key(VK_RIGHT, ssShift | ssAlt);
  EXPECT_EQ(n->Width(), 62) << "outside edit mode";
  EXPECT_EQ(FData.RecNo(), 1) << "the key does not move the record";
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  Key(VK_LEFT, ssShift | ssAlt);
  Key(VK_LEFT, ssShift | ssAlt);
  EXPECT_EQ(n->Width(), 58) << "in edit mode";
}

TEST_F(MultiGridEditTest, DeleteKeysChangeNothingInACellThatMayNotChangeAndCtrlEnterRunsTheEllipsis) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  name->SetButtonStyle(cbsEllipsis);
  struct TActions : TObject {
    int Count = 0;
    void Run(TQvMultiGridCustomColumn*) { ++Count; }
  } actions;
  name->OnUserActionEvent = {&actions, &TActions::Run};
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  ASSERT_EQ(U8(Cell()), "Name");
  TQvInplaceEdit* editor = FGrid->InplaceEdit();
  // The field may not change: Delete removes no character and Alt+Delete deletes no record.
  FData.FieldByName(u"Name").SetReadOnly(true);
  editor->SetSelStart(0);
  editor->SetSelLength(0);
  Key(VK_DELETE);
  EXPECT_EQ(U8(EditorText()), "name 1");
  Key(VK_DELETE, ssAlt);
  EXPECT_EQ(FData.RecordCount(), 3);
  EXPECT_EQ(FData.State(), dsBrowse);
  // Writable again: Delete takes the character under the caret.
  FData.FieldByName(u"Name").SetReadOnly(false);
  editor->SetSelStart(0);
  editor->SetSelLength(0);
  Key(VK_DELETE);
  EXPECT_EQ(U8(EditorText()), "ame 1");
  // Ctrl+Enter on an ellipsis cell is the ellipsis action.
  Key(VK_RETURN, ssCtrl);
  EXPECT_EQ(actions.Count, 1);
}

// The field's handler of a text written from the editor may lay the columns out anew, freeing the
// ellipsis cell's column while its action is on the way: the action is not run on the freed column.
TEST_F(MultiGridEditTest, AFieldHandlerThatFreesTheEllipsisColumnLeavesItsActionUnrun) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  name->SetButtonStyle(cbsEllipsis);
  struct TRebuild : TObject {
    TQvMultiGridCustomColumn* Column = nullptr;
    int Actions = 0;
    void Changed(TField*) {
      if (Column) delete std::exchange(Column, nullptr);
    }
    void Run(TQvMultiGridCustomColumn*) { ++Actions; }
  } rebuild;
  rebuild.Column = name;
  name->OnUserActionEvent = {&rebuild, &TRebuild::Run};
  Fill(2);
  FData.FieldByName(u"Name").OnChange = {&rebuild, &TRebuild::Changed};
  TScopeExit detach([&] { FData.FieldByName(u"Name").OnChange = {}; });
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  ASSERT_EQ(FGrid->SelectedColumn(), name);
  FWs.TypeText(u"x");
  Pump();
  Key(VK_RETURN, ssCtrl);
  EXPECT_EQ(rebuild.Column, nullptr) << "the column went";
  EXPECT_EQ(rebuild.Actions, 0);
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "x") << "the text typed is written";
  Key(VK_ESCAPE);
  Key(VK_DOWN);
  EXPECT_EQ(FData.RecNo(), 2) << "the grid goes on";
}

// The ellipsis action of a cell may close the form for good (a choice that ends the dialog): the
// key or click that ran it touches nothing of the freed grid, editor or column afterwards.
TEST_F(MultiGridEditTest, AnEllipsisActionThatFreesTheFormLeavesTheFreedGridUntouched) {
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Run(TQvMultiGridCustomColumn*) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  struct TCase {
    const char* What;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"Ctrl+Enter", [&] { Key(VK_RETURN, ssCtrl); }},
      {"Alt+Down", [&] { Key(VK_DOWN, ssAlt); }},
      {"a click on the button",
       [&] {
         qcl::TQCLEditButton::TGlyph* glyph = FGrid->InplaceEdit()->Button()->Glyph();
         FWs.Click(glyph->Handle(), TPoint{glyph->Width() / 2, glyph->Height() / 2});
         Pump();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
    name->SetButtonStyle(cbsEllipsis);
    TCloser closer;
    closer.Form = &FOrm;
    name->OnUserActionEvent = {&closer, &TCloser::Run};
    Fill(3);
    Attach();
    FGrid->SetEditMode(true);
    Pump();
    Key(VK_TAB);
    ASSERT_EQ(U8(Cell()), "Name");
    c.Act();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    Pump();
  }
}

// OnKeyDown and OnKeyPress may close the form for good (Enter chooses a record and ends the dialog):
// the key touches nothing of the freed grid or editor afterwards, on the grid or in its editor.
TEST_F(MultiGridEditTest, AKeyHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
    void Down(TObject*, Word&, TShiftState) { Close(); }
    void Press(TObject*, Char&) { Close(); }
  };
  struct TCase {
    const char* What;
    bool Press;   // OnKeyPress, else OnKeyDown
    bool Editor;  // in edit mode, the editor has the focus
    Word Key;
    const char16_t* Typed;
  };
  const TCase cases[] = {
      {"Down on the grid, OnKeyDown", false, false, VK_DOWN, nullptr},
      {"Enter on the grid, OnKeyPress", true, false, VK_RETURN, u"\r"},
      {"a letter on the grid, OnKeyPress", true, false, u'A', u"a"},
      {"Down in the editor, OnKeyDown", false, true, VK_DOWN, nullptr},
      {"a letter in the editor, OnKeyDown", false, true, u'A', u"a"},
      {"Left in the editor, OnKeyDown", false, true, VK_LEFT, nullptr},
      {"a letter in the editor, OnKeyPress", true, true, u'A', u"a"},
      {"Enter in the editor, OnKeyPress", true, true, VK_RETURN, u"\r"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Fill(3);
    Attach();
    if (c.Editor) {
      FGrid->SetEditMode(true);
      Pump();
    }
    TCloser closer;
    closer.Form = &FOrm;
    if (c.Press)
      FGrid->OnKeyPress = {&closer, &TCloser::Press};
    else
      FGrid->OnKeyDown = {&closer, &TCloser::Down};
    FWs.KeyDown(c.Key);
    if (c.Typed) FWs.TypeText(c.Typed);
    FWs.KeyUp(c.Key);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// Under a custom style the grid's scrolling hook repaints the bars after a key of the editor. An
// OnKeyDown that closes the form for good, run for a key pressed in the editor, frees the grid and
// its hook with it: nothing of either is touched afterwards.
TEST_F(MultiGridEditTest, UnderACustomStyleAKeyHandlerThatFreesTheFormLeavesTheFreedHookUntouched) {
  InitializeQvMultiGridUnit();
  TScopeExit unit([] { FinalizeQvMultiGridUnit(); });
  TCustomStyle custom;
  TStyleManager::SetStyle(&custom);
  TScopeExit back([] { TStyleManager::SetStyle(nullptr); });
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Down(TObject*, Word&, TShiftState) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  for (const Word key : {Word(VK_DOWN), Word(u'A')}) {
    SCOPED_TRACE(key);
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Fill(3);
    Attach();
    ASSERT_NE(TStyleManager::HookOf<qcl::TQCLScrollingStyleHook>(FGrid), nullptr);
    FGrid->SetEditMode(true);
    Pump();
    TCloser closer;
    closer.Form = &FOrm;
    FGrid->OnKeyDown = {&closer, &TCloser::Down};
    FWs.PressKey(key);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// OnCellChange may close the form for good: Tab or a click into another cell touches nothing of the
// freed grid afterwards.
TEST_F(MultiGridEditTest, ACellChangeHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Run(TQvMultiGridCustomColumn*, TQvMultiGridCustomColumn*) {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
  };
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "a click on the second cell of another row" : "Tab in the editor");
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Fill(3);
    Attach();
    FGrid->SetEditMode(true);
    Pump();
    TCloser closer;
    closer.Form = &FOrm;
    FGrid->OnCellChange = {&closer, &TCloser::Run};
    if (click) {
      const TRect r = FGrid->RowRect(FGrid->VisualRow(1));
      FWs.Click(FGrid->Handle(), {r.Left + 110, r.Top + 5});
    } else {
      FWs.PressKey(VK_TAB);
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// A click that moves the focus into the grid may close the form for good: the other control's
// OnExit or the grid's own OnEnter frees it, and the grid touches nothing of itself afterwards.
TEST_F(MultiGridEditTest, AClickWhoseFocusChangeFreesTheFormLeavesTheFreedGridUntouched) {
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "the grid's OnEnter" : "the edit's OnExit");
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Fill(3);
    Attach();
    auto* edit = mvtest::FocusedEdit(FOrm, vcl::Bounds(0, FGrid->Top() + FGrid->Height() + 5, 100, 20));
    ASSERT_TRUE(edit->Focused());
    mvtest::TFormCloser closer(&FOrm);
    (onEnter ? FGrid->OnEnter : edit->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    const TRect r = FGrid->RowRect(FGrid->VisualRow(1));
    FWs.Click(FGrid->Handle(), {r.Left + 20, r.Top + 5});
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// When the record under the cursor changes, the new row's layout is asked of OnLayoutIndexNeeded
// before the cell cursor and the editor are placed on it. A handler that closes the form for good
// then ends the move: nothing of the freed grid is touched, and the dataset, which outlives the form,
// stays on the record it was moved to.
TEST_F(MultiGridEditTest, ALayoutHandlerThatFreesTheFormWhileTheRecordMovesLeavesTheFreedGridUntouched) {
  struct TLayouts : TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Layout(TObject*, Integer& AIndex) {
      AIndex = 0;
      if (Closer) Closer->Close();
    }
  };
  struct TCase {
    const char* What;
    bool EditMode;
    std::function<void()> Move;
    Integer RecNo;  // where the dataset stands afterwards
  };
  const TCase cases[] = {
      {"another control moves the record while browsing", false, [&] { FData.SetRecNo(20); }, 20},
      {"another control moves the record while editing", true, [&] { FData.SetRecNo(20); }, 20},
      {"Page Down on the grid scrolls the rows", false, [&] { Key(VK_NEXT); }, -1},
      {"Page Down in the editor scrolls the rows", true, [&] { Key(VK_NEXT); }, -1},
      {"Ctrl+End in the editor", true, [&] { Key(VK_END, ssCtrl); }, 30},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowNumbersAndNamesAgain(30);
    TLayouts layouts;
    FGrid->OnLayoutIndexNeeded = {&layouts, &TLayouts::Layout};
    FGrid->SetFocus();
    FGrid->SetEditMode(c.EditMode);
    Pump();
    ASSERT_EQ(FData.RecNo(), 1);
    mvtest::TFormCloser closer(&FOrm);
    layouts.Closer = &closer;
    c.Move();
    Pump();
    EXPECT_EQ(closer.Count, 1) << "asked once, then the grid is gone";
    EXPECT_EQ(FOrm, nullptr);
    if (c.RecNo > 0) EXPECT_EQ(FData.RecNo(), c.RecNo);
    else EXPECT_GT(FData.RecNo(), 1);
    EXPECT_EQ(FData.State(), dsBrowse);
    if (FOrm) std::exchange(FOrm, nullptr)->Free();  // the handler was never asked
  }
}

// The link's reset: after a cell changed the record is read again and the data set stays in its
// edit; without a change the data set's edit is cancelled.
TEST_F(MultiGridEditTest, TheLinksResetReadsAChangedRecordAgainAndCancelsAnUnchangedEdit) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  Type(u"9");
  ASSERT_TRUE(FGrid->DataLink()->IsModified());
  ASSERT_EQ(FData.State(), dsEdit);
  FData.FieldByName(u"Name").SetAsString(u"meanwhile");
  FGrid->DataLink()->Reset();
  EXPECT_EQ(FData.State(), dsEdit) << "the edit goes on";
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "meanwhile");
  FData.Cancel();
  FGrid->SetEditMode(false);
  Pump();
  FData.Edit();
  ASSERT_FALSE(FGrid->DataLink()->IsModified());
  FGrid->DataLink()->Reset();
  EXPECT_EQ(FData.State(), dsBrowse) << "nothing changed: the edit is cancelled";
}

// A change of the edited cell's record repaints the current row only, or every row with
// goRepaintAllLines.
TEST_F(MultiGridEditTest, ARecordChangeRepaintsTheCurrentRowOrWithTheOptionEveryRow) {
  Column(u"N", 0, 0, 0, 60);
  Fill(5);
  struct TRows : TObject {
    std::set<Integer> Painted;
    void Cell(TObject*, TQvMultiGridCustomColumn*, Integer ARow, bool, bool, TColor&) { Painted.insert(ARow); }
  } rows;
  FGrid->OnGetBackgroundCellColor = {&rows, &TRows::Cell};
  TScopeExit noEvent([&] { FGrid->OnGetBackgroundCellColor = {}; });
  Attach();
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "every row" : "the current row");
    FGrid->SetOptions(all ? FGrid->Options() | goRepaintAllLines : FGrid->Options() & ~goRepaintAllLines);
    FGrid->SetEditMode(true);
    Pump();
    ASSERT_EQ(U8(Cell()), "N");
    rows.Painted.clear();
    FData.Edit();
    FData.FieldByName(u"N").SetAsInteger(all ? 78 : 77);
    Pump();
    EXPECT_EQ(rows.Painted.count(FGrid->RowIndex()), 1u);
    EXPECT_EQ(rows.Painted.size() > 1, all);
    FData.Cancel();
    FGrid->SetEditMode(false);
    Pump();
  }
}

TEST_F(MultiGridEditTest, EscapeBringsTheValueBackAndASecondEscapeCancels) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  Type(u"jiný");
  Key(VK_ESCAPE);  // the text changed: the editor keeps the key
  Type(u"\x1b");
  EXPECT_EQ(U8(EditorText()), "name 1");
  EXPECT_TRUE(FGrid->EditMode());
  Key(VK_ESCAPE);  // unchanged: the grid cancels
  EXPECT_FALSE(FGrid->EditMode());
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 1");
}

TEST_F(MultiGridEditTest, AClickInEditModePutsTheCellCursorOnTheClickedCellAndWritesTheTypedText) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  TQvMultiGridColumn* kind = Column(u"Kind", 0, 0, 2, 40);
  kind->SetReadOnly(true);
  Fill(5);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  struct TChanges : TObject {
    std::vector<std::string> Seen;
    void Changed(TQvMultiGridCustomColumn* AOld, TQvMultiGridCustomColumn* ANew) {
      Seen.push_back((AOld ? U8(AOld->FieldName()) : "-") + ">" + (ANew ? U8(ANew->FieldName()) : "-"));
    }
  } changes;
  FGrid->OnCellChange = {&changes, &TChanges::Changed};
  auto clickCell = [&](Integer ARow, TQvMultiGridCustomColumn* AColumn) {
    const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(ARow));
    FWs.Click(FGrid->Handle(), {area.Left + AColumn->Left() + 5, area.Top + AColumn->Top() + 3});
    Pump();
  };
  // Another row's Name: the record changes and the cursor takes Name.
  clickCell(2, name);
  EXPECT_EQ(FData.RecNo(), 3);
  EXPECT_EQ(U8(Cell()), "Name");
  EXPECT_EQ(U8(EditorText()), "name 3");
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(2));
  EXPECT_EQ(FGrid->InplaceEdit()->Left(), area.Left + name->Left());
  EXPECT_EQ(FGrid->InplaceEdit()->Top(), area.Top + name->Top());
  // Text typed into Name is written when the same row's N is clicked.
  Type(u"nový");
  clickCell(2, n);
  EXPECT_EQ(U8(Cell()), "N");
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "nový");
  EXPECT_EQ(FGrid->InplaceEdit()->Left(), area.Left + n->Left());
  // A read-only cell is no stop: the cursor stays on an editable cell.
  clickCell(2, kind);
  EXPECT_TRUE(FGrid->EditMode());
  EXPECT_EQ(U8(Cell()), "N");
  ASSERT_GE(changes.Seen.size(), 2u);
  EXPECT_EQ(changes.Seen[0], "N>Name");
  EXPECT_EQ(changes.Seen[1], "Name>N");
  FGrid->OnCellChange = {};
}

// A click on another cell of the row writes the typed text first; a refused text keeps the cell
// cursor and the editor, with the text, in the cell it was typed in.
TEST_F(MultiGridEditTest, AClickAwayFromARefusedTextKeepsTheCursorAndTheEditorInItsCell) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(5);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  FWs.PressKey(VK_DOWN);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  Type(u"5.");
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
  FWs.Click(FGrid->Handle(), {area.Left + name->Left() + 5, area.Top + name->Top() + 3});
  Pump();
  EXPECT_FALSE(FUi.MessageBoxes().empty()) << "the refusal was told";
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 2);
  EXPECT_EQ(U8(Cell()), "N");
  EXPECT_EQ(FGrid->InplaceCol(), 0);
  EXPECT_EQ(U8(EditorText()), "5.");
  EXPECT_TRUE(FGrid->InplaceEdit()->EditorVisible());
  EXPECT_EQ(FGrid->InplaceEdit()->Left(), area.Left + n->Left());
  EXPECT_EQ(FGrid->InplaceEdit()->Top(), area.Top + n->Top());
}

// Ctrl+End and Down append an empty record below the last one. A click on a row above it leaves
// the empty record, which vanishes: the rows above it move down by one, and the record clicked
// stands one row lower than where it was clicked. The editor goes over its cell there.
TEST_F(MultiGridEditTest, AClickAwayFromAnEmptyAppendedRecordPutsTheEditorOnTheRowOfTheRecordClicked) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(40);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_END, ssCtrl);
  Key(VK_DOWN);
  ASSERT_EQ(FData.State(), dsInsert);
  const Integer appended = FGrid->RowIndex();
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(appended - 2));
  FWs.Click(FGrid->Handle(), {area.Left + name->Left() + 5, area.Top + name->Top() + 3});
  Pump();
  ASSERT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(FData.RecNo(), 39) << "the record shown where the click was";
  EXPECT_EQ(FGrid->RowIndex(), appended - 1);
  EXPECT_EQ(U8(Cell()), "Name");
  EXPECT_EQ(U8(EditorText()), "name 39");
  EXPECT_TRUE(EditorOverCell(name)) << "the editor lies at " << FGrid->InplaceEdit()->Top() << ", the row at "
                                    << FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex())).Top;
}

// A step that changes the columns (Shift+Alt+Left narrows the cell's column, Ctrl+Space shows only
// the first line) leaves the cell first, and its column refuses the text typed there. The refusal
// is told once, but the columns change all the same and the grid goes on with them as they now are.
// Narrowed, the cell keeps the text and the editor over it. One line shown, the rows are lower and
// more of them fit: the grid reads its rows again, which ends the editing as any change of their
// number does, and F2 starts it again in the one line.
TEST_F(MultiGridEditTest, AColumnChangeWhoseCellRefusesItsTextStillShowsTheChangedColumns) {
  struct TCase {
    const char* Name;
    Word Key;
    TShiftState Shift;
    Integer NWidth, VisibleLine;
    bool KindShown, StillEditing;
  };
  const TCase cases[] = {{"narrowing the column", VK_LEFT, ssShift | ssAlt, 58, -1, true, true},
                         {"showing the first line", VK_SPACE, ssCtrl, 60, 0, false, true}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    std::exchange(FOrm, nullptr)->Free();
    ShowNumbersAndNamesAgain(3);
    TQvMultiGridCustomColumn* n = FGrid->ColumnByName(u"colN0");
    ASSERT_NE(n, nullptr);
    TQvMultiGridColumn* kind = Column(u"Kind", 0, 1, 0, 40);
    FGrid->SetEditMode(true);
    Pump();
    ASSERT_EQ(U8(Cell()), "N");
    const size_t told = FUi.MessageBoxes().size();
    Type(u"5.");
    Key(t.Key, t.Shift);
    if (t.Shift & ssAlt) FWs.KeyUp(VK_MENU);
    EXPECT_EQ(FUi.MessageBoxes().size(), told + 1) << "the refusal was told once";
    EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 1);
    EXPECT_EQ(n->Width(), t.NWidth);
    EXPECT_EQ(FGrid->VisibleLine(), t.VisibleLine);
    const auto* layout = FGrid->Layouts(0);
    ASSERT_NE(layout, nullptr) << "the grid has its layout";
    EXPECT_EQ(std::find(layout->begin(), layout->end(), kind) != layout->end(), t.KindShown);
    if (t.StillEditing) {
      EXPECT_EQ(U8(EditorText()), "5.");
      EXPECT_TRUE(EditorOverCell(n));
      Type(u"7");  // over the text, selected whole again as the editor was placed anew
    } else {
      EXPECT_FALSE(FGrid->InplaceEdit()->EditorVisible());
      Key(VK_F2);
      EXPECT_EQ(U8(EditorText()), "1");
    }
    EXPECT_EQ(U8(Cell()), "N");
    EXPECT_TRUE(EditorOverCell(n));
    // Tab goes on to Name, then to Kind on the second line or, with only the first one shown, to
    // the next record.
    Key(VK_TAB);
    EXPECT_EQ(U8(Cell()), "Name");
    EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), t.StillEditing ? 7 : 1);
    Key(VK_TAB);
    EXPECT_EQ(U8(Cell()), t.KindShown ? "Kind" : "N");
    EXPECT_EQ(FData.RecNo(), t.KindShown ? 1 : 2);
  }
}

// With the focus gone from the form (hidden) the editor hides. The form, resized while hidden and
// shown again, shows no editor where the cell was before the resize; F2 brings it back over the
// cell as it now is.
TEST_F(MultiGridEditTest, AnEditorHiddenWithItsFormIsNotLeftOverTheOldPlaceOfItsCell) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100, true);
  FGrid->SetAnchors(akLeft | akTop | akRight | akBottom);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
  FWs.Click(FGrid->Handle(), {area.Left + name->Left() + 5, area.Top + name->Top() + 3});
  Pump();
  ASSERT_EQ(U8(Cell()), "Name");
  ASSERT_TRUE(EditorOverCell(name));
  const Integer narrow = name->Width();
  FOrm->Hide();
  Pump();
  FWs.ResizeByUser(FOrm->Handle(), {760, 300});
  Pump();
  ASSERT_GT(name->Width(), narrow) << "the elastic column takes the new width";
  EXPECT_FALSE(FGrid->InplaceEdit()->EditorVisible());
  FOrm->Show();
  Pump();
  EXPECT_FALSE(FGrid->InplaceEdit()->EditorVisible()) << "the editor is " << FGrid->InplaceEdit()->Width()
                                                      << " wide, the cell " << name->Width();
  // The rows changed with the size, which ended the editing; F2 opens the editor over the cell.
  Key(VK_F2);
  EXPECT_TRUE(EditorOverCell(name)) << "the editor is " << FGrid->InplaceEdit()->Width() << " wide, the cell "
                                    << name->Width();
}

// Text typed into a cell and not yet written survives a resize of the form that changes how many
// rows the grid shows, whether the current row stays in place or the rows move under it: the editor
// keeps the text over the cell, and leaving the cell writes it.
TEST_F(MultiGridEditTest, TextTypedIntoACellSurvivesAResizeThatChangesTheNumberOfRows) {
  struct TCase {
    const char* Name;
    Integer RecNo;       // the record edited
    Integer FormHeight;  // the form's new height
  };
  for (const TCase& c : {TCase{"more rows", 1, 580}, TCase{"fewer rows, the current one gone below", 11, 300}}) {
    SCOPED_TRACE(c.Name);
    if (FOrm) FOrm->Free();
    Pump();
    FData.Close();
    FData.Open();
    MakeForm();
    Column(u"N", 0, 0, 0, 60);
    TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100, true);
    FGrid->SetAnchors(akLeft | akTop | akRight | akBottom);
    Fill(30);
    FData.SetRecNo(c.RecNo);
    Attach();
    FGrid->SetEditMode(true);
    Pump();
    const Integer rowsBefore = FGrid->RowCount();
    Key(VK_TAB);
    ASSERT_EQ(U8(Cell()), "Name");
    Type(u"nový");
    ASSERT_EQ(U8(EditorText()), "nový");
    FWs.ResizeByUser(FOrm->Handle(), {FOrm->Width(), c.FormHeight});
    Pump();
    ASSERT_NE(FGrid->RowCount(), rowsBefore) << "the resize changes the number of rows";
    EXPECT_EQ(U8(Cell()), "Name");
    EXPECT_EQ(U8(EditorText()), "nový");
    EXPECT_TRUE(EditorOverCell(name));
    EXPECT_EQ(FData.RecNo(), c.RecNo);
    Key(VK_DOWN);
    FData.SetRecNo(c.RecNo);
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "nový");
  }
}

// A click on another row while the cell's list is dropped: the item chosen goes into the row it was
// chosen in, as when the cell is left by a click on the same row; the row clicked keeps its text.
TEST_F(MultiGridEditTest, AClickOnAnotherRowWhileTheListIsDroppedLeavesThatRowAsItWas) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  name->SetKind(ckCombo);
  for (const char16_t* item : {u"alfa", u"beta"}) name->PickList()->Add(item);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  ASSERT_EQ(U8(Cell()), "Name");
  FWs.PressKey(VK_DOWN, ssAlt);
  FWs.KeyUp(VK_MENU);
  Pump();
  ASSERT_TRUE(FGrid->InplaceEdit()->ListVisible());
  Key(VK_DOWN);  // "alfa"
  for (TQvMultiGridColumn* clicked : {n, name}) {
    SCOPED_TRACE(U8(clicked->FieldName()));
    const TRect third = FGrid->CellAreaRect(FGrid->VisualRow(2));
    FWs.Click(FGrid->Handle(), {third.Left + clicked->Left() + 5, third.Top + clicked->Top() + 3});
    Pump();
    EXPECT_FALSE(FGrid->InplaceEdit()->ListVisible());
    EXPECT_EQ(FData.RecNo(), 3);
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 3");
    EXPECT_EQ(U8(Cell()), U8(clicked->FieldName()));
    FData.First();
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "alfa");
    // Once more from the first row, the list dropped on "alfa" with "beta" chosen.
    FData.Edit();
    FData.FieldByName(u"Name").SetAsString(u"name 1");
    FData.Post();
    Pump();
    FGrid->SetSelectedColumn(name);
    FWs.PressKey(VK_DOWN, ssAlt);
    FWs.KeyUp(VK_MENU);
    Pump();
    ASSERT_TRUE(FGrid->InplaceEdit()->ListVisible());
    Key(VK_DOWN);
  }
}

// Another control moves the record while the cell's list is dropped (a button that takes no focus):
// the list closes and its choice goes into no record, neither the one it was made on nor the next.
TEST_F(MultiGridEditTest, ARecordMovedByAnotherControlClosesTheDroppedListUntaken) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  name->SetKind(ckCombo);
  for (const char16_t* item : {u"alfa", u"beta"}) name->PickList()->Add(item);
  Fill(3);
  struct TNext : TObject {
    TDataSet* Data = nullptr;
    void Click(TObject*) { Data->Next(); }
  } next;
  next.Data = &FData;
  auto* button = new qvcl::TVCLSpeedButton(FOrm);
  button->SetBounds(420, 10, 40, 22);
  button->SetParent(FOrm);
  button->OnClick = {&next, &TNext::Click};
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  FWs.PressKey(VK_DOWN, ssAlt);
  FWs.KeyUp(VK_MENU);
  Pump();
  ASSERT_TRUE(FGrid->InplaceEdit()->ListVisible());
  Key(VK_DOWN);  // "alfa"
  FWs.Click(FOrm->Handle(), {430, 20});
  Pump();
  EXPECT_FALSE(FGrid->InplaceEdit()->ListVisible());
  EXPECT_EQ(FData.RecNo(), 2);
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 2");
  FData.First();
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 1");
}

// The wheel over a dropped list moves no record (as over a dropped roll): the choice made in the list
// stays the row's, and Enter takes it there.
TEST_F(MultiGridEditTest, TheWheelMovesNoRecordWhileTheListIsDropped) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  name->SetKind(ckCombo);
  for (const char16_t* item : {u"alfa", u"beta"}) name->PickList()->Add(item);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  FWs.PressKey(VK_DOWN, ssAlt);
  FWs.KeyUp(VK_MENU);
  Pump();
  ASSERT_TRUE(FGrid->InplaceEdit()->ListVisible());
  Key(VK_DOWN);  // "alfa"
  FWs.Wheel(FGrid->InplaceEdit()->Handle(), {3, 3}, -1);
  Pump();
  EXPECT_EQ(FData.RecNo(), 1);
  EXPECT_TRUE(FGrid->InplaceEdit()->ListVisible());
  Key(VK_RETURN);
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "alfa");
  FData.Next();
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 2");
}

// A refused text stays typed and pending: every later step that would leave its cell (another
// click, Tab, Down) offers it again and is refused again, told each time, until it is mended or
// Escape drops it; it is never dropped unsaid while the cursor moves on.
TEST_F(MultiGridEditTest, ARefusedTextIsOfferedAgainByEveryLaterStepOutOfItsCell) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(5);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  FWs.PressKey(VK_DOWN);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  Type(u"5.");
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
  const TPoint onName{area.Left + name->Left() + 5, area.Top + name->Top() + 3};
  FWs.Click(FGrid->Handle(), onName);
  Pump();
  ASSERT_EQ(FUi.MessageBoxes().size(), 1u) << "the refusal was told";
  struct TStep {
    const char* What;
    std::function<void()> Act;
  };
  const TStep steps[] = {
      {"another click",
       [&] {
         FWs.Advance(1000);  // a click of its own, not the second of a double click
         FWs.Click(FGrid->Handle(), onName);
         Pump();
       }},
      {"Tab", [&] { Key(VK_TAB); }},
      {"Down", [&] { Key(VK_DOWN); }},
  };
  size_t told = 1;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Act();
    EXPECT_EQ(FUi.MessageBoxes().size(), ++told) << "refused and told again";
    EXPECT_EQ(U8(Cell()), "N");
    EXPECT_EQ(FData.RecNo(), 2);
    EXPECT_EQ(U8(EditorText()), "5.");
    EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 2);
  }
  // Escape drops the text: the cursor moves on again.
  Key(VK_ESCAPE);
  Type(u"\x1b");
  Key(VK_TAB);
  EXPECT_EQ(U8(Cell()), "Name");
  EXPECT_EQ(FUi.MessageBoxes().size(), told);
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 2);
}

TEST_F(MultiGridEditTest, AFieldAskingForTheFocusGetsTheEditorOverItsCell) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  TEdit* other = OtherControl();
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  other->SetFocus();
  Pump();
  FData.FieldByName(u"Name").FocusControl();
  Pump();
  EXPECT_EQ(U8(Cell()), "Name");
  ASSERT_NE(FGrid->InplaceEdit(), nullptr);
  const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
  EXPECT_EQ(FGrid->InplaceEdit()->Left(), area.Left + name->Left());
  EXPECT_EQ(U8(EditorText()), "name 1");
  EXPECT_FALSE(other->Focused());
}

// A listener of the layouts (a sink, OnLayoutsChange, OnLayoutsChanged) that closes the form for
// good while the user switches the lines or sizes a column: the freed grid is not touched again.
TEST_F(MultiGridEditTest, ALayoutListenerThatFreesTheFormWhileTheUserChangesTheLayoutsLeavesTheFreedGridUntouched) {
  struct TSink : TQvGridEventCustomSink {
    mvtest::TFormCloser* Closer = nullptr;
    void ColumnLayoutChanged() override { Closer->Close(); }
  };
  enum TListener { lSink, lBefore, lAfter };
  const auto clickToggle = [this] {
    FWs.Advance(1000);  // no double click with the click of the case before
    FWs.Click(FGrid->Handle(), {FGrid->GapSize() / 2, FGrid->RowHeight() / 2});
    Pump();
  };
  const auto ctrlSpace = [this] { Key(VK_SPACE, ssCtrl); };
  const auto dragBorder = [this] {
    const TRect header = FGrid->CellAreaRect(0);
    const Integer border = header.Left + FGrid->Columns(0)->Left() + FGrid->Columns(0)->Width();
    FWs.MouseMove(FGrid->Handle(), {border, header.Top + 5});
    FWs.MouseDown(FGrid->Handle(), {border, header.Top + 5});
    FWs.MouseMove(FGrid->Handle(), {border + 25, header.Top + 5}, ssLeft);
    FWs.MouseUp(FGrid->Handle(), {border + 25, header.Top + 5});
    Pump();
  };
  struct TCase {
    const char* What;
    TListener Listener;
    bool Editor;  // in edit mode, the editor has the keys
    std::function<void()> Step;
  };
  const TCase cases[] = {
      {"a sink, a click on the line toggle", lSink, false, clickToggle},
      {"a sink, Ctrl+Space on the grid", lSink, false, ctrlSpace},
      {"a sink, Ctrl+Space in the editor", lSink, true, ctrlSpace},
      {"a sink, a header border dragged", lSink, false, dragBorder},
      {"OnLayoutsChange, a click on the line toggle", lBefore, false, clickToggle},
      {"OnLayoutsChange, Ctrl+Space in the editor", lBefore, true, ctrlSpace},
      {"OnLayoutsChange, a header border dragged", lBefore, false, dragBorder},
      {"OnLayoutsChanged, Ctrl+Space on the grid", lAfter, false, ctrlSpace},
      {"OnLayoutsChanged, Ctrl+Space in the editor", lAfter, true, ctrlSpace},
      {"OnLayoutsChanged, a header border dragged", lAfter, false, dragBorder},
  };
  Fill(3);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 80);
    Column(u"Name", 0, 0, 1, 60, true);
    Column(u"Kind", 0, 1, 0, 40);
    Attach();
    if (c.Editor) {
      FGrid->SetEditMode(true);
      Pump();
    }
    mvtest::TFormCloser closer(&FOrm);
    TSink sink;
    sink.Closer = &closer;
    if (c.Listener == lSink) FGrid->AddSink(&sink);
    if (c.Listener == lBefore) FGrid->OnLayoutsChange = {&closer, &mvtest::TFormCloser::Close};
    if (c.Listener == lAfter) FGrid->OnLayoutsChanged = {&closer, &mvtest::TFormCloser::Close};
    c.Step();
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_GE(closer.Count, 1);
  }
}

// Text typed into a cell on a line the user is about to hide is written into its field before the
// line goes; a text its column refuses keeps every line shown and stays in its cell.
TEST_F(MultiGridEditTest, TextTypedOnALineAboutToBeHiddenIsWrittenAndARefusedOneKeepsTheLines) {
  struct TCase {
    const char* What;
    const char16_t* Typed;
    bool Click;  // a click on the line toggle, else Ctrl+Space in the editor
    Integer Stored;  // N afterwards
    Integer VisibleLine;
  };
  const TCase cases[] = {
      {"Ctrl+Space", u"42", false, 42, 0},
      {"a click on the line toggle", u"42", true, 42, 0},
      {"a refused text and Ctrl+Space", u"5.", false, 1, -1},
      {"a refused text and a click on the line toggle", u"5.", true, 1, -1},
  };
  Column(u"Name", 0, 0, 0, 100);
  Column(u"N", 0, 1, 0, 60);
  Column(u"Kind", 0, 1, 1, 40);
  Fill(3);
  Attach();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const size_t boxes = FUi.MessageBoxes().size();
    FGrid->SetEditMode(true);
    Pump();
    Key(VK_TAB);
    ASSERT_EQ(U8(Cell()), "N");
    Type(c.Typed);
    FWs.Advance(1000);  // no double click with the click of the case before
    if (c.Click)
      FWs.Click(FGrid->Handle(), {FGrid->GapSize() / 2, FGrid->RowHeight() / 2});
    else
      FWs.PressKey(VK_SPACE, ssCtrl);
    Pump();
    EXPECT_EQ(FGrid->VisibleLine(), c.VisibleLine);
    EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), c.Stored);
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 1") << "no other field changes";
    EXPECT_EQ(U8(FData.FieldByName(u"Kind").AsString()), "T");
    if (c.VisibleLine < 0) {
      EXPECT_EQ(FUi.MessageBoxes().size(), boxes + 1) << "the refusal is told";
      EXPECT_EQ(U8(Cell()), "N");
      EXPECT_EQ(U8(EditorText()), U8(c.Typed));
    }
    FData.Cancel();
    FGrid->SetEditMode(false);
    FGrid->SetVisibleLine(-1);
    FData.First();
    Pump();
  }
}

// A step into another record that the dataset refuses (its post fails) keeps the cell cursor with
// the editor in the cell the step started from: what is typed next goes into that cell's field.
TEST_F(MultiGridEditTest, AStepIntoAnotherRecordThatThePostRefusesKeepsTheCursorWithTheEditor) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  struct TRefuser : TObject {
    void BeforePost(TDataSet*) { throw Exception(String(u"refused")); }
  } refuser;
  struct TCase {
    const char* What;
    Integer RecNo;
    TQvMultiGridColumn* From;
    TShiftState Shift;  // of the Tab into the other record
    const char16_t* Typed;
    const char16_t* TypedAfter;
    const char* Other;  // the other field's text, unchanged
  };
  const TCase cases[] = {
      {"Tab past the last cell", 1, name, 0, u"abc", u"xyz", "1"},
      {"Shift+Tab before the first cell", 2, n, ssShift, u"77", u"55", "name 2"},
  };
  Attach();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TQvMultiGridColumn* other = c.From == n ? name : n;
    FData.SetRecNo(c.RecNo);
    FGrid->SetEditMode(true);
    FGrid->SetSelectedColumn(c.From);
    Pump();
    ASSERT_EQ(Cell(), c.From->FieldName());
    Type(c.Typed);
    FData.BeforePost = {&refuser, &TRefuser::BeforePost};
    Key(VK_TAB, c.Shift);
    EXPECT_EQ(FData.RecNo(), c.RecNo);
    EXPECT_EQ(Cell(), c.From->FieldName());
    EXPECT_TRUE(EditorOverCell(c.From));
    // Typed again and left within the record (no post): the text goes into the cell's own field.
    FWs.PressKey(VK_END);
    for (int i = 0; i < 4; ++i) {  // Backspace as the keyboard gives it: the key, then its character
      FWs.PressKey(VK_BACK);
      FWs.TypeText(u"\b");
    }
    Type(c.TypedAfter);
    Key(VK_TAB, c.Shift == 0 ? ssShift : 0);
    EXPECT_EQ(Cell(), other->FieldName());
    EXPECT_EQ(U8(FData.FieldByName(c.From->FieldName()).AsString()), U8(c.TypedAfter));
    EXPECT_EQ(U8(FData.FieldByName(other->FieldName()).AsString()), c.Other);
    FData.BeforePost = {};
    FData.Cancel();
    FGrid->SetEditMode(false);
    Pump();
  }
}

// A field asking for the focus from a line that is hidden brings every line back for the edit; when
// the edit ends the grid shows the one line again.
TEST_F(MultiGridEditTest, AFieldOnAHiddenLineShowsEveryLineForTheEditAndTheOneLineAfterIt) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 1, 0, 100);
  Fill(3);
  Attach();
  FGrid->SetVisibleLine(0);
  ASSERT_EQ(FGrid->ColumnCount(), 1);
  FGrid->SetEditMode(true);
  Pump();
  FData.FieldByName(u"Name").FocusControl();
  Pump();
  EXPECT_EQ(FGrid->VisibleLine(), -1);
  EXPECT_EQ(U8(Cell()), "Name");
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"changed");
  FData.Post();
  Pump();
  EXPECT_EQ(FGrid->VisibleLine(), 0) << "the line shown before the edit";
}

TEST_F(MultiGridEditTest, TheFocusOfTheEditorMakesTheGridTheActiveControlUnlessTheFormRefuses) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  TEdit* other = OtherControl();
  Fill(3);
  FGrid->SetOptions(FGrid->Options() | goAlwaysShowEditor);  // the editor stays when the focus goes
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  TQvInplaceEdit* editor = FGrid->InplaceEdit();
  ASSERT_NE(editor, nullptr);
  struct TWatch : TObject {
    std::vector<TWinControl*> Seen;
    void Changed(TObject*) { Seen.push_back(Screen()->ActiveControl()); }
  } watch;
  TScopeExit unhook([] { Screen()->OnActiveControlChange = {}; });
  Screen()->OnActiveControlChange = {&watch, &TWatch::Changed};
  other->SetFocus();
  Pump();
  ASSERT_TRUE(other->Focused());
  watch.Seen.clear();
  // The focus goes to the editor: the form and the screen name the grid, and say so once.
  editor->SetFocus();
  Pump();
  EXPECT_TRUE(editor->Focused());
  EXPECT_EQ(FOrm->ActiveControl(), FGrid);
  EXPECT_EQ(Screen()->ActiveControl(), FGrid);
  EXPECT_EQ(watch.Seen, std::vector<TWinControl*>{FGrid});
  // A control that keeps the focus when it is left: the editor gets none of it.
  other->SetFocus();
  Pump();
  TFocusKeeper keeper;
  keeper.Control = other;
  other->OnExit = {&keeper, &TFocusKeeper::Exit};
  TScopeExit release([&] { other->OnExit = {}; });
  FGrid->UpdateEdit();  // placed again: the editor waits for the focus anew
  ASSERT_FALSE(editor->IsFocusing());
  editor->SetFocus();
  Pump();
  EXPECT_TRUE(other->Focused());
  EXPECT_FALSE(editor->Focused());
  EXPECT_EQ(FOrm->ActiveControl(), other);
  EXPECT_FALSE(editor->IsFocusing()) << "the editor's own focus handling did not run";
}

TEST_F(MultiGridEditTest, AFocusGoneToAnotherFormSuspendsEditingAndTheTypedTextWaitsForTheReturn) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  for (bool always : {false, true}) {
    SCOPED_TRACE(always ? "goAlwaysShowEditor" : "editor on demand");
    FGrid->SetOptions(always ? FGrid->Options() | goAlwaysShowEditor : FGrid->Options() & ~goAlwaysShowEditor);
    Attach();
    FGrid->SetEditMode(true);
    Pump();
    Key(VK_TAB);
    ASSERT_EQ(U8(Cell()), "Name");
    Type(u"psáno");
    auto* elsewhere = new TForm(nullptr);
    TScopeExit freeForm([&] { elsewhere->Free(); });
    auto* edit = new TEdit(elsewhere);
    edit->SetParent(elsewhere);
    elsewhere->SetBounds(200, 200, 200, 100);
    elsewhere->Show();
    edit->SetFocus();
    Pump();
    // Edit mode stays on; the editor hides unless it always shows; nothing is written yet.
    EXPECT_TRUE(FGrid->EditMode());
    EXPECT_EQ(FGrid->InplaceEdit()->EditorVisible(), always);
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 1");
    EXPECT_TRUE(FGrid->EditTextModified());
    // Back in the grid: the editor shows the typed text again, and leaving the cell writes it.
    FGrid->SetFocus();
    Pump();
    EXPECT_TRUE(FGrid->InplaceEdit()->EditorVisible());
    EXPECT_EQ(U8(EditorText()), "psáno");
    Key(VK_TAB, ssShift);
    EXPECT_EQ(U8(Cell()), "N");
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "psáno");
    if (FData.State() != dsBrowse) FData.Post();
    FData.First();
    FData.Edit();
    FData.FieldByName(u"Name").SetAsString(u"name 1");
    FData.Post();
    FGrid->SetEditMode(false);
  }
}

TEST_F(MultiGridEditTest, ReadOnlyEndsEditModeAndAlwaysShowEditorBringsItBack) {
  Column(u"N", 0, 0, 0, 60);
  Fill(2);
  Attach();
  struct TCase {
    bool Always;
    bool EditAfterReadOnlyOff;
  };
  for (const TCase& t : {TCase{false, false}, TCase{true, true}}) {
    SCOPED_TRACE(t.Always ? "goAlwaysShowEditor" : "editor on demand");
    FGrid->SetOptions(t.Always ? FGrid->Options() | goAlwaysShowEditor : FGrid->Options() & ~goAlwaysShowEditor);
    FGrid->SetEditMode(true);
    ASSERT_TRUE(FGrid->EditMode());
    FGrid->SetReadOnly(true);
    EXPECT_FALSE(FGrid->EditMode());
    EXPECT_FALSE(FGrid->InplaceEdit()->EditorVisible());
    FGrid->SetEditMode(true);  // a read-only grid opens no editor
    EXPECT_FALSE(FGrid->EditMode());
    FGrid->SetReadOnly(false);
    EXPECT_EQ(FGrid->EditMode(), t.EditAfterReadOnlyOff);
    FGrid->SetEditMode(false);
  }
  // With goAlwaysShowEditor cancelling the record's changes keeps the editor.
  FGrid->SetOptions(FGrid->Options() | goAlwaysShowEditor);
  FGrid->SetEditMode(true);
  Pump();
  Type(u"7");
  Key(VK_ESCAPE);  // the text changed: the editor takes the cell's value back
  Type(u"\x1b");
  Key(VK_ESCAPE);  // unchanged: the grid cancels the record
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_TRUE(FGrid->EditMode());
}

TEST_F(MultiGridEditTest, SwitchingAlwaysShowEditorOnLeavesTheGridEditingWhateverItWasDoing) {
  Column(u"N", 0, 0, 0, 60);
  Fill(2);
  Attach();
  for (bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "in edit mode" : "browsing");
    FGrid->SetOptions(FGrid->Options() & ~goAlwaysShowEditor);
    FGrid->SetEditMode(editing);
    Pump();
    FGrid->SetOptions(FGrid->Options() | goAlwaysShowEditor);
    Pump();
    EXPECT_TRUE(FGrid->EditMode());
    ASSERT_NE(FGrid->InplaceEdit(), nullptr);
    EXPECT_TRUE(FGrid->InplaceEdit()->EditorVisible());
    EXPECT_EQ(U8(EditorText()), "1");
  }
  FGrid->SetOptions(FGrid->Options() & ~goAlwaysShowEditor);
  EXPECT_FALSE(FGrid->EditMode()) << "switched off, the option ends edit mode";
}

TEST_F(MultiGridEditTest, ADropDownThatFailsToCloseDoesNotKeepTheCursorInItsCell) {
  struct TStuckColumn : TQvMultiGridColumn {
    using TQvMultiGridColumn::TQvMultiGridColumn;
    int Closes = 0;
    void CloseUp() override {
      ++Closes;
      throw Exception(u"the list cannot close");
    }
  };
  auto* stuck = new TStuckColumn(FOrm);
  stuck->SetFieldName(u"N");
  stuck->SetWidth(60);
  stuck->SetParentComponent(FGrid);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(2);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(FGrid->SelectedColumn(), stuck);
  Type(u"5");
  Key(VK_TAB);  // the failure stays inside: the typed value is written and the cursor moves on
  EXPECT_GE(stuck->Closes, 1);
  EXPECT_EQ(FGrid->SelectedColumn(), name);
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 5);
}

TEST_F(MultiGridEditTest, NoEditorOpensWithoutEditingAllowedOrWithEveryColumnReadOnly) {
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(2);
  Attach();
  struct TCase {
    const char* What;
    bool AllowEdit, NReadOnly, NameReadOnly;
    bool Opens;
  };
  const TCase cases[] = {{"editing allowed", true, false, false, true},
                         {"goAllowEdit off", false, false, false, false},
                         {"every column read-only", true, true, true, false},
                         {"one column writable", true, true, false, true}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    FGrid->SetEditMode(false);
    FGrid->SetOptions(t.AllowEdit ? FGrid->Options() | goAllowEdit : FGrid->Options() & ~goAllowEdit);
    n->SetReadOnly(t.NReadOnly);
    name->SetReadOnly(t.NameReadOnly);
    FGrid->SetEditMode(true);
    EXPECT_EQ(FGrid->EditMode(), t.Opens);
  }
}

TEST_F(MultiGridEditTest, TabTellsTheCellChangeWithTheOldAndTheNewColumn) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Fill(2);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  std::vector<std::string> seen;
  struct TChanges : TObject {
    std::vector<std::string>* Seen;
    void Changed(TQvMultiGridCustomColumn* AOld, TQvMultiGridCustomColumn* ANew) {
      Seen->push_back((AOld ? U8(AOld->FieldName()) : "-") + ">" + (ANew ? U8(ANew->FieldName()) : "-"));
    }
  } changes;
  changes.Seen = &seen;
  FGrid->OnCellChange = {&changes, &TChanges::Changed};
  TScopeExit unhook([&] { FGrid->OnCellChange = {}; });
  Key(VK_TAB);             // N > Name
  Key(VK_TAB);             // wraps to the next record's N
  Key(VK_TAB, ssShift);    // back to the first record's Name
  FGrid->SetSelectedColumn(name);  // already there: no change
  EXPECT_EQ(seen, (std::vector<std::string>{"N>Name", "Name>N", "N>Name"}));
  EXPECT_EQ(FData.RecNo(), 1);
}

TEST_F(MultiGridEditTest, OfTheBlobFieldsOnlyAWideMemoOrOneWithItsOwnTextHandlerMayBeEdited) {
  cmpl::TRxMemoryData blobs;
  blobs.FieldDefs().Add(u"Memo", ftMemo);
  blobs.FieldDefs().Add(u"Wide", ftWideMemo);
  blobs.FieldDefs().Add(u"Bytes", ftBlob);
  blobs.Open();
  blobs.AppendRecord({Variant(String(u"m")), Variant(String(u"w")), Variant(String(u"b"))});
  TDataSource source;
  source.SetDataSet(&blobs);
  TQvMultiGridColumn* memo = Column(u"Memo", 0, 0, 0, 60);
  TQvMultiGridColumn* wide = Column(u"Wide", 0, 0, 1, 60);
  TQvMultiGridColumn* bytes = Column(u"Bytes", 0, 0, 2, 60);
  FGrid->SetDataSource(&source);
  TScopeExit detach([&] { FGrid->SetDataSource(nullptr); });
  FGrid->SetFocus();
  Pump();
  struct THandler : TObject {
    void SetText(TField* Sender, const String& AText) { Sender->SetAsString(AText); }
  } handler;
  struct TCase {
    TQvMultiGridColumn* Column;
    bool WithHandler;
    bool Editable;
  };
  const TCase cases[] = {{memo, false, false}, {wide, false, true}, {bytes, false, false},
                         {memo, true, true},   {bytes, true, true}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(U8(t.Column->FieldName()) + (t.WithHandler ? " with OnSetText" : ""));
    TField* field = &blobs.FieldByName(t.Column->FieldName());
    field->OnSetText = t.WithHandler ? TFieldSetTextEvent{&handler, &THandler::SetText} : TFieldSetTextEvent{};
    FGrid->SetEditMode(true);
    FGrid->SetSelectedColumn(t.Column);
    EXPECT_EQ(FGrid->CanEditModify(), t.Editable);
    EXPECT_EQ(blobs.State() == dsEdit, t.Editable) << "only an editable cell puts the record into edit mode";
    field->OnSetText = {};
    blobs.Cancel();
    FGrid->SetEditMode(false);
  }
}

TEST_F(MultiGridEditTest, CtrlFPostsTheTypedTextAndOpensTheHostsFindDialogOverTheGrid) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  EXPECT_THROW(FGrid->FindValueInGrid(), businessui::EQvDialogNotAvailable) << "no dialog from the host";
  griddialogtest::TRegisteredFindDialog registered;
  griddialogtest::TFindDialogDouble* dialog = registered.Dialog.get();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  Type(u"hledaný");
  Key(u'F', ssCtrl);
  ASSERT_EQ(dialog->Opened, std::vector<TQvMultiGrid*>{FGrid});
  EXPECT_EQ(dialog->States[0], dsBrowse) << "the typed text was posted first";
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "hledaný");
}

// Marking walks the records with the controls quiet; the text typed in the editor goes into its
// field before the walk posts the record, not lost with it.
TEST_F(MultiGridEditTest, MarkingEveryRecordWhileEditingPostsTheTypedTextFirst) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(5);
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_DOWN);
  Key(VK_TAB);
  Type(u"označený");
  ASSERT_EQ(FData.State(), dsEdit);
  Key(u'A', ssCtrl);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 5);
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(FData.RecNo(), 2) << "the marking comes back to the edited record";
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "označený");
}

// A marked record that the dataset's filter hides now cannot be reached: copying and deleting the
// marked records leave it alone (with its mark), and act on no other record in its place.
TEST_F(MultiGridEditTest, AMarkedRecordTheFilterHidesIsNeitherCopiedNorDeletedNorAnotherInItsPlace) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  struct THideFour : TObject {
    void Filter(TDataSet* ADataSet, bool& AAccept) { AAccept = ADataSet->FieldByName(u"N").AsInteger() != 4; }
  } hideFour;
  struct TCase {
    const char* What;
    std::function<void()> Step;
    const char* Clipboard;  // nullptr: the step deletes
  };
  const TCase cases[] = {
      {"Ctrl+C", [this] { Key(u'C', ssCtrl); }, "N\tName\r\n2\t\"name 2\"\r\n"},
      {"Alt+Delete",
       [this] {
         FUi.AnswerNext(mrYes);
         FWs.PressKey(VK_DELETE, ssAlt);
         FWs.KeyUp(VK_MENU);
         Pump();
       },
       nullptr},
      {"the mark list's Delete", [this] { FGrid->SelectedRows()->Delete(); }, nullptr},
  };
  Attach();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FData.Close();
    FData.Open();
    Fill(6);
    Pump();
    MarkRecords({2, 4});
    FData.OnFilterRecord = {&hideFour, &THideFour::Filter};
    FData.SetFiltered(true);
    FData.First();
    FGrid->SetFocus();
    Pump();
    Clipboard()->SetAsText(u"");
    c.Step();
    FData.SetFiltered(false);
    FData.OnFilterRecord = {};
    if (c.Clipboard) {
      EXPECT_EQ(U8(Clipboard()->AsText()), c.Clipboard);
      continue;
    }
    std::vector<Integer> left;
    for (FData.First(); !FData.Eof(); FData.Next()) left.push_back(FData.FieldByName(u"N").AsInteger());
    EXPECT_EQ(left, (std::vector<Integer>{1, 3, 4, 5, 6}));
    EXPECT_EQ(FGrid->SelectedRows()->Count(), 1) << "the hidden record keeps its mark";
  }
}

TEST_F(MultiGridEditTest, CtrlCWithoutTheRightToCopyTellsTheUserAndLeavesTheClipboardAlone) {
  Column(u"N", 0, 0, 0, 60);
  Fill(2);
  business::InitializeOperationsUnit();
  TScopeExit finalize([] { business::FinalizeOperationsUnit(); });
  auto central = vcl::New<gridcopytest::TCentral>();
  auto context = vcl::New<qorvatest::TContextDouble>();
  context->FCentral = central;
  FGrid->OnGetContext = [context](TObject*) -> IPtr<core::IQvContext> { return context; };
  FGrid->SetOptions(FGrid->Options() & ~goAllowEdit);  // the grid's own keys, no editor
  Attach();
  Clipboard()->SetAsText(u"before");
  const size_t boxes = FUi.MessageBoxes().size();
  Key(u'C', ssCtrl);
  EXPECT_EQ(U8(Clipboard()->AsText()), "before");
  ASSERT_EQ(FUi.MessageBoxes().size(), boxes + 1);
  EXPECT_EQ(U8(FUi.MessageBoxes().back().Caption), "Neoprávněný přístup");
  // The right granted (the point guards nothing): the rows are copied.
  central->Defs->Fail = false;
  Key(u'C', ssCtrl);
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\r\n1\r\n");
  FGrid->OnGetContext = nullptr;
}

TEST_F(MultiGridEditTest, ADataChangeOfTheCurrentRecordReachesTheOpenEditor) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  ASSERT_EQ(U8(EditorText()), "name 1");
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"přejmenováno");
  Pump();
  EXPECT_EQ(U8(EditorText()), "přejmenováno");
  FData.Cancel();
}

TEST_F(MultiGridEditTest, TheDatasetRefusesTypedCharactersPerField) {
  qcltest::TCheckingData data(u"Name");
  data.Post();
  TDataSource source;
  source.SetDataSet(&data);
  Column(u"Name", 0, 0, 0, 120);
  EditThrough(source);
  Type(u"a1b2");
  EXPECT_EQ(U8(EditorText()), "ab");
  ASSERT_FALSE(data.Asked.empty());
  EXPECT_EQ(data.Asked.back(), "Name");
  FGrid->SetEditMode(false);
  FGrid->SetDataSource(nullptr);
}

TEST_F(MultiGridEditTest, ADataChangeRefreshesTheTextOfTheColumnsOfTheEditedRowsLayout) {
  TQvMultiGridColumn* shown = Column(u"Name", 0, 0, 0, 100);
  TQvMultiGridColumn* other = Column(u"Name", 1, 0, 0, 100);  // a layout no row uses
  Fill(2);
  Attach();
  std::vector<std::string> refreshed;
  struct TRefresh : TObject {
    std::vector<std::string>* Out;
    void Refresh(TObject* Sender) { Out->push_back(U8(static_cast<TComponent*>(Sender)->Name())); }
  } refresh;
  refresh.Out = &refreshed;
  shown->OnRefreshColumnText = {&refresh, &TRefresh::Refresh};
  other->OnRefreshColumnText = {&refresh, &TRefresh::Refresh};
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"jiné");
  FData.Post();
  Pump();
  ASSERT_FALSE(refreshed.empty());
  for (const std::string& name : refreshed) EXPECT_EQ(name, U8(shown->Name()));
  shown->OnRefreshColumnText = {};
  other->OnRefreshColumnText = {};
}

TEST_F(MultiGridEditTest, APickListWrittenIsCopiedAndNullEmptiesIt) {
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 0, 100);
  TStringList list;
  list.Add(u"Ano");
  list.Add(u"Ne");
  name->SetPickList(&list);
  list.Clear();
  ASSERT_EQ(name->PickList()->Count(), 2);
  EXPECT_EQ(U8(name->PickList()->Strings(1)), "Ne");
  name->SetPickList(nullptr);
  EXPECT_EQ(name->PickList()->Count(), 0);
}

// A yes/no column shows "Ano" and "Ne" for a Boolean field, paints them, and is switched by typing
// the beginning of either.
TEST_F(MultiGridEditTest, ABooleanColumnShowsAnoOrNeAndTypingItsFirstLetterSwitchesIt) {
  cmpl::TRxMemoryData flags;
  flags.FieldDefs().Add(u"Paid", ftBoolean);
  flags.FieldDefs().Add(u"Note", ftString, 10);
  flags.Open();
  flags.AppendRecord({Variant(true), Variant(String(u"a"))});
  flags.AppendRecord({Variant(false), Variant(String(u"b"))});
  flags.First();
  TDataSource source;
  source.SetDataSet(&flags);
  auto* paid = new TQvMultiGridBooleanColumn(FOrm);
  paid->SetFieldName(u"Paid");
  paid->SetCaption(u"Zaplaceno");
  paid->SetParentComponent(FGrid);
  Column(u"Note", 0, 0, 1, 80);
  EXPECT_EQ(paid->Width(), 50);
  EXPECT_EQ(paid->Kind(), ckLookup);
  EXPECT_EQ(paid->DropDownRows(), 2u);
  FGrid->SetDataSource(&source);
  Pump();
  std::vector<std::string> texts;
  for (flags.First(); !flags.Eof(); flags.Next()) texts.push_back(U8(paid->GetText()));
  EXPECT_EQ(texts, (std::vector<std::string>{"Ano", "Ne"}));
  // Painted: "Ano" and "Ne" differ.
  flags.First();
  FGrid->Invalidate();
  Pump();
  auto ink = [&](Integer ARow) {
    const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(ARow));
    const Integer left = area.Left + paid->Left();
    return CountPixels(FWs, FGrid->Handle(), {left + 1, area.Top + 1, left + paid->Width() - 2, area.Bottom - 2}, Dark);
  };
  EXPECT_GT(ink(0), 0);
  EXPECT_GT(ink(1), 0);
  EXPECT_NE(ink(0), ink(1));
  // Typing the beginning of an item completes it; Enter stores it.
  flags.SetRecNo(2);
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(FGrid->SelectedColumn(), paid);
  for (const auto& [typed, shown, stored] : {std::tuple{u"a", "Ano", true}, std::tuple{u"N", "Ne", false}}) {
    SCOPED_TRACE(shown);
    FGrid->SetSelectedColumn(paid);
    FGrid->InplaceEdit()->SelectAll();
    Type(typed);
    EXPECT_EQ(U8(EditorText()), shown);
    Key(VK_RETURN);
    EXPECT_EQ(flags.FieldByName(u"Paid").AsBoolean(), stored);
  }
  // A text in neither item changes nothing (over a whole selection the editor lets any letter in).
  FGrid->SetSelectedColumn(paid);
  FGrid->InplaceEdit()->SelectAll();
  Type(u"x");
  Key(VK_RETURN);
  EXPECT_FALSE(flags.FieldByName(u"Paid").AsBoolean());
  EXPECT_FALSE(flags.FieldByName(u"Paid").IsNull());
  FGrid->SetDataSource(nullptr);
}

TEST_F(MultiGridEditTest, LookupColumnCompletesFromItsPickListAndRefusesOtherText) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  name->SetKind(ckLookup);
  name->PickList()->Add(u"Ano");
  name->PickList()->Add(u"Ne");
  Fill(2);
  Attach();
  FGrid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  Type(u"a");
  EXPECT_EQ(U8(EditorText()), "Ano");
  EXPECT_EQ(FGrid->InplaceEdit()->SelStart(), 1);
  EXPECT_EQ(FGrid->InplaceEdit()->SelLength(), 2);
  // Backspace removes the selected tail and does not complete again.
  Key(VK_BACK);
  Type(u"\b");
  EXPECT_EQ(U8(EditorText()), "A");
  // "Ax" begins no item: refused; "An" completes again.
  Type(u"x");
  EXPECT_EQ(U8(EditorText()), "A");
  Type(u"n");
  EXPECT_EQ(U8(EditorText()), "Ano");
  EXPECT_EQ(FGrid->InplaceEdit()->SelStart(), 2);
}

TEST_F(MultiGridEditTest, FloatCellKeepsItsDecimalPlaces) {
  cmpl::TRxMemoryData amounts;
  amounts.FieldDefs().Add(u"Amount", ftFloat);
  amounts.Open();
  amounts.AppendRecord({Variant(1.5)});
  amounts.First();
  TDataSource source;
  source.SetDataSet(&amounts);
  Column(u"Amount", 0, 0, 0, 120);
  struct TTwo : TObject {
    void Places(TObject*, TQvMultiGridCustomColumn*, Integer& APlaces) { APlaces = 2; }
  } two;
  FGrid->OnGetCellDecimalPlaces = {&two, &TTwo::Places};
  EditThrough(source);
  ASSERT_EQ(FGrid->InplaceEdit()->DecimalPlaces(), 2);
  const Char dec = qrl::QRLFormatSettings::New().DecimalSeparator;
  Type(u"12.345");  // "." becomes the decimal separator; the third decimal is refused
  EXPECT_EQ(U8(EditorText()), U8(String(u"12") + dec + u"34"));
  // The top row of a Czech keyboard types the digits of its keys into a number cell.
  FGrid->InplaceEdit()->SelectAll();
  Type(u"+ěš");
  EXPECT_EQ(U8(EditorText()), "123");
  FGrid->SetDataSource(nullptr);
  FGrid->OnGetCellDecimalPlaces = {};
}

// In a cell of every type with decimals the key of either decimal sign types the locale's decimal
// separator and the Czech top-row keys their digits, and the cell stores the number typed when the
// cursor leaves the record, grouped or not.
TEST_F(MultiGridEditTest, EveryDecimalCellTypesEitherDecimalKeyAsTheSeparator) {
  /// An exact decimal that reports the type a foreign data set gives its wide numeric columns; the
  /// rows here keep it as their own exact decimal.
  struct TWideDecimalField : TBCDField {
    using TBCDField::TBCDField;
    void ReportWide() { SetDataType(ftFMTBcd); }
  };
  const TFormatSettings fs = qrl::QRLFormatSettings::New();
  const Char other = fs.DecimalSeparator == u',' ? u'.' : u',';
  ASSERT_NE(other, fs.ThousandSeparator) << "the key stands for the decimal sign only here";
  const struct {
    const char* What;
    TFieldType Type;
  } cases[] = {{"float", ftFloat}, {"currency", ftCurrency}, {"exact decimal", ftBCD}, {"wide exact decimal", ftFMTBcd}};
  Column(u"Amount", 0, 0, 0, 120);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    cmpl::TRxMemoryData amounts;
    TWideDecimalField* wide = nullptr;
    if (c.Type == ftFMTBcd) {
      wide = new TWideDecimalField(&amounts);
      wide->SetFieldName(u"Amount");
      wide->SetDataSet(&amounts);
    } else {
      amounts.FieldDefs().Add(u"Amount", c.Type);
    }
    amounts.Open();
    if (wide) wide->ReportWide();
    ASSERT_EQ(amounts.FieldByName(u"Amount").DataType(), c.Type);
    amounts.AppendRecord({Variant(7.0)});
    amounts.AppendRecord({Variant(8.0)});
    amounts.First();
    TDataSource source;
    source.SetDataSet(&amounts);
    EditThrough(source);
    FGrid->InplaceEdit()->SelectAll();
    // The top row of a Czech keyboard types the digits of its keys: "+" 1, "ě" 2, "š" 3.
    Type(String(u"+") + other + u"ěš");
    EXPECT_EQ(U8(EditorText()), U8(String(u"1") + fs.DecimalSeparator + u"23"));
    Key(VK_DOWN);
    amounts.First();
    EXPECT_EQ(amounts.FieldByName(u"Amount").AsFloat(), 1.23);
    // What a float cell takes, the others take alike: a lone minus sign (zero) and a grouped number.
    for (const auto& [typed, stored] : {std::pair{String(u"-"), -0.0},
                                        {String(u"1") + fs.ThousandSeparator + u"234" + fs.DecimalSeparator + u"5", 1234.5}}) {
      SCOPED_TRACE(U8(typed));
      Pump();
      FGrid->InplaceEdit()->SelectAll();
      Type(typed);
      Key(VK_DOWN);
      amounts.First();
      EXPECT_EQ(amounts.FieldByName(u"Amount").AsFloat(), stored);
    }
    FGrid->SetEditMode(false);
    FGrid->SetDataSource(nullptr);
    Pump();
  }
}

// A large-integer cell takes what its field holds: a number beyond 32 bits, also grouped, is stored
// when the cursor leaves the record.
TEST_F(MultiGridEditTest, ALargeIntegerCellStoresNumbersBeyondThirtyTwoBits) {
  cmpl::TRxMemoryData counts;
  counts.FieldDefs().Add(u"Count", ftLargeint);
  counts.Open();
  counts.AppendRecord({Variant(Int64(7))});
  counts.AppendRecord({Variant(Int64(8))});
  counts.First();
  TDataSource source;
  source.SetDataSet(&counts);
  Column(u"Count", 0, 0, 0, 160);
  EditThrough(source);
  const Char thousands = qrl::QRLFormatSettings::New().ThousandSeparator;
  for (const auto& [typed, stored] : {std::pair{String(u"3000000000"), Int64(3000000000)},
                                      {String(u"-9") + thousands + u"000" + thousands + u"000" + thousands + u"000" +
                                           thousands + u"000",
                                       Int64(-9000000000000)}}) {
    SCOPED_TRACE(U8(typed));
    const size_t boxes = FUi.MessageBoxes().size();
    FGrid->InplaceEdit()->SelectAll();
    Type(typed);
    Key(VK_DOWN);
    EXPECT_EQ(FUi.MessageBoxes().size(), boxes) << "nothing refused";
    counts.First();
    EXPECT_EQ(counts.FieldByName(u"Count").AsLargeInt(), stored);
    Pump();
  }
  FGrid->SetEditMode(false);
  FGrid->SetDataSource(nullptr);
}

// A column's events: the character event refuses on its own (also without a field), the set-text
// event changes the text written, the completion event has the last word, typing and data changes
// are told. A text field limits the editor to its size. Field defaults: the display name as the
// caption, the display width in the font's digits plus 4, at least the caption's width plus 4.
TEST_F(MultiGridEditTest, AColumnsEventsRefuseCharactersChangeTheTextWrittenAndHearTheChanges) {
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 0, 100);
  TQvMultiGridColumn* n = Column(u"N", 0, 0, 1, 60);
  TQvMultiGridColumn* free = Column(u"", 0, 0, 2, 60);
  free->SetName(u"colFree");
  struct TEvents : TObject {
    std::vector<std::string> Log;
    bool NoX(TQvMultiGridCustomColumn*, Char AKey) { return AKey != u'x'; }
    void Upper(TQvMultiGridCustomColumn*, String& AText) { AText = AnsiUpperCase(AText); }
    void Complete(TQvMultiGridCustomColumn*, String& AText) {
      if (AText == u"ab") AText = u"abc";
    }
    void Changed(TQvMultiGridCustomColumn* Sender) { Log.push_back("typed in " + U8(Sender->FieldName())); }
    void DataChanged(TQvMultiGridCustomColumn* Sender) { Log.push_back("data of " + U8(Sender->FieldName())); }
  } events;
  name->IsValidCharEvent = {&events, &TEvents::NoX};
  free->IsValidCharEvent = {&events, &TEvents::NoX};
  Fill(2);
  Attach();
  EXPECT_FALSE(name->IsValidChar(u'x'));
  EXPECT_TRUE(name->IsValidChar(u'y'));
  EXPECT_FALSE(free->IsValidChar(u'x')) << "without a field the event alone decides";
  EXPECT_TRUE(free->IsValidChar(u'y'));
  EXPECT_FALSE(n->IsValidChar(u'y')) << "a number field's own rule";

  name->OnSetTextEvent = {&events, &TEvents::Upper};
  FData.Edit();
  name->SetText(u"nový");
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "NOVÝ");
  FData.Cancel();
  name->OnSetTextEvent = {};

  name->OnCompletionEvent = {&events, &TEvents::Complete};
  String text = u"ab";
  EXPECT_TRUE(name->Complete(text));
  EXPECT_EQ(U8(text), "abc");
  text = u"zz";
  EXPECT_FALSE(name->Complete(text));

  EXPECT_EQ(name->GetEditLimit(), 20) << "the text field's size";
  EXPECT_EQ(n->GetEditLimit(), 0);

  name->OnChangeEvent = {&events, &TEvents::Changed};
  name->OnDataChangeEvent = {&events, &TEvents::DataChanged};
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "Name");
  Type(u"q");
  EXPECT_NE(std::find(events.Log.begin(), events.Log.end(), "typed in Name"), events.Log.end());
  events.Log.clear();
  FGrid->SetEditMode(false);
  FData.Cancel();
  FData.Next();
  EXPECT_NE(std::find(events.Log.begin(), events.Log.end(), "data of Name"), events.Log.end());
  name->OnChangeEvent = {};
  name->OnDataChangeEvent = {};

  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas()->Font()->Assign(*FGrid->Font());
  struct TCase {
    const char16_t* Label;
    TQvGridColumtKind Kind;
    Integer Width;
  };
  // A column of another kind than text leaves room for its button.
  const TCase cases[] = {
      {u"Jméno", ckText, 20 * probe.Canvas()->TextWidth(u"0") + 4},
      {u"Jméno", ckLookup, GetSystemMetrics(SM_CXVSCROLL) + 4 + 20 * probe.Canvas()->TextWidth(u"0") + 4},
      {u"Jméno", ckCombo, GetSystemMetrics(SM_CXVSCROLL) + 4 + 20 * probe.Canvas()->TextWidth(u"0") + 4},
      {u"Jméno příjemce platby v cizí měně bez diakritiky a s velmi dlouhým názvem", ckText,
       probe.Canvas()->TextWidth(u"Jméno příjemce platby v cizí měně bez diakritiky a s velmi dlouhým názvem") + 4},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(U8(t.Label) + " kind " + std::to_string(t.Kind));
    FData.FieldByName(u"Name").SetDisplayLabel(t.Label);
    name->SetKind(t.Kind);
    name->LoadFieldDefaults();
    EXPECT_EQ(U8(name->Caption()), U8(t.Label));
    EXPECT_EQ(name->Width(), t.Width);
  }
}

// What data protection hides shows "*****" in a plain and in a Boolean column and is never written,
// whatever the field's type; a Boolean field takes "Ano" and "Ne" and ignores other text; a null
// Boolean is neither and shows nothing.
TEST_F(MultiGridEditTest, AProtectedFieldShowsStarsAndIsNeverWrittenByAPlainOrABooleanColumn) {
  memdatatest::TProtectedMemoryData data;
  data.FieldDefs().Add(u"Flag", ftBoolean);
  data.FieldDefs().Add(u"Note", ftString, 10);
  data.FieldDefs().Add(u"Count", ftInteger);
  data.Open();
  data.AppendRecord({Variant(true), Variant(String(u"a")), Variant(5)});
  FSource.SetDataSet(&data);
  TQvMultiGridColumn* note = Column(u"Note", 0, 0, 0, 60);
  TQvMultiGridColumn* count = Column(u"Count", 0, 0, 1, 60);
  const auto boolean = [&](const char16_t* AField, Integer AOrder) {
    auto* c = new TQvMultiGridBooleanColumn(FOrm);
    c->SetFieldName(AField);
    c->SetOrder(AOrder);
    c->SetParentComponent(FGrid);
    return c;
  };
  TQvMultiGridBooleanColumn* flag = boolean(u"Flag", 2);
  TQvMultiGridBooleanColumn* noteAsBoolean = boolean(u"Note", 3);
  Attach();
  data.Edit();
  struct TCase {
    const char* What;
    TQvMultiGridCustomColumn* Column;
    const char16_t* Hidden;  // the field protection hides (null: none)
    const char16_t* Text;    // written
    const char* Shown;       // the column's text afterwards
    const char16_t* Field;
    const char* Stored;      // the field's text afterwards
  };
  const TCase cases[] = {
      {"a plain column over a hidden text", note, u"Note", u"b", "*****", u"Note", "a"},
      {"a plain column over a hidden number", count, u"Count", u"9", "*****", u"Count", "5"},
      {"a Boolean column over a hidden Boolean", flag, u"Flag", u"Ne", "*****", u"Flag", "True"},
      {"a Boolean column over a hidden text", noteAsBoolean, u"Note", u"Ano", "*****", u"Note", "a"},
      {"Ne stores False", flag, nullptr, u"Ne", "Ne", u"Flag", "False"},
      {"a text in neither item changes nothing", flag, nullptr, u"Možná", "Ne", u"Flag", "False"},
      {"Ano stores True", flag, nullptr, u"Ano", "Ano", u"Flag", "True"},
      {"a Boolean column writes a text field's text", noteAsBoolean, nullptr, u"Ano", "Ano", u"Note", "Ano"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    data.Hidden = t.Hidden ? String(t.Hidden) : String();
    t.Column->SetText(t.Text);
    EXPECT_EQ(U8(t.Column->GetText()), t.Shown);
    EXPECT_EQ(U8(data.FieldByName(t.Field).AsString()), t.Stored);
  }
  data.Hidden.clear();
  data.FieldByName(u"Flag").Clear();
  EXPECT_EQ(U8(flag->GetText()), "");
  data.Cancel();
  FGrid->SetDataSource(nullptr);
}

// A number cell: either decimal sign stores the same value, an empty text 0 and a lone minus sign
// minus zero; other text is refused in an error box captioned with the field's name that names the
// text, and the field keeps its value.
TEST_F(MultiGridEditTest, ANumberCellTakesEitherDecimalSignAndRefusesOtherTextNamingIt) {
  cmpl::TRxMemoryData amounts;
  amounts.FieldDefs().Add(u"Amount", ftFloat);
  amounts.Open();
  amounts.AppendRecord({Variant(7.25)});
  amounts.FieldByName(u"Amount").SetDisplayLabel(u"Částka");
  TDataSource source;
  source.SetDataSet(&amounts);
  TQvMultiGridColumn* amount = Column(u"Amount", 0, 0, 0, 120);
  FGrid->SetDataSource(&source);
  Pump();
  amounts.Edit();
  struct TCase {
    const char16_t* Text;
    double Stored;
  };
  const TCase cases[] = {{u"1.5", 1.5}, {u"1,5", 1.5}, {u" 2.25 ", 2.25}, {u"", 0.0}, {u"-", -0.0}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(U8(t.Text));
    amount->SetText(t.Text);
    EXPECT_EQ(amounts.FieldByName(u"Amount").AsFloat(), t.Stored);
  }
  amount->SetText(u"-");
  EXPECT_TRUE(std::signbit(amounts.FieldByName(u"Amount").AsFloat())) << "minus zero";
  amount->SetText(u"3.5");
  const size_t boxes = FUi.MessageBoxes().size();
  EXPECT_THROW(amount->SetText(u"12a"), EAbort);
  ASSERT_EQ(FUi.MessageBoxes().size(), boxes + 1);
  const core::TQvMessageBoxRequest& box = FUi.MessageBoxes().back();
  EXPECT_EQ(U8(box.Caption), "Částka");
  EXPECT_EQ(U8(box.Text), "Tato hodnota není povolena: 12a");
  EXPECT_EQ(box.Type, core::mdError);
  EXPECT_EQ(amounts.FieldByName(u"Amount").AsFloat(), 3.5);
  amounts.Cancel();
  FGrid->SetDataSource(nullptr);
}

// Marking by walking the dataset: inverting toggles every record's mark, all marks every record, and
// over a data dataset with parameters only the records whose identifier is listed exactly; the
// current record stays. Unmarking listed identifiers shows the unmarking wait window, and an empty
// data dataset lists no identifiers.
TEST_F(MultiGridEditTest, TheWalkInvertsOrMarksEveryRecordOrTheListedIdentifiersAndTheCurrentRecordStays) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  MarkRecords({2, 4});
  FData.SetRecNo(5);
  EXPECT_EQ(FGrid->SelectRowsInCommonDataSet(hsInverse, nullptr), 8);
  FData.SetRecNo(4);
  EXPECT_FALSE(FGrid->SelectedRows()->CurrentRowSelected()) << "a mark toggled off";
  FData.SetRecNo(5);
  EXPECT_EQ(FGrid->SelectRowsInCommonDataSet(hsAll, nullptr), 10);
  EXPECT_EQ(FData.RecNo(), 5);

  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 5; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  rows.Open();
  TDataSource source;
  source.SetDataSet(&rows);
  FGrid->SetDataSource(nullptr);
  FGrid->ClearColums();
  Column(u"ID", 0, 0, 0, 60);
  FGrid->SetDataSource(&source);
  Pump();
  rows.SetRecNo(3);
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"p1")->SetAsString(u"A000000004");
  params.NewFromDataType(core::dtString, u"p2")->SetAsString(u"a000000002");  // not exactly an identifier
  EXPECT_EQ(FGrid->SelectRowsInCommonDataSet(hsAll, &params), 1);
  TStringList ids;
  FGrid->FillStringsFromSelectedRows(&ids);
  ASSERT_EQ(ids.Count(), 1);
  EXPECT_EQ(U8(ids.Strings(0)), "A000000004");
  EXPECT_EQ(rows.RecNo(), 3);

  auto board = vcl::New<TRecordingBoard>();
  const IPtr<core::IQvWaitWinBoard> before = core::WaitWinManager().Board();
  core::WaitWinManager().SetBoard(board.As<core::IQvWaitWinBoard>());
  TScopeExit back([&] { core::WaitWinManager().SetBoard(before); });
  core::TQvParameters unmark;
  unmark.NewFromDataType(core::dtString, u"p1")->SetAsString(u"A000000004");
  EXPECT_EQ(FGrid->UnSelectRows(&unmark), 0);
  EXPECT_NE(std::find(board->Captions.begin(), board->Captions.end(), U8(SUnmarkCaption)), board->Captions.end());

  rows.Close();
  rows.Plans.clear();
  rows.Open();
  Pump();
  ASSERT_EQ(rows.RecordCount(), 0);
  ids.Clear();
  FGrid->FillStringsFromSelectedRows(&ids);
  EXPECT_EQ(ids.Count(), 0) << "no marks and no current item";
  FGrid->SetDataSource(nullptr);
}

// ---- delete and clipboard -------------------------------------------------------------------------

TEST_F(MultiGridEditTest, MassDeleteAsksOnceAndCountsRecordsWhoseBookmarkIsGone) {
  Column(u"N", 0, 0, 0, 60);
  Fill(6);
  Attach();
  MarkRecords({2, 3, 5});
  // Record 3 is deleted behind the grid's back: its mark stays, its bookmark is gone.
  FData.SetRecNo(3);
  FGrid->DataLink()->SetEnabled(false);
  FData.Delete();
  FGrid->DataLink()->SetEnabled(true);
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 3);
  Integer after = 0;
  struct TAfter : TObject {
    Integer* Count;
    void Deleted(TObject*) { ++*Count; }
  } afterDelete;
  afterDelete.Count = &after;
  FGrid->OnAfterDelete = {&afterDelete, &TAfter::Deleted};
  FUi.AnswerNext(core::mrYes);
  Key(VK_DELETE, ssAlt);
  ASSERT_GE(FUi.MessageBoxes().size(), 2u);
  EXPECT_NE(FUi.MessageBoxes()[0].Text.find(u"3"), String::npos) << U8(FUi.MessageBoxes()[0].Text);
  EXPECT_EQ(FUi.MessageBoxes()[0].Buttons, core::mdbYesNo);
  EXPECT_EQ(FUi.MessageBoxes()[0].Default, 2) << "No is the default: Enter alone deletes nothing";
  bool reported = false;
  for (const auto& box : FUi.MessageBoxes()) reported |= box.Text.find(u"Počet smazaných záznamů: 3") != String::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(FData.RecordCount(), 3);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(FGrid->DeleteDlgIdent(), TGUID{}) << "the batch is over";
  // No to the question deletes nothing; in edit state the marked delete ends silently.
  FData.First();
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FUi.AnswerNext(core::mrNo);
  FGrid->DoDelete();
  EXPECT_EQ(FData.RecordCount(), 3);
  FData.Edit();
  const size_t asked = FUi.MessageBoxes().size();
  EXPECT_THROW(FGrid->DoDelete(), EAbort);
  EXPECT_EQ(FUi.MessageBoxes().size(), asked);
  FData.Cancel();
  FGrid->OnAfterDelete = {};
}

TEST_F(MultiGridEditTest, AMarkedRecordThatFailsToDeleteIsReportedAndTheOthersAreStillDeleted) {
  Column(u"N", 0, 0, 0, 60);
  Fill(6);
  Attach();
  MarkRecords({2, 3, 5});
  struct TLock : TObject {
    void Before(TDataSet* ADataSet) {
      if (ADataSet->FieldByName(u"N").AsInteger() == 3) throw Exception(u"Záznam 3 je zamčen.");
    }
  } lock;
  FData.BeforeDelete = {&lock, &TLock::Before};
  TScopeExit unlock([&] { FData.BeforeDelete = {}; });
  FUi.AnswerNext(core::mrYes);
  FGrid->DoDelete();
  EXPECT_EQ(FData.RecordCount(), 4);
  std::string texts;
  for (const auto& box : FUi.MessageBoxes()) texts += U8(box.Text) + "\n";
  // The failure goes into the batch's result window (with the list of errors); the count is told.
  EXPECT_NE(texts.find("Byly vymazány 2 záznamy."), std::string::npos) << texts;
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 1) << "the record kept stays marked";
}

// The rows' own handlers may free them alone (a data module that lets them go) while the grid posts
// a pending edit before a move or a copy, or deletes the marked records through its mark list: the
// grid touches nothing of the rows gone, copies nothing, and goes on over other rows.
TEST_F(MultiGridEditTest, RowsFreedByTheirHandlersWhileTheGridPostsOrDeletesAreNotTouched) {
  enum TAfter { Post, Delete, Cancel };
  const struct {
    const char* What;
    TAfter After;  // the handler that frees the rows
    std::function<void()> Act;
  } cases[] = {
      {"a move down", Post, [&] { Key(VK_DOWN); }},
      {"a copy", Post, [&] { Key(u'C', ssCtrl); }},
      {"a check of the marks", Post, [&] { FGrid->SelectedRows()->Refresh(); }},
      {"the mark list's delete", Delete, [&] { FGrid->SelectedRows()->Delete(); }},
      {"Escape", Cancel, [&] { Key(VK_ESCAPE); }},
      {"a marking move", Post, [&] { Key(VK_DOWN, ssShift); }},
      {"marking all", Post, [&] { Key(u'A', ssCtrl); }},
  };
  Column(u"N", 0, 0, 0, 60);
  Fill(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TDataSource source;
    cmpl::TRxMemoryData* rows = ShowOwnMarkedRows(4, source);
    Clipboard()->SetAsText(u"before");
    struct TLetGo : TObject {
      void Run(TDataSet* ADataSet) { ADataSet->Free(); }
    } letGo;
    if (c.After == Delete) {
      rows->AfterDelete = {&letGo, &TLetGo::Run};
    } else {
      rows->Edit();
      rows->FieldByName(u"N").SetAsInteger(10);
      (c.After == Post ? rows->AfterPost : rows->AfterCancel) = {&letGo, &TLetGo::Run};
    }
    c.Act();
    Pump();
    EXPECT_EQ(source.DataSet(), nullptr) << "the rows went";
    EXPECT_EQ(U8(Clipboard()->AsText()), "before") << "nothing is copied";
    GoesOnOverTheFixturesRecords();
  }
}

// A dataset handler of a mass delete may free or close the rows themselves (a data module that lets
// them go): the batch ends there and counts only the records actually deleted; the grid stays usable.
TEST_F(MultiGridEditTest, AMassDeleteEndsWhenAHandlerFreesOrClosesTheRows) {
  const struct {
    const char* What;
    bool Free;      // else closed
    bool OnScroll;  // else after a delete
  } cases[] = {
      {"freed after the first delete", true, false},
      {"closed after the first delete", false, false},
      {"freed as the second record is reached", true, true},
  };
  Column(u"N", 0, 0, 0, 60);
  Fill(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FGrid->SetOptions(FGrid->Options() | goAllowDelete);
    TDataSource source;
    cmpl::TRxMemoryData* rows = ShowOwnMarkedRows(5, source);
    ASSERT_EQ(FGrid->SelectedRows()->Count(), 5);
    struct TLetGo : TObject {
      bool Free = false;
      int Steps = 0, Last = 1;
      void Run(TDataSet* ADataSet) {
        if (++Steps != Last) return;
        if (Free) ADataSet->Free();
        else ADataSet->Close();
      }
    } letGo;
    letGo.Free = c.Free;
    letGo.Last = c.OnScroll ? 2 : 1;
    (c.OnScroll ? rows->AfterScroll : rows->AfterDelete) = {&letGo, &TLetGo::Run};
    const size_t before = FUi.MessageBoxes().size();
    FUi.AnswerNext(core::mrYes);
    FGrid->DoDelete();
    std::string texts;
    for (size_t i = before; i < FUi.MessageBoxes().size(); ++i) texts += U8(FUi.MessageBoxes()[i].Text) + "\n";
    EXPECT_NE(texts.find("Počet smazaných záznamů: 1"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("Počet smazaných záznamů: 5"), std::string::npos) << texts;
    GoesOnOverTheFixturesRecords();
    if (!c.Free) delete rows;
  }
}

// The form may be closed for good while a row's question of a mass delete is still open (a timer,
// another window): the batch ends with that row, which is kept, and nothing of the freed grid or its
// batch is touched.
TEST_F(MultiGridEditTest, AFormClosedWhileARowsQuestionIsOpenEndsTheMassDelete) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 3; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  TDataSource source;
  ShowMarkable(rows, source);
  for (Integer i = 0; i < 3; ++i) rows.Row(i).DeleteMsg = u"Doklad je zaúčtován.", rows.Row(i).DeleteOk = false;
  FGrid->SelectAll();
  mvtest::TFormCloser closer(&FOrm);
  FUi.AnswerNext(core::mrYes);  // the batch
  {
    gridtest::TBatchAnswers forms({{mrYes, false}, {mrYes, false}, {mrYes, false}});
    forms.WhenAnswered = [&] { closer.Close(); };
    FGrid->DoDelete();
    Pump();
    EXPECT_EQ(forms.Questions.size(), 1u);
  }
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
  EXPECT_EQ(rows.RecordCount(), 3) << "the row asked about is kept";
}

TEST_F(MultiGridEditTest, CancelInARowsQuestionEndsTheMassDeleteAfterThatRowAndASingleDeleteAsksForItsRecord) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 3; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  rows.Open();
  for (Integer i = 0; i < 3; ++i) rows.Row(i).DeleteMsg = u"Doklad je zaúčtován.", rows.Row(i).DeleteOk = false;
  TDataSource source;
  source.SetDataSet(&rows);
  Column(u"ID", 0, 0, 0, 60);
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FGrid->SetDataSource(&source);
  Pump();
  FGrid->SelectAll();
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 3);
  FUi.AnswerNext(core::mrYes);  // the batch
  {
    gridtest::TBatchAnswers forms({{mrYes, false},      // the first row: delete it anyway
                                   {mrCancel, true}});  // the second: keep it and stop
    FGrid->DoDelete();
    EXPECT_EQ(forms.Pending(), 0u);
    ASSERT_EQ(forms.Questions.size(), 2u) << "the third row is not asked for";
    EXPECT_EQ(U8(forms.Questions[0]), "Doklad je zaúčtován.\r\nChcete záznam přesto smazat?");
  }
  bool reported = false;
  for (const auto& box : FUi.MessageBoxes()) reported |= box.Text.find(u"Počet smazaných záznamů: 1") != String::npos;
  EXPECT_TRUE(reported) << "the row deleted before the stop is counted";
  EXPECT_EQ(rows.RecordCount(), 2);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 2) << "the rows kept stay marked";
  EXPECT_EQ(FGrid->DeleteDlgIdent(), TGUID{});

  // Without marks the current record is asked for and deleted.
  FGrid->UnselectAll();
  for (Integer i = 0; i < rows.Collection()->GetCount(); ++i) rows.Row(i).DeleteMsg.clear(), rows.Row(i).DeleteOk = true;
  rows.Last();
  const size_t asked = FUi.MessageBoxes().size();
  FUi.AnswerNext(core::mrYes);
  FGrid->DoDelete();
  ASSERT_EQ(FUi.MessageBoxes().size(), asked + 1);
  EXPECT_EQ(U8(FUi.MessageBoxes().back().Text), "Opravdu chcete vymazat aktuální záznam?");
  EXPECT_EQ(rows.RecordCount(), 1);
  FGrid->SetDataSource(nullptr);
}

// A record the business object refuses to give up is never deleted by a mass delete: it is not asked
// about (only warnings may be confirmed), neither answering "delete anyway" nor a "yes" given for
// all rows on an earlier warning deletes it; its refusal is told as on a single delete.
TEST_F(MultiGridEditTest, AMassDeleteNeverDeletesARecordItsObjectRefuses) {
  struct Case {
    const char* what;
    const char* kinds;  // per row: 'w' a warning, 'r' a refusal, '-' nothing to say
    std::vector<std::pair<Integer, bool>> answers;
    Integer questions, deleted;
    const char* left;  // the IDs kept, joined by " "
  };
  const Case cases[] = {
      {"yes for all on a warning before a refusal", "wr-", {{mrYes, true}}, 1, 2, "A2"},
      {"a refusal alone", "r", {{mrYes, false}}, 0, 0, "A1"},
      {"a refusal between warnings", "wrw", {{mrYes, false}, {mrYes, false}}, 2, 2, "A2"},
  };
  Column(u"ID", 0, 0, 0, 60);
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dynsql_test::TDataRows rows;
    const Integer n = static_cast<Integer>(std::strlen(c.kinds));
    for (Integer i = 1; i <= n; ++i) rows.AddRow(u"A" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
    rows.Open();
    for (Integer i = 0; i < n; ++i) {
      if (c.kinds[i] == '-') continue;
      rows.Row(i).DeleteOk = false;
      rows.Row(i).CanDelete = c.kinds[i] == 'w';
      rows.Row(i).DeleteMsg = c.kinds[i] == 'w' ? u"Doklad je zaúčtován." : u"Doklad je uzavřen.";
    }
    TDataSource source;
    source.SetDataSet(&rows);
    FGrid->SetDataSource(&source);
    Pump();
    FGrid->SelectAll();
    ASSERT_EQ(FGrid->SelectedRows()->Count(), n);
    const size_t boxes = FUi.MessageBoxes().size();
    FUi.AnswerNext(core::mrYes);  // the batch
    {
      gridtest::TBatchAnswers forms(c.answers);
      FGrid->DoDelete();
      EXPECT_EQ(static_cast<Integer>(forms.Questions.size()), c.questions);
      for (const String& q : forms.Questions) EXPECT_EQ(U8(q), "Doklad je zaúčtován.\r\nChcete záznam přesto smazat?");
    }
    std::string left;
    for (Integer i = 0; i < rows.Collection()->GetCount(); ++i)
      left += (i ? " " : "") + U8(rows.Collection()->GetItem(i)->GetID());
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(n - rows.RecordCount(), c.deleted);
    bool told = false;
    for (size_t i = boxes; i < FUi.MessageBoxes().size(); ++i)
      told |= FUi.MessageBoxes()[i].Text == u"Doklad je uzavřen.\r\nZáznam nelze smazat.";
    EXPECT_TRUE(told) << "the refusal is told";
    FGrid->SetDataSource(nullptr);
  }
}

// The rows a mass delete (Alt+Delete) walks may belong to the form: a dataset handler that closes the
// form for good frees them with the grid in the middle of the batch. Nothing of the freed grid or of
// the freed rows is touched afterwards (their controls, their delete question).
TEST_F(MultiGridEditTest, AMassDeleteOverRowsOfTheFormEndsWhenTheFormGoes) {
  TFormFreer closer(&FOrm);
  for (const auto handler : {&TDataSet::AfterDelete, &TDataSet::AfterScroll}) {
    if (!FOrm) MakeForm();
    auto* rows = new dynsql_test::TDataRows(FOrm);
    for (Integer i = 1; i <= 4; ++i) rows->AddRow(u"A" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
    auto* source = new TDataSource(FOrm);
    ShowMarkable(*rows, *source);
    FGrid->SetEditMode(false);
    FGrid->SetFocus();
    Pump();
    FGrid->SelectAll();
    rows->First();
    ASSERT_EQ(FGrid->SelectedRows()->Count(), 4);
    closer.Count = 0;
    FUi.AnswerNext(core::mrYes);
    gridtest::TBatchAnswers forms({});
    rows->*handler = closer.Event();
    Key(VK_DELETE, ssAlt);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(FUi.PendingAnswers(), 0u);
  }
}

// The form may be closed for good while the delete question is open (a timer, another window): the
// answer then deletes nothing, and neither the freed grid nor its marks are touched.
TEST_F(MultiGridEditTest, AFormClosedWhileTheDeleteQuestionIsOpenDeletesNothing) {
  Fill(4);
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "the marked records" : "the current record");
    if (!FOrm) MakeForm();
    Column(u"N", 0, 0, 0, 60);
    Attach();
    FData.SetRecNo(2);
    if (marked) MarkRecords({2, 3});
    mvtest::TFormCloser closer(&FOrm);
    gridtest::TFormClosingUI ui;
    const core::TQvScopedUIBackend installed(&ui);
    ui.Closer = &closer;
    ui.AnswerNext(core::mrYes);
    Key(VK_DELETE, ssAlt);
    FWs.KeyUp(VK_MENU);  // Alt is let go
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(ui.MessageBoxes().size(), 1u) << "the question only";
    EXPECT_EQ(FData.RecordCount(), 4) << "nothing is deleted";
  }
}

// The dataset's own delete question (the application's handler) is the grid's only while a mass
// delete runs: afterwards the application's handler answers again, also after a delete that raised.
TEST_F(MultiGridEditTest, AMassDeleteGivesTheDatasetsOwnDeleteQuestionBack) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 4; ++i) rows.AddRow(u"A" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  TDataSource source;
  ShowMarkable(rows, source);
  for (Integer i = 0; i < 4; ++i) rows.Row(i).DeleteMsg = u"Doklad je zaúčtován.", rows.Row(i).DeleteOk = false;
  int asked = 0;
  dynsql_test::THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)> own{
      [&](dynsql::TQvDataDataSet*, const String&, bool& APerform) {
        ++asked;
        APerform = true;
      }};
  rows.OnValidateDelete = own.Method();
  struct TFailing : TObject {
    bool Fail = false;
    void After(TObject*) {
      if (Fail) throw Exception(u"Po smazání selhalo.");
    }
  } after;
  FGrid->OnAfterDelete = {&after, &TFailing::After};
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the mass delete raises" : "the mass delete ends");
    after.Fail = fail;
    rows.First();
    FGrid->SelectedRows()->SetCurrentRowSelected(true);
    FUi.AnswerNext(core::mrYes);  // the batch
    {
      gridtest::TBatchAnswers forms({{mrYes, false}});
      if (fail) {
        EXPECT_THROW(FGrid->DoDelete(), Exception);
      } else {
        FGrid->DoDelete();
      }
      EXPECT_EQ(forms.Questions.size(), 1u) << "the grid asks while the batch runs";
    }
    EXPECT_EQ(asked, 0);
    after.Fail = false;
    rows.Last();
    rows.Delete();  // a plain delete: the application's handler answers
    EXPECT_EQ(asked, 1);
    asked = 0;
  }
  EXPECT_EQ(rows.RecordCount(), 0);
  FGrid->OnAfterDelete = {};
  FGrid->SetDataSource(nullptr);
}

TEST_F(MultiGridEditTest, CtrlCCopiesTheHeadingAndTheMarkedRowsEachFieldOnce) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Column(u"Name", 1, 0, 0, 100);  // the same field in another layout: exported once
  Fill(4);
  FGrid->SetOptions(FGrid->Options() & ~goAllowEdit);  // the grid's own keys first, no editor
  Attach();
  FData.SetRecNo(2);
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"say \"hi\"");
  FData.Post();
  Clipboard()->SetAsText(u"");
  // Without marks: the heading and the current row.
  Key(u'C', ssCtrl);
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\tName\r\n2\t\"say \"\"hi\"\"\"\r\n");
  MarkRecords({4, 1});
  FData.SetRecNo(3);
  FGrid->SetOptions(FGrid->Options() | goAllowEdit);
  FGrid->SetEditMode(true);
  Pump();
  ASSERT_TRUE(FGrid->EditMode());
  Key(u'C', ssCtrl);  // from the editor too: the rows, not the editor's selection
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\tName\r\n1\t\"name 1\"\r\n4\t\"name 4\"\r\n");
  EXPECT_EQ(FData.RecNo(), 3) << "the current record comes back";
}

TEST_F(MultiGridEditTest, DataDatasetIsMarkedFromItsCollectionAndCopiedInCollectionOrder) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 5; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  rows.Open();
  TDataSource source;
  source.SetDataSet(&rows);
  Column(u"ID", 0, 0, 0, 60);
  Column(u"NAME", 0, 0, 1, 100);
  FGrid->SetOptions(FGrid->Options() | goMultiSelect);
  FGrid->SetDataSource(&source);
  Pump();
  rows.SetRecNo(3);
  Integer scrolled = 0;
  struct TCount : TObject {
    Integer* N;
    void Scrolled(TDataSet*) { ++*N; }
  } count;
  count.N = &scrolled;
  rows.AfterScroll = {&count, &TCount::Scrolled};
  FGrid->SelectAll();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 5);
  EXPECT_EQ(scrolled, 0) << "the items are marked without moving the dataset";
  EXPECT_EQ(rows.RecNo(), 3);
  rows.AfterScroll = {};
  // Marks of records 4 and 2 come back in the collection's order.
  FGrid->UnselectAll();
  for (Integer recNo : {4, 2}) {
    rows.SetRecNo(recNo);
    FGrid->SelectedRows()->SetCurrentRowSelected(true);
  }
  TStringList ids;
  FGrid->FillSortedStringsFromSelectedRows(&ids);
  ASSERT_EQ(ids.Count(), 2);
  EXPECT_EQ(U8(ids.Strings(0)), "A000000002");
  EXPECT_EQ(U8(ids.Strings(1)), "A000000004");
  FGrid->SaveSelectedRowsToClipboard();
  EXPECT_EQ(U8(Clipboard()->AsText()), "ID\tNAME\r\n2\t\"row 2\"\r\n4\t\"row 4\"\r\n");
  FGrid->UnselectAll();
  FGrid->FillSortedStringsFromSelectedRows(&ids);
  ASSERT_EQ(ids.Count(), 1);
  EXPECT_EQ(U8(ids.Strings(0)), "A000000002") << "without marks: the current item, as before the copy";
  FGrid->SetDataSource(nullptr);
}

// Marking by identifiers over a data dataset: the collection's identifiers sorted once, the
// dataset never moved; a dataset that filters through a handler is walked instead, so only the
// records it lets through are marked.
TEST_F(MultiGridEditTest, MarkedItemsAreListedInMarkOrderOrInCollectionOrder) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 5; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  TDataSource source;
  ShowMarkable(rows, source);
  auto ids = [](business::IQvDataItemList* AItems) {
    std::string out;
    for (Integer i = 0; i < AItems->GetCount(); ++i) out += (i ? ";" : "") + U8(AItems->GetItem(i)->GetID());
    return out;
  };
  auto pointers = [](TList& AList) {
    std::string out;
    for (Integer i = 0; i < AList.Count(); ++i)
      out += (i ? ";" : "") + U8(static_cast<business::TQvDataItem*>(AList.Items(i))->GetID());
    return out;
  };
  const auto items = business::CFxDataItemListFactory::New();
  TList list;
  // No marks: the current item, unless the caller asks for marks only.
  rows.SetRecNo(2);
  FGrid->FillListFromSelectedRows(items.get(), true);
  EXPECT_EQ(ids(items.get()), "A000000002");
  FGrid->FillListFromSelectedRows(items.get(), false);
  EXPECT_EQ(ids(items.get()), "");
  FGrid->FillSortedListFromSelectedRows(&list);
  EXPECT_EQ(pointers(list), "A000000002");
  // Marked 4 then 1: mark order, collection order.
  EXPECT_EQ(FGrid->SelectRows(String(u"A000000004")), 1);
  EXPECT_EQ(FGrid->SelectRows(String(u"A000000001")), 2);
  FGrid->FillListFromSelectedRows(&list, true);
  EXPECT_EQ(pointers(list), U8(FGrid->GetSelectedDataItem(0)->GetID()) + ";" + U8(FGrid->GetSelectedDataItem(1)->GetID()));
  FGrid->FillSortedListFromSelectedRows(items.get());
  EXPECT_EQ(ids(items.get()), "A000000001;A000000004");
  FGrid->FillSortedListFromSelectedRows(&list);
  EXPECT_EQ(pointers(list), "A000000001;A000000004");
  EXPECT_THROW(FGrid->FillSortedListFromSelectedRows(static_cast<TList*>(nullptr)), EAssertionFailed);
  FGrid->SetDataSource(nullptr);
}

// A parameter asks for its identifier by its data type: integers and numbers by value (an
// identifier that is no number matches none of them, not even 0), text with letter case ignored.
TEST_F(MultiGridEditTest, TypedParametersFindNumbersByValueAndTextIgnoringCase) {
  dynsql_test::TDataRows rows;
  Integer n = 0;
  for (const char16_t* id : {u"abc", u"007", u"10", u"2,50", u"0"}) {
    ++n;
    rows.AddRow(id, n, u"row " + IntToStr(n), n * 1.5);
  }
  TDataSource source;
  ShowMarkable(rows, source);
  auto marked = [&] {
    TStringList ids;
    FGrid->FillSortedStringsFromSelectedRows(&ids);
    std::string out;
    for (Integer i = 0; FGrid->SelectedRows()->Count() > 0 && i < ids.Count(); ++i) out += (i ? ";" : "") + U8(ids.Strings(i));
    return out;
  };
  struct TCase {
    const char* Name;
    core::TQvDataType Type;
    std::function<void(core::TQvParameter*)> Set;
    const char* Marked;
  };
  const TCase cases[] = {
      {"the integer 7 is \"007\"", core::dtInteger, [](core::TQvParameter* P) { P->SetAsInteger(7); }, "007"},
      {"the integer 0 is \"0\" only", core::dtInteger, [](core::TQvParameter* P) { P->SetAsInteger(0); }, "0"},
      {"the number 2.5 is \"2,50\"", core::dtFloat, [](core::TQvParameter* P) { P->SetAsFloat(2.5); }, "2,50"},
      {"text ignores letter case", core::dtString, [](core::TQvParameter* P) { P->SetAsString(u"ABC"); }, "abc"},
      {"text is not read as a number", core::dtString, [](core::TQvParameter* P) { P->SetAsString(u"7"); }, ""},
      {"a number no identifier has", core::dtInteger, [](core::TQvParameter* P) { P->SetAsInteger(11); }, ""},
  };
  for (const TCase& c : cases) {
    FGrid->UnSelectRows(nullptr);
    core::TQvParameters params;
    c.Set(params.NewFromDataType(c.Type, u"p"));
    FGrid->SelectRows(&params);
    EXPECT_EQ(marked(), c.Marked) << c.Name;
  }
  // Unmarking compares the same way.
  FGrid->SelectRows(static_cast<core::TQvParameters*>(nullptr));
  core::TQvParameters ten;
  ten.NewFromDataType(core::dtSmallint, u"p")->SetAsInteger(10);
  EXPECT_EQ(FGrid->UnSelectRows(&ten), 4);
  EXPECT_EQ(marked(), "abc;007;2,50;0");
  FGrid->SetDataSource(nullptr);
}

// Marking the items of a data dataset counts the marks from the first item on and every hundred
// items; unmarking by identifiers counts down every hundred identifiers found.
TEST_F(MultiGridEditTest, TheWaitWindowCountsTheMarksOfADataDatasetAsTheyChange) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 250; ++i) rows.AddRow(u"R" + IntToStr(1000 + i), i, u"row " + IntToStr(i), i * 1.5);
  TDataSource source;
  ShowMarkable(rows, source);
  for (Integer recNo : {1, 2}) {
    rows.SetRecNo(recNo);
    FGrid->SelectedRows()->SetCurrentRowSelected(true);
  }
  {
    TRecordingBoardInPlace recording;
    EXPECT_EQ(FGrid->SelectRows(static_cast<core::TQvParameters*>(nullptr)), 250);
    EXPECT_EQ(recording.Progress(SMarkProgress), (std::vector<std::string>{"2", "101", "201"}));
  }
  core::TQvParameters first150;
  for (Integer i = 1; i <= 150; ++i)
    first150.NewFromDataType(core::dtString, u"p" + IntToStr(i))->SetAsString(u"R" + IntToStr(1000 + i));
  TRecordingBoardInPlace recording;
  EXPECT_EQ(FGrid->UnSelectRows(&first150), 100);
  EXPECT_EQ(recording.Progress(SUnmarkProgress), (std::vector<std::string>{"249", "149"}));
  FGrid->SetDataSource(nullptr);
}

TEST_F(MultiGridEditTest, DataDatasetIsMarkedAndUnmarkedByIdentifiersThroughItsCollection) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 6; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  TDataSource source;
  ShowMarkable(rows, source);
  rows.SetRecNo(3);
  Integer scrolled = 0;
  dynsql_test::THandler<void(TDataSet*)> onScroll{[&](TDataSet*) { ++scrolled; }};
  rows.AfterScroll = onScroll.Method();
  auto join = [](const TStringList& AList) {
    std::string out;
    for (Integer i = 0; i < AList.Count(); ++i) out += (i ? ";" : "") + U8(AList.Strings(i));
    return out;
  };
  auto marked = [&] {
    TStringList ids;
    FGrid->FillSortedStringsFromSelectedRows(&ids);
    return FGrid->SelectedRows()->Count() == 0 ? std::string("-") : join(ids);
  };
  auto params = [](std::initializer_list<const char16_t*> AIDs) {
    auto p = std::make_unique<core::TQvParameters>();
    Integer n = 0;
    for (const char16_t* id : AIDs) p->NewFromDataType(core::dtString, u"p" + IntToStr(++n))->SetAsString(id);
    return p;
  };
  struct TCase {
    const char* Name;
    std::function<Integer()> Run;
    Integer Answer;
    const char* Marked;
  };
  const TCase cases[] = {
      {"listed IDs, letter case ignored, unknown passed over",
       [&] { return FGrid->SelectRows(String(u"a000000002;A000000005;NOPE")); }, 2, "A000000002;A000000005"},
      {"an empty piece ends the list", [&] { return FGrid->SelectRows(String(u"A000000001;;A000000003")); }, 3,
       "A000000001;A000000002;A000000005"},
      {"a blank text marks nothing and answers the marks", [&] { return FGrid->SelectRows(String(u"  ")); }, 3,
       "A000000001;A000000002;A000000005"},
      {"so does an empty text", [&] { return FGrid->SelectRows(String()); }, 3, "A000000001;A000000002;A000000005"},
      {"an empty parameter list marks nothing", [&] { return FGrid->SelectRows(params({}).get()); }, 0,
       "A000000001;A000000002;A000000005"},
      {"unmarking listed IDs answers the marks left", [&] { return FGrid->UnSelectRows(params({u"A000000002", u"X"}).get()); },
       2, "A000000001;A000000005"},
      {"inverting marks the others", [&] { FGrid->InvertSelectedRows(); return FGrid->SelectedRows()->Count(); }, 4,
       "A000000002;A000000003;A000000004;A000000006"},
      {"null marks every item", [&] { return FGrid->SelectRows(static_cast<core::TQvParameters*>(nullptr)); }, 6,
       "A000000001;A000000002;A000000003;A000000004;A000000005;A000000006"},
      {"unmarking with null answers 0", [&] { return FGrid->UnSelectRows(nullptr); }, 0, "-"},
      {"parameters mark their IDs", [&] { return FGrid->SelectRows(params({u"A000000006", u"A000000004"}).get()); }, 2,
       "A000000004;A000000006"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Run(), c.Answer) << c.Name;
    EXPECT_EQ(marked(), c.Marked) << c.Name;
  }
  EXPECT_EQ(scrolled, 0) << "the collection's items are marked without moving the dataset";
  EXPECT_EQ(rows.RecNo(), 3);
  rows.AfterScroll = {};

  // The marks read back as items and identifiers in mark order.
  ASSERT_NE(FGrid->GetSelectedDataItem(0), nullptr);
  ASSERT_NE(FGrid->GetSelectedDataItem(1), nullptr);
  std::set<std::string> items{U8(FGrid->GetSelectedDataItem(0)->GetID()), U8(FGrid->GetSelectedDataItem(1)->GetID())};
  EXPECT_EQ(items, (std::set<std::string>{"A000000004", "A000000006"}));
  EXPECT_EQ(FGrid->GetSelectedDataItem(2), nullptr);
  EXPECT_EQ(FGrid->FillListFromSelectedRows(true).size(), 2u);
  EXPECT_THROW(FGrid->FillListFromSelectedRows(static_cast<TStrings*>(nullptr), true), EAssertionFailed);
  TStringList ids;
  FGrid->UnselectAll();
  FGrid->FillStringsFromSelectedRows(&ids);
  EXPECT_EQ(join(ids), "A000000003") << "without marks: the current item";
  FGrid->FillListFromSelectedRows(&ids, false);
  EXPECT_EQ(ids.Count(), 0);

  // Filtered through a handler: only the odd records exist, the dataset is walked.
  dynsql_test::THandler<void(TDataSet*, bool&)> odd{[](TDataSet* ADs, bool& AAccept) {
    AAccept = ADs->FieldByName(u"ID").AsInteger() % 2 == 1;
  }};
  rows.OnFilterRecord = odd.Method();
  rows.SetFiltered(true);
  rows.First();
  rows.Next();
  EXPECT_EQ(FGrid->SelectRows(String(u"A000000002;A000000003")), 1);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 1);
  FGrid->UnselectAll();
  EXPECT_EQ(FGrid->SelectRows(String(u"a000000003;A000000005;a000000002")), 2)
      << "letter case ignored on the walk as in the collection";
  EXPECT_EQ(marked(), "A000000003;A000000005");
  FGrid->SelectAll();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 3) << "every record the filter lets through";
  EXPECT_EQ(U8(rows.FieldByName(u"ID").AsString()), "3") << "the walk comes back to the current record";
  rows.OnFilterRecord = {};
  FGrid->SetDataSource(nullptr);
}

// Starting an edit runs the dataset's BeforeEdit and AfterEdit, which may close the form for good
// (a record that may not be changed here ends the dialog): the key, click or paste that started it
// touches nothing of the freed grid, editor or column afterwards.
TEST_F(MultiGridEditTest, AnEditStartedFromTheCellWhoseHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  struct TAsk : TObject {
    void Allow(TQvMultiGridCustomColumn*, bool&) {}
  } ask;
  TQvMultiGridColumn* name = nullptr;
  struct TCase {
    const char* What;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"a letter typed", [&] { Type(u"x"); }},
      {"Backspace", [&] { Type(u"\b"); }},
      {"Delete", [&] { Key(VK_DELETE); }},
      {"a paste", [&] { FGrid->InplaceEdit()->Perform(WM_PASTE, 0, 0); }},
      {"a pick-list item taken with Enter",
       [&] {
         DropDownList();
         Key(VK_DOWN);
         Key(VK_RETURN);
       }},
      {"a pick-list item clicked",
       [&] {
         DropDownList();
         FWs.Click(FGrid->InplaceEdit()->PickListBox()->Handle(), {5, 3});
       }},
      {"the ellipsis action (Ctrl+Enter) of a column that asks whether it is allowed",
       [&] {
         name->SetButtonStyle(cbsEllipsis);
         FGrid->SetEditMode(false);
         FGrid->SetEditMode(true);
         FGrid->SetSelectedColumn(name);
         Pump();
         Key(VK_RETURN, ssCtrl);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    name = EditPickListCell();
    ASSERT_EQ(U8(Cell()), "Name");
    TFormFreer closer(&FOrm);
    name->OnAllowUserAction = {&ask, &TAsk::Allow};
    FData.BeforeEdit = closer.Event();
    c.Act();
    Pump();
    FData.BeforeEdit = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    FData.Cancel();
  }
}

// A move of the record runs the dataset's scroll handlers (and, past the end, those of a new record),
// which may close the form for good (a chosen record ends the dialog): the Tab that wraps to another
// record, the arrow and page keys, Ctrl+End and a click on another row touch nothing of the freed
// grid or editor afterwards.
TEST_F(MultiGridEditTest, AMoveWhoseDatasetHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  TFormFreer closer(&FOrm);
  const TDataSetNotifyEvent close = closer.Event();
  struct TCase {
    const char* What;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"Tab past the last cell (AfterScroll)",
       [&] {
         Key(VK_TAB);
         FData.AfterScroll = close;
         Key(VK_TAB);
       }},
      {"Shift+Tab before the first cell (BeforeScroll)",
       [&] {
         Key(VK_DOWN);
         FData.BeforeScroll = close;
         Key(VK_TAB, ssShift);
       }},
      {"a typed text, then Tab past the last cell (BeforeScroll)",
       [&] {
         Key(VK_TAB);
         Type(u"x");
         FData.BeforeScroll = close;
         Key(VK_TAB);
       }},
      {"Down (AfterScroll)",
       [&] {
         FData.AfterScroll = close;
         Key(VK_DOWN);
       }},
      {"Page Down (AfterScroll)",
       [&] {
         FData.AfterScroll = close;
         Key(VK_NEXT);
       }},
      {"Ctrl+End (AfterScroll)",
       [&] {
         FData.AfterScroll = close;
         Key(VK_END, ssCtrl);
       }},
      {"Down past the end appends (AfterInsert)",
       [&] {
         FGrid->SetOptions(FGrid->Options() | goAllowAppend);
         Key(VK_END, ssCtrl);
         FData.AfterInsert = close;
         Key(VK_DOWN);
       }},
      {"a click on another row (AfterScroll)",
       [&] {
         FData.AfterScroll = close;
         const TRect r = FGrid->RowRect(FGrid->VisualRow(1));
         FWs.Click(FGrid->Handle(), {r.Left + 110, r.Top + 5});
       }},
      {"the scroll bar's thumb dropped on a record (AfterScroll)",
       [&] {
         FData.AfterScroll = close;
         SendMessage(FGrid->Handle(), WM_VSCROLL, static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, 2)), 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowNumbersAndNamesAgain(3);
    FGrid->SetEditMode(true);
    Pump();
    closer.Count = 0;
    c.Act();
    Pump();
    FData.AfterScroll = {};
    FData.BeforeScroll = {};
    FData.AfterInsert = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
  }
}

// The marking keys move the dataset and walk it (Shift+Down marks a range record by record, Ctrl+A
// and the host's marking walk go through every record of a dataset that is not a data dataset): a
// scroll handler that closes the form for good ends the step or is not run by the walk, which comes
// back to where it started; nothing of the freed grid is touched afterwards.
TEST_F(MultiGridEditTest, AMarkingStepWhoseDatasetHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  TFormFreer closer(&FOrm);
  struct TCase {
    const char* What;
    std::function<void()> Act;
    bool Before;
    int Closed;
  };
  const auto key = [&](Word AKey, TShiftState AShift) { return [this, AKey, AShift] { Key(AKey, AShift); }; };
  const TCase cases[] = {
      {"Shift+Down (AfterScroll)", key(VK_DOWN, ssShift), false, 1},
      {"Shift+Down (BeforeScroll)", key(VK_DOWN, ssShift), true, 1},
      {"Ctrl+Shift+Down (AfterScroll)", key(VK_DOWN, ssShift | ssCtrl), false, 1},
      {"Insert (AfterScroll)", key(VK_INSERT, 0), false, 1},
      {"Shift+Page Down (AfterScroll)", key(VK_NEXT, ssShift), false, 1},
      {"Ctrl+Shift+Page Down (AfterScroll)", key(VK_NEXT, ssShift | ssCtrl), false, 1},
      {"Ctrl+A (BeforeScroll)", key(u'A', ssCtrl), true, 0},
      {"Ctrl+Insert (AfterScroll)", key(VK_INSERT, ssCtrl), false, 0},
      {"the host's inverting walk (BeforeScroll)", [&] { FGrid->SelectRowsInCommonDataSet(hsInverse, nullptr); }, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowNumbersAndNamesAgain(3);
    FGrid->SetOptions(FGrid->Options() | goMultiSelect);
    Pump();
    closer.Count = 0;
    (c.Before ? FData.BeforeScroll : FData.AfterScroll) = closer.Event();
    c.Act();
    Pump();
    FData.AfterScroll = {};
    FData.BeforeScroll = {};
    EXPECT_EQ(closer.Count, c.Closed);
    if (c.Closed == 0) {
      ASSERT_NE(FOrm, nullptr);
      EXPECT_EQ(FGrid->SelectedRows()->Count(), 3) << "every record marked";
      EXPECT_EQ(FData.RecNo(), 1) << "back where the walk started";
    } else {
      EXPECT_EQ(FOrm, nullptr);
    }
  }
}

// A column hears every change of its record (a move): its OnDataChangeEvent, and the grid's
// read-only question asked then, may close the form for good (a value chosen ends the dialog); the
// columns, their links, the grid and its editor are touched no more.
TEST_F(MultiGridEditTest, AColumnHandlerOfAChangedRecordThatFreesTheFormLeavesTheFreedColumnsUntouched) {
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
    void Column(TQvMultiGridCustomColumn*) { Close(); }
    void ReadOnly(TQvMultiGridCustomColumn*, bool&) { Close(); }
  } closer;
  closer.Form = &FOrm;
  struct TCase {
    const char* What;
    std::function<void(TQvMultiGridColumn*)> Arm;
    bool EditMode;
    bool Typed;
  };
  const auto onDataChange = [&](TQvMultiGridColumn* AC) { AC->OnDataChangeEvent = {&closer, &TCloser::Column}; };
  const TCase cases[] = {
      {"OnDataChangeEvent, Down while browsing", onDataChange, false, false},
      {"OnDataChangeEvent, Down while editing", onDataChange, true, false},
      {"OnDataChangeEvent, a typed text written with Enter", onDataChange, true, true},
      {"the grid's OnGetColumnReadOnly, Down while browsing",
       [&](TQvMultiGridColumn*) { FGrid->OnGetColumnReadOnly = {&closer, &TCloser::ReadOnly}; }, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowThreeAgain(c.EditMode);
    closer.Count = 0;
    c.Arm(static_cast<TQvMultiGridColumn*>(FGrid->SelectedColumn() ? FGrid->SelectedColumn() : FGrid->Columns(0)));
    if (c.Typed) {
      Type(u"7");
      Key(VK_RETURN);
    } else {
      Key(VK_DOWN);
    }
    Pump();
    EXPECT_GE(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// A column's OnRefreshColumnText runs before the editor reads the cell's text, whenever the editor
// comes over a cell of that column (the editor opened, the cursor moved to another cell or record);
// the handler may close the form for good (the cell's text asked of a dialog that ends): the step
// touches nothing of the freed grid, columns or editor afterwards.
TEST_F(MultiGridEditTest, ARefreshOfTheEditorsTextThatFreesTheFormLeavesTheFreedGridUntouched) {
  mvtest::TFormCloser closer(&FOrm);
  auto clickRow = [&](Integer ARow, Integer AX) {
    const TRect r = FGrid->RowRect(FGrid->VisualRow(ARow));
    FWs.Click(FGrid->Handle(), {r.Left + AX, r.Top + 5});
  };
  struct TCase {
    const char* What;
    bool EditMode;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"a letter typed on the browsing grid", false, [&] { Type(u"x"); }},
      {"F2 opening the editor", false, [&] { Key(VK_F2); }},
      {"Tab to the next cell", true, [&] { Key(VK_TAB); }},
      {"Down to the next record", true, [&] { Key(VK_DOWN); }},
      {"a click on another row", true, [&] { clickRow(1, 110); }},
      {"the host switching edit mode on", false, [&] { FGrid->SetEditMode(true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowThreeAgain(c.EditMode);
    closer.Count = 0;
    for (Integer i = 0; i < FGrid->ColumnCount(); ++i)
      FGrid->Columns(i)->OnRefreshColumnText = {&closer, &mvtest::TFormCloser::Close};
    c.Act();
    Pump();
    EXPECT_GE(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
  }
}

// The typed text is written into the field when the cell is left, and the field's OnChange may close
// the form for good (a value chosen ends the dialog): Enter, Tab, Down, a click on another cell or
// row, a pick-list choice, F2 and leaving the grid touch nothing of the freed grid or editor afterwards;
// nor do the host's calls that leave the cell (a column taken away or moved, the grid made read-only,
// another field focused), also while a highlighted pick-list item is handed over as the cell is left.
TEST_F(MultiGridEditTest, AWrittenTextWhoseFieldHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  TFormFreer closer(&FOrm);
  auto nColumn = [&] {
    for (Integer i = 0; i < FGrid->ColumnCount(); ++i)
      if (FGrid->Columns(i)->FieldName() == u"N") return FGrid->Columns(i);
    return static_cast<TQvMultiGridCustomColumn*>(nullptr);
  };
  auto clickRow = [&](Integer ARow, Integer AX) {
    const TRect r = FGrid->RowRect(FGrid->VisualRow(ARow));
    FWs.Click(FGrid->Handle(), {r.Left + AX, r.Top + 5});
  };
  struct TCase {
    const char* What;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"Enter", [&] { Key(VK_RETURN); }},
      {"Enter on the text deleted again (the key writes no blank text, its character does)",
       [&] {
         Type(u"\b\b\b");
         Key(VK_RETURN);
         Type(u"\r");
       }},
      {"Tab", [&] { Key(VK_TAB); }},
      {"Down", [&] { Key(VK_DOWN); }},
      {"F2", [&] { Key(VK_F2); }},
      {"a click on another cell of the row", [&] { clickRow(0, 10); }},
      {"a click on another row", [&] { clickRow(1, 110); }},
      {"leaving the grid", [&] { OtherControl()->SetFocus(); }},
      {"a pick-list item taken with Enter",
       [&] {
         DropDownList();
         Key(VK_DOWN);
         Key(VK_RETURN);
       }},
      {"another column taken away by the host", [&] { nColumn()->Free(); }},
      {"another column moved by the host", [&] { nColumn()->SetOrder(5); }},
      {"the grid made read-only by the host", [&] { FGrid->SetReadOnly(true); }},
      {"the host focusing another field", [&] { FData.FieldByName(u"N").FocusControl(); }},
      {"a pick-list item highlighted as the host takes another column away",
       [&] {
         DropDownList();
         Key(VK_DOWN);
         nColumn()->Free();
       }},
      {"Ctrl+Space showing one line", [&] { Key(VK_SPACE, ssCtrl); }},
      {"the host showing one line", [&] { FGrid->SetVisibleLine(0); }},
      {"the host resyncing the dataset", [&] { FData.Resync({}); }},
      {"the host refreshing the dataset", [&] { FData.Refresh(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    EditPickListCell();
    ASSERT_EQ(U8(Cell()), "Name");
    closer.Count = 0;
    if (std::string(c.What).rfind("a pick-list", 0) != 0) Type(u"alf");
    FData.FieldByName(u"Name").OnChange = closer.FieldEvent();
    c.Act();
    Pump();
    FData.FieldByName(u"Name").OnChange = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
  }
}

// The column's OnChangeEvent runs on every change of the editor's text and may close the form for
// good (a code typed whole chooses the record): the key touches nothing of the freed editor afterwards.
TEST_F(MultiGridEditTest, AColumnChangeHandlerThatFreesTheFormLeavesTheFreedEditorUntouched) {
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Run(TQvMultiGridCustomColumn*) {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
  } closer;
  closer.Form = &FOrm;
  for (const char16_t* typed : {u"x", u"\b"}) {
    SCOPED_TRACE(U8(typed));
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    TQvMultiGridColumn* name = EditPickListCell();
    name->SetKind(ckText);
    closer.Count = 0;
    name->OnChangeEvent = {&closer, &TCloser::Run};
    Type(typed);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
  }
}


// Ctrl+C while a new record is being typed posts it before the marked rows are copied: the grid
// stays on the new record (the copy's first move posted it, and the grid came back to the last row
// copied instead).
TEST_F(MultiGridEditTest, CtrlCWhileARecordIsInsertedPostsItFirstAndStaysOnIt) {
  ShowNumbersAndNamesAgain(4);
  FGrid->SetOptions(FGrid->Options() | goAllowInsert);
  MarkRecords({2, 3});
  FData.First();
  Key(VK_INSERT, ssAlt);
  ASSERT_EQ(FData.State(), dsInsert);
  Key(VK_TAB);
  Type(u"nový");
  Key(u'C', ssCtrl);
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\tName\r\n2\t\"name 2\"\r\n3\t\"name 3\"\r\n");
  EXPECT_EQ(FData.State(), dsBrowse);
  EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "nový") << "the grid stays on the new record";
  EXPECT_EQ(FData.RecordCount(), 5);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 2);
}

// A dataset handler may close the form for good while a command of the grid works on the current
// or the marked records (the record deleted or reached ends the dialog): Alt+Delete, Ctrl+C and
// Ctrl+F touch nothing of the freed grid afterwards, a mass delete deletes no further record and
// the copy copies nothing.
// The editor moved over the same cell (the window resized, the gap or a column's width changed)
// keeps the text typed into it and not yet written; Enter then writes that text.
TEST_F(MultiGridEditTest, ATextTypedIntoACellStaysWhenTheEditorIsMovedOverIt) {
  struct TCase {
    const char* What;
    std::function<void()> Move;
  };
  const TCase cases[] = {
      {"the window resized", [&] { FOrm->SetBounds(100, 100, 600, 420); }},
      {"the gap widened", [&] { FGrid->SetGapSize(20); }},
      {"another column widened", [&] { FGrid->Columns(0)->SetWidth(80); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowNumbersAndNamesAgain(3);
    FGrid->SetAlign(alClient);
    FGrid->SetEditMode(true);
    Pump();
    Key(VK_TAB);
    ASSERT_EQ(U8(Cell()), "Name");
    FGrid->InplaceEdit()->SelectAll();
    Type(u"zz");
    c.Move();
    Pump();
    EXPECT_EQ(U8(EditorText()), "zz");
    Key(VK_RETURN);
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "zz");
    if (FData.State() != dsBrowse) FData.Cancel();
    std::exchange(FOrm, nullptr)->Free();
  }
}

// A field's text handler may close the form for good while Ctrl+C copies the current or the marked
// records, or while the editor takes the text of the cell a move brought it to: the copy or the move
// ends there, nothing is copied, and no freed column, editor or grid is touched.
TEST_F(MultiGridEditTest, AFieldTextHandlerThatClosesTheFormWhileTheGridCopiesOrMovesTouchesNothingFreed) {
  mvtest::TTextCloser text;
  const struct {
    const char* What;
    bool EditMode, Marked;
    Word Key;
    TShiftState Shift;
  } cases[] = {
      {"Ctrl+C of the current record", false, false, u'C', ssCtrl},
      {"Ctrl+C of the marked records", false, true, u'C', ssCtrl},
      {"Ctrl+C of the marked records in edit mode", true, true, u'C', ssCtrl},
      {"Down in edit mode", true, false, VK_DOWN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ShowNumbersAndNamesAgain(4);
    if (!c.EditMode) FGrid->SetOptions(FGrid->Options() & ~(goAllowEdit | goAlwaysShowEditor));
    FGrid->SetEditMode(c.EditMode);
    FGrid->SetFocus();
    if (c.Marked) MarkRecords({2, 3});
    FData.First();
    Pump();
    mvtest::TFormCloser closer(&FOrm);
    Clipboard()->SetAsText(u"before");
    text.Closer = &closer;
    FData.FieldByName(u"N").OnGetText = {&text, &mvtest::TTextCloser::Get};
    Key(c.Key, c.Shift);
    FData.FieldByName(u"N").OnGetText = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(U8(Clipboard()->AsText()), "before");
  }
}

TEST_F(MultiGridEditTest, ACommandWhoseDatasetHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  griddialogtest::TRegisteredFindDialog registered;
  TFormFreer closer(&FOrm);
  enum TOn { OnDelete, OnScroll, OnPost, OnCancel };
  struct TCase {
    const char* What;
    TOn On;
    bool Marked;
    Integer Deleted;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"Alt+Delete of the current record, AfterDelete", OnDelete, false, 1, [&] { Key(VK_DELETE, ssAlt); }},
      {"Alt+Delete of marked records, AfterDelete", OnDelete, true, 1, [&] { Key(VK_DELETE, ssAlt); }},
      {"Alt+Delete of marked records, AfterScroll", OnScroll, true, 0, [&] { Key(VK_DELETE, ssAlt); }},
      {"Ctrl+C of marked records, AfterScroll", OnScroll, true, 0, [&] { Key(u'C', ssCtrl); }},
      {"Ctrl+F over a typed text, AfterPost", OnPost, false, 0,
       [&] {
         FGrid->SetEditMode(true);
         Pump();
         Key(VK_TAB);
         Type(u"hledaný");
         Key(u'F', ssCtrl);
       }},
      {"Escape leaving a new record, AfterCancel", OnCancel, false, 0,
       [&] {
         // Only the Escape's cancel: the insert cancels the edit the editor began, too.
         const TDataSetNotifyEvent handler = std::exchange(FData.AfterCancel, {});
         FGrid->SetOptions(FGrid->Options() | goAllowInsert);
         FGrid->SetEditMode(true);
         Pump();
         Key(VK_INSERT, ssAlt);
         ASSERT_EQ(FData.State(), dsInsert);
         FData.AfterCancel = handler;
         Key(VK_ESCAPE);
       }},
      {"the host deleting the marked records, AfterDelete", OnDelete, true, 1,
       [&] { FGrid->SelectedRows()->Delete(); }},
      {"the host deleting the marked records, AfterScroll", OnScroll, true, 0,
       [&] { FGrid->SelectedRows()->Delete(); }},
      {"the host refreshing the marks over an edited record, AfterPost", OnPost, true, 0,
       [&] {
         FData.Edit();
         FData.FieldByName(u"Name").SetAsString(u"changed");
         FGrid->SelectedRows()->Refresh();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowNumbersAndNamesAgain(4);
    FGrid->SetOptions(FGrid->Options() | goAllowDelete);
    if (c.Marked) MarkRecords({2, 3});
    FData.First();
    closer.Count = 0;
    if (std::string(c.What).rfind("Alt+Delete", 0) == 0) FUi.AnswerNext(core::mrYes);
    Clipboard()->SetAsText(u"before");
    TDataSetNotifyEvent& event = c.On == OnDelete   ? FData.AfterDelete
                                 : c.On == OnScroll ? FData.AfterScroll
                                 : c.On == OnCancel ? FData.AfterCancel
                                                    : FData.AfterPost;
    event = closer.Event();
    c.Act();
    Pump();
    event = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(FData.RecordCount(), 4 - c.Deleted);
    EXPECT_EQ(U8(Clipboard()->AsText()), "before");
    EXPECT_EQ(FUi.PendingAnswers(), 0u);
  }
}



// ---- handlers that make the columns anew ---------------------------------------------------------------

/// A host that makes the grid's columns anew (N and Name, on the form) from its handlers, and notes
/// the cell changes it is told ("old>new", "-" for none).
struct TColumnsAnew : TObject {
  TQvMultiGrid* Grid = nullptr;
  TComponent* Owner = nullptr;
  int Rebuilds = 0;
  String Told;
  /// Frees every column and makes N and Name again; answers the new Name.
  TQvMultiGridCustomColumn* Rebuild() {
    ++Rebuilds;
    Grid->ClearColums();
    TQvMultiGridCustomColumn* name = nullptr;
    for (const char16_t* field : {u"N", u"Name"}) {
      auto* c = new TQvMultiGridColumn(Owner);
      c->SetFieldName(field);
      c->SetOrder(name ? 1 : 0);
      c->SetWidth(name ? 100 : 60);
      c->SetParentComponent(Grid);
      name = c;
    }
    return name;
  }
  void ScrollOnce(TDataSet*) {
    if (Rebuilds == 0) Rebuild();
  }
  void Note(TQvMultiGridCustomColumn* AOld, TQvMultiGridCustomColumn* ANew) {
    Told += (AOld ? AOld->FieldName() : String(u"-")) + u">" + (ANew ? ANew->FieldName() : String(u"-")) + u";";
  }
  void RebuildOnChange(TQvMultiGridCustomColumn*, TQvMultiGridCustomColumn*) { Rebuild(); }
  void ChooseNewName(TObject*, TQvMultiGridCustomColumn*& AColumn) { AColumn = Rebuild(); }
  /// OnLayoutIndexNeeded: layout 0; makes the columns anew once when Armed.
  bool Armed = false;
  void LayoutOnceArmed(TObject*, Integer& ALayout) {
    ALayout = 0;
    if (std::exchange(Armed, false)) Rebuild();
  }
  void FreeItself(TQvMultiGridCustomColumn* AColumn) {
    if (Rebuilds++ == 0) AColumn->Free();
  }
};

// The host may make the grid's columns anew from the handlers that run while the cell cursor moves:
// the record's AfterScroll when Tab wraps or a click moves to another record, OnCellChange when code
// sets the cell, OnSelectFirstColumn when a record is inserted. The cursor goes to a column of the
// new set, the column left is told as none, and no freed column is touched.
TEST_F(MultiGridEditTest, ColumnsMadeAnewByAHandlerWhileTheCellCursorMovesAreNeverTouchedFreed) {
  enum TStep { TabWraps, ClickOnAnotherRecord, CodeSetsTheCell, AltInsert };
  struct TCase {
    const char* Name;
    TStep Step;
    Integer RecNo;
    const char* Cell;
    const char* Told;
  };
  const TCase cases[] = {
      {"Tab past the last cell, AfterScroll makes the columns", TabWraps, 2, "N", "->N;"},
      {"a click on another record's Name, AfterScroll makes the columns", ClickOnAnotherRecord, 2, "Name", "->Name;"},
      {"SelectedColumn set, OnCellChange makes the columns", CodeSetsTheCell, 1, "N", ""},
      {"Alt+Insert, OnSelectFirstColumn makes the columns and names the new Name", AltInsert, 1, "Name", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    Column(u"N", 0, 0, 0, 60);
    TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
    Fill(3);
    FGrid->SetOptions(FGrid->Options() | goAllowInsert);
    Attach();
    FGrid->SetEditMode(true);
    Pump();
    TColumnsAnew host;
    host.Grid = FGrid;
    host.Owner = FOrm;
    switch (c.Step) {
      case TabWraps:
        Key(VK_TAB);
        ASSERT_EQ(U8(Cell()), "Name");
        FGrid->OnCellChange = {&host, &TColumnsAnew::Note};
        FData.AfterScroll = {&host, &TColumnsAnew::ScrollOnce};
        Key(VK_TAB);
        break;
      case ClickOnAnotherRecord: {
        FGrid->OnCellChange = {&host, &TColumnsAnew::Note};
        FData.AfterScroll = {&host, &TColumnsAnew::ScrollOnce};
        const TRect r = FGrid->RowRect(FGrid->VisualRow(1));
        FWs.Click(FGrid->Handle(), {r.Left + 110, r.Top + 5});
        Pump();
        break;
      }
      case CodeSetsTheCell:
        FGrid->OnCellChange = {&host, &TColumnsAnew::RebuildOnChange};
        FGrid->SetSelectedColumn(name);
        Pump();
        break;
      case AltInsert:
        FGrid->OnSelectFirstColumn = {&host, &TColumnsAnew::ChooseNewName};
        FGrid->SetFocus();
        Key(VK_INSERT, ssAlt);
        break;
    }
    FData.AfterScroll = {};
    FGrid->OnCellChange = {};
    FGrid->OnSelectFirstColumn = {};
    EXPECT_GE(host.Rebuilds, 1);
    EXPECT_EQ(U8(host.Told), c.Told);
    EXPECT_EQ(FData.RecNo(), c.RecNo);
    EXPECT_EQ(U8(Cell()), c.Cell);
    EXPECT_TRUE(EditorOverCell(FGrid->SelectedColumn())) << "the editor stands over the new column's cell";
    FreeForm();
  }
}

// OnLayoutIndexNeeded may make the columns anew when it is asked for the layout of the record being
// edited: a column hearing that its record changes asks it, and is freed by the answer. Nothing of
// the freed columns is touched, and the grid goes on with the new ones.
TEST_F(MultiGridEditTest, ALayoutHandlerThatMakesTheColumnsAnewAsTheRecordChangesLeavesTheFreedColumnsUntouched) {
  TColumnsAnew host;
  ShowThreeAgain(true);
  host.Grid = FGrid;
  host.Owner = FOrm;
  FGrid->OnLayoutIndexNeeded = {&host, &TColumnsAnew::LayoutOnceArmed};
  const TRect r = FGrid->RowRect(FGrid->VisualRow(1));
  FWs.Click(FGrid->Handle(), {r.Left + 110, r.Top + 5});
  Pump();
  ASSERT_EQ(U8(Cell()), "Name");
  host.Armed = true;
  Type(u"x");  // the record goes into its edit state: every column hears it
  EXPECT_EQ(host.Rebuilds, 1);
  EXPECT_EQ(FGrid->ColumnCount(), 2);
  EXPECT_EQ(U8(Cell()), "N") << "the cursor on the first cell of the new columns, the key typed into it";
  Key(VK_ESCAPE);  // the text changed: the editor keeps the key, and its character brings the value back
  Type(u"\x1b");
  EXPECT_EQ(U8(EditorText()), "2");
  Key(VK_TAB);
  Key(VK_TAB);
  EXPECT_EQ(FData.RecNo(), 3);
  FGrid->OnLayoutIndexNeeded = {};
  if (FData.State() != dsBrowse) FData.Cancel();
}

// OnSelectFirstColumn runs when a record is inserted or appended from the keys; a handler that closes
// the form for good ends the step, and nothing of the freed grid is touched.
TEST_F(MultiGridEditTest, AFirstColumnHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Run(TObject*, TQvMultiGridCustomColumn*&) {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
  };
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "Down on the last record appends" : "Alt+Insert inserts");
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    Fill(3);
    FGrid->SetOptions(FGrid->Options() | goAllowInsert | goAllowAppend);
    Attach();
    TCloser closer;
    closer.Form = &FOrm;
    FGrid->OnSelectFirstColumn = {&closer, &TCloser::Run};
    if (append) {
      Key(VK_END, ssCtrl);  // from the editor: End alone stays in it
      Key(VK_DOWN);
    } else {
      Key(VK_INSERT, ssAlt);
    }
    EXPECT_GE(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
  }
}

// A column's OnChangeEvent, run as the user types into its cell, may free the column (the host makes
// its columns anew): what was typed belongs to no column then, and the grid goes on with the columns
// left, the freed one untouched.
TEST_F(MultiGridEditTest, AColumnWhoseChangeEventFreesItTakesNoMoreOfTheTypingAndTheGridGoesOn) {
  for (const TQvGridColumtKind kind : {ckText, ckLookup}) {
    SCOPED_TRACE(kind == ckText ? "a text column" : "a lookup column");
    if (!FOrm) MakeForm();
    FData.Close();
    FData.Open();
    TQvMultiGridColumn* name = EditPickListCell();
    name->SetKind(kind);
    ASSERT_EQ(U8(Cell()), "Name");
    TColumnsAnew host;
    name->OnChangeEvent = {&host, &TColumnsAnew::FreeItself};
    Type(u"a");
    EXPECT_EQ(host.Rebuilds, 1);
    EXPECT_EQ(U8(Cell()), "N");
    EXPECT_EQ(FGrid->ColumnCount(), 1);
    Key(VK_TAB);
    EXPECT_EQ(FData.RecNo(), 2) << "Tab goes on to the next record's N";
    EXPECT_EQ(U8(Cell()), "N");
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 2") << "the records keep their names";
    FreeForm();
  }
}

// The dataset's AfterScroll runs at every marked record Ctrl+C goes to; a handler that changes the
// marks does not change what is copied: the records marked when the copy started.
TEST_F(MultiGridEditTest, CtrlCCopiesTheRecordsMarkedWhenItStartsWhateverTheScrollHandlerMarks) {
  struct TUnmarker : TObject {
    TQvMultiGrid* Grid = nullptr;
    int Count = 0;
    void Scroll(TDataSet*) {
      if (++Count == 1) Grid->UnselectAll();
    }
  } unmarker;
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(5);
  FGrid->SetOptions(FGrid->Options() & ~goAllowEdit);
  Attach();
  MarkRecords({2, 4});
  FData.SetRecNo(3);
  unmarker.Grid = FGrid;
  FData.AfterScroll = {&unmarker, &TUnmarker::Scroll};
  Clipboard()->SetAsText(u"");
  Key(u'C', ssCtrl);
  FData.AfterScroll = {};
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\tName\r\n2\t\"name 2\"\r\n4\t\"name 4\"\r\n");
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0) << "the handler's unmarking stands";
  EXPECT_EQ(FData.RecNo(), 3);
}

// The moves of Ctrl+C over the marked records may ask OnLayoutIndexNeeded again, and a handler may make
// the columns anew there: the copy keeps its heading, and a column gone meanwhile gives empty cells.
TEST_F(MultiGridEditTest, CtrlCWhoseLayoutHandlerMakesTheColumnsAnewLeavesTheColumnsGoneEmpty) {
  TColumnsAnew host;
  ShowNumbersAndNamesAgain(5);
  host.Grid = FGrid;
  host.Owner = FOrm;
  MarkRecords({2, 4});
  FData.SetRecNo(3);
  FGrid->OnLayoutIndexNeeded = {&host, &TColumnsAnew::LayoutOnceArmed};
  Pump();
  host.Armed = true;
  Clipboard()->SetAsText(u"");
  Key(u'C', ssCtrl);
  FGrid->OnLayoutIndexNeeded = {};
  EXPECT_EQ(host.Rebuilds, 1);
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\tName\r\n\r\n\r\n") << "the columns went before the first record was read";
  EXPECT_EQ(FData.RecNo(), 3);
}

// Inserting or appending from the keys first posts the text typed into the cell; the posted record's
// AfterPost may close the data (the host is done with it). The insert then has no records to go
// into: none is started, and the grid stands over the closed data, still usable.
TEST_F(MultiGridEditTest, AnInsertWhosePostClosesTheDataStartsNoRecordInTheClosedData) {
  struct TDataCloser : TObject {
    int Count = 0;
    void Run(TDataSet* ADataSet) {
      ++Count;
      ADataSet->Close();
    }
  };
  for (const TShiftState shift : {TShiftState(ssAlt), TShiftState(ssAlt | ssCtrl)}) {
    SCOPED_TRACE(shift == ssAlt ? "Alt+Insert inserts" : "Ctrl+Alt+Insert appends");
    ShowThreeAgain(true);
    FGrid->SetOptions(FGrid->Options() | goAllowInsert | goAllowAppend);
    Type(u"9");
    TDataCloser closer;
    FData.AfterPost = {&closer, &TDataCloser::Run};
    Key(VK_INSERT, shift);
    FData.AfterPost = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_FALSE(FData.Active());
    EXPECT_FALSE(FGrid->EditMode());
    FGrid->Repaint();
    FData.Open();
    Fill(3);
    GoesOnOverTheFixturesRecords();
    FreeForm();
  }
}

// The batch's result and then the count of the deleted records are shown after a mass delete: a
// form closed for good while either is open ends the delete there, touching nothing of the freed
// grid, and its after-delete event is not told.
TEST_F(MultiGridEditTest, AFormClosedWhileTheMassDeletesResultIsShownTouchesNothingFreed) {
  struct TAfter : TObject {
    int Count = 0;
    void Deleted(TObject*) { ++Count; }
  };
  for (const size_t shownBefore : {1u, 2u}) {
    SCOPED_TRACE(shownBefore == 1 ? "the result" : "the count");
    ShowNumbersAndNamesAgain(4);
    MarkRecords({2, 3});
    TAfter after;
    FGrid->OnAfterDelete = {&after, &TAfter::Deleted};
    mvtest::TFormCloser closer(&FOrm);
    gridtest::TFormClosingUI ui;
    const core::TQvScopedUIBackend installed(&ui);
    ui.Closer = &closer;
    ui.Skip = shownBefore;  // the question comes first
    ui.AnswerNext(core::mrYes);
    Key(VK_DELETE, ssAlt);
    FWs.KeyUp(VK_MENU);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(ui.MessageBoxes().size(), shownBefore + 1);
    EXPECT_EQ(FData.RecordCount(), 2) << "the marked records are deleted";
    EXPECT_EQ(after.Count, 0);
  }
}

/// A handler that frees the rows its pointer holds, once (a dialog done with its own query), and
/// counts the calls.
struct TRowsFreer : TObject {
  TDataSet** Rows = nullptr;
  int Count = 0;
  void Run(TDataSet*) {
    ++Count;
    if (*Rows) std::exchange(*Rows, nullptr)->Free();
  }
  void SetText(TField*, const String&) { Run(nullptr); }
};

// Text typed into the last cell of a record, and a step to the next record (Tab, or Down): the
// handlers of the post and of the scroll may free the rows the grid shows. The step ends there, and
// the grid goes on over other rows given to it.
TEST_F(MultiGridEditTest, RowsFreedByAHandlerWhileTheCursorStepsToTheNextRecordAreNotTouched) {
  struct TCase {
    const char* What;
    Word Key;
    std::function<void(TDataSet&, TRowsFreer&)> Arm;
  };
  const TCase cases[] = {
      {"Tab, after the post", VK_TAB, [](TDataSet& ARows, TRowsFreer& AFreer) { ARows.AfterPost = {&AFreer, &TRowsFreer::Run}; }},
      {"Tab, before the post", VK_TAB, [](TDataSet& ARows, TRowsFreer& AFreer) { ARows.BeforePost = {&AFreer, &TRowsFreer::Run}; }},
      {"Tab, after the scroll", VK_TAB, [](TDataSet& ARows, TRowsFreer& AFreer) { ARows.AfterScroll = {&AFreer, &TRowsFreer::Run}; }},
      {"Tab, the field's text", VK_TAB,
       [](TDataSet& ARows, TRowsFreer& AFreer) { ARows.FieldByName(u"Name").OnSetText = {&AFreer, &TRowsFreer::SetText}; }},
      {"Down, after the post", VK_DOWN, [](TDataSet& ARows, TRowsFreer& AFreer) { ARows.AfterPost = {&AFreer, &TRowsFreer::Run}; }},
      {"Down, after the scroll", VK_DOWN, [](TDataSet& ARows, TRowsFreer& AFreer) { ARows.AfterScroll = {&AFreer, &TRowsFreer::Run}; }},
  };
  Fill(3);
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    if (!FOrm) MakeForm();
    auto* own = new cmpl::TRxMemoryData(nullptr);
    own->FieldDefs().Add(u"N", ftInteger);
    own->FieldDefs().Add(u"Name", ftString, 20);
    own->Open();
    for (Integer i = 1; i <= 3; ++i) own->AppendRecord({Variant(i), Variant(String(u"row"))});
    own->First();
    TDataSource source;
    source.SetDataSet(own);
    Column(u"N", 0, 0, 0, 60);
    Column(u"Name", 0, 0, 1, 100);
    EditThrough(source);
    Key(VK_TAB);
    ASSERT_EQ(U8(Cell()), "Name");
    Type(u"xyz");
    TDataSet* rows = own;
    TRowsFreer freer;
    freer.Rows = &rows;
    k.Arm(*own, freer);
    Key(k.Key);
    EXPECT_EQ(freer.Count, 1);
    EXPECT_EQ(rows, nullptr) << "the rows are gone";
    FGrid->Repaint();
    GoesOnOverTheFixturesRecords();
    FreeForm();
  }
}

}  // namespace multigrid_test
