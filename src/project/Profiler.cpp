// The process-wide profiler variable.
#include "project/Profiler.h"

#include <mutex>

namespace project {

namespace {

std::mutex gProfilerLock;
// A plain pointer holding one reference: no static destructor runs after the module's unload.
IQvProfiler* gProfiler = nullptr;

}  // namespace

vcl::IPtr<IQvProfiler> GetProcessProfiler() {
  std::lock_guard<std::mutex> guard(gProfilerLock);
  return vcl::IPtr<IQvProfiler>(gProfiler);
}

void SetProcessProfiler(vcl::IPtr<IQvProfiler> AProfiler) {
  IQvProfiler* old;
  {
    std::lock_guard<std::mutex> guard(gProfilerLock);
    old = gProfiler;
    gProfiler = AProfiler.detach();
  }
  // Released outside the lock: the profiler's destructor may ask for the variable.
  vcl::IPtr<IQvProfiler>::Adopt(old);
}

}  // namespace project
