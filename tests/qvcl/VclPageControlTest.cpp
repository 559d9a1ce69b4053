// The tab control and the page control on the headless window system: tab strings and their
// errors, setter rules, the order of events when the user switches pages, hidden and removed
// pages, and Ctrl+Tab.
#include "qvcl/VclPageControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/HeadlessWindows.h"
#include "vcl/Utf.h"

namespace {

using namespace qvcl;
using vcl::Integer;

// Points at the running fixture's Log so that the sheets can write to the same list as the
// fixture's own handlers. The sheets use it without a null check, so it has to be set for as long
// as their page methods can be called.
std::vector<std::string>* GLog = nullptr;

/// A sheet hosting a frame: notes the frame-controller calls.
class TFrameSheet : public TQvclTabSheet, public IQvFrameControllerTabSheet {
  VCL_CLASS(TFrameSheet, TQvclTabSheet)
 public:
  using TQvclTabSheet::TQvclTabSheet;
  // The answer CanChange gives. A test sets it to false to show that a click on another tab
  // switches the page all the same.
  bool MayLeave = true;
  void DeactivatePage() override { GLog->push_back("deactivate " + vcl::StringToUtf8(Name())); }
  void ActivatePage() override { GLog->push_back("activate " + vcl::StringToUtf8(Name())); }
  bool CanChange() override { return MayLeave; }
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** obj) noexcept override {
    *obj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  // The constant -1 means nothing is counted: the interface never frees the sheet, whose lifetime
  // belongs to its owner, the form.
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

// Builds a form with a page control and three sheets, and gathers control events and sheet calls
// in one log, so a test can compare their relative order.
class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GLog = &Log;
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, 416, 339);
    Pages = new TQVclPageControl(Form);
    Pages->SetBounds(0, 0, 400, 300);
    Pages->SetParent(Form);
    Pages->OnChanging = {this, &PageControlTest::Changing};
    Pages->OnChange = {this, &PageControlTest::Changed};
    for (const char16_t* name : {u"A", u"B", u"C"}) {
      auto* s = new TFrameSheet(Form);
      s->SetName(name);
      s->SetCaption(name);
      // Joining in the order A, B, C makes each page index equal to the index in Sheets until a
      // test moves or removes a page.
      s->SetPageControl(Pages);
      s->OnShow = {this, &PageControlTest::Shown};
      s->OnHide = {this, &PageControlTest::Hidden};
      Sheets.push_back(s);
    }
    Form->Show();
    Pages->SetActivePage(Sheets[0]);
    Pump();
    // Drops what the set-up itself logged, so each test starts with A active and an empty log.
    Log.clear();
  }
  void TearDown() override {
    // The form goes while GLog is still set and the window system still installed, since sheets
    // may log while they are torn down.
    Form->Free();
    vcl::Application()->ProcessMessages();
    GLog = nullptr;
  }
  void Changing(vcl::TObject*, bool& allow) {
    Log.push_back("changing");
    allow = AllowChange;
  }
  void Changed(vcl::TObject*) { Log.push_back("change"); }
  void Shown(vcl::TObject* s) { Log.push_back("show " + vcl::StringToUtf8(static_cast<vcl::TComponent*>(s)->Name())); }
  void Hidden(vcl::TObject* s) { Log.push_back("hide " + vcl::StringToUtf8(static_cast<vcl::TComponent*>(s)->Name())); }
  void Pump() { vcl::Application()->ProcessMessages(); }
  // Takes a tab index, not a page index; the two differ once a tab before it is hidden. Clicks the
  // middle of the tab.
  void ClickTab(Integer i) {
    const vcl::TRect r = Pages->TabRect(i);
    WS.Click(Pages->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    Pump();
  }

  vcl::THeadlessWindowSystem WS;
  // Declared after WS, so it is destroyed first and never outlives the window system it points to.
  vcl::TScopedWindowSystem Installed{&WS};
  vcl::TForm* Form = nullptr;
  TQVclPageControl* Pages = nullptr;
  std::vector<TFrameSheet*> Sheets;
  std::vector<std::string> Log;
  bool AllowChange = true;
};

TEST_F(PageControlTest, ClickingATabRunsTheEventsInOrder) {
  ClickTab(1);
  // The new sheet is shown before the old one is hidden, and OnChange comes between the hiding and
  // ActivatePage.
  EXPECT_EQ(Log, (std::vector<std::string>{"changing", "deactivate A", "show B", "hide A", "change", "activate B"}));
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
  EXPECT_TRUE(Sheets[1]->Visible());
  EXPECT_FALSE(Sheets[0]->Visible());
  Log.clear();
  AllowChange = false;
  ClickTab(2);
  EXPECT_EQ(Log, (std::vector<std::string>{"changing"})) << "OnChanging vetoes";
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
  AllowChange = true;
  Sheets[1]->MayLeave = false;
  ClickTab(2);
  EXPECT_EQ(Pages->ActivePage(), Sheets[2]) << "the sheet's own CanChange is not asked";
}

TEST_F(PageControlTest, SheetsFillTheDisplayAreaBelowTheTabs) {
  const vcl::TRect d = Pages->DisplayRect();
  EXPECT_EQ(Sheets[0]->BoundsRect(), d);
  EXPECT_GT(d.Top, Pages->TabRect(0).Bottom);
  EXPECT_EQ(Pages->IndexOfTabAt(Pages->TabRect(2).Left + 1, Pages->TabRect(2).Top + 1), 2);
  // x 390 is inside the 400 wide control but right of the last tab, so no tab is hit although the
  // point is level with the tabs. x -5 is outside the control and gives 0.
  EXPECT_EQ(Pages->IndexOfTabAt(390, 5), -1);
  EXPECT_EQ(Pages->GetHitTestInfoAt(390, 5), htAbove);
  EXPECT_EQ(Pages->GetHitTestInfoAt(-5, 5), 0);
}

TEST_F(PageControlTest, HidingAndRemovingTheActivePageMoveToTheNextTab) {
  Sheets[0]->SetTabVisible(false);
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]) << "the tab taking its place";
  EXPECT_EQ(Sheets[1]->TabIndex(), 0);
  EXPECT_EQ(Pages->Tabs()->Count(), 2);
  Pages->SetActivePage(Sheets[2]);
  Sheets[2]->SetTabVisible(false);
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]) << "it was the last: the new last tab";
  // A and C are still pages but their tabs are hidden, so the count is 2 while nothing can become
  // active.
  Sheets[1]->SetPageControl(nullptr);
  EXPECT_EQ(Pages->ActivePage(), nullptr) << "no page with a visible tab is left";
  EXPECT_EQ(Pages->PageCount(), 2);
  TQVclPageControl other(Form);
  other.SetParent(Form);
  Pages->SetActivePage(nullptr);
  auto* foreign = new TQvclTabSheet(Form);
  foreign->SetPageControl(&other);
  Pages->SetActivePage(foreign);
  EXPECT_EQ(Pages->ActivePage(), nullptr) << "a sheet of another page control is refused";
  // Detaches the sheet before the local page control is destroyed at the end of the scope; the
  // sheet itself belongs to the form and lives on.
  foreign->SetPageControl(nullptr);
}

TEST_F(PageControlTest, PageIndexMovesTheTabAndRefusesOutside) {
  // The order becomes C, A, B, so the active page A moves from tab 0 to tab 1.
  Sheets[2]->SetPageIndex(0);
  EXPECT_EQ(vcl::StringToUtf8(Pages->Tabs()->Strings(0)), "C");
  EXPECT_EQ(Pages->ActivePage(), Sheets[0]);
  EXPECT_EQ(Pages->TabIndex(), 1) << "the selection stays on the active page's tab";
  try {
    Sheets[0]->SetPageIndex(3);
    FAIL();
  } catch (const vcl::EListError& e) {
    EXPECT_EQ(std::string(e.what()), "3 is an invalid PageIndex value.  PageIndex must be between 0 and 2");
  }
  Sheets[1]->SetCaption(u"Bé");
  EXPECT_EQ(vcl::StringToUtf8(Pages->Tabs()->Strings(Sheets[1]->TabIndex())), "Bé");
}

TEST_F(PageControlTest, CtrlTabWalksThePagesAndWraps) {
  // Ends with the focus on the page control, which is to receive the keys pressed below.
  Sheets[0]->SetFocus();
  Pages->SetFocus();
  Pump();
  Log.clear();
  WS.PressKey(vcl::VK_TAB, vcl::ssCtrl);
  Pump();
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
  // Starting from B, the first press goes back to A and the second wraps to C.
  WS.PressKey(vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift);
  WS.PressKey(vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift);
  Pump();
  EXPECT_EQ(Pages->ActivePage(), Sheets[2]) << "backwards from the first wraps to the last";
  EXPECT_EQ(Log.back(), "activate C");
}

TEST(TabControl, SetterRulesAndTabStringErrors) {
  // Has no owner, parent or installed window system, so these rules are checked on the bare
  // object.
  TQVclTabControl tabs;
  tabs.Tabs()->Add(u"one");
  tabs.Tabs()->Add(u"two");
  EXPECT_THROW(tabs.Tabs()->Strings(5), vcl::EListError);
  EXPECT_THROW(tabs.Tabs()->Delete(5), vcl::EListError);
  // Tabs on the left switch MultiLine on by themselves, and it can't be switched off while they
  // are there.
  tabs.SetTabPosition(tpLeft);
  EXPECT_TRUE(tabs.MultiLine());
  EXPECT_THROW(tabs.SetMultiLine(false), vcl::EListError);
  EXPECT_TRUE(tabs.MultiLine());
  EXPECT_THROW(tabs.SetStyle(tsButtons), vcl::EInvalidOperation);
  tabs.SetTabPosition(tpTop);
  tabs.SetStyle(tsButtons);
  // The rule holds from both sides: buttons need the tabs on top, and with buttons set the tabs
  // can't leave the top.
  EXPECT_THROW(tabs.SetTabPosition(tpBottom), vcl::EInvalidOperation);
  try {
    tabs.SetTabHeight(-1);
    FAIL();
  } catch (const vcl::EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.what()), "TQVclTabControl property out of range");
  }
  // The refused -1 left the height unset, so there is still nothing to store.
  EXPECT_FALSE(tabs.IsTabHeightStored());
  tabs.SetTabHeight(20);
  EXPECT_TRUE(tabs.IsTabHeightStored());
}

}  // namespace
