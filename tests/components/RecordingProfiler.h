// A profiler service for tests: every area's profiler records its events into one list, as
// "enter Class.Method" and "exit Class.Method".
#pragma once

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QvApplicationContext.h"

namespace qcltest {

/// Records every event of its area as "enter Class.Method" / "exit Class.Method".
class TRecordingProfiler : public profiler::TQvDummyProfiler {
 public:
  /// With AFailExits pointing at True, recording a method's end fails (as when the profile's file
  /// can no longer be written).
  explicit TRecordingProfiler(std::vector<std::string>& AEvents, const bool* AFailExits = nullptr)
      : TQvDummyProfiler(u"UI"), FEvents(AEvents), FFailExits(AFailExits) {}
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FEvents.push_back("enter " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    if (FFailExits && *FFailExits) throw vcl::EWriteError(u"Stream write error");
    FEvents.push_back("exit " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }

 private:
  std::vector<std::string>& FEvents;
  const bool* FFailExits;
};

/// A profiler service whose every area records into one list.
class TRecordingProfilerACe : public qrl::TQvApplicationContextExtension, public profiler::IQvProfilerACe {
  VCL_CLASS(TRecordingProfilerACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, profiler::IQvProfilerACe)
 public:
  std::vector<std::string> Events;
  bool FailExits = false;  ///< every area's recording of a method's end fails
#define RECORDING_GETTER(Name, Code) \
  vcl::IPtr<profiler::IQvProfiler> Get##Name##Profiler() override { return vcl::New<TRecordingProfiler>(Events, &FailExits); }
  MIRVANE_PROFILER_AREAS(RECORDING_GETTER)
#undef RECORDING_GETTER
};

}  // namespace qcltest
