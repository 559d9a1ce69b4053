// The radio button's style hook.
#include "components/QCLRadioButton.h"

#include <algorithm>

#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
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
                                             Integer ATextHeight) noexcept {
  const Integer left = kGlyphSize + kTextSpacing;
  const Integer top = (AHeight - ATextHeight) / 2 - 1;
  return TRect{left, top, std::min(left + ATextWidth, AWidth), top + ATextHeight};
}

void TQCLCustRadioButtonStyleHook::Paint(vcl::TCanvas& ACanvas) {
  vcl::TWinControl* control = Control();
  const auto* button = dynamic_cast<const vcl::TRadioButton*>(control);
  const Integer w = control->ClientWidth(), h = control->ClientHeight();
  const bool checked = button && button->Checked(), enabled = control->Enabled(), focused = control->Focused();
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(control->Color());
  ACanvas.FillRect({0, 0, w, h});
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const vcl::TThemedElementDetails glyph =
      style->GetElementDetails(GlyphState(checked, enabled, MouseInControl(), MouseDown()));
  const Integer glyphTop = (h - kGlyphSize) / 2;
  style->DrawElement(&ACanvas, glyph, {0, glyphTop, kGlyphSize - 1, glyphTop + kGlyphSize});
  // The caption, measured in the room the glyph leaves.
  ACanvas.Font()->Assign(*control->Font());
  Integer accel = -1;
  const vcl::String caption = vcl::StripAmpersands(control->Caption(), accel);
  TRect measured{0, 0, std::max<Integer>(w - kGlyphSize - 10, 0), h};
  style->DrawText(&ACanvas, glyph, caption, measured, vcl::tfCalcRect | vcl::tfLeft | vcl::tfSingleLine, {});
  const TRect text = TextRect(w, h, measured.Width(), measured.Height());
  ACanvas.Font()->SetColor(QCLNamedColors::Get(enabled ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled"));
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  if (focused || checked || MouseInControl()) {
    CFxCanvas::TextRectCondens(&ACanvas, text, caption, vcl::tfLeft | vcl::tfSingleLine);
  } else {
    TRect r = text;
    vcl::TStyleTextOptions options;
    options.TextColor = ACanvas.Font()->Color();
    style->DrawText(&ACanvas, glyph, caption, r, vcl::tfLeft | vcl::tfSingleLine | vcl::tfVerticalCenter, options);
  }
  DrawHotKeyUnderline(ACanvas, caption, accel, text.Left, text.Bottom - 2, text.Right);
  if (focused) {
    // The focus frame: 2 pixels around the text sideways, 1 above and below, inside the button.
    const TRect frame{text.Left - 2, std::max<Integer>(text.Top - 1, 0), text.Right + 2, std::min(text.Bottom + 1, h)};
    ACanvas.Pen()->SetColor(ACanvas.Font()->Color());
    ACanvas.Pen()->SetStyle(vcl::psDot);
    ACanvas.Rectangle(frame);
    ACanvas.Pen()->SetStyle(vcl::psSolid);
  }
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
}

}  // namespace qcl
