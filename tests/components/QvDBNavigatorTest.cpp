// The data navigator on the headless window system over the in-memory dataset: the buttons'
// enabled states per dataset state, what a click does, the delete confirmation, the overflow into
// the "Více" menu, the repeating step, the keyboard and moving records.
#include "components/QvDBNavigator.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DataLinkControlDoubles.h"
#include "FormCloser.h"
#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "components/QCLComboBox.h"
#include "components/QCLDBGrid.h"
#include "components/QCLEdit.h"
#include "memdata/QvMemoryData.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;
using qcl::TQvNavigateBtn;
using vcl::Integer;

/// A multi-grid as the navigator sees it: marks kept as bookmarks, its commands counted.
struct TFakeMultiGrid : qcl::IQvNavigatorGrid {
  explicit TFakeMultiGrid(vcl::TComponent* AComponent) : Component(AComponent) {}
  vcl::TComponent* NavigatorGridComponent() override { return Component; }
  void FindValueInGrid() override { ++Finds; }
  void DoDelete() override { ++Deletes; }
  std::vector<vcl::TBookmark> MarkedRows() override { return Marks; }
  void MarkRows(const std::vector<vcl::TBookmark>& ARows) override {
    Marks = ARows;
    ++MarkChanges;
  }
  vcl::TComponent* Component;
  std::vector<vcl::TBookmark> Marks;
  int Finds = 0, Deletes = 0, MarkChanges = 0;
};

/// Attaches a fake multi-grid whose component is AComponent; the navigator owns it.
TFakeMultiGrid* AttachFakeGrid(qcl::TQvCustomDBNavigator* ANav, vcl::TComponent* AComponent) {
  auto grid = std::make_unique<TFakeMultiGrid>(AComponent);
  TFakeMultiGrid* raw = grid.get();
  ANav->SetQvMultiGrid(std::move(grid));
  return raw;
}

/// A navigator on a form over five records "N" 1..5, the cursor on the first.
class NavigatorTest : public DataFormFixture {
 protected:
  void SetUp() override {
    DataFormFixture::SetUp();
    OpenNumbers(5, false);
    MakeNavigator();
  }
  /// The form with the navigator on it, shown.
  void MakeNavigator() {
    NewForm(600, 200);
    Nav = new qcl::TQvDBNavigator(Form);
    Nav->SetParent(Form);
    Nav->SetBounds(0, 0, 560, 25);
    Nav->SetDataSource(&Source);
    Nav->OnClick = {this, &NavigatorTest::Clicked};
    Nav->OnBeforeClick = {this, &NavigatorTest::BeforeClicked};
    Form->Show();
    Pump();
  }
 public:
  /// Five records again, the cursor on the first, the navigator as made.
  void Reset() {
    Data.Close();
    Data.Open();
    for (Integer i = 1; i <= 5; ++i) Data.AppendRecord({vcl::Variant(i)});
    Data.First();
    Nav->SetEnabled(true);
    Nav->SetReadOnly(false);
    Nav->SetQvDBGrid(nullptr);
    Nav->SetQvMultiGrid(nullptr);
    Nav->SetDataSource(&Source);
  }
  /// The enabled buttons among First .. Delete as a string of their initials (F P N L U D S I A X).
  std::string Enabled() {
    static const char kInitial[] = "FPNLUDSIAX";
    std::string s;
    for (int b = qcl::qvnbFirst; b <= qcl::qvnbDelete; ++b)
      if (Nav->GetButton(TQvNavigateBtn(b))->Enabled()) s += kInitial[b];
    return s;
  }
  void Clicked(vcl::TObject*, TQvNavigateBtn B) { Log.push_back("click " + std::to_string(B)); }
  void BeforeClicked(vcl::TObject*, TQvNavigateBtn B) { Log.push_back("before " + std::to_string(B)); }
  void Disallow(vcl::TObject*, TQvNavigateBtn, bool& Allow) { Allow = false; }
  /// A press and release on the button, through the navigator's window.
  void Press(TQvNavigateBtn B) {
    qvcl::TVCLSpeedButton* b = Nav->GetButton(B);
    FWs.Click(Nav->Handle(), {b->Left() + b->Width() / 2, b->Top() + b->Height() / 2});
    Pump();
  }

  qcl::TQvDBNavigator* Nav = nullptr;
  std::vector<std::string> Log;
};

TEST_F(NavigatorTest, SwitchedStylesGiveThePanelColourThatFits) {
  vcl::TScopeExit restore([] { vcl::StyleServices()->SetEnabled(true); });
  vcl::StyleServices()->SetEnabled(false);
  Nav->SetColor(vcl::clWindow);
  Nav->Perform(qcl::WM_QV_STYLESWITCHED, 0, 0);
  EXPECT_EQ(Nav->PanelColorScheme(), qcl::pcCustomStrict);
  EXPECT_EQ(Nav->Color(), vcl::clBtnFace);
  vcl::StyleServices()->SetEnabled(true);
  Nav->Perform(qcl::WM_QV_STYLESWITCHED, 0, 0);
  EXPECT_EQ(Nav->PanelColorScheme(), qcl::pcDefault);
}

TEST_F(NavigatorTest, TheButtonsFollowTheDatasetsState) {
  struct Case {
    const char* what;
    void (*arrange)(NavigatorTest&);
    const char* enabled;
  };
  const Case cases[] = {
      {"on the first record", [](NavigatorTest&) {}, "NLDIAX"},
      {"in the middle", [](NavigatorTest& AT) { AT.Data.MoveBy(2); }, "FPNLUDIAX"},
      {"on the last record", [](NavigatorTest& AT) { AT.Data.Last(); }, "FPUIAX"},
      {"read-only", [](NavigatorTest& AT) { AT.Data.MoveBy(2); AT.Nav->SetReadOnly(true); }, "FPNL"},
      {"with a grid attached, find too",
       [](NavigatorTest& AT) {
         auto* grid = new qcl::TQCLDBGrid(AT.Form);
         AT.Nav->SetQvDBGrid(grid);
       },
       "NLDSIAX"},
      {"with a multi-grid attached, find too",
       [](NavigatorTest& AT) { AttachFakeGrid(AT.Nav, new vcl::TComponent(AT.Form)); }, "NLDSIAX"},
      {"a multi-grid, read-only, in the middle",
       [](NavigatorTest& AT) {
         AttachFakeGrid(AT.Nav, new vcl::TComponent(AT.Form));
         AT.Data.MoveBy(2);
         AT.Nav->SetReadOnly(true);
       },
       "FPNLS"},
      {"a multi-grid over an empty dataset: nothing to find",
       [](NavigatorTest& AT) {
         AttachFakeGrid(AT.Nav, new vcl::TComponent(AT.Form));
         AT.Data.EmptyTable();
       },
       "IA"},
      {"empty", [](NavigatorTest& AT) { AT.Data.EmptyTable(); }, "IA"},
      {"closed", [](NavigatorTest& AT) { AT.Data.Close(); }, ""},
      {"without a source", [](NavigatorTest& AT) { AT.Nav->SetDataSource(nullptr); }, ""},
      {"the navigator disabled", [](NavigatorTest& AT) { AT.Nav->SetEnabled(false); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    c.arrange(*this);
    EXPECT_EQ(Enabled(), c.enabled);
  }
}

/// A dataset that cannot be modified once its rows are in.
struct TLockedDataset : cmpl::TQvMemoryDataset {
  bool Locked = false;
  bool GetCanModify() const override { return !Locked && cmpl::TQvMemoryDataset::GetCanModify(); }
};

// Insert, Append and Delete stay off where nothing may be added, in every position the user's
// steps leave (not only after opening): over a dataset that cannot be modified, and on a disabled
// navigator whose dataset moves.
TEST_F(NavigatorTest, NothingCanBeAddedWhereTheDatasetOrTheNavigatorForbidsItWhereverTheUserMoves) {
  TLockedDataset locked;
  locked.FieldDefs().Add(u"N", vcl::ftInteger);
  locked.Open();
  for (Integer i = 1; i <= 5; ++i) locked.AppendRecord({vcl::Variant(i)});
  locked.First();
  locked.Locked = true;
  vcl::TDataSource source;
  source.SetDataSet(&locked);
  Nav->SetDataSource(&source);
  vcl::TScopeExit back([&] { Nav->SetDataSource(&Source); });
  EXPECT_EQ(Enabled(), "NLD") << "opened on the first record";
  const std::pair<TQvNavigateBtn, const char*> steps[] = {
      {qcl::qvnbNext, "FPNLUD"}, {qcl::qvnbLast, "FPU"}, {qcl::qvnbPrior, "FPNLUD"}, {qcl::qvnbFirst, "NLD"}};
  for (const auto& step : steps) {
    const TQvNavigateBtn button = step.first;
    SCOPED_TRACE(button);
    Press(button);
    EXPECT_EQ(Enabled(), step.second);
  }
  Nav->SetDataSource(&Source);
  Nav->SetEnabled(false);
  Data.Next();
  EXPECT_EQ(Enabled(), "") << "a disabled navigator offers nothing when its dataset moves";
}

TEST_F(NavigatorTest, ApplicationButtonsAreEnabledOnlyWhenAskedAndTheDropDownAlways) {
  Nav->SetAllwaysEnabledUser(qcl::qvnbUser3, true);
  Nav->SetDataSource(nullptr);
  EXPECT_TRUE(Nav->GetButton(qcl::qvnbUser3)->Enabled());
  Nav->GetButton(qcl::qvnbUser4)->SetEnabled(false);
  Nav->SetDataSource(&Source);
  EXPECT_FALSE(Nav->GetButton(qcl::qvnbUser4)->Enabled()) << "the navigator leaves the other user buttons alone";
  EXPECT_TRUE(Nav->DropDownButton()->Enabled());
}

TEST_F(NavigatorTest, ClicksMoveTheDatasetAndRunTheEventsAroundTheAction) {
  Press(qcl::qvnbLast);
  EXPECT_EQ(N(), 5);
  Press(qcl::qvnbPrior);
  EXPECT_EQ(N(), 4);
  Press(qcl::qvnbFirst);
  EXPECT_EQ(N(), 1);
  Press(qcl::qvnbNext);
  EXPECT_EQ(N(), 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"before 3", "click 3", "before 1", "click 1", "before 0", "click 0",
                                           "before 2", "click 2"}));
  Log.clear();
  Nav->BeforeAction = {this, &NavigatorTest::Disallow};
  Nav->BtnClick(qcl::qvnbNext);
  EXPECT_EQ(N(), 2) << "BeforeAction answered no: no step";
  EXPECT_EQ(Log, (std::vector<std::string>{"before 2"})) << "and no OnClick";
}

TEST_F(NavigatorTest, WithoutAnOpenDatasetAClickRunsOnlyTheEvents) {
  Data.Close();
  bool asked = false;
  struct TAsker : vcl::TObject {
    bool* Asked;
    void Ask(vcl::TObject*, TQvNavigateBtn, bool& Allow) { *Asked = true; }
  } asker;
  asker.Asked = &asked;
  Nav->BeforeAction = {&asker, &TAsker::Ask};
  Nav->BtnClick(qcl::qvnbNext);
  EXPECT_FALSE(asked);
  EXPECT_EQ(Log, (std::vector<std::string>{"before 2", "click 2"}));
  Data.Open();
  Log.clear();
  Nav->BtnClick(qcl::qvnbUser1);  // the application's button: its events only, the dataset stays
  EXPECT_TRUE(asked);
  EXPECT_EQ(Log, (std::vector<std::string>{"before 10", "click 10"}));
}

TEST_F(NavigatorTest, DeleteAsksFirstAndCancelKeepsTheRecord) {
  Data.MoveBy(1);
  FWs.PressKey(vcl::VK_ESCAPE);
  Nav->BtnClick(qcl::qvnbDelete);
  EXPECT_EQ(Data.RecordCount(), 5);
  FWs.PressKey(vcl::VK_RETURN);
  Nav->BtnClick(qcl::qvnbDelete);
  EXPECT_EQ(Data.RecordCount(), 4);
  EXPECT_EQ(N(), 3);
  Nav->SetConfirmDelete(false);
  Nav->BtnClick(qcl::qvnbDelete);  // no question
  EXPECT_EQ(Data.RecordCount(), 3);
}

TEST_F(NavigatorTest, WithAGridAttachedTheGridDeletesAndTheNavigatorAsksNothing) {
  struct TGrid : qcl::TQCLDBGrid {
    using qcl::TQCLDBGrid::TQCLDBGrid;
    int Deletes = 0;
    void DoDelete() override { ++Deletes; }
  };
  auto* grid = new TGrid(Form);
  Nav->SetQvDBGrid(grid);
  Nav->BtnClick(qcl::qvnbDelete);
  EXPECT_EQ(grid->Deletes, 1);
  EXPECT_EQ(Data.RecordCount(), 5);
  grid->Free();
  EXPECT_EQ(Nav->QvDBGrid(), nullptr) << "a freed grid is let go";
}

TEST_F(NavigatorTest, ActionButtonsThatDoNotFitGoIntoTheMenuInOrderAndComeBackWhenThereIsRoom) {
  Nav->SetVisibleButtons(qcl::kDefaultNavButtons | qcl::NavButton(qcl::qvnbUser1));
  Nav->SetButtonCaption(qcl::qvnbUser1, u"Tisk");
  Nav->SetWidth(260);
  Pump();
  std::vector<std::string> menu;
  for (const auto& item : Nav->DropDownMenu()) menu.push_back(U8(item->Caption()));
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu.back(), "Tisk");
  EXPECT_TRUE(Nav->DropDownButton()->Visible());
  EXPECT_LE(Nav->DropDownButton()->Left() + Nav->DropDownButton()->Width(), Nav->Width());
  for (const auto& item : Nav->DropDownMenu()) EXPECT_FALSE(item->NavButton()->Visible()) << U8(item->Caption());
  // The entries follow their buttons' enabled state and click them.
  qcl::TQvNavMenuItem* deleteItem = nullptr;
  for (const auto& item : Nav->DropDownMenu())
    if (item->Tag() == qcl::qvnbDelete) deleteItem = item.get();
  ASSERT_NE(deleteItem, nullptr);
  EXPECT_TRUE(deleteItem->Enabled());
  Nav->SetReadOnly(true);
  EXPECT_FALSE(deleteItem->Enabled());
  Nav->SetReadOnly(false);
  Nav->SetConfirmDelete(false);
  deleteItem->Click();
  EXPECT_EQ(Data.RecordCount(), 4);

  Nav->SetWidth(700);
  Pump();
  EXPECT_FALSE(Nav->DropDownButton()->Visible());
  for (TQvNavigateBtn b : {qcl::qvnbInsert, qcl::qvnbAppend, qcl::qvnbDelete, qcl::qvnbUser1}) {
    qvcl::TVCLSpeedButton* button = Nav->GetButton(b);
    EXPECT_TRUE(button->Visible()) << int(b);
    EXPECT_LE(button->Left() + button->Width(), 700) << int(b);
  }
  // The move buttons come first, BtnMoveWidth each, the actions 35 pixels after them.
  EXPECT_EQ(Nav->GetButton(qcl::qvnbPrior)->Left(), 0);
  EXPECT_EQ(Nav->GetButton(qcl::qvnbNext)->Left(), 24);
  EXPECT_EQ(Nav->GetButton(qcl::qvnbInsert)->Left(), 7 * 24 + 35);
}

// A navigator narrower than its move buttons and "Více" still shows "Více" within itself, over the
// last move buttons, so the actions in its menu can be reached by the mouse.
TEST_F(NavigatorTest, ANavigatorNarrowerThanItsMoveButtonsKeepsTheMoreButtonInSight) {
  for (Integer width : {150, 60}) {
    SCOPED_TRACE(width);
    Nav->SetWidth(width);
    Pump();
    qcl::TQvNavButton* more = Nav->DropDownButton();
    ASSERT_TRUE(more->Visible());
    EXPECT_GE(more->Left(), 0);
    EXPECT_LE(more->Left() + more->Width(), std::max<Integer>(Nav->ClientWidth(), more->Width()));
    std::vector<std::string> shown;
    Later([&] {
      qcl::TQCLPopupMenu* menu = Nav->DropDownPopup();
      for (Integer i = 0; menu->EntryItem(0, i); ++i) shown.push_back(U8(menu->EntryItem(0, i)->Caption()));
      FWs.PressKey(vcl::VK_ESCAPE);
    });
    FWs.Click(Nav->Handle(), {more->Left() + more->Width() - 4, more->Top() + 5});
    Pump();
    std::vector<std::string> expected;
    for (const auto& entry : Nav->DropDownMenu()) expected.push_back(U8(entry->Caption()));
    EXPECT_EQ(expected.size(), 3u) << "insert, append and delete";
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(NavigatorTest, ALeftAlignedNavigatorGrowsToItsButtonsInsteadOfHidingThem) {
  Nav->SetAlign(vcl::alLeft);
  Nav->SetWidth(120);
  Pump();
  qcl::TQvNavButton* last = Nav->GetButton(qcl::qvnbDelete);
  EXPECT_TRUE(Nav->DropDownMenu().empty());
  EXPECT_FALSE(Nav->DropDownButton()->Visible());
  EXPECT_TRUE(last->Visible());
  EXPECT_EQ(Nav->Width(), last->Left() + last->Width()) << "as wide as its buttons";
}

TEST_F(NavigatorTest, AFreedDataSourceIsLetGoAndAPressedButtonFocusesATabStopNavigator) {
  EXPECT_EQ(Nav->Perform(vcl::WM_GETDLGCODE, 0, 0), vcl::DLGC_WANTARROWS) << "the arrows are the navigator's";
  Nav->SetTabStop(true);
  Press(qcl::qvnbLast);
  EXPECT_TRUE(Nav->Focused());
  EXPECT_EQ(Nav->FocusedButton(), qcl::qvnbLast);
  {
    vcl::TDataSource other;
    other.SetDataSet(&Data);
    Nav->SetDataSource(&other);
    EXPECT_TRUE(Nav->GetButton(qcl::qvnbFirst)->Enabled());
  }
  EXPECT_EQ(Nav->DataSource(), nullptr);
  EXPECT_EQ(Enabled(), "") << "without a data source nothing moves";
  Nav->SetDataSource(&Source);
}

TEST_F(NavigatorTest, TheMoreButtonOpensItsMenuUnderItselfWithTheEntriesStatesAndAnEntryClicksItsButton) {
  Nav->SetVisibleButtons(qcl::kDefaultNavButtons | qcl::NavButton(qcl::qvnbUser1));
  Nav->SetButtonCaption(qcl::qvnbUser1, u"Tisk");
  Nav->SetWidth(260);
  Nav->SetReadOnly(true);  // the edit buttons in the menu are disabled, the user button is not
  Pump();
  ASSERT_TRUE(Nav->DropDownButton()->Visible());
  qcl::TQvNavButton* more = Nav->DropDownButton();
  std::vector<std::string> shown;
  vcl::TRect bounds;
  // Once the menu is open: its entries, then Up (the last, enabled entry) and Enter.
  Later([&] {
    qcl::TQCLPopupMenu* menu = Nav->DropDownPopup();
    bounds = menu->PopupMenu()->BoundsRect();
    for (Integer i = 0; menu->EntryItem(0, i); ++i)
      shown.push_back(U8(menu->EntryItem(0, i)->Caption()) + (menu->EntryItem(0, i)->Enabled() ? "" : " (disabled)"));
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  Log.clear();
  FWs.Click(Nav->Handle(), {more->Left() + 5, more->Top() + 5});
  Pump();
  std::vector<std::string> expected;
  for (const auto& entry : Nav->DropDownMenu())
    expected.push_back(U8(entry->Caption()) + (entry->Enabled() ? "" : " (disabled)"));
  EXPECT_EQ(shown, expected);
  ASSERT_GE(expected.size(), 2u);
  EXPECT_NE(expected.front().find("(disabled)"), std::string::npos);
  EXPECT_EQ(expected.back(), "Tisk");
  const vcl::TPoint under = more->ClientToScreen({0, more->Height()});
  EXPECT_EQ(bounds.Left, under.X);
  EXPECT_EQ(bounds.Top, under.Y);
  // Down skips the disabled entries: the user button was clicked.
  EXPECT_EQ(Log, (std::vector<std::string>{"before " + std::to_string(qcl::qvnbUser1), "click " + std::to_string(qcl::qvnbUser1)}));
  EXPECT_FALSE(Nav->DropDownPopup()->MenuActive());
}

TEST_F(NavigatorTest, MoveButtonsShowGlyphsAndActionButtonsTextUntilTheCaptionTypesChange) {
  qvcl::TVCLSpeedButton* first = Nav->GetButton(qcl::qvnbFirst);
  qvcl::TVCLSpeedButton* insert = Nav->GetButton(qcl::qvnbInsert);
  EXPECT_EQ(U8(Nav->GetButton(qcl::qvnbFind)->Hint()), "Hledat (Ctrl+F)");
  EXPECT_TRUE(first->Caption().empty());
  EXPECT_EQ(first->Glyph()->Width(), 64);
  EXPECT_EQ(first->NumGlyphs(), 4);
  EXPECT_EQ(U8(insert->Caption()), "Vložit");
  EXPECT_TRUE(insert->DrawAsLink());
  Nav->SetButtonCaption(qcl::qvnbInsert, u"Nový");
  Nav->SetButtonHint(qcl::qvnbInsert, u"Nový záznam");
  EXPECT_EQ(U8(insert->Caption()), "Nový");
  EXPECT_EQ(U8(insert->Hint()), "Nový záznam");
  Nav->SetBtnMoveCaptionType(qcl::qvnbtText);
  EXPECT_EQ(U8(first->Caption()), "První");
  EXPECT_EQ(first->Glyph()->Width(), 0);
}

TEST_F(NavigatorTest, LoadedGivesEveryButtonTheNavigatorsFontAndSizesTheActionButtonsByIt) {
  qcl::TQvNavButton* insert = Nav->GetButton(qcl::qvnbInsert);
  qcl::TQvNavButton* first = Nav->GetButton(qcl::qvnbFirst);
  insert->Font()->SetSize(20);  // a font of its own: the button no longer follows the navigator
  first->Font()->SetStyle(vcl::fsBold);
  ASSERT_FALSE(insert->ParentFont());
  Nav->Font()->SetSize(11);
  ASSERT_EQ(insert->Font()->Size(), 20);
  Nav->Loaded();
  for (int b = qcl::qvnbFirst; b <= qcl::qvnbUser9; ++b) {
    qcl::TQvNavButton* button = Nav->GetButton(TQvNavigateBtn(b));
    SCOPED_TRACE(U8(button->Caption()));
    EXPECT_TRUE(button->ParentFont());
    EXPECT_EQ(button->Font()->Size(), 11);
    EXPECT_EQ(button->Font()->Style(), Nav->Font()->Style());
  }
  // The layout ran with the navigator's font: Insert is as wide as its caption in that font.
  EXPECT_EQ(insert->Width(), insert->GetOptimalWidth());
  EXPECT_EQ(Nav->GetButton(qcl::qvnbAppend)->Left(), insert->Left() + insert->Width());
}

TEST_F(NavigatorTest, HoldingNextRepeatsAfter400MsAndThenEvery100) {
  qvcl::TVCLSpeedButton* next = Nav->GetButton(qcl::qvnbNext);
  const vcl::TPoint at{next->Left() + 5, next->Top() + 5};
  FWs.MouseDown(Nav->Handle(), at);
  Pump();
  EXPECT_EQ(N(), 1);
  FWs.Advance(399);
  Pump();
  EXPECT_EQ(N(), 1);
  FWs.Advance(1);
  Pump();
  EXPECT_EQ(N(), 2);
  FWs.Advance(100);
  Pump();
  EXPECT_EQ(N(), 3);
  FWs.MouseUp(Nav->Handle(), at);
  Pump();
  EXPECT_EQ(N(), 4) << "the release clicks once more";
  FWs.Advance(1000);
  Pump();
  EXPECT_EQ(N(), 4) << "the repeating stopped";
}

TEST_F(NavigatorTest, ArrowsMoveTheKeyboardsButtonAndSpaceClicksIt) {
  Nav->SetTabStop(true);
  Nav->SetFocus();
  Pump();
  EXPECT_EQ(Nav->FocusedButton(), qcl::qvnbFirst);
  for (int i = 0; i < 2; ++i) FWs.PressKey(vcl::VK_RIGHT);
  Pump();
  EXPECT_EQ(Nav->FocusedButton(), qcl::qvnbNext);
  FWs.PressKey(vcl::VK_SPACE);
  Pump();
  EXPECT_EQ(N(), 2);
  for (int i = 0; i < 5; ++i) FWs.PressKey(vcl::VK_LEFT);
  Pump();
  EXPECT_EQ(Nav->FocusedButton(), qcl::qvnbFirst) << "stops at the first";
  FWs.PressKey(vcl::VK_SPACE);
  Pump();
  EXPECT_EQ(N(), 1);
}

// A navigator's event may close the form for good (a button that ends the dialog): the click or
// Space touches nothing of the freed navigator afterwards, whichever event freed it.
TEST_F(NavigatorTest, AnEventThatFreesTheFormLeavesTheFreedNavigatorUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
    void Click(vcl::TObject*, TQvNavigateBtn) { Close(); }
    void Allow(vcl::TObject*, TQvNavigateBtn, bool&) { Close(); }
  };
  enum TEvent { kBeforeClick, kBeforeAction, kClick };
  struct TCase {
    const char* What;
    TEvent Event;
    bool Space;  // on the keyboard's button; else a click on Next
  };
  const TCase cases[] = {
      {"a click, OnBeforeClick", kBeforeClick, false},
      {"a click, BeforeAction", kBeforeAction, false},
      {"a click, OnClick", kClick, false},
      {"Space, OnBeforeClick", kBeforeClick, true},
      {"Space, BeforeAction", kBeforeAction, true},
      {"Space, OnClick", kClick, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Form) MakeNavigator();
    TCloser closer;
    closer.Form = &Form;
    switch (c.Event) {
      case kBeforeClick: Nav->OnBeforeClick = {&closer, &TCloser::Click}; break;
      case kBeforeAction: Nav->BeforeAction = {&closer, &TCloser::Allow}; break;
      case kClick: Nav->OnClick = {&closer, &TCloser::Click}; break;
    }
    if (c.Space) {
      Nav->SetTabStop(true);
      Nav->SetFocus();
      Pump();
      FWs.PressKey(vcl::VK_SPACE);
      Pump();
    } else {
      Press(qcl::qvnbNext);
    }
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(Form, nullptr);
  }
}

// A press on a button of a navigator that takes the focus may close the form for good: the other
// control's OnExit or the navigator's own OnEnter frees it, and the press goes no further.
TEST_F(NavigatorTest, APressWhoseFocusChangeFreesTheFormGoesNoFurther) {
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "the navigator's OnEnter" : "the edit's OnExit");
    if (!Form) MakeNavigator();
    Nav->SetTabStop(true);
    auto* edit = mvtest::FocusedEdit(Form, vcl::Bounds(0, 100, 100, 20));
    ASSERT_TRUE(edit->Focused());
    mvtest::TFormCloser closer(&Form);
    (onEnter ? Nav->OnEnter : edit->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    Log.clear();
    Press(qcl::qvnbNext);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(Form, nullptr);
    EXPECT_TRUE(Log.empty());
  }
}

TEST_F(NavigatorTest, TheKeyboardsButtonShowsAFocusFrameUnlessAStyleShowsItsCaption) {
  vcl::TScopeExit restore([] { vcl::StyleServices()->SetEnabled(true); });
  Nav->SetTabStop(true);
  Nav->SetFocus();
  Pump();
  // Whether the button's dotted frame, 3 pixels inside it, is drawn on its top line.
  auto framed = [&](TQvNavigateBtn AButton) {
    Nav->Repaint();
    Pump();
    qcl::TQvNavButton* b = Nav->GetButton(AButton);
    for (Integer x = b->Left() + 3; x < b->Left() + b->Width() - 3; ++x)
      if (FWs.PixelAt(Nav->Handle(), {x, b->Top() + 3}) == vcl::ColorToRGB(vcl::clWindowText)) return true;
    return false;
  };
  struct TCase {
    int Rights;  // from First
    bool Styles;
    bool Framed;
  };
  const TCase cases[] = {
      {0, true, true},    // a glyph without a caption
      {7, true, false},   // Insert's caption under a style
      {0, false, true},
      {7, false, true},   // Insert without a style
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.Rights << (t.Styles ? " styled" : " plain"));
    vcl::StyleServices()->SetEnabled(t.Styles);
    for (int i = 0; i < 10; ++i) FWs.PressKey(vcl::VK_LEFT);
    for (int i = 0; i < t.Rights; ++i) FWs.PressKey(vcl::VK_RIGHT);
    Pump();
    ASSERT_EQ(Nav->FocusedButton(), t.Rights == 0 ? qcl::qvnbFirst : qcl::qvnbInsert);
    EXPECT_EQ(framed(Nav->FocusedButton()), t.Framed);
  }
}

TEST_F(NavigatorTest, UpAndDownMoveTheCurrentRecordOrCallTheirEvents) {
  Nav->SetVisibleButtons(qcl::kDefaultNavButtons);
  Data.MoveBy(1);  // on 2
  Nav->BtnClick(qcl::qvnbDown);
  EXPECT_EQ(N(), 2) << "the cursor stays on the moved record";
  Data.First();
  std::vector<Integer> order;
  for (; !Data.Eof(); Data.Next()) order.push_back(N());
  EXPECT_EQ(order, (std::vector<Integer>{1, 3, 2, 4, 5}));
  TNotifyCounter ups;
  Nav->OnMoveUp = ups.Event();
  Data.Last();
  Nav->BtnClick(qcl::qvnbUp);
  EXPECT_EQ(ups.Count, 1);
  EXPECT_EQ(N(), 5) << "the event instead of the move";
}

TEST_F(NavigatorTest, WithAMultiGridFindAndDeleteAreTheGridsAndItIsLetGoWithItsComponent) {
  auto* component = new vcl::TComponent(Form);
  TFakeMultiGrid* grid = AttachFakeGrid(Nav, component);
  EXPECT_EQ(Enabled(), "NLDSIAX") << "find follows the attached multi-grid";
  Nav->BtnClick(qcl::qvnbFind);
  Nav->BtnClick(qcl::qvnbDelete);  // the grid asks; the navigator does not
  EXPECT_EQ(grid->Finds, 1);
  EXPECT_EQ(grid->Deletes, 1);
  EXPECT_EQ(Data.RecordCount(), 5);
  // A data grid and a multi-grid exclude each other.
  auto* dataGrid = new qcl::TQCLDBGrid(Form);
  Nav->SetQvDBGrid(dataGrid);
  EXPECT_EQ(Nav->QvMultiGrid(), nullptr);
  grid = AttachFakeGrid(Nav, component);
  EXPECT_EQ(Nav->QvDBGrid(), nullptr);
  component->Free();
  EXPECT_EQ(Nav->QvMultiGrid(), nullptr) << "a freed grid is let go";
  EXPECT_EQ(Enabled(), "NLDIAX");
}

TEST_F(NavigatorTest, UpAndDownMoveTheMarkedRowsWhichKeepTheirOrderAndMarks) {
  auto* component = new vcl::TComponent(Form);
  TFakeMultiGrid* grid = AttachFakeGrid(Nav, component);
  auto order = [this] {
    std::vector<Integer> o;
    const vcl::TBookmark b = Data.GetBookmark();
    for (Data.First(); !Data.Eof(); Data.Next()) o.push_back(N());
    Data.GotoBookmark(b);
    return o;
  };
  auto mark = [&](std::initializer_list<Integer> ANumbers) {
    grid->Marks.clear();
    for (Integer n : ANumbers) {
      ASSERT_TRUE(Data.Locate(u"N", vcl::Variant(n), {}));
      grid->Marks.push_back(Data.GetBookmark());
    }
  };
  auto marked = [&] {
    std::vector<Integer> numbers;
    const vcl::TBookmark b = Data.GetBookmark();
    for (const vcl::TBookmark& m : grid->Marks) {
      Data.GotoBookmark(m);
      numbers.push_back(N());
    }
    Data.GotoBookmark(b);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  };
  struct Case {
    const char* what;
    std::initializer_list<Integer> marks;
    qcl::TQvNavigateBtn button;
    std::vector<Integer> order;
  };
  const Case cases[] = {
      {"down: two marks apart", {2, 4}, qcl::qvnbDown, {1, 3, 2, 5, 4}},
      {"down: two marks together", {2, 3}, qcl::qvnbDown, {1, 4, 2, 3, 5}},
      {"up: marks in any order", {5, 3}, qcl::qvnbUp, {1, 3, 2, 5, 4}},
      {"down: the last record marked moves nothing", {2, 5}, qcl::qvnbDown, {1, 2, 3, 4, 5}},
      {"up: the first record marked moves nothing", {1, 4}, qcl::qvnbUp, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    grid = AttachFakeGrid(Nav, component);
    mark(c.marks);
    Data.Locate(u"N", vcl::Variant(1), {});
    Nav->BtnClick(c.button);
    EXPECT_EQ(order(), c.order);
    std::vector<Integer> expectedMarks(c.marks);
    std::sort(expectedMarks.begin(), expectedMarks.end());
    EXPECT_EQ(marked(), expectedMarks) << "the same records stay marked";
    EXPECT_EQ(grid->MarkChanges, 1);
    EXPECT_EQ(N(), 1) << "the cursor goes back to its record";
  }
  // Without marks, or while editing, the current record moves.
  Reset();
  grid = AttachFakeGrid(Nav, component);
  Data.MoveBy(1);
  Nav->BtnClick(qcl::qvnbDown);
  EXPECT_EQ(order(), (std::vector<Integer>{1, 3, 2, 4, 5}));
  EXPECT_EQ(grid->MarkChanges, 0);
}

TEST_F(NavigatorTest, TheDataAwareControlsAnswerTheirInterfacesAndNoOther) {
  auto* edit = new qcl::TQCLEdit(Form);
  auto* box = new qcl::TQCLComboBox(Form);
  struct Row {
    const char* Name;
    vcl::IInterface* Control;
    void* Self;
    bool CorrectsProtection;
  };
  const Row rows[] = {
      {"navigator", static_cast<qcl::IQvDataLinkControl*>(Nav), static_cast<qcl::IQvDataLinkControl*>(Nav), false},
      {"edit", static_cast<qcl::IQvDataLinkControl*>(edit), static_cast<qcl::IQvDataLinkControl*>(edit), true},
      {"combo box", static_cast<qcl::IQvDataLinkControl*>(box), static_cast<qcl::IQvDataLinkControl*>(box), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    void* p = nullptr;
    EXPECT_EQ(row.Control->QueryInterface(qcl::IQvDataLinkControl::IID, &p), vcl::S_OK);
    EXPECT_EQ(p, row.Self);
    p = nullptr;
    EXPECT_EQ(row.Control->QueryInterface(vcl::IInterface::IID, &p), vcl::S_OK);
    EXPECT_EQ(p, row.Self) << "IInterface is the data link control";
    p = &p;
    EXPECT_EQ(row.Control->QueryInterface(qcl::IQvCorrectDataProtectionAccessible::IID, &p) == vcl::S_OK,
              row.CorrectsProtection);
    EXPECT_EQ(p != nullptr, row.CorrectsProtection);
    p = &p;
    EXPECT_EQ(row.Control->QueryInterface(qcl::IQvDataSetDataLink::IID, &p), vcl::E_NOINTERFACE);
    EXPECT_EQ(p, nullptr) << "a refusal clears the answer";
  }
}

TEST_F(NavigatorTest, ItSwitchesItsLinkThroughTheDataLinkControlInterface) {
  void* p = nullptr;
  ASSERT_EQ(Nav->QueryInterface(qcl::IQvDataLinkControl::IID, &p), vcl::S_OK);
  auto* control = static_cast<qcl::IQvDataLinkControl*>(p);
  EXPECT_TRUE(control->IsDataLinkActive());
  control->SetDataLinkEnabled(false);
  Data.Last();
  EXPECT_EQ(Enabled(), "NLDIAX") << "a switched-off link leaves the buttons as they were";
  control->SetDataLinkEnabled(true);
  EXPECT_EQ(Enabled(), "FPUIAX");
}

}  // namespace

namespace {

// The dataset's own event frees the form during a button's action (the handler of a step, of a new
// record), or the form goes while the delete's confirmation waits: the freed navigator is touched
// no more, no OnClick runs, and an answer given after the form went deletes nothing.
TEST_F(NavigatorTest, AFormFreedDuringTheActionLeavesTheFreedNavigatorUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Clicks = 0;
    void Close(vcl::TDataSet*) {
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
    void Click(vcl::TObject*, TQvNavigateBtn) { ++Clicks; }
  } closer;
  closer.Form = &Form;
  struct TCase {
    const char* What;
    TQvNavigateBtn Button;
    vcl::TDataSetNotifyEvent* Event;
  };
  const TCase cases[] = {
      {"Next, the dataset's AfterScroll", qcl::qvnbNext, &Data.AfterScroll},
      {"Last, the dataset's AfterScroll", qcl::qvnbLast, &Data.AfterScroll},
      {"Insert, the dataset's AfterInsert", qcl::qvnbInsert, &Data.AfterInsert},
      {"Delete, the form freed while the confirmation waits", qcl::qvnbDelete, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Form) MakeNavigator();
    Reset();
    Nav->OnClick = {&closer, &TCloser::Click};
    if (c.Event) {
      *c.Event = {&closer, &TCloser::Close};
    } else {
      Later([&] {
        closer.Close(nullptr);
        Later([] { vcl::Screen()->ActiveCustomForm()->SetModalResult(vcl::mrOk); });
      });
    }
    Press(c.Button);
    if (c.Event) *c.Event = {};
    EXPECT_EQ(Form, nullptr);
    EXPECT_EQ(closer.Clicks, 0);
  }
  EXPECT_EQ(Data.RecordCount(), 5) << "the confirmation answered after the form went deleted nothing";
}

// Up and Down walk the marked rows of the multi-grid, and each step runs the dataset's AfterScroll.
// One that closes the form for good stops the move: nothing of the freed navigator or its grid is
// touched afterwards.
TEST_F(NavigatorTest, AnAfterScrollThatFreesTheFormStopsTheMoveOfTheMarkedRows) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Scroll(vcl::TDataSet*) {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
  };
  for (const TQvNavigateBtn button : {qcl::qvnbDown, qcl::qvnbUp}) {
    SCOPED_TRACE(button == qcl::qvnbDown ? "Down" : "Up");
    if (!Form) MakeNavigator();
    Reset();
    TFakeMultiGrid* grid = AttachFakeGrid(Nav, new vcl::TComponent(Form));
    for (const Integer n : {2, 4}) {
      ASSERT_TRUE(Data.Locate(u"N", vcl::Variant(n), {}));
      grid->Marks.push_back(Data.GetBookmark());
    }
    if (button == qcl::qvnbDown)
      Data.First();  // Down is offered away from the end, Up away from the beginning
    else
      Data.Last();
    TCloser closer;
    closer.Form = &Form;
    Data.AfterScroll = {&closer, &TCloser::Scroll};
    Press(button);
    Data.AfterScroll = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(Form, nullptr);
  }
}

// OnChangeEnabled runs whenever the buttons' states are worked out again, also in the middle of
// that work; a handler there that closes the form for good ends it: nothing of the freed navigator
// is touched afterwards, whichever of the program's steps led there.
TEST_F(NavigatorTest, AnOnChangeEnabledThatFreesTheFormEndsTheWorkOnTheFreedNavigator) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void OnChange(vcl::TObject*) { Close(); }
  };
  struct TCase {
    const char* What;
    void (*Arrange)(NavigatorTest&);
    void (*Act)(NavigatorTest&);
  };
  const TCase cases[] = {
      {"the dataset opened", [](NavigatorTest& AT) { AT.Data.Close(); }, [](NavigatorTest& AT) { AT.Data.Open(); }},
      {"the dataset moved", [](NavigatorTest&) {}, [](NavigatorTest& AT) { AT.Data.Next(); }},
      {"the navigator enabled", [](NavigatorTest& AT) { AT.Nav->SetEnabled(false); },
       [](NavigatorTest& AT) { AT.Nav->SetEnabled(true); }},
      {"read-only set", [](NavigatorTest&) {}, [](NavigatorTest& AT) { AT.Nav->SetReadOnly(true); }},
      {"the data source given", [](NavigatorTest& AT) { AT.Nav->SetDataSource(nullptr); },
       [](NavigatorTest& AT) { AT.Nav->SetDataSource(&AT.Source); }},
      {"its data source freed",
       [](NavigatorTest& AT) {
         auto* source = new vcl::TDataSource(nullptr);
         source->SetDataSet(&AT.Data);
         AT.Nav->SetDataSource(source);
       },
       [](NavigatorTest& AT) { AT.Nav->DataSource()->Free(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Form) MakeNavigator();
    Reset();
    c.Arrange(*this);
    TCloser closer(&Form);
    Nav->OnChangeEnabled = {&closer, &TCloser::OnChange};
    c.Act(*this);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(Form, nullptr);
  }
}

// The form usually owns the navigator's dataset too: a Before handler of the dataset that closes the
// form for good frees the dataset under the action the button asked for. The action is given up
// there, and nothing of the dataset or the navigator is touched afterwards (the dataset's controls
// are not enabled again after a move of the record either).
TEST_F(NavigatorTest, ABeforeHandlerThatFreesTheFormWithItsDatasetLeavesBothUntouched) {
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void OnData(vcl::TDataSet*) { Close(); }
    void OnClick(vcl::TObject*, TQvNavigateBtn) { ++Clicks; }
    int Clicks = 0;
  };
  using TEvent = vcl::TDataSetNotifyEvent vcl::TDataSet::*;
  struct TCase {
    const char* What;
    TQvNavigateBtn Button;
    TEvent Event;
  };
  const TCase cases[] = {
      {"Next, BeforeScroll", qcl::qvnbNext, &vcl::TDataSet::BeforeScroll},
      {"Last, BeforeScroll", qcl::qvnbLast, &vcl::TDataSet::BeforeScroll},
      {"Down, BeforeScroll as the record moves", qcl::qvnbDown, &vcl::TDataSet::BeforeScroll},
      {"Insert, BeforeInsert", qcl::qvnbInsert, &vcl::TDataSet::BeforeInsert},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Form) MakeNavigator();
    auto* data = new cmpl::TQvMemoryDataset(Form);
    data->FieldDefs().Add(u"N", vcl::ftInteger);
    data->Open();
    for (Integer i = 1; i <= 3; ++i) data->AppendRecord({vcl::Variant(i)});
    data->First();
    auto* source = new vcl::TDataSource(Form);
    source->SetDataSet(data);
    Nav->SetDataSource(source);
    TCloser closer(&Form);
    Nav->OnClick = {&closer, &TCloser::OnClick};
    data->*c.Event = {&closer, &TCloser::OnData};
    Press(c.Button);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(Form, nullptr);
    EXPECT_EQ(closer.Clicks, 0);
  }
}

}  // namespace

namespace {

// The keyboard's button is always one the user sees: Space never runs the action of a button that
// is not among VisibleButtons or went into the "Více" menu.
TEST_F(NavigatorTest, SpaceClicksOnlyAShownButton) {
  Nav->SetTabStop(true);
  Nav->SetFocus();
  Pump();
  // First (the keyboard's button from the start) is not shown: Next is the first one shown.
  Data.First();
  Data.Next();
  Data.Next();
  Nav->SetVisibleButtons(qcl::NavButtons({qcl::qvnbNext, qcl::qvnbLast}));
  Pump();
  FWs.PressKey(vcl::VK_SPACE);
  Pump();
  EXPECT_EQ(N(), 4) << "Next stepped, not the hidden First";
  EXPECT_EQ(Nav->FocusedButton(), qcl::qvnbNext);
  // The keyboard's button goes into the menu of a narrowed navigator.
  Nav->SetVisibleButtons(qcl::kDefaultNavButtons);
  Pump();
  for (int i = 0; i < 9; ++i) FWs.PressKey(vcl::VK_RIGHT);
  Pump();
  ASSERT_EQ(Nav->FocusedButton(), qcl::qvnbDelete);
  Nav->SetWidth(230);
  Pump();
  ASSERT_FALSE(Nav->GetButton(qcl::qvnbDelete)->Visible());
  Log.clear();
  Data.First();
  Nav->SetConfirmDelete(false);
  FWs.PressKey(vcl::VK_SPACE);
  Pump();
  EXPECT_EQ(Data.RecordCount(), 5);
  EXPECT_TRUE(Nav->GetButton(Nav->FocusedButton())->Visible());
  // No button shown at all: Space has nothing to click.
  Nav->SetWidth(560);
  Nav->SetVisibleButtons(0);
  Pump();
  Data.Next();
  Data.Next();
  FWs.PressKey(vcl::VK_SPACE);
  Pump();
  EXPECT_EQ(N(), 3) << "no hidden button moved the dataset";
  EXPECT_EQ(Data.RecordCount(), 5);
}

}  // namespace

namespace {

// An action button is as wide as its caption: a caption set on a shown navigator lays the bar out
// again, so a longer one is not cut and the buttons that no longer fit go into the Více menu.
TEST_F(NavigatorTest, ANewCaptionOfAShownNavigatorLaysTheBarOutAgain) {
  Nav->SetVisibleButtons(qcl::kDefaultNavButtons | qcl::NavButtons({qcl::qvnbUser1, qcl::qvnbUser2}));
  Pump();
  ASSERT_FALSE(Nav->DropDownButton()->Visible()) << "the short captions fit";
  qcl::TQvNavButton* user1 = Nav->GetButton(qcl::qvnbUser1);
  Nav->SetButtonCaption(qcl::qvnbUser1, u"Tisk");
  Pump();
  EXPECT_EQ(user1->Width(), user1->GetOptimalWidth()) << "a shorter caption, a narrower button";
  Nav->SetButtonCaption(qcl::qvnbUser1, u"Vytisknout všechny vybrané platební příkazy najednou a odeslat je");
  Pump();
  EXPECT_TRUE(Nav->DropDownButton()->Visible());
  EXPECT_FALSE(user1->Visible()) << "in the menu, whole";
  ASSERT_FALSE(Nav->DropDownMenu().empty());
  EXPECT_EQ(Nav->DropDownMenu().front()->Tag(), qcl::qvnbUser1);
  EXPECT_LE(Nav->DropDownButton()->Left() + Nav->DropDownButton()->Width(), Nav->ClientWidth());
}

}  // namespace

namespace {

// The marked rows' move runs the dataset's AfterScroll at each step; one that takes the multi-grid
// away (the view is built anew without it) leaves the navigator working: the records are moved,
// nobody is left to mark them again, and nothing of the gone grid is touched.
TEST_F(NavigatorTest, AnAfterScrollThatFreesTheMultiGridLeavesTheMoveWithoutMarking) {
  struct TGridFreer : vcl::TObject {
    vcl::TComponent* Grid = nullptr;
    void Scroll(vcl::TDataSet*) {
      if (Grid) std::exchange(Grid, nullptr)->Free();
    }
  };
  for (const TQvNavigateBtn button : {qcl::qvnbDown, qcl::qvnbUp}) {
    SCOPED_TRACE(button == qcl::qvnbDown ? "Down" : "Up");
    Reset();
    auto* component = new vcl::TComponent(Form);
    TFakeMultiGrid* grid = AttachFakeGrid(Nav, component);
    for (const Integer n : {2, 4}) {
      ASSERT_TRUE(Data.Locate(u"N", vcl::Variant(n), {}));
      grid->Marks.push_back(Data.GetBookmark());
    }
    if (button == qcl::qvnbDown)
      Data.First();
    else
      Data.Last();
    TGridFreer freer;
    freer.Grid = component;
    Data.AfterScroll = {&freer, &TGridFreer::Scroll};
    Press(button);
    Data.AfterScroll = {};
    EXPECT_EQ(freer.Grid, nullptr) << "the grid went during the move";
    EXPECT_EQ(Nav->QvMultiGrid(), nullptr);
    std::vector<Integer> order;
    for (Data.First(); !Data.Eof(); Data.Next()) order.push_back(N());
    EXPECT_EQ(order, button == qcl::qvnbDown ? (std::vector<Integer>{1, 3, 2, 5, 4}) : (std::vector<Integer>{2, 1, 4, 3, 5}))
        << "the marked records moved all the same";
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Enabled().find('S'), std::string::npos) << "no grid to search in";
  }
}

// The move buttons' width is a published integer: at either end of its range the bar is laid out
// without its sums wrapping round, and the action buttons stay reachable.
TEST_F(NavigatorTest, MoveButtonWidthsAtTheIntegersEndsLayTheBarOut) {
  for (const Integer width : {std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::min(), -1, 0}) {
    SCOPED_TRACE(width);
    Nav->SetBtnMoveWidth(width);
    Nav->SetBounds(0, 0, 560, 25);
    Pump();
    for (int b = qcl::qvnbFirst; b <= qcl::qvnbDelete; ++b) {
      const qvcl::TVCLSpeedButton* button = Nav->GetButton(TQvNavigateBtn(b));
      EXPECT_GE(button->Width(), 0) << b;
    }
  }
  Nav->SetBtnMoveWidth(24);
}

}  // namespace
