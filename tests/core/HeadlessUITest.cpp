/*
 * Runs message boxes, modal forms and the wait window against a backend that takes its answers
 * from a queue and records what it was asked. A TQvScopedUIBackend makes a backend the current one
 * until its scope ends, so answers must be queued before the call that uses them.
 */
#include "core/HeadlessUI.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace core;

namespace {

TEST(HeadlessUI, AnswersInOrderAndRefusesUnscriptedQuestions) {
  TQvHeadlessUIBackend ui;
  TQvScopedUIBackend installed(&ui);
  ui.AnswerNext(mrYes);
  ui.AnswerNext(mrCancel);
  EXPECT_EQ(QCLMessageBox::Show(u"a", u"1", mdConfirm, mdbYesNo, 0, 0, false, nullptr, 0), mrYes);
  EXPECT_EQ(QCLDialog::ShowModal(nullptr, nullptr), mrCancel);
  EXPECT_EQ(ui.PendingAnswers(), 0u);
  // An OK-only box needs no script; a question and a modal form do.
  EXPECT_EQ(QCLMessageBox::Show(u"a", u"2", mdInformation, mdbOk, 0, 0, false, nullptr, 0), mrOk);
  // The queue is empty by now, so a question raises instead of getting a made-up answer.
  EXPECT_THROW(QCLMessageBox::Show(u"a", u"3", mdConfirm, mdbYesNoCancel, 0, 0, false, nullptr, 0),
               EQvNoUserInterface);
  EXPECT_THROW(QCLDialog::ShowModal(nullptr, nullptr), EQvNoUserInterface);
  EXPECT_EQ(ui.MessageBoxes().size(), 3u);  // the refused one is recorded too
  EXPECT_EQ(ui.ModalForms().size(), 2u);
}

TEST(HeadlessUI, ScopesRestoreThePreviousBackend) {
  TQvHeadlessUIBackend outer, inner;
  {
    TQvScopedUIBackend a(&outer);
    {
      TQvScopedUIBackend b(&inner);
      EXPECT_EQ(UIBackend(), &inner);
    }
    EXPECT_EQ(UIBackend(), &outer);
  }
  EXPECT_EQ(UIBackend(), nullptr);
}

TEST(HeadlessUI, ManagerEndingWithAnArmedTimerDisarmsIt) {
  TQvHeadlessUIBackend ui;
  TQvScopedUIBackend installed(&ui);
  {
    TQvWaitWinManager manager;
    manager.Start(u"A", u"", 0, 300);
    // The manager ends at the brace below with its timer still armed. The backend outlives it, so
    // its event list can still be read afterwards.
    EXPECT_EQ(ui.ArmedTimer(manager), 300);
  }
  ASSERT_FALSE(ui.WaitEvents().empty());
  EXPECT_EQ(ui.WaitEvents().back(), u"disarm");
}

}  // namespace
