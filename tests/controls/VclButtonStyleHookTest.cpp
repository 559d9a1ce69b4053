// The button style hook on the headless window system: clicks only for a release over the button,
// the space bar's pressed state, the split part of a split button, automatic dragging.
#include "controls/VclButtonStyleHook.h"

#include <gtest/gtest.h>

#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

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
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, 316, 239);
    Parent = new TCommandCounter(Form);
    Parent->SetBounds(0, 0, 300, 200);
    Parent->SetParent(Form);
    Button = new TButtonWindow(Form);
    Button->SetBounds(10, 10, 100, 30);
    Button->SetTabStop(true);
    Button->SetParent(Parent);
    Form->Show();
    Pump();
    Hook = std::make_unique<TVclButtonStyleHook>(Button);
  }
  void TearDown() override {
    Hook.reset();
    Form->Free();
    vcl::Application()->ProcessMessages();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }

  vcl::THeadlessWindowSystem WS;
  vcl::TScopedWindowSystem Installed{&WS};
  vcl::TForm* Form = nullptr;
  TCommandCounter* Parent = nullptr;
  TButtonWindow* Button = nullptr;
  std::unique_ptr<TVclButtonStyleHook> Hook;
};

TEST_F(StyleHookTest, ReleaseOverTheButtonClicksDraggingOffDoesNot) {
  const vcl::HWND h = Button->Handle();
  WS.MouseDown(h, {10, 10});
  Pump();
  EXPECT_TRUE(Hook->Pressed());
  EXPECT_TRUE(Button->Focused());
  WS.MouseMove(h, {150, 10}, vcl::ssLeft);
  Pump();
  EXPECT_FALSE(Hook->Pressed()) << "dragged off";
  WS.MouseUp(h, {150, 10});
  Pump();
  EXPECT_EQ(Parent->Clicks, 0);
  WS.MouseDown(h, {10, 10});
  WS.MouseMove(h, {150, 10}, vcl::ssLeft);
  WS.MouseMove(h, {20, 10}, vcl::ssLeft);
  WS.MouseUp(h, {20, 10});
  Pump();
  EXPECT_EQ(Parent->Clicks, 1) << "dragged back on before the release";
  EXPECT_EQ(Parent->From, h);
  EXPECT_EQ(vcl::GetCapture(), 0u);
}

TEST_F(StyleHookTest, SpaceBarPressesAndReleases) {
  Button->SetFocus();
  Pump();
  const Integer before = Hook->Invalidations();
  WS.KeyDown(vcl::VK_SPACE);
  Pump();
  EXPECT_TRUE(Hook->Pressed());
  WS.KeyUp(vcl::VK_SPACE);
  Pump();
  EXPECT_FALSE(Hook->Pressed());
  EXPECT_GE(Hook->Invalidations() - before, 2);
}

TEST_F(StyleHookTest, SplitPartWithAMenuIsLeftToTheMenu) {
  Hook.reset();
  Button->Split = true;
  Button->RecreateWnd();
  Pump();
  Hook = std::make_unique<TVclButtonStyleHook>(Button);
  Hook->SetHasDropDownMenu(true);
  WS.MouseDown(Button->Handle(), {95, 10});  // the arrow part
  Pump();
  EXPECT_FALSE(Hook->Pressed());
  WS.MouseUp(Button->Handle(), {95, 10});
  Pump();
  Hook->SetHasDropDownMenu(false);
  WS.MouseDown(Button->Handle(), {95, 10});
  Pump();
  EXPECT_TRUE(Hook->Pressed()) << "without a menu the arrow is part of the face";
  WS.MouseUp(Button->Handle(), {95, 10});
  Pump();
  EXPECT_EQ(Parent->Clicks, 1);
}

TEST_F(StyleHookTest, AutomaticDragNeverCapturesNorClicks) {
  Hook->SetAutomaticDrag(true);
  WS.MouseDown(Button->Handle(), {10, 10});
  Pump();
  EXPECT_FALSE(Hook->Pressed());
  WS.MouseUp(Button->Handle(), {10, 10});
  Pump();
  EXPECT_EQ(Parent->Clicks, 0);
}

}  // namespace
