// A method statistic for the profiler's forms in tests: it carries one call and answers nothing
// else, which is all a detail form reads of it.
#pragma once

#include <cstdint>
#include <utility>

#include "base/Interface.h"
#include "profiler/Profiler.h"
#include "profiler/ProfilerMethodCallData.h"

namespace profilerforms::test {

/// A statistic that only carries its call (GetHashedData); one call, every time 0, texts empty.
class TStatisticsDouble : public vcl::TInterfacedObject, public profiler::IQvMethodStatistics {
  VCL_CLASS(TStatisticsDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, profiler::IQvMethodStatistics)
 public:
  explicit TStatisticsDouble(vcl::IPtr<profiler::IQvProfilerMathodCallData> ACall) : FCall(std::move(ACall)) {}
  uint32_t GetHash() override { return 0; }
  vcl::String GetDisplayMethod() override { return {}; }
  int32_t GetNumberOfCalls() override { return 1; }
  vcl::String GetNumberOfCallsText() override { return u"1"; }
  int64_t GetWithChildren() override { return 0; }
  vcl::String GetWithChildrenText() override { return {}; }
  int64_t GetWithoutChildren() override { return 0; }
  vcl::String GetWithoutChildrenText() override { return {}; }
  int64_t GetMinCall() override { return 0; }
  vcl::String GetMinCallText() override { return {}; }
  int64_t GetMaxCall() override { return 0; }
  vcl::String GetMaxCallText() override { return {}; }
  vcl::String GetAvgCallText() override { return {}; }
  vcl::IPtr<profiler::IQvMethodsList> GetChildrenCalls() override { return nullptr; }
  vcl::IPtr<profiler::IQvMethodsList> GetCallers() override { return nullptr; }
  vcl::IPtr<profiler::IQvProfilerMathodCallData> GetHashedData() override { return FCall; }
  vcl::IPtr<profiler::IQvProfilerArea> GetArea() override { return nullptr; }
  profiler::TQvOutputGroupBy GetGroupBy() override { return {}; }

 private:
  vcl::IPtr<profiler::IQvProfilerMathodCallData> FCall;
};

/// The statistic of a new call of AMethod of AClass in the area AArea.
inline vcl::IPtr<profiler::IQvMethodStatistics> Statistics(const vcl::String& AArea, const vcl::String& AClass,
                                                           const vcl::String& AMethod) {
  return vcl::New<TStatisticsDouble>(vcl::New<profiler::TQvProfilerMathodCallData>(AArea, AClass, AMethod, 1u));
}

}  // namespace profilerforms::test
