// The message box's pictures, the data grid's indicator images, the grids' line-toggle images and
// the controls' button glyphs, drawn in code.
#include "components/ModuleBitmaps.h"

#include <algorithm>

namespace qcl {

using vcl::Integer;

void PaintMessageTypeIcon(vcl::TCanvas& AC, const vcl::TRect& R, core::TMsgDlgType AType) {
  const Integer w = R.Width(), h = R.Height();
  AC.Font()->SetName(u"DejaVu Sans");
  AC.Font()->SetStyle(vcl::fsBold);
  AC.Font()->SetHeight(-std::max<Integer>(8, h * 2 / 3));
  AC.Font()->SetColor(vcl::clWhite);
  vcl::String glyph;
  switch (AType) {
    case core::mdError:
    case core::mdStop: {
      AC.Pen()->SetColor(0x1C1CB0);
      AC.Brush()->SetColor(0x2B2BD9);
      AC.Ellipse(R);
      // A white cross of three-pixel strokes.
      AC.Pen()->SetColor(vcl::clWhite);
      const Integer a = w * 3 / 10, b = w - a;
      for (Integer d = -1; d <= 1; ++d) {
        AC.MoveTo(R.Left + a + d, R.Top + a);
        AC.LineTo(R.Left + b + d, R.Top + b);
        AC.MoveTo(R.Left + b + d, R.Top + a);
        AC.LineTo(R.Left + a + d, R.Top + b);
      }
      return;
    }
    case core::mdWarning:
    case core::mdExclamation:
      AC.Pen()->SetColor(0x0080C0);
      AC.Brush()->SetColor(0x00C8FF);
      AC.Polygon({{R.Left + w / 2, R.Top + 1}, {R.Left + w - 1, R.Top + h - 2}, {R.Left, R.Top + h - 2}});
      AC.Font()->SetColor(vcl::clBlack);
      glyph = u"!";
      break;
    case core::mdConfirm:
    case core::mdInformation:
      AC.Pen()->SetColor(0x9C5A1E);
      AC.Brush()->SetColor(0xD68A3A);
      AC.Ellipse(R);
      glyph = AType == core::mdConfirm ? u"?" : u"i";
      break;
  }
  AC.Brush()->SetStyle(vcl::bsClear);
  vcl::TRect text = R;
  text.Top += AType == core::mdWarning || AType == core::mdExclamation ? h / 10 : 0;
  AC.TextRect(text, glyph, vcl::tfCenter | vcl::tfVerticalCenter | vcl::tfSingleLine);
  AC.Brush()->SetStyle(vcl::bsSolid);
}

void PaintCopyGlyph(vcl::TCanvas& AC, Integer X, Integer Y) {
  AC.Pen()->SetColor(vcl::clBtnText);
  AC.Brush()->SetColor(vcl::clWindow);
  AC.Rectangle(X, Y, X + 9, Y + 11);
  AC.Rectangle(X + 4, Y + 4, X + 13, Y + 15);
  for (Integer y = 7; y <= 12; y += 2) {
    AC.MoveTo(X + 6, Y + y);
    AC.LineTo(X + 11, Y + y);
  }
}

namespace {

constexpr vcl::TColor kBitmapMask = 0xFF00FF;

void PaintTypeStrip(vcl::TBitmap& B, Integer ASize, bool AWithCopyGlyph) {
  const Integer count = AWithCopyGlyph ? kCopyGlyphIndex + 1 : kCopyGlyphIndex;
  B.SetSize(ASize * count, ASize);
  vcl::TCanvas& c = *B.Canvas();
  c.Brush()->SetColor(kBitmapMask);
  c.FillRect(vcl::TRect{0, 0, B.Width(), B.Height()});
  for (int t = core::mdError; t <= core::mdStop; ++t)
    PaintMessageTypeIcon(c, vcl::TRect{t * ASize, 0, (t + 1) * ASize, ASize}, static_cast<core::TMsgDlgType>(t));
  if (AWithCopyGlyph) PaintCopyGlyph(c, kCopyGlyphIndex * ASize + (ASize - 14) / 2, (ASize - 16) / 2);
}

/// The indicator strip: eight 9 x 7 images. 0/2 an arrow with a bar (current and selected), 1/3 a
/// bar (selected), 5/7 a plus (inserting), 4/6 an arrow (current); the focused pictures dark, the
/// others grey.
void PaintGridIndicators(vcl::TBitmap& B) {
  B.SetSize(9 * 8, 7);
  vcl::TCanvas& c = *B.Canvas();
  c.Brush()->SetColor(kBitmapMask);
  c.FillRect(vcl::TRect{0, 0, B.Width(), B.Height()});
  for (Integer i = 0; i < 8; ++i) {
    const Integer x = i * 9;
    const vcl::TColor ink = (i == 0 || i == 1 || i == 4 || i == 5) ? vcl::TColor(0x5A3A1E) : vcl::TColor(0x909090);
    c.Brush()->SetColor(ink);
    c.Pen()->SetColor(ink);
    const auto arrow = [&](Integer ALeft) {
      for (Integer k = 0; k < 4; ++k) c.FillRect(vcl::TRect{x + ALeft + k, k, x + ALeft + k + 1, 7 - k});
    };
    switch (i) {
      case 0:
      case 2: arrow(1); c.FillRect(vcl::TRect{x + 6, 1, x + 8, 6}); break;
      case 1:
      case 3: c.FillRect(vcl::TRect{x + 3, 1, x + 6, 6}); break;
      case 5:
      case 7:
        c.FillRect(vcl::TRect{x + 4, 0, x + 5, 7});
        c.FillRect(vcl::TRect{x + 1, 3, x + 8, 4});
        break;
      default: arrow(3); break;
    }
  }
}

/// The grids' 16 x 16 images: 0 two upward chevrons (every line of a row shown: a click shows one),
/// 1 two downward chevrons (one line shown: a click shows them all).
void PaintGridsImages(vcl::TBitmap& B) {
  B.SetSize(16 * 2, 16);
  vcl::TCanvas& c = *B.Canvas();
  c.Brush()->SetColor(kBitmapMask);
  c.FillRect(vcl::TRect{0, 0, B.Width(), B.Height()});
  c.Pen()->SetColor(vcl::TColor(0x5A5A5A));
  c.Pen()->SetWidth(2);
  for (Integer i = 0; i < 2; ++i) {
    const Integer x = i * 16 + 8;
    for (Integer top : {3, 8}) {
      const Integer tip = i == 0 ? top : top + 4, ends = i == 0 ? top + 4 : top;
      c.Polyline({{x - 5, ends}, {x, tip}, {x + 5, ends}});
    }
  }
  c.Pen()->SetWidth(1);
}

/// One 16 x 16 button glyph of the component images at X: kind 0 a downward arrow, 1 a calendar
/// sheet, 2 an ellipsis; AState 0 / 1 disabled, 2 / 3 normal, 4 / 5 hot (on a light plate), the odd
/// one of each pair in a darker ink.
void PaintComponentGlyph(vcl::TCanvas& AC, Integer X, Integer AKind, Integer AState) {
  static constexpr vcl::TColor kInk[6] = {0xB4B4B4, 0x989898, 0x707070, 0x3C3C3C, 0x707070, 0x3C3C3C};
  const vcl::TColor ink = kInk[AState];
  if (AState >= 4) {
    AC.Pen()->SetColor(vcl::TColor(0xEFD9C2));
    AC.Brush()->SetColor(vcl::TColor(0xF8EDE2));
    AC.RoundRect(X + 1, 1, X + 15, 15, 3, 3);
  }
  AC.Brush()->SetColor(ink);
  switch (AKind) {
    case 0:
      // Seven pixels wide and four high, its tip under the middle of a 15-pixel button.
      for (Integer k = 0; k < 4; ++k) AC.FillRect(vcl::TRect{X + 4 + k, 6 + k, X + 11 - k, 7 + k});
      break;
    case 1:
      AC.FillRect(vcl::TRect{X + 3, 3, X + 13, 6});
      AC.Pen()->SetColor(ink);
      AC.Brush()->SetStyle(vcl::bsClear);
      AC.Rectangle(X + 3, 3, X + 13, 13);
      AC.Brush()->SetStyle(vcl::bsSolid);
      for (Integer y = 7; y <= 10; y += 3)
        for (Integer x = 5; x <= 10; x += 2) AC.FillRect(vcl::TRect{X + x, y, X + x + 1, y + 1});
      break;
    default:
      for (Integer x = 3; x <= 11; x += 4) AC.FillRect(vcl::TRect{X + x, 9, X + x + 2, 11});
      break;
  }
}

/// The component images, 16 x 16, in pairs (see ModuleBitmaps.h): 0-5 the drop-down arrow, 24-29
/// the calendar, 30-35 the ellipsis; the others are empty.
void PaintComponentImages(vcl::TBitmap& B) {
  B.SetSize(16 * 36, 16);
  vcl::TCanvas& c = *B.Canvas();
  c.Brush()->SetColor(kBitmapMask);
  c.FillRect(vcl::TRect{0, 0, B.Width(), B.Height()});
  for (const auto& [first, kind] : {std::pair<Integer, Integer>{kComponentArrowGlyphs, 0},
                                    {kComponentCalendarGlyphs, 1},
                                    {kComponentEllipsisGlyphs, 2}})
    for (Integer state = 0; state < 6; ++state) PaintComponentGlyph(c, (first + state) * 16, kind, state);
}

}  // namespace

std::vector<std::pair<vcl::String, std::function<void(vcl::TBitmap&)>>> ModuleBitmapResources() {
  return {{u"MessageBoxTypeImages", [](vcl::TBitmap& B) { PaintTypeStrip(B, 32, false); }},
          {u"MessageBoxTypeImagesSmall", [](vcl::TBitmap& B) { PaintTypeStrip(B, 24, true); }},
          {u"GridIndicators", &PaintGridIndicators},
          {u"GridsImages2020", &PaintGridsImages},
          {u"ComponentImages", &PaintComponentImages}};
}

}  // namespace qcl
