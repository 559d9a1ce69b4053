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
    FOrm->Free();
    vcl::Application()->ProcessMessages();
    GLog = nullptr;
  }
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
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TQVclTabControl* FTabs = nullptr;
};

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
  auto visible = [&](Integer AI) {
    const vcl::TRect r = FTabs->TabRect(AI);
    return r.Left >= 0 && r.Right <= FTabs->ClientWidth();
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

TEST_F(TabRowTest, TabsDrawTheirImagesAndFollowTheImageList) {
  auto* images = new vcl::TImageList(FOrm);
  images->SetSize(8, 8);
  vcl::TBitmap red;
  red.SetSize(8, 8);
  red.Canvas()->Brush()->SetColor(vcl::clRed);
  red.Canvas()->FillRect({0, 0, 8, 8});
  images->Add(&red, nullptr);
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
  images->Add(&red, nullptr);  // a change of the list lays the tabs out again
  EXPECT_EQ(FTabs->TabRect(1).Width() - FTabs->TabRect(0).Width(),
            FTabs->TabCanvas()->TextWidth(u"two") - FTabs->TabCanvas()->TextWidth(u"one"));
  FTabs->Repaint();
  EXPECT_TRUE(hasRed(1));
  images->Free();
  EXPECT_EQ(FTabs->Images(), nullptr);
  EXPECT_EQ(FTabs->TabRect(0).Width(), plain);
  FTabs->Repaint();
}

}  // namespace
