// The choice dialog's size by what it shows: the hint area and the help button take their room only
// when there are hints and a help context, every further choice one line of 1.8 "Wy", a long caption
// or choice widens it; Escape answers -1.
#include "components/ChoiceDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QclTestSupport.h"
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

TEST_F(ChoiceDialogLayoutTest, EscapeAnswersMinusOne) {
  qcltest::Later([&] {
    ASSERT_NE(Dialog(), nullptr);
    FWs.PressKey(vcl::VK_ESCAPE);
  });
  EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, u"Volba", std::vector<String>{u"A", u"B"}, 1, 0, u""), -1);
}

}  // namespace
