// The platform's list and dictionary against std::vector and std::unordered_map on the same
// workloads: add, look-up, delete and iterate. Each pair of benchmarks differs only in the
// container; the target is at most 1.5 times the baseline's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/GenericsCollectionsFactory.h"

using qrl::CFxCollectionsFactory;
using qrl::CFxDictionaryFactory;
using vcl::String;

namespace {

// Each benchmark takes its size n from the registrations at the end, and the two sides of a pair
// get the same sizes. Look-up and iteration fill their container once before the timed loop,
// adding starts from an empty one in every iteration, and deleting refills it while the timer is
// paused. Random orders come from generators with fixed seeds, so both sides of a pair visit
// positions or keys in the same order. Sums and containers are handed to DoNotOptimize, without
// which the compiler could drop work whose result is not used.
std::vector<int> ShuffledIndexes(int n) {
  std::vector<int> idx(static_cast<size_t>(n));
  std::iota(idx.begin(), idx.end(), 0);
  std::shuffle(idx.begin(), idx.end(), std::mt19937(42));
  return idx;
}

// Makes n different keys in a scattered numeric order: i = 1 gives "customer-7919", and i = 127
// gives 1005713 % 1000003, so "customer-5710". The factor and the modulus have no common divisor,
// so no key repeats before i reaches 1000003. The product is an int, which holds it up to i =
// 271181; larger counts need a wider type.
std::vector<String> Keys(int n) {
  std::vector<String> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string s = "customer-" + std::to_string(i * 7919 % 1000003);
    // Widens the text char by char to the string's own character type, which is enough because the
    // keys are plain ASCII.
    keys.emplace_back(s.begin(), s.end());
  }
  return keys;
}

// ---- list of Integer / std::vector<int>

void BM_List_Add(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // A new list in every iteration, so growing from empty is part of the measured time, and so is
    // letting the list go at the end of the body.
    auto list = CFxCollectionsFactory<int>::NewList();
    for (int i = 0; i < n; ++i) list->Add(i);
    benchmark::DoNotOptimize(list.get());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_Vector_Add(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // No reserve here: the vector pays for its reallocations just as the list pays for its own
    // growth.
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_List_LookUp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto list = CFxCollectionsFactory<int>::NewList();
  for (int i = 0; i < n; ++i) list->Add(i);
  // A shuffled order keeps the reads from running straight through memory, which is what the
  // iteration benchmarks measure.
  const auto idx = ShuffledIndexes(n);
  for (auto _ : state) {
    // Not an int: for n = 100000 the values add up to 4,999,950,000.
    long sum = 0;
    for (int i : idx) sum += list->GetItem(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_Vector_LookUp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  const auto idx = ShuffledIndexes(n);
  for (auto _ : state) {
    long sum = 0;
    for (int i : idx) sum += v[static_cast<size_t>(i)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Look-up by value: 64 searches for values spread over the list.
void BM_List_IndexOf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto list = CFxCollectionsFactory<int>::NewList();
  for (int i = 0; i < n; ++i) list->Add(i);
  for (auto _ : state) {
    long sum = 0;
    // Each value equals its index, so every search succeeds, and the searched values are spread
    // evenly: for n = 1000 they are 0, 15, 31 and so on up to 984. A linear search therefore
    // passes about half the list on average.
    for (int k = 0; k < 64; ++k) sum += list->IndexOf(k * n / 64);
    benchmark::DoNotOptimize(sum);
  }
  // Counts searches, not items, so the rate is per IndexOf call, and its cost grows with n.
  state.SetItemsProcessed(state.iterations() * 64);
}
void BM_Vector_IndexOf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  for (auto _ : state) {
    long sum = 0;
    // Subtracting begin() turns the iterator into the index that IndexOf returns.
    for (int k = 0; k < 64; ++k) sum += std::find(v.begin(), v.end(), k * n / 64) - v.begin();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}

// Deletes every item of the container AFill makes (not timed), from the last to the first, by ADelete.
template <class TFill, class TDelete>
void DeleteFromTheEnd(benchmark::State& state, TFill&& AFill, TDelete&& ADelete) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Built anew in every iteration because the loop below empties it. It is declared inside the
    // body, so the emptied container is destroyed with the timer running.
    auto container = AFill(n);
    state.ResumeTiming();
    // Going down from n - 1, index i is the last item at each step, so nothing behind it has to
    // move; the cost is that of the delete call itself.
    for (int i = n - 1; i >= 0; --i) ADelete(container, i);
    benchmark::DoNotOptimize(&container);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Delete every item, from the last to the first.
void BM_List_Delete(benchmark::State& state) {
  DeleteFromTheEnd(
      state,
      [](int AN) {
        auto list = CFxCollectionsFactory<int>::NewList();
        for (int i = 0; i < AN; ++i) list->Add(i);
        return list;
      },
      [](auto& AList, int AI) { AList->Delete(AI); });
}
void BM_Vector_Delete(benchmark::State& state) {
  DeleteFromTheEnd(
      state,
      [](int AN) {
        std::vector<int> v;
        for (int i = 0; i < AN; ++i) v.push_back(i);
        return v;
      },
      [](std::vector<int>& AV, int AI) { AV.erase(AV.begin() + AI); });
}

// The same with the vector held in a heap object, as the list's storage is: the local vector's
// end pointer can stay in a register between deletes, a member's is stored and read back each time.
void BM_VectorInObject_Delete(benchmark::State& state) {
  struct THolder {
    std::vector<int> v;
  };
  DeleteFromTheEnd(
      state,
      [](int AN) {
        auto holder = std::make_unique<THolder>();
        // Lets the holder's address escape, so the compiler has to treat the vector's members as
        // memory that others may see and cannot keep them in registers.
        benchmark::DoNotOptimize(holder.get());
        for (int i = 0; i < AN; ++i) holder->v.push_back(i);
        return holder;
      },
      [](std::unique_ptr<THolder>& AHolder, int AI) { AHolder->v.erase(AHolder->v.begin() + AI); });
}

// An owning object list deleting (and so freeing) its instances one by one, from the last to the
// first, against a generic list of the same pointers whose instances are freed by hand.
struct TBenchItem {
  // Set through TBenchItem{i}; no benchmark reads it back.
  int Value = 0;
};
void BM_ObjectList_Delete(benchmark::State& state) {
  DeleteFromTheEnd(
      state,
      [](int AN) {
        // With true the list owns its instances, so Delete frees each one, matching the explicit
        // delete in BM_PointerList_Delete.
        auto list = qrl::CFxObjectCollectionsFactory<TBenchItem>::NewObjectList(true);
        for (int i = 0; i < AN; ++i) list->Add(new TBenchItem{i});
        return list;
      },
      [](auto& AList, int AI) { AList->Delete(AI); });
}
void BM_PointerList_Delete(benchmark::State& state) {
  DeleteFromTheEnd(
      state,
      [](int AN) {
        auto list = CFxCollectionsFactory<TBenchItem*>::NewList();
        for (int i = 0; i < AN; ++i) list->Add(new TBenchItem{i});
        return list;
      },
      [](auto& AList, int AI) {
        // Fetched before the Delete: afterwards the index no longer leads to this item, and the
        // instance could not be freed.
        TBenchItem* item = AList->GetItem(AI);
        AList->Delete(AI);
        delete item;
      });
}
// Adding instances to an owning object list against adding them to a generic list of pointers.
void BM_ObjectList_Add(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TBenchItem> items(static_cast<size_t>(n));
  for (auto _ : state) {
    // Passes false, unlike BM_ObjectList_Delete: the instances are elements of the items vector,
    // so the list must not free them. It also keeps allocation out of the measurement.
    auto list = qrl::CFxObjectCollectionsFactory<TBenchItem>::NewObjectList(false);
    for (TBenchItem& item : items) list->Add(&item);
    benchmark::DoNotOptimize(list.get());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_PointerList_Add(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TBenchItem> items(static_cast<size_t>(n));
  for (auto _ : state) {
    auto list = CFxCollectionsFactory<TBenchItem*>::NewList();
    for (TBenchItem& item : items) list->Add(&item);
    benchmark::DoNotOptimize(list.get());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Delete items at pseudo-random positions until half are gone.
void BM_List_DeleteAt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto idx = ShuffledIndexes(n);
  for (auto _ : state) {
    state.PauseTiming();
    auto list = CFxCollectionsFactory<int>::NewList();
    for (int i = 0; i < n; ++i) list->Add(i);
    state.ResumeTiming();
    // The remainder keeps the position inside the shrinking list. With n = 10000 and k = 4999
    // there are 5001 items left, so the index 7000 becomes 1999.
    for (int k = 0; k < n / 2; ++k) list->Delete(idx[static_cast<size_t>(k)] % (n - k));
    benchmark::DoNotOptimize(list.get());
  }
  // Only n / 2 items are deleted in an iteration, so that is the count reported.
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
void BM_Vector_DeleteAt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto idx = ShuffledIndexes(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    state.ResumeTiming();
    // Same seed and same formula as for the list, so the same positions are erased. Each erase
    // moves the items behind it.
    for (int k = 0; k < n / 2; ++k) v.erase(v.begin() + idx[static_cast<size_t>(k)] % (n - k));
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * (n / 2));
}

void BM_List_Iterate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto list = CFxCollectionsFactory<int>::NewList();
  for (int i = 0; i < n; ++i) list->Add(i);
  for (auto _ : state) {
    long sum = 0;
    // Goes through the list's own iterators rather than GetItem, so this measures the range-for
    // path.
    for (int v : *list) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_Vector_Iterate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  for (auto _ : state) {
    long sum = 0;
    for (int x : v) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// ---- dictionary String -> Integer / std::unordered_map<std::u16string, int>

void BM_Dictionary_Add(benchmark::State& state) {
  const auto keys = Keys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto dict = CFxDictionaryFactory<String, int>::New();
    int i = 0;
    // The value is the key's position in keys. The keys are all different, so Add meets no
    // duplicate.
    for (const String& k : keys) dict->Add(k, i++);
    benchmark::DoNotOptimize(dict.get());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
void BM_UnorderedMap_Add(benchmark::State& state) {
  const auto keys = Keys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Not reserved, so rehashing while the map grows is included in the time.
    std::unordered_map<String, int> map;
    int i = 0;
    for (const String& k : keys) map.emplace(k, i++);
    benchmark::DoNotOptimize(&map);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_Dictionary_LookUp(benchmark::State& state) {
  auto keys = Keys(static_cast<int>(state.range(0)));
  auto dict = CFxDictionaryFactory<String, int>::New();
  int i = 0;
  for (const String& k : keys) dict->Add(k, i++);
  // Shuffled after filling, so the look-ups do not follow the order of insertion. Every key is
  // present, so only successful look-ups are measured.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  for (auto _ : state) {
    long sum = 0;
    // Left without a value because it is read only after TryGetValue has returned true.
    int v;
    for (const String& k : keys)
      if (dict->TryGetValue(k, v)) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
void BM_UnorderedMap_LookUp(benchmark::State& state) {
  auto keys = Keys(static_cast<int>(state.range(0)));
  std::unordered_map<String, int> map;
  int i = 0;
  for (const String& k : keys) map.emplace(k, i++);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  for (auto _ : state) {
    long sum = 0;
    for (const String& k : keys) {
      // A single find answers both whether the key is there and what its value is, as TryGetValue
      // does; count followed by operator[] would search twice.
      auto it = map.find(k);
      if (it != map.end()) sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_Dictionary_Delete(benchmark::State& state) {
  auto keys = Keys(static_cast<int>(state.range(0)));
  // A separate copy is shuffled, so keys keeps its order and the dictionary is filled the same way
  // in each iteration.
  auto order = keys;
  std::shuffle(order.begin(), order.end(), std::mt19937(9));
  for (auto _ : state) {
    state.PauseTiming();
    auto dict = CFxDictionaryFactory<String, int>::New();
    int i = 0;
    for (const String& k : keys) dict->Add(k, i++);
    state.ResumeTiming();
    for (const String& k : order) dict->Remove(k);
    benchmark::DoNotOptimize(dict.get());
    state.PauseTiming();
    // Releases the emptied dictionary while the timer is paused, so the time covers the Remove
    // calls alone. Left to the end of the body, the release would be timed.
    dict = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
void BM_UnorderedMap_Delete(benchmark::State& state) {
  auto keys = Keys(static_cast<int>(state.range(0)));
  auto order = keys;
  std::shuffle(order.begin(), order.end(), std::mt19937(9));
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that reset() below can destroy the map while the timer is paused, as is
    // done with the dictionary.
    auto map = std::make_unique<std::unordered_map<String, int>>();
    int i = 0;
    for (const String& k : keys) map->emplace(k, i++);
    state.ResumeTiming();
    for (const String& k : order) map->erase(k);
    benchmark::DoNotOptimize(map.get());
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_Dictionary_Iterate(benchmark::State& state) {
  const auto keys = Keys(static_cast<int>(state.range(0)));
  auto dict = CFxDictionaryFactory<String, int>::New();
  int i = 0;
  for (const String& k : keys) dict->Add(k, i++);
  for (auto _ : state) {
    long sum = 0;
    // Uses both the value and the key's length, so that neither half of the pair goes unread.
    for (const auto& pair : *dict) sum += pair.Value + static_cast<long>(pair.Key.size());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
void BM_UnorderedMap_Iterate(benchmark::State& state) {
  const auto keys = Keys(static_cast<int>(state.range(0)));
  std::unordered_map<String, int> map;
  int i = 0;
  for (const String& k : keys) map.emplace(k, i++);
  for (auto _ : state) {
    long sum = 0;
    for (const auto& [key, value] : map) sum += value + static_cast<long>(key.size());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

}  // namespace

// A pair is comparable only while both of its lines name the same sizes, so change them together.
BENCHMARK(BM_List_Add)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Vector_Add)->Arg(1000)->Arg(100000);
BENCHMARK(BM_List_LookUp)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Vector_LookUp)->Arg(1000)->Arg(100000);
BENCHMARK(BM_List_IndexOf)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Vector_IndexOf)->Arg(1000)->Arg(100000);
BENCHMARK(BM_List_Delete)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Vector_Delete)->Arg(10000)->Arg(100000);
BENCHMARK(BM_VectorInObject_Delete)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ObjectList_Delete)->Arg(10000)->Arg(100000);
BENCHMARK(BM_PointerList_Delete)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ObjectList_Add)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PointerList_Add)->Arg(1000)->Arg(100000);
// One size only: n / 2 erases that each move up to n items make the vector's time grow with the
// square of n.
BENCHMARK(BM_List_DeleteAt)->Arg(10000);
BENCHMARK(BM_Vector_DeleteAt)->Arg(10000);
BENCHMARK(BM_List_Iterate)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Vector_Iterate)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Dictionary_Add)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMap_Add)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Dictionary_LookUp)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMap_LookUp)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Dictionary_Delete)->Arg(10000)->Arg(100000);
BENCHMARK(BM_UnorderedMap_Delete)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Dictionary_Iterate)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMap_Iterate)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
