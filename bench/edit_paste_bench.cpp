// The edit: pasting a long text (the caret goes to its end, the edit scrolls there and paints) against
// the baseline of setting the same text in code (the caret stays at the start). Both at 20 000 and
// at 200 000 characters: the paste must stay within a small factor of the baseline at both lengths,
// that is grow with the text's length, not with its square.
#include <benchmark/benchmark.h>

#include "ui/Clipbrd.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdCtrls.h"

namespace {

using namespace vcl;

struct TScene {
  TForm* Form = nullptr;
  TEdit* Edit = nullptr;
  String Text;

  explicit TScene(Integer ALength) {
    WS();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    Edit = new TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 300, 21);
    Form->Show();
    Edit->SetFocus();
    Application()->ProcessMessages();
    while (static_cast<Integer>(Text.size()) < ALength) Text += u"příliš žluťoučký kůň úpěl ďábelské ódy ";
    Text.resize(static_cast<size_t>(ALength));
  }
  ~TScene() { Form->Free(); }
  void Settle() {
    Application()->ProcessMessages();
    WS().ClearPaintLog();
  }
};

void BM_EditSetText(benchmark::State& state) {
  TScene s(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    s.Edit->SetText(u"");
    s.Edit->SetText(s.Text);
    s.Settle();
  }
  state.counters["first_visible"] = s.Edit->FirstVisibleChar();
}
BENCHMARK(BM_EditSetText)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_EditPaste(benchmark::State& state) {
  TScene s(static_cast<Integer>(state.range(0)));
  Clipboard()->SetAsText(s.Text);
  for (auto _ : state) {
    s.Edit->SetText(u"");
    s.Edit->PasteFromClipboard();
    s.Settle();
  }
  state.counters["first_visible"] = s.Edit->FirstVisibleChar();
}
BENCHMARK(BM_EditPaste)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
