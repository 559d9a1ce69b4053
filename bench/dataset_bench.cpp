// Scrolling a dataset through a data link against a plain loop over the same values: 1 000 000
// records of an in-memory dataset read field by field while a link of 1 or 20 records follows
// every move, and the same sum over a std::vector of structs.
#include <benchmark/benchmark.h>

#include <vector>

#include "datasets/DB.h"
#include "datasets/DBLinks.h"

namespace {

constexpr int kRecords = 1000000;

struct TRecord {
  int Id;
  double Amount;
};

const std::vector<TRecord>& Records() {
  static const std::vector<TRecord> records = [] {
    std::vector<TRecord> r;
    r.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) r.push_back({i, (i % 1000) * 0.25});
    return r;
  }();
  return records;
}

/// The records in an open in-memory dataset (built once).
vcl::TDataSet& DataSet() {
  static vcl::TDataSet* ds = [] {
    auto* d = new vcl::TDataSet();
    d->FieldDefs().Add(u"Id", vcl::ftInteger);
    d->FieldDefs().Add(u"Amount", vcl::ftFloat);
    d->Open();
    vcl::TField& id = d->Fields(0);
    vcl::TField& amount = d->Fields(1);
    for (const TRecord& r : Records()) {
      d->Append();
      id.SetAsInteger(r.Id);
      amount.SetAsFloat(r.Amount);
      d->Post();
    }
    return d;
  }();
  return *ds;
}

/// A link that adds up how far its window scrolled, as a grid would to repaint.
class TCountingLink : public vcl::TDataLink {
 public:
  long Scrolled = 0;
  long Changed = 0;

 protected:
  void DataSetScrolled(int ADistance) override { Scrolled += ADistance; }
  void DataSetChanged() override { ++Changed; }
};

void ScrollThroughLink(benchmark::State& state, int ABufferCount) {
  vcl::TDataSet& ds = DataSet();
  vcl::TDataSource src;
  TCountingLink link;
  link.SetBufferCount(ABufferCount);
  link.SetDataSource(&src);
  src.SetDataSet(&ds);
  vcl::TField& amount = ds.FieldByName(u"Amount");
  for (auto _ : state) {
    double sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) sum += amount.AsFloat();
    benchmark::DoNotOptimize(sum);
  }
  benchmark::DoNotOptimize(link.Scrolled);
  state.SetItemsProcessed(state.iterations() * kRecords);
  src.SetDataSet(nullptr);
}

void BM_DataLink_Scroll_Buffer1(benchmark::State& state) { ScrollThroughLink(state, 1); }
void BM_DataLink_Scroll_Buffer20(benchmark::State& state) { ScrollThroughLink(state, 20); }

void BM_PlainLoop(benchmark::State& state) {
  const std::vector<TRecord>& records = Records();
  for (auto _ : state) {
    double sum = 0;
    for (const TRecord& r : records) {
      benchmark::DoNotOptimize(&r);
      sum += r.Amount;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BM_DataLink_Scroll_Buffer1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataLink_Scroll_Buffer20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
