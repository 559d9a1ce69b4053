// Confirmations of batch operations: remembered answers per kind of question, Cancel never
// remembered, a master outside a batch, and the result with the collected errors.
#include <gtest/gtest.h>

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
