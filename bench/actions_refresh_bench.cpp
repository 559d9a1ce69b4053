// Refreshing the user interface of an action list. BM_RefreshActions: nothing changed since the
// last refresh, so the action-list controller keeps its buttons and menu items and only prepares
// each action again. BM_RebuildActions: a setting the controls are made from changes before every
// refresh, so the controller frees and makes a button and a menu item per action and lays the
// control box out once. Refreshing 1 action is the baseline; 50, 200, 500 and 1 000 actions should
// cost about the same per action (the complexity line says how the time grows with the count).
#include <benchmark/benchmark.h>

#include "base/SysUtils.h"
#include "components/QCLActionListController.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"
#include "ui/Menus.h"

namespace {

using vcl::Integer;

struct TScene {
  Integer Actions = 0;
  vcl::TForm* Form = nullptr;
  qcl::TQvActionListController* Controller = nullptr;

  explicit TScene(Integer AActions) : Actions(AActions) {
    WS();
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    auto* list = new vcl::TActionList(Form);
    for (Integer i = 0; i < AActions; ++i) {
      auto* a = new qcl::TQCLAction(Form);
      a->SetName(u"Akce" + vcl::IntToStr(i));
      a->SetCaption(u"Akce číslo " + vcl::IntToStr(i));
      a->SetShortCut(vcl::ShortCut(static_cast<vcl::Word>(0x70 + i % 12), 0));  // F1 .. F12, shared
      a->SetActionList(list);
    }
    auto* box = new qcl::TQvControlBox(Form);
    box->SetParent(Form);
    box->SetAlign(vcl::alLeft);
    auto* menu = new vcl::TPopupMenu(Form);
    Controller = new qcl::TQvActionListController(Form);
    Controller->SetControlBox(box);
    Controller->SetMenuItem(menu->Items());
    Controller->SetActionList(list);
  }
};

/// One scene at a time: the scene of another count is freed (with its form, while the window system
/// runs) before the next is made, so each count is measured over a heap that holds its own scene
/// only. The last scene lives until the process ends: freeing it after the window system's own
/// statics went away would reach windows that are gone.
TScene& Scene(Integer AActions) {
  static TScene* scene = nullptr;
  if (scene && scene->Actions != AActions) {
    scene->Form->Free();
    delete scene;
    scene = nullptr;
  }
  if (!scene) scene = new TScene(AActions);
  return *scene;
}

void BM_RefreshActions(benchmark::State& state) {
  const auto n = static_cast<Integer>(state.range(0));
  TScene& scene = Scene(n);
  for (auto _ : state) scene.Controller->RefreshActions();
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RefreshActions)->Arg(1)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void BM_RebuildActions(benchmark::State& state) {
  const auto n = static_cast<Integer>(state.range(0));
  TScene& scene = Scene(n);
  Integer margin = 10;
  for (auto _ : state) {
    margin = margin == 10 ? 11 : 10;
    scene.Controller->SetMarginWidth(margin);
    scene.Controller->RefreshActions();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RebuildActions)->Arg(1)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
