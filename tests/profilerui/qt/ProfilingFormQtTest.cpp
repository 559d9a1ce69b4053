// The profiler window on the Qt window plugin (Qt's offscreen platform): a run of calls stopped
// into the three groupings, the callers and children shown, a filter typed, and the window
// rendered to a PNG under the build folder; a real statement import of the driver, its file picked
// in the file-selection dialog, profiled and shown after Stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "QtTestSupport.h"
#include "TestTempFolder.h"
#include "backendprofiling/ProfilerAreas.h"
#include "base/Utf.h"
#include "components/FileSelectionDialog.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "driver/VelloncourtBank.h"
#include "driverui/DriverWindows.h"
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

/// The profiler window over ACtx's service, of a known size for the pictures, profiling.
profilerforms::TQvProfilingForm* StartedWindow(const IPtr<qrl::IQvApplicationContext>& ACtx) {
  // The window is made without an owner, so the test that receives it must call Free on it, while
  // the context it is connected to is still alive.
  auto* window = new profilerforms::TQvProfilingForm(nullptr);
  window->ConnectToAppContext(ACtx);
  window->Initialize();
  window->SetWindowState(wsNormal);
  window->SetBounds(20, 20, 1100, 700);
  // Started last, once the window is connected and initialized, so the calls a test makes next
  // fall inside the run. The test ends the run itself through actStop.
  window->actStart->Execute();
  return window;
}

TEST(QtProfilingForm, ARunShowsItsGroupingsCallersAndChildren) {
  String error;
  IWindowSystem* system = LoadNativeWindowSystem(error);
  ASSERT_NE(system, nullptr) << StringToUtf8(error);
  // Declared outside the inner block, so it is destroyed after the two Finalize calls at the end
  // and the window system outlasts the units.
  TScopedWindowSystem installed(system);
  qrl::InitializeAppContextUnit();
  profilerforms::InitializeProfilerFormsUnit();
  {
    // A context of the test's own, not the process-wide one. The block around it releases the
    // context, service and store references before the units are finalized.
    auto ctx = New<qrl::TQvApplicationContext>();
    ctx.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(profiler::IQvProfilerACe::IID,
                                                                      New<profiler::TQvProfilerACe>());
    auto ace = IPtr<qrl::IQvApplicationContext>(ctx)->GetExtension<profiler::IQvProfilerACe>();
    auto controller = ace.As<profiler::IQvProfilerACeController>();
    // The codes BO and DT are the ones the calls below pass as their area.
    controller->RegisterArea(New<profiler::TQvProfilerAreaFrame>(u"BO", u"Business objects"));
    controller->RegisterArea(New<profiler::TQvProfilerAreaFrame>(u"DT", u"Data sets"));
    auto store = New<profiler::TQvProfilerDataStore>();
    store->Init();
    controller->SetDataStore(store);
    profilerforms::TQvProfilingForm* window = StartedWindow(IPtr<qrl::IQvApplicationContext>(ctx));
    // The clock is moved by hand, so the recorded times are the same on any machine.
    int64_t t = 1000;
    // Enters at the current time, moves 10 on, makes the inner calls, moves ALength on and exits.
    // Load thus lasts 400010. Import lasts 10 + 400010 + 50010 + 120010 + 900000 = 1470040, of
    // which 900010 is its own time.
    const auto call = [&](const String& AArea, const String& AClass, const String& AMethod, int64_t ALength, auto AInner) {
      controller->EnterProc(AArea, AClass, AMethod, nullptr, t);
      t += 10;
      AInner();
      t += ALength;
      controller->ExitProc(AArea, AClass, AMethod, nullptr, t);
    };
    // Three rounds of four calls make twelve calls but only four different methods, which is why
    // the method list is expected to hold four rows.
    for (int i = 0; i < 3; ++i)
      call(u"BO", u"TStatement", u"Import", 900000, [&] {
        call(u"DT", u"TStatementRows", u"Load", 400000, [] {});
        call(u"BO", u"TPayment", u"Validate", 50000, [] {});
        call(u"BO", u"TPayment", u"Save", 120000, [] {});
      });
    // The lists are read only after the run is stopped.
    window->actStop->Execute();
    auto* frame = window->FrameAreaClassMethod();
    // The button is put down before its handler runs with it as the sender, so the handler finds
    // the state a click would leave.
    frame->tbShowCallers->SetDown(true);
    frame->actShowCallersExecute(frame->tbShowCallers);
    frame->tbShowChildrenCalls->SetDown(true);
    frame->actShowChildrenCallsExecute(frame->tbShowChildrenCalls);
    // The import, whose children are the three calls it makes.
    for (Integer i = 0; i < frame->lvMethodStatistics->ItemCount(); ++i)
      if (frame->GetVisibleStatistics(i)->GetDisplayMethod() == u"BO.TStatement.Import") frame->lvMethodStatistics->SetItemIndex(i);
    window->BeforeShow();
    window->Show();
    // Showing, layout and painting go through the event queue, and handling one event can post
    // another. Several rounds let the window settle before it is grabbed.
    for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
    EXPECT_EQ(frame->lvMethodStatistics->ItemCount(), 4);
    EXPECT_EQ(frame->lvChildrenCalls->ItemCount(), 3) << "Import calls three methods";
    QWidget* top = qttest::FindWidget("ProfilingForm");
    ASSERT_NE(top, nullptr);
    const QImage shot = top->grab().toImage();
    // save returns false when the file cannot be written, so a missing picture folder fails the
    // test here.
    ASSERT_TRUE(shot.save(QString::fromStdString((qttest::ShotDir() / "qt_profiler_window.png").string())));
    // The filter [.]load$ leaves one row.
    if (TCustomEdit* edit = frame->edMethodStatisticsFilter->EditPart()) edit->SetText(u"[.]load$");
    // The same text goes into the inner edit, when there is one, and into the control, so the two
    // agree when RefreshFilter runs.
    frame->edMethodStatisticsFilter->SetText(u"[.]load$");
    frame->RefreshFilter();
    for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
    // Only DT.TStatementRows.Load ends in the pattern. It is written with a capital L, so the row
    // also shows that the filter ignores case.
    EXPECT_EQ(frame->lvMethodStatistics->ItemCount(), 1);
    ASSERT_TRUE(top->grab().toImage().save(
        QString::fromStdString((qttest::ShotDir() / "qt_profiler_window_filtered.png").string())));
    // The window goes first because it still uses the service, then the store, then the context
    // that holds the service.
    window->Free();
    store->Dispose();
    ctx.As<qrl::IQvDisposable>()->Dispose();
  }
  profilerforms::FinalizeProfilerFormsUnit();
  qrl::FinalizeAppContextUnit();
}

TEST(QtProfilingForm, ARealStatementImportIsProfiledAndStopShowsItsRows) {
  namespace fs = std::filesystem;
  mirvanetest::TempFolder temp{"mirvane-profiled-import-"};
  const fs::path in = fs::path(temp.Path()) / "in";
  fs::create_directories(in);
  // One statement line of 35 fields with one payment.
  std::string line;
  // A semicolon goes before each field but the first, giving 34 separators. Counted from zero,
  // field 7 holds the amount +0000100, field 18 holds 1, and the rest are empty quotes.
  for (int field = 0; field < 35; ++field)
    line += std::string(field ? ";" : "") + (field == 18 ? "\"1\"" : field == 7 ? "\"+0000100\"" : "\"\"");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the import opens it.
  std::ofstream(in / "vypis_01.TXT") << line << "\r\n";

  qrl::InitializeAppContextUnit();
  core::InitializeParamsUnit();
  driverui::InitializeQCLUnit();
  profilerforms::InitializeProfilerFormsUnit();
  {
    // The profiler service of the process-wide context, with the platform's areas, as the module has it.
    IPtr<qrl::IQvApplicationContext> ctx = qrl::GetGlobalAppContext();
    ctx.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(profiler::IQvProfilerACe::IID,
                                                                      New<profiler::TQvProfilerACe>());
    auto ace = ctx->GetExtension<profiler::IQvProfilerACe>();
    // These are the platform's own areas instead of two made by hand, so the row names checked
    // below come from real driver and dialog code.
    profilerw::RegisterProfilerAreas(ace, ctx);
    auto store = New<profiler::TQvProfilerDataStore>();
    store->Init();
    ace.As<profiler::IQvProfilerACeController>()->SetDataStore(store);

    auto driver = std::make_unique<hbd::TQvVelloncourtBankHBDriver>();
    core::TQvParameters params;
    // ImportPath names the folder and not the file, which leaves the import to ask for the file in
    // its dialog.
    params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(Utf8ToString(in.string()));
    driver->SaveProperties(params);
    driver->SetExtraProperty(u"RunVisual", u"A");

    profilerforms::TQvProfilingForm* window = StartedWindow(ctx);
    // The user picks the file in the dialog with Enter.
    bool picked = false;
    // ReceiveBankStatement does not return while its dialog is open, so the key press has to come
    // from a timer that fires inside the dialog's event loop.
    QTimer robot;
    QObject::connect(&robot, &QTimer::timeout, [&] {
      auto* dialog = dynamic_cast<qcl::TQvFileSelectionDialog*>(Screen()->ActiveCustomForm());
      // Ticks before the dialog is up, or with another form active, do nothing. Once picked is
      // set, later ticks send no second Enter.
      if (picked || !dialog || !dialog->Showing()) return;
      QWidget* list = qttest::FindWidget("grdList");
      // The list may not exist yet on this tick; the next one looks again.
      if (!list) return;
      qttest::Key(list, Qt::Key_Return, "\r");
      picked = true;
    });
    robot.start(20);
    EXPECT_GT(driver->ReceiveBankStatement(), 0) << "the statement document was made";
    robot.stop();
    EXPECT_TRUE(picked) << "the import asked for its file";
    window->actStop->Execute();

    // The import's time in its dialog is in the user-interaction area, one call.
    auto* frame = window->FrameAreaClassMethod();
    // Minus one stands for not found, so the assertion below stops the test before the value is
    // used as a row index.
    Integer row = -1;
    for (Integer i = 0; i < frame->lvMethodStatistics->ItemCount(); ++i)
      if (frame->GetVisibleStatistics(i)->GetDisplayMethod() == u"UI.QCLDialog.QvShowModal") row = i;
    ASSERT_GE(row, 0) << "the dialog of the import was profiled";
    EXPECT_EQ(frame->GetVisibleStatistics(row)->GetNumberOfCalls(), 1);
    frame->lvMethodStatistics->SetItemIndex(row);
    EXPECT_GE(window->FrameArea()->lvMethodStatistics->ItemCount(), 1);
    // The window is first shown here, after the import, when the file dialog is closed and the run
    // is stopped.
    window->BeforeShow();
    window->Show();
    for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
    QWidget* top = qttest::FindWidget("ProfilingForm");
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->grab().toImage().save(
        QString::fromStdString((qttest::ShotDir() / "qt_profiler_window_import.png").string())));
    // Here the context is the process-wide one, so the test does not dispose of it but leaves it
    // to FinalizeAppContextUnit.
    window->Free();
    driver.reset();
    store->Dispose();
  }
  profilerforms::FinalizeProfilerFormsUnit();
  driverui::FinalizeQCLUnit();
  // No scoped object puts the window system back in this test, so it is cleared by hand once the
  // window units are finalized.
  SetWindowSystem(nullptr);
  qrl::FinalizeAppContextUnit();
}

}  // namespace
