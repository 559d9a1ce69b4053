// The component area's profiler of the process-wide profiler service.
#include "components/ComponentProfiling.h"

#include "profiler/ProfilerACe.h"
#include "runtime/QvApplicationContext.h"

namespace qcl {

vcl::IPtr<profiler::IQvProfiler> TQvComponentProfiling::Profiler() {
  if (!FFetched) {
    FFetched = true;
    if (vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext())
      if (auto service = context->TryGetExtension<profiler::IQvProfilerACe>()) FProfiler = service->GetCPNTProfiler();
  }
  return FProfiler;
}

}  // namespace qcl
