// The grids painting one screen of 30 rows whose text cells hold a very long text (a note of about
// 31 000 characters, as many as a record's text field holds) against the same screen with short
// texts (Arg 0, the baseline of the same run): the data grid (BM_DataGridLongText), the platform data
// grid with an extended column (BM_ExtendedColumnLongText) and the multi-grid (BM_MultiGridLongText),
// each over a left- and a right-aligned column. The painters measure and paint only what each cell
// shows, so what the long texts add is reading them from the records (some 30 us a cell), not their
// measuring and painting, which cost the whole text every time before (some 1.8 s a paint through
// the platform's fonts). Time per frame is the benchmark's time per iteration.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchWindows.h"
#include "base/Utf.h"
#include "businessui/QvDBGrid.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "controls/VclDBGrids.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"

namespace {

using namespace vcl;

constexpr Integer kRows = 30;

template <class TGrid>
class TBench : public TGrid {
 public:
  using TGrid::TGrid;
  void PaintOn(IPaintDevice& ADevice) { this->PaintWindow(ADevice); }
};

String Text(bool ALong, Integer ARow) {
  String t = Utf8ToString(std::to_string(ARow)) + u" ";
  const Integer length = ALong ? 31000 : 40;
  while (static_cast<Integer>(t.size()) < length) t += u"Příliš žluťoučký kůň úpěl ďábelské ódy; ";
  return t.substr(0, static_cast<size_t>(length));
}

struct TScene {
  cmpl::TRxMemoryData Data;
  TDataSource Source;
  TForm* Form = nullptr;
  TBench<qvcl::TQVclDBGrid>* DataGrid = nullptr;
  TBench<businessui::TQvDBGrid>* Extended = nullptr;
  TBench<businessui::TQvMultiGrid>* Multi = nullptr;

  /// AKey 0: short texts, 1: long ones.
  explicit TScene(Integer AKey) {
    Data.FieldDefs().Add(u"LEFT", ftWideString, 32000);
    Data.FieldDefs().Add(u"N", ftInteger);
    Data.Open();
    for (Integer i = 0; i < kRows + 5; ++i) Data.AppendRecord({Variant(Text(AKey != 0, i)), Variant(i)});
    Data.First();
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Form->SetClientSize(1200, 700);
    DataGrid = new TBench<qvcl::TQVclDBGrid>(Form);
    DataGrid->SetParent(Form);
    DataGrid->SetBounds(0, 0, 400, 700);
    DataGrid->SetDataSource(&Source);
    Extended = new TBench<businessui::TQvDBGrid>(Form);
    Extended->SetParent(Form);
    Extended->SetBounds(400, 0, 400, 700);
    Extended->SetDataSource(&Source);
    Multi = new TBench<businessui::TQvMultiGrid>(Form);
    Multi->SetParent(Form);
    Multi->SetBounds(800, 0, 400, 700);
    Form->Show();
    Application()->ProcessMessages();
    // Two columns over the text in each grid, the second right-aligned.
    DataGrid->Columns()->Clear();
    for (Integer i = 0; i < 2; ++i) {
      qvcl::TColumn* c = DataGrid->Columns()->Add();
      c->SetFieldName(u"LEFT");
      c->SetWidth(150);
      if (i == 1) c->SetAlignment(qvcl::taRightJustify);
    }
    for (Integer i = 0; i < 2; ++i) {
      businessui::TQvColumn* c = Extended->QvColumns()->AddColumn();
      c->SetWidth(150);
      c->ColExtender()->SetActive(true);
      c->ColExtender()->Props.ColumnType = businessui::udtLinked;
      c->ColExtender()->Props.FieldName = u"LEFT";
      if (i == 1) c->SetAlignment(qvcl::taRightJustify);
    }
    Multi->BeginLayout();
    for (Integer i = 0; i < 2; ++i) {
      auto* c = new businessui::TQvMultiGridColumn(Form);
      c->SetFieldName(u"LEFT");
      c->SetOrder(i);
      c->SetParentComponent(Multi);
    }
    Multi->EndLayout();
    Multi->SetDataSource(&Source);
    Application()->ProcessMessages();
    for (Integer i = 0; i < 2; ++i) Multi->Columns(i)->SetWidth(150);
    Application()->ProcessMessages();
  }
  ~TScene() { Form->Free(); }
};

TScene& Scene(Integer AKey) { return KeptScene<TScene>(AKey); }

template <class G>
void PaintTexts(benchmark::State& state, G* AGrid) {
  PaintGridFrames(state, AGrid);
  state.counters["chars"] = static_cast<double>(Text(state.range(0) != 0, 0).size());
}

void BM_DataGridLongText(benchmark::State& state) { PaintTexts(state, Scene(state.range(0)).DataGrid); }
BENCHMARK(BM_DataGridLongText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExtendedColumnLongText(benchmark::State& state) { PaintTexts(state, Scene(state.range(0)).Extended); }
BENCHMARK(BM_ExtendedColumnLongText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MultiGridLongText(benchmark::State& state) { PaintTexts(state, Scene(state.range(0)).Multi); }
BENCHMARK(BM_MultiGridLongText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// The multi-grid's columns sizing themselves to their widest shown text.
void BM_MultiGridAutoSizeLongText(benchmark::State& state) {
  TScene& scene = Scene(state.range(0));
  for (Integer i = 0; i < 2; ++i) scene.Multi->Columns(i)->SetAutoSize(true);
  PaintTexts(state, scene.Multi);
  for (Integer i = 0; i < 2; ++i) {
    scene.Multi->Columns(i)->SetAutoSize(false);
    scene.Multi->Columns(i)->SetWidth(150);
  }
}
BENCHMARK(BM_MultiGridAutoSizeLongText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { KeptScenes<TScene>().clear(); });
}
