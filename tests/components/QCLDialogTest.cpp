// The modal-dialog service and the windowed user interface's start.
#include "components/QCLDialog.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "QclTestSupport.h"
#include "RecordingProfiler.h"
#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Thread.h"
#include "components/ChoiceDialog.h"
#include "components/FileSelectionDialog.h"
#include "components/FolderDialog.h"
#include "components/InputDialog.h"
#include "components/QCLMessageBox.h"
#include "components/QCLMessageBoxForm.h"
#include "core/Params.h"
#include "os/TempFolder.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerDataStore.h"
#include "profiler/ProfilerOutputStatistics.h"
#include "runtime/LogFixture.h"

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
    const vcl::TRect work = FWs.WorkArea();
    EXPECT_EQ(form.SeenBounds.Left, (work.Width() - form.Width()) / 2);
    EXPECT_EQ(form.SeenBounds.Top, (work.Height() - form.Height()) / 2);
    EXPECT_EQ(form.Position(), vcl::poDesigned);
  }
}

// A form that cannot be made modal (already shown, or disabled) is refused with the class
// library's error, and left where and as it was: not centred, not designed, no veil on the parent.
TEST_F(ModalServiceTest, AFormThatCannotBeMadeModalIsRefusedAndLeftAsItWas) {
  vcl::TForm parent(nullptr);
  parent.SetBounds(10, 10, 400, 300);
  parent.Show();
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "disabled");
    TAnsweringForm form;
    form.SetPosition(vcl::poScreenCenter);
    form.SetBounds(5, 7, 300, 200);
    if (shown) form.Show();
    else form.SetEnabled(false);
    vcl::Application()->ProcessMessages();
    EXPECT_THROW(qcl::QCLDialog::ShowModal(&form, &parent), vcl::EInvalidOperation);
    EXPECT_EQ(form.BoundsRect(), (vcl::TRect{5, 7, 305, 207}));
    EXPECT_EQ(form.Position(), vcl::poScreenCenter);
    EXPECT_EQ(parent.ControlCount(), 0) << "no veil left";
  }
}

// Also for a parent that stands inside another form: its corner counts where it is on the screen,
// not within its container (which would put the dialog on the first monitor).
TEST_F(ModalServiceTest, AScreenCentredFormIsCentredOnTheMonitorOfItsParent) {
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}},
                  {vcl::TRect{1920, 0, 3200, 1024}, vcl::TRect{1920, 0, 3200, 984}}});
  TFormInsideForm forms(vcl::Bounds(2000, 100, 400, 300), vcl::Bounds(5, 5, 200, 150));
  vcl::TForm& parent = forms.Outer;
  vcl::TForm& inner = forms.Inner;
  for (vcl::TCustomForm* owner : {static_cast<vcl::TCustomForm*>(&parent), static_cast<vcl::TCustomForm*>(&inner)}) {
    SCOPED_TRACE(owner == &inner ? "inside another form" : "on its own");
    TAnsweringForm form;
    form.SetPosition(vcl::poScreenCenter);
    EXPECT_EQ(qcl::QCLDialog::ShowModal(&form, owner), vcl::mrOk);
    EXPECT_EQ(form.SeenBounds.Left, 1920 + (1280 - form.Width()) / 2);
    EXPECT_EQ(form.SeenBounds.Top, (984 - form.Height()) / 2);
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

// ---- Profiling, logging, the form's own refusal and other threads


/// The log file's reading helpers of the log tests.
struct LogFile : logtest::LogFixture {
  using LogFixture::LogText;
};

/// ModalServiceTest with the logs started from a private configuration (every level written, the
/// line holding the text alone).
class ModalServiceLogTest : public ModalServiceTest {
 protected:
  ostest::TempFolder FTmp;
  void SetUp() override {
    ModalServiceTest::SetUp();
    std::filesystem::create_directory(FTmp.Native("logs"));
    {
      std::ofstream out(FTmp.Native("QORVA.CFG"), std::ios::binary);
      out << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << FTmp.Native("logs")
          << "\n[Log.WindowsInfo~TaskGroup]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n"
             "[Log.ModalWindows]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n";
    }
    qrl::SetLogsConfigurationFile(FTmp / "QORVA.CFG");
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
    qrl::InitializeLogsUnit();
  }
  void TearDown() override {
    qrl::FinalizeLogsUnit();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    qrl::SetLogsConfigurationFile(vcl::String());
    ModalServiceTest::TearDown();
  }
};

TEST_F(ModalServiceLogTest, EveryCallIsProfiledAndLoggedAlsoWhenTheDialogFails) {
  auto service = vcl::New<TRecordingProfilerACe>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, service.As<vcl::IInterface>());
  vcl::TForm parent(nullptr);
  parent.SetBounds(0, 0, 400, 300);
  parent.Show();
  TAnsweringForm form;
  EXPECT_EQ(qcl::QCLDialog::ShowModal(&form, &parent), vcl::mrOk);
  EXPECT_THROW(qcl::QCLDialog::ShowModal(&form, &form), vcl::EAssertionFailed);
  const std::vector<std::string> twice = {"enter QCLDialog.QvShowModal", "exit QCLDialog.QvShowModal",
                                          "enter QCLDialog.QvShowModal", "exit QCLDialog.QvShowModal"};
  EXPECT_EQ(service->Events, twice);

  const std::string text = LogFile::LogText();
  // Entered and left twice; the failing call leaves too.
  auto count = [&](const std::string& AWhat) {
    size_t n = 0;
    for (size_t at = text.find(AWhat); at != std::string::npos; at = text.find(AWhat, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("QCLDialog.QvShowModal()"), 2u) << text;
  EXPECT_EQ(count("<-- (QCLDialog.QvShowModal)"), 2u) << text;
  EXPECT_NE(text.find("PopupParent: TForm, handle: " + std::to_string(parent.Handle())), std::string::npos) << text;
  EXPECT_NE(text.find("ShowModal: TAnsweringForm, handle: "), std::string::npos) << text;
  EXPECT_NE(text.find("FormClass: TAnsweringForm"), std::string::npos) << text;
  EXPECT_NE(text.find("ParentFormClass: TForm"), std::string::npos) << text;
  // The show-window services log their look-ups in the same log.
  EXPECT_EQ(qcl::CFxShowWindows::ActiveFormHandle(), parent.Handle());
  const std::string after = LogFile::LogText();
  EXPECT_NE(after.find("CFxShowWindows.ActiveFormHandle"), std::string::npos) << after;
  EXPECT_NE(after.find("ActiveFormHandle - GetActiveWindow - " + std::to_string(parent.Handle())), std::string::npos)
      << after;
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(
      profiler::IQvProfilerACe::IID, true);
}

/// A form that knows why it may not be shown.
class TRefusingForm : public vcl::TForm, public project::IQvCannotShowFormErrorMessage {
  VCL_CLASS(TRefusingForm, vcl::TForm)
 public:
  TRefusingForm() : vcl::TForm(nullptr) {}
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  vcl::String GetErrorMessage() override { return u"Tisk sestavy nelze na serveru zobrazit."; }
};

TEST_F(ModalServiceTest, ANonInteractiveProcessRefusesWithTheFormsOwnTextBeforeAnyWindowExists) {
  FInteractive->SetToNonInteractive();
  TRefusingForm own;
  TAnsweringForm plain;
  plain.SetCaption(u"Tisk");
  struct Case {
    vcl::TCustomForm* form;
    std::string message;
  };
  const Case cases[] = {{&own, "Tisk sestavy nelze na serveru zobrazit."},
                        {&plain, "Okno Tisk (TAnsweringForm) nelze modálně zobrazit"}};
  for (const Case& c : cases) {
    const size_t events = FWs.WindowEvents().size();
    try {
      qcl::QCLDialog::ShowModal(c.form, static_cast<vcl::TCustomForm*>(nullptr));
      ADD_FAILURE() << "shown: " << c.message;
    } catch (const project::ECannotShowWindow& e) {
      EXPECT_EQ(U8(e.Message()), c.message);
    }
    EXPECT_EQ(FWs.WindowEvents().size(), events) << "no window was made or shown";
  }
}

/// A worker thread that shows a dialog through the service and keeps what it got.
class TDialogWorker : public vcl::TThread {
 public:
  TDialogWorker(vcl::TCustomForm* AForm, vcl::TCustomForm* AParent) : FForm(AForm), FParent(AParent) {}
  ~TDialogWorker() override {
    Terminate();
    WaitFor();
  }
  vcl::Integer Result = -1;
  std::string Failure;

 protected:
  void Execute() override {
    try {
      Result = qcl::QCLDialog::ShowModal(FForm, FParent);
    } catch (const vcl::Exception& e) {
      Failure = e.ClassName() == u"EAssertionFailed" ? "assertion" : U8(e.Message());
    }
  }

 private:
  vcl::TCustomForm* FForm;
  vcl::TCustomForm* FParent;
};

/// Serves the calls queued for the main thread until AWorker has ended.
void ServeUntilEnded(TDialogWorker& AWorker) {
  for (int i = 0; i < 1000 && !AWorker.Finished(); ++i) vcl::CheckSynchronize(10);
  ASSERT_TRUE(AWorker.Finished());
}

/// Notes on which thread its modal loop ran.
class TThreadNotingForm : public TAnsweringForm {
 public:
  TThreadNotingForm() { OnShow = vcl::TNotifyEvent(this, &TThreadNotingForm::Shown); }
  bool ShownOnMainThread = false;

 private:
  void Shown(vcl::TObject*) { ShownOnMainThread = vcl::IsMainThread(); }
};

TEST_F(ModalServiceTest, ADialogAskedFromAnotherThreadRunsOnTheMainThreadAndItsFailureReachesTheCaller) {
  TThreadNotingForm form;
  form.SetBorderStyle(vcl::bsToolWindow);
  {
    TDialogWorker worker(&form, nullptr);
    worker.Start();
    ServeUntilEnded(worker);
    worker.WaitFor();
    EXPECT_EQ(worker.Result, vcl::mrOk);
    EXPECT_EQ(worker.Failure, "");
  }
  EXPECT_TRUE(form.ShownOnMainThread);
  EXPECT_EQ(form.SeenBorder, vcl::bsDialog);
  EXPECT_EQ(form.BorderStyle(), vcl::bsToolWindow);
  {
    TDialogWorker worker(&form, &form);  // the parent is the form itself: the main thread's assertion
    worker.Start();
    ServeUntilEnded(worker);
    worker.WaitFor();
    EXPECT_EQ(worker.Failure, "assertion");
  }
  {
    form.SetCaption(u"Tisk");
    TDialogWorker worker(&form, nullptr);
    worker.Start();
    worker.WaitFor();  // the main thread waits for the worker instead of serving it: no hang
    EXPECT_EQ(worker.Failure, "Okno Tisk nelze zobrazit: hlavní vlákno procesu nepřijímá zprávy.");
    EXPECT_EQ(worker.Result, -1);
  }
}

// The parent of an open dialog may go while the dialog is open (the user closes the main window, a
// program's timer frees it): the dialog still answers, and the service, taking its veil off, no
// longer reaches the parent that is gone (the veil went with it).
TEST_F(ModalServiceTest, AParentFreedWhileItsDialogIsOpenIsNotReachedWhenTheDialogCloses) {
  struct TClosing : vcl::TObject {
    void Close(vcl::TObject*, vcl::TCloseAction& Action) { Action = vcl::caFree; }
  } closing;
  auto* parent = new vcl::TForm(nullptr);
  parent->SetBounds(0, 0, 400, 300);
  parent->OnClose = vcl::TCloseEvent(&closing, &TClosing::Close);
  parent->Show();
  const vcl::TComponentWatch<vcl::TForm> watch(parent);
  Later([&] {
    FWs.RequestClose(parent->Handle());  // the user closes the window under the box
    Later([&] {
      auto* box = Shown<qcl::TQCLMessageBoxForm>();
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(watch) << "the parent went while the box was open";
      box->SetModalResult(vcl::mrOk);
    });
  });
  EXPECT_EQ(qcl::QCLMessageBox::Show(u"Dotaz", u"Pokračovat?", core::mdConfirm, core::mdbOkCancel, 0, 0, false, parent, 0),
            vcl::mrOk);
  EXPECT_FALSE(watch);
}

// A dialog made for one question and closed for good while it is shown (a handler of the screen,
// the application closing its forms) answers as cancelled, and is not freed a second time, nor its
// layout saved from it, when the question ends.
TEST_F(ModalServiceTest, AQuestionsDialogFreedWhileShownAnswersCancelledAndIsFreedOnce) {
  struct TCloser : vcl::TObject {
    int Count = 0;
    void Run(vcl::TObject*) {
      vcl::TCustomForm* form = vcl::Screen()->ActiveCustomForm();
      if (!form || !form->Modal()) return;
      ++Count;
      form->Free();
    }
  } closer;
  vcl::Screen()->OnActiveFormChange = {&closer, &TCloser::Run};
  const vcl::TScopeExit unhook([] { vcl::Screen()->OnActiveFormChange = {}; });
  core::TQvParameters layout;
  const std::vector<qcl::TQvFileSelectionRow> rows = {{u"a.txt", u""}, {u"b.txt", u""}};
  const vcl::String choices[] = {u"Seznam", u"Detail"};
  const struct {
    const char* what;
    std::function<bool()> ask;  // true when the answer was the cancelled one
  } cases[] = {
      {"input",
       [] {
         vcl::String value = u"beze změny";
         return !qcl::QvInputDialog(nullptr, u"Parametry", u"Označení:", value) && value == u"beze změny";
       }},
      {"choice", [&] { return qcl::ExecuteChoiceDialog(nullptr, u"Tisk", choices, 0, 0, u"") == -1; }},
      {"folder",
       [] {
         vcl::String folder = u"/tmp";
         return !qcl::SelectFolder(nullptr, u"Složka", folder) && folder == u"/tmp";
       }},
      {"file, layout kept",
       [&] { return qcl::ExecuteFileSelection(nullptr, u"Soubor", u"", rows, false, u"", &layout) == -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    closer.Count = 0;
    EXPECT_TRUE(c.ask());
    EXPECT_EQ(closer.Count, 1);
  }
}

}  // namespace
