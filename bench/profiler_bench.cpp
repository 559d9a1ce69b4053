// The cost of one profiled enter/exit pair through an area profiler of the profiler service, with
// profiling off and on, against the baseline of an empty function called with the same arguments.
// Target: with profiling off a pair costs about a branch more than the empty call.
#include <benchmark/benchmark.h>

#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerDataStore.h"
#include "profiler/ProfilerOutputStatistics.h"

namespace {

using namespace profiler;

const vcl::String kClass = u"TQvThing";
const vcl::String kMethod = u"Save";

[[gnu::noinline]] void EmptyCall(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<IQvMethodData>& AMD) {
  benchmark::DoNotOptimize(&AClass);
  benchmark::DoNotOptimize(&AMethod);
  benchmark::DoNotOptimize(&AMD);
}

/// A service with a data store in its own context.
struct TService {
  TService() {
    context = vcl::New<qrl::TQvApplicationContext>();
    vcl::IPtr<qrl::IQvApplicationContext>(context).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        IQvProfilerACe::IID, vcl::New<TQvProfilerACe>());
    ace = vcl::IPtr<qrl::IQvApplicationContext>(context)->GetExtension<IQvProfilerACe>();
    store = vcl::New<TQvProfilerDataStore>();
    store->Init();
    ace.As<IQvProfilerACeController>()->SetDataStore(store);
    profiler = ace->GetBOProfiler();
  }
  ~TService() {
    store->Dispose();
    context->Dispose();
  }
  /// Replays and empties the store, so that the event stream does not grow without bound.
  void Drain() {
    auto handler = ace.As<IQvProfilingHandler>();
    auto output = CFxProfilerOutputStatistic::New(handler);
    ace.As<IQvExportStatistics>()->Export(output, ogbAreaClassMethod);
    CFxProfilerOutputStatistic::Dispose(output);
  }
  vcl::IPtr<qrl::TQvApplicationContext> context;
  vcl::IPtr<IQvProfilerACe> ace;
  vcl::IPtr<TQvProfilerDataStore> store;
  vcl::IPtr<IQvProfiler> profiler;
};

void BM_EmptyCallPair(benchmark::State& state) {
  const vcl::IPtr<IQvMethodData> md;
  for (auto _ : state) {
    EmptyCall(kClass, kMethod, md);
    EmptyCall(kClass, kMethod, md);
  }
}
BENCHMARK(BM_EmptyCallPair);

void BM_ProfiledPairOff(benchmark::State& state) {
  TService service;
  IQvProfiler& profiler = *service.profiler;
  for (auto _ : state) {
    profiler.EnterProc(kClass, kMethod, nullptr);
    profiler.ExitProc(kClass, kMethod, nullptr);
  }
}
BENCHMARK(BM_ProfiledPairOff);

void BM_ProfiledPairOn(benchmark::State& state) {
  TService service;
  auto handler = service.ace.As<IQvProfilingHandler>();
  handler->Start();
  IQvProfiler& profiler = *service.profiler;
  int64_t n = 0;
  for (auto _ : state) {
    profiler.EnterProc(kClass, kMethod, nullptr);
    profiler.ExitProc(kClass, kMethod, nullptr);
    if (++n % 200000 == 0) {
      state.PauseTiming();
      handler->Stop();
      service.Drain();
      handler->Start();
      state.ResumeTiming();
    }
  }
  handler->Stop();
}
BENCHMARK(BM_ProfiledPairOn);

}  // namespace

BENCHMARK_MAIN();
