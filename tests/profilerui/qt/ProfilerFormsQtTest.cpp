// The TCP area's detail form on the Qt window plugin (Qt's offscreen platform): the form's panel
// docked into a host window shows a call's data as a hex dump, rendered to a PNG under the build
// folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>

#include "backendprofiling/ProfilerTCPWrapper.h"
#include "components/QvStringGrid.h"
#include "profiler/ProfilerMethodCallData.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilerDetailForms.h"
#include "profilerui/ProfilerFormsDoubles.h"
#include "runtime/QvApplicationContext.h"
#include "QtTestSupport.h"
#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

using qttest::Env;
using qttest::FindWidget;
using qttest::ShotDir;

TEST(QtProfilerForms, TcpDetailShowsTheCallsDataAsAHexDump) {
  String error;
  IWindowSystem* system = LoadNativeWindowSystem(error);
  ASSERT_NE(system, nullptr) << StringToUtf8(error);
  TScopedWindowSystem installed(system);
  qrl::InitializeAppContextUnit();
  profilerforms::InitializeProfilerFormsUnit();
  {
    auto* host = new TForm(nullptr);
    host->SetName(u"ProfilerDetail");
    host->SetCaption(u"TCP/IP: Obj.Call.CallMethod");
    host->SetBounds(40, 40, 900, 200);
    auto area = New<profilerw::TQvProfilerAreaTCP>();
    auto* form = dynamic_cast<profilerforms::TQvProfilerTCPAreaForm*>(area->CreateForm(host));
    ASSERT_NE(form, nullptr);
    form->SetDockTo(host);
    std::string bytes = "Mirvane: platba 1 200,50 Kč";
    bytes.push_back('\0');
    bytes += "\x01\x02 statement 2026-12-12 / TCP 24 bytes a row";
    String hex;
    for (unsigned char b : bytes) {
      static const char digits[] = "0123456789ABCDEF";
      hex.push_back(digits[b >> 4]);
      hex.push_back(digits[b & 15]);
    }
    auto call = New<profiler::TQvProfilerMathodCallData>(u"TCP", u"x", u"Obj?Call?3?" + hex, 1u);
    form->UpdateData(New<profilerforms::test::TStatisticsDouble>(call));
    host->Show();
    for (int i = 0; i < 5; ++i) Application()->ProcessMessages();

    qcl::TQvStringGrid* grid = form->grdData;
    EXPECT_EQ(grid->RowCount(), static_cast<Integer>((bytes.size() + 23) / 24));
    EXPECT_EQ(StringToUtf8(grid->Cells(0, 1)), "00000018:");
    QWidget* top = FindWidget("ProfilerDetail");
    ASSERT_NE(top, nullptr);
    const QImage shot = top->grab().toImage();
    const std::string path = (ShotDir() / "qt_profiler_tcp_detail.png").string();
    ASSERT_TRUE(shot.save(QString::fromStdString(path)));
    // Text in the first byte cell of the first row: some dark pixels.
    const QPoint gridAt = FindWidget("grdData")->mapTo(top, QPoint(0, 0));
    const TRect cell = grid->CellRect(1, 0);
    int dark = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = cell.Left; x < cell.Right; ++x) dark += shot.pixelColor(gridAt + QPoint(x, y)).lightness() < 100 ? 1 : 0;
    EXPECT_GT(dark, 5) << "the byte's digits";
    host->Free();
  }
  profilerforms::FinalizeProfilerFormsUnit();
  qrl::FinalizeAppContextUnit();
}

}  // namespace
