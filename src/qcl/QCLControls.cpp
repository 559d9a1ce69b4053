// The component library's basic controls.
#include "qcl/QCLControls.h"

#include <algorithm>
#include <vector>

namespace qcl {

using vcl::Integer;

// Sizes a button from its caption, and measures and lays out the row of buttons on a dialog's
// button bar. The row's width and its layout use one helper to pick the buttons and the same gap
// and margin, so the two agree. Turning the bar mode on asks for a realign, which leads to the
// layout step.
Integer TQCLCustButton::OptimalWidth() {
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*Font());
  // The accelerator mark is not drawn, so it is left out of the measure. A 40-pixel text gives 64
  // and is raised to 75; a 60-pixel one gives 84.
  return std::max<Integer>(75, canvas.TextWidth(vcl::StripAccelChars(Caption())) + 24);
}

void TQCLCustPanel::SetPanelColorScheme(TQCLPanelColorScheme AValue) {
  FColorScheme = AValue;
  SetColor(AValue == pcWizardWhite ? vcl::clWhite : vcl::clBtnFace);
}

void TQCLCustPanel::SetBottomInModalDialog(bool AValue) {
  FBottomInModalDialog = AValue;
  if (AValue) {
    SetBevelOuter(vcl::bvNone);
    SetBevelInner(vcl::bvNone);
  }
  Realign();
}

namespace {

// Takes visible, unaligned direct children only; aligned buttons are placed by the inherited
// layout.
std::vector<vcl::TButton*> RowButtons(vcl::TWinControl& APanel) {
  std::vector<vcl::TButton*> buttons;
  for (Integer i = 0; i < APanel.ControlCount(); ++i)
    if (auto* b = dynamic_cast<vcl::TButton*>(APanel.Controls(i)); b && b->Visible() && b->Align() == vcl::alNone)
      buttons.push_back(b);
  return buttons;
}

}  // namespace

Integer TQCLCustPanel::OptimalWidth() {
  Integer width = 0;
  const std::vector<vcl::TButton*> buttons = RowButtons(*this);
  for (vcl::TButton* b : buttons) width += b->Width() + kGap;
  // The loop counted a gap after the last button too. Two 75-pixel buttons give 162 + 16 - 6 =
  // 172, which is 8 + 75 + 6 + 75 + 8.
  if (!buttons.empty()) width += 2 * kMargin - kGap;
  for (Integer i = 0; i < ControlCount(); ++i) {
    vcl::TControl* c = Controls(i);
    if (c->Visible() && (c->Align() == vcl::alLeft || c->Align() == vcl::alRight)) width += c->Width();
  }
  return width;
}

void TQCLCustPanel::AlignControls(vcl::TControl* AControl, vcl::TRect& ARect) {
  vcl::TCustomPanel::AlignControls(AControl, ARect);
  if (!FBottomInModalDialog) return;
  const std::vector<vcl::TButton*> buttons = RowButtons(*this);
  Integer right = ARect.Right - kMargin;
  // Runs backwards so that the last button ends up rightmost. With ARect.Right 400 and two
  // 75-pixel buttons, the last starts at 317 and the first at 236.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    vcl::TButton* b = *it;
    const Integer top = ARect.Top + (ARect.Height() - b->Height()) / 2;
    right -= b->Width();
    // Buttons already in place are not moved again, as setting bounds can itself ask for a new
    // layout.
    if (b->Left() != right || b->Top() != top) b->SetBounds(right, top, b->Width(), b->Height());
    right -= kGap;
  }
}

}  // namespace qcl
