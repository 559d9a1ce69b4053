// The project of the driver module.
#include "project/MirvaneProject.h"

#include "project/DLLApplication.h"
#include "project/DLLHooks.h"
#include "project/GUIProject.h"
#include "project/ProfilerProject.h"
#include "project/QorvaProject.h"
#include "project/WindowsProject.h"

namespace project {

// Assembles the driver module's project from a base class and a set of extensions. RunApp hands
// NewProject to the base class as the factory, so the project that runs is of this class. The
// overrides then supply its application, its extensions and its clean-up.
void TQvMirvaneProject::RunApp(TDLLProc& ADllProc) { TQvDLLProject::RunApp(&NewProject, ADllProc); }

vcl::IPtr<TQvDLLProject> TQvMirvaneProject::NewProject() { return vcl::New<TQvMirvaneProject>(); }

vcl::IPtr<IQvApplication> TQvMirvaneProject::CreateApplication() {
  return vcl::New<TQvDLLApplication>().As<IQvApplication>();
}

void TQvMirvaneProject::RegisterProjectExtensions(const vcl::IPtr<IQvProjectExtensionsInternals>& AExtensions) {
  // Whatever the base class registers comes before the five extensions added here.
  TQvDLLProject::RegisterProjectExtensions(AExtensions);
  AExtensions->RegisterExtension(vcl::New<TQvWindowsProject>().As<IQvProjectExtension>());
  AExtensions->RegisterExtension(vcl::New<TQvQorvaProject>().As<IQvProjectExtension>());
  AExtensions->RegisterExtension(vcl::New<TQvGUIProject>().As<IQvProjectExtension>());
  AExtensions->RegisterExtension(vcl::New<TQvMessageBoxWhenErrorProject>().As<IQvProjectExtension>());
  AExtensions->RegisterExtension(vcl::New<TQvProfilerProject>().As<IQvProjectExtension>());
}

void TQvMirvaneProject::BeforeDispose() {
  // Runs before the inherited step, so the hook libraries and the process-wide context are
  // finalized first.
  FinalizeApp();
  TQvDLLProject::BeforeDispose();
}

}  // namespace project
