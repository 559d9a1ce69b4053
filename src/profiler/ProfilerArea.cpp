// The area object with the default display rules.
#include "profiler/ProfilerArea.h"

namespace profiler {

TQvProfilerArea::TQvProfilerArea(vcl::String AArea, vcl::String AFullAreaName)
    : fArea(std::move(AArea)), fFullAreaName(std::move(AFullAreaName)) {
  VCL_ASSERT_MSG(!fArea.empty(), u"Area is not defined.");
}

vcl::String TQvProfilerArea::GetClassName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) {
  return ACallData->GetClass();
}

vcl::String TQvProfilerArea::GetMethodName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) {
  return ACallData->GetMethod();
}

void TQvProfilerArea::Initialize() {
  if (fInitialized) return;
  DoInitialize();
  fInitialized = true;
}

}  // namespace profiler
