// Actions, action links of controls and menu items, and shortcut texts.
#include <gtest/gtest.h>

#include <tuple>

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
  std::vector<std::string> Calls;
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
  void NoHint(String& Hint, bool& CanShow) { CanShow = false; }
};

// A control that takes every action as its target.
class TTargetProbe : public vcl::TCustomControl {
 public:
  using vcl::TCustomControl::TCustomControl;
  int Executed = 0;
  bool ExecuteAction(vcl::TBasicAction* A) override {
    ++Executed;
    return true;
  }
};

class ActionsTest : public vcltest::VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    List = new vcl::TActionList(Form);
    Action = new vcl::TAction(Form);
    Action->SetName(u"Save");
    Action->SetActionList(List);
    Action->SetCaption(u"Uložit");
    Action->SetHint(u"Uloží doklad");
    Action->OnExecute = vcl::TNotifyEvent(&Rec, &TRecorder::Execute);
    Button = new vcl::TButton(Form);
    Button->SetName(u"Button");
    Button->SetParent(Form);
  }
  void TearDown() override {
    vcl::Application()->OnActionExecute = {};
    vcl::Application()->SetHintShortCuts(true);
    VisualTest::TearDown();
  }
  TRecorder Rec;
  vcl::TActionList* List = nullptr;
  vcl::TAction* Action = nullptr;
  vcl::TButton* Button = nullptr;
};

TEST_F(ActionsTest, ALinkedControlTakesTheActionAndFollowsItsChanges) {
  Button->SetAction(Action);
  EXPECT_EQ(U8(Button->Caption()), "Uložit");
  EXPECT_EQ(U8(Button->Hint()), "Uloží doklad");
  EXPECT_TRUE(Button->OnClick == Action->OnExecute);

  Action->SetCaption(u"Uložit vše");
  Action->SetEnabled(false);
  Action->SetVisible(false);
  EXPECT_EQ(U8(Button->Caption()), "Uložit vše");
  EXPECT_FALSE(Button->Enabled());
  EXPECT_FALSE(Button->Visible());

  // A caption the control set itself no longer follows the action; the others still do.
  Button->SetCaption(u"Vlastní");
  EXPECT_FALSE(Button->ActionLink()->IsCaptionLinked());
  Action->SetCaption(u"Jiný");
  Action->SetEnabled(true);
  EXPECT_EQ(U8(Button->Caption()), "Vlastní");
  EXPECT_TRUE(Button->Enabled());
  // Linking again gives every property of the action.
  Button->SetAction(Action);
  EXPECT_EQ(U8(Button->Caption()), "Jiný");
}

TEST_F(ActionsTest, AClickExecutesTheActionUnlessOnClickIsAnotherHandler) {
  Button->SetAction(Action);
  Button->Click();
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"execute"}));
  EXPECT_EQ(Action->ActionComponent(), nullptr);  // set only while the action runs

  Rec.Calls.clear();
  Button->OnClick = vcl::TNotifyEvent(&Rec, &TRecorder::Clicked);
  Button->Click();
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"click"}));
}

struct TExecutionRow {
  const char* Name;
  bool ListHandles, AppHandles, OwnHandler;
  std::vector<std::string> Calls;
  int TargetExecutions;
};

class ActionExecutionOrder : public ActionsTest, public ::testing::WithParamInterface<TExecutionRow> {};

TEST_P(ActionExecutionOrder, TheListTheApplicationTheActionThenTheFormsControls) {
  const TExecutionRow& row = GetParam();
  Rec.ListHandles = row.ListHandles;
  Rec.AppHandles = row.AppHandles;
  List->OnExecute = vcl::TActionEvent(&Rec, &TRecorder::ListExecute);
  vcl::Application()->OnActionExecute = vcl::TActionEvent(&Rec, &TRecorder::AppExecute);
  if (!row.OwnHandler) Action->OnExecute = {};
  auto* target = new TTargetProbe(Form);
  target->SetParent(Form);
  Form->Show();
  Pump();

  EXPECT_EQ(Action->Execute(), row.TargetExecutions > 0 || row.ListHandles || row.AppHandles || row.OwnHandler);
  EXPECT_EQ(Rec.Calls, row.Calls);
  EXPECT_EQ(target->Executed, row.TargetExecutions);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ActionExecutionOrder,
    ::testing::Values(TExecutionRow{"List", true, false, true, {"list"}, 0},
                      TExecutionRow{"Application", false, true, true, {"list", "app"}, 0},
                      TExecutionRow{"Own", false, false, true, {"list", "app", "execute"}, 0},
                      TExecutionRow{"Target", false, false, false, {"list", "app"}, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// Application-events components each see the executions after the application's own handler, the
// most recently made or activated first, until one handles it or cancels the dispatch.
struct TEventsRecorder : vcl::TObject {
  std::vector<std::string>* Calls = nullptr;
  std::string Name;
  bool Handles = false, Cancels = false;
  vcl::TApplicationEvents* Events = nullptr;
  void Execute(vcl::TBasicAction*, bool& Handled) {
    Calls->push_back(Name);
    Handled = Handles;
    if (Cancels) Events->CancelDispatch();
  }
};

TEST_F(ActionsTest, ApplicationEventsComponentsSeeExecutionsInTurn) {
  vcl::Application()->OnActionExecute = vcl::TActionEvent(&Rec, &TRecorder::AppExecute);
  TEventsRecorder first, second;
  auto* a = new vcl::TApplicationEvents(Form);
  auto* b = new vcl::TApplicationEvents(Form);
  for (auto [r, e, name] : {std::tuple{&first, a, "a"}, std::tuple{&second, b, "b"}}) {
    r->Calls = &Rec.Calls;
    r->Name = name;
    r->Events = e;
    e->OnActionExecute = vcl::TActionEvent(r, &TEventsRecorder::Execute);
  }
  Action->Execute();
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"app", "b", "a", "execute"}));  // the newest first

  Rec.Calls.clear();
  a->Activate();
  first.Handles = true;
  EXPECT_TRUE(Action->Execute());
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"app", "a"}));  // handled: nothing further

  Rec.Calls.clear();
  first.Handles = false;
  first.Cancels = true;
  Action->Execute();
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"app", "a", "execute"}));  // b is not asked

  // A freed component is asked no more; the application's own handler always comes first.
  Rec.Calls.clear();
  a->Free();
  Rec.AppHandles = true;
  Action->Execute();
  EXPECT_EQ(Rec.Calls, std::vector<std::string>{"app"});
  Rec.Calls.clear();
  Rec.AppHandles = false;
  Action->Execute();
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"app", "b", "execute"}));
}

TEST_F(ActionsTest, ADisabledOrSuspendedActionDoesNotRun) {
  Action->OnUpdate = vcl::TNotifyEvent(&Rec, &TRecorder::Update);
  Action->SetEnabled(false);
  EXPECT_FALSE(Action->Execute());
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"update"}));  // asked to update itself first

  Rec.Calls.clear();
  Action->SetEnabled(true);
  List->SetState(vcl::asSuspended);
  EXPECT_FALSE(Action->Execute());
  EXPECT_TRUE(Rec.Calls.empty());
}

TEST_F(ActionsTest, AutoCheckTogglesAndAGroupKeepsOneChecked) {
  auto* other = new vcl::TAction(Form);
  other->SetActionList(List);
  for (vcl::TAction* a : {Action, other}) {
    a->SetAutoCheck(true);
    a->SetGroupIndex(1);
  }
  Action->Execute();
  EXPECT_TRUE(Action->Checked());
  other->Execute();
  EXPECT_TRUE(other->Checked());
  EXPECT_FALSE(Action->Checked());
  other->Execute();  // a checked action of a group stays checked
  EXPECT_TRUE(other->Checked());
}

TEST_F(ActionsTest, ACheckBoxShowsTheCheckMarkWithoutClickingAgain) {
  auto* box = new vcl::TCheckBox(Form);
  box->SetParent(Form);
  Action->SetAutoCheck(true);
  box->SetAction(Action);
  Action->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(Rec.Calls.empty());  // the action's check mark fires no click

  // The user's click unchecks the box and executes the action once, which unchecks it too.
  box->Click();
  EXPECT_FALSE(box->Checked());
  EXPECT_FALSE(Action->Checked());
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"execute"}));
}

TEST_F(ActionsTest, AFreedActionLeavesItsClients) {
  Button->SetAction(Action);
  auto* item = new vcl::TMenuItem(Form);
  item->SetAction(Action);
  Action->Free();
  Action = nullptr;
  EXPECT_EQ(Button->Action(), nullptr);
  EXPECT_EQ(item->Action(), nullptr);
  Button->OnClick = {};
  Button->Click();  // nothing to run, nothing to crash
  item->Click();
}

TEST_F(ActionsTest, TheHintShowsTheShortcutWhenTheApplicationAsks) {
  Button->SetAction(Action);
  Action->SetShortCut(vcl::ShortCut(u'S', vcl::ssCtrl));
  auto hint = [&] {
    vcl::THintInfo info;
    info.HintStr = Button->Hint();
    const auto refused = Button->Perform(vcl::CM_HINTSHOW, 0, reinterpret_cast<vcl::LPARAM>(&info));
    EXPECT_EQ(refused, 0);
    return U8(info.HintStr);
  };
  EXPECT_EQ(hint(), "Uloží doklad (Ctrl+S)");
  vcl::Application()->SetHintShortCuts(false);
  EXPECT_EQ(hint(), "Uloží doklad");
  vcl::Application()->SetHintShortCuts(true);
  Action->OnHint = vcl::THintEvent(&Rec, &TRecorder::NoHint);
  EXPECT_EQ(hint(), "Uloží doklad");
}

TEST_F(ActionsTest, AMenuItemFollowsItsActionAndExecutesIt) {
  Action->SetShortCut(vcl::TextToShortCut(u"F2"));
  auto* menu = new vcl::TMenuItem(Form);
  auto* item = new vcl::TMenuItem(Form);
  menu->Add(item);
  item->SetAction(Action);
  EXPECT_EQ(U8(item->Caption()), "Uložit");
  EXPECT_EQ(item->ShortCut(), 0x71);
  Action->SetChecked(true);
  EXPECT_TRUE(item->Checked());
  item->Click();
  EXPECT_EQ(Rec.Calls, (std::vector<std::string>{"execute"}));
  Action->SetEnabled(false);
  Rec.Calls.clear();
  item->Click();  // a disabled item does nothing
  EXPECT_TRUE(Rec.Calls.empty());

  // The tree: an item added elsewhere leaves its parent; freeing the parent frees the children.
  auto* other = new vcl::TMenuItem(Form);
  other->Add(item);
  EXPECT_EQ(menu->Count(), 0);
  EXPECT_EQ(item->Parent(), other);
  EXPECT_THROW(item->Add(other), vcl::EInvalidOperation);
  const vcl::Integer owned = Form->ComponentCount();
  other->Free();
  EXPECT_EQ(Form->ComponentCount(), owned - 2);
}

struct TShortCutRow {
  vcl::TShortCut ShortCut;
  const char16_t* Text;
};

class ShortCutTexts : public ::testing::TestWithParam<TShortCutRow> {};

TEST_P(ShortCutTexts, ConvertBothWays) {
  EXPECT_EQ(U8(vcl::ShortCutToText(GetParam().ShortCut)), U8(GetParam().Text));
  EXPECT_EQ(vcl::TextToShortCut(GetParam().Text), GetParam().ShortCut);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortCutTexts,
                         ::testing::Values(TShortCutRow{vcl::scCtrl | 'S', u"Ctrl+S"},
                                           TShortCutRow{vcl::scShift | vcl::scCtrl | vcl::VK_DELETE, u"Shift+Ctrl+Del"},
                                           TShortCutRow{vcl::VK_RETURN, u"Enter"},
                                           TShortCutRow{vcl::scAlt | vcl::VK_DOWN, u"Alt+Down"},
                                           TShortCutRow{0x7B, u"F12"}, TShortCutRow{'7', u"7"}));

TEST(ShortCutText, UnknownKeysAndTextsGiveNothing) {
  EXPECT_EQ(vcl::ShortCutToText(0), u"");
  EXPECT_EQ(vcl::ShortCutToText(vcl::scCtrl | 0xE0), u"");
  EXPECT_EQ(vcl::TextToShortCut(u"Ctrl+"), 0);
  EXPECT_EQ(vcl::TextToShortCut(u"Hyper+S"), 0);
  EXPECT_EQ(vcl::TextToShortCut(u"ctrl+shift+s"), vcl::scCtrl | vcl::scShift | 'S');
  EXPECT_EQ(vcl::ShortCut(0x1FF, vcl::ssCtrl), 0);
}

}  // namespace
