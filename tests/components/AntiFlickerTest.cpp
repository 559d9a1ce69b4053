// Suspended redraw and alignment around a series of changes, and the DPI conversions.
#include "components/AntiFlicker.h"

#include <gtest/gtest.h>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/DPIScaling.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;

/// A control that logs the WM_SETREDRAW it gets and each layout of its children.
class TLoggingControl : public vcl::TCustomControl, public qcl::IQCLControlOverrideAlign {
  VCL_CLASS(TLoggingControl, vcl::TCustomControl)
 public:
  explicit TLoggingControl(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {}
  std::vector<std::string> log;
  // The message is logged and then passed on, so the window's real redraw state still changes and
  // IsRedrawOn can be checked beside the log.
  void DefaultHandler(vcl::TMessage& M) override {
    if (M.Msg == vcl::WM_SETREDRAW) log.push_back(M.WParam ? "redraw on" : "redraw off");
    vcl::TCustomControl::DefaultHandler(M);
  }
  bool refuseDisable = false;  // the override's suspension fails
  void DisableAlign() override {
    // Thrown before anything is logged, so a refused suspension leaves no "override disable"
    // entry.
    if (refuseDisable) throw vcl::Exception(u"cannot suspend");
    log.push_back("override disable");
  }
  void EnableAlign() override { log.push_back("override enable"); }

 protected:
  void AlignControls(vcl::TControl* AControl, vcl::TRect& ARect) override {
    log.push_back("align");
    vcl::TCustomControl::AlignControls(AControl, ARect);
  }
};

class AntiFlickerTest : public QclFixture {
 protected:
  vcl::TForm FForm{nullptr};
  TLoggingControl* FControl = nullptr;
  // The form is shown and the handle created before the log is cleared. The layouts of the set-up
  // would otherwise stand in front of the entries that the tests compare exactly. The form owns
  // the control and frees it.
  void SetUp() override {
    QclFixture::SetUp();
    FForm.SetBounds(0, 0, 300, 200);
    FControl = new TLoggingControl(&FForm);
    FControl->SetParent(&FForm);
    FControl->SetBounds(0, 0, 100, 100);
    FForm.Show();
    FControl->HandleNeeded();
    FControl->log.clear();
  }
};

TEST_F(AntiFlickerTest, NestedRunsSuspendOnceAndRealignOnce) {
  bool redrawOffInside = false;
  qcl::CFxAntiFlicker::Run(FControl, [&] {
    EXPECT_TRUE(qcl::CFxAntiFlicker::Active());
    // The state is sampled in the inner run and checked after both have ended, when redraw is on
    // again.
    qcl::CFxAntiFlicker::Run(FControl, [&] { redrawOffInside = !vcl::IsRedrawOn(FControl->Handle()); }, true, true);
  }, true, true);
  EXPECT_TRUE(redrawOffInside);
  // The inner run adds no entries of its own. On the way out the children are laid out first, then
  // the override is enabled, and drawing comes back last, so the layout happens while redraw is
  // still off.
  EXPECT_EQ(FControl->log, (std::vector<std::string>{"redraw off", "override disable", "align", "override enable",
                                                    "redraw on"}));
  EXPECT_FALSE(qcl::CFxAntiFlicker::Active());
  EXPECT_TRUE(vcl::IsRedrawOn(FControl->Handle()));
}

TEST_F(AntiFlickerTest, AHiddenControlKeepsItsRedrawAndAFailingProcStillResumes) {
  FControl->Hide();
  qcl::CFxAntiFlicker::Run(FControl, [] {}, true, false);
  EXPECT_TRUE(FControl->log.empty()) << "not on a visible page: redraw untouched";
  FControl->Show();
  // The exception has to reach the caller, but only after the suspension is undone; the last log
  // entry and Active() show both.
  EXPECT_THROW(qcl::CFxAntiFlicker::Run(FControl, [] { throw vcl::Exception(u"failed"); }, true, true),
               vcl::Exception);
  EXPECT_EQ(FControl->log.back(), "redraw on");
  EXPECT_FALSE(qcl::CFxAntiFlicker::Active());
  bool ran = false;
  // With no control there is nothing to suspend, yet the procedure still runs.
  qcl::CFxAntiFlicker::Run(nullptr, [&] { ran = true; }, true, true);
  EXPECT_TRUE(ran);
}

/// A window that refuses WM_SETREDRAW: off, on, or both.
// The layout resumed at the end of a run gives the children their new sizes, and a child's
// OnResize may close the form for good: nothing more is resumed or repainted on the freed control.
TEST_F(AntiFlickerTest, AChildsResizeThatClosesTheFormAsTheLayoutResumesEndsTheRun) {
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(0, 0, 300, 200);
  auto* control = new TLoggingControl(form);
  control->SetParent(form);
  control->SetBounds(0, 0, 100, 100);
  auto* child = new TLoggingControl(form);
  child->SetParent(control);
  // Aligned to the client area, the child changes size with its parent, which is what fires
  // OnResize when the width goes from 100 to 150.
  child->SetAlign(vcl::alClient);
  form->Show();
  control->HandleNeeded();
  // The closer gets the address of the local pointer, so the check for nullptr below can tell that
  // the form has gone.
  mvtest::TFormCloser closer(&form);
  // Attached after the form is shown, so the first layout does not close it.
  child->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
  // The width changes while alignment is suspended, so the child is resized only as the layout
  // resumes. The form owns the control, so the pointer must not be used after this call.
  qcl::CFxAntiFlicker::Run(control, [&] { control->SetWidth(150); }, true, true);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(form, nullptr);
  EXPECT_FALSE(qcl::CFxAntiFlicker::Active());
}

class TRefusingControl : public vcl::TCustomControl {
  VCL_CLASS(TRefusingControl, vcl::TCustomControl)
 public:
  explicit TRefusingControl(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {}
  bool refuseOff = false, refuseOn = false;
  int offs = 0;
  // Each request to stop drawing is counted, refused or not. A refusal answers 1 and skips the
  // default handling, so the window's redraw state stays as it was.
  void DefaultHandler(vcl::TMessage& M) override {
    if (M.Msg == vcl::WM_SETREDRAW) {
      if (M.WParam == 0) ++offs;
      if ((M.WParam == 0 && refuseOff) || (M.WParam != 0 && refuseOn)) {
        M.Result = 1;
        return;
      }
    }
    vcl::TCustomControl::DefaultHandler(M);
  }
};

TEST_F(AntiFlickerTest, ARefusedRedrawRaisesAndTheControlIsSuspendedAgainNextTime) {
  auto* refusing = new TRefusingControl(&FForm);
  refusing->SetParent(&FForm);
  refusing->HandleNeeded();
  struct Row {
    const char* what;
    bool off, on, procRuns;
  } rows[] = {{"refuses to stop drawing", true, false, false}, {"refuses to draw again", false, true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    refusing->refuseOff = r.off;
    refusing->refuseOn = r.on;
    bool ran = false;
    EXPECT_THROW(qcl::CFxAntiFlicker::Run(refusing, [&] { ran = true; }, true, false), qcl::EQCLSetRedraw);
    EXPECT_EQ(ran, r.procRuns);
    EXPECT_FALSE(qcl::CFxAntiFlicker::Active());
    refusing->refuseOff = refusing->refuseOn = false;
    // If the failed run had left the control marked as suspended, the next run would count as
    // nested and send nothing. Exactly one more "off" shows that the mark was removed.
    const int offs = refusing->offs;
    qcl::CFxAntiFlicker::Run(refusing, [] {}, true, false);
    EXPECT_EQ(refusing->offs, offs + 1) << "the next run suspends the control again";
  }
}

TEST_F(AntiFlickerTest, AnOverrideThatFailsToSuspendLeavesTheControlDrawing) {
  FControl->refuseDisable = true;
  bool ran = false;
  EXPECT_THROW(qcl::CFxAntiFlicker::Run(FControl, [&] { ran = true; }, true, true), vcl::Exception);
  EXPECT_FALSE(ran);
  // Redraw was already off when the override threw, so it has to be switched on again. Neither
  // "align" nor "override enable" appears, because the alignment was not suspended.
  EXPECT_EQ(FControl->log, (std::vector<std::string>{"redraw off", "redraw on"}));
  EXPECT_TRUE(vcl::IsRedrawOn(FControl->Handle()));
  EXPECT_FALSE(qcl::CFxAntiFlicker::Active());
}

/// The headless screen at a chosen resolution.
class TDpiWindows : public vcl::THeadlessWindowSystem {
 public:
  // Changed between rows, so one installed window system serves all the resolutions.
  vcl::Integer ppi = 96;
  vcl::Integer PixelsPerInch() override { return ppi; }
};

/// The client configuration with scaling switched off.
class TNoScaleClientACe : public qrl::TQvQorvaClientDefaultsACe {
  VCL_CLASS(TNoScaleClientACe, qrl::TQvQorvaClientDefaultsACe)
 public:
  bool GetScaleUI() override { return false; }
};

struct DpiRow {
  vcl::Integer ppi;
  vcl::Integer fontHeight, scale25, scale10, unscale31, byFont100, unbyFont127;
};

TEST(DPIScaling, ConvertsByResolutionAndByFont) {
  // At 120 ppi Scale(25) is 25 * 120 / 96 = 31.25, so 31, and Scale(10) is 12.5, so 13;
  // Unscale(31) is 24.8, so 25. By font the ratio is that of the heights, 14 to 11: 100 becomes
  // 127.3, so 127, and 127 goes back to 99.8, so 100.
  const DpiRow rows[] = {
      {96, -11, 25, 10, 31, 100, 127},
      {120, -14, 31, 13, 25, 127, 100},
      {144, -17, 38, 15, 21, 155, 82},
      {192, -22, 50, 20, 16, 200, 64},
  };
  TDpiWindows ws;
  vcl::TScopedWindowSystem installed(&ws);
  qrl::InitializeAppContextUnit();
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  for (const DpiRow& r : rows) {
    ws.ppi = r.ppi;
    EXPECT_EQ(qcl::CFxDPIScaling::FontHeight(), r.fontHeight) << r.ppi;
    EXPECT_EQ(qcl::CFxDPIScaling::Scale(25), r.scale25) << r.ppi;
    EXPECT_EQ(qcl::CFxDPIScaling::Scale(10), r.scale10) << r.ppi << ": halves round away from zero";
    EXPECT_EQ(qcl::CFxDPIScaling::Unscale(31), r.unscale31) << r.ppi;
    EXPECT_EQ(qcl::CFxDPIScaling::ScaleByFont(100), r.byFont100) << r.ppi;
    EXPECT_EQ(qcl::CFxDPIScaling::UnscaleByFont(127), r.unbyFont127) << r.ppi;
    EXPECT_EQ(qcl::CFxDPIScaling::IsDefaultPPI(), r.ppi == 96);
    EXPECT_EQ(qcl::CFxDPIScaling::ScaleUI(context), r.ppi != 96) << "no client configuration: scale";
  }
  // Registered only after the loop, whose ScaleUI checks need a context without a client
  // configuration. The resolution is still 192 from the last row, so the false below comes from
  // the configuration and not from the default resolution.
  context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qrl::IQvQorvaClientACe::IID, vcl::New<TNoScaleClientACe>().As<vcl::IInterface>());
  EXPECT_FALSE(qcl::CFxDPIScaling::ScaleUI(context));
  EXPECT_THROW(qcl::CFxDPIScaling::ScaleUI(nullptr), vcl::EAssertionFailed);
  // The reference is dropped before the context unit is finalized, so the test does not hold the
  // context past its teardown.
  context = nullptr;
  qrl::FinalizeAppContextUnit();
}

}  // namespace
