// Panels of the visual layer: a container that paints its face in its colour, an outer and an inner
// bevel (raised or lowered, one pixel each) and an optional caption, and holds child controls.
//
//   auto* bottom = new vcl::TPanel(form);
//   bottom->SetParent(form);
//   bottom->SetAlign(vcl::alBottom);
//   bottom->SetBevelOuter(vcl::bvNone);
#pragma once

#include "ui/Controls.h"
#include "ui/StdLabels.h"

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
  VCL_CLASS(TCustomPanel, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomPanel, TCustomControl, {CM_TEXTCHANGED, &TCustomPanel::CMTextChanged})
 public:
  /// 185 x 41 pixels, the button face's colour, a raised outer bevel, centred caption; accepts
  /// child controls.
  explicit TCustomPanel(TComponent* AOwner = nullptr);

  TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
  void SetBevelOuter(TBevelCut AValue);
  TBevelCut BevelInner() const noexcept { return FBevelInner; }
  void SetBevelInner(TBevelCut AValue);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  /// The pixels the bevels take on each side.
  Integer BevelSize() const noexcept;

 protected:
  void Paint() override;
  /// The colour Paint fills the panel with: Color here.
  virtual TColor PaintColor() { return Color(); }
  /// Children are laid out inside the bevels.
  void AlignControls(TControl* AControl, TRect& ARect) override;

 private:
  void CMTextChanged(TMessage& M);
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
  VCL_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* AOwner = nullptr) : TCustomPanel(AOwner) {}
};

}  // namespace vcl
