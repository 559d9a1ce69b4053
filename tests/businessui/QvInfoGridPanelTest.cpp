// The information panel on its own and fed by the grid: record position and total, the marked
// count, the filtered state and the record-count button of paging datasets.
#include "businessui/QvInfoGridPanel.h"

#include "GridTestSupport.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "memdata/RxMemDS.h"

namespace {

using namespace gridtest;
using businessui::TQvInfoGridPanel;

class QvInfoGridPanelTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(0, 0, 600, 300);
    Panel = new TQvInfoGridPanel(Form);
    Panel->SetParent(Form);
  }
  TQvInfoGridPanel* Panel = nullptr;
};

TEST_F(QvInfoGridPanelTest, SummaryStatesAndTheMarkedPart) {
  EXPECT_EQ(U8(Panel->Text()), " Žádné záznamy");
  Panel->SetActual(5);
  EXPECT_EQ(Panel->Actual(), 0) << "no position before a total";
  Panel->SetAllCount(120);
  Panel->SetActual(5);
  EXPECT_EQ(U8(Panel->Text()), " Záznam: 5 z 120 ");
  Panel->SetMultiSelect(true);
  Panel->SetSelectedCount(3);
  EXPECT_EQ(U8(Panel->Text()), " Záznam: 5 z 120  Označeno: 3 ");
  const vcl::Integer wide = Panel->Width();
  Panel->SetSelectedCount(0);
  EXPECT_EQ(U8(Panel->Text()), " Záznam: 5 z 120 ");
  EXPECT_LT(Panel->Width(), wide);
  Panel->SetFiltered(true);
  Panel->SetAllCount(7);
  EXPECT_EQ(U8(Panel->Text()), "???");
  EXPECT_EQ(U8(Panel->Hint()), "Způsob filtrování seznamu neumožňuje zobrazit\r\npočet záznamů a aktuální pozici.");
}

TEST_F(QvInfoGridPanelTest, PagingShowsTheRecordCountButton) {
  Panel->OnIsPagingDataSet = [] { return true; };
  vcl::Integer count = 0;
  Panel->OnRecordCount = [&] { return count; };
  Panel->OnRecordPosition = [] { return 4; };
  Panel->SetAllCount(50);
  EXPECT_EQ(Panel->AllCount(), 0);
  ASSERT_TRUE(Panel->RecordCountButton()->Visible());
  Panel->UpdateRecordCount();
  EXPECT_EQ(U8(Panel->RecordCountButton()->Caption()), "Žádné záznamy");
  count = 80;
  Panel->UpdateRecordCount();
  EXPECT_EQ(U8(Panel->RecordCountButton()->Caption()), "Záznam: 4 z 80");
}

TEST_F(QvInfoGridPanelTest, TheGridFeedsThePanel) {
  Form->Free();
  Form = nullptr;
  OpenRows(12);
  ShowGrid();
  auto* info = new TQvInfoGridPanel(Form);
  info->SetParent(Form);
  Grid->SetInfoGridPanel(info);
  Pump();
  EXPECT_EQ(U8(info->Text()), " Záznam: 1 z 12 ");
  Data.SetRecNo(5);
  Pump();
  Grid->SelectRows(u"R002;R004;R009");
  EXPECT_EQ(U8(info->Text()), " Záznam: 5 z 12  Označeno: 3 ");
  Grid->UnselectAll();
  EXPECT_EQ(U8(info->Text()), " Záznam: 5 z 12 ");
}

TEST_F(QvInfoGridPanelTest, TheMultiGridFeedsThePanelAndLetsGoOfItWhenItIsFreed) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  for (vcl::Integer i = 1; i <= 20; ++i) data.AppendRecord({vcl::Variant(i)});
  data.First();
  Source.SetDataSet(&data);
  auto* grid = new businessui::TQvMultiGrid(Form);
  grid->SetBounds(0, 30, 400, 200);
  grid->SetParent(Form);
  auto* column = new businessui::TQvMultiGridColumn(Form);
  column->SetFieldName(u"N");
  column->SetWidth(60);
  column->SetParentComponent(grid);
  Form->Show();
  grid->SetInfoGridPanel(Panel);
  grid->SetOptions(grid->Options() | businessui::goMultiSelect);
  grid->SetDataSource(&Source);
  Pump();
  EXPECT_TRUE(Panel->MultiSelect());
  data.SetRecNo(4);
  grid->SelectAll();
  Pump();
  EXPECT_EQ(U8(Panel->Text()), " Záznam: 4 z 20  Označeno: 20 ");
  // The panel goes first; the grid goes on without it.
  Panel->Free();
  Panel = nullptr;
  EXPECT_EQ(grid->InfoGridPanel(), nullptr);
  data.Next();
  grid->Invalidate();
  Pump();
  grid->SetDataSource(nullptr);
  data.Close();
}

}  // namespace
