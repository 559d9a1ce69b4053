// The component library's page control on the platform's page control: the metrics of the styled
// tab strip, margins around the visible sheet, activation of a page through the control interfaces
// with the change events, and scrolling of the tabs by the mouse wheel. TQCLTabSheet answers the
// frame-controller page events through overridable hooks. Both are containers of the overlap
// painting (QCLOverlapControl), and the page control overlaps its own containers with its tab band.
//
//   auto* pages = new qcl::TQCLPageControl(form);
//   pages->SetParent(form);
//   auto* sheet = new qcl::TQCLTabSheet(form);
//   sheet->SetPageControl(pages);
//   if (!pages->QvSetActivePage(sheet)) { /* OnChanging refused */ }
//
// Main thread only.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>

#include "components/QCLOverlapControl.h"
#include "components/QvControlsIntf.h"
#include "controls/VclPageControl.h"
#include "ui/Graphics.h"
#include "ui/Messages.h"

namespace qcl {

/// The page control that maps a tab index to the page showing the N-th visible tab.
class TQCLCustPageControl : public qvcl::TQVclPageControl {
  VCL_CLASS(TQCLCustPageControl, qvcl::TQVclPageControl)
 public:
  using qvcl::TQVclPageControl::TQVclPageControl;

 protected:
  /// Walks the pages from 0 while the index is at most N; each page with a hidden tab moves N on by
  /// one. -1 gives -1, and so does an index past the last visible tab.
  vcl::Integer TabIndexToPageIndex(vcl::Integer TabIndex) override;
};

class TQCLPageControl;

/// A page of TQCLPageControl; its frame-controller events go to DoDeactivatePage, DoActivatePage
/// and DoCanChange (nothing while the sheet is destroyed).
class TQCLTabSheet : public qvcl::TQvclTabSheet,
                     public TQCLOverlappedContainer,
                     public IQCLTabSheet,
                     public qvcl::IQvFrameControllerTabSheet {
  VCL_CLASS(TQCLTabSheet, qvcl::TQvclTabSheet)
  VCL_MESSAGE_HANDLERS(TQCLTabSheet, qvcl::TQvclTabSheet, {vcl::CM_SHOWINGCHANGED, &TQCLTabSheet::CMShowingChanged},
                       {vcl::WM_NCPAINT, &TQCLTabSheet::WMNCPaint})
 public:
  using qvcl::TQvclTabSheet::TQvclTabSheet;

  /// Whether the page control places the sheet inside Margins (set by the page control on show).
  bool AlignWithMargins() const noexcept { return FAlignWithMargins; }
  void SetAlignWithMargins(bool AValue) noexcept { FAlignWithMargins = AValue; }
  /// Left, Top, Right and Bottom margins in pixels.
  const vcl::TRect& Margins() const noexcept { return FMargins; }
  void SetMargins(const vcl::TRect& AValue) noexcept { FMargins = AValue; }

  // IInterface: the control's lifetime is its owner's, the interfaces count nothing.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  // IQvWinControl
  vcl::TWinControl* GetParent() override { return Parent(); }
  void SetParent(vcl::TWinControl* AParent) override { qvcl::TQvclTabSheet::SetParent(AParent); }
  vcl::TWinControl* GetControl() override { return this; }
  vcl::String TabbedParentPath() override { return TWinControlHelper::TabbedParentPath(this); }
  bool IsOnVisiblePage() override { return TWinControlHelper::IsOnVisiblePage(this); }
  /// The sheet's page control when it is a TQCLPageControl, else null.
  IQCLPageControl* GetPageControl() override;
  // IQvFrameControllerTabSheet
  void DeactivatePage() override;
  void ActivatePage() override;
  bool CanChange() override;
  // IQCLOverlappedControlInfo
  vcl::TPoint GetScreenOrigin() override { return ScreenOriginOf(this); }
  vcl::HWND GetHandle() override { return HandleAllocated() ? Handle() : 0; }
  /// As the panel's, with the sheet's size.
  vcl::TRect GetOverlapStrip(const vcl::TRect& ARect, TQCLOverlappingDirection ADirection) override {
    return OverlapStripOf(ARect, ADirection, Width(), Height());
  }
  vcl::TRect GetClientArea() override { return ClientAreaInWindow(this); }
  /// Always "acl_BlankColor".
  vcl::TColor GetBackgroundColor() override;

 protected:
  /// The sheet, then the overlapping windows are asked to paint their strips again.
  void PaintWindow(vcl::IPaintDevice& ADevice) override;
  virtual void DoDeactivatePage() {}
  virtual void DoActivatePage() {}
  /// Whether the page may be left; True here.
  virtual bool DoCanChange() { return true; }
  /// Lets the page control set the margins before the sheet shows.
  void CMShowingChanged(vcl::TMessage& M);
  /// The frame as the sheet paints it, then the strips of overlapping windows over it.
  void WMNCPaint(vcl::TMessage& M);

 private:
  bool FAlignWithMargins = false;
  vcl::TRect FMargins{};
};

class TQCLPageControl : public TQCLCustPageControl,
                        public TQCLOverlappedContainer,
                        public IQCLPageControl {
  VCL_CLASS(TQCLPageControl, TQCLCustPageControl)
  VCL_MESSAGE_HANDLERS(TQCLPageControl, TQCLCustPageControl, {vcl::CM_MOUSEWHEEL, &TQCLPageControl::CMMouseWheel},
                       {WM_QVSTYLECHANGED, &TQCLPageControl::WMQvStyleChanged},
                       {WM_QVREQUESTOVERLAP, &TQCLPageControl::WMQvRequestOverlap},
                       {vcl::CM_SHOWINGCHANGED, &TQCLPageControl::CMShowingChanged})
 public:
  /// The styled metrics at their defaults (see the accessors), then the platform's page control.
  explicit TQCLPageControl(vcl::TComponent* AOwner = nullptr);
  /// Takes the band's strips back from the containers.
  ~TQCLPageControl() override;

  /// Makes APage the active page: True at once when it is; False for a page of another page
  /// control; otherwise OnChanging may refuse (False), else the page changes and OnChange runs.
  /// False as well when a handler freed the control (its form closed). The new sheet's frames are
  /// not activated here.
  virtual bool QvSetActivePage(TQCLTabSheet* APage);
  /// Sets the index through the platform page control; a change activates the new page's frames.
  void SetActivePageIndex(vcl::Integer AValue);

  /// Some ancestor is a page control of the platform.
  bool IsNested() const;
  /// No active page, or no page control of the platform among the active page's children (any depth).
  bool Uppermost() const;
  /// There is an active page and its tab is hidden.
  bool HiddenActiveTab() const;
  /// Some ancestor is a modal dialog.
  bool InDialog() const;

  // Metrics of the styled tab strip, design pixels at 96 pixels per inch unless said otherwise.
  /// Colour of the tab strip; 0 means not set.
  vcl::TColor TabSpecialColor() const noexcept { return FTabSpecialColor; }
  /// Stored; the strip's painting under a custom style reads it.
  void SetTabSpecialColor(vcl::TColor AValue) noexcept { FTabSpecialColor = AValue; }
  bool ExpandTabsToTop() const noexcept { return FExpandTabsToTop; }
  /// Repaints when the value changes.
  void SetExpandTabsToTop(bool AValue);
  bool ForcedBorderLeft() const noexcept { return FForcedBorderLeft; }
  void SetForcedBorderLeft(bool AValue) noexcept { FForcedBorderLeft = AValue; }
  bool ForcedBorderRight() const noexcept { return FForcedBorderRight; }
  void SetForcedBorderRight(bool AValue) noexcept { FForcedBorderRight = AValue; }
  bool ForcedBorderTop() const noexcept { return FForcedBorderTop; }
  void SetForcedBorderTop(bool AValue) noexcept { FForcedBorderTop = AValue; }
  bool ForcedBorderBottom() const noexcept { return FForcedBorderBottom; }
  void SetForcedBorderBottom(bool AValue) noexcept { FForcedBorderBottom = AValue; }
  /// The styled tab metrics below are kept within -kMaxStyledTabMetric..kMaxStyledTabMetric (the
  /// thickness, height and padding from 0): the tab strip's geometry adds and scales them in plain
  /// integers, as it does the tab sizes.
  static constexpr vcl::Integer kMaxStyledTabMetric = 32767;
  vcl::Integer StyledTabUnderlineThickness() const noexcept { return FStyledTabUnderlineThickness; }
  void SetStyledTabUnderlineThickness(vcl::Integer AValue) noexcept {
    FStyledTabUnderlineThickness = std::clamp(AValue, 0, kMaxStyledTabMetric);
  }
  vcl::Integer StyledTabUnderlineToClientOffset() const noexcept { return FStyledTabUnderlineToClientOffset; }
  void SetStyledTabUnderlineToClientOffset(vcl::Integer AValue) noexcept {
    FStyledTabUnderlineToClientOffset = std::clamp(AValue, -kMaxStyledTabMetric, kMaxStyledTabMetric);
  }
  vcl::Integer StyledTabHighlightTopOffset() const noexcept { return FStyledTabHighlightTopOffset; }
  void SetStyledTabHighlightTopOffset(vcl::Integer AValue) noexcept {
    FStyledTabHighlightTopOffset = std::clamp(AValue, -kMaxStyledTabMetric, kMaxStyledTabMetric);
  }
  vcl::Integer StyledTabTextTopOffset() const noexcept { return FStyledTabTextTopOffset; }
  void SetStyledTabTextTopOffset(vcl::Integer AValue) noexcept {
    FStyledTabTextTopOffset = std::clamp(AValue, -kMaxStyledTabMetric, kMaxStyledTabMetric);
  }
  /// Points, not scaled; kept within -kMaxStyledTabFontSize..kMaxStyledTabFontSize, a caption in a
  /// font larger than that would not fit on any screen.
  static constexpr vcl::Integer kMaxStyledTabFontSize = 1000;
  vcl::Integer StyledTabFontSize() const noexcept { return FStyledTabFontSize; }
  void SetStyledTabFontSize(vcl::Integer AValue) noexcept {
    FStyledTabFontSize = std::clamp(AValue, -kMaxStyledTabFontSize, kMaxStyledTabFontSize);
  }
  /// Per cent of the caption's width that the marker reaches beyond it.
  vcl::Integer StyledTabUnderlineOverLapPct() const noexcept { return FStyledTabUnderlineOverLapPct; }
  void SetStyledTabUnderlineOverLapPct(vcl::Integer AValue) noexcept {
    FStyledTabUnderlineOverLapPct = std::clamp(AValue, -kMaxStyledTabMetric, kMaxStyledTabMetric);
  }
  /// The tab height under a custom style.
  vcl::Integer StyledTabHeight() const noexcept { return FStyledTabHeight; }
  void SetStyledTabHeight(vcl::Integer AValue) noexcept {
    FStyledTabHeight = std::clamp(AValue, 0, kMaxStyledTabMetric);
  }
  /// The horizontal tab padding under a custom style.
  vcl::Integer StyledTabPadding() const noexcept { return FStyledTabPadding; }
  void SetStyledTabPadding(vcl::Integer AValue) noexcept {
    FStyledTabPadding = std::clamp(AValue, 0, kMaxStyledTabMetric);
  }

  /// The band of the tabs in client coordinates, both ends inclusive (ScaleByFont(45) deep).
  vcl::TRect TabBand();
  /// Not multi-line and the tabs together are wider than the control.
  bool TabsOverflow();

  // IInterface: the control's lifetime is its owner's, the interfaces count nothing.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  // IQvWinControl
  vcl::TWinControl* GetParent() override { return Parent(); }
  void SetParent(vcl::TWinControl* AParent) override { TQCLCustPageControl::SetParent(AParent); }
  vcl::TWinControl* GetControl() override { return this; }
  vcl::String TabbedParentPath() override { return TWinControlHelper::TabbedParentPath(this); }
  bool IsOnVisiblePage() override { return TWinControlHelper::IsOnVisiblePage(this); }
  // IQCLPageControl
  /// QvSetActivePage of APage's sheet; False for null or a sheet that is no TQCLTabSheet.
  bool QvSetActivePage(IQCLTabSheet* APage) override;
  IQCLTabSheet* GetActivePage() override;
  /// Sets the active page (null: none) without the change events.
  void SetActivePage(IQCLTabSheet* APage) override;
  /// The platform's setter: no change events; a sheet of another page control is ignored.
  void SetActivePage(TQCLTabSheet* APage) { TQCLCustPageControl::SetActivePage(APage); }
  using TQCLCustPageControl::SetActivePage;
  // IQCLOverlappedControlInfo
  vcl::TPoint GetScreenOrigin() override { return ScreenOriginOf(this); }
  vcl::HWND GetHandle() override { return HandleAllocated() ? Handle() : 0; }
  /// As the panel's, then kept off the tab strip (TabHeight deep on the tab side).
  vcl::TRect GetOverlapStrip(const vcl::TRect& ARect, TQCLOverlappingDirection ADirection) override;
  /// The client area (the active page's when nested and there is one) in window coordinates,
  /// ScaleByFont(4) in on the sides without tabs and ScaleByFont(StyledTabHeight) on the tab side.
  vcl::TRect GetClientArea() override;
  /// TabSpecialColor when set; else "acl_BlankColor" when nested or the active tab is hidden; else
  /// "acl_UnfocusedControlHighlightLight".
  vcl::TColor GetBackgroundColor() override;

  /// The tab band on the screen: the client area, on the tab side ScaleByFont(StyledTabHeight) for
  /// each row of tabs deep.
  vcl::TRect ScreenTabsRect();
  /// The colour of the band among the containers: TabSpecialColor when set, else
  /// "acl_UnfocusedControlHighlightLight".
  vcl::TColor OverlapColor() const;
  /// Announces the band in AColor to the containers toward the two sides it runs to (nothing
  /// without a window); a container's later request is answered in the same colour.
  void AnnounceBand(vcl::TColor AColor);
  /// Paints the strips held for overlapping windows (those inside its own client area) on ACanvas,
  /// which paints the client area at its origin. Runs after the client painting: the control's
  /// own and its style hook's.
  void PaintClientOverlapStrips(vcl::TCanvas& ACanvas);

 protected:
  friend class TQCLTabSheet;
  void PaintWindow(vcl::IPaintDevice& ADevice) override;
  vcl::Integer DetermineTabHeight() override;
  vcl::Integer DetermineTabPadding() override;
  /// Lays the sheets out again for the new active page.
  void ChangeActivePage(qvcl::TQvclTabSheet* Page) override;
  /// The sheets lie in the display area, the active one inside its margins.
  void AlignControls(vcl::TControl* AControl, vcl::TRect& ARect) override;
  /// Sets the margins of ASheet for the control's tab position and place; whether they changed.
  bool UpdateSheetMargins(TQCLTabSheet* ASheet);
  /// Over the tabs, when they overflow, scrolls them by one; never passed on.
  void CMMouseWheel(vcl::TMessage& M);
  void WMQvStyleChanged(vcl::TMessage& M);
  /// Announces the band again toward the side in LParam.
  void WMQvRequestOverlap(vcl::TMessage& M);
  /// A page control hidden takes its band's strips back; shown, it announces them as it paints.
  void CMShowingChanged(vcl::TMessage& M);
  /// Takes the band's strips back from the containers (the sides the band runs to), then the window goes.
  void DestroyWnd() override;

 private:
  /// RemoveOverlap toward the two sides the band runs to, when there is a window.
  void RemoveOwnOverlaps();
  /// The two sides the band runs to: left and right for tabs across the top or bottom, top and
  /// bottom for tabs down a side.
  std::pair<TQCLOverlappingDirection, TQCLOverlappingDirection> BandSides() const;
  vcl::TColor FTabSpecialColor = 0;
  /// The colour of the last announcement of the band (painted by the style hook); 0: none yet.
  vcl::TColor FAnnouncedColor = 0;
  bool FExpandTabsToTop = false;
  bool FForcedBorderLeft = false;
  bool FForcedBorderRight = false;
  bool FForcedBorderTop = false;
  bool FForcedBorderBottom = false;
  vcl::Integer FStyledTabUnderlineThickness = 3;
  vcl::Integer FStyledTabUnderlineToClientOffset = 10;
  vcl::Integer FStyledTabHighlightTopOffset = 5;
  vcl::Integer FStyledTabTextTopOffset = 12;
  vcl::Integer FStyledTabFontSize = 10;
  vcl::Integer FStyledTabUnderlineOverLapPct = 20;
  vcl::Integer FStyledTabHeight = 45;
  vcl::Integer FStyledTabPadding = 30;
};

}  // namespace qcl
