// The wait form and its board: made on the first show, the progress bar's room, repainting only
// what changed, closing by the user, a hide that comes while the form is being shown, and the
// manager's default board.
#include <gtest/gtest.h>

#include <functional>

#include "QclTestSupport.h"
#include "components/QCLDialog.h"
#include "components/WaitWinForm.h"
#include "ui/StdCtrls.h"

namespace {

using vcl::Integer;

core::TQvWaitItem WaitItem(const char16_t* ACaption, const char16_t* AText, Integer AMax = -1, Integer APos = 0) {
  core::TQvWaitItem item;
  item.Caption = ACaption;
  item.Text = AText;
  item.Max = AMax;
  item.Position = APos;
  return item;
}

class WaitWinFormTest : public qcltest::QclFixture {
 protected:
  void TearDown() override {
    FBoard->Dispose();
    FBoard = nullptr;
    QclFixture::TearDown();
  }
  vcl::IPtr<qcl::TQvFormWaitWinBoard> FBoard = vcl::New<qcl::TQvFormWaitWinBoard>();
};

TEST_F(WaitWinFormTest, TheProgressBarTakesItsRoomOnlyWhenThereIsProgress) {
  FBoard->Show(WaitItem(u"Import", u"Načítám...", -1));
  qcl::TWaitWinForm* form = FBoard->Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(qcltest::U8(form->Caption()), "Import");
  EXPECT_EQ(qcltest::U8(form->lblText()->Caption()), "Načítám...");
  EXPECT_FALSE(form->barProgress()->Visible());
  qcl::TWaitWinForm designed(nullptr);
  EXPECT_EQ(form->Height(), designed.Height() - 24);
  FBoard->Show(WaitItem(u"Import", u"Řádek 3", 10, 3));
  EXPECT_EQ(FBoard->Form(), form);
  EXPECT_TRUE(form->barProgress()->Visible());
  EXPECT_EQ(form->barProgress()->Max(), 10);
  EXPECT_EQ(form->barProgress()->Position(), 3);
  EXPECT_EQ(form->Height(), designed.Height());
  // Centred in the work area.
  const vcl::TRect area = vcl::Screen()->WorkAreaRect();
  EXPECT_EQ(designed.Left(), area.Left + (area.Width() - designed.Width()) / 2);
  FBoard->Hide();
  EXPECT_EQ(FBoard->Form(), nullptr);
}

// The form's client area is as laid out, inside the window's frame: the full progress bar is
// painted on the screen, its bottom row too.
TEST_F(WaitWinFormTest, TheProgressBarIsPaintedInsideTheClientArea) {
  FBoard->Show(WaitItem(u"Import", u"Řádek 10", 10, 10));
  vcl::Application()->ProcessMessages();
  qcl::TWaitWinForm* form = FBoard->Form();
  ASSERT_NE(form, nullptr);
  qcl::TQCLProgressBar* bar = form->barProgress();
  EXPECT_EQ(form->ClientHeight(), 97);
  EXPECT_LE(bar->Top() + bar->Height(), form->ClientHeight());
  EXPECT_EQ(FWs.PixelAt(bar->Handle(), {bar->Width() / 2, bar->Height() - 3}), vcl::ColorToRGB(vcl::clHighlight));
}

TEST_F(WaitWinFormTest, UpdatingOnlyTheTextRepaintsTheLabelNotTheForm) {
  FBoard->Show(WaitItem(u"Import", u"jedna", -1));
  vcl::Application()->ProcessMessages();
  FWs.ClearPaintLog();
  FBoard->Show(WaitItem(u"Import", u"dvě", -1));
  bool label = false;
  for (const vcl::String& line : FWs.PaintLog()) label = label || line.find(u"dvě") != vcl::String::npos;
  EXPECT_TRUE(label);
  EXPECT_EQ(qcltest::U8(FBoard->Form()->lblText()->Caption()), "dvě");
}

// A wait text is shown as it is: an ampersand in it stays on the screen.
TEST_F(WaitWinFormTest, AnAmpersandOfTheTextIsShownAsItIs) {
  FWs.ClearPaintLog();
  FBoard->Show(WaitItem(u"Import", u"Novák & syn", -1));
  vcl::Application()->ProcessMessages();
  bool shown = false;
  for (const vcl::String& line : FWs.PaintLog())
    shown = shown || line.find(u"\"Novák & syn\"") != vcl::String::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(qcltest::U8(FBoard->Form()->lblText()->DisplayText()), "Novák & syn");
}

TEST_F(WaitWinFormTest, AFormClosedByTheUserIsFreedAndTheNextUpdateMakesANewOne) {
  FBoard->Show(WaitItem(u"Import", u"jedna"));
  qcl::TWaitWinForm* first = FBoard->Form();
  FWs.RequestClose(first->Handle());
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBoard->Form(), nullptr);
  FBoard->Show(WaitItem(u"Import", u"dvě"));
  ASSERT_NE(FBoard->Form(), nullptr);
  EXPECT_EQ(qcltest::U8(FBoard->Form()->lblText()->Caption()), "dvě");
  // WM_USER + 1 closes it too.
  vcl::PostMessage(FBoard->Form()->Handle(), qcl::WM_WAITWIN_CLOSE, 0, 0);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBoard->Form(), nullptr);
}

TEST_F(WaitWinFormTest, AHideWhileTheFormIsBeingShownTakesTheFormAwayAfterTheShow) {
  struct THider : vcl::TObject {
    qcl::TQvFormWaitWinBoard* Board = nullptr;
    void Shown(vcl::TObject*) { Board->Hide(); }
  } hider;
  hider.Board = FBoard.get();
  // The first show makes the form; the hook is put on it before the second show shows it again.
  FBoard->Show(WaitItem(u"Import", u"jedna"));
  FBoard->Form()->Hide();
  FBoard->Form()->OnShow = {&hider, &THider::Shown};
  FBoard->Show(WaitItem(u"Import", u"dvě"));
  EXPECT_EQ(FBoard->Form(), nullptr);
}

TEST_F(WaitWinFormTest, TheManagersDefaultBoardShowsTheFormUntilTheLastStop) {
  qcl::InitializeWaitWinFormUnit();
  core::TQvWaitWinManager& manager = core::WaitWinManager();
  manager.Start(u"Import", u"Načítám...", -1, 0);
  auto* form = Shown<qcl::TWaitWinForm>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crHourGlass);
  manager.Start(u"Import", u"Vnitřní", 5, 0);
  EXPECT_EQ(qcltest::U8(form->lblText()->Caption()), "Vnitřní");
  manager.Stop(0);
  EXPECT_EQ(qcltest::U8(form->lblText()->Caption()), "Načítám...");
  manager.Stop(0);
  EXPECT_EQ(Shown<qcl::TWaitWinForm>(), nullptr);
  EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
  qcl::FinalizeWaitWinFormUnit();
  EXPECT_EQ(manager.ActiveBoard(), nullptr);
}

// A long operation opens a dialog, whose button runs a short operation of its own: the wait window
// of that one comes and goes, and the suspended one stays away until the dialog closes.
TEST_F(WaitWinFormTest, AnOperationRunFromADialogLeavesTheSuspendedWaitWindowAway) {
  qcl::InitializeWaitWinFormUnit();
  core::TQvWaitWinManager& manager = core::WaitWinManager();
  manager.Start(u"Import", u"Načítám...", -1, 0);
  vcl::TForm dialog(nullptr);
  dialog.SetBounds(0, 0, 300, 200);
  auto* check = new vcl::TButton(&dialog);
  check->SetParent(&dialog);
  check->SetBounds(10, 10, 100, 25);
  struct TCheck : vcl::TObject {
    bool InnerShown = false;
    void Click(vcl::TObject*) {
      core::TQvWaitWinManager& m = core::WaitWinManager();
      m.Start(u"Kontrola", u"Kontroluji...", -1, 0);
      InnerShown = m.Top() != nullptr;
      m.Stop(0);
    }
  } checker;
  check->OnClick = vcl::TNotifyEvent(&checker, &TCheck::Click);
  bool formAfter = true;
  vcl::TCursor cursorAfter = vcl::crHourGlass;
  qcltest::Later([&] {
    FWs.Click(check->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();
    formAfter = Shown<qcl::TWaitWinForm>() != nullptr && Shown<qcl::TWaitWinForm>()->Visible();
    cursorAfter = vcl::Screen()->Cursor();
    dialog.SetModalResult(vcl::mrOk);
  });
  qcl::QCLDialog::ShowModal(&dialog, static_cast<vcl::TCustomForm*>(nullptr));
  EXPECT_TRUE(checker.InnerShown);
  EXPECT_FALSE(formAfter);
  EXPECT_EQ(cursorAfter, vcl::crDefault);
  auto* form = Shown<qcl::TWaitWinForm>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(qcltest::U8(form->lblText()->Caption()), "Načítám...");
  manager.StopAll();
  qcl::FinalizeWaitWinFormUnit();
}

// An operation that ends while the dialog that suspended its window is open (its work finished on a
// timer) leaves the suspension to the operation under it: when a later dialog of that one is open,
// a short operation run from it does not bring the suspended window back either.
TEST_F(WaitWinFormTest, AnOperationEndedUnderItsDialogLeavesTheOuterOneSuspendedToTheEnd) {
  qcl::InitializeWaitWinFormUnit();
  core::TQvWaitWinManager& manager = core::WaitWinManager();
  manager.Start(u"Import", u"Načítám...", -1, 0);
  manager.Start(u"Banka", u"Čekám na odpověď...", -1, 0);
  const auto dialog = [&](const std::function<void()>& AWhileOpen) {
    vcl::TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    qcltest::Later([&] {
      AWhileOpen();
      form.SetModalResult(vcl::mrOk);
    });
    qcl::QCLDialog::ShowModal(&form, static_cast<vcl::TCustomForm*>(nullptr));
  };
  const auto waitFormShown = [&] { return Shown<qcl::TWaitWinForm>() != nullptr && Shown<qcl::TWaitWinForm>()->Visible(); };
  bool shownInFirst = true, shownInSecond = true;
  dialog([&] {
    manager.Stop(0);  // the answer came while the dialog was open
    shownInFirst = waitFormShown();
  });
  EXPECT_FALSE(shownInFirst);
  EXPECT_TRUE(waitFormShown()) << "the dialog closed: the import's window is back";
  dialog([&] {
    manager.Start(u"Kontrola", u"Kontroluji...", -1, 0);
    manager.Stop(0);
    shownInSecond = waitFormShown();
  });
  EXPECT_FALSE(shownInSecond);
  ASSERT_NE(manager.Top(), nullptr);
  EXPECT_EQ(manager.Top()->BreakCount, 0);
  EXPECT_TRUE(waitFormShown());
  manager.StopAll();
  qcl::FinalizeWaitWinFormUnit();
}

}  // namespace
