// The profiler window on the Qt window plugin (Qt's offscreen platform): a run of calls stopped
// into the three groupings, the callers and children shown, a filter typed, and the window
// rendered to a PNG under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <string>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerDataStore.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilingForm.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

TEST(QtProfilingForm, ARunShowsItsGroupingsCallersAndChildren) {
  String error;
  IWindowSystem* system = LoadNativeWindowSystem(error);
  ASSERT_NE(system, nullptr) << StringToUtf8(error);
  TScopedWindowSystem installed(system);
  qrl::InitializeAppContextUnit();
  profilerforms::InitializeProfilerFormsUnit();
  {
    auto ctx = New<qrl::TQvApplicationContext>();
    ctx.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(profiler::IQvProfilerACe::IID,
                                                                      New<profiler::TQvProfilerACe>());
    auto ace = IPtr<qrl::IQvApplicationContext>(ctx)->GetExtension<profiler::IQvProfilerACe>();
    auto controller = ace.As<profiler::IQvProfilerACeController>();
    controller->RegisterArea(New<profiler::TQvProfilerAreaFrame>(u"BO", u"Business objects"));
    controller->RegisterArea(New<profiler::TQvProfilerAreaFrame>(u"DT", u"Data sets"));
    auto store = New<profiler::TQvProfilerDataStore>();
    store->Init();
    controller->SetDataStore(store);
    auto* window = new profilerforms::TQvProfilingForm(nullptr);
    window->ConnectToAppContext(ctx);
    window->Initialize();
    window->SetBounds(20, 20, 1100, 700);
    window->actStart->Execute();
    int64_t t = 1000;
    const auto call = [&](const String& AArea, const String& AClass, const String& AMethod, int64_t ALength, auto AInner) {
      controller->EnterProc(AArea, AClass, AMethod, nullptr, t);
      t += 10;
      AInner();
      t += ALength;
      controller->ExitProc(AArea, AClass, AMethod, nullptr, t);
    };
    for (int i = 0; i < 3; ++i)
      call(u"BO", u"TStatement", u"Import", 900000, [&] {
        call(u"DT", u"TStatementRows", u"Load", 400000, [] {});
        call(u"BO", u"TPayment", u"Validate", 50000, [] {});
        call(u"BO", u"TPayment", u"Save", 120000, [] {});
      });
    window->actStop->Execute();
    auto* frame = window->FrameAreaClassMethod();
    frame->tbShowCallers->SetDown(true);
    frame->actShowCallersExecute(frame->tbShowCallers);
    frame->tbShowChildrenCalls->SetDown(true);
    frame->actShowChildrenCallsExecute(frame->tbShowChildrenCalls);
    // The import, whose children are the three calls it makes.
    for (Integer i = 0; i < frame->lvMethodStatistics->ItemCount(); ++i)
      if (frame->GetVisibleStatistics(i)->GetDisplayMethod() == u"BO.TStatement.Import") frame->lvMethodStatistics->SetItemIndex(i);
    window->BeforeShow();
    window->Show();
    for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
    EXPECT_EQ(frame->lvMethodStatistics->ItemCount(), 4);
    EXPECT_EQ(frame->lvChildrenCalls->ItemCount(), 3) << "Import calls three methods";
    QWidget* top = qttest::FindWidget("ProfilingForm");
    ASSERT_NE(top, nullptr);
    const QImage shot = top->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((qttest::ShotDir() / "qt_profiler_window.png").string())));
    // The filter [.]load$ leaves one row.
    if (TCustomEdit* edit = frame->edMethodStatisticsFilter->EditPart()) edit->SetText(u"[.]load$");
    frame->edMethodStatisticsFilter->SetText(u"[.]load$");
    frame->RefreshFilter();
    for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
    EXPECT_EQ(frame->lvMethodStatistics->ItemCount(), 1);
    ASSERT_TRUE(top->grab().toImage().save(
        QString::fromStdString((qttest::ShotDir() / "qt_profiler_window_filtered.png").string())));
    window->Free();
    store->Dispose();
    ctx.As<qrl::IQvDisposable>()->Dispose();
  }
  profilerforms::FinalizeProfilerFormsUnit();
  qrl::FinalizeAppContextUnit();
}

}  // namespace
