// The platform data grid's copy (clipboard and strings), export file and mass delete, over a data
// dataset whose LOCKED field the user may not see.
#include <fstream>
#include <sstream>

#include "GridTestSupport.h"
#include "businessui/QvDBGrid.h"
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

class QvDBGridCopyTest : public GridFixture {
 protected:
  TProtectedRows Protected;
  TProtectedRows& Rows = Protected;
  void SetUp() override {
    GridFixture::SetUp();
    GridFixture::Rows = &Protected;
    Rows.AddRow(u"A000000001", 1, u"say \"hi\"", 1234.5);
    Rows.AddRow(u"A000000002", 2, u"two\r\nlines", 0.25);
    Rows.AddRow(u"A000000003", 3, u"tab\there", -3);
    Rows.AddRow(u"A000000004", 4, u"007", 10);
    Rows.Open();
    static_cast<vcl::TNumericField&>(Rows.FieldByName(u"AMOUNT")).SetDisplayFormat(u"#,##0.00");
    Source.SetDataSet(&Rows);
    ShowGrid();
    auto* cols = Grid->QvColumns();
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
    if (Form) Form->Free();
    Form = nullptr;
    Pump();
    Rows.Close();
    GridFixture::TearDown();
  }
  std::string Clip() { return U8(vcl::Clipboard()->AsText()); }
};

TEST_F(QvDBGridCopyTest, CopiedTextQuotesTextCellsHidesProtectedOnesAndKeepsEachRowOnOneLine) {
  Grid->SelectRows(u"A000000001;A000000002;A000000003");
  Grid->SaveDataToClipboard2(false, 0);
  EXPECT_EQ(Clip(),
            "N\xC3\xA1zev\tAMOUNT\tLOCKED\tS DPH\r\n"
            "\"say \"\"hi\"\"\"\t1234,50\t\"*****\"\t2469\r\n"
            "\"two lines\"\t0,25\t\"*****\"\t0,5\r\n"
            "\"tab here\"\t-3,00\t\"*****\"\t-6\r\n");
  EXPECT_EQ(Selected(), "A000000001;A000000002;A000000003") << "the selection is back";
  EXPECT_EQ(Grid->DataSource(), &Source);

  // By ID through the strings; nothing selected: the current row only, and nothing selected after.
  Grid->UnselectAll();
  Rows.SetRecNo(4);
  vcl::TStringList text;
  Grid->SaveDataToStrings(false, 1, false, false, 0, &text);
  ASSERT_EQ(text.Count(), 1);
  EXPECT_EQ(U8(text.Strings(0)), "N\xC3\xA1zev\tAMOUNT\tLOCKED\tS DPH\r\n\"007\"\t10,00\t\"*****\"\t20\r\n");
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(Current(), "A000000004");
  Grid->SaveDataToStrings(false, 2, false, false, 0, &text);
  EXPECT_EQ(text.Count(), 4) << "the identifiers only";
  EXPECT_EQ(U8(text.Strings(3)), "VAT");
}

TEST_F(QvDBGridCopyTest, ALongCopyAsksFirstAndNoCopiesNothing) {
  Grid->SelectRows(u"A000000001;A000000002");
  vcl::Clipboard()->SetAsText(u"before");
  ui.AnswerNext(core::mrNo);
  Grid->SaveDataToClipboard2(true, 1);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_NE(ui.MessageBoxes()[0].Text.find(u"Je označeno 2 záznamů"), String::npos);
  EXPECT_EQ(Clip(), "before");
  Grid->SaveDataToClipboard2(true, 2);
  EXPECT_EQ(ui.MessageBoxes().size(), 1u) << "within the limit nobody is asked";
}

TEST_F(QvDBGridCopyTest, TheExportFileKeepsMultiLineCellsAndMarksTextColumns) {
  std::vector<bool> textColumns;
  String opened;
  Grid->ExportTarget.Open = [&](const String& AName, const std::vector<bool>& AText) {
    opened = AName;
    textColumns = AText;
    return true;
  };
  Grid->SelectRows(u"A000000002;A000000004");
  Grid->ExportData(false, 0);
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

TEST(QvDBGridExportFormat, NumberFormatsBecomeSpreadsheetFormats) {
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"#,##0.00", "# ##0,00"}, {u"0.000", "0,000"}, {u"#", "0"}, {u"", "@"}, {u"#,##0.0;-#,##0.0", "# ##0,0"}};
  for (const auto& [native, sheet] : rows)
    EXPECT_EQ(U8(businessui::TQvDBGrid::iConvertNativeFormatToExcelFormat(native)), sheet) << U8(native);
}

TEST_F(QvDBGridCopyTest, MassDeleteCollectsErrorsAndCancelStopsTheBatch) {
  // Three rows; deleting A000000002 fails.
  dynsql_test::THandler<void(vcl::TDataSet*)> before{[](vcl::TDataSet* ds) {
    if (ds->FieldByName(u"ID").AsInteger() == 2) throw core::QvError(7, u"Záznam je zamčen", core::esSerious);
  }};
  Rows.BeforeDelete = before.Method();
  Grid->SelectRows(u"A000000001;A000000002;A000000003");
  ui.AnswerNext(core::mrYes);
  Grid->DoDelete();
  ASSERT_EQ(ui.MessageBoxes().size(), 2u);
  EXPECT_NE(ui.MessageBoxes()[0].Text.find(u"Opravdu chcete vymazat 3 označené záznamy?"), String::npos);
  const core::TQvMessageBoxRequest& result = ui.MessageBoxes()[1];
  EXPECT_EQ(result.Caption, u"Hromadné mazání - výsledek");
  EXPECT_NE(result.Text.find(u"Počet smazaných záznamů: 2"), String::npos);
  EXPECT_NE(result.Text.find(u"- Záznam je zamčen"), String::npos);
  EXPECT_EQ(Rows.RecordCount(), 2);
}

TEST_F(QvDBGridCopyTest, ACancelledValidationQuestionEndsTheBatch) {
  for (Integer i = 0; i < 4; ++i) Rows.Row(i).DeleteMsg = u"Doklad je zaúčtován.", Rows.Row(i).DeleteOk = false;
  Grid->SelectRows(u"A000000001;A000000002;A000000003");
  ui.AnswerNext(core::mrYes);     // the batch
  ui.AnswerNext(core::mrYes);     // A000000001: delete anyway
  ui.AnswerNext(core::mrCancel);  // A000000002: stop
  Grid->DoDelete();
  EXPECT_EQ(ui.PendingAnswers(), 0u);
  ASSERT_EQ(ui.MessageBoxes().size(), 4u);
  EXPECT_NE(ui.MessageBoxes()[3].Text.find(u"Počet smazaných záznamů: 1"), String::npos);
  EXPECT_EQ(Rows.RecordCount(), 3);

  // No to the first question deletes nothing; a read-only grid does not even ask.
  Grid->SelectRows(u"A000000003");
  ui.AnswerNext(core::mrNo);
  Grid->DoDelete();
  EXPECT_EQ(Rows.RecordCount(), 3);
  Grid->SetReadOnly(true);
  const size_t asked = ui.MessageBoxes().size();
  Grid->DoDelete();
  EXPECT_EQ(ui.MessageBoxes().size(), asked);
}

}  // namespace
