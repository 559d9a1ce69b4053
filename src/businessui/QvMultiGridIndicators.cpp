/*
 * Keeps one reference-counted image list for the process and draws its pictures in code. An
 * acquire builds the list when the user count leaves zero, a release frees it when the count
 * returns there, and the getters only read that shared state. No lock guards the count or the
 * list.
 */
#include "businessui/QvMultiGridIndicators.h"

#include <memory>

namespace businessui {

using namespace vcl;

namespace {

struct TIndicatorShare {
  std::unique_ptr<TImageList> List;
  Integer Users = 0;
};

TIndicatorShare& IndicatorShare() {
  static TIndicatorShare shared;
  return shared;
}

std::unique_ptr<TImageList> MakeIndicatorImages() {
  auto list = std::make_unique<TImageList>();
  list->SetSize(kIndicatorWidth, kIndicatorHeight);
  // AddMasked appends, so this order fixes each picture's index; it must follow the enum's values,
  // by which the pictures are drawn.
  for (TQvIndicatorGlyph glyph : {igArrow, igEdit, igInsert, igMultiDot, igMultiArrow}) {
    TBitmap picture;
    picture.SetSize(kIndicatorWidth, kIndicatorHeight);
    TCanvas& c = *picture.Canvas();
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clWhite);
    c.FillRect(TRect{0, 0, kIndicatorWidth, kIndicatorHeight});
    c.Pen()->SetColor(static_cast<TColor>(ColorToRGB(clBtnText)));
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetMode(pmCopy);
    c.Pen()->SetWidth(1);
    PaintIndicatorGlyph(c, glyph, kIndicatorAnchorX, kIndicatorAnchorY);
    list->AddMasked(&picture, clWhite);
  }
  return list;
}

}  // namespace

void AcquireIndicatorImages() {
  TIndicatorShare& shared = IndicatorShare();
  // The count goes up only after the list is built: if building throws, it stays 0 and the next
  // acquire tries again.
  if (shared.Users == 0) shared.List = MakeIndicatorImages();
  ++shared.Users;
}

void ReleaseIndicatorImages() noexcept {
  TIndicatorShare& shared = IndicatorShare();
  if (shared.Users == 0) return;
  if (--shared.Users == 0) shared.List.reset();
}

TCustomImageList* IndicatorImages() noexcept { return IndicatorShare().List.get(); }

Integer IndicatorImagesUsers() noexcept { return IndicatorShare().Users; }

void PaintIndicatorGlyph(TCanvas& ACanvas, TQvIndicatorGlyph AGlyph, Integer X, Integer Y) {
  auto seg = [&](Integer AX1, Integer AY1, Integer AX2, Integer AY2) {
    ACanvas.MoveTo(X + AX1, Y + AY1);
    ACanvas.LineTo(X + AX2, Y + AY2);
  };
  switch (AGlyph) {
    case igArrow:
      // LineTo leaves out the end pixel, so the columns are 9, 7, 5, 3 and 1 pixels high: at i = 0
      // rows -5 to 3, at i = 4 row -1 alone.
      for (Integer i = 0; i <= 4; ++i) seg(-2 + i, -5 + i, -2 + i, 4 - i);
      break;
    case igEdit:
      seg(-4, -5, -2, -5), seg(-4, 3, -2, 3), seg(-1, -5, 1, -5), seg(-1, 3, 1, 3), seg(-2, -4, -2, 3);
      break;
    case igInsert: seg(-5, -1, 2, -1), seg(-2, -4, -2, 3), seg(-4, -3, 1, 2), seg(-4, 1, 1, -4); break;
    case igMultiDot:
      seg(-3, -3, -1, -3), seg(-4, -2, 0, -2), seg(-5, -1, 1, -1), seg(-5, 0, 1, 0), seg(-4, 1, 0, 1),
          seg(-3, 2, -1, 2);
      break;
    case igMultiArrow:
      ACanvas.Polyline({{X - 3, Y - 5}, {X + 2, Y}, {X - 4, Y + 6}});
      ACanvas.Polyline({{X - 3, Y - 2}, {X - 5, Y}, {X - 1, Y}, {X - 4, Y + 3}});
      seg(-4, -1, -1, -1), seg(-4, 1, -1, 1);
      break;
  }
}

}  // namespace businessui
