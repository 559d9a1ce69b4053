/*
 * Decides when a tool bar's caption is stored and paints tool bars under a custom style. WndProc,
 * put in front of the control's own procedure, turns mouse, hot-item and drop-down messages into
 * FHotIndex, FMouseInControl and FArrowDownIndex and invalidates the control. The next WM_PAINT
 * reads that state: Paint fills the background, asks the bar about its buttons, picks faces
 * through ButtonState and FaceDrawn, adds arrows, texts and images, and ends with the edges.
 * FOldProc may run handlers that free the bar and the hook together, so members are used after it
 * only once survival is known.
 */
#include "components/QCLToolBar.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "components/HelperTComponent.h"
#include "components/QCLEdit.h"
#include "components/QCLStyleHooks.h"
#include "ui/Actions.h"
#include "ui/StdButtons.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace qcl {

using vcl::Integer;
using vcl::TCanvas;
using vcl::TColor;
using vcl::TMessage;
using vcl::TRect;

namespace {

// The position is packed as two signed 16-bit halves, x low and y high. The narrowing cast keeps
// the sign, so 0xFFFF reads as -1 when a captured mouse is just outside the client area.
vcl::TPoint MousePoint(const TMessage& M) {
  return {static_cast<int16_t>(M.LParam & 0xFFFF), static_cast<int16_t>((M.LParam >> 16) & 0xFFFF)};
}

// Moves each 8-bit channel ANum/ADen of the way from A to B, once system colours are resolved to
// RGB: 0 gives A, ADen gives B. A channel going from 96 to 255 at 2/3 becomes 96 + 159 * 2 / 3 =
// 202. A fraction outside 0..1 could spill into the neighbouring channel.
TColor Mix(TColor A, TColor B, Integer ANum, Integer ADen) {
  const auto a = static_cast<vcl::Cardinal>(vcl::ColorToRGB(A)), b = static_cast<vcl::Cardinal>(vcl::ColorToRGB(B));
  vcl::Cardinal out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const Integer ca = static_cast<Integer>((a >> shift) & 0xFF), cb = static_cast<Integer>((b >> shift) & 0xFF);
    // The lower bound of 1 prevents a division by zero when a one-row gradient passes ADen 0; ANum
    // is 0 there too, so the result is A. The channels are signed because cb - ca may be negative.
    out |= static_cast<vcl::Cardinal>(ca + (cb - ca) * ANum / std::max<Integer>(ADen, 1)) << shift;
  }
  return static_cast<TColor>(out);
}

}  // namespace

bool TQCLCustToolBar::IsCaptionStored() const {
  auto* self = const_cast<TQCLCustToolBar*>(this);
  if (!TComponentHelper::IsCaptionStored(this, nullptr, self->Caption())) return false;
  // A caption that an action supplies is the action's to store.
  auto* link = self->ActionLink();
  // Only a link whose action is a TCustomAction blocks storing; without a link, or with another
  // kind of action, the caption stays with the form.
  return !(link && dynamic_cast<vcl::TCustomAction*>(link->Action()));
}

// ---- the style hook --------------------------------------------------------------------------------

TQCLToolBarStyleHook::TQCLToolBarStyleHook(vcl::TWinControl* AControl)
    : FControl(AControl), FBar(dynamic_cast<vcl::TToolBar*>(AControl)), FOldProc(AControl->WindowProc) {
  // FOldProc was saved in the initializer list, before this assignment; the other way round
  // WndProc would pass messages on to itself.
  FControl->WindowProc = vcl::TWndMethod(this, &TQCLToolBarStyleHook::WndProc);
  FControl->Invalidate();
}

// Puts back the procedure found at construction, whatever is installed by now, so several hooks on
// one control must go in the reverse order of their creation.
TQCLToolBarStyleHook::~TQCLToolBarStyleHook() { FControl->WindowProc = FOldProc; }

// WndProc asks this for each message, so a style switched on or off takes effect at the next
// message without a new hook.
bool TQCLToolBarStyleHook::StyleActive() const { return CustomStyleInForce(); }

Integer TQCLToolBarStyleHook::ButtonCount() const {
  return static_cast<Integer>(FControl->Perform(vcl::TB_BUTTONCOUNT, 0, 0));
}

TRect TQCLToolBarStyleHook::ItemRect(Integer AIndex) const {
  TRect r;
  // The bar writes the rectangle through the pointer before Perform returns, so a local is enough.
  // PaintButton skips an item whose rectangle comes back empty.
  if (FControl->Perform(vcl::TB_GETITEMRECT, static_cast<vcl::WPARAM>(AIndex), reinterpret_cast<vcl::LPARAM>(&r)) == 0)
    return {};
  return r;
}

Integer TQCLToolBarStyleHook::DropDownWidth(Integer AIndex) const {
  TRect r;
  if (FControl->Perform(vcl::TB_GETITEMDROPDOWNRECT, static_cast<vcl::WPARAM>(AIndex), reinterpret_cast<vcl::LPARAM>(&r)) == 0)
    return 15;
  return r.Width();
}

TQCLToolButtonInfo TQCLToolBarStyleHook::ItemInfo(Integer AIndex) const {
  TQCLToolButtonInfo info;
  // Paint loops over the count got by message, while the buttons come from FBar, so the index is
  // checked against FBar's own count. Out of range yields the defaults: an enabled, visible plain
  // button without image or text.
  if (!FBar || AIndex < 0 || AIndex >= FBar->ButtonCount()) return info;
  vcl::TToolButton* b = FBar->Buttons(AIndex);
  info.Image = b->ImageIndex();
  info.Text = b->Caption();
  info.Enabled = b->Enabled();
  info.Checked = b->Down();
  info.Pressed = FBar->PressedItem() == AIndex;
  info.Hidden = !b->Visible();
  info.Style = b->Style();
  info.WholeDropDown = b->WholeDropDown();
  return info;
}

bool TQCLToolBarStyleHook::IsHot(Integer AIndex) const {
  const Integer keyboard = static_cast<Integer>(FControl->Perform(vcl::TB_GETHOTITEM, 0, 0));
  // The mouse and the bar may name different buttons, and both are then shown hot. The test for
  // AIndex >= 0 keeps -1 from matching a bar that answers -1 for no hot item.
  return (AIndex == FHotIndex && FMouseInControl) || (AIndex >= 0 && AIndex == keyboard);
}

TQCLThemedToolBar TQCLToolBarStyleHook::ButtonState(const TQCLToolButtonInfo& I, bool AHot, bool AArrowDown) noexcept {
  if (!I.Enabled) return ttbDisabled;
  if (I.WholeDropDown) {
    if (I.Pressed) return ttbPressed;
    if (I.Checked && (I.Pressed || AHot)) return ttbCheckedHot;
    if (I.Checked) return ttbChecked;
    return AHot ? ttbHot : ttbNormal;
  }
  const bool dropDown = I.Style == vcl::tbsDropDown;
  // With its arrow down, a split button skips this answer even if Pressed is set: unchecked it
  // ends as ttbHot, checked as ttbCheckedHot. The main part thus looks hot while PaintButton draws
  // only the arrow part pressed.
  if (I.Pressed && !(dropDown && AArrowDown)) return ttbPressed;
  if (I.Checked && (I.Pressed || AHot)) return ttbCheckedHot;
  if (I.Checked) return ttbChecked;
  if (AHot || (dropDown && AArrowDown)) return ttbHot;
  return ttbNormal;
}

bool TQCLToolBarStyleHook::FaceDrawn(vcl::TTBDrawingStyle AStyle, const TQCLToolButtonInfo& I, bool AHot,
                                     bool AArrowDown) noexcept {
  return AStyle != vcl::dsGradient || I.Pressed || I.Checked || AHot || AArrowDown;
}

void TQCLToolBarStyleHook::DrawFace(TCanvas& ACanvas, TQCLThemedToolBar AState, const TRect& R) {
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  switch (AState) {
    case ttbNormal:
    case ttbDisabled:
      return;  // a flat button shows the bar's background
    case ttbHot:
      style->DrawElement(&ACanvas, style->GetElementDetails(vcl::tbPushButtonHot), R);
      return;
    case ttbPressed:
      style->DrawElement(&ACanvas, style->GetElementDetails(vcl::tbPushButtonPressed), R);
      return;
    case ttbChecked:
    case ttbCheckedHot: {
      // Checked: the pressed face lightened towards the window colour; hot keeps the pressed frame.
      const TColor pressed = vcl::StyleServices()->GetStyleColor(vcl::scButtonPressed);
      // clNone means the style has no such colour and is nothing to mix with, so the shadow colour
      // takes its place.
      const TColor base = pressed != vcl::clNone ? pressed : vcl::clBtnShadow;
      // Checked goes 2/3 of the way to the window colour, checked-hot only 1/3: a channel of 96
      // against a window value of 255 becomes 202 or 149.
      ACanvas.Brush()->SetColor(Mix(base, vcl::clWindow, AState == ttbChecked ? 2 : 1, 3));
      ACanvas.FillRect(R);
      ACanvas.Brush()->SetColor(AState == ttbCheckedHot ? vcl::clHighlight : vcl::clBtnShadow);
      ACanvas.FrameRect(R);
      return;
    }
  }
}

void TQCLToolBarStyleHook::DrawArrowPart(TCanvas& ACanvas, const TRect& R, bool APressed, bool AEnabled, bool AHot,
                                         bool AGlyphOnly) {
  if (!AGlyphOnly) {
    if (APressed) DrawFace(ACanvas, ttbPressed, R);
    else if (AHot && AEnabled) DrawFace(ACanvas, ttbHot, R);
  }
  const Integer cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  const TColor text = vcl::StyleServices()->GetStyleFontColor(AEnabled ? vcl::sfButtonTextNormal : vcl::sfButtonTextDisabled);
  ACanvas.Pen()->SetColor(text != vcl::clNone ? text : (AEnabled ? vcl::clBtnText : vcl::clGrayText));
  // Three shrinking rows form a triangle pointing down. LineTo leaves out its end point, so they
  // hold 5 pixels from cx - 2, 3 from cx - 1 and 1 at cx.
  for (Integer k = 0; k < 3; ++k) {
    ACanvas.MoveTo(cx - 2 + k, cy - 1 + k);
    ACanvas.LineTo(cx + 3 - k, cy - 1 + k);
  }
}

void TQCLToolBarStyleHook::PaintBackground(TCanvas& ACanvas) {
  const TRect client = FControl->ClientRect();
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  if (FBar && FBar->DrawingStyle() == vcl::dsGradient) {
    TColor from = vcl::StyleServices()->GetStyleColor(vcl::scToolBarGradientBase);
    TColor to = vcl::StyleServices()->GetStyleColor(vcl::scToolBarGradientEnd);
    if (from == vcl::clNone) from = vcl::clBtnHighlight;
    if (to == vcl::clNone) to = vcl::clBtnFace;
    const Integer h = std::max<Integer>(client.Height(), 1);
    for (Integer y = client.Top; y < client.Bottom; ++y) {
      // The first row is exactly from and the last exactly to: with 24 rows the numerator runs
      // from 0 to 23 over a divisor of 23.
      ACanvas.Brush()->SetColor(Mix(from, to, y - client.Top, h - 1));
      ACanvas.FillRect({client.Left, y, client.Right, y + 1});
    }
    return;
  }
  const vcl::TThemedElementDetails bar{vcl::teToolBar, 0, 0};
  if (style->HasTransparentParts(bar)) {
    // What the element leaves undrawn shows the parent's background.
    vcl::TWinControl* parent = FControl->Parent();
    ACanvas.Brush()->SetColor(parent ? parent->Color() : FControl->Color());
    ACanvas.FillRect(client);
  }
  // When the style cannot draw the element, the client area must still be filled here, because
  // WndProc answers WM_ERASEBKGND without erasing anything.
  if (!style->DrawElement(&ACanvas, bar, client)) {
    ACanvas.Brush()->SetColor(FControl->Color());
    ACanvas.FillRect(client);
  }
}

void TQCLToolBarStyleHook::PaintNC(TCanvas& ACanvas) {
  if (!FBar || FBar->EdgeBorders() == 0) return;
  TRect r{0, 0, FControl->Width(), FControl->Height()};
  // Sunken outside, raised one pixel inside.
  auto edge = [&](const TRect& AE, TColor ATopLeft, TColor ABottomRight) {
    // Each LineTo starts where the last one ended, so the order of the strokes matters: up the
    // left side and along the top in one colour, then down the right side and back along the
    // bottom in the other.
    ACanvas.Pen()->SetColor(ATopLeft);
    ACanvas.MoveTo(AE.Left, AE.Bottom - 1);
    ACanvas.LineTo(AE.Left, AE.Top);
    ACanvas.LineTo(AE.Right - 1, AE.Top);
    ACanvas.Pen()->SetColor(ABottomRight);
    ACanvas.LineTo(AE.Right - 1, AE.Bottom - 1);
    ACanvas.LineTo(AE.Left, AE.Bottom - 1);
  };
  edge(r, vcl::clBtnShadow, vcl::clBtnHighlight);
  edge({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, vcl::clBtnHighlight, vcl::clBtnShadow);
}

void TQCLToolBarStyleHook::PaintButton(TCanvas& ACanvas, Integer AIndex, vcl::TCustomImageList* AImages) {
  const TQCLToolButtonInfo info = ItemInfo(AIndex);
  if (info.Hidden) return;
  TRect r = ItemRect(AIndex);
  if (r.IsEmpty()) return;
  const bool hot = IsHot(AIndex);
  const bool arrowDown = AIndex == FArrowDownIndex;
  const TQCLThemedToolBar state = ButtonState(info, hot, arrowDown);
  const vcl::TTBDrawingStyle drawing = FBar ? FBar->DrawingStyle() : vcl::dsNormal;
  const bool face = FaceDrawn(drawing, info, hot, arrowDown);
  bool image = true;
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  switch (info.Style) {
    case vcl::tbsCheck:
      if (face) DrawFace(ACanvas, state, r);
      break;
    case vcl::tbsDropDown:
      if (info.WholeDropDown) {
        // The whole button is the drop-down: its face fills the item; the image and text keep it all.
        DrawFace(ACanvas, state, r);
      } else {
        const Integer w = DropDownWidth(AIndex);
        if (face) DrawFace(ACanvas, state, {r.Left, r.Top, r.Right - w, r.Bottom});
        // The arrow looks pressed when its menu is open or when the whole button is held down.
        const bool pressed = arrowDown || info.Pressed;
        const bool plain = drawing == vcl::dsGradient && !pressed && !hot;
        // In the gradient style a normal or disabled arrow is the plain glyph, one pixel further left.
        if (plain)
          DrawArrowPart(ACanvas, {r.Right - w - 1, r.Top, r.Right - 1, r.Bottom}, false, info.Enabled, false, true);
        else
          DrawArrowPart(ACanvas, {r.Right - w, r.Top, r.Right, r.Bottom}, pressed, info.Enabled, hot, false);
        // From here on r is the main part only: a 40-pixel item with a 15-pixel arrow centres its
        // image and text in the remaining 25.
        r.Right -= w;
      }
      break;
    case vcl::tbsSeparator:
    case vcl::tbsDivider:
      style->DrawElement(&ACanvas, vcl::kToolBarSeparator, r);
      image = false;
      break;
    default:
      if (face) DrawFace(ACanvas, state, r);
      break;
  }
  if (!image) return;
  // Image and text rectangles.
  TRect imageRect;
  // AImages, the bar's answer to TB_GETIMAGELIST, only supplies the image size here; the picture
  // is drawn from one of FBar's lists below.
  if (AImages) {
    imageRect = {0, 0, AImages->Width(), AImages->Height()};
    const Integer dx = r.Left + (r.Width() - AImages->Width()) / 2, dy = r.Top + (r.Height() - AImages->Height()) / 2;
    imageRect = {dx, dy, dx + AImages->Width(), dy + AImages->Height()};
  }
  const bool hasImage = AImages && info.Image >= 0;
  const bool text = !info.Text.empty() && FBar && FBar->ShowsCaption(AIndex);
  const vcl::TThemedElementDetails textDetails{vcl::teToolBar, 1, info.Enabled ? 1 : 4};
  if (text) {
    // Set before measuring, since the size found below holds only for the font the text is drawn
    // with.
    ACanvas.Font()->Assign(*FControl->Font());
    TRect measured{0, 0, r.Width(), r.Height()};
    // tfCalcRect draws nothing and fits measured to the wrapped text, which is then centred in r:
    // a caption 30 wide in a button 50 wide starts 10 pixels in.
    style->DrawText(&ACanvas, textDetails, info.Text, measured, vcl::tfCalcRect | vcl::tfCenter | vcl::tfWordBreak, {});
    const Integer tw = measured.Width(), th = measured.Height();
    TRect tr{r.Left + (r.Width() - tw) / 2, r.Top + (r.Height() - th) / 2, 0, 0};
    tr.Right = tr.Left + tw;
    tr.Bottom = tr.Top + th;
    vcl::TTextFormat format = vcl::tfCenter | vcl::tfWordBreak;
    const bool list = (FBar->ToolBarStyle() & vcl::TBSTYLE_LIST) != 0;
    if (list && hasImage) {
      // In list style the image moves to the left edge and the text follows it: a 16-pixel image
      // takes 5 to 21 and the text starts at 24, counted from r.Left.
      imageRect = {r.Left + 5, imageRect.Top, r.Left + 5 + AImages->Width(), imageRect.Bottom};
      tr = {imageRect.Right + 3, r.Top, r.Right, r.Bottom};
      format = vcl::tfLeft | vcl::tfVerticalCenter | vcl::tfWordBreak;
    } else if (hasImage) {
      // Both were centred on the same spot, so each moves by half the other's height. In a button
      // 40 high, a 16-pixel image goes from 12..28 to 5..21 and a 14-pixel text from 13..27 to
      // 21..35.
      const Integer imageH = imageRect.Height();
      tr.Top += imageH / 2;
      tr.Bottom += imageH / 2;
      imageRect.Top -= th / 2;
      imageRect.Bottom -= th / 2;
    }
    const TColor color = vcl::StyleServices()->GetStyleFontColor(info.Enabled ? vcl::sfToolItemTextNormal : vcl::sfButtonTextDisabled);
    vcl::TStyleTextOptions options;
    options.TextColor = color;
    style->DrawText(&ACanvas, textDetails, info.Text, tr, format, options);
  }
  if (hasImage && FBar) {
    vcl::TCustomImageList* list = FBar->Images();
    bool enabled = info.Enabled;
    // Pictures of the disabled list already look disabled, so they are drawn as enabled. A list
    // too short for the index is passed over, and the normal list is then drawn with the button's
    // own enabled state.
    if (!info.Enabled && FBar->DisabledImages() && info.Image < FBar->DisabledImages()->Count()) {
      list = FBar->DisabledImages();
      enabled = true;
    } else if (AIndex == FHotIndex && FBar->HotImages() && info.Image < FBar->HotImages()->Count()) {
      list = FBar->HotImages();
    }
    if (list) list->Draw(&ACanvas, imageRect.Left, imageRect.Top, info.Image, enabled);
  }
}

// The order is the stacking order: the buttons cover the background, and the edges, drawn last,
// stay on top of both.
void TQCLToolBarStyleHook::Paint(TCanvas& ACanvas) {
  PaintBackground(ACanvas);
  vcl::TCustomImageList* images = reinterpret_cast<vcl::TCustomImageList*>(FControl->Perform(vcl::TB_GETIMAGELIST, 0, 0));
  const Integer count = ButtonCount();
  for (Integer i = 0; i < count; ++i) PaintButton(ACanvas, i, images);
  PaintNC(ACanvas);
}

void TQCLToolBarStyleHook::WndProc(TMessage& M) {
  if (!StyleActive() || !FBar) {
    FOldProc(M);
    return;
  }
  switch (M.Msg) {
    case vcl::WM_ERASEBKGND:
      // Claims the erase as done; PaintBackground covers the client area during WM_PAINT, so
      // erasing first would only add flicker.
      M.Result = 1;
      return;
    case vcl::WM_PAINT:
      PaintHookedWindow(FControl, M, [this](TCanvas& ACanvas) { Paint(ACanvas); });
      return;
    case vcl::WM_MOUSEMOVE: {
      // The bar's OnMouseMove, OnResize and hot-item handling may close the form for good, with the
      // bar and this hook: nothing of either is touched then.
      if (!vcl::Survives(FControl, [&] { FOldProc(M); })) return;
      FMouseInControl = true;
      const vcl::TPoint p = MousePoint(M);
      Integer hot = -1;
      const Integer count = ButtonCount();
      // The first match wins. Hidden and disabled buttons are passed over, so the mouse never
      // makes them hot.
      for (Integer i = 0; i < count && hot < 0; ++i) {
        const TQCLToolButtonInfo info = ItemInfo(i);
        if (!info.Hidden && info.Enabled && ItemRect(i).Contains(p)) hot = i;
      }
      // Repaints only when the hot button changes, not on every move.
      if (hot != FHotIndex) {
        FHotIndex = hot;
        FControl->Invalidate();
      }
      return;
    }
    case vcl::CM_MOUSELEAVE:
      FMouseInControl = false;
      if (FHotIndex >= 0) {
        FHotIndex = -1;
        FControl->Invalidate();
      }
      break;
    case vcl::TB_SETHOTITEM:
      // The old procedure must run first: it sets the hot item that IsHot asks the bar for at the
      // next paint.
      if (vcl::Survives(FControl, [&] { FOldProc(M); })) FControl->Invalidate();
      return;
    case vcl::WM_SIZE:
      // The edges follow the control's outer size, so after a resize the old lines would remain
      // inside unless everything is repainted.
      if (vcl::Survives(FControl, [&] { FOldProc(M); }) && FBar->EdgeBorders() != 0) FControl->Invalidate();
      return;
    case vcl::CN_NOTIFY:
      if (static_cast<Integer>(static_cast<vcl::NativeInt>(M.WParam)) == vcl::TBN_DROPDOWN) {
        // The arrow shows down while the menu is open; the hot button is dropped meanwhile.
        FArrowDownIndex = static_cast<Integer>(M.LParam);
        FControl->Invalidate();
        FHotIndex = -1;
        // An entry of the menu may close the form and free the bar, and this hook with it.
        const vcl::TComponentWatch<vcl::TWinControl> control(FControl);
        // Declared after control and therefore destroyed before it, so the watch is still there to
        // be asked. It also runs when FOldProc throws.
        vcl::TScopeExit reset([this, &control] {
          if (!control) return;
          FArrowDownIndex = -1;
          FControl->Invalidate();
        });
        FOldProc(M);
        // The message belongs to the caller, so its result may be written even if the menu's
        // handler has freed this hook.
        M.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  // Nothing may follow this call, since the hook may be gone when it returns; the cases that break
  // out to here have updated their state already.
  FOldProc(M);
}

}  // namespace qcl
