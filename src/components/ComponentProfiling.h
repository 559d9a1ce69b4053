// The component area's profiler ("CPNT") of the process-wide profiler service, as the controls
// use it: asked on first use and kept, a method bracketed with EnterProc and ExitProc.
//
//   const auto profiled = FProfiling.Enter(ClassName(), u"OnGlyphButtonClick");
#pragma once

#include <exception>

#include "profiler/Profiler.h"

namespace qcl {

/// The component area's profiler ("CPNT") of the process-wide profiler service, asked on first use
/// and kept; a method is bracketed with EnterProc and ExitProc while the scope of Enter lives.
class TQvComponentProfiling {
 public:
  /// Nothing is recorded without the profiler service.
  [[nodiscard]] auto Enter(const vcl::String& AClass, const vcl::String& AMethod) {
    vcl::IPtr<profiler::IQvProfiler> p = Profiler();
    if (p) p->EnterProc(AClass, AMethod, nullptr);
    // The end is recorded when the scope ends. A failure to record it (the profile's file can no
    // longer be written) is raised as the method's own would be; while the method's own failure
    // leaves the scope, that one goes on and the recording's is dropped.
    struct TExit {
      vcl::IPtr<profiler::IQvProfiler> Profiler;
      vcl::String Class, Method;
      int Uncaught = std::uncaught_exceptions();
      ~TExit() noexcept(false) {
        if (!Profiler) return;
        if (std::uncaught_exceptions() <= Uncaught) {
          Profiler->ExitProc(Class, Method, nullptr);
          return;
        }
        try {
          Profiler->ExitProc(Class, Method, nullptr);
        } catch (...) {
        }
      }
    };
    return TExit{p, AClass, AMethod};
  }
  vcl::IPtr<profiler::IQvProfiler> Profiler();

 private:
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
  bool FFetched = false;
};

}  // namespace qcl
