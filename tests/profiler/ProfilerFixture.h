// Doubles shared by the profiler's tests: a controller that records what its area profilers hand
// it, and a profiling handler that prepares outputs and exports a data store.
#pragma once

#include <vector>

#include "profiler/ProfilerDataStore.h"
#include "profiler/ProfilerOutputStatistics.h"

namespace profiler::testing {

// Lets profiler code run in tests without a real controller or handler. The controller appends
// each enter and exit to one list in call order, and the handler passes its frequency to outputs
// and its export to the store it holds. The output wrapper initialises a statistics output before
// a test can send events to it, finds results by the key of freshly built call data, and disposes
// the output at scope end.
struct TRecordedEvent {
  bool Enter;
  vcl::String Area, Class, Method;
  int64_t PerfCntr;
  vcl::IPtr<IQvMethodData> MD;
};

class TRecordingController : public vcl::TInterfacedObject, public IQvProfilerACeController {
  VCL_CLASS(TRecordingController, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilerACeController)
 public:
  // The store, area and frequency methods give fixed answers and drop what they are given, so a
  // test learns something only from the recorded events.
  vcl::IPtr<IQvProfilerDataStore> GetDataStore() override { return nullptr; }
  void SetDataStore(const vcl::IPtr<IQvProfilerDataStore>&) override {}
  bool GetEnabled() override { return Enabled; }
  void RegisterArea(const vcl::IPtr<IQvProfilerArea>&) override {}
  vcl::IPtr<IQvProfilerArea> FindArea(const vcl::String&) override { return nullptr; }
  int64_t GetFrequency() override { return 1; }
  void SetFrequency(int64_t) override {}
  int64_t GetPerformanceCounter() override { return 0; }
  void EnterProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                 const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) override {
    // The list has no lock, so events must come from one thread at a time.
    Events.push_back({true, AArea, AClass, AMethod, APerfCntr, AMD});
  }
  void ExitProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) override {
    Events.push_back({false, AArea, AClass, AMethod, APerfCntr, AMD});
  }
  // Read afresh at each GetEnabled call, so a test can switch it between events.
  bool Enabled = true;
  std::vector<TRecordedEvent> Events;
};

/// Prepares outputs with a frequency of 1,000,000 ticks a second and exports its data store.
class TTestHandler : public vcl::TInterfacedObject, public IQvProfilingHandler, public IQvExportStatistics {
  VCL_CLASS(TTestHandler, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilingHandler, IQvExportStatistics)
 public:
  // The store may be left out when a test only prepares outputs; Export dereferences it and needs
  // one.
  explicit TTestHandler(vcl::IPtr<TQvProfilerDataStore> AStore = nullptr) : Store(std::move(AStore)) {}
  void PrepareOutput(const vcl::IPtr<IQvProfilerOutput>& AOutput) override { AOutput->Init(Frequency); }
  void Start() override {}
  void Stop() override {}
  void AddEnabledThread(uint32_t) override {}
  bool GetEnabled() override { return false; }
  void ShowControlForm() override {}
  void Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy AGroupBy) override {
    Store->Export(ADestination, AGroupBy);
  }
  // Used when an output is prepared, so a later change does not reach outputs that are already
  // initialised.
  int64_t Frequency = 1000000;
  vcl::IPtr<TQvProfilerDataStore> Store;
};

/// A statistics output that is disposed (its reference cycles broken) when the test ends.
struct TOutput {
  explicit TOutput(int64_t AFrequency = 1000000) {
    Output = vcl::New<TQvProfilerOutputStatistics>();
    Output->Init(AFrequency);
  }
  ~TOutput() { Output->Dispose(); }
  // A copy would share the output, and both destructors would then dispose it.
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;
  TQvProfilerOutputStatistics* operator->() const { return Output.get(); }
  // The grouping must be the one the output was filled with, since it decides the key. The result
  // is null when nothing was recorded under that key.
  vcl::IPtr<IQvMethodStatistics> Stat(const vcl::String& AMethod, uint32_t AThread = 1, const vcl::String& AArea = u"BO",
                                      const vcl::String& AClass = u"TX", TQvOutputGroupBy AGroupBy = ogbAreaClassMethod) {
    return Output->FindKey(CallData(AArea, AClass, AMethod, AThread)->GetKey(AGroupBy));
  }
  static vcl::IPtr<IQvProfilerMathodCallData> CallData(const vcl::String& AArea, const vcl::String& AClass,
                                                       const vcl::String& AMethod, uint32_t AThread);
  vcl::IPtr<TQvProfilerOutputStatistics> Output;
};

}  // namespace profiler::testing
