// The popup menu on the headless window system: which entries are painted where, the keys and the
// mouse inside its menu loop, what runs after it closed, and its placement near the screen's edges.
// Input is scripted while the loop runs: a timer procedure started before Popup fires at the loop's
// first wait and queues the steps against the menu's own windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "FormCloser.h"
#include "VisualTestSupport.h"
#include "base/SysUtils.h"
#include "ui/Actions.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/PaintDevices.h"
#include "ui/WindowHandles.h"

namespace {

using vcl::Integer;
using vcl::String;
using vcltest::U8;

class MenusTest : public vcltest::VisualTest {
 public:
  void SetUp() override {
    VisualTest::SetUp();
    FOrm->Show();
    Focus = Probe(u"Focus", {10, 10, 60, 30});
    Focus->SetFocus();
    Pump();
    Menu = new vcl::TPopupMenu(FOrm);
  }

  /// A new entry under AParent (the menu's root when null), logging "click <caption>" when clicked.
  vcl::TMenuItem* Add(const char16_t* ACaption, vcl::TMenuItem* AParent = nullptr, vcl::TShortCut AShortCut = 0) {
    auto* item = new vcl::TMenuItem(FOrm);
    item->SetCaption(ACaption);
    item->SetShortCut(AShortCut);
    item->OnClick = vcl::TNotifyEvent(this, &MenusTest::ItemClick);
    (AParent ? AParent : Menu->Items())->Add(item);
    return item;
  }
  void ItemClick(vcl::TObject* Sender) {
    String caption = static_cast<vcl::TMenuItem*>(Sender)->Caption();
    std::erase(caption, u'&');
    Clicks.push_back(U8(caption) + (Menu->MenuActive() ? " (open)" : ""));
  }

  /// Runs AStep once the menu loop waits for the first time (or, inside a step, at the next wait).
  void Later(std::function<void()> AStep) {
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [id, AStep] {
      vcl::KillTimerProc(*id);
      AStep();
    });
  }
  /// The centre of entry AIndex of level ALevel, in the client area of that level's window.
  vcl::TPoint Centre(Integer ALevel, Integer AIndex) {
    const vcl::TRect r = Menu->EntryRect(ALevel, AIndex);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  vcl::HWND Window(Integer ALevel) { return Menu->LevelWindow(ALevel)->Handle(); }
  /// The paint operations of the menu windows whose text contains APart.
  std::vector<std::string> MenuPaints(const std::string& APart) {
    std::vector<std::string> out;
    for (const String& line : FWs.PaintLog()) {
      const std::string s = U8(line);
      if (s.rfind("PopupMenuLevel", 0) == 0 && s.find(APart) != std::string::npos) out.push_back(s.substr(s.find(": ") + 2));
    }
    return out;
  }

  /// OnPopup and an action's OnExecute: whether the menu loop ran at that moment.
  void PopupRan(vcl::TObject* Sender) { Events.push_back(std::string(Sender == Menu ? "popup" : "popup?") + (Menu->MenuActive() ? " (open)" : "")); }
  void ActionRan(vcl::TObject*) { Events.push_back(std::string("action") + (Menu->MenuActive() ? " (open)" : "")); }

  vcltest::TProbe* Focus = nullptr;
  vcl::TPopupMenu* Menu = nullptr;
  std::vector<std::string> Clicks;
  std::vector<std::string> Events;
};

TEST_F(MenusTest, EntriesArePaintedInTheSystemLook) {
  auto* open = Add(u"&Otevřít", nullptr, vcl::TextToShortCut(u"Ctrl+O"));
  Add(u"-");
  auto* checked = Add(u"Zobrazit &mřížku");
  checked->SetChecked(true);
  auto* radio = Add(u"Řadit podle &data");
  radio->SetChecked(true);
  radio->SetRadioItem(true);
  auto* disabled = Add(u"&Smazat", nullptr, vcl::TextToShortCut(u"Del"));
  disabled->SetEnabled(false);
  auto* more = Add(u"&Další");
  Add(u"Vnořená", more);
  auto* hidden = Add(u"Skrytá");
  hidden->SetVisible(false);
  (void)open;
  FWs.ClearPaintLog();
  std::vector<vcl::TRect> rects;
  vcl::TRect bounds;
  Later([&] {
    Pump();
    bounds = Menu->LevelWindow(0)->BoundsRect();
    for (Integer i = 0; i < 6; ++i) rects.push_back(Menu->EntryRect(0, i));
    EXPECT_EQ(Menu->EntryItem(0, 6), nullptr);  // the hidden entry has no place
    // The menu's colour, its frame, the greyed text of the disabled entry.
    EXPECT_EQ(FWs.PixelAt(Window(0), {rects[0].Left + 2, rects[0].Top + 1}), vcl::ColorToRGB(vcl::clMenu));
    EXPECT_EQ(FWs.PixelAt(Window(0), {0, 5}), vcl::ColorToRGB(vcl::clBtnShadow));
    // Text goes over the entry's background, not over a box of its own: most of the caption's
    // area keeps the menu's colour.
    const vcl::TRect r0 = Menu->EntryRect(0, 0);
    int ink = 0, all = 0;
    for (Integer x = r0.Left + vcl::TPopupMenu::kCheckColumn; x < r0.Left + vcl::TPopupMenu::kCheckColumn + 30; ++x)
      for (Integer y = r0.Top; y < r0.Bottom; ++y, ++all) ink += FWs.PixelAt(Window(0), {x, y}) == vcl::ColorToRGB(vcl::clMenuText);
    EXPECT_GT(ink, 0);
    EXPECT_LT(ink * 2, all);
    Menu->CloseMenu();
  });
  Menu->Popup(150, 160);
  EXPECT_EQ(bounds.Left, 150);
  EXPECT_EQ(bounds.Top, 160);
  ASSERT_EQ(rects.size(), 6u);
  // Entries one under the other; the separator is lower than the others.
  EXPECT_EQ(rects[0].Height(), vcl::TPopupMenu::kItemHeight);
  EXPECT_EQ(rects[1].Height(), vcl::TPopupMenu::kSeparatorHeight);
  for (size_t i = 1; i < rects.size(); ++i) EXPECT_EQ(rects[i].Top, rects[i - 1].Bottom);
  // Captions without "&" after the check column; the accelerator underlined under its letter.
  const Integer tx = rects[0].Left + vcl::TPopupMenu::kCheckColumn;
  const auto caption = MenuPaints("\"Otevřít\"");
  ASSERT_EQ(caption.size(), 1u);
  EXPECT_EQ(caption[0].rfind("Text " + std::to_string(tx) + ",", 0), 0u) << caption[0];
  EXPECT_FALSE(MenuPaints("\"Zobrazit mřížku\"").empty());
  // The shortcut text ends before the arrow column; the disabled entry is grey.
  const auto shortcut = MenuPaints("\"Ctrl+O\"");
  ASSERT_EQ(shortcut.size(), 1u);
  const auto del = MenuPaints("\"Del\"");
  ASSERT_EQ(del.size(), 1u);
  const auto xOf = [](const std::string& AS) { return std::stoi(AS.substr(5)); };
  EXPECT_GT(xOf(shortcut[0]), tx + 60);
  EXPECT_LT(xOf(shortcut[0]), xOf(del[0]));  // right-aligned: the longer text starts further left
  EXPECT_NE(MenuPaints("\"Smazat\"")[0].find(U8(vcl::ColorText(vcl::ColorToRGB(vcl::clGrayText)))), std::string::npos)
      << MenuPaints("\"Smazat\"")[0];
  // A check mark for the check entry, a dot for the radio entry, an arrow for the sub-menu, two
  // lines for the separator.
  const auto lineAt = [&](const vcl::TRect& AR) {
    int n = 0;
    for (const auto& s : MenuPaints("Line "))
      if (const auto comma = s.find(','); comma != std::string::npos) {
        const int y = std::stoi(s.substr(comma + 1));
        const int x = std::stoi(s.substr(5));
        n += y >= AR.Top && y < AR.Bottom && x < AR.Left + vcl::TPopupMenu::kCheckColumn;
      }
    return n;
  };
  EXPECT_GE(lineAt(rects[2]), 2);  // the check mark
  EXPECT_EQ(lineAt(rects[0]), 0);
  EXPECT_EQ(MenuPaints("Ellipse ").size(), 1u);
  EXPECT_EQ(MenuPaints("Polygon ").size(), 1u);
  EXPECT_EQ(lineAt(rects[1]), 2);
  EXPECT_TRUE(Clicks.empty());
  EXPECT_FALSE(Menu->MenuActive());
}

// Keys inside the loop: each row types its keys once the menu is open and names the entry clicked
// after it closed (empty: none).
struct TKeyCase {
  const char* Name;
  std::vector<vcl::Word> Keys;
  const char16_t* Typed;
  const char* Clicked;
};

class MenuKeysTest : public MenusTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(MenuKeysTest, KeysMoveChooseAndClose) {
  Add(u"&První");
  Add(u"-");
  Add(u"&Druhá")->SetEnabled(false);
  Add(u"&Třetí");
  auto* sub = Add(u"&Vnořené");
  Add(u"&Alfa", sub);
  Add(u"&Beta", sub);
  Add(u"&Tisk");
  const TKeyCase& c = GetParam();
  Later([&] {
    for (vcl::Word k : c.Keys) FWs.PressKey(k);
    if (c.Typed) FWs.TypeText(c.Typed);
  });
  Menu->Popup(200, 200);
  if (*c.Clicked) {
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], c.Clicked);  // clicked after the menu closed
  } else {
    EXPECT_TRUE(Clicks.empty());
  }
  EXPECT_FALSE(Menu->MenuActive());
  EXPECT_EQ(vcl::GetCapture(), 0u);
  EXPECT_EQ(vcl::GetFocus(), Focus->Handle());  // the menu never takes the focus
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MenuKeysTest,
    ::testing::Values(
        TKeyCase{"DownSelectsTheFirst", {vcl::VK_DOWN, vcl::VK_RETURN}, nullptr, "První"},
        TKeyCase{"DownSkipsSeparatorAndDisabled", {vcl::VK_DOWN, vcl::VK_DOWN, vcl::VK_RETURN}, nullptr, "Třetí"},
        TKeyCase{"UpWrapsToTheLast", {vcl::VK_UP, vcl::VK_RETURN}, nullptr, "Tisk"},
        TKeyCase{"UpFromFirstWraps", {vcl::VK_DOWN, vcl::VK_UP, vcl::VK_UP, vcl::VK_UP, vcl::VK_RETURN}, nullptr, "Třetí"},
        TKeyCase{"EnterWithoutSelectionDoesNothing", {vcl::VK_RETURN, vcl::VK_ESCAPE}, nullptr, ""},
        TKeyCase{"EscapeCloses", {vcl::VK_DOWN, vcl::VK_ESCAPE}, nullptr, ""},
        TKeyCase{"RightOpensTheSubMenuAtItsFirst", {vcl::VK_UP, vcl::VK_UP, vcl::VK_RIGHT, vcl::VK_RETURN}, nullptr, "Alfa"},
        TKeyCase{"EnterOpensTheSubMenu", {vcl::VK_UP, vcl::VK_UP, vcl::VK_RETURN, vcl::VK_DOWN, vcl::VK_RETURN}, nullptr, "Beta"},
        TKeyCase{"LeftClosesOnlyTheSubMenu", {vcl::VK_UP, vcl::VK_UP, vcl::VK_RIGHT, vcl::VK_LEFT, vcl::VK_DOWN, vcl::VK_RETURN}, nullptr, "Tisk"},
        TKeyCase{"EscapeClosesOnlyTheSubMenu", {vcl::VK_UP, vcl::VK_UP, vcl::VK_RIGHT, vcl::VK_ESCAPE, vcl::VK_DOWN, vcl::VK_RETURN}, nullptr, "Tisk"},
        TKeyCase{"AcceleratorChoosesAtOnce", {}, u"p", "První"},
        TKeyCase{"AcceleratorOfADisabledEntryDoesNothing", {}, u"d", ""},
        TKeyCase{"AcceleratorOpensTheSubMenu", {}, u"vb", "Beta"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(MenusTest, TheDefaultEntryIsMeasuredBold) {
  auto* widest = Add(u"Nejdelší položka nabídky");
  Add(u"Krátká");
  const auto width = [&] {
    Integer w = 0;
    Later([&] {
      w = Menu->EntryRect(0, 0).Width();
      Menu->CloseMenu();
    });
    Menu->Popup(50, 50);
    return w;
  };
  const Integer plain = width();
  widest->SetDefault(true);
  EXPECT_GT(width(), plain) << "the bold caption is wider";
  widest->SetDefault(false);
  EXPECT_EQ(width(), plain);
}

TEST_F(MenusTest, AnEntrysImagesAreItsNearestParentsSubMenuImagesElseTheMenus) {
  auto* menuImages = new vcl::TImageList(FOrm);
  auto* subImages = new vcl::TImageList(FOrm);
  auto* top = Add(u"Nahoře");
  auto* sub = Add(u"Podnabídka");
  auto* inner = Add(u"Uvnitř", sub);
  auto* deeper = Add(u"Hlouběji", inner);
  vcl::TMenuItem loose(nullptr);
  EXPECT_EQ(loose.GetImageList(), nullptr) << "outside any menu, without parents: none";
  EXPECT_EQ(top->GetImageList(), nullptr);
  Menu->SetImages(menuImages);
  EXPECT_EQ(top->GetImageList(), menuImages);
  EXPECT_EQ(inner->GetImageList(), menuImages);
  sub->SetSubMenuImages(subImages);
  EXPECT_EQ(top->GetImageList(), menuImages);
  EXPECT_EQ(sub->GetImageList(), menuImages) << "its own SubMenuImages serve its children";
  EXPECT_EQ(inner->GetImageList(), subImages);
  EXPECT_EQ(deeper->GetImageList(), subImages) << "the nearest parent's, through levels";
  subImages->Free();
  EXPECT_EQ(sub->SubMenuImages(), nullptr) << "a freed list is forgotten";
  EXPECT_EQ(deeper->GetImageList(), menuImages);
}

TEST_F(MenusTest, SharedAcceleratorsAreSelectedInTurn) {
  Add(u"&Třetí");
  Add(u"&Tisk");
  Add(u"&Konec");
  std::vector<Integer> seen;
  Later([&] {
    FWs.TypeText(u"t");
    Later([&] {
      seen.push_back(Menu->SelectedIndex(0));
      FWs.TypeText(u"t");
      Later([&] {
        seen.push_back(Menu->SelectedIndex(0));
        FWs.TypeText(u"t");
        Later([&] {
          seen.push_back(Menu->SelectedIndex(0));
          FWs.PressKey(vcl::VK_RETURN);
        });
      });
    });
  });
  Menu->Popup(10, 10);
  EXPECT_EQ(seen, (std::vector<Integer>{0, 1, 0}));
  EXPECT_EQ(Clicks, std::vector<std::string>{"Třetí"});
}

TEST_F(MenusTest, TheMouseHighlightsOpensSubMenusAndChooses) {
  Add(u"První");
  auto* sub = Add(u"Vnořené");
  Add(u"Alfa", sub);
  Add(u"Beta", sub);
  Add(u"Zakázaná")->SetEnabled(false);
  Integer selected = -2, levels = 0;
  vcl::TRect subBounds, parentBounds;
  vcl::TColorRef highlight = 0;
  Later([&] {
    FWs.MouseMove(Window(0), Centre(0, 0));
    Later([&] {
      Pump();
      selected = Menu->SelectedIndex(0);
      highlight = FWs.PixelAt(Window(0), {Menu->EntryRect(0, 0).Left + 1, Centre(0, 0).Y});
      // A click on a disabled entry does nothing; hovering the sub-menu entry opens it beside.
      FWs.Click(Window(0), Centre(0, 2));
      FWs.MouseMove(Window(0), Centre(0, 1));
      Later([&] {
        levels = Menu->OpenLevels();
        parentBounds = Menu->LevelWindow(0)->BoundsRect();
        subBounds = Menu->LevelWindow(1)->BoundsRect();
        FWs.Click(Window(1), Centre(1, 1));
      });
    });
  });
  Menu->Popup(300, 300);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(highlight, vcl::ColorToRGB(vcl::clHighlight));
  EXPECT_EQ(levels, 2);
  EXPECT_LT(subBounds.Left, parentBounds.Right);  // overlaps its parent a little
  EXPECT_GT(subBounds.Left, parentBounds.Right - 10);
  EXPECT_EQ(Clicks, std::vector<std::string>{"Beta"});
}

TEST_F(MenusTest, APressOutsideCancelsAndReachesNothing) {
  Add(u"První");
  FLog.Clear();
  Later([&] {
    // Over the probe, outside the menu.
    FWs.Click(Focus->Handle(), {5, 5});
  });
  Menu->Popup(300, 300);
  EXPECT_TRUE(Clicks.empty());
  EXPECT_FALSE(Menu->MenuActive());
  for (const auto& line : FLog.Lines) EXPECT_EQ(line.rfind("down", 0), std::string::npos) << line;
}

TEST_F(MenusTest, TheLoopEndsWhenNothingCanArriveAndOtherMessagesStillRun) {
  Add(u"První");
  bool timerRan = false;
  Menu->OnPopup = vcl::TNotifyEvent(this, &MenusTest::PopupRan);
  Later([&] { timerRan = true; });
  Menu->Popup(300, 300);
  EXPECT_EQ(Events, std::vector<std::string>{"popup"});
  EXPECT_TRUE(timerRan);
  EXPECT_FALSE(Menu->MenuActive());
  EXPECT_EQ(Menu->PopupPoint(), (vcl::TPoint{300, 300}));
}

TEST_F(MenusTest, AnEmptyMenuShowsNothingAndAPopupInsideTheLoopIsIgnored) {
  auto* only = Add(u"Skrytá");
  only->SetVisible(false);
  Menu->Popup(10, 10);
  EXPECT_EQ(FWs.WindowEvents().end(),
            std::find_if(FWs.WindowEvents().begin(), FWs.WindowEvents().end(),
                         [](const String& AE) { return U8(AE).find("PopupMenuLevel") != std::string::npos; }));
  only->SetVisible(true);
  Integer levels = 0;
  Later([&] {
    Menu->Popup(50, 50);  // ignored: the loop runs already
    levels = Menu->OpenLevels();
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  Menu->Popup(10, 10);
  EXPECT_EQ(levels, 1);
  EXPECT_EQ(Clicks, std::vector<std::string>{"Skrytá"});
}

// A line shows only between entries: not first, not last, not twice in a row; a menu of lines
// alone shows nothing.
TEST_F(MenusTest, LinesThatSeparateNothingAreNotShown) {
  for (const char16_t* caption : {u"-", u"-", u"A", u"-", u"-", u"B", u"-"}) Add(caption);
  Add(u"C")->SetVisible(false);
  Add(u"-");
  std::vector<std::string> shown;
  Later([&] {
    for (Integer i = 0; Menu->EntryItem(0, i); ++i) shown.push_back(U8(Menu->EntryItem(0, i)->Caption()));
    FWs.PressKey(vcl::VK_ESCAPE);
  });
  Menu->Popup(10, 10);
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "-", "B"}));
  Menu->Items()->Clear();
  Add(u"-");
  Add(u"-");
  const auto levelWindows = [&] {
    return std::count_if(FWs.WindowEvents().begin(), FWs.WindowEvents().end(),
                         [](const String& AE) { return U8(AE).find("PopupMenuLevel") != std::string::npos; });
  };
  const auto before = levelWindows();
  Menu->Popup(10, 10);
  EXPECT_EQ(levelWindows(), before) << "no window opens for lines alone";
}

TEST_F(MenusTest, AnActionRunsAfterTheMenuClosedAndAnItemFreedMeanwhileIsNotClicked) {
  auto* item = Add(u"Akce");
  item->OnClick = {};
  vcl::TCustomAction action(FOrm);
  action.SetCaption(u"Akce");
  action.OnExecute = vcl::TNotifyEvent(this, &MenusTest::ActionRan);
  item->SetAction(&action);
  Later([&] {
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  Menu->Popup(10, 10);
  EXPECT_EQ(Events, std::vector<std::string>{"action"});

  // A menu whose chosen entry is freed before its click runs: nothing is clicked.
  class TFreeingMenu : public vcl::TPopupMenu {
   public:
    using vcl::TPopupMenu::TPopupMenu;
    vcl::TMenuItem* Victim = nullptr;

   protected:
    void MenuLoopEnded() override { Victim->Free(); }
  };
  auto* freeing = new TFreeingMenu(FOrm);
  auto* victim = new vcl::TMenuItem(FOrm);
  victim->SetCaption(u"Oběť");
  victim->OnClick = vcl::TNotifyEvent(this, &MenusTest::ItemClick);
  freeing->Items()->Add(victim);
  freeing->Victim = victim;
  Later([&] {
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  freeing->Popup(10, 10);
  EXPECT_TRUE(Clicks.empty());
}

TEST_F(MenusTest, AMenuFreedInsideItsLoopEndsIt) {
  auto* item = Add(u"První");
  (void)item;
  Later([&] {
    Menu->Free();
    Menu = nullptr;
  });
  vcl::TPopupMenu* menu = Menu;
  menu->Popup(10, 10);
  EXPECT_EQ(Menu, nullptr);
  EXPECT_EQ(vcl::GetCapture(), 0u);
}

TEST_F(MenusTest, AMenuTallerThanTheScreenBreaksIntoColumnsAndLeftRightMoveBetweenThem) {
  for (int i = 0; i < 60; ++i) Add(vcl::IntToStr(i).c_str());
  std::vector<Integer> seen;
  vcl::TRect first, second, bounds;
  Later([&] {
    first = Menu->EntryRect(0, 0);
    bounds = Menu->LevelWindow(0)->BoundsRect();
    for (Integer i = 1; i < 60 && second.IsEmpty(); ++i)
      if (Menu->EntryRect(0, i).Top == first.Top) second = Menu->EntryRect(0, i);
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RIGHT);
    Later([&] {
      seen.push_back(Menu->SelectedIndex(0));
      FWs.PressKey(vcl::VK_LEFT);
      Later([&] {
        seen.push_back(Menu->SelectedIndex(0));
        Menu->CloseMenu();
      });
    });
  });
  Menu->Popup(100, 500);
  const Integer perColumn = (1040 - 4) / vcl::TPopupMenu::kItemHeight;
  EXPECT_EQ(second.Left, first.Right);
  EXPECT_LE(bounds.Height(), 1040);
  EXPECT_EQ(seen, (std::vector<Integer>{perColumn + 1, 1}));
}

// Placement: the work area is 0, 0, 1920, 1040 on the headless system.
struct TPlaceCase {
  const char* Name;
  vcl::TPoint At;
  bool FlipsLeft, FlipsUp;
};

class MenuPlacementTest : public MenusTest, public ::testing::WithParamInterface<TPlaceCase> {};

TEST_P(MenuPlacementTest, TheMenuStaysOnTheWorkArea) {
  for (const char16_t* c : {u"První", u"Druhá", u"Třetí"}) Add(c);
  vcl::TRect b;
  Later([&] {
    b = Menu->LevelWindow(0)->BoundsRect();
    Menu->CloseMenu();
  });
  const TPlaceCase& c = GetParam();
  Menu->Popup(c.At.X, c.At.Y);
  EXPECT_EQ(c.FlipsLeft ? b.Right : b.Left, c.At.X);
  EXPECT_EQ(c.FlipsUp ? b.Bottom : b.Top, c.At.Y);
  EXPECT_GE(b.Left, 0);
  EXPECT_GE(b.Top, 0);
  EXPECT_LE(b.Right, 1920);
  EXPECT_LE(b.Bottom, 1040);
}

INSTANTIATE_TEST_SUITE_P(Rows, MenuPlacementTest,
                         ::testing::Values(TPlaceCase{"Fits", {100, 100}, false, false},
                                           TPlaceCase{"RightEdge", {1900, 100}, true, false},
                                           TPlaceCase{"BottomEdge", {100, 1030}, false, true},
                                           TPlaceCase{"Corner", {1919, 1039}, true, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(MenusTest, ASubMenuAtTheRightEdgeOpensToTheLeftAndStaysAboveTheBottom) {
  Add(u"První");
  auto* sub = Add(u"Vnořené");
  for (const char16_t* c : {u"Alfa", u"Beta", u"Gama", u"Delta", u"Epsilon"}) Add(c, sub);
  vcl::TRect parent, child;
  Later([&] {
    FWs.PressKey(vcl::VK_UP);
    FWs.PressKey(vcl::VK_RIGHT);
    Later([&] {
      parent = Menu->LevelWindow(0)->BoundsRect();
      child = Menu->LevelWindow(1)->BoundsRect();
      Menu->CloseMenu();
    });
  });
  Menu->Popup(1800, 1000);
  EXPECT_LE(child.Right, parent.Left + 10);
  EXPECT_GT(child.Right, parent.Left);
  EXPECT_LE(child.Bottom, 1040);
}


// ---- the form's menu bar

class MenuBarTest : public MenusTest {
 public:
  void SetUp() override {
    MenusTest::SetUp();
    Main = new vcl::TMainMenu(FOrm);
    File = AddTo(u"&Soubor");
    AddTo(u"&Otevřít", File, vcl::TextToShortCut(u"Ctrl+O"));
    AddTo(u"&Uložit", File);
    Edit = AddTo(u"Ú&pravy");
    AddTo(u"&Kopírovat", Edit);
    AddTo(u"&Vložit", Edit);
    AddTo(u"&Nápověda");
    FOrm->SetMenu(Main);
    Focus->OnKeyDown = vcl::TKeyEvent(&FLog, &vcltest::TEventLog::KeyDown);
    Pump();
  }
  /// A new entry under AParent (the main menu's root when null), logging its click as ItemClick does.
  vcl::TMenuItem* AddTo(const char16_t* ACaption, vcl::TMenuItem* AParent = nullptr, vcl::TShortCut AShortCut = 0) {
    auto* item = new vcl::TMenuItem(FOrm);
    item->SetCaption(ACaption);
    item->SetShortCut(AShortCut);
    item->OnClick = vcl::TNotifyEvent(this, &MenuBarTest::BarClick);
    (AParent ? AParent : Main->Items())->Add(item);
    return item;
  }
  void BarClick(vcl::TObject* Sender) {
    String caption = static_cast<vcl::TMenuItem*>(Sender)->Caption();
    std::erase(caption, u'&');
    Clicks.push_back(U8(caption) + (Bar()->InMenuMode() ? " (in menu mode)" : ""));
  }
  vcl::TMenuBar* Bar() { return FOrm->MenuBar(); }
  vcl::TPoint BarCentre(Integer AIndex) {
    const vcl::TRect r = Bar()->EntryRect(AIndex);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  /// The visible children's captions of the open drop-down's first level; empty when none is open.
  std::vector<std::string> DroppedCaptions() {
    std::vector<std::string> out;
    vcl::TPopupMenu* d = Bar()->DropDown();
    if (!d || !d->MenuActive()) return out;
    for (Integer i = 0; vcl::TMenuItem* item = d->EntryItem(0, i); ++i) {
      String c = item->Caption();
      std::erase(c, u'&');
      out.push_back(U8(c));
    }
    return out;
  }

  void FreeTheForm(vcl::TObject*) {
    FOrm->Free();
    FOrm = nullptr;
  }

  vcl::TMainMenu* Main = nullptr;
  vcl::TMenuItem* File = nullptr;
  vcl::TMenuItem* Edit = nullptr;
};

// Items that leave the menu while it is open (a timer or another window's message rebuilds it):
// the menu closes as cancelled without painting, stepping to or choosing them.
TEST_F(MenusTest, ItemsFreedWhileTheMenuIsOpenCloseIt) {
  struct TCase {
    const char* What;
    Integer Freed;  // 0: the entry shown in the sub-menu; 1: the entry the sub-menu belongs to
  };
  for (const TCase& c : {TCase{"an entry of the open sub-menu", 0}, TCase{"the entry the sub-menu opened from", 1}}) {
    SCOPED_TRACE(c.What);
    Clicks.clear();
    vcl::TMenuItem* parent = Add(u"Export");
    vcl::TMenuItem* child = Add(u"Do PDF", parent);
    Add(u"Do XLS", parent);
    Integer levels = 0;
    Later([&] {
      FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RIGHT);
      Later([&] {
        levels = Menu->OpenLevels();
        (c.Freed ? parent : child)->Free();
        vcl::InvalidateRect(Window(0), nullptr, true);
        FWs.PressKey(vcl::VK_DOWN);
        FWs.PressKey(vcl::VK_RETURN);
      });
    });
    Menu->Popup(10, 10);
    EXPECT_EQ(levels, 2);
    EXPECT_EQ(Menu->LoopEnd(), vcl::TPopupMenu::leOther);
    EXPECT_TRUE(Clicks.empty());
    Menu->Items()->Clear();
  }
}

TEST_F(MenuBarTest, AnEntryFreedWhileItsDropDownIsOpenClosesIt) {
  Later([&] {
    File->Free();
    File = nullptr;
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  Bar()->TrackMenu(0, true);
  Pump();
  EXPECT_TRUE(Clicks.empty());
  EXPECT_FALSE(Bar()->InMenuMode());
}

// An OnMouseDown, OnMouseUp or OnMouseMove of the bar that closes the form for good: the freed bar
// neither drops, clicks nor lights an entry.
TEST_F(MenuBarTest, AMouseHandlerThatClosesTheFormLeavesTheFreedBarUntouched) {
  enum TWhich { wDown, wUp, wMove };
  for (const TWhich which : {wDown, wUp, wMove}) {
    SCOPED_TRACE(which == wDown ? "OnMouseDown" : which == wUp ? "OnMouseUp" : "OnMouseMove");
    if (!FOrm) {
      MakeForm();
      FOrm->Show();
      Main = new vcl::TMainMenu(FOrm);
      AddTo(u"&Nápověda");
      FOrm->SetMenu(Main);
      Pump();
    }
    mvtest::TFormCloser closer(&FOrm);
    const vcl::HWND bar = Bar()->Handle();
    const vcl::TPoint at = BarCentre(Bar()->EntryCount() - 1);  // an entry without children
    if (which == wDown) Bar()->OnMouseDown = vcl::TMouseEvent(&closer, &mvtest::TFormCloser::Press);
    if (which == wUp) Bar()->OnMouseUp = vcl::TMouseEvent(&closer, &mvtest::TFormCloser::Press);
    if (which == wMove) {
      Bar()->OnMouseMove = vcl::TMouseMoveEvent(&closer, &mvtest::TFormCloser::Move);
      FWs.MouseMove(bar, at);
    } else {
      FWs.Click(bar, at);
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_TRUE(Clicks.empty());
  }
}

TEST_F(MenuBarTest, TheBarSitsAboveTheAlignedControlsAndWrapsItsEntries) {
  auto* top = Probe(u"Top", {0, 0, 50, 30});
  top->SetAlign(vcl::alTop);
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(FOrm->Menu(), Main);
  EXPECT_EQ(Bar()->BoundsRect(), (vcl::TRect{0, 0, 300, vcl::TMenuBar::kRowHeight}));
  EXPECT_EQ(top->Top(), vcl::TMenuBar::kRowHeight);
  // Entries side by side from the left edge, each its caption's width with padding.
  ASSERT_EQ(Bar()->EntryCount(), 3);
  EXPECT_EQ(Bar()->EntryRect(0).Left, 0);
  EXPECT_EQ(Bar()->EntryRect(1).Left, Bar()->EntryRect(0).Right);
  EXPECT_EQ(Bar()->EntryRect(2).Top, 0);
  EXPECT_GT(Bar()->EntryRect(0).Width(), 2 * vcl::TMenuBar::kItemPadding);
  // The captions are painted without "&", the accelerator underlined.
  FWs.ClearPaintLog();
  Bar()->Invalidate();
  Pump();
  bool saw = false;
  for (const String& line : FWs.PaintLog())
    saw = saw || (U8(line).rfind("MenuBar", 0) == 0 && U8(line).find("\"Soubor\"") != std::string::npos);
  EXPECT_TRUE(saw);

  // Too narrow for all entries: a second row, and the aligned control moves down with the bar.
  const Integer needed = Bar()->EntryRect(2).Right;
  FOrm->SetWidth(FOrm->Width() - FOrm->ClientWidth() + needed - 5);
  EXPECT_EQ(Bar()->Height(), 2 * vcl::TMenuBar::kRowHeight);
  EXPECT_EQ(Bar()->EntryRect(2), (vcl::TRect{0, vcl::TMenuBar::kRowHeight, Bar()->EntryRect(2).Width(), 2 * vcl::TMenuBar::kRowHeight}));
  EXPECT_EQ(top->Top(), 2 * vcl::TMenuBar::kRowHeight);
  FOrm->SetWidth(316);
  // A break starts a row of its own; a hidden entry takes no place.
  Edit->SetBreak(vcl::mbBreak);
  EXPECT_EQ(Bar()->EntryRect(1).Top, vcl::TMenuBar::kRowHeight);
  Edit->SetBreak(vcl::mbNone);
  Edit->SetVisible(false);
  EXPECT_EQ(Bar()->EntryCount(), 2);
  EXPECT_EQ(top->Top(), vcl::TMenuBar::kRowHeight);
  // Without a menu there is no bar, and the aligned control goes back up.
  FOrm->SetMenu(nullptr);
  EXPECT_EQ(Bar(), nullptr);
  EXPECT_EQ(top->Top(), 0);
}

TEST_F(MenuBarTest, AMenuFreedLeavesAnEmptyBar) {
  auto* top = Probe(u"Top", {0, 0, 50, 30});
  top->SetAlign(vcl::alTop);
  Main->Free();
  Main = nullptr;
  EXPECT_EQ(FOrm->Menu(), nullptr);
  EXPECT_EQ(Bar()->EntryCount(), 0);
  EXPECT_EQ(Bar()->Height(), 0);
  EXPECT_EQ(top->Top(), 0);
  FWs.PressKey(vcl::VK_F10);  // nothing to enter
  Pump();
  EXPECT_FALSE(Bar()->InMenuMode());
}

// Keys of the bar: each row presses its keys (after entering the bar with Alt or F10, or with Alt
// and a letter) and names the entry clicked after the menu mode ended (empty: none).
struct TBarKeyCase {
  const char* Name;
  vcl::Word Enter;  // VK_MENU, VK_F10, or 0 for Alt with the letter of Typed
  const char16_t* Typed;
  std::vector<vcl::Word> Keys;
  const char* Clicked;
};

class MenuBarKeysTest : public MenuBarTest, public ::testing::WithParamInterface<TBarKeyCase> {};

TEST_P(MenuBarKeysTest, KeysEnterMoveDropAndChoose) {
  const TBarKeyCase& c = GetParam();
  FLog.Clear();
  Later([&] {
    for (vcl::Word k : c.Keys) FWs.PressKey(k);
  });
  if (c.Enter == vcl::VK_MENU) {
    FWs.PressKey(vcl::VK_MENU);
  } else if (c.Enter == vcl::VK_F10) {
    FWs.PressKey(vcl::VK_F10);
  } else {
    FWs.KeyDown(vcl::VK_MENU);
    FWs.TypeText(c.Typed);
    FWs.KeyUp(vcl::VK_MENU);
  }
  Pump();
  if (*c.Clicked) {
    EXPECT_EQ(Clicks, std::vector<std::string>{c.Clicked});  // clicked after the menu mode ended
  } else {
    EXPECT_TRUE(Clicks.empty()) << Clicks[0];
  }
  EXPECT_FALSE(Bar()->InMenuMode());
  EXPECT_EQ(Bar()->Selected(), -1);
  EXPECT_EQ(vcl::GetFocus(), Focus->Handle());  // the bar never takes the focus
  EXPECT_EQ(vcl::GetCapture(), 0u);
  // The menu's keys never reach the focused control (Alt going down does, as it does anywhere).
  for (const auto& line : FLog.Lines) {
    if (line != "keydown Focus " + std::to_string(vcl::VK_MENU)) {
      EXPECT_EQ(line.rfind("keydown", 0), std::string::npos) << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MenuBarKeysTest,
    ::testing::Values(
        TBarKeyCase{"AltThenDownOpensTheFirstAtItsFirstEntry", vcl::VK_MENU, nullptr, {vcl::VK_DOWN, vcl::VK_RETURN}, "Otevřít"},
        TBarKeyCase{"F10ThenRightAndDown", vcl::VK_F10, nullptr, {vcl::VK_RIGHT, vcl::VK_DOWN, vcl::VK_DOWN, vcl::VK_RETURN}, "Vložit"},
        TBarKeyCase{"LeftWrapsToTheLastEntryWhichEnterClicks", vcl::VK_F10, nullptr, {vcl::VK_LEFT, vcl::VK_RETURN}, "Nápověda"},
        TBarKeyCase{"EscapeLeavesTheBar", vcl::VK_F10, nullptr, {vcl::VK_ESCAPE}, ""},
        TBarKeyCase{"F10LeavesTheBar", vcl::VK_MENU, nullptr, {vcl::VK_RIGHT, vcl::VK_F10}, ""},
        TBarKeyCase{"RightInADropDownMovesToTheNext", vcl::VK_F10, nullptr, {vcl::VK_DOWN, vcl::VK_RIGHT, vcl::VK_RETURN}, "Kopírovat"},
        TBarKeyCase{"LeftInADropDownWrapsToTheLast", vcl::VK_F10, nullptr, {vcl::VK_DOWN, vcl::VK_LEFT, vcl::VK_LEFT, vcl::VK_RETURN}, "Kopírovat"},
        TBarKeyCase{"EscapeInADropDownGoesBackToTheBar", vcl::VK_F10, nullptr, {vcl::VK_DOWN, vcl::VK_ESCAPE, vcl::VK_RIGHT, vcl::VK_RIGHT, vcl::VK_RETURN}, "Nápověda"},
        TBarKeyCase{"EscapeTwiceLeaves", vcl::VK_F10, nullptr, {vcl::VK_DOWN, vcl::VK_ESCAPE, vcl::VK_ESCAPE}, ""},
        TBarKeyCase{"AltAndALetterDropsItsEntry", 0, u"p", {vcl::VK_DOWN, vcl::VK_RETURN}, "Vložit"},
        TBarKeyCase{"AltAndTheLetterOfAnEntryWithoutChildrenClicksIt", 0, u"n", {}, "Nápověda"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(MenuBarTest, AShortCutClicksItsEntryAndKeysWithoutMenuReachTheControl) {
  FLog.Clear();
  FWs.PressKey('O', vcl::ssCtrl);
  Pump();
  EXPECT_EQ(Clicks, std::vector<std::string>{"Otevřít"});
  // Only Ctrl itself reaches the control; the shortcut's key does not.
  for (const auto& line : FLog.Lines)
    if (line != "keydown Focus " + std::to_string(vcl::VK_CONTROL)) EXPECT_EQ(line.rfind("keydown", 0), std::string::npos) << line;
  // A disabled entry's shortcut, or one under a disabled entry, is no shortcut any more.
  File->SetEnabled(false);
  Clicks.clear();
  FWs.PressKey('O', vcl::ssCtrl);
  Pump();
  EXPECT_TRUE(Clicks.empty());
  EXPECT_FALSE(FLog.Lines.empty());  // the control got the key
  // Alt pressed with another key between does not enter the bar.
  FWs.KeyDown(vcl::VK_MENU);
  FWs.PressKey('X', vcl::ssAlt);
  FWs.KeyUp(vcl::VK_MENU);
  Pump();
  EXPECT_FALSE(Bar()->InMenuMode());
}

TEST_F(MenuBarTest, TheMouseDropsSwitchesAndChooses) {
  std::vector<std::string> first, second;
  vcl::TRect dropped;
  Integer selected = -2;
  vcl::TColorRef highlight = 0;
  Later([&] {
    Pump();
    first = DroppedCaptions();
    dropped = Bar()->DropDown()->LevelWindow(0)->BoundsRect();
    selected = Bar()->DropDown()->SelectedIndex(0);  // opened by the mouse: nothing selected yet
    highlight = FWs.PixelAt(Bar()->Handle(), {Bar()->EntryRect(0).Left + 1, 2});
    FWs.MouseMove(Bar()->Handle(), BarCentre(1));  // hovering the next entry switches to it
    Later([&] {
      second = DroppedCaptions();
      vcl::TPopupMenu* d = Bar()->DropDown();
      const vcl::TRect r = d->EntryRect(0, 1);
      FWs.Click(d->LevelWindow(0)->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    });
  });
  FWs.Click(Bar()->Handle(), BarCentre(0));
  Pump();
  EXPECT_EQ(first, (std::vector<std::string>{"Otevřít", "Uložit"}));
  EXPECT_EQ(second, (std::vector<std::string>{"Kopírovat", "Vložit"}));
  const vcl::TPoint under = Bar()->ClientToScreen({Bar()->EntryRect(0).Left, Bar()->EntryRect(0).Bottom});
  EXPECT_EQ(dropped.Left, under.X);
  EXPECT_EQ(dropped.Top, under.Y);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(highlight, vcl::ColorToRGB(vcl::clHighlight));
  EXPECT_EQ(Clicks, std::vector<std::string>{"Vložit"});
  EXPECT_FALSE(Bar()->InMenuMode());
}

TEST_F(MenuBarTest, APressOutsideClosesAndAnEntryWithoutChildrenIsClickedOnRelease) {
  Later([&] { FWs.Click(Focus->Handle(), {5, 5}); });
  FWs.Click(Bar()->Handle(), BarCentre(0));
  Pump();
  EXPECT_TRUE(Clicks.empty());
  EXPECT_FALSE(Bar()->InMenuMode());
  FWs.Click(Bar()->Handle(), BarCentre(2));
  Pump();
  EXPECT_EQ(Clicks, std::vector<std::string>{"Nápověda"});
}

TEST_F(MenuBarTest, AFormFreedByTheChosenEntryIsLeftAlone) {
  // The click of the chosen entry comes after the mode: a handler may free the whole form.
  vcl::TMenuItem* open = File->Items(0);
  open->OnClick = vcl::TNotifyEvent(this, &MenuBarTest::FreeTheForm);
  Later([&] {
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  FWs.PressKey(vcl::VK_F10);
  Pump();
  EXPECT_EQ(FOrm, nullptr);
}
}  // namespace
