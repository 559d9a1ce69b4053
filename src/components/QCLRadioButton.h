// The look of radio buttons under a custom style, those of radio groups too: the parent's colour
// behind, the style's radio glyph (14 x 14 pixels, centred vertically at the left edge, at the right
// edge for a button read from right to left or with its caption left of the circle) in the button's
// state, and the caption 3 pixels after it (before it, right-aligned, from right to left; 3 pixels
// from the left edge with the caption left of the circle) in the named colour "acl_StyleFontColor"
// ("acl_GlyphFaceEnabled" while disabled), drawn condensed while the button is focused, checked or
// under the mouse, with an inverting focus rectangle around it while focused (the painting the
// check box's hook shares, components/QCLGlyphButtonStyleHook.h).
//
//   vcl::TStyleManager::RegisterStyleHook(vcl::TRadioButton::StaticClass(),
//                                         &vcl::MakeStyleHook<qcl::TQCLCustRadioButtonStyleHook>);
//
// The style manager attaches the hook while a custom style is in force; under the system style the
// button paints itself. Input stays the button's own. Main thread only.
#pragma once

#include "components/QCLGlyphButtonStyleHook.h"

namespace qcl {

class TQCLCustRadioButtonStyleHook : public TQCLGlyphButtonStyleHook {
  VCL_CLASS(TQCLCustRadioButtonStyleHook, TQCLGlyphButtonStyleHook)
 public:
  using TQCLGlyphButtonStyleHook::TQCLGlyphButtonStyleHook;
  using TQCLGlyphButtonStyleHook::GlyphState;

  /// The glyph's state: checked or not; disabled, pressed, hot or normal (GlyphState above).
  static vcl::TThemedButton GlyphState(bool AChecked, bool AEnabled, bool AMouseIn, bool AMouseDown) noexcept;
  /// Where the glyph goes: kGlyphSize - 1 wide and kGlyphSize high, centred vertically, at the
  /// left edge, or at the right edge (reading from right to left, or the caption left of the glyph)
  /// one pixel before it.
  static vcl::TRect GlyphRect(vcl::Integer AWidth, vcl::Integer AHeight, bool ARightToLeft) noexcept;

 protected:
  /// The button's colour behind; the caption condensed while focused, checked or under the mouse.
  TGlyphButtonLook Look(vcl::Integer AWidth, vcl::Integer AHeight) const override;
};

}  // namespace qcl
