#include "ui/ComCtrls.h"

#include <algorithm>

#include "ui/StdButtons.h"

namespace vcl {

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 150, 16);
  SetParentColor(false);
  SetColor(clBtnFace);
}

void TProgressBar::SetMin(Integer AValue) {
  FMin = AValue;
  if (FMax < FMin) FMax = FMin;
  SetPosition(FPosition);
  Invalidate();
}

void TProgressBar::SetMax(Integer AValue) {
  FMax = AValue;
  if (FMin > FMax) FMin = FMax;
  SetPosition(FPosition);
  Invalidate();
}

void TProgressBar::SetPosition(Integer AValue) {
  AValue = std::clamp(AValue, FMin, FMax);
  if (AValue == FPosition) return;
  FPosition = AValue;
  Invalidate();
}

Integer TProgressBar::FilledWidth() {
  const Integer inner = std::max<Integer>(0, Width() - 4);
  if (FMax <= FMin) return 0;
  return static_cast<Integer>(static_cast<Int64>(inner) * (FPosition - FMin) / (FMax - FMin));
}

void TProgressBar::Paint() {
  const TRect client = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(client);
  DrawButtonFrame(*Canvas(), client, true);
  const Integer filled = FilledWidth();
  if (filled > 0) {
    Canvas()->Brush()->SetColor(clHighlight);
    Canvas()->FillRect({2, 2, 2 + filled, client.Bottom - 2});
  }
}

}  // namespace vcl
