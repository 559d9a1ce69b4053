// The multi-grid's date column showing 10^4 date cells (the text of every record of an in-memory
// dataset): the column reads the format picture once and keeps its scanner (BM_DateColumnCells),
// against the baseline that reads the picture again for every cell, as a scanner made per call does
// (BM_DateCellsTokenisingPerCell), both above the walk through the records alone
// (BM_DateCellsWalkOnly). The column's cells must cost less than the baseline's.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/DateUtils.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridDateColumns.h"
#include "memdata/RxMemDS.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QvDateTimeScanner.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"

namespace {

using namespace vcl;

constexpr Integer kCells = 10000;

struct TScene {
  cmpl::TRxMemoryData Data;
  TDataSource Source;
  TForm* Form = nullptr;
  businessui::TQvMultiGrid* Grid = nullptr;
  businessui::TQvMultiGridDateColumn* Column = nullptr;

  TScene() {
    Data.FieldDefs().Add(u"D", ftDate);
    Data.Open();
    const TDateTime first = EncodeDate(2020, 1, 1);
    for (Integer i = 0; i < kCells; ++i) Data.AppendRecord({Variant::FromDateTime(first + i % 2000)});
    Data.First();
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Grid = new businessui::TQvMultiGrid(Form);
    Grid->SetParent(Form);
    Column = new businessui::TQvMultiGridDateColumn(Form);
    Column->SetFieldName(u"D");
    Column->SetParentComponent(Grid);
    Grid->SetDataSource(&Source);
  }
  ~TScene() { Form->Free(); }
};

std::unique_ptr<TScene>& SceneHolder() {
  static std::unique_ptr<TScene> scene;
  return scene;
}

TScene& Scene() {
  if (!SceneHolder()) SceneHolder() = std::make_unique<TScene>();
  return *SceneHolder();
}

// Runs ACell for every record. The controls stay enabled: with them disabled the column's field
// link gives no field and every cell would read as an empty date (the column measured nothing).
template <class F>
void EveryCell(TScene& s, F&& ACell) {
  for (s.Data.First(); !s.Data.Eof(); s.Data.Next()) ACell();
}

void BM_DateColumnCells(benchmark::State& state) {
  TScene& s = Scene();
  Integer dated = 0;  // cells that showed a date: the column read every record's field
  for (auto _ : state) {
    dated = 0;
    EveryCell(s, [&] {
      const String text = s.Column->GetText();
      if (text != businessui::SMgEmptyDate) ++dated;
      benchmark::DoNotOptimize(text);
    });
  }
  state.counters["cells"] = kCells;
  state.counters["dated"] = dated;
}
BENCHMARK(BM_DateColumnCells)->Unit(benchmark::kMillisecond);

void BM_DateCellsTokenisingPerCell(benchmark::State& state) {
  TScene& s = Scene();
  TField& f = s.Data.FieldByName(u"D");
  for (auto _ : state)
    EveryCell(s, [&] {
      const String picture = qrl::CFxDateTime::Settings().ShortDateFormat;
      const TDateTime d = qrl::TQvDateTimeScanner::ConvertDateTimeFormat(f.DisplayText(), picture, qrl::dtsoOrder);
      benchmark::DoNotOptimize(qrl::CFxDateTime::FormatDateTime(qrl::CFxDateTime::DefDateFormat(), d));
    });
  state.counters["cells"] = kCells;
}
BENCHMARK(BM_DateCellsTokenisingPerCell)->Unit(benchmark::kMillisecond);

// The floor: the walk through the records alone (the grid and the column's link follow every
// record); what a cell costs is the other two less this.
void BM_DateCellsWalkOnly(benchmark::State& state) {
  TScene& s = Scene();
  TField& f = s.Data.FieldByName(u"D");
  for (auto _ : state) EveryCell(s, [&] { benchmark::DoNotOptimize(f.IsNull()); });
  state.counters["cells"] = kCells;
}
BENCHMARK(BM_DateCellsWalkOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { SceneHolder().reset(); });
}
