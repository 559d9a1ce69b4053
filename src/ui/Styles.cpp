// The style seam: element details and the system look.
#include "ui/Styles.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "ui/StdLabels.h"

namespace vcl {

// Turns a button enumerator into element, part and state. Each test compares with the last
// enumerator of a group, so the groups must stay in the order tested here: push button, radio
// button, check box, group box, command link. The state is the distance from the group's first
// enumerator plus one, so tbPushButtonNormal gives part 1, state 1. Whatever lies past
// tbGroupBoxDisabled lands in part 7.
TThemedElementDetails TCustomStyle::GetElementDetails(TThemedButton ADetail) const {
  const Integer d = static_cast<Integer>(ADetail);
  if (ADetail <= tbPushButtonDefaulted) return {teButton, 1, d - tbPushButtonNormal + 1};
  if (ADetail <= tbRadioButtonCheckedDisabled) return {teButton, 2, d - tbRadioButtonUncheckedNormal + 1};
  if (ADetail <= tbCheckBoxMixedDisabled) return {teButton, 3, d - tbCheckBoxUncheckedNormal + 1};
  if (ADetail <= tbGroupBoxDisabled) return {teButton, 4, d - tbGroupBoxNormal + 1};
  return {teButton, 7, d - tbCommandLinkGlyphNormal + 1};
}

// The enumerator's ordinal plus one is the part, so the value 0 gives part 1; the state stays 1
// whatever is asked for.
TThemedElementDetails TCustomStyle::GetElementDetails(TThemedExplorerBar ADetail) const {
  return {teExplorerBar, static_cast<Integer>(ADetail) + 1, 1};
}

TThemedElementDetails TCustomStyle::GetElementDetails(TThemedStartPanel ADetail) const {
  return {teStartPanel, static_cast<Integer>(ADetail) + 1, 0};
}

// Arrow buttons share part 1 and are told apart by state alone: DrawScrollBarPart reads 1 to 4 as
// the up arrow and 5 to 8 as the down arrow. As with the buttons, the ranges are tested in
// ascending order, so the order of the enumerators matters.
TThemedElementDetails TCustomStyle::GetElementDetails(TThemedScrollBar ADetail) const {
  const Integer d = static_cast<Integer>(ADetail);
  if (ADetail <= tsArrowBtnDownDisabled) return {teScrollBar, 1, d - tsArrowBtnUpNormal + 1};
  if (ADetail <= tsThumbBtnVertDisabled) return {teScrollBar, 3, d - tsThumbBtnVertNormal + 1};
  if (ADetail <= tsLowerTrackVertDisabled) return {teScrollBar, 6, d - tsLowerTrackVertNormal + 1};
  return {teScrollBar, 7, d - tsUpperTrackVertNormal + 1};
}

// System colours are resolved to RGB values before they are returned. clNone is the answer for a
// colour with no entry here, so a caller must test for it before painting, as the glyph painters
// below do with their fallbacks.
TColor TCustomStyle::GetStyleColor(TStyleColor AColor) const {
  switch (AColor) {
    case scBorder: return static_cast<TColor>(ColorToRGB(clWindowFrame));
    case scButtonNormal:
    case scButtonHot:
    case scButtonPressed:
    case scButtonFocused:
    case scButtonDisabled:
    case scPanel:
    case scPanelDisabled:
    case scGenericBackground:
    case scSplitter:
    case scCategoryPanelGroup: return static_cast<TColor>(ColorToRGB(clBtnFace));
    case scEdit:
    case scComboBox:
    case scListBox:
    case scListView:
    case scTreeView:
    case scGrid:
    case scWindow: return static_cast<TColor>(ColorToRGB(clWindow));
    // The disabled fields take the button face, while their enabled counterparts above take the
    // window colour.
    case scEditDisabled:
    case scComboBoxDisabled:
    case scListBoxDisabled: return static_cast<TColor>(ColorToRGB(clBtnFace));
    default: return clNone;
  }
}

// Unlike GetStyleColor this never answers clNone: a font without an entry gets the window text
// colour. The glyph painters therefore use the result without a fallback.
TColor TCustomStyle::GetStyleFontColor(TStyleFont AFont) const {
  switch (AFont) {
    case sfButtonTextDisabled:
    case sfEditBoxTextDisabled:
    case sfComboBoxItemDisabled:
    case sfPanelTextDisabled:
    case sfWindowTextDisabled: return static_cast<TColor>(ColorToRGB(clGrayText));
    case sfGridItemSelected:
    case sfToolItemTextSelected: return static_cast<TColor>(ColorToRGB(clHighlightText));
    case sfButtonTextNormal:
    case sfButtonTextHot:
    case sfButtonTextPressed:
    case sfButtonTextFocused:
    case sfHeaderSectionTextNormal:
    case sfToolItemTextNormal: return static_cast<TColor>(ColorToRGB(clBtnText));
    default: return static_cast<TColor>(ColorToRGB(clWindowText));
  }
}

bool TCustomStyle::DrawElement(TCanvas* ACanvas, const TThemedElementDetails& ADetails, const TRect& R,
                               const TRect* AClipRect, Integer ADpi) {
  return DoDrawElement(ACanvas, ADetails, R, AClipRect, ADpi);
}

// R goes both ways: with tfCalcRect among the flags DoDrawText draws nothing and writes the
// measured size into R; otherwise R is the place to draw in.
bool TCustomStyle::DrawText(TCanvas* ACanvas, const TThemedElementDetails& ADetails, StringView AText, TRect& R,
                            TTextFormat AFlags, const TStyleTextOptions& AOptions, Integer ADpi) {
  return DoDrawText(ACanvas, ADetails, AText, R, AFlags, AOptions, ADpi);
}

bool TCustomStyle::GetElementContentRect(TCanvas* ACanvas, const TThemedElementDetails& ADetails, const TRect& ABounds,
                                         TRect& AContentRect, Integer ADpi) {
  return DoGetElementContentRect(ACanvas, ADetails, ABounds, AContentRect, ADpi);
}

// ASize is zeroed before the call and again on failure, so a caller that gets false reads 0 x 0
// even if DoGetElementSize wrote something before giving up.
bool TCustomStyle::GetElementSize(TCanvas* ACanvas, const TThemedElementDetails& ADetails, TSize& ASize,
                                  Integer ADpi) {
  ASize = TSize{0, 0};
  if (DoGetElementSize(ACanvas, ADetails, ASize, ADpi)) return true;
  ASize = TSize{0, 0};
  return false;
}

// Just the radio button (part 2) and the check box (part 3) have a size of their own, 13 x 13
// pixels in every state; the DPI is not taken into account.
bool TCustomStyle::DoGetElementSize(TCanvas*, const TThemedElementDetails& ADetails, TSize& ASize, Integer) {
  if (ADetails.Element != teButton || (ADetails.Part != 2 && ADetails.Part != 3)) return false;
  ASize = TSize{13, 13};
  return true;
}

// States come in three runs of four: 1 to 4 unchecked, 5 to 8 checked, 9 to 12 mixed. The
// remainder gives the look within a run, so state 7 is checked with look (7 - 1) % 4 = 2, pressed.
// A state outside 1 to 12 returns false before anything is painted.
bool TCustomStyle::DrawCheckGlyph(TCanvas& ACanvas, Integer AState, const TRect& R) const {
  if (AState < 1 || AState > 12) return false;
  const Integer look = (AState - 1) % 4;  // normal, hot, pressed, disabled
  const auto colour = [this](TStyleColor AColor, TColor AFallback) {
    const TColor c = GetStyleColor(AColor);
    return c != clNone ? c : AFallback;
  };
  ACanvas.Brush()->SetStyle(bsSolid);
  ACanvas.Brush()->SetColor(look == 3   ? colour(scButtonDisabled, clBtnFace)
                            : look == 2 ? colour(scButtonPressed, clBtnFace)
                                        : colour(scEdit, clWindow));
  ACanvas.FillRect(R);
  // The frame is drawn with the brush, not the pen, and has to follow the fill, which covers the
  // whole of R.
  ACanvas.Brush()->SetColor(look == 1 || look == 2 ? clHighlight : look == 3 ? clBtnShadow : colour(scBorder, clWindowFrame));
  ACanvas.FrameRect(R);
  const TColor mark = GetStyleFontColor(look == 3 ? sfButtonTextDisabled : sfButtonTextNormal);
  // In a 13 x 13 box the inset is 13 / 4 = 3, which leaves a 7 x 7 mark. The minimum of 2 keeps
  // the mark clear of the frame in small boxes.
  if (AState >= 9) {
    // Mixed: a square a third of the box inside the frame.
    const Integer inset = std::max<Integer>(std::min(R.Width(), R.Height()) / 4, 2);
    ACanvas.Brush()->SetColor(mark);
    ACanvas.FillRect(TRect{R.Left + inset, R.Top + inset, R.Right - inset, R.Bottom - inset});
  } else if (AState >= 5) {
    // Checked: a tick two pixels thick from the left third down to the bottom third and up right.
    ACanvas.Pen()->SetStyle(psSolid);
    ACanvas.Pen()->SetColor(mark);
    const Integer w = R.Width(), h = R.Height();
    // The same line is drawn twice, the second time one pixel lower, which gives the thickness. In
    // a 13 x 13 box at the origin the first pass runs through (3, 6), (5, 9) and (11, 3).
    for (Integer t = 0; t < 2; ++t)
      ACanvas.Polyline({{R.Left + w / 4, R.Top + h / 2 + t},
                        {R.Left + w / 2 - 1, R.Top + h * 3 / 4 + t},
                        {R.Right - w / 5, R.Top + h / 4 + t}});
  }
  return true;
}

// States 1 to 4 are unchecked and 5 to 8 checked, with the same four looks in each run: state 8 is
// checked and disabled. Other states paint nothing and return false.
bool TCustomStyle::DrawRadioGlyph(TCanvas& ACanvas, Integer AState, const TRect& R) const {
  if (AState < 1 || AState > 8) return false;
  const bool checked = AState >= 5;
  const Integer look = (AState - 1) % 4;  // normal, hot, pressed, disabled
  const auto colour = [this](TStyleColor AColor, TColor AFallback) {
    const TColor c = GetStyleColor(AColor);
    return c != clNone ? c : AFallback;
  };
  // A round ring as large as R's shorter side allows, centred in R.
  const Integer size = std::max<Integer>(std::min(R.Width(), R.Height()), 0);
  // Half the spare room goes on each side: in a 20 x 14 rectangle at the origin the ring is 14
  // across and starts at x = 3, y = 0.
  const Integer x = R.Left + (R.Width() - size) / 2, y = R.Top + (R.Height() - size) / 2;
  const TRect ring{x, y, x + size, y + size};
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Pen()->SetColor(look == 1 || look == 2 ? clHighlight : look == 3 ? clBtnShadow : colour(scBorder, clWindowFrame));
  ACanvas.Brush()->SetStyle(bsSolid);
  ACanvas.Brush()->SetColor(look == 3   ? colour(scButtonDisabled, clBtnFace)
                            : look == 2 ? colour(scButtonPressed, clBtnFace)
                                        : colour(scEdit, clWindow));
  ACanvas.Ellipse(ring);
  // The dot is left out when the ring is 8 pixels or smaller. In a ring of 13 the inset is 13 / 3
  // = 4, so the dot is 5 across. The pen takes the dot's colour too, because Ellipse outlines with
  // the pen and would otherwise edge the dot in the ring's colour.
  if (checked && size > 8) {
    const TColor dot = GetStyleFontColor(look == 3 ? sfButtonTextDisabled : sfButtonTextNormal);
    ACanvas.Pen()->SetColor(dot);
    ACanvas.Brush()->SetColor(dot);
    const Integer inset = size / 3;
    ACanvas.Ellipse(TRect{ring.Left + inset, ring.Top + inset, ring.Right - inset, ring.Bottom - inset});
  }
  return true;
}

// State 1 is normal and 4 disabled; 2 and 3 share the highlight colour. Pen and brush get the same
// ink so that the outline of the head matches its filling.
bool TCustomStyle::DrawCommandLinkGlyph(TCanvas& ACanvas, Integer AState, const TRect& R) const {
  if (AState < 1 || AState > 4) return false;
  const TColor ink = AState == 4 ? clGrayText : AState == 1 ? clHotLight : clHighlight;
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Pen()->SetColor(ink);
  ACanvas.Brush()->SetStyle(bsSolid);
  ACanvas.Brush()->SetColor(ink);
  // A shaft and a head, as large as R's shorter side allows, centred in R.
  const Integer size = std::max<Integer>(std::min(R.Width(), R.Height()), 0);
  const Integer x = R.Left + (R.Width() - size) / 2, y = R.Top + (R.Height() - size) / 2, mid = y + size / 2;
  // With size 20 at the origin, mid is 10, shaft 2 and head 6: the shaft fills (3, 8) to (10, 13)
  // and the head has its corners at (10, 4), (16, 10) and (10, 16). The extra 1 at the shaft's
  // bottom makes up for FillRect leaving out the bottom row, so the shaft covers two rows on
  // either side of mid.
  const Integer shaft = std::max<Integer>(size / 10, 1), head = size * 5 / 16;
  ACanvas.FillRect(TRect{x + size / 6, mid - shaft, x + size / 2, mid + shaft + 1});
  ACanvas.Polygon({{x + size / 2, mid - head}, {x + size * 5 / 6, mid}, {x + size / 2, mid + head}});
  return true;
}

// The three flags check part and state together, so an unknown pair returns false with the canvas
// untouched. Parts 6 and 7, the two halves of the track, are painted alike.
bool TCustomStyle::DrawScrollBarPart(TCanvas& ACanvas, Integer APart, Integer AState, const TRect& R) const {
  const bool arrow = APart == 1 && AState >= 1 && AState <= 8;
  const bool thumb = APart == 3 && AState >= 1 && AState <= 4;
  const bool track = (APart == 6 || APart == 7) && AState >= 1 && AState <= 4;
  if (!arrow && !thumb && !track) return false;
  const Integer look = (AState - 1) % 4;  // normal, hot, pressed, disabled
  ACanvas.Brush()->SetStyle(bsSolid);
  // The track is a plain fill and leaves here, before the face and frame that thumb and arrow
  // buttons share.
  if (track) {
    ACanvas.Brush()->SetColor(look == 2 ? clBtnShadow : look == 3 ? clBtnFace : clScrollBar);
    ACanvas.FillRect(R);
    return true;
  }
  constexpr TStyleColor kFaces[] = {scButtonNormal, scButtonHot, scButtonPressed, scButtonDisabled};
  // The normal look goes straight to clBtnFace; the other looks ask GetStyleColor first and fall
  // back to clBtnFace on clNone.
  const TColor face = look == 0 ? clNone : GetStyleColor(kFaces[look]);
  ACanvas.Brush()->SetColor(face != clNone ? face : clBtnFace);
  ACanvas.FillRect(R);
  ACanvas.Brush()->SetColor(clBtnShadow);
  ACanvas.FrameRect(R);
  if (arrow) {
    const TColor ink = look == 3 ? clGrayText : clBtnText;
    // The triangle has a fixed size around the centre of R. In a 17 x 17 button at the origin the
    // centre is (8, 8) and the up arrow has its corners at (5, 9), (11, 9) and (8, 6).
    const Integer cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    ACanvas.Pen()->SetStyle(psSolid);
    ACanvas.Pen()->SetColor(ink);
    ACanvas.Brush()->SetColor(ink);
    if (AState <= 4) ACanvas.Polygon({{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}});
    else ACanvas.Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
  }
  return true;
}

// Chooses the painter by element, then by the part numbers GetElementDetails hands out. False
// means nothing was painted. The clip rectangle and the DPI are ignored, and the brush and pen
// keep the colours set here, so a caller that goes on drawing must set its own.
bool TCustomStyle::DoDrawElement(TCanvas* ACanvas, const TThemedElementDetails& ADetails, const TRect& R,
                                 const TRect*, Integer) {
  VCL_ASSERT(ACanvas != nullptr);
  switch (ADetails.Element) {
    case teButton: {
      if (ADetails.Part == 2) return DrawRadioGlyph(*ACanvas, ADetails.State, R);
      if (ADetails.Part == 3) return DrawCheckGlyph(*ACanvas, ADetails.State, R);
      if (ADetails.Part == 7) return DrawCommandLinkGlyph(*ACanvas, ADetails.State, R);
      // A group box (part 4) ends here with false, although GetElementDetails yields that part.
      if (ADetails.Part != 1) return false;
      // States 1-5: normal, hot, pressed, disabled, defaulted.
      constexpr TStyleColor kFaces[] = {scButtonNormal, scButtonHot, scButtonPressed, scButtonDisabled, scButtonFocused};
      // The range test guards the array index: state 4 reads entry 3, the disabled face, while a
      // state outside 1 to 5 becomes clNone and so clBtnFace.
      const TColor face = ADetails.State >= 1 && ADetails.State <= 5 ? GetStyleColor(kFaces[ADetails.State - 1]) : clNone;
      ACanvas->Brush()->SetColor(face != clNone ? face : clBtnFace);
      ACanvas->FillRect(R);
      ACanvas->Brush()->SetColor(ADetails.State == 5 || ADetails.State == 2 ? clHighlight : clBtnShadow);
      ACanvas->FrameRect(R);
      return true;
    }
    case teHeader:
      ACanvas->Brush()->SetColor(clBtnFace);
      ACanvas->FillRect(R);
      // A header item (part 1) that is hot (2) or pressed (3) is framed like a hot push button.
      if (ADetails.Part == 1 && (ADetails.State == 2 || ADetails.State == 3)) {
        ACanvas->Brush()->SetColor(clHighlight);
        ACanvas->FrameRect(R);
      }
      return true;
    case teToolBar:
      if (ADetails.Part == kToolBarSeparator.Part) {
        // Two neighbouring columns, shadow then highlight, make the line look etched. In a
        // separator 8 pixels wide at the origin they stand at x = 3 and x = 4, two pixels short of
        // the top and bottom.
        const Integer x = (R.Left + R.Right) / 2 - 1;
        ACanvas->Pen()->SetStyle(psSolid);
        ACanvas->Pen()->SetColor(clBtnShadow);
        ACanvas->MoveTo(x, R.Top + 2);
        ACanvas->LineTo(x, R.Bottom - 2);
        ACanvas->Pen()->SetColor(clBtnHighlight);
        ACanvas->MoveTo(x + 1, R.Top + 2);
        ACanvas->LineTo(x + 1, R.Bottom - 2);
        return true;
      }
      [[fallthrough]];
    case teTab:
    case tePanel:
    case teMenu:
    case teStatus:
      ACanvas->Brush()->SetColor(clBtnFace);
      ACanvas->FillRect(R);
      return true;
    case teScrollBar: return DrawScrollBarPart(*ACanvas, ADetails.Part, ADetails.State, R);
    case teEdit:
    case teComboBox:
    case teListView:
      ACanvas->Brush()->SetColor(clWindow);
      ACanvas->FillRect(R);
      return true;
    default:
      return false;
  }
}

// Measures or draws with the canvas's own font; the element details are ignored, so a disabled
// look has to come in through AOptions.TextColor, as TCustomLabel does it.
bool TCustomStyle::DoDrawText(TCanvas* ACanvas, const TThemedElementDetails&, StringView AText, TRect& R,
                              TTextFormat AFlags, const TStyleTextOptions& AOptions, Integer) {
  VCL_ASSERT(ACanvas != nullptr);
  // tfSingleLine wins when both flags are given.
  const bool wrap = (AFlags & tfWordBreak) && !(AFlags & tfSingleLine);
  if (wrap && (AFlags & tfCalcRect)) {
    // The lines R's width leaves room for: R becomes as wide as the widest and as high as all.
    const std::vector<String> lines = WrapTextLines(*ACanvas, AText, std::max<Integer>(R.Width(), 1));
    Integer widest = 0;
    for (const String& line : lines) widest = std::max(widest, ACanvas->TextWidth(line));
    // The left top corner stays put. Three lines of height 15, the widest 80, turn a rectangle at
    // (10, 5) into one ending at (90, 50). A single word wider than R makes R wider than it came
    // in.
    R.Right = R.Left + widest;
    R.Bottom = R.Top + ACanvas->TextHeight(u"Žy") * static_cast<Integer>(lines.size());
    return true;
  }
  // Without wrapping the incoming size of R does not matter, so a caller may pass an empty
  // rectangle, as TCustomLabel::AdjustBounds does.
  if (AFlags & tfCalcRect) {
    const TSize size = ACanvas->TextExtent(AText);
    R.Right = R.Left + size.cx;
    R.Bottom = R.Top + size.cy;
    return true;
  }
  // Font colour and brush style are put back at the end. TCustomLabel::Paint relies on this: it
  // draws line after line on one canvas, and DrawHotKeyUnderline takes its colour from the font
  // afterwards.
  const TColor saved = ACanvas->Font()->Color();
  // clNone leaves the font's own colour in force.
  if (AOptions.TextColor != clNone) ACanvas->Font()->SetColor(AOptions.TextColor);
  const TBrushStyle brush = ACanvas->Brush()->Style();
  // With a clear brush the text leaves the background painted beforehand visible.
  ACanvas->Brush()->SetStyle(bsClear);
  // A wrapped block starts at the top of R unless tfVerticalCenter is given; tfBottom counts for
  // unwrapped text alone. Both branches pass on just the flags they name.
  if (wrap)
    TextRectWrapped(*ACanvas, R, AText, AFlags & (tfCenter | tfRight), !(AFlags & tfVerticalCenter));
  else
    ACanvas->TextRect(R, AText, AFlags & (tfCenter | tfRight | tfVerticalCenter | tfBottom | tfSingleLine | tfNoClip | tfEndEllipsis));
  ACanvas->Brush()->SetStyle(brush);
  ACanvas->Font()->SetColor(saved);
  return true;
}

// Fixed pixel values, not scaled for DPI; a metric without a case gives 0. DoGetElementContentRect
// takes its margins from here.
Integer TCustomStyle::GetStyleMetric(TStyleMetric AMetric) const {
  switch (AMetric) {
    case smScrollBarWidth:
    case smScrollBarHeight: return 17;
    case smButtonFrame: return 3;
    case smEditFrame: return 2;
    case smCaptionHeight: return 23;
    case smSmallCaptionHeight: return 17;
    case smWindowFrame: return 4;
  }
  return 0;
}

bool TCustomStyle::DoGetElementContentRect(TCanvas*, const TThemedElementDetails& ADetails, const TRect& ABounds,
                                           TRect& AContentRect, Integer) {
  // -1 stands for an element without a content rectangle, which keeps a margin of 0 usable.
  Integer margin = -1;
  if (ADetails.Element == teButton && ADetails.Part >= 1 && ADetails.Part <= 4) margin = GetStyleMetric(smButtonFrame);
  else if (ADetails.Element == teEdit || ADetails.Element == teComboBox) margin = GetStyleMetric(smEditFrame);
  if (margin < 0) {
    AContentRect = TRect();
    return false;
  }
  // The margin comes off all four sides: a 100 x 30 push button at the origin, with a margin of 3,
  // leaves (3, 3) to (97, 27).
  AContentRect = Rect(ABounds.Left + margin, ABounds.Top + margin, ABounds.Right - margin, ABounds.Bottom - margin);
  return true;
}

}  // namespace vcl
