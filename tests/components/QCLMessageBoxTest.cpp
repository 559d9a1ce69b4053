// The message-box form and service on the headless window system.
#include "components/QCLMessageBox.h"

#include "QclTestSupport.h"
#include "components/DialogWaitWinBoard.h"
#include "components/QCLDialog.h"
#include "components/QCLMessageBoxForm.h"
#include "components/QCLScrollBox.h"
#include "ui/Clipbrd.h"
#include "ui/StdCtrls.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;
using vcl::String;

// Tests how the message box is laid out, answers keys and clicks, copies itself, beeps, and picks
// its thread, parent and monitor. Some tests build a TQCLMessageBoxForm directly and read its
// controls; others go through the QCLMessageBox service, whose call returns only once the box is
// answered. Because a modal call blocks the test, keys and clicks are queued on the window system,
// or callbacks handed to Later, before that call. Values that exist only while a box is open are
// copied out by those callbacks and checked after the call returns. FWs comes from the fixture and
// is the desktop used throughout, except where a test installs its own window system.
class MessageBoxTest : public QclFixture {};

TEST_F(MessageBoxTest, ButtonSetsCaptionsResultsAndTheDefault) {
  // defaultButton counts from 1 while defaultIndex counts from 0, so 2 on Yes/No marks index 1.
  // With 0 the choice depends on the set: the sets with a Yes button fall back to Yes, while OK
  // and Retry/Cancel get no default. A position past the end, such as 3 on Yes/No, behaves like 0
  // and gives index 0.
  struct Case {
    core::TMsgDlgButtons buttons;
    core::TMsgDlgParams params;
    vcl::Integer defaultButton;
    std::vector<std::string> captions;
    std::vector<vcl::Integer> results;
    int defaultIndex;  // -1: none
  };
  const Case cases[] = {
      {core::mdbOk, 0, 0, {"OK"}, {vcl::mrOk}, -1},
      {core::mdbOkCancel, 0, 2, {"OK", "&Storno"}, {vcl::mrOk, vcl::mrCancel}, 1},
      {core::mdbYesNo, 0, 0, {"&Ano", "&Ne"}, {vcl::mrYes, vcl::mrNo}, 0},
      {core::mdbYesNo, 0, 2, {"&Ano", "&Ne"}, {vcl::mrYes, vcl::mrNo}, 1},
      {core::mdbYesNo, 0, 3, {"&Ano", "&Ne"}, {vcl::mrYes, vcl::mrNo}, 0},
      {core::mdbYesNoCancel, 0, 0, {"&Ano", "&Ne", "&Storno"}, {vcl::mrYes, vcl::mrNo, vcl::mrCancel}, 0},
      {core::mdbRetryCancel, 0, 0, {"&Opakovat", "&Storno"}, {vcl::mrRetry, vcl::mrCancel}, -1},
      {core::mdbAbortRetryIgnore, 0, 3, {"&Přerušit", "&Opakovat", "&Ignorovat"}, {3, 4, 5}, 2},
      {core::mdbYesYesAllCancel, 0, 0, {"&Ano", "Ano &vše", "&Storno"}, {6, 14, 2}, 0},
      {core::mdbOk, core::mdpHelp, 0, {"OK", "Nápověda"}, {vcl::mrOk, 0}, -1},
  };
  // The forms are only constructed here, never shown, so captions, results and positions must
  // already be final when the constructor returns. The Help row expects a modal result of 0, the
  // value with which a VCL button does not close its form.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.buttons << ", default " << c.defaultButton);
    qcl::TQCLMessageBoxForm box(u"Dotaz", u"Text", u"", core::mdConfirm, c.buttons, c.defaultButton, c.params, 0);
    // A fatal check, because the loop below indexes box.Buttons() by the number of expected
    // captions.
    ASSERT_EQ(box.Buttons().size(), c.captions.size());
    for (size_t i = 0; i < c.captions.size(); ++i) {
      qcl::TQCLButton* b = box.ButtonOf(box.Buttons()[i]);
      EXPECT_EQ(U8(b->Name()), "btn" + std::to_string(i));
      EXPECT_EQ(U8(b->Caption()), c.captions[i]);
      EXPECT_EQ(b->ModalResult(), c.results[i]);
      // For a defaultIndex of -1 the comparison is false at each position, so the row demands that
      // no button is the default.
      EXPECT_EQ(b->Default(), static_cast<int>(i) == c.defaultIndex);
    }
    // The row stands at the right of the bottom panel, in order, with the copy button at the left.
    for (size_t i = 1; i < box.Buttons().size(); ++i)
      EXPECT_LT(box.ButtonOf(box.Buttons()[i - 1])->Left(), box.ButtonOf(box.Buttons()[i])->Left());
    // The right edge of the last button stays 6 pixels inside the panel whatever the number of
    // buttons, so the row is anchored on the right.
    qcl::TQCLButton* last = box.ButtonOf(box.Buttons().back());
    EXPECT_EQ(last->Left() + last->Width(), box.BottomPanel()->Width() - 6);
  }
}

TEST_F(MessageBoxTest, EscapeAndTheCloseButtonAnswerOnlyWhereOkOrCancelIsThere) {
  struct Case {
    core::TMsgDlgButtons buttons;
    vcl::Integer escape;  // the answer after Escape; 0: Escape does nothing and Yes is clicked after it
  };
  // The rule under test: Cancel answers if the set has it, otherwise a lone OK does, and a set
  // with neither cannot be dismissed this way. Yes/No and Abort/Retry/Ignore are the two sets of
  // the last kind.
  const Case cases[] = {
      {core::mdbOk, vcl::mrOk}, {core::mdbOkCancel, vcl::mrCancel}, {core::mdbYesNoCancel, vcl::mrCancel},
      {core::mdbYesNo, 0}, {core::mdbAbortRetryIgnore, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    // All three keys are queued before Show and are consumed in this order by its modal loop.
    // Return comes last so that a box that ignored the first two still closes instead of blocking
    // the test.
    FWs.PressKey(vcl::VK_ESCAPE);
    FWs.PressKey(vcl::VK_F4, vcl::ssAlt);
    FWs.Wait(1);
    // Escape and Alt+F4 are ignored by a box without OK and Cancel: then its first button answers.
    FWs.PressKey(vcl::VK_RETURN);
    const vcl::Integer answer =
        qcl::QCLMessageBox::Show(u"Dotaz", u"Smazat?", core::mdConfirm, c.buttons, 1, 0, false, nullptr, 0);
    // A box closed by Escape leaves the later keys in the queue. They are drained here, or they
    // would reach the box of the next case and answer it too early.
    vcl::Application()->ProcessMessages();
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
    if (c.escape != 0) {
      EXPECT_EQ(answer, c.escape);
    } else {
      // The expected answer is taken from the first button of the set, which was also passed as
      // default button 1: Yes for Yes/No, Abort for Abort/Retry/Ignore.
      EXPECT_EQ(answer, qcl::MsgDlgButtonModalResult(qcl::MsgDlgButtonsOf(c.buttons, 0)[0]));
    }
  }
}

TEST_F(MessageBoxTest, CtrlCCopiesTheBoxInTheCopyLayout) {
  // Copying must leave the box open, since the Tab and Space queued after it still have to move
  // the focus from the first button and click the second.
  FWs.PressKey('C', vcl::ssCtrl);
  FWs.PressKey(vcl::VK_TAB);
  FWs.PressKey(vcl::VK_SPACE);  // the second button, "Ne"
  EXPECT_EQ(qcl::QCLMessageBox::Show(u"Dotaz\r\n", u"Uložit A&B?\r\n\r\n", core::mdConfirm, core::mdbYesNo, 0, 0,
                                     false, nullptr, 0),
            vcl::mrNo);
  const std::string dashes(27, '-');
  // The caption's single trailing line break is dropped, and of the text's two one is dropped, so
  // "Uložit A&B?" is followed by one break of its own plus the one the layout adds. Button
  // captions lose their accelerator mark and are each followed by three spaces, while the
  // ampersand of the text appears doubled.
  EXPECT_EQ(U8(vcl::Clipboard()->AsText()), dashes + "\r\nDotaz\r\n" + dashes + "\r\nUložit A&&B?\r\n\r\n" + dashes +
                                                "\r\nAno   Ne   \r\n" + dashes + "\r\n");
}

TEST_F(MessageBoxTest, LayoutGrowsWithTheTextAndKeepsItBesideTheIcon) {
  qcl::TQCLMessageBoxForm small(u"C", u"Krátce.", u"", core::mdInformation, core::mdbOk, 0, 0, 0);
  String longText;
  // The sentence is 51 characters long with its final space, so the text reaches 612 characters,
  // with plenty of spaces to wrap at.
  for (int i = 0; i < 12; ++i) longText += u"Elektronický platební příkaz byl úspěšně vytvořen. ";
  qcl::TQCLMessageBoxForm large(u"C", longText, u"", core::mdError, core::mdbOk, 0, 0, 0);
  // The narrowest box is 140 wide and 82 above the bottom panel.
  EXPECT_GE(small.ClientWidth(), 140);
  // The one-line text is lower than the icon, so the icon decides the height: 25 + 32 + 25 = 82.
  EXPECT_EQ(small.ClientHeight(), 82 + small.BottomPanel()->Height());
  // A long text wraps at 482 - 25 - 10 - 40 - 32 pixels and the box grows downwards, not wider.
  EXPECT_LE(large.MessageLabel()->Width(), 482 - 25 - 10 - 40 - 32 + 1);
  EXPECT_LE(large.ClientWidth(), 482);
  EXPECT_GT(large.MessageLabel()->DisplayLines().size(), 3u);
  // Once the text is higher than the icon, the label replaces it in the sum, with the same 25
  // pixels above and below.
  EXPECT_EQ(large.ClientHeight(), 25 + large.MessageLabel()->Height() + 25 + large.BottomPanel()->Height());
  for (qcl::TQCLMessageBoxForm* box : {&small, &large}) {
    EXPECT_EQ(box->Icon()->Left(), 25);
    EXPECT_EQ(box->MessageLabel()->Left(), 25 + 32 + 10);
    // Only a lower bound, because a label lower than the icon may be placed further down than the
    // margin.
    EXPECT_GE(box->MessageLabel()->Top(), 25);
  }
}

TEST_F(MessageBoxTest, MoreShowsTheAdditionalText) {
  qcl::TQCLMessageBoxForm box(u"Chyba", u"Soubor nelze načíst.", u"Disk je plný.", core::mdError, core::mdbOk, 0, 0, 0);
  qcl::TQCLButton* more = nullptr;
  // The button that reveals the additional text is not part of Buttons(), so it is looked up by
  // component name among the components the form owns.
  for (vcl::Integer i = 0; i < box.ComponentCount(); ++i)
    if (box.Components(i)->Name() == u"btn2") more = dynamic_cast<qcl::TQCLButton*>(box.Components(i));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(U8(more->Caption()), "Více");
  const vcl::Integer before = box.ClientHeight();
  // Click is called directly on a form that was never shown, so the relayout has to work without a
  // running modal loop.
  more->Click();
  EXPECT_FALSE(more->Visible());
  // The additional text is appended to the same label, after a blank line and a heading, and the
  // button hides itself because it has nothing more to reveal.
  EXPECT_EQ(U8(box.MessageLabel()->Caption()), "Soubor nelze načíst.\r\n\r\nDoplňující informace:\r\nDisk je plný.");
  EXPECT_GT(box.ClientHeight(), before);
}

// The user clicks "Více" in a shown box: the text and the additional text keep every "&" on the
// screen, and the copy keeps the label's caption with the ampersands doubled.
TEST_F(MessageBoxTest, AfterMoreTheAmpersandsOfBothTextsStillShow) {
  std::vector<std::string> painted;
  Later([&] {
    auto* box = Shown<qcl::TQCLMessageBoxForm>();
    ASSERT_NE(box, nullptr);
    qcl::TQCLButton* more = nullptr;
    for (vcl::Integer i = 0; i < box->ComponentCount(); ++i)
      if (box->Components(i)->Name() == u"btn2") more = dynamic_cast<qcl::TQCLButton*>(box->Components(i));
    ASSERT_NE(more, nullptr);
    // Clearing the log before the click leaves only what is painted from then on, so text drawn
    // before the box was extended cannot satisfy the checks.
    FWs.ClearPaintLog();
    FWs.Click(more->Handle(), {5, 5});
    // The second callback is scheduled after the click, so it runs once the box has been extended.
    // It must use only variables of the test body, because box and more are locals of the outer
    // callback and are gone by then.
    Later([&] {
      for (const String& l : FWs.PaintLog())
        if (U8(l).find(": Text ") != std::string::npos) painted.push_back(U8(l));
      FWs.PressKey('C', vcl::ssCtrl);
      FWs.PressKey(vcl::VK_RETURN);
    });
  });
  EXPECT_EQ(qcl::QCLMessageBox::ShowAdvanced(u"Chyba", u"Import R&D selhal.", u"Soubor A&B je zamčený.",
                                             core::mdError, core::mdbOk, 1, 0, nullptr, 0),
            vcl::mrOk);
  // The quotes are part of the match, so a painted line has to equal the text exactly. "Import
  // R&&D selhal." or a line with the ampersand swallowed as an accelerator would not count.
  auto shows = [&](const std::string& AText) {
    return std::any_of(painted.begin(), painted.end(), [&](const std::string& ALine) {
      return ALine.find("\"" + AText + "\"") != std::string::npos;
    });
  };
  EXPECT_TRUE(shows("Import R&D selhal.")) << "the text";
  EXPECT_TRUE(shows("Soubor A&B je zamčený.")) << "the additional text";
  const std::string copied = U8(vcl::Clipboard()->AsText());
  EXPECT_NE(copied.find("Import R&&D selhal.\r\n\r\nDoplňující informace:\r\nSoubor A&&B je zamčený."),
            std::string::npos)
      << copied;
}

TEST_F(MessageBoxTest, TrailingLineBreaksLoseOnlyOne) {
  // A "\r\n" pair counts as one break and goes as a unit, so "a\r\n\r\n" keeps one pair. The
  // reversed "\n\r" is not a pair: only the final "\r" goes, leaving "a\n". Text without a break,
  // and empty text, come back unchanged.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"a\r\n\r\n", "a\r\n"}, {u"a\r", "a"}, {u"a\n", "a"}, {u"a\n\r", "a\n"}, {u"a", "a"}, {u"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(U8(qcl::WithoutTrailingLineBreak(in)), out) << U8(in);
}

TEST_F(MessageBoxTest, TheSeamShowsTheFormAndANonInteractiveProcessIsRefused) {
  FWs.PressKey(vcl::VK_RETURN);
  // This call goes through the core namespace rather than qcl, and the window event checked next
  // proves that the real form was shown behind it.
  EXPECT_EQ(core::QCLMessageBox::Show(u"VelloncourtBank", u"Hotovo.", core::mdInformation, core::mdbOk, 0, 0, false,
                                      nullptr, 0),
            vcl::mrOk);
  EXPECT_NE(std::find(FWs.WindowEvents().begin(), FWs.WindowEvents().end(), u"show MessageForm"), FWs.WindowEvents().end());

  FInteractive->SetToNonInteractive();
  // No key is queued for this part, since the call has to throw before it opens anything. The
  // event count taken here proves that afterwards.
  const size_t events = FWs.WindowEvents().size();
  try {
    qcl::QCLMessageBox::Show(u"VelloncourtBank", u"Hotovo.", core::mdInformation, core::mdbOk, 0, 0, false, nullptr, 0);
    FAIL() << "no box in a process that is not interactive";
  } catch (const project::ECannotShowWindow& e) {
    // The exception message carries both the caption and the text of the refused box, so its
    // content is still available to whoever catches it.
    EXPECT_EQ(U8(e.Message()), "Okno VelloncourtBank: Hotovo.\r\n nelze modálně zobrazit");
  }
  EXPECT_EQ(FWs.WindowEvents().size(), events) << "no window was made";
}

// A parent form object that answers No for every box it is asked to show.
struct TNoParent : vcl::TInterfacedObject, project::IQvParentForm {
  VCL_INTERFACES(vcl::TInterfacedObject, project::IQvParentForm)
  int Shown = 0;
  // Returns an answer without showing the dialog, so no input is needed, and checks that the
  // object handed over is the message box form itself.
  vcl::Integer ShowModalOnMe(vcl::TCustomForm* ADialog) override {
    ++Shown;
    EXPECT_NE(dynamic_cast<qcl::TQCLMessageBoxForm*>(ADialog), nullptr);
    return vcl::mrNo;
  }
  vcl::TCustomForm* GetParentForm() override { return nullptr; }
};

TEST_F(MessageBoxTest, EveryTypeButAConfirmationBeepsAndTheParentCanShowTheBox) {
  struct TRow {
    core::TMsgDlgType Type;
    bool WithBeep;
    int Beeps;
  };
  // The flag and the type are alternatives and do not add up: a warning with the flag set still
  // beeps once, and only a confirmation without the flag stays silent.
  const TRow rows[] = {{core::mdConfirm, false, 0}, {core::mdConfirm, true, 1}, {core::mdInformation, false, 1},
                       {core::mdError, false, 1}, {core::mdWarning, true, 1}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Type);
    const auto before = vcl::MessageBeepCount();
    FWs.PressKey(vcl::VK_RETURN);
    qcl::QCLMessageBox::ShowMessage(u"C", u"T", row.Type, row.WithBeep, nullptr, 0);
    EXPECT_EQ(vcl::MessageBeepCount() - before, static_cast<vcl::Cardinal>(row.Beeps));
  }

  // A parent form object shows the box itself.
  auto parent = vcl::New<TNoParent>();
  // No key is queued, and the default of a Yes/No set is Yes, so mrNo can only have come from the
  // parent object.
  EXPECT_EQ(qcl::QCLMessageBox::Show(u"C", u"T", core::mdConfirm, core::mdbYesNo, 0, 0,
                                     parent.As<project::IQvParentForm>(), false, 0),
            vcl::mrNo);
  EXPECT_EQ(parent->Shown, 1);

  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::QCLMessageBox::ShowFmt(u"C", u"Soubor %s\r\nnelze načíst.", {vcl::String(u"a.txt")}, core::mdError,
                                        core::mdbOk, 0, 0, false, nullptr, 0),
            vcl::mrOk);
  // The width matches the 32 pixels that the layout test reserves for the icon.
  auto icon = qcl::QCLMessageBox::CreateIcon(core::mdInformation);
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_TRUE(icon->Transparent());
}

TEST_F(MessageBoxTest, AWorkersBoxShowsOnTheMainThreadAndTheAnswerReachesTheWorker) {
  TActivationThreads<qcl::TQCLMessageBoxForm> shown;
  const auto before = vcl::MessageBeepCount();
  // The keys are queued from the test's thread before the worker starts. Tab leaves the default
  // Yes, so the expected No cannot be mistaken for a default answer.
  FWs.PressKey(vcl::VK_TAB);
  FWs.PressKey(vcl::VK_SPACE);  // Ne
  vcl::Integer answer = 0;
  // The worker writes answer through a captured reference, and the test reads it only after
  // RunOnServedWorker has returned.
  EXPECT_EQ(RunOnServedWorker([&] {
              answer = qcl::QCLMessageBox::Show(u"Dotaz", u"Smazat záznam?", core::mdWarning, core::mdbYesNo, 0, 0,
                                                false, static_cast<vcl::TCustomForm*>(nullptr), 0);
            }),
            "");
  EXPECT_EQ(answer, vcl::mrNo);
  // Without this check the loop below would pass on an empty list, that is, if no activation had
  // been recorded.
  EXPECT_FALSE(shown.OnMainThread.empty());
  for (bool onMain : shown.OnMainThread) EXPECT_TRUE(onMain);
  EXPECT_EQ(vcl::MessageBeepCount() - before, 1u);
  EXPECT_EQ(vcl::Screen()->CustomFormCount(), 0) << "the box is freed";
}

TEST_F(MessageBoxTest, AnOpenBoxTakesOverTheWaitWindowAndGivesItBack) {
  core::TQvWaitWinManager& waitWin = core::WaitWinManager();
  vcl::TForm owner(nullptr);
  owner.SetCaption(u"Hlavní");
  // The board belongs to a form other than the box, which lets the test tell the board in place
  // before the box opened from the box's own.
  vcl::IPtr<core::IQvWaitWinBoard> before = vcl::New<qcl::TQvDialogWaitWinBoard>(&owner).As<core::IQvWaitWinBoard>();
  waitWin.SetBoard(before);
  std::string whileOpen, afterStop;
  bool tookOver = false;
  Later([&] {
    auto* box = Shown<qcl::TQCLMessageBoxForm>();
    ASSERT_NE(box, nullptr);
    // Compared inside the callback because the box holds the manager only while it is open; after
    // the call the earlier board has to be back.
    tookOver = waitWin.Board() == box->WaitWinBoard();
    // While the box owns the board, progress is shown in its caption: the box's caption, the title
    // and the message joined by " - ". Stop must restore the plain caption.
    waitWin.Start(u"Import", u"Načítám výpis", -1, 0);
    whileOpen = U8(box->Caption());
    waitWin.Stop(0);
    afterStop = U8(box->Caption());
    FWs.PressKey(vcl::VK_RETURN);
  });
  EXPECT_EQ(qcl::QCLMessageBox::ShowMessage(u"Dotaz", u"Pokračovat?", core::mdInformation, false, nullptr, 0), vcl::mrOk);
  EXPECT_TRUE(tookOver);
  EXPECT_EQ(whileOpen, "Dotaz - Import - Načítám výpis");
  EXPECT_EQ(afterStop, "Dotaz");
  EXPECT_TRUE(waitWin.Board() == before);
  // The manager is detached from the board before the board is disposed of, so it is not left
  // pointing at a disposed one.
  waitWin.SetBoard(nullptr);
  core::DisposeWaitWinBoard(before);
}

/// A headless desktop whose clipboard another program holds open.
class TBusyClipboardSystem : public vcl::THeadlessWindowSystem {
 public:
  void SetClipboardText(vcl::StringView) override { throw vcl::EClipboardException(u"Cannot open clipboard"); }
};

TEST_F(MessageBoxTest, TheCopyKeyBeepsAndABusyClipboardIsReportedWhileTheBoxStaysOpen) {
  TBusyClipboardSystem busy;
  // The replacement is installed after busy is constructed, and therefore removed before busy is
  // destroyed. Keys and window events of this test go through busy, not FWs.
  vcl::TScopedWindowSystem scoped(&busy);
  const auto beeps = vcl::MessageBeepCount();
  // The failed copy opens a second modal box on top of the first, so two Returns are needed. If
  // the failure had closed the message box, the second one would find nothing to answer.
  busy.PressKey('C', vcl::ssCtrl);
  busy.PressKey(vcl::VK_RETURN);  // closes the error box
  busy.PressKey(vcl::VK_RETURN);  // answers the message box
  EXPECT_EQ(qcl::QCLMessageBox::Show(u"Dotaz", u"Uložit?", core::mdConfirm, core::mdbOk, 0, 0, false, nullptr, 0),
            vcl::mrOk);
  // A confirmation without the beep flag is silent by itself, so the single beep belongs to the
  // copy attempt.
  EXPECT_EQ(vcl::MessageBeepCount() - beeps, 1u);
  const auto& events = busy.WindowEvents();
  EXPECT_NE(std::find(events.begin(), events.end(), u"show QRLMessageBox"), events.end());
}

TEST_F(MessageBoxTest, ASystemModalBoxIsTopMost) {
  for (core::TMsgDlgParams params : {core::TMsgDlgParams(0), core::TMsgDlgParams(core::mdpSystemModal)}) {
    SCOPED_TRACE(params);
    qcl::TQCLMessageBoxForm box(u"Dotaz", u"Pokračovat?", u"", core::mdConfirm, core::mdbOk, 0, params, 0);
    vcl::Cardinal exStyle = 0;
    Later([&] {
      // The style is read while the box is modal and has its window. The callback queues Return
      // afterwards, which ends the modal loop.
      exStyle = vcl::GetExStyle(box.Handle());
      FWs.PressKey(vcl::VK_RETURN);
    });
    EXPECT_EQ(qcl::QCLDialog::ShowModal(&box, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrOk);
    EXPECT_EQ((exStyle & vcl::WS_EX_TOPMOST) != 0, params != 0);
  }
}

TEST_F(MessageBoxTest, ABoxOpensOnTheMonitorOfTheActiveForm) {
  // Each pair is a monitor's full area and its work area. The second monitor starts at x = 1920
  // and loses 40 pixels of height in its work area, so centring on the full area would give a
  // different top.
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}},
                  {vcl::TRect{1920, 0, 3200, 1024}, vcl::TRect{1920, 0, 3200, 984}}});
  vcl::TForm active(nullptr);
  active.SetBounds(2000, 100, 600, 400);
  active.Show();
  // The box chooses its monitor from the active form, so the rest of the test would prove nothing
  // if this form were not the active one.
  ASSERT_EQ(vcl::Screen()->ActiveCustomForm(), &active);
  qcl::TQCLMessageBoxForm box(u"Dotaz", u"Pokračovat?", u"", core::mdConfirm, core::mdbOk, 0, 0, 0);
  const vcl::TRect work{1920, 0, 3200, 984};
  EXPECT_EQ(box.Position(), vcl::poDesigned);
  // With a work area 1280 pixels wide, a box 300 wide would start at 1920 + (1280 - 300) / 2 =
  // 2410. The position is poDesigned so that these coordinates are kept when the box is shown.
  EXPECT_EQ(box.Left(), work.Left + (work.Width() - box.Width()) / 2);
  EXPECT_EQ(box.Top(), work.Top + (work.Height() - box.Height()) / 2);
  // On the primary monitor's form the box stays where the service centres it.
  active.SetBounds(100, 100, 600, 400);
  // A new box is built because the placement is decided in the constructor; the first one keeps
  // the position it was given.
  qcl::TQCLMessageBoxForm plain(u"Dotaz", u"Pokračovat?", u"", core::mdConfirm, core::mdbOk, 0, 0, 0);
  EXPECT_EQ(plain.Position(), vcl::poScreenCenter);
}

/// A shown form that a box is to open over (the active form, on its monitor).
std::unique_ptr<vcl::TForm> ShownActiveForm() {
  auto active = std::make_unique<vcl::TForm>(nullptr);
  active->SetBounds(100, 100, 600, 400);
  active->Show();
  return active;
}

// A word too long for any line (a path, a key) makes no box wider than the screen: its buttons stay
// where the user can click them, with or without an active form to centre on.
TEST_F(MessageBoxTest, AWordLongerThanTheScreenKeepsTheButtonsOnTheScreen) {
  const String word(700, u'X');
  for (const bool withActive : {false, true}) {
    SCOPED_TRACE(withActive ? "over an active form" : "alone");
    // Declared before the box, so the active form outlives it in each pass.
    const std::unique_ptr<vcl::TForm> active = withActive ? ShownActiveForm() : nullptr;
    qcl::TQCLMessageBoxForm box(u"Chyba", u"Soubor " + word + u" nelze načíst.", u"", core::mdError,
                                core::mdbOkCancel, 0, 0, 0);
    vcl::TRect ok{}, cancel{};
    const auto onScreen = [](vcl::TControl* AButton) {
      const vcl::TPoint p = AButton->ClientToScreen({0, 0});
      return vcl::TRect{p.X, p.Y, p.X + AButton->Width(), p.Y + AButton->Height()};
    };
    // The rectangles are taken in screen coordinates while the box is open, since its final place
    // is known only then. The mrCancel answer below also proves that the click reached the button.
    Later([&] {
      ok = onScreen(box.ButtonOf(qcl::mbOK));
      cancel = onScreen(box.ButtonOf(qcl::mbCancel));
      FWs.Click(box.ButtonOf(qcl::mbCancel)->Handle(), {5, 5});
    });
    EXPECT_EQ(qcl::QCLDialog::ShowModal(&box, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrCancel);
    const vcl::TRect screen = FWs.ScreenRect();
    for (const vcl::TRect& r : {ok, cancel}) {
      EXPECT_GE(r.Left, screen.Left);
      EXPECT_LE(r.Right, screen.Right);
    }
    EXPECT_LE(box.Width(), screen.Width());
  }
}

// A text a little lower than the screen: below the label's top margin it does not fit, and it
// scrolls, instead of having its last lines cut off under the buttons - alone on the screen, and
// cut to the work area of an active form's monitor.
TEST_F(MessageBoxTest, ATextThatDoesNotFitBelowItsMarginScrolls) {
  for (const bool withActive : {false, true}) {
    SCOPED_TRACE(withActive ? "over an active form" : "alone");
    const std::unique_ptr<vcl::TForm> active = withActive ? ShownActiveForm() : nullptr;
    bool fitted = false, scrolled = false;
    // Each text has one line more than the counter, so the heights run from 65 to 83 lines in
    // steps of one. That catches the narrow range in which a text fits the screen but not the
    // space left below the margin.
    for (int lines = 64; lines <= 82; ++lines) {
      String text;
      for (int i = 1; i <= lines; ++i) text += u"Řádek " + vcl::IntToStr(i) + u"\r\n";
      qcl::TQCLMessageBoxForm box(u"Chyba", text + u"Poslední řádek", u"", core::mdError, core::mdbOk, 0, 0,
                                  0);
      qcl::TQCLLabel* label = box.MessageLabel();
      // A scroll box exists only when the text does not fit. The label must then be its child, and
      // otherwise end within the client panel.
      if (box.ScrollBox()) {
        scrolled = true;
        EXPECT_EQ(label->Parent(), box.ScrollBox()) << lines;
      } else {
        fitted = true;
        EXPECT_LE(label->Top() + label->Height(), box.ClientPanel()->ClientHeight()) << lines << " lines";
      }
    }
    // Both outcomes must occur, or the loop missed the boundary. A change of font or screen height
    // may call for another range of lines.
    EXPECT_TRUE(fitted && scrolled) << "the texts reach both sides of the screen's height";
  }
}

// The user clicks "Více" on a box that then grows to the screen's height: the box moves up to stay
// on the screen, with its buttons where they can be clicked.
TEST_F(MessageBoxTest, MoreKeepsAGrownBoxOnTheScreen) {
  String lines;
  for (int i = 0; i < 40; ++i) lines += u"Řádek dlouhé zprávy\r\n";
  // The box starts with 41 lines, and the additional text brings 81 more, well past the 65 to 83
  // lines between which the scrolling test expects the limit.
  qcl::TQCLMessageBoxForm box(u"Chyba", u"Soubor nelze načíst:\r\n" + lines,
                              u"Podrobnosti:\r\n" + lines + lines, core::mdError, core::mdbOk, 0, 0, 0);
  qcl::TQCLButton* more = nullptr;
  for (vcl::Integer i = 0; i < box.ComponentCount(); ++i)
    if (box.Components(i)->Name() == u"btn2") more = dynamic_cast<qcl::TQCLButton*>(box.Components(i));
  ASSERT_NE(more, nullptr);
  vcl::TRect bounds{}, ok{};
  Later([&] {
    FWs.Click(more->Handle(), {5, 5});
    // The bounds are read in a second callback, after the click has been handled and the box has
    // grown.
    Later([&] {
      bounds = box.BoundsRect();
      const vcl::TPoint p = box.ButtonOf(qcl::mbOK)->ClientToScreen({0, 0});
      ok = {p.X, p.Y, p.X + 10, p.Y + 10};
      // Escape answers mrOk here because the set consists of OK alone.
      FWs.PressKey(vcl::VK_ESCAPE);
    });
  });
  EXPECT_EQ(qcl::QCLDialog::ShowModal(&box, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrOk);
  EXPECT_FALSE(more->Visible());
  // The work area is used instead of the full screen, so the grown box may not reach outside it
  // either.
  const vcl::TRect work = FWs.WorkArea();
  EXPECT_GE(bounds.Top, work.Top);
  EXPECT_LE(bounds.Bottom, work.Bottom);
  EXPECT_LE(ok.Bottom, work.Bottom) << "the OK button is on the screen";
}

}  // namespace
