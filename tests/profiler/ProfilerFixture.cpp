// Doubles shared by the profiler's tests.
#include "ProfilerFixture.h"

#include "profiler/ProfilerMethodCallData.h"

namespace profiler::testing {

// Builds the call data through the concrete class, whose header only this file includes; the tests
// see nothing but the interface.
vcl::IPtr<IQvProfilerMathodCallData> TOutput::CallData(const vcl::String& AArea, const vcl::String& AClass,
                                                       const vcl::String& AMethod, uint32_t AThread) {
  return TQvProfilerMathodCallData::New(AArea, AClass, AMethod, AThread);
}

}  // namespace profiler::testing
