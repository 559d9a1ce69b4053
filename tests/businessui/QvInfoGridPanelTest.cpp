// The information panel on its own and fed by the grid: record position and total, the marked
// count, the filtered state and the record-count button of paging datasets.
#include "businessui/QvInfoGridPanel.h"

#include "FormCloser.h"
#include "GridTestSupport.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "memdata/RxMemDS.h"
#include "base/ScopeGuard.h"
#include "ui/Themes.h"

namespace {

using namespace gridtest;
using businessui::TQvInfoGridPanel;

class QvInfoGridPanelTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    NewForm();
  }
  /// A form with the panel.
  void NewForm() {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(0, 0, 600, 300);
    FPanel = new TQvInfoGridPanel(FOrm);
    FPanel->SetParent(FOrm);
  }
  TQvInfoGridPanel* FPanel = nullptr;
  /// A grid over the open ADataSet that feeds the panel.
  businessui::TQvDBGrid* GridFeedingThePanel(vcl::TDataSet& ADataSet) {
    FSource.SetDataSet(&ADataSet);
    auto* grid = new businessui::TQvDBGrid(FOrm);
    grid->SetParent(FOrm);
    grid->SetDataSource(&FSource);
    grid->SetInfoGridPanel(FPanel);
    return grid;
  }
  void LetGo(businessui::TQvDBGrid* AGrid) {
    AGrid->SetInfoGridPanel(nullptr);
    AGrid->SetDataSource(nullptr);
    FSource.SetDataSet(nullptr);
  }
};

TEST_F(QvInfoGridPanelTest, SummaryStatesAndTheMarkedPart) {
  EXPECT_EQ(U8(FPanel->Text()), " Žádné záznamy");
  FPanel->SetActual(5);
  EXPECT_EQ(FPanel->Actual(), 0) << "no position before a total";
  FPanel->SetAllCount(120);
  FPanel->SetActual(5);
  EXPECT_EQ(U8(FPanel->Text()), " Záznam: 5 z 120 ");
  FPanel->SetMultiSelect(true);
  FPanel->SetSelectedCount(3);
  EXPECT_EQ(U8(FPanel->Text()), " Záznam: 5 z 120  Označeno: 3 ");
  const vcl::Integer wide = FPanel->Width();
  FPanel->SetSelectedCount(0);
  EXPECT_EQ(U8(FPanel->Text()), " Záznam: 5 z 120 ");
  EXPECT_LT(FPanel->Width(), wide);
  FPanel->SetSelectedCount(4);
  ASSERT_EQ(FPanel->Width(), wide);
  FPanel->SetMultiSelect(false);
  EXPECT_EQ(U8(FPanel->Text()), " Záznam: 5 z 120 ") << "switching multi-selection off hides the marked part";
  EXPECT_LT(FPanel->Width(), wide);
  FPanel->SetMultiSelect(true);
  FPanel->SetFiltered(true);
  FPanel->SetAllCount(7);
  EXPECT_EQ(U8(FPanel->Text()), "???");
  EXPECT_EQ(U8(FPanel->Hint()), "Způsob filtrování seznamu neumožňuje zobrazit\r\npočet záznamů a aktuální pozici.");
}

TEST_F(QvInfoGridPanelTest, PagingShowsTheRecordCountButton) {
  FPanel->OnIsPagingDataSet = [] { return true; };
  vcl::Integer count = 0;
  FPanel->OnRecordCount = [&] { return count; };
  FPanel->OnRecordPosition = [] { return 4; };
  FPanel->SetAllCount(50);
  EXPECT_EQ(FPanel->AllCount(), 0);
  ASSERT_TRUE(FPanel->RecordCountButton()->Visible());
  FPanel->UpdateRecordCount();
  EXPECT_EQ(U8(FPanel->RecordCountButton()->Caption()), "Žádné záznamy");
  count = 80;
  FPanel->UpdateRecordCount();
  EXPECT_EQ(U8(FPanel->RecordCountButton()->Caption()), "Záznam: 4 z 80");
}

// The record-count button's answer is wider than its caption: the gap and the marked part move
// right of it, and the panel widens with it; back to the caption, it narrows again.
TEST_F(QvInfoGridPanelTest, TheRecordCountButtonsAnswerMovesTheMarkedPartAndFitsThePanel) {
  FPanel->OnIsPagingDataSet = [] { return true; };
  FPanel->OnRecordCount = [] { return 123456; };
  FPanel->OnRecordPosition = [] { return 98765; };
  FPanel->SetMultiSelect(true);
  FPanel->SetAllCount(50);
  FPanel->SetSelectedCount(2);
  FOrm->Show();
  Pump();
  qcl::TQvButton* button = FPanel->RecordCountButton();
  auto* gap = static_cast<vcl::TControl*>(FPanel->Controls(1));
  auto* marked = static_cast<vcl::TControl*>(FPanel->Controls(2));
  const auto fitted = [&] {
    EXPECT_EQ(gap->Left(), button->Left() + button->Width());
    EXPECT_EQ(marked->Left(), gap->Left() + gap->Width());
    EXPECT_EQ(FPanel->Width(), marked->Left() + marked->Width());
  };
  fitted();
  const vcl::Integer narrow = button->Width();
  FWs.Click(button->Handle(), {5, 5});
  Pump();
  ASSERT_EQ(U8(button->Caption()), "Záznam: 98765 z 123456");
  ASSERT_GT(button->Width(), narrow);
  fitted();
  FPanel->InitRecordCountButtonCaption();
  EXPECT_EQ(button->Width(), narrow);
  fitted();
}

// A grid that moves from a paging dataset to an ordinary one shows the summary again, whichever
// setter comes first; the marked part never brings the summary back beside the button.
TEST_F(QvInfoGridPanelTest, LeavingPagingModeShowsTheSummaryAgain) {
  bool paging = true;
  FPanel->OnIsPagingDataSet = [&] { return paging; };
  FPanel->SetMultiSelect(true);
  FPanel->SetAllCount(50);
  FPanel->SetSelectedCount(2);
  EXPECT_TRUE(FPanel->RecordCountButton()->Visible());
  EXPECT_EQ(U8(FPanel->Text()), "Počet záznamů Označeno: 2 ");
  paging = false;
  FPanel->SetAllCount(120);
  FPanel->SetActual(5);
  EXPECT_FALSE(FPanel->RecordCountButton()->Visible());
  EXPECT_EQ(U8(FPanel->Text()), " Záznam: 5 z 120  Označeno: 2 ");

  paging = true;
  FPanel->SetSelectedCount(0);
  FPanel->SetAllCount(50);
  paging = false;
  FPanel->SetSelectedCount(3);
  EXPECT_FALSE(FPanel->RecordCountButton()->Visible());
  EXPECT_EQ(U8(FPanel->Text()), " Žádné záznamy Označeno: 3 ");
}

// The texts start LeftTextSpace from each part's left edge, centred in the panel's height; a new
// margin or a new height lays them out again, and with AutoSize the panel follows its parts.
TEST_F(QvInfoGridPanelTest, TheMarginTheHeightAndTheAutomaticWidthLayTheTextsOut) {
  FPanel->SetMultiSelect(true);
  FPanel->SetAllCount(120);
  FPanel->SetActual(5);
  FPanel->SetSelectedCount(3);
  ASSERT_TRUE(FPanel->AutoSize());
  auto* summary = static_cast<vcl::TWinControl*>(FPanel->Controls(0));
  vcl::TControl* first = summary->Controls(1);  // behind the box
  EXPECT_EQ(first->Left(), 5);
  const vcl::Integer wide = FPanel->Width();
  FPanel->SetLeftTextSpace(20);
  EXPECT_EQ(first->Left(), 20);
  EXPECT_EQ(FPanel->Width(), wide + 2 * 15) << "both parts 15 pixels wider";
  FPanel->SetHeight(41);
  EXPECT_EQ(summary->Height(), 41);
  EXPECT_EQ(first->Top(), (41 - first->Height()) / 2);
  FPanel->SetAutoSize(false);
  FPanel->SetWidth(400);
  FPanel->SetSelectedCount(0);
  EXPECT_EQ(FPanel->Width(), 400) << "without AutoSize the width is the caller's";
  FPanel->SetAutoSize(true);
  EXPECT_EQ(FPanel->Width(), summary->Width()) << "switched on, it fits what it shows";
}

// Under the system look with styles on the parts are tab-sheet gray and the two parts with texts
// are framed by a raised box; with styles off (or a custom style) the parts show the info panel's
// own background and have no box.
TEST_F(QvInfoGridPanelTest, ThePartsAreGrayAndBoxedOnlyUnderTheSystemLook) {
  const auto rgb = [](vcl::TColor C) { return vcl::ColorToRGB(C); };
  const auto show = [&](TQvInfoGridPanel* APanel) {
    APanel->SetMultiSelect(true);
    APanel->SetAllCount(120);
    APanel->SetActual(5);
    APanel->SetSelectedCount(3);
    FOrm->Show();
    FOrm->Invalidate();
    Pump();
  };
  const auto part = [](TQvInfoGridPanel* APanel, vcl::Integer AIndex) {
    return static_cast<vcl::TWinControl*>(APanel->Controls(AIndex));
  };
  const auto pixel = [&](vcl::TWinControl* APart, vcl::TPoint AAt) { return FWs.PixelAt(APart->Handle(), AAt); };
  FPanel->SetColor(vcl::clYellow);
  show(FPanel);
  const vcl::TColorRef gray = rgb(vcl::clAppWorkSpace), shadow = rgb(vcl::clBtnShadow);
  ASSERT_NE(gray, rgb(vcl::clYellow));
  for (vcl::Integer i : {0, 2}) {  // the summary and the selected part
    vcl::TWinControl* p = part(FPanel, i);
    EXPECT_EQ(pixel(p, {2, 2}), gray) << i;
    for (const vcl::TPoint edge : {vcl::TPoint{0, 12}, vcl::TPoint{p->Width() - 1, 12}, vcl::TPoint{10, 0},
                                   vcl::TPoint{10, p->Height() - 1}})
      EXPECT_EQ(pixel(p, edge), shadow) << i << ": the raised box at " << edge.X << "," << edge.Y;
  }
  EXPECT_EQ(pixel(part(FPanel, 1), {2, 2}), gray) << "the gap between";
  EXPECT_EQ(pixel(part(FPanel, 1), {0, 12}), gray) << "has no box";

  vcl::StyleServices()->SetEnabled(false);
  vcl::TScopeExit back([] { vcl::StyleServices()->SetEnabled(true); });
  auto* plain = new TQvInfoGridPanel(FOrm);
  plain->SetColor(vcl::clYellow);
  plain->SetTop(100);
  plain->SetParent(FOrm);
  show(plain);
  for (vcl::Integer i : {0, 1, 2}) {
    vcl::TWinControl* p = part(plain, i);
    EXPECT_EQ(pixel(p, {2, 2}), rgb(vcl::clYellow)) << i << ": the info panel's background";
    EXPECT_EQ(pixel(p, {0, 12}), rgb(vcl::clYellow)) << i << ": no box";
  }
}

// A paging dataset that counts for itself answers the record-count button.
TEST_F(QvInfoGridPanelTest, APagingDataSetCountsForTheButton) {
  class TCountingPages : public dynsql_test::TDataRows, public businessui::IQvPagingDataSet,
                         public businessui::IQvPagingRecordInfo {
   public:
    vcl::HRESULT QueryInterface(const vcl::TGUID&, void**) noexcept override { return vcl::E_NOINTERFACE; }
    int32_t AddRef() noexcept override { return -1; }
    int32_t Release() noexcept override { return -1; }
    bool IsSequenced() override { return false; }
    vcl::Integer GetRecordCount() override { return 80; }
    vcl::Integer GetRecordPosition() override { return 4; }
  } pages;
  pages.AddRow(RowID(1), 1, u"a", 1.0);
  pages.Open();
  businessui::TQvDBGrid* grid = GridFeedingThePanel(pages);
  ASSERT_TRUE(FPanel->RecordCountButton()->Visible());
  FPanel->UpdateRecordCount();
  EXPECT_EQ(U8(FPanel->RecordCountButton()->Caption()), "Záznam: 4 z 80");
  LetGo(grid);
}

// A sequenced dataset that filters through a handler gives the panel no total: the panel shows the
// filtered state, whatever the dataset counts.
TEST_F(QvInfoGridPanelTest, AFilteredSequencedDataSetGivesNoTotal) {
  class TSequencedPages : public dynsql_test::TDataRows, public businessui::IQvPagingDataSet {
   public:
    vcl::HRESULT QueryInterface(const vcl::TGUID&, void**) noexcept override { return vcl::E_NOINTERFACE; }
    int32_t AddRef() noexcept override { return -1; }
    int32_t Release() noexcept override { return -1; }
    bool IsSequenced() override { return true; }
  } pages;
  for (vcl::Integer i = 1; i <= 3; ++i) pages.AddRow(RowID(i), i, u"a", 1.0);
  pages.Open();
  businessui::TQvDBGrid* grid = GridFeedingThePanel(pages);
  FPanel->OnIsPagingDataSet = {};  // the panel counts as it is told
  grid->Invalidate();
  EXPECT_EQ(FPanel->AllCount(), 3);
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> all{[](vcl::TDataSet*, bool& AAccept) { AAccept = true; }};
  pages.OnFilterRecord = all.Method();
  ASSERT_TRUE(grid->IsSequenced());
  grid->Invalidate();
  EXPECT_TRUE(FPanel->Filtered());
  EXPECT_EQ(FPanel->AllCount(), 0);
  EXPECT_EQ(U8(FPanel->Text()), "???");
  LetGo(grid);
}

TEST_F(QvInfoGridPanelTest, TheGridFeedsThePanel) {
  FOrm->Free();
  FOrm = nullptr;
  OpenRows(12);
  ShowGrid();
  auto* info = new TQvInfoGridPanel(FOrm);
  info->SetParent(FOrm);
  FGrid->SetInfoGridPanel(info);
  Pump();
  EXPECT_EQ(U8(info->Text()), " Záznam: 1 z 12 ");
  FData.SetRecNo(5);
  Pump();
  FGrid->SelectRows(u"R002;R004;R009");
  EXPECT_EQ(U8(info->Text()), " Záznam: 5 z 12  Označeno: 3 ");
  FGrid->UnselectAll();
  EXPECT_EQ(U8(info->Text()), " Záznam: 5 z 12 ");
}

// While the caller marks rows in bulk, the panel keeps the marked count it showed; switched back
// on, the next refresh shows the count again.
TEST_F(QvInfoGridPanelTest, ASuppressedRefreshKeepsTheMarkedCount) {
  FOrm->Free();
  FOrm = nullptr;
  OpenRows(12);
  ShowGrid();
  auto* info = new TQvInfoGridPanel(FOrm);
  info->SetParent(FOrm);
  FGrid->SetInfoGridPanel(info);
  FGrid->SelectRows(u"R002");
  ASSERT_EQ(U8(info->Text()), " Záznam: 1 z 12  Označeno: 1 ");
  FGrid->SetSuppressSelectedCountRefresh(true);
  FGrid->SelectRows(u"R003;R004");
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(U8(info->Text()), " Záznam: 1 z 12  Označeno: 1 ");
  FData.SetRecNo(4);
  Pump();
  EXPECT_EQ(U8(info->Text()), " Záznam: 4 z 12  Označeno: 1 ") << "the position still follows";
  FGrid->SetSuppressSelectedCountRefresh(false);
  FGrid->Invalidate();
  EXPECT_EQ(U8(info->Text()), " Záznam: 4 z 12  Označeno: 3 ");
}

TEST_F(QvInfoGridPanelTest, TheMultiGridFeedsThePanelAndLetsGoOfItWhenItIsFreed) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  for (vcl::Integer i = 1; i <= 20; ++i) data.AppendRecord({vcl::Variant(i)});
  data.First();
  FSource.SetDataSet(&data);
  auto* grid = new businessui::TQvMultiGrid(FOrm);
  grid->SetBounds(0, 30, 400, 200);
  grid->SetParent(FOrm);
  auto* column = new businessui::TQvMultiGridColumn(FOrm);
  column->SetFieldName(u"N");
  column->SetWidth(60);
  column->SetParentComponent(grid);
  FOrm->Show();
  grid->SetInfoGridPanel(FPanel);
  grid->SetOptions(grid->Options() | businessui::goMultiSelect);
  grid->SetDataSource(&FSource);
  Pump();
  EXPECT_TRUE(FPanel->MultiSelect());
  data.SetRecNo(4);
  grid->SelectAll();
  Pump();
  EXPECT_EQ(U8(FPanel->Text()), " Záznam: 4 z 20  Označeno: 20 ");
  // The panel goes first; the grid goes on without it.
  FPanel->Free();
  FPanel = nullptr;
  EXPECT_EQ(grid->InfoGridPanel(), nullptr);
  data.Next();
  grid->Invalidate();
  Pump();
  grid->SetDataSource(nullptr);
  data.Close();
}

// Counting for the record-count button asks the data, whose handlers may close the form for good:
// a click on the button then leaves the freed panel and button alone.
TEST_F(QvInfoGridPanelTest, ACountThatClosesTheFormLeavesTheFreedPanelAlone) {
  for (const bool closesOnPosition : {false, true}) {
    SCOPED_TRACE(closesOnPosition ? "the position" : "the count");
    if (!FOrm) NewForm();
    mvtest::TFormCloser closer(&FOrm);
    FPanel->OnIsPagingDataSet = [] { return true; };
    FPanel->OnRecordCount = [&, closesOnPosition] {
      if (!closesOnPosition) closer.Close();
      return 80;
    };
    FPanel->OnRecordPosition = [&, closesOnPosition] {
      if (closesOnPosition) closer.Close();
      return 4;
    };
    FPanel->SetAllCount(50);
    FOrm->Show();
    Pump();
    ASSERT_TRUE(FPanel->RecordCountButton()->Visible());
    FWs.Click(FPanel->RecordCountButton()->Handle(), {5, 5});
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// A panel taken over by another grid shows that grid alone: the grid that showed it before lets go
// of it, moves of its rows leave the panel as it is, and the panel freed later is not touched by
// either grid.
TEST_F(QvInfoGridPanelTest, APanelTakenOverByAnotherGridIsLetGoByTheFirst) {
  FOrm->Free();
  FOrm = nullptr;
  OpenRows(12);
  ShowGrid(500, 200);
  dynsql_test::TDataRows few;
  for (vcl::Integer i = 1; i <= 3; ++i) few.AddRow(RowID(i), i, u"x", 1.0);
  few.Open();
  vcl::TDataSource fewSource;
  fewSource.SetDataSet(&few);
  auto* other = new businessui::TQvDBGrid(FOrm);
  other->SetParent(FOrm);
  other->SetBounds(0, 210, 500, 100);
  other->SetDataSource(&fewSource);
  vcl::TScopeExit letGo([&] {
    if (FOrm) other->SetDataSource(nullptr);
  });
  auto* info = new TQvInfoGridPanel(FOrm);
  info->SetParent(FOrm);
  FGrid->SetInfoGridPanel(info);
  other->SetInfoGridPanel(info);
  Pump();
  EXPECT_EQ(U8(info->Text()), " Záznam: 1 z 3 ");
  const auto press = [&](businessui::TQvDBGrid* AGrid) {
    AGrid->SetFocus();
    Pump();
    FWs.PressKey(vcl::VK_DOWN);
    Pump();
  };
  press(FGrid);
  ASSERT_EQ(Current(), "R002");
  EXPECT_EQ(U8(info->Text()), " Záznam: 1 z 3 ") << "the first grid no longer feeds the panel";
  press(other);
  EXPECT_EQ(U8(info->Text()), " Záznam: 2 z 3 ");
  info->Free();
  press(FGrid);
  press(other);
  EXPECT_EQ(Current(), "R003");
}

}  // namespace
