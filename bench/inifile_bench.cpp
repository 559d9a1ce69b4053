// Reading a configuration file into memory (TMemIniFile) at two sizes, 2 000 and 20 000 keys in one
// section and as many one-key sections: the time per key stays the same at ten times the keys, as it
// does not when each key or section is compared with all those read before it (the larger file took
// some forty seconds in the checked build so). The baseline of the same run splits the same file
// into its lines, which any reader must do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/IniFiles.h"
#include "base/Utf.h"

namespace {

enum TShape { shKeys, shSections };

std::string FileOf(TShape AShape, int ACount) {
  const std::string path = "/tmp/mirvane_inifile_bench_" + std::to_string(AShape) + "_" + std::to_string(ACount) + ".ini";
  std::string text = "[S]\n";
  for (int i = 0; i < ACount; ++i)
    text += AShape == shKeys ? "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n"
                             : "[Sec" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void Report(benchmark::State& AState) {
  AState.counters["keys"] = static_cast<double>(AState.range(1));
  AState.counters["per key"] = benchmark::Counter(static_cast<double>(AState.range(1)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_MemIniFileRead(benchmark::State& AState) {
  const std::string path = FileOf(static_cast<TShape>(AState.range(0)), static_cast<int>(AState.range(1)));
  for (auto _ : AState) {
    vcl::TMemIniFile ini(vcl::Utf8ToString(path));
    benchmark::DoNotOptimize(&ini);
  }
  Report(AState);
  std::remove(path.c_str());
}
BENCHMARK(BM_MemIniFileRead)->ArgsProduct({{shKeys, shSections}, {2000, 20000}})->Unit(benchmark::kMillisecond);

void BM_BaselineSplitLines(benchmark::State& AState) {
  const std::string path = FileOf(static_cast<TShape>(AState.range(0)), static_cast<int>(AState.range(1)));
  for (auto _ : AState) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    benchmark::DoNotOptimize(lines.data());
  }
  Report(AState);
  std::remove(path.c_str());
}
BENCHMARK(BM_BaselineSplitLines)->ArgsProduct({{shKeys, shSections}, {2000, 20000}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
