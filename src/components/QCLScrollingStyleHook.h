// The style hook of the platform's scrolling controls (grids, the script editor's adapter) under a
// custom visual style. While the named log "GridPaintMsg" is active it numbers every window message
// of its control and traces it before and after the control handles it (and any exception, which
// passes on). A thumb being dragged does not scroll the control: the drag's positions are held back
// and the release scrolls it once to the final position. Scroll-bar rectangles of absurd size are
// refused, and the corner between the two scroll bars takes a named colour.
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

 protected:
  virtual void WndProc(vcl::TMessage& Message);

 private:
  bool Tracing() const;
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
