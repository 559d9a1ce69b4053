// The user interface on real windows: the user-interface seam of the core (core::IQvUIBackend)
// served by the component library's forms, on whatever window system the visual layer has (the Qt
// plugin in a real run, the headless one in tests). The driver's dialogs and the starter that
// installs both on demand stand above, in src/driverui (DriverWindows.h).
//
//   vcl::THeadlessWindowSystem ws;                      // tests: scripted input drives the forms
//   vcl::TScopedWindowSystem system(&ws);
//   qcl::TQvWindowedUIBackend ui;
//   core::TQvScopedUIBackend installed(&ui);
#pragma once

#include <map>

#include "core/QCLServices.h"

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

  /// The windows start on the installed window system: every font made from now on starts at
  /// the design font's height for the screen's pixels per inch (CFxDPIScaling::FontHeight: -11 at
  /// 96, -17 at 144).
  TQvWindowedUIBackend();
  ~TQvWindowedUIBackend() override;

  /// The wait window shows on the manager's boards (the wait form is the default board of the
  /// thread that loads the module, WaitWinForm.h); without a board these requests show nothing.
  void ShowWaitWindow(const core::TQvWaitWinManager&) override {}
  void HideWaitWindow(const core::TQvWaitWinManager&) override {}
  void UpdateWaitBoard(const core::TQvWaitWinManager&, bool) override {}
  /// The screen's pointer back to the default, or the hourglass while a wait window shows.
  void ResetCursor() override;
  void ShowWaitCursor() override;
  /// Every visible form of the calling thread that supports IQvWaitWinProcessMessages repaints.
  void ProcessFormsPaintMessages() override;
  /// A one-shot timer of the visual layer: it fires when the thread handles its messages.
  void ArmWaitTimer(core::TQvWaitWinManager& AManager, vcl::Integer AMilliseconds) override;
  void DisarmWaitTimer(core::TQvWaitWinManager& AManager) override;

 private:
  std::map<core::TQvWaitWinManager*, vcl::Cardinal> FWaitTimers;
};

/// True where windows may be opened at all: on the main thread of an interactive process. False
/// with the reason for the user otherwise, whatever window system there is.
bool CanOpenWindows(vcl::String& AReason);

}  // namespace qcl
