// Adding items to a sorted data collection: each item goes to its key position, so n additions
// must cost O(n log n), not the O(n^2) of moving a flat array on every insertion. The BigO fit of
// runs over 1 000 to 1 048 576 items (100 000 among them) shows the growth. The counter
// key_reads_per_item counts the items' GetKey calls per added item: the collection reads each new
// item's key once and searches the keys it holds beside the positions.
// Baselines in the same run, with the same key comparison:
// - BM_Multiset_Add: std::multiset of (key, item), the standard balanced tree (O(n log n));
// - BM_FlatArray_Add: one std::vector of items, inserting at the binary-search position and reading
//   the keys through the items, whose moves make it quadratic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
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

void BM_Multiset_Add(benchmark::State& state) {
  const std::vector<vcl::String> keys = Keys(state.range(0));
  struct TLess {
    bool operator()(const std::pair<vcl::String, business::TQvDataItem*>& A,
                    const std::pair<vcl::String, business::TQvDataItem*>& B) const {
      return business::CfxBusinessKey::Compare(business::ktInteger, A.first, B.first) < 0;
    }
  };
  for (auto _ : state) {
    std::multiset<std::pair<vcl::String, business::TQvDataItem*>, TLess> items;
    for (size_t i = 0; i < keys.size(); ++i) {
      auto* item = new TBenchItem(keys[i], keys[i]);
      items.emplace(item->GetKey(), item);
    }
    benchmark::DoNotOptimize(items.size());
    for (const auto& entry : items) delete entry.second;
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
    ->ArgsProduct({benchmark::CreateRange(1000, 1 << 20, 4), {1}})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_Multiset_Add)->RangeMultiplier(4)->Range(1000, 1 << 20)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FlatArray_Add)->RangeMultiplier(2)->Range(1000, 100000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
