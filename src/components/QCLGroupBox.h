// The component library's group box. Under a custom visual style it paints its frame from the
// style and its caption in the named colours ("acl_StyleFontColor", "acl_GlyphFaceEnabled" when
// disabled), 10 pixels from the left edge (from the right edge when reading right to left); under
// the system style it is the visual layer's group box.
//
//   auto* box = new qcl::TQCLGroupBox(form);
//   box->SetParent(form);
//   box->SetCaption(u"Adresa");
//
// Main thread only.
#pragma once

#include "ui/StdCtrls.h"

namespace qcl {

/// The colour AControl's parent paints behind its children: a container that reports its own
/// background (a panel by its colour scheme, a page control, a tab sheet) gives that; a group that
/// paints its parent's background under a custom style (ParentColor set) passes the question on to
/// its own parent; any other parent gives its Color. ANoParent when AControl has no parent.
vcl::TColor ParentPaintColor(const vcl::TControl& AControl, vcl::TColor ANoParent);

/// The colour AControl paints its background in: what its parent paints behind it
/// (ParentPaintColor) while ParentColor is set, else its own Color.
vcl::TColor ShownBackgroundColor(const vcl::TControl& AControl);

/// Paints the background and frame of a group (group box or radio group) under a custom style on
/// ACanvas: AControl's background (ShownBackgroundColor) over its client area, then AFrame's outline in the style's border
/// colour (its disabled-button colour while AControl is disabled), open at the top from 5 pixels
/// before ACaption (not before the left edge) to 5 pixels after it (not past AFrame's right edge
/// less 5) when AGap is set.
void PaintStyledGroupFrame(vcl::TCanvas& ACanvas, vcl::TControl& AControl, const vcl::TRect& AFrame,
                           const vcl::TRect& ACaption, bool AGap);

class TQCLCustGroupBox : public vcl::TCustomGroupBox {
  VCL_CLASS(TQCLCustGroupBox, vcl::TCustomGroupBox)
 public:
  using vcl::TCustomGroupBox::TCustomGroupBox;
  /// Under a custom style: (10, 0, width of the caption + 10, text height) (an empty caption is
  /// measured on "Wy" with no width); mirrored for right-to-left reading. Otherwise the visual
  /// layer's place.
  vcl::TRect CaptionRect() override;
  /// Right-to-left reading (mirrors the caption under a custom style).
  bool RightToLeft() const noexcept { return FRightToLeft; }
  void SetRightToLeft(bool AValue);

 protected:
  /// Under a custom style: the frame from the middle of the caption's line (from half the caption
  /// rectangle lower for an empty caption) with a gap 5 pixels wider than the caption on each
  /// side, and the caption centred in its rectangle. Otherwise the visual layer's painting.
  void Paint() override;

 private:
  bool FRightToLeft = false;
};

class TQCLGroupBox : public TQCLCustGroupBox {
  VCL_CLASS(TQCLGroupBox, TQCLCustGroupBox)
 public:
  using TQCLCustGroupBox::TQCLCustGroupBox;
};

}  // namespace qcl
