// The look that check boxes and radio buttons share under a custom style: the background, the
// style's glyph (14 x 14 pixels) at one edge, and the caption beside it in the named colour
// "acl_StyleFontColor" ("acl_GlyphFaceEnabled" while disabled), drawn condensed when the control
// asks for it and framed by an inverting focus rectangle while focused. Each control's hook says
// where its glyph stands and which of these it wants (TGlyphButtonLook); the painting is this one.
//
//   class TMyHook : public qcl::TQCLGlyphButtonStyleHook {
//     TGlyphButtonLook Look(vcl::Integer AWidth, vcl::Integer AHeight) const override;
//   };
//
// Main thread only.
#pragma once

#include "components/QCLStyleHooks.h"
#include "ui/Styles.h"

namespace qcl {

/// What a glyph button's hook paints, as its control stands now.
struct TGlyphButtonLook {
  vcl::TColor Background = vcl::clBtnFace;
  vcl::TThemedButton Glyph = vcl::tbCheckBoxUncheckedNormal;
  vcl::TRect GlyphRect;
  /// The caption right-aligned before a glyph at the right edge.
  bool RightToLeft = false;
  /// The caption left of a glyph at the right edge, from the left edge.
  bool LeftText = false;
  /// The caption one pixel higher than centred in every layout (else only beside a glyph at the
  /// left edge).
  bool RaisedAlways = false;
  /// The caption drawn condensed (bolder) instead of plainly.
  bool Condensed = false;
  /// The caption broken at blanks into lines; the hot key is marked in its line.
  bool WordWrap = false;
  /// The caption in the control's font colour, plain, instead of the named colours.
  bool OwnFontColor = false;
  /// A focused control with an empty caption shows no focus rectangle.
  bool FocusNeedsText = false;
};

class TQCLGlyphButtonStyleHook : public TQCLPaintingStyleHook {
  VCL_CLASS(TQCLGlyphButtonStyleHook, TQCLPaintingStyleHook)
 public:
  /// The glyph is 14 x 14 pixels; the caption starts this far after it.
  static constexpr vcl::Integer kGlyphSize = 14;
  static constexpr vcl::Integer kTextSpacing = 3;

  using TQCLPaintingStyleHook::TQCLPaintingStyleHook;

  /// The glyph's state from AFirst (the normal look of its kind and check state): disabled,
  /// pressed (the left button down with the mouse over it), hot (the mouse over it) or normal, in
  /// that order.
  static vcl::TThemedButton GlyphState(vcl::TThemedButton AFirst, bool AEnabled, bool AMouseIn,
                                       bool AMouseDown) noexcept;
  /// Where the caption goes in a control of AWidth x AHeight pixels when it measures ATextWidth x
  /// ATextHeight: kGlyphSize + kTextSpacing from the left, centred vertically and one pixel higher,
  /// cut at the right edge. Reading from right to left (ARightToLeft): ending kGlyphSize +
  /// kTextSpacing before the right edge, centred vertically, cut at the left edge. With the caption
  /// left of the glyph (ALeftText) and reading from left to right: kTextSpacing from the left,
  /// centred vertically, cut kGlyphSize + kTextSpacing before the right edge. ARaisedAlways lifts
  /// the caption by one pixel in those two layouts too.
  static vcl::TRect TextRect(vcl::Integer AWidth, vcl::Integer AHeight, vcl::Integer ATextWidth,
                             vcl::Integer ATextHeight, bool ARightToLeft = false, bool ALeftText = false,
                             bool ARaisedAlways = false) noexcept;
  /// The background, the glyph, the caption and, when focused, the focus frame.
  void Paint(vcl::TCanvas& ACanvas) override;

 protected:
  /// How the control looks now, in a client area of AWidth x AHeight pixels.
  virtual TGlyphButtonLook Look(vcl::Integer AWidth, vcl::Integer AHeight) const = 0;
};

}  // namespace qcl
