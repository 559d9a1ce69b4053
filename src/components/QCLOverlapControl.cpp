// Painting around an overlapping window.
#include "components/QCLOverlapControl.h"

#include <algorithm>

#include "ui/WindowHandles.h"

namespace qcl {

using vcl::HWND;
using vcl::Integer;
using vcl::TRect;

namespace {

IQCLOverlappedControl* OverlappedOf(vcl::TControl* AControl) noexcept {
  return dynamic_cast<IQCLOverlappedControl*>(AControl);
}

// ASign -1 turns screen coordinates into window coordinates of a container whose corner is ABy; 1
// turns them back.
TRect Moved(TRect R, vcl::TPoint ABy, Integer ASign) noexcept {
  R.Offset(ASign * ABy.X, ASign * ABy.Y);
  return R;
}

}  // namespace

// ---- TQCLOverlapper ---------------------------------------------------------------------------------

vcl::HRESULT TQCLOverlapper::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQCLOverlapper::IID || AIid == vcl::IInterface::IID) {
    *AObj = static_cast<IQCLOverlapper*>(this);
    return vcl::S_OK;
  }
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

// AddOverlap replaces r by the strip it painted, so each container continues from the one inside
// it. With the band's left edge at 110 and containers starting at 104 and 100, odLeft paints 104
// to 110 in the inner one and 100 to 104 in the outer.
void TQCLOverlapper::Overlap(vcl::TControl* AControl, TQCLOverlappingDirection ADirection, vcl::TColor AColor) {
  if (!AControl) return;
  TRect r = FScreenTabsRect;
  vcl::TWinControl* p = AControl->Parent();
  for (; p; p = p->Parent()) {
    IQCLOverlappedControl* container = OverlappedOf(p);
    if (!container) return;
    // The break leaves p on the container that refused, so the second loop also drops a strip it
    // may still hold from an earlier announcement.
    if (!container->AddOverlap(FHWND, r, ADirection, AColor)) break;
  }
  for (; p; p = p->Parent()) {
    IQCLOverlappedControl* container = OverlappedOf(p);
    if (!container) return;
    container->RemoveOverlapOf(FHWND, ADirection);
  }
}

void TQCLOverlapper::RemoveOverlap(vcl::TControl* AControl, TQCLOverlappingDirection ADirection) {
  if (!AControl) return;
  for (vcl::TWinControl* p = AControl->Parent(); p; p = p->Parent()) {
    IQCLOverlappedControl* container = OverlappedOf(p);
    if (!container) return;
    container->RemoveOverlapOf(FHWND, ADirection);
  }
}

// ---- TQCLOverlappedExecutor ------------------------------------------------------------------------

vcl::HRESULT TQCLOverlappedExecutor::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQCLOverlappedControl::IID || AIid == vcl::IInterface::IID) {
    *AObj = static_cast<IQCLOverlappedControl*>(this);
    return vcl::S_OK;
  }
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

// Each cut keeps the part before S or the part after it. O {0,0,10,10} and S {0,4,10,10} give
// {0,0,10,4}: only the first test holds. After that cut r.Bottom equals i.Top, so the second test
// cannot hold as well.
TRect TQCLOverlappedExecutor::SubtractRect(const TRect& O, const TRect& S) noexcept {
  const TRect i = vcl::IntersectRect(O, S);
  if (i.IsEmpty()) return O;
  TRect r = O;
  if (r.Top < i.Top) r.Bottom = i.Top;
  if (i.Bottom < r.Bottom) r.Top = i.Bottom;
  if (r.Left < i.Left) r.Right = i.Left;
  if (i.Right < r.Right) r.Left = i.Right;
  return r;
}

void TQCLOverlappedExecutor::Fill(const TRect& R, vcl::TColor AColor) {
  if (!R.IsEmpty()) FFills.push_back({R, AColor});  // an empty rectangle paints nothing
}

// InvalidateRect takes client coordinates, so that part is shifted. With the client area at
// {4,30,200,150}, R {0,40,10,60} invalidates {0,10,6,30} there, and, as R also sticks out to the
// left, the frame too.
void TQCLOverlappedExecutor::Repaint(const TRect& R) {
  const HWND h = FContainer->GetHandle();
  if (R.IsEmpty() || !h) return;
  const TRect client = vcl::GetClientInWindow(h);
  TRect inClient = vcl::IntersectRect(R, client);
  if (!inClient.IsEmpty()) {
    inClient.Offset(-client.Left, -client.Top);
    vcl::InvalidateRect(h, &inClient, false);
  }
  if (vcl::IntersectRect(R, client) != R) vcl::InvalidateNonClientRect(h, R);
}

void TQCLOverlappedExecutor::PaintStrips(vcl::TCanvas& ACanvas, vcl::TPoint AWindowOrigin) const {
  // Strips waiting to be announced again go first, so that current ones lie on top where the two
  // overlap.
  for (const auto* caches : {&FAskedAgain, &FRectCaches})
    for (const TRectCache& cache : *caches)
      for (const TStrip& strip : cache) {
        TRect r = strip.Rect;
        r.Offset(AWindowOrigin.X, AWindowOrigin.Y);
        ACanvas.Brush()->SetColor(strip.Color);
        ACanvas.Brush()->SetStyle(vcl::bsSolid);
        ACanvas.FillRect(r);
      }
}

namespace {

/// Takes AHWND's strip out of ACache; false when it held none.
template <class TCache, class TStripT>
bool TakeStrip(TCache& ACache, HWND AHWND, TStripT& AStrip) {
  auto it = std::find_if(ACache.begin(), ACache.end(), [&](const TStripT& AE) { return AE.Window == AHWND; });
  if (it == ACache.end()) return false;
  AStrip = *it;
  ACache.erase(it);
  return true;
}

}  // namespace

// W is in window coordinates. A strip is matched by window within its direction, so a window holds
// at most one per side and a second announcement moves it.
void TQCLOverlappedExecutor::StoreAndPaint(TQCLOverlappingDirection ADirection, HWND AHWND, const TRect& W,
                                           vcl::TColor AColor) {
  TRectCache& cache = FRectCaches[ADirection];
  // A strip asked for again that comes back unchanged is on the screen already.
  TStrip asked{};
  bool onScreen = false;
  // The waiting entry is taken out even when it differs; otherwise PaintStrips would go on drawing
  // it at its old place.
  if (TakeStrip(FAskedAgain[ADirection], AHWND, asked)) {
    onScreen = asked.Rect == W && asked.Color == AColor;
    if (!onScreen) Repaint(asked.Rect);
  }
  auto it = std::find_if(cache.begin(), cache.end(), [&](const TStrip& AE) { return AE.Window == AHWND; });
  if (it != cache.end()) {
    if (it->Rect == W) return;
    // Erase the old strip where no other window's strip of this side covers it.
    TRect old = it->Rect;
    for (const TStrip& other : cache)
      if (other.Window != AHWND) old = SubtractRect(old, other.Rect);
    // The whole former strip is repainted, not just the remainder in old: the container's painting
    // draws the other windows' strips there again.
    const TRect previous = it->Rect;
    it->Rect = W;
    it->Color = AColor;
    // The erasing fill comes before the new strip's fill below, so the new colour wins where both
    // rectangles meet.
    Fill(old, FContainer->GetBackgroundColor());
    Repaint(previous);
  } else {
    cache.push_back({AHWND, W, AColor});
  }
  Fill(W, AColor);
  if (!onScreen) Repaint(W);
}

// ARect is changed only on success. An empty strip, as when the band touches the container's edge,
// is still stored: it paints nothing, but its window is asked again by RequestOverlaps.
bool TQCLOverlappedExecutor::AddOverlap(HWND AHWND, TRect& ARect, TQCLOverlappingDirection ADirection,
                                        vcl::TColor AColor) {
  if (!vcl::IsWindowVisible(FContainer->GetHandle())) return false;
  const vcl::TPoint origin = FContainer->GetScreenOrigin();
  const TRect w = FContainer->GetOverlapStrip(Moved(ARect, origin, -1), ADirection);
  if (!vcl::IntersectRect(w, FContainer->GetClientArea()).IsEmpty()) return false;
  StoreAndPaint(ADirection, AHWND, w, AColor);
  ARect = Moved(w, origin, 1);
  return true;
}

// A strip may be in either cache, as RequestOverlaps moves it to FAskedAgain, so both are
// searched.
void TQCLOverlappedExecutor::RemoveOverlapOf(HWND AHWND, TQCLOverlappingDirection ADirection) {
  TStrip strip{};
  if (TakeStrip(FAskedAgain[ADirection], AHWND, strip)) Repaint(strip.Rect);
  if (!TakeStrip(FRectCaches[ADirection], AHWND, strip)) return;
  if (vcl::IsWindowVisible(FContainer->GetHandle())) {
    Fill(strip.Rect, FContainer->GetBackgroundColor());
    Repaint(strip.Rect);
  }
}

void TQCLOverlappedExecutor::RequestOverlaps() {
  FFills.clear();  // the record covers one round of announcements, not the control's life
  for (Integer d = odLeft; d <= odBottom; ++d)
    for (const TStrip& entry : FRectCaches[d]) {
      // Posted, not sent: the answer calls AddOverlap, which changes the cache this loop is
      // walking.
      vcl::PostMessage(entry.Window, WM_QVREQUESTOVERLAP, 0, d);
      // Still on the screen until it is announced again (or taken back).
      TStrip stale{};
      // An older waiting strip of the same window is replaced, so repeated requests without an
      // answer do not pile up.
      TakeStrip(FAskedAgain[d], entry.Window, stale);
      FAskedAgain[d].push_back(entry);
    }
  for (TRectCache& cache : FRectCaches) cache.clear();
}

TRect TQCLOverlappedExecutor::StripOf(HWND AHWND, TQCLOverlappingDirection ADirection) const {
  for (const TStrip& strip : FRectCaches[ADirection])
    if (strip.Window == AHWND) return strip.Rect;
  return {};
}

// ---- geometry helpers ------------------------------------------------------------------------------

TRect OverlapStripOf(const TRect& ARect, TQCLOverlappingDirection ADirection, Integer AWidth,
                     Integer AHeight) noexcept {
  // In a container 200 wide, ARect {10,20,190,50} gives {0,20,10,50} for odLeft and
  // {190,20,200,50} for odRight.
  switch (ADirection) {
    case odLeft: return {0, ARect.Top, ARect.Left, ARect.Bottom};
    case odRight: return {ARect.Right, ARect.Top, AWidth, ARect.Bottom};
    case odTop: return {ARect.Left, 0, ARect.Right, ARect.Top};
    case odBottom: break;
  }
  return {ARect.Left, ARect.Bottom, ARect.Right, AHeight};
}

vcl::TPoint ScreenOriginOf(vcl::TControl* AControl) {
  vcl::TPoint p{AControl->Left(), AControl->Top()};
  if (vcl::TWinControl* parent = AControl->Parent()) p = parent->ClientToScreen(p);
  return p;
}

// The offset is the thickness of the frame at the left and top: a client origin of (108,130) in a
// window at (100,100) shifts the rectangle by (8,30).
TRect ClientAreaInWindow(vcl::TWinControl* AControl) {
  TRect r = AControl->ClientRect();
  const vcl::TPoint client = AControl->ClientOrigin(), outer = ScreenOriginOf(AControl);
  r.Offset(client.X - outer.X, client.Y - outer.Y);
  return r;
}

}  // namespace qcl
