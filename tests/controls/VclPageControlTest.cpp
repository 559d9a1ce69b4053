// The tab control and the page control on the headless window system: tab strings and their
// errors, setter rules, the order of events when the user switches pages, hidden and removed
// pages, and Ctrl+Tab.
#include "controls/VclPageControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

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
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** obj) noexcept override {
    *obj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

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
      s->SetPageControl(Pages);
      s->OnShow = {this, &PageControlTest::Shown};
      s->OnHide = {this, &PageControlTest::Hidden};
      Sheets.push_back(s);
    }
    Form->Show();
    Pages->SetActivePage(Sheets[0]);
    Pump();
    Log.clear();
  }
  void TearDown() override {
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
  void ClickTab(Integer i) {
    const vcl::TRect r = Pages->TabRect(i);
    WS.Click(Pages->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    Pump();
  }

  vcl::THeadlessWindowSystem WS;
  vcl::TScopedWindowSystem Installed{&WS};
  vcl::TForm* Form = nullptr;
  TQVclPageControl* Pages = nullptr;
  std::vector<TFrameSheet*> Sheets;
  std::vector<std::string> Log;
  bool AllowChange = true;
};

TEST_F(PageControlTest, ClickingATabRunsTheEventsInOrder) {
  ClickTab(1);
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
  foreign->SetPageControl(nullptr);
}

TEST_F(PageControlTest, PageIndexMovesTheTabAndRefusesOutside) {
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
  Sheets[0]->SetFocus();
  Pages->SetFocus();
  Pump();
  Log.clear();
  WS.PressKey(vcl::VK_TAB, vcl::ssCtrl);
  Pump();
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
  WS.PressKey(vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift);
  WS.PressKey(vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift);
  Pump();
  EXPECT_EQ(Pages->ActivePage(), Sheets[2]) << "backwards from the first wraps to the last";
  EXPECT_EQ(Log.back(), "activate C");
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

/// A tab control 289 pixels wide on a shown form.
class TabRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    Tabs = new TQVclTabControl(Form);
    Tabs->SetBounds(0, 0, 289, 193);
    Tabs->SetParent(Form);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form->Free();
    Pump();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  vcl::THeadlessWindowSystem WS;
  vcl::TScopedWindowSystem Installed{&WS};
  vcl::TForm* Form = nullptr;
  TQVclTabControl* Tabs = nullptr;
};

TEST_F(TabRowTest, TheSelectedTabOfAnOverflowingRowIsScrolledIntoView) {
  for (int i = 0; i < 30; ++i) Tabs->Tabs()->Add(u"Záložka " + vcl::Utf8ToString(std::to_string(i)));
  ASSERT_GT(Tabs->TabRect(29).Right, Tabs->ClientWidth()) << "the row overflows";
  Tabs->SetFocus();
  Pump();
  auto visible = [&](Integer i) {
    const vcl::TRect r = Tabs->TabRect(i);
    return r.Left >= 0 && r.Right <= Tabs->ClientWidth();
  };
  WS.PressKey(vcl::VK_END);
  Pump();
  EXPECT_EQ(Tabs->TabIndex(), 29);
  EXPECT_TRUE(visible(29)) << "right edge at " << Tabs->TabRect(29).Right;
  WS.PressKey(vcl::VK_HOME);
  Pump();
  EXPECT_TRUE(visible(0));
  EXPECT_EQ(Tabs->FirstVisibleTab(), 0);
  Tabs->SetTabIndex(15);  // by code as well
  EXPECT_TRUE(visible(15));
  Tabs->SetMultiLine(true);
  EXPECT_LE(Tabs->TabRect(29).Right, Tabs->ClientWidth()) << "rows wrap instead";
}

TEST_F(TabRowTest, TabsDrawTheirImagesAndFollowTheImageList) {
  auto* images = new vcl::TImageList(Form);
  images->SetSize(8, 8);
  vcl::TBitmap red;
  red.SetSize(8, 8);
  red.Canvas()->Brush()->SetColor(vcl::clRed);
  red.Canvas()->FillRect({0, 0, 8, 8});
  images->Add(&red, nullptr);
  Tabs->Tabs()->Add(u"one");
  Tabs->Tabs()->Add(u"two");  // image 1: not in the list yet
  const Integer plain = Tabs->TabRect(0).Width();
  Tabs->SetImages(images);
  EXPECT_GT(Tabs->TabRect(0).Width(), plain) << "room for the image";
  EXPECT_EQ(Tabs->TabRect(1).Width() - Tabs->TabRect(0).Width(),
            Tabs->TabCanvas()->TextWidth(u"two") - Tabs->TabCanvas()->TextWidth(u"one") - 8 - 3);
  Tabs->Repaint();
  auto hasRed = [&](Integer tab) {
    const vcl::TRect r = Tabs->TabRect(tab);
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x)
        if (WS.PixelAt(Tabs->Handle(), {x, y}) == 0x0000FFu) return true;
    return false;
  };
  EXPECT_TRUE(hasRed(0));
  EXPECT_FALSE(hasRed(1));
  images->Add(&red, nullptr);  // a change of the list lays the tabs out again
  EXPECT_EQ(Tabs->TabRect(1).Width() - Tabs->TabRect(0).Width(),
            Tabs->TabCanvas()->TextWidth(u"two") - Tabs->TabCanvas()->TextWidth(u"one"));
  Tabs->Repaint();
  EXPECT_TRUE(hasRed(1));
  images->Free();
  EXPECT_EQ(Tabs->Images(), nullptr);
  EXPECT_EQ(Tabs->TabRect(0).Width(), plain);
  Tabs->Repaint();
}

}  // namespace
