// The one rule by which every paint device draws a thin line (the raster device of the headless
// window system and the Qt plugin's): which pixels, in which order, and where a styled pen's dashes
// leave gaps. Header-only, so the window-system plugin, which links nothing of the platform, draws
// by it too.
//
//   vcl::ForEachLinePixel({0, 0}, {8, 0}, vcl::psDot, [&](vcl::Integer x, vcl::Integer y) { Plot(x, y); });
//   // plots 0..2 and 6..7 of the row: three on, three off, and never the end point
#pragma once

#include <cstddef>

#include "ui/WindowSystem.h"

namespace vcl {

/// The pixels of a thin line from AFrom to ATo without the end point, each once, in order from AFrom:
/// APlot(x, y) is called for those the dashes of the pen style AStyle leave on, in the class
/// library's layout (psDash 18 on and 6 off, psDot 3 and 3, psDashDot 9, 6, 3, 6, psDashDotDot 9,
/// then 3 five times), every pixel for the other styles. Every paint device draws a thin line by
/// this one rule, so the same line sets the same pixels on each.
template <class TPlot>
void ForEachLinePixel(TPoint AFrom, TPoint ATo, TPenStyle AStyle, TPlot&& APlot) {
  static constexpr int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                       kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  const int* pattern = nullptr;
  size_t runs = 0;
  switch (AStyle) {
    case psDash: pattern = kDash, runs = 2; break;
    case psDot: pattern = kDot, runs = 2; break;
    case psDashDot: pattern = kDashDot, runs = 4; break;
    case psDashDotDot: pattern = kDashDotDot, runs = 6; break;
    default: break;
  }
  Integer x = AFrom.X, y = AFrom.Y;
  const Integer dx = ATo.X > x ? ATo.X - x : x - ATo.X, dy = -(ATo.Y > y ? ATo.Y - y : y - ATo.Y);
  const Integer sx = x < ATo.X ? 1 : -1, sy = y < ATo.Y ? 1 : -1;
  Integer err = dx + dy;
  size_t run = 0;
  int left = pattern ? pattern[0] : 0;
  while (x != ATo.X || y != ATo.Y) {
    if (!pattern || run % 2 == 0) APlot(x, y);
    if (pattern && --left == 0) {
      run = (run + 1) % runs;
      left = pattern[run];
    }
    const Integer e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace vcl
