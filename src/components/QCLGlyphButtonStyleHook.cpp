// The painting check boxes and radio buttons share under a custom style.
#include "components/QCLGlyphButtonStyleHook.h"

#include <algorithm>

#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "ui/Menus.h"
#include "ui/StdLabels.h"
#include "ui/Themes.h"

namespace qcl {

using vcl::Integer;
using vcl::TRect;

// Relies on the four looks of a kind standing next to each other in vcl::TThemedButton, in the
// order normal, hot, pressed, disabled: a pressed button gives AFirst + 2. Disabled wins over the
// mouse flags, and a button held down with the mouse moved off it falls back to normal.
vcl::TThemedButton TQCLGlyphButtonStyleHook::GlyphState(vcl::TThemedButton AFirst, bool AEnabled, bool AMouseIn,
                                                        bool AMouseDown) noexcept {
  const Integer look = !AEnabled ? 3 : AMouseDown && AMouseIn ? 2 : AMouseIn ? 1 : 0;
  return static_cast<vcl::TThemedButton>(AFirst + look);
}

// In a 100 x 20 control a 40 x 13 caption has centred = 3 and gets (17, 2, 57, 15) by default,
// (43, 3, 83, 16) from right to left and (3, 3, 43, 16) with ALeftText. ARightToLeft wins when
// both flags are set.
TRect TQCLGlyphButtonStyleHook::TextRect(Integer AWidth, Integer AHeight, Integer ATextWidth, Integer ATextHeight,
                                         bool ARightToLeft, bool ALeftText, bool ARaisedAlways) noexcept {
  const Integer centred = (AHeight - ATextHeight) / 2;
  if (ALeftText && !ARightToLeft) {
    const Integer top = centred - (ARaisedAlways ? 1 : 0);
    return TRect{kTextSpacing, top, std::min(kTextSpacing + ATextWidth, AWidth - kGlyphSize - kTextSpacing),
                 top + ATextHeight};
  }
  if (ARightToLeft) {
    const Integer right = AWidth - kGlyphSize - kTextSpacing;
    const Integer top = centred - (ARaisedAlways ? 1 : 0);
    return TRect{std::max<Integer>(right - ATextWidth, 0), top, right, top + ATextHeight};
  }
  const Integer left = kGlyphSize + kTextSpacing;
  const Integer top = centred - 1;
  return TRect{left, top, std::min(left + ATextWidth, AWidth), top + ATextHeight};
}

void TQCLGlyphButtonStyleHook::Paint(vcl::TCanvas& ACanvas) {
  vcl::TWinControl* control = Control();
  const Integer w = control->ClientWidth(), h = control->ClientHeight();
  const TGlyphButtonLook look = Look(w, h);
  const bool enabled = control->Enabled(), focused = control->Focused();
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(look.Background);
  ACanvas.FillRect({0, 0, w, h});
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const vcl::TThemedElementDetails glyph = style->GetElementDetails(look.Glyph);
  style->DrawElement(&ACanvas, glyph, look.GlyphRect);
  // The caption, measured in the room the glyph leaves.
  ACanvas.Font()->Assign(*control->Font());
  Integer accel = -1;
  const vcl::String caption = vcl::StripAmpersands(control->Caption(), accel);
  const vcl::TTextFormat lines = look.WordWrap ? vcl::tfWordBreak : vcl::tfSingleLine;
  // Keeps 24 pixels off the width, 7 more than the glyph and spacing take in TextRect, so wrapped
  // lines break a little before the edge. The width stops at 0 in a very narrow control.
  TRect measured{0, 0, std::max<Integer>(w - kGlyphSize - 10, 0), h};
  // With tfCalcRect nothing is drawn; measured shrinks or grows to the caption's extent, which
  // TextRect then places.
  style->DrawText(&ACanvas, glyph, caption, measured, vcl::tfCalcRect | vcl::tfLeft | lines, {});
  const TRect text =
      TextRect(w, h, measured.Width(), measured.Height(), look.RightToLeft, look.LeftText, look.RaisedAlways);
  const vcl::TTextFormat align = look.RightToLeft ? vcl::tfRight : vcl::tfLeft;
  if (!look.OwnFontColor)
    ACanvas.Font()->SetColor(QCLNamedColors::Get(enabled ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled"));
  // A clear brush keeps the background painted above visible behind the letters.
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  // TextRectCondens mixes its copy's colour from the pixel at the text's top-left, so the
  // background must be painted by now.
  if (look.Condensed && !look.OwnFontColor) {
    CFxCanvas::TextRectCondens(&ACanvas, text, caption, align | lines);
  } else {
    // DrawText gets a copy, because text is still needed for the underline and the focus frame.
    TRect r = text;
    vcl::TStyleTextOptions options;
    options.TextColor = ACanvas.Font()->Color();
    style->DrawText(&ACanvas, glyph, caption, r, align | lines | vcl::tfVerticalCenter, options);
  }
  // From right to left the underline starts at text.Right less the full measured width, not at
  // text.Left: a 40 pixel caption ending at 33 is cut at 0, but its first letter stands at -7.
  if (look.WordWrap)
    vcl::DrawWrappedHotKeyUnderline(ACanvas, text, caption, align, true, accel);
  else
    vcl::DrawHotKeyUnderline(ACanvas, caption, accel, look.RightToLeft ? text.Right - measured.Width() : text.Left,
                        text.Bottom - 2, text.Right);
  if (focused && !(look.FocusNeedsText && caption.empty())) {
    // The focus rectangle (inverting): 2 pixels around the text sideways, 1 above and below,
    // inside the control.
    ACanvas.DrawFocusRect(
        {text.Left - 2, std::max<Integer>(text.Top - 1, 0), text.Right + 2, std::min(text.Bottom + 1, h)});
  }
  // Undoes the clear brush set for the caption.
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
}

}  // namespace qcl
