// What the start-up code needs of the profiler: the interface of one profiled area, the
// process-wide profiler variable (set while profiling is on, null otherwise) and the profiler's
// add-in interface.
//
//   if (auto profiler = project::GetProcessProfiler()) profiler->EnterProc(u"TQvThing", u"Run");
#pragma once

#include "qrl/QvApplicationContext.h"
#include "vcl/Interface.h"
#include "vcl/Types.h"

namespace project {

/// One profiled area. EnterProc and ExitProc bracket one measured call; callers here pass no
/// method data.
struct IQvProfiler : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C489E5B9-EAE5-40B1-BF6B-9AF76CFF779B}");
  virtual bool GetEnabled() = 0;
  virtual void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const void* AMD = nullptr) = 0;
  virtual void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const void* AMD = nullptr) = 0;

 protected:
  ~IQvProfiler() = default;
};

/// The profiler's add-in of the application context.
struct IQvProfilerACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6F0B1C52-3E7D-4A8B-9D21-5C4E8F7A2B93}");
  /// The profiler of the backend area.
  virtual vcl::IPtr<IQvProfiler> GetBackendProfiler() = 0;

 protected:
  ~IQvProfilerACe() = default;
};

/// The process-wide profiler, or null while profiling is off. Safe from any thread.
vcl::IPtr<IQvProfiler> GetProcessProfiler();
/// Sets the process-wide profiler (null switches profiling off); the profiler's add-in calls it.
void SetProcessProfiler(vcl::IPtr<IQvProfiler> AProfiler);

}  // namespace project
