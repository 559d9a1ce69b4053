// The profiler's project extension, registered last: it installs the profiler service in the
// process-wide application context, gives it a data store and starts profiling when the process was
// started with the switch "ProfilingAutoStart". At unload it disposes the data store (its temporary
// file is deleted) before the context disposes the service. The areas' display objects live in a library
// above the backend; the module sets their registration as the area hook, which the extension calls
// right after installing the service. While the extension is initialised, the key chord
// Ctrl+Shift+Alt+F12 anywhere in the application shows the profiler window.
#pragma once

#include "profiler/Profiler.h"
#include "profiler/ProfilerACe.h"
#include "project/ProjectExtension.h"

namespace project {

class TQvProfilerProject : public TQvProjectExtension {
  VCL_CLASS(TQvProfilerProject, TQvProjectExtension)
 public:
  /// The data store handed to the service; null before the initialise hook and after disposal.
  vcl::IPtr<profiler::IQvProfilerDataStore> DataStore() const { return FProfilerDataStore; }

  /// Registers the areas with a newly installed service; the areas read through the context given.
  using TAreasHook = void (*)(const vcl::IPtr<profiler::IQvProfilerACe>& AProfilerACe,
                              const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);
  /// Sets the hook every extension calls after installing its service (null: no areas registered).
  static void SetAreasHook(TAreasHook AHook) noexcept;

 protected:
  /// Registers a new profiler service in ATopAppContext under IQvProfilerACe, then the areas through
  /// the area hook when one is set.
  void DoRegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  /// Creates the data store, hands it to the service and starts profiling on the switch.
  void DoInitializeAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  /// Disposes the data store: afterwards recording threads find it closed and drop their events.
  /// The key chord no longer shows the window.
  void DoDispose() override;

 public:
  /// Whether a key press (AShift: the shift-state bits) is the profiler's chord: F12 with Ctrl,
  /// Shift and Alt held.
  static bool IsProfilerChord(vcl::Word AKey, vcl::Word AShift) noexcept;
  /// Shows the profiler window of the extension's context (ShowControlForm); nothing when the
  /// context has no profiler service. Raises when the extension is not connected.
  void ShowProfilerForm();

 private:
  vcl::IPtr<profiler::IQvProfilerDataStore> FProfilerDataStore;
};

}  // namespace project
