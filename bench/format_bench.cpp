// Format and FloatToStr against snprintf on equivalent specifiers.
//
// Each pair formats the same values; before timing, the pair checks that both texts are equal
// (invariant settings, values without exact decimal ties, where the two roundings agree).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/Utf.h"

namespace {

using namespace vcl;

// The settings are built on the first call and kept, so the timed loops pay for a reference, not
// for constructing them.
const TFormatSettings& Inv() {
  static const TFormatSettings fs = TFormatSettings::Invariant();
  return fs;
}

// On a mismatch the benchmark is marked as failed with both texts in its message, and the caller
// has to return before its timing loop.
bool Same(benchmark::State& state, const String& ours, const char* theirs) {
  if (ours == Utf8ToString(theirs)) return true;
  state.SkipWithError(("texts differ: " + StringToUtf8(ours) + " / " + theirs).c_str());
  return false;
}

const String kName = u"amount";

void BM_Format_TextAndInteger(benchmark::State& state) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s: %d", "amount", 42);
  if (!Same(state, Format(u"%s: %d", {kName, 42}, Inv()), buf)) return;
  // The argument list is built anew in each iteration, so its cost is part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(Format(u"%s: %d", {kName, 42}, Inv()));
}
BENCHMARK(BM_Format_TextAndInteger);

void BM_Snprintf_TextAndInteger(benchmark::State& state) {
  char buf[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%s: %d", "amount", 42));
    // DoNotOptimize holds only the returned length; the clobber makes the compiler assume buf is
    // read, so the writes into it count as needed.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Snprintf_TextAndInteger);

void BM_Format_Fixed(benchmark::State& state) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", 1234.5678);
  if (!Same(state, Format(u"%.2f", {1234.5678}, Inv()), buf)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Format(u"%.2f", {1234.5678}, Inv()));
}
BENCHMARK(BM_Format_Fixed);

void BM_Snprintf_Fixed(benchmark::State& state) {
  char buf[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.2f", 1234.5678));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Snprintf_Fixed);

void BM_Format_Padded(benchmark::State& state) {
  char buf[64];
  // Both sides must give "amount    |  -3.142|   77|BEEF". Here the specifier is %X because
  // Format's %x is expected to give upper-case digits, while snprintf's %x would give "beef".
  std::snprintf(buf, sizeof buf, "%-10s|%8.3f|%5d|%X", "amount", -3.14159, 77, 48879);
  if (!Same(state, Format(u"%-10s|%8.3f|%5d|%x", {kName, -3.14159, 77, 48879}, Inv()), buf)) return;
  for (auto _ : state)
    benchmark::DoNotOptimize(Format(u"%-10s|%8.3f|%5d|%x", {kName, -3.14159, 77, 48879}, Inv()));
}
BENCHMARK(BM_Format_Padded);

void BM_Snprintf_Padded(benchmark::State& state) {
  char buf[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%-10s|%8.3f|%5d|%X", "amount", -3.14159, 77, 48879));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Snprintf_Padded);

// With %.15g these all print without an exponent, e.g. 0.333333333333333 and 98765432.1. The loops
// below index with a literal 5, which must change along with the number of values.
const double kValues[] = {1.0 / 3, 1234.5678, 0.1, 98765.4321e3, -2.0 / 7};

void BM_FloatToStr(benchmark::State& state) {
  char buf[64];
  // Every value is checked before timing, since the loop then cycles through all of them.
  for (double v : kValues) {
    std::snprintf(buf, sizeof buf, "%.15g", v);
    if (!Same(state, FloatToStr(v, Inv()), buf)) return;
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FloatToStr(kValues[i++ % 5], Inv()));
}
BENCHMARK(BM_FloatToStr);

void BM_Snprintf_g15(benchmark::State& state) {
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    // Takes the values in the same order as BM_FloatToStr, so both average over the same mix.
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.15g", kValues[i++ % 5]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Snprintf_g15);

}  // namespace

BENCHMARK_MAIN();
