// The platform data grid over a data dataset: the sequenced test, marking and unmarking by ID,
// inverting, stepping between marked rows, Shift ranges and the key table, the columns' values.
#include "businessui/QvDBGrid.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "BatchAnswers.h"
#include "ExportSheet.h"
#include "FormCloser.h"
#include "FindDialogDoubles.h"
#include "GridTestSupport.h"
#include "ObjectGridRows.h"
#include "backend/TCPComm.h"
#include "base/ScopeGuard.h"
#include "business/BusinessDoubles.h"
#include "runtime/QRLGuid.h"
#include "dynsql/QvObjectDataSet.h"
#include "business/MonikerFactoryDoubles.h"
#include "business/BusinessDataDoubles.h"
#include "business/DataItems.h"
#include "business/ReportChannels.h"
#include "business/Value.h"
#include "businessui/GridDialogs.h"
#include "components/FrameIntf.h"
#include "components/QvStringGrid.h"
#include "memdata/RxMemDS.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QvHashSet.h"
#include "core/Params.h"
#include "memdata/QvMemoryData.h"
#include "profiler/AreaRecordingProfiler.h"
#include "ui/Clipbrd.h"
#include "ui/ImgList.h"
#include "ui/Themes.h"
#include "ui/Messages.h"

namespace {

using namespace gridtest;
using businessui::TQvDBGrid;
using vcl::Integer;
using vcl::String;

/// One press of the key table: from the row with ID number From, with the rows Before marked; the
/// marks and the current row afterwards.
struct TKeyCase {
  vcl::Word Key;
  vcl::TShiftState Shift;
  const char* Before;
  Integer From;
  const char* After;
  Integer To;
};

std::string KeyCaseName(const TKeyCase& C) {
  return "key " + std::to_string(C.Key) + " shift " + std::to_string(C.Shift) + " from R" + std::to_string(C.From);
}

class QvDBGridTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    OpenRows(12);
    ShowGrid();
  }
  void Press(vcl::Word AKey, vcl::TShiftState AShift = 0) {
    if (!FGrid->Focused()) {
      FGrid->SetFocus();
      Pump();
    }
    FWs.KeyDown(AKey, AShift);
    FWs.KeyUp(AKey, AShift);
    Pump();
  }
  void FilterOdd() {
    FIlter.F = [](vcl::TDataSet* ADs, bool& AAccept) { AAccept = ADs->FieldByName(u"ID").AsInteger() % 2 == 1; };
    FData.OnFilterRecord = FIlter.Method();
    FData.SetFiltered(true);
    FData.First();
  }
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> FIlter;
  /// Each press from its row with its marks, starting afresh (a plain move ends any range).
  void PressKeyCases(const std::vector<TKeyCase>& ACases) {
    for (const TKeyCase& c : ACases) {
      SCOPED_TRACE(KeyCaseName(c));
      Press(vcl::VK_HOME);
      FGrid->UnselectAll();
      if (*c.Before) FGrid->SelectRows(String(vcl::Utf8ToString(c.Before)));
      for (FData.First(); !FData.Eof() && Current() != U8(RowID(c.From)); FData.Next()) {
      }
      ASSERT_EQ(Current(), U8(RowID(c.From)));
      Pump();
      Press(c.Key, c.Shift);
      EXPECT_EQ(Selected(), c.After);
      EXPECT_EQ(Current(), U8(RowID(c.To)));
    }
  }
};

class QvDBGridLookTest : public GridFixture {};

// The grid places a cell's text where the field's description aligns it: a text field described
// as centred is painted in the middle of its cells.
TEST_F(QvDBGridLookTest, ACellsTextIsPlacedAsTheFieldsDescriptionAlignsIt) {
  FData.Describe = [](business::TQvBusinessFieldDescRecord& D) {
    if (D.Name == u"NAME") D.Alignment = business::faCenter;
  };
  OpenRows(3);
  ShowGrid();
  const vcl::TField& name = FData.FieldByName(u"NAME");
  Integer col = -1;
  for (Integer i = 0; i < FGrid->Columns()->Count(); ++i)
    if (FGrid->Columns()->Items(i)->Field() == &name) col = i;
  ASSERT_GE(col, 0);
  FWs.ClearPaintLog();
  FGrid->Repaint();
  Integer x = -1;
  for (const String& l : FWs.PaintLog()) {
    const std::string s = U8(l);
    const size_t at = s.find(": Text ");
    if (at != std::string::npos && s.find("\"row 1\"") != std::string::npos) x = std::stoi(s.substr(at + 7));
  }
  ASSERT_GE(x, 0) << "the first row's name is painted";
  const vcl::TRect cell = FGrid->CellRect(col + FGrid->IndicatorOffset(), 1);
  const Integer middle = x + FGrid->Canvas()->TextWidth(u"row 1") / 2;
  EXPECT_NEAR(middle, (cell.Left + cell.Right) / 2, 2) << "cell " << cell.Left << ".." << cell.Right;
}

// A cell's colouring, drawing or text handler may close the form for good while the grid paints: the
// paint ends there (the grid's own drawing after the handler touches nothing freed), and the dataset,
// which outlives the form, is left on its own record, not on the row being painted.
TEST_F(QvDBGridTest, ACellHandlerThatFreesTheFormEndsThePaint) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void Params(vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor&, bool) { Close(); }
    void Column(vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn*, qvcl::TGridDrawState) { Close(); }
    void Text(vcl::TField*, String&, bool) {
      if (Spare > 0)
        --Spare;
      else
        Close();
    }
    int Spare = 0;  // the texts given before the handler closes the form
  };
  const struct {
    const char* What;
    void (*Install)(TQvDBGrid*, vcl::TField*, TCloser*);
  } cases[] = {
      {"OnGetCellParams",
       [](TQvDBGrid* AGrid, vcl::TField*, TCloser* AC) {
         AGrid->OnGetCellParams = {AC, &TCloser::Params};
       }},
      {"OnDrawColumnCell",
       [](TQvDBGrid* AGrid, vcl::TField*, TCloser* AC) {
         AGrid->OnDrawColumnCell = {AC, &TCloser::Column};
       }},
      {"the field's OnGetText",
       [](TQvDBGrid*, vcl::TField* AField, TCloser* AC) {
         AField->OnGetText = {AC, &TCloser::Text};
       }},
      {"the field's OnGetText, asked again as the cell is drawn",
       [](TQvDBGrid*, vcl::TField* AField, TCloser* AC) {
         AC->Spare = 1;
         AField->OnGetText = {AC, &TCloser::Text};
       }},
  };
  // The rows, and a memory dataset whose fields read the record the grid's link makes active.
  cmpl::TRxMemoryData memory;
  memory.FieldDefs().Add(u"NAME", vcl::ftString, 20);
  memory.Open();
  for (Integer i = 1; i <= 12; ++i) memory.AppendRecord({vcl::Variant(u"row " + vcl::IntToStr(i))});
  vcl::TDataSource memorySource;
  memorySource.SetDataSet(&memory);
  for (vcl::TDataSource* source : {&FSource, &memorySource}) {
    vcl::TDataSet& ds = *source->DataSet();
    vcl::TField& name = ds.FieldByName(u"NAME");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (source == &FSource ? " over the rows" : " over a memory dataset"));
      if (!FOrm) ShowGrid();
      FGrid->SetDataSource(source);
      ds.SetRecNo(2);
      Pump();
      TCloser closer(&FOrm);
      c.Install(FGrid, &name, &closer);
      FGrid->Repaint();
      Pump();
      name.OnGetText = {};
      EXPECT_EQ(closer.Count, 1);
      EXPECT_EQ(FOrm, nullptr);
      EXPECT_EQ(ds.RecNo(), 2) << "the dataset outlives the form and stays on its record";
      EXPECT_EQ(name.AsString(), u"row 2");
    }
  }
}

// A field's text handler, asked while a cell paints, may take that cell's column away: the cell
// ends there and the grid paints the columns it then has, with a plain column and with one whose
// extender shows the field.
TEST_F(QvDBGridTest, AFieldTextHandlerThatTakesThePaintedColumnAwayEndsThatCell) {
  struct TTaker : vcl::TObject {
    TQvDBGrid* Grid = nullptr;
    int Calls = 0;
    void Text(vcl::TField* AField, String& AText, bool) {
      AText = AField->AsString();
      if (Calls++ == 1) Grid->Columns()->Delete(0);
    }
  };
  for (const bool extender : {false, true}) {
    SCOPED_TRACE(extender ? "a column whose extender shows the field" : "a plain column");
    FGrid->Columns()->Clear();
    if (extender) {
      businessui::TQvColumn* c = FGrid->QvColumns()->AddColumn();
      c->ColExtender()->SetActive(true);
      c->ColExtender()->Props.FieldName = u"NAME";
    } else {
      FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
    }
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
    Pump();
    TTaker taker;
    taker.Grid = FGrid;
    vcl::TField& name = FData.FieldByName(u"NAME");
    name.OnGetText = {&taker, &TTaker::Text};
    FGrid->Repaint();
    Pump();
    name.OnGetText = {};
    EXPECT_GT(taker.Calls, 1);
    ASSERT_EQ(FGrid->Columns()->Count(), 1);
    EXPECT_EQ(FGrid->Columns()->Items(0)->FieldName(), u"AMOUNT");
  }
}

TEST_F(QvDBGridTest, ADataSetIsSequencedUnlessItFiltersThroughAHandler) {
  EXPECT_TRUE(FGrid->IsSequenced());
  FilterOdd();
  EXPECT_FALSE(FGrid->IsSequenced());
  auto* bare = new TQvDBGrid(FOrm);
  EXPECT_THROW(bare->IsSequenced(), core::QvError) << "no data source";
}

/// Rows that offer the grid one more interface (not reference counted).
template <class TInterface>
class TRowsWith : public dynsql_test::TDataRows, public TInterface {
 public:
  using dynsql_test::TDataRows::TDataRows;
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    if (AIID == TInterface::IID) {
      *AObj = static_cast<TInterface*>(this);
      return vcl::S_OK;
    }
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

/// Rows loaded page by page that know no record numbers.
class TPagingRows : public TRowsWith<businessui::IQvPagingDataSet> {
 public:
  bool IsSequenced() override { return false; }
};

/// The grid over rows loaded page by page.
class QvDBGridPagingTest : public QvDBGridTest {
 protected:
  TPagingRows FPaging;
  vcl::TDataSource FPagingSource;
  void SetUp() override {
    QvDBGridTest::SetUp();
    FPaging.AddRow(RowID(1), 1, u"a", 1.0);
    FPaging.Open();
    FPagingSource.SetDataSet(&FPaging);
    FGrid->SetDataSource(&FPagingSource);
  }
  void TearDown() override {
    FGrid->SetDataSource(&FSource);
    QvDBGridTest::TearDown();
  }
};

// A paging dataset holds only a page of its rows: a change of the dataset keeps the marks it cannot
// check (a plain dataset drops those of rows that are gone, see ADeletedRowLeavesTheMarksQuietly).
TEST_F(QvDBGridPagingTest, AChangeOfAPagingDataSetKeepsItsMarks) {
  FPaging.Close();
  FPaging.AddRow(RowID(2), 2, u"b", 2.0);
  FPaging.AddRow(RowID(3), 3, u"c", 3.0);
  FPaging.Open();
  for (Integer recNo : {2, 3}) {
    FPaging.SetRecNo(recNo);
    FGrid->SelectedRows()->SetSelected(FPaging.GetBookmark(), true);
  }
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 2);
  FPaging.Delete();
  Pump();
  EXPECT_EQ(FPaging.RecordCount(), 2);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 2);
}

// A paging dataset is sequenced only when it says so: without a filter handler it stays not
// sequenced.
TEST_F(QvDBGridPagingTest, APagingDataSetIsSequencedOnlyWhenItSaysSo) {
  EXPECT_TRUE(FGrid->IsPagingDataSet());
  EXPECT_FALSE(FGrid->IsSequenced());
  FGrid->SetDataSource(&FSource);
  EXPECT_TRUE(FGrid->IsSequenced());
}

// The members that need the data items of a data dataset refuse a paging dataset, naming themselves.
TEST_F(QvDBGridPagingTest, APagingDataSetRefusesTheDataItemMembers) {
  vcl::IPtr<business::IQvDataItemList> items = business::CFxDataItemListFactory::New();
  const std::pair<const char*, std::function<void()>> refusing[] = {
      {"FillListFromSelectedRows", [&] { FGrid->FillListFromSelectedRows(items.get(), true); }},
      {"FillSortedListFromSelectedRows", [&] { FGrid->FillSortedListFromSelectedRows(items.get()); }},
      {"FillListFromCurrentRow", [&] { FGrid->FillListFromCurrentRow(items.get()); }},
  };
  for (const auto& [name, call] : refusing) {
    try {
      call();
      ADD_FAILURE() << name << " did not refuse";
    } catch (const vcl::ENotSupportedException& E) {
      EXPECT_EQ(U8(E.Message()), std::string("Method ") + name + " is not supported on PagingDataSet");
    }
  }
  try {
    FGrid->DataItem(FPaging.GetBookmark());
    ADD_FAILURE() << "DataItem did not refuse";
  } catch (const core::QvError& E) {
    EXPECT_EQ(U8(E.Message()), "GetSelectedDataItem not implemented on PagingDataSet");
  }
}

// AfterSelectionChanged hears the IDs marked after the change, once per bracket and only when
// something changed; SelectedToParam hands the marked IDs on; one end of a bracket too many fails.
TEST_F(QvDBGridTest, TheSelectionChangeTellsTheMarkedIDsOncePerBracket) {
  std::vector<std::string> heard;
  dynsql_test::THandler<void(vcl::TObject*, vcl::TStrings*)> changed{[&](vcl::TObject*, vcl::TStrings* AList) {
    std::vector<std::string> ids;
    for (Integer i = 0; i < AList->Count(); ++i) ids.push_back(U8(AList->Strings(i)));
    std::sort(ids.begin(), ids.end());
    std::string out;
    for (const std::string& id : ids) out += (out.empty() ? "" : ";") + id;
    heard.push_back(out);
  }};
  FGrid->AfterSelectionChanged = changed.Method();
  FGrid->BeginSelectedRowsChange();
  FGrid->SelectRows(u"R002");
  FGrid->SelectRows(u"R005");
  EXPECT_TRUE(heard.empty()) << "not inside the bracket";
  FGrid->EndSelectedRowsChange();
  EXPECT_EQ(heard, std::vector<std::string>{"R002;R005"});
  FGrid->BeginSelectedRowsChange();
  FGrid->EndSelectedRowsChange();
  EXPECT_EQ(heard.size(), 1u) << "nothing changed: nothing told";

  core::TQvParameters params;
  core::TQvParameter* list = params.NewFromDataType(core::dtList, u"IDS");
  FGrid->SelectedToParam(list);
  ASSERT_EQ(list->AsList()->Count(), 2);
  std::vector<std::string> ids{U8(list->AsList()->GetParam(0)->AsString()), U8(list->AsList()->GetParam(1)->AsString())};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"R002", "R005"}));

  EXPECT_THROW(FGrid->EndSelectedRowsChange(), vcl::EAssertionFailed);
}

// Rows that leave the dataset leave the marks too, without a selection-change notice.
TEST_F(QvDBGridTest, ADeletedRowLeavesTheMarksQuietly) {
  FGrid->SelectRows(u"R002;R005");
  int fired = 0;
  dynsql_test::THandler<void(vcl::TObject*, vcl::TStrings*)> changed{[&](vcl::TObject*, vcl::TStrings*) { ++fired; }};
  FGrid->AfterSelectionChanged = changed.Method();
  FData.SetRecNo(5);
  FData.Delete();
  Pump();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 1);
  EXPECT_EQ(Selected(), "R002");
  EXPECT_EQ(fired, 0);
  FGrid->SelectRows(u"R003");
  EXPECT_EQ(fired, 1) << "the handler is back";
}

// A field that asks to be focused moves the grid to its column only while the grid has changes of
// its own in the current row; otherwise the grid stays where the user left it.
TEST_F(QvDBGridTest, AFieldTakesTheGridToItsColumnOnlyWhileTheRowIsModifiedThere) {
  for (const char16_t* name : {u"NAME", u"AMOUNT"}) FGrid->QvColumns()->AddColumn()->SetFieldName(name);
  FGrid->SetOptions(FGrid->Options() & ~qvcl::dgRowSelect);  // columns can be current
  Pump();
  vcl::TField& amount = FData.FieldByName(u"AMOUNT");
  ASSERT_NE(FGrid->SelectedField(), &amount);
  amount.FocusControl();
  EXPECT_NE(FGrid->SelectedField(), &amount) << "nothing typed in the grid";
  FData.Edit();
  FGrid->DataLink()->Modified();
  amount.FocusControl();
  EXPECT_EQ(FGrid->SelectedField(), &amount);
  FData.Cancel();
}

TEST_F(QvDBGridTest, MarkingByIDsIgnoresUnknownOnesAndCountsEachRowOnce) {
  int fired = 0;
  dynsql_test::THandler<void(vcl::TObject*, vcl::TStrings*)> changed{
      [&](vcl::TObject*, vcl::TStrings* AList) { ++fired; }};
  FGrid->AfterSelectionChanged = changed.Method();
  EXPECT_EQ(FGrid->SelectRows(u"r003;R007;R007;NOPE"), 2);
  EXPECT_EQ(Selected(), "R003;R007");
  EXPECT_EQ(fired, 1) << "one notification for the whole operation";

  core::TQvParameters none;
  EXPECT_EQ(FGrid->SelectRowsFromParams(&none), 0);
  EXPECT_EQ(Selected(), "R003;R007") << "an empty list changes nothing";

  core::TQvParameters unmark;
  unmark.NewFromDataType(core::dtString, u"a")->SetAsString(u"R007");
  unmark.NewFromDataType(core::dtString, u"b")->SetAsString(u"R999");
  EXPECT_EQ(FGrid->UnSelectRows(&unmark), 1);
  EXPECT_EQ(Selected(), "R003");

  core::TQvParameters numbers;
  numbers.NewFromDataType(core::dtInteger, u"a")->SetAsInteger(3);
  try {
    FGrid->SelectRowsFromParams(&numbers);
    ADD_FAILURE() << "numbers are no IDs";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), 1);
    EXPECT_EQ(U8(E.Message()), "Selecting rows based on params works only for IDs");
  }
  EXPECT_EQ(Selected(), "R003") << "nothing changed";

  fired = 0;
  FGrid->SelectAll();
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 12);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(FGrid->UnSelectRows(nullptr), 0);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
}

TEST_F(QvDBGridTest, InvertingAndSteppingBetweenMarkedRows) {
  FGrid->SelectRows(u"R002;R005;R009");
  FGrid->InvertSelectedRows();
  EXPECT_EQ(Selected(), "R001;R003;R004;R006;R007;R008;R010;R011;R012");
  FGrid->InvertSelectedRows();
  EXPECT_EQ(Selected(), "R002;R005;R009");

  FData.SetRecNo(3);  // an unmarked row between two marked ones
  EXPECT_TRUE(FGrid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R005");
  EXPECT_TRUE(FGrid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R009");
  EXPECT_FALSE(FGrid->GotoNextBookmark()) << "the last marked row stays";
  EXPECT_EQ(Current(), "R009");
  EXPECT_TRUE(FGrid->GotoPrevBookmark());
  EXPECT_EQ(Current(), "R005");
}

TEST_F(QvDBGridTest, AFilteredDataSetIsMarkedUnmarkedAndSteppedByItsVisibleRows) {
  FilterOdd();
  ASSERT_FALSE(FGrid->IsSequenced());
  EXPECT_EQ(FGrid->SelectRows(u"R003;R004;R007"), 2) << "R004 is filtered out";
  EXPECT_EQ(Selected(), "R003;R007");
  FData.First();
  EXPECT_TRUE(FGrid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R003");
  EXPECT_TRUE(FGrid->GotoNextBookmark());
  EXPECT_EQ(Current(), "R007");
  core::TQvParameters unmark;
  unmark.NewFromDataType(core::dtString, u"a")->SetAsString(u"R003");
  EXPECT_EQ(FGrid->UnSelectRows(&unmark), 1);
  EXPECT_EQ(Current(), "R007") << "unmarking keeps the current record";
  FGrid->SelectAll();
  EXPECT_EQ(Selected(), "R001;R003;R005;R007;R009;R011");
  FGrid->InvertSelectedRows();
  EXPECT_EQ(Selected(), "");
}

TEST_F(QvDBGridTest, ShiftRangesGrowShrinkAndStartAgainAfterShiftIsReleased) {
  FData.SetRecNo(5);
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

// Range keys over an open dataset without rows move nothing and mark nothing, sequenced or filtered.
TEST_F(QvDBGridTest, RangeKeysOverAnEmptyDataSetDoNothing) {
  dynsql_test::TDataRows empty;
  empty.Open();
  FSource.SetDataSet(&empty);
  vcl::TScopeExit back([&] { FSource.SetDataSet(&FData); });
  Pump();
  struct Key {
    vcl::Word Code;
    vcl::TShiftState Shift;
  };
  const Key keys[] = {{vcl::VK_DOWN, vcl::ssShift},          {vcl::VK_UP, vcl::ssShift},
                      {vcl::VK_END, vcl::ssShift},           {vcl::VK_NEXT, vcl::ssShift},
                      {vcl::VK_END, vcl::ssShift | vcl::ssCtrl}, {vcl::VK_DOWN, vcl::ssShift | vcl::ssCtrl},
                      {vcl::VK_INSERT, 0}};
  for (const bool filtered : {false, true}) {
    if (filtered) {
      FIlter.F = [](vcl::TDataSet*, bool& AAccept) { AAccept = true; };
      empty.OnFilterRecord = FIlter.Method();
      empty.SetFiltered(true);
    }
    ASSERT_EQ(FGrid->IsSequenced(), !filtered);
    for (const Key& k : keys) {
      vcl::Word code = k.Code;
      SCOPED_TRACE(std::to_string(code) + (filtered ? " filtered" : ""));
      EXPECT_NO_THROW(FGrid->KeyDownSequenced(code, k.Shift));
      code = k.Code;
      EXPECT_NO_THROW(FGrid->KeyDownNotSequenced(code, k.Shift));
      EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
    }
  }
}

// A range whose anchor row has gone (deleted, or the rows reloaded) starts again at the current row.
TEST_F(QvDBGridTest, ARangeWhoseAnchorRowIsGoneStartsAgainAtTheCurrentRow) {
  FData.SetRecNo(3);
  Pump();
  vcl::Word key = vcl::VK_DOWN;
  FGrid->KeyDownSequenced(key, vcl::ssShift);
  ASSERT_EQ(Selected(), "R003;R004");
  FData.SetRecNo(3);
  const vcl::TBookmark anchor = FData.GetBookmark();
  FGrid->SelectedRows()->Clear();
  FData.Delete();
  FData.SetRecNo(4);  // R005
  ASSERT_FALSE(FData.BookmarkValid(anchor));
  key = vcl::VK_DOWN;
  ASSERT_NO_THROW(FGrid->KeyDownSequenced(key, vcl::ssShift));
  EXPECT_EQ(Current(), "R006");
  EXPECT_EQ(Selected(), "R005;R006") << "the range starts at the row the move began on";
  key = vcl::VK_DOWN;
  FGrid->KeyDownSequenced(key, vcl::ssShift);
  EXPECT_EQ(Selected(), "R005;R006;R007") << "and goes on from there";
}

// The grid has no copy key of its own: Ctrl+C reaches the base grid and the clipboard is left alone
// (copying is the host's command).
TEST_F(QvDBGridTest, CtrlCIsLeftToTheBaseGrid) {
  vcl::Clipboard()->SetAsText(u"before");
  FGrid->SelectRows(u"R002;R003");
  for (const bool sequenced : {true, false}) {
    vcl::Word key = 'C';
    EXPECT_TRUE(sequenced ? FGrid->KeyDownSequenced(key, vcl::ssCtrl) : FGrid->KeyDownNotSequenced(key, vcl::ssCtrl));
  }
  EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "before");
}

// Over a dataset that is not a data dataset but knows its record numbers, a range shrinks row by row
// back towards its anchor and the row the move ends on stays marked; the walk does not run the
// dataset's scroll handler for every row it passes.
TEST_F(QvDBGridTest, RangesOverACommonDataSetFollowTheAnchorRow) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  for (Integer i = 1; i <= 12; ++i) data.AppendRecord({vcl::Variant(i)});
  data.First();
  int scrolled = 0;
  dynsql_test::THandler<void(vcl::TDataSet*)> onScroll{[&](vcl::TDataSet*) { ++scrolled; }};
  data.AfterScroll = onScroll.Method();
  FSource.SetDataSet(&data);
  vcl::TScopeExit unlink([&] { FSource.SetDataSet(&FData); });
  Pump();
  ASSERT_TRUE(FGrid->IsSequenced());
  const auto marked = [&] {
    std::string out;
    const vcl::TBookmark at = data.GetBookmark();
    data.DisableControls();
    for (data.First(); !data.Eof(); data.Next())
      if (FGrid->SelectedRows()->Find(data.GetBookmark())) out += (out.empty() ? "" : ";") + std::to_string(data.RecNo());
    data.GotoBookmark(at);
    data.EnableControls();
    return out;
  };
  data.SetRecNo(5);
  Pump();
  for (int i = 0; i < 3; ++i) Press(vcl::VK_DOWN, vcl::ssShift);
  EXPECT_EQ(marked(), "5;6;7;8");
  Press(vcl::VK_UP, vcl::ssShift);
  EXPECT_EQ(data.RecNo(), 7);
  EXPECT_EQ(marked(), "5;6;7") << "the row the range shrinks to stays marked";
  Press(vcl::VK_UP, vcl::ssShift);
  Press(vcl::VK_UP, vcl::ssShift);
  Press(vcl::VK_UP, vcl::ssShift);
  EXPECT_EQ(data.RecNo(), 4);
  EXPECT_EQ(marked(), "4;5") << "past the anchor the range grows the other way";
  scrolled = 0;
  Press(vcl::VK_END, vcl::ssShift);
  EXPECT_EQ(scrolled, 0) << "the scroll handler is detached during the walk";
  EXPECT_EQ(data.RecNo(), 12);
  EXPECT_EQ(marked(), "5;6;7;8;9;10;11;12");
  scrolled = 0;
  data.Prior();
  EXPECT_EQ(scrolled, 1) << "and put back afterwards";
}

// Over a filtered dataset Shift+Ctrl+PgDn toggles the rows it passes while more than one row of the
// move is left: the last row passed and the row it ends on keep their marks.
TEST_F(QvDBGridTest, ToggleRangesOverAFilteredDataSetSpareTheMovesLastRows) {
  FilterOdd();
  ASSERT_FALSE(FGrid->IsSequenced());
  for (Integer h = FGrid->DefaultRowHeight() * 2; h < 300; ++h) {
    FGrid->SetBounds(0, 0, 500, h);
    Pump();
    if (FGrid->VisibleRowCount() >= 3) break;
  }
  ASSERT_EQ(FGrid->VisibleRowCount(), 3);
  Press(vcl::VK_NEXT, vcl::ssShift | vcl::ssCtrl);
  EXPECT_EQ(Current(), "R007");
  EXPECT_EQ(Selected(), "R001;R003");
}

/// Rows that mark and invert the grid's marks themselves (counting the inversions).
class TMarkingRows : public dynsql_test::TDataRows, public businessui::IQvDataSetRowsMarker {
 public:
  using dynsql_test::TDataRows::TDataRows;
  int Inverted = 0;
  /// Run while the rows mark or invert the marks (a handler their walk meets).
  std::function<void()> OnMark;
  void MarkRows(qvcl::TBookmarkList*, vcl::TStrings*) override {
    if (OnMark) OnMark();
  }
  void InvertMarks(qvcl::TBookmarkList* ABookmarks) override {
    ++Inverted;
    if (OnMark) OnMark();
    else ABookmarks->Clear();
  }
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (AIid == businessui::IQvDataSetRowsMarker::IID || AIid == vcl::IInterface::IID) {
      *AObj = static_cast<businessui::IQvDataSetRowsMarker*>(this);
      return vcl::S_OK;
    }
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

TEST_F(QvDBGridTest, InvertingAFilteredDataSetThatMarksItselfIsLeftToTheDataSet) {
  TMarkingRows rows;
  for (Integer i = 1; i <= 4; ++i) rows.AddRow(RowID(i), i, u"row", i * 1.0);
  FIlter.F = [](vcl::TDataSet*, bool& AAccept) { AAccept = true; };
  rows.OnFilterRecord = FIlter.Method();
  rows.SetFiltered(true);
  rows.Open();
  FSource.SetDataSet(&rows);
  vcl::TScopeExit unlink([&] { FSource.SetDataSet(&FData); });
  Pump();
  ASSERT_FALSE(FGrid->IsSequenced());
  FGrid->SelectedRows()->SetCurrentRowSelected(true);
  FGrid->InvertSelectedRows();
  EXPECT_EQ(rows.Inverted, 1);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0) << "the dataset's answer, not a walk's";
}

// Rows that mark themselves: posting the record being edited before the marking, or the rows' own
// marking, may run a handler that closes the form for good, freeing the grid (and the rows, when the
// form owns them). The marking ends there, and nothing freed is touched again.
TEST_F(QvDBGridTest, RowsThatMarkThemselvesAreLeftAloneOnceAHandlerFreedTheForm) {
  FOrm->Free();
  FOrm = nullptr;
  mvtest::TFormCloser closer(&FOrm);
  dynsql_test::THandler<void(vcl::TDataSet*)> freeForm{[&](vcl::TDataSet*) { closer.Close(); }};
  const struct {
    const char* What;
    bool OfTheForm;
    bool Posting;  // BeforePost closes the form, else the rows' marking
    bool Invert;   // the marks inverted, else rows listed
  } cases[] = {
      {"BeforePost of the record being edited, rows outliving the form", false, true, false},
      {"BeforePost of the record being edited, rows of the form", true, true, false},
      {"the rows' own marking, rows of the form", true, false, false},
      {"the rows' own inverting, rows of the form", true, false, true},
  };
  std::unique_ptr<TMarkingRows> kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ShowGrid();
    auto* rows = new TMarkingRows(c.OfTheForm ? FOrm : nullptr);
    if (!c.OfTheForm) kept.reset(rows);
    for (Integer i = 1; i <= 4; ++i) rows->AddRow(RowID(i), i, u"row", i * 1.0);
    FIlter.F = [](vcl::TDataSet*, bool& AAccept) { AAccept = true; };
    rows->OnFilterRecord = FIlter.Method();
    rows->SetFiltered(true);
    rows->Open();
    auto* source = new vcl::TDataSource(FOrm);
    source->SetDataSet(rows);
    FGrid->SetDataSource(source);
    Pump();
    ASSERT_FALSE(FGrid->IsSequenced());
    closer.Count = 0;
    if (c.Posting) {
      rows->Edit();
      rows->FieldByName(u"NAME").SetAsString(u"edited");
      rows->BeforePost = freeForm.Method();
    } else {
      rows->OnMark = [&closer] { closer.Close(); };
    }
    try {
      if (c.Invert) FGrid->InvertSelectedRows();
      else FGrid->SelectRows(u"R002;R003");
    } catch (const vcl::EAbort&) {
      // the silent end of a post whose rows went with the form
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
  }
  kept->BeforePost = {};
  EXPECT_EQ(kept->State(), vcl::dsBrowse) << "the rows that outlive the form posted their record";
}

// Rows kept by another owner (a data module) that a handler met during an export or a copy frees: the
// walk ends, nothing is exported or copied in part, and the grid, whose form stays, is left without a
// data source rather than with the freed one, and still paints.
TEST_F(GridFixture, AnExportOrCopyWhoseRowsAreFreedMidwayLeavesTheGridWithoutThem) {
  // Frees the rows' owner the first time one of its handlers runs.
  struct TModuleFreer : vcl::TObject {
    vcl::TComponent** Module = nullptr;
    int Count = 0;
    void Run(vcl::TDataSet*) {
      ++Count;
      if (*Module) std::exchange(*Module, nullptr)->Free();
    }
    void Text(vcl::TField* AField, String& AText, bool) {
      AText = AField->AsString();
      Run(nullptr);
    }
  };
  struct TCase {
    const char* What;
    std::function<void(TQvDBGrid*)> Walk;
    bool Scroll;  // BeforeScroll frees the rows, else the name's text handler
  };
  const auto exporting = [](TQvDBGrid* AGrid) { AGrid->ExportData(false, 0); };
  const auto copying = [](TQvDBGrid* AGrid) { AGrid->SaveDataToClipboard(false, 0); };
  const auto copyingByBookmark = [](TQvDBGrid* AGrid) { AGrid->SaveDataToClipboard2(false, 0); };
  const TCase cases[] = {
      {"an export, BeforeScroll", exporting, true},
      {"an export, the name's text handler", exporting, false},
      {"a copy, the name's text handler", copying, false},
      {"a copy by bookmark, the name's text handler", copyingByBookmark, false},
  };
  ShowGrid();
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  Integer opened = 0;
  FGrid->ExportTarget.Open = [&](const String&) { return ++opened > 0; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    vcl::TComponent* module = new vcl::TComponent(nullptr);
    auto* rows = new dynsql_test::TDataRows(module);
    for (Integer i = 1; i <= 5; ++i) rows->AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i);
    rows->Open();
    auto* source = new vcl::TDataSource(module);
    source->SetDataSet(rows);
    FGrid->SetDataSource(source);
    Pump();
    FGrid->SelectRows(u"R003;R005");
    TModuleFreer closer;
    closer.Module = &module;
    if (c.Scroll) rows->BeforeScroll = {&closer, &TModuleFreer::Run};
    else rows->FieldByName(u"NAME").OnGetText = {&closer, &TModuleFreer::Text};
    vcl::Clipboard()->SetAsText(u"before");
    try {
      c.Walk(FGrid);
    } catch (const vcl::EAbort&) {
      // the silent end of a move whose rows went
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(FGrid->DataSource(), nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "before") << "nothing copied in part";
    FGrid->Invalidate();
    Pump();
    if (module) module->Free();
  }
}

// A press with Shift and the left button marks like Shift+Down: from the anchor to the pressed row,
// shrinking when pressed back towards the anchor; a plain press ends the range.
TEST_F(QvDBGridTest, AShiftClickMarksTheRangeToThePressedRow) {
  const auto press = [&](Integer ARecord, vcl::TShiftState AShift) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord - 1);
    const vcl::TPoint at{r.Left + 5, (r.Top + r.Bottom) / 2};
    FWs.MouseDown(FGrid->Handle(), at, vcl::mbLeft, AShift | vcl::ssLeft);
    FWs.MouseUp(FGrid->Handle(), at, vcl::mbLeft, AShift);
    Pump();
  };
  press(3, 0);
  EXPECT_EQ(Current(), "R003");
  EXPECT_EQ(Selected(), "");
  press(6, vcl::ssShift);
  EXPECT_EQ(Current(), "R006");
  EXPECT_EQ(Selected(), "R003;R004;R005;R006");
  Press(vcl::VK_DOWN, vcl::ssShift);
  EXPECT_EQ(Selected(), "R003;R004;R005;R006;R007") << "the keyboard goes on with the same range";
  press(4, vcl::ssShift);
  EXPECT_EQ(Current(), "R004");
  EXPECT_EQ(Selected(), "R003;R004");
  press(9, 0);
  EXPECT_EQ(Current(), "R009");
  press(10, vcl::ssShift);
  EXPECT_EQ(Selected(), "R003;R004;R009;R010") << "a new range starts at the row of the plain press";
  press(2, vcl::ssShift | vcl::ssCtrl);
  EXPECT_EQ(Selected(), "R002;R003;R004;R009;R010") << "Ctrl with Shift toggles the pressed row only";
}

// OnKeyDown fires once for every key: for one the key table consumes and for one the base grid
// also handles; a key OnAcceptKey refuses is still seen but moves nothing.
TEST_F(QvDBGridTest, OnKeyDownSeesEveryKeyOnceAndOnAcceptKeyCanRefuseOne) {
  std::vector<vcl::Word> seen;
  dynsql_test::THandler<void(vcl::TObject*, vcl::Word&, vcl::TShiftState)> keys{
      [&](vcl::TObject*, vcl::Word& AKey, vcl::TShiftState) { seen.push_back(AKey); }};
  FGrid->OnKeyDown = keys.Method();
  Press(vcl::VK_DOWN, vcl::ssShift);
  Press('X');
  EXPECT_EQ(seen, (std::vector<vcl::Word>{vcl::VK_DOWN, 'X'}));
  EXPECT_EQ(Selected(), "R001;R002");
  dynsql_test::THandler<void(vcl::Word, vcl::TShiftState, bool&)> refuse{
      [](vcl::Word AKey, vcl::TShiftState, bool& AResult) { AResult = AKey != vcl::VK_DOWN; }};
  FGrid->OnAcceptKey = refuse.Method();
  Press(vcl::VK_DOWN);
  EXPECT_EQ(Current(), "R002");
  EXPECT_EQ(seen.size(), 3u);
}

// The members that hand the marked rows over as data items or IDs: bookmark order or dataset order,
// the current row when nothing is marked or when the detail is asked for.
TEST_F(QvDBGridTest, TheMarkedOrCurrentRowsAsDataItemsAndIDs) {
  const auto ids = [](business::IQvDataItemList* AList) {
    std::string out;
    for (Integer i = 0; i < AList->GetCount(); ++i) out += (i ? ";" : "") + U8(AList->GetItem(i)->GetID());
    return out;
  };
  vcl::IPtr<business::IQvDataItemList> items = business::CFxDataItemListFactory::New();
  FData.SetRecNo(4);
  FGrid->FillListFromSelectedRows(items.get(), false);
  EXPECT_EQ(ids(items.get()), "");
  FGrid->FillListFromSelectedRows(items.get(), true);
  EXPECT_EQ(ids(items.get()), "R004") << "nothing marked: the current row";
  EXPECT_EQ(ids(FGrid->GetSelectedOrCurrentRows(false).get()), "R004");

  FGrid->SelectRows(u"R009");
  FGrid->SelectRows(u"R002");
  EXPECT_EQ(ids(FGrid->GetSelectedOrCurrentRows(false).get()), "R002;R009") << "dataset order";
  EXPECT_EQ(ids(FGrid->GetSelectedOrCurrentRows(true).get()), "R004") << "the detail of the current row";
  FGrid->FillListFromSelectedRows(items.get(), true);
  EXPECT_EQ(items->GetCount(), 2);
  vcl::IPtr<business::IQvValueList> values = FGrid->GetSelectedIDs();
  ASSERT_EQ(values->Count(), 2);
  std::vector<std::string> texts{U8(values->Items(0)->AsString()), U8(values->Items(1)->AsString())};
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"R002", "R009"}));

  // The same IDs into a list and a set of strings, each cleared first.
  vcl::IPtr<qrl::IQvList<String>> list = qrl::CFxCollectionsFactory<String>::NewList();
  list->Add(u"stale");
  FGrid->FillListFromSelectedRows(list.get(), true);
  ASSERT_EQ(list->GetCount(), 2);
  std::vector<std::string> listed{U8(list->GetItem(0)), U8(list->GetItem(1))};
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"R002", "R009"}));
  vcl::IPtr<qrl::IQvHashSet<String>> set = qrl::CFxHashSetFactory<String>::New(4);
  set->Add(u"stale");
  FGrid->FillListFromSelectedRows(set.get(), false);
  EXPECT_EQ(set->GetCount(), 2);
  EXPECT_TRUE(set->Contains(u"R002") && set->Contains(u"R009"));

  vcl::TStringList current;
  current.Add(u"stale");
  FGrid->FillListFromCurrentRow(&current);
  ASSERT_EQ(current.Count(), 1);
  EXPECT_EQ(U8(current.Strings(0)), "R004");
  list->Clear();
  list->Add(u"stale");
  FGrid->FillListFromCurrentRow(list.get());
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(U8(list->GetItem(0)), "R004");
  business::TQvDataItem* item = FGrid->DataItem(FData.GetBookmark());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(U8(item->GetID()), "R004") << "the item a bookmark refers to";
  vcl::TStringList marked;
  FGrid->UnselectAll();
  FGrid->FillStringsFromSelectedRows(&marked);
  ASSERT_EQ(marked.Count(), 1) << "the current row when nothing is marked";
  EXPECT_EQ(U8(marked.Strings(0)), "R004");
}

// Over an object dataset the selection gives the monikers of its rows: the marked ones (cleared
// first), and, in dataset order, appended to what the list holds.
/// Object rows whose sorter says they are sorted by one item (SortedBy, Direction).
class TSortedObjects : public dynsql::TQvObjectDataSet {
 public:
  String SortedBy;
  cmpl::TQRLDatasetSorting Direction = cmpl::dssDescending;
  bool CanSortField(const String&) override { return true; }
  Integer GetSortingItemsCount() override { return 1; }
  vcl::IPtr<cmpl::IQRLFldSortProps> GetSortingItems(Integer) override {
    auto crate = vcl::New<cmpl::TQRLFieldsSortCrate>();
    crate->Add(SortedBy, Direction, u"");
    return crate->GetItems(0);
  }
};

/// A business class that knows the dataset field ID as its field PERSON_NO.
class TRenamingClass : public business::test::TBusinessDataDouble {
  VCL_CLASS(TRenamingClass, business::test::TBusinessDataDouble)
 public:
  TRenamingClass() : TBusinessDataDouble({}) {}
  using TBusinessDataDouble::FindFieldDesc;
  bool FindFieldDesc(const String& AFldName, business::PQvBusinessFieldDescRecord& AFldDesc) override {
    if (!vcl::SameText(AFldName, u"ID")) return false;
    FDesc.Name = u"PERSON_NO";
    AFldDesc = &FDesc;
    return true;
  }

 private:
  business::TQvBusinessFieldDescRecord FDesc;
};

class TMarkerProbe : public TQvDBGrid {
 public:
  using TQvDBGrid::GetBtnParams;
  qcl::TSortMarker MarkerOf(Integer AIndex) {
    vcl::TColor scratch = vcl::clWindow;
    qcl::TSortMarker marker = qcl::smNA;
    GetBtnParams(Columns()->Items(AIndex), nullptr, scratch, marker, false);
    return marker;
  }
};

// A sort item names the column's field also by the name the object dataset's business class gives
// that field; a class that does not know the field, or a grid without the class, marks nothing.
TEST(QvDBGridSorting, TheBusinessClassNameOfAFieldDenotesTheSameSortField) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem system{&ws};
  const vcl::TGUID person = vcl::GuidOf("{5E0A7C31-2B4D-4F6E-8A19-3C7D2E4B6F82}");
  auto space = vcl::New<business::test::TObjectSpaceDouble>();
  space->Dummies[person] = vcl::New<TRenamingClass>();
  TSortedObjects people;
  people.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(person));
  vcl::TDataSource source;
  source.SetDataSet(&people);
  TMarkerProbe grid;
  grid.SetDataSource(&source);
  for (const char16_t* name : {u"ID", u"NAME"}) grid.QvColumns()->AddColumn()->SetFieldName(name);
  people.SortedBy = u"person_no";
  EXPECT_EQ(grid.MarkerOf(0), qcl::smNone) << "no object space: no business name";
  grid.OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
  EXPECT_EQ(grid.MarkerOf(0), qcl::smDown);
  EXPECT_EQ(grid.MarkerOf(1), qcl::smNone) << "the class gives NAME no other name";
  people.Direction = cmpl::dssAscending;
  EXPECT_EQ(grid.MarkerOf(0), qcl::smUp);
  people.SortedBy = u"ID";
  EXPECT_EQ(grid.MarkerOf(0), qcl::smUp) << "the dataset's own name";
  people.SortedBy = u"OTHER";
  EXPECT_EQ(grid.MarkerOf(0), qcl::smNone);
  space->Dummies.clear();
  people.SortedBy = u"PERSON_NO";
  EXPECT_EQ(grid.MarkerOf(0), qcl::smNone) << "a class the object space does not know";
  grid.SetDataSource(nullptr);
}

// A mass delete over an object dataset names each object: the first question and the result in the
// application's title, a validation question under the title and the object's display name, an
// error prefixed with it.
TEST_F(GridFixture, AMassDeleteOverObjectsNamesTheObjects) {
  TObjectRows<business::test::TBusinessDataDouble> rows;
  rows.Open(3, business::test::ContextWithFactory(vcl::New<business::test::TMonikerFactoryDouble>()));
  auto& objects = rows.Objects;
  for (size_t i = 0; i < objects.size(); ++i) objects[i]->DisplayName = u"Osoba " + vcl::IntToStr(Integer(i) + 1);
  objects[1]->DeleteError = [] { throw vcl::Exception(u"Osoba má smlouvu."); };
  objects[2]->DeleteAllowed = false;
  objects[2]->ErrorText = u"Osoba má doklady.";
  FSource.SetDataSet(&rows.People);
  ShowGrid();
  FUi.SetApplicationTitle(u"Mirvane");
  FGrid->SelectRows(u"0000000001;0000000002;0000000003");
  objects[0]->SoftDeleteAllowed = false;
  objects[0]->ErrorText = u"Osoba je klient.";
  FUi.AnswerNext(core::mrYes);
  {
    gridtest::TBatchAnswers forms({{vcl::mrYes, true}});  // the warning: delete anyway, for all
    FGrid->DoDelete();
    ASSERT_GE(FUi.MessageBoxes().size(), 1u);
    EXPECT_EQ(U8(FUi.MessageBoxes()[0].Caption), "Mirvane");
    ASSERT_EQ(forms.QuestionCaptions.size(), 1u) << "only the warning is asked about";
    EXPECT_EQ(U8(forms.QuestionCaptions[0]), "Mirvane Osoba 1");
    EXPECT_NE(forms.Questions[0].find(u"Osoba je klient."), String::npos) << U8(forms.Questions[0]);
    EXPECT_NE(forms.Errors.find(u"Osoba 2: Osoba má smlouvu."), String::npos) << U8(forms.Errors);
    EXPECT_EQ(U8(forms.Result), "Počet smazaných záznamů: 1");
  }
  bool refusalShown = false;
  for (const auto& box : FUi.MessageBoxes()) refusalShown |= box.Text.find(u"Osoba má doklady.") != String::npos;
  EXPECT_TRUE(refusalShown) << "the refusal is told as on a single delete";
  EXPECT_EQ(objects[0]->Deletes, 1) << "the warning confirmed";
  EXPECT_EQ(objects[2]->Deletes, 0) << "a refused object is never deleted, not even after a yes for all";
  FOrm->Free();
  FOrm = nullptr;
}

TEST_F(GridFixture, TheMarkedRowsAsMonikersOfAnObjectDataSet) {
  TObjectRows<business::test::TBusinessDataDouble> rows;
  rows.Open(3, business::test::ContextWithFactory(vcl::New<business::test::TMonikerFactoryDouble>()));
  dynsql::TQvObjectDataSet& people = rows.People;
  auto& objects = rows.Objects;
  FSource.SetDataSet(&people);
  ShowGrid();
  const auto oids = [](business::IQvListOfMonikers* AList) {
    std::string out;
    for (Integer i = 0; i < AList->GetCount(); ++i) out += (i ? ";" : "") + U8(AList->GetItem(i)->GetOID());
    return out;
  };
  FGrid->SelectRows(u"0000000003;0000000001");
  vcl::IPtr<business::IQvListOfMonikers> list = business::TQvListOfMonikers::New();
  list->Add(business::test::TBusinessMonikerDouble::Of(objects[1]));
  FGrid->FillListFromSelectedRows(list.get(), false);
  std::string marked = oids(list.get());
  EXPECT_TRUE(marked == "0000000001;0000000003" || marked == "0000000003;0000000001") << marked;
  FGrid->FillSortedListFromSelectedRows(list.get());
  EXPECT_EQ(oids(list.get()).substr(22), "0000000001;0000000003") << "appended in dataset order";
  EXPECT_EQ(list->GetCount(), 4);
  FGrid->UnselectAll();
  people.First();
  FGrid->FillListFromSelectedRows(list.get(), true);
  EXPECT_EQ(oids(list.get()), "0000000001") << "nothing marked: the current row";
  FOrm->Free();
  FOrm = nullptr;
  people.Close();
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
    FGrid->UnselectAll();
    FData.First();
    Pump();
    if (*r.Before) FGrid->SelectRows(String(vcl::Utf8ToString(r.Before)));
    Press(r.Key, r.Shift);
    EXPECT_EQ(Selected(), r.After) << "key " << r.Key << " shift " << r.Shift;
  }
  // Alt+Down and Alt+Up step between marked rows.
  FGrid->SelectRows(u"R004;R010");
  FData.First();
  Press(vcl::VK_DOWN, vcl::ssAlt);
  EXPECT_EQ(Current(), "R004");
  Press(vcl::VK_DOWN, vcl::ssAlt);
  EXPECT_EQ(Current(), "R010");
  Press(vcl::VK_UP, vcl::ssAlt);
  EXPECT_EQ(Current(), "R004");
  // A read-only grid consumes Alt+Delete without deleting or asking.
  FGrid->SetReadOnly(true);
  Press(vcl::VK_DELETE, vcl::ssAlt);
  EXPECT_EQ(FUi.MessageBoxes().size(), 0u);
  EXPECT_EQ(FData.RecordCount(), 12);
}

// Marking every row of a dataset that the grid walks, after Ctrl+wheel has scrolled the columns:
// the rows are counted again while the grid scrolls its columns back, which paints the grid with
// room for more rows than hold records; the rows past the records show no mark and nothing escapes.
TEST_F(GridFixture, CtrlInsertAfterTheColumnsWereWheeledMarksEveryRow) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.FieldDefs().Add(u"NAME", vcl::ftString, 20);
  data.Open();
  for (Integer i = 1; i <= 10; ++i) data.AppendRecord({vcl::Variant(i), vcl::Variant(u"row " + vcl::IntToStr(i))});
  data.First();
  FSource.SetDataSet(&data);
  ShowGrid(500, 400);
  auto freeForm = vcl::TScopeExit([this] {
    FOrm->Free();
    FOrm = nullptr;
  });
  FGrid->SetFocus();
  Pump();
  const Integer left = FGrid->LeftCol();
  FWs.Wheel(FGrid->Handle(), {200, 100}, -1, vcl::ssCtrl);
  Pump();
  ASSERT_EQ(FGrid->LeftCol(), left + 1);
  struct TReported : vcl::TObject {
    std::vector<std::string> Messages;
    void Report(vcl::TObject*, const vcl::Exception& E) { Messages.push_back(U8(E.Message())); }
  } reported;
  vcl::Application()->OnException = vcl::TExceptionEvent(&reported, &TReported::Report);
  auto quiet = vcl::TScopeExit([] { vcl::Application()->OnException = nullptr; });
  FWs.KeyDown(vcl::VK_INSERT, vcl::ssCtrl);
  FWs.KeyUp(vcl::VK_INSERT, vcl::ssCtrl);
  Pump();
  EXPECT_EQ(reported.Messages, std::vector<std::string>{});
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 10);
}

// A click on another row while an untouched new record is open cancels the new record and lands on
// the row clicked, above or below it, whether the record was inserted or appended.
TEST_F(QvDBGridTest, AClickFromAnUntouchedNewRecordLandsOnTheRowClicked) {
  struct TCase {
    const char* What;
    bool Append;
    Integer Rows;  // the row clicked, counted from the new record's
    const char* Current;
  };
  // Inserted before R003, the rows show R001 R002 (new) R003 ...; appended, ... R012 (new).
  static const TCase cases[] = {
      {"inserted, the row below", false, 1, "R003"}, {"inserted, further below", false, 3, "R005"},
      {"inserted, above", false, -2, "R001"},        {"appended, the row above", true, -1, "R012"},
      {"appended, further above", true, -3, "R010"},
  };
  FGrid->SetOptions((FGrid->Options() & ~qvcl::dgRowSelect) | qvcl::dgEditing);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FData.SetRecNo(3);
    if (c.Append)
      FData.Append();
    else
      FData.Insert();
    Pump();
    const vcl::TRect r = FGrid->CellRect(2, FGrid->Row() + c.Rows);
    FWs.Click(FGrid->Handle(), {r.Left + 5 + 10 * (c.Rows + 3), r.Top + 3});
    Pump();
    EXPECT_EQ(FData.State(), vcl::dsBrowse);
    EXPECT_EQ(Current(), c.Current);
    EXPECT_EQ(FData.RecordCount(), 12);
  }
}

// The keys of the key table that insert, append or cancel: Alt+Ctrl+Insert appends and Alt+Insert
// inserts unless the grid is read-only (the key is consumed either way); Up on an untouched appended
// row and Down on an untouched inserted one cancel it; Down from the last row appends while the grid
// edits. Shift+Alt+Insert and Shift+Ctrl+Delete never reach the base grid (which deletes on
// Ctrl+Delete).
TEST_F(QvDBGridTest, TheKeyTableInsertsAppendsAndCancels) {
  struct Row {
    const char* What;
    Integer From;
    std::function<void()> Before;
    vcl::Word Key;
    vcl::TShiftState Shift;
    vcl::TDataSetState State;
    bool AtEnd;           // the dataset at its end afterwards
    const char* Current;  // afterwards, when browsing
  };
  const auto readOnly = [&] { FGrid->SetReadOnly(true); };
  const Row rows[] = {
      {"Alt+Ctrl+Insert appends", 3, {}, vcl::VK_INSERT, vcl::ssAlt | vcl::ssCtrl, vcl::dsInsert, true, ""},
      {"Alt+Insert inserts", 3, {}, vcl::VK_INSERT, vcl::ssAlt, vcl::dsInsert, false, ""},
      {"read-only Alt+Insert", 3, readOnly, vcl::VK_INSERT, vcl::ssAlt, vcl::dsBrowse, false, "R003"},
      {"read-only Alt+Ctrl+Insert", 3, readOnly, vcl::VK_INSERT, vcl::ssAlt | vcl::ssCtrl, vcl::dsBrowse, false,
       "R003"},
      {"Shift+Alt+Insert", 3, {}, vcl::VK_INSERT, vcl::ssShift | vcl::ssAlt, vcl::dsBrowse, false, "R003"},
      {"Shift+Ctrl+Delete", 3, {}, vcl::VK_DELETE, vcl::ssShift | vcl::ssCtrl, vcl::dsBrowse, false, "R003"},
      {"Up on an untouched appended row", 3, [&] { FData.Append(); }, vcl::VK_UP, 0, vcl::dsBrowse, false, "R012"},
      {"Down on an untouched inserted row", 3, [&] { FData.Insert(); }, vcl::VK_DOWN, 0, vcl::dsBrowse, false,
       "R003"},
      {"Down from the last row", 12, {}, vcl::VK_DOWN, 0, vcl::dsInsert, true, ""},
      {"read-only Down from the last row", 12, readOnly, vcl::VK_DOWN, 0, vcl::dsBrowse, true, "R012"},
  };
  FGrid->SetOptions((FGrid->Options() & ~qvcl::dgRowSelect) | qvcl::dgEditing | qvcl::dgConfirmDelete);
  ASSERT_TRUE(FGrid->Options() & qvcl::dgEditing);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    FGrid->SetReadOnly(false);
    FData.SetRecNo(r.From);
    Pump();
    if (r.Before) r.Before();
    Pump();
    const size_t boxes = FUi.MessageBoxes().size();
    Press(r.Key, r.Shift);
    EXPECT_EQ(FData.State(), r.State);
    EXPECT_EQ(FData.Eof(), r.AtEnd);
    if (r.State == vcl::dsBrowse) {
      EXPECT_EQ(Current(), r.Current);
    }
    EXPECT_EQ(FUi.MessageBoxes().size(), boxes) << "nothing asked";
    if (FData.State() == vcl::dsInsert) FData.Cancel();
    EXPECT_EQ(FData.RecordCount(), 12);
  }
}

// Under row selection Left and Right scroll the columns by one, with Ctrl by a page, and leave the
// current column and row where they are.
TEST_F(QvDBGridTest, LeftAndRightScrollTheColumnsUnderRowSelection) {
  for (Integer i = 0; i < 8; ++i) FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  for (Integer i = 0; i < 8; ++i) FGrid->Columns()->Items(i)->SetWidth(150);
  const Integer first = FGrid->IndicatorOffset();
  ASSERT_TRUE(FGrid->Options() & qvcl::dgRowSelect);
  Pump();
  ASSERT_EQ(FGrid->LeftCol(), first);
  const Integer col = FGrid->Col();
  Press(vcl::VK_RIGHT);
  EXPECT_EQ(FGrid->LeftCol(), first + 1);
  Press(vcl::VK_LEFT);
  EXPECT_EQ(FGrid->LeftCol(), first);
  Press(vcl::VK_RIGHT, vcl::ssCtrl);
  const Integer paged = FGrid->LeftCol();
  EXPECT_GT(paged, first + 1) << "a page of columns";
  Press(vcl::VK_LEFT, vcl::ssCtrl);
  EXPECT_EQ(FGrid->LeftCol(), first);
  EXPECT_EQ(FGrid->Col(), col) << "the current column stays";
  EXPECT_EQ(Current(), "R001");
}

// The moves of the key table over a dataset that knows its record numbers: plain keys move without
// marking, Shift marks the range from the row it starts on, Shift+Ctrl toggles the rows passed
// (Up and Down only the row left), Insert toggles and steps down. Each press starts afresh.
TEST_F(QvDBGridTest, TheKeyTableMovesAndMarksByRecordNumber) {
  const Integer V = FGrid->VisibleRowCount();
  ASSERT_GT(V, 2);
  ASSERT_LT(V, 11) << "a page is less than the rows";
  const auto ids = [](Integer AFrom, Integer ATo) {
    std::string out;
    for (Integer i = AFrom; i <= ATo; ++i) out += (i > AFrom ? ";" : "") + U8(RowID(i));
    return out;
  };
  const std::string page = ids(1, 1 + V);
  PressKeyCases({
      {vcl::VK_DOWN, 0, "", 1, "", 2},
      {vcl::VK_UP, 0, "R002", 5, "R002", 4},
      {vcl::VK_NEXT, 0, "", 1, "", 1 + V},
      {vcl::VK_PRIOR, 0, "", 12, "", 12 - V},
      {vcl::VK_END, 0, "", 3, "", 12},
      {vcl::VK_HOME, 0, "", 9, "", 1},
      {vcl::VK_INSERT, 0, "R003", 2, "R002;R003", 3},
      {vcl::VK_DOWN, vcl::ssShift, "", 1, "R001;R002", 2},
      {vcl::VK_UP, vcl::ssShift, "", 5, "R004;R005", 4},
      {vcl::VK_END, vcl::ssShift, "", 10, "R010;R011;R012", 12},
      {vcl::VK_HOME, vcl::ssShift, "", 3, "R001;R002;R003", 1},
      {vcl::VK_NEXT, vcl::ssShift, "", 1, page.c_str(), 1 + V},
      {vcl::VK_END, vcl::ssShift | vcl::ssCtrl, "R011", 9, "R009;R010;R012", 12},
      {vcl::VK_HOME, vcl::ssShift | vcl::ssCtrl, "R002", 3, "R001;R003", 1},
      {vcl::VK_DOWN, vcl::ssShift | vcl::ssCtrl, "R004", 3, "R003;R004", 4},
      {vcl::VK_UP, vcl::ssShift | vcl::ssCtrl, "R006", 6, "", 5},
      {vcl::VK_DOWN, vcl::ssAlt, "R004;R010", 5, "R004;R010", 10},
      {vcl::VK_UP, vcl::ssAlt, "R004;R010", 5, "R004;R010", 4},
      {vcl::VK_UP, vcl::ssAlt, "R004;R010", 4, "R004;R010", 4},
  });
}

// The same keys over a dataset that filters through a handler (no record numbers): End and Home
// reach the last and first visible rows, Shift ranges mark the visible rows passed.
TEST_F(QvDBGridTest, TheKeyTableMovesAndMarksAFilteredDataSetByItsVisibleRows) {
  FilterOdd();
  ASSERT_FALSE(FGrid->IsSequenced());
  PressKeyCases({
      {vcl::VK_DOWN, 0, "", 1, "", 3},
      {vcl::VK_END, 0, "", 3, "", 11},
      {vcl::VK_HOME, 0, "", 9, "", 1},
      {vcl::VK_DOWN, vcl::ssShift, "", 1, "R001;R003", 3},
      {vcl::VK_UP, vcl::ssShift, "", 5, "R003;R005", 3},
      {vcl::VK_END, vcl::ssShift, "", 7, "R007;R009;R011", 11},
      {vcl::VK_HOME, vcl::ssShift, "", 5, "R001;R003;R005", 1},
      {vcl::VK_INSERT, 0, "", 5, "R005", 7},
      {vcl::VK_DOWN, vcl::ssAlt, "R003;R009", 5, "R003;R009", 9},
      {vcl::VK_UP, vcl::ssAlt, "R003;R009", 5, "R003;R009", 3},
  });
}

// Alt+Down and Alt+Up step through the sorted marked rows built once; a change of the marks builds
// them anew.
TEST_F(QvDBGridTest, SteppingBetweenMarkedRowsBuildsTheirOrderOnce) {
  FGrid->SelectRows(u"R003;R006;R009");
  FData.SetRecNo(3);
  const Integer before = FGrid->SortedSelectedRowsBuilds();
  Press(vcl::VK_DOWN, vcl::ssAlt);
  Press(vcl::VK_DOWN, vcl::ssAlt);
  Press(vcl::VK_UP, vcl::ssAlt);
  EXPECT_EQ(Current(), "R006");
  EXPECT_EQ(FGrid->SortedSelectedRowsBuilds(), before + 1);
  FGrid->SelectRows(u"R012");
  Press(vcl::VK_DOWN, vcl::ssAlt);
  Press(vcl::VK_DOWN, vcl::ssAlt);
  EXPECT_EQ(Current(), "R012") << "the new mark is among them";
  EXPECT_EQ(FGrid->SortedSelectedRowsBuilds(), before + 2);
}

// Deleting the current record: asked once, only Yes deletes; nothing at all for a read-only grid, a
// grid that may not delete or an empty dataset in browse mode; a handler's abort ends it silently,
// any other error reaches the caller.
TEST_F(QvDBGridTest, DeletingTheCurrentRecordAsksFirst) {
  const std::string question = "Opravdu chcete vymazat aktuální záznam?";
  bool abort = false, fail = false;
  dynsql_test::THandler<void(vcl::TDataSet*)> before{[&](vcl::TDataSet*) {
    if (abort) throw vcl::EAbort(u"");
    if (fail) throw vcl::Exception(u"zamčeno");
  }};
  FData.BeforeDelete = before.Method();
  struct TCase {
    const char* What;
    std::function<void()> Setup;
    Integer Answer;     // -1: no question expected
    Integer Left;       // records afterwards
    const char* Current;
  };
  const TCase cases[] = {
      {"no keeps it", [] {}, core::mrNo, 12, "R005"},
      {"a read-only grid", [&] { FGrid->SetReadOnly(true); }, -1, 12, "R005"},
      {"no delete option", [&] { FGrid->SetQvOptions(0); }, -1, 12, "R005"},
      {"a handler's abort", [&] { abort = true; }, core::mrYes, 12, "R005"},
      {"yes deletes the current record", [] {}, core::mrYes, 11, "R006"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FGrid->SetReadOnly(false);
    FGrid->SetQvOptions(businessui::QvOption(businessui::qgoAllowDelete));
    abort = fail = false;
    FData.SetRecNo(5);
    c.Setup();
    const size_t boxes = FUi.MessageBoxes().size();
    if (c.Answer >= 0) FUi.AnswerNext(c.Answer);
    FGrid->DoDelete();
    ASSERT_EQ(FUi.MessageBoxes().size(), boxes + (c.Answer >= 0 ? 1 : 0));
    if (c.Answer >= 0) {
      EXPECT_EQ(U8(FUi.MessageBoxes().back().Text), question);
    }
    EXPECT_EQ(FData.RecordCount(), c.Left);
    EXPECT_EQ(Current(), c.Current);
  }
  fail = true;
  FUi.AnswerNext(core::mrYes);
  EXPECT_THROW(FGrid->DoDelete(), vcl::Exception);
  EXPECT_EQ(FData.RecordCount(), 11);
  // No visible record: nothing to ask about.
  FIlter.F = [](vcl::TDataSet*, bool& AAccept) { AAccept = false; };
  FData.OnFilterRecord = FIlter.Method();
  FData.SetFiltered(true);
  FData.First();
  ASSERT_TRUE(FData.IsEmpty());
  const size_t boxes = FUi.MessageBoxes().size();
  FGrid->DoDelete();
  EXPECT_EQ(FUi.MessageBoxes().size(), boxes);
}

TEST_F(QvDBGridTest, TitlesAndCellsShowTheirColumnsHintAndTheHotTitleIsTracked) {
  auto* name = FGrid->QvColumns()->AddColumn();
  name->SetFieldName(u"NAME");
  name->Title()->SetCaption(u"Název");
  auto* amount = FGrid->QvColumns()->AddColumn();
  amount->SetFieldName(u"AMOUNT");
  amount->Hint = u"Částka s DPH";
  Pump();
  const auto over = [&](Integer ACol, Integer ARow) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset() + ACol, ARow);
    FWs.MouseMove(FGrid->Handle(), {r.Left + 4, r.Top + 4});
    Pump();
    return FGrid->ShowHint() ? U8(FGrid->Hint()) : std::string("(none)");
  };
  EXPECT_EQ(over(1, 0), "Částka s DPH");
  EXPECT_EQ(over(0, 0), "Název") << "the caption when the column has no hint";
  EXPECT_EQ(FGrid->MouseCell().X, FGrid->IndicatorOffset());
  EXPECT_EQ(over(0, 2), "(none)") << "cells show no hint unless asked";
  EXPECT_EQ(FGrid->MouseCell().X, -1) << "the hot title is left";
  FGrid->ShowCellHint = true;
  FGrid->OnShowCellHint = [](String& AText, Integer AIndex, Integer ARow) {
    AText += u" (" + vcl::IntToStr(AIndex) + u"/" + vcl::IntToStr(ARow) + u")";
  };
  EXPECT_EQ(over(1, 3), "Částka s DPH (1/3)");
  // A handler that closes the form for good ends the mouse's move there.
  mvtest::TFormCloser closer(&FOrm);
  FGrid->OnShowCellHint = [&](String&, Integer, Integer) { closer.Close(); };
  const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), 2);
  FWs.MouseMove(FGrid->Handle(), {r.Left + 4, r.Top + 4});
  Pump();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

/// A headless grid (multi-selection on) over an in-memory dataset of ACount rows numbered 1.. in N,
/// a dataset that knows no IDs of its rows.
struct TNumberedMemoryGrid {
  vcl::THeadlessWindowSystem Ws;
  vcl::TScopedWindowSystem System{&Ws};
  cmpl::TQvMemoryDataset Data;
  vcl::TDataSource Source;
  TQvDBGrid Grid;
  explicit TNumberedMemoryGrid(Integer ACount) {
    Data.FieldDefs().Add(u"N", vcl::ftInteger);
    Data.Open();
    for (Integer i = 1; i <= ACount; ++i) Data.AppendRecord({vcl::Variant(i)});
    Source.SetDataSet(&Data);
    Grid.SetDataSource(&Source);
    Grid.SetMultiSelect(true);
  }
  ~TNumberedMemoryGrid() { Grid.SetDataSource(nullptr); }
};

TEST(QvDBGridCommon, UnmarkingAllAnswersWhatIsSelectedAfterwards) {
  TNumberedMemoryGrid g(5);
  g.Grid.SelectAll();
  ASSERT_EQ(g.Grid.SelectedRows()->Count(), 5);
  EXPECT_EQ(g.Grid.UnSelectRows(nullptr), 0) << "not the count before the clearing";
  EXPECT_EQ(g.Grid.SelectedRows()->Count(), 0);
}

// A dataset that knows no IDs of its rows lists none: its marked rows give no empty IDs, neither to
// the lists, the joined text, a parameter nor the selection-changed event.
TEST(QvDBGridCommon, MarkedRowsWithoutIDsListNoEmptyIDs) {
  Integer events = 0, listed = -1;
  // Outlives the grid, whose selection is cleared (and told) as it lets go of its data.
  dynsql_test::THandler<void(vcl::TObject*, vcl::TStrings*)> changed{[&](vcl::TObject*, vcl::TStrings* AList) {
    ++events;
    listed = AList->Count();
  }};
  TNumberedMemoryGrid g(3);
  TQvDBGrid& grid = g.Grid;
  grid.AfterSelectionChanged = changed.Method();
  grid.SelectAll();
  ASSERT_EQ(grid.SelectedRows()->Count(), 3);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(listed, 0);
  vcl::TStringList ids;
  grid.FillListFromSelectedRows(&ids, true);
  EXPECT_EQ(ids.Count(), 0);
  EXPECT_EQ(grid.FillStringFromSelectedRows(true), u"");
  core::TQvParameters params;
  core::TQvParameter* list = params.NewFromDataType(core::dtList, u"IDs");
  grid.SelectedToParam(list);
  EXPECT_EQ(list->AsList()->Count(), 0);
}

// The heavier operations are entered and left in the component area's profiler; a nested call of another bracketed operation shows inside its caller's bracket.
/// The grid with a recording profiler service registered by the test (kept until the grid and the
/// dataset, which keep their areas' profilers, are gone).
class QvDBGridProfiledTest : public QvDBGridTest {
 protected:
  vcl::IPtr<profilertest::TAreaRecordingProfilerACe> FService = vcl::New<profilertest::TAreaRecordingProfilerACe>();
  void TearDown() override {
    if (FRegistered)
      qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(
          profiler::IQvProfilerACe::IID, true);
    QvDBGridTest::TearDown();
  }
  void Register() {
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        profiler::IQvProfilerACe::IID, FService.As<vcl::IInterface>());
    FRegistered = true;
  }
  bool FRegistered = false;
};

TEST_F(QvDBGridProfiledTest, HeavierOperationsAreBracketedInTheComponentAreasProfiler) {
  auto& service = FService;
  FGrid->SelectRows(u"R001");  // no profiler service yet: nothing recorded, nothing kept
  Register();
  // The grid's events (the dataset records those of its own area beside them).
  const auto grids = [&] {
    std::vector<std::string> out;
    for (const std::string& e : service->Events)
      if (e.rfind("CPNT ", 0) == 0) out.push_back(e);
    return out;
  };
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    std::vector<std::string> Events;
  };
  const auto bracket = [](const char* AOperation) {
    return std::vector<std::string>{std::string("CPNT enter TQvDBGrid.") + AOperation,
                                    std::string("CPNT exit TQvDBGrid.") + AOperation};
  };
  vcl::TStringList ids;
  const TCase cases[] = {
      {"SelectRows", [&] { FGrid->SelectRows(u"R002;R003"); }, bracket("SelectRows")},
      {"InvertSelectedRows", [&] { FGrid->InvertSelectedRows(); }, bracket("InvertSelectedRows")},
      {"FillListFromSelectedRows", [&] { FGrid->FillListFromSelectedRows(&ids, false); },
       bracket("FillListFromSelectedRows.TStrings")},
      {"FillStringFromSelectedRows", [&] { FGrid->FillStringFromSelectedRows(false); },
       {"CPNT enter TQvDBGrid.FillStringFromSelectedRows", "CPNT enter TQvDBGrid.FillListFromSelectedRows.TStrings",
        "CPNT exit TQvDBGrid.FillListFromSelectedRows.TStrings", "CPNT exit TQvDBGrid.FillStringFromSelectedRows"}},
      {"FillSortedListFromSelectedRows", [&] { FGrid->FillSortedListFromSelectedRows(); },
       bracket("FillSortedListFromSelectedRows")},
      {"SelectRowsInCommonDataSet", [&] { FGrid->SelectRowsInCommonDataSet(businessui::hsAll, nullptr); },
       bracket("SelectRowsInCommonDataSet")},
  };
  for (const TCase& c : cases) {
    service->Events.clear();
    c.Run();
    EXPECT_EQ(grids(), c.Events) << c.Name;
  }
  service->Events.clear();
  Press(vcl::VK_DOWN);
  EXPECT_EQ(grids(), bracket("KeyDown"));
}

// Columns are found by field name whatever its letter case; an unknown name fails naming the field
// and the grid. Deleting and hiding by a list also match the extender's field name.
TEST_F(QvDBGridTest, ColumnsByFieldName) {
  FGrid->SetName(u"PaymentsGrid");
  auto add = [&](const char16_t* AField, const char16_t* AExtenderField = u"") {
    businessui::TQvColumn* c = FGrid->QvColumns()->AddColumn();
    c->SetFieldName(AField);
    c->ColExtender()->Props.FieldName = AExtenderField;
    return c;
  };
  businessui::TQvColumn* name = add(u"NAME");
  businessui::TQvColumn* amount = add(u"AMOUNT");
  businessui::TQvColumn* linked = add(u"", u"Partner");
  add(u"ID");
  EXPECT_EQ(FGrid->GetColumnByFieldName(u"amount"), amount);
  EXPECT_EQ(FGrid->GetColumnByFieldName(u"Name"), name);
  try {
    FGrid->GetColumnByFieldName(u"VAT");
    ADD_FAILURE() << "an unknown field name";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_NE(U8(e.Message()).find("Column VAT not found in grid PaymentsGrid"), std::string::npos) << U8(e.Message());
  }
  FGrid->HideColumnsByFieldNames({u"partner", u"Amount"});
  EXPECT_FALSE(amount->Visible());
  EXPECT_FALSE(linked->Visible());
  EXPECT_TRUE(name->Visible());
  FGrid->DeleteColumnsByFieldNames({u"PARTNER", u"name"});
  ASSERT_EQ(FGrid->Columns()->Count(), 2);
  EXPECT_EQ(FGrid->Columns()->Items(0), amount);
  FGrid->DropColumn(u"nothing");
  ASSERT_EQ(FGrid->Columns()->Count(), 2);
  FGrid->DeleteColumnByFieldName(u"amount");
  ASSERT_EQ(FGrid->Columns()->Count(), 1);
  EXPECT_EQ(U8(FGrid->Columns()->Items(0)->FieldName()), "ID");
}

// The form may be closed for good while the grid's question is open (a timer, another window): the
// answer then deletes or copies nothing, and neither the freed grid nor its marks are touched.
TEST_F(QvDBGridTest, AFormClosedWhileTheGridsQuestionIsOpenDeletesAndCopiesNothing) {
  const struct {
    const char* What;
    bool Marked;
    std::function<void()> Act;
  } cases[] = {
      {"Alt+Delete of the current record", false, [&] { Press(vcl::VK_DELETE, vcl::ssAlt); }},
      {"Alt+Delete of the marked records", true, [&] { Press(vcl::VK_DELETE, vcl::ssAlt); }},
      {"a copy of the marked records", true, [&] { FGrid->SaveDataToClipboard(true, 0); }},
      {"a copy by bookmark of the marked records", true, [&] { FGrid->SaveDataToClipboard2(true, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) ShowGrid();
    FGrid->SetQvOptions(businessui::QvOption(businessui::qgoAllowDelete));
    FData.SetRecNo(2);
    if (c.Marked) FGrid->SelectRows(u"R002;R003");
    Pump();
    vcl::Clipboard()->SetAsText(u"before");
    mvtest::TFormCloser closer(&FOrm);
    gridtest::TFormClosingUI ui;
    const core::TQvScopedUIBackend installed(&ui);
    ui.Closer = &closer;
    ui.AnswerNext(core::mrYes);
    c.Act();
    FWs.KeyUp(vcl::VK_MENU);  // Alt is let go
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(ui.MessageBoxes().size(), 1u) << "the question only";
    EXPECT_EQ(FData.RecordCount(), 12) << "nothing is deleted";
    EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "before") << "nothing is copied";
  }
}

/// A grid shown over rows of its own that a handler of theirs lets go (a data module that frees or
/// closes them) while the grid works on them.
class RowsLetGoTest : public GridFixture {
 protected:
  /// ACount data rows (RowID(i), NAME "row i"), open, shown in a new grid.
  dynsql_test::TDataRows* ShowDataRows(vcl::Integer ACount) {
    auto* rows = new dynsql_test::TDataRows();
    for (vcl::Integer i = 1; i <= ACount; ++i) rows->AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i * 1.5);
    FRows = rows;
    Show(rows);
    return rows;
  }
  void Show(vcl::TDataSet* ARows) {
    ARows->Open();
    ARows->First();
    FSource.SetDataSet(ARows);
    ShowGrid();
  }
  /// The grid goes on over the fixture's rows given to it; then the form goes.
  void GoesOnOverOtherRows() {
    FRows = &FData;
    if (!FData.Active()) OpenRows(3);
    FSource.SetDataSet(&FData);
    FData.First();
    FGrid->SetFocus();
    FWs.PressKey(vcl::VK_DOWN, 0);
    Pump();
    EXPECT_EQ(Current(), "R002") << "the grid goes on";
    FOrm->Free();
    FOrm = nullptr;
    FGrid = nullptr;
    FSource.SetDataSet(nullptr);
  }
  /// The rows' AfterPost frees them; the record shown is being edited.
  dynsql_test::THandler<void(vcl::TDataSet*)> FLetGo{[](vcl::TDataSet* ADataSet) { ADataSet->Free(); }};
  void EditWhoseTheRowsPostFreesThem(vcl::TDataSet* ARows) {
    ARows->Edit();
    ARows->FieldByName(u"NAME").SetAsString(u"changed");
    ARows->AfterPost = FLetGo.Method();
  }
};

// A dataset handler of a mass delete may free or close the rows themselves (a data module that lets
// them go): the batch ends there, reports only the rows actually deleted, and the grid stays usable.
TEST_F(RowsLetGoTest, AMassDeleteEndsWhenAHandlerFreesOrClosesTheRows) {
  struct TCase {
    const char* What;
    bool Free;      // else closed
    bool OnScroll;  // else after a delete
  };
  const TCase cases[] = {
      {"freed after the first delete", true, false},
      {"closed after the first delete", false, false},
      {"freed as the second row is reached", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    dynsql_test::TDataRows* rows = ShowDataRows(5);
    FGrid->SelectRows(u"R001;R002;R004");
    ASSERT_EQ(FGrid->SelectedRows()->Count(), 3);
    int steps = 0;
    const int last = c.OnScroll ? 2 : 1;
    dynsql_test::THandler<void(vcl::TDataSet*)> letGo{[&](vcl::TDataSet* ADataSet) {
      if (++steps != last) return;
      if (c.Free) ADataSet->Free();
      else ADataSet->Close();
    }};
    (c.OnScroll ? rows->AfterScroll : rows->AfterDelete) = letGo.Method();
    FUi.AnswerNext(core::mrYes);
    FGrid->DoDelete();
    ASSERT_FALSE(FUi.MessageBoxes().empty());
    EXPECT_EQ(U8(FUi.MessageBoxes().back().Text), "Počet smazaných záznamů: 1") << "only the row deleted is counted";
    if (!c.Free) EXPECT_FALSE(rows->Active());
    GoesOnOverOtherRows();
    if (!c.Free) delete rows;
  }
}

// The grid posts a pending edit before it sorts by a title click, exports or copies; the rows' own
// AfterPost may free them (a data module that lets them go): the grid then does nothing with the
// rows gone, writes no export and no copy, and stays usable.
TEST_F(RowsLetGoTest, RowsFreedByThePostBeforeASortAnExportOrACopyAreNotTouched) {
  const struct {
    const char* What;
    std::function<void()> Act;
  } cases[] = {
      {"a title click", [&] {
         const vcl::TRect r = FGrid->CellRect(1, 0);
         FWs.Click(FGrid->Handle(), {r.Left + 5, r.Top + 5});
       }},
      {"an export", [&] { FGrid->ExportData(false, 0); }},
      {"a copy by bookmark", [&] { FGrid->SaveDataToClipboard2(false, 0); }},
      {"a copy", [&] { FGrid->SaveDataToClipboard(false, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    dynsql_test::TDataRows* rows = ShowDataRows(3);
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
    Pump();
    int exported = 0;
    FGrid->ExportTarget.Open = [&](const String&) { return ++exported, true; };
    vcl::Clipboard()->SetAsText(u"before");
    EditWhoseTheRowsPostFreesThem(rows);
    c.Act();
    Pump();
    EXPECT_EQ(FSource.DataSet(), nullptr) << "the rows went";
    EXPECT_EQ(exported, 0);
    EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "before");
    GoesOnOverOtherRows();
  }
}

// A move key posts the record being edited first; the rows' AfterPost may free them alone (a data
// module that lets them go). The keys that move, with or without marking, over data rows and over
// other rows, touch nothing of the rows gone, and the grid goes on over other rows.
TEST_F(RowsLetGoTest, MoveKeysWhosePostFreesTheRowsLeaveThemUntouched) {
  const struct {
    const char* What;
    vcl::Word Key;
    vcl::TShiftState Shift;
  } keys[] = {{"Down", vcl::VK_DOWN, 0}, {"Shift+Down", vcl::VK_DOWN, vcl::ssShift},
              {"Ctrl+Shift+Down", vcl::VK_DOWN, vcl::ssCtrl | vcl::ssShift}, {"Insert", vcl::VK_INSERT, 0}};
  for (const bool dataRows : {true, false}) {
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(dataRows ? "data rows, " : "other rows, ") + k.What);
      vcl::TDataSet* rows = nullptr;
      if (dataRows) {
        rows = ShowDataRows(4);
      } else {
        auto* memory = new cmpl::TRxMemoryData(nullptr);
        memory->FieldDefs().Add(u"NAME", vcl::ftString, 20);
        memory->Open();
        for (vcl::Integer i = 1; i <= 4; ++i) memory->AppendRecord({vcl::Variant(u"row " + vcl::IntToStr(i))});
        rows = memory;
        Show(rows);
      }
      FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
      FGrid->SetFocus();
      Pump();
      EditWhoseTheRowsPostFreesThem(rows);
      FWs.PressKey(k.Key, k.Shift);
      Pump();
      EXPECT_EQ(FSource.DataSet(), nullptr) << "the rows went";
      GoesOnOverOtherRows();
    }
  }
}

// The dataset's own delete question (the application's handler) is the grid's only while a mass
// delete runs: afterwards the application's handler answers again, also after a delete that raised.
TEST_F(QvDBGridTest, AMassDeleteGivesTheDatasetsOwnDeleteQuestionBack) {
  for (Integer i = 0; i < FData.Collection()->GetCount(); ++i)
    FData.Row(i).DeleteMsg = u"Doklad je zaúčtován.", FData.Row(i).DeleteOk = false;
  int asked = 0;
  dynsql_test::THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)> own{
      [&](dynsql::TQvDataDataSet*, const String&, bool& APerform) {
        ++asked;
        APerform = true;
      }};
  FData.OnValidateDelete = own.Method();
  bool fail = false;
  dynsql_test::THandler<void(vcl::TDataSet*)> before{[&](vcl::TDataSet*) {
    if (fail) throw std::runtime_error("no exception of the library");
  }};
  FData.BeforeDelete = before.Method();
  for (const bool raises : {false, true}) {
    SCOPED_TRACE(raises ? "the mass delete raises" : "the mass delete ends");
    const Integer count = FData.RecordCount();
    fail = raises;
    const Integer first = raises ? 4 : 2;
    FGrid->SelectRows(RowID(first) + u";" + RowID(first + 1));
    ASSERT_EQ(FGrid->SelectedRows()->Count(), 2);
    FUi.AnswerNext(core::mrYes);  // the batch
    {
      gridtest::TBatchAnswers forms({{vcl::mrYes, false}, {vcl::mrYes, false}});
      if (raises) {
        EXPECT_THROW(FGrid->DoDelete(), std::runtime_error);
      } else {
        FGrid->DoDelete();
      }
      EXPECT_EQ(forms.Questions.size(), raises ? 0u : 2u) << "the grid asks while the batch runs";
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(FData.RecordCount(), raises ? count : count - 2);
    fail = false;
    FGrid->UnselectAll();
    FData.Last();
    FData.Delete();  // a plain delete: the application's handler answers
    EXPECT_EQ(asked, 1);
    asked = 0;
  }
  FData.BeforeDelete = {};
  FData.OnValidateDelete = {};
}

// Columns read from a stream are the grid's own columns, with their extenders: the grid lays them
// out, paints them and answers for them as for columns it made itself.
TEST_F(QvDBGridTest, ColumnsLoadedFromAStreamAreTheGridsOwnColumns) {
  FGrid->Columns()->SetState(qvcl::csCustomized);
  ASSERT_GE(FGrid->Columns()->Count(), 2);
  FGrid->Columns()->Items(1)->Title()->SetCaption(u"Jméno");
  FGrid->Columns()->Items(1)->SetWidth(77);
  vcl::TMemoryStream stream;
  FGrid->Columns()->SaveToStream(stream);
  const Integer count = FGrid->Columns()->Count();
  FGrid->Columns()->SetState(qvcl::csDefault);
  stream.SetPosition(0);
  FGrid->Columns()->LoadFromStream(stream);
  FGrid->Repaint();
  Pump();
  ASSERT_EQ(FGrid->Columns()->Count(), count);
  for (Integer i = 0; i < count; ++i) {
    auto* c = dynamic_cast<businessui::TQvColumn*>(FGrid->Columns()->Items(i));
    ASSERT_NE(c, nullptr) << "column " << i;
    EXPECT_NE(c->ColExtender(), nullptr);
  }
  EXPECT_EQ(U8(FGrid->Columns()->Items(1)->Title()->Caption()), "Jméno");
  EXPECT_EQ(FGrid->Columns()->Items(1)->Width(), 77);
  EXPECT_EQ(FGrid->GetColumnByFieldName(FGrid->Columns()->Items(1)->FieldName()), FGrid->Columns()->Items(1));
}

// Nothing is painted between DisablePaint and its EnablePaint, nested calls count, and an
// EnablePaint without a DisablePaint paints without counting below 0.
TEST_F(QvDBGridTest, NothingIsPaintedWhilePaintingIsDisabled) {
  int drawn = 0;
  dynsql_test::THandler<void(vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn*, qvcl::TGridDrawState)> draw{
      [&](vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn*, qvcl::TGridDrawState) { ++drawn; }};
  FGrid->OnDrawColumnCell = draw.Method();
  const auto paintedAfter = [&](const std::function<void()>& AStep) {
    drawn = 0;
    AStep();
    Pump();
    return drawn > 0;
  };
  ASSERT_TRUE(paintedAfter([&] { FGrid->Invalidate(); }));
  FGrid->DisablePaint();
  FGrid->DisablePaint();
  EXPECT_FALSE(paintedAfter([&] { FGrid->Invalidate(); }));
  EXPECT_FALSE(paintedAfter([&] { FGrid->EnablePaint(); })) << "still disabled once";
  EXPECT_TRUE(paintedAfter([&] { FGrid->EnablePaint(); }));
  EXPECT_TRUE(paintedAfter([&] { FGrid->EnablePaint(); })) << "an unmatched EnablePaint paints";
  FGrid->DisablePaint();
  EXPECT_FALSE(paintedAfter([&] { FGrid->Invalidate(); })) << "the unmatched call did not count below 0";
  EXPECT_TRUE(paintedAfter([&] { FGrid->EnablePaint(); }));
}

// A paint that loses the server's connection raises on, and the grid paints no more (every paint
// would ask the lost server again); any other failure leaves painting on.
TEST_F(QvDBGridTest, APaintThatLosesTheServerStopsPaintingForGood) {
  int drawn = 0;
  const char* fail = nullptr;
  dynsql_test::THandler<void(vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn*, qvcl::TGridDrawState)> draw{
      [&](vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn*, qvcl::TGridDrawState) {
        ++drawn;
        if (fail && std::string(fail) == "other") throw vcl::Exception(u"other");
        if (fail) throw backend::ETCPDisconnected(u"lost");
      }};
  FGrid->OnDrawColumnCell = draw.Method();
  const auto paint = [&] {
    drawn = 0;
    FGrid->Invalidate();
    try {
      Pump();
    } catch (const vcl::Exception&) {
      // where the failure ends up is the window system's business
    }
    return drawn;
  };
  fail = "other";
  EXPECT_GT(paint(), 0);
  fail = nullptr;
  EXPECT_GT(paint(), 1) << "another failure leaves painting on";
  fail = "lost";
  EXPECT_EQ(paint(), 1) << "the first cell raised";
  fail = nullptr;
  EXPECT_EQ(paint(), 0);
}

// The platform-wide row-height mode sets the least heights of the rows and the title; a mode the
// grid does not know leaves the component library's.
TEST_F(QvDBGridTest, RowHeightsFollowThePlatformRowHeightMode) {
  vcl::TScopeExit normal([] { qcl::SetGridRowHeightMode(0); });
  struct TCase {
    vcl::Byte Mode;
    Integer Row, Title;
  };
  for (const TCase& c : {TCase{1, 20, 25}, TCase{0, 25, 30}, TCase{7, 25, 30}}) {
    qcl::SetGridRowHeightMode(c.Mode);
    FGrid->Font()->SetSize(6);  // texts lower than every least height
    FGrid->TitleFont()->SetSize(6);
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
    EXPECT_EQ(FGrid->DefaultRowHeight(), c.Row) << int(c.Mode);
    EXPECT_EQ(FGrid->RowHeights(0), c.Title) << int(c.Mode);
  }
}

// The grid's rows start 4 pixels below the top and a column may be kept out of sight by the
// handler that decides it.
TEST_F(QvDBGridTest, RowsAreInsetFromTheTopAndTheHandlerDecidesWhichColumnsMayShow) {
  EXPECT_EQ(FGrid->EdgeVertical(), 4);
  EXPECT_EQ(FGrid->CellRect(1, 0).Top, 4);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  qvcl::TColumn* amount = FGrid->Columns()->Items(1);
  EXPECT_TRUE(FGrid->CanVisibleColumn(amount)) << "without a handler every column may show";
  FGrid->OnCanVisibleColumn = [](qvcl::TColumn* AColumn) { return AColumn->FieldName() != u"AMOUNT"; };
  EXPECT_FALSE(FGrid->CanVisibleColumn(amount));
  EXPECT_TRUE(FGrid->CanVisibleColumn(FGrid->Columns()->Items(0)));
}

// The grid asks for typed characters (a dialog's accelerators do not take them), and the text typed
// into its in-place editor stays while the field's data change underneath.
TEST_F(QvDBGridTest, TypedCharactersAndTheEditorsTextBelongToTheGrid) {
  EXPECT_TRUE(FGrid->Perform(vcl::WM_GETDLGCODE, 0, 0) & vcl::DLGC_WANTCHARS);
  EXPECT_TRUE(FGrid->Perform(vcl::WM_GETDLGCODE, 0, 0) & vcl::DLGC_WANTARROWS) << "the base's answer is kept";
  FGrid->SetOptions((FGrid->Options() | qvcl::dgEditing) & ~qvcl::dgRowSelect);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  Pump();
  FGrid->SetFocus();
  FGrid->SetSelectedIndex(0);
  FGrid->SetEditorMode(true);
  Pump();
  ASSERT_NE(FGrid->InplaceEditor(), nullptr);
  FWs.TypeText(u"typed");
  Pump();
  const String typed = FGrid->InplaceEditor()->Text();
  ASSERT_NE(typed.find(u"typed"), String::npos);
  FData.FieldByName(u"NAME").SetAsString(u"changed elsewhere");
  Pump();
  EXPECT_EQ(U8(FGrid->InplaceEditor()->Text()), U8(typed));
}

// The private title-click message clicks the title of the data column it names and makes that
// column the selected one; an index outside the columns does nothing.
TEST_F(QvDBGridTest, TheTitleClickMessageClicksItsColumnsTitleAndSelectsIt) {
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  int clicked = 0;
  qvcl::TColumn* clickedColumn = nullptr;
  dynsql_test::THandler<void(qvcl::TColumn*)> click{[&](qvcl::TColumn* AColumn) {
    ++clicked;
    clickedColumn = AColumn;
  }};
  FGrid->OnTitleClick = click.Method();
  FGrid->SetOptions(FGrid->Options() & ~qvcl::dgRowSelect);  // cells, so that a column can be selected
  ASSERT_EQ(FGrid->SelectedIndex(), 0);
  vcl::SendMessage(FGrid->Handle(), businessui::QM_TITLECLICK, 1, 0);
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(clickedColumn, FGrid->Columns()->Items(1));
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
  vcl::SendMessage(FGrid->Handle(), businessui::QM_TITLECLICK, 7, 0);
  vcl::SendMessage(FGrid->Handle(), businessui::QM_TITLECLICK, vcl::WPARAM(-1), 0);
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
}

// A handler of a click, a double click, a title click or a key may close the form for good (a row
// chosen ends the dialog): the mouse, the key or the message that ran it touches nothing of the
// freed grid.
TEST_F(QvDBGridTest, AClickHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  enum TOn { onDblClick, onCellClick, onTitleClick, onKeyDown };
  struct TCase {
    const char* What;
    TOn On;
    bool Message;  // the title-click message instead of the mouse
    bool Double;
    vcl::Integer Row;
  };
  const TCase cases[] = {
      {"a double click on a row", onDblClick, false, true, 3},
      {"a click on a cell", onCellClick, false, false, 3},
      {"a click on a title", onTitleClick, false, false, 0},
      {"the title-click message", onTitleClick, true, false, 0},
      {"Enter", onKeyDown, false, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) ShowGrid();
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
    int freed = 0;
    auto freeForm = [&] {
      ++freed;
      std::exchange(FOrm, nullptr)->Free();
    };
    dynsql_test::THandler<void(vcl::TObject*)> dbl{[&](vcl::TObject*) { freeForm(); }};
    dynsql_test::THandler<void(qvcl::TColumn*)> click{[&](qvcl::TColumn*) { freeForm(); }};
    dynsql_test::THandler<void(vcl::TObject*, vcl::Word&, vcl::TShiftState)> key{
        [&](vcl::TObject*, vcl::Word&, vcl::TShiftState) { freeForm(); }};
    if (c.On == onKeyDown) FGrid->OnKeyDown = key.Method();
    if (c.On == onDblClick) FGrid->OnDblClick = dbl.Method();
    if (c.On == onCellClick) FGrid->OnCellClick = click.Method();
    if (c.On == onTitleClick) FGrid->OnTitleClick = click.Method();
    FGrid->SetFocus();
    Pump();
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset() + 1, c.Row);
    const vcl::TPoint at{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    if (c.Message)
      vcl::SendMessage(FGrid->Handle(), businessui::QM_TITLECLICK, 1, 0);
    else if (c.On == onKeyDown)
      FWs.PressKey(vcl::VK_RETURN);
    else if (c.Double)
      FWs.DoubleClick(FGrid->Handle(), at);
    else
      FWs.Click(FGrid->Handle(), at);
    Pump();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// The dataset's scroll handler closes the form for good while a key or a click moves the grid's
// dataset: the freed grid is touched no more. A walk of the grid's own over a dataset that is not a
// data dataset (marking all rows, a Shift range) comes back or marks as it goes and runs no scroll
// handler at all: the form stays and the rows are marked.
TEST_F(QvDBGridTest, AScrollHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  cmpl::TRxMemoryData common;
  common.FieldDefs().Add(u"N", vcl::ftInteger);
  common.Open();
  for (Integer i = 1; i <= 12; ++i) common.AppendRecord({vcl::Variant(i)});
  mvtest::TFormCloser closer(&FOrm);
  dynsql_test::THandler<void(vcl::TDataSet*)> freeForm{[&](vcl::TDataSet*) { closer.Close(); }};
  const auto before = &vcl::TDataSet::BeforeScroll;
  const auto after = &vcl::TDataSet::AfterScroll;
  struct TCase {
    const char* What;
    bool Common;
    vcl::Word Key;  // 0: a click on the fourth row
    vcl::TShiftState Shift;
    vcl::TDataSetNotifyEvent vcl::TDataSet::*Handler;
    Integer Marked;  // -1: the handler closes the form; else the marks left by a walk without handlers
  };
  const TCase cases[] = {
      {"Down", false, vcl::VK_DOWN, 0, after, -1},
      {"End", false, vcl::VK_END, 0, after, -1},
      {"Shift+Down", false, vcl::VK_DOWN, vcl::ssShift, after, -1},
      {"Shift+PgDn", false, vcl::VK_NEXT, vcl::ssShift, after, -1},
      {"Insert", false, vcl::VK_INSERT, 0, after, -1},
      {"Alt+Down to the next marked row", false, vcl::VK_DOWN, vcl::ssAlt, after, -1},
      {"a click on a row", false, 0, 0, after, -1},
      {"Down over a common dataset", true, vcl::VK_DOWN, 0, after, -1},
      {"Ctrl+A over a common dataset", true, 'A', vcl::ssCtrl, after, 12},
      {"Shift+Down over a common dataset", true, vcl::VK_DOWN, vcl::ssShift, before, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    vcl::TDataSet& ds = c.Common ? static_cast<vcl::TDataSet&>(common) : FData;
    FSource.SetDataSet(&ds);
    if (!FOrm) ShowGrid();
    FGrid->UnselectAll();
    ds.First();
    if (!c.Common) FGrid->SelectRows(u"R003;R005");
    Pump();
    closer.Count = 0;
    ds.*c.Handler = freeForm.Method();
    if (c.Key) {
      Press(c.Key, c.Shift);
    } else {
      const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + 3);
      FWs.Click(FGrid->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
      Pump();
    }
    ds.*c.Handler = {};
    if (c.Marked < 0) {
      EXPECT_EQ(closer.Count, 1);
      EXPECT_EQ(FOrm, nullptr);
      continue;
    }
    EXPECT_EQ(closer.Count, 0);
    ASSERT_NE(FOrm, nullptr);
    EXPECT_EQ(FGrid->SelectedRows()->Count(), c.Marked);
  }
  FSource.SetDataSet(&FData);
}

// AfterSelectionChanged closes the form for good when a Ctrl+click marks or unmarks a row: the freed
// grid and its marks are touched no more.
TEST_F(QvDBGridTest, ASelectionHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  mvtest::TFormCloser closer(&FOrm);
  dynsql_test::THandler<void(vcl::TObject*, vcl::TStrings*)> freeForm{
      [&](vcl::TObject*, vcl::TStrings*) { closer.Close(); }};
  const std::pair<const char*, Integer> cases[] = {{"a Ctrl+click marks row 4", 3}, {"a Ctrl+click unmarks row 2", 1}};
  for (const auto& [what, row] : cases) {
    SCOPED_TRACE(what);
    if (!FOrm) ShowGrid();
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
    FGrid->SelectRows(u"R002");
    FData.First();
    Pump();
    closer.Count = 0;
    FGrid->AfterSelectionChanged = freeForm.Method();
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + row);
    const vcl::TPoint at{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    FWs.MouseDown(FGrid->Handle(), at, vcl::mbLeft, vcl::ssCtrl);
    FWs.MouseUp(FGrid->Handle(), at, vcl::mbLeft, vcl::ssCtrl);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// Marking walks the form's own records (all of them, or a Shift range over a dataset that filters
// through a handler and so is stepped row by row); a filter handler that closes the form on the way
// ends the walk, and neither the freed records nor the freed grid are touched again.
TEST_F(QvDBGridTest, MarkingThatAFilterHandlerEndsByClosingTheFormTouchesNothingFreed) {
  const struct {
    const char* What;
    vcl::Word Key;
    vcl::TShiftState Shift;
  } cases[] = {
      {"Ctrl+A", 'A', vcl::ssCtrl},
      {"Shift+PgDn", vcl::VK_NEXT, vcl::ssShift},
      {"Shift+End", vcl::VK_END, vcl::ssShift},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) ShowGrid();
    auto* data = new cmpl::TRxMemoryData(FOrm);  // the form's own records
    data->FieldDefs().Add(u"N", vcl::ftInteger);
    data->Open();
    // More records than the grid shows: a range walks past the ones it holds.
    for (Integer i = 1; i <= 40; ++i) data->AppendRecord({vcl::Variant(i)});
    auto* source = new vcl::TDataSource(FOrm);
    source->SetDataSet(data);
    FGrid->SetDataSource(source);
    mvtest::TFormCloser closer(&FOrm);
    mvtest::TFilterCloser filter(&closer);
    data->OnFilterRecord = {&filter, &mvtest::TFilterCloser::Run};
    data->SetFiltered(true);
    data->First();
    Pump();
    ASSERT_FALSE(FGrid->IsSequenced());
    filter.Armed = true;
    Press(c.Key, c.Shift);
    EXPECT_GE(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

/// The host's report channels: names them "CH1", "CH2", .. and logs what the grid asks.
class TLoggedChannels : public vcl::TInterfacedObject, public business::IQvReportChannels {
  VCL_CLASS(TLoggedChannels, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, business::IQvReportChannels)
 public:
  std::vector<std::string> Log;
  void CreateChannel(String& AName, const vcl::IPtr<business::IQvObjectSpace>& AObjectSpace) override {
    AName = u"CH" + vcl::IntToStr(++FNext);
    Log.push_back("create " + U8(AName) + (AObjectSpace ? "" : " without a space"));
  }
  void DropChannel(const String& AName) override { Log.push_back("drop " + U8(AName)); }
  vcl::IPtr<business::IQvReportChannel> FindChannel(const String&) override { return nullptr; }

 private:
  Integer FNext = 0;
};

// The evaluator's report channel: opened for the grid's object space (the old one released first),
// opened by the first expression cell, released by DropChannel and by the grid going, never twice.
TEST_F(QvDBGridTest, TheReportChannelIsOpenedForTheObjectSpaceAndReleasedOnce) {
  auto channels = vcl::New<TLoggedChannels>();
  FGrid->CreateChannel();
  FGrid->DropChannel();
  EXPECT_EQ(FGrid->Evaluator()->GetReportChannel(), u"") << "no object space: no channel";
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      business::IQvReportChannels::IID, channels.As<vcl::IInterface>());
  auto space = vcl::New<business::test::TObjectSpaceDouble>();
  space->AppContext = qrl::GetGlobalAppContext();
  FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };

  FGrid->CreateChannel();
  EXPECT_EQ(U8(FGrid->Evaluator()->GetReportChannel()), "CH1");
  FGrid->CreateChannel();
  EXPECT_EQ(U8(FGrid->Evaluator()->GetReportChannel()), "CH2");
  FGrid->DropChannel();
  FGrid->DropChannel();
  EXPECT_EQ(FGrid->Evaluator()->GetReportChannel(), u"");
  EXPECT_EQ(channels->Log, (std::vector<std::string>{"create CH1", "drop CH1", "create CH2", "drop CH2"}));

  channels->Log.clear();
  businessui::TQvColumn* vat = FGrid->QvColumns()->AddColumn();
  vat->ColExtender()->SetActive(true);
  vat->ColExtender()->Props.ColumnType = businessui::udtExpression;
  vat->ColExtender()->SetExpression(u"[AMOUNT]*2");
  vat->ColExtender()->GetDisplayValue();
  FData.Next();
  vat->ColExtender()->GetDisplayValue();
  EXPECT_EQ(channels->Log, (std::vector<std::string>{"create CH3"})) << "one channel for every cell";
  FOrm->Free();
  FOrm = nullptr;
  EXPECT_EQ(channels->Log, (std::vector<std::string>{"create CH3", "drop CH3"}));
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(
      business::IQvReportChannels::IID, true);
}

// The image column: first, as wide as the images (plus 2 with both kinds of lines), each row's
// image picked by its field (1 the first, past the last the last one), rebuilt when the list
// changes and gone with the list; copies leave it out.
TEST_F(QvDBGridTest, TheImageColumnShowsEachRowsImageAndFollowsItsList) {
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  auto* images = new vcl::TImageList(FOrm);
  images->SetSize(8, 8);
  for (vcl::TColor colour : {vcl::clRed, vcl::clBlue}) {
    vcl::TBitmap bmp;
    bmp.SetSize(8, 8);
    bmp.Canvas()->Brush()->SetColor(colour);
    bmp.Canvas()->FillRect({0, 0, 8, 8});
    images->Add(&bmp, nullptr);
  }
  FGrid->SetImageFieldName(u"ID");
  EXPECT_EQ(FGrid->ImageColumn(), nullptr) << "no images yet";
  FGrid->SetImages(images);
  ASSERT_NE(FGrid->ImageColumn(), nullptr);
  ASSERT_EQ(FGrid->Columns()->Count(), 2);
  EXPECT_EQ(FGrid->Columns()->Items(0), FGrid->ImageColumn());
  EXPECT_EQ(FGrid->GetOffs(), 2) << "column and row lines";
  EXPECT_EQ(FGrid->ImageColumn()->Width(), 10);
  FGrid->Invalidate();
  Pump();
  const auto centre = [&](Integer ARow) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), ARow);
    return FWs.PixelAt(FGrid->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  EXPECT_EQ(centre(1), 0x0000FFu) << "ID 1: the first image";
  EXPECT_EQ(centre(2), 0xFF0000u) << "ID 2: the second";
  EXPECT_EQ(centre(5), 0xFF0000u) << "ID 5: cut to the last";

  String heading;
  std::vector<String> identifiers;
  FGrid->BuildHeadingLine(heading, identifiers);
  EXPECT_EQ(identifiers, std::vector<String>{u"NAME"});

  images->SetSize(12, 12);
  ASSERT_NE(FGrid->ImageColumn(), nullptr);
  EXPECT_EQ(FGrid->ImageColumn()->Width(), 14) << "rebuilt for the new size";
  EXPECT_EQ(FGrid->Columns()->Count(), 2);
  images->Free();
  EXPECT_EQ(FGrid->Images(), nullptr);
  EXPECT_EQ(FGrid->ImageColumn(), nullptr);
  EXPECT_EQ(FGrid->Columns()->Count(), 1);
}

// A fixed image cell is filled before its image is drawn: in the style's grid colour while styles are on,
// in the grid's fixed colour while they are off; image number 0 leaves the filled cell without an image,
// and a cell with an image is filled one pixel wider on every side.
TEST_F(QvDBGridTest, AFixedImageCellIsFilledInTheColourOfTheLook) {
  auto* images = new vcl::TImageList(FOrm);
  images->SetSize(4, 4);
  vcl::TBitmap red;
  red.SetSize(4, 4);
  red.Canvas()->Brush()->SetColor(vcl::clRed);
  red.Canvas()->FillRect({0, 0, 4, 4});
  images->Add(&red, nullptr);
  FGrid->SetImages(images);
  FGrid->SetFixedColor(vcl::clYellow);
  vcl::TScopeExit stylesBack([] { vcl::StyleServices()->SetEnabled(true); });
  struct Case {
    bool Styles;
    Integer Index;
    vcl::TColorRef Edge, Centre;
  };
  const vcl::TColorRef grid = vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(vcl::scGrid));
  const vcl::TColorRef yellow = vcl::ColorToRGB(vcl::clYellow), black = 0, redRgb = vcl::ColorToRGB(vcl::clRed);
  ASSERT_NE(grid, yellow);
  const Case cases[] = {{true, 0, black, grid}, {false, 0, black, yellow}, {true, 1, grid, redRgb}, {false, 1, yellow, redRgb}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Styles) + " " + std::to_string(c.Index));
    vcl::StyleServices()->SetEnabled(c.Styles);
    vcl::TBitmap bmp;
    bmp.SetSize(20, 20);
    bmp.Canvas()->Brush()->SetColor(vcl::clBlack);
    bmp.Canvas()->FillRect({0, 0, 20, 20});
    FGrid->DrawImage(bmp.Canvas(), {5, 5, 15, 15}, c.Index, true);
    const auto at = [&](Integer X, Integer Y) { return vcl::ColorToRGB(bmp.Canvas()->Pixel(X, Y)); };
    EXPECT_EQ(at(10, 10), c.Centre);
    EXPECT_EQ(at(4, 4), c.Edge);
    EXPECT_EQ(at(6, 6), c.Index ? c.Edge : c.Centre);
  }
}

// Over a sequenced dataset the vertical scroll bar shows exactly when the records do not fit the
// visible rows, whatever ScrollBars says of it.
TEST_F(QvDBGridTest, TheVerticalBarShowsWhenTheRecordsDoNotFit) {
  for (const qvcl::TScrollStyle style : {qvcl::ssNone, qvcl::ssHorizontal, qvcl::ssBoth}) {
    SCOPED_TRACE(static_cast<int>(style));
    FGrid->SetScrollBars(style);
    for (const Integer height : {150, 600}) {
      FGrid->SetHeight(height);
      Pump();
      EXPECT_EQ(FGrid->ScrollBarVerticalIsVisible(), FGrid->VisibleRowCount() < FData.RecordCount()) << height;
    }
    FGrid->SetHeight(150);
    Pump();
    EXPECT_TRUE(FGrid->ScrollBarVerticalIsVisible());
  }
}

/// Rows that follow their data parameters: "_AllowedStrings" limits them to the IDs it holds (through
/// the filter, which asks Allows); every SetDataParams is noted.
class TParamRows : public TRowsWith<businessui::IQvDataParamsHolder> {
 public:
  using TRowsWith::TRowsWith;
  std::vector<std::string> Log;
  std::vector<String> Allowed;
  bool Allows(const String& AID) const {
    return Allowed.empty() || std::find(Allowed.begin(), Allowed.end(), AID) != Allowed.end();
  }
  const core::TQvParameters& GetDataParams() override { return DataParams(); }

 protected:
  void WriteDataParams(const core::TQvParameters& AValue) override {
    dynsql_test::TDataRows::WriteDataParams(AValue);
    Allowed.clear();
    std::string entry = "params";
    if (core::TQvParameter* p = DataParams().ParamByName(u"_AllowedStrings")) {
      auto* ids = static_cast<vcl::TStrings*>(p->AsObject());
      for (Integer i = 0; i < ids->Count(); ++i) {
        Allowed.push_back(ids->Strings(i));
        entry += " " + U8(ids->Strings(i));
      }
    }
    Log.push_back(entry);
  }
};

// An export of the marked rows of a filtered dataset that follows its data parameters reads just
// those rows by their IDs, puts the parameters back and marks the rows again.
TEST_F(GridFixture, AnExportOverADataSetOfDataParametersReadsTheMarkedRowsByID) {
  TParamRows rows;
  FRows = &rows;
  for (Integer i = 1; i <= 9; ++i) rows.AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i);
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> filter{[&](vcl::TDataSet* ADs, bool& AAccept) {
    AAccept = ADs->FieldByName(u"ID").AsInteger() % 2 == 1 && rows.Allows(RowID(ADs->FieldByName(u"ID").AsInteger()));
  }};
  rows.OnFilterRecord = filter.Method();
  rows.SetFiltered(true);
  rows.Open();
  FSource.SetDataSet(&rows);
  ShowGrid();
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  ASSERT_FALSE(FGrid->IsSequenced());
  FGrid->SelectRows(u"R007;R003");
  rows.Log.clear();
  String opened;
  FGrid->ExportTarget.Open = [&](const String& AName) {
    opened = AName;
    return true;
  };
  FGrid->ExportData(false, 0);
  EXPECT_EQ(rows.Log, (std::vector<std::string>{"params R003 R007", "params"}));
  ASSERT_FALSE(opened.empty());
  std::vector<std::string> names;
  for (const std::vector<TSheetCell>& row : ReadSheet(opened).Rows) names.push_back(Texts(row).at(0));
  EXPECT_EQ(names, (std::vector<std::string>{"N\xC3\xA1zev", "row 3", "row 7"}));
  EXPECT_EQ(Selected(), "R003;R007");
  EXPECT_EQ(FGrid->DataSource(), &FSource);
  FOrm->Free();
  FOrm = nullptr;
  FSource.SetDataSet(nullptr);
}

// A field's text handler may close the rows while the grid reads them by their IDs for an export:
// the export ends there without an error, offers no sheet of part of the rows, and the rows get their
// own data parameters back.
TEST_F(GridFixture, AnExportOverADataSetOfDataParametersWhoseRowsAreClosedMidwayExportsNothing) {
  TParamRows rows;
  FRows = &rows;
  for (Integer i = 1; i <= 9; ++i) rows.AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i);
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> filter{[&](vcl::TDataSet* ADs, bool& AAccept) {
    AAccept = ADs->FieldByName(u"ID").AsInteger() % 2 == 1 && rows.Allows(RowID(ADs->FieldByName(u"ID").AsInteger()));
  }};
  rows.OnFilterRecord = filter.Method();
  rows.SetFiltered(true);
  rows.Open();
  FSource.SetDataSet(&rows);
  ShowGrid();
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  ASSERT_FALSE(FGrid->IsSequenced());
  FGrid->SelectRows(u"R007;R003");
  int calls = 0;
  dynsql_test::THandler<void(vcl::TField*, String&, bool)> closing{[&](vcl::TField* AField, String& AText, bool) {
    AText = AField->AsString();
    if (++calls == 1) rows.Close();
  }};
  rows.FieldByName(u"NAME").OnGetText = closing.Method();
  rows.Log.clear();
  String opened;
  FGrid->ExportTarget.Open = [&](const String& AName) {
    opened = AName;
    return true;
  };
  try {
    FGrid->ExportData(false, 0);
  } catch (const vcl::Exception& e) {
    ADD_FAILURE() << "raised: " << U8(e.Message());
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(opened.empty()) << "a sheet of part of the rows was offered";
  ASSERT_FALSE(rows.Log.empty());
  EXPECT_EQ(rows.Log.back(), "params") << "the rows' own parameters are back";
  FOrm->Free();
  FOrm = nullptr;
  FSource.SetDataSet(nullptr);
}

// The rows the grid exports may belong to the form: a handler met on the way (a move's, a field's
// text) that closes the form for good frees them with the grid. Nothing of the freed rows is touched
// afterwards (neither their scroll handler nor their data parameters are handed back to them), and
// nothing is exported.
TEST_F(GridFixture, AnExportOverRowsOfTheFormEndsWhenTheFormGoes) {
  mvtest::TFormCloser closer(&FOrm);
  mvtest::TTextCloser text;
  dynsql_test::THandler<void(vcl::TDataSet*)> freeForm{[&](vcl::TDataSet*) { closer.Close(); }};
  dynsql_test::THandler<void(vcl::TDataSet*)> scrolled{[](vcl::TDataSet*) {}};
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> filter{[](vcl::TDataSet* ADs, bool& AAccept) {
    const auto* params = dynamic_cast<const TParamRows*>(ADs);
    AAccept = ADs->FieldByName(u"ID").AsInteger() % 2 == 1 &&
              (!params || params->Allows(RowID(ADs->FieldByName(u"ID").AsInteger())));
  }};
  struct TCase {
    const char* What;
    bool ByParams;  // rows that read the marked ones by their IDs, else rows the export walks
    bool Scroll;    // BeforeScroll closes the form, else the name's text handler
  };
  const TCase cases[] = {
      {"walked rows, BeforeScroll", false, true},
      {"walked rows, the name's text handler", false, false},
      {"rows read by their IDs, the name's text handler", true, false},
  };
  Integer opened = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ShowGrid();
    dynsql_test::TDataRows* rows = c.ByParams ? new TParamRows(FOrm) : new dynsql_test::TDataRows(FOrm);
    for (Integer i = 1; i <= 5; ++i) rows->AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i);
    rows->OnFilterRecord = filter.Method();
    rows->SetFiltered(true);
    rows->Open();
    auto* source = new vcl::TDataSource(FOrm);
    source->SetDataSet(rows);
    FGrid->SetDataSource(source);
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
    Pump();
    FGrid->SelectRows(u"R003;R005");
    ASSERT_EQ(FGrid->SelectedRows()->Count(), 2);
    rows->AfterScroll = scrolled.Method();
    closer.Count = 0;
    if (c.Scroll) rows->BeforeScroll = freeForm.Method();
    else rows->FieldByName(u"NAME").OnGetText = {&text, &mvtest::TTextCloser::Get};
    text.Closer = &closer;
    FGrid->ExportTarget.Open = [&](const String&) { return ++opened > 0; };
    try {
      FGrid->ExportData(false, 0);
    } catch (const vcl::EAbort&) {
      // the silent end of a move whose rows went with the form
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(opened, 0);
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
  }
}

// Ctrl+F opens the host's find dialog over the grid with the field names the handler adds; without
// a host's dialog the grid says so, and a handler that closes the form opens none.
TEST_F(QvDBGridTest, FindOpensTheHostsDialogWithTheAddedFields) {
  EXPECT_THROW(FGrid->FindValueInGrid(), businessui::EQvDialogNotAvailable);
  griddialogtest::TRegisteredFindDialog registered;
  griddialogtest::TFindDialogDouble* dialog = registered.Dialog.get();
  Press('F', vcl::ssCtrl);
  FGrid->OnGetAdditionalFieldsForFindDialog = [&](vcl::TObject* ASender, String& AFields) {
    EXPECT_EQ(ASender, FGrid);
    EXPECT_EQ(AFields, u"") << "the names start empty";
    AFields = u"LOCKED;ID";
  };
  Press('F', vcl::ssCtrl);
  EXPECT_EQ(dialog->Grid, FGrid);
  EXPECT_EQ(dialog->Calls, (std::vector<std::string>{"no context, fields \"\"", "no context, fields \"LOCKED;ID\""}));
  // Without a current record there is nothing to start from: no dialog.
  FIlter.F = [](vcl::TDataSet*, bool& AAccept) { AAccept = false; };
  FData.OnFilterRecord = FIlter.Method();
  FData.SetFiltered(true);
  FData.First();
  ASSERT_TRUE(FData.IsEmpty());
  Press('F', vcl::ssCtrl);
  EXPECT_EQ(dialog->Calls.size(), 2u);
  // A handler that closes the form for good: no dialog, and the freed grid is left alone.
  FData.SetFiltered(false);
  FData.First();
  mvtest::TFormCloser closer(&FOrm);
  FGrid->OnGetAdditionalFieldsForFindDialog = [&](vcl::TObject*, String&) { closer.Close(); };
  Press('F', vcl::ssCtrl);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(dialog->Calls.size(), 2u);
}

// The columns laid out anew (as a chosen layout does) take the image column with them: the grid
// forgets it, and the next change of the image list (a new size) makes it again.
TEST_F(QvDBGridTest, AnImageColumnGoneWithTheColumnsIsMadeAgainByTheListsNextChange) {
  auto* images = new vcl::TImageList(FOrm);
  images->SetSize(8, 8);
  FGrid->SetImageFieldName(u"ID");
  FGrid->SetImages(images);
  ASSERT_NE(FGrid->ImageColumn(), nullptr);
  FGrid->Columns()->Clear();
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  EXPECT_EQ(FGrid->ImageColumn(), nullptr);
  images->SetSize(12, 12);
  ASSERT_NE(FGrid->ImageColumn(), nullptr);
  EXPECT_EQ(FGrid->Columns()->Count(), 2);
  EXPECT_EQ(FGrid->Columns()->Items(0), FGrid->ImageColumn());
  EXPECT_EQ(FGrid->ImageColumn()->Width(), 14);
  EXPECT_EQ(U8(FGrid->Columns()->Items(1)->FieldName()), "NAME");
}

}  // namespace
