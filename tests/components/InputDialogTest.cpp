// The input query on the headless window system, driven by scripted keys and clicks.
#include "components/InputDialog.h"

#include <climits>
#include <string>
#include <vector>

#include "QclTestSupport.h"
#include "project/InteractiveACe.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class InputDialogTest : public QclFixture {};

TEST_F(InputDialogTest, TheUserEditsConfirmsOrCancels) {
  struct Case {
    const char* what;
    void (*script)(vcl::THeadlessWindowSystem&);
    bool result;
    std::string value;
  };
  const Case cases[] = {
      {"typing replaces the selected proposal, Enter confirms",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.TypeText(u"AB12");
         AWs.PressKey(vcl::VK_RETURN);
       },
       true, "AB12"},
      {"End, Backspace and typing edit the proposal",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_END);
         AWs.KeyDown(vcl::VK_BACK);
         AWs.TypeText(u"\b");  // a keyboard gives Backspace as a key and a character
         AWs.KeyUp(vcl::VK_BACK);
         AWs.TypeText(u"9ž");
         AWs.PressKey(vcl::VK_RETURN);
       },
       true, "0009ž"},
      {"Escape cancels and keeps the value",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.TypeText(u"XY");
         AWs.PressKey(vcl::VK_ESCAPE);
       },
       false, "0000"},
      {"Tab to Storno and Space cancels",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.TypeText(u"XY");
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_SPACE);
       },
       false, "0000"},
      {"Enter on a focused Storno cancels: the focused push button answers Enter",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_RETURN);
       },
       false, "0000"},
      {"a loop with nothing more to come cancels",
       [](vcl::THeadlessWindowSystem& AWs) { AWs.Wait(1); },
       false, "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script(FWs);
    String value = u"0000";
    EXPECT_EQ(qcl::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení souboru:", value), c.result);
    EXPECT_EQ(U8(value), c.value);
    vcl::Application()->ProcessMessages();  // the last key's release, after the dialog closed
  }
}

TEST_F(InputDialogTest, APromptWiderThanTheFormWrapsAndTheFormGrowsByTheAddedLines) {
  qcl::TQvInputDialog narrow(nullptr), wide(nullptr);
  narrow.Prepare(u"C", u"Krátký:", u"", 0, 0, 0, 0, 0);
  const String longPrompt =
      u"Zadejte prosím označení souboru, pod kterým bude platební příkaz uložen ve složce exportu:";
  wide.Prepare(u"C", longPrompt, u"", 0, 0, 0, 0, 0);
  EXPECT_FALSE(narrow.lblDescription->WordWrap());
  ASSERT_TRUE(wide.lblDescription->WordWrap());
  EXPECT_EQ(wide.lblDescription->Width(), wide.ClientWidth() - 140);
  EXPECT_GT(wide.lblDescription->DisplayLines().size(), 1u);
  EXPECT_EQ(wide.ClientHeight() - narrow.ClientHeight(), wide.lblDescription->Height() - narrow.lblDescription->Height());
  for (qcl::TQvInputDialog* d : {&narrow, &wide}) {
    // The edit keeps the designed gaps: 6 pixels after the prompt, 11 to the right edge.
    EXPECT_EQ(d->edInput->Left() - (d->lblDescription->Left() + d->lblDescription->Width()), 6);
    EXPECT_EQ(d->pnInput->Width() - (d->edInput->Left() + d->edInput->Width()), 11);
  }
}

// Size additions at the ends of their type grow the query no larger than the screen and shrink it no
// further than nothing: the query opens and answers.
TEST_F(InputDialogTest, SizeAdditionsAtTheEndsOfTheirTypeKeepTheQueryWithinTheScreen) {
  struct Case {
    const char* what;
    Integer width, height;
  };
  const Case cases[] = {
      {"the widest", INT_MAX, 0},
      {"the narrowest", INT_MIN, 0},
      {"the tallest", 0, INT_MAX},
      {"the lowest", 0, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qcl::TQvInputDialog d(nullptr);
    d.Prepare(u"C", u"Označení:", u"", 0, c.width, 0, c.height, 0);
    EXPECT_GE(d.ClientWidth(), 0);
    EXPECT_LE(d.ClientWidth(), vcl::Screen()->Width());
    EXPECT_GE(d.ClientHeight(), 0);
    EXPECT_LE(d.ClientHeight(), vcl::Screen()->Height());
    FWs.TypeText(u"AB");
    FWs.PressKey(vcl::VK_RETURN);
    String value = u"0000";
    EXPECT_TRUE(qcl::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení:", value, 0, c.width, 0, c.height));
    EXPECT_EQ(U8(value), "AB");
  }
}

// The Help button stands at the right end of the row, after OK and Storno, each clear of the next.
TEST_F(InputDialogTest, HelpStandsRightOfOkAndStorno) {
  std::vector<Integer> lefts, rights;
  Later([&] {
    auto* form = dynamic_cast<qcl::TQvInputDialog*>(vcl::Screen()->ActiveCustomForm());
    if (form) {
      for (vcl::TControl* b : {static_cast<vcl::TControl*>(form->btnOK), static_cast<vcl::TControl*>(form->btnCancel),
                               static_cast<vcl::TControl*>(form->btnHelp)}) {
        const vcl::TPoint at = b->ClientToScreen({0, 0});
        lefts.push_back(at.X);
        rights.push_back(at.X + b->Width());
      }
    }
    FWs.PressKey(vcl::VK_ESCAPE);
  });
  String value = u"0000";
  EXPECT_FALSE(qcl::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení souboru:", value, 1));
  ASSERT_EQ(lefts.size(), 3u);
  EXPECT_LE(rights[0], lefts[1]) << "Storno after OK";
  EXPECT_LE(rights[1], lefts[2]) << "Nápověda after Storno";
}

// A prompt with a word longer than the prompt's room (a path, say) shows whole: the word is broken
// where the room ends, every line fits, and the form grows by the lines the word took.
TEST_F(InputDialogTest, APromptWithAWordLongerThanItsRoomShowsWhole) {
  const String path = u"/home/uzivatel/exporty/platby/2026/prosinec/davka_0001_velmi_dlouhy_nazev.txt";
  for (const String& prompt : {u"Soubor " + path + u" přepsat:", path}) {
    SCOPED_TRACE(U8(prompt));
    qcl::TQvInputDialog narrow(nullptr), dialog(nullptr);
    narrow.Prepare(u"C", u"Krátký:", u"", 0, 0, 0, 0, 0);
    dialog.Prepare(u"C", prompt, u"", 0, 0, 0, 0, 0);
    auto* label = dialog.lblDescription;
    vcl::TCanvas measure;
    measure.Font()->Assign(*label->Font());
    String shown;
    for (const String& line : label->DisplayLines()) {
      EXPECT_LE(measure.TextWidth(line), label->Width()) << U8(line);
      shown += line;
    }
    String words = prompt;
    std::erase(words, u' ');
    std::erase(shown, u' ');
    EXPECT_EQ(U8(shown), U8(words)) << "nothing of the prompt is left out";
    EXPECT_EQ(dialog.ClientHeight() - narrow.ClientHeight(), label->Height() - narrow.lblDescription->Height());
    // Painted: the prompt's last line has ink, and the edit stands beside the prompt.
    dialog.Show();
    vcl::Application()->ProcessMessages();
    const Integer lineHeight = measure.TextHeight(u"Žy");
    int dark = 0;
    for (Integer y = label->Top() + label->Height() - lineHeight; y < label->Top() + label->Height(); ++y)
      for (Integer x = label->Left(); x < label->Left() + label->Width(); ++x)
        if ((FWs.PixelAt(dialog.pnInput->Handle(), {x, y}) & 0xFF) < 0x80) ++dark;
    EXPECT_GT(dark, 0);
    EXPECT_GE(dialog.edInput->Left(), label->Left() + label->Width());
    dialog.Hide();
  }
}

TEST_F(InputDialogTest, HelpShowsOnlyForAPositiveContextAndLimitsApply) {
  qcl::TQvInputDialog none(nullptr), help(nullptr);
  none.Prepare(u"C", u"P:", u"", 0, 0, 0, 0, 0);
  help.Prepare(u"C", u"P:", u"", 1, 40, 3, 0, u'*');
  EXPECT_FALSE(none.pnHelp->Visible());
  EXPECT_TRUE(help.pnHelp->Visible());
  EXPECT_EQ(help.ClientWidth(), none.ClientWidth() + 40);
  EXPECT_EQ(help.edInput->MaxLength(), 3);
  EXPECT_EQ(help.edInput->PasswordChar(), u'*');

  FWs.TypeText(u"abcdef");
  FWs.PressKey(vcl::VK_RETURN);
  String value;
  ASSERT_TRUE(qcl::QvInputDialog(nullptr, u"Heslo", u"Heslo:", value, 0, 0, 3, 0, u'*'));
  EXPECT_EQ(U8(value), "abc") << "typing stops at MaxLength";
}

// The one rule of the visual road: a process that is not interactive is refused before the dialog's
// window exists, instead of the query answering by itself.
TEST_F(InputDialogTest, ANonInteractiveProcessIsRefusedBeforeAnyWindowExists) {
  FInteractive->SetToNonInteractive();
  String value = u"0000";
  EXPECT_THROW(qcl::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení souboru:", value),
               project::ECannotShowWindow);
  EXPECT_EQ(U8(value), "0000");
  for (const String& e : FWs.WindowEvents()) EXPECT_EQ(e.rfind(u"show", 0), String::npos) << U8(e);
  String reason;
  EXPECT_FALSE(FUi.CanShowDialogs(reason));
  EXPECT_EQ(U8(reason), "Proces není interaktivní: okna nelze zobrazit.");
}

// Asked from a worker thread, the query shows on the main thread while the worker waits: the user's
// keys edit it there, and the confirmed text (or the cancel with the value kept) reaches the worker.
TEST_F(InputDialogTest, AWorkersQueryShowsOnTheMainThreadAndTheAnswerReachesTheWorker) {
  TActivationThreads<qcl::TQvInputDialog> shown;
  struct Case {
    const char* what;
    bool confirm;
    bool result;
    std::string value;
  } cases[] = {{"typed and confirmed", true, true, "AB12"}, {"typed and cancelled", false, false, "0000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FWs.TypeText(u"AB12");
    FWs.PressKey(c.confirm ? vcl::VK_RETURN : vcl::VK_ESCAPE);
    String value = u"0000";
    bool result = !c.result;
    EXPECT_EQ(RunOnServedWorker([&] {
                result = qcl::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení souboru:", value);
              }),
              "");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(U8(value), c.value);
    EXPECT_EQ(vcl::Screen()->CustomFormCount(), 0) << "the dialog is freed";
  }
  ASSERT_FALSE(shown.OnMainThread.empty());
  for (bool onMain : shown.OnMainThread) EXPECT_TRUE(onMain);
}

}  // namespace
