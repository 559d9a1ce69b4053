// The component library's panel as a modal dialog's button bar, and the label's word wrap.
#include "components/QCLControls.h"

#include "QclTestSupport.h"

namespace {

using namespace qcltest;
using vcl::Integer;

class ButtonBarTest : public QclFixture {
 protected:
  vcl::TForm form{nullptr};
  void SetUp() override {
    QclFixture::SetUp();
    form.SetBounds(0, 0, 500, 300);
  }
  qcl::TQvPanel* Panel(vcl::TWinControl* AParent, vcl::TAlign AAlign, Integer ALeft, Integer AWidth) {
    auto* p = new qcl::TQvPanel(&form);
    p->SetParent(AParent);
    p->SetBounds(ALeft, 0, AWidth, 40);
    p->SetAlign(AAlign);
    return p;
  }
  qcl::TQvButton* Button(vcl::TWinControl* AParent, Integer ALeft, vcl::StringView ACaption = u"OK") {
    auto* b = new qcl::TQvButton(&form);
    b->SetParent(AParent);
    b->SetBounds(ALeft, 0, 40, 20);
    b->SetCaption(ACaption);
    return b;
  }
};

TEST_F(ButtonBarTest, AnInnerPanelAlignedRightPacksItsButtonsAndTheBarIs33High) {
  qcl::TQvPanel* bar = Panel(&form, vcl::alBottom, 0, 500);
  qcl::TQvPanel* buttons = Panel(bar, vcl::alRight, 200, 100);
  qcl::TQvButton* b[] = {Button(buttons, 10), Button(buttons, 30), Button(buttons, 50)};
  bar->SetBottomInModalDialog(true);
  bar->BottomInModalDialogAdjust();
  EXPECT_EQ(bar->Height(), 33);
  EXPECT_EQ(buttons->Width(), 3 * (75 + 6));
  EXPECT_EQ(buttons->Left() + buttons->Width(), bar->Width());
  const Integer lefts[] = {0, 81, 162};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b[i]->Left(), lefts[i]);
    EXPECT_EQ(b[i]->Top(), 4);
    EXPECT_EQ(b[i]->Width(), 75);
    EXPECT_EQ(b[i]->Height(), 25);
  }
}

TEST_F(ButtonBarTest, ButtonsStandAtTheRightInTheirOrderAndHiddenOnesTakeNoRoom) {
  qcl::TQvPanel* bar = Panel(&form, vcl::alBottom, 0, 500);
  qcl::TQvPanel* left = Panel(bar, vcl::alLeft, 0, 100);
  auto* copy = new qcl::TQvButton(&form);
  copy->SetParent(left);
  copy->SetBounds(0, 0, 30, 20);
  // Put on in another order than they stand: the layout goes by Left; a long caption widens.
  qcl::TQvButton* third = Button(bar, 300, u"Třetí");
  qcl::TQvButton* first = Button(bar, 100, u"První");
  qcl::TQvButton* second = Button(bar, 200, u"Velmi dlouhý popisek tlačítka");
  bar->SetBottomInModalDialog(true);
  bar->BottomInModalDialogAdjust();
  EXPECT_GT(second->Width(), 75);
  EXPECT_EQ(third->Left() + third->Width(), bar->Width() - 6);
  EXPECT_EQ(second->Left() + second->Width(), third->Left() - 6);
  EXPECT_EQ(first->Left() + first->Width(), second->Left() - 6);
  EXPECT_EQ(copy->Left(), 6) << "a panel aligned left packs from the left";
  EXPECT_EQ(left->Width(), 75 + 6);
  EXPECT_EQ(bar->OptimalWidth(), 42 + left->Width() + first->Width() + second->Width() + third->Width() + 3 * 6);

  second->Hide();
  bar->BottomInModalDialogAdjust();
  EXPECT_EQ(first->Left() + first->Width(), third->Left() - 6);
  // A panel that is no button bar is as wide as it is.
  qcl::TQvPanel* plain = Panel(&form, vcl::alNone, 0, 123);
  EXPECT_EQ(plain->OptimalWidth(), 123);
}

TEST(WrapTextLines, WordsLineEndsAndLongWords) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem system(&ws);
  vcl::TCanvas canvas;
  const Integer w = canvas.TextWidth(u"aaaa bbbb");
  struct Case {
    const char16_t* text;
    Integer width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {u"aaaa bbbb cccc", w, {"aaaa bbbb", "cccc"}},
      {u"aaaa bbbb cccc", 0, {"aaaa bbbb cccc"}},
      {u"aaaa\r\nbbbb\rcccc\ndddd", 0, {"aaaa", "bbbb", "cccc", "dddd"}},
      {u"x\r\n\r\ny", w, {"x", "", "y"}},
      {u"aaaaaaaaaaaaaaaaaaaaaaaa b", w, {"aaaaaaaaaaaaaaaaaaaaaaaa", "b"}},
      {u"", w, {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (const vcl::String& line : vcl::WrapTextLines(canvas, c.text, c.width)) lines.push_back(U8(line));
    EXPECT_EQ(lines, c.lines) << U8(c.text);
  }
}

}  // namespace
