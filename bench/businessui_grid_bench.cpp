// The platform data grid: one screen of 30 rows x 10 columns with three expression columns painted
// on the raster canvas over 1 000 and 1 000 000 records, against the base data grid's frame with ten
// plain columns (baseline BM_BaseGridPaint); a repaint of an unchanged screen evaluates nothing
// (counter "evaluations" per frame). Selection over a data dataset of 10^3..10^6 rows: select all,
// invert, and marking 10^5 (or every tenth) IDs, each against its floor (BM_IDWalkBaseline,
// BM_BookmarkSetBaseline: the walk over the collection alone); copying rows x 20 columns to a string list,
// the rows selected again by their IDs as the grid does, with the text's size as the "bytes" counter
// (UTF-16, as the string list and the clipboard hold it) and the resident set's peak growth over one
// copy as "peak_over_text" times that size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <memory>
#include <algorithm>
#include <cstring>
#include <string>
#include <fstream>
#include <unordered_set>

#include "../tests/dynsql/DataRows.h"
#include "base/Utf.h"
#include "businessui/QvDBGrid.h"
#include "business/DataCollections.h"
#include "controls/BookmarkList.h"
#include "controls/VclDBGrids.h"
#include "core/HeadlessUI.h"
#include "memdata/QvMemoryData.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"
#include "ui/PaintDevices.h"

namespace {

using namespace vcl;

constexpr Integer kRows = 30, kCols = 10;

template <class TGrid>
class TPaintable : public TGrid {
 public:
  using TGrid::TGrid;
  void PaintOn(IPaintDevice& ADevice) { this->PaintWindow(ADevice); }
};

template <class TGrid>
struct TScene {
  cmpl::TQvMemoryDataset Data;
  TDataSource Source;
  TForm* Form = nullptr;
  TPaintable<TGrid>* Grid = nullptr;

  explicit TScene(Integer ARecords) {
    WS();
    for (Integer c = 0; c < kCols; ++c) Data.FieldDefs().Add(u"F" + IntToStr(c), c == 1 ? ftWideString : ftFloat, 12);
    Data.Open();
    Data.DisableControls();
    std::vector<Variant> values(kCols);
    for (Integer i = 0; i < ARecords; ++i) {
      for (Integer c = 0; c < kCols; ++c) values[size_t(c)] = c == 1 ? Variant(u"řádek " + IntToStr(i)) : Variant(double(i * (c + 1) % 100000));
      Data.AppendRecord(values);
    }
    Data.EnableControls();
    Data.First();
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Grid = new TPaintable<TGrid>(Form);
    Grid->SetParent(Form);
    if constexpr (std::is_same_v<TGrid, businessui::TQvDBGrid>) {
      for (Integer c = 0; c < 7; ++c) Grid->QvColumns()->AddColumn()->SetFieldName(u"F" + IntToStr(c));
      for (Integer e = 0; e < 3; ++e) {
        businessui::TQvColumn* col = Grid->QvColumns()->AddColumn();
        col->ColExtender()->SetActive(true);
        col->ColExtender()->Props.ColumnType = businessui::udtExpression;
        col->ColExtender()->Props.DisplayMask = u"0.00";
        col->ColExtender()->SetExpression(u"[F" + IntToStr(e + 2) + u"]*1.21");
      }
    }
    Grid->SetDataSource(&Source);
    Form->Show();
    Application()->ProcessMessages();
    const Integer rowH = Grid->DefaultRowHeight() + 1;
    Grid->SetBounds(0, 0, 17 + 1 + kCols * 65 + 20, Grid->RowHeights(0) + 1 + kRows * rowH + 20);
    Form->SetClientSize(Grid->Width(), Grid->Height());
    for (Integer c = 0; c < kCols; ++c) Grid->Columns()->Items(c)->SetWidth(64);
    Application()->ProcessMessages();
    Data.MoveBy(ARecords / 2);
    Application()->ProcessMessages();
    WS().ClearPaintLog();
  }
};

/// The scenes live until the process ends: freed by the exit's destructors they would go after the
/// application object and the other statics their forms were made with (a crash at exit).
template <class TGrid>
TScene<TGrid>& Scene(Integer ARecords) {
  static std::map<Integer, TScene<TGrid>*> scenes;
  TScene<TGrid>*& s = scenes[ARecords];
  if (!s) s = new TScene<TGrid>(ARecords);
  return *s;
}

template <class TGrid>
void PaintFrames(benchmark::State& state) {
  TScene<TGrid>& s = Scene<TGrid>(static_cast<Integer>(state.range(0)));
  const TRect c = s.Grid->ClientRect();
  TPixelBuffer img;
  img.Resize(c.Width(), c.Height());
  TRasterDevice device(img);
  s.Grid->PaintOn(device);  // the first frame fills the caches
  Integer before = 0;
  if constexpr (std::is_same_v<TGrid, businessui::TQvDBGrid>) before = s.Grid->EvaluationCount();
  for (auto _ : state) {
    s.Grid->PaintOn(device);
    benchmark::DoNotOptimize(img.Pixels.data());
  }
  if constexpr (std::is_same_v<TGrid, businessui::TQvDBGrid>)
    state.counters["evaluations"] = double(s.Grid->EvaluationCount() - before) / double(state.iterations());
}

void BM_BaseGridPaint(benchmark::State& state) { PaintFrames<qvcl::TQVclDBGrid>(state); }
void BM_QvDBGridPaint(benchmark::State& state) { PaintFrames<businessui::TQvDBGrid>(state); }
BENCHMARK(BM_BaseGridPaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvDBGridPaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Selection over a data dataset.
struct TSelectionScene {
  dynsql_test::TDataRows Data;
  TDataSource Source;
  businessui::TQvDBGrid Grid;
  explicit TSelectionScene(Integer ARecords) {
    WS();
    for (Integer i = 0; i < ARecords; ++i) Data.AddRow(u"I" + IntToStr(1000000000 + i).substr(1), i, u"row", i * 1.5);
    Data.Open();
    Source.SetDataSet(&Data);
    Grid.SetDataSource(&Source);
    Grid.SetMultiSelect(true);
  }
  ~TSelectionScene() { Grid.SetDataSource(nullptr); }
};

void BM_SelectAll(benchmark::State& state) {
  TSelectionScene s(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    s.Grid.SelectAll();
    state.PauseTiming();
    s.Grid.UnselectAll();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectAll)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_InvertSelection(benchmark::State& state) {
  TSelectionScene s(static_cast<Integer>(state.range(0)));
  s.Grid.SelectRows(u"I000000001;I000000002");
  for (auto _ : state) s.Grid.InvertSelectedRows();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InvertSelection)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_SelectIDs(benchmark::State& state) {
  const Integer n = static_cast<Integer>(state.range(0));
  TSelectionScene s(n);
  TStringList ids;
  for (Integer i = 0; i < n; i += 10) ids.Add(u"I" + IntToStr(1000000000 + i).substr(1));
  for (auto _ : state) {
    s.Grid.SelectRows(&ids);
    state.PauseTiming();
    s.Grid.UnselectAll();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SelectIDs)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

// The floors of the two markings above, over the same collection: one walk reading every item's
// identifier and looking it up among every tenth one (BM_SelectIDs's walk), and one walk taking
// every item's bookmark into a hash set made large enough at once (BM_InvertSelection's). What the
// grid adds to them is the marking's own cost; what they grow by is the collection's.
void BM_IDWalkBaseline(benchmark::State& state) {
  const Integer n = static_cast<Integer>(state.range(0));
  TSelectionScene s(n);
  business::IQvCustomDataCollection* items = s.Data.Collection();
  std::unordered_set<String> wanted;
  for (Integer i = 0; i < n; i += 10) wanted.insert(u"I" + IntToStr(1000000000 + i).substr(1));
  for (auto _ : state) {
    Integer found = 0;
    for (Integer i = 0; i < n; ++i) found += wanted.count(items->GetItem(i)->GetID()) != 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_IDWalkBaseline)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_BookmarkSetBaseline(benchmark::State& state) {
  const Integer n = static_cast<Integer>(state.range(0));
  TSelectionScene s(n);
  business::IQvCustomDataCollection* items = s.Data.Collection();
  for (auto _ : state) {
    qvcl::TBookmarkSet marks;
    marks.reserve(static_cast<size_t>(n));
    for (Integer i = 0; i < n; ++i) marks.insert(items->GetItem(i)->AsDataBookmark());
    benchmark::DoNotOptimize(marks.size());
    state.PauseTiming();
    marks = {};
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_BookmarkSetBaseline)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

// The process's resident set figure of /proc/self/status named AKey ("VmRSS:", "VmHWM:") in KiB.
double ResidentSetKiB(const char* AKey) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(AKey, 0) == 0) return std::stod(line.substr(std::strlen(AKey)));
  return 0;
}

// Sets the resident set's peak (VmHWM) back to the present resident set.
void ResetPeakResidentSet() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_CopyRows(benchmark::State& state) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  const Integer n = static_cast<Integer>(state.range(0));
  TSelectionScene s(n);
  for (Integer c = 0; c < 20; ++c) s.Grid.QvColumns()->AddColumn()->SetFieldName(c % 2 ? u"NAME" : u"AMOUNT");
  s.Grid.SelectAll();
  double bytes = 0, growth = 0;
  {
    // Once before measuring: what the rows make on their first visit (the dataset's own objects)
    // is not the copy's.
    TStringList warm;
    s.Grid.SaveDataToStrings(false, 1, true, false, 0, &warm);
  }
  for (auto _ : state) {
    // The heap's free pages (the first copy's leftovers) go back to the system and the resident
    // set's peak is reset before each copy, so the peak's growth over the set before the copy is
    // every page the copy needed at once, the text it leaves included. The trim and the reads of
    // the resident set are not timed: the time is the copy's.
    state.PauseTiming();
    malloc_trim(0);
    ResetPeakResidentSet();
    const double before = ResidentSetKiB("VmRSS:");
    TStringList text;
    state.ResumeTiming();
    s.Grid.SaveDataToStrings(false, 1, true, false, 0, &text);
    state.PauseTiming();
    // Read before the text is looked at: its line is handed out as a copy.
    growth = std::max(growth, (ResidentSetKiB("VmHWM:") - before) * 1024);
    bytes = double(text.Strings(0).size() * sizeof(char16_t));
    text.Clear();
    state.ResumeTiming();
  }
  state.counters["bytes"] = bytes;
  state.counters["peak_over_text"] = bytes > 0 ? growth / bytes : 0;
  state.SetComplexityN(n);
}
BENCHMARK(BM_CopyRows)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
