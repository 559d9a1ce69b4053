// Key indexes against std::sort plus binary search on the same keys: building an index of
// 1 000 000 keys in one build and then seeking every key, with the same key order on both sides
// (ASCII text ignoring case, and integers written as text, each parsed once). Target: the index
// within 2x of the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/SysUtils.h"
#include "business/KeyIndexes.h"

namespace {

constexpr int kKeys = 1000000;

std::vector<vcl::String> MakeKeys(business::TQvKeyDataType AType) {
  std::vector<vcl::String> keys;
  keys.reserve(kKeys);
  std::mt19937 rng(7);
  for (int i = 0; i < kKeys; ++i) {
    const std::string s = AType == business::ktInteger ? std::to_string(rng() % 100000000)
                                                        : "Customer-" + std::to_string(rng() % 100000000);
    keys.emplace_back(s.begin(), s.end());
  }
  return keys;
}

const std::vector<vcl::String>& Keys(business::TQvKeyDataType AType) {
  static const std::vector<vcl::String> text = MakeKeys(business::ktASCIIString);
  static const std::vector<vcl::String> numbers = MakeKeys(business::ktInteger);
  return AType == business::ktInteger ? numbers : text;
}

vcl::Integer IntKey(vcl::StringView S) {
  vcl::Integer v;
  return !S.empty() && vcl::TryStrToInt(S, v) ? v : INT_MAX;
}

void BM_Index_BuildAndSeek(benchmark::State& state) {
  const auto type = static_cast<business::TQvKeyDataType>(state.range(0));
  const std::vector<vcl::String>& keys = Keys(type);
  for (auto _ : state) {
    business::TQvIndex index(false);
    index.SetKeyDataType(type);
    index.SetCapacity(kKeys);
    index.BeginBuild();
    for (int i = 0; i < kKeys; ++i) index.AddKey(keys[static_cast<size_t>(i)], i);
    index.EndBuild();
    int64_t ref = 0, sum = 0;
    for (const vcl::String& k : keys) {
      index.SeekKey(k, ref);
      sum += ref;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

/// The baseline keeps what the index keeps (key text, data reference) plus the key's value for
/// integer keys, parsed once per entry and once per search, as a tuned sorted array would.
struct TBaselineEntry {
  vcl::String Key;
  int64_t Ref;
  vcl::Integer Value;
};

void BM_SortAndBinarySearch_BuildAndSeek(benchmark::State& state) {
  const auto type = static_cast<business::TQvKeyDataType>(state.range(0));
  const bool numeric = type == business::ktInteger;
  const std::vector<vcl::String>& keys = Keys(type);
  // Integer keys compare by their values; text keys by the index's text comparison.
  const auto compare = [numeric](const TBaselineEntry& E, vcl::StringView K, vcl::Integer V) -> vcl::Integer {
    if (numeric) return E.Value < V ? -1 : (E.Value > V ? 1 : 0);
    return vcl::CompareText(E.Key, K);
  };
  for (auto _ : state) {
    std::vector<TBaselineEntry> entries;
    entries.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      const vcl::String& k = keys[static_cast<size_t>(i)];
      entries.push_back({k, i, numeric ? IntKey(k) : 0});
    }
    std::sort(entries.begin(), entries.end(), [&compare](const TBaselineEntry& L, const TBaselineEntry& R) {
      const vcl::Integer c = compare(L, R.Key, R.Value);
      return c != 0 ? c < 0 : L.Ref < R.Ref;
    });
    int64_t sum = 0;
    for (const vcl::String& k : keys) {
      const vcl::Integer v = numeric ? IntKey(k) : 0;
      const auto it = std::lower_bound(entries.begin(), entries.end(), k,
                                       [&compare, v](const TBaselineEntry& E, const vcl::String& K) {
                                         return compare(E, K, v) < 0;
                                       });
      if (it != entries.end() && compare(*it, k, v) == 0) sum += it->Ref;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

BENCHMARK(BM_Index_BuildAndSeek)->Arg(business::ktASCIIString)->Arg(business::ktInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortAndBinarySearch_BuildAndSeek)
    ->Arg(business::ktASCIIString)
    ->Arg(business::ktInteger)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
