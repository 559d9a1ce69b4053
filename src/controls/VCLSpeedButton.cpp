/*
 * Draws a button with a glyph and a caption and turns mouse input into clicks and group choices.
 * FDown is the lasting choice within a group, FState the look on screen; handlers and setters
 * change them and call for a repaint, and Paint measures, lays out and draws. Glyph pieces are cut
 * on first use into slots of the shared cache and given back when the bitmap or its split changes.
 * Buttons of a group reach each other through a message broadcast by their parent. The action link
 * copies an action's state and image to the button as long as the two still agree.
 */
#include "controls/VCLSpeedButton.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "ui/Actions.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdLabels.h"
#include "ui/Themes.h"

namespace qvcl {

using namespace vcl;

TVCLCustomSpeedButton::TVCLCustomSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  SetBounds(0, 0, 23, 22);
  SetControlStyle(csCaptureMouse | csDoubleClicks);
  SetParentFont(true);
  SetColor(clBtnFace);
  // A change of the bitmap's pixels reaches GlyphChanged, which drops the pieces cut from the old
  // ones.
  FGlyph->OnChange = TNotifyEvent(this, &TVCLCustomSpeedButton::GlyphChanged);
  FImageChangeLink.OnChange = TNotifyEvent(this, &TVCLCustomSpeedButton::ImageListChange);
}

TVCLCustomSpeedButton::~TVCLCustomSpeedButton() {
  // Cut off first, so that nothing in the teardown calls back into a half-destroyed button.
  FGlyph->OnChange = nullptr;
  // The change link leaves its list itself (a list freed first has let go of it already: FImages
  // may be gone when the owner frees its components).
  FImageChangeLink.OnChange = nullptr;
  // The slots go back first: the cache can be freed only when it holds no list, and a list stays
  // while it lends a slot.
  ReleaseGlyphImages();
  ReleaseGlyphCache();
}

void TVCLCustomSpeedButton::GlyphChanged(TObject*) {
  ReleaseGlyphImages();
  Invalidate();
}

// May be called repeatedly: without a list it does nothing. Each slot returns to -1, so
// PreparedGlyph cuts the piece anew, and the list pointer is dropped because ReturnList may have
// freed the list.
void TVCLCustomSpeedButton::ReleaseGlyphImages() noexcept {
  if (!FGlyphList) return;
  for (Integer& slot : FGlyphSlots) {
    FGlyphList->Delete(slot);
    slot = -1;
  }
  if (TVCLGlyphCache* cache = GlyphCache()) cache->ReturnList(FGlyphList);
  FGlyphList = nullptr;
}

// Cuts piece ASub from the strip on first use and keeps its slot for later paints. A 64 x 16 glyph
// of four pieces has w = 16, so piece 2 is copied from x = 32. ASub must be below FNumGlyphs, and
// the caller rules out an empty piece first, since a list refuses sizes below 1.
Integer TVCLCustomSpeedButton::PreparedGlyph(Integer ASub) {
  const Integer w = FGlyph->Width() / FNumGlyphs, h = FGlyph->Height();
  if (!FGlyphList) FGlyphList = AcquireGlyphCache().GetList(w, h);
  Integer& slot = FGlyphSlots[ASub];
  if (slot < 0) {
    TBitmap piece;
    piece.SetSize(w, h);
    piece.Canvas()->CopyRect(Rect(0, 0, w, h), FGlyph->Canvas(), Bounds(ASub * w, 0, w, h));
    slot = FGlyphList->AddMasked(&piece, FGlyph->TransparentColor());
  }
  return slot;
}

void TVCLCustomSpeedButton::Click() { TGraphicControl::Click(); }

void TVCLCustomSpeedButton::SetGroupIndex(Integer AValue) {
  if (FGroupIndex == AValue) return;
  FGroupIndex = AValue;
  if (FGroupIndex == 0 && FDown) {
    // Out of any group a button never stays down: left down, nothing could raise it again.
    FDown = false;
    FState = bsUp;
    Invalidate();
  }
  // A button that joins a group while down raises the member that was down there; its FAllowAllUp
  // passes to the group as well.
  NotifyGroup();
}

// The group shares this flag: the other members copy it in CMButtonPressed.
void TVCLCustomSpeedButton::SetAllowAllUp(bool AValue) {
  if (FAllowAllUp == AValue) return;
  FAllowAllUp = AValue;
  NotifyGroup();
}

void TVCLCustomSpeedButton::SetDown(bool AValue) {
  if (FGroupIndex == 0) AValue = false;
  if (AValue == FDown) return;
  // In a group that must keep one button down, the down one cannot be raised from here; it rises
  // through CMButtonPressed when another member goes down.
  if (FDown && !FAllowAllUp) return;
  FDown = AValue;
  if (AValue) {
    // In the middle of a click FState is bsDown and the pressed look is already showing; MouseUp
    // asks for the repaint itself.
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
  } else {
    FState = bsUp;
    Repaint();
  }
  // Sent after FDown is set, because the receivers read it from the sender.
  if (AValue) NotifyGroup();
}

// Carries the group number and the sender through the parent, so a group consists of buttons with
// the same parent.
void TVCLCustomSpeedButton::NotifyGroup() {
  if (FGroupIndex == 0 || !Parent()) return;
  TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
  Parent()->Broadcast(m);
}

void TVCLCustomSpeedButton::CMButtonPressed(TMessage& M) {
  auto* sender = reinterpret_cast<TVCLCustomSpeedButton*>(M.LParam);
  if (static_cast<Integer>(M.WParam) != FGroupIndex || sender == this || !sender) return;
  // The fields are set directly, since SetDown would refuse to raise a button while FAllowAllUp is
  // false. A sender that is up raises nobody and only passes its flag on.
  if (sender->FDown && FDown) {
    FDown = false;
    FState = bsUp;
    if (auto* action = dynamic_cast<vcl::TCustomAction*>(Action())) action->SetChecked(false);
    Invalidate();
  }
  FAllowAllUp = sender->FAllowAllUp;
}

void TVCLCustomSpeedButton::SetFlat(bool AValue) {
  if (FFlat == AValue) return;
  FFlat = AValue;
  Invalidate();
}

void TVCLCustomSpeedButton::SetLayout(TButtonLayout AValue) {
  if (FLayout == AValue) return;
  FLayout = AValue;
  Invalidate();
}

void TVCLCustomSpeedButton::SetMargin(Integer AValue) {
  // -1 is the lowest value taken and has the layout work the margin out.
  if (AValue == FMargin || AValue < -1) return;
  FMargin = AValue;
  Invalidate();
}

void TVCLCustomSpeedButton::SetSpacing(Integer AValue) {
  // A negative spacing has the layout work the gap out.
  if (AValue == FSpacing) return;
  FSpacing = AValue;
  Invalidate();
}

void TVCLCustomSpeedButton::SetTransparent(bool AValue) {
  if (AValue == FTransparent) return;
  FTransparent = AValue;
  // A csOpaque control promises to cover its whole rectangle, so the parent need not paint behind
  // it; a transparent button has to withdraw that promise.
  SetControlStyle(AValue ? (ControlStyle() & ~csOpaque) : (ControlStyle() | csOpaque));
  Invalidate();
}

void TVCLCustomSpeedButton::SetGlyph(const TBitmap* AValue) {
  if (AValue) FGlyph->Assign(*AValue);
  else FGlyph->SetSize(0, 0);
  // When the width is a multiple of the height, the pieces are taken as squares: 64 x 16 gives 4
  // and 16 x 16 gives 1. 80 x 16 would give 5, above the limit of four, and counts as a single
  // picture. Another shape, such as 40 x 16, or an empty glyph keeps the present FNumGlyphs.
  const Integer h = FGlyph->Height(), w = FGlyph->Width();
  if (h > 0 && w % h == 0) {
    const Integer n = w / h;
    FNumGlyphs = n < 5 ? std::max<Integer>(n, 1) : 1;
  }
  ReleaseGlyphImages();
  Invalidate();
}

void TVCLCustomSpeedButton::SetNumGlyphs(Integer AValue) {
  // FNumGlyphs is a divisor in the size calculations and must never be zero; values above 4 become
  // 4.
  if (AValue <= 0) return;
  FNumGlyphs = std::min<Integer>(AValue, 4);
  ReleaseGlyphImages();
  Invalidate();
}

// The list is not owned. The old one loses both registrations before the pointer moves; the new
// one gets a free notification, so that Notification can clear FImages when the list goes.
void TVCLCustomSpeedButton::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  if (FImages) {
    FImages->UnRegisterChanges(&FImageChangeLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = AValue;
  if (FImages) {
    FImages->RegisterChanges(&FImageChangeLink);
    FImages->FreeNotification(this);
  }
  Invalidate();
}

void TVCLCustomSpeedButton::ImageListChange(TObject*) {
  if (!Destroying()) Invalidate();
}

void TVCLCustomSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && FImages && AComponent == FImages) {
    // The list is going: no change link to leave, it leaves its links itself.
    FImages = nullptr;
    if (!Destroying()) Invalidate();
  }
}

void TVCLCustomSpeedButton::SetImageIndex(Integer AValue) {
  FImageIndex = AValue;
  Invalidate();
}
// -1 means no picture of its own: DrawGlyph then draws FImageIndex in the disabled look.
void TVCLCustomSpeedButton::SetDisabledImageIndex(Integer AValue) {
  FDisabledImageIndex = AValue;
  Invalidate();
}
void TVCLCustomSpeedButton::SetHotImageIndex(Integer AValue) {
  FHotImageIndex = AValue;
  Invalidate();
}
// Also shown under the pointer when FDrawHotAsExclusive is set, because Paint then draws the
// button as bsDown.
void TVCLCustomSpeedButton::SetPressedImageIndex(Integer AValue) {
  FPressedImageIndex = AValue;
  Invalidate();
}
void TVCLCustomSpeedButton::SetSelectedImageIndex(Integer AValue) {
  FSelectedImageIndex = AValue;
  Invalidate();
}

void TVCLCustomSpeedButton::SetDrawTextFlags(Integer AValue) {
  FDrawTextFlags = AValue;
  Invalidate();
}

void TVCLCustomSpeedButton::SetDrawTransparentBorder(bool AValue) {
  FDrawTransparentBorder = AValue;
  Invalidate();
}

void TVCLCustomSpeedButton::SetDrawAsLink(bool AValue) {
  FDrawAsLink = AValue;
  if (AValue) SetCursor(crHandPoint);
  Invalidate();
}

// The size of one piece, not of the strip: a 64 x 16 glyph of four pieces gives 16 x 16. A result
// of {0, 0} makes the layout leave out the spacing.
TSize TVCLCustomSpeedButton::GlyphSize() const {
  if (FImages && FImageIndex != -1) return {FImages->Width(), FImages->Height()};
  if (FGlyph->Width() > 0 && FGlyph->Height() > 0) return {FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
  return {0, 0};
}

void TVCLCustomSpeedButton::LayoutGlyphAndCaption(const TRect& C, TSize G, TSize T, TRect& GR, TRect& TR) {
  // Margin and Spacing may be any Integer: the positions are worked out in 64 bits and brought back
  // into the Integer range, where a far-off glyph or caption simply lies outside the button.
  using Wide = std::int64_t;
  const Wide cx = C.Width(), cy = C.Height();
  Wide gx = 0, gy = 0, tx = 0, ty = 0;
  const bool horz = FLayout == blGlyphLeft || FLayout == blGlyphRight;
  // The axis across the layout is centred here, an odd remainder rounded up: a glyph 15 high in 20
  // starts at (5 + 1) / 2 = 3. The other axis is set by the switch below.
  if (horz) {
    gy = (cy - G.cy + 1) / 2;
    ty = (cy - T.cy + 1) / 2;
  } else {
    gx = (cx - G.cx + 1) / 2;
    tx = (cx - T.cx + 1) / 2;
  }
  Wide spacing = FSpacing, margin = FMargin;
  // A glyph or caption alone needs no gap; zero also keeps a negative spacing from the thirds
  // rule, so the single part is centred.
  if (T.cx == 0 || G.cx == 0) spacing = 0;
  const Wide clientLen = horz ? cx : cy;
  const Wide glyphLen = horz ? G.cx : G.cy;
  const Wide textLen = horz ? T.cx : T.cy;
  // Take a length of 100, a glyph of 16 and a text of 40. Spacing 4 gives a margin of (100 - 60 +
  // 1) / 2 = 20 and the text starts at 40. A negative spacing splits the free 44 in three: margin
  // and gap are 14 each and the text starts at 44.
  if (margin == -1) {
    if (spacing < 0) {
      margin = (clientLen - glyphLen - textLen) / 3;
      spacing = margin;
    } else {
      margin = (clientLen - (glyphLen + spacing + textLen) + 1) / 2;
    }
  } else if (spacing < 0) {
    // With a fixed margin the caption is centred in what the glyph leaves: margin 8 in the same
    // example gives (100 - 24 - 40) / 2 = 18.
    spacing = (clientLen - (margin + glyphLen) - textLen) / 2;
  }
  // For right and bottom the margin counts from the far edge and the caption lies before the
  // glyph: with length 100, margin 20 and spacing 4, the glyph starts at 64 and a text of 40 at
  // 20.
  switch (FLayout) {
    case blGlyphLeft:
      gx = margin;
      tx = gx + G.cx + spacing;
      break;
    case blGlyphRight:
      gx = cx - margin - G.cx;
      tx = gx - spacing - T.cx;
      break;
    case blGlyphTop:
      gy = margin;
      ty = gy + G.cy + spacing;
      break;
    case blGlyphBottom:
      gy = cy - margin - G.cy;
      ty = gy - spacing - T.cy;
      break;
  }
  // Far enough outside any button that a rectangle's right or bottom edge still fits an Integer.
  const auto at = [](Integer AOrigin, Wide AOffset) {
    constexpr Wide kFar = 1 << 30;
    return static_cast<Integer>(std::clamp<Wide>(AOrigin + AOffset, -kFar, kFar));
  };
  GR = Bounds(at(C.Left, gx), at(C.Top, gy), G.cx, G.cy);
  TR = Bounds(at(C.Left, tx), at(C.Top, ty), T.cx, T.cy);
}

void TVCLCustomSpeedButton::DrawGlyph(TRect At, TButtonState AState) {
  TCanvas& c = *Canvas();
  // An image list takes precedence over the glyph bitmap: with an index outside it, nothing is
  // drawn at all.
  if (FImages) {
    Integer index = FImageIndex;
    if (AState == bsDisabled && FDisabledImageIndex != -1) index = FDisabledImageIndex;
    else if (AState == bsDown && FPressedImageIndex != -1) index = FPressedImageIndex;
    else if (AState == bsExclusive && FSelectedImageIndex != -1) index = FSelectedImageIndex;
    if (index < 0 || index >= FImages->Count()) return;
    // The last argument asks for the dimmed look only when the disabled state has no picture of
    // its own; a picture meant for it is drawn as it is.
    FImages->Draw(&c, At.Left, At.Top, index, !(AState == bsDisabled && FDisabledImageIndex == -1));
    FLastImage = index;
    return;
  }
  if (FGlyph->Width() / FNumGlyphs == 0 || FGlyph->Height() == 0) return;
  // The state's number serves as the piece's number; a state beyond the last piece shows piece 0.
  Integer sub = AState;
  if (AState == bsDown && FNumGlyphs < 3) sub = bsUp;
  if (sub >= FNumGlyphs) sub = 0;
  // Has to come before the fill below, which reads FGlyphList: the pointer is null until the first
  // piece is prepared.
  const Integer slot = PreparedGlyph(sub);
  if (!FTransparent && AState != bsExclusive) {
    // An opaque button shows the glyph's masked pixels in the button face colour.
    c.Brush()->SetColor(clBtnFace);
    c.Brush()->SetStyle(bsSolid);
    c.FillRect(Bounds(At.Left, At.Top, FGlyphList->Width(), FGlyphList->Height()));
  }
  FGlyphList->Draw(&c, At.Left, At.Top, slot);
  FLastGlyph = sub;
}

void TVCLCustomSpeedButton::DrawCaption(const TRect& At, TButtonState AState) {
  TCanvas& c = *Canvas();
  const String caption = Text();
  if (caption.empty()) return;
  // A clear brush keeps the text from painting a box over the face and the glyph.
  c.Brush()->SetStyle(bsClear);
  TTextFormat fmt = tfCenter | tfVerticalCenter | tfNoClip;
  if (FDrawTextFlags & DT_WORDBREAK) fmt &= ~tfSingleLine;
  else fmt |= tfSingleLine;
  if (FDrawTextFlags & DT_END_ELLIPSIS) fmt |= tfEndEllipsis;
  // The accelerator marks are not drawn; the accelerator is underlined. A word-break caption is
  // drawn in the lines its rectangle's width leaves, each line centred.
  Integer hotKey = -1;
  const String shown = StripAmpersands(caption, hotKey);
  // The wrapped path takes the stripped text with the accelerator's position, the one-line path
  // the caption with its marks still in it.
  const auto draw = [&](TRect AR) {
    if (FDrawTextFlags & DT_WORDBREAK) TextRectWrapped(c, AR, shown, tfCenter, false, hotKey);
    else TextRectHotKey(c, AR, caption, fmt);
  };
  if (FDrawAsLink) {
    c.Font()->SetColor(AState == bsDisabled ? FDrawAsLinkDisabledColor : FDrawAsLinkEnabledColor);
    draw(At);
  } else if (AState == bsDisabled) {
    // The etched look: a light copy one pixel down and right, then the dark text over it. The
    // other order would put the light copy on top.
    TRect shifted = At;
    shifted.Offset(1, 1);
    c.Font()->SetColor(clBtnHighlight);
    draw(shifted);
    c.Font()->SetColor(clBtnShadow);
    draw(At);
  } else {
    draw(At);
  }
}

void TVCLCustomSpeedButton::Paint() {
  // FState follows Enabled at paint time. Clearing FDragging ends a press that was held when the
  // button was disabled, so its release is no click; once enabled again, a down group button
  // returns to bsExclusive.
  if (!Enabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = (FDown && FGroupIndex != 0) ? bsExclusive : bsUp;
  }
  TCanvas& c = *Canvas();
  // The canvas gets a copy, so the underline and the caption colours do not alter the control's
  // own font. It is set before the caption is measured, as the extents depend on it.
  c.Font()->Assign(*Font());
  if (FDrawAsLink) c.Font()->SetStyle(c.Font()->Style() | fsUnderline);
  TRect r = ClientRect();
  if (!FTransparent) {
    c.Brush()->SetColor(Color());
    c.FillRect(r);
  }
  if (FDrawTransparentBorder && !StyleServices()->IsSystemStyle()) r.Inflate(-1, -1);
  const bool pressed = FState == bsDown || FState == bsExclusive;
  const bool hot = FMouseInControl && Enabled();
  // A flat button has a frame only while hot or pressed, a link never.
  const bool drawFrame = !FDrawAsLink && (!FFlat || hot || pressed);
  if (drawFrame) {
    // A raised frame, sunken when pressed.
    const TColor tl = pressed ? clBtnShadow : clBtnHighlight, br = pressed ? clBtnHighlight : cl3DDkShadow;
    c.Pen()->SetColor(tl);
    c.MoveTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Left, r.Top);
    c.LineTo(r.Right - 1, r.Top);
    c.Pen()->SetColor(br);
    c.LineTo(r.Right - 1, r.Bottom - 1);
    // LineTo leaves its end point undrawn, so the line runs one pixel past the left edge to cover
    // the corner.
    c.LineTo(r.Left - 1, r.Bottom - 1);
  }
  r.Inflate(-1, -1);
  if (pressed && FState == bsExclusive && !(FFlat && hot) && !FDrawAsLink) {
    c.Brush()->SetColor(cl3DLight);
    c.Brush()->SetStyle(bsSolid);
    c.FillRect(r);
  }
  // Done after the face is filled, so that only the glyph and caption shift when pressed.
  if (pressed) r.Offset(1, 1);
  const TRect content = GetContentRect(r);
  const TSize glyph = GlyphSize();
  TSize caption{0, 0};
  Integer hotKey = -1;
  // The caption as shown: its accelerator marks are not drawn.
  const String shown = StripAmpersands(Text(), hotKey);
  if (!Text().empty()) {
    caption = c.TextExtent(shown);
    // A caption that may break into lines or end in an ellipsis takes the room the glyph leaves it,
    // so that the pair stays on the button; any other caption keeps its one line as long as it is.
    if (FDrawTextFlags & (DT_WORDBREAK | DT_END_ELLIPSIS)) {
      // Beside a glyph the room shrinks: content 100 wide, glyph 16, spacing 4 and margin -1 leave
      // 80. Negative spacing and margin stand for automatic values and count as zero.
      Integer room = content.Width();
      if ((FLayout == blGlyphLeft || FLayout == blGlyphRight) && glyph.cx > 0)
        room -= glyph.cx + std::max<Integer>(FSpacing, 0) + std::max<Integer>(FMargin, 0);
      // Wrapping needs a positive width even when the glyph fills the button.
      room = std::max<Integer>(room, 1);
      if (FDrawTextFlags & DT_WORDBREAK) {
        Integer widest = 0;
        const std::vector<String> lines = WrapTextLines(c, shown, room);
        for (const String& line : lines) widest = std::max(widest, c.TextWidth(line));
        // The widest line, not the whole room, is the caption's width, so that the pair is still
        // centred. Three lines of 13 are 39 high.
        caption = {std::min(widest, room), caption.cy * static_cast<Integer>(lines.size())};
      } else {
        caption.cx = std::min(caption.cx, room);
      }
    }
  }
  TRect gr, tr;
  LayoutGlyphAndCaption(content, glyph, caption, gr, tr);
  if (FDrawTextFlags & DT_END_ELLIPSIS) {
    // A caption wider than its room is cut to the room beside the glyph, so that it ends in an
    // ellipsis instead of losing letters at both ends.
    Integer left = content.Left, right = content.Right;
    // With content from 0 to 60, a left glyph ending at 20 and a caption from 10 to 70, the
    // caption becomes 20 to 60. The right edge is never put before the left one.
    if (glyph.cx > 0 && FLayout == blGlyphLeft) left = std::max(left, gr.Right);
    if (glyph.cx > 0 && FLayout == blGlyphRight) right = std::min(right, gr.Left);
    if (tr.Left < left || tr.Right > right) {
      tr.Left = std::max(tr.Left, left);
      tr.Right = std::max(tr.Left, std::min(tr.Right, right));
    }
  }
  // Changes only which glyph and caption look is drawn; the frame and the pressed shift above
  // follow FState.
  const TButtonState drawState = (FDrawHotAsExclusive && hot && FState != bsDisabled) ? bsDown : FState;
  // Reset first, so that a paint that draws no picture leaves -1 in both.
  FLastImage = FLastGlyph = -1;
  DrawGlyph(gr, drawState);
  // A caption longer than the room stays inside it: what a descendant draws beside the content
  // (a drop-down mark) is not written over.
  if (IPaintDevice* d = c.Device()) {
    // The clip must not outlast the caption, so it lies between save and restore; the glyph is
    // drawn before it and is not cut.
    d->SaveState();
    d->IntersectClipRect(content);
    DrawCaption(tr, drawState);
    d->RestoreState();
  } else {
    DrawCaption(tr, drawState);
  }
  FLastGlyphRect = gr;
  FLastCaptionRect = tr;
}

bool TVCLCustomSpeedButton::Inside(Integer X, Integer Y) {
  return X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
}

// Survives runs the inherited handler and tells whether the button still exists; after false no
// member may be touched. The other mouse handlers follow the same pattern.
void TVCLCustomSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may close the form for good, with this button.
  if (!vcl::Survives(this, [&] { TGraphicControl::MouseDown(Button, Shift, X, Y); })) return;
  // A handler that took the mouse away (it showed a dialog) ended the press there.
  if (Button == mbLeft && (ControlStyle() & csCaptureMouse) && !MouseCapture()) return;
  if (Button == mbLeft && Enabled()) {
    // A button that is already down keeps its bsExclusive look during the press. FDragging still
    // marks the press, and without it MouseUp ignores the release.
    if (!FDown) {
      FState = bsDown;
      Invalidate();
    }
    FDragging = true;
  }
}

void TVCLCustomSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // OnMouseMove may close the form for good, with this button.
  if (!vcl::Survives(this, [&] { TGraphicControl::MouseMove(Shift, X, Y); })) return;
  if (FDragging) {
    // The pressed look comes and goes as the held pointer enters and leaves; a down button looks
    // the same either way.
    const TButtonState s = Inside(X, Y) ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
    if (s != FState) {
      FState = s;
      Invalidate();
    }
  } else if (!FMouseInControl) {
    UpdateHotTracking();
  }
}

void TVCLCustomSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseUp may close the form for good, with this button.
  if (!vcl::Survives(this, [&] { TGraphicControl::MouseUp(Button, Shift, X, Y); })) return;
  if (!FDragging) return;
  // Cleared before Click, so that a handler that runs messages of its own does not find a press
  // still going on.
  FDragging = false;
  // A button disabled or hidden while it was held is not clicked: the release is no press of it.
  const bool inside = Inside(X, Y) && Enabled() && Visible();
  if (FGroupIndex == 0) {
    FState = bsUp;
    // Whether the pointer is over the button is worked out afresh by UpdateHotTracking at the end.
    FMouseInControl = false;
    if (inside) Invalidate();
  } else if (inside) {
    const bool wasDown = FDown;
    SetDown(!FDown);
    if (FDown && !wasDown) Invalidate();
    // SetDown refused: this is the down button of a group that allows none to be up, and FState
    // goes back from the press to bsExclusive.
    if (FDown == wasDown) FState = FDown ? bsExclusive : bsUp;
  } else {
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // The click comes after the state and the group are settled, so a handler reads the new Down.
  if (inside) {
    const vcl::TComponentWatch<TVCLCustomSpeedButton> self(this);  // the handler may free the button
    Click();
    if (!self) return;
  }
  UpdateHotTracking();
}

// Compares the real pointer position with FMouseInControl and sends the enter or leave message
// only when they differ. This serves flat buttons alone and needs the parent's window.
void TVCLCustomSpeedButton::UpdateHotTracking() {
  if (!FFlat || !Enabled() || !Parent() || !Parent()->HandleAllocated()) return;
  const TPoint p = ScreenToClient(GetCursorPos());
  const bool over = p.X >= 0 && p.Y >= 0 && p.X < Width() && p.Y < Height();
  if (over != FMouseInControl) Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
}

void TVCLCustomSpeedButton::CMMouseEnter(TMessage& M) {
  if (!vcl::Survives(this, [&] { Inherited<TGraphicControl>(M); })) return;  // OnMouseEnter may close the form
  // With styles enabled any button turns hot. Otherwise only a flat one does, and not while it
  // holds the mouse.
  if ((FFlat && !FMouseInControl && Enabled() && !MouseCapture()) || StyleServices()->Enabled()) {
    FMouseInControl = true;
    if (Enabled()) Invalidate();
  }
}

void TVCLCustomSpeedButton::CMMouseLeave(TMessage& M) {
  if (!vcl::Survives(this, [&] { Inherited<TGraphicControl>(M); })) return;  // OnMouseLeave may close the form
  // Without styles a held flat button stays hot when the pointer leaves; MouseUp settles it after
  // the release.
  if ((FFlat && FMouseInControl && Enabled() && !FDragging) || StyleServices()->Enabled()) {
    FMouseInControl = false;
    if (Enabled()) Invalidate();
  }
}

void TVCLCustomSpeedButton::WMLButtonDblClk(TMessage& M) {
  // The press's OnMouseDown may close the form for good, with this button.
  if (!vcl::Survives(this, [&] { Inherited<TGraphicControl>(M); })) return;
  // Only a button that is down gets DblClick from here.
  if (FDown) DblClick();
}

void TVCLCustomSpeedButton::CMEnabledChanged(TMessage& M) {
  Inherited<TGraphicControl>(M);
  // A button enabled under a resting pointer becomes hot at once, without waiting for a mouse
  // move; for a disabled one the call returns immediately.
  UpdateHotTracking();
  Invalidate();
}

void TVCLCustomSpeedButton::CMDialogChar(TMessage& M) {
  // An accelerator: the character after a single "&" of the caption.
  const String t = Text();
  const Char key = static_cast<Char>(M.WParam);
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != u'&') continue;
    // A doubled mark is a literal "&" and is skipped as a pair: in "A && &B" the accelerator is B.
    // The first single mark decides, and the search ends there.
    if (t[i + 1] == u'&') {
      ++i;
      continue;
    }
    // Only a to z are folded; other characters must match exactly.
    auto up = [](Char ACh) { return (ACh >= u'a' && ACh <= u'z') ? static_cast<Char>(ACh - 32) : ACh; };
    if (up(t[i + 1]) == up(key) && Enabled() && Visible() && Parent() && Parent()->Showing()) {
      Click();
      M.Result = 1;
      return;
    }
    break;
  }
  Inherited<TGraphicControl>(M);
}

void TVCLCustomSpeedButton::CMRepaint(TMessage& M) {
  Inherited<TGraphicControl>(M);
  Invalidate();
}

// ---- Actions

void TVCLCustomSpeedButton::ActionChange(vcl::TObject* Sender, bool CheckDefaults) {
  // Taking the action's visibility may close the form for good, with this button.
  if (!vcl::Survives(this, [&] { vcl::TGraphicControl::ActionChange(Sender, CheckDefaults); })) return;
  auto* action = dynamic_cast<vcl::TCustomAction*>(Sender);
  if (!action) return;
  auto* link = dynamic_cast<TVCLSpeedButtonActionLink*>(ActionLink());
  if (FImages) {
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(action->ImageIndex());
    if (CheckDefaults || FGroupIndex == 0) SetGroupIndex(action->GroupIndex());
    return;
  }
  if (!link) return;
  // CheckDefaults means keeping what the button was given itself: a glyph that is not the action's
  // image stays, and the rest of the update is skipped.
  if (CheckDefaults && !FGlyph->Empty() && !link->GlyphShowsImage(action->ImageIndex())) return;
  link->SetLinkImageIndex(action->ImageIndex());
  // A glyph that shows another image is emptied so that the last line can fill it; one that
  // already shows this image is left alone.
  if (action->ImageIndex() != -1 && !link->GlyphShowsImage(action->ImageIndex())) SetGlyph(nullptr);
  if (CheckDefaults || FGroupIndex == 0) SetGroupIndex(action->GroupIndex());
  if (FGlyph->Empty()) link->CopyImageToGlyph(action->ImageIndex());
}

TVCLSpeedButtonActionLink::TVCLSpeedButtonActionLink(vcl::TControl* AClient) : vcl::TControlActionLink(AClient) {
  // This check is what lets Button() use a static_cast.
  if (!dynamic_cast<TVCLCustomSpeedButton*>(AClient))
    throw vcl::EInvalidCast(u"Invalid class typecast");
}

TVCLCustomSpeedButton* TVCLSpeedButtonActionLink::Button() const {
  return static_cast<TVCLCustomSpeedButton*>(FClient);
}

// Null without an action, an action list or an image list; the callers take that as having no
// image to show.
vcl::TCustomImageList* TVCLSpeedButtonActionLink::ActionImages() const {
  auto* action = dynamic_cast<vcl::TCustomAction*>(Action());
  return action && action->ActionList() ? action->ActionList()->Images() : nullptr;
}

bool TVCLSpeedButtonActionLink::IsCheckedLinked() {
  TVCLCustomSpeedButton* b = Button();
  // Linked only where SetDown can follow in both directions: outside a group it refuses to go
  // down, and without AllowAllUp it refuses to rise.
  return vcl::TControlActionLink::IsCheckedLinked() && b->GroupIndex() != 0 && b->AllowAllUp() &&
         b->Down() == CustomAction()->Checked();
}

bool TVCLSpeedButtonActionLink::IsGroupIndexLinked() {
  return vcl::TControlActionLink::IsGroupIndexLinked() && Button()->GroupIndex() == CustomAction()->GroupIndex();
}

bool TVCLSpeedButtonActionLink::IsImageIndexLinked() {
  if (!vcl::TControlActionLink::IsImageIndexLinked()) return false;
  // A glyph bitmap carries no index, so the one recorded by the link stands in for it.
  if (!Button()->Glyph()->Empty()) return FImageIndex == CustomAction()->ImageIndex();
  return Button()->ImageIndex() == CustomAction()->ImageIndex();
}

void TVCLSpeedButtonActionLink::SetChecked(bool AValue) {
  if (IsCheckedLinked()) Button()->SetDown(AValue);
}

void TVCLSpeedButtonActionLink::SetGroupIndex(Integer AValue) {
  if (IsGroupIndexLinked()) Button()->SetGroupIndex(AValue);
}

void TVCLSpeedButtonActionLink::SetImageIndex(Integer AValue) {
  // A button drawing from its own image list follows the index itself while it is linked.
  if (Button()->Images() && IsImageIndexLinked()) Button()->SetImageIndex(AValue);
  // A glyph is replaced only while it still shows the image of the old index; one set by hand
  // stays. An index outside the list empties the glyph.
  if (IsImageIndexLinked() || Button()->Glyph()->Empty()) {
    if (vcl::TCustomImageList* images = ActionImages()) {
      if (AValue < 0 || AValue >= images->Count())
        Button()->SetGlyph(nullptr);
      else if (Button()->Glyph()->Empty() || GlyphShowsImage(FImageIndex)) {
        Button()->SetGlyph(nullptr);
        CopyImageToGlyph(AValue);
      }
    }
  }
  // Recorded last, because the checks above compare with the old index.
  FImageIndex = AValue;
}

bool TVCLSpeedButtonActionLink::GlyphShowsImage(Integer AIndex) {
  vcl::TCustomImageList* images = ActionImages();
  const vcl::TBitmap* glyph = Button()->Glyph();
  if (!images || AIndex < 0 || AIndex >= images->Count() || glyph->Width() != images->Width() ||
      glyph->Height() != images->Height())
    return false;
  // Draws the image exactly as CopyImageToGlyph does, on the same fuchsia ground, so equal pixels
  // mean that the glyph is that copy. A change to one drawing must be made in the other, or no
  // glyph would be recognised.
  vcl::TBitmap image;
  image.SetSize(images->Width(), images->Height());
  image.Canvas()->Brush()->SetColor(vcl::clFuchsia);
  image.Canvas()->FillRect({0, 0, images->Width(), images->Height()});
  images->Draw(image.Canvas(), 0, 0, AIndex);
  return image.Image().Pixels == glyph->Image().Pixels;
}

void TVCLSpeedButtonActionLink::CopyImageToGlyph(Integer AIndex) {
  vcl::TCustomImageList* images = ActionImages();
  if (!images || AIndex < 0 || AIndex >= images->Count()) return;
  vcl::TBitmap image;
  image.SetSize(images->Width(), images->Height());
  image.Canvas()->Brush()->SetColor(vcl::clFuchsia);
  image.Canvas()->FillRect({0, 0, images->Width(), images->Height()});
  images->Draw(image.Canvas(), 0, 0, AIndex);
  // SetGlyph works out the number of pieces from the shape, so a square image becomes a single
  // piece.
  Button()->SetGlyph(&image);
}

}  // namespace qvcl
