// Push buttons and check boxes of the visual layer.
#include "ui/StdButtons.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/StdLabels.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace vcl {

// A doubled ampersand becomes one and a single one vanishes, also at the end of the text: "Save &&
// E&xit" gives "Save & Exit".
String StripAccelChars(StringView ACaption) {
  String out;
  out.reserve(ACaption.size());
  for (size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == u'&') {
      if (i + 1 < ACaption.size() && ACaption[i + 1] == u'&') out.push_back(u'&'), ++i;
      continue;
    }
    out.push_back(ACaption[i]);
  }
  return out;
}

// The reverse for literal text: "R&D" becomes "R&&D", which StripAccelChars turns back into "R&D".
String EscapeAccelChars(StringView AText) {
  String out;
  out.reserve(AText.size());
  for (const Char c : AText) {
    out.push_back(c);
    if (c == u'&') out.push_back(u'&');
  }
  return out;
}

// Draws two rings, each one pixel wide, the second one pixel further in; sunken swaps the light
// and dark colours of both. For R of 0, 0, 75, 25 the outer light stroke goes from (0, 24) up to
// (0, 0) and across to (74, 0), and the dark one continues down to (74, 24) and back to the left.
// The pen keeps the last colour, so callers set their own afterwards.
void DrawButtonFrame(TCanvas& ACanvas, const TRect& R, bool ASunken) {
  const TColor outerLight = ASunken ? cl3DDkShadow : cl3DLight, outerDark = ASunken ? cl3DLight : cl3DDkShadow;
  const TColor innerLight = ASunken ? clBtnShadow : clBtnHighlight, innerDark = ASunken ? clBtnHighlight : clBtnShadow;
  const auto edge = [&](TRect E, TColor ALight, TColor ADark) {
    ACanvas.Pen()->SetColor(ALight);
    ACanvas.MoveTo(E.Left, E.Bottom - 1);
    ACanvas.LineTo(E.Left, E.Top);
    ACanvas.LineTo(E.Right - 1, E.Top);
    ACanvas.Pen()->SetColor(ADark);
    ACanvas.LineTo(E.Right - 1, E.Bottom - 1);
    ACanvas.LineTo(E.Left - 1, E.Bottom - 1);
  };
  edge(R, outerLight, outerDark);
  edge(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, innerLight, innerDark);
}

// ---- TButtonControl --------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
  // A push button's or a check box's second quick press is one more click (a check box toggles
  // again), not a double click.
  SetControlStyle(ControlStyle() & ~csDoubleClicks);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clBtnFace);
}

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // When the focus cannot be taken, the left press ends here and the inherited handling does not
  // see it.
  if (Button == mbLeft && !TakeFocus()) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

// OnKeyDown and OnKeyUp may close the form, with this control: the key then ends there.

void TButtonControl::KeyDown(Word& Key, TShiftState Shift) {
  if (!Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); })) return;
  // Space only arms the button; the click comes with the release in KeyUp. Key is tested after the
  // inherited call, so a handler that sets it to 0 keeps the press for itself.
  if (Key == VK_SPACE && !(Shift & (ssCtrl | ssAlt))) {
    FSpacePressed = true;
    Invalidate();
    Key = 0;
  }
}

void TButtonControl::KeyUp(Word& Key, TShiftState Shift) {
  if (!Survives(this, [&] { TCustomControl::KeyUp(Key, Shift); })) return;
  if (Key == VK_SPACE && FSpacePressed) {
    // The state is settled before Click, which comes last because its handler may free this
    // control. A release without an armed press, for instance when Space went down in another
    // control, does nothing.
    FSpacePressed = false;
    Invalidate();
    Key = 0;
    Click();
  }
}

// The wrapped path passes on the stripped caption with the position of its hot key, while the
// single-line path passes the raw caption, ampersands included. The brush is cleared so that the
// text does not paint over the face behind it, and set back to solid for the drawing that follows.
void TButtonControl::PaintCaption(const TRect& R, TTextFormat AFormat, bool AWrap) {
  Canvas()->Font()->Assign(*Font());
  if (!Enabled()) Canvas()->Font()->SetColor(clGrayText);
  Canvas()->Brush()->SetStyle(bsClear);
  TRect r = R;
  Integer hotKey = -1;
  const String caption = StripAmpersands(Caption(), hotKey);
  if (AWrap) TextRectWrapped(*Canvas(), r, caption, AFormat, false, hotKey);
  else TextRectHotKey(*Canvas(), r, Caption(), AFormat | tfSingleLine | tfVerticalCenter);
  Canvas()->Brush()->SetStyle(bsSolid);
}

// Leaves four pixels between glyph and caption. In a control 97 wide with a 13 pixel glyph the
// text spans 17 to 97, or 0 to 80 with the glyph at the right. The caption is painted first
// because that also gives the canvas the font with which the focus frame is measured.
void TButtonControl::PaintCaptionBeside(Integer AGlyphSize, bool AGlyphAtRight, bool ARightAligned, bool AWrap) {
  const TRect client = ClientRect();
  const TRect text = AGlyphAtRight ? TRect{0, 0, client.Right - AGlyphSize - 4, client.Bottom}
                                   : TRect{AGlyphSize + 4, 0, client.Right, client.Bottom};
  const bool right = AGlyphAtRight && ARightAligned;
  PaintCaption(text, right ? tfRight : tfLeft, AWrap);
  if (!Focused()) return;
  // A wrapped caption is framed as wide as its longest line.
  Integer w = 0;
  for (const String& line : AWrap ? WrapTextLines(*Canvas(), StripAccelChars(Caption()), text.Width())
                                  : std::vector<String>{StripAccelChars(Caption())})
    w = std::max(w, Canvas()->TextWidth(line));
  const TRect focus = right ? TRect{std::max(text.Right - w - 1, 0), 1, text.Right + 1, client.Bottom - 1}
                            : TRect{std::max<Integer>(text.Left - 1, 0), 1, std::min(text.Left + w + 1, text.Right + 1),
                                    client.Bottom - 1};
  Canvas()->Pen()->SetColor(clWindowText);
  Canvas()->Pen()->SetStyle(psDot);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->Rectangle(focus);
  Canvas()->Pen()->SetStyle(psSolid);
  Canvas()->Brush()->SetStyle(bsSolid);
}

void TButtonControl::WMFocus(TMessage& M) {
  Inherited<TCustomControl>(M);
  // Losing the focus disarms Space, since its release then goes elsewhere; otherwise the button
  // would stay sunken and a later release could click it.
  if (M.Msg == WM_KILLFOCUS) FSpacePressed = false;
  Invalidate();
}

void TButtonControl::CMTextChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  Invalidate();
}

// Draws the caption at size 12 and the note below it at size 8. The note is plain even when the
// caption is bold. An AColor of clNone keeps the colour of AFont. Only the brush style is
// restored; the canvas font stays changed.
void DrawCommandLinkTexts(TCanvas& ACanvas, TRect R, const TFont& AFont, bool ABold, StringView ACaption,
                          StringView ANote, TTextFormat AAlign, TColor AColor) {
  ACanvas.Font()->Assign(AFont);
  if (AColor != clNone) ACanvas.Font()->SetColor(AColor);
  ACanvas.Font()->SetSize(12);
  const Byte plain = static_cast<Byte>(ACanvas.Font()->Style() & ~fsBold);
  ACanvas.Font()->SetStyle(ABold ? static_cast<Byte>(plain | fsBold) : plain);
  const TBrushStyle brush = ACanvas.Brush()->Style();
  ACanvas.Brush()->SetStyle(bsClear);
  TRect caption = R;
  ACanvas.TextRect(caption, StripAccelChars(ACaption), AAlign | tfSingleLine | tfEndEllipsis);
  if (!ANote.empty()) {
    // The caption's line height is measured before the font shrinks to the note's size, or the
    // note would run into the caption.
    R.Top += ACanvas.TextHeight(u"Wq") + 2;
    ACanvas.Font()->SetSize(8);
    ACanvas.Font()->SetStyle(plain);
    TextRectWrapped(ACanvas, R, ANote, AAlign, true);
  }
  ACanvas.Brush()->SetStyle(brush);
}

void DrawStateImage(TCanvas& ACanvas, const TButton& AButton, TPoint AAt, bool APressed, bool AHot) {
  TCustomImageList* images = AButton.Images();
  if (!images) return;
  const bool enabled = AButton.Enabled();
  // The index is checked against the list again because a state image may lie outside it even when
  // the plain one does not. The last argument of Draw is also true for a disabled button that has
  // a DisabledImageIndex.
  const Integer index = AButton.ImageIndexFor(enabled, APressed, AHot, AButton.Focused());
  if (index < 0 || index >= images->Count()) return;
  images->Draw(&ACanvas, AAt.X, AAt.Y, index, enabled || AButton.DisabledImageIndex() != -1);
}

void DrawSplitPartMark(TCanvas& ACanvas, const TRect& APart, TColor ALineColor, TColor AInk) {
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Pen()->SetColor(ALineColor);
  ACanvas.MoveTo(APart.Left, APart.Top + 3);
  ACanvas.LineTo(APart.Left, APart.Bottom - 3);
  ACanvas.Pen()->SetColor(AInk);
  ACanvas.Brush()->SetStyle(bsSolid);
  ACanvas.Brush()->SetColor(AInk);
  // The arrow is six pixels wide and three high, pointing down. A part of 0, 0, 16, 24 has its
  // centre at (8, 12) and gives the points (5, 11), (11, 11) and (8, 14).
  const Integer cx = (APart.Left + APart.Right) / 2, cy = (APart.Top + APart.Bottom) / 2;
  ACanvas.Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
}

// ---- TButton ---------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  Invalidate();
}

// FDefault is the lasting setting, while FActive says whether the button answers Enter at the
// moment. FActive follows at once when the form's active control is not a TButton; later changes
// come through CMFocusChanged.
void TButton::SetDefault(bool AValue) {
  FDefault = AValue;
  TCustomForm* form = GetParentForm(this);
  FActive = AValue && (form == nullptr || form->ActiveControl() == nullptr ||
                       !form->ActiveControl()->InheritsFrom(TButton::StaticClass()));
  Invalidate();
  TellActive();
}

void TButton::TellActive() {
  // BM_SETSTYLE with the default or plain style of the button's kind, as the system's dialog
  // manager sends it: a style hook painting the button reads whether it is the default one now.
  constexpr Cardinal BM_SETSTYLE = 0x00F4;
  if (!HandleAllocated()) return;
  // The active form of each kind is one above its plain form: 0 and 1 for a push button, 12 and 13
  // for a split button, 14 and 15 for a command link.
  const WPARAM plain = FStyle == bsCommandLink ? 14 : FStyle == bsSplitButton ? 12 : 0;
  Perform(BM_SETSTYLE, plain + (FActive ? 1 : 0), 1);
}

void TButton::SetStyle(TButtonStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Invalidate();
}

// The list is not owned. The free notification moves from the old list to the new one, so that
// Notification can clear the pointer when the list is destroyed first.
void TButton::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
  Invalidate();
}

// ASlot follows the order that ImageIndexFor reads: 0 disabled, 1 pressed, 2 hot, 3 focused. A
// value of -1 means no image for that state.
void TButton::SetStateImage(size_t ASlot, Integer AValue) {
  if (FStateImages[ASlot] == AValue) return;
  FStateImages[ASlot] = AValue;
  Invalidate();
}

// The first state that applies and has an image wins. A button both pressed and hot with only a
// hot image shows the hot one, and a disabled button considers no slot but the first. Without a
// match the plain index is used.
Integer TButton::ImageIndexFor(bool AEnabled, bool APressed, bool AHot, bool AFocused) const noexcept {
  const bool states[4] = {!AEnabled, AEnabled && APressed, AEnabled && AHot, AEnabled && AFocused};
  for (size_t i = 0; i < 4; ++i)
    if (states[i] && FStateImages[i] != -1) return FStateImages[i];
  return FImageIndex;
}

void TButton::SetImageAlignment(TImageAlignment AValue) {
  if (FImageAlignment == AValue) return;
  FImageAlignment = AValue;
  Invalidate();
}

void TButton::SetImageMargins(const TImageMargins& AValue) {
  if (FImageMargins == AValue) return;
  FImageMargins = AValue;
  Invalidate();
}

void TButton::CMMouseEnter(TMessage& M) {
  // Only a message with LParam 0 changes the hover state. Paint uses that state just to choose the
  // image, so without a hot image a repaint would change nothing.
  if (M.LParam == 0 && !FMouseIn) {
    FMouseIn = true;
    if (HotImageIndex() != -1) Invalidate();
  }
  Inherited<TButtonControl>(M);
}

void TButton::CMMouseLeave(TMessage& M) {
  if (M.LParam == 0 && FMouseIn) {
    FMouseIn = false;
    if (HotImageIndex() != -1) Invalidate();
  }
  Inherited<TButtonControl>(M);
}

void TButton::SetImageIndex(Integer AValue) {
  if (FImageIndex == AValue) return;
  FImageIndex = AValue;
  Invalidate();
}

void TButton::SetCommandLinkHint(StringView AValue) {
  if (FCommandLinkHint == AValue) return;
  FCommandLinkHint = String(AValue);
  Invalidate();
}

// Keeps the same free notification pairing as SetImages. No repaint is needed, because Paint does
// not look at the menu.
void TButton::SetDropDownMenu(TPopupMenu* AValue) {
  if (FDropDownMenu == AValue) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = AValue;
  if (FDropDownMenu) FDropDownMenu->FreeNotification(this);
}

void TButton::Notification(TComponent* AComponent, TOperation Operation) {
  TButtonControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The two tests are independent of each other. Once the pointers are null, Parts and
  // DropDownClick skip the image and the menu.
  if (AComponent == FImages) {
    FImages = nullptr;
    Invalidate();
  }
  if (AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The range matches the DropDown rectangle that Parts computes, so the area that reacts is the
  // one that is painted.
  if (FStyle == bsSplitButton && Button == mbLeft && X >= Width() - kSplitWidth) {
    // The drop-down part: no click when the mouse comes up.
    SetControlState(ControlState() & ~csClicked);
    // Paint shows the button face as pressed while the mouse is captured and csClicked is set.
    // With both withdrawn, only the drop-down part looks sunken.
    SetMouseCapture(false);
    if (!TakeFocus()) return;
    DropDownClick();
    return;
  }
  TButtonControl::MouseDown(Button, Shift, X, Y);
}

// Cuts the room for the image and the drop-down part off R and returns what remains as the
// caption's rectangle. A 16 by 16 image without margins at the left of 0, 0, 75, 25 lands at (3,
// 4), and the caption then starts at 19. A centred image takes nothing away, so the caption is
// drawn over it.
TButtonParts TButton::Parts(TRect R) const {
  TButtonParts parts;
  // Only the plain index decides whether there is an image. Layout therefore stays the same when
  // the button becomes hot or pressed, and a state image shows only if the plain index is valid
  // too.
  parts.HasImage = FImages && FImageIndex >= 0 && FImageIndex < FImages->Count();
  if (parts.HasImage) {
    const TImageMargins& m = FImageMargins;
    const Integer boxW = FImages->Width() + m.Left + m.Right, boxH = FImages->Height() + m.Top + m.Bottom;
    const TImageAlignment align = FStyle == bsCommandLink ? iaLeft : FImageAlignment;
    const Integer middleX = R.Left + (R.Width() - boxW) / 2, middleY = R.Top + (R.Height() - boxH) / 2;
    TPoint box;
    switch (align) {
      case iaLeft:
        box = {R.Left + 3, FStyle == bsCommandLink ? R.Top + 15 : middleY};
        R.Left += boxW + 3;
        break;
      case iaRight:
        box = {R.Right - 3 - boxW, middleY};
        R.Right -= boxW + 3;
        break;
      case iaTop:
        box = {middleX, R.Top + 3};
        R.Top += boxH + 3;
        break;
      case iaBottom:
        box = {middleX, R.Bottom - 3 - boxH};
        R.Bottom -= boxH + 3;
        break;
      case iaCenter:
        box = {middleX, middleY};
        break;
    }
    // The box includes the margins; the image itself starts inside them.
    parts.ImageAt = {box.X + m.Left, box.Y + m.Top};
  }
  // Without an image the standard glyph takes a fixed 32 by 32 square, and the caption starts 40
  // pixels in: 35 for the glyph and 5 of space. With an image 16 wide and no margins it starts at
  // 24. Caption and image both begin 15 below the top.
  if (FStyle == bsCommandLink) {
    if (!parts.HasImage) {
      parts.Glyph = {3, 10, 35, 42};
      R.Left += 35;
    }
    R.Top += 15;
    R.Left += 5;
  } else if (FStyle == bsSplitButton) {
    R.Right -= kSplitWidth;
    R.Left += 10;
    // Measured from the whole control rather than from R, which Paint may have shrunk by the
    // outline.
    parts.DropDown = {Width() - kSplitWidth, 0, Width(), Height()};
  }
  parts.Caption = R;
  return parts;
}

void TButton::DropDownClick() {
  FDropDownPressed = true;
  Invalidate();
  // The handler, or an entry of the menu, may close the form and free the button with it.
  const TComponentWatch<TButton> self(this);
  // Runs on each way out, also when the handler throws, so the part does not stay sunken. It must
  // look at the watch first, as the button may be gone by then.
  TScopeExit released([&] {
    if (!self) return;
    FDropDownPressed = false;
    Invalidate();
  });
  if (OnDropDownClick) OnDropDownClick(this);
  // The event comes before the menu, and the menu opens only if the button outlived the handler.
  // It opens at the button's lower left corner.
  if (self && FDropDownMenu) {
    const TPoint p = ClientToScreen({0, Height()});
    FDropDownMenu->SetPopupComponent(this);
    FDropDownMenu->Popup(p.X, p.Y);
  }
}

void TButton::Click() {
  // The form is looked up before the handler runs, since a freed button could no longer be asked.
  // A modal result of 0 leaves the form's own result alone.
  TCustomForm* form = GetParentForm(this);
  const TComponentWatch<TButton> self(this);  // the handler may free the button with its form
  TButtonControl::Click();
  if (self && form != nullptr && FModalResult != 0) form->SetModalResult(FModalResult);
}

void TButton::CMDialogKey(TMessage& M) {
  // Enter belongs to the button that is active now, which need not be the default one; Escape
  // belongs to one with FCancel set. Both are left alone while Alt or Ctrl is held.
  const bool enter = M.WParam == VK_RETURN && FActive;
  const bool escape = M.WParam == VK_ESCAPE && FCancel;
  if ((enter || escape) && (KeyboardShiftState() & (ssAlt | ssCtrl)) == 0 && CanFocus()) {
    // Click may free the button, so afterwards only the message is written to and no member is
    // touched.
    Click();
    M.Result = 1;
    return;
  }
  Inherited<TButtonControl>(M);
}

void TButton::CMDialogChar(TMessage& M) {
  if (IsAccel(static_cast<Char>(M.WParam), Caption()) && CanFocus()) {
    Click();
    M.Result = 1;
    return;
  }
  Inherited<TButtonControl>(M);
}

void TButton::CMFocusChanged(TMessage& M) {
  // LParam: the control that now has the focus.
  auto* focused = reinterpret_cast<TWinControl*>(M.LParam);
  const bool wasActive = FActive;
  // A focused button takes Enter over from the default one. With OK as the default, moving to
  // Cancel makes Cancel active and OK not; moving on to an edit field returns each to its
  // FDefault, so OK is active again.
  if (focused != nullptr && focused->InheritsFrom(TButton::StaticClass()))
    FActive = focused == this;
  else
    FActive = FDefault;
  if (FActive != wasActive) {
    Invalidate();
    TellActive();
  }
  Inherited<TButtonControl>(M);
}

void TButton::Paint() {
  TRect r = ClientRect();
  // Held down with Space, or with the mouse while the press still counts as a click.
  const bool pressed = SpacePressed() || (MouseCapture() && (ControlState() & csClicked));
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  if (FActive || Focused()) {
    // The button that answers Enter has a dark outline around its face.
    Canvas()->Brush()->SetColor(cl3DDkShadow);
    Canvas()->FrameRect(r);
    // The frame, the image and the caption are laid out inside the outline, so they move in by one
    // pixel when it appears.
    r.Inflate(-1, -1);
  }
  DrawButtonFrame(*Canvas(), r, pressed);
  const TButtonParts parts = Parts(r);
  if (parts.HasImage) DrawStateImage(*Canvas(), *this, parts.ImageAt, pressed, FMouseIn);
  if (!parts.Glyph.IsEmpty()) {
    const TThemedButton glyph = !Enabled() ? tbCommandLinkGlyphDisabled : pressed ? tbCommandLinkGlyphPressed : tbCommandLinkGlyphNormal;
    TCustomStyle* system = TStyleManager::SystemStyle();
    system->DrawElement(Canvas(), system->GetElementDetails(glyph), parts.Glyph);
  }
  TRect text = parts.Caption;
  // The caption shifts with the sunken frame, while the image stays where it is.
  if (pressed) text.Offset(1, 1);
  if (FStyle == bsCommandLink) {
    DrawCommandLinkTexts(*Canvas(), text, *Font(), FActive, Caption(), FCommandLinkHint, tfLeft, Enabled() ? clNone : clGrayText);
  } else {
    if (FWordWrap) text.Inflate(-4, 0);  // the lines keep clear of the frame
    PaintCaption(text, tfCenter, FWordWrap);
  }
  if (!parts.DropDown.IsEmpty()) {
    // The drop-down part: a line before it, sunken while pressed, the arrow in its middle.
    TRect part = parts.DropDown;
    part.Inflate(0, -1);
    part.Right -= 1;
    if (FDropDownPressed) DrawButtonFrame(*Canvas(), part, true);
    DrawSplitPartMark(*Canvas(), part, clBtnShadow, Enabled() ? clBtnText : clGrayText);
  }
  // Drawn last so that nothing covers it. The brush is cleared or the rectangle would fill over
  // the caption, and both styles are set back for the next painting.
  if (Focused()) {
    TRect focus = r;
    focus.Inflate(-4, -4);
    Canvas()->Pen()->SetColor(clBtnText);
    Canvas()->Pen()->SetStyle(psDot);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Rectangle(focus);
    Canvas()->Pen()->SetStyle(psSolid);
    Canvas()->Brush()->SetStyle(bsSolid);
  }
}

// ---- TGlyphButtonControl

void TGlyphButtonControl::CMDialogChar(TMessage& M) {
  // Unlike TButton, which clicks without moving the focus, this control takes the focus first and
  // clicks only if it arrived.
  if (!IsAccel(static_cast<Char>(M.WParam), Caption()) || !CanFocus()) {
    Inherited<TButtonControl>(M);
    return;
  }
  // Set before the focus moves, so the key counts as handled even when the click does not follow.
  M.Result = 1;
  // Taking the focus runs OnExit and OnEnter, which may close the form for good.
  if (Survives(this, [this] { SetFocus(); }) && Focused()) Click();
}

void TGlyphButtonControl::SetRightToLeft(bool AValue) {
  if (FRightToLeft == AValue) return;
  FRightToLeft = AValue;
  Invalidate();
}

void TGlyphButtonControl::SetAlignment(TAlignment AValue) {
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  Invalidate();
}

// ---- TCheckBox -------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TGlyphButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  SetParentColor(true);
}

void TCheckBox::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  Invalidate();
}

void TCheckBox::SetState(TCheckBoxState AValue) {
  // Setting the same state again raises no click. A real change does, even when it comes from
  // code, unless clicks are disabled.
  if (FState == AValue) return;
  FState = AValue;
  Invalidate();
  if (!ClicksDisabled()) StateClick();
}

// Calls the inherited Click directly: this class's own Click toggles, which would change the state
// again from within the change.
void TCheckBox::StateClick() { TButtonControl::Click(); }

void TCheckBox::ActionChange(TObject* Sender, bool CheckDefaults) {
  // Taking the action's visibility may close the form for good, with this box (TControl).
  if (!Survives(this, [&] { TButtonControl::ActionChange(Sender, CheckDefaults); })) return;
  // With CheckDefaults set, a box that is already checked keeps its state. Clicks are off while
  // the state is copied, so that taking it over from the action does not count as the user's
  // click.
  if (auto* a = dynamic_cast<TCustomAction*>(Sender); a && (!CheckDefaults || !Checked())) {
    SetClicksDisabled(true);
    TScopeExit enable([&] { SetClicksDisabled(false); });
    SetChecked(a->Checked());
  }
}

// ---- TButtonActionLink

bool TButtonActionLink::IsCheckedLinked() {
  auto* box = dynamic_cast<TCheckBox*>(FClient);
  // The link holds only while box and action agree. A box that was given a different state of its
  // own is no longer overwritten by the action.
  return TControlActionLink::IsCheckedLinked() && box && box->Checked() == CustomAction()->Checked();
}

void TButtonActionLink::SetChecked(bool AValue) {
  if (!IsCheckedLinked()) return;
  // The cast needs no check, as IsCheckedLinked has just established that the client is a check
  // box.
  auto* box = static_cast<TCheckBox*>(FClient);
  box->SetClicksDisabled(true);
  TScopeExit enable([&] { box->SetClicksDisabled(false); });
  box->SetChecked(AValue);
}

// With FAllowGrayed the order is unchecked, grayed, checked and round again. Without it the box
// goes between unchecked and checked, and a grayed state set by code leads to checked.
void TCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

// The click event is raised from SetState after the change, so a handler already sees the new
// state.
void TCheckBox::Click() { Toggle(); }

void TCheckBox::Paint() {
  const TRect client = ClientRect();
  Canvas()->Brush()->SetColor(BackgroundColor());
  Canvas()->FillRect(client);
  const Integer size = 13;
  // Centres the box vertically: in the default height of 17 it starts at 2 and ends at 15.
  const Integer top = (client.Height() - size) / 2;
  const Integer left = GlyphAtRight() ? client.Right - size : 0;
  const TRect box{left, top, left + size, top + size};
  Canvas()->Brush()->SetColor(Enabled() && FState != cbGrayed ? clWindow : clBtnFace);
  Canvas()->FillRect(box);
  DrawButtonFrame(*Canvas(), box, true);
  if (FState != cbUnchecked) {
    // A tick of three-pixel-thick strokes.
    Canvas()->Pen()->SetColor(Enabled() && FState == cbChecked ? clWindowText : clGrayText);
    // The same two strokes are drawn three times, each one pixel lower, which gives the thickness.
    // A grayed state gets the tick too, in grey.
    for (Integer d = 0; d < 3; ++d) {
      Canvas()->MoveTo(left + 3, top + 5 + d);
      Canvas()->LineTo(left + 5, top + 7 + d);
      Canvas()->LineTo(left + 10, top + 2 + d);
    }
  }
  PaintCaptionBeside(size, GlyphAtRight(), RightToLeft(), FWordWrap);
}

// ---- TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TGlyphButtonControl(AOwner) {
  // A radio button's second press checks nothing more: a double click on it stays one (a choice
  // list confirms its choice by it).
  SetControlStyle(ControlStyle() | csDoubleClicks);
  SetBounds(0, 0, 113, 17);
  SetParentColor(true);
}

void TRadioButton::SetChecked(bool AValue) {
  if (FChecked == AValue) return;
  // Set before the siblings are visited. Each of them gets SetChecked(false), which returns before
  // the loop, so the calls neither recurse further nor raise clicks. The group is made of the
  // radio buttons directly on the same parent, and unchecking one by code leaves the group without
  // a choice.
  FChecked = AValue;
  Invalidate();
  if (!AValue) return;
  if (TWinControl* parent = Parent())
    for (Integer i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this) other->SetChecked(false);
  // The click comes last, when the group is consistent again, and its handler may free the button.
  if (!ClicksDisabled()) TButtonControl::Click();
}

// Pressing a button that is already checked ends in SetChecked's first test and raises no click.
void TRadioButton::Click() { SetChecked(true); }

void TRadioButton::WndProc(TMessage& Message) {
  // Taking the focus runs OnExit and OnEnter, which may close the form for good, with this button.
  if (!Survives(this, [&] { TGlyphButtonControl::WndProc(Message); })) return;
  // Focus that arrives without the left mouse button checks this one, as when moving through a
  // group by keyboard. With the mouse button down the press itself leads to the click, so it is
  // not raised here.
  if (Message.Msg != WM_SETFOCUS || FChecked || (ControlState() & csLButtonDown) || !Focused()) return;
  // WParam of WM_SETFOCUS is the window that lost the focus. Coming from a control other than a
  // radio button of the same group, the focus leaves the choice as it is.
  if (auto* from = dynamic_cast<TRadioButton*>(FindControl(static_cast<HWND>(Message.WParam)));
      from && from != this && from->Parent() == Parent())
    Click();
}

void TRadioButton::Paint() {
  const TRect client = ClientRect();
  Canvas()->Brush()->SetColor(ShownBackground(*this));
  Canvas()->FillRect(client);
  const Integer size = 12;
  const Integer top = (client.Height() - size) / 2;
  const Integer left = GlyphAtRight() ? client.Right - size : 0;
  const TRect ring{left, top, left + size, top + size};
  Canvas()->Pen()->SetColor(clBtnShadow);
  Canvas()->Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
  Canvas()->Ellipse(ring);
  if (FChecked) {
    Canvas()->Pen()->SetColor(Enabled() ? clWindowText : clGrayText);
    Canvas()->Brush()->SetColor(Enabled() ? clWindowText : clGrayText);
    // The dot is inset by 4 on each side, leaving 4 by 4 pixels of the 12 pixel ring.
    Canvas()->Ellipse(TRect{ring.Left + 4, ring.Top + 4, ring.Right - 4, ring.Bottom - 4});
  }
  PaintCaptionBeside(size, GlyphAtRight(), RightToLeft());
}

}  // namespace vcl
