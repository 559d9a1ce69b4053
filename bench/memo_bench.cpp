// The memo: painting one screen of a memo of 100 lines (the baseline) and of one of 100 000 lines,
// word-wrapped, scrolled to the middle, on the raster canvas. Both must cost the same within 10%,
// as the memo paints only the rows it shows and its layout is kept between paints. Time per frame
// is the benchmark's time per iteration.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "base/Utf.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"
#include "ui/Memo.h"
#include "ui/PaintDevices.h"

namespace {

using namespace vcl;

/// The memo with its painting opened for the benchmark.
class TBenchMemo : public TMemo {
 public:
  using TMemo::TMemo;
  void PaintOn(IPaintDevice& ADevice) { PaintWindow(ADevice); }
};

struct TScene {
  TForm* Form = nullptr;
  TBenchMemo* Memo = nullptr;

  explicit TScene(Integer ALines) {
    WS();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    Memo = new TBenchMemo(Form);
    Memo->SetParent(Form);
    Memo->SetAlign(alClient);
    Memo->SetScrollBars(ssVertical);
    String text;
    for (Integer i = 0; i < ALines; ++i)
      text += u"Řádek " + Utf8ToString(std::to_string(i)) +
              u": příliš žluťoučký kůň úpěl ďábelské ódy, a to velmi dlouze a zřetelně\r\n";
    Memo->SetText(text);
    Form->Show();
    Application()->ProcessMessages();
    Memo->SetTopRow(Memo->RowCount() / 2);
    Application()->ProcessMessages();
    WS().ClearPaintLog();
  }
  ~TScene() { Form->Free(); }
};

TScene& Scene(Integer ALines) { return KeptScene<TScene>(ALines); }

void BM_MemoPaintScreen(benchmark::State& state) {
  TScene& s = Scene(static_cast<Integer>(state.range(0)));
  const TRect c = s.Memo->ClientRect();
  TPixelBuffer img;
  img.Resize(c.Width(), c.Height());
  TRasterDevice device(img);
  for (auto _ : state) {
    s.Memo->PaintOn(device);
    benchmark::DoNotOptimize(img.Pixels.data());
  }
  state.counters["rows"] = s.Memo->VisibleRowCount();
  state.counters["total_rows"] = s.Memo->RowCount();
}
BENCHMARK(BM_MemoPaintScreen)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { KeptScenes<TScene>().clear(); });
}
