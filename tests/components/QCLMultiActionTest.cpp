// Multi-actions: the sub-menu their menu item gets (paths by delimiter, the action's shortcut on
// item 0 or Ctrl+number per item with a hidden twin, the "..." entry with Shift), the items run by
// the entries, by a plain execution and by extended shortcuts, the control hint, and the sub-menu
// following changes of the items.
#include "components/QCLMultiAction.h"

#include <string>
#include <vector>

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "components/ChoiceDialog.h"
#include "components/QCLDelayedEvent.h"
#include "profiler/AreaRecordingProfiler.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

/// The entries under AItem: caption, shortcut, "hidden", then "#tag" for a leaf or "{...}" for a
/// sub-menu, separated by "; ".
std::string Tree(const vcl::TMenuItem* AItem) {
  std::string out;
  for (Integer i = 0; i < AItem->Count(); ++i) {
    const vcl::TMenuItem* e = AItem->Items(i);
    if (i) out += "; ";
    out += vcl::StringToUtf8(e->Caption());
    if (e->ShortCut()) out += " " + vcl::StringToUtf8(vcl::ShortCutToText(e->ShortCut()));
    if (!e->Visible()) out += " hidden";
    out += e->Count() ? "{" + Tree(e) + "}" : (e->IsLine() ? "" : "#" + std::to_string(e->Tag()));
  }
  return out;
}

class MultiActionTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    FAction = new qcl::TQCLMultiAction(FForm);
    FAction->SetName(u"Tisk");
    FAction->SetCaption(u"&Tisk");
    FAction->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &MultiActionTest::ExecuteItem);
  }
  /// A platform multi-action "&Tisk" with F5 and the items Sestava, Export and Štítky, run into FRan.
  qcl::TQvMultiAction* NewPlatformAction() {
    auto* action = new qcl::TQvMultiAction(FForm);
    action->SetCaption(u"&Tisk");
    action->SetShortCut(vcl::TextToShortCut(u"F5"));
    action->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &MultiActionTest::ExecuteItem);
    vcl::TStringList items;
    for (const char16_t* s : {u"Sestava", u"Export", u"Štítky"}) items.Add(s);
    action->SetItems(items);
    return action;
  }
  void SetItems(std::initializer_list<const char16_t*> AItems) {
    vcl::TStringList list;
    for (const char16_t* s : AItems) list.Add(s);
    FAction->SetItems(list);
  }

 public:
  void ExecuteItem(vcl::TObject* Sender, Integer Index) {
    FRan.push_back(std::string(Sender == FAction ? "" : "?") + std::to_string(Index));
  }

 protected:
  qcl::TQCLMultiAction* FAction = nullptr;
  std::vector<std::string> FRan;
};

// Each row: the items, delimiter, action shortcut and switches, and the sub-menu expected.
struct TMenuCase {
  const char* Name;
  std::vector<const char16_t*> Items;
  const char16_t* Delimiter;
  const char16_t* ShortCut;
  bool CtrlNumber;
  bool Default;
  bool ShiftModify;
  const char* Expected;
};

class MultiActionMenuTest : public MultiActionTest, public ::testing::WithParamInterface<TMenuCase> {};

TEST_P(MultiActionMenuTest, TheMenuItemShowsTheItems) {
  const TMenuCase& c = GetParam();
  FAction->SetSubItemsDelimiter(c.Delimiter);
  FAction->SetShortCut(vcl::TextToShortCut(c.ShortCut));
  FAction->SetShortCutCtrlNumber(c.CtrlNumber);
  FAction->SetDefault(c.Default);
  FAction->SetEnableShiftModify(c.ShiftModify);
  vcl::TStringList items;
  for (const char16_t* s : c.Items) items.Add(s);
  FAction->SetItems(items);
  vcl::TMenuItem* item = FAction->CreateMenuItem();
  EXPECT_EQ(item->Caption(), u"&Tisk");
  EXPECT_EQ(Tree(item), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MultiActionMenuTest,
    ::testing::Values(
        TMenuCase{"PathsBecomeSubMenus", {u"A", u"B\\C", u"B\\D"}, u"\\", u"", false, false, true, "A#0; B{C#1; D#2}"},
        TMenuCase{"LeadingDelimitersAreSkipped", {u"\\A", u"X/Y\\Z"}, u"\\/", u"", false, false, true, "A#0; X{Y{Z#1}}"},
        TMenuCase{"WithoutDelimiterTheWholeCaption", {u"A\\B", u"C"}, u"", u"", false, false, true, "A\\B#0; C#1"},
        TMenuCase{"OneItemLeavesAPlainEntry", {u"Jediná"}, u"", u"F5", false, false, true, ""},
        TMenuCase{"TheShortCutGoesToItemZeroAndWithShiftToTheChoice", {u"A", u"B"}, u"", u"F5", false, false, true,
                  "A F5#0; B#1; -; &Tisk... Shift+F5#-1"},
        TMenuCase{"NoChoiceEntryWithoutShiftModify", {u"A", u"B"}, u"", u"F5", false, false, false, "A F5#0; B#1"},
        TMenuCase{"CtrlNumbersAndAHiddenTwin", {u"A", u"B", u"C"}, u"", u"F5", true, false, true,
                  "A Ctrl+1#0; B Ctrl+2#1; C Ctrl+3#2; -; &Tisk... Shift+F5#-1; A F5 hidden#0"},
        TMenuCase{"CtrlNumbersStopAtNine",
                  {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"}, u"", u"F5", true, false, false,
                  "1 Ctrl+1#0; 2 Ctrl+2#1; 3 Ctrl+3#2; 4 Ctrl+4#3; 5 Ctrl+5#4; 6 Ctrl+6#5; 7 Ctrl+7#6; 8 Ctrl+8#7; "
                  "9 Ctrl+9#8; 10#9; 1 F5 hidden#0"},
        TMenuCase{"ADefaultActionWithoutShortCutChoosesWithShiftEnter", {u"A", u"B"}, u"", u"", false, true, true,
                  "A#0; B#1; -; &Tisk... Shift+Enter#-1"},
        TMenuCase{"AShiftedShortCutGetsNoChoiceShortCut", {u"A", u"B"}, u"", u"Shift+F5", false, false, true,
                  "A Shift+F5#0; B#1; -; &Tisk...#-1"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(MultiActionTest, OneItemRunsFromTheMenuItemItselfWithTheActionsShortCut) {
  FAction->SetShortCut(vcl::TextToShortCut(u"F5"));
  SetItems({u"Jediná"});
  vcl::TMenuItem* item = FAction->CreateMenuItem();
  EXPECT_EQ(item->Count(), 0);
  EXPECT_EQ(item->ShortCut(), vcl::TextToShortCut(u"F5"));
  item->Click();
  vcl::Application()->ProcessMessages();  // the click is queued
  EXPECT_EQ(FRan, std::vector<std::string>{"0"});
  EXPECT_EQ(FAction->ExecuteItem_Index(), 0);
}

TEST_F(MultiActionTest, EntriesRunTheirItemsAndTheSubMenuFollowsTheItems) {
  SetItems({u"A", u"B", u"C"});
  vcl::TMenuItem* item = FAction->CreateMenuItem();
  item->Items(2)->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FRan, std::vector<std::string>{"2"});
  // Changing the items rebuilds the entries; the menu item takes caption and state from the action.
  FAction->Items()->Add(u"D");
  EXPECT_EQ(Tree(item), "A#0; B#1; C#2; D#3");
  FAction->Items()->Clear();
  FAction->Items()->Add(u"X");
  EXPECT_EQ(item->Count(), 0);
  FAction->SetCaption(u"Tisk všeho");
  FAction->SetEnabled(false);
  EXPECT_EQ(item->Caption(), u"Tisk všeho");
  EXPECT_FALSE(item->Enabled());
  // The choice entry of a plain multi-action has no dialog behind it.
  FAction->SetEnabled(true);
  SetItems({u"A", u"B"});
  FAction->SetShortCut(vcl::TextToShortCut(u"F5"));
  SetItems({u"A", u"B"});
  ASSERT_EQ(Tree(item), "A F5#0; B#1; -; Tisk všeho... Shift+F5#-1");
  EXPECT_THROW(item->Items(3)->Click(), vcl::Exception);
  FAction->Clean();
  EXPECT_EQ(FAction->Control(), nullptr);
}

// Clicks on two entries reach the action before its queued click runs (a quick user, a busy
// queue): the action runs once, the item of the click it queued; the later click is dropped whole.
TEST_F(MultiActionTest, ASecondEntrysClickBeforeTheQueuedOneRunsIsDroppedWithItsItem) {
  SetItems({u"A", u"B", u"C"});
  vcl::TMenuItem* item = FAction->CreateMenuItem();
  item->Items(1)->Click();
  item->Items(2)->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FRan, std::vector<std::string>{"1"});
  // The next click, after that one ran, runs its own item.
  item->Items(2)->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FRan, (std::vector<std::string>{"1", "2"}));
}

// The user has the action's sub-menu open, in a popup menu or in a drop-down of the form's menu
// bar, when the items change (a timer, a message of another window): the old entries go, and the
// menu closes as cancelled without touching them; the keys the user pressed meanwhile run nothing.
TEST_F(MultiActionTest, ItemsChangedWhileTheSubMenuIsOpenCloseTheMenu) {
  for (const bool bar : {false, true}) {
    SCOPED_TRACE(bar ? "menu bar" : "popup menu");
    FRan.clear();
    SetItems({u"Sestava", u"Export"});
    vcl::TPopupMenu* popup = nullptr;
    auto* mainMenu = new vcl::TMainMenu(FForm);
    if (bar) {
      auto* top = new vcl::TMenuItem(mainMenu);
      top->SetCaption(u"&Doklady");
      mainMenu->Items()->Add(top);
      top->Add(FAction->CreateMenuItem());
      FForm->SetMenu(mainMenu);
    } else {
      popup = new vcl::TPopupMenu(FForm);
      popup->Items()->Add(FAction->CreateMenuItem());
    }
    vcl::Application()->ProcessMessages();
    vcl::TPopupMenu* shown = popup;
    Integer levels = 0;
    Later([&] {
      vcl::Application()->ProcessMessages();
      if (bar) shown = FForm->MenuBar()->DropDown();  // made as the bar drops its entry
      if (!bar) FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RIGHT);
      Later([&] {
        vcl::Application()->ProcessMessages();
        levels = shown->OpenLevels();
        SetItems({u"Jiná", u"Další", u"Třetí"});
        vcl::InvalidateRect(shown->LevelWindow(0)->Handle(), nullptr, true);
        FWs.PressKey(vcl::VK_DOWN);
        FWs.PressKey(vcl::VK_RETURN);
      });
    });
    if (bar) FForm->MenuBar()->TrackMenu(0, true);
    else popup->Popup(50, 50);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(levels, 2) << "the sub-menu was open";
    EXPECT_EQ(shown->OpenLevels(), 0);
    EXPECT_EQ(shown->LoopEnd(), vcl::TPopupMenu::leOther);
    EXPECT_TRUE(FRan.empty());
    FForm->SetMenu(nullptr);
    mainMenu->Free();
    if (popup) popup->Free();
  }
}

// The menu item an action made may go with the menu it was put into (the form holding the menu is
// freed, a controller moves to another menu): the action then no longer rebuilds the freed item's
// sub-menu when its switches, its items or its enabled state change.
TEST_F(MultiActionTest, TheActionForgetsItsMenuItemWhenTheMenuFreesIt) {
  SetItems({u"A", u"B"});
  FAction->SetShortCut(vcl::TextToShortCut(u"F5"));
  FAction->SetClearShortCutWhenDisable(true);
  auto* menu = new vcl::TPopupMenu(FForm);
  menu->Items()->Add(FAction->CreateMenuItem());
  ASSERT_NE(FAction->Control(), nullptr);
  menu->Free();
  EXPECT_EQ(FAction->Control(), nullptr);
  FAction->SetShortCutCtrlNumber(true);
  FAction->SetEnableShiftModify(false);
  FAction->SetEnabled(false);
  FAction->SetEnabled(true);
  SetItems({u"C"});
  EXPECT_TRUE(FAction->Execute());
  EXPECT_EQ(FRan, std::vector<std::string>{"0"});
}

TEST_F(MultiActionTest, APlainExecutionRunsItemZero) {
  SetItems({u"A", u"B"});
  EXPECT_TRUE(FAction->Execute());
  EXPECT_EQ(FRan, std::vector<std::string>{"0"});
  // Its own OnExecute handles a plain execution; an item without OnExecuteItem runs OnExecute.
  int plain = 0;
  struct TCount : vcl::TObject {
    int* N;
    void Run(vcl::TObject*) { ++*N; }
  } counter;
  counter.N = &plain;
  FAction->OnExecute = vcl::TNotifyEvent(&counter, &TCount::Run);
  EXPECT_TRUE(FAction->Execute());
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(FRan.size(), 1u);
  FAction->OnExecuteItem = {};
  FAction->ExecuteItem(1, false);
  EXPECT_EQ(plain, 2);
  EXPECT_EQ(FAction->ExecuteItem_Index(), 1);
  EXPECT_EQ(qcl::TActionExecuteDeep::Depth(), 0);
  // A disabled action runs nothing.
  FAction->OnExecute = {};
  FAction->SetEnabled(false);
  EXPECT_FALSE(FAction->Execute());
}

TEST_F(MultiActionTest, ExtendedShortCutsRunTheirItemsWhileEnabled) {
  SetItems({u"A", u"B", u"C"});
  vcl::TStringList keys;
  keys.Add(u"");
  keys.Add(u"");
  keys.Add(u"Ctrl+P");
  FAction->SetExtendedShortCuts(keys);
  EXPECT_FALSE(FAction->HandleExtendedShortCuts(vcl::TextToShortCut(u"Ctrl+Q"), 0));
  EXPECT_TRUE(FAction->HandleExtendedShortCuts(vcl::TextToShortCut(u"Ctrl+P"), 0));
  EXPECT_EQ(FRan, std::vector<std::string>{"2"});
  // The entry shows its own shortcut.
  EXPECT_EQ(Tree(FAction->CreateMenuItem()), "A#0; B#1; C Ctrl+P#2");
  FAction->SetEnabled(false);
  EXPECT_FALSE(FAction->HandleExtendedShortCuts(vcl::TextToShortCut(u"Ctrl+P"), 0));
  EXPECT_EQ(FRan.size(), 1u);
}

TEST_F(MultiActionTest, TheMenuItemFollowsTheActionsStateAndADisabledActionsShortCutLeavesTheSubMenu) {
  SetItems({u"A", u"B"});
  FAction->SetShortCut(vcl::TextToShortCut(u"F5"));
  FAction->SetClearShortCutWhenDisable(true);
  // The check mark, help context and image of the action reach the menu item.
  FAction->SetChecked(true);
  FAction->SetHelpContext(71);
  FAction->SetImageIndex(3);
  vcl::TMenuItem* item = FAction->CreateMenuItem();
  ASSERT_EQ(item->Items(0)->ShortCut(), vcl::TextToShortCut(u"F5"));
  EXPECT_TRUE(item->Checked());
  EXPECT_EQ(item->HelpContext(), 71);
  EXPECT_EQ(item->ImageIndex(), 3);
  // ... and follow it afterwards, as does the shortcut of item 0.
  FAction->SetChecked(false);
  FAction->SetHelpContext(72);
  FAction->SetImageIndex(4);
  EXPECT_FALSE(item->Checked());
  EXPECT_EQ(item->HelpContext(), 72);
  EXPECT_EQ(item->ImageIndex(), 4);
  FAction->SetShortCut(vcl::TextToShortCut(u"F6"));
  EXPECT_EQ(item->Items(0)->ShortCut(), vcl::TextToShortCut(u"F6")) << Tree(item);
  FAction->SetShortCut(vcl::TextToShortCut(u"F5"));
  // Disabled, the entries lose the shortcut; enabled again, item 0 has it back.
  FAction->SetEnabled(false);
  EXPECT_EQ(FAction->ShortCut(), 0);
  EXPECT_EQ(Tree(item).find("F5"), std::string::npos) << Tree(item);
  FAction->SetEnabled(true);
  EXPECT_EQ(item->Items(0)->ShortCut(), vcl::TextToShortCut(u"F5")) << Tree(item);
  // Without the switch a disabled action keeps its shortcut on the entry.
  FAction->SetClearShortCutWhenDisable(false);
  FAction->SetEnabled(false);
  EXPECT_EQ(item->Items(0)->ShortCut(), vcl::TextToShortCut(u"F5")) << Tree(item);
}

// Taking an action over with CheckDefaults keeps what the menu item (check mark, help context,
// image) and the control (shortcut, item handler) already have and fills only what is at its
// default; without it the action's state replaces everything.
TEST_F(MultiActionTest, TakingTheActionWithCheckDefaultsFillsOnlyWhatIsAtItsDefault) {
  struct TRow {
    const char* Name;
    bool CheckDefaults, Preset;
    Integer HelpContext, ImageIndex;
    const char16_t* ShortCut;
    bool OwnHandler;
  };
  const TRow rows[] = {
      {"defaults, preset: kept", true, true, 5, 2, u"F2", true},
      {"defaults, nothing preset: taken", true, false, 71, 3, u"F5", false},
      {"no defaults, preset: replaced", false, true, 71, 3, u"F5", false},
  };
  SetItems({u"A", u"B"});
  FAction->SetChecked(true);
  FAction->SetHelpContext(71);
  FAction->SetImageIndex(3);
  FAction->SetShortCut(vcl::TextToShortCut(u"F5"));
  struct TOwn {
    void Run(vcl::TObject*, Integer) {}
  } own;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto* item = new vcl::TMenuItem(FForm);
    auto* control = new TOpenActionChange<qcl::TQCLMultiMenuControl>(item);
    if (row.Preset) {
      item->SetHelpContext(5);
      item->SetImageIndex(2);
      control->SetShortCut(vcl::TextToShortCut(u"F2"));
      control->OnClick = qcl::TComboButtonOnClickEvent(&own, &TOwn::Run);
    }
    control->ActionChange(FAction, row.CheckDefaults);
    EXPECT_EQ(item->HelpContext(), row.HelpContext);
    EXPECT_EQ(item->ImageIndex(), row.ImageIndex);
    EXPECT_EQ(control->ShortCut(), vcl::TextToShortCut(row.ShortCut));
    EXPECT_EQ(control->OnClick == qcl::TComboButtonOnClickEvent(&own, &TOwn::Run), row.OwnHandler);
    EXPECT_EQ(control->Items()->Count(), 2) << "the items always come";
    item->Free();
  }
  // A checked item keeps its mark against an unchecked action with CheckDefaults, not without.
  FAction->SetChecked(false);
  for (const bool checkDefaults : {true, false}) {
    auto* item = new vcl::TMenuItem(FForm);
    auto* control = new TOpenActionChange<qcl::TQCLMultiMenuControl>(item);
    item->SetChecked(true);
    control->ActionChange(FAction, checkDefaults);
    EXPECT_EQ(item->Checked(), checkDefaults) << checkDefaults;
    item->Free();
  }
}

TEST_F(MultiActionTest, AClickFromTheToolControlRunsItemZeroAndAnyOtherTheChosenItem) {
  SetItems({u"A", u"B", u"C"});
  auto* tool = new vcl::TButton(FForm);
  tool->SetParent(FForm);
  auto* other = new vcl::TButton(FForm);
  other->SetParent(FForm);
  FAction->SetToolControl(tool);
  FAction->StandardMultiClickEvent(other, 2);
  vcl::Application()->ProcessMessages();  // the click is queued
  FAction->StandardMultiClickEvent(tool, 2);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FRan, (std::vector<std::string>{"2", "0"}));
}

// An item run by the menu, a control or a shortcut is offered first to the action list, then to the
// application; only when neither takes it does the item handler run.
TEST_F(MultiActionTest, AnItemIsOfferedToTheActionListAndTheApplicationBeforeItsHandler) {
  SetItems({u"A", u"B"});
  auto* list = new vcl::TActionList(FForm);
  FAction->SetActionList(list);
  struct TTaker {
    bool Take = false;
    std::vector<std::string>* Log = nullptr;
    const char* Who = "";
    void Offer(vcl::TBasicAction*, bool& Handled) {
      Log->push_back(Who);
      Handled = Take;
    }
  } byList{false, &FRan, "list"}, byApp{false, &FRan, "application"};
  list->OnExecute = vcl::TActionEvent(&byList, &TTaker::Offer);
  vcl::Application()->OnActionExecute = vcl::TActionEvent(&byApp, &TTaker::Offer);
  vcl::TScopeExit restore([] { vcl::Application()->OnActionExecute = {}; });
  FAction->ExecuteItem(1, false);
  EXPECT_EQ(FRan, (std::vector<std::string>{"list", "application", "1"}));
  EXPECT_EQ(FAction->ExecuteItem_Index(), 1);
  FRan.clear();
  byApp.Take = true;
  FAction->ExecuteItem(1, false);
  EXPECT_EQ(FRan, (std::vector<std::string>{"list", "application"})) << "the application took it";
  FRan.clear();
  byList.Take = true;
  FAction->ExecuteItem(0, false);
  EXPECT_EQ(FRan, (std::vector<std::string>{"list"})) << "the list took it";
  FRan.clear();
  FAction->ExecuteItem(0, true);
  EXPECT_EQ(FRan, (std::vector<std::string>{"0"})) << "without the check only the handler";
}

// An item that neither the action list, the application nor an item handler takes is offered to
// the active form's controls: a control that knows the action runs the chosen item.
TEST_F(MultiActionTest, AnItemNobodyElseTakesIsOfferedToTheActiveFormsControls) {
  SetItems({u"A", u"B", u"C"});
  FAction->OnExecuteItem = {};
  struct TTarget : vcl::TCustomControl {
    using vcl::TCustomControl::TCustomControl;
    std::vector<std::string> Ran;
    bool ExecuteAction(vcl::TBasicAction* AAction) override {
      auto* multi = dynamic_cast<qcl::TQCLCustMultiAction*>(AAction);
      if (!multi) return vcl::TCustomControl::ExecuteAction(AAction);
      Ran.push_back(std::to_string(multi->ExecuteItem_Index()));
      return true;
    }
  };
  auto* target = new TTarget(FForm);
  target->SetParent(FForm);
  target->SetBounds(10, 10, 50, 20);
  FForm->SetFocus();
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(vcl::Screen()->ActiveCustomForm(), FForm);
  vcl::TMenuItem* item = FAction->CreateMenuItem();
  item->Items(2)->Click();
  vcl::Application()->ProcessMessages();  // the click is queued
  EXPECT_EQ(target->Ran, std::vector<std::string>{"2"});
  // An item handler takes it first.
  FAction->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &MultiActionTest::ExecuteItem);
  item->Items(1)->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FRan, std::vector<std::string>{"1"});
  EXPECT_EQ(target->Ran, std::vector<std::string>{"2"});
}

// The platform's "..." entry asks with the choice dialog: the items as choices, the hint's lines as
// hints, ChoiceDefault preselected, the menu item's caption; the chosen item then runs like an entry.
TEST_F(MultiActionTest, ThePlatformsChoiceEntryAsksForAnItemAndRunsTheChosenOne) {
  qcl::TQvMultiAction* action = NewPlatformAction();
  action->SetHint(u"první\r\ndruhá\r\ntřetí");
  action->SetChoiceDefault(2);
  vcl::TMenuItem* item = action->CreateMenuItem();
  vcl::TMenuItem* choice = item->Items(item->Count() - 1);
  ASSERT_EQ(choice->Caption(), u"&Tisk...");
  std::vector<String> shownItems;
  Integer preselected = -1;
  String caption, hint;
  Later([&] {
    auto* d = Shown<qcl::TChoiceDialogForm>();
    ASSERT_NE(d, nullptr);
    for (Integer i = 0; i < d->rgChoices->Items()->Count(); ++i) shownItems.push_back(d->rgChoices->Items()->Get(i));
    preselected = d->rgChoices->ItemIndex();
    caption = d->Caption();
    hint = d->lblInfo->Caption();
    d->rgChoices->Buttons(1)->Click();
    d->btnOK->Click();
  });
  choice->Click();
  vcl::Application()->ProcessMessages();  // the entry's click is deferred
  EXPECT_EQ(shownItems, (std::vector<String>{u"Sestava", u"Export", u"Štítky"}));
  EXPECT_EQ(preselected, 2);
  EXPECT_EQ(caption, u"&Tisk");
  EXPECT_EQ(hint, u"třetí");
  EXPECT_EQ(FRan, (std::vector<std::string>{"?1"})) << "item 1, run by the action itself";
}

// While the choice dialog is up, the menu item with its control may go (the form's menus are built
// anew) or the items may change: the choice made among the items shown then runs nothing.
TEST_F(MultiActionTest, AChoiceWhoseMenuOrItemsWentWhileTheDialogWasUpRunsNothing) {
  struct TCase {
    const char* What;
    bool FreeMenuItem;
    std::vector<const char16_t*> NewItems;  // when the items change
  };
  const TCase cases[] = {
      {"the menu item freed", true, {}},
      {"fewer items", false, {u"Jen jedna"}},
      {"another item at the chosen place", false, {u"Sestava", u"Export", u"Obálky"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FRan.clear();
    qcl::TQvMultiAction* action = NewPlatformAction();
    vcl::TMenuItem* item = action->CreateMenuItem();
    vcl::TMenuItem* choice = item->Items(item->Count() - 1);
    bool shown = false;
    Later([&] {
      auto* d = Shown<qcl::TChoiceDialogForm>();
      ASSERT_NE(d, nullptr);
      shown = true;
      d->rgChoices->Buttons(2)->Click();
      if (c.FreeMenuItem) {
        item->Free();
      } else {
        vcl::TStringList now;
        for (const char16_t* s : c.NewItems) now.Add(s);
        action->SetItems(now);
      }
      d->btnOK->Click();
    });
    choice->Click();
    vcl::Application()->ProcessMessages();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(FRan.empty());
    action->Free();
  }
}

TEST_F(MultiActionTest, TheControlHintJoinsTheHintsFirstLineAndTheFirstItem) {
  struct TRow {
    const char16_t* Hint;
    const char16_t* First;
    bool Default;
    bool Forced;
    const char16_t* Expected;
  };
  const TRow rows[] = {
      {u"Vytiskne\r\nvybrané doklady", u"&Sestava", false, false, u"Vytiskne - Sestava"},
      {u"Vytiskne", u"Sestava", true, false, u"Vytiskne (Enter) - Sestava"},
      {u"Vytiskne", u"Sestava", false, true, u"Vytiskne"},
      {u"", u"Sestava", false, false, u""},
      {u"Vytiskne", u"", false, false, u"Vytiskne"},
  };
  for (const TRow& r : rows) {
    FAction->SetHint(r.Hint);
    FAction->SetDefault(r.Default);
    FAction->SetForcedMenu(r.Forced);
    SetItems({r.First, u"Další"});
    EXPECT_EQ(FAction->ControlHint(), r.Expected) << vcl::StringToUtf8(r.Hint);
  }
}

class PopupMenuActionTest : public QclFormFixture {
 public:
  void EntryClick(vcl::TObject* Sender) { FClicked.push_back(vcl::StringToUtf8(static_cast<vcl::TMenuItem*>(Sender)->Caption())); }
  void MenuPopup(vcl::TObject*) {}

 protected:
  vcl::TPopupMenu* FMenu = nullptr;
  std::vector<std::string> FClicked;
  void SetUp() override {
    QclFormFixture::SetUp();
    FMenu = new vcl::TPopupMenu(FForm);
    FMenu->OnPopup = vcl::TNotifyEvent(this, &PopupMenuActionTest::MenuPopup);
  }
  vcl::TMenuItem* Add(const char16_t* ACaption, vcl::TMenuItem* AParent = nullptr) {
    auto* item = new vcl::TMenuItem(FForm);
    item->SetCaption(ACaption);
    item->OnClick = vcl::TNotifyEvent(this, &PopupMenuActionTest::EntryClick);
    (AParent ? AParent : FMenu->Items())->Add(item);
    return item;
  }
  static std::vector<std::string> Items(qcl::TQCLCustMultiAction* AAction) {
    std::vector<std::string> out;
    for (Integer i = 0; i < AAction->Items()->Count(); ++i) out.push_back(vcl::StringToUtf8(AAction->Items()->Get(i)));
    return out;
  }
};

TEST_F(PopupMenuActionTest, TheItemsMirrorTheMenuAndRunTheirEntries) {
  vcl::TMenuItem* first = Add(u"Otevřít");
  first->SetHint(u"Otevře doklad");
  vcl::TMenuItem* exportMenu = Add(u"Export");
  Add(u"PDF", exportMenu);
  vcl::TMenuItem* formats = Add(u"Formáty", exportMenu);
  Add(u"CSV", formats);
  vcl::TMenuItem* xml = Add(u"XML", formats);
  Add(u"Zavřít");
  auto* action = qcl::TQCLCustMultiAction::CreatePopupMenuAction(FForm, u"Akce", FMenu);
  EXPECT_EQ(action->Caption(), u"Akce");
  EXPECT_EQ(action->Hint(), u"Otevře doklad");
  EXPECT_TRUE(action->OnPopup == FMenu->OnPopup);
  EXPECT_EQ(Items(action), (std::vector<std::string>{"Otevřít", "Export\\PDF", "Export\\Formáty\\CSV",
                                                     "Export\\Formáty\\XML", "Zavřít"}));
  EXPECT_EQ(action->SubItemsDelimiter(), u"\\");
  action->ExecuteItem(3, true);
  xml->SetEnabled(false);
  action->ExecuteItem(3, true);  // a disabled entry is not clicked
  action->ExecuteItem(0, true);
  EXPECT_EQ(FClicked, (std::vector<std::string>{"XML", "Otevřít"}));
  // A change of the menu rebuilds the items; a prepared action is active while a menu is bound.
  Add(u"Nový");
  EXPECT_EQ(Items(action).back(), "Nový");
  bool active = false;
  action->OnPrepare(action, action, active);
  EXPECT_TRUE(active);
}

TEST_F(PopupMenuActionTest, FreeingTheMenuOrTheActionUnbindsBoth) {
  Add(u"A");
  auto* action = qcl::TQCLCustMultiAction::CreatePopupMenuAction(FForm, u"Akce", FMenu);
  ASSERT_TRUE(static_cast<bool>(FMenu->OnChange));
  action->Free();
  EXPECT_FALSE(static_cast<bool>(FMenu->OnChange));  // the menu no longer calls into a freed holder
  Add(u"B");                                        // and changes without harm
  auto* second = qcl::TQCLCustMultiAction::CreatePopupMenuAction(FForm, u"Akce", FMenu);
  FMenu->Free();
  FMenu = nullptr;
  EXPECT_FALSE(static_cast<bool>(second->OnPrepare));
  EXPECT_FALSE(static_cast<bool>(second->OnExecuteItem));
  EXPECT_NO_THROW(second->ExecuteItem(0, true));
  EXPECT_TRUE(FClicked.empty());
}

}  // namespace

// ---- The platform's multi-action in the profiler

namespace {

using profilertest::TAreaRecordingProfilerACe;

class QvMultiActionTest : public QclFormFixture {
 public:
  void ExecuteItem(vcl::TObject*, Integer Index) {
    FService->Events.push_back("item " + std::to_string(Index));
    if (Index == 1) throw vcl::Exception(u"selhalo");
  }

 protected:
  vcl::IPtr<TAreaRecordingProfilerACe> FService = vcl::New<TAreaRecordingProfilerACe>();
  void TearDown() override {
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(
        profiler::IQvProfilerACe::IID, true);
    QclFormFixture::TearDown();
  }
};

TEST_F(QvMultiActionTest, ExecuteAndExecuteItemAreProfiledCallsOfTheActionListAreaOnceAServiceIsThere) {
  auto* action = new qcl::TQvMultiAction(FForm);
  action->SetName(u"Tisk");
  action->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &QvMultiActionTest::ExecuteItem);
  // Without a service the calls run unprofiled.
  action->ExecuteItem(0, true);
  EXPECT_EQ(FService->Events, std::vector<std::string>{"item 0"});
  FService->Events.clear();
  // A service registered later is found; its profiler is kept.
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, FService.As<vcl::IInterface>());
  EXPECT_TRUE(action->Execute());
  const std::vector<std::string> plain = {"ALA enter Tisk.Execute", "ALA enter Tisk.ExecuteItem", "item 0",
                                          "ALA exit Tisk.ExecuteItem", "ALA exit Tisk.Execute"};
  EXPECT_EQ(FService->Events, plain);
  FService->Events.clear();
  // A failing item leaves its bracket all the same.
  EXPECT_THROW(action->ExecuteItem(1, true), vcl::Exception);
  const std::vector<std::string> failed = {"ALA enter Tisk.ExecuteItem", "item 1", "ALA exit Tisk.ExecuteItem"};
  EXPECT_EQ(FService->Events, failed);
  EXPECT_EQ(FService->Asked, 1) << "the area's profiler is asked for once";
}

}  // namespace

namespace {

// An item that closes its dialog for good frees the action with it: the item's profiled call is
// still closed, and nothing of the freed action is touched afterwards.
TEST_F(QvMultiActionTest, AnItemThatFreesItsDialogClosesItsProfiledCall) {
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, FService.As<vcl::IInterface>());
  struct TCloser {
    vcl::TForm* Dialog;
    void Run(vcl::TObject*, Integer) { Dialog->Free(); }
  } closer{new vcl::TForm(nullptr)};
  auto* action = new qcl::TQvMultiAction(closer.Dialog);
  action->SetName(u"Zavrit");
  action->Items()->Add(u"Uložit");
  action->Items()->Add(u"Zahodit");
  action->OnExecuteItem = qcl::TComboButtonOnClickEvent(&closer, &TCloser::Run);
  vcl::TMenuItem* item = action->CreateMenuItem();
  item->Items(1)->Click();
  vcl::Application()->ProcessMessages();  // the click is queued
  const std::vector<std::string> events = {"ALA enter Zavrit.ExecuteItem", "ALA exit Zavrit.ExecuteItem"};
  EXPECT_EQ(FService->Events, events);
  EXPECT_EQ(qcl::DelayedEventCount(), 0);
}

}  // namespace
