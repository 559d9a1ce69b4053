// Adding items to a sorted data collection: each item goes to its key position, so n additions
// must cost O(n log n), not the O(n^2) of moving a flat array on every insertion. The BigO fit of
// the run over 1 000 to 100 000 items shows the growth.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "business/DataCollections.h"
#include "business/DataItems.h"

namespace {

class TBenchItem : public business::TQvDataItem {
 public:
  TBenchItem(vcl::String AKey, vcl::String AID) : fKey(std::move(AKey)), fID(std::move(AID)) {}
  vcl::String GetKey() override { return fKey; }
  vcl::String GetID() override { return fID; }

 private:
  vcl::String fKey, fID;
};

std::vector<vcl::String> Keys(int64_t ACount) {
  std::vector<vcl::String> keys;
  std::mt19937 rng(11);
  for (int64_t i = 0; i < ACount; ++i) {
    const std::string s = std::to_string(rng() % 1000000000);
    keys.emplace_back(s.begin(), s.end());
  }
  return keys;
}

void BM_SortedCollection_Add(benchmark::State& state) {
  const std::vector<vcl::String> keys = Keys(state.range(0));
  for (auto _ : state) {
    auto col = vcl::New<business::TQvDataCollection>(nullptr);
    col->SetKeyDataType(business::ktInteger);
    col->SetSorted(true);
    for (size_t i = 0; i < keys.size(); ++i) col->AddItem(new TBenchItem(keys[i], keys[i]));
    benchmark::DoNotOptimize(col->GetCount());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_SortedCollection_Add)
    ->RangeMultiplier(2)
    ->Range(1000, 100000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
