#include "components/QCLSpeedButton.h"

#include <utility>

#include "base/ComponentWatch.h"
#include "components/ImageListACe.h"
#include "ui/Forms.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Integer;

namespace {

/// Runs ALoad; when it raises, AUndo takes the setting back before the error goes on. A list that
/// cannot be loaded (a name the registry does not know) so refuses the setting, and the button keeps
/// the name and index it had, with which it goes on working.
template <class TLoad, class TUndo>
void RunOrUndo(TLoad&& ALoad, TUndo&& AUndo) {
  try {
    ALoad();
  } catch (...) {
    AUndo();
    throw;
  }
}

}  // namespace

TQCLCustSpeedButton::TQCLCustSpeedButton(vcl::TComponent* AOwner) : qvcl::TVCLSpeedButton(AOwner) {
  SetControlStyle(ControlStyle() | vcl::csReplicatable);
}

void TQCLCustSpeedButton::SetDropDownMenu(vcl::TPopupMenu* AValue) {
  if (FDropDownMenu == AValue) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = AValue;
  if (AValue) AValue->FreeNotification(this);
  if (FMarkDropDown) Invalidate();
}

void TQCLCustSpeedButton::SetMarkDropDown(bool AValue) {
  if (FMarkDropDown == AValue) return;
  FMarkDropDown = AValue;
  Invalidate();
}

void TQCLCustSpeedButton::LoadGlyph() {
  vcl::TBitmap glyph;
  LoadFromImageList(glyph, FImageListName, FImageIndex);
  // Without a registry, or with an index past the list, nothing is loaded: the glyph stays.
  if (!glyph.Empty()) SetGlyph(&glyph);
  if (vcl::IPtr<IQvImageListACe> registry = GlobalImageLists()) SetNumGlyphs(registry->GetGlyphCount(FImageListName));
}

void TQCLCustSpeedButton::SetImageIndex(Integer AValue) {
  if (AValue == FImageIndex || AValue < 0) return;
  const Integer old = std::exchange(FImageIndex, AValue);
  if (!FImageListName.empty()) RunOrUndo([this] { LoadGlyph(); }, [&] { FImageIndex = old; });
}

void TQCLCustSpeedButton::SetImageListName(vcl::StringView AValue) {
  if (FImageListName == AValue) return;
  vcl::String old = std::exchange(FImageListName, vcl::String(AValue));
  if (!FImageListName.empty() && FImageIndex >= 0)
    RunOrUndo([this] { LoadGlyph(); }, [&] { FImageListName = std::move(old); });
}

void TQCLCustSpeedButton::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  qvcl::TVCLSpeedButton::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FDropDownMenu) SetDropDownMenu(nullptr);
}

vcl::TPoint TQCLCustSpeedButton::MenuPoint() const {
  if (!FDropDownMenu) return {0, 0};
  switch (FDropDownMenu->Alignment()) {
    case vcl::TPopupMenu::paRight: return {Width() + 1, Height()};
    case vcl::TPopupMenu::paCenter: return {Width() / 2, Height()};
    default: return {-1, Height()};
  }
}

bool TQCLCustSpeedButton::DropDown(bool AForce) {
  if (!FDropDownMenu || (!AForce && !FDropDownMenu->AutoPopup())) return false;
  // The button gives the mouse up before the menu takes it.
  if (vcl::GetCapture()) vcl::ReleaseCapture();
  FDropDownMenu->SetPopupComponent(this);
  const vcl::TPoint at = ClientToScreen(MenuPoint());
  FDropDownMenu->Popup(at.X, at.Y);
  return true;
}

bool TQCLCustSpeedButton::CheckBtnMenuDropDown() { return DropDown(true); }

void TQCLCustSpeedButton::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown, and an entry of the menu, may close the form and free the button with it.
  const vcl::TComponentWatch<TQCLCustSpeedButton> self(this);
  qvcl::TVCLSpeedButton::MouseDown(Button, Shift, X, Y);
  if (!self) return;
  // The button does not stay pressed while the menu runs.
  if (DropDown(false) && self) MouseUp(Button, Shift, X, Y);
}

vcl::TRect TQCLCustSpeedButton::GetContentRect(const vcl::TRect& ARect) {
  vcl::TRect r = qvcl::TVCLSpeedButton::GetContentRect(ARect);
  if (FMarkDropDown && FDropDownMenu) r.Right -= kDropDownMarkWidth;
  return r;
}

void TQCLCustSpeedButton::Paint() {
  qvcl::TVCLSpeedButton::Paint();
  if (!FMarkDropDown || !FDropDownMenu) return;
  vcl::TCanvas& c = *Canvas();
  const Integer x = ClientWidth() - kDropDownMarkWidth, y = ClientHeight() / 2;
  // A downward triangle, 7, 5, 3 and 1 pixels wide.
  const auto mark = [&](Integer ADx, Integer ADy, vcl::TColor AColor) {
    c.Pen()->SetColor(AColor);
    for (Integer row = 0; row < 4; ++row) {
      c.MoveTo(x + ADx + row, y + ADy - 1 + row);
      c.LineTo(x + ADx + 7 - row, y + ADy - 1 + row);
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
