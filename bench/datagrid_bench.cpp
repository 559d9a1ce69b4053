// The data grid over an in-memory dataset: painting one screen of 30 rows x 10 columns on the
// raster canvas, and scrolling it by a page (the dataset moves, the grid scrolls its window and
// repaints the uncovered rows through the headless window system). The baseline is the same grid
// over 1 000 records; over 1 000 000 records both must cost the same, as the grid reads only the
// records of its link's window. Time per frame is the benchmark's time per iteration.
// BM_LoadColumns reads a columns stream into the grid and tears the columns down again: the
// baseline is 6 000 columns; 60 000 (near the most a columns stream may hold) must cost about ten
// times as much (linear, not quadratic).
// Its memory is measured against the stream's own size (the "bytes" counter, the baseline):
// "held_per_byte" is what the grid holds for the columns it read, laid out, per byte of the stream,
// for columns named and titled (Arg 1), only named (2) and with nothing set (3); it must stay a
// small multiple (about 5, 6 and 13; it was 9, 18 and 41 while every column made its title and two
// fonts up front). The heap is read from the C library's counters.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>

#include "base/Streams.h"
#include "base/Utf.h"
#include "controls/VclDBGrids.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"
#include "ui/PaintDevices.h"

namespace {

using namespace vcl;

constexpr Integer kRows = 30, kCols = 10;

/// The grid with its painting opened for the benchmark.
class TBenchGrid : public qvcl::TQVclDBGrid {
 public:
  using qvcl::TQVclDBGrid::TQVclDBGrid;
  void PaintOn(IPaintDevice& ADevice) { PaintWindow(ADevice); }
};

struct TScene {
  cmpl::TRxMemoryData Data;
  TDataSource Source;
  TForm* Form = nullptr;
  TBenchGrid* Grid = nullptr;

  explicit TScene(Integer ARecords) {
    Data.FieldDefs().Add(u"N", ftInteger);
    Data.FieldDefs().Add(u"Name", ftString, 12);
    for (Integer c = 2; c < kCols; ++c) Data.FieldDefs().Add(u"F" + Utf8ToString(std::to_string(c)), ftInteger);
    Data.Open();
    std::vector<Variant> values(kCols);
    for (Integer i = 0; i < ARecords; ++i) {
      values[0] = Variant(i);
      values[1] = Variant(u"řádek " + Utf8ToString(std::to_string(i)));
      for (Integer c = 2; c < kCols; ++c) values[static_cast<size_t>(c)] = Variant(i * c % 100000);
      Data.AppendRecord(values);
    }
    Data.First();
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Grid = new TBenchGrid(Form);
    Grid->SetBorderStyle(bsNone);
    Grid->SetParent(Form);
    Grid->SetDataSource(&Source);
    Form->Show();
    Application()->ProcessMessages();
    // 30 data rows and 10 columns of 64 pixels (plus the indicator).
    const Integer rowH = Grid->DefaultRowHeight() + 1;
    Grid->SetBounds(0, 0, 17 + 1 + kCols * 65 + 20, Grid->RowHeights(0) + 1 + kRows * rowH + 20);
    Form->SetClientSize(Grid->Width(), Grid->Height());
    for (Integer c = 0; c < kCols; ++c) Grid->Columns()->Items(c)->SetWidth(64);
    Application()->ProcessMessages();
    Data.MoveBy(ARecords / 2);  // the middle of the data
    Application()->ProcessMessages();
    WS().ClearPaintLog();
  }
  ~TScene() { Form->Free(); }
};

TScene& Scene(Integer ARecords) { return KeptScene<TScene>(ARecords); }

void BM_PaintScreen(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  const TRect c = s.Grid->ClientRect();
  TPixelBuffer img;
  img.Resize(c.Width(), c.Height());
  TRasterDevice device(img);
  for (auto _ : state) {
    s.Grid->PaintOn(device);
    benchmark::DoNotOptimize(img.Pixels.data());
  }
  state.counters["rows"] = s.Grid->VisibleRowCount();
  state.counters["cols"] = s.Grid->VisibleColCount();
}
BENCHMARK(BM_PaintScreen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  const Integer page = s.Grid->VisibleRowCount();
  Integer direction = 1;
  for (auto _ : state) {
    s.Source.DataSet()->MoveBy(direction * page);  // the grid scrolls and repaints what was uncovered
    s.Grid->Update();
    direction = -direction;
    state.PauseTiming();
    WS().ClearPaintLog();
    state.ResumeTiming();
  }
  state.counters["page"] = page;
}
BENCHMARK(BM_ScrollPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

/// A columns stream of ACount customised columns: each naming its field and titled (AForm 1),
/// only naming it (2) or with nothing set (3).
std::string ColumnsStream(Integer ACount, int AForm = 1) {
  qvcl::TDBGridColumns columns(nullptr);
  for (Integer i = 0; i < ACount; ++i) {
    qvcl::TColumn* c = columns.Add();
    if (AForm <= 2) c->SetFieldName(i % 2 ? u"N" : u"Name");
    if (AForm == 1) c->Title()->SetCaption(u"Sloupec " + Utf8ToString(std::to_string(i)));
  }
  TMemoryStream m;
  columns.SaveToStream(m);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

void BM_LoadColumns(benchmark::State& state) {
  TScene& s = Scene(1000);
  const std::string bytes = ColumnsStream(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    TMemoryStream m;
    m.Write(bytes.data(), static_cast<Integer>(bytes.size()));
    m.SetPosition(0);
    s.Grid->Columns()->LoadFromStream(m);
    s.Grid->Columns()->Clear();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadColumns)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The bytes the C library's heap holds in use now.
double HeapInUse() { return static_cast<double>(::mallinfo2().uordblks); }

void BM_LoadColumnsMemory(benchmark::State& state) {
  constexpr Integer kColumns = 20000;
  TScene& s = Scene(1000);
  const std::string bytes = ColumnsStream(kColumns, static_cast<int>(state.range(0)));
  double held = 0;
  for (auto _ : state) {
    TMemoryStream m;
    m.Write(bytes.data(), static_cast<Integer>(bytes.size()));
    m.SetPosition(0);
    const double before = HeapInUse();
    s.Grid->Columns()->LoadFromStream(m);
    s.Grid->Repaint();
    held = HeapInUse() - before;
    s.Grid->Columns()->Clear();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["held_per_byte"] = held / static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadColumnsMemory)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { KeptScenes<TScene>().clear(); });
}
