// The look of radio buttons under a custom style, those of radio groups too: the parent's colour
// behind, the style's radio glyph (14 x 14 pixels, centred vertically at the left edge, at the right
// edge for a button read from right to left or with its caption left of the circle) in the button's
// state, and the caption 3 pixels after it (before it, right-aligned, from right to left; 3 pixels
// from the left edge with the caption left of the circle) in the named colour "acl_StyleFontColor"
// ("acl_GlyphFaceEnabled" while disabled), drawn condensed while the button is focused, checked or
// under the mouse, with an inverting focus rectangle around it while focused.
//
//   vcl::TStyleManager::RegisterStyleHook(vcl::TRadioButton::StaticClass(),
//                                         &vcl::MakeStyleHook<qcl::TQCLCustRadioButtonStyleHook>);
//
// The style manager attaches the hook while a custom style is in force; under the system style the
// button paints itself. Input stays the button's own. Main thread only.
#pragma once

#include "components/QCLStyleHooks.h"
#include "ui/Styles.h"

namespace qcl {

class TQCLCustRadioButtonStyleHook : public TQCLPaintingStyleHook {
  VCL_CLASS(TQCLCustRadioButtonStyleHook, TQCLPaintingStyleHook)
 public:
  /// The glyph is 14 x 14 pixels; the caption starts this far after it.
  static constexpr vcl::Integer kGlyphSize = 14;
  static constexpr vcl::Integer kTextSpacing = 3;

  using TQCLPaintingStyleHook::TQCLPaintingStyleHook;

  /// The glyph's state: checked or not; disabled, pressed (the left button down with the mouse
  /// over it), hot (the mouse over it) or normal, in that order.
  static vcl::TThemedButton GlyphState(bool AChecked, bool AEnabled, bool AMouseIn, bool AMouseDown) noexcept;
  /// Where the caption goes in a button of AWidth x AHeight pixels when it measures ATextWidth x
  /// ATextHeight: kGlyphSize + kTextSpacing from the left, centred vertically and one pixel higher,
  /// cut at the button's right edge. Reading from right to left (ARightToLeft): ending
  /// kGlyphSize + kTextSpacing before the right edge, centred vertically, cut at the left edge.
  /// With the caption left of the glyph (ALeftText) and reading from left to right: kTextSpacing
  /// from the left, centred vertically, cut kGlyphSize + kTextSpacing before the right edge.
  static vcl::TRect TextRect(vcl::Integer AWidth, vcl::Integer AHeight, vcl::Integer ATextWidth,
                             vcl::Integer ATextHeight, bool ARightToLeft = false, bool ALeftText = false) noexcept;
  /// Where the glyph goes: kGlyphSize - 1 wide and kGlyphSize high, centred vertically, at the
  /// left edge, or at the right edge (reading from right to left, or the caption left of the glyph)
  /// one pixel before it.
  static vcl::TRect GlyphRect(vcl::Integer AWidth, vcl::Integer AHeight, bool ARightToLeft) noexcept;
  /// The background, the glyph, the caption and, when focused, the focus frame.
  void Paint(vcl::TCanvas& ACanvas) override;
};

}  // namespace qcl
