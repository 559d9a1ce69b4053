// The component library's panel as a modal dialog's button bar, the push buttons under the
// platform's style, and the label's word wrap.
#include "components/QCLControls.h"

#include "QclTestSupport.h"
#include "ui/StdCtrls.h"

namespace {

using namespace qcltest;
using vcl::Integer;

class ButtonBarTest : public QclFixture {
 protected:
  vcl::TForm FForm{nullptr};
  void SetUp() override {
    QclFixture::SetUp();
    FForm.SetBounds(0, 0, 500, 300);
  }
  qcl::TQvPanel* Panel(vcl::TWinControl* AParent, vcl::TAlign AAlign, Integer ALeft, Integer AWidth) {
    auto* p = new qcl::TQvPanel(&FForm);
    p->SetParent(AParent);
    p->SetBounds(ALeft, 0, AWidth, 40);
    p->SetAlign(AAlign);
    return p;
  }
  qcl::TQvButton* Button(vcl::TWinControl* AParent, Integer ALeft, vcl::StringView ACaption = u"OK") {
    auto* b = new qcl::TQvButton(&FForm);
    b->SetParent(AParent);
    b->SetBounds(ALeft, 0, 40, 20);
    b->SetCaption(ACaption);
    return b;
  }
};

TEST_F(ButtonBarTest, UnderThePlatformsStyleTheDefaultButtonIsFramedAndALinkShowsItsFrameOnlyWhenNeeded) {
  TScopedPlatformStyle look;
  const auto named = [&](const char16_t* AName) { return vcl::ColorToRGB(look.Styles()->GetZEFAColor(AName)); };
  auto* edit = new vcl::TEdit(&FForm);
  edit->SetParent(&FForm);
  edit->SetBounds(0, 200, 100, 21);
  qcl::TQvButton* plain = Button(&FForm, 10, u"Storno");
  qcl::TQvButton* byDefault = Button(&FForm, 60, u"OK");
  byDefault->SetDefault(true);
  qcl::TQvButton* link = Button(&FForm, 110, u"Odkaz");
  link->SetPaintStyle(qcl::bpsLinkStyle);
  FForm.Show();
  edit->SetFocus();
  vcl::Application()->ProcessMessages();
  const auto at = [&](vcl::TWinControl* AButton, Integer AX) { return FWs.PixelAt(AButton->Handle(), {AX, 10}); };
  // The rounded frames' left edges stand at x = 1.
  const vcl::TColorRef frame = named(u"acl_ControlSecondaryColorFull");
  EXPECT_EQ(at(byDefault, 1), frame) << "the default button's rounded frame";
  EXPECT_NE(at(plain, 1), frame);
  // BM_SETSTYLE as a plain push button takes the mark away while Default stays; another style
  // brings the Default property back.
  constexpr vcl::Cardinal BM_SETSTYLE = 0x00F4;
  byDefault->Perform(BM_SETSTYLE, 0, 1);
  vcl::Application()->ProcessMessages();
  EXPECT_NE(at(byDefault, 1), frame);
  EXPECT_TRUE(byDefault->Default());
  byDefault->Perform(BM_SETSTYLE, 2, 1);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(byDefault, 1), frame);
  // A link: no frame until the mouse comes, then a blank one; focused, the secondary colour.
  const vcl::TColorRef behind = at(link, 1);
  EXPECT_NE(behind, named(u"acl_BlankColor"));
  link->Perform(vcl::CM_MOUSEENTER, 0, 0);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(link, 1), named(u"acl_BlankColor"));
  link->SetFocus();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(link, 1), frame);
  link->Perform(vcl::CM_MOUSELEAVE, 0, 0);
  edit->SetFocus();
  // Disabled, its caption takes the light secondary colour and it has no frame.
  link->SetEnabled(false);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(link, 1), behind);
  int light = 0;
  for (Integer y = 0; y < link->Height(); ++y)
    for (Integer x = 0; x < link->Width(); ++x)
      if (FWs.PixelAt(link->Handle(), {x, y}) == named(u"acl_ControlSecondaryColorLight")) ++light;
  EXPECT_GT(light, 0) << "the caption in the light colour";
}

TEST_F(ButtonBarTest, APanelsBackgroundFollowsItsSchemeUnderTheStyleAndItsOwnColourWithout) {
  struct TCase {
    const char* What;
    bool Bottom;
    qcl::TQCLPanelColorScheme Scheme;
    const char16_t* Styled;  // the named colour under the platform's style
    bool OwnColourWithout;   // without the style manager: its Color (else white)
  };
  const TCase cases[] = {
      {"a dialog's button bar", true, qcl::pcDefault, u"acl_PanelBottomInModalDialog", true},
      {"a wizard's white panel", false, qcl::pcWizardWhite, u"acl_PanelColorWizardWhite", false},
      {"a plain panel", false, qcl::pcDefault, u"acl_PanelColorDefault", true},
  };
  for (bool styled : {false, true}) {
    std::optional<TScopedPlatformStyle> look;
    if (styled) look.emplace();
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (styled ? " styled" : " system"));
      qcl::TQvPanel* panel = Panel(&FForm, vcl::alNone, 0, 100);
      panel->SetBottomInModalDialog(c.Bottom);
      panel->SetPanelColorScheme(c.Scheme);
      if (c.Scheme == qcl::pcDefault) panel->SetColor(vcl::clYellow);
      const vcl::TColor expected = styled ? look->Styles()->GetZEFAColor(c.Styled)
                                   : c.OwnColourWithout ? vcl::clYellow
                                                        : vcl::clWhite;
      EXPECT_EQ(vcl::ColorToRGB(panel->GetBackgroundColor()), vcl::ColorToRGB(expected));
      panel->Free();
    }
  }
}

TEST_F(ButtonBarTest, AnInnerPanelAlignedRightPacksItsButtonsAndTheBarIs33High) {
  qcl::TQvPanel* bar = Panel(&FForm, vcl::alBottom, 0, 500);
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
  qcl::TQvPanel* bar = Panel(&FForm, vcl::alBottom, 0, 500);
  qcl::TQvPanel* left = Panel(bar, vcl::alLeft, 0, 100);
  auto* copy = new qcl::TQvButton(&FForm);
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
  qcl::TQvPanel* plain = Panel(&FForm, vcl::alNone, 0, 123);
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
