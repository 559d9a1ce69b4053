// The data grid over the in-memory dataset on the headless window system: layout from the fields,
// rows from the link's window, painting of titles, indicator and field texts, keys through the
// dataset, multi-row selection, editing, the vertical scroll bar, and the columns' stream form.
#include "controls/VclDBGrids.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>

#include "base/ComponentStreams.h"
#include "base/Utf.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

// The address sanitizer's allocator counts the bytes the program holds (its own header is not
// always installed; the runtime always has the entry).
#if defined(__SANITIZE_ADDRESS__)
#define MIRVANE_HEAP_COUNTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRVANE_HEAP_COUNTED 1
#endif
#endif
#ifdef MIRVANE_HEAP_COUNTED
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace qvcl;
using vcl::Integer;
using vcl::String;

std::string U8(const String& s) { return vcl::StringToUtf8(s); }

/// A data grid AGridWidth wide and 200 high on a shown form, over an in-memory table whose fields
/// the test class defines; the grid gets no data source yet.
class GridFixture : public ::testing::Test {
 protected:
  explicit GridFixture(Integer AGridWidth) : FGridWidth(AGridWidth) {}
  /// Adds the field definitions to Data (and opens it where the test wants it open from the start).
  virtual void DefineData() = 0;
  void SetUp() override {
    DefineData();
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, FGridWidth + 216, 339);
    Grid = new TQVclDBGrid(Form);
    Grid->SetBorderStyle(vcl::bsNone);
    Grid->SetBounds(0, 0, FGridWidth, 200);
    Grid->SetParent(Form);
    Form->Show();
  }
  void TearDown() override {
    Form->Free();
    Pump();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }

  vcl::THeadlessWindowSystem WS;
  vcl::TScopedWindowSystem Installed{&WS};
  cmpl::TRxMemoryData Data;
  vcl::TDataSource Source;
  vcl::TForm* Form = nullptr;
  TQVclDBGrid* Grid = nullptr;

 private:
  Integer FGridWidth;
};

/// A data grid whose dataset is an in-memory table of N records "N" (integer) and "Name" (text).
class DBGridTest : public GridFixture {
 protected:
  DBGridTest() : GridFixture(300) {}
  void DefineData() override {
    Data.FieldDefs().Add(u"N", vcl::ftInteger);
    Data.FieldDefs().Add(u"Name", vcl::ftString, 20);
    Data.Open();
    Source.SetDataSet(&Data);
  }
  void Fill(Integer ACount) {
    Data.DisableControls();
    for (Integer i = 1; i <= ACount; ++i)
      Data.AppendRecord({vcl::Variant(i), vcl::Variant(u"name " + vcl::Utf8ToString(std::to_string(i)))});
    Data.First();
    Data.EnableControls();
  }
  void Attach() {
    Grid->SetDataSource(&Source);
    Pump();
    Grid->SetFocus();
    Pump();
  }
  void Key(vcl::Word k, vcl::TShiftState s = 0) {
    WS.PressKey(k, s);
    Pump();
  }
  Integer N() { return Data.FieldByName(u"N").AsInteger(); }
};

/// An in-memory table that can be made to read forward only.
struct TForwardOnlyData : cmpl::TRxMemoryData {
  using cmpl::TRxMemoryData::SetUniDirectional;
};

TEST_F(DBGridTest, AForwardOnlyDatasetIsRefusedWhenAssignedAndWhenItOpens) {
  const std::string refused = "Operation not allowed on a unidirectional dataset";
  Fill(3);
  Attach();
  TForwardOnlyData fwd;
  fwd.FieldDefs().Add(u"X", vcl::ftInteger);
  vcl::TDataSource fwdSource;
  fwdSource.SetDataSet(&fwd);
  fwd.SetUniDirectional(true);
  try {
    Grid->SetDataSource(&fwdSource);
    ADD_FAILURE() << "assigned";
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()), refused);
  }
  EXPECT_EQ(Grid->DataSource(), &Source) << "the old source stays";
  EXPECT_EQ(Grid->ColCount(), 3);

  fwd.SetUniDirectional(false);
  Grid->SetDataSource(&fwdSource);
  fwd.SetUniDirectional(true);
  try {
    fwd.Open();
    ADD_FAILURE() << "opened under the grid";
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()), refused);
  }
  EXPECT_EQ(Grid->ColCount(), 2) << "the grid laid out nothing of it";
  Grid->SetDataSource(nullptr);
}

TEST_F(DBGridTest, LaysOutOneColumnPerFieldAndOneRowPerBufferedRecord) {
  EXPECT_EQ(Grid->ColCount(), 2);
  Fill(30);
  Attach();
  EXPECT_EQ(Grid->ColCount(), 3);
  EXPECT_EQ(Grid->FixedCols(), 1);
  EXPECT_EQ(Grid->FixedRows(), 1);
  EXPECT_EQ(Grid->ColWidths(0), 17) << "the indicator column";
  const Integer textH = Grid->Canvas()->TextHeight(u"Wg");
  EXPECT_EQ(Grid->DefaultRowHeight(), textH + 7 + 1);
  EXPECT_EQ(Grid->Columns()->State(), csDefault);
  EXPECT_EQ(Grid->Columns()->Items(1)->Title()->Caption(), u"Name");
  EXPECT_EQ(Grid->Columns()->Items(0)->Alignment(), taRightJustify) << "numbers align right";
  // Rows: the title plus as many records as fit.
  const Integer visible = Grid->VisibleRowCount();
  EXPECT_EQ(Grid->RowCount(), visible + 1);
  EXPECT_EQ(Grid->DataLink()->BufferCount(), visible);
  EXPECT_EQ(Grid->Row(), 1);
  Data.Close();
  EXPECT_EQ(Grid->RowCount(), 2) << "an inactive link shows one empty row";
}

TEST_F(DBGridTest, PaintsTitlesTextsAndTheArrowInTheCurrentRowOnly) {
  Fill(5);
  Attach();
  Data.MoveBy(2);
  WS.ClearPaintLog();
  Grid->Repaint();
  std::vector<std::string> texts;
  int polygons = 0;
  for (const String& l : WS.PaintLog()) {
    const std::string s = U8(l);
    if (s.find(": Text ") != std::string::npos) texts.push_back(s.substr(s.find('"')));
    if (s.find(": Polygon ") != std::string::npos) ++polygons;
  }
  EXPECT_EQ(polygons, 1) << "one arrow";
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("\"N\" #000000"));
  EXPECT_TRUE(has("\"name 1\" #000000"));
  EXPECT_TRUE(has("\"name 5\" #000000"));
  EXPECT_EQ(Data.FieldByName(u"N").AsInteger(), 3) << "painting leaves the cursor where it was";
}

TEST_F(DBGridTest, HomeAndEndGoToTheEndRecordsOfARowSelectGridAndToTheEndColumnsOtherwise) {
  Fill(20);
  Attach();
  Key(vcl::VK_END);
  EXPECT_EQ(N(), 1) << "cells: the record stays";
  EXPECT_EQ(Grid->SelectedIndex(), 1) << "the last column";
  Key(vcl::VK_HOME);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  Grid->SetOptions(Grid->Options() | dgRowSelect);
  Key(vcl::VK_END);
  EXPECT_EQ(N(), 20);
  Key(vcl::VK_HOME);
  EXPECT_EQ(N(), 1);
}

TEST_F(DBGridTest, KeysMoveTheDatasetAndDownAtTheEndAppends) {
  Fill(20);
  Attach();
  struct TCase {
    const char* Name;
    vcl::Word Key;
    vcl::TShiftState Shift;
    Integer N;
  };
  static const TCase cases[] = {
      {"down", vcl::VK_DOWN, 0, 2},          {"page down", vcl::VK_NEXT, 0, 2 + 0},
      {"ctrl end", vcl::VK_END, vcl::ssCtrl, 20}, {"up", vcl::VK_UP, 0, 19},
      {"ctrl home", vcl::VK_HOME, vcl::ssCtrl, 1},
  };
  for (const auto& c : cases) {
    if (std::string(c.Name) == "page down") {
      Key(c.Key, c.Shift);
      EXPECT_EQ(N(), 2 + Grid->VisibleRowCount()) << c.Name;
      continue;
    }
    Key(c.Key, c.Shift);
    EXPECT_EQ(N(), c.N) << c.Name;
    EXPECT_EQ(Grid->Row() - 1, Grid->DataLink()->ActiveRecord()) << c.Name;
  }
  Key(vcl::VK_END, vcl::ssCtrl);
  Key(vcl::VK_DOWN);
  EXPECT_EQ(Data.State(), vcl::dsInsert);
  Key(vcl::VK_UP);
  EXPECT_EQ(Data.State(), vcl::dsBrowse) << "Up from an untouched new record cancels it";
  EXPECT_EQ(Data.RecordCount(), 20);
}

TEST_F(DBGridTest, ShiftTabOnTheFirstColumnGoesToThePreviousRecordsLastColumn) {
  Fill(5);
  Attach();
  Data.MoveBy(2);
  Grid->SetSelectedIndex(0);
  Key(vcl::VK_TAB, vcl::ssShift);
  EXPECT_EQ(N(), 2);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  Data.First();
  Grid->SetSelectedIndex(0);
  Key(vcl::VK_TAB, vcl::ssShift);
  EXPECT_EQ(N(), 1) << "on the first record: its own last column";
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  Key(vcl::VK_TAB);
  Key(vcl::VK_TAB);
  EXPECT_EQ(N(), 2) << "Tab past the last column: the next record";
  EXPECT_EQ(Grid->SelectedIndex(), 1);
}

TEST_F(DBGridTest, VerticalBarFollowsTheRecordNumber) {
  Fill(10);
  Grid->SetBounds(0, 0, 300, 4 * Grid->DefaultRowHeight() + 40);
  Attach();
  const Integer page = Grid->VisibleRowCount();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nMax, 10 + page - 1);
  EXPECT_EQ(si.nPage, static_cast<vcl::Cardinal>(page));
  Data.MoveBy(5);
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nPos, 6);
  Grid->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  EXPECT_EQ(N(), 10);
  Grid->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBPOSITION | (4 << 16), 0);
  EXPECT_EQ(N(), 4);
}

TEST_F(DBGridTest, TheVerticalBarShowsOnlyWhenTheRecordsOverflowTheRows) {
  Grid->SetBounds(0, 0, 300, 4 * Grid->DefaultRowHeight() + 40);
  Attach();
  const Integer page = Grid->VisibleRowCount();
  for (const Integer records : {page - 1, page + 6}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    Data.EmptyTable();
    Fill(records);
    Pump();
    EXPECT_EQ(Grid->ClientWidth() < Grid->Width(), records > page);
  }
}

TEST_F(DBGridTest, ANonSequencedDatasetGetsAThreePositionBar) {
  Fill(10);
  Data.SetFiltered(true);  // a filtered table does not know record numbers
  Attach();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 4);
  EXPECT_EQ(si.nPos, 0) << "at the beginning";
  Data.MoveBy(3);
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nPos, 2);
  Data.Last();
  vcl::GetScrollInfo(Grid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nPos, 4);
}

TEST_F(DBGridTest, ScrollingByOneRecordMovesTheRowsByOneRowAndTheWheelMovesTheDataset) {
  Fill(30);
  Attach();
  const Integer visible = Grid->VisibleRowCount();
  Data.MoveBy(visible - 1);  // the last visible row
  Pump();
  WS.ClearPaintLog();
  Data.Next();  // the window scrolls by one record
  Pump();
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), visible - 1);
  EXPECT_EQ(Grid->Row(), visible);
  WS.Wheel(Grid->Handle(), {50, 50}, -2);
  Pump();
  EXPECT_EQ(N(), visible + 1 + 2);
  struct TWheel : vcl::TObject {
    void Handle(vcl::TObject*, vcl::TShiftState, Integer, vcl::TPoint, bool& handled) { handled = true; }
  } wheel;
  Grid->OnMouseWheel = {&wheel, &TWheel::Handle};
  WS.Wheel(Grid->Handle(), {50, 50}, -1);
  Pump();
  EXPECT_EQ(N(), visible + 1 + 2) << "a handler that takes the wheel keeps the dataset";
  Grid->OnMouseWheel = {};
}

TEST_F(DBGridTest, AWheelHandlerThatLeavesTheNotchLetsTheRecordMove) {
  Fill(10);
  Attach();
  struct TWheel : vcl::TObject {
    bool Take = false;
    int Heard = 0;
    void Any(vcl::TObject*, vcl::TShiftState, Integer, vcl::TPoint, bool& handled) {
      ++Heard;
      handled = Take;
    }
    void Notch(vcl::TObject*, vcl::TShiftState, vcl::TPoint, bool& handled) {
      ++Heard;
      handled = Take;
    }
  } wheel;
  Grid->OnMouseWheel = {&wheel, &TWheel::Any};
  WS.Wheel(Grid->Handle(), {50, 50}, -1);
  Pump();
  EXPECT_EQ(N(), 2) << "OnMouseWheel heard it and left it";
  Grid->OnMouseWheel = {};
  Grid->OnMouseWheelDown = {&wheel, &TWheel::Notch};
  Grid->OnMouseWheelUp = {&wheel, &TWheel::Notch};
  WS.Wheel(Grid->Handle(), {50, 50}, -2);
  WS.Wheel(Grid->Handle(), {50, 50}, 1);
  Pump();
  EXPECT_EQ(N(), 3);
  EXPECT_EQ(wheel.Heard, 4);
  wheel.Take = true;
  WS.Wheel(Grid->Handle(), {50, 50}, -1);
  Pump();
  EXPECT_EQ(N(), 3) << "a handler that takes the notch keeps the dataset";
}

/// The data grid with its timed scrolling step open to the tests.
struct TStepGrid : TQVclDBGrid {
  static constexpr vcl::Byte Up = sdUp, Down = sdDown;
  static void Step(TQVclCustomDBGrid& AGrid, vcl::Byte ADirection) { (AGrid.*(&TStepGrid::AutoScrollStep))(ADirection); }
};

TEST_F(DBGridTest, TimedScrollingMovesTheDatasetPastTheRowsShown) {
  Fill(30);
  Attach();
  const Integer visible = Grid->VisibleRowCount();
  ASSERT_GT(visible, 2);
  TStepGrid::Step(*Grid, TStepGrid::Down);
  EXPECT_EQ(N(), visible + 1) << "the record below the last row shown";
  TStepGrid::Step(*Grid, TStepGrid::Up);
  EXPECT_EQ(N(), 1) << "the record above the first row shown";
  TStepGrid::Step(*Grid, TStepGrid::Up);
  EXPECT_EQ(N(), 1);
}

TEST_F(DBGridTest, ScalingScalesTheIndicatorTheGivenWidthsAndFontsAndKeepsTheFieldsWidths) {
  Fill(3);
  Attach();
  Grid->SetParentFont(false);
  const Integer nameWidth = Grid->ColWidths(2);
  const Integer fontHeight = Grid->Font()->Height();
  const Integer titleHeight = Grid->TitleFont()->Height();
  const Integer displayWidths[] = {Data.Fields(0).DisplayWidth(), Data.Fields(1).DisplayWidth()};
  Grid->ChangeScale(2, 1);
  EXPECT_EQ(Grid->ColWidths(0), 34) << "the indicator";
  EXPECT_EQ(Grid->Width(), 600);
  EXPECT_EQ(Grid->Font()->Height(), 2 * fontHeight);
  EXPECT_EQ(Grid->TitleFont()->Height(), 2 * titleHeight);
  EXPECT_FALSE(Grid->ParentFont());
  EXPECT_EQ(Data.Fields(0).DisplayWidth(), displayWidths[0]) << "default columns leave their fields' widths";
  EXPECT_EQ(Data.Fields(1).DisplayWidth(), displayWidths[1]);
  EXPECT_GT(Grid->ColWidths(2), nameWidth) << "and widen with their font";

  Grid->Columns()->SetState(csCustomized);
  TColumn* n = Grid->Columns()->Items(0);
  n->SetWidth(50);
  n->Font()->SetHeight(20);
  n->Title()->Font()->SetHeight(10);
  Grid->ChangeScale(2, 1);
  EXPECT_EQ(n->Width(), 100);
  EXPECT_EQ(Grid->ColWidths(1), 100);
  EXPECT_EQ(n->Font()->Height(), 40);
  EXPECT_EQ(n->Title()->Font()->Height(), 20);
  EXPECT_EQ(Grid->ColWidths(0), 68);
}

TEST_F(DBGridTest, AThumbDropWithoutRecordNumbersMovesAPageTowardsItAtMostOncePerThrottle) {
  Fill(40);
  Data.SetFiltered(true);  // no record numbers: the bar has the positions 0, 2 (between) and 4
  Attach();
  const Integer page = Grid->VisibleRowCount();
  ASSERT_GT(page, 1);
  auto drop = [&](Integer APos) {
    Grid->Perform(vcl::WM_VSCROLL, static_cast<vcl::WPARAM>((APos << 16) | vcl::SB_THUMBPOSITION), 0);
    Pump();
  };
  auto goTo = [&](Integer AN) {  // First and Last leave the dataset at its beginning and end
    Data.First();
    if (AN == 40) Data.Last();
    else Data.MoveBy(AN - 1);
    Pump();
    WS.Advance(2 * vcl::DoubleClickTime);
  };
  const struct {
    Integer From, Pos, Expected;
  } cases[] = {
      {1, 1, 1 + page},   {1, 2, 1 + page},   {1, 3, 1 + page}, {1, 4, 40},        {20, 0, 1},
      {20, 1, 20 - page}, {20, 2, 20},        {20, 3, 20 + page}, {40, 1, 40 - page}, {40, 2, 40 - page},
      {40, 3, 40 - page}, {40, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.From) + " to position " + std::to_string(c.Pos));
    goTo(c.From);
    drop(c.Pos);
    EXPECT_EQ(N(), c.Expected);
  }
  goTo(20);
  drop(3);
  WS.Advance(2 * vcl::DoubleClickTime - 1);
  drop(3);
  EXPECT_EQ(N(), 20 + page) << "the second drop came too soon";
  WS.Advance(1);
  drop(3);
  EXPECT_EQ(N(), 20 + 2 * page);
  // A move that fails still counts for the throttle.
  struct TRefuse : vcl::TObject {
    void Scroll(vcl::TDataSet*) { throw vcl::Exception(u"no move"); }
  } refuse;
  goTo(20);
  Data.BeforeScroll = vcl::TDataSetNotifyEvent(&refuse, &TRefuse::Scroll);
  EXPECT_THROW(drop(3), vcl::Exception);
  Data.BeforeScroll = {};
  drop(3);
  EXPECT_EQ(N(), 20) << "the drop after the failed one came too soon";
}

TEST_F(DBGridTest, ShiftDownSelectsARangeAndShiftUpShrinksIt) {
  Fill(12);
  Grid->SetOptions(Grid->Options() | dgMultiSelect);
  Attach();
  Data.MoveBy(4);  // record 5
  for (int i = 0; i < 3; ++i) Key(vcl::VK_DOWN, vcl::ssShift);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 4);
  EXPECT_EQ(N(), 8);
  Key(vcl::VK_UP, vcl::ssShift);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 3);
  EXPECT_EQ(N(), 7);
  Key(vcl::VK_DOWN);  // a move without Shift ends the selection
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  Grid->SetOptions(Grid->Options() | dgConfirmDelete);
  Key(vcl::VK_DOWN, vcl::ssShift);
  Key(vcl::VK_DOWN, vcl::ssShift);
  ASSERT_EQ(Grid->SelectedRows()->Count(), 3);
  Key(vcl::VK_DELETE, vcl::ssCtrl);
  EXPECT_EQ(Data.RecordCount(), 9);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  Grid->SetOptions(Grid->Options() & ~dgMultiSelect);
}

TEST_F(DBGridTest, EditingWritesTheTextToTheField) {
  Fill(3);
  Attach();
  Grid->SetSelectedIndex(1);
  WS.TypeText(u"renamed\r");
  Pump();
  EXPECT_EQ(Data.FieldByName(u"Name").AsString(), u"renamed");
  Key(vcl::VK_DOWN);
  EXPECT_EQ(Data.State(), vcl::dsBrowse) << "leaving the record posts it";
  Data.First();
  EXPECT_EQ(Data.FieldByName(u"Name").AsString(), u"renamed");
  Grid->SetReadOnly(true);
  WS.TypeText(u"x");
  Pump();
  EXPECT_EQ(Data.State(), vcl::dsBrowse) << "a read-only grid does not edit";
}

TEST_F(DBGridTest, TypedTextSurvivesCodeChangingAnotherFieldOfTheRecord) {
  Fill(3);
  Attach();
  Grid->SetSelectedIndex(1);
  WS.TypeText(u"typed");
  Pump();
  ASSERT_EQ(Data.State(), vcl::dsEdit);
  Data.FieldByName(u"N").SetAsInteger(99);  // code, while the editor holds the typed text
  EXPECT_EQ(Data.FieldByName(u"Name").AsString(), u"typed") << "written before the other change shows";
  Data.FieldByName(u"Name").SetAsString(u"by code");  // the edited field itself: the code wins
  Data.Post();
  Data.First();
  EXPECT_EQ(N(), 99);
  EXPECT_EQ(Data.FieldByName(u"Name").AsString(), u"by code");
}

TEST_F(DBGridTest, AFieldAskingForTheFocusGetsItsColumnAndTheEditor) {
  Fill(3);
  Attach();
  ASSERT_FALSE(Grid->EditorMode());
  ASSERT_EQ(Grid->SelectedIndex(), 0);
  Data.FieldByName(u"Name").FocusControl();
  Pump();
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  EXPECT_TRUE(Grid->EditorMode());
}

TEST_F(DBGridTest, ActionsOnTheDataSourceGoThroughTheLink) {
  Fill(3);
  Attach();
  struct TSourceAction : vcl::TBasicAction {
    vcl::TObject* Executed = nullptr;
    vcl::TObject* Updated = nullptr;
    bool HandlesTarget(vcl::TObject* ATarget) override { return dynamic_cast<vcl::TDataSource*>(ATarget) != nullptr; }
    void ExecuteTarget(vcl::TObject* ATarget) override { Executed = ATarget; }
    void UpdateTarget(vcl::TObject* ATarget) override { Updated = ATarget; }
  } action;
  EXPECT_TRUE(Grid->ExecuteAction(&action));
  EXPECT_TRUE(Grid->UpdateAction(&action));
  EXPECT_EQ(action.Executed, &Source);
  EXPECT_EQ(action.Updated, &Source);
  vcl::TBasicAction other;  // takes no target: neither link nor grid handles it
  EXPECT_FALSE(Grid->ExecuteAction(&other));
}

TEST_F(DBGridTest, ATitleFontChangeReLaysTheTitles) {
  Fill(3);
  Attach();
  ASSERT_TRUE(Grid->ParentFont());
  const Integer first = Grid->RowHeights(0);
  Form->Font()->SetSize(Form->Font()->Size() * 2);  // the parent's font: titles follow as well
  EXPECT_EQ(Grid->TitleFont()->Size(), Form->Font()->Size());
  EXPECT_GT(Grid->RowHeights(0), first);
  EXPECT_TRUE(Grid->ParentFont());
  const Integer before = Grid->RowHeights(0);
  Grid->TitleFont()->SetSize(Grid->TitleFont()->Size() * 3);
  EXPECT_GT(Grid->RowHeights(0), before);
  EXPECT_FALSE(Grid->ParentFont()) << "the grid's own title font no longer follows the parent";
}

TEST_F(DBGridTest, ADraggedDefaultColumnKeepsItsPlaceAndItsWidthGoesToTheField) {
  Fill(3);
  Attach();
  ASSERT_EQ(Grid->Columns()->State(), csDefault);
  Grid->Columns()->Items(1)->SetIndex(0);
  Grid->LayoutChanged();
  EXPECT_EQ(Grid->Columns()->Items(0)->FieldName(), u"Name");
  EXPECT_EQ(Data.Fields(0).FieldName(), u"Name") << "the field moved with its column";
  EXPECT_EQ(Grid->Fields(0), &Data.FieldByName(u"Name")) << "the first data column shows it";

  vcl::TField& n = Data.FieldByName(u"N");
  Grid->Canvas()->Font()->Assign(*Grid->Columns()->Items(1)->Font());
  const Integer digit = Grid->Canvas()->TextWidth(u"0");
  Grid->SetColWidths(2, 4 + 12 * digit);  // as the user sizing the column does
  EXPECT_EQ(n.DisplayWidth(), 12);
  Grid->LayoutChanged();
  EXPECT_EQ(Grid->ColWidths(2), 4 + 12 * digit);
}

TEST_F(DBGridTest, AColumnsMenuComesUpOnARightClickAndIsForgottenWhenFreed) {
  Fill(3);
  Attach();
  Grid->Columns()->SetState(csCustomized);
  struct TSink : vcl::TObject {
    vcl::TComponent* For = nullptr;
    int Shown = 0;
    void Popped(vcl::TObject* Sender) {
      ++Shown;
      For = static_cast<vcl::TPopupMenu*>(Sender)->PopupComponent();
    }
  } sink;
  auto* menu = new vcl::TPopupMenu(nullptr);  // not the form's: only the free notification tells
  menu->OnPopup = {&sink, &TSink::Popped};
  Grid->Columns()->Items(1)->SetPopupMenu(menu);
  const vcl::TRect other = Grid->CellRect(1, 1), mine = Grid->CellRect(2, 1);
  WS.Click(Grid->Handle(), {other.Left + 3, other.Top + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(sink.Shown, 0) << "the first column has no menu";
  WS.Click(Grid->Handle(), {mine.Left + 3, mine.Top + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(sink.Shown, 1);
  EXPECT_EQ(sink.For, Grid);
  EXPECT_EQ(menu->PopupPoint(), Grid->ClientToScreen({mine.Left + 3, mine.Top + 3}));
  TQVclDBGrid copy(nullptr);  // Assign takes the menu along
  copy.Columns()->Assign(*Grid->Columns());
  EXPECT_EQ(copy.Columns()->Items(1)->PopupMenu(), menu);
  menu->Free();
  EXPECT_EQ(Grid->Columns()->Items(1)->PopupMenu(), nullptr);
  WS.Click(Grid->Handle(), {mine.Left + 3, mine.Top + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(sink.Shown, 1);
}

TEST_F(DBGridTest, ClickingADataRowMovesTheDatasetAndTitleClickReportsTheColumn) {
  Fill(10);
  Attach();
  struct TSink : vcl::TObject {
    TColumn* Title = nullptr;
    void TitleClicked(TColumn* c) { Title = c; }
  } sink;
  Grid->OnTitleClick = {&sink, &TSink::TitleClicked};
  const vcl::TRect r = Grid->CellRect(2, 4);
  WS.Click(Grid->Handle(), {r.Left + 5, r.Top + 3});
  Pump();
  EXPECT_EQ(N(), 4);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  const vcl::TRect t = Grid->CellRect(1, 0);
  WS.Click(Grid->Handle(), {t.Left + 5, t.Top + 3});
  Pump();
  EXPECT_EQ(sink.Title, Grid->Columns()->Items(0));
}

TEST_F(DBGridTest, CustomisedColumnsFollowTheirFieldsUntilSet) {
  Fill(3);
  Attach();
  Grid->Columns()->SetState(csCustomized);
  ASSERT_EQ(Grid->Columns()->Count(), 2);
  TColumn* name = Grid->Columns()->Items(1);
  EXPECT_TRUE(name->Stored());
  EXPECT_EQ(name->Title()->Caption(), u"Name");
  const Integer followed = name->Width();
  name->SetColor(name->Color());  // the followed value, now fixed
  EXPECT_TRUE(name->AssignedValues() & cvColor);
  name->SetVisible(false);
  EXPECT_EQ(name->Width(), -1);
  EXPECT_EQ(name->RealWidth(), followed);
  EXPECT_EQ(Grid->ColCount(), 3);
  EXPECT_EQ(Grid->ColWidths(2), -1) << "an invisible column is hidden";
  auto* bad = Grid->Columns()->Add();
  bad->SetFieldName(u"NOSUCHFIELD");
  EXPECT_EQ(bad->Field(), nullptr);
  Grid->Repaint();  // an empty column, the grid keeps working
  Grid->Columns()->SetState(csDefault);
  EXPECT_EQ(Grid->Columns()->Count(), 2) << "default columns built again from the fields";
}

TEST_F(DBGridTest, ColumnsStreamIsReadBackByASecondGrid) {
  Fill(3);
  Attach();
  Grid->Columns()->SetState(csCustomized);
  Grid->Columns()->Items(0)->Title()->SetCaption(u"Číslo");
  Grid->Columns()->Items(0)->SetWidth(50);
  Grid->Columns()->Items(1)->PickList()->Add(u"alpha");
  Grid->Columns()->Items(1)->SetAlignment(taCenter);
  vcl::TMemoryStream stream;
  Grid->Columns()->SaveToStream(stream);
  auto* second = new TQVclDBGrid(Form);
  second->SetParent(Form);
  second->SetDataSource(&Source);
  stream.SetPosition(0);
  second->Columns()->LoadFromStream(stream);
  ASSERT_EQ(second->Columns()->Count(), 2);
  TColumn* a = second->Columns()->Items(0);
  TColumn* b = second->Columns()->Items(1);
  EXPECT_EQ(a->FieldName(), u"N");
  EXPECT_EQ(a->Title()->Caption(), u"Číslo");
  EXPECT_EQ(a->Width(), 50);
  EXPECT_EQ(b->Alignment(), taCenter);
  ASSERT_EQ(b->PickList()->Count(), 1);
  EXPECT_EQ(b->Title()->Caption(), u"Name") << "not set: follows the field";
  EXPECT_FALSE(b->AssignedValues() & cvWidth);
  // A broken stream leaves the columns as they were.
  vcl::TMemoryStream broken;
  broken.Write("TPF0\x0fTColumnsWrapper", 20);
  broken.SetPosition(0);
  EXPECT_ANY_THROW(second->Columns()->LoadFromStream(broken));
  EXPECT_EQ(second->Columns()->Count(), 2);
}

TEST_F(DBGridTest, AHugeColumnsStreamIsReadAndTornDown) {
  // Far more columns than any form has, as a runaway or hostile stream carries: reading them in
  // and freeing them again goes column by column, never through the whole list per column.
  constexpr Integer kMany = 40000;
  Fill(2);
  Attach();
  vcl::TMemoryStream stream;
  {
    TDBGridColumns many(nullptr);
    for (Integer i = 0; i < kMany; ++i) many.Add()->SetFieldName(i % 2 ? u"N" : u"Name");
    many.SaveToStream(stream);
    many.Delete(kMany / 2);  // one column from the middle: its neighbours close up
    EXPECT_EQ(many.Items(kMany / 2)->FieldName(), u"N");
    EXPECT_EQ(many.Count(), kMany - 1);
  }
  stream.SetPosition(0);
  Grid->Columns()->LoadFromStream(stream);
  ASSERT_EQ(Grid->Columns()->Count(), kMany);
  EXPECT_EQ(Grid->ColCount(), kMany + 1);
  EXPECT_EQ(Grid->Columns()->Items(kMany - 1)->Field(), &Data.FieldByName(u"N"));
  Grid->Columns()->SetState(csDefault);
  EXPECT_EQ(Grid->Columns()->Count(), 2);
}

/// A columns stream of ACount columns, each set up by AColumn (given the column's number).
void WriteColumns(vcl::TStream& AStream, Integer ACount, void (*AColumn)(TColumn&, Integer)) {
  TDBGridColumns columns(nullptr);
  for (Integer i = 0; i < ACount; ++i) AColumn(*columns.Add(), i);
  columns.SaveToStream(AStream);
  AStream.SetPosition(0);
}

// What a grid holds for the columns it read, against the stream they came from: a column costs a
// small multiple of its bytes in the stream, however little the stream says of it (a column that
// is only named, or nothing at all but the visibility every column writes).
TEST_F(DBGridTest, ReadColumnsHoldASmallMultipleOfTheirStream) {
#ifndef MIRVANE_HEAP_COUNTED
  GTEST_SKIP() << "the heap is counted by the address sanitizer's allocator";
#else
  struct Case {
    const char* what;
    void (*column)(TColumn&, Integer);
    double mostPerByte;
  };
  const Case cases[] = {
      {"named and titled",
       [](TColumn& c, Integer i) {
         c.SetFieldName(i % 2 ? u"N" : u"Name");
         c.Title()->SetCaption(u"Sloupec " + vcl::Utf8ToString(std::to_string(i)));
       },
       6},
      {"named", [](TColumn& c, Integer i) { c.SetFieldName(i % 2 ? u"N" : u"Name"); }, 6},
      {"nothing set", [](TColumn&, Integer) {}, 16},
  };
  constexpr Integer kColumns = 5000;
  Fill(2);
  Attach();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::TMemoryStream stream;
    WriteColumns(stream, kColumns, c.column);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    Grid->Columns()->LoadFromStream(stream);
    Grid->Repaint();  // laid out and painted: the columns shown make what they show with
    Pump();
    const size_t after = __sanitizer_get_current_allocated_bytes();
    ASSERT_EQ(Grid->Columns()->Count(), kColumns);
    const double perByte =
        (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(stream.Size());
    EXPECT_LE(perByte, c.mostPerByte) << stream.Size() << " bytes of stream";
    RecordProperty(c.what, std::to_string(perByte));
    Grid->Columns()->Clear();
  }
#endif
}

TEST_F(DBGridTest, AStreamOfMoreColumnsThanAnyGridShowsIsRefused) {
  Fill(2);
  Attach();
  Grid->Columns()->SetState(csCustomized);
  vcl::TMemoryStream stream;
  WriteColumns(stream, TDBGridColumns::MaxStreamedColumns + 1, [](TColumn&, Integer) {});
  try {
    Grid->Columns()->LoadFromStream(stream);
    ADD_FAILURE() << "read";
  } catch (const vcl::EReadError& e) {
    EXPECT_NE(U8(e.Message()).find("at most 65536 columns"), std::string::npos) << U8(e.Message());
  }
  EXPECT_EQ(Grid->Columns()->Count(), 2) << "the columns stay as they were";
}

TEST_F(DBGridTest, TheGridsStoredFormIsReadBackByASecondGrid) {
  Fill(5);
  Attach();
  Grid->Columns()->SetState(csCustomized);
  Grid->Columns()->Items(1)->Title()->SetCaption(u"Jméno");
  Grid->Columns()->Items(1)->Title()->Font()->SetStyle(vcl::fsBold);
  Grid->Columns()->Items(0)->SetWidth(33);
  Grid->Columns()->Items(0)->SetColor(vcl::clYellow);
  Grid->Columns()->Items(0)->SetVisible(false);
  Grid->SetOptions((Grid->Options() | dgRowSelect) & ~dgIndicator);
  Grid->SetReadOnly(true);
  vcl::TMemoryStream stream;
  vcl::WriteComponent(stream, *Grid);

  auto* second = new TQVclDBGrid(Form);
  second->SetBounds(0, 0, 300, 200);
  second->SetBorderStyle(vcl::bsNone);
  second->SetParent(Form);
  second->SetDataSource(&Source);
  stream.SetPosition(0);
  vcl::ReadComponent(stream, *second);
  Pump();
  EXPECT_EQ(second->Options(), Grid->Options());
  EXPECT_TRUE(second->ReadOnly());
  ASSERT_EQ(second->Columns()->Count(), 2);
  EXPECT_EQ(second->Columns()->State(), csCustomized);
  TColumn* a = second->Columns()->Items(0);
  TColumn* b = second->Columns()->Items(1);
  EXPECT_EQ(a->FieldName(), u"N");
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(a->RealWidth(), 33);
  EXPECT_EQ(a->Color(), vcl::clYellow);
  EXPECT_EQ(b->Title()->Caption(), u"Jméno");
  EXPECT_EQ(b->Title()->Font()->Style(), vcl::fsBold);
  EXPECT_EQ(second->ColCount(), Grid->ColCount());
  // Both grids show the same: the same cells painted with the same texts.
  auto paint = [&](TQVclDBGrid* AShown, TQVclDBGrid* AHidden) {
    AHidden->SetVisible(false);
    AShown->SetVisible(true);
    Pump();
    WS.ClearPaintLog();
    AShown->Repaint();
    return WS.PaintLog();
  };
  const auto shown = paint(second, Grid);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(paint(Grid, second), shown);
}

TEST_F(DBGridTest, DefaultColumnsAreNotStored) {
  Fill(2);
  Attach();
  vcl::TMemoryStream stream;
  vcl::WriteComponent(stream, *Grid);
  const std::string bytes(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  EXPECT_EQ(bytes.find("Columns"), std::string::npos) << "the columns follow the dataset";
  Grid->Columns()->SetState(csCustomized);
  stream.Clear();
  vcl::WriteComponent(stream, *Grid);
  const std::string stored(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  EXPECT_NE(stored.find("Columns"), std::string::npos);
}

TEST_F(DBGridTest, APickListColumnEditsThroughTheDropDownList) {
  Fill(3);
  Attach();
  Grid->Columns()->SetState(csCustomized);
  Grid->Columns()->Items(1)->PickList()->Add(u"alpha");
  Grid->Columns()->Items(1)->PickList()->Add(u"beta");
  Grid->SetSelectedIndex(1);
  Grid->SetEditorMode(true);
  Pump();
  auto* e = dynamic_cast<TQVclInplaceEditList*>(Grid->InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  e->DropDown();
  ASSERT_EQ(e->PickList()->Count(), 2);
  e->PickList()->SetItemIndex(1);
  e->CloseUp(true);
  EXPECT_EQ(e->Text(), u"beta");
  WS.TypeText(u"\r");
  Pump();
  EXPECT_EQ(Data.FieldByName(u"Name").AsString(), u"beta");
  Grid->Columns()->Items(0)->SetButtonStyle(cbsEllipsis);
  Grid->SetSelectedIndex(0);
  Grid->SetEditorMode(true);
  Pump();
  EXPECT_EQ(static_cast<TQVclInplaceEditList*>(Grid->InplaceEditor())->EditStyle(), esEllipsis);
}

/// Orders whose "Code" is looked up by their "Key" in a table of codes (B bee, D dee, F eff).
struct TLookupTables {
  vcl::TDataSet Codes, Orders;
  vcl::TDataSource Source;
  vcl::TField* Key = nullptr;
  vcl::TField* Code = nullptr;

  TLookupTables() {
    Codes.FieldDefs().Add(u"Key", vcl::ftWideString, 5);
    Codes.FieldDefs().Add(u"Code", vcl::ftWideString, 10);
    Codes.Open();
    Codes.AppendRecord({u"B", u"bee"});
    Codes.AppendRecord({u"D", u"dee"});
    Codes.AppendRecord({u"F", u"eff"});
    Orders.FieldDefs().Add(u"Id", vcl::ftInteger);
    Orders.FieldDefs().Add(u"Key", vcl::ftWideString, 5);
    auto* id = new vcl::TIntegerField(&Orders);
    id->SetFieldName(u"Id");
    id->SetDataSet(&Orders);
    Key = new vcl::TWideStringField(&Orders);
    Key->SetFieldName(u"Key");
    Key->SetSize(5);
    Key->SetDataSet(&Orders);
    Code = new vcl::TWideStringField(&Orders);
    Code->SetFieldName(u"Code");
    Code->SetSize(10);
    Code->SetFieldKind(vcl::fkLookup);
    Code->SetLookupDataSet(&Codes);
    Code->SetKeyFields(u"Key");
    Code->SetLookupKeyFields(u"Key");
    Code->SetLookupResultField(u"Code");
    Code->SetDataSet(&Orders);
    Orders.Open();
    Orders.AppendRecord({1, u"D"});
    Orders.AppendRecord({2, u"B"});
    Orders.First();
    Source.SetDataSet(&Orders);
  }
};

TEST_F(DBGridTest, ALookupCellDropsTheLookupRecordsAndWritesTheChosenKey) {
  TLookupTables t;
  Grid->SetDataSource(&t.Source);
  Pump();
  Grid->SetFocus();
  Grid->SetSelectedIndex(2);
  Grid->SetEditorMode(true);
  Pump();
  auto* e = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  EXPECT_TRUE(e->UseDataList());
  EXPECT_EQ(e->Text(), u"dee");
  t.Codes.SetRecNo(3);
  e->DropDown();
  ASSERT_NE(e->DataList(), nullptr);
  ASSERT_TRUE(e->ListVisible());
  EXPECT_EQ(e->ActiveList(), e->DataList());
  EXPECT_EQ(e->LookupSource()->DataSet(), &t.Codes);
  ASSERT_EQ(e->DataList()->Count(), 3);
  EXPECT_EQ(e->DataList()->Items()->Strings(2), u"eff");
  EXPECT_EQ(e->DataList()->ItemIndex(), 1) << "the record of the current key";
  EXPECT_EQ(t.Codes.RecNo(), 3) << "filling the list left the lookup table where it was";

  e->DataList()->SetItemIndex(2);
  e->CloseUp(true);
  Pump();
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->LookupSource()->DataSet(), nullptr);
  EXPECT_EQ(t.Orders.State(), vcl::dsEdit);
  EXPECT_EQ(t.Key->AsString(), u"F");
  EXPECT_EQ(t.Code->AsString(), u"eff");
  EXPECT_EQ(e->Text(), u"eff") << "the editor shows the new lookup value";

  e->DropDown();
  e->DataList()->SetItemIndex(0);
  e->CloseUp(false);
  EXPECT_EQ(t.Key->AsString(), u"F") << "a list closed without accepting writes nothing";
  Grid->SetDataSource(nullptr);
}

TEST_F(DBGridTest, ALookupCellWhoseKeyCannotChangeEditsAsPlainText) {
  struct TCase {
    const char* What;
    void (*Spoil)(TLookupTables&, TQVclDBGrid&);
  };
  static const TCase cases[] = {
      {"read-only key field", [](TLookupTables& t, TQVclDBGrid&) { t.Key->SetReadOnly(true); }},
      {"read-only lookup field", [](TLookupTables& t, TQVclDBGrid&) { t.Code->SetReadOnly(true); }},
      {"unknown key field", [](TLookupTables& t, TQVclDBGrid&) { t.Code->SetKeyFields(u"Nope"); }},
      {"read-only column",
       [](TLookupTables&, TQVclDBGrid& g) {
         g.Columns()->SetState(csCustomized);
         g.Columns()->Items(2)->SetReadOnly(true);
       }},
  };
  for (const TCase& c : cases) {
    TLookupTables t;
    Grid->SetDataSource(&t.Source);
    Pump();
    c.Spoil(t, *Grid);
    Grid->SetFocus();
    Grid->SetSelectedIndex(2);
    Grid->SetEditorMode(true);
    Pump();
    auto* e = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
    ASSERT_NE(e, nullptr) << c.What;
    EXPECT_EQ(e->EditStyle(), esSimple) << c.What;
    EXPECT_FALSE(e->UseDataList()) << c.What;
    Grid->SetEditorMode(false);
    Grid->SetDataSource(nullptr);
  }
}

/// Orders (Id, Items) whose Items field holds a nested table of lines.
struct TNestedTables {
  vcl::TDataSet Orders, Lines;
  vcl::TDataSource Source;

  TNestedTables() {
    Orders.FieldDefs().Add(u"Id", vcl::ftInteger);
    Orders.FieldDefs().Add(u"Items", vcl::ftDataSet);
    Orders.Open();
    Orders.AppendRecord({1});
    Orders.First();
    Lines.FieldDefs().Add(u"Line", vcl::ftWideString, 10);
    Lines.SetDataSetField(dynamic_cast<vcl::TDataSetField*>(&Orders.FieldByName(u"Items")));
    Lines.Open();
    Lines.AppendRecord({u"one"});
    Source.SetDataSet(&Orders);
  }
  ~TNestedTables() {
    Lines.Close();
    Lines.SetDataSetField(nullptr);
  }
};

TEST_F(DBGridTest, TheEllipsisOfADatasetFieldShowsItsNestedTableInAPopupGrid) {
  TNestedTables t;
  Grid->SetDataSource(&t.Source);
  Pump();
  Grid->SetFocus();
  Grid->SetSelectedIndex(1);
  Grid->SetEditorMode(true);
  Pump();
  auto* e = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esEllipsis);
  vcl::TField& items = t.Orders.FieldByName(u"Items");
  EXPECT_FALSE(Grid->CanEditModifyField(&items)) << "a dataset field has no text to edit";
  struct TSetText {
    void Set(vcl::TField*, const String&) {}
  } setText;
  items.OnSetText = {&setText, &TSetText::Set};
  EXPECT_TRUE(Grid->CanEditModifyField(&items)) << "unless it has a handler for the text";
  EXPECT_EQ(t.Orders.State(), vcl::dsEdit);
  t.Orders.Cancel();
  items.OnSetText = nullptr;
  const Integer before = Grid->ComponentCount();
  WS.PressKey(vcl::VK_RETURN, vcl::ssCtrl);  // the editor's keyboard form of the ellipsis button
  Pump();
  ASSERT_EQ(Grid->ComponentCount(), before + 2) << "the popup grid and its window";
  TQVclDBGrid* popup = nullptr;
  for (Integer i = before; i < Grid->ComponentCount(); ++i)
    if (auto* g = dynamic_cast<TQVclDBGrid*>(Grid->Components(i))) popup = g;
  ASSERT_NE(popup, nullptr) << "a grid of the same kind";
  EXPECT_TRUE(popup->IsPopupGrid());
  ASSERT_NE(popup->DataSource(), nullptr);
  EXPECT_EQ(popup->DataSource()->DataSet(), &t.Lines);
  EXPECT_EQ(popup->Options(), Grid->Options());
  EXPECT_EQ(popup->ColCount(), 2) << "the indicator and the nested table's one field";
  auto* host = dynamic_cast<vcl::TForm*>(popup->Parent());
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->Visible());
  EXPECT_EQ(host->Height(), vcl::Screen()->Height() / 4);
  Integer right = 0;
  for (Integer i = 0; i < popup->ColCount(); ++i) right += popup->ColWidths(i) + popup->GridLineWidth();
  EXPECT_EQ(host->ClientWidth(), right) << "as wide as the popup grid's columns";
  const vcl::TPoint corner = Grid->ClientToScreen(Grid->CellRect(Grid->Col(), Grid->Row()).TopLeft());
  EXPECT_EQ(host->Left(), corner.X);
  EXPECT_EQ(host->Top(), corner.Y);

  EXPECT_EQ(Grid->ShowPopupEditor(Grid->Columns()->Items(1)), popup) << "the open one is brought up";
  EXPECT_EQ(Grid->ComponentCount(), before + 2);
  EXPECT_EQ(Grid->ShowPopupEditor(Grid->Columns()->Items(0)), nullptr) << "not a dataset field";
  EXPECT_EQ(Grid->ShowPopupEditor(Grid->Columns()->Items(1), 10, 20)->Parent()->Left(), corner.X)
      << "the open one is not moved";

  Grid->SetDataSource(nullptr);
  Grid->SetDataSource(&t.Source);
  EXPECT_EQ(Grid->ComponentCount(), before) << "the link's change of activity frees the popup grids";
  Grid->SetDataSource(nullptr);
}

TEST_F(DBGridTest, OptionsDeriveTheGridOptionsAndRowSelectDropsEditing) {
  Grid->SetOptions(Grid->Options() | dgRowSelect);
  EXPECT_FALSE(Grid->Options() & dgEditing);
  EXPECT_TRUE(static_cast<TQVclCustomGrid*>(Grid)->Options() & goRowSelect);
  EXPECT_FALSE(static_cast<TQVclCustomGrid*>(Grid)->Options() & goEditing);
  Grid->SetVerticalRowPadding(1);
  EXPECT_EQ(Grid->VerticalRowPadding(), 3);
}

// ---- the bookmark list ---------------------------------------------------------------------------

TEST_F(DBGridTest, BookmarkListNotifiesAndBatches) {
  Fill(5);
  Attach();
  TBookmarkList& list = *Grid->SelectedRows();
  struct TCounter : vcl::TObject {
    int Changes = 0;
    void Changed(vcl::TObject*) { ++Changes; }
  } counter;
  list.OnChange = {&counter, &TCounter::Changed};
  const vcl::TBookmark a = Data.GetBookmark();
  list.Add(a);
  list.Add(a);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(counter.Changes, 2) << "adding a present bookmark still notifies";
  const std::vector<vcl::TBookmark> snapshot = list.ToArray();
  list.Remove(a);
  EXPECT_EQ(snapshot.size(), 1u);
  EXPECT_TRUE(list.ToArray().empty());
  EXPECT_THROW(list.Remove(a), vcl::EListError);
  counter.Changes = 0;
  list.Clear();
  EXPECT_EQ(counter.Changes, 0) << "clearing an empty list is silent";
  list.BeginUpdate();
  list.Add(a);
  list.Clear();
  list.EndUpdate();
  list.EndUpdate();
  EXPECT_EQ(counter.Changes, 1) << "one notification at the end of the batch";
  list.SetSelected(vcl::TBookmark{}, true);
  EXPECT_EQ(list.Count(), 0) << "an empty bookmark is never selected";
  {
    TBookmarkList::TEnumerator walking(list);
    EXPECT_THROW(list.Add(a), vcl::EAssertionFailed);
  }
  EXPECT_THROW(list.SomeOne(), vcl::EAssertionFailed);
  list.OnChange = {};
}

TEST_F(DBGridTest, BookmarkListRefreshDropsDeletedRecords) {
  Fill(5);
  Attach();
  TBookmarkList& list = *Grid->SelectedRows();
  list.SetCurrentRowSelected(true);
  Data.Next();
  list.SetCurrentRowSelected(true);
  EXPECT_TRUE(list.CurrentRowSelected());
  Data.Delete();
  EXPECT_TRUE(list.Refresh());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.Refresh());
  Data.Close();
  EXPECT_EQ(list.Count(), 0) << "the link going inactive clears the selection";
  EXPECT_THROW(list.CurrentRowSelected(), EInvalidGridOperation);
}

}  // namespace

namespace {

/// A data grid over records with a structured field: N, Addr (Street, Zip), Name.
class NestedTitlesTest : public GridFixture {
 protected:
  NestedTitlesTest() : GridFixture(500) {}
  void DefineData() override {
    Data.FieldDefs().Add(u"N", vcl::ftInteger);
    vcl::TFieldDef& addr = Data.FieldDefs().Add(u"Addr", vcl::ftADT);
    addr.ChildDefs().Add(u"Street", vcl::ftWideString, 20);
    addr.ChildDefs().Add(u"Zip", vcl::ftInteger);
    Data.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
  }
  void Open(bool AObjectView) {
    Data.SetObjectView(AObjectView);
    Data.Open();
    for (Integer i = 1; i <= 3; ++i) {
      Data.Append();
      Data.FieldByName(u"N").SetAsInteger(i);
      Data.FieldByName(u"Addr.Street").SetAsString(u"Street " + vcl::Utf8ToString(std::to_string(i)));
      Data.FieldByName(u"Addr.Zip").SetAsInteger(11000 + i);
      Data.FieldByName(u"Name").SetAsString(u"name");
      Data.Post();
    }
    Data.First();
    Source.SetDataSet(&Data);
    Grid->SetDataSource(&Source);
    Pump();
  }
  /// The texts painted, each with the title or data row its top lies in ("row:text").
  std::vector<std::string> PaintedTexts() {
    Pump();
    WS.ClearPaintLog();
    Grid->Repaint();
    std::vector<std::string> out;
    for (const String& l : WS.PaintLog()) {
      const std::string s = U8(l);
      const size_t at = s.find(": Text ");
      if (at == std::string::npos) continue;
      const int y = std::stoi(s.substr(s.find(',', at) + 1));
      Integer row = 0;
      while (row + 1 < Grid->RowCount() && Grid->CellRect(0, row + 1).Top <= y) ++row;
      const size_t q = s.find('"');
      out.push_back(std::to_string(row) + ":" + s.substr(q + 1, s.find('"', q + 1) - q - 1));
    }
    return out;
  }
  Integer Polygons() {
    Integer n = 0;
    for (const String& l : WS.PaintLog()) n += U8(l).find(": Polygon ") != std::string::npos;
    return n;
  }
  bool Has(const std::vector<std::string>& ATexts, const std::string& AText) {
    return std::find(ATexts.begin(), ATexts.end(), AText) != ATexts.end();
  }
  TColumn* Column(Integer I) { return Grid->Columns()->Items(I); }
};

TEST_F(NestedTitlesTest, AStructuredFieldShowsItsMembersUnderItsTitle) {
  Open(true);
  ASSERT_EQ(Grid->Columns()->Count(), 5);
  EXPECT_EQ(Grid->TitleOffset(), 2) << "one title row more for the members";
  EXPECT_EQ(Grid->FixedRows(), 2);
  EXPECT_EQ(Column(2)->ParentColumn(), Column(1));
  EXPECT_EQ(Column(3)->Depth(), 1);
  EXPECT_TRUE(Column(1)->Expandable());
  EXPECT_TRUE(Column(1)->Expanded());
  EXPECT_FALSE(Column(1)->Showing()) << "an expanded column shows its members instead";
  EXPECT_EQ(Grid->ColWidths(2), -1);
  EXPECT_GE(Grid->RowHeights(0), TQVclCustomDBGrid::kExpandButtonSize);

  const auto texts = PaintedTexts();
  // The structured title on the first title row, the members' titles on the second, the flat
  // columns' titles on the first; the members' values in the data rows.
  for (const char* t : {"0:N", "0:Addr", "1:Street", "1:Zip", "0:Name", "2:Street 1", "2:11001", "4:Street 3"})
    EXPECT_TRUE(Has(texts, t)) << t;
  EXPECT_FALSE(Has(texts, "1:Addr"));
  EXPECT_FALSE(Has(texts, "1:N")) << "a flat title is not repeated on the lower title row";
  EXPECT_EQ(Polygons(), 3) << "the current record's arrow and the expand button in each member's title cell";

  // The structured title spans its members' columns; a flat title reaches down over both rows.
  TColumn* master = nullptr;
  const vcl::TRect addr = Grid->TitleCellRect(Column(3), 0, master);
  EXPECT_EQ(master, Column(1));
  EXPECT_EQ(addr.Left, Grid->CellRect(3, 0).Left);
  EXPECT_EQ(addr.Right, Grid->CellRect(4, 0).Right);
  const vcl::TRect n = Grid->TitleCellRect(Column(0), 0, master);
  EXPECT_EQ(master, Column(0));
  EXPECT_EQ(n.Bottom, Grid->CellRect(1, 1).Bottom);
  EXPECT_EQ(Grid->TitleCellRect(Column(0), 1, master), Grid->CellRect(1, 1));
  EXPECT_EQ(master, nullptr) << "no title of its own on the lower row";
}

TEST_F(NestedTitlesTest, TheExpandButtonCollapsesAndExpandsTheColumn) {
  Open(true);
  Grid->SetSelectedIndex(3);  // Addr.Zip
  TColumn* master = nullptr;
  const vcl::TRect title = Grid->TitleCellRect(Column(2), 0, master);
  ASSERT_EQ(master, Column(1));
  const vcl::TPoint button{title.Right - 5, title.Top + 3};
  ASSERT_TRUE(Grid->IsOnExpandButton(button.X, button.Y, master));
  EXPECT_FALSE(Grid->IsOnExpandButton(title.Left + 3, title.Top + 3, master)) << "the caption is no button";

  WS.Click(Grid->Handle(), button);
  Pump();
  EXPECT_FALSE(Column(1)->Expanded());
  EXPECT_TRUE(Column(1)->Showing());
  EXPECT_FALSE(Column(2)->Showing());
  EXPECT_EQ(Grid->TitleOffset(), 1) << "no showing member: one title row";
  EXPECT_EQ(Grid->ColWidths(3), -1);
  EXPECT_EQ(Grid->SelectedIndex(), 1) << "the current member column went: the current column moves left";
  const auto texts = PaintedTexts();
  EXPECT_TRUE(Has(texts, "0:Addr"));
  EXPECT_TRUE(Has(texts, "1:(ADT)")) << "a collapsed structured column shows the field's text";
  EXPECT_FALSE(Has(texts, "0:Street"));
  EXPECT_FALSE(Has(texts, "1:Street 1"));

  // Expanding again while the structured column is current moves right, to its first member.
  Column(1)->SetExpanded(true);
  Pump();
  EXPECT_EQ(Grid->TitleOffset(), 2);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  EXPECT_TRUE(Has(PaintedTexts(), "2:Street 1"));
}

TEST_F(NestedTitlesTest, WithoutObjectViewTheMembersAreFlatColumns) {
  Open(false);
  EXPECT_EQ(Grid->TitleOffset(), 1);
  const auto texts = PaintedTexts();
  EXPECT_EQ(Grid->Columns()->Count(), 4) << "the structured field is no column, its members are";
  for (const char* t : {"0:N", "0:Addr.Street", "0:Addr.Zip", "0:Name", "1:Street 1"}) EXPECT_TRUE(Has(texts, t)) << t;
  EXPECT_FALSE(Has(texts, "0:Addr"));
  EXPECT_EQ(Polygons(), 1) << "no expand button";
}

TEST_F(NestedTitlesTest, HidingTheStructuredColumnHidesItsMembers) {
  Open(true);
  Grid->Columns()->SetState(csCustomized);
  ASSERT_EQ(Grid->Columns()->Count(), 5) << "the members follow their parent";
  EXPECT_EQ(Column(3)->FieldName(), u"Addr.Zip");
  Column(1)->SetVisible(false);
  Pump();
  EXPECT_FALSE(Column(2)->Visible());
  EXPECT_FALSE(Column(3)->Showing());
  EXPECT_EQ(Grid->TitleOffset(), 1);
}

/// A data grid over a table with persistent fields "N" and "Name" (two records), so a test can
/// free a field component while the grid shows it.
class PersistentFieldsTest : public GridFixture {
 protected:
  PersistentFieldsTest() : GridFixture(300) {}
  void DefineData() override {
    Table.FieldDefs().Add(u"N", vcl::ftInteger);
    Table.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
    auto* n = new vcl::TIntegerField(&Table);
    n->SetFieldName(u"N");
    n->SetDataSet(&Table);
    Name = new vcl::TWideStringField(&Table);
    Name->SetFieldName(u"Name");
    Name->SetSize(20);
    Name->SetDataSet(&Table);
    Table.Open();
    Table.AppendRecord({1, u"one"});
    Table.AppendRecord({2, u"two"});
    Table.First();
    Source.SetDataSet(&Table);
  }
  vcl::TDataSet Table;
  vcl::TField* Name = nullptr;
};

/// Whether the columns are customised, and whether the field goes by Free (the notifications run
/// first) or by delete (they run after the field's own destructor).
class FreedFieldTest : public PersistentFieldsTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(FreedFieldTest, NoColumnKeepsAFreedField) {
  const auto [customised, viaFree] = GetParam();
  Grid->SetDataSource(&Source);
  Pump();
  if (customised) Grid->Columns()->SetState(csCustomized);
  ASSERT_EQ(Grid->Columns()->Count(), 2);
  ASSERT_EQ(Grid->Columns()->Items(1)->Field(), Name);
  if (viaFree) Name->Free();
  else delete Name;
  Name = nullptr;
  Pump();
  if (customised) {
    ASSERT_EQ(Grid->Columns()->Count(), 2) << "a stored column stays and names its field";
    EXPECT_EQ(Grid->Columns()->Items(1)->Field(), nullptr);
    EXPECT_EQ(Grid->Columns()->Items(1)->Title()->Caption(), u"Name");
    EXPECT_EQ(Grid->Columns()->Items(1)->Alignment(), taLeftJustify);
  } else {
    EXPECT_EQ(Grid->Columns()->Count(), 1) << "the default columns follow the fields left";
  }
  Grid->Repaint();
}

INSTANTIATE_TEST_SUITE_P(Ways, FreedFieldTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_F(PersistentFieldsTest, AFieldFreedWhileTheControlsAreDisabledLaysOutFromTheQueue) {
  Grid->SetDataSource(&Source);
  Pump();
  ASSERT_EQ(Grid->ColCount(), 3);
  Table.DisableControls();
  Name->Free();
  Name = nullptr;
  EXPECT_TRUE(Grid->LayoutDeferred());
  EXPECT_EQ(Grid->Columns()->Items(1)->Field(), nullptr);
  Table.EnableControls();
  Pump();
  EXPECT_FALSE(Grid->LayoutDeferred());
  EXPECT_EQ(Grid->ColCount(), 2);
}

}  // namespace
