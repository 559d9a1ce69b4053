// Geometry and colour helpers: rectangle arithmetic at its edges, the pop-up placement rule on the
// headless screen (work area 0, 0, 1920, 1040) and the colour formulas.
#include "qcl/QCLFunc.h"

#include <gtest/gtest.h>

#include <array>

#include "QclTestSupport.h"

namespace {

using qcl::CFxColor;
using qcl::QCLRect;
using vcl::TPoint;
using vcl::TRect;

// Pins down how touching and coinciding edges count, which differs between the functions: a shared
// edge intersects, a point on an edge is outside, and a rectangle includes one of equal size.
TEST(QCLRect, IntersectionPointAndIncludeAtTheEdges) {
  EXPECT_EQ(QCLRect::Intersection({0, 0, 10, 10}, {20, 20, 30, 30}), TRect{});
  EXPECT_FALSE(QCLRect::IsIntersection({0, 0, 10, 10}, {20, 20, 30, 30}));
  // Touching rectangles give a rectangle of zero width at x = 10, which is not the all-zero result
  // of separate ones.
  EXPECT_EQ(QCLRect::Intersection({0, 0, 10, 10}, {10, 0, 20, 10}), (TRect{10, 0, 10, 10}));
  EXPECT_TRUE(QCLRect::IsIntersection({0, 0, 10, 10}, {10, 0, 20, 10})) << "a shared edge intersects";
  EXPECT_FALSE(QCLRect::Point({0, 0, 10, 10}, {10, 5})) << "on the edge";
  EXPECT_FALSE(QCLRect::Point({0, 0, 10, 10}, {0, 5}));
  EXPECT_TRUE(QCLRect::Point({0, 0, 10, 10}, {9, 1}));
  EXPECT_TRUE(QCLRect::Include({0, 0, 10, 10}, {0, 0, 10, 10})) << "edges may coincide";
  // The first argument is the inner rectangle: a width of 11 doesn't fit into 10.
  EXPECT_FALSE(QCLRect::Include({0, 0, 11, 10}, {0, 0, 10, 10}));
  // Halves are dropped: (10 + 15) / 2 gives 12 and (20 + 27) / 2 gives 23.
  EXPECT_EQ(QCLRect::CentralPoint({10, 20, 15, 27}), (TPoint{12, 23}));
}

// The fixture supplies the headless screen whose work area the placement is measured against.
class HappyPositionTest : public qcltest::QclFixture {};

// One placement: the control's rectangle on the screen, the size of the pop-up, and the top left
// corner expected for it.
struct PlacementRow {
  const char* name;
  TRect control;
  vcl::Integer width, height;
  TPoint expected;
};

// Below the control is preferred. In NearTheBottomGoesRight, 1020 + 30 passes 1040, so the pop-up
// goes to the right, at 300. In the corner 1800 + 200 passes 1920, so it is aligned to the
// control's right edge: 1920 - 200 = 1720. When 1030 + 150 doesn't fit either, it goes above: 1000
// - 150 = 850. An empty control rectangle, or a pop-up that fits nowhere, gives the centre, such
// as (1920 - 200) / 2 = 860.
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
  // The form owns the child and frees it, so there is no delete here.
  auto* child = new vcl::TCustomControl(&form);
  child->SetParent(&form);
  child->SetBounds(10, 20, 30, 40);
  const TRect abs = QCLRect::AbsoluteBoundsRect(child);
  EXPECT_EQ(abs.Width(), 30);
  EXPECT_EQ(abs.Height(), 40);
  EXPECT_EQ(TPoint(abs.Left, abs.Top), form.ClientToScreen(TPoint{10, 20}));
  // The form has no parent to convert its bounds from, and the call raises an assertion.
  EXPECT_THROW(QCLRect::AbsoluteBoundsRect(&form), vcl::EAssertionFailed);
}

// percent is the share of c1; component is the value expected in all three channels, as both
// colours are shades of grey.
struct BlendRow {
  vcl::TColor c1, c2;
  vcl::Integer percent;
  vcl::Byte component;
};

// The result is c2 plus the scaled difference, rounded towards minus infinity. White over black at
// 35 gives 89.25, so 89; black over white gives 255 - 89.25, so 165. Cutting off the fraction of
// the difference would give 166.
TEST(CFxColor, BlendColorsRoundsTheDifferenceDown) {
  const BlendRow rows[] = {
      {vcl::clWhite, vcl::clBlack, 50, 127}, {vcl::clWhite, vcl::clBlack, 100, 255},
      {vcl::clWhite, vcl::clBlack, 0, 0},    {vcl::clWhite, vcl::clBlack, 35, 89},
      {vcl::clBlack, vcl::clWhite, 35, 165}, {vcl::clBlack, vcl::clWhite, 50, 127},
  };
  for (const BlendRow& r : rows) {
    const vcl::TColor got = CFxColor::BlendColors(r.c1, r.c2, r.percent);
    // The multiplication repeats the byte in each channel: 127 becomes 0x7F7F7F.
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
  // The arguments come in the order red, blue, green, while red is the lowest byte of the colour.
  // So 300 becomes FF at the bottom, 0x12 goes to the top and -2 becomes FE in the middle.
  EXPECT_EQ(CFxColor::EncodeColor(300, 0x12, -2), 0x12FEFF) << "255 at most; low 8 bits of smaller values";
  vcl::Byte r = 0, b = 0, g = 0;
  CFxColor::DecodeColor(static_cast<vcl::TColor>(0x123456), r, b, g);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0x56, 0x34, 0x12}));
}

// Hue is a fraction of the full circle, so green is 1/3. A grey has hue and saturation 0.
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
    // Converts the computed values, not those of the table, and must give back the exact bytes.
    CFxColor::ConvertHSL2RGB(h, s, l, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{k.r, k.g, k.b}));
  }
}

}  // namespace
