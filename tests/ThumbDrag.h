// The user dragging a window's vertical scroll-bar thumb with the mouse on the headless window
// system: pressed on the thumb, moved along the track and released there.
#pragma once

#include "ui/HeadlessWindows.h"
#include "ui/WindowHandles.h"

namespace mvtest {

/// Drags the thumb of AWindow's vertical bar to AFraction of its track (0 the top, 1 the bottom)
/// and drops it; false when the bar shows no thumb.
inline bool DragVerticalThumb(vcl::THeadlessWindowSystem& AWs, vcl::HWND AWindow, double AFraction) {
  vcl::TRect bar, up, thumb, down;
  if (!vcl::GetScrollBarParts(AWindow, vcl::SB_VERT, bar, up, thumb, down) || thumb.IsEmpty()) return false;
  // The parts are in window coordinates, the mouse in client ones.
  const vcl::TRect client = vcl::GetClientInWindow(AWindow);
  const vcl::Integer x = (thumb.Left + thumb.Right) / 2 - client.Left;
  const vcl::Integer from = (thumb.Top + thumb.Bottom) / 2 - client.Top;
  const vcl::Integer to = up.Bottom + static_cast<vcl::Integer>((down.Top - up.Bottom) * AFraction) - client.Top;
  AWs.MouseDown(AWindow, {x, from});
  AWs.MouseMove(AWindow, {x, to});
  AWs.MouseUp(AWindow, {x, to});
  return true;
}

}  // namespace mvtest
