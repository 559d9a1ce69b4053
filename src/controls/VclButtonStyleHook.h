// The style hook of a push button: it takes over the button's window procedure, keeps the pressed,
// hot and drop-down states, turns mouse and keyboard input into clicks (WM_COMMAND with BN_CLICKED
// to the parent window) and repaints at the right moments. It draws no face of its own
// (DrawButton does nothing): a descendant paints the button.
//
//   qvcl::TVclButtonStyleHook hook(button);   // from now on the hook sees the button's messages
//
// The hook must not outlive its control; it gives the window procedure back when it goes. Main
// thread only.
#pragma once

#include "ui/Controls.h"

namespace qvcl {

using vcl::Integer;

/// The notification of a click that a button sends its parent (high word of WParam).
constexpr vcl::Word BN_CLICKED = 0;
/// The notification of a split button's arrow (CN_NOTIFY code).
constexpr Integer BCN_DROPDOWN = -1248;
/// Style bits of a split button.
constexpr vcl::Cardinal BS_SPLITBUTTON = 0xC;

class TVclButtonStyleHook : public vcl::TObject {
  VCL_CLASS(TVclButtonStyleHook, vcl::TObject)
 public:
  /// Hooks AControl's window procedure.
  explicit TVclButtonStyleHook(vcl::TWinControl* AControl);
  /// Gives the window procedure back.
  ~TVclButtonStyleHook() override;
  TVclButtonStyleHook(const TVclButtonStyleHook&) = delete;
  TVclButtonStyleHook& operator=(const TVclButtonStyleHook&) = delete;

  vcl::TWinControl* Control() const noexcept { return FControl; }
  bool Pressed() const noexcept { return FPressed; }
  bool MouseDown() const noexcept { return FMouseDown; }
  bool DropDown() const noexcept { return FDropDown; }
  bool MouseInControl() const noexcept { return FMouseInControl; }
  /// The hook paints the window itself, erases the background itself and paints double-buffered.
  bool OverridePaint() const noexcept { return true; }
  bool OverrideEraseBkgnd() const noexcept { return true; }
  bool DoubleBuffered() const noexcept { return true; }
  /// Whether the button drags automatically (then the hook never captures the mouse nor clicks).
  bool AutomaticDrag() const noexcept { return FAutomaticDrag; }
  void SetAutomaticDrag(bool AValue) noexcept { FAutomaticDrag = AValue; }
  /// A split button's drop-down menu is set: a press on the split part is left to it.
  bool HasDropDownMenu() const noexcept { return FHasDropDownMenu; }
  void SetHasDropDownMenu(bool AValue) noexcept { FHasDropDownMenu = AValue; }
  /// The width of a split button's arrow part, at its right edge.
  Integer SplitWidth() const noexcept { return FSplitWidth; }
  void SetSplitWidth(Integer AValue) noexcept { FSplitWidth = AValue; }
  /// How often the hook invalidated the button (for tests and painters).
  Integer Invalidations() const noexcept { return FInvalidations; }

 protected:
  /// The hook's window procedure: its handlers first; unhandled messages reach the control's own.
  virtual void WndProc(vcl::TMessage& Message);
  /// Paints the button: the background, then DrawButton.
  virtual void Paint(vcl::TCanvas& ACanvas);
  virtual void PaintBackground(vcl::TCanvas& ACanvas) {}
  /// The face; nothing here.
  virtual void DrawButton(vcl::TCanvas& ACanvas, bool AMouseInControl) {}
  virtual void MouseEnter();
  virtual void MouseLeave();
  /// The control's own window procedure.
  void CallDefaultProc(vcl::TMessage& Message);
  /// CallDefaultProc, telling whether the control outlived it: a click or a drop-down menu may close
  /// the form and free the control, and the control's hook with it, after which the hook must touch
  /// nothing of itself.
  bool CallDefaultProcWatched(vcl::TMessage& Message);
  void Invalidate();

 private:
  bool PressCounts(vcl::TMessage& M);
  void HandlePress(vcl::TMessage& M);

  vcl::TWinControl* FControl;
  vcl::TWndMethod FOldProc;
  bool FOldMouseInControl = false;
  bool FPressed = false;
  bool FMouseDown = false;
  bool FDropDown = false;
  bool FMouseInControl = false;
  bool FAutomaticDrag = false;
  bool FHasDropDownMenu = false;
  Integer FSplitWidth = 16;
  Integer FInvalidations = 0;
};

}  // namespace qvcl
