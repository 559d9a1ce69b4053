// The push button's style hook.
#include "components/QCLButtonStyleHook.h"

#include <algorithm>

#include "components/QCLControls.h"
#include "components/QCLEdit.h"
#include "components/QCLGroupBox.h"
#include "components/QCLStyleHooks.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::TColor;
using vcl::TRect;

namespace {

constexpr vcl::Cardinal BM_SETSTYLE = 0x00F4;

}  // namespace

TQCLButtonStyleHook::TQCLButtonStyleHook(vcl::TWinControl* AControl) : qvcl::TVclButtonStyleHook(AControl) {}

bool TQCLButtonStyleHook::IsDefault() const {
  if (FDefaultByStyle >= 0) return FDefaultByStyle == 1;
  auto* button = dynamic_cast<vcl::TButton*>(Control());
  return button && button->Default();
}

bool TQCLButtonStyleHook::ShowsPressed() const {
  if (FDown && FMouseIn) return true;
  auto* button = dynamic_cast<vcl::TButtonControl*>(Control());
  return button && button->SpacePressed();
}

bool TQCLButtonStyleHook::IsLink() const {
  auto* button = dynamic_cast<TQCLCustButton*>(Control());
  return button && button->PaintStyle() == bpsLinkStyle;
}

void TQCLButtonStyleHook::Paint(vcl::TCanvas& ACanvas) {
  vcl::TWinControl* control = Control();
  auto* button = dynamic_cast<TQCLCustButton*>(control);
  const bool link = IsLink(), isDefault = IsDefault(), focused = control->Focused(), enabled = control->Enabled();
  TRect r = control->ClientRect();
  // What lies around the face, and behind a link, is the parent's background.
  const TColor parent = ParentPaintColor(*control, vcl::clBtnFace);
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(parent);
  ACanvas.FillRect(r);
  if (!link) {
    const vcl::TThemedButton state = ShowsPressed() ? vcl::tbPushButtonPressed
                                     : FMouseIn        ? vcl::tbPushButtonHot
                                     : focused         ? vcl::tbPushButtonDefaulted
                                     : enabled         ? vcl::tbPushButtonNormal
                                                       : vcl::tbPushButtonDisabled;
    if (button && button->DrawTransparentBorder() && !vcl::StyleServices()->IsSystemStyle()) r.Inflate(-1, -1);
    vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
    style->DrawElement(&ACanvas, style->GetElementDetails(state), r);
  }
  // The caption's alignment.
  const vcl::TAlignment alignment = button ? button->CaptionAlignment() : vcl::taCenter;
  const vcl::TTextFormat align = alignment == vcl::taLeftJustify    ? vcl::tfLeft
                                 : alignment == vcl::taRightJustify ? vcl::tfRight
                                                                    : vcl::tfCenter;
  if (auto* push = dynamic_cast<vcl::TButton*>(control); push && PaintImageAndOwnLook(ACanvas, *push, r, align, isDefault)) return;
  // What the image leaves of the face: the caption keeps clear of it, however it is aligned.
  TRect free = control->ClientRect();
  if (auto* push = dynamic_cast<vcl::TButton*>(control))
    if (const vcl::TButtonParts parts = push->Parts(r); parts.HasImage) free = parts.Caption;
  const bool marked = (button && enabled && isDefault) || focused;
  if (link) {
    if (marked || FMouseIn) {
      // The strong pen for a focused or default link, enabled or not.
      ACanvas.Pen()->SetColor(NamedStyleColor(focused || isDefault ? u"acl_ControlSecondaryColorFull" : u"acl_BlankColor",
                                              vcl::clHighlight));
      ACanvas.Brush()->SetColor(NamedStyleColor(u"acl_BlankColor", vcl::clWindow));
      ACanvas.RoundRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, 2, 2);
    }
  } else if (marked) {
    ACanvas.Pen()->SetColor(NamedStyleColor(u"acl_ControlSecondaryColorFull", vcl::clHighlight));
    ACanvas.Brush()->SetStyle(vcl::bsClear);
    ACanvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
    ACanvas.Brush()->SetStyle(vcl::bsSolid);
  }
  // The caption: between the button's caption limits, aligned as the button asks.
  TRect text = control->ClientRect();
  if (button) {
    text.Left = button->CaptionLeft();
    text.Right = button->CaptionRight();
  }
  text = TRect{std::max(text.Left, free.Left), std::max(text.Top, free.Top), std::min(text.Right, free.Right),
               std::min(text.Bottom, free.Bottom)};
  ACanvas.Font()->Assign(*control->Font());
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  auto* pushButton = dynamic_cast<vcl::TButton*>(control);
  const bool wrap = pushButton && pushButton->WordWrap();
  if (!link) {
    ACanvas.Font()->SetColor(
        vcl::StyleServices()->GetStyleFontColor(enabled ? vcl::sfButtonTextNormal : vcl::sfButtonTextDisabled));
    // A word-wrapped caption stands left-aligned, whatever the button's alignment.
    vcl::Integer hotKey = -1;
    const vcl::String caption = vcl::StripAmpersands(control->Caption(), hotKey);
    if (wrap) vcl::TextRectWrapped(ACanvas, text, caption, vcl::tfLeft, false, hotKey);
    else
      vcl::TextRectHotKey(ACanvas, text, control->Caption(),
                          align | vcl::tfSingleLine | vcl::tfVerticalCenter | vcl::tfEndEllipsis);
    ACanvas.Brush()->SetStyle(vcl::bsSolid);
    return;
  }
  ACanvas.Font()->SetColor(NamedStyleColor(enabled ? u"acl_ControlSecondaryColorFull" : u"acl_ControlSecondaryColorLight",
                                           enabled ? vcl::clHotLight : vcl::clGrayText));
  ACanvas.Font()->SetStyle(ACanvas.Font()->Style() | vcl::fsUnderline);
  vcl::Integer accel = -1;
  const vcl::String caption = vcl::StripAmpersands(control->Caption(), accel);
  // Placed sideways: a left-justified caption starts at the caption indent, a right-justified one
  // ends that far from the caption's right limit.
  TRect t = text;
  const vcl::Integer offset = button ? button->LeftJustifyCaptionOffset() : 10;
  if (!button)
    t.Left = std::max<vcl::Integer>(10, free.Left);
  else if (alignment == vcl::taLeftJustify)
    t.Left = std::max(offset, free.Left);
  else if (alignment == vcl::taRightJustify) t.Right -= offset;
  else t.Left += 2;
  if (wrap) {
    // The lines of a word-wrapped link fill the caption's height; the accelerator is marked in
    // whichever line holds it.
    vcl::TextRectWrapped(ACanvas, t, caption, align, false, accel);
    ACanvas.Brush()->SetStyle(vcl::bsSolid);
    return;
  }
  // One line as high as the caption, centred vertically.
  const vcl::Integer height = ACanvas.TextHeight(caption);
  t.Top = text.Top + (text.Bottom - text.Top - height) / 2;
  t.Bottom = t.Top + height;
  TRect drawn = t;
  ACanvas.TextRect(drawn, caption, align | vcl::tfSingleLine | vcl::tfVerticalCenter | vcl::tfEndEllipsis);
  // The accelerator's own underline, 2 pixels above the text's underline.
  const vcl::Integer whole = ACanvas.TextWidth(caption);
  const vcl::Integer x = align == vcl::tfLeft    ? t.Left
                         : align == vcl::tfRight ? t.Right - whole
                                                 : t.Left + (t.Width() - whole) / 2;
  vcl::DrawHotKeyUnderline(ACanvas, caption, accel, x, t.Bottom - 3, t.Right);
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
}

bool TQCLButtonStyleHook::PaintImageAndOwnLook(vcl::TCanvas& ACanvas, vcl::TButton& AButton, const TRect& AFace,
                                               vcl::TTextFormat AAlign, bool AIsDefault) {
  const bool enabled = AButton.Enabled();
  const vcl::TButtonParts parts = AButton.Parts(AFace);
  if (parts.HasImage) vcl::DrawStateImage(ACanvas, AButton, parts.ImageAt, ShowsPressed(), FMouseIn);
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const vcl::TColor ink = vcl::StyleServices()->GetStyleFontColor(enabled ? vcl::sfButtonTextNormal : vcl::sfButtonTextDisabled);
  switch (AButton.Style()) {
    case vcl::bsCommandLink:
      if (!parts.Glyph.IsEmpty()) {
        const vcl::TThemedButton glyph = ShowsPressed() ? vcl::tbCommandLinkGlyphPressed
                                         : FMouseIn        ? vcl::tbCommandLinkGlyphHot
                                         : enabled         ? vcl::tbCommandLinkGlyphNormal
                                                           : vcl::tbCommandLinkGlyphDisabled;
        style->DrawElement(&ACanvas, style->GetElementDetails(glyph), parts.Glyph);
      }
      vcl::DrawCommandLinkTexts(ACanvas, parts.Caption, *AButton.Font(), AIsDefault, AButton.Caption(), AButton.CommandLinkHint(),
                                AAlign, ink);
      return true;
    case vcl::bsSplitButton: {
      ACanvas.Font()->Assign(*AButton.Font());
      ACanvas.Font()->SetColor(ink);
      ACanvas.Brush()->SetStyle(vcl::bsClear);
      TRect text = parts.Caption;
      vcl::TextRectHotKey(ACanvas, text, AButton.Caption(), AAlign | vcl::tfSingleLine | vcl::tfVerticalCenter | vcl::tfEndEllipsis);
      ACanvas.Brush()->SetStyle(vcl::bsSolid);
      if (AButton.DropDownPressed()) {
        // The pressed face of a part twice as wide, of which the drop-down part shows the right half.
        const vcl::Integer w = 2 * parts.DropDown.Width(), h = parts.DropDown.Height();
        vcl::TBitmap pressed;
        pressed.SetSize(w, h);
        style->DrawElement(pressed.Canvas(), style->GetElementDetails(vcl::tbPushButtonPressed), TRect{0, 0, w, h});
        ACanvas.CopyRect(parts.DropDown, pressed.Canvas(), TRect{w - parts.DropDown.Width(), 0, w, h});
      }
      // The part's mark in the caption's colour, so that the part shows where it is.
      TRect part = parts.DropDown;
      part.Inflate(0, -1);
      vcl::DrawSplitPartMark(ACanvas, part, ink, ink);
      return true;
    }
    case vcl::bsPushButton:
      break;
  }
  return false;
}

void TQCLButtonStyleHook::WndProc(vcl::TMessage& M) {
  switch (M.Msg) {
    case vcl::WM_PAINT:
    case vcl::WM_ERASEBKGND:
      qvcl::TVclButtonStyleHook::WndProc(M);
      return;
    case BM_SETSTYLE: {
      CallDefaultProc(M);
      const auto style = static_cast<vcl::Integer>(M.WParam);
      const vcl::Integer byStyle = style == 1 || style == 13 || style == 15   ? 1
                                   : style == 0 || style == 12 || style == 14 ? 0
                                                                              : -1;
      if (byStyle != FDefaultByStyle) Control()->Invalidate();
      FDefaultByStyle = byStyle;
      return;
    }
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE:
      if (!CallDefaultProcWatched(M)) return;  // OnMouseEnter or OnMouseLeave closed the form, with the button
      FMouseIn = M.Msg == vcl::CM_MOUSEENTER;
      Control()->Invalidate();
      return;
    case vcl::WM_LBUTTONDOWN:
    case vcl::WM_LBUTTONDBLCLK:  // the second press of a quick pair is a press as well
    case vcl::WM_LBUTTONUP:
      FDown = M.Msg != vcl::WM_LBUTTONUP;
      if (!CallDefaultProcWatched(M)) return;  // the click, or the menu dropped, freed the button
      Control()->Invalidate();
      return;
    case vcl::WM_SETFOCUS:
    case vcl::WM_KILLFOCUS:
    case vcl::CM_ENABLEDCHANGED:
    case vcl::CM_TEXTCHANGED:
      if (!CallDefaultProcWatched(M)) return;  // OnEnter or OnExit closed the form, with the button
      Control()->Invalidate();
      return;
    default:
      CallDefaultProc(M);
  }
}

}  // namespace qcl
