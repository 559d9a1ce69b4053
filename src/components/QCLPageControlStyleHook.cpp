// The look of TQCLPageControl under a custom style.
#include "components/QCLPageControlStyleHook.h"

#include <algorithm>
#include <cmath>

#include "components/DPIScaling.h"
#include "components/QCLEdit.h"
#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "components/QCLOverlapControl.h"
#include "components/QCLStyleHooks.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"
#include "ui/WindowHandles.h"

namespace qcl {

using qvcl::tpBottom;
using qvcl::tpLeft;
using qvcl::tpRight;
using qvcl::tpTop;
using vcl::Integer;
using vcl::String;
using vcl::TColor;
using vcl::TMessage;
using vcl::TRect;

// Takes over the control's window procedure and keeps the previous one in FOldProc, so that
// WndProc can pass messages on. FPages is null when AControl is no TQCLPageControl; the methods
// test it, and WndProc then hands every message straight to FOldProc.
TQCLPageControlStyleHook::TQCLPageControlStyleHook(vcl::TWinControl* AControl)
    : FControl(AControl), FPages(dynamic_cast<TQCLPageControl*>(AControl)), FOldProc(AControl->WindowProc) {
  FControl->WindowProc = vcl::TWndMethod(this, &TQCLPageControlStyleHook::WndProc);
}

// Puts the saved procedure back, so the control must still exist here. A procedure installed after
// this hook would be dropped by the assignment, hence such hooks have to be taken off in reverse
// order.
TQCLPageControlStyleHook::~TQCLPageControlStyleHook() { FControl->WindowProc = FOldProc; }

bool TQCLPageControlStyleHook::CustomStyleActive() { return CustomStyleInForce(); }

vcl::TCustomImageList* TQCLPageControlStyleHook::Images() const { return FPages ? FPages->Images() : nullptr; }

TColor TQCLPageControlStyleHook::NamedColor(const String& AName) const { return QCLNamedColors::Get(AName); }

Integer TQCLPageControlStyleHook::S(Integer AValue) const { return CFxDPIScaling::ScaleByFont(AValue); }

TQCLThemedTab TQCLPageControlStyleHook::TabElement(qvcl::TTabPosition APosition, bool ASelected, bool AFocused,
                                                   bool AHot) noexcept {
  // Per position the three states hot, selected, focused follow each other.
  const int base = APosition == tpTop ? ttTabItemHot
                   : APosition == tpBottom ? ttTabItemBothEdgeHot
                   : APosition == tpLeft ? ttTabItemLeftEdgeHot
                                         : ttTabItemRightEdgeHot;
  const int state = ASelected ? (AFocused ? 0 : 1) : AHot ? 0 : 2;
  return static_cast<TQCLThemedTab>(base + state);
}

// The caption's width plus AOverlapPct per cent, rounded down and kept within 0 and the tab's
// extent. A width of 100 with 20 per cent gives 120, but only 90 on a tab of 90. The product is
// formed in double because a large percentage could overflow an Integer, and a negative extent is
// raised to 0 as std::clamp needs a lower bound not above the upper one.
Integer TQCLPageControlStyleHook::MarkerLength(Integer ATextWidth, Integer AOverlapPct, Integer ATabExtent) noexcept {
  const double length = std::floor(static_cast<double>(ATextWidth) * (static_cast<double>(AOverlapPct) + 100.0) / 100.0);
  return static_cast<Integer>(std::clamp(length, 0.0, static_cast<double>(std::max<Integer>(ATabExtent, 0))));
}

// The strip along the tab side, one styled tab height for each row and at least one row, so it
// keeps its depth without tabs. Without a page control it is the whole control.
TRect TQCLPageControlStyleHook::TabStripRect() const {
  TRect r{0, 0, FControl->Width(), FControl->Height()};
  if (!FPages) return r;
  const Integer extent = S(FPages->StyledTabHeight() * std::max<Integer>(FPages->RowCount(), 1));
  switch (FPages->TabPosition()) {
    case tpTop: r.Bottom = extent; break;
    case tpBottom: r.Top = r.Bottom - extent; break;
    case tpLeft: r.Right = extent; break;
    case tpRight: r.Left = r.Right - extent; break;
  }
  return r;
}

TRect TQCLPageControlStyleHook::PageRect() const {
  TRect r{0, 0, FControl->Width(), FControl->Height()};
  if (!FPages) return r;
  const Integer th = S(FPages->StyledTabHeight());
  switch (FPages->TabPosition()) {
    case tpTop: r.Top = th; break;
    case tpBottom: r.Bottom -= th; break;
    case tpLeft: r.Left = th; break;
    case tpRight: r.Right -= th; break;
  }
  return r;
}

// The distance of the join band from one end of the strip; AStart picks left or top, else right or
// bottom. Only S(4) is scaled: the sheet's margins are already pixels and are added as they are,
// so the band follows the margins around the active sheet.
Integer TQCLPageControlStyleHook::SideInset(bool AStart) const {
  Integer inset = S(4);
  auto* page = FPages ? dynamic_cast<TQCLTabSheet*>(FPages->ActivePage()) : nullptr;
  if (page && page->AlignWithMargins()) {
    const bool across = FPages->TabPosition() == tpTop || FPages->TabPosition() == tpBottom;
    const TRect& m = page->Margins();
    inset += across ? (AStart ? m.Left : m.Right) : (AStart ? m.Top : m.Bottom);
  }
  return inset;
}

// The band lies just outside the strip, on the page's side. With top tabs, a control 400 wide, a
// strip 45 deep, insets of 4 and a band of 6 it is {4, 45, 396, 51}. Right tabs leave the switch
// for the last return.
TRect TQCLPageControlStyleHook::JoinBand() const {
  const TRect s = TabStripRect();
  const Integer band = S(6), start = SideInset(true), end = SideInset(false);
  switch (FPages ? FPages->TabPosition() : tpTop) {
    case tpTop: return {s.Left + start, s.Bottom, s.Right - end, s.Bottom + band};
    case tpBottom: return {s.Left + start, s.Top - band, s.Right - end, s.Top};
    case tpLeft: return {s.Right, s.Top + start, s.Right + band, s.Bottom - end};
    case tpRight: break;
  }
  return {s.Left - band, s.Top + start, s.Left, s.Bottom - end};
}

bool TQCLPageControlStyleHook::NestedWithVisibleTab() const {
  return FPages && FPages->IsNested() && !FPages->HiddenActiveTab();
}

// Keeps the order of choices that TQCLPageControl::GetBackgroundColor documents. Change the two
// together, or strips painted in that colour will stand out from the page painted here.
TColor TQCLPageControlStyleHook::PageColor() const {
  if (FPages && FPages->TabSpecialColor() != 0) return FPages->TabSpecialColor();
  if (FPages && (FPages->IsNested() || FPages->HiddenActiveTab())) return NamedColor(u"acl_BlankColor");
  return NamedColor(u"acl_UnfocusedControlHighlightLight");
}

// Unlike PageColor this ignores nesting and a hidden tab. Paint announces the band in this colour,
// so the band's continuation in the containers matches the strip.
TColor TQCLPageControlStyleHook::StripColor() const {
  if (FPages && FPages->TabSpecialColor() != 0) return FPages->TabSpecialColor();
  return NamedColor(u"acl_UnfocusedControlHighlightLight");
}

// The fills build on each other: the page colour over everything, then the strip or the join band,
// then the forced borders. Without a custom style only the control's own colour is filled.
void TQCLPageControlStyleHook::PaintBackground(vcl::TCanvas& ACanvas) {
  const TRect full{0, 0, FControl->Width(), FControl->Height()};
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  if (!StyleActive() || !FPages) {
    ACanvas.Brush()->SetColor(FControl->Color());
    ACanvas.FillRect(full);
    return;
  }
  const TColor strip = StripColor();
  ACanvas.Brush()->SetColor(PageColor());
  ACanvas.FillRect(full);
  // A nested control has a blank page unless a special colour is set, so its strip needs a fill of
  // its own. Otherwise the first fill has already coloured the strip, and the blank join band is
  // laid between strip and sheet.
  if (NestedWithVisibleTab()) {
    ACanvas.Brush()->SetColor(strip);
    ACanvas.FillRect(TabStripRect());
  } else {
    ACanvas.Brush()->SetColor(NamedColor(u"acl_BlankColor"));
    ACanvas.FillRect(JoinBand());
  }
  // The forced borders run along the page area moved in once more by TH on the tab side.
  TRect inner = PageRect();
  // PageRect has already taken th off once. With top tabs and th at 45, inner.Top becomes 90, and
  // the left and right borders start there.
  const Integer th = S(FPages->StyledTabHeight()), w = S(4);
  switch (FPages->TabPosition()) {
    case tpTop: inner.Top += th; break;
    case tpBottom: inner.Bottom -= th; break;
    case tpLeft: inner.Left += th; break;
    case tpRight: inner.Right -= th; break;
  }
  ACanvas.Brush()->SetColor(strip);
  if (FPages->ForcedBorderLeft()) ACanvas.FillRect({0, inner.Top, w, inner.Bottom});
  if (FPages->ForcedBorderRight()) ACanvas.FillRect({full.Right - w, inner.Top, full.Right, inner.Bottom});
  if (FPages->ForcedBorderTop()) ACanvas.FillRect({inner.Left, inner.Top, inner.Right, inner.Top + w});
  if (FPages->ForcedBorderBottom()) ACanvas.FillRect({inner.Left, inner.Bottom - w, inner.Right, inner.Bottom});
}

// Paints from back to front: background, tabs, scroll arrows. The band is announced and overlaps
// are requested only after that, once the control's own picture is complete.
void TQCLPageControlStyleHook::Paint(vcl::TCanvas& ACanvas) {
  if (vcl::IPaintDevice* d = ACanvas.Device()) {
    // The display area, where the sheets lie, is cut out for the background only. Restoring the
    // state lifts that clipping again before the tabs are drawn.
    d->SaveState();
    if (FPages) d->ExcludeClipRect(FPages->DisplayRect());
    PaintBackground(ACanvas);
    d->RestoreState();
  }
  if (!FPages) return;
  const Integer count = FPages->Tabs()->Count(), selected = FPages->TabIndex();
  for (Integer i = 0; i < count; ++i)
    if (i != selected) DrawTab(ACanvas, i);
  // The selected tab comes last because DrawTab enlarges the tab rectangles, and a neighbour drawn
  // later could paint over its marker. The range test covers an index of -1, when no tab is
  // selected.
  if (selected >= 0 && selected < count) DrawTab(ACanvas, selected);
  // A row wider than the control scrolls by its arrows, over the tabs that reach under them.
  if (const TRect arrows = FPages->ScrollArrowsRect(); !arrows.IsEmpty()) FPages->PaintScrollArrows(ACanvas, arrows);
  if (!FPages->HiddenActiveTab() && !FPages->InDialog()) FPages->AnnounceBand(StripColor());
  FPages->RequestOverlaps();
}

// Draws one tab in layers: the focus highlight and marker of a selected tab, then the image, then
// the caption. Here r is the adjusted tab, while tr starts as a copy and shrinks to the room left
// for the caption.
void TQCLPageControlStyleHook::DrawTab(vcl::TCanvas& ACanvas, Integer AIndex) {
  if (!FPages) return;
  const bool styled = StyleActive();
  const qvcl::TTabPosition pos = FPages->TabPosition();
  const Integer th = S(FPages->StyledTabHeight());
  TRect r = FPages->TabRect(AIndex);
  // Only the first row is raised: with a tab height of 45, a tab at 0 moves to -2, while one in
  // the second row at 45 stays.
  if (styled && pos == tpTop && FPages->ExpandTabsToTop() && r.Top < FPages->TabHeight()) r.Top -= 2;
  if (r.Left < 0) return;  // scrolled out of view
  // These corrections are plain pixels, not scaled. Side tabs move Top and Bottom by the same 2,
  // so their height, and with it the marker's extent, stays the same.
  switch (pos) {
    case tpTop: r.Right += 2; break;
    case tpBottom: r.Bottom += 3; r.Top += 1; break;
    case tpLeft: r.Left = std::max<Integer>(r.Left - 2, 0); r.Top += 2; r.Bottom += 2; break;
    case tpRight: r.Right += 2; r.Left -= 2; r.Top += 2; r.Bottom += 2; break;
  }
  const bool selected = AIndex == FPages->TabIndex(), hot = AIndex == FHotTab;
  const bool highlighted = selected || hot, focused = FPages->Focused();
  // The font has to be set before the marker is measured, since TextWidth below depends on the
  // styled size.
  ACanvas.Font()->Assign(*FPages->Font());
  if (styled) ACanvas.Font()->SetSize(FPages->StyledTabFontSize());
  const String& caption = FPages->Tabs()->Strings(AIndex);
  // The stripped text is used for measuring, for highlighted captions and for side tabs. Only a
  // normal top or bottom tab is drawn from the caption with its accelerator marks.
  const String text = vcl::StripAccelChars(caption);
  const bool across = pos == tpTop || pos == tpBottom;

  if (selected && styled) {
    const Integer uo = S(FPages->StyledTabUnderlineToClientOffset()), ut = S(FPages->StyledTabUnderlineThickness()),
                  ho = S(FPages->StyledTabHighlightTopOffset());
    const Integer extent = across ? r.Width() : r.Height();
    const Integer ml = MarkerLength(ACanvas.TextWidth(text), FPages->StyledTabUnderlineOverLapPct(), extent);
    // Centres the marker along the tab: with an extent of 101, a length of 60 and r.Left at 200,
    // 50.5 - 30 is 20.5, rounded down to 20, so it starts at 220.
    const Integer ms = static_cast<Integer>(std::floor(static_cast<double>(extent) / 2.0 - static_cast<double>(ml) / 2.0)) +
                       (across ? r.Left : r.Top);
    if (focused) {
      const TColor c = NamedColor(FPages->TabSpecialColor() == NamedColor(u"acl_BlankColor") ? u"acl_PageControlFocusLight"
                                                                                            : u"acl_PageControlFocusDark");
      ACanvas.Brush()->SetStyle(vcl::bsSolid);
      ACanvas.Brush()->SetColor(c);
      ACanvas.Pen()->SetColor(c);
      TRect h;
      // With th 45, ho 5, uo 10 and r.Bottom at 45, a top tab's highlight runs from 5 to 35. The
      // marker is drawn afterwards so that it stays visible where the two meet.
      switch (pos) {
        case tpTop: h = {ms, r.Bottom - (th - ho), ms + ml, r.Bottom - uo}; break;
        case tpBottom: h = {ms, r.Bottom - (th - ho), ms + ml, r.Bottom - ho}; break;
        case tpLeft: h = {r.Right - (th - ho), ms, r.Right - uo, ms + ml}; break;
        case tpRight: h = {r.Right - (th - ho), ms, r.Right - ho, ms + ml}; break;
      }
      ACanvas.RoundRect(h.Left, h.Top, h.Right, h.Bottom, 2, 2);
    }
    const Integer oldWidth = ACanvas.Pen()->Width();
    ACanvas.Pen()->SetColor(NamedColor(u"acl_PageControlMarker"));
    // The thickness is made of lines one pixel wide: uo 10 and ut 3 draw them at offsets 10, 11
    // and 12, and a thickness of 0 draws none. The pen gets its old width back because the canvas
    // goes on to serve other tabs.
    for (Integer k = uo; k < uo + ut; ++k) {
      ACanvas.Pen()->SetWidth(1);
      switch (pos) {
        case tpTop: ACanvas.MoveTo(ms, r.Bottom - k); ACanvas.LineTo(ms + ml, r.Bottom - k); break;
        case tpBottom: ACanvas.MoveTo(ms, r.Top + k); ACanvas.LineTo(ms + ml, r.Top + k); break;
        case tpLeft: ACanvas.MoveTo(r.Right - k, ms); ACanvas.LineTo(r.Right - k, ms + ml); break;
        case tpRight: ACanvas.MoveTo(r.Left + k, ms); ACanvas.LineTo(r.Left + k, ms + ml); break;
      }
      ACanvas.Pen()->SetWidth(oldWidth);
    }
  }

  // The image of the tab's own page, when the page control's list holds it: beside the caption's
  // start on top and bottom tabs, below the caption on left tabs and above it on right ones.
  TRect tr = r;
  // Pages are matched by their TabIndex and not by their place in the list, as hidden tabs make
  // the two differ.
  vcl::TCustomImageList* images = Images();
  Integer image = -1;
  if (images)
    for (Integer i = 0; i < FPages->PageCount(); ++i)
      if (FPages->Pages(i)->TabIndex() == AIndex) image = FPages->Pages(i)->ImageIndex();
  // Without an image list image is still -1, so the first test keeps the null pointer from being
  // read.
  if (image >= 0 && image < images->Count()) {
    constexpr Integer Gap = 3;
    const Integer iw = images->Width(), ih = images->Height();
    vcl::TPoint at;
    switch (pos) {
      case tpTop: at = {r.Left + Gap, r.Top + r.Height() / 2 - ih / 2 - (selected ? 1 : 0)}; break;
      case tpBottom: at = {r.Left + Gap, r.Top + r.Height() / 2 - ih / 2 + (selected ? 1 : 0)}; break;
      // On side tabs the image takes its room from tr, so the caption is centred on what remains
      // beyond the image.
      case tpLeft:
        at = {r.Left + r.Width() / 2 - iw / 2, r.Bottom - Gap - ih};
        tr.Bottom = at.Y;
        break;
      case tpRight:
        at = {r.Left + r.Width() / 2 - iw / 2, r.Top + Gap};
        tr.Top = at.Y + ih;
        break;
    }
    images->Draw(&ACanvas, at.X, at.Y, image);
  }

  // The caption: a normal tab in the tabs' normal colour, the others in the control's font colour.
  if (!highlighted) ACanvas.Font()->SetColor(NamedColor(u"acl_TabControlFontColorNormal"));
  // The highlight and background leave a solid brush behind; a clear one lets the text stand on
  // them without a filled box.
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  // A caption is centred on the part of its tab the user sees (a side tab may reach past the
  // control's end, a top or bottom one under the row's scroll arrows or past its end); a caption
  // longer than that part keeps its start and ends in an ellipsis.
  const TRect seen = FPages->VisibleTabPart(tr);
  if (!across) {
    // Side tabs turn their captions: upwards on the left, downwards on the right.
    const Integer first = seen.Top, last = seen.Bottom;
    // The caption must fit the visible length less S(4) at each end, so 120 visible pixels leave
    // 112 when S(4) is 4.
    const String shown = qvcl::TQVclCustomTabControl::CaptionThatFits(ACanvas, text, last - first - 2 * S(4));
    const Integer tw = ACanvas.TextWidth(shown), height = ACanvas.TextHeight(shown);
    const Integer cx = tr.Left + tr.Width() / 2, cy = first + (last - first) / 2;
    const bool left = pos == tpLeft;
    const Integer angle = left ? 900 : -900;
    // The angle is in tenths of a degree and x, y is where the turned text begins. With cx 20, cy
    // 60, a width of 40 and a height of 16, left text starts at (12, 80) and runs up to 40; right
    // text starts at (28, 40) and runs down to 80.
    const Integer x = left ? cx - height / 2 : cx + height / 2, y = left ? cy + tw / 2 : cy - tw / 2;
    if (highlighted)
      CFxCanvas::AngleTextOutCondens(&ACanvas, angle, x, y, shown);
    else
      TCanvasHelper::AngleTextOut(&ACanvas, angle, x, y, shown);
    return;
  }
  const vcl::TTextFormat format = vcl::tfCenter | vcl::tfVerticalCenter | vcl::tfSingleLine | vcl::tfEndEllipsis;
  // Lowering the top moves the vertically centred caption down: with th 45, an offset of 12 and
  // r.Bottom at 45 the caption is centred between 12 and 45.
  tr.Top = r.Bottom - (th - S(FPages->StyledTabTextTopOffset()));
  // The gap of S(4) is added only at an end that is cut off. A tab ending at 400 but visible to
  // 360 gets its caption up to 356, while a fully visible tab keeps its whole width.
  if (seen.Left > tr.Left) tr.Left = seen.Left + S(4);
  if (seen.Right < tr.Right) tr.Right = seen.Right - S(4);
  if (highlighted)
    CFxCanvas::TextRectCondens(&ACanvas, tr, text, format);
  else
    vcl::TextRectHotKey(ACanvas, tr, caption, format);
}

// Erasing and painting are answered here and return, so the old procedure cannot paint over the
// styled look. Mouse messages only update FHotTab and still reach the old procedure.
void TQCLPageControlStyleHook::WndProc(TMessage& M) {
  if (!StyleActive() || !FPages) {
    FOldProc(M);
    return;
  }
  switch (M.Msg) {
    case vcl::WM_ERASEBKGND: {
      if (auto* device = reinterpret_cast<vcl::IPaintDevice*>(M.WParam)) {
        vcl::TCanvas canvas;
        canvas.SetDevice(device);
        PaintBackground(canvas);
      }
      // A nonzero result reports the background as erased, also when WParam held no device and
      // nothing was painted.
      M.Result = 1;
      return;
    }
    case vcl::WM_PAINT: {
      PaintHookedWindow(FControl, M, [this](vcl::TCanvas& ACanvas) {
        Paint(ACanvas);
        FPages->PaintClientOverlapStrips(ACanvas);
      });
      return;
    }
    case vcl::WM_MOUSEMOVE: {
      // The halves are read as signed 16-bit values because a captured mouse can lie left of or
      // above the client area: 0xFFFF has to become -1, not 65535.
      const vcl::TPoint p{static_cast<int16_t>(M.LParam & 0xFFFF), static_cast<int16_t>((M.LParam >> 16) & 0xFFFF)};
      Integer hot = -1;
      for (Integer i = 0; i < FPages->Tabs()->Count() && hot < 0; ++i)
        if (FPages->TabRect(i).Contains(p)) hot = i;
      // Repaints only when the mouse enters another tab or leaves the tabs, not on each move.
      if (hot != FHotTab) {
        FHotTab = hot;
        FControl->Invalidate();
      }
      break;
    }
    // No mouse move arrives once the pointer is outside, so the hot tab has to be cleared here or
    // it would stay highlighted.
    case vcl::CM_MOUSELEAVE:
      if (FHotTab >= 0) {
        FHotTab = -1;
        FControl->Invalidate();
      }
      break;
    default:
      break;
  }
  FOldProc(M);
}

}  // namespace qcl
