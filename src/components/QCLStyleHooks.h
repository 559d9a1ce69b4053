// The component library's part in the platform's look: its style hooks registered with the visual
// layer's style manager by control class (edits, folder edits, memos, combo boxes, page controls, push
// buttons, grids), and the image-list registry reloaded in the colour variant whenever the style
// manager asks for it.
//
//   qcl::RegisterQCLStyleHooks();     // when the component library loads
//   qcl::UnRegisterQCLStyleHooks();   // when it goes: the hooks are detached from every control
//
// Main thread only.
#pragma once

namespace qcl {

/// Registers the hooks (a custom style in force attaches them at once) and the style manager's
/// image-list hook. Calling it again changes nothing.
void RegisterQCLStyleHooks();
/// Removes what RegisterQCLStyleHooks registered; the hooks it made are freed.
void UnRegisterQCLStyleHooks();

}  // namespace qcl
