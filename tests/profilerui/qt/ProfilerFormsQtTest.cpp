// The detail forms on the Qt window plugin (Qt's offscreen platform), rendered to PNGs under the
// build folder: the TCP area's panel docked into a host window shows a call's data as a hex dump;
// the persistence action's check box, clicked with the mouse, wraps the long lines of its editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <string>

#include "QtTestSupport.h"
#include "backendprofiling/ProfilerPSAWrapper.h"
#include "backendprofiling/ProfilerTCPWrapper.h"
#include "base/Utf.h"
#include "components/QCLControls.h"
#include "components/QvStringGrid.h"
#include "profiler/ProfilerMethodCallData.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilerDetailForms.h"
#include "profilerui/ProfilerFormsDoubles.h"
#include "runtime/QvApplicationContext.h"
#include "scripteditor/ScriptSynEdit.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

using qttest::Env;
using qttest::FindWidget;
using qttest::ShotDir;

/// The Qt window system with the application context and the registered detail forms; Dock
/// makes the detail form of an area and docks its panel into a new host window.
class QtProfilerForms : public ::testing::Test {
 protected:
  void SetUp() override {
    String error;
    IWindowSystem* system = LoadNativeWindowSystem(error);
    ASSERT_NE(system, nullptr) << StringToUtf8(error);
    FInstalled.emplace(system);
    qrl::InitializeAppContextUnit();
    profilerforms::InitializeProfilerFormsUnit();
  }
  void TearDown() override {
    if (FHost) FHost->Free();
    if (!FInstalled) return;
    profilerforms::FinalizeProfilerFormsUnit();
    qrl::FinalizeAppContextUnit();
  }
  template <class TDetail, class TArea>
  TDetail* Dock(const IPtr<TArea>& AArea, const char16_t* AName, Integer AWidth, Integer AHeight) {
    FHost = new TForm(nullptr);
    FHost->SetName(AName);
    FHost->SetBounds(40, 40, AWidth, AHeight);
    auto* form = dynamic_cast<TDetail*>(AArea->CreateForm(FHost));
    if (form) form->SetDockTo(FHost);
    return form;
  }

  /// The persistence action's detail, docked into a shown host window named AName, for a call
  /// whose one parameter is a statement far wider than the editor; null when it cannot be made.
  profilerforms::TQvProfilerPSAAreaForm* ShowLongStatement(const char16_t* AName) {
    auto* form = Dock<profilerforms::TQvProfilerPSAAreaForm>(New<profilerw::TQvProfilerAreaPSA>(), AName, 520, 260);
    if (!form) return nullptr;
    String sql;
    for (int i = 0; i < 6; ++i)
      sql += u"SELECT ID, AMOUNT, CURRENCY FROM PAYMENT WHERE BATCH = " + IntToStr(i) + u" ";
    auto call = New<profiler::TQvProfilerMathodCallData>(u"PA", u"x", u"Load?O12sql=" + sql, 1u);
    form->UpdateData(New<profilerforms::test::TStatisticsDouble>(call));
    FHost->Show();
    for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
    return form;
  }

  std::optional<TScopedWindowSystem> FInstalled;
  TForm* FHost = nullptr;
};

TEST_F(QtProfilerForms, TcpDetailShowsTheCallsDataAsAHexDump) {
  auto* form = Dock<profilerforms::TQvProfilerTCPAreaForm>(New<profilerw::TQvProfilerAreaTCP>(),
                                                           u"ProfilerDetail", 900, 200);
  ASSERT_NE(form, nullptr);
  TForm* host = FHost;
  host->SetCaption(u"TCP/IP: Obj.Call.CallMethod");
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
    for (int x = cell.Left; x < cell.Right; ++x)
      dark += shot.pixelColor(gridAt + QPoint(x, y)).lightness() < 100 ? 1 : 0;
  EXPECT_GT(dark, 5) << "the byte's digits";
}

TEST_F(QtProfilerForms, TheWordWrapBoxWrapsTheLongLinesOfThePersistenceDetail) {
  auto* form = ShowLongStatement(u"ProfilerPADetail");
  ASSERT_NE(form, nullptr);
  auto* editor = form->synText;
  ASSERT_EQ(editor->Lines().Count(), 2) << StringToUtf8(editor->Text());

  QWidget* top = FindWidget("ProfilerPADetail");
  ASSERT_NE(top, nullptr);
  // Dark pixels of the text area in the editor's third row, and whether its horizontal bar shows.
  const auto look = [&](const char* AShot) {
    for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
    const QImage shot = top->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((ShotDir() / AShot).string())));
    const QPoint at = FindWidget("synText")->mapTo(top, QPoint(0, 0));
    const Integer lh = editor->LineHeight();
    int dark = 0;
    for (int y = 2 * lh; y < 3 * lh; ++y)
      for (int x = editor->GutterWidth() + 2; x < editor->ClientWidth(); ++x)
        dark += shot.pixelColor(at + QPoint(x, y)).lightness() < 100 ? 1 : 0;
    TRect bar, first, thumb, last;
    const bool hbar = GetScrollBarParts(editor->Handle(), SB_HORZ, bar, first, thumb, last);
    return std::pair<int, bool>(dark, hbar);
  };
  // A click on the box (AX pixels from its left edge; the clicks lie apart, so that two of them
  // do not make a double click).
  const auto click = [&](int AX) {
    QWidget* box = FindWidget("cbxWordWrap");
    ASSERT_NE(box, nullptr);
    const QPoint at(AX, box->height() / 2);
    for (auto [type, button, buttons] :
         {std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
      QMouseEvent e(type, at, box->mapToGlobal(at), button, buttons, Qt::NoModifier);
      QCoreApplication::sendEvent(box, &e);
      Application()->ProcessMessages();
    }
  };
  const auto [darkBefore, hbarBefore] = look("qt_profiler_pa_detail.png");
  EXPECT_EQ(darkBefore, 0) << "the long line runs past the right edge on its own row";
  EXPECT_TRUE(hbarBefore);
  click(8);
  EXPECT_TRUE(form->cbxWordWrap->Checked());
  const auto [darkWrapped, hbarWrapped] = look("qt_profiler_pa_detail_wrapped.png");
  EXPECT_GT(darkWrapped, 20) << "the line goes on in the rows below it";
  EXPECT_FALSE(hbarWrapped) << "wrapped lines need no horizontal bar";
  click(60);
  EXPECT_FALSE(form->cbxWordWrap->Checked());
  const auto [darkAgain, hbarAgain] = look("qt_profiler_pa_detail_unwrapped.png");
  EXPECT_EQ(darkAgain, 0);
  EXPECT_TRUE(hbarAgain);
}

// With the box checked, Up and Down in the editor go to the row shown above or below, also inside
// one wrapped line, keeping the caret's x as far as that row reaches; unchecked they go from line
// to line as before. Real clicks and key presses.
TEST_F(QtProfilerForms, UpAndDownInTheWrappedEditorMoveByTheRowsShown) {
  auto* form = ShowLongStatement(u"ProfilerRowsDetail");
  ASSERT_NE(form, nullptr);
  auto* editor = form->synText;
  ASSERT_EQ(editor->Lines().Count(), 2) << StringToUtf8(editor->Text());
  const auto send = [](QWidget* AWidget, QEvent::Type AType, QPoint AAt) {
    QMouseEvent e(AType, AAt, AWidget->mapToGlobal(AAt), Qt::LeftButton,
                  AType == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(AWidget, &e);
    Application()->ProcessMessages();
  };
  const auto click = [&](const char* AName, QPoint AAt) {
    QWidget* w = FindWidget(AName);
    ASSERT_NE(w, nullptr);
    send(w, QEvent::MouseButtonPress, AAt);
    send(w, QEvent::MouseButtonRelease, AAt);
  };
  const auto key = [&](int AKey) {
    qttest::Key(FindWidget("synText"), AKey);
    Application()->ProcessMessages();
  };
  QWidget* box = FindWidget("cbxWordWrap");
  ASSERT_NE(box, nullptr);
  click("cbxWordWrap", QPoint(8, box->height() / 2));
  ASSERT_TRUE(form->cbxWordWrap->Checked());
  for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
  const Integer lh = editor->LineHeight(), cw = editor->CharWidth();
  // A click on the fifth character of the long line's first row (the second row of the editor).
  const TPoint first = editor->RowColumnToPixels({1, 2});
  ASSERT_EQ(first.Y, lh);
  click("synText", QPoint(first.X + 4 * cw + 1, lh + lh / 2));
  ASSERT_EQ(editor->CaretXY(), (synedit::TBufferCoord{5, 2}));
  const TPoint start = editor->RowColumnToPixels(editor->CaretXY());
  struct Step {
    int key;
    Integer line;  // the line the caret is in after the key
    Integer rowsDown;  // its row, counted from the row the click chose
  };
  const Step steps[] = {{Qt::Key_Down, 2, 1}, {Qt::Key_Down, 2, 2}, {Qt::Key_Up, 2, 1}, {Qt::Key_Up, 2, 0},
                        {Qt::Key_Up, 1, -1}, {Qt::Key_Down, 2, 0}};
  for (const Step& st : steps) {
    key(st.key);
    const TPoint at = editor->RowColumnToPixels(editor->CaretXY());
    SCOPED_TRACE(testing::Message() << "after a key to row " << st.rowsDown);
    EXPECT_EQ(editor->CaretXY().Line, st.line);
    EXPECT_EQ(at.Y, start.Y + st.rowsDown * lh);
    EXPECT_EQ(at.X, start.X) << "the x is kept";
  }
  EXPECT_TRUE(qttest::FindWidget("ProfilerRowsDetail")->grab().toImage().save(
      QString::fromStdString((ShotDir() / "qt_profiler_pa_detail_wrapped_caret.png").string())));

  // Unchecked: Down goes to the next line at the same character.
  click("cbxWordWrap", QPoint(60, box->height() / 2));
  ASSERT_FALSE(form->cbxWordWrap->Checked());
  for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
  const TPoint top = editor->RowColumnToPixels({1, 1});
  click("synText", QPoint(top.X + 4 * cw + 1, top.Y + lh / 2));
  ASSERT_EQ(editor->CaretXY(), (synedit::TBufferCoord{5, 1}));
  key(Qt::Key_Down);
  EXPECT_EQ(editor->CaretXY(), (synedit::TBufferCoord{5, 2}));
}

}  // namespace
