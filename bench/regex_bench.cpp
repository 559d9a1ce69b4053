// TQvRegEx::ReplaceAll, which builds its result in one pass, against the same replacement made step
// by step through the public operations (Match, then Replace and MatchAgain until nothing more
// matches), which rewrites the whole subject at each match. Both run over subjects of N one-character
// matches; before timing, each pair checks that both give the same subject.
#include <benchmark/benchmark.h>

#include "base/Utf.h"
#include "runtime/QRLRegEx.h"

namespace {

using qrl::TQvRegEx;
using vcl::String;

String Subject(benchmark::State& AState) {
  String s;
  for (int64_t i = 0; i < AState.range(0); ++i) s += u"a-";
  return s;
}

void Prepare(TQvRegEx& ARegEx, const String& ASubject) {
  ARegEx.SetRegEx(u"(-)");
  ARegEx.SetReplacement(u"[$1]");
  ARegEx.SetSubject(ASubject);
}

String StepByStep(TQvRegEx& ARegEx) {
  if (ARegEx.Match()) do {
      ARegEx.Replace();
    } while (ARegEx.MatchAgain());
  return ARegEx.Subject();
}

bool Same(benchmark::State& AState, const String& ASubject) {
  TQvRegEx all, steps;
  Prepare(all, ASubject);
  Prepare(steps, ASubject);
  all.ReplaceAll();
  if (all.Subject() == StepByStep(steps) && all.Start() == steps.Start()) return true;
  AState.SkipWithError("the results differ");
  return false;
}

void BM_RegEx_ReplaceAll(benchmark::State& AState) {
  const String subject = Subject(AState);
  if (!Same(AState, subject)) return;
  TQvRegEx r;
  for (auto _ : AState) {
    Prepare(r, subject);
    r.ReplaceAll();
    benchmark::DoNotOptimize(r.Subject().data());
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}
BENCHMARK(BM_RegEx_ReplaceAll)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_RegEx_ReplaceStepByStep(benchmark::State& AState) {
  const String subject = Subject(AState);
  TQvRegEx r;
  for (auto _ : AState) {
    Prepare(r, subject);
    benchmark::DoNotOptimize(StepByStep(r).data());
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}
BENCHMARK(BM_RegEx_ReplaceStepByStep)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
