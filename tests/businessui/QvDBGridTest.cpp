// The platform data grid over a data dataset: the sequenced test, marking and unmarking by ID,
// inverting, stepping between marked rows, Shift ranges and the key table, the columns' values.
#include "businessui/QvDBGrid.h"

#include "GridTestSupport.h"
#include "core/Params.h"
#include "memdata/QvMemoryData.h"
#include "ui/Messages.h"

namespace {

using namespace gridtest;
using businessui::TQvDBGrid;
using vcl::Integer;
using vcl::String;

class QvDBGridTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    OpenRows(12);
    ShowGrid();
  }
  void Press(vcl::Word AKey, vcl::TShiftState AShift = 0) {
    if (!Grid->Focused()) {
      Grid->SetFocus();
      Pump();
    }
    ws.KeyDown(AKey, AShift);
    ws.KeyUp(AKey, AShift);
    Pump();
  }
  void FilterOdd() {
    Filter.F = [](vcl::TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"ID").AsInteger() % 2 == 1; };
    Data.OnFilterRecord = Filter.Method();
    Data.SetFiltered(true);
    Data.First();
  }
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> Filter;
};

TEST_F(QvDBGridTest, ADataSetIsSequencedUnlessItFiltersThroughAHandler) {
  EXPECT_TRUE(Grid->IsSequenced());
  FilterOdd();
  EXPECT_FALSE(Grid->IsSequenced());
  auto* bare = new TQvDBGrid(Form);
  EXPECT_THROW(bare->IsSequenced(), core::QvError) << "no data source";
}

TEST_F(QvDBGridTest, MarkingByIDsIgnoresUnknownOnesAndCountsEachRowOnce) {
  int fired = 0;
  dynsql_test::THandler<void(vcl::TObject*, vcl::TStrings*)> changed{
      [&](vcl::TObject*, vcl::TStrings* AList) { ++fired; }};
  Grid->AfterSelectionChanged = changed.Method();
  EXPECT_EQ(Grid->SelectRows(u"r003;R007;R007;NOPE"), 2);
  EXPECT_EQ(Selected(), "R003;R007");
  EXPECT_EQ(fired, 1) << "one notification for the whole operation";

  core::TQvParameters none;
  EXPECT_EQ(Grid->SelectRowsFromParams(&none), 0);
  EXPECT_EQ(Selected(), "R003;R007") << "an empty list changes nothing";

  core::TQvParameters unmark;
  unmark.NewFromDataType(core::dtString, u"a")->SetAsString(u"R007");
  unmark.NewFromDataType(core::dtString, u"b")->SetAsString(u"R999");
  EXPECT_EQ(Grid->UnSelectRows(&unmark), 1);
  EXPECT_EQ(Selected(), "R003");

  core::TQvParameters numbers;
  numbers.NewFromDataType(core::dtInteger, u"a")->SetAsInteger(3);
  EXPECT_THROW(Grid->SelectRowsFromParams(&numbers), core::QvError);

  fired = 0;
  Grid->SelectAll();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 12);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(Grid->UnSelectRows(nullptr), 0);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
}

TEST_F(QvDBGridTest, InvertingAndSteppingBetweenMarkedRows) {
  Grid->SelectRows(u"R002;R005;R009");
  Grid->InvertSelectedRows();
  EXPECT_EQ(Selected(), "R001;R003;R004;R006;R007;R008;R010;R011;R012");
  Grid->InvertSelectedRows();
  EXPECT_EQ(Selected(), "R002;R005;R009");

  Data.SetRecNo(3);  // an unmarked row between two marked ones
  EXPECT_TRUE(Grid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R005");
  EXPECT_TRUE(Grid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R009");
  EXPECT_FALSE(Grid->GotoNextBookmark()) << "the last marked row stays";
  EXPECT_EQ(Current(), "R009");
  EXPECT_TRUE(Grid->GotoPrevBookmark());
  EXPECT_EQ(Current(), "R005");
}

TEST_F(QvDBGridTest, AFilteredDataSetIsMarkedUnmarkedAndSteppedByItsVisibleRows) {
  FilterOdd();
  ASSERT_FALSE(Grid->IsSequenced());
  EXPECT_EQ(Grid->SelectRows(u"R003;R004;R007"), 2) << "R004 is filtered out";
  EXPECT_EQ(Selected(), "R003;R007");
  Data.First();
  EXPECT_TRUE(Grid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R003");
  EXPECT_TRUE(Grid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R007");
  core::TQvParameters unmark;
  unmark.NewFromDataType(core::dtString, u"a")->SetAsString(u"R003");
  EXPECT_EQ(Grid->UnSelectRows(&unmark), 1);
  EXPECT_EQ(Current(), "R007") << "unmarking keeps the current record";
  Grid->SelectAll();
  EXPECT_EQ(Selected(), "R001;R003;R005;R007;R009;R011");
  Grid->InvertSelectedRows();
  EXPECT_EQ(Selected(), "");
}

TEST_F(QvDBGridTest, ShiftRangesGrowShrinkAndStartAgainAfterShiftIsReleased) {
  Data.SetRecNo(5);
  Pump();
  for (int i = 0; i < 3; ++i) Press(vcl::VK_DOWN, vcl::ssShift);
  EXPECT_EQ(Current(), "R008");
  EXPECT_EQ(Selected(), "R005;R006;R007;R008");
  Press(vcl::VK_UP, vcl::ssShift);
  EXPECT_EQ(Selected(), "R005;R006;R007");
  EXPECT_EQ(Current(), "R007");
  Press(vcl::VK_DOWN);
  EXPECT_EQ(Current(), "R008");
  Press(vcl::VK_DOWN, vcl::ssShift);
  EXPECT_EQ(Selected(), "R005;R006;R007;R008;R009") << "a new range starts at the current row";
  Press(vcl::VK_END, vcl::ssShift);
  EXPECT_EQ(Current(), "R012");
  EXPECT_EQ(Selected(), "R005;R006;R007;R008;R009;R010;R011;R012");
}

TEST_F(QvDBGridTest, TheKeyTable) {
  struct Row {
    vcl::Word Key;
    vcl::TShiftState Shift;
    const char* Before;  // selection before
    const char* After;
  };
  const Row rows[] = {
      {'A', vcl::ssCtrl, "", "R001;R002;R003;R004;R005;R006;R007;R008;R009;R010;R011;R012"},
      {vcl::VK_INSERT, vcl::ssCtrl, "R002", "R001;R002;R003;R004;R005;R006;R007;R008;R009;R010;R011;R012"},
      {vcl::VK_DELETE, vcl::ssCtrl, "R002;R004", ""},
      {'A', vcl::ssShift | vcl::ssCtrl, "R002;R004", ""},
      {vcl::VK_INSERT, 0, "", "R001"},
      {vcl::VK_DOWN, vcl::ssShift | vcl::ssCtrl, "R001", ""},
  };
  for (const Row& r : rows) {
    Grid->UnselectAll();
    Data.First();
    Pump();
    if (*r.Before) Grid->SelectRows(String(vcl::Utf8ToString(r.Before)));
    Press(r.Key, r.Shift);
    EXPECT_EQ(Selected(), r.After) << "key " << r.Key << " shift " << r.Shift;
  }
  // Alt+Down and Alt+Up step between marked rows.
  Grid->SelectRows(u"R004;R010");
  Data.First();
  Press(vcl::VK_DOWN, vcl::ssAlt);
  EXPECT_EQ(Current(), "R004");
  Press(vcl::VK_DOWN, vcl::ssAlt);
  EXPECT_EQ(Current(), "R010");
  Press(vcl::VK_UP, vcl::ssAlt);
  EXPECT_EQ(Current(), "R004");
  // A read-only grid consumes Alt+Delete without deleting or asking.
  Grid->SetReadOnly(true);
  Press(vcl::VK_DELETE, vcl::ssAlt);
  EXPECT_EQ(ui.MessageBoxes().size(), 0u);
  EXPECT_EQ(Data.RecordCount(), 12);
}

TEST_F(QvDBGridTest, TitlesAndCellsShowTheirColumnsHintAndTheHotTitleIsTracked) {
  auto* name = Grid->QvColumns()->AddColumn();
  name->SetFieldName(u"NAME");
  name->Title()->SetCaption(u"Název");
  auto* amount = Grid->QvColumns()->AddColumn();
  amount->SetFieldName(u"AMOUNT");
  amount->Hint = u"Částka s DPH";
  Pump();
  const auto over = [&](Integer ACol, Integer ARow) {
    const vcl::TRect r = Grid->CellRect(Grid->IndicatorOffset() + ACol, ARow);
    ws.MouseMove(Grid->Handle(), {r.Left + 4, r.Top + 4});
    Pump();
    return Grid->ShowHint() ? U8(Grid->Hint()) : std::string("(none)");
  };
  EXPECT_EQ(over(1, 0), "Částka s DPH");
  EXPECT_EQ(over(0, 0), "Název") << "the caption when the column has no hint";
  EXPECT_EQ(Grid->MouseCell().X, Grid->IndicatorOffset());
  EXPECT_EQ(over(0, 2), "(none)") << "cells show no hint unless asked";
  EXPECT_EQ(Grid->MouseCell().X, -1) << "the hot title is left";
  Grid->ShowCellHint = true;
  Grid->OnShowCellHint = [](String& AText, Integer AIndex, Integer ARow) {
    AText += u" (" + vcl::IntToStr(AIndex) + u"/" + vcl::IntToStr(ARow) + u")";
  };
  EXPECT_EQ(over(1, 3), "Částka s DPH (1/3)");
}

TEST(QvDBGridCommon, UnmarkingAllAnswersWhatIsSelectedAfterwards) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem system{&ws};
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  for (Integer i = 1; i <= 5; ++i) data.AppendRecord({vcl::Variant(i)});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  TQvDBGrid grid;
  grid.SetDataSource(&source);
  grid.SetMultiSelect(true);
  grid.SelectAll();
  ASSERT_EQ(grid.SelectedRows()->Count(), 5);
  EXPECT_EQ(grid.UnSelectRows(nullptr), 0) << "not the count before the clearing";
  EXPECT_EQ(grid.SelectedRows()->Count(), 0);
  grid.SetDataSource(nullptr);
}

}  // namespace
