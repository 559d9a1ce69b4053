// The project of the driver module: its log is "Mirvane Driver", its application does nothing of
// its own, and it registers the five project extensions (operating system, platform, user
// interface, message box on errors, profiler) in this order.
#pragma once

#include "project/DLLProject.h"

namespace project {

class TQvMirvaneProject : public TQvDLLProject {
  VCL_CLASS(TQvMirvaneProject, TQvDLLProject)
 public:
  /// TQvDLLProject::RunApp with this class.
  static void RunApp(TDLLProc& ADllProc);
  /// A new project of this class.
  static vcl::IPtr<TQvDLLProject> NewProject();

  /// "Mirvane Driver".
  vcl::String GetName() override { return u"Mirvane Driver"; }

 protected:
  /// A new TQvDLLApplication.
  vcl::IPtr<IQvApplication> CreateApplication() override;
  /// Inherited, then the five extensions in their order.
  void RegisterProjectExtensions(const vcl::IPtr<IQvProjectExtensionsInternals>& AExtensions) override;
  /// FinalizeApp (the hook libraries, then the process-wide context), then inherited.
  void BeforeDispose() override;
};

}  // namespace project
