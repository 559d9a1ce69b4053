// Runs a series of changes on a control (pages, panels, frames) with its window's redraw and/or
// its alignment suspended, so that the result is painted and aligned once. Nested runs on the
// same control suspend it only once.
//
//   qcl::CFxAntiFlicker::Run(pageControl, [&] { AddPages(); }, true, true);
//
// Redraw is suspended only for a control on visible pages, and only while the client settings'
// AntiFlickerRedrawWindow is on (the default); alignment whenever asked.
#pragma once

#include <functional>

#include "base/Exceptions.h"
#include "ui/Controls.h"

namespace qcl {

/// A window did not process WM_SETREDRAW.
class EQCLSetRedraw : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQCLSetRedraw"; }
};

/// Offered by a control that needs its own steps around the suspension of its alignment.
class IQCLControlOverrideAlign {
 public:
  /// Alignment is being suspended.
  virtual void DisableAlign() = 0;
  /// Alignment was resumed.
  virtual void EnableAlign() = 0;

 protected:
  ~IQCLControlOverrideAlign() = default;
};

class CFxAntiFlicker {
 public:
  CFxAntiFlicker() = delete;

  /// Runs AProc once. For a control not inside another run: suspends its redraw (WM_SETREDRAW 0,
  /// see above) and, with AWithDisableAlign, its alignment; afterwards, also when AProc raised,
  /// resumes the alignment (realigning), then the redraw with a full repaint of the window and its
  /// children. Raises EQCLSetRedraw "Windows zpráva WM_SETREDRAW není podporována." when the
  /// window answers WM_SETREDRAW with anything but 0 (a refused suspension runs nothing); the
  /// control leaves the run in every case, so a later run suspends it again. A null control just
  /// runs AProc.
  static void Run(vcl::TWinControl* AControl, const std::function<void()>& AProc, bool AWithDisableRedraw,
                  bool AWithDisableAlign);
  /// True while any control is inside a run.
  static bool Active();
};

}  // namespace qcl
