// A data navigator tied to a multi-grid: Up and Down move the grid's marked records, which stay
// marked, and the grid is let go when it is freed.
#include "businessui/QvMultiGridNavigator.h"

#include <gtest/gtest.h>

#include <vector>

#include "memdata/QvMemoryData.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/WindowHandles.h"

namespace {

using namespace vcl;
using businessui::TQvMultiGrid;

class MultiGridNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Data.FieldDefs().Add(u"N", ftInteger);
    Data.Open();
    for (Integer i = 1; i <= 5; ++i) Data.AppendRecord({Variant(i)});
    Data.First();
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 500, 400);
    Grid = new TQvMultiGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 30, 400, 300);
    Grid->SetOptions(Grid->Options() | businessui::goMultiSelect);
    auto* column = new businessui::TQvMultiGridColumn(Form);
    column->SetFieldName(u"N");
    column->SetParentComponent(Grid);
    Grid->SetDataSource(&Source);
    Nav = new qcl::TQvDBNavigator(Form);
    Nav->SetParent(Form);
    Nav->SetDataSource(&Source);
    businessui::SetNavigatorMultiGrid(Nav, Grid);
    Form->Show();
    Application()->ProcessMessages();
  }
  void TearDown() override {
    Form->Free();
    Application()->ProcessMessages();
  }
  Integer N() { return Data.FieldByName(u"N").AsInteger(); }
  std::vector<Integer> Order() {
    std::vector<Integer> o;
    for (Data.First(); !Data.Eof(); Data.Next()) o.push_back(N());
    return o;
  }
  void Mark(Integer AN) {
    ASSERT_TRUE(Data.Locate(u"N", Variant(AN), {}));
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  std::vector<Integer> Marked() {
    std::vector<Integer> numbers;
    for (Data.First(); !Data.Eof(); Data.Next())
      if (Grid->SelectedRows()->CurrentRowSelected()) numbers.push_back(N());
    return numbers;
  }

  THeadlessWindowSystem WS;
  TScopedWindowSystem Installed{&WS};
  cmpl::TQvMemoryDataset Data;
  TDataSource Source;
  TForm* Form = nullptr;
  TQvMultiGrid* Grid = nullptr;
  qcl::TQvDBNavigator* Nav = nullptr;
};

TEST_F(MultiGridNavigatorTest, DownAndUpMoveTheMarkedRowsAndTheyStayMarked) {
  Mark(2);
  Mark(4);
  Data.First();
  Nav->BtnClick(qcl::qvnbDown);
  EXPECT_EQ(Order(), (std::vector<Integer>{1, 3, 2, 5, 4}));
  EXPECT_EQ(Marked(), (std::vector<Integer>{2, 4}));
  Nav->BtnClick(qcl::qvnbDown);  // 4 is last now: nothing moves
  EXPECT_EQ(Order(), (std::vector<Integer>{1, 3, 2, 5, 4}));
  Nav->BtnClick(qcl::qvnbUp);
  Nav->BtnClick(qcl::qvnbUp);
  EXPECT_EQ(Order(), (std::vector<Integer>{2, 1, 4, 3, 5}));
  EXPECT_EQ(Marked(), (std::vector<Integer>{2, 4}));
  EXPECT_EQ(Grid->SelectedRows()->Count(), 2);
}

TEST_F(MultiGridNavigatorTest, SwitchedStylesMakeTheGridsWindowAgainWithItsMarks) {
  Mark(2);
  const HWND before = Grid->Handle();
  Grid->Perform(qcl::WM_QV_STYLESWITCHED, 0, 0);
  Application()->ProcessMessages();
  EXPECT_NE(Grid->Handle(), before);
  EXPECT_TRUE(IsWindowVisible(Grid->Handle()));
  EXPECT_EQ(Marked(), std::vector<Integer>{2});
}

TEST_F(MultiGridNavigatorTest, FindFollowsTheGridWhichIsLetGoWhenFreed) {
  EXPECT_TRUE(Nav->GetButton(qcl::qvnbFind)->Enabled());
  Grid->Free();
  EXPECT_EQ(Nav->QvMultiGrid(), nullptr);
  EXPECT_FALSE(Nav->GetButton(qcl::qvnbFind)->Enabled());
}

}  // namespace
