// The profiler's window over a real profiler service and data store. Before every step the program
// being profiled calls one of five methods of two areas (recorded only while profiling is on).
// After every step: the statistics shown once the window turned the recorded calls into
// statistics count exactly the calls made since the last such turn, the three groupings agree
// (the same calls in all, one row per method, per area and method, per area), and a profile file
// loaded again shows what was saved in it.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Monkey.h"
#include "base/Utf.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerDataStore.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilingForm.h"
#include "runtime/QvApplicationContext.h"

namespace {

using monkey::Integer;
using monkey::Narrow;
using monkey::String;
using monkey::TSession;
using monkey::TStep;
using profilerforms::TQvProfilingForm;
using profilerforms::TQvProfilingHandlerFrame;

/// Calls by method ("AREA.Class.Method").
using TCalls = std::map<std::string, int64_t>;

TCalls CallsOf(profiler::IQvMethodsList* AList) {
  TCalls calls;
  if (!AList) return calls;
  for (int32_t i = 0; i < AList->GetCount(); ++i) {
    auto s = AList->GetItem(i);
    calls[Narrow(s->GetDisplayMethod())] += s->GetNumberOfCalls();
  }
  return calls;
}

int64_t Total(const TCalls& ACalls) {
  int64_t n = 0;
  for (const auto& [method, count] : ACalls) n += count;
  return n;
}

std::string Describe(const TCalls& ACalls) {
  std::string out;
  for (const auto& [method, count] : ACalls)
    out += (out.empty() ? "" : ", ") + method + " " + std::to_string(count);
  return out.empty() ? "none" : out;
}

/// The units and the context the window needs, for the scene's life.
struct TUnits : monkey::TAppContextUnit {
  TUnits() { profilerforms::InitializeProfilerFormsUnit(); }
  ~TUnits() { profilerforms::FinalizeProfilerFormsUnit(); }
};

class TProfilerScene : private TUnits, public monkey::TScene {
 public:
  TProfilerScene() {
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    FCtx.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(profiler::IQvProfilerACe::IID,
                                                                      vcl::New<profiler::TQvProfilerACe>());
    FAce = FCtx->GetExtension<profiler::IQvProfilerACe>();
    FController = FAce.As<profiler::IQvProfilerACeController>();
    for (const auto& [code, name] : {std::pair{u"BO", u"Business objects"}, std::pair{u"DT", u"Data sets"}})
      FController->RegisterArea(vcl::New<profiler::TQvProfilerAreaFrame>(code, name));
    FStore = vcl::New<profiler::TQvProfilerDataStore>();
    FStore->Init();
    FController->SetDataStore(FStore);
    FHandler = FAce.As<profiler::IQvProfilingHandler>();
    std::filesystem::create_directories(FFolder);
  }
  ~TProfilerScene() override {
    FreeForm();
    while (FHandler->GetEnabled()) FHandler->Stop();
    FStore->Dispose();
    FController = nullptr;
    FAce = nullptr;
    FHandler = nullptr;
    FCtx.As<qrl::IQvDisposable>()->Dispose();
    FCtx = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }

  void Open() override {
    FWindow = new TQvProfilingForm(nullptr);
    FWindow->ConnectToAppContext(FCtx);
    FWindow->Initialize();
    FWindow->AskSaveFileName = [this](String& AName) {
      AName = File();
      return true;
    };
    FWindow->AskOpenFileName = [this](String& AName) {
      AName = File();
      return std::filesystem::exists(FFolder / "run.ap");
    };
    FWindow->SetBounds(0, 0, 640, 420);
    SetForm(FWindow);
    FWindow->Show();
    FShown = Shown();
  }
  vcl::TControl* Target() override { return Form() ? Frame()->lvMethodStatistics : nullptr; }
  vcl::TWinControl* Other() override { return Form() ? Frame()->edMethodStatisticsFilter : nullptr; }

  void BeforeStep(const TStep& AStep, TSession& ASession) override {
    FAfterQueued = FAfterQueued || AStep.Queued;
    // The program being profiled calls a method; the service keeps it while profiling is on.
    static const char16_t* const kMethods[][3] = {{u"BO", u"TOrder", u"Load"},
                                                  {u"BO", u"TOrder", u"Save"},
                                                  {u"DT", u"TItems", u"LOAD"},
                                                  {u"DT", u"TItems", u"Loader"},
                                                  {u"BO", u"TStatement", u"Validate"}};
    const auto& m = kMethods[ASession.StepIndex() % 5];
    const bool kept = FHandler->GetEnabled();
    FTicks += 100;
    FController->EnterProc(m[0], m[1], m[2], nullptr, FTicks);
    FController->ExitProc(m[0], m[1], m[2], nullptr, FTicks + 40 + 10 * (ASession.StepIndex() % 7));
    if (kept) ++FRecorded[Narrow(m[0]) + "." + Narrow(m[1]) + "." + Narrow(m[2])];
  }

  void Check(const TStep& AStep, TSession& ASession) override {
    const bool afterQueued = std::exchange(FAfterQueued, false);
    if (!Form()) {
      FShown = nullptr;
      return;
    }
    profiler::IQvMethodsList* shown = Shown();
    if (shown == FShown) return;
    FShown = shown;
    if (!shown) return;
    const TCalls calls = CallsOf(shown);
    const TCalls byAreaMethod = CallsOf(FWindow->FrameAreaMethod()->MethodsList().get());
    const TCalls byArea = CallsOf(FWindow->FrameArea()->MethodsList().get());
    // The three groupings show the same calls: one row per method, per area and method, per area.
    std::set<std::string> areaMethods, areas;
    for (const auto& [method, count] : calls) {
      const size_t dot = method.find('.'), last = method.rfind('.');
      areas.insert(method.substr(0, dot));
      areaMethods.insert(method.substr(0, dot) + method.substr(last));
    }
    if (Total(byAreaMethod) != Total(calls) || Total(byArea) != Total(calls) ||
        byAreaMethod.size() != areaMethods.size() || byArea.size() != areas.size())
      ASession.Fail("the groupings disagree", "by method: " + Describe(calls) + "; by area and method: " +
                                                  Describe(byAreaMethod) + "; by area: " + Describe(byArea));
    if (!FWindow->FileName().empty()) {
      // A profile file: what was saved in it.
      if (FSaved && calls != *FSaved)
        ASession.Fail("a loaded profile differs from the saved one",
                      "saved: " + Describe(*FSaved) + "; shown after loading: " + Describe(calls));
      return;
    }
    // Fresh statistics: the calls made since the statistics were last made.
    if (!afterQueued && calls != FRecorded)
      ASession.Fail(
          "the statistics are not the recorded calls",
          "recorded since the last statistics: " + Describe(FRecorded) + "; shown: " + Describe(calls));
    FRecorded.clear();
  }

 private:
  String File() const { return vcl::Utf8ToString((FFolder / "run.ap").string()); }
  TQvProfilingHandlerFrame* Frame() const {
    const Integer page = FWindow->pgcGroupBy->ActivePageIndex();
    return page == 1   ? FWindow->FrameAreaMethod()
           : page == 2 ? FWindow->FrameArea()
                       : FWindow->FrameAreaClassMethod();
  }
  /// The statistics the first view shows (null: none); saved ones are noted as they are written.
  profiler::IQvMethodsList* Shown() {
    profiler::IQvMethodsList* list = FWindow->FrameAreaClassMethod()->MethodsList().get();
    if (list && FWindow->FileName() == File() && std::filesystem::exists(FFolder / "run.ap") &&
        list == FShown)
      FSaved = CallsOf(list);
    return list;
  }

  vcl::IPtr<qrl::IQvApplicationContext> FCtx;
  vcl::IPtr<profiler::IQvProfilerACe> FAce;
  vcl::IPtr<profiler::IQvProfilerACeController> FController;
  vcl::IPtr<profiler::IQvProfilingHandler> FHandler;
  vcl::IPtr<profiler::TQvProfilerDataStore> FStore;
  /// A folder of the scene's own (the sequences of one process follow each other).
  std::filesystem::path FFolder =
      std::filesystem::temp_directory_path() /
      ("monkey_profiler_" + std::to_string(::getpid()) + "_" + std::to_string(++FScenes));
  static inline int FScenes = 0;
  TQvProfilingForm* FWindow = nullptr;
  profiler::IQvMethodsList* FShown = nullptr;
  TCalls FRecorded;
  std::optional<TCalls> FSaved;
  int64_t FTicks = 0;
  bool FAfterQueued = false;
};

}  // namespace

const monkey::TKind& MonkeyKind_profiler() {
  static const monkey::TKind kind = [] {
    monkey::TKind k{"profiler", "the profiler's window over a real service: start, stop, statistics, files",
                    [](uint64_t) { return std::make_unique<TProfilerScene>(); }};
    k.ShortCutKeys = 50;
    k.Steps = 100;
    k.Mix.Key = 60;
    return k;
  }();
  return kind;
}
