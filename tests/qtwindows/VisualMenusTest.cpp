// Pictures of menus on real Qt windows (Qt's offscreen platform), kept as PNGs in the screenshot
// folder: the data navigator's "Více" menu (the action buttons that did not fit, the edit buttons
// greyed while the navigator is read-only; a real click on an entry chooses it), a form's menu
// bar above a row of tool buttons with a drop-down open, and a tool bar with captions, a checked
// button, a separator and a split drop-down button under the mouse.
#include <gtest/gtest.h>

#include "qtwindows/QtPictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include "components/QvDBNavigator.h"
#include "controls/VCLSpeedButton.h"
#include "memdata/QvMemoryData.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/WindowHandles.h"

namespace {

using qtpictures::Shot;
using qtpictures::TopWidget;

class QtMenus : public qtpictures::TQtPicturesTest {
 public:
  std::vector<qcl::TQvNavigateBtn> clicked;
  void NavClick(vcl::TObject*, qcl::TQvNavigateBtn B) { clicked.push_back(B); }
  int helpClicks = 0;
  void HelpClick(vcl::TObject*) { ++helpClicks; }
};

TEST_F(QtMenus, TheNavigatorsMoreMenuShowsItsEntriesAndTakesARealClick) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  data.AppendRecord({vcl::Variant(1)});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  vcl::TForm form(nullptr);
  form.SetName(u"MenusPicture");
  form.SetCaption(u"Navigátor");
  form.SetBounds(100, 100, 320, 200);
  auto* nav = new qcl::TQvDBNavigator(&form);
  nav->SetParent(&form);
  nav->SetBounds(8, 8, 290, 25);
  nav->SetDataSource(&source);
  nav->SetButtonCaption(qcl::qvnbUser1, u"&Tisk");
  nav->SetButtonCaption(qcl::qvnbUser2, u"&Export");
  nav->SetAllwaysEnabledUser(qcl::qvnbUser1, true);
  nav->SetAllwaysEnabledUser(qcl::qvnbUser2, true);
  nav->SetVisibleButtons(qcl::kDefaultNavButtons | qcl::NavButton(qcl::qvnbUser1) | qcl::NavButton(qcl::qvnbUser2));
  nav->SetReadOnly(true);
  nav->OnClick = {this, &QtMenus::NavClick};
  form.Show();
  qtpictures::Settle();
  ASSERT_TRUE(nav->DropDownButton()->Visible());

  bool shot = false;
  vcl::Integer entries = 0;
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(50, [&, id] {
    vcl::KillTimerProc(*id);
    qcl::TQCLPopupMenu* menu = nav->DropDownPopup();
    while (menu->EntryItem(0, entries)) ++entries;
    QWidget* popup = TopWidget(u"PopupMenuLevel0");
    ASSERT_NE(popup, nullptr);
    shot = Shot(popup, "navigator_more_menu.png");
    // A real click on the last entry (the second user button).
    const vcl::TRect r = menu->EntryRect(0, entries - 1);
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, popup->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, popup->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
    QApplication::sendEvent(popup, &release);
  });
  nav->DropDownButton()->Click();
  EXPECT_TRUE(shot);
  EXPECT_GE(entries, 2);
  EXPECT_FALSE(nav->DropDownPopup()->MenuActive());
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], qcl::qvnbUser2);
  qtpictures::Settle();
}


// A form with a main menu and a row of tool buttons: the menu bar above the tool row, its first
// drop-down open under its entry (both kept as pictures); a real click on the last entry of the bar.
TEST_F(QtMenus, AFormWithAMenuBarAndAToolRow) {
  vcl::TForm form(nullptr);
  form.SetName(u"MenuBarPicture");
  form.SetCaption(u"Bankovní výpisy");
  form.SetBounds(100, 100, 420, 240);
  auto* menu = new vcl::TMainMenu(&form);
  const auto add = [&](vcl::TMenuItem* AParent, const char16_t* ACaption, const char16_t* AShortCut = u"") {
    auto* item = new vcl::TMenuItem(&form);
    item->SetCaption(ACaption);
    item->SetShortCut(vcl::TextToShortCut(AShortCut));
    AParent->Add(item);
    return item;
  };
  vcl::TMenuItem* file = add(menu->Items(), u"&Soubor");
  add(file, u"&Otevřít výpis...", u"Ctrl+O");
  add(file, u"&Uložit", u"Ctrl+S");
  add(file, u"-");
  add(file, u"&Konec");
  vcl::TMenuItem* edit = add(menu->Items(), u"Ú&pravy");
  add(edit, u"&Kopírovat", u"Ctrl+C");
  add(menu->Items(), u"&Nápověda")->OnClick = vcl::TNotifyEvent(this, &QtMenus::HelpClick);
  form.SetMenu(menu);
  auto* tools = new vcl::TPanel(&form);
  tools->SetParent(&form);
  tools->SetAlign(vcl::alTop);
  tools->SetHeight(28);
  tools->SetBevelOuter(vcl::bvNone);
  vcl::Integer x = 2;
  for (const char16_t* caption : {u"Nový", u"Otevřít", u"Uložit", u"Tisk"}) {
    auto* b = new qvcl::TVCLSpeedButton(&form);
    b->SetParent(tools);
    b->SetFlat(true);
    b->SetCaption(caption);
    b->SetBounds(x, 2, 60, 24);
    x += 62;
  }
  form.Show();
  qtpictures::Settle();
  ASSERT_NE(form.MenuBar(), nullptr);
  EXPECT_EQ(tools->Top(), vcl::TMenuBar::kRowHeight);
  EXPECT_TRUE(qtpictures::Shot(u"MenuBarPicture", "menu_bar_form.png"));

  bool shot = false, shotForm = false;
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(50, [&, id] {
    vcl::KillTimerProc(*id);
    QWidget* popup = TopWidget(u"PopupMenuLevel0");
    ASSERT_NE(popup, nullptr);
    shot = Shot(popup, "menu_bar_dropdown.png");
    shotForm = Shot(u"MenuBarPicture", "menu_bar_form_dropped.png");
    // Closing the drop-down from outside ends the bar's menu mode too.
    form.MenuBar()->DropDown()->CloseMenu();
  });
  form.SetFocus();
  form.MenuBar()->TrackMenu(0, true);
  EXPECT_TRUE(shot);
  EXPECT_TRUE(shotForm);
  EXPECT_FALSE(form.MenuBar()->InMenuMode());

  // A real click on the entry without a drop-down clicks it.
  QWidget* top = TopWidget(u"MenuBarPicture");
  ASSERT_NE(top, nullptr);
  const vcl::TRect r = form.MenuBar()->EntryRect(2);
  const vcl::TPoint at = form.ScreenToClient(form.MenuBar()->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
  QWidget* target = top->childAt(at.X, at.Y);
  ASSERT_NE(target, nullptr);
  const QPoint local = target->mapFrom(top, QPoint(at.X, at.Y));
  QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
  qtpictures::Settle();
  EXPECT_EQ(helpClicks, 1);
}

TEST_F(QtMenus, AToolBarWithCaptionsACheckedButtonAndASplitDropDown) {
  vcl::TForm form(nullptr);
  form.SetName(u"ToolBarPicture");
  form.SetCaption(u"Platební příkazy");
  form.SetBounds(100, 100, 420, 160);
  auto* bar = new vcl::TToolBar(&form);
  bar->SetParent(&form);
  bar->SetShowCaptions(true);
  bar->SetAutoSize(true);
  auto* menu = new vcl::TPopupMenu(&form);
  const auto add = [&](const char16_t* ACaption, vcl::TToolButtonStyle AStyle) {
    auto* b = new vcl::TToolButton(&form);
    b->SetCaption(ACaption);
    b->SetStyle(AStyle);
    b->SetParent(bar);
    return b;
  };
  add(u"Nový", vcl::tbsButton);
  add(u"Otevřít", vcl::tbsButton);
  add(u"", vcl::tbsSeparator);
  add(u"Náhled", vcl::tbsCheck)->SetDown(true);
  add(u"Export", vcl::tbsDropDown)->SetDropdownMenu(menu);
  add(u"Smazat", vcl::tbsButton)->SetEnabled(false);
  form.Show();
  qtpictures::Settle();
  // The mouse over the split button shows both its parts raised.
  const vcl::TRect r = bar->ItemRect(4);
  bar->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  qtpictures::Settle();
  EXPECT_EQ(bar->MouseHotItem(), 4);
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_TRUE(qtpictures::Shot(u"ToolBarPicture", "tool_bar_form.png"));
}

}  // namespace
