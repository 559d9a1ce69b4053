/*
 * Checks the drawing classes, from colour values and font measures up to brushes, canvases,
 * bitmaps and pictures. A canvas draws on whatever device it is given: a bitmap brings its own, so
 * those tests draw through the canvas and then read the resulting pixels, while the ellipsis tests
 * attach a recording device and compare the logged text calls. Change notices run from a font or
 * bitmap to a counter object through OnChange, and the tests check how many arrive as well as what
 * a handler may do while one is being delivered.
 */
#include "ui/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

#include "base/Exceptions.h"
#include "ui/PaintDevices.h"

namespace {

using namespace vcl;

TEST(Graphics, SystemColoursResolveAndPlainColoursStay) {
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
  // Colour values hold blue in the high byte and red in the low one, so RGB(1, 2, 3) is 0x030201
  // and this highlight is a blue.
  EXPECT_EQ(ColorToRGB(clHighlight), 0xD77800u);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), 0x030201u);
  // An index with no system colour behind it gives 0 and does not raise.
  EXPECT_EQ(GetSysColor(99), 0u);
}

TEST(Graphics, FontSizeAndHeightConvertAtTheScreensPixelsPerInch) {
  TFont f;
  // The expected numbers fit 96 pixels per inch and 72 points per inch: size 8 is 10.67 pixels,
  // rounded to 11, and 11 pixels go back to 8.25, so 8. A negative height means the character's
  // height.
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  f.SetSize(10);
  EXPECT_EQ(f.Height(), -13);
  EXPECT_EQ(f.Spec().PixelHeight, 13);
  struct Counter : TObject {
    int n = 0;
    void Changed(TObject*) { ++n; }
  } counter;
  f.OnChange = TNotifyEvent(&counter, &Counter::Changed);
  // The size is already 10 here, so this call sends no notice; only the style and the colour make
  // up the count of 2.
  f.SetSize(10);
  f.SetStyle(fsBold | fsItalic);
  f.SetColor(clRed);
  EXPECT_EQ(counter.n, 2);
}

// Sizes and heights far beyond any screen are taken at the largest height a font has, and every
// conversion between them stays in range at both ends.
TEST(Graphics, FontSizesAndHeightsAtTheIntegerLimitsStayInRange) {
  const vcl::Integer most = std::numeric_limits<vcl::Integer>::max(), least = std::numeric_limits<vcl::Integer>::min();
  constexpr vcl::Integer kMaxFontHeight = 32767;  // pixels, either way
  const struct {
    const char* What;
    bool BySize;
    // The first value, 22369622, times 96 is 2147483712, just above the largest 32-bit integer,
    // 2147483647, so a plain product would overflow.
    vcl::Integer Value;
  } cases[] = {{"a size just past the product's range", true, 22369622}, {"the largest size", true, most},
               {"the smallest size", true, least},                      {"the largest height", false, most},
               {"the smallest height", false, least}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TFont f;
    if (c.BySize)
      f.SetSize(c.Value);
    else
      f.SetHeight(c.Value);
    // A negative size or height is the cell's height; a positive one the character's.
    const bool character = c.BySize ? c.Value > 0 : c.Value < 0;
    EXPECT_EQ(f.Height(), character ? -kMaxFontHeight : kMaxFontHeight);
    // 32767 pixels at 72 points to 96 pixels are 24575.25 points, cut to 24575; the sign follows
    // that of the height.
    EXPECT_EQ(f.Size(), character ? 24575 : -24575);
    // The spec carries the character's height without a sign. A cell height is first reduced to
    // five sixths, so 32767 becomes 27305.
    EXPECT_EQ(f.Spec().PixelHeight, character ? kMaxFontHeight : kMaxFontHeight * 5 / 6);
  }
  // A screen of many pixels per inch: the conversion does not overflow either.
  TFont f;
  f.SetPixelsPerInch(most);
  f.SetSize(2);
  // Size 2 at this resolution would be about 59.6 million pixels, so it is held at the limit;
  // turning 32767 pixels back into points gives far less than one, hence size 0.
  EXPECT_EQ(f.Height(), -kMaxFontHeight);
  EXPECT_EQ(f.Size(), 0);
}

TEST(Graphics, AFontsOrientationTurnsTheCanvasTextButNotItsExtent) {
  TFont f;
  struct Counter : TObject {
    int n = 0;
    void Changed(TObject*) { ++n; }
  } counter;
  f.OnChange = TNotifyEvent(&counter, &Counter::Changed);
  f.SetOrientation(900);
  f.SetOrientation(900);
  EXPECT_EQ(counter.n, 1) << "a change is told once";
  // Orientation counts tenths of a degree, so 900 is a quarter turn, and it has to survive both
  // the spec and Assign.
  EXPECT_EQ(f.Spec().Orientation, 900);
  TFont copy;
  copy.Assign(f);
  EXPECT_EQ(copy.Orientation(), 900);

  TBitmap bmp;
  bmp.SetSize(60, 60);
  TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(0, 0, 60, 60));
  c.Font()->SetColor(clBlack);
  // Measured before the turn, so that the same text can be compared after it and the box of the
  // turned text worked out.
  const TSize across = c.TextExtent(u"Mmm");
  c.Font()->SetOrientation(900);
  EXPECT_EQ(c.TextExtent(u"Mmm"), across);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(10, 50, u"Mmm");
  // Reading upwards from 10, 50: the ink stands in a column right of x = 10, above y = 50.
  Integer left = 60, right = 0, top = 60, bottom = 0;
  for (Integer y = 0; y < 60; ++y)
    for (Integer x = 0; x < 60; ++x)
      if (bmp.Pixels().Pixel(x, y) == 0) {
        // Right and bottom are kept one past the last ink pixel, so the differences below are true
        // widths and heights.
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  EXPECT_GE(left, 10);
  // Turned by a quarter, the text takes its height across and its length upwards, which is why cy
  // bounds the columns and cx the rows.
  EXPECT_LE(right, 10 + across.cy);
  EXPECT_GE(top, 50 - across.cx);
  EXPECT_LE(bottom, 50);
  // This also fails when nothing was drawn: the starting values then give -60 on both sides, and
  // -60 is not greater than -60.
  EXPECT_GT(bottom - top, right - left);
}

TEST(Graphics, BrushColourMakesAClearBrushSolidAndClNoneMakesItClear) {
  TBrush b;
  b.SetStyle(bsClear);
  b.SetColor(clRed);
  EXPECT_EQ(b.Style(), bsSolid);
  b.SetColor(clNone);
  EXPECT_EQ(b.Style(), bsClear);
}

// Gives each test a fresh 40 by 20 bitmap, which starts out white. At reads the bitmap's image
// directly, so a result does not depend on the canvas's own pixel reading.
class CanvasOnBitmap : public ::testing::Test {
 protected:
  void SetUp() override { FBmp.SetSize(40, 20); }
  TBitmap FBmp;
  TCanvas& C() { return *FBmp.Canvas(); }
  TColorRef At(Integer AX, Integer AY) { return FBmp.Image().Pixel(AX, AY); }
};

TEST_F(CanvasOnBitmap, LineToMovesThePenAndLeavesOutTheEnd) {
  C().MoveTo(0, 0);
  C().LineTo(5, 0);
  EXPECT_EQ(C().PenPos(), (TPoint{5, 0}));
  EXPECT_EQ(At(4, 0), 0u);
  EXPECT_EQ(At(5, 0), 0xFFFFFFu);
  // The corner at 3, 2 is left out by the first segment but drawn as the start of the second; only
  // the last point of the whole line stays blank.
  C().Polyline({{0, 2}, {3, 2}, {3, 5}});
  EXPECT_EQ(At(3, 2), 0u);
  EXPECT_EQ(At(3, 5), 0xFFFFFFu);
}

TEST_F(CanvasOnBitmap, AFocusRectangleInvertsADottedFrameAndDrawingItAgainTakesItAway) {
  C().Brush()->SetColor(clYellow);
  C().FillRect({0, 0, 40, 20});
  // The mask drops the high byte, which the complement would otherwise set and which a pixel's
  // colour does not have.
  const TColorRef yellow = ColorToRGB(clYellow), inverted = ~yellow & 0xFFFFFFu;
  // The pen and the brush play no part.
  C().Pen()->SetColor(clRed);
  C().Brush()->SetColor(clBlue);
  // A copy of the pixels, not a reference, so it keeps the state before the frame was drawn.
  const TPixelBuffer before = FBmp.Image();
  C().DrawFocusRect({2, 3, 12, 9});
  // Dotted: every other pixel of the frame inverted, from the top-left corner on; inside and
  // outside untouched.
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 40; ++x) {
      // Right and bottom lie outside the rectangle, so {2, 3, 12, 9} has its last column at 11 and
      // its last row at 8. The corner 2, 3 has the odd sum 5, so odd sums are the inverted dots.
      const bool border = (x == 2 || x == 11 || y == 3 || y == 8) && x >= 2 && x <= 11 && y >= 3 && y <= 8;
      EXPECT_EQ(At(x, y), border && (x + y) % 2 == 1 ? inverted : yellow) << x << "," << y;
    }
  C().DrawFocusRect({2, 3, 12, 9});
  EXPECT_TRUE(FBmp.Image().Pixels == before.Pixels) << "drawn twice, it is gone";
  // A one-pixel-high rectangle is a single dotted line, gone again when drawn twice.
  C().DrawFocusRect({2, 15, 12, 16});
  EXPECT_EQ(At(2, 15), inverted);
  C().DrawFocusRect({2, 15, 12, 16});
  EXPECT_TRUE(FBmp.Image().Pixels == before.Pixels);
}

TEST_F(CanvasOnBitmap, TextOutIsOpaqueUnlessTheBrushIsClearAndMovesThePen) {
  C().Brush()->SetColor(clYellow);
  C().TextOut(2, 2, u"ab");
  const TSize ext = C().TextExtent(u"ab");
  EXPECT_EQ(ext, (TSize{12, 13}));
  // The pen moves right by the text's width, 2 + 12 = 14, and stays at the top of the line.
  EXPECT_EQ(C().PenPos(), (TPoint{14, 2}));
  EXPECT_EQ(At(2, 2), ColorToRGB(clYellow));  // the cell's corner is background
  C().Brush()->SetStyle(bsClear);
  C().TextOut(20, 2, u"ab");
  EXPECT_EQ(At(20, 2), 0xFFFFFFu);
  EXPECT_EQ(At(21, 6), 0u);
}

TEST_F(CanvasOnBitmap, TextRectAlignsAndCutsWithAnEllipsis) {
  C().Brush()->SetStyle(bsClear);
  TRect r{0, 0, 40, 20};
  C().TextRect(r, u"ab", tfCenter | tfVerticalCenter | tfSingleLine);
  // 12 wide, 13 high centred in 40 x 20: from x 14, y 3; the first box from x 15.
  EXPECT_EQ(At(14, 10), 0xFFFFFFu);
  EXPECT_EQ(At(15, 10), 0u);
  std::vector<String> log;
  TRecordingDevice rec(log);
  TCanvas c;
  c.SetDevice(&rec);
  TRect narrow{0, 0, 30, 20};
  // At 6 pixels a character, 30 pixels hold five: two letters and the three dots.
  c.TextRect(narrow, u"abcdefghij", tfEndEllipsis);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], u"Text 0,0 \"ab...\" #000000");
}

// A text far wider than its cell (a method name of megabytes in a list view row) is cut with a few
// measurements, about as many characters as the text has, not one measurement per character.
TEST(Graphics, AVeryLongTextIsCutToItsCellWithAFewMeasurements) {
  // Adds up the characters passed to measuring and raises once the sum goes over Limit, so
  // repeated measuring fails at once instead of running for a very long time. Limit starts at 0
  // and must be set before any text is measured.
  struct TCountingDevice : TRecordingDevice {
    using TRecordingDevice::TRecordingDevice;
    size_t Measured = 0;
    size_t Limit = 0;
    TSize TextExtent(const TFontSpec& AFont, StringView AText) override {
      Measured += AText.size();
      if (Measured > Limit) throw EInvalidOperation(u"the text was measured over and over");
      return TRecordingDevice::TextExtent(AFont, AText);
    }
  };
  constexpr size_t kLength = 100000;
  const struct {
    // The second text has a character made of two char16_t units, which must not be split and
    // counts as one of the five that fit. In the third, 12 pixels are too narrow even for the
    // dots, yet these are written whole.
    String Text;
    Integer Width;
    const char16_t* Shown;
  } cases[] = {
      {u"ab" + String(kLength, u'x'), 30, u"Text 0,0 \"ab...\" #000000"},
      {u"a\U0001F600" + String(kLength, u'x'), 30, u"Text 0,0 \"a\U0001F600...\" #000000"},
      {String(kLength, u'x'), 12, u"Text 0,0 \"...\" #000000"},
      {u"abcdefghij", 30, u"Text 0,0 \"ab...\" #000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    std::vector<String> log;
    TCountingDevice device(log);
    // Room for about three passes over the text. Measuring each longer prefix of 100002 characters
    // in turn would add up to some five thousand million.
    device.Limit = 3 * c.Text.size() + 1000;
    TCanvas canvas;
    canvas.SetDevice(&device);
    TRect cell{0, 0, c.Width, 20};
    EXPECT_NO_THROW(canvas.TextRect(cell, c.Text, tfEndEllipsis));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.Shown);
  }
}

TEST_F(CanvasOnBitmap, DrawStretchDrawAndCopyRectMovePixels) {
  TBitmap red;
  red.SetSize(2, 2);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 2, 2});
  C().Draw(1, 1, &red);
  EXPECT_EQ(At(1, 1), 0x0000FFu);
  EXPECT_EQ(At(3, 3), 0xFFFFFFu);
  // The 2 by 2 source is spread over columns 10 to 19 and rows 0 to 9, so 19, 9 is the last pixel
  // covered.
  C().StretchDraw({10, 0, 20, 10}, &red);
  EXPECT_EQ(At(19, 9), 0x0000FFu);
  TBitmap copy;
  copy.SetSize(4, 4);
  copy.Canvas()->CopyRect({0, 0, 4, 4}, &C(), {0, 0, 4, 4});
  EXPECT_EQ(copy.Image().Pixel(2, 2), 0x0000FFu);
  // A transparent bitmap leaves its transparent colour's pixels alone.
  TBitmap masked;
  masked.SetSize(2, 1);
  masked.Canvas()->SetPixel(0, 0, clLime);
  masked.SetTransparent(true);
  masked.SetTransparentColor(clWhite);
  C().Draw(30, 10, &masked);
  EXPECT_EQ(At(30, 10), 0x00FF00u);
  EXPECT_EQ(At(31, 10), 0xFFFFFFu);
}

/// Counts the change notices it hears; runs Then inside each.
struct TChangeCounter : TObject {
  int n = 0;
  std::function<void()> Then;
  void Changed(TObject*) {
    // Counted before Then runs, so a notice whose handler raises is still in the total.
    ++n;
    if (Then) Then();
  }
};

TEST_F(CanvasOnBitmap, EveryDrawingOperationTellsTheBitmapOnceAndNothingElseDoes) {
  TChangeCounter counter;
  FBmp.OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);
  TBitmap red, empty;
  red.SetSize(2, 2);
  TBitmap source;
  source.SetSize(4, 4);
  struct {
    const char* name;
    std::function<void(TCanvas&)> act;
    // One notice is due for a whole operation, however many segments it has, and none for calls
    // that only move the pen, measure or read, or that draw an empty graphic.
    int notices;
  } cases[] = {
      {"LineTo", [](TCanvas& ACanvas) { ACanvas.LineTo(5, 5); }, 1},
      {"Polyline", [](TCanvas& ACanvas) { ACanvas.Polyline({{0, 0}, {3, 3}, {6, 0}}); }, 1},
      {"Polygon", [](TCanvas& ACanvas) { ACanvas.Polygon({{0, 0}, {3, 3}, {6, 0}}); }, 1},
      {"Rectangle", [](TCanvas& ACanvas) { ACanvas.Rectangle(1, 1, 5, 5); }, 1},
      {"RoundRect", [](TCanvas& ACanvas) { ACanvas.RoundRect(1, 1, 9, 9, 3, 3); }, 1},
      {"Ellipse", [](TCanvas& ACanvas) { ACanvas.Ellipse(1, 1, 9, 9); }, 1},
      {"FillRect", [](TCanvas& ACanvas) { ACanvas.FillRect({0, 0, 3, 3}); }, 1},
      {"FrameRect", [](TCanvas& ACanvas) { ACanvas.FrameRect({0, 0, 5, 5}); }, 1},
      {"DrawFocusRect", [](TCanvas& ACanvas) { ACanvas.DrawFocusRect({0, 0, 5, 5}); }, 1},
      {"TextOut", [](TCanvas& ACanvas) { ACanvas.TextOut(0, 0, u"ab"); }, 1},
      {"TextRect at a point", [](TCanvas& ACanvas) { ACanvas.TextRect({0, 0, 20, 15}, 1, 1, u"ab"); }, 1},
      {"TextRect with a format",
       [](TCanvas& ACanvas) {
         TRect r{0, 0, 20, 15};
         ACanvas.TextRect(r, u"ab", tfCenter);
       },
       1},
      {"Draw", [&](TCanvas& ACanvas) { ACanvas.Draw(1, 1, &red); }, 1},
      {"StretchDraw", [&](TCanvas& ACanvas) { ACanvas.StretchDraw({0, 0, 8, 8}, &red); }, 1},
      {"CopyRect", [&](TCanvas& ACanvas) { ACanvas.CopyRect({0, 0, 4, 4}, source.Canvas(), {0, 0, 4, 4}); }, 1},
      {"SetPixel", [](TCanvas& ACanvas) { ACanvas.SetPixel(2, 2, clRed); }, 1},
      {"Draw of an empty graphic", [&](TCanvas& ACanvas) { ACanvas.Draw(1, 1, &empty); }, 0},
      {"MoveTo", [](TCanvas& ACanvas) { ACanvas.MoveTo(3, 3); }, 0},
      {"TextExtent", [](TCanvas& ACanvas) { (void)ACanvas.TextExtent(u"ab"); }, 0},
      {"Pixel", [](TCanvas& ACanvas) { (void)ACanvas.Pixel(1, 1); }, 0},
  };
  for (const auto& k : cases) {
    // The cases share one canvas and one counter, so the count starts afresh for each.
    counter.n = 0;
    k.act(C());
    EXPECT_EQ(counter.n, k.notices) << k.name;
  }
}

TEST(Canvas, AChangeHandlerMayDrawRaiseOrFreeTheBitmap) {
  TBitmap bmp;
  bmp.SetSize(4, 4);
  TChangeCounter counter;
  bmp.OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);
  // The handler draws on the bitmap that is telling it. If that drawing were told too, the handler
  // would call itself without end.
  counter.Then = [&] { bmp.Canvas()->SetPixel(0, 0, clRed); };
  bmp.Canvas()->SetPixel(1, 1, clBlue);
  EXPECT_EQ(counter.n, 1) << "the handler's own drawing is not told again";
  EXPECT_EQ(bmp.Image().Pixel(0, 0), 0x0000FFu);
  counter.Then = [] { throw EInvalidOperation(u"refused"); };
  // The handler's exception reaches the code that drew, and the canvas must still leave its
  // telling state on the way out, or the drawing at 3, 3 would go untold.
  EXPECT_THROW(bmp.Canvas()->SetPixel(2, 2, clBlue), EInvalidOperation);
  counter.Then = nullptr;
  bmp.Canvas()->SetPixel(3, 3, clBlue);
  EXPECT_EQ(counter.n, 3) << "a handler that raised leaves the next drawing told";

  auto owned = std::make_unique<TBitmap>();
  owned->SetSize(4, 4);
  TChangeCounter freer;
  // Destroys the bitmap, and its canvas with it, while FillRect is still running; after the notice
  // returns, nothing in that call may touch either of them.
  freer.Then = [&] { owned.reset(); };
  owned->OnChange = TNotifyEvent(&freer, &TChangeCounter::Changed);
  owned->Canvas()->FillRect({0, 0, 4, 4});
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(freer.n, 1);
}

TEST(Canvas, DrawingWithoutADeviceRaisesButMeasuringWorks) {
  TCanvas c;
  EXPECT_THROW(c.FillRect({0, 0, 1, 1}), EInvalidOperation);
  EXPECT_THROW(c.LineTo(1, 1), EInvalidOperation);
  // Measuring falls back on the same 6 by 13 character cell without a device: three characters are
  // 18 wide.
  EXPECT_EQ(c.TextWidth(u"abc"), 18);
  EXPECT_EQ(c.TextHeight(u"abc"), 13);
}

TEST(Picture, HoldsACopyOfOneGraphic) {
  TPicture p;
  EXPECT_EQ(p.Graphic(), nullptr);
  TBitmap b;
  b.SetSize(3, 2);
  p.SetGraphic(&b);
  EXPECT_EQ(p.Width(), 3);
  EXPECT_NE(p.Graphic(), &b);
  // Asking for the icon is not a plain read: the picture holds a bitmap, so it is replaced by a
  // new empty icon and the width drops to 0.
  TIcon* icon = p.Icon();
  EXPECT_TRUE(icon->Empty());
  EXPECT_EQ(p.Width(), 0);
}

}  // namespace
