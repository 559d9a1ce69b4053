// The component library's bevel: every shape in one colour chosen for the current look, so that
// bevels stay visible under the platform's visual styles. TQvBevel is the class the forms use.
//
//   auto* line = new qcl::TQvBevel(form);
//   line->SetParent(form);
//   line->SetShape(vcl::bsTopLine);
//   line->SetVisualStyle(qcl::bvsVisibleInAllStyles);   // "acl_BevelPosColor..." in every style
//
// Main thread only.
#pragma once

#include "ui/ExtCtrls.h"

namespace qcl {

enum TQvBevelVisualStyle { bvsDefault, bvsVisibleInAllStyles };

class TQCLBevel : public vcl::TBevel {
  VCL_CLASS(TQCLBevel, vcl::TBevel)
 public:
  using vcl::TBevel::TBevel;
  TQvBevelVisualStyle VisualStyle() const noexcept { return FVisualStyle; }
  /// Only stores the value: it shows at the next repaint.
  void SetVisualStyle(TQvBevelVisualStyle AValue) noexcept { FVisualStyle = AValue; }
  /// Whether the bevel is being designed (a spacer then shows as a dotted rectangle).
  bool Designing() const noexcept { return FDesigning; }
  void SetDesigning(bool AValue) noexcept { FDesigning = AValue; }
  /// The colour every shape is drawn in: with bvsVisibleInAllStyles the named colour
  /// "acl_BevelPosColorRaised" or "acl_BevelPosColorLowered"; by default under the system style
  /// clBtnShadow (raised) or clBtnHighlight (lowered); under a custom style the style's colour of
  /// clBtnShadow (raised) or its normal button colour (lowered).
  vcl::TColor LineColor();

 protected:
  /// One-pixel shapes in LineColor: a box's outline; a frame's two outlines (1, 1, W - 1, H - 1)
  /// and (0, 0, W - 2, H - 2); two lines for the line shapes; nothing for a spacer at run time.
  void Paint() override;

 private:
  TQvBevelVisualStyle FVisualStyle = bvsDefault;
  bool FDesigning = false;
};

class TQvBevel : public TQCLBevel {
  VCL_CLASS(TQvBevel, TQCLBevel)
 public:
  using TQCLBevel::TQCLBevel;
};

}  // namespace qcl
