// A control's paint on its own canvas: the canvas takes the control's font and colour and the
// window system's device for the time of the paint. A handler that runs while the control paints
// (OnPaint, a cell's or an item's drawing) may close the form for good, and the control goes with
// its canvas: then nothing of them is touched afterwards, and the caller hears it.
//
//   if (!PaintOnCanvas(this, *FCanvas, ADevice, [this] { Paint(); })) return;  // freed meanwhile
#pragma once

#include "base/ComponentWatch.h"
#include "ui/Controls.h"

namespace vcl {

/// Runs APaint with ACanvas (AControl's) drawing on ADevice; answers whether AControl is still there.
template <class TPaint>
[[nodiscard]] bool PaintOnCanvas(TControl* AControl, TCanvas& ACanvas, IPaintDevice& ADevice, TPaint&& APaint) {
  ACanvas.Font()->Assign(*AControl->Font());
  ACanvas.Brush()->SetColor(AControl->Color());
  ACanvas.SetDevice(&ADevice);
  const TComponentWatch<TControl> self(AControl);
  struct TDone {
    const TComponentWatch<TControl>& Self;
    TCanvas& Canvas;
    ~TDone() {
      if (Self) Canvas.SetDevice(nullptr);
    }
  } done{self, ACanvas};
  APaint();
  return static_cast<bool>(self);
}

}  // namespace vcl
