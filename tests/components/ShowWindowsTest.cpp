// Window-level services: the active form, the creation-parameter hooks of forms shown without
// popup parent, top-most or as windows of their own, and the message box that uses them.
#include "components/ShowWindows.h"

#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "components/QCLMessageBoxForm.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;

/// A form with both flags.
class TFlagForm : public vcl::TForm, public qcl::IQvShowWithoutPopupForm, public qcl::IQvShowTopMostForm {
  VCL_CLASS(TFlagForm, vcl::TForm)
 public:
  // The hooks take a plain TCustomForm, so the flags can reach them only through the two
  // interfaces; the test sets the fields directly.
  TFlagForm() : vcl::TForm(nullptr) {}
  bool withoutPopup = false, topMost = false;
  bool GetShowWithoutPopupForm() override { return withoutPopup; }
  void SetShowWithoutPopupForm(bool AValue) override { withoutPopup = AValue; }
  bool GetShowTopMostForm() override { return topMost; }
  void SetShowTopMostForm(bool AValue) override { topMost = AValue; }
};

using Hook = void (*)(vcl::TCustomForm*, vcl::TCreateParams&);

// One call of a hook: the form's flags and the extended style going in, the style expected out,
// and whether the owner window stays (ownerKept) or is cleared to 0.
struct HookRow {
  const char* name;
  Hook hook;
  bool withoutPopup, topMost;
  vcl::Cardinal exStyleIn;
  vcl::Cardinal exStyleOut;
  bool ownerKept;
};

// The style bit that the TestingPopupIsNotActivated row expects the hook to add.
constexpr vcl::Cardinal kNoActivate = 0x08000000;

class ShowWindowsHooks : public ::testing::TestWithParam<HookRow> {};

// Calls the hook directly on parameters filled by hand; the form is never shown, so the plain
// gtest base is enough.
TEST_P(ShowWindowsHooks, ChangeOwnerAndExtendedStyleAsTheFormAsks) {
  const HookRow& row = GetParam();
  TFlagForm form;
  form.withoutPopup = row.withoutPopup;
  form.topMost = row.topMost;
  vcl::TCreateParams params;
  // Any handle but 0 would do: it makes an owner left alone (77) differ from a cleared one (0).
  params.WndParent = 77;
  params.ExStyle = row.exStyleIn;
  row.hook(&form, params);
  EXPECT_EQ(params.ExStyle, row.exStyleOut);
  EXPECT_EQ(params.WndParent, row.ownerKept ? vcl::HWND{77} : vcl::HWND{0});
}

// Each FlagClear row sets the other flag, so a hook that reads the wrong one fails. Bits that a
// hook does not own must survive: RuntimePopupGetsItsOwnWindow swaps WS_EX_TOOLWINDOW for
// WS_EX_APPWINDOW and keeps WS_EX_TOPMOST, while the testing popup loses WS_EX_APPWINDOW, keeps
// WS_EX_TOOLWINDOW and its owner, and gains kNoActivate.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShowWindowsHooks,
    ::testing::Values(
        HookRow{"ModalLeavesAll", qcl::CFxShowWindows::CreateModalFormParams, true, true, 0x80, 0x80, true},
        HookRow{"WithoutPopupFlagSet", qcl::CFxShowWindows::CreateModalFormParamsWithoutPopupForm, true, false, 0,
                0, false},
        HookRow{"WithoutPopupFlagClear", qcl::CFxShowWindows::CreateModalFormParamsWithoutPopupForm, false, true, 0,
                0, true},
        HookRow{"TopMostFlagSet", qcl::CFxShowWindows::CreateModalFormTopMostForm, false, true, 0,
                vcl::WS_EX_TOPMOST, false},
        HookRow{"TopMostFlagClear", qcl::CFxShowWindows::CreateModalFormTopMostForm, true, false, 0, 0, true},
        HookRow{"PopupGetsItsOwnWindow", qcl::CFxShowWindows::CreatePopupFormParams, false, false,
                vcl::WS_EX_TOOLWINDOW, vcl::WS_EX_APPWINDOW, false},
        HookRow{"RuntimePopupGetsItsOwnWindow", qcl::CFxShowWindows::CreateRuntimePopupFormParams, false, false,
                vcl::WS_EX_TOOLWINDOW | vcl::WS_EX_TOPMOST, vcl::WS_EX_APPWINDOW | vcl::WS_EX_TOPMOST, false},
        HookRow{"TestingPopupIsNotActivated", qcl::CFxShowWindows::CreateTestingPopupFormParams, false, false,
                vcl::WS_EX_APPWINDOW | vcl::WS_EX_TOOLWINDOW, vcl::WS_EX_TOOLWINDOW | kNoActivate, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

class ShowWindowsTest : public QclFixture {};

TEST_F(ShowWindowsTest, ActiveFormIsTheActiveVisibleOneOrTheLastActiveVisibleOne) {
  // Has to come before the forms are made, while there is nothing to find.
  EXPECT_EQ(qcl::CFxShowWindows::ActiveFormHandle(), vcl::HWND{0}) << "no form";
  vcl::TForm first(nullptr), second(nullptr);
  first.SetBounds(0, 0, 100, 100);
  second.SetBounds(50, 50, 100, 100);
  first.Show();
  second.Show();
  // The steps below rely on the form shown last being the active one, so the test stops here if it
  // is not.
  ASSERT_EQ(vcl::Screen()->ActiveCustomForm(), &second);
  EXPECT_EQ(qcl::CFxShowWindows::ActiveFormHandle(), second.Handle());
  EXPECT_EQ(qcl::CFxShowWindows::ActiveForm(), &second);
  second.Hide();
  EXPECT_EQ(qcl::CFxShowWindows::ActiveForm(), &first) << "the hidden form is passed over";
  first.Hide();
  EXPECT_EQ(qcl::CFxShowWindows::ActiveFormHandle(), vcl::HWND{0});
  EXPECT_EQ(qcl::CFxShowWindows::ActiveForm(), nullptr);
}

TEST_F(ShowWindowsTest, SetWindowTextTitlesTheWindowAndPassesOverAnUnknownHandle) {
  vcl::TForm form(nullptr);
  form.Show();
  qcl::CFxShowWindows::SetWindowText(form.Handle(), u"Výpis z účtu");
  EXPECT_EQ(FWs.WindowCaption(form.Handle()), u"Výpis z účtu");
  // There is nothing to compare afterwards; the test fails here only if the call throws.
  qcl::CFxShowWindows::SetWindowText(vcl::HWND{999999}, u"nic");  // no such window: nothing
}

TEST_F(ShowWindowsTest, TheMessageBoxWindowIsTopMostOnlyWhenAskedTo) {
  for (bool topMost : {false, true}) {
    qcl::TQCLMessageBoxForm box(u"C", u"Text", u"", core::mdInformation, core::mdbOk, 0, 0, 0);
    // Set before the first call of Handle() below, because the flag acts through the parameters
    // the window is created with. Each round therefore needs a new box.
    box.SetShowTopMostForm(topMost);
    EXPECT_EQ((vcl::GetExStyle(box.Handle()) & vcl::WS_EX_TOPMOST) != 0, topMost);
  }
}

TEST_F(ShowWindowsTest, HandlersBreakTheWaitWindowAndResumeIt) {
  core::TQvWaitWinManager& waits = core::WaitWinManager();
  // The handlers count their breaks on the top wait item, so one must be running; Top() is
  // dereferenced below without a check.
  waits.Start(u"Čekejte", u"", -1, 0);
  const vcl::Integer before = waits.Top()->BreakCount;
  // A message box opened over a modal dialog: the breaks nest, so the count goes up by 2, and the
  // two calls with false, in reverse order, bring it back to where it started.
  qcl::CFxShowWindows::ModalDialogHandler(0, true);
  qcl::CFxShowWindows::MessageBoxHandler(0, true);
  EXPECT_EQ(waits.Top()->BreakCount, before + 2);
  qcl::CFxShowWindows::MessageBoxHandler(0, false);
  qcl::CFxShowWindows::ModalDialogHandler(0, false);
  EXPECT_EQ(waits.Top()->BreakCount, before);
  // The manager is shared by the whole program, so a wait left running would be found by later
  // tests.
  waits.StopAll();
}

}  // namespace
