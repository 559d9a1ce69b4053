// The ink of a painted cell read back from the headless screen, one character per column of pixels.
#pragma once

#include <string>

#include "ui/HeadlessWindows.h"

namespace cellink {

/// One character per column of pixels of AR in AWindow: '#' where any pixel differs from ABack, '.'
/// where the column shows only the background. Two texts painted alike give the same string.
inline std::string InkAcross(const vcl::THeadlessWindowSystem& AWs, vcl::HWND AWindow, const vcl::TRect& AR,
                             vcl::TColorRef ABack) {
  std::string ink;
  for (vcl::Integer x = AR.Left; x < AR.Right; ++x) {
    bool any = false;
    for (vcl::Integer y = AR.Top; y < AR.Bottom && !any; ++y) any = AWs.PixelAt(AWindow, {x, y}) != ABack;
    ink += any ? '#' : '.';
  }
  return ink;
}

}  // namespace cellink
