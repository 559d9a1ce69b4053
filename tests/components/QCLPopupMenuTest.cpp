// The component library's popup menu on the headless window system: captions ending in " .." show
// shortened as radio entries, a sub-menu's item fills it as it first opens in a popup, actions
// update before the menu shows, OnExitMenu runs once after the windows are gone and before the
// chosen click, and a second Popup while the menu is open does nothing.
#include "components/QCLPopupMenu.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ImageListACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Graphics.h"
#include "ui/Actions.h"
#include "ui/Forms.h"
#include "ui/PaintDevices.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class PopupMenuTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    MakeMenu();
  }
  /// A menu on the form (a shown one made anew when the last went), which has the focus.
  void MakeMenu() {
    if (!FForm) {
      FForm = new vcl::TForm(nullptr);
      FForm->Show();
    }
    FForm->SetBounds(0, 0, 400, 300);
    FForm->SetFocus();
    vcl::Application()->ProcessMessages();
    menu = new qcl::TQCLPopupMenu(FForm);
    menu->OnExitMenu = vcl::TNotifyEvent(this, &PopupMenuTest::ExitMenu);
  }
  vcl::TMenuItem* Add(const char16_t* ACaption, vcl::TMenuItem* AParent = nullptr) {
    auto* item = new vcl::TMenuItem(FForm);
    item->SetCaption(ACaption);
    item->OnClick = vcl::TNotifyEvent(this, &PopupMenuTest::Click);
    (AParent ? AParent : menu->Items())->Add(item);
    return item;
  }
  std::vector<std::string> PaintedTexts() {
    std::vector<std::string> out;
    for (const String& line : FWs.PaintLog()) {
      const std::string s = vcl::StringToUtf8(line);
      if (s.rfind("PopupMenuLevel", 0) == 0 && s.find(": Text ") != std::string::npos)
        out.push_back(s.substr(s.find('"')));
    }
    return out;
  }

 public:
  void Click(vcl::TObject* Sender) {
    Log.push_back("click " + vcl::StringToUtf8(static_cast<vcl::TMenuItem*>(Sender)->Caption()) +
                  (menu->MenuActive() ? " (open)" : ""));
  }
  void ExitMenu(vcl::TObject* Sender) {
    Log.push_back(std::string(Sender == menu ? "exit" : "exit?") + (menu->PopupMenu() ? " (window)" : ""));
  }
  void FillOnDemand(vcl::TObject* Sender) {
    auto* item = static_cast<vcl::TMenuItem*>(Sender);
    Log.push_back("fill " + std::to_string(item->Count()));
    if (item->Count() == 1) Add(u"Doplněná", item);
  }
  void UpdateAction(vcl::TObject*) { Log.push_back(std::string("update") + (menu->MenuActive() ? " (open)" : "")); }

  qcl::TQCLPopupMenu* menu = nullptr;
  std::vector<std::string> Log;
};

TEST_F(PopupMenuTest, ACaptionEndingInTwoDotsShowsWithoutThemAsARadioEntry) {
  auto* radio = Add(u"Podle data ..");
  radio->SetChecked(true);
  auto* check = Add(u"Mřížka");
  check->SetChecked(true);
  FWs.ClearPaintLog();
  Later([&] {
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  menu->Popup(50, 50);
  const auto texts = PaintedTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].rfind("\"Podle data\"", 0), 0u) << texts[0];
  int dots = 0;
  for (const String& line : FWs.PaintLog()) dots += vcl::StringToUtf8(line).find(": Ellipse ") != std::string::npos;
  EXPECT_GE(dots, 1) << "the radio entry shows a dot, the check entry none";
  EXPECT_EQ(qcl::TQCLCustPopupMenu::ShownCaption(check), u"Mřížka");
  // The item keeps its caption; its click runs after the exit handler.
  EXPECT_EQ(Log, (std::vector<std::string>{"exit", "click Podle data .."}));
}

TEST_F(PopupMenuTest, ASubMenuItemFillsItsChildrenAsItOpens) {
  Add(u"První");
  auto* sub = Add(u"Vnořené");
  Add(u"Stálá", sub);
  sub->OnClick = vcl::TNotifyEvent(this, &PopupMenuTest::FillOnDemand);
  Integer entries = 0;
  Later([&] {
    FWs.PressKey(vcl::VK_UP);
    FWs.PressKey(vcl::VK_RIGHT);
    Later([&] {
      while (menu->EntryItem(1, entries)) ++entries;
      FWs.PressKey(vcl::VK_UP);
      FWs.PressKey(vcl::VK_RETURN);
    });
  });
  menu->Popup(50, 50);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"fill 1", "exit", "click Doplněná"}));
}

// A sub-menu's item is clicked once per popup, when its sub-menu first opens: hovering away and
// back opens the sub-menu again without another click (a handler that appends an entry would grow
// the sub-menu at every hover). The next popup clicks it again.
TEST_F(PopupMenuTest, ASubMenuItemIsClickedOncePerPopupWhateverTheHovering) {
  struct TGrower : vcl::TObject {
    vcl::TComponent* Owner = nullptr;
    int Fills = 0;
    void Grow(vcl::TObject* Sender) {
      ++Fills;
      auto* item = new vcl::TMenuItem(Owner);
      item->SetCaption(u"Doplněná");
      static_cast<vcl::TMenuItem*>(Sender)->Add(item);
    }
  } grower;
  grower.Owner = FForm;
  Add(u"První");
  auto* sub = Add(u"Vnořené");
  Add(u"Stálá", sub);
  sub->OnClick = vcl::TNotifyEvent(&grower, &TGrower::Grow);
  const auto hover = [&](Integer AIndex) {
    const vcl::TRect r = menu->EntryRect(0, AIndex);
    FWs.MouseMove(menu->LevelWindow(0)->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  std::vector<Integer> shown;  // the sub-menu's entries at each opening
  const auto subEntries = [&] {
    Integer n = 0;
    while (menu->EntryItem(1, n)) ++n;
    return n;
  };
  const auto popupHoveringTwice = [&] {
    Later([&] {
      hover(1);
      Later([&] {
        shown.push_back(subEntries());
        hover(0);
        Later([&] {
          EXPECT_EQ(menu->OpenLevels(), 1) << "the sub-menu closed";
          hover(1);
          Later([&] {
            shown.push_back(subEntries());
            menu->CloseMenu();
          });
        });
      });
    });
    menu->Popup(50, 50);
  };
  popupHoveringTwice();
  EXPECT_EQ(grower.Fills, 1);
  EXPECT_EQ(shown, (std::vector<Integer>{2, 2}));
  popupHoveringTwice();
  EXPECT_EQ(grower.Fills, 2);
  EXPECT_EQ(shown, (std::vector<Integer>{2, 2, 3, 3}));
}

TEST_F(PopupMenuTest, ActionsUpdateBeforeTheMenuShowsAndASecondPopupDoesNothing) {
  vcl::TCustomAction action(FForm);
  action.SetCaption(u"Akce");
  action.OnUpdate = vcl::TNotifyEvent(this, &PopupMenuTest::UpdateAction);
  auto* item = Add(u"Akce");
  item->OnClick = {};
  item->SetAction(&action);
  Log.clear();
  Later([&] {
    menu->Popup(10, 10);
    Log.push_back(std::string("window ") + (menu->PopupMenu() ? "shown" : "none"));
    FWs.PressKey(vcl::VK_ESCAPE);
  });
  menu->Popup(50, 50);
  EXPECT_EQ(Log, (std::vector<std::string>{"update", "window shown", "exit"}));
  EXPECT_FALSE(menu->MenuActive());
  EXPECT_EQ(menu->PopupMenu(), nullptr);
}

TEST_F(PopupMenuTest, AMenuWithNothingVisibleEndsAtOnceAndStillTellsItsExit) {
  // Empty, only hidden entries, and entries its OnPopup hides: no window, one exit each time.
  auto* hidden = Add(u"Skrytá");
  hidden->SetVisible(false);
  for (int round = 0; round < 2; ++round) {
    Log.clear();
    menu->Popup(50, 50);
    EXPECT_EQ(Log, (std::vector<std::string>{"exit"}));
    EXPECT_FALSE(menu->MenuActive());
  }
  auto* shown = Add(u"Viditelná");
  struct THider {
    vcl::TMenuItem* Item;
    void Hide(vcl::TObject*) { Item->SetVisible(false); }
  } hider{shown};
  menu->OnPopup = vcl::TNotifyEvent(&hider, &THider::Hide);
  Log.clear();
  menu->Popup(50, 50);
  EXPECT_EQ(Log, (std::vector<std::string>{"exit"}));
  EXPECT_EQ(menu->PopupMenu(), nullptr);
}

// ---- Themed entries: the platform's popup images under a custom style

/// Eleven images of 8 x 8 pixels, each one solid colour.
const vcl::TColor kPopupColours[] = {vcl::clRed,   vcl::clLime,  vcl::clBlue,  vcl::clYellow, vcl::clAqua,  vcl::clMaroon,
                                     vcl::clGreen, vcl::clNavy,  vcl::clOlive, vcl::clTeal,   vcl::clPurple};

class ThemedPopupMenuTest : public PopupMenuTest {
 protected:
  vcl::IPtr<qcl::IQvImageListACe> FImages;
  void SetUp() override {
    PopupMenuTest::SetUp();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        qcl::IQvImageListACe::IID, vcl::New<qcl::TQvImageListACe>().As<vcl::IInterface>());
    FImages = qcl::GlobalImageLists();
  }
  void TearDown() override {
    FImages = nullptr;
    PopupMenuTest::TearDown();
  }
  void ShipPopupImages() {
    FImages->DeleteImageList(u"PopupMenuImages");
    FImages->RegisterImageList(u"PopupMenuImages", SolidImages(kPopupColours, 11, 8), 1, 0xFF00FF);
  }
  /// The colour at (AX, AY) of entry AIndex's rectangle on the first level.
  vcl::TColorRef At(Integer AIndex, Integer AX, Integer AY) {
    const vcl::TRect r = menu->EntryRect(0, AIndex);
    return FWs.PixelAt(menu->LevelWindow(0)->Handle(), {r.Left + AX, r.Top + AY});
  }
  static vcl::TColorRef Colour(Integer AImage) { return vcl::ColorToRGB(kPopupColours[AImage]); }
};

TEST_F(ThemedPopupMenuTest, UnderACustomStyleMarksComeFromThePopupImagesAndEntriesAre25Wider) {
  auto* check = Add(u"Mřížka");
  check->SetChecked(true);
  auto* radio = Add(u"Podle data ..");
  radio->SetChecked(true);
  auto* sub = Add(u"Vnořené");
  Add(u"Uvnitř", sub);
  Add(u"Prostá");
  Integer plainWidth = 0;
  // The system look: the visual layer's marks.
  Later([&] {
    vcl::Application()->ProcessMessages();
    plainWidth = menu->EntryRect(0, 0).Width();
    EXPECT_NE(At(0, 11, 11), Colour(4));
    menu->CloseMenu();
  });
  menu->Popup(50, 50);
  TScopedPlatformStyle look;
  // A custom style without the images (the built-in list is empty): still the visual layer's.
  Later([&] {
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(menu->EntryRect(0, 0).Width(), plainWidth);
    menu->CloseMenu();
  });
  menu->Popup(50, 50);
  ShipPopupImages();
  // Glyphs 8 x 8 at x = 2 + (22 - 8) / 2 = 9, y = (22 - 8) / 2 = 7 of the entry; the arrow at the
  // right edge, 2 pixels in.
  Later([&] {
    vcl::Application()->ProcessMessages();
    const vcl::TRect r = menu->EntryRect(0, 0);
    EXPECT_EQ(r.Width(), plainWidth + 25);
    EXPECT_EQ(At(0, 12, 10), Colour(4)) << "a check entry: image 4";
    EXPECT_EQ(At(1, 12, 10), Colour(8)) << "a radio entry: image 8";
    EXPECT_NE(At(3, 12, 10), Colour(4)) << "an entry that is not checked has no mark";
    EXPECT_EQ(At(2, r.Width() - 6, 10), Colour(0)) << "the sub-menu arrow: image 0";
    // Selected, the marks take their selected images (the keys reach the menu's loop after this
    // step).
    const Integer arrowX = r.Width() - 6;
    FWs.PressKey(vcl::VK_DOWN);
    Later([&, arrowX] {
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(At(0, 12, 10), Colour(6)) << "the selected check entry: image 6";
      FWs.PressKey(vcl::VK_DOWN);
      Later([&, arrowX] {
        vcl::Application()->ProcessMessages();
        EXPECT_EQ(At(1, 12, 10), Colour(10)) << "the selected radio entry: image 10";
        EXPECT_EQ(At(0, 12, 10), Colour(4)) << "the check entry no longer selected";
        FWs.PressKey(vcl::VK_DOWN);
        Later([&, arrowX] {
          vcl::Application()->ProcessMessages();
          EXPECT_EQ(At(2, arrowX, 10), Colour(2)) << "the selected sub-menu entry's arrow: image 2";
          menu->CloseMenu();
        });
      });
    });
  });
  menu->Popup(50, 50);
}

// The sub-menu arrow marks an entry with at least one visible child: one whose children are all
// hidden shows there what an entry without children shows.
TEST_F(ThemedPopupMenuTest, OnlyAnEntryWithAVisibleChildShowsTheSubMenuArrow) {
  Add(u"Uvnitř", Add(u"Vnořené"));
  auto* hiddenOnly = Add(u"Skryté");
  for (const char16_t* caption : {u"První", u"Druhé"}) Add(caption, hiddenOnly)->SetVisible(false);
  auto* mixed = Add(u"Smíšené");
  Add(u"Skryté", mixed)->SetVisible(false);
  Add(u"Viditelné", mixed);
  Add(u"Prostá");
  TScopedPlatformStyle look;
  ShipPopupImages();
  Later([&] {
    vcl::Application()->ProcessMessages();
    const Integer arrowX = menu->EntryRect(0, 0).Width() - 6;
    EXPECT_EQ(At(0, arrowX, 10), Colour(0)) << "a visible child";
    EXPECT_EQ(At(2, arrowX, 10), Colour(0)) << "a visible child after a hidden one";
    EXPECT_NE(At(1, arrowX, 10), Colour(0)) << "only hidden children";
    EXPECT_EQ(At(1, arrowX, 10), At(3, arrowX, 10)) << "as an entry without children";
    menu->CloseMenu();
  });
  menu->Popup(50, 50);
}

// The marks stand ScaleByFont(2) plus half the room the entry leaves beside the image from the
// entry's left: 2 at 96 pixels per inch, 3 at 144 (2 x 17 / 11 rounded).
TEST_F(ThemedPopupMenuTest, TheMarksIndentFollowsTheFontsScale) {
  auto* check = Add(u"Mřížka");
  check->SetChecked(true);
  Add(u"Prostá");
  TScopedPlatformStyle look;
  ShipPopupImages();
  for (const auto& scale : {std::pair<Integer, Integer>{96, 2}, {144, 3}}) {
    const Integer ppi = scale.first, indent = scale.second;
    SCOPED_TRACE(ppi);
    FWs.SetPixelsPerInch(ppi);
    Integer left = -1, expected = 0;
    Later([&] {
      vcl::Application()->ProcessMessages();
      const vcl::TRect r = menu->EntryRect(0, 0);
      const Integer middle = r.Height() / 2;
      for (Integer x = 0; x < 40 && left < 0; ++x)
        if (At(0, x, middle) == Colour(4)) left = x;
      expected = indent + (r.Height() - 8) / 2;
      menu->CloseMenu();
    });
    menu->Popup(50, 50);
    EXPECT_EQ(left, expected);
  }
  FWs.SetPixelsPerInch(96);
}

/// The x of caption ACaption as the first level painted it last (-1 when not painted).
Integer CaptionX(vcl::THeadlessWindowSystem& AWs, const std::string& ACaption) {
  Integer x = -1;
  for (const String& line : AWs.PaintLog()) {
    const std::string s = vcl::StringToUtf8(line);
    const size_t at = s.find(": Text ");
    if (s.rfind("PopupMenuLevel", 0) != 0 || at == std::string::npos || s.find('"' + ACaption + '"') == std::string::npos) continue;
    x = std::atoi(s.c_str() + at + 7);
  }
  return x;
}

// An entry's own image lies in the column before the captions, in the system look (centred in a
// column widened to the image) and with the platform's popup images (from x = 10); the captions
// start after it, for every entry of the menu. Checked, the image is framed in either look (under
// the popup images the check mark it would cover is left out).
TEST_F(ThemedPopupMenuTest, AnEntrysOwnImageStandsBeforeTheCaptionsInEitherLook) {
  const vcl::TColor reds[] = {vcl::clRed};
  qcl::TQCLImageList* own = SolidImages(reds, 1, 20);
  vcl::TScopeExit freeOwn([own] { vcl::TComponent::Free(own); });
  menu->SetImages(own);
  auto* pictured = Add(u"Obrázek");
  pictured->SetImageIndex(0);
  pictured->SetChecked(true);
  Add(u"Bez");
  struct TLook {
    const char* Name;
    bool Styled;
    Integer ImageLeft;  ///< in the entry
  };
  for (const TLook& look : {TLook{"system look: centred in a column of 20 + 6", false, 3}, TLook{"popup images: at x = 10", true, 10}}) {
    SCOPED_TRACE(look.Name);
    std::unique_ptr<TScopedPlatformStyle> style;
    if (look.Styled) {
      style = std::make_unique<TScopedPlatformStyle>();
      ShipPopupImages();
    }
    FWs.ClearPaintLog();
    Later([&] {
      vcl::Application()->ProcessMessages();
      const vcl::TRect r = menu->EntryRect(0, 0);
      const vcl::TColorRef red = vcl::ColorToRGB(vcl::clRed);
      const Integer top = (r.Height() - 20) / 2;
      for (Integer x = look.ImageLeft; x < look.ImageLeft + 20; ++x)
        for (Integer y = top; y < top + 20; ++y) ASSERT_EQ(At(0, x, y), red) << "at " << x << "," << y;
      EXPECT_NE(At(0, look.ImageLeft - 1, top + 10), red);
      EXPECT_GE(CaptionX(FWs, "Obrázek"), r.Left + look.ImageLeft + 20 + 2);
      EXPECT_EQ(CaptionX(FWs, "Bez"), CaptionX(FWs, "Obrázek")) << "one column for all entries";
      // The frame 2 pixels around the image: left of it and above it in the ink, where the entry
      // without an image shows its background.
      const vcl::TColorRef frame = At(0, look.ImageLeft - 2, top + 10);
      EXPECT_NE(frame, At(1, look.ImageLeft - 2, top + 10));
      EXPECT_EQ(At(0, look.ImageLeft + 10, top - 2), frame);
      menu->CloseMenu();
    });
    menu->Popup(50, 50);
  }
}

TEST_F(ThemedPopupMenuTest, AnActionsHintNamesTheListOfItsImageAndAnotherWhileSelected) {
  TScopedPlatformStyle look;
  ShipPopupImages();
  const vcl::TColor greens[] = {vcl::clGreen, vcl::clLime};
  const vcl::TColor blues[] = {vcl::clNavy, vcl::clBlue};
  FImages->RegisterImageList(u"Zelene", SolidImages(greens, 2, 8), 1, 0xFF00FF);
  FImages->RegisterImageList(u"Modre", SolidImages(blues, 2, 8), 1, 0xFF00FF);
  vcl::TCustomAction action(FForm);
  action.SetCaption(u"Akce");
  action.SetImageIndex(1);
  action.SetChecked(true);  // the named image stands in for the check mark
  action.SetHint(u"Spustí akci~Zelene~Modre");
  auto* item = Add(u"Akce");
  item->OnClick = {};
  item->SetAction(&action);
  // One list only: its image in both states.
  const vcl::TColor greys[] = {vcl::clGray, vcl::clSilver};
  FImages->RegisterImageList(u"Sede", SolidImages(greys, 2, 8), 1, 0xFF00FF);
  vcl::TCustomAction single(FForm);
  single.SetCaption(u"Jiná");
  single.SetImageIndex(1);
  single.SetChecked(true);
  single.SetHint(u"Jiná akce~Sede");
  auto* other = Add(u"Jiná");
  other->OnClick = {};
  other->SetAction(&single);
  Add(u"Druhá");
  Later([&] {
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(At(0, 12, 10), vcl::ColorToRGB(vcl::clLime)) << "image 1 of the first list";
    EXPECT_EQ(At(1, 12, 10), vcl::ColorToRGB(vcl::clSilver)) << "image 1 of the one list";
    FWs.PressKey(vcl::VK_DOWN);
    Later([&] {
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(At(0, 12, 10), vcl::ColorToRGB(vcl::clBlue)) << "image 1 of the second list while selected";
      FWs.PressKey(vcl::VK_DOWN);
      Later([&] {
        vcl::Application()->ProcessMessages();
        EXPECT_EQ(At(1, 12, 10), vcl::ColorToRGB(vcl::clSilver)) << "the one list while selected too";
        menu->CloseMenu();
      });
    });
  });
  menu->Popup(50, 50);
}

// A "~" in an action's hint with no name after it names no image list: the checked entry shows its
// check mark as one without a "~" does.
TEST_F(ThemedPopupMenuTest, AHintWithoutAListNameAfterItsTildeKeepsTheCheckMark) {
  TScopedPlatformStyle look;
  ShipPopupImages();
  for (const char16_t* hint : {u"Uloží doklad", u"Uloží doklad~", u"Uloží~~Modre", u"Uloží~ ~"}) {
    SCOPED_TRACE(vcl::StringToUtf8(hint));
    menu->Items()->Clear();
    vcl::TCustomAction action(FForm);
    action.SetImageIndex(1);
    action.SetChecked(true);
    action.SetHint(hint);
    auto* item = Add(u"Akce");
    item->OnClick = {};
    item->SetAction(&action);
    Add(u"Druhá");
    Later([&] {
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(At(0, 12, 10), Colour(4)) << "the check mark";
      menu->CloseMenu();
    });
    menu->Popup(50, 50);
  }
}

TEST_F(PopupMenuTest, ATag255EntryIsARadioEntry) {
  auto* byTag = Add(u"Podle značky");
  byTag->SetTag(255);
  byTag->SetChecked(true);
  vcl::TCustomAction action(FForm);
  action.SetCaption(u"Podle akce");
  action.SetTag(255);
  action.SetChecked(true);
  Add(u"Podle akce")->SetAction(&action);
  auto* check = Add(u"Zaškrtnutá");
  check->SetChecked(true);
  FWs.ClearPaintLog();
  Later([&] { menu->CloseMenu(); });
  menu->Popup(50, 50);
  int dots = 0;
  for (const String& line : FWs.PaintLog()) dots += vcl::StringToUtf8(line).find(": Ellipse ") != std::string::npos;
  EXPECT_EQ(dots, 2) << "two radio dots, the plain check entry gets a check mark";
}

TEST_F(PopupMenuTest, ASubMenuOpensOverTheLast6PixelsOfItsEntryOr3OverItsParentOnTheLeft) {
  auto* sub = Add(u"Vnořené");
  Add(u"Uvnitř", sub);
  const auto openSub = [&](Integer AX, vcl::TRect& AEntry, Integer& AParentLeft, Integer& ASubLeft, Integer& ASubWidth) {
    Later([&] {
      FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RIGHT);
      Later([&] {
        const vcl::TRect r = menu->EntryRect(0, 0);
        const vcl::TPoint tl = menu->LevelWindow(0)->ClientToScreen(r.TopLeft());
        AEntry = {tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height()};
        AParentLeft = menu->LevelWindow(0)->Left();
        ASubLeft = menu->LevelWindow(1) ? menu->LevelWindow(1)->Left() : -1;
        ASubWidth = menu->LevelWindow(1) ? menu->LevelWindow(1)->Width() : -1;
        menu->CloseMenu();
      });
    });
    menu->Popup(AX, 50);
  };
  vcl::TRect entry;
  Integer parentLeft = 0, subLeft = 0, subWidth = 0;
  openSub(50, entry, parentLeft, subLeft, subWidth);
  EXPECT_EQ(subLeft, entry.Right - 6);
  // Near the monitor's right edge the sub-menu opens on the left.
  openSub(1920 - 60, entry, parentLeft, subLeft, subWidth);
  EXPECT_EQ(subLeft, parentLeft - subWidth + 3);
}

TEST_F(PopupMenuTest, AMenuIsPlacedAndBrokenIntoColumnsOnTheMonitorOfItsPoint) {
  // A second monitor, lower than the first, to the right of it.
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}},
                   {vcl::TRect{1920, 0, 3200, 600}, vcl::TRect{1920, 0, 3200, 560}}});
  for (int i = 0; i < 30; ++i) Add((u"Položka " + vcl::IntToStr(i)).c_str());
  vcl::TRect window, first, last;
  Later([&] {
    window = menu->LevelWindow(0)->BoundsRect();
    first = menu->EntryRect(0, 0);
    last = menu->EntryRect(0, 29);
    menu->CloseMenu();
  });
  menu->Popup(2000, 100);
  // 30 entries of 22 pixels do not fit the 560 pixels of its work area: two columns, inside it.
  EXPECT_GT(last.Left, first.Left);
  EXPECT_GE(window.Left, 1920);
  EXPECT_LE(window.Right, 3200);
  EXPECT_LE(window.Bottom, 560);
}

TEST_F(ThemedPopupMenuTest, AnEntryWithALargeImageIsHighEnoughAndItsCaptionStartsAfterIt) {
  TScopedPlatformStyle look;
  ShipPopupImages();
  const vcl::TColor large[] = {vcl::clMaroon};
  qcl::TQCLImageList* images = SolidImages(large, 1, 32, FForm);
  menu->SetImages(images);
  auto* item = Add(u"Velká");
  item->SetImageIndex(0);
  Add(u"Malá");
  Later([&] {
    vcl::Application()->ProcessMessages();
    const vcl::TRect r = menu->EntryRect(0, 0);
    EXPECT_EQ(r.Height(), 32 + 4);
    EXPECT_EQ(menu->EntryRect(0, 1).Height(), vcl::TPopupMenu::kItemHeight);
    // The image at x = 10, centred: its corners inside, the pixels beside it not.
    EXPECT_EQ(At(0, 10, 2), vcl::ColorToRGB(vcl::clMaroon));
    EXPECT_EQ(At(0, 41, 33), vcl::ColorToRGB(vcl::clMaroon));
    EXPECT_NE(At(0, 42, 18), vcl::ColorToRGB(vcl::clMaroon));
    menu->CloseMenu();
  });
  menu->Popup(50, 50);
  // The captions of the level start after the image.
  bool after = false;
  for (const String& line : FWs.PaintLog()) {
    const std::string s = vcl::StringToUtf8(line);
    if (s.find("\"Malá\"") != std::string::npos && s.find(": Text ") != std::string::npos) {
      const int x = std::stoi(s.substr(s.find(": Text ") + 7));
      after = x >= 2 + 10 + 32 + 4;
    }
  }
  EXPECT_TRUE(after);
}

// OnPopup, a sub-menu's filling click or OnExitMenu that closes the form for good takes the menu
// (owned by the form) and its items with it: the popup ends there, and the entry chosen before is
// not clicked.
TEST_F(PopupMenuTest, AHandlerThatClosesTheFormEndsThePopupWithoutTouchingTheMenu) {
  enum THandler { hOnPopup, hSubMenuClick, hOnExitMenu };
  for (const THandler handler : {hOnPopup, hSubMenuClick, hOnExitMenu}) {
    SCOPED_TRACE(handler);
    if (!FForm) MakeMenu();
    mvtest::TFormCloser closer(&FForm);
    Add(u"První");
    auto* sub = Add(u"Vnořené");
    Add(u"Stálá", sub);
    menu->OnExitMenu = {};
    switch (handler) {
      case hOnPopup: menu->OnPopup = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close); break;
      case hSubMenuClick: sub->OnClick = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close); break;
      case hOnExitMenu: menu->OnExitMenu = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close); break;
    }
    Log.clear();
    // Down onto the first entry, then Enter chooses it; Right opens the sub-menu of the second.
    if (handler != hOnPopup) Later([&] {
      if (handler == hSubMenuClick) FWs.PressKey(vcl::VK_UP);
      else FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(handler == hSubMenuClick ? vcl::VK_RIGHT : vcl::VK_RETURN);
    });
    menu->Popup(50, 50);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
    EXPECT_TRUE(Log.empty()) << "nothing clicked after the form went";
    vcl::Application()->ProcessMessages();
  }
  MakeMenu();
}

/// A sub-menu's filling click that builds the menu anew: the item it fills and the entries shown go.
struct TMenuRebuilder : vcl::TObject {
  qcl::TQCLPopupMenu* Menu = nullptr;
  vcl::TComponent* Owner = nullptr;
  bool Whole = true;  ///< every item anew; else only the clicked item goes
  int Fills = 0;
  void Fill(vcl::TObject* Sender) {
    ++Fills;
    if (!Whole) {
      static_cast<vcl::TMenuItem*>(Sender)->Free();
      return;
    }
    Menu->Items()->Clear();
    auto* item = new vcl::TMenuItem(Owner);
    item->SetCaption(u"Nová");
    Menu->Items()->Add(item);
  }
};

// A filling click that frees the item it fills, or every item of the menu: the popup ends as
// cancelled, by the key or the hover that opened the sub-menu, and touches none of the freed items.
// The next popup shows the menu as it is now.
TEST_F(PopupMenuTest, ASubMenuFillThatBuildsTheMenuAnewEndsThePopup) {
  for (const bool whole : {true, false})
    for (const bool byKey : {true, false}) {
      SCOPED_TRACE(std::string(whole ? "whole menu" : "the item itself") + (byKey ? ", Right" : ", hover"));
      menu->Items()->Clear();
      Add(u"První");
      auto* sub = Add(u"Vnořené");
      Add(u"Stálá", sub);
      Add(u"Poslední");
      TMenuRebuilder rebuilder;
      rebuilder.Menu = menu;
      rebuilder.Owner = FForm;
      rebuilder.Whole = whole;
      sub->OnClick = vcl::TNotifyEvent(&rebuilder, &TMenuRebuilder::Fill);
      Log.clear();
      Later([&] {
        if (byKey) {
          FWs.PressKey(vcl::VK_DOWN);
          FWs.PressKey(vcl::VK_DOWN);
          FWs.PressKey(vcl::VK_RIGHT);
        } else {
          const vcl::TRect r = menu->EntryRect(0, 1);
          FWs.MouseMove(menu->LevelWindow(0)->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        }
        FWs.PressKey(vcl::VK_UP);
        FWs.PressKey(vcl::VK_RETURN);
      });
      menu->Popup(50, 50);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(rebuilder.Fills, 1);
      EXPECT_FALSE(menu->MenuActive());
      EXPECT_EQ(Log, std::vector<std::string>{"exit"}) << "ended as cancelled: nothing clicked";
      Later([&] {
        Integer entries = 0;
        while (menu->EntryItem(0, entries)) ++entries;
        EXPECT_EQ(entries, whole ? 1 : 2);
        menu->CloseMenu();
      });
      menu->Popup(50, 50);
    }
}

}  // namespace
