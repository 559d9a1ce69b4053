/*
 * Turns drawing calls into pixels of a four-byte-per-pixel image, or into lines of text that a log
 * collects, optionally passing each call on to an inner device. Callers give logical coordinates;
 * the raster device adds FOrigin to reach device pixels, while its FClip and FExcluded are already
 * kept in device pixels. Filled shapes are cut into rows for FillSpan, and outlines end in
 * FillSpan, PenSquares or PenDot, so clipping is settled in two places: VisibleRuns for whole runs
 * and Visible for single pixels. Text is drawn as blocks whose sizes come from arithmetic on the
 * font height alone, so measuring and painting agree without a real font. SaveState and
 * RestoreState work as a stack and have to be paired.
 */
#include "ui/PaintDevices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/LinePixels.h"

namespace vcl {

namespace {

// Widening char by char is enough here, because a number's text holds just ASCII digits and a
// minus sign.
String DeviceNum(Integer V) {
  const std::string s = std::to_string(V);
  return String(s.begin(), s.end());
}

// The four numbers are the edges, not a position and a size; the drawing code treats Right and
// Bottom as the first column and row outside.
String RectText(const TRect& R) {
  return DeviceNum(R.Left) + u"," + DeviceNum(R.Top) + u"," + DeviceNum(R.Right) + u"," + DeviceNum(R.Bottom);
}

// A hatched brush is written as its colour alone, so in a log it reads the same as a solid one.
String BrushText(const TBrushSpec& B) { return B.Style == bsClear ? String(u"clear") : ColorText(B.Color); }

// Dash style and pen mode do not appear in the text, only colour and width.
String PenText(const TPenSpec& P) {
  return P.Style == psClear ? String(u"clear") : ColorText(P.Color) + u" w" + DeviceNum(P.Width);
}

// These characters, among them the no-break space 0xA0, advance the text position but get no ink.
bool IsSpaceChar(Char C) { return C == u' ' || C == u'\t' || C == 0xA0; }

/// The first byte of row Y of AImage.
uint8_t* RowPixels(TPixelBuffer& AImage, Integer Y) {
  // Y is not checked, so callers pass rows already cut to the image. The cast comes first so that
  // the product is formed in size_t: row 2 of an image 10 wide starts at byte 80.
  return &AImage.Pixels[static_cast<size_t>(Y) * AImage.Width * 4];
}

/// Calls ARun(From, To) for every run of the pixels X1..X2 (inclusive, device coordinates) of row Y
/// that lies in AClip and outside every rectangle of AExcluded, from left to right.
template <class TRun>
void VisibleRuns(const TRect& AClip, const std::vector<TRect>& AExcluded, Integer Y, Integer X1, Integer X2,
                 TRun&& ARun) {
  if (Y < AClip.Top || Y >= AClip.Bottom) return;
  Integer from = std::max(X1, AClip.Left);
  const Integer to = std::min(X2, AClip.Right - 1);
  // Each pass settles the stretch starting at from: either hidden, up to the end of a rectangle
  // covering it, or visible, up to the next rectangle's left edge. With X 0..9 and a rectangle
  // over columns 3 and 4, it reports 0..2, skips 3..4 and reports 5..9. runEnd is never below
  // from, so the loop always moves on, also with overlapping rectangles.
  while (from <= to) {
    Integer runEnd = to;
    bool hidden = false;
    for (const TRect& e : AExcluded) {
      if (Y < e.Top || Y >= e.Bottom) continue;
      if (from >= e.Left && from < e.Right) {
        hidden = true;
        runEnd = std::min(runEnd, e.Right - 1);
      } else if (e.Left > from) {
        runEnd = std::min(runEnd, e.Left - 1);
      }
    }
    if (!hidden) ARun(from, runEnd);
    from = runEnd + 1;
  }
}

}  // namespace

// A TColorRef keeps red in its lowest byte, while the text puts red first, so the outer bytes
// change places: 0x0000FF becomes "#FF0000".
String ColorText(TColorRef AColor) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  const uint32_t rgb = ((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF);
  String s = u"#";
  for (int shift = 20; shift >= 0; shift -= 4) s += digits[(rgb >> shift) & 0xF];
  return s;
}

// Integer arithmetic only, so the result is the same on each platform. A height of 11 gives ascent
// 11, descent (11 + 3) / 5 = 2, height 13 and a character width of (66 + 5) / 11 = 6, or 7 in
// bold. Heights of zero or less count as 1, and no measure falls below 1.
TFontMetrics DeterministicFontMetrics(const TFontSpec& Font) noexcept {
  const Integer h = std::max<Integer>(1, Font.PixelHeight);
  TFontMetrics m;
  m.Ascent = h;
  m.Descent = std::max<Integer>(1, (h + 3) / 5);
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = m.Descent;
  m.AveCharWidth = std::max<Integer>(1, (h * 6 + 5) / 11) + ((Font.Style & fsBold) ? 1 : 0);
  m.MaxCharWidth = m.AveCharWidth;  // every character is as wide
  return m;
}

// Counts characters rather than 16-bit units: the second half of a surrogate pair is skipped, so a
// letter followed by one pair is two cells wide. A half without its partner counts as a cell. Text
// skips by the same test; the two must stay alike or backgrounds and underlines stop matching the
// measured width.
Integer DeterministicTextWidth(const TFontSpec& Font, StringView AText) noexcept {
  Integer count = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] >= 0xDC00 && AText[i] <= 0xDFFF && i > 0 && AText[i - 1] >= 0xD800 && AText[i - 1] <= 0xDBFF)
      continue;
    ++count;
  }
  return count * DeterministicFontMetrics(Font).AveCharWidth;
}

// Combines pen P with the present pixel D bit by bit. The inversions also set the unused top byte,
// which the final mask removes: pmNot over 0x0000FF gives 0xFFFF00.
TColorRef CombinePixel(TColorRef P, TColorRef D, TPenMode AMode) noexcept {
  TColorRef r = P;
  switch (AMode) {
    case pmBlack: r = 0; break;
    case pmWhite: r = 0xFFFFFF; break;
    case pmNop: r = D; break;
    case pmNot: r = ~D; break;
    case pmCopy: r = P; break;
    case pmNotCopy: r = ~P; break;
    case pmMergePenNot: r = P | ~D; break;
    case pmMaskPenNot: r = P & ~D; break;
    case pmMergeNotPen: r = ~P | D; break;
    case pmMaskNotPen: r = ~P & D; break;
    case pmMerge: r = P | D; break;
    case pmNotMerge: r = ~(P | D); break;
    case pmMask: r = P & D; break;
    case pmNotMask: r = ~(P & D); break;
    case pmXor: r = P ^ D; break;
    case pmNotXor: r = ~(P ^ D); break;
  }
  return r & 0xFFFFFF;
}

// ---- TRasterDevice -------------------------------------------------------------------------------

TRasterDevice::TRasterDevice(TPixelBuffer& AImage) : FImage(AImage), FClip{0, 0, AImage.Width, AImage.Height} {}

// The rectangle is converted with the origin in force now, so a later change of origin does not
// move the clip. Cutting it to the image is what keeps later pixel writes inside the buffer, since
// the drawing code checks FClip and not the image size. Earlier exclusions are dropped.
void TRasterDevice::SetClipRect(const TRect& R) {
  TRect p = R;
  p.Offset(FOrigin.X, FOrigin.Y);
  FClip = IntersectRect(p, {0, 0, FImage.Width, FImage.Height});
  FExcluded.clear();
}

// Exclusions add up until SetClipRect clears them or RestoreState brings back an earlier list.
void TRasterDevice::ExcludeClipRect(const TRect& R) {
  TRect p = R;
  p.Offset(FOrigin.X, FOrigin.Y);
  if (!p.IsEmpty()) FExcluded.push_back(p);
}

// Can only shrink the clip, and leaves the exclusions in force.
void TRasterDevice::IntersectClipRect(const TRect& R) {
  TRect p = R;
  p.Offset(FOrigin.X, FOrigin.Y);
  FClip = IntersectRect(FClip, p);
}

void TRasterDevice::SaveState() { FSaved.push_back({FOrigin, FClip, FExcluded}); }

// Without a saved state this does nothing. The excluded list can be moved out because its entry is
// removed right after.
void TRasterDevice::RestoreState() {
  if (FSaved.empty()) return;
  FOrigin = FSaved.back().Origin;
  FClip = FSaved.back().Clip;
  FExcluded = std::move(FSaved.back().Excluded);
  FSaved.pop_back();
}

// Answers in logical coordinates of the current origin; excluded rectangles are not taken off the
// box.
TRect TRasterDevice::ClipBox() const {
  TRect r = FClip;
  r.Offset(-FOrigin.X, -FOrigin.Y);
  return r;
}

// Takes device coordinates, with the origin already added.
bool TRasterDevice::Visible(Integer X, Integer Y) const noexcept {
  if (!FClip.Contains({X, Y})) return false;
  for (const TRect& e : FExcluded)
    if (e.Contains({X, Y})) return false;
  return true;
}

// Device coordinates again. The visibility test must come first, as it also guards the index into
// the pixels. Bytes lie red, green, blue, alpha, and a written pixel becomes fully opaque whatever
// the mode.
void TRasterDevice::Plot(Integer X, Integer Y, TColorRef AColor, TPenMode AMode) noexcept {
  if (!Visible(X, Y)) return;
  uint8_t* p = &FImage.Pixels[(static_cast<size_t>(Y) * FImage.Width + X) * 4];
  const TColorRef old = p[0] | (p[1] << 8) | (static_cast<TColorRef>(p[2]) << 16);
  const TColorRef c = AMode == pmCopy ? (AColor & 0xFFFFFF) : CombinePixel(AColor, old, AMode);
  p[0] = c & 0xFF;
  p[1] = (c >> 8) & 0xFF;
  p[2] = (c >> 16) & 0xFF;
  p[3] = 0xFF;
}

void TRasterDevice::PenSquares(TPoint AFrom, TPoint ALast, const TPenSpec& Pen) noexcept {
  // Each point covered once, and only where the clip lets it through: a pen may be far wider than
  // the whole image.
  const Int64 w = std::max<Integer>(1, Pen.Width);
  // Negation comes before the division, which rounds toward zero: a pen 3 wide covers offsets
  // -1..1, one 4 wide -1..2. The sums below run in 64 bits so that a huge width cannot overflow
  // before the clip cuts it. Filling one rectangle also matters for modes such as pmXor, where a
  // second visit would undo the first.
  const Int64 lo = -(w - 1) / 2;
  const Int64 left = std::max<Int64>(Int64{std::min(AFrom.X, ALast.X)} + lo + FOrigin.X, FClip.Left);
  const Int64 right = std::min<Int64>(Int64{std::max(AFrom.X, ALast.X)} + lo + w + FOrigin.X, FClip.Right);
  const Int64 top = std::max<Int64>(Int64{std::min(AFrom.Y, ALast.Y)} + lo + FOrigin.Y, FClip.Top);
  const Int64 bottom = std::min<Int64>(Int64{std::max(AFrom.Y, ALast.Y)} + lo + w + FOrigin.Y, FClip.Bottom);
  for (Int64 y = top; y < bottom; ++y)
    for (Int64 x = left; x < right; ++x)
      Plot(static_cast<Integer>(x), static_cast<Integer>(y), Pen.Color, Pen.Mode);
}

void TRasterDevice::PenDot(Integer X, Integer Y, const TPenSpec& Pen) noexcept { PenSquares({X, Y}, {X, Y}, Pen); }

// X1 and X2 are both painted and are logical; a span with X2 below X1 paints nothing.
void TRasterDevice::FillSpan(Integer Y, Integer X1, Integer X2, const TBrushSpec& Brush) noexcept {
  if (Brush.Style == bsClear) return;
  const Integer py = Y + FOrigin.Y;
  if (Brush.Style == bsSolid) {
    // The common case in one pass: the span cut to the clip, then around the excluded rectangles.
    const uint8_t rgba[4] = {static_cast<uint8_t>(Brush.Color & 0xFF), static_cast<uint8_t>((Brush.Color >> 8) & 0xFF),
                             static_cast<uint8_t>((Brush.Color >> 16) & 0xFF), 0xFF};
    // Writes the bytes directly instead of going through Plot, so the clip and the exclusions have
    // to be applied here by VisibleRuns.
    VisibleRuns(FClip, FExcluded, py, X1 + FOrigin.X, X2 + FOrigin.X, [&](Integer AFrom, Integer ATo) {
      uint8_t* row = RowPixels(FImage, py);
      for (Integer x = AFrom; x <= ATo; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, rgba, 4);
    });
    return;
  }
  if (py < FClip.Top || py >= FClip.Bottom) return;
  // Only the part the clip lets through: a span may reach far beyond the image.
  for (Integer x = std::max(X1, FClip.Left - FOrigin.X), stop = std::min(X2, FClip.Right - 1 - FOrigin.X); x <= stop; ++x) {
    const Integer px = x + FOrigin.X;
    bool on = true;
    // The hatch is tied to device pixels, not to the shape, so the lines run on unbroken between
    // neighbouring shapes. A difference such as px - py may be negative, but the remainder of a
    // multiple of 8 is zero all the same.
    switch (Brush.Style) {
      case bsHorizontal: on = py % 8 == 0; break;
      case bsVertical: on = px % 8 == 0; break;
      case bsFDiagonal: on = (px - py) % 8 == 0; break;
      case bsBDiagonal: on = (px + py) % 8 == 0; break;
      case bsCross: on = px % 8 == 0 || py % 8 == 0; break;
      case bsDiagCross: on = (px - py) % 8 == 0 || (px + py) % 8 == 0; break;
      default: break;
    }
    if (on) Plot(px, py, Brush.Color, pmCopy);
  }
}

void TRasterDevice::FillRect(const TRect& R, const TBrushSpec& Brush) {
  // Only the rows the clip lets through: a rectangle may reach far beyond the image.
  const Integer stop = std::min(R.Bottom, FClip.Bottom - FOrigin.Y);
  // FillSpan includes its last column, hence Right - 1; an empty rectangle gives no rows or empty
  // spans.
  for (Integer y = std::max(R.Top, FClip.Top - FOrigin.Y); y < stop; ++y) FillSpan(y, R.Left, R.Right - 1, Brush);
}

// Draws from AFrom up to but not including ATo, so connected lines do not paint their joints
// twice. Upright and level lines take shortcuts; the rest go point by point.
void TRasterDevice::Line(TPoint AFrom, TPoint ATo, const TPenSpec& Pen) {
  if (Pen.Style == psClear) return;
  if (Pen.Width <= 1 && Pen.Mode == pmCopy && (Pen.Style == psSolid || Pen.Style == psInsideFrame) &&
      (AFrom.X == ATo.X || AFrom.Y == ATo.Y)) {
    // A plain horizontal or vertical line is a one-pixel fill without its end point.
    const TBrushSpec ink{Pen.Color, bsSolid};
    if (AFrom.Y == ATo.Y) {
      // Leaves out ATo in either direction: from 2 to 6 the span is 2..5, from 6 to 2 it is 3..6.
      // Equal ends draw nothing.
      if (AFrom.X != ATo.X) FillSpan(AFrom.Y, std::min(AFrom.X, ATo.X + (ATo.X < AFrom.X ? 1 : 0)),
                                     std::max(AFrom.X, ATo.X + (ATo.X < AFrom.X ? 1 : 0)) - (ATo.X > AFrom.X ? 1 : 0), ink);
    } else {
      // The rows between the ends (without the end point) that the clip lets through.
      const Integer top = ATo.Y > AFrom.Y ? AFrom.Y : ATo.Y + 1, bottom = ATo.Y > AFrom.Y ? ATo.Y : AFrom.Y + 1;
      const Integer stop = std::min(bottom, FClip.Bottom - FOrigin.Y);
      for (Integer y = std::max(top, FClip.Top - FOrigin.Y); y < stop; ++y) FillSpan(y, AFrom.X, AFrom.X, ink);
    }
    return;
  }
  // A wide pen is solid: each of its points a square of the pen's width; along a row or a column
  // the squares make one rectangle.
  if (Pen.Width > 1 && (AFrom.X == ATo.X || AFrom.Y == ATo.Y)) {
    if (AFrom == ATo) return;
    // The end point is not drawn.
    const TPoint last{ATo.X - (ATo.X > AFrom.X) + (ATo.X < AFrom.X), ATo.Y - (ATo.Y > AFrom.Y) + (ATo.Y < AFrom.Y)};
    // From (2,5) to (6,5) with a pen 3 wide, last is (5,5) and the filled block covers columns
    // 1..6 and rows 4..6.
    PenSquares(AFrom, last, Pen);
    return;
  }
  // Slanted lines come here, and so do thin level or upright ones with a dash style or a mode
  // other than pmCopy. Dash styles apply to thin pens only.
  ForEachLinePixel(AFrom, ATo, Pen.Width <= 1 ? Pen.Style : psSolid, [&](Integer AX, Integer AY) { PenDot(AX, AY, Pen); });
}

void TRasterDevice::Rectangle(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) {
  if (Pen.Style == psClear) {
    // Without a pen the fill stops one column and one row short of R: a 10 by 10 rectangle fills 9
    // by 9.
    FillRect({R.Left, R.Top, R.Right - 1, R.Bottom - 1}, Brush);
    return;
  }
  // A wide pen lies inside the rectangle; one wider than the rectangle covers it as one just wider does.
  const Int64 widest = std::max<Int64>(Int64{R.Right} - R.Left, Int64{R.Bottom} - R.Top) + 1;
  const Integer w = static_cast<Integer>(std::clamp<Int64>(Pen.Width, 1, std::max<Int64>(1, widest)));
  const Integer in = w / 2;
  TRect frame{R.Left + in, R.Top + in, R.Right - (w - 1 - in), R.Bottom - (w - 1 - in)};
  FillRect({R.Left + w, R.Top + w, R.Right - w, R.Bottom - w}, Brush);
  if (frame.Right - 1 < frame.Left || frame.Bottom - 1 < frame.Top) return;
  const TPoint tl{frame.Left, frame.Top}, tr{frame.Right - 1, frame.Top}, br{frame.Right - 1, frame.Bottom - 1},
      bl{frame.Left, frame.Bottom - 1};
  // Each side leaves out its end point, and the next side starts there, so the corners are filled
  // by going round in this order.
  Line(tl, tr, Pen);
  Line(tr, br, Pen);
  Line(br, bl, Pen);
  Line(bl, tl, Pen);
  // When the frame is a single point all four lines have equal ends and draw nothing, so the point
  // is set here.
  if (tl == br) PenDot(tl.X, tl.Y, Pen);
}

// RX and RY are the full width and height of the corner ellipse and are halved to radii. Limiting
// them to the shape's size keeps opposite corners from overlapping; at the full size the shape is
// an ellipse.
void TRasterDevice::RoundShape(const TRect& R, Integer RX, Integer RY, const TPenSpec& Pen, const TBrushSpec& Brush) {
  const Integer w = R.Width(), h = R.Height();
  if (w <= 0 || h <= 0) return;
  const double rx = std::clamp<double>(RX, 0, w) / 2.0, ry = std::clamp<double>(RY, 0, h) / 2.0;
  // For each row: the span inside the shape, the corners being quarter ellipses of radii rx, ry.
  std::vector<std::pair<Integer, Integer>> spans(static_cast<size_t>(h));
  // Each row is measured at its centre. For a 10 by 10 ellipse, row 0 has yc 0.5 and d = 4.5 / 5 =
  // 0.9, so the inset is 5 - 5 * sqrt(0.19), about 2.8, rounded to 3: the span is columns 3..6.
  for (Integer row = 0; row < h; ++row) {
    const double yc = row + 0.5;
    double inset = 0;
    if (ry > 0 && rx > 0) {
      double d = 0;
      if (yc < ry) d = (ry - yc) / ry;
      else if (yc > h - ry) d = (yc - (h - ry)) / ry;
      if (d > 0) inset = rx - rx * std::sqrt(std::max(0.0, 1 - d * d));
    }
    const Integer l = R.Left + static_cast<Integer>(std::lround(inset));
    const Integer r = R.Right - 1 - static_cast<Integer>(std::lround(inset));
    // Keeps at least one pixel in a row even where the two insets meet.
    spans[static_cast<size_t>(row)] = {l, std::max(l, r)};
  }
  // The fill covers the full spans, outline included, so it has to come before the pen.
  for (Integer row = 0; row < h; ++row) {
    auto [l, r] = spans[static_cast<size_t>(row)];
    FillSpan(R.Top + row, l, r, Brush);
  }
  if (Pen.Style == psClear) return;
  for (Integer row = 0; row < h; ++row) {
    auto [l, r] = spans[static_cast<size_t>(row)];
    const Integer y = R.Top + row;
    // The first and last rows are the top and bottom edges, drawn along their whole length.
    // Handling them here also means that the rows below always have a neighbour on both sides.
    if (row == 0 || row == h - 1) {
      for (Integer x = l; x <= r; ++x) PenDot(x, y, Pen);
      continue;
    }
    // Join to the neighbouring rows so the outline has no gaps.
    const auto [pl, pr] = spans[static_cast<size_t>(row + (row < h / 2 ? -1 : 1))];
    // The neighbour is the row nearer the top or bottom edge. In the 10 by 10 ellipse row 1 starts
    // at column 1 and row 0 at column 3, so row 1 draws columns 1..3 on the left.
    for (Integer x = std::min(l, pl); x <= std::max(l, pl); ++x) PenDot(x, y, Pen);
    for (Integer x = std::min(r, pr); x <= std::max(r, pr); ++x) PenDot(x, y, Pen);
  }
}

void TRasterDevice::RoundRect(const TRect& R, Integer RX, Integer RY, const TPenSpec& Pen, const TBrushSpec& Brush) {
  RoundShape(R, RX, RY, Pen, Brush);
}

// Corners as large as the rectangle itself meet in the middle and leave no straight sides.
void TRasterDevice::Ellipse(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) {
  RoundShape(R, R.Width(), R.Height(), Pen, Brush);
}

void TRasterDevice::Polygon(const std::vector<TPoint>& Points, const TPenSpec& Pen, const TBrushSpec& Brush) {
  if (Points.empty()) return;
  if (Brush.Style != bsClear && Points.size() >= 3) {
    Integer top = Points[0].Y, bottom = Points[0].Y;
    for (const TPoint& p : Points) {
      top = std::min(top, p.Y);
      bottom = std::max(bottom, p.Y);
    }
    std::vector<double> xs;
    // For each row, the crossings of its centre line with the sides are collected, sorted and
    // filled in pairs. Where the outline overlaps itself this leaves the doubly enclosed parts
    // empty.
    for (Integer y = top; y < bottom; ++y) {
      const double yc = y + 0.5;
      xs.clear();
      for (size_t i = 0; i < Points.size(); ++i) {
        const TPoint a = Points[i], b = Points[(i + 1) % Points.size()];
        // Taking one end as inside and the other as outside counts a crossing once. Points have
        // whole coordinates and yc ends in .5, so level sides never match and the division is
        // never by zero.
        if ((a.Y <= yc && b.Y > yc) || (b.Y <= yc && a.Y > yc))
          xs.push_back(a.X + (yc - a.Y) * (b.X - a.X) / static_cast<double>(b.Y - a.Y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        // A pixel belongs to the span if its centre lies at or right of the left crossing and left
        // of the right one: crossings 2.0 and 6.0 fill columns 2..5. Polygons sharing a side
        // therefore neither overlap nor leave a gap there.
        const Integer x1 = static_cast<Integer>(std::ceil(xs[i] - 0.5));
        const Integer x2 = static_cast<Integer>(std::ceil(xs[i + 1] - 0.5)) - 1;
        if (x2 >= x1) FillSpan(y, x1, x2, Brush);
      }
    }
  }
  if (Pen.Style == psClear) return;
  // The index wraps round, so the last point is joined to the first and the caller need not repeat
  // it.
  for (size_t i = 0; i < Points.size(); ++i) Line(Points[i], Points[(i + 1) % Points.size()], Pen);
  // A lone point makes a line with equal ends, which draws nothing.
  if (Points.size() == 1) PenDot(Points[0].X, Points[0].Y, Pen);
}

// Empty text has no width but still the full line height.
TSize TRasterDevice::TextExtent(const TFontSpec& Font, StringView AText) {
  return {DeterministicTextWidth(Font, AText), DeterministicFontMetrics(Font).Height};
}

void TRasterDevice::Text(TPoint At, StringView AText, const TFontSpec& Font, const TBrushSpec* AOpaque,
                         const TRect* AClip) {
  // Orientation is in tenths of a degree; the double remainder brings negative values into
  // 0..3599, so -900 becomes 2700 and a full turn counts as none.
  if (((Font.Orientation % 3600) + 3600) % 3600 != 0) {
    TurnedText(At, AText, Font, AOpaque, AClip);
    return;
  }
  const TFontMetrics m = DeterministicFontMetrics(Font);
  // The clip is narrowed only for this call and put back at the end, so a return added in between
  // would leave it narrowed. AClip is logical, as At is.
  const TRect savedClip = FClip;
  if (AClip) {
    TRect c = *AClip;
    c.Offset(FOrigin.X, FOrigin.Y);
    FClip = IntersectRect(FClip, c);
  }
  const TSize extent = TextExtent(Font, AText);
  // The background goes down for the whole line first, as the ink would otherwise be covered.
  if (AOpaque) FillRect({At.X, At.Y, At.X + extent.cx, At.Y + extent.cy}, *AOpaque);
  const TBrushSpec ink{Font.Color, bsSolid};
  Integer x = At.X;
  for (size_t i = 0; i < AText.size(); ++i) {
    const Char c = AText[i];
    if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && AText[i - 1] >= 0xD800 && AText[i - 1] <= 0xDBFF) continue;
    if (!IsSpaceChar(c)) {
      const Integer right = x + m.AveCharWidth - 1;
      // Each visible character is a block with a pixel free on either side. For height 11 at x 0
      // the cell is 6 wide, and the block fills columns 1..4 and rows 2..10. The max keeps a block
      // one pixel wide in very narrow cells.
      FillRect({x + 1, At.Y + m.InternalLeading, std::max(x + 2, right), At.Y + m.Ascent}, ink);
    }
    x += m.AveCharWidth;
  }
  if (Font.Style & (fsUnderline | fsStrikeOut)) {
    const TPenSpec pen{Font.Color, 1, psSolid, pmCopy};
    // By now x stands after the last character, so the line spans the text's whole width, spaces
    // included.
    if (Font.Style & fsUnderline) Line({At.X, At.Y + m.Ascent + 1}, {x, At.Y + m.Ascent + 1}, pen);
    if (Font.Style & fsStrikeOut) {
      const Integer y = At.Y + (m.InternalLeading + m.Ascent) / 2;
      Line({At.X, y}, {x, y}, pen);
    }
  }
  FClip = savedClip;
}

// The text is painted across into a mask of its own; each device pixel whose centre, turned back
// about the origin, falls on a painted mask pixel takes the ink (and, opaque, each one falling in
// the text's cells the brush). Quarter turns map whole pixels onto whole pixels.
void TRasterDevice::TurnedText(TPoint At, StringView AText, const TFontSpec& Font, const TBrushSpec* AOpaque,
                               const TRect* AClip) {
  const Integer angle = ((Font.Orientation % 3600) + 3600) % 3600;
  TFontSpec across = Font;
  // Without this reset Text would call TurnedText again without end.
  across.Orientation = 0;
  across.Color = 0xFFFFFF;
  const TFontMetrics m = DeterministicFontMetrics(across);
  const TSize extent = TextExtent(across, AText);
  // One row more than the cell when the underline lies below it.
  const Integer maskHeight = std::max(extent.cy, m.Ascent + 2);
  if (extent.cx <= 0) return;
  TPixelBuffer mask;
  mask.Resize(extent.cx, maskHeight, 0);
  // Ink in the mask carries alpha 0xFF, and that byte, not the colour, is what the loop below
  // tests. The background is left out of the mask so that ink and brush can be told apart.
  TRasterDevice(mask).Text({0, 0}, AText, across, nullptr, nullptr);

  double c = 0, s = 0;
  // Quarter turns get exact values, since std::cos and std::sin of a rounded angle leave small
  // remainders.
  switch (angle) {
    case 900: s = 1; break;
    case 1800: c = -1; break;
    case 2700: s = -1; break;
    default: {
      const double rad = angle * 3.14159265358979323846 / 1800.0;
      c = std::cos(rad);
      s = std::sin(rad);
    }
  }
  // The mask's corners on the device: along the base line (c, -s), down the cell (s, c).
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The corner at the origin is covered by the starting zeros. At 900 a text 30 wide with a mask
  // 13 high spans x 0..13 and y -30..0, so it runs upwards from At.
  for (const auto& [u, v] : {std::pair<double, double>{double(extent.cx), 0.0}, {0.0, double(maskHeight)},
                             {double(extent.cx), double(maskHeight)}}) {
    const double x = u * c + v * s, y = -u * s + v * c;
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const TRect savedClip = FClip;
  if (AClip) {
    TRect clip = *AClip;
    clip.Offset(FOrigin.X, FOrigin.Y);
    FClip = IntersectRect(FClip, clip);
  }
  // One pixel is added on each side so that rounding cannot cut off an edge; Plot drops what falls
  // outside the clip.
  const Integer left = At.X + static_cast<Integer>(std::floor(minX)) - 1;
  const Integer right = At.X + static_cast<Integer>(std::ceil(maxX)) + 1;
  const Integer top = At.Y + static_cast<Integer>(std::floor(minY)) - 1;
  const Integer bottom = At.Y + static_cast<Integer>(std::ceil(maxY)) + 1;
  for (Integer y = top; y < bottom; ++y)
    for (Integer x = left; x < right; ++x) {
      const double dx = x + 0.5 - At.X, dy = y + 0.5 - At.Y;
      // This is the rotation above reversed. At 900, the pixel 2 right of At and 11 above it has
      // dx 2.5 and dy -10.5, giving mask column 10 and row 2. Asking for each device pixel,
      // instead of moving mask pixels, leaves no holes at slanted angles.
      const double u = std::floor(dx * c - dy * s), v = std::floor(dx * s + dy * c);
      if (u < 0 || v < 0 || u >= extent.cx || v >= maskHeight) continue;
      const Integer iu = static_cast<Integer>(u), iv = static_cast<Integer>(v);
      if (mask.Pixels[(static_cast<size_t>(iv) * mask.Width + iu) * 4 + 3] != 0)
        Plot(x + FOrigin.X, y + FOrigin.Y, Font.Color, pmCopy);
      else if (AOpaque && AOpaque->Style != bsClear && iv < extent.cy)
        Plot(x + FOrigin.X, y + FOrigin.Y, AOpaque->Color, pmCopy);
    }
  FClip = savedClip;
}

void TRasterDevice::DrawImage(const TRect& ADest, const TPixelBuffer& AImage, const TRect& ASource) {
  const Integer dw = ADest.Width(), dh = ADest.Height(), sw = ASource.Width(), sh = ASource.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  for (Integer y = 0; y < dh; ++y) {
    // Picks the nearest lower source row without smoothing: 2 rows stretched to 4 are read as 0,
    // 0, 1, 1. The product is 64-bit so that large sizes do not overflow.
    const Integer sy = ASource.Top + static_cast<Integer>(static_cast<int64_t>(y) * sh / dh);
    for (Integer x = 0; x < dw; ++x) {
      const Integer sx = ASource.Left + static_cast<Integer>(static_cast<int64_t>(x) * sw / dw);
      // Parts of ASource outside the image leave the destination as it was.
      if (sx < 0 || sy < 0 || sx >= AImage.Width || sy >= AImage.Height) continue;
      const uint8_t* s = &AImage.Pixels[(static_cast<size_t>(sy) * AImage.Width + sx) * 4];
      const Integer px = ADest.Left + x + FOrigin.X, py = ADest.Top + y + FOrigin.Y;
      if (s[3] == 0 || !Visible(px, py)) continue;
      uint8_t* d = &FImage.Pixels[(static_cast<size_t>(py) * FImage.Width + px) * 4];
      // Mixes by the source's alpha, with colours not multiplied beforehand; 127 is added to round
      // to the nearest value. Source 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 =
      // 150.
      for (int b = 0; b < 3; ++b) d[b] = static_cast<uint8_t>((s[b] * s[3] + d[b] * (255 - s[3]) + 127) / 255);
      d[3] = 0xFF;
    }
  }
}

bool TRasterDevice::ReadPixels(const TRect& ASource, TPixelBuffer& AImage) {
  // All 0 in one pass (Resize would write the fill pixel by pixel), then row by row the part of each
  // row inside the image in one copy.
  AImage.Width = std::max(ASource.Width(), 0);
  AImage.Height = std::max(ASource.Height(), 0);
  AImage.Pixels.assign(static_cast<size_t>(AImage.Width) * static_cast<size_t>(AImage.Height) * 4, 0);
  // Reading is limited by the image alone: clip and exclusions play no part, and the places
  // outside the image stay 0.
  const TRect image{0, 0, FImage.Width, FImage.Height};
  const Integer left = ASource.Left + FOrigin.X;
  for (Integer y = 0; y < AImage.Height; ++y)
    VisibleRuns(image, {}, ASource.Top + y + FOrigin.Y, left, left + AImage.Width - 1, [&](Integer AFrom, Integer ATo) {
      // Subtracting left finds the column in the copy: for left -2 and width 5, image columns 0..2
      // land in columns 2..4.
      std::memcpy(RowPixels(AImage, y) + static_cast<size_t>(AFrom - left) * 4,
                  RowPixels(FImage, ASource.Top + y + FOrigin.Y) + static_cast<size_t>(AFrom) * 4,
                  static_cast<size_t>(ATo - AFrom + 1) * 4);
    });
  return true;
}

void TRasterDevice::ScrollPixels(Integer ADX, Integer ADY, const TRect& AScroll, const TRect& AClip) {
  TPixelBuffer copy;
  // The copy is needed because the source and target areas usually overlap, and rows written early
  // would otherwise be read again as source.
  ReadPixels(AScroll, copy);
  // Pixels moved out of AScroll are dropped. The strip the move uncovers keeps its old content, so
  // repainting it is left to the caller.
  TRect c = IntersectRect(AClip, AScroll);
  c.Offset(FOrigin.X, FOrigin.Y);
  const TRect clip = IntersectRect(FClip, c);
  const Integer left = AScroll.Left + ADX + FOrigin.X;
  for (Integer y = 0; y < copy.Height; ++y) {
    const Integer py = AScroll.Top + ADY + y + FOrigin.Y;
    VisibleRuns(clip, FExcluded, py, left, left + copy.Width - 1, [&](Integer AFrom, Integer ATo) {
      std::memcpy(RowPixels(FImage, py) + static_cast<size_t>(AFrom) * 4,
                  RowPixels(copy, y) + static_cast<size_t>(AFrom - left) * 4, static_cast<size_t>(ATo - AFrom + 1) * 4);
    });
  }
}

// ---- TRecordingDevice ----------------------------------------------------------------------------

TRecordingDevice::TRecordingDevice(std::vector<String>& ALog, IPaintDevice* AInner, String APrefix)
    : FLog(ALog), FInner(AInner), FPrefix(std::move(APrefix)) {
  // Starts from the inner device's origin, so that Origin agrees before the first SetOrigin.
  if (FInner) FOrigin = FInner->Origin();
}

void TRecordingDevice::Log(const String& ALine) { FLog.push_back(FPrefix + ALine); }

void TRecordingDevice::SetOrigin(TPoint AOrigin) {
  FOrigin = AOrigin;
  if (FInner) FInner->SetOrigin(AOrigin);
}

// Kept just as given, in logical coordinates, unlike the raster device's clip. State calls are
// passed on but leave no line in the log.
void TRecordingDevice::SetClipRect(const TRect& R) {
  FClip = R;
  if (FInner) FInner->SetClipRect(R);
}

// Not reflected in FClip, so without an inner device an exclusion has no effect.
void TRecordingDevice::ExcludeClipRect(const TRect& R) {
  if (FInner) FInner->ExcludeClipRect(R);
}

void TRecordingDevice::IntersectClipRect(const TRect& R) {
  FClip = IntersectRect(FClip, R);
  if (FInner) FInner->IntersectClipRect(R);
}

void TRecordingDevice::SaveState() {
  FSaved.push_back({FOrigin, FClip});
  if (FInner) FInner->SaveState();
}

// The inner device is told even when nothing is saved here, since it keeps its own stack.
void TRecordingDevice::RestoreState() {
  if (!FSaved.empty()) {
    FOrigin = FSaved.back().first;
    FClip = FSaved.back().second;
    FSaved.pop_back();
  }
  if (FInner) FInner->RestoreState();
}

// The inner device's answer wins, as it may have cut the clip further, for instance to its image.
TRect TRecordingDevice::ClipBox() const { return FInner ? FInner->ClipBox() : FClip; }

// The pattern of the drawing methods below: write the line first, then pass the call on unchanged.
// Coordinates are logged as received, without the origin, and also when the clip would hide the
// shape. A red brush gives "FillRect 0,0,10,5 #FF0000".
void TRecordingDevice::FillRect(const TRect& R, const TBrushSpec& Brush) {
  Log(u"FillRect " + RectText(R) + u" " + BrushText(Brush));
  if (FInner) FInner->FillRect(R, Brush);
}

void TRecordingDevice::Line(TPoint AFrom, TPoint ATo, const TPenSpec& Pen) {
  Log(u"Line " + DeviceNum(AFrom.X) + u"," + DeviceNum(AFrom.Y) + u"-" + DeviceNum(ATo.X) + u"," + DeviceNum(ATo.Y) + u" " + PenText(Pen));
  if (FInner) FInner->Line(AFrom, ATo, Pen);
}

void TRecordingDevice::Rectangle(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) {
  Log(u"Rectangle " + RectText(R) + u" pen " + PenText(Pen) + u" brush " + BrushText(Brush));
  if (FInner) FInner->Rectangle(R, Pen, Brush);
}

void TRecordingDevice::RoundRect(const TRect& R, Integer RX, Integer RY, const TPenSpec& Pen, const TBrushSpec& Brush) {
  Log(u"RoundRect " + RectText(R) + u" " + DeviceNum(RX) + u"," + DeviceNum(RY) + u" pen " + PenText(Pen) + u" brush " +
      BrushText(Brush));
  if (FInner) FInner->RoundRect(R, RX, RY, Pen, Brush);
}

void TRecordingDevice::Ellipse(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) {
  Log(u"Ellipse " + RectText(R) + u" pen " + PenText(Pen) + u" brush " + BrushText(Brush));
  if (FInner) FInner->Ellipse(R, Pen, Brush);
}

void TRecordingDevice::Polygon(const std::vector<TPoint>& Points, const TPenSpec& Pen, const TBrushSpec& Brush) {
  String line = u"Polygon";
  for (const TPoint& p : Points) {
    line += u' ';
    line += DeviceNum(p.X);
    line += u',';
    line += DeviceNum(p.Y);
  }
  Log(line + u" pen " + PenText(Pen) + u" brush " + BrushText(Brush));
  if (FInner) FInner->Polygon(Points, Pen, Brush);
}

void TRecordingDevice::Text(TPoint At, StringView AText, const TFontSpec& Font, const TBrushSpec* AOpaque,
                            const TRect* AClip) {
  // The text goes in as it is, with no escaping of quotes or line breaks. The opaque brush and the
  // clip are not logged.
  String line = u"Text " + DeviceNum(At.X) + u"," + DeviceNum(At.Y) + u" \"" + String(AText) + u"\" " + ColorText(Font.Color);
  // The raw value is logged, so -900 and 2700 read differently although they draw alike.
  if (Font.Orientation != 0) line += u" turned " + DeviceNum(Font.Orientation);
  Log(line);
  if (FInner) FInner->Text(At, AText, Font, AOpaque, AClip);
}

void TRecordingDevice::DrawImage(const TRect& ADest, const TPixelBuffer& AImage, const TRect& ASource) {
  // Records only the two rectangles, so different images drawn to the same place give equal lines.
  Log(u"Image " + RectText(ADest) + u" from " + RectText(ASource));
  if (FInner) FInner->DrawImage(ADest, AImage, ASource);
}

// Without an inner device there are no pixels to read: the answer is False and AImage is not
// touched.
bool TRecordingDevice::ReadPixels(const TRect& ASource, TPixelBuffer& AImage) {
  return FInner != nullptr && FInner->ReadPixels(ASource, AImage);
}

// Measuring is not logged. Without an inner device it uses the raster device's formulas, so a
// layout comes out the same with either.
TSize TRecordingDevice::TextExtent(const TFontSpec& Font, StringView AText) {
  if (FInner) return FInner->TextExtent(Font, AText);
  return {DeterministicTextWidth(Font, AText), DeterministicFontMetrics(Font).Height};
}

TFontMetrics TRecordingDevice::Metrics(const TFontSpec& Font) {
  return FInner ? FInner->Metrics(Font) : DeterministicFontMetrics(Font);
}

}  // namespace vcl
