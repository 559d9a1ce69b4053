// The driver module's entry: its load and unload stand for the process attach and detach of the
// module. Loading runs the units' initializations in their fixed order, then the module's project
// (TQvMirvaneProject); unloading sends the detach notification to the project's handler, then runs
// the finalizations in reverse order.
//
// A failure of a unit initialization or of the project's attach never fails the load: the module
// stays loaded, without a project, and its exports still answer (with their failure results where
// they need what is missing).
#include <cstdint>

#include "backend/CommandTypes.h"
#include "backend/DbAction.h"
#include "backend/DbCommands.h"
#include "backend/Descriptor.h"
#include "backend/NonNativeClient.h"
#include "backend/PersistDescriptor.h"
#include "backend/Repos.h"
#include "backend/Svc.h"
#include "backendprofiling/ProfilerAreas.h"
#include "base/ModuleInit.h"
#include "business/BOLinks.h"
#include "business/BusinessStructure.h"
#include "business/DataProtectionClassDescriptors.h"
#include "business/Objects.h"
#include "business/Operations.h"
#include "businessui/CtlFunc.h"
#include "businessui/DefRollObj.h"
#include "businessui/MenuMerger.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvShowRoll.h"
#include "businessui/SiteRequests.h"
#include "components/QvPageControl.h"
#include "components/WaitWinForm.h"
#include "core/BusinessConstants.h"
#include "core/MixFunc.h"
#include "core/Params.h"
#include "core/ScriptEngine.h"
#include "core/ThreadPrinters.h"
#include "data/Containers.h"
#include "data/Marshal.h"
#include "data/libsqlite3Wrapper.h"
#include "driver/Consts.h"
#include "driver/HBD.h"
#include "driver/HBDConsts.h"
#include "driver/VelloncourtBank.h"
#include "driverui/DriverWindows.h"
#include "dynsql/QvCustomDataSet.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilingForm.h"
#include "project/AppContextExt.h"
#include "project/CfgReaderACe.h"
#include "project/DLLHooks.h"
#include "project/DLLProject.h"
#include "project/ExceptionHookLog.h"
#include "project/MirvaneProject.h"
#include "project/Project.h"
#include "project/QvDebugStack.h"
#include "project/QvThreadPool.h"
#include "runtime/QRLCommandLine.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLSystem.h"
#include "runtime/QRLThreadCleanup.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"
#include "runtime/QvScriptingContext.h"
#include "runtime/VariantARC.h"
#include "script/Script.h"
#include "ui/WindowSystem.h"

extern "C" {
extern void* __dso_handle;
int __cxa_atexit(void (*)(void*), void*, void*);
}

namespace {

// The units of the module in the order of their initialization; the finalizations run backwards.
// The encoding unit comes first: it fixes the default 8-bit code page (1250) before anything else.
const vcl::TUnitEntry kUnits[] = {
    {u"uQRLEncoding", &qrl::InitializeEncodingUnit, &qrl::FinalizeEncodingUnit},
    {u"uQRLThreadCleanup", &qrl::InitializeThreadCleanupUnit, &qrl::FinalizeThreadCleanupUnit},
    {u"uThreadPrinters", &core::InitializeThreadPrintersUnit, &core::FinalizeThreadPrintersUnit},
    {u"uQRLFormatSettings", &qrl::InitializeFormatSettingsUnit, &qrl::FinalizeFormatSettingsUnit},
    {u"uQRLDateTime", &qrl::InitializeDateTimeUnit, &qrl::FinalizeDateTimeUnit},
    {u"uQRLSystem", &qrl::InitializeSystemUnit, &qrl::FinalizeSystemUnit},
    {u"uQvDebugStack", &project::InitializeDebugStackUnit, &project::FinalizeDebugStackUnit},
    {u"uQvEventMonitor", &qrl::InitializeEventMonitorUnit, &qrl::FinalizeEventMonitorUnit},
    {u"uQvLog", &qrl::InitializeLogUnit, &qrl::FinalizeLogUnit},
    {u"uQvLogs", &qrl::InitializeLogsUnit, &qrl::FinalizeLogsUnit},
    {u"uExceptionHookLog", &project::InitializeExceptionHookLogUnit, &project::FinalizeExceptionHookLogUnit},
    {u"uQRLCommandLine", &qrl::InitializeCommandLineUnit, nullptr},
    {u"uQvApplicationContext", &qrl::InitializeAppContextUnit, &qrl::FinalizeAppContextUnit},
    {u"uQvScriptingContext", &qrl::InitializeScriptingContextUnit, &qrl::FinalizeScriptingContextUnit},
    {u"uVariantARC", &qrl::InitializeVariantARCUnit, &qrl::FinalizeVariantARCUnit},
    {u"uMixFunc", &core::InitializeMixFuncUnit, nullptr},
    {u"uQvParams", &core::InitializeParamsUnit, &core::FinalizeParamsUnit},
    {u"uBusinessConstants", &core::InitializeBusinessConstantsUnit, nullptr},
    {u"uQvThreadPool", &project::InitializeQvThreadPoolUnit, &project::FinalizeQvThreadPoolUnit},
    {u"iProject", &project::InitializeProjectUnit, &project::FinalizeProjectUnit},
    {u"uDLLProject", &project::InitializeDLLProjectUnit, &project::FinalizeDLLProjectUnit},
    {u"uDLLHooks", &project::InitializeDLLHooksUnit, &project::FinalizeDLLHooksUnit},
    {u"uAppContextExt", &project::InitializeAppContextExtUnit, &project::FinalizeAppContextExtUnit},
    {u"uCfgReaderACe", &project::InitializeCfgReaderACeUnit, &project::FinalizeCfgReaderACeUnit},
    // The SQL engine is loaded on first use; the unload frees it.
    {u"libsqlite3Wrapper", nullptr, &data::FinalizeSQLite3WrapperUnit},
    // The marshal first, then the containers that register their classes with it.
    {u"uMarshal", &data::InitializeMarshalUnit, &data::FinalizeMarshalUnit},
    {u"uContainers", &data::InitializeContainersUnit, &data::FinalizeContainersUnit},
    // The backend's command and message classes.
    {u"uTypes", &backend::InitializeBackendTypesUnit, &backend::FinalizeBackendTypesUnit},
    {u"uSvc", &backend::InitializeBackendSvcUnit, &backend::FinalizeBackendSvcUnit},
    {u"uDb", &backend::InitializeBackendDbUnit, &backend::FinalizeBackendDbUnit},
    {u"uDbAction", &backend::InitializeBackendDbActionUnit, &backend::FinalizeBackendDbActionUnit},
    // The repository's commands, then the descriptor bases that the concrete descriptors extend.
    {u"uRepos", &backend::InitializeBackendReposUnit, &backend::FinalizeBackendReposUnit},
    {u"uNonNativeClient", &backend::InitializeBackendNonNativeClientUnit,
     &backend::FinalizeBackendNonNativeClientUnit},
    {u"uDescriptor", &backend::InitializeBackendDescriptorUnit, &backend::FinalizeBackendDescriptorUnit},
    {u"uPersistDescriptor", &backend::InitializeBackendPersistDescriptorUnit,
     &backend::FinalizeBackendPersistDescriptorUnit},
    // The profiler's areas: the profiler project registers them when it installs its service.
    {u"iProfilerAreas", &profilerw::InitializeProfilerAreasUnit, &profilerw::FinalizeProfilerAreasUnit},
    // The areas' detail forms and the profiler window that the service shows on its key chord.
    {u"iProfilerForms", &profilerforms::InitializeProfilerFormsUnit, &profilerforms::FinalizeProfilerFormsUnit},
    {u"fProfilingHandler", &profilerforms::InitializeProfilingFormUnit, &profilerforms::FinalizeProfilingFormUnit},
    // The business layer: its settings from QORVA.CFG, the export-format captions, the link-manager
    // registry and the one structure manager.
    {u"uObjects", &business::InitializeObjectsUnit, &business::FinalizeObjectsUnit},
    {u"iBOLinks", nullptr, &business::FinalizeBOLinksUnit},
    {u"uBusinessStructure", &business::InitializeBusinessStructureUnit, &business::FinalizeBusinessStructureUnit},
    // The data-protection class descriptor, the operation captions of the security check and the
    // captions of the script-engine switch.
    {u"uDataProtectionClassDescriptors", &business::InitializeDataProtectionClassDescriptorsUnit,
     &business::FinalizeDataProtectionClassDescriptorsUnit},
    {u"aOperations", &business::InitializeOperationsUnit, &business::FinalizeOperationsUnit},
    {u"iScriptEngine", &core::InitializeScriptEngineUnit, &core::FinalizeScriptEngineUnit},
    {u"fs_iinterpreter", &script::InitializeScriptUnit, &script::FinalizeScriptUnit},
    {u"uQvCustomDataSet", &dynsql::TQvCustomDataSet::InitializeUnit, &dynsql::TQvCustomDataSet::FinalizeUnit},
    // The business controls: the object datasets' read-only switch, the dialogs' form placement, the
    // main menus' merger and the stored layouts of the code-list edits in the modal dialogs.
    {u"uCtlFunc", &businessui::InitializeCtlFuncUnit, &businessui::FinalizeCtlFuncUnit},
    {u"uMenuMerger", &businessui::InitializeMenuMergerUnit, &businessui::FinalizeMenuMergerUnit},
    {u"uQvCustRollComboEdit", &businessui::InitializeQvCustRollComboEditUnit,
     &businessui::FinalizeQvCustRollComboEditUnit},
    // The site requests' messenger, the module's object container with the ShowRoll command, and
    // the roll descriptor's persistent class.
    {u"uSiteRequestMessanger", &businessui::InitializeSiteRequestMessangerUnit,
     &businessui::FinalizeSiteRequestMessangerUnit},
    {u"uQvShowRoll", &businessui::InitializeQvShowRollUnit, &businessui::FinalizeQvShowRollUnit},
    {u"uDefRollObj", &businessui::InitializeDefRollObjUnit, &businessui::FinalizeDefRollObjUnit},
    // The driver's units; the bank unit, last, creates the module's driver object.
    {u"aConsts", &hbd::InitializeConstsUnit, &hbd::FinalizeConstsUnit},
    {u"uHBD", &hbd::InitializeHBDUnit, &hbd::FinalizeHBDUnit},
    {u"uHBDConsts", &hbd::InitializeHBDConstsUnit, &hbd::FinalizeHBDConstsUnit},
    {u"uVelloncourtBank", &hbd::InitializeVelloncourtBankUnit, &hbd::FinalizeVelloncourtBankUnit},
    // The component library: a visual run starts its windows on demand.
    {u"uQCLWindows", &driverui::InitializeQCLUnit, &driverui::FinalizeQCLUnit},
    // The page control and its sheets, found by class name.
    {u"uQvPageControl", &qcl::InitializeQvPageControlUnit, &qcl::FinalizeQvPageControlUnit},
    // The wait form becomes the default board of the loading thread's wait window.
    {u"fWaitWin", &qcl::InitializeWaitWinFormUnit, &qcl::FinalizeWaitWinFormUnit},
};

// Made at the load, freed as the unload's last step (not by static destruction, which may come
// before the unload at the process's exit).
vcl::TModuleUnits* gUnits = nullptr;
vcl::TModuleUnits& Units() {
  if (!gUnits) gUnits = new vcl::TModuleUnits(kUnits);
  return *gUnits;
}

// The module's notification hook: the project's handler once RunApp has installed it.
project::TDLLProc gDllProc = nullptr;

void ModuleUnload() noexcept;

// The unload at the process's exit (exit(), or main returning with the module loaded); at dlclose
// ModuleDestructor runs first and leaves this handler nothing to do. By now the window system's
// toolkit has ended: its thread data and globals went before any exit handler of the module, and
// its windows may still be open (it calls exit() itself when it loses its display while a dialog
// waits). The window layer is taken off it first, so that the unload closes the windows and frees
// fonts and images without calling into it.
void ModuleUnloadHandler(void*) {
  if (gUnits) vcl::SetWindowSystem(nullptr);
  ModuleUnload();
}

__attribute__((constructor)) void ModuleLoad() {
  // Every log the load makes reads the logs' configuration; whether the file is there is looked up
  // once for the whole load.
  const qrl::TQvLogsConfigurationBatch logsConfiguration;
  try {
    Units().RunInitializations();
  } catch (...) {
    // The units already started were finalized again; the module has no platform and no project.
    return;
  }
  // The unload runs as an exit handler of this module, registered after every static object that
  // the initializations made: at dlclose and at the process's exit alike it runs before those
  // objects are destroyed. (The destructor below only covers a registration that failed.)
  __cxa_atexit(&ModuleUnloadHandler, nullptr, &__dso_handle);
  try {
    project::TQvMirvaneProject::RunApp(gDllProc);
  } catch (...) {
    // The attach logged its failure and disposed of the project; the module stays loaded.
  }
}

void ModuleUnload() noexcept {
  try {
    if (gDllProc) gDllProc(project::DLL_PROCESS_DETACH);
  } catch (...) {
  }
  gDllProc = nullptr;
  if (!gUnits) return;
  try {
    gUnits->RunFinalizations();
  } catch (...) {
  }
  delete gUnits;
  gUnits = nullptr;
  vcl::RunModuleReleases();
}

__attribute__((destructor)) void ModuleDestructor() { ModuleUnload(); }

}  // namespace
