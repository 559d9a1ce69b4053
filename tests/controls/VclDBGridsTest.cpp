// The data grid over the in-memory dataset on the headless window system: layout from the fields,
// rows from the link's window, painting of titles, indicator and field texts, keys through the
// dataset, multi-row selection, editing, the vertical scroll bar, and the columns' stream form.
#include "controls/VclDBGrids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "FormCloser.h"
#include "ThumbDrag.h"
#include "base/ComponentStreams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "controls/CellInk.h"
#include "controls/LookupTables.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdCtrls.h"
#include "ui/WindowHandles.h"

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
using lookuptest::TLookupTables;
using vcl::Integer;
using vcl::String;

std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

/// A data grid AGridWidth wide and 200 high on a shown form, over an in-memory table whose fields
/// the test class defines; the grid gets no data source yet.
class GridFixture : public ::testing::Test {
 protected:
  explicit GridFixture(Integer AGridWidth) : FGridWidth(AGridWidth) {}
  /// Adds the field definitions to Data (and opens it where the test wants it open from the start).
  virtual void DefineData() = 0;
  void SetUp() override {
    DefineData();
    MakeForm();
  }
  /// The shown form with the grid, without a data source.
  void MakeForm() {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, FGridWidth + 216, 339);
    FGrid = new TQVclDBGrid(FOrm);
    FGrid->SetBorderStyle(vcl::bsNone);
    FGrid->SetBounds(0, 0, FGridWidth, 200);
    FGrid->SetParent(FOrm);
    FOrm->Show();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    Pump();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  cmpl::TRxMemoryData FData;
  vcl::TDataSource FSource;
  vcl::TForm* FOrm = nullptr;
  TQVclDBGrid* FGrid = nullptr;

 private:
  Integer FGridWidth;
};

/// A data grid whose dataset is an in-memory table of N records "N" (integer) and "Name" (text).
class DBGridTest : public GridFixture {
 protected:
  DBGridTest() : GridFixture(300) {}
  void DefineData() override {
    FData.FieldDefs().Add(u"N", vcl::ftInteger);
    FData.FieldDefs().Add(u"Name", vcl::ftString, 20);
    FData.Open();
    FSource.SetDataSet(&FData);
  }
  void Fill(Integer ACount) {
    FData.DisableControls();
    for (Integer i = 1; i <= ACount; ++i)
      FData.AppendRecord({vcl::Variant(i), vcl::Variant(u"name " + vcl::Utf8ToString(std::to_string(i)))});
    FData.First();
    FData.EnableControls();
  }
  void Attach() {
    FGrid->SetDataSource(&FSource);
    Pump();
    FGrid->SetFocus();
    Pump();
  }
  void Key(vcl::Word AK, vcl::TShiftState AS = 0) {
    FWs.PressKey(AK, AS);
    Pump();
  }
  Integer N() { return FData.FieldByName(u"N").AsInteger(); }
  /// Three records of N, Name and City, and the same columns in another order as a stream saved
  /// elsewhere carries them: for code that changes the columns under the editor.
  struct TThreeCities {
    cmpl::TRxMemoryData Data;
    vcl::TDataSource Source;
    vcl::TMemoryStream Reordered;
    TThreeCities() {
      Data.FieldDefs().Add(u"N", vcl::ftInteger);
      Data.FieldDefs().Add(u"Name", vcl::ftString, 20);
      Data.FieldDefs().Add(u"City", vcl::ftString, 20);
      Data.Open();
      for (Integer i = 1; i <= 3; ++i) Data.AppendRecord({vcl::Variant(i), vcl::Variant(u"name"), vcl::Variant(u"city")});
      Source.SetDataSet(&Data);
      TDBGridColumns other(nullptr);
      for (const char16_t* f : {u"City", u"Name", u"N"}) other.Add()->SetFieldName(f);
      other.SaveToStream(Reordered);
    }
    void LoadReordered(TDBGridColumns& AColumns) {
      Reordered.SetPosition(0);
      AColumns.LoadFromStream(Reordered);
    }
  };
  /// On the first record, the columns N, Name, City: "typed" into City's cell, then AChange made to
  /// the columns while the editor holds it.
  void TypeIntoCityThenChangeColumns(TThreeCities& ARows, const std::function<void(TDBGridColumns&)>& AChange) {
    ARows.Data.First();
    FGrid->Columns()->Clear();
    for (const char16_t* f : {u"N", u"Name", u"City"}) FGrid->Columns()->Add()->SetFieldName(f);
    FGrid->SetDataSource(&ARows.Source);
    FGrid->SetFocus();
    FGrid->SetSelectedIndex(2);
    Pump();
    FWs.TypeText(u"typed");
    Pump();
    AChange(*FGrid->Columns());
    Pump();
  }
  /// What the field "V" of AType and ASize (0: its type's own) keeps of ATyped, typed with Enter into
  /// the grid's cell over a table of one empty record.
  String TypedIntoCell(vcl::TFieldType AType, Integer ASize, vcl::StringView ATyped) {
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"V", AType, ASize);
    data.Open();
    data.AppendRecord({vcl::Null()});
    data.First();
    vcl::TDataSource source;
    source.SetDataSet(&data);
    FGrid->SetDataSource(&source);
    Pump();
    FGrid->SetFocus();
    Pump();
    FWs.TypeText(String(ATyped) + u"\r");
    Pump();
    const String kept = data.FieldByName(u"V").AsString();
    FGrid->SetDataSource(nullptr);
    Pump();
    return kept;
  }
  /// The grid on the orders of AT, its editor open on their lookup cell "Code".
  TDBGridInplaceEdit* EditLookupCell(TLookupTables& AT) {
    FGrid->SetDataSource(&AT.Source);
    Pump();
    FGrid->SetFocus();
    FGrid->SetSelectedIndex(2);
    FGrid->SetEditorMode(true);
    Pump();
    return dynamic_cast<TDBGridInplaceEdit*>(FGrid->InplaceEditor());
  }
};

/// An in-memory table that can be made to read forward only.
struct TForwardOnlyData : cmpl::TRxMemoryData {
  using cmpl::TRxMemoryData::SetUniDirectional;
};

// A click that moves the focus into the grid may close the form for good: the other control's
// OnExit or the grid's own OnEnter frees it, and the grid touches nothing of itself afterwards.
// The current cell of a focused grid is marked by a dotted frame (every other pixel of its edge
// inverted), not a solid black one that reads as a cell border.
TEST_F(DBGridTest, TheFocusedCellIsMarkedByADottedFrame) {
  Fill(3);
  Attach();
  ASSERT_EQ(vcl::GetFocus(), FGrid->Handle());
  FGrid->Repaint();
  const vcl::TRect r = FGrid->CellRect(FGrid->Col(), FGrid->Row());
  Integer dotted = 0;
  for (Integer y = r.Top; y < r.Top + 3; ++y) {
    Integer turns = 0;
    for (Integer x = r.Left + 4; x < r.Left + 24; ++x) {
      const vcl::TColorRef here = FWs.PixelAt(FGrid->Handle(), {x, y});
      if (here != FWs.PixelAt(FGrid->Handle(), {x + 1, y}) && here == FWs.PixelAt(FGrid->Handle(), {x + 2, y})) ++turns;
    }
    if (turns == 20) ++dotted;
  }
  EXPECT_EQ(dotted, 1);
}

TEST_F(DBGridTest, AClickWhoseFocusChangeFreesTheFormLeavesTheFreedGridUntouched) {
  Fill(3);
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "the grid's OnEnter" : "the edit's OnExit");
    if (!FOrm) MakeForm();
    FGrid->SetDataSource(&FSource);
    auto* edit = mvtest::FocusedEdit(FOrm, vcl::Bounds(0, 250, 100, 20));
    ASSERT_TRUE(edit->Focused());
    mvtest::TFormCloser closer(&FOrm);
    (onEnter ? FGrid->OnEnter : edit->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    FWs.Click(FGrid->Handle(), {60, 40});
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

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
    FGrid->SetDataSource(&fwdSource);
    ADD_FAILURE() << "assigned";
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()), refused);
  }
  EXPECT_EQ(FGrid->DataSource(), &FSource) << "the old source stays";
  EXPECT_EQ(FGrid->ColCount(), 3);

  fwd.SetUniDirectional(false);
  FGrid->SetDataSource(&fwdSource);
  fwd.SetUniDirectional(true);
  try {
    fwd.Open();
    ADD_FAILURE() << "opened under the grid";
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()), refused);
  }
  EXPECT_EQ(FGrid->ColCount(), 2) << "the grid laid out nothing of it";
  FGrid->SetDataSource(nullptr);
}

TEST_F(DBGridTest, LaysOutOneColumnPerFieldAndOneRowPerBufferedRecord) {
  EXPECT_EQ(FGrid->ColCount(), 2);
  Fill(30);
  Attach();
  EXPECT_EQ(FGrid->ColCount(), 3);
  EXPECT_EQ(FGrid->FixedCols(), 1);
  EXPECT_EQ(FGrid->FixedRows(), 1);
  EXPECT_EQ(FGrid->ColWidths(0), 17) << "the indicator column";
  const Integer textH = FGrid->Canvas()->TextHeight(u"Wg");
  EXPECT_EQ(FGrid->DefaultRowHeight(), textH + 7 + 1);
  EXPECT_EQ(FGrid->Columns()->State(), csDefault);
  EXPECT_EQ(FGrid->Columns()->Items(1)->Title()->Caption(), u"Name");
  EXPECT_EQ(FGrid->Columns()->Items(0)->Alignment(), taRightJustify) << "numbers align right";
  // Rows: the title plus as many records as fit.
  const Integer visible = FGrid->VisibleRowCount();
  EXPECT_EQ(FGrid->RowCount(), visible + 1);
  EXPECT_EQ(FGrid->DataLink()->BufferCount(), visible);
  EXPECT_EQ(FGrid->Row(), 1);
  FData.Close();
  EXPECT_EQ(FGrid->RowCount(), 2) << "an inactive link shows one empty row";
}

TEST_F(DBGridTest, PaintsTitlesTextsAndTheArrowInTheCurrentRowOnly) {
  Fill(5);
  Attach();
  FData.MoveBy(2);
  FWs.ClearPaintLog();
  FGrid->Repaint();
  std::vector<std::string> texts;
  int polygons = 0;
  for (const String& l : FWs.PaintLog()) {
    const std::string s = U8(l);
    if (s.find(": Text ") != std::string::npos) texts.push_back(s.substr(s.find('"')));
    if (s.find(": Polygon ") != std::string::npos) ++polygons;
  }
  EXPECT_EQ(polygons, 1) << "one arrow";
  auto has = [&](const std::string& AT) { return std::find(texts.begin(), texts.end(), AT) != texts.end(); };
  EXPECT_TRUE(has("\"N\" #000000"));
  EXPECT_TRUE(has("\"name 1\" #000000"));
  EXPECT_TRUE(has("\"name 5\" #000000"));
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 3) << "painting leaves the cursor where it was";
}

TEST_F(DBGridTest, HomeAndEndGoToTheEndRecordsOfARowSelectGridAndToTheEndColumnsOtherwise) {
  Fill(20);
  Attach();
  Key(vcl::VK_END);
  EXPECT_EQ(N(), 1) << "cells: the record stays";
  EXPECT_EQ(FGrid->SelectedIndex(), 1) << "the last column";
  Key(vcl::VK_HOME);
  EXPECT_EQ(FGrid->SelectedIndex(), 0);
  FGrid->SetOptions(FGrid->Options() | dgRowSelect);
  Key(vcl::VK_END);
  EXPECT_EQ(N(), 20);
  Key(vcl::VK_HOME);
  EXPECT_EQ(N(), 1);
}

// The current column is always one the user sees, or the user's typing goes unseen into a hidden
// column's field: a grid opening on a hidden column starts on the next one shown; Home and End go to
// the first and last column shown; hiding the current column moves to the nearest one shown, the text
// typed into it going into its own field first.
TEST_F(DBGridTest, TheCurrentColumnIsNeverAHiddenOne) {
  Fill(3);
  for (const char16_t* f : {u"Name", u"N", u"Name", u"N"}) FGrid->Columns()->Add()->SetFieldName(f);
  FGrid->Columns()->Items(0)->SetVisible(false);
  FGrid->Columns()->Items(3)->SetVisible(false);
  Attach();
  const auto typed = [&](vcl::StringView AText, Integer AN, vcl::StringView AName) {
    FWs.TypeText(AText);
    Pump();
    EXPECT_EQ(N(), AN) << U8(String(AText));
    EXPECT_EQ(FData.FieldByName(u"Name").AsString(), AName) << U8(String(AText));
  };
  EXPECT_EQ(FGrid->SelectedIndex(), 1) << "the first column shown";
  typed(u"9\r", 9, u"name 1");
  Key(vcl::VK_END);
  EXPECT_EQ(FGrid->SelectedIndex(), 2);
  typed(u"renamed\r", 9, u"renamed");
  Key(vcl::VK_HOME);
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
  typed(u"7\r", 7, u"renamed");
  Key(vcl::VK_RIGHT);
  ASSERT_EQ(FGrid->SelectedIndex(), 2);
  FWs.TypeText(u"abc");
  Pump();
  FGrid->Columns()->Items(2)->SetVisible(false);
  Pump();
  EXPECT_EQ(FGrid->SelectedIndex(), 1) << "no column shown after it: the one before";
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"abc") << "the typed text went into its own field";
  typed(u"5\r", 5, u"abc");
}

// With every column hidden no cell is shown to edit: typing, F2 and Enter change no field.
TEST_F(DBGridTest, AGridWithEveryColumnHiddenEditsNothing) {
  Fill(3);
  for (const char16_t* f : {u"N", u"Name"}) FGrid->Columns()->Add()->SetFieldName(f);
  for (const bool beforeData : {true, false}) {
    SCOPED_TRACE(beforeData ? "hidden before the data came" : "hidden while shown");
    FGrid->SetDataSource(nullptr);
    for (Integer i = 0; i < 2; ++i) FGrid->Columns()->Items(i)->SetVisible(!beforeData);
    Attach();
    FData.First();
    if (!beforeData)
      for (Integer i = 0; i < 2; ++i) FGrid->Columns()->Items(i)->SetVisible(false);
    Pump();
    FWs.TypeText(u"9x");
    Key(vcl::VK_F2);
    FWs.TypeText(u"8y\r");
    Pump();
    EXPECT_EQ(FData.State(), vcl::dsBrowse);
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "name 1");
    if (FData.State() != vcl::dsBrowse) FData.Cancel();
  }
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
      EXPECT_EQ(N(), 2 + FGrid->VisibleRowCount()) << c.Name;
      continue;
    }
    Key(c.Key, c.Shift);
    EXPECT_EQ(N(), c.N) << c.Name;
    EXPECT_EQ(FGrid->Row() - 1, FGrid->DataLink()->ActiveRecord()) << c.Name;
  }
  Key(vcl::VK_END, vcl::ssCtrl);
  Key(vcl::VK_DOWN);
  EXPECT_EQ(FData.State(), vcl::dsInsert);
  Key(vcl::VK_UP);
  EXPECT_EQ(FData.State(), vcl::dsBrowse) << "Up from an untouched new record cancels it";
  EXPECT_EQ(FData.RecordCount(), 20);
}

// A grid too low to show one data row whole still pages: Page Down and Page Up, from the keyboard and
// from the scroll bar, move by one record, as the bar's page of one row tells.
TEST_F(DBGridTest, AGridLowerThanOneRowStillPagesRecordByRecord) {
  Fill(20);
  FGrid->SetHeight(FGrid->DefaultRowHeight() + FGrid->DefaultRowHeight() / 2);
  Attach();
  ASSERT_EQ(FGrid->VisibleRowCount(), 0) << "no data row is shown whole";
  struct TCase {
    const char* Name;
    std::function<void()> Page;
    Integer N;
  };
  const TCase cases[] = {
      {"Page Down", [&] { Key(vcl::VK_NEXT); }, 2},
      {"Page Down again", [&] { Key(vcl::VK_NEXT); }, 3},
      {"Page Up", [&] { Key(vcl::VK_PRIOR); }, 2},
      {"the bar's page down", [&] { FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_PAGEDOWN, 0); }, 3},
      {"the bar's page up", [&] { FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_PAGEUP, 0); }, 2},
  };
  for (const TCase& c : cases) {
    c.Page();
    Pump();
    EXPECT_EQ(N(), c.N) << c.Name;
  }
}

// A column narrowed to nothing shows no cell: Tab, Shift+Tab and the arrows pass it by as they pass
// a hidden one, while a read-only column the user sees is still reached by the arrows (Tab passes
// it, it takes no typing).
TEST_F(DBGridTest, KeysPassAColumnNarrowedToNothingAndArrowsStopOnAReadOnlyOne) {
  Fill(3);
  for (const char16_t* f : {u"N", u"Name", u"N", u"Name"}) FGrid->Columns()->Add()->SetFieldName(f);
  FGrid->Columns()->Items(1)->SetWidth(0);
  FGrid->Columns()->Items(3)->SetReadOnly(true);
  FGrid->SetOptions(FGrid->Options() | dgTabs);
  Attach();
  struct TCase {
    const char* Name;
    Integer From;
    vcl::Word Key;
    vcl::TShiftState Shift;
    Integer To;
    Integer N;
  };
  static const TCase cases[] = {
      {"Tab over the empty column", 0, vcl::VK_TAB, 0, 2, 1},
      {"Shift+Tab over it", 2, vcl::VK_TAB, vcl::ssShift, 0, 1},
      {"Right over it", 0, vcl::VK_RIGHT, 0, 2, 1},
      {"Left over it", 2, vcl::VK_LEFT, 0, 0, 1},
      {"Right onto the read-only column", 2, vcl::VK_RIGHT, 0, 3, 1},
      {"Tab past the read-only column", 2, vcl::VK_TAB, 0, 0, 2},
  };
  for (const auto& c : cases) {
    FData.First();
    FGrid->SetSelectedIndex(c.From);
    Pump();
    ASSERT_EQ(FGrid->SelectedIndex(), c.From) << c.Name;
    Key(c.Key, c.Shift);
    EXPECT_EQ(FGrid->SelectedIndex(), c.To) << c.Name;
    EXPECT_EQ(N(), c.N) << c.Name;
  }
}

TEST_F(DBGridTest, ShiftTabOnTheFirstColumnGoesToThePreviousRecordsLastColumn) {
  Fill(5);
  Attach();
  FData.MoveBy(2);
  FGrid->SetSelectedIndex(0);
  Key(vcl::VK_TAB, vcl::ssShift);
  EXPECT_EQ(N(), 2);
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
  FData.First();
  FGrid->SetSelectedIndex(0);
  Key(vcl::VK_TAB, vcl::ssShift);
  EXPECT_EQ(N(), 1) << "on the first record: its own last column";
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
  Key(vcl::VK_TAB);
  Key(vcl::VK_TAB);
  EXPECT_EQ(N(), 2) << "Tab past the last column: the next record";
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
}

TEST_F(DBGridTest, VerticalBarFollowsTheRecordNumber) {
  Fill(10);
  FGrid->SetBounds(0, 0, 300, 4 * FGrid->DefaultRowHeight() + 40);
  Attach();
  const Integer page = FGrid->VisibleRowCount();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nMax, 10 + page - 1);
  EXPECT_EQ(si.nPage, static_cast<vcl::Cardinal>(page));
  FData.MoveBy(5);
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nPos, 6);
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  EXPECT_EQ(N(), 10);
  FGrid->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBPOSITION | (4 << 16), 0);
  EXPECT_EQ(N(), 4);
}

// The thumb dropped by the mouse on a dataset of more records than the scroll message's 16 bits
// count goes to the record under it, not back to the first one.
TEST_F(DBGridTest, TheThumbDroppedBeyondRecord32767GoesToTheRecordUnderIt) {
  Fill(40000);
  Attach();
  ASSERT_TRUE(mvtest::DragVerticalThumb(FWs, FGrid->Handle(), 0.9));
  Pump();
  EXPECT_GT(FData.RecNo(), 32767);
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nPos, FData.RecNo()) << "the thumb stays where it was dropped";
}

TEST_F(DBGridTest, TheVerticalBarShowsOnlyWhenTheRecordsOverflowTheRows) {
  FGrid->SetBounds(0, 0, 300, 4 * FGrid->DefaultRowHeight() + 40);
  Attach();
  const Integer page = FGrid->VisibleRowCount();
  for (const Integer records : {page - 1, page + 6}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    FData.EmptyTable();
    Fill(records);
    Pump();
    EXPECT_EQ(FGrid->ClientWidth() < FGrid->Width(), records > page);
  }
}

TEST_F(DBGridTest, ANonSequencedDatasetGetsAThreePositionBar) {
  Fill(10);
  FData.SetFiltered(true);  // a filtered table does not know record numbers
  Attach();
  vcl::TScrollInfo si;
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 4);
  EXPECT_EQ(si.nPos, 0) << "at the beginning";
  FData.MoveBy(3);
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nPos, 2);
  FData.Last();
  vcl::GetScrollInfo(FGrid->Handle(), vcl::SB_VERT, si);
  EXPECT_EQ(si.nPos, 4);
}

TEST_F(DBGridTest, ScrollingByOneRecordMovesTheRowsByOneRowAndTheWheelMovesTheDataset) {
  Fill(30);
  Attach();
  const Integer visible = FGrid->VisibleRowCount();
  FData.MoveBy(visible - 1);  // the last visible row
  Pump();
  FWs.ClearPaintLog();
  FData.Next();  // the window scrolls by one record
  Pump();
  EXPECT_EQ(FGrid->DataLink()->ActiveRecord(), visible - 1);
  EXPECT_EQ(FGrid->Row(), visible);
  FWs.Wheel(FGrid->Handle(), {50, 50}, -2);
  Pump();
  EXPECT_EQ(N(), visible + 1 + 2);
  struct TWheel : vcl::TObject {
    void Handle(vcl::TObject*, vcl::TShiftState, Integer, vcl::TPoint, bool& AHandled) { AHandled = true; }
  } wheel;
  FGrid->OnMouseWheel = {&wheel, &TWheel::Handle};
  FWs.Wheel(FGrid->Handle(), {50, 50}, -1);
  Pump();
  EXPECT_EQ(N(), visible + 1 + 2) << "a handler that takes the wheel keeps the dataset";
  FGrid->OnMouseWheel = {};
}

// A finger dragged up over the data grid scrolls its records a row at a time, as the scroll bar's
// arrow does: two rows' height brings two more records into view.
TEST_F(DBGridTest, APanScrollsTheRecordsByWholeRows) {
  Fill(20);
  Attach();
  const Integer h = FGrid->RowHeights(1), shown = FGrid->VisibleRowCount();
  ASSERT_LT(shown + 2, 20);
  FWs.Pan(FGrid->Handle(), {50, 150}, {{50, 150 - 2 * h - 3}});
  Pump();
  EXPECT_EQ(N(), shown + 2);
  EXPECT_EQ(FGrid->Row() - 1, FGrid->DataLink()->ActiveRecord());
}

TEST_F(DBGridTest, AWheelHandlerThatLeavesTheNotchLetsTheRecordMove) {
  Fill(10);
  Attach();
  struct TWheel : vcl::TObject {
    bool Take = false;
    int Heard = 0;
    void Any(vcl::TObject*, vcl::TShiftState, Integer, vcl::TPoint, bool& AHandled) {
      ++Heard;
      AHandled = Take;
    }
    void Notch(vcl::TObject*, vcl::TShiftState, vcl::TPoint, bool& AHandled) {
      ++Heard;
      AHandled = Take;
    }
  } wheel;
  FGrid->OnMouseWheel = {&wheel, &TWheel::Any};
  FWs.Wheel(FGrid->Handle(), {50, 50}, -1);
  Pump();
  EXPECT_EQ(N(), 2) << "OnMouseWheel heard it and left it";
  FGrid->OnMouseWheel = {};
  FGrid->OnMouseWheelDown = {&wheel, &TWheel::Notch};
  FGrid->OnMouseWheelUp = {&wheel, &TWheel::Notch};
  FWs.Wheel(FGrid->Handle(), {50, 50}, -2);
  FWs.Wheel(FGrid->Handle(), {50, 50}, 1);
  Pump();
  EXPECT_EQ(N(), 3);
  EXPECT_EQ(wheel.Heard, 4);
  wheel.Take = true;
  FWs.Wheel(FGrid->Handle(), {50, 50}, -1);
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
  const Integer visible = FGrid->VisibleRowCount();
  ASSERT_GT(visible, 2);
  TStepGrid::Step(*FGrid, TStepGrid::Down);
  EXPECT_EQ(N(), visible + 1) << "the record below the last row shown";
  TStepGrid::Step(*FGrid, TStepGrid::Up);
  EXPECT_EQ(N(), 1) << "the record above the first row shown";
  TStepGrid::Step(*FGrid, TStepGrid::Up);
  EXPECT_EQ(N(), 1);
}

TEST_F(DBGridTest, ScalingScalesTheIndicatorTheGivenWidthsAndFontsAndKeepsTheFieldsWidths) {
  Fill(3);
  Attach();
  FGrid->SetParentFont(false);
  const Integer nameWidth = FGrid->ColWidths(2);
  const Integer fontHeight = FGrid->Font()->Height();
  const Integer titleHeight = FGrid->TitleFont()->Height();
  const Integer displayWidths[] = {FData.Fields(0).DisplayWidth(), FData.Fields(1).DisplayWidth()};
  FGrid->ChangeScale(2, 1);
  EXPECT_EQ(FGrid->ColWidths(0), 34) << "the indicator";
  EXPECT_EQ(FGrid->Width(), 600);
  EXPECT_EQ(FGrid->Font()->Height(), 2 * fontHeight);
  EXPECT_EQ(FGrid->TitleFont()->Height(), 2 * titleHeight);
  EXPECT_FALSE(FGrid->ParentFont());
  EXPECT_EQ(FData.Fields(0).DisplayWidth(), displayWidths[0]) << "default columns leave their fields' widths";
  EXPECT_EQ(FData.Fields(1).DisplayWidth(), displayWidths[1]);
  EXPECT_GT(FGrid->ColWidths(2), nameWidth) << "and widen with their font";

  FGrid->Columns()->SetState(csCustomized);
  TColumn* n = FGrid->Columns()->Items(0);
  n->SetWidth(50);
  n->Font()->SetHeight(20);
  n->Title()->Font()->SetHeight(10);
  FGrid->ChangeScale(2, 1);
  EXPECT_EQ(n->Width(), 100);
  EXPECT_EQ(FGrid->ColWidths(1), 100);
  EXPECT_EQ(n->Font()->Height(), 40);
  EXPECT_EQ(n->Title()->Font()->Height(), 20);
  EXPECT_EQ(FGrid->ColWidths(0), 68);
}

TEST_F(DBGridTest, AThumbDropWithoutRecordNumbersMovesAPageTowardsItAtMostOncePerThrottle) {
  Fill(40);
  FData.SetFiltered(true);  // no record numbers: the bar has the positions 0, 2 (between) and 4
  Attach();
  const Integer page = FGrid->VisibleRowCount();
  ASSERT_GT(page, 1);
  auto drop = [&](Integer APos) {
    FGrid->Perform(vcl::WM_VSCROLL, static_cast<vcl::WPARAM>((APos << 16) | vcl::SB_THUMBPOSITION), 0);
    Pump();
  };
  auto goTo = [&](Integer AN) {  // First and Last leave the dataset at its beginning and end
    FData.First();
    if (AN == 40) FData.Last();
    else FData.MoveBy(AN - 1);
    Pump();
    FWs.Advance(2 * vcl::DoubleClickTime);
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
  FWs.Advance(2 * vcl::DoubleClickTime - 1);
  drop(3);
  EXPECT_EQ(N(), 20 + page) << "the second drop came too soon";
  FWs.Advance(1);
  drop(3);
  EXPECT_EQ(N(), 20 + 2 * page);
  // A move that fails still counts for the throttle.
  struct TRefuse : vcl::TObject {
    void Scroll(vcl::TDataSet*) { throw vcl::Exception(u"no move"); }
  } refuse;
  goTo(20);
  FData.BeforeScroll = vcl::TDataSetNotifyEvent(&refuse, &TRefuse::Scroll);
  EXPECT_THROW(drop(3), vcl::Exception);
  FData.BeforeScroll = {};
  drop(3);
  EXPECT_EQ(N(), 20) << "the drop after the failed one came too soon";
}

TEST_F(DBGridTest, ShiftDownSelectsARangeAndShiftUpShrinksIt) {
  Fill(12);
  FGrid->SetOptions(FGrid->Options() | dgMultiSelect);
  Attach();
  FData.MoveBy(4);  // record 5
  for (int i = 0; i < 3; ++i) Key(vcl::VK_DOWN, vcl::ssShift);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 4);
  EXPECT_EQ(N(), 8);
  Key(vcl::VK_UP, vcl::ssShift);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 3);
  EXPECT_EQ(N(), 7);
  Key(vcl::VK_DOWN);  // a move without Shift ends the selection
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
  FGrid->SetOptions(FGrid->Options() | dgConfirmDelete);
  Key(vcl::VK_DOWN, vcl::ssShift);
  Key(vcl::VK_DOWN, vcl::ssShift);
  ASSERT_EQ(FGrid->SelectedRows()->Count(), 3);
  Key(vcl::VK_DELETE, vcl::ssCtrl);
  EXPECT_EQ(FData.RecordCount(), 9);
  EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
  FGrid->SetOptions(FGrid->Options() & ~dgMultiSelect);
}

/// A data grid that notes the questions it is asked before deleting.
class TAskingGrid : public TQVclDBGrid {
 public:
  using TQVclDBGrid::TQVclDBGrid;
  std::vector<std::string> Questions;
  bool Answer = true;

 protected:
  bool ConfirmDelete(vcl::StringView AQuestion) override {
    Questions.push_back(U8(String(AQuestion)));
    return Answer;
  }
};

TEST_F(DBGridTest, CtrlDeleteAsksAndDeletesTheSelectedRecordsNotTheCurrentOne) {
  Fill(10);
  auto* grid = new TAskingGrid(FOrm);
  grid->SetBounds(0, 0, 300, 200);
  grid->SetParent(FOrm);
  grid->SetOptions(grid->Options() | dgMultiSelect | dgConfirmDelete);
  grid->SetDataSource(&FSource);
  grid->SetFocus();
  Pump();
  auto numbers = [&] {
    std::string all;
    for (FData.First(); !FData.Eof(); FData.Next()) all += std::to_string(N()) + " ";
    return all;
  };
  FData.SetRecNo(3);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  FData.SetRecNo(5);  // the current record is not the selected one
  grid->Answer = false;
  Key(vcl::VK_DELETE, vcl::ssCtrl);
  EXPECT_EQ(FData.RecordCount(), 10) << "a refused question deletes nothing";
  grid->Answer = true;
  Key(vcl::VK_DELETE, vcl::ssCtrl);
  EXPECT_EQ(grid->Questions, (std::vector<std::string>{"Delete record?", "Delete record?"}));
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(numbers(), "1 2 4 5 6 7 8 9 10 ");
  FData.SetRecNo(2);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  FData.SetRecNo(7);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  FData.SetRecNo(1);
  grid->Questions.clear();
  Key(vcl::VK_DELETE, vcl::ssCtrl);
  EXPECT_EQ(grid->Questions, (std::vector<std::string>{"Delete all selected records?"}));
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(numbers(), "1 4 5 6 7 9 10 ");
}

TEST_F(DBGridTest, EditingWritesTheTextToTheField) {
  Fill(3);
  Attach();
  FGrid->SetSelectedIndex(1);
  FWs.TypeText(u"renamed\r");
  Pump();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"renamed");
  Key(vcl::VK_DOWN);
  EXPECT_EQ(FData.State(), vcl::dsBrowse) << "leaving the record posts it";
  FData.First();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"renamed");
  FGrid->SetReadOnly(true);
  FWs.TypeText(u"x");
  Pump();
  EXPECT_EQ(FData.State(), vcl::dsBrowse) << "a read-only grid does not edit";
}

TEST_F(DBGridTest, TextTypedIntoACellGoesToItsOwnFieldWhenTheCursorLeavesIt) {
  Fill(3);
  Attach();
  struct TCase {
    const char* Name;
    std::function<void()> Leave;
  };
  const TCase cases[] = {
      {"tab", [&] { FWs.PressKey(vcl::VK_TAB); }},
      {"click on the next cell",
       [&] {
         const vcl::TRect r = FGrid->CellRect(2, 1);
         FWs.Click(FGrid->Handle(), {r.Left + 5, r.Top + 3});
       }},
      // Tab and the wheel in one go: the record is posted before the editor is filled again.
      {"tab and the wheel",
       [&] {
         FWs.PressKey(vcl::VK_TAB);
         FWs.Wheel(FGrid->Handle(), {40, 40}, -1);
       }},
  };
  for (const TCase& c : cases) {
    FData.First();
    FGrid->SetSelectedIndex(0);
    FWs.TypeText(u"42");
    Pump();
    c.Leave();
    Pump();
    EXPECT_EQ(FGrid->SelectedIndex(), 1) << c.Name;
    Key(vcl::VK_UP);
    FData.First();
    EXPECT_EQ(FData.State(), vcl::dsBrowse) << c.Name;
    EXPECT_EQ(N(), 42) << c.Name;
    EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"name 1")
        << c.Name << ": the typed text stays out of the next field";
    FData.Edit();
    FData.FieldByName(u"N").SetAsInteger(1);
    FData.FieldByName(u"Name").SetAsString(u"name 1");
    FData.Post();
  }
  // A text of the field's characters that the field still refuses keeps the cursor in its cell.
  FGrid->SetSelectedIndex(0);
  FWs.TypeText(u"5-");
  Pump();
  Key(vcl::VK_TAB);
  EXPECT_EQ(FGrid->SelectedIndex(), 0);
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"5-");
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"name 1");
}

// Text typed into a cell goes into the field of that cell however the user moves on from it: Tab to
// the next column, Shift+Tab back, a click into the other column of the row, or Tab past the last
// column into the next record. The other field of the record keeps its value.
TEST_F(DBGridTest, TypedTextGoesIntoItsOwnCellsFieldWhenTheUserMovesToAnotherColumn) {
  enum TWay { wTab, wShiftTab, wClick, wTabToNextRecord };
  struct TCase {
    const char* What;
    TWay Way;
    Integer FromColumn;
    const char16_t* Typed;
  };
  static const TCase cases[] = {
      {"Tab", wTab, 0, u"77"},
      {"Shift+Tab", wShiftTab, 1, u"typed back"},
      {"click on the next cell", wClick, 0, u"55"},
      {"Tab past the last column", wTabToNextRecord, 1, u"typed last"},
  };
  Fill(6);
  Attach();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.What);
    const Integer record = static_cast<Integer>(i) + 1;
    FData.First();
    FData.MoveBy(record - 1);
    FGrid->SetSelectedIndex(c.FromColumn);
    Pump();
    FWs.TypeText(c.Typed);
    Pump();
    switch (c.Way) {
      case wTab:
      case wTabToNextRecord: Key(vcl::VK_TAB); break;
      case wShiftTab: Key(vcl::VK_TAB, vcl::ssShift); break;
      case wClick: {
        const vcl::TRect r = FGrid->CellRect(2, FGrid->Row());
        FWs.Click(FGrid->Handle(), {r.Left + 5, r.Top + 3});
        Pump();
        break;
      }
    }
    EXPECT_EQ(FGrid->SelectedIndex(), 1 - c.FromColumn) << "the user is in the other column";
    Key(vcl::VK_DOWN);  // leaves the record, which posts it
    ASSERT_EQ(FData.State(), vcl::dsBrowse);
    FData.First();
    FData.MoveBy(record - 1);
    const String mine = FData.Fields(c.FromColumn).AsString();
    const String other = FData.Fields(1 - c.FromColumn).AsString();
    EXPECT_EQ(U8(mine), U8(c.Typed));
    const String unchanged = c.FromColumn == 0 ? u"name " + vcl::IntToStr(record) : vcl::IntToStr(record);
    EXPECT_EQ(U8(other), U8(unchanged)) << "the other field keeps its value";
  }
  EXPECT_EQ(FData.RecordCount(), 6);
}

// The columns change under the editor while it holds typed text: code moves, takes away or
// re-points the column typed into, or loads other columns. The current cell then shows another
// field; the typed text still belongs to the field it was typed for and goes there as the user
// leaves the record, never into the field the column now shows.
TEST_F(DBGridTest, TypedTextGoesIntoItsOwnFieldWhenTheColumnsChangeUnderTheEditor) {
  TThreeCities rows;
  cmpl::TRxMemoryData& data = rows.Data;
  struct TCase {
    const char* What;
    std::function<void(TDBGridColumns&)> Change;
    vcl::Word Leave;
  };
  const TCase cases[] = {
      {"the column moved before another", [](TDBGridColumns& AC) { AC.Items(2)->SetIndex(1); }, vcl::VK_DOWN},
      {"another column moved after it", [](TDBGridColumns& AC) { AC.Items(1)->SetIndex(2); }, vcl::VK_DOWN},
      {"the column taken away", [](TDBGridColumns& AC) { AC.Delete(2); }, vcl::VK_DOWN},
      {"the column given another field", [](TDBGridColumns& AC) { AC.Items(2)->SetFieldName(u"Name"); }, vcl::VK_DOWN},
      {"other columns loaded, then Tab",
       [&](TDBGridColumns& AC) { rows.LoadReordered(AC); },
       vcl::VK_TAB},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TypeIntoCityThenChangeColumns(rows, c.Change);
    Key(c.Leave);
    if (data.State() != vcl::dsBrowse) Key(vcl::VK_DOWN);
    ASSERT_EQ(data.State(), vcl::dsBrowse);
    data.First();
    EXPECT_EQ(U8(data.FieldByName(u"City").AsString()), "typed");
    EXPECT_EQ(U8(data.FieldByName(u"Name").AsString()), "name") << "the field the column shows now keeps its value";
    data.Edit();
    data.FieldByName(u"City").SetAsString(u"city");
    data.Post();
  }
  FGrid->SetDataSource(nullptr);
}

// Code changes the columns while the user types into a cell: the typed text goes into the field it
// was typed for at once, and the editor shows the text of the field the cell shows now (what the
// user types next goes there). A change that leaves the cell its field keeps the typed text; one
// that takes the cell's column away moves the cell, which closes the editor as any move does.
TEST_F(DBGridTest, TheEditorShowsTheFieldOfItsCellOnceTheColumnsChangeUnderIt) {
  TThreeCities rows;
  cmpl::TRxMemoryData& data = rows.Data;
  struct TCase {
    const char* What;
    std::function<void(TDBGridColumns&)> Change;
    const char* Shown;  // the field the cell shows after the change
    bool Closes = false;
  };
  const TCase cases[] = {
      {"the column moved before another", [](TDBGridColumns& AC) { AC.Items(2)->SetIndex(1); }, "Name"},
      {"another column moved after it", [](TDBGridColumns& AC) { AC.Items(1)->SetIndex(2); }, "Name"},
      {"the column taken away", [](TDBGridColumns& AC) { AC.Delete(2); }, "Name", true},
      {"the column given another field", [](TDBGridColumns& AC) { AC.Items(2)->SetFieldName(u"Name"); }, "Name"},
      {"other columns loaded",
       [&](TDBGridColumns& AC) { rows.LoadReordered(AC); },
       "N"},
      {"another column widened", [](TDBGridColumns& AC) { AC.Items(0)->SetWidth(90); }, "City"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TypeIntoCityThenChangeColumns(rows, c.Change);
    ASSERT_NE(FGrid->SelectedField(), nullptr);
    ASSERT_EQ(U8(FGrid->SelectedField()->FieldName()), c.Shown);
    const bool same = std::string(c.Shown) == "City";
    ASSERT_NE(FGrid->InplaceEditor(), nullptr);
    ASSERT_EQ(FGrid->InplaceEditor()->EditorVisible(), !c.Closes);
    if (!c.Closes)
      EXPECT_EQ(U8(FGrid->InplaceEditor()->Text()), same ? "typed" : U8(FGrid->SelectedField()->Text()))
          << "the editor shows the field of its cell";
    EXPECT_EQ(U8(data.FieldByName(u"City").AsString()), same ? "city" : "typed") << "the typed text is in its field";
    FWs.TypeText(u"7");
    Pump();
    Key(vcl::VK_DOWN);
    ASSERT_EQ(data.State(), vcl::dsBrowse);
    data.First();
    EXPECT_EQ(U8(data.FieldByName(u"City").AsString()), same ? "typed7" : "typed");
    if (!same) EXPECT_EQ(U8(data.FieldByName(vcl::Utf8ToString(c.Shown)).AsString()), "7") << "typed next into the shown field";
    data.Edit();
    data.FieldByName(u"N").SetAsInteger(1);
    data.FieldByName(u"Name").SetAsString(u"name");
    data.FieldByName(u"City").SetAsString(u"city");
    data.Post();
  }
  FGrid->SetDataSource(nullptr);
}

// Insert adds a record only in a grid that edits: with dgEditing, not read-only, over a dataset
// that can change.
// The user scrolled the current cell out of view and then starts to edit it (typing, F2): the
// grid brings the cell back, so the editor and what is typed into it are seen before they are stored.
TEST_F(DBGridTest, EditingACellScrolledOutOfViewBringsItBackFirst) {
  Fill(3);
  Attach();
  FGrid->Columns()->Items(1)->SetWidth(600);
  struct TCase {
    const char* Name;
    std::function<void()> Start;
  };
  const TCase cases[] = {
      {"typing", [&] { FWs.TypeText(u"7"); }},
      {"F2", [&] { FWs.PressKey(vcl::VK_F2); }},
  };
  for (const TCase& c : cases) {
    FGrid->SetSelectedIndex(0);
    FGrid->Perform(vcl::WM_HSCROLL, vcl::SB_LINEDOWN, 0);
    Pump();
    ASSERT_GT(FGrid->LeftCol(), 1) << c.Name << ": the N column is scrolled out of view";
    c.Start();
    Pump();
    EXPECT_EQ(FGrid->LeftCol(), 1) << c.Name;
    ASSERT_NE(FGrid->InplaceEditor(), nullptr) << c.Name;
    EXPECT_TRUE(FGrid->InplaceEditor()->Visible()) << c.Name;
    Key(vcl::VK_ESCAPE);
    Key(vcl::VK_ESCAPE);
  }
}

// The user edits a cell on a low row, hides the form and makes it smaller: the rows the grid shows
// change while it is hidden. Shown again, the editor stands over the current cell, or is hidden.
TEST_F(DBGridTest, AnEditorOnAFormResizedWhileHiddenComesBackOverTheCurrentCell) {
  Fill(30);
  FGrid->SetAlign(vcl::alClient);
  Attach();
  FGrid->SetSelectedIndex(1);
  for (int i = 0; i < 7; ++i) Key(vcl::VK_DOWN);
  FWs.TypeText(u"21");
  Pump();
  ASSERT_TRUE(FGrid->InplaceEditor() && FGrid->InplaceEditor()->Visible());
  FOrm->Hide();
  Pump();
  FWs.ResizeByUser(FOrm->Handle(), {FOrm->Width(), 120});
  Pump();
  FOrm->Show();
  Pump();
  TQVclInplaceEdit* editor = FGrid->InplaceEditor();
  if (editor && editor->EditorVisible()) {
    const vcl::TRect cell = FGrid->CellRect(FGrid->Col(), FGrid->Row());
    EXPECT_EQ(editor->Top(), cell.Top);
    EXPECT_EQ(editor->Left(), cell.Left);
  }
}

TEST_F(DBGridTest, InsertAddsARecordOnlyInAGridThatEdits) {
  struct TCase {
    const char* What;
    bool Editing;
    bool ReadOnly;
    bool Inserts;
  };
  static const TCase cases[] = {
      {"editing grid", true, false, true},
      {"grid without dgEditing", false, false, false},
      {"read-only grid", true, true, false},
  };
  Fill(3);
  Attach();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FGrid->SetOptions(c.Editing ? FGrid->Options() | dgEditing : FGrid->Options() & ~dgEditing);
    FGrid->SetReadOnly(c.ReadOnly);
    FGrid->SetFocus();
    Pump();
    Key(vcl::VK_INSERT);
    EXPECT_EQ(FData.State() == vcl::dsInsert, c.Inserts);
    if (FData.State() == vcl::dsInsert) FData.Cancel();
    EXPECT_EQ(FData.RecordCount(), 3);
  }
}

// The cell editor takes only the characters the cell's field takes: a letter typed into a number
// beeps and is dropped, so the field gets the value typed around it.
TEST_F(DBGridTest, TheCellEditorDropsCharactersTheFieldRefuses) {
  struct TCase {
    const char* What;
    vcl::TFieldType Type;
    const char16_t* Typed;
    const char* Stored;
  };
  static const TCase cases[] = {
      {"smallint", vcl::ftSmallint, u"1x2", "12"},       {"integer", vcl::ftInteger, u"4a5", "45"},
      {"largeint", vcl::ftLargeint, u"7b8", "78"},       {"float", vcl::ftFloat, u"1q,5", "1,5"},
      {"currency", vcl::ftCurrency, u"2w,25", "2,25"},   {"bcd", vcl::ftBCD, u"3x,75", "3,75"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(U8(TypedIntoCell(c.Type, 0, c.Typed)), c.Stored);
  }
}

// A text cell of size N takes N characters of any kind as they are typed, and its field keeps them
// all; what goes beyond is refused while typing, a character outside the basic plane whole or not at
// all.
TEST_F(DBGridTest, ATextCellKeepsAsManyCharactersAsItsSize) {
  struct TCase {
    const char* What;
    const char16_t* Typed;
    const char16_t* Stored;
  };
  static const TCase cases[] = {
      {"Czech letters at the size", u"žluťoučký kůň úpěl ó", u"žluťoučký kůň úpěl ó"},
      {"Czech letters beyond the size", u"žluťoučký kůň úpěl ód", u"žluťoučký kůň úpěl ó"},
      {"a four-byte character at the end", u"žluťoučký kůň úpěl\U0001F600", u"žluťoučký kůň úpěl\U0001F600"},
      {"a four-byte character beyond the size", u"žluťoučký kůň úpěl \U0001F600", u"žluťoučký kůň úpěl "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(TypedIntoCell(vcl::ftString, 20, c.Typed), c.Stored);
  }
}

// A record inserted amid the data and left untouched is cancelled when the user leaves it by Down,
// by Tab past the last column or by Up; the cursor stays by the record it was inserted before
// (Up then moves on to the one above).
TEST_F(DBGridTest, LeavingAnUntouchedRecordInsertedAmidTheDataCancelsIt) {
  struct TCase {
    const char* What;
    vcl::Word Key;
    vcl::TShiftState Shift;
    Integer Column;  // where the user stands in the new record
    Integer N;       // the current record afterwards
  };
  static const TCase cases[] = {
      {"Down", vcl::VK_DOWN, 0, 0, 3},
      {"Tab on the last column", vcl::VK_TAB, 0, 1, 3},
      {"Up", vcl::VK_UP, 0, 0, 2},
  };
  Fill(5);
  Attach();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FData.First();
    FData.MoveBy(2);
    FGrid->SetSelectedIndex(c.Column);
    Pump();
    Key(vcl::VK_INSERT);
    ASSERT_EQ(FData.State(), vcl::dsInsert);
    ASSERT_FALSE(FData.Eof());
    Key(c.Key, c.Shift);
    EXPECT_EQ(FData.State(), vcl::dsBrowse);
    EXPECT_EQ(FData.RecordCount(), 5) << "no empty record was posted";
    EXPECT_EQ(N(), c.N);
  }
}

// A click on another record while an untouched new record is open cancels the new record and lands
// on the record clicked, above or below it, whether the new record was inserted or appended.
TEST_F(DBGridTest, AClickFromAnUntouchedNewRecordLandsOnTheRecordClicked) {
  struct TCase {
    const char* What;
    bool Append;
    Integer Row;  // the grid row clicked
    Integer N;    // the record shown there
  };
  // Inserted before record 3, the rows show 1 2 (new) 3 4 5; appended, 1 2 3 4 5 (new).
  static const TCase cases[] = {
      {"inserted, the row below", false, 4, 3}, {"inserted, further below", false, 6, 5},
      {"inserted, above", false, 1, 1},         {"appended, the row above", true, 5, 5},
      {"appended, further above", true, 2, 2},
  };
  Fill(5);
  Attach();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Append) {
      FData.Last();
      Key(vcl::VK_DOWN);
    } else {
      FData.First();
      FData.MoveBy(2);
      Key(vcl::VK_INSERT);
    }
    ASSERT_EQ(FData.State(), vcl::dsInsert);
    const vcl::TRect r = FGrid->CellRect(1, c.Row);
    FWs.Click(FGrid->Handle(), {r.Left + 5, r.Top + 3});
    Pump();
    EXPECT_EQ(FData.State(), vcl::dsBrowse);
    EXPECT_EQ(N(), c.N);
    EXPECT_EQ(FData.RecordCount(), 5);
  }
}

// Leaving the grid for another control with a text the cell's field refuses brings the focus back
// to the grid, the text still in its cell and the field unchanged; a text the field takes then
// goes in when the user leaves.
TEST_F(DBGridTest, LeavingTheGridWithATextItsFieldRefusesKeepsTheUserInTheGrid) {
  Fill(3);
  auto* other = new vcl::TEdit(FOrm);
  other->SetParent(FOrm);
  other->SetBounds(310, 10, 100, 21);
  Attach();
  FGrid->SetSelectedIndex(0);
  FWs.TypeText(u"5-");
  Pump();
  FWs.Click(other->Handle(), {5, 5});
  Pump();
  ASSERT_NE(FGrid->InplaceEditor(), nullptr);
  const vcl::HWND focus = vcl::GetFocus();
  EXPECT_TRUE(focus == FGrid->Handle() || focus == FGrid->InplaceEditor()->Handle())
      << "the focus is back in the grid";
  EXPECT_EQ(FGrid->InplaceEditor()->Text(), u"5-");
  EXPECT_EQ(N(), 1);
  FWs.TypeText(u"\b\b7");
  Pump();
  ASSERT_EQ(FGrid->InplaceEditor()->Text(), u"7");
  FWs.Click(other->Handle(), {60, 5});  // away from the first click, which makes no double click
  Pump();
  EXPECT_EQ(vcl::GetFocus(), other->Handle());
  EXPECT_EQ(N(), 7);
}

// With Ctrl the keys go to the edges of what the grid shows: Up and PgUp to the first row shown,
// Down and PgDn to the last, Left and Right to the first and last column; a selection ends.
TEST_F(DBGridTest, CtrlWithTheArrowsGoesToTheEdgesOfWhatTheGridShows) {
  Fill(30);
  Attach();
  FGrid->SetOptions(FGrid->Options() | dgMultiSelect);
  const Integer shown = FGrid->DataLink()->RecordCount();
  ASSERT_GT(shown, 4);
  ASSERT_LT(shown, 30);
  struct TCase {
    const char* What;
    vcl::Word Key;
    Integer N;       // the record afterwards
    Integer Column;  // the column afterwards
  };
  const TCase cases[] = {
      {"Ctrl+Down", vcl::VK_DOWN, shown, 0}, {"Ctrl+Up", vcl::VK_UP, 1, 0},
      {"Ctrl+PgDn", vcl::VK_NEXT, shown, 0}, {"Ctrl+PgUp", vcl::VK_PRIOR, 1, 0},
      {"Ctrl+Right", vcl::VK_RIGHT, 3, 1},   {"Ctrl+Left", vcl::VK_LEFT, 3, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FData.First();
    FData.MoveBy(1);
    Key(vcl::VK_DOWN, vcl::ssShift);  // selects records 2 and 3
    ASSERT_EQ(N(), 3);
    Key(c.Key, vcl::ssCtrl);
    EXPECT_EQ(N(), c.N);
    EXPECT_EQ(FGrid->SelectedIndex(), c.Column);
    EXPECT_EQ(FGrid->Row() - 1, FGrid->DataLink()->ActiveRecord());
    if (c.Key != vcl::VK_LEFT && c.Key != vcl::VK_RIGHT) {
      EXPECT_EQ(FGrid->SelectedRows()->Count(), 0);
    }
  }
}

TEST_F(DBGridTest, TypedTextSurvivesCodeChangingAnotherFieldOfTheRecord) {
  Fill(3);
  Attach();
  FGrid->SetSelectedIndex(1);
  FWs.TypeText(u"typed");
  Pump();
  ASSERT_EQ(FData.State(), vcl::dsEdit);
  FData.FieldByName(u"N").SetAsInteger(99);  // code, while the editor holds the typed text
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"typed") << "written before the other change shows";
  FData.FieldByName(u"Name").SetAsString(u"by code");  // the edited field itself: the code wins
  FData.Post();
  FData.First();
  EXPECT_EQ(N(), 99);
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"by code");
}

TEST_F(DBGridTest, AFieldAskingForTheFocusGetsItsColumnAndTheEditor) {
  Fill(3);
  Attach();
  ASSERT_FALSE(FGrid->EditorMode());
  ASSERT_EQ(FGrid->SelectedIndex(), 0);
  FData.FieldByName(u"Name").FocusControl();
  Pump();
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
  EXPECT_TRUE(FGrid->EditorMode());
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
  EXPECT_TRUE(FGrid->ExecuteAction(&action));
  EXPECT_TRUE(FGrid->UpdateAction(&action));
  EXPECT_EQ(action.Executed, &FSource);
  EXPECT_EQ(action.Updated, &FSource);
  vcl::TBasicAction other;  // takes no target: neither link nor grid handles it
  EXPECT_FALSE(FGrid->ExecuteAction(&other));
}

TEST_F(DBGridTest, ATitleFontChangeReLaysTheTitles) {
  Fill(3);
  Attach();
  ASSERT_TRUE(FGrid->ParentFont());
  const Integer first = FGrid->RowHeights(0);
  FOrm->Font()->SetSize(FOrm->Font()->Size() * 2);  // the parent's font: titles follow as well
  EXPECT_EQ(FGrid->TitleFont()->Size(), FOrm->Font()->Size());
  EXPECT_GT(FGrid->RowHeights(0), first);
  EXPECT_TRUE(FGrid->ParentFont());
  const Integer before = FGrid->RowHeights(0);
  FGrid->TitleFont()->SetSize(FGrid->TitleFont()->Size() * 3);
  EXPECT_GT(FGrid->RowHeights(0), before);
  EXPECT_FALSE(FGrid->ParentFont()) << "the grid's own title font no longer follows the parent";
}

TEST_F(DBGridTest, ADraggedDefaultColumnKeepsItsPlaceAndItsWidthGoesToTheField) {
  Fill(3);
  Attach();
  ASSERT_EQ(FGrid->Columns()->State(), csDefault);
  FGrid->Columns()->Items(1)->SetIndex(0);
  FGrid->LayoutChanged();
  EXPECT_EQ(FGrid->Columns()->Items(0)->FieldName(), u"Name");
  EXPECT_EQ(FData.Fields(0).FieldName(), u"Name") << "the field moved with its column";
  EXPECT_EQ(FGrid->Fields(0), &FData.FieldByName(u"Name")) << "the first data column shows it";

  vcl::TField& n = FData.FieldByName(u"N");
  FGrid->Canvas()->Font()->Assign(*FGrid->Columns()->Items(1)->Font());
  const Integer digit = FGrid->Canvas()->TextWidth(u"0");
  FGrid->SetColWidths(2, 4 + 12 * digit);  // as the user sizing the column does
  EXPECT_EQ(n.DisplayWidth(), 12);
  FGrid->LayoutChanged();
  EXPECT_EQ(FGrid->ColWidths(2), 4 + 12 * digit);
}

// A column dragged by its title to another column's place stays there, default columns (their
// fields move with them, so the layout from the fields keeps the new order) and customised alike.
TEST_F(DBGridTest, AColumnDraggedByItsTitleStaysWhereItIsDropped) {
  Fill(3);
  Attach();
  for (const TDBGridColumnsState state : {csDefault, csCustomized}) {
    SCOPED_TRACE(state == csDefault ? "default columns" : "customised columns");
    FGrid->Columns()->SetState(state);
    Pump();
    ASSERT_EQ(FGrid->Columns()->Items(0)->FieldName(), u"N");
    struct TSink : vcl::TObject {
      int Moves = 0;
      void Moved(vcl::TObject*, Integer, Integer) { ++Moves; }
    } sink;
    FGrid->OnColumnMoved = {&sink, &TSink::Moved};
    // The title of the second data column (grid column 2) pressed, carried over the first, let go.
    FWs.Wait(1000);  // no double click with the press before
    const vcl::TRect from = FGrid->CellRect(2, 0), to = FGrid->CellRect(1, 0);
    const Integer y = from.Top + (from.Bottom - from.Top) / 2;
    FWs.MouseDown(FGrid->Handle(), {(from.Left + from.Right) / 2, y});
    FWs.MouseMove(FGrid->Handle(), {(from.Left + to.Left) / 2 + 3, y}, vcl::ssLeft);
    FWs.MouseMove(FGrid->Handle(), {to.Left + 3, y}, vcl::ssLeft);
    FWs.MouseUp(FGrid->Handle(), {to.Left + 3, y});
    Pump();
    FGrid->OnColumnMoved = {};
    ASSERT_EQ(sink.Moves, 1) << "one move";
    EXPECT_EQ(FGrid->Columns()->Items(0)->FieldName(), u"Name");
    EXPECT_EQ(FGrid->Columns()->Items(1)->FieldName(), u"N");
    EXPECT_EQ(FGrid->Fields(0), &FData.FieldByName(u"Name")) << "the first data column shows the dragged field";
    FGrid->LayoutChanged();
    EXPECT_EQ(FGrid->Columns()->Items(0)->FieldName(), u"Name") << "a new layout keeps the order";
    // Back again, for the next case.
    FData.FieldByName(u"N").SetIndex(0);
    FGrid->Columns()->SetState(csDefault);
    Pump();
  }
}

// A field's display width, which the host may set to anything, gives its default column a width
// of that many characters as far as an Integer reaches: the widest display width gives the widest
// column (the product used to overflow), which paints and takes the keys.
TEST_F(DBGridTest, TheWidestDisplayWidthGivesTheWidestColumn) {
  Fill(3);
  const Integer narrow = [&] {
    FData.FieldByName(u"Name").SetDisplayWidth(10);
    Attach();
    return FGrid->ColWidths(2);
  }();
  ASSERT_GT(narrow, 10);
  const std::int64_t digit = (narrow - 4) / 10;  // ten digits and the margin
  for (const Integer chars : {100000000, std::numeric_limits<Integer>::max() / 2, std::numeric_limits<Integer>::max()}) {
    SCOPED_TRACE(chars);
    FGrid->SetDataSource(nullptr);
    FData.FieldByName(u"Name").SetDisplayWidth(chars);
    Attach();
    EXPECT_EQ(FGrid->ColWidths(2), std::min<std::int64_t>(chars * digit + 4, std::numeric_limits<Integer>::max()));
    FGrid->Repaint();
    Key(vcl::VK_END);
    EXPECT_EQ(FGrid->SelectedIndex(), 1);
    Key(vcl::VK_HOME);
    EXPECT_EQ(FGrid->SelectedIndex(), 0);
  }
}

// SelectedIndex takes any Integer: an index that names no column leaves the current column as it
// is, up to both ends of the Integer.
TEST_F(DBGridTest, ASelectedIndexOfNoColumnLeavesTheCurrentOne) {
  Fill(3);
  Attach();
  FGrid->SetSelectedIndex(1);
  for (const Integer index : {std::numeric_limits<Integer>::min(), -1, 2, std::numeric_limits<Integer>::max()}) {
    SCOPED_TRACE(index);
    FGrid->SetSelectedIndex(index);
    EXPECT_EQ(FGrid->SelectedIndex(), 1);
  }
}

TEST_F(DBGridTest, AColumnsMenuComesUpOnARightClickAndIsForgottenWhenFreed) {
  Fill(3);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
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
  FGrid->Columns()->Items(1)->SetPopupMenu(menu);
  const vcl::TRect other = FGrid->CellRect(1, 1), mine = FGrid->CellRect(2, 1);
  FWs.Click(FGrid->Handle(), {other.Left + 3, other.Top + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(sink.Shown, 0) << "the first column has no menu";
  FWs.Click(FGrid->Handle(), {mine.Left + 3, mine.Top + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(sink.Shown, 1);
  EXPECT_EQ(sink.For, FGrid);
  EXPECT_EQ(menu->PopupPoint(), FGrid->ClientToScreen({mine.Left + 3, mine.Top + 3}));
  TQVclDBGrid copy(nullptr);  // Assign takes the menu along
  copy.Columns()->Assign(*FGrid->Columns());
  EXPECT_EQ(copy.Columns()->Items(1)->PopupMenu(), menu);
  menu->Free();
  EXPECT_EQ(FGrid->Columns()->Items(1)->PopupMenu(), nullptr);
  FWs.Click(FGrid->Handle(), {mine.Left + 3, mine.Top + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(sink.Shown, 1);
}

TEST_F(DBGridTest, ClickingADataRowMovesTheDatasetAndTitleClickReportsTheColumn) {
  Fill(10);
  Attach();
  struct TSink : vcl::TObject {
    TColumn* Title = nullptr;
    void TitleClicked(TColumn* AC) { Title = AC; }
  } sink;
  FGrid->OnTitleClick = {&sink, &TSink::TitleClicked};
  const vcl::TRect r = FGrid->CellRect(2, 4);
  FWs.Click(FGrid->Handle(), {r.Left + 5, r.Top + 3});
  Pump();
  EXPECT_EQ(N(), 4);
  EXPECT_EQ(FGrid->SelectedIndex(), 1);
  const vcl::TRect t = FGrid->CellRect(1, 0);
  FWs.Click(FGrid->Handle(), {t.Left + 5, t.Top + 3});
  Pump();
  EXPECT_EQ(sink.Title, FGrid->Columns()->Items(0));
}

TEST_F(DBGridTest, CustomisedColumnsFollowTheirFieldsUntilSet) {
  Fill(3);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
  ASSERT_EQ(FGrid->Columns()->Count(), 2);
  TColumn* name = FGrid->Columns()->Items(1);
  EXPECT_TRUE(name->Stored());
  EXPECT_EQ(name->Title()->Caption(), u"Name");
  const Integer followed = name->Width();
  name->SetColor(name->Color());  // the followed value, now fixed
  EXPECT_TRUE(name->AssignedValues() & cvColor);
  name->SetVisible(false);
  EXPECT_EQ(name->Width(), -1);
  EXPECT_EQ(name->RealWidth(), followed);
  EXPECT_EQ(FGrid->ColCount(), 3);
  EXPECT_EQ(FGrid->ColWidths(2), -1) << "an invisible column is hidden";
  auto* bad = FGrid->Columns()->Add();
  bad->SetFieldName(u"NOSUCHFIELD");
  EXPECT_EQ(bad->Field(), nullptr);
  FGrid->Repaint();  // an empty column, the grid keeps working
  FGrid->Columns()->SetState(csDefault);
  EXPECT_EQ(FGrid->Columns()->Count(), 2) << "default columns built again from the fields";
}

TEST_F(DBGridTest, ColumnsStreamIsReadBackByASecondGrid) {
  Fill(3);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
  FGrid->Columns()->Items(0)->Title()->SetCaption(u"Číslo");
  FGrid->Columns()->Items(0)->SetWidth(50);
  FGrid->Columns()->Items(1)->PickList()->Add(u"alpha");
  FGrid->Columns()->Items(1)->SetAlignment(taCenter);
  vcl::TMemoryStream stream;
  FGrid->Columns()->SaveToStream(stream);
  auto* second = new TQVclDBGrid(FOrm);
  second->SetParent(FOrm);
  second->SetDataSource(&FSource);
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
  FGrid->Columns()->LoadFromStream(stream);
  ASSERT_EQ(FGrid->Columns()->Count(), kMany);
  EXPECT_EQ(FGrid->ColCount(), kMany + 1);
  EXPECT_EQ(FGrid->Columns()->Items(kMany - 1)->Field(), &FData.FieldByName(u"N"));
  FGrid->Columns()->SetState(csDefault);
  EXPECT_EQ(FGrid->Columns()->Count(), 2);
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
       [](TColumn& AC, Integer AI) {
         AC.SetFieldName(AI % 2 ? u"N" : u"Name");
         AC.Title()->SetCaption(u"Sloupec " + vcl::Utf8ToString(std::to_string(AI)));
       },
       6},
      {"named", [](TColumn& AC, Integer AI) { AC.SetFieldName(AI % 2 ? u"N" : u"Name"); }, 6},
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
    FGrid->Columns()->LoadFromStream(stream);
    FGrid->Repaint();  // laid out and painted: the columns shown make what they show with
    Pump();
    const size_t after = __sanitizer_get_current_allocated_bytes();
    ASSERT_EQ(FGrid->Columns()->Count(), kColumns);
    const double perByte =
        (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(stream.Size());
    EXPECT_LE(perByte, c.mostPerByte) << stream.Size() << " bytes of stream";
    RecordProperty(c.what, std::to_string(perByte));
    FGrid->Columns()->Clear();
  }
#endif
}

TEST_F(DBGridTest, AStreamOfMoreColumnsThanAnyGridShowsIsRefused) {
  Fill(2);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
  vcl::TMemoryStream stream;
  WriteColumns(stream, TDBGridColumns::MaxStreamedColumns + 1, [](TColumn&, Integer) {});
  try {
    FGrid->Columns()->LoadFromStream(stream);
    ADD_FAILURE() << "read";
  } catch (const vcl::EReadError& e) {
    EXPECT_NE(U8(e.Message()).find("at most 65536 columns"), std::string::npos) << U8(e.Message());
  }
  EXPECT_EQ(FGrid->Columns()->Count(), 2) << "the columns stay as they were";
}

TEST_F(DBGridTest, TheGridsStoredFormIsReadBackByASecondGrid) {
  Fill(5);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
  FGrid->Columns()->Items(1)->Title()->SetCaption(u"Jméno");
  FGrid->Columns()->Items(1)->Title()->Font()->SetStyle(vcl::fsBold);
  FGrid->Columns()->Items(0)->SetWidth(33);
  FGrid->Columns()->Items(0)->SetColor(vcl::clYellow);
  FGrid->Columns()->Items(0)->SetVisible(false);
  FGrid->SetOptions((FGrid->Options() | dgRowSelect) & ~dgIndicator);
  FGrid->SetReadOnly(true);
  vcl::TMemoryStream stream;
  vcl::WriteComponent(stream, *FGrid);

  auto* second = new TQVclDBGrid(FOrm);
  second->SetBounds(0, 0, 300, 200);
  second->SetBorderStyle(vcl::bsNone);
  second->SetParent(FOrm);
  second->SetDataSource(&FSource);
  stream.SetPosition(0);
  vcl::ReadComponent(stream, *second);
  Pump();
  EXPECT_EQ(second->Options(), FGrid->Options());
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
  EXPECT_EQ(second->ColCount(), FGrid->ColCount());
  // Both grids show the same: the same cells painted with the same texts.
  auto paint = [&](TQVclDBGrid* AShown, TQVclDBGrid* AHidden) {
    AHidden->SetVisible(false);
    AShown->SetVisible(true);
    Pump();
    FWs.ClearPaintLog();
    AShown->Repaint();
    return FWs.PaintLog();
  };
  const auto shown = paint(second, FGrid);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(paint(FGrid, second), shown);
}

TEST_F(DBGridTest, DefaultColumnsAreNotStored) {
  Fill(2);
  Attach();
  vcl::TMemoryStream stream;
  vcl::WriteComponent(stream, *FGrid);
  const std::string bytes(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  EXPECT_EQ(bytes.find("Columns"), std::string::npos) << "the columns follow the dataset";
  FGrid->Columns()->SetState(csCustomized);
  stream.Clear();
  vcl::WriteComponent(stream, *FGrid);
  const std::string stored(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  EXPECT_NE(stored.find("Columns"), std::string::npos);
}

TEST_F(DBGridTest, APickListColumnEditsThroughTheDropDownList) {
  Fill(3);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
  FGrid->Columns()->Items(1)->PickList()->Add(u"alpha");
  FGrid->Columns()->Items(1)->PickList()->Add(u"beta");
  FGrid->SetSelectedIndex(1);
  FGrid->SetEditorMode(true);
  Pump();
  auto* e = dynamic_cast<TQVclInplaceEditList*>(FGrid->InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  e->DropDown();
  ASSERT_EQ(e->PickList()->Count(), 2);
  e->PickList()->SetItemIndex(1);
  e->CloseUp(true);
  EXPECT_EQ(e->Text(), u"beta");
  FWs.TypeText(u"\r");
  Pump();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"beta");
  FGrid->Columns()->Items(0)->SetButtonStyle(cbsEllipsis);
  FGrid->SetSelectedIndex(0);
  FGrid->SetEditorMode(true);
  Pump();
  EXPECT_EQ(static_cast<TQVclInplaceEditList*>(FGrid->InplaceEditor())->EditStyle(), esEllipsis);
}

// OnEditButtonClick may close the form for good (a choice that ends the dialog): the click on the
// ellipsis button, the keys and the double click that ran it touch nothing freed afterwards.
TEST_F(DBGridTest, AnEllipsisHandlerThatFreesTheFormLeavesTheFreedEditorUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TObject*) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  Fill(3);
  struct TCase {
    const char* What;
    std::function<void(TQVclInplaceEditList*)> Act;
  };
  const TCase cases[] = {
      {"a click on the button",
       [&](TQVclInplaceEditList* AE) {
         const vcl::TRect b = AE->ButtonRect();
         FWs.Click(AE->Handle(), {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
       }},
      {"Ctrl+Enter", [&](TQVclInplaceEditList*) { FWs.PressKey(vcl::VK_RETURN, vcl::ssCtrl); }},
      {"Alt+Down", [&](TQVclInplaceEditList*) { FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt); }},
      {"a double click on the text",
       [&](TQVclInplaceEditList* AE) {
         FWs.DoubleClick(AE->Handle(), {3, 3});
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    TCloser closer;
    closer.Form = &FOrm;
    FGrid->OnEditButtonClick = {&closer, &TCloser::Run};
    Attach();
    FGrid->Columns()->SetState(csCustomized);
    FGrid->Columns()->Items(1)->SetButtonStyle(cbsEllipsis);
    FGrid->SetSelectedIndex(1);
    FGrid->SetEditorMode(true);
    Pump();
    auto* e = dynamic_cast<TQVclInplaceEditList*>(FGrid->InplaceEditor());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->EditStyle(), esEllipsis);
    c.Act(e);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// OnKeyDown and OnKeyPress may close the form for good (Enter chooses a record and ends the dialog):
// the key touches nothing of the freed grid afterwards, on the grid or in its editor.
TEST_F(DBGridTest, AKeyHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
    void Down(vcl::TObject*, vcl::Word&, vcl::TShiftState) { Close(); }
    void Press(vcl::TObject*, vcl::Char&) { Close(); }
  };
  struct TCase {
    const char* What;
    bool Press;   // OnKeyPress, else OnKeyDown
    bool Editor;  // the editor open
    vcl::Word Key;
    const char16_t* Typed;
  };
  const TCase cases[] = {
      {"Down, OnKeyDown", false, false, vcl::VK_DOWN, nullptr},
      {"Enter, OnKeyDown", false, false, vcl::VK_RETURN, u"\r"},
      {"Enter, OnKeyPress", true, false, vcl::VK_RETURN, u"\r"},
      {"a letter, OnKeyPress", true, false, u'A', u"a"},
      {"Enter in the editor, OnKeyPress", true, true, vcl::VK_RETURN, u"\r"},
  };
  Fill(3);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FGrid->SetOptions(FGrid->Options() | dgEditing);
    Attach();
    if (c.Editor) {
      FGrid->SetEditorMode(true);
      Pump();
    }
    TCloser closer;
    closer.Form = &FOrm;
    if (c.Press)
      FGrid->OnKeyPress = {&closer, &TCloser::Press};
    else
      FGrid->OnKeyDown = {&closer, &TCloser::Down};
    FWs.KeyDown(c.Key);
    if (c.Typed) FWs.TypeText(c.Typed);
    FWs.KeyUp(c.Key);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// The wheel's own handler may close the form for good and leave the notch to the grid: the grid
// moves no record of the freed form.
TEST_F(DBGridTest, AWheelHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void Wheel(vcl::TObject*, vcl::TShiftState, vcl::TPoint, bool&) { Close(); }
  };
  Fill(5);
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down ? "down" : "up");
    if (!FOrm) MakeForm();
    Attach();
    FData.First();
    FData.MoveBy(2);
    TCloser closer(&FOrm);
    (down ? FGrid->OnMouseWheelDown : FGrid->OnMouseWheelUp) = {&closer, &TCloser::Wheel};
    FWs.Wheel(FGrid->Handle(), {3, 25}, down ? -1 : 1);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(N(), 3) << "no record moved";
  }
}

// OnColExit, OnColEnter and OnClick (the current cell moved) may close the form for good: Tab, an
// arrow or a click on another column touches nothing of the freed grid afterwards.
TEST_F(DBGridTest, AColumnHandlerThatFreesTheFormLeavesTheFreedGridUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TObject*) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  enum THandler { hColExit, hColEnter, hClick };
  struct TCase {
    const char* What;
    THandler Handler;
    vcl::Word Key;  // 0: a click on the second column
  };
  const TCase cases[] = {
      {"Tab, OnColExit", hColExit, vcl::VK_TAB},      {"Tab, OnColEnter", hColEnter, vcl::VK_TAB},
      {"Right, OnColExit", hColExit, vcl::VK_RIGHT},  {"Right, OnColEnter", hColEnter, vcl::VK_RIGHT},
      {"a click, OnColExit", hColExit, 0},            {"a click, OnColEnter", hColEnter, 0},
      {"Tab, OnClick", hClick, vcl::VK_TAB},          {"Right, OnClick", hClick, vcl::VK_RIGHT},
      {"a click, OnClick", hClick, 0},
  };
  Fill(3);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FGrid->SetOptions(FGrid->Options() | dgTabs);
    Attach();
    TCloser closer;
    closer.Form = &FOrm;
    (c.Handler == hColEnter ? FGrid->OnColEnter : c.Handler == hColExit ? FGrid->OnColExit : FGrid->OnClick) = {
        &closer, &TCloser::Run};
    if (c.Key) {
      FWs.PressKey(c.Key);
    } else {
      const vcl::TRect r = FGrid->CellRect(2, 2);
      FWs.Click(FGrid->Handle(), {r.Left + 3, r.Top + 3});
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// OnKeyDown fires once for each key, also when the grid has no active link or leaves the key to
// the base grid.
TEST_F(DBGridTest, OnKeyDownFiresOnceForEachKey) {
  struct TCounter : vcl::TObject {
    int Count = 0;
    void Down(vcl::TObject*, vcl::Word&, vcl::TShiftState) { ++Count; }
  } counter;
  Fill(3);
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active link" : "no link");
    if (active) {
      Attach();
    } else {
      FGrid->SetDataSource(nullptr);
      FGrid->SetFocus();
      Pump();
    }
    FGrid->OnKeyDown = {&counter, &TCounter::Down};
    for (const vcl::Word k :
         {vcl::Word(vcl::VK_DOWN), vcl::Word(vcl::VK_F2), vcl::Word(vcl::VK_HOME), vcl::Word(u'A')}) {
      SCOPED_TRACE(k);
      counter.Count = 0;
      Key(k);
      EXPECT_EQ(counter.Count, 1);
    }
  }
}

TEST_F(DBGridTest, ALookupCellDropsTheLookupRecordsAndWritesTheChosenKey) {
  TLookupTables t;
  TDBGridInplaceEdit* e = EditLookupCell(t);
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
  FGrid->SetDataSource(nullptr);
}

// A pick list of every item (DropDownRows 0) taller than the screen: it keeps to the side of the cell
// with more room, cut to whole rows, and scrolls, with the cell's value in view; the keys still reach
// its last item.
TEST_F(DBGridTest, APickListTallerThanTheScreenStaysOnTheScreenAndScrolls) {
  for (const Integer formTop : {100, 700}) {
    SCOPED_TRACE("the form at " + std::to_string(formTop));
    FData.EmptyTable();
    FData.AppendRecord({vcl::Variant(1), vcl::Variant(u"item 250")});
    FOrm->SetTop(formTop);
    Attach();
    FGrid->Columns()->SetState(csCustomized);
    TColumn* c = FGrid->Columns()->Items(1);
    c->PickList()->Clear();
    for (Integer i = 0; i < 300; ++i) c->PickList()->Add(u"item " + vcl::Utf8ToString(std::to_string(i)));
    c->SetDropDownRows(0);
    FGrid->SetSelectedIndex(1);
    FGrid->SetEditorMode(true);
    Pump();
    Key(vcl::VK_DOWN, vcl::ssAlt);
    auto* e = dynamic_cast<TQVclInplaceEditList*>(FGrid->InplaceEditor());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->ListVisible());
    TPopupListbox* list = e->PickList();
    const Integer cellTop = e->ClientToScreen({0, 0}).Y, cellBottom = cellTop + e->Height();
    EXPECT_GE(list->Top(), 0);
    EXPECT_LE(list->Top() + list->Height(), vcl::Screen()->Height());
    EXPECT_TRUE(list->Top() >= cellBottom || list->Top() + list->Height() <= cellTop) << "the cell stays uncovered";
    EXPECT_EQ((list->Height() - 4) % list->ItemHeight(), 0) << "whole rows";
    EXPECT_EQ(list->ItemIndex(), 250);
    EXPECT_GE(list->ItemIndex(), list->TopIndex());
    EXPECT_LT(list->ItemIndex(), list->TopIndex() + list->VisibleItemCount()) << "the cell's value is in view";
    Key(vcl::VK_END);
    Key(vcl::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), u"item 299");
    FWs.PressKey(vcl::VK_ESCAPE);
    FWs.PressKey(vcl::VK_ESCAPE);
    Pump();
    FGrid->SetDataSource(nullptr);
  }
}

// The key written by a lookup choice runs the key field's OnChange, which may close the form for
// good (a choice that ends the dialog): the key or the click that chose touches nothing freed.
TEST_F(DBGridTest, ALookupChoiceWhoseKeyChangeFreesTheFormLeavesTheFreedEditorUntouched) {
  const struct {
    const char* What;
    bool Click;
  } cases[] = {{"Alt+Down, Down, Enter", false}, {"Alt+Down, a click on the last record", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    TLookupTables t;
    mvtest::TFormCloser closer(&FOrm);
    struct TOnKey : vcl::TObject {
      mvtest::TFormCloser* Closer = nullptr;
      void Change(vcl::TField*) { Closer->Close(); }
    } onKey;
    onKey.Closer = &closer;
    TDBGridInplaceEdit* e = EditLookupCell(t);
    ASSERT_NE(e, nullptr);
    t.Key->OnChange = {&onKey, &TOnKey::Change};
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Pump();
    ASSERT_TRUE(e->ListVisible());
    if (c.Click) {
      TDBGridLookupList* list = e->DataList();
      FWs.Click(list->Handle(), {5, 2 * list->ItemHeight() + 3});
    } else {
      FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RETURN);
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    t.Key->OnChange = {};
    if (FOrm) FGrid->SetDataSource(nullptr);
  }
}

TEST(LookupListKeys, AKeyOfSeveralFieldsFindsItsRecordPartByPart) {
  using vcl::Variant;
  vcl::TDataSet banks;
  banks.FieldDefs().Add(u"Country", vcl::ftWideString, 2);
  banks.FieldDefs().Add(u"Code", vcl::ftWideString, 4);
  banks.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
  banks.Open();
  banks.AppendRecord({u"CZ", u"0800", u"Spořitelna"});
  banks.AppendRecord({u"SK", u"0800", u"Slovenská"});
  banks.AppendRecord({u"CZ", u"0100", u"Komerční"});
  vcl::TStringList items;
  TLookupListKeys keys;
  keys.Fill(&items, &banks, u"Country;Code", u"Name");
  ASSERT_EQ(items.Count(), 3);
  auto key = [](std::initializer_list<Variant> AParts) { return vcl::VarArrayOf(AParts); };
  const Variant cz = String(u"CZ");
  struct TCase {
    const char* What;
    Variant Key;
    Integer Index;
  };
  const TCase cases[] = {
      {"SK 0800", key({String(u"SK"), String(u"0800")}), 1},
      {"CZ 0100", key({cz, String(u"0100")}), 2},
      {"no such record", key({cz, String(u"9999")}), -1},
      {"a missing part matches nothing", key({cz, vcl::Null()}), -1},
      {"another number of parts", key({cz, String(u"0800"), String(u"x")}), -1},
      {"one value against keys of two fields", cz, -1},
      {"Null", vcl::Null(), -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(keys.IndexOf(c.Key), c.Index) << c.What;
}

// Tab passes a lookup column by when its key field cannot be written.
TEST_F(DBGridTest, TabPassesALookupColumnWhoseKeyCannotChangeBy) {
  struct TCase {
    const char* What;
    void (*Spoil)(TLookupTables&);
    bool Stops;
  };
  static const TCase cases[] = {
      {"writable key field", [](TLookupTables&) {}, true},
      {"read-only key field", [](TLookupTables& AT) { AT.Key->SetReadOnly(true); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TLookupTables t;
    c.Spoil(t);
    FGrid->SetDataSource(&t.Source);
    Pump();
    FGrid->SetFocus();
    FGrid->SetSelectedIndex(0);
    Pump();
    Key(vcl::VK_TAB);
    if (FGrid->SelectedIndex() == 1) Key(vcl::VK_TAB);  // past the key column when it stops there
    EXPECT_EQ(FGrid->SelectedIndex() == 2, c.Stops) << FGrid->SelectedIndex();
    FGrid->SetDataSource(nullptr);
  }
}

struct TDataCellRecorder : vcl::TObject {
  std::vector<std::string> Cells;
  void Draw(vcl::TObject*, const vcl::TRect&, vcl::TField* AField, TGridDrawState) {
    Cells.push_back(AField ? vcl::StringToUtf8(AField->FieldName() + u"=" + AField->DisplayText()) : "-");
  }
};

// OnDrawDataCell is asked for every data cell of the default columns, with the cell's field on its
// record; customised columns do not ask it.
// The field's OnGetText, asked while a data cell paints, may take the grid's columns away: the
// cell being painted ends there, and the grid lays out and paints what it then shows.
TEST_F(DBGridTest, AFieldTextHandlerThatTakesTheColumnsAwayEndsThatCellsPaint) {
  Fill(3);
  for (const char16_t* f : {u"N", u"Name"}) FGrid->Columns()->Add()->SetFieldName(f);
  Attach();
  struct TTaker : vcl::TObject {
    TQVclDBGrid* Grid = nullptr;
    int Calls = 0;
    void Text(vcl::TField*, String& AText, bool) {
      AText = u"t";
      if (Calls++ == 2) Grid->Columns()->Clear();
    }
  } taker;
  taker.Grid = FGrid;
  for (Integer i = 0; i < 2; ++i) FData.Fields(i).OnGetText = {&taker, &TTaker::Text};
  FGrid->Repaint();
  Pump();
  FGrid->Repaint();
  EXPECT_GT(taker.Calls, 2);
  EXPECT_EQ(FGrid->Columns()->Count(), 2) << "the columns built from the fields";
  for (Integer i = 0; i < 2; ++i) FData.Fields(i).OnGetText = {};
}

TEST_F(DBGridTest, DefaultColumnsAskOnDrawDataCellForEveryDataCell) {
  Fill(2);
  TDataCellRecorder recorder;
  FGrid->OnDrawDataCell = TDrawDataCellEvent(&recorder, &TDataCellRecorder::Draw);
  Attach();
  FGrid->Invalidate();
  Pump();
  for (const char* cell : {"N=1", "Name=name 1", "N=2", "Name=name 2"})
    EXPECT_NE(std::find(recorder.Cells.begin(), recorder.Cells.end(), cell), recorder.Cells.end()) << cell;
  FGrid->Columns()->SetState(csCustomized);
  recorder.Cells.clear();
  FGrid->Invalidate();
  Pump();
  EXPECT_TRUE(recorder.Cells.empty());
  FGrid->SetDataSource(nullptr);
}

/// Paints each data cell of default columns itself: a yellow cell, then the grid's default painter
/// of data cells in blue.
struct TOwnDataCells : vcl::TObject {
  TQVclDBGrid* Grid = nullptr;
  void Draw(vcl::TObject*, const vcl::TRect& ARect, vcl::TField* AField, TGridDrawState AState) {
    Grid->Canvas()->Brush()->SetColor(vcl::clYellow);
    Grid->Canvas()->Font()->SetColor(vcl::clBlue);
    Grid->DefaultDrawDataCell(ARect, AField, AState);
  }
};

// A grid that leaves the painting of data cells to its handler: the handler's call of the default
// painter shows the field's text in the handler's colours, by the field's alignment (numbers at the
// right edge, texts at the left).
TEST_F(DBGridTest, TheDefaultDataCellPainterShowsTheFieldTextForAHandler) {
  Fill(2);
  TOwnDataCells own;
  own.Grid = FGrid;
  FGrid->OnDrawDataCell = TDrawDataCellEvent(&own, &TOwnDataCells::Draw);
  FGrid->SetDefaultDrawing(false);
  Attach();
  FGrid->Invalidate();
  Pump();
  const vcl::TColorRef blue = vcl::ColorToRGB(vcl::clBlue), yellow = vcl::ColorToRGB(vcl::clYellow);
  // Where the blue text stands in a cell of data column ACol, first row: the leftmost and rightmost
  // blue pixel's distance from the cell's edges.
  auto textIn = [&](Integer ACol) {
    const vcl::TRect r = FGrid->CellRect(ACol + 1, 1);
    Integer first = -1, last = -1;
    for (Integer x = r.Left; x < r.Right; ++x)
      for (Integer y = r.Top; y < r.Bottom; ++y)
        if (FWs.PixelAt(FGrid->Handle(), {x, y}) == blue) {
          if (first < 0) first = x;
          last = x;
        }
    EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {r.Left + 1, r.Bottom - 2}), yellow) << "the handler's background";
    return std::pair<Integer, Integer>{first < 0 ? -1 : first - r.Left, last < 0 ? -1 : r.Right - last};
  };
  const auto [numberLeft, numberRight] = textIn(0);
  const auto [nameLeft, nameRight] = textIn(1);
  ASSERT_GE(numberLeft, 0) << "the number shows";
  ASSERT_GE(nameLeft, 0) << "the name shows";
  EXPECT_LT(numberRight, numberLeft) << "the number at the right edge";
  EXPECT_LT(nameLeft, nameRight) << "the name at the left edge";
  EXPECT_LE(nameLeft, FGrid->Canvas()->TextWidth(u" ") + 3);
  FGrid->SetDataSource(nullptr);
}

// The default painter reads the field's text through the field's handler before it draws. A handler
// that closes the form for good ends the cell there: nothing is drawn on the freed grid's canvas.
TEST_F(DBGridTest, TheDefaultDataCellPainterDrawsNothingOnceTheTextHandlerFreedTheForm) {
  Fill(2);
  mvtest::TFormCloser closer(&FOrm);
  mvtest::TTextCloser text;
  struct TArming : vcl::TObject {
    TQVclDBGrid* Grid = nullptr;
    mvtest::TTextCloser* Text = nullptr;
    mvtest::TFormCloser* Closer = nullptr;
    void Draw(vcl::TObject*, const vcl::TRect& ARect, vcl::TField* AField, TGridDrawState AState) {
      // The grid read the name for its own text already; the painter reads it again.
      if (AField && AField->FieldName() == u"Name") Text->Closer = Closer;
      Grid->DefaultDrawDataCell(ARect, AField, AState);
    }
  } arming;
  arming.Grid = FGrid;
  arming.Text = &text;
  arming.Closer = &closer;
  Attach();
  FGrid->OnDrawDataCell = TDrawDataCellEvent(&arming, &TArming::Draw);
  vcl::TField& name = FData.FieldByName(u"Name");
  name.OnGetText = {&text, &mvtest::TTextCloser::Get};
  FGrid->Invalidate();
  Pump();
  name.OnGetText = {};
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

// A centred or right-aligned title wider than its column starts at the cell's left margin and is
// cut at the right, so its first characters show; a title that fits stands by its alignment.
TEST_F(DBGridTest, ATitleWiderThanItsColumnShowsItsBeginning) {
  Fill(2);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
  TColumn* column = FGrid->Columns()->Items(1);
  struct TCase {
    const char* What;
    TAlignment Alignment;
    const char16_t* Caption;
    bool Fits;
  };
  static const TCase cases[] = {
      {"centred, wider", taCenter, u"Název souboru s výpisem", false},
      {"right-aligned, wider", taRightJustify, u"Název souboru s výpisem", false},
      {"centred, fitting", taCenter, u"Ná", true},
      {"right-aligned, fitting", taRightJustify, u"Ná", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    column->Title()->SetAlignment(c.Alignment);
    column->Title()->SetCaption(c.Caption);
    column->SetWidth(60);
    Pump();
    FWs.ClearPaintLog();
    FGrid->Repaint();
    const vcl::TRect cell = FGrid->CellRect(2, 0);
    const std::string text = "\"" + U8(c.Caption) + "\"";
    Integer x = -1;
    for (const String& l : FWs.PaintLog()) {
      const std::string s = U8(l);
      const size_t at = s.find(": Text ");
      if (at != std::string::npos && s.find(text) != std::string::npos) x = std::stoi(s.substr(at + 7));
    }
    ASSERT_GE(x, 0) << "the title is painted";
    const Integer width = FGrid->Canvas()->TextWidth(c.Caption);
    if (!c.Fits) {
      EXPECT_TRUE(x >= cell.Left + 1 && x <= cell.Left + 4) << x << ": its first character at the cell's margin";
    } else if (c.Alignment == taCenter) {
      EXPECT_NEAR(x, cell.Left + (cell.Width() - width) / 2, 1) << "centred";
    } else {
      EXPECT_NEAR(x + width, cell.Right - 3, 2) << "at the right edge";
    }
  }
}

// A right-aligned or centred number wider than its column is painted from the cell's start, as a
// left-aligned one, and cut at the right: its sign and leading digits show. A number that fits stays
// at the right, or in the middle.
TEST_F(DBGridTest, ANumberWiderThanItsColumnShowsItsSignAndLeadingDigits) {
  Fill(2);
  Attach();
  FGrid->Columns()->SetState(csCustomized);
  TColumn* column = FGrid->Columns()->Items(0);
  column->SetWidth(60);
  // The ink of the first data row's number cell, one text per column of pixels.
  auto painted = [&](Integer AValue, TAlignment AAlignment) {
    FData.First();
    FData.Edit();
    FData.FieldByName(u"N").SetAsInteger(AValue);
    FData.Post();
    column->SetAlignment(AAlignment);
    FGrid->SetFocus();
    FData.Last();  // the first row is not the current one: no highlight over it
    Pump();
    FGrid->Repaint();
    const vcl::TRect r = FGrid->CellRect(1, 1);
    return cellink::InkAcross(FWs, FGrid->Handle(), r, FWs.PixelAt(FGrid->Handle(), {r.Left + 1, r.Bottom - 2}));
  };
  // The widths of the runs of ink: one per character.
  auto glyphs = [](const std::string& AInk) {
    std::vector<size_t> runs;
    for (size_t at = AInk.find('#'); at != std::string::npos;) {
      const size_t end = std::min(AInk.find('.', at), AInk.size());
      runs.push_back(end - at);
      at = AInk.find('#', end);
    }
    return runs;
  };
  struct TCase {
    Integer Value;
    bool Fits;
  };
  for (const TCase& c : {TCase{-2147483647 - 1, false}, TCase{2147483647, false}, TCase{-12, true}}) {
    SCOPED_TRACE(c.Value);
    const std::string right = painted(c.Value, taRightJustify);
    const std::string centre = painted(c.Value, taCenter);
    const std::string left = painted(c.Value, taLeftJustify);
    ASSERT_NE(right.find('#'), std::string::npos) << "the number shows";
    if (c.Fits) {
      EXPECT_NE(right, left) << "a number that fits stands at the right edge";
      EXPECT_GT(right.find('#'), left.find('#'));
      EXPECT_GT(centre.find('#'), left.find('#')) << "a number that fits stands in the middle";
      EXPECT_LT(centre.find('#'), right.find('#'));
    } else {
      EXPECT_EQ(right, left) << "painted from the cell's start, cut at the right";
      // Centred, it starts at the cell's start or, where the margin a left-aligned text keeps is
      // all it lacks, a little before: its first character whole and none fewer shown.
      const std::vector<size_t> centreGlyphs = glyphs(centre), leftGlyphs = glyphs(left);
      EXPECT_LE(centre.find('#'), left.find('#')) << centre;
      ASSERT_FALSE(centreGlyphs.empty());
      EXPECT_EQ(centreGlyphs.front(), leftGlyphs.front()) << centre << ": the first character whole";
      EXPECT_GE(centreGlyphs.size(), leftGlyphs.size()) << centre;
    }
  }
  FGrid->SetDataSource(nullptr);
}

TEST_F(DBGridTest, ALookupCellWhoseKeyCannotChangeEditsAsPlainText) {
  struct TCase {
    const char* What;
    void (*Spoil)(TLookupTables&, TQVclDBGrid&);
  };
  static const TCase cases[] = {
      {"read-only key field", [](TLookupTables& AT, TQVclDBGrid&) { AT.Key->SetReadOnly(true); }},
      {"read-only lookup field", [](TLookupTables& AT, TQVclDBGrid&) { AT.Code->SetReadOnly(true); }},
      {"unknown key field", [](TLookupTables& AT, TQVclDBGrid&) { AT.Code->SetKeyFields(u"Nope"); }},
      {"read-only column",
       [](TLookupTables&, TQVclDBGrid& AG) {
         AG.Columns()->SetState(csCustomized);
         AG.Columns()->Items(2)->SetReadOnly(true);
       }},
  };
  for (const TCase& c : cases) {
    TLookupTables t;
    FGrid->SetDataSource(&t.Source);
    Pump();
    c.Spoil(t, *FGrid);
    FGrid->SetFocus();
    FGrid->SetSelectedIndex(2);
    FGrid->SetEditorMode(true);
    Pump();
    auto* e = dynamic_cast<TDBGridInplaceEdit*>(FGrid->InplaceEditor());
    ASSERT_NE(e, nullptr) << c.What;
    EXPECT_EQ(e->EditStyle(), esSimple) << c.What;
    EXPECT_FALSE(e->UseDataList()) << c.What;
    FGrid->SetEditorMode(false);
    FGrid->SetDataSource(nullptr);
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
  FGrid->SetDataSource(&t.Source);
  Pump();
  FGrid->SetFocus();
  FGrid->SetSelectedIndex(1);
  FGrid->SetEditorMode(true);
  Pump();
  auto* e = dynamic_cast<TDBGridInplaceEdit*>(FGrid->InplaceEditor());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esEllipsis);
  vcl::TField& items = t.Orders.FieldByName(u"Items");
  EXPECT_FALSE(FGrid->CanEditModifyField(&items)) << "a dataset field has no text to edit";
  struct TSetText {
    void Set(vcl::TField*, const String&) {}
  } setText;
  items.OnSetText = {&setText, &TSetText::Set};
  EXPECT_TRUE(FGrid->CanEditModifyField(&items)) << "unless it has a handler for the text";
  EXPECT_EQ(t.Orders.State(), vcl::dsEdit);
  t.Orders.Cancel();
  items.OnSetText = nullptr;
  const Integer before = FGrid->ComponentCount();
  FWs.PressKey(vcl::VK_RETURN, vcl::ssCtrl);  // the editor's keyboard form of the ellipsis button
  Pump();
  ASSERT_EQ(FGrid->ComponentCount(), before + 2) << "the popup grid and its window";
  TQVclDBGrid* popup = nullptr;
  for (Integer i = before; i < FGrid->ComponentCount(); ++i)
    if (auto* g = dynamic_cast<TQVclDBGrid*>(FGrid->Components(i))) popup = g;
  ASSERT_NE(popup, nullptr) << "a grid of the same kind";
  EXPECT_TRUE(popup->IsPopupGrid());
  ASSERT_NE(popup->DataSource(), nullptr);
  EXPECT_EQ(popup->DataSource()->DataSet(), &t.Lines);
  EXPECT_EQ(popup->Options(), FGrid->Options());
  EXPECT_EQ(popup->ColCount(), 2) << "the indicator and the nested table's one field";
  auto* host = dynamic_cast<vcl::TForm*>(popup->Parent());
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->Visible());
  EXPECT_EQ(host->Height(), vcl::Screen()->Height() / 4);
  Integer right = 0;
  for (Integer i = 0; i < popup->ColCount(); ++i) right += popup->ColWidths(i) + popup->GridLineWidth();
  EXPECT_EQ(host->ClientWidth(), right) << "as wide as the popup grid's columns";
  const vcl::TPoint corner = FGrid->ClientToScreen(FGrid->CellRect(FGrid->Col(), FGrid->Row()).TopLeft());
  EXPECT_EQ(host->Left(), corner.X);
  EXPECT_EQ(host->Top(), corner.Y);

  EXPECT_EQ(FGrid->ShowPopupEditor(FGrid->Columns()->Items(1)), popup) << "the open one is brought up";
  EXPECT_EQ(FGrid->ComponentCount(), before + 2);
  EXPECT_EQ(FGrid->ShowPopupEditor(FGrid->Columns()->Items(0)), nullptr) << "not a dataset field";
  EXPECT_EQ(FGrid->ShowPopupEditor(FGrid->Columns()->Items(1), 10, 20)->Parent()->Left(), corner.X)
      << "the open one is not moved";

  FGrid->SetDataSource(nullptr);
  FGrid->SetDataSource(&t.Source);
  EXPECT_EQ(FGrid->ComponentCount(), before) << "the link's change of activity frees the popup grids";
  FGrid->SetDataSource(nullptr);
}

TEST_F(DBGridTest, OptionsDeriveTheGridOptionsAndRowSelectDropsEditing) {
  FGrid->SetOptions(FGrid->Options() | dgRowSelect);
  EXPECT_FALSE(FGrid->Options() & dgEditing);
  EXPECT_TRUE(static_cast<TQVclCustomGrid*>(FGrid)->Options() & goRowSelect);
  EXPECT_FALSE(static_cast<TQVclCustomGrid*>(FGrid)->Options() & goEditing);
  FGrid->SetVerticalRowPadding(1);
  EXPECT_EQ(FGrid->VerticalRowPadding(), 3);
}

// ---- the bookmark list ---------------------------------------------------------------------------

TEST_F(DBGridTest, BookmarkListNotifiesAndBatches) {
  Fill(5);
  Attach();
  TBookmarkList& list = *FGrid->SelectedRows();
  struct TCounter : vcl::TObject {
    int Changes = 0;
    void Changed(vcl::TObject*) { ++Changes; }
  } counter;
  list.OnChange = {&counter, &TCounter::Changed};
  const vcl::TBookmark a = FData.GetBookmark();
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
  TBookmarkList& list = *FGrid->SelectedRows();
  list.SetCurrentRowSelected(true);
  FData.Next();
  list.SetCurrentRowSelected(true);
  EXPECT_TRUE(list.CurrentRowSelected());
  FData.Delete();
  EXPECT_TRUE(list.Refresh());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.Refresh());
  FData.Close();
  EXPECT_EQ(list.Count(), 0) << "the link going inactive clears the selection";
  EXPECT_THROW(list.CurrentRowSelected(), EInvalidGridOperation);
}

// The refresh first posts a pending edit; its BeforePost may close the form for good (with the grid
// and the list it owns) or close the dataset, and the refresh ends without touching what went.
TEST_F(DBGridTest, ABookmarkRefreshWhosePostingHandlerFreesTheFormOrClosesTheDataEnds) {
  for (const bool freeForm : {true, false}) {
    SCOPED_TRACE(freeForm ? "form freed" : "dataset closed");
    if (!FOrm) MakeForm();
    if (!FData.Active()) FData.Open();
    FData.Last();
    while (!FData.IsEmpty()) FData.Delete();
    Fill(5);
    Attach();
    TBookmarkList* list = FGrid->SelectedRows();
    list->SetCurrentRowSelected(true);
    FData.Next();
    list->SetCurrentRowSelected(true);
    FData.Edit();
    FData.FieldByName(u"Name").SetAsString(u"changed");
    struct TCloser : mvtest::TFormCloser {
      using mvtest::TFormCloser::TFormCloser;
      void FreeForm(vcl::TDataSet*) { Close(); }
      void CloseData(vcl::TDataSet* ADataSet) { ADataSet->Close(); }
    } closer(&FOrm);
    FData.BeforePost = {&closer, freeForm ? &TCloser::FreeForm : &TCloser::CloseData};
    bool refreshed = true;
    try {
      refreshed = list->Refresh();
    } catch (const vcl::Exception&) {
      refreshed = false;  // a posting refused by the closing is reported, not hidden
    }
    FData.BeforePost = {};
    EXPECT_FALSE(refreshed);
    EXPECT_EQ(closer.Count, freeForm ? 1 : 0);
    if (FOrm) FGrid->SetDataSource(nullptr);
  }
}

// The grid's scroll bar comes as it gets more records than it shows (the host appends them, or the
// grid is given a source that holds them): the client area shrinks and the grid's OnResize runs. One
// that closes the form for good ends the step there, with nothing of the freed grid touched.
TEST_F(DBGridTest, AnOnResizeRunAsTheScrollBarComesThatFreesTheFormEndsTheStep) {
  enum THow { hAppend, hSource };
  struct TCase {
    const char* What;
    THow How;
  };
  const TCase cases[] = {
      {"the host appends records", hAppend},
      {"the grid is given a source of many records", hSource},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FData.DisableControls();
    while (!FData.IsEmpty()) FData.Delete();
    FData.EnableControls();
    Fill(c.How == hSource ? 30 : 3);
    if (c.How != hSource) Attach();
    ASSERT_EQ(vcl::GetStyle(FGrid->Handle()) & vcl::WS_VSCROLL, 0u);
    mvtest::TFormCloser closer(&FOrm);
    FGrid->OnResize = {&closer, &mvtest::TFormCloser::Close};
    switch (c.How) {
      case hAppend:
        for (Integer i = 4; i <= 30 && FOrm; ++i) FData.AppendRecord({vcl::Variant(i), vcl::Variant(u"more")});
        break;
      default: FGrid->SetDataSource(&FSource); break;
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// The selection's OnChange hears each record that Ctrl+Delete deletes or a refresh drops leave it,
// and it may close the form for good, with the grid, its selection and a dataset the form owns: the
// deleting or the refresh ends there.
TEST_F(DBGridTest, ASelectionHandlerThatFreesTheFormEndsTheDeletingOrTheRefresh) {
  for (const bool deleting : {true, false}) {
    SCOPED_TRACE(deleting ? "Ctrl+Delete" : "a refresh");
    auto* form = new vcl::TForm(nullptr);
    auto* data = new cmpl::TRxMemoryData(form);
    data->FieldDefs().Add(u"N", vcl::ftInteger);
    data->Open();
    for (Integer i = 1; i <= 6; ++i) data->AppendRecord({vcl::Variant(i)});
    auto* source = new vcl::TDataSource(form);
    source->SetDataSet(data);
    auto* grid = new TQVclDBGrid(form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetParent(form);
    grid->SetOptions(grid->Options() | dgMultiSelect);
    form->Show();
    grid->SetDataSource(source);
    grid->SetFocus();
    Pump();
    for (const Integer n : {2, 4, 5}) {
      data->SetRecNo(n);
      grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    mvtest::TFormCloser closer(&form);
    TBookmarkList* list = grid->SelectedRows();
    list->OnChange = {&closer, &mvtest::TFormCloser::Close};
    if (deleting) {
      Key(vcl::VK_DELETE, vcl::ssCtrl);
    } else {
      data->DisableControls();  // two of the selected records go behind the grid's back
      data->SetRecNo(2);
      data->Delete();
      data->SetRecNo(3);
      data->Delete();
      data->EnableControls();
      list->Refresh();
    }
    Pump();
    EXPECT_GE(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
    if (form) form->Free();
  }
}

/// A grid that selects several records (and has AMore of the options) on AForm, shown, over ASource.
TQVclDBGrid* MultiSelectGrid(vcl::TForm* AForm, vcl::TDataSource* ASource, TDBGridOptions AMore = 0) {
  AForm->SetBounds(100, 100, 516, 339);
  auto* grid = new TQVclDBGrid(AForm);
  grid->SetBounds(0, 0, 300, 200);
  grid->SetParent(AForm);
  grid->SetOptions(grid->Options() | dgMultiSelect | AMore);
  AForm->Show();
  grid->SetDataSource(ASource);
  return grid;
}

/// The selection handler ran once and freed the form; a form it left standing is freed here.
void ExpectClosedBySelection(const mvtest::TFormCloser& ACloser, vcl::TForm*& AForm, TQVclDBGrid* AGrid) {
  EXPECT_EQ(ACloser.Count, 1);
  EXPECT_EQ(AForm, nullptr);
  if (!AForm) return;
  AGrid->SelectedRows()->OnChange = {};
  AForm->Free();
}

// The user's clicks and keys change the selection of a grid that selects several records, and the
// selection's OnChange may close the form for good: the click or key touches nothing of the freed
// grid afterwards. Each case runs with a record selected beforehand (the keys that only drop a
// selection change it then) and, where the step selects by itself, without.
TEST_F(DBGridTest, ASelectionHandlerThatFreesTheFormAsTheUserMovesLeavesTheFreedGridUntouched) {
  enum TStep { sClick, sKey };
  struct TCase {
    const char* What;
    TStep Step;
    vcl::Word Key;
    vcl::TShiftState Shift;
    bool SelectsItself;
  };
  const TCase cases[] = {
      {"a click on a record", sClick, 0, 0, true},
      {"a Ctrl+click on a record", sClick, 0, vcl::ssCtrl, true},
      {"Shift+Down", sKey, vcl::VK_DOWN, vcl::ssShift, true},
      {"Shift+Up", sKey, vcl::VK_UP, vcl::ssShift, true},
      {"Down", sKey, vcl::VK_DOWN, 0, false},
      {"Page Down", sKey, vcl::VK_NEXT, 0, false},
      {"Ctrl+Home", sKey, vcl::VK_HOME, vcl::ssCtrl, false},
      {"Escape", sKey, vcl::VK_ESCAPE, 0, false},
      {"Insert", sKey, vcl::VK_INSERT, 0, false},
  };
  for (const TCase& c : cases) {
    for (const bool selectedBefore : {true, false}) {
      if (!selectedBefore && !c.SelectsItself) continue;
      SCOPED_TRACE(std::string(c.What) + (selectedBefore ? ", a record selected before" : ""));
      auto* form = new vcl::TForm(nullptr);
      auto* data = new cmpl::TRxMemoryData(form);
      data->FieldDefs().Add(u"N", vcl::ftInteger);
      data->Open();
      for (Integer i = 1; i <= 30; ++i) data->AppendRecord({vcl::Variant(i)});
      auto* source = new vcl::TDataSource(form);
      source->SetDataSet(data);
      TQVclDBGrid* grid = MultiSelectGrid(form, source, dgEditing);
      grid->SetFocus();
      data->SetRecNo(3);
      Pump();
      if (selectedBefore) grid->SelectedRows()->SetCurrentRowSelected(true);
      mvtest::TFormCloser closer(&form);
      grid->SelectedRows()->OnChange = {&closer, &mvtest::TFormCloser::Close};
      if (c.Step == sClick) {
        const vcl::TRect r = grid->CellRect(1, 5);
        FWs.MouseDown(grid->Handle(), {r.Left + 3, r.Top + 3}, vcl::mbLeft, c.Shift);
        if (form) FWs.MouseUp(grid->Handle(), {r.Left + 3, r.Top + 3}, vcl::mbLeft, c.Shift);
      } else {
        FWs.PressKey(c.Key, c.Shift);
      }
      Pump();
      ExpectClosedBySelection(closer, form, grid);
    }
  }
}

// The selection also goes when the data goes or multi-selection is switched off, and its OnChange
// may close the form there too: the grid, and its link the dataset is still telling, are not
// touched afterwards.
TEST_F(DBGridTest, ASelectionHandlerThatFreesTheFormAsTheDataGoesLeavesTheFreedGridUntouched) {
  struct TCase {
    const char* What;
    std::function<void(cmpl::TRxMemoryData&, vcl::TDataSource&, TQVclDBGrid&)> Step;
  };
  const TCase cases[] = {
      {"the dataset closed", [](cmpl::TRxMemoryData& AD, vcl::TDataSource&, TQVclDBGrid&) { AD.Close(); }},
      {"the source's dataset taken away",
       [](cmpl::TRxMemoryData&, vcl::TDataSource& AS, TQVclDBGrid&) { AS.SetDataSet(nullptr); }},
      {"the grid's source taken away",
       [](cmpl::TRxMemoryData&, vcl::TDataSource&, TQVclDBGrid& AG) { AG.SetDataSource(nullptr); }},
      {"multi-selection switched off",
       [](cmpl::TRxMemoryData&, vcl::TDataSource&, TQVclDBGrid& AG) { AG.SetOptions(AG.Options() & ~dgMultiSelect); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"N", vcl::ftInteger);
    data.Open();
    for (Integer i = 1; i <= 10; ++i) data.AppendRecord({vcl::Variant(i)});
    vcl::TDataSource source;
    source.SetDataSet(&data);
    auto* form = new vcl::TForm(nullptr);
    TQVclDBGrid* grid = MultiSelectGrid(form, &source);
    Pump();
    data.SetRecNo(2);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    mvtest::TFormCloser closer(&form);
    grid->SelectedRows()->OnChange = {&closer, &mvtest::TFormCloser::Close};
    c.Step(data, source, *grid);
    Pump();
    ExpectClosedBySelection(closer, form, grid);
  }
}

// A form closed while its grid has records selected: the grid goes with it, and its selection
// goes untold, for the handler would touch the form's other controls, some of them freed already
// (a label made after the grid goes first).
TEST_F(DBGridTest, AFormClosedWithRecordsSelectedReportsNoSelectionChange) {
  auto* form = new vcl::TForm(nullptr);
  auto* data = new cmpl::TRxMemoryData(form);
  data->FieldDefs().Add(u"N", vcl::ftInteger);
  data->Open();
  for (Integer i = 1; i <= 5; ++i) data->AppendRecord({vcl::Variant(i)});
  auto* source = new vcl::TDataSource(form);
  source->SetDataSet(data);
  auto* grid = new TQVclDBGrid(form);
  grid->SetParent(form);
  grid->SetOptions(grid->Options() | dgMultiSelect);
  auto* count = new vcl::TEdit(form);
  count->SetParent(form);
  form->Show();
  grid->SetDataSource(source);
  Pump();
  struct TShowCount : vcl::TObject {
    TQVclDBGrid* Grid;
    vcl::TEdit* Count;
    int Changes = 0;
    void Changed(vcl::TObject*) {
      ++Changes;
      Count->SetText(vcl::IntToStr(Grid->SelectedRows()->Count()));
    }
  } show;
  show.Grid = grid;
  show.Count = count;
  grid->SelectedRows()->OnChange = {&show, &TShowCount::Changed};
  data->SetRecNo(2);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  ASSERT_EQ(show.Changes, 1);
  EXPECT_EQ(count->Text(), u"1");
  form->Free();
  EXPECT_EQ(show.Changes, 1);
}

}  // namespace

namespace {

/// A data grid over records with a structured field: N, Addr (Street, Zip), Name.
class NestedTitlesTest : public GridFixture {
 protected:
  NestedTitlesTest() : GridFixture(500) {}
  void DefineData() override {
    FData.FieldDefs().Add(u"N", vcl::ftInteger);
    vcl::TFieldDef& addr = FData.FieldDefs().Add(u"Addr", vcl::ftADT);
    addr.ChildDefs().Add(u"Street", vcl::ftWideString, 20);
    addr.ChildDefs().Add(u"Zip", vcl::ftInteger);
    FData.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
  }
  void Open(bool AObjectView) {
    FData.SetObjectView(AObjectView);
    FData.Open();
    for (Integer i = 1; i <= 3; ++i) {
      FData.Append();
      FData.FieldByName(u"N").SetAsInteger(i);
      FData.FieldByName(u"Addr.Street").SetAsString(u"Street " + vcl::Utf8ToString(std::to_string(i)));
      FData.FieldByName(u"Addr.Zip").SetAsInteger(11000 + i);
      FData.FieldByName(u"Name").SetAsString(u"name");
      FData.Post();
    }
    FData.First();
    FSource.SetDataSet(&FData);
    FGrid->SetDataSource(&FSource);
    Pump();
  }
  /// The texts painted, each with the title or data row its top lies in ("row:text").
  std::vector<std::string> PaintedTexts() {
    Pump();
    FWs.ClearPaintLog();
    FGrid->Repaint();
    std::vector<std::string> out;
    for (const String& l : FWs.PaintLog()) {
      const std::string s = U8(l);
      const size_t at = s.find(": Text ");
      if (at == std::string::npos) continue;
      const int y = std::stoi(s.substr(s.find(',', at) + 1));
      Integer row = 0;
      while (row + 1 < FGrid->RowCount() && FGrid->CellRect(0, row + 1).Top <= y) ++row;
      const size_t q = s.find('"');
      out.push_back(std::to_string(row) + ":" + s.substr(q + 1, s.find('"', q + 1) - q - 1));
    }
    return out;
  }
  Integer Polygons() {
    Integer n = 0;
    for (const String& l : FWs.PaintLog()) n += U8(l).find(": Polygon ") != std::string::npos;
    return n;
  }
  bool Has(const std::vector<std::string>& ATexts, const std::string& AText) {
    return std::find(ATexts.begin(), ATexts.end(), AText) != ATexts.end();
  }
  TColumn* Column(Integer I) { return FGrid->Columns()->Items(I); }
};

TEST_F(NestedTitlesTest, AStructuredFieldShowsItsMembersUnderItsTitle) {
  Open(true);
  ASSERT_EQ(FGrid->Columns()->Count(), 5);
  EXPECT_EQ(FGrid->TitleOffset(), 2) << "one title row more for the members";
  EXPECT_EQ(FGrid->FixedRows(), 2);
  EXPECT_EQ(Column(2)->ParentColumn(), Column(1));
  EXPECT_EQ(Column(3)->Depth(), 1);
  EXPECT_TRUE(Column(1)->Expandable());
  EXPECT_TRUE(Column(1)->Expanded());
  EXPECT_FALSE(Column(1)->Showing()) << "an expanded column shows its members instead";
  EXPECT_EQ(FGrid->ColWidths(2), -1);
  EXPECT_GE(FGrid->RowHeights(0), TQVclCustomDBGrid::kExpandButtonSize);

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
  const vcl::TRect addr = FGrid->TitleCellRect(Column(3), 0, master);
  EXPECT_EQ(master, Column(1));
  EXPECT_EQ(addr.Left, FGrid->CellRect(3, 0).Left);
  EXPECT_EQ(addr.Right, FGrid->CellRect(4, 0).Right);
  const vcl::TRect n = FGrid->TitleCellRect(Column(0), 0, master);
  EXPECT_EQ(master, Column(0));
  EXPECT_EQ(n.Bottom, FGrid->CellRect(1, 1).Bottom);
  EXPECT_EQ(FGrid->TitleCellRect(Column(0), 1, master), FGrid->CellRect(1, 1));
  EXPECT_EQ(master, nullptr) << "no title of its own on the lower row";
}

TEST_F(NestedTitlesTest, TheExpandButtonCollapsesAndExpandsTheColumn) {
  Open(true);
  FGrid->SetSelectedIndex(3);  // Addr.Zip
  TColumn* master = nullptr;
  const vcl::TRect title = FGrid->TitleCellRect(Column(2), 0, master);
  ASSERT_EQ(master, Column(1));
  const vcl::TPoint button{title.Right - 5, title.Top + 3};
  ASSERT_TRUE(FGrid->IsOnExpandButton(button.X, button.Y, master));
  EXPECT_FALSE(FGrid->IsOnExpandButton(title.Left + 3, title.Top + 3, master)) << "the caption is no button";

  FWs.Click(FGrid->Handle(), button);
  Pump();
  EXPECT_FALSE(Column(1)->Expanded());
  EXPECT_TRUE(Column(1)->Showing());
  EXPECT_FALSE(Column(2)->Showing());
  EXPECT_EQ(FGrid->TitleOffset(), 1) << "no showing member: one title row";
  EXPECT_EQ(FGrid->ColWidths(3), -1);
  EXPECT_EQ(FGrid->SelectedIndex(), 1) << "the current member column went: the current column moves left";
  const auto texts = PaintedTexts();
  EXPECT_TRUE(Has(texts, "0:Addr"));
  EXPECT_TRUE(Has(texts, "1:(ADT)")) << "a collapsed structured column shows the field's text";
  EXPECT_FALSE(Has(texts, "0:Street"));
  EXPECT_FALSE(Has(texts, "1:Street 1"));

  // Expanding again while the structured column is current moves right, to its first member.
  Column(1)->SetExpanded(true);
  Pump();
  EXPECT_EQ(FGrid->TitleOffset(), 2);
  EXPECT_EQ(FGrid->SelectedIndex(), 2);
  EXPECT_TRUE(Has(PaintedTexts(), "2:Street 1"));
}

TEST_F(NestedTitlesTest, WithoutObjectViewTheMembersAreFlatColumns) {
  Open(false);
  EXPECT_EQ(FGrid->TitleOffset(), 1);
  const auto texts = PaintedTexts();
  EXPECT_EQ(FGrid->Columns()->Count(), 4) << "the structured field is no column, its members are";
  for (const char* t : {"0:N", "0:Addr.Street", "0:Addr.Zip", "0:Name", "1:Street 1"}) EXPECT_TRUE(Has(texts, t)) << t;
  EXPECT_FALSE(Has(texts, "0:Addr"));
  EXPECT_EQ(Polygons(), 1) << "no expand button";
}

// A customised structured column moved to another place takes its members along, in their order,
// to the front and to the back; its title keeps spanning them on the upper title row.
TEST_F(NestedTitlesTest, AMovedStructuredColumnTakesItsMembersAlong) {
  struct Case {
    const char* what;
    Integer from, to;
    const char* order;  // the field names afterwards, joined by " "
  };
  const Case cases[] = {
      {"to the front", 1, 0, "Addr Addr.Street Addr.Zip N Name"},
      {"to the back", 1, 4, "N Name Addr Addr.Street Addr.Zip"},
      {"within its own members", 1, 2, "N Addr Addr.Street Addr.Zip Name"},
      {"a flat column over the structured one", 4, 1, "N Name Addr Addr.Street Addr.Zip"},
  };
  Open(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FGrid->Columns()->SetState(csDefault);
    FGrid->Columns()->SetState(csCustomized);
    Pump();
    ASSERT_EQ(FGrid->Columns()->Count(), 5);
    Column(c.from)->SetIndex(c.to);
    Pump();
    std::string order;
    for (Integer i = 0; i < FGrid->Columns()->Count(); ++i) order += (i ? " " : "") + U8(Column(i)->FieldName());
    EXPECT_EQ(order, c.order);
    Integer addr = 0;
    while (Column(addr)->FieldName() != u"Addr") ++addr;
    EXPECT_EQ(Column(addr + 1)->ParentColumn(), Column(addr));
    EXPECT_EQ(Column(addr + 2)->ParentColumn(), Column(addr));
    EXPECT_EQ(FGrid->TitleOffset(), 2) << "the members' title row stays";
    const auto texts = PaintedTexts();
    for (const char* t : {"0:Addr", "1:Street", "1:Zip", "2:Street 1"}) EXPECT_TRUE(Has(texts, t)) << t;
  }
}

TEST_F(NestedTitlesTest, HidingTheStructuredColumnHidesItsMembers) {
  Open(true);
  FGrid->Columns()->SetState(csCustomized);
  ASSERT_EQ(FGrid->Columns()->Count(), 5) << "the members follow their parent";
  EXPECT_EQ(Column(3)->FieldName(), u"Addr.Zip");
  Column(1)->SetVisible(false);
  Pump();
  EXPECT_FALSE(Column(2)->Visible());
  EXPECT_FALSE(Column(3)->Showing());
  EXPECT_EQ(FGrid->TitleOffset(), 1);
}

/// A data grid over a table with persistent fields "N" and "Name" (two records), so a test can
/// free a field component while the grid shows it.
class PersistentFieldsTest : public GridFixture {
 protected:
  PersistentFieldsTest() : GridFixture(300) {}
  void DefineData() override {
    FTable.FieldDefs().Add(u"N", vcl::ftInteger);
    FTable.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
    auto* n = new vcl::TIntegerField(&FTable);
    n->SetFieldName(u"N");
    n->SetDataSet(&FTable);
    FName = new vcl::TWideStringField(&FTable);
    FName->SetFieldName(u"Name");
    FName->SetSize(20);
    FName->SetDataSet(&FTable);
    FTable.Open();
    FTable.AppendRecord({1, u"one"});
    FTable.AppendRecord({2, u"two"});
    FTable.First();
    FSource.SetDataSet(&FTable);
  }
  vcl::TDataSet FTable;
  vcl::TField* FName = nullptr;
};

/// Whether the columns are customised, and whether the field goes by Free (the notifications run
/// first) or by delete (they run after the field's own destructor).
class FreedFieldTest : public PersistentFieldsTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(FreedFieldTest, NoColumnKeepsAFreedField) {
  const auto [customised, viaFree] = GetParam();
  FGrid->SetDataSource(&FSource);
  Pump();
  if (customised) FGrid->Columns()->SetState(csCustomized);
  ASSERT_EQ(FGrid->Columns()->Count(), 2);
  ASSERT_EQ(FGrid->Columns()->Items(1)->Field(), FName);
  if (viaFree) FName->Free();
  else delete FName;
  FName = nullptr;
  Pump();
  if (customised) {
    ASSERT_EQ(FGrid->Columns()->Count(), 2) << "a stored column stays and names its field";
    EXPECT_EQ(FGrid->Columns()->Items(1)->Field(), nullptr);
    EXPECT_EQ(FGrid->Columns()->Items(1)->Title()->Caption(), u"Name");
    EXPECT_EQ(FGrid->Columns()->Items(1)->Alignment(), taLeftJustify);
  } else {
    EXPECT_EQ(FGrid->Columns()->Count(), 1) << "the default columns follow the fields left";
  }
  FGrid->Repaint();
}

INSTANTIATE_TEST_SUITE_P(Ways, FreedFieldTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_F(PersistentFieldsTest, AFieldFreedWhileTheControlsAreDisabledLaysOutFromTheQueue) {
  FGrid->SetDataSource(&FSource);
  Pump();
  ASSERT_EQ(FGrid->ColCount(), 3);
  FTable.DisableControls();
  FName->Free();
  FName = nullptr;
  EXPECT_TRUE(FGrid->LayoutDeferred());
  EXPECT_EQ(FGrid->Columns()->Items(1)->Field(), nullptr);
  FTable.EnableControls();
  Pump();
  EXPECT_FALSE(FGrid->LayoutDeferred());
  EXPECT_EQ(FGrid->ColCount(), 2);
}

// A choice in the pick list starts the edit, whose BeforeEdit may close the form for good (a record
// that may not be changed here ends the dialog): the key, click or double click that chose touches
// nothing of the freed grid or editor afterwards.
TEST_F(DBGridTest, APickListChoiceWhoseEditHandlerFreesTheFormLeavesTheFreedEditorUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TDataSet*) {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
  };
  auto dropDown = [&] {
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    FWs.KeyUp(vcl::VK_MENU);
    Pump();
  };
  struct TCase {
    const char* What;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"Alt+Down, Down, Enter",
       [&] {
         dropDown();
         Key(vcl::VK_DOWN);
         Key(vcl::VK_RETURN);
       }},
      {"an item clicked",
       [&] {
         dropDown();
         auto* e = static_cast<TQVclInplaceEditList*>(FGrid->InplaceEditor());
         FWs.Click(e->PickList()->Handle(), {5, 3});
       }},
      {"a double click (the next item)", [&] { FWs.DoubleClick(FGrid->InplaceEditor()->Handle(), {5, 5}); }},
  };
  Fill(3);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    Attach();
    FGrid->Columns()->SetState(csCustomized);
    FGrid->Columns()->Items(1)->PickList()->Add(u"alpha");
    FGrid->Columns()->Items(1)->PickList()->Add(u"beta");
    FGrid->SetSelectedIndex(1);
    FGrid->SetEditorMode(true);
    Pump();
    TCloser closer;
    closer.Form = &FOrm;
    FData.BeforeEdit = {&closer, &TCloser::Run};
    c.Act();
    Pump();
    FData.BeforeEdit = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    FData.Cancel();
  }
}

// Writing the typed text runs the field's OnChange and OnValidate and the dataset's BeforePost,
// moving the record runs AfterScroll, Escape runs AfterCancel, the first key typed into the editor
// AfterEdit and Ctrl+Delete AfterDelete: any of them may close the form for good (a value that ends the dialog), and OnValidate
// may refuse the text as well. The key, the wheel, the click or the focus leaving the grid that ran
// it touches nothing of the freed grid or editor afterwards.
TEST_F(DBGridTest, ADataHandlerThatFreesTheFormAsTheGridWritesOrMovesLeavesTheFreedGridUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
    void OnField(vcl::TField*) { Close(); }
    void OnFieldRaise(vcl::TField*) {
      Close();
      throw vcl::Exception(u"refused");
    }
    void OnData(vcl::TDataSet*) { Close(); }
  };
  enum THandler { hChange, hValidate, hValidateRaise, hBeforePost, hAfterScroll, hAfterCancel, hAfterEdit, hAfterDelete };
  enum TAction {
    aEnter,
    aTab,
    aShiftTab,
    aShiftTabRow,
    aDown,
    aShiftDown,
    aUp,
    aPageDown,
    aPageUp,
    aCtrlUp,
    aCtrlDown,
    aCtrlHome,
    aCtrlEnd,
    aCtrlLeft,
    aRightAtEnd,
    aCtrlDelete,
    aCtrlDeleteSelected,
    aEscape,
    aWheel,
    aTypeInEditor,
    aBackspaceInEditor,
    aDeleteInEditor,
    aClickRow,
    aClickCell,
    aClickTitle,
    aLeave,
    aThumbDrop
  };
  struct TCase {
    THandler Handler;
    TAction Action;
  };
  const char* const handlerNames[] = {"the field's OnChange", "the field's OnValidate",
                                      "the field's OnValidate, raising", "BeforePost",
                                      "AfterScroll", "AfterCancel", "AfterEdit", "AfterDelete"};
  const char* const actionNames[] = {"Enter",
                                     "Tab",
                                     "Shift+Tab to the previous column",
                                     "Shift+Tab to the previous record",
                                     "Down",
                                     "Shift+Down",
                                     "Up",
                                     "Page Down",
                                     "Page Up",
                                     "Ctrl+Up",
                                     "Ctrl+Down",
                                     "Ctrl+Home",
                                     "Ctrl+End",
                                     "Ctrl+Left",
                                     "Right at the end of the editor's text",
                                     "Ctrl+Delete",
                                     "Ctrl+Delete of two selected records",
                                     "Escape, twice",
                                     "the wheel",
                                     "a letter typed into the editor",
                                     "Backspace in the editor",
                                     "Delete in the editor",
                                     "a click on another row",
                                     "a click on another cell",
                                     "a click on a title",
                                     "a click on another control",
                                     "a thumb drop on the scroll bar of a dataset without record numbers"};
  const TCase cases[] = {
      {hChange, aEnter},          {hChange, aTab},
      {hChange, aShiftTab},       {hChange, aShiftTabRow},
      {hChange, aDown},           {hChange, aUp},
      {hChange, aPageDown},       {hChange, aPageUp},
      {hChange, aCtrlUp},         {hChange, aCtrlDown},
      {hChange, aCtrlHome},       {hChange, aCtrlEnd},
      {hChange, aCtrlLeft},       {hChange, aRightAtEnd},
      {hChange, aClickRow},       {hChange, aClickCell},
      {hChange, aClickTitle},     {hChange, aLeave},
      {hValidate, aEnter},        {hValidate, aTab},
      {hValidate, aShiftTab},     {hValidate, aDown},
      {hValidate, aClickCell},    {hValidate, aClickTitle},
      {hValidate, aLeave},        {hValidateRaise, aLeave},
      {hValidateRaise, aEnter},   {hValidateRaise, aDown},
      {hValidateRaise, aShiftTab}, {hBeforePost, aTab},
      {hBeforePost, aShiftTabRow}, {hBeforePost, aCtrlHome},
      {hBeforePost, aWheel},      {hAfterScroll, aTab},
      {hAfterScroll, aShiftTabRow}, {hAfterScroll, aShiftDown},
      {hAfterScroll, aPageUp},    {hAfterScroll, aCtrlUp},
      {hAfterScroll, aCtrlDown},  {hAfterScroll, aCtrlHome},
      {hAfterScroll, aCtrlEnd},   {hAfterScroll, aWheel},
      {hAfterScroll, aCtrlDelete}, {hAfterScroll, aClickRow},
      {hAfterScroll, aThumbDrop},
      {hAfterCancel, aEscape},    {hAfterEdit, aTypeInEditor},
      {hAfterEdit, aBackspaceInEditor}, {hAfterEdit, aDeleteInEditor},
      {hAfterDelete, aCtrlDelete}, {hAfterDelete, aCtrlDeleteSelected},
  };
  for (const TCase& c : cases) {
    FData.EmptyTable();  // the same five records for each case: an earlier one may have posted its text
    Fill(5);
    // The text is typed into the Name column, or into the N column where Shift+Tab leaves the row.
    vcl::TField& field = FData.FieldByName(c.Action == aShiftTabRow ? u"N" : u"Name");
    SCOPED_TRACE(std::string(handlerNames[c.Handler]) + ", " + actionNames[c.Action]);
    if (!FOrm) MakeForm();
    FGrid->SetOptions(FGrid->Options() | dgEditing | dgTabs);
    if (c.Action == aShiftDown || c.Action == aCtrlDeleteSelected) FGrid->SetOptions(FGrid->Options() | dgMultiSelect);
    // Ctrl+Home, Ctrl+End, Ctrl+Left and Right at the end of the text move the caret in the editor;
    // they reach the grid from there when the editor stays.
    if (c.Handler != hAfterScroll && (c.Action == aCtrlHome || c.Action == aCtrlEnd || c.Action == aCtrlLeft ||
                                      c.Action == aRightAtEnd))
      FGrid->SetOptions(FGrid->Options() | dgAlwaysShowEditor);
    // A filtered table has no record numbers: its scroll bar has the three positions 0, 2 and 4.
    FData.SetFiltered(c.Action == aThumbDrop);
    auto* edit = new vcl::TEdit(FOrm);
    edit->SetParent(FOrm);
    edit->SetBounds(0, 250, 100, 20);
    Attach();
    FData.First();
    Key(vcl::VK_DOWN);
    Key(vcl::VK_DOWN);
    FGrid->SetSelectedIndex(c.Action == aShiftTabRow ? 0 : 1);
    Pump();
    if (c.Handler == hAfterEdit) {
      Key(vcl::VK_F2);  // the editor opens on the record in browse
      ASSERT_TRUE(FGrid->EditorMode());
      ASSERT_EQ(FData.State(), vcl::dsBrowse);
    } else if (c.Handler != hAfterScroll && c.Handler != hAfterDelete) {
      // The editor opens with the typed text, the record in edit.
      FWs.TypeText(c.Action == aShiftTabRow ? u"7" : u"x");
      Pump();
      ASSERT_EQ(FData.State(), vcl::dsEdit);
    }
    TCloser closer;
    closer.Form = &FOrm;
    switch (c.Handler) {
      case hChange: field.OnChange = {&closer, &TCloser::OnField}; break;
      case hValidate: field.OnValidate = {&closer, &TCloser::OnField}; break;
      case hValidateRaise: field.OnValidate = {&closer, &TCloser::OnFieldRaise}; break;
      case hBeforePost: FData.BeforePost = {&closer, &TCloser::OnData}; break;
      case hAfterScroll: FData.AfterScroll = {&closer, &TCloser::OnData}; break;
      case hAfterCancel: FData.AfterCancel = {&closer, &TCloser::OnData}; break;
      case hAfterEdit: FData.AfterEdit = {&closer, &TCloser::OnData}; break;
      case hAfterDelete: FData.AfterDelete = {&closer, &TCloser::OnData}; break;
    }
    const auto click = [&](Integer ACol, Integer ARow) {
      const vcl::TRect r = FGrid->CellRect(ACol, ARow);
      FWs.Click(FGrid->Handle(), {r.Left + 3, r.Top + 3});
    };
    switch (c.Action) {
      case aEnter:
        FWs.KeyDown(vcl::VK_RETURN);
        FWs.TypeText(u"\r");
        FWs.KeyUp(vcl::VK_RETURN);
        break;
      case aTab: FWs.PressKey(vcl::VK_TAB); break;
      case aShiftTab:
      case aShiftTabRow: FWs.PressKey(vcl::VK_TAB, vcl::ssShift); break;
      case aDown: FWs.PressKey(vcl::VK_DOWN); break;
      case aShiftDown: FWs.PressKey(vcl::VK_DOWN, vcl::ssShift); break;
      case aUp: FWs.PressKey(vcl::VK_UP); break;
      case aPageDown: FWs.PressKey(vcl::VK_NEXT); break;
      case aPageUp: FWs.PressKey(vcl::VK_PRIOR); break;
      case aCtrlUp: FWs.PressKey(vcl::VK_UP, vcl::ssCtrl); break;
      case aCtrlDown: FWs.PressKey(vcl::VK_DOWN, vcl::ssCtrl); break;
      case aCtrlHome: FWs.PressKey(vcl::VK_HOME, vcl::ssCtrl); break;
      case aCtrlEnd: FWs.PressKey(vcl::VK_END, vcl::ssCtrl); break;
      case aCtrlLeft: FWs.PressKey(vcl::VK_LEFT, vcl::ssCtrl); break;
      case aRightAtEnd:
        FWs.PressKey(vcl::VK_END);
        FWs.PressKey(vcl::VK_RIGHT);
        break;
      case aCtrlDelete: FWs.PressKey(vcl::VK_DELETE, vcl::ssCtrl); break;
      case aCtrlDeleteSelected:
        Key(vcl::VK_DOWN, vcl::ssShift);
        FWs.PressKey(vcl::VK_DELETE, vcl::ssCtrl);
        break;
      case aEscape:
        FWs.PressKey(vcl::VK_ESCAPE);  // the typed text goes
        Pump();
        if (FOrm) FWs.PressKey(vcl::VK_ESCAPE);  // the edit goes
        break;
      case aWheel: FWs.Wheel(FGrid->Handle(), {3, 25}, -1); break;
      case aTypeInEditor: FWs.TypeText(u"y"); break;
      case aBackspaceInEditor:
        FWs.KeyDown(vcl::VK_BACK);
        FWs.TypeText(u"\b");
        FWs.KeyUp(vcl::VK_BACK);
        break;
      case aDeleteInEditor:
        FWs.PressKey(vcl::VK_HOME);
        FWs.PressKey(vcl::VK_DELETE);
        break;
      case aClickRow: click(2, 5); break;
      case aClickCell: click(1, 3); break;
      case aClickTitle: click(1, 0); break;
      case aLeave: FWs.Click(edit->Handle(), {3, 3}); break;
      case aThumbDrop:  // the record between the ends goes a page down
        vcl::SendMessage(FGrid->Handle(), vcl::WM_VSCROLL, static_cast<vcl::WPARAM>((3 << 16) | vcl::SB_THUMBPOSITION), 0);
        break;
    }
    Pump();
    field.OnChange = {};
    field.OnValidate = {};
    FData.BeforePost = {};
    FData.AfterScroll = {};
    FData.AfterCancel = {};
    FData.AfterEdit = {};
    FData.AfterDelete = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// The form usually owns the grid's dataset too: a Before handler of the dataset that closes the
// form for good frees the dataset under the step the grid's key asked for. The step is given up
// there and neither the dataset nor the grid is touched afterwards.
TEST_F(DBGridTest, ABeforeHandlerThatFreesTheFormWithItsDatasetLeavesBothUntouched) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void OnData(vcl::TDataSet*) { Close(); }
  };
  using TEvent = vcl::TDataSetNotifyEvent vcl::TDataSet::*;
  struct TCase {
    const char* What;
    TEvent Event;
    bool Typed;  // a letter typed into the Name cell first: the record in edit
    vcl::Word Key;
    vcl::TShiftState Shift;
  };
  const TCase cases[] = {
      {"Down, BeforeScroll", &vcl::TDataSet::BeforeScroll, false, vcl::VK_DOWN, 0},
      {"Up, BeforeScroll", &vcl::TDataSet::BeforeScroll, false, vcl::VK_UP, 0},
      {"Page Down, BeforeScroll", &vcl::TDataSet::BeforeScroll, false, vcl::VK_NEXT, 0},
      {"Ctrl+Home, BeforeScroll", &vcl::TDataSet::BeforeScroll, false, vcl::VK_HOME, vcl::ssCtrl},
      {"Down past the typed text, BeforePost", &vcl::TDataSet::BeforePost, true, vcl::VK_DOWN, 0},
      {"Tab past the typed text, BeforePost", &vcl::TDataSet::BeforePost, true, vcl::VK_TAB, 0},
      {"Ctrl+Delete, BeforeDelete", &vcl::TDataSet::BeforeDelete, false, vcl::VK_DELETE, vcl::ssCtrl},
      {"Insert, BeforeInsert", &vcl::TDataSet::BeforeInsert, false, vcl::VK_INSERT, 0},
      {"a letter typed, BeforeEdit", &vcl::TDataSet::BeforeEdit, false, 0, 0},
      {"Escape twice after the typed text, BeforeCancel", &vcl::TDataSet::BeforeCancel, true, vcl::VK_ESCAPE,
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    auto* data = new cmpl::TRxMemoryData(FOrm);
    data->FieldDefs().Add(u"N", vcl::ftInteger);
    data->FieldDefs().Add(u"Name", vcl::ftString, 20);
    data->Open();
    for (Integer i = 1; i <= 5; ++i) data->AppendRecord({vcl::Variant(i), vcl::Variant(u"name")});
    data->SetRecNo(3);
    auto* source = new vcl::TDataSource(FOrm);
    source->SetDataSet(data);
    FGrid->SetOptions(FGrid->Options() | dgEditing | dgTabs);
    FGrid->SetDataSource(source);
    FGrid->SetFocus();
    FGrid->SetSelectedIndex(1);
    Pump();
    if (c.Typed) {
      FWs.TypeText(u"x");
      Pump();
      ASSERT_EQ(data->State(), vcl::dsEdit);
    }
    TCloser closer(&FOrm);
    data->*c.Event = {&closer, &TCloser::OnData};
    if (c.Key == 0) {
      FWs.TypeText(u"y");
    } else {
      FWs.PressKey(c.Key, c.Shift);
      if (c.Key == vcl::VK_ESCAPE && FOrm) FWs.PressKey(c.Key, c.Shift);  // the first drops the text
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// An OnColExit that closes the dataset or takes the grid's data source away as the user leaves a
// cell by Tab, Right or a click leaves a closed grid and no error: the column the user was going to
// is gone.
TEST_F(DBGridTest, AColumnExitThatClosesTheDataEndsTheStepQuietly) {
  struct TSink : vcl::TObject {
    std::function<void()> Do;
    int Exited = 0;
    String Error;
    void Exit(vcl::TObject*) {
      if (Exited++ == 0) Do();
    }
    void Report(vcl::TObject*, const vcl::Exception& AE) { Error = AE.Message(); }
  };
  enum TMove { mTab, mRight, mClick };
  for (const bool unbind : {false, true})
    for (const TMove move : {mTab, mRight, mClick}) {
      SCOPED_TRACE(testing::Message() << (unbind ? "the data source taken away, " : "the data closed, ") << move);
      if (!FData.Active()) FData.Open();
      if (FData.RecordCount() == 0) Fill(3);
      FGrid->SetOptions(FGrid->Options() | dgTabs);
      Attach();
      FGrid->SetSelectedIndex(0);
      TSink sink;
      sink.Do = [&] {
        if (unbind) FGrid->SetDataSource(nullptr);
        else FData.Close();
      };
      vcl::Application()->OnException = {&sink, &TSink::Report};
      FGrid->OnColExit = {&sink, &TSink::Exit};
      if (move == mClick) {
        // On another row each time: two clicks on one spot would make a double click.
        const vcl::TRect r = FGrid->CellRect(2, unbind ? 3 : 2);
        FWs.Click(FGrid->Handle(), {r.Left + 3, r.Top + 3});
      } else {
        FWs.PressKey(move == mTab ? vcl::VK_TAB : vcl::VK_RIGHT);
      }
      Pump();
      FGrid->OnColExit = {};
      vcl::Application()->OnException = {};
      EXPECT_EQ(sink.Exited, 1);
      EXPECT_EQ(U8(sink.Error), "");
      EXPECT_LT(FGrid->Col(), FGrid->ColCount());
      FGrid->SetDataSource(nullptr);
    }
}

// An AfterScroll that closes the dataset as Down or Tab moves on to the next record leaves a closed
// grid and no error: there is nothing to append a record to any more.
TEST_F(DBGridTest, AnAfterScrollThatClosesTheDataAsTheUserMovesOnEndsTheStepQuietly) {
  struct TSink : vcl::TObject {
    cmpl::TRxMemoryData* Data = nullptr;
    int Scrolled = 0;
    String Error;
    void CloseData(vcl::TDataSet*) {
      if (Scrolled++ == 0) Data->Close();
    }
    void Report(vcl::TObject*, const vcl::Exception& AE) { Error = AE.Message(); }
  };
  struct TCase {
    const char* What;
    bool OnLast;
    vcl::Word Key;
    const char16_t* Typed;
  };
  const TCase cases[] = {
      {"Down", false, vcl::VK_DOWN, u""},         {"Down after typing", false, vcl::VK_DOWN, u"x"},
      {"Tab", false, vcl::VK_TAB, u""},           {"Tab after typing", false, vcl::VK_TAB, u"x"},
      {"Down on the last record after typing", true, vcl::VK_DOWN, u"x"},
      {"Tab on the last record after typing", true, vcl::VK_TAB, u"x"},
  };
  FGrid->SetOptions(FGrid->Options() | dgTabs | dgEditing);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FData.Active()) FData.Open();
    if (FData.RecordCount() == 0) Fill(5);
    Attach();
    if (c.OnLast) FData.Last();
    FGrid->SetSelectedIndex(1);
    Pump();
    FWs.TypeText(c.Typed);
    Pump();
    TSink sink;
    sink.Data = &FData;
    vcl::Application()->OnException = {&sink, &TSink::Report};
    FData.AfterScroll = {&sink, &TSink::CloseData};
    Key(c.Key);
    FData.AfterScroll = {};
    vcl::Application()->OnException = {};
    EXPECT_EQ(sink.Scrolled, 1);
    EXPECT_FALSE(FData.Active());
    EXPECT_EQ(U8(sink.Error), "");
    EXPECT_EQ(FGrid->RowCount(), 2);
    FGrid->SetDataSource(nullptr);
  }
}

}  // namespace
