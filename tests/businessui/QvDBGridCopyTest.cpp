// The platform data grid's copy (clipboard and strings), export file and mass delete, over a data
// dataset whose LOCKED field the user may not see.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

#include <csignal>

#include "BatchAnswers.h"
#include "ExportSheet.h"
#include "FormCloser.h"
#include "GridTestSupport.h"
#include "os/TempFolder.h"
#include "businessui/QvDBGrid.h"
#include "components/Confirm.h"
#include "core/QvError.h"
#include "memdata/DataSetIntf.h"
#include "memdata/QvMemoryData.h"
#include "runtime/QRLCommandLine.h"
#include "memdata/RxMemDS.h"
#include "core/CoreFunc.h"
#include "base/DateUtils.h"
#include "ui/Clipbrd.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "base/ScopeGuard.h"

namespace {

using namespace gridtest;
using vcl::Integer;
using vcl::String;

// Rows whose LOCKED field is hidden by data protection.
class TProtectedRows : public dynsql_test::TDataRows, public cmpl::IQvDatasetDataProtection {
 public:
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    if (AIID == cmpl::IQvDatasetDataProtection::IID) {
      *AObj = static_cast<cmpl::IQvDatasetDataProtection*>(this);
      return vcl::S_OK;
    }
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName != u"LOCKED"; }
  bool AccessibleByField(vcl::TField* AField) override { return AField->FieldName() != u"LOCKED"; }
};

/// The grid with its editor and alignment answers open to the test.
class TGridProbe : public businessui::TQvDBGrid {
 public:
  using businessui::TQvDBGrid::ColumnAlignment;
  using businessui::TQvDBGrid::GetFieldDisplayText;
  using businessui::TQvDBGrid::MayShowEditor;
  using businessui::TQvDBGrid::TQvDBGrid;
};

class QvDBGridCopyTest : public GridFixture {
 protected:
  TProtectedRows FProtected;
  TProtectedRows& FRows = FProtected;
  void SetUp() override {
    GridFixture::SetUp();
    GridFixture::FRows = &FProtected;
    FRows.AddRow(u"A000000001", 1, u"say \"hi\"", 1234.5);
    FRows.AddRow(u"A000000002", 2, u"two\r\nlines", 0.25);
    FRows.AddRow(u"A000000003", 3, u"tab\there", -3);
    FRows.AddRow(u"A000000004", 4, u"007", 10);
    FRows.Open();
    static_cast<vcl::TNumericField&>(FRows.FieldByName(u"AMOUNT")).SetDisplayFormat(u"#,##0.00");
    FSource.SetDataSet(&FRows);
    ShowGrid();
    auto* cols = FGrid->QvColumns();
    for (const char16_t* name : {u"NAME", u"AMOUNT", u"LOCKED"}) cols->AddColumn()->SetFieldName(name);
    businessui::TQvColumn* vat = cols->AddColumn();
    vat->Title()->SetCaption(u"S DPH");
    vat->ColExtender()->Props.ColumnID = u"VAT";
    vat->ColExtender()->SetActive(true);
    vat->ColExtender()->Props.ColumnType = businessui::udtExpression;
    vat->ColExtender()->SetExpression(u"[AMOUNT]*2");
    Pump();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    FOrm = nullptr;
    Pump();
    FRows.Close();
    GridFixture::TearDown();
  }
  std::string Clip() { return U8(vcl::Clipboard()->AsText()); }
};

// Text cells are quoted, protected ones hidden; every row and the heading stay on one line.
TEST_F(QvDBGridCopyTest, CopiedTextQuotesTextCellsHidesProtectedOnesAndKeepsEachRowOnOneLine) {
  FGrid->SelectRows(u"A000000001;A000000002;A000000003");
  FGrid->SaveDataToClipboard2(false, 0);
  EXPECT_EQ(Clip(),
            "N\xC3\xA1zev\tAMOUNT\tLOCKED\tS DPH\r\n"
            "\"say \"\"hi\"\"\"\t1234,50\t\"*****\"\t2469\r\n"
            "\"two lines\"\t0,25\t\"*****\"\t0,5\r\n"
            "\"tab here\"\t-3,00\t\"*****\"\t-6\r\n");
  EXPECT_EQ(Selected(), "A000000001;A000000002;A000000003") << "the selection is back";
  EXPECT_EQ(FGrid->DataSource(), &FSource);

  // By ID through the strings; nothing selected: the current row only, and nothing selected after.
  FGrid->UnselectAll();
  FRows.SetRecNo(4);
  vcl::TStringList text;
  FGrid->SaveDataToStrings(false, 1, false, false, 0, &text);
  ASSERT_EQ(text.Count(), 1);
  EXPECT_EQ(U8(text.Strings(0)), "N\xC3\xA1zev\tAMOUNT\tLOCKED\tS DPH\r\n\"007\"\t10,00\t\"*****\"\t20\r\n");
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(Current(), "A000000004");
  FGrid->SaveDataToStrings(false, 2, false, false, 0, &text);
  EXPECT_EQ(text.Count(), 4) << "the identifiers only";
  EXPECT_EQ(U8(text.Strings(3)), "VAT");

  // Titles on two lines or with a tab keep the heading on one line and its cells apart.
  FGrid->QvColumns()->QvItems(0)->Title()->SetCaption(u"Název\r\nfirmy");
  FGrid->QvColumns()->QvItems(1)->Title()->SetCaption(u"Částka\tKč\n");
  FGrid->SaveDataToStrings(false, 1, false, false, 0, &text);
  EXPECT_EQ(U8(text.Strings(0)), "Název firmy\tČástka Kč \tLOCKED\tS DPH\r\n\"007\"\t10,00\t\"*****\"\t20\r\n");
}

// A date-time cell without a date is copied as an empty cell whether its field was cleared or holds
// day 0 (the rule the multi-grid's copy follows too); a date is its quoted text.
TEST(QvDBGridCopyDates, AnEmptyDateIsCopiedAsAnEmptyCellWhetherClearedOrDayZero) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem system{&ws};
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"DT", vcl::ftDateTime);
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  data.AppendRecord({vcl::Variant(), vcl::Variant(1)});
  data.AppendRecord({vcl::Variant(vcl::TDateTime(0)), vcl::Variant(2)});
  data.AppendRecord({vcl::Variant(vcl::EncodeDate(2021, 3, 5)), vcl::Variant(3)});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  businessui::TQvDBGrid grid;
  grid.SetDataSource(&source);
  grid.SetMultiSelect(true);
  for (const char16_t* name : {u"DT", u"N"}) grid.QvColumns()->AddColumn()->SetFieldName(name);
  data.Last();
  const std::string date = U8(data.FieldByName(u"DT").Text());
  ASSERT_FALSE(date.empty());
  grid.SelectAll();
  grid.SaveDataToClipboard2(false, 0);
  EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "DT\tN\r\n\t1\r\n\t2\r\n\"" + date + "\"\t3\r\n");
  grid.SetDataSource(nullptr);
}

TEST_F(QvDBGridCopyTest, ALongCopyAsksFirstAndNoCopiesNothing) {
  FGrid->SelectRows(u"A000000001;A000000002");
  vcl::Clipboard()->SetAsText(u"before");
  FUi.AnswerNext(core::mrNo);
  FGrid->SaveDataToClipboard2(true, 1);
  ASSERT_EQ(FUi.MessageBoxes().size(), 1u);
  EXPECT_NE(FUi.MessageBoxes()[0].Text.find(u"Je označeno 2 záznamů"), String::npos);
  EXPECT_EQ(Clip(), "before");
  FGrid->SaveDataToClipboard2(true, 2);
  EXPECT_EQ(FUi.MessageBoxes().size(), 1u) << "within the limit nobody is asked";
}

// A two-field "$A$B" column copies as two columns, the second headed by B's label; a hidden column
// is left out. Copying by ID selects the copied rows again, the current one when none was selected.
TEST_F(QvDBGridCopyTest, ATwoFieldColumnCopiesAsTwoColumnsAndHiddenColumnsAreLeftOut) {
  businessui::TQvColumn* both = FGrid->QvColumns()->AddColumn();
  both->SetFieldName(u"$NAME$AMOUNT");
  both->Title()->SetCaption(u"Obojí");
  FGrid->QvColumns()->QvItems(2)->SetVisible(false);  // LOCKED
  FRows.SetRecNo(4);
  vcl::TStringList text;
  FGrid->SaveDataToStrings(false, 1, true, false, 0, &text);
  ASSERT_EQ(text.Count(), 1);
  EXPECT_EQ(U8(text.Strings(0)), "N\xC3\xA1zev\tAMOUNT\tS DPH\tObojí\tAMOUNT\r\n"
                                 "\"007\"\t10,00\t20\t\"007\"\t10,00\r\n");
  EXPECT_EQ(Selected(), "A000000004") << "the current row, selected again";

  FGrid->UnselectAll();
  FGrid->SelectRows(u"A000000003;A000000001");
  vcl::Clipboard()->SetAsText(u"before");
  FGrid->SaveDataToClipboard(false, 0);
  EXPECT_EQ(Clip(), "N\xC3\xA1zev\tAMOUNT\tS DPH\tObojí\tAMOUNT\r\n"
                    "\"say \"\"hi\"\"\"\t1234,50\t2469\t\"say \"\"hi\"\"\"\t1234,50\r\n"
                    "\"tab here\"\t-3,00\t-6\t\"tab here\"\t-3,00\r\n");
  EXPECT_EQ(Selected(), "A000000001;A000000003");
}

// Copying by ID selects the copied rows again whether the rows were walked by record number (no
// filter handler) or by bookmark (a filter handler, here one that hides the odd ID values); the copy
// holds the marked rows the dataset shows, in its order. A marked row the filter hides is neither
// copied nor selected after.
TEST_F(QvDBGridCopyTest, CopyingByIDSelectsTheCopiedRowsAgainHoweverTheyWereWalked) {
  FGrid->QvColumns()->QvItems(1)->SetVisible(false);  // AMOUNT
  FGrid->QvColumns()->QvItems(2)->SetVisible(false);  // LOCKED
  FGrid->QvColumns()->QvItems(3)->SetVisible(false);  // S DPH
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> evenOnly{
      [](vcl::TDataSet* ADs, bool& AAccept) { AAccept = ADs->FieldByName(u"ID").AsInteger() % 2 == 0; }};
  struct TCase {
    bool Filtered;
    const char* Text;
    const char* After;
  };
  const TCase cases[] = {
      {false, "\"two lines\"\r\n\"tab here\"\r\n\"007\"\r\n", "A000000002;A000000003;A000000004"},
      {true, "\"two lines\"\r\n\"007\"\r\n", "A000000002;A000000004"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filtered ? "walked by bookmark" : "walked by record number");
    // Marked while every row shows, so that the filter then hides a marked row.
    FRows.SetFiltered(false);
    FRows.OnFilterRecord = {};
    FGrid->UnselectAll();
    FGrid->SelectRows(u"A000000004;A000000002;A000000003");
    FRows.OnFilterRecord = c.Filtered ? evenOnly.Method() : vcl::TFilterRecordEvent();
    FRows.SetFiltered(c.Filtered);
    FRows.First();
    ASSERT_EQ(FGrid->IsSequenced(), !c.Filtered);
    ASSERT_EQ(Selected(), "A000000002;A000000003;A000000004");
    vcl::TStringList text;
    FGrid->SaveDataToStrings(false, 0, true, false, 0, &text);
    ASSERT_EQ(text.Count(), 1);
    EXPECT_EQ(U8(text.Strings(0)), c.Text);
    EXPECT_EQ(Selected(), c.After);
    EXPECT_EQ(FGrid->DataSource(), &FSource);
  }
  FRows.SetFiltered(false);
  FRows.OnFilterRecord = {};
}

// Two rows share an ID: the copy, by the clipboard or into strings, takes the marked one and leaves
// the mark on it, not on the other row with that ID.
TEST_F(QvDBGridCopyTest, CopyingARowWhoseIDAnotherRowSharesKeepsTheMarkOnThatRow) {
  FGrid->QvColumns()->QvItems(1)->SetVisible(false);  // AMOUNT
  FGrid->QvColumns()->QvItems(2)->SetVisible(false);  // LOCKED
  FGrid->QvColumns()->QvItems(3)->SetVisible(false);  // S DPH
  FRows.AddRow(u"A000000002", 5, u"five", 5);
  FRows.Close();
  FRows.Open();
  ASSERT_EQ(FRows.Collection()->GetCount(), 5);
  const vcl::TBookmark second = FRows.Collection()->GetItem(1)->AsDataBookmark();
  const vcl::TBookmark fifth = FRows.Collection()->GetItem(4)->AsDataBookmark();
  const std::pair<const char*, std::function<std::string()>> copies[] = {
      {"strings",
       [&] {
         vcl::TStringList text;
         FGrid->SaveDataToStrings(false, 0, true, false, 0, &text);
         return text.Count() == 1 ? U8(text.Strings(0)) : std::string("no text");
       }},
      {"clipboard",
       [&] {
         vcl::Clipboard()->SetAsText(u"before");
         FGrid->SaveDataToClipboard(false, 0);
         return Clip();
       }},
  };
  for (const auto& [name, copy] : copies) {
    SCOPED_TRACE(name);
    FGrid->UnselectAll();
    FGrid->SelectedRows()->SetSelected(fifth, true);
    const std::string text = copy();
    EXPECT_NE(text.find("\"five\"\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("two lines"), std::string::npos) << text;
    EXPECT_TRUE(FGrid->SelectedRows()->Find(fifth));
    EXPECT_FALSE(FGrid->SelectedRows()->Find(second));
    EXPECT_EQ(FGrid->SelectedRows()->Count(), 1);
  }
}

// One cell to the clipboard: the selected column's field text (a number by its display format
// without thousands separators, "*****" for a protected field), field A of a "$A$B" column, an
// expression column's value.
TEST_F(QvDBGridCopyTest, OneCellIsCopiedAsTheColumnShowsIt) {
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"$NAME$AMOUNT");
  FGrid->SetOptions(FGrid->Options() & ~qvcl::dgRowSelect);  // cells, not rows, are selected
  const std::pair<Integer, const char*> cells[] = {
      {0, "say \"hi\""}, {1, "1234,50"}, {2, "*****"}, {3, "2469"}, {4, "say \"hi\""}};
  for (const auto& [column, expected] : cells) {
    vcl::Clipboard()->SetAsText(u"before");
    FGrid->SetSelectedIndex(column);
    FGrid->CopyCellContentToClipboard();
    EXPECT_EQ(Clip(), expected) << column;
  }
}

// The column last pressed with the mouse is gone when the columns are laid out anew: the cell copy
// takes the selected column instead of the freed one.
TEST_F(QvDBGridCopyTest, ACellCopyAfterThePressedColumnWentTakesTheSelectedOne) {
  FGrid->SetOptions(FGrid->Options() & ~qvcl::dgRowSelect);
  const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset() + 1, FGrid->TitleOffset());
  FWs.Click(FGrid->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  Pump();
  vcl::Clipboard()->SetAsText(u"before");
  FGrid->CopyCellContentToClipboard();
  ASSERT_EQ(Clip(), "1234,50") << "the pressed column";
  FGrid->QvColumns()->Clear();
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"NAME");
  Pump();
  FGrid->SetSelectedIndex(0);
  FGrid->CopyCellContentToClipboard();
  EXPECT_EQ(Clip(), "say \"hi\"");
}

// Nothing marked: the export holds the current row only and marks nothing; when no program takes the
// file the user is told so.
TEST_F(QvDBGridCopyTest, AnExportWithoutMarksTakesTheCurrentRowAndSaysWhenNoProgramOpensIt) {
  String opened;
  FGrid->ExportTarget.Open = [&](const String& AName) {
    opened = AName;
    return false;
  };
  FRows.SetRecNo(4);
  FGrid->ExportData(false, 0);
  ASSERT_FALSE(opened.empty());
  const TSheet sheet = ReadSheet(opened);
  ASSERT_EQ(sheet.Rows.size(), 2u);
  EXPECT_EQ(Texts(sheet.Rows[0]), (std::vector<std::string>{"N\xC3\xA1zev", "AMOUNT", "LOCKED", "S DPH"}));
  EXPECT_EQ(Texts(sheet.Rows[1]), (std::vector<std::string>{"007", "10,00", "*****", "20"}));
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(Current(), "A000000004");
  ASSERT_EQ(FUi.MessageBoxes().size(), 1u);
  EXPECT_EQ(U8(FUi.MessageBoxes()[0].Caption), "Chyba");
  EXPECT_EQ(U8(FUi.MessageBoxes()[0].Text), "Nebyl nalezen žádný tabulkový procesor.");
}

// Marked rows that are gone by the time the export walks them are left out; when none is left the
// export still carries the row the grid stands on, once.
TEST_F(QvDBGridCopyTest, AnExportWhoseMarkedRowsAreGoneTakesTheCurrentRowOnce) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  for (Integer i = 1; i <= 3; ++i) data.AppendRecord({vcl::Variant(i * 11)});
  dynsql_test::THandler<void(vcl::TDataSet*, bool&)> all{[](vcl::TDataSet*, bool& AAccept) { AAccept = true; }};
  data.OnFilterRecord = all.Method();  // walked by bookmarks, not by record numbers
  vcl::TDataSource source;
  source.SetDataSet(&data);
  auto* grid = new TGridProbe(FOrm);
  grid->SetParent(FOrm);
  grid->SetMultiSelect(true);
  grid->SetDataSource(&source);
  ASSERT_FALSE(grid->IsSequenced());
  std::vector<std::string> exported;
  grid->ExportTarget.Open = [&](const String& AName) {
    exported.clear();
    for (const std::vector<TSheetCell>& row : ReadSheet(AName).Rows) exported.push_back(Texts(row).at(0));
    return true;
  };
  data.SetRecNo(2);
  vcl::TBookmark gone(4, 0);
  gone[0] = 99;  // a row no longer in the dataset
  grid->SelectedRows()->SetSelected(gone, true);
  grid->ExportData(false, 0);
  EXPECT_EQ(exported, (std::vector<std::string>{"N", "22"}));
  data.SetRecNo(1);
  grid->SelectedRows()->SetSelected(data.GetBookmark(), true);
  data.SetRecNo(3);
  grid->ExportData(false, 0);
  EXPECT_EQ(exported, (std::vector<std::string>{"N", "11"})) << "a row still there: only it";
  grid->SetDataSource(nullptr);
}

// A protected field shows "*****" in a plain cell and in a linked extender column of any display
// type; a check-box column over it paints a disabled box.
TEST_F(QvDBGridCopyTest, AProtectedFieldShowsStarsAlsoThroughALinkedColumn) {
  auto* grid = new TGridProbe(FOrm);
  grid->SetParent(FOrm);
  grid->SetBounds(0, 0, 480, 200);
  grid->SetDataSource(&FSource);
  EXPECT_EQ(U8(grid->GetFieldDisplayText(FRows.FindField(u"LOCKED"))), "*****");
  EXPECT_EQ(U8(grid->GetFieldDisplayText(FRows.FindField(u"NAME"))), "say \"hi\"");
  grid->QvColumns()->Clear();
  businessui::TQvColumn* check = nullptr;
  for (const businessui::TQvUserDefColDisplayType display :
       {businessui::uddtDefault, businessui::uddtCheck, businessui::uddtPercent, businessui::uddtDifferenceInQuantity}) {
    businessui::TQvColumn* c = grid->QvColumns()->AddColumn();
    c->SetWidth(60);
    c->ColExtender()->SetActive(true);
    c->ColExtender()->Props.ColumnType = businessui::udtLinked;
    c->ColExtender()->Props.DisplayType = display;
    c->ColExtender()->Props.FieldName = u"LOCKED";
    EXPECT_EQ(U8(c->ColExtender()->GetDisplayValueAsString()), "*****") << display;
    if (display == businessui::uddtCheck) check = c;
  }
  grid->Invalidate();
  Pump();
  const vcl::TRect r = grid->CellRect(grid->IndicatorOffset() + check->Index(), grid->TitleOffset() + 1);
  Integer face = 0;
  for (Integer y = r.Top; y < r.Bottom; ++y)
    for (Integer x = r.Left; x < r.Right; ++x) face += FWs.PixelAt(grid->Handle(), {x, y}) == vcl::ColorToRGB(vcl::clBtnFace);
  EXPECT_GE(face, 144) << "the 12 x 12 inside of a disabled check box";
}

/// A custom style whose check box is a solid block of 20 x 9 pixels: lime unchecked, red checked,
/// blue mixed; it paints well beyond the rectangle it is given, the clip alone keeps it in place.
class TBlockCheckStyle : public vcl::TCustomStyle {
 public:
  String Name() const override { return u"Blocks"; }

 protected:
  bool DoGetElementSize(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails, vcl::TSize& ASize,
                        Integer ADpi) override {
    if (ADetails.Element == vcl::teButton && ADetails.Part == 3) {
      ASize = {20, 9};
      return true;
    }
    return vcl::TCustomStyle::DoGetElementSize(ACanvas, ADetails, ASize, ADpi);
  }
  bool DoDrawElement(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails, const vcl::TRect& R,
                     const vcl::TRect* AClipRect, Integer ADpi) override {
    if (ADetails.Element != vcl::teButton || ADetails.Part != 3)
      return vcl::TCustomStyle::DoDrawElement(ACanvas, ADetails, R, AClipRect, ADpi);
    ACanvas->Brush()->SetStyle(vcl::bsSolid);
    ACanvas->Brush()->SetColor(ADetails.State == 1 ? vcl::clLime : ADetails.State == 5 ? vcl::clRed
                               : ADetails.State == 9 ? vcl::clBlue : vcl::clYellow);
    ACanvas->FillRect(vcl::TRect{R.Left - 30, R.Top, R.Right + 30, R.Bottom});
    return true;
  }
};

// Under a custom style a check-box cell shows the style's element at the element's own size, one
// pixel left of where the box would stand, and clipped to the cell: unchecked and checked in their
// normal states, a box the user may not see in the mixed state.
TEST_F(QvDBGridCopyTest, UnderACustomStyleTheCheckBoxCellDrawsTheStylesElement) {
  TBlockCheckStyle style;
  vcl::TStyleManager::SetStyle(&style);
  vcl::TScopeExit back([] { vcl::TStyleManager::SetStyle(nullptr); });
  auto* cols = FGrid->QvColumns();
  cols->Clear();
  const auto checkColumn = [&](Integer AWidth, qvcl::TAlignment AAlignment, businessui::TQvUserDefColType AType,
                               const String& AFieldOrExpression) {
    businessui::TQvColumn* c = cols->AddColumn();
    c->SetWidth(AWidth);
    c->SetAlignment(AAlignment);
    c->ColExtender()->SetActive(true);
    c->ColExtender()->Props.ColumnType = AType;
    c->ColExtender()->Props.DisplayType = businessui::uddtCheck;
    if (AType == businessui::udtLinked) c->ColExtender()->Props.FieldName = AFieldOrExpression;
    else c->ColExtender()->SetExpression(AFieldOrExpression);
    return c;
  };
  checkColumn(60, qvcl::taCenter, businessui::udtExpression, u"[AMOUNT] > 100");
  checkColumn(60, qvcl::taLeftJustify, businessui::udtLinked, u"LOCKED");
  checkColumn(12, qvcl::taCenter, businessui::udtExpression, u"[AMOUNT] > 100");
  cols->AddColumn()->SetFieldName(u"NAME");
  FRows.Last();  // the rows shown are not the current one
  FGrid->Invalidate();
  Pump();
  // The pixels of AColour in the cell (ACol, row ARow), from AOut pixels left of it, and the left-
  // and top-most of them.
  struct TInk {
    Integer Count = 0, Left = 1 << 20, Top = 1 << 20;
  };
  const auto ink = [&](Integer ACol, Integer ARow, vcl::TColor AColour, Integer AOut = 1) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset() + ACol, FGrid->TitleOffset() + ARow);
    TInk i;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left - AOut; x < r.Right; ++x)
        if (FWs.PixelAt(FGrid->Handle(), {x, y}) == vcl::ColorToRGB(AColour)) {
          ++i.Count;
          i.Left = std::min(i.Left, x);
          i.Top = std::min(i.Top, y);
        }
    return i;
  };
  const auto cell = [&](Integer ACol, Integer ARow) {
    return FGrid->CellRect(FGrid->IndicatorOffset() + ACol, FGrid->TitleOffset() + ARow);
  };
  // Centred: the element's 20 x 9 pixels, one pixel left of the centre, vertically centred.
  const vcl::TRect c0 = cell(0, 0);
  const TInk checked = ink(0, 0, vcl::clRed);  // 1234.5
  EXPECT_EQ(checked.Count, 20 * 9);
  EXPECT_EQ(checked.Left, c0.Left + (c0.Width() - 20) / 2 - 1);
  EXPECT_EQ(checked.Top, c0.Top + (c0.Height() - 9) / 2);
  EXPECT_EQ(ink(0, 0, vcl::clLime).Count, 0);
  EXPECT_EQ(ink(0, 1, vcl::clLime).Count, 20 * 9) << "0.25: unchecked";
  EXPECT_EQ(ink(0, 1, vcl::clRed).Count, 0);
  // Left aligned, the protected field: the mixed state a blank's width in, less the one pixel.
  vcl::TCanvas& cv = *FGrid->Canvas();
  cv.Font()->Assign(*FGrid->Font());
  const TInk mixed = ink(1, 0, vcl::clBlue);
  EXPECT_EQ(mixed.Count, 20 * 9);
  EXPECT_EQ(mixed.Left, cell(1, 0).Left + cv.TextWidth(u" ") - 1);
  EXPECT_EQ(ink(1, 0, vcl::clRed).Count + ink(1, 0, vcl::clLime).Count, 0);
  // A cell narrower than the element: the box starts at the cell's left edge, one pixel out, and
  // nothing is painted outside the cell.
  const vcl::TRect c2 = cell(2, 1);
  const TInk narrow = ink(2, 1, vcl::clLime);
  EXPECT_EQ(narrow.Left, c2.Left);
  EXPECT_EQ(narrow.Count, c2.Width() * 9);
  EXPECT_EQ(ink(3, 1, vcl::clLime, 0).Count, 0) << "the next column stays clean";
}

// A date field holding the platform's null date shows an empty cell; a blob shows its bytes as text.
TEST_F(QvDBGridCopyTest, ANullDateShowsNothingAndABlobItsText) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"WHEN", vcl::ftDateTime);
  data.FieldDefs().Add(u"DATA", vcl::ftBlob);
  data.Open();
  data.AppendRecord({vcl::Variant(core::CFxDate::NullDate()), vcl::Variant(u"obsah")});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  auto* grid = new TGridProbe(FOrm);
  grid->SetDataSource(&source);
  EXPECT_EQ(U8(grid->GetFieldDisplayText(data.FindField(u"WHEN"))), "");
  EXPECT_EQ(U8(grid->GetFieldDisplayText(data.FindField(u"DATA"))), "obsah");
  data.Edit();
  data.FieldByName(u"WHEN").SetAsDateTime(vcl::EncodeDate(2026, 12, 14));
  data.Post();
  EXPECT_NE(U8(grid->GetFieldDisplayText(data.FindField(u"WHEN"))), "") << "a real date shows";
  grid->SetDataSource(nullptr);
}

// Each cell as "type value format text" ("-" for what it lacks).
std::vector<std::string> Described(const std::vector<TSheetCell>& ARow) {
  std::vector<std::string> out;
  const auto part = [](const std::string& AS) { return AS.empty() ? std::string("-") : AS; };
  for (const TSheetCell& c : ARow)
    out.push_back(part(c.Type) + " " + part(c.Value) + " " + part(c.Format) + " " + part(c.Text));
  return out;
}

// The export over the data dataset: text fields are text in a text format (leading zeros kept, a
// multi-line text one cell of two paragraphs), numbers are numbers in their display format's number
// format, a protected field is the text "*****", an expression column without a mask is text.
TEST_F(QvDBGridCopyTest, TheExportFileTypesEachCellByItsColumn) {
  String opened;
  FGrid->ExportTarget.Open = [&](const String& AName) {
    opened = AName;
    return true;
  };
  FGrid->SelectRows(u"A000000002;A000000004");
  FGrid->ExportData(false, 0);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.substr(opened.size() - 5), u".fods");
  const TSheet sheet = ReadSheet(opened);
  EXPECT_EQ(sheet.Name, "Seznam");
  ASSERT_EQ(sheet.Rows.size(), 3u);
  EXPECT_EQ(Described(sheet.Rows[0]), (std::vector<std::string>{"string - - N\xC3\xA1zev", "string - - AMOUNT",
                                                                 "string - - LOCKED", "string - - S DPH"}));
  EXPECT_EQ(Described(sheet.Rows[1]),
            (std::vector<std::string>{"string - text two\nlines", "float 0.25 number 2 grouped 0,25", "string - - *****",
                                      "string - text 0,5"}));
  EXPECT_EQ(Described(sheet.Rows[2]), (std::vector<std::string>{"string - text 007", "float 10 number 2 grouped 10,00",
                                                                 "string - - *****", "string - text 20"}));
  EXPECT_EQ(Selected(), "A000000002;A000000004");
  EXPECT_EQ(FGrid->DataSource(), &FSource);
}

// An expression column with a number mask gives numbers in the mask's format; a value it cannot read
// as one stays the text it shows.
TEST_F(QvDBGridCopyTest, AnExpressionColumnWithAMaskGivesNumbers) {
  businessui::TQvColExtender* vat = FGrid->QvColumns()->QvItems(3)->ColExtender();
  vat->Props.DisplayMask = u"#,##0.000";
  String opened;
  FGrid->ExportTarget.Open = [&](const String& AName) {
    opened = AName;
    return true;
  };
  FGrid->SelectRows(u"A000000001;A000000003");
  FGrid->ExportData(false, 0);
  const TSheet sheet = ReadSheet(opened);
  ASSERT_EQ(sheet.Rows.size(), 3u);
  EXPECT_EQ(Described(sheet.Rows[1]).at(3), "float 2469 number 3 grouped 2469,000");
  EXPECT_EQ(Described(sheet.Rows[2]).at(3), "float -6 number 3 grouped -6,000");
  EXPECT_EQ(Described(sheet.Rows[2]).at(0), "string - text tab here") << "a tab is a blank";
}

/// A grid of its own over an in-memory dataset of every kind of column an export carries.
class QvDBGridExportTest : public QvDBGridCopyTest {
 protected:
  cmpl::TRxMemoryData FMem;
  vcl::TDataSource FMemSource;
  TGridProbe* FMemGrid = nullptr;
  String FOpened;

  static inline const std::string kCzech = reinterpret_cast<const char*>(u8"Příšerně žluťoučký kůň úpěl ďábelské ódy");
  static inline const std::string kMarkup = "A & B <c> \"d\" 'e' ]]>";

  void SetUp() override {
    QvDBGridCopyTest::SetUp();
    FMem.FieldDefs().Add(u"KOD", vcl::ftString, 10);
    FMem.FieldDefs().Add(u"NAZEV", vcl::ftWideString, 200);
    FMem.FieldDefs().Add(u"CASTKA", vcl::ftFloat);
    FMem.FieldDefs().Add(u"KURZ", vcl::ftFloat);
    FMem.FieldDefs().Add(u"POCET", vcl::ftLargeint);
    FMem.FieldDefs().Add(u"DATUM", vcl::ftDate);
    FMem.FieldDefs().Add(u"ZMENA", vcl::ftDateTime);
    FMem.Open();
    static_cast<vcl::TNumericField&>(FMem.FieldByName(u"CASTKA")).SetDisplayFormat(u"#,##0.00");
    static_cast<vcl::TNumericField&>(FMem.FieldByName(u"KURZ")).SetDisplayFormat(u"0.000");
    FMem.FieldByName(u"NAZEV").SetDisplayLabel(u"N\u00E1zev polo\u017Eky");
    FMem.AppendRecord({vcl::Variant(u"007"), vcl::Variant(vcl::Utf8ToString(kCzech)), vcl::Variant(1234567.5),
                       vcl::Variant(25.125), vcl::Variant(static_cast<vcl::Int64>(9007199254740993)),
                       vcl::Variant::FromDateTime(vcl::EncodeDate(2026, 12, 14)),
                       vcl::Variant::FromDateTime(vcl::EncodeDate(2026, 1, 2) + vcl::EncodeTime(8, 5, 9, 0))});
    FMem.AppendRecord({vcl::Variant(u"010"), vcl::Variant(vcl::Utf8ToString(kMarkup) + u"\r\n" + String(150, u'x')),
                       vcl::Variant(-0.25), vcl::Null(), vcl::Null(), vcl::Null(), vcl::Null()});
    FMemSource.SetDataSet(&FMem);
    FMemGrid = new TGridProbe(FOrm);
    FMemGrid->SetParent(FOrm);
    FMemGrid->SetMultiSelect(true);
    FMemGrid->SetDataSource(&FMemSource);
    FMemGrid->ExportTarget.Open = [this](const String& AName) {
      FOpened = AName;
      return true;
    };
  }
  void TearDown() override {
    FMemGrid->SetDataSource(nullptr);
    QvDBGridCopyTest::TearDown();
  }
};

// Every row of a real dataset goes in by its column's type and format, Czech text byte for byte in
// UTF-8, markup characters escaped and read back whole; a column is as wide as its longest line, at
// most 100 characters.
TEST_F(QvDBGridExportTest, CellsKeepTheirTypesFormatsAndTextsAndColumnsTheirCappedWidths) {
  for (Integer recNo : {1, 2}) {
    FMem.SetRecNo(recNo);
    FMemGrid->SelectedRows()->SetSelected(FMem.GetBookmark(), true);
  }
  FMemGrid->ExportData(false, 0);
  ASSERT_FALSE(FOpened.empty());
  const TSheet sheet = ReadSheet(FOpened);
  EXPECT_EQ(sheet.Bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_NE(sheet.Bytes.find(">" + kCzech + "<"), std::string::npos) << "the Czech text as UTF-8 bytes";
  EXPECT_NE(sheet.Bytes.find("N\xC3\xA1zev polo\xC5\xBEky"), std::string::npos);
  EXPECT_NE(sheet.Bytes.find("A &amp; B &lt;c&gt;"), std::string::npos);
  ASSERT_EQ(sheet.Rows.size(), 3u);
  EXPECT_EQ(Texts(sheet.Rows[0]), (std::vector<std::string>{"KOD", "N\xC3\xA1zev polo\xC5\xBEky", "CASTKA", "KURZ",
                                                            "POCET", "DATUM", "ZMENA"}));
  const std::vector<std::string> first = Described(sheet.Rows[1]);
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[0], "string - text 007");
  EXPECT_EQ(first[1], "string - text " + kCzech);
  EXPECT_EQ(first[2], "float 1234567.5 number 2 grouped 1234567,50");
  EXPECT_EQ(first[3], "float 25.125 number 3 25,125");
  EXPECT_EQ(first[4], "float 9007199254740993 - 9007199254740993") << "a 64-bit whole number stays whole";
  EXPECT_EQ(first[5].substr(0, 21), "date 2026-12-14 date ");
  EXPECT_EQ(first[6].substr(0, 33), "date 2026-01-02T08:05:09 datetime");
  const std::vector<std::string> second = Described(sheet.Rows[2]);
  ASSERT_EQ(second.size(), 7u);
  EXPECT_EQ(second[1], "string - text " + kMarkup + "\n" + std::string(150, 'x'));
  EXPECT_EQ(second[2], "float -0.25 number 2 grouped -0,25");
  for (size_t i = 3; i < 7; ++i) EXPECT_EQ(second[i], "- - - -") << "an empty cell " << i;
  // Widths at 2 mm a character: "KOD" and "007"; the 150 characters cut to 100; "1234567,50".
  ASSERT_EQ(sheet.ColumnWidths.size(), 7u);
  EXPECT_EQ(sheet.ColumnWidths[0], "6mm");
  EXPECT_EQ(sheet.ColumnWidths[1], "200mm");
  EXPECT_EQ(sheet.ColumnWidths[2], "20mm");
  EXPECT_EQ(Selected(), "") << "the helper reads the fixture's rows, none of them marked";
  EXPECT_EQ(FMemGrid->SelectedRows()->Count(), 2) << "the marks are back";
  EXPECT_EQ(FMemGrid->DataSource(), &FMemSource);
}

// A field's text handler may close the rows while the grid exports or copies them (the host's data
// module lets them go): the work ends there, no sheet or copy of part of the rows is made, and the
// grid stays usable over the rows opened again.
TEST_F(QvDBGridExportTest, RowsClosedByATextHandlerMidwayAreNotExportedOrCopiedInPart) {
  FMemGrid->QvColumns()->AddColumn()->SetFieldName(u"KOD");
  FMemGrid->QvColumns()->AddColumn()->SetFieldName(u"NAZEV");
  const struct {
    const char* What;
    std::function<void()> Act;
  } cases[] = {
      {"a copy by bookmark", [&] { FMemGrid->SaveDataToClipboard2(false, 0); }},
      {"an export", [&] { FMemGrid->ExportData(false, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Memory rows closed come back empty.
    if (FMem.RecordCount() < 2) {
      for (const char16_t* code : {u"001", u"002"}) {
        FMem.Append();
        FMem.FieldByName(u"KOD").SetAsString(code);
        FMem.FieldByName(u"NAZEV").SetAsString(u"Položka");
        FMem.Post();
      }
    }
    FMemGrid->SelectedRows()->Clear();
    for (Integer recNo : {1, 2}) {
      FMem.SetRecNo(recNo);
      FMemGrid->SelectedRows()->SetSelected(FMem.GetBookmark(), true);
    }
    int calls = 0;
    dynsql_test::THandler<void(vcl::TField*, String&, bool)> closing{[&](vcl::TField* AField, String& AText, bool) {
      AText = AField->AsString();
      if (++calls == 1) FMem.Close();
    }};
    FMem.FieldByName(u"NAZEV").OnGetText = closing.Method();
    FOpened.clear();
    vcl::Clipboard()->SetAsText(u"before");
    try {
      c.Act();
    } catch (const vcl::Exception& e) {
      ADD_FAILURE() << "raised: " << U8(e.Message());
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(FMem.Active());
    EXPECT_TRUE(FOpened.empty()) << "a sheet of part of the rows was offered";
    EXPECT_EQ(Clip(), "before");
    FMem.Open();
    FMemGrid->Invalidate();
    Pump();
    EXPECT_EQ(FMemGrid->DataSource(), &FMemSource);
  }
}

// A file that cannot be written whole is a clear error: nothing is left in the temporary folder, no
// program is started, and the grid has its data source, position and marks back.
TEST_F(QvDBGridExportTest, AFileThatCannotBeWrittenLeavesNothingAndSaysWhy) {
  ostest::TempFolder folder;
  ostest::ScopedEnv tmp(u"TMPDIR", folder / "");
  FMem.SetRecNo(1);
  FMemGrid->SelectedRows()->SetSelected(FMem.GetBookmark(), true);
  FMem.SetRecNo(2);
  std::string error;
  {
    // Files may grow to 1 KiB only: the write fails half-way, as on a full disk.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    vcl::TScopeExit back([&] {
      ::setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, oldSignal);
    });
    try {
      FMemGrid->ExportData(false, 0);
    } catch (const vcl::Exception& e) {
      error = U8(e.Message());
    }
  }
  EXPECT_EQ(error.rfind("Soubor pro tabulkov\xC3\xBD procesor " + U8(folder / ""), 0), 0u) << error;
  EXPECT_NE(error.find(".fods nelze zapsat: "), std::string::npos) << error;
  EXPECT_TRUE(FOpened.empty()) << "no program was started";
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(U8(folder / "")))) << "nothing half-written is left";
  EXPECT_EQ(FMemGrid->SelectedRows()->Count(), 1);
  EXPECT_EQ(FMem.RecNo(), 2);
  EXPECT_EQ(FMemGrid->DataSource(), &FMemSource);
}

/// The path of a program found on PATH; empty when none.
std::string OnPath(const std::string& AProgram) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / AProgram)) return dir + "/" + AProgram;
  return {};
}

// Where LibreOffice is installed, it reads the export file as the user's program would: its sheet
// written back as text has the grid's cells, the multi-line one whole, the leading zeros kept.
TEST_F(QvDBGridCopyTest, TheSpreadsheetProgramReadsTheExportKeepingLeadingZeros) {
  const std::string soffice = OnPath("soffice");
  if (soffice.empty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed, so its reading of the export file is not checked";
  String exported;
  FGrid->ExportTarget.Open = [&](const String& AName) {
    exported = AName;
    return true;
  };
  FGrid->SelectRows(u"A000000002;A000000004");
  FGrid->ExportData(false, 0);
  ASSERT_FALSE(exported.empty());
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("grid-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(out);
  const std::string command = "'" + soffice + "' --headless -env:UserInstallation=file://" + out.string() +
                              "/profile --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1' --outdir '" +
                              out.string() + "' '" + U8(exported) + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out / (std::filesystem::path(U8(exported)).stem().string() + ".csv"), std::ios::binary);
  std::stringstream sheet;
  sheet << in.rdbuf();
  std::filesystem::remove_all(out);
  const std::string text = sheet.str();
  EXPECT_NE(text.find("\"two\nlines\""), std::string::npos) << text;
  EXPECT_NE(text.find("007\t10,00"), std::string::npos) << text;
}

TEST(QvDBGridExportFormat, NumberFormatsBecomeSpreadsheetFormats) {
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"#,##0.00", "# ##0,00"}, {u"0.000", "0,000"}, {u"#", "0"}, {u"", "@"}, {u"#,##0.0;-#,##0.0", "# ##0,0"}};
  for (const auto& [native, sheet] : rows)
    EXPECT_EQ(U8(businessui::TQvDBGrid::iConvertNativeFormatToExcelFormat(native)), sheet) << U8(native);
}

// The spreadsheet program is started on the file itself: the file says how its cells read.
TEST(QvDBGridExportFormat, TheSpreadsheetProgramGetsTheFileAlone) {
  const std::vector<std::vector<String>> programs = businessui::TQvDBGrid::SpreadsheetPrograms(u"/tmp/a.fods");
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0], (std::vector<String>{u"libreoffice", u"--calc", u"/tmp/a.fods"}));
  EXPECT_EQ(programs[1], (std::vector<String>{u"xdg-open", u"/tmp/a.fods"}));
}

// The host's switch "ExportDataToOffice" chooses the program an export is offered to: 1 the
// desktop's handler first, 2 the office suite alone, anything else whichever is installed (the
// office suite first); the value is read as a number and truncated.
TEST(QvDBGridExportFormat, TheHostsSwitchChoosesTheSpreadsheetProgram) {
  const std::pair<const char16_t*, const char*> rows[] = {
      {nullptr, "libreoffice xdg-open"},      {u"--ExportDataToOffice:1", "xdg-open libreoffice"},
      {u"/ExportDataToOffice=2", "libreoffice"}, {u"-ExportDataToOffice:2.9", "libreoffice"}, {u"-ExportDataToOffice:1,5", "xdg-open libreoffice"},
      {u"-ExportDataToOffice", "libreoffice xdg-open"}, {u"-ExportDataToOffice:x", "libreoffice xdg-open"},
      {u"-ExportDataToOffice:3", "libreoffice xdg-open"},
  };
  for (const auto& [param, programs] : rows) {
    std::vector<String> params;
    if (param) params.push_back(param);
    qrl::SetCmdLineParams(&params);
    std::string names;
    for (const std::vector<String>& argv : businessui::TQvDBGrid::SpreadsheetPrograms(u"/tmp/a.fods"))
      names += (names.empty() ? "" : " ") + U8(argv.front());
    qrl::SetCmdLineParams(nullptr);
    EXPECT_EQ(names, programs) << (param ? U8(param) : "no switch");
  }
}

using gridtest::TBatchAnswers;

TEST_F(QvDBGridCopyTest, MassDeleteCollectsErrorsAndCancelStopsTheBatch) {
  // Three rows; deleting A000000002 fails.
  dynsql_test::THandler<void(vcl::TDataSet*)> before{[](vcl::TDataSet* ADs) {
    if (ADs->FieldByName(u"ID").AsInteger() == 2) throw core::QvError(7, u"Záznam je zamčen", core::esSerious);
  }};
  FRows.BeforeDelete = before.Method();
  FGrid->SelectRows(u"A000000001;A000000002;A000000003");
  FUi.AnswerNext(core::mrYes);
  TBatchAnswers forms({});
  FGrid->DoDelete();
  ASSERT_EQ(FUi.MessageBoxes().size(), 1u);
  EXPECT_NE(FUi.MessageBoxes()[0].Text.find(u"Opravdu chcete vymazat 3 označené záznamy?"), String::npos);
  EXPECT_EQ(U8(forms.Result), "Počet smazaných záznamů: 2");
  EXPECT_NE(forms.Errors.find(u"- Záznam je zamčen"), String::npos) << U8(forms.Errors);
  EXPECT_EQ(FRows.RecordCount(), 2);
}

// A copy while a record is being inserted among the marked rows posts it before it takes the rows:
// the marked rows are copied and stay marked, and the grid stays on the new record. (Posted by the
// walk's first move, the new record shifted the rows taken: it was copied and marked in place of a
// marked one, and the grid came back to another row.)
TEST_F(QvDBGridCopyTest, ACopyWhileARecordIsInsertedPostsItFirstAndCopiesTheMarkedRows) {
  const std::pair<const char*, std::function<void()>> copies[] = {
      {"by ID", [&] { FGrid->SaveDataToClipboard(false, 0); }},
      {"by bookmark", [&] { FGrid->SaveDataToClipboard2(false, 0); }},
  };
  for (const auto& [what, copy] : copies) {
    SCOPED_TRACE(what);
    FGrid->SelectRows(u"A000000002;A000000003");
    FRows.First();
    FRows.Next();
    FRows.Insert();
    FRows.FieldByName(u"ID").SetAsInteger(9);
    FRows.FieldByName(u"NAME").SetAsString(u"new");
    copy();
    EXPECT_EQ(FRows.State(), vcl::dsBrowse);
    const std::string text = Clip();
    EXPECT_NE(text.find("\"two lines\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"tab here\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"new\""), std::string::npos) << text;
    EXPECT_EQ(Selected(), "A000000002;A000000003");
    EXPECT_EQ(U8(FRows.FieldByName(u"NAME").AsString()), "new") << "the grid stays on the new record";
    FRows.Delete();
  }
}

// A dataset handler that closes the form for good while the grid deletes or copies its marked rows
// (the last wanted row gone ends the dialog): the freed grid is touched no more, no further row is
// deleted, nothing is copied, and the dataset keeps its own delete question.
TEST_F(QvDBGridCopyTest, ADatasetHandlerThatFreesTheFormEndsTheGridsRowWork) {
  mvtest::TFormCloser closer(&FOrm);
  dynsql_test::THandler<void(vcl::TDataSet*)> freeForm{[&](vcl::TDataSet*) { closer.Close(); }};
  vcl::TStringList strings;
  Integer opened = 0;
  struct TCase {
    const char* What;
    vcl::TDataSetNotifyEvent vcl::TDataSet::*Handler;
    Integer Deleted;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"a mass delete whose AfterDelete frees the form", &vcl::TDataSet::AfterDelete, 1, [&] { FGrid->DoDelete(); }},
      {"a mass delete whose AfterScroll frees the form", &vcl::TDataSet::AfterScroll, 0, [&] { FGrid->DoDelete(); }},
      {"a copy to the clipboard whose AfterScroll frees the form", &vcl::TDataSet::AfterScroll, 0,
       [&] { FGrid->SaveDataToClipboard(false, 0); }},
      {"a copy by bookmark whose AfterScroll frees the form", &vcl::TDataSet::AfterScroll, 0,
       [&] { FGrid->SaveDataToClipboard2(false, 0); }},
      {"a copy to strings whose AfterScroll frees the form", &vcl::TDataSet::AfterScroll, 0,
       [&] { FGrid->SaveDataToStrings(false, 1, true, true, 0, &strings); }},
      {"an export whose BeforeScroll frees the form", &vcl::TDataSet::BeforeScroll, 0,
       [&] {
         FGrid->ExportTarget.Open = [&](const String&) { return ++opened > 0; };
         FGrid->ExportData(false, 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) {
      ShowGrid();
      for (const char16_t* name : {u"NAME", u"AMOUNT"}) FGrid->QvColumns()->AddColumn()->SetFieldName(name);
    }
    FGrid->SelectRows(u"A000000002;A000000003;A000000004");
    const Integer before = FRows.RecordCount();
    closer.Count = 0;
    if (std::string(c.What).find("delete") != std::string::npos) FUi.AnswerNext(core::mrYes);
    TBatchAnswers forms({});
    vcl::Clipboard()->SetAsText(u"before");
    FRows.*c.Handler = freeForm.Method();
    c.Act();
    FRows.*c.Handler = {};
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(FRows.RecordCount(), before - c.Deleted) << "the batch ends with the grid";
    EXPECT_EQ(Clip(), "before");
    EXPECT_EQ(strings.Count(), 0);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(FRows.OnValidateDelete) << "the dataset's own question is back";
    EXPECT_EQ(FUi.PendingAnswers(), 0u);
  }
}

// A field's text handler may close the form for good while the grid copies or exports its rows: the
// walk ends there, nothing is copied or exported, and neither the freed grid nor its columns are
// touched again.
TEST_F(QvDBGridCopyTest, AFieldTextHandlerThatFreesTheFormEndsTheCopy) {
  mvtest::TFormCloser closer(&FOrm);
  mvtest::TTextCloser text;
  vcl::TStringList strings;
  Integer opened = 0;
  const struct {
    const char* What;
    std::function<void()> Act;
  } cases[] = {
      {"a copy to the clipboard", [&] { FGrid->SaveDataToClipboard(false, 0); }},
      {"a copy by bookmark", [&] { FGrid->SaveDataToClipboard2(false, 0); }},
      {"a copy to strings", [&] { FGrid->SaveDataToStrings(false, 1, true, true, 0, &strings); }},
      {"an export",
       [&] {
         FGrid->ExportTarget.Open = [&](const String&) { return ++opened > 0; };
         FGrid->ExportData(false, 0);
       }},
  };
  vcl::TField& name = FRows.FieldByName(u"NAME");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) {
      ShowGrid();
      for (const char16_t* field : {u"NAME", u"AMOUNT"}) FGrid->QvColumns()->AddColumn()->SetFieldName(field);
    }
    FGrid->SelectRows(u"A000000002;A000000003");
    Pump();
    vcl::Clipboard()->SetAsText(u"before");
    closer.Count = 0;
    text.Closer = &closer;
    name.OnGetText = {&text, &mvtest::TTextCloser::Get};
    c.Act();
    name.OnGetText = {};
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(Clip(), "before");
    EXPECT_EQ(strings.Count(), 0);
    EXPECT_EQ(opened, 0);
  }
}

// A field's text handler may close the rows while the grid copies them (the host's data module lets
// them go): nothing of part of the rows is copied, and the grid goes on over the rows opened again.
TEST_F(QvDBGridCopyTest, RowsClosedByATextHandlerMidwayAreNotCopiedInPart) {
  vcl::TStringList strings;
  const struct {
    const char* What;
    std::function<void()> Act;
  } cases[] = {
      {"a copy to the clipboard", [&] { FGrid->SaveDataToClipboard(false, 0); }},
      {"a copy to strings", [&] { FGrid->SaveDataToStrings(false, 1, true, true, 0, &strings); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FRows.Active()) FRows.Open();
    FGrid->SelectRows(u"A000000002;A000000003");
    Pump();
    ASSERT_EQ(FGrid->SelectedRows()->Count(), 2);
    int calls = 0;
    dynsql_test::THandler<void(vcl::TField*, String&, bool)> closing{[&](vcl::TField* AField, String& AText, bool) {
      AText = AField->AsString();
      if (++calls == 1) FRows.Close();
    }};
    FRows.FieldByName(u"NAME").OnGetText = closing.Method();
    vcl::Clipboard()->SetAsText(u"before");
    c.Act();
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(FRows.Active());
    EXPECT_EQ(Clip(), "before");
    EXPECT_EQ(strings.Count(), 0);
    FRows.Open();
    FRows.FieldByName(u"NAME").OnGetText = {};
    FGrid->Invalidate();
    Pump();
    EXPECT_EQ(FGrid->DataSource(), &FSource);
  }
}

// The rows the grid deletes may belong to the form: a dataset handler that closes the form for good
// frees them with the grid in the middle of the batch. Nothing of the freed grid or of the freed rows
// is touched afterwards (the dataset's delete question is not handed back to freed rows).
TEST_F(QvDBGridCopyTest, AMassDeleteOverRowsOfTheFormEndsWhenTheFormGoes) {
  FOrm->Free();
  FOrm = nullptr;
  mvtest::TFormCloser closer(&FOrm);
  dynsql_test::THandler<void(vcl::TDataSet*)> freeForm{[&](vcl::TDataSet*) { closer.Close(); }};
  for (const auto handler : {&vcl::TDataSet::AfterDelete, &vcl::TDataSet::AfterScroll}) {
    ShowGrid();
    auto* rows = new dynsql_test::TDataRows(FOrm);
    for (Integer i = 1; i <= 4; ++i) rows->AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i);
    rows->Open();
    auto* source = new vcl::TDataSource(FOrm);
    source->SetDataSet(rows);
    FGrid->SetDataSource(source);
    Pump();
    FGrid->SelectRows(RowID(2) + u";" + RowID(3) + u";" + RowID(4));
    ASSERT_EQ(FGrid->SelectedRows()->Count(), 3);
    closer.Count = 0;
    FUi.AnswerNext(core::mrYes);
    TBatchAnswers forms({});
    rows->*handler = freeForm.Method();
    FGrid->DoDelete();
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(FUi.PendingAnswers(), 0u);
  }
}

// Without the grid's delete option neither the command nor Alt+Delete asks or deletes anything.
TEST_F(QvDBGridCopyTest, WithoutTheDeleteOptionNothingIsDeleted) {
  FGrid->SetQvOptions(0);
  FGrid->SelectRows(u"A000000001;A000000002");
  FUi.AnswerNext(core::mrYes);
  FGrid->DoDelete();
  vcl::Word key = vcl::VK_DELETE;
  EXPECT_FALSE(FGrid->KeyDownSequenced(key, vcl::ssAlt)) << "the key is consumed";
  EXPECT_TRUE(FUi.MessageBoxes().empty());
  EXPECT_EQ(FRows.RecordCount(), 4);
  EXPECT_EQ(Selected(), "A000000001;A000000002");
}

TEST_F(QvDBGridCopyTest, ACancelledValidationQuestionEndsTheBatch) {
  for (Integer i = 0; i < 4; ++i) FRows.Row(i).DeleteMsg = u"Doklad je zaúčtován.", FRows.Row(i).DeleteOk = false;
  FGrid->SelectRows(u"A000000001;A000000002;A000000003");
  FUi.AnswerNext(core::mrYes);  // the batch
  {
    TBatchAnswers forms({{vcl::mrYes, false},      // A000000001: delete anyway
                         {vcl::mrCancel, true}});  // A000000002: stop (never remembered)
    FGrid->DoDelete();
    EXPECT_EQ(forms.Pending(), 0u);
    ASSERT_EQ(forms.Questions.size(), 2u);
    EXPECT_EQ(U8(forms.Questions[0]), "Doklad je zaúčtován.\r\nChcete záznam přesto smazat?");
    EXPECT_EQ(U8(forms.Result), "Počet smazaných záznamů: 1");
  }
  EXPECT_EQ(FUi.PendingAnswers(), 0u);
  EXPECT_EQ(FRows.RecordCount(), 3);

  // No to the first question deletes nothing; a read-only grid does not even ask.
  FGrid->SelectRows(u"A000000003");
  FUi.AnswerNext(core::mrNo);
  FGrid->DoDelete();
  EXPECT_EQ(FRows.RecordCount(), 3);
  FGrid->SetReadOnly(true);
  const size_t asked = FUi.MessageBoxes().size();
  FGrid->DoDelete();
  EXPECT_EQ(FUi.MessageBoxes().size(), asked);
}

// The form may be closed for good while a row's question of a mass delete is still open (a timer,
// another window): the batch ends with that row, which is kept, and nothing of the freed grid or its
// batch is touched.
TEST_F(QvDBGridCopyTest, AFormClosedWhileARowsQuestionIsOpenEndsTheMassDelete) {
  for (Integer i = 0; i < 4; ++i)
    FRows.Row(i).DeleteMsg = u"Doklad je zaúčtován.", FRows.Row(i).DeleteOk = false;
  FGrid->SelectRows(u"A000000001;A000000002;A000000003");
  mvtest::TFormCloser closer(&FOrm);
  FUi.AnswerNext(core::mrYes);  // the batch
  {
    TBatchAnswers forms({{vcl::mrYes, false}, {vcl::mrYes, false}, {vcl::mrYes, false}});
    forms.WhenAnswered = [&] { closer.Close(); };
    FGrid->SetFocus();
    Pump();
    FWs.PressKey(vcl::VK_DELETE, vcl::ssAlt);
    FWs.KeyUp(vcl::VK_MENU);
    Pump();
    EXPECT_EQ(forms.Questions.size(), 1u);
  }
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
  EXPECT_EQ(FRows.RecordCount(), 4) << "the row asked about is kept";
}

TEST_F(QvDBGridCopyTest, AnAnswerAppliedToAllIsGivenOnceForTheWholeBatchAndNotForTheNext) {
  for (Integer i = 0; i < 4; ++i) FRows.Row(i).DeleteMsg = u"Doklad je zaúčtován.", FRows.Row(i).DeleteOk = false;
  FGrid->SelectRows(u"A000000001;A000000002;A000000003");
  FUi.AnswerNext(core::mrYes);
  {
    TBatchAnswers forms({{vcl::mrYes, true}});
    FGrid->DoDelete();
    EXPECT_EQ(forms.Questions.size(), 1u) << "asked once for three rows";
    ASSERT_FALSE(FUi.MessageBoxes().empty());
    EXPECT_EQ(U8(FUi.MessageBoxes().back().Text), "Počet smazaných záznamů: 3") << "nothing failed: a plain message";
  }
  EXPECT_EQ(FRows.RecordCount(), 1);
  // The next batch asks again.
  FGrid->SelectRows(u"A000000004");
  FUi.AnswerNext(core::mrYes);
  TBatchAnswers forms({{vcl::mrNo, false}});
  FGrid->DoDelete();
  EXPECT_EQ(forms.Questions.size(), 1u);
  EXPECT_EQ(U8(forms.Result), "Počet smazaných záznamů: 0");
  EXPECT_EQ(FRows.RecordCount(), 1);
}

// No in-place editor opens on a cell whose value data protection hides. A "$A$B" column is
// right-aligned and shows A's text right-aligned before a strip of B's display width holding B's.
TEST_F(QvDBGridCopyTest, ProtectedCellsOpenNoEditorAndTwoFieldColumnsShowBothFieldsAtTheRight) {
  FRows.FieldByName(u"AMOUNT").SetDisplayWidth(4);
  auto* grid = new TGridProbe(FOrm);
  grid->SetParent(FOrm);
  grid->SetBounds(0, 0, 480, 200);
  grid->SetDataSource(&FSource);
  for (const char16_t* name : {u"NAME", u"LOCKED", u"$NAME$AMOUNT"}) grid->QvColumns()->AddColumn()->SetFieldName(name);
  grid->QvColumns()->QvItems(2)->SetWidth(300);
  grid->SetOptions((grid->Options() & ~qvcl::dgRowSelect) | qvcl::dgEditing | qvcl::dgAlwaysShowEditor);
  grid->SetEditorMode(true);
  Pump();
  grid->SetSelectedIndex(0);
  EXPECT_TRUE(grid->MayShowEditor());
  grid->SetSelectedIndex(1);
  EXPECT_FALSE(grid->MayShowEditor()) << "a protected field";
  grid->SetSelectedIndex(0);
  grid->SetOptions((grid->Options() & ~(qvcl::dgEditing | qvcl::dgAlwaysShowEditor)) | qvcl::dgRowSelect);

  EXPECT_EQ(grid->ColumnAlignment(2), qvcl::taRightJustify);
  EXPECT_EQ(grid->ColumnAlignment(0), qvcl::taLeftJustify);
  grid->Invalidate();
  Pump();
  // The second data row (not the current one): ink only in the right part of the cell.
  const vcl::TRect cell = grid->CellRect(2 + grid->IndicatorOffset(), 2);
  const vcl::TColorRef back = FWs.PixelAt(grid->Handle(), {cell.Left + 2, cell.Top + 2});
  const auto inked = [&](Integer AFrom, Integer ATo) {
    int n = 0;
    for (Integer x = AFrom; x < ATo; ++x)
      for (Integer y = cell.Top + 2; y < cell.Bottom - 2; ++y) n += FWs.PixelAt(grid->Handle(), {x, y}) != back;
    return n;
  };
  EXPECT_EQ(inked(cell.Left + 2, cell.Left + 150), 0) << "nothing at the left";
  EXPECT_GT(inked(cell.Right - 60, cell.Right - 2), 0) << "B's strip";
  EXPECT_GT(inked(cell.Right - 140, cell.Right - 60), 0) << "A's text before it";
}

// A two-field column reads both fields' texts through their handlers before it draws them. A handler
// that closes the form for good ends the paint there: nothing of the freed grid is touched.
TEST_F(QvDBGridCopyTest, ATwoFieldColumnWhoseTextHandlerFreesTheFormEndsThePaint) {
  mvtest::TFormCloser closer(&FOrm);
  mvtest::TTextCloser text;
  for (const char16_t* field : {u"NAME", u"AMOUNT"}) {
    SCOPED_TRACE(U8(field));
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
    ShowGrid();
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"$NAME$AMOUNT");
    FGrid->QvColumns()->QvItems(0)->SetWidth(300);
    Pump();
    closer.Count = 0;
    text.Closer = &closer;
    vcl::TField& f = FRows.FieldByName(field);
    f.OnGetText = {&text, &mvtest::TTextCloser::Get};
    FGrid->Invalidate();
    Pump();
    f.OnGetText = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

}  // namespace
