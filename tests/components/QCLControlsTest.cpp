// The component library's panel as a modal dialog's button bar, the push buttons under the
// platform's style, the label's word wrap, and the look switched by a handler of a control's own
// message.
#include "components/QCLControls.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/QCLButtonStyleHook.h"
#include "base/ScopeGuard.h"
#include "components/ImageListACe.h"
#include "components/QCLEdit.h"
#include "components/QCLListBox.h"
#include "ui/Actions.h"
#include "ui/Graphics.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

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
  /// Shows the form with the focus on an edit of its own (no button focused); the edit.
  vcl::TEdit* ShowWithAnEditFocused() {
    auto* edit = new vcl::TEdit(&FForm);
    edit->SetParent(&FForm);
    edit->SetBounds(0, 200, 100, 21);
    FForm.Show();
    edit->SetFocus();
    return edit;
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
  // A disabled default link under the mouse: framed, in the strong colour of a default button.
  link->SetDefault(true);
  link->Perform(vcl::CM_MOUSEENTER, 0, 0);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(link, 1), frame);
}

// The user tabs from an edit onto another button and back: while another button has the focus, the
// default button is not the one Enter presses, and under the platform's style it loses its frame as
// it does in the system look; it gets it back once the focus leaves the buttons.
TEST_F(ButtonBarTest, TheDefaultButtonIsFramedOnlyWhileNoOtherButtonHasTheFocus) {
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "platform's style" : "system look");
    std::optional<TScopedPlatformStyle> look;
    if (styled) look.emplace();
    vcl::TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* edit = new vcl::TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 100, 100, 21);
    edit->SetTabOrder(0);
    auto* cancel = new qcl::TQvButton(&form);
    cancel->SetParent(&form);
    cancel->SetBounds(10, 10, 60, 24);
    cancel->SetCaption(u"Storno");
    cancel->SetTabOrder(1);
    auto* ok = new qcl::TQvButton(&form);
    ok->SetParent(&form);
    ok->SetBounds(80, 10, 60, 24);
    ok->SetCaption(u"OK");
    ok->SetDefault(true);
    ok->SetTabOrder(2);
    form.Show();
    edit->SetFocus();
    vcl::Application()->ProcessMessages();
    // The default button's frame: its two outer columns halfway down.
    const auto edge = [&] {
      const Integer y = ok->Height() / 2;
      return std::make_pair(FWs.PixelAt(ok->Handle(), {0, y}), FWs.PixelAt(ok->Handle(), {1, y}));
    };
    const auto framed = edge();
    FWs.PressKey(vcl::VK_TAB);  // onto "Storno"
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(cancel->Focused());
    EXPECT_NE(edge(), framed) << "another button has the focus";
    FWs.PressKey(vcl::VK_TAB, vcl::ssShift);  // back onto the edit
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(edge(), framed);
  }
}

TEST_F(ButtonBarTest, APanelsBackgroundFollowsItsSchemeUnderTheStyleAndIsTheFaceUnderTheSystemStyle) {
  struct TCase {
    const char* What;
    bool Bottom;
    qcl::TQCLPanelColorScheme Scheme;
    const char16_t* Styled;  // the named colour under the platform's style
    bool FaceWithout;        // without the style manager: the button face, whatever its Color (else white)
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
                                   : c.FaceWithout ? vcl::clBtnFace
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

/// The first and last columns (client x) of a button where its caption's ink (AInk) lies, scanned
/// inside the face's frame over the middle rows; {-1, -1} when none.
std::pair<Integer, Integer> InkColumns(vcl::THeadlessWindowSystem& AWs, vcl::TWinControl* AButton, vcl::TColorRef AInk) {
  Integer first = -1, last = -1;
  for (Integer x = 3; x < AButton->Width() - 3; ++x)
    for (Integer y = 4; y < AButton->Height() - 4; ++y)
      if (AWs.PixelAt(AButton->Handle(), {x, y}) == AInk) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

TEST_F(ButtonBarTest, UnderThePlatformsStyleTheCaptionStandsWhereItsAlignmentAndLookPutIt) {
  TScopedPlatformStyle look;
  struct TCase {
    const char* What;
    vcl::TAlignment Alignment;
    qcl::TQCLPaintStyle Look;
    Integer CaptionLeft;  // the button's caption limit
    Integer MinLeft, MaxLeft;     // where the first ink may stand (the glyph's side bearing)
    Integer MinRightGap, MaxRightGap;  // room between the last ink and the right edge
  };
  const TCase cases[] = {
      {"left, button", vcl::taLeftJustify, qcl::bpsButtonStyle, 12, 12, 14, 30, 200},
      {"left, link", vcl::taLeftJustify, qcl::bpsLinkStyle, 12, 10, 12, 30, 200},
      {"right, button", vcl::taRightJustify, qcl::bpsButtonStyle, 2, 30, 200, 2, 4},
      {"right, link", vcl::taRightJustify, qcl::bpsLinkStyle, 2, 30, 200, 12, 14},
  };
  const vcl::TColorRef buttonInk =
      vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(vcl::sfButtonTextNormal));
  const vcl::TColorRef linkInk = vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_ControlSecondaryColorFull"));
  // The focus stays on an edit, so no button is framed.
  ShowWithAnEditFocused();
  for (const TCase& c : cases) {
    qcl::TQvButton* b = Button(&FForm, 10, u"Ok");
    b->SetBounds(10, 10, 120, 25);
    b->SetCaptionAlignment(c.Alignment);
    b->SetPaintStyle(c.Look);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(b->CaptionLeft(), c.CaptionLeft) << c.What;
    EXPECT_EQ(b->CaptionRight(), 118) << c.What;
    const auto [first, last] = InkColumns(FWs, b, c.Look == qcl::bpsLinkStyle ? linkInk : buttonInk);
    ASSERT_GE(first, 0) << c.What << ": the caption is painted";
    EXPECT_GE(first, c.MinLeft) << c.What;
    EXPECT_LE(first, c.MaxLeft) << c.What;
    EXPECT_GE(b->Width() - 1 - last, c.MinRightGap) << c.What;
    EXPECT_LE(b->Width() - 1 - last, c.MaxRightGap) << c.What;
    b->Free();
  }
  // Centred: as much room on either side (within a pixel of rounding).
  qcl::TQvButton* centred = Button(&FForm, 10, u"Ok");
  centred->SetBounds(10, 10, 120, 25);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(centred->CaptionAlignment(), vcl::taCenter);
  const auto [first, last] = InkColumns(FWs, centred, buttonInk);
  ASSERT_GE(first, 0);
  EXPECT_LE(std::abs(first - (centred->Width() - 1 - last)), 2);
}

TEST_F(ButtonBarTest, TheOptimalWidthFollowsTheStyleInForceAndAutoSizeApplyIt) {
  qcl::TQvButton* b = Button(&FForm, 10, u"&Uložit změny");
  vcl::TCanvas measure;
  measure.Font()->Assign(*b->Font());
  const Integer text = measure.TextWidth(u"Uložit změny");
  // The system look: the text extent plus four times the face's left content margin.
  vcl::TCustomStyle system;
  vcl::TRect content;
  ASSERT_TRUE(system.GetElementContentRect(&measure, system.GetElementDetails(vcl::tbPushButtonDefaulted),
                                           b->ClientRect(), content));
  EXPECT_EQ(b->GetOptimalWidth(), text + 4 * content.Left);
  // Styles off: the text width plus 20, whatever the alignment.
  vcl::StyleServices()->SetEnabled(false);
  b->SetCaptionAlignment(vcl::taLeftJustify);
  EXPECT_EQ(b->GetOptimalWidth(), text + 20);
  vcl::StyleServices()->SetEnabled(true);
  {
    // A custom style: 10 more for a left-justified caption only.
    TScopedPlatformStyle look;
    EXPECT_EQ(b->GetOptimalWidth(), text + 20 + 10);
    b->SetCaptionAlignment(vcl::taRightJustify);
    EXPECT_EQ(b->GetOptimalWidth(), text + 20);
    b->SetCaptionAlignment(vcl::taLeftJustify);
  }
  // AutoSize: switched on it sizes the button; a new caption or font sizes it again; off, the
  // width stays.
  EXPECT_EQ(b->Width(), 40);
  b->SetAutoSize(true);
  EXPECT_EQ(b->Width(), b->GetOptimalWidth());
  b->SetCaption(u"Uložit všechny otevřené změny");
  EXPECT_EQ(b->Width(), b->GetOptimalWidth());
  EXPECT_GT(b->Width(), text + 4 * content.Left);
  b->Font()->SetHeight(-20);
  EXPECT_EQ(b->Width(), b->GetOptimalWidth());
  const Integer sized = b->Width();
  b->SetAutoSize(false);
  b->SetCaption(u"OK");
  EXPECT_EQ(b->Width(), sized);
}


/// What a split button did, in order, and the colour of its drop-down part while it was pressed.
struct TSplitWatch : vcl::TObject {
  TSplitWatch(vcl::THeadlessWindowSystem* AWs, vcl::TButton* AButton, vcl::TPopupMenu* AMenu = nullptr)
      : Ws(AWs), Button(AButton), Menu(AMenu) {}
  vcl::THeadlessWindowSystem* Ws;
  vcl::TButton* Button;
  vcl::TPopupMenu* Menu;
  std::vector<std::string> Log;
  vcl::TColorRef Pixel = 0;

  void Clicked(vcl::TObject*) { Log.push_back("click"); }
  void DroppedDown(vcl::TObject*) { Log.push_back(Button->DropDownPressed() ? "dropdown (pressed)" : "dropdown"); }
  void LookAtThePart(vcl::TObject*) {
    vcl::Application()->ProcessMessages();
    Pixel = Ws->PixelAt(Button->Handle(), {Button->Width() - 6, 1});
  }
  void MenuShown(vcl::TObject*) {
    const vcl::TPoint below = Button->ClientToScreen({0, Button->Height()});
    Log.push_back(Menu->PopupPoint() == below && Menu->PopupComponent() == Button ? "menu below" : "menu elsewhere");
    vcl::TPopupMenu* menu = Menu;
    qcltest::Later([menu] { menu->CloseMenu(); });
  }
};

// The button's image, the command link's glyph, caption and note, and the split button's parts:
// under the system look (the visual layer's button paints them) and under the platform's style (the
// hook does). Each row: where to look and what should be there.
TEST_F(ButtonBarTest, ImagesCommandLinksAndSplitButtonsInEitherLook) {
  qcl::TQCLImageList* images = SolidImages({vcl::clRed}, 16);
  vcl::TScopeExit freeImages([images] { vcl::TComponent::Free(images); });
  auto* pictured = Button(&FForm, 10, u"Obrázek");
  pictured->SetBounds(10, 0, 120, 40);
  pictured->SetImages(images);
  pictured->SetImageIndex(0);
  auto* link = Button(&FForm, 140, u"Pokračovat");
  link->SetBounds(140, 0, 200, 80);
  link->SetStyle(vcl::bsCommandLink);
  link->SetCommandLinkHint(u"Uloží a pokračuje");
  auto* split = Button(&FForm, 10, u"Tisk");
  split->SetBounds(10, 100, 100, 25);
  split->SetStyle(vcl::bsSplitButton);
  ShowWithAnEditFocused();
  const auto inkIn = [&](vcl::TWinControl* AButton, vcl::TRect AArea, vcl::TColorRef AInk) {
    int n = 0;
    for (Integer y = AArea.Top; y < AArea.Bottom; ++y)
      for (Integer x = AArea.Left; x < AArea.Right; ++x) n += FWs.PixelAt(AButton->Handle(), {x, y}) == AInk;
    return n;
  };
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    std::unique_ptr<TScopedPlatformStyle> look;
    if (styled) look = std::make_unique<TScopedPlatformStyle>();
    vcl::Application()->ProcessMessages();
    const vcl::TColorRef red = vcl::ColorToRGB(vcl::clRed);
    const vcl::TColorRef text =
        vcl::ColorToRGB(styled ? vcl::StyleServices()->GetStyleFontColor(vcl::sfButtonTextNormal) : link->Font()->Color());
    // The image 3 pixels in from the face's left, centred.
    const Integer face = styled ? 1 : 0;  // the style's face stands 1 pixel in (the transparent border)
    EXPECT_EQ(inkIn(pictured, vcl::TRect{face + 3, 12, face + 19, 28}, red), 16 * 16);
    EXPECT_EQ(inkIn(pictured, vcl::TRect{face + 19, 0, 120, 40}, red), 0);
    // The command link: the arrow glyph in (3, 10)-(35, 42), the caption 15 pixels down and 40 in
    // from the face's left, the note under it.
    const vcl::TColorRef arrow = vcl::ColorToRGB(vcl::clHotLight);
    EXPECT_GT(inkIn(link, vcl::TRect{3, 10, 35, 42}, arrow), 40);
    EXPECT_EQ(inkIn(link, vcl::TRect{3, 3, 40, 55}, text), 0) << "no caption left of the glyph";
    EXPECT_GT(inkIn(link, vcl::TRect{40, 15, 200, 33}, text), 0) << "the caption";
    EXPECT_GT(inkIn(link, vcl::TRect{40, 36, 200, 58}, text), 0) << "the note";
    link->SetCommandLinkHint(u"");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(inkIn(link, vcl::TRect{40, 36, 200, 58}, text), 0) << "no note";
    // A note wider than the link breaks into lines; a short one keeps to its first.
    link->SetCommandLinkHint(u"Uloží a pokračuje");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(inkIn(link, vcl::TRect{40, 53, 200, 78}, text), 0) << "a short note takes one line";
    link->SetCommandLinkHint(u"Uloží všechny rozepsané změny a pokračuje dalším krokem");
    vcl::Application()->ProcessMessages();
    EXPECT_GT(inkIn(link, vcl::TRect{40, 53, 200, 78}, text), 0) << "the note's second line";
    link->SetCommandLinkHint(u"Uloží a pokračuje");
    // The split button: the pressed face in its drop-down part while its press is answered.
    TSplitWatch watch{&FWs, split};
    split->OnDropDownClick = vcl::TNotifyEvent(&watch, &TSplitWatch::LookAtThePart);
    split->DropDownClick();
    vcl::Application()->ProcessMessages();
    const vcl::TColorRef during = watch.Pixel, after = FWs.PixelAt(split->Handle(), {split->Width() - 6, 1});
    EXPECT_NE(during, after) << "the part shows pressed only while its press is answered";
    if (styled) {
      EXPECT_EQ(during, vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(vcl::scButtonPressed)));
    }
  }
}

// The image of each state of the button, and where ImageAlignment and ImageMargins put the image,
// in either look: the box of the image's pixels against the face (1 pixel in under the style).
TEST_F(ButtonBarTest, TheImageFollowsTheButtonsStateAlignmentAndMargins) {
  auto* images = SolidImages({vcl::clRed, vcl::clLime, vcl::clBlue, vcl::clAqua, vcl::clYellow});
  vcl::TScopeExit freeImages([images] { vcl::TComponent::Free(images); });
  auto* button = Button(&FForm, 10, u"");  // no caption over a centred image
  button->SetBounds(10, 0, 120, 60);
  button->SetImages(images);
  button->SetImageIndex(0);
  vcl::TEdit* edit = ShowWithAnEditFocused();
  struct TBox {
    int Count = 0;
    Integer Left = 1000, Top = 1000;
  };
  const auto boxOf = [&](vcl::TColor AColour) {
    vcl::Application()->ProcessMessages();
    TBox box;
    const vcl::TColorRef want = vcl::ColorToRGB(AColour);
    for (Integer y = 0; y < 60; ++y)
      for (Integer x = 0; x < 120; ++x)
        if (FWs.PixelAt(button->Handle(), {x, y}) == want) {
          ++box.Count;
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
        }
    return box;
  };
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    std::unique_ptr<TScopedPlatformStyle> look;
    if (styled) look = std::make_unique<TScopedPlatformStyle>();
    const Integer f = styled ? 1 : 0, W = 120 - 2 * f, H = 60 - 2 * f;
    // Alignment and margins: where the image's top-left corner lands.
    struct TPlace {
      vcl::TImageAlignment Align;
      vcl::TImageMargins Margins;
      Integer X, Y;
    };
    const TPlace places[] = {
        {vcl::iaLeft, {}, f + 3, f + (H - 16) / 2},
        {vcl::iaLeft, {4, 2, 6, 1}, f + 3 + 4, f + (H - 19) / 2 + 2},
        {vcl::iaRight, {}, f + W - 3 - 16, f + (H - 16) / 2},
        {vcl::iaRight, {0, 0, 5, 0}, f + W - 3 - 21, f + (H - 16) / 2},
        {vcl::iaTop, {}, f + (W - 16) / 2, f + 3},
        {vcl::iaBottom, {}, f + (W - 16) / 2, f + H - 3 - 16},
        {vcl::iaCenter, {}, f + (W - 16) / 2, f + (H - 16) / 2},
    };
    for (const TPlace& p : places) {
      SCOPED_TRACE(testing::Message() << "alignment " << p.Align << " margins " << p.Margins.Left << "," << p.Margins.Top);
      button->SetImageAlignment(p.Align);
      button->SetImageMargins(p.Margins);
      const TBox box = boxOf(vcl::clRed);
      EXPECT_EQ(box.Count, 16 * 16);
      EXPECT_EQ(box.Left, p.X);
      EXPECT_EQ(box.Top, p.Y);
    }
    button->SetImageAlignment(vcl::iaLeft);
    button->SetImageMargins({});
    // The state images: each shown in its state, the plain image while it is -1.
    EXPECT_EQ(boxOf(vcl::clRed).Count, 256) << "no state image set";
    button->SetDisabledImageIndex(1);
    button->SetHotImageIndex(2);
    button->SetSelectedImageIndex(3);
    button->SetPressedImageIndex(4);
    EXPECT_EQ(boxOf(vcl::clRed).Count, 256) << "normal";
    FWs.MouseMove(button->Handle(), {60, 30});
    EXPECT_EQ(boxOf(vcl::clBlue).Count, 256) << "hot";
    FWs.MouseDown(button->Handle(), {60, 30});
    vcl::Application()->ProcessMessages();
    // (The press focuses the button: its focus rectangle may cross a few pixels.)
    EXPECT_GT(boxOf(vcl::clYellow).Count, 240) << "pressed";
    FWs.MouseUp(button->Handle(), {60, 30});
    edit->SetFocus();
    FWs.MouseLeave(button->Handle());
    EXPECT_EQ(boxOf(vcl::clRed).Count, 256) << "the mouse gone";
    button->SetFocus();
    // (The system look's focus rectangle may cross a few of its pixels.)
    EXPECT_GT(boxOf(vcl::clAqua).Count, 240) << "focused";
    EXPECT_EQ(boxOf(vcl::clRed).Count, 0) << "focused";
    edit->SetFocus();
    button->SetEnabled(false);
    EXPECT_EQ(boxOf(vcl::clLime).Count, 256) << "disabled: its own image, not greyed";
    button->SetDisabledImageIndex(-1);
    EXPECT_EQ(boxOf(vcl::clRed).Count, 0) << "disabled without its own image: the image greyed";
    button->SetEnabled(true);
    button->SetImageIndex(7);
    EXPECT_EQ(boxOf(vcl::clRed).Count, 0) << "an index past the list draws nothing";
    button->SetImageIndex(0);
    button->SetHotImageIndex(-1);
    button->SetSelectedImageIndex(-1);
    button->SetPressedImageIndex(-1);
  }
}

// A press on a split button's drop-down part runs OnDropDownClick and drops the menu below the
// button instead of clicking; a press on the rest clicks.
TEST_F(ButtonBarTest, ASplitButtonsDropDownPartDropsItsMenuWithoutAClick) {
  auto* split = Button(&FForm, 10, u"Tisk");
  split->SetBounds(10, 10, 100, 25);
  split->SetStyle(vcl::bsSplitButton);
  auto* menu = new vcl::TPopupMenu(&FForm);
  auto* entry = new vcl::TMenuItem(&FForm);
  entry->SetCaption(u"Náhled");
  menu->Items()->Add(entry);
  split->SetDropDownMenu(menu);
  TSplitWatch watch{&FWs, split, menu};
  std::vector<std::string>& log = watch.Log;
  split->OnClick = vcl::TNotifyEvent(&watch, &TSplitWatch::Clicked);
  split->OnDropDownClick = vcl::TNotifyEvent(&watch, &TSplitWatch::DroppedDown);
  menu->OnPopup = vcl::TNotifyEvent(&watch, &TSplitWatch::MenuShown);
  FForm.Show();
  FWs.Click(split->Handle(), {split->Width() - 5, 12});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"dropdown (pressed)", "menu below"}));
  EXPECT_FALSE(split->DropDownPressed());
  log.clear();
  FWs.Click(split->Handle(), {split->Width() - 20, 12});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(log, std::vector<std::string>{"click"});
  // A plain push button has no such part.
  split->SetStyle(vcl::bsPushButton);
  log.clear();
  FWs.Click(split->Handle(), {split->Width() - 5, 12});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(log, std::vector<std::string>{"click"});
  // A freed menu is forgotten.
  menu->Free();
  EXPECT_EQ(split->DropDownMenu(), nullptr);
}

// A link's accelerator gets a line of its own under its letter, 2 pixels above the caption's
// underline; a caption without one gets none.
TEST_F(ButtonBarTest, ALinksAcceleratorIsUnderlinedTwoPixelsAboveTheCaptionsUnderline) {
  TScopedPlatformStyle look;
  const vcl::TColorRef ink = vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_ControlSecondaryColorFull"));
  ShowWithAnEditFocused();
  qcl::TQvButton* b = Button(&FForm, 10, u"Ok");
  b->SetBounds(10, 10, 120, 25);
  b->SetCaptionAlignment(vcl::taLeftJustify);
  b->SetPaintStyle(qcl::bpsLinkStyle);
  const auto inked = [&](Integer AX, Integer AY) { return FWs.PixelAt(b->Handle(), {AX, AY}) == ink; };
  // The row of the caption's underline (the most ink), and the longest run of ink 2 rows above it.
  const auto rows = [&](Integer& AUnderline) {
    vcl::Application()->ProcessMessages();
    Integer best = 0;
    AUnderline = -1;
    for (Integer y = 0; y < 25; ++y) {
      Integer n = 0;
      for (Integer x = 0; x < 120; ++x) n += inked(x, y) ? 1 : 0;
      if (n > best) best = n, AUnderline = y;
    }
    Integer longest = 0;
    for (Integer x = 0, run = 0; x < 120; ++x) {
      run = inked(x, AUnderline - 2) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  };
  Integer plainLine = 0, accelLine = 0;
  const Integer plainRun = rows(plainLine);
  b->SetCaption(u"&Ok");
  const Integer accelRun = rows(accelLine);
  ASSERT_GE(accelLine, 2);
  EXPECT_EQ(accelLine, plainLine) << "the caption stands where it stood";
  b->Canvas()->Font()->Assign(*b->Font());
  const Integer letter = b->Canvas()->TextWidth(u"O");
  EXPECT_GE(accelRun, letter - 1) << "a line under the O";
  EXPECT_LT(plainRun, letter - 1) << "no line without an accelerator";
  EXPECT_LT(accelRun, b->Canvas()->TextWidth(u"Ok")) << "under the accelerator's letter only";
  // A word-wrapped link marks its accelerator in the line that holds it: the mark adds ink in one
  // row only, in the second line, where the ink then runs as wide as the letter.
  b->SetWordWrap(true);
  b->SetBounds(10, 10, 90, 40);
  const auto picture = [&](const char16_t* ACaption) {
    b->SetCaption(ACaption);
    vcl::Application()->ProcessMessages();
    std::vector<bool> ink(90 * 40);
    for (Integer y = 0; y < 40; ++y)
      for (Integer x = 0; x < 90; ++x) ink[static_cast<size_t>(y * 90 + x)] = inked(x, y);
    return ink;
  };
  const std::vector<bool> plain = picture(u"Uložit všechno"), marked = picture(u"Uložit &všechno");
  const auto at = [](const std::vector<bool>& AInk, Integer AX, Integer AY) {
    return AX >= 0 && AX < 90 && AInk[static_cast<size_t>(AY * 90 + AX)];
  };
  Integer top = 40, bottom = -1, column = -1;
  for (Integer y = 0; y < 40; ++y)
    for (Integer x = 0; x < 90; ++x)
      if (at(marked, x, y) && !at(plain, x, y)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        column = x;
      }
  ASSERT_GE(column, 0) << "the mark adds ink";
  EXPECT_EQ(top, bottom) << "one row";
  EXPECT_GE(top, 20) << "in the second line";
  Integer left = column, right = column;
  while (at(marked, left - 1, top)) --left;
  while (at(marked, right + 1, top)) ++right;
  EXPECT_GE(right - left + 1, b->Canvas()->TextWidth(u"v") - 1);
  EXPECT_LE(right - left + 1, b->Canvas()->TextWidth(u"v") + 1);
}

// Under the platform's style a button shows pressed while the mouse holds it down over it, the
// second press of a double click as well, and while the space bar holds it down.
TEST_F(ButtonBarTest, UnderThePlatformsStyleAButtonShowsPressedWhileHeldDown) {
  TScopedPlatformStyle look;
  auto* button = Button(&FForm, 10, u"");
  button->SetBounds(10, 10, 80, 30);
  FForm.Show();
  vcl::Application()->ProcessMessages();
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLButtonStyleHook>(button);
  ASSERT_NE(hook, nullptr);
  const vcl::TPoint centre{40, 15};
  const auto face = [&] {
    vcl::Application()->ProcessMessages();
    return FWs.PixelAt(button->Handle(), {40, 5});
  };
  const vcl::TColorRef pressed = vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(vcl::scButtonPressed));
  const vcl::TColorRef normal = face();
  ASSERT_NE(normal, pressed);
  FWs.MouseMove(button->Handle(), centre);
  EXPECT_NE(face(), pressed) << "hot";
  FWs.MouseDown(button->Handle(), centre);
  EXPECT_EQ(face(), pressed) << "held down";
  EXPECT_TRUE(hook->ShowsPressed());
  FWs.MouseUp(button->Handle(), centre);
  EXPECT_NE(face(), pressed);
  EXPECT_FALSE(hook->ShowsPressed());
  FWs.MouseDown(button->Handle(), centre);  // at once again: a double click
  EXPECT_EQ(face(), pressed) << "the second press of a double click";
  FWs.MouseUp(button->Handle(), centre);
  EXPECT_NE(face(), pressed);
  FWs.MouseLeave(button->Handle());
  button->SetFocus();
  FWs.KeyDown(vcl::VK_SPACE);
  EXPECT_EQ(face(), pressed) << "the space bar held down";
  FWs.KeyUp(vcl::VK_SPACE);
  EXPECT_EQ(face(), normal) << "focused, not pressed";
}

// Under the style a button whose OnMouseEnter or OnMouseLeave closes its form for good: the
// style's tracking of the mouse ends there and touches nothing of the freed button.
TEST_F(ButtonBarTest, UnderThePlatformsStyleAMouseHandlerThatClosesTheFormEndsTheTracking) {
  TScopedPlatformStyle look;
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "OnMouseLeave" : "OnMouseEnter");
    auto* form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    mvtest::TFormCloser closer(&form);
    auto* button = new qcl::TQvButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 80, 25);
    (leave ? button->OnMouseLeave : button->OnMouseEnter) = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    form->Show();
    vcl::Application()->ProcessMessages();
    FWs.MouseMove(button->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();
    if (form) FWs.MouseMove(form->Handle(), {200, 150});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
    if (form) form->Free();
  }
}

// A button takes Enabled from its action, and follows it when the action changes.
TEST_F(ButtonBarTest, AButtonFollowsItsActionsEnabled) {
  auto* button = Button(&FForm, 10);
  vcl::TAction action(nullptr);
  action.SetCaption(u"Uložit");
  action.SetEnabled(false);
  button->SetAction(&action);
  EXPECT_FALSE(button->Enabled());
  EXPECT_EQ(button->Caption(), u"Uložit");
  action.SetEnabled(true);
  EXPECT_TRUE(button->Enabled());
  action.SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  button->SetAction(nullptr);
}

TEST_F(ButtonBarTest, TheLinkLookGivesTheHandCursorWhichStays) {
  qcl::TQvButton* b = Button(&FForm, 10);
  EXPECT_EQ(b->Cursor(), vcl::crDefault);
  b->SetPaintStyle(qcl::bpsLinkStyle);
  EXPECT_EQ(b->Cursor(), vcl::crHandPoint);
  b->SetPaintStyle(qcl::bpsButtonStyle);
  EXPECT_EQ(b->Cursor(), vcl::crHandPoint);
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
  // A line keeps the blanks inside it and tells where it starts in the text.
  std::vector<size_t> starts;
  const auto lines = vcl::WrapTextLines(canvas, u"  aaaa  bbbb   cccc", canvas.TextWidth(u"aaaa  bbbb"), &starts);
  EXPECT_EQ(lines, (std::vector<vcl::String>{u"aaaa  bbbb", u"cccc"}));
  EXPECT_EQ(starts, (std::vector<size_t>{2, 15}));
}

// A wrapped text's hot key is underlined under its own letter, in its own line, whatever the runs
// of blanks before it: the underline is the only difference from the text drawn without it.
TEST(WrapTextLines, TheHotKeyIsUnderlinedUnderItsLetterAfterRunsOfBlanks) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem system(&ws);
  struct Case {
    const char* Name;
    const char16_t* Text;
    const char16_t* FirstLine;  // the width is that of this line
    Integer HotKey, Line;
    const char16_t* Before;  // the line's text left of the hot key
  };
  const Case cases[] = {
      {"single blank", u"aaaa bbbb cccc", u"aaaa bbbb", 5, 0, u"aaaa "},
      {"double blank", u"aaaa  bbbb cccc", u"aaaa  bbbb", 6, 0, u"aaaa  "},
      {"repeated word, first line", u"aaaa  bbbb aaaa", u"aaaa  bbbb", 0, 0, u""},
      {"repeated word, second line", u"aaaa  bbbb aaaa", u"aaaa  bbbb", 11, 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto draw = [&](Integer AHotKey) {
      vcl::TBitmap bmp;
      bmp.SetSize(200, 60);
      vcl::TCanvas& canvas = *bmp.Canvas();
      canvas.Brush()->SetColor(vcl::clWhite);
      canvas.FillRect({0, 0, 200, 60});
      canvas.Font()->SetColor(vcl::clBlack);
      const TRect r{0, 0, canvas.TextWidth(c.FirstLine) + 2, 60};
      vcl::TextRectWrapped(canvas, r, c.Text, vcl::tfLeft, true, AHotKey);
      return bmp.Image();
    };
    const auto plain = draw(-1), marked = draw(c.HotKey);
    vcl::TCanvas measure;
    const Integer lineHeight = measure.TextHeight(u"Žy");
    const Integer x = measure.TextWidth(c.Before), w = measure.TextWidth(vcl::StringView(c.Text).substr(c.HotKey, 1));
    const Integer y = c.Line * lineHeight + lineHeight - 3;
    Integer differing = 0;
    for (Integer py = 0; py < 60; ++py)
      for (Integer px = 0; px < 200; ++px)
        if (plain.Pixel(px, py) != marked.Pixel(px, py)) {
          ++differing;
          EXPECT_TRUE(py == y && px >= x && px < x + w) << px << "," << py;
        }
    EXPECT_GT(differing, 0) << "no underline";
    for (Integer px = x; px < x + w; ++px) EXPECT_EQ(marked.Pixel(px, y), 0u) << "the underline at " << px;
  }
}

}  // namespace

namespace {

/// The bands of rows of AButton that hold a pixel of AInk (a line of text each), and the first
/// column with ink.
struct TInkRows {
  Integer Bands = 0;
  Integer FirstColumn = -1;
};
TInkRows InkRows(vcl::THeadlessWindowSystem& AWs, vcl::TWinControl* AButton, vcl::TColorRef AInk) {
  TInkRows r;
  bool before = false;
  for (Integer y = 0; y < AButton->Height(); ++y) {
    bool inked = false;
    for (Integer x = 0; x < AButton->Width(); ++x)
      if (AWs.PixelAt(AButton->Handle(), {x, y}) == AInk) {
        inked = true;
        if (r.FirstColumn < 0 || x < r.FirstColumn) r.FirstColumn = x;
      }
    if (inked && !before) ++r.Bands;
    before = inked;
  }
  return r;
}

TEST_F(ButtonBarTest, AWordWrappedCaptionBreaksIntoLinesLeftAlignedUnderTheStyleCentredInTheSystemLook) {
  struct TCase {
    const char* What;
    bool Styled;
    qcl::TQCLPaintStyle Look;
    enum { Centred, Left, Either } Placed;  // the lines of a link carry their underlines
  };
  const TCase cases[] = {
      {"the system look", false, qcl::bpsButtonStyle, TCase::Centred},
      {"the style, button", true, qcl::bpsButtonStyle, TCase::Left},
      {"the style, link", true, qcl::bpsLinkStyle, TCase::Either},
  };
  auto* edit = new vcl::TEdit(&FForm);
  edit->SetParent(&FForm);
  edit->SetBounds(0, 200, 100, 21);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TScopedPlatformStyle> look;
    if (c.Styled) look = std::make_unique<TScopedPlatformStyle>();
    FForm.Show();
    edit->SetFocus();
    qcl::TQvButton* b = Button(&FForm, 10, u"Uložit všechny změny");
    b->SetBounds(10, 10, 90, 50);
    b->SetPaintStyle(c.Look);
    vcl::Application()->ProcessMessages();
    const vcl::TColorRef ink =
        !c.Styled ? vcl::ColorToRGB(b->Font()->Color())
        : c.Look == qcl::bpsLinkStyle
            ? vcl::ColorToRGB(look->Styles()->GetZEFAColor(u"acl_ControlSecondaryColorFull"))
            : vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(vcl::sfButtonTextNormal));
    const TInkRows single = InkRows(FWs, b, ink);
    if (c.Look == qcl::bpsButtonStyle) {
      EXPECT_EQ(single.Bands, 1) << "one line without WordWrap";
    }
    b->SetWordWrap(true);
    vcl::Application()->ProcessMessages();
    const TInkRows wrapped = InkRows(FWs, b, ink);
    EXPECT_GT(wrapped.Bands, single.Bands) << "broken over lines";
    ASSERT_GE(wrapped.FirstColumn, 0);
    if (c.Placed == TCase::Left) {
      EXPECT_LE(wrapped.FirstColumn, 4) << "left-aligned although centred";
    }
    if (c.Placed == TCase::Centred) {
      EXPECT_GT(wrapped.FirstColumn, 4);
    }
    b->Free();
  }
}

}  // namespace

namespace {

/// A form with an edit, a push button and a list box, shown under the platform's style.
class LookSwitchTest : public QclFormFixture {
 protected:
  qcl::TQCLEdit* FEdit = nullptr;
  qcl::TQCLButton* FButton = nullptr;
  qcl::TQCLListBox* FList = nullptr;

  void SetUp() override {
    QclFormFixture::SetUp();
    FEdit = new qcl::TQCLEdit(FForm);
    FEdit->SetParent(FForm);
    FEdit->SetBounds(10, 10, 150, 21);
    FButton = new qcl::TQCLButton(FForm);
    FButton->SetParent(FForm);
    FButton->SetBounds(10, 40, 90, 25);
    FButton->SetCaption(u"Uložit");
    FList = new qcl::TQCLListBox(FForm);
    FList->SetParent(FForm);
    FList->SetBounds(10, 80, 150, 100);
    for (const char16_t* item : {u"Praha", u"Brno", u"Ostrava"}) FList->Items()->Add(item);
  }
};

/// Switches the look when one of its handlers runs first (the switch itself may resize the form).
struct TLookSwitch : vcl::TObject {
  project::IQvZefaStyleManagerACe* Styles = nullptr;
  bool ToSystem = true;
  int Count = 0;
  void Switch(vcl::TObject* = nullptr) {
    if (Count++) return;
    if (ToSystem) Styles->SetSystemStyle(false);
    else Styles->SetZefaStyle();
  }
  void Key(vcl::TObject*, vcl::Word&, vcl::TShiftState) { Switch(); }
};

// A handler of a control's own message (typing, the focus coming, a click, a key, the user
// resizing the form) may switch the look, to the system look or to the platform's style anew: the
// hooks that run the message are not freed under it, every control wears the look switched to once
// the message is over, and the form goes on taking the user's input and painting.
TEST_F(LookSwitchTest, AHandlerOfAHookedMessageThatSwitchesTheLookLeavesTheRunningHookWhole) {
  enum TWhere { wEditChange, wEditEnter, wButtonClick, wListClick, wListKey, wFormResize };
  struct TCase {
    const char* what;
    TWhere where;
  };
  const TCase cases[] = {
      {"a letter typed, the edit's OnChange", wEditChange},
      {"a click into the edit, its OnEnter", wEditEnter},
      {"a click on the button, its OnClick", wButtonClick},
      {"a click in the list, its OnClick", wListClick},
      {"Down in the list, its OnKeyDown", wListKey},
      {"the user resizing the form, its OnResize", wFormResize},
  };
  for (const bool toSystem : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (toSystem ? ", to the system look" : ", to the style anew"));
      TScopedPlatformStyle look;
      TLookSwitch handler;
      handler.Styles = look.Styles();
      handler.ToSystem = toSystem;
      FButton->SetFocus();
      vcl::Application()->ProcessMessages();
      vcl::TWinControl* const hooked[] = {FEdit, FButton, FList, FForm};
      for (vcl::TWinControl* h : hooked) ASSERT_NE(vcl::TStyleManager::HookOf(h), nullptr) << U8(h->ClassName());
      const vcl::TNotifyEvent run(&handler, &TLookSwitch::Switch);
      switch (c.where) {
        case wEditChange:
          FEdit->SetFocus();
          FEdit->OnChange = run;
          FWs.TypeText(u"a");
          break;
        case wEditEnter:
          FEdit->OnEnter = run;
          FWs.Click(FEdit->Handle(), {5, 5});
          break;
        case wButtonClick:
          FButton->OnClick = run;
          FWs.Click(FButton->Handle(), {5, 5});
          break;
        case wListClick:
          FList->OnClick = run;
          FWs.Click(FList->Handle(), {5, 5});
          break;
        case wListKey:
          FList->SetFocus();
          FList->OnKeyDown = vcl::TKeyEvent(&handler, &TLookSwitch::Key);
          FWs.PressKey(vcl::VK_DOWN);
          break;
        case wFormResize:
          FForm->OnResize = run;
          FWs.ResizeByUser(FForm->Handle(), {FForm->ClientWidth() == 420 ? 440 : 420, 330});
          break;
      }
      vcl::Application()->ProcessMessages();
      FEdit->OnChange = FEdit->OnEnter = FButton->OnClick = FList->OnClick = FForm->OnResize = {};
      FList->OnKeyDown = {};
      EXPECT_GE(handler.Count, 1);
      EXPECT_EQ(vcl::TStyleManager::IsCustomStyleActive(), !toSystem);
      for (vcl::TWinControl* h : hooked)
        EXPECT_EQ(vcl::TStyleManager::HookOf(h) != nullptr, !toSystem) << U8(h->ClassName());
      // The controls go on: the edit takes what is typed, everything paints.
      FEdit->SetFocus();
      FEdit->SetText(u"");
      FWs.TypeText(u"ok");
      FForm->Repaint();
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(U8(FEdit->Text()), "ok");
    }
  }
}

}  // namespace
