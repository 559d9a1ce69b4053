// Combo buttons on the headless window system: which clicks run item 0 and which open the drop-down
// (by the part under the mouse, PopupOnly, ForcedMenu), Alt+Down, a disabled action and
// DoNotPopupMenu, the entries taken from a multi-action, and the platform button running the
// action's item.
#include "components/QCLComboButton.h"

#include <string>
#include <vector>

#include "QclTestSupport.h"
#include "ui/Forms.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class ComboButtonTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    button = new qcl::TQvComboButton(form);
    button->SetName(u"Combo");
    button->SetCaption(u"Tisk");
    button->SetBounds(10, 10, 100, 25);
    button->SetParent(form);
    button->OnClick = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ItemRan);
    button->OnPopup = qcl::TComboButtonOnPopupEvent(this, &ComboButtonTest::Popping);
    button->DropDownMenu()->OnPopup = vcl::TNotifyEvent(this, &ComboButtonTest::MenuShown);
    vcl::Application()->ProcessMessages();
  }
  void SetItems(std::initializer_list<const char16_t*> AItems) {
    vcl::TStringList list;
    for (const char16_t* s : AItems) list.Add(s);
    button->SetItems(list);
  }
  void ClickAt(Integer X) {
    ws.Click(button->Handle(), {X, 12});
    vcl::Application()->ProcessMessages();
  }

 public:
  void ItemRan(vcl::TObject* Sender, Integer Index) {
    Log.push_back(std::string(Sender == button ? "item " : "item? ") + std::to_string(Index));
  }
  void Popping(vcl::TObject*) { Log.push_back("onpopup"); }
  void Disable(vcl::TObject* Sender) { static_cast<vcl::TCustomAction*>(Sender)->SetEnabled(false); }
  void ActionItem(vcl::TObject*, Integer Index) {
    Log.push_back("action " + std::to_string(Index) + " depth " + std::to_string(qcl::TActionExecuteDeep::Depth()));
  }
  void MenuShown(vcl::TObject*) {
    vcl::TMenuItem* first = button->DropDownMenu()->Items()->Count() ? button->DropDownMenu()->Items()->Items(0) : nullptr;
    Log.push_back(std::string("menu") + (first && first->Default() ? " bold" : ""));
  }

 protected:
  qcl::TQvComboButton* button = nullptr;
  std::vector<std::string> Log;
};

// Each row: items, switches, where the click lands (pixels from the right edge), what happens.
struct TClickCase {
  const char* Name;
  int Items;
  bool ForcedMenu;
  bool PopupOnly;
  Integer FromRight;
  std::vector<std::string> Expected;
};

class ComboButtonClickTest : public ComboButtonTest, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(ComboButtonClickTest, TheClickedPartDecides) {
  const TClickCase& c = GetParam();
  if (c.Items == 1) SetItems({u"Sestava"});
  if (c.Items == 2) SetItems({u"Sestava", u"Export"});
  button->SetForcedMenu(c.ForcedMenu);
  button->SetPopupOnly(c.PopupOnly);
  ClickAt(button->Width() - c.FromRight);
  EXPECT_EQ(Log, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComboButtonClickTest,
    ::testing::Values(
        TClickCase{"OneItemRunsItemZeroEverywhere", 1, false, false, 5, {"item 0"}},
        TClickCase{"TwoItemsOpenTheMenuOnTheRightPart", 2, false, false, 5, {"onpopup", "menu bold"}},
        TClickCase{"TwoItemsRunItemZeroLeftOfIt", 2, false, false, 30, {"item 0"}},
        TClickCase{"PopupOnlyOpensEverywhere", 2, false, true, 90, {"onpopup", "menu bold"}},
        TClickCase{"PopupOnlyWithOneItemRunsItemZero", 1, false, true, 5, {"item 0"}},
        TClickCase{"ForcedMenuHasAPartWithOneItemAndNoBoldEntry", 1, true, false, 5, {"onpopup", "menu"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComboButtonTest, TheDropDownPartWidensTheOptimalWidthAndNarrowsTheCaption) {
  SetItems({u"Sestava"});
  const Integer plain = button->OptimalWidth();
  EXPECT_EQ(button->CaptionRight(), button->Width() - 2);
  SetItems({u"Sestava", u"Export"});
  EXPECT_EQ(button->OptimalWidth(), plain + button->PopupWidth());
  EXPECT_EQ(button->CaptionRight(), button->Width() - 2 - button->PopupWidth());
}

TEST_F(ComboButtonTest, AltDownOpensUnlessTheActionIsDisabledAndDoNotPopupMenuOnlyAsks) {
  SetItems({u"Sestava", u"Export"});
  button->SetFocus();
  ws.PressKey(vcl::VK_DOWN, vcl::ssAlt);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Log, (std::vector<std::string>{"onpopup", "menu bold"}));

  Log.clear();
  auto* action = new qcl::TQCLAction(form);
  action->SetCaption(u"Tisk");
  action->OnUpdate = vcl::TNotifyEvent(this, &ComboButtonTest::Disable);
  button->SetAction(action);
  button->DropDown();
  EXPECT_TRUE(Log.empty());

  button->SetAction(nullptr);
  EXPECT_FALSE(button->Enabled());  // the disabled action disabled the button
  button->DropDown();
  EXPECT_TRUE(Log.empty());
  button->SetEnabled(true);
  button->SetDoNotPopupMenu(true);
  button->DropDown();
  EXPECT_EQ(Log, std::vector<std::string>{"onpopup"});
}

TEST_F(ComboButtonTest, AMultiActionGivesItsItemsAndThePlatformButtonRunsThemThroughIt) {
  auto* action = new qcl::TQvMultiAction(form);
  action->SetCaption(u"Tisk");
  action->SetHint(u"Vytiskne");
  action->SetSubItemsDelimiter(u"\\");
  vcl::TStringList items;
  items.Add(u"Sestava");
  items.Add(u"Export\\PDF");
  items.Add(u"Export\\CSV");
  action->SetItems(items);
  action->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ActionItem);
  button->SetAction(action);
  EXPECT_EQ(button->Items()->Count(), 3);
  EXPECT_EQ(button->Hint(), u"Vytiskne - Sestava");
  vcl::TMenuItem* root = button->DropDownMenu()->Items();
  ASSERT_EQ(root->Count(), 2);
  ASSERT_EQ(root->Items(1)->Count(), 2);
  EXPECT_EQ(root->Items(1)->Items(1)->Caption(), u"CSV");
  // The button's OnClick is the action's own item handler: the entry runs the action's item.
  EXPECT_TRUE(button->OnClick == action->OnExecuteItem);
  root->Items(1)->Items(1)->Click();
  EXPECT_EQ(Log, std::vector<std::string>{"action 2 depth 1"});
  EXPECT_EQ(action->ExecuteItem_Index(), 2);
  // A handler of its own runs instead.
  Log.clear();
  button->OnClick = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ItemRan);
  root->Items(0)->Click();
  EXPECT_EQ(Log, std::vector<std::string>{"item? 0"});
  // The items follow the action.
  action->Items()->Add(u"Náhled");
  EXPECT_EQ(root->Count(), 3);
}

}  // namespace
