// The modal-dialog service and the windowed user interface's start.
#include "components/QCLDialog.h"

#include <cstdlib>
#include <string>

#include "QclTestSupport.h"
#include "base/Exceptions.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerDataStore.h"
#include "profiler/ProfilerOutputStatistics.h"

namespace {

using namespace qcltest;
using vcl::Integer;

class ModalServiceTest : public QclFixture {};

/// A form that, once shown, answers with a modal result or raises.
class TAnsweringForm : public vcl::TForm {
  VCL_CLASS(TAnsweringForm, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TAnsweringForm, vcl::TForm, {vcl::WM_USER + 1, &TAnsweringForm::Answer})
 public:
  explicit TAnsweringForm(bool ARaise = false) : vcl::TForm(nullptr), FRaise(ARaise) {
    SetBounds(0, 0, 300, 200);
    OnActivate = vcl::TNotifyEvent(this, &TAnsweringForm::Activated);
  }
  vcl::TFormBorderStyle SeenBorder = vcl::bsNone;
  vcl::TRect SeenBounds;
  vcl::Integer SeenBreakCount = -1;

 private:
  void Activated(vcl::TObject*) {
    SeenBorder = BorderStyle();
    SeenBounds = BoundsRect();
    if (const core::TQvWaitItem* top = core::WaitWinManager().Top()) SeenBreakCount = top->BreakCount;
    vcl::PostMessage(Handle(), vcl::WM_USER + 1, 0, 0);
  }
  // The answer comes as a message: the modal loop has begun by then.
  void Answer(vcl::TMessage&) {
    if (FRaise) throw vcl::EInvalidOperation(u"Dialog selhal.");
    SetModalResult(vcl::mrOk);
  }
  bool FRaise;
};

TEST_F(ModalServiceTest, BordersAreDialogBordersWhileOpenAndComeBackAfterAlsoOnFailure) {
  struct Case {
    vcl::TFormBorderStyle border, whileOpen;
    bool raise;
  };
  const Case cases[] = {{vcl::bsSingle, vcl::bsDialog, false},      {vcl::bsToolWindow, vcl::bsDialog, true},
                        {vcl::bsSizeToolWin, vcl::bsSizeable, false}, {vcl::bsSizeable, vcl::bsSizeable, false},
                        {vcl::bsNone, vcl::bsNone, true},            {vcl::bsDialog, vcl::bsDialog, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    TAnsweringForm form(c.raise);
    form.SetBorderStyle(c.border);
    // A failing handler is reported by the application and the loop ends with nothing left to come.
    const vcl::Integer result = qcl::QCLDialog::ShowModal(&form, static_cast<vcl::TCustomForm*>(nullptr));
    EXPECT_EQ(result, c.raise ? vcl::mrCancel : vcl::mrOk);
    EXPECT_EQ(form.SeenBorder, c.whileOpen);
    EXPECT_EQ(form.BorderStyle(), c.border);
  }
}

TEST_F(ModalServiceTest, AScreenCentredFormIsCentredOnTheWorkAreaAndDesignedAfterwards) {
  const vcl::TPosition positions[] = {vcl::poScreenCenter, vcl::poDefaultPosOnly};
  for (vcl::TPosition position : positions) {
    TAnsweringForm form;
    form.SetPosition(position);
    EXPECT_EQ(qcl::QCLDialog::ShowModal(&form, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrOk);
    const vcl::TRect work = ws.WorkArea();
    EXPECT_EQ(form.SeenBounds.Left, (work.Width() - form.Width()) / 2);
    EXPECT_EQ(form.SeenBounds.Top, (work.Height() - form.Height()) / 2);
    EXPECT_EQ(form.Position(), vcl::poDesigned);
  }
}

TEST_F(ModalServiceTest, TheCallingThreadsWaitWindowBreaksWhileTheDialogIsOpen) {
  core::TQvWaitWinManager& waitWin = core::WaitWinManager();
  waitWin.Start(u"Export", u"Probíhá export.", -1, 0);
  TAnsweringForm form;
  qcl::QCLDialog::ShowModal(&form, static_cast<vcl::TCustomForm*>(nullptr));
  EXPECT_EQ(form.SeenBreakCount, 1);
  ASSERT_NE(waitWin.Top(), nullptr);
  EXPECT_EQ(waitWin.Top()->BreakCount, 0);
  waitWin.StopAll();
}

TEST_F(ModalServiceTest, ParentsAreResolvedAndReservedValuesCountAsNone) {
  TAnsweringForm form;
  EXPECT_THROW(qcl::QCLDialog::ShowModal(&form, &form), vcl::EAssertionFailed);
  EXPECT_THROW(qcl::QCLDialog::ShowModal(nullptr, static_cast<vcl::TCustomForm*>(nullptr)), vcl::EAssertionFailed);
  for (vcl::TCustomForm* reserved : {qcl::ShowWithoutPopupFormParent, qcl::ShowTopMostFormParent}) {
    EXPECT_EQ(qcl::QCLDialog::ShowModal(&form, reserved), vcl::mrOk);
  }
  // A control's form is found up its parents; a control on no form is an assertion.
  vcl::TForm owner(nullptr);
  auto* panel = new vcl::TCustomControl(&owner);
  panel->SetParent(&owner);
  auto* inner = new vcl::TCustomControl(&owner);
  inner->SetParent(panel);
  EXPECT_EQ(qcl::QCLDialog::GetParentForm(inner), &owner);
  vcl::TCustomControl loose(nullptr);
  EXPECT_THROW(qcl::QCLDialog::GetParentForm(&loose), vcl::EAssertionFailed);
}

TEST_F(ModalServiceTest, EveryDialogCountsForTheUserInteractionAreaWhileAProfilerServiceIsThere) {
  // Without a profiler service nothing is reported and the dialog still shows.
  {
    TAnsweringForm form;
    EXPECT_EQ(qcl::QCLDialog::ShowModal(&form, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrOk);
  }
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, vcl::New<profiler::TQvProfilerACe>());
  auto ace = qrl::GetGlobalAppContext()->GetExtension<profiler::IQvProfilerACe>();
  auto store = vcl::New<profiler::TQvProfilerDataStore>();
  store->Init();
  ace.As<profiler::IQvProfilerACeController>()->SetDataStore(store);
  auto handler = ace.As<profiler::IQvProfilingHandler>();
  handler->Start();
  // A dialog that answers and one whose handler fails: both calls are closed.
  for (bool raise : {false, true}) {
    TAnsweringForm form(raise);
    qcl::QCLDialog::ShowModal(&form, static_cast<vcl::TCustomForm*>(nullptr));
  }
  handler->Stop();
  vcl::IPtr<profiler::IQvProfilerOutput> output = profiler::CFxProfilerOutputStatistic::New(handler);
  handler.As<profiler::IQvExportStatistics>()->Export(output, profiler::ogbAreaClassMethod);
  auto list = output.As<profiler::IQvMethodsList>();
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(vcl::StringToUtf8(list->GetItem(0)->GetDisplayMethod()), "UI.QCLDialog.QvShowModal");
  EXPECT_EQ(list->GetItem(0)->GetNumberOfCalls(), 2);
  profiler::CFxProfilerOutputStatistic::Dispose(output);
  store->Dispose();
}

}  // namespace
