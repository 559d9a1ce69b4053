// The look of TQCLPageControl under a custom style: a flat tab strip filled with one colour, the
// captions in the lower part of each tab, the selected tab marked by a short underline (the marker)
// and, while the page control has the focus, a rounded highlight behind it. The hook also reports
// the tab strip to the page control's containers as an overlapping band (QCLOverlapControl).
//
//   qcl::TQCLPageControlStyleHook hook(pages);   // paints the page control while it lives
//
// Like the edits' hooks it takes over the control's window procedure while it lives (it must not
// outlive the control) and acts only while StyleActive answers True (a custom style in force); tests
// make a hook that answers yes. Main thread only.
#pragma once

#include "components/QCLPageControl.h"
#include "ui/Graphics.h"
#include "ui/ImgList.h"

namespace qcl {

/// The tab element states, by tab position (top, bottom as both edges, left edge, right edge).
enum TQCLThemedTab {
  ttTabItemHot, ttTabItemSelected, ttTabItemFocused,
  ttTabItemBothEdgeHot, ttTabItemBothEdgeSelected, ttTabItemBothEdgeFocused,
  ttTabItemLeftEdgeHot, ttTabItemLeftEdgeSelected, ttTabItemLeftEdgeFocused,
  ttTabItemRightEdgeHot, ttTabItemRightEdgeSelected, ttTabItemRightEdgeFocused
};

class TQCLPageControlStyleHook : public vcl::TObject {
  VCL_CLASS(TQCLPageControlStyleHook, vcl::TObject)
 public:
  /// Hooks AControl (a TQCLPageControl is painted flat; another control keeps its own painting).
  explicit TQCLPageControlStyleHook(vcl::TWinControl* AControl);
  ~TQCLPageControlStyleHook() override;
  TQCLPageControlStyleHook(const TQCLPageControlStyleHook&) = delete;
  TQCLPageControlStyleHook& operator=(const TQCLPageControlStyleHook&) = delete;

  vcl::TWinControl* Control() const noexcept { return FControl; }
  /// The control as TQCLPageControl; null for another control.
  TQCLPageControl* Pages() const noexcept { return FPages; }
  /// The page control's image list; null without one or for another control.
  vcl::TCustomImageList* Images() const;

  /// The element state of a tab: selected (with or without the page control's focus), hot or normal.
  static TQCLThemedTab TabElement(qvcl::TTabPosition APosition, bool ASelected, bool AFocused, bool AHot) noexcept;
  /// The marker's length: Floor(ATextWidth * (AOverlapPct + 100) / 100), at most ATabExtent and never
  /// below 0.
  static vcl::Integer MarkerLength(vcl::Integer ATextWidth, vcl::Integer AOverlapPct, vcl::Integer ATabExtent) noexcept;

  // Geometry in control coordinates (full rectangle 0, 0, Width, Height); TH = ScaleByFont(StyledTabHeight).
  /// The full rectangle limited on the tab side to TH for each row of tabs.
  vcl::TRect TabStripRect() const;
  /// The full rectangle with the tab side moved in by TH.
  vcl::TRect PageRect() const;
  /// ScaleByFont(6) along the page side of the tab strip, shortened at both ends by the side insets
  /// (ScaleByFont(4) plus the active page's margin on that side when it keeps margins).
  vcl::TRect JoinBand() const;
  /// The page colour D and the strip colour E of the background.
  vcl::TColor PageColor() const;
  vcl::TColor StripColor() const;

  /// Fills D, then the strip in E (nested with a visible active tab) or the join band in
  /// "acl_BlankColor", then the forced borders in E. Without a custom style: the control's colour.
  virtual void PaintBackground(vcl::TCanvas& ACanvas);
  /// The background outside the display area, the tabs (the selected one last), then the band is
  /// announced to the containers and the page control asks its own overlappers again.
  virtual void Paint(vcl::TCanvas& ACanvas);
  /// One tab: its caption, and on the selected tab the marker and (focused) the highlight.
  virtual void DrawTab(vcl::TCanvas& ACanvas, vcl::Integer AIndex);

  /// The tab under the mouse (-1: none), as the mouse moves over the control.
  vcl::Integer HotTab() const noexcept { return FHotTab; }

 protected:
  /// Each step acts only while this answers True: a custom style is in force.
  virtual bool StyleActive() const { return CustomStyleActive(); }
  /// The named colour (QCLNamedColors).
  virtual vcl::TColor NamedColor(const vcl::String& AName) const;
  virtual void WndProc(vcl::TMessage& Message);

 private:
  static bool CustomStyleActive();
  vcl::Integer S(vcl::Integer AValue) const;
  vcl::Integer SideInset(bool AStart) const;
  bool NestedWithVisibleTab() const;

  vcl::TWinControl* FControl;
  TQCLPageControl* FPages;
  vcl::TWndMethod FOldProc;
  vcl::Integer FHotTab = -1;
};

}  // namespace qcl
