// The style hook of the platform's scrolling controls (grids, the script editor's adapter) under a
// custom visual style. While the named log "GridPaintMsg" is active it numbers every window message
// of its control and traces it before and after the control handles it (and any exception, which
// passes on), and each painting step with the same number: Paint (the control's WM_PAINT),
// PaintBackground (its WM_ERASEBKGND), PaintNC (the hook's frame painting) and within it
// PaintScroll, which draws the scroll bars through the active style's elements (DrawVertScroll,
// DrawHorzScroll). The window layer paints the frame itself before the hook hears WM_NCPAINT (in
// the active style's system colours), so the hook has no border step of its own. A thumb being
// dragged does not scroll the control: the drag's positions are held back and the release scrolls
// it once to the final position. Scroll-bar rectangles of absurd size are refused instead of
// painted, the bars are painted again after CM_CHILDKEY, and the corner between the two scroll
// bars takes a named colour.
//
//   qcl::TQCLScrollingStyleHook hook(grid);   // from now on the hook sees the grid's messages
//
// The hook must not outlive its control; it gives the window procedure back when it goes. Main
// thread only.
#pragma once

#include <functional>

#include "runtime/QvLog.h"
#include "ui/Controls.h"

namespace qcl {

class TQCLScrollingStyleHook : public vcl::TObject {
  VCL_CLASS(TQCLScrollingStyleHook, vcl::TObject)
 public:
  /// Hooks AControl; ALog is the trace log (null: the named log "GridPaintMsg").
  explicit TQCLScrollingStyleHook(vcl::TWinControl* AControl, qrl::TQvCustomLog* ALog = nullptr);
  ~TQCLScrollingStyleHook() override;
  TQCLScrollingStyleHook(const TQCLScrollingStyleHook&) = delete;
  TQCLScrollingStyleHook& operator=(const TQCLScrollingStyleHook&) = delete;

  /// The number the next traced message gets (counted only while the log is active).
  vcl::Integer NumberMessage() const noexcept { return FNumberMessage; }
  /// A thumb is being dragged (its drag positions are held back).
  bool VertThumbPressed() const noexcept { return FVertThumb; }
  bool HorzThumbPressed() const noexcept { return FHorzThumb; }
  /// A scroll-bar rectangle the hook paints: no negative side, none above 1 048 576 pixels.
  static bool IsValidScrollRect(const vcl::TRect& R) noexcept;
  /// The colour of the corner between the scroll bars: "acl_ScrollBarBetweenColor" of the style
  /// manager, clBtnFace without one.
  static vcl::TColor CornerColor();
  /// Fills ACorner (when both sides are positive) in the corner colour.
  static void PaintCorner(vcl::TCanvas& ACanvas, const vcl::TRect& ACorner);
  /// The square where AWindow's two scroll bars meet, in window coordinates; empty unless both
  /// bars are shown. The hook fills it whenever the window layer has painted the frame.
  static vcl::TRect CornerRect(vcl::HWND AWindow);
  /// Runs AStep (the painting step AName) with the before, after and exception traces.
  void TracedStep(const char16_t* AName, const std::function<void()>& AStep);
  /// Draws the shown scroll bars of the control on its non-client canvas ACanvas (origin at the
  /// window's corner) through the active style: per bar the track between the arrows, the thumb
  /// when the track has room for one, and the two arrows (disabled without a thumb). A bar whose
  /// rectangle is invalid (IsValidScrollRect) is not drawn; the trace names it ("..._ExceptionA :"
  /// with its width and height).
  void PaintScroll(vcl::TCanvas& ACanvas);

 protected:
  virtual void WndProc(vcl::TMessage& Message);

 private:
  bool Tracing() const;
  void DrawScroll(vcl::TCanvas& ACanvas, vcl::Integer ABar);
  vcl::String Suffix(vcl::Integer ANumber) const;
  void TraceMessage(const vcl::String& AText, const vcl::TMessage& M);
  /// Handles the thumb-drag messages; True when the message is answered here.
  bool HoldThumb(vcl::TMessage& M);
  void ReleaseThumbs();

  vcl::TWinControl* FControl;
  vcl::TWndMethod FOldProc;
  qrl::TQvCustomLog* FLog;
  vcl::Integer FNumberMessage = 0;
  bool FVertThumb = false, FHorzThumb = false;
  vcl::Integer FVertPos = 0, FHorzPos = 0;
};

}  // namespace qcl
