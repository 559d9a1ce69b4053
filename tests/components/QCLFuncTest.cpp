// Geometry and colour helpers: rectangle arithmetic at its edges, the pop-up placement rule on the
// headless screen (work area 0, 0, 1920, 1040) and the colour formulas.
#include "components/QCLFunc.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "controls/VclPageControl.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"

namespace {

using qcl::CFxColor;
using qcl::QCLRect;
using vcl::TPoint;
using vcl::TRect;

TEST(QCLRect, IntersectionPointAndIncludeAtTheEdges) {
  EXPECT_EQ(QCLRect::Intersection({0, 0, 10, 10}, {20, 20, 30, 30}), TRect{});
  EXPECT_FALSE(QCLRect::IsIntersection({0, 0, 10, 10}, {20, 20, 30, 30}));
  EXPECT_EQ(QCLRect::Intersection({0, 0, 10, 10}, {10, 0, 20, 10}), (TRect{10, 0, 10, 10}));
  EXPECT_TRUE(QCLRect::IsIntersection({0, 0, 10, 10}, {10, 0, 20, 10})) << "a shared edge intersects";
  EXPECT_FALSE(QCLRect::Point({0, 0, 10, 10}, {10, 5})) << "on the edge";
  EXPECT_FALSE(QCLRect::Point({0, 0, 10, 10}, {0, 5}));
  EXPECT_TRUE(QCLRect::Point({0, 0, 10, 10}, {9, 1}));
  EXPECT_TRUE(QCLRect::Include({0, 0, 10, 10}, {0, 0, 10, 10})) << "edges may coincide";
  EXPECT_FALSE(QCLRect::Include({0, 0, 11, 10}, {0, 0, 10, 10}));
  EXPECT_EQ(QCLRect::CentralPoint({10, 20, 15, 27}), (TPoint{12, 23}));
}

class HappyPositionTest : public qcltest::QclFixture {};

struct PlacementRow {
  const char* name;
  TRect control;
  vcl::Integer width, height;
  TPoint expected;
};

TEST_F(HappyPositionTest, TakesTheFirstPlaceThatLiesOnTheWorkArea) {
  const PlacementRow rows[] = {
      {"NullRectGivesTheCentre", {}, 200, 100, {860, 470}},
      {"Below", {100, 100, 300, 120}, 200, 150, {100, 120}},
      {"NearTheBottomGoesRight", {100, 1000, 300, 1020}, 200, 30, {300, 1000}},
      {"BottomRightCornerGoesBelowRightAligned", {1800, 100, 1920, 120}, 200, 150, {1720, 120}},
      {"BottomCornerGoesAbove", {1800, 1000, 1920, 1030}, 200, 150, {1720, 850}},
      {"TooLargeGivesTheCentre", {100, 100, 300, 120}, 1920, 1040, {0, 0}},
  };
  for (const PlacementRow& row : rows) {
    EXPECT_EQ(QCLRect::GetHappyPosition(row.control, row.width, row.height, false), row.expected) << row.name;
    EXPECT_EQ(QCLRect::GetHappyPosition(row.control, row.width, row.height, true), row.expected)
        << row.name << ": the work area starts at its monitor's corner, so no shift";
  }
}

TEST_F(HappyPositionTest, AbsoluteBoundsAreOnTheScreen) {
  vcl::TForm form(nullptr);
  form.SetBounds(100, 50, 300, 200);
  auto* child = new vcl::TCustomControl(&form);
  child->SetParent(&form);
  child->SetBounds(10, 20, 30, 40);
  const TRect abs = QCLRect::AbsoluteBoundsRect(child);
  EXPECT_EQ(abs.Width(), 30);
  EXPECT_EQ(abs.Height(), 40);
  EXPECT_EQ(TPoint(abs.Left, abs.Top), form.ClientToScreen(TPoint{10, 20}));
  EXPECT_THROW(QCLRect::AbsoluteBoundsRect(&form), vcl::EAssertionFailed);
}

struct BlendRow {
  vcl::TColor c1, c2;
  vcl::Integer percent;
  vcl::Byte component;
};

TEST(CFxColor, BlendColorsRoundsTheDifferenceDown) {
  const BlendRow rows[] = {
      {vcl::clWhite, vcl::clBlack, 50, 127}, {vcl::clWhite, vcl::clBlack, 100, 255},
      {vcl::clWhite, vcl::clBlack, 0, 0},    {vcl::clWhite, vcl::clBlack, 35, 89},
      {vcl::clBlack, vcl::clWhite, 35, 165}, {vcl::clBlack, vcl::clWhite, 50, 127},
  };
  for (const BlendRow& r : rows) {
    const vcl::TColor got = CFxColor::BlendColors(r.c1, r.c2, r.percent);
    const vcl::TColor grey = static_cast<vcl::TColor>(r.component * 0x010101);
    EXPECT_EQ(got, grey) << r.c1 << " over " << r.c2 << " at " << r.percent;
  }
}

TEST(CFxColor, ContrastColoursAndEncoding) {
  EXPECT_EQ(CFxColor::FontColorForBackColor(vcl::clNavy), 0xFFFFFF);
  EXPECT_EQ(CFxColor::FontColorForBackColor(vcl::clYellow), 0);
  EXPECT_EQ(CFxColor::GetVisibleContrastColor(vcl::clYellow), vcl::clBlack);
  EXPECT_EQ(CFxColor::GetVisibleContrastColor(vcl::clNavy), vcl::clWhite);
  EXPECT_EQ(CFxColor::GetVisibleContrastColor(vcl::clDefault), vcl::clBlack);
  EXPECT_EQ(CFxColor::EncodeColor(300, 0x12, -2), 0x12FEFF) << "255 at most; low 8 bits of smaller values";
  vcl::Byte r = 0, b = 0, g = 0;
  CFxColor::DecodeColor(static_cast<vcl::TColor>(0x123456), r, b, g);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0x56, 0x34, 0x12}));
}

TEST(CFxColor, HslMatchesKnownValuesAndRoundTrips) {
  struct {
    vcl::Byte r, g, b;
    double h, s, l;
  } known[] = {{255, 0, 0, 0.0, 1.0, 0.5}, {0, 255, 0, 1.0 / 3, 1.0, 0.5}, {0, 0, 128, 2.0 / 3, 1.0, 128 / 510.0},
               {128, 128, 128, 0.0, 0.0, 128 / 255.0}, {255, 128, 0, 30.1176 / 360, 1.0, 0.5}};
  for (const auto& k : known) {
    double h = 0, s = 0, l = 0;
    CFxColor::ConvertRGB2HSL(k.r, k.g, k.b, h, s, l);
    EXPECT_NEAR(h, k.h, 1e-4);
    EXPECT_NEAR(s, k.s, 1e-9);
    EXPECT_NEAR(l, k.l, 1e-9);
    vcl::Byte r = 0, g = 0, b = 0;
    CFxColor::ConvertHSL2RGB(h, s, l, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{k.r, k.g, k.b}));
  }
}

}  // namespace

namespace {

// ---- Condensed text and theme measurements -------------------------------------------------------------

struct CondensedRow {
  const char* name;
  vcl::Byte fontStyle;
  bool inRect;
  bool copyExpected;
};

class CondensedText : public ::testing::TestWithParam<CondensedRow> {};

TEST_P(CondensedText, ALighterCopyBesideRegularTextOnly) {
  vcl::TBitmap bmp;
  bmp.SetSize(60, 20);
  vcl::TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(vcl::clWhite);
  c.FillRect(vcl::Rect(0, 0, 60, 20));
  c.Font()->SetColor(vcl::clBlack);
  c.Font()->SetStyle(GetParam().fontStyle);
  c.Brush()->SetStyle(vcl::bsSolid);
  c.Brush()->SetColor(vcl::clYellow);
  if (GetParam().inRect) qcl::CFxCanvas::TextRectCondens(&c, vcl::Rect(2, 2, 58, 18), u"ab", vcl::tfSingleLine);
  else qcl::CFxCanvas::TextOutCondens(&c, 2, 2, u"ab");
  int grey = 0, black = 0, yellow = 0;
  for (vcl::Integer y = 0; y < 20; ++y)
    for (vcl::Integer x = 0; x < 60; ++x) {
      const vcl::TColorRef p = vcl::ColorToRGB(c.Pixel(x, y));
      grey += p == vcl::ColorToRGB(CFxColor::BlendColors(vcl::clBlack, vcl::clWhite, 35));
      black += p == 0;
      yellow += p == vcl::ColorToRGB(vcl::clYellow);
    }
  EXPECT_GT(black, 0);
  EXPECT_EQ(grey > 0, GetParam().copyExpected);
  EXPECT_EQ(yellow, 0) << "the text is drawn transparently";
  EXPECT_EQ(c.Brush()->Style(), vcl::bsSolid);
  EXPECT_EQ(c.Font()->Color(), vcl::clBlack);
  EXPECT_EQ(c.Font()->Style(), GetParam().fontStyle);
}

INSTANTIATE_TEST_SUITE_P(Rows, CondensedText,
                         ::testing::Values(CondensedRow{"TextOut", 0, false, true},
                                           CondensedRow{"TextOutBold", vcl::fsBold, false, false},
                                           CondensedRow{"TextRect", vcl::fsItalic, true, true},
                                           CondensedRow{"TextRectBold", vcl::fsBold | vcl::fsItalic, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CFxTheme, MeasurementsUnderTheSystemLook) {
  vcl::TBitmap bmp;
  bmp.SetSize(10, 10);
  const vcl::TThemedElementDetails label{vcl::teTextLabel, 0, 0};
  EXPECT_EQ(qcl::CFxTheme::TextHeight(bmp.Canvas(), label), bmp.Canvas()->TextHeight(u"Wg"));
  EXPECT_THROW(qcl::CFxTheme::TextHeightEx(nullptr, label, u"x", 0), vcl::EAssertionFailed);
  vcl::StyleServices()->SetEnabled(false);
  vcl::TScopeExit on([] { vcl::StyleServices()->SetEnabled(true); });
  EXPECT_THROW(qcl::CFxTheme::TextHeight(bmp.Canvas(), label), vcl::EAssertionFailed);

  qcl::CFxTheme::ResetTabSheetColor();
  EXPECT_EQ(vcl::ColorToRGB(qcl::CFxTheme::GetTabSheetColor()), vcl::ColorToRGB(vcl::clBtnFace));
  EXPECT_EQ(qcl::CFxTheme::GetTabSheetColor(), qcl::CFxTheme::GetTabSheetColor());
}

TEST(CFxTheme, TabSheetParentsAndTabCaptions) {
  std::unique_ptr<vcl::TForm> form(new vcl::TForm(nullptr));
  auto* pages = new qvcl::TQVclPageControl(form.get());
  pages->SetParent(form.get());
  auto* sheet = new qvcl::TQvclTabSheet(form.get());
  sheet->SetPageControl(pages);
  sheet->SetCaption(u"Obecné\u00A0\u00A0");
  auto* other = new qvcl::TQvclTabSheet(form.get());
  other->SetPageControl(pages);
  other->SetCaption(u"Platby");
  auto* panel = new vcl::TPanel(form.get());
  panel->SetParent(sheet);
  auto* edit = new vcl::TEdit(form.get());
  edit->SetParent(panel);
  auto* outside = new vcl::TEdit(form.get());
  outside->SetParent(form.get());

  EXPECT_TRUE(qcl::CFxTheme::CheckTabSheetParent(edit));
  EXPECT_FALSE(qcl::CFxTheme::CheckTabSheetParent(outside));
  EXPECT_FALSE(qcl::CFxTheme::CheckTabSheetParent(sheet)) << "only parents count";
  sheet->SetTabVisible(false);
  EXPECT_FALSE(qcl::CFxTheme::CheckTabSheetParent(edit));
  EXPECT_THROW(qcl::CFxTheme::CheckTabSheetParent(nullptr), vcl::EAssertionFailed);

  // This system is no Windows Vista: the padding is taken off, once.
  for (int i = 0; i < 2; ++i) {
    qcl::CFxTheme::UpdateTabsCaption(nullptr, pages);
    EXPECT_EQ(sheet->Caption(), u"Obecné");
    EXPECT_EQ(other->Caption(), u"Platby");
  }
  EXPECT_THROW(qcl::CFxTheme::UpdateTabsCaption(nullptr, nullptr), vcl::EAssertionFailed);
}

}  // namespace
