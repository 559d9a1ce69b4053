// The project extensions of the user interface.
#include "project/GUIProject.h"

#include "core/QCLServices.h"
#include "project/DLLApplication.h"
#include "project/DLLProject.h"

namespace project {

void TQvCustomGUIProjectWithStyle::DoRunPreparation(const TProjectPtr& AProject) {
  TQvCustomGUIProject::DoRunPreparation(AProject);
  ApplyStyle(AProject);
}

void TQvGUIProject::ApplyStyle(const TProjectPtr& AProject) {
  vcl::IPtr<qrl::IQvApplicationContext> context = AProject.As<qrl::IQvAppContext>()->GetAppContext();
  vcl::IPtr<IQvZefaStyleManagerACe> styles;
  if (vcl::Supports(context, styles)) styles->SetStyleFromRegistry(ssZefa);
}

void TQvMessageBoxWhenErrorProject::DoOnError(const TProjectPtr& AProject, const std::exception* E,
                                              const vcl::String& AMessage) {
  TQvProjectExtension::DoOnError(AProject, E, AMessage);
  ShowErrorMessage(AProject, AMessage);
}

void TQvMessageBoxWhenErrorProject::DoOnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                                                           const vcl::String& AMessage) {
  TQvProjectExtension::DoOnUnhandledException(AProject, E, AMessage);
  ShowErrorMessage(AProject, AMessage);
}

void TQvMessageBoxWhenErrorProject::ShowErrorMessage(const TProjectPtr& AProject, const vcl::String& AMessage) {
  vcl::IPtr<IQvInteractiveACe> interactive = GetAppContext()->GetExtension<IQvInteractiveACe>();
  if (!interactive->GetIsInteractive()) return;
  vcl::String caption;
  try {
    caption = AProject->ApplicationTitle();
  } catch (const ENotImplemented&) {
    // A module has no application title; the error is shown all the same.
  } catch (const ENotImplmented&) {
  }
  core::QCLMessageBox::ShowMessage(caption, AMessage, core::mdStop, false, nullptr, 0);
}

}  // namespace project
