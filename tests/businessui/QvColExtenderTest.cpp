// The column extender's cell values over an in-memory dataset: linked fields by display type,
// enumerations, expressions with their masks, the identificator, and the copy of a 64-bit integer.
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>

#include "FormCloser.h"
#include "GridTestSupport.h"
#include "ObjectGridRows.h"
#include "backend/TCPComm.h"
#include "businessui/QvDBGrid.h"
#include "business/BusinessDataDoubles.h"
#include "business/BusinessDoubles.h"
#include "business/EvalDoubles.h"
#include "business/Objects.h"
#include "business/Operations.h"
#include "core/QorvaDoubles.h"
#include "core/ScriptEngine.h"
#include "runtime/QRLPlatform.h"
#include "dynsql/QvObjectDataSet.h"
#include "memdata/QvMemoryData.h"
#include "runtime/QRLGuid.h"
#include "components/QCLNamedColors.h"
#include "ui/Clipbrd.h"
#include "ui/Graphics.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "base/DateUtils.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"

namespace {

using namespace gridtest;
using businessui::TQvColumn;
using vcl::Integer;
using vcl::String;
using vcl::Variant;

/// A new column of AGrid whose active extender of kind AType evaluates AExpression.
businessui::TQvColExtender* ActiveColumn(businessui::TQvDBGrid* AGrid, businessui::TQvUserDefColType AType,
                                         const String& AExpression) {
  TQvColumn* c = AGrid->QvColumns()->AddColumn();
  c->ColExtender()->SetActive(true);
  c->ColExtender()->Props.ColumnType = AType;
  c->ColExtender()->SetExpression(AExpression);
  return c->ColExtender();
}

/// A text the paint log shows painted: where and what.
struct TPaintedText {
  Integer X, Y;
  std::string Text;
};

std::vector<TPaintedText> PaintedTexts(vcl::THeadlessWindowSystem& AWs) {
  std::vector<TPaintedText> out;
  for (const String& l : AWs.PaintLog()) {
    const std::string t = U8(l);
    const size_t at = t.find(": Text ");
    if (at == std::string::npos) continue;
    const size_t quote = t.find('"', at);
    out.push_back({std::stoi(t.substr(at + 7)), std::stoi(t.substr(t.find(',', at) + 1)),
                   t.substr(quote + 1, t.find('"', quote + 1) - quote - 1)});
  }
  return out;
}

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

// A date column shows the date by its mask; an empty date, or the platform's empty date (day 0),
// shows nothing, as the field's own text does, not the first day of the calendar.
TEST_F(QvColExtenderTest, ADateColumnShowsNothingForAnEmptyDate) {
  using namespace businessui;
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"WHEN", vcl::ftDateTime);
  data.FieldDefs().Add(u"DAY", vcl::ftDate);
  data.Open();
  data.AppendRecord({Variant::FromDateTime(vcl::EncodeDate(2026, 12, 17)), Variant::FromDateTime(vcl::EncodeDate(2026, 1, 2))});
  data.AppendRecord({vcl::Null(), vcl::Null()});
  data.AppendRecord({Variant::FromDateTime(0), Variant::FromDateTime(0)});
  data.First();
  FSource.SetDataSet(&data);
  vcl::TScopeExit back([&] { FSource.SetDataSet(&FMemory); });
  TQvColumn* when = Column(udtLinked, uddtDateTime, u"WHEN", u"dd.mm.yyyy");
  TQvColumn* day = Column(udtLinked, uddtDateTime, u"DAY", u"d.m.yy");
  EXPECT_EQ(Value(when), "17.12.2026");
  EXPECT_EQ(Value(day), "2.1.26");
  for (const char* row : {"empty", "day 0"}) {
    SCOPED_TRACE(row);
    data.Next();
    EXPECT_EQ(Value(when), "");
    EXPECT_EQ(Value(day), "");
  }
  Pump();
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

  // In a focused grid the current row's check-box cell is highlighted like the rest of the row,
  // whatever its own colours say; marking the row changes the highlight.
  FMemory.First();
  FGrid->SetFocus();
  Pump();
  ASSERT_TRUE(FGrid->Focused());
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(cornerOf(0), vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_ActiveRecordHavingFocusBack")));
  FGrid->SelectedRows()->SetSelected(FMemory.GetBookmark(), true);
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(cornerOf(0), vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_ActiveSelectedRecordHavingFocusBack")));
  EXPECT_EQ(cornerOf(1), vcl::ColorToRGB(vcl::clBlue)) << "other rows keep their own colours";
}

// A text cell's fixed colours apply to plain cells of rows that are not selected: not to the current
// row of a grid without the focus, nor to a marked row; a background expression colours the cell
// too, white when it fails.
TEST_F(QvColExtenderTest, TextCellColoursApplyOnlyToPlainUnselectedRows) {
  TQvColumn* kind = Column(businessui::udtExpression, businessui::uddtDefault, u"[KIND]");
  kind->SetWidth(80);
  auto& p = kind->ColExtender()->Props;
  p.IsBackColor = true;
  p.BackColor = vcl::clBlue;
  p.IsForeColor = true;
  p.ForeColor = vcl::clRed;
  FMemory.First();
  const vcl::TColorRef blue = vcl::ColorToRGB(vcl::clBlue), red = vcl::ColorToRGB(vcl::clRed);
  const auto paint = [&] {
    FGrid->Invalidate();
    Pump();
  };
  const auto cell = [&](Integer ARecord) { return FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord); };
  const auto corner = [&](Integer ARecord) {
    const vcl::TRect r = cell(ARecord);
    return FWs.PixelAt(FGrid->Handle(), {r.Left + 2, r.Top + 2});
  };
  const auto redInk = [&](Integer ARecord) {
    const vcl::TRect r = cell(ARecord);
    Integer n = 0;
    for (Integer y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (Integer x = r.Left + 1; x < r.Right - 1; ++x) n += FWs.PixelAt(FGrid->Handle(), {x, y}) == red;
    return n;
  };
  FOrm->SetActiveControl(nullptr);
  Pump();
  ASSERT_FALSE(FGrid->Focused());
  paint();
  EXPECT_NE(corner(0), blue) << "the current row of a grid without the focus keeps its colours";
  EXPECT_EQ(redInk(0), 0);
  EXPECT_EQ(corner(1), blue) << "a plain row";
  EXPECT_GT(redInk(1), 0);

  FGrid->SetFocus();
  Pump();
  FMemory.Next();
  FGrid->SelectedRows()->SetSelected(FMemory.GetBookmark(), true);
  FMemory.First();
  paint();
  EXPECT_NE(corner(1), blue) << "a marked row";
  EXPECT_EQ(redInk(1), 0);

  FGrid->SelectedRows()->Clear();
  p.ExpressionBackColor = u"255";
  paint();
  EXPECT_EQ(corner(1), red) << "the expression's colour";
  p.ExpressionBackColor = u"[NOPE]";
  kind->ColExtender()->ClearCache();
  paint();
  EXPECT_EQ(corner(1), 0xFFFFFFu) << "white when the expression fails";
}

// A text cell whose condition holds takes the conditional colours and font style instead of the
// fixed ones; the current row of a grid without the focus takes the font style only and keeps the
// grid's colours.
TEST_F(QvColExtenderTest, TheConditionalFormatReplacesTheFixedOne) {
  TQvColumn* kind = Column(businessui::udtExpression, businessui::uddtDefault, u"[KIND]");
  kind->SetWidth(80);
  kind->Title()->SetCaption(u"K");
  auto& p = kind->ColExtender()->Props;
  p.IsBackColor = true;
  p.BackColor = vcl::clBlue;
  p.IsForeColor = true;
  p.ForeColor = vcl::clRed;
  p.ConditionalFormat = true;
  p.Condition = u"[AMOUNT] > 100";  // the first row (1000) only
  p.IsCondBackColor = true;
  p.CondBackColor = vcl::clLime;
  p.IsCondForeColor = true;
  p.CondForeColor = vcl::clFuchsia;
  FMemory.AppendRecord({Variant(500.0), Variant(0.0), Variant(int64_t(0)), Variant(u"2"), Variant(0.0)});
  FOrm->SetActiveControl(nullptr);
  Pump();
  ASSERT_FALSE(FGrid->Focused());
  const auto cell = [&](Integer ARecord) { return FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord); };
  const auto at = [&](Integer ARecord, Integer AX, Integer AY) {
    const vcl::TRect r = cell(ARecord);
    return FWs.PixelAt(FGrid->Handle(), {r.Left + AX, r.Top + AY});
  };
  // The pixels of the cell other than its corner's colour (its text), and those of AColour.
  const auto ink = [&](Integer ARecord, vcl::TColorRef AColour = 0x1000000) {
    const vcl::TRect r = cell(ARecord);
    const vcl::TColorRef back = at(ARecord, 2, 2);
    Integer n = 0;
    for (Integer y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (Integer x = r.Left + 1; x < r.Right - 1; ++x) {
        const vcl::TColorRef c = FWs.PixelAt(FGrid->Handle(), {x, y});
        n += AColour == 0x1000000 ? c != back : c == AColour;
      }
    return n;
  };
  const auto rgb = [](vcl::TColor C) { return vcl::ColorToRGB(C); };
  const auto paint = [&] {
    kind->ColExtender()->ClearCache();
    FGrid->Invalidate();
    Pump();
  };
  FMemory.Last();  // the current row is the third; the first two show plainly
  paint();
  EXPECT_EQ(at(0, 2, 2), rgb(vcl::clLime)) << "the condition holds";
  EXPECT_GT(ink(0, rgb(vcl::clFuchsia)), 0);
  EXPECT_EQ(ink(0, rgb(vcl::clRed)), 0);
  EXPECT_EQ(at(1, 2, 2), rgb(vcl::clBlue)) << "the fixed colours";
  EXPECT_GT(ink(1, rgb(vcl::clRed)), 0);
  EXPECT_NE(at(2, 2, 2), rgb(vcl::clLime)) << "the current row of a grid without the focus";
  EXPECT_EQ(ink(2, rgb(vcl::clFuchsia)), 0);
  const Integer plainCurrent = ink(2), plainFirst = ink(0), plainSecond = ink(1);
  p.CondBold = true;
  paint();
  EXPECT_GT(ink(0), plainFirst) << "bold where the condition holds";
  EXPECT_EQ(ink(1), plainSecond) << "not where it fails";
  EXPECT_GT(ink(2), plainCurrent) << "the current row gets the bold";
  EXPECT_NE(at(2, 2, 2), rgb(vcl::clLime)) << "but not the colours";
}

// While styles are enabled a title's caption is drawn condensed: the same text twice, one pixel
// apart, so that it inks more pixels than the plain caption drawn with styles off.
TEST_F(QvColExtenderTest, TitleCaptionsAreCondensedWhileStylesAreOn) {
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  FGrid->Columns()->Items(0)->Title()->SetCaption(u"Částka");
  FGrid->Columns()->Items(0)->SetWidth(150);
  const auto titleInk = [&] {
    FGrid->Invalidate();
    Pump();
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), 0);
    const vcl::TColorRef back = FWs.PixelAt(FGrid->Handle(), {r.Right - 20, r.Top + 2});
    Integer n = 0;
    for (Integer y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (Integer x = r.Left + 1; x < r.Left + 100; ++x) n += FWs.PixelAt(FGrid->Handle(), {x, y}) != back;
    return n;
  };
  ASSERT_TRUE(vcl::StyleServices()->Enabled());
  const Integer condensed = titleInk();
  vcl::StyleServices()->SetEnabled(false);
  vcl::TScopeExit back([] { vcl::StyleServices()->SetEnabled(true); });
  const Integer plain = titleInk();
  EXPECT_GT(plain, 0);
  EXPECT_GT(condensed, plain);
}

// A percentage paints a bar as long as its fraction of the cell; above 100 % the bar fills the cell
// in the over-100 colour with a marker at its right end; 0 paints no bar. A fraction far beyond the
// cell's width either way (a plan near zero) is over 100 % or paints no bar, not wrapped around.
TEST_F(QvColExtenderTest, APercentageBarIsAsLongAsItsFraction) {
  using namespace businessui;
  for (const double pct : {0.0, 3e7, -3e7})
    FMemory.AppendRecord({Variant(5.0), Variant(pct), Variant(int64_t(0)), Variant(u"y"), Variant(0.0)});
  TQvColumn* percent = Column(udtLinked, uddtPercent, u"PCT");
  percent->SetWidth(100);
  auto& p = percent->ColExtender()->Props;
  p.IsForeColor = true;
  p.ForeColor = vcl::clBlue;
  p.IsOver100Color = true;
  p.Over100Color = vcl::clRed;
  FMemory.First();
  FGrid->Invalidate();
  Pump();
  const auto at = [&](Integer ARecord, Integer APercent) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord);
    return FWs.PixelAt(FGrid->Handle(), {r.Left + r.Width() * APercent / 100, (r.Top + r.Bottom) / 2});
  };
  const vcl::TColorRef grid = vcl::ColorToRGB(FGrid->Color());
  const vcl::TColorRef blue = vcl::ColorToRGB(vcl::clBlue), red = vcl::ColorToRGB(vcl::clRed);
  EXPECT_EQ(at(0, 10), blue) << "0.256";
  EXPECT_EQ(at(0, 22), blue);
  EXPECT_EQ(at(0, 30), grid);
  EXPECT_EQ(at(1, 10), red) << "1.5: over 100 %";
  EXPECT_EQ(at(1, 90), red);
  const vcl::TRect over = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + 1);
  EXPECT_EQ(FWs.PixelAt(FGrid->Handle(), {over.Right - 2, over.Top + 2}), vcl::ColorToRGB(vcl::clWindow))
      << "the marker at the right end";
  EXPECT_EQ(at(2, 2), grid) << "0: no bar";
  EXPECT_EQ(at(2, 50), grid);
  for (const Integer x : {10, 60}) {
    EXPECT_EQ(at(3, x), red) << "3e7: over 100 %, at " << x;
    EXPECT_EQ(at(4, x), grid) << "-3e7: no bar, at " << x;
  }
}

// A signed quantity shows its number without the minus and the sign at the cell's left: "-" for a
// negative, "+" for a positive number, none for zero.
TEST_F(QvColExtenderTest, ASignedQuantityShowsItsSignAtTheLeft) {
  using namespace businessui;
  FMemory.AppendRecord({Variant(5.0), Variant(0.0), Variant(int64_t(0)), Variant(u"y"), Variant(0.0)});
  // Tiny quantities shown with an exponent ("1E-7", "-1E-7"): the minus of the exponent is no sign.
  FMemory.AppendRecord({Variant(5.0), Variant(0.0), Variant(int64_t(0)), Variant(u"y"), Variant(1e-7)});
  FMemory.AppendRecord({Variant(5.0), Variant(0.0), Variant(int64_t(0)), Variant(u"y"), Variant(-1e-7)});
  TQvColumn* quantity = Column(udtLinked, uddtDifferenceInQuantity, u"QTY");
  quantity->SetWidth(100);
  quantity->SetAlignment(qvcl::taRightJustify);
  FMemory.Last();  // the rows below are not the current one
  FMemory.Append();
  FMemory.FieldByName(u"QTY").SetAsFloat(1);
  FMemory.Post();
  FGrid->Invalidate();
  Pump();
  // The pixels that differ from the cell's background in the sign's place (the left 20 pixels) and
  // in the number's (the rest).
  const auto ink = [&](Integer ARecord, bool ASign) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord);
    const vcl::TColorRef back = FWs.PixelAt(FGrid->Handle(), {r.Left + 1, r.Bottom - 2});
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = ASign ? r.Left + 1 : r.Left + 20; x < (ASign ? r.Left + 20 : r.Right - 1); ++x)
        n += FWs.PixelAt(FGrid->Handle(), {x, y}) != back;
    return n;
  };
  EXPECT_GT(ink(0, true), 0) << "-5 has a sign";
  EXPECT_GT(ink(1, true), 0) << "3 has a sign";
  EXPECT_EQ(ink(2, true), 0) << "0 has none";
  EXPECT_EQ(ink(0, false), ink(1, false)) << "-5 shows one digit, as 3 does: the minus went to the sign";
  EXPECT_GT(ink(3, true), 0) << "1E-7 has a sign";
  EXPECT_EQ(ink(3, false), ink(4, false)) << "1E-7 shows its whole exponent, as -1E-7 does";
  // The signs painted at the rows' left: "+" for 1E-7, "-" for -1E-7.
  const auto sign = [&](Integer ARecord) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord);
    std::string painted;
    for (const TPaintedText& p : PaintedTexts(FWs)) {
      if (p.X >= r.Left && p.X < r.Left + 20 && p.Y >= r.Top && p.Y < r.Bottom) painted = p.Text;
    }
    return painted;
  };
  EXPECT_EQ(sign(3), "+");
  EXPECT_EQ(sign(4), "-");
}

// The sign of a quantity stands in front of its number, never over its first digit: a left-aligned
// column (the default of a column of the extender), a centred one and a right-aligned one too narrow
// for its number all start the number after the sign.
TEST_F(QvColExtenderTest, AQuantitysSignNeverCoversItsNumber) {
  using namespace businessui;
  FMemory.Edit();
  FMemory.FieldByName(u"QTY").SetAsFloat(-1234567);
  FMemory.Post();
  FMemory.Last();  // the first row is not the current one
  TQvColumn* quantity = Column(udtLinked, uddtDifferenceInQuantity, u"QTY");
  const struct {
    const char* What;
    qvcl::TAlignment Alignment;
    Integer Width;
  } cases[] = {{"left", qvcl::taLeftJustify, 100}, {"centred", qvcl::taCenter, 40}, {"right, narrow", qvcl::taRightJustify, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    quantity->SetAlignment(c.Alignment);
    quantity->SetWidth(c.Width);
    FWs.ClearPaintLog();
    FGrid->Invalidate();
    Pump();
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset());
    Integer signRight = -1, numberLeft = -1;
    for (const TPaintedText& p : PaintedTexts(FWs)) {
      // The only data column: a number wider than the cell may start left of it.
      if (p.Y < r.Top || p.Y >= r.Bottom || p.X >= r.Right) continue;
      if (p.Text == "-") signRight = p.X + FGrid->Canvas()->TextWidth(u"-");
      else if (p.Text.rfind("1", 0) == 0) numberLeft = p.X;
    }
    ASSERT_GE(signRight, 0) << "the sign is painted";
    ASSERT_GE(numberLeft, 0) << "the number is painted";
    EXPECT_GT(numberLeft, signRight);
  }
}

// A right-aligned value wider than its cell (an amount with VAT in a narrow column) starts at the
// cell's left and is cut at the right: its leading digits show, not only its last ones. In a wide
// enough cell it keeps to the right.
TEST_F(QvColExtenderTest, ARightAlignedValueWiderThanItsCellShowsItsLeadingDigits) {
  using namespace businessui;
  TQvColumn* vat = Column(udtExpression, uddtDefault, u"[AMOUNT]*1210000", u"#,##0.00");
  vat->SetWidth(40);
  vat->SetAlignment(qvcl::taRightJustify);
  FMemory.Last();  // the rows below are not the current one
  FWs.ClearPaintLog();
  FGrid->Invalidate();
  Pump();
  const auto drawnAt = [&](Integer ARecord) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset() + ARecord);
    Integer x = -1000;
    for (const String& l : FWs.PaintLog()) {
      const std::string t = U8(l);
      const size_t at = t.find(": Text ");
      if (at == std::string::npos) continue;
      const Integer y = std::stoi(t.substr(t.find(',', at) + 1));
      if (y >= r.Top && y < r.Bottom && t.find("\"1") != std::string::npos) x = std::stoi(t.substr(at + 7));
    }
    return std::pair{x, r};
  };
  const auto [wide, wideCell] = drawnAt(0);  // 1 210 000 000,00
  EXPECT_GE(wide, wideCell.Left) << "the leading digit is inside the cell";
  EXPECT_LE(wide, wideCell.Left + FGrid->Canvas()->TextWidth(u" ") + 2);
  vat->SetWidth(200);
  FWs.ClearPaintLog();
  FGrid->Invalidate();
  Pump();
  const auto [fitting, fittingCell] = drawnAt(0);
  EXPECT_GT(fitting, fittingCell.Left + 20) << "a value that fits stays right-aligned";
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

// A value wider than its cell stays in the cell: on a rounded background (right aligned), in a
// narrow system column "$A$B" (B's strip wider than the cell) and as a percentage's text nothing is
// drawn over the column on the left, an empty one here.
TEST_F(QvColExtenderTest, ALongValueStaysInItsCell) {
  using namespace businessui;
  struct TCase {
    const char* What;
    std::function<void(TQvColumn*)> Make;
  };
  const TCase cases[] = {
      {"a rounded background",
       [](TQvColumn* AC) {
         AC->ColExtender()->SetActive(true);
         AC->ColExtender()->Props.FieldName = u"KIND";
         AC->ColExtender()->Props.IsBackColor = true;
         AC->ColExtender()->Props.BackColor = vcl::clYellow;
         AC->ColExtender()->Props.BackFillRectangle = true;
         AC->SetAlignment(qvcl::taRightJustify);
       }},
      {"a system column", [](TQvColumn* AC) {
         AC->SetFieldName(u"$AMOUNT$KIND");
         AC->ColExtender()->SetActiveOnSystem(true);
       }},
      {"a percentage's text in a narrow cell", [](TQvColumn* AC) {
         AC->ColExtender()->SetActive(true);
         AC->ColExtender()->Props.FieldName = u"PCT";
         AC->ColExtender()->Props.DisplayType = uddtPercent;
         AC->ColExtender()->Props.DisplayPercent = true;
         AC->SetWidth(8);
       }},
  };
  FMemory.Edit();
  FMemory.FieldByName(u"KIND").SetAsString(u"WWWWWWWWWW");
  FMemory.Post();
  FMemory.Last();  // the long value's row is not the current one
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FGrid->QvColumns()->Clear();
    FGrid->QvColumns()->AddColumn()->SetWidth(80);  // no field: an empty column
    TQvColumn* value = FGrid->QvColumns()->AddColumn();
    value->SetWidth(40);
    c.Make(value);
    FGrid->Invalidate();
    Pump();
    const vcl::TRect left = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset());
    Integer ink = 0;
    for (Integer y = left.Top; y < left.Bottom; ++y)
      for (Integer x = left.Left; x < left.Right; ++x) ink += FWs.PixelAt(FGrid->Handle(), {x, y}) == 0;
    EXPECT_EQ(ink, 0) << "the empty column on the left stays empty";
  }
}

// On the current row of the focused grid (highlighted: the row's colours, not the column's) a value
// on a rounded background stands on the row's colour and stays readable in the row's font colour.
TEST_F(QvColExtenderTest, TheCurrentRowsValueOnARoundedBackgroundIsReadable) {
  using namespace businessui;
  TQvColumn* kind = Column(udtLinked, uddtDefault, u"KIND");
  kind->SetWidth(60);
  kind->ColExtender()->Props.BackFillRectangle = true;
  FMemory.Edit();
  FMemory.FieldByName(u"KIND").SetAsString(u"WW");
  FMemory.Post();
  FGrid->SetFocus();
  FGrid->Invalidate();
  Pump();
  ASSERT_TRUE(FGrid->Focused());
  const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), FGrid->TitleOffset());
  const vcl::TColorRef fill = FWs.PixelAt(FGrid->Handle(), {r.Right - 6, (r.Top + r.Bottom) / 2});
  EXPECT_EQ(fill, vcl::ColorToRGB(vcl::clHighlight)) << "the row's colour";
  Integer text = 0;
  for (Integer y = r.Top + 4; y < r.Bottom - 4; ++y)
    for (Integer x = r.Left + 4; x < r.Right - 4; ++x) text += FWs.PixelAt(FGrid->Handle(), {x, y}) != fill;
  EXPECT_GT(text, 0) << "the value is seen on it";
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
  // Enumerations numbered up to the last number there is, or from the first.
  const struct {
    Integer Start;
    const char16_t* Text;
    const char* Shown;
  } ends[] = {{2147483646, u"2147483647", "b"},
              {2147483646, u"2147483646", "a"},
              {2147483646, u"-2147483648", "Položka výčtu (-2147483648) nebyla nalezena"},
              {-2147483647 - 1, u"-2147483647", "b"},
              {-2147483647 - 1, u"2147483647", "Položka výčtu (2147483647) nebyla nalezena"}};
  for (const auto& e : ends) {
    SCOPED_TRACE(U8(e.Text));
    kind->ColExtender()->SetEnumerationTexts({u"a", u"b", u"c"}, e.Start);
    EXPECT_EQ(U8(kind->ColExtender()->TranslateEnumeration(e.Text)), e.Shown);
  }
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

// The capacity of each column's cache is the client configuration's "UserDefinedColumnsCache":
// 150 without the key, the configured number otherwise (the largest number too, which costs only
// what is stored), and 0 switches caching off, so that every paint evaluates again.
TEST_F(QvColExtenderTest, TheCacheHoldsAsManyValuesAsTheConfigurationSays) {
  using namespace businessui;
  const String config = qrl::QRLQorvaEnv::GetFilePath(u"QORVA.CFG");
  vcl::TScopeExit unload([] { business::FinalizeObjectsUnit(); });
  const auto configure = [&](const char* AClient) {
    {
      std::ofstream(vcl::StringToUtf8(config)) << "[Client]\n" << AClient << "\n[Server]\n";
    }
    business::InitializeObjectsUnit();
    std::filesystem::remove(vcl::StringToUtf8(config));  // read once; other programs share the folder
  };
  const struct {
    const char* Client;
    Integer Capacity;  // 0: no cache
  } rows[] = {{"", 150}, {"UserDefinedColumnsCache=2", 2}, {"UserDefinedColumnsCache=0", 0},
              {"UserDefinedColumnsCache=-3", 0}, {"UserDefinedColumnsCache=2147483647", 2147483647}};
  for (const auto& r : rows) {
    configure(r.Client);
    FGrid->QvColumns()->Clear();
    TQvColumn* vat = Column(udtExpression, uddtDefault, u"[AMOUNT]*1.21", u"0.00");
    FGrid->Invalidate();
    FGrid->Update();
    const Integer first = FGrid->EvaluationCount();
    FGrid->Invalidate();
    FGrid->Update();
    TQvQREvResultCache* cache = vat->ColExtender()->Cache();
    if (r.Capacity == 0) {
      EXPECT_EQ(cache, nullptr) << r.Client;
      EXPECT_GT(FGrid->EvaluationCount(), first) << "without a cache every paint evaluates: " << r.Client;
    } else {
      ASSERT_NE(cache, nullptr) << r.Client;
      EXPECT_EQ(cache->Size(), r.Capacity) << r.Client;
      EXPECT_EQ(FGrid->EvaluationCount(), first) << r.Client;
    }
  }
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

// The dataset's OnAfterSort, or the AfterPost of an edit the click posts first, may close the form
// for good (the sort chosen ends the dialog): the title click touches nothing of the freed grid
// afterwards.
struct TPostedCloser : mvtest::TFormCloser {
  using mvtest::TFormCloser::TFormCloser;
  void Posted(vcl::TDataSet*) { Close(); }
};

TEST_F(QvColExtenderTest, ATitleClickWhoseDatasetHandlerFreesTheFormLeavesTheFreedGridUntouched) {
  for (const bool onPost : {false, true}) {
    SCOPED_TRACE(onPost ? "AfterPost" : "OnAfterSort");
    if (!FOrm) ShowGrid();
    FGrid->SetTitleButtons(true);
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
    Pump();
    TPostedCloser closer(&FOrm);
    if (onPost) {
      FMemory.Edit();
      FMemory.FieldByName(u"QTY").SetAsFloat(7);
      FMemory.AfterPost = vcl::TDataSetNotifyEvent(&closer, &TPostedCloser::Posted);
    } else {
      FMemory.OnAfterSort = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    }
    const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset(), 0);
    FWs.Click(FGrid->Handle(), {title.Left + 5, title.Top + 5});
    Pump();
    FMemory.OnAfterSort = {};
    FMemory.AfterPost = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// The dataset's OnAfterSort, or the AfterPost of an edit the click posts first, lays the columns out
// anew: the column clicked is gone, and OnTitleClick is not handed the freed column.
TEST_F(QvColExtenderTest, ATitleClickWhoseSortLaysTheColumnsOutAnewHandsOutNoFreedColumn) {
  for (const bool onPost : {false, true}) {
    SCOPED_TRACE(onPost ? "AfterPost" : "OnAfterSort");
    FGrid->SetTitleButtons(true);
    FGrid->QvColumns()->Clear();
    FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
    Pump();
    const auto relayOut = [&] {
      FGrid->QvColumns()->Clear();
      FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
      FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
    };
    dynsql_test::THandler<void(vcl::TObject*)> afterSort{[&](vcl::TObject*) { relayOut(); }};
    dynsql_test::THandler<void(vcl::TDataSet*)> afterPost{[&](vcl::TDataSet*) { relayOut(); }};
    std::vector<String> heard;
    dynsql_test::THandler<void(qvcl::TColumn*)> onTitle{
        [&](qvcl::TColumn* AColumn) { heard.push_back(AColumn ? AColumn->FieldName() : u"none"); }};
    if (onPost) {
      FMemory.Edit();
      FMemory.FieldByName(u"QTY").SetAsFloat(7);
      FMemory.AfterPost = afterPost.Method();
    } else {
      FMemory.OnAfterSort = afterSort.Method();
    }
    FGrid->OnTitleClick = onTitle.Method();
    const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset(), 0);
    FWs.Click(FGrid->Handle(), {title.Left + 5, title.Top + 5});
    Pump();
    FMemory.OnAfterSort = {};
    FMemory.AfterPost = {};
    FGrid->OnTitleClick = {};
    EXPECT_EQ(FMemory.State(), vcl::dsBrowse);
    if (!onPost) {
      FMemory.First();
      EXPECT_EQ(FMemory.FieldByName(u"AMOUNT").AsFloat(), 10.0) << "sorted";
    }
    EXPECT_EQ(FGrid->Columns()->Count(), 2);
    EXPECT_TRUE(heard.empty());
  }
}

/// A memory dataset that cannot sort KIND and, when told, fails every sort.
class TChoosyMemory : public cmpl::TQvMemoryDataset {
 public:
  bool FailSorts = false;
  bool CanSortField(const String& AFieldName) override {
    return AFieldName != u"KIND" && cmpl::TQvMemoryDataset::CanSortField(AFieldName);
  }
  bool SortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ACrate) override {
    return !FailSorts && cmpl::TQvMemoryDataset::SortData(ACrate);
  }
};

// A title click on a column the sorter cannot sort does nothing at all (not even OnTitleClick); a
// sort the dataset fails says so, leaves the rows as they were and still fires the event.
TEST_F(QvColExtenderTest, ATitleClickTheSorterRefusesChangesNothing) {
  TChoosyMemory data;
  data.FieldDefs().Add(u"KIND", vcl::ftWideString, 10);
  data.FieldDefs().Add(u"AMOUNT", vcl::ftFloat);
  data.Open();
  for (const double amount : {2.0, 3.0, 1.0}) data.AppendRecord({Variant(u"k"), Variant(amount)});
  data.First();
  FSource.SetDataSet(&data);
  vcl::TScopeExit back([&] { FSource.SetDataSet(&FMemory); });
  FGrid->SetTitleButtons(true);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  Pump();
  int clicked = 0;
  dynsql_test::THandler<void(qvcl::TColumn*)> onTitle{[&](qvcl::TColumn*) { ++clicked; }};
  FGrid->OnTitleClick = onTitle.Method();
  const auto clickTitle = [&](Integer ADataCol) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset() + ADataCol, 0);
    FWs.Click(FGrid->Handle(), {r.Left + 5, r.Top + 5});
    Pump();
    data.First();
    return data.FieldByName(u"AMOUNT").AsFloat();
  };
  EXPECT_EQ(clickTitle(0), 2.0);
  EXPECT_EQ(clicked, 0) << "a column the sorter cannot sort fires nothing";
  EXPECT_TRUE(FUi.MessageBoxes().empty());
  bool enabled = true;
  FGrid->CheckTitleButton(0, 0, enabled);
  EXPECT_FALSE(enabled);

  data.FailSorts = true;
  EXPECT_EQ(clickTitle(1), 2.0) << "the rows stay as they were";
  EXPECT_EQ(clicked, 1);
  ASSERT_EQ(FUi.MessageBoxes().size(), 1u);
  EXPECT_EQ(U8(FUi.MessageBoxes()[0].Caption), "Informační sdělení");
  EXPECT_EQ(U8(FUi.MessageBoxes()[0].Text), "Za \"AMOUNT\" nelze momentálně třídit.");
}

// A click sorts only when the button goes up on the title of the column it went down on: a press
// dragged to another title, or one that began outside the data columns, only fires OnTitleClick.
TEST_F(QvColExtenderTest, ATitleClickSortsOnlyWhenReleasedOnThePressedColumn) {
  FGrid->SetTitleButtons(true);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  Pump();
  std::vector<qvcl::TColumn*> clicked;
  dynsql_test::THandler<void(qvcl::TColumn*)> onTitle{[&](qvcl::TColumn* AColumn) { clicked.push_back(AColumn); }};
  FGrid->OnTitleClick = onTitle.Method();
  const auto titleAt = [&](Integer AGridCol) {
    const vcl::TRect r = FGrid->CellRect(AGridCol, 0);
    return vcl::TPoint{r.Left + 5, r.Top + 5};
  };
  const Integer amount = FGrid->IndicatorOffset() + 1;
  const auto firstAmount = [&] {
    FMemory.First();
    return FMemory.FieldByName(u"AMOUNT").AsFloat();
  };
  const auto pressAndRelease = [&](vcl::TPoint ADown, vcl::TPoint AUp) {
    clicked.clear();
    FWs.MouseDown(FGrid->Handle(), ADown, vcl::mbLeft, 0);
    FWs.MouseUp(FGrid->Handle(), AUp, vcl::mbLeft, 0);
    Pump();
  };
  ASSERT_EQ(firstAmount(), 1000.0);
  pressAndRelease(titleAt(amount - 1), titleAt(amount));
  EXPECT_EQ(firstAmount(), 1000.0) << "pressed on KIND, released on AMOUNT";
  EXPECT_EQ(clicked, std::vector<qvcl::TColumn*>{FGrid->Columns()->Items(1)}) << "the event still fires";
  EXPECT_EQ(FGrid->PressedColIndex(), 0);
  if (FGrid->IndicatorOffset() > 0) {
    pressAndRelease(titleAt(0), titleAt(amount));
    EXPECT_EQ(firstAmount(), 1000.0) << "pressed on the indicator";
    EXPECT_EQ(FGrid->PressedColIndex(), -1);
  }
  pressAndRelease(titleAt(amount), titleAt(amount));
  EXPECT_EQ(firstAmount(), 10.0) << "pressed and released on AMOUNT";
  EXPECT_EQ(FGrid->MouseCoordinates(), titleAt(amount));
  bool enabled = false;
  FGrid->CheckTitleButton(1, 0, enabled);
  EXPECT_TRUE(enabled) << "the sorter can sort AMOUNT";
  FGrid->CheckTitleButton(2, 0, enabled);
  EXPECT_FALSE(enabled) << "no such column";
  EXPECT_EQ(clicked.size(), 1u);
  // The title-click message clicks as if its own title had been pressed.
  pressAndRelease(titleAt(amount - 1), titleAt(amount - 1));
  ASSERT_EQ(firstAmount(), 1000.0) << "sorted by KIND";
  FGrid->Perform(businessui::QM_TITLECLICK, 1, 0);
  EXPECT_EQ(firstAmount(), 10.0) << "by AMOUNT through the message, though KIND was pressed last";
  EXPECT_EQ(FGrid->PressedCol(), FGrid->Columns()->Items(1));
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
  for (Integer i = 0; i < 2; ++i) FGrid->Columns()->Items(i)->SetWidth(150);
  FGrid->Invalidate();
  Pump();
  const Integer amount = FGrid->IndicatorOffset() + 1;
  EXPECT_GE(Inked(amount, 0x0000FF), 24) << "the unsorted square in the header text colour";
  const vcl::TRect title = FGrid->CellRect(amount, 0);
  FWs.Click(FGrid->Handle(), {title.Left + 5, title.Top + 5});
  Pump();
  EXPECT_GE(Inked(amount, 0xFF0000), 16) << "the arrow in the sorted title's colour";
  EXPECT_GE(Inked(amount - 1, 0x0000FF), 24);
  FGrid->SetOptions(FGrid->Options() | qvcl::dgDisableSorting);
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(Inked(amount, 0xFF0000), 0) << "no marker while sorting is switched off";
  EXPECT_EQ(Inked(amount - 1, 0x0000FF), 0);
}

// OnGetBtnParams chooses the marker of a title whose column has a field; one that closes the form
// ends the paint.
TEST_F(QvColExtenderTest, OnGetBtnParamsChoosesTheMarkerOfAColumnWithAField) {
  FGrid->SetTitleButtons(true);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  FGrid->Columns()->Items(0)->SetWidth(150);
  dynsql_test::THandler<void(vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor&, qcl::TSortMarker&, bool)> params{
      [&](vcl::TObject* ASender, vcl::TField* AField, vcl::TFont*, vcl::TColor&, qcl::TSortMarker& AMarker, bool) {
        EXPECT_EQ(ASender, FGrid->Cell()) << "the cell object asks";
        if (AField->FieldName() == u"KIND") AMarker = qcl::smDown;
      }};
  const vcl::TColorRef sorted = vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_SortingColumnTitleFont"));
  const vcl::TColorRef square = vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(vcl::sfHeaderSectionTextNormal));
  const auto marker = [&] {
    FGrid->Invalidate();
    Pump();
    const Integer col = FGrid->IndicatorOffset();
    return sorted == square ? Inked(col, sorted) : Inked(col, sorted) + Inked(col, square);
  };
  EXPECT_EQ(marker(), 24) << "the square: 7 + 7 + 5 + 5 pixels";
  FGrid->OnGetBtnParams = params.Method();
  EXPECT_EQ(marker(), 16) << "the down arrow: 7 + 5 + 3 + 1 pixels";
  EXPECT_EQ(Inked(FGrid->IndicatorOffset(), sorted), 16);
  // A handler that closes the form for good ends the paint there.
  mvtest::TFormCloser closer(&FOrm);
  dynsql_test::THandler<void(vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor&, qcl::TSortMarker&, bool)> closing{
      [&](vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor&, qcl::TSortMarker&, bool) { closer.Close(); }};
  FGrid->OnGetBtnParams = closing.Method();
  FGrid->Invalidate();
  Pump();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

// The marker stands 3 to 13 pixels right of the title's text, whatever the column's width; the
// title's text keeps clear of it. Unsorted titles end in a separator line, sorted ones do not, and
// SuppressTitleColumnsSeparators leaves them all out.
TEST_F(QvColExtenderTest, TheMarkerFollowsTheTitleTextAndTheSeparatorsEndUnsortedTitles) {
  FGrid->SetTitleButtons(true);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"KIND");
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  FGrid->Columns()->Items(0)->SetWidth(200);
  FGrid->Columns()->Items(1)->SetWidth(60);
  const vcl::TColorRef square = vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(vcl::sfHeaderSectionTextNormal));
  const vcl::TColorRef line = vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_GridLineColor"));
  const auto paint = [&] {
    FGrid->Invalidate();
    Pump();
  };
  paint();
  const Integer kind = FGrid->IndicatorOffset();
  const vcl::TRect wide = FGrid->CellRect(kind, 0);
  EXPECT_GE(Inked(kind, square), 24) << "next to the text";
  // Nothing of the marker at the wide title's right end.
  Integer far = 0;
  for (Integer y = wide.Top; y < wide.Bottom; ++y)
    for (Integer x = wide.Right - 30; x < wide.Right - 2; ++x) far += FWs.PixelAt(FGrid->Handle(), {x, y}) == square;
  EXPECT_EQ(far, 0);
  // A narrow title cuts its text short of the marker, which stays inside the cell.
  const vcl::TRect narrow = FGrid->CellRect(kind + 1, 0);
  Integer inside = 0;
  for (Integer y = narrow.Top; y < narrow.Bottom; ++y)
    for (Integer x = narrow.Right - 16; x < narrow.Right - 2; ++x) inside += FWs.PixelAt(FGrid->Handle(), {x, y}) == square;
  EXPECT_GE(inside, 24);
  // The separator: a line at the right end of each unsorted title, 3 pixels short of top and bottom.
  const auto separator = [&](const vcl::TRect& ACell) {
    Integer n = 0;
    for (Integer y = ACell.Top; y < ACell.Bottom; ++y) n += FWs.PixelAt(FGrid->Handle(), {ACell.Right - 1, y}) == line;
    return n;
  };
  EXPECT_EQ(separator(wide), wide.Height() - 6);
  FWs.Click(FGrid->Handle(), {wide.Left + 5, wide.Top + 5});
  paint();
  EXPECT_EQ(separator(wide), 0) << "a sorted title";
  EXPECT_EQ(separator(narrow), narrow.Height() - 6);
  FGrid->SuppressTitleColumnsSeparators = true;
  paint();
  EXPECT_EQ(separator(narrow), 0);
}

// Assigning a column copies its extender's properties and its hint; an active source leaves the
// target's ActiveOnSystem as it was (it only changes while the extender is not active), and the newly
// active target loses its field name.
TEST_F(QvColExtenderTest, AssigningAColumnCopiesItsExtender) {
  TQvColumn* source = Column(businessui::udtExpression, businessui::uddtPercent, u"[PCT]", u"0.0");
  source->Hint = u"Podíl";
  auto& sp = source->ColExtender()->Props;
  sp.ColumnID = u"SHARE";
  sp.ConditionalFormat = true;
  sp.Condition = u"[PCT] > 1";
  sp.IsOver100Color = true;
  sp.Over100Color = vcl::clRed;
  sp.Bold = true;
  for (const bool targetOnSystem : {false, true}) {
    TQvColumn* target = FGrid->QvColumns()->AddColumn();
    target->SetFieldName(u"KIND");
    target->ColExtender()->SetActiveOnSystem(targetOnSystem);
    target->Assign(*source);
    const auto& tp = target->ColExtender()->Props;
    EXPECT_TRUE(tp.Active);
    EXPECT_EQ(tp.ActiveOnSystem, targetOnSystem) << "kept";
    EXPECT_EQ(U8(target->FieldName()), "");
    EXPECT_EQ(U8(target->Hint), "Podíl");
    EXPECT_EQ(tp.ColumnType, businessui::udtExpression);
    EXPECT_EQ(tp.DisplayType, businessui::uddtPercent);
    EXPECT_EQ(U8(tp.Expression), "[PCT]");
    EXPECT_EQ(U8(tp.DisplayMask), "0.0");
    EXPECT_EQ(U8(tp.ColumnID), "SHARE");
    EXPECT_EQ(U8(tp.Condition), "[PCT] > 1");
    EXPECT_TRUE(tp.ConditionalFormat && tp.IsOver100Color && tp.Bold);
    EXPECT_EQ(tp.Over100Color, vcl::clRed);
    EXPECT_EQ(Value(target), Value(source));
  }
  TQvColumn* plain = FGrid->QvColumns()->AddColumn();
  plain->ColExtender()->SetActiveOnSystem(true);
  TQvColumn* target = FGrid->QvColumns()->AddColumn();
  target->Assign(*plain);
  EXPECT_TRUE(target->ColExtender()->Props.ActiveOnSystem) << "an inactive source hands it on";
  EXPECT_FALSE(target->ColExtender()->Props.Active);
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

/// An object whose fields the evaluator reads from Values.
class TReadableObject : public business::test::TBusinessDataDouble {
  VCL_CLASS(TReadableObject, business::test::TBusinessDataDouble)
 public:
  using TBusinessDataDouble::TBusinessDataDouble;
  core::TQvParameter* CreateFieldParamRec(const String& AFieldName) override {
    core::TQvParameter* value = Values.ParamByName(AFieldName);
    return value ? value->Clone() : nullptr;
  }
  void GetFieldValueRec(core::TQvParameter* AParam, core::TQvDataTypes, bool) override {
    AParam->Assign(Values.ParamByName(AParam->Name()));
  }
};

// An expression column whose FieldName holds an object's identifier and whose class is given
// evaluates over that object: the object space loads it by the field's value; a row without a
// valid identifier shows nothing and loads nothing; the object's identity keys the cache.
TEST_F(GridFixture, AnExpressionColumnLoadsTheObjectItsFieldNames) {
  const vcl::TGUID payment = vcl::GuidOf("{6B1D3A52-0C44-4E7A-9D1E-3F5C2B7A8E03}");
  auto space = vcl::New<business::test::TObjectSpaceDouble>();
  auto object = vcl::New<TReadableObject>(
      std::vector<business::test::TFieldPlan>{{u"TOTAL", core::dtFloat, 0, {business::fkPersistent}, u""}});
  object->Values.ParamByName(u"TOTAL")->SetAsFloat(7);
  object->OID = u"0000000101";
  object->Version = 3;
  space->Objects[{payment, u"0000000101"}] = object;
  FData.AddRow(RowID(1), 1, u"0000000101", 1000);
  FData.AddRow(RowID(2), 2, u"not an id", 10);
  FData.Open();
  FSource.SetDataSet(&FData);
  ShowGrid();
  space->AppContext = qrl::GetGlobalAppContext();
  FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
  TQvColumn* c = FGrid->QvColumns()->AddColumn();
  businessui::TQvColExtender* e = c->ColExtender();
  e->SetActive(true);
  e->Props.ColumnType = businessui::udtExpression;
  e->SetExpression(u"[TOTAL]*[AMOUNT]");
  e->Props.FieldName = u"NAME";
  e->Props.BusinessObjectCLSID = qrl::QRLGuid::Pack(payment);
  FData.First();
  EXPECT_EQ(U8(e->GetDisplayValueAsString()), "7000") << "TOTAL of the object, AMOUNT of the row";
  ASSERT_EQ(space->Loads.size(), 1u);
  EXPECT_EQ(space->Loads[0].CLSID, payment);
  EXPECT_EQ(U8(space->Loads[0].OID), "0000000101");
  ASSERT_NE(e->Cache(), nullptr);
  businessui::TQREvResultCacheFoundState found = businessui::cfsNotFound;
  e->Cache()->ValueResultOf(u"0000000101", 3, 0, found);
  EXPECT_EQ(found, businessui::cfsValid) << "cached under the object's identifier and version";
  FData.Next();
  EXPECT_EQ(U8(e->GetDisplayValueAsString()), "") << "no identifier: nothing shown";
  for (const auto& load : space->Loads) EXPECT_EQ(U8(load.OID), "0000000101") << "and nothing loaded for it";
  // Without the class the fields alone are the source.
  e->Props.BusinessObjectCLSID.clear();
  e->SetExpression(u"[AMOUNT]*2");
  EXPECT_EQ(U8(e->GetDisplayValueAsString()), "20");
  FOrm->Free();
  FOrm = nullptr;
}

// Over an object dataset, ending an edit (post or cancel) makes the current row's cached values
// invalid; the other rows keep theirs.
TEST_F(GridFixture, EndingAnEditOfAnObjectRowDropsItsCachedValues) {
  TObjectRows<TReadableObject> rows;
  rows.Open(2, qrl::GetGlobalAppContext());
  dynsql::TQvObjectDataSet& people = rows.People;
  auto& objects = rows.Objects;
  FSource.SetDataSet(&people);
  ShowGrid();
  businessui::TQvColExtender* e = FGrid->QvColumns()->AddColumn()->ColExtender();
  e->SetActive(true);
  e->Props.ColumnType = businessui::udtCounted;  // over the row's object
  e->SetExpression(u"[ID]*10");
  const auto evaluateRows = [&] {
    for (people.First(); !people.Eof(); people.Next()) e->GetDisplayValueAsString();
  };
  evaluateRows();
  ASSERT_NE(e->Cache(), nullptr);
  const auto state = [&](Integer AObject) {
    businessui::TQREvResultCacheFoundState found = businessui::cfsNotFound;
    e->Cache()->ValueResultOf(objects[AObject]->OID, objects[AObject]->Version, 0, found);
    return found;
  };
  ASSERT_EQ(state(0), businessui::cfsValid);
  ASSERT_EQ(state(1), businessui::cfsValid);
  for (const bool post : {false, true}) {
    people.First();
    people.Edit();
    if (post) people.Post();
    else people.Cancel();
    EXPECT_NE(state(0), businessui::cfsValid) << (post ? "post" : "cancel");
    EXPECT_EQ(state(1), businessui::cfsValid) << "another row keeps its value";
    evaluateRows();
    EXPECT_EQ(state(0), businessui::cfsValid) << "evaluated again";
  }
  FOrm->Free();
  FOrm = nullptr;
  FSource.SetDataSet(nullptr);
  people.Close();
}

/// An object space whose loads fail as told.
class TFailingSpace : public business::test::TObjectSpaceDouble {
 public:
  std::function<void()> Fail;
  vcl::IPtr<business::IQvBusinessObject> Load(const vcl::TGUID&, const String&, bool,
                                              business::TQvSupportsBOCaching) override {
    Fail();
    return nullptr;
  }
};

// A failed evaluation shows "Chyba (message)" in the cell, but a lost connection to the server is
// raised on; a column that needs an object over a dataset of no objects cannot be evaluated, and its
// condition answers False.
TEST_F(GridFixture, AFailedEvaluationShowsItsErrorButALostConnectionIsRaised) {
  const vcl::TGUID payment = vcl::GuidOf("{6B1D3A52-0C44-4E7A-9D1E-3F5C2B7A8E03}");
  auto space = vcl::New<TFailingSpace>();
  FData.AddRow(RowID(1), 1, u"0000000101", 1000);
  FData.Open();
  FSource.SetDataSet(&FData);
  ShowGrid();
  FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
  businessui::TQvColExtender* e = FGrid->QvColumns()->AddColumn()->ColExtender();
  e->SetActive(true);
  e->Props.ColumnType = businessui::udtExpression;
  e->SetExpression(u"[TOTAL]");
  e->Props.FieldName = u"NAME";
  e->Props.BusinessObjectCLSID = qrl::QRLGuid::Pack(payment);
  space->Fail = [] { throw vcl::Exception(u"Objekt je zamčen"); };
  EXPECT_EQ(U8(e->GetDisplayValueAsString()), "Chyba (Objekt je zamčen)");
  space->Fail = [] { throw backend::ETCPDisconnected(u"Spojení bylo přerušeno"); };
  EXPECT_THROW(e->GetDisplayValueAsString(), backend::ETCPDisconnected);

  for (const businessui::TQvUserDefColType type : {businessui::udtCounted, businessui::udtLinked}) {
    e->Props.ColumnType = type;
    e->Props.FieldName = u"NOSUCHFIELD";
    e->SetExpression(u"[AMOUNT] > 1");
    e->Props.ConditionalFormat = true;
    e->Props.Condition = u"[AMOUNT] > 1";
    try {
      e->GetDisplayValueAsString();
      ADD_FAILURE() << "evaluated over a dataset of no objects";
    } catch (const vcl::Exception& E) {
      EXPECT_EQ(U8(E.Message()), "Výraz nelze vyhodnotit");
    }
    EXPECT_FALSE(e->EvalCondition());
  }
  FOrm->Free();
  FOrm = nullptr;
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
    return ActiveColumn(FGrid, businessui::udtCounted, AExpression);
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

/// An object space whose objects tell the identifier they were loaded with (NAME "Name of <OID>").
class TLinkSpace : public business::test::TObjectSpaceDouble {
 public:
  std::vector<vcl::TGUID> Created;
  vcl::IPtr<business::IQvBusinessObject> CreateObject(const vcl::TGUID& ACLSID) override {
    Created.push_back(ACLSID);
    auto o = vcl::New<business::test::TRecordObjectDouble>();
    Made.push_back(o);
    return vcl::IPtr<business::IQvBusinessObject>(o.get());
  }
  std::vector<vcl::IPtr<business::test::TRecordObjectDouble>> Made;
};

// An expression column over an in-memory dataset reads the row as fields: a field the dataset gives
// a class links to that class's object (as does the extender's own field with its class), plain
// fields keep their whole value.
TEST_F(GridFixture, ExpressionColumnsOverAMemoryDataSetFollowItsObjectLinks) {
  const vcl::TGUID firm = vcl::GuidOf("{7A1D3A52-0C44-4E7A-9D1E-3F5C2B7A8E01}");
  const vcl::TGUID owner = vcl::GuidOf("{7A1D3A52-0C44-4E7A-9D1E-3F5C2B7A8E02}");
  auto channels = vcl::New<business::test::TReportChannelsDouble>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      business::IQvReportChannels::IID, vcl::IPtr<vcl::IInterface>(static_cast<business::IQvReportChannels*>(channels.get())));
  auto space = vcl::New<TLinkSpace>();
  space->AppContext = qrl::GetGlobalAppContext();
  cmpl::TQvMemoryDataset rows;
  rows.FieldDefs().Add(u"FIRM", vcl::ftWideString, 10);
  rows.FieldDefs().Add(u"OWNER", vcl::ftWideString, 10);
  rows.FieldDefs().Add(u"BIG", vcl::ftLargeint);
  dynsql_test::THandler<void(vcl::TObject*, const String&, String&)> classes{
      [&](vcl::TObject*, const String& AField, String& ACLSID) {
        if (vcl::SameText(AField, u"FIRM")) ACLSID = qrl::QRLGuid::Pack(firm);
      }};
  rows.OnGetCLSIDForField = classes.Method();
  rows.Open();
  rows.AppendRecord({Variant(u"1000000001"), Variant(u"2000000002"), Variant(vcl::Int64(6000000000))});
  FSource.SetDataSet(&rows);
  ShowGrid();
  FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
  const auto expression = [&](const char16_t* AExpression) {
    return ActiveColumn(FGrid, businessui::udtExpression, AExpression);
  };
  EXPECT_EQ(U8(expression(u"[FIRM.NAME]")->GetDisplayValueAsString()), "Name of 1000000001");
  EXPECT_EQ(U8(FGrid->Evaluator()->GetReportChannel()), "R") << "links are loaded in the channel's object space";
  businessui::TQvColExtender* own = expression(u"[OWNER.NAME]");
  EXPECT_EQ(U8(own->GetDisplayValueAsString()).find("Name of"), std::string::npos) << "a plain field links nowhere";
  own->Props.FieldName = u"OWNER";
  own->Props.BusinessObjectCLSID = qrl::QRLGuid::Pack(owner);
  own->ClearCache();
  EXPECT_EQ(U8(own->GetDisplayValueAsString()), "Name of 2000000002");
  EXPECT_EQ(U8(expression(u"[BIG]+1")->GetDisplayValueAsString()), "6000000001");
  EXPECT_EQ(space->Created, (std::vector<vcl::TGUID>{firm, owner}));
  FOrm->Free();
  FOrm = nullptr;
  FSource.SetDataSet(nullptr);
}

/// A script engine whose system-event hook paints the canvas's brush lime and remembers the calls.
class THookEngine : public vcl::TInterfacedObject, public core::IQvScriptingEngine {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvScriptingEngine)
 public:
  std::vector<std::string> Hooks;
  std::vector<vcl::Int64> Grids, Canvases;
  bool IsAvailableScript(core::TQvScriptKind, const String&) override { return true; }
  Variant Run(core::TQvScriptKind, const String&, const String&, const Variant&) override { return {}; }
  Variant Run1(core::TQvScriptKind, const String&, const String& AHookName, Variant& AParams) override {
    Hooks.push_back(U8(AHookName));
    Grids.push_back(vcl::VarArrayGet(AParams, {1}).AsInt64());
    Canvases.push_back(vcl::VarArrayGet(AParams, {2}).AsInt64());
    reinterpret_cast<vcl::TCanvas*>(static_cast<std::intptr_t>(Canvases.back()))->Brush()->SetColor(vcl::clLime);
    return {};
  }
  bool HasScript(core::TQvScriptKind, const String&, const String&) override { return {}; }
  Variant CreateScriptingArgs(std::span<const Variant>) override { return {}; }
  void ClearCache(core::TQvScriptKind) override {}
  String ScriptSignature(core::TQvScriptKind, const String&, const String&) override { return {}; }
  vcl::IPtr<qrl::IQvList<core::TScriptFunction>> GetScriptFuncs(
      core::TQvScriptKinds, const std::function<bool(const core::TScriptFunction&)>&) override { return {}; }
};

/// The business layer of the hook: an object space that is a company cache whose contexts reach the
/// central cache with the engine.
class THookCentral : public qorvatest::TCentralCacheDouble {
 public:
  vcl::IPtr<THookEngine> Engine = vcl::New<THookEngine>();
  vcl::IPtr<core::IQvScriptingEngine> GetScriptEngine() override { return Engine; }
};
class THookCompany : public qorvatest::TCompanyCacheDouble {
 public:
  vcl::IPtr<THookCentral> Central = vcl::New<THookCentral>();
  vcl::IPtr<core::IQvContext> CreateContext() override {
    ++FContextsMade;
    auto context = vcl::New<qorvatest::TContextDouble>();
    context->FCentral = Central;
    return context;
  }
};
class THookSpace : public business::test::TObjectSpaceDouble {
 public:
  vcl::IPtr<THookCompany> Cache = vcl::New<THookCompany>();
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (AIid == core::IQvCompanyCache::IID) return Cache->QueryInterface(AIid, AObj);
    return business::test::TObjectSpaceDouble::QueryInterface(AIid, AObj);
  }
};

// Before an extender's cell is painted the scripted hook sees the grid and the canvas and may
// change the canvas: the cell takes the brush the script chose. With scripts off nothing is asked.
TEST_F(QvColExtenderTest, TheCanvasHookLetsScriptsChangeTheCellBeforeItIsPainted) {
  auto space = vcl::New<THookSpace>();
  space->AppContext = qrl::GetGlobalAppContext();
  FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
  TQvColumn* c = Column(businessui::udtExpression, businessui::uddtDefault, u"[AMOUNT]*2");
  c->SetWidth(120);
  THookEngine& engine = *space->Cache->Central->Engine;
  const auto paint = [&] {
    FGrid->Invalidate();
    Pump();
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset(), 2);
    return FWs.PixelAt(FGrid->Handle(), {r.Right - 4, (r.Top + r.Bottom) / 2});
  };
  const vcl::TColorRef lime = vcl::ColorToRGB(vcl::clLime);
  EXPECT_NE(paint(), lime);
  EXPECT_TRUE(engine.Hooks.empty()) << "scripts are off";
  core::CFxScripting::SetOn();
  vcl::TScopeExit off([] { core::CFxScripting::Stop(); });
  EXPECT_EQ(paint(), lime) << "the second row's cell on the script's brush";
  EXPECT_EQ(U8(c->ColExtender()->GetDisplayValueAsString()), "2000") << "the value is the column's";
  ASSERT_FALSE(engine.Hooks.empty());
  EXPECT_EQ(engine.Hooks[0], "CanvasForUserDefColumn_Hook");
  EXPECT_EQ(engine.Grids[0], business::ObjectToInt64(FGrid));
  EXPECT_EQ(engine.Canvases[0], business::ObjectToInt64(FGrid->Canvas()));
  const int contexts = space->Cache->FContextsMade;
  paint();
  EXPECT_EQ(space->Cache->FContextsMade, contexts) << "one context serves every cell";
}


// A cell's handler may take a column away while the grid paints (a colouring or drawing handler
// that lays the columns out anew, a field's text handler): the cell of the column gone ends there,
// and the grid paints on with the columns it has now.
TEST_F(QvColExtenderTest, ACellHandlerThatTakesItsColumnAwayEndsThatCell) {
  using namespace businessui;
  enum THandler { hDraw, hParams, hText };
  const struct {
    const char* What;
    THandler Handler;
    bool Extended;  // an extender's cell, else a plain two-field column
  } cases[] = {
      {"OnDrawColumnCell of an extender's cell", hDraw, true},
      {"OnGetCellParams of an extender's cell", hParams, true},
      {"the field's OnGetText of a linked extender's cell", hText, true},
      {"OnDrawColumnCell of a two-field column", hDraw, false},
      {"OnGetCellParams of a two-field column", hParams, false},
  };
  vcl::TField& kind = FMemory.FieldByName(u"KIND");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FGrid->Columns()->Clear();
    TQvColumn* amount = FGrid->QvColumns()->AddColumn();
    amount->SetFieldName(u"AMOUNT");
    TQvColumn* gone = nullptr;
    if (c.Extended) {
      gone = Column(udtLinked, uddtDefault, u"KIND");
    } else {
      gone = FGrid->QvColumns()->AddColumn();
      gone->SetFieldName(u"$KIND$AMOUNT");
    }
    gone->SetWidth(120);
    Pump();
    int taken = 0;
    const auto take = [&] {
      if (taken++ == 0) FGrid->Columns()->Delete(gone->Index());
    };
    dynsql_test::THandler<void(vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn*, qvcl::TGridDrawState)> draw{
        [&](vcl::TObject*, const vcl::TRect&, Integer, qvcl::TColumn* AColumn, qvcl::TGridDrawState) {
          if (AColumn == gone) take();
        }};
    dynsql_test::THandler<void(vcl::TObject*, vcl::TField*, vcl::TFont*, vcl::TColor&, bool)> params{
        [&](vcl::TObject*, vcl::TField* AField, vcl::TFont*, vcl::TColor&, bool) {
          // The column taken away is the one without a field of its own.
          if (!AField) take();
        }};
    dynsql_test::THandler<void(vcl::TField*, String&, bool)> text{[&](vcl::TField* AField, String& AText, bool) {
      AText = AField->AsString();
      take();
    }};
    if (c.Handler == hDraw) FGrid->OnDrawColumnCell = draw.Method();
    if (c.Handler == hParams) FGrid->OnGetCellParams = params.Method();
    if (c.Handler == hText) kind.OnGetText = text.Method();
    FGrid->Invalidate();
    Pump();
    FGrid->OnDrawColumnCell = {};
    FGrid->OnGetCellParams = {};
    kind.OnGetText = {};
    EXPECT_EQ(taken > 0, true) << "the handler ran";
    ASSERT_EQ(FGrid->Columns()->Count(), 1);
    EXPECT_EQ(FGrid->Columns()->Items(0), amount);
    FGrid->Invalidate();
    Pump();
    EXPECT_EQ(U8(amount->FieldName()), "AMOUNT");
  }
}

}  // namespace
