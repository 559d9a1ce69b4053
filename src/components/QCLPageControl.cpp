/*
 * Switches pages, gives the sheets their margins and carries the colour of the tab band across the
 * borders of the containers around the control. AnnounceBand hands the band's screen rectangle to
 * a TQCLOverlapper, which has the enclosing containers keep and paint strips; a container that
 * asks again gets its answer from WMQvRequestOverlap in the remembered colour. The strips are
 * taken back when the control is hidden or its window goes, while the handle that identifies them
 * still exists. Sheets and page controls are containers themselves, so they also paint strips for
 * page controls inside them. Event handlers may free the form, so the page changes watch whether
 * the control survived.
 */
#include "components/QCLPageControl.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "components/DPIScaling.h"
#include "components/ModalDialog.h"
#include "components/QCLNamedColors.h"
#include "ui/Themes.h"

namespace qcl {

using vcl::Integer;
using vcl::TMessage;
using vcl::TRect;

// ---- TQCLCustPageControl ---------------------------------------------------------------------------

Integer TQCLCustPageControl::TabIndexToPageIndex(Integer TabIndex) {
  // Each hidden page up to n pushes the result one further, and the loop bound grows with it. With
  // pages shown, hidden, shown, tab 1 starts at n = 1, meets the hidden page 1 and ends at page 2.
  if (TabIndex < 0) return -1;
  Integer n = TabIndex;
  for (Integer i = 0; i < PageCount() && i <= n; ++i)
    if (!Pages(i)->TabVisible()) ++n;
  // Past the last visible tab (hidden tabs counted in): no page shows it.
  return n < PageCount() ? n : -1;
}

// ---- TQCLTabSheet ----------------------------------------------------------------------------------

vcl::HRESULT TQCLTabSheet::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  // The interface bases lie at different addresses, so each pointer is cast to the interface asked
  // for before it becomes a void pointer. IInterface is reached through IQCLTabSheet because
  // several bases contain one.
  if (AIid == IQCLTabSheet::IID || AIid == IQvWinControl::IID) *AObj = static_cast<IQCLTabSheet*>(this);
  else if (AIid == IQCLOverlappedControlInfo::IID) *AObj = static_cast<IQCLOverlappedControlInfo*>(this);
  else if (AIid == IQCLOverlappedControl::IID) *AObj = static_cast<IQCLOverlappedControl*>(this);
  else if (AIid == qvcl::IQvFrameControllerTabSheet::IID) *AObj = static_cast<qvcl::IQvFrameControllerTabSheet*>(this);
  else if (AIid == vcl::IInterface::IID) *AObj = static_cast<vcl::IInterface*>(static_cast<IQCLTabSheet*>(this));
  else {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  return vcl::S_OK;
}

IQCLPageControl* TQCLTabSheet::GetPageControl() { return dynamic_cast<TQCLPageControl*>(PageControl()); }

// A sheet being destroyed runs no activation or deactivation code, and CanChange lets it go
// without asking.
void TQCLTabSheet::DeactivatePage() {
  if (!Destroying()) DoDeactivatePage();
}

void TQCLTabSheet::ActivatePage() {
  if (!Destroying()) DoActivatePage();
}

bool TQCLTabSheet::CanChange() { return Destroying() || DoCanChange(); }

void TQCLTabSheet::CMShowingChanged(TMessage& M) {
  // The margins are settled before the base handles the message, and the control is aligned anew
  // only if they changed. When the sheet did not survive that, the base must not be called on it.
  if (Showing())
    if (auto* pages = dynamic_cast<TQCLPageControl*>(PageControl()))
      // Aligning anew runs OnResize handlers, which may close the form for good, with this sheet.
      if (pages->UpdateSheetMargins(this) && !vcl::Survives(this, [pages] { pages->Realign(); })) return;
  Inherited<qvcl::TQvclTabSheet>(M);
}

void TQCLTabSheet::WMNCPaint(TMessage& M) {
  // The base paints the frame first, so the strips end up on top of it. The canvas starts at the
  // window's corner, hence the origin {0, 0}.
  Inherited<qvcl::TQvclTabSheet>(M);
  if (M.LParam) PaintOverlapStrips(*reinterpret_cast<vcl::TCanvas*>(M.LParam), {0, 0});
}

vcl::TColor TQCLTabSheet::GetBackgroundColor() { return QCLNamedColors::Get(u"acl_BlankColor"); }

void TQCLTabSheet::PaintWindow(vcl::IPaintDevice& ADevice) {
  qvcl::TQvclTabSheet::PaintWindow(ADevice);
  // Painting may have covered the strips, so they are announced again. This does not loop: the
  // executor repaints nothing for a strip that comes back with the same rectangle and colour.
  RequestOverlaps();
}

// ---- TQCLPageControl -------------------------------------------------------------------------------

TQCLPageControl::TQCLPageControl(vcl::TComponent* AOwner) : TQCLCustPageControl(AOwner) {}

// A null APage is allowed and leaves no page active. The page already active counts as success
// without any event; a page of another control, a veto by OnChanging or the loss of this control
// gives false.
bool TQCLPageControl::QvSetActivePage(TQCLTabSheet* APage) {
  if (APage == ActivePage()) return true;
  if (APage && APage->PageControl() != this) return false;
  // OnChanging, the sheets' OnShow and OnHide, and OnChange may free the form with this control:
  // the change then ends there, reported as made only when the control is still there.
  const vcl::TComponentWatch<TQCLPageControl> self(this);
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!self || !allow) return false;
  TQCLCustPageControl::SetActivePage(APage);
  if (!self) return false;
  if (OnChange) OnChange(this);
  return self.Get() != nullptr;
}

void TQCLPageControl::SetActivePageIndex(Integer AValue) {
  const Integer old = ActivePageIndex();
  const vcl::TComponentWatch<TQCLPageControl> self(this);  // a sheet's OnShow or OnHide may free the form
  TQCLCustPageControl::SetActivePageIndex(AValue);
  // self is tested before ActivePageIndex reads the control. AfterChange runs only if the index
  // really moved, so setting the current index again does not report a change.
  if (self && ActivePageIndex() != old) qvcl::TQVclPageControl::AfterChange();
}

bool TQCLPageControl::IsNested() const {
  for (vcl::TWinControl* p = Parent(); p; p = p->Parent())
    if (dynamic_cast<qvcl::TQVclPageControl*>(p)) return true;
  return false;
}

namespace {

// Searches depth first through windowed children at every level and stops at the first page
// control, visible or not.
bool HoldsPageControl(vcl::TWinControl* AControl) {
  for (Integer i = 0; i < AControl->ControlCount(); ++i)
    if (auto* child = dynamic_cast<vcl::TWinControl*>(AControl->Controls(i)))
      if (dynamic_cast<qvcl::TQVclPageControl*>(child) || HoldsPageControl(child)) return true;
  return false;
}

}  // namespace

// Only the active page is searched; a page control on another page does not count.
bool TQCLPageControl::Uppermost() const { return !ActivePage() || !HoldsPageControl(ActivePage()); }

bool TQCLPageControl::HiddenActiveTab() const { return ActivePage() && !ActivePage()->TabVisible(); }

bool TQCLPageControl::InDialog() const {
  for (vcl::TWinControl* p = Parent(); p; p = p->Parent())
    if (dynamic_cast<IQvCutomModalDialog*>(p)) return true;
  return false;
}

void TQCLPageControl::SetExpandTabsToTop(bool AValue) {
  if (FExpandTabsToTop == AValue) return;
  FExpandTabsToTop = AValue;
  Invalidate();
}

// Under a custom style the height comes from FStyledTabHeight, scaled by font, instead of the
// base's own calculation; the padding below follows the same rule.
Integer TQCLPageControl::DetermineTabHeight() {
  if (vcl::TStyleManager::IsCustomStyleActive()) return CFxDPIScaling::ScaleByFont(FStyledTabHeight);
  return TQCLCustPageControl::DetermineTabHeight();
}

Integer TQCLPageControl::DetermineTabPadding() {
  if (vcl::TStyleManager::IsCustomStyleActive()) return CFxDPIScaling::ScaleByFont(FStyledTabPadding);
  return TQCLCustPageControl::DetermineTabPadding();
}

// Returns whether the layout is affected, which tells CMShowingChanged to realign. Margins are
// left off for a nested control, a hidden tab or a dialog.
bool TQCLPageControl::UpdateSheetMargins(TQCLTabSheet* ASheet) {
  const bool wasWith = ASheet->AlignWithMargins();
  const TRect was = ASheet->Margins();
  // ASheet is the page being shown, the active page once the change is through.
  if (IsNested() || !ASheet->TabVisible() || InDialog()) {
    ASheet->SetAlignWithMargins(false);
  } else {
    ASheet->SetAlignWithMargins(true);
    // Both numbers are scaled before the subtraction. Unscaled, g is 6, and tabs at the top give
    // {6,0,6,6}: the side next to the tabs gets no gap.
    const Integer g = CFxDPIScaling::ScaleByFont(10) - CFxDPIScaling::ScaleByFont(4);
    switch (TabPosition()) {
      case qvcl::tpTop: ASheet->SetMargins({g, 0, g, g}); break;
      case qvcl::tpBottom: ASheet->SetMargins({g, g, g, 0}); break;
      case qvcl::tpLeft: ASheet->SetMargins({0, g, g, g}); break;
      case qvcl::tpRight: ASheet->SetMargins({g, g, 0, g}); break;
    }
  }
  // Different margins count only while they are in use; with AlignWithMargins off they have no
  // effect on the layout.
  return ASheet->AlignWithMargins() != wasWith || (ASheet->AlignWithMargins() && ASheet->Margins() != was);
}

void TQCLPageControl::ChangeActivePage(qvcl::TQvclTabSheet* Page) {
  const vcl::TComponentWatch<TQCLPageControl> self(this);  // a sheet's OnShow or OnHide may free the form
  TQCLCustPageControl::ChangeActivePage(Page);
  // The new sheet may need other margins than the last one, and AlignControls works them out from
  // the active page, so this has to follow the change.
  if (self && !Destroying()) Realign();
}

void TQCLPageControl::AlignControls(vcl::TControl* AControl, TRect& ARect) {
  ARect = DisplayRect();
  auto* sheet = dynamic_cast<TQCLTabSheet*>(ActivePage());
  // The margins must be brought up to date before they are read for ARect below.
  if (sheet) UpdateSheetMargins(sheet);
  if (sheet && sheet->AlignWithMargins()) {
    const TRect& m = sheet->Margins();
    ARect.Left += m.Left;
    ARect.Top += m.Top;
    // Keeps a small control from giving an inverted rectangle: a width of 8 with margins of 6 on
    // both sides yields left 6 and right 6, not 2.
    ARect.Right = std::max(ARect.Left, ARect.Right - m.Right);
    ARect.Bottom = std::max(ARect.Top, ARect.Bottom - m.Bottom);
  }
  // The call names TCustomControl and so passes over the page control classes in between; the
  // children are aligned in ARect as worked out here.
  vcl::TCustomControl::AlignControls(AControl, ARect);
}

// The zone in which the mouse wheel scrolls the tabs. Its depth is a fixed 45, scaled, independent
// of the style and of the number of rows.
TRect TQCLPageControl::TabBand() {
  const Integer b = CFxDPIScaling::ScaleByFont(45);
  switch (TabPosition()) {
    case qvcl::tpTop: return {0, 0, Width(), b};
    case qvcl::tpBottom: return {0, Height() - b, Width(), Height()};
    case qvcl::tpLeft: return {0, 0, b, Height()};
    case qvcl::tpRight: return {Width() - b, 0, Width(), Height()};
  }
  return {};
}

bool TQCLPageControl::TabsOverflow() {
  // Tabs in several rows wrap instead of running past the edge, so there is nothing to scroll.
  if (MultiLine()) return false;
  Integer sum = 0;
  for (Integer i = 0; i < Tabs()->Count(); ++i) sum += TabRect(i).Width();
  return sum > Width();
}

void TQCLPageControl::CMMouseWheel(TMessage& M) {
  // Set before the tests, so the message counts as handled even when the pointer is off the band
  // or all tabs fit.
  M.Result = 1;
  const Integer delta = vcl::SignedHi(M.WParam);
  // The halves of LParam are read as signed, because screen coordinates are negative on a monitor
  // left of or above the primary one.
  const vcl::TPoint pos =
      ScreenToClient({vcl::SignedLo(static_cast<vcl::NativeUInt>(M.LParam)), vcl::SignedHi(static_cast<vcl::NativeUInt>(M.LParam))});
  const TRect band = TabBand();
  const bool inBand = pos.X >= band.Left && pos.X <= band.Right && pos.Y >= band.Top && pos.Y <= band.Bottom;
  if (!inBand || !TabsOverflow()) return;
  ScrollTabs(delta < 0 ? 1 : -1);
  Invalidate();
}

void TQCLPageControl::WMQvStyleChanged(TMessage& M) {
  // Tab height and padding depend on whether a custom style is active, so the tab size is renewed
  // before the base handles the message.
  UpdateTabSize();
  Inherited<TQCLCustPageControl>(M);
}

vcl::HRESULT TQCLPageControl::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQCLPageControl::IID || AIid == IQvWinControl::IID || AIid == vcl::IInterface::IID)
    *AObj = static_cast<IQCLPageControl*>(this);
  else if (AIid == IQCLOverlappedControlInfo::IID)
    *AObj = static_cast<IQCLOverlappedControlInfo*>(this);
  else if (AIid == IQCLOverlappedControl::IID)
    *AObj = static_cast<IQCLOverlappedControl*>(this);
  else {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  return vcl::S_OK;
}

// Unlike the overload for TQCLTabSheet, null is refused here, as is a page whose control is not a
// TQCLTabSheet.
bool TQCLPageControl::QvSetActivePage(IQCLTabSheet* APage) {
  auto* sheet = APage ? dynamic_cast<TQCLTabSheet*>(APage->GetControl()) : nullptr;
  return sheet && QvSetActivePage(sheet);
}

IQCLTabSheet* TQCLPageControl::GetActivePage() { return dynamic_cast<TQCLTabSheet*>(ActivePage()); }

void TQCLPageControl::SetActivePage(IQCLTabSheet* APage) {
  // Goes straight to the base's setter, without the OnChanging question and the OnChange call that
  // QvSetActivePage adds.
  TQCLCustPageControl::SetActivePage(APage ? dynamic_cast<qvcl::TQvclTabSheet*>(APage->GetControl()) : nullptr);
}

// ---- overlap painting ------------------------------------------------------------------------------

TRect TQCLPageControl::GetOverlapStrip(const TRect& ARect, TQCLOverlappingDirection ADirection) {
  // The strip is then cut back so that it does not cover this control's own tabs: with tabs 24
  // high at the top, a strip from 10 to 60 becomes 24 to 60.
  TRect r = OverlapStripOf(ARect, ADirection, Width(), Height());
  const Integer th = TabHeight();
  switch (TabPosition()) {
    case qvcl::tpTop: r.Top = std::max(r.Top, th); break;
    case qvcl::tpBottom: r.Bottom = std::min(r.Bottom, Height() - th); break;
    case qvcl::tpLeft: r.Left = std::max(r.Left, th); break;
    case qvcl::tpRight: r.Right = std::min(r.Right, Width() - th); break;
  }
  return r;
}

// AddOverlap refuses a strip that reaches into this area, so the insets decide how much border may
// be painted. Unscaled, a client area starting at 0 with tabs at the top starts at 4 on the left:
// a strip from 0 to 4 fits, one from 0 to 5 is refused.
TRect TQCLPageControl::GetClientArea() {
  TRect r;
  if (IsNested() && ActivePage()) {
    r = ActivePage()->ClientRect();
    const vcl::TPoint o = ActivePage()->ClientOrigin(), outer = ScreenOriginOf(this);
    r.Offset(o.X - outer.X, o.Y - outer.Y);
  } else {
    r = ClientAreaInWindow(this);
  }
  const Integer side = CFxDPIScaling::ScaleByFont(4), tabs = CFxDPIScaling::ScaleByFont(FStyledTabHeight);
  const qvcl::TTabPosition pos = TabPosition();
  r.Left += pos == qvcl::tpLeft ? tabs : side;
  r.Top += pos == qvcl::tpTop ? tabs : side;
  r.Right -= pos == qvcl::tpRight ? tabs : side;
  r.Bottom -= pos == qvcl::tpBottom ? tabs : side;
  return r;
}

vcl::TColor TQCLPageControl::GetBackgroundColor() {
  // 0 means that no special colour is set; OverlapColor and FAnnouncedColor use the same
  // convention.
  if (FTabSpecialColor != 0) return FTabSpecialColor;
  if (IsNested() || HiddenActiveTab()) return QCLNamedColors::Get(u"acl_BlankColor");
  return QCLNamedColors::Get(u"acl_UnfocusedControlHighlightLight");
}

vcl::TColor TQCLPageControl::OverlapColor() const {
  return FTabSpecialColor != 0 ? FTabSpecialColor : QCLNamedColors::Get(u"acl_UnfocusedControlHighlightLight");
}

TRect TQCLPageControl::ScreenTabsRect() {
  TRect r = ClientRect();
  // At least one row is counted, so the band has a depth even when RowCount gives 0.
  const Integer extent = CFxDPIScaling::ScaleByFont(FStyledTabHeight * std::max<Integer>(RowCount(), 1));
  switch (TabPosition()) {
    case qvcl::tpTop: r.Bottom = extent; break;
    case qvcl::tpBottom: r.Top = r.Bottom - extent; break;
    case qvcl::tpLeft: r.Right = extent; break;
    case qvcl::tpRight: r.Left = r.Right - extent; break;
  }
  const vcl::TPoint tl = ClientToScreen({r.Left, r.Top}), br = ClientToScreen({r.Right, r.Bottom});
  return {tl.X, tl.Y, br.X, br.Y};
}

void TQCLPageControl::PaintClientOverlapStrips(vcl::TCanvas& ACanvas) {
  // Asking for Handle would create the window, so a control without one leaves here.
  if (!HandleAllocated()) return;
  const TRect client = vcl::GetClientInWindow(Handle());
  // On a client canvas the window's corner lies at negative coordinates: with the client area at
  // (4,30) the origin is (-4,-30), and a strip at (0,40) in the window is drawn at (-4,10).
  PaintOverlapStrips(ACanvas, {-client.Left, -client.Top});
}

void TQCLPageControl::PaintWindow(vcl::IPaintDevice& ADevice) {
  TQCLCustPageControl::PaintWindow(ADevice);
  vcl::TCanvas canvas;
  canvas.SetDevice(&ADevice);
  PaintClientOverlapStrips(canvas);
}

void TQCLPageControl::WMQvRequestOverlap(TMessage& M) {
  const auto d = static_cast<Integer>(M.LParam);
  // The direction comes out of a message and later indexes an array of four caches, so values
  // outside the enum are dropped.
  if (d < odLeft || d > odBottom || !HandleAllocated()) return;
  // A hidden band has nothing to reach out: the strip asked for goes instead.
  if (!vcl::IsWindowVisible(Handle())) {
    TQCLOverlapper(Handle(), ScreenTabsRect()).RemoveOverlap(this, static_cast<TQCLOverlappingDirection>(d));
    return;
  }
  // Asked again: the band in the colour it was announced in when painted.
  TQCLOverlapper(Handle(), ScreenTabsRect())
      .Overlap(this, static_cast<TQCLOverlappingDirection>(d), FAnnouncedColor != 0 ? FAnnouncedColor : OverlapColor());
}

// A band at the top or bottom runs on to the left and right edges, one at the side to the top and
// bottom edges.
std::pair<TQCLOverlappingDirection, TQCLOverlappingDirection> TQCLPageControl::BandSides() const {
  const bool across = TabPosition() == qvcl::tpTop || TabPosition() == qvcl::tpBottom;
  return across ? std::pair(odLeft, odRight) : std::pair(odTop, odBottom);
}

void TQCLPageControl::AnnounceBand(vcl::TColor AColor) {
  if (!HandleAllocated()) return;
  // Remembered for WMQvRequestOverlap, so that a later request is answered in this colour and the
  // unchanged strip needs no repainting.
  FAnnouncedColor = AColor;
  TQCLOverlapper overlapper(Handle(), ScreenTabsRect());
  const auto [first, second] = BandSides();
  overlapper.Overlap(this, first, AColor);
  overlapper.Overlap(this, second, AColor);
}

// Containers find strips by window handle, so this must run before the handle is gone; without one
// there is nothing to look up.
void TQCLPageControl::RemoveOwnOverlaps() {
  if (!HandleAllocated()) return;
  TQCLOverlapper overlapper(Handle(), ScreenTabsRect());
  const auto [first, second] = BandSides();
  overlapper.RemoveOverlap(this, first);
  overlapper.RemoveOverlap(this, second);
}

void TQCLPageControl::CMShowingChanged(TMessage& M) {
  Inherited<TQCLCustPageControl>(M);
  if (!Showing()) RemoveOwnOverlaps();
}

void TQCLPageControl::DestroyWnd() {
  // Must precede the base call, which ends the handle that RemoveOwnOverlaps needs.
  RemoveOwnOverlaps();
  TQCLCustPageControl::DestroyWnd();
}

// If the window is already gone, the handle test makes this call do nothing. Otherwise it still
// needs Parent and the handle, so it runs before the bases are destroyed.
TQCLPageControl::~TQCLPageControl() {
  // The bases destroy the window without this class's DestroyWnd.
  RemoveOwnOverlaps();
}

}  // namespace qcl
