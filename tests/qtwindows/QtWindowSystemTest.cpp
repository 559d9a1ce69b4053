// The Qt window plugin on Qt's offscreen platform: a form with an edit, a button and a custom
// painted grid (Czech text) is rendered to a PNG under the build folder and compared with the
// expected picture; real Qt input events reach the controls as their messages.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "FormCloser.h"
#include "QtTestSupport.h"
#include "base/Utf.h"
#include "texteditor/SynEdit.h"
#include "texteditor/SynEditHighlighter.h"
#include "ui/Clipbrd.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

/// A one-line edit: sunken frame, its text, a caret at the end while focused; typed characters
/// are appended, Backspace removes the last.
class TTestEdit : public TCustomControl {
  // The handlers for WM_CHAR, WM_SETFOCUS and WM_KILLFOCUS pass the message to the base first and
  // then do their own part; the one for WM_GETDLGCODE answers alone.
  VCL_CLASS(TTestEdit, TCustomControl)
  VCL_MESSAGE_HANDLERS(TTestEdit, TCustomControl, {WM_CHAR, &TTestEdit::WMChar},
                       {WM_SETFOCUS, &TTestEdit::WMSetFocus}, {WM_KILLFOCUS, &TTestEdit::WMKillFocus},
                       {WM_GETDLGCODE, &TTestEdit::WMGetDlgCode})
 public:
  explicit TTestEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    SetTabStop(true);
    SetColor(clWindow);
  }
  // The log of WM_LBUTTONDOWN and WM_CHAR in order of arrival; the input test searches it to prove
  // that typed text came as a message and not by some other way.
  std::vector<Cardinal> Messages;

 protected:
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    P.ExStyle |= WS_EX_CLIENTEDGE;
  }
  // The whole client area is filled first, so a character that Backspace removed leaves no trace.
  // The text starts at (2, 2), the offset that PlaceCaret also counts from.
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    Canvas()->TextOut(2, 2, Text());
  }
  void MouseDown(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
    Messages.push_back(WM_LBUTTONDOWN);
    SetFocus();
    TCustomControl::MouseDown(B, S, X, Y);
  }
  // Backspace takes off the last code unit, characters from 32 up are appended, and other control
  // characters change nothing. With a text ending in "kůň", Backspace and then "ě" give "kůě".
  void WMChar(TMessage& M) {
    Messages.push_back(WM_CHAR);
    Inherited<TCustomControl>(M);
    const Char c = static_cast<Char>(M.WParam);
    if (c == VK_BACK) {
      String t = Text();
      // pop_back on an empty string is undefined, so Backspace in an empty edit has to stop here.
      if (!t.empty()) t.pop_back();
      SetText(t);
    } else if (c >= 32) {
      SetText(Text() + c);
    }
    // The new text has another width, so both the picture and the caret's place are out of date
    // after each character.
    Invalidate();
    PlaceCaret();
  }
  // The caret is created, placed and only then shown, so it does not appear at a stale position.
  // It is made anew each time the focus comes, because WMKillFocus destroys it.
  void WMSetFocus(TMessage& M) {
    Inherited<TCustomControl>(M);
    CreateCaret(Handle(), 1, Canvas()->TextHeight(u"Ž"));
    PlaceCaret();
    ShowCaret(Handle());
  }
  void WMKillFocus(TMessage& M) {
    Inherited<TCustomControl>(M);
    DestroyCaret();
  }
  // Characters and arrows are asked for, but not Tab (no DLGC_WANTTAB), so Tab stays a navigation
  // key. The input test relies on this when it tabs from the edit to the button.
  void WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS; }
  void PlaceCaret() {
    // This also runs outside Paint, so the canvas is given the control's font before the text is
    // measured; with another font the caret would miss the end of the text.
    Canvas()->Font()->Assign(*Font());
    SetCaretPos(2 + Canvas()->TextWidth(Text()), 2);
  }
};

/// A push button: raised frame, centred caption, a click on release over it.
class TTestButton : public TCustomControl {
  VCL_CLASS(TTestButton, TCustomControl)
 public:
  explicit TTestButton(TComponent* AOwner) : TCustomControl(AOwner) {
    SetTabStop(true);
    SetColor(clBtnFace);
  }

 protected:
  // The highlight runs just inside the shadow frame. On a client area of 100 by 24 it goes from
  // (1, 22) up to (1, 1) and then right towards x = 99; a line leaves out its end point, so the
  // frame's last column stays untouched.
  void Paint() override {
    TRect r = ClientRect();
    Canvas()->Pen()->SetColor(clBtnShadow);
    Canvas()->Brush()->SetColor(clBtnFace);
    Canvas()->Rectangle(r);
    Canvas()->Pen()->SetColor(clBtnHighlight);
    Canvas()->MoveTo(1, r.Bottom - 2);
    Canvas()->LineTo(1, 1);
    Canvas()->LineTo(r.Right - 1, 1);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextRect(r, Text(), tfCenter | tfVerticalCenter | tfSingleLine);
  }
  // The control takes the focus itself, which the input test checks after a click. No code in this
  // class raises OnClick; the click comes from the base, so the inherited call has to stay.
  void MouseDown(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
    SetFocus();
    TCustomControl::MouseDown(B, S, X, Y);
  }
};

/// A grid painted cell by cell: a grey title row, white cells, grid lines, Czech text.
class TTestGrid : public TCustomControl {
  VCL_CLASS(TTestGrid, TCustomControl)
 public:
  explicit TTestGrid(TComponent* AOwner) : TCustomControl(AOwner) { SetColor(clWindow); }
  // Three columns and four rows take 360 by 80 pixels, which fits the 370 by 146 the fixture gives
  // the grid. The picture test's sample points depend on these sizes.
  static constexpr Integer ColWidth = 120, RowHeight = 20;
  // Indexed by row and then column; row 0 holds the titles and is painted differently from the
  // rest.
  std::vector<std::vector<String>> Cells = {{u"Účet", u"Název", u"Částka"},
                                            {u"123-456", u"Příliš žluťoučký kůň", u"1 250,00"},
                                            {u"789-012", u"úpěl ďábelské ódy", u"-30,50"},
                                            {u"345-678", u"Čeřovka škeble", u"0,00"}};

 protected:
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    // The one-pixel border moves the client area by (1, 1), which is why the picture test adds 1
    // to both coordinates of its samples in the grid.
    P.Style |= WS_BORDER;
  }
  void Paint() override {
    for (size_t row = 0; row < Cells.size(); ++row)
      for (size_t col = 0; col < Cells[row].size(); ++col) {
        // Bounds takes a corner and a size, so row 1, column 2 covers x from 240 to 359 and y from
        // 20 to 39. The grid lines use the cell's own last column and row of pixels, x = 359 and y
        // = 39 here, so neighbours do not paint over them.
        const TRect cell = Bounds(static_cast<Integer>(col) * ColWidth, static_cast<Integer>(row) * RowHeight, ColWidth, RowHeight);
        Canvas()->Brush()->SetColor(row == 0 ? clBtnFace : (row % 2 ? clWindow : TColor(0xF8F0E8)));
        Canvas()->FillRect(cell);
        Canvas()->Pen()->SetColor(clSilver);
        Canvas()->MoveTo(cell.Right - 1, cell.Top);
        Canvas()->LineTo(cell.Right - 1, cell.Bottom);
        Canvas()->MoveTo(cell.Left, cell.Bottom - 1);
        Canvas()->LineTo(cell.Right, cell.Bottom - 1);
        Canvas()->Font()->SetStyle(row == 0 ? fsBold : 0);
        // With a clear brush the text is drawn over the filled cell without a background box of
        // its own.
        Canvas()->Brush()->SetStyle(bsClear);
        TRect text = cell;
        text.Inflate(-3, 0);
        // The amounts in column 2 are aligned right, but their title in row 0 stays left like the
        // other titles.
        Canvas()->TextRect(text, Cells[row][col], tfVerticalCenter | tfSingleLine | (col == 2 && row ? tfRight : tfLeft));
      }
  }
};

struct TClickCounter : TObject {
  int Clicks = 0;
  void Click(TObject*) { ++Clicks; }
};

/// The share of pixels that differ by more than ATolerance in a channel; 1 when the sizes differ.
double DifferentShare(const QImage& A, const QImage& B, int ATolerance) {
  // Besides giving the worst share, this keeps the loops below from reading pixels that B does not
  // have.
  if (A.size() != B.size()) return 1;
  // Both pictures are brought to one format without alpha, so a difference in how they are stored,
  // such as between a grab and a loaded PNG, does not count.
  const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
  long long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // One channel is enough, and a pixel counts once however many channels differ. With a
      // tolerance of 48 a difference of 48 still passes and 49 counts.
      if (std::abs(qRed(p) - qRed(q)) > ATolerance || std::abs(qGreen(p) - qGreen(q)) > ATolerance ||
          std::abs(qBlue(p) - qBlue(q)) > ATolerance)
        ++differing;
    }
  return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

using qttest::Env;
using qttest::FindWidget;
using qttest::ShotDir;

// First of all tests: the plugin must not be loaded without a display (the toolkit would abort).
TEST(QtWindowSystem, WithoutADisplayThePluginIsNotLoadedAndTheErrorSaysWhy) {
  // The environment belongs to the whole process and the later tests need their platform back, so
  // the values are kept and restored at the end; one that reads as empty is left unset.
  const std::string platform = Env("QT_QPA_PLATFORM"), display = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  String error;
  // These checks are EXPECT and not ASSERT, so that a failure still reaches the lines that restore
  // the environment.
  EXPECT_EQ(LoadNativeWindowSystem(error), nullptr);
  EXPECT_NE(StringToUtf8(error).find("Pro okna není k dispozici žádný displej"), std::string::npos) << StringToUtf8(error);
  if (!platform.empty()) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

// Gives each test a shown form with an edit, a button and a grid on the plugin's window system.
// Tests find the Qt widgets by the names set here and reach the controls through the members.
class QtForm : public ::testing::Test {
 protected:
  void SetUp() override {
    String error;
    FSystem = LoadNativeWindowSystem(error);
    // A fatal failure here skips the test body but not TearDown, which therefore has to cope with
    // a form that was never made.
    ASSERT_NE(FSystem, nullptr) << StringToUtf8(error);
    ASSERT_EQ(FSystem->Name(), u"qt");
    // Installed before the first control is created and reset only after the form is freed, so the
    // controls live wholly within the time the plugin is the window system.
    FInstalled = std::make_unique<TScopedWindowSystem>(FSystem);
    FOrm = new TForm(nullptr);
    FOrm->SetName(u"MainForm");
    FOrm->SetCaption(u"Příkaz k úhradě");
    FOrm->SetBounds(40, 40, 400, 200);
    // The form owns the three controls, so freeing it frees them too; the member pointers must not
    // be used after that.
    FEdit = new TTestEdit(FOrm);
    FEdit->SetName(u"Edit");
    FEdit->SetBounds(10, 10, 250, 22);
    FEdit->SetText(u"Příliš žluťoučký kůň");
    FEdit->SetParent(FOrm);
    FButton = new TTestButton(FOrm);
    FButton->SetName(u"Button");
    FButton->SetBounds(280, 9, 100, 24);
    FButton->SetText(u"Uložit");
    FButton->OnClick = TNotifyEvent(&FCounter, &TClickCounter::Click);
    FButton->SetParent(FOrm);
    FGrid = new TTestGrid(FOrm);
    FGrid->SetName(u"Grid");
    FGrid->SetBounds(10, 44, 370, 146);
    FGrid->SetParent(FOrm);
    FOrm->Show();
    Pump();
  }
  void TearDown() override {
    // The form is null here when SetUp stopped early or when a test's paint handler has already
    // freed it.
    if (FOrm) FOrm->Free();
    FInstalled.reset();
  }
  // Handling one message can post others, so several rounds are run. The number is fixed, so a
  // window that keeps posting messages cannot hang the test here.
  void Pump() {
    for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
  }

  IWindowSystem* FSystem = nullptr;
  std::unique_ptr<TScopedWindowSystem> FInstalled;
  TClickCounter FCounter;
  TForm* FOrm = nullptr;
  TTestEdit* FEdit = nullptr;
  TTestButton* FButton = nullptr;
  TTestGrid* FGrid = nullptr;
};

TEST_F(QtForm, RendersLikeTheExpectedPicture) {
  QWidget* top = FindWidget("MainForm");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->windowTitle(), QString::fromUtf8("Příkaz k úhradě"));
  EXPECT_EQ(top->size(), QSize(400, 200));
  const QImage shot = top->grab().toImage();
  const std::string actual = (ShotDir() / "qt_form.png").string();
  // The picture is saved before the expected one is read, so it is there to compare even when the
  // expected one is missing.
  ASSERT_TRUE(shot.save(QString::fromStdString(actual)));
  const std::string expectedPath = Env("MIRVANE_TEST_DATA") + "/qtwin/qt_form.png";
  const QImage expected(QString::fromStdString(expectedPath));
  ASSERT_FALSE(expected.isNull()) << "no expected picture at " << expectedPath << "; this run's is " << actual;
  // The form has 400 x 200 = 80000 pixels, so fewer than 1600 may differ noticeably; that leaves
  // room for small differences in how glyphs are drawn.
  EXPECT_LT(DifferentShare(shot, expected, 48), 0.02) << "compare " << actual << " with " << expectedPath;
  // The grid's cells are where its painting put them: the title row grey, the first row white.
  const QPoint gridAt = FindWidget("Grid")->mapTo(top, QPoint(0, 0));
  // The samples lie halfway across the first column and 2 pixels below the top of their cells,
  // above the text: y = 2 is in the title row, y = 22 in the row that starts at 20.
  EXPECT_EQ(shot.pixelColor(gridAt + QPoint(1 + 60, 1 + 2)), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(shot.pixelColor(gridAt + QPoint(1 + 60, 1 + 22)), QColor(0xFF, 0xFF, 0xFF));
  // Text was painted in the edit (dark pixels in its first characters' cells).
  int dark = 0;
  const QPoint editAt = FindWidget("Edit")->mapTo(top, QPoint(2, 2));
  for (int y = 2; y < 15; ++y)
    for (int x = 2; x < 60; ++x) dark += shot.pixelColor(editAt + QPoint(x, y)).lightness() < 100 ? 1 : 0;
  EXPECT_GT(dark, 20);
}

// A paint handler that closes the form for good while Qt paints it (a repaint, or a grab of the
// window): the widget being painted outlives its paint, and the form is gone.
TEST_F(QtForm, APaintHandlerThatFreesTheFormEndsThePaint) {
  for (const bool grab : {false, true}) {
    SCOPED_TRACE(grab ? "a grab of the window" : "a repaint");
    // The first round uses the fixture's form and leaves FOrm null, so the second needs a new one.
    // It has no child controls; FEdit, FButton and FGrid went with the first form.
    if (!FOrm) {
      FOrm = new TForm(nullptr);
      FOrm->SetName(u"MainForm");
      FOrm->SetBounds(40, 40, 400, 200);
      FOrm->Show();
      Pump();
    }
    // The closer gets the address of the member and not the form itself, so that FOrm can become
    // null when the form goes. That is checked below and keeps TearDown from freeing it twice.
    mvtest::TFormCloser closer(&FOrm);
    FOrm->OnPaint = TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    if (grab) {
      QWidget* top = FindWidget("MainForm");
      ASSERT_NE(top, nullptr);
      // The grab paints the widget before it returns, so the handler frees the form in the middle
      // of this call.
      top->grab();
    } else {
      FOrm->Repaint();
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

TEST_F(QtForm, QtInputReachesTheControlsAsMessages) {
  QWidget* button = FindWidget("Button");
  QWidget* edit = FindWidget("Edit");
  ASSERT_TRUE(button && edit);
  const QPointF inButton(20, 10);
  QMouseEvent press(QEvent::MouseButtonPress, inButton, button->mapToGlobal(inButton), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // On release the button is named as the cause but no longer listed among those held down, as in
  // Qt's own events.
  QMouseEvent release(QEvent::MouseButtonRelease, inButton, button->mapToGlobal(inButton), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so the events can live on the stack.
  QCoreApplication::sendEvent(button, &press);
  QCoreApplication::sendEvent(button, &release);
  Pump();
  EXPECT_EQ(FCounter.Clicks, 1);
  EXPECT_TRUE(FButton->Focused());
  // A click in the edit focuses it; typed text arrives as WM_CHAR; Tab moves on to the button.
  const QPointF inEdit(30, 8);
  QMouseEvent press2(QEvent::MouseButtonPress, inEdit, edit->mapToGlobal(inEdit), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release2(QEvent::MouseButtonRelease, inEdit, edit->mapToGlobal(inEdit), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &press2);
  QCoreApplication::sendEvent(edit, &release2);
  Pump();
  EXPECT_TRUE(FEdit->Focused());
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString("\b"));
  // The key code says nothing here; the letter is carried only by the event's text, so this checks
  // the path from text to WM_CHAR.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("ě"));
  QCoreApplication::sendEvent(edit, &back);
  QCoreApplication::sendEvent(edit, &typed);
  Pump();
  EXPECT_EQ(StringToUtf8(FEdit->Text()), "Příliš žluťoučký kůě");
  EXPECT_NE(std::find(FEdit->Messages.begin(), FEdit->Messages.end(), WM_CHAR), FEdit->Messages.end());
  // The text is compared again afterwards to show that Tab moved the focus without also being
  // typed.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString("\t"));
  QCoreApplication::sendEvent(edit, &tab);
  Pump();
  EXPECT_TRUE(FButton->Focused());
  EXPECT_EQ(StringToUtf8(FEdit->Text()), "Příliš žluťoučký kůě");
}

TEST_F(QtForm, AModalLoopWaitsOnQtsEventLoopUntilATimerEndsIt) {
  struct Ender : TObject {
    TForm* Dialog = nullptr;
    int Timers = 0;
    void Seen(TMsg& AMsg, bool& AHandled) {
      // The application's handler sees messages of other windows too; only a timer of the dialog
      // may end the loop.
      if (AMsg.message != WM_TIMER || !Dialog || AMsg.hwnd != Dialog->Handle()) return;
      ++Timers;
      // A timer repeats until it is killed, so it is stopped at its first message; the test
      // expects exactly one.
      KillTimer(AMsg.hwnd, static_cast<Cardinal>(AMsg.wParam));
      Dialog->SetModalResult(mrOk);
      AHandled = true;
    }
  } ender;
  auto* dialog = new TForm(nullptr);
  dialog->SetName(u"Dialog");
  dialog->SetBounds(100, 100, 200, 100);
  ender.Dialog = dialog;
  Application()->OnMessage = TMessageEvent(&ender, &Ender::Seen);
  // The timer has to run before ShowModal, which returns only once a modal result is set. The
  // limit of 25 ms below allows for a coarse clock against the 30 ms asked for.
  SetTimer(dialog->Handle(), 1, 30);
  const Cardinal start = FSystem->TickCount();
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_GE(FSystem->TickCount() - start, 25u);
  EXPECT_EQ(ender.Timers, 1);
  // The handler points to a local object, so it is removed before that object goes out of scope.
  Application()->OnMessage = nullptr;
  dialog->Free();
}

TEST_F(QtForm, TheClipboardIsQts) {
  Clipboard()->SetAsText(u"Příliš žluťoučký kůň");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Příliš žluťoučký kůň"));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT));
}

TEST_F(QtForm, QtsScreensAreTheMonitorsThePrimaryFirst) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(Screen()->MonitorCount(), static_cast<Integer>(screens.size()));
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  const TMonitor first = Screen()->Monitors(0);
  EXPECT_TRUE(first.Primary());
  // QRect's right() and bottom() name the last pixel inside, while TRect's edges lie just past it.
  // A screen 800 wide at 0 has right() = 799 and the edge 800.
  EXPECT_EQ(first.BoundsRect, (TRect{primary.left(), primary.top(), primary.right() + 1, primary.bottom() + 1}));
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(first.WorkareaRect, (TRect{work.left(), work.top(), work.right() + 1, work.bottom() + 1}));
  // A form's monitor is the one it lies on.
  EXPECT_EQ(Screen()->MonitorFromRect(FOrm->BoundsRect()).MonitorNum, 0);
  EXPECT_THROW(Screen()->Monitors(static_cast<Integer>(screens.size())), EListError);
}

TEST_F(QtForm, QtsCanvasKeepsTheClassLibrarysPixelRules) {
  struct Row {
    const char* what;
    void (*paint)(TCanvas&);
    std::vector<std::pair<TPoint, bool>> pixels;  // painted (true) or left white
  };
  const Row rows[] = {
      {"a line leaves out its end point",
       [](TCanvas& AC) {
         AC.MoveTo(0, 0);
         AC.LineTo(4, 0);
       },
       {{{0, 0}, true}, {{3, 0}, true}, {{4, 0}, false}}},
      {"leftwards too",
       [](TCanvas& AC) {
         AC.MoveTo(4, 2);
         AC.LineTo(1, 2);
       },
       {{{4, 2}, true}, {{2, 2}, true}, {{1, 2}, false}}},
      {"an XOR pen drawn twice restores what was there",
       [](TCanvas& AC) {
         // White XOR white gives black, and black XOR white gives white again. So row 0, drawn
         // twice, ends white, and row 1, drawn once, stays black.
         AC.Pen()->SetColor(clWhite);
         AC.Pen()->SetMode(pmXor);
         for (int i = 0; i < 2; ++i) {
           AC.MoveTo(0, 0);
           AC.LineTo(4, 0);
         }
         AC.MoveTo(0, 1);
         AC.LineTo(4, 1);
       },
       {{{0, 0}, false}, {{3, 0}, false}, {{0, 1}, true}, {{3, 1}, true}, {{4, 1}, false}}},
      {"a rectangle's right and bottom edges lie outside",
       [](TCanvas& AC) {
         AC.Brush()->SetStyle(bsClear);
         // The outline covers columns 1 to 4 and rows 1 to 3, so (4, 3) is its last corner; the
         // clear brush leaves the inside, such as (2, 2), white.
         AC.Rectangle(1, 1, 5, 4);
       },
       {{{1, 1}, true}, {{4, 3}, true}, {{5, 3}, false}, {{4, 4}, false}, {{2, 2}, false}}},
      {"fill covers left to right - 1",
       [](TCanvas& AC) {
         AC.Brush()->SetColor(clBlack);
         AC.FillRect(Rect(1, 1, 3, 3));
       },
       {{{1, 1}, true}, {{2, 2}, true}, {{3, 2}, false}, {{2, 3}, false}}},
      {"a frame is one pixel inside",
       [](TCanvas& AC) {
         AC.Brush()->SetColor(clBlack);
         AC.FrameRect(Rect(0, 0, 5, 5));
       },
       {{{0, 0}, true}, {{4, 4}, true}, {{2, 2}, false}, {{5, 5}, false}}},
  };
  for (const Row& r : rows) {
    TPixelBuffer img;
    img.Resize(8, 8);
    auto device = FSystem->NewImageDevice(img);
    TCanvas canvas;
    canvas.SetDevice(device.get());
    r.paint(canvas);
    // The pixels are read only after the device over the buffer is gone; nothing may be painted
    // through the canvas after this.
    device.reset();
    for (const auto& [at, painted] : r.pixels)
      EXPECT_EQ(img.Pixel(at.X, at.Y) != 0xFFFFFF, painted) << r.what << " at " << at.X << "," << at.Y;
  }
  // Text is measured with the real font: wider text is wider, a line is as high as the font says.
  TCanvas measure;
  EXPECT_GT(measure.TextWidth(u"Příliš žluťoučký kůň"), measure.TextWidth(u"kůň"));
  EXPECT_EQ(measure.TextHeight(u"Ž"), measure.FontMetrics().Height);
}

TEST_F(QtForm, QtsCanvasTurnsTextAboutItsOriginAndMeasuresItAcross) {
  struct Row {
    // Tenths of a degree, counter-clockwise. At 900 the text runs upwards and its line height
    // extends to the right, hence "right above"; -900 is the same direction as 2700.
    Integer orientation;
    const char* where;  // the side of the origin (60, 60) the ink lies on
    bool standing;      // higher than wide
  };
  const Row rows[] = {{0, "right below", false},  {900, "right above", true}, {1800, "left above", false},
                      {2700, "left below", true}, {450, "right across", false}, {-900, "left below", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.orientation);
    TPixelBuffer img;
    img.Resize(120, 120);
    auto device = FSystem->NewImageDevice(img);
    TCanvas canvas;
    canvas.SetDevice(device.get());
    canvas.Font()->SetColor(clBlack);
    canvas.Font()->SetHeight(-14);
    canvas.Brush()->SetStyle(bsClear);
    const TSize across = canvas.TextExtent(u"MMMM");
    canvas.Font()->SetOrientation(r.orientation);
    // The extent is that of the unturned text, so a caller gets the same width and height whatever
    // the orientation.
    EXPECT_EQ(canvas.TextExtent(u"MMMM"), across);
    canvas.TextOut(60, 60, u"MMMM");
    device.reset();
    // The box starts inside out, so the first painted pixel sets all its edges. If none is
    // painted, Left stays 120 and Right 0, and the assertion below catches it.
    TRect ink{120, 120, 0, 0};
    for (Integer y = 0; y < 120; ++y)
      for (Integer x = 0; x < 120; ++x)
        if (img.Pixel(x, y) != 0xFFFFFF) {
          ink.Left = std::min(ink.Left, x), ink.Top = std::min(ink.Top, y);
          ink.Right = std::max(ink.Right, x + 1), ink.Bottom = std::max(ink.Bottom, y + 1);
        }
    ASSERT_LT(ink.Left, ink.Right);
    // One pixel of overlap is allowed on each side: ink starting at 59 still counts as right or
    // below, and ink ending at 61 as left or above.
    const std::string where = std::string(ink.Left >= 59 ? "right" : ink.Right <= 61 ? "left" : "across") + " " +
                              (ink.Top >= 59 ? "below" : ink.Bottom <= 61 ? "above" : "across");
    EXPECT_EQ(where, r.where);
    // Slanted text, such as at 450, has no clear standing or lying shape, so only quarter turns
    // are compared.
    if (r.orientation % 900 == 0) {
      EXPECT_EQ(ink.Height() > ink.Width(), r.standing);
    }
  }
}

// The text editor draws a bold keyword on the line's baseline: the bold face of the editor's font
// reaches higher than the regular one, and drawn from the cell's top its capitals stood a pixel lower
// and looked shorter than the regular ones beside them ("SELECt").
TEST_F(QtForm, TheTextEditorsBoldKeywordsSitOnTheLinesBaseline) {
  // The editor is placed on the same rectangle as the grid, which would otherwise share its place.
  FGrid->SetVisible(false);
  auto* sql = new synedit::TSynSQLSyn(FOrm);
  auto* editor = new synedit::TSynEdit(FOrm);
  editor->SetName(u"Sql");
  editor->SetBounds(10, 44, 370, 146);
  editor->SetParent(FOrm);
  editor->SetHighlighter(sql);
  editor->Lines().SetText(u"SELECT ID FROM T");
  Pump();
  QWidget* widget = FindWidget("Sql");
  ASSERT_NE(widget, nullptr);
  const QImage shot = widget->grab().toImage();
  // The lowest row of each colour's ink: the keywords' navy, the names' black right of the gutter.
  const QRgb navy = qRgb(0, 0, 0x80), black = qRgb(0, 0, 0);
  int keywordLeft = shot.width(), keywordBottom = -1, nameBottom = -1;
  // Rows are scanned downwards, so the last match is the lowest ink. Only exact navy counts, which
  // leaves out the blended pixels at the edges of smoothed glyphs.
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) == (navy & 0xFFFFFF)) keywordLeft = std::min(keywordLeft, x), keywordBottom = y;
  ASSERT_GE(keywordBottom, 0) << "no keyword painted";
  // The scan starts at the keyword's left edge to skip the gutter and stops 7 rows below its ink.
  // The sample is all capitals without descenders, so the lowest ink of both colours marks the
  // baseline.
  for (int y = 0; y < std::min(shot.height(), keywordBottom + 8); ++y)
    for (int x = keywordLeft; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) == (black & 0xFFFFFF)) nameBottom = y;
  ASSERT_GE(nameBottom, 0) << "no name painted";
  EXPECT_EQ(keywordBottom, nameBottom);
}

TEST_F(QtForm, QtsWheelReachesTheFocusedControl) {
  struct Wheel : TObject {
    std::vector<Integer> Deltas;
    void OnWheel(TObject*, TShiftState, Integer ADelta, TPoint, bool& AHandled) {
      Deltas.push_back(ADelta);
      AHandled = true;
    }
  } wheel;
  FGrid->OnMouseWheel = TMouseWheelEvent(&wheel, &Wheel::OnWheel);
  FGrid->SetTabStop(true);
  // The focus is set first because the wheel is meant for the focused control.
  FGrid->SetFocus();
  Pump();
  QWidget* grid = FindWidget("Grid");
  ASSERT_NE(grid, nullptr);
  const QPointF at(30, 30);
  // The angle delta of -120 is one notch towards the user; the test expects it to arrive once and
  // unchanged.
  QWheelEvent event(at, grid->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(grid, &event);
  Pump();
  EXPECT_EQ(wheel.Deltas, (std::vector<Integer>{-120}));
}

}  // namespace

// The window manager sees each form's kind: only a sizeable form can be resized and maximised; a
// form without a caption is a pop-up that the window manager neither frames nor moves.
TEST_F(QtForm, TheWindowKindFollowsTheBorderStyle) {
  struct Case {
    const char* what;
    TFormBorderStyle border;
    Qt::WindowType type;
    bool sizeable;
  };
  const Case cases[] = {
      {"dialog", bsDialog, Qt::Dialog, false},
      {"single", bsSingle, Qt::Dialog, false},
      {"tool window", bsToolWindow, Qt::Tool, false},
      {"sizeable", bsSizeable, Qt::Window, true},
      {"sizeable tool window", bsSizeToolWin, Qt::Tool, true},
      {"no border", bsNone, Qt::ToolTip, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The form lives for one round only, so the next search for "KindForm" cannot find an earlier
    // one.
    TForm form(nullptr);
    form.SetName(u"KindForm");
    form.SetBorderStyle(c.border);
    form.SetBounds(60, 60, 240, 120);
    form.Show();
    Pump();
    QWidget* top = FindWidget("KindForm");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->windowType(), c.type);
    // Equal minimum and maximum sizes are how Qt tells the window manager that a window cannot be
    // resized.
    EXPECT_EQ(top->minimumSize() == top->maximumSize(), !c.sizeable) << "a fixed size for the window manager";
    // A sizeable tool window can be resized but gets no maximise button, so being sizeable is not
    // enough here.
    EXPECT_EQ((top->windowFlags() & Qt::WindowMaximizeButtonHint) != 0, c.sizeable && c.type == Qt::Window);
    if (c.type != Qt::ToolTip) {
      EXPECT_TRUE(top->windowFlags() & Qt::WindowCloseButtonHint);
      EXPECT_TRUE(top->windowFlags() & Qt::WindowTitleHint);
    }
    EXPECT_EQ(top->size(), QSize(form.ClientWidth(), form.ClientHeight()));
    // The controls may still size a fixed window.
    form.SetBounds(60, 60, 260, 140);
    Pump();
    EXPECT_EQ(top->size(), QSize(form.ClientWidth(), form.ClientHeight()));
  }
}
