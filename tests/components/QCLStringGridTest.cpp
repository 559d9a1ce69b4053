// The component library's string grid on the headless window system: sorting by a click on a
// header (direction, detected column types, several keys, the current cell following its data),
// inserting and deleting rows, captions, column fitting, the painted header, sort marker and cursor
// glyph, and the platform-wide heights and lines of TQvStringGrid.
#include "FormCloser.h"
#include "TestTempFolder.h"
#include "components/QCLStringGrid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/FormatSettings.h"
#include "base/Utf.h"
#include "components/QvStringGrid.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdButtons.h"

namespace {

using namespace qcl;
using vcl::Integer;
using vcl::String;

// Failure messages and the paint log's searches work on plain byte strings, so grid texts are
// compared as UTF-8.
std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

/// The grid with its protected hooks open to the tests.
class TTestStringGrid : public TQvStringGrid {
  VCL_CLASS(TTestStringGrid, TQvStringGrid)
 public:
  using TQvStringGrid::TQvStringGrid;
  bool VerticalLines() { return ShowVerticalLines(); }
};

// A test talks to the grid through the headless window system: input goes in by FWs, Pump lets the
// application handle it, and the cells or FWs's paint log are read afterwards. Input that has not
// been pumped may still be waiting when an expectation runs.
class StringGrid : public ::testing::Test {
 protected:
  // Building the grid is kept apart from SetUp because tests whose handler frees the form call
  // MakeGrid again for their next round.
  void SetUp() override { MakeGrid(); }
  /// A shown form of client 500 x 300 with a grid of three columns.
  void MakeGrid() {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 516, 339);  // client 500 x 300
    FGrid = new TTestStringGrid(FOrm);
    // With no scroll bars nothing is taken off the client for them, so the fitting tests can
    // reckon with the grid's full width.
    FGrid->SetScrollBars(qvcl::ssNone);
    FGrid->SetBounds(0, 0, 480, 280);
    FGrid->SetParent(FOrm);
    FGrid->SetColCount(3);
    FOrm->Show();
    Pump();
  }
  // FOrm may already be null here, when a handler in the test has closed the form.
  void TearDown() override {
    vcl::TComponent::Free(FOrm);
    vcl::Application()->ProcessMessages();
    // These two settings belong to the process, not to the grid, and would otherwise carry over
    // into the next test.
    SetGridRowHeightMode(0);
    SetGridHorizontalLines(false);
  }
  void Pump() { vcl::Application()->ProcessMessages(); }

  /// Rows of data under a header row: each text is one row, cells separated by "|".
  void Fill(const std::vector<std::string>& ARows) {
    // One row more than the data, for the header: three texts give a RowCount of 4, with the data
    // in rows 1 to 3.
    FGrid->SetRowCount(static_cast<Integer>(ARows.size()) + 1);
    for (size_t r = 0; r < ARows.size(); ++r) {
      Integer c = 0;
      // Each turn writes the text before the first bar and cuts it off together with the bar.
      // "b|2" writes "b" to column 0, leaves "2", and the line after the loop writes that to
      // column 1. Columns the text does not reach are not written, so they keep what an earlier
      // Fill put there.
      std::string rest = ARows[r];
      for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
        FGrid->SetCells(c++, static_cast<Integer>(r) + 1, vcl::Utf8ToString(rest.substr(0, bar)));
      FGrid->SetCells(c, static_cast<Integer>(r) + 1, vcl::Utf8ToString(rest));
    }
  }
  /// The data rows' cells of column ACol, top to bottom, joined by ",".
  std::string Column(Integer ACol) {
    // Starting at FixedRows leaves the header out. An empty cell adds nothing between its commas,
    // so rows a, empty, b read "a,,b"; an empty last row shows as a trailing comma.
    std::string s;
    for (Integer r = FGrid->FixedRows(); r < FGrid->RowCount(); ++r)
      s += (r > FGrid->FixedRows() ? "," : "") + U8(FGrid->Cells(ACol, r));
    return s;
  }
  void ClickHeader(Integer ACol) {
    // The point lies five pixels inside the cell's top left corner. The rectangle and the handle
    // are both read before the click; after it only the application is touched, since a handler
    // run by the click may have freed the grid.
    const vcl::TRect r = FGrid->CellRect(ACol, 0);
    FWs.Click(FGrid->Handle(), {r.Left + 5, r.Top + 5});
    Pump();
  }
  // Asking this way makes the column's options when there are none yet, so a mere look changes
  // ColumnsOptions. FindColumnOptions is the call that returns null instead.
  TQCLColumnOptions* Options(Integer ACol) { return FGrid->ColumnsOptions()->GetColumnOptions(ACol); }

  // FWs has to stand before FInstalled: members are destroyed in reverse order, so the
  // installation ends while the window system it points to still exists.
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  // The closers in the later tests are given this pointer's address, and it is null once the form
  // is gone. FGrid is not reset with it, so test FOrm before using either.
  vcl::TForm* FOrm = nullptr;
  TTestStringGrid* FGrid = nullptr;
};

TEST_F(StringGrid, ClickOnASortableHeaderSortsAscendingThenDescendingAndKeepsTheCurrentData) {
  Fill({"b|2", "c|3", "a|1"});
  Options(0)->SetCaption(u"Name");
  Options(0)->SetEnableSort(true);
  FGrid->SetClickSort(true);
  struct TSink {
    std::vector<Integer> Cols;
    void Clicked(vcl::TObject*, Integer ACol, Integer) { Cols.push_back(ACol); }
  } sink;
  FGrid->OnClickSort = {&sink, &TSink::Clicked};
  FGrid->SetFocus();
  // The data starts as b, c, a in rows 1 to 3, so the cursor stands on c. Ascending order takes c
  // to row 3 and descending order to row 1, which is what the two Row expectations follow.
  FGrid->MoveTo(1, 2);  // "c|3"
  ClickHeader(0);
  EXPECT_EQ(Column(0), "a,b,c");
  EXPECT_EQ(Column(1), "1,2,3") << "whole rows move";
  EXPECT_EQ(Options(0)->OrderSorted(), 0);
  EXPECT_EQ(FGrid->Row(), 3) << "the current cell follows its data";
  EXPECT_EQ(FGrid->Col(), 1);
  // A second click on the column that is already the key turns its direction round.
  ClickHeader(0);
  EXPECT_EQ(Column(0), "c,b,a");
  EXPECT_EQ(Options(0)->SortDirection(), sdDescending);
  EXPECT_EQ(FGrid->Row(), 1);
  EXPECT_EQ(sink.Cols, (std::vector<Integer>{0, 0}));
  EXPECT_EQ(U8(FGrid->Cells(0, 0)), "Name") << "the caption stays in the header";

  ClickHeader(1);  // a column without EnableSort
  EXPECT_EQ(Column(0), "c,b,a");
  // The rows are still in descending order here; had this click sorted, they would have changed.
  FGrid->SetClickSort(false);
  ClickHeader(0);
  EXPECT_EQ(Column(0), "c,b,a") << "no sorting without ClickSort";
}

// After the first click the rows are a|3, b|1, c|2. If column 0 stayed the leading key, the second
// click would leave column 1 as 3,1,2; the expected 1,2,3 needs column 0 dropped, which its order
// of -1 confirms.
TEST_F(StringGrid, ClickingAnotherColumnMakesItTheOnlyKey) {
  Fill({"b|1", "a|3", "c|2"});
  Options(0)->SetEnableSort(true);
  Options(1)->SetEnableSort(true);
  FGrid->SetClickSort(true);
  FGrid->SetFocus();
  ClickHeader(0);
  ClickHeader(1);
  EXPECT_EQ(Column(1), "1,2,3");
  EXPECT_EQ(Options(0)->OrderSorted(), -1);
  EXPECT_EQ(Options(1)->OrderSorted(), 0);
  EXPECT_EQ(Options(1)->SortDirection(), sdAscending) << "a new key starts ascending";
}

// In cells and sorted an underscore stands for the thousand separator in force when the test runs.
// The sorted text is the whole column as Column() joins it.
struct TypeRow {
  const char* name;
  std::vector<std::string> cells;
  TQCLStringGridSortType type;
  std::string sorted;
};

class SortTypes : public StringGrid, public ::testing::WithParamInterface<TypeRow> {};

TEST_P(SortTypes, DetectTheColumnTypeOnceAndSortByIt) {
  std::vector<std::string> rows;
  // The separator depends on the format settings and can take more than one byte in UTF-8, as a
  // no-break space does. It is therefore put in as a string, not as a single character.
  const std::string sep = U8(String(1, vcl::FormatSettings().ThousandSeparator));
  for (std::string c : GetParam().cells) {
    for (size_t at; (at = c.find('_')) != std::string::npos;) c.replace(at, 1, sep);
    rows.push_back(c);
  }
  Fill(rows);
  // Giving the column order 0 makes it the first key but moves nothing; SortByOptions both detects
  // the type and sorts.
  Options(0)->SetOrderSorted(0);
  FGrid->SortByOptions();
  EXPECT_EQ(Options(0)->SortType(), GetParam().type);
  std::string expected = GetParam().sorted;
  for (size_t at; (at = expected.find('_')) != std::string::npos;) expected.replace(at, 1, sep);
  EXPECT_EQ(Column(0), expected);
}

// In "-1,2,5,10" the first and last commas join cells and the middle one is the decimal comma: -1,
// then 2,5, then 10. One empty cell is enough to make a column text, where 1_200 comes before 300
// because "1" precedes "3". The dates would come out the same in character order, so for them the
// expected type is what proves the detection.
INSTANTIATE_TEST_SUITE_P(
    Columns, SortTypes,
    ::testing::Values(
        TypeRow{"ThousandsAreNumbers", {"1_200", "300", "25"}, gsNumeric, "25,300,1_200"},
        TypeRow{"DecimalComma", {"2,5", "10", "-1"}, gsNumeric, "-1,2,5,10"},
        TypeRow{"AnEmptyCellMakesText", {"1_200", "", "300"}, gsString, ",1_200,300"},
        TypeRow{"Dates", {"3.1.2024", "1.2.2023", "15.12.2023"}, gsDateTime, "1.2.2023,15.12.2023,3.1.2024"},
        TypeRow{"TextIgnoresCase", {"b", "C", "a"}, gsString, "a,b,C"}),
    [](const ::testing::TestParamInfo<TypeRow>& info) { return std::string(info.param.name); });

// A column found numeric keeps its type; cells that later hold no number (a text, an emptied cell)
// sort after the numbers, which stay in order around them in either direction.
TEST_F(StringGrid, CellsThatNoLongerConvertSortAfterTheValuesOfAKeptType) {
  Fill({"3|c", "1|a", "2|b", "5|e", "4|d"});
  Options(0)->SetEnableSort(true);
  FGrid->SetClickSort(true);
  FGrid->SetFocus();
  // This click sorts the rows to a, b, c, d, e and fixes the type as numeric, so the edits below
  // hit a in row 1 and c in row 3. Those two keep their order among themselves in both directions:
  // a stands before c whether the pair comes first or last.
  ClickHeader(0);
  ASSERT_EQ(Options(0)->SortType(), gsNumeric);
  FGrid->SetCells(0, 1, u"");   // a
  FGrid->SetCells(0, 3, u"x");  // c
  ClickHeader(0);
  EXPECT_EQ(Column(1), "a,c,e,d,b") << "descending: the rest first, then 5, 4, 2";
  ClickHeader(0);
  EXPECT_EQ(Column(1), "b,d,e,a,c") << "ascending: 2, 4, 5 and then the rest";
}

TEST_F(StringGrid, SeveralKeysSortInKeyOrderAndAKeptTypeIsNotDetectedAgain) {
  Fill({"x|2", "y|1", "x|1", "y|2"});
  // The keys are set in reverse on purpose: the order numbers rank them, not the sequence of the
  // calls. Column 0 ascending puts the x rows first, and column 1 descending orders each pair,
  // giving x|2, x|1, y|2, y|1.
  Options(1)->SetOrderSorted(1);
  Options(1)->SetSortDirection(sdDescending);
  Options(0)->SetOrderSorted(0);
  FGrid->SortByOptions();
  EXPECT_EQ(Column(0), "x,x,y,y");
  EXPECT_EQ(Column(1), "2,1,2,1");
  // Rows 1 and 2 are the two x rows, so only the second key decides between them. Were the type
  // detected afresh, the column would be numeric again and 10 would come before 9.
  Options(1)->SetSortType(gsString);
  FGrid->SetCells(1, 1, u"10");
  FGrid->SetCells(1, 2, u"9");
  FGrid->SortByOptions();
  EXPECT_EQ(Column(1), "9,10,2,1") << "text order: \"9\" before \"10\" descending";
}

// Each condition is tried with the others met, so a sort that does not happen can have only one
// cause. The last call, with the editor closed again, shows that the very same settings do sort.
TEST_F(StringGrid, SortingNeedsTwoDataRowsAKeyAndNoOpenEditor) {
  Fill({"b"});
  Options(0)->SetOrderSorted(0);
  FGrid->SortByOptions();
  EXPECT_EQ(Options(0)->SortType(), gsAutomatic) << "one data row: nothing is detected";
  Fill({"b", "a"});
  // An order of -1 takes the column out of the keys.
  Options(0)->SetOrderSorted(-1);
  FGrid->SortByOptions();
  EXPECT_EQ(Column(0), "b,a");
  Options(0)->SetOrderSorted(0);
  FGrid->SetOptions(FGrid->Options() | qvcl::goEditing);
  FGrid->SetFocus();
  FGrid->SetEditorMode(true);
  FGrid->SortByOptions();
  EXPECT_EQ(Column(0), "b,a");
  FGrid->SetEditorMode(false);
  FGrid->SortByOptions();
  EXPECT_EQ(Column(0), "a,b");
}

TEST_F(StringGrid, InsertAndDeleteRowsMoveTheFollowingRows) {
  Fill({"a", "b", "c"});
  vcl::TStringList row;
  row.Add(u"n0");
  row.Add(u"n1");
  // Row indexes count the header: with three data rows RowCount is 4, so the appended row becomes
  // row 4 and the count 5.
  FGrid->InsertRow(-1, &row);
  EXPECT_EQ(FGrid->RowCount(), 5);
  EXPECT_EQ(Column(0), "a,b,c,n0") << "-1 appends";
  EXPECT_EQ(U8(FGrid->Cells(1, 4)), "n1");
  // Index 2 is the second data row, so the new row lands between a and b. A null list leaves all
  // its cells empty.
  FGrid->InsertRow(2, nullptr);
  EXPECT_EQ(Column(0), "a,,b,c,n0");
  EXPECT_EQ(U8(FGrid->Cells(1, 2)), "");
  // The count itself is the first index past the end: 6 here, while the last row is 5.
  FGrid->DeleteRow(FGrid->RowCount());
  EXPECT_EQ(FGrid->RowCount(), 6) << "an index past the end deletes nothing";
  FGrid->DeleteRow(2);
  EXPECT_EQ(Column(0), "a,b,c,n0");
  FGrid->DeleteRow(4);
  EXPECT_EQ(Column(0), "a,b,c");
  // Growing the grid again brings back the index that n0 was deleted from; if its text had only
  // been hidden it would reappear here.
  FGrid->SetRowCount(5);
  EXPECT_EQ(Column(0), "a,b,c,") << "a deleted last row leaves nothing behind";
}

// One of the grid's own rows handed to InsertRow: the new row holds that row's texts as they were,
// though the rows moving down change the strings handed.
TEST_F(StringGrid, InsertingOneOfItsOwnRowsCopiesThatRowsTexts) {
  // The field at is the index to insert before, or -1 to append, and of is the row whose texts are
  // handed over. Both count the header as row 0.
  struct Case {
    Integer at, of;
    const char* names;
    const char* values;
  };
  for (const Case& c : {Case{1, 2, "b,a,b,c", "2,1,2,3"}, Case{2, 2, "a,b,b,c", "1,2,2,3"},
                        Case{-1, 1, "a,b,c,a", "1,2,3,1"}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.of << " at " << c.at);
    Fill({"a|1", "b|2", "c|3"});
    // Rows() hands over the grid's live strings. For row 2 at index 1, moving the rows down first
    // would put a into row 2 and insert that, giving a,a,b,c instead of b,a,b,c. The texts have to
    // be taken before anything moves.
    FGrid->InsertRow(c.at, FGrid->Rows(c.of));
    EXPECT_EQ(Column(0), c.names);
    EXPECT_EQ(Column(1), c.values);
  }
}

TEST_F(StringGrid, ACaptionIsWrittenIntoTheHeaderCellOfItsColumn) {
  TQCLColumnOptions loose;
  loose.SetCaption(u"nowhere");  // no column, no list: only kept
  EXPECT_EQ(U8(loose.Caption()), "nowhere");
  Options(2)->SetCaption(u"Částka");
  EXPECT_EQ(U8(FGrid->Cells(2, 0)), "Částka");
  EXPECT_EQ(FGrid->ColumnsOptions()->FindColumnOptions(1), nullptr) << "options are made on request only";
  // Column 2 was the only one whose options had been asked for, so deleting them empties the list.
  FGrid->ColumnsOptions()->DeleteColumnOptions(2);
  EXPECT_EQ(FGrid->ColumnsOptions()->Count(), 0);
}

struct FitRow {
  const char* name;
  Integer min0, min1;
  Integer width0, width1;
};

class ColumnFitting : public StringGrid, public ::testing::WithParamInterface<FitRow> {};

// Of the 506 pixels 6 stay free, and the other 500 are shared 100 to 300, giving 125 and 375. A
// minimum lifts only its own column: with 150 the first column grows past its share while the
// second still gets 375, so together they take 525, more than the room.
TEST_P(ColumnFitting, SharesTheClientWidthByTheColumnsWidths) {
  FGrid->SetColCount(2);
  FGrid->SetColWidths(0, 100);
  FGrid->SetColWidths(1, 300);
  Options(0)->SetEnableResize(true);
  Options(0)->SetMinResize(GetParam().min0);
  Options(1)->SetEnableResize(true);
  Options(1)->SetMinResize(GetParam().min1);
  FGrid->SetResizeCol(true);
  // Fitting runs on a change of width, here from 480 to 506.
  FGrid->SetWidth(506);  // borderless: the client is 506 wide
  Pump();
  EXPECT_EQ(FGrid->ColWidths(0), GetParam().width0);
  EXPECT_EQ(FGrid->ColWidths(1), GetParam().width1);
}

INSTANTIATE_TEST_SUITE_P(Widths, ColumnFitting,
                         ::testing::Values(FitRow{"Proportional", 0, 0, 125, 375},
                                           FitRow{"AtLeastTheMinimum", 150, 0, 150, 375}),
                         [](const ::testing::TestParamInfo<FitRow>& info) { return std::string(info.param.name); });

// A grid made narrower than its room for the fitted columns, or only a few pixels wider, and then
// wide again shows them in their proportions again (none vanishes for good).
TEST_F(StringGrid, FittedColumnsComeBackInTheirProportionsAfterAVeryNarrowGrid) {
  FGrid->SetColCount(2);
  FGrid->SetColWidths(0, 100);
  FGrid->SetColWidths(1, 300);
  Options(0)->SetEnableResize(true);
  Options(1)->SetEnableResize(true);
  FGrid->SetResizeCol(true);
  // With 6 pixels kept free, a width of 3 leaves less than nothing to share and 7 leaves a single
  // pixel. Widths rounded that far down no longer hold the ratio of 100 to 300, so the return to
  // 125 and 375 works only if the proportions are kept apart from the current widths.
  for (const Integer narrow : {3, 7, 10, 40}) {
    SCOPED_TRACE(narrow);
    FGrid->SetWidth(narrow);
    Pump();
    EXPECT_GE(FGrid->ColWidths(0), 0);
    EXPECT_GE(FGrid->ColWidths(1), 0);
    FGrid->SetWidth(506);
    Pump();
    EXPECT_EQ(FGrid->ColWidths(0), 125);
    EXPECT_EQ(FGrid->ColWidths(1), 375);
  }
}

TEST_F(StringGrid, FittingSkipsColumnsWithoutEnableResize) {
  FGrid->SetColCount(2);
  FGrid->SetColWidths(0, 100);
  FGrid->SetColWidths(1, 300);
  // Only column 1 takes part, so it gets everything the fixed 100 pixels and the 6 free ones
  // leave: 400.
  Options(1)->SetEnableResize(true);
  FGrid->SetResizeCol(true);
  FGrid->SetWidth(506);
  Pump();
  EXPECT_EQ(FGrid->ColWidths(0), 100);
  EXPECT_EQ(FGrid->ColWidths(1), 506 - 2 - 100 - 4);
}

// Columns that keep their widths at the integer's limits beside a fitted one: the room left is
// reckoned without overflow, and a grid the kept columns overfill leaves the fitted one as it is.
TEST_F(StringGrid, FittingBesideColumnsAtTheIntegerLimitsReckonsTheRoomWithoutOverflow) {
  FGrid->SetColCount(3);
  Options(2)->SetEnableResize(true);
  // Two widths at a limit add up to more than an Integer holds in either direction, so the sum has
  // to be formed in a wider type or clamped.
  for (const Integer kept : {std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::min()}) {
    SCOPED_TRACE(kept);
    // Fitting is off while the starting widths are set, so that the grid does not adjust them
    // halfway. Starting at a width of 300 makes the later 506 a real change in both rounds.
    FGrid->SetResizeCol(false);
    FGrid->SetColWidths(0, kept);
    FGrid->SetColWidths(1, kept);
    FGrid->SetColWidths(2, 300);
    FGrid->SetWidth(300);
    FGrid->SetResizeCol(true);
    FGrid->SetWidth(506);
    Pump();
    if (kept > 0) EXPECT_EQ(FGrid->ColWidths(2), 300) << "no room left: the fitted column stays";
    else EXPECT_GT(FGrid->ColWidths(2), 300) << "the room the negative widths leave goes to it";
    // Painting goes through the same extreme widths, so its own reckoning of the cells is
    // exercised too.
    FGrid->Repaint();
  }
  // A ResizeSpace at either limit: the largest leaves no room, the smallest more than any width.
  FGrid->SetColWidths(0, 10);
  FGrid->SetColWidths(1, 10);
  for (const Integer space : {std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::min()}) {
    SCOPED_TRACE(space);
    FGrid->SetResizeCol(false);
    FGrid->SetColWidths(2, 300);
    FGrid->SetWidth(300);
    FGrid->SetResizeSpace(space);
    FGrid->SetResizeCol(true);
    FGrid->SetWidth(506);
    Pump();
    // The largest space leaves no room, and the column keeps its 300. The smallest is subtracted
    // as a huge negative number, so the room exceeds what an Integer holds and the width stops at
    // the largest Integer.
    EXPECT_EQ(FGrid->ColWidths(2), space > 0 ? 300 : std::numeric_limits<Integer>::max());
  }
}

TEST_F(StringGrid, PaintsTheHeaderTextTheSortMarkerAfterItAndTheCursorGlyph) {
  Fill({"b|2", "a|1"});
  Options(0)->SetCaption(u"Name");
  Options(0)->SetEnableSort(true);
  // Being a key is enough for the marker to be painted; no sort runs here, and the rows stay as
  // filled.
  Options(0)->SetOrderSorted(0);
  Options(1)->SetCaption(u"Value");
  FGrid->SetClickSort(true);
  FGrid->SetVisibleCursor(true);
  FGrid->MoveTo(1, 2);
  Pump();
  // Clearing the log right before the repaint leaves only this one paint in it. The exact line
  // counts below depend on that.
  FWs.ClearPaintLog();
  FGrid->Repaint();
  const vcl::TRect name = FGrid->CellRect(0, 0);
  const vcl::TRect value = FGrid->CellRect(1, 0);
  const Integer nameWidth = FGrid->GetCanvas()->TextWidth(u"Name");
  std::string nameText, valueText;
  Integer markerLines = 0, glyphLines = 0;
  const vcl::TRect row2 = FGrid->CellRect(0, 2);
  // The first x at which a marker line may start. For a cell at 0 and a caption 30 pixels wide it
  // is 37, and the 13 columns from 37 to 49 are searched.
  const Integer markerLeft = name.Left + 3 + nameWidth + 3 + 1;
  for (const String& l : FWs.PaintLog()) {
    const std::string s = U8(l);
    if (s.find("\"Name\"") != std::string::npos) nameText = s;
    if (s.find("\"Value\"") != std::string::npos) valueText = s;
    // The marker: lines inside 3..13 pixels right of the text's end.
    for (Integer x = markerLeft; x < markerLeft + 13; ++x)
      if (s.find(": Line " + std::to_string(x) + ",") != std::string::npos && s.find("#A0A0A0") != std::string::npos)
        ++markerLines;
    // The glyph: five vertical lines around the middle of column 0 in the current row.
    const Integer centre = row2.Left + row2.Width() / 2;
    // A glyph line is vertical, so the same x must follow both "Line " and the dash. The comma
    // after each number keeps 12 from matching 123.
    for (Integer x = centre - 1; x <= centre + 3; ++x)
      if (s.find(": Line " + std::to_string(x) + ",") != std::string::npos &&
          s.find("-" + std::to_string(x) + ",") != std::string::npos && s.find("#000000") != std::string::npos)
        ++glyphLines;
  }
  EXPECT_NE(nameText.find("Text " + std::to_string(name.Left + 4) + ","), std::string::npos)
      << "a left header text starts 4 pixels in: " << nameText;
  EXPECT_NE(valueText.find("Text " + std::to_string(value.Left + 4) + ","), std::string::npos) << valueText;
  EXPECT_EQ(markerLines, 7) << "a marker of seven lines on the sorted column only";
  EXPECT_EQ(glyphLines, 5);
}

// A caption too long for its column ends in an ellipsis at the column's marker strip: the sort
// marker stays inside the column, not over the next column's caption, which reads as sorted then.
TEST_F(StringGrid, TheSortMarkerOfACutCaptionStaysInItsColumn) {
  Fill({"b|2", "c|3", "a|1"});
  // At 70 pixels the caption cannot be shown whole, so the marker cannot simply follow the text's
  // full width.
  FGrid->SetColWidths(0, 70);
  Options(0)->SetCaption(u"Velmi dlouhý název sloupce");
  Options(0)->SetEnableSort(true);
  Options(1)->SetCaption(u"Částka");
  FGrid->SetClickSort(true);
  FGrid->SetFocus();
  Pump();
  ClickHeader(0);
  ASSERT_EQ(Column(0), "a,b,c");
  FWs.ClearPaintLog();
  FGrid->Repaint();
  const vcl::TRect cell = FGrid->CellRect(0, 0);
  Integer lines = 0;
  for (const String& l : FWs.PaintLog()) {
    const std::string s = U8(l);
    int x1, y1, x2, y2;
    const size_t at = s.find(": Line ");
    // Grid lines may share the marker's colour, so a line counts only if it starts above the
    // header's bottom edge and is at most 13 pixels wide. The test for npos must come first,
    // because sscanf reads from that position.
    if (at == std::string::npos || s.find("#A0A0A0") == std::string::npos ||
        std::sscanf(s.c_str() + at, ": Line %d,%d-%d,%d", &x1, &y1, &x2, &y2) != 4 || y1 >= cell.Bottom || x2 - x1 > 13)
      continue;
    ++lines;
    EXPECT_GE(x1, cell.Left) << s;
    EXPECT_LE(x2, cell.Right) << s;
  }
  EXPECT_EQ(lines, 7) << "the whole marker";
}

TEST_F(StringGrid, ADataCellIsIndentedByItsLevelAndAlignedByTheEvent) {
  Fill({"abc|x"});
  // The level is an indent in pixels: for a cell whose left edge is 0 the text is expected at -1 +
  // 7 + 2 = 8.
  Options(0)->ColOptions()->Level = 7;
  struct TAlign {
    TQVclAlignHoriz Align(vcl::TObject*, Integer ACol, Integer) { return ACol == 1 ? ahRight : ahLeft; }
  } align;
  FGrid->OnAlignHoriz = {&align, &TAlign::Align};
  Pump();
  FWs.ClearPaintLog();
  FGrid->Repaint();
  const vcl::TRect a = FGrid->CellRect(0, 1);
  const vcl::TRect x = FGrid->CellRect(1, 1);
  const Integer xWidth = FGrid->GetCanvas()->TextWidth(u"x");
  bool left = false, right = false;
  for (const String& l : FWs.PaintLog()) {
    const std::string s = U8(l);
    // Without vertical lines the cell is widened by a pixel on each side.
    left = left || s.find("Text " + std::to_string(a.Left - 1 + 7 + 2) + ",") != std::string::npos;
    // A right-aligned text ends 2 pixels inside the widened cell: with the right edge at 100 and a
    // text 6 wide it starts at 93.
    right = right || s.find("Text " + std::to_string(x.Right + 1 - xWidth - 2) + ",") != std::string::npos;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
}

/// The platform's style applied in the process-wide context, with a colour of its own for every
/// named colour the grid asks for.
class StyledStringGrid : public StringGrid {
 protected:
  // The order matters: the context must exist before the manager is registered in it, the style
  // files before the style is chosen, and the style before the base SetUp builds the grid. Each
  // ofstream is a temporary, closed at the end of its statement, so the files are complete by the
  // time the manager is made.
  void SetUp() override {
    qrl::InitializeAppContextUnit();
    std::ofstream(FFolder / "default.acl") << "[colors]\n"
                                             "acl_SortingColumnTitleFont=#010203\n"
                                             "acl_SortingColumnTitleBack=#112233\n"
                                             "acl_StyleFontColor=#040506\n"
                                             "acl_BlankColor=#445566\n"
                                             "acl_ActiveRecordHavingFocusBack=#101010\n"
                                             "acl_ActiveRecordWithoutFocusBack=#202020\n"
                                             "acl_ActiveRecordHavingFocusFont=#303030\n"
                                             "acl_ActiveRecordWithoutFocusFont=#404040\n"
                                             "acl_InactiveRecordHavingFocusBack=#505050\n"
                                             "acl_InactiveRecordWithoutFocusBack=#606060\n"
                                             "acl_ActiveFrameAroundRecordHavingFocus=#707070\n"
                                             "acl_InactiveFrameAroundRecordHavingFocus=#808081\n"
                                             "acl_GridLineColor=#778899\n"
                                             "acl_GridBackgroundColor=#FEFEFE\n"
                                             "acl_GridFixedBorderColor=#AABBCC\n"
                                             "acl_GridFixedColor=#DDEEFF\n";
    // The style's own file names no colours, so the ones the tests expect come from default.acl.
    std::ofstream(FFolder / "ZEFA_Lux.acl") << "[colors]\n";
    std::ofstream(FFolder / "ZEFA_Lux.vsf") << "[Style]\nName = ZEFA_Lux\n";
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    manager->SetStylesFolder(vcl::Utf8ToString(FFolder.string() + "/"));
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvZefaStyleManagerACe::IID, manager.As<vcl::IInterface>());
    qrl::GetGlobalAppContext()->GetExtension<project::IQvZefaStyleManagerACe>()->SetStyleFromRegistry(project::ssZefa);
    StringGrid::SetUp();
  }
  // The grid goes first, since it asks the style manager held by the context for its colours.
  void TearDown() override {
    StringGrid::TearDown();
    qrl::FinalizeAppContextUnit();
  }
  /// Whether a paint operation of that kind used the colour.
  bool Painted(const std::string& AKind, const std::string& AColor) {
    // Kind and colour must occur in the same log entry. AColor is any piece of text, so a caption
    // and its colour can be sought together, as in "Name" #010203.
    for (const String& l : FWs.PaintLog()) {
      const std::string s = U8(l);
      if (s.find(": " + AKind + " ") != std::string::npos && s.find(AColor) != std::string::npos) return true;
    }
    return false;
  }
  // FFolder is initialised from FStyles, so FStyles must be declared before it.
  mirvanetest::TempFolder FStyles{"mv-grid-styles-"};
  std::filesystem::path FFolder{FStyles.Path()};
};

TEST_F(StyledStringGrid, AsksTheStyleManagerForItsColours) {
  Fill({"b|2", "a|1", "c|3"});
  Options(0)->SetCaption(u"Name");
  Options(0)->SetEnableSort(true);
  Options(0)->SetOrderSorted(0);
  Options(1)->SetCaption(u"Value");
  FGrid->SetClickSort(true);
  FGrid->MoveTo(1, 2);
  Pump();
  FWs.ClearPaintLog();
  FGrid->Repaint();
  EXPECT_TRUE(Painted("FillRect", "#112233")) << "the sorted column's header";
  EXPECT_TRUE(Painted("Text", "\"Name\" #010203"));
  EXPECT_TRUE(Painted("FillRect", "#445566")) << "another column's header";
  EXPECT_TRUE(Painted("Text", "\"Value\" #040506"));
  EXPECT_TRUE(Painted("Line", "#778899")) << "grid lines";
  FGrid->SetFocus();
  Pump();
  FWs.ClearPaintLog();
  FGrid->Repaint();
  EXPECT_TRUE(Painted("FillRect", "#101010")) << "the current row's edges, the grid focused";
  EXPECT_TRUE(Painted("FillRect", "#505050")) << "the other rows' edges";
  auto* other = new vcl::TButton(FOrm);
  other->SetParent(FOrm);
  // The grid is 280 high, so a button at 285 takes the focus without covering any of it.
  other->SetBounds(0, 285, 80, 10);
  other->SetFocus();
  Pump();
  FWs.ClearPaintLog();
  FGrid->Repaint();
  EXPECT_TRUE(Painted("FillRect", "#202020")) << "the current row's edges, the grid not focused";
  EXPECT_TRUE(Painted("FillRect", "#606060"));
}

// Under the platform's style the current row's cursor cell is the record's colour and its triangle
// the record's font colour, focused or not, instead of the plain look's dark triangle on the fixed
// column's grey.
TEST_F(StyledStringGrid, TheCursorCellTakesTheCurrentRecordsColours) {
  Fill({"b|2", "a|1", "c|3"});
  FGrid->SetVisibleCursor(true);
  FGrid->SetColWidths(0, 40);
  FGrid->MoveTo(1, 2);
  const vcl::TRect cell = FGrid->CellRect(0, 2);
  // The glyph's five lines run from one pixel left of the cell's middle to three right of it, so
  // this is its last column: x = 23 for a 40 pixel cell at 0. The second point, near the corner,
  // shows the background alone.
  const vcl::TPoint tip{cell.Left + cell.Width() / 2 + 3, cell.Top + cell.Height() / 2};
  const vcl::TPoint beside{cell.Left + 3, cell.Top + 3};
  struct TLook {
    bool Focused;
    vcl::TColorRef Back, Ink;
  };
  auto* other = new vcl::TButton(FOrm);
  other->SetParent(FOrm);
  other->SetBounds(0, 285, 80, 10);
  // These colours have three equal bytes, so the numbers are the same whether a colour is read as
  // RGB or, as in a TColorRef, with red lowest.
  for (const TLook& look : {TLook{true, 0x101010, 0x303030}, TLook{false, 0x202020, 0x404040}}) {
    SCOPED_TRACE(look.Focused ? "focused" : "not focused");
    if (look.Focused)
      FGrid->SetFocus();
    else
      other->SetFocus();
    Pump();
    FGrid->Repaint();
    EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), beside), look.Back);
    EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), tip), look.Ink);
  }
}

struct ModeRow {
  const char* name;
  vcl::Byte mode;
  Integer row, header;
};

class RowHeightModes : public ::testing::TestWithParam<ModeRow> {};

TEST_P(RowHeightModes, GiveTheDefaultHeights) {
  // The mode is read when the grid is made: it is set back right after the construction, and the
  // grid still has the heights of the mode it was made under. It also keeps a failing expectation
  // from leaving the mode changed.
  SetGridRowHeightMode(GetParam().mode);
  TTestStringGrid grid;
  SetGridRowHeightMode(0);
  EXPECT_EQ(grid.DefaultRowHeight(), GetParam().row);
  EXPECT_EQ(grid.DefaultHeaderHeight(), GetParam().header);
  EXPECT_EQ(grid.RowHeights(0), GetParam().header);
  grid.SetRowCount(8);
  EXPECT_EQ(grid.RowHeights(0), GetParam().header) << "the header height survives a count change";
  EXPECT_EQ(grid.RowHeights(7), GetParam().row);
}

// A mode other than 0 and 1 gets the normal heights.
INSTANTIATE_TEST_SUITE_P(Modes, RowHeightModes,
                         ::testing::Values(ModeRow{"Normal", 0, 25, 30}, ModeRow{"Compact", 1, 20, 25},
                                           ModeRow{"Other", 2, 25, 30}),
                         [](const ::testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

TEST(QvStringGrid, VerticalLinesFollowThePlatformsHorizontalLinesSwitch) {
  TTestStringGrid grid;
  EXPECT_FALSE(grid.VerticalLines());
  // Unlike the row height mode, this switch is read at each query: the grid made before the change
  // answers differently after it.
  SetGridHorizontalLines(true);
  EXPECT_TRUE(grid.VerticalLines());
  SetGridHorizontalLines(false);
}

/// Closes the form for good from the grid's handlers.
struct TGridFormCloser : mvtest::TFormCloser {
  using mvtest::TFormCloser::TFormCloser;
  // Both only fit Close to the events' signatures. Selecting leaves its bool as it came, so the
  // selection is not refused.
  void Sorted(vcl::TObject*, Integer, Integer) { Close(); }
  void Selecting(vcl::TObject*, Integer, Integer, bool&) { Close(); }
};

// A handler that closes the form for good, run by a click, a double click or a key on the grid:
// the grid goes with the form and nothing of it is touched afterwards.
TEST_F(StringGrid, AHandlerThatClosesTheFormEndsThePressOrKeyThatRanIt) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; the grid and the
    // closer are passed in, as both are made anew for a round.
    void (*Arm)(TTestStringGrid&, TGridFormCloser&);
    enum { ckHeader, ckCell, ckDown, ckDouble, ckPageDown, ckResize } input;
  };
  const Case cases[] = {
      {"OnClickSort, by a click on a sortable header",
       [](TTestStringGrid& G, TGridFormCloser& C) {
         G.ColumnsOptions()->GetColumnOptions(0)->SetEnableSort(true);
         G.SetClickSort(true);
         G.OnClickSort = {&C, &TGridFormCloser::Sorted};
       },
       Case::ckHeader},
      {"OnSelectCell, by a click on a cell",
       [](TTestStringGrid& G, TGridFormCloser& C) { G.OnSelectCell = {&C, &TGridFormCloser::Selecting}; }, Case::ckCell},
      {"OnSelectCell, by Down",
       [](TTestStringGrid& G, TGridFormCloser& C) { G.OnSelectCell = {&C, &TGridFormCloser::Selecting}; }, Case::ckDown},
      {"OnDblClick, by a double click",
       [](TTestStringGrid& G, TGridFormCloser& C) { G.OnDblClick = {&C, &TGridFormCloser::Close}; }, Case::ckDouble},
      {"OnClick of an editing grid, by a click on another cell",
       [](TTestStringGrid& G, TGridFormCloser& C) {
         G.SetOptions(G.Options() | qvcl::goEditing);
         G.OnClick = {&C, &TGridFormCloser::Close};
       },
       Case::ckCell},
      {"OnTopLeftChanged of a grid selecting whole rows, by Page Down",
       [](TTestStringGrid& G, TGridFormCloser& C) {
         // Sixty rows are far more than 280 pixels can show, so Page Down really scrolls and the
         // event fires.
         G.SetRowCount(60);
         G.SetOptions(G.Options() | qvcl::goRowSelect);
         G.OnTopLeftChanged = {&C, &TGridFormCloser::Close};
       },
       Case::ckPageDown},
      {"OnResize of a grid that fits its columns, by the user resizing the form",
       [](TTestStringGrid& G, TGridFormCloser& C) {
         // Aligned to the client, the grid follows the form's size, so the user's resize of the
         // form reaches the grid's OnResize.
         G.SetAlign(vcl::alClient);
         G.SetResizeCol(true);
         G.ColumnsOptions()->GetColumnOptions(1)->SetEnableResize(true);
         G.OnResize = {&C, &TGridFormCloser::Close};
       },
       Case::ckResize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before ended with the form freed, so each later one starts on a new form and grid.
    if (!FOrm) MakeGrid();
    Fill({"b|2", "c|3", "a|1"});
    FGrid->SetFocus();
    Pump();
    TGridFormCloser closer(&FOrm);
    // The handler is attached after the filling, focusing and pumping, so that none of these can
    // set it off before the input under test.
    c.Arm(*FGrid, closer);
    const vcl::TRect cell = FGrid->CellRect(1, 2);
    switch (c.input) {
      case Case::ckHeader: ClickHeader(0); break;
      case Case::ckCell: FWs.Click(FGrid->Handle(), {cell.Left + 5, cell.Top + 5}); break;
      case Case::ckDown: FWs.PressKey(vcl::VK_DOWN); break;
      case Case::ckDouble: FWs.DoubleClick(FGrid->Handle(), {cell.Left + 5, cell.Top + 5}); break;
      case Case::ckPageDown: FWs.PressKey(vcl::VK_NEXT); break;
      case Case::ckResize: FWs.ResizeByUser(FOrm->Handle(), {400, 250}); break;
    }
    // From here on FGrid points to a freed grid; only the application, the closer and FOrm may be
    // used.
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// Deleting the last row while the cursor stands on it moves the cursor up, which asks OnSelectCell: a
// handler that closes the form for good ends the deletion, and nothing of the freed grid is touched.
TEST_F(StringGrid, DeletingTheCurrentLastRowWhoseCellChangeClosesTheFormLeavesTheFreedGridUntouched) {
  Fill({"a|1", "b|2", "c|3"});
  FGrid->SetFocus();
  const vcl::TRect cell = FGrid->CellRect(1, 3);
  FWs.Click(FGrid->Handle(), {cell.Left + 5, cell.Top + 5});
  Pump();
  ASSERT_EQ(FGrid->Row(), 3);
  TGridFormCloser closer(&FOrm);
  // Attached only after the click, since choosing the cell would itself ask OnSelectCell and close
  // the form too early.
  FGrid->OnSelectCell = {&closer, &TGridFormCloser::Selecting};
  FGrid->DeleteRow(3);
  Pump();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

// A cell's drawing handler that closes the form for good while the grid paints (a sorted column's
// title, whose marker comes after the handler, or a data cell): the paint ends there.
TEST_F(StringGrid, AnOnDrawCellThatClosesTheFormEndsThePaint) {
  struct TCloser : TGridFormCloser {
    using TGridFormCloser::TGridFormCloser;
    Integer Row = 0;
    void Draw(vcl::TObject*, Integer, Integer ARow, vcl::TRect, qvcl::TGridDrawState) {
      // The row has three cells, so a paint that went on after the first would reach this row
      // again; the count of 1 shows that it stopped.
      if (ARow == Row) Close();
    }
  };
  for (const Integer row : {0, 2}) {
    SCOPED_TRACE(row == 0 ? "the sorted title" : "a data cell");
    if (!FOrm) MakeGrid();
    Fill({"b|2", "c|3", "a|1"});
    // The title has to be a sorted one, so that painting it has a marker still to draw when the
    // handler returns.
    Options(0)->SetOrderSorted(0);
    FGrid->SortByOptions();
    TCloser closer(&FOrm);
    closer.Row = row;
    FGrid->OnDrawCell = {&closer, &TCloser::Draw};
    FGrid->Repaint();
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

}  // namespace
