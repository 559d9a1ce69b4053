// What the component library's dialogs ask of the business controls' library above them: storing
// and restoring the settings of the code-list combo edits on a dialog ("RollComboEdits" of the
// modal dialog base) and a form's placement (the file-selection dialog's layout). That library
// installs the hooks when it loads; without them the modal dialog base keeps an empty
// "RollComboEdits" list and the file-selection dialog places itself.
//
//   qcl::TQvFormHooks hooks;
//   hooks.LoadFormPlacement = &businessui::LoadFormPlacement;
//   hooks.SaveFormPlacement = &businessui::SaveFormPlacement;
//   qcl::SetFormHooks(hooks);
//
// Main thread only.
#pragma once

#include "base/Types.h"
#include "core/Params.h"
#include "ui/Forms.h"

namespace qcl {

struct TQvFormHooks {
  /// Restores the settings of every code-list combo edit under AControl from the string parameters
  /// of AList named by APrefix and the edit's path.
  void (*LoadRollComboEdits)(core::TQvParameters& AList, vcl::TWinControl& AControl, vcl::StringView APrefix) = nullptr;
  /// Stores them there.
  void (*SaveRollComboEdits)(core::TQvParameters& AList, vcl::TWinControl& AControl, vcl::StringView APrefix) = nullptr;
  /// Applies "Top", "Left", "Width", "Height" and "State" of AParams to AForm (missing values keep
  /// the form's own; the result kept on the screen).
  void (*LoadFormPlacement)(vcl::TCustomForm& AForm, const core::TQvParameters& AParams) = nullptr;
  /// Writes AForm's normal placement and state as those integers.
  void (*SaveFormPlacement)(const vcl::TCustomForm& AForm, core::TQvParameters& AParams) = nullptr;
};

/// Installs AHooks (the members left null are not served) and returns the hooks installed before.
TQvFormHooks SetFormHooks(const TQvFormHooks& AHooks) noexcept;
/// The hooks installed now (all null at first).
const TQvFormHooks& FormHooks() noexcept;

}  // namespace qcl
