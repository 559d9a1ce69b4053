// The component library's part in the platform's look: its style hooks registered with the visual
// layer's style manager by control class (edits, folder edits, memos, combo boxes, page controls, push
// buttons, check boxes, radio buttons and radio groups, grids, list boxes, tree views, virtual trees,
// tool bars, forms), and the image-list registry reloaded in the colour variant whenever the style
// manager asks for it. TQCLPaintingStyleHook is the base of hooks that take over only a control's
// painting.
//
//   qcl::RegisterQCLStyleHooks();     // when the component library loads
//   qcl::UnRegisterQCLStyleHooks();   // when it goes: the hooks are detached from every control
//
// Main thread only.
#pragma once

#include <functional>

#include "ui/Controls.h"

namespace qcl {

/// A style hook that paints its control while a custom style is in force and leaves everything
/// else, input included, to the control. It takes over the control's window procedure while it
/// lives (it must not outlive the control) and gives it back when it goes; it follows the mouse
/// (inside, left button down) and repaints the control when that, the focus, the enabled state or
/// the caption changes.
class TQCLPaintingStyleHook : public vcl::TObject {
  VCL_CLASS(TQCLPaintingStyleHook, vcl::TObject)
 public:
  explicit TQCLPaintingStyleHook(vcl::TWinControl* AControl);
  ~TQCLPaintingStyleHook() override;
  TQCLPaintingStyleHook(const TQCLPaintingStyleHook&) = delete;
  TQCLPaintingStyleHook& operator=(const TQCLPaintingStyleHook&) = delete;

  vcl::TWinControl* Control() const noexcept { return FControl; }
  /// The mouse is over the control; the left button went down on it and is not up yet.
  bool MouseInControl() const noexcept { return FMouseIn; }
  bool MouseDown() const noexcept { return FMouseDown; }
  /// Paints the control's client area on ACanvas (its font already the control's).
  virtual void Paint(vcl::TCanvas& ACanvas) = 0;

 protected:
  /// Each step acts only while this answers True: a custom style is in force.
  virtual bool StyleActive() const;
  /// Paint and erase are the hook's (the control's graphic children are painted after Paint);
  /// everything else is the control's own.
  virtual void WndProc(vcl::TMessage& Message);

 private:
  vcl::TWinControl* FControl;
  vcl::TWndMethod FOldProc;
  bool FMouseIn = false;
  bool FMouseDown = false;
};

/// Answers WM_PAINT for a style hook of AControl: APaint draws on a canvas over the message's
/// device (over the window's own, between BeginPaint and EndPaint, when the message brings none),
/// then AControl's graphic child controls are painted on the same device.
void PaintHookedWindow(vcl::TWinControl* AControl, vcl::TMessage& AMessage,
                       const std::function<void(vcl::TCanvas&)>& APaint);

/// Registers the hooks (a custom style in force attaches them at once) and the style manager's
/// image-list hook. Calling it again changes nothing.
void RegisterQCLStyleHooks();
/// Removes what RegisterQCLStyleHooks registered; the hooks it made are freed.
void UnRegisterQCLStyleHooks();

}  // namespace qcl
