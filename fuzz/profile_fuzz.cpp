// Reads a profile file from untrusted bytes, the way the profiler window opens a ".ap" file. A
// file that loads is written again, and reading what that gives must give the same bytes back.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/Streams.h"
#include "profiler/ProfilerOutputStatistics.h"

namespace {

vcl::TBytes Save(profiler::TQvProfileResults& AResults) {
  vcl::TBytesStream out;
  profiler::CFxProfilerOutputStatistic::WriteResults(out, *AResults.ByAreaClassMethod, *AResults.ByAreaMethod,
                                                     *AResults.ByArea);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vcl::TBytes bytes(data, data + size);
  vcl::TBytes once;
  try {
    vcl::TBytesStream in(bytes);
    auto results = profiler::CFxProfilerOutputStatistic::LoadFromStream(in, u"fuzz.ap", nullptr);
    once = Save(results);
    // The texts the viewer shows must not fail either.
    for (auto* output : {&results.ByAreaClassMethod, &results.ByAreaMethod, &results.ByArea}) {
      auto list = output->As<profiler::IQvMethodsList>();
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        auto stat = list->GetItem(i);
        (void)stat->GetWithoutChildrenText();
        (void)stat->GetAvgCallText();
        (void)stat->GetCallers();
      }
      list->SortBy(profiler::sfWithoutChildren);
    }
  } catch (const std::exception&) {
    return 0;  // refused input: the error is the expected outcome
  }
  vcl::TBytesStream again(once);
  auto reread = profiler::CFxProfilerOutputStatistic::LoadFromStream(again, u"fuzz.ap", nullptr);
  if (Save(reread) != once) __builtin_trap();
  return 0;
}
