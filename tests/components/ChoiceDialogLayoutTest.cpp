// The choice dialog's size by what it shows: the hint area and the help button take their room only
// when there are hints and a help context, every further choice one line of 1.8 "Wy", a long caption
// or choice widens it to an exact width, the hint follows the choice in an area fitted to the longest
// hint; Escape answers -1.
#include "components/ChoiceDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QclTestSupport.h"
#include "components/QCLLabel.h"
#include "ui/Graphics.h"
#include "ui/Messages.h"

namespace {

using vcl::Integer;
using vcl::String;

class ChoiceDialogLayoutTest : public qcltest::QclFormFixture {
 protected:
  qcl::TChoiceDialogForm* Dialog() { return Shown<qcl::TChoiceDialogForm>(); }
  /// The client size of the dialog shown for these arguments (closed with Storno).
  vcl::TSize ClientSizeFor(const std::vector<String>& AItems, vcl::StringView ACaption, Integer AHelp, vcl::StringView AHints) {
    vcl::TSize size{};
    qcltest::Later([&] {
      size = {Dialog()->ClientWidth(), Dialog()->ClientHeight()};
      Dialog()->btnCancel->Click();
    });
    EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, ACaption, AItems, 0, AHelp, AHints), -1);
    return size;
  }
};

TEST_F(ChoiceDialogLayoutTest, TheDialogTakesTheRoomOfWhatItShows) {
  // The designed client area is 295 x 139; the hint area is 44 high, the help button's panel 81 wide.
  const vcl::TSize bare = ClientSizeFor({u"A"}, u"Volba", 0, u"");
  EXPECT_EQ(bare.cx, 295 - 81);
  EXPECT_EQ(bare.cy, 139 - 44);
  // Two more choices: two more lines of round(1.8 "Wy") in the choices' font.
  vcl::TCanvas measure;
  const Integer line = static_cast<Integer>(std::nearbyint(1.8 * measure.TextHeight(u"Wy")));
  const vcl::TSize three = ClientSizeFor({u"A", u"B", u"C"}, u"Volba", 0, u"");
  EXPECT_EQ(three.cy, bare.cy + 2 * line);
  EXPECT_EQ(three.cx, bare.cx);
  // A help context brings the help button's panel back.
  EXPECT_EQ(ClientSizeFor({u"A"}, u"Volba", 5, u"").cx, 295);
  // A long caption or a long choice widens the dialog.
  const String longText(60, u'W');
  EXPECT_GT(ClientSizeFor({u"A"}, longText, 0, u"").cx, bare.cx);
  EXPECT_GT(ClientSizeFor({longText}, u"Volba", 0, u"").cx, bare.cx);
}

// The choices' group is exactly as wide as the caption (form font) + 50 + 60 or the widest choice
// (the choices' font) + 60 asks, when that is more than its designed width.
TEST_F(ChoiceDialogLayoutTest, ALongCaptionOrChoiceSetsTheChoicesWidthExactly) {
  struct TCase {
    const char* What;
    String Caption, Item;
    bool ByCaption;
  };
  const String longText(60, u'W');
  const TCase cases[] = {{"caption", longText, u"A", true}, {"choice", u"Volba", longText, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Integer width = 0, expected = 0;
    qcltest::Later([&] {
      qcl::TChoiceDialogForm* d = Dialog();
      vcl::TCanvas measure;
      measure.Font()->Assign(c.ByCaption ? *d->Font() : *d->rgChoices->Font());
      expected = measure.TextWidth(c.ByCaption ? c.Caption : c.Item) + (c.ByCaption ? 50 : 0) + 60;
      width = d->rgChoices->Width();
      d->btnCancel->Click();
    });
    qcl::ExecuteChoiceDialog(FForm, c.Caption, std::vector<String>{c.Item}, 0, 0, u"");
    EXPECT_EQ(width, expected);
  }
}

// The hint shown follows the choice: a negative index the first line, one past the end the last,
// an empty line keeps what was shown; the hint area is as high as the longest line wrapped, + 5.
TEST_F(ChoiceDialogLayoutTest, TheHintFollowsTheChoiceAndItsAreaFitsTheLongestLine) {
  const String longHint = u"Tato volba uloží všechny rozpracované doklady a potom je předá ke schválení vedoucímu "
                          u"oddělení, který je musí potvrdit do konce měsíce.";
  std::vector<String> shown;
  Integer areaHeight = 0, labelHeight = 0, wrapped = 0;
  qcltest::Later([&] {
    qcl::TChoiceDialogForm* d = Dialog();
    // The longest line wrapped in a label of the hint's font as wide as the area less 10.
    auto* probe = new qcl::TQCLLabel(FForm);
    probe->SetParent(FForm);
    probe->Font()->Assign(*d->lblInfo->Font());
    probe->SetAutoSize(false);
    probe->SetWordWrap(true);
    probe->SetWidth(d->pnInfo->ClientWidth() - 10);
    probe->SetCaption(longHint);
    probe->SetAutoSize(true);
    probe->AdjustBounds();
    wrapped = probe->Height();
    probe->Free();
    shown.push_back(d->lblInfo->Caption());
    for (const Integer index : {-3, 7, 1}) {
      d->SetHintIndex(index);
      shown.push_back(d->lblInfo->Caption());
    }
    areaHeight = d->pnAllBottom->Height() - d->pnBottom->Height();
    labelHeight = d->lblInfo->Height();
    d->btnCancel->Click();
  });
  qcl::ExecuteChoiceDialog(FForm, u"Volba", std::vector<String>{u"A", u"B", u"C"}, 2, 0,
                           u"První\r\n\r\n" + longHint);
  const std::vector<String> expected{longHint, u"První", longHint, longHint};
  EXPECT_EQ(shown, expected);
  EXPECT_GT(labelHeight, 44) << "the long line takes several lines";
  EXPECT_EQ(labelHeight, wrapped + 5);
  EXPECT_EQ(areaHeight, labelHeight);
}

// A dialog higher than the work area of its parent's monitor is cut to that height and stands at
// its top, within the work area (here one that starts 24 pixels down).
TEST_F(ChoiceDialogLayoutTest, ADialogHigherThanTheWorkAreaIsCutToItAndCentred) {
  FWs.SetMonitors({{vcl::TRect{0, 0, 1024, 400}, vcl::TRect{0, 24, 1024, 400}}});
  FForm->SetBounds(100, 100, 300, 200);
  std::vector<String> items;
  for (int i = 0; i < 40; ++i) items.push_back(u"Volba " + vcl::IntToStr(i));
  vcl::TRect bounds;
  qcltest::Later([&] {
    bounds = Dialog()->BoundsRect();
    Dialog()->btnCancel->Click();
  });
  qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 0, 0, u"");
  EXPECT_EQ(bounds.Height(), 400 - 24);
  EXPECT_EQ(bounds.Top, 24);
  EXPECT_EQ(bounds.Left, (1024 - bounds.Width()) / 2);
}

// Hundreds of choices in a dialog cut to the work area: every choice keeps a line of its own, those
// below the visible part scroll into view as the arrow keys reach them, and a click on a choice
// seen on the screen chooses it.
TEST_F(ChoiceDialogLayoutTest, HundredsOfChoicesScrollIntoViewInADialogThatFitsTheWorkArea) {
  FWs.SetMonitors({{vcl::TRect{0, 0, 1024, 768}, vcl::TRect{0, 24, 1024, 768}}});
  FForm->SetBounds(100, 100, 300, 200);
  constexpr Integer kCount = 300;
  std::vector<String> items;
  for (Integer i = 0; i < kCount; ++i) items.push_back(u"Volba " + vcl::IntToStr(i));
  // The choices the user sees: those whose button is what lies under its centre on the screen.
  const auto seen = [](qcl::TChoiceDialogForm* ADialog) {
    std::vector<Integer> found;
    for (Integer i = 0; i < ADialog->rgChoices->ButtonCount(); ++i) {
      vcl::TControl* b = ADialog->rgChoices->Buttons(i);
      const vcl::TPoint centre = b->ClientToScreen({b->Width() / 2, b->Height() / 2});
      if (vcl::WindowFromPoint(centre, ADialog->Handle()) == ADialog->rgChoices->Buttons(i)->Handle()) found.push_back(i);
    }
    return found;
  };
  vcl::TRect bounds;
  std::vector<Integer> atFirst, atLast;
  Integer clicked = -1, chosenByClick = -1;
  qcltest::Later([&] {
    qcl::TChoiceDialogForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    bounds = d->BoundsRect();
    atFirst = seen(d);
    for (Integer i = 1; i < kCount; ++i) FWs.PressKey(vcl::VK_DOWN);
    qcltest::Later([&] {
      qcl::TChoiceDialogForm* d = Dialog();
      EXPECT_EQ(d->rgChoices->ItemIndex(), kCount - 1);
      atLast = seen(d);
      // A click on a choice a few lines up, where the screen shows it.
      clicked = kCount - 6;
      vcl::TControl* b = d->rgChoices->Buttons(clicked);
      const vcl::TPoint at = d->ScreenToClient(b->ClientToScreen({8, b->Height() / 2}));
      FWs.Click(d->Handle(), at);
      qcltest::Later([&] {
        chosenByClick = Dialog()->rgChoices->ItemIndex();
        FWs.PressKey(vcl::VK_RETURN);
      });
    });
  });
  const Integer answer = qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 0, 0, u"");
  EXPECT_GE(bounds.Top, 24);
  EXPECT_LE(bounds.Bottom, 768);
  // The first choices stand each on its own line, and the last does once the keys have reached it.
  ASSERT_GE(atFirst.size(), 10u);
  for (size_t i = 0; i < atFirst.size(); ++i) EXPECT_EQ(atFirst[i], static_cast<Integer>(i));
  ASSERT_FALSE(atLast.empty());
  EXPECT_EQ(atLast.back(), kCount - 1);
  EXPECT_GE(atLast.size(), 10u);
  EXPECT_EQ(chosenByClick, clicked);
  EXPECT_EQ(answer, clicked);
}

TEST_F(ChoiceDialogLayoutTest, EscapeAnswersMinusOne) {
  qcltest::Later([&] {
    ASSERT_NE(Dialog(), nullptr);
    FWs.PressKey(vcl::VK_ESCAPE);
  });
  EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, u"Volba", std::vector<String>{u"A", u"B"}, 1, 0, u""), -1);
}

}  // namespace
