/*
 * Draws a progress bar, and a tool bar that places, paints and tracks the mouse for its buttons. A
 * TToolButton joins the bar's list in SetParent and reports its changes through Changed, which has
 * the bar lay out or repaint. LayoutButtons computes one rectangle per button into FRects, and
 * painting, hit testing and the toolbar messages read those rectangles by button index. The hot
 * and pressed buttons are kept as indexes too, so RemoveButton has to correct them. Handlers may
 * free the bar, so Survives or a TComponentWatch guards the code that follows them.
 */
#include "ui/ComCtrls.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "ui/Actions.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"

namespace vcl {

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 150, 16);
  SetParentColor(false);
  SetColor(clBtnFace);
}

// Raising the minimum above the maximum pulls the maximum up with it, because std::clamp in
// SetPosition needs FMin <= FMax. With a range of 0 to 100, SetMin(120) gives 120 to 120 and a
// position of 120.
void TProgressBar::SetMin(Integer AValue) {
  FMin = AValue;
  if (FMax < FMin) FMax = FMin;
  SetPosition(FPosition);
  Invalidate();
}

// The mirror case: a maximum below the minimum pulls the minimum down, and the position is clamped
// again.
void TProgressBar::SetMax(Integer AValue) {
  FMax = AValue;
  if (FMin > FMax) FMin = FMax;
  SetPosition(FPosition);
  Invalidate();
}

// A value outside the range is moved to the nearer end rather than refused.
void TProgressBar::SetPosition(Integer AValue) {
  AValue = std::clamp(AValue, FMin, FMax);
  if (AValue == FPosition) return;
  FPosition = AValue;
  Invalidate();
}

Integer TProgressBar::FilledWidth() {
  // The frame takes 2 pixels on each side. A bar 150 wide has 146 inside, so position 50 in a
  // range of 0 to 100 fills 146 * 50 / 100 = 73.
  const Integer inner = std::max<Integer>(0, Width() - 4);
  // An empty range shows no filling, and the division below is spared a zero span.
  if (FMax <= FMin) return 0;
  // In 64 bits: a range as wide as the type has no 32-bit span.
  const Int64 done = Int64{FPosition} - FMin, span = Int64{FMax} - FMin;
  return static_cast<Integer>(static_cast<Int64>(inner) * done / span);
}

void TProgressBar::Paint() {
  const TRect client = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(client);
  DrawButtonFrame(*Canvas(), client, true);
  const Integer filled = FilledWidth();
  if (filled > 0) {
    Canvas()->Brush()->SetColor(clHighlight);
    // The filling starts inside the 2-pixel frame, which matches the 4 pixels FilledWidth takes
    // off.
    Canvas()->FillRect({2, 2, 2 + filled, client.Bottom - 2});
  }
}

// ---- tool button -----------------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 23, 22); }

// The menu is not touched here: a sibling freed with the same owner may be gone already, and the
// component's own destruction unlinks its free notifications.
TToolButton::~TToolButton() {
  if (FToolBar) FToolBar->RemoveButton(this);
}

// Searches the bar's list on each call, so the answer stays right when earlier buttons go; -1
// without a bar.
Integer TToolButton::Index() const {
  if (!FToolBar) return -1;
  const auto& list = FToolBar->FButtons;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TToolButton::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // Leaving comes first: the old bar drops the button and lays the others out before the button
  // gets its new parent.
  if (FToolBar) FToolBar->RemoveButton(this);
  FToolBar = nullptr;
  // The button joins the bar's list before the bar lays its controls out again.
  if (auto* bar = dynamic_cast<TToolBar*>(AParent)) {
    FToolBar = bar;
    bar->AddButton(this);
  }
  // The bar's AlignControls may run during this call and lay the buttons out, which is why the
  // button had to be in the list already.
  TGraphicControl::SetParent(AParent);
  if (FToolBar) FToolBar->LayoutButtons();
}

void TToolButton::Changed(bool ALayout) {
  // A button without a bar just keeps its new values; SetParent has them laid out once it joins
  // one.
  if (!FToolBar) return;
  if (ALayout) FToolBar->LayoutButtons();
  FToolBar->Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle AValue) {
  if (FStyle == AValue) return;
  const bool wasGap = FStyle == tbsSeparator || FStyle == tbsDivider;
  FStyle = AValue;
  const bool isGap = FStyle == tbsSeparator || FStyle == tbsDivider;
  // A separator's width is its own, not the bar's button width, so it gets a starting width here.
  // Going from separator to divider or back keeps the width it has.
  if (isGap && !wasGap) SetWidth(TToolBar::kSeparatorWidth);
  Changed(true);
}

void TToolButton::SetImageIndex(Integer AValue) {
  if (FImageIndex == AValue) return;
  FImageIndex = AValue;
  Changed(false);
}

void TToolButton::SetDown(bool AValue) {
  if (FDown == AValue) return;
  FDown = AValue;
  Changed(false);
}

// The free notification lets Notification clear the pointer when the menu is freed before the
// button.
void TToolButton::SetDropdownMenu(TPopupMenu* AValue) {
  if (FDropdownMenu == AValue) return;
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TToolButton::SetEnableDropdown(bool AValue) {
  if (FEnableDropdown == AValue) return;
  FEnableDropdown = AValue;
  Changed(true);
}

void TToolButton::SetWrap(bool AValue) {
  if (FWrap == AValue) return;
  FWrap = AValue;
  Changed(true);
}

void TToolButton::SetText(StringView AValue) {
  if (Text() == AValue) return;
  TGraphicControl::SetText(AValue);
  Changed(FToolBar && FToolBar->ShowsCaption(Index()));
}

void TToolButton::SetEnabled(bool AValue) {
  if (Enabled() == AValue) return;
  TGraphicControl::SetEnabled(AValue);
  Changed(false);
}

void TToolButton::Click() {
  // The state flips before the click handlers run, so they see the new Down. Nothing follows the
  // inherited call, as a handler may free the button.
  if (FStyle == tbsCheck) SetDown(!FDown);
  TGraphicControl::Click();
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropdownMenu) FDropdownMenu = nullptr;
}

void TToolButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  // Taking the action's visibility may close the form for good, with this button.
  if (!Survives(this, [&] { TGraphicControl::ActionChange(Sender, CheckDefaults); })) return;
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  // With CheckDefaults the action fills in just what the button has left at its default: an image
  // index of 3 stays, while -1 takes the action's. Without it the action's values replace the
  // button's.
  if (!CheckDefaults || FImageIndex == -1) SetImageIndex(a->ImageIndex());
  if (!CheckDefaults || !FDown) SetDown(a->Checked());
}

// ---- tool bar --------------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  // The image list is published: whoever hands controls their images by name reaches it.
  static const bool published = (TPublished<TToolBar>().Property(u"Images", &TToolBar::Images, &TToolBar::SetImages).Register(), true);
  (void)published;
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
  SetParentColor(false);
  SetColor(clBtnFace);
}

TToolBar::~TToolBar() {
  // Buttons freed with the bar's children must not reach back into a bar that is going.
  for (TToolButton* b : FButtons) b->FToolBar = nullptr;
  FButtons.clear();
}

// Raises EListError outside 0 to ButtonCount() - 1, whereas ItemRect and ShowsCaption quietly
// accept such an index.
TToolButton* TToolBar::Buttons(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ButtonCount()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FButtons[static_cast<size_t>(AIndex)];
}

// The new button has no rectangle until the next LayoutButtons; ItemRect gives an empty one for it
// until then.
void TToolBar::AddButton(TToolButton* AButton) { FButtons.push_back(AButton); }

void TToolBar::RemoveButton(TToolButton* AButton) {
  const auto it = std::find(FButtons.begin(), FButtons.end(), AButton);
  if (it == FButtons.end()) return;
  const Integer index = static_cast<Integer>(it - FButtons.begin());
  FButtons.erase(it);
  // Indexes past the removed button move down by one; the removed one is forgotten.
  for (Integer* item : {&FHotItem, &FMouseHot, &FPressed}) {
    // If button 2 is removed, a hot index of 4 becomes 3, an index of 1 stays, and a pressed index
    // of 2 becomes -1, so releasing the mouse clicks nothing.
    if (*item == index) *item = -1;
    else if (*item > index) --*item;
  }
  // A bar that is being destroyed is not laid out or repainted again.
  if ((ComponentState() & csDestroying) == 0) {
    LayoutButtons();
    Invalidate();
  }
}

// This is a least width: ButtonExtent widens a button for its caption or its arrow. Negative
// values are ignored.
void TToolBar::SetButtonWidth(Integer AValue) {
  if (FButtonWidth == AValue || AValue < 0) return;
  FButtonWidth = AValue;
  LayoutButtons();
}

// The height is also the row height, so LayoutButtons moves down by exactly this much at each
// wrap.
void TToolBar::SetButtonHeight(Integer AValue) {
  if (FButtonHeight == AValue || AValue < 0) return;
  FButtonHeight = AValue;
  LayoutButtons();
}

void TToolBar::SetImageList(TCustomImageList*& AField, TCustomImageList* AValue) {
  if (AField == AValue) return;
  TCustomImageList* old = AField;
  AField = AValue;
  // One image list may serve in several of the three fields. The notification is given up once
  // none of them refers to it any more, and AField already holds the new value when this is
  // tested.
  if (old && old != FImages && old != FDisabledImages && old != FHotImages) old->RemoveFreeNotification(this);
  if (AValue) AValue->FreeNotification(this);
  Invalidate();
}

void TToolBar::SetShowCaptions(bool AValue) {
  if (FShowCaptions == AValue) return;
  FShowCaptions = AValue;
  LayoutButtons();
}

void TToolBar::SetList(bool AValue) {
  if (FList == AValue) return;
  FList = AValue;
  LayoutButtons();
}

void TToolBar::SetAllowTextButtons(bool AValue) {
  if (FAllowTextButtons == AValue) return;
  FAllowTextButtons = AValue;
  LayoutButtons();
}

void TToolBar::SetWrapable(bool AValue) {
  if (FWrapable == AValue) return;
  FWrapable = AValue;
  LayoutButtons();
}

void TToolBar::SetDrawingStyle(TTBDrawingStyle AValue) {
  if (FDrawingStyle == AValue) return;
  FDrawingStyle = AValue;
  // The style takes no part in the layout, so a repaint is enough.
  Invalidate();
}

void TToolBar::SetEdgeBorders(TEdgeBorders AValue) {
  if (FEdgeBorders == AValue) return;
  FEdgeBorders = AValue;
  // Top, left, right and bottom edges each take 2 pixels from the layout, so the buttons have to
  // be placed again.
  LayoutButtons();
}

void TToolBar::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  LayoutButtons();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The same list may sit in more than one field, so the loop goes on after a match.
  for (TCustomImageList** list : {&FImages, &FDisabledImages, &FHotImages})
    if (AComponent == *list) {
      *list = nullptr;
      Invalidate();
    }
}

bool TToolBar::ShowsCaption(Integer AIndex) const {
  // Also covers the -1 that Index gives for a button without a place in the list.
  if (AIndex < 0 || AIndex >= ButtonCount()) return false;
  TToolButton* b = FButtons[static_cast<size_t>(AIndex)];
  if (b->FStyle == tbsSeparator || b->FStyle == tbsDivider || b->Caption().empty()) return false;
  // Without FShowCaptions a caption appears just on text buttons, and then FAllowTextButtons must
  // be set.
  return FShowCaptions || (FAllowTextButtons && b->FStyle == tbsTextButton);
}

Integer TToolBar::ButtonExtent(TToolButton* AButton) {
  if (AButton->FStyle == tbsSeparator || AButton->FStyle == tbsDivider) return AButton->Width();
  Integer w = FButtonWidth;
  const Integer index = AButton->Index();
  if (ShowsCaption(index)) {
    // Measured with the bar's font, the one PaintButton draws the caption with.
    Canvas()->Font()->Assign(*Font());
    // Accelerator marks take up no width, so they are removed before measuring; the 8 is room
    // around the text.
    const Integer text = Canvas()->TextWidth(StripAccelChars(AButton->Caption())) + 8;
    const Integer image = FImages && AButton->FImageIndex >= 0 ? FImages->Width() : 0;
    // With an image 16 wide and text of 40 including its margin, a list bar puts them side by side
    // for 16 + 8 + 40 = 64, while otherwise they are stacked and need max(24, 40) = 40. The bar's
    // button width remains the lower limit.
    w = std::max(w, FList ? image + (image ? 8 : 0) + text : std::max(image + 8, text));
  }
  // A split button gets a full arrow part. A whole drop-down button gets the narrower strip that
  // PaintButton reserves for its arrow.
  if (AButton->FStyle == tbsDropDown) w += AButton->FEnableDropdown ? kDropDownWidth / 2 + 2 : kDropDownWidth;
  return w;
}

void TToolBar::LayoutButtons() {
  // SetBounds and SetHeight below can lead back here through Resize or AlignControls; such nested
  // calls return at once and leave the work to the running layout.
  if (FInLayout) return;
  FInLayout = true;
  // A button's OnResize may close the form for good, with this bar: the layout ends there.
  const TComponentWatch<TToolBar> self(this);
  // The flag belongs to the bar, so it is cleared only if the bar is still there.
  TScopeExit done([&self] {
    if (self) self->FInLayout = false;
  });
  const TRect client = ClientRect();
  const Integer top0 = (FEdgeBorders & ebTop) ? 2 : 0;
  const Integer left0 = (FEdgeBorders & ebLeft) ? 2 : 0;
  const Integer right = client.Right - ((FEdgeBorders & ebRight) ? 2 : 0);
  Integer x = left0, y = top0, rows = 0;
  bool rowOpen = false;
  // A button's OnResize may also free another button: that one is left out, and the rectangles are
  // those of the buttons left.
  const std::vector<TToolButton*> buttons = FButtons;
  std::vector<TRect> rects(buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    TToolButton* b = buttons[i];
    // Membership is tested before Visible, because a button that has left the list may already be
    // freed. A hidden button keeps an empty rectangle and takes no space.
    if (std::find(FButtons.begin(), FButtons.end(), b) == FButtons.end() || !b->Visible()) continue;
    const Integer w = ButtonExtent(b);
    const bool gap = b->FStyle == tbsSeparator || b->FStyle == tbsDivider;
    // A button that does not fit starts the next row (a separator never starts one).
    if (FWrapable && rowOpen && !gap && x + w > right) {
      x = left0;
      y += FButtonHeight;
      rowOpen = false;
    }
    // A row is counted when its first button is placed, so a forced wrap after the last button
    // adds no empty row.
    if (!rowOpen) ++rows;
    rowOpen = true;
    rects[i] = {x, y, x + w, y + FButtonHeight};
    b->SetBounds(x, y, w, FButtonHeight);
    // Tested at once, since the lines below read the button and the later passes read the bar's
    // list.
    if (!self) return;
    x += w;
    // FWrap ends the row after this button, whether or not the bar itself wraps.
    if (b->FWrap) {
      x = left0;
      y += FButtonHeight;
      rowOpen = false;
    }
  }
  // Rebuilt in list order with hidden buttons included, so that an index into FRects names the
  // same button in FButtons.
  FRects.clear();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (std::find(FButtons.begin(), FButtons.end(), buttons[i]) != FButtons.end()) FRects.push_back(rects[i]);
  FRowCount = rows;
  if (FAutoSize) {
    // An empty bar still gets the height of one row. With two rows of 22 and top and bottom edges,
    // the height is 2 + 44 + 2 = 48.
    const Integer h = top0 + std::max<Integer>(rows, 1) * FButtonHeight + ((FEdgeBorders & ebBottom) ? 2 : 0);
    // Setting the height only when it differs avoids needless resizing on each layout.
    if (Height() != h) SetHeight(h);
    if (!self) return;
  }
  Invalidate();
}

void TToolBar::AlignControls(TControl* AControl, TRect& ARect) {
  // An OnResize of a control aligned here may close the form for good, with this bar.
  if (Survives(this, [&] { TCustomControl::AlignControls(AControl, ARect); })) LayoutButtons();
}

void TToolBar::Resize() {
  // OnResize may close the form for good, with this control.
  if (!Survives(this, [this] { TCustomControl::Resize(); })) return;
  LayoutButtons();
}

// An index outside the list or a hidden button gives an empty rectangle, which callers test with
// IsEmpty.
TRect TToolBar::ItemRect(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FRects.size())) return {};
  if (!FButtons[static_cast<size_t>(AIndex)]->Visible()) return {};
  return FRects[static_cast<size_t>(AIndex)];
}

TRect TToolBar::ItemDropDownRect(Integer AIndex) const {
  const TRect r = ItemRect(AIndex);
  if (r.IsEmpty() || FButtons[static_cast<size_t>(AIndex)]->FStyle != tbsDropDown) return {};
  // With EnableDropdown the whole button opens the menu; otherwise just the strip at its right
  // does, and the rest is an ordinary button.
  if (FButtons[static_cast<size_t>(AIndex)]->FEnableDropdown) return r;
  return {r.Right - kDropDownWidth, r.Top, r.Right, r.Bottom};
}

// FRects can be out of step with the list until the next layout, so the search stops at the
// shorter of the two.
Integer TToolBar::ButtonAtPos(TPoint P) const {
  for (Integer i = 0; i < static_cast<Integer>(std::min(FRects.size(), FButtons.size())); ++i)
    if (FButtons[static_cast<size_t>(i)]->Visible() && FRects[static_cast<size_t>(i)].Contains(P)) return i;
  return -1;
}

void TToolBar::WndProc(TMessage& M) {
  switch (M.Msg) {
    case TB_BUTTONCOUNT:
      M.Result = ButtonCount();
      return;
    case TB_GETITEMRECT:
    case TB_GETITEMDROPDOWNRECT: {
      const Integer index = static_cast<Integer>(M.WParam);
      const TRect r = M.Msg == TB_GETITEMRECT ? ItemRect(index) : ItemDropDownRect(index);
      // A caller may pass no rectangle and use just the result, which is 0 for an empty one.
      if (auto* out = reinterpret_cast<TRect*>(M.LParam)) *out = r;
      M.Result = r.IsEmpty() ? 0 : 1;
      return;
    }
    case TB_GETHOTITEM:
      M.Result = FHotItem;
      return;
    case TB_SETHOTITEM: {
      const Integer old = FHotItem;
      // Going through the signed type keeps a passed -1 negative; that or an index past the end
      // clears the hot item.
      const Integer index = static_cast<Integer>(static_cast<NativeInt>(M.WParam));
      FHotItem = index >= 0 && index < ButtonCount() ? index : -1;
      if (old != FHotItem) Invalidate();
      // The answer is the previous hot item, not the new one.
      M.Result = old;
      return;
    }
    case TB_GETIMAGELIST:
      M.Result = reinterpret_cast<LRESULT>(FImages);
      return;
    case CN_NOTIFY:
      if (static_cast<Integer>(static_cast<NativeInt>(M.WParam)) == TBN_DROPDOWN) {
        DoDropDown(static_cast<Integer>(M.LParam));
        M.Result = 1;
        return;
      }
      break;
    case CM_MOUSELEAVE:
      // The message still goes on to the inherited handling after the hot mark is cleared.
      if (FMouseHot >= 0) {
        FMouseHot = -1;
        Invalidate();
      }
      break;
    default:
      break;
  }
  TCustomControl::WndProc(M);
}

// True means that the notification was sent, which happens for an enabled drop-down button with a
// menu.
bool TToolBar::CheckMenuDropdown(Integer AIndex) {
  if (AIndex < 0 || AIndex >= ButtonCount()) return false;
  TToolButton* b = FButtons[static_cast<size_t>(AIndex)];
  if (b->FStyle != tbsDropDown || !b->Enabled() || !b->FDropdownMenu) return false;
  // Sent as a message to the bar itself; the CN_NOTIFY branch of WndProc receives it and calls
  // DoDropDown.
  Perform(CN_NOTIFY, static_cast<WPARAM>(static_cast<NativeInt>(TBN_DROPDOWN)), AIndex);
  return true;
}

void TToolBar::DoDropDown(Integer AIndex) {
  // The index is checked again because it arrives as a message parameter, which need not have come
  // from CheckMenuDropdown.
  if (AIndex < 0 || AIndex >= ButtonCount()) return;
  TToolButton* b = FButtons[static_cast<size_t>(AIndex)];
  TPopupMenu* menu = b->FDropdownMenu;
  if (!menu) return;
  const TRect r = ItemRect(AIndex);
  // The menu opens at the button's lower left corner, in screen coordinates.
  const TPoint at = ClientToScreen({r.Left, r.Bottom});
  menu->SetPopupComponent(b);
  menu->Popup(at.X, at.Y);
}

void TToolBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // OnMouseMove may close the form for good, with this control.
  if (!Survives(this, [&] { TCustomControl::MouseMove(Shift, X, Y); })) return;
  Integer hot = ButtonAtPos({X, Y});
  if (hot >= 0) {
    const TToolButton* b = FButtons[static_cast<size_t>(hot)];
    // Disabled buttons and separators do not light up, so moving onto one clears the previous hot
    // button.
    if (!b->Enabled() || b->FStyle == tbsSeparator || b->FStyle == tbsDivider) hot = -1;
  }
  // Repaints when the mouse enters another button, not on each move.
  if (hot != FMouseHot) {
    FMouseHot = hot;
    Invalidate();
  }
}

void TToolBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may close the form for good, with this control.
  if (!Survives(this, [&] { TCustomControl::MouseDown(Button, Shift, X, Y); })) return;
  if (Button != mbLeft) return;
  const Integer index = ButtonAtPos({X, Y});
  if (index < 0) return;
  TToolButton* b = FButtons[static_cast<size_t>(index)];
  if (!b->Enabled() || b->FStyle == tbsSeparator || b->FStyle == tbsDivider) return;
  // The arrow part (or a whole drop-down button) opens the menu at once; no click follows.
  if (b->FStyle == tbsDropDown && ItemDropDownRect(index).Contains({X, Y})) {
    FPressed = -1;
    CheckMenuDropdown(index);
    return;
  }
  FPressed = index;
  // The capture brings the release to the bar even when the mouse has left it, so FPressed does
  // not stay set.
  SetMouseCapture(true);
  Invalidate();
}

void TToolBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseUp may close the form for good, with this control.
  if (!Survives(this, [&] { TCustomControl::MouseUp(Button, Shift, X, Y); })) return;
  // Kept in a local because FPressed is cleared before the click. If the pressed button was
  // removed in the meantime, RemoveButton has made this -1 and no click follows.
  const Integer pressed = FPressed;
  if (Button != mbLeft || pressed < 0) return;
  FPressed = -1;
  SetMouseCapture(false);
  Invalidate();
  // The click counts when the mouse is released over the button it pressed; a handler may free
  // the bar, so it is the last thing done.
  if (ButtonAtPos({X, Y}) == pressed) FButtons[static_cast<size_t>(pressed)]->Click();
}

void TToolBar::Paint() {
  TCanvas& c = *Canvas();
  const TRect client = ClientRect();
  c.Brush()->SetColor(Color());
  // PaintButton needs a solid brush for its fills, and the background does as well.
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(client);
  if (FEdgeBorders & ebTop) {
    // These two lines cover the 2 pixels that LayoutButtons keeps free at the top.
    c.Pen()->SetColor(clBtnShadow);
    c.MoveTo(0, 0);
    c.LineTo(client.Right, 0);
    c.Pen()->SetColor(clBtnHighlight);
    c.MoveTo(0, 1);
    c.LineTo(client.Right, 1);
  }
  for (Integer i = 0; i < ButtonCount(); ++i) PaintButton(i);
}

void TToolBar::PaintButton(Integer AIndex) {
  TCanvas& c = *Canvas();
  TToolButton* b = FButtons[static_cast<size_t>(AIndex)];
  TRect r = ItemRect(AIndex);
  if (r.IsEmpty()) return;
  if (b->FStyle == tbsSeparator || b->FStyle == tbsDivider) {
    // The groove is two lines around the middle: for a rectangle from 10 to 18 the shadow is at 13
    // and the highlight at 14.
    const Integer x = (r.Left + r.Right) / 2 - 1;
    c.Pen()->SetColor(clBtnShadow);
    c.MoveTo(x, r.Top + 2);
    c.LineTo(x, r.Bottom - 2);
    c.Pen()->SetColor(clBtnHighlight);
    c.MoveTo(x + 1, r.Top + 2);
    c.LineTo(x + 1, r.Bottom - 2);
    return;
  }
  const bool enabled = b->Enabled();
  const bool pressed = enabled && AIndex == FPressed;
  // The hot item set by message and the button under the mouse are separate, and either one raises
  // the frame.
  const bool hot = enabled && (AIndex == FMouseHot || AIndex == FHotItem);
  const bool split = b->FStyle == tbsDropDown && !b->FEnableDropdown;
  TRect face = r;
  // On a split button the face ends where the arrow part begins, so the pressed look and the
  // content stay out of it.
  if (split) face.Right -= kDropDownWidth;
  if (b->FDown || pressed) {
    // A button that is down but not being pressed gets a light face, which tells the two sunken
    // states apart.
    if (b->FDown && !pressed) {
      c.Brush()->SetColor(clBtnHighlight);
      c.FillRect({face.Left + 1, face.Top + 1, face.Right - 1, face.Bottom - 1});
    }
    DrawButtonFrame(c, face, true);
  } else if (hot) {
    DrawButtonFrame(c, face, false);
    if (split) DrawButtonFrame(c, {face.Right, r.Top, r.Right, r.Bottom}, false);
  }
  // The arrow: a small triangle pointing down, in the arrow part or at the button's right.
  const TRect arrow = b->FStyle == tbsDropDown ? (split ? TRect{face.Right, r.Top, r.Right, r.Bottom}
                                                         : TRect{r.Right - kDropDownWidth / 2 - 2, r.Top, r.Right, r.Bottom})
                                               : TRect{};
  if (!arrow.IsEmpty()) {
    const Integer cx = (arrow.Left + arrow.Right) / 2, cy = (arrow.Top + arrow.Bottom) / 2;
    c.Pen()->SetColor(enabled ? clBtnText : clGrayText);
    // The three lines are 5, 3 and 1 wide, each one starting a pixel further right and ending a
    // pixel further left.
    for (Integer k = 0; k < 3; ++k) {
      c.MoveTo(cx - 2 + k, cy - 1 + k);
      c.LineTo(cx + 3 - k, cy - 1 + k);
    }
    // Image and caption are then centred in what is left of the arrow.
    if (b->FStyle == tbsDropDown && b->FEnableDropdown) face.Right = arrow.Left;
  }
  // A pressed button's image and caption move one pixel right and down.
  const Integer shift = pressed ? 1 : 0;
  const bool hasImage = FImages && b->FImageIndex >= 0 && b->FImageIndex < FImages->Count();
  const bool caption = ShowsCaption(AIndex);
  const Integer textH = caption ? c.TextHeight(u"Wy") : 0;
  TCustomImageList* list = FImages;
  bool drawEnabled = enabled;
  if (!enabled && FDisabledImages && b->FImageIndex < FDisabledImages->Count()) {
    list = FDisabledImages;
    // The disabled list already has the disabled look, so its image is drawn as an enabled one.
    // Without such a list the normal image is drawn with drawEnabled false.
    drawEnabled = true;
  } else if (AIndex == FMouseHot && FHotImages && b->FImageIndex < FHotImages->Count()) {
    list = FHotImages;
  }
  c.Font()->Assign(*Font());
  if (!enabled) c.Font()->SetColor(clGrayText);
  // A clear brush lets the caption be drawn over the face without filling a box behind it.
  c.Brush()->SetStyle(bsClear);
  if (FList && caption) {
    Integer x = face.Left + 4;
    if (hasImage) {
      list->Draw(&c, x + shift, (face.Top + face.Bottom - FImages->Height()) / 2 + shift, b->FImageIndex, drawEnabled);
      x += FImages->Width() + 4;
    }
    TRect tr{x + shift, face.Top + shift, face.Right, face.Bottom + shift};
    c.TextRect(tr, b->Caption(), tfLeft | tfVerticalCenter | tfSingleLine);
  } else {
    const Integer imageH = hasImage ? FImages->Height() : 0;
    // Image and caption are centred as one block with a pixel between them. For a face from 0 to
    // 40, an image 16 high and text 13 high, top is (40 - 16 - 13 - 1) / 2 = 5 and the text starts
    // at 22.
    const Integer top = (face.Top + face.Bottom - imageH - textH - (hasImage && caption ? 1 : 0)) / 2;
    if (hasImage)
      list->Draw(&c, (face.Left + face.Right - FImages->Width()) / 2 + shift, top + shift, b->FImageIndex, drawEnabled);
    if (caption) {
      TRect tr{face.Left + shift, top + imageH + (hasImage ? 1 : 0) + shift, face.Right + shift, top + imageH + textH + 1 + shift};
      c.TextRect(tr, b->Caption(), tfCenter | tfSingleLine);
    }
  }
  // The next button shares this canvas, and the fill of a button that is down needs a solid brush
  // again.
  c.Brush()->SetStyle(bsSolid);
}

}  // namespace vcl
