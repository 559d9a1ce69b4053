// The button style hook on the headless window system: clicks only for a release over the button,
// the space bar's pressed state, the split part of a split button, automatic dragging, and a handler
// that frees the button with its form (and the style manager's hook with it).
#include "controls/VclButtonStyleHook.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace {

using namespace qvcl;
using vcl::Integer;

/// A parent that counts the BN_CLICKED commands it receives.
class TCommandCounter : public vcl::TCustomControl {
  VCL_CLASS(TCommandCounter, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TCommandCounter, vcl::TCustomControl, {vcl::WM_COMMAND, &TCommandCounter::WMCommand})
 public:
  using vcl::TCustomControl::TCustomControl;
  int Clicks = 0;
  vcl::HWND From = 0;
  void WMCommand(vcl::TMessage& M) {
    if (vcl::HiWord(M.WParam) == BN_CLICKED) {
      ++Clicks;
      From = static_cast<vcl::HWND>(M.LParam);
    }
  }
};

/// The button: a windowed control; it can be a split button.
class TButtonWindow : public vcl::TCustomControl {
  VCL_CLASS(TButtonWindow, vcl::TCustomControl)
 public:
  using vcl::TCustomControl::TCustomControl;
  bool Split = false;

 protected:
  void CreateParams(vcl::TCreateParams& P) override {
    vcl::TCustomControl::CreateParams(P);
    if (Split) P.Style |= BS_SPLITBUTTON;
  }
};

class StyleHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 316, 239);
    FParent = new TCommandCounter(FOrm);
    FParent->SetBounds(0, 0, 300, 200);
    FParent->SetParent(FOrm);
    FButton = new TButtonWindow(FOrm);
    FButton->SetBounds(10, 10, 100, 30);
    FButton->SetTabStop(true);
    FButton->SetParent(FParent);
    FOrm->Show();
    Pump();
    FHook = std::make_unique<TVclButtonStyleHook>(FButton);
  }
  void TearDown() override {
    FHook.reset();
    FOrm->Free();
    vcl::Application()->ProcessMessages();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TCommandCounter* FParent = nullptr;
  TButtonWindow* FButton = nullptr;
  std::unique_ptr<TVclButtonStyleHook> FHook;
};

TEST_F(StyleHookTest, ReleaseOverTheButtonClicksDraggingOffDoesNot) {
  const vcl::HWND h = FButton->Handle();
  FWs.MouseDown(h, {10, 10});
  Pump();
  EXPECT_TRUE(FHook->Pressed());
  EXPECT_TRUE(FButton->Focused());
  FWs.MouseMove(h, {150, 10}, vcl::ssLeft);
  Pump();
  EXPECT_FALSE(FHook->Pressed()) << "dragged off";
  FWs.MouseUp(h, {150, 10});
  Pump();
  EXPECT_EQ(FParent->Clicks, 0);
  FWs.MouseDown(h, {10, 10});
  FWs.MouseMove(h, {150, 10}, vcl::ssLeft);
  FWs.MouseMove(h, {20, 10}, vcl::ssLeft);
  FWs.MouseUp(h, {20, 10});
  Pump();
  EXPECT_EQ(FParent->Clicks, 1) << "dragged back on before the release";
  EXPECT_EQ(FParent->From, h);
  EXPECT_EQ(vcl::GetCapture(), 0u);
}

// A press whose capture another window takes (a dialog or a drag that grabs the mouse) is over:
// the button is drawn raised again, and a later release over it, with no press of its own, is no
// click.
TEST_F(StyleHookTest, APressWhoseCaptureIsTakenAwayEndsWithoutAClick) {
  const vcl::HWND h = FButton->Handle();
  for (const bool byRelease : {false, true}) {
    SCOPED_TRACE(byRelease ? "capture released" : "capture taken by another window");
    FWs.MouseDown(h, {10, 10});
    Pump();
    ASSERT_TRUE(FHook->Pressed());
    const Integer before = FHook->Invalidations();
    if (byRelease) vcl::ReleaseCapture();
    else vcl::SetCapture(FParent->Handle());
    Pump();
    EXPECT_FALSE(FHook->Pressed());
    EXPECT_FALSE(FHook->MouseDown());
    EXPECT_GT(FHook->Invalidations(), before) << "repainted raised";
    vcl::ReleaseCapture();
    FWs.MouseMove(h, {20, 10}, vcl::ssLeft);
    Pump();
    EXPECT_FALSE(FHook->Pressed()) << "moving over it is no press";
    FWs.MouseUp(h, {20, 10});
    Pump();
    EXPECT_EQ(FParent->Clicks, 0);
  }
}

TEST_F(StyleHookTest, SpaceBarPressesAndReleases) {
  FButton->SetFocus();
  Pump();
  const Integer before = FHook->Invalidations();
  FWs.KeyDown(vcl::VK_SPACE);
  Pump();
  EXPECT_TRUE(FHook->Pressed());
  FWs.KeyUp(vcl::VK_SPACE);
  Pump();
  EXPECT_FALSE(FHook->Pressed());
  EXPECT_GE(FHook->Invalidations() - before, 2);
}

// The space bar's press belongs to the focused button: focus moved away while the bar is held
// ends it (the button is drawn raised again), and a mouse release over the button that no press of
// the mouse began (a drag from elsewhere) is no click, whether or not the bar is still held.
TEST_F(StyleHookTest, ASpaceBarPressEndsWithTheFocusAndAStrayReleaseIsNoClick) {
  auto* other = new TButtonWindow(FOrm);
  other->SetBounds(150, 10, 50, 30);
  other->SetTabStop(true);
  other->SetParent(FParent);
  for (const bool focusMoves : {true, false}) {
    SCOPED_TRACE(focusMoves ? "focus moved away while the bar is held" : "the bar still held");
    FButton->SetFocus();
    Pump();
    FWs.KeyDown(vcl::VK_SPACE);
    Pump();
    ASSERT_TRUE(FHook->Pressed());
    if (focusMoves) {
      const Integer before = FHook->Invalidations();
      other->SetFocus();
      Pump();
      EXPECT_FALSE(FHook->Pressed());
      EXPECT_GT(FHook->Invalidations(), before) << "repainted raised";
    }
    FWs.MouseUp(FButton->Handle(), {20, 10});
    Pump();
    EXPECT_EQ(FParent->Clicks, 0);
    FWs.KeyUp(vcl::VK_SPACE);
    Pump();
    EXPECT_FALSE(FHook->Pressed());
  }
  FWs.MouseDown(FButton->Handle(), {10, 10});
  FWs.MouseUp(FButton->Handle(), {10, 10});
  Pump();
  EXPECT_EQ(FParent->Clicks, 1) << "a press and release of the mouse still clicks";
}

TEST_F(StyleHookTest, SplitPartWithAMenuIsLeftToTheMenu) {
  FHook.reset();
  FButton->Split = true;
  FButton->RecreateWnd();
  Pump();
  FHook = std::make_unique<TVclButtonStyleHook>(FButton);
  FHook->SetHasDropDownMenu(true);
  FWs.MouseDown(FButton->Handle(), {95, 10});  // the arrow part
  Pump();
  EXPECT_FALSE(FHook->Pressed());
  FWs.MouseUp(FButton->Handle(), {95, 10});
  Pump();
  FHook->SetHasDropDownMenu(false);
  FWs.MouseDown(FButton->Handle(), {95, 10});
  Pump();
  EXPECT_TRUE(FHook->Pressed()) << "without a menu the arrow is part of the face";
  FWs.MouseUp(FButton->Handle(), {95, 10});
  Pump();
  EXPECT_EQ(FParent->Clicks, 1);
}

TEST_F(StyleHookTest, AutomaticDragNeverCapturesNorClicks) {
  FHook->SetAutomaticDrag(true);
  FWs.MouseDown(FButton->Handle(), {10, 10});
  Pump();
  EXPECT_FALSE(FHook->Pressed());
  FWs.MouseUp(FButton->Handle(), {10, 10});
  Pump();
  EXPECT_EQ(FParent->Clicks, 0);
}

// Under a custom style the hook is the style manager's and goes with its button: a press or a
// release whose handler closes the button's form (freeing the button, and the hook with it) leaves
// the hook's window procedure without touching either.
class TBareStyle : public vcl::TCustomStyle {
 public:
  vcl::String Name() const override { return u"Bare"; }
};

enum TClosingHandler { chPress, chRelease, chMove, chEnter, chLeave };

class StyleHookClosing : public ::testing::TestWithParam<TClosingHandler> {
 public:
  void Close() {
    ++FClosed;
    FForm->Close();
    vcl::Application()->ProcessMessages();  // as the loop of a message box shown next would
  }
  void Closing(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, Integer, Integer) { Close(); }
  void ClosingOnMove(vcl::TObject*, vcl::TShiftState, Integer, Integer) { Close(); }
  void ClosingOnCrossing(vcl::TObject*) { Close(); }
  void FreeOnClose(vcl::TObject*, vcl::TCloseAction& Action) { Action = vcl::caFree; }

 protected:
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TComponentWatch<vcl::TForm> FForm;
  int FClosed = 0;
};

TEST_P(StyleHookClosing, AHandlerThatClosesTheFormLeavesTheFreedHookAlone) {
  TBareStyle style;
  vcl::TStyleManager::RegisterStyleHook(TButtonWindow::StaticClass(),
                                        &vcl::MakeStyleHook<TVclButtonStyleHook>);
  vcl::TStyleManager::SetStyle(&style);
  vcl::TScopeExit plain([&] {
    if (FForm) FForm->Free();
    vcl::TStyleManager::SetStyle(nullptr);
    vcl::TStyleManager::UnRegisterStyleHook(TButtonWindow::StaticClass(),
                                            &vcl::MakeStyleHook<TVclButtonStyleHook>);
  });
  FForm.Set(new vcl::TForm(nullptr));
  FForm->SetBounds(100, 100, 316, 239);
  FForm->OnClose = vcl::TCloseEvent(this, &StyleHookClosing::FreeOnClose);
  auto* button = new TButtonWindow(FForm.Get());
  button->SetBounds(10, 10, 100, 30);
  button->SetParent(FForm.Get());
  switch (GetParam()) {
    case chPress: button->OnMouseDown = vcl::TMouseEvent(this, &StyleHookClosing::Closing); break;
    case chRelease: button->OnMouseUp = vcl::TMouseEvent(this, &StyleHookClosing::Closing); break;
    case chMove: button->OnMouseMove = vcl::TMouseMoveEvent(this, &StyleHookClosing::ClosingOnMove); break;
    case chEnter: button->OnMouseEnter = vcl::TNotifyEvent(this, &StyleHookClosing::ClosingOnCrossing); break;
    case chLeave: button->OnMouseLeave = vcl::TNotifyEvent(this, &StyleHookClosing::ClosingOnCrossing); break;
  }
  FForm->Show();
  vcl::Application()->ProcessMessages();
  ASSERT_NE(vcl::TStyleManager::HookOf<TVclButtonStyleHook>(button), nullptr);
  const vcl::HWND form = FForm->Handle();
  if (GetParam() == chLeave) {
    FWs.MouseMove(button->Handle(), {10, 10});
    vcl::Application()->ProcessMessages();
    FWs.MouseMove(form, {200, 200});
  } else {
    FWs.Click(button->Handle(), {10, 10});
  }
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FClosed, 1);
  EXPECT_FALSE(FForm) << "the handler closed the form and freed it";
}

std::string ClosingHandlerName(const ::testing::TestParamInfo<TClosingHandler>& AInfo) {
  const char* const names[] = {"Press", "Release", "Move", "Enter", "Leave"};
  return names[AInfo.param];
}

INSTANTIATE_TEST_SUITE_P(Handlers, StyleHookClosing, ::testing::Values(chPress, chRelease, chMove, chEnter, chLeave),
                         ClosingHandlerName);

}  // namespace