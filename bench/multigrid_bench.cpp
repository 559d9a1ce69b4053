// The multi-grid over an in-memory dataset of 10 columns: painting one screen (30 rows) on the
// raster canvas over 1 000 and over 1 000 000 records (both must cost the same, within 10%, and at
// most twice the data grid's frame over the same data, BM_DataGridPaint, the baseline), scrolling it
// by a page (under 3 ms), marking every record (SelectAll over 10^5 and 10^6 records: n log n, about
// 12 times as long for ten times the records, not 100 times), asking whether a row is marked with
// 10^3 and 10^6 marks (O(log n): nearly the same), and adding 200 columns inside BeginLayout /
// EndLayout (one rebuild: the "rebuilds" counter is 1), and a keystroke in the in-place editor (a
// character and a Backspace in the Name cell over 1 000 and 1 000 000 records: the same, within 10%).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "ui/Messages.h"
#include "memdata/RxMemDS.h"
#include "controls/VclDBGrids.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"
#include "ui/PaintDevices.h"
#include "base/Utf.h"

namespace {

using namespace vcl;
using businessui::TQvMultiGrid;

constexpr Integer kCols = 10;

class TBenchGrid : public TQvMultiGrid {
 public:
  using TQvMultiGrid::TQvMultiGrid;
  void PaintOn(IPaintDevice& ADevice) { PaintWindow(ADevice); }
};

class TBenchDataGrid : public qvcl::TQVclDBGrid {
 public:
  using qvcl::TQVclDBGrid::TQVclDBGrid;
  void PaintOn(IPaintDevice& ADevice) { PaintWindow(ADevice); }
};

String Num(Integer i) { return Utf8ToString(std::to_string(i)); }

struct TScene {
  cmpl::TRxMemoryData Data;
  TDataSource Source;
  TForm* Form = nullptr;
  TBenchGrid* Grid = nullptr;
  TBenchDataGrid* DataGrid = nullptr;

  explicit TScene(Integer ARecords) {
    Data.FieldDefs().Add(u"N", ftInteger);
    Data.FieldDefs().Add(u"Name", ftString, 12);
    for (Integer c = 2; c < kCols; ++c) Data.FieldDefs().Add(u"F" + Num(c), ftInteger);
    Data.Open();
    std::vector<Variant> values(kCols);
    for (Integer i = 0; i < ARecords; ++i) {
      values[0] = Variant(i);
      values[1] = Variant(u"řádek " + Num(i));
      for (Integer c = 2; c < kCols; ++c) values[static_cast<size_t>(c)] = Variant(i * c % 100000);
      Data.AppendRecord(values);
    }
    Data.First();
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Grid = new TBenchGrid(Form);
    Grid->SetParent(Form);
    Grid->SetOptions(Grid->Options() | businessui::goMultiSelect);
    Grid->BeginLayout();
    for (Integer c = 0; c < kCols; ++c) {
      auto* col = new businessui::TQvMultiGridColumn(Form);
      col->SetFieldName(Data.Fields(c).FieldName());
      col->SetCaption(Data.Fields(c).FieldName());
      col->SetOrder(c);
      col->SetWidth(64);
      col->SetParentComponent(Grid);
    }
    Grid->EndLayout();
    Grid->SetDataSource(&Source);
    Form->Show();
    Application()->ProcessMessages();
    // 30 data rows of 10 columns of 64 pixels (and the gap and edges).
    const Integer rowH = Grid->RowHeight() + 1;
    Grid->SetBounds(0, 0, 20 + 12 + kCols * 65 + 20, 31 * rowH + 4);
    Form->SetClientSize(Grid->Width() + 700, Grid->Height());
    DataGrid = new TBenchDataGrid(Form);
    DataGrid->SetBorderStyle(bsNone);
    DataGrid->SetParent(Form);
    DataGrid->SetDataSource(&Source);
    DataGrid->SetBounds(Grid->Width(), 0, 17 + 1 + kCols * 65 + 20, Grid->Height());
    for (Integer c = 0; c < kCols; ++c) DataGrid->Columns()->Items(c)->SetWidth(64);
    Application()->ProcessMessages();
    Data.MoveBy(ARecords / 2);
    Application()->ProcessMessages();
    WS().ClearPaintLog();
  }
  ~TScene() { Form->Free(); }
};

TScene& Scene(Integer ARecords) { return KeptScene<TScene>(ARecords); }

void BM_DataGridPaint(benchmark::State& state) {
  PaintGridFrames(state, Scene(static_cast<Integer>(state.range(0))).DataGrid);
}
BENCHMARK(BM_DataGridPaint)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MultiGridPaint(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  PaintGridFrames(state, s.Grid);
  state.counters["rows"] = s.Grid->RowCount();
}
BENCHMARK(BM_MultiGridPaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MultiGridScrollPage(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  const Integer page = s.Grid->RowCount();
  const TRect c = s.Grid->ClientRect();
  TPixelBuffer img;
  img.Resize(c.Width(), c.Height());
  TRasterDevice device(img);
  Integer direction = 1;
  for (auto _ : state) {
    s.Grid->MoveBy(direction * page);
    s.Grid->PaintOn(device);
    direction = -direction;
  }
  state.counters["page"] = page;
}
BENCHMARK(BM_MultiGridScrollPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    s.Grid->SelectAll();
    state.PauseTiming();
    s.Grid->UnselectAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAll)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IsRowSelected(benchmark::State& state) {
  // Marks every record of a scene of range(0) records, then asks for the rows on screen.
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  s.Grid->SelectAll();
  Integer row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Grid->IsRowSelected(row));
    row = (row + 1) % s.Grid->DataRowCount();
  }
  s.Grid->UnselectAll();
}
BENCHMARK(BM_IsRowSelected)->Arg(1000)->Arg(1000000);

void BM_AddColumnsInOneLayout(benchmark::State& state) {
  TScene& s = Scene(1000);
  Integer rebuilds = 0;
  for (auto _ : state) {
    const Integer before = s.Grid->LayoutRebuildCount();
    s.Grid->BeginLayout();
    std::vector<businessui::TQvMultiGridColumn*> added;
    for (Integer i = 0; i < state.range(0); ++i) {
      auto* col = new businessui::TQvMultiGridColumn(s.Form);
      col->SetFieldName(u"N");
      col->SetLayout(1);
      col->SetOrder(i);
      col->SetParentComponent(s.Grid);
      added.push_back(col);
    }
    s.Grid->EndLayout();
    rebuilds = s.Grid->LayoutRebuildCount() - before;
    state.PauseTiming();
    s.Grid->BeginLayout();
    for (auto* col : added) delete col;
    s.Grid->EndLayout();
    state.ResumeTiming();
  }
  state.counters["rebuilds"] = rebuilds;
}
BENCHMARK(BM_AddColumnsInOneLayout)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_EditorKeystroke(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  s.Grid->SetFocus();
  s.Grid->SetEditMode(true);
  s.Grid->ExecuteGridAction(businessui::TQvGridAction::NextCell);  // the Name cell
  Application()->ProcessMessages();
  businessui::TQvInplaceEdit* editor = s.Grid->InplaceEdit();
  if (!editor || !s.Grid->EditMode()) {
    state.SkipWithError("no editor");
    return;
  }
  editor->SetSelStart(static_cast<Integer>(editor->Text().size()));
  for (auto _ : state) {
    editor->Perform(WM_CHAR, u'x', 1);
    editor->Perform(WM_CHAR, VK_BACK, 1);
  }
  state.counters["chars"] = static_cast<double>(editor->Text().size());
  s.Grid->ExecuteGridAction(businessui::TQvGridAction::Cancel);
  s.Grid->SetEditMode(false);
}
BENCHMARK(BM_EditorKeystroke)->Arg(1000)->Arg(1000000);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { KeptScenes<TScene>().clear(); });
}
