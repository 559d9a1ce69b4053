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

void TQCLOverlapper::Overlap(vcl::TControl* AControl, TQCLOverlappingDirection ADirection, vcl::TColor AColor) {
  if (!AControl) return;
  TRect r = FScreenTabsRect;
  vcl::TWinControl* p = AControl->Parent();
  for (; p; p = p->Parent()) {
    IQCLOverlappedControl* container = OverlappedOf(p);
    if (!container) return;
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

void TQCLOverlappedExecutor::StoreAndPaint(TRectCache& ACache, HWND AHWND, const TRect& W, vcl::TColor AColor) {
  auto it = std::find_if(ACache.begin(), ACache.end(), [&](const auto& AE) { return AE.first == AHWND; });
  if (it != ACache.end()) {
    if (it->second == W) return;
    // Erase the old strip where no other window's strip of this side covers it.
    TRect old = it->second;
    for (const auto& [other, strip] : ACache)
      if (other != AHWND) old = SubtractRect(old, strip);
    Fill(old, FContainer->GetBackgroundColor());
    it->second = W;
  } else {
    ACache.emplace_back(AHWND, W);
  }
  Fill(W, AColor);
}

bool TQCLOverlappedExecutor::AddOverlap(HWND AHWND, TRect& ARect, TQCLOverlappingDirection ADirection,
                                        vcl::TColor AColor) {
  if (!vcl::IsWindowVisible(FContainer->GetHandle())) return false;
  const vcl::TPoint origin = FContainer->GetScreenOrigin();
  const TRect w = FContainer->GetOverlapStrip(Moved(ARect, origin, -1), ADirection);
  if (!vcl::IntersectRect(w, FContainer->GetClientArea()).IsEmpty()) return false;
  StoreAndPaint(FRectCaches[ADirection], AHWND, w, AColor);
  ARect = Moved(w, origin, 1);
  return true;
}

void TQCLOverlappedExecutor::RemoveOverlapOf(HWND AHWND, TQCLOverlappingDirection ADirection) {
  TRectCache& cache = FRectCaches[ADirection];
  auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& AE) { return AE.first == AHWND; });
  if (it == cache.end()) return;
  const TRect strip = it->second;
  cache.erase(it);
  if (vcl::IsWindowVisible(FContainer->GetHandle())) Fill(strip, FContainer->GetBackgroundColor());
}

void TQCLOverlappedExecutor::RequestOverlaps() {
  FFills.clear();  // the record covers one round of announcements, not the control's life
  for (Integer d = odLeft; d <= odBottom; ++d)
    for (const auto& entry : FRectCaches[d]) vcl::PostMessage(entry.first, WM_QVREQUESTOVERLAP, 0, d);
  for (TRectCache& cache : FRectCaches) cache.clear();
}

TRect TQCLOverlappedExecutor::StripOf(HWND AHWND, TQCLOverlappingDirection ADirection) const {
  for (const auto& [window, strip] : FRectCaches[ADirection])
    if (window == AHWND) return strip;
  return {};
}

// ---- geometry helpers ------------------------------------------------------------------------------

TRect OverlapStripOf(const TRect& ARect, TQCLOverlappingDirection ADirection, Integer AWidth,
                     Integer AHeight) noexcept {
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

TRect ClientAreaInWindow(vcl::TWinControl* AControl) {
  TRect r = AControl->ClientRect();
  const vcl::TPoint client = AControl->ClientOrigin(), outer = ScreenOriginOf(AControl);
  r.Offset(client.X - outer.X, client.Y - outer.Y);
  return r;
}

}  // namespace qcl
