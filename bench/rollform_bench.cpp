// Opening the popup roll form headless: a roll site of the reference host over the banks and over
// 100 000 generated rows linked into a TRollPopupForm, its layout loaded from the company cache,
// placed next to the caller, shown with the typed text's row selected, and freed again - against the
// baseline BM_PlainFormOpen, a plain form with a panel and the same list view shown and freed.
// Target: a popup roll form opens in under 100 ms; the rows beyond those shown cost nothing (the
// list asks for the rows it paints).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/Utf.h"
#include "businessui/MenuMerger.h"
#include "businessui/RollForms.h"
#include "businessui/SiteRequests.h"
#include "core/HeadlessUI.h"
#include "refhost/RefContext.h"
#include "refhost/RefRollSite.h"
#include "runtime/QvApplicationContext.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/ListView.h"

namespace {

using namespace vcl;

struct TWorld {
  THeadlessWindowSystem ws;
  TScopedWindowSystem installed{&ws};
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUi{&ui};
  IPtr<refhost::TRefCompanyCache> cache;
  IPtr<refhost::TRefContext> context;
  TWorld() {
    qrl::InitializeAppContextUnit();
    businessui::InitializeMenuMergerUnit();
    businessui::InitializeSiteRequestMessangerUnit();
    cache = New<refhost::TRefCompanyCache>(
        Utf8ToString((std::filesystem::temp_directory_path() / "rollform_bench_company.dat").string()));
    context = New<refhost::TRefContext>(IPtr<core::IQvCompanyCache>(static_cast<core::IQvCompanyCache*>(cache.get())));
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

void BM_PlainFormOpen(benchmark::State& state) {
  World();
  auto rows = refhost::BankRows();
  for (auto _ : state) {
    auto* form = new TForm(nullptr);
    form->SetBounds(100, 100, 420, 320);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetAlign(alClient);
    auto* list = new TListView(form);
    list->SetParent(panel);
    list->SetAlign(alClient);
    list->AddColumn(u"Kód", 70);
    list->AddColumn(u"Název", 260);
    list->SetItemCount(rows->Count());
    form->Show();
    Application()->ProcessMessages();
    form->Free();
  }
}
BENCHMARK(BM_PlainFormOpen)->Unit(benchmark::kMillisecond);

void BM_RollPopupOpen(benchmark::State& state) {
  TWorld& world = World();
  auto rows = state.range(0) == 0 ? refhost::BankRows() : refhost::GeneratedRows(static_cast<Integer>(state.range(0)));
  IPtr<core::IQvContext> context(static_cast<core::IQvContext*>(world.context.get()));
  for (auto _ : state) {
    auto site = New<refhost::TRefRollSite>(context, rows);
    auto request = New<businessui::TQvValidateRequest>();
    request->GetParams()->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"08");
    site->InitRequest(request->AsSiteRequest());
    auto* form = new businessui::TRollPopupForm(nullptr);
    form->InitSite(IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get())), u"");
    form->NormalizePosition(TRect{120, 80, 320, 102});
    form->Show();
    Application()->ProcessMessages();
    form->Free();
    Application()->ProcessMessages();
  }
  state.counters["rows"] = static_cast<double>(rows->Count());
}
BENCHMARK(BM_RollPopupOpen)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
