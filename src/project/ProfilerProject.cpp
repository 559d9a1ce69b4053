// The profiler's project extension.
#include "project/ProfilerProject.h"

#include <atomic>

#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerDataStore.h"
#include "runtime/QRLCommandLine.h"
#include "ui/Forms.h"

namespace project {

namespace {
// Process-wide state links this class to code that holds no reference to it: the area registration
// is read once per installed service, and the chord's target is read on each key message. A hook
// set after a service was installed reaches only services installed later.
std::atomic<TQvProfilerProject::TAreasHook> gAreasHook{nullptr};
/// The extension whose context the key chord shows the window of.
std::atomic<TQvProfilerProject*> gChordExtension{nullptr};

/// The application's short-cut hook: the chord shows the window; the key goes on either way.
bool AppEventsShortCut(vcl::TMsg& AMsg) {
  // Loaded once, so the null test and the call use the same extension. The pointer owns nothing;
  // DoDispose withdraws it.
  if (TQvProfilerProject* extension = gChordExtension.load();
      extension && TQvProfilerProject::IsProfilerChord(static_cast<vcl::Word>(AMsg.wParam),
                                                       vcl::KeyDataToShiftState(AMsg.lParam)))
    extension->ShowProfilerForm();
  return false;
}
}  // namespace

// Only the three named bits are tested: further bits in AShift do not prevent a match, but a
// missing one does.
bool TQvProfilerProject::IsProfilerChord(vcl::Word AKey, vcl::Word AShift) noexcept {
  // Tested in the order Ctrl, the key, Shift, Alt.
  return (AShift & vcl::ssCtrl) && AKey == vcl::VK_F12 && (AShift & vcl::ssShift) && (AShift & vcl::ssAlt);
}

void TQvProfilerProject::ShowProfilerForm() {
  TContextPtr context = GetAppContext();
  if (vcl::IPtr<profiler::IQvProfilerACe> ace; vcl::Supports(context, ace))
    ace.As<profiler::IQvProfilingHandler>()->ShowControlForm();
}

void TQvProfilerProject::SetAreasHook(TAreasHook AHook) noexcept { gAreasHook = AHook; }

void TQvProfilerProject::DoRegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                               const TContextPtr& ATopAppContext) {
  // The order matters: the service must be in the context before the area hook runs, because the
  // hook's first argument is obtained by asking that context for IQvProfilerACe.
  TQvProjectExtension::DoRegisterAplicationContextExtensions(AProject, ATopAppContext);
  ATopAppContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, vcl::New<profiler::TQvProfilerACe>().As<vcl::IInterface>());
  if (const TAreasHook hook = gAreasHook) hook(ATopAppContext.As<profiler::IQvProfilerACe>(), ATopAppContext);
}

void TQvProfilerProject::DoInitializeAplicationContextExtensions(const TProjectPtr& AProject,
                                                                 const TContextPtr& ATopAppContext) {
  AProject->Log(qrl::llEnter, u"DoInitializeAplicationContextExtensions_DataStore");
  TQvProjectExtension::DoInitializeAplicationContextExtensions(AProject, ATopAppContext);
  auto ace = ATopAppContext.As<profiler::IQvProfilerACe>();
  AProject->Log(qrl::llEnter, u"InitStore");
  auto store = vcl::New<profiler::TQvProfilerDataStore>();
  store->Init();
  // Kept only after Init has succeeded; if Init raises, the field stays unset and DoDispose has no
  // store to dispose.
  FProfilerDataStore = store;
  ace.As<profiler::IQvProfilerACeController>()->SetDataStore(FProfilerDataStore);
  // Comes after SetDataStore, so profiling started by the switch already has its store.
  if (qrl::HasCmdLineSwitch(u"ProfilingAutoStart")) ace.As<profiler::IQvProfilingHandler>()->Start();
  // Two leave lines for two open enter lines: the first closes "InitStore", the second the outer
  // "_DataStore" frame.
  AProject->Log(qrl::llLeave, u"");
  AProject->Log(qrl::llLeave, u"");
  AProject->Log(qrl::llEnter, u"RegisterAplicationContextExtensions_AppEvents");
  // The extension initialised last owns the chord. The target is set before the hook is installed.
  gChordExtension = this;
  vcl::SetShortCutHook(&AppEventsShortCut);
  AProject->Log(qrl::llLeave, u"");
}

void TQvProfilerProject::DoDispose() {
  TQvProfilerProject* self = this;
  // Gives the chord up only if this extension still owns it. With A initialised, then B, disposing
  // A finds B stored and leaves the hook alone; disposing B clears both.
  if (gChordExtension.compare_exchange_strong(self, nullptr)) vcl::SetShortCutHook(nullptr);
  // The field is emptied before the store is disposed, so the second run from BeforeDestruction
  // skips it.
  if (auto store = std::move(FProfilerDataStore)) store.As<qrl::IQvDisposable>()->Dispose();
  TQvProjectExtension::DoDispose();
}

}  // namespace project
