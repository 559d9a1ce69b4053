// The platform data grid's copy (clipboard and strings), export file and mass delete, over a data
// dataset whose LOCKED field the user may not see.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BatchAnswers.h"
#include "GridTestSupport.h"
#include "businessui/QvDBGrid.h"
#include "components/Confirm.h"
#include "core/QvError.h"
#include "memdata/DataSetIntf.h"
#include "ui/Clipbrd.h"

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

TEST_F(QvDBGridCopyTest, TheExportFileKeepsMultiLineCellsAndMarksTextColumns) {
  std::vector<bool> textColumns;
  String opened;
  FGrid->ExportTarget.Open = [&](const String& AName, const std::vector<bool>& AText) {
    opened = AName;
    textColumns = AText;
    return true;
  };
  FGrid->SelectRows(u"A000000002;A000000004");
  FGrid->ExportData(false, 0);
  ASSERT_FALSE(opened.empty());
  std::ifstream in(U8(opened), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(),
            "\xEF\xBB\xBF"
            "N\xC3\xA1zev\tAMOUNT\tLOCKED\tS DPH\r\n"
            "\"two\r\nlines\"\t0,25\t\"*****\"\t0,5\r\n"
            "\"007\"\t10,00\t\"*****\"\t20\r\n");
  EXPECT_EQ(textColumns, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(Selected(), "A000000002;A000000004");
}

/// The path of a program found on PATH; empty when none.
std::string OnPath(const std::string& AProgram) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / AProgram)) return dir + "/" + AProgram;
  return {};
}

/// The cells of a tab-separated text: quoted cells lose their quotes ("" inside is one ").
std::vector<std::vector<std::string>> Cells(const std::string& AText) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (quoted) {
      if (c == '"' && i + 1 < AText.size() && AText[i + 1] == '"') rows.back().back() += '"', ++i;
      else if (c == '"') quoted = false;
      else rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '\t') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else if (c != '\r') {
      rows.back().back() += c;
    }
  }
  while (!rows.empty() && rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

TEST_F(QvDBGridCopyTest, TheSpreadsheetProgramImportsTheExportCellByCellKeepingLeadingZeros) {
  const std::string soffice = OnPath("soffice");
  if (soffice.empty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed, so its import of the export file is not checked";
  std::vector<bool> textColumns;
  String exported;
  FGrid->ExportTarget.Open = [&](const String& AName, const std::vector<bool>& AText) {
    exported = AName;
    textColumns = AText;
    return true;
  };
  FGrid->SelectRows(u"A000000002;A000000004");
  FGrid->ExportData(false, 0);
  ASSERT_FALSE(exported.empty());
  // The headless program reads the file with the options the grid opens it with and writes the
  // sheet back as tab-separated text.
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("grid-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(out);
  const std::string command = "'" + soffice + "' --headless -env:UserInstallation=file://" + out.string() +
                              "/profile --infilter='Text - txt - csv (StarCalc):" +
                              U8(businessui::TQvDBGrid::SpreadsheetImportOptions(textColumns)) +
                              "' --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1' --outdir '" + out.string() +
                              "' '" + U8(exported) + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out / (std::filesystem::path(U8(exported)).stem().string() + ".csv"), std::ios::binary);
  std::stringstream sheet;
  sheet << in.rdbuf();
  std::filesystem::remove_all(out);
  const auto cells = Cells(sheet.str());
  ASSERT_EQ(cells.size(), 3u) << sheet.str();
  EXPECT_EQ(cells[0], (std::vector<std::string>{"N\xC3\xA1zev", "AMOUNT", "LOCKED", "S DPH"}));
  ASSERT_EQ(cells[1].size(), 4u);
  EXPECT_EQ(cells[1][0], "two\nlines") << "a multi-line cell stays one cell";
  EXPECT_EQ(cells[1][2], "*****");
  ASSERT_EQ(cells[2].size(), 4u);
  EXPECT_EQ(cells[2][0], "007") << "a text column keeps its leading zeros";
}

TEST(QvDBGridExportFormat, NumberFormatsBecomeSpreadsheetFormats) {
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"#,##0.00", "# ##0,00"}, {u"0.000", "0,000"}, {u"#", "0"}, {u"", "@"}, {u"#,##0.0;-#,##0.0", "# ##0,0"}};
  for (const auto& [native, sheet] : rows)
    EXPECT_EQ(U8(businessui::TQvDBGrid::iConvertNativeFormatToExcelFormat(native)), sheet) << U8(native);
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

}  // namespace
