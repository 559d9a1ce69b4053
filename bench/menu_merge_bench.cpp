// Merging a page's menu into a form's menu and taking it out again, 10 000 times: the time of one
// cycle, and the heap the process holds after the cycles against before them (heap_growth_bytes,
// counted after 100 cycles of warm-up). A merge records the target's tree and copies the source's
// items; the unmerge must give all of it back, so the growth stays near zero however many cycles run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "businessui/MenuMerger.h"
#include "ui/Menus.h"

namespace {

using vcl::TMenuItem;

TMenuItem* Add(vcl::TComponent& AOwner, TMenuItem* AParent, const char16_t* AName, const char16_t* ACaption) {
  auto* item = new TMenuItem(&AOwner);
  item->SetName(AName);
  item->SetCaption(ACaption);
  AParent->Add(item);
  return item;
}

void BM_MergeUnmergeCycles(benchmark::State& state) {
  vcl::TComponent owner;
  auto* target = new businessui::TQvPopupMenu(&owner);
  auto* source = new vcl::TPopupMenu(&owner);
  TMenuItem* file = Add(owner, target->Items(), u"miFile", u"&Soubor");
  Add(owner, file, u"miOpen", u"Otevřít");
  Add(owner, file, u"miClose", u"Zavřít");
  Add(owner, target->Items(), u"miHelp", u"Nápověda");
  TMenuItem* grid = Add(owner, source->Items(), u"miGrid", u"Tabulka");
  Add(owner, grid, u"miCopy", u"Kopírovat");
  TMenuItem* sfile = Add(owner, source->Items(), u"miFile", u"Soubor tabulky");
  Add(owner, sfile, u"miExport", u"Export");
  Add(owner, source->Items(), u"miWindow", u">Okno");
  for (int i = 0; i < 100; ++i) {
    target->Merge(source);
    target->UnMerge();
  }
  const size_t before = mallinfo2().uordblks;
  for (auto _ : state) {
    target->Merge(source);
    target->UnMerge();
  }
  const size_t after = mallinfo2().uordblks;
  state.counters["heap_growth_bytes"] = static_cast<double>(after) - static_cast<double>(before);
  state.counters["components"] = static_cast<double>(owner.ComponentCount());
}
BENCHMARK(BM_MergeUnmergeCycles)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  businessui::InitializeMenuMergerUnit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
