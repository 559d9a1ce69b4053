// The column extender's cell values over an in-memory dataset: linked fields by display type,
// enumerations, expressions with their masks, the identificator, and the copy of a 64-bit integer.
#include <cmath>

#include "GridTestSupport.h"
#include "businessui/QvDBGrid.h"
#include "business/BusinessDataDoubles.h"
#include "business/BusinessDoubles.h"
#include "dynsql/QvObjectDataSet.h"
#include "memdata/QvMemoryData.h"
#include "runtime/QRLGuid.h"
#include "components/QCLNamedColors.h"
#include "ui/Clipbrd.h"
#include "ui/Graphics.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "base/ScopeGuard.h"

namespace {

using namespace gridtest;
using businessui::TQvColumn;
using vcl::Integer;
using vcl::String;
using vcl::Variant;

class QvColExtenderTest : public GridFixture {
 protected:
  cmpl::TQvMemoryDataset FMemory;
  void SetUp() override {
    GridFixture::SetUp();
    FMemory.FieldDefs().Add(u"AMOUNT", vcl::ftFloat);
    FMemory.FieldDefs().Add(u"PCT", vcl::ftFloat);
    FMemory.FieldDefs().Add(u"PAID", vcl::ftLargeint);
    FMemory.FieldDefs().Add(u"KIND", vcl::ftWideString, 10);
    FMemory.FieldDefs().Add(u"QTY", vcl::ftFloat);
    FMemory.Open();
    FMemory.AppendRecord({Variant(1000.0), Variant(0.256), Variant(int64_t(4294967296)), Variant(u"2"), Variant(-5.0)});
    FMemory.AppendRecord({Variant(10.0), Variant(1.5), Variant(int64_t(0)), Variant(u"x"), Variant(3.0)});
    FMemory.First();
    FSource.SetDataSet(&FMemory);
    ShowGrid();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    FOrm = nullptr;
    Pump();
    FMemory.Close();
    GridFixture::TearDown();
  }
  TQvColumn* Column(businessui::TQvUserDefColType AType, businessui::TQvUserDefColDisplayType ADisplay,
                    const String& ANameOrExpression, const String& AMask = {}) {
    TQvColumn* c = FGrid->QvColumns()->AddColumn();
    c->ColExtender()->SetActive(true);
    c->ColExtender()->Props.ColumnType = AType;
    c->ColExtender()->Props.DisplayType = ADisplay;
    c->ColExtender()->Props.DisplayMask = AMask;
    if (AType == businessui::udtLinked) c->ColExtender()->Props.FieldName = ANameOrExpression;
    else c->ColExtender()->SetExpression(ANameOrExpression);
    return c;
  }
  std::string Value(TQvColumn* AColumn) { return U8(AColumn->ColExtender()->GetDisplayValueAsString()); }
};

TEST_F(QvColExtenderTest, LinkedColumnsByDisplayType) {
  using namespace businessui;
  TQvColumn* check = Column(udtLinked, uddtCheck, u"PAID");
  TQvColumn* percent = Column(udtLinked, uddtPercent, u"PCT");
  TQvColumn* masked = Column(udtLinked, uddtDefault, u"AMOUNT", u"#,##0.00");
  TQvColumn* quantity = Column(udtLinked, uddtDifferenceInQuantity, u"QTY");
  TQvColumn* wrongKind = Column(udtLinked, uddtPercent, u"KIND");
  EXPECT_EQ(Value(check), "Ano") << "2^32 is not zero: the whole 64 bits count";
  EXPECT_EQ(Value(percent), "26%");
  EXPECT_EQ(Value(masked), "1\xC2\xA0" "000,00");
  EXPECT_EQ(Value(quantity), "-5");
  EXPECT_EQ(Value(wrongKind), "?????");
  FMemory.Next();
  EXPECT_EQ(Value(check), "Ne");
  EXPECT_EQ(Value(percent), "150%");
}

// A check-box cell takes the conditional background when its condition holds, else the fixed one.
TEST_F(QvColExtenderTest, ACheckBoxCellTakesTheConditionalBackground) {
  using namespace businessui;
  TQvColumn* check = Column(udtExpression, uddtCheck, u"[AMOUNT] > 100");
  check->SetWidth(60);
  auto& p = check->ColExtender()->Props;
  p.ConditionalFormat = true;
  p.Condition = u"[AMOUNT] > 100";
  p.IsCondBackColor = true;
  p.CondBackColor = vcl::clRed;
  p.IsBackColor = true;
  p.BackColor = vcl::clBlue;
  ASSERT_TRUE(check->ColExtender()->EvalCondition()) << "on the first row";
  FMemory.Last();  // neither row shown below is then the current one
  FMemory.Append();
  FMemory.FieldByName(u"AMOUNT").SetAsFloat(1);
  FMemory.Post();
  FGrid->Invalidate();
  Pump();
  const auto cornerOf = [&](Integer ARecord) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord);
    return FWs.PixelAt(FGrid->Handle(), {r.Left + 2, r.Top + 2});
  };
  EXPECT_EQ(cornerOf(0), vcl::ColorToRGB(vcl::clRed)) << "1000 > 100";
  EXPECT_EQ(cornerOf(1), vcl::ColorToRGB(vcl::clBlue));
}

// With BackFillRectangle the value's colour fills a rounded rectangle inside the cell; the cell's
// edge keeps the row's colour.
TEST_F(QvColExtenderTest, ABackFillRectangleLeavesTheCellsEdgeInTheRowsColour) {
  using namespace businessui;
  TQvColumn* kind = Column(udtLinked, uddtDefault, u"KIND");
  kind->SetWidth(60);
  auto& p = kind->ColExtender()->Props;
  p.IsBackColor = true;
  p.BackColor = vcl::clRed;
  p.BackFillRectangle = true;
  FMemory.Last();
  FGrid->Invalidate();
  Pump();
  const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset());
  const Integer middle = (r.Top + r.Bottom) / 2;
  EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {r.Right - 8, middle}), vcl::ColorToRGB(vcl::clRed));
  EXPECT_NE(FWs.PixelAt(FGrid->Handle(), {r.Left + 1, r.Top + 1}), vcl::ColorToRGB(vcl::clRed));
  EXPECT_NE(FWs.PixelAt(FGrid->Handle(), {r.Right - 2, middle}), vcl::ColorToRGB(vcl::clRed));
}

// A system column "$A$B" shows field A's text right-aligned in front of field B's, B in a strip as
// wide as its display width at the cell's right end; a field that is missing is the dataset's error.
TEST_F(QvColExtenderTest, ASystemColumnShowsTwoFieldsSideBySide) {
  TQvColumn* pair = FGrid->QvColumns()->AddColumn();
  pair->ColExtender()->SetActiveOnSystem(true);
  pair->SetFieldName(u"$AMOUNT$KIND");
  pair->SetWidth(160);
  FMemory.Last();
  FGrid->Invalidate();
  Pump();
  const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset());
  const auto ink = [&](Integer AFrom, Integer ATo) {
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = AFrom; x < ATo; ++x) n += FWs.PixelAt(FGrid->Handle(), {x, y}) == 0;
    return n;
  };
  vcl::TBitmap measure;
  measure.Canvas()->Font()->Assign(*FGrid->Font());
  const Integer wB = static_cast<Integer>(std::lround(measure.Canvas()->TextWidth(u"Wy") *
                                                      FMemory.FieldByName(u"KIND").DisplayWidth() / 2.0));
  EXPECT_GT(ink(r.Right - wB - 2, r.Right), 0) << "B at the right end";
  EXPECT_GT(ink(r.Left, r.Right - wB - 2), 0) << "A in front of it";
  EXPECT_EQ(ink(r.Left, r.Left + 40), 0) << "A right-aligned: the cell's start stays empty";
  pair->SetFieldName(u"$AMOUNT$NOPE");
  EXPECT_THROW(pair->ColExtender()->Draw(r, 0), vcl::Exception);
}

TEST_F(QvColExtenderTest, ExpressionsAndEnumerations) {
  using namespace businessui;
  TQvColumn* vat = Column(udtExpression, uddtDefault, u"[AMOUNT]*1.21", u"0.00");
  TQvColumn* broken = Column(udtExpression, uddtDefault, u"[NOPE]+1");
  EXPECT_EQ(Value(vat), "1210,00");
  EXPECT_EQ(Value(broken), "Neznámá proměnná: NOPE") << "the evaluator's error text";
  // A counted column translates numbers into the texts of its enumeration.
  TQvColumn* kind = FGrid->QvColumns()->AddColumn();
  kind->ColExtender()->SetActive(true);
  kind->ColExtender()->Props.ColumnType = udtCounted;
  const struct {
    const char16_t* Text;
    const char* Shown;
  } rows[] = {{u"2", "b"}, {u"4", "Položka výčtu (4) nebyla nalezena"}, {u"x", "Položka výčtu (x) nebyla nalezena"},
              {u"0", ""}, {u"", ""}};
  for (const auto& r : rows) {
    kind->ColExtender()->SetExpression(u"");
    kind->ColExtender()->SetEnumerationTexts({u"a", u"b", u"c"}, 1);
    EXPECT_EQ(U8(kind->ColExtender()->TranslateEnumeration(r.Text)), r.Shown) << U8(r.Text);
  }
  kind->ColExtender()->SetEnumerationTexts({u"a", u"b", u"c"}, 0);
  EXPECT_EQ(U8(kind->ColExtender()->TranslateEnumeration(u"0")), "a");
}

TEST_F(QvColExtenderTest, RepaintingAnUnchangedScreenEvaluatesNothingAndAnEditEvaluatesAgain) {
  using namespace businessui;
  Column(udtExpression, uddtDefault, u"[AMOUNT]*1.21", u"0.00");
  FGrid->Invalidate();
  FGrid->Update();
  const Integer first = FGrid->EvaluationCount();
  ASSERT_GT(first, 0);
  FGrid->Invalidate();
  FGrid->Update();
  EXPECT_EQ(FGrid->EvaluationCount(), first) << "an unchanged screen";
  FMemory.Edit();
  FMemory.FieldByName(u"AMOUNT").SetAsFloat(2000);
  FMemory.Post();
  FGrid->Invalidate();
  FGrid->Update();
  EXPECT_GT(FGrid->EvaluationCount(), first);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  EXPECT_EQ(U8(FGrid->QvColumns()->QvItems(0)->ColExtender()->GetDisplayValueAsString()), "2420,00");
}

TEST_F(QvColExtenderTest, ATitleClickSortsAndTheNextOneTurnsTheDirection) {
  FGrid->SetTitleButtons(true);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  Pump();
  const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 0);
  const auto clickTitle = [&] {
    FWs.Click(FGrid->Handle(), {title.Left + 5, title.Top + 5});
    Pump();
    FMemory.First();
    return FMemory.FieldByName(u"AMOUNT").AsFloat();
  };
  EXPECT_EQ(clickTitle(), 10.0) << "ascending first";
  EXPECT_EQ(clickTitle(), 1000.0) << "then descending";
  EXPECT_EQ(clickTitle(), 10.0);
  FGrid->SetOptions(FGrid->Options() | qvcl::dgDisableSorting);
  EXPECT_EQ(clickTitle(), 10.0) << "sorting switched off";
}

TEST_F(QvColExtenderTest, ATitleClickPostsAPendingEditAlsoWhenItDoesNotSort) {
  FGrid->SetTitleButtons(true);
  FGrid->SetOptions(FGrid->Options() | qvcl::dgDisableSorting);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  Pump();
  FMemory.Edit();
  FMemory.FieldByName(u"AMOUNT").SetAsFloat(5);
  const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset(), 0);
  FWs.Click(FGrid->Handle(), {title.Left + 5, title.Top + 5});
  Pump();
  EXPECT_EQ(FMemory.State(), vcl::dsBrowse);
  EXPECT_EQ(FMemory.FieldByName(u"AMOUNT").AsFloat(), 5.0);
}

/// A custom style whose button and header texts are red and whose window text is blue.
class TMarkerStyle : public vcl::TCustomStyle {
 public:
  TMarkerStyle() {
    for (Integer i = 0; i < vcl::kSysColorCount; ++i) Table[i] = vcl::GetDefaultSysColor(i);
    Table[vcl::clBtnText & 0xFF] = 0x0000FF;
    Table[vcl::clWindowText & 0xFF] = 0xFF0000;
  }
  String Name() const override { return u"Markers"; }
  const vcl::TColorRef* SystemColorTable() const noexcept override { return Table; }
  vcl::TColorRef Table[vcl::kSysColorCount];
};

TEST_F(QvColExtenderTest, SortMarkersTakeTheHeaderTextAndTheSortedTitleColours) {
  TMarkerStyle style;
  vcl::TStyleManager::SetStyle(&style);
  vcl::TScopeExit back([] { vcl::TStyleManager::SetStyle(nullptr); });
  FGrid->SetTitleButtons(true);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  FGrid->Invalidate();
  Pump();
  // The pixels of AColour in the marker strip (the right-most 14 pixels) of a title cell.
  const auto inked = [&](Integer ACol, vcl::TColorRef AColour) {
    const vcl::TRect r = FGrid->CellRect(ACol, 0);
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Right - 14; x < r.Right; ++x) n += FWs.PixelAt(FGrid->Handle(), {x, y}) == AColour;
    return n;
  };
  const Integer amount = FGrid->IndicatorOffset() + 1;
  EXPECT_GE(inked(amount, 0x0000FF), 24) << "the unsorted square in the header text colour";
  const vcl::TRect title = FGrid->CellRect(amount, 0);
  FWs.Click(FGrid->Handle(), {title.Left + 5, title.Top + 5});
  Pump();
  EXPECT_GE(inked(amount, 0xFF0000), 16) << "the arrow in the sorted title's colour";
  EXPECT_GE(inked(amount - 1, 0x0000FF), 24);
}

TEST_F(QvColExtenderTest, OnGetBtnParamsChoosesTheMarkerOfAColumnWithAField) {
  FGrid->SetTitleButtons(true);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  dynsql_test::THandler<void(vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor&, qcl::TSortMarker&, bool)> params{
      [](vcl::TObject*, vcl::TField* AField, vcl::TFont*, vcl::TColor&, qcl::TSortMarker& AMarker, bool) {
        if (AField->FieldName() == u"KIND") AMarker = qcl::smDown;
      }};
  const auto markerRow = [&] {  // the marker's second row: a whole line for the down arrow
    FGrid->Invalidate();
    Pump();
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), 0);
    const Integer x0 = r.Right - 12, y0 = r.Top + (r.Bottom - r.Top - 7) / 2;
    return FWs.PixelAt(FGrid->Handle(), {x0 + 3, y0 + 1});
  };
  const vcl::TColorRef unsorted = markerRow();
  FGrid->OnGetBtnParams = params.Method();
  EXPECT_NE(markerRow(), unsorted);
  EXPECT_EQ(markerRow(), vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_SortingColumnTitleFont")));
}

TEST_F(QvColExtenderTest, IdentificatorsAndTheCopyOfA64BitInteger) {
  TQvColumn* plain = FGrid->QvColumns()->AddColumn();
  plain->Title()->SetCaption(u"A=B");
  EXPECT_EQ(U8(plain->GetIdentificator()), "^A^B");
  plain->SetFieldName(u"PAID");
  EXPECT_EQ(U8(plain->GetIdentificator()), "PAID");
  plain->ColExtender()->Props.ColumnID = u"COL1";
  plain->ColExtender()->SetActive(true);
  EXPECT_EQ(U8(plain->GetIdentificator()), "COL1");
  EXPECT_EQ(U8(plain->FieldName()), "") << "an active extender takes the column's field";

  FGrid->QvColumns()->Clear();
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"PAID");
  FMemory.Edit();
  FMemory.FieldByName(u"PAID").SetAsLargeInt(9007199254740993);
  FMemory.Post();
  FGrid->SaveDataToClipboard2(false, 0);
  EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "PAID\r\n9007199254740993\r\n");
}

/// A business class with one enumeration field (its names and the value of the first) and one
/// link BANK to another class.
class TEnumClass : public business::test::TBusinessDataDouble {
  VCL_CLASS(TEnumClass, business::test::TBusinessDataDouble)
 public:
  TEnumClass(String AField, vcl::TGUID ALink, std::vector<String> ANames, Integer AStart)
      : TBusinessDataDouble({}), FField(std::move(AField)), FLink(ALink), FNames(std::move(ANames)), FStart(AStart) {}
  using TBusinessDataDouble::FindFieldDesc;
  bool FindFieldDesc(const String& AFldName, business::PQvBusinessFieldDescRecord& AFldDesc) override {
    if (!vcl::SameText(AFldName, FField)) return false;
    FDesc.Name = FField;
    FDesc.Code = 7;
    FDesc.Kind = {business::fkPersistent, business::fkEnumeration};
    AFldDesc = &FDesc;
    return true;
  }
  void GetFieldEnumerationValues(Integer ACode, vcl::TStrings* ANames, vcl::TStrings* AValues) override {
    EXPECT_EQ(ACode, 7);
    for (size_t i = 0; i < FNames.size(); ++i) {
      ANames->Add(FNames[i]);
      AValues->Add(vcl::IntToStr(FStart + Integer(i)));
    }
  }
  vcl::TGUID GetFieldClassID(const String& AFieldName) override {
    return vcl::SameText(AFieldName, u"BANK") ? FLink : vcl::TGUID{};
  }

 private:
  String FField;
  vcl::TGUID FLink;
  std::vector<String> FNames;
  Integer FStart;
  business::TQvBusinessFieldDescRecord FDesc;
};

TEST_F(GridFixture, EnumerationTextsComeFromTheBusinessClassAlsoThroughALink) {
  const vcl::TGUID payment = vcl::GuidOf("{6B1D3A52-0C44-4E7A-9D1E-3F5C2B7A8E01}");
  const vcl::TGUID bank = vcl::GuidOf("{6B1D3A52-0C44-4E7A-9D1E-3F5C2B7A8E02}");
  auto space = vcl::New<business::test::TObjectSpaceDouble>();
  space->Dummies[payment] = vcl::New<TEnumClass>(u"S_STATE", bank, std::vector<String>{u"Nový", u"Odeslaný", u"Zaúčtovaný"}, 1);
  space->Dummies[bank] = vcl::New<TEnumClass>(u"U_KIND", vcl::TGUID{}, std::vector<String>{u"Tuzemská", u"Zahraniční"}, 0);
  dynsql::TQvObjectDataSet payments;
  payments.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(payment));
  FSource.SetDataSet(&payments);
  ShowGrid();
  FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
  const auto counted = [&](const char16_t* AExpression) {
    TQvColumn* c = FGrid->QvColumns()->AddColumn();
    c->ColExtender()->SetActive(true);
    c->ColExtender()->Props.ColumnType = businessui::udtCounted;
    c->ColExtender()->SetExpression(AExpression);
    return c->ColExtender();
  };
  const struct {
    const char16_t* Expression;
    const char16_t* Text;
    const char* Shown;
  } rows[] = {
      {u"S_STATE", u"2", "Odeslaný"},
      {u"s_state", u"3", "Zaúčtovaný"},                              // the prefix in any case
      {u"S_STATE", u"4", "Položka výčtu (4) nebyla nalezena"},
      {u"S_STATE", u"0", ""},                                        // 0 is "none" when the texts start at 1
      {u"BANK.U_KIND", u"0", "Tuzemská"},                            // through the link, starting at 0
      {u"BANK.U_KIND", u"1", "Zahraniční"},
      {u"NOTE.U_KIND", u"1", "1"},                                   // a link that leads nowhere: no texts
      {u"STATE", u"2", "2"},                                         // not a field that may hold texts
      {u"S_STATE+1", u"2", "2"},                                     // not a plain field path
  };
  for (const auto& r : rows)
    EXPECT_EQ(U8(counted(r.Expression)->TranslateEnumeration(r.Text)), r.Shown) << U8(r.Expression) << " " << U8(r.Text);
  // A new expression looks again.
  businessui::TQvColExtender* e = counted(u"STATE");
  EXPECT_EQ(U8(e->TranslateEnumeration(u"1")), "1");
  e->SetExpression(u"S_STATE");
  EXPECT_EQ(U8(e->TranslateEnumeration(u"1")), "Nový");
  FOrm->Free();
  FOrm = nullptr;
}

}  // namespace
