// Switching bound controls to read-only and back: the one control service the object datasets need
// to show which fields of the current object may be changed. The business controls' library above
// installs the full switch (by kind of control) through SetControlsReadOnlyHook; without it each
// control's published "ReadOnly" is set.
//
//   vcl::TControl* controls[] = {&nameEdit, &cityEdit};
//   dynsql::SetControlsReadOnly(controls, true);
#pragma once

#include <span>

#include "ui/Controls.h"

namespace dynsql {

/// Switches each control to read-only (AReadOnly) or back: through the installed hook, else by its
/// published Boolean property "ReadOnly" (a control without it is left alone). Null entries are
/// skipped.
void SetControlsReadOnly(std::span<vcl::TControl* const> AControls, bool AReadOnly);

using TSetControlsReadOnlyHook = void (*)(std::span<vcl::TControl* const> AControls, bool AReadOnly);
/// Installs the switch of a library above (null: the published property again); returns the one
/// installed before.
TSetControlsReadOnlyHook SetControlsReadOnlyHook(TSetControlsReadOnlyHook AHook) noexcept;

}  // namespace dynsql
