#include "components/QCLSpeedButton.h"

#include "components/ImageListACe.h"
#include "ui/Forms.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Integer;

TQCLCustSpeedButton::TQCLCustSpeedButton(vcl::TComponent* AOwner) : qvcl::TVCLSpeedButton(AOwner) {
  SetControlStyle(ControlStyle() | vcl::csReplicatable);
}

void TQCLCustSpeedButton::SetDropDownMenu(vcl::TPopupMenu* AValue) {
  if (fDropDownMenu == AValue) return;
  if (fDropDownMenu) fDropDownMenu->RemoveFreeNotification(this);
  fDropDownMenu = AValue;
  if (AValue) AValue->FreeNotification(this);
  if (fMarkDropDown) Invalidate();
}

void TQCLCustSpeedButton::SetMarkDropDown(bool AValue) {
  if (fMarkDropDown == AValue) return;
  fMarkDropDown = AValue;
  Invalidate();
}

void TQCLCustSpeedButton::LoadGlyph() {
  vcl::TBitmap glyph;
  LoadFromImageList(glyph, fImageListName, fImageIndex);
  SetGlyph(&glyph);
  if (vcl::IPtr<IQvImageListACe> registry = GlobalImageLists()) SetNumGlyphs(registry->GetGlyphCount(fImageListName));
}

void TQCLCustSpeedButton::SetImageIndex(Integer AValue) {
  if (AValue == fImageIndex || AValue < 0) return;
  fImageIndex = AValue;
  if (!fImageListName.empty()) LoadGlyph();
}

void TQCLCustSpeedButton::SetImageListName(vcl::StringView AValue) {
  if (fImageListName == AValue) return;
  fImageListName = vcl::String(AValue);
  if (!fImageListName.empty() && fImageIndex >= 0) LoadGlyph();
}

void TQCLCustSpeedButton::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  qvcl::TVCLSpeedButton::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == fDropDownMenu) SetDropDownMenu(nullptr);
}

vcl::TPoint TQCLCustSpeedButton::MenuPoint() const {
  if (!fDropDownMenu) return {0, 0};
  switch (fDropDownMenu->Alignment()) {
    case vcl::TPopupMenu::paRight: return {Width() + 1, Height()};
    case vcl::TPopupMenu::paCenter: return {Width() / 2, Height()};
    default: return {-1, Height()};
  }
}

bool TQCLCustSpeedButton::DropDown(bool AForce) {
  if (!fDropDownMenu || (!AForce && !fDropDownMenu->AutoPopup())) return false;
  // The button gives the mouse up before the menu takes it.
  if (vcl::GetCapture()) vcl::ReleaseCapture();
  fDropDownMenu->SetPopupComponent(this);
  const vcl::TPoint at = ClientToScreen(MenuPoint());
  fDropDownMenu->Popup(at.X, at.Y);
  return true;
}

bool TQCLCustSpeedButton::CheckBtnMenuDropDown() { return DropDown(true); }

void TQCLCustSpeedButton::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  qvcl::TVCLSpeedButton::MouseDown(Button, Shift, X, Y);
  // The button does not stay pressed while the menu runs.
  if (DropDown(false)) MouseUp(Button, Shift, X, Y);
}

vcl::TRect TQCLCustSpeedButton::GetContentRect(const vcl::TRect& ARect) {
  vcl::TRect r = qvcl::TVCLSpeedButton::GetContentRect(ARect);
  if (fMarkDropDown && fDropDownMenu) r.Right -= kDropDownMarkWidth;
  return r;
}

void TQCLCustSpeedButton::Paint() {
  qvcl::TVCLSpeedButton::Paint();
  if (!fMarkDropDown || !fDropDownMenu) return;
  vcl::TCanvas& c = *Canvas();
  const Integer x = ClientWidth() - kDropDownMarkWidth, y = ClientHeight() / 2;
  // A downward triangle, 7, 5, 3 and 1 pixels wide.
  const auto mark = [&](Integer dx, Integer dy, vcl::TColor AColor) {
    c.Pen()->SetColor(AColor);
    for (Integer row = 0; row < 4; ++row) {
      c.MoveTo(x + dx + row, y + dy - 1 + row);
      c.LineTo(x + dx + 7 - row, y + dy - 1 + row);
    }
  };
  if (State() == qvcl::bsDisabled) {
    mark(1, 1, vcl::clBtnHighlight);
    mark(0, 0, vcl::clBtnShadow);
  } else {
    mark(0, 0, vcl::clBtnText);
  }
}

}  // namespace qcl
