// The driver's dialogs on real windows: the driver's dialog provider (hbd::IQvDriverDialogProvider)
// served by the component library's forms, and the starter that installs it together with the
// core's windowed backend (components/WindowedUI.h) on whatever window system the visual layer has (the Qt
// plugin in a real run, the headless one in tests).
//
// The module's unit of the component library registers StartWindowedUserInterface as the core's
// starter, so a visual run starts the windows on demand: in an interactive process with a display,
// it loads the window-system plugin and installs the windowed backend and the dialog provider; with
// no display, no plugin or a process that is not interactive, it answers why not, and the visual
// road stops before it asks anything.
//
//   driverui::InitializeQCLUnit();                      // the module's load
//   if (!core::UserInterfaceAvailable(reason)) ...     // a visual run starts the windows here
#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"
#include "core/Params.h"
#include "driver/DriverDialogs.h"

namespace driverui {

/// The driver's input query and file selection on the component library's dialogs.
class TQvWindowedDriverDialogs : public hbd::IQvDriverDialogProvider {
 public:
  /// QvInputDialog without parent.
  bool InputQuery(const vcl::String& ACaption, const vcl::String& ADescription, vcl::String& AValue) override;
  /// The file-selection dialog over the listed items; the index of the chosen one, -1 on cancel.
  vcl::Integer SelectFile(const vcl::String& ACaption, const vcl::String& AFolder,
                          const std::vector<hbd::TQvFileSelectionItem>& AItems, bool AHasDescriptions,
                          const vcl::String& ADefaultFile) override;
  /// SelectFile keeping the dialog's layout in AParams.
  vcl::Integer SelectFileKeepingLayout(const vcl::String& ACaption, const vcl::String& AFolder,
                                       const std::vector<hbd::TQvFileSelectionItem>& AItems, bool AHasDescriptions,
                                       const vcl::String& ADefaultFile, core::TQvParameters* AParams) override;
  /// The component library's properties form of the driver (CreateHBPropertiesDialog).
  std::unique_ptr<hbd::IQvHBPropertiesDialog> CreatePropertiesDialog(const vcl::String& ADriverName) override;
};

/// The starter of the core's seam (core::TQvUIBackendStarter): on the main thread of an interactive
/// process, loads the native window system (vcl::LoadNativeWindowSystem) and installs it, the
/// windowed backend, the driver's dialog provider (and, when the process-wide context has none, an
/// image-list registry there, which the context keeps: ImageListACe.h), all kept to the end of the
/// process or until FinalizeQCLUnit. Returns false with a reason for the user when the process is
/// not interactive or no window system can be loaded. Never raises.
bool StartWindowedUserInterface(vcl::String& AReason);

/// The unit's start: registers StartWindowedUserInterface with the core and the component
/// library's style hooks (QCLStyleHooks.h).
void InitializeQCLUnit();
/// The unit's end: unregisters the style hooks, frees the actions' delayed-event windows,
/// unregisters the starter and takes back what it installed.
void FinalizeQCLUnit();

}  // namespace driverui
