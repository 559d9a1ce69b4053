// The radio button's style hook.
#include "components/QCLRadioButton.h"

#include <algorithm>

#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"
#include "ui/Themes.h"

namespace qcl {

using vcl::Integer;
using vcl::TRect;

vcl::TThemedButton TQCLCustRadioButtonStyleHook::GlyphState(bool AChecked, bool AEnabled, bool AMouseIn,
                                                            bool AMouseDown) noexcept {
  const Integer look = !AEnabled ? 3 : AMouseDown && AMouseIn ? 2 : AMouseIn ? 1 : 0;
  const vcl::TThemedButton first = AChecked ? vcl::tbRadioButtonCheckedNormal : vcl::tbRadioButtonUncheckedNormal;
  return static_cast<vcl::TThemedButton>(first + look);
}

TRect TQCLCustRadioButtonStyleHook::TextRect(Integer AWidth, Integer AHeight, Integer ATextWidth,
                                             Integer ATextHeight, bool ARightToLeft, bool ALeftText) noexcept {
  if (ALeftText && !ARightToLeft) {
    const Integer top = (AHeight - ATextHeight) / 2;
    return TRect{kTextSpacing, top, std::min(kTextSpacing + ATextWidth, AWidth - kGlyphSize - kTextSpacing),
                 top + ATextHeight};
  }
  if (ARightToLeft) {
    const Integer right = AWidth - kGlyphSize - kTextSpacing;
    const Integer top = (AHeight - ATextHeight) / 2;
    return TRect{std::max<Integer>(right - ATextWidth, 0), top, right, top + ATextHeight};
  }
  const Integer left = kGlyphSize + kTextSpacing;
  const Integer top = (AHeight - ATextHeight) / 2 - 1;
  return TRect{left, top, std::min(left + ATextWidth, AWidth), top + ATextHeight};
}

TRect TQCLCustRadioButtonStyleHook::GlyphRect(Integer AWidth, Integer AHeight, bool ARightToLeft) noexcept {
  const Integer top = (AHeight - kGlyphSize) / 2;
  const Integer left = ARightToLeft ? AWidth - kGlyphSize : 0;
  return TRect{left, top, left + kGlyphSize - 1, top + kGlyphSize};
}

void TQCLCustRadioButtonStyleHook::Paint(vcl::TCanvas& ACanvas) {
  vcl::TWinControl* control = Control();
  const auto* button = dynamic_cast<const vcl::TRadioButton*>(control);
  const Integer w = control->ClientWidth(), h = control->ClientHeight();
  const bool checked = button && button->Checked(), enabled = control->Enabled(), focused = control->Focused();
  const bool rtl = button && button->RightToLeft();
  const bool leftText = button && button->Alignment() == vcl::taLeftJustify;
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(control->Color());
  ACanvas.FillRect({0, 0, w, h});
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const vcl::TThemedElementDetails glyph =
      style->GetElementDetails(GlyphState(checked, enabled, MouseInControl(), MouseDown()));
  style->DrawElement(&ACanvas, glyph, GlyphRect(w, h, rtl || leftText));
  // The caption, measured in the room the glyph leaves.
  ACanvas.Font()->Assign(*control->Font());
  Integer accel = -1;
  const vcl::String caption = vcl::StripAmpersands(control->Caption(), accel);
  TRect measured{0, 0, std::max<Integer>(w - kGlyphSize - 10, 0), h};
  style->DrawText(&ACanvas, glyph, caption, measured, vcl::tfCalcRect | vcl::tfLeft | vcl::tfSingleLine, {});
  const TRect text = TextRect(w, h, measured.Width(), measured.Height(), rtl, leftText);
  const vcl::TTextFormat align = rtl ? vcl::tfRight : vcl::tfLeft;
  ACanvas.Font()->SetColor(QCLNamedColors::Get(enabled ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled"));
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  if (focused || checked || MouseInControl()) {
    CFxCanvas::TextRectCondens(&ACanvas, text, caption, align | vcl::tfSingleLine);
  } else {
    TRect r = text;
    vcl::TStyleTextOptions options;
    options.TextColor = ACanvas.Font()->Color();
    style->DrawText(&ACanvas, glyph, caption, r, align | vcl::tfSingleLine | vcl::tfVerticalCenter, options);
  }
  vcl::DrawHotKeyUnderline(ACanvas, caption, accel, rtl ? text.Right - measured.Width() : text.Left, text.Bottom - 2,
                      text.Right);
  if (focused) {
    // The focus rectangle (inverting): 2 pixels around the text sideways, 1 above and below,
    // inside the button.
    ACanvas.DrawFocusRect(
        {text.Left - 2, std::max<Integer>(text.Top - 1, 0), text.Right + 2, std::min(text.Bottom + 1, h)});
  }
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
}

}  // namespace qcl
