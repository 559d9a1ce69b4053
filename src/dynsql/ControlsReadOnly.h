// Switching bound controls to read-only and back: the one control service the object datasets need
// to show which fields of the current object may be changed.
//
//   vcl::TControl* controls[] = {&nameEdit, &cityEdit};
//   dynsql::SetControlsReadOnly(controls, true);
#pragma once

#include <span>

#include "ui/Controls.h"

namespace dynsql {

/// Sets each control's published Boolean property "ReadOnly" to AReadOnly; a control without that
/// property is left alone. Null entries are skipped.
void SetControlsReadOnly(std::span<vcl::TControl* const> AControls, bool AReadOnly);

}  // namespace dynsql
