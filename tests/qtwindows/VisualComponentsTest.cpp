// Pictures of what the component library shows on real Qt windows (Qt's offscreen platform): a
// parent form under the veil while a message box is open over it, a message box whose text is
// taller than the screen and scrolls, and the component library's labels (a link, text reading
// upwards and downwards), page controls with their tabs on the left, right and bottom, captions
// turned along side tabs, a control box's popup with the controls that did not fit. Kept as PNGs in
// the screenshot folder under the build folder.
#include <gtest/gtest.h>

#include "qtwindows/QtPictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "businessui/CtlFunc.h"
#include "components/ChoiceDialog.h"
#include "components/ControlBox.h"
#include "components/QCLAction.h"
#include "components/QCLActionListController.h"
#include "components/QCLCheckAction.h"
#include "components/QCLComboButton.h"
#include "components/QCLControls.h"
#include "components/QCLDelayedEvent.h"
#include "components/QCLDialog.h"
#include "components/QCLMessageBoxForm.h"
#include "components/QCLMultiAction.h"
#include "components/QCLScrollBox.h"
#include "components/QCLSeparatorAction.h"
#include "components/QvPageControl.h"
#include "components/WindowedUI.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Actions.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"

namespace {

using qtpictures::Settle;
using qtpictures::Shot;
using qtpictures::ShotDir;
using qtpictures::TopWidget;

/// While ABox is open: AAct runs once it is shown, then Enter closes it; Escape after 30 s.
void WhileOpen(qcl::TQCLMessageBoxForm& ABox, vcl::TCustomForm* AParent, const std::function<void()>& AAct) {
  bool acted = false;
  const auto start = std::chrono::steady_clock::now();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = TopWidget(ABox.Name());
    if (!w) return;
    if (!acted) {
      acted = true;
      AAct();
    }
    const bool late = std::chrono::steady_clock::now() - start > std::chrono::seconds(30);
    QKeyEvent press(QEvent::KeyPress, late ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier, late ? "\x1b" : "\r");
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &press);
  });
  timer.start(50);
  EXPECT_EQ(qcl::QCLDialog::ShowModal(&ABox, AParent), vcl::mrOk);
  EXPECT_TRUE(acted);
}

class QtComponentPictures : public qtpictures::TQtPicturesTest {};

// The user clicks a dialog's button whose action runs through the queued click and presses Escape in
// the same burst of input: the dialog closes before the queued click comes, its caller frees it
// with its actions, and the queued click then runs nothing. A plain action on the platform's button
// and a multi-action on a combo button queue their clicks the same way.
class QtQueuedClick : public qtpictures::TQtPicturesTest, public ::testing::WithParamInterface<bool> {
 public:
  void Run(vcl::TObject*) { ++FRuns; }
  void RunItem(vcl::TObject*, vcl::Integer) { ++FRuns; }

 protected:
  int FRuns = 0;
};

TEST_P(QtQueuedClick, AClickQueuedBeforeItsDialogWasFreedRunsNothing) {
  auto* dialog = new vcl::TForm(nullptr);
  dialog->SetName(u"QueuedClickDialog");
  dialog->SetBounds(100, 100, 320, 120);
  vcl::TWinControl* ok = nullptr;
  if (GetParam()) {
    auto* action = new qcl::TQvMultiAction(dialog);
    action->Items()->Add(u"Uložit");
    action->Items()->Add(u"Uložit jako");
    action->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &QtQueuedClick::RunItem);
    auto* combo = new qcl::TQvComboButton(dialog);
    combo->SetAction(action);
    combo->OnClick =
        qcl::TComboButtonOnClickEvent(action, &qcl::TQCLCustMultiAction::StandardMultiClickEvent);
    ok = combo;
  } else {
    auto* action = new qcl::TQCLAction(dialog);
    action->SetCaption(u"Uložit");
    action->OnExecute = vcl::TNotifyEvent(this, &QtQueuedClick::Run);
    auto* button = new qcl::TQvButton(dialog);
    button->SetAction(action);
    button->OnClick = vcl::TNotifyEvent(static_cast<qcl::TQCLCustAction*>(action),
                                        &qcl::TQCLCustAction::StandardClickEvent);
    ok = button;
  }
  ok->SetName(u"QueuedClickOk");
  ok->SetParent(dialog);
  ok->SetBounds(10, 10, 140, 25);
  auto* cancel = new vcl::TButton(dialog);
  cancel->SetParent(dialog);
  cancel->SetBounds(170, 10, 100, 25);
  cancel->SetCaption(u"Storno");
  cancel->SetCancel(true);
  cancel->SetModalResult(vcl::mrCancel);
  bool clicked = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* button = qttest::FindWidget("QueuedClickOk");
    if (!button || !button->isVisible()) return;
    if (clicked) {  // the burst did not close the dialog: Escape again, so that the test ends
      QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
      QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : button, &again);
      return;
    }
    clicked = true;
    const QPoint at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : button, &escape);
  });
  timer.start(20);
  EXPECT_EQ(qcl::QCLDialog::ShowModal(dialog, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrCancel);
  timer.stop();
  EXPECT_TRUE(clicked);
  dialog->Free();
  Settle();
  EXPECT_EQ(FRuns, 0);
  EXPECT_EQ(qcl::DelayedEventCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, QtQueuedClick, ::testing::Values(false, true), [](const auto& AInfo) {
  return std::string(AInfo.param ? "MultiAction" : "Action");
});

TEST_F(QtComponentPictures, TheParentIsVeiledWhileAMessageBoxIsOpenOverIt) {
  vcl::TForm parent(nullptr);
  parent.SetName(u"VeilParent");
  parent.SetCaption(u"Příkazy k úhradě");
  parent.SetBounds(100, 100, 480, 300);
  auto* label = new vcl::TLabel(&parent);
  label->SetParent(&parent);
  label->SetBounds(20, 20, 400, 20);
  label->SetCaption(u"Tento text zakrývá závoj, dokud je dialog otevřený.");
  parent.Show();
  qcl::TQCLMessageBoxForm box(u"Dotaz", u"Pokračovat?", u"", core::mdConfirm, core::mdbOk, 0, 0, 0);
  WhileOpen(box, &parent, [&] {
    EXPECT_TRUE(Shot(u"VeilParent", "veiled_parent.png"));
    EXPECT_TRUE(Shot(box.Name(), "veil_dialog.png"));
  });
  EXPECT_TRUE(Shot(u"VeilParent", "unveiled_parent.png"));
}

TEST_F(QtComponentPictures, ATextTallerThanTheScreenScrolls) {
  vcl::String tall;
  for (int i = 1; i <= 120; ++i) tall += u"Řádek " + vcl::IntToStr(i) + u" dlouhé zprávy o chybě\r\n";
  qcl::TQCLMessageBoxForm box(u"Chyba", tall, u"", core::mdError, core::mdbOk, 0, 0, 0);
  ASSERT_NE(box.ScrollBox(), nullptr);
  WhileOpen(box, nullptr, [&] {
    EXPECT_TRUE(Shot(box.Name(), "tall_message_box.png"));
    box.ScrollBox()->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
    box.ScrollBox()->Update();
    EXPECT_TRUE(Shot(box.Name(), "tall_message_box_scrolled.png"));
  });
}

TEST_F(QtComponentPictures, LabelsReadAcrossAsALinkUpwardsAndDownwards) {
  vcl::TForm form(nullptr);
  form.SetName(u"Labels");
  form.SetCaption(u"Popisky");
  form.SetBounds(100, 100, 360, 220);
  auto* panel = new qcl::TQCLPanel(&form);
  panel->SetParent(&form);
  panel->SetAlign(vcl::alClient);
  panel->SetPanelColorScheme(qcl::pcWizardWhite);
  auto* plain = new qcl::TQCLLabel(&form);
  plain->SetParent(panel);
  plain->SetBounds(60, 20, 10, 10);
  plain->SetCaption(u"Číslo účtu:");
  auto* link = new qcl::TQCLLabel(&form);
  link->SetParent(panel);
  link->SetBounds(60, 50, 10, 10);
  link->SetCaption(u"Otevřít výpis");
  link->SetStyle(qcl::TQCLCustLabel::lsLink);
  auto* up = new qcl::TQCLLabel(&form);
  up->SetParent(panel);
  up->SetVerticalUp(true);
  up->SetBounds(16, 20, 10, 10);
  up->SetCaption(u"Nahoru čteno");
  auto* down = new qcl::TQCLLabel(&form);
  down->SetParent(panel);
  down->SetVerticalDown(true);
  down->SetBounds(320, 20, 10, 10);
  down->SetCaption(u"Dolů čteno");
  form.Show();
  Settle();
  EXPECT_GT(up->Height(), up->Width());
  EXPECT_GT(down->Height(), down->Width());
  EXPECT_TRUE(Shot(u"Labels", "labels.png"));
}

TEST_F(QtComponentPictures, SideTabsReadAlongTheirTabs) {
  vcl::TForm form(nullptr);
  form.SetName(u"SideTabs");
  form.SetCaption(u"Záložky po stranách");
  form.SetBounds(100, 100, 560, 420);
  const char16_t* captions[] = {u"Příkazy", u"&Výpisy", u"Nastavení"};
  struct Place {
    qvcl::TTabPosition position;
    bool own;
    vcl::TRect bounds;
  };
  const Place places[] = {{qvcl::tpLeft, true, vcl::Rect(8, 8, 268, 200)},
                          {qvcl::tpRight, true, vcl::Rect(284, 8, 544, 200)},
                          {qvcl::tpLeft, false, vcl::Rect(8, 208, 268, 380)},
                          {qvcl::tpBottom, true, vcl::Rect(284, 208, 544, 380)}};
  std::vector<qcl::TQvPageControl*> controls;
  for (const Place& p : places) {
    auto* pages = new qcl::TQvPageControl(&form);
    pages->SetParent(&form);
    pages->SetBoundsRect(p.bounds);
    pages->SetTabPosition(p.position);
    for (const char16_t* caption : captions) {
      auto* sheet = new qcl::TQvTabSheet(&form);
      sheet->SetPageControl(pages);
      sheet->SetCaption(caption);
      auto* label = new vcl::TLabel(&form);
      label->SetParent(sheet);
      label->SetBounds(12, 12, 100, 16);
      label->SetCaption(vcl::String(u"Stránka ") + vcl::StripAccelChars(caption));
    }
    if (p.own) pages->SetOwnerDrawTabs();
    pages->SetActivePageIndex(1);
    controls.push_back(pages);
  }
  form.Show();
  Settle();
  for (qcl::TQvPageControl* pages : controls) {
    const vcl::TRect tab = pages->TabRect(0);
    if (pages->TabPosition() != qvcl::tpBottom) {
      EXPECT_GT(tab.Height(), tab.Width()) << "side tabs stand";
    }
  }
  EXPECT_TRUE(Shot(u"SideTabs", "side_tabs.png"));
}

TEST_F(QtComponentPictures, TheMoreButtonOpensThePopupWithTheControlsThatDidNotFit) {
  vcl::TForm form(nullptr);
  form.SetName(u"ControlBoxForm");
  form.SetCaption(u"Akce");
  form.SetBounds(100, 100, 200, 160);
  auto* box = new qcl::TQvControlBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 100, 100);
  const char16_t* captions[] = {u"Nový", u"Otevřít", u"Uložit", u"Tisk", u"Zavřít"};
  for (int i = 0; i < 5; ++i) {
    auto* b = new qcl::TQvButton(&form);
    b->SetParent(box);
    b->SetCaption(captions[i]);
    b->SetBounds(i + 1, i + 1, 80, 25);
  }
  box->SetMoreButtonShow(true);
  form.Show();
  Settle();
  ASSERT_NE(box->MoreButton(), nullptr);
  ASSERT_EQ(box->MoreButton()->Parent(), box);
  box->MoreButton()->Click();
  Settle();
  ASSERT_TRUE(box->MoreForm()->Visible());
  EXPECT_TRUE(Shot(u"ControlBoxForm", "control_box.png"));
  EXPECT_TRUE(Shot(u"MoreForm", "control_box_popup.png"));
}

// A page control whose pages show only their own actions in a side control box: buttons, a check
// box, a combo button with its drop-down part; the window is too short for all of them, so the box
// shows its more button, and the popup holds the rest.
TEST_F(QtComponentPictures, EachPageShowsItsOwnActionsBesideItAndTheRestBehindTheMoreButton) {
  vcl::TForm form(nullptr);
  form.SetName(u"ActionPage");
  form.SetCaption(u"Platební příkazy");
  form.SetBounds(100, 100, 460, 170);
  auto* box = new qcl::TQvControlBox(&form);
  box->SetParent(&form);
  box->SetAlign(vcl::alRight);
  box->SetWidth(110);
  box->SetMoreButtonShow(true);
  auto* pages = new qcl::TQvPageControl(&form);
  pages->SetParent(&form);
  pages->SetAlign(vcl::alClient);
  const char16_t* names[] = {u"Prikazy", u"Vypisy"};
  const char16_t* captions[] = {u"Příkazy", u"Výpisy"};
  qcl::TQvTabSheet* sheets[2] = {};
  for (int i = 0; i < 2; ++i) {
    sheets[i] = new qcl::TQvTabSheet(&form);
    sheets[i]->SetName(names[i]);
    sheets[i]->SetPageControl(pages);
    sheets[i]->SetCaption(captions[i]);
  }
  auto* list = new vcl::TActionList(&form);
  const auto add = [&](auto* AAction, const char16_t* ACaption, const char16_t* ACategory) {
    AAction->SetCaption(ACaption);
    AAction->SetCategory(ACategory);
    AAction->SetActionList(list);
    return AAction;
  };
  add(new qcl::TQCLAction(&form), u"Nový příkaz", u"Prikazy");
  add(new qcl::TQCLAction(&form), u"Otevřít", u"Prikazy");
  add(new qcl::TQCLCustSeparatorAction(&form), u"-", u"Prikazy");
  add(new qcl::TQCLCustCheckAction(&form), u"Jen neodeslané", u"Prikazy")->SetChecked(true);
  auto* print = add(new qcl::TQvMultiAction(&form), u"Tisk", u"*");
  print->Items()->Add(u"Seznam příkazů");
  print->Items()->Add(u"Detail příkazu");
  add(new qcl::TQCLAction(&form), u"Odeslat", u"Prikazy");
  add(new qcl::TQCLAction(&form), u"Smazat", u"Prikazy");
  add(new qcl::TQCLAction(&form), u"Načíst výpis", u"Vypisy");
  auto* controller = new qcl::TQvActionListController(&form);
  controller->SetControlBox(box);
  controller->SetActionList(list);
  pages->SetActionListController(controller);
  ASSERT_TRUE(pages->ShowPage(sheets[0]));
  form.Show();
  Settle();
  ASSERT_NE(box->MoreButton(), nullptr);
  EXPECT_TRUE(box->MoreButton()->Visible()) << "the window is too short for every action";
  EXPECT_TRUE(Shot(u"ActionPage", "action_page.png"));
  box->MoreButton()->Click();
  Settle();
  ASSERT_TRUE(box->MoreForm()->Visible());
  EXPECT_TRUE(Shot(u"MoreForm", "action_page_more.png"));
  box->MoreForm()->Close();
  Settle();
  // The other page shows only its own action and the one of every page.
  ASSERT_TRUE(pages->ShowPage(sheets[1]));
  Settle();
  EXPECT_TRUE(Shot(u"ActionPage", "action_page_statements.png"));
}

TEST_F(QtComponentPictures, TheChoiceDialogShowsItsChoicesAndTheHintOfTheSelectedOne) {
  vcl::TForm parent(nullptr);
  parent.SetName(u"ChoiceParent");
  parent.SetCaption(u"Tisk dokladů");
  parent.SetBounds(100, 100, 500, 360);
  parent.Show();
  Settle();
  bool shot = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = TopWidget(u"ChoiceDialogForm");
    if (!w) return;
    if (!shot) {
      Settle();
      shot = Shot(w, "choice_dialog.png");
    }
    // Then Escape closes it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &press);
  });
  timer.start(50);
  const std::vector<vcl::String> items{u"Seznam dokladů", u"", u"Detail dokladu", u"Souhrn za období"};
  const vcl::Integer chosen = qcl::ExecuteChoiceDialog(
      &parent, u"Tisk", items, 2, 0,
      u"Vytiskne seznam všech vybraných dokladů.\r\nVytiskne doklad se všemi položkami a jejich poznámkami, "
      u"jak byly zapsány.\r\nVytiskne součty za zvolené období.");
  EXPECT_EQ(chosen, -1);
  EXPECT_TRUE(shot);
}

// Hundreds of choices: the dialog keeps to the screen, each choice on its own line, and the choices
// scroll; Up on the first choice goes round to the last, which scrolls into view.
TEST_F(QtComponentPictures, TheChoiceDialogWithHundredsOfChoicesScrollsThemOnTheScreen) {
  vcl::TForm parent(nullptr);
  parent.SetName(u"ChoiceParent");
  parent.SetBounds(100, 100, 500, 360);
  parent.Show();
  Settle();
  std::vector<vcl::String> items;
  for (int i = 0; i < 300; ++i) items.push_back(u"Výpis z účtu číslo " + vcl::IntToStr(i + 1));
  int step = 0;
  bool first = false, last = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = TopWidget(u"ChoiceDialogForm");
    if (!w) return;
    Settle();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    if (step == 0) {
      first = Shot(w, "choice_dialog_many.png");
      qtpictures::Key(focus, Qt::Key_Up);
    } else if (step == 1) {
      last = Shot(w, "choice_dialog_many_last.png");
      qtpictures::Key(focus, Qt::Key_Return, "\r");
    }
    ++step;
  });
  timer.start(50);
  EXPECT_EQ(qcl::ExecuteChoiceDialog(&parent, u"Výpis", items, 0, 0, u""), 299);
  EXPECT_TRUE(first);
  EXPECT_TRUE(last);
}

TEST_F(QtComponentPictures, CharactersInPixelsCountEveryTenthAtTheFontsWidestCharacter) {
  // Real fonts: the widest character is wider than "W", which the deterministic font cannot show.
  vcl::TForm form(nullptr);
  auto* edit = new vcl::TEdit(&form);
  edit->SetParent(&form);
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*edit->Font());
  const vcl::TFontMetrics metrics = canvas.FontMetrics();
  const vcl::Integer w = canvas.TextWidth(u"W");
  ASSERT_GT(metrics.MaxCharWidth, w);
  EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(edit, 25, businessui::dtAverage),
            25 * metrics.AveCharWidth + 2 * metrics.MaxCharWidth);
  EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(edit, 25, businessui::dtMax), 25 * w);
}

}  // namespace

#include "components/QvDBNavigator.h"
#include "datasets/DBFields.h"
#include "memdata/QvMemoryData.h"

namespace {

// Navigators with long captions: an action button's caption set on the shown bar lays it out again
// (what does not fit goes behind "Více"), and move buttons showing text in their 24 pixels end their
// captions in an ellipsis instead of losing letters at both ends. Enabled, narrow, disabled and
// read-only bars in one picture.
TEST_F(QtComponentPictures, LongNavigatorCaptionsStayInTheirButtons) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  for (int i = 1; i <= 5; ++i) data.AppendRecord({vcl::Variant(i)});
  data.First();
  vcl::TDataSource source;
  source.SetDataSet(&data);
  vcl::TForm form(nullptr);
  form.SetName(u"NavForm");
  form.SetCaption(u"Navigátor");
  form.SetBounds(100, 100, 620, 200);
  qcl::TQvDBNavigator* navs[4];
  for (int i = 0; i < 4; ++i) {
    auto* nav = new qcl::TQvDBNavigator(&form);
    nav->SetParent(&form);
    nav->SetBounds(8, 8 + i * 40, i == 1 ? 300 : 600, 28);
    nav->SetVisibleButtons(qcl::kDefaultNavButtons | qcl::NavButtons({qcl::qvnbUser1, qcl::qvnbUser2}));
    nav->SetButtonCaption(qcl::qvnbUser1, u"Vytisknout všechny vybrané platební příkazy najednou");
    nav->SetButtonCaption(qcl::qvnbUser2, u"Odeslat");
    nav->SetAllwaysEnabledUser(qcl::qvnbUser1, true);
    nav->SetDataSource(&source);
    navs[i] = nav;
  }
  navs[2]->SetEnabled(false);
  navs[3]->SetReadOnly(true);
  navs[3]->SetBtnMoveCaptionType(qcl::qvnbtText);
  form.Show();
  Settle();
  QWidget* top = TopWidget(u"NavForm");
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(Shot(top, "navigator_long_captions.png"));
  for (qcl::TQvDBNavigator* nav : {navs[0], navs[1], navs[2]}) {
    EXPECT_TRUE(nav->DropDownButton()->Visible()) << "the long caption does not fit";
    EXPECT_FALSE(nav->GetButton(qcl::qvnbUser1)->Visible());
  }
}

}  // namespace
