/*
 * Hands a list of controls either to one process-wide replaceable function or, while none is
 * installed, to a loop that sets the published property control by control.
 */
#include "dynsql/ControlsReadOnly.h"

#include "core/QRLProperty.h"

namespace dynsql {

namespace {
TSetControlsReadOnlyHook gHook = nullptr;
}  // namespace

TSetControlsReadOnlyHook SetControlsReadOnlyHook(TSetControlsReadOnlyHook AHook) noexcept {
  TSetControlsReadOnlyHook previous = gHook;
  gHook = AHook;
  return previous;
}

void SetControlsReadOnly(std::span<vcl::TControl* const> AControls, bool AReadOnly) {
  // An installed hook replaces the loop entirely and gets the list unfiltered, null entries
  // included.
  if (gHook) {
    gHook(AControls, AReadOnly);
    return;
  }
  for (vcl::TControl* control : AControls)
    if (control && core::QRLProperty::HasProperty(control, u"ReadOnly"))
      core::QRLProperty::SetBooleanProp(control, u"ReadOnly", AReadOnly);
}

}  // namespace dynsql
