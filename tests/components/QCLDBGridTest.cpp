// The component library's data grid on the headless window system over the in-memory dataset: the
// multi-selection kept outside the base's options, Ctrl+click, the wheel, the row colours of the
// system look, the cell-parameter events, Locate and the indicator column.
#include "components/QCLDBGrid.h"

#include <limits>
#include <string>
#include <vector>

#include "DataLinkControlDoubles.h"
#include "FormCloser.h"
#include "QclTestSupport.h"
#include "base/SysUtils.h"
#include "components/QCLNamedColors.h"
#include "memdata/QvMemoryData.h"
#include "base/ScopeGuard.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "ui/Themes.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

/// A grid on a form over 30 records "N" 1..30 and "Name", the cursor on the first.
class QCLDBGridTest : public DataFormFixture {
 protected:
  void SetUp() override {
    DataFormFixture::SetUp();
    OpenNumbers(30, true);
    NewGridForm();
  }
  /// A shown form with the grid over the records (anew after a handler freed the last one).
  void NewGridForm() {
    NewForm(400, 300);
    FGrid = new qcl::TQCLDBGrid(Form);
    FGrid->SetParent(Form);
    FGrid->SetBounds(0, 0, 300, 230);
    FGrid->SetDataSource(&Source);
    Form->Show();
    Pump();
  }
  /// The colour at the middle of the data cell in column 1 of grid row ARow.
  vcl::TColorRef RowColour(Integer ARow) {
    const vcl::TRect r = FGrid->CellRect(1, ARow);
    return FWs.PixelAt(FGrid->Handle(), {r.Right - 3, (r.Top + r.Bottom) / 2});
  }
  void Wheel(int16_t ADelta, bool ACtrl = false) {
    const vcl::WPARAM keys = ACtrl ? vcl::MK_CONTROL : 0;
    FGrid->Perform(vcl::WM_MOUSEWHEEL, (vcl::WPARAM(uint16_t(ADelta)) << 16) | keys, 0);
    Pump();
  }

  qcl::TQCLDBGrid* FGrid = nullptr;
};

TEST_F(QCLDBGridTest, MultiSelectIsTheGridsOwnAndTheBaseNeverSeesIt) {
  EXPECT_TRUE(FGrid->Options() & qvcl::dgRowSelect);
  EXPECT_TRUE(FGrid->Options() & qvcl::dgAlwaysShowSelection);
  EXPECT_FALSE(FGrid->Options() & qvcl::dgEditing);
  FGrid->SetOptions(FGrid->Options() | qvcl::dgMultiSelect);
  EXPECT_TRUE(FGrid->MultiSelect());
  EXPECT_TRUE(FGrid->Options() & qvcl::dgMultiSelect);
  EXPECT_FALSE(FGrid->qvcl::TQVclCustomDBGrid::Options() & qvcl::dgMultiSelect) << "kept out of the base";

  // Ctrl+click toggles the clicked row; a plain click only moves.
  const vcl::TRect third = FGrid->CellRect(1, 3);
  FWs.Click(FGrid->Handle(), {third.Left + 4, third.Top + 4}, vcl::mbLeft);
  Pump();
  EXPECT_EQ(FGrid->SelCount(), 0);
  FWs.MouseDown(FGrid->Handle(), {third.Left + 4, third.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  FWs.MouseUp(FGrid->Handle(), {third.Left + 4, third.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  Pump();
  EXPECT_EQ(N(), 3);
  EXPECT_EQ(FGrid->SelCount(), 1);
  EXPECT_TRUE(FGrid->ActiveRowSelected());
  // A Ctrl+click on the title row with resizable columns selects nothing.
  const vcl::TRect title = FGrid->CellRect(1, 0);
  FWs.MouseDown(FGrid->Handle(), {title.Left + 20, title.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  FWs.MouseUp(FGrid->Handle(), {title.Left + 20, title.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  Pump();
  EXPECT_EQ(FGrid->SelCount(), 1);
  FWs.MouseDown(FGrid->Handle(), {third.Left + 4, third.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  FWs.MouseUp(FGrid->Handle(), {third.Left + 4, third.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  Pump();
  EXPECT_EQ(FGrid->SelCount(), 0) << "the second Ctrl+click takes it back";

  FWs.MouseDown(FGrid->Handle(), {third.Left + 4, third.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  FWs.MouseUp(FGrid->Handle(), {third.Left + 4, third.Top + 4}, vcl::mbLeft, vcl::ssCtrl);
  Pump();
  FGrid->SetMultiSelect(false);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0) << "switching it off empties the selection";
  EXPECT_FALSE(FGrid->Options() & qvcl::dgMultiSelect);
}

// The grid lists records without editing them: Insert adds no record, and Down past the last
// record appends none.
TEST_F(QCLDBGridTest, AListGridAddsNoRecordByInsertOrDown) {
  FGrid->SetFocus();
  Pump();
  FWs.PressKey(vcl::VK_INSERT);
  Pump();
  EXPECT_EQ(Data.State(), vcl::dsBrowse);
  Data.Last();
  FWs.PressKey(vcl::VK_DOWN);
  Pump();
  EXPECT_EQ(Data.State(), vcl::dsBrowse);
  EXPECT_EQ(Data.RecordCount(), 30);
}

TEST_F(QCLDBGridTest, ANotchOfAnySizeMovesOneRecordAndCtrlScrollsColumnsWithinTheirBounds) {
  FGrid->SetFocus();
  Pump();
  Wheel(-360);
  EXPECT_EQ(N(), 2);
  Wheel(-1);
  EXPECT_EQ(N(), 3);
  Wheel(120);
  EXPECT_EQ(N(), 2);
  const Integer left = FGrid->LeftCol();
  Wheel(120, true);
  EXPECT_EQ(FGrid->LeftCol(), left) << "the first data column never scrolls away below FixedCols";
  EXPECT_EQ(N(), 2);
  Wheel(-120, true);
  EXPECT_EQ(FGrid->LeftCol(), left + 1);
  Wheel(120, true);
  EXPECT_EQ(FGrid->LeftCol(), left);

  // Another window is active: the wheel is ignored.
  auto* other = new vcl::TForm(nullptr);
  other->SetBounds(500, 0, 100, 100);
  other->Show();
  Pump();
  ASSERT_FALSE(Form->Active());
  Wheel(-120);
  EXPECT_EQ(N(), 2);
  other->Free();
}

TEST_F(QCLDBGridTest, TheCurrentRowAndTheOthersTakeTheirNamedColours) {
  using qcl::QCLNamedColors;
  const auto rgb = [](const char16_t* AName) { return vcl::ColorToRGB(QCLNamedColors::Get(AName)); };
  Form->SetActiveControl(nullptr);
  Pump();
  ASSERT_FALSE(FGrid->Focused());
  EXPECT_EQ(RowColour(1), rgb(u"acl_ActiveRecordWithoutFocusBack"));
  EXPECT_EQ(RowColour(2), rgb(u"acl_InactiveRecordHavingFocusBack"));
  FGrid->SetFocus();
  Pump();
  EXPECT_EQ(RowColour(1), rgb(u"acl_ActiveRecordHavingFocusBack"));
  EXPECT_EQ(RowColour(2), rgb(u"acl_InactiveRecordHavingFocusBack"));
  FGrid->SetMultiSelect(true);
  Data.Next();
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  Data.Next();
  Pump();
  EXPECT_EQ(RowColour(2), rgb(u"acl_InactiveSelectedRecordWithoutFocusBack")) << "selected, not current";
  EXPECT_EQ(RowColour(3), rgb(u"acl_ActiveRecordHavingFocusBack"));
  // The 5-pixel edges at both sides show the blank colour.
  const vcl::TRect first = FGrid->CellRect(0, 1);
  EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {2, first.Top + 3}), rgb(u"acl_BlankColor"));
  EXPECT_EQ(FGrid->EdgeHorizontal(), 5);
  EXPECT_EQ(first.Left, 5);
}

/// Colours the background of every cell it is asked about red.
struct TRedCells : vcl::TObject {
  void Params(vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor& Background, bool) { Background = vcl::clRed; }
};

TEST_F(QCLDBGridTest, ACellHandlerColoursHighlightedCellsOnlyWhenRestoringIsSwitchedOff) {
  TRedCells red;
  FGrid->OnGetCellParams = {&red, &TRedCells::Params};
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(RowColour(2), vcl::ColorToRGB(vcl::clRed)) << "an ordinary cell takes the handler's colour";
  EXPECT_NE(RowColour(1), vcl::ColorToRGB(vcl::clRed)) << "the current row keeps its highlight";
  FGrid->SetIgnoreRestoreHighlightColor(true);
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(RowColour(1), vcl::ColorToRGB(vcl::clRed));
}

TEST_F(QCLDBGridTest, LocateBringsTheFoundRecordIntoTheWantedRowAndKeepsItCurrent) {
  qcl::TQCLDBGrid lonely(nullptr);
  EXPECT_FALSE(lonely.Locate(u"N", vcl::Variant(3), 1)) << "no dataset";
  EXPECT_TRUE(FGrid->Locate(u"N", vcl::Variant(20), 2));
  EXPECT_EQ(N(), 20);
  Pump();
  EXPECT_LE(FGrid->Row(), 2);
  EXPECT_GE(FGrid->Row(), 1);
  EXPECT_FALSE(FGrid->Locate(u"N", vcl::Variant(99), 2));
  EXPECT_EQ(N(), 20);
}

// RowsHeight sets the data rows' height and makes the title row two pixels higher; the rows are laid
// out for it at once. Heights at either end of the range leave a grid that still paints.
TEST_F(QCLDBGridTest, RowsHeightSetsTheRowsAndATitleTwoPixelsHigher) {
  FGrid->SetRowsHeight(40);
  Pump();
  EXPECT_EQ(FGrid->RowsHeight(), 40);
  EXPECT_EQ(FGrid->RowHeights(1), 40);
  EXPECT_EQ(FGrid->RowHeights(0), 42);
  for (const Integer height : {std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::max() - 2, 0, -1,
                               std::numeric_limits<Integer>::min(), 30}) {
    SCOPED_TRACE(height);
    FGrid->SetRowsHeight(height);
    FGrid->Invalidate();
    Pump();
    EXPECT_GE(FGrid->RowHeights(0), FGrid->RowHeights(1));
  }
  EXPECT_EQ(FGrid->RowHeights(0), 32);
}

// A wanted row at either end of the integer range (before the first visible row, far below the
// last) only scrolls as far as the records go; the found record stays current.
TEST_F(QCLDBGridTest, LocateToARowAtEitherEndOfTheRangeKeepsTheFoundRecordCurrent) {
  for (const vcl::Integer position : {std::numeric_limits<vcl::Integer>::min(), -1, 0,
                                      std::numeric_limits<vcl::Integer>::max()}) {
    SCOPED_TRACE(position);
    EXPECT_TRUE(FGrid->Locate(u"N", vcl::Variant(20), position));
    EXPECT_EQ(N(), 20);
    Pump();
  }
}

// The found record's AfterScroll may close the form for good (the record sought ends the dialog):
// Locate answers that it found it and touches nothing of the freed grid.
TEST_F(QCLDBGridTest, ALocateWhoseScrollHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  struct TFreer : vcl::TObject {
    vcl::TForm** Form = nullptr;
    void Run(vcl::TDataSet*) {
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
  } freer;
  freer.Form = &Form;
  Data.AfterScroll = {&freer, &TFreer::Run};
  EXPECT_TRUE(FGrid->Locate(u"N", vcl::Variant(20), 2));
  Data.AfterScroll = {};
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(N(), 20);
}

// A cell's colouring or drawing handler may close the form for good while the grid paints: the
// paint ends there, and the grid's record is not touched afterwards.
TEST_F(QCLDBGridTest, ACellHandlerThatFreesTheFormEndsThePaint) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void Params(vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor&, bool) { Close(); }
    void Column(vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn*, qvcl::TGridDrawState) { Close(); }
    void Data(vcl::TObject*, const vcl::TRect&, vcl::TField*, qvcl::TGridDrawState) { Close(); }
  };
  enum THandler { hParams, hColumn, hData };
  const char* const names[] = {"OnGetCellParams", "OnDrawColumnCell", "OnDrawDataCell"};
  for (const THandler h : {hParams, hColumn, hData}) {
    SCOPED_TRACE(names[h]);
    if (!Form) NewGridForm();
    TCloser closer(&Form);
    switch (h) {
      case hParams: FGrid->OnGetCellParams = {&closer, &TCloser::Params}; break;
      case hColumn: FGrid->OnDrawColumnCell = {&closer, &TCloser::Column}; break;
      case hData: FGrid->OnDrawDataCell = {&closer, &TCloser::Data}; break;
    }
    FGrid->Repaint();
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(Form, nullptr);
  }
}

TEST_F(QCLDBGridTest, RowsAreAtLeast25PixelsAndTheIndicatorColumnCanBeSuppressed) {
  EXPECT_GE(FGrid->CellRect(1, 1).Height(), 25);
  EXPECT_GE(FGrid->CellRect(1, 0).Height(), 30);
  EXPECT_GT(FGrid->IndicatorOffset(), 0);
  FGrid->SetSuppressIndicatorColumn(true);
  EXPECT_FALSE(FGrid->Options() & qvcl::dgIndicator);
  EXPECT_EQ(FGrid->IndicatorOffset(), 0);
  EXPECT_EQ(FGrid->ColumnFromGridCol(0, 1), FGrid->Columns()->Items(0));
  FGrid->SetSuppressIndicatorColumn(false);
  EXPECT_EQ(FGrid->ColumnFromGridCol(1, 1), FGrid->Columns()->Items(0));
  EXPECT_EQ(FGrid->ColumnFromGridCol(5, 1), nullptr);
}

/// A log that keeps the texts and message numbers it is given while it is switched on.
class TTraceLog : public qrl::TQvCustomLog {
 public:
  TTraceLog() : qrl::TQvCustomLog(u"GridPaintMsgTest", false) {}
  bool On = false;
  std::vector<std::string> Lines;
  bool GetActive() const override { return On; }
  void WriteEvent(qrl::TQvLogLevel, vcl::StringView AText) override { Lines.push_back(U8(String(AText))); }
  void WriteWndMessage(vcl::StringView AText, const qrl::TMessage& M, qrl::TQvLogLevel) override {
    Lines.push_back(U8(String(AText)) + " #" + std::to_string(M.Msg));
  }
  void WriteException(vcl::StringView AText, const std::exception&, qrl::TQvLogLevel) override {
    Lines.push_back(U8(String(AText)) + " !");
  }
};

TEST_F(QCLDBGridTest, AnActiveLogTracesEveryMessageNumberedAndPaintsInsideIt) {
  qrl::InitializeEventMonitorUnit();
  qrl::InitializeLogUnit();
  auto* traceLog = new TTraceLog();  // not registered: no configuration reaches it
  TTraceLog& log = *traceLog;
  FGrid->SetName(u"grid");
  FGrid->SetTraceLog(traceLog);
  vcl::TScopeExit letGo([&] {
    FGrid->SetTraceLog(nullptr);
    traceLog->Free();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
  });
  FGrid->Perform(vcl::WM_NULL, 0, 0);
  FGrid->Invalidate();
  Pump();
  EXPECT_TRUE(log.Lines.empty()) << "an inactive log gets nothing";
  EXPECT_EQ(FGrid->NumberMessage(), 0);

  log.On = true;
  FGrid->Perform(vcl::WM_NULL, 0, 0);
  FGrid->Perform(vcl::WM_PAINT, 0, 0);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{
                           "TQCLDBGrid.WndProc_Before:grid_0 #0",
                           "TQCLDBGrid.WndProc_After :grid_0 #0",
                           "TQCLDBGrid.WndProc_Before:grid_1 #15",
                           "TQCLDBGrid.WMPaint_Before:grid_100002 #15",
                           "TQCLDBGrid.WMPaint_After :grid_100002 #15",
                           "TQCLDBGrid.WndProc_After :grid_1 #15",
                       }));
  EXPECT_EQ(FGrid->NumberMessage(), 2);

  // The frame's paint is traced inside its message too.
  log.Lines.clear();
  FGrid->Perform(vcl::WM_NCPAINT, 0, 0);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{
                           "TQCLDBGrid.WndProc_Before:grid_2 #133",
                           "TQCLDBGrid.WMNCPaint_Before:grid_100003 #133",
                           "TQCLDBGrid.WMNCPaint_After :grid_100003 #133",
                           "TQCLDBGrid.WndProc_After :grid_2 #133",
                       }));
  // A message whose handling fails writes the failure and raises it on.
  log.Lines.clear();
  struct TFailingKeys {
    void KeyDown(vcl::TObject*, vcl::Word&, vcl::TShiftState) { throw vcl::Exception(u"klávesa selhala"); }
  } failing;
  FGrid->OnKeyDown = {&failing, &TFailingKeys::KeyDown};
  EXPECT_THROW(FGrid->Perform(vcl::WM_KEYDOWN, vcl::VK_DOWN, 0), vcl::Exception);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{
                           "TQCLDBGrid.WndProc_Before:grid_3 #256",
                           "TQCLDBGrid.WndProc.ExceptMessage: #256",
                           "TQCLDBGrid.WndProc.Exception: !",
                       }));
  FGrid->OnKeyDown = {};
}

// While the log traces the grid, a key whose OnKeyDown closes the form for good frees the grid inside
// the traced message: the end of the message is not traced and nothing of the freed grid is touched.
TEST_F(QCLDBGridTest, WhileTracedAKeyWhoseHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  qrl::InitializeEventMonitorUnit();
  qrl::InitializeLogUnit();
  auto* traceLog = new TTraceLog();  // not registered: no configuration reaches it
  vcl::TScopeExit letGo([traceLog] {
    traceLog->Free();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
  });
  traceLog->On = true;
  FGrid->SetTraceLog(traceLog);
  mvtest::TFormCloser closer(&Form);
  struct TKeys {
    mvtest::TFormCloser* Closer;
    void KeyDown(vcl::TObject*, vcl::Word&, vcl::TShiftState) { Closer->Close(); }
  } keys{&closer};
  FGrid->OnKeyDown = {&keys, &TKeys::KeyDown};
  FGrid->SetFocus();
  Pump();
  traceLog->Lines.clear();
  FWs.PressKey(vcl::VK_DOWN);
  Pump();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(Form, nullptr);
  ASSERT_FALSE(traceLog->Lines.empty());
  EXPECT_EQ(traceLog->Lines.front().rfind("TQCLDBGrid.WndProc_Before:", 0), 0u) << "the key's message was traced";
}

TEST(QCLDBGridIndicators, UnderACustomStyleOnlyMarksOfSelectedAndInsertedRowsShow) {
  const struct {
    Integer Image;  // the base's indicator
    Integer Focused, NotFocused;
  } rows[] = {
      {0, -1, -1},  // current
      {1, -1, -1},  // editing
      {2, 5, 7},    // inserting (always the current row)
      {3, 1, 3},    // selected
      {4, 0, 2},    // current and selected
  };
  for (const auto& r : rows) {
    EXPECT_EQ(qcl::TQCLDBGrid::StyledIndicatorImage(r.Image, true), r.Focused) << r.Image;
    EXPECT_EQ(qcl::TQCLDBGrid::StyledIndicatorImage(r.Image, false), r.NotFocused) << r.Image;
  }
}

// The current row being edited shows the editing mark whether it is selected or not.
TEST_F(QCLDBGridTest, AnEditedRowShowsTheEditingMarkAlsoWhenSelected) {
  const auto indicator = [&](Integer ARow) {
    FGrid->Invalidate();
    Pump();
    const vcl::TRect r = FGrid->CellRect(0, ARow);
    std::vector<vcl::TColorRef> pixels;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) pixels.push_back(FWs.PixelAt(FGrid->Handle(), {x, y}));
    return pixels;
  };
  FGrid->SetMultiSelect(true);
  const auto browsing = indicator(1);
  Data.Edit();
  const auto editing = indicator(1);
  Data.Cancel();
  ASSERT_NE(editing, browsing);
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  const auto selected = indicator(1);
  EXPECT_NE(selected, browsing) << "a selected current row shows its selection";
  Data.Edit();
  EXPECT_EQ(indicator(1), editing);
  Data.Cancel();
}

/// A custom style with the system colours.
class TPlainStyle : public vcl::TCustomStyle {
 public:
  TPlainStyle() {
    for (Integer i = 0; i < vcl::kSysColorCount; ++i) Table[i] = vcl::GetDefaultSysColor(i);
  }
  String Name() const override { return u"Plain"; }
  const vcl::TColorRef* SystemColorTable() const noexcept override { return Table; }
  vcl::TColorRef Table[vcl::kSysColorCount];
};

TEST_F(QCLDBGridTest, UnderACustomStyleTheIndicatorShowsTheSelectionMarkAndNotTheCurrentRowsArrow) {
  // The number of pixels of the indicator cell of grid row ARow in AColour.
  const auto inked = [&](Integer ARow, vcl::TColorRef AColour) {
    const vcl::TRect r = FGrid->CellRect(0, ARow);
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) n += FWs.PixelAt(FGrid->Handle(), {x, y}) == AColour;
    return n;
  };
  const vcl::TColorRef black = 0, dark = 0x5A3A1E, grey = 0x909090;
  FGrid->SetMultiSelect(true);
  Data.Next();
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  Data.Next();
  Form->SetActiveControl(nullptr);
  Pump();
  ASSERT_FALSE(FGrid->Focused());
  EXPECT_GT(inked(3, black), 0) << "the system look: the current row's arrow";
  TPlainStyle style;
  vcl::TStyleManager::SetStyle(&style);
  vcl::TScopeExit back([] { vcl::TStyleManager::SetStyle(nullptr); });
  FGrid->Invalidate();
  Pump();
  EXPECT_GT(inked(2, grey), 0) << "a selected row of a grid without the focus: image 3";
  EXPECT_EQ(inked(3, black) + inked(3, grey) + inked(3, dark), 0) << "the current row that is not selected: nothing";
  FGrid->SetFocus();
  Pump();
  ASSERT_TRUE(FGrid->Focused());
  EXPECT_GT(inked(2, dark), 0) << "with the focus: image 1";
  // A line in the grid-line colour runs above each indicator cell (and below it, where the next
  // row's cell then paints its own).
  const vcl::TColorRef line = vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_GridLineColor"));
  for (const Integer row : {1, 2, 3}) {
    const vcl::TRect r = FGrid->CellRect(0, row);
    EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {(r.Left + r.Right) / 2, r.Top - 2}), line) << row;
  }
}

// The form's own records: the move that scrolls the found record down runs their AfterScroll, which
// closes the form for good, with the records; Locate goes no further.
TEST_F(QCLDBGridTest, ALocateWhoseScrollDownFreesTheFormWithItsRecordsTouchesNeither) {
  auto* data = new cmpl::TQvMemoryDataset(Form);
  data->FieldDefs().Add(u"N", vcl::ftInteger);
  data->Open();
  for (Integer i = 1; i <= 30; ++i) data->AppendRecord({vcl::Variant(i)});
  data->First();
  Source.SetDataSet(data);
  Pump();
  struct TFreer : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Calls = 0;
    void Run(vcl::TDataSet*) {
      if (++Calls == 2 && *Form) std::exchange(*Form, nullptr)->Free();
    }
  } freer;
  freer.Form = &Form;
  data->AfterScroll = {&freer, &TFreer::Run};
  EXPECT_TRUE(FGrid->Locate(u"N", vcl::Variant(5), 2));
  EXPECT_EQ(Form, nullptr);
  Source.SetDataSet(&Data);
}

}  // namespace
