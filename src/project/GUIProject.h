// The project extensions of the user interface: the GUI project, which in a full client registers
// the taskbar, image-list, dialog-service, thread-pool and style add-ins and applies the user's
// style, and the extension that shows an error reaching the project as a stop message box.
//
// In this module the GUI project registers the taskbar, dialog-service, thread-pool and style
// add-ins (the image-list add-in is not part of the module yet) and applies the style the user's
// store names, the platform's by default. Its style files ship in "Styles/" beside the module;
// when they are missing or broken the system look stays and the module starts all the same.
#pragma once

#include "project/ProjectExtension.h"
#include "project/ZefaStylesACe.h"

namespace project {

/// The user-interface services of a project.
class TQvCustomGUIProject : public TQvProjectExtension {
  VCL_CLASS(TQvCustomGUIProject, TQvProjectExtension)
 protected:
  /// Inherited, then the taskbar add-in in ATopAppContext under IQvWinTaskBarACe and the GUI
  /// services add-in in the own context under IQvGUIServicesACe.
  void DoRegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  /// Inherited, then the calling thread's wait-window manager processes form messages and gets
  /// the taskbar add-in of the project's context, and the own context's GUI services get new
  /// TQvDialogServices.
  void DoRunPreparation(const TProjectPtr& AProject) override;
  /// The calling thread's wait-window manager drops its taskbar add-in, then inherited.
  void DoDispose() override;
};

/// The user-interface services with a style applied before the application runs.
class TQvCustomGUIProjectWithStyle : public TQvCustomGUIProject {
  VCL_CLASS(TQvCustomGUIProjectWithStyle, TQvCustomGUIProject)
 protected:
  /// Inherited, then a new style manager in ATopAppContext under IQvZefaStyleManagerACe.
  void DoRegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  /// Inherited, then ApplyStyle.
  void DoRunPreparation(const TProjectPtr& AProject) override;
  virtual void ApplyStyle(const TProjectPtr& AProject) = 0;
};

class TQvGUIProject : public TQvCustomGUIProjectWithStyle {
  VCL_CLASS(TQvGUIProject, TQvCustomGUIProjectWithStyle)
 protected:
  /// SetStyleFromRegistry(ssZefa) on the style manager of the project's context, when one is
  /// registered. Missing style files (EZefaStyles, logged to "Styles") and a style file that could
  /// not be read (EAbort, already reported) leave the system look and raise nothing.
  void ApplyStyle(const TProjectPtr& AProject) override;
};

/// Shows an error that reaches the project as a stop message box, when the process is interactive.
class TQvMessageBoxWhenErrorProject : public TQvProjectExtension {
  VCL_CLASS(TQvMessageBoxWhenErrorProject, TQvProjectExtension)
 protected:
  void DoOnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) override;
  void DoOnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                              const vcl::String& AMessage) override;
  /// When the own context's interactivity add-in says the process is interactive: a message box
  /// of type mdStop with OK, captioned with the project's application title (empty when the
  /// project has none), without beep. Otherwise nothing.
  virtual void ShowErrorMessage(const TProjectPtr& AProject, const vcl::String& AMessage);
};

}  // namespace project
