// The component library's actions: the queued click, the withdrawn shortcut, the nesting depth, the
// hint of the platform's button, menu items and the check and separator actions.
#include <gtest/gtest.h>

#include "components/QCLAction.h"
#include "components/QCLCheckAction.h"
#include "components/QCLControls.h"
#include "components/QCLDelayedEvent.h"
#include "components/QCLSeparatorAction.h"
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
  void Execute(vcl::TObject*) {
    ++Executions;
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
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    Action = new qcl::TQCLAction(Form);
    Action->SetName(u"Save");
    Action->SetCaption(u"Uložit");
    Action->SetHint(u"Uloží doklad");
    Action->OnExecute = vcl::TNotifyEvent(&Counter, &TCounter::Execute);
    Button = new qcl::TQvButton(Form);
    Button->SetParent(Form);
    Button->SetAction(Action);
  }
  void TearDown() override {
    Form->Free();
    vcl::Application()->ProcessMessages();
    QclFixture::TearDown();
  }
  String Hint() {
    vcl::THintInfo info;
    info.HintStr = Button->Hint();
    Button->Perform(vcl::CM_HINTSHOW, 0, reinterpret_cast<vcl::LPARAM>(&info));
    return info.HintStr;
  }

  TCounter Counter;
  vcl::TForm* Form = nullptr;
  qcl::TQCLAction* Action = nullptr;
  qcl::TQvButton* Button = nullptr;
};

struct THintRow {
  const char* Name;
  bool Default, Cancel;
  vcl::TShortCut ShortCut;
  const char* Hint;
};

class QCLActionHint : public QCLActionTest, public ::testing::WithParamInterface<THintRow> {};

TEST_P(QCLActionHint, ShowsTheShortcutOrEnterForTheDefaultAction) {
  Action->SetDefault(GetParam().Default);
  Action->SetCancel(GetParam().Cancel);
  Action->SetShortCut(GetParam().ShortCut);
  EXPECT_EQ(U8(Hint()), GetParam().Hint);
}

INSTANTIATE_TEST_SUITE_P(Rows, QCLActionHint,
                         ::testing::Values(THintRow{"DefaultWithout", true, false, 0, "Uloží doklad (Enter)"},
                                           THintRow{"CancelWithout", false, true, 0, "Uloží doklad"},
                                           THintRow{"Own", true, false, vcl::scCtrl | 'S', "Uloží doklad (Ctrl+S)"},
                                           THintRow{"Plain", false, false, 0, "Uloží doklad"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(QCLActionTest, AnotherKindOfActionKeepsItsHintOnThePlatformsButton) {
  auto* plain = new vcl::TAction(Form);
  plain->SetHint(u"Tisk");
  plain->SetShortCut(vcl::scCtrl | 'P');
  Button->SetAction(plain);
  EXPECT_EQ(U8(Hint()), "Tisk");
}

TEST_F(QCLActionTest, FastClicksExecuteOnceAndALaterClickAgain) {
  Button->OnClick = vcl::TNotifyEvent(static_cast<qcl::TQCLCustAction*>(Action), &qcl::TQCLCustAction::StandardClickEvent);
  Button->Click();
  Button->Click();
  EXPECT_EQ(Counter.Executions, 0);  // queued: the click handler returns at once
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Counter.Executions, 1);
  EXPECT_EQ(qcl::DelayedEventCount(), 0);

  Button->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Counter.Executions, 2);
}

TEST_F(QCLActionTest, AFailingExecutionStillStopsTheQueuedClick) {
  Counter.Raise = true;
  Action->StandardClickEvent(Button);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(vcl::Application()->LastExceptionText()), "Akce selhala");
  EXPECT_EQ(qcl::DelayedEventCount(), 0);
  EXPECT_EQ(qcl::TActionExecuteDeep::Depth(), 0);
  Counter.Raise = false;
  Action->StandardClickEvent(Button);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Counter.Executions, 2);
}

TEST_F(QCLActionTest, TheDepthCountsNestedExecutionsPerThread) {
  auto* inner = new qcl::TQCLAction(Form);
  inner->OnExecute = vcl::TNotifyEvent(&Counter, &TCounter::Execute);
  Counter.Inner = inner;
  EXPECT_FALSE(qcl::TActionExecuteDeep::IsRootExecute());
  Action->Execute();
  EXPECT_EQ(Counter.Depths, (std::vector<int>{1, 2}));
  EXPECT_EQ(Counter.Roots, (std::vector<bool>{true, false}));
  EXPECT_EQ(qcl::TActionExecuteDeep::Depth(), 0);
}

TEST_F(QCLActionTest, ADisabledActionWithdrawsItsShortcutWhileAsked) {
  const vcl::TShortCut ctrlS = vcl::scCtrl | 'S', ctrlU = vcl::scCtrl | 'U';
  Action->SetShortCut(ctrlS);
  Action->SetEnabled(false);
  EXPECT_EQ(Action->ShortCut(), ctrlS);  // the switch is off: nothing withdrawn
  Action->SetEnabled(true);

  Action->SetClearShortCutWhenDisable(true);
  Action->SetEnabled(false);
  EXPECT_EQ(Action->ShortCut(), 0);
  Action->SetEnabled(true);
  EXPECT_EQ(Action->ShortCut(), ctrlS);

  Action->SetEnabled(false);
  Action->SetShortCut(ctrlU);   // a new shortcut while disabled...
  Action->SetEnabled(false);    // ...is withdrawn by disabling again
  EXPECT_EQ(Action->ShortCut(), 0);
  EXPECT_EQ(Action->SavedShortCut(), ctrlU);
  Action->SetClearShortCutWhenDisable(false);  // switching off gives it back at once
  EXPECT_EQ(Action->ShortCut(), ctrlU);
}

TEST_F(QCLActionTest, MenuItemsOfTheActionKinds) {
  vcl::TMenuItem* item = Action->CreateMenuItem();
  EXPECT_EQ(item->Owner(), Action);
  EXPECT_EQ(item->Action(), Action);
  EXPECT_EQ(U8(item->Caption()), "Uložit");
  item->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Counter.Executions, 1);

  auto* separator = new qcl::TQCLCustSeparatorAction(Form);
  vcl::TMenuItem* line = separator->CreateMenuItem();
  EXPECT_TRUE(line->IsLine());
  EXPECT_EQ(line->Action(), nullptr);
  EXPECT_FALSE(line->OnClick);

  auto* check = new qcl::TQCLCustCheckAction(Form);
  EXPECT_EQ(check->CreateMenuItem()->Action(), check);

  qcl::TQCLCustAction bare(nullptr);
  EXPECT_THROW(bare.CreateMenuItem(), vcl::EAbstractError);
}

TEST_F(QCLActionTest, CaptionStorageToolControlAndContext) {
  EXPECT_TRUE(Action->IsCaptionStored());
  Action->SetCaption(u"SAVE");
  EXPECT_FALSE(Action->IsCaptionStored());
  Action->SetCaption(u"");
  EXPECT_FALSE(Action->IsCaptionStored());

  auto* tool = new vcl::TButton(nullptr);
  Action->SetToolControl(tool);
  tool->Free();
  EXPECT_EQ(Action->ToolControl(), nullptr);

  EXPECT_TRUE(Action->ShowControl());
  EXPECT_TRUE(Action->ShowMenuItem());
  EXPECT_EQ(Action->GetAppContext().get(), qrl::GetGlobalAppContext().get());
}

}  // namespace
