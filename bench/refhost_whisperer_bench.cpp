// The code-list edit's suggestion timer over the reference host's generated rolls: one tick (the
// timer firing 600 ms after the last key stroke: the roll's search, the drop-down refilled and
// shown, its window painted) on a roll of 100 000 rows must take under 50 ms and cost the same as
// the baseline, the same tick over a roll of 100 rows (BM_SuggestionTick/100): a search costs the
// rows it shows, not the size of the roll. Both searches show the limit of 50 suggestions.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvRollComboEditPopup.h"
#include "refhost/RefRoll.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"

namespace {

using namespace vcl;

struct TScene {
  vcl::IPtr<refhost::TRefRollContext> Host = vcl::New<refhost::TRefRollContext>();
  TForm* Form = nullptr;
  businessui::TQvCustRollComboEdit* Edit = nullptr;

  explicit TScene(Integer ARows) {
    Host->AddRoll(refhost::kGeneratedRollClassID, refhost::NewGeneratedRoll(ARows).As<dynsql::IQvRoll>());
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 500, 300);
    Edit = new businessui::TQvCustRollComboEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(8, 8, 200, 21);
    Edit->SetClassID(refhost::kGeneratedRollClassID);
    auto context = Host.As<core::IQvContext>();
    Edit->OnGetContext = [context](TObject*) { return context; };
    Form->Show();
    Edit->SetFocus();
    Application()->ProcessMessages();
    WS().TypeText(u"0");
    Application()->ProcessMessages();
  }
  ~TScene() { Form->Free(); }
};

void BM_SuggestionTick(benchmark::State& state) {
  TScene* scene = &KeptScene<TScene>(static_cast<Integer>(state.range(0)));
  const String texts[2] = {u"00", u"000"};
  size_t turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A key stroke changes the text and starts the delay; the tick is what is timed.
    scene->Edit->SetText(texts[turn++ % 2]);
    scene->Edit->SetSelStart(static_cast<Integer>(scene->Edit->Text().size()));
    Application()->ProcessMessages();
    WS().Advance(600);
    state.ResumeTiming();
    Application()->ProcessMessages();
  }
  auto* popup = dynamic_cast<businessui::TQvRollComboEditPopup*>(scene->Edit->GetPopup());
  state.counters["shown"] = popup && popup->Visible() ? popup->ItemCount() : 0;
}
BENCHMARK(BM_SuggestionTick)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { KeptScenes<TScene>().clear(); });
}
