// The progress bar of the visual layer: a sunken frame filled from the left in the highlight
// colour as far as Position stands between Min and Max.
//
//   auto* bar = new vcl::TProgressBar(form);
//   bar->SetParent(form);
//   bar->SetMax(250);
//   bar->SetPosition(100);   // two fifths filled
#pragma once

#include "ui/Controls.h"

namespace vcl {

class TProgressBar : public TCustomControl {
  VCL_CLASS(TProgressBar, TCustomControl)
 public:
  /// 150 x 16 pixels, Min 0, Max 100, Position 0, Step 10.
  explicit TProgressBar(TComponent* AOwner = nullptr);

  Integer Min() const noexcept { return FMin; }
  /// A Min above Max raises Max with it; Position stays inside.
  void SetMin(Integer AValue);
  Integer Max() const noexcept { return FMax; }
  /// A Max below Min lowers Min with it; Position stays inside.
  void SetMax(Integer AValue);
  Integer Position() const noexcept { return FPosition; }
  /// Kept inside Min .. Max; repaints when it changes.
  void SetPosition(Integer AValue);
  Integer Step() const noexcept { return FStep; }
  void SetStep(Integer AValue) noexcept { FStep = AValue; }
  /// Advances Position by Step (kept inside Min .. Max).
  void StepIt() { SetPosition(FPosition + FStep); }
  /// The width of the filled part inside the frame, in pixels.
  Integer FilledWidth();

 protected:
  void Paint() override;

 private:
  Integer FMin = 0;
  Integer FMax = 100;
  Integer FPosition = 0;
  Integer FStep = 10;
};

}  // namespace vcl
