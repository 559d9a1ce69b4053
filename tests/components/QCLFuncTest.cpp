// Geometry and colour helpers: rectangle arithmetic at its edges, the pop-up placement rule on the
// headless screen (work area 0, 0, 1920, 1040) and the colour formulas.
#include "components/QCLFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "controls/VclPageControl.h"
#include "ui/Actions.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"

namespace {

using qcl::CFxColor;
using qcl::QCLRect;
using vcl::TPoint;
using vcl::TRect;

// A miss comes back as the all-zero rectangle, while a shared edge comes back as one of no width
// that keeps its place. Here the larger left is 10 and the smaller right is 10, so {10, 0, 10, 10}
// is not null and still counts as an intersection. Point is stricter than both: the edges
// themselves are outside.
TEST(QCLRect, IntersectionPointAndIncludeAtTheEdges) {
  EXPECT_EQ(QCLRect::Intersection({0, 0, 10, 10}, {20, 20, 30, 30}), TRect{});
  EXPECT_FALSE(QCLRect::IsIntersection({0, 0, 10, 10}, {20, 20, 30, 30}));
  EXPECT_EQ(QCLRect::Intersection({0, 0, 10, 10}, {10, 0, 20, 10}), (TRect{10, 0, 10, 10}));
  EXPECT_TRUE(QCLRect::IsIntersection({0, 0, 10, 10}, {10, 0, 20, 10})) << "a shared edge intersects";
  EXPECT_FALSE(QCLRect::Point({0, 0, 10, 10}, {10, 5})) << "on the edge";
  EXPECT_FALSE(QCLRect::Point({0, 0, 10, 10}, {0, 5}));
  EXPECT_TRUE(QCLRect::Point({0, 0, 10, 10}, {9, 1}));
  EXPECT_TRUE(QCLRect::Include({0, 0, 10, 10}, {0, 0, 10, 10})) << "edges may coincide";
  // One pixel too wide is enough to fail: the inner right edge 11 lies past the outer 10.
  EXPECT_FALSE(QCLRect::Include({0, 0, 11, 10}, {0, 0, 10, 10}));
  // Odd sums lose their half: (10 + 15) / 2 gives 12 and (20 + 27) / 2 gives 23.
  EXPECT_EQ(QCLRect::CentralPoint({10, 20, 15, 27}), (TPoint{12, 23}));
}

class HappyPositionTest : public qcltest::QclFixture {};

// One case for GetHappyPosition: the control's rectangle, the pop-up's size and the top left
// corner it should get.
struct PlacementRow {
  const char* name;
  TRect control;
  vcl::Integer width, height;
  TPoint expected;
};

// The rows walk through the candidates in their order of preference: below the control, right of
// it, below with right edges aligned, above with right edges aligned, and finally the centre of
// the work area. Each row is built so that the places before the expected one do not fit.
TEST_F(HappyPositionTest, TakesTheFirstPlaceThatLiesOnTheWorkArea) {
  // In NearTheBottomGoesRight a place below would end at 1020 + 30 = 1050, past 1040, so the
  // pop-up starts at the control's right edge, 300. In BottomCornerGoesAbove the right edges meet
  // at 1920 - 200 = 1720 and the top is 1000 - 150 = 850. Centring halves the free space towards
  // zero, also when it is negative: (1920 - 2147483647) / 2 gives -1073740863. Sizes below zero
  // are placed as if they were zero, so that row ends directly below the control.
  const PlacementRow rows[] = {
      {"NullRectGivesTheCentre", {}, 200, 100, {860, 470}},
      {"Below", {100, 100, 300, 120}, 200, 150, {100, 120}},
      {"NearTheBottomGoesRight", {100, 1000, 300, 1020}, 200, 30, {300, 1000}},
      {"BottomRightCornerGoesBelowRightAligned", {1800, 100, 1920, 120}, 200, 150, {1720, 120}},
      {"BottomCornerGoesAbove", {1800, 1000, 1920, 1030}, 200, 150, {1720, 850}},
      {"TooLargeGivesTheCentre", {100, 100, 300, 120}, 1920, 1040, {0, 0}},
      // A damaged stored size: centred as far as an Integer reaches, never overflowing on the way.
      {"LargerThanAnyMonitorGivesTheCentre", {100, 100, 300, 120}, 2000, 100, {-40, 470}},
      {"TheLargestSizeGivesTheCentre", {100, 100, 300, 120}, 2147483647, 2147483647, {-1073740863, -1073741303}},
      {"ASizeBelowZeroIsNoSize", {100, 100, 300, 120}, -2147483647 - 1, -2147483647 - 1, {100, 120}},
  };
  for (const PlacementRow& row : rows) {
    // The last argument chooses between screen coordinates (false) and coordinates moved by the
    // work area's offset within its monitor (true). That offset is zero on this screen, so both
    // calls must agree; TwoMonitorsTest covers an offset that is not zero.
    EXPECT_EQ(QCLRect::GetHappyPosition(row.control, row.width, row.height, false), row.expected) << row.name;
    EXPECT_EQ(QCLRect::GetHappyPosition(row.control, row.width, row.height, true), row.expected)
        << row.name << ": the work area starts at its monitor's corner, so no shift";
  }
}

TEST_F(HappyPositionTest, AbsoluteBoundsAreOnTheScreen) {
  vcl::TForm form(nullptr);
  form.SetBounds(100, 50, 300, 200);
  // The form owns the child and frees it, so the test must not delete it.
  auto* child = new vcl::TCustomControl(&form);
  child->SetParent(&form);
  child->SetBounds(10, 20, 30, 40);
  const TRect abs = QCLRect::AbsoluteBoundsRect(child);
  EXPECT_EQ(abs.Width(), 30);
  EXPECT_EQ(abs.Height(), 40);
  // The expected corner is worked out through the form's own client-to-screen mapping instead of
  // fixed numbers, so the check does not depend on the size of the form's border or caption.
  EXPECT_EQ((TPoint{abs.Left, abs.Top}), form.ClientToScreen(TPoint{10, 20}));
  // The form has no parent here, and the call fails an assertion instead of returning bounds.
  EXPECT_THROW(QCLRect::AbsoluteBoundsRect(&form), vcl::EAssertionFailed);
}

TEST(QCLRect, ConstructorsMovesAndShapeQuestions) {
  EXPECT_EQ(QCLRect::Bounds(10, 20, 30, 40), (TRect{10, 20, 40, 60}));
  EXPECT_EQ(QCLRect::SetPoint(TPoint{1, 2}, TPoint{3, 4}), (TRect{1, 2, 3, 4}));
  EXPECT_EQ(QCLRect::SetRect(1, 2, 3, 4), (TRect{1, 2, 3, 4}));
  EXPECT_EQ(QCLRect::Width({5, 0, 12, 3}), 7);
  EXPECT_EQ(QCLRect::Height({5, 1, 12, 3}), 2);
  TRect r{10, 20, 40, 60};
  // MoveHorz and MoveVert take the new left and top, not a distance: {10, 20, 40, 60} becomes {0,
  // 20, 30, 60} and then {0, 5, 30, 45}.
  QCLRect::MoveHorz(r, 0);
  QCLRect::MoveVert(r, 5);
  EXPECT_EQ(r, (TRect{0, 5, 30, 45})) << "the size is kept";
  // From here on the arguments are distances. Horizontally they are +1, +2 and -3, vertically -1,
  // +3 and -2, so both sums are zero and the rectangle must end where it began.
  QCLRect::MoveBy(r, TPoint{1, -1});
  QCLRect::MoveByHorz(r, 2);
  QCLRect::MoveByVert(r, 3);
  QCLRect::RelativeMove(r, -3, -2);
  EXPECT_EQ(r, (TRect{0, 5, 30, 45}));
  TPoint p{3, 4};
  // The same moves on a point: (3, 4) goes to (4, 5), then (0, 5), then (0, 10).
  QCLRect::MoveBy(p, 1, 1);
  QCLRect::MoveByHorz(p, -4);
  QCLRect::MoveByVert(p, 5);
  EXPECT_EQ(p, (TPoint{0, 10}));
  // NullPoint changes its argument as well as returning the zero point, which is why p is checked
  // again on the next line.
  EXPECT_EQ(QCLRect::NullPoint(p), (TPoint{0, 0}));
  EXPECT_EQ(p, (TPoint{0, 0}));
  EXPECT_TRUE(QCLRect::IsNull(QCLRect::Null()));
  // A null size needs equal edges in both directions, whereas IsNull needs the coordinates
  // themselves to be zero. {7, 7, 7, 7} tells the two apart.
  EXPECT_TRUE(QCLRect::IsNullSize({7, 7, 7, 7}));
  EXPECT_FALSE(QCLRect::IsNull({7, 7, 7, 7}));
  EXPECT_TRUE(QCLRect::IsSquare({0, 0, 5, 5}));
  EXPECT_FALSE(QCLRect::IsSquare({0, 0, 5, 6}));
  // An empty list holds no invalid rectangle and therefore passes.
  EXPECT_TRUE(QCLRect::AreValid({}));
  // The second rectangle is turned inside out, with left 5 beyond right 4. One such entry fails
  // the whole list; the span of length 1 below leaves it out and passes.
  const TRect rects[] = {{0, 0, 1, 1}, {5, 5, 4, 6}};
  EXPECT_FALSE(QCLRect::AreValid(rects));
  EXPECT_TRUE(QCLRect::AreValid(std::span<const TRect>(rects, 1)));
  EXPECT_TRUE(QCLRect::Compare({1, 2, 3, 4}, {1, 2, 3, 4}));
  EXPECT_FALSE(QCLRect::Compare({1, 2, 3, 4}, {1, 2, 3, 5}));
}

/// Two monitors side by side, the second right of the primary one and lower, with a panel at its
/// top: its work area does not start at its monitor's corner.
class TwoMonitorsTest : public qcltest::QclFixture {
 protected:
  // The second monitor is 1280 by 1024 and starts at y 100. The work area begins 30 lower, at 130,
  // so mixing up bounds and work area changes the results below.
  const TRect FSecondBounds{1920, 100, 3200, 1124};
  const TRect FSecondWork{1920, 130, 3200, 1124};
  void SetUp() override {
    QclFixture::SetUp();
    // Each pair is a monitor's full bounds followed by its work area. The base fixture is set up
    // first, so this layout is the one in force when a test starts.
    FWs.SetMonitors({{TRect{0, 0, 1920, 1080}, TRect{0, 0, 1920, 1040}}, {FSecondBounds, FSecondWork}});
  }
};

// Without an index GetScreenBounds answers with the work area of the active form's monitor, and
// falls back to the primary one when no form is active. The checks before the form is created rely
// on that fallback, so their order matters.
TEST_F(TwoMonitorsTest, MonitorQueriesFollowTheActiveForm) {
  EXPECT_EQ(QCLRect::GetScreenBounds(), (TRect{0, 0, 1920, 1040})) << "no active form: the primary monitor";
  EXPECT_EQ(QCLRect::GetMonitorLeftTopPoint(), (TPoint{0, 0}));
  EXPECT_EQ(QCLRect::GetScreenBounds(1), FSecondWork);
  // Indexes count from zero, so with two monitors 2 is the first one out of range.
  EXPECT_THROW(QCLRect::GetScreenBounds(2), vcl::EListError);
  EXPECT_EQ(QCLRect::GetPrimaryMonitorZeroPoint(), (TPoint{0, 0}));
  EXPECT_TRUE(QCLRect::IsRectInAnyMonitor({2000, 200, 2100, 300})) << "on the second monitor";
  // The rectangle crosses the boundary at x 1920. It has to lie within a single monitor, so being
  // covered by the two together is not enough.
  EXPECT_FALSE(QCLRect::IsRectInAnyMonitor({1900, 200, 2000, 300})) << "across both";

  vcl::TForm form(nullptr);
  form.SetBounds(2000, 300, 400, 300);
  form.Show();
  // The expectations that follow mean nothing unless showing the form made it active, so the test
  // stops here if it did not.
  ASSERT_EQ(vcl::Screen()->ActiveCustomForm(), &form);
  EXPECT_EQ(QCLRect::GetScreenBounds(), FSecondWork);
  // This is the corner of the monitor's full bounds, (1920, 100), and not that of its work area,
  // (1920, 130), although GetScreenBounds returns the work area.
  EXPECT_EQ(QCLRect::GetMonitorLeftTopPoint(), FSecondBounds.TopLeft());
}

TEST_F(TwoMonitorsTest, APopUpNextToAControlOnTheSecondMonitorStaysThere) {
  vcl::TForm form(nullptr);
  form.SetBounds(2000, 300, 400, 300);
  form.Show();
  // FSecondWork's top left less FSecondBounds' top left: 1920 - 1920 and 130 - 100. It must change
  // together with those two fields.
  const TPoint shift{0, 30};  // the work area within its monitor
  struct Row {
    const char* name;
    TRect control;
    vcl::Integer width, height;
    TPoint expected;
  };
  // The null row centres in the 1280 by 994 work area: 1920 + (1280 - 200) / 2 = 2460 and 130 +
  // (994 - 100) / 2 = 577. In the last row a place below would end at 1050 + 150 = 1200, past
  // 1124, so it goes above at 1000 - 150 = 850, centred at 1920 + (1280 - 400) / 2 = 2360.
  const Row rows[] = {
      {"below", {2100, 400, 2300, 420}, 200, 150, {2100, 420}},
      {"null: the work area's centre", {}, 200, 100, {2460, 577}},
      // A control across both monitors at the bottom: nothing aligned to it fits, nor centred
      // below it; centred above it on the second monitor's work area (not across the primary's).
      {"centred above", {1900, 1000, 3220, 1050}, 400, 150, {2360, 850}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QCLRect::GetHappyPosition(row.control, row.width, row.height, false), row.expected);
    // The shifted result is compared for real controls and not for the null rectangle. For the
    // first row it is (2100, 420 - 30) = (2100, 390).
    if (!QCLRect::IsNull(row.control)) {
      EXPECT_EQ(QCLRect::GetHappyPosition(row.control, row.width, row.height, true),
                (TPoint{row.expected.X - shift.X, row.expected.Y - shift.Y}));
    }
  }
}

// The percentage is the share of c1 in the mix. All colours used are greys, so one component value
// describes the whole expected result.
struct BlendRow {
  vcl::TColor c1, c2;
  vcl::Integer percent;
  vcl::Byte component;
};

// The result is c2 plus the given share of c1 - c2, rounded towards minus infinity and not towards
// zero. White over black at 35 gives 89.25, so 89. Black over white at 35 takes -89.25, rounded to
// -90, from 255 and gives 165; cutting off the fraction would give 166.
TEST(CFxColor, BlendColorsRoundsTheDifferenceDown) {
  const BlendRow rows[] = {
      {vcl::clWhite, vcl::clBlack, 50, 127}, {vcl::clWhite, vcl::clBlack, 100, 255},
      {vcl::clWhite, vcl::clBlack, 0, 0},    {vcl::clWhite, vcl::clBlack, 35, 89},
      {vcl::clBlack, vcl::clWhite, 35, 165}, {vcl::clBlack, vcl::clWhite, 50, 127},
      // Shares at the integer's limits are limited to the colour's range, without overflow.
      {vcl::clWhite, vcl::clBlack, std::numeric_limits<vcl::Integer>::max(), 255},
      {vcl::clWhite, vcl::clBlack, std::numeric_limits<vcl::Integer>::min(), 0},
      {vcl::clBlack, vcl::clWhite, std::numeric_limits<vcl::Integer>::max(), 0},
  };
  for (const BlendRow& r : rows) {
    const vcl::TColor got = CFxColor::BlendColors(r.c1, r.c2, r.percent);
    // The factor copies the byte into all three colour channels: 89 is 0x59 and becomes 0x595959.
    const vcl::TColor grey = static_cast<vcl::TColor>(r.component * 0x010101);
    EXPECT_EQ(got, grey) << r.c1 << " over " << r.c2 << " at " << r.percent;
  }
}

TEST(CFxColor, ContrastColoursAndEncoding) {
  // The dark background asks for white text and the light one for black. GetVisibleContrastColor
  // makes the same choice below, and also answers black for clDefault, which is not a plain RGB
  // value.
  EXPECT_EQ(CFxColor::FontColorForBackColor(vcl::clNavy), 0xFFFFFF);
  EXPECT_EQ(CFxColor::FontColorForBackColor(vcl::clYellow), 0);
  EXPECT_EQ(CFxColor::GetVisibleContrastColor(vcl::clYellow), vcl::clBlack);
  EXPECT_EQ(CFxColor::GetVisibleContrastColor(vcl::clNavy), vcl::clWhite);
  EXPECT_EQ(CFxColor::GetVisibleContrastColor(vcl::clDefault), vcl::clBlack);
  // The arguments run red, blue, green, while a TColor holds blue in its high byte and red in its
  // low one. So 300 is capped to FF at the low end, 0x12 is the blue byte at the top, and -2
  // leaves FE for green in the middle.
  EXPECT_EQ(CFxColor::EncodeColor(300, 0x12, -2), 0x12FEFF) << "255 at most; low 8 bits of smaller values";
  vcl::Byte r = 0, b = 0, g = 0;
  // DecodeColor has the same red, blue, green order. All three outputs are bytes, so swapped
  // arguments would compile without complaint.
  CFxColor::DecodeColor(static_cast<vcl::TColor>(0x123456), r, b, g);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0x56, 0x34, 0x12}));
}

// Hue, saturation and lightness all run from 0 to 1, with hue as a fraction of the full circle.
// For (255, 128, 0) the hue is 60 * 128 / 255 = 30.1176 degrees, divided by 360. A grey has no
// hue, and 0 is expected for it.
TEST(CFxColor, HslMatchesKnownValuesAndRoundTrips) {
  struct {
    vcl::Byte r, g, b;
    double h, s, l;
  } known[] = {{255, 0, 0, 0.0, 1.0, 0.5}, {0, 255, 0, 1.0 / 3, 1.0, 0.5}, {0, 0, 128, 2.0 / 3, 1.0, 128 / 510.0},
               {128, 128, 128, 0.0, 0.0, 128 / 255.0}, {255, 128, 0, 30.1176 / 360, 1.0, 0.5}};
  for (const auto& k : known) {
    double h = 0, s = 0, l = 0;
    CFxColor::ConvertRGB2HSL(k.r, k.g, k.b, h, s, l);
    // Hue gets the wider tolerance because the table holds 30.1176 already rounded; saturation and
    // lightness are given as exact fractions.
    EXPECT_NEAR(h, k.h, 1e-4);
    EXPECT_NEAR(s, k.s, 1e-9);
    EXPECT_NEAR(l, k.l, 1e-9);
    vcl::Byte r = 0, g = 0, b = 0;
    // The way back starts from the computed values, not the table's, and must reproduce the
    // original bytes exactly.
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
  // Whether a lighter copy should appear beside the text. The rows with bold in their style expect
  // none.
  bool copyExpected;
};

class CondensedText : public ::testing::TestWithParam<CondensedRow> {};

// The text is drawn once on a white bitmap and the pixels of three exact colours are counted:
// black for the text, grey for its copy and yellow for a background that must not be filled.
TEST_P(CondensedText, ALighterCopyBesideRegularTextOnly) {
  vcl::TBitmap bmp;
  bmp.SetSize(60, 20);
  vcl::TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(vcl::clWhite);
  c.FillRect(vcl::Rect(0, 0, 60, 20));
  c.Font()->SetColor(vcl::clBlack);
  c.Font()->SetStyle(GetParam().fontStyle);
  c.Brush()->SetStyle(vcl::bsSolid);
  // The surface is already white, so a yellow brush at drawing time shows up at once if the text
  // paints its background.
  c.Brush()->SetColor(vcl::clYellow);
  if (GetParam().inRect) qcl::CFxCanvas::TextRectCondens(&c, vcl::Rect(2, 2, 58, 18), u"ab", vcl::tfSingleLine);
  else qcl::CFxCanvas::TextOutCondens(&c, 2, 2, u"ab");
  int grey = 0, black = 0, yellow = 0;
  for (vcl::Integer y = 0; y < 20; ++y)
    for (vcl::Integer x = 0; x < 60; ++x) {
      const vcl::TColorRef p = vcl::ColorToRGB(c.Pixel(x, y));
      // The copy's colour is 35 percent of the font colour mixed into the white ground, 165 in
      // each channel. The comparison is exact, so it relies on glyph edges not being smoothed into
      // other greys.
      grey += p == vcl::ColorToRGB(CFxColor::BlendColors(vcl::clBlack, vcl::clWhite, 35));
      black += p == 0;
      yellow += p == vcl::ColorToRGB(vcl::clYellow);
    }
  EXPECT_GT(black, 0);
  EXPECT_EQ(grey > 0, GetParam().copyExpected);
  EXPECT_EQ(yellow, 0) << "the text is drawn transparently";
  // Drawing has to change the brush style and font colour for a while; the caller must get both
  // back, along with the font style.
  EXPECT_EQ(c.Brush()->Style(), vcl::bsSolid);
  EXPECT_EQ(c.Font()->Color(), vcl::clBlack);
  EXPECT_EQ(c.Font()->Style(), GetParam().fontStyle);
}

// The last argument turns each row's name into the test's name, so the names must be unique and
// contain nothing but letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, CondensedText,
                         ::testing::Values(CondensedRow{"TextOut", 0, false, true},
                                           CondensedRow{"TextOutBold", vcl::fsBold, false, false},
                                           CondensedRow{"TextRect", vcl::fsItalic, true, true},
                                           CondensedRow{"TextRectBold", vcl::fsBold | vcl::fsItalic, true, false}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

/// The box around the dark pixels of ABitmap (empty when there are none).
TRect InkBox(vcl::TBitmap& ABitmap) {
  // The box starts inside out, so the first dark pixel sets all four sides. With no dark pixel it
  // stays that way, with Left greater than Right, and callers detect this by comparing the two.
  TRect box{ABitmap.Width(), ABitmap.Height(), 0, 0};
  for (vcl::Integer y = 0; y < ABitmap.Height(); ++y)
    for (vcl::Integer x = 0; x < ABitmap.Width(); ++x) {
      const vcl::TColorRef p = ABitmap.Pixels().Pixel(x, y);
      // Dark means an average channel value below 128. Yellow adds up to 510, above the limit of
      // 384, so a yellow ground does not count as ink.
      if ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 3 * 0x80) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        // Right and Bottom lie one past the last dark pixel, so Width and Height count pixels.
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
    }
  return box;
}

TEST(TCanvasHelper, TurnedTextLiesOnItsSideOfTheStartPoint) {
  struct Row {
    vcl::Integer orientation;
    const char* where;  // the side of (100, 100) the ink lies on
  };
  // Angles are tenths of a degree, counter-clockwise. At 900 the text reads upwards and its cell
  // extends to the right of the start point; at 2700 it reads downwards and extends to the left.
  // -900 is the same direction as 2700.
  const Row rows[] = {{0, "right below"}, {900, "right above"}, {1800, "left above"}, {2700, "left below"}, {-900, "left below"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.orientation);
    vcl::TBitmap bmp;
    bmp.SetSize(200, 200);
    vcl::TCanvas& c = *bmp.Canvas();
    c.Brush()->SetColor(vcl::clYellow);
    c.FillRect(vcl::Rect(0, 0, 200, 200));
    c.Font()->SetColor(vcl::clBlack);
    qcl::TCanvasHelper::AngleTextOut(&c, row.orientation, 100, 100, u"Mmmmmm");
    const TRect ink = InkBox(bmp);
    ASSERT_LT(ink.Left, ink.Right) << "something was written";
    // Right and Bottom are exclusive, so a value of 100 still means that the last dark pixel is at
    // 99, on the left or upper side.
    const std::string where = std::string(ink.Left >= 100 ? "right" : ink.Right <= 100 ? "left" : "across") + " " +
                              (ink.Top >= 100 ? "below" : ink.Bottom <= 100 ? "above" : "across");
    EXPECT_EQ(where, row.where);
    // Half turns leave the line of text level, quarter turns stand it on end. The remainder for
    // -900 is -900, not zero, so negative angles are sorted correctly too.
    const bool upright = row.orientation % 1800 == 0;
    EXPECT_EQ(ink.Width() > ink.Height(), upright) << "a turned text is taller than wide";
    EXPECT_EQ(vcl::ColorToRGB(c.Pixel(5, 5)), vcl::ColorToRGB(vcl::clYellow)) << "drawn transparently";
  }
}

TEST(TCanvasHelper, AnyAngleTurnsAndTheCanvasReadsAcrossAgainAfterwards) {
  vcl::TBitmap bmp;
  bmp.SetSize(200, 200);
  vcl::TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(vcl::clYellow);
  c.FillRect(vcl::Rect(0, 0, 200, 200));
  c.Font()->SetColor(vcl::clBlack);
  // 45 degrees: the ink climbs to the right of and above the start point, as wide as it is high.
  qcl::TCanvasHelper::AngleTextOut(&c, 450, 100, 100, u"Mmmmmm");
  const TRect ink = InkBox(bmp);
  EXPECT_GE(ink.Left, 100);
  EXPECT_LT(ink.Top, 100);
  // A box of length L and height H turned by 45 degrees measures (L + H) / 1.414 both ways. The
  // ink does not fill its cells evenly, hence the wide tolerance.
  EXPECT_NEAR(ink.Width(), ink.Height(), 0.4 * ink.Width());
  EXPECT_EQ(c.Font()->Orientation(), 0) << "the font reads across again";
  EXPECT_EQ(c.Brush()->Style(), vcl::bsSolid);

  // A turned text over the brush, the font as before afterwards.
  c.Brush()->SetColor(vcl::clWhite);
  // A white patch goes under the next text, so that any yellow found inside it must come from the
  // text's own background.
  c.FillRect(vcl::Rect(0, 150, 60, 200));
  c.Brush()->SetColor(vcl::clYellow);
  // An orientation other than zero shows that RotatedTextOut puts back the previous value instead
  // of just resetting it.
  c.Font()->SetOrientation(150);
  // The angle comes after the coordinates here, whereas AngleTextOut takes it before them.
  qcl::TCanvasHelper::RotatedTextOut(&c, 20, 190, 900, u"Mm");
  EXPECT_EQ(c.Font()->Orientation(), 150);
  const vcl::TSize e = c.TextExtent(u"Mm");
  // The cells stand up from 20, 190 in the brush's yellow; between the letters' strokes too.
  EXPECT_EQ(vcl::ColorToRGB(c.Pixel(20, 189)), vcl::ColorToRGB(vcl::clYellow));
  // These two pixels lie just outside the filled cells, one to the left and one below. The fill
  // therefore starts at column 20 and ends with row 189.
  EXPECT_EQ(vcl::ColorToRGB(c.Pixel(19, 189)), vcl::ColorToRGB(vcl::clWhite));
  EXPECT_EQ(vcl::ColorToRGB(c.Pixel(20, 190)), vcl::ColorToRGB(vcl::clWhite));
  bool black = false;
  // At a quarter turn the extent's sides change places: the text's width e.cx runs upwards from
  // 190 and its height e.cy runs to the right from 20.
  for (vcl::Integer y = 190 - e.cx; y < 190; ++y)
    for (vcl::Integer x = 20; x < 20 + e.cy; ++x) black = black || c.Pixel(x, y) == vcl::clBlack;
  EXPECT_TRUE(black);
}

TEST(CFxCanvas, TurnedCondensedTextHasItsCopyBesideItInTheReadingDirection) {
  struct Row {
    vcl::Integer angle;
    TPoint copyOffset;  // where the lighter copy lies against the text
  };
  const Row rows[] = {{900, {0, 1}}, {0, {1, 0}}, {-900, {0, -1}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.angle);
    vcl::TBitmap bmp;
    bmp.SetSize(200, 200);
    vcl::TCanvas& c = *bmp.Canvas();
    c.Brush()->SetColor(vcl::clWhite);
    c.FillRect(vcl::Rect(0, 0, 200, 200));
    c.Font()->SetColor(vcl::clBlack);
    // Unlike the TextOutCondens rows above, bold text is expected to have its copy here.
    c.Font()->SetStyle(vcl::fsBold);
    qcl::CFxCanvas::AngleTextOutCondens(&c, row.angle, 100, 100, u"Mm");
    EXPECT_EQ(c.Font()->Style(), vcl::fsBold) << "the font is as before";
    // A pixel of the copy: grey, with black (the text) on the side it is offset from.
    const vcl::TColorRef grey = vcl::ColorToRGB(CFxColor::BlendColors(vcl::clBlack, vcl::clWhite, 35));
    bool found = false;
    // The outermost pixels are skipped because the neighbour one step away is read too and must
    // stay within the bitmap. Both loops end at the first match.
    for (vcl::Integer y = 1; y < 199 && !found; ++y)
      for (vcl::Integer x = 1; x < 199 && !found; ++x)
        found = bmp.Pixels().Pixel(x, y) == grey &&
                bmp.Pixels().Pixel(x - row.copyOffset.X, y - row.copyOffset.Y) == 0;
    EXPECT_TRUE(found);
  }
}

/// A marker the walk looks for.
struct IMarked {
  virtual ~IMarked() = default;
};
// The marker is a second base class, so its address can differ from the panel's. The expectations
// therefore compare with a pointer cast to IMarked.
class TMarkedPanel : public vcl::TPanel, public IMarked {
 public:
  using vcl::TPanel::TPanel;
};

TEST(TControlHelper, FindInterfaceAsksTheControlThenItsOwnersThenItsParents) {
  // outer (marked) holds inner, which holds the edit; the edit's owner is a second marked panel.
  TMarkedPanel outer(nullptr), owner(nullptr);
  vcl::TPanel inner(nullptr);
  inner.SetParent(&outer);
  auto* edit = new vcl::TEdit(&owner);
  // Declared last, the guard runs before the panels are destroyed and takes inner off outer even
  // if the test ends early.
  vcl::TScopeExit leave([&] { inner.SetParent(nullptr); });
  EXPECT_EQ(qcl::TControlHelper::FindInterface<IMarked>(edit), static_cast<IMarked*>(&owner)) << "the owner alone";
  edit->SetParent(&inner);
  EXPECT_EQ(qcl::TControlHelper::FindInterface<IMarked>(edit), static_cast<IMarked*>(&owner))
      << "the owner before the parents";
  // inner has no owner, so the search goes on to its parent.
  EXPECT_EQ(qcl::TControlHelper::FindInterface<IMarked>(&inner), static_cast<IMarked*>(&outer));
  EXPECT_EQ(qcl::TControlHelper::FindInterface<IMarked>(&outer), static_cast<IMarked*>(&outer));
  vcl::TPanel alone(nullptr);
  EXPECT_EQ(qcl::TControlHelper::FindInterface<IMarked>(&alone), nullptr);
  EXPECT_EQ(qcl::TControlHelper::FindInterface<IMarked>(nullptr), nullptr);
  // inner is destroyed before the panel that owns the edit, so the edit must no longer be its
  // child by then.
  edit->SetParent(nullptr);
}

TEST(TControlHelper, ACaptionFromAnActionIsNotStoredAndEnabledFollowsACustomAction) {
  vcl::TPanel panel(nullptr);
  panel.SetCaption(u"Own");
  EXPECT_TRUE(qcl::TControlHelper::IsCaptionStored(&panel));
  vcl::TAction action(nullptr);
  action.SetCaption(u"From the action");
  panel.SetAction(&action);
  // The caption now comes from the action, so storing it with the panel would be redundant. It
  // counts as the panel's own again once it is set directly, even with the action still attached.
  EXPECT_FALSE(qcl::TControlHelper::IsCaptionStored(&panel));
  panel.SetCaption(u"Own again");
  EXPECT_TRUE(qcl::TControlHelper::IsCaptionStored(&panel)) << "a caption of its own is stored";

  vcl::TAction off(nullptr);
  off.SetEnabled(false);
  vcl::TPanel target(nullptr);
  qcl::TControlHelper::SetEnabledFromAction(&target, &off, false);
  EXPECT_FALSE(target.Enabled());
  // The final argument asks to leave a disabled control as it is. The action is enabled, so only
  // that argument separates this call from the next one, which does enable the target.
  qcl::TControlHelper::SetEnabledFromAction(&target, &action, true);
  EXPECT_FALSE(target.Enabled()) << "a disabled control is left alone when asked";
  qcl::TControlHelper::SetEnabledFromAction(&target, &action, false);
  EXPECT_TRUE(target.Enabled());
  // The action is destroyed before the panel, being declared after it, so the link is cut first.
  panel.SetAction(nullptr);
}

TEST(CFxTheme, MeasurementsUnderTheSystemLook) {
  vcl::TBitmap bmp;
  bmp.SetSize(10, 10);
  const vcl::TThemedElementDetails label{vcl::teTextLabel, 0, 0};
  // The themed height is expected to equal that of a sample with a capital and a descender,
  // measured with the canvas's own font.
  EXPECT_EQ(qcl::CFxTheme::TextHeight(bmp.Canvas(), label), bmp.Canvas()->TextHeight(u"Wg"));
  EXPECT_THROW(qcl::CFxTheme::TextHeightEx(nullptr, label, u"x", 0), vcl::EAssertionFailed);
  vcl::StyleServices()->SetEnabled(false);
  // The style service is shared by the whole process, so the guard turns it back on even when a
  // check throws.
  vcl::TScopeExit on([] { vcl::StyleServices()->SetEnabled(true); });
  EXPECT_THROW(qcl::CFxTheme::TextHeight(bmp.Canvas(), label), vcl::EAssertionFailed);

  // Styles are still off at this point, since the guard acts at the end of the test. Resetting
  // first makes the colour be determined under that setting, and the plain button face is
  // expected.
  qcl::CFxTheme::ResetTabSheetColor();
  EXPECT_EQ(vcl::ColorToRGB(qcl::CFxTheme::GetTabSheetColor()), vcl::ColorToRGB(vcl::clBtnFace));
  EXPECT_EQ(qcl::CFxTheme::GetTabSheetColor(), qcl::CFxTheme::GetTabSheetColor());
}

TEST(CFxTheme, TabSheetParentsAndTabCaptions) {
  // The form owns every control below, so deleting it through the pointer frees them all.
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

  // The sheet is found through the panel in between, so the search covers more than the direct
  // parent.
  EXPECT_TRUE(qcl::CFxTheme::CheckTabSheetParent(edit));
  EXPECT_FALSE(qcl::CFxTheme::CheckTabSheetParent(outside));
  EXPECT_FALSE(qcl::CFxTheme::CheckTabSheetParent(sheet)) << "only parents count";
  // Hiding the tab changes the answer although the edit's parents are the same. The tab stays
  // hidden for the caption checks below, which still expect its caption to be updated.
  sheet->SetTabVisible(false);
  EXPECT_FALSE(qcl::CFxTheme::CheckTabSheetParent(edit));
  EXPECT_THROW(qcl::CFxTheme::CheckTabSheetParent(nullptr), vcl::EAssertionFailed);

  // This system is no Windows Vista: the padding is taken off, once.
  for (int i = 0; i < 2; ++i) {
    // The second pass must change nothing: neither the caption already stripped nor the one that
    // never had padding may lose a letter. A null first argument is accepted, a null page control
    // is not.
    qcl::CFxTheme::UpdateTabsCaption(nullptr, pages);
    EXPECT_EQ(sheet->Caption(), u"Obecné");
    EXPECT_EQ(other->Caption(), u"Platby");
  }
  // A caption of its own ending in one no-break space loses that space, not the letter before it.
  for (const auto& [own, left] : {std::pair{u"Účet\u00A0", u"Účet"}, std::pair{u"\u00A0", u""}}) {
    // The second pair is a caption made of the space alone, which must come out empty.
    sheet->SetCaption(own);
    qcl::CFxTheme::UpdateTabsCaption(nullptr, pages);
    EXPECT_EQ(sheet->Caption(), left);
  }
  EXPECT_THROW(qcl::CFxTheme::UpdateTabsCaption(nullptr, nullptr), vcl::EAssertionFailed);
}

}  // namespace
