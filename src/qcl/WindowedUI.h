// The user interface on real windows: the user-interface seam of the core (core::IQvUIBackend) and
// the driver's dialog provider (hbd::IQvDriverDialogProvider) served by the component library's
// forms, on whatever window system the visual layer has (the Qt plugin in a real run, the headless
// one in tests).
//
// The module's unit of the component library registers StartWindowedUserInterface as the core's
// starter, so a visual run starts the windows on demand: in an interactive process with a display,
// it loads the window-system plugin and installs the windowed backend and the dialog provider; with
// no display, no plugin or a process that is not interactive, it answers why not, and the visual
// road stops before it asks anything.
//
//   vcl::THeadlessWindowSystem ws;                      // tests: scripted input drives the forms
//   vcl::TScopedWindowSystem system(&ws);
//   qcl::TQvWindowedUIBackend ui;
//   core::TQvScopedUIBackend installed(&ui);
#pragma once

#include "core/QCLServices.h"
#include "hbd/DriverDialogs.h"

namespace qcl {

class TQvWindowedUIBackend : public core::IQvUIBackend {
 public:
  /// QCLDialog::ShowModal.
  vcl::Integer ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) override;
  /// QCLMessageBox::Show with the request's fields.
  vcl::Integer ShowMessageBox(const core::TQvMessageBoxRequest& ARequest) override;
  /// The application object's title.
  vcl::String ApplicationTitle() override;
  /// False with the reason on a thread other than the main one, in a process that is not
  /// interactive, or when no window system is installed.
  bool CanShowDialogs(vcl::String& AReason) override;

  /// The wait window has no window of its own yet: its state stays with the manager and a modal
  /// dialog breaks it as the service's contract says; these requests show nothing.
  void ShowWaitWindow(const core::TQvWaitWinManager&) override {}
  void HideWaitWindow(const core::TQvWaitWinManager&) override {}
  void UpdateWaitBoard(const core::TQvWaitWinManager&, bool) override {}
  void ResetCursor() override {}
  void ArmWaitTimer(core::TQvWaitWinManager&, vcl::Integer) override {}
  void DisarmWaitTimer(core::TQvWaitWinManager&) override {}
};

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
/// process, loads the
/// native window system (vcl::LoadNativeWindowSystem) and installs it, the windowed backend, the
/// driver's dialog provider (and, when the process-wide context has none, an image-list registry
/// there, which the context keeps: ImageListACe.h), all kept to the end of the process or until FinalizeQCLUnit. Returns
/// False with a reason for the user when the process is not interactive or no window system can
/// be loaded. Never raises.
bool StartWindowedUserInterface(vcl::String& AReason);

/// The unit's start: registers StartWindowedUserInterface with the core.
void InitializeQCLUnit();
/// The unit's end: frees the actions' delayed-event windows, unregisters the starter and takes
/// back what it installed.
void FinalizeQCLUnit();

}  // namespace qcl
