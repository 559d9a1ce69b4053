// A data navigator tied to a multi-grid: Up and Down move the grid's marked records, which stay
// marked, and the grid is let go when it is freed.
#include "businessui/QvMultiGridNavigator.h"
#include "businessui/QvMultiGridColumns.h"

#include <gtest/gtest.h>

#include <vector>

#include "memdata/QvMemoryData.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/WindowHandles.h"

namespace {

using namespace vcl;
using businessui::TQvMultiGrid;

// Puts five records numbered 1 to 5 behind one data source that a multi-select grid and a
// navigator share, then links the two. The tests press navigator buttons or message the grid, then
// compare record order and marks. The helpers reading these walk the dataset, so each call moves
// the current record.
class MultiGridNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FData.FieldDefs().Add(u"N", ftInteger);
    FData.Open();
    for (Integer i = 1; i <= 5; ++i) FData.AppendRecord({Variant(i)});
    FData.First();
    FSource.SetDataSet(&FData);
    FOrm = new TForm(nullptr);
    FOrm->SetBounds(0, 0, 500, 400);
    FGrid = new TQvMultiGrid(FOrm);
    FGrid->SetParent(FOrm);
    FGrid->SetBounds(0, 30, 400, 300);
    FGrid->SetOptions(FGrid->Options() | businessui::goMultiSelect);
    auto* column = new businessui::TQvMultiGridColumn(FOrm);
    column->SetFieldName(u"N");
    column->SetParentComponent(FGrid);
    FGrid->SetDataSource(&FSource);
    FNav = new qcl::TQvDBNavigator(FOrm);
    FNav->SetParent(FOrm);
    FNav->SetDataSource(&FSource);
    businessui::SetNavigatorMultiGrid(FNav, FGrid);
    FOrm->Show();
    Application()->ProcessMessages();
  }
  void TearDown() override {
    // The form owns the grid and navigator, so this frees both while the dataset and source they
    // use still exist.
    FOrm->Free();
    Application()->ProcessMessages();
  }
  Integer N() { return FData.FieldByName(u"N").AsInteger(); }
  std::vector<Integer> Order() {
    std::vector<Integer> o;
    for (FData.First(); !FData.Eof(); FData.Next()) o.push_back(N());
    return o;
  }
  void Mark(Integer AN) {
    // A failed assertion leaves only this helper; the calling test runs on with the record
    // unmarked.
    ASSERT_TRUE(FData.Locate(u"N", Variant(AN), {}));
    FGrid->SelectedRows()->SetCurrentRowSelected(true);
  }
  std::vector<Integer> Marked() {
    std::vector<Integer> numbers;
    // The grid answers only for the current record, so the cursor must visit each one; it ends on
    // the last.
    for (FData.First(); !FData.Eof(); FData.Next())
      if (FGrid->SelectedRows()->CurrentRowSelected()) numbers.push_back(N());
    return numbers;
  }

  THeadlessWindowSystem FWs;
  // Declared after FWs, so it is destroyed first, while the window system it points to is still
  // alive.
  TScopedWindowSystem FInstalled{&FWs};
  cmpl::TQvMemoryDataset FData;
  TDataSource FSource;
  TForm* FOrm = nullptr;
  TQvMultiGrid* FGrid = nullptr;
  qcl::TQvDBNavigator* FNav = nullptr;
};

TEST_F(MultiGridNavigatorTest, DownAndUpMoveTheMarkedRowsAndTheyStayMarked) {
  Mark(2);
  Mark(4);
  // Leaves record 4, so the marks and not the current record decide what moves.
  FData.First();
  FNav->BtnClick(qcl::qvnbDown);
  // 4 changes places with 5, and 2 with 3.
  EXPECT_EQ(Order(), (std::vector<Integer>{1, 3, 2, 5, 4}));
  EXPECT_EQ(Marked(), (std::vector<Integer>{2, 4}));
  FNav->BtnClick(qcl::qvnbDown);  // 4 is last now: nothing moves
  // 2 stays too, though it has room below.
  EXPECT_EQ(Order(), (std::vector<Integer>{1, 3, 2, 5, 4}));
  FNav->BtnClick(qcl::qvnbUp);
  FNav->BtnClick(qcl::qvnbUp);
  // The first Up restores 1 to 5; the second lifts 2 above 1 and 4 above 3.
  EXPECT_EQ(Order(), (std::vector<Integer>{2, 1, 4, 3, 5}));
  EXPECT_EQ(Marked(), (std::vector<Integer>{2, 4}));
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 2);
}

TEST_F(MultiGridNavigatorTest, SwitchedStylesMakeTheGridsWindowAgainWithItsMarks) {
  Mark(2);
  const HWND before = FGrid->Handle();
  FGrid->Perform(qcl::WM_QV_STYLESWITCHED, 0, 0);
  Application()->ProcessMessages();
  EXPECT_NE(FGrid->Handle(), before);
  EXPECT_TRUE(IsWindowVisible(FGrid->Handle()));
  EXPECT_EQ(Marked(), std::vector<Integer>{2});
}

TEST_F(MultiGridNavigatorTest, FindFollowsTheGridWhichIsLetGoWhenFreed) {
  EXPECT_TRUE(FNav->GetButton(qcl::qvnbFind)->Enabled());
  // FGrid dangles from here on; teardown goes through the form alone.
  FGrid->Free();
  EXPECT_EQ(FNav->QvMultiGrid(), nullptr);
  EXPECT_FALSE(FNav->GetButton(qcl::qvnbFind)->Enabled());
}

}  // namespace
