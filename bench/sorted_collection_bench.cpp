// Adding items to a sorted data collection: each item goes to its key position, so n additions
// must cost O(n log n), not the O(n^2) of moving a flat array on every insertion. The BigO fit of
// run over 1 000 to 1 048 576 items (100 000 among them) shows the growth; past the processor's
// caches every probe of a binary search costs a memory access, so the small sizes alone would mix
// cache effects into the fit; the counter key_reads_per_item (keys read
// by the binary searches, per added item) shows the logarithmic work per item independently of
// cache effects. The baseline keeps the same items in one flat array (std::vector, insertion at the
// binary-search position with the same key comparison), whose moves make it quadratic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "business/DataCollections.h"
#include "business/DataItems.h"

namespace {

int64_t gKeyReads = 0;

class TBenchItem : public business::TQvDataItem {
 public:
  TBenchItem(vcl::String AKey, vcl::String AID) : fKey(std::move(AKey)), fID(std::move(AID)) {}
  vcl::String GetKey() override {
    ++gKeyReads;
    return fKey;
  }
  vcl::String GetID() override { return fID; }

 private:
  vcl::String fKey, fID;
};

std::vector<vcl::String> Keys(int64_t ACount) {
  std::vector<vcl::String> keys;
  std::mt19937 rng(11);
  for (int64_t i = 0; i < ACount; ++i) {
    const std::string s = std::to_string(rng() % 10000000);
    keys.emplace_back(s.begin(), s.end());
  }
  return keys;
}

void BM_SortedCollection_Add(benchmark::State& state) {
  std::vector<vcl::String> keys = Keys(state.range(0));
  if (state.range(1) != 0)
    std::sort(keys.begin(), keys.end(), [](const vcl::String& A, const vcl::String& B) {
      return business::CfxBusinessKey::Compare(business::ktInteger, A, B) < 0;
    });
  gKeyReads = 0;
  for (auto _ : state) {
    auto col = vcl::New<business::TQvDataCollection>(nullptr);
    col->SetKeyDataType(business::ktInteger);
    col->SetSorted(true);
    for (size_t i = 0; i < keys.size(); ++i) col->AddItem(new TBenchItem(keys[i], keys[i]));
    benchmark::DoNotOptimize(col->GetCount());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["key_reads_per_item"] =
      static_cast<double>(gKeyReads) / static_cast<double>(state.iterations() * state.range(0));
}

void BM_FlatArray_Add(benchmark::State& state) {
  const std::vector<vcl::String> keys = Keys(state.range(0));
  for (auto _ : state) {
    std::vector<business::TQvDataItem*> items;
    for (size_t i = 0; i < keys.size(); ++i) {
      auto* item = new TBenchItem(keys[i], keys[i]);
      const vcl::String key = item->GetKey();
      const auto at = std::lower_bound(items.begin(), items.end(), key, [](business::TQvDataItem* E, const vcl::String& K) {
        return business::CfxBusinessKey::Compare(business::ktInteger, E->GetKey(), K) < 0;
      });
      items.insert(at, item);
    }
    benchmark::DoNotOptimize(items.data());
    for (business::TQvDataItem* item : items) delete item;
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Second argument: 0 random keys, 1 keys in ascending order (each item lands at the end, so the
// searches touch recently added items only).
BENCHMARK(BM_SortedCollection_Add)
    ->ArgsProduct({benchmark::CreateRange(1000, 1 << 20, 4), {0}})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SortedCollection_Add)
    ->Name("BM_SortedCollection_AddAscending")
    ->ArgsProduct({benchmark::CreateRange(1000, 100000, 2), {1}})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_FlatArray_Add)->RangeMultiplier(2)->Range(1000, 100000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
