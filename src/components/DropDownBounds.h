// Where a dropped list opens: on the work area of the monitor that holds the control it drops from,
// below or above that control, never off that monitor.
//
//   const vcl::TRect at = qcl::DropDownBounds(boxOnScreen, listWidth, rows * itemHeight + 4, itemHeight + 4);
//   list->SetBounds(at.Left, at.Top, at.Width(), at.Height());
#pragma once

#include <algorithm>
#include <cstdint>

#include "ui/Forms.h"

namespace qcl {

/// The screen rectangle of a list dropped from AAnchor (the control's rectangle on the screen) that
/// would like to be AWidth x AHeight pixels, on the work area of the monitor that holds AAnchor:
/// below the anchor when it fits there, else above it when it fits there, else on the side with
/// more room, cut to that room (the list scrolls then) but at least AMinHeight high where the work
/// area allows. No wider than the work area; its left edge at the anchor's (its right edge at the
/// anchor's with AAlignRight), moved as far as the work area asks.
inline vcl::TRect DropDownBounds(const vcl::TRect& AAnchor, vcl::Integer AWidth, int64_t AHeight, vcl::Integer AMinHeight,
                                 bool AAlignRight = false) {
  const vcl::TRect work = vcl::Screen()->MonitorFromRect(AAnchor).WorkareaRect;
  const vcl::Integer areaH = std::max(work.Height(), 0), areaW = std::max(work.Width(), 0);
  const vcl::Integer below = work.Bottom - AAnchor.Bottom, above = AAnchor.Top - work.Top;
  auto height = static_cast<vcl::Integer>(std::clamp<int64_t>(AHeight, 0, areaH));
  vcl::Integer top = AAnchor.Bottom;
  if (height > below && height <= above) {
    top = AAnchor.Top - height;
  } else if (height > below) {
    height = std::max(above, below);
    top = above > below ? work.Top : AAnchor.Bottom;
  }
  height = std::clamp<vcl::Integer>(height, std::clamp<vcl::Integer>(AMinHeight, 0, areaH), areaH);
  top = std::clamp(top, work.Top, std::max(work.Top, work.Bottom - height));
  const vcl::Integer width = std::clamp<vcl::Integer>(AWidth, 0, areaW);
  const vcl::Integer left = AAlignRight ? AAnchor.Right - width : AAnchor.Left;
  return vcl::Bounds(std::clamp(left, work.Left, std::max(work.Left, work.Right - width)), top, width, height);
}

}  // namespace qcl
