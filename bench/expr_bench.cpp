// A compiled expression of ten operators evaluated for each of 1 000 000 rows of an in-memory
// dataset, against the same arithmetic written in C++ over the same dataset walk (the baseline), and
// against the arithmetic alone over plain arrays. The expression is prepared once; each row reads
// its four fields afresh.
// Beside it, compiling and evaluating "not not ... 1=1" at growing depths (BM_NotNesting/levels): the
// time per level must stay flat up to the deepest text the evaluator takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "business/QRExpr.h"
#include "datasets/DB.h"
#include "datasets/DBFields.h"

namespace {

constexpr int kRows = 1000000;
// Ten operators: * + - / + * - + * +.
constexpr const char16_t* kExpression = u"[A]*2+[B]-[C]/4+[D]*3-1+[B]*[C]+[A]";

struct TRow {
  int A;
  double B, C;
  int D;
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> r;
    r.reserve(kRows);
    for (int i = 0; i < kRows; ++i) r.push_back({i % 1000, (i % 97) * 0.5, (i % 13) + 0.25, i % 7});
    return r;
  }();
  return rows;
}

double Arithmetic(int A, double B, double C, int D) {
  return static_cast<double>(int64_t(A) * 2) + B - C / 4 + static_cast<double>(int64_t(D) * 3) - 1 + B * C + A;
}

vcl::TDataSet& DataSet() {
  static vcl::TDataSet* ds = [] {
    auto* d = new vcl::TDataSet();
    d->SetName(u"ROWS");
    d->FieldDefs().Add(u"A", vcl::ftInteger);
    d->FieldDefs().Add(u"B", vcl::ftFloat);
    d->FieldDefs().Add(u"C", vcl::ftFloat);
    d->FieldDefs().Add(u"D", vcl::ftInteger);
    d->Open();
    for (const TRow& r : Rows()) {
      d->Append();
      d->Fields(0).SetAsInteger(r.A);
      d->Fields(1).SetAsFloat(r.B);
      d->Fields(2).SetAsFloat(r.C);
      d->Fields(3).SetAsInteger(r.D);
      d->Post();
    }
    return d;
  }();
  return *ds;
}

void BM_CompiledExpressionOverRows(benchmark::State& state) {
  vcl::TDataSet& ds = DataSet();
  business::TQREvaluator e;
  std::vector<vcl::TDataSet*> list{&ds};
  e.SetDataSetsList(&list);
  e.Prepare(kExpression);
  double sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) sum += e.AsFloat();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
  double expected = 0;
  for (const TRow& r : Rows()) expected += Arithmetic(r.A, r.B, r.C, r.D);
  if (std::abs(sum - expected) > 1e-6 * std::abs(expected)) state.SkipWithError("the expression disagrees with C++");
}
BENCHMARK(BM_CompiledExpressionOverRows)->Unit(benchmark::kMillisecond);

// The baseline: the same dataset walk and field reads, the arithmetic in C++.
void BM_CppOverRows(benchmark::State& state) {
  vcl::TDataSet& ds = DataSet();
  vcl::TField& a = ds.Fields(0);
  vcl::TField& b = ds.Fields(1);
  vcl::TField& c = ds.Fields(2);
  vcl::TField& d = ds.Fields(3);
  for (auto _ : state) {
    double sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) sum += Arithmetic(a.AsInteger(), b.AsFloat(), c.AsFloat(), d.AsInteger());
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CppOverRows)->Unit(benchmark::kMillisecond);

// The arithmetic alone, over the values in memory.
void BM_CppArithmeticOnly(benchmark::State& state) {
  const auto& rows = Rows();
  for (auto _ : state) {
    double sum = 0;
    for (const TRow& r : rows) sum += Arithmetic(r.A, r.B, r.C, r.D);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_CppArithmeticOnly)->Unit(benchmark::kMillisecond);

// "not " repeated state.range(0) times before "1=1" as a grid's condition (EvalCondition: the text
// prepared, compiled and evaluated); the counter is the time per level. Up to 996 levels the condition
// evaluates (true for an even count); deeper it ends in the error "too complex", which must come as
// fast per level.
void BM_NotNesting(benchmark::State& state) {
  const auto levels = static_cast<size_t>(state.range(0));
  vcl::String text;
  for (size_t i = 0; i < levels; ++i) text += u"not ";
  text += u"1=1";
  const bool evaluates = levels <= 996;
  business::TQREvaluator e;
  for (auto _ : state) {
    const business::TQvEvalConditionResult r = e.EvalCondition(text);
    const bool failed = r.ExceptionType != business::QvEvETNone;
    if (evaluates ? failed || r.Data != (levels % 2 == 0) : !failed) {
      state.SkipWithError("the condition gave another result");
      break;
    }
  }
  state.counters["per level"] =
      benchmark::Counter(double(levels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NotNesting)->Arg(10)->Arg(100)->Arg(990)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
