// The radio button's style hook.
#include "components/QCLRadioButton.h"

#include "components/QCLGroupBox.h"
#include "ui/StdButtons.h"

namespace qcl {

using vcl::Integer;
using vcl::TRect;

vcl::TThemedButton TQCLCustRadioButtonStyleHook::GlyphState(bool AChecked, bool AEnabled, bool AMouseIn,
                                                            bool AMouseDown) noexcept {
  // Both constants select the inherited overload that takes a base glyph, which the using
  // declaration in the class keeps visible beside this one. Checked or not is settled here;
  // disabled, pressed and hot are left to that overload.
  return GlyphState(AChecked ? vcl::tbRadioButtonCheckedNormal : vcl::tbRadioButtonUncheckedNormal, AEnabled, AMouseIn,
                    AMouseDown);
}

// A 100 x 17 button gives top (17 - 14) / 2 = 1; read from right to left, left is 100 - 14 = 86
// and the rectangle is (86, 1, 99, 15). A button lower than the glyph gets a negative top, so the
// glyph stays centred.
TRect TQCLCustRadioButtonStyleHook::GlyphRect(Integer AWidth, Integer AHeight, bool ARightToLeft) noexcept {
  const Integer top = (AHeight - kGlyphSize) / 2;
  const Integer left = ARightToLeft ? AWidth - kGlyphSize : 0;
  return TRect{left, top, left + kGlyphSize - 1, top + kGlyphSize};
}

TGlyphButtonLook TQCLCustRadioButtonStyleHook::Look(Integer AWidth, Integer AHeight) const {
  vcl::TWinControl* control = Control();
  // The cast gives null for a control of another class, which is then drawn unchecked with its
  // glyph at the left.
  const auto* button = dynamic_cast<const vcl::TRadioButton*>(control);
  const bool checked = button && button->Checked();
  TGlyphButtonLook look;
  look.Background = ShownBackgroundColor(*control);
  look.Glyph = GlyphState(checked, control->Enabled(), MouseInControl(), MouseDown());
  look.RightToLeft = button && button->RightToLeft();
  look.LeftText = button && button->Alignment() == vcl::taLeftJustify;
  look.GlyphRect = GlyphRect(AWidth, AHeight, look.RightToLeft || look.LeftText);
  look.Condensed = control->Focused() || checked || MouseInControl();
  return look;
}

}  // namespace qcl
