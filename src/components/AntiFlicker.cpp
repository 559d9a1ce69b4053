// Suspended redraw and alignment around a series of changes.
#include "components/AntiFlicker.h"

#include <unordered_set>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "business/Objects.h"
#include "components/ComponentsTexts.h"
#include "components/QvControlsIntf.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace qcl {

namespace {

/// The controls inside a run; main thread only, like the controls.
std::unordered_set<vcl::TWinControl*>& Running() {
  static std::unordered_set<vcl::TWinControl*> set;
  return set;
}

void SetRedraw(vcl::TWinControl* AControl, bool AOn) {
  if (AControl->Perform(vcl::WM_SETREDRAW, AOn ? 1 : 0, 0) != 0) throw EQCLSetRedraw(SSetRedrawUnsupported);
}

void RepaintAll(vcl::HWND AWindow) {
  vcl::InvalidateRect(AWindow, nullptr, true);
  for (vcl::HWND child : vcl::GetChildWindows(AWindow)) RepaintAll(child);
  vcl::UpdateWindow(AWindow);
}

}  // namespace

bool CFxAntiFlicker::Active() { return !Running().empty(); }

void CFxAntiFlicker::Run(vcl::TWinControl* AControl, const std::function<void()>& AProc, bool AWithDisableRedraw,
                         bool AWithDisableAlign) {
  if (AControl == nullptr || Running().contains(AControl)) {
    AProc();
    return;
  }
  const bool redraw = AWithDisableRedraw && TWinControlHelper::IsOnVisiblePage(AControl) &&
                      business::BusinessSettings().AntiFlickerRedrawWindow;
  // The control leaves the set on every way out, a refused WM_SETREDRAW included: a control left
  // behind would never be suspended again and would keep Active() true after it is gone.
  Running().insert(AControl);
  vcl::TScopeExit leave([&] { Running().erase(AControl); });
  // AProc may free the control (a handler that closes its form): then nothing is resumed on it.
  const vcl::TComponentWatch<vcl::TWinControl> alive(AControl);
  auto* override = dynamic_cast<IQCLControlOverrideAlign*>(AControl);
  // Only what was suspended is resumed, also when a later suspension step fails: a control left
  // with its redraw off would never paint again.
  bool redrawOff = false, overrideOff = false, alignOff = false;
  vcl::TScopeExit resume([&] {
    if (!alive) return;
    // The layout resumed gives the children their sizes, and their OnResize may close the form
    // for good, with the control.
    if (alignOff) AControl->EnableAlign();
    if (!alive) return;
    if (overrideOff) override->EnableAlign();
    if (redrawOff) {
      SetRedraw(AControl, true);
      if (AControl->HandleAllocated()) RepaintAll(AControl->Handle());
    }
  });
  if (redraw) {
    SetRedraw(AControl, false);
    redrawOff = true;
  }
  if (AWithDisableAlign) {
    if (override) {
      override->DisableAlign();
      overrideOff = true;
    }
    AControl->DisableAlign();
    alignOff = true;
  }
  AProc();
}

}  // namespace qcl
