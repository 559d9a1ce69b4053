/*
 * Paints into small memory images and compares the result with expected pixels. Most tests size an
 * image, put a raster device over it, paint, and read the image back as rows of characters, a
 * bounding box or a pixel count. Right, bottom and end coordinates lie outside what is painted,
 * and the expected values build on that. Line stepping, pixel combining and font metrics are also
 * checked directly, without a device. The last test puts a logging device in front of a raster one
 * and checks both the log and the image.
 */
#include "ui/PaintDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Utf.h"
#include "ui/LinePixels.h"

namespace {

using namespace vcl;

/// The pixels set (not white) of a small image as rows of '#' and '.'.
std::vector<std::string> Picture(const TPixelBuffer& AImg) {
  std::vector<std::string> rows;
  for (Integer y = 0; y < AImg.Height; ++y) {
    std::string r;
    // Only exact white counts as clear, so the expected pictures rely on a freshly resized image
    // being white.
    for (Integer x = 0; x < AImg.Width; ++x) r += AImg.Pixel(x, y) == 0xFFFFFF ? '.' : '#';
    rows.push_back(r);
  }
  return rows;
}

// One painting and the 6 x 5 picture it must leave. The painter is a plain function pointer, so
// the lambdas given for it cannot capture anything.
struct PaintCase {
  const char* what;
  void (*paint)(IPaintDevice&);
  std::vector<std::string> expected;
};

const TPenSpec kPen{0, 1, psSolid, pmCopy};
const TBrushSpec kClear{0xFFFFFF, bsClear};
const TBrushSpec kBlack{0, bsSolid};

class RasterRules : public ::testing::TestWithParam<PaintCase> {};

TEST_P(RasterRules, PaintsExactlyThesePixels) {
  TPixelBuffer img;
  img.Resize(6, 5);
  TRasterDevice d(img);
  GetParam().paint(d);
  // The whole picture is compared, so a stray pixel outside the shape fails the case just as a
  // missing one does.
  EXPECT_EQ(Picture(img), GetParam().expected) << GetParam().what;
}

// The cases are named by index because their descriptions contain spaces, which GoogleTest does
// not allow in test names. Inserting a case therefore renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Canvas, RasterRules,
    ::testing::Values(
        PaintCase{"a line leaves out its end point",
                  [](IPaintDevice& AD) { AD.Line({0, 0}, {4, 0}, kPen); },
                  {"####..", "......", "......", "......", "......"}},
        PaintCase{"drawn leftwards it leaves out its end point too",
                  [](IPaintDevice& AD) { AD.Line({4, 1}, {1, 1}, kPen); },
                  {"......", "..###.", "......", "......", "......"}},
        PaintCase{"and upwards",
                  [](IPaintDevice& AD) { AD.Line({0, 4}, {0, 1}, kPen); },
                  {"......", "......", "#.....", "#.....", "#....."}},
        PaintCase{"a diagonal line too",
                  [](IPaintDevice& AD) { AD.Line({0, 0}, {3, 3}, kPen); },
                  {"#.....", ".#....", "..#...", "......", "......"}},
        PaintCase{"a rectangle's right and bottom edges lie outside",
                  [](IPaintDevice& AD) { AD.Rectangle({1, 1, 5, 4}, kPen, kClear); },
                  {"......", ".####.", ".#..#.", ".####.", "......"}},
        PaintCase{"fill covers left..right-1",
                  [](IPaintDevice& AD) { AD.FillRect({1, 1, 3, 3}, kBlack); },
                  {"......", ".##...", ".##...", "......", "......"}},
        PaintCase{"a clear brush fills nothing",
                  [](IPaintDevice& AD) { AD.FillRect({0, 0, 6, 5}, kClear); },
                  {"......", "......", "......", "......", "......"}},
        PaintCase{"clipping keeps painting inside",
                  [](IPaintDevice& AD) {
                    // The clip's right edge is exclusive too: 2 to 4 lets columns 2 and 3 through,
                    // so a fill six columns wide leaves two.
                    AD.SetClipRect({2, 0, 4, 5});
                    AD.FillRect({0, 0, 6, 2}, kBlack);
                  },
                  {"..##..", "..##..", "......", "......", "......"}},
        PaintCase{"an excluded rectangle is left alone",
                  [](IPaintDevice& AD) {
                    // Takes columns 1 to 4 of row 0 out of the clip, so the fill reaches only
                    // columns 0 and 5 there and all of row 1.
                    AD.ExcludeClipRect({1, 0, 5, 1});
                    AD.FillRect({0, 0, 6, 2}, kBlack);
                  },
                  {"#....#", "######", "......", "......", "......"}},
        PaintCase{"the origin moves everything",
                  [](IPaintDevice& AD) {
                    // Coordinates given after this count from 2,1, so the single pixel at 0,0
                    // lands in column 2 of row 1.
                    AD.SetOrigin({2, 1});
                    AD.FillRect({0, 0, 1, 1}, kBlack);
                  },
                  {"......", "..#...", "......", "......", "......"}},
        PaintCase{"a polygon is filled and outlined",
                  [](IPaintDevice& AD) { AD.Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, kPen, kBlack); },
                  {"#####.", "#####.", "#####.", "#####.", "#####."}},
        PaintCase{"a polyline through a triangle's points leaves the start open only at the end",
                  [](IPaintDevice& AD) { AD.Polygon({{0, 0}, {3, 0}, {0, 3}}, kPen, kClear); },
                  {"####..", "#.#...", "##....", "#.....", "......"}}),
    [](const auto& AInfo) { return "Case" + std::to_string(AInfo.index); });

TEST(RasterDevice, EllipsesAndRoundRectsStayInsideTheirRectangleAndAreSymmetric) {
  struct Row {
    const char* what;
    bool ellipse;
    TRect r;
  };
  // The ellipse is 15 x 9 and the round rectangle 18 x 13, so both an odd and an even width are
  // checked for symmetry.
  const Row rows[] = {{"ellipse", true, {2, 3, 17, 12}}, {"round rect", false, {1, 1, 19, 14}}};
  for (const Row& row : rows) {
    TPixelBuffer img;
    img.Resize(20, 15);
    TRasterDevice d(img);
    if (row.ellipse) d.Ellipse(row.r, kPen, kClear);
    else d.RoundRect(row.r, 8, 6, kPen, kClear);
    const auto pic = Picture(img);
    for (Integer y = 0; y < img.Height; ++y)
      for (Integer x = 0; x < img.Width; ++x) {
        // Checking the set pixels alone is enough: the mirrored position of a mirrored pixel is
        // the pixel itself, so a one-sided pixel is found from its own side.
        if (pic[static_cast<size_t>(y)][static_cast<size_t>(x)] != '#') continue;
        EXPECT_TRUE(row.r.Contains({x, y})) << row.what << " " << x << "," << y;
        // Mirrored about the rectangle's centre lines.
        const Integer mx = row.r.Left + row.r.Right - 1 - x, my = row.r.Top + row.r.Bottom - 1 - y;
        // Both coordinates are mirrored at once, which pairs a pixel with the one half a turn
        // away. For the ellipse, Left + Right - 1 is 18, so column 2 pairs with column 16, the
        // last one inside.
        EXPECT_EQ(pic[static_cast<size_t>(my)][static_cast<size_t>(mx)], '#') << row.what << " " << x << "," << y;
      }
    // The outline touches all four sides; the corners stay clear.
    EXPECT_EQ(pic[static_cast<size_t>(row.r.Top)][static_cast<size_t>((row.r.Left + row.r.Right) / 2)], '#') << row.what;
    EXPECT_EQ(pic[static_cast<size_t>((row.r.Top + row.r.Bottom) / 2)][static_cast<size_t>(row.r.Left)], '#') << row.what;
    EXPECT_EQ(pic[static_cast<size_t>(row.r.Top)][static_cast<size_t>(row.r.Left)], '.') << row.what;
    EXPECT_EQ(pic[static_cast<size_t>(row.r.Bottom - 1)][static_cast<size_t>(row.r.Right - 1)], '.') << row.what;
    // Inside is left alone with a clear brush.
    EXPECT_EQ(pic[static_cast<size_t>((row.r.Top + row.r.Bottom) / 2)][static_cast<size_t>((row.r.Left + row.r.Right) / 2)], '.');
  }
}

TEST(RasterDevice, PenModesCombineWithWhatIsThere) {
  struct Row {
    TPenMode mode;
    TColorRef pen, dest, expected;
  };
  // Each row combines pen and destination bit by bit. For pmMask, 0x0F0F0F and 0xFF00FF leave
  // 0x0F000F; for pmNot, the destination 0x0000FF becomes 0xFFFF00, with the byte above the three
  // colour bytes staying clear.
  const Row rows[] = {{pmCopy, 0x123456, 0xFFFFFF, 0x123456}, {pmXor, 0x00FF00, 0x00FFFF, 0x0000FF},
                      {pmNot, 0x000000, 0x0000FF, 0xFFFF00}, {pmMask, 0x0F0F0F, 0xFF00FF, 0x0F000F},
                      {pmMerge, 0x0000F0, 0x00000F, 0x0000FF}, {pmNotXor, 0xFFFFFF, 0x000000, 0x000000},
                      {pmBlack, 0xFFFFFF, 0xFFFFFF, 0x000000}, {pmNop, 0x000000, 0x123456, 0x123456}};
  for (const Row& r : rows) EXPECT_EQ(CombinePixel(r.pen, r.dest, r.mode), r.expected) << r.mode;
  // Drawing twice in pmXor restores the picture: the classic rubber band.
  TPixelBuffer img;
  img.Resize(4, 1);
  TRasterDevice d(img);
  // White is all ones in the colour bytes, so the first pass turns the white image black and the
  // second turns it white again.
  const TPenSpec xorPen{0xFFFFFF, 1, psSolid, pmXor};
  d.Line({0, 0}, {4, 0}, xorPen);
  EXPECT_EQ(img.Pixel(1, 0), 0u);
  d.Line({0, 0}, {4, 0}, xorPen);
  EXPECT_EQ(img.Pixel(1, 0), 0xFFFFFFu);
}

// Scrolling copies the scrolled rectangle as it was before the move (pixels from outside the image
// as 0), and writes only inside the clip, the scroll clip and the scrolled rectangle, never into an
// excluded rectangle, whatever the direction; checked pixel by pixel against that rule.
TEST(RasterDevice, ScrollPixelsMovesWhatWasThereWithinTheClip) {
  // The rectangles are in the device's local coordinates, which means they count from the origin,
  // while the image itself is indexed from its own corner.
  struct Row {
    const char* what;
    TPoint origin, delta;
    TRect scroll, clip, deviceClip;
    std::vector<TRect> excluded;
  };
  const Row rows[] = {
      {"up by 3", {0, 0}, {0, -3}, {0, 0, 20, 12}, {0, 0, 20, 12}, {0, 0, 20, 12}, {}},
      {"down and right, overlapping", {0, 0}, {2, 3}, {1, 1, 15, 10}, {0, 0, 20, 12}, {0, 0, 20, 12}, {}},
      {"left past the edge", {0, 0}, {-5, 1}, {0, 0, 20, 12}, {0, 0, 20, 12}, {0, 0, 20, 12}, {}},
      {"source partly outside the image", {0, 0}, {4, 2}, {-3, -2, 12, 9}, {-5, -5, 30, 30}, {0, 0, 20, 12}, {}},
      {"with an origin and a narrow clip", {2, 1}, {1, -2}, {0, 0, 14, 9}, {3, 1, 11, 8}, {0, 0, 20, 12}, {}},
      {"device clip narrower", {0, 0}, {0, 2}, {0, 0, 20, 12}, {0, 0, 20, 12}, {4, 2, 16, 9}, {}},
      {"around excluded rectangles", {1, 0}, {-1, 2}, {0, 0, 18, 11}, {0, 0, 20, 12}, {0, 0, 20, 12},
       {{3, 2, 7, 6}, {6, 4, 12, 9}, {15, 0, 16, 12}}},
  };
  for (const Row& row : rows) {
    TPixelBuffer img;
    img.Resize(20, 12);
    // Gives the bytes values that tell pixels apart. The largest is 11 * 20 + 19 + 1 + 3 = 243, so
    // nothing wraps, and the smallest is 1, so the 0 expected for pixels from outside the image
    // cannot be mistaken for copied content.
    for (Integer y = 0; y < img.Height; ++y)
      for (Integer x = 0; x < img.Width; ++x)
        for (int b = 0; b < 4; ++b)
          img.Pixels[(static_cast<size_t>(y) * img.Width + x) * 4 + b] = static_cast<uint8_t>(y * 20 + x + 1 + b);
    // The scroll works on the image in place, so the expectation needs the contents from before
    // it.
    const TPixelBuffer before = img;
    TRasterDevice d(img);
    // The origin is set before the clip and the exclusions because the check below takes those
    // rectangles as relative to it.
    d.SetOrigin(row.origin);
    d.SetClipRect(row.deviceClip);
    for (const TRect& e : row.excluded) d.ExcludeClipRect(e);
    d.ScrollPixels(row.delta.X, row.delta.Y, row.scroll, row.clip);
    // What each device pixel must hold afterwards: image coordinates throughout.
    for (Integer y = 0; y < img.Height; ++y)
      for (Integer x = 0; x < img.Width; ++x) {
        const TPoint local{x - row.origin.X, y - row.origin.Y};
        // A pixel changes only if both it and the place it is copied from lie in the scrolled
        // rectangle. Moving 12 rows up by 3, row 9 would come from row 12, which is outside, so
        // rows 9 to 11 keep their contents.
        bool written = row.scroll.Contains(local) && row.clip.Contains(local) && row.deviceClip.Contains(local) &&
                       row.scroll.Contains({local.X - row.delta.X, local.Y - row.delta.Y});
        // Exclusion concerns the destination only; pixels beneath an excluded rectangle may still
        // be copied elsewhere.
        for (const TRect& e : row.excluded) written = written && !e.Contains(local);
        // The origin shifts source and destination alike, so the move can be undone directly in
        // image coordinates.
        const TPoint from{x - row.delta.X, y - row.delta.Y};
        // A source can lie in the scrolled rectangle yet off the image. With the move 4,2 and a
        // rectangle starting at -3,-2, pixel 1,0 comes from -3,-2 and must become 0.
        const bool fromInside = from.X >= 0 && from.Y >= 0 && from.X < img.Width && from.Y < img.Height;
        for (int b = 0; b < 4; ++b) {
          const uint8_t expected =
              !written ? before.Pixels[(static_cast<size_t>(y) * img.Width + x) * 4 + b]
                       : (fromInside ? before.Pixels[(static_cast<size_t>(from.Y) * img.Width + from.X) * 4 + b] : 0);
          // Stops at the first wrong byte; otherwise one misplaced block would report a failure
          // for every byte in it.
          ASSERT_EQ(img.Pixels[(static_cast<size_t>(y) * img.Width + x) * 4 + b], expected)
              << row.what << " at " << x << "," << y << " byte " << b;
        }
      }
  }
}

// The one line rule of every paint device: the end point left out, each pixel once, the same pixels
// whichever way the line runs (but the end), and the dashes in the class library's layout.
TEST(LinePixels, EveryDeviceSetsTheseForAThinLine) {
  struct TCase {
    TPoint From, To;
    TPenStyle Style;
    const char* Pixels;  // "x,y " for each pixel, in order
  };
  // A line steps along its longer axis and rounds the other: towards 1,3 the x values are 0, then
  // 1/3 giving 0, then 2/3 giving 1. psDot sets three pixels and skips three, and a line ending
  // where it starts sets none.
  const TCase cases[] = {
      {{0, 0}, {4, 0}, psSolid, "0,0 1,0 2,0 3,0 "},
      {{4, 0}, {0, 0}, psSolid, "4,0 3,0 2,0 1,0 "},
      {{0, 0}, {3, 3}, psInsideFrame, "0,0 1,1 2,2 "},
      {{0, 0}, {1, 3}, psSolid, "0,0 0,1 1,2 "},
      {{2, 2}, {2, 2}, psSolid, ""},
      {{0, 0}, {8, 0}, psDot, "0,0 1,0 2,0 6,0 7,0 "},
      {{0, 0}, {0, 8}, psDot, "0,0 0,1 0,2 0,6 0,7 "},
  };
  for (const TCase& c : cases) {
    std::string seen;
    // Pixels are appended as they arrive, so the comparison also fixes their order and would show
    // a pixel visited twice.
    ForEachLinePixel(c.From, c.To, c.Style,
                     [&](Integer AX, Integer AY) { seen += std::to_string(AX) + "," + std::to_string(AY) + " "; });
    EXPECT_EQ(seen, c.Pixels) << c.From.X << "," << c.From.Y << " to " << c.To.X << "," << c.To.Y;
  }
  // The dash layouts over a long run: on and off lengths, starting with the first dash.
  const std::pair<TPenStyle, std::string> dashes[] = {
      {psDash, std::string(18, '#') + std::string(6, '.') + std::string(18, '#') + std::string(6, '.')},
      {psDashDot, "#########......###......#########......###......"},
      {psDashDotDot, "#########...###...###...#########...###...###..."},
  };
  for (const auto& [style, expected] : dashes) {
    // The line ends at the string's length, and since the end point is left out, the last index
    // written stays inside the string.
    std::string line(expected.size(), '.');
    ForEachLinePixel({0, 0}, {static_cast<Integer>(expected.size()), 0}, style,
                     [&](Integer AX, Integer) { line[static_cast<size_t>(AX)] = '#'; });
    EXPECT_EQ(line, expected) << style;
  }
}

TEST(RasterDevice, DashedPensLeaveGapsAndWidePensCoverTheirWidth) {
  TPixelBuffer img;
  img.Resize(30, 5);
  TRasterDevice d(img);
  d.Line({0, 0}, {30, 0}, {0, 1, psDot, pmCopy});
  EXPECT_EQ(Picture(img)[0], "###...###...###...###...###...");
  // A width of 3 centred on row 3 covers rows 2 to 4, so row 2 shows the pen's upper edge. Column
  // -1 falls off the image, leaving columns 0 to 5.
  d.Line({0, 3}, {5, 3}, {0, 3, psSolid, pmCopy});
  EXPECT_EQ(Picture(img)[2].substr(0, 8), "######..");  // points 0..4, each 3 wide: x -1..5
}

TEST(DeterministicFont, MetricsFollowTheHeightAndTextWidthCountsCharacters) {
  TFontSpec f;
  f.PixelHeight = 11;
  const TFontMetrics m = DeterministicFontMetrics(f);
  EXPECT_EQ(m.Ascent, 11);
  EXPECT_EQ(m.Descent, 2);
  EXPECT_EQ(m.Height, 13);
  EXPECT_EQ(m.AveCharWidth, 6);
  // Three characters at 6 each.
  EXPECT_EQ(DeterministicTextWidth(f, u"Kůň"), 18);
  EXPECT_EQ(DeterministicTextWidth(f, u"\U0001F600a"), 12);  // a surrogate pair is one character
  // Bold makes each character one pixel wider here: 2 * 7 = 14.
  f.Style = fsBold;
  EXPECT_EQ(DeterministicTextWidth(f, u"ab"), 14);
}

TEST(DeterministicFont, TextPaintsBoxesClippedToItsRectangle) {
  TPixelBuffer img;
  img.Resize(20, 14);
  TRasterDevice d(img);
  TFontSpec f;
  f.PixelHeight = 11;
  // Characters are 6 wide, so "a" has columns 0 to 5, the space 6 to 11 and "b" starts at 12. The
  // clip ends after column 7, before "b" begins.
  const TRect clip{0, 0, 8, 14};
  d.Text({0, 0}, u"a b", f, nullptr, &clip);
  EXPECT_EQ(img.Pixel(1, 5), 0u);         // inside the box of "a"
  EXPECT_EQ(img.Pixel(0, 5), 0xFFFFFFu);  // the gap before it
  EXPECT_EQ(img.Pixel(7, 5), 0xFFFFFFu);  // the space
  EXPECT_EQ(img.Pixel(13, 5), 0xFFFFFFu); // "b" lies outside the clip
}

/// The box around the pixels of AImg that are not white; empty when there are none.
TRect InkBox(const TPixelBuffer& AImg, TColorRef AInk) {
  // Starts inside out, so the first pixel of exactly the colour AInk sets all four sides. Without
  // such a pixel these starting values are returned.
  TRect box{AImg.Width, AImg.Height, 0, 0};
  for (Integer y = 0; y < AImg.Height; ++y)
    for (Integer x = 0; x < AImg.Width; ++x)
      if (AImg.Pixel(x, y) == AInk) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        // One past the last column, to match rectangles whose right and bottom are exclusive: a
        // single pixel at 3,4 gives 3,4,4,5.
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

Integer InkCount(const TPixelBuffer& AImg, TColorRef AInk) {
  Integer n = 0;
  for (Integer y = 0; y < AImg.Height; ++y)
    for (Integer x = 0; x < AImg.Width; ++x) n += AImg.Pixel(x, y) == AInk;
  return n;
}

TEST(RasterDevice, APenWiderThanItsRectanglePaintsAsOneJustWiderWhateverItsWidth) {
  const auto paint = [](Integer AWidth) {
    TPixelBuffer img;
    img.Resize(8, 6);
    TRasterDevice d(img);
    d.Rectangle({1, 1, 6, 5}, {0, AWidth, psSolid, pmCopy}, {0xFF, bsSolid});
    return Picture(img);
  };
  // The rectangle is 5 x 4, so 6 is the first width greater than both its sides. The next line
  // uses the largest signed 32-bit value, which must give the same picture.
  const auto justWider = paint(6);
  EXPECT_EQ(paint(2147483647), justWider);
  EXPECT_NE(paint(2), justWider);  // the baseline: a pen that fits leaves an inside to fill
}

// "MM" at an em height of 10 (characters 5 wide, cells 12 high, ink from row 2 to row 9) written
// at 50, 50: across, the ink lies in columns 51..58 and rows 52..59 (the underline one row under
// the base line, row 61, columns 50..59). A turned font turns that about 50, 50 anticlockwise.
struct TurnCase {
  const char* what;
  Integer orientation;
  Byte style;
  TRect ink;
};

class TurnedText : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnedText, TurnsTheTextAcrossAboutItsOrigin) {
  const TurnCase& tc = GetParam();
  TPixelBuffer img;
  img.Resize(100, 100);
  TRasterDevice d(img);
  TFontSpec f;
  f.PixelHeight = 10;
  f.Style = tc.style;
  f.Orientation = tc.orientation;
  d.Text({50, 50}, u"MM", f, nullptr, nullptr);
  EXPECT_EQ(InkBox(img, 0), tc.ink);
  // The same text and style without the turn serves as the reference for the pixel count and the
  // extent.
  TFontSpec across = f;
  across.Orientation = 0;
  TPixelBuffer plain;
  plain.Resize(100, 100);
  TRasterDevice(plain).Text({50, 50}, u"MM", across, nullptr, nullptr);
  EXPECT_EQ(InkCount(img, 0), InkCount(plain, 0)) << "a quarter turn moves every pixel and loses none";
  EXPECT_EQ(d.TextExtent(f, u"MM"), d.TextExtent(across, u"MM")) << "the extent is the text's across";
}

// The ink across runs from 1 to 9 along the text and from 2 to 10 down from 50,50. Turned by 900,
// along points up and down points right: left is 50 + 2, right 50 + 10, top 50 - 9 and bottom 50 -
// 1, giving 52,41,60,49.
INSTANTIATE_TEST_SUITE_P(
    QuarterTurns, TurnedText,
    ::testing::Values(TurnCase{"Across", 0, 0, {51, 52, 59, 60}},
                      TurnCase{"Upwards", 900, 0, {52, 41, 60, 49}},
                      TurnCase{"UpsideDown", 1800, 0, {41, 40, 49, 48}},
                      TurnCase{"Downwards", 2700, 0, {40, 51, 48, 59}},
                      TurnCase{"ClockwiseIsDownwards", -900, 0, {40, 51, 48, 59}},
                      TurnCase{"MoreThanATurn", 3600 + 900, 0, {52, 41, 60, 49}},
                      TurnCase{"FullTurnIsAcross", 3600, 0, {51, 52, 59, 60}},
                      TurnCase{"UnderlinedUpwards", 900, fsUnderline, {52, 40, 62, 50}},
                      TurnCase{"UnderlinedDownwards", 2700, fsUnderline, {38, 50, 48, 60}}),
    [](const auto& AInfo) { return std::string(AInfo.param.what); });

TEST(TurnedText, AnyAngleLiesWhereTheTurnedInkRectangleLies) {
  // The ink across: columns 1..8 and rows 2..9 of the text's cells.
  for (const Integer angle : {150, 450, 1200, 2250, 3150, -300}) {
    SCOPED_TRACE(angle);
    TPixelBuffer img;
    img.Resize(100, 100);
    TRasterDevice d(img);
    TFontSpec f;
    f.PixelHeight = 10;
    f.Orientation = angle;
    d.Text({50, 50}, u"MM", f, nullptr, nullptr);
    // Tenths of a degree to radians: 450 becomes a quarter of pi.
    const double rad = angle * 3.14159265358979323846 / 1800.0, c = std::cos(rad), s = std::sin(rad);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    // A turned rectangle reaches furthest at its corners, so four points give its bounds. Image
    // rows grow downwards, which is why u * s is subtracted for an anticlockwise turn.
    for (const double u : {1.0, 9.0})
      for (const double v : {2.0, 10.0}) {
        minX = std::min(minX, 50 + u * c + v * s), maxX = std::max(maxX, 50 + u * c + v * s);
        minY = std::min(minY, 50 - u * s + v * c), maxY = std::max(maxY, 50 - u * s + v * c);
      }
    const TRect ink = InkBox(img, 0);
    // Turned edges rarely fall on pixel borders, so each side may be off by one pixel.
    EXPECT_NEAR(ink.Left, minX, 1.0);
    EXPECT_NEAR(ink.Right, maxX, 1.0);
    EXPECT_NEAR(ink.Top, minY, 1.0);
    EXPECT_NEAR(ink.Bottom, maxY, 1.0);
    // Two boxes of 3 x 8 pixels, give or take their turned edges.
    EXPECT_NEAR(InkCount(img, 0), 48, 10);
  }
}

TEST(TurnedText, OpaqueCellsAndTheClipTurnWithTheText) {
  TPixelBuffer img;
  img.Resize(100, 100);
  TRasterDevice d(img);
  TFontSpec f;
  f.PixelHeight = 10;
  f.Orientation = 900;
  const TBrushSpec grey{0x808080, bsSolid};
  // The brush fills the character cells behind the ink; the tests that pass null here get the ink
  // alone.
  d.Text({50, 50}, u"MM", f, &grey, nullptr);
  // The cells, 10 along and 12 across, stand up from 50, 50; the ink lies on them.
  EXPECT_EQ(InkBox(img, 0x808080), (TRect{50, 40, 62, 50}));
  EXPECT_EQ(InkBox(img, 0), (TRect{52, 41, 60, 49}));

  // The clip is the device's, not turned: the upper half of the text is cut off.
  TPixelBuffer clipped;
  clipped.Resize(100, 100);
  // Only rows from 47 down are let through, so the ink's top moves from 41 to 47 while its other
  // sides stay.
  const TRect clip{0, 47, 100, 100};
  TRasterDevice(clipped).Text({50, 50}, u"MM", f, nullptr, &clip);
  EXPECT_EQ(InkBox(clipped, 0), (TRect{52, 47, 60, 49}));
}

TEST(RecordingDevice, LogsEveryOperationAndPassesItOn) {
  std::vector<String> log;
  TPixelBuffer img;
  img.Resize(10, 10);
  TRasterDevice raster(img);
  // Each entry goes to the log with this prefix, and the call is then carried out on the raster
  // device.
  TRecordingDevice rec(log, &raster, u"Grid: ");
  rec.FillRect({0, 0, 2, 2}, {0x0000FF, bsSolid});
  rec.Line({0, 5}, {3, 5}, {0x00FF00, 2, psSolid, pmCopy});
  TFontSpec f;
  rec.Text({1, 1}, u"Kůň", f, nullptr, nullptr);
  // Ends the test if the count differs, so the indexing below cannot run past the log.
  ASSERT_EQ(log.size(), 3u);
  // The log writes red first, while a colour value holds red in its lowest byte: 0x0000FF appears
  // as #FF0000.
  EXPECT_EQ(StringToUtf8(log[0]), "Grid: FillRect 0,0,2,2 #FF0000");
  EXPECT_EQ(StringToUtf8(log[1]), "Grid: Line 0,5-3,5 #00FF00 w2");
  EXPECT_EQ(StringToUtf8(log[2]), "Grid: Text 1,1 \"Kůň\" #000000");
  // The line and the text do not touch this corner, so its colour shows that the fill reached the
  // image.
  EXPECT_EQ(img.Pixel(0, 0), 0x0000FFu);
  f.Orientation = 900;
  rec.Text({1, 9}, u"a", f, nullptr, nullptr);
  // The turn is added at the end of the entry; the unturned text above was logged without one.
  EXPECT_EQ(StringToUtf8(log.back()), "Grid: Text 1,9 \"a\" #000000 turned 900");
}

}  // namespace
