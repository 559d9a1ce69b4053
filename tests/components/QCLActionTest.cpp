// The component library's actions: the queued click (also one whose dialog went before it ran), the
// withdrawn shortcut, the nesting depth, the hint of the platform's button, menu items and the check
// and separator actions.
#include <gtest/gtest.h>

#include <functional>

#include "base/ScopeGuard.h"
#include "components/QCLAction.h"
#include "components/QCLCheckAction.h"
#include "components/QCLControls.h"
#include "components/QCLDelayedEvent.h"
#include "components/QCLDialog.h"
#include "components/QCLSeparatorAction.h"
#include "ui/Actions.h"
#include "FormCloser.h"
#include "components/QclTestSupport.h"

namespace {

using qcltest::U8;
using vcl::String;

struct TCounter : vcl::TObject {
  int Executions = 0;
  std::vector<int> Depths;
  std::vector<bool> Roots;
  qcl::TQCLAction* Inner = nullptr;
  bool Raise = false;
  std::function<void()> During;
  void Execute(vcl::TObject*) {
    ++Executions;
    if (During) During();
    Depths.push_back(qcl::TActionExecuteDeep::Depth());
    Roots.push_back(qcl::TActionExecuteDeep::IsRootExecute());
    if (qcl::TQCLAction* inner = Inner) {
      Inner = nullptr;
      inner->Execute();
    }
    if (Raise) throw vcl::Exception(u"Akce selhala");
  }
};

class QCLActionTest : public qcltest::QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    MakeForm();
  }
  void MakeForm() {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 300, 200);
    FAction = new qcl::TQCLAction(FOrm);
    FAction->SetName(u"Save");
    FAction->SetCaption(u"Uložit");
    FAction->SetHint(u"Uloží doklad");
    FAction->OnExecute = vcl::TNotifyEvent(&FCounter, &TCounter::Execute);
    FButton = new qcl::TQvButton(FOrm);
    FButton->SetParent(FOrm);
    FButton->SetAction(FAction);
  }
  void TearDown() override {
    FOrm->Free();
    vcl::Application()->ProcessMessages();
    QclFixture::TearDown();
  }
  String Hint() {
    vcl::THintInfo info;
    info.HintStr = FButton->Hint();
    FButton->Perform(vcl::CM_HINTSHOW, 0, reinterpret_cast<vcl::LPARAM>(&info));
    return info.HintStr;
  }

  TCounter FCounter;
  vcl::TForm* FOrm = nullptr;
  qcl::TQCLAction* FAction = nullptr;
  qcl::TQvButton* FButton = nullptr;
};

struct THintRow {
  const char* Name;
  bool Default, Cancel;
  vcl::TShortCut ShortCut;
  const char* Hint;
};

class QCLActionHint : public QCLActionTest, public ::testing::WithParamInterface<THintRow> {};

TEST_P(QCLActionHint, ShowsTheShortcutOrEnterForTheDefaultAction) {
  FAction->SetDefault(GetParam().Default);
  FAction->SetCancel(GetParam().Cancel);
  FAction->SetShortCut(GetParam().ShortCut);
  EXPECT_EQ(U8(Hint()), GetParam().Hint);
}

INSTANTIATE_TEST_SUITE_P(Rows, QCLActionHint,
                         ::testing::Values(THintRow{"DefaultWithout", true, false, 0, "Uloží doklad (Enter)"},
                                           THintRow{"CancelWithout", false, true, 0, "Uloží doklad"},
                                           THintRow{"Own", true, false, vcl::scCtrl | 'S', "Uloží doklad (Ctrl+S)"},
                                           THintRow{"Plain", false, false, 0, "Uloží doklad"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// An action hands its new caption, or its hiding, to every control it serves, and an auto-sized
// button's OnResize (or a control's as the form lays out anew) may close the form for good, with the
// action and the other controls: the change ends there, touching nothing freed.
TEST_F(QCLActionTest, AResizeHandlerThatClosesTheFormAsTheActionChangesItsControlsEndsTheChange) {
  enum TStep { Caption, Hidden };
  for (const TStep step : {Caption, Hidden}) {
    SCOPED_TRACE(step == Caption ? "a longer caption" : "hidden");
    if (!FOrm) MakeForm();
    FButton->SetAutoSize(true);
    if (step == Hidden) FButton->SetAlign(vcl::alTop);
    auto* second = new qcl::TQvButton(FOrm);
    second->SetParent(FOrm);
    second->SetAction(FAction);
    auto* stretched = new qcl::TQvButton(FOrm);
    stretched->SetParent(FOrm);
    stretched->SetAlign(vcl::alClient);
    mvtest::TFormCloser closer(&FOrm);
    const vcl::TNotifyEvent close(&closer, &mvtest::TFormCloser::Close);
    switch (step) {
      case Caption:
        FButton->OnResize = close;
        FAction->SetCaption(u"Uložit a odeslat všechny doklady");
        break;
      case Hidden:
        stretched->OnResize = close;
        FAction->SetVisible(false);
        break;
    }
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    vcl::Application()->ProcessMessages();
  }
  MakeForm();
}

TEST_F(QCLActionTest, AnotherKindOfActionKeepsItsHintOnThePlatformsButton) {
  auto* plain = new vcl::TAction(FOrm);
  plain->SetHint(u"Tisk");
  plain->SetShortCut(vcl::scCtrl | 'P');
  FButton->SetAction(plain);
  EXPECT_EQ(U8(Hint()), "Tisk");
}

TEST_F(QCLActionTest, FastClicksExecuteOnceAndALaterClickAgain) {
  FButton->OnClick = vcl::TNotifyEvent(static_cast<qcl::TQCLCustAction*>(FAction), &qcl::TQCLCustAction::StandardClickEvent);
  FButton->Click();
  FButton->Click();
  EXPECT_EQ(FCounter.Executions, 0);  // queued: the click handler returns at once
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FCounter.Executions, 1);
  EXPECT_EQ(qcl::DelayedEventCount(), 0);

  FButton->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FCounter.Executions, 2);
}

TEST_F(QCLActionTest, MouseClicksWhileTheActionIsQueuedOrRunningAreDropped) {
  FButton->OnClick = vcl::TNotifyEvent(static_cast<qcl::TQCLCustAction*>(FAction), &qcl::TQCLCustAction::StandardClickEvent);
  FButton->SetBounds(10, 10, 80, 24);
  FOrm->Show();
  auto settle = [&] {
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
    vcl::Application()->ProcessMessages();
  };
  FWs.DoubleClick(FButton->Handle(), {5, 5});
  settle();
  EXPECT_EQ(FCounter.Executions, 1) << "a fast second click";

  // The user clicks again while the action runs.
  FCounter.During = [&] {
    FCounter.During = nullptr;
    FWs.Click(FButton->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();
  };
  FWs.Click(FButton->Handle(), {5, 5});
  settle();
  EXPECT_EQ(FCounter.Executions, 2);
  EXPECT_EQ(qcl::DelayedEventCount(), 0);

  FWs.Click(FButton->Handle(), {5, 5});
  settle();
  EXPECT_EQ(FCounter.Executions, 3) << "a click after the execution runs it again";
}

TEST_F(QCLActionTest, AFailingExecutionStillStopsTheQueuedClick) {
  FCounter.Raise = true;
  FAction->StandardClickEvent(FButton);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(vcl::Application()->LastExceptionText()), "Akce selhala");
  EXPECT_EQ(qcl::DelayedEventCount(), 0);
  EXPECT_EQ(qcl::TActionExecuteDeep::Depth(), 0);
  FCounter.Raise = false;
  FAction->StandardClickEvent(FButton);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FCounter.Executions, 2);
}

TEST_F(QCLActionTest, TheDepthCountsNestedExecutionsPerThread) {
  auto* inner = new qcl::TQCLAction(FOrm);
  inner->OnExecute = vcl::TNotifyEvent(&FCounter, &TCounter::Execute);
  FCounter.Inner = inner;
  EXPECT_FALSE(qcl::TActionExecuteDeep::IsRootExecute());
  FAction->Execute();
  EXPECT_EQ(FCounter.Depths, (std::vector<int>{1, 2}));
  EXPECT_EQ(FCounter.Roots, (std::vector<bool>{true, false}));
  EXPECT_EQ(qcl::TActionExecuteDeep::Depth(), 0);
}

TEST_F(QCLActionTest, ADisabledActionWithdrawsItsShortcutWhileAsked) {
  const vcl::TShortCut ctrlS = vcl::scCtrl | 'S', ctrlU = vcl::scCtrl | 'U';
  FAction->SetShortCut(ctrlS);
  FAction->SetEnabled(false);
  EXPECT_EQ(FAction->ShortCut(), ctrlS);  // the switch is off: nothing withdrawn
  FAction->SetEnabled(true);

  FAction->SetClearShortCutWhenDisable(true);
  FAction->SetEnabled(false);
  EXPECT_EQ(FAction->ShortCut(), 0);
  FAction->SetEnabled(true);
  EXPECT_EQ(FAction->ShortCut(), ctrlS);

  FAction->SetEnabled(false);
  FAction->SetShortCut(ctrlU);   // a new shortcut while disabled...
  FAction->SetEnabled(false);    // ...is withdrawn by disabling again
  EXPECT_EQ(FAction->ShortCut(), 0);
  EXPECT_EQ(FAction->SavedShortCut(), ctrlU);
  FAction->SetClearShortCutWhenDisable(false);  // switching off gives it back at once
  EXPECT_EQ(FAction->ShortCut(), ctrlU);
}

TEST_F(QCLActionTest, MenuItemsOfTheActionKinds) {
  vcl::TMenuItem* item = FAction->CreateMenuItem();
  EXPECT_EQ(item->Owner(), FAction);
  EXPECT_EQ(item->Action(), FAction);
  EXPECT_EQ(U8(item->Caption()), "Uložit");
  item->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FCounter.Executions, 1);

  auto* separator = new qcl::TQCLCustSeparatorAction(FOrm);
  vcl::TMenuItem* line = separator->CreateMenuItem();
  EXPECT_TRUE(line->IsLine());
  EXPECT_EQ(line->Action(), nullptr);
  EXPECT_FALSE(line->OnClick);

  auto* check = new qcl::TQCLCustCheckAction(FOrm);
  EXPECT_EQ(check->CreateMenuItem()->Action(), check);

  qcl::TQCLCustAction bare(nullptr);
  EXPECT_THROW(bare.CreateMenuItem(), vcl::EAbstractError);
}

TEST_F(QCLActionTest, CaptionStorageToolControlAndContext) {
  EXPECT_TRUE(FAction->IsCaptionStored());
  FAction->SetCaption(u"SAVE");
  EXPECT_FALSE(FAction->IsCaptionStored());
  FAction->SetCaption(u"");
  EXPECT_FALSE(FAction->IsCaptionStored());

  auto* tool = new vcl::TButton(nullptr);
  FAction->SetToolControl(tool);
  tool->Free();
  EXPECT_EQ(FAction->ToolControl(), nullptr);

  EXPECT_TRUE(FAction->ShowControl());
  EXPECT_TRUE(FAction->ShowMenuItem());
  EXPECT_EQ(FAction->GetAppContext().get(), qrl::GetGlobalAppContext().get());
}

// A click queued by the deferred scheme whose dialog goes before the click runs: the user clicks the
// dialog's OK button, which runs its action through the queued click and also closes the dialog;
// the dialog's caller frees it with its action before the queued click comes, which then runs
// nothing. (Input that comes in one burst - the click and Escape - closes the dialog the same way.)
TEST_F(QCLActionTest, AClickQueuedBeforeItsDialogWasFreedRunsNothing) {
  auto* dialog = new vcl::TForm(nullptr);
  dialog->SetBounds(100, 100, 300, 120);
  auto* action = new qcl::TQCLAction(dialog);
  action->SetCaption(u"Uložit");
  action->OnExecute = vcl::TNotifyEvent(&FCounter, &TCounter::Execute);
  auto* ok = new qcl::TQvButton(dialog);
  ok->SetAction(action);
  ok->OnClick =
      vcl::TNotifyEvent(static_cast<qcl::TQCLCustAction*>(action), &qcl::TQCLCustAction::StandardClickEvent);
  ok->SetModalResult(vcl::mrOk);
  ok->SetParent(dialog);
  ok->SetBounds(10, 10, 120, 25);
  qcltest::Later([&] { FWs.Click(ok->Handle(), {5, 5}); });
  EXPECT_EQ(qcl::QCLDialog::ShowModal(dialog, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrOk);
  dialog->Free();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FCounter.Executions, 0);
  EXPECT_EQ(qcl::DelayedEventCount(), 0);
}


// A handler asked before the action's own (the action list's, the application's) closes the form as
// the user clicks the button: the queued click ends there, the action's own handler does not run
// and nothing of the freed action is touched.
TEST_F(QCLActionTest, AHandlerAskedBeforeTheActionsOwnThatClosesTheFormEndsTheClick) {
  struct TCloser : mvtest::TFormCloser {
    using TFormCloser::TFormCloser;
    void Action(vcl::TBasicAction*, bool&) { Close(); }
  };
  for (const bool byApplication : {false, true}) {
    SCOPED_TRACE(byApplication ? "the application's" : "the list's");
    TCloser closer(&FOrm);
    auto* list = new vcl::TActionList(FOrm);
    FAction->SetActionList(list);
    FButton->OnClick =
        vcl::TNotifyEvent(static_cast<qcl::TQCLCustAction*>(FAction), &qcl::TQCLCustAction::StandardClickEvent);
    FButton->SetBounds(10, 10, 120, 25);
    FOrm->Show();
    vcl::Application()->ProcessMessages();
    vcl::TScopeExit unhook([] { vcl::Application()->OnActionExecute = {}; });
    if (byApplication)
      vcl::Application()->OnActionExecute = {&closer, &TCloser::Action};
    else
      list->OnExecute = {&closer, &TCloser::Action};
    FWs.Click(FButton->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(FCounter.Executions, 0);
    EXPECT_EQ(qcl::DelayedEventCount(), 0);
    if (!FOrm) MakeForm();
  }
}

}  // namespace
