#include "components/QCLComboButton.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/StdButtons.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace qcl {

using vcl::Integer;

TQCLCustComboButton::TQCLCustComboButton(vcl::TComponent* AOwner)
    : TQCLCustButton(AOwner), FItems(std::make_unique<vcl::TStringList>()), FPopupMenu(new TQCLPopupMenu(this)) {
  SetControlStyle(ControlStyle() | vcl::csOpaque | vcl::csReplicatable);
  SetTabStop(true);
  FItems->OnChange = vcl::TNotifyEvent(this, &TQCLCustComboButton::ItemsChange);
}

namespace {

/// A downward triangle, 7, 5, 3 and 1 pixels wide, in the pen's colour, its widest line at
/// ACY - 3 and its tip at ACY, centred on ACX + 0.5.
void DrawDropDownArrow(vcl::TCanvas& ACanvas, Integer ACX, Integer ACY) {
  for (Integer n = 3; n >= 0; --n) {
    ACanvas.MoveTo(ACX - n, ACY - n);
    ACanvas.LineTo(ACX + n + 1, ACY - n);
  }
}

}  // namespace

bool TQCLCustComboButton::HasDropDown() const { return FItems->Count() > 1 || FForcedMenu; }

void TQCLCustComboButton::SetForcedMenu(bool AValue) {
  if (FForcedMenu == AValue) return;
  FForcedMenu = AValue;
  Invalidate();
}

void TQCLCustComboButton::SetSubItemsDelimiter(vcl::StringView AValue) {
  if (FSubItemsDelimiter == AValue) return;
  FSubItemsDelimiter = vcl::String(AValue);
  RebuildMenu();
}

void TQCLCustComboButton::SetPopupWidth(Integer AValue) {
  // The part's width goes into the button's geometry and optimal width: beyond a window's extent
  // those sums would overflow.
  FPopupWidth = std::clamp<Integer>(AValue, 0, 32767);
  Invalidate();
}

Integer TQCLCustComboButton::GetOptimalWidth() { return TQCLCustButton::GetOptimalWidth() + (HasDropDown() ? FPopupWidth : 0); }

Integer TQCLCustComboButton::GetCaptionRight() const { return TQCLCustButton::GetCaptionRight() - (HasDropDown() ? FPopupWidth : 0); }

void TQCLCustComboButton::RebuildMenu() {
  FPopupMenu->Items()->Clear();
  AddItemEntries(FPopupMenu->Items(), FPopupMenu, *FItems, FSubItemsDelimiter, [this](vcl::TMenuItem* AEntry) {
    PrepareMenuItem(AEntry);
    AEntry->OnClick = vcl::TNotifyEvent(this, &TQCLCustComboButton::EntryClick);
  });
  Invalidate();
}

void TQCLCustComboButton::PrepareMenuItem(vcl::TMenuItem* Item) {
  VCL_ASSERT(Item != nullptr);
  auto* multi = dynamic_cast<TQCLCustMultiAction*>(Action());
  const auto index = static_cast<Integer>(Item->Tag());
  if (multi && index < multi->ExtendedShortCuts()->Count() && !multi->ExtendedShortCuts()->Get(index).empty())
    Item->SetShortCut(multi->ExtendedShortCuts()->GetShortCuts(index));
}

void TQCLCustComboButton::EntryClick(vcl::TObject* Sender) {
  auto* entry = static_cast<vcl::TMenuItem*>(Sender);
  ItemClick(entry, static_cast<Integer>(entry->Tag()));
}

void TQCLCustComboButton::Click() {
  // Only the part under the mouse now counts: the part the mouse left the button over does not.
  if ((FPopupOnly || (FMouseInside && FMousePart == mbpPopup)) && HasDropDown())
    DropDown();
  else if (OnClick)
    OnClick(this, 0);
}

void TQCLCustComboButton::DropDown() {
  if (auto* action = dynamic_cast<TQCLAction*>(Action())) {
    // OnUpdate may close the form for good, with this button and the action: nothing opens then.
    const vcl::TComponentWatch<TQCLCustComboButton> self(this);
    const vcl::TComponentWatch<TQCLAction> linked(action);
    action->Update();
    if (!self || !linked || !action->Enabled()) return;
  }
  if (!Enabled()) return;
  if (!FForcedMenu && FPopupMenu->Items()->Count() > 0) FPopupMenu->Items()->Items(0)->SetDefault(true);
  // OnPopup may close the form for good, with this button and its menu: no menu opens then.
  if (OnPopup && !vcl::Survives(this, [this] { OnPopup(this); })) return;
  if (FDoNotPopupMenu) return;
  const vcl::TPoint p = ClientToScreen({0, Height()});
  FPopupMenu->Popup(p.X, p.Y);
}

void TQCLCustComboButton::ItemClick(vcl::TObject* Sender, Integer Index) {
  // A handler that takes the item's index is never the action's own OnExecute (which knows no
  // index): with an action linked, a set OnClick (the button's own or the multi-action's
  // OnExecuteItem taken over by ActionChange) runs the chosen item. Only without one does the link
  // execute the action, which runs item 0.
  if (OnClick && Action())
    OnClick(this, Index);
  else if (ActionLink())
    ActionLink()->Execute(this);
  else if (OnClick)
    OnClick(this, Index);
}

void TQCLCustComboButton::ActionChange(vcl::TObject* Sender, bool CheckDefaults) {
  // The control's rule for caption, enabled state, hint and visibility; the items run through the
  // button's own OnClick, so the plain click handler does not take the action's OnExecute.
  const vcl::TNotifyEvent plainClick = vcl::TControl::OnClick;
  // Taking the action's visibility may close the form for good, with this button.
  if (!vcl::Survives(this, [&] { vcl::TControl::ActionChange(Sender, CheckDefaults); })) return;
  vcl::TControl::OnClick = plainClick;
  if (auto* multi = dynamic_cast<TQCLCustMultiAction*>(Sender)) {
    FSubItemsDelimiter = multi->SubItemsDelimiter();
    FItems->Assign(*multi->Items());
    RebuildMenu();
    if (!CheckDefaults || !OnClick) OnClick = multi->OnExecuteItem;
    OnPopup = multi->OnPopup;
    SetHint(multi->ControlHint());
  }
}

void TQCLCustComboButton::TrackPart(Integer X) {
  const TMouseButtonPart part = X >= Width() - FPopupWidth && HasDropDown() ? mbpPopup : mbpMain;
  if (part == FMousePart) return;
  FMousePart = part;
  Invalidate();
}

void TQCLCustComboButton::MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) {
  // OnMouseMove may close the form for good, with this button.
  if (!vcl::Survives(this, [&] { TQCLCustButton::MouseMove(Shift, X, Y); })) return;
  if (FMouseInside) TrackPart(X);
}

void TQCLCustComboButton::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  FMouseInside = true;
  TrackPart(X);
  TQCLCustButton::MouseDown(Button, Shift, X, Y);
}

void TQCLCustComboButton::CMMouseEnter(vcl::TMessage& M) {
  FMouseInside = true;
  Invalidate();
  Inherited<TQCLCustButton>(M);
}

void TQCLCustComboButton::CMMouseLeave(vcl::TMessage& M) {
  FMouseInside = false;
  Invalidate();
  Inherited<TQCLCustButton>(M);
}

void TQCLCustComboButton::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  if (Key == vcl::VK_DOWN && (Shift & (vcl::ssShift | vcl::ssAlt | vcl::ssCtrl)) == vcl::ssAlt) {
    DropDown();
    Key = 0;
    return;
  }
  TQCLCustButton::KeyDown(Key, Shift);
}

void TQCLCustComboButton::Paint() {
  if (vcl::StyleServices()->Enabled()) {
    PaintFace(*Canvas());
    return;
  }
  if (!HasDropDown()) {
    TQCLCustButton::Paint();
    return;
  }
  vcl::TCanvas& c = *Canvas();
  vcl::TRect r = ClientRect();
  const Integer left = r.Right - FPopupWidth;
  const bool pressed = SpacePressed() || (MouseCapture() && (ControlState() & vcl::csClicked));
  c.Brush()->SetStyle(vcl::bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(r);
  if (Active() || Focused()) {
    c.Brush()->SetColor(vcl::cl3DDkShadow);
    c.FrameRect(r);
    r.Inflate(-1, -1);
  }
  if (FForcedMenu) {
    vcl::DrawButtonFrame(c, r, pressed);
  } else {
    // Two faces: the main part and the drop-down part, each pressed on its own.
    vcl::DrawButtonFrame(c, {r.Left, r.Top, left, r.Bottom}, pressed && FMousePart == mbpMain);
    vcl::DrawButtonFrame(c, {left, r.Top, r.Right, r.Bottom}, pressed && FMousePart == mbpPopup);
  }
  vcl::TRect text{r.Left, r.Top, left, r.Bottom};
  if (pressed && (FForcedMenu || FMousePart == mbpMain)) text.Offset(1, 1);
  PaintCaption(text, vcl::tfCenter);
  c.Pen()->SetColor(Enabled() ? Font()->Color() : vcl::clGrayText);
  DrawDropDownArrow(c, (left + r.Right) / 2 - 1, (r.Top + r.Bottom) / 2 + 1);
  if (Focused()) c.DrawFocusRect({r.Left + 3, r.Top + 3, (FForcedMenu ? r.Right : left) - 3, r.Bottom - 3});
}

void TQCLCustComboButton::PaintFace(vcl::TCanvas& ACanvas) {
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const bool enabled = Enabled();
  const bool held = SpacePressed() || (MouseCapture() && (ControlState() & vcl::csClicked));
  const bool marked = Active() || Focused();
  const auto state = [&](TMouseButtonPart APart) {
    return !enabled                              ? vcl::tbPushButtonDisabled
           : held && FMousePart == APart         ? vcl::tbPushButtonPressed
           : FMouseInside && FMousePart == APart ? vcl::tbPushButtonHot
           : marked                              ? vcl::tbPushButtonDefaulted
                                                 : vcl::tbPushButtonNormal;
  };
  const bool dropDown = HasDropDown();
  const vcl::TRect r = ClientRect();
  const vcl::TThemedElementDetails main = style->GetElementDetails(state(mbpMain));
  style->DrawElement(&ACanvas, main, r);
  vcl::TRect content;
  if (!style->GetElementContentRect(&ACanvas, main, r, content)) content = r;
  const Integer inset = content.Left - r.Left;
  vcl::TRect focus = content;
  if (dropDown) {
    content.Right -= FPopupWidth - inset;
    if (!FForcedMenu) focus = content;
  }
  // The caption on one line in the element's text colour, clear of the face's frame.
  vcl::TRect text = content;
  text.Inflate(-inset, 0);
  ACanvas.Font()->Assign(*Font());
  ACanvas.Font()->SetColor(vcl::StyleServices()->GetStyleFontColor(enabled ? vcl::sfButtonTextNormal : vcl::sfButtonTextDisabled));
  style->DrawText(&ACanvas, main, vcl::StripAccelChars(Caption()), text,
                  vcl::tfCenter | vcl::tfVerticalCenter | vcl::tfSingleLine | vcl::tfEndEllipsis, {});
  vcl::TRect dropFocus;
  if (dropDown) {
    vcl::TRect part = r;
    part.Left += Width() - FPopupWidth;
    if (enabled && !FForcedMenu) {
      const vcl::TThemedElementDetails popup = style->GetElementDetails(state(mbpPopup));
      style->DrawElement(&ACanvas, popup, part);
      vcl::TRect inner;
      if (style->GetElementContentRect(&ACanvas, popup, part, inner)) part = inner;
      dropFocus = part;
      part.Left += 1;
      part.Right += 1;
      if (!vcl::StyleServices()->IsSystemStyle()) {
        ACanvas.Pen()->SetColor(ACanvas.Font()->Color());
        ACanvas.MoveTo(part.Left - 1, 1);
        ACanvas.LineTo(part.Left - 1, part.Bottom - 1);
      }
    }
    ACanvas.Pen()->SetColor(ACanvas.Font()->Color());
    DrawDropDownArrow(ACanvas, (part.Left + part.Right) / 2 - 1, (part.Top + part.Bottom) / 2 + 1);
  }
  if (Focused()) {
    ACanvas.DrawFocusRect(focus);
    if (!dropFocus.IsEmpty()) ACanvas.DrawFocusRect(dropFocus);
  }
}

void TQvComboButton::ItemClick(vcl::TObject* Sender, Integer Index) {
  auto* multi = dynamic_cast<TQvMultiAction*>(Action());
  if (OnClick && multi && !(OnClick == multi->OnExecuteItem))
    OnClick(Sender, Index);
  else if (!multi)
    TQCLComboButton::ItemClick(Sender, Index);
  else
    multi->ExecuteItem(Index, false);
}

vcl::TControlActionLinkClass TQvComboButton::GetActionLinkClass() { return &TQCLActionLink::Create; }

void TQCLCustComboButtonStyleHook::Paint(vcl::TCanvas& ACanvas) {
  auto* button = dynamic_cast<TQCLCustComboButton*>(Control());
  // A drop-down part of its own has its own state; a forced menu's button has none.
  const bool ownFace = button && button->HasDropDown() && !button->ForcedMenu();
  if (ownFace) button->PaintFace(ACanvas);
  else TQCLButtonStyleHook::Paint(ACanvas);
  // That face has its arrow already (a disabled one where its part would be): a second one a
  // pixel aside would blur it. A command link has no room for one.
  if (!button || ownFace || button->Items()->Count() <= 1 || button->Style() == vcl::bsCommandLink) return;
  ACanvas.Pen()->SetColor(ACanvas.Font()->Color());
  DrawDropDownArrow(ACanvas, button->Width() - (button->PopupWidth() - 1) / 2 - 1, button->Height() / 2 + 1);
}

}  // namespace qcl
