// Key indexes against std::sort plus binary search on the same keys: building an index of
// 1 000 000 keys in one build and then seeking every key, with the same key comparison on both
// sides (ASCII text ignoring case, and integers written as text). Target: the index within 2x of
// the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "business/KeyIndexes.h"
#include "vcl/SysUtils.h"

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

/// The comparison the index uses for the type, written out for the baseline.
vcl::Integer Compare(business::TQvKeyDataType AType, vcl::StringView A, vcl::StringView B) {
  if (AType == business::ktInteger) {
    const vcl::Integer a = IntKey(A), b = IntKey(B);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  return vcl::CompareText(A, B);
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

void BM_SortAndBinarySearch_BuildAndSeek(benchmark::State& state) {
  const auto type = static_cast<business::TQvKeyDataType>(state.range(0));
  const std::vector<vcl::String>& keys = Keys(type);
  for (auto _ : state) {
    std::vector<std::pair<vcl::String, int64_t>> entries;
    entries.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) entries.emplace_back(keys[static_cast<size_t>(i)], i);
    std::sort(entries.begin(), entries.end(), [type](const auto& L, const auto& R) {
      const vcl::Integer c = Compare(type, L.first, R.first);
      return c != 0 ? c < 0 : L.second < R.second;
    });
    int64_t sum = 0;
    for (const vcl::String& k : keys) {
      const auto it = std::lower_bound(entries.begin(), entries.end(), k, [type](const auto& E, const vcl::String& K) {
        return Compare(type, E.first, K) < 0;
      });
      if (it != entries.end() && Compare(type, it->first, k) == 0) sum += it->second;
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
