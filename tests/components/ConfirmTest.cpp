// Confirmations of batch operations: remembered answers per kind of question, Cancel never
// remembered, a master outside a batch, and the result with the collected errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/Confirm.h"
#include "core/QvError.h"

namespace {

using qcltest::Later;
using vcl::Integer;

class ConfirmTest : public qcltest::QclFormFixture {
 protected:
  /// Answers the next confirmation form with AResult, ticking "Platí pro všechny" when asked;
  /// notes whether the boxes were enabled.
  void AnswerNext(Integer AResult, bool AApplyToAll) {
    Later([this, AResult, AApplyToAll] {
      auto* f = Shown<qcl::TQvConfirmationMessageForm>();
      ASSERT_NE(f, nullptr);
      ++FOrms;
      FTexts.push_back(qcltest::U8(f->MessageLabel()->Caption()));
      FBoxEnabled = f->CheckBoxAllInOne()->Enabled();
      FWarnVisible = f->CheckBoxWarnAtEnd()->Visible();
      f->CheckBoxAllInOne()->SetChecked(AApplyToAll);
      f->SetModalResult(AResult);
    });
  }
  int FOrms = 0;
  std::vector<std::string> FTexts;
  bool FBoxEnabled = false;
  bool FWarnVisible = true;
};

TEST_F(ConfirmTest, QuestionsDifferingOnlyInQuotesShareTheAnswerAppliedToAll) {
  qcl::TQvAutoConfirmationMaster master(false);
  master.Start(u"", u"");
  AnswerNext(vcl::mrYes, true);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat \"Faktura 1\"?", 1), vcl::mrYes);
  EXPECT_TRUE(FBoxEnabled);
  EXPECT_FALSE(FWarnVisible);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat \"Faktura 2\"?", 1), vcl::mrYes);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"SMAZAT \"x\"?", 1), vcl::mrYes);  // case ignored
  EXPECT_EQ(FOrms, 1);
  EXPECT_EQ(FTexts.front(), "Smazat \"Faktura 1\"?");
  // Another kind is asked.
  AnswerNext(vcl::mrNo, false);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Přepsat \"a\"?", 1), vcl::mrNo);
  EXPECT_EQ(FOrms, 2);
  // A kind given by its type is told apart by the type alone.
  const vcl::TGUID type = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
  AnswerNext(vcl::mrNo, true);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"jedno", 1, type), vcl::mrNo);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"úplně jiné", 1, type), vcl::mrNo);
  EXPECT_EQ(FOrms, 3);
  master.Stop();
  EXPECT_EQ(master.ItemCount(), 0);
}

// The user ticks "&Platí pro všechny" by its accelerator (Alt+P) and answers with Enter: the answer
// is given to the next question of the kind without asking again.
TEST_F(ConfirmTest, TheApplyToAllBoxIsTickedByItsAcceleratorKey) {
  qcl::TQvAutoConfirmationMaster master(true);
  bool ticked = false;
  Later([this, &ticked] {
    auto* f = Shown<qcl::TQvConfirmationMessageForm>();
    ASSERT_NE(f, nullptr);
    FWs.KeyDown(vcl::VK_MENU);
    FWs.TypeText(u"p");
    FWs.KeyUp(vcl::VK_MENU);
    vcl::Application()->ProcessMessages();
    ticked = f->CheckBoxAllInOne()->Checked();
    f->SetModalResult(vcl::mrYes);
  });
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat?", 1), vcl::mrYes);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat?", 1), vcl::mrYes) << "answered without a form";
}

TEST_F(ConfirmTest, ACancelledQuestionIsAskedAgainEvenWhenAppliedToAll) {
  qcl::TQvAutoConfirmationMaster master(true);
  AnswerNext(vcl::mrCancel, true);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat?", 1), vcl::mrCancel);
  AnswerNext(vcl::mrYes, false);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat?", 1), vcl::mrYes);
  EXPECT_EQ(FOrms, 2);
}

TEST_F(ConfirmTest, AMasterOutsideABatchAsksEveryTimeWithTheBoxesDisabled) {
  qcl::TQvAutoConfirmationMaster master(false);
  for (int i = 0; i < 2; ++i) {
    AnswerNext(vcl::mrYes, true);
    EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat?", 1), vcl::mrYes);
    EXPECT_FALSE(FBoxEnabled);
  }
  EXPECT_EQ(FOrms, 2);
  // With WarnAtEnd every question is answered 1 without a form.
  master.SetWarnAtEnd(true);
  EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Cokoli?", 1), 1);
  EXPECT_EQ(FOrms, 2);
}

// What runs while a question is open (the handler before the form, or the user's doing while it is
// up) may end the batch or close the form the question stands over: the answer still comes back,
// and nothing freed is touched.
TEST_F(ConfirmTest, ABatchEndedOrAParentClosedWhileAQuestionIsOpenLeavesNothingFreedTouched) {
  enum TWhat { wStopBefore, wStopDuring, wStartDuring, wParentBefore };
  const char* const names[] = {"the batch ended by the handler before the form",
                               "the batch ended while the form is up", "a new batch while the form is up",
                               "the parent form closed by the handler before the form"};
  for (const TWhat what : {wStopBefore, wStopDuring, wStartDuring, wParentBefore}) {
    SCOPED_TRACE(names[what]);
    if (!FForm) NewForm();
    qcl::TQvAutoConfirmationMaster master(false);
    master.Start(u"", u"");
    mvtest::TFormCloser closer(&FForm);
    qcl::TQvOnShowDialog before;
    if (what == wStopBefore) before = [&](vcl::TObject*) { master.Stop(); };
    if (what == wParentBefore) before = [&](vcl::TObject*) { closer.Close(); };
    Later([&] {
      auto* f = Shown<qcl::TQvConfirmationMessageForm>();
      ASSERT_NE(f, nullptr);
      if (what == wStopDuring) master.Stop();
      if (what == wStartDuring) master.Start(u"", u"");
      f->CheckBoxAllInOne()->SetChecked(true);
      f->SetModalResult(vcl::mrYes);
    });
    EXPECT_EQ(master.ShowDialog(FForm, u"Dotaz", u"Smazat?", 1, {}, before), vcl::mrYes);
    EXPECT_EQ(master.ItemCount(), what == wParentBefore ? 1 : 0) << "an ended batch keeps no answer";
  }
  if (!FForm) NewForm();
}

/// Notes on which thread the form that owns it is freed: windows are worked on by the main
/// thread only.
class TFreedOn : public vcl::TComponent {
 public:
  TFreedOn(vcl::TComponent* AOwner, std::vector<bool>& AOnMainThread)
      : vcl::TComponent(AOwner), FOnMainThread(AOnMainThread) {}
  ~TFreedOn() override { FOnMainThread.push_back(vcl::IsMainThread()); }

 private:
  std::vector<bool>& FOnMainThread;
};

// A batch run by a worker thread: its questions and its result are made, shown and freed on the
// main thread while the worker waits, and the answers, remembered per kind, reach the worker.
TEST_F(ConfirmTest, ABatchOnAWorkerAsksAndReportsOnTheMainThread) {
  qcltest::TActivationThreads<qcl::TQCLMessageBoxForm> shown;
  std::vector<bool> freed;
  std::vector<Integer> answers;
  std::string memo;
  // The user answers Yes for all, then reads the result once it shows.
  std::function<void()> readResult = [&] {
    auto* r = Shown<qcl::TQvConfirmationResultMessageForm>();
    if (r == nullptr) return Later(readResult);
    new TFreedOn(r, freed);
    memo = qcltest::U8(r->WarningsMemo()->Text());
    r->SetModalResult(vcl::mrOk);
  };
  Later([&] {
    auto* f = Shown<qcl::TQvConfirmationMessageForm>();
    ASSERT_NE(f, nullptr);
    new TFreedOn(f, freed);
    ++FOrms;
    f->CheckBoxAllInOne()->SetChecked(true);
    f->SetModalResult(vcl::mrYes);
    Later(readResult);
  });
  EXPECT_EQ(qcltest::RunOnServedWorker([&] {
              qcl::TQvAutoConfirmationMaster master(false);
              master.Start(u"", u"");
              for (const char16_t* name : {u"Smazat \"A\"?", u"Smazat \"B\"?"})
                answers.push_back(master.ShowDialog(nullptr, u"Dotaz", name, 1));
              master.AddErrorMsg(u"B nelze smazat");
              master.Stop();
              master.ShowResultDialog(nullptr, u"Mazání", u"Hotovo.");
            }),
            "");
  EXPECT_EQ(answers, (std::vector<Integer>{vcl::mrYes, vcl::mrYes}));
  EXPECT_EQ(FOrms, 1) << "the second question of the kind is answered without a form";
  EXPECT_EQ(memo, "- B nelze smazat\r\n");
  EXPECT_EQ(shown.OnMainThread, (std::vector<bool>{true, true}));
  EXPECT_EQ(freed, (std::vector<bool>{true, true})) << "both forms are freed on the main thread";
}

TEST_F(ConfirmTest, TheResultShowsCollectedErrorsOneALine) {
  qcl::TQvAutoConfirmationMaster master(false);
  master.Start(u"Mazání", u"Mažu...");
  EXPECT_TRUE(core::WaitWinManager().Top() != nullptr);
  master.AddErrorMsg(u"první");
  master.AddConvertedError(vcl::Exception(u"druhá"), u"Faktura 7");
  master.AddConvertedError(core::QvError(1553, u"zpráva", core::esSerious), u" ");
  master.Stop();
  EXPECT_EQ(master.ErrorMessages().size(), 3u);
  std::string memo;
  Later([&] {
    auto* f = Shown<qcl::TQvConfirmationResultMessageForm>();
    ASSERT_NE(f, nullptr);
    memo = qcltest::U8(f->WarningsMemo()->Text());
    EXPECT_EQ(qcltest::U8(f->Caption()), "Mazání");
    EXPECT_EQ(qcltest::U8(f->ResultLabel()->Caption()), "Smazáno: Novák & syn.");
    EXPECT_EQ(qcltest::U8(f->ResultLabel()->DisplayText()), "Smazáno: Novák & syn.")
        << "an \"&\" shows as it is";
    EXPECT_EQ(qcltest::U8(f->WarningsLabel()->Caption()), "Chyby nastalé během operace:");
    EXPECT_TRUE(f->WarningsMemo()->ReadOnly());
    f->SetModalResult(vcl::mrOk);
  });
  master.ShowResultDialog(FForm, u"Mazání", u"Smazáno: Novák & syn.");
  EXPECT_EQ(memo.rfind("- první\r\n- Faktura 7: druhá\r\n- ", 0), 0u) << memo;
  EXPECT_EQ(memo.substr(memo.size() - 2), "\r\n");
}

// A result of two lines, or of one line longer than the form is wide, shows whole (wrapped within the
// form) above the heading of the errors: the heading, the panel and the memo below follow it down.
TEST_F(ConfirmTest, AResultOfSeveralLinesPushesTheHeadingAndTheMemoDown) {
  const std::pair<const char*, std::u16string> results[] = {
      {"two lines", u"Smazáno: 3 záznamy.\r\nNesmazáno: 2 záznamy."},
      {"one long line", u"Smazáno " + std::u16string(12, u'x') + u": " +
                            [] {
                              std::u16string words;
                              for (int i = 0; i < 40; ++i) words += u"faktura ";
                              return words;
                            }()},
  };
  for (const auto& [what, result] : results) {
    SCOPED_TRACE(what);
    qcl::TQvAutoConfirmationMaster master(false);
    master.Start(u"", u"");
    master.AddErrorMsg(u"první");
    master.Stop();
    Later([&, text = result] {
      auto* f = Shown<qcl::TQvConfirmationResultMessageForm>();
      ASSERT_NE(f, nullptr);
      auto* label = f->ResultLabel();
      auto* heading = f->WarningsLabel();
      auto* panel = f->ControlsPanel();
      EXPECT_EQ(qcltest::U8(label->Caption()), qcltest::U8(text));
      EXPECT_GE(label->Height(), 2 * heading->Height()) << "the result takes its lines, one under another";
      EXPECT_LE(label->Top() + label->Height(), heading->Top()) << "the heading is below the result";
      EXPECT_LE(label->Left() + label->Width(), panel->ClientWidth()) << "the result is not cut at the right";
      EXPECT_LE(heading->Top() + heading->Height(), panel->ClientHeight()) << "the panel holds the heading";
      EXPECT_GE(f->MemoPanel()->Top(), panel->Top() + panel->Height());
      EXPECT_GT(f->MemoPanel()->Height(), 300) << "the memo keeps its room";
      // Painted: the result's last line has ink, and nothing stands between it and the heading.
      panel->Repaint();
      const vcl::TColorRef background = FWs.PixelAt(panel->Handle(), {2, 2});
      const auto ink = [&](Integer ATop, Integer ABottom) {
        int painted = 0;
        for (Integer y = ATop; y < ABottom; ++y)
          for (Integer x = 8; x < panel->ClientWidth() - 8; ++x)
            if (FWs.PixelAt(panel->Handle(), {x, y}) != background) ++painted;
        return painted;
      };
      const Integer bottom = label->Top() + label->Height();
      EXPECT_GT(ink(bottom - heading->Height(), bottom), 0);
      EXPECT_EQ(ink(bottom, heading->Top()), 0);
      f->SetModalResult(vcl::mrOk);
    });
    master.ShowResultDialog(FForm, u"Mazání", result);
  }
}

TEST_F(ConfirmTest, WithoutErrorsTheResultIsASimpleMessage) {
  qcl::TQvAutoConfirmationMaster master(false);
  master.Start(u"", u"");
  master.Stop();
  bool resultForm = false;
  std::string text;
  Later([&] {
    resultForm = Shown<qcl::TQvConfirmationResultMessageForm>() != nullptr;
    if (auto* box = Shown<qcl::TQCLMessageBoxForm>()) {
      text = qcltest::U8(box->MessageLabel()->Caption());
      box->SetModalResult(vcl::mrOk);
    }
  });
  master.ShowResultDialog(FForm, u"Mazání", u"Vše smazáno.");
  EXPECT_FALSE(resultForm);
  EXPECT_EQ(text, "Vše smazáno.");
}

}  // namespace
