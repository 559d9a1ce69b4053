// Trees and lists on the headless window system (the raster canvas):
// - BM_ListViewPaint and BM_TreePaint paint one screen of the virtual list view and of the virtual
//   tree; the baseline is 100 rows, and 100 000 rows must cost the same within 10%, as both ask
//   only for the rows on screen.
// - BM_TreeExpand expands a node of 10 000 children (made on demand) and collapses it again; the
//   target is under 50 ms per expansion.
// - BM_FilterKeystroke types one character into the profiler results view's filter over 100 000
//   statistics rows: re-filtering and repainting the view; the target is under 100 ms. The
//   baseline BM_FilterKeystrokeBaseline re-applies the empty filter (no pattern to match).
// - BM_ThreadsPaint paints the results view's list of threads; the baseline is 10 threads, and
//   8 000 must cost about the same, as a row's text is read by its index alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/SysUtils.h"
#include "controls/VirtualTrees.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerDataStore.h"
#include "profiler/ProfilerOutputStatistics.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilingHandlerFrame.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "BenchWindows.h"
#include "ui/HeadlessWindows.h"
#include "ui/ListView.h"

namespace {

using namespace vcl;

struct TRowSource {
  void Data(TObject*, TListItem* AItem) {
    AItem->SetCaption(u"BO.TStatement.Method" + IntToStr(AItem->Index()));
    for (int c = 0; c < 7; ++c) AItem->SubItems()->Add(u"0,001234");
  }
  void Text(qvcl::TBaseVirtualTree*, qvcl::PVirtualNode ANode, qvcl::TColumnIndex, String& AText) {
    AText = u"Uzel " + IntToStr(static_cast<Integer>(ANode->Index));
  }
  void InitChildren(qvcl::TBaseVirtualTree*, qvcl::PVirtualNode, Cardinal& ACount) { ACount = 10000; }
  void InitNode(qvcl::TBaseVirtualTree* T, qvcl::PVirtualNode, qvcl::PVirtualNode N, qvcl::TVirtualNodeInitStates& S) {
    if (T->GetNodeLevel(N) == 0) S |= qvcl::ivsHasChildren;
  }
} gRows;

/// A control of class T, AWidth x AHeight, on a shown form (freed with the scene).
template <class T>
struct TOnForm {
  TForm* Form = new TForm(nullptr);
  T* Control = new T(Form);
  TOnForm(Integer AWidth, Integer AHeight) {
    WS();
    Control->SetParent(Form);
    Control->SetBounds(0, 0, AWidth, AHeight);
  }
  ~TOnForm() { Form->Free(); }
  void Show() {
    Form->Show();
    Application()->ProcessMessages();
  }
};

void BM_ListViewPaint(benchmark::State& state) {
  TOnForm<TListView> scene(900, 20 + 30 * 17 + 20);
  TListView* view = scene.Control;
  for (int c = 0; c < 8; ++c) view->AddColumn(u"column", c == 0 ? 300 : 80, c == 0 ? taLeftJustify : taRightJustify);
  view->OnData = TLVOwnerDataEvent(&gRows, &TRowSource::Data);
  view->SetItemCount(static_cast<Integer>(state.range(0)));
  scene.Show();
  view->SetTopIndex(static_cast<Integer>(state.range(0) / 2));
  for (auto _ : state) view->Repaint();
}
BENCHMARK(BM_ListViewPaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TreePaint(benchmark::State& state) {
  TOnForm<qvcl::TVirtualStringTree> scene(400, 30 * 18 + 4);
  qvcl::TVirtualStringTree* tree = scene.Control;
  tree->OnGetText = qvcl::TVSTGetTextEvent(&gRows, &TRowSource::Text);
  tree->SetRootNodeCount(static_cast<Cardinal>(state.range(0)));
  scene.Show();
  tree->SetTopRow(static_cast<Integer>(state.range(0) / 2));
  for (auto _ : state) tree->Repaint();
}
BENCHMARK(BM_TreePaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TreeExpand(benchmark::State& state) {
  TOnForm<qvcl::TVirtualStringTree> scene(400, 30 * 18 + 4);
  qvcl::TVirtualStringTree* tree = scene.Control;
  tree->OnGetText = qvcl::TVSTGetTextEvent(&gRows, &TRowSource::Text);
  tree->OnInitNode = qvcl::TVTInitNodeEvent(&gRows, &TRowSource::InitNode);
  tree->OnInitChildren = qvcl::TVTInitChildrenEvent(&gRows, &TRowSource::InitChildren);
  scene.Show();
  for (auto _ : state) {
    tree->SetRootNodeCount(1);
    tree->SetExpanded(tree->GetFirst(), true);
    tree->Repaint();
    state.PauseTiming();
    tree->Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TreeExpand)->Unit(benchmark::kMillisecond);

/// A results view, made once per AThreads: for 0, over 100 000 methods called on one thread; else
/// over one method called on each of AThreads threads (the threads list then holds AThreads keys).
struct TResultsScene {
  IPtr<qrl::IQvApplicationContext> Ctx;
  IPtr<profiler::TQvProfilerDataStore> Store;
  IPtr<profiler::IQvProfilerOutput> Output;
  TForm* Form = nullptr;
  profilerforms::TQvProfilingHandlerFrame* Frame = nullptr;

  explicit TResultsScene(Integer AThreads) {
    WS();
    qrl::InitializeAppContextUnit();
    profilerforms::InitializeProfilerFormsUnit();
    Ctx = New<qrl::TQvApplicationContext>();
    Ctx.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(profiler::IQvProfilerACe::IID,
                                                                      New<profiler::TQvProfilerACe>());
    auto ace = Ctx->GetExtension<profiler::IQvProfilerACe>();
    auto controller = ace.As<profiler::IQvProfilerACeController>();
    controller->RegisterArea(New<profiler::TQvProfilerAreaFrame>(u"BO", u"Business objects"));
    Store = New<profiler::TQvProfilerDataStore>();
    Store->Init();
    controller->SetDataStore(Store);
    auto handler = ace.As<profiler::IQvProfilingHandler>();
    handler->Start();
    if (AThreads == 0) {
      for (Integer i = 0; i < 100000; ++i) {
        const String method = (i % 10 == 0 ? u"Load" : u"Method") + IntToStr(i);
        controller->EnterProc(u"BO", u"TStatement", method, nullptr, 10 * i);
        controller->ExitProc(u"BO", u"TStatement", method, nullptr, 10 * i + 5);
      }
    } else {
      for (uint32_t t = 1; t <= static_cast<uint32_t>(AThreads); ++t) {
        const uint32_t id = Store->GetMethodID(u"BO", u"TOrder", u"Load", t);
        Store->EnterProc(id, t, 100 * t, nullptr);
        Store->ExitProc(id, t, 100 * t + 50, nullptr);
      }
    }
    handler->Stop();
    Output = profiler::CFxProfilerOutputStatistic::New(handler);
    ace.As<profiler::IQvExportStatistics>()->Export(Output, profiler::ogbAreaClassMethod);
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1000, 700);
    Frame = new profilerforms::TQvProfilingHandlerFrame(Form);
    Frame->SetDockTo(Form);
    Frame->Initialize();
    Form->Show();
    Frame->SetMethodsList(Output.As<profiler::IQvMethodsList>());
    Application()->ProcessMessages();
  }
  ~TResultsScene() {
    Form->Free();
    profiler::CFxProfilerOutputStatistic::Dispose(Output);
    Store->Dispose();
    Ctx.As<qrl::IQvDisposable>()->Dispose();
  }
};

void Keystroke(benchmark::State& state, const String& AFirst, const String& ASecond) {
  TResultsScene& s = KeptScene<TResultsScene>(0);
  bool second = false;
  for (auto _ : state) {
    s.Frame->edMethodStatisticsFilter->SetText(second ? ASecond : AFirst);
    s.Frame->RefreshFilter();
    s.Frame->lvMethodStatistics->Update();
    second = !second;
  }
  state.counters["rows"] = s.Frame->lvMethodStatistics->ItemCount();
}

void BM_FilterKeystrokeBaseline(benchmark::State& state) { Keystroke(state, u"", u""); }
BENCHMARK(BM_FilterKeystrokeBaseline)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State& state) { Keystroke(state, u"load", u"load1"); }
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_ThreadsPaint(benchmark::State& state) {
  TResultsScene& s = KeptScene<TResultsScene>(static_cast<Integer>(state.range(0)));
  for (auto _ : state) s.Frame->tvThreads->Repaint();
  state.counters["threads"] = s.Frame->tvThreads->RootNodeCount();
}
BENCHMARK(BM_ThreadsPaint)->Arg(10)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] { KeptScenes<TResultsScene>().clear(); });
}
