// Panels, bevels, splitters and timers of the visual layer.
#include "ui/ExtCtrls.h"

#include <algorithm>

#include "base/Classes.h"
#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"

#include "ui/StdButtons.h"

namespace vcl {

// Draws a captioned panel and a bevel, lets a splitter resize its neighbour, runs a timer and
// manages a group of radio buttons. Setters store a value, then realign, repaint or restart
// whatever depends on it. The panel narrows the rectangle its children are aligned in and can then
// fit itself around them. A splitter drag starts in MouseDown, continues in MouseMove and ends on
// release, with FControl marking it as active. The radio group rebuilds its buttons when its
// string list changes. Several calls that can run event handlers go through Survives, so that
// members are touched afterwards only if the object still exists.
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
  SetParentColor(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

// The bevel takes room from the children as well as being drawn, so the panel is both realigned
// and repainted.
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

// Each cut other than bvNone counts as one pixel, bvSpace included, which matches the one-pixel
// step Paint makes for it.
Integer TCustomPanel::BevelSize() const noexcept {
  return (FBevelOuter != bvNone ? 1 : 0) + (FBevelInner != bvNone ? 1 : 0);
}

void TCustomPanel::SetBorderWidth(Integer AValue) {
  // Clamped before the comparison, so setting -5 on a panel whose width is already 0 changes
  // nothing.
  AValue = std::max<Integer>(AValue, 0);
  if (FBorderWidth == AValue) return;
  FBorderWidth = AValue;
  Realign();
  Invalidate();
}

void TCustomPanel::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  // Turning it on fits the panel at once, through AlignControls; turning it off leaves the size as
  // it is.
  if (AValue) Realign();
}

void TCustomPanel::SetParentBackground(bool AValue) {
  // The setting is kept as a flag in the control style, not in a field of its own.
  SetControlStyle(AValue ? ControlStyle() | csParentBackground : ControlStyle() & ~csParentBackground);
  Invalidate();
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& ARect) {
  const Integer inset = Inset();
  // The rectangle is shrunk before the inherited alignment uses it, so aligned children stay
  // inside the bevels and border.
  ARect.Inflate(-inset, -inset);
  // An OnResize of a control aligned here may close the form for good, with this panel.
  if (!Survives(this, [&] { TCustomControl::AlignControls(AControl, ARect); })) return;
  if (FAutoSize) FitChildren();
}

// Moves the visible children so that their common bounding box starts at the inset, then sizes the
// panel around that box. With an inset of 2 and children spanning 10..60 across and 5..25 down,
// they shift by -8 and -3 and the client area becomes 54 by 24. Hidden children neither count nor
// move.
void TCustomPanel::FitChildren() {
  // Moving the children and resizing the panel can bring control back here through AlignControls;
  // the flag stops that recursion.
  if (FFitting) return;
  bool any = false;
  TRect extent;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    const TRect b = c->BoundsRect();
    // The first visible child supplies the box itself. Merging it with the initial empty rectangle
    // instead could wrongly pull the origin into the extent.
    extent = any ? TRect{std::min(extent.Left, b.Left), std::min(extent.Top, b.Top), std::max(extent.Right, b.Right),
                         std::max(extent.Bottom, b.Bottom)}
                 : b;
    any = true;
  }
  // With no visible child there is nothing to fit, and the panel keeps its size.
  if (!any) return;
  FFitting = true;
  TScopeExit done([this] { FFitting = false; });
  const Integer inset = Inset();
  const Integer dx = inset - extent.Left, dy = inset - extent.Top;
  if (dx != 0 || dy != 0)
    for (Integer i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c->Visible()) c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
  // The non-client part (a window frame) comes on top of the client size.
  const Integer frameW = Width() - ClientWidth(), frameH = Height() - ClientHeight();
  SetBounds(Left(), Top(), extent.Width() + 2 * inset + frameW, extent.Height() + 2 * inset + frameH);
}

void TCustomPanel::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(ParentBackground() && Parent() ? Parent()->Color() : PaintColor());
  Canvas()->FillRect(r);
  // Draws one bevel on the edge of r and then shrinks r by a pixel, so the next bevel and the
  // caption fall inside it. A raised cut has its left and top edges light and the others dark; a
  // lowered one swaps the two colours. bvSpace draws nothing but still uses up its pixel.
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
  // The border lies between the outer and the inner bevel, so r has to shrink here, before the
  // second call.
  r.Inflate(-FBorderWidth, -FBorderWidth);
  bevel(FBevelInner);
  if (!Caption().empty()) {
    Canvas()->Font()->Assign(*Font());
    Canvas()->Font()->SetColor(CaptionColor());
    // A clear brush lets the panel's fill show behind the caption; the solid style is put back
    // afterwards for later painting.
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

// ---- TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() & ~csCaptureMouse);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape AValue) {
  if (FShape == AValue) return;
  FShape = AValue;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas& c = *Canvas();
  const Integer w = Width(), h = Height();
  TColor color1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor color2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  c.Pen()->SetWidth(1);
  c.Pen()->SetStyle(psSolid);
  const auto line = [&](TColor AColor, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    c.Pen()->SetColor(AColor);
    c.MoveTo(X1, Y1);
    c.LineTo(X2, Y2);
  };
  // The top and left edges in the first colour, the bottom and right ones in the second.
  const auto box = [&](Integer L, Integer T, Integer R, Integer B) {
    // color1 and color2 are captured by reference, so the bsFrame case can change them between two
    // calls.
    c.Pen()->SetColor(color1);
    c.Polyline({{L, B}, {L, T}, {R, T}});
    c.Pen()->SetColor(color2);
    c.Polyline({{R, T}, {R, B}, {L, B}});
  };
  switch (FShape) {
    case bsBox: box(0, 0, w - 1, h - 1); break;
    // Two one-pixel boxes offset by a pixel make the frame: first one at (1, 1) wholly in color2,
    // then one at (0, 0) wholly in the original color1. The second is drawn over the first where
    // they cross.
    case bsFrame: {
      const TColor first = color1;
      color1 = color2;
      box(1, 1, w - 1, h - 1);
      color1 = color2 = first;
      box(0, 0, w - 2, h - 2);
      break;
    }
    // The line shapes are two adjacent one-pixel lines in the two colours, which read as a groove
    // or a ridge depending on the style.
    case bsTopLine: line(color1, 0, 0, w, 0); line(color2, 0, 1, w, 1); break;
    case bsBottomLine: line(color1, 0, h - 2, w, h - 2); line(color2, 0, h - 1, w, h - 1); break;
    case bsLeftLine: line(color1, 0, 0, 0, h); line(color2, 1, 0, 1, h); break;
    case bsRightLine: line(color1, w - 2, 0, w - 2, h); line(color2, w - 1, 0, w - 1, h); break;
    case bsSpacer: break;
  }
}

// ---- TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetParentColor(true);
}

void TSplitter::SetBeveled(bool AValue) {
  FBeveled = AValue;
  Invalidate();
}

// Finds the control the splitter resizes: a visible sibling with the same alignment whose edge
// touches the splitter's exactly. For alLeft, a control at 0 with width 120 matches a splitter
// whose Left is 120. The first match in the parent's order wins, and null comes back when nothing
// touches or there is no parent.
TControl* TSplitter::ResizeControl() {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    const bool next = (Align() == alLeft && c->Left() + c->Width() == Left()) ||
                      (Align() == alRight && c->Left() == Left() + Width()) ||
                      (Align() == alTop && c->Top() + c->Height() == Top()) ||
                      (Align() == alBottom && c->Top() == Top() + Height());
    if (next) return c;
  }
  return nullptr;
}

void TSplitter::Paint() {
  TCanvas& c = *Canvas();
  c.Brush()->SetColor(Color());
  c.FillRect(ClientRect());
  if (FBeveled) {
    c.Pen()->SetColor(clBtnHighlight);
    const bool vertical = Align() == alLeft || Align() == alRight;
    c.MoveTo(0, 0);
    if (vertical) c.LineTo(0, Height());
    else c.LineTo(Width(), 0);
    c.Pen()->SetColor(clBtnShadow);
    if (vertical) {
      c.MoveTo(Width() - 1, 0);
      c.LineTo(Width() - 1, Height());
    } else {
      c.MoveTo(0, Height() - 1);
      c.LineTo(Width(), Height() - 1);
    }
  }
  // Runs last, so a handler paints over the fill and the bevel lines.
  if (OnPaint) OnPaint(this);
}

// Without a handler every size is accepted. A handler can refuse the size or replace it, as
// NewSize is passed by reference.
bool TSplitter::CanResize(Integer& NewSize) {
  bool accept = true;
  if (OnCanResize) OnCanResize(this, NewSize, accept);
  return accept;
}

// Keeps the free notification in step with FControl: the old control's is withdrawn and the new
// one's requested, so Notification hears if the dragged control is destroyed. Null ends the drag.
void TSplitter::SetResized(TControl* AControl) {
  if (FControl == AControl) return;
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = AControl;
  if (FControl) FControl->FreeNotification(this);
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // The control dragged may go while the button is down: the drag ends with it.
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may close the form, with this splitter.
  if (!Survives(this, [&] { TGraphicControl::MouseDown(Button, Shift, X, Y); })) return;
  if (Button != mbLeft || FResizeStyle == rsNone) return;
  TControl* control = ResizeControl();
  if (!control) return;
  SetResized(control);
  // The start point and the start size stay fixed during the drag; each move computes the size
  // from them, so rounding and clamping do not accumulate.
  FDownPos = ClientToScreen({X, Y});
  const bool vertical = Align() == alLeft || Align() == alRight;
  FOldSize = vertical ? FControl->Width() : FControl->Height();
  // The room: what the parent's client area leaves after the other aligned controls on this
  // axis, less the minimum of the client-aligned one.
  TWinControl* parent = Parent();
  Integer rest = vertical ? parent->ClientWidth() : parent->ClientHeight();
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == FControl || !c->Visible()) continue;
    const bool onAxis = vertical ? (c->Align() == alLeft || c->Align() == alRight)
                                 : (c->Align() == alTop || c->Align() == alBottom);
    // The splitter is itself aligned on this axis, so its own width or height is subtracted here
    // too.
    if (onAxis) rest -= vertical ? c->Width() : c->Height();
  }
  // With a client width of 400, a 3-pixel splitter and a minimum of 30, the limit is 397 - 30 =
  // 367. The limit is never below FMinSize, even when the room is smaller.
  FMaxSize = std::max(FMinSize, rest - FMinSize);
}

// Turns the mouse's travel into a size. A control on the right or bottom grows as the mouse moves
// back, hence the sign change: from 100, a delta of 20 gives 120 for alLeft and 80 for alRight.
// With a minimum of 30, a size of 20 becomes 30, while 14 snaps to 0 if FAutoSnap is set.
Integer TSplitter::ResizeBy(Integer ADelta) {
  Integer size = FOldSize + ((Align() == alRight || Align() == alBottom) ? -ADelta : ADelta);
  if (size < FMinSize) size = (FAutoSnap && size < FMinSize / 2) ? 0 : FMinSize;
  return std::min(size, FMaxSize);
}

void TSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // OnMouseMove may close the form, with this splitter.
  if (!Survives(this, [&] { TGraphicControl::MouseMove(Shift, X, Y); })) return;
  if (!FControl) return;
  if (!(Shift & ssLeft)) {
    // The button was let go where this splitter did not hear it (a handler's message box held the
    // mouse meanwhile): the drag ended there, as on the button's release.
    SetResized(nullptr);
    if (OnMoved) OnMoved(this);
    return;
  }
  const bool vertical = Align() == alLeft || Align() == alRight;
  // Counted in screen coordinates: the splitter moves with the control it resizes.
  const TPoint p = ClientToScreen({X, Y});
  Integer size = ResizeBy(vertical ? p.X - FDownPos.X : p.Y - FDownPos.Y);
  const Integer now = vertical ? FControl->Width() : FControl->Height();
  // Moves that leave the size unchanged, for example while held at a limit, do not reach
  // OnCanResize.
  if (size == now) return;
  // OnCanResize may close the form, or free the control dragged.
  bool accepted = false;
  // FControl is tested again because Notification clears it if the handler freed the control.
  if (!Survives(this, [&] { accepted = CanResize(size); }) || !accepted || !FControl) return;
  if (vertical) FControl->SetWidth(size);
  else FControl->SetHeight(size);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Noted before SetResized clears FControl, so that OnMoved fires only when a drag was under way.
  const bool moved = FControl != nullptr;
  SetResized(nullptr);
  // OnMouseUp may close the form, with this splitter.
  if (!Survives(this, [&] { TGraphicControl::MouseUp(Button, Shift, X, Y); })) return;
  if (moved && OnMoved) OnMoved(this);
}

// ---- TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { UpdateTimer(); }

TTimer::~TTimer() {
  // The callback captures this, so the timer must be stopped before the object goes.
  if (FTimerId) KillTimerProc(FTimerId);
}

void TTimer::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal AValue) {
  if (FInterval == AValue) return;
  FInterval = AValue;
  UpdateTimer();
}

// Stops a running timer and starts a new one if enabled, so changing the interval begins a fresh
// wait. An interval of 0 means no timer, even when enabled.
void TTimer::UpdateTimer() {
  if (FTimerId) KillTimerProc(FTimerId);
  FTimerId = 0;
  if (FEnabled && FInterval > 0) FTimerId = SetTimerProc(FInterval, [this] { Timer(); });
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

// ---- TCustomRadioGroup

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
  // From here on a change to the list rebuilds the buttons through ItemsChanged.
  FItems->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged);
}

// Detaches the handler first, so the list cannot call into a group that is being destroyed.
TCustomRadioGroup::~TCustomRadioGroup() { FItems->OnChange = nullptr; }

void TCustomRadioGroup::SetItems(const TStrings& AValue) { FItems->Assign(AValue); }

TRadioButton* TCustomRadioGroup::Buttons(Integer AIndex) const {
  return AIndex >= 0 && AIndex < ButtonCount() ? FButtons[static_cast<size_t>(AIndex)] : nullptr;
}

// Selects a button from code without raising Click: FUpdating makes ButtonClick return at once,
// and the new button's own clicks are disabled while it is checked. An index outside the buttons
// becomes -1, meaning none is checked.
void TCustomRadioGroup::SetItemIndex(Integer AValue) {
  if (AValue < -1 || AValue >= ButtonCount()) AValue = -1;
  if (FItemIndex == AValue) return;
  FUpdating = true;
  TScopeExit done([&] { FUpdating = false; });
  if (TRadioButton* old = Buttons(FItemIndex)) old->SetChecked(false);
  FItemIndex = AValue;
  if (TRadioButton* now = Buttons(FItemIndex)) {
    now->SetClicksDisabled(true);
    now->SetChecked(true);
    now->SetClicksDisabled(false);
  }
}

void TCustomRadioGroup::SetColumns(Integer AValue) {
  AValue = std::clamp<Integer>(AValue, 1, 16);
  if (FColumns == AValue) return;
  FColumns = AValue;
  Realign();
  Invalidate();
}

void TCustomRadioGroup::SetRightToLeft(bool AValue) {
  if (FRightToLeft == AValue) return;
  FRightToLeft = AValue;
  for (TRadioButton* b : FButtons) b->SetRightToLeft(AValue);
  Invalidate();
}

void TCustomRadioGroup::ItemsChanged(TObject*) { UpdateButtons(); }

// Replaces all the buttons with new ones, one for each item, and restores the selection and the
// focus as far as the new list allows.
void TCustomRadioGroup::UpdateButtons() {
  // The list is emptied first: freeing a button realigns the group.
  std::vector<TRadioButton*> old;
  old.swap(FButtons);
  // The focus in a button that goes stays in the group: on the new checked button, or the group.
  const bool hadFocus = std::any_of(old.begin(), old.end(), [](const TRadioButton* AButton) { return AButton->Focused(); });
  for (TRadioButton* b : old) b->Free();
  for (Integer i = 0; i < FItems->Count(); ++i) {
    auto* b = new TRadioButton(nullptr);
    b->SetCaption(FItems->Strings(i));
    // The group is the tab stop, not its buttons; WndProc passes the focus on to the checked one.
    b->SetTabStop(false);
    b->SetRightToLeft(FRightToLeft);
    b->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick);
    b->SetParent(this);
    FButtons.push_back(b);
  }
  const Integer index = FItemIndex;
  // Reset so that SetItemIndex does not take the index as unchanged and skip checking the new
  // button. An old index of 3 with only two items left ends as -1.
  FItemIndex = -1;
  SetItemIndex(index);
  Realign();
  // ButtonsRebuilt may run code that destroys the group, so self is tested before the focus is
  // set.
  const TComponentWatch<TCustomRadioGroup> self(this);
  ButtonsRebuilt();
  if (hadFocus && self && CanFocus()) SetFocus();
}

void TCustomRadioGroup::WndProc(TMessage& Message) {
  // Taking the focus runs OnExit and OnEnter, which may close the form for good, with this group.
  if (!Survives(this, [&] { TCustomControl::WndProc(Message); })) return;
  if (Message.Msg != WM_SETFOCUS || !Focused()) return;
  // Focus given to the group itself moves to the checked button. With none checked, or one that
  // cannot take it, the group keeps the focus.
  if (TRadioButton* checked = Buttons(FItemIndex); checked && checked->CanFocus()) checked->SetFocus();
}

void TCustomRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  const Integer index = static_cast<Integer>(it - FButtons.begin());
  // A click on the button already selected is not a change, so Click is not raised.
  if (index == FItemIndex) return;
  if (!CanModify()) {
    // The user may not change it: the checked button goes back.
    FUpdating = true;
    // The flag keeps the SetChecked calls below from being handled as further clicks.
    TScopeExit done([&] { FUpdating = false; });
    (*it)->SetChecked(false);
    if (TRadioButton* old = Buttons(FItemIndex)) old->SetChecked(true);
    return;
  }
  // Stored before Click, so that a handler reading the index sees the new choice.
  FItemIndex = index;
  Click();
}

void TCustomRadioGroup::AlignControls(TControl* AControl, TRect& ARect) {
  // An OnResize of a control aligned here may close the form for good, with this group.
  if (!Survives(this, [&] { TCustomControl::AlignControls(AControl, ARect); }) || FButtons.empty()) return;
  const Integer top = Canvas()->TextHeight(u"Wy") + 2;
  // Rounded up so that every button has a place: five buttons in two columns need three rows.
  // FButtons is known not to be empty here, so rows is at least 1 and safe to divide by.
  const Integer rows = (ButtonCount() + FColumns - 1) / FColumns;
  const Integer width = (Width() - 16) / FColumns;
  const Integer height = std::max<Integer>(1, (Height() - top - 6) / rows);
  // A button's OnResize may close the form for good, with this group: the layout ends there.
  for (Integer i = 0; i < ButtonCount(); ++i) {
    // Buttons run down a column before starting the next. With three rows, button 4 goes to column
    // 1, row 1. Each is 17 pixels high, centred in its row.
    const Integer column = i / rows, row = i % rows;
    TRadioButton* button = FButtons[static_cast<size_t>(i)];
    if (!Survives(this, [&] { button->SetBounds(8 + column * width, top + row * height + (height - 17) / 2, width, 17); }))
      return;
  }
}

void TCustomRadioGroup::CMTextChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  Realign();
  Invalidate();
}

void TCustomRadioGroup::Paint() {
  const TRect client = ClientRect();
  Canvas()->Brush()->SetColor(ShownBackground(*this));
  Canvas()->FillRect(client);
  const Integer h = Canvas()->TextHeight(u"Wy");
  // The frame's top edge runs about half way down the caption's line: a text height of 16 puts it
  // at 7.
  const TRect frame{0, h / 2 - 1, client.Right, client.Bottom};
  Canvas()->Brush()->SetColor(clBtnHighlight);
  Canvas()->FrameRect(TRect{frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom});
  Canvas()->Brush()->SetColor(clBtnShadow);
  // The shadow frame is drawn after the highlight one and a pixel up and left of it, which gives
  // the border an etched look.
  Canvas()->FrameRect(TRect{frame.Left, frame.Top, frame.Right - 1, frame.Bottom - 1});
  if (!Caption().empty()) {
    // The caption is painted on the group's background colour, which interrupts the frame line
    // behind the text.
    Canvas()->Brush()->SetColor(ShownBackground(*this));
    Canvas()->Font()->SetColor(Enabled() ? clWindowText : clGrayText);
    const String text = StripAccelChars(Caption());
    // In right-to-left mode the text is placed by its measured width, so that it ends 8 pixels
    // before the right edge.
    Canvas()->TextOut(FRightToLeft ? frame.Right - 8 - Canvas()->TextWidth(text) : 8, 0, text);
  }
}

}  // namespace vcl
