// A profiler service for tests: every area's profiler records its events into one list, as
// "enter Class.Method" and "exit Class.Method".
#pragma once

#include <string>
#include <vector>

#include "base/Utf.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QvApplicationContext.h"

namespace qcltest {

/// Records every event of its area as "enter Class.Method" / "exit Class.Method".
class TRecordingProfiler : public profiler::TQvDummyProfiler {
 public:
  explicit TRecordingProfiler(std::vector<std::string>& AEvents) : TQvDummyProfiler(u"UI"), FEvents(AEvents) {}
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FEvents.push_back("enter " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FEvents.push_back("exit " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }

 private:
  std::vector<std::string>& FEvents;
};

/// A profiler service whose every area records into one list.
class TRecordingProfilerACe : public qrl::TQvApplicationContextExtension, public profiler::IQvProfilerACe {
  VCL_CLASS(TRecordingProfilerACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, profiler::IQvProfilerACe)
 public:
  std::vector<std::string> Events;
#define RECORDING_GETTER(Name, Code) \
  vcl::IPtr<profiler::IQvProfiler> Get##Name##Profiler() override { return vcl::New<TRecordingProfiler>(Events); }
  MIRVANE_PROFILER_AREAS(RECORDING_GETTER)
#undef RECORDING_GETTER
};

}  // namespace qcltest
