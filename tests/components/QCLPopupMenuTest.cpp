// The component library's popup menu on the headless window system: captions ending in " .." show
// shortened as radio entries, a sub-menu's item fills it as it opens, actions update before the
// menu shows, OnExitMenu runs once after the windows are gone and before the chosen click, and a
// second Popup while the menu is open does nothing.
#include "components/QCLPopupMenu.h"

#include <string>
#include <vector>

#include "QclTestSupport.h"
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

}  // namespace
