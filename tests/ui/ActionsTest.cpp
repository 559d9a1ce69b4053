// Actions, action links of controls and menu items, and shortcut texts.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "ui/Actions.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/VisualTestSupport.h"

namespace {

using vcl::String;
using vcltest::U8;

// Records which handler of an execution ran, and lets each one claim it.
struct TRecorder : vcl::TObject {
  // One log for all handlers, in the order they ran, so a single comparison checks both who ran
  // and who ran first. Tests clear it between steps.
  std::vector<std::string> Calls;
  // The answers ListExecute and AppExecute write into Handled. Both start false, so unless a test
  // sets one the execution passes on to the next in line.
  bool ListHandles = false, AppHandles = false;
  void ListExecute(vcl::TBasicAction* A, bool& Handled) {
    Calls.push_back("list");
    Handled = ListHandles;
  }
  void AppExecute(vcl::TBasicAction* A, bool& Handled) {
    Calls.push_back("app");
    Handled = AppHandles;
  }
  void Execute(vcl::TObject* Sender) { Calls.push_back("execute"); }
  void Clicked(vcl::TObject* Sender) { Calls.push_back("click"); }
  void Update(vcl::TObject* Sender) { Calls.push_back("update"); }
  // Clears CanShow but leaves Hint alone, so a test can tell a refused hint from a rewritten one.
  void NoHint(String& Hint, bool& CanShow) { CanShow = false; }
};

// A control that takes every action as its target.
class TTargetProbe : public vcl::TCustomControl {
 public:
  using vcl::TCustomControl::TCustomControl;
  int Executed = 0;
  // Returning true claims the action, which is what makes TAction::Execute report success when no
  // handler took it.
  bool ExecuteAction(vcl::TBasicAction* A) override {
    ++Executed;
    return true;
  }
};

// Builds an action in a list and a button that is not linked yet: each test calls SetAction
// itself, after any changes it wants in place first. The components are owned by FOrm and go with
// it, so nothing here deletes them. FRec is a member of the fixture, so the handlers bound to it
// stay valid throughout a test.
class ActionsTest : public vcltest::VisualTest {
 protected:
  void SetUp() override {
    // Comes first because the components below take FOrm as their owner.
    VisualTest::SetUp();
    FList = new vcl::TActionList(FOrm);
    FAction = new vcl::TAction(FOrm);
    FAction->SetName(u"Save");
    FAction->SetActionList(FList);
    FAction->SetCaption(u"Uložit");
    FAction->SetHint(u"Uloží doklad");
    FAction->OnExecute = vcl::TNotifyEvent(&FRec, &TRecorder::Execute);
    FButton = new vcl::TButton(FOrm);
    FButton->SetName(u"Button");
    FButton->SetParent(FOrm);
  }
  void TearDown() override {
    // The application object outlives the fixture. A handler left here would still point into this
    // test's FRec when a later test executes an action.
    vcl::Application()->OnActionExecute = {};
    vcl::Application()->SetHintShortCuts(true);
    VisualTest::TearDown();
  }
  TRecorder FRec;
  vcl::TActionList* FList = nullptr;
  vcl::TAction* FAction = nullptr;
  vcl::TButton* FButton = nullptr;
};

TEST_F(ActionsTest, ALinkedControlTakesTheActionAndFollowsItsChanges) {
  FButton->SetAction(FAction);
  EXPECT_EQ(U8(FButton->Caption()), "Uložit");
  EXPECT_EQ(U8(FButton->Hint()), "Uloží doklad");
  // The link hands over the very same method pointer. A click later compares OnClick with
  // OnExecute to decide whether the action or the control's own handler runs.
  EXPECT_TRUE(FButton->OnClick == FAction->OnExecute);

  // The changes are made on the action alone; the checks below read them back from the button.
  FAction->SetCaption(u"Uložit vše");
  FAction->SetEnabled(false);
  FAction->SetVisible(false);
  EXPECT_EQ(U8(FButton->Caption()), "Uložit vše");
  EXPECT_FALSE(FButton->Enabled());
  EXPECT_FALSE(FButton->Visible());

  // A caption the control set itself no longer follows the action; the others still do.
  FButton->SetCaption(u"Vlastní");
  EXPECT_FALSE(FButton->ActionLink()->IsCaptionLinked());
  FAction->SetCaption(u"Jiný");
  FAction->SetEnabled(true);
  EXPECT_EQ(U8(FButton->Caption()), "Vlastní");
  EXPECT_TRUE(FButton->Enabled());
  // Linking again gives every property of the action.
  FButton->SetAction(FAction);
  EXPECT_EQ(U8(FButton->Caption()), "Jiný");
}

TEST_F(ActionsTest, AClickExecutesTheActionUnlessOnClickIsAnotherHandler) {
  FButton->SetAction(FAction);
  // OnClick now equals OnExecute, yet the log must hold a single "execute": the click goes through
  // the action and does not call the handler a second time.
  FButton->Click();
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"execute"}));
  EXPECT_EQ(FAction->ActionComponent(), nullptr);  // set only while the action runs

  FRec.Calls.clear();
  // A handler that differs from the action's OnExecute replaces the action for this button, so
  // only "click" is logged.
  FButton->OnClick = vcl::TNotifyEvent(&FRec, &TRecorder::Clicked);
  FButton->Click();
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"click"}));
}

// An action whose OnExecute closes the form for good, clicked on a button of that form: the action,
// the button and its link go with the form, and nothing of them is touched afterwards.
TEST_F(ActionsTest, AnActionThatClosesTheFormOfTheClickedButtonEndsTheClick) {
  struct TCloser : vcl::TObject {
    // Points at the fixture's FOrm variable, not at the form, so that Close can clear it.
    vcl::TForm** Form;
    int Count = 0;
    void Close(vcl::TObject*) {
      ++Count;
      // The variable is nulled before Free starts, so neither code running during the destruction
      // nor TearDown finds a pointer to the dying form.
      std::exchange(*Form, nullptr)->Free();
    }
  } closer;
  closer.Form = &FOrm;
  FAction->OnExecute = vcl::TNotifyEvent(&closer, &TCloser::Close);
  FButton->SetAction(FAction);
  FButton->SetBounds(10, 10, 75, 25);
  FOrm->Show();
  Pump();
  // Goes through the window's mouse messages instead of calling Click(), so the button's message
  // handling is still under way when the form is freed beneath it.
  FWs.Click(FButton->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

// One case: who claims the execution, whether the action keeps its own OnExecute, and the expected
// log and number of target calls.
struct TExecutionRow {
  const char* Name;
  bool ListHandles, AppHandles, OwnHandler;
  std::vector<std::string> Calls;
  int TargetExecutions;
};

class ActionExecutionOrder : public ActionsTest, public ::testing::WithParamInterface<TExecutionRow> {};

TEST_P(ActionExecutionOrder, TheListTheApplicationTheActionThenTheFormsControls) {
  const TExecutionRow& row = GetParam();
  FRec.ListHandles = row.ListHandles;
  FRec.AppHandles = row.AppHandles;
  FList->OnExecute = vcl::TActionEvent(&FRec, &TRecorder::ListExecute);
  vcl::Application()->OnActionExecute = vcl::TActionEvent(&FRec, &TRecorder::AppExecute);
  // Without an OnExecute the action has no handler of its own, and the execution can go on to the
  // form's controls.
  if (!row.OwnHandler) FAction->OnExecute = {};
  // Present in every row, so the rows that expect 0 also prove that an earlier handler kept the
  // execution from reaching it.
  auto* target = new TTargetProbe(FOrm);
  target->SetParent(FOrm);
  FOrm->Show();
  Pump();

  // Execute returns true when anyone took the action. In the "Target" row all three flags are
  // false, and the 1 target execution alone makes the expected value true.
  EXPECT_EQ(FAction->Execute(), row.TargetExecutions > 0 || row.ListHandles || row.AppHandles || row.OwnHandler);
  EXPECT_EQ(FRec.Calls, row.Calls);
  EXPECT_EQ(target->Executed, row.TargetExecutions);
}

// Each row lets the execution get one stage further. In "Application" the list logs "list" and
// leaves Handled false, the application logs "app" and sets it, so "execute" is missing although
// OwnHandler is true.
INSTANTIATE_TEST_SUITE_P(
    Rows, ActionExecutionOrder,
    ::testing::Values(TExecutionRow{"List", true, false, true, {"list"}, 0},
                      TExecutionRow{"Application", false, true, true, {"list", "app"}, 0},
                      TExecutionRow{"Own", false, false, true, {"list", "app", "execute"}, 0},
                      TExecutionRow{"Target", false, false, false, {"list", "app"}, 1}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Application-events components each see the executions after the application's own handler, the
// most recently made or activated first, until one handles it or cancels the dispatch.
struct TEventsRecorder : vcl::TObject {
  // Points at FRec.Calls, so that the application's handler, the components and the action itself
  // write to one log and their order can be compared.
  std::vector<std::string>* Calls = nullptr;
  std::string Name;
  bool Handles = false, Cancels = false;
  vcl::TApplicationEvents* Events = nullptr;
  void Execute(vcl::TBasicAction*, bool& Handled) {
    Calls->push_back(Name);
    Handled = Handles;
    // Ends the round of components without setting Handled, so the action's own OnExecute still
    // runs afterwards.
    if (Cancels) Events->CancelDispatch();
  }
};

TEST_F(ActionsTest, ApplicationEventsComponentsSeeExecutionsInTurn) {
  vcl::Application()->OnActionExecute = vcl::TActionEvent(&FRec, &TRecorder::AppExecute);
  TEventsRecorder first, second;
  auto* a = new vcl::TApplicationEvents(FOrm);
  auto* b = new vcl::TApplicationEvents(FOrm);
  // The tuples hold pointers, so the writes below reach the recorders and components themselves.
  for (auto [r, e, name] : {std::tuple{&first, a, "a"}, std::tuple{&second, b, "b"}}) {
    r->Calls = &FRec.Calls;
    r->Name = name;
    r->Events = e;
    e->OnActionExecute = vcl::TActionEvent(r, &TEventsRecorder::Execute);
  }
  FAction->Execute();
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"app", "b", "a", "execute"}));  // the newest first

  FRec.Calls.clear();
  // Moves a ahead of b, which was first until now as the newer one. Without this, b would be
  // logged before a claims the execution.
  a->Activate();
  first.Handles = true;
  EXPECT_TRUE(FAction->Execute());
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"app", "a"}));  // handled: nothing further

  FRec.Calls.clear();
  first.Handles = false;
  first.Cancels = true;
  FAction->Execute();
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"app", "a", "execute"}));  // b is not asked

  // A freed component is asked no more; the application's own handler always comes first.
  FRec.Calls.clear();
  // a is at the head of the order when it goes, so the next executions must get past its place to
  // reach b.
  a->Free();
  FRec.AppHandles = true;
  FAction->Execute();
  EXPECT_EQ(FRec.Calls, std::vector<std::string>{"app"});
  FRec.Calls.clear();
  FRec.AppHandles = false;
  FAction->Execute();
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"app", "b", "execute"}));
}

TEST_F(ActionsTest, ADisabledOrSuspendedActionDoesNotRun) {
  FAction->OnUpdate = vcl::TNotifyEvent(&FRec, &TRecorder::Update);
  FAction->SetEnabled(false);
  // The update handler runs but leaves the action disabled, so the call gives up before any
  // "execute".
  EXPECT_FALSE(FAction->Execute());
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"update"}));  // asked to update itself first

  FRec.Calls.clear();
  FAction->SetEnabled(true);
  // The action is enabled again, so only the list's state stops it. Here even the update is
  // skipped, hence the empty log.
  FList->SetState(vcl::asSuspended);
  EXPECT_FALSE(FAction->Execute());
  EXPECT_TRUE(FRec.Calls.empty());
}

TEST_F(ActionsTest, AutoCheckTogglesAndAGroupKeepsOneChecked) {
  auto* other = new vcl::TAction(FOrm);
  other->SetActionList(FList);
  // Both get the same group index other than 0; that is what makes checking one uncheck the other.
  for (vcl::TAction* a : {FAction, other}) {
    a->SetAutoCheck(true);
    a->SetGroupIndex(1);
  }
  FAction->Execute();
  EXPECT_TRUE(FAction->Checked());
  other->Execute();
  EXPECT_TRUE(other->Checked());
  EXPECT_FALSE(FAction->Checked());
  other->Execute();  // a checked action of a group stays checked
  EXPECT_TRUE(other->Checked());
}

TEST_F(ActionsTest, ACheckBoxShowsTheCheckMarkWithoutClickingAgain) {
  auto* box = new vcl::TCheckBox(FOrm);
  box->SetParent(FOrm);
  FAction->SetAutoCheck(true);
  box->SetAction(FAction);
  // The check mark travels from the action to the box. If setting it counted as a click, the
  // action would run and toggle the mark straight back.
  FAction->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(FRec.Calls.empty());  // the action's check mark fires no click

  // The user's click unchecks the box and executes the action once, which unchecks it too.
  box->Click();
  EXPECT_FALSE(box->Checked());
  // Exactly one toggle: checked becomes unchecked. A second execution would check it again, and
  // the log would show two entries.
  EXPECT_FALSE(FAction->Checked());
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"execute"}));
}

TEST_F(ActionsTest, AFreedActionLeavesItsClients) {
  FButton->SetAction(FAction);
  auto* item = new vcl::TMenuItem(FOrm);
  item->SetAction(FAction);
  FAction->Free();
  // Keeps the fixture from holding a pointer to the freed action.
  FAction = nullptr;
  EXPECT_EQ(FButton->Action(), nullptr);
  EXPECT_EQ(item->Action(), nullptr);
  // Linking had put the action's handler into OnClick, so it is emptied to leave the click below
  // with nothing to call.
  FButton->OnClick = {};
  FButton->Click();  // nothing to run, nothing to crash
  item->Click();
}

TEST_F(ActionsTest, TheHintShowsTheShortcutWhenTheApplicationAsks) {
  FButton->SetAction(FAction);
  FAction->SetShortCut(vcl::ShortCut(u'S', vcl::ssCtrl));
  // Asks for the hint by message, as the hint window would: the button may rewrite HintStr in the
  // record it gets by address, and the result 0 lets the hint go on. Perform returns only after
  // the handling, so a local record is enough.
  auto hint = [&] {
    vcl::THintInfo info;
    info.HintStr = FButton->Hint();
    const auto refused = FButton->Perform(vcl::CM_HINTSHOW, 0, reinterpret_cast<vcl::LPARAM>(&info));
    EXPECT_EQ(refused, 0);
    return U8(info.HintStr);
  };
  EXPECT_EQ(hint(), "Uloží doklad (Ctrl+S)");
  vcl::Application()->SetHintShortCuts(false);
  EXPECT_EQ(hint(), "Uloží doklad");
  vcl::Application()->SetHintShortCuts(true);
  // Shortcuts are switched on again, so it is the handler's refusal that keeps "(Ctrl+S)" off the
  // text this time.
  FAction->OnHint = vcl::THintEvent(&FRec, &TRecorder::NoHint);
  EXPECT_EQ(hint(), "Uloží doklad");
}

TEST_F(ActionsTest, AMenuItemFollowsItsActionAndExecutesIt) {
  FAction->SetShortCut(vcl::TextToShortCut(u"F2"));
  auto* menu = new vcl::TMenuItem(FOrm);
  auto* item = new vcl::TMenuItem(FOrm);
  menu->Add(item);
  item->SetAction(FAction);
  EXPECT_EQ(U8(item->Caption()), "Uložit");
  // Function keys count up from F1 at 0x70, so F2 is 0x71, with no modifier bits.
  EXPECT_EQ(item->ShortCut(), 0x71);
  FAction->SetChecked(true);
  EXPECT_TRUE(item->Checked());
  item->Click();
  EXPECT_EQ(FRec.Calls, (std::vector<std::string>{"execute"}));
  FAction->SetEnabled(false);
  FRec.Calls.clear();
  item->Click();  // a disabled item does nothing
  EXPECT_TRUE(FRec.Calls.empty());

  // The tree: an item added elsewhere leaves its parent; freeing the parent frees the children.
  auto* other = new vcl::TMenuItem(FOrm);
  other->Add(item);
  EXPECT_EQ(menu->Count(), 0);
  EXPECT_EQ(item->Parent(), other);
  // item is already a child of other; adding other below it would close the tree into a ring.
  EXPECT_THROW(item->Add(other), vcl::EInvalidOperation);
  const vcl::Integer owned = FOrm->ComponentCount();
  other->Free();
  // The two are other and its child item. menu lost item earlier and stays with the form.
  EXPECT_EQ(FOrm->ComponentCount(), owned - 2);
}

struct TShortCutRow {
  vcl::TShortCut ShortCut;
  const char16_t* Text;
};

class ShortCutTexts : public ::testing::TestWithParam<TShortCutRow> {};

// The text of a row must be the exact spelling ShortCutToText produces, since it is compared as
// well as parsed.
TEST_P(ShortCutTexts, ConvertBothWays) {
  EXPECT_EQ(U8(vcl::ShortCutToText(GetParam().ShortCut)), U8(GetParam().Text));
  EXPECT_EQ(vcl::TextToShortCut(GetParam().Text), GetParam().ShortCut);
}

// A shortcut is a virtual key code with modifier bits joined by "or". Letters and digits use their
// character codes, so 'S' and '7' serve as keys. Shift is written before Ctrl whatever the order
// of the bits in the expression.
INSTANTIATE_TEST_SUITE_P(Rows, ShortCutTexts,
                         ::testing::Values(TShortCutRow{vcl::scCtrl | 'S', u"Ctrl+S"},
                                           TShortCutRow{vcl::scShift | vcl::scCtrl | vcl::VK_DELETE, u"Shift+Ctrl+Del"},
                                           TShortCutRow{vcl::VK_RETURN, u"Enter"},
                                           TShortCutRow{vcl::scAlt | vcl::VK_DOWN, u"Alt+Down"},
                                           TShortCutRow{0x7B, u"F12"}, TShortCutRow{'7', u"7"}));

TEST(ShortCutText, UnknownKeysAndTextsGiveNothing) {
  EXPECT_EQ(vcl::ShortCutToText(0), u"");
  // A key without a name gives an empty text, not a dangling "Ctrl+".
  EXPECT_EQ(vcl::ShortCutToText(vcl::scCtrl | 0xE0), u"");
  EXPECT_EQ(vcl::TextToShortCut(u"Ctrl+"), 0);
  EXPECT_EQ(vcl::TextToShortCut(u"Hyper+S"), 0);
  // Parsing ignores case and accepts the modifiers in an order that ShortCutToText would not
  // write.
  EXPECT_EQ(vcl::TextToShortCut(u"ctrl+shift+s"), vcl::scCtrl | vcl::scShift | 'S');
  // 0x1FF does not fit in the key's byte. The result is 0 and not the key cut down to 0xFF with
  // Ctrl added.
  EXPECT_EQ(vcl::ShortCut(0x1FF, vcl::ssCtrl), 0);
}

}  // namespace
