// The project extensions of the user interface.
#include "project/GUIProject.h"

#include "core/QCLServices.h"
#include "project/DLLApplication.h"
#include "project/DLLProject.h"
#include "project/GUIServicesACe.h"
#include "project/ThreadPoolACe.h"
#include "project/WinTaskBarACe.h"
#include "runtime/QvLogs.h"

namespace project {

// Plugs the user interface into the project's life cycle through overridden steps that run the
// inherited step first, except on disposal, where it comes last. Registration puts the add-ins
// into the application contexts, run preparation fetches them from there and connects them, and
// disposal undoes the connection. The style classes add a style manager and apply the stored style
// at the end of preparation. A separate extension turns errors reaching the project into message
// boxes.
void TQvCustomGUIProject::DoRegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                                const TContextPtr& ATopAppContext) {
  TQvProjectExtension::DoRegisterAplicationContextExtensions(AProject, ATopAppContext);
  ATopAppContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      IQvWinTaskBarACe::IID, vcl::New<TQvWinTaskBarACe>().As<vcl::IInterface>());
  // This add-in goes into the extension's own context, unlike its two neighbours in the top
  // context; DoRunPreparation looks it up in the own context again.
  GetAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      IQvGUIServicesACe::IID, vcl::New<TQvGUIServicesACe>().As<vcl::IInterface>());
  ATopAppContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      IQvThreadPoolACe::IID, vcl::New<TQvThreadPoolACe>().As<vcl::IInterface>());
}

void TQvCustomGUIProject::DoRunPreparation(const TProjectPtr& AProject) {
  TQvProjectExtension::DoRunPreparation(AProject);
  core::TQvWaitWinManager& waitWin = core::WaitWinManager();
  waitWin.FProcessFormsMessages = true;
  // The taskbar add-in is looked up through the project's context, so registration must have run
  // before this step.
  waitWin.FWinTaskBarACe = AProject.As<qrl::IQvAppContext>()
                               ->GetAppContext()
                               ->GetExtension<IQvWinTaskBarACe>()
                               .As<core::IQvWaitWinTaskBar>();
  // GetDialogServices answers null until this call, so code that shows dialogs through the add-in
  // depends on this preparation.
  GetAppContext()->GetExtension<IQvGUIServicesACe>()->SetDialogServices(
      vcl::New<TQvDialogServices>().As<IQvDialogServices>());
}

void TQvCustomGUIProject::DoDispose() {
  // The wait-window manager belongs to the calling thread, so this clears the reference set in
  // DoRunPreparation when both run on the same thread.
  core::WaitWinManager().FWinTaskBarACe = nullptr;
  if (auto context = GetAppContext()) {
    vcl::IPtr<IQvThreadPoolACe> pools;
    // The pools are shut down before the inherited disposal, while the context is still at hand;
    // with no context or no pool add-in the step is skipped.
    if (vcl::Supports(context, pools)) pools->ShutDown();
  }
  TQvProjectExtension::DoDispose();
}

void TQvCustomGUIProjectWithStyle::DoRegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                                         const TContextPtr& ATopAppContext) {
  TQvCustomGUIProject::DoRegisterAplicationContextExtensions(AProject, ATopAppContext);
  ATopAppContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      IQvZefaStyleManagerACe::IID, vcl::New<TQvZefaStyleManagerACe>().As<vcl::IInterface>());
}

void TQvCustomGUIProjectWithStyle::DoRunPreparation(const TProjectPtr& AProject) {
  TQvCustomGUIProject::DoRunPreparation(AProject);
  // Runs after the inherited preparation, so the wait windows and dialog services are already
  // connected when the style is applied.
  ApplyStyle(AProject);
}

void TQvGUIProject::ApplyStyle(const TProjectPtr& AProject) {
  vcl::IPtr<qrl::IQvApplicationContext> context = AProject.As<qrl::IQvAppContext>()->GetAppContext();
  vcl::IPtr<IQvZefaStyleManagerACe> styles;
  if (!vcl::Supports(context, styles)) return;
  // Style files that are missing leave the system look; the module starts all the same.
  try {
    vcl::String problem;
    // A warning needs both a false result and a text: false with an empty problem passes silently,
    // false with "x" logs "x". Exceptions other than the two types caught below leave this method.
    if (!styles->ApplyStoredStyleOnce(ssZefa, problem) && !problem.empty() && qrl::Styles)
      qrl::CFxLog::Log(qrl::Styles, qrl::llWarning, problem);
  } catch (const EZefaStyles& E) {
    if (qrl::Styles) qrl::CFxLog::Log(qrl::Styles, qrl::llWarning, E.Message());
  } catch (const vcl::EAbort&) {
    // A style file that cannot be read was reported to the user; the system look stays.
  }
}

void TQvMessageBoxWhenErrorProject::DoOnError(const TProjectPtr& AProject, const std::exception* E,
                                              const vcl::String& AMessage) {
  // The inherited handling comes first, so it is complete before the message box opens.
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
  // Either exception leaves the caption empty and the box still appears; the two types differ only
  // in spelling and both are caught, while another type would escape before the message is shown.
  try {
    caption = AProject->ApplicationTitle();
  } catch (const ENotImplemented&) {
    // A module has no application title; the error is shown all the same.
  } catch (const ENotImplmented&) {
  }
  // Top-most: the error is seen over every window, the host's too.
  core::QCLMessageBox::ShowMessage(caption, AMessage, core::mdStop, false, core::ShowTopMostFormParent, 0);
}

}  // namespace project
