// The kinds of top-level window on the Qt plugin: a pop-up (drop-down, menu, picker) is frameless,
// shown without taking the activation and kept above the window that owns it; an owned dialog
// stays above its owner; a top-most window stays on top; a form can be maximised, minimised and
// restored, and its controls follow the new size. Run on Qt's offscreen platform by ctest; run the
// same program under Xvfb with a window manager (scripts/xvfb_window_kinds.sh) to see the window
// manager's side.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using qttest::FindWidget;
using vcl::String;

/// A drop-down window: a top-level pop-up owned by the window of AOwner.
class TDropDown : public vcl::TCustomControl {
  VCL_CLASS(TDropDown, vcl::TCustomControl)
 public:
  TDropDown(vcl::TComponent* AOwner, vcl::TWinControl* AOwnerWindow) : vcl::TCustomControl(AOwner), FOwnerWindow(AOwnerWindow) {}

 protected:
  void CreateParams(vcl::TCreateParams& Params) override {
    vcl::TCustomControl::CreateParams(Params);
    Params.Style = vcl::WS_POPUP | vcl::WS_BORDER;
    Params.ExStyle |= vcl::WS_EX_TOOLWINDOW | vcl::WS_EX_TOPMOST;
    Params.WndParent = FOwnerWindow->Handle();
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(vcl::clWindow);
    Canvas()->FillRect(ClientRect());
  }

 private:
  vcl::TWinControl* FOwnerWindow;
};

/// A dialog owned by another form (the window a modal dialog is shown over).
class TOwnedDialog : public vcl::TForm {
  VCL_CLASS(TOwnedDialog, vcl::TForm)
 public:
  TOwnedDialog(vcl::TComponent* AOwner, vcl::TCustomForm* AOwnerForm) : vcl::TForm(AOwner), FOwnerForm(AOwnerForm) {
    SetBorderStyle(vcl::bsDialog);
  }

 protected:
  void CreateParams(vcl::TCreateParams& Params) override {
    vcl::TForm::CreateParams(Params);
    Params.WndParent = FOwnerForm->Handle();
  }

 private:
  vcl::TCustomForm* FOwnerForm;
};

class QtWindowKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    String error;
    FSystem = vcl::LoadNativeWindowSystem(error);
    ASSERT_NE(FSystem, nullptr) << vcl::StringToUtf8(error);
    FInstalled = std::make_unique<vcl::TScopedWindowSystem>(FSystem);
    FMain = new vcl::TForm(nullptr);
    FMain->SetName(u"KindsMain");
    FMain->SetCaption(u"Hlavní okno");
    FMain->SetBounds(40, 40, 420, 260);
    FMain->Show();
    Pump();
  }
  void TearDown() override {
    // MIRVANE_HOLD_MS keeps the windows up for a look from outside (scripts/xvfb_window_kinds.sh).
    if (const char* hold = std::getenv("MIRVANE_HOLD_MS")) {
      QEventLoop loop;
      QTimer::singleShot(std::atoi(hold), &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (FMain) FMain->Free();
    FInstalled.reset();
  }
  void Pump() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      vcl::Application()->ProcessMessages();
    }
  }
  /// Pumps until ADone holds (a window manager answers a request later), at most two seconds.
  template <class F>
  bool PumpUntil(F ADone) {
    QElapsedTimer clock;
    clock.start();
    while (!ADone() && clock.elapsed() < 2000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      vcl::Application()->ProcessMessages();
    }
    Pump();
    return ADone();
  }
  vcl::IWindowSystem* FSystem = nullptr;
  std::unique_ptr<vcl::TScopedWindowSystem> FInstalled;
  vcl::TForm* FMain = nullptr;
};

TEST_F(QtWindowKinds, APopupIsFramelessDoesNotActivateAndStaysWithItsOwner) {
  auto* drop = new TDropDown(FMain, FMain);
  drop->SetName(u"DropDown");
  drop->SetBounds(60, 120, 160, 90);
  drop->Show();
  drop->HandleNeeded();
  vcl::ShowWindow(drop->Handle(), true);
  Pump();
  QWidget* w = FindWidget("DropDown");
  QWidget* owner = FindWidget("KindsMain");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(owner, nullptr);
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_EQ(w->windowHandle()->transientParent(), owner->windowHandle());
}

TEST_F(QtWindowKinds, AnOwnedDialogStaysAboveItsOwner) {
  auto* dialog = new TOwnedDialog(FMain, FMain);
  dialog->SetName(u"OwnedDialog");
  dialog->SetCaption(u"Vlastněný dialog");
  dialog->SetBounds(80, 80, 240, 120);
  dialog->Show();
  Pump();
  QWidget* w = FindWidget("OwnedDialog");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowType(), Qt::Dialog);
  EXPECT_FALSE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_EQ(w->windowHandle()->transientParent(), FindWidget("KindsMain")->windowHandle());
  // A form without an owner has none.
  EXPECT_EQ(FindWidget("KindsMain")->windowHandle()->transientParent(), nullptr);
}

TEST_F(QtWindowKinds, AFormIsMaximisedMinimisedAndRestoredAndItsControlsFollow) {
  auto* panel = new vcl::TCustomControl(FMain);
  panel->SetParent(FMain);
  panel->SetAlign(vcl::alClient);
  QWidget* w = FindWidget("KindsMain");
  ASSERT_NE(w, nullptr);
  const QSize normal = w->size();
  FMain->SetWindowState(vcl::wsMaximized);
  EXPECT_TRUE(PumpUntil([&] { return w->isMaximized() && w->width() > normal.width(); }));
  EXPECT_EQ(FMain->WindowState(), vcl::wsMaximized);
  EXPECT_EQ(QSize(FMain->ClientWidth(), FMain->ClientHeight()), w->size());
  EXPECT_EQ(panel->Width(), FMain->ClientWidth());
  EXPECT_GT(w->width(), normal.width());
  FMain->SetWindowState(vcl::wsMinimized);
  EXPECT_TRUE(PumpUntil([&] { return w->isMinimized(); }));
  FMain->SetWindowState(vcl::wsNormal);
  PumpUntil([&] { return !w->isMinimized() && !w->isMaximized() && w->size() == normal; });
  EXPECT_FALSE(w->isMaximized());
  EXPECT_FALSE(w->isMinimized());
  EXPECT_EQ(w->size(), normal);
  EXPECT_EQ(FMain->ClientWidth(), normal.width());
}

}  // namespace
