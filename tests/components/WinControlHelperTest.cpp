// The window-control operations that reach into the visual layer: making a window anew, scroll
// bars, moving the focus, key presses and the active window.
#include "components/QvControlsIntf.h"

#include <gtest/gtest.h>

#include <vector>

#include "QclTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Messages.h"
#include "ui/StdCtrls.h"
#include "ui/WindowHandles.h"

namespace {

using qcl::TWinControlHelper;

// Records whether its window was destroyed while marked as being made anew.
class TRecreateProbe : public vcl::TCustomControl {
 public:
  using vcl::TCustomControl::TCustomControl;
  std::vector<bool> DestroyedRecreating;

 protected:
  void DestroyWnd() override {
    DestroyedRecreating.push_back((ControlState() & vcl::csRecreating) != 0);
    vcl::TCustomControl::DestroyWnd();
  }
};

class WinControlHelper : public qcltest::QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    FForm->SetBounds(0, 0, 300, 200);
    for (int i = 0; i < 3; ++i) {
      edits[i] = new vcl::TEdit(FForm);
      edits[i]->SetParent(FForm);
      edits[i]->SetBounds(10, 10 + 30 * i, 100, 24);
    }
    probe = new TRecreateProbe(FForm);
    probe->SetParent(FForm);
    probe->SetBounds(150, 10, 100, 100);
    vcl::Application()->ProcessMessages();
  }

 public:
  // The form's key preview: notes each character and eats "x".
  void Preview(vcl::TObject*, vcl::Char& Key) {
    previewed.push_back(Key);
    if (Key == u'x') Key = 0;
  }
  vcl::TEdit* edits[3] = {};
  TRecreateProbe* probe = nullptr;
  std::vector<vcl::Char> previewed;
};

TEST_F(WinControlHelper, RecreateWindowMarksTheDestructionAndAWindowIsMadeWhenNeeded) {
  const vcl::HWND before = probe->Handle();
  TWinControlHelper::RecreateWindow(probe);
  EXPECT_FALSE(probe->HandleAllocated());
  EXPECT_EQ(probe->DestroyedRecreating, std::vector<bool>{true});
  EXPECT_EQ(probe->ControlState() & vcl::csRecreating, 0u);
  EXPECT_NE(probe->Handle(), before);
  // Inside a recreation already running, the mark stays the caller's.
  probe->SetControlState(probe->ControlState() | vcl::csRecreating);
  TWinControlHelper::RecreateWindow(probe);
  EXPECT_NE(probe->ControlState() & vcl::csRecreating, 0u);
  probe->SetControlState(probe->ControlState() & ~vcl::csRecreating);
  // Without a window nothing happens; a plain destruction is not marked.
  TWinControlHelper::RecreateWindow(probe);
  probe->HandleNeeded();
  probe->DestroyHandle();
  EXPECT_EQ(probe->DestroyedRecreating, (std::vector<bool>{true, true, false}));
}

TEST_F(WinControlHelper, SetScrollInfoSetsTheBarAndAnswersThePosition) {
  struct {
    vcl::Integer pos, expected;
  } rows[] = {{5, 5}, {95, 91}, {-3, 0}};
  for (const auto& r : rows) {
    vcl::TScrollInfo si;
    si.FMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
    si.nMin = 0;
    si.nMax = 100;
    si.nPage = 10;
    si.nPos = r.pos;
    EXPECT_EQ(TWinControlHelper::SetScrollInfo(probe->Handle(), vcl::SB_VERT, si, true), r.expected);
    vcl::TScrollInfo got;
    ASSERT_TRUE(vcl::GetScrollInfo(probe->Handle(), vcl::SB_VERT, got));
    EXPECT_EQ(got.nPos, r.expected);
    EXPECT_EQ(got.nPage, 10u);
  }
}

TEST_F(WinControlHelper, SelectNextAndKeyPressThroughTheDoors) {
  edits[0]->SetFocus();
  TWinControlHelper::SelectNext(FForm, edits[0], true, true);
  EXPECT_TRUE(edits[1]->Focused());
  TWinControlHelper::SelectNext(FForm, edits[1], false, true);
  EXPECT_TRUE(edits[0]->Focused());

  FForm->SetKeyPreview(true);
  FForm->OnKeyPress = vcl::TKeyPressEvent(this, &WinControlHelper::Preview);
  vcl::TMessage typed{vcl::WM_CHAR, u'a', 0, 0};
  EXPECT_FALSE(TWinControlHelper::DoKeyPress(edits[0], typed));
  vcl::TMessage eaten{vcl::WM_CHAR, u'x', 0, 0};
  EXPECT_TRUE(TWinControlHelper::DoKeyPress(edits[0], eaten));
  EXPECT_EQ(previewed, (std::vector<vcl::Char>{u'a', u'x'}));
}

TEST_F(WinControlHelper, IsInActiveWindowFollowsTheParents) {
  EXPECT_TRUE(TWinControlHelper::IsInActiveWindow(edits[2]));
  EXPECT_TRUE(TWinControlHelper::IsInActiveWindow(FForm));
  vcl::TForm other(nullptr);
  auto* edit = new vcl::TEdit(&other);
  edit->SetParent(&other);
  EXPECT_FALSE(TWinControlHelper::IsInActiveWindow(edit));
  EXPECT_FALSE(TWinControlHelper::IsInActiveWindow(nullptr));
}

}  // namespace
