// Scrolling a dataset through a data link against a plain loop over the same values: 1 000 000
// records of an in-memory dataset read field by field while a link of 1 or 20 records follows
// every move, and the same sum over a std::vector of structs. A filtered walk with a calculated
// field measures what the dataset pays per record to run its handlers safely (they may free it),
// against the price of the watch that makes it safe, taken alone, and of the free-notification link
// a watch used to be.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/ComponentWatch.h"
#include "datasets/DB.h"
#include "datasets/DBFields.h"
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

/// Every other record through OnFilterRecord, and "Double" computed by OnCalcFields.
struct THandlers {
  void Filter(vcl::TDataSet* ADataSet, bool& AAccept) { AAccept = (ADataSet->Fields(0).AsInteger() & 1) == 0; }
  void Calc(vcl::TDataSet* ADataSet) { ADataSet->Fields(2).SetAsFloat(ADataSet->Fields(1).AsFloat() * 2); }
};

/// The records in an open dataset with persistent fields Id, Amount and the calculated Double.
vcl::TDataSet& CalculatedDataSet() {
  static vcl::TDataSet* ds = [] {
    auto* d = new vcl::TDataSet();
    d->FieldDefs().Add(u"Id", vcl::ftInteger);
    d->FieldDefs().Add(u"Amount", vcl::ftFloat);
    for (auto [name, type] : {std::pair{u"Id", vcl::ftInteger}, {u"Amount", vcl::ftFloat}, {u"Double", vcl::ftFloat}}) {
      vcl::TField* f = vcl::CreateFieldOfType(type, d);
      f->SetFieldName(name);
      if (f->FieldName() == u"Double") f->SetFieldKind(vcl::fkCalculated);
      f->SetDataSet(d);
    }
    d->Open();
    for (const TRecord& r : Records()) {
      d->Append();
      d->Fields(0).SetAsInteger(r.Id);
      d->Fields(1).SetAsFloat(r.Amount);
      d->Post();
    }
    return d;
  }();
  return *ds;
}

void BM_FilteredCalculatedWalk(benchmark::State& state) {
  vcl::TDataSet& ds = CalculatedDataSet();
  THandlers handlers;
  ds.OnFilterRecord = {&handlers, &THandlers::Filter};
  ds.OnCalcFields = {&handlers, &THandlers::Calc};
  ds.SetFiltered(true);
  vcl::TField& twice = ds.Fields(2);
  for (auto _ : state) {
    double sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) sum += twice.AsFloat();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  ds.SetFiltered(false);
  ds.OnFilterRecord = {};
  ds.OnCalcFields = {};
}

/// A watch made and dropped as often as the filtered walk makes them (a filter and a calculation
/// per record read, a scroll per record shown).
void BM_WatchAlone(benchmark::State& state) {
  vcl::TDataSet& ds = CalculatedDataSet();
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      const vcl::TComponentWatch<vcl::TDataSet> watch(&ds);
      benchmark::DoNotOptimize(watch.Get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

/// The same, made the way a watch used to be: a component of its own, linked with the dataset by
/// free notification both ways (the baseline of BM_WatchAlone).
void BM_FreeNotificationLinkAlone(benchmark::State& state) {
  vcl::TDataSet& ds = CalculatedDataSet();
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      vcl::TComponent watcher(nullptr);
      watcher.FreeNotification(&ds);
      benchmark::DoNotOptimize(&watcher);
      watcher.RemoveFreeNotification(&ds);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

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
BENCHMARK(BM_FilteredCalculatedWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeNotificationLinkAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
