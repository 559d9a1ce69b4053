// The in-memory table against a std::vector of structs doing the same work on 1 000 000 records of
// an integer "Id" and a 20-character text "Name": appending them, sorting them by the text (both by
// the Czech string sort, ties by insertion order), and locating a record by the sorted field. The
// bytes the table allocates per record are reported beside its record size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/SysUtils.h"
#include "memdata/RxMemDS.h"
#include "runtime/QRLString.h"

// The replaced operators below pair malloc with free themselves; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts the bytes held through operator new (asked, not what the allocator rounds them to), for
// the memory per record. Each block keeps its size in a header before it.
namespace {
std::atomic<long long> gAllocated{0};
constexpr std::size_t kHeader = 16;
}  // namespace

void* operator new(std::size_t ASize) {
  auto* p = static_cast<char*>(std::malloc(ASize + kHeader));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, &ASize, sizeof ASize);
  gAllocated += static_cast<long long>(ASize);
  return p + kHeader;
}
void* operator new[](std::size_t ASize) { return operator new(ASize); }
void operator delete(void* APtr) noexcept {
  if (!APtr) return;
  char* p = static_cast<char*>(APtr) - kHeader;
  std::size_t size;
  std::memcpy(&size, p, sizeof size);
  gAllocated -= static_cast<long long>(size);
  std::free(p);
}
void operator delete[](void* APtr) noexcept { operator delete(APtr); }
void operator delete(void* APtr, std::size_t) noexcept { operator delete(APtr); }
void operator delete[](void* APtr, std::size_t) noexcept { operator delete(APtr); }

namespace {

constexpr int kRecords = 1000000;

struct TRecord {
  int Id;
  vcl::String Name;
};

/// Names of 8 to 20 characters over a Czech alphabet, from a fixed sequence.
vcl::String NameOf(int AIndex) {
  static const vcl::String letters = u"aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž ";
  unsigned x = static_cast<unsigned>(AIndex) * 2654435761u + 12345u;
  vcl::String s;
  const int length = 8 + static_cast<int>(x % 13);
  for (int i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    s += letters[(x >> 16) % letters.size()];
  }
  return s;
}

const std::vector<TRecord>& Source() {
  static const std::vector<TRecord> records = [] {
    std::vector<TRecord> r;
    r.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) r.push_back({i, NameOf(i)});
    return r;
  }();
  return records;
}

std::unique_ptr<cmpl::TRxMemoryData> NewTable() {
  auto md = std::make_unique<cmpl::TRxMemoryData>();
  md->FieldDefs().Add(u"Id", vcl::ftInteger);
  md->FieldDefs().Add(u"Name", vcl::ftWideString, 20);
  md->Open();
  return md;
}

void Fill(cmpl::TRxMemoryData& AMd) {
  vcl::TField& id = AMd.Fields(0);
  vcl::TField& name = AMd.Fields(1);
  for (const TRecord& r : Source()) {
    AMd.Append();
    id.SetAsInteger(r.Id);
    name.SetAsString(r.Name);
    AMd.Post();
  }
}

void BM_MemoryData_Append(benchmark::State& state) {
  Source();
  for (auto _ : state) {
    auto md = NewTable();
    const long long before = gAllocated;
    Fill(*md);
    state.counters["bytes_per_record"] = static_cast<double>(gAllocated - before) / kRecords;  // held, net
    state.counters["record_size"] = md->RecordSize();
    state.PauseTiming();
    md.reset();
    state.ResumeTiming();
  }
}

void BM_Vector_Append(benchmark::State& state) {
  Source();
  for (auto _ : state) {
    std::vector<TRecord> v;
    for (const TRecord& r : Source()) v.push_back({r.Id, r.Name});
    benchmark::DoNotOptimize(v.data());
  }
}

void BM_MemoryData_SortByText(benchmark::State& state) {
  auto md = NewTable();
  Fill(*md);
  for (auto _ : state) {
    md->SortOnFields(u"Name", false, false);
    state.PauseTiming();
    md->SortOnFields(u"", false, false);  // back to the order of the ids
    state.ResumeTiming();
  }
}

void BM_Vector_SortByText(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TRecord> v = Source();
    state.ResumeTiming();
    std::stable_sort(v.begin(), v.end(), [](const TRecord& a, const TRecord& b) {
      return qrl::QRLString::CompareStrWithStringSort(a.Name, b.Name, true) < 0;
    });
    benchmark::DoNotOptimize(v.data());
  }
}

void BM_MemoryData_LocateSortedField(benchmark::State& state) {
  auto md = NewTable();
  Fill(*md);
  md->SortOnFields(u"Id", false, false);
  md->First();
  int key = kRecords - 1;
  for (auto _ : state) {
    md->First();
    benchmark::DoNotOptimize(md->Locate(u"Id", vcl::Variant(key), 0));
    key = key == kRecords - 1 ? kRecords / 2 : kRecords - 1;
  }
}

void BM_Vector_LocateSortedField(benchmark::State& state) {
  const std::vector<TRecord>& v = Source();
  int key = kRecords - 1;
  for (auto _ : state) {
    auto it = std::find_if(v.begin(), v.end(), [key](const TRecord& r) { return r.Id == key; });
    benchmark::DoNotOptimize(it);
    key = key == kRecords - 1 ? kRecords / 2 : kRecords - 1;
  }
}

}  // namespace

BENCHMARK(BM_MemoryData_Append)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Vector_Append)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoryData_SortByText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Vector_SortByText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryData_LocateSortedField)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Vector_LocateSortedField)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
