// A profiler service for tests of profiled code: every area's profiler records its events as
// "<area> enter|exit <class>.<method>" into the service's list.
//
//   auto service = vcl::New<profilertest::TAreaRecordingProfilerACe>();
//   context->RegisterExtension(profiler::IQvProfilerACe::IID, service.As<vcl::IInterface>());
//   ...                                              // service->Events: "CPNT enter TQvDBGrid.SelectRows", ...
#pragma once

#include <string>
#include <vector>

#include "base/Utf.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QvApplicationContext.h"

namespace profilertest {

class TAreaRecordingProfiler : public profiler::TQvDummyProfiler {
 public:
  TAreaRecordingProfiler(vcl::String AArea, std::vector<std::string>& AEvents)
      : TQvDummyProfiler(std::move(AArea)), FEvents(AEvents) {}
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FEvents.push_back(vcl::StringToUtf8(GetArea()) + " enter " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FEvents.push_back(vcl::StringToUtf8(GetArea()) + " exit " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }

 private:
  std::vector<std::string>& FEvents;
};

/// Counts how often an area's profiler was asked for (Asked).
class TAreaRecordingProfilerACe : public qrl::TQvApplicationContextExtension, public profiler::IQvProfilerACe {
  VCL_CLASS(TAreaRecordingProfilerACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, profiler::IQvProfilerACe)
 public:
  std::vector<std::string> Events;
  vcl::Integer Asked = 0;
#define AREA_RECORDING_GETTER(Name, Code)                         \
  vcl::IPtr<profiler::IQvProfiler> Get##Name##Profiler() override { \
    ++Asked;                                                        \
    return vcl::New<TAreaRecordingProfiler>(Code, Events);          \
  }
  MIRVANE_PROFILER_AREAS(AREA_RECORDING_GETTER)
#undef AREA_RECORDING_GETTER
};

}  // namespace profilertest
