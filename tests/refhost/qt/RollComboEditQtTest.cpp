// The code-list edits on the Qt window plugin (Qt's offscreen platform): a form with the edits
// "Banka" and "Země" over the reference host's rolls and their connected labels. Real key events
// type "08"; the suggestion list appears once the delay has passed, with the typed part in bold;
// Enter takes the suggestion. A multi-choice edit's text is shown compacted. The pictures go under
// the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "businessui/MenuMerger.h"
#include "businessui/QALStrings.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvRollComboEditPopup.h"
#include "refhost/RefRoll.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdLabels.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;
using businessui::TQvCustRollComboEdit;

void Pump(int AMilliseconds = 0) {
  QElapsedTimer clock;
  clock.start();
  do {
    Application()->ProcessMessages();
    if (AMilliseconds) QThread::msleep(10);
  } while (clock.elapsed() < AMilliseconds);
  Application()->ProcessMessages();
}

void Key(QWidget* AWidget, int AKey, const QString& AText = {}) {
  qttest::Key(AWidget, AKey, AText);
  Pump();
}

void TypeDigits(QWidget* AWidget, const QString& AText) {
  for (QChar c : AText) Key(AWidget, c == ',' ? Qt::Key_Comma : c == ' ' ? Qt::Key_Space : Qt::Key_0 + (c.unicode() - '0'), QString(c));
}

using qttest::Screen;

/// The reference host's context with the banks' and the countries' rolls.
vcl::IPtr<core::IQvContext> NewRollsContext() {
  auto host = vcl::New<refhost::TRefRollContext>();
  host->AddRoll(refhost::kBanksRollClassID, refhost::NewBanksRoll().As<dynsql::IQvRoll>());
  host->AddRoll(refhost::kCountriesRollClassID, refhost::NewCountriesRoll().As<dynsql::IQvRoll>());
  return host.As<core::IQvContext>();
}

class QtRollComboEdit : public qttest::NativeWindowsHeadlessUI {};

TEST_F(QtRollComboEdit, TypingShowsSuggestionsInBoldAndEnterFillsCodeAndName) {
  auto context = NewRollsContext();

  auto* form = new TForm(nullptr);
  form->SetName(u"RollEditsForm");
  form->SetCaption(u"Bankovní spojení");
  form->SetBounds(40, 40, 520, 200);
  const auto caption = [&](const char16_t* AText, Integer ALeft, Integer ATop, Integer AWidth) {
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetBounds(ALeft, ATop, AWidth, 17);
    l->SetCaption(AText);
    return l;
  };
  const auto edit = [&](const char16_t* AName, const vcl::TGUID& AClassID, Integer ATop, TLabel* AConnected) {
    auto* e = new TQvCustRollComboEdit(form);
    e->SetName(AName);
    e->SetParent(form);
    e->SetBounds(90, ATop, 110, 23);
    e->SetClassID(AClassID);
    e->OnGetContext = [context](TObject*) { return context; };
    e->SetConnectedControl(AConnected);
    e->SetConnectedControlField(u"Name");
    return e;
  };
  caption(u"Banka", 16, 20, 70);
  caption(u"Země", 16, 56, 70);
  caption(u"Banky", 16, 92, 70);
  auto* bankName = caption(u"", 212, 20, 280);
  auto* countryName = caption(u"", 212, 56, 280);
  auto* compacted = caption(u"", 212, 92, 280);
  auto* bank = edit(u"edBank", refhost::kBanksRollClassID, 16, bankName);
  auto* country = edit(u"edCountry", refhost::kCountriesRollClassID, 52, countryName);
  auto* banks = edit(u"edBanks", refhost::kBanksRollClassID, 88, nullptr);
  banks->SetMultiChoice(true);
  banks->SetWhisperer(false);
  country->SetDataText(u"0000000001");
  form->Show();
  bank->SetFocus();
  Pump();

  QWidget* top = qttest::FindWidget("RollEditsForm");
  QWidget* bankWidget = qttest::FindWidget("edBank");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bankWidget, nullptr);
  TypeDigits(bankWidget, QStringLiteral("08"));
  auto* popup = dynamic_cast<businessui::TQvRollComboEditPopup*>(bank->GetPopup());
  ASSERT_NE(popup, nullptr);
  Pump(300);
  EXPECT_FALSE(bank->IsPopupVisible()) << "not before the delay";
  Pump(500);
  ASSERT_TRUE(bank->IsPopupVisible());
  EXPECT_EQ(popup->ItemCount(), 1);
  // The drop-down is the other visible top-level window.
  QWidget* popupWidget = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != top && w->isVisible()) popupWidget = w;
  ASSERT_NE(popupWidget, nullptr);
  const std::string dir = qttest::ShotDir().string();
  ASSERT_TRUE(Screen(top, {popupWidget}).save(QString::fromStdString(dir + "/qt_roll_combo_suggestions.png")));

  Key(bankWidget, Qt::Key_Return, "\r");
  EXPECT_FALSE(bank->IsPopupVisible());
  EXPECT_EQ(bank->Text(), u"0800");
  EXPECT_EQ(StringToUtf8(bankName->Caption()), "Česká spořitelna");
  EXPECT_EQ(StringToUtf8(countryName->Caption()), "Česká republika");

  banks->SetText(u"0100, 0300, 0100");
  compacted->SetCaption(businessui::QALToken::CompactTokenedMultiChoiceString(banks->Text()));
  EXPECT_EQ(compacted->Caption(), u"0100(2); 0300");
  Pump();
  ASSERT_TRUE(Screen(top, {}).save(QString::fromStdString(dir + "/qt_roll_combo_chosen.png")));
  form->Free();
}

// The edit's menu from the keyboard: Shift+F10 and the context-menu key, pressed as real keys on
// the focused edit, open the edit's own menu under its left edge; what it offers is checked while
// it is open, then Escape closes it. F10 alone opens nothing.
TEST_F(QtRollComboEdit, ShiftF10AndTheMenuKeyOpenTheEditsMenuUnderIt) {
  auto context = NewRollsContext();
  auto* form = new TForm(nullptr);
  form->SetName(u"RollMenuForm");
  form->SetCaption(u"Banka");
  form->SetBounds(40, 40, 360, 160);
  auto* bank = new TQvCustRollComboEdit(form);
  bank->SetName(u"edMenuBank");
  bank->SetParent(form);
  bank->SetBounds(20, 20, 140, 23);
  bank->SetClassID(refhost::kBanksRollClassID);
  bank->OnGetContext = [context](TObject*) { return context; };
  bank->SetText(u"0800");
  form->Show();
  bank->SetFocus();
  Pump();
  QWidget* bankWidget = qttest::FindWidget("edMenuBank");
  ASSERT_NE(bankWidget, nullptr);

  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  const Case cases[] = {
      {"F10 alone", Qt::Key_F10, Qt::NoModifier, false},
      {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
      {"the context-menu key", Qt::Key_Menu, Qt::NoModifier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool opened = false;
    std::vector<std::string> shown;
    TPoint at{-1, -1};
    // While the menu's loop runs: note what it shows, keep its picture, close it with Escape.
    auto id = std::make_shared<Cardinal>(0);
    *id = SetTimerProc(50, [&, id] {
      KillTimerProc(*id);
      businessui::TQvPopupMenu* menu = bank->RollMenu();
      if (!menu || !menu->MenuActive()) return;
      opened = true;
      at = menu->PopupPoint();
      for (Integer i = 0; i < menu->Items()->Count(); ++i)
        if (menu->Items()->Items(i)->Visible()) shown.push_back(StringToUtf8(menu->Items()->Items(i)->Caption()));
      QWidget* popup = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QStringLiteral("PopupMenuLevel0")) popup = w;
      if (!popup) return;
      if (c.key == Qt::Key_Menu)
        popup->grab().toImage().save(QString::fromStdString((qttest::ShotDir() / "qt_roll_combo_menu_key.png").string()));
      // Sent, not pumped here: the menu's own loop takes the key.
      qttest::Key(popup, Qt::Key_Escape);
    });
    qttest::Key(bankWidget, c.key, {}, c.modifiers);
    Pump(150);
    KillTimerProc(*id);
    EXPECT_EQ(opened, c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(at, bank->ClientToScreen({0, bank->Height()})) << "under the edit's left edge";
    const std::vector<std::string> expected{"Kopírovat do schránky", "Vybrat vše", "-", "Nastavit zobrazení",
                                            "Výchozí nastavení zobrazení", "Otevřít agendu pro dohledání detailů", "-",
                                            "Vyčistit"};
    EXPECT_EQ(shown, expected);
    ASSERT_NE(bank->RollMenu(), nullptr);
    EXPECT_FALSE(bank->RollMenu()->MenuActive()) << "Escape closed it";
    EXPECT_TRUE(bank->Focused()) << "the focus is back in the edit";
    EXPECT_EQ(StringToUtf8(bank->Text()), "0800");
  }
  form->Free();
}

}  // namespace
