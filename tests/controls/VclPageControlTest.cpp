// The tab control and the page control on the headless window system: tab strings and their
// errors, setter rules, the order of events when the user switches pages, hidden and removed
// pages, and Ctrl+Tab.
#include "controls/VclPageControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/Utf.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"

namespace {

using namespace qvcl;
using vcl::Integer;

std::vector<std::string>* GLog = nullptr;

/// A sheet hosting a frame: notes the frame-controller calls.
class TFrameSheet : public TQvclTabSheet, public IQvFrameControllerTabSheet {
  VCL_CLASS(TFrameSheet, TQvclTabSheet)
 public:
  using TQvclTabSheet::TQvclTabSheet;
  bool MayLeave = true;
  void DeactivatePage() override { GLog->push_back("deactivate " + vcl::StringToUtf8(Name())); }
  void ActivatePage() override { GLog->push_back("activate " + vcl::StringToUtf8(Name())); }
  bool CanChange() override { return MayLeave; }
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GLog = &FLog;
    MakeForm();
  }
  /// The form with the page control of the sheets A, B and C, A active.
  void MakeForm() {
    FSheets.clear();
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 416, 339);
    FPages = new TQVclPageControl(FOrm);
    FPages->SetBounds(0, 0, 400, 300);
    FPages->SetParent(FOrm);
    FPages->OnChanging = {this, &PageControlTest::Changing};
    FPages->OnChange = {this, &PageControlTest::Changed};
    for (const char16_t* name : {u"A", u"B", u"C"}) {
      auto* s = new TFrameSheet(FOrm);
      s->SetName(name);
      s->SetCaption(name);
      s->SetPageControl(FPages);
      s->OnShow = {this, &PageControlTest::Shown};
      s->OnHide = {this, &PageControlTest::Hidden};
      FSheets.push_back(s);
    }
    FOrm->Show();
    FPages->SetActivePage(FSheets[0]);
    Pump();
    FLog.clear();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    vcl::Application()->ProcessMessages();
    GLog = nullptr;
  }

 public:
  /// A handler that closes the form for good: the form and its controls are freed at once.
  void FreeForm(vcl::TObject*) {
    FLog.push_back("form freed");
    std::exchange(FOrm, nullptr)->Free();
  }
  void FreeFormWhileChanging(vcl::TObject* ASender, bool&) { FreeForm(ASender); }
  void FreeFormOnKey(vcl::TObject* ASender, vcl::Word&, vcl::TShiftState) { FreeForm(ASender); }

 protected:
  void Changing(vcl::TObject*, bool& AAllow) {
    FLog.push_back("changing");
    AAllow = FAllowChange;
  }
  void Changed(vcl::TObject*) { FLog.push_back("change"); }
  void Shown(vcl::TObject* AS) { FLog.push_back("show " + vcl::StringToUtf8(static_cast<vcl::TComponent*>(AS)->Name())); }
  void Hidden(vcl::TObject* AS) { FLog.push_back("hide " + vcl::StringToUtf8(static_cast<vcl::TComponent*>(AS)->Name())); }
  void Pump() { vcl::Application()->ProcessMessages(); }
  void ClickTab(Integer AI) {
    const vcl::TRect r = FPages->TabRect(AI);
    FWs.Click(FPages->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    Pump();
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TQVclPageControl* FPages = nullptr;
  std::vector<TFrameSheet*> FSheets;
  std::vector<std::string> FLog;
  bool FAllowChange = true;
};

TEST_F(PageControlTest, ClickingATabRunsTheEventsInOrder) {
  ClickTab(1);
  EXPECT_EQ(FLog, (std::vector<std::string>{"changing", "deactivate A", "show B", "hide A", "change", "activate B"}));
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]);
  EXPECT_TRUE(FSheets[1]->Visible());
  EXPECT_FALSE(FSheets[0]->Visible());
  FLog.clear();
  FAllowChange = false;
  ClickTab(2);
  EXPECT_EQ(FLog, (std::vector<std::string>{"changing"})) << "OnChanging vetoes";
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]);
  FAllowChange = true;
  FSheets[1]->MayLeave = false;
  ClickTab(2);
  EXPECT_EQ(FPages->ActivePage(), FSheets[2]) << "the sheet's own CanChange is not asked";
}

TEST_F(PageControlTest, SheetsFillTheDisplayAreaBelowTheTabs) {
  const vcl::TRect d = FPages->DisplayRect();
  EXPECT_EQ(FSheets[0]->BoundsRect(), d);
  EXPECT_GT(d.Top, FPages->TabRect(0).Bottom);
  EXPECT_EQ(FPages->IndexOfTabAt(FPages->TabRect(2).Left + 1, FPages->TabRect(2).Top + 1), 2);
  EXPECT_EQ(FPages->IndexOfTabAt(390, 5), -1);
  EXPECT_EQ(FPages->GetHitTestInfoAt(390, 5), htAbove);
  EXPECT_EQ(FPages->GetHitTestInfoAt(-5, 5), 0);
}

TEST_F(PageControlTest, HidingAndRemovingTheActivePageMoveToTheNextTab) {
  FSheets[0]->SetTabVisible(false);
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]) << "the tab taking its place";
  EXPECT_EQ(FSheets[1]->TabIndex(), 0);
  EXPECT_EQ(FPages->Tabs()->Count(), 2);
  FPages->SetActivePage(FSheets[2]);
  FSheets[2]->SetTabVisible(false);
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]) << "it was the last: the new last tab";
  FSheets[1]->SetPageControl(nullptr);
  EXPECT_EQ(FPages->ActivePage(), nullptr) << "no page with a visible tab is left";
  EXPECT_EQ(FPages->PageCount(), 2);
  TQVclPageControl other(FOrm);
  other.SetParent(FOrm);
  FPages->SetActivePage(nullptr);
  auto* foreign = new TQvclTabSheet(FOrm);
  foreign->SetPageControl(&other);
  FPages->SetActivePage(foreign);
  EXPECT_EQ(FPages->ActivePage(), nullptr) << "a sheet of another page control is refused";
  foreign->SetPageControl(nullptr);
}

// Removing or freeing the active last page makes the first page active; the page that took the
// removed tab's place on the way is left again and hidden, so only the active page shows.
TEST_F(PageControlTest, RemovingTheActiveLastPageShowsOnlyTheFirstPage) {
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "freed" : "removed");
    if (!FOrm) MakeForm();
    FPages->SetActivePage(FSheets[2]);
    Pump();
    if (freed)
      FSheets[2]->Free();
    else
      FSheets[2]->SetPageControl(nullptr);
    Pump();
    EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
    EXPECT_TRUE(FSheets[0]->Visible());
    EXPECT_FALSE(FSheets[1]->Visible());
    std::exchange(FOrm, nullptr)->Free();
    Pump();
  }
}

// A highlighted sheet's tab is painted in the highlight colour, the active and the inactive one, and
// stays so when its tab is hidden and shown again; switching the highlight off paints it as before.
TEST_F(PageControlTest, AHighlightedSheetsTabIsPaintedInTheHighlightColour) {
  const vcl::TColorRef highlight = vcl::ColorToRGB(vcl::clHighlight);
  auto tabShows = [&](Integer ASheet) {
    Pump();
    const vcl::TRect r = FPages->TabRect(FSheets[static_cast<size_t>(ASheet)]->TabIndex());
    return FWs.PixelAt(FPages->Handle(), {r.Left + 3, r.Top + 3});
  };
  const vcl::TColorRef plain = tabShows(1);
  ASSERT_NE(plain, highlight);
  struct TCase {
    const char* What;
    void (*Step)(std::vector<TFrameSheet*>&, TQVclPageControl*);
    Integer Sheet;
    bool Highlighted;
  };
  static const TCase cases[] = {
      {"an inactive sheet",
       [](std::vector<TFrameSheet*>& S, TQVclPageControl*) { S[1]->SetHighlighted(true); }, 1, true},
      {"the active sheet",
       [](std::vector<TFrameSheet*>& S, TQVclPageControl*) { S[0]->SetHighlighted(true); }, 0, true},
      {"its tab hidden and shown again",
       [](std::vector<TFrameSheet*>& S, TQVclPageControl*) {
         S[1]->SetTabVisible(false);
         S[1]->SetTabVisible(true);
       },
       1, true},
      {"another sheet moved before it",
       [](std::vector<TFrameSheet*>& S, TQVclPageControl*) { S[2]->SetPageIndex(0); }, 1, true},
      {"switched off", [](std::vector<TFrameSheet*>& S, TQVclPageControl*) { S[1]->SetHighlighted(false); },
       1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Step(FSheets, FPages);
    EXPECT_EQ(tabShows(c.Sheet) == highlight, c.Highlighted);
  }
  EXPECT_NE(tabShows(2), highlight) << "a sheet never highlighted";
}

TEST_F(PageControlTest, PageIndexMovesTheTabAndRefusesOutside) {
  FSheets[2]->SetPageIndex(0);
  EXPECT_EQ(vcl::StringToUtf8(FPages->Tabs()->Strings(0)), "C");
  EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
  EXPECT_EQ(FPages->TabIndex(), 1) << "the selection stays on the active page's tab";
  try {
    FSheets[0]->SetPageIndex(3);
    FAIL();
  } catch (const vcl::EListError& e) {
    EXPECT_EQ(std::string(e.what()), "3 is an invalid PageIndex value.  PageIndex must be between 0 and 2");
  }
  FSheets[1]->SetCaption(u"Bé");
  EXPECT_EQ(vcl::StringToUtf8(FPages->Tabs()->Strings(FSheets[1]->TabIndex())), "Bé");
}

TEST_F(PageControlTest, CtrlTabWalksThePagesAndWraps) {
  FSheets[0]->SetFocus();
  FPages->SetFocus();
  Pump();
  FLog.clear();
  FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl);
  Pump();
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]);
  FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift);
  FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift);
  Pump();
  EXPECT_EQ(FPages->ActivePage(), FSheets[2]) << "backwards from the first wraps to the last";
  EXPECT_EQ(FLog.back(), "activate C");
}

// The arrow keys, Home and End pass over the tab of a disabled page (which a click cannot choose
// either) to the next tab that can be chosen, instead of stopping in front of it for good.
TEST_F(PageControlTest, ArrowKeysPassOverTheTabOfADisabledPage) {
  struct TCase {
    const char* What;
    Integer Disabled;
    Integer From;
    vcl::Word Key;
    Integer To;
  };
  const TCase cases[] = {
      {"Right over B", 1, 0, vcl::VK_RIGHT, 2},
      {"Down over B", 1, 0, vcl::VK_DOWN, 2},
      {"Left over B", 1, 2, vcl::VK_LEFT, 0},
      {"Up over B", 1, 2, vcl::VK_UP, 0},
      {"Home to B past a disabled A", 0, 2, vcl::VK_HOME, 1},
      {"End to B past a disabled C", 2, 0, vcl::VK_END, 1},
      {"Right with nothing to choose beyond stays", 2, 1, vcl::VK_RIGHT, 1},
      {"Left with nothing to choose before stays", 0, 1, vcl::VK_LEFT, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    for (TFrameSheet* s : FSheets) s->SetEnabled(true);
    FPages->SetActivePage(FSheets[static_cast<size_t>(c.From)]);
    FSheets[static_cast<size_t>(c.Disabled)]->SetEnabled(false);
    FPages->SetFocus();
    Pump();
    FWs.PressKey(c.Key);
    Pump();
    EXPECT_EQ(FPages->ActivePage(), FSheets[static_cast<size_t>(c.To)]);
  }
}

// A handler of OnChanging or OnChange may close the form for good, freeing the page control with
// it: the click, arrow key, Ctrl+Tab or accelerator that changed the page then touches nothing of
// the freed control.
// A click on a tab that moves the focus into the page control may close the form for good: the other
// control's OnExit or the page control's own OnEnter frees it, and the click goes no further.
TEST_F(PageControlTest, AClickWhoseFocusChangeFreesTheFormGoesNoFurther) {
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "the page control's OnEnter" : "the edit's OnExit");
    if (!FOrm) MakeForm();
    auto* edit = new vcl::TEdit(FOrm);
    edit->SetParent(FOrm);
    edit->SetBounds(0, 305, 100, 20);
    edit->SetFocus();
    Pump();
    ASSERT_TRUE(edit->Focused());
    (onEnter ? FPages->OnEnter : edit->OnExit) = {this, &PageControlTest::FreeForm};
    FLog.clear();
    ClickTab(1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(std::count(FLog.begin(), FLog.end(), "changing"), 0);
  }
}

TEST_F(PageControlTest, AChangeHandlerMayFreeTheFormWithThePageControl) {
  struct TCase {
    const char* What;
    int Handler;  // frees the form: 0 OnChange, 1 OnChanging, 2 B's OnShow, 3 A's OnHide, 4 OnKeyDown
    std::function<void()> Act;
  };
  // Alt with the letter, as a keyboard gives it: the key and the character it types.
  auto AltKey = [&](char16_t ALetter) {
    FWs.KeyDown(ALetter, vcl::ssAlt);
    FWs.TypeText(vcl::String(1, static_cast<char16_t>(ALetter - u'A' + u'a')));
    FWs.KeyUp(ALetter, vcl::ssAlt);
  };
  const TCase cases[] = {
      {"click on a tab", 0, [&] { ClickTab(1); }},
      {"click on a tab, freed while changing", 1, [&] { ClickTab(1); }},
      {"click on a tab, freed as the sheet shows", 2, [&] { ClickTab(1); }},
      {"click on a tab, freed as the sheet hides", 3, [&] { ClickTab(1); }},
      {"arrow key", 0, [&] { FWs.PressKey(vcl::VK_RIGHT); }},
      {"arrow key, freed while changing", 1, [&] { FWs.PressKey(vcl::VK_RIGHT); }},
      {"arrow key, freed as the sheet shows", 2, [&] { FWs.PressKey(vcl::VK_RIGHT); }},
      {"arrow key, freed as the sheet hides", 3, [&] { FWs.PressKey(vcl::VK_RIGHT); }},
      {"arrow key, freed by the page control's own key event", 4, [&] { FWs.PressKey(vcl::VK_RIGHT); }},
      {"End, freed by the page control's own key event", 4, [&] { FWs.PressKey(vcl::VK_END); }},
      {"Ctrl+Tab", 0, [&] { FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl); }},
      {"Ctrl+Tab, freed while changing", 1, [&] { FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl); }},
      {"Ctrl+Tab, freed as the sheet shows", 2, [&] { FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl); }},
      {"Ctrl+Tab, freed as the sheet hides", 3, [&] { FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl); }},
      {"accelerator", 0, [&] { AltKey(u'B'); }},
      {"accelerator, freed while changing", 1, [&] { AltKey(u'B'); }},
      {"accelerator, freed as the sheet shows", 2, [&] { AltKey(u'B'); }},
      {"accelerator, freed as the sheet hides", 3, [&] { AltKey(u'B'); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FSheets[1]->SetCaption(u"&B");
    if (c.Handler == 0) FPages->OnChange = {this, &PageControlTest::FreeForm};
    if (c.Handler == 1) FPages->OnChanging = {this, &PageControlTest::FreeFormWhileChanging};
    if (c.Handler == 2) FSheets[1]->OnShow = {this, &PageControlTest::FreeForm};
    if (c.Handler == 3) FSheets[0]->OnHide = {this, &PageControlTest::FreeForm};
    if (c.Handler == 4) FPages->OnKeyDown = {this, &PageControlTest::FreeFormOnKey};
    FPages->SetFocus();
    Pump();
    FLog.clear();
    c.Act();
    Pump();
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(std::count(FLog.begin(), FLog.end(), "form freed"), 1);
  }
}

// A page may be freed on the way between two pages: by OnChanging (the page the user is going to) or
// by its own OnHide (the page left, one that is not kept). The click, arrow key, Ctrl+Tab or
// accelerator then ends on a page that is still there, shown with its tab: the one gone to when it
// stayed.
TEST_F(PageControlTest, APageFreedOnTheWayLeavesAPageThatIsThereShown) {
  struct TFreer : vcl::TObject {
    TFrameSheet* Page = nullptr;
    void Free() {
      if (Page) std::exchange(Page, nullptr)->Free();
    }
    void Changing(vcl::TObject*, bool&) { Free(); }
    void Hide(vcl::TObject*) { Free(); }
  };
  auto AltKey = [&](char16_t ALetter) {
    FWs.KeyDown(ALetter, vcl::ssAlt);
    FWs.TypeText(vcl::String(1, static_cast<char16_t>(ALetter - u'A' + u'a')));
    FWs.KeyUp(ALetter, vcl::ssAlt);
  };
  const struct {
    const char* What;
    std::function<void()> Act;
  } paths[] = {
      {"click on the tab", [&] { ClickTab(1); }},
      {"arrow key", [&] { FWs.PressKey(vcl::VK_RIGHT); }},
      {"Ctrl+Tab", [&] { FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl); }},
      {"accelerator", [&] { AltKey(u'B'); }},
  };
  for (const bool onHide : {false, true}) {
    for (const auto& c : paths) {
      SCOPED_TRACE(std::string(onHide ? "the page left frees itself as it hides, " : "OnChanging frees the next page, ") +
                   c.What);
      if (FOrm) FOrm->Free();
      MakeForm();
      FSheets[1]->SetCaption(u"&B");
      TFreer freer;
      if (onHide) {
        freer.Page = FSheets[0];
        FSheets[0]->OnHide = {&freer, &TFreer::Hide};
      } else {
        freer.Page = FSheets[1];
        FPages->OnChanging = {&freer, &TFreer::Changing};
      }
      FPages->SetFocus();
      Pump();
      c.Act();
      Pump();
      ASSERT_EQ(freer.Page, nullptr) << "the handler ran";
      ASSERT_EQ(FPages->PageCount(), 2);
      TQvclTabSheet* active = FPages->ActivePage();
      if (onHide) EXPECT_EQ(active, FSheets[1]);
      ASSERT_TRUE(active == FSheets[0] || active == FSheets[1] || active == FSheets[2]);
      EXPECT_EQ(FPages->TabIndex(), active->PageIndex());
      EXPECT_TRUE(active->Visible());
    }
  }
}

// The page lies beside the strip on every side: against the row of the selected tab and clear of the
// other rows, and, with every tab hidden (a page shown by code, as in a wizard), over the whole control.
TEST_F(PageControlTest, ThePageLiesBesideEveryRowOfTabsAndFillsTheControlWithoutTabs) {
  const vcl::TColorRef activeTab = vcl::ColorToRGB(vcl::clWindow);
  for (TFrameSheet* s : FSheets) s->SetCaption(u"Obecné vlastnosti ovladače " + s->Name());
  FPages->SetMultiLine(true);
  for (const TTabPosition position : {tpTop, tpBottom, tpLeft, tpRight}) {
    SCOPED_TRACE("tabs on side " + std::to_string(position));
    FPages->SetTabPosition(position);
    for (TFrameSheet* s : FSheets) s->SetTabVisible(true);
    Pump();
    ASSERT_GT(FPages->RowCount(), 1);
    for (const Integer clicked : {2, 0, 1}) {
      ClickTab(clicked);
      ASSERT_EQ(FPages->TabIndex(), clicked);
      const vcl::TRect page = FPages->ActivePage()->BoundsRect();
      for (Integer i = 0; i < FPages->Tabs()->Count(); ++i)
        EXPECT_TRUE(vcl::IntersectRect(page, FPages->TabRect(i)).IsEmpty()) << "tab " << i << " under the page";
      const vcl::TRect t = FPages->TabRect(clicked);
      EXPECT_EQ(FWs.PixelAt(FPages->Handle(), {t.Left + 4, t.Top + 4}), activeTab) << "the selected tab is seen";
    }
    for (TFrameSheet* s : FSheets) s->SetTabVisible(false);
    FPages->SetActivePage(FSheets[1]);
    Pump();
    const vcl::TRect page = FSheets[1]->BoundsRect();
    EXPECT_GE(page.Width(), FPages->ClientWidth() - 4);
    EXPECT_GE(page.Height(), FPages->ClientHeight() - 6);
  }
}

// An OnExit that raises refuses the page change as one that keeps the focus does: the tab of the page
// still shown stays selected, whether the user chose the new one by its accelerator or by a click on a
// page control that is no tab stop (the focus stays in the edit until the page changes).
TEST_F(PageControlTest, AnExitThatRaisesKeepsTheTabOfThePageStillShown) {
  struct TRefuser : vcl::TObject {
    void Exit(vcl::TObject*) { throw vcl::Exception(u"Value required"); }
  } refuser;
  for (const bool accelerator : {true, false}) {
    SCOPED_TRACE(accelerator ? "Alt+B" : "a click on tab B");
    FOrm->Free();
    MakeForm();
    FSheets[1]->SetCaption(u"&B");
    FPages->SetTabStop(false);
    auto* edit = new vcl::TEdit(FOrm);
    edit->SetParent(FSheets[0]);
    edit->SetBounds(10, 10, 100, 20);
    edit->SetFocus();
    Pump();
    edit->OnExit = {&refuser, &TRefuser::Exit};
    if (accelerator) {
      FWs.KeyDown(u'B', vcl::ssAlt);
      FWs.TypeText(u"b");
      FWs.KeyUp(u'B', vcl::ssAlt);
    } else {
      ClickTab(1);
    }
    Pump();
    EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
    EXPECT_TRUE(FSheets[0]->Visible());
    EXPECT_EQ(FPages->TabIndex(), 0);
    FPages->Repaint();
    const vcl::TRect b = FPages->TabRect(1);
    EXPECT_NE(FWs.PixelAt(FPages->Handle(), {b.Left + 4, b.Top + 4}), vcl::ColorToRGB(vcl::clWindow))
        << "tab B is not painted as the selected one";
    edit->OnExit = {};
  }
}

TEST(TabControl, SetterRulesAndTabStringErrors) {
  TQVclTabControl tabs;
  tabs.Tabs()->Add(u"one");
  tabs.Tabs()->Add(u"two");
  EXPECT_THROW(tabs.Tabs()->Strings(5), vcl::EListError);
  EXPECT_THROW(tabs.Tabs()->Delete(5), vcl::EListError);
  tabs.SetTabPosition(tpLeft);
  EXPECT_TRUE(tabs.MultiLine());
  EXPECT_THROW(tabs.SetMultiLine(false), vcl::EListError);
  EXPECT_TRUE(tabs.MultiLine());
  EXPECT_THROW(tabs.SetStyle(tsButtons), vcl::EInvalidOperation);
  tabs.SetTabPosition(tpTop);
  tabs.SetStyle(tsButtons);
  EXPECT_THROW(tabs.SetTabPosition(tpBottom), vcl::EInvalidOperation);
  try {
    tabs.SetTabHeight(-1);
    FAIL();
  } catch (const vcl::EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.what()), "TQVclTabControl property out of range");
  }
  EXPECT_FALSE(tabs.IsTabHeightStored());
  tabs.SetTabHeight(20);
  EXPECT_TRUE(tabs.IsTabHeightStored());
}

// Writing a tab asks OnGetImageIndex for its image first; a handler that changes the tabs
// meanwhile leaves the place asked for elsewhere or gone. A new tab then goes where the list now
// ends at the latest; a tab rewritten that is gone is refused with the list error.
TEST(TabControl, AnImageHandlerThatChangesTheTabsLeavesTheWriteOnTabsThatAreThere) {
  TQVclTabControl tabs;
  struct TTaker : vcl::TObject {
    TQVclTabControl* Tabs = nullptr;
    bool Armed = false;
    void Image(vcl::TObject*, Integer, Integer&) {
      if (std::exchange(Armed, false)) Tabs->Tabs()->Clear();
    }
  } taker;
  taker.Tabs = &tabs;
  tabs.OnGetImageIndex = {&taker, &TTaker::Image};
  const auto three = [&] {
    tabs.Tabs()->Clear();
    for (const char16_t* t : {u"one", u"two", u"three"}) tabs.Tabs()->Add(t);
    taker.Armed = true;
  };
  three();
  tabs.Tabs()->Add(u"new");
  ASSERT_EQ(tabs.Tabs()->Count(), 1);
  EXPECT_EQ(tabs.Tabs()->Strings(0), u"new");
  three();
  EXPECT_THROW(tabs.Tabs()->Put(2, u"renamed"), vcl::EListError);
  EXPECT_EQ(tabs.Tabs()->Count(), 0);
}

/// A tab control 289 pixels wide on a shown form.
class TabRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 400, 300);
    FTabs = new TQVclTabControl(FOrm);
    FTabs->SetBounds(0, 0, 289, 193);
    FTabs->SetParent(FOrm);
    FOrm->Show();
    Pump();
  }
  void TearDown() override {
    FOrm->Free();
    Pump();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  /// Adds a red 8 x 8 image to AImages.
  static void AddRed(vcl::TImageList* AImages) {
    vcl::TBitmap red;
    red.SetSize(8, 8);
    red.Canvas()->Brush()->SetColor(vcl::clRed);
    red.Canvas()->FillRect({0, 0, 8, 8});
    AImages->Add(&red, nullptr);
  }
  /// A list of ACount red 8 x 8 images, owned by the form.
  vcl::TImageList* RedImages(Integer ACount) {
    auto* images = new vcl::TImageList(FOrm);
    images->SetSize(8, 8);
    for (Integer i = 0; i < ACount; ++i) AddRed(images);
    return images;
  }
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TQVclTabControl* FTabs = nullptr;
};

// OnChanging may take tabs away, the one the user chose among them: the tab control then stays on its
// tab rather than select one that is not there.
TEST_F(TabRowTest, AChangingHandlerThatTakesTheChosenTabAwayKeepsTheSelectedTab) {
  struct TTaker : vcl::TObject {
    TQVclTabControl* Tabs = nullptr;
    int Changes = 0;
    void Changing(vcl::TObject*, bool&) {
      while (Tabs->Tabs()->Count() > 1) Tabs->Tabs()->Delete(Tabs->Tabs()->Count() - 1);
    }
    void Change(vcl::TObject*) { ++Changes; }
  };
  const struct {
    const char* What;
    bool Click;
  } cases[] = {{"a click on the last tab", true}, {"End", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FTabs->Tabs()->Clear();
    for (const char16_t* s : {u"Alpha", u"Beta", u"Gamma"}) FTabs->Tabs()->Add(s);
    FTabs->SetTabIndex(0);
    FTabs->SetFocus();
    Pump();
    TTaker taker;
    taker.Tabs = FTabs;
    FTabs->OnChanging = {&taker, &TTaker::Changing};
    FTabs->OnChange = {&taker, &TTaker::Change};
    const vcl::TRect r = FTabs->TabRect(2);
    if (c.Click) FWs.Click(FTabs->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    else FWs.PressKey(vcl::VK_END);
    Pump();
    FTabs->OnChanging = {};
    FTabs->OnChange = {};
    ASSERT_EQ(FTabs->Tabs()->Count(), 1) << "the handler ran";
    EXPECT_EQ(FTabs->TabIndex(), 0);
    EXPECT_EQ(taker.Changes, 0);
  }
}

// An owner-drawn tab's handler runs in the middle of the control's paint: it may close the form
// for good, or take the tabs away, and the paint ends there without touching what went.
TEST_F(TabRowTest, AnOwnerDrawnTabWhoseHandlerFreesTheFormOrTakesTheTabsEndsThePaint) {
  struct THandler : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    int Draws = 0;
    void Free(TQVclCustomTabControl*, Integer, const vcl::TRect&, bool) {
      ++Draws;
      Close();
    }
    void Take(TQVclCustomTabControl* AControl, Integer, const vcl::TRect&, bool) {
      ++Draws;
      AControl->Tabs()->Clear();
    }
  };
  for (const bool freeForm : {true, false}) {
    SCOPED_TRACE(freeForm ? "the form freed" : "the tabs taken");
    if (!FOrm) SetUp();
    for (const char16_t* s : {u"Alpha", u"Beta", u"Gamma"}) FTabs->Tabs()->Add(s);
    FTabs->SetOwnerDraw(true);
    THandler handler(&FOrm);
    FTabs->OnDrawTab = {&handler, freeForm ? &THandler::Free : &THandler::Take};
    FTabs->Repaint();
    Pump();
    EXPECT_EQ(handler.Draws, 1);
    EXPECT_EQ(FOrm == nullptr, freeForm);
    if (FOrm) {
      EXPECT_EQ(FTabs->Tabs()->Count(), 0);
      FTabs->OnDrawTab = {};
    }
  }
}

TEST_F(TabRowTest, SideTabsTurnTheirCaptionsAlongTheTabCentred) {
  FTabs->Tabs()->Add(u"Příkazy");
  FTabs->Tabs()->Add(u"&Výpisy");
  struct Side {
    TTabPosition position;
    const char* turned;
  };
  for (const Side& side : {Side{tpLeft, " turned 900"}, Side{tpRight, " turned 2700"}, Side{tpTop, ""}}) {
    SCOPED_TRACE(side.turned);
    FTabs->SetTabPosition(side.position);
    FTabs->SetTabIndex(0);
    FWs.ClearPaintLog();
    FTabs->Repaint();
    // The second tab (not selected, so not enlarged): its caption centred on it.
    const vcl::TRect r = FTabs->TabRect(1);
    const vcl::TSize e = FTabs->TabCanvas()->TextExtent(u"Výpisy");
    const vcl::TPoint at = side.position == tpLeft    ? vcl::TPoint{r.Left + (r.Width() - e.cy) / 2, r.Bottom - (r.Height() - e.cx) / 2}
                           : side.position == tpRight ? vcl::TPoint{r.Right - (r.Width() - e.cy) / 2, r.Top + (r.Height() - e.cx) / 2}
                                                      : vcl::TPoint{r.Left + (r.Width() - e.cx) / 2, r.Top + (r.Height() - e.cy) / 2};
    const std::string expected = "Text " + std::to_string(at.X) + "," + std::to_string(at.Y) + " \"Výpisy\"";
    bool found = false;
    for (const vcl::String& op : FWs.PaintLog()) {
      const std::string line = vcl::StringToUtf8(op);
      if (line.find("\"Výpisy\"") == std::string::npos) continue;
      found = true;
      EXPECT_NE(line.find(expected), std::string::npos) << line;
      EXPECT_EQ(line.size() >= std::string(side.turned).size() &&
                    line.compare(line.size() - std::string(side.turned).size(), std::string::npos, side.turned) == 0,
                true)
          << line;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(FTabs->TabCanvas()->Font()->Orientation(), 0) << "the canvas reads across again";
  }
}

TEST_F(TabRowTest, TheSelectedTabOfAnOverflowingRowIsScrolledIntoView) {
  for (int i = 0; i < 30; ++i) FTabs->Tabs()->Add(u"Záložka " + vcl::Utf8ToString(std::to_string(i)));
  ASSERT_GT(FTabs->TabRect(29).Right, FTabs->ClientWidth()) << "the row overflows";
  FTabs->SetFocus();
  Pump();
  // Visible: before the scroll arrows.
  auto visible = [&](Integer AI) {
    const vcl::TRect r = FTabs->TabRect(AI);
    return r.Left >= 0 && r.Right <= FTabs->ScrollArrowsRect().Left;
  };
  FWs.PressKey(vcl::VK_END);
  Pump();
  EXPECT_EQ(FTabs->TabIndex(), 29);
  EXPECT_TRUE(visible(29)) << "right edge at " << FTabs->TabRect(29).Right;
  FWs.PressKey(vcl::VK_HOME);
  Pump();
  EXPECT_TRUE(visible(0));
  EXPECT_EQ(FTabs->FirstVisibleTab(), 0);
  FTabs->SetTabIndex(15);  // by code as well
  EXPECT_TRUE(visible(15));
  FTabs->SetMultiLine(true);
  EXPECT_LE(FTabs->TabRect(29).Right, FTabs->ClientWidth()) << "rows wrap instead";
}

// Tabs on several rows: the selected tab's row lies against the page, whichever row the user clicks
// a tab in, with the tabs above the page and below it.
TEST_F(TabRowTest, TheRowOfTheSelectedTabLiesAgainstThePage) {
  for (const char16_t* caption : {u"Obecné vlastnosti ovladače", u"Export plateb", u"Import výpisů z účtu", u"Ostatní"})
    FTabs->Tabs()->Add(caption);
  FTabs->SetMultiLine(true);
  for (const TTabPosition position : {tpTop, tpBottom}) {
    SCOPED_TRACE(position == tpTop ? "above the page" : "below the page");
    FTabs->SetTabPosition(position);
    Pump();
    ASSERT_GT(FTabs->RowCount(), 1);
    // Against the page: the lowest tabs over it, the highest under it.
    const auto againstPage = [&](Integer AIndex) {
      Integer edge = position == tpTop ? 0 : FTabs->ClientHeight();
      for (Integer i = 0; i < FTabs->Tabs()->Count(); ++i)
        edge = position == tpTop ? std::max(edge, FTabs->TabRect(i).Bottom) : std::min(edge, FTabs->TabRect(i).Top);
      return position == tpTop ? FTabs->TabRect(AIndex).Bottom == edge : FTabs->TabRect(AIndex).Top == edge;
    };
    for (const Integer clicked : {3, 0, 2, 1}) {
      const vcl::TRect r = FTabs->TabRect(clicked);
      FWs.Click(FTabs->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
      FWs.Wait(1000);
      Pump();
      ASSERT_EQ(FTabs->TabIndex(), clicked);
      EXPECT_TRUE(againstPage(clicked)) << "tab " << clicked << " at " << FTabs->TabRect(clicked).Top;
      for (Integer i = 0; i < FTabs->Tabs()->Count(); ++i)
        EXPECT_EQ(FTabs->IndexOfTabAt(FTabs->TabRect(i).Left + 2, FTabs->TabRect(i).Top + 2), i) << "tab " << i;
    }
  }
}

TEST_F(TabRowTest, AnOverflowingRowShowsScrollArrowsThatTheMouseScrollsItWith) {
  FTabs->Tabs()->Add(u"Příkazy");
  Pump();
  EXPECT_TRUE(FTabs->ScrollArrowsRect().IsEmpty()) << "every tab fits";
  for (int i = 0; i < 30; ++i) FTabs->Tabs()->Add(u"Záložka " + vcl::Utf8ToString(std::to_string(i)));
  FTabs->SetTabIndex(0);
  Pump();
  const vcl::TRect arrows = FTabs->ScrollArrowsRect();
  ASSERT_FALSE(arrows.IsEmpty());
  EXPECT_EQ(arrows.Right, FTabs->ClientWidth());
  EXPECT_EQ(arrows.Height(), FTabs->TabRect(1).Height());
  const vcl::TPoint back{arrows.Left + arrows.Width() / 4, (arrows.Top + arrows.Bottom) / 2},
      on{arrows.Right - arrows.Width() / 4, back.Y};
  // The glyphs (inside each button's frame): the arrow that cannot scroll is grey.
  const auto glyph = [&](vcl::TPoint AAt) {
    const Integer half = arrows.Width() / 2;
    const Integer left = AAt.X < arrows.Left + half ? arrows.Left : arrows.Left + half;
    bool text = false, shadow = false;
    for (Integer y = arrows.Top + 2; y < arrows.Bottom - 2; ++y)
      for (Integer x = left + 2; x < left + half - 2; ++x) {
        const vcl::TColorRef c = FWs.PixelAt(FTabs->Handle(), {x, y});
        text = text || c == vcl::ColorToRGB(vcl::clBtnText);
        shadow = shadow || c == vcl::ColorToRGB(vcl::clBtnShadow);
      }
    return text && !shadow ? vcl::ColorToRGB(vcl::clBtnText) : shadow && !text ? vcl::ColorToRGB(vcl::clBtnShadow) : 1u;
  };
  EXPECT_EQ(glyph(back), vcl::ColorToRGB(vcl::clBtnShadow));
  EXPECT_EQ(glyph(on), vcl::ColorToRGB(vcl::clBtnText));
  // A tab reaching under the arrows is clicked on its visible part: it is selected and scrolled
  // into view before the arrows.
  Integer partly = 1;
  while (FTabs->TabRect(partly).Right <= arrows.Left) ++partly;
  ASSERT_LT(FTabs->TabRect(partly).Left, arrows.Left - 4);
  FWs.Click(FTabs->Handle(), {FTabs->TabRect(partly).Left + 2, back.Y});
  Pump();
  EXPECT_EQ(FTabs->TabIndex(), partly);
  EXPECT_LE(FTabs->TabRect(partly).Right, arrows.Left);
  EXPECT_GT(FTabs->FirstVisibleTab(), 0);
  // The arrows scroll by one tab per click and select nothing.
  const Integer first = FTabs->FirstVisibleTab();
  FWs.Click(FTabs->Handle(), on);
  Pump();
  EXPECT_EQ(FTabs->FirstVisibleTab(), first + 1);
  FWs.Click(FTabs->Handle(), on);
  FWs.Click(FTabs->Handle(), back);
  Pump();
  EXPECT_EQ(FTabs->FirstVisibleTab(), first + 1);
  EXPECT_EQ(FTabs->TabIndex(), partly);
  EXPECT_EQ(glyph(back), vcl::ColorToRGB(vcl::clBtnText));
  // Forward to the end: the last tab ends before the arrows and the row goes no further.
  for (int i = 0; i < 40; ++i) FWs.Click(FTabs->Handle(), on);
  Pump();
  const vcl::TRect last = FTabs->TabRect(30);
  EXPECT_LE(last.Right, arrows.Left);
  EXPECT_GT(last.Right, arrows.Left - last.Width()) << "no room wasted after the last tab";
  EXPECT_EQ(glyph(on), vcl::ColorToRGB(vcl::clBtnShadow));
  // Widened until every tab fits, the row shows from its start without arrows.
  FTabs->SetWidth(FTabs->TabRect(30).Right - FTabs->TabRect(0).Left + 40);
  Pump();
  EXPECT_TRUE(FTabs->ScrollArrowsRect().IsEmpty());
  EXPECT_EQ(FTabs->FirstVisibleTab(), 0);
  // Narrowed again, the selected tab stays in sight.
  FTabs->SetTabIndex(30);
  FTabs->SetWidth(289);
  Pump();
  EXPECT_LE(FTabs->TabRect(30).Right, FTabs->ScrollArrowsRect().Left);
}

/// A custom style in the system look's colours.
class TPlainStyle : public vcl::TCustomStyle {
 public:
  vcl::String Name() const override { return u"Plain"; }
};

TEST_F(TabRowTest, ACustomStyleAtWindowCreationPadsTheTabsThirtyBesideAndSevenAboveAndBelow) {
  struct Look {
    const char* what;
    bool styled;
    Integer beside, aboveBelow;
  };
  TPlainStyle style;
  for (const Look& look : {Look{"the system look", false, 6, 3}, Look{"a custom style", true, 30, 7}}) {
    SCOPED_TRACE(look.what);
    if (look.styled) vcl::TStyleManager::SetStyle(&style);
    vcl::TScopeExit plain([] { vcl::TStyleManager::SetStyle(nullptr); });
    auto* tabs = new TQVclTabControl(FOrm);
    vcl::TScopeExit freeTabs([&] { tabs->Free(); });
    tabs->SetBounds(0, 0, 289, 193);
    tabs->SetParent(FOrm);
    tabs->Tabs()->Add(u"Příkazy");
    tabs->Tabs()->Add(u"Výpisy");
    tabs->SetTabIndex(1);
    ASSERT_TRUE(tabs->HandleAllocated());
    tabs->Repaint();
    Pump();
    // The first tab's extent as the mouse finds it along its middle row and column.
    const vcl::TSize text = tabs->TabCanvas()->TextExtent(u"Příkazy");
    const Integer textHeight = tabs->TabCanvas()->TextHeight(u"Wg");
    const Integer midY = 2 + (textHeight + 2 * look.aboveBelow) / 2;
    Integer left = 0, right = 0, top = -1, bottom = 0;
    for (Integer x = 0; x < tabs->ClientWidth(); ++x)
      if (tabs->IndexOfTabAt(x, midY) == 0) {
        if (right == 0) left = x;
        right = x + 1;
      }
    const Integer midX = (left + right) / 2;
    for (Integer y = 0; y < tabs->ClientHeight(); ++y)
      if (tabs->IndexOfTabAt(midX, y) == 0) {
        if (top < 0) top = y;
        bottom = y + 1;
      }
    EXPECT_EQ(right - left, text.cx + 2 * look.beside);
    EXPECT_EQ(bottom - top, textHeight + 2 * look.aboveBelow);
    // A click on the first tab's last column, beyond its caption's room, selects it.
    FWs.Click(tabs->Handle(), {right - 1, midY});
    Pump();
    EXPECT_EQ(tabs->TabIndex(), 0);
  }
}

// ScrollTabs takes any count of tabs: one beyond the row's end (up to the largest Integer) stops at
// its last place, one before its start (down to the lowest) at the first.
TEST_F(TabRowTest, ScrollingTabsByAnyCountStopsAtTheEndsOfTheRow) {
  for (int i = 0; i < 31; ++i) FTabs->Tabs()->Add(vcl::Utf8ToString("tab " + std::to_string(i)));
  Pump();
  FTabs->ScrollTabs(1000);
  const Integer last = FTabs->FirstVisibleTab();
  ASSERT_GT(last, 1);
  struct TCase {
    const char* What;
    Integer From;
    Integer Delta;
    Integer To;
  };
  const TCase cases[] = {
      {"the largest from the second place", 1, std::numeric_limits<Integer>::max(), last},
      {"the largest from the last place", last, std::numeric_limits<Integer>::max(), last},
      {"the lowest from the last place", last, std::numeric_limits<Integer>::min(), 0},
      {"the lowest from the start", 0, std::numeric_limits<Integer>::min(), 0},
      {"one on", 0, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FTabs->ScrollTabs(-last);
    FTabs->ScrollTabs(c.From);
    ASSERT_EQ(FTabs->FirstVisibleTab(), c.From);
    FTabs->ScrollTabs(c.Delta);
    EXPECT_EQ(FTabs->FirstVisibleTab(), c.To);
  }
}

TEST_F(TabRowTest, ScalingScalesFixedTabSizes) {
  for (const char16_t* caption : {u"a", u"b", u"c"}) FTabs->Tabs()->Add(caption);
  FTabs->SetTabWidth(60);
  FTabs->SetTabHeight(20);
  FTabs->SetTabIndex(0);
  // x 150 lies on the third tab at 60 pixels a tab, on the second at 90; y 27 below a row 20 high.
  const vcl::TPoint at{150, 27};
  EXPECT_EQ(FTabs->IndexOfTabAt(at.X, at.Y), -1);
  FTabs->ScaleBy(3, 2);
  Pump();
  EXPECT_EQ(FTabs->TabWidth(), 90);
  EXPECT_EQ(FTabs->TabHeight(), 30);
  FWs.Click(FTabs->Handle(), at);
  Pump();
  EXPECT_EQ(FTabs->TabIndex(), 1);
}

// A tab is at most 32767 pixels wide or high: a larger size is refused like a negative one (the
// strip's arithmetic would overflow), and scaling stops at the largest.
TEST_F(TabRowTest, TabSizesBeyondSixteenBitsAreRefusedAndScalingStopsAtTheLargest) {
  for (const char16_t* caption : {u"a", u"b"}) FTabs->Tabs()->Add(caption);
  FTabs->SetTabIndex(0);
  FTabs->SetTabWidth(32767);
  FTabs->SetTabHeight(32767);
  Pump();
  FTabs->Repaint();
  for (const Integer size : {32768, 2147483647, -1}) {
    SCOPED_TRACE(size);
    EXPECT_THROW(FTabs->SetTabWidth(size), vcl::EInvalidOperation);
    EXPECT_THROW(FTabs->SetTabHeight(size), vcl::EInvalidOperation);
    EXPECT_EQ(FTabs->TabWidth(), 32767);
    EXPECT_EQ(FTabs->TabHeight(), 32767);
  }
  FTabs->ScaleBy(2, 1);
  Pump();
  FTabs->Repaint();
  EXPECT_EQ(FTabs->TabWidth(), 32767);
  EXPECT_EQ(FTabs->TabHeight(), 32767);
}

TEST_F(TabRowTest, ANewFontLaysTheChildrenOutBelowTheNewTabs) {
  FTabs->Tabs()->Add(u"Příkazy");
  auto* child = new vcl::TPanel(FOrm);
  child->SetParent(FTabs);
  child->SetAlign(vcl::alClient);
  Pump();
  const Integer top = child->Top();
  EXPECT_EQ(top, FTabs->DisplayRect().Top);
  FTabs->Font()->SetHeight(-24);
  Pump();
  EXPECT_GT(child->Top(), top + 8);
  EXPECT_EQ(child->Top(), FTabs->DisplayRect().Top);
}

TEST_F(TabRowTest, TabsDrawTheirImagesAndFollowTheImageList) {
  auto* images = RedImages(1);
  FTabs->Tabs()->Add(u"one");
  FTabs->Tabs()->Add(u"two");  // image 1: not in the list yet
  const Integer plain = FTabs->TabRect(0).Width();
  FTabs->SetImages(images);
  EXPECT_GT(FTabs->TabRect(0).Width(), plain) << "room for the image";
  EXPECT_EQ(FTabs->TabRect(1).Width() - FTabs->TabRect(0).Width(),
            FTabs->TabCanvas()->TextWidth(u"two") - FTabs->TabCanvas()->TextWidth(u"one") - 8 - 3);
  FTabs->Repaint();
  auto hasRed = [&](Integer ATab) {
    const vcl::TRect r = FTabs->TabRect(ATab);
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x)
        if (FWs.PixelAt(FTabs->Handle(), {x, y}) == 0x0000FFu) return true;
    return false;
  };
  EXPECT_TRUE(hasRed(0));
  EXPECT_FALSE(hasRed(1));
  AddRed(images);  // a change of the list lays the tabs out again
  EXPECT_EQ(FTabs->TabRect(1).Width() - FTabs->TabRect(0).Width(),
            FTabs->TabCanvas()->TextWidth(u"two") - FTabs->TabCanvas()->TextWidth(u"one"));
  FTabs->Repaint();
  EXPECT_TRUE(hasRed(1));
  images->Free();
  EXPECT_EQ(FTabs->Images(), nullptr);
  EXPECT_EQ(FTabs->TabRect(0).Width(), plain);
  FTabs->Repaint();
}


// A tab longer than the room before the row's end (or its scroll arrows) shows its caption's start
// and an ellipsis inside the part of the tab the user sees, at the top and at the bottom, with an
// image beside the caption or without, selected or not.
TEST_F(TabRowTest, ATabLongerThanTheRowShowsItsCaptionStartAndAnEllipsisInsideTheRow) {
  const vcl::String longCaption = u"Velmi dlouhý popis záložky s nastavením exportu do účetnictví";
  auto* images = RedImages(2);
  const struct {
    const char* What;
    TTabPosition Position;
    bool Image;
    Integer Selected;
  } cases[] = {
      {"top, selected", tpTop, false, 1},
      {"top, not selected", tpTop, false, 0},
      {"bottom, selected", tpBottom, false, 1},
      {"top, with an image", tpTop, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FTabs->Tabs()->Clear();
    FTabs->SetImages(nullptr);
    FTabs->SetTabPosition(c.Position);
    FTabs->Tabs()->Add(u"Ok");
    FTabs->Tabs()->Add(longCaption);
    FTabs->OnGetImageIndex = {};
    if (c.Image) FTabs->SetImages(images);
    FTabs->SetTabIndex(c.Selected);
    Pump();
    FWs.ClearPaintLog();
    FTabs->Repaint();
    bool ellipsis = false;
    for (const vcl::String& op : FWs.PaintLog())
      if (op.find(u"\"Velmi") != vcl::String::npos) ellipsis = op.find(u"...\"") != vcl::String::npos;
    EXPECT_TRUE(ellipsis) << "the caption is cut with an ellipsis";
    const vcl::TRect tab = FTabs->TabRect(1), arrows = FTabs->ScrollArrowsRect();
    const Integer room = arrows.IsEmpty() ? FTabs->ClientWidth() : arrows.Left;
    ASSERT_GT(tab.Right, room) << "the tab reaches past the row's end";
    // The caption's ink (the font's colour) on the tab's rows inside the focus frame.
    const vcl::TColorRef ink = vcl::ColorToRGB(FTabs->Font()->Color());
    Integer left = FTabs->ClientWidth(), right = -1;
    for (Integer y = tab.Top + 2; y < tab.Bottom - 3; ++y)
      for (Integer x = std::max<Integer>(tab.Left, 0); x < room; ++x)
        if (FWs.PixelAt(FTabs->Handle(), {x, y}) == ink) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << "the caption is painted";
    EXPECT_GT(left, tab.Left) << "the caption's start is seen";
    EXPECT_LT(right, room - 3) << "the caption ends clear of the row's end";
    EXPECT_GT(right - left, (room - tab.Left) / 2) << "as long as the room allows";
  }
  FTabs->SetImages(nullptr);
  images->Free();
}

}  // namespace
