// The window-control operations that reach into the visual layer: making a window anew, scroll
// bars, moving the focus, key presses and the active window.
#include "components/QvControlsIntf.h"

#include "components/QCLPageControl.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "FormCloser.h"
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

// A page control with two sheets, the first active.
qcl::TQCLPageControl* TwoSheets(vcl::TComponent* AOwner, vcl::TWinControl* AParent, const char16_t* AName,
                                qcl::TQCLTabSheet* (&ASheets)[2]) {
  auto* pages = new qcl::TQCLPageControl(AOwner);
  pages->SetName(AName);
  pages->SetParent(AParent);
  pages->SetAlign(vcl::alClient);
  for (int i = 0; i < 2; ++i) {
    ASheets[i] = new qcl::TQCLTabSheet(AOwner);
    ASheets[i]->SetName(vcl::String(AName) + vcl::String(1, static_cast<char16_t>(u'1' + i)));
    ASheets[i]->SetPageControl(pages);
  }
  pages->SetActivePage(ASheets[0]);
  return pages;
}

TEST_F(WinControlHelper, ShowAndFocusActivatesNestedSheetsFromTheOutsideIn) {
  qcl::TQCLTabSheet* outer[2];
  qcl::TQCLTabSheet* inner[2];
  auto* outerPages = TwoSheets(FForm, FForm, u"outer", outer);
  auto* innerPages = TwoSheets(FForm, outer[1], u"inner", inner);
  auto* edit = new vcl::TEdit(FForm);
  edit->SetParent(inner[1]);
  vcl::Application()->ProcessMessages();
  edits[0]->SetFocus();

  EXPECT_FALSE(TWinControlHelper::IsOnVisiblePage(edit));
  EXPECT_TRUE(TWinControlHelper::ShowAndFocus(edit));
  EXPECT_EQ(outerPages->ActivePage(), outer[1]);
  EXPECT_EQ(innerPages->ActivePage(), inner[1]);
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(TWinControlHelper::IsOnVisiblePage(edit));

  // Only descendants count, at any depth.
  EXPECT_TRUE(TWinControlHelper::ContainsControl(FForm, edit));
  EXPECT_FALSE(TWinControlHelper::ContainsControl(edit, edit));
  EXPECT_FALSE(TWinControlHelper::ContainsControl(inner[0], edit));
  // No path starts without a site form.
  EXPECT_EQ(TWinControlHelper::TabbedParentPath(inner[1]), u"");
  EXPECT_EQ(TWinControlHelper::TabbedParentPath(edit), u"");

  // A control of a form that is not shown takes no focus.
  vcl::TForm hidden(nullptr);
  auto* other = new vcl::TEdit(&hidden);
  other->SetParent(&hidden);
  EXPECT_FALSE(TWinControlHelper::TrySetFocus(other));
  EXPECT_TRUE(edit->Focused());
}

// A page control's OnChange that closes the form for good, as ShowAndFocus brings the control's
// sheet forward: nothing more is activated or focused, and the answer is False.
TEST_F(WinControlHelper, ShowAndFocusEndsWhenAPageChangeClosesTheForm) {
  qcl::TQCLTabSheet* outer[2];
  qcl::TQCLTabSheet* inner[2];
  auto* outerPages = TwoSheets(FForm, FForm, u"outer", outer);
  TwoSheets(FForm, outer[1], u"inner", inner);
  auto* edit = new vcl::TEdit(FForm);
  edit->SetParent(inner[1]);
  vcl::Application()->ProcessMessages();
  edits[0]->SetFocus();
  mvtest::TFormCloser closer(&FForm);
  outerPages->OnChange = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
  EXPECT_FALSE(TWinControlHelper::ShowAndFocus(edit));
  EXPECT_EQ(closer.Count, 1);
  FForm = new vcl::TForm(nullptr);
}

/// A sheet whose OnShow builds its content anew: the edit on it goes, a new one comes.
struct TSheetRebuilder : vcl::TObject {
  vcl::TEdit** Edit = nullptr;
  void Rebuild(vcl::TObject* Sender) {
    auto* sheet = static_cast<vcl::TWinControl*>(Sender);
    if (*Edit) std::exchange(*Edit, nullptr)->Free();
    auto* fresh = new vcl::TEdit(sheet);
    fresh->SetParent(sheet);
  }
};

// The sheet ShowAndFocus brings forward builds its content anew as it shows, and the control asked
// for goes with the old content: nothing is focused and the answer is False.
TEST_F(WinControlHelper, ShowAndFocusEndsWhenTheSheetShownFreesTheControl) {
  qcl::TQCLTabSheet* sheets[2];
  auto* pages = TwoSheets(FForm, FForm, u"pages", sheets);
  vcl::TEdit* edit = new vcl::TEdit(FForm);
  edit->SetParent(sheets[1]);
  vcl::Application()->ProcessMessages();
  edits[0]->SetFocus();
  TSheetRebuilder rebuilder;
  rebuilder.Edit = &edit;
  sheets[1]->OnShow = vcl::TNotifyEvent(&rebuilder, &TSheetRebuilder::Rebuild);
  vcl::TEdit* asked = edit;
  EXPECT_FALSE(TWinControlHelper::ShowAndFocus(asked));
  EXPECT_EQ(edit, nullptr);
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  EXPECT_TRUE(edits[0]->Focused());
}


/// The outer page control's OnChange rebuilds the content of the sheet it brought forward: the
/// inner page control there (with its sheets and their controls) goes, a new one comes.
struct TPagesRebuilder : vcl::TObject {
  qcl::TQCLPageControl** Inner = nullptr;
  vcl::TWinControl* Host = nullptr;
  void Rebuild(vcl::TObject*) {
    if (*Inner) std::exchange(*Inner, nullptr)->Free();
    auto* fresh = new qcl::TQCLPageControl(Host);
    fresh->SetParent(Host);
  }
};

// ShowAndFocus brings the outer sheet forward and its OnChange rebuilds the inner page control
// that held the control asked for: nothing of the old content is touched, the answer is False.
TEST_F(WinControlHelper, ShowAndFocusEndsWhenAnOuterPageChangeRebuildsTheInnerPages) {
  qcl::TQCLTabSheet* outer[2];
  qcl::TQCLTabSheet* inner[2];
  auto* outerPages = TwoSheets(FForm, FForm, u"outer", outer);
  qcl::TQCLPageControl* innerPages = TwoSheets(outer[1], outer[1], u"inner", inner);
  auto* edit = new vcl::TEdit(inner[1]);
  edit->SetParent(inner[1]);
  vcl::Application()->ProcessMessages();
  edits[0]->SetFocus();
  TPagesRebuilder rebuilder;
  rebuilder.Inner = &innerPages;
  rebuilder.Host = outer[1];
  outerPages->OnChange = vcl::TNotifyEvent(&rebuilder, &TPagesRebuilder::Rebuild);
  EXPECT_FALSE(TWinControlHelper::ShowAndFocus(edit));
  EXPECT_EQ(innerPages, nullptr);
  EXPECT_EQ(outerPages->ActivePage(), outer[1]);
  EXPECT_TRUE(edits[0]->Focused());
}


// Controls placed on nothing yet, as a dialog builds them before it sets their parents: each
// question answers that they are not reachable, and none of them raises.
TEST_F(WinControlHelper, AControlPlacedOnNothingIsInNoWindowAndOnNoVisiblePage) {
  vcl::TEdit lone(nullptr);
  EXPECT_NO_THROW(EXPECT_FALSE(TWinControlHelper::IsInActiveWindow(&lone)));
  EXPECT_FALSE(lone.HandleAllocated()) << "no window made for it";
  EXPECT_FALSE(TWinControlHelper::ShowAndFocus(&lone));
  EXPECT_EQ(TWinControlHelper::TabbedParentPath(&lone), u"");
  // Placed on the shown form it is in the active window.
  lone.SetParent(FForm);
  EXPECT_TRUE(TWinControlHelper::IsInActiveWindow(&lone));
  lone.SetParent(nullptr);
}

}  // namespace
