// The multi-grid on the headless window system over an in-memory dataset: layouts and their
// geometry, the column-width text, moving (appending and cancelling an empty new record), the
// scroll bar of sequenced and not sequenced datasets, the key table, marking (ranges, toggles, all,
// Ctrl+click), column sizing with the mouse, header hints, the row colours, and painting.
#include "businessui/QvMultiGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MultiGridTestSupport.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "core/HeadlessUI.h"
#include "dynsql/DataRows.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Clipbrd.h"
#include "ui/HeadlessWindows.h"
#include "ui/Themes.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace multigrid_test {

std::string U8(const String& s) { return StringToUtf8(s); }

/// A grid 400 x 300 on a shown form over a table of "N" (integer) and "Name" records.
class MultiGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Data.FieldDefs().Add(u"N", ftInteger);
    Data.FieldDefs().Add(u"Name", ftString, 20);
    Data.FieldDefs().Add(u"Kind", ftString, 1);
    Data.Open();
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 520, 420);
    Grid = new TQvMultiGrid(Form);
    Grid->SetBounds(0, 0, 400, 300);
    Grid->SetParent(Form);
    Form->Show();
  }
  void TearDown() override {
    Form->Free();
    Pump();
  }
  void Pump() { Application()->ProcessMessages(); }
  void Fill(Integer ACount) {
    Data.DisableControls();
    for (Integer i = 1; i <= ACount; ++i)
      Data.AppendRecord({Variant(i), Variant(u"name " + Utf8ToString(std::to_string(i))), Variant(String(u"T"))});
    Data.First();
    Data.EnableControls();
  }
  TQvMultiGridColumn* Column(const char16_t* AField, Integer ALayout, Integer ALine, Integer AOrder, Integer AWidth,
                             bool AElastic = false) {
    auto* c = new TQvMultiGridColumn(Form);
    c->SetName(String(u"col") + AField + Utf8ToString(std::to_string(ALayout * 100 + ALine * 10 + AOrder)));
    c->SetFieldName(AField);
    c->SetCaption(AField);
    c->SetLayout(ALayout);
    c->SetLine(ALine);
    c->SetOrder(AOrder);
    c->SetWidth(AWidth);
    c->SetElastic(AElastic);
    c->SetParentComponent(Grid);
    return c;
  }
  void Attach() {
    Grid->SetDataSource(&Source);
    Pump();
    Grid->SetFocus();
    Pump();
  }
  void Key(Word AKey, TShiftState AShift = 0) {
    WS.PressKey(AKey, AShift);
    Pump();
  }

  THeadlessWindowSystem WS;
  TScopedWindowSystem Installed{&WS};
  cmpl::TRxMemoryData Data;
  TDataSource Source;
  TForm* Form = nullptr;
  TQvMultiGrid* Grid = nullptr;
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
    Grid->ClearColums();
    Grid->SetOptions(t.RowLines ? Grid->Options() | goRowLines : Grid->Options() & ~goRowLines);
    Grid->BeginLayout();
    Column(u"N", 0, 0, 0, 50)->SetHeight(t.H1);
    Column(u"Name", 0, 1, 0, 50)->SetHeight(t.H2);
    Column(u"N", 1, 0, 0, 50)->SetHeight(10);  // a lower layout does not count
    Grid->EndLayout();
    EXPECT_EQ(Grid->RowHeight(), t.Expected);
  }
  // Never less than the default row height (a column is never lower than the font's text).
  Grid->ClearColums();
  Column(u"N", 0, 0, 0, 50)->SetHeight(8);
  EXPECT_EQ(Grid->RowHeight(), TQvMultiGrid::DefaultRowHeight());
}

TEST_F(MultiGridTest, LayoutListHoldsLayoutZeroAndEveryLayoutUpToTheLastUsed) {
  Column(u"N", 2, 0, 0, 50);
  Column(u"Name", 4, 0, 0, 50);
  ASSERT_EQ(Grid->LayoutCount(), 5);
  EXPECT_TRUE(Grid->Layouts(0)->empty());
  EXPECT_TRUE(Grid->Layouts(1)->empty());
  EXPECT_EQ(Grid->Layouts(2)->size(), 1u);
  EXPECT_TRUE(Grid->Layouts(3)->empty());
  EXPECT_EQ(Grid->Layouts(5), nullptr);
}

TEST_F(MultiGridTest, ElasticColumnTakesTheRestOfItsLineButNeverLessThanThreePixels) {
  Grid->SetOptions(Grid->Options() | goColLines | goGap);
  Grid->BeginLayout();
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 100);
  TQvMultiGridColumn* e = Column(u"Name", 0, 0, 1, 10, true);
  TQvMultiGridColumn* second = Column(u"Kind", 0, 0, 2, 40, true);
  Grid->EndLayout();
  EXPECT_TRUE(e->Elastic());
  EXPECT_FALSE(second->Elastic()) << "only the first elastic column of a line stays elastic";
  // RowWidth minus the others (each with its line pixel) minus the gap.
  const Integer expected = Grid->RowWidth() - (100 + 1) - (40 + 1) - 1 - Grid->GapSize();
  EXPECT_EQ(e->Width(), expected);
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(e->Left(), 101);
  EXPECT_EQ(second->Left(), 101 + expected + 1);
  a->SetWidth(1000);  // nothing is left for the elastic column
  EXPECT_EQ(e->Width(), 3);
}

TEST_F(MultiGridTest, SecondLineStartsBelowTheFirstLineAndItsPixel) {
  Grid->BeginLayout();
  Column(u"N", 0, 0, 0, 60)->SetHeight(30);
  TQvMultiGridColumn* below = Column(u"Name", 0, 1, 0, 60);
  Grid->EndLayout();
  EXPECT_EQ(below->Top(), 31);
  EXPECT_EQ(below->Left(), 0);
}

TEST_F(MultiGridTest, BeginAndEndLayoutRebuildOnceForTwoHundredColumns) {
  const Integer before = Grid->LayoutRebuildCount();
  Grid->BeginLayout();
  for (Integer i = 0; i < 200; ++i) Column(u"N", i % 3, i % 2, i, 20);
  Grid->EndLayout();
  EXPECT_EQ(Grid->LayoutRebuildCount() - before, 1);
  EXPECT_EQ(Grid->ColumnCount(), 200);
  // The columns are in (layout, line, order) order.
  for (Integer i = 1; i < Grid->ColumnCount(); ++i)
    EXPECT_LE(CompareColumns(Grid->Columns(i - 1), Grid->Columns(i)), 0);
}

TEST_F(MultiGridTest, ColumnWidthTextRoundTripsAndRestoresNamesIgnoringCase) {
  Grid->BeginLayout();
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 70);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 90);
  Column(u"Kind", 0, 0, 2, 10, true);  // elastic columns are not listed
  Grid->EndLayout();
  Grid->Loaded();
  const String text = Grid->DefaultSetting();
  EXPECT_EQ(U8(text), U8(a->Name() + u"=70;" + b->Name() + u"=90;"));
  a->SetWidth(15);
  b->SetWidth(16);
  Grid->RestoreFromDefaultSetting();
  EXPECT_EQ(a->Width(), 70);
  EXPECT_EQ(b->Width(), 90);
  Grid->RestoreColumnWidths(UpperCase(a->Name()) + u"=33;;=5;");
  EXPECT_EQ(a->Width(), 33);
  EXPECT_EQ(Grid->ColumnByName(UpperCase(a->Name())), nullptr) << "ColumnByName is case-sensitive";
  EXPECT_EQ(Grid->ColumnByName(a->Name()), a);
  EXPECT_THROW(Grid->RestoreColumnWidths(a->Name() + u"=wide;"), EConvertError);
}

TEST_F(MultiGridTest, VisibleLineHidesTheOtherLinesAndMinusOneBringsThemBack) {
  Grid->BeginLayout();
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* second = Column(u"Name", 0, 1, 0, 60);
  Grid->EndLayout();
  Grid->SetVisibleLine(1);
  EXPECT_EQ(Grid->ColumnCount(), 1);
  EXPECT_EQ(Grid->Columns(0)->FieldName(), u"Name");
  Grid->SetVisibleLine(-1);
  EXPECT_EQ(Grid->ColumnCount(), 2);
  Grid->SetVisibleLine(5);
  EXPECT_EQ(Grid->ColumnCount(), 0);
  Grid->SetVisibleLine(-1);
  EXPECT_EQ(Grid->ColumnCount(), 2);
  // A hidden column freed by its owner is forgotten by the grid (the form frees the other one).
  Grid->SetVisibleLine(0);
  delete second;
  Grid->SetVisibleLine(-1);
  EXPECT_EQ(Grid->ColumnCount(), 1);
  Grid->SetVisibleLine(0);
}

TEST_F(MultiGridTest, LineMenuListsEveryLineAndTheWholeRow) {
  Grid->BeginLayout();
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 1, 2, 0, 60);
  Grid->EndLayout();
  TPopupMenu* menu = Grid->FillLinePopup();
  ASSERT_EQ(menu->Items()->Count(), 4);
  EXPECT_EQ(U8(menu->Items()->Items(0)->Caption()), "1. část řádku");
  EXPECT_EQ(U8(menu->Items()->Items(2)->Caption()), "3. část řádku");
  EXPECT_EQ(U8(menu->Items()->Items(3)->Caption()), "Celý řádek");
  EXPECT_TRUE(menu->Items()->Items(3)->Checked());
  menu->Items()->Items(2)->Click();
  EXPECT_EQ(Grid->VisibleLine(), 2);
  EXPECT_EQ(Grid->ColumnCount(), 1);
  menu = Grid->FillLinePopup();
  EXPECT_TRUE(menu->Items()->Items(2)->Checked());
  menu->Items()->Items(3)->Click();
  EXPECT_EQ(Grid->VisibleLine(), -1);
  EXPECT_EQ(Grid->ColumnCount(), 2);
}

TEST_F(MultiGridTest, RelocateColumnsKeepsTheWidthForThreeOrLess) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 60);
  Grid->RelocateColumns({a}, 1, 4, 3, true, false);
  EXPECT_EQ(a->Line(), 1);
  EXPECT_EQ(a->Order(), 4);
  EXPECT_EQ(a->Width(), 60);
  Grid->RelocateColumns({a}, 1, 4, 4, false, false);
  EXPECT_EQ(a->Width(), 4);
}

TEST_F(MultiGridTest, ColumnOfAnotherParentIsRefused) {
  auto* c = new TQvMultiGridColumn(Form);
  EXPECT_THROW(c->SetParentComponent(Form), core::QvError);
  EXPECT_EQ(c->Grid(), nullptr);
}

// ---- moving ---------------------------------------------------------------------------------------

TEST_F(MultiGridTest, NextOnTheLastRecordAppendsAndPreviousCancelsTheEmptyNewRecord) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  Key(VK_END);
  EXPECT_EQ(Data.RecNo(), 3);
  Key(VK_DOWN);
  EXPECT_EQ(Data.State(), dsInsert) << "moving past the last record appends";
  EXPECT_TRUE(Grid->EditMode());
  Key(VK_DOWN);
  EXPECT_EQ(Data.State(), dsInsert) << "a second step on the empty new record keeps it";
  EXPECT_EQ(Data.RecordCount(), 3);
  Key(VK_UP);
  EXPECT_EQ(Data.State(), dsBrowse) << "going back drops the empty new record";
  EXPECT_EQ(Data.RecordCount(), 3);
}

TEST_F(MultiGridTest, AppendingIsNotOfferedWhenTheOptionIsOff) {
  Column(u"N", 0, 0, 0, 60);
  Fill(2);
  Attach();
  Grid->SetOptions(Grid->Options() & ~goAllowAppend);
  Key(VK_END);
  Key(VK_DOWN);
  EXPECT_EQ(Data.State(), dsBrowse);
  EXPECT_EQ(Data.RecNo(), 2);
}

TEST_F(MultiGridTest, ClickOnARowMakesItsRecordCurrent) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  const TRect r = Grid->RowRect(Grid->VisualRow(4));
  WS.Click(Grid->Handle(), {r.Left + 30, r.Top + 5});
  Pump();
  EXPECT_EQ(Data.RecNo(), 5);
  EXPECT_EQ(Grid->RowIndex(), 4);
}

// ---- the scroll bar -------------------------------------------------------------------------------

TEST_F(MultiGridTest, ScrollBarOfASequencedDatasetCountsRecords) {
  Column(u"N", 0, 0, 0, 60);
  struct TCase {
    Integer Records, MoveTo;
  };
  for (const TCase t : {TCase{50, 20}, TCase{1, 1}, TCase{0, 0}}) {
    SCOPED_TRACE(t.Records);
    Grid->SetDataSource(nullptr);
    Data.Close();
    Data.Open();
    Fill(t.Records);
    if (t.MoveTo > 0) Data.SetRecNo(t.MoveTo);
    Attach();
    TScrollInfo info;
    ASSERT_TRUE(GetScrollInfo(Grid->Handle(), SB_VERT, info));
    const Integer rows = Grid->RowCount();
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
  Data.OnFilterRecord = {&all, &TAll::Filter};
  Data.SetFiltered(true);
  ASSERT_FALSE(Data.IsSequenced());
  Attach();
  auto pos = [&] {
    TScrollInfo info;
    GetScrollInfo(Grid->Handle(), SB_VERT, info);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 4);
    return info.nPos;
  };
  EXPECT_EQ(pos(), 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(pos(), 2);
  Key(VK_END);
  EXPECT_EQ(pos(), 4);
  Grid->SetDataSource(nullptr);
  Data.SetFiltered(false);
  Data.OnFilterRecord = {};
}

TEST_F(MultiGridTest, ThumbPositionOfASequencedDatasetGoesToThatRecord) {
  Column(u"N", 0, 0, 0, 60);
  Fill(100);
  Attach();
  TMessage m{WM_VSCROLL, static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, 40)), 0, 0};
  Grid->WndProc(m);
  EXPECT_EQ(Data.RecNo(), 40);
  m.WParam = static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, 500));
  Grid->WndProc(m);
  EXPECT_EQ(Data.RecNo(), 100);
  m.WParam = static_cast<WPARAM>(MakeLParam(SB_THUMBPOSITION, 1));
  Grid->WndProc(m);
  EXPECT_EQ(Data.RecNo(), 1);
}

// ---- keys and marking -----------------------------------------------------------------------------

TEST_F(MultiGridTest, KeyTableMovesAndMarks) {
  Column(u"N", 0, 0, 0, 60);
  Fill(100);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  struct TCase {
    Word Key;
    TShiftState Shift;
    Integer RecNo;  // after the key
    Integer Marks;  // after the key
  };
  const Integer page = Grid->DataLink()->BufferCount();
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
    EXPECT_EQ(Data.RecNo(), t.RecNo);
    EXPECT_EQ(Grid->SelectedRows()->Count(), t.Marks);
  }
}

TEST_F(MultiGridTest, ShiftDownThreeTimesMarksFourRecordsAndShiftUpUnmarksTheLast) {
  Column(u"N", 0, 0, 0, 60);
  Fill(20);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  Data.SetRecNo(5);
  Grid->ResetSelectionAnchor();
  for (int i = 0; i < 3; ++i) Key(VK_DOWN, ssShift);
  ASSERT_EQ(Grid->SelectedRows()->Count(), 4);
  for (Integer recNo = 5; recNo <= 8; ++recNo) {
    Data.SetRecNo(recNo);
    EXPECT_TRUE(Grid->SelectedRows()->CurrentRowSelected()) << recNo;
  }
  Data.SetRecNo(8);
  Key(VK_UP, ssShift);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 3);
  Data.SetRecNo(8);
  EXPECT_FALSE(Grid->SelectedRows()->CurrentRowSelected());
}

TEST_F(MultiGridTest, CtrlClickTogglesTheClickedRecordsMark) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  auto ctrlClick = [&](Integer ARow) {
    const TRect r = Grid->RowRect(Grid->VisualRow(ARow));
    WS.MouseMove(Grid->Handle(), {r.Left + 30, r.Top + 5}, ssCtrl);
    WS.MouseDown(Grid->Handle(), {r.Left + 30, r.Top + 5}, mbLeft, ssCtrl);
    WS.MouseUp(Grid->Handle(), {r.Left + 30, r.Top + 5}, mbLeft, ssCtrl);
    Pump();
  };
  ctrlClick(2);
  ctrlClick(5);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 2);
  EXPECT_TRUE(Grid->IsRowSelected(2));
  EXPECT_TRUE(Grid->IsRowSelected(5));
  EXPECT_FALSE(Grid->IsRowSelected(3));
  ctrlClick(2);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
}

TEST_F(MultiGridTest, InvertMarksTheOthersAndMarksClearWhenTheDatasetCloses) {
  Column(u"N", 0, 0, 0, 60);
  Fill(5);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  Data.SetRecNo(2);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Data.SetRecNo(4);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Grid->InvertSelectedRows();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 3);
  Data.SetRecNo(2);
  EXPECT_FALSE(Grid->SelectedRows()->CurrentRowSelected());
  EXPECT_EQ(Data.RecNo(), 2);
  Data.Close();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_THROW(Grid->SelectedRows()->CurrentRowSelected(), core::QvError);
}

TEST_F(MultiGridTest, UnbalancedEndOfMarkingChangesIsAnAssertionFailure) {
  EXPECT_THROW(Grid->EndSelectedRowsChange(), EAssertionFailed);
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
  Grid->SetInfoGridPanel(&panel);
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  EXPECT_TRUE(panel.MultiSelect);
  Key(VK_DOWN, ssShift);
  Key(VK_DOWN, ssShift);
  EXPECT_EQ(panel.All, 30);
  EXPECT_EQ(panel.Actual, 3);
  EXPECT_EQ(panel.Selected, 3);
  Grid->SetInfoGridPanel(nullptr);
}

// ---- the bookmark list ----------------------------------------------------------------------------

TEST_F(MultiGridTest, BookmarkListKeepsSortedUniqueMarksAndAnswersFindWithTheInsertionPoint) {
  Column(u"N", 0, 0, 0, 60);
  Fill(10);
  Attach();
  std::vector<TBookmark> marks;
  for (Data.First(); !Data.Eof(); Data.Next()) marks.push_back(Data.GetBookmark());
  TQvMultiGridBookmarkList& list = *Grid->SelectedRows();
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
  Data.SetRecNo(3);
  TQvMultiGridBookmarkList& list = *Grid->SelectedRows();
  list.AddItem(Data.GetBookmark());
  Data.SetRecNo(3);
  TBookmark probe = Data.GetBookmark();
  EXPECT_GE(list.IndexOf(probe), 0);
  // The same buffer, reused for another record: the answer must be that record's.
  Data.SetRecNo(7);
  const TBookmark other = Data.GetBookmark();
  ASSERT_EQ(other.size(), probe.size());
  std::copy(other.begin(), other.end(), probe.begin());
  EXPECT_EQ(list.IndexOf(probe), -1);
}

TEST_F(MultiGridTest, RefreshDropsTheMarksOfDeletedRecords) {
  Column(u"N", 0, 0, 0, 60);
  Fill(6);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  Data.SetRecNo(2);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Data.SetRecNo(5);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Data.Delete();
  EXPECT_TRUE(Grid->SelectedRows()->Refresh());
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
  EXPECT_FALSE(Grid->SelectedRows()->Refresh());
}

// ---- active rows ----------------------------------------------------------------------------------

TEST_F(MultiGridTest, ActiveRowsScrollKeepTheirRowObjectsAndCountCutsThemBack) {
  TQvActiveRows rows(Grid);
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
  Grid->OnLayoutIndexNeeded = {&failing, &TFailing::Layout};
  Attach();
  EXPECT_NO_THROW({
    Grid->Invalidate();
    Pump();
  });
  EXPECT_EQ(Grid->ActiveRows()->Rows(0).Layout(), 0);
  Grid->ActiveRows()->Rows(1).SetDirty(true);  // asked again, not from the cache
  Integer layout = -1;
  EXPECT_NO_THROW(layout = Grid->ActiveRows()->Rows(1).Layout());
  EXPECT_EQ(layout, 0);
  EXPECT_EQ(Data.RecNo(), 1) << "the active record is restored";
  Grid->OnLayoutIndexNeeded = {};
}

// ---- sizing and hints -----------------------------------------------------------------------------

TEST_F(MultiGridTest, DraggingAHeaderBorderSizesTheColumnAndNeverBelowThreePixels) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  Column(u"Name", 0, 0, 1, 60, true);
  Fill(3);
  Attach();
  const TRect header = Grid->CellAreaRect(0);
  const Integer border = header.Left + a->Left() + a->Width();
  EXPECT_TRUE(Grid->ColumnSizingHitTest(border, header.Top + 5, false));
  EXPECT_FALSE(Grid->ColumnSizingHitTest(border - 10, header.Top + 5, false));
  WS.MouseMove(Grid->Handle(), {border, header.Top + 5});
  WS.MouseDown(Grid->Handle(), {border, header.Top + 5});
  WS.MouseMove(Grid->Handle(), {border + 25, header.Top + 5}, ssLeft);
  WS.MouseUp(Grid->Handle(), {border + 25, header.Top + 5});
  Pump();
  EXPECT_EQ(a->Width(), 105);
  EXPECT_EQ(Grid->GridState(), gsNormal);
  Grid->ResizeColumn(a, 2, false);
  EXPECT_EQ(a->Width(), 105) << "3 pixels at least";
  Grid->ResizeColumn(a, 3, false);
  EXPECT_EQ(a->Width(), 3);
}

TEST_F(MultiGridTest, HeaderHintIsTheColumnsHintOrItsCaption) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 80);
  TQvMultiGridColumn* b = Column(u"Name", 0, 0, 1, 80);
  b->SetHint(u"Jméno příjemce");
  Fill(3);
  Attach();
  const TRect header = Grid->CellAreaRect(0);
  auto hintAt = [&](Integer X) {
    TMessage m{WM_MOUSEMOVE, 0, MakeLParam(X, header.Top + 4), 0};
    Grid->WndProc(m);
    return U8(Grid->Hint());
  };
  EXPECT_EQ(hintAt(header.Left + a->Left() + 5), "N");
  EXPECT_EQ(hintAt(header.Left + b->Left() + 5), "Jméno příjemce");
  TMessage below{WM_MOUSEMOVE, 0, MakeLParam(header.Left + 5, Grid->RowHeight() + 20), 0};
  Grid->WndProc(below);
  EXPECT_FALSE(Grid->ShowHint());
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

// ---- painting -------------------------------------------------------------------------------------

TEST_F(MultiGridTest, PaintShowsCaptionsTextsTheMarkedRowColourAndTheFocusFrame) {
  TQvMultiGridColumn* a = Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100, true);
  Fill(10);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  Data.SetRecNo(3);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Data.SetRecNo(1);
  Grid->Invalidate();
  Pump();
  const HWND h = Grid->Handle();
  // Row 2 (record 3) is marked: its cells have the marked brush.
  const TRect marked = Grid->CellAreaRect(Grid->VisualRow(2));
  EXPECT_EQ(WS.PixelAt(h, {marked.Left + a->Width() - 3, marked.Top + 2}), ColorToRGB(clInactiveCaption));
  // An unmarked row is white.
  const TRect plain = Grid->CellAreaRect(Grid->VisualRow(4));
  EXPECT_EQ(WS.PixelAt(h, {plain.Left + a->Width() - 3, plain.Top + 2}), ColorToRGB(clWindow));
  // The focus frame runs along the top of the current row over the client width.
  const TRect frame = Grid->FullWidthRect(Grid->VisualRow(0));
  EXPECT_EQ(WS.PixelAt(h, {frame.Left + 40, frame.Top}), ColorToRGB(TQvMultiGridColors::GetFocusedRowFrameColor(true)));
  // The header is button face.
  const TRect header = Grid->CellAreaRect(0);
  EXPECT_EQ(WS.PixelAt(h, {header.Right - 3, header.Top + 2}), ColorToRGB(clBtnFace));
  // The text of a cell paints dark pixels in it.
  const TRect cell = Grid->CellAreaRect(Grid->VisualRow(4));
  Integer dark = 0;
  for (Integer y = cell.Top; y < cell.Bottom; ++y)
    for (Integer x = cell.Left + a->Width(); x < cell.Left + a->Width() + 60; ++x)
      dark += (WS.PixelAt(h, {x, y}) & 0xFF) < 0x60 ? 1 : 0;
  EXPECT_GT(dark, 10);
}

TEST_F(MultiGridTest, TwoLayoutsPaintForeignRowsOnTwoLines) {
  cmpl::TRxMemoryData statement;
  DefineStatementFields(statement);
  statement.Open();
  FillStatement(statement, 12);
  TDataSource source;
  source.SetDataSet(&statement);
  Grid->SetDataSource(nullptr);
  AddStatementColumns(Grid, Form);
  TStatementLayouts layouts;
  Grid->OnLayoutIndexNeeded = {&layouts, &TStatementLayouts::LayoutIndexNeeded};
  Grid->SetDataSource(&source);
  Pump();
  EXPECT_EQ(Grid->LayoutCount(), 2);
  EXPECT_EQ(Grid->ActiveRows()->Rows(0).Layout(), 0);
  EXPECT_EQ(Grid->ActiveRows()->Rows(2).Layout(), 1);
  TQvMultiGridCustomColumn* iban = Grid->ColumnByName(u"fIBAN");
  ASSERT_NE(iban, nullptr);
  EXPECT_GT(iban->Top(), 0);
  EXPECT_EQ(U8(static_cast<TQvMultiGridColumn*>(iban)->GetAlignment() == taLeftJustify ? u"left" : u"right"), "left");
  Grid->SetDataSource(nullptr);
  Grid->OnLayoutIndexNeeded = {};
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
  Data.Edit();
  const Char thousands = qrl::QRLFormatSettings::New().ThousandSeparator;
  n->SetText(String(u"1") + thousands + u"234");
  EXPECT_EQ(Data.FieldByName(u"N").AsInteger(), 1234);
  EXPECT_THROW(n->SetText(u"12a"), EAbort);
  EXPECT_THROW(n->SetText(u"3000000000"), EAbort);
  EXPECT_EQ(Data.FieldByName(u"N").AsInteger(), 1234);
  Data.Cancel();
}

// ---- in-place editing ----------------------------------------------------------------------------

/// Two layouts in one grid: records of kind "T" show N and Name on one line, kind "Z" shows Name
/// first, then N, and a second line with Kind.
class MultiGridEditTest : public MultiGridTest {
 protected:
  void SetUp() override {
    MultiGridTest::SetUp();
    qrl::InitializeAppContextUnit();
  }
  void TearDown() override {
    MultiGridTest::TearDown();
    qrl::FinalizeAppContextUnit();
  }
  /// The editor's text and the column of the cell cursor.
  String EditorText() { return Grid->InplaceEdit() ? Grid->InplaceEdit()->Text() : String(u"<none>"); }
  String Cell() {
    TQvMultiGridCustomColumn* c = Grid->SelectedColumn();
    return c ? c->FieldName() : String(u"<none>");
  }
  void Type(const String& AText) {
    WS.TypeText(AText);
    Pump();
  }
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUI{&ui};
};

TEST_F(MultiGridEditTest, TabWalksTheEditableCellsAndWrapsToTheNextAndPreviousRecord) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  Column(u"Kind", 0, 0, 2, 40)->SetReadOnly(true);
  Fill(3);
  Attach();
  Grid->SetEditMode(true);
  Pump();
  ASSERT_NE(Grid->InplaceEdit(), nullptr);
  EXPECT_TRUE(Grid->InplaceEdit()->Focused()) << "the editor takes the focus from the grid";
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
    EXPECT_EQ(Data.RecNo(), s.RecNo);
    EXPECT_EQ(U8(Cell()), s.Cell);
  }
  // The editor lies over the current cell.
  const TRect area = Grid->CellAreaRect(Grid->VisualRow(Grid->RowIndex()));
  Key(VK_TAB);
  EXPECT_EQ(Grid->InplaceEdit()->Left(), area.Left + name->Left());
  EXPECT_EQ(Grid->InplaceEdit()->Width(), name->Width());
  EXPECT_EQ(U8(EditorText()), "name 1");
}

TEST_F(MultiGridEditTest, TabOnTheLastCellOfTheLastRecordAppendsOnlyWhenAppendingIsAllowed) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(2);
  Attach();
  Data.Last();
  Grid->SetEditMode(true);
  Pump();
  Key(VK_TAB);  // Name
  EXPECT_FALSE(Grid->IsTabAtDataEnd(0)) << "appending is allowed: Tab stays in the grid";
  Key(VK_TAB);
  EXPECT_EQ(Data.State(), dsInsert);
  EXPECT_EQ(U8(Cell()), "N");
  // An untouched new record: Tab on its last cell would leave the grid instead of appending again.
  Key(VK_TAB);
  EXPECT_TRUE(Grid->IsTabAtDataEnd(0));
  Grid->SetOptions(Grid->Options() & ~goAllowAppend);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  Data.Last();
  EXPECT_EQ(Data.RecordCount(), 2);
}

TEST_F(MultiGridEditTest, TypedTextIsWrittenIntoTheFieldWhenTheCellIsLeft) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  Grid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  Type(u"nový");
  EXPECT_EQ(U8(EditorText()), "nový") << "the whole text was selected: typing replaces it";
  EXPECT_EQ(Data.State(), dsEdit);
  Key(VK_TAB);  // leaves the cell: the text goes into the field
  EXPECT_EQ(Data.RecNo(), 2);
  Data.First();
  EXPECT_EQ(U8(Data.FieldByName(u"Name").AsString()), "nový");
  // A number cell refuses a letter and keeps the typed digits.
  Grid->SetEditMode(false);
  Grid->SetEditMode(true);
  Pump();
  ASSERT_EQ(U8(Cell()), "N");
  Type(u"42x");
  EXPECT_EQ(U8(EditorText()), "42");
  Key(VK_DOWN);  // to the grid: the next record, the record posted
  EXPECT_EQ(Data.RecNo(), 2);
  Data.First();
  EXPECT_EQ(Data.FieldByName(u"N").AsInteger(), 42);
}

TEST_F(MultiGridEditTest, EditorKeyTable) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(40);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  const Integer page = Grid->DataLink()->BufferCount();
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
  Grid->SetEditMode(true);
  Pump();
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    Key(t.Key, t.Shift);
    EXPECT_EQ(Data.RecNo(), t.RecNo);
    EXPECT_EQ(Grid->SelectedRows()->Count(), t.Marks);
    EXPECT_EQ(Grid->EditMode(), t.EditMode);
  }
}

TEST_F(MultiGridEditTest, EscapeBringsTheValueBackAndASecondEscapeCancels) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Fill(3);
  Attach();
  Grid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  Type(u"jiný");
  Key(VK_ESCAPE);  // the text changed: the editor keeps the key
  Type(u"\x1b");
  EXPECT_EQ(U8(EditorText()), "name 1");
  EXPECT_TRUE(Grid->EditMode());
  Key(VK_ESCAPE);  // unchanged: the grid cancels
  EXPECT_FALSE(Grid->EditMode());
  EXPECT_EQ(Data.State(), dsBrowse);
  EXPECT_EQ(U8(Data.FieldByName(u"Name").AsString()), "name 1");
}

TEST_F(MultiGridEditTest, LookupColumnCompletesFromItsPickListAndRefusesOtherText) {
  Column(u"N", 0, 0, 0, 60);
  TQvMultiGridColumn* name = Column(u"Name", 0, 0, 1, 100);
  name->SetKind(ckLookup);
  name->PickList()->Add(u"Ano");
  name->PickList()->Add(u"Ne");
  Fill(2);
  Attach();
  Grid->SetEditMode(true);
  Pump();
  Key(VK_TAB);
  Type(u"a");
  EXPECT_EQ(U8(EditorText()), "Ano");
  EXPECT_EQ(Grid->InplaceEdit()->SelStart(), 1);
  EXPECT_EQ(Grid->InplaceEdit()->SelLength(), 2);
  // Backspace removes the selected tail and does not complete again.
  Key(VK_BACK);
  Type(u"\b");
  EXPECT_EQ(U8(EditorText()), "A");
  // "Ax" begins no item: refused; "An" completes again.
  Type(u"x");
  EXPECT_EQ(U8(EditorText()), "A");
  Type(u"n");
  EXPECT_EQ(U8(EditorText()), "Ano");
  EXPECT_EQ(Grid->InplaceEdit()->SelStart(), 2);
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
  Grid->OnGetCellDecimalPlaces = {&two, &TTwo::Places};
  Grid->SetDataSource(&source);
  Pump();
  Grid->SetFocus();
  Grid->SetEditMode(true);
  Pump();
  ASSERT_EQ(Grid->InplaceEdit()->DecimalPlaces(), 2);
  const Char dec = qrl::QRLFormatSettings::New().DecimalSeparator;
  Type(u"12.345");  // "." becomes the decimal separator; the third decimal is refused
  EXPECT_EQ(U8(EditorText()), U8(String(u"12") + dec + u"34"));
  Grid->SetDataSource(nullptr);
  Grid->OnGetCellDecimalPlaces = {};
}

// ---- delete and clipboard -------------------------------------------------------------------------

TEST_F(MultiGridEditTest, MassDeleteAsksOnceAndCountsRecordsWhoseBookmarkIsGone) {
  Column(u"N", 0, 0, 0, 60);
  Fill(6);
  Attach();
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  for (Integer recNo : {2, 3, 5}) {
    Data.SetRecNo(recNo);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  // Record 3 is deleted behind the grid's back: its mark stays, its bookmark is gone.
  Data.SetRecNo(3);
  Grid->DataLink()->SetEnabled(false);
  Data.Delete();
  Grid->DataLink()->SetEnabled(true);
  ASSERT_EQ(Grid->SelectedRows()->Count(), 3);
  Integer after = 0;
  struct TAfter : TObject {
    Integer* Count;
    void Deleted(TObject*) { ++*Count; }
  } afterDelete;
  afterDelete.Count = &after;
  Grid->OnAfterDelete = {&afterDelete, &TAfter::Deleted};
  ui.AnswerNext(core::mrYes);
  Key(VK_DELETE, ssAlt);
  ASSERT_GE(ui.MessageBoxes().size(), 2u);
  EXPECT_NE(ui.MessageBoxes()[0].Text.find(u"3"), String::npos) << U8(ui.MessageBoxes()[0].Text);
  bool reported = false;
  for (const auto& box : ui.MessageBoxes()) reported |= box.Text.find(u"Počet smazaných záznamů: 3") != String::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(Data.RecordCount(), 3);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(Grid->DeleteDlgIdent(), TGUID{}) << "the batch is over";
  // No to the question deletes nothing; in edit state the marked delete ends silently.
  Data.First();
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  ui.AnswerNext(core::mrNo);
  Grid->DoDelete();
  EXPECT_EQ(Data.RecordCount(), 3);
  Data.Edit();
  const size_t asked = ui.MessageBoxes().size();
  EXPECT_THROW(Grid->DoDelete(), EAbort);
  EXPECT_EQ(ui.MessageBoxes().size(), asked);
  Data.Cancel();
  Grid->OnAfterDelete = {};
}

TEST_F(MultiGridEditTest, CtrlCCopiesTheHeadingAndTheMarkedRowsEachFieldOnce) {
  Column(u"N", 0, 0, 0, 60);
  Column(u"Name", 0, 0, 1, 100);
  Column(u"Name", 1, 0, 0, 100);  // the same field in another layout: exported once
  Fill(4);
  Attach();
  Data.SetRecNo(2);
  Data.Edit();
  Data.FieldByName(u"Name").SetAsString(u"say \"hi\"");
  Data.Post();
  Clipboard()->SetAsText(u"");
  // Without marks: the heading and the current row.
  Key(u'C', ssCtrl);
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\tName\r\n2\t\"say \"\"hi\"\"\"\r\n");
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  for (Integer recNo : {4, 1}) {
    Data.SetRecNo(recNo);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  Data.SetRecNo(3);
  Grid->SetEditMode(true);
  Pump();
  Key(u'C', ssCtrl);  // from the editor too: the rows, not the editor's selection
  EXPECT_EQ(U8(Clipboard()->AsText()), "N\tName\r\n1\t\"name 1\"\r\n4\t\"name 4\"\r\n");
  EXPECT_EQ(Data.RecNo(), 3) << "the current record comes back";
}

TEST_F(MultiGridEditTest, DataDatasetIsMarkedFromItsCollectionAndCopiedInCollectionOrder) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 5; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  rows.Open();
  TDataSource source;
  source.SetDataSet(&rows);
  Column(u"ID", 0, 0, 0, 60);
  Column(u"NAME", 0, 0, 1, 100);
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  Grid->SetDataSource(&source);
  Pump();
  rows.SetRecNo(3);
  Integer scrolled = 0;
  struct TCount : TObject {
    Integer* N;
    void Scrolled(TDataSet*) { ++*N; }
  } count;
  count.N = &scrolled;
  rows.AfterScroll = {&count, &TCount::Scrolled};
  Grid->SelectAll();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 5);
  EXPECT_EQ(scrolled, 0) << "the items are marked without moving the dataset";
  EXPECT_EQ(rows.RecNo(), 3);
  rows.AfterScroll = {};
  // Marks of records 4 and 2 come back in the collection's order.
  Grid->UnselectAll();
  for (Integer recNo : {4, 2}) {
    rows.SetRecNo(recNo);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  TStringList ids;
  Grid->FillSortedStringsFromSelectedRows(&ids);
  ASSERT_EQ(ids.Count(), 2);
  EXPECT_EQ(U8(ids.Strings(0)), "A000000002");
  EXPECT_EQ(U8(ids.Strings(1)), "A000000004");
  Grid->SaveSelectedRowsToClipboard();
  EXPECT_EQ(U8(Clipboard()->AsText()), "ID\tNAME\r\n2\t\"row 2\"\r\n4\t\"row 4\"\r\n");
  Grid->UnselectAll();
  Grid->FillSortedStringsFromSelectedRows(&ids);
  ASSERT_EQ(ids.Count(), 1);
  EXPECT_EQ(U8(ids.Strings(0)), "A000000002") << "without marks: the current item, as before the copy";
  Grid->SetDataSource(nullptr);
}

// Marking by identifiers over a data dataset: the collection's identifiers sorted once, the
// dataset never moved; a dataset that filters through a handler is walked instead, so only the
// records it lets through are marked.
TEST_F(MultiGridEditTest, DataDatasetIsMarkedAndUnmarkedByIdentifiersThroughItsCollection) {
  dynsql_test::TDataRows rows;
  for (Integer i = 1; i <= 6; ++i) rows.AddRow(u"A00000000" + IntToStr(i), i, u"row " + IntToStr(i), i * 1.5);
  rows.Open();
  TDataSource source;
  source.SetDataSet(&rows);
  Column(u"ID", 0, 0, 0, 60);
  Grid->SetOptions(Grid->Options() | goMultiSelect);
  Grid->SetDataSource(&source);
  Pump();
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
    Grid->FillSortedStringsFromSelectedRows(&ids);
    return Grid->SelectedRows()->Count() == 0 ? std::string("-") : join(ids);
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
       [&] { return Grid->SelectRows(String(u"a000000002;A000000005;NOPE")); }, 2, "A000000002;A000000005"},
      {"an empty piece ends the list", [&] { return Grid->SelectRows(String(u"A000000001;;A000000003")); }, 3,
       "A000000001;A000000002;A000000005"},
      {"a blank text marks nothing", [&] { return Grid->SelectRows(String(u"  ")); }, 0,
       "A000000001;A000000002;A000000005"},
      {"an empty parameter list marks nothing", [&] { return Grid->SelectRows(params({}).get()); }, 0,
       "A000000001;A000000002;A000000005"},
      {"unmarking listed IDs answers the marks left", [&] { return Grid->UnSelectRows(params({u"A000000002", u"X"}).get()); },
       2, "A000000001;A000000005"},
      {"inverting marks the others", [&] { Grid->InvertSelectedRows(); return Grid->SelectedRows()->Count(); }, 4,
       "A000000002;A000000003;A000000004;A000000006"},
      {"null marks every item", [&] { return Grid->SelectRows(static_cast<core::TQvParameters*>(nullptr)); }, 6,
       "A000000001;A000000002;A000000003;A000000004;A000000005;A000000006"},
      {"unmarking with null answers 0", [&] { return Grid->UnSelectRows(nullptr); }, 0, "-"},
      {"parameters mark their IDs", [&] { return Grid->SelectRows(params({u"A000000006", u"A000000004"}).get()); }, 2,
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
  ASSERT_NE(Grid->GetSelectedDataItem(0), nullptr);
  ASSERT_NE(Grid->GetSelectedDataItem(1), nullptr);
  std::set<std::string> items{U8(Grid->GetSelectedDataItem(0)->GetID()), U8(Grid->GetSelectedDataItem(1)->GetID())};
  EXPECT_EQ(items, (std::set<std::string>{"A000000004", "A000000006"}));
  EXPECT_EQ(Grid->GetSelectedDataItem(2), nullptr);
  EXPECT_EQ(Grid->FillListFromSelectedRows(true).size(), 2u);
  EXPECT_THROW(Grid->FillListFromSelectedRows(nullptr, true), EAssertionFailed);
  TStringList ids;
  Grid->UnselectAll();
  Grid->FillStringsFromSelectedRows(&ids);
  EXPECT_EQ(join(ids), "A000000003") << "without marks: the current item";
  Grid->FillListFromSelectedRows(&ids, false);
  EXPECT_EQ(ids.Count(), 0);

  // Filtered through a handler: only the odd records exist, the dataset is walked.
  dynsql_test::THandler<void(TDataSet*, bool&)> odd{[](TDataSet* ds, bool& accept) {
    accept = ds->FieldByName(u"ID").AsInteger() % 2 == 1;
  }};
  rows.OnFilterRecord = odd.Method();
  rows.SetFiltered(true);
  rows.First();
  rows.Next();
  EXPECT_EQ(Grid->SelectRows(String(u"A000000002;A000000003")), 1);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
  Grid->SelectAll();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 3) << "every record the filter lets through";
  EXPECT_EQ(U8(rows.FieldByName(u"ID").AsString()), "3") << "the walk comes back to the current record";
  rows.OnFilterRecord = {};
  Grid->SetDataSource(nullptr);
}

}  // namespace multigrid_test
