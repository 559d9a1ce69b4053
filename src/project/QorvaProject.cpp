// The platform's project extension.
#include "project/QorvaProject.h"

#include "project/BuildInfoACe.h"
#include "project/InteractiveACe.h"
#include "project/QorvaClientACe.h"
#include "project/QorvaEnvACe.h"
#include "project/QorvaSectionsACe.h"
#include "project/QorvaTelemetryACe.h"

namespace project {

namespace {

// Creates the platform's add-ins and registers them in one of two application contexts.
// DoRegisterAplicationContextExtensions lets the base class register first, then calls RegisterIn
// once per add-in; the argument decides whether the process-wide or the project's own context
// receives it. An add-in can then be looked up by its interface.
template <class TAddIn, class TInterface>
void RegisterIn(const TContextPtr& AContext) {
  // Registration belongs to the internals interface, so the context passed in has to implement it.
  vcl::IPtr<qrl::IQvApplicationContextInternals> internals = AContext.As<qrl::IQvApplicationContextInternals>();
  vcl::IPtr<TInterface> addIn = vcl::New<TAddIn>().template As<TInterface>();
  // The GUID of TInterface is the key, so the second template argument decides under what
  // interface the add-in is found.
  internals->RegisterExtension(TInterface::IID, addIn.template As<vcl::IInterface>());
}

}  // namespace

void TQvQorvaProject::DoRegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                            const TContextPtr& ATopAppContext) {
  TQvProjectExtension::DoRegisterAplicationContextExtensions(AProject, ATopAppContext);
  // Stays ahead of the other platform add-ins.
  RegisterIn<TQvQorvaEnvACe, IQvQorvaEnvACe>(ATopAppContext);
  RegisterIn<TQvQorvaClientACE, qrl::IQvQorvaClientACe>(ATopAppContext);
  RegisterIn<TQvInteractiveACe, IQvInteractiveACe>(ATopAppContext);
  RegisterIn<TQvFreeTimerLaterACe, IQvFreeTimerLaterACe>(ATopAppContext);
  RegisterIn<TQvQorvaServerACe, IQvQorvaServerACe>(ATopAppContext);
  // The order against the client section is not critical here: the BI section looks the client up
  // when its server name is asked for, not when it is created.
  RegisterIn<TQvQorvaBIACE, IQvQorvaBIACe>(ATopAppContext);
  RegisterIn<TQvQorvaScriptDebuggerACe, IQvQorvaScriptDebuggerACe>(ATopAppContext);
  // GetAppContext() in place of ATopAppContext gives the project its own instance.
  RegisterIn<TQvQorvaUnusedNumbersACe, IQvQorvaUnusedNumbersACe>(GetAppContext());
  RegisterIn<TQvBuildInfoACe, IQvBuildInfoACe>(ATopAppContext);
  RegisterIn<TQvProjectShutdownACe, IQvProjectShutdownACe>(GetAppContext());
  RegisterIn<TQvQorvaDataProtectionACe, IQvQorvaDataProtectionACe>(GetAppContext());
  RegisterIn<TQvQorvaTasksACe, IQvQorvaTasksACe>(GetAppContext());
  RegisterIn<TQvQorvaTelemetryACe, IQvQorvaTelemetryACe>(ATopAppContext);
  RegisterIn<TQvThreadPoolConfigACe, IQvThreadPoolConfigACe>(ATopAppContext);
}

}  // namespace project
