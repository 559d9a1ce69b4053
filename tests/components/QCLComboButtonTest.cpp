// Combo buttons on the headless window system: which clicks run item 0 and which open the drop-down
// (by the part under the mouse, PopupOnly, ForcedMenu), Alt+Down, a disabled action and
// DoNotPopupMenu, the entries taken from a multi-action, and the platform button running the
// action's item.
#include "components/QCLComboButton.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <functional>
#include <utility>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/QCLMultiAction.h"
#include "components/QCLStyleHooks.h"
#include "ui/StdCtrls.h"
#include "ui/Forms.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class ComboButtonTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    FButton = new qcl::TQvComboButton(FForm);
    FButton->SetName(u"Combo");
    FButton->SetCaption(u"Tisk");
    FButton->SetBounds(10, 10, 100, 25);
    FButton->SetParent(FForm);
    FButton->OnClick = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ItemRan);
    FButton->OnPopup = qcl::TComboButtonOnPopupEvent(this, &ComboButtonTest::Popping);
    FButton->DropDownMenu()->OnPopup = vcl::TNotifyEvent(this, &ComboButtonTest::MenuShown);
    vcl::Application()->ProcessMessages();
  }
  void SetItems(std::initializer_list<const char16_t*> AItems) {
    vcl::TStringList list;
    for (const char16_t* s : AItems) list.Add(s);
    FButton->SetItems(list);
  }
  /// The button with two items on the shown form, the focus in an edit below it (returned).
  vcl::TEdit* TwoItemsFocusElsewhere() {
    auto* other = new vcl::TEdit(FForm);
    other->SetParent(FForm);
    other->SetBounds(10, 60, 100, 21);
    SetItems({u"Jedna", u"Dvě"});
    FForm->Show();
    other->SetFocus();
    vcl::Application()->ProcessMessages();
    return other;
  }
  void ClickAt(Integer X) {
    FWs.Click(FButton->Handle(), {X, 12});
    vcl::Application()->ProcessMessages();
  }

 public:
  void ItemRan(vcl::TObject* Sender, Integer Index) {
    FLog.push_back(std::string(Sender == FButton ? "item " : "item? ") + std::to_string(Index));
  }
  void Popping(vcl::TObject*) { FLog.push_back("onpopup"); }
  void Disable(vcl::TObject* Sender) { static_cast<vcl::TCustomAction*>(Sender)->SetEnabled(false); }
  void ActionItem(vcl::TObject*, Integer Index) {
    FLog.push_back("action " + std::to_string(Index) + " depth " + std::to_string(qcl::TActionExecuteDeep::Depth()));
  }
  void MenuShown(vcl::TObject*) {
    vcl::TMenuItem* first = FButton->DropDownMenu()->Items()->Count() ? FButton->DropDownMenu()->Items()->Items(0) : nullptr;
    FLog.push_back(std::string("menu") + (first && first->Default() ? " bold" : ""));
  }

 protected:
  qcl::TQvComboButton* FButton = nullptr;
  std::vector<std::string> FLog;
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
  FButton->SetForcedMenu(c.ForcedMenu);
  FButton->SetPopupOnly(c.PopupOnly);
  ClickAt(FButton->Width() - c.FromRight);
  EXPECT_EQ(FLog, c.Expected);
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
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Space clicks by the part under the mouse now: after the mouse left the button over its drop-down
// part the key runs item 0; with the mouse resting on that part it opens the menu.
struct TOwnHandler {
  void Run(vcl::TObject*, Integer) {}
};

// Taking a multi-action over with CheckDefaults keeps the caption, the disabled or hidden state and
// the item handler the button already has and fills what is at its default; without it the action
// replaces them. The plain click handler never takes the action's OnExecute.
TEST_F(ComboButtonTest, TakingAnActionWithCheckDefaultsFillsOnlyWhatIsAtItsDefault) {
  const struct {
    const char* Name;
    bool CheckDefaults, Preset;
    const char16_t* Caption;
    bool Enabled, Visible, OwnHandler;
  } rows[] = {
      {"defaults, preset: kept", true, true, u"Vlastni", false, false, true},
      {"defaults, nothing preset: taken", true, false, u"Tisk", true, true, false},
      {"no defaults, preset: replaced", false, true, u"Tisk", true, true, false},
  };
  auto* action = new qcl::TQvMultiAction(FForm);
  action->SetCaption(u"Tisk");
  // Enabled and visible, unlike the preset button: which state wins shows which rule ran.
  action->SetEnabled(true);
  action->SetVisible(true);
  action->Items()->Add(u"Sestava");
  action->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ItemRan);
  action->OnExecute = vcl::TNotifyEvent(this, &ComboButtonTest::MenuShown);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    auto* button = new TOpenActionChange<qcl::TQvComboButton>(FForm);
    button->SetName(u"Open");
    TOwnHandler other;
    if (row.Preset) {
      button->SetCaption(u"Vlastni");
      button->SetEnabled(false);
      button->SetVisible(false);
      button->OnClick = qcl::TComboButtonOnClickEvent(&other, &TOwnHandler::Run);
    } else {
      button->SetCaption(u"");
    }
    button->ActionChange(action, row.CheckDefaults);
    EXPECT_EQ(button->Caption(), row.Caption);
    EXPECT_EQ(button->Enabled(), row.Enabled);
    EXPECT_EQ(button->Visible(), row.Visible);
    EXPECT_EQ(button->OnClick == qcl::TComboButtonOnClickEvent(&other, &TOwnHandler::Run), row.OwnHandler);
    EXPECT_EQ(button->OnClick == action->OnExecuteItem, !row.OwnHandler);
    EXPECT_FALSE(static_cast<vcl::TControl*>(button)->OnClick);
    EXPECT_EQ(button->Items()->Count(), 1);
    button->Free();
  }
}

TEST_F(ComboButtonTest, AKeysClickOpensTheMenuOnlyWithTheMouseOnTheDropDownPartNow) {
  SetItems({u"Sestava", u"Export"});
  FForm->Show();
  FButton->SetFocus();
  const auto space = [&] {
    FWs.PressKey(vcl::VK_SPACE);
    vcl::Application()->ProcessMessages();
  };
  FWs.MouseMove(FButton->Handle(), {FButton->Width() - 5, 12});
  FWs.MouseMove(FForm->Handle(), {5, 100});
  vcl::Application()->ProcessMessages();
  ASSERT_FALSE(FButton->MouseInside());
  space();
  EXPECT_EQ(FLog, std::vector<std::string>{"item 0"});
  FLog.clear();
  FWs.MouseMove(FButton->Handle(), {FButton->Width() - 5, 12});
  vcl::Application()->ProcessMessages();
  space();
  EXPECT_EQ(FLog, (std::vector<std::string>{"onpopup", "menu bold"}));
}

TEST_F(ComboButtonTest, TheDropDownPartWidensTheOptimalWidthAndNarrowsTheCaption) {
  SetItems({u"Sestava"});
  const Integer plain = FButton->GetOptimalWidth();
  EXPECT_EQ(FButton->CaptionRight(), FButton->Width() - 2);
  SetItems({u"Sestava", u"Export"});
  EXPECT_EQ(FButton->GetOptimalWidth(), plain + FButton->PopupWidth());
  EXPECT_EQ(FButton->CaptionRight(), FButton->Width() - 2 - FButton->PopupWidth());
}

TEST_F(ComboButtonTest, AltDownOpensUnlessTheActionIsDisabledAndDoNotPopupMenuOnlyAsks) {
  SetItems({u"Sestava", u"Export"});
  FButton->SetFocus();
  FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FLog, (std::vector<std::string>{"onpopup", "menu bold"}));

  FLog.clear();
  auto* action = new qcl::TQCLAction(FForm);
  action->SetCaption(u"Tisk");
  action->OnUpdate = vcl::TNotifyEvent(this, &ComboButtonTest::Disable);
  FButton->SetAction(action);
  FButton->DropDown();
  EXPECT_TRUE(FLog.empty());

  FButton->SetAction(nullptr);
  EXPECT_FALSE(FButton->Enabled());  // the disabled action disabled the button
  FButton->DropDown();
  EXPECT_TRUE(FLog.empty());
  FButton->SetEnabled(true);
  FButton->SetDoNotPopupMenu(true);
  FButton->DropDown();
  EXPECT_EQ(FLog, std::vector<std::string>{"onpopup"});
}

// OnPopup, or the linked action's OnUpdate, closes the form for good as the drop-down is about to
// open, by a click on the drop-down part or by Alt+Down: the button, its action and its menu go
// with the form, and no menu opens from them.
TEST_F(ComboButtonTest, AHandlerThatFreesTheFormAsTheMenuOpensOpensNoMenuAndLeavesTheFreedButtonUntouched) {
  for (const bool byUpdate : {false, true}) {
    for (const bool byKey : {false, true}) {
      SCOPED_TRACE(std::string(byUpdate ? "the action's OnUpdate, " : "OnPopup, ") +
                   (byKey ? "Alt+Down" : "a click on the drop-down part"));
      if (!FForm) NewForm();
      if (!FButton) {
        FButton = new qcl::TQvComboButton(FForm);
        FButton->SetBounds(10, 10, 100, 25);
        FButton->SetParent(FForm);
      }
      SetItems({u"Sestava", u"Export"});
      mvtest::TFormCloser closer(&FForm);
      if (byUpdate) {
        auto* action = new qcl::TQCLAction(FForm);
        action->SetCaption(u"Tisk");
        FButton->SetAction(action);
        action->OnUpdate = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
      } else {
        FButton->OnPopup = qcl::TComboButtonOnPopupEvent(&closer, &mvtest::TFormCloser::Close);
      }
      if (byKey) {
        FButton->SetFocus();
        vcl::Application()->ProcessMessages();
        FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
        vcl::Application()->ProcessMessages();
        FWs.KeyUp(vcl::VK_MENU);
      } else {
        ClickAt(FButton->Width() - 5);
      }
      FButton = nullptr;
      EXPECT_EQ(closer.Count, 1);
      EXPECT_EQ(FForm, nullptr);
    }
  }
  NewForm();
}

// An OnMouseMove that closes the form for good as the mouse moves over to the drop-down part: the
// freed button does not follow the part under the mouse.
TEST_F(ComboButtonTest, AnOnMouseMoveThatFreesTheFormLeavesTheFreedButtonUntouched) {
  SetItems({u"Sestava", u"Export"});
  FWs.MouseMove(FButton->Handle(), {5, 5});
  vcl::Application()->ProcessMessages();
  mvtest::TFormCloser closer(&FForm);
  FButton->OnMouseMove = vcl::TMouseMoveEvent(&closer, &mvtest::TFormCloser::Move);
  FWs.MouseMove(FButton->Handle(), {FButton->Width() - 5, 5});
  vcl::Application()->ProcessMessages();
  FButton = nullptr;
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
  NewForm();
}

TEST_F(ComboButtonTest, AMultiActionGivesItsItemsAndThePlatformButtonRunsThemThroughIt) {
  auto* action = new qcl::TQvMultiAction(FForm);
  action->SetCaption(u"Tisk");
  action->SetHint(u"Vytiskne");
  action->SetSubItemsDelimiter(u"\\");
  vcl::TStringList items;
  items.Add(u"Sestava");
  items.Add(u"Export\\PDF");
  items.Add(u"Export\\CSV");
  action->SetItems(items);
  action->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ActionItem);
  FButton->SetAction(action);
  EXPECT_EQ(FButton->Items()->Count(), 3);
  EXPECT_EQ(FButton->Hint(), u"Vytiskne - Sestava");
  vcl::TMenuItem* root = FButton->DropDownMenu()->Items();
  ASSERT_EQ(root->Count(), 2);
  ASSERT_EQ(root->Items(1)->Count(), 2);
  EXPECT_EQ(root->Items(1)->Items(1)->Caption(), u"CSV");
  // The button's OnClick is the action's own item handler: the entry runs the action's item.
  EXPECT_TRUE(FButton->OnClick == action->OnExecuteItem);
  root->Items(1)->Items(1)->Click();
  EXPECT_EQ(FLog, std::vector<std::string>{"action 2 depth 1"});
  EXPECT_EQ(action->ExecuteItem_Index(), 2);
  // A handler of its own runs instead.
  FLog.clear();
  FButton->OnClick = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ItemRan);
  root->Items(0)->Click();
  EXPECT_EQ(FLog, std::vector<std::string>{"item? 0"});
  // The items follow the action.
  action->Items()->Add(u"Náhled");
  EXPECT_EQ(root->Count(), 3);
}

}  // namespace

namespace {

TEST_F(ComboButtonTest, UnderThePlatformsStyleTheHookDrawsTheArrowInTheCaptionsColourOnlyForSeveralItems) {
  TScopedPlatformStyle look;
  FForm->Show();
  const vcl::TColorRef ink = vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(vcl::sfButtonTextNormal));
  // The triangle's tip at (cx, cy), its widest line (7 pixels) three rows above.
  const Integer cx = FButton->Width() - (FButton->PopupWidth() - 1) / 2 - 1, cy = FButton->Height() / 2 + 1;
  const auto at = [&](Integer AX, Integer AY) { return FWs.PixelAt(FButton->Handle(), {AX, AY}); };
  SetItems({u"Jedna", u"Dvě"});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(cx, cy), ink) << "the tip";
  EXPECT_EQ(at(cx - 3, cy - 3), ink);
  EXPECT_EQ(at(cx + 3, cy - 3), ink);
  EXPECT_NE(at(cx - 4, cy - 3), ink) << "7 pixels wide, no more";
  EXPECT_NE(at(cx + 4, cy - 3), ink);
  EXPECT_NE(at(cx - 1, cy), ink) << "1 pixel at the tip";
  // One item (even with ForcedMenu): no arrow from the hook.
  SetItems({u"Jedna"});
  FButton->SetForcedMenu(true);
  vcl::Application()->ProcessMessages();
  EXPECT_NE(at(cx, cy), ink);
  EXPECT_NE(at(cx, cy - 3), ink);
  // Two items on a forced menu's button: the hook's arrow; on a command link none.
  SetItems({u"Jedna", u"Dvě"});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(cx, cy - 3), ink);
  FButton->SetStyle(vcl::bsCommandLink);
  FButton->Invalidate();
  vcl::Application()->ProcessMessages();
  EXPECT_NE(at(cx, cy), ink);
  EXPECT_NE(at(cx, cy - 3), ink);
}


// Enabled or disabled, with its own drop-down part or a forced menu, a button with several items
// shows one arrow: its widest line is 7 pixels of ink, not two arrows a pixel apart.
TEST_F(ComboButtonTest, UnderThePlatformsStyleEveryButtonWithSeveralItemsShowsOneArrow) {
  TScopedPlatformStyle look;
  FForm->Show();
  SetItems({u"Jedna", u"Dvě"});
  struct TRow {
    const char* Name;
    bool Enabled, ForcedMenu;
  };
  for (const TRow& row : {TRow{"enabled", true, false}, TRow{"disabled", false, false}, TRow{"forced menu", true, true},
                          TRow{"disabled, forced menu", false, true}}) {
    SCOPED_TRACE(row.Name);
    FButton->SetEnabled(row.Enabled);
    FButton->SetForcedMenu(row.ForcedMenu);
    FButton->Invalidate();
    vcl::Application()->ProcessMessages();
    const vcl::TColorRef ink =
        vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(row.Enabled ? vcl::sfButtonTextNormal : vcl::sfButtonTextDisabled));
    // The longest run of ink in a row of the drop-down part.
    Integer widest = 0;
    for (Integer y = 2; y < FButton->Height() - 2; ++y) {
      Integer run = 0;
      for (Integer x = FButton->Width() - FButton->PopupWidth(); x < FButton->Width() - 2; ++x) {
        run = FWs.PixelAt(FButton->Handle(), {x, y}) == ink ? run + 1 : 0;
        widest = std::max(widest, run);
      }
    }
    EXPECT_EQ(widest, 7);
  }
}

// Focused, a button with a drop-down part of its own shows two focus rectangles, one around the
// main part and one around the drop-down part, each a dotted frame that inverts the face; a forced
// menu's button shows one around the whole face. In either look.
TEST_F(ComboButtonTest, TheFocusRectanglesInvertTheFaceAroundEachPart) {
  vcl::TEdit* other = TwoItemsFocusElsewhere();
  FButton->SetDefault(true);  // the defaulted face with and without the focus
  struct TRow {
    const char* Name;
    bool Styled, ForcedMenu;
  };
  for (const TRow& row : {TRow{"system look", false, false}, TRow{"system look, forced menu", false, true},
                          TRow{"platform style", true, false}}) {
    SCOPED_TRACE(row.Name);
    std::unique_ptr<TScopedPlatformStyle> look;
    if (row.Styled) look = std::make_unique<TScopedPlatformStyle>();
    FButton->SetForcedMenu(row.ForcedMenu);
    other->SetFocus();
    FButton->Invalidate();
    vcl::Application()->ProcessMessages();
    const Integer w = FButton->Width(), h = FButton->Height();
    std::vector<vcl::TColorRef> before;
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) before.push_back(FWs.PixelAt(FButton->Handle(), {x, y}));
    FButton->SetFocus();
    FButton->Invalidate();
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(FButton->Focused());
    Integer inMain = 0, inPart = 0, notInverted = 0;
    const Integer partLeft = w - FButton->PopupWidth();
    for (Integer y = 2; y < h - 2; ++y)
      for (Integer x = 2; x < w - 2; ++x) {
        const vcl::TColorRef was = before[static_cast<size_t>(y * w + x)], now = FWs.PixelAt(FButton->Handle(), {x, y});
        if (was == now) continue;
        if (now != (was ^ 0xFFFFFFu)) ++notInverted;
        ++(x < partLeft - 1 ? inMain : inPart);
      }
    EXPECT_EQ(notInverted, 0);
    EXPECT_GT(inMain, 0);
    EXPECT_GT(inPart, 0) << "a frame round the drop-down part (the forced menu's one round the whole face)";
  }
}
}  // namespace

namespace {

// The class library's own button (not the platform one) over multi-actions: an entry runs the item
// it names, whichever handler the button's OnClick holds.
struct TItemClickCase {
  const char* Name;
  bool PlatformAction;  ///< a TQvMultiAction instead of a plain TQCLMultiAction
  bool OwnHandler;      ///< the button gets a handler of its own after the action
  std::vector<std::string> Expected;
};

class ComboButtonItemClickTest : public ComboButtonTest, public ::testing::WithParamInterface<TItemClickCase> {};

TEST_P(ComboButtonItemClickTest, AnEntryRunsTheItemItNames) {
  const TItemClickCase& c = GetParam();
  auto* button = new qcl::TQCLComboButton(FForm);
  button->SetParent(FForm);
  qcl::TQCLCustMultiAction* action = c.PlatformAction ? static_cast<qcl::TQCLCustMultiAction*>(new qcl::TQvMultiAction(FForm))
                                                      : new qcl::TQCLMultiAction(FForm);
  vcl::TStringList items;
  for (const char16_t* s : {u"A", u"B", u"C"}) items.Add(s);
  action->SetItems(items);
  action->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ActionItem);
  button->SetAction(action);
  if (c.OwnHandler) button->OnClick = qcl::TComboButtonOnClickEvent(this, &ComboButtonTest::ItemRan);
  ASSERT_EQ(button->DropDownMenu()->Items()->Count(), 3);
  button->DropDownMenu()->Items()->Items(2)->Click();
  EXPECT_EQ(FLog, c.Expected);
}

// The entries of a multi-action's button carry the action's extended shortcuts (by item index;
// an empty line gives none) and follow a new delimiter.
TEST_F(ComboButtonTest, EntriesTakeTheExtendedShortCutsAndFollowTheDelimiter) {
  auto* action = new qcl::TQvMultiAction(FForm);
  vcl::TStringList keys;
  keys.Add(u"Ctrl+P");
  keys.Add(u"");
  keys.Add(u"Ctrl+E");
  action->SetExtendedShortCuts(keys);
  vcl::TStringList items;
  for (const char16_t* s : {u"Sestava", u"Export/PDF", u"Export/CSV"}) items.Add(s);
  action->SetItems(items);
  FButton->SetAction(action);
  vcl::TMenuItem* root = FButton->DropDownMenu()->Items();
  ASSERT_EQ(root->Count(), 3) << "no delimiter: three entries";
  EXPECT_EQ(root->Items(0)->ShortCut(), vcl::TextToShortCut(u"Ctrl+P"));
  EXPECT_EQ(root->Items(1)->ShortCut(), 0);
  EXPECT_EQ(root->Items(2)->ShortCut(), vcl::TextToShortCut(u"Ctrl+E"));
  FButton->SetSubItemsDelimiter(u"/");
  ASSERT_EQ(root->Count(), 2) << "the paths make a sub-menu";
  ASSERT_EQ(root->Items(1)->Count(), 2);
  EXPECT_EQ(root->Items(1)->Items(1)->Caption(), u"CSV");
  EXPECT_EQ(root->Items(1)->Items(1)->ShortCut(), vcl::TextToShortCut(u"Ctrl+E"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComboButtonItemClickTest,
    ::testing::Values(TItemClickCase{"TheActionsItemHandler", false, false, {"action 2 depth 0"}},
                      TItemClickCase{"ThePlatformActionsItemHandler", true, false, {"action 2 depth 0"}},
                      TItemClickCase{"AHandlerOfItsOwn", false, true, {"item? 2"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ComboButtonTest, UnderAStyleTheMainAndTheDropDownPartShowTheirOwnStates) {
  TRecordingStyle style;
  TScopedStyle inForce(&style);
  vcl::TEdit* other = TwoItemsFocusElsewhere();
  ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQCLCustComboButtonStyleHook>(FButton), nullptr);
  // The faces of the button's last painting: the whole button, then the drop-down part.
  const auto faces = [&] {
    style.Drawn.clear();
    FButton->Invalidate();
    vcl::Application()->ProcessMessages();
    std::vector<Integer> states;
    for (const auto& f : style.Of(vcl::teButton, 1)) {
      const bool main = f.R == vcl::TRect{0, 0, 100, 25}, popup = f.R == vcl::TRect{80, 0, 100, 25};
      if (main || popup) states.push_back(f.Details.State);
    }
    return states;
  };
  // States: 1 normal, 2 hot, 3 pressed, 4 disabled, 5 defaulted.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<Integer> states;
  };
  const Step steps[] = {
      {"idle", [] {}, {1, 1}},
      {"the mouse over the main part", [&] { FWs.MouseMove(FButton->Handle(), {20, 12}); }, {2, 1}},
      {"the mouse over the drop-down part", [&] { FWs.MouseMove(FButton->Handle(), {90, 12}); }, {1, 2}},
      {"the drop-down part held (the press focuses)", [&] { FWs.MouseDown(FButton->Handle(), {90, 12}); }, {5, 3}},
      {"released off the button, the mouse gone", [&] {
         FWs.MouseUp(FButton->Handle(), {300, 200});
         FWs.MouseMove(FForm->Handle(), {300, 200});
       }, {5, 5}},
      {"the main part held", [&] { FWs.MouseMove(FButton->Handle(), {20, 12}); FWs.MouseDown(FButton->Handle(), {20, 12}); }, {3, 5}},
      {"released off it", [&] {
         FWs.MouseUp(FButton->Handle(), {300, 200});
         FWs.MouseMove(FForm->Handle(), {300, 200});
       }, {5, 5}},
      {"the default button, the focus elsewhere", [&] {
         FButton->SetDefault(true);
         other->SetFocus();
       }, {5, 5}},
      {"not default, the focus elsewhere", [&] { FButton->SetDefault(false); }, {1, 1}},
      {"disabled: one face, no part of its own", [&] { FButton->SetEnabled(false); }, {4}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(faces(), s.states);
  }
  EXPECT_TRUE(FLog.empty()) << "no click";
}

TEST_F(ComboButtonTest, InTheSystemLookTheHotPartIsFramedInTheHighlight) {
  TwoItemsFocusElsewhere();
  const vcl::TColorRef hot = vcl::ColorToRGB(vcl::clHighlight), plain = vcl::ColorToRGB(vcl::clBtnShadow);
  const auto frames = [&] {
    return std::pair{FWs.PixelAt(FButton->Handle(), {0, 12}), FWs.PixelAt(FButton->Handle(), {99, 12})};
  };
  EXPECT_EQ(frames(), std::pair(plain, plain));
  FWs.MouseMove(FButton->Handle(), {20, 12});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(frames(), std::pair(hot, plain)) << "the main part hot";
  FWs.MouseMove(FButton->Handle(), {90, 12});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(frames(), std::pair(plain, hot)) << "the drop-down part hot";
  // Focused, both parts are the defaulted ones, framed in the highlight.
  FWs.MouseMove(FForm->Handle(), {300, 200});
  FButton->SetFocus();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(frames(), std::pair(hot, hot));
}

}  // namespace

namespace {

// The drop-down part's width stays within a window's extent, however far out it is set: the
// button's geometry, its optimal width and its painting under either look keep their sums in
// range, and the part still answers the mouse.
TEST_F(ComboButtonTest, APopupWidthAtTheIntegerLimitsIsKeptToAWindowsExtent) {
  SetItems({u"Sestava", u"Export"});
  const Integer plain = FButton->GetOptimalWidth() - FButton->PopupWidth();
  const struct {
    Integer Set, Kept;
  } cases[] = {{INT_MIN, 0}, {-50, 0}, {0, 0}, {30, 30}, {INT_MAX, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Set);
    FButton->SetPopupWidth(c.Set);
    EXPECT_EQ(FButton->PopupWidth(), c.Kept);
    EXPECT_EQ(FButton->GetOptimalWidth(), plain + c.Kept);
    for (const bool styled : {false, true}) {
      std::optional<TScopedPlatformStyle> look;
      if (styled) look.emplace();
      for (Integer x : {1, 50, 95}) FWs.MouseMove(FButton->Handle(), {x, 12});
      FButton->Repaint();
      vcl::Application()->ProcessMessages();
    }
    FLog.clear();
    ClickAt(FButton->Width() - 2);
    EXPECT_EQ(FLog, c.Kept > 2 ? (std::vector<std::string>{"onpopup", "menu bold"}) : std::vector<std::string>{"item 0"});
  }
}

}  // namespace

namespace {

/// An item handler that frees the form, or gives the button new items (the entries of its open
/// drop-down go with them).
struct TItemHandler : vcl::TObject {
  mvtest::TFormCloser* Closer = nullptr;
  qcl::TQvComboButton* Button = nullptr;
  std::vector<Integer> Ran;
  void Run(vcl::TObject*, Integer AIndex) {
    Ran.push_back(AIndex);
    if (Closer) {
      Closer->Close();
      return;
    }
    vcl::TStringList list;
    for (const char16_t* s : {u"Nova", u"Dalsi", u"Treti"}) list.Add(s);
    Button->SetItems(list);
  }
};

// An entry chosen from the drop-down by the keys or the mouse whose item frees the form, or gives the
// button new items: nothing freed is touched, the item runs once, and a button left standing
// offers its new items.
TEST_F(ComboButtonTest, AnEntryWhoseItemFreesTheFormOrRenewsTheItemsTouchesNothingFreed) {
  for (const bool frees : {true, false}) {
    for (const bool byKey : {true, false}) {
      SCOPED_TRACE(std::string(frees ? "frees the form" : "new items") + (byKey ? ", Enter" : ", a click"));
      if (!FForm) NewForm();
      if (!FButton) {
        FButton = new qcl::TQvComboButton(FForm);
        FButton->SetBounds(10, 10, 100, 25);
        FButton->SetParent(FForm);
      }
      FButton->OnPopup = {};
      SetItems({u"Sestava", u"Export"});
      mvtest::TFormCloser closer(&FForm);
      TItemHandler handler;
      handler.Closer = frees ? &closer : nullptr;
      handler.Button = FButton;
      FButton->OnClick = qcl::TComboButtonOnClickEvent(&handler, &TItemHandler::Run);
      qcl::TQvComboButton* button = FButton;
      Later([&] {
        if (byKey) {
          FWs.PressKey(vcl::VK_DOWN);
          FWs.PressKey(vcl::VK_DOWN);
          FWs.PressKey(vcl::VK_RETURN);
        } else {
          qcl::TQCLPopupMenu* menu = button->DropDownMenu();
          const vcl::TRect r = menu->EntryRect(0, 1);
          const vcl::HWND h = menu->LevelWindow(0)->Handle();
          FWs.Click(h, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        }
      });
      ClickAt(FButton->Width() - 5);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(handler.Ran, std::vector<Integer>{1});
      if (frees) {
        FButton = nullptr;
        EXPECT_EQ(FForm, nullptr);
        continue;
      }
      ASSERT_NE(FForm, nullptr);
      EXPECT_EQ(FButton->DropDownMenu()->Items()->Count(), 3);
      Later([&] {
        FWs.PressKey(vcl::VK_UP);
        FWs.PressKey(vcl::VK_RETURN);
      });
      ClickAt(FButton->Width() - 5);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(handler.Ran, (std::vector<Integer>{1, 2}));
    }
  }
  if (!FForm) NewForm();
}

}  // namespace
