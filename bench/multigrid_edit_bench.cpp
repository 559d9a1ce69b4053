// A keystroke in the multi-grid's cell editor over 10^3 and over 10^6 records: a character typed and
// taken back (Backspace) in the description cell of the current record, through the window system's
// queue as the user's keys arrive. What the editor does for a key (the column's checks, completion,
// the grid taking the text) must not depend on the number of records: the two sizes must cost the
// same within 10 %.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/Utf.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"

namespace {

using namespace vcl;

/// A grid over ARecords payments, its editor open on the description of the middle record.
struct TScene {
  cmpl::TRxMemoryData Data;
  TDataSource Source;
  TForm* Form = nullptr;
  businessui::TQvMultiGrid* Grid = nullptr;

  explicit TScene(Integer ARecords) {
    Data.FieldDefs().Add(u"Amount", ftFloat);
    Data.FieldDefs().Add(u"Description", ftString, 40);
    Data.Open();
    Data.DisableControls();
    for (Integer i = 0; i < ARecords; ++i)
      Data.AppendRecord({Variant(i * 1.25), Variant(String(u"Platba ") + Utf8ToString(std::to_string(i)))});
    Data.EnableControls();
    Data.MoveBy(-(ARecords / 2));
    Source.SetDataSet(&Data);
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 600, 400);
    Grid = new businessui::TQvMultiGrid(Form);
    Grid->SetBounds(0, 0, 580, 380);
    Grid->SetParent(Form);
    auto* amount = new businessui::TQvMultiGridColumn(Form);
    amount->SetFieldName(u"Amount");
    amount->SetParentComponent(Grid);
    auto* description = new businessui::TQvMultiGridColumn(Form);
    description->SetFieldName(u"Description");
    description->SetOrder(1);
    description->SetElastic(true);
    description->SetParentComponent(Grid);
    Grid->SetDataSource(&Source);
    Form->Show();
    Grid->SetFocus();
    Grid->SetSelectedColumn(description);
    Grid->SetEditMode(true);
    Application()->ProcessMessages();
  }
  ~TScene() {
    Data.Cancel();
    Form->Free();
    Application()->ProcessMessages();
  }
};

/// One scene at a time (10^6 records are large); freed before the window system goes.
std::unique_ptr<TScene>& SceneHolder() {
  static std::unique_ptr<TScene> scene;
  return scene;
}

TScene& Scene(Integer ARecords) {
  static Integer records = -1;
  if (!SceneHolder() || records != ARecords) {
    SceneHolder().reset();
    SceneHolder() = std::make_unique<TScene>(ARecords);
    records = ARecords;
  }
  return *SceneHolder();
}

void BM_EditorKeystroke(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    WS().TypeText(u"x");
    Application()->ProcessMessages();
    WS().PressKey(VK_BACK);
    WS().TypeText(u"\b");
    Application()->ProcessMessages();
  }
  benchmark::DoNotOptimize(s.Grid->InplaceEdit()->Text());
  state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EditorKeystroke)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { SceneHolder().reset(); });
}
