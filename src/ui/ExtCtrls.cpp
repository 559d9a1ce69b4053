// Panels of the visual layer.
#include "ui/ExtCtrls.h"

#include "ui/StdButtons.h"

namespace vcl {

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
  SetParentColor(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelOuter(TBevelCut AValue) {
  FBevelOuter = AValue;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut AValue) {
  FBevelInner = AValue;
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment AValue) {
  FAlignment = AValue;
  Invalidate();
}

Integer TCustomPanel::BevelSize() const noexcept {
  return (FBevelOuter != bvNone ? 1 : 0) + (FBevelInner != bvNone ? 1 : 0);
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& ARect) {
  const Integer bevel = BevelSize();
  ARect.Inflate(-bevel, -bevel);
  TCustomControl::AlignControls(AControl, ARect);
}

void TCustomPanel::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(PaintColor());
  Canvas()->FillRect(r);
  const auto bevel = [&](TBevelCut ACut) {
    if (ACut == bvNone) return;
    if (ACut != bvSpace) {
      const TColor light = ACut == bvRaised ? clBtnHighlight : clBtnShadow;
      const TColor dark = ACut == bvRaised ? clBtnShadow : clBtnHighlight;
      Canvas()->Pen()->SetColor(light);
      Canvas()->MoveTo(r.Left, r.Bottom - 1);
      Canvas()->LineTo(r.Left, r.Top);
      Canvas()->LineTo(r.Right - 1, r.Top);
      Canvas()->Pen()->SetColor(dark);
      Canvas()->LineTo(r.Right - 1, r.Bottom - 1);
      Canvas()->LineTo(r.Left - 1, r.Bottom - 1);
    }
    r.Inflate(-1, -1);
  };
  bevel(FBevelOuter);
  bevel(FBevelInner);
  if (!Caption().empty()) {
    Canvas()->Font()->Assign(*Font());
    Canvas()->Brush()->SetStyle(bsClear);
    const TTextFormat align = FAlignment == taCenter ? tfCenter : FAlignment == taRightJustify ? tfRight : tfLeft;
    Canvas()->TextRect(r, StripAccelChars(Caption()), align | tfSingleLine | tfVerticalCenter);
    Canvas()->Brush()->SetStyle(bsSolid);
  }
}

void TCustomPanel::CMTextChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  Invalidate();
}

}  // namespace vcl
